/*
 * Defines the entry form for sales orders: linesConfig and formConfig describe grid and fields as
 * data, the OrderForm base is built from them, and the rest adds the steps peculiar to a sales
 * order. The constructor fetches the editors by component name and then wires the lookups, which
 * need those pointers. During entry, changed line totals reach totalsRefreshed, which derives the
 * untaxed and rebate totals and adjusts the advance. The amounts live in the boxes themselves, so
 * these methods read and write them by name. On saving, readOrder checks the whole form and copies
 * it into an OrderHeader and OrderLines.
 */
#include "sales/frmsalesspeakfor.h"

#include "sales/frmselectquotation.h"
#include "sales/registersales.h"

#include "core/docstates.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "core/rowversion.h"
#include "documents/partnerboxes.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <cmath>

namespace kelvo::sales {

using documents::FieldKind;
using documents::FieldSpec;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;
using documents::NumberFormat;
using documents::auditedStatus;
using documents::customerKindCondition;
using documents::isYesMark;

namespace {

// The order's line columns by role.
int salesOrderColumn(LineRole role) { return describedKind(QStringLiteral("FrmSalesSpeakfor")).lineRoles.column(role); }
// Tolerance for quantities held as doubles. Delivered amounts up to this size count as nothing,
// and an ordered quantity may fall short of the delivered one by no more than this, so rounding
// noise neither locks a line nor refuses a save.
constexpr double kEps = 0.000001;

// An empty or unreadable delivered cell counts as 0, so a fresh line is not delivered. The lock on
// item and unit rests on this answer.
bool isDelivered(const ui::LineGrid &grid, int row)
{
    return grid.number(row, salesOrderColumn(LineRole::Delivered)).value_or(0) > kEps;
}

// Takes the first closed state of the document description, whose list must therefore not be
// empty. formConfig uses the same text for the closed statuses and for the edit refusal, which
// keeps the two in step.
QString terminated() { return documentStates(describedKind(QStringLiteral("FrmSalesSpeakfor"))).closed().constFirst(); }

// The texts are matched by position, so their order must follow the fields of OrderWords: two
// swapped entries would still compile and show the wrong message. Those with %1 have a value
// filled in, such as the error reason or the number of the settling document.
documents::OrderWords orderWords()
{
    return {QStringLiteral("销售订单审核过程中发生错误，错误原因为【%1】。"), QStringLiteral("确定要反审核当前销售订单吗？"),
            QStringLiteral("当前单据的预收款，已被单号为【%1】的单据所冲销！"),
            QStringLiteral("当前单据已产生预收款，反审核的同时是否删除预收款？"),
            QStringLiteral("销售订单反审核过程中发生错误，错误原因为【%1】。"),
            QStringLiteral("作业新增过程中发生错误,错误原因为【%1】 。"),
            QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"),
            QStringLiteral("确定要删除当前单据吗？"),
            QStringLiteral("作业删除过程中发生错误,错误内容为【%1】。")};
}

}  // namespace

QString TFrmSalesSpeakfor::tipText()
{
    return documents::DocumentLines::defaultHint();
}

// Describes the line grid without touching a form: the column names come from the document
// description, the number of quantity decimals from the login. formConfig calls it to build the
// grid specification.
documents::DocumentLinesConfig TFrmSalesSpeakfor::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSalesSpeakfor"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentLinesConfig c;
    // Runs before the assignments below, so that whatever it sets in the same members is replaced
    // by the order's own choice and not the other way round.
    documents::salesLineRules(c, QStringLiteral("此商品已存在此订单明细中，请您重新录入。"),
                              salesOrderColumn(LineRole::Rebate));
    // The order of these seven columns must match the list of seven column names that formConfig
    // passes to itemGrid. Adding, moving or dropping one here needs the same change there, or the
    // cells show another column's data.
    c.extraColumns = {
        LineColumn{field(ColumnRole::LineNeedDate), QStringLiteral("答交日期"), LineColumnType::Date, 0, true,
                   90},
        LineColumn{field(ColumnRole::LineTaken), QStringLiteral("出库数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 80},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 50},
        LineColumn{field(ColumnRole::LineCustomerOrder), QStringLiteral("客户订单"), LineColumnType::Text, 0, true, 100},
        LineColumn{field(ColumnRole::LineRebate), QStringLiteral("返利"), LineColumnType::YesNo, 0, true, 50},
        LineColumn{field(ColumnRole::LineAssembled), QStringLiteral("拆组"), LineColumnType::YesNo, 0, true,
                   50},
        LineColumn{field(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0,
                   true, 150},
    };
    // 出库数量 and 项次 are left out on purpose: they record what happened to the stored line and are
    // not typed in. The columns are asked for by role, so the list survives a change in the grid's
    // layout.
    c.entryColumns = describedKind(QStringLiteral("FrmSalesSpeakfor")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::NeedDate, LineRole::CustomerOrder,
                                     LineRole::Rebate, LineRole::Assembled, LineRole::Note});
    // A line that deliveries have taken goods from keeps its item and unit.
    c.cellLock = [](const ui::LineGrid &grid, int row, int col) {
        // True means the cell may be edited. Only the item column (1) and the unit column of a
        // delivered line give false; quantity, prices and the other cells of that line stay open,
        // and readOrder then stops a quantity below the delivered one.
        return !((col == 1 || col == salesOrderColumn(LineRole::Unit)) && isDelivered(grid, row));
    };
    // A returned text refuses the removal and is the message for it; an empty string lets the line
    // go. The absolute value is taken, so a delivered quantity of -2 blocks removal just as 2
    // does.
    c.deleteRefusal = [](const ui::LineGrid &grid, int row) {
        return std::fabs(grid.number(row, salesOrderColumn(LineRole::Delivered)).value_or(0)) > kEps
                   ? QStringLiteral("当前明细已有出货资料，您无法进行删除作业。")
                   : QString();
    };
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false},  {8, false},
                   {12, true},  {13, true},  {14, false}, {16, false}, {17, false}, {18, false},
                   {19, true},  {20, true},  {21, false}, {22, true}};
    // Both values belong to one stored line. An imported line that kept a delivered quantity would
    // have its item and unit locked and could not be removed, although nothing was delivered on
    // it.
    c.importClearedColumns = {salesOrderColumn(LineRole::Delivered), salesOrderColumn(LineRole::EstimateLine)};
    return c;
}

