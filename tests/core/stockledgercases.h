#pragma once
// The stock ledger as a whole: stock quantities recomputed from the ledger,
// and the month-end closing by cost method (month rows, averages, tail
// adjustment, recosted sales, the profit row, periods and refusals).
#include "core/analyses.h"
#include "core/documentdesc.h"
#include "core/stockdocs.h"
#include "core/stockledger.h"
#include "core/loginstate.h"
#include "core/rowversion.h"
#include "db/costing.h"
#include "db/database.h"
#include "base/money.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <numeric>
#include <random>

namespace kelvo::stockledgertest {

using namespace kelvo::posting;


// ---- An exact reference: amounts as whole ten-thousandths ------------------

using Units = qint64;

// num / den rounded half away from zero (den > 0).
inline Units halfAway(__int128 num, __int128 den)
{
    const bool negative = num < 0;
    if (negative)
        num = -num;
    __int128 q = num / den;
    if (2 * (num % den) >= den)
        ++q;
    return Units(negative ? -q : q);
}

inline Units unitsOf(const QVariant &v) { return Money::of(v.toDouble()).units(); }

// One movement of a generated history: a receipt of `qty` pieces for
// `amount`, or an issue (a delivery) of `qty` pieces.
struct Move {
    QString no, item;
    QDateTime at;
    bool receipt;
    qint64 qty;        // pieces (个); a receipt may be entered in 箱 of 12
    bool inBoxes;
    Units amount = 0;  // receipts
};

// A pair's balance and what its rows cost, by the rule the books follow.
struct Reference {
    struct Row {
        qint64 qty;  // balance after the row
        Units out;   // cost of an issue
        Units worth; // balance after the row
        bool monthEnd = false;  // the item's last row of its month
    };
    struct Month {
        qint64 sq = 0, iq = 0, oq = 0, eq = 0;
        Units sp = 0, ip = 0, op = 0, ep = 0;
        Units adjusted = 0;  // of op: the shortfall adjustments booked in the month
    };
    QList<Row> rows;                  // in ledger order
    QHash<QString, Units> saleCosts;  // by delivery number
    QMap<int, Month> months;          // by month
};

// Moving average: the unit cost is the value over the quantity after each
// receipt, to ten places; an issue leaves at q × that, the one that
// empties the stock with what is left. Monthly average, one price a month:
// A = (start + in) / (start quantity + quantity in) to `unitPlaces`
// (without a positive quantity the receipts' own average, else the
// previous A); every issue of the month at q × A wherever it stands and
// every balance worth its quantity × A; the month's last issue also takes
// what that leaves over (start + in - end quantity × A - the issues at A),
// so that start + in = out + end.
inline Reference reference(const QList<Move> &moves, const QString &item, int costType, int unitPlaces = 2)
{
    Reference r;
    // The cost of each issue and the balance after each row under the
    // monthly average, by its place in `moves`: a month needs all of its
    // rows first.
    QHash<int, Units> monthly, monthlyWorth;
    // A month that opens below 0 and receives: its receipts cover what is
    // owed first, at the month's average, and the difference from what it
    // was priced at is an adjustment row after the receipt that completes
    // the cover: its amount and the balance after it, by that receipt's
    // place.
    QHash<int, std::pair<Units, Units>> adjustments;
    if (costType == 2) {
        // Each month at its exact average n / d (ten-thousandths a piece):
        // (start value + receipts) / (start quantity + receipts' quantity)
        // when the month starts at 0 or above with something to average,
        // else the unit cost A of the month before (the receipts' own
        // rounded average, or 0, without one). Amounts are quantity × n / d
        // to the ten-thousandth; the units by which the month does not add
        // up go one each to the issues and the end, those rounded down
        // furthest first (the latest first among equals). A stock priced
        // at the month before's A (the receipts' when that was 0) keeps the
        // rest in its end, or its last issue when it ends at nothing.
        qint64 scale = 1;  // A in 10^-unitPlaces
        for (int i = 0; i < unitPlaces; ++i)
            scale *= 10;
        qint64 q = 0;
        Units w = 0;
        std::optional<Units> previousA;  // in ten-thousandths
        for (int month = 1; month <= 12; ++month) {
            QList<int> rows;
            qint64 iq = 0;
            Units iv = 0;
            for (int k = 0; k < moves.size(); ++k)
                if (moves[k].item == item && moves[k].at.date().month() == month) {
                    rows << k;
                    if (moves[k].receipt) {
                        iq += moves[k].qty;
                        iv += moves[k].amount;
                    }
                }
            if (rows.isEmpty())
                continue;
            // Averaged as if it opened at nothing; owed pieces worth owedW
            // stand apart.
            qint64 owed = 0;
            Units owedW = 0;
            if (q < 0 && iq > 0) {
                owed = -q;
                owedW = w;
                q = 0;
                w = 0;
            }
            const bool averaged = q >= 0 && q + iq > 0;
            __int128 n, d;
            if (averaged) {
                n = w + iv;
                d = q + iq;
            } else {
                n = previousA && *previousA != 0
                        ? *previousA
                        : (iq > 0 ? halfAway(__int128(iv) * scale, __int128(10000) * iq) * (10000 / scale) : 0);
                d = 1;
            }
            const auto at = [&](qint64 qty) { return halfAway(n * qty, d); };
            qint64 run = q;
            Units issued = 0;
            QList<std::pair<__int128, int>> takers;  // rounded down by (× d), row (-1 the end)
            for (int k : rows) {
                const Move &m = moves[k];
                if (m.receipt) {
                    run += m.qty;
                } else {
                    monthly[k] = at(m.qty);
                    issued += monthly[k];
                    run -= m.qty;
                    if (m.qty > 0)
                        takers.prepend({n * m.qty - __int128(monthly[k]) * d, k});
                }
                monthlyWorth[k] = at(run);
            }
            Units end = at(run);
            if (run > 0)
                takers.prepend({n * run - __int128(end) * d, -1});
            if (averaged && !takers.isEmpty()) {
                Units rest = w + iv - issued - end;
                const Units each = rest / takers.size();
                rest -= each * takers.size();
                std::stable_sort(takers.begin(), takers.end(), [rest](const auto &x, const auto &y) {
                    return rest >= 0 ? x.first > y.first : x.first < y.first;
                });
                for (int t = 0; t < takers.size(); ++t) {
                    const Units give = each + (t < std::llabs(rest) ? (rest >= 0 ? 1 : -1) : 0);
                    if (takers[t].second < 0) {
                        end += give;
                    } else {
                        monthly[takers[t].second] += give;
                        issued += give;
                    }
                }
            }
            end = w + iv - issued;
            if (owed > 0) {
                const qint64 k = std::min(owed, iq);
                const Units covered = run == owed && k == owed ? end : at(k);
                const Units priced = k == owed ? -owedW : Units(halfAway(-__int128(owedW) * k, owed));
                const Units adj = covered - priced;
                int cover = -1;
                qint64 cum = 0;
                for (int r2 : rows)
                    if (cover < 0 && moves[r2].receipt && (cum += moves[r2].qty) >= k)
                        cover = r2;
                Units shift = owedW;
                for (int r2 : rows) {
                    monthlyWorth[r2] += shift;
                    if (r2 == cover) {
                        shift -= adj;
                        adjustments.insert(r2, {adj, monthlyWorth[r2] - adj});
                    }
                }
                end = end + owedW - adj;
                run -= owed;
                if (cover == rows.last())
                    adjustments[cover].second = end;
            }
            // The closing's tail adjustment: a stock that ends at 0 ends
            // worth 0, its value going out with the month's last issue.
            int lastIssue = -1;
            for (int k : rows)
                if (!moves[k].receipt && moves[k].qty > 0)
                    lastIssue = k;
            if (run == 0 && end != 0 && lastIssue >= 0) {
                monthly[lastIssue] += end;
                end = 0;
            }
            if (!adjustments.contains(rows.last()))
                monthlyWorth[rows.last()] = end;
            previousA = averaged ? halfAway(__int128(w + iv) * scale, __int128(10000) * (q + iq)) * (10000 / scale)
                                 : Units(n);
            q = run;
            w = end;
        }
    }
    qint64 qty = 0;
    Units worth = 0;
    qint64 unit = 0;  // ten-billionths
    int lastMonth = 0;
    for (int k = 0; k < moves.size(); ++k) {
        const Move &m = moves[k];
        if (m.item != item)
            continue;
        const int month = m.at.date().month();
        if (!r.rows.isEmpty() && month != lastMonth)
            r.rows.last().monthEnd = true;
        lastMonth = month;
        Reference::Month &mr = r.months[month];
        Units out = 0;
        if (m.receipt) {
            qty += m.qty;
            worth += m.amount;
            if (qty > 0)
                unit = halfAway(__int128(worth) * 1000000, qty);
            mr.iq += m.qty;
            mr.ip += m.amount;
        } else {
            if (costType == 2)
                out = monthly.value(k);
            else
                out = m.qty >= qty ? worth : halfAway(__int128(unit) * m.qty, 1000000);
            qty -= m.qty;
            worth -= out;
            mr.oq += m.qty;
            mr.op += out;
            r.saleCosts.insert(m.no, out);
        }
        r.rows.append({qty, out, costType == 2 ? monthlyWorth.value(k) : worth});
        if (const auto a = adjustments.constFind(k); a != adjustments.constEnd()) {
            worth -= a->first;
            mr.op += a->first;
            mr.adjusted += a->first;
            r.rows.append({qty, a->first, a->second});
        }
    }
    if (!r.rows.isEmpty())
        r.rows.last().monthEnd = true;
    // Month rows: each month starts where the one before ended.
    qint64 q = 0;
    Units w = 0;
    for (int month = 1; month <= 12; ++month) {
        Reference::Month &mr = r.months[month];
        mr.sq = q;
        mr.sp = w;
        mr.eq = q + mr.iq - mr.oq;
        mr.ep = w + mr.ip - mr.op;
        q = mr.eq;
        w = mr.ep;
    }
    return r;
}

// A history over four months that empties and refills two stocks again and
// again inside each month: 箱 of 12 个 at 10.00, 33.33 or 7.77 a 箱, 个 at
// 3.33, 3.34, 0.07 or 23.53; issues of a few pieces or of all that is left.
// With `overdraw` issues also go beyond what is on hand (a stock below 0
// until a later receipt of the month).
inline QList<Move> generatedMoves(quint32 seed, bool overdraw = false)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const Units boxPrices[] = {100000, 333300, 77700};
    const Units piecePrices[] = {33300, 33400, 700, 235300};
    QList<Move> moves;
    QHash<QString, qint64> stock;
    int serial = 0;
    for (int month = 1; month <= 4; ++month) {
        for (int day = 1; day <= 27; day += 2) {
            for (const QString &item : {QStringLiteral("A"), QStringLiteral("B")}) {
                Move m;
                m.item = item;
                m.at = QDateTime(QDate(2026, month, day), QTime(8, 0).addSecs(60 * ++serial));
                qint64 &onHand = stock[item];
                m.receipt = overdraw ? onHand < -6 || pick(onHand > 0 ? 3 : 2) == 0 : onHand == 0 || pick(3) == 0;
                if (m.receipt) {
                    m.inBoxes = item == QStringLiteral("A");
                    const qint64 count = 1 + pick(m.inBoxes ? 2 : 4);
                    m.qty = m.inBoxes ? 12 * count : count;
                    m.amount = count * (m.inBoxes ? boxPrices[pick(3)] : piecePrices[pick(4)]);
                    m.no = QStringLiteral("QT%1").arg(serial, 4, 10, QChar('0'));
                    onHand += m.qty;
                } else {
                    m.inBoxes = false;
                    if (overdraw)
                        m.qty = pick(3) == 0 ? std::max<qint64>(onHand, 0) + pick(3) : 1 + pick(5);
                    else
                        m.qty = pick(3) == 0 ? onHand : 1 + pick(int(std::min<qint64>(onHand, 5)));
                    if (m.qty == 0)
                        m.qty = 1;
                    m.no = QStringLiteral("XC%1").arg(serial, 4, 10, QChar('0'));
                    onHand -= m.qty;
                }
                moves << m;
            }
        }
    }
    return moves;
}

