#pragma once
// What the stock posting tests share: documents and lines as the cases
// write them, the ledger and stock read back, the hand-worked costs and
// ledger orders, and workstations of their own connections.
#include "core/stockledger.h"
#include "core/stockposting.h"
#include "db/admin.h"
#include "db/costing.h"
#include "db/database.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"
#include "workstationsoak.h"

#include <QtTest>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>

namespace kelvo::stockpostingtest {

using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

inline void addItem(db::Database &db, const QString &no, double fixedCost = 0, const QString &service = QStringLiteral("否"),
             const QString &unit1 = QStringLiteral("箱"), double relation = 12)
{
    test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, ItemService) "
            "VALUES (:n, :n, '个', :u1, :r, :f, :s)",
            {{"n", no}, {"u1", unit1}, {"r", relation}, {"f", fixedCost}, {"s", service}});
}

inline PostingOptions options(int costType, bool zeroStock = false)
{
    PostingOptions o;
    o.costType = costType;
    o.zeroStock = zeroStock;
    o.unitPriceDecimals = 4;
    return o;
}

// A posting refused for its cost: goods on hand left worth less than zero,
// or a line beyond what its goods cost.
inline bool isCostRefusal(const QString &message)
{
    return message.contains(QStringLiteral("成本金额小于零")) || message.contains(QStringLiteral("超出其入库成本的范围")) ||
           message.contains(QStringLiteral("超出其进货成本的范围"));
}

inline StockDocument doc(const QString &no, const QString &date, int second = 0)
{
    StockDocument d;
    d.number = no;
    d.date = QDate::fromString(date, "yyyy-MM-dd");
    d.createTime = QDateTime(d.date, QTime(9, 0).addSecs(second));
    return d;
}

inline StockLine line(MoveKind kind, const QString &wh, const QString &item, double qty, double price, int itm = 1,
               const QString &unit = QStringLiteral("个"))
{
    StockLine l;
    l.kind = kind;
    l.itm = itm;
    l.warehouseNo = wh;
    l.itemNo = item;
    l.unit = unit;
    l.quantity = qty;
    l.unitPrice = price;
    l.amount = Money::of(qty * price);
    return l;
}

// Runs one posting in its own transaction; rolls back and rethrows on a refusal.
inline void inTransaction(db::Database &db, const std::function<void()> &work)
{
    db::Transaction t(db);
    work();
    t.commit();
}

inline double stock(db::Database &db, const QString &wh, const QString &item)
{
    return db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = :w AND ItemNo = :i",
                     {{"w", wh}, {"i", item}})
        .toDouble();
}

struct Row {
    double outUnit, outPrice, balQty, balUnit, balPrice;
};

inline Row ledgerRow(db::Database &db, const QString &no, const QString &wh, int itm = 1)
{
    QSqlQuery q = db.exec("SELECT ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                          "ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable "
                          "WHERE RelationNo = :n AND WarehouseNo = :w AND Itm = :i",
                          {{"n", no}, {"w", wh}, {"i", itm}});
    if (!q.next())
        return {NAN, NAN, NAN, NAN, NAN};
    return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
            q.value(4).toDouble()};
}

inline bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The posting number of a document's ledger rows.
inline qint64 postNoOf(db::Database &db, const QString &no)
{
    return db.scalar("SELECT MAX(ItemMovePostNo) FROM ItemMoveTable WHERE RelationNo = :n", {{"n", no}}).toLongLong();
}

// Items A and B, 10 of each received into W1 on 2026-03-01 at 10.
inline void openTenAAndB(db::Database &db)
{
    addItem(db, "A");
    addItem(db, "B");
    inTransaction(db, [&] {
        StockPosting(db, options(1)).audit(doc("OPEN", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10),
                                                                        line(MoveKind::PurchaseReceipt, "W1", "B", 10, 10, 2)});
    });
}