// Ties each editor to its database column through the roles of the document description. The
// constructor calls this while the base is still being built, so it must not rely on any state of
// the form.
documents::DocumentFormConfig TFrmSalesSpeakfor::formConfig()
{
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSalesSpeakfor"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    // The note is built apart from the list because its width has to be set after fieldRow
    // returns; it joins the header as the last row.
    FieldSpec note = fieldRow(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text,
                              field(ColumnRole::Note), {}, QStringLiteral("AGrid"));
    note.span = 3;
    // The final name in a row is the editor that comes next: customer, 业务员, 部门, 交货地点 and so on
    // down to the note, which leads into AGrid. Renaming or removing a field means mending the
    // link that points to it, as well as the constructor's fetch by name.
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("订购日期"), FieldKind::Date,
                 kind.dateColumn),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("订购单号"), FieldKind::FixedText, kind.keyColumn),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("单    位"), FieldKind::Lookup, kind.partnerNameColumn,
                 kind.partnerColumn, QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("业务员"), FieldKind::Lookup, QStringLiteral("UserName"),
                 kind.personColumn, QStringLiteral("DBEditEh4")),
        fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                 field(ColumnRole::DepartmentName), field(ColumnRole::Department), QStringLiteral("Edit3")),
        fieldRow(QStringLiteral("Edit3"), QStringLiteral("交货地点"), FieldKind::Text, field(ColumnRole::Address),
                 {}, QStringLiteral("edt_SalesSpeakforContact")),
        fieldRow(QStringLiteral("edt_SalesSpeakforContact"), QStringLiteral("联络人"), FieldKind::Text,
                 field(ColumnRole::Contact), {}, QStringLiteral("edt_SalesSpeakforPhone")),
        fieldRow(QStringLiteral("edt_SalesSpeakforPhone"), QStringLiteral("联络电话"), FieldKind::Text,
                 field(ColumnRole::Phone), {}, QStringLiteral("edt_SalesSpeakforFax")),
        fieldRow(QStringLiteral("edt_SalesSpeakforFax"), QStringLiteral("联络传真"), FieldKind::Text,
                 field(ColumnRole::Fax), {}, QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("仓    库"), FieldKind::Lookup, QStringLiteral("WarehouseName"),
                 kind.warehouseColumn, QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, field(ColumnRole::OtherNo),
                 {}, QStringLiteral("Edit4")),
        note,
    };
    // 未税总额 (DBNumberEditEh6) is the one number here without a column. It is worked out from total
    // and tax, which is why both LoadDocument and refreshDerivedTotals have to fill it.
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalQuantity), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalTax)),
        numberRow(QStringLiteral("DBNumberEditEh6"), QStringLiteral("未税总额"), FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
        numberRow(QStringLiteral("DBNumberEditEh7"), QStringLiteral("返利总额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalRebate)),
        comboRow(QStringLiteral("ComboBox2"), QStringLiteral("发票类型"), field(ColumnRole::InvoiceType),
                 QStringLiteral("InvoiceTypeTable"), QStringLiteral("InvoiceType"), {}),
        comboRow(QStringLiteral("Combobox1"), QStringLiteral("收款方式"), field(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), {}),
        numberRow(QStringLiteral("DBNumberEditEh5"), QStringLiteral("优惠金额"), FieldKind::CalcNumber,
                  field(ColumnRole::FreePrice)),
        fieldRow(QStringLiteral("SpeedButton2"), QStringLiteral("去零头"), FieldKind::Button),
        comboRow(QStringLiteral("ComboBox3"), QStringLiteral("收款帐号"), field(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh4")),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("预收金额"), FieldKind::CalcNumber,
                  field(ColumnRole::PaymentAmount)),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("全收"), FieldKind::Button),
        fieldRow(QStringLiteral("edt_SalesSpeakforWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
                 field(ColumnRole::WorkPersonName), field(ColumnRole::WorkPerson)),
    };
    c.headerColumns = 4;
    c.bottomColumns = 5;

    // The first columns come from the shared item grid; the names listed here cover the extra
    // columns of linesConfig, in the same order.
    documents::DocumentGridSpec grid = documents::itemGrid(
        describedKind(QStringLiteral("FrmSalesSpeakfor")).pickerKind, linesConfig(),
        {field(ColumnRole::LineNeedDate), field(ColumnRole::LineTaken),
         QStringLiteral("EstItm"), field(ColumnRole::LineCustomerOrder), field(ColumnRole::LineRebate),
         field(ColumnRole::LineAssembled), field(ColumnRole::LineNote)});
    // The order's detail view names the quantity and the amount after the order.
    grid.columns[salesOrderColumn(LineRole::Quantity)] = kind.quantityColumn;
    grid.columns[salesOrderColumn(LineRole::Amount)] = kind.amountColumn;
    c.grids = {grid};

    documents::partnerDocumentRoles(c, QStringLiteral("edt_SalesSpeakforWorkUser"), QStringLiteral("DBNumberEditEh3"),
                                    true);
    c.closedStatuses = {terminated()};
    // Audited and terminated orders each refuse editing with their own message, so the user learns
    // which of the two states stands in the way.
    c.editRefusals = {{auditedStatus(), QStringLiteral("当前单据已审核，您无法进行修改作业。")},
                      {terminated(), QStringLiteral("当前单据已被终止，您无法进行修改作业。")}};
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")},
                  {QStringLiteral("CancelCheckButton"), QStringLiteral("反审核")}};
    c.tipText = tipText();
    return c;
}

TFrmSalesSpeakfor::TFrmSalesSpeakfor(QWidget *parent, db::Database *db)
    : OrderForm(orderWords(), documents::requiredDescription(QStringLiteral("FrmSalesSpeakfor")), formConfig(), parent,
                db)
{
    // The base has been built from formConfig by now, so the editors can be fetched by name. Each
    // name must be spelled exactly as in formConfig, including the lower-case b in Combobox1.
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    edt_SalesSpeakforContact = lineEdit(QStringLiteral("edt_SalesSpeakforContact"));
    edt_SalesSpeakforPhone = lineEdit(QStringLiteral("edt_SalesSpeakforPhone"));
    edt_SalesSpeakforFax = lineEdit(QStringLiteral("edt_SalesSpeakforFax"));
    edt_SalesSpeakforWorkUser = lineEdit(QStringLiteral("edt_SalesSpeakforWorkUser"));
    ComboBox2 = combo(QStringLiteral("ComboBox2"));
    Combobox1 = combo(QStringLiteral("Combobox1"));
    ComboBox3 = combo(QStringLiteral("ComboBox3"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    DBNumberEditEh6 = lineEdit(QStringLiteral("DBNumberEditEh6"));
    DBNumberEditEh7 = lineEdit(QStringLiteral("DBNumberEditEh7"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    SpeedButton2 = button(QStringLiteral("SpeedButton2"));
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // Must follow the fetches above, because it hands the four lookup boxes on to be wired.
    setUpLookups();

    // An entered item brings its assembly mark and answer date, then the
    // stock reminder; a typed quantity reminds again.
    lines()->config().afterItemEntry = [this](ui::LineGrid &grid, int row) {
        // Looks up the entered item's ItemInOut by its number. When the item has no row the result
        // is an empty text, which the next step turns into N.
        const QString inOut =
            database()
                .scalar(QStringLiteral("Select ItemInOut From ItemTable Where ItemNo = :A1"),
                        {{QStringLiteral("A1"), grid.text(row, salesOrderColumn(LineRole::Item)).trimmed()}})
                .toString()
                .trimmed();
        // The assembly mark always follows the item just entered, replacing an earlier mark.
        // Rebate and answer date below are filled only when empty, so values already in the row
        // survive a change of item.
        grid.setText(row, salesOrderColumn(LineRole::Assembled),
                     inOut == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N"));
        if (grid.text(row, salesOrderColumn(LineRole::Rebate)).trimmed().isEmpty())
            grid.setText(row, salesOrderColumn(LineRole::Rebate), QStringLiteral("N"));
        if (grid.text(row, salesOrderColumn(LineRole::NeedDate)).trimmed().isEmpty())
            grid.setText(row, salesOrderColumn(LineRole::NeedDate), SqlDate(login().BusinessDate));
        stockReminder(row);
    };
    // The reminder's result is not used here, so a shortage does not undo the typed quantity.
    lines()->config().afterQuantityEntry = [this](ui::LineGrid &, int row, double) { stockReminder(row); };
}

// ---------------------------------------------------------------- lookup boxes

void TFrmSalesSpeakfor::setUpLookups()
{
    db::Database &d = database();
    // The lookup leaves the record it found in m_foundPartner, and the closing step reads it from
    // there. The two therefore work as a pair, and the record is used only when found is true;
    // otherwise it may still be that of an earlier customer.
    documents::wireBox(
        this, DBEditEh1,
        [this](const QString &typed) {
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this,
                                          &m_foundPartner, customerKindCondition());
        },
        documents::partnerPicker(this, d, 2), [this](bool found) {
            // The customer's record supplies address, contact, phone and fax, and is also given
            // the salesperson and department boxes.
            if (found)
                documents::applyPartner(*this, m_foundPartner,
                                        {Edit3, edt_SalesSpeakforContact, edt_SalesSpeakforPhone, edt_SalesSpeakforFax},
                                        DBEditEh2, DBEditEh4);
        });
    // The department follows the salesperson when it is still empty.
    documents::wireBox(this, DBEditEh2, documents::personLookup(d, &m_personDept), documents::personPicker(this, d),
                       [this](bool found) {
                           // m_personDept is a member because the lookup writes through its
                           // address whenever a person is resolved, long after setUpLookups has
                           // returned. A local variable would be gone by then.
                           if (found)
                               documents::followPerson(DBEditEh4, m_personDept);
                       });
    documents::wireBox(this, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d));
    documents::wireBox(this, DBEditEh3, documents::warehouseLookup(d), documents::warehousePicker(this, d));
}

// ---------------------------------------------------------------- entry

void TFrmSalesSpeakfor::presetNewDocument()
{
    // Defaults for a new order come from the document settings. Warehouse and payment type are
    // left alone when their setting is empty.
    const DocumentSettings &s = settings();
    documents::presetPersonAndDept(s, DBEditEh2, DBEditEh4);
    if (!s.text(QStringLiteral("AutoDefaultWarehouse")).isEmpty())
        DBEditEh3->setRecord(s.text(QStringLiteral("AutoDefaultWarehouse")), s.text(QStringLiteral("WarehouseName")));
    if (!s.text(QStringLiteral("PaymentType")).isEmpty())
        Combobox1->setCurrentIndex(Combobox1->findText(s.text(QStringLiteral("PaymentType"))));
    // Set without a test: findText gives -1 for a name that is not in the list, and index -1
    // leaves the combo with no account chosen. readOrder then asks for an account as soon as an
    // advance is entered.
    ComboBox3->setCurrentIndex(ComboBox3->findText(s.text(QStringLiteral("DefaultAccountName"))));
}

// What remains after the discount, read from the boxes as shown: a total of 1000 with 优惠金额 50
// gives 950. The result is not floored, so a discount above the total gives a negative amount.
double TFrmSalesSpeakfor::payable() const
{
    return number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh5"));
}

double TFrmSalesSpeakfor::rebateTotal() const { return documents::rebateTotal(*this); }

// Untaxed total is total less tax, for example 1130 - 130 = 1000. Total and tax must already be up
// to date when this runs, since they are read back from their boxes.
void TFrmSalesSpeakfor::refreshDerivedTotals()
{
    setNumber(QStringLiteral("DBNumberEditEh6"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh3")));
    setNumber(QStringLiteral("DBNumberEditEh7"), rebateTotal());
}

void TFrmSalesSpeakfor::totalsRefreshed()
{
    refreshDerivedTotals();
    // Outside entry only the derived totals are refreshed. The advance is left as it is, so merely
    // showing a stored order does not change it.
    if (!inEntry())
        return;
    // The advance never exceeds what the customer pays; with AutoPayment it
    // follows its share of it.
    if (settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh4"),
                  payable() * settings().number(QStringLiteral("AutoPaymentRate")) / 100.0);
    else if (Money::fromDouble(number(QStringLiteral("DBNumberEditEh4"))).value_or(Money()) >
             Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money()) -
                 Money::fromDouble(number(QStringLiteral("DBNumberEditEh5"))).value_or(Money()))
        setNumber(QStringLiteral("DBNumberEditEh4"), std::max(0.0, payable()));
}

// Clears discount and advance along with the totals, since both were measured against lines that
// are gone.
void TFrmSalesSpeakfor::linesEmptied()
{
    for (const char *name : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh3", "DBNumberEditEh4",
                             "DBNumberEditEh5", "DBNumberEditEh6", "DBNumberEditEh7"})
        setNumber(QString::fromLatin1(name), 0);
}

// The base goes first because it fills total and tax, from which the untaxed total is worked out.
void TFrmSalesSpeakfor::LoadDocument()
{
    DocumentForm::LoadDocument();
    setNumber(QStringLiteral("DBNumberEditEh6"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh3")));
}

// Puts the whole payable amount into the advance; ignored when the form is not in entry, so a
// click cannot alter an order that is only being viewed.
void TFrmSalesSpeakfor::SpeedButton1Click()
{
    if (inEntry())
        setNumber(QStringLiteral("DBNumberEditEh4"), payable());
}

// Works on the discount, not on the total: the shared helper is given the name of the total's box
// to read and the 优惠金额 editor.
void TFrmSalesSpeakfor::SpeedButton2Click()
{
    if (inEntry())
        documents::cutFraction(*this, QStringLiteral("DBNumberEditEh2"), DBNumberEditEh5);
}

// Gives false without checking any stock when AutoStock is off. Otherwise the shared check
// decides, using the number of the warehouse chosen in the header.
bool TFrmSalesSpeakfor::stockReminder(int row)
{
    if (!settings().flag(QStringLiteral("AutoStock")))
        return false;
    // A lookup box keeps the record's number in its Hint while its text shows the name, so codes
    // are taken from Hint here and throughout readOrder.
    return documents::remindShortStock(*this, row, DBEditEh3->Hint().trimmed());
}

// ---------------------------------------------------------------- saving

bool TFrmSalesSpeakfor::refuseLine(const QString &text, int row, int col)
{
    // The message comes first and the cursor then lands on the offending cell. The result is false
    // in every case so that readOrder can refuse and return in one statement.
    ui::msgWarning(text, this);
    AGrid->moveToCell(row, col);
    AGrid->setFocus();
    return false;
}

// Fills h and lines and returns true only when every check has passed. After false the caller must
// ignore both, as lines may hold the rows read before the refused one. The adding flag marks a new
// order, which gets neither a number nor existing line ids.
bool TFrmSalesSpeakfor::readOrder(bool adding, OrderHeader &h, QList<OrderLine> &lines)
{
    db::Database &d = database();
    refreshDerivedTotals();

    // The checks, before anything is written.
    const QString customer = DBEditEh1->Hint().trimmed();
    // Tested against the database at saving as well as at lookup, because a loaded order may name
    // a customer who has been disabled since. The same goes for the person below.
    if (!documents::isActivePartner(d, customer, customerKindCondition()))
        return refuse(QStringLiteral("客户资料录入有误或当前客户已被停用，请您重新录入。"), DBEditEh1, true);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误或当前经办人已离职，请您重新录入。"), DBEditEh2);
    const std::optional<Money> free = readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh5"));
    if (!free)
        return false;
    // Zero is allowed and means no advance. A missing value ends the save here, which is why the
    // later uses of *advance and *free need no further test.
    const std::optional<Money> advance =
        readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh4"), QStringLiteral("预收款金额不可小于零！"));
    if (!advance)
        return false;
    // With a total of 1000.00 and a discount of 50.00, an advance of 950.00 passes and 950.01 is
    // refused. A nonzero advance also needs an account to go to.
    if (*advance != Money()) {
        // As shown, compared exactly: all the customer pays may come in advance.
        if (*advance > Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money()) - *free)
            return refuse(QStringLiteral("预收金额不可大于本单总额减优惠金额！"), DBNumberEditEh4);
        if (ComboBox3->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("您必需指定一个付款帐号！"), ComboBox3);
    } else {
        // Without an advance the account is cleared, so the header read further down does not
        // store an account that received nothing.
        ComboBox3->setCurrentIndex(-1);
    }
    // Empty rows at the end are dropped, but one row is always put back. Without it the loop below
    // would not run for an empty grid and an order without lines would pass; with it, the blank
    // item of row 0 is refused.
    AGrid->removeTrailingRows(1);
    if (AGrid->rowCount() == 0)
        AGrid->ensureRows(1);
    const LoginState &l = login();
    lines.clear();
    for (int row = 0; row < AGrid->rowCount(); ++row) {
        const QString item = AGrid->text(row, salesOrderColumn(LineRole::Item)).trimmed();
        // A blank item, an unknown one and one not marked 正常 are all refused. This holds for lines
        // of an existing order too, so changing it fails once one of its items has been disabled.
        if (item.isEmpty() ||
            !d.scalar(QStringLiteral("Select 1 From ItemTable where (EnabledFlag = '正常') and (ItemNo = :A1)"),
                      {{QStringLiteral("A1"), item}})
                 .isValid())
            return refuseLine(documents::unusableItemText(database(), item), row);
        OrderLine line;
        // Lines are renumbered from 1 in grid order at every save. The line's lasting identity is
        // estItm, not this number.
        line.itm = row + 1;
        line.itemNo = item;
        line.unit = AGrid->text(row, salesOrderColumn(LineRole::Unit)).trimmed();
        line.quantity = AGrid->number(row, salesOrderColumn(LineRole::Quantity)).value_or(0);
        // A line never orders less than it has delivered (the core tests
        // the stored quantity again inside its transaction).
        if (line.quantity + kEps < AGrid->number(row, salesOrderColumn(LineRole::Delivered)).value_or(0))
            return refuseLine(QStringLiteral("第【%1】项商品订购数量不可小于出库数量！").arg(row + 1), row,
                              salesOrderColumn(LineRole::Quantity));
        line.unitPrice = AGrid->number(row, salesOrderColumn(LineRole::UnitPrice)).value_or(0);
        line.discount = AGrid->number(row, salesOrderColumn(LineRole::Discount)).value_or(0);
        line.rate = AGrid->number(row, salesOrderColumn(LineRole::TaxRate)).value_or(0);
        // The typed date is normalised before parsing. An empty or unreadable one gives an invalid
        // date and is quietly replaced by the login's business date, so no line goes out without a
        // date.
        line.needDate = QDate::fromString(
            ui::LineGrid::normalizeDate(AGrid->text(row, salesOrderColumn(LineRole::NeedDate)).trimmed()),
            QStringLiteral("yyyy-MM-dd"));
        if (!line.needDate.isValid())
            line.needDate = l.BusinessDate;
        bool ok = false;
        const int estItm = AGrid->text(row, salesOrderColumn(LineRole::EstimateLine)).trimmed().toInt(&ok);
        // The line id is passed on only when an existing order is changed and the cell holds a
        // number. Lines added during the change have none, and for a new order any id in the grid
        // is ignored.
        if (!adding && ok)
            line.estItm = estItm;
        line.customerOrderNo = AGrid->text(row, salesOrderColumn(LineRole::CustomerOrder));
        // Whatever isYesMark accepts is stored as Y and anything else, including an empty cell, as
        // N; the assembly mark below is treated alike.
        line.rebate =
            isYesMark(AGrid->text(row, salesOrderColumn(LineRole::Rebate))) ? QStringLiteral("Y") : QStringLiteral("N");
        line.itemInOut = isYesMark(AGrid->text(row, salesOrderColumn(LineRole::Assembled))) ? QStringLiteral("Y")
                                                                                            : QStringLiteral("N");
        line.note = AGrid->text(row, salesOrderColumn(LineRole::Note));
        lines << line;
    }

    // An empty number marks an order that has not been numbered yet; a change keeps the number of
    // the order on screen.
    h.number = adding ? QString() : currentNumber();
    h.date = DateTimePicker1->date();
    h.customerNo = customer;
    h.userNo = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.otherNo = Edit2->text();
    h.address = Edit3->text();
    h.contact = edt_SalesSpeakforContact->text();
    h.phone = edt_SalesSpeakforPhone->text();
    h.fax = edt_SalesSpeakforFax->text();
    h.warehouseNo = DBEditEh3->Hint().trimmed();
    h.invoiceType = ComboBox2->currentText();
    h.paymentType = Combobox1->currentText();
    h.accountName = ComboBox3->currentText();
    const std::optional<Money> freePrice = readMoney(QStringLiteral("DBNumberEditEh5"));
    if (!freePrice)
        return false;
    h.prepayment = *advance;
    h.freePrice = *freePrice;
    h.note = Edit4->text();
    return true;
}

// Makes the form available under its screen name and attaches the quotation picker to the same
// name. The two names must agree, or the picker is not tied to this screen.
void registerFrmSalesSpeakfor(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmSalesSpeakfor"), QStringLiteral("TFrmSalesSpeakfor"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmSalesSpeakfor(parent); }});
    // 选单 of the sales order: quotation lines.
    documents::DocumentForm::installSourcePicker(screens,
        QStringLiteral("FrmSalesSpeakfor"), [](documents::DocumentForm &form) { return TFrmSelectQuotation::pickInto(form); });
}

}  // namespace kelvo::sales

#include "moc_frmsalesspeakfor.cpp"
