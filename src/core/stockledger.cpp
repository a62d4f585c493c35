#include "core/stockledger.h"
#include "base/monthsystem.h"
#include "core/rightcheck.h"
#include "core/docwords.h"

#include "core/analyses.h"
#include "core/costitemsleft.h"
#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/lookups.h"
#include "core/moneyposting.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"
#include "db/prepared.h"
#include "base/money.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace kelvo {

namespace {

const QString kIn = QStringLiteral("入库");
const QString kOut = QStringLiteral("出库");

void lockLedger(db::Database &db)
{
    db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
    db.lockTableExclusive(QStringLiteral("StocksTable"));
}

// Inserts rows of a fixed column list, fifty rows a statement.
class BatchInsert {
public:
    static constexpr int kBatch = 50;

    BatchInsert(db::Database &db, const QString &table, const QStringList &columns)
        : m_db(db), m_table(table), m_columns(columns)
    {
    }
    ~BatchInsert() = default;

    void add(const QVariantList &row)
    {
        m_rows.push_back(row);
        if (int(m_rows.size()) == kBatch)
            flush();
    }

    void flush()
    {
        if (m_rows.empty())
            return;
        const int n = int(m_rows.size());
        db::Prepared &stmt = n == kBatch ? m_full : m_short;
        if (n != kBatch || !stmt.isPrepared())
            stmt.prepare(m_db, sql(n));
        QSqlQuery &q = stmt.query();
        int i = 0;
        for (const QVariantList &row : m_rows)
            for (const QVariant &v : row)
                q.bindValue(i++, v);
        stmt.exec();
        m_rows.clear();
    }

private:
    QString sql(int rows) const
    {
        QStringList values;
        for (int r = 0; r < rows; ++r) {
            QStringList cells;
            for (int c = 0; c < m_columns.size(); ++c)
                cells << QStringLiteral(":v%1_%2").arg(r).arg(c);
            values << QLatin1Char('(') + cells.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(QLatin1Char(','))) +
               values.join(QLatin1Char(','));
    }

    db::Database &m_db;
    QString m_table;
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    db::Prepared m_full, m_short;
};

// What the ledger says of one warehouse and item within a month. Amounts
// are money, summed exactly.
struct PairMonth {
    bool hasRows = false;  // rows in the month
    double endQty = 0;     // balance after its last row
    Money endValue;
    double inQty = 0, receiptQty = 0, outQty = 0;
    Money inValue, inTax, receiptValue, receiptTax, outValue;
    // The month's rows in ledger order: quantity in (> 0 or < 0) with its
    // amount and tax, or quantity out with its cost; the balance after it
    // as the ledger holds it.
    struct Move {
        bool in;
        double qty;
        Money value, tax;
        Money outValue;
        double balQty, balUnit;
        Money balValue;
        bool passesOn = false;  // a transfer's issue or an assembly's part
    };
    std::vector<Move> moves;
};

QString pairKey(const QString &warehouse, const QString &item) { return warehouse + QChar(0x1f) + item; }

// The month's ledger rows, in ledger order per pair.
QHash<QString, PairMonth> scanMonth(db::Database &db, const QString &from, const QString &to)
{
    QHash<QString, PairMonth> pairs;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT WarehouseNo, ItemNo, MoveType, ItemMoveInQuantity, ItemMoveInPrice, "
                       "ItemMoveInTaxPrice, ItemMoveOutQuantity, ItemMoveOutPrice, "
                       "ItemMoveStocksQuantity, ItemMoveStocksPrice, ItemMoveStocksUnitPrice, MoveCase FROM ItemMoveTable "
                       "WHERE ItemMoveDate BETWEEN :f AND :t ORDER BY ItemNo, WarehouseNo, ") +
            db::proc::ledgerOrderSql(db, false),
        {{QStringLiteral("f"), from}, {QStringLiteral("t"), to}});
    QString lastKey;
    PairMonth *p = nullptr;
    while (q.next()) {
        const QString key = pairKey(q.value(0).toString(), q.value(1).toString());
        if (!p || key != lastKey) {
            p = &pairs[key];
            lastKey = key;
        }
        p->hasRows = true;
        p->endQty = q.value(8).toDouble();
        p->endValue = Money::of(q.value(9).toDouble());
        const double balUnit = q.value(10).toDouble();
        if (q.value(2).toString() == kIn) {
            const double qty = q.value(3).toDouble();
            const Money value = Money::of(q.value(4).toDouble()), tax = Money::of(q.value(5).toDouble());
            p->inQty += qty;
            p->inValue += value;
            p->inTax += tax;
            if (quantitySign(qty) > 0) {
                p->receiptQty += qty;
                p->receiptValue += value;
                p->receiptTax += tax;
            }
            p->moves.push_back({true, qty, value, tax, Money(), p->endQty, balUnit, p->endValue});
        } else {
            const double qty = q.value(6).toDouble();
            const Money cost = Money::of(q.value(7).toDouble());
            p->outQty += qty;
            p->outValue += cost;
            p->moves.push_back({false, qty, {}, {}, cost, p->endQty, balUnit, p->endValue,
                                db::proc::passesValueOn(q.value(11).toString())});
        }
    }
    return pairs;
}

