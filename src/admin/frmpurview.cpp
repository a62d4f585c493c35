/*
 * Lets an administrator choose a user and view, grant, copy, change or remove that user's rights:
 * fifteen check boxes plus six pages of Y/N grids with one row per program form. The first show
 * reads the operator's own rights, fills the user list and leaves the screen in browse mode.
 * EditMode (0 browse, 1 add, 2 modify) and the enabled state of the editors are shared by the
 * handlers, so they change together. Choosing a user loads the database rows into the widgets.
 * Saving gathers the widgets into one UserRights value and passes it to addUserRights or
 * changeUserRights.
 */
#include "admin/frmpurview.h"
#include "platform/commandguard.h"

#include "admin/registeradmin.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/password.h"
#include "core/rights.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "db/sql.h"
#include "entry/selectpickers.h"
#include "platform/frmwait.h"
#include "platform/gridsettings.h"
#include "platform/lookupbox.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::admin {

namespace {

// The flag columns of SetUserDetailTable in grid order (grid columns 3 to 13).
const QStringList &flagColumns()
{
    // ResetEditor takes just the length of this list, to append eleven "N" values to a new row.
    // The order still matters to a reader: it is the order in which SaveButtonClick numbers the
    // flags 0 to 10.
    static const QStringList cols{QStringLiteral("AddFlag"),    QStringLiteral("EditFlag"),
                                  QStringLiteral("DeleteFlag"), QStringLiteral("SearchFlag"),
                                  QStringLiteral("SetFlag"),    QStringLiteral("GridSetFlag"),
                                  QStringLiteral("ExportFlag"), QStringLiteral("PrintFlag"),
                                  QStringLiteral("SelectFlag"), QStringLiteral("CheckFlag"),
                                  QStringLiteral("UnCheckFlag")};
    return cols;
}

// Columns 0 to 2 hold the row number, the form name and the caption, so flag f sits in column 3 +
// f. The last flag, index 10, is in column 13, one below kColumns. A new flag needs kColumns, the
// headers, flagColumns and SaveButtonClick changed together.
constexpr int kFirstFlag = 3;
constexpr int kColumns = 14;

// Leaves out the editable bit. The table takes ownership of the item once setItem receives it, so
// callers don't delete it.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

// A cell that never received an item reads as an empty string. The handlers rely on this to
// recognise the blank placeholder row of an empty grid.
QString cellText(const QTableWidget *grid, int row, int col)
{
    const QTableWidgetItem *it = grid->item(row, col);
    return it ? it->text() : QString();
}

// An existing item is reused so that its background stays; a missing one is created read-only and
// has no banding until bandRows runs.
void setCell(QTableWidget *grid, int row, int col, const QString &text)
{
    if (QTableWidgetItem *it = grid->item(row, col))
        it->setText(text);
    else
        grid->setItem(row, col, readOnlyItem(text));
}

// Data rows with an even row number (counted from 1) are banded, all but
// the row-number column.
void bandRows(QTableWidget *grid)
{
    // Index 1 is row number 2 and turns grey. Odd rows get an empty brush explicitly, which clears
    // a band left from an earlier numbering. Cells without an item are skipped.
    for (int r = 0; r < grid->rowCount(); ++r) {
        const bool band = (r + 1) % 2 == 0;
        for (int c = 1; c < grid->columnCount(); ++c)
            if (QTableWidgetItem *it = grid->item(r, c))
                it->setBackground(band ? QBrush(QColor(0xF0, 0xF0, 0xF0)) : QBrush());
    }
}

// Builds one page with a single blank row. The hidden column 1 keeps the form name, which is the
// key that saving and double clicks look for, so it must stay in the grid although nobody sees it.
QTableWidget *makeFlagGrid(const QString &name, QWidget *parent)
{
    auto *g = new QTableWidget(1, kColumns, parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels({QString(), QStringLiteral("代号"), QStringLiteral("名称"), QStringLiteral("新增"),
                                  QStringLiteral("修改"), QStringLiteral("删除"), QStringLiteral("查询"),
                                  QStringLiteral("设置"), QStringLiteral("栏位设置"), QStringLiteral("导出"),
                                  QStringLiteral("列印"), QStringLiteral("选单"), QStringLiteral("审核"),
                                  QStringLiteral("反审")});
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    // Typing into cells is off, so a flag changes by double click alone and passes through
    // flagGridDblClickCell, where the edit state is tested.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setColumnWidth(0, 30);
    g->setColumnHidden(1, true);
    // The name takes what the flags leave; each flag is as wide as its header.
    g->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    g->horizontalHeader()->setMinimumSectionSize(20);
    // Column 8 carries the four-character caption 栏位设置 and needs more room than the two-character
    // ones.
    for (int c = kFirstFlag; c < kColumns; ++c)
        g->setColumnWidth(c, c == 8 ? 62 : 44);
    return g;
}

}  // namespace

// The database pointer may be null, in which case database() falls back to the application's
// connection. No user or rights data is read here; that waits for the first show event. The tool
// bar and both panels must be built before the connections below, which use their pointers.
TFrmPurview::TFrmPurview(QWidget *parent, db::Database *db) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmPurview"));
    setWindowTitle(QStringLiteral("系统使用权限设置"));
    // Closing the window also deletes it, so no pointer to this screen may be used after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    ui::setOpensMaximised(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    buildToolBar(root);

