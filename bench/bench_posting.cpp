// Audit of a 500-line receipt and a 500-line delivery with cost
// recomputation over a large movement ledger, beside the bare insert of the
// same number of ledger rows in one transaction; the cost procedures
// (moving and monthly average) for a 500-line document dated 30 days back
// and with every pair stale from 30 days back, each beside a bare scan of
// the same rows in ledger order; the month-end closing under each cost
// method beside a bare scan of the month's rows plus a bare insert of as
// many month rows; 1,000 one-line documents of one item on one date beside
// the same with one date each; and eight workstations (threads with a
// connection each) saving small documents over shared pairs (the pairs
// taken, the document audited, then the number of the payment it books
// drawn and the payment's rows sent together, one transaction) beside one
// workstation saving as many, with the latency of each save (p50, p95,
// p99) and the time a series is held. The documents are of four kinds,
// each drawing its own series; the same run first in the order the audits
// had before (the number right after the pairs, the payment's rows one by
// one), then with the number drawn in a round trip of its own before the
// payment's rows, and the eight again with every document of one kind, once
// without drawing numbers and once drawing them right before the commit.
//
//   bench_posting [sqlite|pg] [ledger rows, default 1000000] [workstations [shared pairs, default 20]]
//   bench_posting [sqlite|pg] history [documents, default 200] [documents a month before, default 30]
//     [current|back-dated, default both]
//
// "history" only posts one-line documents of a pair after 1, 12 and 36
// months of its earlier documents, under the moving and the monthly
// average (what a posting costs beside the history of its pair), and as
// many dated back into the last month of that history.
//
// With "workstations" only the ledger is generated and the workstations run.
// KELVO_BENCH_SESSIONS=1 samples the workstations' sessions on PostgreSQL
// (pg_stat_activity every 2 ms from a connection of its own) and prints
// what they were doing, and their own share of processor time.
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).
#include "benchmain.h"
#include "base/money.h"
#include "core/moneyposting.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/stockledger.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/prepared.h"
#include "db/walcheckpoint.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <atomic>
#include <ctime>
#include <map>
#include <tuple>
#include <memory>
#include <algorithm>
#include <cstdio>
#include <random>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

constexpr int kItems = 2000;
constexpr int kLines = 500;
const QDate kStart(2024, 1, 1);

QString itemNo(int i) { return QString("IT%1").arg(i, 5, 10, QChar('0')); }

