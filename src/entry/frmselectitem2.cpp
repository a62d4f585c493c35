/*
 * Lets the user tick items in a list and adds each ticked one as a line of the caller's document.
 * A tree key or a search key becomes a condition for listItems, which replaces the rows, drops all
 * ticks and refreshes the status bar and the two detail grids. Ticks live in m_ticked by item
 * number, not by row, and the grid asks for them through callbacks. AddButtonClick walks the rows,
 * builds an ItemLineSource from the grid alone and passes it to appendItemLine. The first show
 * restores settings and loads the first list; done() stores them again.
 */
#include "entry/frmselectitem2.h"
#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "entry/editboxes.h"
#include "entry/lineentry.h"
#include "platform/barbutton.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::entry {

namespace dialect = kelvo::db::dialect;
using kelvo::ui::msgWarning;

namespace {

// One name serves as the object name, the section in the settings file and the key of the grid
// settings; changing it would cut users off from their stored values.
const QString kSelectItemForm = QStringLiteral("FrmSelectItem_2");
// Field name of the tick column, which the statement does not return; listItems puts it in front
// of the queried columns.
const QString kSelected = QStringLiteral("Selected");

// The list's columns after the tick column, in the order shown.
const QString kListColumns = QStringLiteral(
    "ItemTypeNo,ItemTypeName,ItemNo,ItemName,ItemQuick,ItemSpec,ItemColor,ItemLogo,ItemMaterial,ItemUnit,"
    "ItemUnit1,ItemUnitRelation,ItemStockinUnit,ItemSalesUnit,ItemBarCode,ItemBarCode1,ItemDefine1,ItemDefine2,"
    "ItemDefine3,ItemDefine4,ItemDefine5,ItemDefine6,ItemInOut");

// Columns of the search fields 0 to 6; the eighth (对方货号) searches the
// partners' item numbers of PriceTable.
const char *const kSearchColumns[] = {"ItemTypeNo", "ItemNo",   "ItemQuick", "ItemBarCode",
                                      "ItemBarCode1", "ItemName", "ItemSpec"};
// One past the last index of kSearchColumns (0 to 6), so this value must never be used to index
// that array. It has to move if a column is added there.
constexpr int kPartnerItemField = 7;


kelvo::ui::GridColumn gridColumn(const QString &field, const QString &title, int width,
                                 const QString &format = {})
{
    kelvo::ui::GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    // Width 0 means a hidden column: WarehouseNo below is in the grid's data but is not shown.
    c.visible = width > 0;
    c.displayFormat = format;
    return c;
}

}  // namespace

// The position of a caption is the search field's number, so the order must match kSearchColumns.
// 速记编码 at index 2 searches ItemQuick, and the last caption, at index 7, is kPartnerItemField.
const QStringList &TFrmSelectItem_2::searchFieldCaptions()
{
    static const QStringList captions{QStringLiteral("商品类别编号"), QStringLiteral("商品编号"),
                                      QStringLiteral("速记编码"),     QStringLiteral("主条码"),
                                      QStringLiteral("副条码"),       QStringLiteral("商品名称"),
                                      QStringLiteral("商品规格"),     QStringLiteral("对方货号")};
    return captions;
}

