/*
 * Stores, changes, deletes, audits and un-audits stock documents, and saves stock counts, in
 * tables whose names and columns come from a document description and not from the code. A
 * description is turned once into a layout of column names and once into an audit kind, and the
 * functions here build their SQL from those two. Each write checks the user's right, opens one
 * transaction, rereads the company's rounding rules in it, claims the stored row if there is one,
 * and only then touches lines and master row. The audit and its cancellation both rebuild the
 * stock movements from the stored lines, so the two work from the same list.
 */
#include "core/stockdocs.h"
#include "core/docstates.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/documentkinds.h"
#include "core/firmrules.h"
#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "base/money.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"
#include "db/database.h"
#include "db/prepared.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>

namespace kelvo {

namespace {

// Where a kind keeps what the save writes, read off its description: the
// names every kind has (takeDescribedNames), its columns by role and its
// stock document fields.
struct StockDocLayout {
    QString formName, moveType, prefix, title, noNumber;
    QString master, detail, key, date, status, customer, user, warehouse, dept, type, otherNo;
    QString toWarehouse;  // transfers
    QString totalQuantity, totalPrice, note, workDate, workPerson;
    QString quantity, amount, detailNote;
    QString changedText;
    // Written by each save, changes included, so a changed document is stored in this state again.
    QString initialStatus;  // a new document's stored state
    // When set, a line with a negative quantity is refused before anything is inserted.
    bool positive = false;
};

// Resolves the column roles of a description into plain names. A role the kind lacks must come out
// empty for otherNo, type and toWarehouse, because masterValues and postedLines test these for
// emptiness.
StockDocLayout describedStock(const DocumentDescription &d)
{
    StockDocLayout l;
    takeDescribedNames(l, d);
    l.formName = d.formName;
    l.moveType = d.moveDirection;
    l.noNumber = d.noNumberRefusal;
    l.toWarehouse = d.toWarehouseColumn;
    // A kind that posts another quantity than its ordinary one names that column, and it wins. The
    // save writes this column and the audit kind reads the same one, so both must keep using
    // l.quantity.
    l.quantity = d.postedQuantityColumn.isEmpty() ? d.quantityColumn : d.postedQuantityColumn;
    l.amount = d.amountColumn;
    l.dept = d.columns.column(ColumnRole::Department);
    l.type = d.columns.column(ColumnRole::Reason);
    l.otherNo = d.columns.column(ColumnRole::OtherNo);
    l.totalQuantity = d.columns.column(ColumnRole::TotalQuantity);
    l.note = d.columns.column(ColumnRole::Note);
    l.workDate = d.columns.column(ColumnRole::WorkDate);
    l.workPerson = d.columns.column(ColumnRole::WorkPerson);
    l.detailNote = d.columns.column(ColumnRole::LineNote);
    l.changedText = kChanged;
    l.initialStatus = documentStates(d).initial();
    l.positive = !d.takesGoodsBack;
    return l;
}

// A stock document kind: a description with stockMove.
bool isStockKind(const DocumentDescription &d) { return d.stockMove.has_value(); }

const StockDocLayout &layout(const DocumentDescription &kind)
{
    // The table is a function static, so the references handed out stay valid for the rest of the
    // run and callers can hold them without copying.
    static const PerKind<StockDocLayout> layouts(&isStockKind, &describedStock);
    return layouts.of(kind, "no stock document kind: ");
}

// Writes the detail rows of one document. Callers pass quantities already rounded by
// withKeptQuantities and run this inside their transaction; on a change they must have deleted the
// old rows first, or the document would hold both sets.
void insertLines(db::Database &db, const StockDocLayout &k, const QString &number, const QList<StockDocLine> &lines,
                 const StockDocOptions &o)
{
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, Itm, ItemNo, ItemUnit, ItemUnitPrice, %3, %4, %5) "
                       "VALUES (:n, :i, :it, :u, :p, :q, :a, :nt)")
            .arg(k.detail, k.key, k.quantity, k.amount, k.detailNote);
    // Issues and transfers move goods one way only; a receipt may take goods back.
    for (const StockDocLine &l : lines) {
        // All lines are checked in a loop of their own, so a bad last line is refused before the
        // first row is written.
        refuseUnrecordableStockLine(l.itm, l.quantity, l.unitPrice, o.priceDecimals);
        if (k.positive)
            refuseNegativeQuantity(l.itm, l.quantity, 10);
    }
    // The amount is computed here from quantity and price and not taken from the caller, so the
    // stored row agrees with the sums of stockDocTotals.
    for (const StockDocLine &l : lines)
        db.exec(insert, {{QStringLiteral("n"), number},
                         {QStringLiteral("i"), l.itm},
                         {QStringLiteral("it"), l.itemNo.trimmed()},
                         {QStringLiteral("u"), SqlText(l.unit)},
                         {QStringLiteral("p"), l.unitPrice},
                         {QStringLiteral("q"), l.quantity},
                         {QStringLiteral("a"), stockLineAmount(l, o).toDouble()},
                         {QStringLiteral("nt"), SqlText(l.note)}});
}

