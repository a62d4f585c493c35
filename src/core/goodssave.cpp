/*
 * Saves, changes and deletes goods documents for the forms FrmStockin, FrmBackOut, FrmSales and
 * FrmSalesBackout with one shared set of routines. The functions at the end each choose a
 * GoodsNames, the table and column names of their kind, and pass it to saveNew, saveChanged or
 * remove, which build their SQL from it. Those routines first make sure they run as a checked
 * write, then do their work inside one document transaction. Lines that take from an order raise
 * its received quantity, and a change or delete gives that quantity back before the stored lines
 * go. An order whose quantities moved gets a new row version.
 */
#include "core/purchasesave.h"
#include "core/docstates.h"
#include "core/docwords.h"
#include "core/documentdesc.h"
#include "core/salessave.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "base/money.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"
#include "core/rightcheck.h"
#include "db/database.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {


// The names a goods document's saves write and read, taken by role from
// the kind's description (and from the order kind its lines take from).
struct GoodsNames {
    // Points at the description handed to goodsNamesOf and is no copy, so that description must
    // outlive this struct.
    const DocumentDescription *kind;  // its refusals
    QString address, contact, phone, fax, dept;
    QString invoiceType, invoiceNo, otherNo, paymentType, paymentAccount, summary, note;
    QString reason;     // empty: none
    QString freePrice;  // empty: none
    QString totalTax, totalQuantity, paymentPrice, endDate, workUser, workDate;
    QString sourceNo, sourceItm, detailNote;  // detail columns; sourceItm empty: none
    bool raisesOrders = false;  // the source's received quantities follow the lines
    // Line quantity, amount and the statement link.
    QString quantity, amount, settledQuantity, settledNo;
    // The order lines raised: table, its key, ordered and taken columns, its master.
    QString orderDetail{}, orderKey{}, orderQuantity{}, orderTaken{}, orderMaster{};
    // Sales lines and headers (empty: none).
    QString cost{}, customerOrder{}, rebate{}, assemble{}, assemblyNo{};
    QString carType{}, shPerson{}, dhPerson{}, totalRebate{};
    // Number prefix and title, tables, key, date, status, partner, person,
    // warehouse and total columns.
    QString prefix{}, title{}, master{}, detail{}, key{}, date{}, status{};
    QString customer{}, user{}, warehouse{}, totalPrice{};
};

// Looks up each column by its role. A role the kind lacks is expected to come back as an empty
// string, which insertLines and masterValues test before they name an optional column in SQL.
GoodsNames goodsNamesOf(const DocumentDescription &d)
{
    const auto col = [&d](ColumnRole role) { return d.columns.column(role); };
    GoodsNames k;
    k.kind = &d;
    // Must fill the names that the lines below leave alone, such as prefix, title, master, detail,
    // key, date, status and customer; they are not assigned anywhere else in this function.
    takeDescribedNames(k, d);
    k.address = col(ColumnRole::Address);
    k.contact = col(ColumnRole::Contact);
    k.phone = col(ColumnRole::Phone);
    k.fax = col(ColumnRole::Fax);
    k.dept = col(ColumnRole::Department);
    k.invoiceType = col(ColumnRole::InvoiceType);
    k.invoiceNo = col(ColumnRole::InvoiceNo);
    k.otherNo = col(ColumnRole::OtherNo);
    k.paymentType = col(ColumnRole::PaymentType);
    k.paymentAccount = col(ColumnRole::Account);
    k.summary = col(ColumnRole::Summary);
    k.note = col(ColumnRole::Note);
    k.reason = col(ColumnRole::Reason);
    k.freePrice = col(ColumnRole::FreePrice);
    k.totalTax = col(ColumnRole::TotalTax);
    k.totalQuantity = col(ColumnRole::TotalQuantity);
    k.paymentPrice = col(ColumnRole::PaymentAmount);
    k.endDate = col(ColumnRole::EndDate);
    k.workUser = col(ColumnRole::WorkPerson);
    k.workDate = col(ColumnRole::WorkDate);
    k.sourceNo = col(ColumnRole::LineSourceNo);
    k.sourceItm = col(ColumnRole::LineSourceLine);
    k.detailNote = col(ColumnRole::LineNote);
    k.quantity = d.quantityColumn;
    k.amount = d.amountColumn;
    k.settledQuantity = col(ColumnRole::LineSettledQuantity);
    k.settledNo = col(ColumnRole::LineSettledNo);
    // A kind takes from orders when its description names a source order form. The order's tables
    // and columns then come from that form's own description; otherwise the order names stay
    // empty, so code that puts them into SQL has to check raisesOrders or have an order in hand
    // first.
    k.raisesOrders = !d.sourceOrderForm.isEmpty();
    if (k.raisesOrders) {
        const DocumentDescription &order = describedKind(d.sourceOrderForm);
        k.orderDetail = order.detailTable;
        k.orderKey = order.keyColumn;
        k.orderQuantity = order.quantityColumn;
        k.orderTaken = order.columns.column(ColumnRole::LineTaken);
        k.orderMaster = order.masterTable;
    }
    k.cost = col(ColumnRole::LineCost);
    k.customerOrder = col(ColumnRole::LineCustomerOrder);
    k.rebate = col(ColumnRole::LineRebate);
    k.assemble = col(ColumnRole::LineAssembled);
    k.assemblyNo = col(ColumnRole::LineAssemblyNo);
    k.carType = col(ColumnRole::CarType);
    k.shPerson = col(ColumnRole::Deliverer);
    k.dhPerson = col(ColumnRole::Checker);
    k.totalRebate = col(ColumnRole::TotalRebate);
    return k;
}

