// KELVO_DB_TEST
// The monthly average as one system per item and month: every warehouse of
// an item priced together, transfers received at what they left with, a
// warehouse below zero covered by the month's goods (the difference booked
// against the issue that took it below zero), the rounding spread a
// ten-thousandth a row, the cost rows current after every posting, and a
// cost beyond the range of money refused with nothing stored.
#include "core/stockposting.h"
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "testdb.h"
#include "fixtures.h"
#include "costlines.h"
#include "dropsteps.h"
#include <QtTest>
#include <cmath>
#include <functional>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

namespace {

using test::addCostItem;
using test::costLine;

// A posting under the monthly average in a transaction of its own; the
// entry time orders documents of one day by `serial`.
void postMonthly(db::Database &db, const QString &no, const QString &date, int serial, const QList<StockLine> &lines)
{
    test::postCostDocument(db, 2, no, date, serial, lines);
}

void transferOf(db::Database &db, const QString &no, const QString &date, int serial, const QString &item,
                const QString &from, const QString &to, double qty)
{
    postMonthly(db, no, date, serial,
                {costLine(MoveKind::TransferOut, from, item, qty, Money()),
                 costLine(MoveKind::TransferIn, to, item, qty, Money())});
}

// A ledger row's figures: out cost (or in amount), balance quantity, unit
// and value, each to four places.
QString solveRow(db::Database &db, const QString &no, const QString &wh, const QString &type)
{
    QSqlQuery q = db.exec("SELECT ItemMoveInPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                          "ItemMoveStocksPrice FROM ItemMoveTable WHERE RelationNo = :n AND WarehouseNo = :w AND "
                          "MoveType = :t",
                          {{"n", no}, {"w", wh}, {"t", type}});
    if (!q.next())
        return "none";
    const auto m = [&](int c) { return Money::of(q.value(c).toDouble()).toString(4); };
    return (type == "入库" ? m(0) : m(1)) + "|" + QString::number(q.value(2).toDouble()) + "|" + m(3) + "|" + m(4);
}

double areaUnitPrice(db::Database &db, const QString &wh, const QString &item)
{
    return db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = :w AND ItemNo = :i",
                     {{"w", wh}, {"i", item}})
        .toDouble();
}

// The ledger and the cost rows' moving averages after the cost procedure
// recomputed every month from the first (run and rolled back), against the
// ledger and the cost rows as they stand: each difference, the ledger's
// exactly, a cost row's beyond a ten-thousandth (a posting that appends
// carries the moving average on from the cost row, to that).
QStringList differsFromRecompute(db::Database &db)
{
    const auto costRows = [&](bool recomputed) {
        QHash<QString, double> rows;
        QList<std::pair<proc::StockPair, double>> pairs;
        QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, AreaUnitPrice FROM StockinUnitPriceTable");
        while (q.next())
            pairs.append({{q.value(0).toString(), q.value(1).toString()}, q.value(2).toDouble()});
        q.finish();
        for (const auto &[p, stored] : pairs) {
            const auto a = recomputed ? proc::GetAverPrice(db, p.warehouseNo, p.itemNo) : std::nullopt;
            rows.insert(p.warehouseNo + "/" + p.itemNo, recomputed ? (a ? a->AreaPrice : 0.0) : stored);
        }
        return rows;
    };
    const QStringList ledger = test::tablesRows(db, {"ItemMoveTable"});
    const QHash<QString, double> costs = costRows(false);
    db.begin();
    db.exec("UPDATE ComputeTable SET ComputeDate = '2000-01-01 00:00:00'");
    proc::ComputeMoveMonth(db);
    const QStringList wholeLedger = test::tablesRows(db, {"ItemMoveTable"});
    const QHash<QString, double> wholeCosts = costRows(true);
    db.rollback();
    QStringList out = test::rowChanges(ledger, wholeLedger);
    for (auto it = costs.constBegin(); it != costs.constEnd(); ++it)
        if (std::fabs(it.value() - wholeCosts.value(it.key())) > 1e-4)
            out << QStringLiteral("%1 AreaUnitPrice %2, recomputed %3")
                       .arg(it.key())
                       .arg(it.value(), 0, 'f', 8)
                       .arg(wholeCosts.value(it.key()), 0, 'f', 8);
    return out;
}

// The ledger after the cost procedure recomputed every month from the
// first, against the ledger after it did so once more (both run and rolled
// back): each difference. A month solved again with nothing changed writes
// the same figures.
QStringList differsWhenSolvedAgain(db::Database &db)
{
    db.begin();
    db.exec("UPDATE ComputeTable SET ComputeDate = '2000-01-01 00:00:00'");
    proc::ComputeMoveMonth(db);
    const QStringList once = test::tablesRows(db, {"ItemMoveTable"});
    db.exec("UPDATE ComputeTable SET ComputeDate = '2000-01-01 00:00:00'");
    proc::ComputeMoveMonth(db);
    const QStringList twice = test::tablesRows(db, {"ItemMoveTable"});
    db.rollback();
    return test::rowChanges(once, twice);
}

// What breaks a rule that holds for every ledger under the monthly average:
//  - a transfer's receiving row holds a value other than its issue's;
//  - a warehouse's month does not add up: its balance before the month
//    plus its in rows less its out rows is not the balance after its last
//    row, to the ten-thousandth;
//  - an amount beyond a billion (nothing here comes near);
//  - a warehouse averaged by the month (start at 0 or above, something to
//    average) has a unit cost A outside the unit costs that entered the
//    item's warehouses so averaged that month (their starts, receipts, and
//    transfers from warehouses priced apart), by more than half a unit of
//    its last place; its issues more than that and a ten-thousandth a
//    piece from A.
QStringList brokenRules(db::Database &db, const QString &item, int places)
{
    QStringList broken;
    const double half = 0.5 * std::pow(10.0, -places);
    QSqlQuery t = db.exec("SELECT o.RelationNo, o.ItemMoveOutPrice, i.ItemMoveInPrice FROM ItemMoveTable o JOIN "
                          "ItemMoveTable i ON i.RelationNo = o.RelationNo AND i.Itm = o.Itm AND i.MoveCase = '调拨入库' "
                          "WHERE o.MoveCase = '调拨出库' AND o.ItemNo = :i",
                          {{"i", item}});
    while (t.next())
        if (Money::of(t.value(1).toDouble()) != Money::of(t.value(2).toDouble()))
            broken << "transfer " + t.value(0).toString() + ": " + t.value(1).toString() + " out, " +
                          t.value(2).toString() + " in";
    struct Row {
        QString no, date, type, moveCase;
        double q, value, balQty, balUnit, balValue;
    };
    QHash<QString, QList<Row>> byWh;
    QSqlQuery l = db.exec("SELECT WarehouseNo, RelationNo, ItemMoveDate, MoveType, MoveCase, ItemMoveInQuantity, "
                          "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                          "ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable WHERE ItemNo = :i ORDER BY "
                          "ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo, Itm",
                          {{"i", item}});
    QStringList months;
    while (l.next()) {
        const bool in = l.value(3).toString() == "入库";
        Row r{l.value(1).toString(), l.value(2).toString(), l.value(3).toString(), l.value(4).toString(),
              in ? l.value(5).toDouble() : l.value(7).toDouble(), in ? l.value(6).toDouble() : l.value(8).toDouble(),
              l.value(9).toDouble(), l.value(10).toDouble(), l.value(11).toDouble()};
        for (double v : {r.value, r.balValue})
            if (std::fabs(v) > 1e9)
                broken << r.no + ": amount " + QString::number(v, 'f', 4);
        byWh[l.value(0).toString()].append(r);
        if (!months.contains(r.date.left(7)))
            months << r.date.left(7);
    }
    QHash<QString, std::pair<double, Money>> balance;  // by warehouse: before the month
    for (const QString &month : months) {
        struct Month {
            bool averaged = false;
            bool fromOutside = false;  // something to average besides transfers
            double unit = 0;
        };
        QHash<QString, Month> got;
        double lo = 1e300, hi = -1e300;
        for (auto it = byWh.constBegin(); it != byWh.constEnd(); ++it) {
            const auto [sq, sp] = balance.value(it.key());
            double inQty = 0, outsideQty = sq;
            Money value = sp;
            double endQty = sq;
            Money end = sp;
            bool any = false;
            for (const Row &r : it.value()) {
                if (!r.date.startsWith(month))
                    continue;
                any = true;
                if (r.type == "入库") {
                    inQty += r.q;
                    if (r.moveCase != "调拨入库")
                        outsideQty += r.q;
                    value += Money::of(r.value);
                } else {
                    value -= Money::of(r.value);
                }
                endQty = r.balQty;
                end = Money::of(r.balValue);
                got[it.key()].unit = r.balUnit;
            }
            if (!any)
                continue;
            if (value != end)
                broken << QStringLiteral("%1 %2: %3 + in - out = %4, ends at %5")
                              .arg(it.key(), month, sp.toString(4), value.toString(4), end.toString(4));
            got[it.key()].averaged = sq >= -1e-9 && sq + inQty > 1e-9;
            got[it.key()].fromOutside = outsideQty > 1e-9;
            if (got[it.key()].averaged) {
                if (sq > 1e-9)
                    lo = std::min(lo, sp.toDouble() / sq), hi = std::max(hi, sp.toDouble() / sq);
                for (const Row &r : it.value()) {
                    if (!r.date.startsWith(month) || r.type != "入库")
                        continue;
                    if (r.moveCase != "调拨入库") {
                        lo = std::min(lo, r.value / r.q), hi = std::max(hi, r.value / r.q);
                    }
                }
            }
            balance[it.key()] = {endQty, end};
        }
        // Transfers into an averaged warehouse from one that may be priced
        // apart (its unit cost counts as one that entered).
        for (auto it = byWh.constBegin(); it != byWh.constEnd(); ++it) {
            if (!got.value(it.key()).averaged)
                continue;
            for (const Row &r : it.value())
                if (r.date.startsWith(month) && r.moveCase == "调拨入库")
                    for (auto from = byWh.constBegin(); from != byWh.constEnd(); ++from)
                        for (const Row &o : from.value())
                            if (o.no == r.no && o.moveCase == "调拨出库" && got.contains(from.key()) &&
                                !(got.value(from.key()).averaged && got.value(from.key()).fromOutside))
                                lo = std::min(lo, o.balUnit), hi = std::max(hi, o.balUnit);
        }
        // A warehouse priced apart that ends the month at nothing with only
        // transfers out sends what it is left with on with its last one:
        // a value that is no unit cost that entered (goods it owed at its
        // start leave with it), so the range is not checked that month.
        bool passedOn = false;
        for (auto it = byWh.constBegin(); it != byWh.constEnd(); ++it) {
            const Month m = got.value(it.key());
            if (!got.contains(it.key()) || (m.averaged && m.fromOutside))
                continue;
            const Row *last = nullptr;
            bool issued = false;
            double endQty = 1;
            for (const Row &r : it.value()) {
                if (!r.date.startsWith(month))
                    continue;
                endQty = r.balQty;
                if (r.type == "出库" && r.q > 0 && r.moveCase == "调拨出库")
                    last = &r;
                else if (r.type == "出库" && r.q > 0)
                    issued = true;
            }
            if (last && !issued && std::fabs(endQty) < 1e-9)
                passedOn = true;
        }
        // (A warehouse that only passes stock round with others, nothing
        // from outside, keeps its last unit cost: not checked here.)
        for (auto it = got.constBegin(); it != got.constEnd(); ++it) {
            if (!it->averaged || !it->fromOutside || lo > hi)
                continue;
            if (!passedOn && (it->unit < lo - half - 1e-9 || it->unit > hi + half + 1e-9))
                broken << QStringLiteral("%1 %2: A %3 outside %4 .. %5")
                              .arg(it.key(), month)
                              .arg(it->unit)
                              .arg(lo)
                              .arg(hi);
            for (const Row &r : byWh[it.key()])
                if (r.date.startsWith(month) && r.type == "出库" && r.q > 0 &&
                    std::fabs(r.value / r.q - it->unit) > half + 0.0002 / r.q + 1e-9)
                    broken << QStringLiteral("%1 %2: %3 issued at %4 a piece, A %5")
                                  .arg(it.key(), month, r.no)
                                  .arg(r.value / r.q)
                                  .arg(it->unit);
        }
    }
    return broken;
}

