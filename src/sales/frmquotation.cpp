/*
 * Defines the quotation form on top of the generic document form. Static configuration describes
 * fields, grid and totals by name; the base class builds the widgets from it, and the constructor
 * then fetches them by those names and adds the customer, salesperson and department lookups.
 * AddMode steers much of the rest: 1 is a new quotation, 0 a change of a stored one. Picking a
 * customer can fill in address, salesperson and department. On saving, prepareSave checks the
 * entries, gathers the lines and passes them with the header to the quotation service.
 */
#include "sales/frmquotation.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "documents/partnerboxes.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "sales/registersales.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace kelvo::sales {

using documents::customerKindCondition;
using documents::FieldKind;
using documents::FieldSpec;
using documents::isYesMark;
using documents::NumberFormat;

namespace {

// The quotation's line cells by their roles in the kind's role map.
int quotationColumn(LineRole role) { return describedKind(QStringLiteral("FrmQuotation")).lineRoles.column(role); }

// Returns a reference, so a missing description cannot be reported to the caller. qFatal ends the
// program instead, and the null pointer is never dereferenced. The constructor calls this while
// initialising its base class.
const DocumentDescription &quotationKind()
{
    const DocumentDescription *d = documentDescription(QStringLiteral("FrmQuotation"));
    if (!d)
        qFatal("The quotation has no document description");
    return *d;
}

}  // namespace

QString TFrmQuotation::tipText() { return documents::DocumentLines::defaultHint(); }

// Starts from the rules shared by sales lines and then sets what is particular to the quotation.
// The shared rules come first, so a later assignment here wins if both set the same member.
documents::DocumentLinesConfig TFrmQuotation::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    documents::DocumentLinesConfig c;
    documents::salesLineRules(c, QStringLiteral("此商品已存在此订单明细中，请您重新录入。"),
                              quotationColumn(LineRole::Rebate));
    // These two stand last in the grid, at positions 16 and 17 of the column list in formConfig.
    // Their names and order must agree with that list.
    c.extraColumns = {
        LineColumn{QStringLiteral("QuotationFLPrice"), QStringLiteral("返利"), LineColumnType::YesNo, 0, true, 50},
        LineColumn{QStringLiteral("QuotationDetailNote"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true,
                   150},
    };
    // Named by role instead of by number, so the entry columns follow the role map if the grid's
    // columns are moved.
    c.entryColumns = describedKind(QStringLiteral("FrmQuotation")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::Rebate, LineRole::Note});
    c.hideItems = {{3, false}, {4, false}, {5, false},  {6, false}, {7, false}, {8, false},
                   {12, true}, {13, true}, {14, false}, {16, true}, {17, true}};
    c.unitErrorMessage = QStringLiteral("商品资料有误，请检查产品主档！");
    c.deleteQuestion = QStringLiteral("确定要删除当前商品明细吗？");
    c.modelessPickerOnKey = true;
    return c;
}

