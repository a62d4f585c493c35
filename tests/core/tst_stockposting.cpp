// KELVO_DB_TEST
// Stock posting: the ledger, stock and cost rows an audit writes and its
// cancel-audit takes back, the costs each cost method computes, and the
// refusals.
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

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

namespace {

void addItem(db::Database &db, const QString &no, double fixedCost = 0, const QString &service = QStringLiteral("否"),
             const QString &unit1 = QStringLiteral("箱"), double relation = 12)
{
    test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, ItemService) "
            "VALUES (:n, :n, '个', :u1, :r, :f, :s)",
            {{"n", no}, {"u1", unit1}, {"r", relation}, {"f", fixedCost}, {"s", service}});
}

PostingOptions options(int costType, bool zeroStock = false)
{
    PostingOptions o;
    o.costType = costType;
    o.zeroStock = zeroStock;
    o.unitPriceDecimals = 4;
    return o;
}

// A posting refused for its cost: goods on hand left worth less than zero,
// or a line beyond what its goods cost.
bool isCostRefusal(const QString &message)
{
    return message.contains(QStringLiteral("成本金额小于零")) || message.contains(QStringLiteral("超出其入库成本的范围")) ||
           message.contains(QStringLiteral("超出其进货成本的范围"));
}

StockDocument doc(const QString &no, const QString &date, int second = 0)
{
    StockDocument d;
    d.number = no;
    d.date = QDate::fromString(date, "yyyy-MM-dd");
    d.createTime = QDateTime(d.date, QTime(9, 0).addSecs(second));
    return d;
}

StockLine line(MoveKind kind, const QString &wh, const QString &item, double qty, double price, int itm = 1,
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
void inTransaction(db::Database &db, const std::function<void()> &work)
{
    db::Transaction t(db);
    work();
    t.commit();
}

double stock(db::Database &db, const QString &wh, const QString &item)
{
    return db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = :w AND ItemNo = :i",
                     {{"w", wh}, {"i", item}})
        .toDouble();
}

struct Row {
    double outUnit, outPrice, balQty, balUnit, balPrice;
};

Row ledgerRow(db::Database &db, const QString &no, const QString &wh, int itm = 1)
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

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The posting number of a document's ledger rows.
qint64 postNoOf(db::Database &db, const QString &no)
{
    return db.scalar("SELECT MAX(ItemMovePostNo) FROM ItemMoveTable WHERE RelationNo = :n", {{"n", no}}).toLongLong();
}

// Items A and B, 10 of each received into W1 on 2026-03-01 at 10.
void openTenAAndB(db::Database &db)
{
    addItem(db, "A");
    addItem(db, "B");
    inTransaction(db, [&] {
        StockPosting(db, options(1)).audit(doc("OPEN", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10),
                                                                        line(MoveKind::PurchaseReceipt, "W1", "B", 10, 10, 2)});
    });
}