// The ledger balance of a pair before the month: its last earlier row
// (quantity, unit cost, value), zeros without one. Read only for the pairs
// that need it.
class BalanceBefore {
public:
    struct Balance {
        double qty = 0, unit = 0, value = 0;
    };
    BalanceBefore(db::Database &db, const QString &from)
        : m_from(from),
          m_stmt(db, QStringLiteral("SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice "
                                    "FROM ItemMoveTable WHERE ItemNo = :i AND WarehouseNo = :w AND ItemMoveDate < :f "
                                    "ORDER BY ") +
                         db::proc::ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1"))
    {
    }
    Balance of(const QString &wh, const QString &item)
    {
        QSqlQuery &q = m_stmt.bind("i", item).bind("w", wh).bind("f", m_from).exec();
        Balance b;
        if (q.next())
            b = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
        m_stmt.finish();
        return b;
    }

private:
    QString m_from;
    db::Prepared m_stmt;
};

struct Period {
    QString y, mm, py, pm, from, to;
};

Period periodOf(int year, int month)
{
    Period p;
    const QDate start(year, month, 1);
    const QDate previous = start.addMonths(-1);
    p.y = QString::number(year);
    p.mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    p.py = QString::number(previous.year());
    p.pm = QStringLiteral("%1").arg(previous.month(), 2, 10, QLatin1Char('0'));
    p.from = start.toString(QStringLiteral("yyyy-MM-dd"));
    p.to = start.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    return p;
}

// The previous month's end quantity and value of every pair it has a row for.
QHash<QString, std::pair<double, Money>> previousMonth(db::Database &db, const Period &p)
{
    QHash<QString, std::pair<double, Money>> rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, EndQuantity, EndPrice FROM MonthInOutStocksTable "
                                         "WHERE InOutYear = :y AND InOutMonth = :m"),
                          {{QStringLiteral("y"), p.py}, {QStringLiteral("m"), p.pm}});
    while (q.next())
        rows.insert(pairKey(q.value(0).toString(), q.value(1).toString()),
                    {q.value(2).toDouble(), Money::of(q.value(3).toDouble())});
    return rows;
}

QList<std::pair<QString, QString>> stockPairs(db::Database &db)
{
    QList<std::pair<QString, QString>> pairs;
    QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo FROM StocksTable ORDER BY WarehouseNo, ItemNo"));
    while (q.next())
        pairs.append({q.value(0).toString(), q.value(1).toString()});
    if (pairs.isEmpty())
        throw posting::PostingRefused(QStringLiteral("当前条件下没有可供结帐的资料!"));
    return pairs;
}