// Describes the whole form as data. Fields refer to one another by their name strings, so renaming
// one means changing its next links, the special field entries further down and the lookup by name
// in the constructor as well.
documents::DocumentFormConfig TFrmQuotation::formConfig()
{
    documents::DocumentFormConfig c;
    // The next argument names the field that follows on entry. From the customer the links run
    // through salesperson, department, address, contact, phone, fax and valid days to the note,
    // and from there to the grid.
    auto f = [](const QString &name, const QString &caption, FieldKind kind, const QString &column = {},
                const QString &key = {}, const QString &next = {}) {
        FieldSpec s;
        s.name = name;
        s.caption = caption;
        s.kind = kind;
        s.column = column;
        s.keyColumn = key;
        s.next = next;
        return s;
    };
    // Built ahead of the list because its span has to be set, which the helper f has no argument
    // for.
    FieldSpec note = f(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text,
                       QStringLiteral("QuotationNote"), {}, QStringLiteral("AGrid"));
    note.span = 2;
    c.header = {
        f(QStringLiteral("DateTimePicker1"), QStringLiteral("报价日期"), FieldKind::Date,
          QStringLiteral("QuotationDate")),
        f(QStringLiteral("Edit1"), QStringLiteral("报价单号"), FieldKind::FixedText, QStringLiteral("QuotationNo")),
        f(QStringLiteral("DBEditEh1"), QStringLiteral("单    位"), FieldKind::Lookup, QStringLiteral("CustomerName"),
          QStringLiteral("QuotationCustomerNo"), QStringLiteral("DBEditEh2")),
        f(QStringLiteral("DBEditEh2"), QStringLiteral("业务员"), FieldKind::Lookup, QStringLiteral("UserName"),
          QStringLiteral("QuotationPerson"), QStringLiteral("DBEditEh4")),
        f(QStringLiteral("DBEditEh4"), QStringLiteral("部   门"), FieldKind::Lookup,
          QStringLiteral("QuotationDeptName"), QStringLiteral("QuotationDept"), QStringLiteral("edt_QuotationAddress")),
        f(QStringLiteral("edt_QuotationAddress"), QStringLiteral("交货地点"), FieldKind::Text,
          QStringLiteral("QuotationAddress"), {}, QStringLiteral("edt_QuotationContact")),
        f(QStringLiteral("edt_QuotationContact"), QStringLiteral("联络人"), FieldKind::Text,
          QStringLiteral("QuotationContact"), {}, QStringLiteral("edt_QuotationPhone")),
        f(QStringLiteral("edt_QuotationPhone"), QStringLiteral("联络电话"), FieldKind::Text,
          QStringLiteral("QuotationPhone"), {}, QStringLiteral("edt_QuotationFax")),
        f(QStringLiteral("edt_QuotationFax"), QStringLiteral("联络传真"), FieldKind::Text,
          QStringLiteral("QuotationFax"), {}, QStringLiteral("Edit2")),
        f(QStringLiteral("Edit2"), QStringLiteral("有效天数"), FieldKind::Text, QStringLiteral("QuotationDay"), {},
          QStringLiteral("Edit4")),
        note,
    };
    // Totals are read-only and shown in the total format unless another is given; the total
    // quantity asks for the quantity format.
    auto number = [&f](const QString &name, const QString &caption, const QString &column,
                       NumberFormat format = NumberFormat::Total) {
        FieldSpec s = f(name, caption, FieldKind::ReadOnlyNumber, column);
        s.format = format;
        return s;
    };
    FieldSpec payment = f(QStringLiteral("ComboBox1"), QStringLiteral("结款方式"), FieldKind::Combo,
                          QStringLiteral("QuotationPaymentType"), {}, QStringLiteral("Edit3"));
    // The choices come from a table, so presetNewDocument has to allow for a default that is no
    // longer among them.
    payment.comboTable = QStringLiteral("PaymentTypeTable");
    payment.comboColumn = QStringLiteral("PaymentType");
    // The untaxed total DBNumberEditEh4 has no database column. The form computes it from the
    // total and the tax, both when totals are refreshed and when a document is loaded.
    c.bottom = {
        number(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), QStringLiteral("QuotationTotalQuantity"),
               NumberFormat::Quantity),
        number(QStringLiteral("DBNumberEditEh3"), QStringLiteral("本单税额"), QStringLiteral("QuotationTotalTaxPrice")),
        number(QStringLiteral("DBNumberEditEh4"), QStringLiteral("未税总额"), {}),
        number(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), QStringLiteral("QuotationTotalPrice")),
        number(QStringLiteral("DBNumberEditEh5"), QStringLiteral("返利总额"), QStringLiteral("QuotationTotalFLPrice")),
        payment,
        f(QStringLiteral("Edit3"), QStringLiteral("付款条件"), FieldKind::Text,
          QStringLiteral("QuotationPaymentCondition")),
        f(QStringLiteral("edt_QuotationWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
          QStringLiteral("QuotationWorkUserName"), QStringLiteral("QuotationWorkUser")),
    };
    c.headerColumns = 4;
    c.bottomColumns = 5;

    documents::DocumentGridSpec grid;
    grid.name = QStringLiteral("AGrid");
    grid.lineKind = describedKind(QStringLiteral("FrmQuotation")).pickerKind;
    grid.lines = linesConfig();
    // The place in this list is the grid's column number. Column 0 has no database column, ItemNo
    // is 1, QuotationQuantity is 10 and the line note is 17. The role map used by quotationColumn
    // has to agree with these places.
    grid.columns = {QString(),
                    QStringLiteral("ItemNo"),
                    QStringLiteral("ItemName"),
                    QStringLiteral("ItemSpec"),
                    QStringLiteral("ItemColor"),
                    QStringLiteral("ItemLogo"),
                    QStringLiteral("ItemMaterial"),
                    QStringLiteral("ItemDefine1"),
                    QStringLiteral("ItemDefine2"),
                    QStringLiteral("ItemUnit"),
                    QStringLiteral("QuotationQuantity"),
                    QStringLiteral("ItemUnitPrice"),
                    QStringLiteral("Discount"),
                    QStringLiteral("Rate"),
                    QStringLiteral("TaxPrice"),
                    QStringLiteral("QuotationPrice"),
                    QStringLiteral("QuotationFLPrice"),
                    QStringLiteral("QuotationDetailNote")};
    c.grids = {grid};

    // These tell the base class which of the fields above play a special part. Each string must be
    // the name of a field in the header or bottom list, except for firstFocus and cancelFocus only
    // in that they name where the focus goes.
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.partnerField = QStringLiteral("DBEditEh1");
    c.workUserField = QStringLiteral("edt_QuotationWorkUser");
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit4");
    c.quantityTotalField = QStringLiteral("DBNumberEditEh1");
    c.amountTotalField = QStringLiteral("DBNumberEditEh2");
    c.taxTotalField = QStringLiteral("DBNumberEditEh3");
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    // Both are emptied because a quotation is not audited, so no audit status is left here to
    // block a change.
    c.editRefusals.clear();
    c.auditedStatuses.clear();
    c.hasSelect = false;
    c.cancelShowsChanged = true;
    c.captions.insert(QStringLiteral("PrintButton"), QStringLiteral("列印"));
    c.tipText = tipText();
    return c;
}

