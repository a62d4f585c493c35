/*
 * Implements the configurable list window for master data and the editor dialog that works on its
 * rows. The configuration decides which panels, grids, tree and menus are built; the first show
 * then reads the rights, opens the list and fills the second grid. Searches and category changes
 * build a statement that goes through openStatement, so the columns, status line and second grid
 * follow one path. The editor takes its record from the list's current row, writes it under the
 * command's right in one transaction, and then has the list reread that single row instead of the
 * whole table.
 */
#include "masterdata/masterlist.h"
#include "platform/commandguard.h"

#include "core/mastertexts.h"
#include "core/masterwrites.h"

#include "core/appcontext.h"
#include "platform/session.h"
#include "platform/numberbox.h"
#include "core/rightcheck.h"
#include "core/rights.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "platform/barbutton.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/mdiwindow.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/typedentry.h"
#include "report/frmreportselect.h"

#include <QAction>
#include <QCheckBox>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::masterdata {

using kelvo::ui::msgQuestion;
using kelvo::ui::msgWarning;
namespace dialect = kelvo::db::dialect;

namespace {

// One asker for the whole process, created on first use. It is returned by reference so that
// setSaveFileAsker can replace it; while it is empty, ExportButtonClick opens the normal file
// dialog.
TFrmMasterList::SaveFileAsker &saveAsker()
{
    static TFrmMasterList::SaveFileAsker asker;
    return asker;
}



QAction *menuEntry(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key = {})
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    // An empty key leaves the action without a shortcut, as for the tree's menu.
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

// The list's rows for a printout: the row version is no field of a report.
class WithoutRowVersion : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsColumn(int column, const QModelIndex &) const override
    {
        // A column is dropped when either its user-role header or its displayed title is
        // UserEditFlag, in whatever letter case. Both are tested because a grid column may carry a
        // title that differs from its field name.
        return sourceModel()->headerData(column, Qt::Horizontal, Qt::UserRole).toString().compare(
                   QLatin1String("UserEditFlag"), Qt::CaseInsensitive) != 0 &&
               sourceModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().compare(
                   QLatin1String("UserEditFlag"), Qt::CaseInsensitive) != 0;
    }
};

}  // namespace

QString rowChangedReason() { return masters::rowChangedText(); }

// ---------------------------------------------------------------- list window