// Every ledger row, by document, warehouse and line.
inline QStringList ledgerRows(db::Database &db) { return test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, Itm"); }

// The ledger as a recomputation of every cost from the beginning leaves it.
inline QStringList ledgerRecomputedInFull(db::Database &db, int costType)
{
    test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
    proc::RunCostProcedure(db, costType);
    return ledgerRows(db);
}

// The twins of covers (入库 成本调整 numbered "<covering>-<corrected>") that
// no 出库 成本调整 row of the same number books: each one is value made
// from nothing in the pair that holds it.
inline int twinsWithoutTheirRow(db::Database &db)
{
    return db.scalar("SELECT COUNT(*) FROM ItemMoveTable t WHERE t.MoveType = :i AND t.MoveCase = :c AND "
                     "t.RelationNo LIKE '%-%' AND NOT EXISTS (SELECT 1 FROM ItemMoveTable s WHERE "
                     "s.RelationNo = t.RelationNo AND s.MoveType = :o AND s.MoveCase = :c)",
                     {{"i", QStringLiteral("入库")}, {"o", QStringLiteral("出库")}, {"c", QStringLiteral("成本调整")}})
        .toInt();
}

// Items A and B, and 5 A received into W1 on 2026-01-05 at 10.
inline void fiveAInStock(db::Database &db, bool zeroStock)
{
    addItem(db, "A");
    addItem(db, "B");
    inTransaction(db, [&] {
        StockPosting(db, options(1, zeroStock))
            .audit(doc("CR1", "2026-01-05"), {line(MoveKind::PurchaseReceipt, "W1", "A", 5, 10)});
    });
}

// ---- Costing cases ----------------------------------------------------------

struct Op {
    const char *no;
    const char *date;
    MoveKind kind;
    const char *wh;
    double qty;
    double price;
    const char *toWh = nullptr;  // transfers: receiving warehouse
};

struct Expect {
    const char *no;
    const char *wh;
    double outUnit, outPrice, balQty, balPrice;
};

struct CostCase {
    const char *name;
    int costType;
    std::vector<Op> ops;
    std::vector<Expect> expect;
    double areaUnitPrice;  // cost row of item A in W1 at the end: the ledger's closing average (-1: not checked)
};

inline const std::vector<CostCase> &costCases()
{
    static const std::vector<CostCase> cases = {
        // 10 @ 10 and 30 @ 14 average 13 by quantity (a plain mean of the two prices would say 12).
        {"moving: receipts at two prices",
         1,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"CR2", "2026-01-06", MoveKind::PurchaseReceipt, "W1", 30, 14},
          {"XC1", "2026-01-07", MoveKind::SalesDelivery, "W1", 5, 99}},
         {{"CR2", "W1", 0, 0, 40, 520}, {"XC1", "W1", 13, 65, 35, 455}},
         13},
        // 20 @ 13 after two receipts; returning 10 @ 16 leaves 10 worth 100.
        {"moving: purchase return at its own price",
         1,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"CR2", "2026-01-06", MoveKind::PurchaseReceipt, "W1", 10, 16},
          {"CT1", "2026-01-07", MoveKind::PurchaseReturn, "W1", 10, 16},
          {"XC1", "2026-01-08", MoveKind::SalesDelivery, "W1", 4, 50}},
         {{"CT1", "W1", 0, 0, 10, 100}, {"XC1", "W1", 10, 40, 6, 60}},
         10},
        // A sales return comes back at the current unit cost.
        {"moving: sales return",
         1,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"XC1", "2026-01-06", MoveKind::SalesDelivery, "W1", 6, 50},
          {"ST1", "2026-01-07", MoveKind::SalesReturn, "W1", 2, 50}},
         {{"XC1", "W1", 10, 60, 4, 40}, {"ST1", "W1", 10, -20, 6, 60}},
         10},
        // The issuing warehouse's average leaves with the transfer; the
        // receiving warehouse takes the transfer's amount.
        {"moving: transfer between warehouses",
         1,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"CR2", "2026-01-06", MoveKind::PurchaseReceipt, "W1", 10, 20},
          {"DB1", "2026-01-07", MoveKind::TransferOut, "W1", 4, 15, "W2"},
          {"XC1", "2026-01-08", MoveKind::SalesDelivery, "W2", 1, 50}},
         {{"DB1", "W1", 15, 60, 16, 240}, {"DB1", "W2", 0, 0, 4, 60}, {"XC1", "W2", 15, 15, 3, 45}},
         15},
        // A receipt dated before rows already posted is recomputed in date order.
        {"moving: back-dated receipt",
         1,
         {{"CR1", "2026-01-10", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"XC1", "2026-01-12", MoveKind::SalesDelivery, "W1", 5, 50},
          {"CR0", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 20}},
         {{"CR0", "W1", 0, 0, 10, 200}, {"CR1", "W1", 0, 0, 20, 300}, {"XC1", "W1", 15, 75, 15, 225}},
         15},
        // Issued before anything came in: no cost then. The receipt covers
        // the 5 owed first, at its 12: the delivery takes 60 as an
        // adjustment after the receipt, and the 5 left are worth what they
        // cost, 60 (not the 120 received, 24 a piece).
        {"moving: receipt after negative stock",
         1,
         {{"XC1", "2026-01-05", MoveKind::SalesDelivery, "W1", 5, 50},
          {"CR1", "2026-01-06", MoveKind::PurchaseReceipt, "W1", 10, 12}},
         {{"XC1", "W1", 0, 0, -5, 0}, {"CR1", "W1", 0, 0, 5, 120}, {"CR1-XC1", "W1", 0, 60, 5, 60}},
         12},
        {"moving: cost adjustment revalues what is on hand",
         1,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"CB1", "2026-01-06", MoveKind::CostAdjustment, "W1", 0, 20},
          {"XC1", "2026-01-07", MoveKind::SalesDelivery, "W1", 5, 50}},
         {{"CB1", "W1", 0, 0, 10, 120}, {"XC1", "W1", 12, 60, 5, 60}},
         12},
        // January averages 240 / 20 = 12 for every issue of the month, also
        // the one before the second receipt, and every balance of the month
        // is worth its quantity × 12 (5 after it: 60); February starts from
        // 15 worth 180.
        {"monthly: month boundary",
         2,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"XC1", "2026-01-10", MoveKind::SalesDelivery, "W1", 5, 50},
          {"CR2", "2026-01-20", MoveKind::PurchaseReceipt, "W1", 10, 14},
          {"CR3", "2026-02-03", MoveKind::PurchaseReceipt, "W1", 5, 20},
          {"XC2", "2026-02-15", MoveKind::SalesDelivery, "W1", 10, 50}},
         {{"XC1", "W1", 12, 60, 5, 60}, {"CR2", "W1", 0, 0, 15, 180}, {"CR3", "W1", 0, 0, 20, 280},
          {"XC2", "W1", 14, 140, 10, 140}},
         -1},
        // One price a month: a stock emptied on the 6th and filled again on
        // the 20th keeps January's average 240 / 20 = 12 for both issues; the
        // empty stock after the first is worth 0, and the month ends with 5
        // worth 60.
        {"monthly: stock emptied and filled again inside the month",
         2,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"XC1", "2026-01-06", MoveKind::SalesDelivery, "W1", 10, 50},
          {"CR2", "2026-01-20", MoveKind::PurchaseReceipt, "W1", 10, 14},
          {"XC2", "2026-01-25", MoveKind::SalesDelivery, "W1", 5, 50}},
         {{"XC1", "W1", 12, 120, 0, 0}, {"CR2", "W1", 0, 0, 10, 120}, {"XC2", "W1", 12, 60, 5, 60}},
         -1},
        // A month that ends empty: both issues at 109.99 / 13 = 8.460769...
        // (A 8.46), each to the ten-thousandth: 84.6077 and 25.3823, which
        // add up to what came in, so nothing stays on the empty stock.
        {"monthly: a month that ends empty",
         2,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"XC1", "2026-01-06", MoveKind::SalesDelivery, "W1", 10, 50},
          {"CR2", "2026-01-20", MoveKind::PurchaseReceipt, "W1", 3, 3.33},
          {"XC2", "2026-01-25", MoveKind::SalesDelivery, "W1", 3, 50}},
         {{"XC1", "W1", 8.46, 84.6077, 0, 0}, {"XC2", "W1", 8.46, 25.3823, 0, 0}},
         -1},
        // Two warehouses transferring to each other in one month, solved
        // together: 4 a1 = 9.99 + a2 and 4 a2 = 15 + a1 give a1 = 3.664
        // (A 3.66) and a2 = 4.666 (A 4.67). Each transfer leaves at its
        // quantity × a and is received at exactly that; every row is at its
        // warehouse's exact average, so nothing is left over: W1 14.656 =
        // 3.664 + 3.664 + 2 × 3.664, W2 18.664 = 4.666 + 3 × 4.666.
        {"monthly: transfers to each other never take the rounding rest",
         2,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 3, 3.33},
          {"CR2", "2026-01-05", MoveKind::PurchaseReceipt, "W2", 3, 5},
          {"DB1", "2026-01-10", MoveKind::TransferOut, "W1", 1, 0, "W2"},
          {"DB2", "2026-01-12", MoveKind::TransferOut, "W2", 1, 0, "W1"},
          {"XC1", "2026-01-20", MoveKind::SalesDelivery, "W1", 1, 50}},
         {{"DB1", "W1", 3.66, 3.664, 2, 7.328}, {"XC1", "W1", 3.66, 3.664, 2, 7.328}, {"DB2", "W2", 4.67, 4.666, 3, 13.998}},
         -1},
        // Fixed cost 9: deliveries cost the item's fixed cost, other issues
        // their own price; balances are valued at the fixed cost.
        {"fixed cost",
         3,
         {{"CR1", "2026-01-05", MoveKind::PurchaseReceipt, "W1", 10, 10},
          {"XC1", "2026-01-06", MoveKind::SalesDelivery, "W1", 4, 50},
          {"CK1", "2026-01-07", MoveKind::OtherOut, "W1", 2, 11}},
         {{"XC1", "W1", 9, 36, 6, 54}, {"CK1", "W1", 11, 22, 4, 36}},
         10},
    };
    return cases;
}