// The base constructor comes first and builds the widgets from formConfig; only then can they be
// found by name. The lookups are set up after the pointers have been assigned, since they use
// them.
TFrmQuotation::TFrmQuotation(QWidget *parent, db::Database *db)
    : DocumentForm(quotationKind(), formConfig(), parent, db)
{
    setCommands(quotationService());
    // Laid out as the purchase receipt.
    ui::setOpensMaximised(this);
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    edt_QuotationAddress = lineEdit(QStringLiteral("edt_QuotationAddress"));
    edt_QuotationContact = lineEdit(QStringLiteral("edt_QuotationContact"));
    edt_QuotationPhone = lineEdit(QStringLiteral("edt_QuotationPhone"));
    edt_QuotationFax = lineEdit(QStringLiteral("edt_QuotationFax"));
    edt_QuotationWorkUser = lineEdit(QStringLiteral("edt_QuotationWorkUser"));
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    // A quotation has no audit.
    CheckButton->setVisible(false);
    CancelCheckButton->setVisible(false);
    Label19->setVisible(false);
    setUpLookups();

    // The stock reminder of a typed quantity.
    lines()->config().afterQuantityEntry = [this](ui::LineGrid &, int row, double quantity) {
        // The result is ignored, so the warning only informs; the typed quantity stays.
        stockReminder(row, quantity);
    };

    // 修改 selects the customer box's text.
    connect(EditButton, &QAction::triggered, this, [this] {
        // AddMode 0 together with inEntry means that a stored quotation is being changed. If the
        // click did not start a change, the focus stays where it is.
        if (inEntry() && AddMode == 0) {
            DBEditEh1->setFocus();
            DBEditEh1->selectAll();
        }
    });
}

// ---------------------------------------------------------------- lookup boxes

