/*
 * Shows and edits the bill of materials of one item: a header with unit, price and note, and a
 * grid of component lines. OpenByItemNo loads the stored bill or a blank one; state 1 means no
 * bill, 2 a loaded bill, 3 editing. Edit unlocks the inputs, cell checks fill and convert lines,
 * and Save validates the lines, writes them and reads the result back. m_loadedVersion decides
 * between add and edit and goes with the write to detect changes made meanwhile, while m_browse
 * blocks the line commands outside editing.
 */
#include "masterdata/frmiteminout.h"
#include "platform/datebox.h"
#include "core/rightcheck.h"
#include "core/docwords.h"
#include "masterdata/registermasterdata.h"

#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/masterrows.h"
#include "core/masterwrites.h"
#include "core/mastertexts.h"
#include "core/moneyposting.h"
#include "core/rights.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "db/sql.h"
#include "entry/frmselectitem2.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/datagrid.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/frmreportselect.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::masterdata {

using entry::LineEntryHost;
using entry::TFrmSelectItem_2;
using entry::TFrmSelectItem_4;

using ui::LineGrid;

namespace {

const QString kItemInOutForm = QStringLiteral("frmItemInOut");

void openItemPicker(TfrmItemInOut *form);

TfrmItemInOut::ItemSelector &itemSelector()
{
    static TfrmItemInOut::ItemSelector s = openItemPicker;
    return s;
}

QString askFile(QWidget *parent, bool save)
{
    if (save)
        return QFileDialog::getSaveFileName(parent, QString(), QString(),
                                            QStringLiteral("CSV 文件(带逗号分隔的文本文件) (*.csv)"));
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("CSV文件(带逗号分隔的文本文件) (*.csv)"));
}

TfrmItemInOut::FileAsker &fileAsker()
{
    static TfrmItemInOut::FileAsker a = askFile;
    return a;
}

// Text for a column that keeps '' rather than NULL.
QString textValue(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// A number as the status line shows it: no trailing zeros.

}  // namespace

// The bill's component lines as the item picker writes them.
class ItemInOutLineHost : public LineEntryHost {
public:
    explicit ItemInOutLineHost(TfrmItemInOut *form) : m_form(form) {}
    // The index is ignored because the bill has a single grid. The host holds a bare pointer to
    // the form, so it must not outlive it; openItemPicker keeps it on the stack around exec.
    ui::LineGrid *lineGrid(int) override { return m_form->AGrid; }
    QDate documentDate() const override { return m_form->DateTimePicker1->date(); }
    void linesChanged(int) override { m_form->markModified(); }
    db::Database &database() const { return m_form->database(); }

private:
    TfrmItemInOut *m_form;
};

namespace {

void openItemPicker(TfrmItemInOut *form)
{
    ItemInOutLineHost host(form);
    TFrmSelectItem_2 dlg(host, entry::billOfMaterialsKind(), form, &host.database());
    dlg.exec();
}

}  // namespace

QString TfrmItemInOut::defaultHint()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位或按F2键可调出商品明细选择窗口、Ctrl+D "
                          "删除明细、Ctrl+I 新增明细】");
}

// An empty selector is accepted and turns the picker off, as SelectItemClick tests it before the
// call.
void TfrmItemInOut::setItemSelector(ItemSelector selector) { itemSelector() = std::move(selector); }
// An empty asker brings the normal file dialogs back, so ImportClick and ExportClick can call it
// without a test.
void TfrmItemInOut::setFileAsker(FileAsker asker) { fileAsker() = asker ? std::move(asker) : FileAsker(askFile); }

// The order counts: the widgets exist before bounds, widths and rights are applied, and the rights
// are read before SetButtonState uses them. The window starts empty, in state 1 and read-only;
// OpenByItemNo loads an item later.
TfrmItemInOut::TfrmItemInOut(QWidget *parent, db::Database *db) : QWidget(parent), m_db(db)
{
    setObjectName(kItemInOutForm);
    setWindowTitle(QStringLiteral("商品拆组资料维护"));
    buildUi();

    // Rights, window bounds and column widths, formats.
    const FormRights r = ReadFormRights(database(), login().CurrentUserNo, kItemInOutForm);
    CanEdit = r.edit;
    CanDelete = r.remove;
    CanPrint = r.print;
    ui::LoadFormBoundsAndGrid(this, AGrid);
    {
        // A column without a stored width keeps its own.
        const IniFile ini(login().ExePath);
        // Only widths missing from the settings are set back to the column's defined width; a
        // stored 0 stays, and hideZeroWidthColumns then hides that column.
        for (int c = 1; c < AGrid->columnCount(); ++c)
            if (!ini.hasKey(objectName(), QStringLiteral("Col") + QString::number(c)))
                AGrid->setColumnWidth(c, AGrid->column(c).width);
    }
    AGrid->hideZeroWidthColumns();
    // A tick means the column is hidden. setChecked does not emit triggered, so ColumnItemClick is
    // not run and nothing is written to the settings here.
    for (QAction *a : ColumnItems)
        a->setChecked(!AGrid->isColumnShown(a->data().toInt()));
    AGrid->setMinimumRows(MinLineRows);
    ResetForItem(QString());
    SetButtonState(1);
    SetLinesReadOnly(true);
}

TfrmItemInOut::~TfrmItemInOut() = default;

db::Database &TfrmItemInOut::database() const { return m_db ? *m_db : appDb(); }

QString TfrmItemInOut::ItemNo() const { return edt_ItemNo->text(); }

QString TfrmItemInOut::LoadedVersion() const
{
    return m_loadedVersion.isValid() ? ToHexLiteral(m_loadedVersion.toLongLong()) : QString();
}

// buildLineMenu needs the grid made by buildLines, and the rows of the window stand in the order
// of these calls.
void TfrmItemInOut::buildUi()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);

    buildToolBar(top);
    buildHeader(top);
    buildLines(top);
    buildLineMenu();
    buildFooter(top);
}

