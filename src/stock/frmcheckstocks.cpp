/*
 * Runs the stock count form on top of the shared stock document frame. Static functions describe
 * the grid, header and screen to the base constructor, and the constructor then replaces some of
 * the grid's standard handlers with the count's own. Typed items and units pass through cell
 * checks, and book quantities travel from the grid through readLines, bookQuantities and showLines
 * back into the grid, after which the totals are refreshed. Saving repeats that fetch, reads the
 * lines once more with counted quantities required, and hands copies of them to a write function.
 * Cells are addressed by role, so the role map of the kind FrmCheckStocks decides every column
 * number used through countColumn.
 */
#include "stock/frmcheckstocks.h"
#include "core/lookups.h"
#include "db/sql.h"
#include "stock/frmstockdoc.h"
#include "stock/registerstock.h"
#include "stock/stockdialogs.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSqlRecord>
#include <QStatusBar>

namespace kelvo::stock {

using documents::FieldKind;
using documents::fieldRow;
using documents::FieldSpec;
using ui::LineGrid;

namespace {

// The text keeps its %1 placeholder: arg() returns a new string, so the shared static stays
// unchanged and can be filled with another item number next time.
const QString &itemRefusal()
{
    static const QString text = QStringLiteral("编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。");
    return text;
}

// The stock count's line cells by their roles in the kind's role map.
int countColumn(LineRole role) { return describedKind(QStringLiteral("FrmCheckStocks")).lineRoles.column(role); }

}  // namespace

// Gives code outside this file the same role lookup that the file-local countColumn gives here, so
// both follow one role map.
int TFrmCheckStocks::column(LineRole role) { return countColumn(role); }

// ---------------------------------------------------------------- configuration

documents::DocumentLinesConfig TFrmCheckStocks::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    documents::DocumentLinesConfig c;
    // Columns 10 to 12 are the book, counted and difference quantities;
    // the unit price, the difference amount and the note follow.
    c.stockLayout = true;
    // The stock layout's own quantity and amount columns are reused here: quantity holds the book
    // quantity and amount the quantity difference. The money difference therefore needs an extra
    // column of its own below.
    c.quantityTitle = QStringLiteral("库存数量");
    c.amountTitle = QStringLiteral("差异数量");
    c.extraColumns = {
        LineColumn{QStringLiteral("CheckUnitPrice"), QStringLiteral("商品单价"), LineColumnType::Number,
                   l.UnitPriceDecimals, true, 70},
        LineColumn{QStringLiteral("DifferenceStocksPrice"), QStringLiteral("差异金额"), LineColumnType::Number,
                   l.PriceDecimals, false, 80},
        LineColumn{QStringLiteral("CheckStocksDetailNote"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true,
                   100},
    };
    // Book quantity, difference and difference amount are left out because code fills them; the
    // columns listed are the ones a user types into.
    c.entryColumns = describedKind(QStringLiteral("FrmCheckStocks")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::CountedQuantity, LineRole::UnitPrice,
                                     LineRole::Note});
    // Unit price and amount have to stay in this list: setUpGrid, hideItemClicked and
    // applyPriceRight find their menu actions by column number, and without an action the
    // ShowInPrice handling of that menu entry is skipped.
    c.hideItems = {{3, false},
                   {4, false},
                   {5, false},
                   {6, false},
                   {7, false},
                   {8, false},
                   {countColumn(LineRole::UnitPrice), true},
                   {countColumn(LineRole::Amount), false},
                   {countColumn(LineRole::Note), true}};
    c.hideCaptions = {{countColumn(LineRole::UnitPrice), QStringLiteral("单价")}};
    // ShowInPrice is the form's own: unit price and amount, not the layout's columns 11 and 12.
    c.showInPriceHidesPrices = false;
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = false;
    // itemEntry and unitChange replace the standard checks on their columns and carry the same
    // wording as literals of their own, so a change to the not-found, duplicate or unit message
    // has to be made in both places.
    c.itemNotFoundMessage = QStringLiteral("商品资料录入有误或当前商品已被停用。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = QStringLiteral("当前商品已在此盘点单中出现过，您无法重复录入！");
    c.unitErrorMessage = QStringLiteral("产品资料有误，请检查产品主档！");
    c.deleteQuestion = QStringLiteral("确定要删除当前明细吗？");
    c.fixedHint = stockTipText();
    c.lineKind = describedKind(QStringLiteral("FrmCheckStocks")).pickerKind;
    return c;
}

// Static, like linesConfig and screen, because the constructor calls it for the base class's
// arguments, when no form object exists yet. It may therefore use the kind's description and the
// login, but no widgets.
documents::DocumentFormConfig TFrmCheckStocks::formConfig()
{
    const DocumentDescription &d = describedKind(QStringLiteral("FrmCheckStocks"));
    const auto col = [&d](ColumnRole role) { return d.columns.column(role); };
    // The last argument of a field row names the field that follows it: warehouse leads to
    // DBEditEh2, then DBEditEh4, Edit2 and finally the grid. Renaming a field means changing the
    // row that points to it as well.
    FieldSpec dept = fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部门"), FieldKind::Lookup,
                              col(ColumnRole::DepartmentName), col(ColumnRole::Department), QStringLiteral("Edit2"));
    dept.selectNextText = true;
    FieldSpec note = fieldRow(QStringLiteral("Edit2"), QStringLiteral("备注信息"), FieldKind::Text, col(ColumnRole::Note),
                              {}, QStringLiteral("AGrid"));
    note.span = 2;
    StockFrame f;
    f.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("盘点日期"), FieldKind::Date, d.dateColumn),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("盘点单号"), FieldKind::FixedText, d.keyColumn),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("仓库"), FieldKind::Lookup, QStringLiteral("WarehouseName"),
                 d.warehouseColumn, QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 d.personColumn, QStringLiteral("DBEditEh4")),
        dept,
        fieldRow(QStringLiteral("edt_CountWorkPerson"), QStringLiteral("制单人"), FieldKind::FixedText,
                 col(ColumnRole::WorkPersonName), col(ColumnRole::WorkPerson)),
        note,
    };
    f.quantityCaption = QStringLiteral("差异总量");
    f.quantityColumn = col(ColumnRole::TotalQuantity);
    f.amountCaption = QStringLiteral("差异总额");
    f.amountColumn = d.totalColumn;
    // The totals are the sums of the difference columns (totalsRefreshed).
    f.frameTotals = false;
    f.lineKind = describedKind(QStringLiteral("FrmCheckStocks")).pickerKind;
    f.lines = linesConfig();
    // Book, counted and difference quantities, unit price, difference amount, note.
    f.lineColumns = QStringList{QStringLiteral("StocksQuantity"), d.quantityColumn,  d.postedQuantityColumn,
                                QStringLiteral("ItemUnitPrice"),  d.amountColumn,    col(ColumnRole::LineNote)};
    // This name has to match the header row above and the workPersonField in screen(), since the
    // field is found by its name.
    f.workPersonField = QStringLiteral("edt_CountWorkPerson");
    f.cancelFocus = QStringLiteral("Edit2");
    f.statusPrefix = QStringLiteral("审核状态：");
    f.editRefusal = QStringLiteral("当前单据已审核过，您无法进行修改作业。");
    return stockFormConfig(f);
}

