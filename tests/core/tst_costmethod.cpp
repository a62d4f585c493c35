// KELVO_DB_TEST
// A change of the cost method in the company options: the whole ledger is
// priced again in the new method before the options are stored, so that
// afterwards the ledger is what the new method gives for the documents
// posted, whatever was posted before the change, and whatever is posted
// while it is made; where the new method refuses a cost the save is
// refused and nothing changes.
//
// Oracles: the same documents posted one after the other in a database of
// their own whose cost method was the new one from the start; and the
// program's whole recompute from nothing kept (every state kept beside the
// ledger dropped).
#include "core/firmsettings.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "costlines.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using kelvo::test::pricedLine;
namespace proc = kelvo::db::proc;

namespace {

// Options read from the firm's row inside the posting's transaction, as
// every screen's posting does.
PostingOptions stored()
{
    PostingOptions o;
    o.storedRules = true;
    return o;
}

struct Doc {
    QString no;
    QDate date;
    int second = 0;
    QList<StockLine> lines;
    QString text() const
    {
        QStringList parts;
        for (const StockLine &l : lines)
            parts << QStringLiteral("%1 %2 %3 %4@%5")
                         .arg(moveCaseOf(l.kind), l.warehouseNo, l.itemNo)
                         .arg(l.quantity)
                         .arg(l.unitPrice);
        return QStringLiteral("%1 %2: %3").arg(no, date.toString(Qt::ISODate), parts.join(QStringLiteral("; ")));
    }
};

Doc doc(const QString &no, const QString &date, QList<StockLine> lines, int second = 0)
{
    return {no, QDate::fromString(date, Qt::ISODate), second, std::move(lines)};
}

// Posts the document in a transaction of its own; false when the posting
// is refused (nothing written then).
bool post(db::Database &db, const Doc &d)
{
    StockDocument s;
    s.number = d.no;
    s.date = d.date;
    s.createTime = QDateTime(d.date, QTime(8, 0).addSecs(d.second));
    try {
        test::SeedWrites seed(db);
        runDocumentTransaction(db, [&] { StockPosting(db, stored()).audit(s, d.lines); });
        return true;
    } catch (const PostingRefused &) {
        return false;
    }
}

void prepare(db::Database &db, int costType)
{
    for (const char *item : {"A", "B", "E"})
        test::seedExec(db,
                       "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, "
                       "ItemService) VALUES (:n, :n, '个', '箱', 12, 0, '否')",
                       {{"n", QString::fromLatin1(item)}});
    test::seedExec(db, "UPDATE CompanyTable SET CostType = :c, UnitPrice = 2, ZeroStock = 0", {{"c", costType}});
}

// Empties what a generated case writes, so that the next starts afresh.
void emptyLedger(db::Database &db, int costType)
{
    test::seeded(db, [&] {
        for (const char *table : {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "MonthMovingState",
                                  "MonthOwedState"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :d"), {{QStringLiteral("d"), proc::NothingStale()}});
        db.exec(QStringLiteral("UPDATE CompanyTable SET CostType = :c"), {{QStringLiteral("c"), costType}});
    });
}

// The ledger's cells and the stock, as text lines sorted (amounts to the
// ten-thousandth, unit costs to six places), independent of the posting
// numbers and entry times a database drew.
QStringList cells(db::Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT RelationNo, WarehouseNo, ItemNo, Itm, MoveType, MoveCase, ItemMoveDate, ItemMoveInQuantity, "
        "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
        "ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable"));
    while (q.next()) {
        QStringList c;
        for (int i = 0; i <= 6; ++i)
            c << q.value(i).toString().left(i == 6 ? 10 : -1);
        for (int i = 7; i <= 14; ++i) {
            const bool unit = i == 10 || i == 13;
            const double v = q.value(i).toDouble();
            c << QString::number(std::fabs(v) < 5e-7 ? 0.0 : v, 'f', unit ? 6 : 4);
        }
        out << c.join(QLatin1Char('|'));
    }
    QSqlQuery s = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable"));
    while (s.next())
        out << QStringLiteral("stock %1/%2 %3").arg(s.value(0).toString(), s.value(1).toString())
                   .arg(s.value(2).toDouble(), 0, 'f', 4);
    out.sort();
    return out;
}

// The lines of a that b lacks and those of b that a lacks.
QString difference(const QStringList &a, const QStringList &b)
{
    QStringList out;
    for (const QString &l : a)
        if (!b.contains(l))
            out << QStringLiteral("  - ") + l;
    for (const QString &l : b)
        if (!a.contains(l))
            out << QStringLiteral("  + ") + l;
    return out.join(QLatin1Char('\n'));
}

// The program's whole recompute in the firm's method from nothing kept.
QStringList recomputedFromNothing(db::Database &db)
{
    test::seeded(db, [&] {
        db.exec(QStringLiteral("DELETE FROM MonthMovingState"));
        db.exec(QStringLiteral("DELETE FROM MonthOwedState"));
        db.exec(QStringLiteral("UPDATE StockinUnitPriceTable SET AreaStocksQuantity = NULL, AreaStocksPrice = NULL, "
                               "AreaStocksOwed = NULL"));
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'"));
        proc::RunCostProcedure(db, db.scalar(QStringLiteral("SELECT CostType FROM CompanyTable")).toInt());
    });
    return cells(db);
}

// What every figure that shows costs does first: stale costs recomputed.
void refresh(db::Database &db)
{
    test::seeded(db, [&] {
        if (db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString() >= proc::NothingStale())
            return;
        db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
        db.lockTableExclusive(QStringLiteral("StocksTable"));
        proc::RunCostProcedure(db, db.scalar(QStringLiteral("SELECT CostType FROM CompanyTable")).toInt());
    });
}

double outPrice(db::Database &db, const QString &no)
{
    return db.scalar("SELECT SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE RelationNo = :n AND MoveType = '出库'",
                     {{"n", no}})
        .toDouble();
}

const char *methodName(int m) { return m == 1 ? "moving" : m == 2 ? "monthly" : "fixed"; }

}  // namespace

