/*
 * Saves, changes, deletes, audits and un-audits orders of whatever kind a DocumentDescription
 * describes, and books an order's prepayment as a money document when it is audited. The
 * description is first turned into an OrderNames, from which the SQL takes its table and column
 * names, so one set of functions serves several kinds. Each writing function re-enters itself
 * through the checked-write wrapper if it is not already inside one, then does its work in one
 * document transaction. A save refuses bad amounts, totals the lines, and writes lines and master
 * row together; a change also carries over what was already taken from the stored lines. Refusals
 * leave as PostingRefused and lost races as RowVersionConflict.
 */
#include "core/orderdoc.h"
#include "core/rightcheck.h"
#include "core/docstates.h"
#include "core/docwords.h"

#include "core/documentdesc.h"
#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "core/moneyposting.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"
#include "db/database.h"
#include "db/prepared.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace kelvo {

namespace {


// The names an order's saves write and read, taken by role from the
// kind's description (and from the money kind its prepayment is booked as).
struct OrderNames {
    // Points at the description given to orderNamesOf, which is not copied, so that description
    // must outlive this struct.
    const DocumentDescription *kind;  // its refusals
    QString dept, otherNo, address, contact, phone, fax;
    // Optional columns are marked by an empty name, and the code building column lists tests for
    // that before adding them. A new optional column needs the same test wherever it is written.
    QString invoiceType;  // empty: none
    QString paymentType, account, prepayment, freePrice, totalTax, totalQuantity, totalRebate, note, workUser,
        workDate;
    QString quantity, amount, needDate, taken, detailNote;
    QString customerOrderNo, rebate, itemInOut;  // empty: none
    // The prepayment / advance.
    posting::Side side;
    // The prepayment is found again by moneyTypeColumn and moneyOtherColumn, which hold the money
    // type and the order's number. cxTable holds its write-offs; aboutTable holds rows deleted by
    // customer and order number when the audit is cancelled.
    QString moneyType, moneyTypeColumn, moneyOtherColumn, cxTable, aboutTable;
    // The order's number prefix and title, tables, key, date, status,
    // partner, person, warehouse (empty: none) and total columns; the
    // payment's or receipt's prefix, title, table and key.
    QString prefix{}, title{}, master{}, detail{}, key{}, date{}, status{}, customer{}, user{}, warehouse{},
        totalPrice{};
    QString moneyPrefix{}, moneyTitle{}, moneyMaster{}, moneyKey{};
};

// Resolves roles to column names twice over: through the order's own description, and through that
// of the money kind named by prepaymentForm for the money fields.
OrderNames orderNamesOf(const DocumentDescription &d)
{
    const auto col = [&d](ColumnRole role) { return d.columns.column(role); };
    const DocumentDescription &money = describedKind(d.prepaymentForm);
    OrderNames k;
    k.kind = &d;
    // Fills the names not assigned below, such as master, detail, key, date and status, which the
    // SQL in the rest of the code depends on.
    takeDescribedNames(k, d);
    k.dept = col(ColumnRole::Department);
    k.otherNo = col(ColumnRole::OtherNo);
    k.address = col(ColumnRole::Address);
    k.contact = col(ColumnRole::Contact);
    k.phone = col(ColumnRole::Phone);
    k.fax = col(ColumnRole::Fax);
    k.invoiceType = col(ColumnRole::InvoiceType);
    k.paymentType = col(ColumnRole::PaymentType);
    k.account = col(ColumnRole::Account);
    k.prepayment = col(ColumnRole::PaymentAmount);
    k.freePrice = col(ColumnRole::FreePrice);
    k.totalTax = col(ColumnRole::TotalTax);
    k.totalQuantity = col(ColumnRole::TotalQuantity);
    k.totalRebate = col(ColumnRole::TotalRebate);
    k.note = col(ColumnRole::Note);
    k.workUser = col(ColumnRole::WorkPerson);
    k.workDate = col(ColumnRole::WorkDate);
    k.quantity = d.quantityColumn;
    k.amount = d.amountColumn;
    k.needDate = col(ColumnRole::LineNeedDate);
    k.taken = col(ColumnRole::LineTaken);
    k.detailNote = col(ColumnRole::LineNote);
    k.customerOrderNo = col(ColumnRole::LineCustomerOrder);
    k.rebate = col(ColumnRole::LineRebate);
    k.itemInOut = col(ColumnRole::LineAssembled);
    // The side decides the wording of the negative prepayment refusal and whether an audit moves
    // money out (Payable) or in (Receivable).
    k.side = d.prepaymentSide == OpenItemSide::Payable ? posting::Side::Payable : posting::Side::Receivable;
    k.moneyType = d.prepaymentType;
    k.moneyTypeColumn = money.columns.column(ColumnRole::MoneyType);
    k.moneyOtherColumn = money.columns.column(ColumnRole::OtherNo);
    k.cxTable = money.writeOffTable;
    k.aboutTable = money.openItemTable;
    k.moneyPrefix = money.prefix;
    k.moneyTitle = money.numberTitle;
    k.moneyMaster = money.masterTable;
    k.moneyKey = money.keyColumn;
    return k;
}

using Totals = LinesTotals;

// The totals, lines that cannot be booked refused first.
Totals totalsOf(const QList<OrderLine> &lines, const OrderSaveOptions &o)
{
    for (const OrderLine &l : lines)
        refuseUnrecordableGoodsLine(l.itm, l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
    // The last argument picks the lines that count as rebate: the mark is trimmed and compared
    // without case, so " y " counts and an empty mark does not.
    return linesTotals(lines, o.taxIncluded, o.priceDecimals, o.quantityDecimals, o.totalDecimals,
                       [](const OrderLine &l) { return l.rebate.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0; });
}

// What a stored line must hand on when its row is replaced, keyed by EstItm in the maps that hold
// it.
struct StoredLine {
    QString unit;
    double taken = 0;
};

// Writes the lines of a new order (change false) or the replacement lines of a changed one. EstItm
// is the line's lasting identity: a new order takes it from Itm, while a changed order keeps the
// one the line carries and gives lines without one the next unused value. With nextEstItm 5, two
// added lines get 5 and 6, whatever their Itm.
void insertLines(db::Database &db, const OrderNames &k, const QString &number, const QList<OrderLine> &lines,
                 bool change, int nextEstItm, const QHash<int, StoredLine> &stored, const OrderSaveOptions &o)
{
    // The order here must match the order of values further down, since the two lists are paired
    // by index alone. A column added to one needs its value at the same place in the other.
    QStringList cols{k.key,        QStringLiteral("Itm"),      QStringLiteral("ItemNo"),
                     QStringLiteral("ItemUnit"), k.quantity,   QStringLiteral("ItemUnitPrice"),
                     QStringLiteral("Discount"), QStringLiteral("Rate"), QStringLiteral("TaxPrice"),
                     k.amount,     k.taken,    k.needDate,
                     QStringLiteral("EstItm"),   k.detailNote};
    // Optional columns follow the fixed ones in this order, and their values are appended below
    // under the same tests in the same order.
    for (const QString &c : {k.customerOrderNo, k.rebate, k.itemInOut})
        if (!c.isEmpty())
            cols << c;
    QStringList marks;
    QList<QByteArray> names;
    for (int i = 0; i < cols.size(); ++i) {
        // Placeholders are numbered by position: the fourteen fixed columns take :v0 to :v13, and
        // the first optional column the kind has takes :v14.
        marks << QStringLiteral(":v%1").arg(i);
        // The bind names go without the colon and are built once, so the loop over the lines can
        // reuse them.
        names << QByteArray("v") + QByteArray::number(i);
    }
    // Prepared once for all the lines.
    db::Prepared insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(k.detail, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const OrderLine &l : lines) {
        const int estItm = change ? (l.estItm ? *l.estItm : nextEstItm++) : l.itm;
        double taken = 0;
        // Only a line that existed before can have something taken. A new line, or one whose
        // EstItm is not among the stored ones, starts at zero.
        if (change && l.estItm && stored.contains(*l.estItm)) {
            const StoredLine &s = stored.value(*l.estItm);
            taken = s.taken;
            // Once goods were received or delivered against a line, its taken quantity is counted
            // in the stored unit, so another unit would change its meaning. Case and surrounding
            // blanks do not count as a change.
            if (std::fabs(taken) > kEps) {
                if (l.unit.trimmed().compare(s.unit.trimmed(), Qt::CaseInsensitive) != 0)
                    throw posting::PostingRefused(k.kind->takenUnitRefusal.arg(l.itm));
                // A line may be cut down to exactly what was taken but not below it: with 30
                // taken, 30 passes. kEps keeps a tiny rounding difference between the doubles from
                // refusing that case.
                if (l.quantity + kEps < taken)
                    throw posting::PostingRefused(k.kind->takenBelowRefusal.arg(l.itm));
            }
        }
        const LineAmounts a = lineTaxAndAmount(l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
        QVariantList values{number,
                            l.itm,
                            SqlText(l.itemNo.trimmed()),
                            SqlText(l.unit.trimmed()),
                            l.quantity,
                            l.unitPrice,
                            l.discount,
                            l.rate,
                            a.tax.toDouble(),
                            a.amount.toDouble(),
                            taken,
                            l.needDate.isValid() ? QVariant(SqlDate(l.needDate)) : QVariant(),
                            estItm,
                            SqlText(l.note)};
        if (!k.customerOrderNo.isEmpty())
            values << SqlText(l.customerOrderNo);
        if (!k.rebate.isEmpty())
            values << SqlText(l.rebate);
        if (!k.itemInOut.isEmpty())
            values << SqlText(l.itemInOut);
        // Every placeholder is bound again for each line, so no value of the previous line stays
        // in the reused statement.
        for (int i = 0; i < values.size(); ++i)
            insert.bind(names[i].constData(), values[i]);
        insert.exec();
    }
}

// Builds the master columns shared by insert and update. The key is left out: saveNewOrder
// prepends it, and saveChangedOrder passes it as the condition of the update.
QList<std::pair<QString, QVariant>> masterValues(const OrderNames &k, const OrderHeader &h, const Totals &t,
                                                 const OrderSaveOptions &o)
{
    // The account is stored only with a prepayment. Without one it is written empty, which matches
    // requireOrderMasters checking the account only when the prepayment is not zero.
    const bool prepaid = h.prepayment != Money();
    // The status is written as the kind's initial one on a change as well as on a new order, and
    // the work user and date become those of the current save.
    QList<std::pair<QString, QVariant>> v{{k.date, SqlDate(h.date)},
                                          {k.status, documentStates(*k.kind).initial()},
                                          {k.customer, SqlText(h.customerNo.trimmed())},
                                          {k.user, SqlText(h.userNo.trimmed())},
                                          {k.dept, SqlText(h.dept.trimmed())},
                                          {k.otherNo, SqlText(h.otherNo.trimmed())},
                                          {k.address, SqlText(h.address.trimmed())},
                                          {k.contact, SqlText(h.contact.trimmed())},
                                          {k.phone, SqlText(h.phone.trimmed())},
                                          {k.fax, SqlText(h.fax.trimmed())},
                                          {k.paymentType, SqlText(h.paymentType)},
                                          {k.account, prepaid ? SqlText(h.accountName) : SqlText({})},
                                          {k.prepayment, h.prepayment.toDouble()},
                                          {k.totalTax, t.tax.toDouble()},
                                          {k.totalQuantity, t.quantity},
                                          {k.totalPrice, t.amount.toDouble()},
                                          {k.note, SqlText(h.note.trimmed())},
                                          {k.workUser, SqlText(o.userNo)},
                                          {k.workDate, SqlDate(o.today)}};
    if (!k.warehouse.isEmpty())
        v.append({k.warehouse, SqlText(h.warehouseNo.trimmed())});
    if (!k.invoiceType.isEmpty())
        v.append({k.invoiceType, SqlText(h.invoiceType)});
    if (!k.freePrice.isEmpty())
        v.append({k.freePrice, h.freePrice.toDouble()});
    if (!k.totalRebate.isEmpty())
        v.append({k.totalRebate, t.rebate.toDouble()});
    return v;
}

// Claims the order for a command: the row must still have the version the user saw and the status
// that command starts from. Callers turn false into a RowVersionConflict before they touch lines
// or money.
bool claimOrder(db::Database &db, const OrderNames &k, const QString &number, const QString &seen, StateCommand command)
{
    return claimRowVersion(db, k.master, k.key, number, seen, k.status, documentStates(*k.kind).claimedBy(command));
}

// Finds the money documents booked for an order by their type together with the order number they
// carry. The numbers are collected into a list first, so the caller can delete those documents
// while walking it.
QStringList prepaymentsOf(db::Database &db, const OrderNames &k, const QString &number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :t AND %4 = :n ORDER BY %1")
                              .arg(k.moneyKey, k.moneyMaster, k.moneyTypeColumn, k.moneyOtherColumn),
                          {{QStringLiteral("t"), k.moneyType}, {QStringLiteral("n"), number}});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

}  // namespace

QString orderChangedElsewhereText() { return kChanged; }

// Fills the options from the login's values and sets storedRules, which makes asStored replace the
// tax and decimal settings with the database's when the save runs.
OrderSaveOptions OrderSaveOptions::fromLogin(const LoginState &l, const DocumentDescription &kind)
{
    OrderSaveOptions o;
    o.salesRules = kind.priceFamily == PriceFamily::Sales;
    o.taxIncluded = o.salesRules ? l.SalesStockinTax : l.StockinTax;
    o.storedRules = true;
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    return o;
}

// Returns options with the firm's rules as the database has them, so a save does not calculate
// with settings read at login that have changed since. Options without storedRules come back
// unchanged, which lets a caller fix its own rules.
OrderSaveOptions OrderSaveOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    // Copying first keeps the user, the date and the choice of sales or purchase rules; only the
    // tax and decimal settings are replaced.
    OrderSaveOptions o = *this;
    o.taxIncluded = salesRules ? r.salesStockinTax : r.stockinTax;
    o.quantityDecimals = r.quantityDecimals;
    o.priceDecimals = r.priceDecimals;
    o.totalDecimals = r.totalDecimals;
    // The rules are now settled, so a second call on the result returns it as it is.
    o.storedRules = false;
    return o;
}

// The prepayment (advance) and the allowance are never below zero.
static QString negativePrepaymentText(const OrderNames &k)
{
    return k.side == posting::Side::Receivable ? QStringLiteral("预收款金额不可小于零！")
                                               : QStringLiteral("预付款金额不可小于零！");
}

static void refuseNegativeAmounts(const OrderNames &k, const OrderHeader &h)
{
    if (h.prepayment < Money())
        throw posting::PostingRefused(negativePrepaymentText(k));
    // Checked only for kinds with an allowance column, because masterValues would not store the
    // value for the others.
    if (!k.freePrice.isEmpty())
        posting::refuseBelowZero(h.freePrice, QStringLiteral("优惠金额"));
}

// The partner, person, warehouse, account and items an order names must
// exist; they stay locked against a delete until the save commits.
static void requireOrderMasters(db::Database &db, const OrderHeader &h, const QList<OrderLine> &lines)
{
    using masters::Master;
    // References are gathered first and checked by the single require() at the end, so nothing is
    // verified or locked until then.
    masters::MasterRefs refs;
    refs.add(Master::Partner, h.customerNo).add(Master::Employee, h.userNo).add(Master::Warehouse, h.warehouseNo);
    // An account without a prepayment is not stored, so a wrong name there must not stop the save.
    if (h.prepayment != Money())
        refs.add(Master::Account, h.accountName);
    for (const OrderLine &l : lines)
        refs.add(Master::Item, l.itemNo);
    refs.require(db);
}

QString saveNewOrder(db::Database &db, const DocumentDescription &kind, const OrderHeader &header,
                     const QList<OrderLine> &typed, const OrderSaveOptions &given)
{
    // Outside a checked write the function hands itself to the wrapper, with the user and the
    // right to check, and does the work on the second entry. inCheckedWrite must be true by then,
    // or the call would recurse without end.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, given.userNo, kindRightsForm(kind), Command::Add,
                                     [&] { return saveNewOrder(db, kind, header, typed, given); });
    const OrderNames k = orderNamesOf(kind);
    QString number;
    posting::runDocumentTransaction(db, [&] {
        refuseNegativeAmounts(k, header);
        // Read inside the transaction, so the totals and the lines of this save use one set of
        // rules.
        const OrderSaveOptions options = given.asStored(db);
        // From here on the adjusted list is used in place of typed, so the totals and the stored
        // rows rest on the same quantities.
        const QList<OrderLine> lines = withKeptQuantities(typed, options.quantityDecimals);
        const Totals totals = totalsOf(lines, options);
        requireOrderMasters(db, header, lines);
        // The number last, right before the rows that carry it: its series
        // is held from here to the commit.
        number = NextDocumentNumber(db, k.prefix, k.title, header.date);
        // An empty number means none could be drawn. Throwing here keeps rows without a key from
        // being written.
        if (number.isEmpty())
            throw posting::PostingRefused(k.kind->noNumberRefusal);
        // With change false, EstItm comes from Itm and nothing is looked up, so the next EstItm
        // and the stored map are passed as 0 and empty.
        insertLines(db, k, number, lines, false, 0, {}, options);
        QList<std::pair<QString, QVariant>> v = masterValues(k, header, totals, options);
        v.prepend({k.key, number});
        insertRow(db, k.master, v);
    });
    return number;
}