inline void runOp(db::Database &db, int costType, const Op &op, int second)
{
    StockDocument d = doc(op.no, op.date, second);
    QList<StockLine> lines;
    if (op.kind == MoveKind::TransferOut) {
        lines << line(MoveKind::TransferOut, op.wh, "A", op.qty, op.price);
        lines << line(MoveKind::TransferIn, op.toWh, "A", op.qty, op.price);
    } else {
        StockLine l = line(op.kind, op.wh, "A", op.qty, op.price);
        if (op.kind == MoveKind::CostAdjustment)
            l.amount = Money::of(op.price);
        lines << l;
    }
    inTransaction(db, [&] { StockPosting(db, options(costType)).audit(d, lines); });
}


// ---- Several workstations ----------------------------------------------------

// Runs `body` in a thread of its own with its own connection (another
// workstation); the connection is made and closed in that thread.
inline QThread *workstation(const test::TestDatabase &t, const std::function<void(db::Database &)> &body)
{
    return QThread::create([&t, body] {
        auto db = t.connectAgain();
        body(*db);
    });
}

// A workstation that audits one document in a document transaction (run
// again after a deadlock or a serialization failure); what stops it is
// added to `errors`, to be read once it is done.
inline QThread *postingWorkstation(const test::TestDatabase &t, const PostingOptions &o, const StockDocument &d,
                            const QList<StockLine> &lines, QStringList &errors)
{
    return workstation(t, [o, d, lines, &errors](db::Database &mine) {
        try {
            runDocumentTransaction(mine, [&] { StockPosting(mine, o).audit(d, lines); });
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
    });
}

// Whatever fails in the test, the transactions left open on `held` are
// rolled back and the other workstation is waited for.
inline auto letGoAtEnd(QThread &other, const QList<db::Database *> &held)
{
    return qScopeGuard([&other, held] {
        for (db::Database *d : held) {
            if (d->inTransaction())
                d->rollback();
        }
        other.wait(test::kWorkWaitMs);
    });
}

// Every pair's stock equals the sum of its ledger; returns the pairs that do not.
inline QStringList stockAgainstLedger(db::Database &db)
{
    QStringList wrong;
    QSqlQuery q = db.exec("SELECT s.WarehouseNo, s.ItemNo, s.StocksQuantity, "
                          "COALESCE((SELECT SUM(m.ItemMoveInQuantity - m.ItemMoveOutQuantity) FROM ItemMoveTable m "
                          "WHERE m.WarehouseNo = s.WarehouseNo AND m.ItemNo = s.ItemNo), 0) FROM StocksTable s");
    while (q.next())
        if (!near(q.value(2).toDouble(), q.value(3).toDouble()))
            wrong << q.value(0).toString() + "/" + q.value(1).toString();
    return wrong;
}

// Every cost row against the moving average of the ledger as it stands,
// computed again from its first row; returns the pairs that differ.
inline QStringList costRowsAgainstLedger(db::Database &db)
{
    QList<std::tuple<QString, QString, double, double>> rows;
    QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, AreaUnitPrice, NearInUnitPrice FROM StockinUnitPriceTable");
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()});
    q.finish();
    QStringList wrong;
    for (const auto &[wh, item, area, nearIn] : rows) {
        const auto a = proc::GetAverPrice(db, wh, item);
        const double ea = a ? a->AreaPrice : 0.0, en = a ? a->NearPrice : 0.0;
        if (std::fabs(area - ea) > 1e-6 * std::max(1.0, std::fabs(ea)) || !near(nearIn, en))
            wrong << QString("%1/%2: %3/%4, ledger %5/%6").arg(wh, item).arg(area).arg(nearIn).arg(ea).arg(en);
    }
    return wrong;
}