void TFrmQuotation::setUpLookups()
{
    db::Database &d = database();
    // The customer: a picked one is applied before the focus moves on.
    DBEditEh1->setLookup([this](const QString &typed) { return findCustomer(typed); });
    DBEditEh1->setPicker(m_picks.wrap(DBEditEh1, documents::partnerPicker(this, d, 2)));
    connect(DBEditEh1, &ui::TLookupBox::resolved, this, [this](bool found) {
        // Taken before found is looked at, so the pick is asked about after a failed lookup as
        // well.
        const bool picked = m_picks.take(DBEditEh1, found);
        // findCustomer leaves the full customer row in m_foundPartner; the box itself holds only
        // number and name.
        if (found)
            choosePartner(m_foundPartner);
        if (picked)
            m_picks.moveOn(DBEditEh1, DBEditEh2);
    });

    // The salesperson as typed (an enabled employee); none empties the box
    // and the focus moves on. The department follows the salesperson when
    // it is still empty.
    DBEditEh2->setLookup(documents::personLookup(d, &m_personDept));
    // The lookup above writes the salesperson's department into m_personDept, and the resolved
    // handler below reads it. It is a member because it has to outlive this method.
    DBEditEh2->setPicker(m_picks.wrap(DBEditEh2, documents::personPicker(this, d)));
    connect(DBEditEh2, &ui::TLookupBox::resolved, this, [this](bool found) {
        const bool picked = m_picks.take(DBEditEh2, found);
        if (found)
            documents::followPerson(DBEditEh4, m_personDept);
        // After a pick the focus goes straight to the valid days, past the department and the
        // contact boxes.
        if (picked)
            m_picks.moveOn(DBEditEh2, Edit2);
    });

    documents::wireChainedBox(this, m_picks, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d),
                              Edit2);
}

// Finds enabled customers whose number or quick code matches the typed text. A single match is
// taken at once. With several, an exact customer number wins, and otherwise the user chooses from
// a list. If 01 matches both 01 and A01, for instance, 01 is taken without asking. The full row is
// kept for choosePartner.
std::optional<ui::TLookupBox::Record> TFrmQuotation::findCustomer(const QString &typed)
{
    db::Database &d = database();
    const QString t = typed.trimmed();
    // Cleared first, so that a failed or cancelled search does not leave the previous customer
    // behind.
    m_foundPartner = QSqlRecord();
    const QString like = QStringLiteral("Select * From CustomerTableView where (EnabledFlag = '正常') And "
                                        "((CustomerNo Like :A1") +
                         db::dialect::likeEscape() + QStringLiteral(") Or (CustomerQuick Like :A2") +
                         db::dialect::likeEscape() + QStringLiteral("))") + customerKindCondition() +
                         QStringLiteral(" Order By CustomerNo");
    const QString pattern = db::dialect::likeContains(t);
    // The same pattern is bound twice, once for the number and once for the quick code.
    const db::Rows rows = db::rows(d, like, {{QStringLiteral("A1"), pattern}, {QStringLiteral("A2"), pattern}});
    if (rows.isEmpty())
        return std::nullopt;
    QSqlRecord chosen;
    if (rows.size() == 1) {
        chosen = rows.first();
    } else {
        // Compares the number only; a quick code that fits exactly does not decide between several
        // matches.
        const std::optional<QSqlRecord> exact =
            db::firstRow(d,
                         QStringLiteral("Select * From CustomerTableView where (EnabledFlag = '正常') And "
                                        "(CustomerNo = :A1)") +
                             customerKindCondition(),
                         {{QStringLiteral("A1"), t}});
        if (exact) {
            chosen = *exact;
        } else {
            entry::TfrmSelectCustomer1 list(this);
            // The list shows the rows already read, so the user chooses among exactly the matches
            // found above.
            list.setSourceRows(d, rows);
            if (list.exec() != QDialog::Accepted || list.CurrentRow < 0)
                return std::nullopt;
            // The choice is found again by customer number, not by row position, so it does not
            // depend on the order in which the list shows the rows.
            const QString no = list.value(QStringLiteral("CustomerNo")).toString();
            for (const QSqlRecord &r : std::as_const(rows))
                if (r.value(QStringLiteral("CustomerNo")).toString() == no)
                    chosen = r;
            // Still empty when the list's number fits none of the rows; treated like a cancelled
            // choice.
            if (chosen.isEmpty())
                return std::nullopt;
        }
    }
    m_foundPartner = chosen;
    // The number is the key that header() later reads from the box's Hint; the name is for
    // display.
    return ui::TLookupBox::Record{chosen.value(QStringLiteral("CustomerNo")).toString(),
                                  chosen.value(QStringLiteral("CustomerName")).toString()};
}