// Changes an order by replacing all its lines rather than comparing them one by one. The taken
// quantities and EstItm values therefore have to be read before the delete and written back by
// insertLines.
void saveChangedOrder(db::Database &db, const DocumentDescription &kind, const OrderHeader &header,
                      const QList<OrderLine> &typed, const QString &seen, const OrderSaveOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(kind), Command::Edit,
                               [&] { saveChangedOrder(db, kind, header, typed, seen, given); });
    const OrderNames k = orderNamesOf(kind);
    const QString number = header.number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        refuseNegativeAmounts(k, header);
        const OrderSaveOptions options = given.asStored(db);
        const QList<OrderLine> lines = withKeptQuantities(typed, options.quantityDecimals);
        const Totals totals = totalsOf(lines, options);
        // Claimed before the stored lines are read, so an order that someone else has changed or
        // audited is refused instead of overwritten.
        if (!claimOrder(db, k, number, seen, StateCommand::Change))
            throw RowVersionConflict(orderChangedElsewhereText());
        requireOrderMasters(db, header, lines);
        // What receipts or deliveries recorded on the stored lines, as it stands now.
        QHash<int, StoredLine> stored;
        // One above the highest stored EstItm, or 1 without stored lines: stored values 1, 2 and 4
        // give 5. The gap at 3 is not reused.
        int nextEstItm = 1;
        {
            // COALESCE turns a taken quantity that was never set into zero, so such a line can be
            // changed or dropped freely.
            QSqlQuery q = db.exec(QStringLiteral("SELECT EstItm, ItemUnit, COALESCE(%1, 0) FROM %2 WHERE %3 = :n")
                                      .arg(k.taken, k.detail, k.key),
                                  {{QStringLiteral("n"), number}});
            while (q.next()) {
                stored.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toDouble()});
                nextEstItm = std::max(nextEstItm, q.value(0).toInt() + 1);
            }
        }
        // Lines still present are recognised by EstItm, not by Itm, so reordering them is not
        // mistaken for a removal.
        QSet<int> kept;
        for (const OrderLine &l : lines)
            if (l.estItm)
                kept.insert(*l.estItm);
        // A line with goods taken against it may not disappear. This has to be settled before the
        // delete, which removes every stored line.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (std::fabs(it.value().taken) > kEps && !kept.contains(it.key()))
                throw posting::PostingRefused(k.kind->takenLineRefusal);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), number}});
        insertLines(db, k, number, lines, true, nextEstItm, stored, options);
        const QList<std::pair<QString, QVariant>> v = masterValues(k, header, totals, options);
        updateRow(db, k.master, v, k.key, number);
    });
}

