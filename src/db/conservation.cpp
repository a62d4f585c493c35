#include "db/conservation.h"

#include "db/costing.h"
#include "db/prepared.h"

#include <QSqlQuery>
#include <utility>

namespace kelvo::db::proc {

namespace {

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

// How a row counts in the item's value: what entered from outside, what
// left for good, or a move between its warehouses (or a booking against
// anything else, which the sum then misses).
enum class Counts { Entered, ForGood, Within };

Counts countsAs(Database &db, const QString &wh, const QString &item, const QString &relationNo, bool in,
                const QString &moveCase)
{
    if (moveCase == QStringLiteral("调拨入库") || moveCase == QStringLiteral("调拨出库"))
        return Counts::Within;
    const QString corrected = moveCase == kConservedAdjust ? shortfallCorrectedNumber(relationNo) : QString();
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
    for (const RowOfDocument &r : rowsOfDocument(db, wh, item, corrected)) {
        if (!r.in && r.moveCase == QStringLiteral("调拨出库"))
            return Counts::Within;
        if ((!r.in && leavesForGood(r.moveCase)) || (r.in && r.moveCase == QStringLiteral("采购退货")) ||
            (r.in && r.moveCase == kConservedAdjust && shortfallCorrectedNumber(r.relationNo).isEmpty()))
            return Counts::ForGood;
    }
    return Counts::Within;
}

QString firstOfMonth(const QString &day) { return day.left(7) + QStringLiteral("-01"); }

// The balance (its start, entered, for good, end) and whether anything of
// the ledger is stale, read by one statement: on a server every figure is
// of one moment, whatever other workstations commit meanwhile.
ItemValueBalance readBalance(Database &db, const QString &itemNo, const QString &from, int costType, bool *stale)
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
    while (r.next()) {
        switch (r.value(0).toInt()) {
        case 0:
            b.start = b.start + Money::of(r.value(5).toDouble());
            b.end = b.end + Money::of(r.value(6).toDouble());
            break;
        case 1:
            rows.push_back({r.value(1).toString(), r.value(2).toString(), r.value(4).toString(),
                            r.value(3).toString() == kConservedIn, Money::of(r.value(5).toDouble()),
                            Money::of(r.value(6).toDouble())});
            if (closed.value(r.value(8).toString().left(7)).untaxed)
                rows.back().amountIn = rows.back().amountIn - Money::of(r.value(7).toDouble());
            break;
        default:
            if (stale)
                *stale = !r.value(2).isNull() && r.value(2).toString() < NothingStale();
        }
    }
    q.finish();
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
bool conservationChecked = false;
}

ConservationChecked::ConservationChecked() : m_was(std::exchange(conservationChecked, true)) {}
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
        bool stale = false;
        const ItemValueBalance b = readBalance(db, item, from, costType, &stale);
        if (stale)
            return;
        // What this run changed is judged: an imbalance the rows held
        // before it (rows written behind the ledger, a database from an
        // older version) is left as it stood.
        const Money off = b.imbalance();
        if (off.units() == 0 || (known && off == known->second))
            continue;
        throw CostRefused(QStringLiteral("编号为[%1]的商品各仓库的成本金额不守恒：%2起结存%3，其后外来入库%4，"
                                         "出库%5，现结存%6")
                              .arg(item, from, b.start.toString(4), b.entered.toString(4), b.forGood.toString(4),
                                   b.end.toString(4)),
                          item, QString());
    }
}

}  // namespace kelvo::db::proc