TFrmMasterList::TFrmMasterList(MasterListConfig config, QWidget *parent, db::Database *db)
    : QWidget(parent), m_cfg(std::move(config)), m_db(db)
{
    // The object name is the form name, which is also the key for the rights and the grid
    // settings. Since the window deletes itself on close, nothing may keep a pointer to it after
    // that.
    ui::setOpensMaximised(this);
    setObjectName(m_cfg.formName);
    setWindowTitle(m_cfg.caption);
    setAttribute(Qt::WA_DeleteOnClose);

    // The tool bar has to come first: buildListArea tests dxBarButton6, buildTree connects the
    // tree's buttons and reuses RefreshButton, and buildPopupMenu offers printing only if
    // PrintButton exists.
    buildToolBar();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(BarManager);

    buildSearchPanel(lay);
    // The list area is built before the tree because buildTree puts it into its splitter, or
    // straight into the layout when there is no tree.
    QWidget *listArea = buildListArea();
    buildTree(lay, listArea);

    dxStatusBar1 = new QStatusBar(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    StatusPanel = new QLabel(dxStatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    dxStatusBar1->addWidget(StatusPanel, 1);
    lay->addWidget(dxStatusBar1);

    buildPopupMenu();

    connect(AddButton, &QAction::triggered, this, &TFrmMasterList::AddButtonClick);
    connect(EditButton, &QAction::triggered, this, &TFrmMasterList::EditButtonClick);
    connect(DeleteButton, &QAction::triggered, this, &TFrmMasterList::DeleteButtonClick);
    connect(dxBarButton1, &QAction::triggered, this, &TFrmMasterList::dxBarButton1Click);
    // PrintButton exists only for a list with a report name, so each use of it is guarded.
    if (PrintButton)
        connect(PrintButton, &QAction::triggered, this, &TFrmMasterList::PrintButtonClick);
    connect(ExportButton, &QAction::triggered, this, &TFrmMasterList::ExportButtonClick);
    connect(RefreshButton, &QAction::triggered, this, &TFrmMasterList::RefreshButtonClick);
    connect(CloseButton, &QAction::triggered, this, &TFrmMasterList::CloseButtonClick);

    // Every command stays off until the rights row is read.
    applyRights();
}

// The tool bar: the tree's commands, the list's, the grids' settings.
void TFrmMasterList::buildToolBar()
{
    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BarManager->setMovable(false);
    if (m_cfg.hasTree) {
        // value() gives an empty caption where the configured list is too short, so a missing
        // caption does not stop the window from being built.
        const QStringList &c = m_cfg.tree.buttonCaptions;
        DeptAddButton = ui::barButton(BarManager, QStringLiteral("DeptAddButton"), c.value(0));
        DeptEditButton = ui::barButton(BarManager, QStringLiteral("DeptEditButton"), c.value(1));
        DeptDeleteButton = ui::barButton(BarManager, QStringLiteral("DeptDeleteButton"), c.value(2));
        BarManager->addSeparator();
    }
    AddButton = ui::barButton(BarManager, QStringLiteral("AddButton"), QStringLiteral("新增"));
    EditButton = ui::barButton(BarManager, QStringLiteral("EditButton"), QStringLiteral("修改"));
    DeleteButton = ui::barButton(BarManager, QStringLiteral("DeleteButton"), QStringLiteral("删除"));
    BarManager->addSeparator();
    // With a captioned second grid, dxBarButton1 and dxBarButton6 become entries of one drop-down
    // menu; otherwise dxBarButton1 is a plain button and dxBarButton6 is not created.
    // GridSetAnchor is the action that stands in the tool bar in either case.
    if (m_cfg.hasDetail && !m_cfg.detail.gridSetCaption.isEmpty()) {
        // "栏位设置" is a sub-menu of the two grids' settings.
        GridSetMenuButton = new QToolButton(BarManager);
        GridSetMenuButton->setObjectName(QStringLiteral("GridSetMenu"));
        GridSetMenuButton->setText(QStringLiteral("栏位设置"));
        GridSetMenuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(GridSetMenuButton);
        dxBarButton1 = menuEntry(menu, QStringLiteral("dxBarButton1"),
                                 m_cfg.detail.listGridSetCaption.isEmpty() ? QStringLiteral("栏位设置")
                                                                           : m_cfg.detail.listGridSetCaption);
        dxBarButton6 = menuEntry(menu, QStringLiteral("dxBarButton6"), m_cfg.detail.gridSetCaption);
        GridSetMenuButton->setMenu(menu);
        GridSetAnchor = BarManager->addWidget(GridSetMenuButton);
    } else {
        dxBarButton1 = ui::barButton(BarManager, QStringLiteral("dxBarButton1"), QStringLiteral("栏位设置"));
        GridSetAnchor = dxBarButton1;
    }
    if (!m_cfg.reportName.isEmpty())
        PrintButton = ui::barButton(BarManager, m_cfg.printButtonName, QStringLiteral("列印"));
    ExportButton = ui::barButton(BarManager, QStringLiteral("ExportButton"), QStringLiteral("导出"));
    // What other workstations changed since the list was read.
    RefreshButton = ui::barButton(BarManager, QStringLiteral("RefreshButton"), QStringLiteral("刷新"));
    RefreshButton->setShortcut(QKeySequence(Qt::Key_F5));
    // The default window-wide context could make F5 ambiguous between several lists open in the
    // same main window.
    RefreshButton->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(RefreshButton);  // F5 anywhere in this window, not in the others
    BarManager->addSeparator();
    CloseButton = ui::barButton(BarManager, QStringLiteral("CloseButton"), QStringLiteral("退出"));
}

// The search panel above the list, where the list has one.
void TFrmMasterList::buildSearchPanel(QVBoxLayout *lay)
{
    // The panel has two forms. Without keyword columns the user picks a field in ComboBox1; with
    // them one keyword is looked for in several columns, and ComboBox1 is not created.
    // SearchFieldName and FormShow therefore test ComboBox1 first.
    const bool searchPanel = !m_cfg.searchFields.isEmpty() || !m_cfg.keywordColumns.isEmpty();
    if (searchPanel) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel1"));
        auto *h = new QHBoxLayout(panel);
        h->setContentsMargins(6, 3, 6, 3);
        if (m_cfg.keywordColumns.isEmpty()) {
            h->addWidget(new QLabel(QStringLiteral("查询字段"), panel));
            ComboBox1 = new QComboBox(panel);
            ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
            ComboBox1->setMinimumWidth(140);
            h->addWidget(ComboBox1);
        }
        h->addWidget(new QLabel(m_cfg.keywordColumns.isEmpty() ? m_cfg.searchLabel : QStringLiteral("查询条件"), panel));
        Edit1 = new QLineEdit(panel);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        h->addWidget(Edit1, 1);
        SpeedButton1 = new QPushButton(panel);
        SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
        SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        h->addWidget(SpeedButton1);
        if (!m_cfg.stoppedCaption.isEmpty()) {
            CheckBox1 = new QCheckBox(m_cfg.stoppedCaption, panel);
            CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
            CheckBox1->setChecked(m_cfg.stoppedDefault);
            h->addWidget(CheckBox1);
        }
        lay->addWidget(panel);
        connect(SpeedButton1, &QPushButton::clicked, this, &TFrmMasterList::SpeedButton1Click);
        // Enter in the keyword box runs the same search as the button.
        ui::onEnter(Edit1, this, [this] { SpeedButton1Click(); });
    }
}

// The list grid, with the second grid below it where the list has one.
QWidget *TFrmMasterList::buildListArea()
{
    // Builds the grid and returns the widget that stands for the whole list area: the grid itself,
    // or a vertical splitter holding it above the second grid.
    DBGridEh1 = new kelvo::ui::DataGrid(this);
    DBGridEh1->setObjectName(m_cfg.gridName);
    DBGridEh1->setFormName(m_cfg.formName);
    DBGridEh1->view()->setAlternatingRowColors(true);
    // Title clicks follow the list's own rule (first click descending), or
    // do nothing on lists without title sort.
    disconnect(DBGridEh1->view()->horizontalHeader(), &QHeaderView::sectionClicked, DBGridEh1, nullptr);
    if (m_cfg.titleSort)
        connect(DBGridEh1->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
                &TFrmMasterList::DBGridEh1TitleBtnClick);
    // A double click calls the edit command directly and does not pass through EditButton's
    // enabled state. That is why EditButtonClick hands CanEdit on to the editor.
    connect(DBGridEh1, &kelvo::ui::DataGrid::rowDoubleClicked, this, &TFrmMasterList::EditButtonClick);
    // Both a move to another row and a reload change the status line and the second grid, so both
    // lead to the same slot.
    connect(DBGridEh1, &kelvo::ui::DataGrid::currentRowChanged, this, &TFrmMasterList::DataSource1DataChange);
    connect(DBGridEh1, &kelvo::ui::DataGrid::dataReloaded, this, &TFrmMasterList::DataSource1DataChange);

    // The list, with the second grid below it.
    QWidget *listArea = DBGridEh1;
    if (m_cfg.hasDetail) {
        spl1 = new QSplitter(Qt::Vertical, this);
        spl1->setObjectName(QStringLiteral("spl1"));
        spl1->addWidget(DBGridEh1);
        DetailPanel = new QWidget(spl1);
        DetailPanel->setObjectName(QStringLiteral("DetailPanel"));
        auto *v = new QVBoxLayout(DetailPanel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        if (!m_cfg.detail.title.isEmpty()) {
            DetailTitle = new QLabel(m_cfg.detail.title, DetailPanel);
            DetailTitle->setObjectName(QStringLiteral("DetailTitle"));
            DetailTitle->setStyleSheet(QStringLiteral("QLabel { background: #dfe7f2; padding: 3px 6px; }"));
            v->addWidget(DetailTitle);
        }
        DetailGrid = new kelvo::ui::DataGrid(DetailPanel);
        DetailGrid->setObjectName(m_cfg.detail.gridName);
        // Both grids share the form name; their object names differ by configuration.
        DetailGrid->setFormName(m_cfg.formName);
        DetailGrid->view()->setAlternatingRowColors(true);
        // As for the list grid, the grid's own title handler is taken off so that one click does
        // not sort by two rules.
        disconnect(DetailGrid->view()->horizontalHeader(), &QHeaderView::sectionClicked, DetailGrid, nullptr);
        if (m_cfg.detail.titleSort)
            connect(DetailGrid->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
                    &TFrmMasterList::DetailTitleBtnClick);
        v->addWidget(DetailGrid, 1);
        spl1->addWidget(DetailPanel);
        // Extra height is shared three to one: of 400 further pixels the list takes about 300 and
        // the second grid about 100.
        spl1->setStretchFactor(0, 3);
        spl1->setStretchFactor(1, 1);
        listArea = spl1;
        // The menu entry exists only if the second grid has a settings caption.
        if (dxBarButton6)
            connect(dxBarButton6, &QAction::triggered, this, &TFrmMasterList::dxBarButton6Click);
    }
    return listArea;
}

// The category tree beside the list, or the list alone.
void TFrmMasterList::buildTree(QVBoxLayout *lay, QWidget *listArea)
{
    if (m_cfg.hasTree) {
        auto *split = new QSplitter(Qt::Horizontal, this);
        TreeView1 = new kelvo::ui::TCategoryTree(split, m_db);
        TreeView1->setObjectName(QStringLiteral("TreeView1"));
        split->addWidget(TreeView1);
        split->addWidget(listArea);
        // Only the list side stretches, so widening the window leaves the tree at its width.
        split->setStretchFactor(1, 1);
        lay->addWidget(split, 1);
        connect(TreeView1, &kelvo::ui::TCategoryTree::currentKeyChanged, this, &TFrmMasterList::TreeView1Change);
        PopupMenu1 = new QMenu(this);
        PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
        N1 = menuEntry(PopupMenu1, QStringLiteral("N1"), QStringLiteral("新        增"));
        N2 = menuEntry(PopupMenu1, QStringLiteral("N2"), QStringLiteral("修        改"));
        N3 = menuEntry(PopupMenu1, QStringLiteral("N3"), QStringLiteral("删        除"));
        PopupMenu1->addSeparator();
        // The window's F5 reads tree and list; the tree's own would clash with it.
        TreeView1->refreshAction()->setShortcut(QKeySequence());
        PopupMenu1->addAction(RefreshButton);
        TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(TreeView1, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(p)); });
        // Turns a configured callback into a slot. The returned lambda keeps its own copy of the
        // function, so it outlives this local helper, and an unset callback makes the command do
        // nothing.
        auto run = [this](const std::function<void(TFrmMasterList *)> &fn) {
            return [this, fn] {
                if (fn)
                    fn(this);
            };
        };
        connect(DeptAddButton, &QAction::triggered, this, run(m_cfg.treeAdd));
        connect(DeptEditButton, &QAction::triggered, this, run(m_cfg.treeEdit));
        connect(DeptDeleteButton, &QAction::triggered, this, run(m_cfg.treeDelete));
        // The menu entries trigger the tool bar's actions instead of calling the callbacks, so
        // each tree command has a single connection to its callback.
        connect(N1, &QAction::triggered, DeptAddButton, &QAction::trigger);
        connect(N2, &QAction::triggered, DeptEditButton, &QAction::trigger);
        connect(N3, &QAction::triggered, DeptDeleteButton, &QAction::trigger);
    } else {
        lay->addWidget(listArea, 1);
    }
}