// Builds the column and value pairs of the master row without the document number. That lets one
// list serve both saves: a new document prepends the key and inserts, a change passes the key as
// the condition of the update. `time` is the hh:mm:ss part of CreateTime, whose date part is the
// document date and not the day of the save.
QList<std::pair<QString, QVariant>> masterValues(const StockDocLayout &k, const StockDocHeader &h,
                                                 const QList<StockDocLine> &lines, const StockDocOptions &o,
                                                 const QString &time)
{
    const StockDocTotals t = stockDocTotals(lines, o);
    QList<std::pair<QString, QVariant>> v{{k.date, SqlDate(h.date)},
                                          {k.status, k.initialStatus},
                                          {k.warehouse, SqlText(h.warehouseNo.trimmed())},
                                          {k.user, SqlText(h.person.trimmed())},
                                          {k.dept, SqlText(h.dept.trimmed())},

                                          {k.totalQuantity, t.quantity},
                                          {k.totalPrice, t.amount.toDouble()},
                                          {k.note, SqlText(h.note)},
                                          {k.workDate, SqlDate(o.today)},
                                          {k.workPerson, SqlText(o.userNo)},
                                          {QStringLiteral("CreateTime"), SqlDate(h.date) + QLatin1Char(' ') + time}};
    // The next three columns exist only for some kinds. An empty column name in the list would
    // produce broken SQL, so each is added only when the layout names it.
    if (!k.otherNo.isEmpty())
        v.append({k.otherNo, SqlText(h.otherNo)});
    if (!k.type.isEmpty())
        v.append({k.type, SqlText(h.moveType)});
    if (!k.toWarehouse.isEmpty())
        v.append({k.toWarehouse, SqlText(h.toWarehouseNo.trimmed())});
    return v;
}

}  // namespace

// Takes the decimals the login holds, but sets storedRules so that asStored replaces them with the
// stored company options once a transaction is open. Options filled in by hand without that flag
// are used exactly as given.
StockDocOptions StockDocOptions::fromLogin(const LoginState &l)
{
    StockDocOptions o;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.posting = posting::PostingOptions::fromLogin(l);
    o.storedRules = true;
    return o;
}

// Call this inside the transaction that uses the result, so that rounding and costing follow the
// rules stored at that moment and not those read at login.
StockDocOptions StockDocOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    StockDocOptions o = *this;
    o.quantityDecimals = r.quantityDecimals;
    o.priceDecimals = r.priceDecimals;
    o.totalDecimals = r.totalDecimals;
    o.posting.costType = r.costType;
    o.posting.zeroStock = r.zeroStock;
    o.posting.unitPriceDecimals = r.unitPriceDecimals;
    // The posting rules have just been filled from the same read, so both flags are cleared. A
    // further asStored on this copy returns it unchanged, and one document is rounded and costed
    // by one set of rules.
    o.posting.storedRules = false;
    o.storedRules = false;
    return o;
}