StockScreen TFrmCheckStocks::screen()
{
    StockScreen s;
    s.formName = QStringLiteral("FrmCheckStocks");
    s.title = QStringLiteral("库存盘点单");
    s.workPersonField = QStringLiteral("edt_CountWorkPerson");
    s.personField = QStringLiteral("DBEditEh2");
    s.otherNoField.clear();
    s.noteField = QStringLiteral("Edit2");
    // The first entry of each preset is a header field name from formConfig: person, warehouse and
    // department.
    s.presets = {{QStringLiteral("DBEditEh2"), QStringLiteral("AutoPerson"), QStringLiteral("AutoPersonName")},
                 {QStringLiteral("DBEditEh1"), QStringLiteral("DefaultWarehouse"), QStringLiteral("WarehouseName")},
                 {QStringLiteral("DBEditEh4"), QStringLiteral("UserTypeNo"), QStringLiteral("UserTypeName")}};
    s.deleteRefusal = QStringLiteral("当前单据已审核，您无法进行删除作业。");
    s.deleteQuestion = QStringLiteral("您确定要删除当前单据资料吗？");
    s.deleteFailure = QStringLiteral("单据删除过程中发生错误，请您稍候再试。");
    s.relistAfterFailedDelete = true;
    // In both shortage texts %1 stands for the item number, so a reworded text has to keep it.
    s.auditShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法审核");
    s.cancelShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法反审");
    s.settingsDialog = &openSettings<TfrmSetCheck>;
    s.searchDialog = &checkStocksSearchKind;
    return s;
}