// The list's context menu and its shortcuts.
void TFrmMasterList::buildPopupMenu()
{
    // These entries are actions of their own, separate from the tool bar's, but lead to the same
    // slots. applyRights has to switch both sets, because the shortcuts belong to the entries
    // here.
    if (m_cfg.popupMenu) {
        PopupMenu2 = new QMenu(this);
        PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
        AddMenu = menuEntry(PopupMenu2, QStringLiteral("AddMenu"), QStringLiteral("新     增"), QKeySequence(QStringLiteral("Ctrl+A")));
        EditMenu = menuEntry(PopupMenu2, QStringLiteral("EditMenu"), QStringLiteral("修     改"), QKeySequence(QStringLiteral("Ctrl+E")));
        DeleteMenu = menuEntry(PopupMenu2, QStringLiteral("DeleteMenu"), QStringLiteral("删     除"), QKeySequence(QStringLiteral("Ctrl+D")));
        PopupMenu2->addSeparator();
        // Without a report there is neither a print entry nor a Ctrl+P shortcut, and PrintMenu is
        // tested before each use.
        if (PrintButton)
            PrintMenu = menuEntry(PopupMenu2, QStringLiteral("PrintMenu"), QStringLiteral("列     印"), QKeySequence(QStringLiteral("Ctrl+P")));
        ExcelMenu = menuEntry(PopupMenu2, QStringLiteral("ExcelMenu"), QStringLiteral("导     出"), QKeySequence(QStringLiteral("Ctrl+O")));
        for (QAction *a : PopupMenu2->actions())
            addAction(a);  // the shortcuts work in the window
        // The menu request comes from the view, while the position is mapped through its viewport,
        // the coordinates a scrolling view reports.
        DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { PopupMenu2->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });
        connect(AddMenu, &QAction::triggered, this, &TFrmMasterList::AddButtonClick);
        connect(EditMenu, &QAction::triggered, this, &TFrmMasterList::EditButtonClick);
        connect(DeleteMenu, &QAction::triggered, this, &TFrmMasterList::DeleteButtonClick);
        if (PrintMenu)
            connect(PrintMenu, &QAction::triggered, this, &TFrmMasterList::PrintButtonClick);
        connect(ExcelMenu, &QAction::triggered, this, &TFrmMasterList::ExportButtonClick);
    }
}

TFrmMasterList::~TFrmMasterList() = default;

// A list given no database of its own works on the application's. Reads and writes here go through
// this method, so a list does not mix two connections.
db::Database &TFrmMasterList::database() const { return m_db ? *m_db : appDb(); }

void TFrmMasterList::setSaveFileAsker(SaveFileAsker asker) { saveAsker() = std::move(asker); }

void TFrmMasterList::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Qt sends a show event each time the window appears again, but the setup runs once. m_shown
    // is set before FormShow because DataSource1DataChange fills the second grid only when it is
    // set.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Prepares the window at its first show. Rights come before data, since applyRights also decides
// whether the second grid is visible. The tree is loaded before the list, so the configured
// opening statement has the last word over a list that a category change may have opened
// meanwhile.
void TFrmMasterList::FormShow()
{
    if (ComboBox1) {
        ComboBox1->clear();
        for (const auto &f : m_cfg.searchFields)
            ComboBox1->addItem(f.first);
        ComboBox1->setCurrentIndex(m_cfg.defaultSearchIndex);
    }
    if (Edit1)
        Edit1->clear();
    readRights();
    applyRights();
    if (m_cfg.hasTree) {
        TreeView1->setSource(m_cfg.tree.table, m_cfg.tree.keyField, m_cfg.tree.nameField, m_cfg.tree.parentField);
        TreeView1->reload();
    }
    openStatement(m_cfg.openSql, m_cfg.listParams, true);
    // The second grid needs its rows first: the statement gives the fields from which its columns
    // are then built.
    if (DetailGrid) {
        refreshDetail();
        kelvo::ui::BuildGridColumns(m_cfg.formName, DetailGrid, &database());
    }
}

// Reads the user's rights for this form into the Can flags; applyRights then carries them to the
// controls. The two are separate because the constructor applies the initial flags before anything
// has been read.
void TFrmMasterList::readRights()
{
    const FormRights r = ReadFormRights(database(), login().CurrentUserNo, m_cfg.formName);
    CanAdd = r.add;
    CanEdit = r.edit;
    CanDelete = r.remove;
    CanExport = r.exportData;
    // Printing needs both the right and a configured report.
    CanPrint = !m_cfg.reportName.isEmpty() && r.print;
    CanSetGrid = r.gridSet;
    // The second grid may have a rights form of its own. Without one it is open in full to whoever
    // may use the list.
    if (m_cfg.hasDetail && !m_cfg.detail.rightsForm.isEmpty())
        DetailRights = ReadFormRights(database(), login().CurrentUserNo, m_cfg.detail.rightsForm);
    else if (m_cfg.hasDetail)
        DetailRights = FormRights::all();
}

