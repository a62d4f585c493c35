#include "db/conservation.h"

#include "db/costing.h"
#include "db/prepared.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <utility>

namespace kelvo::db::proc {

namespace {

// Every refusal of the check, with the item and its figures.
Q_LOGGING_CATEGORY(lcConserved, "kelvo.cost")

const QString kConservedIn = QStringLiteral("入库");
const QString kConservedAdjust = QStringLiteral("成本调整");

// Out rows of goods gone for good (their cost, signed: goods that came back
// from a customer or a count come back at what they cost).
bool leavesForGood(const QString &moveCase)
{
    static const QStringList cases{QStringLiteral("销售出库"), QStringLiteral("销售退货"), QStringLiteral("其它出库"),
                                   QStringLiteral("盘点出库"), QStringLiteral("拆组出库")};
    return cases.contains(moveCase);
}

// The document an adjustment corrects (shortfallCorrectedNumber), also
// where the covering document still posts under the number of its own it
// takes until the number it draws replaces it in the same transaction (an
// assembly a delivery plans: "<head><order>~<mark>").
QString correctedNumber(const QString &relationNo)
{
    const QString no = relationNo.trimmed();
    QString plain = no;
    plain.replace(QLatin1Char('~'), QLatin1Char('x'));
    return no.right(shortfallCorrectedNumber(plain).size());
}

struct RowOfDocument {
    bool in = false;
    QString moveCase;
    QString relationNo;
};

// The rows of document `number` in a warehouse and item.
QList<RowOfDocument> rowsOfDocument(Database &db, const QString &wh, const QString &item, const QString &number)
{
    Prepared &q = db.statement(QStringLiteral("SELECT MoveType, MoveCase, RelationNo FROM ItemMoveTable WHERE WarehouseNo = "
                                              ":w AND ItemNo = :i AND RelationNo = :r"));
    QSqlQuery &r = q.bind("w", wh).bind("i", item).bind("r", number).exec();
    QList<RowOfDocument> rows;
    while (r.next())
        rows.append({r.value(0).toString() == kConservedIn, r.value(1).toString(), r.value(2).toString()});
    q.finish();
    return rows;
}

// Whether document `number` is a firm's adjustment of the item (in any of
// its warehouses).
bool firmAdjustmentOfItem(Database &db, const QString &item, const QString &number)
{
    Prepared &q = db.statement(QStringLiteral("SELECT RelationNo FROM ItemMoveTable WHERE ItemNo = :i AND RelationNo = :r "
                                              "AND MoveType = :t AND MoveCase = :c"));
    QSqlQuery &r = q.bind("i", item).bind("r", number).bind("t", kConservedIn).bind("c", kConservedAdjust).exec();
    bool firm = false;
    while (r.next())
        firm = firm || correctedNumber(r.value(0).toString()).isEmpty();
    q.finish();
    return firm;
}

// How a row counts in the item's value: what entered from outside, what
// left for good, or a move between its warehouses (or a booking against
// anything else, which the sum then misses).
enum class Counts { Entered, ForGood, Within };

Counts countsAs(Database &db, const QString &wh, const QString &item, const QString &relationNo, bool in,
                const QString &moveCase)
{
    if (moveCase == QStringLiteral("调拨入库") || moveCase == QStringLiteral("调拨出库"))
        return Counts::Within;
    const QString corrected = moveCase == kConservedAdjust ? correctedNumber(relationNo) : QString();
    if (in) {
        // A twin: a move within the item where its goods came by a transfer
        // (or by the transfer that took a twin's goods on), a value of the
        // product's own where they came by an assembly.
        if (corrected.isEmpty())
            return Counts::Entered;
        for (const RowOfDocument &r : rowsOfDocument(db, wh, item, corrected))
            if (r.in && r.moveCase == QStringLiteral("调拨入库"))
                return Counts::Within;
        return Counts::Entered;
    }
    if (moveCase != kConservedAdjust)
        return leavesForGood(moveCase) ? Counts::ForGood : Counts::Within;
    // An adjustment the procedure booked: against a transfer's issue it
    // moves with the goods (its twin stands where they went); against goods
    // gone for good, a return to the supplier or the firm's adjustment it
    // left for good; against anything else (a twin) it counts nowhere.
    if (corrected.isEmpty())
        return Counts::Within;
    const QList<RowOfDocument> here = rowsOfDocument(db, wh, item, corrected);
    if (here.isEmpty() && firmAdjustmentOfItem(db, item, corrected))
        return Counts::ForGood;  // a twin's value its goods could not hold, against the firm's adjustment it came from
    for (const RowOfDocument &r : here) {
        if (!r.in && r.moveCase == QStringLiteral("调拨出库"))
            return Counts::Within;
        if ((!r.in && leavesForGood(r.moveCase)) || (r.in && r.moveCase == QStringLiteral("采购退货")) ||
            (r.in && r.moveCase == kConservedAdjust && correctedNumber(r.relationNo).isEmpty()))
            return Counts::ForGood;
    }
    return Counts::Within;
}

QString firstOfMonth(const QString &day) { return day.left(7) + QStringLiteral("-01"); }

// An amount read beyond the bound of what the program records (only a
// test's lifted range writes one): the database need not hold it to the
// last place (a REAL column keeps four places only below 2^39), so a sum
// of such amounts is no exact reading.
bool beyondTheBound(Money amount)
{
    return !amount.withinLimit();
}

// The balance (its start, entered, for good, end), whether anything of the
// ledger is stale and whether an amount read lies beyond the bound, read
// by one statement: on a server every figure is of one moment, whatever
// other workstations commit meanwhile.
ItemValueBalance readBalance(Database &db, const QString &itemNo, const QString &from, int costType, bool *stale,
                             bool *inexact = nullptr)
{
    // Under the monthly average a month closed without its tax counts what
    // came in without it.
    const QHash<QString, MonthChoice> closed = costType == 2 ? monthChoices(db) : QHash<QString, MonthChoice>();
    const QString last = QStringLiteral(" ORDER BY ") + ledgerOrderSql(db, true, QStringLiteral("m")) + QStringLiteral(" LIMIT 1)");
    Prepared &q = db.statement(
        QStringLiteral("SELECT 0, w.WarehouseNo, NULL, NULL, NULL, (SELECT m.ItemMoveStocksPrice FROM ItemMoveTable m WHERE "
                       "m.ItemNo = :i1 AND m.WarehouseNo = w.WarehouseNo AND m.ItemMoveDate < :f1") +
        last +
        QStringLiteral(", (SELECT m.ItemMoveStocksPrice FROM ItemMoveTable m WHERE m.ItemNo = :i2 AND m.WarehouseNo = "
                       "w.WarehouseNo") +
        last +
        QStringLiteral(", NULL, NULL FROM (SELECT DISTINCT WarehouseNo FROM ItemMoveTable WHERE ItemNo = :i3 AND ItemMoveDate >= :f2) w "
                       "UNION ALL SELECT 1, WarehouseNo, RelationNo, MoveType, MoveCase, ItemMoveInPrice, ItemMoveOutPrice, "
                       "ItemMoveInTaxPrice, ItemMoveDate "
                       "FROM ItemMoveTable WHERE ItemNo = :i4 AND ItemMoveDate >= :f3 "
                       "UNION ALL SELECT 2, NULL, MIN(d), NULL, NULL, NULL, NULL, NULL, NULL FROM (SELECT ComputeDate "
                       "AS d FROM ComputeTable UNION ALL SELECT StaleFrom FROM ItemCostStale WHERE ItemNo = :i5) s"));
    QSqlQuery &r = q.bind("i1", itemNo)
                       .bind("f1", from)
                       .bind("i2", itemNo)
                       .bind("i3", itemNo)
                       .bind("f2", from)
                       .bind("i4", itemNo)
                       .bind("f3", from)
                       .bind("i5", itemNo)
                       .exec();
    ItemValueBalance b;
    struct Row {
        QString wh, no, moveCase;
        bool in = false;
        Money amountIn, costOut;
    };
    std::vector<Row> rows;
    bool beyond = false;
    while (r.next()) {
        switch (r.value(0).toInt()) {
        case 0: {
            const Money before = Money::of(r.value(5).toDouble()), after = Money::of(r.value(6).toDouble());
            beyond = beyond || beyondTheBound(before) || beyondTheBound(after);
            b.start = b.start + before;
            b.end = b.end + after;
            break;
        }
        case 1:
            rows.push_back({r.value(1).toString(), r.value(2).toString(), r.value(4).toString(),
                            r.value(3).toString() == kConservedIn, Money::of(r.value(5).toDouble()),
                            Money::of(r.value(6).toDouble())});
            beyond = beyond || beyondTheBound(rows.back().amountIn) || beyondTheBound(rows.back().costOut);
            if (closed.value(r.value(8).toString().left(7)).untaxed)
                rows.back().amountIn = rows.back().amountIn - Money::of(r.value(7).toDouble());
            break;
        default:
            if (stale)
                *stale = !r.value(2).isNull() && r.value(2).toString() < NothingStale();
        }
    }
    q.finish();
    if (inexact)
        *inexact = beyond;
    for (const Row &row : rows) {
        switch (countsAs(db, row.wh, itemNo, row.no, row.in, row.moveCase)) {
        case Counts::Entered:
            b.entered = b.entered + row.amountIn;
            break;
        case Counts::ForGood:
            b.forGood = b.forGood + (row.in ? -row.amountIn : row.costOut);
            break;
        case Counts::Within:
            break;
        }
    }
    return b;
}

// The document a row belongs to: its own number, or an adjustment's or a
// twin's covering document ("<covering>-<corrected>").
QString documentOfRow(const QString &relationNo)
{
    qsizetype n = 0;
    while (n < relationNo.size() && (relationNo.at(n).isLetterOrNumber() || relationNo.at(n) == QLatin1Char('~')))
        ++n;
    return relationNo.left(n);
}

// The document after which an item's value went off, for the refusal to
// name. Value that moves between the item's warehouses goes out and in
// under one number (a transfer's issue and its receiving row, a cover's
// difference against a transfer's issue and its twin): the first such
// number, in ledger order, whose rows do not net to nothing names it (a
// transfer whose goods arrived nowhere, an adjustment booked against a
// twin). Else the window's rows in ledger order, each warehouse's balance
// after its latest row, the sum judged at the end of each day (a
// transfer's two rows, a cover's difference and its twin fall on one day):
// the last document of the first day that ends off, else the window's
// last.
QString brokenAfter(Database &db, const QString &itemNo, const QString &from, int costType)
{
    const QHash<QString, MonthChoice> closed = costType == 2 ? monthChoices(db) : QHash<QString, MonthChoice>();
    QHash<QString, Money> held;  // by warehouse
    Prepared &s = db.statement(QStringLiteral("SELECT m.WarehouseNo, m.ItemMoveStocksPrice FROM ItemMoveTable m WHERE "
                                              "m.ItemNo = :i AND m.ItemMoveDate < :f ORDER BY ") +
                               ledgerOrderSql(db, false, QStringLiteral("m")));
    QSqlQuery &sr = s.bind("i", itemNo).bind("f", from).exec();
    while (sr.next())
        held[sr.value(0).toString().toLower()] = Money::of(sr.value(1).toDouble());
    s.finish();
    Money start;
    for (const Money &m : std::as_const(held))
        start = start + m;
    struct Row {
        QString wh, no, moveCase, day;
        bool in = false;
        Money amountIn, costOut, after;
    };
    std::vector<Row> rows;
    Prepared &q = db.statement(QStringLiteral("SELECT m.WarehouseNo, m.RelationNo, m.MoveType, m.MoveCase, m.ItemMoveInPrice, "
                                              "m.ItemMoveOutPrice, m.ItemMoveInTaxPrice, m.ItemMoveDate, m.ItemMoveStocksPrice "
                                              "FROM ItemMoveTable m WHERE m.ItemNo = :i AND m.ItemMoveDate >= :f ORDER BY ") +
                               ledgerOrderSql(db, false, QStringLiteral("m")));
    QSqlQuery &r = q.bind("i", itemNo).bind("f", from).exec();
    while (r.next()) {
        Row row{r.value(0).toString(), r.value(1).toString(), r.value(3).toString(), r.value(7).toString().left(10),
                r.value(2).toString() == kConservedIn, Money::of(r.value(4).toDouble()),
                Money::of(r.value(5).toDouble()), Money::of(r.value(8).toDouble())};
        if (closed.value(row.day.left(7)).untaxed)
            row.amountIn = row.amountIn - Money::of(r.value(6).toDouble());
        rows.push_back(std::move(row));
    }
    q.finish();
    std::vector<Counts> counts;
    QHash<QString, Money> moved;  // by number folded: in less out
    QStringList movedOrder;
    for (const Row &row : rows) {
        counts.push_back(countsAs(db, row.wh, itemNo, row.no, row.in, row.moveCase));
        if (counts.back() != Counts::Within)
            continue;
        const QString key = row.no.trimmed().toLower();
        if (!moved.contains(key))
            movedOrder << row.no.trimmed();
        moved[key] = moved.value(key) + (row.in ? row.amountIn : -row.costOut);
    }
    for (const QString &no : std::as_const(movedOrder))
        if (moved.value(no.toLower()).units() != 0)
            return documentOfRow(no);
    Money entered, forGood;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        switch (counts[i]) {
        case Counts::Entered:
            entered = entered + row.amountIn;
            break;
        case Counts::ForGood:
            forGood = forGood + (row.in ? -row.amountIn : row.costOut);
            break;
        case Counts::Within:
            break;
        }
        held[row.wh.toLower()] = row.after;
        if (i + 1 < rows.size() && rows[i + 1].day == row.day)
            continue;
        Money end;
        for (const Money &m : std::as_const(held))
            end = end + m;
        if (start + entered != end + forGood)
            return documentOfRow(row.no);
    }
    return rows.empty() ? QString() : documentOfRow(rows.back().no);
}
}  // namespace