// The ledger: every pair of item and warehouse gets its share of rows, one
// a day, receipts when stock runs low and deliveries otherwise, with
// balances and costs as the moving average computes them. Returns the last
// date used.
QDate generate(db::Database &db, int rows)
{
    std::mt19937 rng(42);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QStringList whs{"W1", "W2"};
    const int pairs = kItems * int(whs.size());
    const int perPair = std::max(1, rows / pairs);
    db::Transaction t(db);
    {
        db::Prepared item(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, "
                              "ItemUnitPrice) VALUES (:n, :n, '个', '箱', 12, 10)");
        for (int i = 0; i < kItems; ++i)
            item.bind("n", itemNo(i)).exec();
    }
    // Ten rows a statement, prepared once.
    constexpr int kBatch = 10;
    QString sql = "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                  "MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                  "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                  "ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES ";
    for (int b = 0; b < kBatch; ++b) {
        if (b)
            sql += ",";
        sql += QString("(:d%1,:r%1,1,:w%1,:i%1,:t%1,:c%1,'',:iq%1,:iu%1,:ip%1,:oq%1,:ou%1,:op%1,:bq%1,:bu%1,:bp%1,0,:wd%1)")
                   .arg(b);
    }
    db::Prepared insert(db, sql);
    db::Prepared stock(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES (:w, :i, :q)");
    db::Prepared cost(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                          "MonthAreaUnitPrice) VALUES (:i, :w, :a, :n, 0)");
    int inBatch = 0;
    long serial = 0;
    QDate last = kStart;
    for (int p = 0; p < pairs; ++p) {
        const QString wh = whs[p % 2];
        const QString it = itemNo(p / 2);
        proc::CostState s;
        double nearIn = 0;
        for (int k = 0; k < perPair; ++k) {
            const QDate day = kStart.addDays(k);
            last = std::max(last, day);
            const bool receipt = s.qty < 100;
            const double q = receipt ? uniform(20, 60) : uniform(5, 30);
            double iq = 0, iu = 0, ip = 0, oq = 0, ou = 0, op = 0;
            if (receipt) {
                iq = q;
                iu = uniform(80, 120) / 10.0;
                ip = roundMoney(q * iu);  // amounts as the postings write them
                s.receive(iq, ip);
                nearIn = iu;
            } else {
                oq = q;
                op = s.issue(oq).toDouble();
                ou = op / oq;
            }
            // By position: sixteen placeholders a row, in the order they stand.
            int pos = inBatch * 16;
            auto bind = [&](const char *, const QVariant &v) { insert.query().bindValue(pos++, v); };
            bind("d", day.toString("yyyy-MM-dd"));
            bind("r", QString("%1%2").arg(receipt ? "CR" : "XC").arg(++serial, 9, 10, QChar('0')));
            bind("w", wh);
            bind("i", it);
            bind("t", receipt ? QString("入库") : QString("出库"));
            bind("c", receipt ? QString("采购入库") : QString("销售出库"));
            bind("iq", iq);
            bind("iu", iu);
            bind("ip", ip);
            bind("oq", oq);
            bind("ou", ou);
            bind("op", op);
            bind("bq", s.qty);
            bind("bu", s.unit);
            bind("bp", roundMoney(s.value()));
            bind("wd", day.toString("yyyy-MM-dd") + " 10:00:00");
            if (++inBatch == kBatch) {
                insert.exec();
                inBatch = 0;
            }
        }
        stock.bind("w", wh).bind("i", it).bind("q", s.qty).exec();
        cost.bind("i", it).bind("w", wh).bind("a", s.unit).bind("n", nearIn).exec();
    }
    // kItems pairs times the rows of each is a multiple of the batch.
    Q_ASSERT(inBatch == 0);
    db.exec("UPDATE ComputeTable SET ComputeDate = :s", {{"s", proc::NothingStale()}});
    t.commit();
    db.exec("ANALYZE");
    return last;
}

QList<StockLine> document(MoveKind kind, int offset)
{
    QList<StockLine> lines;
    for (int i = 0; i < kLines; ++i) {
        StockLine l;
        l.kind = kind;
        l.itm = i + 1;
        l.warehouseNo = "W1";
        l.itemNo = itemNo(offset + i);
        l.unit = i % 5 == 0 ? "箱" : "个";
        l.quantity = kind == MoveKind::PurchaseReceipt ? 10 : 3;
        l.unitPrice = l.unit == "箱" ? 120 : 10;
        l.amount = Money::of(l.quantity * l.unitPrice);
        l.note = kind == MoveKind::PurchaseReceipt ? "从厂商【甲】处购入商品" : "出售商品给【乙】";
        lines << l;
    }
    return lines;
}

double auditMs(db::Database &db, const QString &no, const QDate &date, const QList<StockLine> &lines,
               double *commitMs = nullptr)
{
    StockDocument d;
    d.number = no;
    d.date = date;
    d.createTime = QDateTime(date, QTime(15, 0));
    PostingOptions o;
    o.costType = 1;
    o.zeroStock = true;
    o.unitPriceDecimals = 2;
    db::waitForWalCheckpoints();
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(db);
    StockPosting(db, o).audit(d, lines);
    const double beforeCommit = timer.nsecsElapsed() / 1e6;
    t.commit();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (commitMs)
        *commitMs = ms - beforeCommit;
    return ms;
}

// The bare cost of writing as many ledger rows: one prepared insert a row,
// one transaction (rolled back afterwards so the ledger stays as it was).
double plainInsertMs(db::Database &db, const QDate &date)
{
    // The log of what was written before is checkpointed first (SQLite
    // does that in a thread of its own), as it would be while a user types.
    db::waitForWalCheckpoints();
    QElapsedTimer timer;
    timer.start();
    db.begin();
    db::Prepared insert(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                            "MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                            "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                            "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES "
                            "(:A1, :A2, :A21, :A3, :A4, :A5, :A6, :A7, :A8, :A81, :A9, :A10, :A13, :A14, :A15, :A16, "
                            ":A17, :A18, :A19)");
    for (int i = 0; i < kLines; ++i) {
        insert.bind("A1", date.toString("yyyy-MM-dd"))
            .bind("A2", "BASE")
            .bind("A21", i + 1)
            .bind("A3", "W1")
            .bind("A4", itemNo(i))
            .bind("A5", "入库")
            .bind("A6", "采购入库")
            .bind("A7", "从厂商【甲】处购入商品")
            .bind("A8", 10.0)
            .bind("A81", 10.0)
            .bind("A9", 100.0)
            .bind("A10", 0.0)
            .bind("A13", 0.0)
            .bind("A14", 0.0)
            .bind("A15", 0.0)
            .bind("A16", 0.0)
            .bind("A17", 0.0)
            .bind("A18", 0.0)
            .bind("A19", date.toString("yyyy-MM-dd") + " 15:00:00")
            .exec();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    db.rollback();
    return ms;
}

// One one-line document of `item` in W1: two receipts (5 at 10 to 16),
// then a delivery of 5, in turn by `k`.
void oneLineDocument(db::Database &db, int costType, const QString &item, const QString &no, const QDate &date,
                     const QDateTime &entered, int k)
{
    PostingOptions o;
    o.costType = costType;
    o.unitPriceDecimals = 2;
    StockDocument d;
    d.number = no;
    d.date = date;
    d.createTime = entered;
    StockLine l;
    l.kind = k % 3 == 2 ? MoveKind::SalesDelivery : MoveKind::PurchaseReceipt;
    l.itm = 1;
    l.warehouseNo = "W1";
    l.itemNo = item;
    l.unit = "个";
    l.quantity = 5;
    l.unitPrice = 10 + k % 7;
    l.amount = Money::of(l.quantity * l.unitPrice);
    runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, {l}); });
}

// Moves a second: `count` one-line receipts and deliveries of one fresh
// item, each document its own transaction, all on `date` or (when
// spread) one day each from `date` on.
double oneLineMovesPerSecond(db::Database &db, const QString &item, const QDate &date, int count, bool spread,
                             int costType = 1)
{
    db.exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnitPrice) VALUES (:n, :n, '个', 10)", {{"n", item}});
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < count; ++k) {
        const QDate day = spread ? date.addDays(k) : date;
        oneLineDocument(db, costType, item, QString("%1-%2").arg(item).arg(k, 5, 10, QChar('0')), day,
                        QDateTime(day, QTime(8, 0)).addSecs(k), k);
    }
    return count / (timer.nsecsElapsed() / 1e9);
}

// Reads every row a statement returns, every column.
double scanMs(db::Database &db, const QString &sql, const db::Params &params = {})
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q = db.exec(sql, params);
    double sink = 0;
    const int columns = q.record().count();
    while (q.next())
        for (int c = 0; c < columns; ++c)
            sink += q.value(c).toString().size();
    volatile double keep = sink;
    (void)keep;
    return timer.nsecsElapsed() / 1e6;
}

