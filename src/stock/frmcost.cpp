/*
 * Entry screen for cost adjustments, which carry an amount per item and no quantity. The static
 * functions screen(), formConfig() and linesConfig() describe the window and are handed to the
 * TFrmStockDoc constructor, which builds on them; the constructor here then adds the commands and
 * lookups. On a save, prepareSave checks the header, has readLines check and collect the grid
 * lines, and returns a closure that does the write. Grid columns are mostly found through the role
 * map of the kind "FrmCost".
 */
#include "stock/frmcost.h"

#include "core/loginstate.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "stock/registerstock.h"

#include <QDateEdit>
#include <QLineEdit>

namespace kelvo::stock {

using documents::FieldKind;
using documents::fieldRow;
using documents::FieldSpec;

namespace {

// The cost adjustment's line cells by their roles in the kind's role map.
int costColumn(LineRole role) { return describedKind(QStringLiteral("FrmCost")).lineRoles.column(role); }

}  // namespace

int TFrmCost::column(LineRole role) { return costColumn(role); }

// ---------------------------------------------------------------- configuration

documents::DocumentLinesConfig TFrmCost::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    documents::DocumentLinesConfig c;
    c.amountOnlyLayout = true;
    c.amountTitle = QStringLiteral("金额");
    c.extraColumns = {
        LineColumn{QStringLiteral("CostDetailNote"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 100}};
    // The cells come from the role map, so they follow a change of the grid's column order. The
    // fixed numbers 3 to 8 in hideItems below do not and have to be adapted by hand.
    c.entryColumns = describedKind(QStringLiteral("FrmCost")).lineRoles.columnsOf({LineRole::Item, LineRole::Amount, LineRole::Note});
    c.hideItems = {
        {3, false}, {4, false}, {5, false}, {6, false}, {7, false}, {8, false}, {costColumn(LineRole::Note), true}};
    c.showInPriceHidesPrices = false;
    c.repricePolicyOnQuantity = false;
    c.itemNotFoundMessage = QStringLiteral("商品资料录入有误或当前商品已被停用。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = QStringLiteral("当前记录在明细中已存在，您无法进行新增。");
    c.deleteQuestion = QStringLiteral("确定要删除当前明细吗？");
    c.importQuestion = QStringLiteral("确定要将外部数据导入到表格明细中吗？");
    c.fixedHint = stockTipText();
    c.lineKind = describedKind(QStringLiteral("FrmCost")).pickerKind;
    return c;
}

// Describes the header fields and the totals. The last name in a row is the field that comes next:
// DBEditEh1, DBEditEh2, DBEditEh4, Edit2, Edit3, then the grid AGrid. Renaming a field therefore
// means changing the row that points to it as well.
documents::DocumentFormConfig TFrmCost::formConfig()
{
    FieldSpec warehouse =
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("仓    库"), FieldKind::Lookup,
                 QStringLiteral("WarehouseName"), QStringLiteral("CostWarehouseNo"), QStringLiteral("DBEditEh2"));
    FieldSpec person =
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup,
                 QStringLiteral("CostPersonName"), QStringLiteral("CostPerson"), QStringLiteral("DBEditEh4"));
    FieldSpec dept = fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                              QStringLiteral("CostDeptName"), QStringLiteral("CostDept"), QStringLiteral("Edit2"));
    dept.selectNextText = true;
    StockFrame f;
    f.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("调整日期"), FieldKind::Date,
                 QStringLiteral("CostDate")),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("调整单号"), FieldKind::FixedText, QStringLiteral("CostNo")),
        warehouse,
        person,
        dept,
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, QStringLiteral("CostOtherNo"),
                 {}, QStringLiteral("Edit3")),
        fieldRow(QStringLiteral("Edit3"), QStringLiteral("备注信息"), FieldKind::Text, QStringLiteral("CostMasterNote"),
                 {}, QStringLiteral("AGrid")),
        fieldRow(QStringLiteral("edt_CostWorkPerson"), QStringLiteral("制单人"), FieldKind::FixedText,
                 QStringLiteral("CostWorkPersonName"), QStringLiteral("CostWorkPerson")),
    };
    f.amountCaption = QStringLiteral("本单总额");
    f.amountColumn = QStringLiteral("CostTotalPrice");
    f.lineKind = describedKind(QStringLiteral("FrmCost")).pickerKind;
    f.lines = linesConfig();
    // The table columns behind the amount and the note of a line; the note's matches the extra
    // column declared in linesConfig.
    f.lineColumns = QStringList{QStringLiteral("CostPrice"), QStringLiteral("CostDetailNote")};
    f.workPersonField = QStringLiteral("edt_CostWorkPerson");
    f.cancelFocus = QStringLiteral("Edit3");
    f.addText = QStringLiteral("单据新增");
    f.editText = QStringLiteral("单据修改");
    f.editRefusal = QStringLiteral("当前单据已被审核，您无法进行修改作业。");
    // The frame is turned into the full configuration first, because the lines below take parts
    // out of the result again. Done earlier, they would have nothing to work on.
    documents::DocumentFormConfig c = stockFormConfig(f);
    // No quantity: the amount total alone, shown to every user.
    c.bottom.removeIf([](const FieldSpec &s) { return s.name == QLatin1String("DBNumberEditEh1"); });
    c.quantityTotalField.clear();
    c.showInPriceHidden.clear();
    // 取消 of a change shows that document again.
    c.cancelShowsChanged = true;
    return c;
}