// The base constructor builds the widgets from the two descriptions, so AGrid and the lookup boxes
// exist by the time setUpGrid and setUpLookups connect to them.
TFrmCheckStocks::TFrmCheckStocks(QWidget *parent, db::Database *db) : TFrmStockDoc(screen(), formConfig(), parent, db)
{
    // A count's audit refuses in words of its own.
    CommandWords words = commandWords();
    words.nothingToAudit = QStringLiteral("没有可供审核的单据,您无法进行审核作业!");
    words.alreadyAudited = QStringLiteral("单据已审核过，您无法再次进行审核。");
    words.auditInEntry = QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。");
    // The words were copied from the base and changed in four places at most, so the base's other
    // texts stay in force; the command service is handed back as it was.
    setCommands(*commandService(), words);
    // A second name for the base's widget, not a second field: both pointers lead to the same line
    // edit.
    edt_CountWorkPerson = edt_WorkPerson;
    setUpGrid();
    setUpLookups();
}

// Runs once from setUpGrid and again after each ClearDocument, so the title of the counted column
// and the decimals of the number columns are set anew whenever the document is emptied.
// Quantities, unit price and amount each take their decimals from a different login setting.
void TFrmCheckStocks::fixHeaders()
{
    const LoginState &l = login();
    AGrid->setColumnTitle(countColumn(LineRole::CountedQuantity), QStringLiteral("盘点数量"));
    AGrid->setColumnDecimals(countColumn(LineRole::Quantity), l.QuantityDecimals);
    AGrid->setColumnDecimals(countColumn(LineRole::CountedQuantity), l.QuantityDecimals);
    AGrid->setColumnDecimals(countColumn(LineRole::Difference), l.QuantityDecimals);
    AGrid->setColumnDecimals(countColumn(LineRole::UnitPrice), l.UnitPriceDecimals);
    AGrid->setColumnDecimals(countColumn(LineRole::Amount), l.PriceDecimals);
}

// Order matters where a standard handler is replaced: the connection to lines() is cut first and
// the form's own slot connected after it. Leaving the old connection in place would make both
// answer the same signal.
void TFrmCheckStocks::setUpGrid()
{
    fixHeaders();
    // One width per column from 0 to 15; the loop stops at the shorter of list and grid, so a grid
    // with fewer columns is not overrun.
    static const QList<int> widths{30, 100, 120, 80, 60, 60, 60, 60, 60, 50, 70, 70, 70, 70, 80, 100};
    for (int c = 0; c < widths.size() && c < AGrid->columnCount(); ++c)
        AGrid->setColumnWidth(c, widths[c]);

    // Item entry and unit change are the count's own (book quantities).
    auto guarded = [this](auto check) {
        return [this, check](int row, int, const QString &typed, const QString &before) {
            try {
                return check(row, typed, before);
            } catch (const db::DbError &e) {
                ui::msgFailure(e, this);
                return LineGrid::EditResult::Revert;
            }
        };
    };
    AGrid->setCellCheck(countColumn(LineRole::Item), guarded([this](int row, const QString &typed, const QString &) {
                            return itemEntry(row, typed);
                        }));
    AGrid->setCellCheck(countColumn(LineRole::Unit),
                        guarded([this](int row, const QString &typed, const QString &before) {
                            return unitChange(row, typed, before);
                        }));
    AGrid->setCellCheck(countColumn(LineRole::UnitPrice), [this](int row, int col, const QString &typed, const QString &) {
        if (parseTypedNumber(typed))
            return LineGrid::EditResult::Accept;
        // Grid rows count from 0 and the message from 1, so row 0 is reported as item 1. The
        // column title is read from the grid, so the message follows the caption on screen.
        ui::msgWarning(QStringLiteral("第【%1】项商品的%2录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！")
                           .arg(row + 1)
                           .arg(AGrid->column(col).title),
                       this);
        return LineGrid::EditResult::Revert;
    });
    // Leaving the unit price recomputes the line as leaving the quantities does.
    connect(AGrid, &LineGrid::cellLeft, this, [this](int row, int col, int newRow, int) {
        // A move to another row is not handled here, which is why endEditing first steps to a cell
        // in the same row. Rows without an item are skipped too, so the empty entry row at the end
        // gets no computed values.
        if (!inEntry() || col != countColumn(LineRole::UnitPrice) || newRow != row || row < 0 ||
            row >= AGrid->rowCount() || AGrid->text(row, countColumn(LineRole::Item)).trimmed().isEmpty())
            return;
        lines()->recalcRow(row);
        refreshTotals();
    });
    // The count's status-line reminders (stock on the counted column, prices on the unit price).
    disconnect(AGrid, &LineGrid::cellSelected, lines(), nullptr);
    connect(AGrid, &LineGrid::cellSelected, this, &TFrmCheckStocks::showReminder);
    // 导出明细 under ShowInPrice writes unit price and amount as empty cells.
    if (QAction *a = lines()->action(QStringLiteral("ExportAction"))) {
        disconnect(a, &QAction::triggered, lines(), nullptr);
        connect(a, &QAction::triggered, this, &TFrmCheckStocks::exportLines);
    }
    // Under ShowInPrice the unit price and the amount stay hidden.
    for (int c : {int(countColumn(LineRole::UnitPrice)), int(countColumn(LineRole::Amount))})
        if (QAction *a = lines()->hideItem(c)) {
            disconnect(a, &QAction::triggered, lines(), nullptr);
            connect(a, &QAction::triggered, this, [this, c](bool checked) { hideItemClicked(c, checked); });
        }
}

