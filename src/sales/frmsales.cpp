/*
 * Runs the sales delivery form on the document form frame: the static configuration functions
 * describe header, bottom panel and line grid, and the constructor passes them to DocumentForm and
 * fetches the resulting editors by component name. Chained lookup boxes fill the header, and a
 * chosen customer brings address fields and balances. Totals, receipt and discount live in the
 * bottom number fields, which the money methods read and write by name. A save goes through
 * checkHeader, readLines and header in that order, and the first refusal ends it before anything
 * reaches the sales service. Row versions of the source orders travel beside the document as a
 * widget property until a clear or a completed save drops them.
 */
#include "sales/frmsales.h"

#include "sales/frmselectsalesspeakfor.h"
#include "sales/registersales.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "core/salesaudit.h"
#include "core/rowversion.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace kelvo::sales {

using documents::auditedStatus;
using documents::comboRow;
using documents::customerKindCondition;
using documents::FieldKind;
using documents::fieldRow;
using documents::FieldSpec;
using documents::isYesMark;
using documents::kMoneyEps;
using documents::NumberFormat;
using documents::numberRow;

namespace {

// The delivery's line cells by their roles in the kind's role map.
int salesColumn(LineRole role) { return describedKind(QStringLiteral("FrmSales")).lineRoles.column(role); }

}  // namespace

int TFrmSales::column(LineRole role) { return salesColumn(role); }

QString TFrmSales::tipText() { return documents::DocumentLines::defaultHint(); }

documents::DocumentLinesConfig TFrmSales::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSales"));
    // Two role maps are at work: this one yields the database field name of a role, while
    // salesColumn yields the position of a cell in the grid. The field names feed the column
    // descriptions, the positions feed the rules further down.
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentLinesConfig c;
    c.positiveQuantity = true;
    documents::salesLineRules(c, QStringLiteral("此商品已存在出库单明细中，请您重新录入。"),
                              salesColumn(LineRole::Rebate));
    // formConfig passes the same ten fields in the same order to itemGrid, so a column added,
    // moved or removed here has to change there too. The four columns with true in the fifth place
    // are the extra ones that entryColumns lists as well.
    c.extraColumns = {
        LineColumn{field(ColumnRole::LineSourceNo), QStringLiteral("订购单号"), LineColumnType::Text, 0, false, 64},
        LineColumn{field(ColumnRole::LineSourceLine), QStringLiteral("订购项次"), LineColumnType::Text, 0, false, 64},
        LineColumn{field(ColumnRole::LineCustomerOrder), QStringLiteral("客户订单"), LineColumnType::Text, 0, true, 64},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 64},
        LineColumn{field(ColumnRole::LineSettledQuantity), QStringLiteral("对帐数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 64},
        LineColumn{field(ColumnRole::LineSettledNo), QStringLiteral("对帐单号"), LineColumnType::Text, 0, false, 64},
        LineColumn{field(ColumnRole::LineRebate), QStringLiteral("返利"), LineColumnType::YesNo, 0, true, 64},
        LineColumn{field(ColumnRole::LineAssembled), QStringLiteral("拆组"), LineColumnType::YesNo, 0, true, 64},
        LineColumn{field(ColumnRole::LineAssemblyNo), QStringLiteral("拆组单号"), LineColumnType::Text, 0, false, 64},
        LineColumn{field(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 64},
    };
    // Order number, order line, statement fields and assembly number are left out of the entry
    // cells: they tie the line to other documents.
    c.entryColumns = describedKind(QStringLiteral("FrmSales")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::CustomerOrder, LineRole::Rebate,
                                     LineRole::Assembled, LineRole::Note});
    // A line drawn from an order keeps its item and unit; a line on a
    // statement keeps its item, unit, quantity and prices too.
    c.sourceLinkColumn = salesColumn(LineRole::SourceNo);
    c.sourceLockedColumns = describedKind(QStringLiteral("FrmSales")).lineRoles.columnsOf({LineRole::Item, LineRole::Unit});
    c.statementLinkColumn = salesColumn(LineRole::StatementNo);
    c.statementLockedColumns = describedKind(QStringLiteral("FrmSales")).lineRoles
                                   .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                               LineRole::Discount, LineRole::TaxRate});
    c.statementDeleteRefusal = QStringLiteral("当前明细已对过帐，无法进行删除");
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false}, {8, false},  {12, true},
                   {13, true},  {14, false}, {16, false}, {17, false}, {18, true}, {19, false}, {20, false},
                   {21, false}, {22, true},  {23, true},  {24, false}, {25, true}};
    // Order number and order line are cleared as a pair. An imported line that kept them would
    // still count as drawn from an order, with item and unit locked, and readLines would send the
    // old link with the save.
    c.importClearedColumns = {salesColumn(LineRole::SourceNo), salesColumn(LineRole::SourceLine)};
    c.modelessPickerOnKey = true;
    c.openColumns = {{salesColumn(LineRole::AssemblyNo), QStringLiteral("FrmInOutStocks")}};
    return c;
}