// Every ledger row, by document, warehouse and line.
QStringList ledgerRows(db::Database &db) { return test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, Itm"); }

// The ledger as a recomputation of every cost from the beginning leaves it.
QStringList ledgerRecomputedInFull(db::Database &db, int costType)
{
    test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
    proc::RunCostProcedure(db, costType);
    return ledgerRows(db);
}

// The twins of covers (入库 成本调整 numbered "<covering>-<corrected>") that
// no 出库 成本调整 row of the same number books: each one is value made
// from nothing in the pair that holds it.
int twinsWithoutTheirRow(db::Database &db)
{
    return db.scalar("SELECT COUNT(*) FROM ItemMoveTable t WHERE t.MoveType = :i AND t.MoveCase = :c AND "
                     "t.RelationNo LIKE '%-%' AND NOT EXISTS (SELECT 1 FROM ItemMoveTable s WHERE "
                     "s.RelationNo = t.RelationNo AND s.MoveType = :o AND s.MoveCase = :c)",
                     {{"i", QStringLiteral("入库")}, {"o", QStringLiteral("出库")}, {"c", QStringLiteral("成本调整")}})
        .toInt();
}

// Items A and B, and 5 A received into W1 on 2026-01-05 at 10.
void fiveAInStock(db::Database &db, bool zeroStock)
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

const std::vector<CostCase> &costCases()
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

void runOp(db::Database &db, int costType, const Op &op, int second)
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
QThread *workstation(const test::TestDatabase &t, const std::function<void(db::Database &)> &body)
{
    return QThread::create([&t, body] {
        auto db = t.connectAgain();
        body(*db);
    });
}

// A workstation that audits one document in a document transaction (run
// again after a deadlock or a serialization failure); what stops it is
// added to `errors`, to be read once it is done.
QThread *postingWorkstation(const test::TestDatabase &t, const PostingOptions &o, const StockDocument &d,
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
auto letGoAtEnd(QThread &other, const QList<db::Database *> &held)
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
QStringList stockAgainstLedger(db::Database &db)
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
QStringList costRowsAgainstLedger(db::Database &db)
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
const std::vector<OrderCase> &orderCases()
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
QStringList runOrderCase(db::Database &db, const OrderCase &c)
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

}  // namespace

class TestStockPosting : public QObject {
    Q_OBJECT
private slots:
    // The cases call the stock posting service in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    void costing_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < costCases().size(); ++i)
            QTest::newRow(costCases()[i].name) << int(i);
    }
    void costing()
    {
        QFETCH(int, index);
        const CostCase &c = costCases()[size_t(index)];
        test::TestDatabase t;
        addItem(t.db(), "A", 9);
        int second = 0;
        for (const Op &op : c.ops)
            runOp(t.db(), c.costType, op, ++second);
        for (const Expect &e : c.expect) {
            const Row r = ledgerRow(t.db(), e.no, e.wh);
            const QString where = QString("%1 in %2: got out %3/%4 balance %5/%6")
                                      .arg(e.no, e.wh)
                                      .arg(r.outUnit)
                                      .arg(r.outPrice)
                                      .arg(r.balQty)
                                      .arg(r.balPrice);
            QVERIFY2(near(r.outUnit, e.outUnit) && near(r.outPrice, e.outPrice), qPrintable(where));
            QVERIFY2(near(r.balQty, e.balQty) && near(r.balPrice, e.balPrice), qPrintable(where));
        }
        if (c.areaUnitPrice >= 0) {
            QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE ItemNo='A' AND WarehouseNo='W1'")
                         .toDouble(),
                     c.areaUnitPrice);
            // What documents propose and what the ledger says agree with it.
            if (c.costType == 1)
                QVERIFY(near(proc::GetCostPrice(t.db(), "W1", "A", "个", 1), c.areaUnitPrice));
            QVERIFY(near(proc::GetAverPrice(t.db(), "W1", "A")->AreaPrice, c.areaUnitPrice));
        }
        // Nothing is left stale, and a full recomputation agrees with the
        // incremental one.
        QCOMPARE(t->scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        const QStringList incremental = ledgerRows(t.db());
        QCOMPARE(ledgerRecomputedInFull(t.db(), c.costType), incremental);
    }

    // More pairs than one statement reads or writes: a back-dated receipt
    // reprices the deliveries of all 120 items.
    void manyPairsInOneDocument()
    {
        test::TestDatabase t;
        QList<StockLine> in, out, early;
        for (int i = 1; i <= 120; ++i) {
            const QString item = QString("M%1").arg(i, 3, 10, QChar('0'));
            addItem(t.db(), item);
            in << line(MoveKind::PurchaseReceipt, "W1", item, 10, i, i);
            out << line(MoveKind::SalesDelivery, "W1", item, 4, 99, i);
            early << line(MoveKind::PurchaseReceipt, "W1", item, 10, 2 * i, i);
        }
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1)).audit(doc("CR1", "2026-05-02"), in);
            StockPosting(t.db(), options(1)).audit(doc("XC1", "2026-05-03"), out);
        });
        inTransaction(t.db(), [&] { StockPosting(t.db(), options(1)).audit(doc("CR0", "2026-05-01"), early); });
        for (int i = 1; i <= 120; ++i) {
            const Row r = ledgerRow(t.db(), "XC1", "W1", i);
            QVERIFY2(near(r.outUnit, 1.5 * i) && near(r.balQty, 16) && near(r.balPrice, 24 * i), qPrintable(QString::number(i)));
        }
        const QStringList incremental = ledgerRows(t.db());
        test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
        proc::ComputeMoveArea(t.db());
        QCOMPARE(ledgerRows(t.db()), incremental);
    }

    // A recomputation of more pairs than one statement reads (2,000 on
    // PostgreSQL, fifty on SQLite): every cost row comes out as the ledger
    // leaves it, those of the last statement's pairs as well as the others.
    void recomputationOverMorePairsThanOneRead()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        // 2,100 pairs, each a receipt at its own price and a delivery, with
        // their balances and cost rows still 0.
        const QString pairs = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2099) ";
        const QString pair = "CASE WHEN i % 2 = 0 THEN 'W1' ELSE 'W2' END, 'P' || (i / 2)";
        test::seedExec(t, "INSERT INTO StockinUnitPriceTable (WarehouseNo, ItemNo, AreaUnitPrice, NearInUnitPrice, "
                "MonthAreaUnitPrice) " + pairs + "SELECT " + pair + ", 0, 0, 0 FROM n");
        for (const char *row : {"'2026-05-01', 'CR1', i, '入库', '采购入库', 10, i % 7 + 1, 10 * (i % 7 + 1), 0",
                                "'2026-05-02', 'XC1', i, '出库', '销售出库', 0, 0, 0, 4"})
            test::seedExec(t, "INSERT INTO ItemMoveTable (WarehouseNo, ItemNo, ItemMoveDate, RelationNo, Itm, MoveType, MoveCase, "
                    "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                    "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                    "ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) " +
                    pairs + "SELECT " + pair + ", " + row + ", 0, 0, 0, 0, 0, 0, '2026-05-01 08:00:00' FROM n");
        inTransaction(db, [&] {
            test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
            proc::ComputeMoveArea(db);
        });
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM StockinUnitPriceTable WHERE AreaUnitPrice > 0").toInt(), 2100);
        const QStringList wrong = costRowsAgainstLedger(db);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join("; ")));
        const Row r = ledgerRow(db, "XC1", "W2", 2099);
        QVERIFY(near(r.outUnit, 2099 % 7 + 1) && near(r.balQty, 6));
    }

    // Back-dated documents over more pairs than one statement takes, in two
    // warehouses, some with two lines of one pair: only their own pairs are
    // recomputed, from their own position, and the ledger, the stock, the
    // cost rows (average and latest receipt, which lies before or after the
    // document) and the costs of the delivery and return lines come out as
    // a recomputation of the whole ledger leaves them.
    void backDatedDocumentsAsAWholeRecompute()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        QList<StockLine> receipts, deliveries, returns, later, lateReceipts, back, backOut;
        int itm = 0;
        for (int i = 1; i <= 40; ++i) {
            const QString item = QString("B%1").arg(i, 3, 10, QChar('0'));
            addItem(db, item);
            for (const QString &wh : {QStringLiteral("W1"), QStringLiteral("W2")}) {
                ++itm;
                const double p = i + (wh == "W2" ? 0.25 : 0);
                receipts << line(MoveKind::PurchaseReceipt, wh, item, 10, p, itm);
                deliveries << line(MoveKind::SalesDelivery, wh, item, 4, 99, itm);
                if (i % 2)
                    returns << line(MoveKind::SalesReturn, wh, item, 1, 99, itm);
                if (i % 3)
                    later << line(MoveKind::SalesDelivery, wh, item, 2, 99, itm);
                if (i % 3 == 0)
                    lateReceipts << line(MoveKind::PurchaseReceipt, wh, item, 5, p + 1, itm);
                back << line(MoveKind::PurchaseReceipt, wh, item, 6, 2 * p, 2 * itm - 1);
                if (i % 4 == 0)  // a second line of the same pair
                    back << line(MoveKind::PurchaseReceipt, wh, item, 3, 3 * p, 2 * itm);
                if (i % 5 == 0)
                    backOut << line(MoveKind::SalesDelivery, wh, item, 7, 99, itm);
            }
        }
        const auto salesLines = [&db](const QString &table, const QString &key, const QString &qty, const QString &no,
                                      const QList<StockLine> &lines) {
            for (const StockLine &l : lines)
                test::seedExec(db, QString("INSERT INTO %1 (%2, Itm, ItemNo, ItemUnit, %3) VALUES (:n, :i, :it, :u, :q)")
                            .arg(table, key, qty),
                        {{"n", no}, {"i", l.itm}, {"it", l.itemNo}, {"u", l.unit}, {"q", l.quantity}});
        };
        salesLines("SalesDetailTable", "SalesNo", "SalesQuantity", "XC1", deliveries);
        salesLines("SalesDetailTable", "SalesNo", "SalesQuantity", "XC2", later);
        salesLines("SalesDetailTable", "SalesNo", "SalesQuantity", "XC0", backOut);
        salesLines("SalesBackoutDetailTable", "SalesBackoutNo", "SalesBackoutQuantity", "ST1", returns);
        const auto post = [&](const StockDocument &d, const QList<StockLine> &lines) {
            inTransaction(db, [&] {
                StockPosting(db, options(1)).audit(d, lines);
                // As the delivery and return audits leave their lines.
                if (lines.first().kind == MoveKind::SalesDelivery || lines.first().kind == MoveKind::SalesReturn)
                    costSalesLinesFromLedger(db, d.number, lines.first().kind == MoveKind::SalesReturn);
            });
        };
        post(doc("CR1", "2026-05-02"), receipts);
        post(doc("XC1", "2026-05-03"), deliveries);
        post(doc("ST1", "2026-05-04"), returns);
        post(doc("XC2", "2026-05-05"), later);
        post(doc("CR2", "2026-05-06"), lateReceipts);
        post(doc("CR0", "2026-05-01"), back);
        post(doc("XC0", "2026-05-03", -3600), backOut);
        QCOMPARE(t->scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());

        const auto snapshot = [&db] {
            return QStringList{ledgerRows(db).join('\n'),
                               test::tableRows(db, "StocksTable", "WarehouseNo, ItemNo").join('\n'),
                               test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo").join('\n'),
                               test::tableRows(db, "SalesDetailTable", "SalesNo, Itm").join('\n'),
                               test::tableRows(db, "SalesBackoutDetailTable", "SalesBackoutNo, Itm").join('\n')};
        };
        const QStringList incremental = snapshot();
        // The delivery lines did move: the back-dated receipt priced them.
        QVERIFY(std::fabs(t->scalar("SELECT SalesCostPrice FROM SalesDetailTable WHERE SalesNo = 'XC1' AND Itm = 1")
                              .toDouble() -
                          4 * (10 * 1 + 6 * 2) / 16.0) < 1e-9);
        inTransaction(db, [&] {
            test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
            proc::ComputeMoveArea(db);
            for (const char *no : {"XC1", "XC2", "XC0"})
                costSalesLinesFromLedger(db, no, false);
            costSalesLinesFromLedger(db, "ST1", true);
            test::seedExec(t, "UPDATE StocksTable SET StocksQuantity = (SELECT SUM(m.ItemMoveInQuantity - m.ItemMoveOutQuantity) "
                    "FROM ItemMoveTable m WHERE m.WarehouseNo = StocksTable.WarehouseNo AND m.ItemNo = StocksTable.ItemNo)");
        });
        const QStringList whole = snapshot();
        const char *names[] = {"ledger", "stock", "cost rows", "delivery lines", "return lines"};
        for (int k = 0; k < 5; ++k)
            QVERIFY2(incremental[k] == whole[k], names[k]);
    }

    // What the postings read and write row by row comes back as it was
    // stored: numbers and texts outside ASCII, ledger cells an older posting
    // left empty (NULL), and the statements a connection keeps stay usable
    // after a refused posting was rolled back and after the connection was
    // opened again. The result is the one a whole recomputation gives.
    // With other stale pairs beside it the recomputations read more pairs
    // than a posting's own few, which PostgreSQL reads by another statement.
    void textsEmptyCellsAndAReopenedConnection_data()
    {
        QTest::addColumn<int>("otherPairs");
        QTest::newRow("one pair") << 0;
        QTest::newRow("sixty stale pairs beside it") << 60;
    }
    void textsEmptyCellsAndAReopenedConnection()
    {
        QFETCH(int, otherPairs);
        test::TestDatabase t;
        db::Database &db = t.db();
        const QString wh = QStringLiteral("仓一"), item = QStringLiteral("货品Ä-1"), sale = QStringLiteral("销单甲");
        addItem(db, item);
        // Receipts of other pairs whose balances were never computed.
        for (int i = 0; i < otherPairs; ++i)
            test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveWorkDate) VALUES ('2026-03-01', "
                "'旧单', :n, 'W1', :i, '入库', '采购入库', 3, 1.5, 4.5, '2026-03-01 08:00:00')",
                {{"n", i + 2}, {"i", QString("O%1").arg(i)}});
        // A row of an older posting: no movement case, no note, no balances.
        test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                "MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                "ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES ('2026-03-01', '旧单', 1, :w, :i, "
                "'入库', NULL, NULL, 10, 5, 50, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2026-03-01 08:00:00')",
                {{"w", wh}, {"i", item}});
        test::seedExec(db, "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity) VALUES (:n, 1, :i, '个', 4)",
                {{"n", sale}, {"i", item}});
        // Stale from that row on: the first posting recomputes it.
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");
        const auto post = [&](const StockDocument &d, const StockLine &l) {
            runDocumentTransaction(db, [&] {
                StockPosting(db, options(1, true)).audit(d, {l});
                if (l.kind == MoveKind::SalesDelivery)
                    costSalesLinesFromLedger(db, d.number, false);
            });
        };
        post(doc("收一", "2026-03-05"), line(MoveKind::PurchaseReceipt, wh, item, 10, 8));
        QVERIFY(near(ledgerRow(db, "旧单", wh).balPrice, 50));
        if (otherPairs)
            QVERIFY(near(ledgerRow(db, "旧单", "W1", otherPairs + 1).balPrice, 4.5));
        QVERIFY_THROWS_EXCEPTION(StockShortage,
                                 post(doc(sale, "2026-03-06"), line(MoveKind::SalesDelivery, wh, item, 400, 9)));
        post(doc(sale, "2026-03-06"), line(MoveKind::SalesDelivery, wh, item, 4, 9));
        QVERIFY(near(ledgerRow(db, sale, wh).outPrice, 26));
        db.reconnect();
        // Back-dated: the delivery now costs 4 at (50 + 20 + 80) / 30.
        post(doc("收零", "2026-03-02"), line(MoveKind::PurchaseReceipt, wh, item, 10, 2));
        QVERIFY(near(ledgerRow(db, sale, wh).outPrice, 20));
        QVERIFY(near(t->scalar("SELECT SalesCostPrice FROM SalesDetailTable WHERE SalesNo = :n AND Itm = 1", {{"n", sale}})
                         .toDouble(),
                     20));
        QVERIFY(near(stock(db, wh, item), 16));
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveCase IS NULL AND MoveNote IS NULL").toInt(), 1);

        const auto snapshot = [&db] {
            return ledgerRows(db) +
                   test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo");
        };
        const QStringList incremental = snapshot();
        inTransaction(db, [&] {
            test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
            proc::ComputeMoveArea(db);
        });
        QCOMPARE(snapshot(), incremental);
    }

    // A back-dated document rewrites the rows of its own pairs from its own
    // position on and nothing else: a mark left on a row of another pair
    // after that date, and on a row of its own pair before it, stays.
    void backDatedDocumentLeavesOtherRowsAlone_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("fixed cost") << 3;
    }
    void backDatedDocumentLeavesOtherRowsAlone()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A", 9);
        addItem(db, "B", 9);
        const auto post = [&](const StockDocument &d, const QList<StockLine> &lines) {
            inTransaction(db, [&] { StockPosting(db, options(costType)).audit(d, lines); });
        };
        post(doc("CR1", "2026-05-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10, 1),
                                        line(MoveKind::PurchaseReceipt, "W1", "B", 10, 10, 2)});
        post(doc("XC1", "2026-05-05"), {line(MoveKind::SalesDelivery, "W1", "A", 4, 99, 1),
                                        line(MoveKind::SalesDelivery, "W1", "B", 4, 99, 2)});
        const auto mark = [&db](const QString &no, int itm) {
            test::seedExec(db, "UPDATE ItemMoveTable SET ItemMoveStocksPrice = 777 WHERE RelationNo = :n AND Itm = :i",
                    {{"n", no}, {"i", itm}});
        };
        mark("CR1", 1);  // A, before the back-dated receipt
        mark("XC1", 2);  // B, after it
        post(doc("CR0", "2026-05-03"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 20, 1)});

        QCOMPARE(ledgerRow(db, "CR1", "W1", 1).balPrice, 777.0);
        QCOMPARE(ledgerRow(db, "XC1", "W1", 2).balPrice, 777.0);
        // A's rows from the receipt on are rewritten from the balance the
        // row before holds (the mark: 10 worth 777) and 10 @ 20: 20 worth 977
        // at 48.85 (moving), or the fixed cost 9.
        const double unit = costType == 1 ? 48.85 : 9.0;
        const Row r = ledgerRow(db, "XC1", "W1", 1);
        QVERIFY2(near(r.outUnit, unit) && near(r.outPrice, 4 * unit) && near(r.balQty, 16) && near(r.balPrice, 16 * unit),
                 qPrintable(QString("out %1/%2 balance %3/%4").arg(r.outUnit).arg(r.outPrice).arg(r.balQty).arg(r.balPrice)));
        QVERIFY(near(ledgerRow(db, "CR0", "W1", 1).balQty, 20));
        QCOMPARE(stock(db, "W1", "A"), 16.0);
        QCOMPARE(stock(db, "W1", "B"), 6.0);
    }

    // The ledger order compares text by its UTF-8 bytes with ASCII letters
    // folded, whatever the characters (the engines are given UTF-8).
    void ledgerTextOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("letters folded") << "xc0001" << "XC0001";
        QTest::newRow("folded, then compared") << "Xa" << "xB";
        QTest::newRow("prefix first") << "XC1" << "XC10";
        QTest::newRow("digit before letter") << "XC9" << "XCa";
        QTest::newRow("underscore between the cases") << "X_" << "Xa";
        QTest::newRow("ASCII before Chinese") << "z" << QString::fromUtf8("入");
        QTest::newRow("Chinese by code point") << QString::fromUtf8("入库") << QString::fromUtf8("出库");
        QTest::newRow("BMP above the surrogates before a supplementary character")
            << QString::fromUtf8("\uFF21") << QString::fromUtf8("\U0001F600");
        QTest::newRow("supplementary characters") << QString::fromUtf8("\U00020000") << QString::fromUtf8("\U0001F600");
        QTest::newRow("equal") << QString::fromUtf8("单据") << QString::fromUtf8("单据");
    }
    void ledgerTextOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const auto bytes = [](const QString &s) {
            QByteArray u = s.toUtf8();
            for (char &c : u)
                if (c >= 'A' && c <= 'Z')
                    c = char(c + 32);
            return u;
        };
        const QByteArray x = bytes(a), y = bytes(b);
        const int expected = x == y ? 0 : (x < y ? -1 : 1);
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        proc::LedgerKey ka, kb;
        ka.date = kb.date = "2026-05-01";
        ka.workTime = kb.workTime = "2026-05-01 09:00:00";
        ka.relationNo = a;
        kb.relationNo = b;
        QCOMPARE(sign(proc::compareLedgerPositions(ka, kb)), expected);
        QCOMPARE(sign(proc::compareLedgerPositions(kb, ka)), -expected);
    }

    void ledgerRowOfAReceipt()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        StockLine l = line(MoveKind::PurchaseReceipt, "W1", "A", 2, 120, 3, "箱");  // 2 boxes of 12
        l.amount = Money::of(271.2);
        l.tax = Money::of(31.2);
        l.note = "从厂商【甲】处购入商品";
        PostedLine posted;
        inTransaction(t.db(), [&] {
            StockPosting p(t.db(), options(1));
            posted = p.postLine(doc("CR1", "2026-03-02", 5), l);
            p.finishAudit(doc("CR1", "2026-03-02", 5));
        });
        QCOMPARE(posted.quantity, 24.0);
        QCOMPARE(posted.unitPrice, 10.0);
        QSqlQuery q = t->exec("SELECT ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, "
                              "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                              "ItemMoveInTaxPrice, ItemMoveWorkDate FROM ItemMoveTable");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("2026-03-02"));
        QCOMPARE(q.value(1).toString(), QString("CR1"));
        QCOMPARE(q.value(2).toInt(), 3);
        QCOMPARE(q.value(5).toString(), QString("入库"));
        QCOMPARE(q.value(6).toString(), QString("采购入库"));
        QCOMPARE(q.value(7).toString(), QString("从厂商【甲】处购入商品"));
        QCOMPARE(q.value(8).toDouble(), 24.0);
        QCOMPARE(q.value(9).toDouble(), 11.3);  // amount / q
        QCOMPARE(q.value(10).toDouble(), 271.2);
        QCOMPARE(q.value(11).toDouble(), 0.0);
        QCOMPARE(q.value(12).toDouble(), 31.2);
        QCOMPARE(q.value(13).toString(), QString("2026-03-02 09:00:05"));
        QVERIFY(!q.next());
        QCOMPARE(stock(t.db(), "W1", "A"), 24.0);
        // The cost row takes the cost the ledger gives the receipt: its
        // amount over the main-unit quantity.
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble(), 11.3);
        QCOMPARE(t->scalar("SELECT NearInUnitPrice FROM StockinUnitPriceTable").toDouble(), 11.3);
    }

    void servicesKeepNoStockButACostRow()
    {
        test::TestDatabase t;
        addItem(t.db(), "S", 0, "是");
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1, true))
                .audit(doc("CR1", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "S", 3, 7)});
            StockPosting(t.db(), options(1, true))
                .audit(doc("XC1", "2026-03-03"), {line(MoveKind::SalesDelivery, "W1", "S", 5, 9)});
        });
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM StocksTable").toInt(), 0);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE ItemNo='S'").toDouble(), 7.0);
    }

    void recomputePointMovesOnlyBack()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        // Stale rows of another pair from an earlier day are recomputed
        // together with the posting's own pair.
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1)).audit(doc("CR1", "2026-01-05"), {line(MoveKind::PurchaseReceipt, "W2", "A", 4, 5)});
        });
        test::seedExec(t, "UPDATE ItemMoveTable SET ItemMoveStocksQuantity = 0");
        test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '2026-01-05 00:00:00'");
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1)).audit(doc("CR2", "2026-02-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 1, 5)});
        });
        QCOMPARE(ledgerRow(t.db(), "CR1", "W2").balQty, 4.0);
        QCOMPARE(t->scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
    }

    void auditCancelAuditAndAuditAgainGiveTheSameCosts()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        auto post = [&](const QString &no, const QString &date, const StockLine &l, bool cancel = false) {
            inTransaction(t.db(), [&] {
                StockPosting p(t.db(), options(1));
                if (cancel)
                    p.cancelAudit(doc(no, date), {l});
                else
                    p.audit(doc(no, date), {l});
            });
        };
        post("CR1", "2026-01-05", line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10));
        post("XC1", "2026-01-06", line(MoveKind::SalesDelivery, "W1", "A", 4, 30));
        const StockLine second = line(MoveKind::PurchaseReceipt, "W1", "A", 18, 14);
        post("CR2", "2026-01-07", second);
        const QStringList cost = test::tableRows(t.db(), "StockinUnitPriceTable", "ItemNo");
        const QStringList ledger = test::tableRows(t.db(), "ItemMoveTable", "RelationNo");
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble(), 13.0);  // (6*10+18*14)/24
        post("CR2", "2026-01-07", second, true);
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble(), 10.0);
        QCOMPARE(t->scalar("SELECT NearInUnitPrice FROM StockinUnitPriceTable").toDouble(), 10.0);
        const qint64 firstPosting = postNoOf(t.db(), "CR2");
        post("CR2", "2026-01-07", second);
        QCOMPARE(test::tableRows(t.db(), "StockinUnitPriceTable", "ItemNo"), cost);
        // The same rows, written by a later posting (the posting number,
        // the last column, is a later one).
        const auto withoutPostNo = [](QStringList rows) {
            for (QString &r : rows)
                r = r.section(QLatin1Char('|'), 0, -2);
            return rows;
        };
        QCOMPARE(withoutPostNo(test::tableRows(t.db(), "ItemMoveTable", "RelationNo")), withoutPostNo(ledger));
        QVERIFY(postNoOf(t.db(), "CR2") > firstPosting);
        // The proposals read the same average.
        QCOMPARE(proc::GetCostPrice(t.db(), "W1", "A", "个", 1), 13.0);
        QCOMPARE(proc::GetCostPrice(t.db(), "W1", "A", "箱", 1), 156.0);
        QCOMPARE(proc::GetAverPrice(t.db(), "W1", "A")->AreaPrice, 13.0);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("message");
        QTest::newRow("exactly zero passes") << int(MoveKind::SalesDelivery) << 5.0 << "个" << QString();
        QTest::newRow("below zero") << int(MoveKind::SalesDelivery) << 5.01 << "个"
                                    << "编号为[A]的商品库存不足，本单无法审核";
        QTest::newRow("transfer out") << int(MoveKind::TransferOut) << 6.0 << "个"
                                      << "编号为[A]的商品在调出库中库存不足，本单无法审核";
        QTest::newRow("no main-unit row") << int(MoveKind::SalesDelivery) << 1.0 << "盒"
                                          << "编号为[A]的商品单位【盒】无法换算为主单位，本单无法审核";
    }
    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(double, quantity);
        QFETCH(QString, unit);
        QFETCH(QString, message);
        test::TestDatabase t;
        fiveAInStock(t.db(), true);
        const QStringList ledger = test::tableRows(t.db(), "ItemMoveTable", "RelationNo");
        QList<StockLine> lines{line(MoveKind::PurchaseReceipt, "W1", "B", 1, 3, 1)};
        lines << line(MoveKind(kind), "W1", "A", quantity, 10, 2, unit);
        if (MoveKind(kind) == MoveKind::TransferOut)
            lines << line(MoveKind::TransferIn, "W2", "A", quantity, 10, 2, unit);
        QString refused;
        try {
            inTransaction(t.db(), [&] { StockPosting(t.db(), options(1, true)).audit(doc("XC1", "2026-01-06"), lines); });
        } catch (const PostingRefused &e) {
            refused = e.message();
        }
        QCOMPARE(refused, message);
        if (message.isEmpty()) {
            QCOMPARE(stock(t.db(), "W1", "A"), 0.0);
        } else {
            // Nothing of the refused document stays, not even its first line.
            QCOMPARE(stock(t.db(), "W1", "A"), 5.0);
            QCOMPARE(t->scalar("SELECT COUNT(*) FROM StocksTable WHERE ItemNo = 'B'").toInt(), 0);
            QCOMPARE(test::tableRows(t.db(), "ItemMoveTable", "RelationNo"), ledger);
        }
    }

    // A pair named by several lines of one document takes each change in
    // turn, and the negative-stock test reads it after the last one.
    void aPairChangedTwiceByOneDocument_data()
    {
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("in");
        QTest::addColumn<bool>("zeroStock");
        QTest::addColumn<bool>("refused");
        QTest::newRow("below zero between, back above") << 8.0 << 4.0 << true << false;
        QTest::newRow("exactly zero after") << 8.0 << 3.0 << true << false;
        QTest::newRow("below zero after") << 8.0 << 2.0 << true << true;
        QTest::newRow("below zero allowed") << 8.0 << 2.0 << false << false;
    }
    void aPairChangedTwiceByOneDocument()
    {
        QFETCH(double, out);
        QFETCH(double, in);
        QFETCH(bool, zeroStock);
        QFETCH(bool, refused);
        test::TestDatabase t;
        fiveAInStock(t.db(), zeroStock);
        const QList<StockLine> lines{
            line(MoveKind::SalesDelivery, "W1", "A", out, 12, 1), line(MoveKind::PurchaseReceipt, "W1", "B", 1, 3, 2),
            line(MoveKind::PurchaseReceipt, "W1", "A", in, 11, 3), line(MoveKind::SalesDelivery, "W1", "B", 0.5, 4, 4)};
        bool wasRefused = false;
        try {
            inTransaction(t.db(),
                          [&] { StockPosting(t.db(), options(1, zeroStock)).audit(doc("XC1", "2026-01-06"), lines); });
        } catch (const StockShortage &e) {
            wasRefused = true;
            QCOMPARE(e.itemNo(), QStringLiteral("A"));
        }
        QCOMPARE(wasRefused, refused);
        QCOMPARE(stock(t.db(), "W1", "A"), refused ? 5.0 : 5.0 - out + in);
        QCOMPARE(stock(t.db(), "W1", "B"), refused ? 0.0 : 0.5);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'XC1'").toInt(), refused ? 0 : 4);
        if (!refused) {
            // The costs as a whole recomputation leaves them.
            const QStringList incremental = ledgerRows(t.db());
            QCOMPARE(ledgerRecomputedInFull(t.db(), 1), incremental);
        }
    }

    void cancelAuditRefusedWhenStockWasUsed()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        const StockLine in = line(MoveKind::PurchaseReceipt, "W1", "A", 5, 10);
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1, true)).audit(doc("CR1", "2026-01-05"), {in});
            StockPosting(t.db(), options(1, true))
                .audit(doc("XC1", "2026-01-06"), {line(MoveKind::SalesDelivery, "W1", "A", 3, 10)});
        });
        QVERIFY_THROWS_EXCEPTION(StockShortage, inTransaction(t.db(), [&] {
                                     StockPosting(t.db(), options(1, true)).cancelAudit(doc("CR1", "2026-01-05"), {in});
                                 }));
        try {
            inTransaction(t.db(), [&] { StockPosting(t.db(), options(1, true)).cancelAudit(doc("CR1", "2026-01-05"), {in}); });
        } catch (const StockShortage &e) {
            QCOMPARE(e.message(), QString("编号为[A]的商品库存不足，本单无法反审"));
            QCOMPARE(e.itm(), 1);
        }
        QCOMPARE(stock(t.db(), "W1", "A"), 2.0);
    }

    // Random receipts, deliveries, returns, transfers, counts and
    // cancel-audits: stock always equals the ledger, the incremental costs
    // equal a full recomputation, and cancelling everything restores every
    // table.
    void randomSequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("zeroStock");
        QTest::newRow("moving average") << 1 << false;
        QTest::newRow("moving average, no negative stock") << 1 << true;
        QTest::newRow("monthly average") << 2 << false;
        QTest::newRow("fixed cost") << 3 << false;
    }
    void randomSequences()
    {
        QFETCH(int, costType);
        QFETCH(bool, zeroStock);
        test::TestDatabase t;
        db::Database &db = t.db();
        const QStringList items{"I1", "I2", "I3", "SV"};
        const QStringList whs{"W1", "W2"};
        addItem(db, "I1", 5);
        addItem(db, "I2", 7, "否", "包", 6);
        addItem(db, "I3", 2);
        addItem(db, "SV", 1, "是");
        // Starting rows: every pair with stock 0 and a zero cost row.
        for (const QString &w : whs)
            for (const QString &i : items) {
                test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES (:w, :i, 0)",
                        {{"w", w}, {"i", i}});
                test::seedExec(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                        "MonthAreaUnitPrice) VALUES (:i, :w, 0, 0, 0)",
                        {{"w", w}, {"i", i}});
            }
        const QStringList startStock = test::tableRows(db, "StocksTable", "WarehouseNo, ItemNo");
        const QStringList startCost = test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo");

        std::mt19937 rng(42);
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        const MoveKind kinds[] = {MoveKind::PurchaseReceipt, MoveKind::PurchaseReceipt, MoveKind::SalesDelivery,
                                  MoveKind::PurchaseReturn,  MoveKind::SalesReturn,     MoveKind::OtherIn,
                                  MoveKind::OtherOut,        MoveKind::TransferOut,     MoveKind::StockCount,
                                  MoveKind::CostAdjustment};
        struct Posted {
            StockDocument d;
            QList<StockLine> lines;
        };
        QList<Posted> audited;
        int refusals = 0, costRefusals = 0;

        auto checkStockEqualsLedger = [&]() {
            QSqlQuery q = db.exec(
                "SELECT s.WarehouseNo, s.ItemNo, s.StocksQuantity, "
                "COALESCE((SELECT SUM(m.ItemMoveInQuantity - m.ItemMoveOutQuantity) FROM ItemMoveTable m "
                "WHERE m.WarehouseNo = s.WarehouseNo AND m.ItemNo = s.ItemNo), 0) FROM StocksTable s");
            while (q.next())
                QVERIFY2(near(q.value(2).toDouble(), q.value(3).toDouble()),
                         qPrintable(q.value(0).toString() + "/" + q.value(1).toString()));
        };

        for (int n = 0; n < 70; ++n) {
            if (!audited.isEmpty() && pick(5) == 0) {
                const int k = pick(int(audited.size()));
                const Posted p = audited[k];
                try {
                    inTransaction(db, [&] { StockPosting(db, options(costType, zeroStock)).cancelAudit(p.d, p.lines); });
                    audited.removeAt(k);
                } catch (const StockShortage &) {
                    ++refusals;
                } catch (const PostingRefused &e) {
                    // Goods on hand left worth less than zero by a return
                    // or an adjustment, or a line beyond what its goods
                    // cost: refused, nothing stored.
                    QVERIFY2(isCostRefusal(e.message()), qPrintable(e.message()));
                    ++costRefusals;
                }
                checkStockEqualsLedger();
                continue;
            }
            const MoveKind kind = kinds[pick(10)];
            Posted p;
            p.d = doc(QString("D%1").arg(n, 3, 10, QChar('0')),
                      QDate(2026, 1, 1).addDays(pick(75)).toString("yyyy-MM-dd"), pick(3600));
            const int count = 1 + pick(3);
            for (int i = 1; i <= count; ++i) {
                QString item = items[pick(kind == MoveKind::PurchaseReceipt || kind == MoveKind::SalesDelivery ? 4 : 3)];
                const QString wh = whs[pick(2)];
                const bool box = item == "I2" && pick(2) == 0;
                StockLine l = line(kind, wh, item, 1 + pick(8), 1 + pick(20), i, box ? "包" : "个");
                if (kind == MoveKind::StockCount)
                    l.quantity -= 4;
                if (kind == MoveKind::CostAdjustment)
                    l.amount = Money::of(pick(21) - 10);
                p.lines << l;
                if (kind == MoveKind::TransferOut) {
                    StockLine in = l;
                    in.kind = MoveKind::TransferIn;
                    in.warehouseNo = wh == "W1" ? "W2" : "W1";
                    p.lines << in;
                }
            }
            const QStringList before = ledgerRows(db);
            try {
                inTransaction(db, [&] { StockPosting(db, options(costType, zeroStock)).audit(p.d, p.lines); });
                audited << p;
            } catch (const StockShortage &) {
                ++refusals;
            } catch (const PostingRefused &e) {
                QVERIFY2(isCostRefusal(e.message()), qPrintable(e.message()));
                QCOMPARE(ledgerRows(db), before);
                ++costRefusals;
            }
            checkStockEqualsLedger();
            if (costType == 1) {
                // Each cost row as the ledger leaves it, whether the document
                // appended to its pair or reached it before later rows (a
                // service's row holds its line's price, not the ledger's).
                QStringList wrong = costRowsAgainstLedger(db);
                wrong.removeIf([](const QString &w) { return w.contains("/SV:"); });
                QVERIFY2(wrong.isEmpty(), qPrintable(p.d.number + ": " + wrong.join("; ")));
            }
        }
        QVERIFY(audited.size() > 20);
        QCOMPARE(refusals > 0, zeroStock);
        QVERIFY2(costRefusals < 10, qPrintable(QString::number(costRefusals)));

        // The incremental recomputations agree with one over the whole ledger.
        const QStringList incremental = ledgerRows(db);
        QCOMPARE(ledgerRecomputedInFull(db, costType), incremental);

        // Cancelling everything leaves the starting rows. Cost rows are given
        // back by the incoming lines that priced them, from what the ledger
        // still holds, so the documents without such lines go first; each
        // group is cancelled latest first.
        // Returns to suppliers and cost adjustments go before all, the
        // latest in the ledger first: what they set stays within the goods'
        // cost with the goods still there.
        auto prices = [](const Posted &p) {
            for (const StockLine &l : p.lines)
                if (l.kind == MoveKind::PurchaseReceipt || l.kind == MoveKind::OtherIn || l.kind == MoveKind::TransferIn)
                    return true;
            return false;
        };
        auto setsValue = [](const Posted &p) {
            for (const StockLine &l : p.lines)
                if (l.kind == MoveKind::PurchaseReturn || l.kind == MoveKind::CostAdjustment)
                    return true;
            return false;
        };
        {
            QList<Posted> setting;
            for (int k = int(audited.size()) - 1; k >= 0; --k)
                if (setsValue(audited[k]))
                    setting << audited.takeAt(k);
            std::stable_sort(setting.begin(), setting.end(), [](const Posted &a, const Posted &b) {
                return std::pair(a.d.date, a.d.createTime) > std::pair(b.d.date, b.d.createTime);
            });
            for (const Posted &p : std::as_const(setting))
                inTransaction(db, [&] { StockPosting(db, options(costType, false)).cancelAudit(p.d, p.lines); });
        }
        for (int round = 0; round < 2; ++round) {
            for (int k = int(audited.size()) - 1; k >= 0; --k) {
                const Posted p = audited[k];
                if (prices(p) != (round == 1))
                    continue;
                inTransaction(db, [&] { StockPosting(db, options(costType, false)).cancelAudit(p.d, p.lines); });
                audited.removeAt(k);
            }
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        QCOMPARE(test::tableRows(db, "StocksTable", "WarehouseNo, ItemNo"), startStock);
        QCOMPARE(test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo"), startCost);
    }

    // An other stock-in of 10 @ 2 into W1, then a transfer of 4 to W2, both
    // entered in one second: the transfer is posted after the stock-in and
    // moves 8.00 whichever of the two numbers sorts first, and W2 issues at
    // 2 a unit. A full recomputation keeps every row as the postings left it.
    void transferAfterAStockInOfTheSameSecond_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("stockIn");
        QTest::addColumn<QString>("transfer");
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, transfer numbered first", method) << costType << "RK0001" << "DB0001";
            QTest::addRow("%s, stock-in numbered first", method) << costType << "AR0001" << "DB0001";
        }
    }
    void transferAfterAStockInOfTheSameSecond()
    {
        QFETCH(int, costType);
        QFETCH(QString, stockIn);
        QFETCH(QString, transfer);
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A");
        const StockDocument in = doc(stockIn, "2026-01-10"), move = doc(transfer, "2026-01-10");
        QCOMPARE(in.createTime, move.createTime);
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(costType)).audit(in, {line(MoveKind::OtherIn, "W1", "A", 10, 2)});
        });
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(costType))
                .audit(move, {line(MoveKind::TransferOut, "W1", "A", 4, 0), line(MoveKind::TransferIn, "W2", "A", 4, 0)});
        });
        QVERIFY(postNoOf(db, stockIn) > 0);
        QVERIFY(postNoOf(db, transfer) > postNoOf(db, stockIn));
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(costType))
                .audit(doc("XC0001", "2026-01-10", 1), {line(MoveKind::SalesDelivery, "W2", "A", 3, 50)});
        });

        const auto check = [&](const char *when) {
            const Row issued = ledgerRow(db, transfer, "W1");
            QVERIFY2(near(issued.outUnit, 2) && near(issued.outPrice, 8), when);
            QVERIFY2(near(issued.balQty, 6) && near(issued.balPrice, 12), when);
            QVERIFY2(near(db.scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = :n AND WarehouseNo = "
                                    "'W2'",
                                    {{"n", transfer}})
                              .toDouble(),
                          8),
                     when);
            const Row received = ledgerRow(db, transfer, "W2");
            QVERIFY2(near(received.balQty, 4) && near(received.balUnit, 2) && near(received.balPrice, 8), when);
            const Row delivered = ledgerRow(db, "XC0001", "W2");
            QVERIFY2(near(delivered.outUnit, 2) && near(delivered.outPrice, 6), when);
            QVERIFY2(near(delivered.balQty, 1) && near(delivered.balPrice, 2), when);
            QVERIFY2(near(db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2' AND "
                                    "ItemNo = 'A'")
                              .toDouble(),
                          2),
                     when);
        };
        check("as posted");
        const QStringList ledger = ledgerRows(db);
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
        runDocumentTransaction(db, [&] { proc::RunCostProcedure(db, costType); });
        check("recomputed");
        QCOMPARE(ledgerRows(db), ledger);
    }

    // A ledger written before postings were numbered: the rows of one second
    // keep their order among themselves (by document, as they were costed:
    // DB1 issued 4 at 0 before RK1 brought 10 @ 2) when they are next
    // recomputed, and a document posted since in that second, whatever its
    // number, stands after them. Recomputed, RK1 covers the 4 DB1 owed at
    // its 2 (an adjustment of 8 against DB1 after it), so the 6 left stand
    // at 2 and AA1's 4 leave at 2.
    void olderLedgerKeepsItsOrderBeforeLaterPostings()
    {
        test::TestDatabase t(true, 30);
        db::Database &db = t.db();
        addItem(db, "A");
        const QString columns = "ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                                "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                                "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveWorkDate";
        const QString values = "'2026-01-10', :n, 1, 'W1', 'A', :t, :c, :iq, :iu, :ip, :oq, 0, 0, :bq, :bu, :bp, "
                               "'2026-01-10 09:00:00'";
        test::seedExec(db, "INSERT INTO ItemMoveTable (" + columns + ") VALUES (" + values + ")",
                {{"n", "DB1"}, {"t", "出库"}, {"c", "其它出库"}, {"iq", 0}, {"iu", 0}, {"ip", 0}, {"oq", 4},
                 {"bq", -4}, {"bu", 0}, {"bp", 0}});
        test::seedExec(db, "INSERT INTO ItemMoveTable (" + columns + ") VALUES (" + values + ")",
                {{"n", "RK1"}, {"t", "入库"}, {"c", "其它入库"}, {"iq", 10}, {"iu", 2}, {"ip", 20}, {"oq", 0},
                 {"bq", 6}, {"bu", 3.3333333333}, {"bp", 20}});
        test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'A', 6)");
        test::seedExec(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                "MonthAreaUnitPrice) VALUES ('A', 'W1', 2, 2, 0)");
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '2026-01-10 00:00:00'");  // recomputed by the next posting
        const QStringList before = test::tableRows(db, "ItemMoveTable", "RelationNo");

        db::schema::upgrade(db);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMovePostNo = 0").toInt(), 2);
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(1)).audit(doc("AA1", "2026-01-10"), {line(MoveKind::SalesDelivery, "W1", "A", 4, 50)});
        });
        QCOMPARE(db.scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        // The old rows as they were (the posting number, the last column, 0).
        QStringList old = test::tableRows(db, "ItemMoveTable", "RelationNo");
        QCOMPARE(old.size(), 4);
        QVERIFY(old[0].startsWith("2026-01-10|AA1|"));
        QCOMPARE(old[1].section(QLatin1Char('|'), 0, -2), before[0]);
        QVERIFY(old[2].startsWith("2026-01-10|RK1|"));
        QVERIFY(old[3].startsWith("2026-01-10|RK1-DB1|"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMovePostNo = 0").toInt(), 3);
        const Row received = ledgerRow(db, "RK1", "W1");
        QVERIFY(near(received.balQty, 6) && near(received.balPrice, 20));
        const Row adjusted = ledgerRow(db, "RK1-DB1", "W1");
        QVERIFY(near(adjusted.outPrice, 8) && near(adjusted.balQty, 6) && near(adjusted.balPrice, 12));
        const Row delivered = ledgerRow(db, "AA1", "W1");
        QVERIFY(near(delivered.outUnit, 2) && near(delivered.outPrice, 8));
        QVERIFY(near(delivered.balQty, 2) && near(delivered.balPrice, 4));
        QVERIFY(postNoOf(db, "AA1") > 0);
    }

    // The hand-worked cases of the ledger order, on the test database and,
    // on PostgreSQL, on a database whose own collation orders Chinese text
    // by its reading (出库 before 入库, the other way round from the bytes).
    void ledgerOrder_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < orderCases().size(); ++i)
            QTest::newRow(orderCases()[i].name) << int(i);
    }
    void ledgerOrder()
    {
        QFETCH(int, index);
        const OrderCase &c = orderCases()[size_t(index)];
        test::TestDatabase t;
        addItem(t.db(), "A");
        const QStringList wrong = runOrderCase(t.db(), c);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        if (!t.isPostgres())
            return;
        auto maint = test::openPostgresMaintenance();
        const QString name = QString("kelvo_zh_%1_%2").arg(QCoreApplication::applicationPid()).arg(index);
        maint->exec("DROP DATABASE IF EXISTS " + name);
        maint->exec("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C.UTF-8' "
                    "LOCALE_PROVIDER icu ICU_LOCALE 'zh-CN'");
        QStringList zhWrong;
        bool readingOrder = false;
        {
            db::ConnectionSettings cs = t.settings();
            cs.database = name;
            auto zh = db::Database::open(cs);
            db::schema::upgrade(*zh);
            readingOrder = zh->scalar("SELECT CASE WHEN '出库' < '入库' THEN 1 ELSE 0 END").toInt() == 1;
            addItem(*zh, "A");
            zhWrong = runOrderCase(*zh, c);
        }
        db::dropServerDatabase(*maint, name);
        QVERIFY(readingOrder);
        QVERIFY2(zhWrong.isEmpty(), qPrintable(zhWrong.join("; ")));
    }

    // A long run of refused postings, by the posting's own refusal and by a
    // failing statement, leaves nothing behind: no row, no open transaction,
    // no prepared statement on the server beyond those the connection keeps
    // (prepared by the first posting of each shape).
    void refusalsLeaveNothingBehind()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A");
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(1, true)).audit(doc("CR1", "2026-01-05"), {line(MoveKind::PurchaseReceipt, "W1", "A", 5, 10)});
        });
        if (t.isPostgres()) {
            db.exec("CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by test'; END $$ "
                    "LANGUAGE plpgsql");
            db.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON ItemMoveTable FOR EACH ROW "
                    "WHEN (NEW.RelationNo = 'BAD') EXECUTE FUNCTION refuse_bad()");
        } else {
            db.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON ItemMoveTable WHEN NEW.RelationNo = 'BAD' "
                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
        }
        auto prepared = [&] {
            return t.isPostgres() ? db.scalar("SELECT COUNT(*) FROM pg_prepared_statements").toInt() : 0;
        };
        const QStringList ledger = test::tableRows(db, "ItemMoveTable", "RelationNo");
        const QStringList stocks = test::tableRows(db, "StocksTable", "ItemNo");
        int before = prepared();
        int shortages = 0, failures = 0;
        for (int i = 0; i < 100; ++i) {
            if (i == 2)
                before = prepared();
            const bool shortage = i % 2 == 0;
            const QList<StockLine> lines{line(MoveKind::PurchaseReceipt, "W1", "A", 1, 10, 1),
                                         line(MoveKind::SalesDelivery, "W1", "A", shortage ? 50 : 1, 10, 2)};
            try {
                runDocumentTransaction(db, [&] {
                    StockPosting(db, options(1, true)).audit(doc(shortage ? "XC2" : "BAD", "2026-01-06"), lines);
                });
            } catch (const StockShortage &) {
                ++shortages;
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains("refused by test"), qPrintable(e.message()));
                ++failures;
            }
            QCOMPARE(db.transactionDepth(), 0);
        }
        QCOMPARE(shortages, 50);
        QCOMPARE(failures, 50);
        QCOMPARE(prepared(), before);
        QCOMPARE(test::tableRows(db, "ItemMoveTable", "RelationNo"), ledger);
        QCOMPARE(test::tableRows(db, "StocksTable", "ItemNo"), stocks);
    }

    // The document transaction is run again after a deadlock or a
    // serialization failure, and only then.
    void aPostingThatWaitedForItsPairReadsItAsTheOtherLeftIt()
    {
        // A workstation that reaches a pair another one holds waits, and then
        // appends after what the other one posted there meanwhile: its row
        // costs the average after the other's receipt, not the one before.
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite runs one write transaction at a time");
        db::Database &db = t.db();
        addItem(db, "A");
        inTransaction(db, [&] {
            StockPosting(db, options(1)).audit(doc("OPEN", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10)});
        });
        db::Transaction holding(db);
        StockPosting(db, options(1)).audit(doc("CR1", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 20)});
        QStringList errors;
        std::unique_ptr<QThread> other(postingWorkstation(
            t, options(1, true), doc("XC1", "2026-03-02", 60), {line(MoveKind::SalesDelivery, "W1", "A", 15, 40)}, errors));
        other->start();
        auto letGo = letGoAtEnd(*other, {&db});
        auto watcher = t.connectAgain();
        QVERIFY(test::waitUntilWaitingForLock(*watcher));
        holding.commit();
        QVERIFY(other->wait(test::kWorkWaitMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        // 10 @ 10 and 10 @ 20 average 15; 15 leave at 15, 5 stay worth 75.
        const Row r = ledgerRow(db, "XC1", "W1");
        QVERIFY2(near(r.outUnit, 15) && near(r.outPrice, 225) && near(r.balQty, 5) && near(r.balPrice, 75),
                 qPrintable(QString("%1 %2 %3 %4").arg(r.outUnit).arg(r.outPrice).arg(r.balQty).arg(r.balPrice)));
        QCOMPARE(stock(db, "W1", "A"), 5.0);
        QVERIFY(costRowsAgainstLedger(db).isEmpty());
    }

    // A workstation that waits for a busy pair holds none of the other
    // pairs of its document meanwhile: a third one posts on those at once.
    void aPostingWaitingForAPairHoldsNoneOfItsOthers()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite runs one write transaction at a time");
        db::Database &db = t.db();
        openTenAAndB(db);
        db::Transaction holding(db);
        StockPosting(db, options(1)).audit(doc("CR1", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "B", 10, 20)});
        QStringList errors;
        // Its pairs in the order they are taken: W1/A first, then the busy W1/B.
        std::unique_ptr<QThread> waiting(postingWorkstation(t, options(1), doc("XC1", "2026-03-03"),
                                                            {line(MoveKind::SalesDelivery, "W1", "A", 2, 40),
                                                             line(MoveKind::SalesDelivery, "W1", "B", 2, 40, 2)},
                                                            errors));
        waiting->start();
        auto letGo = letGoAtEnd(*waiting, {&db});
        auto third = t.connectAgain();
        QVERIFY(test::waitUntilWaitingForLock(*third));
        {
            db::Transaction mine(*third);
            // Waiting here would mean W1/A is held by the waiting posting.
            third->exec("SET LOCAL lock_timeout = '10s'");
            StockPosting(*third, options(1)).audit(doc("CR2", "2026-03-04"), {line(MoveKind::PurchaseReceipt, "W1", "A", 5, 16)});
            mine.commit();
        }
        holding.commit();
        QVERIFY(waiting->wait(test::kWorkWaitMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QCOMPARE(stock(db, "W1", "A"), 13.0);
        QCOMPARE(stock(db, "W1", "B"), 18.0);
        // W1/A: 2 of 10 @ 10 leave at 10 before the later receipt; W1/B: 2 of
        // 10 @ 10 and 10 @ 20 leave at 15.
        QVERIFY(near(ledgerRow(db, "XC1", "W1").outUnit, 10));
        QVERIFY(near(ledgerRow(db, "XC1", "W1", 2).outUnit, 15));
        QVERIFY(stockAgainstLedger(db).isEmpty());
        QVERIFY(costRowsAgainstLedger(db).isEmpty());
    }

    // A posting that finds the costs stale recomputes every pair from that
    // day on, also pairs another workstation holds. When that workstation
    // commits a new cost of a transfer after the stale posting read the
    // issuing pair, the stale posting must not set the transfer's receiving
    // row back to what it read: the ledger it leaves is what a full
    // recomputation gives, or it stays marked stale.
    void staleRecomputationAfterAnotherCommits()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite runs one write transaction at a time");
        db::Database &db = t.db();
        openTenAAndB(db);
        inTransaction(db, [&] {
            StockPosting(db, options(1)).audit(doc("DB1", "2026-03-03"), {line(MoveKind::TransferOut, "W1", "A", 5, 10),
                                                                           line(MoveKind::TransferIn, "W2", "A", 5, 10)});
        });
        inTransaction(db, [&] {
            StockPosting(db, options(1)).audit(doc("XC1", "2026-03-04"), {line(MoveKind::SalesDelivery, "W1", "B", 2, 40)});
        });
        // This workstation dates a receipt of A before the transfer: 10 @ 10
        // and 10 @ 20 leave W1 at 15, the transfer with 75, and W2 takes 75.
        db::Transaction first(db);
        StockPosting(db, options(1)).audit(doc("CR1", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 20)});
        QVERIFY(near(ledgerRow(db, "DB1", "W2").balPrice, 75));
        // Meanwhile the costs from the 2nd on are marked stale, as a posting
        // leaves them that could not take a pair.
        auto other = t.connectAgain();
        test::seedExec(other, "UPDATE ComputeTable SET ComputeDate = '2026-03-02 00:00:00'");
        // The delivery's ledger row is held: the stale posting's rewrite of
        // it waits there, after it has read every pair.
        db::Transaction gate(*other);
        other->exec("SELECT Itm FROM ItemMoveTable WHERE RelationNo = 'XC1' FOR UPDATE");
        QStringList errors;
        std::unique_ptr<QThread> stalePosting(postingWorkstation(
            t, options(1), doc("CR2", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "B", 10, 20)}, errors));
        stalePosting->start();
        auto letGo = letGoAtEnd(*stalePosting, {&db, other.get()});
        auto watcher = t.connectAgain();
        QVERIFY(test::waitUntilWaitingForLock(*watcher));
        first.commit();
        gate.rollback();
        QVERIFY(stalePosting->wait(test::kWorkWaitMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        // 2 of 10 @ 10 and 10 @ 20 leave W1/B at 15.
        QVERIFY(near(ledgerRow(db, "XC1", "W1").outUnit, 15));
        QVERIFY(costRowsAgainstLedger(db).isEmpty());
        if (db.scalar("SELECT ComputeDate FROM ComputeTable").toString() == proc::NothingStale()) {
            QVERIFY2(near(ledgerRow(db, "DB1", "W2").balPrice, 75),
                     qPrintable(QString::number(ledgerRow(db, "DB1", "W2").balPrice)));
            const QStringList ledger = ledgerRows(db);
            QCOMPARE(ledgerRecomputedInFull(db, 1), ledger);
        } else {
            QVERIFY(db.scalar("SELECT ComputeDate FROM ComputeTable").toString() <= "2026-03-03 00:00:00");
        }
    }

    // Two workstations date a receipt back each, one on each part of an
    // assembly whose product has no price. A workstation writes the
    // product's row only from part issues it read while holding their
    // pairs; a part another workstation holds leaves the product stale from
    // the assembly's date, for the next posting or refresh. Here the other
    // workstation holds part B (its rewrite of the assembly's B row waits
    // for a row the test holds) while this one posts on part A: the product
    // must not take B's issue as it stood before the other commits, nor may
    // the other, once let go, take A's while this one still holds it.
    void assemblyProductFromPartsAnotherHolds_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("refuseShortage");
        QTest::newRow("moving average") << 1 << false;
        QTest::newRow("moving average, negative stock refused") << 1 << true;
        QTest::newRow("monthly average") << 2 << false;
        QTest::newRow("monthly average, negative stock refused") << 2 << true;
    }
    void assemblyProductFromPartsAnotherHolds()
    {
        QFETCH(int, costType);
        QFETCH(bool, refuseShortage);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite runs one write transaction at a time");
        db::Database &db = t.db();
        for (const char *i : {"A", "B", "P"})
            addItem(db, i);
        const PostingOptions o = options(costType, refuseShortage);
        inTransaction(db, [&] {
            StockPosting(db, o).audit(doc("OPEN", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W2", "A", 10, 10),
                                                                   line(MoveKind::PurchaseReceipt, "W2", "B", 10, 10, 2)});
        });
        // Two P of one A and one B, without a price: they enter at 20.
        inTransaction(db, [&] {
            StockPosting(db, o).audit(doc("CZ1", "2026-03-03"), {line(MoveKind::AssemblyIn, "W1", "P", 2, 0),
                                                                  line(MoveKind::AssemblyOut, "W2", "A", 1, 0),
                                                                  line(MoveKind::AssemblyOut, "W2", "B", 1, 0, 2)});
        });
        inTransaction(db, [&] {
            StockPosting(db, o).audit(doc("XC1", "2026-03-04"), {line(MoveKind::SalesDelivery, "W1", "P", 1, 40)});
        });
        const auto product = [&db] {
            return db.scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = 'CZ1' AND ItemNo = 'P'")
                .toDouble();
        };
        const auto staleSince = [&db] { return db.scalar("SELECT ComputeDate FROM ComputeTable").toString(); };
        QVERIFY(near(product(), 20));
        // The other workstation's rewrite of the assembly's B row waits here.
        auto gateHolder = t.connectAgain();
        db::Transaction gate(*gateHolder);
        gateHolder->exec("SELECT Itm FROM ItemMoveTable WHERE RelationNo = 'CZ1' AND ItemNo = 'B' FOR UPDATE");
        QStringList errors;
        // 10 B at 30 on the 2nd: B leaves the assembly at 20.
        std::unique_ptr<QThread> other(
            postingWorkstation(t, o, doc("CR2", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W2", "B", 10, 30)}, errors));
        other->start();
        auto letGo = letGoAtEnd(*other, {&db, gateHolder.get()});
        auto watcher = t.connectAgain();
        QVERIFY(test::waitUntilWaitingForLock(*watcher));
        // This workstation: 10 A at 20 on the 2nd; A leaves the assembly at 15.
        db::Transaction first(db);
        StockPosting(db, o).audit(doc("CR1", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W2", "A", 10, 20)});
        QVERIFY(near(ledgerRow(db, "CZ1", "W2").outPrice, 15));
        // B is the other's: the product keeps its row, stale from the
        // assembly's date (not 15 + B's 10 from before the other commits).
        QVERIFY2(near(product(), 20), qPrintable(QString::number(product())));
        QVERIFY2(staleSince() <= "2026-03-03 00:00:00", qPrintable(staleSince()));
        // The other goes on while this one still holds A: it leaves the
        // product stale too, and waits for this one's mark of it.
        const QVariant me = db.scalar("SELECT pg_backend_pid()");
        gate.rollback();
        QVERIFY(QTest::qWaitFor(
            [&] {
                watcher->exec("SELECT pg_stat_clear_snapshot()");
                return watcher
                           ->scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                    "CAST(:h AS INTEGER) = ANY(pg_blocking_pids(pid))",
                                    {{"h", me}})
                           .toInt() > 0;
            },
            test::kWorkWaitMs));
        first.commit();
        QVERIFY(other->wait(test::kWorkWaitMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QVERIFY2(near(product(), 20), qPrintable(QString::number(product())));
        QVERIFY2(staleSince() <= "2026-03-03 00:00:00", qPrintable(staleSince()));
        // Brought up to date: the product enters at 15 + 20 and the
        // delivery takes half of it; a full recompute changes nothing.
        runDocumentTransaction(db, [&] { proc::RunCostProcedure(db, costType); });
        QCOMPARE(staleSince(), proc::NothingStale());
        QVERIFY2(near(product(), 35), qPrintable(QString::number(product())));
        QVERIFY2(near(ledgerRow(db, "XC1", "W1").outPrice, 17.5), qPrintable(QString::number(ledgerRow(db, "XC1", "W1").outPrice)));
        const QStringList ledger = ledgerRows(db);
        QCOMPARE(ledgerRecomputedInFull(db, costType), ledger);
    }

    // A workstation reads an assembly's product rows before it takes their
    // pairs; another workstation that holds a product's pair rewrites that
    // row meanwhile (its balance, recomputing the pair from a receipt dated
    // before it) and commits. Once the first one has taken the pair, the
    // product must take what the parts leave with all the same: the row as
    // it stands now, not the version read before, which is gone. Here the
    // first workstation's write of the first product waits for a row the
    // test holds while the other one commits.
    void assemblyProductRewrittenBeforeItsPairIsTaken_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }
    void assemblyProductRewrittenBeforeItsPairIsTaken()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite runs one write transaction at a time");
        db::Database &db = t.db();
        for (const char *i : {"A", "B", "P1", "P2"})
            addItem(db, i);
        const PostingOptions o = options(costType);
        inTransaction(db, [&] {
            StockPosting(db, o).audit(doc("OPEN", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W2", "A", 10, 10),
                                                                   line(MoveKind::PurchaseReceipt, "W2", "B", 10, 10, 2)});
        });
        // One P1 and one P2 of one A and one B, without prices: 10 each.
        inTransaction(db, [&] {
            StockPosting(db, o).audit(doc("CZ1", "2026-03-03"), {line(MoveKind::AssemblyIn, "W1", "P1", 1, 0),
                                                                  line(MoveKind::AssemblyIn, "W1", "P2", 1, 0, 2),
                                                                  line(MoveKind::AssemblyOut, "W2", "A", 1, 0),
                                                                  line(MoveKind::AssemblyOut, "W2", "B", 1, 0, 2)});
        });
        const auto product = [&db](const char *item) {
            return db.scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = 'CZ1' AND ItemNo = :i",
                             {{"i", item}})
                .toDouble();
        };
        QVERIFY(near(product("P1"), 10) && near(product("P2"), 10));
        // The other workstation: 5 P2 at 30 on the 2nd, before the
        // assembly, rewrite the P2 row's balance; not committed yet.
        auto other = t.connectAgain();
        db::Transaction second(*other);
        StockPosting(*other, o).audit(doc("CR2", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "P2", 5, 30)});
        // The first workstation's write of the P1 row waits here.
        auto gateHolder = t.connectAgain();
        db::Transaction gate(*gateHolder);
        gateHolder->exec("SELECT Itm FROM ItemMoveTable WHERE RelationNo = 'CZ1' AND ItemNo = 'P1' FOR UPDATE");
        QStringList errors;
        // 10 A at 20 on the 2nd: A leaves the assembly at 15, and the parts
        // with 25, 12.5 for each product.
        std::unique_ptr<QThread> first(workstation(t, [&](db::Database &mine) {
            try {
                runDocumentTransaction(mine, [&] {
                    StockPosting(mine, o).audit(doc("CR1", "2026-03-02"),
                                                {line(MoveKind::PurchaseReceipt, "W2", "A", 10, 20)});
                });
            } catch (const std::exception &e) {
                errors << QString::fromUtf8(e.what());
            }
        }));
        first->start();
        auto letGo = qScopeGuard([&] {
            if (other->inTransaction())
                other->rollback();
            if (gateHolder->inTransaction())
                gateHolder->rollback();
            first->wait(test::kWorkWaitMs);
        });
        auto watcher = t.connectAgain();
        QVERIFY(test::waitUntilWaitingForLock(*watcher));
        second.commit();
        gate.rollback();
        QVERIFY(first->wait(test::kWorkWaitMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QCOMPARE(db.scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        QVERIFY2(near(product("P1"), 12.5), qPrintable(QString::number(product("P1"))));
        QVERIFY2(near(product("P2"), 12.5), qPrintable(QString::number(product("P2"))));
        QVERIFY(costRowsAgainstLedger(db).isEmpty());
        const QStringList ledger = test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, Itm");
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
        proc::RunCostProcedure(db, costType);
        QCOMPARE(test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, Itm"), ledger);
    }

    // A posting goes by the cost method in force when it commits. Another
    // workstation changes the method and has not committed yet: a posting
    // that reads the firm's options then waits for that save and goes by
    // the new method; a save made while a posting runs waits for the
    // posting. March: 1 A in at 10, then 1 in at 30; the sale of 1 on the
    // 2nd costs 10 by the moving average and 20 by the monthly one.
    void postingWaitsForAChangeOfTheCostMethod()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite has one writer at a time: the whole file is the lock");
        db::Database &db = t.db();
        addItem(db, "A");
        db.exec("UPDATE CompanyTable SET CostType = 1");
        PostingOptions stored;
        stored.storedRules = true;
        inTransaction(db, [&] {
            StockPosting(db, stored).audit(doc("R1", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 1, 10)});
            StockPosting(db, stored).audit(doc("R2", "2026-03-03"), {line(MoveKind::PurchaseReceipt, "W1", "A", 1, 30)});
        });
        // The save at the other workstation, not yet committed.
        auto saver = t.connectAgain();
        saver->begin();
        saver->exec("UPDATE CompanyTable SET CostType = 2");
        std::function<std::unique_ptr<db::Database>()> opener = db.anotherOpener();
        // Work of a third workstation, in a transaction of its own, on a
        // thread of its own.
        QString failed;
        const auto elsewhere = [&](std::function<void(db::Database &)> work) {
            QThread *thread = QThread::create([&failed, &opener, work] {
                try {
                    auto other = opener();
                    inTransaction(*other, [&] { work(*other); });
                } catch (const std::exception &e) {
                    failed = QString::fromUtf8(e.what());
                }
            });
            thread->start();
            return std::unique_ptr<QThread>(thread);
        };
        auto poster = elsewhere([&](db::Database &other) {
            StockPosting(other, stored).audit(doc("X1", "2026-03-02"), {line(MoveKind::SalesDelivery, "W1", "A", 1, 50)});
        });
        QVERIFY(test::waitUntilWaitingForLock(db));
        saver->commit();
        QVERIFY(poster->wait(test::kWorkWaitMs));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(near(ledgerRow(db, "X1", "W1").outPrice, 20), qPrintable(QString::number(ledgerRow(db, "X1", "W1").outPrice)));
        // A save made while a posting has read the options waits for it.
        db::Transaction posting(db);
        StockPosting(db, stored).audit(doc("X2", "2026-03-04"), {line(MoveKind::SalesDelivery, "W1", "A", 1, 50)});
        auto save = elsewhere([](db::Database &other) { other.exec("UPDATE CompanyTable SET CostType = 1"); });
        QVERIFY(test::waitUntilWaitingForLock(db));
        posting.commit();
        QVERIFY(save->wait(test::kWorkWaitMs));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(db.scalar("SELECT CostType FROM CompanyTable").toInt(), 1);
        QVERIFY2(near(ledgerRow(db, "X2", "W1").outPrice, 20), qPrintable(QString::number(ledgerRow(db, "X2", "W1").outPrice)));
    }

    // A cover's twin goes with the row that books it, even where the pair
    // that holds the twin was busy when that row went. W1 sends 5 A to W2
    // while it holds 2 (at 10); 3 A at 20 come into W1 the day after and
    // cover what it owed: W1 books 30.00 against the transfer and W2 the
    // same as a twin (W2: 5 A worth 80). While another workstation holds
    // W2/A (the test holds its cost row), 5 A at 10 are received into W1
    // dated before the transfer: W1 never owed, its row goes, the twin
    // cannot go yet and the ledger is left stale. Once brought up to date,
    // or when the receipt is cancelled before that (its cover booked anew
    // beside the twin that stood), W2 holds what its goods cost, no twin
    // stands without its row, and the ledger is what a full recompute
    // gives.
    void twinOfAGoneCoverGoesOnceItsPairIsFree_data()
    {
        QTest::addColumn<bool>("refreshFirst");
        QTest::newRow("brought up to date") << true;
        QTest::newRow("cancelled while stale") << false;
    }
    void twinOfAGoneCoverGoesOnceItsPairIsFree()
    {
        QFETCH(bool, refreshFirst);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite runs one write transaction at a time");
        db::Database &db = t.db();
        addItem(db, "A");
        const PostingOptions o = options(1);
        inTransaction(db, [&] {
            StockPosting(db, o).audit(doc("OPEN", "2026-03-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 2, 10)});
            StockPosting(db, o).audit(doc("T1", "2026-03-02"), {line(MoveKind::TransferOut, "W1", "A", 5, 10),
                                                                 line(MoveKind::TransferIn, "W2", "A", 5, 10)});
            StockPosting(db, o).audit(doc("R1", "2026-03-03"), {line(MoveKind::PurchaseReceipt, "W1", "A", 3, 20)});
        });
        const auto w2Value = [&db] {
            return db.scalar("SELECT SUM(ItemMoveInPrice) - SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE "
                             "WarehouseNo = 'W2' AND ItemNo = 'A'")
                .toDouble();
        };
        QVERIFY2(near(w2Value(), 80), qPrintable(QString::number(w2Value())));
        const StockLine early = line(MoveKind::PurchaseReceipt, "W1", "A", 5, 10);
        {
            auto gateHolder = t.connectAgain();
            db::Transaction gate(*gateHolder);
            gateHolder->exec("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2' AND ItemNo = 'A' "
                             "FOR UPDATE");
            inTransaction(db, [&] { StockPosting(db, o).audit(doc("R0", "2026-03-01", 60), {early}); });
            gate.rollback();
        }
        QVERIFY(db.scalar("SELECT ComputeDate FROM ComputeTable").toString() < proc::NothingStale());
        if (refreshFirst) {
            runDocumentTransaction(db, [&] { proc::RunCostProcedure(db, 1); });
            QCOMPARE(twinsWithoutTheirRow(db), 0);
            QVERIFY2(near(w2Value(), 50), qPrintable(QString::number(w2Value())));
        }
        inTransaction(db, [&] { StockPosting(db, o).cancelAudit(doc("R0", "2026-03-01", 60), {early}); });
        if (db.scalar("SELECT ComputeDate FROM ComputeTable").toString() < proc::NothingStale())
            runDocumentTransaction(db, [&] { proc::RunCostProcedure(db, 1); });
        QCOMPARE(twinsWithoutTheirRow(db), 0);
        QVERIFY2(near(w2Value(), 80), qPrintable(QString::number(w2Value())));
        const QStringList ledger = ledgerRows(db);
        const QStringList changed = test::rowChanges(ledger, ledgerRecomputedInFull(db, 1));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n')));
    }

    // Eight workstations posting receipts, deliveries, transfers and
    // assemblies (products with and without a price) at once over shared
    // pairs, dated back and forth around a month's end: once the stale
    // costs they leave are brought up to date, the ledger is exactly what a
    // full recompute gives, and under the moving average every row's
    // balance value is the previous one's plus in less out (the long run is
    // bench_assemblysoak).
    void workstationsWithAssemblies_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("refuseShortage");
        QTest::newRow("moving average") << 1 << false;
        QTest::newRow("moving average, negative stock refused") << 1 << true;
        QTest::newRow("monthly average") << 2 << false;
        QTest::newRow("monthly average, negative stock refused") << 2 << true;
    }
    void workstationsWithAssemblies()
    {
        QFETCH(int, costType);
        QFETCH(bool, refuseShortage);
        test::TestDatabase t;
        for (const unsigned seed : {1u, 2u}) {
            test::SoakRun run;
            run.costType = costType;
            run.seed = seed;
            run.stations = 8;
            run.documents = 6;
            run.refuseShortage = refuseShortage;
            const test::SoakOutcome o = test::runSoak(t, t.db(), run);
            QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join("; ")));
            QVERIFY(o.posted > 0);
            QVERIFY2(o.identity.isEmpty(), qPrintable(o.identity.mid(0, 10).join("\n")));
            QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.mid(0, 10).join("\n")));
        }
    }

    void documentTransactionRetries()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A");
        int runs = 0;
        QCOMPARE(runDocumentTransaction(db, [&] {
                     ++runs;
                     test::seedExec(db, "UPDATE ItemTable SET ItemUnitPrice = ItemUnitPrice + 1");
                     if (runs == 1)
                         throw db::DbError("deadlock detected", {}, "40P01");
                 }),
                 1);
        QCOMPARE(runs, 2);
        QCOMPARE(db.scalar("SELECT ItemUnitPrice FROM ItemTable").toDouble(), 1.0);
        runs = 0;
        QVERIFY_THROWS_EXCEPTION(PostingRefused, runDocumentTransaction(db, [&] {
                                     ++runs;
                                     throw PostingRefused("refused");
                                 }));
        QCOMPARE(runs, 1);
        runs = 0;
        try {
            runDocumentTransaction(
                db, [&] {
                    ++runs;
                    throw db::DbError("could not serialize access", {}, "40001");
                },
                3);
            QFAIL("no failure");
        } catch (const db::DbError &e) {
            QVERIFY(e.isRetryable());
        }
        QCOMPARE(runs, 3);
        QCOMPARE(db.transactionDepth(), 0);
        if (!t.isPostgres())
            return;  // SQLite runs one write transaction at a time: it cannot deadlock

        // A real deadlock: two workstations change two rows in opposite
        // order. The server stops one of them; it runs again and commits.
        test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'A', 0), ('W2', 'A', 0)");
        QSemaphore firstDone[2];
        std::atomic<int> retries{0};
        QStringList errors;
        QMutex errorsMutex;
        auto body = [&](int me) {
            return [&, me](db::Database &mine) {
                bool first = true;
                try {
                    retries += runDocumentTransaction(mine, [&] {
                        const char *order[2] = {"W1", "W2"};
                        test::seedExec(mine, "UPDATE StocksTable SET StocksQuantity = StocksQuantity + 1 WHERE WarehouseNo = :w",
                                  {{"w", order[me]}});
                        if (first) {
                            first = false;
                            firstDone[me].release();
                            firstDone[1 - me].tryAcquire(1, test::kWorkWaitMs);
                        }
                        test::seedExec(mine, "UPDATE StocksTable SET StocksQuantity = StocksQuantity + 1 WHERE WarehouseNo = :w",
                                  {{"w", order[1 - me]}});
                    });
                } catch (const std::exception &e) {
                    QMutexLocker l(&errorsMutex);
                    errors << QString::fromUtf8(e.what());
                }
            };
        };
        std::unique_ptr<QThread> a(workstation(t, body(0))), b(workstation(t, body(1)));
        a->start();
        b->start();
        QVERIFY(a->wait(test::kWorkWaitMs) && b->wait(test::kWorkWaitMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        // At least the stopped one ran again; under load its new attempt may
        // meet the other once more before that one commits.
        QVERIFY2(retries.load() >= 1, qPrintable(QString::number(retries.load())));
        QCOMPARE(db.scalar("SELECT SUM(StocksQuantity) FROM StocksTable").toDouble(), 4.0);
    }

    // Workstations auditing and cancelling documents over the same pairs, in
    // random order and with their lines in random order: every document is
    // posted whole or refused whole, no deadlock reaches anybody, stock
    // equals the ledger, the ledger's costs are what a recomputation of it
    // gives, and every cost row is the ledger's closing average. Without
    // the negative-stock test a small document's writes wait for its commit
    // (PostgreSQL); entered by one clock, most documents append.
    void workstationsOnSharedPairs_data()
    {
        QTest::addColumn<bool>("refuseShortage");
        QTest::addColumn<bool>("entryOrder");  // one date, entered by one clock, no transfers
        QTest::newRow("negative stock refused") << true << false;
        QTest::newRow("negative stock allowed") << false << false;
        QTest::newRow("appending in entry order") << false << true;
    }

    void workstationsOnSharedPairs()
    {
        QFETCH(bool, refuseShortage);
        QFETCH(bool, entryOrder);
        std::atomic<int> clock{0};
        test::TestDatabase t;
        db::Database &db = t.db();
        const QStringList items{"I1", "I2", "I3"}, whs{"W1", "W2"};
        for (const QString &i : items)
            addItem(db, i);
        for (const QString &w : whs)
            for (const QString &i : items)
                runDocumentTransaction(db, [&] {
                    StockPosting(db, options(1)).audit(doc("OPEN" + w + i, "2026-03-01"),
                                                       {line(MoveKind::PurchaseReceipt, w, i, 12, 10)});
                });
        constexpr int kStations = 4, kDocs = 30;
        struct Posted {
            QString no;
            int lines;
            bool standing;  // audited and not cancelled
        };
        std::vector<std::vector<Posted>> posted(kStations);
        QStringList errors;
        QMutex errorsMutex;
        std::atomic<int> refusals{0}, retries{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int st = 0; st < kStations; ++st) {
            threads.emplace_back(workstation(t, [&, st](db::Database &mine) {
                std::mt19937 rng(1000 + st);
                auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
                struct Mine {
                    StockDocument d;
                    QList<StockLine> lines;
                    size_t index;
                };
                QList<Mine> standing;
                for (int k = 0; k < kDocs; ++k) {
                    try {
                        if (!standing.isEmpty() && pick(4) == 0) {
                            const int c = pick(int(standing.size()));
                            const Mine m = standing[c];
                            try {
                                retries += runDocumentTransaction(mine, [&] {
                                    StockPosting(mine, options(1, refuseShortage)).cancelAudit(m.d, m.lines);
                                });
                                posted[st][m.index].standing = false;
                                standing.removeAt(c);
                            } catch (const PostingRefused &) {
                                ++refusals;  // its stock is used by now: the document stays audited
                            }
                            continue;
                        }
                        Mine m;
                        m.d = entryOrder
                                  ? doc(QString("S%1D%2").arg(st).arg(k, 2, 10, QChar('0')), "2026-03-02", clock++)
                                  : doc(QString("S%1D%2").arg(st).arg(k, 2, 10, QChar('0')),
                                        QDate(2026, 3, 2).addDays(pick(4)).toString("yyyy-MM-dd"), pick(7200));
                        const int count = 1 + pick(3);
                        for (int i = 1; i <= count; ++i) {
                            const QString w = whs[pick(2)], item = items[pick(3)];
                            switch (pick(entryOrder ? 2 : 3)) {
                            case 0:
                                m.lines << line(MoveKind::PurchaseReceipt, w, item, 1 + pick(9), 5 + pick(20), i);
                                break;
                            case 1:
                                m.lines << line(MoveKind::SalesDelivery, w, item, 1 + pick(9), 40, i);
                                break;
                            default:
                                m.lines << line(MoveKind::TransferOut, w, item, 1 + pick(5), 10, i);
                                m.lines << line(MoveKind::TransferIn, w == "W1" ? "W2" : "W1", item, 1 + pick(5), 10, i);
                                m.lines.last().quantity = m.lines[m.lines.size() - 2].quantity;
                                break;
                            }
                        }
                        m.index = posted[st].size();
                        posted[st].push_back({m.d.number, int(m.lines.size()), false});
                        try {
                            retries += runDocumentTransaction(
                                mine, [&] { StockPosting(mine, options(1, refuseShortage)).audit(m.d, m.lines); });
                            posted[st][m.index].standing = true;
                            standing << m;
                        } catch (const PostingRefused &) {
                            ++refusals;
                        }
                    } catch (const std::exception &e) {
                        QMutexLocker l(&errorsMutex);
                        errors << QString::fromUtf8(e.what());
                    }
                }
            }));
        }
        for (auto &th : threads)
            th->start();
        for (auto &th : threads)
            QVERIFY(th->wait(300000));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        qInfo() << "refused" << refusals.load() << "retried" << retries.load();
        // A posting whose costs reach, through a transfer, a pair another
        // workstation held at that moment leaves the ledger stale from that
        // transfer on; the next posting or the refresh settles it.
        if (db.scalar("SELECT ComputeDate FROM ComputeTable").toString() < proc::NothingStale())
            runDocumentTransaction(db, [&] { proc::RunCostProcedure(db, 1); });

        // Whole or nothing.
        for (const auto &mine : posted)
            for (const Posted &p : mine)
                QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = :n", {{"n", p.no}}).toInt(),
                         p.standing ? p.lines : 0);
        QVERIFY2(stockAgainstLedger(db).isEmpty(), qPrintable(stockAgainstLedger(db).join(", ")));
        if (refuseShortage)
            QCOMPARE(db.scalar("SELECT COUNT(*) FROM StocksTable WHERE StocksQuantity < 0").toInt(), 0);
        QVERIFY2(costRowsAgainstLedger(db).isEmpty(), qPrintable(costRowsAgainstLedger(db).join("; ")));
        QCOMPARE(db.scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        QCOMPARE(twinsWithoutTheirRow(db), 0);
        // The posted ledger is read before the recompute rewrites it (the
        // order in which a call's arguments are evaluated is not fixed);
        // the rows that differ are listed one a line (a failure's message
        // is cut short).
        const QStringList ledger = ledgerRows(db);
        const QStringList changed = test::rowChanges(ledger, ledgerRecomputedInFull(db, 1));
        for (const QString &c : changed)
            qInfo().noquote() << c;
        QVERIFY2(changed.isEmpty(), qPrintable(QString::number(changed.size()) + " rows differ from the whole recompute"));
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockPosting)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockposting.moc"