// Builds and connects the widgets but loads no items; that waits for the first show, when the
// stored filter is known. The host is held by reference and must outlive the dialog.
TFrmSelectItem_2::TFrmSelectItem_2(LineEntryHost &host, int kind, QWidget *parent, db::Database *db)
    : QDialog(parent), m_host(host), m_kind(kind), m_db(db)
{
    setObjectName(kSelectItemForm);
    setWindowTitle(QStringLiteral("商品资料选择"));
    setModal(true);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddButton = ui::barButton(ToolBar1, QStringLiteral("AddButton"), QStringLiteral("选择"));
    dxBarButton1 = ui::barButton(ToolBar1, QStringLiteral("dxBarButton1"), QStringLiteral("栏位设置"));
    CloseButton = ui::barButton(ToolBar1, QStringLiteral("CloseButton"), QStringLiteral("退出"));
    connect(AddButton, &QAction::triggered, this, &TFrmSelectItem_2::AddButtonClick);
    connect(dxBarButton1, &QAction::triggered, this, &TFrmSelectItem_2::dxBarButton1Click);
    connect(CloseButton, &QAction::triggered, this, &TFrmSelectItem_2::CloseButtonClick);

    // Search strip.
    auto *strip = new QWidget(this);
    auto *sh = new QHBoxLayout(strip);
    sh->setContentsMargins(6, 2, 6, 2);
    sh->addWidget(new QLabel(QStringLiteral("查询栏位"), strip));
    ComboBox1 = new QComboBox(strip);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(searchFieldCaptions());
    ComboBox1->setMinimumWidth(120);
    sh->addWidget(ComboBox1);
    sh->addWidget(new QLabel(QStringLiteral("查询关键字"), strip));
    Edit1 = new QLineEdit(strip);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    sh->addWidget(Edit1, 1);
    SpeedButton1 = new QPushButton(strip);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton1->setToolTip(QStringLiteral("查询"));
    // Otherwise QDialog could press this button on Enter in other boxes; the key box has its own
    // Enter handler below.
    SpeedButton1->setAutoDefault(false);
    sh->addWidget(SpeedButton1);
    CheckBox1 = new QCheckBox(QStringLiteral("忽略停用商品"), strip);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    sh->addWidget(CheckBox1);
    CheckBox2 = new QCheckBox(QStringLiteral("连续选择"), strip);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->hide();
    sh->addWidget(CheckBox2);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmSelectItem_2::SpeedButton1Click);
    ui::onEnter(Edit1, this, [this] { SpeedButton1Click(); });

    // Tree on the left; list, tick-all box and the two detail grids on the right.
    DBTree = new kelvo::ui::TCategoryTree(this, db);
    DBTree->setObjectName(QStringLiteral("DBTree"));
    DBTree->setSource(QStringLiteral("ItemTypeTable"), QStringLiteral("ItemTypeNo"), QStringLiteral("ItemTypeName"),
                      QStringLiteral("ItemTypeParent"));
    DBTree->setTextStyle(kelvo::ui::CategoryText::KeyAndName);
    DBTree->setHeaderHidden(true);
    DBTree->reload();

    DBGridEh1 = new kelvo::ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(kSelectItemForm);
    // The grid keeps no ticks of its own: it draws what isTicked answers and reports clicks to
    // setTicked.
    DBGridEh1->setCheckColumn(
        kSelected, [this](int row) { return isTicked(row); }, [this](int row, bool on) { setTicked(row, on); });
    // The order offered by the grid is ignored; DBGridEh1TitleClick works out the direction
    // itself.
    DBGridEh1->setSortHandler([this](const QString &field, Qt::SortOrder) { DBGridEh1TitleClick(field); });
    // Key presses go to the inner view, which has the focus, so the filter sits there and not on
    // the DataGrid.
    DBGridEh1->view()->installEventFilter(this);
    ui::declareCommandKeys(DBGridEh1->view(), {QKeySequence(Qt::Key_Return)});

    CheckBox3 = new QCheckBox(QStringLiteral("全部选择/全部不选择"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    kelvo::ui::onClicked(CheckBox3, this, [this](bool) { CheckBox3Click(); });

    DBGridEh2 = new kelvo::ui::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setFormName(kSelectItemForm);
    DBGridEh3 = new kelvo::ui::DataGrid(this);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    DBGridEh3->setFormName(kSelectItemForm);
    // Stock quantities follow the number of decimals set for the logged-in user's session.
    const QString qty = GridDisplayPattern(login().QuantityDecimals);
    DBGridEh2->setColumns({gridColumn(QStringLiteral("WarehouseNo"), QStringLiteral("仓库编号"), 0),
                           gridColumn(QStringLiteral("WarehouseName"), QStringLiteral("仓库名称"), 70),
                           gridColumn(QStringLiteral("ItemUnit"), QStringLiteral("单位(主)"), 60),
                           gridColumn(QStringLiteral("ItemUnit1"), QStringLiteral("单位(副)"), 60),
                           gridColumn(QStringLiteral("StocksQuantity"), QStringLiteral("库存(主)"), 60, qty),
                           gridColumn(QStringLiteral("StocksQuantity1"), QStringLiteral("库存(副)"), 60, qty),
                           gridColumn(QStringLiteral("StocksQuantity2"), QStringLiteral("库存说明"), 100)});
    DBGridEh3->setColumns({gridColumn(QStringLiteral("ObjectNo"), QStringLiteral("单位编号"), 70),
                           gridColumn(QStringLiteral("CustomerName"), QStringLiteral("单位名称"), 150),
                           gridColumn(QStringLiteral("CustomerItemNo"), QStringLiteral("对方货号"), 80)});

    auto *right = new QWidget(this);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(2);
    rv->addWidget(DBGridEh1, 1);
    rv->addWidget(CheckBox3);
    auto *details = new QWidget(right);
    auto *dh = new QHBoxLayout(details);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(DBGridEh2, 3);
    dh->addWidget(DBGridEh3, 2);
    // The detail strip keeps its height, so extra window height goes to the item list.
    details->setFixedHeight(130);
    rv->addWidget(details);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(DBTree);
    split->addWidget(right);
    // Stretch 0 against 1 keeps the tree's width when the window grows and gives the space to the
    // list.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});

    dxStatusBar1 = new QStatusBar(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    dxStatusBar1->setSizeGripEnabled(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(ToolBar1);
    lay->addWidget(strip);
    lay->addWidget(split, 1);
    lay->addWidget(dxStatusBar1);
    resize(900, 600);

    // Connected last, when the tree is filled and the grids and status bar that the handlers use
    // exist.
    connect(DBTree, &kelvo::ui::TCategoryTree::currentKeyChanged, this, [this] { DBTreeChange(); });
    connect(DBGridEh1, &kelvo::ui::DataGrid::rowDoubleClicked, this, [this] { AddButtonClick(); });
    connect(DBGridEh1, &kelvo::ui::DataGrid::currentRowChanged, this, [this] {
        updateStatus();
        loadDetails();
    });
    updateStatus();
}

TFrmSelectItem_2::~TFrmSelectItem_2() = default;

db::Database &TFrmSelectItem_2::database() const { return m_db ? *m_db : appDb(); }

// ---------------------------------------------------------------- the list

void TFrmSelectItem_2::listItems(const QString &condition, const QList<QPair<QString, QVariant>> &params)
{
    // The condition goes into the statement as it stands, so callers pass fixed text in it and put
    // typed or chosen values in params. The brackets keep an "or" inside it apart from the filter
    // added below.
    QString sql = QStringLiteral("Select ") + kListColumns + QStringLiteral(" From ItemTableView where (") +
                  condition + QLatin1Char(')');
    if (CheckBox1->isChecked())
        sql += QStringLiteral(" and (EnabledFlag='正常')");
    sql += QStringLiteral(" Order by ItemTypeNo,ItemNo");

    auto &db = database();
    const db::Table found = db::table(db, sql, params);
    const QSqlRecord &rec = found.columns;
    // Field names and row values are shifted alike: ItemTypeNo is column 0 of the statement and
    // field 1 of the grid, behind the tick column.
    QStringList fields{kSelected};
    for (int i = 0; i < rec.count(); ++i)
        fields << db.fieldName(rec.fieldName(i));
    const int n = rec.count();
    QList<QVariantList> rows;
    for (const QVariantList &q : found.rows) {
        QVariantList r;
        r.reserve(n + 1);
        // Only fills the place of the tick column; the real state comes from m_ticked.
        r << false;
        for (int i = 0; i < n; ++i)
            r << q.value(i);
        rows << std::move(r);
    }
    // A new list starts unticked.
    m_ticked.clear();
    CheckBox3->setChecked(false);
    // A marker that differs from the empty string itemNoAt gives for no row. Without it, an empty
    // new list could look unchanged and leave old details standing. It is set before setRows, as a
    // row change there may already call loadDetails.
    m_detailItem = QStringLiteral("\x01");  // the detail grids follow the new list
    DBGridEh1->setRows(fields, rows);
    // The user's columns are built once, when the first rows are in the grid; later lists keep the
    // layout, including changes made meanwhile.
    if (!m_columnsBuilt) {
        m_columnsBuilt = true;
        kelvo::ui::BuildGridColumns(kSelectItemForm, DBGridEh1, &db);
    }
    updateStatus();
    // Called directly so that the details are right even if no row change was signalled; if one
    // was, the item number matches and this returns at once.
    loadDetails();
}

void TFrmSelectItem_2::DBTreeChange()
{
    try {
        // getItemType supplies the inside of the In list for the key bound as A1, so the tree key
        // itself never becomes part of the SQL text.
        listItems(QStringLiteral("ItemTypeNo In (") + dialect::getItemType(QStringLiteral("A1")) + QLatin1Char(')'),
                  {{QStringLiteral("A1"), DBTree->currentKey()}});
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
    }
}

// A search replaces the tree's condition instead of narrowing it, so it runs over all item types
// whichever one is selected.
void TFrmSelectItem_2::SpeedButton1Click()
{
    const int field = ComboBox1->currentIndex();
    // The index is -1 when the combo box has no choice, which showEvent can cause with a stored
    // caption that no longer exists.
    if (field < 0 || field > kPartnerItemField)
        return;  // no search field chosen: nothing to compare
    const QList<QPair<QString, QVariant>> params{{QStringLiteral("A1"), dialect::likeContains(Edit1->text())}};
    QString condition;
    // The subquery keeps an item to one row even when several partners' entries in PriceTable
    // match the key.
    if (field == kPartnerItemField)
        condition = QStringLiteral("ItemNo IN (Select ItemNo From PriceTable Where CustomerItemNo like :A1") +
                    dialect::likeEscape() + QLatin1Char(')');
    else
        condition = QLatin1String(kSearchColumns[field]) + QStringLiteral(" like :A1") + dialect::likeEscape();
    try {
        listItems(condition, params);
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
    }
}

void TFrmSelectItem_2::loadDetails()
{
    const QString item = itemNoAt(DBGridEh1->currentRow());
    // Moving within the same item, or a second call for the same row, costs no query.
    if (item == m_detailItem)
        return;
    // Noted before the queries run, so a failure is reported once and not again each time this row
    // is asked for; another row or a new list tries afresh.
    m_detailItem = item;
    try {
        auto &db = database();
        const db::Params p{{QStringLiteral("A1"), item}};
        DBGridEh2->open(QStringLiteral("Select WarehouseNo,WarehouseName,ItemUnit,ItemUnit1,StocksQuantity,"
                                       "StocksQuantity1,StocksQuantity2 From StocksView where ItemNo=:A1 "
                                       "Order by WarehouseNo"),
                        p, &db);
        // The outer join keeps entries whose partner is not in CustomerTable, with an empty name.
        // COALESCE turns a null ObjectNo into '', so null and empty ones both drop out.
        DBGridEh3->open(QStringLiteral("Select A.ObjectNo,B.CustomerName,A.CustomerItemNo From PriceTable AS A "
                                       "Left outer join CustomerTable AS B ON A.ObjectNo = B.CustomerNo "
                                       "Where COALESCE(A.ObjectNo,'') <> '' AND A.ItemNo=:A1 Order by A.ObjectNo"),
                        p, &db);
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
    }
}

void TFrmSelectItem_2::updateStatus()
{
    const int rows = DBGridEh1->rowCount();
    if (rows == 0) {
        dxStatusBar1->showMessage(QStringLiteral("没有任何资料！"));
        return;
    }
    // Rows count from 0 in the grid and from 1 for the user: current row 4 of 20 is shown as 5.
    dxStatusBar1->showMessage(QStringLiteral("共有") + QString::number(rows) + QStringLiteral("条记录，当前处在第") +
                              QString::number(DBGridEh1->currentRow() + 1) + QStringLiteral("条！"));
}

QString TFrmSelectItem_2::itemNoAt(int row) const
{
    return row < 0 ? QString() : DBGridEh1->value(row, QStringLiteral("ItemNo")).toString();
}

// Reads the row already in the grid, so no query is needed. Every field named here must stay in
// kListColumns, or the document line would lose it.
ItemLineSource TFrmSelectItem_2::sourceAt(int row) const
{
    auto v = [&](const char *f) { return DBGridEh1->value(row, QLatin1String(f)).toString(); };
    ItemLineSource s;
    s.ItemNo = v("ItemNo");
    s.ItemName = v("ItemName");
    s.ItemSpec = v("ItemSpec");
    s.ItemColor = v("ItemColor");
    s.ItemLogo = v("ItemLogo");
    s.ItemMaterial = v("ItemMaterial");
    s.ItemDefine1 = v("ItemDefine1");
    s.ItemDefine2 = v("ItemDefine2");
    s.ItemUnit = v("ItemUnit");
    s.ItemUnit1 = v("ItemUnit1");
    s.ItemStockinUnit = v("ItemStockinUnit");
    s.ItemSalesUnit = v("ItemSalesUnit");
    s.ItemInOut = v("ItemInOut");
    return s;
}

// ---------------------------------------------------------------- ticks

bool TFrmSelectItem_2::isTicked(int row) const { return m_ticked.contains(itemNoAt(row)); }

// Because the tick belongs to the item number, it follows the item when the list is sorted.
void TFrmSelectItem_2::setTicked(int row, bool ticked)
{
    if (row < 0 || row >= DBGridEh1->rowCount())
        return;
    if (ticked)
        m_ticked.insert(itemNoAt(row));
    else
        m_ticked.remove(itemNoAt(row));
    // The grid cannot notice a change in m_ticked, so it is told to draw the ticks again.
    DBGridEh1->refreshChecks();
}

void TFrmSelectItem_2::CheckBox3Click()
{
    const int rows = DBGridEh1->rowCount();
    if (rows == 0)
        return;
    // The position is looked up once, outside the loop, since the list may be long.
    const int col = DBGridEh1->fieldIndex(QStringLiteral("ItemNo"));
    if (CheckBox3->isChecked()) {
        m_ticked.reserve(rows);
        for (int r = 0; r < rows; ++r)
            m_ticked.insert(DBGridEh1->rowValues(r).value(col).toString());
    } else {
        // Clearing the box removes ticks set one by one as well.
        m_ticked.clear();
    }
    DBGridEh1->refreshChecks();
}

// The first click on a title sorts descending, the next on the same title ascending, then
// descending again. Another column always starts descending. Case is ignored because field names
// may differ in spelling.
void TFrmSelectItem_2::DBGridEh1TitleClick(const QString &fieldName)
{
    const bool down = DBGridEh1->sortField().compare(fieldName, Qt::CaseInsensitive) == 0 &&
                      DBGridEh1->sortOrder() == Qt::DescendingOrder;
    DBGridEh1->sortBy(fieldName, down ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------- commands

void TFrmSelectItem_2::AddButtonClick()
{
    const int rows = DBGridEh1->rowCount();
    if (rows == 0) {
        msgWarning(QStringLiteral("没有可供选择的商品资料！"), this);
        return;
    }
    bool any = false;
    auto &db = database();
    try {
        // Lines are added in the order the list shows, not in the order of ticking. The row under
        // the cursor counts only if ticked, even when a double click started this.
        for (int r = 0; r < rows; ++r) {
            if (!isTicked(r))
                continue;
            any = true;
            const ItemLineSource item = sourceAt(r);
            // Each item goes in with quantity 1. A duplicate is reported and the loop goes on to
            // the next ticked row.
            if (appendItemLine(db, m_host, m_kind, item, 1, false) == LineAppend::Duplicate)
                msgWarning(duplicateItemMessage(m_kind, item.ItemNo, false), this);
        }
    } catch (const db::DbError &e) {
        // Lines written so far stay in the caller's grid; the picker stays open.
        kelvo::ui::msgFailure(e, this);
        return;
    }
    // True as soon as one row was ticked, so the dialog closes even if all ticked items were
    // duplicates.
    if (any) {
        accept();
        return;
    }
    msgWarning(QStringLiteral("没有选择任何商品！"), this);
    // With nothing ticked the dialog stays open and the cursor moves to the last row.
    DBGridEh1->setCurrentRow(rows - 1);
}

void TFrmSelectItem_2::dxBarButton1Click() { kelvo::ui::ShowGridSetDialog(kSelectItemForm, DBGridEh1, this); }

// reject() ends in done(), so leaving without a choice still stores the settings.
void TFrmSelectItem_2::CloseButtonClick() { reject(); }

// ---------------------------------------------------------------- lifecycle

void TFrmSelectItem_2::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Restoring and loading happen once; a later show keeps the list, the ticks and the search as
    // they were.
    if (m_shown)
        return;
    m_shown = true;
    const IniFile ini(login().ExePath);
    // Must precede the first list, because listItems reads this box to decide whether disabled
    // items are left out.
    CheckBox1->setChecked(ini.readBool(kSelectItemForm, QStringLiteral("LXCheck"), true));
    // findText gives -1 for a caption that is not in the list, which leaves the combo box without
    // a choice.
    ComboBox1->setCurrentIndex(
        ComboBox1->findText(ini.readString(kSelectItemForm, QStringLiteral("SearchFieldNo"), QStringLiteral("速记编码"))));
    kelvo::ui::LoadFormBounds(this);
    // The first list: the first item type.
    if (DBTree->topLevelItemCount() > 0 && !DBTree->currentItem())
        DBTree->setCurrentItem(DBTree->topLevelItem(0));
    else
        DBTreeChange();
    Edit1->setFocus();
}

// Both accept() and reject() come through here, so settings are stored however the dialog closes.
void TFrmSelectItem_2::done(int r)
{
    IniFile ini(login().ExePath);
    ini.writeBool(kSelectItemForm, QStringLiteral("LXCheck"), CheckBox1->isChecked());
    // The caption is stored, not its index, so the choice survives a change in the order of the
    // fields.
    ini.writeString(kSelectItemForm, QStringLiteral("SearchFieldNo"), ComboBox1->currentText());
    kelvo::ui::SaveGridSettings(login().CurrentUserNo, kSelectItemForm, DBGridEh1, &database());
    // Taken before QDialog::done hides the window.
    kelvo::ui::SaveFormBounds(this);
    QDialog::done(r);
}

bool TFrmSelectItem_2::eventFilter(QObject *o, QEvent *e)
{
    if (o == DBGridEh1->view() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the list does the same as the 选择 button; returning true keeps the key from
            // the view and the dialog.
            ui::runCommand(o, [this] { AddButtonClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace kelvo::entry

#include "moc_frmselectitem2.cpp"
