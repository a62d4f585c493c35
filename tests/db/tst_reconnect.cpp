// A connection whose server stops, restarts or cuts it off: the statements
// of a lost transaction never run without it, what failed says so in
// Chinese, and the connection comes back by itself with the server. On a
// PostgreSQL cluster of the test's own, which the test stops and starts.
#include "db/answerwatch.h"
#include "db/backup.h"
#include "db/database.h"
#include "db/pgbinary.h"
#include "db/pgrows.h"
#include "db/prepared.h"
#include "db/rowreader.h"
#include "pgproxy.h"
#include "privatecluster.h"
#include "waits.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>
#include <sys/types.h>
#include <unistd.h>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

int rowCount(db::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// The connection's server process ends itself when a row is written to the
// table: at once, or (deferred) when the transaction commits.
void cutOffOnInsert(db::Database &db, const QString &table, bool atCommit)
{
    db.exec("CREATE OR REPLACE FUNCTION kelvo_cut_off() RETURNS trigger AS $$ BEGIN "
            "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$ LANGUAGE plpgsql");
    db.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER kelvo_cut_off AFTER INSERT ON %1 %2 FOR EACH ROW "
                           "EXECUTE FUNCTION kelvo_cut_off()")
                .arg(table, atCommit ? QStringLiteral("DEFERRABLE INITIALLY DEFERRED") : QString()));
}

}  // namespace