// The ledger rows of the pairs of W1 and items from..to, from a date on,
// in ledger order.
QString ledgerScanSql(const db::Database &db, bool somePairs)
{
    return QString("SELECT * FROM ItemMoveTable WHERE ItemMoveDate >= :d%1 ORDER BY ItemNo, WarehouseNo, ")
               .arg(somePairs ? " AND WarehouseNo = 'W1' AND ItemNo BETWEEN :a AND :b" : "") +
           proc::ledgerOrderSql(db, false);
}

// A cost procedure inside a transaction that is rolled back afterwards.
double procedureMs(db::Database &db, int costType, const proc::RecomputeScope *scope, const QString &staleFrom)
{
    db.begin();
    if (!staleFrom.isEmpty())
        db.exec("UPDATE ComputeTable SET ComputeDate = :s", {{"s", staleFrom}});
    QElapsedTimer timer;
    timer.start();
    proc::RunCostProcedure(db, costType, scope);
    const double ms = timer.nsecsElapsed() / 1e6;
    db.rollback();
    return ms;
}

// The cost procedures beside bare scans of the rows they read.
void costProcedures(db::Database &db, const QDate &today)
{
    const QDate back = today.addDays(-30);
    const QDate monthStart(back.year(), back.month(), 1);
    proc::RecomputeScope scope;
    scope.staleSince = proc::NothingStale();
    for (int i = 0; i < kLines; ++i) {
        proc::StalePair p{"W1", itemNo(i), {}};
        p.from.date = back.toString("yyyy-MM-dd");
        scope.pairs.append(p);
    }
    struct Case {
        const char *name;
        int costType;
        bool all;
    } cases[] = {{"moving, a 500-line document 30 days back", 1, false},
                 {"monthly, a 500-line document 30 days back", 2, false},
                 {"moving, every pair stale from 30 days back", 1, true},
                 {"monthly, every pair stale from 30 days back", 2, true}};
    for (const Case &c : cases) {
        // The monthly average starts from the first day of the month.
        const QDate from = c.costType == 2 ? monthStart : back;
        db::Params params{{"d", from.toString("yyyy-MM-dd")}};
        if (!c.all)
            params += db::Params{{"a", itemNo(0)}, {"b", itemNo(kLines - 1)}};
        scanMs(db, ledgerScanSql(db, !c.all), params);  // warms the caches
        const double scan = scanMs(db, ledgerScanSql(db, !c.all), params);
        const double run = c.all ? procedureMs(db, c.costType, nullptr, back.toString("yyyy-MM-dd") + " 00:00:00")
                                 : procedureMs(db, c.costType, &scope, {});
        printf("cost procedure, %-44s %8.1f ms, bare scan %8.1f ms, ratio %.1f\n", c.name, run, scan, run / scan);
    }
}

// The closing of the last whole month of the ledger under each method,
// after the month before it was closed, beside a bare scan of the month's
// rows and a bare insert of as many month rows as there are stock rows.
void closings(db::Database &db, const QDate &today)
{
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    const QDate before = month.addMonths(-1);
    const QString from = month.toString("yyyy-MM-dd"), to = month.addMonths(1).addDays(-1).toString("yyyy-MM-dd");
    // Both months locked, also when the month before lies in the year before.
    QStringList years{QString::number(before.year())};
    if (month.year() != before.year())
        years << QString::number(month.year());
    for (const QString &y : years) {
        db.exec("DELETE FROM LockTable WHERE LockYear = :y", {{"y", y}});
        db.exec("INSERT INTO LockTable (LockYear) VALUES (:y)", {{"y", y}});
    }
    const int pairs = db.scalar("SELECT COUNT(*) FROM StocksTable").toInt();
    const QString scanSql = "SELECT * FROM ItemMoveTable WHERE ItemMoveDate BETWEEN :f AND :t ORDER BY ItemNo, "
                            "WarehouseNo, " + proc::ledgerOrderSql(db, false);
    scanMs(db, scanSql, {{"f", from}, {"t", to}});
    const double scan = scanMs(db, scanSql, {{"f", from}, {"t", to}});
    double insert = 0;
    {
        db.begin();
        QElapsedTimer timer;
        timer.start();
        db::Prepared row(db, "INSERT INTO MonthInOutStocksTable (InOutYear, InOutMonth, WarehouseNo, ItemNo, "
                             "StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, CurrentOutQuantity, "
                             "CurrentOutPrice, EndQuantity, EndPrice) VALUES ('1999', '01', :w, :i, 1, 1, 1, 1, 1, 1, 1, 1)");
        for (int p = 0; p < pairs; ++p)
            row.bind("w", p % 2 ? "W2" : "W1").bind("i", itemNo(p / 2)).exec();
        insert = timer.nsecsElapsed() / 1e6;
        db.rollback();
    }
    for (int costType : {1, 2, 3}) {
        db.begin();
        MonthCloseOptions o;
        o.costType = costType;
        if (costType == 2) {
            // The ledger as the monthly average prices it.
            db.exec("UPDATE ComputeTable SET ComputeDate = :s", {{"s", before.toString("yyyy-MM-dd") + " 00:00:00"}});
            proc::ComputeMoveMonth(db);
        }
        closeMonth(db, before.year(), before.month(), o);
        QElapsedTimer timer;
        timer.start();
        closeMonth(db, month.year(), month.month(), o);
        const double ms = timer.nsecsElapsed() / 1e6;
        db.rollback();
        printf("closing %s under cost method %d: %8.1f ms, bare scan %.1f ms + insert of %d rows %.1f ms, ratio %.1f\n",
               qPrintable(month.toString("yyyy-MM")), costType, ms, scan, pairs, insert, ms / (scan + insert));
    }
    for (const QString &y : years)
        db.exec("DELETE FROM LockTable WHERE LockYear = :y", {{"y", y}});
}

