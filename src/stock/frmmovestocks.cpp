/*
 * Builds the two-warehouse transfer screen on the stock document base. The constructor gives the
 * base two descriptions: screen() with checks, presets and messages, and formConfig() with the
 * header fields and the line grid. Table and column names come largely from described(), which the
 * list query uses too, so the form and its list agree. The first show opens the list of the
 * workstation's date unless the form carries a number, and a stored document is shown again
 * through reopenOnNumber.
 */
#include "stock/frmmovestocks.h"

#include "core/helpers.h"
#include "entry/lineentry.h"
#include "platform/screenregistry.h"
#include "stock/registerstock.h"
#include "stock/stockdialogs.h"

#include <QSqlQuery>

namespace kelvo::stock {

using documents::FieldKind;
using documents::FieldSpec;
using documents::fieldRow;

namespace {

// One date for the whole process, created on first use. It starts as an invalid QDate, which
// stands for "nothing set".
QDate &fixedDate()
{
    static QDate date;
    return date;
}

}  // namespace

// Worked out again on each call, so a form left open over midnight uses the new day the next time
// openWorkstationDate runs.
QDate TFrmMoveStocks::workstationDate()
{
    return fixedDate().isValid() ? fixedDate() : QDate::currentDate();
}

// Affects every open transfer form, since the date is shared. Passing an invalid QDate() returns
// to the system clock.
void TFrmMoveStocks::setWorkstationDate(const QDate &date) { fixedDate() = date; }

// The transfer's description: its tables' columns.
const DocumentDescription &TFrmMoveStocks::described() { return describedKind(QStringLiteral("FrmMoveStocks")); }

documents::DocumentLinesConfig TFrmMoveStocks::linesConfig()
{
    const DocumentDescription &d = described();
    documents::DocumentLinesConfig c = stockLinesConfig(QStringLiteral("金额"), d.columns.column(ColumnRole::LineNote));
    // Derived from the description's takesGoodsBack flag, so the sign rule of the quantities
    // follows the document kind and is not fixed here.
    c.positiveQuantity = !d.takesGoodsBack;
    return c;
}

StockScreen TFrmMoveStocks::screen()
{
    StockScreen s;
    s.formName = QStringLiteral("FrmMoveStocks");
    s.title = QStringLiteral("库存调拨单");
    s.workPersonField = QStringLiteral("edt_MoveWorkPerson");
    s.personField = QStringLiteral("DBEditEh3");
    s.toWarehouseField = QStringLiteral("DBEditEh2");
    using Check = StockHeaderCheck::Rule;
    // The Differs rule needs two boxes: its fourth value names the one DBEditEh1 is compared with.
    // The two Warehouse rules look at one box each, so on their own they would let the same
    // warehouse pass on both sides.
    s.checks = {
        {Check::Warehouse, QStringLiteral("DBEditEh1"), QStringLiteral("调出仓库录入有误，请您重新录入！")},
        {Check::Warehouse, QStringLiteral("DBEditEh2"), QStringLiteral("调入仓库录入有误，请您重新录入！")},
        {Check::Differs, QStringLiteral("DBEditEh1"), QStringLiteral("调出、调入仓不可相同，请您重新录入。"),
         QStringLiteral("DBEditEh2")},
        {Check::PersonAtWork, QStringLiteral("DBEditEh3"),
         QStringLiteral("员工资料录入有误或当前员工已离职，请您重新录入。")},
    };
    // Mind the suffix: the pair ending in 1 belongs to the to-warehouse DBEditEh2, the pair
    // without it to the from-warehouse DBEditEh1. Exchanging them would turn the proposed transfer
    // round.
    s.presets = {{QStringLiteral("DBEditEh3"), QStringLiteral("AutoPerson"), QStringLiteral("AutoPersonName")},
                 {QStringLiteral("DBEditEh4"), QStringLiteral("UserTypeNo"), QStringLiteral("UserTypeName")},
                 {QStringLiteral("DBEditEh1"), QStringLiteral("DefaultWarehouse"), QStringLiteral("WarehouseName")},
                 {QStringLiteral("DBEditEh2"), QStringLiteral("DefaultWarehouse1"), QStringLiteral("WarehouseName1")}};
    // AutoStock: on for a user without settings; the stock of the from-warehouse.
    s.warnings = StockScreen::Warnings::AutoStockOrNoSettings;
    s.deleteRefusal = QStringLiteral("单据已审核您无法进行修改作业!");
    s.deleteQuestion = QStringLiteral("您确定要进行删除作业吗？");
    s.auditInEntryRefusal = QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。");
    s.auditedRefusal = QStringLiteral("单据已审核，您无法再次审核当前单据！");
    // A shortage names the from- or the to-warehouse (调出库 / 调入库): the core's message.
    s.scanCaption = QStringLiteral("打描条码");
    s.settingsDialog = &openSettings<TfrmSetMove>;
    s.searchDialog = &moveStocksSearchKind;
    return s;
}

documents::DocumentFormConfig TFrmMoveStocks::formConfig()
{
    const DocumentDescription &d = described();
    const auto col = [&d](ColumnRole role) { return d.columns.column(role); };
    FieldSpec date = fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("调拨日期"), FieldKind::Date, d.dateColumn,
                              {}, QStringLiteral("Edit3"));
    FieldSpec dept = fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                              col(ColumnRole::DepartmentName), col(ColumnRole::Department), QStringLiteral("DBEditEh2"));
    dept.selectNextText = true;
    FieldSpec otherNo = fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text,
                                 col(ColumnRole::OtherNo), {}, QStringLiteral("Edit3"));
    otherNo.selectNextText = true;
    FieldSpec note = fieldRow(QStringLiteral("Edit3"), QStringLiteral("备注信息"), FieldKind::Text, col(ColumnRole::Note),
                              {}, QStringLiteral("AGrid"));
    note.span = 2;
    StockFrame f;
    // dept, otherNo and note are built beforehand because each needs a setting made on the
    // finished FieldSpec. The two warehouse rows take their key columns from the description,
    // while their name columns are written out here.
    f.header = {
        date,
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("调拨单号"), FieldKind::FixedText, d.keyColumn),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("调出仓库"), FieldKind::Lookup,
                 QStringLiteral("MoveFromWarehouseName"), d.warehouseColumn, QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("调入仓库"), FieldKind::Lookup,
                 QStringLiteral("MoveToWarehouseName"), d.toWarehouseColumn, QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 d.personColumn, QStringLiteral("DBEditEh4")),
        dept,
        otherNo,
        fieldRow(QStringLiteral("edt_MoveWorkPerson"), QStringLiteral("制单人"), FieldKind::FixedText,
                 col(ColumnRole::WorkPersonName), col(ColumnRole::WorkPerson)),
        note,
    };
    f.quantityCaption = QStringLiteral("本单总量");
    f.quantityColumn = col(ColumnRole::TotalQuantity);
    f.amountCaption = QStringLiteral("本单总额");
    f.amountColumn = d.totalColumn;
    // Prices and stock of the lines: the from-warehouse DBEditEh1.
    f.lineKind = d.pickerKind;
    f.lines = linesConfig();
    // An audited line shows the amount it was booked at (a transfer moves
    // at cost), as its print does.
    f.lineColumns = QStringList{d.quantityColumn, QStringLiteral("ItemUnitPrice"), QStringLiteral("BookedPrice"),
                                col(ColumnRole::LineNote)};
    f.workPersonField = QStringLiteral("edt_MoveWorkPerson");
    f.cancelFocus = QStringLiteral("Edit3");
    f.editRefusal = QStringLiteral("单据已审核您无法进行修改作业！");
    documents::DocumentFormConfig c = stockFormConfig(f);
    // Has to follow stockFormConfig, which creates the grid; before that there is no element 0 to
    // change.
    c.grids[0].detailView = QStringLiteral("MoveBookedDetailView");
    return c;
}