    auto *split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);
    buildUserPanel(split);
    buildRightsPanel(split);
    // When the window is resized the user list keeps its width and the rights panel takes the
    // difference.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 780});

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(new QLabel(QStringLiteral(
        "双击表格中【名称】栏位可以实现整行授权，双击【新增】【修改】...等栏位内容可实现个别程式功能授权，"
        "双击【新增】【修改】...表头可实现整列授权。"), StatusBar1), 1);
    root->addWidget(StatusBar1);

    ui::onDoubleClick(AGrid, this, [this](const QModelIndex &i) { AGridDblClickCell(i.row(), i.column()); });
    // A click on a user (or the arrow keys in the list) shows his rights
    // at once while nothing is being edited.
    connect(AGrid, &QTableWidget::cellClicked, this, &TFrmPurview::AGridClickCell);
    // Reacts to a change of row, not of column, and only while the list has the focus, so filling
    // the list from code elsewhere does not load a user. A mouse click may arrive here and through
    // cellClicked as well; once the first call has loaded the user, AGridClickCell stops the
    // second.
    connect(AGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col, int previousRow, int) {
        if (row != previousRow && AGrid->hasFocus())
            AGridClickCell(row, col);
    });
    connect(AddButton, &QAction::triggered, this, &TFrmPurview::AddButtonClick);
    connect(CopyAddButton, &QAction::triggered, this, &TFrmPurview::CopyAddButtonClick);
    connect(EditButton, &QAction::triggered, this, &TFrmPurview::EditButtonClick);
    connect(DeleteButton, &QAction::triggered, this, &TFrmPurview::DeleteButtonClick);
    connect(SaveButton, &QAction::triggered, this, &TFrmPurview::SaveButtonClick);
    connect(CancelButton, &QAction::triggered, this, &TFrmPurview::CancelButtonClick);
    connect(CloseButton, &QAction::triggered, this, &TFrmPurview::CloseButtonClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmPurview::SpeedButton1Click);
    resize(1000, 640);
}

// Left panel: department filter and the user list.
void TFrmPurview::buildUserPanel(QSplitter *split)
{
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(4, 4, 4, 4);
    auto *deptRow = new QHBoxLayout;
    deptRow->addWidget(new QLabel(QStringLiteral("部  门"), left));
    edt_Dept = new ui::TLookupBox(left);
    edt_Dept->setObjectName(QStringLiteral("edt_Dept"));
    edt_Dept->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From UserTypeTable where UserTypeNo=:A1"), QStringLiteral("UserTypeNo"),
        QStringLiteral("UserTypeName"), m_db));
    // Cancelling the selection dialog yields an empty string instead of a department number.
    edt_Dept->setPicker([this] {
        entry::TfrmSelectDept dlg(this, m_db);
        return dlg.exec() == QDialog::Accepted ? dlg.UserTypeNo : QString();
    });
    deptRow->addWidget(edt_Dept, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("筛选"), left);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFixedWidth(48);
    deptRow->addWidget(SpeedButton1);
    ll->addLayout(deptRow);
    // Starts with one blank row, the same placeholder that the fill methods leave when no user is
    // found.
    AGrid = new QTableWidget(1, 2, left);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    AGrid->setHorizontalHeaderLabels({QStringLiteral("员工编号"), QStringLiteral("员工姓名")});
    AGrid->verticalHeader()->hide();
    AGrid->verticalHeader()->setDefaultSectionSize(20);
    AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AGrid->horizontalHeader()->setStretchLastSection(true);
    ll->addWidget(AGrid, 1);
    split->addWidget(left);
}

