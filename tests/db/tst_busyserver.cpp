// KELVO_DB_TEST
// A statement the server is still working on when the bound of an answer
// has passed is not taken for a lost connection: the server is asked on a
// connection of its own, and while it says the statement's session works on
// it the statement is waited for (with the wait handed to the hook of the
// user interface's thread, whose 取消 stops it on the server). SQLite has no
// server: a long statement there is simply waited for.
#include "db/answerwatch.h"
#include "db/cancellablework.h"
#include "db/database.h"
#include "db/pgbinary.h"
#include "db/pgrows.h"
#include "db/prepared.h"
#include "db/rowreader.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

constexpr int kGate = 71;

// The gate: a thread of its own holds an advisory lock on a connection of
// its own, and lets go of it once the server was found busy with a wait
// past its bound (or, when that never happens, after a minute, so that the
// test ends and fails instead of hanging).
class Gate {
public:
    explicit Gate(db::Database &db)
    {
        auto opener = db.anotherOpener();
        std::promise<bool> held;
        std::future<bool> isHeld = held.get_future();
        const quint64 before = db::AnswerWatch::busyFindings();
        m_thread = std::thread([this, opener, before, held = std::move(held)]() mutable {
            std::unique_ptr<db::Database> holder;
            try {
                holder = opener();
                holder->exec("SELECT pg_advisory_lock(:k)", {{"k", kGate}});
                held.set_value(true);
            } catch (...) {
                held.set_value(false);
                return;
            }
            for (int i = 0; i < 6000 && !m_stop; ++i) {
                if (db::AnswerWatch::busyFindings() > before) {
                    m_foundBusy = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            holder->exec("SELECT pg_advisory_unlock(:k)", {{"k", kGate}});
        });
        m_held = isHeld.get();
    }
    ~Gate()
    {
        m_stop = true;
        m_thread.join();
    }
    bool held() const { return m_held; }
    bool foundBusy() const { return m_foundBusy; }

private:
    std::thread m_thread;
    bool m_held = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_foundBusy{false};
};

// Runs the statement that waits at the gate (PostgreSQL) or takes long by
// itself (SQLite) by the path named; returns what it read or wrote.
int runGated(db::Database &db, const QString &path)
{
    const QString read = db.isPostgres()
                             ? QStringLiteral("SELECT 7 FROM pg_advisory_xact_lock(%1)").arg(kGate)
                             : QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                              "WHERE n < 300000) SELECT COUNT(*) / 300000 * 7 FROM c");
    if (path == "exec")
        return db.scalar(read).toInt();
    if (path == "kept statement") {
        QSqlQuery &q = db.statement(read).exec();
        const int v = q.next() ? q.value(0).toInt() : -1;
        db.statement(read).finish();
        return v;
    }
    if (path == "reader") {
        auto r = db.openReader(read, {}, 10);
        return r->next() ? r->value(0).toInt() : -1;
    }
    if (path == "reader, later rows") {
        // A slice a row: the first comes at once, the second waits at the gate.
        auto r = db.openReader(db.isPostgres() ? QStringLiteral("SELECT CASE WHEN n > 1 THEN (SELECT 7 FROM "
                                                                "pg_advisory_xact_lock(%1)) ELSE 0 END "
                                                                "FROM generate_series(1, 2) n")
                                                     .arg(kGate)
                                               : read,
                               {}, 1);
        int sum = 0;
        while (r->next())
            sum += r->value(0).toInt();
        return sum;
    }
    if (path == "exec in a transaction") {
        db::Transaction t(db);
        db.exec("INSERT INTO gated (n) " + read);
        t.commit();
        return db.scalar("SELECT SUM(n) FROM gated").toInt();
    }
    // PostgreSQL only: a statement in binary form (as the cost procedures
    // send theirs) and one sent at once through the queue, each in a
    // transaction that wrote before it.
    if (path == "binary") {
        db::Transaction t(db);
        db.exec("INSERT INTO gated (n) VALUES (3)");
        const db::PgBinaryRows rows = db::runPgBinary(db, QStringLiteral("SELECT 4 FROM pg_advisory_xact_lock($1::bigint)"),
                                                      db::PgBinaryValues().text(QString::number(kGate)));
        db.exec("INSERT INTO gated (n) VALUES (:n)", {{"n", rows.rows() == 1 ? rows.integer(0, 0) : -100}});
        t.commit();
        return db.scalar("SELECT SUM(n) FROM gated").toInt();
    }
    if (path == "queued") {
        db::Transaction t(db);
        db.exec("INSERT INTO gated (n) VALUES (3)");
        const auto rows = db.runPg(QStringLiteral("INSERT INTO gated (n) SELECT 4 FROM pg_advisory_xact_lock(%1) "
                                                  "RETURNING n").arg(kGate));
        if (rows->size() != 1)
            return -1;
        t.commit();
        return db.scalar("SELECT SUM(n) FROM gated").toInt();
    }
    if (path == "commit") {
        db::Transaction t(db);
        if (db.isPostgres())
            db.queuePg("INSERT INTO gated (n) " + read);
        else
            db.exec("INSERT INTO gated (n) " + read);
        t.commit();
        return db.scalar("SELECT SUM(n) FROM gated").toInt();
    }
    return -1;
}

}  // namespace