const GoodsNames &receiptNames()
{
    // Built once, on the first call, and shared afterwards. The names point back at the
    // description, so what describedKind returns must stay in place for the rest of the run.
    static const GoodsNames k = goodsNamesOf(describedKind(QStringLiteral("FrmStockin")));
    return k;
}

const GoodsNames &returnNames()
{
    static const GoodsNames k = goodsNamesOf(describedKind(QStringLiteral("FrmBackOut")));
    return k;
}

const GoodsNames &salesReturnNames()
{
    static const GoodsNames k = goodsNamesOf(describedKind(QStringLiteral("FrmSalesBackout")));
    return k;
}

const GoodsNames &deliveryNames()
{
    static const GoodsNames k = goodsNamesOf(describedKind(QStringLiteral("FrmSales")));
    return k;
}

// The partner, person, warehouse, account and items a document names must
// exist; they stay locked against a delete until the save commits.
void requireMasters(db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &lines)
{
    using masters::Master;
    masters::MasterRefs refs;
    refs.add(Master::Partner, h.customerNo)
        .add(Master::Employee, h.userNo)
        .add(Master::Warehouse, h.warehouseNo)
        .add(Master::Account, h.paymentAccount);
    for (const GoodsLine &l : lines)
        refs.add(Master::Item, l.itemNo);
    // The references are gathered first and checked in one call, before saveNew or saveChanged
    // writes a line or moves an order quantity.
    refs.require(db);
}

QString yesNo(bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); }

// The tax and amount stored on a line come from here. The totals must be worked out with the same
// taxIncluded and priceDecimals, or the master would disagree with the sum of its lines.
LineAmounts amountsOf(const PurchaseLine &l, const PurchaseSaveOptions &o)
{
    return lineTaxAndAmount(l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
}

// What is still open on an order line, locked until the transaction ends.
std::optional<double> openOnOrderLine(db::Database &db, const GoodsNames &k, const QString &order, int estItm)
{
    // Ordered minus taken, where a taken quantity of NULL counts as zero: 10 ordered and 4 taken
    // leaves 6, and 10 ordered with NULL leaves 10. The result can be below zero once more was
    // taken than ordered.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 - COALESCE(%2, 0) FROM %3 WHERE %4 = :o AND EstItm = :e")
                                  .arg(k.orderQuantity, k.orderTaken, k.orderDetail, k.orderKey) +
                              db.forUpdate(),
                          {{QStringLiteral("o"), order}, {QStringLiteral("e"), estItm}});
    // No such order line is a different answer from nothing open: the caller gets an empty
    // optional here and 0 there.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toDouble();
}

// Adds a signed quantity to the taken column: positive when a line takes from the order, negative
// when giveBackReceived returns it. The sum is done in the database on the stored value, so a
// taken 4 moved by -3 becomes 1.
void moveReceived(db::Database &db, const GoodsNames &k, const QString &order, int estItm, double quantity)
{
    db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + :q WHERE %3 = :o AND EstItm = :e")
                .arg(k.orderDetail, k.orderTaken, k.orderKey),
            {{QStringLiteral("q"), quantity}, {QStringLiteral("o"), order}, {QStringLiteral("e"), estItm}});
}

