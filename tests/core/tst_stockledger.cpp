// KELVO_DB_TEST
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

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// ---- An exact reference: amounts as whole ten-thousandths ------------------

using Units = qint64;

// num / den rounded half away from zero (den > 0).
Units halfAway(__int128 num, __int128 den)
{
    const bool negative = num < 0;
    if (negative)
        num = -num;
    __int128 q = num / den;
    if (2 * (num % den) >= den)
        ++q;
    return Units(negative ? -q : q);
}

Units unitsOf(const QVariant &v) { return Money::of(v.toDouble()).units(); }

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
Reference reference(const QList<Move> &moves, const QString &item, int costType, int unitPlaces = 2)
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
QList<Move> generatedMoves(quint32 seed, bool overdraw = false)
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
QStringList monthRowsOffPrice(db::Database &db, const QString &wh, const QString &item, const QString &month,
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
QStringList recomputedFromTheStart(db::Database &db)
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
QStringList closedMonthFaults(db::Database &db, const QString &y, const QString &m, bool untaxed, bool tail, int places)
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

}  // namespace

class TestStockLedger : public QObject {
    Q_OBJECT

private slots:
    // The cases call the stock ledger and its cost procedures in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }


    // In minus out over the whole ledger with the signs as posted: 10 in,
    // a return to the supplier of 2, 5 out, a customer's return of 1 → 4; a
    // cost adjustment row counts nothing; a row without ledger rows → 0;
    // no stock row is added; the filters pick rows.
    void recompute_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("stock");
        QTest::newRow("all") << "" << "" << 2 << QStringList{"W1|A|4.00", "W1|B|0.00", "W2|A|2.60"};
        QTest::newRow("one warehouse") << "W2" << "" << 2 << QStringList{"W1|A|99.00", "W1|B|99.00", "W2|A|2.60"};
        QTest::newRow("one item") << "" << "A" << 2 << QStringList{"W1|A|4.00", "W1|B|99.00", "W2|A|2.60"};
        QTest::newRow("no decimals") << "" << "" << 0 << QStringList{"W1|A|4.00", "W1|B|0.00", "W2|A|3.00"};
    }
    void recompute()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, item);
        QFETCH(int, decimals);
        QFETCH(QStringList, stock);
        Fixture f;
        f.ledgerRow("W1", "A", "入库", 10, 0);
        f.ledgerRow("W1", "A", "入库", -2, 0);
        f.ledgerRow("W1", "A", "出库", 0, 5);
        f.ledgerRow("W1", "A", "出库", 0, -1);
        f.ledgerRow("W1", "A", "入库", 0, 0);
        f.ledgerRow("W2", "A", "入库", 2.6, 0);
        f.ledgerRow("W2", "B", "入库", 7, 0);  // no stock row: none is added
        test::seedExec(f.db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1','A',99), ('W1','B',99), "
                  "('W2','A',99)");
        recomputeStockQuantities(f.db, warehouse, item, decimals);
        QCOMPARE(test::queryRows(f.db, "SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable "
                                       "ORDER BY WarehouseNo, ItemNo"),
                 stock);
    }

    // Moving average: the month's in is what the ledger's end balance says
    // beyond the start and the out: Feb 10 at 10; March 10 worth 107 and 8
    // out at 10.35 → start 10/100, in 10/107, out 8/82.80, end 12/124.20.
    // Closing again leaves one set of rows.
    void movingAverage()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), 1);
        f.close(2026, 2, 1);
        QCOMPARE(f.month("2026", "02"), QStringList({"W1|A|0.00|0.00|10.00|100.00|0.00|0.00|10.00|100.00"}));
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 5), Fixture::line("A", 10, 10.7), 1);
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 6), Fixture::line("A", 8, 0), 1);
        for (int run = 0; run < 2; ++run) {
            f.close(2026, 3, 1);
            QCOMPARE(f.month("2026", "03"), QStringList({"W1|A|10.00|100.00|10.00|107.00|8.00|82.80|12.00|124.20"}));
            QCOMPARE(test::queryRows(f.db, "SELECT CurrentYear, CurrentMonth FROM CurrentAccountDateTable"),
                     QStringList({"2026|03"}));
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM MonthRateTable").toInt(), 2);
        }
    }

    // Generated histories under both averages: every ledger row (the cost
    // of each issue, the balance quantity and value), the cost of every
    // delivery, each closed month's row and profit cost and the stock's
    // value equal an exact decimal reference. Under the monthly average the
    // stocks run out and are filled again inside the months (and run below
    // 0 before a receipt of the month with `overdraw`), and every issue of a
    // month still costs its one price; a stock empty at a month's end (or,
    // under the moving average, whenever it is empty) holds 0.
    void generatedHistories_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("unitPlaces");
        QTest::addColumn<bool>("overdraw");
        QTest::newRow("moving average") << 1 << 7u << 2 << false;
        QTest::newRow("moving average, another history") << 1 << 31u << 2 << false;
        QTest::newRow("monthly average") << 2 << 7u << 2 << false;
        QTest::newRow("monthly average, another history") << 2 << 31u << 2 << false;
        QTest::newRow("monthly average, unit costs to four places") << 2 << 7u << 4 << false;
        QTest::newRow("monthly average, issues beyond the stock") << 2 << 11u << 2 << true;
        QTest::newRow("monthly average, beyond the stock, four places") << 2 << 23u << 4 << true;
    }
    void generatedHistories()
    {
        QFETCH(int, costType);
        QFETCH(quint32, seed);
        QFETCH(int, unitPlaces);
        QFETCH(bool, overdraw);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", unitPlaces}});
        f.unitPriceDecimals = unitPlaces;
        const QList<Move> moves = generatedMoves(seed, overdraw);
        for (const Move &m : moves)
            f.postMove(m, costType);
        for (int month = 1; month <= 4; ++month)
            f.close(2026, month, costType);

        int empties = 0, emptiedInside = 0, emptyAtMonthEnd = 0, below = 0;
        for (const QString &item : {QStringLiteral("A"), QStringLiteral("B")}) {
            const Reference r = reference(moves, item, costType, unitPlaces);
            QSqlQuery q = f.db.exec("SELECT RelationNo, MoveType, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                    "ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND ItemNo = :i "
                                    "ORDER BY ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo",
                                    {{"i", item}});
            // The ledger's rows; the adjustments one cover books (a row for
            // each issue it corrects, one after the other) as one.
            struct Got {
                QString no;
                Units out;
                double qty;
                Units worth;
                bool adjustment;
            };
            QList<Got> got;
            while (q.next()) {
                const bool adjustment = q.value(1).toString() == "出库" && q.value(0).toString().contains('-');
                if (adjustment && !got.isEmpty() && got.last().adjustment) {
                    got.last().out += unitsOf(q.value(2));
                    got.last().worth = unitsOf(q.value(4));
                    continue;
                }
                got.append({q.value(0).toString(), unitsOf(q.value(2)), q.value(3).toDouble(), unitsOf(q.value(4)), adjustment});
            }
            int k = 0;
            for (const Got &g : got) {
                QVERIFY(k < r.rows.size());
                const Reference::Row &want = r.rows[k++];
                const QString at = item + " " + g.no;
                QVERIFY2(g.out == want.out, qPrintable(at + ": out " + QString::number(g.out) + " != " + QString::number(want.out)));
                QCOMPARE(qint64(std::llround(g.qty)), want.qty);
                QVERIFY2(g.worth == want.worth,
                         qPrintable(at + ": " + QString::number(g.worth) + " != " + QString::number(want.worth)));
                if (want.qty < 0)
                    ++below;
                if (want.qty == 0) {
                    ++empties;
                    if (costType == 1 || want.monthEnd)
                        QCOMPARE(g.worth, Units(0));
                    if (want.monthEnd)
                        ++emptyAtMonthEnd;
                    else
                        ++emptiedInside;
                }
            }
            QCOMPARE(k, r.rows.size());
            QCOMPARE(unitsOf(f.db.scalar("SELECT StocksQuantity FROM StocksTable WHERE ItemNo = :i", {{"i", item}})) /
                         10000,
                     r.rows.last().qty);
            // The cost of each delivery as its line carries it.
            QSqlQuery s = f.db.exec("SELECT d.SalesNo, d.SalesCostPrice FROM SalesDetailTable d WHERE d.ItemNo = :i",
                                    {{"i", item}});
            int sales = 0;
            while (s.next()) {
                ++sales;
                QVERIFY2(unitsOf(s.value(1)) == r.saleCosts.value(s.value(0).toString()),
                         qPrintable(s.value(0).toString() + ": " + s.value(1).toString()));
            }
            QCOMPARE(sales, r.saleCosts.size());
            // The month rows: the month's issues and its closing value add up
            // to its opening value and receipts.
            for (int month = 1; month <= 4; ++month) {
                const Reference::Month &m = r.months[month];
                QSqlQuery row = f.db.exec("SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                          "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                          "MonthInOutStocksTable WHERE InOutYear = '2026' AND InOutMonth = :m AND "
                                          "ItemNo = :i",
                                          {{"m", QStringLiteral("%1").arg(month, 2, 10, QChar('0'))}, {"i", item}});
                QVERIFY(row.next());
                const QList<Units> got{unitsOf(row.value(0)) / 10000, unitsOf(row.value(1)), unitsOf(row.value(2)) / 10000,
                                       unitsOf(row.value(3)),         unitsOf(row.value(4)) / 10000, unitsOf(row.value(5)),
                                       unitsOf(row.value(6)) / 10000, unitsOf(row.value(7))};
                QCOMPARE(got, (QList<Units>{m.sq, m.sp, m.iq, m.ip, m.oq, m.op, m.eq, m.ep}));
            }
        }
        const QString counts = QStringLiteral("%1 empty, %2 inside a month, %3 at a month's end, %4 below 0")
                                   .arg(empties)
                                   .arg(emptiedInside)
                                   .arg(emptyAtMonthEnd)
                                   .arg(below);
        QVERIFY2(empties >= 6 && emptiedInside >= 6, qPrintable(counts));
        QVERIFY2((below > 0) == overdraw, qPrintable(counts));
        // The profit rows cost each month's deliveries as the lines do, and
        // the shortfall adjustments booked in the month against them (every
        // issue here is a delivery): the month's whole out cost.
        for (int month = 1; month <= 4; ++month) {
            Units cost = 0;
            for (const QString &item : {QStringLiteral("A"), QStringLiteral("B")}) {
                const Reference r = reference(moves, item, costType, unitPlaces);
                cost += r.months[month].op;
            }
            QCOMPARE(unitsOf(f.db.scalar("SELECT TotCostPrice FROM MonthRateTable WHERE TotMonth = :m",
                                         {{"m", QStringLiteral("%1").arg(month, 2, 10, QChar('0'))}})),
                     cost);
        }
    }

    // What used to vanish: the issue that empties a stock takes what is
    // left. One 箱 of 12 个 for 10.00 sold a piece at a time; three pieces
    // at 3.33, 3.33 and 3.34 sold one by one; seven pieces for 164.66
    // (23.5229 a piece, averaged to 23.52) issued together under the
    // monthly average.
    void emptiedStockIsWorthNothing_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QList<double>>("receipts");  // amounts; a 0 quantity marks a 箱
        QTest::addColumn<QList<int>>("quantities");   // pieces of each receipt, 12 for a 箱
        QTest::addColumn<QList<int>>("issues");
        QTest::addColumn<QStringList>("costs");
        QTest::newRow("a 箱 sold by the piece") << 1 << QList<double>{10.0} << QList<int>{12}
                                               << QList<int>(12, 1)
                                               << (QStringList(11, "0.8333") << "0.8337");
        QTest::newRow("3.33 + 3.33 + 3.34 sold one by one")
            << 1 << QList<double>{3.33, 3.33, 3.34} << QList<int>{1, 1, 1} << QList<int>{1, 1, 1}
            << QStringList{"3.3333", "3.3333", "3.3334"};
        QTest::newRow("monthly: 7 at 23.5229 issued together") << 2 << QList<double>{164.66} << QList<int>{7}
                                                                << QList<int>{7} << QStringList{"164.6600"};
        QTest::newRow("monthly: 7 at 23.5229 issued 3 and 4") << 2 << QList<double>{164.66} << QList<int>{7}
                                                               << QList<int>{3, 4} << QStringList{"70.5686", "94.0914"};
    }
    void emptiedStockIsWorthNothing()
    {
        QFETCH(int, costType);
        QFETCH(QList<double>, receipts);
        QFETCH(QList<int>, quantities);
        QFETCH(QList<int>, issues);
        QFETCH(QStringList, costs);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = 2");
        int n = 0;
        for (int i = 0; i < receipts.size(); ++i) {
            Move m{QStringLiteral("QT%1").arg(++n), "A", QDateTime(QDate(2026, 3, 2), QTime(9, 0).addSecs(n)), true,
                   quantities[i], quantities[i] == 12, Money::of(receipts[i]).units()};
            f.postMove(m, costType);
        }
        for (int q : issues) {
            Move m{QStringLiteral("XC%1").arg(++n), "A", QDateTime(QDate(2026, 3, 5), QTime(9, 0).addSecs(n)), false, q,
                   false};
            f.postMove(m, costType);
        }
        f.close(2026, 3, costType);
        QStringList got;
        for (const QString &c : test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = "
                                                      "'出库' ORDER BY ItemMoveWorkDate",
                                                {}, 4))
            got << c;
        QCOMPARE(got, costs);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable ORDER "
                                       "BY ItemMoveWorkDate DESC LIMIT 1",
                                 {}, 4),
                 QStringList{"0.0000|0.0000"});
        QCOMPARE(test::queryRows(f.db, "SELECT CurrentInPrice, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '03'",
                                 {}, 4),
                 QStringList{QStringLiteral("%1|%1|0.0000|0.0000").arg(Money::of(std::accumulate(receipts.begin(), receipts.end(), 0.0)).toString(4))});
    }

    // June opens at 0; 108 pieces come in for 116.04 over sixteen receipts
    // (3.33 a piece at most) and the stock runs out fifteen times inside the
    // month. The month's one average is 116.04 / 108 = 1.074444... (A
    // 1.0744, 1.07 at two places) and every issue goes out at it, whatever
    // its cycle's receipts cost: 7.5211 for each 7, 9.67 for the 9, 1.0744
    // a piece. Rounding leaves 0.0002 over; it goes a ten-thousandth each to
    // the rows rounding cut most: the piece left (or the last piece sold)
    // and the latest 7, so no row carries a rest beyond 0.0001.
    void oneMonthlyPriceThroughEmptyings_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<bool>("soldOut");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("lastCosts");  // the last 7, the 9, and the last piece when sold
        QTest::addColumn<QString>("monthRow");
        const QString left = "0.0000|0.0000|108.0000|116.0400|107.0000|114.9655|1.0000|1.0745";
        const QString soldOut = "0.0000|0.0000|108.0000|116.0400|108.0000|116.0400|0.0000|0.0000";
        QTest::newRow("four places, one piece left") << 4 << false << "1.0744" << QStringList{"7.5212", "9.6700"} << left;
        QTest::newRow("four places, sold out")
            << 4 << true << "1.0744" << QStringList{"7.5212", "9.6700", "1.0745"} << soldOut;
        QTest::newRow("two places, one piece left") << 2 << false << "1.0700" << QStringList{"7.5212", "9.6700"} << left;
        QTest::newRow("two places, sold out")
            << 2 << true << "1.0700" << QStringList{"7.5212", "9.6700", "1.0745"} << soldOut;
    }
    void oneMonthlyPriceThroughEmptyings()
    {
        QFETCH(int, places);
        QFETCH(bool, soldOut);
        QFETCH(QString, price);
        QFETCH(QStringList, lastCosts);
        QFETCH(QString, monthRow);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        // Fifteen cycles that each empty the stock: four of 7 at 3.33, ten of
        // 7 at 0.07, one of 9 for 14.57; then one piece at 3.33.
        QList<std::pair<qint64, Units>> cycles;
        for (int i = 0; i < 4; ++i)
            cycles.append({7, 233100});
        for (int i = 0; i < 10; ++i)
            cycles.append({7, 4900});
        cycles.append({9, 145700});
        int n = 0;
        const auto at = [&n](int day) { return QDateTime(QDate(2026, 6, day), QTime(9, 0).addSecs(++n)); };
        for (int c = 0; c < cycles.size(); ++c) {
            const QString serial = QStringLiteral("%1").arg(c, 2, 10, QChar('0'));
            f.postMove({"QT" + serial, "A", at(c + 1), true, cycles[c].first, false, cycles[c].second}, 2);
            f.postMove({"XC" + serial, "A", at(c + 1), false, cycles[c].first, false}, 2);
        }
        f.postMove({"QT99", "A", at(28), true, 1, false, 33300}, 2);
        if (soldOut)
            f.postMove({"XC99", "A", at(29), false, 1, false}, 2);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMoveStocksQuantity = 0").toInt(),
                 15 + (soldOut ? 1 : 0));
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        f.close(2026, 6, 2);
        // The postings left the ledger as the closing prices it.
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        const Money a = Money::parse(price).value();
        QStringList costs;
        for (int c = 0; c < 13; ++c)
            costs << "7.5211";
        costs << lastCosts;
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = '出库' ORDER BY "
                                       "ItemMoveWorkDate",
                                 {}, 4),
                 costs);
        QCOMPARE(test::queryRows(f.db, "SELECT SalesCostPrice FROM SalesDetailTable ORDER BY SalesNo", {}, 4),
                 costs);
        QCOMPARE(test::queryRows(f.db, "SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06'", {}, 4),
                 QStringList{price});
        QCOMPARE(test::queryRows(f.db, "SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                       "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '06'",
                                 {}, 4),
                 QStringList{monthRow});
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable ORDER "
                                       "BY ItemMoveWorkDate DESC LIMIT 1",
                                 {}, 4),
                 QStringList{monthRow.section('|', 6, 7)});
        QCOMPARE(monthRowsOffPrice(f.db, "W1", "A", "2026-06", a, Money::of(116.04), 108), QStringList());
    }

    // What users met at the shipped two unit-price places, and the same at
    // four: the month's price A, the average rounded to the unit-price
    // places; every row's balance and the month's only issue its quantity
    // × the exact average, to the ten-thousandth, whatever the places of A. Q: 500 at 1.07 and 500 at 1.08, 999 sold. R: 3
    // at 0.01 and 1 at 0.02, 3 sold. 玻璃杯: 120 at 5.65 sold out, then 50 at
    // 6.78. The ledger the postings left is the one the closing prices and
    // the one a full recompute gives.
    void monthlyPriceOfWhatUsersMet_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QStringList>("moves");    // "+qty@unit price" received, "-qty" sold, in this order
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("balances");  // quantity and value after each row
        QTest::addColumn<QString>("issue");         // what the one issue costs
        QTest::addColumn<QString>("monthRow");
        const QStringList q{"+500@1.07", "+500@1.08", "-999"};
        const QStringList r{"+3@0.01", "+1@0.02", "-3"};
        const QStringList glass{"+120@5.65", "-120", "+50@6.78"};
        QTest::newRow("Q, two places")
            << 2 << q << "1.0800" << QStringList{"500|537.5000", "1000|1075.0000", "1|1.0750"} << "1073.9250"
            << "0.0000|0.0000|1000.0000|1075.0000|999.0000|1073.9250|1.0000|1.0750";
        QTest::newRow("Q, four places")
            << 4 << q << "1.0750" << QStringList{"500|537.5000", "1000|1075.0000", "1|1.0750"} << "1073.9250"
            << "0.0000|0.0000|1000.0000|1075.0000|999.0000|1073.9250|1.0000|1.0750";
        QTest::newRow("R, two places") << 2 << r << "0.0100" << QStringList{"3|0.0375", "4|0.0500", "1|0.0125"}
                                       << "0.0375" << "0.0000|0.0000|4.0000|0.0500|3.0000|0.0375|1.0000|0.0125";
        QTest::newRow("R, four places") << 4 << r << "0.0125" << QStringList{"3|0.0375", "4|0.0500", "1|0.0125"}
                                        << "0.0375" << "0.0000|0.0000|4.0000|0.0500|3.0000|0.0375|1.0000|0.0125";
        QTest::newRow("玻璃杯, two places")
            << 2 << glass << "5.9800" << QStringList{"120|717.8824", "0|0.0000", "50|299.1176"} << "717.8824"
            << "0.0000|0.0000|170.0000|1017.0000|120.0000|717.8824|50.0000|299.1176";
        QTest::newRow("玻璃杯, four places")
            << 4 << glass << "5.9824" << QStringList{"120|717.8824", "0|0.0000", "50|299.1176"} << "717.8824"
            << "0.0000|0.0000|170.0000|1017.0000|120.0000|717.8824|50.0000|299.1176";
    }
    void monthlyPriceOfWhatUsersMet()
    {
        QFETCH(int, places);
        QFETCH(QStringList, moves);
        QFETCH(QString, price);
        QFETCH(QStringList, balances);
        QFETCH(QString, issue);
        QFETCH(QString, monthRow);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        int n = 0;
        for (const QString &m : moves) {
            const QDateTime at(QDate(2026, 6, 2 + n), QTime(9, 0));
            ++n;
            if (m.startsWith('+')) {
                const qint64 qty = m.mid(1).section('@', 0, 0).toLongLong();
                const Money unit = Money::parse(m.section('@', 1)).value();
                f.postMove({QStringLiteral("QT%1").arg(n), "A", at, true, qty, false, unit.units() * qty}, 2);
            } else {
                f.postMove({QStringLiteral("XC%1").arg(n), "A", at, false, m.mid(1).toLongLong(), false}, 2);
            }
        }
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        f.close(2026, 6, 2);
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        QStringList got;
        QSqlQuery q = f.db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM "
                                "ItemMoveTable ORDER BY ItemMoveDate");
        while (q.next()) {
            QCOMPARE(Money::of(q.value(1).toDouble()).toString(4), price);
            got << QString::number(q.value(0).toDouble()) + "|" + Money::of(q.value(2).toDouble()).toString(4);
        }
        QCOMPARE(got, balances);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = '出库'", {}, 4),
                 QStringList{issue});
        QCOMPARE(test::queryRows(f.db, "SELECT SalesCostPrice FROM SalesDetailTable", {}, 4), QStringList{issue});
        QCOMPARE(test::queryRows(f.db, "SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06'", {}, 4),
                 QStringList{price});
        QCOMPARE(test::queryRows(f.db, "SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                       "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '06'",
                                 {}, 4),
                 QStringList{monthRow});
        QCOMPARE(recomputedFromTheStart(f.db), posted);
    }

    // A month of thousands of small issues among receipts at odd prices,
    // at two and four unit-price places: every row's unit cost is A, every
    // balance its quantity × the month's exact average, every issue and the
    // end within a ten-thousandth of it, the month's start and value in
    // equal its issues and its end to the ten-thousandth, and the ledger the
    // postings left is the one the closing prices and a full recompute
    // gives.
    void thousandsOfSmallIssues_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("two places") << 2;
        QTest::newRow("four places") << 4;
    }
    void thousandsOfSmallIssues()
    {
        QFETCH(int, places);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        // May leaves 10 pieces worth 33.37 to start June from.
        f.postMove({"QT00", "A", QDateTime(QDate(2026, 5, 20), QTime(9, 0)), true, 10, false, 333700}, 2);
        f.close(2026, 5, 2);
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
        const Units prices[] = {700, 33300, 33400, 235300, 1};
        std::mt19937 rng(5);
        qint64 onHand = 10, issued = 0;
        int issues = 0;
        for (int d = 0; d < 8; ++d) {
            const qint64 qty = 300 + 37 * d;
            const Units unit = prices[d % 5];
            f.postMove({QStringLiteral("QT%1").arg(d + 1, 2, 10, QChar('0')), "A",
                        QDateTime(QDate(2026, 6, 2 + 3 * d), QTime(8, 0)), true, qty, false, unit * qty},
                       2);
            onHand += qty;
            // A delivery of some hundreds of lines of 1 or 2 pieces.
            StockDocument doc{QStringLiteral("XC%1").arg(d + 1, 2, 10, QChar('0')), QDate(2026, 6, 3 + 3 * d),
                              QDateTime(QDate(2026, 6, 3 + 3 * d), QTime(10, 0))};
            QList<StockLine> lines;
            while (onHand > 3 && lines.size() < 400) {
                StockLine l;
                l.kind = MoveKind::SalesDelivery;
                l.itm = int(lines.size()) + 1;
                l.warehouseNo = "W1";
                l.itemNo = "A";
                l.unit = "个";
                l.quantity = double(1 + std::uniform_int_distribution<int>(0, 1)(rng));
                onHand -= qint64(l.quantity);
                issued += qint64(l.quantity);
                lines << l;
            }
            issues += int(lines.size());
            PostingOptions o;
            o.costType = 2;
            runDocumentTransaction(f.db, [&] { StockPosting(f.db, o).audit(doc, lines); });
        }
        QVERIFY2(issues >= 2000, qPrintable(QString::number(issues)));
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        f.close(2026, 6, 2);
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        const Money a = Money::of(
            f.db.scalar("SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06' AND ItemNo = 'A'").toDouble());
        QVERIFY(a > Money());
        QSqlQuery row = f.db.exec("SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                  "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                  "MonthInOutStocksTable WHERE InOutYear = '2026' AND InOutMonth = '06'");
        QVERIFY(row.next());
        const Money sp = Money::of(row.value(1).toDouble()), ip = Money::of(row.value(3).toDouble()),
                    op = Money::of(row.value(5).toDouble()), ep = Money::of(row.value(7).toDouble());
        const double sq = row.value(0).toDouble(), iq = row.value(2).toDouble();
        QCOMPARE(sp, Money::of(33.37));
        QCOMPARE(row.value(4).toDouble(), double(issued));
        QCOMPARE(sp + ip, op + ep);
        // Every row at the month's exact average (sp + ip) / (sq + iq), the
        // issues and the end within a ten-thousandth of it.
        QCOMPARE(monthRowsOffPrice(f.db, "W1", "A", "2026-06", a, sp + ip, sq + iq), QStringList());
        QSqlQuery out = f.db.exec("SELECT ItemMoveOutQuantity, ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = "
                                  "'出库' AND ItemMoveDate >= '2026-06-01' ORDER BY ItemMoveDate, ItemMoveWorkDate, "
                                  "ItemMovePostNo, RelationNo, Itm");
        QList<std::pair<double, Money>> costs;
        while (out.next())
            costs.append({out.value(0).toDouble(), Money::of(out.value(1).toDouble())});
        QCOMPARE(qsizetype(issues), costs.size());
        QVERIFY(std::llabs((ep - (sp + ip).tryShare(row.value(6).toDouble(), sq + iq, 4).value()).units()) <= 1);
        QCOMPARE(op, Money::sum([&] {
                     QList<Money> m;
                     for (const auto &c : costs)
                         m << c.second;
                     return m;
                 }()));
        QCOMPARE(recomputedFromTheStart(f.db), posted);
    }

    // Monthly average: start 10 worth 100, in 30 worth 340 → A 11; 25 out
    // cost 275; end 15 worth 165. The average is stored where GetCostPrice
    // reads it, the month's rows carry it, and the cost procedure run again
    // over the month changes no row.
    void monthlyAverage()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), 2);
        f.close(2026, 2, 2);
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 5), Fixture::line("A", 20, 11), 2);
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 6), Fixture::line("A", 10, 12), 2);
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 7), Fixture::line("A", 25, 0), 2);
        f.close(2026, 3, 2);
        QCOMPARE(f.month("2026", "03"), QStringList({"W1|A|10.00|100.00|30.00|340.00|25.00|275.00|15.00|165.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT Year, Month, WarehouseNo, ItemNo, MonthUnitPrice FROM MonthAreaTable "
                                       "WHERE Month = '03'"),
                 QStringList({"2026|03|W1|A|11.00"}));
        QCOMPARE(db::proc::GetCostPrice(f.db, "W1", "A", "个", 2), 11.0);
        QCOMPARE(db::proc::GetCostPrice(f.db, "W1", "A", "箱", 2), 132.0);
        QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT ItemMoveStocksUnitPrice FROM ItemMoveTable "
                                       "WHERE ItemMoveDate >= '2026-03-01'"),
                 QStringList({"11.00"}));
        const QStringList ledger = test::tablesRows(f.db, {"ItemMoveTable"});
        test::seedExec(f.db, "DELETE FROM ComputeTable");
        test::seedExec(f.db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        runDocumentTransaction(f.db, [&] { db::proc::ComputeMoveMonth(f.db); });
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledger);
    }

    // 3 short at the start of March (priced at 10 each). A receipt of 1 at
    // 16 covers one of them first: the February issue takes 6 more as an
    // adjustment (out 0 pieces for 6), and 2 stay owed at 10: -20. Without
    // a receipt the issue goes at the previous unit cost.
    void monthlyWithoutStock_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("row");
        QTest::newRow("receipt at 16") << true << "W1|A|-3.00|-30.00|1.00|16.00|0.00|6.00|-2.00|-20.00";
        QTest::newRow("no receipt") << false << "W1|A|-3.00|-30.00|0.00|0.00|1.00|10.00|-4.00|-40.00";
    }
    void monthlyWithoutStock()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, row);
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 2, 10), 2);
        f.post(describedKind("FrmOutStocks"), QDate(2026, 2, 11), Fixture::line("A", 5, 0), 2);
        f.close(2026, 2, 2);
        QCOMPARE(f.month("2026", "02"), QStringList({"W1|A|0.00|0.00|2.00|20.00|5.00|50.00|-3.00|-30.00"}));
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        if (receipt)
            f.post(describedKind("FrmInStocks"), QDate(2026, 3, 5), Fixture::line("A", 1, 16), 2);
        else
            f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 5), Fixture::line("A", 1, 0), 2);
        f.close(2026, 3, 2);
        QCOMPARE(f.month("2026", "03"), QStringList({row}));
    }

    // 2.004 worth 20.04 at the start, 2 out at A 10: with the tail
    // adjustment the 0.04 left on 0.004 pieces goes out with them.
    void tailAdjustment_data()
    {
        QTest::addColumn<bool>("tail");
        QTest::addColumn<QString>("row");
        QTest::newRow("adjusted") << true << "W1|A|2.00|20.04|0.00|0.00|2.00|20.04|0.00|0.00";
        QTest::newRow("left") << false << "W1|A|2.00|20.04|0.00|0.00|2.00|20.00|0.00|0.04";
    }
    void tailAdjustment()
    {
        QFETCH(bool, tail);
        QFETCH(QString, row);
        Fixture f;
        f.quantityDecimals = 3;  // 2.004 enters as it stands
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 2.004, 10), 2);
        f.close(2026, 2, 2);
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 7), Fixture::line("A", 2, 0), 2);
        f.close(2026, 3, 2, tail);
        QCOMPARE(f.month("2026", "03"), QStringList({row}));
    }

    // The closing's two choices, without tax (未税计算) and the tail
    // adjustment (结帐时自动调整尾差), each off and on, at two and four
    // unit-price places, over a month with taxed receipts, a month sold out
    // with a rounding rest, and one that leaves 0.004 pieces: the month row,
    // its A, the cost row, the ledger rows and the sales costs agree (the
    // ledger's in values are the month row's: without their tax when so
    // closed), a full recompute keeps the closed month as closed, and so
    // does a back-dated receipt and delivery in the closed month (June
    // opened again, posted, locked) and the recompute after it: closing
    // June again finds nothing to reprice.
    void closingChoices_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("places");
        QTest::addColumn<bool>("untaxed");
        QTest::addColumn<bool>("tail");
        QTest::addColumn<QString>("price");  // June's A
        QTest::addColumn<QString>("monthRow");
        // May: 10 for 113.00 (13.00 tax). June: 7 for 80.51 (9.26 tax), 12
        // sold, 3 for 35.03 (4.03 tax), 4 sold.
        const QString taxed = "taxed receipts";
        for (bool tail : {true, false}) {
            const QString t = tail ? ", tail adjusted" : "";
            QTest::addRow("taxed receipts, with tax%s", qPrintable(t))
                << taxed << 2 << false << tail << "11.4300"
                << "10.0000|113.0000|10.0000|115.5400|16.0000|182.8320|4.0000|45.7080";
            QTest::addRow("taxed receipts, without tax%s", qPrintable(t))
                << taxed << 2 << true << tail << "10.1100"
                << "10.0000|100.0000|10.0000|102.2500|16.0000|161.8000|4.0000|40.4500";
            QTest::addRow("taxed receipts, with tax, four places%s", qPrintable(t))
                << taxed << 4 << false << tail << "11.4270"
                << "10.0000|113.0000|10.0000|115.5400|16.0000|182.8320|4.0000|45.7080";
            QTest::addRow("taxed receipts, without tax, four places%s", qPrintable(t))
                << taxed << 4 << true << tail << "10.1125"
                << "10.0000|100.0000|10.0000|102.2500|16.0000|161.8000|4.0000|40.4500";
        }
        // June: 3 for 1.00 (0.12 tax), 3 for 1.01 (0.12 tax), 6 sold: the
        // sale takes what pricing at A leaves.
        const QString soldOut = "sold out";
        for (bool tail : {true, false}) {
            const QString t = tail ? ", tail adjusted" : "";
            QTest::addRow("sold out, with tax%s", qPrintable(t))
                << soldOut << 2 << false << tail << "0.3400"
                << "0.0000|0.0000|6.0000|2.0100|6.0000|2.0100|0.0000|0.0000";
            QTest::addRow("sold out, without tax%s", qPrintable(t))
                << soldOut << 2 << true << tail << "0.3000"
                << "0.0000|0.0000|6.0000|1.7700|6.0000|1.7700|0.0000|0.0000";
            QTest::addRow("sold out, four places%s", qPrintable(t))
                << soldOut << 4 << true << tail << "0.2950"
                << "0.0000|0.0000|6.0000|1.7700|6.0000|1.7700|0.0000|0.0000";
        }
        // June: 2.004 for 22.64 (2.60 tax), 2 sold: 0.004 left, shown as 0
        // at two quantity places. With the tail adjustment it is worth
        // nothing and the sale takes its value.
        const QString dust = "dust left";
        QTest::addRow("dust, with tax, tail adjusted")
            << dust << 2 << false << true << "11.3000"
            << "0.0000|0.0000|2.0040|22.6400|2.0000|22.6400|0.0040|0.0000";
        QTest::addRow("dust, with tax") << dust << 2 << false << false << "11.3000"
                                        << "0.0000|0.0000|2.0040|22.6400|2.0000|22.5948|0.0040|0.0452";
        QTest::addRow("dust, without tax, tail adjusted")
            << dust << 2 << true << true << "10.0000"
            << "0.0000|0.0000|2.0040|20.0400|2.0000|20.0400|0.0040|0.0000";
        QTest::addRow("dust, without tax") << dust << 2 << true << false << "10.0000"
                                           << "0.0000|0.0000|2.0040|20.0400|2.0000|20.0000|0.0040|0.0400";
        QTest::addRow("dust, without tax, four places, tail adjusted")
            << dust << 4 << true << true << "10.0000"
            << "0.0000|0.0000|2.0040|20.0400|2.0000|20.0400|0.0040|0.0000";
    }
    void closingChoices()
    {
        QFETCH(QString, history);
        QFETCH(int, places);
        QFETCH(bool, untaxed);
        QFETCH(bool, tail);
        QFETCH(QString, price);
        QFETCH(QString, monthRow);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 6, day), QTime(hour, 0)); };
        // B moves too, so that A is not the only pair.
        f.receive("CRB", at(1, 8), 5, Money::of(10), Money::of(1), "B");
        if (history == "taxed receipts") {
            f.receive("CR0", QDateTime(QDate(2026, 5, 20), QTime(9, 0)), 10, Money::of(113), Money::of(13));
            f.close(2026, 5, 2, tail, untaxed);
            test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
            f.receive("CR1", at(3, 9), 7, Money::of(80.51), Money::of(9.26));
            f.sale("XC1", at(5, 9).date(), 12, 240, 0, false, 2);
            f.receive("CR2", at(8, 9), 3, Money::of(35.03), Money::of(4.03));
            f.sale("XC2", at(10, 9).date(), 4, 80, 0, false, 2);
        } else if (history == "sold out") {
            f.receive("CR1", at(3, 9), 3, Money::of(1.00), Money::of(0.12));
            f.receive("CR2", at(4, 9), 3, Money::of(1.01), Money::of(0.12));
            f.sale("XC1", at(5, 9).date(), 6, 12, 0, false, 2);
        } else {
            f.receive("CR1", at(3, 9), 2.004, Money::of(22.64), Money::of(2.60));
            f.sale("XC1", at(5, 9).date(), 2, 40, 0, false, 2);
        }
        f.close(2026, 6, 2, tail, untaxed);
        const QStringList closed = test::tablesRows(f.db, {"ItemMoveTable"});
        QCOMPARE(test::queryRows(f.db, "SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                       "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '06' AND ItemNo = 'A'",
                                 {}, 4),
                 QStringList{monthRow});
        QCOMPARE(test::queryRows(f.db, "SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06' AND ItemNo = 'A'",
                                 {}, 4),
                 QStringList{price});
        QCOMPARE(closedMonthFaults(f.db, "2026", "06", untaxed, tail, places), QStringList());
        // A full recompute keeps what the closing decided.
        QCOMPARE(recomputedFromTheStart(f.db), closed);

        // A receipt and a delivery dated back into the closed June.
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
        f.receive("CR9", at(4, 12), 5, Money::of(56.50), Money::of(6.50));
        f.sale("XC9", at(6, 12).date(), 1, 20, 0, false, 2);
        f.lock(2026, 6);
        const proc::LedgerCostRefresh refreshed = proc::refreshLedgerCosts(f.db);
        Q_UNUSED(refreshed);
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        QCOMPARE(recomputedFromTheStart(f.db), posted);
        // June closed again with the same choices finds the ledger priced
        // by them, and everything agrees again.
        f.close(2026, 6, 2, tail, untaxed);
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        QCOMPARE(closedMonthFaults(f.db, "2026", "06", untaxed, tail, places), QStringList());
        QCOMPARE(recomputedFromTheStart(f.db), posted);
    }

    // Closing a month again with the other choice reprices it and its
    // later months by that choice, and a recompute keeps it: June without
    // tax, then with it, then without again.
    void closingChoiceChanged()
    {
        Fixture f;
        const auto at = [](int month, int day) { return QDateTime(QDate(2026, month, day), QTime(9, 0)); };
        f.receive("CR1", at(6, 3), 10, Money::of(113), Money::of(13));
        f.sale("XC1", at(6, 5).date(), 4, 80, 0, false, 2);
        f.receive("CR2", at(7, 3), 10, Money::of(120), Money::of(0));
        f.sale("XC2", at(7, 5).date(), 4, 80, 0, false, 2);
        for (bool untaxed : {true, false, true}) {
            f.close(2026, 6, 2, true, untaxed);
            QCOMPARE(closedMonthFaults(f.db, "2026", "06", untaxed, true, 2), QStringList());
            QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT ItemMoveStocksUnitPrice FROM ItemMoveTable WHERE ItemNo = "
                                           "'A' AND ItemMoveDate < '2026-07-01'"),
                     QStringList{untaxed ? "10.00" : "11.30"});
            // July (not closed) starts from June's end: 6 worth 60.00 or 67.80.
            QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT ItemMoveStocksUnitPrice FROM ItemMoveTable WHERE ItemNo = "
                                           "'A' AND ItemMoveDate >= '2026-07-01'"),
                     QStringList{untaxed ? "11.25" : "11.74"});
            QCOMPARE(recomputedFromTheStart(f.db), test::tablesRows(f.db, {"ItemMoveTable"}));
        }
        f.close(2026, 6, 1);  // closed by the moving average: no choice kept
        QCOMPARE(test::queryRows(f.db, "SELECT COUNT(*) FROM MonthCostTable"), QStringList{"0"});
    }

    // Periods: a leap February ends on the 29th; January starts from
    // December; a pair whose previous month was not closed starts from its
    // ledger balance; a month without quantities leaves no row.
    void periods()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2012, 2, 29), Fixture::line("A", 3, 10), 1);
        f.close(2012, 2, 1);
        QCOMPARE(f.month("2012", "02"), QStringList({"W1|A|0.00|0.00|3.00|30.00|0.00|0.00|3.00|30.00"}));

        f.post(describedKind("FrmInStocks"), QDate(2025, 12, 10), Fixture::line("B", 4, 5), 1, "W2");
        f.close(2025, 12, 1);
        f.close(2026, 1, 1);
        QCOMPARE(f.month("2026", "01"), QStringList({"W1|A|3.00|30.00|0.00|0.00|0.00|0.00|3.00|30.00",
                                                     "W2|B|4.00|20.00|0.00|0.00|0.00|0.00|4.00|20.00"}));
        // March without a closed February: W2 B starts from the ledger's
        // balance; W1 A starts from its 2012 balance too.
        f.close(2026, 3, 2);
        QCOMPARE(f.month("2026", "03"), QStringList({"W1|A|3.00|30.00|0.00|0.00|0.00|0.00|3.00|30.00",
                                                     "W2|B|4.00|20.00|0.00|0.00|0.00|0.00|4.00|20.00"}));
        test::seedExec(f.db, "UPDATE StocksTable SET StocksQuantity = 0");
        test::seedExec(f.db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W2', 'A', 0)");
        f.close(2026, 4, 1);
        QCOMPARE(f.month("2026", "04").size(), 2);  // W2 A moved nothing: no row
    }

    // The refusals: an open month, a year without its lock row, no stock
    // rows at all; nothing is written.
    void refusals()
    {
        Fixture f;
        MonthCloseOptions o;
        auto refused = [&](int year, int month) {
            try {
                closeMonth(f.db, year, month, o);
            } catch (const PostingRefused &e) {
                return QString(e.what());
            }
            return QString();
        };
        QCOMPARE(refused(2026, 3), QString("2026年3月的帐务没有被锁定,您无法进行结帐作业!"));
        QCOMPARE(refused(2030, 1), QString("2030年1月的帐务没有被锁定,您无法进行结帐作业!"));
        f.lock(2026, 3);
        for (int costType : {1, 2}) {
            o.costType = costType;
            QCOMPARE(refused(2026, 3), QString("当前条件下没有可供结帐的资料!"));
        }
        QCOMPARE(test::tablesRows(f.db, {"MonthInOutStocksTable", "MonthAreaTable", "MonthRateTable",
                                         "CurrentAccountDateTable"}),
                 QStringList());
    }

    // The monthly average costs every delivery and customer's return line
    // of the month by the average of its item: B (2 delivered between two
    // deliveries of A, 1 returned) by what it had and received: stock at the
    // start of March (February closed or not), receipts in March, both,
    // neither, or nothing left but an earlier cost. A month without receipts
    // costs at the opening average, not at 0; A costs 10 throughout.
    void monthlySalesCost_data()
    {
        QTest::addColumn<double>("openQty");
        QTest::addColumn<double>("openUnit");
        QTest::addColumn<double>("soldBefore");  // delivered in February
        QTest::addColumn<double>("inQty");
        QTest::addColumn<double>("inUnit");
        QTest::addColumn<bool>("closeFebruary");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("costs");
        QTest::addColumn<QString>("profitCost");
        QTest::newRow("opening, no receipts, February closed") << 10.0 << 4.0 << 0.0 << 0.0 << 0.0 << true << "4.00"
                                                               << "8.00|4.00" << "24.00";
        QTest::newRow("opening, no receipts, February open") << 10.0 << 4.0 << 0.0 << 0.0 << 0.0 << false << "4.00"
                                                             << "8.00|4.00" << "24.00";
        QTest::newRow("opening and receipts") << 10.0 << 4.0 << 0.0 << 10.0 << 6.0 << true << "5.00" << "10.00|5.00"
                                              << "25.00";
        QTest::newRow("receipts only") << 0.0 << 0.0 << 0.0 << 10.0 << 7.0 << true << "7.00" << "14.00|7.00" << "27.00";
        QTest::newRow("neither") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << true << "0.00" << "0.00|0.00" << "20.00";
        QTest::newRow("sold out in February") << 5.0 << 4.0 << 5.0 << 0.0 << 0.0 << true << "4.00" << "8.00|4.00"
                                              << "24.00";
    }
    void monthlySalesCost()
    {
        QFETCH(double, openQty);
        QFETCH(double, openUnit);
        QFETCH(double, soldBefore);
        QFETCH(double, inQty);
        QFETCH(double, inUnit);
        QFETCH(bool, closeFebruary);
        QFETCH(QString, average);
        QFETCH(QString, costs);
        QFETCH(QString, profitCost);
        Fixture f;
        // A moves in every month, so that B is not the only stock row.
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 3), Fixture::line("A", 3, 9), 2);
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 3), Fixture::line("A", 1, 13), 2);
        if (openQty > 0)
            f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("B", openQty, openUnit), 2);
        if (soldBefore > 0)
            f.sale("XC0", QDate(2026, 2, 12), soldBefore, 50, 0, false, 2, "B");
        if (closeFebruary) {
            f.close(2026, 2, 2);
            test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        }
        if (inQty > 0)
            f.post(describedKind("FrmInStocks"), QDate(2026, 3, 4), Fixture::line("B", inQty, inUnit), 2);
        f.sale("XC1", QDate(2026, 3, 5), 1, 20, 0, false, 2, "A");
        f.sale("XC2", QDate(2026, 3, 5), 2, 30, 0, false, 2, "B");
        f.sale("XC3", QDate(2026, 3, 6), 1, 20, 0, false, 2, "A");
        f.sale("ST1", QDate(2026, 3, 20), 1, 15, 0, true, 2, "B");
        f.close(2026, 3, 2);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemNo, MonthUnitPrice FROM MonthAreaTable WHERE Month = '03' "
                                       "ORDER BY ItemNo"),
                 QStringList({"A|10.00", "B|" + average}));
        // A's lines cost its average 10 (start 3 at 9, 1 in at 13).
        QCOMPARE(test::queryRows(f.db, "SELECT SalesNo, SalesCostPrice FROM SalesDetailTable WHERE SalesNo <> 'XC0' "
                                       "ORDER BY SalesNo"),
                 QStringList({"XC1|10.00", "XC2|" + costs.section('|', 0, 0), "XC3|10.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT SalesBackoutCostPrice FROM SalesBackoutDetailTable"),
                 QStringList({costs.section('|', 1, 1)}));
        // The profit row counts the deliveries less the return.
        QCOMPARE(test::queryRows(f.db, "SELECT TotCostPrice FROM MonthRateTable WHERE TotMonth = '03'"),
                 QStringList({profitCost}));
    }

    // The month's sales are costed by the method and the profit row is
    // S − F − C − E + I: deliveries 500 (discount 20) and a return of 100,
    // an income of 30, an expense of 12. 10 on hand at 10; March: 5
    // delivered on the 5th, 10 received at 13 on the 10th, 1 returned on the
    // 20th. Moving: delivery 5 × 10, return 1 × 12; monthly: A 11.5.
    void salesAndProfit_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("costs");
        QTest::addColumn<QString>("profit");
        QTest::newRow("moving") << 1 << "50.00|12.00" << "400.00|20.00|38.00|30.00|12.00|360.00";
        QTest::newRow("monthly") << 2 << "57.50|11.50" << "400.00|20.00|46.00|30.00|12.00|352.00";
        QTest::newRow("fixed") << 3 << "0.00|0.00" << "400.00|20.00|0.00|30.00|12.00|398.00";
    }
    void salesAndProfit()
    {
        QFETCH(int, costType);
        QFETCH(QString, costs);
        QFETCH(QString, profit);
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), costType);
        f.sale("XC1", QDate(2026, 3, 5), 5, 500, 20, false, costType);
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 10), Fixture::line("A", 10, 13), costType);
        f.sale("ST1", QDate(2026, 3, 20), 1, 100, 0, true, costType);
        test::seedExec(f.db, "INSERT INTO OtherAcceptTable (OtherAcceptNo, OtherAcceptDate, OtherAcceptTotalPrice) "
                  "VALUES ('QS1', '2026-03-15', 30), ('QS2', '2026-04-01', 1000)");
        test::seedExec(f.db, "INSERT INTO OtherPaymentTable (OtherPaymentNo, OtherPaymentDate, OtherPaymentTotalPrice) "
                  "VALUES ('QF1', '2026-03-31', 12)");
        f.close(2026, 3, costType);
        f.close(2026, 3, costType);  // again: one profit row
        QCOMPARE(test::queryRows(f.db, "SELECT d.SalesCostPrice, b.SalesBackoutCostPrice FROM SalesDetailTable d, "
                                       "SalesBackoutDetailTable b"),
                 QStringList({costs}));
        QCOMPARE(test::queryRows(f.db, "SELECT TotSalesPrice, TotFreePrice, TotCostPrice, TotAcceptPrice, "
                                       "TotPaymentPrice, TotRatePrice FROM MonthRateTable WHERE TotYear = '2026' AND "
                                       "TotMonth = '03'"),
                 QStringList({profit}));
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockLedger)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockledger.moc"
