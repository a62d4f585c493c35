// KELVO_DB_TEST
// Results read a slice at a time and left before their end (Database::
// openReader): the values come typed as the driver's own, every row once
// and in order, a result left early frees its connection at once, and a
// refused statement or a lost connection is a DbError like any other.
#include "db/database.h"
#include "db/rowreader.h"
#include "db/schema.h"
#include "testdb.h"
#include "waits.h"

#include <QSqlRecord>
#include <QtTest>
#include <cstring>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Rows 1..n as column n (and n * 1.5 as column half).
QString series(const test::TestDatabase &t, int n)
{
    Q_UNUSED(t);
    return QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                          "SELECT n, n * 1.5 AS half FROM s")
        .arg(n);
}

// Cursors open in the session (PostgreSQL).
int openCursors(db::Database &db) { return db.scalar("SELECT count(*) FROM pg_cursors").toInt(); }

// A table of 4,300 rows with ties (K, scattered over the table), NULLs,
// empty and Chinese texts, floating numbers and 300 rows twice over (the
// copies stored last), indexed on K: a cursor reads it in K's order from
// the index, the statement for all its rows (wide rows, many pages) reads
// it straight through and sorts, so that rows tied in K come in another
// order.
void fillMoves(test::TestDatabase &t)
{
    db::schema::applyScript(t.db(), "CREATE TABLE RrMoves (No $INT, K $INT, Tag $TEXT, Amount $FLOAT, Note $TEXT);"
                                    "CREATE INDEX RrMovesK ON RrMoves (K)");
    const QString floating = t.isPostgres() ? "CAST(n AS DOUBLE PRECISION) / 3" : "CAST(n AS REAL) / 3";
    const QString note = t.isPostgres() ? "repeat('x', 400)" : "printf('%.400c', 'x')";
    t->exec("INSERT INTO RrMoves (No, K, Tag, Amount, Note) SELECT n, CASE WHEN n % 11 = 0 THEN NULL ELSE n * 37 % 601 "
            "END, CASE n % 5 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE '库' || (n % 13) END, " +
            floating + ", " + note + " FROM (" + series(t, 4000) + ") x");
    t->exec(
        "INSERT INTO RrMoves (No, K, Tag, Amount, Note) SELECT No, K, Tag, Amount, Note FROM RrMoves WHERE No <= 300");
    if (t.isPostgres())
        t->exec("ANALYZE RrMoves");
}

// A row's values as one text: floating numbers by their bits, nulls apart.
QString rowKey(const QVariantList &row)
{
    QStringList cells;
    for (const QVariant &v : row) {
        if (v.isNull()) {
            cells << QStringLiteral("<null>");
        } else if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            quint64 bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            cells << QStringLiteral("f%1").arg(bits, 16, 16);
        } else {
            cells << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
        }
    }
    return cells.join(QChar(0x1F));
}

// The statement's rows as the driver gives them, in its order.
QList<QVariantList> bareRows(db::Database &db, const QString &sql, const db::Params &params = {})
{
    QSqlQuery q = db.exec(sql, params);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << q.value(c);
        rows << row;
    }
    return rows;
}

// The most recent statement of another session (PostgreSQL).
QString lastStatementOf(db::Database &db, const QVariant &pid)
{
    return db.scalar("SELECT query FROM pg_stat_activity WHERE pid = :p", {{"p", pid}}).toString();
}

// What another session is doing (PostgreSQL): its state ("idle", "active",
// ...) and, while it waits, what for ("Lock/advisory").
QString stateOf(db::Database &db, const QVariant &pid)
{
    return db.scalar("SELECT state || CASE WHEN wait_event_type = 'Lock' THEN ' Lock/' || wait_event ELSE '' END "
                     "FROM pg_stat_activity WHERE pid = :p",
                     {{"p", pid}})
        .toString();
}

// The advisory lock that gate() waits for while a test holds it.
constexpr qint64 kGateKey = 7351;

// gate(n, free) gives n back (PostgreSQL). It counts its calls (gate_calls
// holds the count), and every call after the first `free` ones takes the
// advisory lock kGateKey shared and lets it go at once: while a test holds
// that lock (test::AdvisoryLock), a statement that calls it stops there,
// waiting for the lock, for as long as the test wants. It is declared
// STABLE, so the reader takes a statement with it for one whose rows do
// not depend on the plan and reads the rest of a long result from the
// statement itself.
void createGate(test::TestDatabase &t)
{
    t->exec("CREATE SEQUENCE gate_calls");
    t->exec("CREATE FUNCTION gate(n integer, free bigint) RETURNS integer LANGUAGE plpgsql STABLE AS $$ BEGIN "
            "IF nextval('gate_calls') > free THEN PERFORM pg_advisory_lock_shared(" +
            QString::number(kGateKey) + "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGateKey) +
            "); END IF; RETURN n; END $$");
}

// planned(n) gives n back (PostgreSQL) and counts its calls in
// planned_calls. It is declared IMMUTABLE, so called with a constant it is
// worked out once each time the server plans a statement that calls it, and
// never while the statement runs: the count is how often the statement
// was planned.
void createPlannedCounter(test::TestDatabase &t)
{
    t->exec("CREATE SEQUENCE planned_calls");
    t->exec("CREATE FUNCTION planned(n integer) RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN "
            "PERFORM nextval('planned_calls'); RETURN n; END $$");
}

qint64 plannedCalls(db::Database &db)
{
    return db.scalar("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM planned_calls").toLongLong();
}

// How often gate() was called so far.
qint64 gateCalls(db::Database &db)
{
    return db.scalar("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM gate_calls").toLongLong();
}

}  // namespace