// Holds the texts and field names the stock document base works with. The widths count from grid
// column 0, so in the list of twelve the 90 belongs to column 10, the amount, and the 150 to
// column 11, the note.
StockScreen TFrmCost::screen()
{
    StockScreen s;
    // No stock document kind: the writes are the cost adjustment's own.
    s.formName = QStringLiteral("FrmCost");
    s.title = QStringLiteral("成本调整单");
    // This and the next three names must equal the ones formConfig gives its fields, since the
    // link between the two is by string and the compiler cannot catch a mismatch.
    s.workPersonField = QStringLiteral("edt_CostWorkPerson");
    s.personField = QStringLiteral("DBEditEh2");
    s.otherNoField = QStringLiteral("Edit2");
    s.noteField = QStringLiteral("Edit3");
    s.presets = {{QStringLiteral("DBEditEh2"), QStringLiteral("AutoPerson"), QStringLiteral("AutoPersonName")},
                 {QStringLiteral("DBEditEh1"), QStringLiteral("DefaultWarehouse"), QStringLiteral("WarehouseName")},
                 {QStringLiteral("DBEditEh4"), QStringLiteral("UserTypeNo"), QStringLiteral("UserTypeName")}};
    s.deleteRefusal = QStringLiteral("当前单据已审核，您无法进行删除作业。");
    s.deleteQuestion = QStringLiteral("确定要删除当前单据吗？");
    s.auditInEntryRefusal = QStringLiteral("当前单据处于新增或修改的状态，您无法进行审核作业。");
    s.keepEntryOnConflict = true;
    // The amount and the note in sight beside the item's columns.
    s.widths = {30, 100, 120, 80, 60, 60, 60, 60, 60, 50, 90, 150};
    return s;
}

// screen() and formConfig() run before the base object exists, which is why they are static and
// may not touch members.
TFrmCost::TFrmCost(QWidget *parent, db::Database *db) : TFrmStockDoc(screen(), formConfig(), parent, db)
{
    setCommands(costAdjustService(), stockWords());
    // A second name for the base's widget, not a second widget; both pointers refer to the same
    // field.
    edt_CostWorkPerson = edt_WorkPerson;
    setUpLookups();
}

// ---------------------------------------------------------------- header

void TFrmCost::setUpLookups()
{
    chainBox(DBEditEh1, BoxKind::Warehouse, DBEditEh2);
    chainBox(DBEditEh2, BoxKind::Person, Edit2);
    chainBox(DBEditEh4, BoxKind::Dept, Edit2);
}

// ---------------------------------------------------------------- saving