// Lines that cannot be booked are refused before anything is added up.
void refuseUnrecordableLines(const GoodsNames &k, const QList<PurchaseLine> &lines, const PurchaseSaveOptions &o)
{
    // Callers pass the lines after withKeptQuantities, so what is checked here are the quantities
    // that will be stored.
    for (const PurchaseLine &l : lines)
        refuseUnrecordableGoodsLine(l.itm, l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals,
                                    !k.kind->takesGoodsBack);
}

// Raises the received quantity of the order line a line takes from,
// refused past what is open on it when the rules say so.
void takeFromOrderLine(db::Database &db, const GoodsNames &k, const PurchaseLine &l, const QString &source,
                       const PurchaseSaveOptions &o)
{
    // A line that names an order but no order line is looked up under EstItm 0. giveBackReceived
    // arrives at the same 0 when it reads the stored NULL, so taking and giving back address the
    // same row.
    const int orderItm = l.speakforItm.value_or(0);
    if (o.dontSpeakforQuantity) {
        // The read locks the order line, so its open quantity cannot change between this check and
        // the raise below. Lines of one document are checked one after another: with 6 open, a
        // line of 4 passes and leaves 2, and a second line of 3 on the same order line is refused.
        const std::optional<double> open = openOnOrderLine(db, k, source, orderItm);
        // An order line that is not found skips the check. kEps absorbs floating-point residue, so
        // taking exactly what is open is not refused.
        if (open && l.quantity > *open + kEps)
            throw LineRefused(k.kind->overOrderRefusal.arg(l.itm), l.itm, k.kind->lineRoles.column(LineRole::Quantity));
    }
    // Runs whether or not the limit was checked; with the rule off, the taken quantity may rise
    // above the ordered one.
    moveReceived(db, k, source, orderItm, l.quantity);
}