class TestCostMethod : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    db::Database &db() { return t->db(); }

    void start(int costType)
    {
        t = std::make_unique<test::TestDatabase>();
        prepare(db(), costType);
        user = std::make_unique<test::TestUser>(db(), QStringLiteral("U1"), QStringLiteral("会计"));
        user->grant(QStringLiteral("FrmCompany"));
    }
    // False with the refusal's message in *why when the save is refused.
    bool changeMethod(db::Database &on, int costType, QString *why = nullptr)
    {
        try {
            firm::writeCompanyOptions(on, user->userNo(), {{QStringLiteral("CostType"), costType}});
            return true;
        } catch (const firm::FirmRuleRefused &e) {
            if (why)
                *why = e.message();
            return false;
        }
    }

private slots:
    void cleanup()
    {
        user.reset();
        t.reset();
    }

    // Goods in March, an issue in March, the method changed, an issue in
    // April: the ledger is the new method's, cell by cell as the same
    // documents posted under it from the start, both ways. The second
    // sequence tells the methods apart: 3 in at 20, 2 out, 3 in at 30 in
    // March leave 4 at 27.50 under the moving average and at 25.00 under the
    // month's, so the April issue of 2 costs 55.00 or 50.00.
    void changeRecomputesTheWholeLedger_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<double>("aprilIssue");
        for (int seq = 0; seq < 2; ++seq)
            for (const auto &[from, to] : {std::pair(2, 1), std::pair(1, 2)}) {
                const double april = seq == 0 ? 100.0 : (to == 1 ? 55.0 : 50.0);
                QTest::addRow("%s %s -> %s", seq == 0 ? "10 in at 20" : "two prices", methodName(from), methodName(to))
                    << from << to << seq << april;
            }
    }
    void changeRecomputesTheWholeLedger()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, sequence);
        QFETCH(double, aprilIssue);
        const QList<Doc> before =
            sequence == 0
                ? QList<Doc>{doc("CR1", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "A", 10, 20)}),
                             doc("XC1", "2026-03-10", {pricedLine(MoveKind::SalesDelivery, "W1", "A", 5, 50)})}
                : QList<Doc>{doc("CR1", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "A", 3, 20)}),
                             doc("XC1", "2026-03-05", {pricedLine(MoveKind::SalesDelivery, "W1", "A", 2, 50)}),
                             doc("CR2", "2026-03-08", {pricedLine(MoveKind::PurchaseReceipt, "W1", "A", 3, 30)})};
        const Doc after = doc("XC2", "2026-04-10", {pricedLine(MoveKind::SalesDelivery, "W1", "A", sequence == 0 ? 5 : 2, 50)});

        start(from);
        for (const Doc &d : before)
            QVERIFY(post(db(), d));
        QString why;
        QVERIFY2(changeMethod(db(), to, &why), qPrintable(why));
        QCOMPARE(db().scalar("SELECT CostType FROM CompanyTable").toInt(), to);
        // Nothing is left for a refresh: the ledger is current in the new method.
        QCOMPARE(db().scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        QVERIFY(post(db(), after));
        refresh(db());
        const QStringList changed = cells(db());

        test::TestDatabase oracle;
        prepare(oracle.db(), to);
        for (const Doc &d : before)
            QVERIFY(post(oracle.db(), d));
        QVERIFY(post(oracle.db(), after));
        refresh(oracle.db());
        const QStringList expected = cells(oracle.db());
        QVERIFY2(changed == expected, qPrintable(difference(changed, expected)));
        QVERIFY2(recomputedFromNothing(db()) == expected, qPrintable(difference(cells(db()), expected)));
        QCOMPARE(outPrice(db(), "XC2"), aprilIssue);
    }

    // March: 10 in at 10, 9 out, 1 in at 100; April: 1 sent back to the
    // supplier for 100. Under the moving average the piece on hand is
    // worth 110 - 10 = 100 before the return; under the month's average
    // the two on hand are worth 36.36, and the return would leave one worth
    // less than zero. Changing to the month's average is refused, naming
    // the return, and nothing changes; back to the moving average changes
    // nothing either (it is the method already).
    void changeRefusedChangesNothing()
    {
        start(1);
        QVERIFY(post(db(), doc("CR1", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "A", 10, 10)})));
        QVERIFY(post(db(), doc("XC1", "2026-03-03", {pricedLine(MoveKind::SalesDelivery, "W1", "A", 9, 50)})));
        QVERIFY(post(db(), doc("CR2", "2026-03-04", {pricedLine(MoveKind::PurchaseReceipt, "W1", "A", 1, 100)})));
        QVERIFY(post(db(), doc("CT1", "2026-04-02", {pricedLine(MoveKind::PurchaseReturn, "W1", "A", 1, 100)})));
        const QStringList tables{"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "MonthMovingState",
                                 "MonthOwedState", "ComputeTable", "CompanyTable"};
        const QStringList was = test::tablesRows(db(), tables);
        QString why;
        QVERIFY(!changeMethod(db(), 2, &why));
        QVERIFY2(why.contains("CT1") && why.endsWith("，系统资料没有保存。"), qPrintable(why));
        QVERIFY(!db().inTransaction());
        QCOMPARE(test::tablesRows(db(), tables), was);
        QVERIFY(changeMethod(db(), 1));
        QCOMPARE(test::tablesRows(db(), tables), was);
    }

    // Generated sequences over two items and two warehouses: receipts,
    // deliveries (below zero too), transfers both ways and returns to the
    // supplier, dated in random order over March and April, the method
    // changed at a random point. Before the change they are posted under
    // one method, after it under the other; the ledger then equals the
    // same documents posted under the new method from the start, and the
    // whole recompute from nothing. Where a document the old method took
    // is refused under the new one, the change may be refused (nothing
    // changed then); a change refused while the new method takes every
    // document is a fault.
    void generatedSequencesEndInTheNewMethod()
    {
        start(1);
        test::TestDatabase oracleDb;
        db::Database &oracle = oracleDb.db();
        prepare(oracle, 1);
        const unsigned base = 20260317u;
        const int cases = t->isPostgres() ? 10 : 16;
        int compared = 0;
        for (int c = 0; c < cases; ++c) {
            const unsigned seed = base + unsigned(c);
            std::mt19937 rng(seed);
            auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
            const int from = 1 + pick(2), to = 3 - from;
            const int count = 6 + pick(8);
            const int changeAt = 1 + pick(count - 1);
            QList<Doc> docs;
            for (int k = 0; k < count; ++k) {
                const QString wh = pick(2) ? QStringLiteral("W1") : QStringLiteral("W2");
                const QString other = wh == QStringLiteral("W1") ? QStringLiteral("W2") : QStringLiteral("W1");
                const QString item = pick(3) ? QStringLiteral("A") : QStringLiteral("B");
                const QString date = QDate(2026, 3, 1).addDays(pick(61)).toString(Qt::ISODate);
                const double price = 5 + pick(26) + pick(100) / 100.0;
                const int kind = k < 2 ? 0 : pick(7);
                QList<StockLine> lines;
                QString prefix;
                switch (kind) {
                case 0: case 1: case 2:
                    prefix = QStringLiteral("CR");
                    lines << pricedLine(MoveKind::PurchaseReceipt, wh, item, 1 + pick(9), price);
                    break;
                case 3: case 4:
                    prefix = QStringLiteral("XC");
                    lines << pricedLine(MoveKind::SalesDelivery, wh, item, 1 + pick(6), 60);
                    break;
                case 5: {
                    prefix = QStringLiteral("DB");
                    const double q = 1 + pick(5);
                    lines << pricedLine(MoveKind::TransferOut, wh, item, q, 0) << pricedLine(MoveKind::TransferIn, other, item, q, 0);
                    break;
                }
                default:
                    prefix = QStringLiteral("CT");
                    lines << pricedLine(MoveKind::PurchaseReturn, wh, item, 1 + pick(2), price);
                    break;
                }
                docs << doc(QStringLiteral("%1%2").arg(prefix).arg(k + 1, 3, 10, QLatin1Char('0')), date, lines, k);
            }
            auto describe = [&] {
                QStringList l{QStringLiteral("seed %1: %2 -> %3, changed after %4 of %5 documents")
                                  .arg(seed)
                                  .arg(QLatin1String(methodName(from)), QLatin1String(methodName(to)))
                                  .arg(changeAt)
                                  .arg(count)};
                for (const Doc &d : docs)
                    l << QStringLiteral("  ") + d.text();
                return l.join(QLatin1Char('\n'));
            };
            emptyLedger(db(), from);
            emptyLedger(oracle, to);
            bool oracleRefusedBefore = false;
            for (int k = 0; k < changeAt; ++k)
                if (post(db(), docs[k]))
                    oracleRefusedBefore = !post(oracle, docs[k]) || oracleRefusedBefore;
            const QStringList tables{"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "ComputeTable"};
            const QStringList was = test::tablesRows(db(), tables);
            QString why;
            if (!changeMethod(db(), to, &why)) {
                QVERIFY2(oracleRefusedBefore, qPrintable(why + QLatin1Char('\n') + describe()));
                QVERIFY2(test::tablesRows(db(), tables) == was, qPrintable(describe()));
                QCOMPARE(db().scalar("SELECT CostType FROM CompanyTable").toInt(), from);
                continue;
            }
            if (oracleRefusedBefore)
                continue;  // the two databases hold different documents
            for (int k = changeAt; k < count; ++k) {
                const bool here = post(db(), docs[k]);
                QVERIFY2(here == post(oracle, docs[k]),
                         qPrintable(QStringLiteral("%1 posted in one only\n").arg(docs[k].no) + describe()));
            }
            refresh(db());
            refresh(oracle);
            const QStringList got = cells(db()), expected = cells(oracle);
            QVERIFY2(got == expected, qPrintable(describe() + QLatin1Char('\n') + difference(got, expected)));
            QVERIFY2(recomputedFromNothing(db()) == expected, qPrintable(describe()));
            ++compared;
        }
        QVERIFY2(compared >= cases / 2, qPrintable(QStringLiteral("only %1 cases compared").arg(compared)));
    }

    // Workstations post generated documents while the method is changed
    // at a third: postings under way end first (the change holds the
    // firm's row, which each posting holds while it writes), later ones
    // wait for it and post in the new method. Afterwards every cell is the
    // new method's: the whole recompute from nothing changes none. One
    // posting holds its transaction open over the start of the change, so
    // that the change surely waits for a posting.
    void changeWhilePostingsRun_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("monthly -> moving") << 2 << 71u;
        QTest::newRow("moving -> monthly") << 1 << 72u;
    }
    void changeWhilePostingsRun()
    {
        QFETCH(int, from);
        QFETCH(unsigned, seed);
        const int to = 3 - from;
        start(from);
        for (const char *wh : {"W1", "W2"})
            for (const char *item : {"A", "B"})
                QVERIFY(post(db(), doc(QStringLiteral("OP%1%2").arg(QLatin1String(wh), QLatin1String(item)),
                                       "2026-03-01", {pricedLine(MoveKind::PurchaseReceipt, wh, item, 30, 10 + std::strlen(item))})));
        const int stations = 4, perStation = 8;
        QSemaphore postedSome;
        QStringList errors;
        QMutex mutex;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int st = 0; st < stations; ++st)
            threads.emplace_back(QThread::create([&, st] {
                std::unique_ptr<db::Database> mine = t->connectAgain();
                std::mt19937 rng(seed * 131u + unsigned(st));
                auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
                for (int k = 0; k < perStation; ++k) {
                    const QString wh = pick(2) ? QStringLiteral("W1") : QStringLiteral("W2");
                    const QString other = wh == QStringLiteral("W1") ? QStringLiteral("W2") : QStringLiteral("W1");
                    const QString item = pick(2) ? QStringLiteral("A") : QStringLiteral("B");
                    const QString date = QDate(2026, 3, 2).addDays(pick(55)).toString(Qt::ISODate);
                    QList<StockLine> lines;
                    switch (pick(3)) {
                    case 0:
                        lines << pricedLine(MoveKind::PurchaseReceipt, wh, item, 1 + pick(9), 5 + pick(20) + pick(100) / 100.0);
                        break;
                    case 1:
                        lines << pricedLine(MoveKind::SalesDelivery, wh, item, 1 + pick(5), 60);
                        break;
                    default: {
                        const double q = 1 + pick(4);
                        lines << pricedLine(MoveKind::TransferOut, wh, item, q, 0) << pricedLine(MoveKind::TransferIn, other, item, q, 0);
                        break;
                    }
                    }
                    const Doc d = doc(QStringLiteral("S%1N%2").arg(st).arg(k), date, lines, st * 100 + k);
                    try {
                        StockDocument s;
                        s.number = d.no;
                        s.date = d.date;
                        s.createTime = QDateTime(d.date, QTime(8, 0).addSecs(d.second));
                        test::SeedWrites seed(*mine);
                        runDocumentTransaction(*mine, [&] { StockPosting(*mine, stored()).audit(s, d.lines); });
                    } catch (const std::exception &e) {
                        QMutexLocker l(&mutex);
                        errors << d.text() + QStringLiteral(": ") + QString::fromUtf8(e.what());
                    }
                    if (k == perStation / 3)
                        postedSome.release();
                }
            }));
        for (auto &th : threads)
            th->start();
        postedSome.acquire(stations);
        // Then a posting under way (of an item of its own, so that it waits
        // for nobody): its transaction open, the firm's row held.
        std::unique_ptr<db::Database> holder = t->connectAgain();
        test::SeedWrites holderSeed(*holder);
        auto held = std::make_unique<db::Transaction>(*holder);
        {
            StockDocument s;
            s.number = QStringLiteral("CRHELD");
            s.date = QDate(2026, 3, 20);
            s.createTime = QDateTime(s.date, QTime(7, 0));
            StockPosting(*holder, stored()).audit(s, {pricedLine(MoveKind::PurchaseReceipt, "W2", "E", 4, 17.5)});
        }
        QString why;
        bool ok = false;
        QVariant changerPid;
        QSemaphore connected;
        std::unique_ptr<QThread> change(QThread::create([&] {
            try {
                std::unique_ptr<db::Database> changer = t->connectAgain();
                if (t->isPostgres())
                    changerPid = changer->scalar("SELECT pg_backend_pid()");
                connected.release();
                ok = changeMethod(*changer, to, &why);
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
                connected.release();
            }
        }));
        change->start();
        connected.acquire();
        if (t->isPostgres())
            QVERIFY(test::waitUntilWaitingForLock(db(), changerPid));
        held->commit();
        held.reset();
        QVERIFY(change->wait(test::kWorkWaitMs));
        for (auto &th : threads)
            QVERIFY(th->wait(test::kWorkWaitMs));
        QVERIFY2(ok, qPrintable(why));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(db().scalar("SELECT CostType FROM CompanyTable").toInt(), to);
        refresh(db());
        const QStringList got = cells(db());
        const QStringList expected = recomputedFromNothing(db());
        QVERIFY2(got == expected, qPrintable(QStringLiteral("seed %1\n").arg(seed) + difference(got, expected)));
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostMethod)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costmethod.moc"