// Carries the flags to the tool bar and the menu alike. A command missed in one of them could
// still be started there, for example by its shortcut.
void TFrmMasterList::applyRights()
{
    AddButton->setEnabled(CanAdd);
    EditButton->setEnabled(CanEdit);
    DeleteButton->setEnabled(CanDelete);
    ExportButton->setEnabled(CanExport);
    dxBarButton1->setEnabled(CanSetGrid);
    if (dxBarButton6)
        dxBarButton6->setEnabled(DetailRights.gridSet);
    // Without the search right on the second grid its whole panel is hidden, title included, and
    // the list takes the space.
    if (DetailPanel)
        DetailPanel->setVisible(DetailRights.search);
    if (PrintButton)
        PrintButton->setEnabled(CanPrint);
    // AddMenu, EditMenu, DeleteMenu and ExcelMenu are created together, so one test covers the
    // four. PrintMenu has its own condition.
    if (AddMenu) {
        AddMenu->setEnabled(CanAdd);
        EditMenu->setEnabled(CanEdit);
        DeleteMenu->setEnabled(CanDelete);
        ExcelMenu->setEnabled(CanExport);
        if (PrintMenu)
            PrintMenu->setEnabled(CanPrint);
    }
    // The tree's commands follow flags of the configuration, not the rights row read for this
    // form.
    if (m_cfg.hasTree) {
        DeptAddButton->setEnabled(m_cfg.tree.canAdd);
        DeptEditButton->setEnabled(m_cfg.tree.canEdit);
        DeptDeleteButton->setEnabled(m_cfg.tree.canDelete);
        N1->setEnabled(m_cfg.tree.canAdd);
        N2->setEnabled(m_cfg.tree.canEdit);
        N3->setEnabled(m_cfg.tree.canDelete);
    }
}

// The one way a statement reaches the list grid. It forgets the title sort, since the new rows
// come in the statement's own order, and brings the status line and the second grid up to date.
// Failures are passed on to the caller after the grid has been emptied.
void TFrmMasterList::openStatement(const QString &sql, const db::Params &givenParams, bool buildColumns)
{
    m_sortField.clear();
    db::Params params = givenParams;
    // S1 is bound only when the statement names it, either through stoppedCondition or in a
    // configured statement. Callers therefore add the condition without having to add its value.
    if (sql.contains(QLatin1String(":S1")))
        params.append({QStringLiteral("S1"), m_cfg.activeValue});
    try {
        DBGridEh1->open(sql, params, &database());
    } catch (...) {
        // A failed read leaves the list empty until the next search succeeds.
        DBGridEh1->clear();
        DataSource1DataChange();
        // The rethrow leaves the message to the caller: SpeedButton1Click, for one, shows it
        // itself.
        throw;
    }
    // Columns are rebuilt for the opening statement and for searches. A category change passes
    // false and keeps the present ones.
    if (buildColumns)
        kelvo::ui::BuildGridColumns(m_cfg.formName, DBGridEh1, &database());
    DataSource1DataChange();
}

// Gives the database column behind the chosen search caption, or an empty string without a field
// box or a valid choice; the search then does nothing. The index is shared, so the box must keep
// the order of searchFields.
QString TFrmMasterList::SearchFieldName() const
{
    if (!ComboBox1)
        return {};
    const int i = ComboBox1->currentIndex();
    return (i >= 0 && i < m_cfg.searchFields.size()) ? m_cfg.searchFields[i].second : QString();
}

// Builds the condition from the first source that applies: the configuration's special condition
// for the chosen field, then the keyword columns joined by "or", then the single chosen column.
// The keyword itself goes as parameter A1 and does not become part of the statement's text.
void TFrmMasterList::SpeedButton1Click()
{
    if (!Edit1)
        return;
    QString keyword = Edit1->text();
    if (m_cfg.trimKeyword)
        keyword = keyword.trimmed();
    // likeContains prepares the keyword for a match inside the text, and likeEscape below adds the
    // matching clause to each "like". The two belong together.
    const db::Params params{{QStringLiteral("A1"), dialect::likeContains(keyword)}};
    db::Database &d = database();
    const QString table = d.canonicalTable(m_cfg.table);
    QString where;
    const QString special = (m_cfg.searchCondition && ComboBox1) ? m_cfg.searchCondition(ComboBox1->currentIndex())
                                                                  : QString();
    if (!special.isEmpty()) {
        where = special;
    } else if (!m_cfg.keywordColumns.isEmpty()) {
        // Two columns X and Y give "(X like :A1 ...) or (Y like :A1 ...)". The same parameter
        // serves each column.
        QStringList parts;
        for (const QString &c : m_cfg.keywordColumns)
            parts << QStringLiteral("(") + d.canonicalColumn(table, c) + QStringLiteral(" like :A1") +
                         dialect::likeEscape() + QStringLiteral(")");
        where = parts.join(QStringLiteral(" or "));
    } else {
        const QString column = SearchFieldName();
        if (column.isEmpty())
            return;
        where = d.canonicalColumn(table, column) + QStringLiteral(" like :A1") + dialect::likeEscape();
    }
    try {
        // The brackets around the condition matter: without them an "or" between keyword columns
        // would bind more loosely than the "and" of the conditions that follow, and rows outside
        // those conditions would appear.
        openStatement(QStringLiteral("Select ") + selectList() + QStringLiteral(" From ") + table +
                          QStringLiteral(" where (") + where + QLatin1Char(')') + stoppedCondition() +
                          m_cfg.listCondition + QStringLiteral(" Order by ") + m_cfg.orderBy,
                      params + m_cfg.listParams, true);
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
    }
}

QString TFrmMasterList::currentCategory() const { return TreeView1 ? TreeView1->currentKey() : QString(); }

// Reopens the list for the chosen category. The configured subquery takes the key as A1 and yields
// the categories to include, giving "where (column In (subquery))" followed by the same further
// conditions and order as a search. A keyword typed in Edit1 plays no part here.
void TFrmMasterList::TreeView1Change()
{
    if (!m_cfg.hasTree || !DBGridEh1)
        return;
    const QString key = currentCategory();
    db::Database &d = database();
    const QString table = d.canonicalTable(m_cfg.table);
    const QString column = d.canonicalColumn(table, m_cfg.tree.listField);
    openStatement(QStringLiteral("Select ") + selectList() + QStringLiteral(" From ") + table + QStringLiteral(" where (") +
                      column + QStringLiteral(" In (") + m_cfg.tree.subtreeSql + QStringLiteral("))") +
                      stoppedCondition() + m_cfg.listCondition + QStringLiteral(" Order by ") + m_cfg.orderBy,
                  db::Params{{QStringLiteral("A1"), key}} + m_cfg.listParams, false);
}

// Names the configured columns in their canonical spelling, separated by commas, or "*" when none
// are configured. Both the search and the category statement use it, so they deliver the same
// fields.
QString TFrmMasterList::selectList()
{
    if (m_cfg.columns.isEmpty())
        return QStringLiteral("*");
    db::Database &d = database();
    const QString table = d.canonicalTable(m_cfg.table);
    QStringList cols;
    for (const QString &c : m_cfg.columns)
        cols << d.canonicalColumn(table, c);
    return cols.join(QLatin1Char(','));
}