// The closing's choices for the month under the monthly average, kept for
// the cost procedure (MonthCostTable); none for a month closed by another
// method.
void recordChoice(db::Database &db, const Period &p, const db::proc::MonthChoice *choice)
{
    const db::Params ym{{QStringLiteral("y"), p.y}, {QStringLiteral("m"), p.mm}};
    db.exec(QStringLiteral("DELETE FROM MonthCostTable WHERE Year = :y AND Month = :m"), ym);
    if (!choice)
        return;
    db.exec(QStringLiteral("INSERT INTO MonthCostTable (Year, Month, Untaxed, AdjustTail, QuantityDecimals, "
                           "PriceDecimals, UnitPriceDecimals) VALUES (:y, :m, :u, :t, :q, :p, :c)"),
            {{QStringLiteral("y"), p.y},
             {QStringLiteral("m"), p.mm},
             {QStringLiteral("u"), choice->untaxed ? 1 : 0},
             {QStringLiteral("t"), choice->adjustTail ? 1 : 0},
             {QStringLiteral("q"), choice->quantityDecimals},
             {QStringLiteral("p"), choice->priceDecimals},
             {QStringLiteral("c"), choice->unitPriceDecimals}});
}

void deletePeriod(db::Database &db, const Period &p, bool monthRows)
{
    const db::Params ym{{QStringLiteral("y"), p.y}, {QStringLiteral("m"), p.mm}};
    db.exec(QStringLiteral("DELETE FROM MonthRateTable WHERE TotYear = :y AND TotMonth = :m"), ym);
    if (!monthRows)
        return;
    db.exec(QStringLiteral("DELETE FROM MonthInOutStocksTable WHERE InOutYear = :y AND InOutMonth = :m"), ym);
    db.exec(QStringLiteral("DELETE FROM MonthAreaTable WHERE Year = :y AND Month = :m"), ym);
    recordChoice(db, p, nullptr);
}

void recordPeriod(db::Database &db, const Period &p)
{
    const db::Params ym{{QStringLiteral("y"), p.y}, {QStringLiteral("m"), p.mm}};
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CurrentAccountDateTable")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO CurrentAccountDateTable (CurrentYear, CurrentMonth) VALUES (:y, :m)"), ym);
    else
        db.exec(QStringLiteral("UPDATE CurrentAccountDateTable SET CurrentYear = :y, CurrentMonth = :m"), ym);
    // Rows without any quantity go, in every month (a sum that should be 0
    // may come back a rounding error away from it): nothing at ten decimals,
    // as quantityIsNothing has it; a few of the smallest quantities stay.
    db.exec(QStringLiteral("DELETE FROM MonthInOutStocksTable WHERE ABS(StartQuantity) < :e1 AND "
                           "ABS(CurrentInQuantity) < :e2 AND ABS(CurrentOutQuantity) < :e3 AND ABS(EndQuantity) < :e4"),
            {{QStringLiteral("e1"), kNothingBelow}, {QStringLiteral("e2"), kNothingBelow},
             {QStringLiteral("e3"), kNothingBelow}, {QStringLiteral("e4"), kNothingBelow}});
}

const QStringList kMonthColumns{QStringLiteral("InOutYear"),          QStringLiteral("InOutMonth"),
                                QStringLiteral("WarehouseNo"),        QStringLiteral("ItemNo"),
                                QStringLiteral("StartQuantity"),      QStringLiteral("StartPrice"),
                                QStringLiteral("CurrentInQuantity"),  QStringLiteral("CurrentInPrice"),
                                QStringLiteral("CurrentOutQuantity"), QStringLiteral("CurrentOutPrice"),
                                QStringLiteral("EndQuantity"),        QStringLiteral("EndPrice")};

// The start of a pair: the previous month's row (which holds the ledger's
// balance then, the month being locked since its closing), else the
// ledger's balance before the month.
std::pair<double, Money> startOf(const QHash<QString, std::pair<double, Money>> &previous, const QString &key,
                                 BalanceBefore &before, const QString &wh, const QString &item)
{
    const auto it = previous.constFind(key);
    if (it != previous.constEnd())
        return *it;
    const BalanceBefore::Balance b = before.of(wh, item);
    return {b.qty, Money::of(b.value)};
}