// Right panel: the user, the fifteen rights, the pages of flag grids.
void TFrmPurview::buildRightsPanel(QSplitter *split)
{
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(4, 4, 4, 4);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(new QLabel(QStringLiteral("员工编号"), right));
    edt_UserNo = new ui::TLookupBox(right);
    edt_UserNo->setObjectName(QStringLiteral("edt_UserNo"));
    // A typed number is looked up among users whose EnabledFlag is 在职. The query behind the user
    // list has no such condition, so the list can contain users this lookup does not find.
    edt_UserNo->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From UserTable where (UserNo=:A1) and (EnabledFlag='在职')"), QStringLiteral("UserNo"),
        QStringLiteral("UserName"), m_db));
    edt_UserNo->setPicker([this] {
        entry::TFrmSelectUser dlg(this, m_db);
        return dlg.exec() == QDialog::Accepted ? dlg.UserNo : QString();
    });
    edt_UserNo->setFixedWidth(160);
    userRow->addWidget(edt_UserNo);
    userRow->addSpacing(20);
    userRow->addWidget(new QLabel(QStringLiteral("用户密码"), right));
    edt_UserPassword = new QLineEdit(right);
    edt_UserPassword->setObjectName(QStringLiteral("edt_UserPassword"));
    edt_UserPassword->setEchoMode(QLineEdit::Password);
    edt_UserPassword->setFixedWidth(160);
    // textEdited is emitted for typing but not for clear() or setText(), so clearPassword can
    // empty the box without marking it as touched. The mark tells a box left alone from one that
    // was typed in and emptied again.
    connect(edt_UserPassword, &QLineEdit::textEdited, this, [this] { m_passwordTouched = true; });
    userRow->addWidget(edt_UserPassword);
    userRow->addSpacing(20);
    chk_GridSet = new QCheckBox(QStringLiteral("同步复制表格格式设置"), right);
    chk_GridSet->setObjectName(QStringLiteral("chk_GridSet"));
    // Shown by CopyAddButtonClick and hidden again when the copy ends. SaveButtonClick reads the
    // hidden state to ignore a tick left from an earlier copy.
    chk_GridSet->hide();
    userRow->addWidget(chk_GridSet);
    userRow->addStretch(1);
    rl->addLayout(userRow);

    auto box = [right](const QString &name, const QString &caption) {
        auto *c = new QCheckBox(caption, right);
        c->setObjectName(name);
        return c;
    };
    chk_AddUserType = box(QStringLiteral("chk_AddUserType"), QStringLiteral("部门新增"));
    chk_EditUserType = box(QStringLiteral("chk_EditUserType"), QStringLiteral("部门修改"));
    chk_DeleteUserType = box(QStringLiteral("chk_DeleteUserType"), QStringLiteral("部门删除"));
    chk_AddCustomerType = box(QStringLiteral("chk_AddCustomerType"), QStringLiteral("客户类别新增"));
    chk_EditCustomerType = box(QStringLiteral("chk_EditCustomerType"), QStringLiteral("客户类别修改"));
    chk_DeleteCustomerType = box(QStringLiteral("chk_DeleteCustomerType"), QStringLiteral("客户类别删除"));
    chk_AddItemType = box(QStringLiteral("chk_AddItemType"), QStringLiteral("商品类别新增"));
    chk_EditItemType = box(QStringLiteral("chk_EditItemType"), QStringLiteral("商品类别修改"));
    chk_DeleteItemType = box(QStringLiteral("chk_DeleteItemType"), QStringLiteral("商品类别删除"));
    chk_SelfCheck = box(QStringLiteral("chk_SelfCheck"), QStringLiteral("审核自己的单据权限"));
    // Hidden from the operator but still part of rightBoxes, so its value is loaded and written
    // back with the others when a user is modified.
    chk_SelfCheck->hide();
    chk_AddReport = box(QStringLiteral("chk_AddReport"), QStringLiteral("新增报表"));
    chk_DeleteReport = box(QStringLiteral("chk_DeleteReport"), QStringLiteral("删除报表"));
    chk_DesignReport = box(QStringLiteral("chk_DesignReport"), QStringLiteral("设计报表"));
    chk_AppShowPrice = box(QStringLiteral("chk_AppShowPrice"), QStringLiteral("控制单据显示价格提醒"));
    chk_ShowInPrice = box(QStringLiteral("chk_ShowInPrice"), QStringLiteral("控制显示厂商、进价及成本价"));
    auto *boxes = new QGridLayout;
    // The list is laid out row by row, four to a row: index 3 goes to row 0, column 3 and index 7
    // to row 1, column 3. This puts the three report rights under one another in the fourth
    // column, so inserting a box shifts those after it.
    const QList<QCheckBox *> shown{chk_AddUserType,     chk_EditUserType,  chk_DeleteUserType, chk_AddReport,
                                   chk_AddCustomerType, chk_EditCustomerType, chk_DeleteCustomerType, chk_DeleteReport,
                                   chk_AddItemType,     chk_EditItemType,  chk_DeleteItemType, chk_DesignReport};
    for (int i = 0; i < shown.size(); ++i)
        boxes->addWidget(shown.at(i), i / 4, i % 4);
    boxes->addWidget(chk_AppShowPrice, 0, 4);
    boxes->addWidget(chk_ShowInPrice, 1, 4);
    // The empty sixth column takes the spare width and keeps the boxes together on the left.
    boxes->setColumnStretch(5, 1);
    rl->addLayout(boxes);

    cxPageControl1 = new QTabWidget(right);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    // The grid names, the captions, the assignments below, flagGrids and pageTypes all share one
    // page order. Changing it in one place alone would put rights on the wrong page.
    const QStringList gridNames{QStringLiteral("BaseGrid"),   QStringLiteral("SpeakforGrid"),
                                QStringLiteral("SalesGrid"),  QStringLiteral("StocksGrid"),
                                QStringLiteral("FinanceGrid"), QStringLiteral("SystemGrid")};
    const QStringList pageCaptions{QStringLiteral("基本资料权限"), QStringLiteral("采购管理权限"),
                                   QStringLiteral("销售管理权限"), QStringLiteral("库存管理权限"),
                                   QStringLiteral("财务管理权限"), QStringLiteral("系统管理权限")};
    QList<QTableWidget *> grids;
    for (int i = 0; i < gridNames.size(); ++i) {
        QTableWidget *g = makeFlagGrid(gridNames.at(i), cxPageControl1);
        cxPageControl1->addTab(g, pageCaptions.at(i));
        grids << g;
        ui::onDoubleClick(g, this, [this, g](const QModelIndex &i) { flagGridDblClickCell(g, i.row(), i.column()); });
        // A double click on a header passes row -1, which flagGridDblClickCell takes as the whole
        // column.
        ui::onHeaderDoubleClick(g->horizontalHeader(), this, [this, g](int col) { flagGridDblClickCell(g, -1, col); });
    }
    BaseGrid = grids.at(0);
    SpeakforGrid = grids.at(1);
    SalesGrid = grids.at(2);
    StocksGrid = grids.at(3);
    FinanceGrid = grids.at(4);
    SystemGrid = grids.at(5);
    rl->addWidget(cxPageControl1, 1);
    split->addWidget(right);
}