class TestReconnect : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::PrivateCluster> pg;
    std::unique_ptr<db::Database> open()
    {
        auto db = pg->open("kelvo_lost");
        return db;
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<test::PrivateCluster>();
        if (!pg->isUp())
            QSKIP(qPrintable("no private PostgreSQL cluster: " + pg->error()));
        pg->open("postgres")->exec("CREATE DATABASE kelvo_lost");
        auto db = open();
        db->exec("CREATE TABLE kept (n INTEGER)");
        db->exec("CREATE TABLE fatal (n INTEGER)");
        // A row of it is refused when its transaction commits.
        db->exec("CREATE TABLE refused (n INTEGER)");
        db->exec("CREATE FUNCTION kelvo_refuse() RETURNS trigger AS $$ BEGIN "
                 "RAISE EXCEPTION 'refused at commit'; END $$ LANGUAGE plpgsql");
        db->exec("CREATE CONSTRAINT TRIGGER kelvo_refuse AFTER INSERT ON refused DEFERRABLE INITIALLY DEFERRED "
                 "FOR EACH ROW EXECUTE FUNCTION kelvo_refuse()");
    }
    void init()
    {
        if (!pg->isUp())
            QVERIFY(pg->start());
        open()->exec("DELETE FROM kept");
    }
    void cleanupTestCase() { pg.reset(); }

    // A restart while the connection is idle: the next read simply works.
    void restartWhileIdle()
    {
        auto db = open();
        db->exec("INSERT INTO kept VALUES (1)");
        QVERIFY(pg->stop());
        QVERIFY(pg->start());
        QCOMPARE(rowCount(*db, "kept"), 1);
        QVERIFY(!db->isConnectionLost());
        // And a transaction after it.
        db::Transaction t(*db);
        db->exec("INSERT INTO kept VALUES (2)");
        t.commit();
        QCOMPARE(rowCount(*open(), "kept"), 2);
    }

    // While the server is down every statement fails as a lost connection,
    // with a Chinese text; nothing is stored; the server back, all works.
    void serverDown_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
        QTest::newRow("transaction") << "transaction";
    }
    void serverDown()
    {
        QFETCH(QString, what);
        auto db = open();
        QVERIFY(pg->stop());
        try {
            if (what == "read") {
                db->scalar("SELECT COUNT(*) FROM kept");
            } else if (what == "write") {
                db->exec("INSERT INTO kept VALUES (1)");
            } else {
                db::Transaction t(*db);
                db->exec("INSERT INTO kept VALUES (1)");
                t.commit();
            }
            QFAIL("no failure");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY2(e.message().contains("连接已中断"), qPrintable(e.message()));
        }
        QVERIFY(db->isConnectionLost());
        QVERIFY(!db->inTransaction());
        QVERIFY(pg->start());
        QCOMPARE(rowCount(*db, "kept"), 0);
        db->exec("INSERT INTO kept VALUES (5)");
        QCOMPARE(rowCount(*open(), "kept"), 1);
    }

    // The server ends the connection in the middle of a transaction: the
    // statements after it fail until the transaction is rolled back (none
    // runs on a new connection outside it), nothing of it is stored, and the
    // next transaction runs on a new connection.
    void transactionCutOff()
    {
        auto db = open();
        cutOffOnInsert(*db, "fatal", false);
        {
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (1)");
            QVERIFY_THROWS_EXCEPTION(db::DbError, db->exec("INSERT INTO fatal VALUES (1)"));
            QVERIFY(db->isConnectionLost());
            QVERIFY(db->inTransaction());
            try {
                db->exec("INSERT INTO kept VALUES (2)");
                QFAIL("a statement of the lost transaction ran");
            } catch (const db::DbError &e) {
                QVERIFY(e.isConnectionLost());
                QVERIFY(!e.isOutcomeUnknown());
            }
            QVERIFY_THROWS_EXCEPTION(db::DbError, t.commit());
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(rowCount(*db, "kept"), 0);
        db::Transaction t(*db);
        db->exec("INSERT INTO kept VALUES (3)");
        t.commit();
        QCOMPARE(rowCount(*open(), "kept"), 1);
        db->exec("DROP TRIGGER kelvo_cut_off ON fatal");
    }

    // A restart while idle, and the next thing is a transaction: its BEGIN
    // waits for its first statement, finds the connection broken and goes
    // again on a new one with it, as a BEGIN run by itself would.
    void restartBeforeTransaction_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("statement") << false;
        QTest::newRow("queued statement") << true;
    }
    void restartBeforeTransaction()
    {
        QFETCH(bool, queued);
        auto db = open();
        db->exec("INSERT INTO kept VALUES (1)");
        QVERIFY(pg->stop());
        QVERIFY(pg->start());
        {
            db::Transaction t(*db);
            db::Transaction savepoint(*db);
            if (queued)
                QCOMPARE(db->runPgValues("INSERT INTO kept VALUES (:n) RETURNING n", {2})->value(0, 0).toInt(), 2);
            else
                db->exec("INSERT INTO kept VALUES (2)");
            savepoint.commit();
            t.commit();
        }
        QVERIFY(!db->isConnectionLost());
        QCOMPARE(rowCount(*open(), "kept"), 2);
    }

    // The connection breaks in a round trip of waiting statements: what
    // sent it fails as a lost connection; sent by the commit, whether the
    // work was stored is unknown. Nothing is stored, and the next
    // transaction runs on a new connection.
    void cutOffInRoundTrip_data()
    {
        QTest::addColumn<QString>("sentBy");
        QTest::newRow("commit") << "commit";
        QTest::newRow("statement") << "exec";
        QTest::newRow("run") << "run";
    }
    void cutOffInRoundTrip()
    {
        QFETCH(QString, sentBy);
        auto db = open();
        cutOffOnInsert(*db, "fatal", false);
        try {
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (1)");
            db->queuePgValues("INSERT INTO fatal VALUES (:n)", {1});
            db->queuePgValues("INSERT INTO kept VALUES (:n)", {2});
            if (sentBy == "exec")
                db->exec("INSERT INTO kept VALUES (3)");
            else if (sentBy == "run")
                db->runPgValues("INSERT INTO kept VALUES (:n)", {3});
            t.commit();
            QFAIL("no failure");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QCOMPARE(e.isOutcomeUnknown(), sentBy == "commit");
            QVERIFY2(e.message().contains("连接已中断"), qPrintable(e.message()));
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(rowCount(*open(), "kept"), 0);
        db::Transaction t(*db);
        db->queuePgValues("INSERT INTO kept VALUES (:n)", {4});
        t.commit();
        QCOMPARE(rowCount(*open(), "kept"), 1);
        db->exec("DROP TRIGGER kelvo_cut_off ON fatal");
    }

    // Cut off while committing: whether the work was stored is unknown and
    // the error says so.
    void commitCutOff()
    {
        auto db = open();
        cutOffOnInsert(*db, "fatal", true);
        try {
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (1)");
            db->exec("INSERT INTO fatal VALUES (1)");
            t.commit();
            QFAIL("the commit went through");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY(e.isOutcomeUnknown());
            QVERIFY2(e.message().contains("无法确认"), qPrintable(e.message()));
        }
        QCOMPARE(rowCount(*db, "kept"), 0);
        db->exec("DROP TRIGGER kelvo_cut_off ON fatal");
    }

    // The server carries out a COMMIT (stores the work, or refuses it) and
    // its answer never comes back: the commit's outcome is unknown, and the
    // server, asked on a new connection, tells which it was.
    void commitAnswerLost_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("queued");
        QTest::newRow("stored") << false << false;
        QTest::newRow("stored, sent with the commit") << false << true;
        QTest::newRow("refused by the server") << true << false;
    }
    void commitAnswerLost()
    {
        QFETCH(bool, refused);
        QFETCH(bool, queued);
        test::PgProxy proxy(pg->host(), pg->port());
        QVERIFY(proxy.isUp());
        auto db = db::Database::openPostgres(proxy.host(), pg->port(), "kelvo_lost", pg->user());
        QCOMPARE(db->lostCommitOutcome(), db::Database::CommitOutcome::None);
        proxy.cutAfterNextCommit();
        try {
            db::Database::CommitCheck check(*db);
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (7)");
            if (refused)
                db->exec("INSERT INTO refused VALUES (1)");
            if (queued)
                db->queuePgValues("INSERT INTO kept VALUES (:n)", {8});
            t.commit();
            QFAIL("the commit's answer came");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY(e.isOutcomeUnknown());
            QVERIFY2(e.message().contains("无法确认"), qPrintable(e.message()));
        }
        QCOMPARE(proxy.cuts(), 1);
        QVERIFY(db->lostCommitXid() != 0);
        QCOMPARE(db->lostCommitOutcome(),
                 refused ? db::Database::CommitOutcome::NotStored : db::Database::CommitOutcome::Stored);
        QCOMPARE(rowCount(*open(), "kept"), refused ? 0 : (queued ? 2 : 1));
        if (!refused)
            QCOMPARE(db->keyWrittenByLostCommit("kept", "n"), QStringLiteral("7"));
        db->forgetLostCommit();
        QCOMPARE(db->lostCommitOutcome(), db::Database::CommitOutcome::None);
        // The connection works again for the next transaction.
        db::Transaction t(*db);
        db->exec("INSERT INTO kept VALUES (9)");
        t.commit();
        QCOMPARE(open()->scalar("SELECT COUNT(*) FROM kept WHERE n = 9").toInt(), 1);
    }

    // A commit without a check asks the server for nothing more: its
    // outcome, when lost, cannot be asked for.
    void uncheckedCommitLost()
    {
        test::PgProxy proxy(pg->host(), pg->port());
        QVERIFY(proxy.isUp());
        auto db = db::Database::openPostgres(proxy.host(), pg->port(), "kelvo_lost", pg->user());
        proxy.cutAfterNextCommit();
        try {
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (1)");
            t.commit();
            QFAIL("the commit's answer came");
        } catch (const db::DbError &e) {
            QVERIFY(e.isOutcomeUnknown());
        }
        QCOMPARE(db->lostCommitOutcome(), db::Database::CommitOutcome::None);
    }

    // The server does not answer a statement: its process stopped while the
    // session was idle (the statement never reached it), the whole server
    // stopped while it worked on the statement (the question whether it is
    // still busy goes unanswered), or its process stopped while it worked
    // and 取消 has no effect. Once the bound (and the question) has passed
    // the statement fails as a lost connection, in Chinese, naming the
    // wait; nothing of it is stored, and the next statement works on a new
    // connection once the server answers again.
    void serverStopsAnswering_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("path");
        QTest::newRow("process stopped") << "stopped" << "exec";
        // Work that may take long by itself: a session found not working on
        // its statement is taken for lost from the usual bound all the same.
        QTest::newRow("process stopped, long work") << "stopped" << "long work";
        // The statement that waits: through the driver, in binary form (as
        // the cost procedures send theirs), or sent at once through the queue.
        for (const char *path : {"exec", "binary", "queued"}) {
            QTest::addRow("server stopped while busy, %s", path) << "server" << QString::fromLatin1(path);
            QTest::addRow("cancel without effect, %s", path) << "cancel" << QString::fromLatin1(path);
        }
    }
    void serverStopsAnswering()
    {
        QFETCH(QString, how);
        QFETCH(QString, path);
        if (getuid() != 0)
            QSKIP("stopping a server process needs the server's user or root");
        const int bound = db::Database::answerBound();
        db::Database::setAnswerBound(1000);
        auto restoreBound = qScopeGuard([bound] { db::Database::setAnswerBound(bound); });
        auto db = open();
        db->exec("INSERT INTO kept VALUES (1)");
        const qint64 pid = db->cancelKey().toLongLong();
        QVERIFY(pid > 0);
        std::unique_ptr<db::Database> holder;
        int waitsHanded = 0;
        if (how == "stopped") {
            QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        } else {
            // Busy: the statement waits for a lock the test holds; once its
            // wait is handed over, the server (or the session's process)
            // stops answering.
            holder = open();
            holder->exec("SELECT pg_advisory_lock(62)");
            db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
                ++waitsHanded;
                if (how == "server") {
                    pg->pause();
                } else {
                    ::kill(pid_t(pid), SIGSTOP);
                    busy.cancel();
                }
                while (!busy.done())
                    QThread::msleep(10);
            });
        }
        auto resume = [&] {
            db::AnswerWatch::setBusyHook({});
            bool ok = how == "server" ? pg->resume() : ::kill(pid_t(pid), SIGCONT) == 0;
            if (holder)
                holder->exec("SELECT pg_advisory_unlock(62)");
            return ok;
        };
        auto resumeOnFailure = qScopeGuard(resume);
        // Should the cut not come, the process goes on after a minute, the
        // statement is answered and the test fails instead of waiting hours.
        std::atomic<bool> over{false};
        std::thread guard;
        if (path == "long work")
            guard = std::thread([&over, pid] {
                for (int i = 0; i < 600 && !over; ++i)
                    QThread::msleep(100);
                if (!over)
                    ::kill(pid_t(pid), SIGCONT);
            });
        auto endGuard = qScopeGuard([&] {
            over = true;
            if (guard.joinable())
                guard.join();
        });
        std::unique_ptr<db::Database::LongWork> longWork;
        if (path == "long work")
            longWork = std::make_unique<db::Database::LongWork>(*db);
        try {
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (2)");
            if (path == "binary")
                db::runPgBinary(*db, QStringLiteral("SELECT 1 FROM pg_advisory_lock($1::bigint)"),
                                db::PgBinaryValues().text(QStringLiteral("62")));
            else if (path == "queued")
                db->runPg(QStringLiteral("SELECT pg_advisory_lock(62)"));
            else
                db->exec("SELECT pg_advisory_lock(62)");
            db->exec("INSERT INTO kept VALUES (3)");
            t.commit();
            QFAIL("the statement was answered");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY(!e.isOutcomeUnknown());
            QVERIFY2(e.message().contains("没有回应") && e.message().contains("没有保存"), qPrintable(e.message()));
        }
        QCOMPARE(waitsHanded, how == "stopped" ? 0 : 1);
        QVERIFY(!db->inTransaction());
        longWork.reset();
        endGuard.dismiss();
        over = true;
        if (guard.joinable())
            guard.join();
        resumeOnFailure.dismiss();
        QVERIFY(resume());
        QCOMPARE(rowCount(*db, "kept"), 1);
        db->exec("INSERT INTO kept VALUES (4)");
        QCOMPARE(open()->scalar("SELECT COUNT(*) FROM kept WHERE n IN (1, 4)").toInt(), 2);
        QCOMPARE(open()->scalar("SELECT COUNT(*) FROM kept WHERE n IN (2, 3)").toInt(), 0);
    }

    // The server ends the session of a kept statement (a restart, an
    // administrator: 57P01): the statement fails as a lost connection, in
    // the program's words, never the server's; the next one works.
    void keptStatementCutOff()
    {
        auto db = open();
        db->exec("INSERT INTO kept VALUES (1)");
        db::Prepared &read = db->statement("SELECT COUNT(*) FROM kept WHERE n = :n");
        QCOMPARE(read.bind("n", 1).exec().next(), true);
        read.finish();
        const QVariant pid = db->cancelKey();
        auto admin = open();
        QVERIFY(admin->scalar("SELECT pg_terminate_backend(:p)", {{"p", pid}}).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(
            admin->scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p", {{"p", pid}}).toInt(), 0,
            test::kWorkWaitMs);
        try {
            db->statement("SELECT COUNT(*) FROM kept WHERE n = :n").bind("n", 1).exec();
            QFAIL("the statement ran");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY2(e.message().contains("连接已中断"), qPrintable(e.message()));
            QVERIFY2(!e.message().contains("terminating"), qPrintable(e.message()));
        }
        QVERIFY(db->isConnectionLost());
        QSqlQuery &again = db->statement("SELECT COUNT(*) FROM kept WHERE n = :n").bind("n", 1).exec();
        QVERIFY(again.next());
        QCOMPARE(again.value(0).toInt(), 1);
    }

    // A connection that reads for windows waits longer than a save's bound:
    // a large sort beside an open window is not taken for a dead server.
    void windowReadsOutlastTheBound()
    {
        const int bound = db::Database::answerBound();
        db::Database::setAnswerBound(300);
        auto restoreBound = qScopeGuard([bound] { db::Database::setAnswerBound(bound); });
        auto db = open();
        db->setReadsForWindows(true);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM (SELECT pg_sleep(1)) s").toInt(), 1);
        auto reader = db->openReader("SELECT 7 FROM (SELECT pg_sleep(1)) s", {}, 10);
        QVERIFY(reader->next());
        QCOMPARE(reader->value(0).toInt(), 7);
        QVERIFY(!db->isConnectionLost());
    }

    // The same for rows read a slice at a time (a query window), the whole
    // server stopped after the first slice (its process may be working on
    // the next one then: the question whether it is busy goes unanswered):
    // the read ends as a lost connection once the bound has passed, and the
    // next read works.
    void readerStopsAnswering()
    {
        if (getuid() != 0)
            QSKIP("stopping a server process needs the server's user or root");
        const int bound = db::Database::answerBound();
        db::Database::setAnswerBound(1000);
        auto restoreBound = qScopeGuard([bound] { db::Database::setAnswerBound(bound); });
        auto db = open();
        db->exec("INSERT INTO kept VALUES (1), (2), (3)");
        auto resume = qScopeGuard([this] { pg->resume(); });
        try {
            // (A volatile function keeps it on the cursor, a slice a row.)
            auto reader = db->openReader("SELECT n, random() FROM kept ORDER BY n", {}, 1);
            QVERIFY(reader->next());
            QCOMPARE(reader->value(0).toInt(), 1);
            QVERIFY(pg->pause());
            while (reader->next()) {
            }
            QFAIL("the rows came");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY2(e.message().contains("没有回应"), qPrintable(e.message()));
        }
        resume.dismiss();
        QVERIFY(pg->resume());
        auto reader = db->openReader("SELECT n FROM kept ORDER BY n", {}, 10);
        QVERIFY(reader->next());
        QCOMPARE(reader->value(0).toInt(), 1);
    }

    // A long work on the connection lengthens the bound (a backup, a
    // month-end closing): the same wait is answered.
    void longWorkWaits()
    {
        const int bound = db::Database::answerBound();
        db::Database::setAnswerBound(300);
        auto restoreBound = qScopeGuard([bound] { db::Database::setAnswerBound(bound); });
        auto db = open();
        db::Database::LongWork longWork(*db);
        QCOMPARE(db->scalar("SELECT 1 FROM pg_sleep(0.6)").toInt(), 1);
        QVERIFY(!db->isConnectionLost());
    }

    // Work under the long bound whose server stops (the whole cluster)
    // before it was ever found busy: the question whether it is still
    // working goes unanswered, and the statement is taken for lost at the
    // usual bound as any other, with the same message naming it; the wait
    // handed over meanwhile (the window shows after a moment, whatever the
    // server) and its 取消 change nothing of that, nothing of the
    // transaction is stored, and the next statement works once the server
    // answers again.
    void longWorkServerStopsAnswering_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hook");
        for (const char *path : {"exec", "binary", "queued"})
            QTest::addRow("%s", path) << QString::fromLatin1(path) << true;
        QTest::newRow("exec, no wait window") << "exec" << false;
    }
    void longWorkServerStopsAnswering()
    {
        QFETCH(QString, path);
        QFETCH(bool, hook);
        if (getuid() != 0)
            QSKIP("stopping a server process needs the server's user or root");
        const int bound = db::Database::answerBound();
        db::Database::setAnswerBound(1000);
        auto restoreBound = qScopeGuard([bound] { db::Database::setAnswerBound(bound); });
        auto db = open();
        db->exec("INSERT INTO kept VALUES (1)");
        int waitsHanded = 0;
        if (hook)
            db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
                ++waitsHanded;
                busy.cancel();
                while (!busy.done())
                    QThread::msleep(10);
            });
        auto resume = qScopeGuard([this] {
            db::AnswerWatch::setBusyHook({});
            pg->resume();
        });
        try {
            db::Database::LongWork longWork(*db);
            db::Transaction t(*db);
            db->exec("INSERT INTO kept VALUES (2)");
            QVERIFY(pg->pause());
            if (path == "binary")
                db::runPgBinary(*db, QStringLiteral("SELECT $1::bigint"), db::PgBinaryValues().text(QStringLiteral("62")));
            else if (path == "queued")
                db->runPg(QStringLiteral("SELECT 62"));
            else
                db->exec("SELECT 62");
            db->exec("INSERT INTO kept VALUES (3)");
            t.commit();
            QFAIL("the statement was answered");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY(!e.isOutcomeUnknown());
            QVERIFY2(e.message().contains("超过1秒没有回应") && e.message().contains("没有保存"),
                     qPrintable(e.message()));
        }
        QVERIFY(waitsHanded <= (hook ? 1 : 0));
        QVERIFY(!db->inTransaction());
        resume.dismiss();
        db::AnswerWatch::setBusyHook({});
        QVERIFY(pg->resume());
        QCOMPARE(rowCount(*db, "kept"), 1);
        db->exec("INSERT INTO kept VALUES (4)");
        QCOMPARE(open()->scalar("SELECT COUNT(*) FROM kept WHERE n IN (2, 3)").toInt(), 0);
    }

    // A backup whose server does not answer: pg_dump waits for it, and the
    // thread of the wait window hands the wait to its window instead of
    // waiting itself. 取消 there ends the tool: the backup fails as
    // cancelled, writes no file and leaves an older one as it was; a server
    // that answers again while the window shows gives the whole backup.
    void backupToolWaitsInTheWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("server answers again") << false;
    }
    void backupToolWaitsInTheWindow()
    {
        QFETCH(bool, cancel);
        if (getuid() != 0)
            QSKIP("stopping a server process needs the server's user or root");
        auto db = open();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString older = dir.filePath("older.backup");
        {
            QFile f(older);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        int waitsHanded = 0;
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            ++waitsHanded;
            if (cancel)
                busy.cancel();
            else
                pg->resume();
            while (!busy.done())
                QThread::msleep(10);
        });
        auto resume = qScopeGuard([this] {
            db::AnswerWatch::setBusyHook({});
            pg->resume();
        });
        QVERIFY(pg->pause());
        const QString file = dir.filePath("new.backup");
        try {
            db::backup::backupDatabase(*db, file);
            QVERIFY(!cancel);
        } catch (const db::backup::BackupError &e) {
            QVERIFY2(cancel, qPrintable(e.message()));
            QCOMPARE(e.reason(), db::backup::BackupFailure::Cancelled);
        }
        QCOMPARE(waitsHanded, 1);
        const QStringList left = cancel ? QStringList{"older.backup"} : QStringList{"new.backup", "older.backup"};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), left);
        QFile f(older);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("older"));
        resume.dismiss();
        db::AnswerWatch::setBusyHook({});
        QVERIFY(pg->resume());
        QCOMPARE(db->scalar("SELECT 1").toInt(), 1);
    }

    // Each connection names the program's session, the user and the
    // computer to the server.
    void applicationName()
    {
        db::Database::setSessionUser("E002");
        auto restoreUser = qScopeGuard([] { db::Database::setSessionUser({}); });
        auto db = open();
        const QString name = db->scalar("SELECT current_setting('application_name')").toString();
        QCOMPARE(name, db::Database::applicationName());
        QVERIFY2(name.startsWith(db::Database::sessionName() + " E002@"), qPrintable(name));
        // (A computer name too long for the server is cut short.)
        if (name.size() < 63)
            QCOMPARE(db::Database::sessionUserOf(name), "E002@" + QSysInfo::machineHostName());
        QCOMPARE(db::Database::sessionUserOf("psql"), QString());
        // A name the server would not keep as it is goes percent-encoded,
        // and reads back whole.
        db::Database::setSessionUser("李会计");
        QVERIFY(db::Database::applicationName().size() <= 63);
        QVERIFY(db::Database::sessionUserOf(db::Database::applicationName()).startsWith("李会计@"));
        // The running connection takes the new name.
        db->announceSessionUser();
        QCOMPARE(db->scalar("SELECT current_setting('application_name')").toString(),
                 db::Database::applicationName());
    }
};

KELVO_TEST_GUILESS_MAIN(TestReconnect)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_reconnect.moc"
