// A connection whose server stops, restarts or cuts it off: the statements
// of a lost transaction never run without it, what failed says so in
// Chinese, and the connection comes back by itself with the server. On a
// PostgreSQL cluster of the test's own, which the test stops and starts.
#include "db/database.h"
#include "db/pgrows.h"
#include "privatecluster.h"

#include <QtTest>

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
};

KELVO_TEST_GUILESS_MAIN(TestReconnect)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_reconnect.moc"