void closeMoving(db::Database &db, const Period &p)
{
    const QList<std::pair<QString, QString>> pairs = stockPairs(db);
    const QHash<QString, std::pair<double, Money>> previous = previousMonth(db, p);
    const QHash<QString, PairMonth> month = scanMonth(db, p.from, p.to);
    BalanceBefore before(db, p.from);
    BatchInsert rows(db, QStringLiteral("MonthInOutStocksTable"), kMonthColumns);
    for (const auto &[wh, item] : pairs) {
        const QString key = pairKey(wh, item);
        const PairMonth m = month.value(key);
        const auto [sq, sp] = startOf(previous, key, before, wh, item);
        // The end: the balance after the month's last row; without rows in
        // the month, the balance it started from.
        const double eq = m.hasRows ? m.endQty : sq;
        const Money ep = m.hasRows ? m.endValue : sp;
        const double iq = eq - sq + m.outQty;
        const Money ip = ep - sp + m.outValue;
        rows.add({p.y, p.mm, wh, item, sq, sp.toDouble(), iq, ip.toDouble(), m.outQty, m.outValue.toDouble(), eq,
                  ep.toDouble()});
    }
    rows.flush();
    recordPeriod(db, p);
}

// The month's figures of one pair under the monthly average.
struct MonthFigures {
    QString wh, item;
    double sq = 0, iq = 0, oq = 0, eq = 0;
    Money sp, ip, op, ep;
    double a = 0;
};

// The monthly average: the closing records its choices for the month
// first, and the cost procedure prices the month by them (its value in
// without tax, its unit-price places, its tail adjustment) from its first
// day on, every warehouse of an item together; a later recomputation keeps
// them. The month row of a pair is then read from the ledger: the start is
// the ledger's balance before the month, in and out the month's rows (in
// without tax when the closing says so), the end its balance after the
// month's last row and A the unit cost of its rows; so start + in = out +
// end holds on the month row as in the ledger. A pair without rows in the
// month keeps its start: A is its value over its quantity, else the unit
// cost it stood at.
void closeMonthly(db::Database &db, const Period &p, const MonthCloseOptions &o)
{
    const QList<std::pair<QString, QString>> pairs = stockPairs(db);
    const db::proc::MonthChoice choice{o.untaxed, o.adjustTail, o.quantityDecimals, o.priceDecimals,
                                       o.unitPriceDecimals};
    recordChoice(db, p, &choice);
    {
        QList<db::proc::StalePair> stale;
        QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT WarehouseNo, ItemNo FROM ItemMoveTable WHERE "
                                             "ItemMoveDate BETWEEN :f AND :t"),
                              {{QStringLiteral("f"), p.from}, {QStringLiteral("t"), p.to}});
        while (q.next()) {
            db::proc::StalePair s{q.value(0).toString(), q.value(1).toString(), {}};
            s.from.date = p.from;
            stale.append(s);
        }
        q.finish();
        if (!stale.isEmpty()) {
            const db::proc::RecomputeScope scope{db::proc::NothingStale(), stale, {}, true};
            db::proc::ComputeMoveMonth(db, &scope);
        }
    }
    const QHash<QString, PairMonth> month = scanMonth(db, p.from, p.to);
    BalanceBefore before(db, p.from);
    std::vector<MonthFigures> figures;
    for (const auto &[wh, item] : pairs) {
        const PairMonth m = month.value(pairKey(wh, item));
        const BalanceBefore::Balance b = before.of(wh, item);
        MonthFigures f;
        f.wh = wh;
        f.item = item;
        f.sq = b.qty;
        f.sp = Money::of(b.value);
        f.iq = m.inQty;
        f.ip = o.untaxed ? m.inValue - m.inTax : m.inValue;
        f.oq = m.outQty;
        f.op = m.outValue;
        if (m.hasRows) {
            f.eq = m.endQty;
            f.ep = m.endValue;
            f.a = m.moves.back().balUnit;
        } else {
            f.eq = f.sq;
            f.ep = f.sp;
            f.a = quantitySign(f.sq) > 0 ? f.sp.per(f.sq, o.unitPriceDecimals).value_or(0.0) : b.unit;
        }
        figures.push_back(f);
    }
    BatchInsert rows(db, QStringLiteral("MonthInOutStocksTable"), kMonthColumns);
    BatchInsert averages(db, QStringLiteral("MonthAreaTable"),
                         {QStringLiteral("Year"), QStringLiteral("Month"), QStringLiteral("WarehouseNo"),
                          QStringLiteral("ItemNo"), QStringLiteral("MonthUnitPrice")});
    // The month averages of the cost rows, written many a statement.
    QList<db::proc::StockPair> costPairs;
    QList<double> costAverages;
    for (const MonthFigures &f : figures) {
        costPairs.append({f.wh, f.item});
        costAverages.append(f.a);
        averages.add({p.y, p.mm, f.wh, f.item, f.a});
        rows.add({p.y, p.mm, f.wh, f.item, f.sq, f.sp.toDouble(), f.iq, f.ip.toDouble(), f.oq, f.op.toDouble(), f.eq,
                  f.ep.toDouble()});
    }
    rows.flush();
    averages.flush();
    db::proc::PairRows(db).writeMonthCosts(costPairs, costAverages);
    recordPeriod(db, p);
}