documents::DocumentFormConfig TFrmSales::formConfig()
{
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSales"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    c.header = documents::goodsHeaderFields(kind, QStringLiteral("Sales"), QStringLiteral("销售日期"),
                                            QStringLiteral("销售单号"), QStringLiteral("交货地点"));
    // The shared header fields spell this combo with a small b, while the constructor looks it up
    // as ComboBox1 and the comparison is case-sensitive. The next entry is renamed as well,
    // because the focus chain refers to fields by name and would otherwise point at a name that no
    // longer exists.
    for (FieldSpec &f : c.header) {
        if (f.name == QLatin1String("Combobox1"))
            f.name = QStringLiteral("ComboBox1");
        if (f.next == QLatin1String("Combobox1"))
            f.next = QStringLiteral("ComboBox1");
    }
    // Fields given without a column are filled by the form: the two balances by showBalances, the
    // untaxed total DBNumberEditEh6 as total minus tax, and CheckBox1 from the stored payment
    // amount. The last argument of an entry names the field that follows it, so payment type leads
    // to discount, then to account, then to the received amount.
    c.bottom = {
        numberRow(QStringLiteral("edt_YSK"), QStringLiteral("预收款"), FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("edt_ISK"), QStringLiteral("应收款"), FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalQuantity), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalTax)),
        numberRow(QStringLiteral("DBNumberEditEh6"), QStringLiteral("未税总额"), FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
        numberRow(QStringLiteral("DBNumberEditEh7"), QStringLiteral("返利金额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalRebate)),
        fieldRow(QStringLiteral("CheckBox1"), QStringLiteral("审核时收款"), FieldKind::Check),
        comboRow(QStringLiteral("ComboBox2"), QStringLiteral("收款方式"), field(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("DBNumberEditEh5")),
        numberRow(QStringLiteral("DBNumberEditEh5"), QStringLiteral("优惠金额"), FieldKind::CalcNumber,
                  field(ColumnRole::FreePrice), QStringLiteral("ComboBox3")),
        fieldRow(QStringLiteral("SpeedButton2"), QStringLiteral("去零头"), FieldKind::Button),
        comboRow(QStringLiteral("ComboBox3"), QStringLiteral("收款帐号"), field(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh3")),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("收款金额"), FieldKind::CalcNumber,
                  field(ColumnRole::PaymentAmount)),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("全收"), FieldKind::Button),
        fieldRow(QStringLiteral("edt_SalesWorkUser"), QStringLiteral("制 单 人"), FieldKind::FixedText,
                 field(ColumnRole::WorkPersonName), field(ColumnRole::WorkPerson)),
        comboRow(QStringLiteral("edt_SalesCarType"), QStringLiteral("送货车号"), field(ColumnRole::CarType),
                 QStringLiteral("SalesCarTypeTable"), QStringLiteral("SalesCarType"),
                 QStringLiteral("edt_SalesSHPerson")),
        fieldRow(QStringLiteral("edt_SalesSHPerson"), QStringLiteral("送货人"), FieldKind::Lookup,
                 QStringLiteral("SalesSHPersonName"), field(ColumnRole::Deliverer),
                 QStringLiteral("edt_SalesDHPerson")),
        fieldRow(QStringLiteral("edt_SalesDHPerson"), QStringLiteral("点货人"), FieldKind::Lookup,
                 QStringLiteral("SalesDHPersonName"), field(ColumnRole::Checker)),
    };
    c.headerColumns = 4;
    c.bottomColumns = 7;

    // The field names follow the order of extraColumns in linesConfig, from order number to note.
    c.grids = {documents::itemGrid(
        describedKind(QStringLiteral("FrmSales")).pickerKind, linesConfig(),
        {field(ColumnRole::LineSourceNo), field(ColumnRole::LineSourceLine), field(ColumnRole::LineCustomerOrder),
         QStringLiteral("EstItm"), field(ColumnRole::LineSettledQuantity), field(ColumnRole::LineSettledNo),
         field(ColumnRole::LineRebate), field(ColumnRole::LineAssembled), field(ColumnRole::LineAssemblyNo),
         field(ColumnRole::LineNote)})};
    // Quantity and amount take their field names from the document description. The assignments
    // index grids[0], so they have to come after the grid list is filled.
    c.grids[0].columns[salesColumn(LineRole::Quantity)] = kind.quantityColumn;
    c.grids[0].columns[salesColumn(LineRole::Amount)] = kind.amountColumn;

    documents::partnerDocumentRoles(c, QStringLiteral("edt_SalesWorkUser"), QStringLiteral("DBNumberEditEh4"), true);
    c.endDateFields = {QStringLiteral("edt_EndDate")};
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    c.editRefusals = {{auditedStatus(), QStringLiteral("当前单据已被审核，您无法进行修改作业。")}};
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    c.tipText = tipText();
    return c;
}

// The base class receives the finished configuration first, so the editors can be fetched by name
// in the body. The pointers must be set before setUpLookups and the signal connections, which
// dereference them. A name changed in the configuration has to change in the matching fetch as
// well.
TFrmSales::TFrmSales(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmSales")), formConfig(), parent, db)
{
    setCommands(salesService());
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    edt_EndDate = dateEdit(QStringLiteral("edt_EndDate"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    Edit5 = lineEdit(QStringLiteral("Edit5"));
    edt_SalesAddress = lineEdit(QStringLiteral("edt_SalesAddress"));
    edt_SalesContact = lineEdit(QStringLiteral("edt_SalesContact"));
    edt_SalesPhone = lineEdit(QStringLiteral("edt_SalesPhone"));
    edt_SalesFax = lineEdit(QStringLiteral("edt_SalesFax"));
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    CheckBox1 = checkBox(QStringLiteral("CheckBox1"));
    ComboBox2 = combo(QStringLiteral("ComboBox2"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    SpeedButton2 = button(QStringLiteral("SpeedButton2"));
    ComboBox3 = combo(QStringLiteral("ComboBox3"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    edt_SalesWorkUser = lineEdit(QStringLiteral("edt_SalesWorkUser"));
    edt_SalesCarType = combo(QStringLiteral("edt_SalesCarType"));
    edt_SalesSHPerson = lookup(QStringLiteral("edt_SalesSHPerson"));
    edt_SalesDHPerson = lookup(QStringLiteral("edt_SalesDHPerson"));
    edt_YSK = lineEdit(QStringLiteral("edt_YSK"));
    edt_ISK = lineEdit(QStringLiteral("edt_ISK"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh6 = lineEdit(QStringLiteral("DBNumberEditEh6"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh7 = lineEdit(QStringLiteral("DBNumberEditEh7"));
    setUpLookups();

    documents::wireMoneyPanel(*this, {CheckBox1, ComboBox3, DBNumberEditEh3});
    connect(DBNumberEditEh5, &QLineEdit::editingFinished, this,
            [this] { documents::zeroWhenEmpty(*this, DBNumberEditEh5); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });

    // An entered item brings its assembly mark, then the stock reminder; a
    // typed quantity reminds again.
    lines()->config().afterItemEntry = [this](ui::LineGrid &grid, int row) {
        // An item that is not found gives an invalid value and so an empty text, which ends as "N"
        // below; only "是" becomes "Y".
        const QString inOut =
            database()
                .scalar(QStringLiteral("Select ItemInOut From ItemTable Where ItemNo = :A1"),
                        {{QStringLiteral("A1"), grid.text(row, salesColumn(LineRole::Item)).trimmed()}})
                .toString()
                .trimmed();
        // The assembly mark is rewritten on every item entry, because it belongs to the item:
        // replacing an assembled item by a plain one turns "Y" back to "N".
        grid.setText(row, salesColumn(LineRole::Assembled),
                     inOut == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N"));
        // The rebate mark is the user's choice, so it is only filled when blank. A "Y" already in
        // the row survives a change of item.
        if (grid.text(row, salesColumn(LineRole::Rebate)).trimmed().isEmpty())
            grid.setText(row, salesColumn(LineRole::Rebate), QStringLiteral("N"));
        stockReminder(row);
    };
    // The typed quantity is not passed on; the reminder is given the row only.
    lines()->config().afterQuantityEntry = [this](ui::LineGrid &, int row, double) { stockReminder(row); };
}

// ---------------------------------------------------------------- lookup boxes

void TFrmSales::setUpLookups()
{
    // A wrong number typed over the customer is refused; the customer stays.
    DBEditEh1->setKeepsRecord(QStringLiteral("客户资料录入有误或当前客户已停用。"));
    db::Database &d = database();
    // The lookup leaves the partner row it chose in m_foundPartner, and the closing callback reads
    // it from there, so the two must use the same member. The customer condition in the lookup is
    // the one checkHeader applies again before a save.
    documents::wireChainedBox(
        this, m_picks, DBEditEh1,
        [this](const QString &typed) {
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this, &m_foundPartner,
                                          customerKindCondition());
        },
        documents::partnerPicker(this, d, 2), DBEditEh2,
        [this](bool found) {
            if (found) {
                choosePartner(m_foundPartner);
            } else {
                // Without a customer the balances go to zero, so figures of the previous one do
                // not stay beside an unresolved entry.
                setNumber(QStringLiteral("edt_YSK"), 0);
                setNumber(QStringLiteral("edt_ISK"), 0);
            }
        });
    // The department follows the person when it is still empty.
    documents::wireChainedBox(this, m_picks, DBEditEh2, documents::personLookup(d, &m_personDept),
                              documents::personPicker(this, d), DBEditEh3, [this](bool found) {
                                  // m_personDept is the target handed to this box's own lookup, so
                                  // it is only meaningful when that lookup succeeded.
                                  if (found)
                                      documents::followPerson(DBEditEh4, m_personDept);
                              });
    documents::wireChainedBox(this, m_picks, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d),
                              edt_SalesAddress);
    documents::wireChainedBox(this, m_picks, DBEditEh3, documents::warehouseLookup(d),
                              documents::warehousePicker(this, d), ComboBox1);
    // The deliverer and the checker share m_otherDept as a throwaway target. Pointing them at
    // m_personDept would overwrite the salesperson's department that followPerson uses.
    documents::wireChainedBox(this, m_picks, edt_SalesSHPerson, documents::personLookup(d, &m_otherDept),
                              documents::personPicker(this, d), edt_SalesDHPerson);
    // The box names itself as its successor, which ends the picker chain here.
    documents::wireChainedBox(this, m_picks, edt_SalesDHPerson, documents::personLookup(d, &m_otherDept),
                              documents::personPicker(this, d), edt_SalesDHPerson);
}

void TFrmSales::choosePartner(const QSqlRecord &partner)
{
    // A record without fields means no partner was chosen; the address, person, department and
    // balances then stay as they are.
    if (partner.isEmpty())
        return;
    documents::applyPartner(*this, partner, {edt_SalesAddress, edt_SalesContact, edt_SalesPhone, edt_SalesFax},
                            DBEditEh2, DBEditEh4);
    showBalances(partner.value(QStringLiteral("CustomerNo")).toString());
}

void TFrmSales::showBalances(const QString &customerNo)
{
    documents::showPartnerBalances(*this, customerNo, QStringLiteral("预收款"), QStringLiteral("应收款"));
}

// ---------------------------------------------------------------- documents

void TFrmSales::ClearDocument()
{
    DocumentForm::ClearDocument();
    // A new or absent delivery: the status with a half-width colon.
    Label19->setText(QStringLiteral("审核状态:未审核"));
    // The kept order versions belong to the document just cleared. Left in place, they would go
    // along with the save of the next delivery.
    setProperty(kOrderRowVersionsProperty, QVariant());
}

void TFrmSales::LoadDocument()
{
    // The base fills the editors from the record first; the steps below read the total, the tax
    // and the customer number from those editors.
    DocumentForm::LoadDocument();
    const QSqlRecord r = currentRecord();
    // The check box has no column of its own. It is ticked when the stored payment differs from
    // zero by more than the tolerance, so -50 ticks it as well as 50, and a null amount, read as
    // 0, leaves it clear.
    CheckBox1->setChecked(std::fabs(value(r, kind().columns.column(ColumnRole::PaymentAmount)).toDouble()) > kMoneyEps);
    // The untaxed total is not stored but derived: a total of 1130 with 130 tax shows 1000.
    setNumber(QStringLiteral("DBNumberEditEh6"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh4")));
    // The hint of a lookup box carries the record's number, while its text is what the user sees.
    // The same reading is used for customer, persons, department and warehouse throughout the
    // save.
    const QString customer = DBEditEh1->Hint().trimmed();
    if (!customer.isEmpty())
        showBalances(customer);
}

void TFrmSales::LockEditors(bool lock)
{
    DocumentForm::LockEditors(lock);
    // Focus moves to the customer only when the editors open with AddMode 0; header treats AddMode
    // 1 as a new document. Locking leaves the focus alone.
    if (!lock && AddMode == 0) {
        DBEditEh1->setFocus();
        DBEditEh1->selectAll();
    }
}

void TFrmSales::presetNewDocument()
{
    const DocumentSettings &s = settings();
    documents::presetPersonAndDept(s, DBEditEh2, DBEditEh4);
    // The number and the name are set together: checkHeader and the stock reminder work with the
    // number, the box displays the name. Without a default the warehouse is left as it was.
    if (!s.text(QStringLiteral("DefaultWarehouse")).isEmpty())
        DBEditEh3->setRecord(s.text(QStringLiteral("DefaultWarehouse")), s.text(QStringLiteral("WarehouseName")));
    CheckBox1->setChecked(s.flag(QStringLiteral("AutoPayment")));
    // An account name that is not in the list gives -1, which leaves the combo without a
    // selection. If the receipt is ticked, checkHeader then insists on an account before the save.
    ComboBox3->setCurrentIndex(ComboBox3->findText(s.text(QStringLiteral("DefaultAccountName"))));
}

// What the customer still has to pay after the discount: a total of 1130 with a discount of 30
// gives 1100. It works on the displayed fields, so it follows an edited discount only when called
// again.
double TFrmSales::payable() const
{
    return number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh5"));
}

double TFrmSales::rebateTotal() const { return documents::rebateTotal(*this); }

// Recomputes the two figures that follow from others: untaxed total from total and tax, rebate
// from the marked lines. The total and the tax must be up to date before the call.
void TFrmSales::refreshDerivedTotals()
{
    setNumber(QStringLiteral("DBNumberEditEh6"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh4")));
    setNumber(QStringLiteral("DBNumberEditEh7"), rebateTotal());
}

void TFrmSales::totalsRefreshed()
{
    refreshDerivedTotals();
    // The received amount follows the total only during entry; browsing a stored delivery must not
    // replace its saved payment. With automatic payment, a total of 500 and a discount of 20 set
    // it to 480, also over an amount typed earlier.
    if (inEntry() && settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh3"), payable());
}

void TFrmSales::linesEmptied()
{
    // Zeroes the totals that come from the lines. The discount is not one of them and keeps its
    // value.
    for (const char *name :
         {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh4", "DBNumberEditEh6", "DBNumberEditEh7"})
        setNumber(QString::fromLatin1(name), 0);
    if (settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh3"), 0);
}

// ---------------------------------------------------------------- money panel

void TFrmSales::SpeedButton1Click()
{
    // The guard keeps the button from altering the amount of a delivery that is only being viewed.
    if (inEntry())
        setNumber(QStringLiteral("DBNumberEditEh3"), payable());
}

void TFrmSales::SpeedButton2Click()
{
    if (inEntry())
        documents::cutFraction(*this, QStringLiteral("DBNumberEditEh2"), DBNumberEditEh5);
}

// ---------------------------------------------------------------- stock reminder

bool TFrmSales::stockReminder(int row)
{
    // Without a settings row the reminder is on.
    if (settings().hasRow() && !settings().flag(QStringLiteral("AutoStock")))
        return false;
    // The warehouse of the header goes along, so its box should be filled before the lines for the
    // reminder to have a warehouse to work with.
    return documents::remindShortStock(*this, row, DBEditEh3->Hint().trimmed());
}

// ---------------------------------------------------------------- saving

std::optional<SalesHeader> TFrmSales::header()
{
    SalesHeader h;
    // A new delivery goes out without a number, even if Edit1 shows one. Only a change identifies
    // its document by the text of that field.
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    h.customerNo = DBEditEh1->Hint().trimmed();
    h.address = edt_SalesAddress->text();
    h.contact = edt_SalesContact->text();
    h.phone = edt_SalesPhone->text();
    h.fax = edt_SalesFax->text();
    h.userNo = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.warehouseNo = DBEditEh3->Hint().trimmed();
    h.invoiceType = ComboBox1->currentText();
    h.invoiceNo = Edit2->text();
    h.otherNo = Edit3->text();
    h.summary = Edit5->text();
    h.note = Edit4->text();
    h.paymentType = ComboBox2->currentText();
    h.paymentAccount = ComboBox3->currentText();
    // An amount that cannot be read stops the whole header with an empty result, so no half-filled
    // header reaches the service.
    const std::optional<Money> freePrice = readMoney(QStringLiteral("DBNumberEditEh5"));
    if (!freePrice)
        return std::nullopt;
    h.freePrice = *freePrice;
    // With the box clear the amount field is not read at all and paymentPrice keeps its initial
    // value. Payment type and account are taken over either way.
    if (CheckBox1->isChecked()) {
        const std::optional<Money> paymentPrice = readMoney(QStringLiteral("DBNumberEditEh3"));
        if (!paymentPrice)
            return std::nullopt;
        h.paymentPrice = *paymentPrice;
    }
    h.endDate = edt_EndDate->date();
    h.carType = edt_SalesCarType->currentText();
    h.shPerson = edt_SalesSHPerson->Hint().trimmed();
    h.dhPerson = edt_SalesDHPerson->Hint().trimmed();
    return h;
}

QMap<QString, QString> TFrmSales::orderVersions() const
{
    QMap<QString, QString> out;
    // A property that is unset or was reset gives an empty map, so a delivery without kept order
    // versions simply passes none.
    const QVariantMap kept = property(kOrderRowVersionsProperty).toMap();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// Checks run in the order customer, salesperson, warehouse, discount, receipt, and stop at the
// first refusal, with the focus on the field concerned where one is given. The records are looked
// up again because a customer may have been disabled or a person may have left since they were
// chosen.
bool TFrmSales::checkHeader()
{
    db::Database &d = database();
    const QString customer = DBEditEh1->Hint().trimmed();
    if (customer.isEmpty() || !documents::isActivePartner(d, customer, customerKindCondition()))
        return refuse(QStringLiteral("客户资料录入有误或当前客户已停用。"), DBEditEh1);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误或当前经办人已离职。"), DBEditEh2);
    if (!documents::isWarehouse(d, DBEditEh3->Hint().trimmed()))
        return refuse(QStringLiteral("仓库资料录入有误，请您重新录入。"), DBEditEh3);
    if (!readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh5")))
        return false;
    if (CheckBox1->isChecked()) {
        if (ComboBox3->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("收款帐号不可为空。"), ComboBox3);
        const std::optional<Money> received = readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh3"));
        if (!received)
            return false;
        // Zero passes the not-below-zero reading, but a ticked receipt needs a real amount.
        if (*received == Money())
            return refuse(QStringLiteral("收款金额录入有误，请您重新录入。"), DBNumberEditEh3);
        // As shown, compared exactly: all that is open may be received.
        const Money open = Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money()) -
                           Money::fromDouble(number(QStringLiteral("DBNumberEditEh5"))).value_or(Money());
        // With a total of 1130 and a discount of 30, exactly 1100 is accepted and 1100.01 refused.
        // A total that cannot be turned into money counts as zero, so a positive receipt against
        // it is refused unless the discount is negative, which was ruled out above.
        if (*received > open)
            return refuse(QStringLiteral("收款金额不可大于本单总额减优惠金额，请您重新录入。"), DBNumberEditEh3, true);
        // Lines already on a statement rule out a receipt at audit, but not the save itself: with
        // the box cleared this check is skipped. No field is at fault, so none gets the focus.
        if (anyStatementLine())
            return refuse(QStringLiteral("当前单据已产生过对帐单，无法在审核时收取帐款。"), nullptr);
    }
    return true;
}

std::optional<QList<SalesLine>> TFrmSales::readLines(bool isNew)
{
    ui::LineGrid *g = AGrid;
    db::Database &d = database();
    const int itemColumn = salesColumn(LineRole::Item);
    g->removeTrailingRows(itemColumn);
    // At least one row is visited even in an empty grid. Its blank item is then refused below,
    // which is what keeps a delivery without lines from being saved.
    const int n = qMax(1, g->usedRows(itemColumn));
    QList<SalesLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, itemColumn).trimmed();
        // The blank test comes first and spares the query. Trailing rows are already gone, so a
        // blank item here is a gap between lines or the empty grid, and it is refused like an
        // unknown or disabled item.
        if (item.isEmpty() ||
            !d.scalar(QStringLiteral("Select 1 From ItemTable where (ItemNo = :A1) and (EnabledFlag = '正常')"),
                      {{QStringLiteral("A1"), item}})
                 .isValid()) {
            refuseAt(documents::unusableItemText(database(), item), r, itemColumn);
            return std::nullopt;
        }
        SalesLine l;
        // Line numbers come from the grid position, starting at 1, so they are gapless after rows
        // were removed. The line's lasting identity is estItm, read further down.
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, salesColumn(LineRole::Unit)).trimmed();
        // Numbers as the grid reads them; a cell that is no number refuses the save.
        if (!readLineNumbers(r, {{salesColumn(LineRole::Quantity), &l.quantity},
                                 {salesColumn(LineRole::UnitPrice), &l.unitPrice},
                                 {salesColumn(LineRole::Discount), &l.discount},
                                 {salesColumn(LineRole::TaxRate), &l.rate}}))
            return std::nullopt;
        // Unlike the numbers above, a statement quantity that is blank or unreadable counts as 0
        // and does not stop the save.
        l.apQuantity = g->number(r, salesColumn(LineRole::StatementQuantity)).value_or(0);
        l.apNo = g->text(r, salesColumn(LineRole::StatementNo)).trimmed();
        l.speakforNo = g->text(r, salesColumn(LineRole::SourceNo)).trimmed();
        // The order line's id (an order's line) and this line's own id
        // (kept by a change; a new delivery numbers its lines afresh).
        if (!readLineIds(r, {{salesColumn(LineRole::SourceLine), &l.speakforItm}}) ||
            (!isNew && !readLineIds(r, {{salesColumn(LineRole::EstimateLine), &l.estItm}})))
            return std::nullopt;
        l.customerOrderNo = g->text(r, salesColumn(LineRole::CustomerOrder));
        l.rebate = isYesMark(g->text(r, salesColumn(LineRole::Rebate)));
        l.assemble = isYesMark(g->text(r, salesColumn(LineRole::Assembled)));
        l.assemblyNo = g->text(r, salesColumn(LineRole::AssemblyNo)).trimmed();
        l.note = g->text(r, salesColumn(LineRole::Note));
        // When deliveries must come from orders, a single line without an order number refuses the
        // whole save. The message counts from 1, so grid row 0 is named as item 1.
        if (login().MustSalesSpeakfor && l.speakforNo.isEmpty()) {
            refuseAt(QStringLiteral("第【%1】项商品未指定销售订单号！").arg(r + 1), r, salesColumn(LineRole::SourceNo));
            return std::nullopt;
        }
        lines << l;
    }
    return lines;
}

void TFrmSales::endEditing()
{
    // The base has to finish the open editing first, since that can still change a cell; only then
    // do the untaxed and rebate totals match the lines.
    DocumentForm::endEditing();
    refreshDerivedTotals();
}

documents::DocumentForm::SaveWrite TFrmSales::prepareSave(bool isNew)
{
    // An empty result tells the frame there is nothing to save. The header is checked before the
    // lines and read last, so the optionals are known to hold values when they are moved into the
    // service call.
    if (!checkHeader())
        return {};
    std::optional<QList<SalesLine>> lines = readLines(isNew);
    if (!lines)
        return {};
    std::optional<SalesHeader> h = header();
    if (!h)
        return {};
    return serviceSave(salesService(), isNew, std::move(*h), std::move(*lines), orderVersions());
}

// The versions were meant for the save that has just gone through; the next one must not be
// compared with them.
void TFrmSales::stored() { setProperty(kOrderRowVersionsProperty, QVariant()); }

// ---------------------------------------------------------------- audit

documents::DocumentForm::Write TFrmSales::prepareAudit(const QString &number)
{
    // The advance question comes before the transaction; the audit reads
    // again inside it what is left of the advance.
    bool writeOff = false;
    // Without an advance order no question is asked and writeOff stays false.
    const QString advanceOrder = salesAdvanceOrder(database(), number);
    if (!advanceOrder.isEmpty())
        writeOff = ui::msgQuestion(salesAdvanceQuestion(advanceOrder), this);
    // Number, status and answer are copied into the returned function, which runs later and must
    // not depend on what the form shows by then. It works on the connection it is given, not on
    // the form's own.
    const QString seen = LoadedEditFlag;
    return [number, seen, writeOff](db::Database &db) {
        auditSales(db, number, seen, writeOff, SalesAuditOptions::fromLogin(login()));
    };
}

// ---------------------------------------------------------------- printing

QString TFrmSales::reportView() const
{
    // The view and the sort order in reportSort switch on the same setting and have to stay
    // paired: the sort for RSales1 also names RItm.
    return login().SalesItemInOut ? QStringLiteral("RSales1") : QStringLiteral("RSales");
}

QString TFrmSales::reportSort() const
{
    return login().SalesItemInOut ? QStringLiteral("SalesNo,Itm,RItm") : QStringLiteral("SalesNo,Itm");
}

void registerFrmSales(ui::ScreenRegistry &screens)
{
    // The first name is the key under which the constructor requests the document description. The
    // screen is created with its parent alone and takes the constructor's default for the
    // database.
    screens.add({QStringLiteral("FrmSales"), QStringLiteral("TFrmSales"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmSales(parent); }});
}

}  // namespace kelvo::sales

#include "moc_frmsales.cpp"
