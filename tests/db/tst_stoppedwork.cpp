// KELVO_DB_TEST
// A piece of work the user stopped (db::CancellableWork, 取消 pressed) sends
// no further statement, whichever way of the database layer it takes: each
// way refuses with the cancel (DbError::cancelled) before anything reaches
// the engine, a transaction of the work is never committed, and what undoes
// the work (its rollback) still runs. Once the work has ended, the same
// ways work again. On PostgreSQL a read goes through a function that notes
// it, so that a read that reached the server would show.
#include "db/cancellablework.h"
#include "db/database.h"
#include "db/pgrows.h"
#include "db/prepared.h"
#include "db/rowreader.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

const QStringList kWays{"exec",           "exec, values",  "scalar",         "kept statement", "kept before 取消",
                        "reader, slices", "reader, whole", "started reader", "batch",          "script",
                        "transaction",    "run",           "queued",         "reconnect"};

bool pgOnly(const QString &way)
{
    return way == "run" || way == "queued";
}

// Notes n by the way named, as a caller of that way writes it; `before`
// runs between what the caller did first (a statement kept, a transaction
// begun) and its statement.
void noteBy(db::Database &db, const QString &way, int n, const std::function<void()> &before)
{
    const QString write = QStringLiteral("INSERT INTO noted (n) VALUES (:n)");
    const QString read = db.isPostgres() ? QStringLiteral("SELECT kelvo_note(:n)") : QStringLiteral("SELECT :n");
    const db::Params values{{"n", n}};
    if (way == "exec") {
        before();
        db.exec(QStringLiteral("INSERT INTO noted (n) VALUES (%1)").arg(n));
    } else if (way == "exec, values") {
        before();
        db.exec(write, values);
    } else if (way == "scalar") {
        before();
        db.scalar(read, values);
    } else if (way == "kept statement") {
        before();
        db::Prepared &p = db.statement(write);
        p.bind("n", n).exec();
        p.finish();
    } else if (way == "kept before 取消") {
        db::Prepared &p = db.statement(write);
        before();
        p.bind("n", n).exec();
        p.finish();
    } else if (way == "reader, slices" || way == "reader, whole") {
        before();
        auto r = db.openReader(read, values, way == "reader, slices" ? 10 : 0);
        while (r->next()) {
        }
    } else if (way == "started reader") {
        before();
        auto r = db.startReader(read, values, 10);
        while (r->next()) {
        }
    } else if (way == "batch") {
        before();
        db.execBatch({QStringLiteral("INSERT INTO noted (n) VALUES (%1)").arg(n)});
    } else if (way == "script") {
        before();
        db.execScript(QStringLiteral("INSERT INTO noted (n) VALUES (%1)").arg(n));
    } else if (way == "transaction") {
        db::Transaction t(db);
        before();
        db.exec(write, values);
        t.commit();
    } else if (way == "run") {
        before();
        db.runPg(read, values);
    } else if (way == "queued") {
        db::Transaction t(db);
        db.queuePg(write, values);
        before();
        t.commit();
    } else if (way == "reconnect") {
        before();
        db.reconnect();
        db.exec(write, values);
    }
}

}  // namespace

class TestStoppedWork : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> fresh()
    {
        auto t = std::make_unique<test::TestDatabase>(false);
        if (t->isPostgres()) {
            (*t)->exec("CREATE TABLE noted (at SERIAL PRIMARY KEY, n INTEGER NOT NULL)");
            (*t)->exec("CREATE FUNCTION kelvo_note(v INTEGER) RETURNS INTEGER "
                       "LANGUAGE plpgsql AS $$ BEGIN "
                       "INSERT INTO noted (n) VALUES (v); RETURN v; END $$");
        } else {
            (*t)->exec("CREATE TABLE noted (at INTEGER PRIMARY KEY AUTOINCREMENT, n "
                       "INTEGER NOT NULL)");
        }
        return t;
    }
    static int notedCount(db::Database &db) { return db.scalar("SELECT COUNT(*) FROM noted").toInt(); }

private slots:
    // Each way, 取消 pressed before its statement: refused as cancelled,
    // nothing reaches the engine; after the work, the way works.
    void everyWayRefusesAStoppedWork_data()
    {
        QTest::addColumn<QString>("way");
        for (const QString &way : kWays)
            QTest::newRow(qPrintable(way)) << way;
    }
    void everyWayRefusesAStoppedWork()
    {
        QFETCH(QString, way);
        auto t = fresh();
        db::Database &db = t->db();
        if (pgOnly(way) && !db.isPostgres())
            QSKIP("PostgreSQL only");
        {
            db::CancellableWork work;
            bool refused = false;
            try {
                noteBy(db, way, 1, [&] { work.cancel(); });
            } catch (const db::DbError &e) {
                refused = e.isCancelled();
                if (!refused)
                    QFAIL(qPrintable(way + ": " + e.message()));
            }
            QVERIFY2(refused, qPrintable(way + " ran for a stopped work"));
            QVERIFY(!db.inTransaction());
        }
        QCOMPARE(notedCount(*t->connectAgain()), 0);
        // The work has ended: the same way goes through (a reader reads in
        // a transaction of its own, which takes its note with it; SQLite's
        // reads note nothing).
        noteBy(db, way, 2, [] {});
        if (!way.contains("reader") && (db.isPostgres() || way != "scalar"))
            QCOMPARE(notedCount(*t->connectAgain()), 1);
    }

    // 取消 after the work wrote in its transaction: the commit is refused
    // and the transaction undone (the rollback is sent); nothing is stored.
    // A work that cannot be stopped (past its point of no return) ignores
    // 取消 and commits.
    void stoppedTransactionIsUndone_data()
    {
        QTest::addColumn<bool>("pastNoReturn");
        QTest::newRow("stopped") << false;
        QTest::newRow("past its point of no return") << true;
    }
    void stoppedTransactionIsUndone()
    {
        QFETCH(bool, pastNoReturn);
        auto t = fresh();
        db::Database &db = t->db();
        bool refused = false;
        {
            db::CancellableWork work;
            try {
                db::Transaction tr(db);
                db.exec("INSERT INTO noted (n) VALUES (1)");
                std::optional<db::CancellableWork::Uncancellable> last;
                if (pastNoReturn)
                    last.emplace(QStringLiteral("正在提交保存，已不能取消"));
                work.cancel();
                tr.commit();
            } catch (const db::DbError &e) {
                refused = e.isCancelled();
            }
            QVERIFY(!db.inTransaction());
        }
        QCOMPARE(refused, !pastNoReturn);
        QCOMPARE(notedCount(*t->connectAgain()), pastNoReturn ? 1 : 0);
        // Nothing of the transaction is left on the connection.
        db.exec("INSERT INTO noted (n) VALUES (2)");
        QCOMPARE(notedCount(*t->connectAgain()), pastNoReturn ? 2 : 1);
    }
};

KELVO_TEST_GUILESS_MAIN(TestStoppedWork)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stoppedwork.moc"