// The base constructor must have built the fields from formConfig() before lookup() can find
// DBEditEh3 by its name. setUpLookups comes last because it hands DBEditEh3 on. edt_MoveWorkPerson
// is a second pointer to the base's edt_WorkPerson, not another widget.
TFrmMoveStocks::TFrmMoveStocks(QWidget *parent, db::Database *db)
    : TFrmStockDoc(screen(), formConfig(), parent, db)
{
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    edt_MoveWorkPerson = edt_WorkPerson;
    setUpLookups();
}

void TFrmMoveStocks::LoadDocument()
{
    // The base loads first, so that currentStatus() and the lines belong to the new document when
    // the totals are refreshed.
    TFrmStockDoc::LoadDocument();
    // The total of an audited document: what its lines were booked at.
    if (currentStatus() == QStringLiteral("已审核"))
        refreshTotals();
}

// ---------------------------------------------------------------- the list

void TFrmMoveStocks::showEvent(QShowEvent *e)
{
    // The flag is set before the base handles the event, so only the first show counts. A form
    // that is hidden and shown again keeps the list it had. A Hint of nothing but spaces counts as
    // empty and opens the day's list.
    const bool first = !m_listed;
    m_listed = true;
    TFrmStockDoc::showEvent(e);
    // The frame lists the business date; a form opened on a number keeps that one.
    if (first && property("Hint").toString().trimmed().isEmpty())
        openWorkstationDate();
}

void TFrmMoveStocks::openWorkstationDate()
{
    BrowseActive = true;
    const DocumentDescription &d = described();
    // View and column names are put into the text, since SQL cannot bind identifiers; the date is
    // bound as A1. The comparison is an equality, so the list holds that one day and no range, in
    // the order of the document key.
    openList(QStringLiteral("Select * From %1 Where %2 = :A1 Order By %3").arg(d.masterView, d.dateColumn, d.keyColumn),
             {{QStringLiteral("A1"), SqlDate(workstationDate())}});
}

void TFrmMoveStocks::reopenOnNumber(const QString &number)
{
    // Both ways of reading the list turn BrowseActive on before they open it.
    BrowseActive = true;
    reopenOn(number);
}

// ---------------------------------------------------------------- header

void TFrmMoveStocks::setUpLookups()
{
    // DBEditEh3 is already used here as the target of the first box, so the constructor has to
    // assign it before calling this.
    chainBox(DBEditEh1, BoxKind::Warehouse, DBEditEh3);
    chainBox(DBEditEh2, BoxKind::Warehouse, Edit2);
    // The transfer's person stands in DBEditEh3.
    chainBox(DBEditEh3, BoxKind::Person, Edit2);
    chainBox(DBEditEh4, BoxKind::Dept, Edit2, true);
}

void registerFrmMoveStocks(ui::ScreenRegistry &screens)
{
    // The registry gets its own copy of the description; each form the factory makes calls
    // screen() again in its constructor.
    registerStockScreen(screens, TFrmMoveStocks::screen(), QStringLiteral("TFrmMoveStocks"),
                        [](QWidget *parent) -> QWidget * { return new TFrmMoveStocks(parent); });
}

}  // namespace kelvo::stock

#include "moc_frmmovestocks.cpp"