// Deletes an order nothing was taken from. The claim comes first, so the check for taken
// quantities runs on an order still in a status that allows deletion.
void deleteOrder(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), kindRightsForm(kind), Command::Delete,
                               [&] { deleteOrder(db, kind, number, seen); });
    const OrderNames k = orderNamesOf(kind);
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimOrder(db, k, no, seen, StateCommand::Delete))
            throw RowVersionConflict(orderChangedElsewhereText());
        const QString refusal = orderDeleteRefusal(db, kind, no);
        if (!refusal.isEmpty())
            throw posting::PostingRefused(refusal);
        // The lines go before the master row they belong to, and both deletes share the
        // transaction, so neither is left without the other.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.master, k.key), {{QStringLiteral("n"), no}});
    });
}

// Gives the refusal text, or an empty string when no line has anything taken. It returns the text
// instead of throwing, so it can also be asked without starting a delete.
QString orderDeleteRefusal(db::Database &db, const DocumentDescription &kind, const QString &number)
{
    const OrderNames k = orderNamesOf(kind);
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :n AND COALESCE(%3, 0) <> 0 LIMIT 1")
                         .arg(k.detail, k.key, k.taken),
                     {{QStringLiteral("n"), number.trimmed()}})
                   .isValid()
               ? k.kind->takenDeleteRefusal
               : QString();
}