// The tool bar of the screen's commands.
void TFrmPurview::buildToolBar(QVBoxLayout *root)
{
    dxBarManager1 = new QToolBar(this);
    dxBarManager1->setObjectName(QStringLiteral("dxBarManager1"));
    dxBarManager1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](const QString &name, const QString &caption) {
        QAction *a = dxBarManager1->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    AddButton = button(QStringLiteral("AddButton"), QStringLiteral("新增"));
    CopyAddButton = button(QStringLiteral("CopyAddButton"), QStringLiteral("复制新增"));
    EditButton = button(QStringLiteral("EditButton"), QStringLiteral("修改"));
    DeleteButton = button(QStringLiteral("DeleteButton"), QStringLiteral("删除"));
    dxBarManager1->addSeparator();
    SaveButton = button(QStringLiteral("SaveButton"), QStringLiteral("保存"));
    CancelButton = button(QStringLiteral("CancelButton"), QStringLiteral("取消"));
    dxBarManager1->addSeparator();
    CloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("退出"));
    root->addWidget(dxBarManager1);
}

// Queries go through this accessor instead of m_db, which is null when the screen uses the
// application's connection.
db::Database &TFrmPurview::database() const { return m_db ? *m_db : appDb(); }

QList<QTableWidget *> TFrmPurview::flagGrids() const
{
    return {BaseGrid, SpeakforGrid, SalesGrid, StocksGrid, FinanceGrid, SystemGrid};
}

// These strings are the FormType values that select a page's forms. Position i belongs to grid i
// of flagGrids, and both fill loops index the two lists together.
QStringList TFrmPurview::pageTypes()
{
    return {QStringLiteral("Base"),   QStringLiteral("Speakfor"), QStringLiteral("Sales"),
            QStringLiteral("Stocks"), QStringLiteral("Finance"),  QStringLiteral("System")};
}

// The string serves as the column name read from SetUserView and as the key in UserRights::flags,
// so it must match the database and not the widget. ShowAppPrice, for example, belongs to
// chk_AppShowPrice.
QList<QPair<QString, QCheckBox *>> TFrmPurview::rightBoxes() const
{
    return {{QStringLiteral("AddUserType"), chk_AddUserType},
            {QStringLiteral("EditUserType"), chk_EditUserType},
            {QStringLiteral("DeleteUserType"), chk_DeleteUserType},
            {QStringLiteral("AddCustomerType"), chk_AddCustomerType},
            {QStringLiteral("EditCustomerType"), chk_EditCustomerType},
            {QStringLiteral("DeleteCustomerType"), chk_DeleteCustomerType},
            {QStringLiteral("AddItemType"), chk_AddItemType},
            {QStringLiteral("EditItemType"), chk_EditItemType},
            {QStringLiteral("DeleteItemType"), chk_DeleteItemType},
            {QStringLiteral("SelfCheck"), chk_SelfCheck},
            {QStringLiteral("AddReport"), chk_AddReport},
            {QStringLiteral("DeleteReport"), chk_DeleteReport},
            {QStringLiteral("DesignReport"), chk_DesignReport},
            {QStringLiteral("ShowAppPrice"), chk_AppShowPrice},
            {QStringLiteral("ShowInPrice"), chk_ShowInPrice}};
}

// Anything but "Y" becomes "Y", so a blank cell turns on. Used for single cells and whole columns.
QString TFrmPurview::invertCell(const QString &text)
{
    return text == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y");
}

