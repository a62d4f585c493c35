/*
 * Runs the entry form for sales returns: goods a customer sends back, either typed line by line or
 * drawn from a delivery, with an optional refund at audit. formConfig and linesConfig describe the
 * boxes and the line grid, the frame builds them, and the constructor fetches them by name and
 * wires them. Lookup boxes keep the chosen record's number in Hint() and show readable text, so
 * checks and saving read Hint(). On a save, endEditing settles what is still open; then
 * prepareSave runs checkHeader, readLines, overReturnQuestion and header in that order and gives
 * the result to salesBackoutService. Grid cells outside the nine item texts are reached through
 * LineRole, so their positions come from the kind's role map.
 */
#include "sales/frmsalesbackout.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "core/salesreturnaudit.h"
#include "core/stockposting.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "sales/registersales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSqlQuery>
#include <cmath>

namespace kelvo::sales {

using documents::auditedStatus;
using documents::changedElsewhereText;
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

// The sales return's line cells by their roles in the kind's role map.
int salesReturnColumn(LineRole role) { return describedKind(QStringLiteral("FrmSalesBackout")).lineRoles.column(role); }

}  // namespace

int TFrmSalesBackout::column(LineRole role) { return salesReturnColumn(role); }

// Describes the line grid: which columns follow the item columns, which take entry, and which lock
// once a line is linked to a delivery or a statement. formConfig passes the result on to itemGrid,
// so the grid's stored columns must agree with what is set here.
documents::DocumentLinesConfig TFrmSalesBackout::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSalesBackout"));
    // field() gives the name of a database column for a ColumnRole, while salesReturnColumn()
    // gives a position in the grid for a LineRole. The two are not interchangeable, though both
    // are used side by side below.
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentLinesConfig c;
    c.positiveQuantity = true;
    documents::salesLineRules(c, QStringLiteral("此商品已存在出库单明细中，请您重新录入。"),
                              salesReturnColumn(LineRole::Rebate));
    // The order of these six columns matters, because formConfig lists their database names again
    // in the same order for itemGrid. A column added, removed or moved here needs the same change
    // there, or cells and stored fields no longer match. Only the rebate mark and the note are set
    // up with true, and they are also the only two of the six among the entry columns.
    c.extraColumns = {
        LineColumn{field(ColumnRole::LineSourceNo), QStringLiteral("销售单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 100},
        LineColumn{field(ColumnRole::LineSettledQuantity), QStringLiteral("对帐数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 100},
        LineColumn{field(ColumnRole::LineSettledNo), QStringLiteral("对帐单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{field(ColumnRole::LineRebate), QStringLiteral("返利"), LineColumnType::YesNo, 0, true, 100},
        LineColumn{field(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0, true,
                   100},
    };
    c.entryColumns = describedKind(QStringLiteral("FrmSalesBackout")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::Rebate, LineRole::Note});
    // A line drawn from a delivery keeps its item and unit; a line on a
    // statement keeps its item, unit, quantity and prices too.
    c.sourceLinkColumn = salesReturnColumn(LineRole::SourceNo);
    c.sourceLockedColumns = describedKind(QStringLiteral("FrmSalesBackout")).lineRoles.columnsOf({LineRole::Item, LineRole::Unit});
    c.statementLinkColumn = salesReturnColumn(LineRole::StatementNo);
    c.statementLockedColumns = describedKind(QStringLiteral("FrmSalesBackout")).lineRoles
                                   .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                               LineRole::Discount, LineRole::TaxRate});
    c.statementDeleteRefusal = QStringLiteral("当前明细已对过帐，无法进行删除！");
    // These numbers are literals, unlike the role lookups in the rest of this function, so they do
    // not follow when the role map is changed.
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false},  {8, false}, {12, true}, {13, true},
                   {14, false}, {16, false}, {17, false}, {18, false}, {19, false}, {20, true}, {21, true}};
    c.importClearedColumns = {salesReturnColumn(LineRole::SourceNo)};
    return c;
}

// Builds the header from the shared goods document fields and then adjusts it, while the bottom
// panel is listed in full. The names given here are the keys by which the constructor and the
// number() and setNumber() calls find the widgets, so renaming a box means changing those too.
documents::DocumentFormConfig TFrmSalesBackout::formConfig()
{
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSalesBackout"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    c.header = documents::goodsHeaderFields(kind, QStringLiteral("SalesBackout"), QStringLiteral("退货日期"),
                                            QStringLiteral("退货单号"), QStringLiteral("退货地点"));
    // The return's own Enter chain and object names.
    for (FieldSpec &f : c.header) {
        // Each field is matched by the name goodsHeaderFields gave it, with upper and lower case
        // counting. The invoice box arrives as Combobox1 and leaves as ComBobox1, the spelling
        // that the fax box's next step and the constructor's combo() call use. With the old
        // spelling left in place neither of them would name this box.
        if (f.name == QLatin1String("DBEditEh3"))
            f.next = QStringLiteral("edt_SalesBackoutAddress");
        else if (f.name == QLatin1String("edt_SalesBackoutFax"))
            f.next = QStringLiteral("ComBobox1");
        else if (f.name == QLatin1String("Combobox1"))
            f.name = QStringLiteral("ComBobox1");
        else if (f.name == QLatin1String("Edit2"))
            f.next = QStringLiteral("ComboBox2");
        else if (f.name == QLatin1String("Edit5"))
            f.next = QStringLiteral("Edit6");
    }
    // Edit6 sits between Edit5 and Edit4 in the Enter chain: the loop above points Edit5 here, and
    // this row goes on to Edit4.
    FieldSpec reason = fieldRow(QStringLiteral("Edit6"), QStringLiteral("退货原因"), FieldKind::Text,
                                field(ColumnRole::Reason), {}, QStringLiteral("Edit4"));
    reason.span = 2;
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalQuantity), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalTax)),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
        numberRow(QStringLiteral("DBNumberEditEh5"), QStringLiteral("返利总额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalRebate)),
        reason,
        fieldRow(QStringLiteral("edt_SalesBackoutWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
                 field(ColumnRole::WorkPersonName), field(ColumnRole::WorkPerson)),
        fieldRow(QStringLiteral("CheckBox1"), QStringLiteral("审核时退款"), FieldKind::Check),
        comboRow(QStringLiteral("ComboBox2"), QStringLiteral("退款方式"), field(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("ComboBox3")),
        comboRow(QStringLiteral("ComboBox3"), QStringLiteral("退款帐号"), field(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("edt_EndDate")),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("退款金额"), FieldKind::CalcNumber,
                  field(ColumnRole::PaymentAmount)),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("全退"), FieldKind::Button),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    // The names passed here are the database fields for linesConfig's extraColumns, one for one
    // and in the same order.
    c.grids = {documents::itemGrid(describedKind(QStringLiteral("FrmSalesBackout")).pickerKind, linesConfig(),
                                   {field(ColumnRole::LineSourceNo), QStringLiteral("EstItm"),
                                    field(ColumnRole::LineSettledQuantity),
                                    field(ColumnRole::LineSettledNo), field(ColumnRole::LineRebate),
                                    field(ColumnRole::LineNote)})};
    // Quantity and amount are stored under the return's own column names, so the names itemGrid
    // filled in at these two positions are replaced. The positions come from the role map, which
    // must therefore describe this same grid.
    c.grids[0].columns[salesReturnColumn(LineRole::Quantity)] = kind.quantityColumn;
    c.grids[0].columns[salesReturnColumn(LineRole::Amount)] = kind.amountColumn;

    documents::partnerDocumentRoles(c, QStringLiteral("edt_SalesBackoutWorkUser"), QStringLiteral("DBNumberEditEh4"),
                                    true);
    c.endDateFields = {QStringLiteral("edt_EndDate")};
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("单据修改");
    // A loaded return shows its status after a half-width colon.
    c.statusPrefix = QStringLiteral("审核状态:");
    c.editRefusals = {{auditedStatus(), QStringLiteral("单据已审核，您无法进行修改作业。")}};
    // 取消 of a change shows that return again (of a new one, the list's first).
    c.cancelShowsChanged = true;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    c.tipText = documents::DocumentLines::defaultHint();
    return c;
}

// The base constructor receives the finished configuration first, so the widgets can be fetched by
// name in the body. The member pointers must be filled before setUpLookups and wireMoneyPanel run,
// as both use them directly.
TFrmSalesBackout::TFrmSalesBackout(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmSalesBackout")), formConfig(), parent, db)
{
    setCommands(salesBackoutService());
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
    Edit6 = lineEdit(QStringLiteral("Edit6"));
    edt_SalesBackoutAddress = lineEdit(QStringLiteral("edt_SalesBackoutAddress"));
    edt_SalesBackoutContact = lineEdit(QStringLiteral("edt_SalesBackoutContact"));
    edt_SalesBackoutPhone = lineEdit(QStringLiteral("edt_SalesBackoutPhone"));
    edt_SalesBackoutFax = lineEdit(QStringLiteral("edt_SalesBackoutFax"));
    edt_SalesBackoutWorkUser = lineEdit(QStringLiteral("edt_SalesBackoutWorkUser"));
    ComBobox1 = combo(QStringLiteral("ComBobox1"));
    ComboBox2 = combo(QStringLiteral("ComboBox2"));
    ComboBox3 = combo(QStringLiteral("ComboBox3"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    CheckBox1 = checkBox(QStringLiteral("CheckBox1"));
    setUpLookups();

    // However the refund amount changes, the tick follows it.
    documents::wireMoneyPanel(*this, {CheckBox1, ComboBox3, DBNumberEditEh3});
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });

    // An entered item starts with the rebate mark off.
    lines()->config().afterItemEntry = [](ui::LineGrid &grid, int row) {
        // Only an empty cell gets the N. When the item of a line is entered again, a Y already set
        // on that line stays.
        if (grid.text(row, salesReturnColumn(LineRole::Rebate)).trimmed().isEmpty())
            grid.setText(row, salesReturnColumn(LineRole::Rebate), QStringLiteral("N"));
    };
}

// ---------------------------------------------------------------- lookup boxes

void TFrmSalesBackout::setUpLookups()
{
    db::Database &d = database();
    // A wrong number typed over the customer is refused; the customer stays.
    DBEditEh1->setKeepsRecord(QStringLiteral("往来单位录入有误或当前单位已被停用。"));
    documents::wireChainedBox(
        this, m_picks, DBEditEh1,
        [this](const QString &typed) {
            // The search stores the customer's record in m_foundPartner for the callback further
            // down, which itself is told only whether something was found. The customer condition
            // is the same one checkHeader applies again on saving.
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this, &m_foundPartner,
                                          customerKindCondition());
        },
        documents::partnerPicker(this, d, 2), DBEditEh2,
        [this](bool found) {
            // Without a record in m_foundPartner the address, contact, phone and fax boxes, the
            // person and the department are left as they are.
            if (found && !m_foundPartner.isEmpty())
                documents::applyPartner(
                    *this, m_foundPartner,
                    {edt_SalesBackoutAddress, edt_SalesBackoutContact, edt_SalesBackoutPhone, edt_SalesBackoutFax},
                    DBEditEh2, DBEditEh4);
        });
    // The person: an unknown number empties the box without a message; the
    // department follows the person when it is still empty.
    documents::wireChainedBox(this, m_picks, DBEditEh2, documents::personLookup(d, &m_personDept),
                              documents::personPicker(this, d), edt_SalesBackoutAddress, [this](bool found) {
                                  if (found)
                                      documents::followPerson(DBEditEh4, m_personDept);
                              });
    documents::wireChainedBox(this, m_picks, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d),
                              edt_SalesBackoutAddress);
    documents::wireChainedBox(this, m_picks, DBEditEh3, documents::warehouseLookup(d),
                              documents::warehousePicker(this, d), ComBobox1);
}

// ---------------------------------------------------------------- documents

void TFrmSalesBackout::ClearDocument()
{
    DocumentForm::ClearDocument();
    // A new return, or none: the status after a full-width colon.
    Label19->setText(QStringLiteral("审核状态：未审核"));
}

void TFrmSalesBackout::LoadDocument()
{
    DocumentForm::LoadDocument();
    // The tick has no database column in formConfig, so it is worked out from the stored refund:
    // an amount of 250 ticks it, 0 clears it. This has to follow the base call, which loads the
    // amount. The comparison with kMoneyEps keeps a tiny rounding remainder from counting as a
    // refund.
    CheckBox1->setChecked(std::fabs(number(QStringLiteral("DBNumberEditEh3"))) > kMoneyEps);
}

// Fills a new return from the settings: person, department, warehouse, refund method and, with
// AutoPayment, the tick and the account. An empty default warehouse leaves the warehouse box
// untouched.
void TFrmSalesBackout::presetNewDocument()
{
    const DocumentSettings &s = settings();
    documents::presetPersonAndDept(s, DBEditEh2, DBEditEh4);
    if (!s.text(QStringLiteral("DefaultWarehouse")).isEmpty())
        DBEditEh3->setRecord(s.text(QStringLiteral("DefaultWarehouse")), s.text(QStringLiteral("WarehouseName")));
    // findText gives -1 for a name that is not in the list, and setCurrentIndex(-1) then leaves
    // the box without a choice. The account box below behaves the same way, and checkHeader later
    // refuses a ticked refund that has no account.
    ComboBox2->setCurrentIndex(ComboBox2->findText(s.text(QStringLiteral("PaymentType"))));
    if (s.flag(QStringLiteral("AutoPayment"))) {
        // Ticked while the amount is still 0: the lines bring the amount.
        CheckBox1->setChecked(true);
        ComboBox3->setCurrentIndex(ComboBox3->findText(s.text(QStringLiteral("DefaultAccountName"))));
    }
}

void TFrmSalesBackout::refreshRebateTotal()
{
    setNumber(QStringLiteral("DBNumberEditEh5"), documents::rebateTotal(*this));
}

// With AutoPayment the refund is set to the document total each time the totals are refreshed, so
// lines that bring the total from 100 to 250 also move the refund to 250, and an amount typed in
// between is replaced. The inEntry() test keeps a return that is only being shown at its stored
// refund.
void TFrmSalesBackout::totalsRefreshed()
{
    refreshRebateTotal();
    if (inEntry() && settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh3"), number(QStringLiteral("DBNumberEditEh2")));
}

// The refund is cleared together with the totals; otherwise an amount left from removed lines
// would exceed the new total of 0 and checkHeader would refuse the save.
void TFrmSalesBackout::linesEmptied()
{
    for (const char *name :
         {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh4", "DBNumberEditEh5", "DBNumberEditEh3"})
        setNumber(QString::fromLatin1(name), 0);
}

// ---------------------------------------------------------------- refund panel

void TFrmSalesBackout::CheckBox1Click() { documents::clearWhenUnticked(*this, CheckBox1, ComboBox3, DBNumberEditEh3); }

// Copies the document total into the refund, but only during entry. The tick needs no step here
// because wireMoneyPanel makes it follow the amount.
void TFrmSalesBackout::SpeedButton1Click()
{
    if (inEntry())
        setNumber(QStringLiteral("DBNumberEditEh3"), number(QStringLiteral("DBNumberEditEh2")));
}

// ---------------------------------------------------------------- 选单

bool TFrmSalesBackout::applyDeliveryPick(const documents::SourcePick &pick)
{
    if (!inEntry())
        return false;
    auto src = [&pick](const char *column) { return documents::sourceValue(pick, column); };
    // The source document's columns, by role in its kind's description.
    const DocumentDescription &from = describedKind(QStringLiteral("FrmSales"));
    // The bytes made by toLatin1() live until the end of this statement, which is long enough for
    // the call. The pointer must not be kept beyond it.
    auto valueOf = [&src](const QString &column) { return src(column.toLatin1().constData()); };
    auto field = [&](ColumnRole role) { return valueOf(from.columns.column(role)); };
    const QString customer = valueOf(from.partnerColumn).toString().trimmed();
    const QString delivery = valueOf(from.keyColumn).toString().trimmed();
    bool fillHeader = true;
    if (pick.append) {
        const documents::PickedPartner named = documents::pickedPartner(DBEditEh1, customer);
        if (named == documents::PickedPartner::Other) {
            ui::msgWarning(QStringLiteral("退货客户同单据上客户不相符，无法选择本单！"), this);
            return false;
        }
        // When the box already names the delivery's customer, the header stays as entered and only
        // lines are added. When no customer is named yet, the header is filled as for a fresh
        // pick.
        fillHeader = named == documents::PickedPartner::None;
    }
    if (fillHeader) {
        // The old number is cleared and the new one put in as if typed, so that leave() looks the
        // customer up. The lookup passes the address, contact, phone and fax boxes to
        // applyPartner, so the delivery's own values must be written after leave(); before it, the
        // customer's standard address could replace them.
        DBEditEh1->setHint(QString());
        DBEditEh1->setText(customer);
        DBEditEh1->leave();
        edt_SalesBackoutAddress->setText(field(ColumnRole::Address).toString());
        edt_SalesBackoutContact->setText(field(ColumnRole::Contact).toString());
        edt_SalesBackoutPhone->setText(field(ColumnRole::Phone).toString());
        edt_SalesBackoutFax->setText(field(ColumnRole::Fax).toString());
        const QString warehouse = valueOf(from.warehouseColumn).toString().trimmed();
        if (!warehouse.isEmpty())
            DBEditEh3->setRecord(warehouse, src("WarehouseName").toString());
    }

    int row = startPickedRows(pick.append);
    // The second name is tried only when the first gives an invalid QVariant. A field that is
    // present but holds null still counts as valid, so it is used and reads as 0 or as empty text.
    const auto lineValue = [&pick](int i, const char *a, const char *b = nullptr) {
        QVariant v = pick.line(i, QLatin1String(a));
        if (!v.isValid() && b)
            v = pick.line(i, QLatin1String(b));
        return v;
    };
    for (int i = 0; i < pick.lines.size(); ++i, ++row) {
        AGrid->ensureRows(row + 1);
        AGrid->clearRow(row);
        static const char *const texts[] = {"ItemNo",       "ItemName",    "ItemSpec",    "ItemColor", "ItemLogo",
                                            "ItemMaterial", "ItemDefine1", "ItemDefine2", "ItemUnit"};
        // The nine texts go to columns 1 to 9 in the order of the array: ItemNo to column 1,
        // ItemUnit to column 9. These positions are fixed and do not go through the role map.
        for (int c = 0; c < 9; ++c)
            AGrid->setText(row, c + 1, lineValue(i, texts[c]).toString());
        AGrid->setNumber(row, salesReturnColumn(LineRole::Quantity),
                         lineValue(i, "SalesQuantity", "ItemQuantity").toDouble());
        AGrid->setNumber(row, salesReturnColumn(LineRole::UnitPrice), lineValue(i, "ItemUnitPrice").toDouble());
        AGrid->setNumber(row, salesReturnColumn(LineRole::Discount), lineValue(i, "Discount").toDouble());
        AGrid->setNumber(row, salesReturnColumn(LineRole::TaxRate), lineValue(i, "Rate").toDouble());
        AGrid->setNumber(row, salesReturnColumn(LineRole::Tax), lineValue(i, "TaxPrice").toDouble());
        AGrid->setNumber(row, salesReturnColumn(LineRole::Amount), lineValue(i, "SalesPrice", "ItemPrice").toDouble());
        // This link ties the line to its delivery: it locks item and unit through
        // sourceLinkColumn, and overReturnQuestion uses it to find what was delivered.
        AGrid->setText(row, salesReturnColumn(LineRole::SourceNo), delivery);
        const QString rebate = lineValue(i, "SalesFLPrice").toString();
        AGrid->setText(row, salesReturnColumn(LineRole::Rebate),
                       isYesMark(rebate) ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    // After the loop row stands one past the last line written, or still at the start row when the
    // pick held no lines.
    endPickedRows(row);
    // On to the person; the customer box shows the customer's name.
    DBEditEh2->setFocus();
    return true;
}

// ---------------------------------------------------------------- saving

std::optional<SalesHeader> TFrmSalesBackout::header()
{
    SalesHeader h;
    // A new return goes out with an empty number, whatever Edit1 shows; a change carries the
    // number of the return being changed.
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    h.customerNo = DBEditEh1->Hint().trimmed();
    h.address = edt_SalesBackoutAddress->text();
    h.contact = edt_SalesBackoutContact->text();
    h.phone = edt_SalesBackoutPhone->text();
    h.fax = edt_SalesBackoutFax->text();
    h.userNo = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.warehouseNo = DBEditEh3->Hint().trimmed();
    h.invoiceType = ComBobox1->currentText();
    h.invoiceNo = Edit2->text();
    h.otherNo = Edit3->text();
    h.summary = Edit5->text();
    h.note = Edit4->text();
    h.reason = Edit6->text();
    h.paymentType = ComboBox2->currentText();
    h.paymentAccount = ComboBox3->currentText();
    // Nothing is refunded while 审核时退款 is clear.
    if (CheckBox1->isChecked()) {
        // With the box clear, h.paymentPrice keeps its initial value even if an amount is still
        // shown. An unreadable amount ends the save through the empty result.
        const std::optional<Money> paymentPrice = readMoney(QStringLiteral("DBNumberEditEh3"));
        if (!paymentPrice)
            return std::nullopt;
        h.paymentPrice = *paymentPrice;
    }
    h.endDate = edt_EndDate->date();
    return h;
}

// Checks customer, person, warehouse and refund in that order and stops at the first failure, so
// one message appears at a time. The department is not checked. andNew changes only the wording
// for a wrong customer.
bool TFrmSalesBackout::checkHeader(bool andNew)
{
    db::Database &d = database();
    const QString customer = DBEditEh1->Hint().trimmed();
    if (customer.isEmpty() || !documents::isActivePartner(d, customer, customerKindCondition()))
        return refuse(andNew ? QStringLiteral("客户信息录入有误或当前客户已被停用。")
                             : QStringLiteral("往来单位录入有误或当前单位已被停用。"),
                      DBEditEh1, true);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误或当前经办人已离职。"), DBEditEh2, true);
    if (!documents::isWarehouse(d, DBEditEh3->Hint().trimmed()))
        return refuse(QStringLiteral("仓库资料录入有误，请您重新录入。"), DBEditEh3, true);
    // Trailing rows without an item are dropped here, before readLines walks the rows, so an
    // unused row at the end does not refuse the save.
    AGrid->removeTrailingRows(salesReturnColumn(LineRole::Item));
    // The amount is read whether or not the refund is ticked, so the comparison with the total at
    // the end applies in both cases.
    const std::optional<Money> refund = readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh3"));
    if (!refund)
        return false;
    if (CheckBox1->isChecked()) {
        // A ticked refund needs both an account and an amount other than 0. A return with a total
        // of 0 can therefore only be saved unticked, since any amount above 0 fails the comparison
        // with the total below.
        if (ComboBox3->currentText().trimmed().isEmpty() || *refund == Money())
            return refuse(QStringLiteral("付款帐号或付款金额录入有误，请您重新录入。"), ComboBox3);
        if (anyStatementLine())
            return refuse(QStringLiteral("当前单据已产生过对帐单，无法在审核时收取帐款。"), nullptr);
    }
    // Also on a total of 0: nothing is refunded beyond what comes back. As
    // shown, compared exactly.
    if (*refund > Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money()))
        return refuse(QStringLiteral("退款金额不可大于本单总额，请您重新录入。"), DBNumberEditEh3, true);
    return true;
}

std::optional<QList<SalesLine>> TFrmSalesBackout::readLines(bool isNew)
{
    ui::LineGrid *g = AGrid;
    db::Database &d = database();
    // At least one row is always read. In an empty grid that is row 0, whose missing item refuses
    // the save, so a return without lines never reaches the service.
    const int n = qMax(1, g->usedRows(salesReturnColumn(LineRole::Item)));
    QList<SalesLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, salesReturnColumn(LineRole::Item)).trimmed();
        // The item must still exist and be marked 正常 at the time of saving, also on lines drawn
        // from a delivery or loaded from a stored return. The empty test comes first and spares
        // the query.
        if (item.isEmpty() ||
            !d.scalar(QStringLiteral("Select 1 From ItemTable where (ItemNo = :A1) and (EnabledFlag = '正常')"),
                      {{QStringLiteral("A1"), item}})
                 .isValid()) {
            refuseAt(documents::unusableItemText(database(), item), r,
                     salesReturnColumn(LineRole::Item));
            return std::nullopt;
        }
        SalesLine l;
        // Line numbers follow the grid order from 1, so they shift when a row is removed. The
        // lasting id is estItm, handled separately below.
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, salesReturnColumn(LineRole::Unit)).trimmed();
        // A cell that is no number refuses the save on that cell.
        if (!readLineNumbers(r, {{salesReturnColumn(LineRole::Quantity), &l.quantity},
                                 {salesReturnColumn(LineRole::UnitPrice), &l.unitPrice},
                                 {salesReturnColumn(LineRole::Discount), &l.discount},
                                 {salesReturnColumn(LineRole::TaxRate), &l.rate}}))
            return std::nullopt;
        // Anything unreadable in the statement quantity counts as 0 and does not stop the save,
        // unlike the four entered numbers above.
        l.apQuantity = g->number(r, salesReturnColumn(LineRole::StatementQuantity)).value_or(0);
        l.apNo = g->text(r, salesReturnColumn(LineRole::StatementNo)).trimmed();
        l.speakforNo = g->text(r, salesReturnColumn(LineRole::SourceNo)).trimmed();
        // A change keeps the ids its lines were loaded with; a new return
        // numbers its lines afresh.
        bool ok = false;
        const int est = g->text(r, salesReturnColumn(LineRole::EstimateLine)).trimmed().toInt(&ok);
        // An empty id cell makes toInt report failure, so a line added during a change keeps the
        // default estItm, as do all lines of a new return.
        if (ok && !isNew)
            l.estItm = est;
        l.rebate = isYesMark(g->text(r, salesReturnColumn(LineRole::Rebate)));
        l.note = g->text(r, salesReturnColumn(LineRole::Note));
        lines << l;
    }
    return lines;
}

// If a delivery held 10 pieces and other returns took back 4, entering 7 makes 11 and raises the
// question, while 6 does not. The condition on SalesBackoutNo leaves out this return's own stored
// lines, which would otherwise be counted a second time during a change. COALESCE turns a sum over
// no rows into 0.
QString TFrmSalesBackout::overReturnQuestion() const
{
    // Per delivery, item and unit: this return's quantity plus what other
    // returns of the delivery hold, against what the delivery delivered.
    return documents::overReturnQuestion(
        *this, salesReturnColumn(LineRole::SourceNo),
        QStringLiteral("Select COALESCE(SUM(SalesQuantity), 0) From SalesDetailTable Where SalesNo = :A1 "
                       "And ItemNo = :A2 And ItemUnit = :A3"),
        QStringLiteral("Select COALESCE(SUM(SalesBackoutQuantity), 0) From SalesBackoutDetailTable Where "
                       "SalesNo = :A1 And ItemNo = :A2 And ItemUnit = :A3 And SalesBackoutNo <> :A4"),
        QStringLiteral("第【%1】项商品退货数量已超过出库单【%2】的出库数量，确定要保存吗？"));
}

void TFrmSalesBackout::endEditing()
{
    // A pending cell edit ends, the line left is recalculated and a
    // pending lookup box resolved.
    DocumentForm::endEditing();
    // Text without a Hint() means a number was typed but not yet looked up, for example when
    // saving directly from the box. Leaving the box resolves it, so that checkHeader finds a
    // number to test.
    for (ui::TLookupBox *b : {DBEditEh1, DBEditEh2, DBEditEh4, DBEditEh3})
        if (b->Hint().isEmpty() && !b->text().trimmed().isEmpty())
            b->leave();
    // The rebate total is taken last because the base call may still have recalculated a line.
    refreshRebateTotal();
}

// An empty result means the save is given up, either because a check refused it or because the
// user answered no. The question comes after readLines, so it is asked only about lines that have
// passed their checks.
documents::DocumentForm::SaveWrite TFrmSalesBackout::prepareSave(bool isNew)
{
    // 保存新增 refuses a wrong customer in words of its own.
    if (!checkHeader(savingAndNew()))
        return {};
    std::optional<QList<SalesLine>> lines = readLines(isNew);
    if (!lines)
        return {};
    const QString question = overReturnQuestion();
    if (!question.isEmpty() && !ui::msgQuestion(question, this))
        return {};
    std::optional<SalesHeader> h = header();
    if (!h)
        return {};
    // Header and lines are moved into the write, so neither may be used after this statement.
    return serviceSave(salesBackoutService(), isNew, std::move(*h), std::move(*lines));
}

void registerFrmSalesBackout(ui::ScreenRegistry &screens)
{
    // The factory passes only the parent, which owns the new form as usual in Qt; the database
    // argument is left to its default.
    screens.add({QStringLiteral("FrmSalesBackout"), QStringLiteral("TFrmSalesBackout"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmSalesBackout(parent); }});
}

}  // namespace kelvo::sales

#include "moc_frmsalesbackout.cpp"