// Gives the further condition while the box is ticked, and an empty string otherwise. It starts
// with " and", so it can only follow an existing where clause; openStatement supplies S1.
QString TFrmMasterList::stoppedCondition()
{
    if (!CheckBox1 || !CheckBox1->isChecked())
        return {};
    db::Database &d = database();
    const QString table = d.canonicalTable(m_cfg.table);
    // The value is the configuration's own; it still goes as a parameter.
    return QStringLiteral(" and (") + d.canonicalColumn(table, m_cfg.stoppedColumn) + QStringLiteral("=:S1)");
}

void TFrmMasterList::refreshDetail()
{
    // While the editor is writing, m_writing holds the second grid back, so no extra read runs on
    // the database in the middle of the transaction.
    if (!DetailGrid || m_writing || !m_cfg.detail.statement)
        return;
    // The configuration turns the current record into a statement with its parameters. With no
    // current row the record is an empty map, which the callback has to cope with.
    const auto st = m_cfg.detail.statement(this, currentRecord());
    m_detailSortField.clear();
    DetailGrid->open(st.first, st.second, &database());
}

void TFrmMasterList::dxBarButton6Click()
{
    if (DetailGrid)
        kelvo::ui::ShowGridSetDialog(m_cfg.formName, DetailGrid, this);
}

void TFrmMasterList::DetailTitleBtnClick(int column)
{
    // The click gives a position among the grid's columns, so the field is looked up each time.
    const QList<kelvo::ui::GridColumn> cols = DetailGrid->columns();
    if (column < 0 || column >= cols.size())
        return;
    const QString field = cols[column].fieldName;
    // The same rule as the list's titles, remembered separately: the first click on a field sorts
    // descending, the second ascending, the third descending again. refreshDetail clears the
    // memory, so another list row starts afresh.
    const bool desc = !(m_detailSortField.compare(field, Qt::CaseInsensitive) == 0 && m_detailSortDesc);
    DetailGrid->sortBy(field, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_detailSortField = field;
    m_detailSortDesc = desc;
}

void TFrmMasterList::DBGridEh1TitleBtnClick(int column)
{
    const QList<kelvo::ui::GridColumn> cols = DBGridEh1->columns();
    if (column < 0 || column >= cols.size())
        return;
    const QString field = cols[column].fieldName;
    // A column is sorted descending first, then alternately ascending and
    // descending; another column starts again with descending.
    const bool desc = !(m_sortField.compare(field, Qt::CaseInsensitive) == 0 && m_sortDesc);
    DBGridEh1->sortBy(field, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_sortField = field;
    m_sortDesc = desc;
}

// Keeps the status line and the second grid in step with the list's current row. Rows count from
// zero in the grid and from one in the text: 12 rows with currentRow 4 read as record 5 of 12.
void TFrmMasterList::DataSource1DataChange()
{
    const int n = DBGridEh1->rowCount();
    if (n == 0)
        StatusPanel->setText(QStringLiteral("没有任何资料！"));
    else
        StatusPanel->setText(QStringLiteral("共有") + QString::number(n) + QStringLiteral("条记录，当前处在第") +
                             QString::number(DBGridEh1->currentRow() + 1) + QStringLiteral("条！"));
    // Before the first show the second grid stays unread, since the rights for it are not known
    // yet.
    if (DetailGrid && m_shown)
        refreshDetail();
}

void TFrmMasterList::RefreshButtonClick()
{
    // The key is remembered, not the row number: rows added or removed by others shift the
    // positions. If the key is gone, the row the reload left current stays.
    const QVariant key = DBGridEh1->currentValue(m_cfg.keyField);
    // A category that went elsewhere reopens the list itself.
    if (TreeView1)
        TreeView1->refresh();
    // Runs after the tree's refresh, so it rereads whatever statement the grid holds by then, be
    // it a search, a category or the opening one.
    DBGridEh1->reopen();
    if (key.isValid())
        for (int r = 0; r < DBGridEh1->rowCount(); ++r)
            if (DBGridEh1->value(r, m_cfg.keyField) == key) {
                DBGridEh1->setCurrentRow(r);
                break;
            }
    DataSource1DataChange();
}

void TFrmMasterList::AddButtonClick()
{
    // With a tree, a new record needs a category to go under, so an empty key is refused before
    // the editor opens.
    if (m_cfg.hasTree && currentCategory().isEmpty()) {
        msgWarning(m_cfg.tree.noCategoryWarning, this);
        return;
    }
    if (!m_cfg.createEditor)
        return;
    TFrmMasterEditor *ed = m_cfg.createEditor(this);
    // Tag and CategoryPreset must be set before exec, because the editor reads Tag in its first
    // show event to choose between an empty form and the current record.
    ed->Tag = 1;
    ed->CategoryPreset = currentCategory();
    ed->exec();
    // The editor is a child of the list; without this delete each use would leave one behind until
    // the list closes.
    delete ed;
}

void TFrmMasterList::EditButtonClick()
{
    if (DBGridEh1->isEmpty()) {
        msgWarning(m_cfg.modifyEmptyWarning, this);
        return;
    }
    if (!m_cfg.createEditor)
        return;
    TFrmMasterEditor *ed = m_cfg.createEditor(this);
    // Without the right the editor still opens and can be paged through, but its confirm button is
    // disabled.
    ed->CanEdit = CanEdit;
    ed->Tag = 2;
    ed->exec();
    delete ed;
}

// Deletes the current row in three steps: ask whether it is in use, ask the user, then delete
// under the right. The grid row goes only after the write, and a database failure leaves the list
// as it was.
void TFrmMasterList::DeleteButtonClick()
{
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        msgWarning(m_cfg.deleteEmptyWarning, this);
        return;
    }
    // The key is taken before the question is shown, so the delete concerns the row that was
    // current when the command began.
    const QStringList key{DBGridEh1->currentValue(m_cfg.keyField).toString()};
    db::Database &d = database();
    // The friendly answer first; the delete's transaction asks again.
    if (m_cfg.master) {
        QString refusal;
        try {
            refusal = masters::masterUsageRefusal(d, *m_cfg.master, key);
        } catch (const db::DbError &e) {
            msgWarning(m_cfg.deleteFailure, e, this);
            return;
        }
        if (!refusal.isEmpty()) {
            msgWarning(refusal, this);
            return;
        }
    }
    // A list may word the question for the current row. An empty answer falls back to the fixed
    // question.
    const QString question = m_cfg.deleteQuestionOf ? m_cfg.deleteQuestionOf(this) : QString();
    if (!msgQuestion(question.isEmpty() ? m_cfg.deleteQuestion : question, this))
        return;
    try {
        // A refusal is a returned text, not an exception. It is kept outside the lambda so that it
        // can be shown once writeWithRight has finished.
        QString refusal;
        writeWithRight(d, d.actingUser(), m_cfg.formName, Command::Delete, [&] {
            if (m_cfg.master)
                refusal = masters::deleteMasterRow(d, *m_cfg.master, key);
            else
                masters::deleteListRow(d, m_cfg.table, m_cfg.keyField, key.first());
        });
        if (!refusal.isEmpty()) {
            msgWarning(refusal, this);
            // A row that another user has already deleted is reported too, but the code then goes
            // on to take it out of the list, where it no longer belongs. Other refusals leave the
            // row in place.
            if (refusal != masters::rowGoneText())
                return;
        }
    } catch (const RightRefused &e) {
        msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        msgWarning(m_cfg.deleteFailure, e, this);
        return;
    }
    removeCurrentRow();
}

// The filter index counts from one, as in a file dialog: 1 means the first export type. An index
// out of range gives the name back unchanged, otherwise the name is adapted to that type's suffix.
QString TFrmMasterList::exportFileName(const QString &chosen, int filterIndex)
{
    const auto &types = kelvo::ui::DataGrid::exportTypes();
    if (filterIndex < 1 || filterIndex > types.size())
        return chosen;
    return kelvo::ui::DataGrid::exportFileName(chosen, types.at(filterIndex - 1).suffix);
}

// Returns the name actually written, which may differ from the given one by its suffix. An empty
// string means that nothing was exported; a failed export has already been reported to the user.
QString TFrmMasterList::exportToFile(const QString &fileName, int filterIndex)
{
    const auto &types = kelvo::ui::DataGrid::exportTypes();
    if (filterIndex < 1 || filterIndex > types.size())
        return {};
    const QString name = exportFileName(fileName, filterIndex);
    if (!DBGridEh1->exportTo(name, types.at(filterIndex - 1).format)) {
        kelvo::ui::msgError(DBGridEh1->errorString(), this);
        return {};
    }
    return name;
}

void TFrmMasterList::ExportButtonClick()
{
    int filterIndex = 1;
    QString name;
    // The asker stands in for the dialog and sets the one-based filter index through the pointer.
    // It starts at 1, so an asker that leaves it alone gets the first type.
    if (saveAsker()) {
        name = saveAsker()(this, &filterIndex);
    } else {
        QStringList filters;
        for (const auto &t : kelvo::ui::DataGrid::exportTypes())
            filters << t.filter;
        QString selected = filters.first();
        name = QFileDialog::getSaveFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &selected);
        // indexOf counts from zero, so the first filter becomes 1. A filter that is not found
        // gives -1 and hence 0, which exportToFile turns down.
        filterIndex = filters.indexOf(selected) + 1;
    }
    // An empty name means the user cancelled.
    if (name.isEmpty())
        return;
    exportToFile(name, filterIndex);
}

