// KELVO_DB_TEST
// Statements that wait to be sent: on PostgreSQL BEGIN and SAVEPOINT wait
// for the first statement of their level, and queued statements
// (Database::queuePg) for the next statement or the commit. Whichever way a
// statement reaches the server, what waits goes first and in order, and a
// failure of a waiting statement is thrown as every failure is, with
// nothing of its transaction stored.
#include "core/stockposting.h"
#include "db/database.h"
#include "db/pgrows.h"
#include "db/prepared.h"
#include "db/rowreader.h"
#include "testdb.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <random>
#include <cstring>
#include <limits>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The numbers noted in the table, in the order they were noted.
QList<int> noted(db::Database &db)
{
    QList<int> out;
    QSqlQuery q = db.exec("SELECT n FROM noted ORDER BY at");
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Notes n by the path named, each as a caller of that path writes it. A
// read notes through a function that writes (PostgreSQL).
void note(db::Database &db, const QString &path, int n)
{
    const QString write = QStringLiteral("INSERT INTO noted (n) VALUES (:n)");
    const QString read = QStringLiteral("SELECT kelvo_note(:n)");
    const db::Params values{{"n", n}};
    if (path == "exec") {
        db.exec(write, values);
    } else if (path == "scalar") {
        QCOMPARE(db.scalar(read, values).toInt(), n);
    } else if (path == "kept statement") {
        db::Prepared &p = db.statement(write);
        p.bind("n", n).exec();
        p.finish();
    } else if (path == "reader, slices") {
        auto r = db.openReader(read, values, 10);
        QVERIFY(r->next());
        QCOMPARE(r->value(0).toInt(), n);
        QVERIFY(!r->next());
    } else if (path == "reader, whole") {
        auto r = db.openReader(read, values, 0);
        QVERIFY(r->next());
        QCOMPARE(r->value(0).toInt(), n);
    } else if (path == "driver query") {
        QSqlQuery q(db.qdb());
        QVERIFY(q.prepare(write));
        q.bindValue(":n", n);
        QVERIFY(q.exec());
    } else if (path == "run") {
        const auto rows = db.runPg(read, values);
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->value(0, 0).toInt(), n);
    } else if (path == "queued") {
        db.queuePgValues(write, {n});
    } else {
        QFAIL(qPrintable("unknown path " + path));
    }
}

bool readsThroughFunction(const QString &path)
{
    return path == "scalar" || path.startsWith("reader") || path == "run";
}

}  // namespace

class TestPendingStatements : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> fresh()
    {
        auto t = std::make_unique<test::TestDatabase>(false);
        if (t->isPostgres()) {
            (*t)->exec("CREATE TABLE noted (at SERIAL PRIMARY KEY, n INTEGER NOT NULL CHECK (n >= 0))");
            (*t)->exec("CREATE FUNCTION kelvo_note(v INTEGER) RETURNS INTEGER LANGUAGE plpgsql AS $$ BEGIN "
                       "INSERT INTO noted (n) VALUES (v); RETURN v; END $$");
        } else {
            (*t)->exec("CREATE TABLE noted (at INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER NOT NULL CHECK (n >= 0))");
        }
        return t;
    }