// Writes the lines (and, for receipts, raises the received quantities of
// their order lines); returns the orders they name. nextEstItm: the id a
// line without one gets in a change. With `queue` the lines go through it
// and the order lines were raised before (takeFromOrders).
QSet<QString> insertLines(db::Database &db, const GoodsNames &k, const QString &number, const QList<PurchaseLine> &lines,
                          bool paid, bool change, int nextEstItm, const PurchaseSaveOptions &o,
                          QueuedWrites *queue = nullptr)
{
    // The column list here and the value list below must stay in step, name for name. The settled
    // quantity, for example, is the %5 column and takes :apq, and the settled number after it
    // takes :apn.
    QString cols = QStringLiteral("%1, Itm, ItemNo, ItemUnit, %2, ItemUnitPrice, Discount, Rate, TaxPrice, "
                                  "%3, %4, EstItm, %5, %6, %7")
                       .arg(k.key, k.quantity, k.amount, k.sourceNo, k.settledQuantity, k.settledNo, k.detailNote);
    QString vals = QStringLiteral(":n, :i, :it, :u, :q, :p, :d, :r, :t, :a, :o, :e, :apq, :apn, :nt");
    if (!k.sourceItm.isEmpty()) {
        cols += QStringLiteral(", ") + k.sourceItm;
        vals += QStringLiteral(", :oi");
    }
    // The sales columns a kind has: cost (0 until the audit), customer order, rebate and assembly marks.
    const QList<std::pair<QString, QString>> own{{k.cost, QStringLiteral("0")},
                                                 {k.customerOrder, QStringLiteral(":co")},
                                                 {k.rebate, QStringLiteral(":fl")},
                                                 {k.assemble, QStringLiteral(":io")},
                                                 {k.assemblyNo, QStringLiteral(":ion")}};
    // A column the kind does not have is left out of both lists. The matching values are appended
    // further down under the same tests, so a placeholder and its value appear together or not at
    // all.
    for (const auto &[column, value] : own)
        if (!column.isEmpty()) {
            cols += QStringLiteral(", ") + column;
            vals += QStringLiteral(", ") + value;
        }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(k.detail, cols, vals);
    QSet<QString> orders;
    for (const PurchaseLine &l : lines) {
        const LineAmounts a = amountsOf(l, o);
        int estItm = l.itm;
        // In a new document the line's id is its line number. In a change a line keeps the id it
        // had, even if its position moved, and a line without one takes the next free id: with
        // nextEstItm at 6, two added lines get 6 and 7.
        if (change)
            estItm = l.estItm ? *l.estItm : nextEstItm++;
        // Lines that a statement may still take keep what statements took.
        double ap = l.quantity;
        // By default the whole quantity is written as settled. Only an unpaid document under
        // keepAPZhang stays open for statements: a new line then writes its own apQuantity, and a
        // changed line writes it only if it carries a statement number, else 0. For a changed line
        // of 10 with apQuantity 4 that gives 10 when paid, 4 when unpaid with a number, and 0 when
        // unpaid without one.
        if (o.keepAPZhang && !paid)
            ap = change ? (l.apNo.trimmed().isEmpty() ? 0 : l.apQuantity) : l.apQuantity;
        const QString source = l.speakforNo.trimmed();
        db::Params p{{QStringLiteral("n"), number},
                     {QStringLiteral("i"), l.itm},
                     {QStringLiteral("it"), l.itemNo.trimmed()},
                     {QStringLiteral("u"), SqlText(l.unit)},
                     {QStringLiteral("q"), l.quantity},
                     {QStringLiteral("p"), l.unitPrice},
                     {QStringLiteral("d"), l.discount},
                     {QStringLiteral("r"), l.rate},
                     {QStringLiteral("t"), a.tax.toDouble()},
                     {QStringLiteral("a"), a.amount.toDouble()},
                     {QStringLiteral("o"), SqlText(source)},
                     {QStringLiteral("e"), estItm},
                     {QStringLiteral("apq"), ap},
                     {QStringLiteral("apn"), SqlText(l.apNo)},
                     {QStringLiteral("nt"), SqlText(l.note)}};
        // A missing source line is stored as an integer NULL rather than as 0. The placeholder is
        // already in the statement, so a value has to be bound either way.
        if (!k.sourceItm.isEmpty())
            p.append({QStringLiteral("oi"), l.speakforItm ? QVariant(*l.speakforItm) : QVariant(QMetaType(QMetaType::Int))});
        if (!k.customerOrder.isEmpty())
            p.append({QStringLiteral("co"), SqlText(l.customerOrderNo)});
        if (!k.rebate.isEmpty())
            p.append({QStringLiteral("fl"), yesNo(l.rebate)});
        if (!k.assemble.isEmpty())
            p.append({QStringLiteral("io"), yesNo(l.assemble)});
        if (!k.assemblyNo.isEmpty())
            p.append({QStringLiteral("ion"), SqlText(l.assemblyNo)});
        // Queued lines skip the order step, because takeFromOrders has already raised the
        // quantities; raising them here too would count each line twice. The returned set is
        // therefore empty when a queue is given.
        if (queue) {
            queue->exec(insert, p);
            continue;
        }
        db.exec(insert, p);
        if (!k.raisesOrders || source.isEmpty())
            continue;
        orders.insert(source);
        takeFromOrderLine(db, k, l, source, o);
    }
    return orders;
}

// A new document's lines raise their order lines before its number is
// drawn (the lines were checked before, refuseUnrecordableLines); returns
// the orders they name.
QSet<QString> takeFromOrders(db::Database &db, const GoodsNames &k, const QList<PurchaseLine> &lines,
                             const PurchaseSaveOptions &o)
{
    QSet<QString> orders;
    // Without a source order kind the order table names are empty, so no order statement may be
    // built.
    if (!k.raisesOrders)
        return orders;
    for (const PurchaseLine &l : lines) {
        const QString source = l.speakforNo.trimmed();
        if (source.isEmpty())
            continue;
        orders.insert(source);
        takeFromOrderLine(db, k, l, source, o);
    }
    return orders;
}