class TestRowReader : public QObject {
    Q_OBJECT
private slots:
    // Every value as the Qt driver gives it for the same statement: the
    // same type, value and null-ness.
    void valuesTypedAsTheDriverGives_data()
    {
        QTest::addColumn<QString>("sqliteExpr");
        QTest::addColumn<QString>("pgExpr");
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("negative integer") << "-7" << "CAST(-7 AS INTEGER)";
        QTest::newRow("small integer") << "3" << "CAST(3 AS SMALLINT)";
        QTest::newRow("big integer") << "9007199254740993" << "CAST(9007199254740993 AS BIGINT)";
        QTest::newRow("negative big integer") << "-9007199254740993" << "CAST(-9007199254740993 AS BIGINT)";
        QTest::newRow("floating") << "2.25" << "CAST(2.25 AS DOUBLE PRECISION)";
        QTest::newRow("real") << "0.5" << "CAST(0.5 AS REAL)";
        QTest::newRow("numeric") << "1234.5678" << "CAST(1234.5678 AS NUMERIC(12,4))";
        QTest::newRow("sum of numbers") << "(SELECT SUM(n) FROM (SELECT 1.25 AS n UNION ALL SELECT 2))"
                                        << "(SELECT SUM(n) FROM (SELECT 1.25 AS n UNION ALL SELECT 2) x)";
        QTest::newRow("text") << "'库存异动'" << "CAST('库存异动' AS TEXT)";
        QTest::newRow("text of a schema column") << "(SELECT WarehouseName FROM WarehouseTable)"
                                                 << "(SELECT WarehouseName FROM WarehouseTable)";
        QTest::newRow("empty text") << "''" << "CAST('' AS TEXT)";
        QTest::newRow("date") << "'2024-03-15'" << "DATE '2024-03-15'";
        QTest::newRow("time") << "'08:30:05'" << "TIME '08:30:05'";
        QTest::newRow("timestamp") << "'2024-03-15 08:30:05'" << "TIMESTAMP '2024-03-15 08:30:05.250'";
        QTest::newRow("boolean") << "1" << "TRUE";
        QTest::newRow("null integer") << "CAST(NULL AS INTEGER)" << "CAST(NULL AS INTEGER)";
        QTest::newRow("null numeric") << "CAST(NULL AS REAL)" << "CAST(NULL AS NUMERIC)";
        QTest::newRow("null text") << "CAST(NULL AS TEXT)" << "CAST(NULL AS TEXT)";
        QTest::newRow("null date") << "NULL" << "CAST(NULL AS DATE)";
        QTest::newRow("bytes") << "X'00FF41'" << "CAST('\\x00ff41' AS BYTEA)";
        QTest::newRow("empty bytes") << "X''" << "CAST('' AS BYTEA)";
        QTest::newRow("null bytes") << "CAST(NULL AS BLOB)" << "CAST(NULL AS BYTEA)";
        QTest::newRow("no rows") << "(SELECT 1 WHERE 0 = 1)" << "(SELECT 1 WHERE 0 = 1)";
    }
    void valuesTypedAsTheDriverGives()
    {
        QFETCH(QString, sqliteExpr);
        QFETCH(QString, pgExpr);
        test::TestDatabase t;
        t->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W01', '一号仓')");
        const QString sql = "SELECT " + (t.isPostgres() ? pgExpr : sqliteExpr) + " AS v";
        QSqlQuery q = t->exec(sql);
        QVERIFY(q.next());
        const QVariant expected = q.value(0);
        const bool expectedNull = q.isNull(0);
        q.finish();
        // In slices, at once, and read ahead by the reader's thread.
        for (const int slice : {1, 0, -1}) {
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, qAbs(slice));
            if (slice < 0)
                r->readAhead();
            QCOMPARE(r->fieldNames(), QStringList{"v"});
            QVERIFY(r->next());
            const QVariant got = r->value(0);
            QCOMPARE(got.metaType().id(), expected.metaType().id());
            QCOMPARE(r->isNull(0), expectedNull);
            QCOMPARE(got.isNull(), expected.isNull());
            QCOMPARE(got, expected);
            QVERIFY(!r->next());
            QVERIFY(!r->isOpen());
        }
        QVERIFY(!t->inTransaction());
    }

    // Every cell of a stored column as the driver gives it, row by row: a
    // column whose rows hold values of different kinds (SQLite keeps each
    // value's own storage class, whatever the declared type), declared
    // dates, booleans and numerics, blobs, empty texts and NULLs of each
    // type. A text offered as bytes is exactly the driver's text.
    void storedColumnsAsTheDriverGives_data()
    {
        QTest::addColumn<QString>("sqliteType");
        QTest::addColumn<QStringList>("sqliteValues");
        QTest::addColumn<QString>("pgType");
        QTest::addColumn<QStringList>("pgValues");
        QTest::newRow("no declared type, a kind a row")
            << "" << QStringList{"1", "2.5", "'x'", "X'01'", "NULL", "''", "-9007199254740993"} << "TEXT"
            << QStringList{"'1'", "'2.5'", "'x'", "NULL", "''"};
        QTest::newRow("integer") << "INTEGER" << QStringList{"5", "NULL", "2.5", "'7'", "'seven'"} << "INTEGER"
                                 << QStringList{"5", "NULL", "-7"};
        QTest::newRow("real") << "REAL" << QStringList{"1", "NULL", "1e300", "'0.1'"} << "DOUBLE PRECISION"
                              << QStringList{"1", "NULL", "1e300", "0.1"};
        QTest::newRow("numeric") << "NUMERIC(12,4)" << QStringList{"1234.5678", "3", "'12abc'", "NULL", "'0.5'"}
                                 << "NUMERIC(12,4)" << QStringList{"1234.5678", "3", "NULL", "0.5"};
        QTest::newRow("text") << "TEXT" << QStringList{"''", "'库存异动'", "NULL", "12", "'a''b'"} << "TEXT"
                              << QStringList{"''", "'库存异动'", "NULL", "'12'", "'a''b'"};
        QTest::newRow("date") << "DATE" << QStringList{"'2024-03-15'", "NULL", "''", "20240315"} << "DATE"
                              << QStringList{"'2024-03-15'", "NULL"};
        QTest::newRow("date and time") << "DATETIME" << QStringList{"'2024-03-15 08:30:05'", "NULL", "'2024-03-15T08:30:05.250'"}
                                       << "TIMESTAMP" << QStringList{"'2024-03-15 08:30:05'", "NULL", "'2024-03-15 08:30:05.250'"};
        QTest::newRow("boolean") << "BOOLEAN" << QStringList{"1", "0", "NULL", "'true'"} << "BOOLEAN"
                                 << QStringList{"TRUE", "FALSE", "NULL"};
        QTest::newRow("blob") << "BLOB" << QStringList{"X'00FF41'", "X''", "NULL", "'text in a blob'"} << "BYTEA"
                              << QStringList{"'\\x00ff41'", "''", "NULL"};
    }
    void storedColumnsAsTheDriverGives()
    {
        QFETCH(QString, sqliteType);
        QFETCH(QStringList, sqliteValues);
        QFETCH(QString, pgType);
        QFETCH(QStringList, pgValues);
        test::TestDatabase t;
        const QStringList values = t.isPostgres() ? pgValues : sqliteValues;
        t->exec("CREATE TEMP TABLE cells (i INTEGER, v " + (t.isPostgres() ? pgType : sqliteType) + ")");
        for (int i = 0; i < values.size(); ++i)
            t->exec(QStringLiteral("INSERT INTO cells (i, v) VALUES (%1, %2)").arg(i).arg(values[i]));
        const QString sql = "SELECT i, v FROM cells ORDER BY i";
        QList<QVariant> expected;
        QList<bool> expectedNull;
        QSqlQuery q = t->exec(sql);
        while (q.next()) {
            expected << q.value(1);
            expectedNull << q.isNull(1);
        }
        q.finish();
        QCOMPARE(expected.size(), values.size());
        for (const int slice : {1, 0}) {
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, slice);
            for (int i = 0; i < values.size(); ++i) {
                QVERIFY(r->next());
                const QByteArray row = values[i].toUtf8();
                const QVariant got = r->value(1);
                QCOMPARE(got.metaType().id(), expected[i].metaType().id());
                QVERIFY2(r->isNull(1) == expectedNull[i], row.constData());
                QVERIFY2(got.isNull() == expected[i].isNull(), row.constData());
                QVERIFY2(got == expected[i], row.constData());
                QByteArrayView bytes;
                const bool asBytes = r->utf8Text(1, bytes);
                if (asBytes) {
                    QCOMPARE(expected[i].metaType().id(), QMetaType::QString);
                    QVERIFY(!expected[i].toString().isNull());
                    QCOMPARE(QString::fromUtf8(bytes), expected[i].toString());
                }
                // A reader of slices offers every text cell as its bytes
                // (a declared text column on PostgreSQL; a value stored as
                // text on SQLite).
                if (slice > 0 && !expectedNull[i] && expected[i].metaType().id() == QMetaType::QString &&
                    (!t.isPostgres() || pgType == QLatin1String("TEXT")))
                    QVERIFY2(asBytes, row.constData());
            }
            QVERIFY(!r->next());
            QVERIFY(!r->isOpen());
        }
        // No row at all.
        std::unique_ptr<db::RowReader> none = t->openReader("SELECT i, v FROM cells WHERE i < 0", {}, 1);
        QCOMPARE(none->fieldNames().size(), 2);
        QVERIFY(!none->next());
        QVERIFY(!none->isOpen());
        QVERIFY(!none->next());
    }

    // Floating numbers of every shape come as the very same double the
    // driver makes of them: few and many decimals, fifteen and more
    // significant digits, leading zeros, negative zero, exponents.
    void floatingNumbersBitForBit()
    {
        test::TestDatabase t;
        QStringList values = {"0",
                              "-0",
                              "0.1",
                              "-0.07",
                              "123456789012345",
                              "1234567890123456",
                              "0.000001234",
                              "3.14159265358979",
                              "2.718281828459045",
                              "1e22",
                              "1e-7",
                              "12345.6789",
                              "99999999.99",
                              "0.3",
                              "100",
                              "-1234.5"};
        for (int n = 1; n < 150; ++n)  // amounts of two and four decimals, quotients
            values << QString::number(n * 37.13, 'f', 2) << QString::number(n / 7.0, 'f', 4)
                   << QString::number(n / 3.0, 'g', 17);
        QStringList parts;
        for (int i = 0; i < values.size(); ++i)
            parts << QStringLiteral("SELECT %1 AS i, CAST('%2' AS %3) AS v")
                         .arg(i)
                         .arg(values[i], t.isPostgres() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"));
        const QString sql = parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY i");
        std::vector<quint64> expected;
        QSqlQuery q = t->exec(sql);
        while (q.next()) {
            const double d = q.value(1).toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            expected.push_back(bits);
        }
        q.finish();
        QCOMPARE(expected.size(), static_cast<size_t>(values.size()));
        std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, 100);
        size_t i = 0;
        while (r->next()) {
            const QVariant v = r->value(1);
            QCOMPARE(v.metaType().id(), QMetaType::Double);
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            QVERIFY2(bits == expected[i], qPrintable(values[static_cast<qsizetype>(i)]));
            ++i;
        }
        QCOMPARE(i, expected.size());
    }

    // Every row once and in order, whatever the slice; bound values by
    // name (one name used twice), a cast and a colon inside a text stay
    // as they are. The reader's own transaction ends with the last row.
    void everyRowOnceInSlices_data()
    {
        QTest::addColumn<int>("slice");
        QTest::addColumn<bool>("ahead");  // read ahead by the reader's thread
        QTest::newRow("one row a slice") << 1 << false;
        QTest::newRow("seven") << 7 << false;
        QTest::newRow("exactly the rows") << 250 << false;
        QTest::newRow("more than the rows") << 1000 << false;
        QTest::newRow("read at once") << 0 << false;
        QTest::newRow("one row a slice, read ahead") << 1 << true;
        QTest::newRow("seven, read ahead") << 7 << true;
    }
    void everyRowOnceInSlices()
    {
        QFETCH(int, slice);
        QFETCH(bool, ahead);
        test::TestDatabase t;
        const QString cast = t.isPostgres() ? QStringLiteral("CAST(:lo AS INTEGER)::integer") : QStringLiteral(":lo");
        const QString sql = "SELECT n, half, ':not a name' AS t, :tag AS tag FROM (" + series(t, 300) +
                            ") x WHERE n > " + cast + " AND n <= :lo + 250 ORDER BY n";
        std::unique_ptr<db::RowReader> r = t->openReader(sql, {{"lo", 50}, {":tag", QStringLiteral("甲")}}, slice);
        if (ahead)
            r->readAhead();
        QCOMPARE(r->columnCount(), 4);
        QCOMPARE(t->inTransaction(), slice > 0 && t.isPostgres());
        int expected = 51;
        while (r->next()) {
            QCOMPARE(r->value(0).toInt(), expected);
            QCOMPARE(r->value(1).toDouble(), expected * 1.5);
            QCOMPARE(r->value(2).toString(), QStringLiteral(":not a name"));
            QCOMPARE(r->value(3).toString(), QStringLiteral("甲"));
            ++expected;
        }
        QCOMPARE(expected, 301);
        QCOMPARE(r->rowsRead(), 250);
        QVERIFY(!r->isOpen());
        QVERIFY(!r->next());
        QVERIFY(!t->inTransaction());
        if (t.isPostgres())
            QCOMPARE(openCursors(t.db()), 0);
        // An empty result: its columns, no row.
        std::unique_ptr<db::RowReader> none = t->openReader(sql, {{"lo", 1000}, {"tag", QVariant()}}, slice);
        if (ahead)
            none->readAhead();
        QCOMPARE(none->columnCount(), 4);
        QVERIFY(!none->next());
        QVERIFY(!none->isOpen());
    }

    // Slices larger than the connection's socket holds (wide rows), read
    // while the next slice comes in: every row once and in order, and a
    // result left in the middle of a slice, with the next one partly taken
    // off the connection, leaves nothing behind: no cursor, no transaction,
    // the connection free for the next statement.
    void wideSlicesReadWhileTheNextComes_data()
    {
        QTest::addColumn<int>("slice");
        QTest::addColumn<int>("leaveAt");  // 0: read to the end
        QTest::newRow("to the end") << 2000 << 0;
        QTest::newRow("left in the middle of a slice") << 2000 << 3100;
        QTest::newRow("left just before the end") << 1000 << 11990;
    }
    void wideSlicesReadWhileTheNextComes()
    {
        QFETCH(int, slice);
        QFETCH(int, leaveAt);
        test::TestDatabase t;
        const int rows = 12000;
        const QString pad =
            t.isPostgres() ? QStringLiteral("repeat('库', 150)") : QStringLiteral("printf('%.150c', '库')");
        const QString sql = "SELECT n, " + pad + " AS pad FROM (" + series(t, rows) + ") x ORDER BY n";
        const QString expectedPad =
            t.isPostgres() ? QString(150, QChar(0x5E93)) : t->scalar("SELECT " + pad).toString();
        std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, slice);
        int n = 0;
        while ((leaveAt == 0 || n < leaveAt) && r->next()) {
            ++n;
            QCOMPARE(r->value(0).toInt(), n);
            if (n % 997 == 0)
                QCOMPARE(r->value(1).toString(), expectedPad);
        }
        QCOMPARE(n, leaveAt == 0 ? rows : leaveAt);
        r->close();
        QVERIFY(!r->isOpen());
        QVERIFY(!r->next());
        QVERIFY(!t->inTransaction());
        QCOMPARE(t->scalar("SELECT 5").toInt(), 5);
        if (t.isPostgres())
            QCOMPARE(openCursors(t.db()), 0);
    }

    // A result left after a few rows of a long one: closing leaves no
    // cursor and no transaction behind, the server has made only the rows
    // asked for (not the rest of the result), and the connection runs the
    // next statement. A slice asked for ahead that the server is still
    // working on is stopped there. Inside the caller's transaction only
    // the cursor goes; the transaction stays and keeps its work.
    void leftEarly()
    {
        test::TestDatabase t;
        if (t.isPostgres())
            createGate(t);
        // Five million rows; on PostgreSQL each one made counts a call of
        // gate() (which never waits here).
        const QString sql = t.isPostgres() ? "SELECT n, half, gate(n, 1000000000) AS g FROM (" + series(t, 5'000'000) + ") x"
                                           : "SELECT n, half FROM (" + series(t, 5'000'000) + ") x";
        for (const bool dropInstead : {false, true}) {
            const qint64 callsBefore = t.isPostgres() ? gateCalls(t.db()) : 0;
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, 50);
            for (int i = 1; i <= 60; ++i) {
                QVERIFY(r->next());
                QCOMPARE(r->value(0).toInt(), i);
            }
            if (dropInstead)
                r.reset();
            else
                r->close();
            QVERIFY(!t->inTransaction());
            QCOMPARE(t->scalar("SELECT 5").toInt(), 5);
            if (t.isPostgres()) {
                QCOMPARE(openCursors(t.db()), 0);
                // The rows read and a slice or two asked for ahead, no more.
                const qint64 made = gateCalls(t.db()) - callsBefore;
                QVERIFY2(made >= 60 && made < 10'000, qPrintable(QString::number(made)));
            }
        }
        if (t.isPostgres()) {
            // The slice asked for ahead cannot end: its last row (200) waits
            // for the gate, which the test holds. (Rows 101 to 150 come after
            // the plan for all rows, asked for with the second slice.)
            // Leaving the result stops the statement on the server while the
            // lock is still held.
            const QString slow = "SELECT n, CASE WHEN n >= 200 THEN gate(n, 0) ELSE 0 END AS z FROM (" +
                                 series(t, 1000) + ") x";
            std::unique_ptr<db::Database> watch = t.connectAgain();
            const QVariant pid = t->scalar("SELECT pg_backend_pid()");
            test::AdvisoryLock gateShut(t, kGateKey);
            QVERIFY2(gateShut.isHeld(), qPrintable(gateShut.error()));
            std::unique_ptr<db::RowReader> r = t->openReader(slow, {}, 50);
            for (int i = 1; i <= 110; ++i)
                QVERIFY(r->next());
            QVERIFY(test::waitUntilWaitingForLock(*watch, pid));
            r->close();
            // Had closing waited for the slice, the lock would have been let
            // go by the net.
            QVERIFY(!gateShut.letGoByItself());
            QCOMPARE(stateOf(*watch, pid), QStringLiteral("idle"));
            QVERIFY(!t->inTransaction());
            QCOMPARE(t->scalar("SELECT 5").toInt(), 5);
            gateShut.release();
            QVERIFY(!gateShut.letGoByItself());
        }
        // In the caller's transaction.
        db::Transaction tr(t.db());
        t->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W07', '七号')");
        {
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, 10);
            QVERIFY(r->next());
            QVERIFY(t->inTransaction());
        }
        QVERIFY(t->inTransaction());
        if (t.isPostgres())
            QCOMPARE(openCursors(t.db()), 0);
        tr.commit();
        QCOMPARE(t.connectAgain()->scalar("SELECT WarehouseName FROM WarehouseTable WHERE WarehouseNo = 'W07'").toString(),
                 QStringLiteral("七号"));
    }

    // A reader started in the background returns before its first row:
    // the rows are then those of a reader opened the usual way; a failure
    // of the statement comes from waitRow(); closing it before its first
    // row stops the statement (PostgreSQL: waiting at the gate; SQLite: a
    // sort without end) and leaves the connection ready for the next.
    void startedReaderReturnsBeforeItsFirstRow()
    {
        test::TestDatabase t;
        const QString sql = "SELECT * FROM (" + series(t, 500) + ") x ORDER BY n DESC";
        QList<QVariantList> expected;
        {
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, 50);
            while (r->next())
                expected << QVariantList{r->value(0), r->value(1)};
        }
        QCOMPARE(expected.size(), 500);
        {
            std::unique_ptr<db::RowReader> r = t->startReader(sql, {}, 50);
            QVERIFY(r->waitRow(-1));
            QCOMPARE(r->fieldNames().size(), 2);
            QList<QVariantList> got;
            while (r->next())
                got << QVariantList{r->value(0), r->value(1)};
            QCOMPARE(got, expected);
            QVERIFY(!r->isOpen());
        }
        if (t.isPostgres()) {
            std::unique_ptr<db::RowReader> r =
                t->startReader("SELECT 10 / (n - 300) FROM generate_series(1, 500) n ORDER BY 1", {}, 50);
            bool refused = false;
            try {
                r->waitRow(-1);
            } catch (const db::DbError &e) {
                refused = e.code() == QLatin1String("22012");
            }
            QVERIFY(refused);
            QVERIFY(!r->isOpen());
            QCOMPARE(t->scalar("SELECT 5").toInt(), 5);
        }
        std::unique_ptr<db::Database> watch = t.connectAgain();
        QVariant pid;
        std::unique_ptr<test::AdvisoryLock> gateShut;
        QString stuck;
        if (t.isPostgres()) {
            createGate(t);
            pid = t->scalar("SELECT pg_backend_pid()");
            gateShut = std::make_unique<test::AdvisoryLock>(t, kGateKey);
            QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
            stuck = "SELECT gate(n, 0) AS n FROM generate_series(1, 1000) n ORDER BY 1 DESC";
        } else {
            stuck = "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s) SELECT n FROM s ORDER BY n DESC";
        }
        for (const bool dropInstead : {false, true}) {
            std::unique_ptr<db::RowReader> r = t->startReader(stuck, {}, 50);
            QVERIFY(r->isOpen());
            if (t.isPostgres()) {
                QVERIFY(test::waitUntilWaitingForLock(*watch, pid));
                QVERIFY(!r->waitRow(0));
            } else {
                QVERIFY(!r->waitRow(1'000'000));
            }
            if (dropInstead)
                r.reset();
            else
                r->close();
            if (t.isPostgres()) {
                QVERIFY(!gateShut->letGoByItself());
                QCOMPARE(stateOf(*watch, pid), QStringLiteral("idle"));
                QCOMPARE(openCursors(t.db()), 0);
            }
            QVERIFY(!t->inTransaction());
            QCOMPARE(t->scalar("SELECT 5").toInt(), 5);
        }
    }

    // Past its first slice a long result may come from the statement
    // planned for all its rows: the rows are the bare statement's, each as
    // often, with the same values to the bit, in an order the statement
    // allows (the sort keys in the same sequence). A statement whose rows
    // depend on its plan, or of a few slices only, goes on through the
    // cursor, with the same rows.
    void restReadByTheWholePlan_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("keyColumns");  // leading columns that are the order's keys (0: no order)
        QTest::addColumn<bool>("switches");
        QTest::newRow("ordered, ties and NULLs") << "SELECT K, No, Tag, Amount FROM RrMoves ORDER BY K" << 1 << true;
        QTest::newRow("descending, NULLs first")
            << "SELECT K, No, Tag, Amount FROM RrMoves ORDER BY K DESC NULLS FIRST" << 1 << true;
        QTest::newRow("ordered by a text") << "SELECT Tag, K, No, Amount FROM RrMoves ORDER BY Tag, K" << 2 << true;
        QTest::newRow("bound value") << "SELECT K, No, Tag, Amount FROM RrMoves WHERE K >= :k ORDER BY K" << 1 << true;
        QTest::newRow("unordered join")
            << "SELECT a.No, a.Tag, b.Amount FROM RrMoves a JOIN RrMoves b ON b.No = a.No + 1" << 0 << true;
        QTest::newRow("few different values, many rows alike")
            << "SELECT K % 3 AS a, No % 4 AS b, Tag FROM RrMoves ORDER BY K % 3" << 1 << true;
        QTest::newRow("rows alike in all but a few columns")
            << "SELECT K, No % 2 AS b, No % 3 AS c FROM RrMoves ORDER BY K DESC NULLS FIRST" << 1 << true;
        QTest::newRow("short") << "SELECT K, No, Tag, Amount FROM RrMoves WHERE K < 40 ORDER BY K" << 1 << false;
        QTest::newRow("grouped") << "SELECT K, count(*) AS c, min(No) AS m FROM RrMoves GROUP BY K ORDER BY K" << 1
                                 << false;
        QTest::newRow("limited") << "SELECT No, K, Tag FROM RrMoves ORDER BY No, K, Tag LIMIT 3000" << 1 << false;
        QTest::newRow("numbered by a window")
            << "SELECT No, row_number() OVER (ORDER BY No, K, Tag, Amount) AS r FROM RrMoves ORDER BY r" << 0 << false;
        QTest::newRow("distinct") << "SELECT DISTINCT Tag, K FROM RrMoves ORDER BY K, Tag" << 0 << false;
        QTest::newRow("volatile function")
            << "SELECT K, No FROM RrMoves WHERE random() IS NOT NULL ORDER BY K" << 1 << false;
    }
    void restReadByTheWholePlan()
    {
        QFETCH(QString, sql);
        QFETCH(int, keyColumns);
        QFETCH(bool, switches);
        test::TestDatabase t;
        fillMoves(t);
        const db::Params params = sql.contains(":k") ? db::Params{{"k", 40}} : db::Params{};
        const QList<QVariantList> bare = bareRows(t.db(), sql, params);
        QVERIFY(bare.size() > 200);
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const QVariant pid = t.isPostgres() ? reading->scalar("SELECT pg_backend_pid()") : QVariant();
        std::unique_ptr<db::RowReader> r = reading->openReader(sql, params, 25);
        QList<QVariantList> rows;
        while (r->next()) {
            QVariantList row;
            for (int c = 0; c < r->columnCount(); ++c)
                row << r->value(c);
            rows << row;
            if (rows.size() == 200 && t.isPostgres()) {
                const QString last = lastStatementOf(t.db(), pid);
                QCOMPARE(!last.startsWith("FETCH"), switches);
            }
        }
        QVERIFY(!reading->inTransaction());
        QCOMPARE(rows.size(), bare.size());
        QStringList got, expected;
        for (int i = 0; i < rows.size(); ++i) {
            got << rowKey(rows[i]);
            expected << rowKey(bare[i]);
            if (keyColumns > 0)
                QCOMPARE(rowKey(rows[i].mid(0, keyColumns)), rowKey(bare[i].mid(0, keyColumns)));
        }
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // A reader started in the background whose cursor is refused, or left
    // while its declaration still waits (for a table another session holds
    // locked): the failure comes from waitRow() as a DbError, or the
    // declaration is stopped on the server; either way the connection is
    // free, with no transaction and no cursor left, and runs the next
    // statement.
    void startedReaderAtItsDeclaration_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused") << "refused";
        QTest::newRow("closed while held") << "close";
        QTest::newRow("dropped while held") << "drop";
    }
    void startedReaderAtItsDeclaration()
    {
        QFETCH(QString, how);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an embedded database's statement is prepared when the reader starts");
        db::schema::applyScript(t.db(), "CREATE TABLE RrHeld (n $INT)");
        t->exec("INSERT INTO RrHeld (n) SELECT n FROM generate_series(1, 300) n");
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const QVariant pid = reading->scalar("SELECT pg_backend_pid()");
        if (how == QLatin1String("refused")) {
            std::unique_ptr<db::RowReader> r =
                reading->startReader("SELECT n FROM NoSuchTable WHERE n > :n", {{"n", 1}}, 50);
            QString code;
            try {
                r->waitRow(-1);
                r->next();
            } catch (const db::DbError &e) {
                code = e.code();
                QVERIFY(!e.isConnectionLost());
            }
            QCOMPARE(code, QStringLiteral("42P01"));
            QVERIFY(!r->isOpen());
        } else {
            std::unique_ptr<db::Database> holder = t.connectAgain();
            holder->begin();
            holder->exec("LOCK TABLE RrHeld IN ACCESS EXCLUSIVE MODE");
            std::unique_ptr<db::RowReader> r = reading->startReader("SELECT n FROM RrHeld ORDER BY n", {}, 50);
            QVERIFY(test::waitUntilWaitingForLock(t.db(), pid));
            QVERIFY(!r->waitRow(0));
            if (how == QLatin1String("drop"))
                r.reset();
            else
                r->close();
            QCOMPARE(stateOf(t.db(), pid), QStringLiteral("idle"));
            holder->rollback();
        }
        QVERIFY(!reading->inTransaction());
        QCOMPARE(openCursors(*reading), 0);
        QCOMPARE(reading->scalar("SELECT count(*) FROM RrHeld").toInt(), 300);
        // A reader after it opens and reads as any other.
        std::unique_ptr<db::RowReader> r = reading->startReader("SELECT n FROM RrHeld ORDER BY n", {}, 50);
        int n = 0;
        while (r->waitRow(-1) && r->next())
            QCOMPARE(r->value(0).toInt(), ++n);
        QCOMPARE(n, 300);
        QVERIFY(!reading->inTransaction());
    }

    // A reader's own transaction reads one snapshot (REPEATABLE READ) with
    // no compiling of expressions (jit off), opened the usual way or in
    // the background; a reader in the caller's transaction changes none of
    // the caller's settings.
    void ownTransactionSettings()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an embedded database's reader opens no transaction");
        const QString sql = "SELECT current_setting('transaction_isolation') AS i, current_setting('jit') AS j";
        const QString isolation = t->scalar("SHOW transaction_isolation").toString();
        const QString jit = t->scalar("SHOW jit").toString();
        for (const bool background : {false, true}) {
            std::unique_ptr<db::RowReader> r =
                background ? t->startReader(sql, {}, 10) : t->openReader(sql, {}, 10);
            QVERIFY(r->waitRow(-1));
            QVERIFY(r->next());
            QCOMPARE(r->value(0).toString(), QStringLiteral("repeatable read"));
            QCOMPARE(r->value(1).toString(), QStringLiteral("off"));
            QVERIFY(!r->next());
            QVERIFY(!t->inTransaction());
        }
        // The cursor is planned for its first rows with costs of its own;
        // its rows, and those of a long result's statement planned for all
        // its rows, run with the server's own: a value that reads them is
        // the same in every row, and every row comes once.
        const QString cost = t->scalar("SHOW random_page_cost").toString();
        for (const bool background : {false, true}) {
            const QString sql = "SELECT n, current_setting('random_page_cost') AS c FROM generate_series(1, 5000) n";
            std::unique_ptr<db::RowReader> r = background ? t->startReader(sql, {}, 25) : t->openReader(sql, {}, 25);
            QSet<int> seen;
            while (r->waitRow(-1) && r->next()) {
                QCOMPARE(r->value(1).toString(), cost);
                seen.insert(r->value(0).toInt());
            }
            QCOMPARE(r->rowsRead(), qint64(5000));
            QCOMPARE(seen.size(), 5000);
        }
        db::Transaction tr(t.db());
        t->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W08', '八号')");
        {
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, 10);
            QVERIFY(r->next());
            QCOMPARE(r->value(0).toString(), isolation);
            QCOMPARE(r->value(1).toString(), jit);
        }
        QVERIFY(t->inTransaction());
        tr.commit();
        QCOMPARE(t->scalar("SHOW transaction_isolation").toString(), isolation);
    }

    // A result that ends within two slices of the cursor is planned once
    // (its cursor's plan): the plan for all rows is asked for only after a
    // second full slice, and the statement itself only for a long result.
    // Every row comes once, whatever the result's length around the slices.
    void shortResultPlannedOnce_data()
    {
        QTest::addColumn<int>("rows");  // -1: the whole table
        QTest::addColumn<int>("plannings");
        QTest::newRow("less than a slice") << 24 << 1;
        QTest::newRow("exactly one slice") << 25 << 1;
        QTest::newRow("one row past a slice") << 26 << 1;
        QTest::newRow("exactly two slices") << 50 << 2;
        QTest::newRow("a few slices") << 120 << 2;
        QTest::newRow("long") << -1 << 3;
    }
    void shortResultPlannedOnce()
    {
        QFETCH(int, rows);
        QFETCH(int, plannings);
        test::TestDatabase t;
        fillMoves(t);
        // The rows stored once (No over 300), each row by its own No.
        const QString sql = rows < 0 ? "SELECT No, K, Tag, planned(1) AS p FROM RrMoves ORDER BY K"
                                     : "SELECT No, K, Tag, planned(1) AS p FROM RrMoves WHERE No > 300 AND No <= :last "
                                       "ORDER BY No";
        const db::Params params = rows < 0 ? db::Params{} : db::Params{{"last", 300 + rows}};
        if (t.isPostgres())
            createPlannedCounter(t);
        const QString run = t.isPostgres() ? sql : QString(sql).replace("planned(1)", "1");
        const QList<QVariantList> bare = bareRows(t.db(), run, params);
        QCOMPARE(bare.size(), rows < 0 ? 4300 : rows);
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const qint64 before = t.isPostgres() ? plannedCalls(t.db()) : 0;
        std::unique_ptr<db::RowReader> r = reading->openReader(run, params, 25);
        QStringList got;
        while (r->next()) {
            QVariantList row;
            for (int c = 0; c < r->columnCount(); ++c)
                row << r->value(c);
            got << rowKey(row);
        }
        QVERIFY(!r->isOpen());
        QVERIFY(!reading->inTransaction());
        if (t.isPostgres())
            QCOMPARE(plannedCalls(t.db()) - before, qint64(plannings));
        QStringList expected;
        for (const QVariantList &row : bare)
            expected << rowKey(row);
        if (rows < 0) {
            got.sort();
            expected.sort();
        }
        QCOMPARE(got, expected);
    }

    // Rows written by others while the first slice is read (rows added,
    // removed and changed, committed before the rest is asked for): the
    // whole result is still the one of the moment the reader opened.
    void theRestSeesTheFirstSlicesMoment()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database's reader is one statement");
        fillMoves(t);
        const QString sql = "SELECT K, No, Tag, Amount FROM RrMoves ORDER BY K";
        const QList<QVariantList> bare = bareRows(t.db(), sql);
        std::unique_ptr<db::Database> reading = t.connectAgain();
        std::unique_ptr<db::RowReader> r = reading->openReader(sql, {}, 25);
        QStringList got;
        auto take = [&] {
            QVariantList row;
            for (int c = 0; c < r->columnCount(); ++c)
                row << r->value(c);
            got << rowKey(row);
        };
        for (int i = 0; i < 25; ++i) {
            QVERIFY(r->next());
            take();
        }
        t->exec("INSERT INTO RrMoves (No, K, Tag, Amount) VALUES (9001, 1, 'new', 1.5)");
        t->exec("DELETE FROM RrMoves WHERE No BETWEEN 1000 AND 1100");
        t->exec("UPDATE RrMoves SET Tag = 'changed' WHERE No BETWEEN 2000 AND 2100");
        while (r->next())
            take();
        QStringList expected;
        for (const QVariantList &row : bare)
            expected << rowKey(row);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // The next row of the statement read past the cursor's slices is not
    // there while the server cannot make it: waitRow() says so without
    // holding the caller, and the rows come all the same once it can. The
    // statement stops at its first call of gate(), whose lock the test
    // takes once the two slices read from the cursor have come.
    void rowNotThereYetIsSaid()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an embedded database's rows are always at hand");
        fillMoves(t);
        createGate(t);
        const QString sql = "SELECT K, No, Tag, gate(No, 0) AS g FROM RrMoves ORDER BY K";
        const QList<QVariantList> bare = bareRows(t.db(), sql);
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const QVariant pid = reading->scalar("SELECT pg_backend_pid()");
        std::unique_ptr<db::RowReader> r = reading->openReader(sql, {}, 25);
        QList<QVariantList> rows;
        auto take = [&] {
            QVariantList row;
            for (int c = 0; c < r->columnCount(); ++c)
                row << r->value(c);
            rows << row;
        };
        // The second slice is taken with the 26th row.
        for (int i = 0; i < 26; ++i) {
            QVERIFY(r->next());
            take();
        }
        test::AdvisoryLock gateShut(t, kGateKey);
        QVERIFY2(gateShut.isHeld(), qPrintable(gateShut.error()));
        for (int i = 26; i < 50; ++i) {
            QVERIFY(r->next());
            take();
        }
        // Asked for its next row now and then, the reader takes the plan for
        // all rows as it comes and sends the statement, which then waits for
        // the lock; no row is there meanwhile.
        bool rowSaidThere = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                rowSaidThere = rowSaidThere || r->waitRow(1'000'000);
                return stateOf(t.db(), pid) == QLatin1String("active Lock/advisory");
            },
            test::kWorkWaitMs));
        QVERIFY(!rowSaidThere);
        // The reader switched: its session runs the statement itself.
        QVERIFY(!lastStatementOf(t.db(), pid).startsWith("FETCH"));
        QVERIFY(!r->waitRow(0));
        QVERIFY(!r->waitRow(0));
        QVERIFY(r->isOpen());
        QCOMPARE(r->rowsRead(), qint64(50));
        gateShut.release();
        QVERIFY(!gateShut.letGoByItself());
        while (r->waitRow(-1) && r->next())
            take();
        QVERIFY(!r->isOpen());
        QVERIFY(!reading->inTransaction());
        QCOMPARE(rows.size(), bare.size());
        QStringList got, expected;
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rowKey(rows[i].mid(0, 1)), rowKey(bare[i].mid(0, 1)));
            got << rowKey(rows[i]);
            expected << rowKey(bare[i]);
        }
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // A result read past its first slice and left, before the plan for
    // all its rows came, while the statement runs, or in the middle of its
    // rows: the server stops the statement, and the connection is free
    // with no transaction left. On PostgreSQL the statement cannot end
    // while the test holds the gate (its calls of gate() wait after the
    // first 10,000 rows): what closing leaves running is stopped, not read
    // to its end.
    void leftAroundTheSwitch_data()
    {
        QTest::addColumn<int>("leaveAt");
        QTest::addColumn<bool>("waitFirst");  // the statement's first row asked for before leaving
        QTest::newRow("in the first slice") << 10 << false;
        QTest::newRow("at its end, the next slice asked for") << 25 << false;
        QTest::newRow("in the second slice, the plan asked for") << 26 << false;
        QTest::newRow("at its end") << 50 << false;
        QTest::newRow("the statement just sent") << 51 << false;
        QTest::newRow("in the statement's rows") << 5000 << true;
    }
    void leftAroundTheSwitch()
    {
        QFETCH(int, leaveAt);
        QFETCH(bool, waitFirst);
        test::TestDatabase t;
        fillMoves(t);
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const QVariant pid = t.isPostgres() ? reading->scalar("SELECT pg_backend_pid()") : QVariant();
        std::unique_ptr<test::AdvisoryLock> gateShut;
        if (t.isPostgres()) {
            createGate(t);
            gateShut = std::make_unique<test::AdvisoryLock>(t, kGateKey);
            QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
        }
        // Eighteen million rows.
        const QString sql = t.isPostgres()
                                ? "SELECT a.No, a.Tag, b.No AS n2, gate(a.No, 10000) AS g FROM RrMoves a CROSS JOIN RrMoves b"
                                : "SELECT a.No, a.Tag, b.No AS n2 FROM RrMoves a CROSS JOIN RrMoves b";
        std::unique_ptr<db::RowReader> r = reading->openReader(sql, {}, 25);
        for (int i = 0; i < leaveAt; ++i)
            QVERIFY(r->next());
        if (waitFirst)
            QVERIFY(r->waitRow(-1));
        if (t.isPostgres() && leaveAt > 50)
            QVERIFY(!lastStatementOf(t.db(), pid).startsWith("FETCH"));
        r->close();
        QVERIFY(!r->isOpen());
        QVERIFY(!r->next());
        QVERIFY(!reading->inTransaction());
        if (t.isPostgres()) {
            // Had closing waited for the statement, the lock would have been
            // let go by the net.
            QVERIFY(!gateShut->letGoByItself());
            QCOMPARE(stateOf(t.db(), pid), QStringLiteral("idle"));
            QCOMPARE(openCursors(*reading), 0);
        }
        QCOMPARE(reading->scalar("SELECT 5").toInt(), 5);
        if (t.isPostgres()) {
            gateShut->release();
            QVERIFY(!gateShut->letGoByItself());
        }
    }

    // The connection breaks while the statement's rows come: next()
    // throws DbError::connectionLost, and the next statement runs on a
    // new connection.
    void connectionLostInTheWholeRead()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an embedded database has no connection to lose");
        fillMoves(t);
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const QVariant pid = reading->scalar("SELECT pg_backend_pid()");
        std::unique_ptr<db::RowReader> r =
            reading->openReader("SELECT a.No, a.Tag, b.No AS n2 FROM RrMoves a CROSS JOIN RrMoves b", {}, 25);
        for (int i = 0; i < 200; ++i)
            QVERIFY(r->next());
        QVERIFY(!lastStatementOf(t.db(), pid).startsWith("FETCH"));
        t->exec("SELECT pg_terminate_backend(:p)", {{"p", pid}});
        try {
            while (r->next()) {
            }
            QFAIL("no error");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY(!e.isOutcomeUnknown());
        }
        QVERIFY(!r->isOpen());
        QVERIFY(reading->isConnectionLost());
        QVERIFY(!reading->inTransaction());
        r.reset();
        QCOMPARE(reading->scalar("SELECT 3").toInt(), 3);
    }

    // A statement the database refuses is a DbError when the reader is
    // opened; one that fails in a later slice, from next(). Either way no
    // transaction is left open and the connection goes on.
    void failuresAreDbErrors()
    {
        test::TestDatabase t;
        try {
            t->openReader("SELECT * FROM NoSuchTable WHERE a = :a", {{"a", 1}}, 10);
            QFAIL("no error");
        } catch (const db::DbError &e) {
            QVERIFY(!e.message().isEmpty());
            QVERIFY(!e.isConnectionLost());
            if (t.isPostgres())
                QCOMPARE(e.code(), QStringLiteral("42P01"));
        }
        QVERIFY(!t->inTransaction());
        QCOMPARE(t->scalar("SELECT 1").toInt(), 1);
        // A row that fails: division by zero on PostgreSQL; on SQLite the
        // absolute value of the least 64-bit integer, which overflows.
        const QString failing =
            t.isPostgres() ? "SELECT 1 / (n - 150) AS q FROM (" + series(t, 300) + ") x"
                           : "SELECT abs(CASE WHEN n = 150 THEN -9223372036854775807 - 1 ELSE n END) AS q FROM (" +
                                 series(t, 300) + ") x";
        QString driverMessage;
        if (!t.isPostgres()) {
            QSqlQuery q = t->exec(failing);
            while (q.next()) {
            }
            driverMessage = db::driverErrorText(q.lastError());
            QVERIFY(!driverMessage.isEmpty());
        }
        // Read in the caller's thread and read ahead by the reader's: the
        // rows before the failing one, then the failure.
        for (const bool ahead : {false, true}) {
            std::unique_ptr<db::RowReader> r = t->openReader(failing, {}, 20);
            if (ahead)
                r->readAhead();
            int read = 0;
            try {
                while (r->next())
                    ++read;
                QFAIL("no error");
            } catch (const db::DbError &e) {
                if (t.isPostgres())
                    QCOMPARE(e.code(), QStringLiteral("22012"));
                else
                    QCOMPARE(e.message(), driverMessage);
                QVERIFY(!e.isConnectionLost());
            }
            QCOMPARE(read, t.isPostgres() ? 140 : 149);
            QVERIFY(!r->isOpen());
            QVERIFY(!r->next());
            QVERIFY(!t->inTransaction());
            QCOMPARE(t->scalar("SELECT 2").toInt(), 2);
        }
        // Left early while read ahead (the thread stopped wherever it is):
        // the connection runs the next statement.
        std::unique_ptr<db::RowReader> r = t->openReader("SELECT n FROM (" + series(t, 3000) + ") x ORDER BY n", {}, 20);
        r->readAhead();
        for (int i = 1; i <= 10; ++i) {
            QVERIFY(r->next());
            QCOMPARE(r->value(0).toInt(), i);
        }
        QVERIFY(r->waitRow(-1));
        r->close();
        QVERIFY(!r->isOpen());
        QVERIFY(!t->inTransaction());
        QCOMPARE(t->scalar("SELECT 3").toInt(), 3);
    }

    // The connection breaks while rows are read (its server session is
    // ended): next() throws DbError::connectionLost once the rows already
    // fetched are read, the connection is marked lost, and the next
    // statement runs on a new connection.
    void connectionLostWhileReading()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an embedded database has no connection to lose");
        std::unique_ptr<db::Database> reading = t.connectAgain();
        const QVariant pid = reading->scalar("SELECT pg_backend_pid()");
        std::unique_ptr<db::RowReader> r = reading->openReader("SELECT n FROM (" + series(t, 100000) + ") x", {}, 25);
        for (int i = 0; i < 30; ++i)
            QVERIFY(r->next());
        t->exec("SELECT pg_terminate_backend(:p)", {{"p", pid}});
        int read = 30;
        try {
            while (r->next())
                ++read;
            QFAIL("no error");
        } catch (const db::DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY(!e.isOutcomeUnknown());
        }
        QVERIFY(read <= 100);
        QVERIFY(!r->isOpen());
        QVERIFY(reading->isConnectionLost());
        QVERIFY(!reading->inTransaction());
        r.reset();
        // The next read reconnects by itself.
        QCOMPARE(reading->scalar("SELECT 3").toInt(), 3);
        std::unique_ptr<db::RowReader> again = reading->openReader("SELECT n FROM (" + series(t, 40) + ") x", {}, 25);
        int n = 0;
        while (again->next())
            ++n;
        QCOMPARE(n, 40);
    }
};

KELVO_TEST_GUILESS_MAIN(TestRowReader)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_rowreader.moc"
