/*
 * Drives the purchase receipt form on top of the generic document frame. Static configuration
 * functions describe the editors and the line grid, the frame builds them, and the constructor
 * then fetches each editor by name and wires the lookups and payment fields. Lines come from
 * typing or from a purchase order pick, which also records the order's row version in
 * OrderEditFlags. On save the header is checked, the grid is read into PurchaseLine records and
 * both go to the stock-in service with those versions. Auditing asks its prepayment question
 * first, then reloads only status, version and balances through m_statusOnly.
 */
#include "purchase/frmstockin.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "core/purchaseaudit.h"
#include "core/rowversion.h"
#include "db/sql.h"
#include "documents/partnerdocument.h"
#include "documents/sourcepicker.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmselectspeakfor.h"
#include "purchase/purchaseform.h"
#include "purchase/registerpurchase.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

namespace kelvo::purchase {

using documents::comboRow;
using documents::FieldKind;
using documents::fieldRow;
using documents::FieldSpec;
using documents::NumberFormat;
using documents::numberRow;

namespace {

// The receipt's line cells by their roles in the kind's role map.
int receiptColumn(LineRole role) { return describedKind(QStringLiteral("FrmStockin")).lineRoles.column(role); }

}  // namespace

QString TFrmStockin::tipText() { return documents::DocumentLines::defaultHint(); }

// Builds the description of the receipt's line grid. Most columns are found through the kind's
// role map, but the two link columns and the hideItems list are literal grid positions, so a
// change in the column order has to be followed here by hand.
documents::DocumentLinesConfig TFrmStockin::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmStockin"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentLinesConfig c;
    c.quantityTitle = QStringLiteral("入库数量");
    // The order of these entries is shared knowledge: formConfig passes the same six field names
    // to itemGrid in the same sequence, and the literal positions below count on it too. Add, drop
    // or move an entry in both places together.
    c.extraColumns = {
        LineColumn{field(ColumnRole::LineSourceNo), QStringLiteral("采购单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{field(ColumnRole::LineSourceLine), QStringLiteral("采购项次"), LineColumnType::Text, 0, false, 60},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 60},
        LineColumn{field(ColumnRole::LineSettledQuantity), QStringLiteral("对帐数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 80},
        LineColumn{field(ColumnRole::LineSettledNo), QStringLiteral("对帐单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{field(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 150},
    };
    c.entryColumns = describedKind(QStringLiteral("FrmStockin")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::Note});
    // 16 and 20 lie four apart, just as the order number and the statement number do in
    // extraColumns above. A column inserted between those two, or ahead of them, shifts these
    // numbers and the positions in hideItems.
    c.sourceLinkColumn = 16;
    c.sourceLockedColumns = describedKind(QStringLiteral("FrmStockin")).lineRoles.columnsOf({LineRole::Item, LineRole::Unit});
    c.statementLinkColumn = 20;
    // Wider than the source lock above: besides item and unit it covers quantity, price, discount
    // and tax rate, the values that make up a line's amount. The note is left out of both lists.
    c.statementLockedColumns = describedKind(QStringLiteral("FrmStockin")).lineRoles
                                   .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                               LineRole::Discount, LineRole::TaxRate});
    c.statementDeleteRefusal = QStringLiteral("当前明细已对过帐，无法进行删除");
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false},  {8, false},
                   {11, true},  {12, true},  {13, true},  {14, false}, {15, false}, {16, false},
                   {17, false}, {18, false}, {19, false}, {20, false}, {21, true}};
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = true;
    return c;
}

// Static because the constructor passes the result to DocumentForm in its initialiser list, before
// any member of this class has been set up. The editor names given here are the keys by which the
// constructor and the number and setNumber calls find the editors later.
documents::DocumentFormConfig TFrmStockin::formConfig()
{
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmStockin"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    c.header = documents::goodsHeaderFields(kind, QStringLiteral("Stockin"), QStringLiteral("入库日期"),
                                            QStringLiteral("入库单号"), QStringLiteral("交货地点"));
    // The two balance rows have no column of their own ({}): they are filled by showBalances from
    // the supplier and are not part of the receipt's record. The other number rows are bound to a
    // field of the receipt through its column role or totalColumn.
    c.bottom = {
        numberRow(QStringLiteral("edt_YSK"), QStringLiteral("预付款"), FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("edt_ISK"), QStringLiteral("应付款"), FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalQuantity), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalTax)),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
        comboRow(QStringLiteral("Combobox2"), QStringLiteral("付款方式"), field(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("DBNumberEditEh5")),
        numberRow(QStringLiteral("DBNumberEditEh5"), QStringLiteral("优惠金额"), FieldKind::CalcNumber,
                  field(ColumnRole::FreePrice), QStringLiteral("Combobox3")),
        fieldRow(QStringLiteral("SpeedButton2"), QStringLiteral("去零头"), FieldKind::Button),
        fieldRow(QStringLiteral("CheckBox1"), QStringLiteral("审核时付款"), FieldKind::Check),
        comboRow(QStringLiteral("Combobox3"), QStringLiteral("付款帐号"), field(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh3")),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("付款金额"), FieldKind::CalcNumber,
                  field(ColumnRole::PaymentAmount)),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("全付"), FieldKind::Button),
        fieldRow(QStringLiteral("edt_StockinWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
                 field(ColumnRole::WorkPersonName), field(ColumnRole::WorkPerson)),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    // Names the extra line fields once more, in the sequence of extraColumns in linesConfig.
    c.grids = {documents::itemGrid(describedKind(QStringLiteral("FrmStockin")).pickerKind, linesConfig(),
                                   {field(ColumnRole::LineSourceNo), field(ColumnRole::LineSourceLine),
                                    QStringLiteral("EstItm"), field(ColumnRole::LineSettledQuantity),
                                    field(ColumnRole::LineSettledNo),
                                    field(ColumnRole::LineNote)})};

    documents::partnerDocumentRoles(c, QStringLiteral("edt_StockinWorkUser"), QStringLiteral("DBNumberEditEh4"), true);
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2"), QStringLiteral("DBNumberEditEh4"),
                           QStringLiteral("edt_YSK"), QStringLiteral("edt_ISK")};
    c.tipText = tipText();
    return c;
}