private slots:
    // Each way to the server, inside a transaction and inside a savepoint:
    // it runs after the BEGIN and the SAVEPOINT that wait, so that
    // rolling back its level undoes it, and a commit keeps it.
    void everyPathSendsWhatWaitsFirst_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p :
             {"exec", "scalar", "kept statement", "reader, slices", "reader, whole", "driver query", "run", "queued"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void everyPathSendsWhatWaitsFirst()
    {
        QFETCH(QString, path);
        auto t = fresh();
        db::Database &db = t->db();
        if (!t->isPostgres() && (readsThroughFunction(path) || path == "run" || path == "queued"))
            QSKIP("a PostgreSQL matter");
        {
            // Rolled back with its transaction.
            db::Transaction tr(db);
            note(db, path, 1);
            db.exec("INSERT INTO noted (n) VALUES (2)");
            tr.rollback();
        }
        QCOMPARE(noted(db), QList<int>());
        {
            // Rolled back with its savepoint; the work before it stays.
            db::Transaction tr(db);
            note(db, path, 3);
            {
                db::Transaction inner(db);
                note(db, path, 4);
                db.exec("INSERT INTO noted (n) VALUES (5)");
                inner.rollback();
            }
            note(db, path, 6);
            tr.commit();
        }
        // A savepoint opened again after a committed one, and one whose
        // statement only waits when it commits.
        {
            db::Transaction tr(db);
            {
                db::Transaction inner(db);
                note(db, path, 7);
                inner.commit();
            }
            {
                db::Transaction inner(db);
                note(db, path, 8);
                inner.commit();
            }
            tr.commit();
        }
        QCOMPARE(noted(db), (QList<int>{3, 6, 7, 8}));
        QVERIFY(!db.inTransaction());
        // Another connection sees what was committed.
        QCOMPARE(noted(*t->connectAgain()), (QList<int>{3, 6, 7, 8}));
    }

    // A transaction or savepoint in which nothing ran costs nothing on the
    // server, and the statements after it still run in the right level.
    void emptyLevelsLeaveNoTrace()
    {
        auto t = fresh();
        db::Database &db = t->db();
        {
            db::Transaction tr(db);
            tr.commit();
        }
        {
            db::Transaction tr(db);
        }
        {
            db::Transaction tr(db);
            {
                db::Transaction inner(db);
                inner.commit();
            }
            {
                db::Transaction inner(db);
            }
            db.exec("INSERT INTO noted (n) VALUES (1)");
            {
                db::Transaction inner(db);
                db.exec("INSERT INTO noted (n) VALUES (2)");
                inner.rollback();
            }
            tr.commit();
        }
        QCOMPARE(noted(db), QList<int>{1});
    }

    // A queued statement that fails: the commit fails with its error
    // (text, SQLSTATE, statement), nothing of the transaction is stored,
    // and the connection serves the next transaction. Where a statement
    // sends it before the commit, that statement fails with it.
    void failedQueuedStatement_data()
    {
        QTest::addColumn<QString>("sentBy");
        QTest::newRow("commit") << "commit";
        QTest::newRow("next statement") << "exec";
        QTest::newRow("run") << "run";
        QTest::newRow("savepoint's first statement") << "savepoint";
    }
    void failedQueuedStatement()
    {
        QFETCH(QString, sentBy);
        auto t = fresh();
        if (!t->isPostgres())
            QSKIP("a PostgreSQL matter");
        db::Database &db = t->db();
        const QString bad = QStringLiteral("INSERT INTO noted (n) VALUES (:n)");
        try {
            db::Transaction tr(db);
            db.exec("INSERT INTO noted (n) VALUES (1)");
            db.queuePgValues(bad, {-1});
            if (sentBy == "exec") {
                db.exec("INSERT INTO noted (n) VALUES (2)");
            } else if (sentBy == "run") {
                db.runPgValues("SELECT 1", {});
            } else if (sentBy == "savepoint") {
                db::Transaction inner(db);
                db.exec("INSERT INTO noted (n) VALUES (2)");
                inner.commit();
            }
            tr.commit();
            QFAIL("no failure");
        } catch (const db::DbError &e) {
            QCOMPARE(e.code(), QStringLiteral("23514"));
            QCOMPARE(e.sql(), bad);
            QVERIFY2(e.message().contains("noted"), qPrintable(e.message()));
            QVERIFY(!e.isRetryable());
            QVERIFY(!e.isConnectionLost());
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(noted(*t->connectAgain()), QList<int>());
        db::Transaction tr(db);
        db.queuePgValues(bad, {9});
        tr.commit();
        QCOMPARE(noted(db), QList<int>{9});
    }

    // More statements queued than wait in one round trip: they go in turns,
    // in order, and a failure among them is the commit's.
    void longQueues_data()
    {
        QTest::addColumn<int>("failing");
        QTest::newRow("all pass") << -1;
        QTest::newRow("one of the first fails") << 5;
        QTest::newRow("the last fails") << 199;
    }
    void longQueues()
    {
        QFETCH(int, failing);
        auto t = fresh();
        if (!t->isPostgres())
            QSKIP("a PostgreSQL matter");
        db::Database &db = t->db();
        QList<int> all;
        try {
            db::Transaction tr(db);
            for (int i = 0; i < 200; ++i) {
                db.queuePgValues("INSERT INTO noted (n) VALUES (:n)", {i == failing ? -1 : i});
                all << i;
            }
            tr.commit();
            QCOMPARE(failing, -1);
        } catch (const db::DbError &e) {
            QVERIFY(failing >= 0);
            QCOMPARE(e.code(), QStringLiteral("23514"));
            all.clear();
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(noted(*t->connectAgain()), all);
    }

    // The statement that takes the pairs fails inside the posting's
    // savepoint after the BEGIN, the savepoint and the item look-up went
    // with it: rolling back the savepoint keeps the work before it.
    void failureInsideSavepointRollsBackToIt()
    {
        auto t = fresh();
        if (!t->isPostgres())
            QSKIP("a PostgreSQL matter");
        db::Database &db = t->db();
        db::Transaction tr(db);
        db.exec("INSERT INTO noted (n) VALUES (1)");
        try {
            db::Transaction inner(db);
            db.queuePgValues("SELECT kelvo_note(:n)", {2});
            db.runPgValues("SELECT kelvo_note(:n)", {-3});
            QFAIL("no failure");
        } catch (const db::DbError &e) {
            QCOMPARE(e.code(), QStringLiteral("23514"));
        }
        db.exec("INSERT INTO noted (n) VALUES (4)");
        tr.commit();
        QCOMPARE(noted(db), (QList<int>{1, 4}));
    }

    // A transaction that fails on a serialization failure in its queued
    // statement, sent with the commit, is run again.
    void retryableFailureAtCommitIsRetried()
    {
        auto t = fresh();
        if (!t->isPostgres())
            QSKIP("a PostgreSQL matter");
        db::Database &db = t->db();
        // A sequence is outside every transaction: the first call fails,
        // the next one passes.
        db.exec("CREATE SEQUENCE kelvo_calls");
        db.exec("CREATE FUNCTION kelvo_flaky() RETURNS INTEGER LANGUAGE plpgsql AS $$ BEGIN "
                "IF nextval('kelvo_calls') = 1 THEN RAISE EXCEPTION 'try again' USING ERRCODE = '40001'; END IF; "
                "RETURN 1; END $$");
        int runs = 0;
        const int retries = posting::runDocumentTransaction(db, [&] {
            ++runs;
            db.exec("INSERT INTO noted (n) VALUES (:n)", {{"n", runs}});
            db.queuePgValues("SELECT kelvo_flaky()", {});
        });
        QCOMPARE(retries, 1);
        QCOMPARE(noted(db), QList<int>{2});
    }

    // Values go through a queued statement as the driver sends them, and
    // come back as it reads them.
    void valuesAsTheDriverSendsThem()
    {
        auto t = fresh();
        if (!t->isPostgres())
            QSKIP("a PostgreSQL matter");
        db::Database &db = t->db();
        db.exec("CREATE TABLE kept (k INTEGER PRIMARY KEY, d DOUBLE PRECISION, s TEXT, i INTEGER, b BIGINT)");
        const QVariantList doubles{0.1 + 0.2, 1e-300,     -123456789.123456789,
                                   1.0 / 3.0, 5e15 + 0.5, std::numeric_limits<double>::max(),
                                   QVariant()};
        const QVariantList texts{QStringLiteral("it's"), QStringLiteral("编号\"[1]\\"), QString(),
                                 QStringLiteral(""),     QStringLiteral(":v1 $1"),      QStringLiteral("a\nb"),
                                 QStringLiteral("x")};
        db::Transaction tr(db);
        for (int k = 0; k < doubles.size(); ++k) {
            const QVariantList values{k, doubles[k], texts[k], k - 3, qint64(k) << 40};
            db.queuePgValues("INSERT INTO kept (k, d, s, i, b) VALUES (:k, :d, :s, :i, :b)", values);
            db.exec("INSERT INTO kept (k, d, s, i, b) VALUES (:k, :d, :s, :i, :b)",
                    {{"k", 100 + k}, {"d", doubles[k]}, {"s", texts[k]}, {"i", k - 3}, {"b", qint64(k) << 40}});
        }
        tr.commit();
        const auto read = db.runPgValues("SELECT a.d, b.d, a.s, b.s, a.i, b.i, a.b, b.b, a.s IS NULL, b.s IS NULL "
                                   "FROM kept a JOIN kept b ON b.k = a.k + 100 ORDER BY a.k",
                                   {});
        QCOMPARE(read->size(), int(doubles.size()));
        for (int r = 0; r < read->size(); ++r) {
            QCOMPARE(read->value(r, 0), read->value(r, 1));
            QCOMPARE(read->isNull(r, 0), doubles[r].isNull());
            QCOMPARE(read->value(r, 2), read->value(r, 3));
            QCOMPARE(read->value(r, 4), read->value(r, 5));
            QCOMPARE(read->value(r, 6), read->value(r, 7));
            QCOMPARE(read->value(r, 8), read->value(r, 9));
            if (!doubles[r].isNull())
                QCOMPARE(read->value(r, 0).toDouble(), doubles[r].toDouble());
        }
        // Rows as the driver reads them.
        QSqlQuery q = db.exec("SELECT d, s, i, b FROM kept WHERE k < 100 ORDER BY k");
        for (int r = 0; q.next(); ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(read->value(r, 2 * c), q.value(c));
    }

    // A reader of many rows takes cells without a QVariant (PgRows::real,
    // integer, text, utf8, tid): each is what was stored and what value()
    // reads. Generated doubles of every size and sign (NaN, the infinities
    // and -0 beside them), amounts of four decimals, texts (NULL, empty, a
    // leading byte-order mark, Chinese, quotes), integers of both signs and
    // NULL, a row's address.
    void cellsReadWithoutAVariant()
    {
        auto t = fresh();
        if (!t->isPostgres())
            QSKIP("a PostgreSQL matter");
        db::Database &db = t->db();
        db.exec("CREATE TABLE cells (k INTEGER PRIMARY KEY, d DOUBLE PRECISION, n NUMERIC(19, 4), s TEXT, i INTEGER, "
                "b BIGINT)");
        std::mt19937_64 rng(20261216);
        const double inf = std::numeric_limits<double>::infinity();
        QList<double> doubles{0.0, -0.0, std::nan(""), inf, -inf, 0.1 + 0.2, 5e-324, std::numeric_limits<double>::max(),
                              -1e22, 123.4567};
        while (doubles.size() < 400) {
            const std::uint64_t bits = rng();
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isfinite(d))
                doubles << d;
            doubles << double(std::int64_t(rng() % 2000000000000ULL) - 1000000000000LL) / 10000.0;
        }
        const QStringList texts{QString(), QStringLiteral(""), QChar(0xFEFF) + QStringLiteral("标记"),
                                QStringLiteral("编号[1]"), QStringLiteral("a\"b\\c"), QStringLiteral("x")};
        QList<qint64> bigs;
        db::Transaction tr(db);
        for (int k = 0; k < doubles.size(); ++k) {
            const qint64 big = qint64(rng()) >> (rng() % 63);
            bigs << big;
            db.exec("INSERT INTO cells (k, d, n, s, i, b) VALUES (:k, :d, :n, :s, :i, :b)",
                    {{"k", k},
                     {"d", doubles[k]},
                     {"n", double(std::int64_t(rng() % 20000000000ULL) - 10000000000LL) / 10000.0},
                     {"s", texts[k % texts.size()]},
                     {"i", k % 7 == 0 ? QVariant() : QVariant(k - 200)},
                     {"b", big}});
        }
        tr.commit();
        const auto rows =
            db.runPgValues("SELECT CAST(ctid AS TEXT), d, n, s, i, b, k FROM cells ORDER BY k", {});
        QCOMPARE(rows->size(), int(doubles.size()));
        for (int r = 0; r < rows->size(); ++r) {
            const QString where = QStringLiteral("row %1").arg(r);
            // The address "(block,offset)" as one number, block and offset.
            const QStringList at = rows->value(r, 0).toString().mid(1).chopped(1).split(QLatin1Char(','));
            QCOMPARE(rows->tid(r, 0), at[0].toLongLong() << 16 | at[1].toLongLong());
            const double d = rows->real(r, 1);
            if (std::isnan(doubles[r]))
                QVERIFY2(std::isnan(d), qPrintable(where));
            else
                QVERIFY2(d == doubles[r] && std::signbit(d) == std::signbit(rows->value(r, 1).toDouble()),
                         qPrintable(where));
            QCOMPARE(rows->real(r, 2), rows->value(r, 2).toDouble());
            QCOMPARE(rows->text(r, 3), texts[r % texts.size()]);
            QCOMPARE(rows->text(r, 3).isNull(), texts[r % texts.size()].isNull());
            QCOMPARE(rows->utf8(r, 3).isNull(), texts[r % texts.size()].isNull());
            QCOMPARE(rows->text(r, 3), rows->value(r, 3).toString());
            QCOMPARE(rows->integer(r, 4), r % 7 == 0 ? 0 : qint64(r - 200));
            QCOMPARE(rows->integer(r, 5), bigs[r]);
            QCOMPARE(rows->integer(r, 6), qint64(r));
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestPendingStatements)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_pendingstatements.moc"