void TFrmCheckStocks::exportLines()
{
    if (!login().ShowInPrice) {
        lines()->exportLines();
        return;
    }
    // Takes over a price still open in the cell editor, so that the text kept below is the current
    // one and is what comes back after the export.
    AGrid->finishEditing();
    // The cells are emptied for the file and put back afterwards.
    QList<QStringList> kept;
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        kept << QStringList{AGrid->text(r, countColumn(LineRole::UnitPrice)),
                            AGrid->text(r, countColumn(LineRole::Amount))};
        AGrid->setText(r, countColumn(LineRole::UnitPrice), QString());
        AGrid->setText(r, countColumn(LineRole::Amount), QString());
    }
    lines()->exportLines();
    for (int r = 0; r < kept.size() && r < AGrid->rowCount(); ++r) {
        AGrid->setText(r, countColumn(LineRole::UnitPrice), kept[r][0]);
        AGrid->setText(r, countColumn(LineRole::Amount), kept[r][1]);
    }
}

void TFrmCheckStocks::hideItemClicked(int col, bool hide)
{
    // The click has already toggled the menu entry, so its check mark is set back to hidden.
    // setChecked emits toggled but not triggered, so this slot does not call itself again.
    if (login().ShowInPrice) {
        if (QAction *a = lines()->hideItem(col))
            a->setChecked(true);
        return;
    }
    lines()->hideColumn(col, hide);
}

// Hides the two price columns twice over, by visibility and by a width of 0, and ticks their menu
// entries so that the menu agrees with the grid. Without ShowInPrice it leaves the columns as they
// are.
void TFrmCheckStocks::applyPriceRight()
{
    if (!login().ShowInPrice)
        return;
    for (int c : {int(countColumn(LineRole::UnitPrice)), int(countColumn(LineRole::Amount))}) {
        AGrid->setColumnShown(c, false);
        AGrid->setColumnWidth(c, 0);
        if (QAction *a = lines()->hideItem(c))
            a->setChecked(true);
    }
}

void TFrmCheckStocks::showEvent(QShowEvent *e)
{
    // The base goes first, so whatever it does to the columns on showing cannot bring the prices
    // back after applyPriceRight.
    TFrmStockDoc::showEvent(e);
    applyPriceRight();
}

// ---------------------------------------------------------------- header

void TFrmCheckStocks::setUpLookups()
{
    // The warehouse box gets a handler of its own instead of chainBox, because a new warehouse
    // makes the book quantities in the grid out of date. Person and department have no such
    // effect.
    linkBox(DBEditEh1, BoxKind::Warehouse);
    connect(DBEditEh1, &ui::TLookupBox::resolved, this, [this](bool found) {
        const bool picked = m_picks.take(DBEditEh1, found);
        if (picked)
            m_picks.moveOn(DBEditEh1, DBEditEh2);
        warehouseResolved(found, picked);
    });

    chainBox(DBEditEh2, BoxKind::Person, Edit2);
    chainBox(DBEditEh4, BoxKind::Dept, Edit2, true);
}