// The tool bar of the window's commands.
void TfrmItemInOut::buildToolBar(QVBoxLayout *top)
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [&](const char *name, const QString &text) {
        QAction *a = ToolBar1->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    EditButton = button("EditButton", QStringLiteral("修改"));
    DeleteButton = button("DeleteButton", QStringLiteral("删除"));
    SaveButton = button("SaveButton", QStringLiteral("保存"));
    CancelButton = button("CancelButton", QStringLiteral("取消"));
    ToolBar1->addSeparator();
    PrintButton = button("PrintButton", QStringLiteral("列印"));
    ToolBar1->addSeparator();
    CloseButton = button("CloseButton", QStringLiteral("退出"));
    top->addWidget(ToolBar1);
    connect(EditButton, &QAction::triggered, this, &TfrmItemInOut::EditButtonClick);
    connect(DeleteButton, &QAction::triggered, this, &TfrmItemInOut::DeleteButtonClick);
    connect(SaveButton, &QAction::triggered, this, &TfrmItemInOut::SaveButtonClick);
    connect(CancelButton, &QAction::triggered, this, &TfrmItemInOut::CancelButtonClick);
    connect(PrintButton, &QAction::triggered, this, &TfrmItemInOut::PrintButtonClick);
    connect(CloseButton, &QAction::triggered, this, &TfrmItemInOut::CloseButtonClick);
}