namespace {

// Derives what the shared goods audit needs from the description and the layout. Dereferencing
// stockMove relies on the isStockKind filter, which admits only descriptions that have one.
GoodsAuditKind describedAudit(const DocumentDescription &d)
{
    const StockDocLayout &l = layout(d);
    GoodsAuditKind k;
    k.doc = &d;
    k.moveKind = *d.stockMove;
    k.warehouseColumn = d.warehouseColumn;
    k.checkUserColumn = d.checkUserColumn;
    k.checkDateColumn = d.checkDateColumn;
    k.quantityColumn = l.quantity;
    k.amountColumn = l.amount;
    // Lines of stock documents are written without discount or tax, so no column may be named for
    // them here.
    k.discountColumn.clear();
    k.taxColumn.clear();
    // The lambda captures the description by reference and k.doc keeps its address, while the
    // audit kinds live in a static. The description must therefore outlive them and must not be a
    // temporary. The GoodsAudit passed in is not used, as stockDocStockLines makes its own.
    k.postedLines = [&d](db::Database &db, GoodsAudit &, const ClaimedDocument &c) {
        return posting::DocumentLines{c.doc, stockDocStockLines(db, d, c)};
    };
    return k;
}

}  // namespace

// Made once per kind and kept, as in layout().
const GoodsAuditKind &stockDocAuditKind(const DocumentDescription &kind)
{
    static const PerKind<GoodsAuditKind> kinds(&isStockKind, &describedAudit);
    return kinds.of(kind, "no stock document kind: ");
}

// Finds the number prefix of a new document. For a kind with a movement direction, the MoveNote of
// the chosen movement type is the prefix; if the type has no row or a blank note, the kind's own
// prefix is used. A kind without a direction never queries the table.
QString stockDocPrefix(db::Database &db, const DocumentDescription &kind, const QString &moveType)
{
    const StockDocLayout &k = layout(kind);
    if (k.moveType.isEmpty())
        return k.prefix;
    const QString note = db.scalar(QStringLiteral("SELECT MoveNote FROM MoveTypeTable WHERE MoveType = :t AND "
                                                  "MoveName = :n"),
                                   {{QStringLiteral("t"), k.moveType}, {QStringLiteral("n"), moveType}})
                             .toString()
                             .trimmed();
    return note.isEmpty() ? k.prefix : note;
}

// Line amounts are rounded to the price decimals, while the document total uses the total
// decimals. With two price decimals, 3 × 1.234 = 3.702 is kept as 3.70.
Money stockLineAmount(const StockDocLine &line, const StockDocOptions &options)
{
    // q × p exactly, rounded once.
    return lineAmount(line.quantity, line.unitPrice, options.priceDecimals);
}

// Adds the line amounts after their rounding, so the total matches what the detail rows show.
// Three lines of 1 × 0.333 at two decimals are 0.33 each and total 0.99, whereas rounding the raw
// sum of 0.999 would give 1.00.
StockDocTotals stockDocTotals(const QList<StockDocLine> &lines, const StockDocOptions &options)
{
    // The exact sums of the quantities and the rounded line amounts (the
    // saves refuse a line that cannot be booked before they add up).
    QList<double> quantities;
    QList<Money> amounts;
    quantities.reserve(lines.size());
    amounts.reserve(lines.size());
    for (const StockDocLine &l : lines) {
        quantities.append(l.quantity);
        amounts.append(stockLineAmount(l, options));
    }
    StockDocTotals t;
    t.quantity = recordableTotal(roundedExactSum(quantities, options.quantityDecimals), QStringLiteral("合计数量"));
    t.amount = recordableSum(amounts, options.totalDecimals, QStringLiteral("合计金额"));
    return t;
}

// The warehouses, person, movement type and items a stock document names
// must exist; they stay locked against a delete until the save commits.
template <typename Line>
static void requireStockMasters(db::Database &db, const DocumentDescription &kind, const StockDocHeader &h, const QList<Line> &lines)
{
    using masters::Master;
    // A template because documents and counts pass different line types, of which only itemNo is
    // read here.
    masters::MasterRefs refs;
    // Both warehouses go in whatever the kind, not only for kinds with a to-warehouse column.
    refs.add(Master::Warehouse, h.warehouseNo).add(Master::Warehouse, h.toWarehouseNo).add(Master::Employee, h.person);
    // A movement type is looked up within the kind's direction, so a name that exists only for
    // another direction does not count.
    if (!kind.moveDirection.isEmpty())
        refs.addMoveType(kind.moveDirection, h.moveType);
    for (const Line &l : lines)
        refs.add(Master::Item, l.itemNo);
    refs.require(db);
}