bool ItemValueBalance::holds() const
{
    return start + entered == end + forGood;
}

ItemValueBalance itemValueBalance(Database &db, const QString &itemNo, const QString &fromDay, int costType)
{
    return readBalance(db, itemNo, firstOfMonth(fromDay), costType, nullptr);
}

void TouchedItems::add(const QString &itemNo, const QString &day)
{
    auto &[item, from] = m_from[itemNo.toLower()];
    if (item.isEmpty())
        item = itemNo;
    if (from.isEmpty() || day < from)
        from = day.left(10);
}

namespace {
bool conservationChecked = true;
}

ConservationChecked::ConservationChecked(bool on) : m_was(std::exchange(conservationChecked, on)) {}
ConservationChecked::~ConservationChecked() { conservationChecked = m_was; }

namespace {

// The first day of the rows a posting or a recompute may change from
// `day` on: under the monthly average its whole month (the month's
// average prices every row of it), under the moving average that day
// (every row before it stays as it was).
QString windowStart(const QString &day, int costType)
{
    return costType == 2 ? firstOfMonth(day) : day.left(10);
}

bool judged(int costType) { return costType == 1 || costType == 2; }

}  // namespace

Money ItemValueBalance::imbalance() const
{
    return start + entered - end - forGood;
}

void ConservationBaseline::read(Database &db, const TouchedItems &items, int costType)
{
    if (!conservationChecked || !judged(costType))
        return;
    for (auto it = items.items().constBegin(); it != items.items().constEnd(); ++it) {
        if (m_before.contains(it.key()))
            continue;
        const QString from = windowStart(it.value().second, costType);
        m_before.insert(it.key(), {from, readBalance(db, it.value().first, from, costType, nullptr).imbalance()});
    }
}