void TFrmCheckStocks::warehouseResolved(bool found, bool picked)
{
    // An unresolved warehouse has no stock to read, and outside entry the lines are those of a
    // stored document and must not be recalculated.
    if (!found || !inEntry())
        return;
    // A warehouse chosen in the picker fetches at once; one typed asks
    // first, when lines are there.
    if (picked) {
        FetchBookQuantity();
        return;
    }
    if (AGrid->text(0, countColumn(LineRole::Item)).trimmed().isEmpty())
        return;
    // Answering no leaves the former warehouse's book quantities on the screen for now;
    // prepareSave fetches them again before the count is written.
    if (ui::msgQuestion(QStringLiteral("如果仓库变更，必需重新获取库存数量，您确定要重新获取数量吗？"), this))
        FetchBookQuantity();
}

void TFrmCheckStocks::ClearDocument()
{
    TFrmStockDoc::ClearDocument();
    fixHeaders();
}

void TFrmCheckStocks::LoadDocument()
{
    TFrmStockDoc::LoadDocument();
    // An empty form has no number and therefore no status to show.
    if (!currentNumber().isEmpty())
        Label8->setText(QStringLiteral("单据状态：") + currentStatus());
    // The stored difference adds every line up; lines of several units show none.
    if (!differenceTotal().oneUnit)
        showQuantityTotal(QStringLiteral("DBNumberEditEh1"), differenceTotal());
}

documents::DocumentTotals TFrmCheckStocks::differenceTotal() const
{
    documents::DocumentTotals t;
    // Empty until the first line with an item is met, so an empty unit text still counts as a
    // unit: a line without unit followed by one in 个 gives oneUnit = false.
    std::optional<QString> unit;
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        if (AGrid->text(r, countColumn(LineRole::Item)).trimmed().isEmpty())
            continue;
        // A cell that holds no number adds 0 instead of stopping the sum.
        t.quantity += AGrid->number(r, countColumn(LineRole::Difference)).value_or(0);
        t.amount += AGrid->number(r, countColumn(LineRole::Amount)).value_or(0);
        const QString u = AGrid->text(r, countColumn(LineRole::Unit)).trimmed();
        if (!unit)
            unit = u;
        else if (*unit != u)
            t.oneUnit = false;
    }
    // Rounded once, after adding up, which also removes binary remainders: 0.1 + 0.2 gives
    // 0.30000000000000004 and becomes 0.3 at two decimals.
    t.quantity = RoundTo(t.quantity, login().QuantityDecimals);
    t.amount = RoundTo(t.amount, login().TotalPriceDecimals);
    return t;
}

void TFrmCheckStocks::totalsRefreshed()
{
    const documents::DocumentTotals t = differenceTotal();
    // The quantity goes through showQuantityTotal together with oneUnit, since pieces and boxes
    // cannot be added; the amount is money and is shown whatever the units are.
    showQuantityTotal(QStringLiteral("DBNumberEditEh1"), t);
    setNumber(QStringLiteral("DBNumberEditEh2"), t.amount);
}

// ---------------------------------------------------------------- line entry