// Differs from invertCell for text that is neither letter: a blank cell becomes "N" here. For "Y"
// and "N" the two give the same result.
QString TFrmPurview::invertRowCell(const QString &text)
{
    return text == QLatin1String("N") ? QStringLiteral("Y") : QStringLiteral("N");
}

void TFrmPurview::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A widget can receive more than one show event, for example after being hidden. Running
    // FormShow again would discard an edit in progress.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmPurview::closeEvent(QCloseEvent *e)
{
    ui::SaveFormBounds(this);
    QWidget::closeEvent(e);
}

void TFrmPurview::FormShow()
{
    // The rights are looked up under the object name, so renaming the object would change which
    // rights apply. They must be read before SetBrowseButtons, which uses CanAdd, CanEdit and
    // CanDelete.
    const FormRights r = ReadFormRights(database(), login().CurrentUserNo, objectName());
    CanAdd = r.add;
    CanEdit = r.edit;
    CanDelete = r.remove;
    ui::LoadFormBounds(this);
    fillUserList();
    ResetEditor();
    LockEditors(true);
    SetBrowseButtons(true);
    EditMode = 0;
}

// The inner join leaves out a rights entry whose number has no row in UserTable.
void TFrmPurview::fillUserList()
{
    const db::Rows users = db::rows(
        database(),
        QStringLiteral("Select A.SetUserNo,B.UserName AS SetUserName From SetUserTable AS A Inner join UserTable AS B "
                       "ON A.SetUserNo = B.UserNo Order by A.SetUserNo"));
    AGrid->setRowCount(0);
    for (const QSqlRecord &u : users) {
        const int r = AGrid->rowCount();
        AGrid->insertRow(r);
        AGrid->setItem(r, 0, readOnlyItem(u.value(0).toString()));
        AGrid->setItem(r, 1, readOnlyItem(u.value(1).toString()));
    }
    // Keeps one blank row for an empty list. Its number reads as empty, so the click handlers
    // ignore it and the first user added takes its place.
    if (AGrid->rowCount() == 0)
        AGrid->setRowCount(1);
}

void TFrmPurview::SpeedButton1Click()
{
    const QString dept = edt_Dept->Hint();
    if (dept.isEmpty()) {
        // No department chosen: every user.
        fillUserList();
        return;
    }
    // getUserType supplies the SQL inside the IN list, written around the parameter A1. The
    // department number itself is bound and never joined into the text.
    const db::Rows users = db::rows(
        database(),
        QStringLiteral("Select A.SetUserNo,B.UserName,B.UserTypeNo From SetUserTable AS A INNER JOIN UserTable AS B "
                       "ON A.SetUserNo = B.UserNo WHERE B.UserTypeNo In (") +
            db::dialect::getUserType(QStringLiteral("A1")) + QStringLiteral(") Order by A.SetUserNo"),
        {{QStringLiteral("A1"), dept}});
    AGrid->setRowCount(0);
    for (const QSqlRecord &u : users) {
        const int r = AGrid->rowCount();
        AGrid->insertRow(r);
        AGrid->setItem(r, 0, readOnlyItem(u.value(0).toString()));
        AGrid->setItem(r, 1, readOnlyItem(u.value(1).toString()));
    }
    if (AGrid->rowCount() == 0)
        AGrid->setRowCount(1);
}

// Writes numbers from 1 into column 0, creating items where needed, and then bands the rows, since
// banding depends on the row's position.
void TFrmPurview::numberRows(QTableWidget *grid)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        setCell(grid, r, 0, QString::number(r + 1));
    bandRows(grid);
}

