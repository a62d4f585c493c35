// KELVO_DB_TEST
// Stock posting by several workstations at once: a posting waits for the
// pairs another holds and reads them as the other left them, holds none of
// its others meanwhile, marks stale what it cannot know, waits for a change
// of the cost method; document transactions run again after a deadlock.
#include "stockpostingcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockpostingtest;
namespace proc = kelvo::db::proc;

class TestStockPostingWorkstations : public QObject {
    Q_OBJECT
private slots:
    // The cases call the stock posting service in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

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

KELVO_TEST_GUILESS_MAIN(TestStockPostingWorkstations)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockpostingworkstations.moc"