LineGrid::EditResult TFrmCheckStocks::itemEntry(int row, const QString &typed)
{
    db::Database &d = database();
    const QString v = typed.trimmed();
    // Emptying the item cell empties the whole line, so no quantity or price stays behind without
    // an item; the totals then drop its share.
    if (v.isEmpty()) {
        AGrid->clearRow(row);
        refreshTotals();
        return LineGrid::EditResult::Accept;
    }
    // The box shows a name, while Hint holds the number that the queries need. The warehouse is
    // checked before the search because both the stock rows and the book quantity depend on it.
    const QString warehouse = DBEditEh1->Hint().trimmed();
    if (!documents::isWarehouse(d, warehouse)) {
        ui::msgWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"), this);
        return LineGrid::EditResult::Clear;
    }
    const bool like = login().ItemSearch;
    const QString esc = db::dialect::likeEscape();
    // With ItemSearch on, the typed text may stand anywhere in the item number, bar code or quick
    // code; otherwise one of the three has to equal it. The value is bound as a parameter, so
    // quotes in it cannot break the statement.
    const db::Params byText{{QStringLiteral("A1"), like ? QVariant(db::dialect::likeContains(v)) : QVariant(v)},
                            {QStringLiteral("A2"), warehouse}};
    const QString codes =
        like ? QStringLiteral("(ItemNo Like :A1%1 or ItemBarCode Like :A1%1 or ItemQuick Like :A1%1)").arg(esc)
             : QStringLiteral("(ItemNo = :A1 or ItemBarCode = :A1 or ItemQuick = :A1)");
    // The warehouse's stock rows first; then the active items (no stock: book quantity 0).
    const QString inStock =
        QStringLiteral("Select * From StocksView1 Where (WarehouseNo = :A2) and %1 Order by ItemNo").arg(codes);
    const QString inItems =
        QStringLiteral("Select * From ItemTable Where (EnabledFlag = '正常') and %1 Order by ItemNo").arg(codes);
    QString itemNo;
    // The first query that finds anything ends the search. If 12 matches one stock row, say A-123,
    // that item is taken without a dialog and the item table is not searched.
    for (const QString &sql : {inStock, inItems}) {
        db::Params p = byText;
        // The item query has no :A2, so the warehouse parameter is dropped; this relies on A2
        // being the last entry of byText.
        if (sql == inItems)
            p.removeLast();
        const db::Rows found = db::rows(d, sql, p);
        if (found.isEmpty())
            continue;
        if (found.size() == 1) {
            itemNo = found.first().value(QStringLiteral("ItemNo")).toString();
        } else {
            entry::TFrmSelectItem_4 dlg(this);
            dlg.setSourceRows(d, found);
            if (dlg.exec() != QDialog::Accepted || dlg.CurrentRow < 0)
                return LineGrid::EditResult::Clear;
            itemNo = dlg.value(QStringLiteral("ItemNo")).toString();
        }
        break;
    }
    if (itemNo.isEmpty()) {
        ui::msgWarning(QStringLiteral("商品资料录入有误或当前商品已被停用。"), this);
        return LineGrid::EditResult::Clear;
    }
    // The line's own row is left out of the comparison, so typing the same item again in its own
    // line is no duplicate.
    if (lines()->itemInOtherRow(itemNo, row)) {
        ui::msgWarning(QStringLiteral("当前商品已在此盘点单中出现过，您无法重复录入！"), this);
        return LineGrid::EditResult::Clear;
    }
    // The row found may come from the stock view, so the item is read again from ItemTable to give
    // fillItemLine a full item record in either case.
    const std::optional<QSqlRecord> item =
        db::firstRow(d, QStringLiteral("Select * From ItemTable Where ItemNo = :A1"), {{QStringLiteral("A1"), itemNo}});
    if (!item) {
        ui::msgWarning(QStringLiteral("商品资料录入有误或当前商品已被停用。"), this);
        return LineGrid::EditResult::Clear;
    }
    // Item, main unit, book quantity in the warehouse and the proposed cost price.
    entry::fillItemLine(d, *this, kind().pickerKind, row, entry::ItemLineSource::fromRecord(*item),
                        entry::LineFill{});
    // Filling the last row adds an empty one for the next item; prepareSave removes the empty rows
    // at the end again.
    if (row == AGrid->rowCount() - 1)
        AGrid->appendRow();
    refreshTotals();
    return LineGrid::EditResult::Accept;
}

LineGrid::EditResult TFrmCheckStocks::unitChange(int row, const QString &chosen, const QString &before)
{
    if (chosen == before)
        return LineGrid::EditResult::Accept;
    const auto units = lookups::itemUnits(database(), AGrid->text(row, countColumn(LineRole::Item)).trimmed());
    // An item without unit data also ends up as 0 here, so the one test below covers both cases,
    // and past it units can be dereferenced and relation used as a divisor.
    const double relation = units ? units->relation : 0;
    if (relation <= 0) {
        ui::msgWarning(QStringLiteral("产品资料有误，请检查产品主档！"), this);
        return LineGrid::EditResult::Revert;
    }
    if (!before.trimmed().isEmpty()) {
        // ItemUnitRelation main units make one secondary unit.
        const bool toMain = chosen == units->mainUnit;
        // With relation 12, a line at 24 per secondary unit and a book quantity of 5 becomes 2 per
        // main unit and 60 main units; the value stays 120. The way back multiplies the price and
        // divides the quantity. A line that had no unit before has nothing to convert.
        const double price = AGrid->number(row, countColumn(LineRole::UnitPrice)).value_or(0);
        const double book = AGrid->number(row, countColumn(LineRole::Quantity)).value_or(0);
        AGrid->setNumber(row, countColumn(LineRole::UnitPrice), toMain ? price / relation : price * relation);
        AGrid->setNumber(row, countColumn(LineRole::Quantity), toMain ? book * relation : book / relation);
    }
    return LineGrid::EditResult::Accept;
}

void TFrmCheckStocks::setTip(const QString &text)
{
    if (auto *label = TipBar->findChild<QLabel *>(QStringLiteral("TipLabel")))
        label->setText(text);
}