// The month's audited delivery and return lines that have ledger rows take
// the cost of their rows (the negated cost for a return).
void costLedgerLinesMonthly(db::Database &db, const Period &p)
{
    const db::Params params{{QStringLiteral("s"), kAudited},
                            {QStringLiteral("f"), p.from},
                            {QStringLiteral("t"), p.to},
                            {QStringLiteral("c"), QStringLiteral("销售出库")}};
    db.exec(QStringLiteral("UPDATE SalesDetailTable SET SalesCostPrice = (SELECT $MSUM(l.ItemMoveOutPrice) FROM "
                           "ItemMoveTable l WHERE l.RelationNo = SalesDetailTable.SalesNo AND l.Itm = "
                           "SalesDetailTable.Itm AND l.MoveCase = :c) WHERE SalesNo IN (SELECT SalesNo FROM "
                           "SalesMasterTable WHERE SalesStatus = :s AND SalesDate BETWEEN :f AND :t) AND EXISTS "
                           "(SELECT 1 FROM ItemMoveTable l WHERE l.RelationNo = SalesDetailTable.SalesNo AND l.Itm = "
                           "SalesDetailTable.Itm AND l.MoveCase = :c)"),
            params);
    db::Params back = params;
    back.last().second = QStringLiteral("销售退货");
    db.exec(QStringLiteral("UPDATE SalesBackoutDetailTable SET SalesBackoutCostPrice = 0 - (SELECT "
                           "$MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l WHERE l.RelationNo = "
                           "SalesBackoutDetailTable.SalesBackoutNo AND l.Itm = SalesBackoutDetailTable.Itm AND "
                           "l.MoveCase = :c) WHERE SalesBackoutNo IN (SELECT SalesBackoutNo FROM "
                           "SalesBackoutMasterTable WHERE SalesBackoutStatus = :s AND SalesBackoutDate BETWEEN :f AND "
                           ":t) AND EXISTS (SELECT 1 FROM ItemMoveTable l WHERE l.RelationNo = "
                           "SalesBackoutDetailTable.SalesBackoutNo AND l.Itm = SalesBackoutDetailTable.Itm AND "
                           "l.MoveCase = :c)"),
            back);
}