// The rows of a pair in a month ("yyyy-MM") whose balance is not priced at
// A: unit cost A and value quantity × A to the ten-thousandth (0 at 0).
// The rows of a month of a pair not priced at its average total / qty: a
// unit cost other than A, a balance (but the month's last) other than its
// quantity × the average to the ten-thousandth, an issue or the end more
// than a ten-thousandth from it.
inline QStringList monthRowsOffPrice(db::Database &db, const QString &wh, const QString &item, const QString &month,
                              Money a, Money total, double qty)
{
    QStringList off;
    QSqlQuery q = db.exec("SELECT RelationNo, Itm, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                          "ItemMoveStocksPrice, MoveType, ItemMoveOutQuantity, ItemMoveOutPrice FROM ItemMoveTable "
                          "WHERE WarehouseNo = :w AND ItemNo = :i AND ItemMoveDate LIKE :m ORDER BY ItemMoveDate, "
                          "ItemMoveWorkDate, ItemMovePostNo, RelationNo, Itm",
                          {{"w", wh}, {"i", item}, {"m", month + "-%"}});
    const auto share = [&](double part) { return part == 0 ? Money() : total.tryShare(part, qty, 4).value(); };
    const auto near = [](Money x, Money y) { return std::llabs(x.units() - y.units()) <= 1; };
    QString lastOff;  // the month's last balance may hold a ten-thousandth of rest
    int rows = 0;
    while (q.next()) {
        ++rows;
        if (!lastOff.isEmpty())
            off << lastOff;
        lastOff.clear();
        const double balQty = q.value(2).toDouble();
        const Money bal = Money::of(q.value(4).toDouble());
        const bool out = q.value(5).toString() == "出库";
        const QString at = QStringLiteral("%1/%2: %3 at %4 worth %5")
                               .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString());
        if (Money::of(q.value(3).toDouble()) != a || !near(bal, share(balQty)) ||
            (out && !near(Money::of(q.value(7).toDouble()), share(q.value(6).toDouble()))))
            off << at;
        else if (bal != share(balQty))
            lastOff = at;
    }
    if (rows == 0)
        off << "no rows";
    return off;
}