// The base constructor gets formConfig first, so the editors can be fetched by name in the body.
// The body then works in a fixed order: fetch the pointers, then wire the lookups and the money
// panel that use them.
TFrmStockin::TFrmStockin(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmStockin")), formConfig(), parent, db)
{
    setCommands(stockinService());
    ui::setOpensMaximised(this);
    // From here on each member is paired with the editor of the same name. The members start as
    // nullptr, so a name changed in the configuration has to be changed here as well.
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
    edt_StockinAddress = lineEdit(QStringLiteral("edt_StockinAddress"));
    edt_StockinContact = lineEdit(QStringLiteral("edt_StockinContact"));
    edt_StockinPhone = lineEdit(QStringLiteral("edt_StockinPhone"));
    edt_StockinFax = lineEdit(QStringLiteral("edt_StockinFax"));
    edt_StockinWorkUser = lineEdit(QStringLiteral("edt_StockinWorkUser"));
    Combobox1 = combo(QStringLiteral("Combobox1"));
    Combobox2 = combo(QStringLiteral("Combobox2"));
    Combobox3 = combo(QStringLiteral("Combobox3"));
    edt_YSK = lineEdit(QStringLiteral("edt_YSK"));
    edt_ISK = lineEdit(QStringLiteral("edt_ISK"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    SpeedButton2 = button(QStringLiteral("SpeedButton2"));
    CheckBox1 = checkBox(QStringLiteral("CheckBox1"));
    // Has to come after the fetches above: the pointers are handed over by value, so a box or
    // edt_StockinAddress wired earlier would be passed on as nullptr.
    setUpLookups();

    documents::wireMoneyPanel(*this, {CheckBox1, Combobox3, DBNumberEditEh3});
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

// ---------------------------------------------------------------- lookup boxes

void TFrmStockin::setUpLookups()
{
    // Chains the boxes in the sequence supplier, person, department, warehouse and then the
    // delivery address. Each wiring names the next editor, so putting a box in or taking one out
    // means changing the link of its predecessor too.
    db::Database &d = database();
    documents::wireChainedBox(
        this, m_picks, DBEditEh1,
        [this](const QString &typed) {
            // The lookup leaves the row it chose in m_foundPartner, and the callback further down
            // reads it from there. It uses the same supplier condition as checkHeader, so both
            // apply one definition of a supplier.
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this, &m_foundPartner,
                                          documents::supplierKindCondition());
        },
        documents::partnerPicker(this, d, 1), DBEditEh2,
        [this](bool found) {
            if (found) {
                choosePartner(m_foundPartner);
            } else {
                // Without a supplier the balances are set to 0 here, otherwise the figures of the
                // supplier shown before would stay beside an unknown one.
                setNumber(QStringLiteral("edt_YSK"), 0);
                setNumber(QStringLiteral("edt_ISK"), 0);
            }
        });
    // The lookup is given the address of m_personDept and leaves the person's department there;
    // followPerson below reads it once a person has been found.
    documents::wireChainedBox(this, m_picks, DBEditEh2, documents::personLookup(d, &m_personDept),
                              documents::personPicker(this, d), DBEditEh4, [this](bool found) {
                                  if (!found) {
                                      // An unknown person: the focus goes back into the emptied box,
                                      // without a message.
                                      DBEditEh2->setFocus();
                                      // Leaves before followPerson, so an unknown person does not
                                      // bring a department along.
                                      return;
                                  }
                                  // The department follows the person when it is still empty.
                                  documents::followPerson(DBEditEh4, m_personDept);
                              });
    documents::wireChainedBox(this, m_picks, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d),
                              DBEditEh3);
    documents::wireChainedBox(this, m_picks, DBEditEh3, documents::warehouseLookup(d),
                              documents::warehousePicker(this, d), edt_StockinAddress);
    DBEditEh3->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
}

void TFrmStockin::choosePartner(const QSqlRecord &partner)
{
    // An empty record carries no supplier, so the fields and balances are left as they are instead
    // of being overwritten with blanks.
    if (partner.isEmpty())
        return;
    documents::applyPartner(*this, partner, {edt_StockinAddress, edt_StockinContact, edt_StockinPhone, edt_StockinFax},
                            DBEditEh2, DBEditEh4);
    // Uses the number from the chosen record directly, so the balances do not depend on what the
    // supplier box holds at this moment.
    showBalances(partner.value(QStringLiteral("CustomerNo")).toString());
}

void TFrmStockin::showBalances(const QString &supplierNo)
{
    documents::showPartnerBalances(*this, supplierNo, QStringLiteral("预付款"), QStringLiteral("应付款"));
}

// ---------------------------------------------------------------- documents

void TFrmStockin::LoadDocument()
{
    // The short path needs both conditions: the flag that showAudited sets around its reload, and
    // the same receipt number in the list as in the form. When the list has moved to another
    // receipt, the full load below runs even though the flag is set.
    if (m_statusOnly && currentNumber() == Edit1->text().trimmed()) {
        // After an audit or cancel-audit only the status, the row version
        // and the supplier's balances moved: header and lines stay as shown.
        const QVariant version = value(currentRecord(), QStringLiteral("UserEditFlag"));
        // The fresh version has to be taken over because prepareAudit hands LoadedEditFlag to the
        // audit as the state the user has seen. A null version becomes an empty string, not a
        // formatted zero.
        LoadedEditFlag = version.isNull() ? QString() : ToHexLiteral(version.toLongLong());
        Label19->setText(config().statusPrefix + currentStatus());
        showBalances(DBEditEh1->Hint());
        return;
    }
    // The frame's load comes first, since the supplier number is read from the box's hint just
    // after it. With no supplier in the box the balance query is skipped.
    DocumentForm::LoadDocument();
    const QString supplier = DBEditEh1->Hint().trimmed();
    if (!supplier.isEmpty())
        showBalances(supplier);
}

void TFrmStockin::presetNewDocument() { presetGoodsDocument(*this); }

void TFrmStockin::totalsRefreshed()
{
    // The inEntry test keeps this to receipts being edited; merely showing a stored receipt must
    // not replace its payment by its total. With AutoPayment on, a total of 500 puts 500 into the
    // payment field at each refresh during entry.
    if (inEntry() && settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh3"), number(QStringLiteral("DBNumberEditEh2")));
}

void TFrmStockin::linesEmptied()
{
    // The payment amount is reset along with quantity, total and tax, because an amount left
    // standing with no lines would exceed the zero total and be refused by checkHeader when
    // payment at audit is ticked.
    for (const char *name : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh4", "DBNumberEditEh3"})
        setNumber(QString::fromLatin1(name), 0);
}

// ---------------------------------------------------------------- payment fields

void TFrmStockin::PaymentPriceExit() { documents::zeroWhenEmpty(*this, DBNumberEditEh3); }

void TFrmStockin::SpeedButton1Click()
{
    const double total = number(QStringLiteral("DBNumberEditEh2"));
    // The total is a double read back from an editor, so zero is tested with a tolerance. With
    // nothing to pay, neither the amount nor the tick is touched.
    if (std::fabs(total) < 1e-9)
        return;
    // Pays what is left after the discount: a total of 1000 with a discount of 30 gives 970, which
    // is exactly the highest amount checkHeader accepts.
    setNumber(QStringLiteral("DBNumberEditEh3"), total - number(QStringLiteral("DBNumberEditEh5")));
    CheckBox1->setChecked(true);
}

void TFrmStockin::SpeedButton2Click()
{
    documents::cutFraction(*this, QStringLiteral("DBNumberEditEh2"), DBNumberEditEh5);
}

// ---------------------------------------------------------------- saving

void TFrmStockin::ClearDocument()
{
    DocumentForm::ClearDocument();
    // The versions belong to the orders picked for the receipt just cleared. Kept, they would be
    // passed along with the save of the next receipt, which may have no line from those orders.
    OrderEditFlags.clear();
}

std::optional<PurchaseHeader> TFrmStockin::header()
{
    // goodsHeader fills the fields that goods documents have in common; only the discount and the
    // payment are added here. If either cannot be read as money the result is nullopt, and
    // prepareSave then gives up the save.
    PurchaseHeader h = goodsHeader(*this, QStringLiteral("Stockin"));
    const std::optional<Money> freePrice = readMoney(QStringLiteral("DBNumberEditEh5"));
    if (!freePrice)
        return std::nullopt;
    const std::optional<Money> paymentPrice = readMoney(QStringLiteral("DBNumberEditEh3"));
    if (!paymentPrice)
        return std::nullopt;
    h.freePrice = *freePrice;
    h.paymentPrice = *paymentPrice;
    return h;
}

// Checks the header in a fixed sequence and stops at the first refusal, which shows a message and,
// except for the statement check, names the editor concerned. Supplier, person and warehouse are
// looked up in the database again, since a record may have changed after its box was filled.
bool TFrmStockin::checkHeader(bool isNew)
{
    db::Database &d = database();
    // The hint holds the resolved supplier number, while the text is what the user sees. An empty
    // hint means nothing was resolved and is refused without a query.
    const QString supplier = DBEditEh1->Hint().trimmed();
    if (supplier.isEmpty() || !documents::isActivePartner(d, supplier, documents::supplierKindCondition()))
        return refuse(QStringLiteral("厂商资料不存在，您无法进行作业。"), DBEditEh1);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误，请您重新录入或选择。"), DBEditEh2);
    if (!documents::isWarehouse(d, DBEditEh3->Hint().trimmed()))
        return refuse(QStringLiteral("仓库资料录入有误，请您重新录入或选择。"), DBEditEh3);
    // Amounts as shown, compared exactly.
    const Money total = Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money());
    // A missing or negative discount amount ends the check here. The comparison that follows
    // exempts a discount of 0, so a receipt whose total is below zero can still pass it: with
    // total -50 and discount 0 there is no refusal, though 0 is greater than -50.
    const std::optional<Money> free = readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh5"));
    if (!free)
        return false;
    // A change is held to the same rule: a discount above the total would leave a negative payable.
    if (*free != Money() && *free > total)
        return refuse(QStringLiteral("优惠金额不可大于本单总额！"), DBNumberEditEh5);
    // Account and amount matter only when payment at audit is ticked; unticked, the receipt passes
    // without either.
    if (CheckBox1->isChecked()) {
        if (Combobox3->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("付款帐号不可为空。"), Combobox3);
        const std::optional<Money> paid = readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh3"));
        if (!paid)
            return false;
        // With the box ticked a payment of 0 contradicts itself, so it is refused instead of being
        // taken as no payment.
        if (*paid == Money())
            return refuse(QStringLiteral("付款金额录入有误，请您重新录入。"), DBNumberEditEh3);
        // The payable amount itself is allowed. With a total of 1000 and a discount of 30, a
        // payment of 970 passes and 970.01 is refused; Money keeps the comparison free of rounding
        // noise.
        if (*paid > total - *free)
            return refuse(isNew ? QStringLiteral("付款金额不可大于应付金额[应付金额=本单总额-优惠金额]，请您重新录入。")
                                : QStringLiteral("付款金额不可大于[本单总额-优惠金额]，请您重新录入。"),
                          DBNumberEditEh3);
        // A change too: a receipt on a statement would be paid twice.
        if (anyStatementLine())
            return refuse(QStringLiteral("当前单据已产生过对帐单，无法在审核时收取帐款。"), nullptr);
    }
    return true;
}

std::optional<QList<PurchaseLine>> TFrmStockin::readLines(bool isNew)
{
    using R = LineRole;
    // Works in two passes over the grid: first it gathers the item numbers and asks which are
    // active, then it builds the lines and stops at the first bad row. The caller gets all lines
    // or nullopt, not a partial list.
    const LineRoles &col = kind().lineRoles;
    const int itemCol = col.column(R::Item);
    ui::LineGrid *g = AGrid;
    g->removeTrailingRows(itemCol);
    // At least one row is read even when the grid is empty. Its blank item is then refused in the
    // loop below, which is how a receipt without lines is kept from being saved.
    const int n = qMax(1, g->usedRows(itemCol));

    // Every line must name an active item: one query for all of them.
    QSet<QString> active;
    {
        // Each item number is collected once, however many rows use it, and blanks are left out
        // because the second pass refuses them anyway.
        QStringList items;
        for (int r = 0; r < n; ++r)
            if (const QString it = g->text(r, itemCol).trimmed(); !it.isEmpty() && !items.contains(it))
                items << it;
        // Queries in batches of up to 200 to bound the parameters in one statement: 450 different
        // items take three queries with 200, 200 and 50. With no items the loop does not run and
        // the active set stays empty.
        for (qsizetype from = 0; from < items.size(); from += 200) {
            const QStringList part = items.mid(from, 200);
            QStringList marks;
            db::Params p;
            // Marker and parameter share the name A plus the index within the batch, so a batch of
            // three gives :A0,:A1,:A2. Only markers enter the SQL text; the item numbers typed by
            // the user are bound as values.
            for (int i = 0; i < part.size(); ++i) {
                marks << QStringLiteral(":A%1").arg(i);
                p.append({QStringLiteral("A%1").arg(i), part[i]});
            }
            // The numbers returned are trimmed before they go into the set, because the second
            // pass looks them up by trimmed cell text; padding from the column would otherwise
            // make an active item look unknown.
            for (const QString &no :
                 db::column(database(),
                            QStringLiteral("Select ItemNo From ItemTable Where EnabledFlag = '正常' And "
                                           "ItemNo In (%1)")
                                .arg(marks.join(QLatin1Char(','))),
                            p))
                active.insert(no.trimmed());
        }
    }

    QList<PurchaseLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        // A blank row between filled ones is refused here, not skipped. Only trailing blanks were
        // removed above.
        const QString item = g->text(r, itemCol).trimmed();
        if (item.isEmpty() || !active.contains(item)) {
            refuseAt(isNew ? documents::unusableItemText(database(), item)
                           : QStringLiteral("商品资料录入有误，请您重新录入。"),
                     r, itemCol);
            return std::nullopt;
        }
        PurchaseLine l;
        // Numbers the lines from 1 by their place in the grid. As no row is skipped, the sequence
        // has no gaps, and the number matches the one shown in the refusal below.
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, col.column(R::Unit)).trimmed();
        // Numbers as the grid reads them; a cell that is no number refuses the save.
        if (!readLineNumbers(r, {{col.column(R::Quantity), &l.quantity},
                                 {col.column(R::UnitPrice), &l.unitPrice},
                                 {col.column(R::Discount), &l.discount},
                                 {col.column(R::TaxRate), &l.rate},
                                 {col.column(R::StatementQuantity), &l.apQuantity}}))
            return std::nullopt;
        // The order number and the order's line id read next together name the order line this
        // line came from, as applyOrderPick put them there. Both may be blank on a typed line
        // unless MustSpeakfor demands an order.
        l.speakforNo = g->text(r, col.column(R::SourceNo)).trimmed();
        if (!readLineIds(r, {{col.column(R::SourceLine), &l.speakforItm}, {col.column(R::EstimateLine), &l.estItm}}))
            return std::nullopt;
        l.apNo = g->text(r, col.column(R::StatementNo)).trimmed();
        l.note = g->text(r, col.column(R::Note));
        if (login().MustSpeakfor && l.speakforNo.isEmpty()) {
            refuseAt(QStringLiteral("第【%1】项商品未指定采购单号！").arg(r + 1), r, col.column(R::SourceNo));
            return std::nullopt;
        }
        lines << l;
    }
    return lines;
}

void TFrmStockin::endEditing()
{
    DocumentForm::endEditing();
    Edit4->setFocus();
}

documents::DocumentForm::SaveWrite TFrmStockin::prepareSave(bool isNew)
{
    // An empty SaveWrite means no save; the step that failed has already told the user why. The
    // header checks come first, so a wrong supplier is reported before the lines are gone through,
    // and nothing is written by this method itself.
    if (!checkHeader(isNew))
        return {};
    std::optional<QList<PurchaseLine>> lines = readLines(isNew);
    if (!lines)
        return {};
    std::optional<PurchaseHeader> h = header();
    if (!h)
        return {};
    // Header and lines are moved, as they are not needed here again. OrderEditFlags goes along so
    // the service knows which version of each picked order the quantities were based on.
    return serviceSave(stockinService(), isNew, std::move(*h), std::move(*lines), OrderEditFlags);
}

// ---------------------------------------------------------------- audit

documents::DocumentForm::Write TFrmStockin::prepareAudit(const QString &number)
{
    // The prepayment question comes before the transaction; the audit
    // refuses when less is left of the prepayment by then.
    std::optional<PrepaymentOffer> writeOff;
    // Looks at the payment stored in the list record, not at the editor, because the audit works
    // on the saved receipt. Without a payment there is nothing to set against a prepayment, and no
    // question is asked.
    if (std::fabs(value(currentRecord(), kind().columns.column(ColumnRole::PaymentAmount)).toDouble()) > 1e-9) {
        writeOff = stockinPrepaymentOffer(database(), number);
        // Two cases drop the offer: nothing is left of the prepayment, so the question is not even
        // shown, or the user declines. The audit then still runs, only without a write-off.
        if (writeOff && (writeOff->left <= Money() || !ui::msgQuestion(prepaymentQuestion(*writeOff), this)))
            writeOff.reset();
    }
    // Copied now and captured by value, so the write compares against the version the user saw
    // when confirming, even if LoadedEditFlag changes before it runs.
    const QString seen = LoadedEditFlag;
    return [number, seen, writeOff](db::Database &db) {
        auditStockin(db, number, seen, writeOff, PurchaseAuditOptions::fromLogin(login()));
    };
}

bool TFrmStockin::refuseCancelAudit(const QString &number)
{
    // The payment check runs first; once it refuses, the frame's own check is not reached, so the
    // user gets one refusal and not two.
    return refusePaidCancel(*this, number) || DocumentForm::refuseCancelAudit(number);
}

void TFrmStockin::showAudited(const QString &number)
{
    // The list is read again for the status and the row version only.
    m_statusOnly = true;
    // The flag covers just this call. Left on, a later load of the same number would take the
    // short path in LoadDocument and keep outdated header fields and lines on screen.
    showStored(number);
    m_statusOnly = false;
}

// ---------------------------------------------------------------- 选单

bool TFrmStockin::pickOrderLines()
{
    // A pick replaces header fields and all lines, so it is allowed only while the receipt is
    // being entered.
    if (!inEntry())
        return false;
    // Prefers the resolved supplier number and falls back to the typed text when the box has not
    // been resolved yet; both may be empty.
    const QString supplier =
        DBEditEh1->Hint().trimmed().isEmpty() ? DBEditEh1->text().trimmed() : DBEditEh1->Hint().trimmed();
    TFrmSelectSpeakfor dlg(supplier, this, &database());
    dlg.setApply([this](const documents::SourcePick &pick) { return applyOrderPick(pick); });
    return dlg.exec() == QDialog::Accepted;
}

bool TFrmStockin::applyOrderPick(const documents::SourcePick &pick)
{
    // The order's columns, by role in its kind's description.
    const DocumentDescription &from = describedKind(kind().sourceOrderForm);
    const auto source = [&](ColumnRole role) { return pick.source.value(from.columns.column(role)).toString(); };
    const QString order = pick.source.value(from.keyColumn).toString().trimmed();
    // Puts only the number into the supplier box. It is not resolved until the leave call at the
    // end, after the lines are in place.
    DBEditEh1->setText(pick.source.value(from.partnerColumn).toString().trimmed());
    edt_StockinAddress->setText(source(ColumnRole::Address));
    edt_StockinContact->setText(source(ColumnRole::Contact));
    edt_StockinPhone->setText(source(ColumnRole::Phone));
    edt_StockinFax->setText(source(ColumnRole::Fax));
    Edit3->setText(source(ColumnRole::OtherNo));
    if (!order.isEmpty())
        OrderEditFlags.insert(order, pick.version);

    ui::LineGrid *g = AGrid;
    lines()->setHeaders();
    g->clearRows();
    // Counts the rows written, apart from the index i of the picked lines. Open quantities of 5, 0
    // and 3 fill rows 0 and 1; using i would leave a blank row in between, which readLines
    // refuses.
    int row = 0;
    for (int i = 0; i < pick.lines.size(); ++i) {
        const double q = pick.line(i, QStringLiteral("NOStockinQuantity")).toDouble();
        if (q <= 0)
            continue;  // an open quantity typed over with 0 takes nothing
        g->ensureRows(row + 1);
        // The item and the fields that follow it, then the unit.
        const char *texts[] = {"ItemNo",   "ItemName",     "ItemSpec",    "ItemColor",
                               "ItemLogo", "ItemMaterial", "ItemDefine1", "ItemDefine2"};
        // Relies on the eight item fields standing side by side in the grid, starting at the item
        // column and in the order of this array.
        for (int c = 0; c < int(std::size(texts)); ++c)
            g->setText(row, receiptColumn(LineRole::Item) + c, pick.line(i, QString::fromLatin1(texts[c])).toString());
        g->setText(row, receiptColumn(LineRole::Unit), pick.line(i, QStringLiteral("ItemUnit")).toString());
        g->setNumber(row, receiptColumn(LineRole::Quantity), q);
        g->setNumber(row, receiptColumn(LineRole::UnitPrice), pick.line(i, QStringLiteral("ItemUnitPrice")).toDouble());
        g->setNumber(row, receiptColumn(LineRole::Discount), pick.line(i, QStringLiteral("Discount")).toDouble());
        g->setNumber(row, receiptColumn(LineRole::TaxRate), pick.line(i, QStringLiteral("Rate")).toDouble());
        g->setText(row, receiptColumn(LineRole::SourceNo), order);
        // The order line's lasting id goes into the source line column, not into the receipt's own
        // EstItm column. Together with the order number above it forms the link that readLines
        // stores as speakforNo and speakforItm.
        g->setText(row, receiptColumn(LineRole::SourceLine), pick.line(i, QStringLiteral("EstItm")).toString());
        g->setText(row, receiptColumn(LineRole::Note),
                   pick.line(i, from.columns.column(ColumnRole::LineNote)).toString());
        // Runs once quantity, price, discount and tax rate are all set, since the row's amounts
        // are worked out from them; refreshTotals after the loop then adds up finished rows.
        lines()->recalcRow(row);
        ++row;
    }
    // Brings the grid back to the user's usual number of rows for further typing. The blank rows
    // at the end do no harm, as readLines removes them before a save.
    g->ensureRows(qMax(row, settings().defaultRowCount()));
    refreshTotals();
    // The supplier box resolves the number it received; the focus goes on to the person.
    DBEditEh1->leave();
    DBEditEh2->setFocus();
    return true;
}

void registerFrmStockin(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmStockin"), QStringLiteral("TFrmStockin"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmStockin(parent); }});
    // 选单: the purchase-order line picker.
    documents::DocumentForm::installSourcePicker(screens, QStringLiteral("FrmStockin"), [](documents::DocumentForm &form) {
        // The picker hook receives the general form type, so the cast picks out the receipt. For
        // another kind of form it yields null and the hook reports that nothing was taken over.
        auto *receipt = qobject_cast<TFrmStockin *>(&form);
        return receipt && receipt->pickOrderLines();
    });
}

}  // namespace kelvo::purchase

#include "moc_frmstockin.cpp"