struct Shared {
    double docsPerSecond = 0;
    std::vector<double> latencyMs;  // each save, sorted
    std::vector<double> heldMs;     // each save's series, from the draw's answer to the end of the commit, sorted
    std::vector<double> askedMs;    // the same from the sending of the draw (its wait for the series included)
    double percentile(double p) const
    {
        if (latencyMs.empty())
            return 0;
        const size_t at = std::min(latencyMs.size() - 1, size_t(p / 100.0 * double(latencyMs.size())));
        return latencyMs[at];
    }
    double heldPercentile(double p, bool asked = false) const
    {
        const std::vector<double> &v = asked ? askedMs : heldMs;
        if (v.empty())
            return 0;
        const size_t at = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())));
        return v[at];
    }
    int retries = 0;
    int refusals = 0;
    QStringList failures;
    // PostgreSQL: what the workstations' sessions were doing, sampled every
    // few milliseconds from a connection of its own (state, and what an
    // active one waited for), as shares of all samples; and the share of
    // the workstations' own time spent on their processor.
    QList<std::pair<QString, double>> sessions;
    QList<std::pair<QString, double>> lockWaits;  // the statements that waited for a lock
    double clientCpuShare = 0;
};

// KELVO_BENCH_SESSIONS=1 (PostgreSQL): the workstations' sessions are
// sampled while they post (see Shared).
const bool sampleSessions = qEnvironmentVariableIntValue("KELVO_BENCH_SESSIONS") == 1;

// The order of a save's work in sharedPairs.
enum class Order {
    // As the audits that book a payment do: the pairs, the lines, the
    // close of the stock (costs), then the payment's number drawn by the
    // server in the round trip that sends its rows, and the commit on its
    // own.
    Program,
    // As they did before that: the number drawn in a round trip of its
    // own after the close of the stock, then the rows in one round trip.
    DrawApart,
    // As they did before: the pairs, the number, the lines, the payment's
    // rows one statement at a time, the close of the stock, the commit.
    NumberFirst,
    // The number drawn after everything else, right before the commit (the
    // payment's rows keep the number the workstation gave them): the least
    // a series can be held.
    NumberLast,
};