const std::pair<QString, Money> *ConservationBaseline::find(const QString &itemFolded) const
{
    const auto it = m_before.constFind(itemFolded);
    return it == m_before.constEnd() ? nullptr : &*it;
}

void checkConserved(Database &db, const TouchedItems &items, int costType, const ConservationBaseline *before)
{
    if (!conservationChecked || !judged(costType))
        return;
    for (auto it = items.items().constBegin(); it != items.items().constEnd(); ++it) {
        const auto &[item, day] = it.value();
        const std::pair<QString, Money> *known = before ? before->find(it.key()) : nullptr;
        const QString from = known ? known->first : windowStart(day, costType);
        bool stale = false, inexact = false;
        const ItemValueBalance b = readBalance(db, item, from, costType, &stale, &inexact);
        if (stale)
            return;
        // Amounts beyond what the program records are refused where they
        // are computed (recordedAmount); one read here was written under a
        // lifted range, and no sum of such amounts is exact: not judged.
        if (inexact)
            continue;
        // What this run changed is judged: an imbalance the rows held
        // before it (rows written behind the ledger, a database from an
        // older version) is left as it stood.
        const Money off = b.imbalance();
        if (off.units() == 0 || (known && off == known->second))
            continue;
        const QString document = brokenAfter(db, item, from, costType);
        qCWarning(lcConserved).noquote()
            << QStringLiteral("item %1 refused: value not conserved from %2 (cost method %3): start %4, entered %5, "
                              "left for good %6, end %7, off by %8%9; after document %10")
                   .arg(item, from)
                   .arg(costType)
                   .arg(b.start.toString(4), b.entered.toString(4), b.forGood.toString(4), b.end.toString(4),
                        off.toString(4),
                        known ? QStringLiteral(" (%1 before the run)").arg(known->second.toString(4)) : QString(),
                        document.isEmpty() ? QStringLiteral("-") : document);
        throw CostRefused(QStringLiteral("编号为[%1]的商品各仓库的成本金额%2不守恒：%3起结存%4，其后外来入库%5，"
                                         "出库%6，现结存%7")
                              .arg(item,
                                   document.isEmpty() ? QString() : QStringLiteral("经单据【%1】后").arg(document),
                                   from, b.start.toString(4), b.entered.toString(4), b.forGood.toString(4),
                                   b.end.toString(4)),
                          item, QString(), document);
    }
}

}  // namespace kelvo::db::proc