// The month's audited delivery and return lines costed by the monthly
// average of their warehouse, in their unit (as GetCostPrice gives it under
// the monthly average): one statement for each kind of line. Lines without
// a warehouse take the average over the warehouses holding the item, line
// by line.
void recostSalesMonthly(db::Database &db, const Period &p)
{
    struct Kind {
        const char *table, *key, *quantity, *cost, *master, *warehouse, *status, *date;
    };
    const Kind kinds[] = {
        {"SalesDetailTable", "SalesNo", "SalesQuantity", "SalesCostPrice", "SalesMasterTable", "SalesWarehouseNo",
         "SalesStatus", "SalesDate"},
        {"SalesBackoutDetailTable", "SalesBackoutNo", "SalesBackoutQuantity", "SalesBackoutCostPrice",
         "SalesBackoutMasterTable", "SalesBackoutWarehouse", "SalesBackoutStatus", "SalesBackoutDate"},
    };
    const db::Params params{{QStringLiteral("s"), kAudited}, {QStringLiteral("f"), p.from}, {QStringLiteral("t"), p.to}};
    for (const Kind &k : kinds) {
        const QString t = QLatin1String(k.table), key = QLatin1String(k.key), master = QLatin1String(k.master),
                      wh = QLatin1String(k.warehouse);
        // The documents of the month, with a warehouse or without one.
        const auto documents = [&](bool withWarehouse) {
            return QStringLiteral("SELECT m.%1 FROM %2 m WHERE m.%3 = :s AND m.%4 BETWEEN :f AND :t AND "
                                  "TRIM(COALESCE(m.%5, '')) %6 ''")
                .arg(key, master, QLatin1String(k.status), QLatin1String(k.date), wh,
                     withWarehouse ? QStringLiteral("<>") : QStringLiteral("="));
        };
        // The unit cost of the line's item in the document's warehouse:
        // the month average, or the moving average before the first month
        // is closed; a secondary unit costs ItemUnitRelation main units;
        // 0 for an item or cost row that does not exist.
        db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE((SELECT (CASE WHEN c.MonthAreaUnitPrice <> 0 THEN "
                               "c.MonthAreaUnitPrice ELSE c.AreaUnitPrice END) * (CASE WHEN COALESCE(%1.ItemUnit, '') "
                               "<> COALESCE(i.ItemUnit, '') AND COALESCE(%1.ItemUnit, '') = COALESCE(i.ItemUnit1, '') "
                               "AND i.ItemUnitRelation > 0 THEN i.ItemUnitRelation ELSE 1 END) FROM %4 m "
                               "JOIN ItemTable i ON i.ItemNo = %1.ItemNo JOIN StockinUnitPriceTable c "
                               "ON c.ItemNo = %1.ItemNo AND c.WarehouseNo = m.%5 WHERE m.%3 = %1.%3), 0) * "
                               "COALESCE(%6, 0) WHERE %3 IN (")
                    .arg(t, QLatin1String(k.cost), key, master, wh, QLatin1String(k.quantity)) +
                    documents(true) + QLatin1Char(')'),
                params);

        struct Line {
            QString no;
            int itm;
            QString item, unit;
            double quantity;
        };
        // Every line is read before the first cost is looked up: a statement
        // run on the connection while a forward-only result is still being
        // read would drop the rest of that result on PostgreSQL.
        std::vector<Line> lines;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT d.%1, d.Itm, d.ItemNo, d.ItemUnit, d.%2 FROM %3 d WHERE d.%1 IN (")
                                          .arg(key, QLatin1String(k.quantity), t) +
                                      documents(false) + QLatin1Char(')'),
                                  params);
            while (q.next())
                lines.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                                 q.value(4).toDouble()});
        }
        if (lines.empty())
            continue;
        QHash<QString, double> unitCost;
        db::Prepared update(db, QStringLiteral("UPDATE %1 SET %2 = :c WHERE %3 = :n AND Itm = :i")
                                    .arg(t, QLatin1String(k.cost), key));
        for (const Line &l : lines) {
            const QString ck = l.item + QChar(0x1f) + l.unit;
            auto it = unitCost.find(ck);
            if (it == unitCost.end())
                it = unitCost.insert(ck, db::proc::GetCostPrice(db, QString(), l.item, l.unit, 2));
            update.bind("c", *it * l.quantity).bind("n", l.no).bind("i", l.itm).exec();
        }
    }
    // Lines with stock rows cost what their rows left with: the issue that
    // left the month's stock empty took the rounding rest.
    costLedgerLinesMonthly(db, p);
}

// The cost of delivery lines (return lines) as their ledger rows carry it,
// for the documents the condition names.
void costLinesFromLedger(db::Database &db, bool salesReturn, const QString &documents, db::Params params)
{
    params.append({QStringLiteral("c"), salesReturn ? QStringLiteral("销售退货") : QStringLiteral("销售出库")});
    if (!salesReturn) {
        db.exec(QStringLiteral("UPDATE SalesDetailTable SET SalesCostPrice = COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) "
                               "FROM ItemMoveTable l WHERE l.RelationNo = SalesDetailTable.SalesNo AND "
                               "l.Itm = SalesDetailTable.Itm AND l.MoveCase = :c), 0) WHERE SalesNo IN (") +
                    documents + QLatin1Char(')'),
                params);
    } else {
        // A return's rows leave with a negative amount: its lines carry the
        // cost taken back.
        db.exec(QStringLiteral("UPDATE SalesBackoutDetailTable SET SalesBackoutCostPrice = 0 - COALESCE((SELECT "
                               "$MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l WHERE l.RelationNo = "
                               "SalesBackoutDetailTable.SalesBackoutNo AND l.Itm = SalesBackoutDetailTable.Itm AND "
                               "l.MoveCase = :c), 0) WHERE SalesBackoutNo IN (") +
                    documents + QLatin1Char(')'),
                params);
    }
}