// The master's columns and values as a save writes them.
QList<std::pair<QString, QVariant>> masterValues(const GoodsNames &k, const PurchaseHeader &h, const PurchaseTotals &t,
                                                 const PurchaseSaveOptions &o)
{
    // Holds what a new and a changed document write alike; the callers add the key and CreateTime
    // themselves, as those differ. The status is set to the initial one on a change as well, the
    // work user and date are those of the latest save, and an invalid end date becomes NULL.
    QList<std::pair<QString, QVariant>> v{
        {k.date, SqlDate(h.date)},
        {k.status, documentStates(*k.kind).initial()},
        {k.customer, SqlText(h.customerNo.trimmed())},
        {k.address, SqlText(h.address)},
        {k.contact, SqlText(h.contact)},
        {k.phone, SqlText(h.phone)},
        {k.fax, SqlText(h.fax)},
        {k.user, SqlText(h.userNo.trimmed())},
        {k.dept, SqlText(h.dept.trimmed())},
        {k.warehouse, SqlText(h.warehouseNo.trimmed())},
        {k.invoiceType, SqlText(h.invoiceType)},
        {k.invoiceNo, SqlText(h.invoiceNo)},
        {k.otherNo, SqlText(h.otherNo)},
        {k.paymentType, SqlText(h.paymentType)},
        {k.paymentAccount, SqlText(h.paymentAccount)},
        {k.summary, SqlText(h.summary)},
        {k.totalTax, t.tax.toDouble()},
        {k.totalQuantity, t.quantity},
        {k.totalPrice, t.amount.toDouble()},
        {k.paymentPrice, h.paymentPrice.toDouble()},
        {k.endDate, h.endDate.isValid() ? QVariant(SqlDate(h.endDate)) : QVariant()},
        {k.note, SqlText(h.note)},
        {k.workUser, SqlText(o.userNo)},
        {k.workDate, SqlDate(o.today)}};
    if (!k.reason.isEmpty())
        v.append({k.reason, SqlText(h.reason)});
    if (!k.freePrice.isEmpty())
        v.append({k.freePrice, h.freePrice.toDouble()});
    // The car type column stands for all three: a kind that names it must also name the deliverer
    // and checker columns, or the SQL would contain an empty column name.
    if (!k.carType.isEmpty()) {
        v.append({k.carType, SqlText(h.carType)});
        v.append({k.shPerson, SqlText(h.shPerson.trimmed())});
        v.append({k.dhPerson, SqlText(h.dhPerson.trimmed())});
    }
    if (!k.totalRebate.isEmpty())
        v.append({k.totalRebate, t.rebate.toDouble()});
    return v;
}

// What the document pays (receives, refunds) at audit and its allowance
// are never below zero: a minus would turn money the wrong way.
void refuseNegativeAmounts(const GoodsNames &k, const GoodsHeader &h)
{
    // Checked only for kinds that store an allowance; for the others the header's value is never
    // written.
    if (!k.freePrice.isEmpty())
        posting::refuseBelowZero(h.freePrice, QStringLiteral("优惠金额"));
    posting::refuseBelowZero(h.paymentPrice, goodsPaymentCaption(k.kind->prefix));
}

// Gives each order a new row version, so that someone still holding the version seen before the
// quantities moved fails the claim on it.
void touchOrders(db::Database &db, const GoodsNames &k, const QSet<QString> &orders)
{
    // A QSet has no fixed order. Sorting makes two saves that share several orders touch them in
    // the same sequence, which keeps them from waiting on each other's rows in a circle.
    QStringList sorted(orders.begin(), orders.end());
    sorted.sort();
    for (const QString &o : sorted)
        touchRowVersion(db, k.orderMaster, k.orderKey, o);
}

// The source quantities the stored lines received, given back.
QSet<QString> giveBackReceived(db::Database &db, const GoodsNames &k, const QString &number)
{
    QSet<QString> orders;
    if (!k.raisesOrders)
        return orders;
    // Reads the stored lines, so it has to run before they are deleted. The source line column
    // goes into the SQL untested, so a kind that raises orders must have one.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :n ORDER BY Itm")
                              .arg(k.sourceNo, k.sourceItm, k.quantity, k.detail, k.key),
                          {{QStringLiteral("n"), number}});
    // The rows are collected first and the updates run afterwards, so no update is issued while
    // the query is still being read.
    QList<std::tuple<QString, int, double>> back;
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty())
            back.append({q.value(0).toString().trimmed(), q.value(1).toInt(), q.value(2).toDouble()});
    for (const auto &[order, itm, quantity] : back) {
        moveReceived(db, k, order, itm, -quantity);
        orders.insert(order);
    }
    return orders;
}