// Saves a new document and returns its number. Inside the transaction the order is rules,
// rounding, masters, number, lines, master row; a refusal on the way leaves by exception. The
// detail rows go in before their master row, which is why both must be in the same transaction.
QString saveNewStockDoc(db::Database &db, const DocumentDescription &kind, const StockDocHeader &header,
                        const QList<StockDocLine> &typed, const StockDocOptions &given)
{
    // Outside a checked write the function hands itself to the wrapper, which checks the Add right
    // and calls it again; that second call finds the checked write open and goes on below. A
    // caller already inside one skips the wrapper. The change, delete, audit and cancel functions
    // start the same way.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, given.userNo, kindRightsForm(kind), Command::Add,
                                     [&] { return saveNewStockDoc(db, kind, header, typed, given); });
    const StockDocLayout &k = layout(kind);
    QString number;
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        // Quantities are rounded before anything is derived from them, so stored quantities, line
        // amounts and totals all start from the same figures.
        const QList<StockDocLine> lines = withKeptQuantities(typed, options.quantityDecimals);
        requireStockMasters(db, kind, header, lines);
        // Characters 11 to 18 of "yyyy-MM-dd hh:mm:ss" are the time of day. The server's clock is
        // used, so workstations with differing clocks do not matter.
        const QString time = db.serverDateTime().mid(11, 8);
        // The number last, right before the rows that carry it: its series
        // is held from here to the commit.
        number = NextDocumentNumber(db, stockDocPrefix(db, kind, header.moveType), k.title, header.date);
        // An empty result means no number could be had. Throwing here leaves before any row is
        // written under an empty key.
        if (number.isEmpty())
            throw posting::PostingRefused(k.noNumber);
        insertLines(db, k, number, lines, options);
        QList<std::pair<QString, QVariant>> v = masterValues(k, header, lines, options, time);
        // masterValues leaves the number out, so the insert has to add it.
        v.prepend({k.key, number});
        insertRow(db, k.master, v);
    });
    return number;
}

// Replaces the content of a stored document under its existing number. `seen` is the row version
// the caller loaded; the document must still have it and still be in a state that allows a change.
void saveChangedStockDoc(db::Database &db, const DocumentDescription &kind, const StockDocHeader &header,
                         const QList<StockDocLine> &typed, const QString &seen, const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(kind), Command::Edit,
                               [&] { saveChangedStockDoc(db, kind, header, typed, seen, given); });
    const StockDocLayout &k = layout(kind);
    const QString number = header.number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        const QList<StockDocLine> lines = withKeptQuantities(typed, options.quantityDecimals);
        // The claim comes before the master checks and the delete, so a document changed or
        // audited elsewhere is refused as a conflict while its stored lines are still untouched.
        if (!claimRowVersion(db, k.master, k.key, number, seen, k.status,
                             documentStates(kind).claimedBy(StateCommand::Change)))
            throw RowVersionConflict(k.changedText);
        requireStockMasters(db, kind, header, lines);
        // Read before updateRow overwrites CreateTime. The original time of day is kept and joined
        // to the date now in the header, so moving a document to another day changes only the date
        // part.
        const QString created = db.scalar(QStringLiteral("SELECT CreateTime FROM %1 WHERE %2 = :n").arg(k.master, k.key),
                                          {{QStringLiteral("n"), number}})
                                    .toString();
        // A full "yyyy-MM-dd hh:mm:ss" has 19 characters. Anything shorter, including a missing
        // value, has no complete time to cut out and becomes midnight.
        const QString time = created.size() >= 19 ? created.mid(11, 8) : QStringLiteral("00:00:00");
        // Lines are not matched one by one: the stored ones go and the given ones are inserted
        // afresh, so removed, added and renumbered lines need no special handling.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), number}});
        insertLines(db, k, number, lines, options);
        const QList<std::pair<QString, QVariant>> v = masterValues(k, header, lines, options, time);
        updateRow(db, k.master, v, k.key, number);
    });
}

// Removes a document that is still as the caller saw it. There are no options to carry a user, so
// the Delete right is checked for the database's acting user.
void deleteStockDoc(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), kindRightsForm(kind), Command::Delete,
                               [&] { deleteStockDoc(db, kind, number, seen); });
    const StockDocLayout &k = layout(kind);
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        // The states that allow a delete are asked for separately from those that allow a change.
        // The claim must succeed before either delete runs, since the deletes themselves test only
        // the number.
        if (!claimRowVersion(db, k.master, k.key, no, seen, k.status,
                             documentStates(kind).claimedBy(StateCommand::Delete)))
            throw RowVersionConflict(k.changedText);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.master, k.key), {{QStringLiteral("n"), no}});
    });
}