// Audits an order and, when it has a prepayment and an existing account, books that as a money
// document with its journal entry. The result is that document's number.
QString auditOrder(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen,
                   const QString &userNo, const QDate &today)
{
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, userNo, kindRightsForm(kind), Command::Audit,
                                     [&] { return auditOrder(db, kind, number, seen, userNo, today); });
    const OrderNames k = orderNamesOf(kind);
    const QString no = number.trimmed();
    QString moneyNo;
    posting::runDocumentTransaction(db, [&] {
        // Cleared at the start so that a number from an earlier run of this body could not survive
        // into the result.
        moneyNo.clear();
        if (!claimOrder(db, k, no, seen, StateCommand::Audit))
            throw RowVersionConflict(kAuditChanged);
        // The LEFT JOIN keeps an order readable when its partner has no row in CustomerTable; the
        // name is then null and only the journal note goes without it. %4 serves twice, as a
        // selected column and in the join.
        QSqlQuery m = db.exec(QStringLiteral("SELECT m.%1, m.%2, m.%3, m.%4, m.%5, m.%6, m.%7, c.CustomerName "
                                             "FROM %8 m LEFT JOIN CustomerTable c ON c.CustomerNo = m.%4 "
                                             "WHERE m.%9 = :n")
                                  .arg(k.date, k.user, k.dept, k.customer, k.paymentType, k.account, k.prepayment,
                                       k.master, k.key),
                              {{QStringLiteral("n"), no}});
        if (!m.next())
            throw RowVersionConflict(orderChangedElsewhereText());
        // Only the first ten characters are parsed, so a stored "2024-03-15 00:00:00" gives the
        // same date as "2024-03-15".
        const QDate date = QDate::fromString(m.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        const QString account = m.value(5).toString();
        const Money amount = posting::storedMoney(m.value(6));
        if (amount < Money())
            throw posting::PostingRefused(negativePrepaymentText(k));
        // A prepayment is booked only against an account that exists. With a blank or unknown
        // account the audit still goes on, but no money document or journal row is queued.
        const bool accountExists =
            !account.trimmed().isEmpty() &&
            db.scalar(QStringLiteral("SELECT 1 FROM AccountTable WHERE AccountName = :a"), {{QStringLiteral("a"), account}})
                .isValid();
        // The prepayment's number, its rows and the status go together (one
        // round trip on PostgreSQL).
        const bool prepaid = accountExists && amount != Money();
        // The numbering option matters only for drawing the money document's number, so it is not
        // read for an order without a booking.
        const int appType = prepaid ? readFirmRules(db).appType : 0;
        QueuedWrites rows(db);
        if (prepaid) {
            // Until rows.send() has returned, moneyNo may be just what queued rows bind for the
            // number, so it must not be built into texts. The refusal may also run as late as
            // send(), which is why it captures k, declared outside the transaction body.
            moneyNo = QueueDocumentNumber(rows, k.moneyPrefix, k.moneyTitle, date, appType, [&k] {
                throw posting::PostingRefused(k.kind->prepaymentNoNumberRefusal);
            });
            posting::MoneyPosting money(db);
            // Set before anything is booked, so that the document and journal rows join the queue
            // behind the number they bind.
            money.queueWrites(&rows);
            posting::MoneyDocument d;
            d.number = moneyNo;
            d.date = date;
            d.person = m.value(1).toString();
            d.dept = m.value(2).toString();
            d.customerNo = m.value(3).toString();
            d.type = k.moneyType;
            // Together with the type, this link to the order lets prepaymentsOf and
            // orderWriteOffBy find the document later. Changing either value here would hide it
            // from the cancellation.
            d.otherNo = no;
            d.paymentType = m.value(4).toString();
            d.accountName = account;
            d.amount = amount;
            d.linesTotal = Money();
            d.note = QStringLiteral("%1，订单号码[%2]").arg(k.moneyType, no);
            d.workUser = userNo;
            d.workDate = today;
            money.insertDocument(k.side, d);
            posting::JournalEntry j;
            j.date = date;
            j.moveCase = k.moneyType;
            j.appNo = moneyNo;
            j.otherNo = no;
            j.note = k.kind->prepaymentJournalNote.arg(d.customerNo, m.value(7).toString());
            j.accountName = account;
            j.paymentType = d.paymentType;
            j.amount = amount;
            // An advance to a supplier leaves the account, one received from a customer enters it.
            if (k.side == posting::Side::Payable)
                money.moneyOut(j);
            else
                money.moneyIn(j);
        }
        // The new status is the one a cancellation starts from, so cancelAuditOrder finds exactly
        // the orders audited here.
        rows.exec(QStringLiteral("UPDATE %1 SET %2 = :s WHERE %3 = :n").arg(k.master, k.status, k.key),
                  {{QStringLiteral("s"), documentStates(kind).claimedBy(StateCommand::CancelAudit)}, {QStringLiteral("n"), no}});
        rows.send();
        // The real number can be read only after send(), so these two steps cannot be swapped.
        moneyNo = rows.valueOf(moneyNo);
    });
    return moneyNo;
}