// ---- The ledger order --------------------------------------------------------

struct OrderLine {
    MoveKind kind;
    double qty, price;
};
struct OrderDoc {
    const char *no, *date;
    int second;
    std::vector<OrderLine> lines;  // item A in W1, line positions 1, 2, ...
};
struct OrderCase {
    const char *name;
    std::vector<OrderDoc> docs;
    const char *issueNo;  // the document whose first line is a delivery
    double issueCost;     // unit cost it leaves at
    double closingQty, closingUnit;
};

// Worked by hand with the moving average.
inline const std::vector<OrderCase> &orderCases()
{
    static const std::vector<OrderCase> cases = {
        // 10 @ 20 (5th), 10 @ 10 (10th) make 20 @ 15; 5 leave on the 12th
        // at 15: 15 @ 15.
        {"receipt dated back",
         {{"CR1", "2026-01-10", 0, {{MoveKind::PurchaseReceipt, 10, 10}}},
          {"XC1", "2026-01-12", 0, {{MoveKind::SalesDelivery, 5, 50}}},
          {"CR0", "2026-01-05", 0, {{MoveKind::PurchaseReceipt, 10, 20}}}},
         "XC1",
         15,
         15,
         15},
        // One document, one entry time: line 1 issues 5 of 10 @ 10 at 10,
        // line 2 brings 5 @ 20: 10 @ 15.
        {"issue, then receipt, at one time",
         {{"CR1", "2026-01-05", 0, {{MoveKind::PurchaseReceipt, 10, 10}}},
          {"MX1", "2026-01-06", 0, {{MoveKind::SalesDelivery, 5, 50}, {MoveKind::OtherIn, 5, 20}}}},
         "MX1",
         10,
         10,
         15},
        // The other way round: 15 @ 40/3 first, and 5 leave at 40/3.
        {"receipt, then issue, at one time",
         {{"CR1", "2026-01-05", 0, {{MoveKind::PurchaseReceipt, 10, 10}}},
          {"MX1", "2026-01-06", 0, {{MoveKind::OtherIn, 5, 20}, {MoveKind::SalesDelivery, 5, 50}}}},
         "MX1",
         40.0 / 3,
         10,
         40.0 / 3},
        // Two documents entered in one second stand in the order they were
        // posted, whatever their numbers: 4 of 10 @ 2 leave at 2, 6 @ 2 stay.
        {"receipt, then a delivery numbered before it, in one second",
         {{"RK1", "2026-01-10", 0, {{MoveKind::OtherIn, 10, 2}}},
          {"DB1", "2026-01-10", 0, {{MoveKind::SalesDelivery, 4, 50}}}},
         "DB1",
         2,
         6,
         2},
        {"receipt, then a delivery numbered after it, in one second",
         {{"DB1", "2026-01-10", 0, {{MoveKind::OtherIn, 10, 2}}},
          {"RK1", "2026-01-10", 0, {{MoveKind::SalesDelivery, 4, 50}}}},
         "RK1",
         2,
         6,
         2},
        // An earlier entry second goes first whatever the numbers: the
        // delivery entered a second before the receipt leaves at 0; the
        // receipt covers its 4 first (8 booked against it), and the 6 left
        // stay at 2.
        {"delivery entered a second before a receipt numbered before it",
         {{"RK1", "2026-01-10", 1, {{MoveKind::OtherIn, 10, 2}}},
          {"XC1", "2026-01-10", 0, {{MoveKind::SalesDelivery, 4, 50}}}},
         "XC1",
         0,
         6,
         2},
    };
    return cases;
}