// The ledger after the monthly average's cost procedure recomputed it from
// its first day (run and rolled back).
inline QStringList recomputedFromTheStart(db::Database &db)
{
    QStringList rows;
    db.begin();
    test::seedExec(db, "DELETE FROM ComputeTable");
    test::seedExec(db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2000-01-01 00:00:00')");
    db::proc::ComputeMoveMonth(db);
    rows = test::tablesRows(db, {"ItemMoveTable"});
    db.rollback();
    return rows;
}

// What is amiss in a closed month ("yyyy", "MM") of W1 A under the monthly
// average, closed with or without tax and the tail adjustment at `places`
// unit-price places (quantities and amounts at two): the month row against
// itself (start + in = out + end to the ten-thousandth), its A in the month
// table and the cost row, and A against the start and the value in; the
// month's ledger rows against the row (their in without tax when so
// closed, their out, the end) and against A (every balance its quantity ×
// A, a quantity shown as 0 worth 0 with the tail adjustment, every issue
// but the last at its quantity × A); the ledger's balance before the month
// as the start; the month's delivery lines at their rows' cost.
inline QStringList closedMonthFaults(db::Database &db, const QString &y, const QString &m, bool untaxed, bool tail, int places)
{
    QStringList faults;
    const QString from = y + "-" + m + "-01", to = y + "-" + m + "-31";
    QSqlQuery r = db.exec("SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, CurrentOutQuantity, "
                          "CurrentOutPrice, EndQuantity, EndPrice FROM MonthInOutStocksTable WHERE InOutYear = :y AND "
                          "InOutMonth = :m AND WarehouseNo = 'W1' AND ItemNo = 'A'",
                          {{"y", y}, {"m", m}});
    if (!r.next())
        return {"no month row"};
    const double sq = r.value(0).toDouble(), iq = r.value(2).toDouble(), oq = r.value(4).toDouble(),
                 eq = r.value(6).toDouble();
    const Money sp = Money::of(r.value(1).toDouble()), ip = Money::of(r.value(3).toDouble()),
                op = Money::of(r.value(5).toDouble()), ep = Money::of(r.value(7).toDouble());
    r.finish();
    const auto text = [](Money v) { return v.toString(4); };
    if (sp + ip != op + ep)
        faults << QStringLiteral("month row: %1 + %2 <> %3 + %4").arg(text(sp), text(ip), text(op), text(ep));
    const Money a = Money::of(db.scalar("SELECT MonthUnitPrice FROM MonthAreaTable WHERE Year = :y AND Month = :m AND "
                                        "WarehouseNo = 'W1' AND ItemNo = 'A'",
                                        {{"y", y}, {"m", m}})
                                  .toDouble());
    const Money stored = Money::of(
        db.scalar("SELECT MonthAreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' AND ItemNo = 'A'")
            .toDouble());
    if (stored != a)
        faults << QStringLiteral("cost row %1, month %2").arg(text(stored), text(a));
    if (sq + iq > 1e-9 && Money::of((sp + ip).per(sq + iq, places).value_or(0.0)) != a)
        faults << QStringLiteral("A %1 from %2 + %3 over %4").arg(text(a), text(sp), text(ip)).arg(sq + iq);
    // The ledger's balance before the month.
    QSqlQuery b = db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = "
                          "'W1' AND ItemNo = 'A' AND ItemMoveDate < :f ORDER BY ItemMoveDate DESC, ItemMoveWorkDate "
                          "DESC, ItemMovePostNo DESC, RelationNo DESC, Itm DESC",
                          {{"f", from}});
    const bool hadStart = b.next();
    if (std::fabs((hadStart ? b.value(0).toDouble() : 0.0) - sq) > 1e-9 ||
        (hadStart ? Money::of(b.value(1).toDouble()) : Money()) != sp)
        faults << QStringLiteral("start %1 worth %2 on the row").arg(sq).arg(text(sp));
    b.finish();
    QSqlQuery l = db.exec("SELECT MoveType, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveInTaxPrice, "
                          "ItemMoveOutQuantity, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                          "ItemMoveStocksPrice, RelationNo FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND ItemNo = "
                          "'A' AND ItemMoveDate BETWEEN :f AND :t ORDER BY ItemMoveDate, ItemMoveWorkDate, "
                          "ItemMovePostNo, RelationNo, Itm",
                          {{"f", from}, {"t", to}});
    double inQty = 0, outQty = 0, lastQty = sq;
    Money inValue, outValue, lastValue = sp;
    QList<std::pair<double, Money>> issues;
    const auto shownAsNone = [](double q) { return std::fabs(q) < 0.005; };
    // quantity × the month's exact average, to the ten-thousandth.
    const auto atAverage = [&](double q) {
        return q == 0 || sq + iq <= 1e-9 ? Money() : (sp + ip).tryShare(q, sq + iq, 4).value_or(Money());
    };
    QString lastOff;  // the month's last balance may differ by a ten-thousandth (the rest)
    while (l.next()) {
        if (!lastOff.isEmpty())
            faults << lastOff;
        lastOff.clear();
        const QString row = l.value(9).toString();
        if (l.value(0).toString() == QStringLiteral("入库")) {
            inQty += l.value(1).toDouble();
            inValue += Money::of(l.value(2).toDouble()) - (untaxed ? Money::of(l.value(3).toDouble()) : Money());
        } else {
            outQty += l.value(4).toDouble();
            outValue += Money::of(l.value(5).toDouble());
            issues.append({l.value(4).toDouble(), Money::of(l.value(5).toDouble())});
        }
        lastQty = l.value(6).toDouble();
        lastValue = Money::of(l.value(8).toDouble());
        if (Money::of(l.value(7).toDouble()) != a)
            faults << row + ": balance unit " + l.value(7).toString();
        const Money worth = tail && shownAsNone(lastQty) ? Money() : atAverage(lastQty);
        if (lastValue != worth) {
            const QString fault =
                QStringLiteral("%1: %2 worth %3, not %4").arg(row).arg(lastQty).arg(text(lastValue), text(worth));
            if (std::llabs((lastValue - worth).units()) <= 1)
                lastOff = fault;
            else
                faults << fault;
        }
    }
    l.finish();
    // Every issue within a ten-thousandth of its quantity × the average
    // (the month's last may also take a tail).
    for (qsizetype i = 0; i + 1 < issues.size(); ++i)
        if (std::llabs((issues[i].second - atAverage(issues[i].first)).units()) > 1)
            faults << QStringLiteral("issue %1 costs %2").arg(issues[i].first).arg(text(issues[i].second));
    if (std::fabs(inQty - iq) > 1e-9 || inValue != ip)
        faults << QStringLiteral("ledger in %1 worth %2, row %3 worth %4").arg(inQty).arg(text(inValue)).arg(iq).arg(text(ip));
    if (std::fabs(outQty - oq) > 1e-9 || outValue != op)
        faults << QStringLiteral("ledger out %1 worth %2, row %3 worth %4").arg(outQty).arg(text(outValue)).arg(oq).arg(text(op));
    if (std::fabs(lastQty - eq) > 1e-9 || lastValue != ep)
        faults << QStringLiteral("ledger end %1 worth %2, row %3 worth %4").arg(lastQty).arg(text(lastValue)).arg(eq).arg(text(ep));
    const Money sales = Money::of(
        db.scalar("SELECT SUM(d.SalesCostPrice) FROM SalesDetailTable d JOIN SalesMasterTable s ON s.SalesNo = d.SalesNo "
                  "WHERE d.ItemNo = 'A' AND s.SalesDate BETWEEN :f AND :t",
                  {{"f", from}, {"t", to}})
            .toDouble());
    if (sales != outValue)
        faults << QStringLiteral("sales cost %1, ledger %2").arg(text(sales), text(outValue));
    return faults;
}

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "分仓");
        test::addItems(db, {test::TestItem("A"), test::TestItem("B")});
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', ''), "
                "('出库', '领用', '')");
        test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName) VALUES ('P1', '甲公司')");
        for (int year : {2011, 2012, 2025, 2026})
            test::openAllMonths(db, year);
    }
    static StockDocOptions options(int costType)
    {
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = costType;
        return o;
    }
    static StockDocLine line(const QString &item, double quantity, double price)
    {
        StockDocLine l;
        l.itm = 1;
        l.itemNo = item;
        l.unit = "个";
        l.quantity = quantity;
        l.unitPrice = price;
        return l;
    }
    // An audited other stock-in (In) or stock-out (Out) of one line.
    // The quantity places of the documents posted (a line is kept to them).
    int quantityDecimals = 2;
    // The unit-price places the closing averages to (as the firm's options).
    int unitPriceDecimals = 2;
    void post(const DocumentDescription &kind, const QDate &date, const StockDocLine &l, int costType, const QString &wh = "W1")
    {
        StockDocHeader h;
        h.date = date;
        h.warehouseNo = wh;
        h.moveType = kind.moveDirection == QStringLiteral("入库") ? "盘盈" : "领用";
        StockDocOptions o = options(costType);
        o.quantityDecimals = quantityDecimals;
        const QString no = saveNewStockDoc(db, kind, h, {l}, o);
        const QString table = kind.masterTable;
        const QString key = kind.keyColumn;
        auditStockDoc(db, kind, no, currentRowVersion(db, table, key, no), o);
    }
    void lock(int year, int month)
    {
        test::seedExec(db, QStringLiteral("UPDATE LockTable SET Month_%1 = 0 WHERE LockYear = :y").arg(month),
                {{"y", QString::number(year)}});
    }
    void close(int year, int month, int costType, bool tail = true, bool untaxed = false)
    {
        lock(year, month);
        MonthCloseOptions o;
        o.costType = costType;
        o.adjustTail = tail;
        o.untaxed = untaxed;
        o.unitPriceDecimals = unitPriceDecimals;
        closeMonth(db, year, month, o);
    }
    // An audited purchase receipt of one line with its tax, entered at
    // `at` (the amount with the tax).
    void receive(const QString &no, const QDateTime &at, double quantity, Money amount, Money tax,
                 const QString &item = "A")
    {
        StockDocument doc{no, at.date(), at};
        StockLine l;
        l.kind = MoveKind::PurchaseReceipt;
        l.itm = 1;
        l.warehouseNo = "W1";
        l.itemNo = item;
        l.unit = "个";
        l.quantity = quantity;
        l.amount = amount;
        l.tax = tax;
        l.unitPrice = amount.toDouble() / quantity;
        PostingOptions o;
        o.costType = 2;
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(doc, {l}); });
    }
    QStringList month(const QString &y, const QString &m)
    {
        return test::queryRows(db,
                               "SELECT WarehouseNo, ItemNo, StartQuantity, StartPrice, CurrentInQuantity, "
                               "CurrentInPrice, CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                               "MonthInOutStocksTable WHERE InOutYear = :y AND InOutMonth = :m ORDER BY WarehouseNo, ItemNo",
                               {{"y", y}, {"m", m}});
    }
    // A ledger row written directly (the recomputation reads quantities only).
    void ledgerRow(const QString &wh, const QString &item, const QString &type, double in, double out)
    {
        test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                "ItemMoveInQuantity, ItemMoveOutQuantity, ItemMoveWorkDate) VALUES ('2026-03-01', 'X', 1, :w, :i, :t, "
                "'', :in, :out, '2026-03-01 00:00:00')",
                {{"w", wh}, {"i", item}, {"t", type}, {"in", in}, {"out", out}});
    }
    // A receipt (other stock-in) or a delivery of one line, entered at
    // `at`; the delivery with its sales rows.
    void postMove(const Move &m, int costType)
    {
        const QString day = m.at.date().toString("yyyy-MM-dd");
        if (!m.receipt) {
            test::seedExec(db, "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, SalesWarehouseNo, "
                    "SalesTotalPrice, SalesFreePrice, CreateTime) VALUES (:n, :d, '已审核', 'P1', 'W1', 0, 0, :c)",
                    {{"n", m.no}, {"d", day}, {"c", m.at.toString("yyyy-MM-dd HH:mm:ss")}});
            test::seedExec(db, "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity) "
                    "VALUES (:n, 1, :i, '个', :q)",
                    {{"n", m.no}, {"i", m.item}, {"q", double(m.qty)}});
        }
        StockDocument doc{m.no, m.at.date(), m.at};
        StockLine l;
        l.kind = m.receipt ? MoveKind::OtherIn : MoveKind::SalesDelivery;
        l.itm = 1;
        l.warehouseNo = "W1";
        l.itemNo = m.item;
        l.unit = m.inBoxes ? "箱" : "个";
        l.quantity = double(m.inBoxes ? m.qty / 12 : m.qty);
        l.amount = Money::fromUnits(m.amount);
        l.unitPrice = l.quantity != 0 ? l.amount.toDouble() / l.quantity : 0;
        PostingOptions o;
        o.costType = costType;
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(doc, {l}); });
    }
    // An audited delivery (or return) of one line, with its ledger row.
    void sale(const QString &no, const QDate &date, double quantity, double total, double discount, bool isReturn,
              int costType, const QString &item = "A")
    {
        const QString day = date.toString("yyyy-MM-dd");
        if (isReturn) {
            test::seedExec(db, "INSERT INTO SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutStatus, "
                    "SalesBackoutCustomerNo, SalesBackoutWarehouse, SalesBackoutTotalPrice, CreateTime) VALUES "
                    "(:n, :d, '已审核', 'P1', 'W1', :p, :c)",
                    {{"n", no}, {"d", day}, {"p", total}, {"c", day + " 10:00:00"}});
            test::seedExec(db, "INSERT INTO SalesBackoutDetailTable (SalesBackoutNo, Itm, ItemNo, ItemUnit, SalesBackoutQuantity) "
                    "VALUES (:n, 1, :i, '个', :q)",
                    {{"n", no}, {"i", item}, {"q", quantity}});
        } else {
            test::seedExec(db, "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, SalesWarehouseNo, "
                    "SalesTotalPrice, SalesFreePrice, CreateTime) VALUES (:n, :d, '已审核', 'P1', 'W1', :p, :f, :c)",
                    {{"n", no}, {"d", day}, {"p", total}, {"f", discount}, {"c", day + " 10:00:00"}});
            test::seedExec(db, "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity) "
                    "VALUES (:n, 1, :i, '个', :q)",
                    {{"n", no}, {"i", item}, {"q", quantity}});
        }
        StockDocument doc{no, date, QDateTime(date, QTime(10, 0))};
        StockLine l;
        l.kind = isReturn ? MoveKind::SalesReturn : MoveKind::SalesDelivery;
        l.itm = 1;
        l.warehouseNo = "W1";
        l.itemNo = item;
        l.unit = "个";
        l.quantity = quantity;
        PostingOptions o;
        o.costType = costType;
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(doc, {l}); });
    }
};

}  // namespace kelvo::stockledgertest