// One step of a generated sequence.
struct SolveStep {
    enum Kind { Receive, Sell, Transfer } kind;
    QString wh, to;
    int qty = 0;
    Money amount;
    int day = 1;
    QString text() const
    {
        switch (kind) {
        case Receive:
            // Four places where the generator drew them: the printed case
            // runs again as it failed.
            return QStringLiteral("d%1 %2 +%3 for %4")
                .arg(day)
                .arg(wh)
                .arg(qty)
                .arg(amount.toString(amount.units() % 100 == 0 ? 2 : 4));
        case Sell:
            return QStringLiteral("d%1 %2 -%3").arg(day).arg(wh).arg(qty);
        case Transfer:
            return QStringLiteral("d%1 %2->%3 %4").arg(day).arg(wh, to).arg(qty);
        }
        return {};
    }
};

QList<SolveStep> solveSteps(quint32 seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QStringList whs{"W1", "W2", "W3"};
    QList<SolveStep> steps;
    const int n = pick(4, 12);
    QList<int> days;
    for (int i = 0; i < n; ++i)
        days << pick(1, 56);  // two months
    std::sort(days.begin(), days.end());
    for (int i = 0; i < n; ++i) {
        SolveStep s;
        const int k = pick(0, 9);
        s.kind = k < 4 ? SolveStep::Receive : k < 6 ? SolveStep::Sell : SolveStep::Transfer;
        s.wh = whs[pick(0, 2)];
        s.qty = pick(1, 9);
        s.day = days[i];
        if (s.kind == SolveStep::Receive)
            s.amount = Money::fromUnits(std::int64_t(s.qty) * pick(1, 3000) * 100 + pick(0, 99));
        if (s.kind == SolveStep::Transfer) {
            s.to = whs[pick(0, 2)];
            if (s.to == s.wh)
                s.to = whs[(whs.indexOf(s.wh) + 1) % 3];
        }
        steps << s;
    }
    return steps;
}

QDate solveDay(int day) { return QDate(2026, 3, 1).addDays(day - 1); }

// From step `from` on (the documents numbered by their place among all).
void runSolveSteps(db::Database &db, const QList<SolveStep> &steps, qsizetype from = 0)
{
    int serial = int(from);
    for (const SolveStep &s : steps.mid(from)) {
        const QString date = solveDay(s.day).toString("yyyy-MM-dd");
        const QString no = QStringLiteral("G%1").arg(++serial, 3, 10, QChar('0'));
        switch (s.kind) {
        case SolveStep::Receive:
            postMonthly(db, "CR" + no, date, serial, {costLine(MoveKind::PurchaseReceipt, s.wh, "A", s.qty, s.amount)});
            break;
        case SolveStep::Sell:
            postMonthly(db, "XC" + no, date, serial, {costLine(MoveKind::SalesDelivery, s.wh, "A", s.qty, Money())});
            break;
        case SolveStep::Transfer:
            transferOf(db, "DB" + no, date, serial, "A", s.wh, s.to, s.qty);
            break;
        }
    }
}

// Steps written as stepsText prints them ("d8 W3 +3 for 6.94, d10 W2->W3
// 9, d12 W1 -2"), so that a failing seed's smallest case reads back.
QList<SolveStep> stepsOf(const QString &text)
{
    QList<SolveStep> steps;
    for (const QString &part : text.split(QStringLiteral(", "))) {
        const QStringList w = part.split(QLatin1Char(' '));
        SolveStep s;
        s.day = w[0].mid(1).toInt();
        if (w[1].contains(QStringLiteral("->"))) {
            s.kind = SolveStep::Transfer;
            s.wh = w[1].section(QStringLiteral("->"), 0, 0);
            s.to = w[1].section(QStringLiteral("->"), 1, 1);
            s.qty = w[2].toInt();
        } else {
            s.kind = w[2].startsWith(QLatin1Char('+')) ? SolveStep::Receive : SolveStep::Sell;
            s.wh = w[1];
            s.qty = w[2].mid(1).toInt();
            if (s.kind == SolveStep::Receive)
                s.amount = *Money::parse(w[4]);
        }
        steps << s;
    }
    return steps;
}

}  // namespace

// A data row of steps and the ledger rows they leave (number, warehouse,
// type, figures), under the monthly average: the rows as given, the item's
// value held, every rule kept, and the ledger what a recompute gives.
void solvedRowsKeepTheRules()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, rows);
    test::TestDatabase t;
    db::Database &db = t.db();
    const test::SeedWrites seed(db);
    const proc::ConservationChecked checked;
    addCostItem(db, "A");
    db.exec("UPDATE ComputeTable SET ComputeDate = '9999-12-31 23:59:59'");
    runSolveSteps(db, stepsOf(steps));
    for (qsizetype i = 0; i + 3 < rows.size(); i += 4)
        QCOMPARE(solveRow(db, rows[i], rows[i + 1], rows[i + 2]), rows[i + 3]);
    QVERIFY(proc::itemValueBalance(db, "A", "2026-03-01", 2).holds());
    QCOMPARE(brokenRules(db, "A", 2), QStringList());
    QCOMPARE(differsFromRecompute(db), QStringList());
    QCOMPARE(differsWhenSolvedAgain(db), QStringList());
}