// Under the moving average every audited sales line carries its ledger
// cost from its audit on; the closing takes the month's lines once more
// from the ledger as it finally stands.
void recostSalesMoving(db::Database &db, const Period &p)
{
    const db::Params params{{QStringLiteral("s"), kAudited}, {QStringLiteral("f"), p.from}, {QStringLiteral("t"), p.to}};
    costLinesFromLedger(db, false,
                        QStringLiteral("SELECT SalesNo FROM SalesMasterTable WHERE SalesStatus = :s AND SalesDate "
                                       "BETWEEN :f AND :t"),
                        params);
    costLinesFromLedger(db, true,
                        QStringLiteral("SELECT SalesBackoutNo FROM SalesBackoutMasterTable WHERE SalesBackoutStatus = :s "
                                       "AND SalesBackoutDate BETWEEN :f AND :t"),
                        params);
}

// The month's profit row: the figures of the company profit statement of
// the month (proc::GetCompanyLR), so that the statement of a closed month
// and its row agree.
void writeProfit(db::Database &db, const Period &p, int costType)
{
    const proc::CompanyProfit pr = proc::companyProfit(db, p.from, p.to, costType);
    db.exec(QStringLiteral("INSERT INTO MonthRateTable (TotYear, TotMonth, TotSalesPrice, TotFreePrice, TotCostPrice, "
                           "TotAcceptPrice, TotPaymentPrice, TotRatePrice) VALUES (:y, :m, :s, :f, :c, :i, :e, :r)"),
            {{QStringLiteral("y"), p.y},
             {QStringLiteral("m"), p.mm},
             {QStringLiteral("s"), pr.sales.toDouble()},
             {QStringLiteral("f"), pr.free.toDouble()},
             {QStringLiteral("c"), pr.cost.toDouble()},
             {QStringLiteral("i"), pr.income.toDouble()},
             {QStringLiteral("e"), pr.expense.toDouble()},
             {QStringLiteral("r"), posting::inMoneyRange(QStringLiteral("经营利润超出可记录的范围。"), [&] { return pr.profit(); }).toDouble()}});
}

}  // namespace

void costSalesLinesFromLedger(db::Database &db, const QString &number, bool salesReturn)
{
    costLinesFromLedger(db, salesReturn, QStringLiteral(":n"), {{QStringLiteral("n"), number.trimmed()}});
}

int recomputeStockQuantities(db::Database &db, const QString &warehouseNo, const QString &itemNo,
                             int quantityDecimals)
{
    // The right of the recount's screen.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), QStringLiteral("frmComputeStocks"), Command::Open,
                                     [&] { return recomputeStockQuantities(db, warehouseNo, itemNo, quantityDecimals); });
    int count = 0;
    posting::runDocumentTransaction(db, [&] {
        count = 0;
        lockLedger(db);
        QString sql = QStringLiteral(
            "SELECT s.WarehouseNo, s.ItemNo, COALESCE(SUM(CASE WHEN l.MoveType = :in THEN l.ItemMoveInQuantity "
            "ELSE 0 END), 0) - COALESCE(SUM(CASE WHEN l.MoveType = :out THEN l.ItemMoveOutQuantity ELSE 0 END), 0) "
            "FROM StocksTable s LEFT JOIN ItemMoveTable l ON l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo "
            "WHERE 1 = 1");
        db::Params params{{QStringLiteral("in"), kIn}, {QStringLiteral("out"), kOut}};
        if (!warehouseNo.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND s.WarehouseNo = :w");
            params.append({QStringLiteral("w"), warehouseNo.trimmed()});
        }
        if (!itemNo.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND s.ItemNo = :i");
            params.append({QStringLiteral("i"), itemNo.trimmed()});
        }
        sql += QStringLiteral(" GROUP BY s.WarehouseNo, s.ItemNo ORDER BY s.WarehouseNo, s.ItemNo");
        struct Row {
            QString wh, item;
            double qty;
        };
        std::vector<Row> rows;
        {
            QSqlQuery q = db.exec(sql, params);
            while (q.next())
                rows.push_back({q.value(0).toString(), q.value(1).toString(),
                                RoundTo(q.value(2).toDouble(), quantityDecimals)});
        }
        db::Prepared update(db, QStringLiteral("UPDATE StocksTable SET StocksQuantity = :q WHERE WarehouseNo = :w AND "
                                               "ItemNo = :i"));
        for (const Row &r : rows)
            update.bind("q", r.qty).bind("w", r.wh).bind("i", r.item).exec();
        count = int(rows.size());
    });
    return count;
}