// Follows the order's prepayments to the write-offs that used them and returns the first write-off
// number in sort order, or an empty string when there is none.
QString orderWriteOffBy(db::Database &db, const DocumentDescription &kind, const QString &number)
{
    const OrderNames k = orderNamesOf(kind);
    return db
        .scalar(QStringLiteral("SELECT b.FKNo FROM %1 a JOIN %2 b ON a.%3 = b.YFNo WHERE a.%4 = :t AND a.%5 = :n "
                               "ORDER BY b.FKNo LIMIT 1")
                    .arg(k.moneyMaster, k.cxTable, k.moneyKey, k.moneyTypeColumn, k.moneyOtherColumn),
                {{QStringLiteral("t"), k.moneyType}, {QStringLiteral("n"), number.trimmed()}})
        .toString();
}

bool orderHasPrepayment(db::Database &db, const DocumentDescription &kind, const QString &number)
{
    return !prepaymentsOf(db, orderNamesOf(kind), number.trimmed()).isEmpty();
}

void cancelAuditOrder(db::Database &db, const DocumentDescription &kind, const QString &number, bool removePrepayment)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), kindRightsForm(kind), Command::CancelAudit,
                               [&] { cancelAuditOrder(db, kind, number, removePrepayment); });
    const OrderNames k = orderNamesOf(kind);
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const DocumentStates &states = documentStates(kind);
        // The old status is part of the condition, so of two cancellations at once only one can
        // change the row. The other affects no row and is refused, as is an order that is not
        // audited.
        QSqlQuery u = db.exec(QStringLiteral("UPDATE %1 SET %2 = :to WHERE %3 = :n AND %2 = :from")
                                  .arg(k.master, k.status, k.key),
                              {{QStringLiteral("to"), states.initial()},
                               {QStringLiteral("n"), no},
                               {QStringLiteral("from"), states.claimedBy(StateCommand::CancelAudit)}});
        if (u.numRowsAffected() != 1)
            throw posting::PostingRefused(states.cancelRefusal);
        // A prepayment already used by a write-off blocks the cancellation whether or not it was
        // to be removed. The throw leaves the transaction body after the status update, so that
        // update must not be committed.
        const QString by = orderWriteOffBy(db, kind, no);
        if (!by.isEmpty())
            throw posting::PostingRefused(k.kind->prepaymentWrittenOffRefusal.arg(by));
        // This leaves only the transaction body: the status change stands and the prepayment
        // documents stay booked.
        if (!removePrepayment)
            return;
        // The customer is needed for the final delete, which matches open item rows by customer as
        // well as by order number.
        const QString customer =
            db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(k.customer, k.master, k.key),
                      {{QStringLiteral("n"), no}})
                .toString();
        posting::MoneyPosting money(db);
        // Each by its own amount and journal rows.
        for (const QString &p : prepaymentsOf(db, k, no))
            money.removeDocument(k.side, p);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE CustomerNo = :c AND AppNo = :n").arg(k.aboutTable),
                {{QStringLiteral("c"), customer}, {QStringLiteral("n"), no}});
    });
}