// Fills book, difference and amount of each count line in place from the current stock of one
// warehouse. It needs `counted` to be set and writes nothing to the database; options are used as
// passed, without asStored.
void bookQuantities(db::Database &db, const QString &warehouseNo, QList<StockCountLine> &lines,
                    const StockDocOptions &options)
{
    struct Stock {
        QString unit;
        double main = 0, second = 0;
    };
    // The stock of the lines' items, 500 items a statement.
    QStringList items;
    QSet<QString> seen;
    // An item counted on several lines, for instance once per unit, is asked for only once.
    for (const StockCountLine &l : lines)
        if (!seen.contains(l.itemNo.trimmed())) {
            seen.insert(l.itemNo.trimmed());
            items << l.itemNo.trimmed();
        }
    QHash<QString, Stock> stock;
    constexpr int kChunk = 500;
    // 1200 different items make three statements of 500, 500 and 200. Placeholder names restart at
    // :i0 in each, because i - from and not i numbers them. Without lines the loop does not run.
    for (int from = 0; from < items.size(); from += kChunk) {
        db::Params p{{QStringLiteral("w"), warehouseNo.trimmed()}};
        QStringList marks;
        for (int i = from; i < std::min<int>(from + kChunk, items.size()); ++i) {
            marks << QStringLiteral(":i%1").arg(i - from);
            p.append({QStringLiteral("i%1").arg(i - from), items[i]});
        }
        QSqlQuery q = db.exec(QStringLiteral("SELECT ItemNo, ItemUnit, StocksQuantity, StocksQuantity1 FROM StocksView "
                                             "WHERE WarehouseNo = :w AND ItemNo IN (%1)")
                                  .arg(marks.join(QStringLiteral(", "))),
                              p);
        while (q.next())
            stock.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    }
    for (StockCountLine &l : lines) {
        const auto it = stock.constFind(l.itemNo.trimmed());
        // An item without a stock row has a book quantity of 0. A line in the item's main unit is
        // compared with StocksQuantity; a line in any other unit is compared with StocksQuantity1.
        l.book = it == stock.cend() ? 0.0 : (l.unit == it->unit ? it->main : it->second);
        // Negative when goods are missing: book 10 and counted 7 give -3, and at a price of 2.50
        // an amount of -7.50. If the amount cannot be booked it is left at zero here, so a caller
        // that stores the line has to test it again.
        l.difference = RoundTo(l.counted - l.book, options.quantityDecimals);
        // A difference whose amount cannot be booked is refused by the save.
        l.amount = tryLineAmount(l.difference, l.unitPrice, options.priceDecimals).value_or(Money());
    }
}