MonthCloseOptions MonthCloseOptions::fromLogin(const LoginState &l)
{
    MonthCloseOptions o;
    o.costType = l.CostType;
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.unitPriceDecimals = l.UnitPriceDecimals;
    o.storedRules = true;
    return o;
}

MonthCloseOptions MonthCloseOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    MonthCloseOptions o = *this;
    o.costType = r.costType;
    o.quantityDecimals = r.quantityDecimals;
    o.priceDecimals = r.priceDecimals;
    o.unitPriceDecimals = r.unitPriceDecimals;
    o.storedRules = false;
    return o;
}

namespace {

// The closing's transactions: the stale costs brought up to date, then the
// month's rows.
void closeMonthCosted(db::Database &db, const Period &p, const MonthCloseOptions &given, MonthCloseOptions &options)
{
    posting::runDocumentTransaction(db, [&] {
        options = given.asStored(db);
        if (options.costType == 2) {
            // Stale costs are brought up to date over the whole ledger:
            // no posting may change a pair meanwhile.
            lockLedger(db);
            db::proc::ComputeMoveMonth(db);
        }
    });
    posting::runDocumentTransaction(db, [&] {
        lockLedger(db);
        switch (options.costType) {
        case 1:
            db::proc::ComputeMoveArea(db);
            deletePeriod(db, p, true);
            closeMoving(db, p);
            recostSalesMoving(db, p);
            break;
        case 2:
            deletePeriod(db, p, true);
            closeMonthly(db, p, options);
            recostSalesMonthly(db, p);
            break;
        default:
            db::proc::ComputeMoveGD(db);
            deletePeriod(db, p, false);
            break;
        }
        writeProfit(db, p, options.costType);
    });
}

}  // namespace

QString monthNotLockedMessage(int year, int month)
{
    return QStringLiteral("%1年%2月的帐务没有被锁定,您无法进行结帐作业!").arg(year).arg(month);
}

void closeMonth(db::Database &db, int year, int month, const MonthCloseOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("frmStartProcess"), Command::Edit,
                               [&] { closeMonth(db, year, month, given); });
    // A month of a large firm takes its time: its statements wait longer.
    db::Database::LongWork longWork(db);
    // Only a year with its lock row and the month's flag cleared (locked)
    // may be closed.
    if (const auto open = lookups::openMonths(db, year); !open || open->at(month - 1))
        throw posting::PostingRefused(monthNotLockedMessage(year, month));
    const Period p = periodOf(year, month);
    MonthCloseOptions options = given;
    // The month's costs are final only when every item's are: an item whose
    // costs cannot be recomputed refuses the whole closing, nothing written,
    // its message naming the item, the document after which its costs broke
    // and that it is to be cancel-audited first.
    try {
        closeMonthCosted(db, p, given, options);
    } catch (const db::proc::CostRefused &e) {
        throw posting::PostingRefused(e.message() + QStringLiteral("，%1年%2月的帐务无法结算").arg(year).arg(month) +
                                      posting::undoHint(e.document()));
    }
}

}  // namespace kelvo