// Values are shifted one column to the right because column 0 holds the row number: a form name, a
// caption and eleven flags make 13 values for columns 1 to 13. Values beyond the last column are
// dropped. An empty list leaves one blank, unnumbered row.
void TFrmPurview::fillGrid(QTableWidget *grid, const QList<QStringList> &rows)
{
    // Going through zero rows first discards the old items, so a shorter or incomplete new row
    // cannot show text from the previous content.
    grid->setRowCount(0);
    grid->setRowCount(qMax<int>(1, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size() && c + 1 < kColumns; ++c)
            setCell(grid, r, c + 1, rows.at(r).at(c));
    if (!rows.isEmpty())
        numberRows(grid);
}

void TFrmPurview::clearPassword()
{
    edt_UserPassword->clear();
    m_passwordTouched = false;
}

// Empties the editor and rebuilds the six pages from ProgramTable with all flags at "N", so a new
// user starts without form rights. It touches neither EditMode nor the buttons; callers set those.
// The department box is cleared too, but the user list keeps its current filter result.
void TFrmPurview::ResetEditor()
{
    edt_Dept->clearRecord();
    edt_UserNo->clearRecord();
    clearPassword();
    for (const auto &b : rightBoxes())
        b.second->setChecked(false);
    const QStringList types = pageTypes();
    const QList<QTableWidget *> grids = flagGrids();
    for (int i = 0; i < types.size(); ++i) {
        const db::Rows forms = db::rows(
            database(),
            QStringLiteral("Select FormName, FormDesc From ProgramTable Where FormType = :A1 Order by SEQ, FormName"),
            {{QStringLiteral("A1"), types.at(i)}});
        QList<QStringList> rows;
        for (const QSqlRecord &f : forms) {
            QStringList row{f.value(0).toString(), f.value(1).toString()};
            // This f is a flag index and hides the record f of the outer loop, so the record has
            // to be read before this point.
            for (int f = 0; f < flagColumns().size(); ++f)
                row << QStringLiteral("N");
            rows << row;
        }
        fillGrid(grids.at(i), rows);
    }
    cxPageControl1->setCurrentIndex(0);
}

// The mode decides first, then missing rights switch buttons off again. Without CanEdit, browse
// mode enables EditButton and the test below disables it. Save and Cancel depend on the mode
// alone.
void TFrmPurview::SetBrowseButtons(bool browse)
{
    AddButton->setEnabled(browse);
    CopyAddButton->setEnabled(browse);
    EditButton->setEnabled(browse);
    DeleteButton->setEnabled(browse);
    SaveButton->setEnabled(!browse);
    CancelButton->setEnabled(!browse);
    if (!CanAdd) {
        AddButton->setEnabled(false);
        CopyAddButton->setEnabled(false);
    }
    if (!CanEdit)
        EditButton->setEnabled(false);
    if (!CanDelete)
        DeleteButton->setEnabled(false);
}

// The enabled state of the password box is also what flagGridDblClickCell tests, so this call
// locks or unlocks the flag grids as well.
void TFrmPurview::LockEditors(bool locked)
{
    edt_UserNo->setEnabled(!locked);
    edt_UserPassword->setEnabled(!locked);
    for (const auto &b : rightBoxes())
        b.second->setEnabled(!locked);
}

// Unlike a single click, a double click loads the user again even when he is already shown, which
// refreshes the rights from the database.
void TFrmPurview::AGridDblClickCell(int row, int /*col*/)
{
    if (row < 0 || row >= AGrid->rowCount())
        return;
    const QString no = cellText(AGrid, row, 0);
    if (no.isEmpty())
        return;
    loadUser(no);
}

void TFrmPurview::AGridClickCell(int row, int col)
{
    // While a user is being added or modified, a single click must not replace the values being
    // edited.
    if (EditMode != 0 || row < 0 || row >= AGrid->rowCount())
        return;
    const QString no = cellText(AGrid, row, 0);
    if (no.isEmpty() || no == edt_UserNo->Hint())
        return;
    AGridDblClickCell(row, col);
}

// Fills the editor in two steps: the user and the fifteen boxes from SetUserView, then the form
// flags from GetUserPurview. Whatever the mode was, it ends in browse mode with the editors
// locked.
void TFrmPurview::loadUser(const QString &userNo)
{
    ui::WaitWindow wait(this, QStringLiteral("正在载入用户权限...."));
    chk_GridSet->hide();
    {
        const std::optional<QSqlRecord> q =
            db::firstRow(database(), QStringLiteral("Select * From SetUserView Where SetUserNo = :A1"),
                         {{QStringLiteral("A1"), userNo}});
        if (q) {
            edt_UserNo->setRecord(q->value(QStringLiteral("SetUserNo")).toString(),
                                  q->value(QStringLiteral("UserName")).toString());
            // The stored password is never shown; the box starts empty.
            clearPassword();
            // A null value converts to 0 and leaves the box unticked.
            for (const auto &b : rightBoxes())
                b.second->setChecked(q->value(b.first).toInt() != 0);
        }
    }
    const QList<db::proc::UserPurviewRow> rows = db::proc::GetUserPurview(database(), userNo);
    if (!rows.isEmpty()) {
        QList<db::proc::UserPurviewRow> sorted = rows;
        // Orders by SEQ; rows with the same SEQ keep the order in which they were returned,
        // because the sort is stable.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return a.SEQ < b.SEQ; });
        const QStringList types = pageTypes();
        const QList<QTableWidget *> grids = flagGrids();
        for (int i = 0; i < types.size(); ++i) {
            QList<QStringList> page;
            for (const auto &r : sorted) {
                // The rows are scanned once per page and the type is compared without regard to
                // case. A page without a matching row is still filled, with the blank placeholder.
                if (r.FormType.compare(types.at(i), Qt::CaseInsensitive) != 0)
                    continue;
                QStringList row{r.FormName, r.FormDESC};
                // The flags are written in the order they arrive, so the first lands in column 3
                // and must be the add right.
                for (bool f : r.flags)
                    row << (f ? QStringLiteral("Y") : QStringLiteral("N"));
                page << row;
            }
            fillGrid(grids.at(i), page);
        }
    }
    EditMode = 0;
    LockEditors(true);
    SetBrowseButtons(true);
}

void TFrmPurview::flagGridDblClickCell(QTableWidget *grid, int row, int col)
{
    // Flags change only while a user is added or modified.
    if (!edt_UserPassword->isEnabled())
        return;
    if (row < 0) {
        if (col < kFirstFlag || col >= kColumns)
            return;
        // Each cell is inverted by itself, not set to a common value: a column Y, N, Y becomes N,
        // Y, N. Rows without a form name are placeholders and stay blank.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (!cellText(grid, r, 1).isEmpty())
                setCell(grid, r, col, invertCell(cellText(grid, r, col)));
    } else if (row < grid->rowCount() && !cellText(grid, row, 1).isEmpty()) {
        // A double click on the caption inverts the eleven flags of that row; a row with mixed
        // flags stays mixed.
        if (col == 2) {
            for (int c = kFirstFlag; c < kColumns; ++c)
                setCell(grid, row, c, invertRowCell(cellText(grid, row, c)));
        } else if (col >= kFirstFlag && col < kColumns) {
            setCell(grid, row, col, invertCell(cellText(grid, row, col)));
        }
    }
    // setCell may have created items without a background, so the bands are applied again.
    bandRows(grid);
}

void TFrmPurview::AddButtonClick()
{
    ResetEditor();
    SetBrowseButtons(false);
    LockEditors(false);
    edt_UserNo->setEnabled(true);
    EditMode = 1;
}

void TFrmPurview::CopyAddButtonClick()
{
    if (edt_UserNo->Hint().isEmpty()) {
        ui::msgWarning(QStringLiteral("使用复制新增前必需先选中一个复制员工的权限！"), this);
        return;
    }
    // The source is remembered now because the operator replaces the number in edt_UserNo
    // afterwards. The ticks and flags on screen are kept as the starting values of the new user;
    // the password is not carried over.
    SourceUserNo = edt_UserNo->Hint();
    clearPassword();
    LockEditors(false);
    SetBrowseButtons(false);
    EditMode = 1;
    edt_UserNo->setEnabled(true);
    chk_GridSet->show();
}

void TFrmPurview::EditButtonClick()
{
    if (edt_UserNo->Hint().isEmpty()) {
        ui::msgWarning(QStringLiteral("使用修改前必需先选中一个需修改员工的权限！"), this);
        return;
    }
    clearPassword();
    LockEditors(false);
    SetBrowseButtons(false);
    EditMode = 2;
    // Must follow LockEditors(false), which enables this box. The number is the key of the rights
    // being changed, so it stays fixed during a modification.
    edt_UserNo->setEnabled(false);
}

void TFrmPurview::CancelButtonClick()
{
    // Cancelling leaves an empty editor instead of bringing back the values of the user shown
    // before.
    ResetEditor();
    SetBrowseButtons(true);
    LockEditors(true);
    chk_GridSet->hide();
    EditMode = 0;
}

void TFrmPurview::CloseButtonClick()
{
    // Inside the MDI area the surrounding subwindow is closed, which closes this widget with it;
    // closing the widget alone would act on the content and not on its frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Checks the user, collects the widgets into one UserRights value, then adds or modifies according
// to EditMode. Every refusal or error returns before the closing lines, so the screen stays in
// edit mode with the input intact.
void TFrmPurview::SaveButtonClick()
{
    if (EditMode != 1 && EditMode != 2)
        return;
    // The user lookup completes before anything is read.
    if (edt_UserNo->hasFocus())
        AGrid->setFocus();
    // Text without a resolved number means the lookup has not run yet; leave() is called so that
    // the number can be read next.
    if (edt_UserNo->Hint().isEmpty() && !edt_UserNo->text().trimmed().isEmpty())
        edt_UserNo->leave();
    const QString no = edt_UserNo->Hint();
    if (no.isEmpty()) {
        ui::msgWarning(QStringLiteral("员工编号不可为空！"), this);
        return;
    }

    UserRights rights;
    rights.userNo = no;
    for (const auto &b : rightBoxes())
        rights.flags.insert(b.first, b.second->isChecked());
    for (QTableWidget *g : flagGrids())
        for (int r = 0; r < g->rowCount(); ++r) {
            const QString form = cellText(g, r, 1);
            if (form.isEmpty())
                continue;
            // c counts flags, not columns: on(0) reads column 3 and on(10) column 13. The
            // assignments below must keep the order of the grid headers.
            auto on = [&](int c) { return cellText(g, r, kFirstFlag + c) == QLatin1String("Y"); };
            FormRights fr;
            fr.add = on(0);
            fr.edit = on(1);
            fr.remove = on(2);
            fr.search = on(3);
            fr.set = on(4);
            fr.gridSet = on(5);
            fr.exportData = on(6);
            fr.print = on(7);
            fr.select = on(8);
            fr.check = on(9);
            fr.uncheck = on(10);
            rights.forms.append({form, fr});
        }

    db::Database &db = database();
    const QString name = edt_UserNo->text();
    if (EditMode == 1) {
        try {
            // An existing user is refused here, before anything is written. This also catches a
            // copy saved without changing the source's number.
            if (db.scalar(QStringLiteral("Select COUNT(*) From SetUserTable Where SetUserNo = :A1"),
                          {{QStringLiteral("A1"), no}})
                    .toInt() > 0) {
                ui::msgError(QStringLiteral("当前员工已具备使用权限，您无法再次创建用户权限！"), this);
                return;
            }
            // A new user has no stored password to keep, so the text is always taken, even when
            // empty. The modify branch takes it only if the box was touched.
            rights.password = edt_UserPassword->text();
            // isHidden tests the box's own state, whereas isVisible would also be false when a
            // parent is not shown. A tick therefore counts only during a copy.
            if (!chk_GridSet->isHidden() && chk_GridSet->isChecked())
                rights.copyLayoutsFrom = SourceUserNo;
            addUserRights(db, db.actingUser(), rights);
        } catch (const RightsRefused &e) {
            ui::msgWarning(e.message(), this);
            return;
        } catch (const RightRefused &e) {
            ui::msgWarning(e.message(), this);
            return;
        } catch (const std::exception &e) {
            ui::msgError(QStringLiteral("员工权限新增过程中发生错误，请稍候再试！"), e, this);
            return;
        }
        ui::msgInfo(QStringLiteral("编号为[%1]员工权限成功新增！").arg(no), this);
        // A list holding just the placeholder reuses row 0; otherwise the user is appended, so
        // with three rows he gets index 3. The list is not sorted again until it is next filled.
        int r = AGrid->rowCount();
        if (r == 1 && cellText(AGrid, 0, 0).isEmpty())
            r = 0;
        else
            AGrid->insertRow(r);
        AGrid->setItem(r, 0, readOnlyItem(no));
        AGrid->setItem(r, 1, readOnlyItem(name));
        // The list marks the user the editor shows: the new one.
        AGrid->setCurrentCell(r, 0);
    } else {
        try {
            // An untouched password box keeps the stored password.
            if (m_passwordTouched)
                rights.password = edt_UserPassword->text();
            changeUserRights(db, db.actingUser(), rights);
        } catch (const RightsRefused &e) {
            ui::msgWarning(e.message(), this);
            return;
        } catch (const RightRefused &e) {
            ui::msgWarning(e.message(), this);
            return;
        } catch (const std::exception &e) {
            ui::msgError(QStringLiteral("员工权限修改过程中发生错误，请稍候再试！"), e, this);
            return;
        }
        ui::msgInfo(QStringLiteral("编号为[%1]员工权限成功修改！").arg(no), this);
    }
    // Reached only after a successful save. EditMode is still nonzero when the new row is selected
    // above, so that selection cannot trigger a load through AGridClickCell.
    SetBrowseButtons(true);
    EditMode = 0;
    LockEditors(true);
    chk_GridSet->hide();
    clearPassword();
}

void TFrmPurview::DeleteButtonClick()
{
    db::Database &db = database();
    // An early test over the whole table, not the filtered list, so the operator is told before
    // being asked to confirm.
    if (db.scalar(QStringLiteral("Select COUNT(*) From SetUserTable")).toInt() <= 1) {
        ui::msgWarning(QStringLiteral("系统中至少保留一个用户权限,您无法进行用户权限删除作业！"), this);
        return;
    }
    const QString no = edt_UserNo->Hint();
    if (no.isEmpty()) {
        ui::msgWarning(QStringLiteral("您必需选中一个需要删除的用户权限！"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定要删除编号为[%1]的员工权限吗？").arg(no), this))
        return;
    try {
        // Counted again inside the delete, under the rights tables' lock.
        deleteUserRights(db, db.actingUser(), no);
    } catch (const RightsRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgError(QStringLiteral("员工权限资料删除过程中发生错误，请稍候再试！"), e, this);
        return;
    }
    // Runs from the last row upwards because removeRow moves the later rows up; counting forwards
    // would skip the row after a removed one.
    for (int r = AGrid->rowCount() - 1; r >= 0; --r)
        if (cellText(AGrid, r, 0).compare(no, Qt::CaseInsensitive) == 0)
            AGrid->removeRow(r);
    if (AGrid->rowCount() == 0)
        AGrid->setRowCount(1);
    // The deleted user's values must not stay in the editor, where they could be copied or
    // modified. The screen itself remains in browse mode.
    ResetEditor();
}

void registerFrmPurview(ui::ScreenRegistry &screens)
{
    // The factory passes no database, so the constructor's default applies. The screen is
    // registered under the same name as its object name, which FormShow uses for the rights.
    screens.add({QStringLiteral("FrmPurview"), QStringLiteral("TFrmPurview"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmPurview(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmpurview.cpp"