// Saves a new or changed stock count in one function; an empty header number means new and decides
// between the Add and Edit rights. `lines` is also output: on return it holds the rounded counts
// and the book quantities, differences and amounts that were stored.
QString saveStockCount(db::Database &db, const StockDocHeader &header, QList<StockCountLine> &lines,
                       const QString &seen, const StockDocOptions &given)
{
    return writeOwnCheckedResult(db, given.userNo, QStringLiteral("FrmCheckStocks"), header.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const DocumentDescription &count = describedKind(QStringLiteral("FrmCheckStocks"));
        const StockDocLayout &k = layout(count);
        const bool isNew = header.number.trimmed().isEmpty();
        QString number = header.number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            const StockDocOptions options = given.asStored(db);
            QString time;
            if (isNew) {
                time = db.serverDateTime().mid(11, 8);
            } else {
                // As in saveChangedStockDoc, the claim precedes the delete of the stored lines,
                // and the time of day in CreateTime survives the change.
                if (!claimRowVersion(db, k.master, k.key, number, seen, k.status,
                                     documentStates(count).claimedBy(StateCommand::Change)))
                    throw RowVersionConflict(k.changedText);
                const QString created =
                    db.scalar(QStringLiteral("SELECT CreateTime FROM %1 WHERE %2 = :n").arg(k.master, k.key),
                              {{QStringLiteral("n"), number}})
                        .toString();
                time = created.size() >= 19 ? created.mid(11, 8) : QStringLiteral("00:00:00");
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), number}});
            }
            requireStockMasters(db, count, header, lines);
            // Must run before bookQuantities, which derives the difference from the counted
            // quantity.
            for (StockCountLine &l : lines)
                l.counted = keptQuantity(l.counted, options.quantityDecimals);
            // The book quantities are read again inside the transaction, so what is stored
            // reflects the stock at the save and not what the caller had in the lines.
            bookQuantities(db, header.warehouseNo, lines, options);
            // The count grid: counted 11, cost price 13, amount 14.
            for (const StockCountLine &l : lines) {
                refuseUnrecordableStockLine(l.itm, l.counted, l.unitPrice, options.priceDecimals, 11, 13, 14);
                refuseNegativeQuantity(l.itm, l.counted, 11);
                // bookQuantities turned an amount that cannot be booked into zero. Without this
                // second test the line would be stored with a difference but no value.
                if (!tryLineAmount(l.difference, l.unitPrice, options.priceDecimals))
                    throw LineRefused(unrecordableNumberText(l.itm, QStringLiteral("金额")), l.itm, 14);
            }
            // The number last, after the checks: its series is held from
            // here to the commit.
            if (isNew) {
                number = NextDocumentNumber(db, k.prefix, k.title, header.date);
                if (number.isEmpty())
                    throw posting::PostingRefused(k.noNumber);
            }
            QList<double> differences;
            QList<Money> amounts;
            // The column names are written out because the layout has no place for the book and
            // counted quantities. The statement is prepared once and bound anew for each line.
            db::Prepared insert(
                db, "INSERT INTO CheckStocksDetailTable (CheckStocksNo, Itm, ItemNo, ItemUnit, StocksQuantity, "
                    "CheckStocksQuantity, DifferenceStocksQuantity, ItemUnitPrice, DifferenceStocksPrice, CheckStocksDetailNote) "
                    "VALUES (:n, :i, :it, :u, :b, :c, :d, :p, :a, :nt)");
            for (const StockCountLine &l : lines) {
                insert.bind("n", number)
                    .bind("i", l.itm)
                    .bind("it", l.itemNo.trimmed())
                    .bind("u", SqlText(l.unit))
                    .bind("b", l.book)
                    .bind("c", l.counted)
                    .bind("d", l.difference)
                    .bind("p", l.unitPrice)
                    .bind("a", l.amount.toDouble())
                    .bind("nt", SqlText(l.note))
                    .exec();
                differences.append(l.difference);
                amounts.append(l.amount);
            }
            // The totals are those of the differences, not of the counted quantities: lines of +5
            // and -3 give a total quantity of 2, and a count that matches the books totals 0.
            QList<std::pair<QString, QVariant>> v{{k.date, SqlDate(header.date)},
                                                  {k.status, documentStates(count).initial()},
                                                  {k.warehouse, SqlText(header.warehouseNo.trimmed())},
                                                  {k.user, SqlText(header.person.trimmed())},
                                                  {k.dept, SqlText(header.dept.trimmed())},
                                                  {k.totalQuantity,
                                                   recordableTotal(roundedExactSum(differences, options.quantityDecimals),
                                                                   QStringLiteral("合计数量"))},
                                                  {k.totalPrice,
                                                   recordableSum(amounts, options.totalDecimals, QStringLiteral("合计金额"))
                                                       .toDouble()},
                                                  {k.note, SqlText(header.note)},
                                                  {k.workDate, SqlDate(options.today)},
                                                  {k.workPerson, SqlText(options.userNo)},
                                                  {QStringLiteral("CreateTime"), SqlDate(header.date) + QLatin1Char(' ') + time}};
            if (isNew) {
                v.prepend({k.key, number});
                insertRow(db, k.master, v);
            } else {
                updateRow(db, k.master, v, k.key, number);
            }
        });
        return number;
    });
}