void TFrmCheckStocks::showReminder(int row, int col)
{
    // The fixed hint is set first, so each early return, unmatched column or failed read leaves it
    // standing rather than the tip of the cell visited before.
    setTip(stockTipText());
    if (row < 0 || row >= AGrid->rowCount())
        return;
    const QString item = AGrid->text(row, countColumn(LineRole::Item)).trimmed();
    const QString unit = AGrid->text(row, countColumn(LineRole::Unit)).trimmed();
    if (item.isEmpty())
        return;
    const LoginState &l = login();
    db::Database &d = database();
    try {
        if (col == countColumn(LineRole::Unit)) {
            if (const QString tip = lookups::unitRelationTip(d, item); !tip.isEmpty())
                setTip(tip);
        } else if (col == countColumn(LineRole::CountedQuantity) && !unit.isEmpty()) {
            setTip(lookups::stockTip(d, item, unit, l.QuantityDecimals));
        } else if (col == countColumn(LineRole::UnitPrice) && !unit.isEmpty() && !l.ShowAppPrice && !l.ShowInPrice) {
            // The price reminder would reveal prices, so it is left out when either of the two
            // price restrictions applies to the user.
            setTip(lookups::priceTip(d, item, unit, l.UnitPriceDecimals, false));
        }
    } catch (const db::DbError &) {
        // A reminder that cannot be read leaves the fixed hint.
    }
}

// ---------------------------------------------------------------- book quantities

std::optional<QList<StockCountLine>> TFrmCheckStocks::readLines(bool requireCounted)
{
    LineGrid *g = AGrid;
    // Collects the rows and the distinct items first, so the check for active goods is one call
    // for the whole count and not one per line.
    QList<int> rows;
    QStringList items;
    for (int r = 0; r < g->rowCount(); ++r)
        if (const QString it = g->text(r, countColumn(LineRole::Item)).trimmed(); !it.isEmpty()) {
            rows << r;
            if (!items.contains(it))
                items << it;
        }

    // Every line names an active item that is no service.
    const QSet<QString> goods = activeGoods(database(), items);

    QList<StockCountLine> lines;
    lines.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        const QString item = g->text(r, countColumn(LineRole::Item)).trimmed();
        if (!goods.contains(item)) {
            refuseAt(itemRefusal().arg(item), r, countColumn(LineRole::Item));
            return std::nullopt;
        }
        StockCountLine l;
        // Lines are numbered without gaps while messages name the grid row: with rows 0 and 2
        // filled, the second line gets itm 2, but a refusal speaks of item 3.
        l.itm = i + 1;
        l.itemNo = item;
        l.unit = g->text(r, countColumn(LineRole::Unit)).trimmed();
        if (requireCounted && g->text(r, countColumn(LineRole::CountedQuantity)).trimmed().isEmpty()) {
            refuseAt(QStringLiteral("第【%1】项商品【%2】的盘点数量不可为空，请您录入盘点数量。").arg(r + 1).arg(item),
                     r, countColumn(LineRole::CountedQuantity));
            return std::nullopt;
        }
        // A cell that is no number (an imported one) refuses the save.
        for (const auto &[col, target] : {std::pair{int(countColumn(LineRole::CountedQuantity)), &l.counted},
                                          std::pair{int(countColumn(LineRole::UnitPrice)), &l.unitPrice}}) {
            // Both number cells are checked the same way, and target points at the member of l
            // that takes the value. The first bad cell ends the reading, so callers get either all
            // lines or none.
            const std::optional<double> v = g->number(r, col);
            if (!v) {
                refuseAt(
                    QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(r + 1).arg(g->column(col).title),
                    r, col);
                return std::nullopt;
            }
            *target = *v;
        }
        l.note = g->text(r, countColumn(LineRole::Note));
        lines << l;
    }
    return lines;
}

void TFrmCheckStocks::showLines(const QList<StockCountLine> &lines, const QList<int> &rows)
{
    for (int i = 0; i < lines.size() && i < rows.size(); ++i) {
        const int r = rows[i];
        // The book quantity is written even for a line not yet counted, so the user sees it while
        // counting. lines[i] belongs to rows[i] because FetchBookQuantity picks its rows by the
        // same item test as readLines.
        AGrid->setNumber(r, countColumn(LineRole::Quantity), lines[i].book);
        // A line not counted yet shows no difference.
        if (AGrid->text(r, countColumn(LineRole::CountedQuantity)).trimmed().isEmpty())
            continue;
        AGrid->setNumber(r, countColumn(LineRole::Difference), lines[i].difference);
        AGrid->setNumber(r, countColumn(LineRole::Amount), lines[i].amount.toDouble());
    }
    refreshTotals();
}