void TFrmMasterList::PrintButtonClick()
{
    if (m_cfg.reportName.isEmpty())
        return;
    kelvo::report::TFrmReportSelect dlg(this);
    dlg.ReportType = m_cfg.reportName;
    dlg.EditFlag = 2;
    WithoutRowVersion rows;
    // The report reads the grid's own model through the filter, so it prints the rows as the list
    // shows them, without a new query. The filter object has to live until exec returns.
    rows.setSourceModel(DBGridEh1->model());
    dlg.MasterQuery = &rows;
    dlg.exec();
}

void TFrmMasterList::dxBarButton1Click() { kelvo::ui::ShowGridSetDialog(m_cfg.formName, DBGridEh1, this); }

void TFrmMasterList::CloseButtonClick()
{
    // Inside the main window the sub-window closes with its list.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->close();
    else
        close();
}

void TFrmMasterList::closeEvent(QCloseEvent *e)
{
    // The settings are saved while the grids still exist; closing deletes the window, because
    // WA_DeleteOnClose is set.
    kelvo::ui::SaveGridSettings(login().CurrentUserNo, m_cfg.formName, DBGridEh1, &database());
    if (DetailGrid)
        kelvo::ui::SaveGridSettings(login().CurrentUserNo, m_cfg.formName, DetailGrid, &database());
    QWidget::closeEvent(e);
}

// ---- rows as the editor changes them

int TFrmMasterList::currentRow() const { return DBGridEh1->currentRow(); }
int TFrmMasterList::rowCount() const { return DBGridEh1->rowCount(); }

// Returns false and leaves the current row alone when the number is outside 0 to rowCount - 1, so
// an empty list refuses each row.
bool TFrmMasterList::moveTo(int row)
{
    if (row < 0 || row >= DBGridEh1->rowCount())
        return false;
    DBGridEh1->setCurrentRow(row);
    return true;
}

// Pairs field names with the current row's values. An empty map means there is no current row. The
// map sorts by name, so code that needs the grid's field order takes rowValues instead.
QVariantMap TFrmMasterList::currentRecord() const
{
    QVariantMap m;
    const int r = DBGridEh1->currentRow();
    if (r < 0)
        return m;
    // A row shorter than the field list gives invalid values for the rest, since value() does not
    // fail on a missing index.
    const QStringList f = DBGridEh1->fieldNames();
    const QVariantList v = DBGridEh1->rowValues(r);
    for (int i = 0; i < f.size(); ++i)
        m.insert(f[i], v.value(i));
    return m;
}

// Reads one row from the table by its key, bypassing the list's conditions. An empty result means
// the row is gone. Values are arranged by field name because setRows takes them by position, and
// the table's column order need not be the list's.
QVariantList TFrmMasterList::readRow(const QVariant &key)
{
    db::Database &d = database();
    const QString table = d.canonicalTable(m_cfg.table);
    const std::optional<QSqlRecord> q =
        db::firstRow(d,
                     QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") +
                         d.canonicalColumn(table, m_cfg.keyField) + QStringLiteral("=:A1"),
                     {{QStringLiteral("A1"), key}});
    QVariantList row;
    if (!q)
        return row;
    // In the order of the list's fields.
    for (const QString &f : DBGridEh1->fieldNames())
        row << q->value(f);
    return row;
}

// Puts a row just written at the end of the list without rerunning the statement. It appears even
// if it does not match the present search or category; a refresh puts it in its proper place or
// leaves it out.
void TFrmMasterList::appendRecordByKey(const QVariant &key)
{
    const QVariantList row = readRow(key);
    if (row.isEmpty())
        return;
    QList<QVariantList> rows;
    for (int i = 0; i < DBGridEh1->rowCount(); ++i)
        rows << DBGridEh1->rowValues(i);
    rows << row;
    DBGridEh1->setRows(DBGridEh1->fieldNames(), rows);
    // With three rows before, the list now has four and the new one is current at index 3.
    DBGridEh1->setCurrentRow(rows.size() - 1);
    // The row at the end breaks the sorted order, so the next title click counts as a first one.
    m_sortField.clear();
}