QString saveNew(db::Database &db, const GoodsNames &k, const PurchaseHeader &header, const QList<PurchaseLine> &typed,
                const QMap<QString, QString> &orderVersions, const PurchaseSaveOptions &given)
{
    // Outside a checked write the call goes through writeOwnCheckedResult with the user, the
    // kind's rights form and the Add command, and comes back into this function through the
    // lambda. Inside one it carries straight on.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, given.userNo, kindRightsForm(*k.kind), Command::Add,
                                     [&] { return saveNew(db, k, header, typed, orderVersions, given); });
    QString number;
    // Any amount other than zero counts as paid here; negative ones are refused at the start of
    // the transaction. insertLines uses this to choose the settled quantity.
    const bool paid = header.paymentPrice != Money();
    posting::runDocumentTransaction(db, [&] {
        refuseNegativeAmounts(k, header);
        // The rules are read again inside the transaction, so a setting changed since the login
        // applies to this save.
        const PurchaseSaveOptions options = given.asStored(db);
        // From here on only `lines` is used, not `typed`: the checks, the totals, the order
        // quantities and the stored rows must all see the same quantities.
        const QList<PurchaseLine> lines = withKeptQuantities(typed, options.quantityDecimals);
        refuseUnrecordableLines(k, lines, options);
        const PurchaseTotals totals = purchaseTotals(lines, options);
        requireMasters(db, header, lines);
        // Takes the eight characters from position 11 of "yyyy-MM-dd HH:mm:ss", which is the time.
        // CreateTime below joins it to the document's date, so it is not necessarily the moment of
        // saving.
        const QString time = db.serverDateTime().mid(11, 8);
        // The orders the picker saw must be as it saw them.
        for (auto it = orderVersions.cbegin(); it != orderVersions.cend(); ++it) {
            // Only orders that a line still names are claimed. If A and B were picked and the
            // lines of B were then removed, a change to B does not stop the save. Spaces around
            // the number and its case are ignored.
            const bool named = std::any_of(lines.cbegin(), lines.cend(), [&](const PurchaseLine &l) {
                return l.speakforNo.trimmed().compare(it.key().trimmed(), Qt::CaseInsensitive) == 0;
            });
            if (named && !claimRowVersion(db, k.orderMaster, k.orderKey, it.key().trimmed(), it.value()))
                throw posting::PostingRefused(QStringLiteral("由于您所选中的订单已被其它用户更改，本单无法进行保存！"));
        }
        // Has to follow the claims above: touching an order changes its row version, and a claim
        // on the version the picker saw would then fail.
        touchOrders(db, k, takeFromOrders(db, k, lines, options));
        // The number last, drawn with the rows that carry it (one round
        // trip on PostgreSQL): its series is held from there to the commit,
        // which goes on its own.
        const int appType = readFirmRules(db).appType;
        QueuedWrites rows(db);
        number = QueueDocumentNumber(rows, k.prefix, k.title, header.date, appType,
                                     [&k] { throw posting::PostingRefused(k.kind->noNumberRefusal); });
        // The 0 for nextEstItm is not used, since a new document takes its line numbers as ids.
        insertLines(db, k, number, lines, paid, false, 0, options, &rows);
        QList<std::pair<QString, QVariant>> v = masterValues(k, header, totals, options);
        v.prepend({k.key, number});
        v.append({QStringLiteral("CreateTime"), SqlDate(header.date) + QLatin1Char(' ') + time});
        rows.insertRow(k.master, v);
        rows.send();
        // Until the queue is sent, `number` is only what QueueDocumentNumber handed out for use
        // within the queue. The drawn number is known after send() and is what the caller gets.
        number = rows.valueOf(number);
    });
    return number;
}