// Header.
void TfrmItemInOut::buildHeader(QVBoxLayout *top)
{
    auto *head = new QWidget(this);
    auto *g = new QGridLayout(head);
    g->setContentsMargins(8, 4, 8, 4);
    auto label = [&](const QString &t, int row, int col) { g->addWidget(new QLabel(t, head), row, col, Qt::AlignRight); };
    auto line = [&](const char *name) {
        auto *e = new QLineEdit(head);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    DateTimePicker1 = ui::newDateBox(head, QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setEnabled(false);
    edt_ItemNo = line("edt_ItemNo");
    edt_ItemName = line("edt_ItemName");
    edt_ItemSpec = line("edt_ItemSpec");
    edt_ItemUnit = new QComboBox(head);
    edt_ItemUnit->setObjectName(QStringLiteral("edt_ItemUnit"));
    edt_ItemUnitPrice = new ui::NumberBox(QStringLiteral("商品单价"), head);
    edt_ItemUnitPrice->setObjectName(QStringLiteral("edt_ItemUnitPrice"));
    // A price of goods: a minus sign is refused.
    edt_ItemUnitPrice->setRange(0, 1e12);
    edt_ItemUnitPrice->setDecimals(login().UnitPriceDecimals);
    edt_ItemUnitPrice->setGroupSeparatorShown(true);
    edt_ItemUnitPrice->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edt_ItemUnitPrice->setAlignment(Qt::AlignRight);
    edt_ItemInOutMasterNote = line("edt_ItemInOutMasterNote");
    // The item's own data are shown but stay disabled; SetLinesReadOnly switches only the unit,
    // price and note.
    for (QLineEdit *e : {edt_ItemNo, edt_ItemName, edt_ItemSpec})
        e->setEnabled(false);
    label(QStringLiteral("单据日期"), 0, 0);
    g->addWidget(DateTimePicker1, 0, 1);
    label(QStringLiteral("商品编号"), 0, 2);
    g->addWidget(edt_ItemNo, 0, 3);
    label(QStringLiteral("商品名称"), 0, 4);
    g->addWidget(edt_ItemName, 0, 5);
    label(QStringLiteral("商品规格"), 1, 0);
    g->addWidget(edt_ItemSpec, 1, 1);
    label(QStringLiteral("商品单位"), 1, 2);
    g->addWidget(edt_ItemUnit, 1, 3);
    label(QStringLiteral("商品单价"), 1, 4);
    g->addWidget(edt_ItemUnitPrice, 1, 5);
    label(QStringLiteral("备注信息"), 2, 0);
    g->addWidget(edt_ItemInOutMasterNote, 2, 1, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 2);
    top->addWidget(head);
    // The filter lets Enter walk from unit to price to note and on into the grid.
    for (QWidget *w : {static_cast<QWidget *>(edt_ItemUnit), static_cast<QWidget *>(edt_ItemUnitPrice),
                       static_cast<QWidget *>(edt_ItemInOutMasterNote)})
        w->installEventFilter(this);
    connect(edt_ItemUnit, &QComboBox::currentTextChanged, this, [this] { markModified(); });
    connect(edt_ItemUnitPrice, &QDoubleSpinBox::valueChanged, this, [this] { markModified(); });
    // textEdited fires only for typing, while the two signals above also fire when code changes a
    // value. That is why the loaders block the unit box's signals and reset m_modified at their
    // end.
    connect(edt_ItemInOutMasterNote, &QLineEdit::textEdited, this, [this] { markModified(); });
}

// Lines.
void TfrmItemInOut::buildLines(QVBoxLayout *top)
{
    AGrid = new LineGrid(this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    using T = ui::LineColumnType;
    const auto &L = login();
    // The order must match the Col constants: fillItemRow and LoadBillOfMaterials count on from
    // ColItemNo through the nine text fields ending with ItemUnit. The item details and the amount
    // are not for typing; they come from the item row or from recomputeAmount.
    AGrid->setColumns({
        {QStringLiteral("ItemNo"), QStringLiteral("商品编号"), T::Text, 0, true, 90},
        {QStringLiteral("ItemName"), QStringLiteral("商品名称"), T::Text, 0, false, 120},
        {QStringLiteral("ItemSpec"), QStringLiteral("商品规格"), T::Text, 0, false, 80},
        {QStringLiteral("ItemColor"), QStringLiteral("商品色泽"), T::Text, 0, false, 60},
        {QStringLiteral("ItemLogo"), QStringLiteral("商品品牌"), T::Text, 0, false, 60},
        {QStringLiteral("ItemMaterial"), QStringLiteral("商品材质"), T::Text, 0, false, 60},
        {QStringLiteral("ItemDefine1"), L.ItemDefine1Caption.isEmpty() ? QStringLiteral("商品自定义一") : L.ItemDefine1Caption,
         T::Text, 0, false, 70},
        {QStringLiteral("ItemDefine2"), L.ItemDefine2Caption.isEmpty() ? QStringLiteral("商品自定义二") : L.ItemDefine2Caption,
         T::Text, 0, false, 70},
        {QStringLiteral("ItemUnit"), QStringLiteral("单位"), T::Choice, 0, true, 50},
        {QStringLiteral("ItemInOutQuantity"), QStringLiteral("数量"), T::Number, L.QuantityDecimals, true, 70},
        {QStringLiteral("ItemUnitPrice"), QStringLiteral("单价"), T::Number, L.UnitPriceDecimals, true, 70},
        {QStringLiteral("ItemInOutPrice"), QStringLiteral("金额"), T::Number, L.PriceDecimals, false, 80},
        {QStringLiteral("ItemInOutDetailNote"), QStringLiteral("备注信息"), T::Text, 0, true, 120},
    });
    AGrid->setMinimumRows(MinLineRows);
    AGrid->setCellCheck(ColItemNo, [this](int row, int, const QString &typed, const QString &) {
        return checkItemCell(row, typed);
    });
    AGrid->setCellCheck(ColUnit, [this](int row, int, const QString &chosen, const QString &before) {
        return checkUnitCell(row, chosen, before);
    });
    // The choices are fetched per line from its item, so a line without an item offers no units.
    AGrid->setChoiceList(ColUnit, [this](int row) { return unitsOf(AGrid->text(row, ColItemNo)); });
    // A part's price is a value of goods: a minus sign is refused.
    AGrid->setCellCheck(ColUnitPrice, [this](int, int, const QString &typed, const QString &) {
        // Only a readable negative number is turned back; text that is no number counts as 0 and
        // is not judged here.
        if (AGrid->parseNumber(typed).value_or(0) < 0) {
            ui::msgWarning(posting::belowZeroText(QStringLiteral("单价")), this);
            return LineGrid::EditResult::Revert;
        }
        return LineGrid::EditResult::Accept;
    });
    // The unit belongs to this list because checkUnitCell may convert the price.
    connect(AGrid, &LineGrid::cellCommitted, this, [this](int row, int col) {
        markModified();
        if (col == ColQuantity || col == ColUnitPrice || col == ColUnit)
            recomputeAmount(row);
    });
    // Leaving a line recomputes its amount whatever column was left; within a line only unit,
    // quantity and price count. Nothing is recomputed while browsing, so stored amounts are shown
    // as loaded.
    connect(AGrid, &LineGrid::cellLeft, this, [this](int row, int col, int newRow, int) {
        if (!m_browse && (col == ColUnit || col == ColQuantity || col == ColUnitPrice || row != newRow))
            recomputeAmount(row);
    });
    connect(AGrid, &LineGrid::cellSelected, this, &TfrmItemInOut::showCellHint);
    connect(AGrid, &LineGrid::cellDoubleClicked, this, [this](int, int col) {
        if (!m_browse && col >= ColItemNo && col <= ColItemDefine2)
            SelectItemClick();
    });
    top->addWidget(AGrid, 1);
}

// Line menu.
void TfrmItemInOut::buildLineMenu()
{
    AGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    GridSetMenu = PopupMenu1->addMenu(QStringLiteral("表格设置"));
    GridSetMenu->setObjectName(QStringLiteral("GridSetMenu"));
    const QList<QPair<int, QString>> hideable{{ColItemSpec, QStringLiteral("商品规格")},
                                              {ColItemColor, QStringLiteral("商品色泽")},
                                              {ColItemLogo, QStringLiteral("商品品牌")},
                                              {ColItemMaterial, QStringLiteral("商品材质")},
                                              {ColItemDefine1, QStringLiteral("商品自定义一")},
                                              {ColItemDefine2, QStringLiteral("商品自定义二")},
                                              {ColNote, QStringLiteral("备注信息")}};
    for (const auto &h : hideable) {
        QAction *a = GridSetMenu->addAction(QStringLiteral("隐藏【") + h.second + QStringLiteral("】"));
        a->setObjectName(QStringLiteral("HideCol") + QString::number(h.first));
        a->setCheckable(true);
        a->setData(h.first);
        const int col = h.first;
        connect(a, &QAction::triggered, this, [this, col](bool checked) { ColumnItemClick(col, checked); });
        ColumnItems << a;
    }
    PopupMenu1->addSeparator();
    auto menuItem = [&](const char *name, const QString &text, const QKeySequence &key) {
        QAction *a = PopupMenu1->addAction(text);
        a->setObjectName(QLatin1String(name));
        // The action is also added to the window, so its key works without the menu being open,
        // but only while the focus is in this window or a child of it.
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    AddLineMenu = menuItem("AddLineMenu", QStringLiteral("新增一行"), QKeySequence(Qt::CTRL | Qt::Key_A));
    InsertLineMenu = menuItem("InsertLineMenu", QStringLiteral("插入一行"), QKeySequence(Qt::CTRL | Qt::Key_I));
    DeleteLineMenu = menuItem("DeleteLineMenu", QStringLiteral("删除一行"), QKeySequence(Qt::CTRL | Qt::Key_D));
    PopupMenu1->addSeparator();
    SelectItemMenu = menuItem("SelectItemMenu", QStringLiteral("选择明细"), QKeySequence(Qt::Key_F2));
    PopupMenu1->addSeparator();
    ImportMenu = menuItem("ImportMenu", QStringLiteral("导入明细"), {});
    ExportMenu = menuItem("ExportMenu", QStringLiteral("导出明细"), {});
    connect(AddLineMenu, &QAction::triggered, this, &TfrmItemInOut::AddLineClick);
    connect(InsertLineMenu, &QAction::triggered, this, &TfrmItemInOut::InsertLineClick);
    connect(DeleteLineMenu, &QAction::triggered, this, &TfrmItemInOut::DeleteLineClick);
    connect(SelectItemMenu, &QAction::triggered, this, &TfrmItemInOut::SelectItemClick);
    connect(ImportMenu, &QAction::triggered, this, &TfrmItemInOut::ImportClick);
    connect(ExportMenu, &QAction::triggered, this, &TfrmItemInOut::ExportClick);
    connect(AGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(AGrid->viewport()->mapToGlobal(p)); });
}

// Footer and status line.
void TfrmItemInOut::buildFooter(QVBoxLayout *top)
{
    auto *foot = new QWidget(this);
    auto *fl = new QHBoxLayout(foot);
    fl->setContentsMargins(8, 0, 8, 0);
    fl->addStretch(1);
    fl->addWidget(new QLabel(QStringLiteral("制单人"), foot));
    edt_ItemInOutWorkUser = new QLineEdit(foot);
    edt_ItemInOutWorkUser->setObjectName(QStringLiteral("edt_ItemInOutWorkUser"));
    edt_ItemInOutWorkUser->setEnabled(false);
    edt_ItemInOutWorkUser->setMaximumWidth(140);
    fl->addWidget(edt_ItemInOutWorkUser);
    top->addWidget(foot);
    TipBar = new QStatusBar(this);
    TipBar->setObjectName(QStringLiteral("TipBar"));
    TipBar->setSizeGripEnabled(false);
    TipLabel = new QLabel(defaultHint(), TipBar);
    TipBar->addWidget(TipLabel, 1);
    top->addWidget(TipBar);
}

// ---------------------------------------------------------------- loading

QVariantMap TfrmItemInOut::readItem(const QString &itemNo) const
{
    // An unknown item gives an empty map, which ResetForItem and AddItemLine test for. Stopped
    // items are read as well, since the query has no filter on EnabledFlag.
    const std::optional<QSqlRecord> rec = db::firstRow(
        database(), QStringLiteral("Select * From ItemTable Where ItemNo = :A1"), {{QStringLiteral("A1"), itemNo}});
    QVariantMap m;
    if (!rec)
        return m;
    for (int i = 0; i < rec->count(); ++i)
        m.insert(database().fieldName(rec->fieldName(i)), rec->value(i));
    return m;
}

QStringList TfrmItemInOut::unitsOf(const QString &itemNo) const
{
    if (itemNo.trimmed().isEmpty())
        return {};
    return lookups::unitChoices(database(), itemNo);
}

// Puts the window back to a blank bill for the item, without touching the state or the read-only
// flags, which the caller sets. An unknown number is still shown, with name and specification
// empty and no units. Clearing m_loadedVersion makes the next save an add.
void TfrmItemInOut::ResetForItem(const QString &itemNo)
{
    const QVariantMap item = itemNo.isEmpty() ? QVariantMap() : readItem(itemNo);
    // Blocked so that filling the unit list does not count as a change by the user.
    edt_ItemUnit->blockSignals(true);
    edt_ItemUnit->clear();
    if (item.isEmpty()) {
        edt_ItemNo->setText(itemNo.isEmpty() ? QString() : itemNo);
        edt_ItemName->clear();
        edt_ItemSpec->clear();
    } else {
        edt_ItemNo->setText(item.value(QStringLiteral("ItemNo")).toString());
        edt_ItemSpec->setText(item.value(QStringLiteral("ItemSpec")).toString());
        edt_ItemName->setText(item.value(QStringLiteral("ItemName")).toString());
        edt_ItemUnit->addItems(unitsOf(edt_ItemNo->text()));
        edt_ItemUnit->setCurrentIndex(edt_ItemUnit->count() > 0 ? 0 : -1);
    }
    edt_ItemUnit->blockSignals(false);
    edt_ItemUnitPrice->setValue(0);
    edt_ItemInOutMasterNote->clear();
    DateTimePicker1->setDate(login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate());
    m_loadedVersion = QVariant();
    edt_ItemInOutWorkUser->setText(login().CurrentUserName);
    edt_ItemInOutWorkUser->setProperty("Hint", login().CurrentUserNo);
    AGrid->clearRows();
    // Must come last: setting the price above may emit valueChanged and mark the bill as changed.
    m_modified = false;
}

// Returns false and changes nothing when the item has no bill, so the caller decides what to show.
// Otherwise it replaces header and lines and remembers UserEditFlag as the version handed to save
// and delete. State and read-only flags are again left to the caller.
bool TfrmItemInOut::LoadBillOfMaterials(const QString &itemNo)
{
    auto &db = database();
    const std::optional<QSqlRecord> m =
        db::firstRow(db, QStringLiteral("Select * From ItemInOutMasterView where ItemInOutNo = :A1"),
                     {{QStringLiteral("A1"), itemNo}});
    if (!m)
        return false;
    auto v = [&](const char *f) { return m->value(QLatin1String(f)); };
    edt_ItemNo->setText(v("ItemInOutNo").toString());
    edt_ItemName->setText(v("ItemInOutName").toString());
    edt_ItemSpec->setText(v("ItemInOutSpec").toString());
    edt_ItemUnit->blockSignals(true);
    edt_ItemUnit->clear();
    edt_ItemUnit->addItems(unitsOf(edt_ItemNo->text()));
    const QString unit = v("ItemInOutUnit").toString();
    int ui = edt_ItemUnit->findText(unit, Qt::MatchFixedString);
    // A stored unit that the item no longer offers is added to the list, so that an unchanged bill
    // keeps its unit on the next save. The search ignores case; an empty unit that is not found
    // leaves the box without a selection.
    if (ui < 0 && !unit.isEmpty()) {
        edt_ItemUnit->addItem(unit);
        ui = edt_ItemUnit->count() - 1;
    }
    edt_ItemUnit->setCurrentIndex(ui);
    edt_ItemUnit->blockSignals(false);
    edt_ItemUnitPrice->setValue(v("ItemInOutMasterUniPrice").toDouble());
    edt_ItemInOutMasterNote->setText(v("ItemInOutMasterNote").toString());
    // Only the first ten characters are parsed, the length of yyyy-MM-dd, so a time after them
    // does no harm. A value that does not parse leaves the date already shown.
    const QDate d = QDate::fromString(v("ItemInOutDate").toString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        DateTimePicker1->setDate(d);
    edt_ItemInOutWorkUser->setText(v("ItemInOutWorkUserName").toString());
    edt_ItemInOutWorkUser->setProperty("Hint", v("ItemInOutWorkUser").toString());
    m_loadedVersion = v("UserEditFlag").toLongLong();

    const db::Rows lines =
        db::rows(db, QStringLiteral("Select * From ItemInOutDetailView where ItemInOutNo = :A1 Order by Itm"),
                 {{QStringLiteral("A1"), edt_ItemNo->text()}});
    AGrid->clearRows();
    int row = 0;
    for (const QSqlRecord &d2 : lines) {
        AGrid->ensureRows(row + 1);
        int col = ColItemNo;
        for (const char *f : {"ItemNo", "ItemName", "ItemSpec", "ItemColor", "ItemLogo", "ItemMaterial", "ItemDefine1",
                              "ItemDefine2", "ItemUnit"})
            AGrid->setText(row, col++, d2.value(QLatin1String(f)).toString());
        AGrid->setNumber(row, ColQuantity, d2.value(QStringLiteral("ItemInOutQuantity")).toDouble());
        AGrid->setNumber(row, ColUnitPrice, d2.value(QStringLiteral("ItemUnitPrice")).toDouble());
        // The stored amount is shown as it is, not recomputed from quantity and price.
        AGrid->setNumber(row, ColAmount, d2.value(QStringLiteral("ItemInOutPrice")).toDouble());
        AGrid->setText(row, ColNote, d2.value(QStringLiteral("ItemInOutDetailNote")).toString());
        ++row;
    }
    AGrid->ensureRows(MinLineRows);
    m_modified = false;
    return true;
}

// The reset comes first so that an item without a bill still shows its number, name and units. The
// window opens in browse mode even then; editing starts from EditButtonClick. TFrmItem calls this
// by name through QMetaObject, so a rename would break that call unnoticed by the compiler.
void TfrmItemInOut::OpenByItemNo(const QString &itemNo)
{
    ResetForItem(itemNo);
    if (LoadBillOfMaterials(itemNo))
        SetButtonState(2);
    else
        SetButtonState(1);
    m_browse = true;
    SetLinesReadOnly(true);
}

// Reads the bill again after a refusal, a cancel or a save.
void TfrmItemInOut::reread()
{
    const QString no = ItemNo();
    if (LoadBillOfMaterials(no)) {
        SetButtonState(2);
    } else {
        ResetForItem(no);
        SetButtonState(1);
    }
}

// ---------------------------------------------------------------- modes

void TfrmItemInOut::SetButtonState(int state)
{
    // 1 is an item without a bill, or no item; 2 a stored bill; 3 editing. Edit is allowed in
    // state 1 too, which is how a first bill is made, while delete and print need a stored one.
    m_state = state;
    const bool hasItem = !ItemNo().isEmpty();
    EditButton->setEnabled(state != 3 && hasItem && CanEdit);
    DeleteButton->setEnabled(state == 2 && CanDelete);
    SaveButton->setEnabled(state == 3);
    CancelButton->setEnabled(state == 3);
    PrintButton->setEnabled(state == 2 && CanPrint);
}

void TfrmItemInOut::SetLinesReadOnly(bool browse)
{
    edt_ItemUnit->setEnabled(!browse);
    edt_ItemUnitPrice->setEnabled(!browse);
    edt_ItemInOutMasterNote->setEnabled(!browse);
    AGrid->setEditMode(!browse);
    // Export is left out of this list, so a bill can be written to a file while browsing.
    for (QAction *a : {AddLineMenu, InsertLineMenu, DeleteLineMenu, SelectItemMenu, ImportMenu})
        a->setEnabled(!browse);
}

void TfrmItemInOut::EditButtonClick()
{
    // The enabled test covers the right, the item and the state at once. Below it, m_modified is
    // cleared so that only changes made from here on count for the closing question.
    if (!EditButton->isEnabled())
        return;
    m_browse = false;
    m_modified = false;
    SetButtonState(3);
    SetLinesReadOnly(false);
    edt_ItemUnit->setFocus();
}

bool TfrmItemInOut::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // The last step lands on the first item cell of the grid. Each step returns true, so the
        // widget does not handle the key itself; other keys go on as usual.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == edt_ItemUnit) {
                edt_ItemUnitPrice->setFocus();
                return true;
            }
            if (o == edt_ItemUnitPrice) {
                edt_ItemInOutMasterNote->setFocus();
                return true;
            }
            if (o == edt_ItemInOutMasterNote) {
                AGrid->setFocus();
                AGrid->moveToCell(0, ColItemNo);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- lines

void TfrmItemInOut::fillItemRow(int row, const QVariantMap &item)
{
    // Depends on the nine columns from ColItemNo to ColUnit standing in the order of these names.
    // A new line starts with quantity 1 and price 0, so its amount is 0 until a price is typed.
    int col = ColItemNo;
    for (const char *f : {"ItemNo", "ItemName", "ItemSpec", "ItemColor", "ItemLogo", "ItemMaterial", "ItemDefine1",
                          "ItemDefine2", "ItemUnit"})
        AGrid->setText(row, col++, item.value(QLatin1String(f)).toString());
    AGrid->setNumber(row, ColQuantity, 1);
    AGrid->setNumber(row, ColUnitPrice, 0);
    recomputeAmount(row);
}

// Compares without regard to case. Pass the line's own row as exceptRow so that retyping its
// number is no duplicate; -1 exempts none.
bool TfrmItemInOut::itemElsewhere(const QString &itemNo, int exceptRow) const
{
    for (int r = 0; r < AGrid->rowCount(); ++r)
        if (r != exceptRow && AGrid->text(r, ColItemNo).compare(itemNo, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Turns what was typed into an item line. No match is refused, one match is taken, and several
// open a choice dialog. Clear is returned on refusal or cancel, Accept once the line has been
// filled from the item or emptied.
LineGrid::EditResult TfrmItemInOut::checkItemCell(int row, const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty()) {
        // The item taken off the line: the line is empty again.
        AGrid->clearRow(row);
        return LineGrid::EditResult::Accept;
    }
    const QStringList found = lookups::typedItemNos(database(), t, login().ItemSearch);
    QString itemNo;
    if (found.isEmpty()) {
        ui::msgWarning(QStringLiteral("商品资料录入有误或当前商品已被停用。"), this);
        return LineGrid::EditResult::Clear;
    }
    if (found.size() > 1) {
        TFrmSelectItem_4 dlg(this);
        dlg.setSourceRows(database(), lookups::typedItems(database(), t, login().ItemSearch));
        if (dlg.exec() != QDialog::Accepted || dlg.CurrentRow < 0)
            return LineGrid::EditResult::Clear;
        itemNo = dlg.value(QStringLiteral("ItemNo")).toString();
    } else {
        itemNo = found.first();
    }
    // With ExistItem set an item may stand on one line only. The resolved number is compared, not
    // the typed text, since the two may differ.
    if (login().ExistItem && itemElsewhere(itemNo, row)) {
        ui::msgWarning(QStringLiteral("当前记录在明细中已存在，您无法进行新增。"), this);
        return LineGrid::EditResult::Clear;
    }
    fillItemRow(row, readItem(itemNo));
    // Filling the last row adds an empty one, so there is a place for the next item.
    if (row == AGrid->rowCount() - 1)
        AGrid->appendRow();
    return LineGrid::EditResult::Accept;
}

LineGrid::EditResult TfrmItemInOut::checkUnitCell(int row, const QString &chosen, const QString &before)
{
    // itemUnits may have no answer for the item; that counts as relation 0 and is refused, which
    // also keeps the conversion below from dividing by 0.
    const auto units = lookups::itemUnits(database(), AGrid->text(row, ColItemNo));
    const double relation = units ? units->relation : 0;
    if (relation <= 0) {
        ui::msgWarning(QStringLiteral("产品资料有误，请检查产品主档！"), this);
        return LineGrid::EditResult::Revert;
    }
    const QString mainUnit = units->mainUnit;
    const auto price = AGrid->number(row, ColUnitPrice);
    // Converts the price to the newly chosen unit. With a relation of 12, a price of 2 per main
    // unit becomes 2 * 12 = 24 for the other unit, and going back gives 24 / 12 = 2. A line that
    // had no unit before keeps its price.
    if (price && !before.isEmpty()) {
        const bool toMain = chosen.compare(mainUnit, Qt::CaseInsensitive) == 0;
        AGrid->setNumber(row, ColUnitPrice, toMain ? *price / relation : *price * relation);
    }
    return LineGrid::EditResult::Accept;
}

void TfrmItemInOut::recomputeAmount(int row)
{
    // Rows out of range and lines without an item are left alone, so callers need not test the row
    // first.
    if (row < 0 || row >= AGrid->rowCount() || AGrid->text(row, ColItemNo).trimmed().isEmpty())
        return;
    const auto qty = AGrid->number(row, ColQuantity);
    const auto price = AGrid->number(row, ColUnitPrice);
    // With quantity or price unreadable the old amount stays; SaveButtonClick refuses such a line
    // before it uses the amount.
    if (!qty || !price)
        return;
    // An amount beyond the range of money stays empty: the save refuses the line.
    if (const std::optional<Money> amount = tryLineAmount(*qty, *price, login().PriceDecimals))
        AGrid->setNumber(row, ColAmount, amount->toDouble());
    else
        AGrid->setText(row, ColAmount, QString());
}

void TfrmItemInOut::showCellHint(int row, int col)
{
    // The default text goes in first, so a cell without an item or without a tip of its own does
    // not keep the hint of the cell before.
    TipLabel->setText(defaultHint());
    const QString item = AGrid->text(row, ColItemNo).trimmed();
    const QString unit = AGrid->text(row, ColUnit).trimmed();
    if (item.isEmpty())
        return;
    auto &db = database();
    try {
        const LoginState &l = login();
        if (col == ColUnit) {
            if (const QString tip = lookups::unitRelationTip(db, item); !tip.isEmpty())
                TipLabel->setText(tip);
        } else if (col == ColQuantity && !unit.isEmpty()) {
            TipLabel->setText(lookups::stockTip(db, item, unit, l.QuantityDecimals));
        } else if (col == ColUnitPrice && !unit.isEmpty() && !l.ShowAppPrice) {
            TipLabel->setText(lookups::priceTip(db, item, unit, l.UnitPriceDecimals, l.ShowInPrice));
        }
    } catch (const db::DbError &) {
        // A hint that cannot be read leaves the default text.
    }
}

void TfrmItemInOut::AddLineClick()
{
    if (m_browse)
        return;
    const int row = AGrid->appendRow();
    AGrid->moveToCell(row, ColItemNo);
    markModified();
}

void TfrmItemInOut::InsertLineClick()
{
    if (m_browse)
        return;
    // With no current line the index is raised to 0, so the new line goes in at the top.
    const int row = std::max(0, AGrid->currentLine());
    AGrid->insertRowBefore(row);
    AGrid->moveToCell(row, ColItemNo);
    AGrid->setFocus();
    markModified();
}

void TfrmItemInOut::DeleteLineClick()
{
    if (m_browse)
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前明细吗？"), this))
        return;
    const int row = std::max(0, AGrid->currentLine());
    AGrid->deleteRow(row);
    // Keeps the cursor inside the grid when the last row was deleted: if row 4 was taken out and 4
    // rows remain, min(4, 3) gives 3.
    AGrid->moveToCell(std::min(row, AGrid->rowCount() - 1), ColItemNo);
    markModified();
}

void TfrmItemInOut::SelectItemClick()
{
    if (m_browse)
        return;
    if (itemSelector())
        itemSelector()(this);
}

// Adds the item on the first line without one, growing the grid when all are filled. Returns false
// for an unknown item, or, with a warning, for one already present while ExistItem is set.
bool TfrmItemInOut::AddItemLine(const QString &itemNo)
{
    const QVariantMap item = readItem(itemNo);
    if (item.isEmpty())
        return false;
    const QString no = item.value(QStringLiteral("ItemNo")).toString();
    if (login().ExistItem && itemElsewhere(no, -1)) {
        ui::msgWarning(QStringLiteral("当前记录在明细中已存在，您无法进行新增。"), this);
        return false;
    }
    int row = 0;
    while (row < AGrid->rowCount() && !AGrid->text(row, ColItemNo).trimmed().isEmpty())
        ++row;
    AGrid->ensureRows(row + 1);
    fillItemRow(row, item);
    markModified();
    return true;
}

void TfrmItemInOut::ColumnItemClick(int col, bool hide)
{
    // 60 is the width given to a column shown again. The 0 stored for a hidden one is what
    // hideZeroWidthColumns acts on when the next window opens.
    AGrid->setColumnShown(col, !hide, 60);
    IniFile ini(login().ExePath);
    ini.writeInteger(objectName(), QStringLiteral("Col") + QString::number(col), hide ? 0 : 60);
    for (QAction *a : ColumnItems)
        if (a->data().toInt() == col)
            a->setChecked(hide);
}

void TfrmItemInOut::ImportClick()
{
    if (m_browse)
        return;
    if (!ui::msgQuestion(QStringLiteral("导入时请注意核对价格是否有误，确定要将外部数据导入到表格明细中吗？"), this))
        return;
    const QString file = fileAsker()(this, false);
    if (file.isEmpty())
        return;
    QString error;
    if (!AGrid->importCsv(file, &error)) {
        ui::msgWarning(error, this);
        return;
    }
    AGrid->ensureRows(MinLineRows);
    markModified();
}

void TfrmItemInOut::ExportClick()
{
    if (AGrid->text(0, ColItemNo).trimmed().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供转出的明细！"), this);
        return;
    }
    QString file = fileAsker()(this, true);
    if (file.isEmpty())
        return;
    file = kelvo::ui::DataGrid::exportFileName(file, QStringLiteral("csv"));
    QString error;
    if (!AGrid->exportCsv(file, &error))
        ui::msgWarning(error, this);
}

// ---------------------------------------------------------------- save, delete

void TfrmItemInOut::SaveButtonClick()
{
    // Saves in steps: take what is still being typed, drop trailing empty lines, check the lines,
    // build the bill, write it under the user's right and read it back. A failed check or an
    // exception leaves state 3 and the input in place; a refusal from the write reloads the stored
    // bill instead.
    if (m_state != 3)
        return;
    if (!ui::takeTypedEntries(this))
        return;
    // The open cell editor is closed first, so its text is in the grid before the lines are read.
    AGrid->finishEditing();
    AGrid->setFocus();
    if (AGrid->currentLine() >= 0)
        recomputeAmount(AGrid->currentLine());
    // Takes off the blank rows that only pad the grid; otherwise the item check below would meet
    // them. That is why ensureRows(MinLineRows) stands before returns further down.
    AGrid->removeTrailingRows(ColItemNo);

    auto &db = database();
    const QString no = ItemNo();
    const int rows = AGrid->rowCount();
    // Lines: a known, active item that is no service; numbers that are numbers.
    for (int r = 0; r < rows; ++r) {
        const QString item = AGrid->text(r, ColItemNo).trimmed();
        // The item must be active, and not a service, at the time of saving, since it may have
        // been stopped after its line was filled.
        const QVariant ok = db.scalar(QStringLiteral("Select 1 From ItemTable where (ItemService <> '是') And "
                                                     "(ItemNo = :A1) and (EnabledFlag = '正常')"),
                                      {{QStringLiteral("A1"), item}});
        if (!ok.isValid()) {
            ui::msgWarning(QStringLiteral("编号为【") + item +
                               QStringLiteral("】的商品资料录入有误或当前商品为服务项目或此商品已被停用。"),
                           this);
            AGrid->moveToCell(r, ColItemNo);
            AGrid->ensureRows(MinLineRows);
            return;
        }
        // number() is empty for a cell without a readable number. Passing this loop is what allows
        // both values to be dereferenced when the bill lines are built.
        for (int c : {int(ColQuantity), int(ColUnitPrice)})
            if (!AGrid->number(r, c)) {
                ui::msgWarning(QStringLiteral("第") + QString::number(r + 1) + QStringLiteral("行的【") +
                                   AGrid->column(c).title + QStringLiteral("】不是有效的数字，请检查！"),
                               this);
                AGrid->moveToCell(r, c);
                AGrid->ensureRows(MinLineRows);
                return;
            }
    }
    // Amounts are computed anew for all lines once the numbers are known to be valid, since loaded
    // or imported lines may carry others.
    for (int r = 0; r < rows; ++r)
        recomputeAmount(r);

    masters::BillOfMaterials bill;
    bill.itemNo = no;
    bill.date = SqlDate(DateTimePicker1->date());
    bill.unit = textValue(edt_ItemUnit->currentText());
    bill.unitPrice = edt_ItemUnitPrice->value();
    bill.note = textValue(edt_ItemInOutMasterNote->text());
    bill.workDate = SqlDate(QDate::currentDate());
    bill.workUser = login().CurrentUserNo;
    for (int r = 0; r < rows; ++r) {
        // The amount to save is computed from quantity and price again, not read back from the
        // cell, which recomputeAmount leaves empty when the amount is out of range.
        const double quantity = *AGrid->number(r, ColQuantity), unitPrice = *AGrid->number(r, ColUnitPrice);
        // The amount as money: a line beyond its range is refused on its amount.
        const std::optional<Money> amount = tryLineAmount(quantity, unitPrice, login().PriceDecimals);
        if (!amount) {
            ui::msgWarning(unrecordableNumberText(r + 1, AGrid->column(ColAmount).title), this);
            AGrid->moveToCell(r, ColAmount);
            AGrid->ensureRows(MinLineRows);
            return;
        }
        bill.lines << masters::BillLine{AGrid->text(r, ColItemNo).trimmed(), textValue(AGrid->text(r, ColUnit)),
                                        quantity, unitPrice, *amount, textValue(AGrid->text(r, ColNote))};
    }
    QString refusal;
    try {
        // A valid loaded version means the bill exists, so the edit right is asked for; otherwise
        // the add right. The version goes into the write, and a returned text means it was refused
        // without an exception.
        refusal = writeWithRightResult(db, db.actingUser(), kItemInOutForm,
                                       m_loadedVersion.isValid() ? Command::Edit : Command::Add,
                                       [&] { return masters::writeBillOfMaterials(db, bill, m_loadedVersion); });
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const masters::MasterTextRefused &e) {
        AGrid->ensureRows(MinLineRows);
        ui::msgWarning(e.message(), this);
        return;
    } catch (const posting::PostingRefused &e) {
        AGrid->ensureRows(MinLineRows);
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        AGrid->ensureRows(MinLineRows);
        if (ui::msgIfNoFailure(e, this, QStringLiteral("作业已取消，资料未保存，您录入的资料仍保留在窗口中。")))
            return;
        ui::msgWarning(QStringLiteral("作业维护过程中发生错误，错误原因为【") + ui::reasonOf(e) + QStringLiteral("】。"), this);
        return;
    }
    // Unlike the exceptions above, a refusal replaces the typed lines by the stored bill. Loading
    // also takes over the new version, so the next save is measured against it; with the bill
    // gone, ResetForItem makes that save an add.
    if (!refusal.isEmpty()) {
        ui::msgError(refusal, this);
        // The bill as it now stands; the window stays in edit mode.
        if (!LoadBillOfMaterials(no)) {
            ResetForItem(no);
        }
        m_modified = false;
        return;
    }
    // reread leaves state 3 through SetButtonState and picks up the new version, so a second edit
    // is not taken for a conflict.
    m_browse = true;
    reread();
    SetLinesReadOnly(true);
}

void TfrmItemInOut::DeleteButtonClick()
{
    if (m_state != 2 || !DeleteButton->isEnabled())
        return;
    auto &db = database();
    const QString no = ItemNo();
    // Compares the version before asking, so the user is not asked about a bill that has changed
    // since it was loaded. The same version is passed to the delete, because time may pass while
    // the question is open.
    const QVariant now = db.scalar(QStringLiteral("Select UserEditFlag From ItemInOutMasterTable Where ItemInOutNo = :A1"),
                                   {{QStringLiteral("A1"), no}});
    if (!now.isValid() || now.toLongLong() != m_loadedVersion.toLongLong()) {
        ui::msgError(kChanged, this);
        reread();
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前资料吗？"), this))
        return;
    QString refusal;
    try {
        refusal = writeWithRightResult(db, db.actingUser(), kItemInOutForm, Command::Delete,
                                       [&] { return masters::deleteBillOfMaterials(db, no, m_loadedVersion); });
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("作业删除过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    if (!refusal.isEmpty()) {
        ui::msgError(refusal, this);
        reread();
        return;
    }
    // The item stays in the window with a blank bill, so that a new one can be started at once;
    // m_loadedVersion is empty and the next save is an add.
    ResetForItem(no);
    SetButtonState(1);
}

void TfrmItemInOut::CancelButtonClick()
{
    if (m_state != 3)
        return;
    // The focus leaves the grid before the inputs are locked. No question is asked; reread then
    // throws the changes away by loading the stored bill or a blank one.
    edt_ItemInOutMasterNote->setFocus();
    m_browse = true;
    SetLinesReadOnly(true);
    reread();
    m_modified = false;
}

void TfrmItemInOut::PrintButtonClick()
{
    if (m_state != 2 || !PrintButton->isEnabled())
        return;
    report::TFrmReportSelect dlg(this);
    dlg.ReportType = QStringLiteral("商品拆组单");
    dlg.EditFlag = 1;
    dlg.TableName = QStringLiteral("RItemInOut");
    dlg.AppFieldName = QStringLiteral("ItemInOutNo");
    // The dialog receives the item number, not the lines on screen, which fits state 2, where
    // nothing unsaved is shown.
    dlg.AppNo = ItemNo();
    dlg.SortField = QStringLiteral("ItemInOutNo,Itm");
    dlg.exec();
}

// ---------------------------------------------------------------- closing

bool TfrmItemInOut::FormCloseQuery()
{
    // Asks only when an edit is open and something was changed; true lets the window close.
    if (m_state == 3 && m_modified)
        return ui::msgQuestion(QStringLiteral("尚有未被保存的资料，确定取消更改吗？"), this);
    return true;
}

void TfrmItemInOut::CloseButtonClick()
{
    // Inside an MDI area the frame is closed, which in turn closes this widget and runs
    // closeEvent; as a free window it closes itself.
    if (auto *sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
        sub->close();
    else
        close();
}

void TfrmItemInOut::closeEvent(QCloseEvent *e)
{
    // ignore keeps the window open, and then bounds and column widths are not written.
    if (!ui::mayClose(this)) {
        e->ignore();
        return;
    }
    ui::SaveFormBoundsAndGrid(this, AGrid);
    e->accept();
}

void registerFrmItemInOut(ui::ScreenRegistry &screens)
{
    screens.add({kItemInOutForm, QStringLiteral("TfrmItemInOut"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TfrmItemInOut(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmiteminout.cpp"