std::optional<QList<CostLine>> TFrmCost::readLines()
{
    ui::LineGrid *g = AGrid;
    g->removeTrailingRows(costColumn(LineRole::Item));
    // At least one row is read, even from an empty grid. With 0 used rows n is 1, row 0 has no
    // item and is refused below, so a document without lines cannot be saved. Trailing empty rows
    // are dropped above, but an empty row between filled ones is refused too.
    const int n = qMax(1, g->usedRows(costColumn(LineRole::Item)));

    // Every line names an active item that is no service: one query for all.
    QStringList items;
    // Collects each item number once: rows A, B, A ask for A and B. Empty numbers stay out of the
    // query and are caught in the loop below.
    for (int r = 0; r < n; ++r)
        if (const QString it = g->text(r, costColumn(LineRole::Item)).trimmed(); !it.isEmpty() && !items.contains(it))
            items << it;
    const QSet<QString> goods = activeGoods(database(), items);

    QList<CostLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, costColumn(LineRole::Item)).trimmed();
        // The first bad row ends the reading, so the user is led to one cell at a time and no
        // partial list gets out.
        if (item.isEmpty() || !goods.contains(item)) {
            refuseAt(QStringLiteral("编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。").arg(item),
                     r, costColumn(LineRole::Item));
            return std::nullopt;
        }
        CostLine l;
        // Lines are numbered from 1, row 0 becoming 1. No gaps arise, because a row is either
        // taken or stops the save.
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, costColumn(LineRole::Unit)).trimmed();
        // An empty amount is 0; a cell that is no number (an imported one) refuses the save.
        if (!g->text(r, costColumn(LineRole::Amount)).trimmed().isEmpty()) {
            if (!g->number(r, costColumn(LineRole::Amount))) {
                refuseAt(QStringLiteral("第【%1】项商品的金额录入有误，请您重新录入。").arg(r + 1), r,
                         costColumn(LineRole::Amount));
                return std::nullopt;
            }
            // A number money cannot hold is refused at its cell.
            if (!readLineMoney(r, {{costColumn(LineRole::Amount), &l.amount}}))
                return std::nullopt;
        }
        // Taken exactly as typed, unlike the item and unit, which are trimmed.
        l.note = g->text(r, costColumn(LineRole::Note));
        lines << l;
    }
    return lines;
}

void TFrmCost::endEditing()
{
    // A pending cell edit is taken and a pending lookup box resolved.
    AGrid->finishEditing();
    // Going to column 2 first makes the move to the item cell a real change of cell even if that
    // cell was already current.
    AGrid->moveToCell(0, 2);
    AGrid->moveToCell(0, costColumn(LineRole::Item));
    // Focus passes through the grid so that a box holding it, Edit3 included, loses it before
    // Edit3 receives it.
    AGrid->setFocus();
    Edit3->setFocus();
}

// Checks run from the header to the lines, and the first refusal returns an empty SaveWrite, which
// means there is nothing to write. Otherwise the result is a closure to be run against the
// database it is given.
documents::DocumentForm::SaveWrite TFrmCost::prepareSave(bool isNew)
{
    db::Database &d = database();
    // Hint carries the number behind the name shown. The comma expression in the return calls
    // refuse for its effect and then yields the empty SaveWrite.
    if (!documents::isWarehouse(d, DBEditEh1->Hint().trimmed()))
        return refuse(QStringLiteral("仓库资料录入有误，请您重新录入。"), DBEditEh1), SaveWrite();
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误或当前经办人已离职。"), DBEditEh2), SaveWrite();
    const std::optional<QList<CostLine>> lines = readLines();
    if (!lines)
        return {};
    refreshTotals();
    // A new document passes an empty string, a changed one the flag it was loaded with.
    const QString seen = isNew ? QString() : LoadedEditFlag;
    // Header, lines and flag are captured by value, so the write uses what was checked even if the
    // widgets change afterwards. header() is called here, after refreshTotals. The login options
    // are read later, when the closure runs.
    return [h = header(), lines = *lines, seen](db::Database &db) {
        return saveCostAdjustment(db, h, lines, seen, StockDocOptions::fromLogin(login()));
    };
}

void registerFrmCost(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmCost"), QStringLiteral("TFrmCost"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmCost(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmcost.cpp"