// Posts a case's documents on a database with item A and checks the ledger,
// the cost row and the proposals; returns what differs.
inline QStringList runOrderCase(db::Database &db, const OrderCase &c)
{
    for (const char *table : {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"})
        test::seedExec(db, QString("DELETE FROM ") + table);
    for (const OrderDoc &od : c.docs) {
        QList<StockLine> lines;
        int itm = 0;
        for (const OrderLine &l : od.lines)
            lines << line(l.kind, "W1", "A", l.qty, l.price, ++itm);
        runDocumentTransaction(db, [&] { StockPosting(db, options(1)).audit(doc(od.no, od.date, od.second), lines); });
    }
    QStringList wrong;
    const double issued = db.scalar("SELECT ItemMoveOutUnitPrice FROM ItemMoveTable WHERE RelationNo = :n "
                                    "AND MoveType = '出库'",
                                    {{"n", c.issueNo}})
                              .toDouble();
    if (!near(issued, c.issueCost))
        wrong << QString("issue cost %1").arg(issued, 0, 'f', 6);
    const proc::LedgerTail tail = proc::PairRows(db).tails({{"W1", "A"}}).value(0);
    if (!near(tail.qty, c.closingQty) || !near(tail.unit, c.closingUnit))
        wrong << QString("closing %1 @ %2").arg(tail.qty).arg(tail.unit, 0, 'f', 6);
    const double area = db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble();
    if (!near(area, c.closingUnit))
        wrong << QString("AreaUnitPrice %1").arg(area, 0, 'f', 6);
    if (!near(proc::GetCostPrice(db, "W1", "A", "个", 1), c.closingUnit))
        wrong << "GetCostPrice";
    if (!near(proc::GetAverPrice(db, "W1", "A")->AreaPrice, c.closingUnit))
        wrong << "GetAverPrice";
    // A full recomputation finds nothing to change.
    QStringList before = test::tableRows(db, "ItemMoveTable", "RelationNo, Itm");
    test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
    proc::RunCostProcedure(db, 1);
    if (test::tableRows(db, "ItemMoveTable", "RelationNo, Itm") != before)
        wrong << "recomputation differs";
    return wrong;
}

}  // namespace kelvo::stockpostingtest