class TestBusyServer : public QObject {
    Q_OBJECT
private:
    int savedBound = 0;
    int hookCalls = 0;

private slots:
    void init()
    {
        savedBound = db::Database::answerBound();
        hookCalls = 0;
    }
    void cleanup()
    {
        db::Database::setAnswerBound(savedBound);
        db::AnswerWatch::setBusyHook({});
    }

    // Each way a statement reaches the server, with and without a hook for
    // the wait: kept past the bound by a gate (a lock another workstation
    // holds until the server was found busy), it finishes with its answer
    // and the connection is not taken for lost.
    void busyIsNotLost_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hooked");
        QList<const char *> paths{"exec", "kept statement", "commit", "reader", "reader, later rows"};
        if (test::TestDatabase::postgresRequested())
            paths << "binary" << "queued";
        for (const char *p : paths) {
            QTest::addRow("%s, no hook", p) << QString::fromLatin1(p) << false;
            QTest::addRow("%s, hook", p) << QString::fromLatin1(p) << true;
        }
    }
    void busyIsNotLost()
    {
        QFETCH(QString, path);
        QFETCH(bool, hooked);
        test::TestDatabase t(false);
        db::Database &db = t.db();
        db.exec("CREATE TABLE gated (n INTEGER)");
        if (hooked)
            db::AnswerWatch::setBusyHook([this](db::AnswerWatch::Busy &busy) {
                ++hookCalls;
                while (!busy.done())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        db::Database::setAnswerBound(t.isPostgres() ? 300 : 1);
        const quint64 before = db::AnswerWatch::busyFindings();
        if (t.isPostgres()) {
            Gate gate(db);
            QVERIFY(gate.held());
            QCOMPARE(runGated(db, path), 7);
            QVERIFY(gate.foundBusy());
        } else {
            // No server to ask, no hook: the statement just runs.
            QCOMPARE(runGated(db, path), 7);
            QCOMPARE(db::AnswerWatch::busyFindings(), before);
            QCOMPARE(hookCalls, 0);
        }
        QVERIFY(!db.isConnectionLost());
        QCOMPARE(db.scalar("SELECT 1").toInt(), 1);
    }

    // A statement that waits is handed to the hook after a moment, long
    // before its bound (here far beyond the test's patience) and before the
    // server was ever asked about it; the hook lets the other go and the
    // statement finishes with its answer. Should the hook never get it,
    // the other's session ends by itself after a minute and the test fails.
    void waitHandedOverAfterAMoment_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"exec", "kept statement", "commit", "reader", "binary", "queued"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void waitHandedOverAfterAMoment()
    {
        QFETCH(QString, path);
        test::TestDatabase t(false);
        if (!t.isPostgres())
            QSKIP("SQLite statements do not wait aside");
        db::Database &db = t.db();
        db.exec("CREATE TABLE gated (n INTEGER)");
        db::Database::setAnswerBound(30 * 60 * 1000);
        auto holder = t.connectAgain();
        holder->exec(QStringLiteral("SET idle_session_timeout = %1").arg(test::kWorkWaitMs));
        holder->exec("SELECT pg_advisory_lock(:k)", {{"k", kGate}});
        const quint64 findings = db::AnswerWatch::busyFindings();
        bool askedBefore = false;
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            ++hookCalls;
            askedBefore = db::AnswerWatch::busyFindings() > findings;
            holder->exec("SELECT pg_advisory_unlock(:k)", {{"k", kGate}});
            while (!busy.done())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QCOMPARE(runGated(db, path), 7);
        QCOMPARE(hookCalls, 1);
        QVERIFY(!askedBefore);
        QVERIFY(!db.isConnectionLost());
    }

    // The hook gets the wait of a statement the server is busy with, in the
    // thread that runs it, and its 取消 stops the statement on the server:
    // it fails as stopped by the user (not as a lost connection), a
    // transaction it was part of stores nothing, and the connection goes on.
    void cancelStopsTheStatement_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {"exec", "exec in a transaction", "kept statement", "commit", "reader",
                              "reader, later rows", "binary", "queued"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void cancelStopsTheStatement()
    {
        QFETCH(QString, path);
        test::TestDatabase t(false);
        if (!t.isPostgres())
            QSKIP("SQLite has no server to stop a statement on");
        db::Database &db = t.db();
        db.exec("CREATE TABLE gated (n INTEGER)");
        auto holder = t.connectAgain();
        holder->exec("SELECT pg_advisory_lock(:k)", {{"k", kGate}});
        auto letGo = qScopeGuard([&] { holder->exec("SELECT pg_advisory_unlock(:k)", {{"k", kGate}}); });
        const std::thread::id caller = std::this_thread::get_id();
        bool inCaller = false;
        bool refusedMeanwhile = false;
        bool askedBefore = true, askedAfter = false;
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            ++hookCalls;
            inCaller = std::this_thread::get_id() == caller;
            // The connection is taken while its statement waits.
            try {
                db.scalar("SELECT 1");
            } catch (const db::DbError &) {
                refusedMeanwhile = true;
            }
            askedBefore = busy.cancelRequested();
            busy.cancel();
            askedAfter = busy.cancelRequested();
            while (!busy.done())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        db::Database::setAnswerBound(300);
        try {
            runGated(db, path);
            QFAIL("the statement ran to its end");
        } catch (const db::DbError &e) {
            QCOMPARE(e.code(), QStringLiteral("57014"));
            QVERIFY(!e.isConnectionLost());
            QVERIFY2(e.message().contains(QStringLiteral("已取消")), qPrintable(e.message()));
        }
        QCOMPARE(hookCalls, 1);
        QVERIFY(inCaller);
        QVERIFY(refusedMeanwhile);
        QVERIFY(!askedBefore && askedAfter);
        QVERIFY(!db.isConnectionLost());
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM gated").toInt(), 0);
        letGo.dismiss();
        holder->exec("SELECT pg_advisory_unlock(:k)", {{"k", kGate}});
        QCOMPARE(runGated(db, path), 7);
    }

    // 取消 asked in the wait of a statement that the server answered all
    // the same (it came too late to stop it): a transaction the statement
    // is part of goes no further and stores nothing; a statement on its
    // own, or the COMMIT itself, keeps its answer (it was done, and the
    // caller says so).
    void cancelAfterTheAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("exec") << "exec" << false;
        QTest::newRow("kept statement") << "kept statement" << false;
        QTest::newRow("reader") << "reader" << false;
        QTest::newRow("commit") << "commit" << false;
        QTest::newRow("exec in a transaction") << "exec in a transaction" << true;
        QTest::newRow("binary") << "binary" << true;
        QTest::newRow("queued") << "queued" << true;
    }
    void cancelAfterTheAnswer()
    {
        QFETCH(QString, path);
        QFETCH(bool, stopped);
        test::TestDatabase t(false);
        if (!t.isPostgres())
            QSKIP("SQLite statements do not wait aside");
        db::Database &db = t.db();
        db.exec("CREATE TABLE gated (n INTEGER)");
        auto holder = t.connectAgain();
        holder->exec("SELECT pg_advisory_lock(:k)", {{"k", kGate}});
        bool heldWhenHanded = false;
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            ++hookCalls;
            heldWhenHanded = !busy.done();
            holder->exec("SELECT pg_advisory_unlock(:k)", {{"k", kGate}});
            while (!busy.done())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            busy.cancel();
            QVERIFY(busy.cancelRequested());
        });
        db::Database::setAnswerBound(30 * 60 * 1000);
        if (stopped) {
            try {
                runGated(db, path);
                QFAIL("the work went on after 取消");
            } catch (const db::DbError &e) {
                QVERIFY(e.isCancelled());
                QVERIFY(!e.isConnectionLost());
            }
            QCOMPARE(db.scalar("SELECT COUNT(*) FROM gated").toInt(), 0);
        } else {
            QCOMPARE(runGated(db, path), 7);
        }
        QCOMPARE(hookCalls, 1);
        QVERIFY(heldWhenHanded);
        QVERIFY(!db.isConnectionLost());
        QVERIFY(!db.inTransaction());
        // The connection goes on, and the next work is not stopped.
        db::AnswerWatch::setBusyHook({});
        db.exec("DELETE FROM gated");
        QCOMPARE(runGated(db, path), 7);
    }

    // A work the user stopped (取消 in one of its windows): a statement of
    // it that would wait for the server is stopped at once, without the
    // other letting go; a transaction of it is rolled back at its commit,
    // however quick its statements; while it cannot be stopped (its point
    // of no return, or the undoing of what it did) 取消 is not taken and
    // its transaction is stored.
    void stoppedWorkStopsItsStatements()
    {
        test::TestDatabase t(false);
        db::Database &db = t.db();
        db.exec("CREATE TABLE gated (n INTEGER)");
        // Counted by the driver on a connection of its own, past the
        // database layer: a stopped work sends nothing more through it, on
        // any connection, reads neither.
        auto counter = t.connectAgain();
        auto rows = [&] {
            QSqlQuery q(counter->qdb());
            return q.exec("SELECT COUNT(*) FROM gated") && q.next() ? q.value(0).toInt() : -1;
        };
        {
            db::CancellableWork work;
            QCOMPARE(db::CancellableWork::current(), &work);
            {
                db::CancellableWork inner;
                QCOMPARE(db::CancellableWork::current(), &work);
                inner.cancel();
            }
            QVERIFY(work.stopping());
            try {
                db::Transaction tx(db);
                db.exec("INSERT INTO gated (n) VALUES (1)");
                tx.commit();
                QFAIL("a stopped work committed");
            } catch (const db::DbError &e) {
                QVERIFY(e.isCancelled());
            }
            QVERIFY(!db.inTransaction());
            QCOMPARE(rows(), 0);
            try {
                work.check();
                QFAIL("a stopped work goes on");
            } catch (const db::DbError &e) {
                QVERIFY(e.isCancelled());
            }
            {
                const db::CancellableWork::Uncancellable undoing(QStringLiteral("撤销中"));
                QVERIFY(!work.stopping());
                QCOMPARE(work.whyNotCancellable(), QStringLiteral("撤销中"));
                db::Transaction tx(db);
                db.exec("INSERT INTO gated (n) VALUES (2)");
                tx.commit();
            }
            QCOMPARE(rows(), 1);
            QVERIFY(work.stopping());
        }
        QCOMPARE(db::CancellableWork::current(), nullptr);
        {
            // Past the point of no return 取消 is not taken at all.
            db::CancellableWork work;
            const db::CancellableWork::Uncancellable last(QStringLiteral("已不能取消"));
            work.cancel();
            QVERIFY(!work.cancelRequested());
            db::Transaction tx(db);
            db.exec("INSERT INTO gated (n) VALUES (3)");
            tx.commit();
        }
        QCOMPARE(rows(), 2);
        if (!t.isPostgres())
            return;
        // A statement of the stopped work that waits at the gate: stopped,
        // whether or not its wait was handed to the window yet.
        auto holder = t.connectAgain();
        holder->exec(QStringLiteral("SET idle_session_timeout = %1").arg(test::kWorkWaitMs));
        holder->exec("SELECT pg_advisory_lock(:k)", {{"k", kGate}});
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            ++hookCalls;
            while (!busy.done())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        db::Database::setAnswerBound(30 * 60 * 1000);
        for (const char *path : {"exec", "exec in a transaction", "queued"}) {
            db::CancellableWork work;
            work.cancel();
            try {
                runGated(db, path);
                QFAIL(qPrintable(QStringLiteral("%1: the statement ran to its end").arg(path)));
            } catch (const db::DbError &e) {
                QVERIFY2(e.isCancelled(), qPrintable(e.message()));
            }
            QVERIFY(!db.isConnectionLost());
        }
        QCOMPARE(rows(), 2);
        // The other never let go: it still holds the gate.
        QCOMPARE(holder->scalar("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted "
                                "AND pid = pg_backend_pid()").toInt(), 1);
    }
};

KELVO_TEST_GUILESS_MAIN(TestBusyServer)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_busyserver.moc"