namespace {

QString warehouseName(db::Database &db, const QString &no)
{
    return db.scalar(QStringLiteral("SELECT WarehouseName FROM WarehouseTable WHERE WarehouseNo = :w"),
                     {{QStringLiteral("w"), no}})
        .toString();
}

// The stock lines of the stored document: its lines with the movement type
// as note; a transfer line twice, first into the to-warehouse, then out of
// the from-warehouse.
QList<posting::StockLine> postedLines(db::Database &db, GoodsAudit &audit, const DocumentDescription &kind, const ClaimedDocument &c)
{
    // Serves both audit and cancel-audit, which need identical lines; a change here affects how
    // already audited documents are reversed. Exactly one of the three branches below applies: a
    // count, a one-warehouse document, or a transfer.
    const StockDocLayout &k = layout(kind);
    const QString no = c.doc.number;
    if (kind.countedLines) {
        // Out goes the negated difference; a line without one posts nothing.
        QList<posting::StockLine> lines;
        for (posting::StockLine l : audit.storedLines(no, c.warehouseNo, QStringLiteral("盘点库存差异调整"))) {
            // The difference was rounded before it was stored, so comparing it with exactly zero
            // is enough.
            if (l.quantity == 0)
                continue;
            // Quantity and amount change sign together. A stored difference of -3 becomes 3 going
            // out, and a surplus of 2 becomes -2 going out, which brings goods in.
            l.quantity = -l.quantity;
            l.amount = -l.amount;
            lines << l;
        }
        return lines;
    }
    if (k.toWarehouse.isEmpty())
        return audit.storedLines(no, c.warehouseNo, c.master.value(k.type).toString());
    const QString to = c.master.value(k.toWarehouse).toString();
    // The notes name the opposite warehouse: the outgoing line tells where the goods went, the
    // incoming line where they came from.
    const QList<posting::StockLine> outs =
        audit.storedLines(no, c.warehouseNo, QStringLiteral("调出到【%1】").arg(warehouseName(db, to)));
    const QString inNote = QStringLiteral("从【%1】调入商品").arg(warehouseName(db, c.warehouseNo));
    QList<posting::StockLine> lines;
    for (const posting::StockLine &out : outs) {
        // Copied from the outgoing line, so item, quantity and amount are equal on both sides and
        // a transfer changes neither the total stock nor its value; only kind, warehouse and note
        // differ.
        posting::StockLine in = out;
        in.kind = posting::MoveKind::TransferIn;
        in.warehouseNo = to;
        in.note = inNote;
        lines << in << out;
    }
    return lines;
}

}  // namespace

// Gives the movement lines to callers that hold a claimed document but no GoodsAudit, among them
// the postedLines callback of the audit kind.
QList<posting::StockLine> stockDocStockLines(db::Database &db, const DocumentDescription &kind, const ClaimedDocument &c)
{
    GoodsAudit audit(db, stockDocAuditKind(kind));
    return postedLines(db, audit, kind, c);
}

// Claims the document, posts its stock lines and sets the audited status in one transaction. The
// claim comes first because the lines are built from the claimed document; a refusal while posting
// throws before the status is written.
void auditStockDoc(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen,
                   const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(kind), Command::Audit,
                               [&] { auditStockDoc(db, kind, number, seen, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        GoodsAudit audit(db, stockDocAuditKind(kind));
        const ClaimedDocument c = audit.claimForAudit(no, seen);
        posting::StockPosting(db, options.posting).audit(c.doc, postedLines(db, audit, kind, c));
        // The state that a cancel-audit starts from is by definition the audited one, so it is
        // taken from there and the two functions cannot drift apart.
        audit.setStatus(no, documentStates(kind).claimedBy(StateCommand::CancelAudit), options.userNo, options.today);
    });
}

// Takes no row version: the claim goes by number alone. The postings are reversed before the
// status is set, so a refused reversal leaves the document audited.
void cancelAuditStockDoc(db::Database &db, const DocumentDescription &kind, const QString &number, const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(kind), Command::CancelAudit,
                               [&] { cancelAuditStockDoc(db, kind, number, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        GoodsAudit audit(db, stockDocAuditKind(kind));
        const ClaimedDocument c = audit.claimForCancel(no);
        posting::StockPosting(db, options.posting).cancelAudit(c.doc, postedLines(db, audit, kind, c));
        // Back to the state a newly saved document has.
        audit.setStatus(no, documentStates(kind).initial(), options.userNo, options.today);
    });
}

}  // namespace kelvo