// Takes over what the customer row supplies. An empty record changes nothing, so calling this
// without a found customer has no effect.
void TFrmQuotation::choosePartner(const QSqlRecord &partner)
{
    if (partner.isEmpty())
        return;
    setPartnerTax(partner.value(QStringLiteral("CustomerTax")).toDouble());
    // The address box alone decides: if it is blank, address, contact, phone and fax are all
    // replaced, and if it holds text, all four stay as they are.
    if (settings().flag(QStringLiteral("AutoCustomerAddress")) && edt_QuotationAddress->text().trimmed().isEmpty()) {
        edt_QuotationAddress->setText(partner.value(QStringLiteral("CustomerAddress")).toString());
        edt_QuotationContact->setText(partner.value(QStringLiteral("CustomerContact")).toString());
        edt_QuotationPhone->setText(partner.value(QStringLiteral("CustomerPhone1")).toString());
        edt_QuotationFax->setText(partner.value(QStringLiteral("CustomerFax")).toString());
    }
    // Only a new quotation takes salesperson and department from the customer; changing a stored
    // one keeps its own. presetNewDocument leaves these two boxes alone under the same login
    // option.
    if (inEntry() && AddMode == 1 && login().CustomerPerson) {
        DBEditEh2->setRecord(partner.value(QStringLiteral("CustomerPerson")).toString(),
                             partner.value(QStringLiteral("CustomerPersonName")).toString());
        DBEditEh4->setRecord(partner.value(QStringLiteral("UserTypeNo")).toString(),
                             partner.value(QStringLiteral("UserTypeName")).toString());
    }
}

// ---------------------------------------------------------------- lines and totals

bool TFrmQuotation::stockReminder(int row, double quantity)
{
    // The reminder can be switched off by a setting; this is tested first, so no query runs then.
    if (!settings().flag(QStringLiteral("AutoStock")))
        return false;
    const QString item = AGrid->text(row, quotationColumn(LineRole::Item)).trimmed();
    if (item.isEmpty())
        return false;
    db::Database &d = database();
    // Service items are left out of the stock comparison.
    if (lookups::isServiceItem(d, item))
        return false;
    // The stock of all warehouses together, in the line's unit.
    const std::optional<QSqlRecord> q =
        db::firstRow(d,
                     QStringLiteral("Select ItemNo, ItemUnit, ItemUnit1, Sum(StocksQuantity) AS StocksQuantity, "
                                    "Sum(StocksQuantity1) AS StocksQuantity1 From StocksView Where ItemNo = :A1 "
                                    "Group by ItemNo, ItemUnit, ItemUnit1"),
                     {{QStringLiteral("A1"), item}});
    // Stays 0 when the item has no stock rows, so any quantity above zero then brings the warning.
    double stock = 0;
    // The row holds the item's two units and a sum for each. If the line uses ItemUnit,
    // StocksQuantity counts, otherwise StocksQuantity1. With sums of 5 and 60, a line in the first
    // unit is compared with 5 and one in any other unit with 60.
    if (q)
        stock = q->value(1).toString() == AGrid->text(row, quotationColumn(LineRole::Unit)) ? q->value(3).toDouble()
                                                                                            : q->value(4).toDouble();
    // A quantity equal to the stock does not warn: with 5 in stock, 5 passes and 6 brings the
    // message.
    if (quantity <= stock)
        return false;
    ui::msgWarning(QStringLiteral("当前商品总库存不足!"), this);
    return true;
}

double TFrmQuotation::rebateTotal() const { return documents::rebateTotal(*this); }