QString orderStatusForm(const DocumentDescription &kind)
{
    // mid(3) drops the leading "Frm" of the form name so that it is not repeated in the middle of
    // the result.
    return QStringLiteral("FrmChange") + kind.formName.mid(3) + QStringLiteral("Status");
}

// Moves a list of orders from one status to another, all or none, and returns how many rows
// changed. An empty list runs no update and gives 0.
int changeOrderStatus(db::Database &db, const DocumentDescription &kind, const QStringList &numbers,
                      const QString &from, const QString &to)
{
    // The right of the kind's status tool ("FrmSpeakfor": "FrmChangeSpeakforStatus").
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), orderStatusForm(kind), Command::Open,
                                     [&] { return changeOrderStatus(db, kind, numbers, from, to); });
    int changed = 0;
    posting::runDocumentTransaction(db, [&] {
        // Reset inside the body so that a repeated run would not add to an earlier count.
        changed = 0;
        // The table is resolved first because the key and status columns are looked up on the
        // resolved name.
        const QString table = db.canonicalTable(kind.masterTable);
        const QString key = db.canonicalColumn(table, kind.keyColumn);
        const QString status = db.canonicalColumn(table, kind.statusColumn);
        // A few hundred orders a statement; every one must still have the
        // status shown, or nothing changes.
        constexpr int kChunk = 500;
        // 1200 numbers go out as 500, 500 and 200. Placeholder names start again at :n0 in each
        // chunk because every chunk has its own statement and parameters.
        for (int start = 0; start < numbers.size(); start += kChunk) {
            const QStringList chunk = numbers.mid(start, kChunk);
            QStringList marks;
            db::Params p{{QStringLiteral("to"), to}, {QStringLiteral("from"), from}};
            for (int i = 0; i < chunk.size(); ++i) {
                marks << QStringLiteral(":n%1").arg(i);
                p.append({QStringLiteral("n%1").arg(i), chunk[i].trimmed()});
            }
            QSqlQuery u = db.exec(QStringLiteral("UPDATE %1 SET %2 = :to WHERE %3 IN (%4) AND %2 = :from")
                                      .arg(table, status, key, marks.join(QStringLiteral(", "))),
                                  p);
            // IN matches a row once however often its number is listed, so the count is compared
            // with the distinct numbers: "A", "A", "B" must change two rows. A shortfall in a
            // later chunk also gives up the earlier ones, as they share the transaction.
            if (u.numRowsAffected() != int(QSet<QString>(chunk.begin(), chunk.end()).size()))
                throw RowVersionConflict(rowVersionConflictText());
            changed += u.numRowsAffected();
        }
    });
    return changed;
}

}  // namespace kelvo