// Replaces the current row in place with what the database now holds. If the row is gone, nothing
// changes here, and the caller has to notice that itself, as writeRow does.
void TFrmMasterList::refreshCurrentByKey(const QVariant &key)
{
    const int cur = DBGridEh1->currentRow();
    const QVariantList row = readRow(key);
    if (cur < 0 || row.isEmpty())
        return;
    QList<QVariantList> rows;
    for (int i = 0; i < DBGridEh1->rowCount(); ++i)
        rows << (i == cur ? row : DBGridEh1->rowValues(i));
    DBGridEh1->setRows(DBGridEh1->fieldNames(), rows);
    // The position is set again because setRows replaces the rows as a whole.
    DBGridEh1->setCurrentRow(cur);
    m_sortField.clear();
}

// Takes the current row out of the grid only; the database is not touched.
void TFrmMasterList::removeCurrentRow()
{
    const int cur = DBGridEh1->currentRow();
    if (cur < 0)
        return;
    QList<QVariantList> rows;
    for (int i = 0; i < DBGridEh1->rowCount(); ++i)
        if (i != cur)
            rows << DBGridEh1->rowValues(i);
    DBGridEh1->setRows(DBGridEh1->fieldNames(), rows);
    // The row that followed moves up and becomes current. Of five rows, removing index 1 keeps 1
    // current, while removing the last, index 4, gives min(4, 3) = 3. An emptied list has no row
    // to choose.
    if (!rows.isEmpty())
        DBGridEh1->setCurrentRow(std::min(cur, int(rows.size()) - 1));
    m_sortField.clear();
    DataSource1DataChange();
}

// ---------------------------------------------------------------- editor frame

TFrmMasterEditor::TFrmMasterEditor(TFrmMasterList *list, const QString &formName, const QString &caption,
                                   const QString &priorCaption, const QString &nextCaption)
    : QDialog(list), m_list(list), m_cfg(list->config()), m_db(&list->database())
{
    // An editor opened from a list shares that list's configuration and database, so both work on
    // the same rows.
    init(formName, caption, priorCaption, nextCaption);
}

TFrmMasterEditor::TFrmMasterEditor(const MasterListConfig &config, QWidget *parent, const QString &formName,
                                   const QString &caption, const QString &priorCaption, const QString &nextCaption,
                                   db::Database *db)
    : QDialog(parent), m_list(nullptr), m_cfg(config), m_db(db)
{
    // Without a list the editor can only add: showEvent and BitBtn1Click treat a null m_list like
    // Tag 1, and the new key is handed on through rowAdded.
    init(formName, caption, priorCaption, nextCaption);
}

db::Database &TFrmMasterEditor::database() const { return m_db ? *m_db : appDb(); }

// Shows why a write failed. Exceptions that msgIfNoFailure deals with end here; otherwise a text
// containing %1 gets the reason in that place, and a text without it is shown together with the
// exception.
void TFrmMasterEditor::showFailure(const QString &text, const std::exception &e)
{
    if (kelvo::ui::msgIfNoFailure(e, this, QStringLiteral("作业已取消，资料未保存，您录入的资料仍保留在窗口中。")))
        return;
    if (text.contains(QLatin1String("%1"))) {
        QString t = text;
        msgWarning(t.replace(QStringLiteral("%1"), kelvo::ui::reasonOf(e)), this);
    } else {
        msgWarning(text, e, this);
    }
}