// Derives the two totals that depend on other values. The total and tax boxes must already hold
// their new numbers: a total of 1130 with 130 tax gives 1000 untaxed.
void TFrmQuotation::totalsRefreshed()
{
    setNumber(QStringLiteral("DBNumberEditEh4"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh3")));
    setNumber(QStringLiteral("DBNumberEditEh5"), rebateTotal());
}

// Sets the derived totals to zero along with the others, so no old figure stays beside an empty
// grid.
void TFrmQuotation::linesEmptied()
{
    for (const char *name :
         {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh3", "DBNumberEditEh4", "DBNumberEditEh5"})
        setNumber(QString::fromLatin1(name), 0);
}

// ---------------------------------------------------------------- documents

void TFrmQuotation::LoadDocument()
{
    // Must come first, because the subtraction below reads the total and tax boxes filled by
    // loading.
    DocumentForm::LoadDocument();
    // The untaxed total is not stored and has to be worked out again. The rebate total has its own
    // column and needs no step here.
    setNumber(QStringLiteral("DBNumberEditEh4"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh3")));
}

// Fills a new quotation from the user's settings. An empty setting for salesperson, department or
// payment type leaves that box alone, while valid days and payment terms are set even when empty.
void TFrmQuotation::presetNewDocument()
{
    const DocumentSettings &s = settings();
    // With this login option on, salesperson and department come from the chosen customer, so the
    // defaults are not set here.
    if (!login().CustomerPerson) {
        if (!s.text(QStringLiteral("AutoPerson")).isEmpty())
            DBEditEh2->setRecord(s.text(QStringLiteral("AutoPerson")), s.text(QStringLiteral("AutoPersonName")));
        if (!s.text(QStringLiteral("UserTypeNo")).isEmpty())
            DBEditEh4->setRecord(s.text(QStringLiteral("UserTypeNo")), s.text(QStringLiteral("UserTypeName")));
    }
    Edit2->setText(s.text(QStringLiteral("QuotationDay")));
    // findText gives -1 for a payment type that is not among the choices, and the box then shows
    // no selection.
    if (!s.text(QStringLiteral("PaymentType")).isEmpty())
        ComboBox1->setCurrentIndex(ComboBox1->findText(s.text(QStringLiteral("PaymentType"))));
    Edit3->setText(s.text(QStringLiteral("QuotationPaymentCondition")));
}

// Collects the header for the service from the boxes. Customer, salesperson and department are
// taken as keys from Hint, not as the names shown.
QuotationHeader TFrmQuotation::header() const
{
    QuotationHeader h;
    // A new quotation is passed on without a number; only a change names the stored document.
    h.number = AddMode == 1 ? QString() : currentNumber();
    h.date = DateTimePicker1->date();
    h.customerNo = DBEditEh1->Hint().trimmed();
    h.address = edt_QuotationAddress->text();
    h.contact = edt_QuotationContact->text();
    h.phone = edt_QuotationPhone->text();
    h.fax = edt_QuotationFax->text();
    h.person = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.days = Edit2->text();
    h.paymentType = ComboBox1->currentText();
    h.paymentCondition = Edit3->text();
    h.note = Edit4->text();
    // Not shown on the form: a change keeps what is stored.
    if (AddMode == 0)
        h.otherNo = value(currentRecord(), QStringLiteral("QuotationOtherNo")).toString();
    return h;
}

// Returns false in each case, so that a check can show its message and fail in one statement. The
// focus widget may be null; its text is selected only if it is a line edit.
bool TFrmQuotation::refuse(const QString &text, QWidget *focus)
{
    ui::msgWarning(text, this);
    if (focus) {
        focus->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(focus))
            e->selectAll();
    }
    return false;
}

// The counterpart of refuse for a grid line: it puts the cursor on the item number of the row that
// was refused.
bool TFrmQuotation::refuseLine(const QString &text, int row)
{
    ui::msgWarning(text, this);
    AGrid->setFocus();
    AGrid->moveToCell(row, quotationColumn(LineRole::Item));
    return false;
}

void TFrmQuotation::endEditing() { AGrid->finishEditing(); }

// Without the right to delete, the click does nothing and shows no message.
void TFrmQuotation::DeleteButtonClick()
{
    if (rights().remove)
        DocumentForm::DeleteButtonClick();
}

// Checks all entries before anything is written, and gathers the lines on the same pass. The first
// problem found shows its message, sets the focus and stops the save.
documents::DocumentForm::SaveWrite TFrmQuotation::prepareSave(bool isNew)
{
    db::Database &d = database();
    // Filled by the check below. It hides the member function lines() within this method, which is
    // why that one is called through this->.
    QList<QuotationLine> lines;
    // The checks, before anything is written; false after a refusal.
    const auto check = [&]() -> bool {
        // Asks again for an enabled customer of the right kind, since the box may be empty or the
        // customer may have been disabled after being chosen. The conditions match those in
        // findCustomer and should be changed together with them.
        if (!d.exec(QStringLiteral("Select * From CustomerTable where (EnabledFlag = '正常') And (CustomerNo = :A1)") +
                        customerKindCondition(),
                    {{QStringLiteral("A1"), DBEditEh1->Hint().trimmed()}})
                 .next())
            return refuse(QStringLiteral("往来单位资料录入有误或当前客户已被禁用。"), DBEditEh1);
        // The salesperson is required: an empty box finds no employee here and is refused.
        if (!d.exec(QStringLiteral("Select * From UserTable where (UserNo = :A1) and (EnabledFlag = '在职')"),
                    {{QStringLiteral("A1"), DBEditEh2->Hint().trimmed()}})
                 .next())
            return refuse(QStringLiteral("业务员资料录入有误或当前经办人资料已离职。"), DBEditEh2);
        // Empty rows at the end go; one line row always stays.
        while (AGrid->rowCount() > 1 &&
               AGrid->text(AGrid->rowCount() - 1, quotationColumn(LineRole::Item)).trimmed().isEmpty())
            AGrid->deleteRow(AGrid->rowCount() - 1);
        // Only blank rows at the end were removed. A blank row between filled ones, or the single
        // row of an empty grid, still goes through the item query below and is refused when no
        // enabled item has that number.
        for (int r = 0; r < AGrid->rowCount(); ++r) {
            const QString item = AGrid->text(r, quotationColumn(LineRole::Item)).trimmed();
            if (!d.exec(QStringLiteral("Select * From ItemTable where (ItemNo = :A1) and (EnabledFlag = '正常')"),
                        {{QStringLiteral("A1"), item}})
                     .next())
                return refuseLine(documents::unusableItemText(d, item), r);
            // Takes only what was entered. Tax and amounts are not part of the line, so it can be
            // collected before the recalculation below.
            QuotationLine l;
            l.itemNo = item;
            l.unit = AGrid->text(r, quotationColumn(LineRole::Unit));
            // A cell without a number becomes 0 instead of stopping the save; the same holds for
            // price, discount and rate.
            l.quantity = AGrid->number(r, quotationColumn(LineRole::Quantity)).value_or(0);
            l.unitPrice = AGrid->number(r, quotationColumn(LineRole::UnitPrice)).value_or(0);
            l.discount = AGrid->number(r, quotationColumn(LineRole::Discount)).value_or(0);
            l.rate = AGrid->number(r, quotationColumn(LineRole::TaxRate)).value_or(0);
            // Brings the mark to exactly Y or N, so an empty cell is passed on as N.
            l.rebate = isYesMark(AGrid->text(r, quotationColumn(LineRole::Rebate))) ? QStringLiteral("Y")
                                                                                    : QStringLiteral("N");
            l.note = AGrid->text(r, quotationColumn(LineRole::Note));
            lines << l;
        }
        // Tax, amounts and totals as they will be stored.
        if (documents::DocumentLines *dl = this->lines())
            dl->recalcAll();
        // Follows the recalculation of the lines, so that the totals are refreshed from the new
        // amounts.
        refreshTotals();
        return true;
    };
    // After a refusal an empty SaveWrite is returned and the service is not involved.
    if (!check())
        return {};
    // The header is read only now, after the checks have passed; the lines are moved because they
    // are not needed here any more.
    return serviceSave(quotationService(), isNew, header(), std::move(lines));
}

// The factory passes no database, so a form opened this way gets the constructor's default of
// null.
void registerFrmQuotation(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmQuotation"), QStringLiteral("TFrmQuotation"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmQuotation(parent); }});
}

}  // namespace kelvo::sales

#include "moc_frmquotation.cpp"