// `stations` workstations, each with its own connection, each posting
// `perStation` documents of two or three lines over `pairs` shared pairs
// (items IT00000... in W1 and W2), lines in random order, each with the
// payment its audit books (a payment row, its line, the money out of the
// kind's account with its journal row; four accounts as four kinds); `kinds` 0 draws no numbers (the
// payment takes the document's). `order` says when the number is drawn and
// how the payment's rows go (see Order). A workstation
// connects once, when it logs in: each one connects and posts a document
// of its own on other items (its statements prepared, the server's
// functions compiled for its session) before the clock starts, and the
// clock runs from when all of them start posting until the last is done.
Shared sharedPairs(const test::TestDatabase &t, int stations, int perStation, int pairs, const QDate &date,
                   int kinds = 4, Order order = Order::Program)
{
    Shared out;
    QMutex mutex;
    std::atomic<int> retries{0}, refusals{0};
    // Entry times as a server clock gives them: in the order documents are
    // entered, whichever workstation enters them.
    std::atomic<int> clock{0};
    QSemaphore ready, go;
    PostingOptions o;
    o.costType = 1;
    o.unitPriceDecimals = 2;
    // The kinds of document the workstations save, each with its own series.
    static const std::pair<const char *, const char *> kKinds[] = {
        {"CR", "进货单"}, {"XC", "销售出货单"}, {"DB", "调拨单"}, {"QT", "其他出入库单"}};
    auto post = [&](db::Database &db, StockDocument d, const QList<StockLine> &lines, int kind, bool timed,
                    int account = 0) {
        QElapsedTimer one;
        one.start();
        QElapsedTimer held, asked;
        try {
            retries += runDocumentTransaction(db, [&] {
                // Without a number drawn the payment takes the document's (and its day's).
                QString no = d.number + "/" + d.date.toString("yyMMdd");
                auto draw = [&] {
                    if (kind < 0)
                        return;
                    asked.start();
                    no = NextDocumentNumber(db, QString::fromUtf8(kKinds[kind].first),
                                            QString::fromUtf8(kKinds[kind].second), d.date, 1);
                    if (no.isEmpty())
                        throw db::DbError("no number drawn");
                    held.start();
                };
                // The payment the audit books, through `queue` when given.
                auto pay = [&](QueuedWrites *queue) {
                    MoneyPosting money(db);
                    money.queueWrites(queue);
                    MoneyDocument p;
                    p.number = no;
                    p.date = d.date;
                    p.customerNo = "S1";
                    p.type = "应付款";
                    p.otherNo = d.number;
                    p.accountName = QString("现金%1").arg(kind < 0 ? account : kind);
                    p.amount = Money::of(10);
                    p.linesTotal = p.amount;
                    p.workUser = "U1";
                    p.workDate = d.date;
                    money.insertDocument(Side::Payable, p);
                    MoneyDocumentLine line;
                    line.appNo = d.number;
                    line.appDate = d.date;
                    line.total = p.amount;
                    line.payable = p.amount;
                    line.openBefore = p.amount;
                    line.amount = p.amount;
                    money.insertLineOnly(Side::Payable, p.number, line);
                    JournalEntry j;
                    j.date = d.date;
                    j.moveCase = "采购付款";
                    j.appNo = p.number;
                    j.otherNo = d.number;
                    j.accountName = p.accountName;
                    j.amount = p.amount;
                    money.moneyOut(j);
                };
                StockPosting stock(db, o);
                stock.lockPairs(lines);
                if (order == Order::NumberFirst)
                    draw();
                for (const StockLine &l : lines)
                    stock.postLine(d, l);
                if (order == Order::NumberFirst) {
                    pay(nullptr);
                    stock.finishAudit(d);
                    return;
                }
                stock.finishAudit(d);
                if (order == Order::NumberLast) {
                    pay(nullptr);
                    draw();
                    return;
                }
                QueuedWrites rows(db);
                if (order == Order::DrawApart) {
                    draw();
                    pay(&rows);
                    rows.send();
                    return;
                }
                if (kind >= 0)
                    no = QueueDocumentNumber(rows, QString::fromUtf8(kKinds[kind].first),
                                             QString::fromUtf8(kKinds[kind].second), d.date, 1,
                                             [] { throw db::DbError("no number drawn"); });
                pay(&rows);
                if (kind >= 0)
                    asked.start();
                rows.send();
                if (kind >= 0)
                    held.start();
                no = rows.valueOf(no);
            });
            if (timed) {
                QMutexLocker l(&mutex);
                out.latencyMs.push_back(one.nsecsElapsed() / 1e6);
                if (held.isValid())
                    out.heldMs.push_back(held.nsecsElapsed() / 1e6);
                if (asked.isValid())
                    out.askedMs.push_back(asked.nsecsElapsed() / 1e6);
            }
        } catch (const PostingRefused &) {
            ++refusals;
        } catch (const db::DbError &e) {
            QMutexLocker l(&mutex);
            out.failures << e.message();
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<bool> posting{false}, done{false};
    std::atomic<long long> cpuNs{0};
    std::map<QString, long> seen, waited;
    QSet<qint64> stationPids;  // the workstations' sessions
    long samples = 0;
    std::unique_ptr<QThread> sampler;
    if (sampleSessions && qgetenv("KELVO_TEST_ENGINE") == "pg") {
        sampler.reset(QThread::create([&] {
            auto db = t.connectAgain();
            while (!done) {
                if (!posting) {
                    QThread::usleep(200);
                    continue;
                }
                QSqlQuery q = db->exec("SELECT state, COALESCE(wait_event_type, ''), COALESCE(wait_event, ''), "
                                       "left(query, 60), pid FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
                while (q.next()) {
                    {
                        QMutexLocker l(&mutex);
                        if (!stationPids.contains(q.value(4).toLongLong()))
                            continue;
                    }
                    const QString state = q.value(0).toString();
                    const QString type = q.value(1).toString();
                    QString what = state;
                    if (state == QLatin1String("active"))
                        what += type.isEmpty() ? QString(" (working)") : " (" + type + ":" + q.value(2).toString() + ")";
                    ++seen[what];
                    if (type == QLatin1String("Lock"))
                        ++waited[q.value(2).toString() + ": " + q.value(3).toString().simplified()];
                }
                ++samples;
                QThread::usleep(2000);
            }
        }));
        sampler->start();
    }
    for (int st = 0; st < stations; ++st) {
        threads.emplace_back(QThread::create([&, st] {
            auto db = t.connectAgain();
            const test::SeedWrites asChecked(*db);  // see main()
            if (sampler) {
                const qint64 pid = db->scalar("SELECT pg_backend_pid()").toLongLong();
                QMutexLocker l(&mutex);
                stationPids.insert(pid);
            }
            std::mt19937 rng(7 + st);
            auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
            auto line = [&](int p, int itm) {
                StockLine l;
                l.kind = pick(3) == 0 ? MoveKind::SalesDelivery : MoveKind::PurchaseReceipt;
                l.itm = itm;
                l.warehouseNo = p % 2 ? "W2" : "W1";
                l.itemNo = itemNo(p / 2);
                l.unit = "个";
                l.quantity = 1 + pick(5);
                l.unitPrice = 8 + pick(5);
                l.amount = Money::of(l.quantity * l.unitPrice);
                return l;
            };
            {
                // The warm-up: a receipt on two pairs of this workstation's
                // own, far from the shared ones.
                StockDocument d;
                d.number = QString("P%1-%2-%3-WARM").arg(stations).arg(kinds).arg(st);
                d.date = date;
                d.createTime = QDateTime(date, QTime(0, 0));
                QList<StockLine> lines{line(1000 + 2 * st, 1), line(1001 + 2 * st, 2)};
                for (StockLine &l : lines)
                    l.kind = MoveKind::PurchaseReceipt;
                post(*db, d, lines, -1, false);
            }
            ready.release();
            go.acquire();
            timespec cpu0{}, cpu1{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
            for (int k = 0; k < perStation; ++k) {
                StockDocument d;
                d.number = QString("P%1-%2-%3").arg(stations).arg(st).arg(k, 5, 10, QChar('0'));
                d.date = date;
                d.createTime = QDateTime(date, QTime(0, 0)).addSecs(clock++);
                QList<StockLine> lines;
                const int n = 2 + pick(2);
                for (int i = 0; i < n; ++i)
                    lines << line(pick(pairs), i + 1);
                // Without numbers the payments still spread over the four accounts.
                const int kind = pick(4);
                post(*db, d, lines, kinds > 0 ? kind % kinds : -1, true, kind);
            }
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
            cpuNs += (cpu1.tv_sec - cpu0.tv_sec) * 1000000000LL + (cpu1.tv_nsec - cpu0.tv_nsec);
        }));
    }
    for (auto &th : threads)
        th->start();
    ready.acquire(stations);
    retries = 0;
    QElapsedTimer timer;
    timer.start();
    posting = true;
    go.release(stations);
    for (auto &th : threads)
        th->wait();
    const double wallNs = double(timer.nsecsElapsed());
    posting = false;
    done = true;
    if (sampler)
        sampler->wait();
    out.clientCpuShare = cpuNs / (wallNs * stations);
    long all = 0;
    for (const auto &[what, n] : seen)
        all += n;
    for (const auto &[what, n] : seen)
        out.sessions.append({what, all ? double(n) / all : 0.0});
    for (const auto &[what, n] : waited)
        out.lockWaits.append({what, all ? double(n) / all : 0.0});
    auto bySize = [](const std::pair<QString, double> &a, const std::pair<QString, double> &b) {
        return a.second > b.second;
    };
    std::sort(out.sessions.begin(), out.sessions.end(), bySize);
    std::sort(out.lockWaits.begin(), out.lockWaits.end(), bySize);
    (void)samples;
    out.docsPerSecond = stations * perStation / (wallNs / 1e9);
    out.retries = retries;
    out.refusals = refusals;
    std::sort(out.latencyMs.begin(), out.latencyMs.end());
    std::sort(out.heldMs.begin(), out.heldMs.end());
    std::sort(out.askedMs.begin(), out.askedMs.end());
    return out;
}

// ---- A posting beside the history of its pair ----

// The pair's history: `perMonth` documents a month over the `months`
// months before `month`, posted under the method as a firm posts them.
void postHistory(db::Database &db, int costType, const QString &item, const QDate &month, int months, int perMonth)
{
    db.exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnitPrice) VALUES (:n, :n, '个', 10)", {{"n", item}});
    int k = 0;
    for (int m = months; m > 0; --m) {
        const QDate first = month.addMonths(-m);
        for (int j = 0; j < perMonth; ++j, ++k) {
            const QDate day = first.addDays(j * 28 / perMonth);
            oneLineDocument(db, costType, item, QString("%1-H%2").arg(item).arg(k, 5, 10, QChar('0')), day,
                            QDateTime(day, QTime(8, 0)).addSecs(k), k);
        }
    }
}

// The part measured (callgrind: --toggle-collect=*historyPostings*; each
// case a function of its own): `count` documents of the pair in `month`,
// after all its history, each its own transaction. Returns milliseconds a
// document.
template <int costType, int months>
[[gnu::noinline]] double historyPostings(db::Database &db, const QString &item, const QDate &month, int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < count; ++k) {
        const QDate day = month.addDays(k * 28 / count);
        oneLineDocument(db, costType, item, QString("%1-N%2").arg(item).arg(k, 5, 10, QChar('0')), day,
                        QDateTime(day, QTime(12, 0)).addSecs(k), k);
    }
    return timer.nsecsElapsed() / 1e6 / count;
}

// The same dated back into the last month of the history (callgrind:
// --toggle-collect=*backDatedPostings*): `count` documents spread over
// that month, each entered after the history's rows of its day and before
// those of the days after it, each its own transaction.
template <int costType, int months>
[[gnu::noinline]] double backDatedPostings(db::Database &db, const QString &item, const QDate &month, int count)
{
    QElapsedTimer timer;
    timer.start();
    const QDate before = month.addMonths(-1);
    for (int k = 0; k < count; ++k) {
        const QDate day = before.addDays(k * 28 / count);
        oneLineDocument(db, costType, item, QString("%1-B%2").arg(item).arg(k, 5, 10, QChar('0')), day,
                        QDateTime(day, QTime(12, 0)).addSecs(k), k);
    }
    return timer.nsecsElapsed() / 1e6 / count;
}

// Under both methods, over 1, 12 and 36 months of earlier rows of the
// pair: `count` documents in the month after them, and `count` documents
// dated back into the last of them (`which`: "current" or "back-dated"
// runs those alone). Each case in a database of its own, its log copied
// into the file before the documents are posted: nothing of one case
// weighs on another.
void historyCases(int count, int perMonth, const QString &which)
{
    const QDate month(2027, 1, 1);
    using Case = double (*)(db::Database &, const QString &, const QDate &, int);
    const std::map<std::tuple<bool, int, int>, Case> cases{
        {{false, 1, 1}, &historyPostings<1, 1>},    {{false, 1, 12}, &historyPostings<1, 12>},
        {{false, 1, 36}, &historyPostings<1, 36>},  {{false, 2, 1}, &historyPostings<2, 1>},
        {{false, 2, 12}, &historyPostings<2, 12>},  {{false, 2, 36}, &historyPostings<2, 36>},
        {{true, 1, 1}, &backDatedPostings<1, 1>},   {{true, 1, 12}, &backDatedPostings<1, 12>},
        {{true, 1, 36}, &backDatedPostings<1, 36>}, {{true, 2, 1}, &backDatedPostings<2, 1>},
        {{true, 2, 12}, &backDatedPostings<2, 12>}, {{true, 2, 36}, &backDatedPostings<2, 36>}};
    for (const bool back : {false, true}) {
        if (which == (back ? QLatin1String("current") : QLatin1String("back-dated")))
            continue;
        for (int costType : {1, 2}) {
            for (int months : {1, 12, 36}) {
                const QString item = QString("HIST%1-%2").arg(costType).arg(months);
                test::TestDatabase t;
                db::Database &db = t.db();
                test::grantAllRights(db, "U1");
                const test::SeedWrites asChecked(db);
                postHistory(db, costType, item, month, months, perMonth);
                db::waitForWalCheckpoints();
                printf("history %s, %2d months of %d documents before: posting %d%s ...\n",
                       costType == 1 ? "moving average " : "monthly average", months, perMonth, count,
                       back ? " dated back into the last of them" : "");
                fflush(stdout);
                const double ms = cases.at({back, costType, months})(db, item, month, count);
                printf("  done: %.3f ms a document\n", ms);
                fflush(stdout);
            }
        }
    }
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    const bool history = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("history");
    const bool onlyStations = argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("workstations");
    const int sharedCount = onlyStations && argc > 4 ? std::max(2, QString::fromLocal8Bit(argv[4]).toInt()) : 20;
    qputenv("KELVO_TEST_ENGINE", engine == "pg" ? "pg" : "sqlite");
    try {
        test::TestDatabase t;
        db::Database &db = t.db();
        // The tool's user, who writes directly through the core: every right.
        test::grantAllRights(db, "U1");
        // The postings run as the audits run them inside a checked write
        // (the write check sees a transaction whose right was checked, and
        // asks nothing more); the right check itself is bench_rightcheck's.
        const test::SeedWrites asChecked(db);
        if (history) {
            const int count = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 200;
            const int perMonth = argc > 4 ? std::max(1, QString::fromLocal8Bit(argv[4]).toInt()) : 30;
            historyCases(count, perMonth, argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
            return 0;
        }
        QElapsedTimer timer;
        timer.start();
        const QDate last = generate(db, rows);
        const long count = db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toLongLong();
        printf("engine %s: ledger of %ld rows generated in %.1f s\n", qPrintable(engine), count,
               timer.nsecsElapsed() / 1e9);

        const QDate today = last.addDays(1);
        if (!onlyStations) {
            // Each measure is the median of three runs, on fresh items each time.
            auto median = [](QList<double> v) {
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            QList<double> base, receipt, delivery, backDated, commits;
            plainInsertMs(db, today);  // warms the caches as a running program has them
            for (int run = 0; run < 3; ++run) {
                base << plainInsertMs(db, today);
                const int offset = run * kLines;
                double committed = 0;
                receipt << auditMs(db, QString("CR9%1").arg(run), today, document(MoveKind::PurchaseReceipt, offset),
                                   &committed);
                commits << committed;
                delivery << auditMs(db, QString("XC9%1").arg(run), today, document(MoveKind::SalesDelivery, offset),
                                    &committed);
                commits << committed;
            }
            // Receipts dated a month back: every later row of their pairs is costed again.
            for (int run = 0; run < 3; ++run)
                backDated << auditMs(db, QString("CR8%1").arg(run), today.addDays(-30),
                                     document(MoveKind::PurchaseReceipt, (run + 3) % 4 * kLines));
            const double b = median(base);
            printf("plain insert of %d ledger rows, one transaction:  %8.1f ms\n", kLines, b);
            printf("audit of a %d-line receipt with costs:           %8.1f ms  ratio %.1f\n", kLines, median(receipt),
                   median(receipt) / b);
            printf("audit of a %d-line delivery with costs:          %8.1f ms  ratio %.1f\n", kLines, median(delivery),
                   median(delivery) / b);
            printf("  their commits: median %.1f ms, longest %.1f ms\n", median(commits),
                   *std::max_element(commits.begin(), commits.end()));
            printf("audit of a %d-line receipt dated 30 days back:   %8.1f ms  ratio %.1f\n", kLines, median(backDated),
                   median(backDated) / b);

            costProcedures(db, today);
            closings(db, today);

            // One item, 1,000 one-line documents: all on one date, then one
            // date each (a trial run on a small ledger: a tenth of them).
            const int oneLine = rows >= 100000 ? 1000 : 100;
            const double oneDay = oneLineMovesPerSecond(db, "ONEDAY", today, oneLine, false);
            const double spread = oneLineMovesPerSecond(db, "SPREAD", today, oneLine, true);
            printf("%s %8.0f moves/s\n",
                   QString("%L1 one-line documents of one item, one date:").arg(oneLine).leftJustified(50).toUtf8().constData(),
                   oneDay);
            printf("%s %8.0f moves/s\n",
                   QString("%L1 one-line documents of one item, a date each:").arg(oneLine).leftJustified(50).toUtf8().constData(),
                   spread);
            // Under the monthly average each posting prices its pair's month
            // again from its first day.
            const double monthly = oneLineMovesPerSecond(db, "MONTHLY", today, oneLine, false, 2);
            printf("the same on one date, monthly average:             %8.0f moves/s\n", monthly);
        }

        // Workstations over 20 shared pairs (10 items in two warehouses),
        // each connected and warmed up before the clock starts.
        for (int k = 0; k < 4; ++k)
            test::addAccount(db, QString("现金%1").arg(k), 1e9);
        test::addPartner(db, "S1", "华南五金", "厂商");
        // Each phase on a day of its own; "apart" and "after" in turns, twice.
        int days = 0;
        // A small ledger is a trial run: ten documents a workstation.
        const int perOne = rows >= 100000 ? 4000 : 80;
        const QByteArray oneLabel = QString("1 workstation, %L1 documents:").arg(perOne).leftJustified(49).toUtf8();
        const QByteArray eightLabel =
            QString("8 workstations, %L1 documents each, four kinds:").arg(perOne / 8).leftJustified(49).toUtf8();
        auto phase = [&](int stations, int kinds, Order order) {
            const int per = stations == 1 ? perOne : perOne / 8;
            return sharedPairs(t, stations, per, sharedCount, today.addDays(++days), kinds, order);
        };
        const Shared oneBefore = phase(1, 4, Order::NumberFirst);
        const Shared eightBefore = phase(8, 4, Order::NumberFirst);
        constexpr int kRounds = 2;
        Shared oneApart[kRounds], one[kRounds], eightApart[kRounds], eight[kRounds];
        for (int r = 0; r < kRounds; ++r) {
            oneApart[r] = phase(1, 4, Order::DrawApart);
            one[r] = phase(1, 4, Order::Program);
            eightApart[r] = phase(8, 4, Order::DrawApart);
            eight[r] = phase(8, 4, Order::Program);
        }
        const Shared eightOneKind = phase(8, 1, Order::Program);
        const Shared eightNoNumbers = phase(8, 0, Order::Program);
        const Shared eightLast = phase(8, 4, Order::NumberLast);
        auto report = [](const char *what, const Shared &s) {
            printf("%s %8.0f documents/s, %d retries, %d refused, %d failed\n", what, s.docsPerSecond, s.retries,
                   s.refusals, int(s.failures.size()));
            printf("  each save: p50 %.1f ms, p95 %.1f ms, p99 %.1f ms, longest %.1f ms\n", s.percentile(50),
                   s.percentile(95), s.percentile(99), s.latencyMs.empty() ? 0.0 : s.latencyMs.back());
            if (!s.heldMs.empty())
                printf("  a series held (the draw's answer to the end of the commit): p50 %.1f ms, p95 %.1f ms, p99 "
                       "%.1f ms\n",
                       s.heldPercentile(50), s.heldPercentile(95), s.heldPercentile(99));
            if (!s.askedMs.empty())
                printf("  the same from the sending of the draw (its wait for the series included): p50 %.1f ms, p95 "
                       "%.1f ms, p99 %.1f ms\n",
                       s.heldPercentile(50, true), s.heldPercentile(95, true), s.heldPercentile(99, true));
            if (!sampleSessions)
                return;
            printf("  the workstations' own processor time: %.0f %% of theirs\n", 100 * s.clientCpuShare);
            QStringList parts;
            for (const auto &[what, share] : s.sessions)
                if (share >= 0.005)
                    parts << QString("%1 %2 %").arg(what).arg(100 * share, 0, 'f', 1);
            if (!parts.isEmpty())
                printf("  their sessions: %s\n", qPrintable(parts.join("; ")));
            for (const auto &[what, share] : s.lockWaits.mid(0, 4))
                printf("    waiting for a lock, %.1f %%: %s\n", 100 * share, qPrintable(what));
        };
        printf("workstations over %d shared pairs, each document with the payment its audit books\n", sharedCount);
        // One workstation beside eight, in one order.
        auto pair = [&](const Shared &oneOf, const Shared &eightOf) {
            report(oneLabel.constData(), oneOf);
            report(eightLabel.constData(), eightOf);
            printf("  eight at %.2f times one\n", eightOf.docsPerSecond / oneOf.docsPerSecond);
        };
        printf("before: the number after the pairs, the payment's rows one by one before the stock's close\n");
        pair(oneBefore, eightBefore);
        for (int r = 0; r < kRounds; ++r) {
            printf("round %d, apart: the number after the stock's close in a round trip of its own, the payment's "
                   "rows in one, then the commit\n",
                   r + 1);
            pair(oneApart[r], eightApart[r]);
            printf("round %d, after: the number drawn in the round trip that sends the payment's rows, then the "
                   "commit\n",
                   r + 1);
            pair(one[r], eight[r]);
        }
        const Shared &lastOne = one[kRounds - 1];
        printf("the program's order (after), the one workstation of the last round as one:\n");
        report("8 workstations, every document of one kind:      ", eightOneKind);
        printf("  eight of one kind at %.2f times one\n", eightOneKind.docsPerSecond / lastOne.docsPerSecond);
        report("8 workstations, no numbers drawn:                ", eightNoNumbers);
        printf("  eight without numbers at %.2f times one\n", eightNoNumbers.docsPerSecond / lastOne.docsPerSecond);
        report("8 workstations, four kinds, number before commit:", eightLast);
        printf("  eight drawing right before the commit at %.2f times one\n",
               eightLast.docsPerSecond / lastOne.docsPerSecond);
        QList<const Shared *> phases{&oneBefore, &eightBefore, &eightOneKind, &eightNoNumbers, &eightLast};
        for (int r = 0; r < kRounds; ++r)
            phases << &oneApart[r] << &one[r] << &eightApart[r] << &eight[r];
        for (const Shared *p : phases)
            for (const QString &f : p->failures.mid(0, 3))
                printf("  failure: %s\n", qPrintable(f));
        const QStringList wrong = [&] {
            QStringList w;
            QSqlQuery q = db.exec("SELECT s.WarehouseNo, s.ItemNo FROM StocksTable s WHERE abs(s.StocksQuantity - "
                                  "COALESCE((SELECT SUM(m.ItemMoveInQuantity - m.ItemMoveOutQuantity) FROM ItemMoveTable m "
                                  "WHERE m.WarehouseNo = s.WarehouseNo AND m.ItemNo = s.ItemNo), 0)) > 0.000001");
            while (q.next())
                w << q.value(0).toString() + "/" + q.value(1).toString();
            return w;
        }();
        printf("stock equals the ledger on every pair: %s\n", wrong.isEmpty() ? "yes" : qPrintable(wrong.join(", ")));
    } catch (const db::DbError &e) {
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_posting)