void TFrmMasterEditor::init(const QString &formName, const QString &caption, const QString &priorCaption,
                            const QString &nextCaption)
{
    setObjectName(formName);
    setWindowTitle(caption);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The derived editor puts its fields into Body. showEvent looks for them there, so a field
    // placed elsewhere in the dialog would not get the Enter handling.
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    PriorButton = new QPushButton(priorCaption, this);
    PriorButton->setObjectName(QStringLiteral("PriorButton"));
    NextButton = new QPushButton(nextCaption, this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    // In a QDialog an auto-default button is pressed by Enter. Here Enter moves between fields, so
    // it must not save or cancel by accident.
    for (QPushButton *b : {BitBtn1, BitBtn2, PriorButton, NextButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(PriorButton);
    buttons->addWidget(NextButton);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Body, 1);
    lay->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmMasterEditor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(PriorButton, &QPushButton::clicked, this, &TFrmMasterEditor::PriorButtonClick);
    connect(NextButton, &QPushButton::clicked, this, &TFrmMasterEditor::NextButtonClick);
}

// Prepares the fields once, at the first show, because only by then has the derived constructor
// built them and the caller set Tag and CanEdit. Fields created after that get no event filter.
void TFrmMasterEditor::showEvent(QShowEvent *e)
{
    if (!m_prepared) {
        m_prepared = true;
        // Enter in a field moves on to the next one.
        for (QWidget *w : Body->findChildren<QWidget *>())
            if (w->focusPolicy() != Qt::NoFocus)
                w->installEventFilter(this);
        if (Tag == 1 || !m_list) {
            clearFields();
            PriorButton->hide();
            NextButton->hide();
        } else {
            // Changing an existing record: the key field is locked, and saving depends on the
            // right passed in by the list.
            BitBtn1->setEnabled(CanEdit);
            if (QWidget *k = keyField())
                k->setEnabled(false);
            LoadRecord(m_list->currentRecord());
        }
    }
    QDialog::showEvent(e);
}

// Runs a field's exit handler when the focus leaves it and turns Enter into a move to the next
// field. A focus event is passed on afterwards, whereas a handled Enter is swallowed so that it
// does not reach the field or the dialog.
bool TFrmMasterEditor::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusOut) {
        // Opening a popup, such as a combo box list, or switching to another window also takes the
        // focus away, but the user has not finished with the field, so the exit handler does not
        // run.
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        if (const auto it = m_onExit.constFind(static_cast<QWidget *>(o));
            it != m_onExit.constEnd() && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            it.value()();
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Multi-line text boxes keep Enter for a new line.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !o->inherits("QTextEdit") &&
            !o->inherits("QPlainTextEdit")) {
            // A field with a fixed next one (an editable combo box gets the
            // key in its line edit).
            QWidget *w = qobject_cast<QWidget *>(o);
            QWidget *to = m_enterNext.value(w);
            // The line edit inside an editable combo box is not registered itself, so its parent,
            // the combo box, is looked up next.
            if (!to && w && w->parentWidget())
                to = m_enterNext.value(w->parentWidget());
            if (to) {
                // The target's text is selected so that typing replaces it. An editable combo box
                // is handled first, since the selection belongs to its inner line edit.
                if (auto *c = qobject_cast<QComboBox *>(to); c && c->lineEdit()) {
                    c->setFocus();
                    c->lineEdit()->selectAll();
                } else if (auto *le = qobject_cast<QLineEdit *>(to)) {
                    le->setFocus();
                    le->selectAll();
                } else if (auto *b = qobject_cast<QPushButton *>(to)) {
                    b->setFocus();
                } else {
                    to->setFocus();
                }
                return true;
            }
            // Fields without a fixed successor follow the tab order.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Moves the list's own current row and loads it, so list and editor stay on the same record, which
// writeRow relies on. Nothing happens on the first row. Unsaved input in the boxes is replaced.
void TFrmMasterEditor::PriorButtonClick()
{
    if (!m_list)
        return;
    const int r = m_list->currentRow();
    if (r > 0) {
        m_list->moveTo(r - 1);
        LoadRecord(m_list->currentRecord());
    }
}

void TFrmMasterEditor::NextButtonClick()
{
    if (!m_list)
        return;
    const int r = m_list->currentRow();
    // With five rows, index 3 may still move to 4, while index 4 stays because 4 + 1 is not below
    // 5.
    if (r >= 0 && r + 1 < m_list->rowCount()) {
        m_list->moveTo(r + 1);
        LoadRecord(m_list->currentRecord());
    }
}

void TFrmMasterEditor::BitBtn1Click()
{
    // A number still being typed is taken, or refused and nothing is saved.
    if (!ui::takeTypedEntries(this))
        return;
    // From here on add is false only when a list exists, so the code for changes uses m_list
    // without testing it.
    const bool add = Tag == 1 || !m_list;
    if (!checkFields(add))
        return;
    writeRow(add);
}

QString TFrmMasterEditor::keyTakenText(const QString &key) const { return masters::masterKeyTakenText(key); }

// Tells whether a failed write was caused by a key already in use, so that writeRow can name the
// key and return to its field. Either the write said so itself, or a database error is traced back
// by looking for the key.
bool TFrmMasterEditor::keyTakenBy(const std::exception &e, const QVariant &newKey)
{
    if (dynamic_cast<const masters::MasterKeyTaken *>(&e))
        return true;
    // An invalid newKey means the write gave no new key, so a clash cannot be the cause.
    if (!newKey.isValid() || !dynamic_cast<const db::DbError *>(&e))
        return false;
    // Refused by the database after the check (another workstation added
    // the row meanwhile): the write is rolled back, so the key is read anew.
    try {
        return masters::masterKeyTaken(database(), m_cfg.table, m_cfg.keyField, newKey);
    } catch (const db::DbError &) {
        // If this read fails as well, the cause stays unknown and the original error is shown as a
        // general failure.
        return false;
    }
}

// Writes the fields as a new row or over the current one. Row, attached data and right check share
// one transaction, so a failure in any of them keeps nothing. The list is touched only after the
// transaction has ended.
void TFrmMasterEditor::writeRow(bool add)
{
    db::Database &d = database();
    const MasterListConfig &cfg = m_cfg;
    const QVariantMap values = fieldValues();
    QVariant key;
    QVariant newKey;  // the key the write gives a row anew
    bool changedMeanwhile = false;
    // Holds back the second grid's reads during the write. Both the failure path and the success
    // path must end this state, or the second grid would stay frozen.
    if (m_list)
        m_list->setWriting(true);
    try {
        masters::MasterRowWrite w;
        w.table = cfg.table;
        w.keyColumn = cfg.keyField;
        w.values = values;
        w.add = add;
        w.references = cfg.references;
        if (!add) {
            // The old key and stored values come from the list's record, not from the boxes, so
            // they describe the row as it was read.
            const QVariantMap current = m_list->currentRecord();
            w.oldKey = current.value(cfg.keyField);
            w.storedValues = current;
            // The row is changed only while it is the one the list read.
            for (auto it = current.cbegin(); it != current.cend(); ++it)
                if (it.key().compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0)
                    w.seenVersion = it.value();
        }
        // Determined before the write, because the handler below needs it to recognise a key clash
        // after the transaction has failed.
        newKey = masters::newMasterKey(w);
        // The row and what goes with it (an item's picture) under the right
        // of the command, read in their transaction.
        writeWithRight(d, d.actingUser(), cfg.formName, add ? Command::Add : Command::Edit, [&] {
            try {
                key = masters::writeMasterRow(d, w);
            } catch (const masters::MasterRowChanged &) {
                // The flag remembers the cause for the code after the messages. The exception has
                // to go on, so that writeWithRight sees the failure and does not complete the
                // transaction.
                changedMeanwhile = true;
                throw;
            }
            // Runs after the row is written because it needs the row's key, and inside the same
            // transaction, so an exception here also undoes the row.
            saveInTransaction(d, add, key);
        });
    } catch (const std::exception &e) {
        if (m_list)
            m_list->setWriting(false);
        // Refusals that bring their own message are tried first, then the key clash, and last the
        // general text. A refusal moved behind the general branch would lose its precise wording.
        if (const auto *refused = dynamic_cast<const RightRefused *>(&e)) {
            msgWarning(refused->message(), this);
        } else if (const auto *text = dynamic_cast<const masters::MasterTextRefused *>(&e)) {
            msgWarning(text->message(), this);
        } else if (const auto *value = dynamic_cast<const masters::MasterValueRefused *>(&e)) {
            msgWarning(value->message(), this);
        } else if (keyTakenBy(e, newKey)) {
            msgWarning(keyTakenText(newKey.toString()), this);
            // The user stays in the dialog with the key selected, ready to be typed over; the
            // other fields keep their input.
            if (QWidget *k = keyField()) {
                if (auto *le = qobject_cast<QLineEdit *>(k))
                    le->selectAll();
                k->setFocus();
            }
            return;
        } else {
            showFailure(add ? addFailure() : modifyFailure(), e);
        }
        if (changedMeanwhile && m_list) {
            // Show the row as it now stands (gone: out of the list).
            const QVariant oldKey = m_list->currentRecord().value(cfg.keyField);
            m_list->refreshCurrentByKey(oldKey);
            // refreshCurrentByKey does nothing for a deleted row, so a separate look tells whether
            // the row still exists. Without it a deleted row would stay in the list.
            if (!d.scalar(QStringLiteral("Select 1 From ") + d.canonicalTable(cfg.table) + QStringLiteral(" Where ") +
                              d.canonicalColumn(d.canonicalTable(cfg.table), cfg.keyField) + QStringLiteral("=:A1"),
                          {{QStringLiteral("A1"), oldKey}})
                     .isValid())
                m_list->removeCurrentRow();
            // The boxes now show the stored values, or those of the neighbouring row after a
            // removal, and the next save compares against that version. With an empty list there
            // is nothing to load.
            if (m_list->rowCount() > 0)
                LoadRecord(m_list->currentRecord());
        }
        return;
    }
    // Released before the list is updated, so that the second grid can read again for the row just
    // written.
    if (m_list)
        m_list->setWriting(false);
    if (add) {
        // The list gets its row before rowAdded is sent, so a receiver already finds the new
        // record there.
        if (m_list)
            m_list->appendRecordByKey(key);
        emit rowAdded(key);
        // The boxes keep what was typed for the next record; the editor
        // empties what the next one cannot share (its number ...).
        afterAdd();
    } else {
        // The key returned by the write is used to reread the row, which also brings its new
        // version into the list. Without that, a second save from this dialog would be taken for a
        // change by someone else.
        m_list->refreshCurrentByKey(key);
        kelvo::ui::msgInfo(modifyDone(), this);
    }
}

}  // namespace kelvo::masterdata

#include "moc_masterlist.cpp"