void saveChanged(db::Database &db, const GoodsNames &k, const PurchaseHeader &header, const QList<PurchaseLine> &typed,
                 const QString &seen, const PurchaseSaveOptions &given)
{
    // Same detour as in saveNew, with the Edit command.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(*k.kind), Command::Edit,
                               [&] { saveChanged(db, k, header, typed, seen, given); });
    const QString number = header.number.trimmed();
    const bool paid = header.paymentPrice != Money();
    posting::runDocumentTransaction(db, [&] {
        refuseNegativeAmounts(k, header);
        const PurchaseSaveOptions options = given.asStored(db);
        const QList<PurchaseLine> lines = withKeptQuantities(typed, options.quantityDecimals);
        refuseUnrecordableLines(k, lines, options);
        const PurchaseTotals totals = purchaseTotals(lines, options);
        // Needs both the row version the user saw and a status that allows a change; if either is
        // off, the same conflict is thrown. It comes before the stored lines are read or deleted,
        // so a refused change has moved no order quantity.
        if (!claimRowVersion(db, k.master, k.key, number, seen, k.status,
                             documentStates(*k.kind).claimedBy(StateCommand::Change)))
            throw RowVersionConflict(stockinChangedElsewhereText());
        requireMasters(db, header, lines);
        const QString created = db.scalar(QStringLiteral("SELECT CreateTime FROM %1 WHERE %2 = :n").arg(k.master, k.key),
                                          {{QStringLiteral("n"), number}})
                                    .toString();
        // A change keeps the time of the first save and joins it to the possibly new document
        // date. A stored value shorter than the 19 characters of date and time has no time to keep
        // and gets midnight.
        const QString time = created.size() >= 19 ? created.mid(11, 8) : QStringLiteral("00:00:00");
        // Must be read before the lines are deleted. Stored ids 1, 2 and 5 give 6, and a document
        // without lines starts at 1.
        const int nextEstItm = db.scalar(QStringLiteral("SELECT COALESCE(MAX(EstItm), 0) FROM %1 WHERE %2 = :n")
                                             .arg(k.detail, k.key),
                                         {{QStringLiteral("n"), number}})
                                   .toInt() +
                               1;
        // The stored lines give back what they received before the new ones take.
        QSet<QString> orders = giveBackReceived(db, k, number);
        // By now the old quantities are back on their orders, which the limit check relies on.
        // With 10 ordered and 10 taken, 4 of them by this document, the order shows 4 open, so
        // saving the same 4 again passes instead of being refused.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), number}});
        // Joins the orders of the old and the new lines. If a line moved from order A to order B,
        // both had their quantities changed and both need a new row version.
        orders.unite(insertLines(db, k, number, lines, paid, true, nextEstItm, options));
        touchOrders(db, k, orders);
        QList<std::pair<QString, QVariant>> v = masterValues(k, header, totals, options);
        v.append({QStringLiteral("CreateTime"), SqlDate(header.date) + QLatin1Char(' ') + time});
        updateRow(db, k.master, v, k.key, number);
    });
}

void remove(db::Database &db, const GoodsNames &k, const QString &number, const QString &seen)
{
    // There are no save options here to name the user, so the rights check takes the database's
    // acting user.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), kindRightsForm(*k.kind), Command::Delete,
                               [&] { remove(db, k, number, seen); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        // As in saveChanged, but the status must be one that allows a delete.
        if (!claimRowVersion(db, k.master, k.key, no, seen, k.status,
                             documentStates(*k.kind).claimedBy(StateCommand::Delete)))
            throw RowVersionConflict(stockinChangedElsewhereText());
        // One line with a statement number is enough to refuse the delete; NULL and an empty
        // string both mean the line is on no statement.
        if (db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :n AND COALESCE(%3, '') <> '' LIMIT 1")
                          .arg(k.detail, k.key, k.settledNo),
                      {{QStringLiteral("n"), no}})
                .isValid())
            throw posting::PostingRefused(QStringLiteral("当前单据已产生过对帐单，无法进行删除作业！"));
        // The quantities to give back are read from the detail rows, so this must stay ahead of
        // the deletes.
        touchOrders(db, k, giveBackReceived(db, k, no));
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.master, k.key), {{QStringLiteral("n"), no}});
    });
}

}  // namespace

// The caption refuseNegativeAmounts uses for the payment amount: "CR" pays, "XC" receives, and any
// other prefix is treated as a refund.
QString goodsPaymentCaption(const QString &prefix)
{
    if (prefix == QLatin1String("CR"))
        return QStringLiteral("付款金额");
    if (prefix == QLatin1String("XC"))
        return QStringLiteral("收款金额");
    return QStringLiteral("退款金额");
}

// Despite its name, saveChanged and remove throw this text for all four kinds, not only for
// receipts.
QString stockinChangedElsewhereText() { return kChanged; }

GoodsSaveOptions GoodsSaveOptions::salesFromLogin(const LoginState &l)
{
    // Starts from the purchase options and replaces the three rules that have a sales counterpart;
    // the decimals, user and date stay as they are.
    GoodsSaveOptions o = fromLogin(l);
    o.keepAPZhang = l.KeepARZhang;
    o.dontSpeakforQuantity = l.DontSalesSpeakforQuantity;
    o.taxIncluded = l.SalesStockinTax;
    // Makes asStored pick the sales rules again when it rereads them; without it a sales save
    // would fall back to the purchase rules.
    o.salesRules = true;
    return o;
}