bool TFrmCheckStocks::FetchBookQuantity()
{
    QList<int> rows;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        if (!AGrid->text(r, countColumn(LineRole::Item)).trimmed().isEmpty())
            rows << r;
    // A count without lines returns false without a message; prepareSave has already reported that
    // case itself before calling.
    if (rows.isEmpty())
        return false;
    db::Database &d = database();
    const QString warehouse = DBEditEh1->Hint().trimmed();
    try {
        if (!documents::isWarehouse(d, warehouse))
            return refuse(QStringLiteral("仓库资料录入有误，请您重新录入。"), DBEditEh1);
        // Counted quantities may still be missing here, because this also runs during entry after
        // a change of warehouse; prepareSave asks for them afterwards with true.
        std::optional<QList<StockCountLine>> lines = readLines(false);
        if (!lines)
            return false;
        // Fills book, difference and amount in the lines just read; the grid changes only in
        // showLines, so a database error here leaves the old figures in place.
        bookQuantities(d, warehouse, *lines, StockDocOptions::fromLogin(login()));
        showLines(*lines, rows);
    } catch (const db::DbError &e) {
        ui::msgFailure(e, this);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- saving

void TFrmCheckStocks::endEditing()
{
    // The cell being edited is taken over and its line recomputed.
    AGrid->finishEditing();
    // The two moves stay in the current row and cover each starting column: from column 2 the
    // first changes nothing and the second leaves the cell. Going straight to row 0 could count as
    // a change of row, which the cellLeft handler ignores, and a price just typed would not be
    // recomputed.
    AGrid->moveToCell(AGrid->currentLine() < 0 ? 0 : AGrid->currentLine(), 2);
    AGrid->moveToCell(AGrid->currentLine() < 0 ? 0 : AGrid->currentLine(), 1);
    AGrid->moveToCell(0, 1);
    Edit2->setFocus();
}

// Checks run from header to lines, and each failure returns an empty SaveWrite after its message.
// The grid is trimmed before it is counted, and the book quantities are fetched before the final
// reading.
documents::DocumentForm::SaveWrite TFrmCheckStocks::prepareSave(bool)
{
    // refuse shows the message and moves to the box; its own result is dropped by the comma, and
    // the empty SaveWrite is what gets returned.
    if (!documents::isPersonAtWork(database(), DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人员资料录入有误，请您重新录入。"), DBEditEh2), SaveWrite();
    AGrid->removeTrailingRows(countColumn(LineRole::Item));
    if (AGrid->usedRows(countColumn(LineRole::Item)) == 0) {
        ui::msgWarning(QStringLiteral("盘点单中没有任何商品明细，请您录入盘点的商品。"), this);
        AGrid->setFocus();
        AGrid->moveToCell(0, countColumn(LineRole::Item));
        return {};
    }
    if (!FetchBookQuantity())
        return {};
    std::optional<QList<StockCountLine>> lines = readLines(true);
    if (!lines)
        return {};
    // The edit flag from loading goes along, and the function holds copies of header, lines and
    // flag, so the write does not depend on the grid or the form. It is mutable so that
    // saveStockCount can work on these copies.
    const QString seen = LoadedEditFlag;
    return [h = header(), lines = *lines, seen](db::Database &db) mutable {
        return saveStockCount(db, h, lines, seen, StockDocOptions::fromLogin(login()));
    };
}

// ---------------------------------------------------------------- audit

void TFrmCheckStocks::showAudited(const QString &number)
{
    // The stored document is shown first because currentStatus is read after it; the label gets
    // the audit wording only when the status really is 已审核, and otherwise stays as it was.
    showStored(number);
    if (currentStatus() == QStringLiteral("已审核"))
        Label8->setText(QStringLiteral("审核状态:已审核"));
}

// The factory passes the parent alone, so a form opened through the registry is built with the
// constructor's default null database pointer.
void registerFrmCheckStocks(ui::ScreenRegistry &screens)
{
    registerStockScreen(screens, TFrmCheckStocks::screen(), QStringLiteral("TFrmCheckStocks"),
                        [](QWidget *parent) -> QWidget * { return new TFrmCheckStocks(parent); });
}

}  // namespace kelvo::stock

#include "moc_frmcheckstocks.cpp"