class TestMonthlySolve : public QObject {
    Q_OBJECT

private slots:
    // Negative stock allowed. W2 has 20 at 10 from February and issues 35
    // in March (A 10, ending at -15 worth -150). In April W1 receives 2 at
    // 22, sends 16 to W2 and gets 2 back. The 16 W2 receives cover the 15
    // it owes first, so its month is averaged as if it opened at nothing:
    // a2 = a1, and W1: 4 a1 = 44 + 2 a2, so both 22 (the only goods that
    // came in). The 15 owed, priced at 150, are covered for 330: the March
    // delivery takes 180 as an adjustment after the receiving row, and W2
    // ends at -1 worth -22. No figure runs away.
    void negativeStockDoesNotRunAway()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 20, Money::of(200))});
        postMonthly(db, "XC1", "2026-03-10", 2, {costLine(MoveKind::SalesDelivery, "W2", "A", 35, Money())});
        postMonthly(db, "CR2", "2026-04-01", 3, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::of(44))});
        transferOf(db, "DB1", "2026-04-05", 4, "A", "W1", "W2", 16);
        transferOf(db, "DB2", "2026-04-06", 5, "A", "W2", "W1", 2);
        QCOMPARE(solveRow(db, "XC1", "W2", "出库"), QStringLiteral("350.0000|-15|10.0000|-150.0000"));
        QCOMPARE(solveRow(db, "DB1", "W1", "出库"), QStringLiteral("352.0000|-14|22.0000|-308.0000"));
        QCOMPARE(solveRow(db, "DB1", "W2", "入库"), QStringLiteral("352.0000|1|22.0000|202.0000"));
        QCOMPARE(solveRow(db, "DB1-XC1", "W2", "出库"), QStringLiteral("180.0000|1|22.0000|22.0000"));
        QCOMPARE(solveRow(db, "DB2", "W2", "出库"), QStringLiteral("44.0000|-1|22.0000|-22.0000"));
        QCOMPARE(solveRow(db, "DB2", "W1", "入库"), QStringLiteral("44.0000|-12|22.0000|-264.0000"));
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // A stock that runs below zero with nothing known of its cost: March's
    // delivery of 2 goes at 0. April starts at -2; its receipts (325.24 for
    // 6, a = 54.2067) cover those 2 first: the March delivery takes 108.4133
    // as an adjustment after the first receipt, April's 4 cost 216.8267
    // and the stock ends empty, worth 0; May is its one receipt's 56.36.
    void stockBelowZeroWithoutAPrice()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        postMonthly(db, "XC1", "2026-03-28", 1, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        postMonthly(db, "CR1", "2026-04-08", 2, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 5, Money::of(268))});
        postMonthly(db, "CR2", "2026-04-18", 3, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(57.24))});
        postMonthly(db, "XC2", "2026-04-23", 4, {costLine(MoveKind::SalesDelivery, "W1", "A", 4, Money())});
        postMonthly(db, "CR3", "2026-05-01", 5, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 10, Money::of(563.6))});
        QCOMPARE(solveRow(db, "XC1", "W1", "出库"), QStringLiteral("0.0000|-2|0.0000|0.0000"));
        QCOMPARE(solveRow(db, "CR1-XC1", "W1", "出库"), QStringLiteral("108.4133|3|54.2100|162.6200"));
        QCOMPARE(solveRow(db, "XC2", "W1", "出库"), QStringLiteral("216.8267|0|54.2100|0.0000"));
        QCOMPARE(solveRow(db, "CR3", "W1", "入库"), QStringLiteral("563.6000|10|56.3600|563.6000"));
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // A stock below zero covered by what it receives. W1 ends March at -5
    // worth -50 (A 10); in April it receives 20 at 12 and 5 from W3 and
    // sends 20 to W2, which sends 5 to W3. W1's month is averaged as if it
    // opened at nothing: 25 a1 = 240 + 5 a3, 30 a2 = 200 + 20 a1, 15 a3 =
    // 300 + 5 a2, so a3 = 25.4884, a1 = 14.6977, a2 = 16.4651. The 5 it
    // owed are covered for what its empty end leaves (73.4884): the March
    // delivery takes 23.4884 after the receipt, and W1 ends worth 0.
    void stockBelowZeroSendsItsValueOn()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 10, Money::of(100))});
        postMonthly(db, "CR2", "2026-03-02", 2, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 10, Money::of(200))});
        postMonthly(db, "CR3", "2026-03-03", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 10, Money::of(300))});
        postMonthly(db, "XC1", "2026-03-10", 4, {costLine(MoveKind::SalesDelivery, "W1", "A", 15, Money())});
        postMonthly(db, "CR4", "2026-04-01", 5, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 20, Money::of(240))});
        transferOf(db, "DB1", "2026-04-03", 6, "A", "W3", "W1", 5);
        // Posted before the transfer it sends on receives: the later
        // posting reprices it.
        transferOf(db, "DB2", "2026-04-10", 7, "A", "W1", "W2", 20);
        transferOf(db, "DB3", "2026-04-15", 8, "A", "W2", "W3", 5);
        QCOMPARE(solveRow(db, "DB1", "W3", "出库"), QStringLiteral("127.4419|5|25.4900|127.4419"));
        QCOMPARE(solveRow(db, "CR4-XC1", "W1", "出库"), QStringLiteral("23.4884|15|14.7000|220.4651"));
        QCOMPARE(solveRow(db, "DB1", "W1", "入库"), QStringLiteral("127.4419|20|14.7000|293.9535"));
        QCOMPARE(solveRow(db, "DB2", "W1", "出库"), QStringLiteral("293.9535|0|14.7000|0.0000"));
        QCOMPARE(solveRow(db, "DB2", "W2", "入库"), QStringLiteral("293.9535|30|16.4700|493.9535"));
        QCOMPARE(solveRow(db, "DB3", "W2", "出库"), QStringLiteral("82.3256|25|16.4700|411.6279"));
        QCOMPARE(solveRow(db, "DB3", "W3", "入库"), QStringLiteral("82.3256|10|25.4900|254.8837"));
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // An assembly takes its parts' value; a later posting in another
    // warehouse of the part (a receipt there sent on to the assembling
    // warehouse in the same month) changes the part's month average, the
    // assembly's part issue and so its product. The product's cost row
    // follows at once: P in W1 (100 + 5 × 13) / 15 = 11, 4 parts 44, the 2
    // products 22 each.
    void assemblyProductFollowsItsParts()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "P");
        addCostItem(db, "C");
        postMonthly(db, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "P", 10, Money::of(100))});
        postMonthly(db, "CZ1", "2026-03-05", 2,
                    {costLine(MoveKind::AssemblyIn, "W2", "C", 2, Money()),
                     costLine(MoveKind::AssemblyOut, "W1", "P", 4, Money())});
        QCOMPARE(areaUnitPrice(db, "W2", "C"), 20.0);
        postMonthly(db, "CR2", "2026-03-06", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "P", 10, Money::of(130))});
        transferOf(db, "DB1", "2026-03-07", 4, "P", "W3", "W1", 5);
        QCOMPARE(solveRow(db, "CZ1", "W1", "出库"), QStringLiteral("44.0000|6|11.0000|66.0000"));
        QCOMPARE(solveRow(db, "CZ1", "W2", "入库"), QStringLiteral("44.0000|2|22.0000|44.0000"));
        QCOMPARE(areaUnitPrice(db, "W2", "C"), 22.0);
        QCOMPARE(brokenRules(db, "P", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // Transfers both ways in one month: 5 a1 = 10 + 2 a2, 8 a2 = 11 + a1,
    // so a1 = 102 / 38 and a2 = 65 / 38. Each receiving row holds exactly
    // what its issue left with (2.6842, 3.4211), and each warehouse's end
    // takes the ten-thousandth its month would otherwise miss.
    void transfersBothWaysMatchToTheLastPlace()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 3, Money::of(10))});
        postMonthly(db, "CR2", "2026-03-01", 2, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 7, Money::of(11))});
        transferOf(db, "DB1", "2026-03-02", 3, "A", "W1", "W2", 1);
        transferOf(db, "DB2", "2026-03-03", 4, "A", "W2", "W1", 2);
        QCOMPARE(solveRow(db, "DB1", "W1", "出库"), QStringLiteral("2.6842|2|2.6800|5.3684"));
        QCOMPARE(solveRow(db, "DB1", "W2", "入库"), QStringLiteral("2.6842|8|1.7100|13.6842"));
        QCOMPARE(solveRow(db, "DB2", "W2", "出库"), QStringLiteral("3.4211|6|1.7100|10.2631"));
        QCOMPARE(solveRow(db, "DB2", "W1", "入库"), QStringLiteral("3.4211|4|2.6800|10.7369"));
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // Two warehouses that send each other goods in one month: W1 receives
    // q1 for v1, W2 q2 for v2, W1 sends t12 to W2 and W2 sends t21 back, so
    // (q1 + t21) a1 = v1 + t21 a2 and (q2 + t12) a2 = v2 + t12 a1. A is
    // the exact answer rounded half away from zero: an average exactly on a
    // half of the last place goes up (23.335 → 23.34; 300.34125 →
    // 300.3413, and the one piece sent at it costs 300.3413), one a hair
    // below a half goes down however close it comes (7.864999995869... =
    // 238028916 / 30264325 → 7.86, not 7.87; 7.661849999958697... →
    // 7.6618). Each row: out cost (in amount)|balance quantity|unit|value.
    void coupledAveragesRoundExactly_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("q1");
        QTest::addColumn<QString>("v1");
        QTest::addColumn<int>("q2");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<int>("t12");
        QTest::addColumn<int>("t21");
        QTest::addColumn<QStringList>("rows");  // DB1 out of W1, into W2; DB2 out of W2, into W1
        QTest::newRow("on a half, two places")
            << 2 << 10 << "255.67" << 20 << "399.74" << 1 << 7
            << QStringList{"23.3350|9|23.3400|210.0150", "23.3350|21|20.1500|423.0750", "141.0250|14|20.1500|282.0500",
                           "141.0250|16|23.3400|373.3600"};
        QTest::newRow("on a half, four places")
            << 4 << 2 << "500.65" << 2 << "900.78" << 1 << 1
            << QStringList{"300.3413|1|300.3413|300.3413", "300.3413|3|400.3738|1201.1213",
                           "400.3738|2|400.3738|800.7475", "400.3738|2|300.3413|600.6825"};
        QTest::newRow("a hair below a half, two places")
            << 2 << 1009 << "7545.68" << 997 << "12000" << 101 << 103
            << QStringList{"794.3650|908|7.8600|7141.4200", "794.3650|1098|11.6500|12794.3650",
                           "1200.2000|995|11.6500|11594.1650", "1200.2000|1011|7.8600|7951.5150"};
        QTest::newRow("a hair below a half, four places")
            << 4 << 1009 << "7512.13" << 997 << "9970" << 101 << 103
            << QStringList{"773.8468|908|7.6618|6956.9598", "773.8468|1098|9.7849|10743.8468",
                           "1007.8472|995|9.7849|9735.9996", "1007.8472|1011|7.6618|7746.1304"};
    }
    void coupledAveragesRoundExactly()
    {
        QFETCH(int, places);
        QFETCH(int, q1);
        QFETCH(QString, v1);
        QFETCH(int, q2);
        QFETCH(QString, v2);
        QFETCH(int, t12);
        QFETCH(int, t21);
        QFETCH(QStringList, rows);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        db.exec("UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-03-01", 1,
                    {costLine(MoveKind::PurchaseReceipt, "W1", "A", q1, *Money::parse(v1))});
        postMonthly(db, "CR2", "2026-03-01", 2,
                    {costLine(MoveKind::PurchaseReceipt, "W2", "A", q2, *Money::parse(v2))});
        transferOf(db, "DB1", "2026-03-02", 3, "A", "W1", "W2", t12);
        transferOf(db, "DB2", "2026-03-03", 4, "A", "W2", "W1", t21);
        QCOMPARE(QStringList({solveRow(db, "DB1", "W1", "出库"), solveRow(db, "DB1", "W2", "入库"),
                              solveRow(db, "DB2", "W2", "出库"), solveRow(db, "DB2", "W1", "入库")}),
                 rows);
        QCOMPARE(brokenRules(db, "A", places), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // A quantity that is not whole at a millionth (3.1234567 pieces) is
    // solved exactly like any other: 5.1234567 a1 = 10 + 2 a2 and
    // 8 a2 = 11 + a1 give a1 = 2.61621284..., a2 = 1.70202660..., each
    // receiving row what its issue left with. With the values 100,000 times
    // as large every amount is still the exact one rounded once: the piece
    // sent at a1 = 261,621.28412877... costs 261,621.2841 and the two sent
    // at a2 340,405.3210, not a ten-thousandth more.
    void quantityNotWholeAtAMillionth_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QStringList>("rows");  // DB1 out of W1, into W2; DB2 out of W2, into W1
        QTest::newRow("as bought") << 1
                                   << QStringList{"2.6162|2.12346|2.6200|5.5554", "2.6162|8|1.7000|13.6162",
                                                  "3.4041|6|1.7000|10.2121", "3.4041|4.12346|2.6200|10.7879"};
        QTest::newRow("100,000 times the values")
            << 100000
            << QStringList{"261621.2841|2.12346|261621.2800|555541.4686", "261621.2841|8|170202.6600|1361621.2841",
                           "340405.3210|6|170202.6600|1021215.9631", "340405.3210|4.12346|261621.2800|1078784.0369"};
    }
    void quantityNotWholeAtAMillionth()
    {
        QFETCH(int, factor);
        QFETCH(QStringList, rows);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-03-01", 1,
                    {costLine(MoveKind::PurchaseReceipt, "W1", "A", 3.1234567, Money::fromUnits(100000LL * factor))});
        postMonthly(db, "CR2", "2026-03-01", 2,
                    {costLine(MoveKind::PurchaseReceipt, "W2", "A", 7, Money::fromUnits(110000LL * factor))});
        transferOf(db, "DB1", "2026-03-02", 3, "A", "W1", "W2", 1);
        transferOf(db, "DB2", "2026-03-03", 4, "A", "W2", "W1", 2);
        QCOMPARE(db.scalar("SELECT ItemMoveInQuantity FROM ItemMoveTable WHERE RelationNo = 'CR1'").toDouble(), 3.1234567);
        QCOMPARE(QStringList({solveRow(db, "DB1", "W1", "出库"), solveRow(db, "DB1", "W2", "入库"),
                              solveRow(db, "DB2", "W2", "出库"), solveRow(db, "DB2", "W1", "入库")}),
                 rows);
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // W2 owes 8 from March (3 sent to W3, 5 sold; worth nothing) and
    // receives them in April from W3 in two transfers of 4. W3 opens April
    // with 6 worth 17.7464, so A = 2.957733..; each 4 leave at 11.8309
    // (11.830933 rounded), 23.6618 in all. W2 holds them at 8 x A =
    // 23.6619 rounded; the month's rest (23.6618 - 23.6619) goes to that
    // end, so it holds 23.6618, what entered. The cover books 3 x A =
    // 8.8732 against DBG001 and what is left, 14.7886, against XCG002:
    // W2 ends at 0 worth 0, W3 at -2 worth 17.7464 - 23.6618 = -5.9154
    // (the DBG001 part goes on as its goods went: the 3 left W3 with
    // DBG004 to W1 in March, which sent them back with DBG005, and W3 sent
    // them on with DBG007 to W2, where XCG002 takes it; W3's last row is
    // that last pass). Held at 23.6619 instead, the cover left W2 at 0
    // pieces worth 0.0001. The postings run as the generator runs them
    // (every month recomputed).
    void owedCoverEndsAtWhatEnteredLessWhatLeft()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        db.exec("UPDATE ComputeTable SET ComputeDate = '9999-12-31 23:59:59'");
        const auto step = [](SolveStep::Kind kind, int day, const QString &wh, int qty, const QString &to = {},
                             Money amount = {}) {
            SolveStep s;
            s.kind = kind;
            s.day = day;
            s.wh = wh;
            s.qty = qty;
            s.to = to;
            s.amount = amount;
            return s;
        };
        runSolveSteps(db, {step(SolveStep::Transfer, 7, "W2", 3, "W3"), step(SolveStep::Sell, 15, "W2", 5),
                           step(SolveStep::Receive, 17, "W1", 2, {}, Money::fromUnits(135211)),
                           step(SolveStep::Transfer, 19, "W3", 4, "W1"), step(SolveStep::Transfer, 21, "W1", 7, "W3"),
                           step(SolveStep::Transfer, 38, "W3", 4, "W2"), step(SolveStep::Transfer, 43, "W3", 4, "W2")});
        QCOMPARE(QStringList({solveRow(db, "DBG006", "W2", "入库"), solveRow(db, "DBG007", "W2", "入库"),
                              solveRow(db, "DBG007-DBG001", "W2", "出库"), solveRow(db, "DBG007-XCG002", "W2", "出库"),
                              solveRow(db, "DBG007-DBG005-DBG007", "W3", "出库")}),
                 QStringList({"11.8309|-4|2.9600|11.8309", "11.8309|0|2.9600|23.6618", "8.8732|0|2.9600|14.7886",
                              "14.7886|0|2.9600|0.0000", "8.8732|-2|2.9600|-5.9154"}));
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }

    // 1,000 pieces bought for 1,075.00, 998 sold, then one piece sold: A is
    // 1.08 at two places (1.0750 at four); the 998 cost 1,072.85, the piece
    // 1.075, the piece left is worth 1.075. No small issue carries a rest.
    void smallLastIssueTakesNoRest_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("a");
        QTest::newRow("two places") << 2 << "1.0800";
        QTest::newRow("four places") << 4 << "1.0750";
    }
    void smallLastIssueTakesNoRest()
    {
        QFETCH(int, places);
        QFETCH(QString, a);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        db.exec("UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1000, Money::of(1075))});
        postMonthly(db, "XC1", "2026-03-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 998, Money())});
        postMonthly(db, "XC2", "2026-03-31", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        QCOMPARE(solveRow(db, "XC1", "W1", "出库"), QStringLiteral("1072.8500|2|%1|2.1500").arg(a));
        QCOMPARE(solveRow(db, "XC2", "W1", "出库"), QStringLiteral("1.0750|1|%1|1.0750").arg(a));
        QCOMPARE(brokenRules(db, "A", places), QStringList());
    }

    // A cost beyond the range a stock amount is recorded in (±100,000,000,000:
    // 90,000,000,000 on hand and 20,000,000,000 more): the posting is
    // refused with a message naming the item and the warehouse, and nothing
    // of it stays.
    void costBeyondTheRangeIsRefused()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        postMonthly(db, "CR1", "2026-03-01", 1,
                    {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(90000000000.0))});
        const QStringList before = test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"});
        QString message;
        try {
            postMonthly(db, "CR2", "2026-03-02", 2,
                        {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(20000000000.0))});
        } catch (const PostingRefused &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("编号为[A]的商品在仓库[W1]中的成本金额超出可记录的范围，本单无法审核"));
        QCOMPARE(test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"}), before);
        QCOMPARE(db.scalar("SELECT StocksQuantity FROM StocksTable WHERE ItemNo = 'A'").toDouble(), 1.0);
    }

    // A twin whose goods come back to the warehouse of its cover and cover
    // what it owes is a term of that cover (the smallest case of generated
    // seed 10234). March: W2 sends W1 9 it does not hold (nothing known of
    // their cost: at 0). April: W1 sends the 9 back (a1 = 0), W2 receives
    // 2 for 41.40. W2's month is averaged as if it opened at nothing; the
    // 9 back cover the 9 it owed, went at 0, and their cover T is booked
    // against the March transfer; its twin at W1 comes when W1 holds
    // nothing and goes back with the goods to W2, where it enters the
    // month: 11 a2 = 0 + T + 41.40 with T = 9 a2 - 0, so 2 a2 = 41.40,
    // a2 = 20.70 and T = 186.30; W2 ends with 2 worth 41.40, all that
    // entered. (It was 9 × 41.40 / 11 = 33.8727, the twin then booked
    // against itself at W2, which ended worth 7.5273: 33.8727 lost.)
    void twinBackToItsOwingCover()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        const proc::ConservationChecked checked;
        addCostItem(db, "A");
        transferOf(db, "DB1", "2026-03-04", 1, "A", "W2", "W1", 9);
        transferOf(db, "DB2", "2026-04-06", 2, "A", "W1", "W2", 9);
        postMonthly(db, "CR1", "2026-04-20", 3, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 2, Money::of(41.4))});
        QCOMPARE(solveRow(db, "DB2", "W1", "出库"), QStringLiteral("0.0000|0|0.0000|0.0000"));
        QCOMPARE(solveRow(db, "DB2-DB1", "W2", "出库").section('|', 0, 0), QStringLiteral("186.3000"));
        QCOMPARE(solveRow(db, "DB2-DB1", "W1", "入库").section('|', 0, 0), QStringLiteral("186.3000"));
        QCOMPARE(solveRow(db, "DB2-DB1-DB2", "W2", "入库").section('|', 0, 0), QStringLiteral("186.3000"));
        QCOMPARE(solveRow(db, "CR1", "W2", "入库"), QStringLiteral("41.4000|2|20.7000|41.4000"));
        QVERIFY(proc::itemValueBalance(db, "A", "2026-03-01", 2).holds());
        QCOMPARE(brokenRules(db, "A", 2), QStringList());
        QCOMPARE(differsFromRecompute(db), QStringList());
    }


    // A twin that comes when its pair holds nothing or owes follows the
    // goods it corrects to where they went, never with a transfer that
    // left after the pair had held nothing or owed since they came: that
    // one took other goods (the smallest cases of generated seeds 11308
    // and 11016; each went back to the cover's own warehouse and was
    // booked there against itself, lost).
    // "came owing": March: W3 buys 3 for 6.94; W2 sends W3 9 it does not
    // hold and gets 1 back; W1 sends W2 6 it does not hold (at 0): W2 ends
    // at -2 worth -0.1851 (A 0.09), W3 holds 11 worth 7.1251. April: W2
    // sends W1 4 at 0.09 (0.36); they cover 4 of the 6 W1 owes, which went
    // at 0, so 0.36 is booked against DBG004. Its twin comes to W2, which
    // owes; the 6 of DBG004 came while W2 owed (-8 to -2) and covered the
    // pieces DBG002 took to W3, where they are on hand: the twin goes on
    // to W3 (11 worth 7.4851 = 7.1251 + 0.36). It went with DBG005 (sent
    // at -2: none of those goods) back to W1 instead.
    // "went on before": March: W1 sends W3 6 it does not hold (at 0), W3
    // sends W2 9 (its 6 and 3 it owes). April: W2 sends W3 3; W3 buys 3
    // for 87.01 and sends W1 5. W1: 5 a1 = 5 a3; W3 (its 3 owed apart):
    // 6 a3 = 3 a2 + 87.01; W2 with the twins of both covers (3 a3 - 0 for
    // DBG002's pieces, 5 a1 - 0 for DBG001's, which went on with DBG002):
    // 9 a2 = 3 a3 + 5 a1. So a3 = a1 = 26.103, a2 = 23.2027: W1's cover
    // books 5 x 26.103 = 130.515 against DBG001 and its twin reaches W2
    // (6 worth 139.216), all that entered (87.01) with W3's -2 worth
    // -52.206. DBG005 left W3 with 3 on hand before it (the purchase's),
    // but W3 had gone below zero since DBG001's goods came.
    void twinFollowsOnlyRowsThatTookItsGoods_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, figures
        QTest::newRow("came owing")
            << "d8 W3 +3 for 6.94, d10 W2->W3 9, d18 W3->W2 1, d21 W1->W2 6, d36 W2->W1 4"
            << QStringList{"DBG005", "W1", "入库", "0.3600|-2|0.0900|0.3600", "DBG005-DBG004", "W1", "出库",
                           "0.3600|-2|0.0900|0.0000", "DBG005-DBG004-DBG002", "W3", "入库", "0.3600|11|0.6800|7.4851"};
        QTest::newRow("went on before")
            << "d5 W1->W3 6, d21 W3->W2 9, d34 W2->W3 3, d48 W3 +3 for 87.01, d48 W3->W1 5"
            << QStringList{"DBG005", "W1", "入库", "130.5150|-1|26.1000|130.5150", "DBG005-DBG001", "W1", "出库",
                           "130.5150|-1|26.1000|0.0000", "DBG005-DBG001-DBG002", "W2", "入库",
                           "130.5150|6|23.2000|139.2160"};
    }
    void twinFollowsOnlyRowsThatTookItsGoods() { solvedRowsKeepTheRules(); }

    // A twin whose goods are on hand nowhere, having covered what their
    // pair owed for a transfer whose goods in turn covered a sale, goes
    // along that chain of covers to the sale, whatever the warehouse where
    // it arrives holds (the smallest case of generated seed 15319: it was
    // booked against itself on W2's empty stock, lost). March: W1 sells 9
    // it does not hold; W2 sends it 9 it does not hold, buys 7 for 88.6901
    // and gets 2 back from W1: both at 88.6901 / 7 = 12.670014, the sale
    // 114.0301, W1 ends at -2 worth -25.34 (DBG004), W2 at 0. April: W1
    // buys 6 for 2.8211 (a1 = 0.470183) and covers the 2 it owed: 0.9404
    // for 25.34, -24.3996 booked against DBG004. Its twin comes to W2,
    // which holds nothing: DBG004's 2 came there owing and covered the
    // last 2 of DBG002, whose 9 came to W1 owing and covered the sale.
    // The twin goes on with DBG002 to W1, which holds 4, and is booked
    // there against XCG001: the sale 114.0301 - 24.3996 = 89.6305, W1 ends
    // at 4 worth 1.8807, and 89.6305 + 1.8807 = 88.6901 + 2.8211.
    void twinGoesAlongItsCoversToTheSale_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, figures
        QTest::newRow("two covers back to the sale")
            << "d1 W1 -9, d15 W2->W1 9, d22 W2 +7 for 88.6901, d23 W1->W2 2, d41 W1 +6 for 2.8211"
            << QStringList{"CRG005-DBG004", "W1", "出库", "-24.3996|4|0.4700|1.8807", "CRG005-DBG004", "W2", "入库",
                           "-24.3996|0|12.6700|0.0000", "CRG005-DBG004-DBG002", "W2", "出库",
                           "-24.3996|0|12.6700|0.0000", "CRG005-DBG004-DBG002", "W1", "入库",
                           "-24.3996|4|0.4700|1.8807", "CRG005-DBG002-XCG001", "W1", "出库",
                           "-24.3996|4|0.4700|1.8807"};
    }
    void twinGoesAlongItsCoversToTheSale() { solvedRowsKeepTheRules(); }

    // Twins that go round a ring of transfers keep the item's value: one
    // that would be booked against itself follows goods that went on to a
    // warehouse still holding them, or, where none did, stays on its
    // warehouse's balance (the smallest cases of generated seeds 11056,
    // 10094 and 9987), and one its sender's cover books is priced after
    // that sender, whatever the order of their warehouses (seed 11056, once
    // the first was mended).
    // "owes at the cover": March: W1 sends W2 8 it does not hold, buys 5
    // for 52.75 (a1 = 52.75 / 14 = 3.767857: DBG001 30.1429) and W3 sends
    // it 9 it does not hold (at 0); W2 sells 1. W1 holds 6 worth 22.6071,
    // W3 owes 9 worth 0. April: W1 sends its 6 to W3; they cover 6 of the
    // 9 W3 owes, which went at 0: 22.6071 is booked against DBG003. Its
    // twin comes to W1, which holds nothing: 3 of DBG003's 9 covered what
    // W1 owed for DBG001, 6 went back round to W3 with DBG005, which still
    // owes 3 to the month's end. It was booked there against itself,
    // 22.6071 gone. It now follows the goods of DBG001 to W2, which still
    // holds them: W2 ends at 7 worth 26.375 + 22.6071 = 48.9821, W3 at -3
    // worth 0, and 48.9821 + the sale's 3.7679 = 52.75, all that entered.
    // "owes after the cover": March: W2 sends W1 5 and W3 8 it does not
    // hold, W3 sends W1 2, W2 buys 9 for 9.63 (all at 1.07; W2 ends at -4
    // worth -4.28). April: W2 buys 1 for 5.23, W3 sends W1 4 and W2 its
    // last 2: W2's month from nothing, (5.23 + 2.14) / 3 = 2.456667; the
    // 3 pieces cover 3 of the 4 it owed, at 7.37 for 3.21: 4.16 against
    // DBG002, whose twin at W3 (nothing on hand) follows the goods W3 sent
    // on to W1 with DBG006, which still holds them, rather than back round
    // with DBG007 to W2: W1 ends at 11 worth 15.93, W2 at -1 worth -1.07,
    // the item 9.63 + 5.23 = 15.93 - 1.07.
    // "held at the cover": March: W1 buys 2 for 27.73 and sends W2 7
    // (97.055), ending at -5 worth -69.325. April: W2 sends the 7 back, W3
    // sends W1 8 it does not hold (at 0), W1 sends W2 9. W1's cover of
    // the 5 it owed (5 a1 - 69.325, against DBG002) comes back round with
    // W2's 7 onto W1's 2 on hand, a term of W1: they cannot take all of
    // it, the part below zero was booked against the twin itself and
    // lost. It stays on W1's balance: W2 16 a2 = 97.055 + 9 a1, W1 15 a1
    // = 7 a2 + (5 a1 - 69.325) - kept. The goods on hand at the twin are
    // the 2 left after the 5 that covered (at a1): 7 a2 - 5 a1 + (5 a1 -
    // 69.325) - kept. Solved without keeping any, a2 = 34.6625 / 9.7 =
    // 3.573454 and they are worth -44.310825: -44.3109 is kept, and
    // solved again a2 = 74.54231 / 9.7 = 7.684774, a1 = 2.877932 (they
    // are then worth 28.78, so nothing more is kept); the cover books
    // 5 a1 - 69.325 = -54.9353; W1 ends at 1 worth 2.8779 - 44.3109 =
    // -41.4330, W2 at 9 worth 69.1630: 27.73 in all. (The walk to the
    // twin had counted the 7 as all on hand, the 5 that covered among
    // them: it kept -66.4663, the 7 then worth 0 and the 2 left -32.66.)
    // "all the cover has came back round": March: W3 sends W1 9 it does
    // not hold (at 0). April: W1 sends them back and buys 1 for 1.00. The
    // 9 are all W3 receives: they cover the 9 it owed, which went at 0,
    // so its cover books 9 a3 against DBG001, and a3 = a1 (W3 from
    // nothing, 9 a3 = 9 a1). Its twin comes to W1 when W1 holds nothing
    // and went on with DBG002 back round to W3, which holds nothing after
    // them either: it was booked there against itself, 0.90 gone (W1
    // ended at 1 worth 0.10). It is a term of W1, whose month averaged its
    // goods: 10 a1 = 0 + 1.00 + 9 a1, so a1 = a3 = 1.00; the cover and its
    // twin 9.00, W1 ends at 1 worth 1.00, all that entered.
    // "owes when it comes, holds at the end": March: W1 sells 9 it does
    // not hold, W3 sends W1 8, W2 sends W3 7 and W1 sends W2 1, none of
    // them held (all at 0): W1 ends at -2, W2 at -6, W3 at -1. April: W3
    // sends W1 9 it does not hold (at 0); W2 buys 7 for 19.95 (2.85 each)
    // and covers the 6 it owed, which went at 0: 17.10 against DBG003,
    // whose twin goes with the goods on from W3 (owing) to W1, so 9 a1 =
    // 17.10, a1 = 1.90. W1's cover of the 2 it owed books 1.90 against
    // XCG001 and 1.90 against DBG004, whose twin comes to W2 while it
    // owes (-6): it was booked there against itself, 1.90 gone, then kept
    // on W2's balance (W2 ended at 1 worth 2.85 + 1.90 = 4.75, a piece
    // bought for 2.85 carrying the price of one a customer took). DBG004's
    // piece came to W2 owing and covered one of DBG003's, which came to W3
    // owing and covered one of DBG002's, which came to W1 owing and
    // covered the sale: the twin goes along those covers to XCG001. W2
    // ends at 1 worth 2.85, W1 at 7 worth 13.30, and 19.95 = 1.90 + 1.90
    // (the sale's) + 13.30 + 2.85.
    // "sender priced first": March: W3 sends W2 9 and W1 9 it does not
    // hold (at 0), W3 owing 18 worth 0. April: W1 sends W3 its 6, W3 buys
    // 6 for 145.99, W2 sends W3 8: the 20 cover the 18, at a3 = 31.885059
    // each, 9 a3 = 286.96553 against each of DBG003 and DBG004, the
    // rounding's rest giving DBG003 286.9656 and DBG004 286.9655. DBG003's
    // twin comes onto W2's 18, a term of W2 (9 a3), DBG004's goes round by
    // DBG006 back to W3. W2, priced before W3 had booked, took 286.9655 for
    // a twin row of 286.9656: its month was 0.0001 short (it ended at
    // 283.2843). It now takes what W3 booked and ends at 283.2844.
    // "rounding rest of the cover": a cover spreads what rounding leaves
    // over the rows it covers, and a
    // twin takes what the cover booked: its receiver is priced after it.
    // March: W3 (empty) sends 2 to W2 and 2 to W1 at 0; W1 buys 1 for
    // 12.50. April: W2 sends 8 and 9 to W3, W1 sends 6 to W2. W3's 4
    // owed are covered at its average a3 = 106.25 / 13 = 8.1730769: the
    // cover books 32.6923 over the two transfers, 16.3462 against the
    // one to W2 and 16.3461 against the one to W1, whose twin at W1
    // brings 16.3461. W1's 3 are worth 12.50 + 16.3461 = 28.8461
    // (exactly 12.50 + 2 a3 = 28.8461538), its 6 go at 57.6923 and it
    // ends at -3 worth -28.8462: 12.50 + 16.3461 - 57.6923. (Priced
    // before W3, W1 took the twin's term, 16.3462, and ended at
    // -28.8461 below its rows, a ten-thousandth that never entered.)
    void twinRoundARingKeepsItsValue_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, figures
        QTest::newRow("owes at the cover")
            << "d10 W1->W2 8, d15 W1 +5 for 52.75, d19 W3->W1 9, d21 W2 -1, d32 W1->W3 6"
            << QStringList{"DBG005", "W3", "入库", "22.6071|-3|3.7700|22.6071", "DBG005-DBG003", "W3", "出库",
                           "22.6071|-3|3.7700|0.0000", "DBG005-DBG003-DBG001", "W2", "入库",
                           "22.6071|7|7.0000|48.9821", "DBG005-DBG003-DBG005", "W3", "入库", "none"};
        QTest::newRow("owes after the cover")
            << "d1 W2->W1 5, d3 W2->W3 8, d8 W3->W1 2, d27 W2 +9 for 9.63, d38 W2 +1 for 5.23, d39 W3->W1 4, "
               "d56 W3->W2 2"
            << QStringList{"DBG007-DBG002", "W2", "出库", "4.1600|-1|2.4600|-1.0700", "DBG007-DBG002-DBG006", "W1",
                           "入库", "4.1600|11|1.4500|15.9300", "DBG007-DBG002-DBG007", "W2", "入库", "none"};
        QTest::newRow("held at the cover")
            << "d24 W1 +2 for 27.73, d29 W1->W2 7, d34 W2->W1 7, d37 W3->W1 8, d47 W1->W2 9"
            << QStringList{"DBG003-DBG002-DBG003", "W1", "入库", "-54.9353|2|2.8800|-38.5551", "DBG005", "W1", "出库",
                           "25.9014|1|2.8800|-41.4330", "DBG005", "W2", "入库", "25.9014|9|7.6800|69.1630"};
        QTest::newRow("rounding rest of the cover")
            << "d20 W3->W2 2, d21 W3->W1 2, d31 W1 +1 for 12.50, d34 W2->W3 8, d37 W2->W3 9, d47 W1->W2 6"
            << QStringList{"DBG004-DBG002", "W1", "入库", "16.3461|3|9.6200|28.8462", "DBG004-DBG001", "W2", "入库",
                           "16.3462|-6|7.2100|-43.2692", "DBG006", "W1", "出库", "57.6923|-3|9.6200|-28.8462",
                           "DBG005", "W3", "入库", "64.9038|13|8.1700|106.2500"};
        QTest::newRow("all the cover has came back round")
            << "d2 W3->W1 9, d32 W1->W3 9, d34 W1 +1 for 1.00"
            << QStringList{"DBG002", "W1", "出库", "9.0000|0|1.0000|0.0000", "DBG002-DBG001", "W1", "入库",
                           "9.0000|0|1.0000|0.0000", "CRG003", "W1", "入库", "1.0000|1|1.0000|1.0000", "DBG002-DBG001",
                           "W3", "出库", "9.0000|0|1.0000|0.0000", "DBG002-DBG001-DBG002", "W3", "入库", "none"};
        QTest::newRow("owes when it comes, holds at the end")
            << "d9 W1 -9, d23 W3->W1 8, d24 W2->W3 7, d29 W1->W2 1, d41 W3->W1 9, d43 W2 +7 for 19.95"
            << QStringList{"DBG005-DBG004", "W2", "入库", "1.9000|-6|2.8500|0.0000", "DBG005-DBG004-DBG003", "W2",
                           "出库", "1.9000|-6|2.8500|0.0000", "CRG006", "W2", "入库", "19.9500|1|2.8500|19.9500",
                           "CRG006-DBG003", "W2", "出库", "17.1000|1|2.8500|2.8500", "DBG005-XCG001", "W1", "出库",
                           "1.9000|7|1.9000|13.3000", "DBG005-DBG002-XCG001", "W1", "出库",
                           "1.9000|7|1.9000|13.3000", "DBG005-DBG004-DBG005-DBG004", "W2", "出库", "none"};
        QTest::newRow("sender priced first")
            << "d10 W1->W2 8, d15 W1 +5 for 52.75, d16 W3->W2 9, d19 W3->W1 9, d27 W2 +9 for 92.08, d32 W1->W3 6, "
               "d32 W3 +6 for 145.99, d39 W2->W3 8, d40 W3->W1 3"
            << QStringList{"DBG008-DBG003", "W3", "出库", "286.9656|2|31.8900|350.7356", "DBG008-DBG004", "W3", "出库",
                           "286.9655|2|31.8900|63.7701", "DBG008-DBG003", "W2", "入库",
                           "286.9656|18|15.7400|283.2844"};
    }
    void twinRoundARingKeepsItsValue() { solvedRowsKeepTheRules(); }

    // A twin whose covered pieces are more than its warehouse's month can
    // weigh beside the goods it takes from the system is no term of its
    // equation: it would hand on more value than its pieces hold, and the
    // month's value would be multiplied round the ring (the smallest cases
    // of generated seeds 13245 and 16459: amounts beyond what can be
    // recorded). It is booked at once where its goods went for good, else
    // it stays on its warehouse's balance.
    // "on the cover's goods": March: W1 sells 8, buys 2 for 37.61 and gets
    // 9 from W3, which holds none (at 0): a1 = 37.61 / 11 = 3.419091, the
    // sale 27.3527, W1 ends at 3 worth 10.2573, W3 at -9 worth 0. April:
    // W3 sends W1 5 more, W1 sends W3 7, which cover 7 of the 9 W3 owed:
    // a3 = a1 and 8 a1 = 10.2573 + 5 a3, so both 3.4191, the cover 7 x
    // 3.4191 = 23.9337 against DBG003. Its twin comes to W1 holding 1: 7
    // pieces on a month of 8 that takes 5 from W3 do not fit (as a term,
    // 8 a1 = 10.2573 + 12 a1, a1 = -2.56, and worse each round). The goods
    // it prices went for good with the March sale, which takes it: W1 ends
    // at 1 worth 3.4191, W3 at -7 worth -17.0955 (the 5 of April at a3,
    // the 2 still owed at 0); 27.3527 + 23.9337 + 3.4191 - 17.0955 = 37.61.
    // "on one piece": March: W3 buys 7 for 160.79; W1 sends W2 5 it does
    // not hold (at 0), W2 sends W3 4: a3 = 160.79 / 11 = 14.617273, W2
    // ends at 1 worth 0. April: W3 sends W1 9 (131.5555), W2 sends W1 4
    // at 0: W1's 13 cover the 5 it owed, a1 = 131.5555 / 13 = 10.119654,
    // the cover 5 a1 = 50.5983 against DBG002. Its twin comes to W2
    // holding 1 piece: a term of 5 would make W2's 4 sent to W1 worth 20
    // a1 (13 a1 = 131.5555 + 20 a1, a1 = -18.79, and worse each round). Booked
    // at once it would be booked against itself: it stays on W2's balance,
    // which ends at -3 worth 50.5983; W1 ends at 8 worth 80.9572, W3 at 2
    // worth 29.2345: 160.79 in all.
    void twinBeyondWhatItsWarehouseWeighs_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, figures
        QTest::newRow("on the cover's goods")
            << "d11 W1 -8, d23 W1 +2 for 37.61, d31 W3->W1 9, d33 W3->W1 5, d45 W1->W3 7"
            << QStringList{"DBG004", "W1", "入库", "17.0955|8|3.4200|27.3528", "DBG005", "W1", "出库",
                           "23.9337|1|3.4200|3.4191", "DBG005-DBG003", "W3", "出库", "23.9337|-7|3.4200|-17.0955",
                           "DBG005-DBG003-XCG001", "W1", "出库", "23.9337|1|3.4200|3.4191"};
        QTest::newRow("on one piece")
            << "d4 W3 +7 for 160.79, d10 W1->W2 5, d23 W2->W3 4, d33 W3->W1 9, d45 W2->W1 4"
            << QStringList{"DBG004", "W1", "入库", "131.5555|4|10.1200|91.0769", "DBG004-DBG002", "W1", "出库",
                           "50.5983|4|10.1200|40.4786", "DBG004-DBG002", "W2", "入库", "50.5983|1|0.0000|50.5983",
                           "DBG005", "W2", "出库", "0.0000|-3|0.0000|50.5983", "DBG005", "W1", "入库",
                           "0.0000|8|10.1200|80.9572"};
    }
    void twinBeyondWhatItsWarehouseWeighs() { solvedRowsKeepTheRules(); }

    // A month solved again with nothing changed writes the same figures
    // (solvedRowsKeepTheRules recomputes twice and compares), and so does
    // each solve of a posting's passes: what one solve booked and passed on
    // is no fixed input of the next (the smallest case of generated seed
    // 15170: W2's averages swung further each pass until the amounts went
    // beyond what can be recorded).
    // "split passed on": in April W1's twin DBG009-DBG004 (W3's cover of the
    // 2 pieces of DBG004, which went at 27.7113 each in March) is more than
    // W1's goods can take; the part they cannot take follows the goods of
    // DBG004's pieces: on by the March transfer DBG002 to W2, where it is
    // DBG009-DBG004-DBG002, taken by W2's March sale (DBG009-DBG002-XCG003,
    // which sorts before it: the part, last in the ledger's order, holds
    // W2's end). Read back at its stored amount, the part moved W2's
    // average, and with it the next solve's split: each pass stored a
    // larger one. It now enters every solve at nothing until the split
    // gives it its amount: the second pass writes what the first wrote.
    // Only that, and that the value holds, is checked here: no figure is
    // fixed. April's system weighs three twin terms that bring value with
    // no goods (3 a1 and 6 a3 at W2, 2 a3 at W1: W2 weighs 10 pieces of
    // terms against its 7), so it does not dilute although the check with
    // a little entering every warehouse passes; the averages that come out
    // (W1 45.61, W2 61.86) lie above every cost that entered (10.3101 and
    // 27.7113), and the month's bound, whose range takes in the unit held
    // after each row that sets a value, does not refuse them.
    // A twin that comes where its pair holds nothing and goes on with its
    // goods by a transfer back to its cover's warehouse, which holds goods
    // beyond those it covered with, is a term of the month of the warehouse
    // it came to where, come back on the cover's stock, it would be a term
    // of the cover's own average that the month's system cannot dilute
    // (the smallest case of generated seed 18278).
    // "round to the cover on stock": March: W3 sends W1 2 and 3 it does
    // not hold (at 0). April: W1 sends its 5 and 3 more back to W3 (DBG003),
    // W3 sends W1 6, W2 sends W1 2 and buys 1 for 18.0559. W3's cover of the
    // 5 it owed books 2 a3 and 3 a3 against DBG001 and DBG002; their twins
    // come to W1 at -3 and would go on by DBG003 back to W3, terms of its
    // own average there: 8 a3 = 8 a1 + 5 a3, i.e. 3 a3 = 8 a1, and with
    // W1's 13 a1 = 6 a3 + 2 a2 no answer above zero (booked off again and
    // again, the amounts went beyond what can be recorded). W1's month
    // averaged the 5 pieces they correct (its start): there they are terms,
    // 13 a1 = 5 a3 + 6 a3 + 2 a2, 8 a3 = 8 a1, a2 = 18.0559, so all three
    // are 18.0559. W1 sends 8 at 144.4472 and takes back 2 a3 = 36.1118,
    // 3 a3 = 54.1677, 6 a3 = 108.3354 and 2 a2 = 36.1118: it ends at 5
    // worth 90.2795; W3 at -3 worth -54.1677 (144.4472 - 36.1118 - 54.1677 -
    // 108.3354), W2 at -1 worth -18.0559; 90.2795 - 54.1677 - 18.0559 =
    // 18.0559, the receipt.
    void monthSolvedAgainWritesTheSame_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, figures
        QTest::newRow("split passed on")
            << "d6 W3->W2 9, d9 W1->W2 5, d10 W2 -8, d15 W3->W1 2, d30 W3 +3 for 83.1339, d34 W3 +5 for 51.5505, "
               "d35 W1->W2 1, d40 W3->W1 7, d45 W2->W3 3, d46 W2->W1 5"
            << QStringList{};
        QTest::newRow("round to the cover on stock")
            << "d1 W3->W1 2, d2 W3->W1 3, d32 W1->W3 8, d34 W3->W1 6, d45 W2->W1 2, d48 W2 +1 for 18.0559"
            << QStringList{"DBG003-DBG001", "W1", "入库", "36.1118|-3|18.0600|-54.1677", "DBG003-DBG002", "W1", "入库",
                           "54.1677|-3|18.0600|-54.1677", "DBG005", "W1", "入库", "36.1118|5|18.0600|90.2795", "DBG004",
                           "W3", "出库", "108.3354|-3|18.0600|-54.1677", "DBG003-DBG001-DBG003", "W3", "入库", "none"};
    }
    void monthSolvedAgainWritesTheSame() { solvedRowsKeepTheRules(); }

    // A warehouse that starts the month owing passes no rest on with its
    // last transfer (the smallest case of generated seed 13268: refused by
    // the monthly bound at W2). March: W1 buys 5 for 89.1019 (a1 =
    // 17.820375) and sends W2 9, W2 (owing the 2 it sent W3) buys 3 for
    // 31.5938: 12 a2 = 9 a1 + 31.5938, W2 ends at 10 worth 159.981 (16.00),
    // W1 at -4 worth -71.2815, W3 (sold 8) at -6. April: W1 sends W3 2,
    // W3 sends W1 5, W1 sends W2 3, none of them goods W1 or W3 hold: they
    // take nothing from outside and go at their last unit costs, 17.82 and
    // 16.00 (DBG006 35.64, DBG007 80.00). The 5 cover W1's 4 owed at 17.82:
    // -0.0015 against DBG004, its twin to W2, which holds DBG004's pieces.
    // DBG008 goes at 17.82: 53.46. W2: 13 a2 = 159.981 - 0.0015 + 53.46 =
    // 213.4395, 16.42 (within 15.99795 and 17.82); W1 ends at -4 worth
    // -106.9215 + 80 - 0.0015 - 53.46 = -80.38. DBG008 took W1's month's
    // rest as if W1 ended it at nothing: 80 - 35.64 = 44.36 for 3 pieces
    // (14.7867 a piece, below all that entered: W2's average 15.7184 and
    // W1's line both out of their bounds).
    void owingSidePassesNoRest_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, figures
        QTest::newRow("sent on while owing")
            << "d7 W1 +5 for 89.1019, d8 W3 -8, d9 W2->W3 2, d15 W1->W2 9, d30 W2 +3 for 31.5938, d47 W1->W3 2, "
               "d48 W3->W1 5, d53 W1->W2 3"
            << QStringList{"DBG006", "W1", "出库", "35.6400|-6|17.8200|-106.9215", "DBG007-DBG004", "W1", "出库",
                           "-0.0015|-1|17.8200|-26.9200", "DBG007-DBG004", "W2", "入库", "-0.0015|10|16.4200|164.1842",
                           "DBG008", "W1", "出库", "53.4600|-4|17.8200|-80.3800", "DBG008", "W2", "入库",
                           "53.4600|13|16.4200|213.4395"};
    }
    void owingSidePassesNoRest() { solvedRowsKeepTheRules(); }

    // Value that still goes round the warehouses after the recompute's
    // last pass (generated seeds: rings of transfers through stock below
    // zero that the passes do not settle) is never committed off: each
    // posting leaves the item's value held, or is refused for the item with
    // nothing of it stored. (Such an item used to be left stale, and its
    // rows were committed unjudged: 9.1880 and 0.4648 off.)
    void valueGoingRoundIsNeverCommittedOff_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("seed 9875") << "d1 W1 -1, d7 W3->W1 4, d7 W1->W2 2, d31 W1 -3, d31 W1 +3 for 11.7667, d36 W1->W3 "
                                      "7, d38 W2->W3 3, d39 W2->W1 2";
        QTest::newRow("seed 17694") << "d9 W3 +3 for 78.4864, d12 W3->W1 2, d15 W2 +8 for 61.6806, d18 W1->W2 8, d30 "
                                       "W2->W3 9, d35 W2->W1 4, d38 W1 +4 for 11.2068";
    }
    void valueGoingRoundIsNeverCommittedOff()
    {
        QFETCH(QString, steps);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        const proc::ConservationChecked checked;
        addCostItem(db, "A");
        db.exec("UPDATE ComputeTable SET ComputeDate = '9999-12-31 23:59:59'");
        const QList<SolveStep> all = stepsOf(steps);
        const auto held = [&db] { return proc::itemValueBalance(db, "A", "2026-03-01", 2); };
        for (qsizetype n = 1; n <= all.size(); ++n) {
            const QString before = test::tableRows(db, "ItemMoveTable").join('\n');
            try {
                runSolveSteps(db, all.mid(0, n), n - 1);
            } catch (const std::exception &e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("不守恒")), e.what());
                QCOMPARE(test::tableRows(db, "ItemMoveTable").join('\n'), before);
            }
            QVERIFY2(held().holds(), qPrintable(QStringLiteral("after %1 steps: off by %2")
                                                    .arg(n)
                                                    .arg(held().imbalance().toString(4))));
        }
    }

    // Generated sequences of receipts, sales (below zero allowed) and
    // transfers both ways between three warehouses over two months: after
    // each, every rule of brokenRules holds, the ledger and cost rows are
    // what a recompute of every month gives, and a second recompute
    // writes the same ledger as the first. KELVO_SOLVE_SEQUENCES sets
    // how many (200 by default), KELVO_SOLVE_FIRST the first seed (9301 by
    // default; to run one seed again).
    void generatedSequencesKeepTheRules()
    {
        const int count = qEnvironmentVariableIntValue("KELVO_SOLVE_SEQUENCES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_SOLVE_SEQUENCES")
                              : 200;
        const quint32 first = qEnvironmentVariableIsSet("KELVO_SOLVE_FIRST")
                                  ? quint32(qEnvironmentVariableIntValue("KELVO_SOLVE_FIRST"))
                                  : 9301u;
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed(db);
        addCostItem(db, "A");
        const auto failure = [&](const QList<SolveStep> &steps) {
            db.exec("DELETE FROM ItemMoveTable");
            db.exec("DELETE FROM StocksTable");
            db.exec("DELETE FROM StockinUnitPriceTable");
            db.exec("UPDATE ComputeTable SET ComputeDate = '9999-12-31 23:59:59'");
            QString why;
            try {
                runSolveSteps(db, steps);
                const QStringList broken = brokenRules(db, "A", 2);
                if (!broken.isEmpty())
                    why = broken.join("; ");
                else if (const QStringList d = differsFromRecompute(db); !d.isEmpty())
                    why = "differs from a recompute: " + d.join("; ");
                else if (const QStringList again = differsWhenSolvedAgain(db); !again.isEmpty())
                    why = "solved again: " + again.join("; ");
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
            }
            return why;
        };
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            QList<SolveStep> steps = solveSteps(seed);
            QString why = failure(steps);
            if (why.isEmpty())
                continue;
            test::dropWhileFailing(steps, why, failure);
            QFAIL(qPrintable(QStringLiteral("seed %1: %2 after %3").arg(seed).arg(why, test::stepsText(steps))));
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestMonthlySolve)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_monthlysolve.moc"