PurchaseSaveOptions PurchaseSaveOptions::fromLogin(const LoginState &l)
{
    PurchaseSaveOptions o;
    o.keepAPZhang = l.KeepAPZhang;
    o.dontSpeakforQuantity = l.DontSpeakforQuantity;
    o.taxIncluded = l.StockinTax;
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.userNo = l.CurrentUserNo;
    // The date of the machine the program runs on, unlike the time in CreateTime, which saveNew
    // takes from the server.
    o.today = QDate::currentDate();
    // Marks the login's rules as provisional: asStored replaces them with the stored ones when the
    // save runs.
    o.storedRules = true;
    return o;
}

GoodsSaveOptions GoodsSaveOptions::asStored(db::Database &db) const
{
    // Options not marked storedRules are used exactly as the caller set them, without reading the
    // firm rules.
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    GoodsSaveOptions o = *this;
    o.keepAPZhang = salesRules ? r.keepARZhang : r.keepAPZhang;
    o.dontSpeakforQuantity = salesRules ? r.dontSalesSpeakforQuantity : r.dontSpeakforQuantity;
    o.taxIncluded = salesRules ? r.salesStockinTax : r.stockinTax;
    o.quantityDecimals = r.quantityDecimals;
    o.priceDecimals = r.priceDecimals;
    o.totalDecimals = r.totalDecimals;
    // The result is final, so calling asStored on it again returns it unchanged. The user and the
    // date are carried over from the original options.
    o.storedRules = false;
    return o;
}

PurchaseTotals purchaseTotals(const QList<PurchaseLine> &lines, const PurchaseSaveOptions &options)
{
    // The callback tells linesTotals which lines are rebate lines. masterValues writes the
    // resulting rebate total only for kinds that have a column for it.
    return linesTotals(lines, options.taxIncluded, options.priceDecimals, options.quantityDecimals,
                       options.totalDecimals, [](const GoodsLine &l) { return l.rebate; });
}

// orderVersions maps an order number to the row version the picker saw. Returns the number drawn
// for the new document.
QString saveNewStockin(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                       const QMap<QString, QString> &orderVersions, const PurchaseSaveOptions &options)
{
    return saveNew(db, receiptNames(), header, lines, orderVersions, options);
}

// `seen` is the row version the user's copy was loaded with, and header.number says which document
// to change.
void saveChangedStockin(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                        const QString &seen, const PurchaseSaveOptions &options)
{
    saveChanged(db, receiptNames(), header, lines, seen, options);
}

void deleteStockin(db::Database &db, const QString &number, const QString &seen)
{
    remove(db, receiptNames(), number, seen);
}

QString saveNewBackout(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                       const PurchaseSaveOptions &options)
{
    // With no order versions the claim loop in saveNew has nothing to check.
    return saveNew(db, returnNames(), header, lines, {}, options);
}

void saveChangedBackout(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                        const QString &seen, const PurchaseSaveOptions &options)
{
    saveChanged(db, returnNames(), header, lines, seen, options);
}

void deleteBackout(db::Database &db, const QString &number, const QString &seen)
{
    remove(db, returnNames(), number, seen);
}

PurchaseTotals salesTotals(const QList<SalesLine> &lines, const SalesSaveOptions &options)
{
    // Sales and purchases add up the same way. What can differ is in the options, such as
    // taxIncluded, which salesFromLogin takes from the sales setting.
    return purchaseTotals(lines, options);
}

QString saveNewSales(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                     const QMap<QString, QString> &orderVersions, const SalesSaveOptions &options)
{
    // Deliveries pass the picked orders' versions on, so a sales order changed since it was picked
    // stops the save.
    return saveNew(db, deliveryNames(), header, lines, orderVersions, options);
}

void saveChangedSales(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines, const QString &seen,
                      const SalesSaveOptions &options)
{
    saveChanged(db, deliveryNames(), header, lines, seen, options);
}

void deleteSales(db::Database &db, const QString &number, const QString &seen)
{
    remove(db, deliveryNames(), number, seen);
}

QString saveNewSalesBackout(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                            const SalesSaveOptions &options)
{
    // As for purchase returns, no order versions are compared.
    return saveNew(db, salesReturnNames(), header, lines, {}, options);
}

void saveChangedSalesBackout(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                             const QString &seen, const SalesSaveOptions &options)
{
    saveChanged(db, salesReturnNames(), header, lines, seen, options);
}

void deleteSalesBackout(db::Database &db, const QString &number, const QString &seen)
{
    remove(db, salesReturnNames(), number, seen);
}

}  // namespace kelvo
