// KELVO_DB_TEST
// A statement with values reaches PostgreSQL in one round trip (its values
// as parameters, never written into its text), and the caller's QSqlQuery
// reads what the Qt driver's own query of the same statement would: the
// same values of the same types, the same NULLs and record, the same
// failures. The driver itself is the oracle; the values written are
// compared with what was generated, digit for digit and byte for byte.
#include "db/database.h"
#include "stallrelay.h"
#include "testdb.h"

#include <QtTest>

#include <optional>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The columns of the table the values are written to, with the kinds of
// value that fit each.
enum class Kind { Text, Integer, Big, Amount, Real, Flag, Day, Clock, Moment, Bytes };
struct Column {
    const char *name;
    const char *type;
    Kind kind;
    int places = 0;  // Amount: the column's decimals
};
const QList<Column> &columnsOfTable()
{
    static const QList<Column> c{
        {"t", "TEXT", Kind::Text},         {"v", "VARCHAR(40)", Kind::Text},
        {"i", "INTEGER", Kind::Integer},   {"s", "SMALLINT", Kind::Integer},
        {"b", "BIGINT", Kind::Big},        {"n", "NUMERIC(19, 4)", Kind::Amount, 4},
        {"m", "NUMERIC(24, 2)", Kind::Amount, 2}, {"d", "DOUBLE PRECISION", Kind::Real},
        {"f", "BOOLEAN", Kind::Flag},      {"dt", "DATE", Kind::Day},
        {"tm", "TIME", Kind::Clock},       {"ts", "TIMESTAMP", Kind::Moment},
        {"by", "BYTEA", Kind::Bytes},
    };
    return c;
}

// A value generated for a column, with the text the server must hold for
// it (CAST(column AS TEXT); bytes in hexadecimal).
struct Generated {
    QVariant value;
    QString stored;
    bool null = false;
};

// NULL in each of the ways a caller gives one.
QVariant someNull(std::mt19937_64 &rng)
{
    switch (rng() % 7) {
    case 0:
        return QVariant();
    case 1:
        return QVariant(QMetaType::fromType<int>());
    case 2:
        return QVariant(QMetaType::fromType<double>());
    case 3:
        return QVariant(QString());
    case 4:
        return QVariant(QDate());
    case 5:
        return QVariant(QByteArray());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

// An amount as text (as Money binds it): up to 15 integer digits and the
// column's decimals, sometimes fewer decimals, sometimes negative.
Generated amount(std::mt19937_64 &rng, int places)
{
    const int whole = int(rng() % 16);
    QString digits;
    for (int i = 0; i < whole; ++i)
        digits += QChar('0' + int(rng() % 10));
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = "0";
    const int given = int(rng() % (places + 1));
    QString fraction;
    for (int i = 0; i < given; ++i)
        fraction += QChar('0' + int(rng() % 10));
    const bool negative = rng() % 3 == 0;
    const QString text = (negative ? "-" : "") + digits + (given ? "." + fraction : QString());
    // The server keeps the column's decimals; minus zero is zero.
    const QString full = fraction.leftJustified(places, '0');
    const bool zero = digits == "0" && !full.contains(QRegularExpression("[1-9]"));
    return {text, (negative && !zero ? "-" : "") + digits + "." + full};
}

QString someText(std::mt19937_64 &rng, int maxLength)
{
    static const QStringList pieces{"it's", "编号", "\"", "\\", ":k", "$1", "\n", "a", " ", "%", "?", "::", "--",
                                    "/*", "'", "进销存", "😀", "\t", "E'\\x'"};
    QString s = QStringLiteral("");  // empty, not NULL
    const int n = int(rng() % 6);
    for (int i = 0; i < n; ++i)
        s += pieces[int(rng() % pieces.size())];
    return s.left(maxLength);
}

Generated generate(std::mt19937_64 &rng, const Column &c)
{
    if (rng() % 6 == 0)
        return {someNull(rng), QString(), true};
    switch (c.kind) {
    case Kind::Text: {
        const QString s = someText(rng, 40);
        return {s, s};
    }
    case Kind::Integer: {
        const int v = int(std::int64_t(rng() % 60000) - 30000);
        return {v, QString::number(v)};
    }
    case Kind::Big: {
        const qint64 v = qint64(rng()) >> (rng() % 63);
        return {v, QString::number(v)};
    }
    case Kind::Amount:
        return amount(rng, c.places);
    case Kind::Real: {
        const double v = double(std::int64_t(rng() % 2000000000000ULL) - 1000000000000LL) /
                         double(std::int64_t(1) << (rng() % 40));
        return {v, QString()};  // compared as read (the server prints its own digits)
    }
    case Kind::Flag: {
        const bool v = rng() % 2;
        return {v, v ? "true" : "false"};
    }
    case Kind::Day: {
        const QDate v = QDate(1900, 1, 1).addDays(qint64(rng() % 80000));
        return {v, v.toString(Qt::ISODate)};
    }
    case Kind::Clock: {
        const QTime v = QTime(0, 0).addMSecs(int(rng() % 86400000));
        QString text = v.toString("HH:mm:ss");
        if (v.msec())
            text += v.toString(".zzz").replace(QRegularExpression("0+$"), "");
        return {v, text};
    }
    case Kind::Moment: {
        const QDateTime v(QDate(1990, 1, 1).addDays(qint64(rng() % 20000)), QTime(0, 0).addSecs(int(rng() % 86400)));
        return {v, v.toString("yyyy-MM-dd HH:mm:ss")};
    }
    case Kind::Bytes: {
        QByteArray v("");  // empty, not NULL
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i)
            v += char(rng() % 256);
        return {v, QString::fromLatin1(v.toHex())};
    }
    }
    return {};
}

QString columnList(const QString &prefix = {})
{
    QStringList names;
    for (const Column &c : columnsOfTable())
        names << prefix + QLatin1String(c.name);
    return names.join(", ");
}

// The same statement through the driver's own query.
QSqlQuery byDriver(db::Database &db, const QString &sql, const db::Params &params, bool &ok)
{
    QSqlQuery q(db.qdb());
    q.setForwardOnly(true);
    ok = q.prepare(sql);
    if (!ok)
        return q;
    for (const auto &p : params)
        q.bindValue(QLatin1Char(':') + p.first, p.second);
    ok = q.exec();
    return q;
}

QString described(const QVariant &v)
{
    return QStringLiteral("%1 %2%3").arg(QString::fromLatin1(v.typeName()), v.isNull() ? "NULL " : "", v.toString());
}

// The server's message without the lines that show where in the text it
// stood: those quote the text sent, which is the statement's own here and
// the driver's EXECUTE (with the values written into it) there.
QString withoutPlace(const QString &text)
{
    QStringList kept;
    bool caret = false;
    for (const QString &line : text.split('\n')) {
        if (line.startsWith("LINE ")) {
            caret = true;
            continue;
        }
        if (caret && line.trimmed() == "^") {
            caret = false;
            continue;
        }
        caret = false;
        kept << line;
    }
    return kept.join('\n');
}

}  // namespace

class TestOneStatement : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> fresh()
    {
        auto t = std::make_unique<test::TestDatabase>(false);
        QStringList columns;
        for (const Column &c : columnsOfTable())
            columns << QStringLiteral("%1 %2").arg(c.name, c.type);
        (*t)->exec(QStringLiteral("CREATE TABLE crossed (k INTEGER PRIMARY KEY, %1)").arg(columns.join(", ")));
        return t;
    }

private slots:
    // Generated rows of every type of column (NULL given every way), each
    // written through exec and through the driver, then read both ways.
    // What exec wrote is what was generated; it reads as the driver reads.
    void valuesCrossExactlyAndReadAsTheDriverReads()
    {
        if (!test::TestDatabase::postgresRequested())
            QSKIP("a PostgreSQL matter: SQLite's statements go through its driver");
        auto t = fresh();
        db::Database &db = t->db();
        const quint64 seed = QRandomGenerator::global()->generate64();
        std::mt19937_64 rng(seed);
        const auto &columns = columnsOfTable();
        const QString insert = QStringLiteral("INSERT INTO crossed (k, %1) VALUES (:k, %2)")
                                   .arg(columnList(), columnList(":"));
        constexpr int kRows = 150;
        QList<QList<Generated>> rows;
        {
            db::Transaction tr(db);
            for (int k = 0; k < kRows; ++k) {
                QList<Generated> row;
                db::Params params{{"k", k}};
                for (const Column &c : columns) {
                    row << generate(rng, c);
                    params.append({QLatin1String(c.name), row.last().value});
                }
                rows << row;
                QCOMPARE(db.exec(insert, params).numRowsAffected(), 1);
                params[0].second = k + 100000;
                bool ok = false;
                const QSqlQuery q = byDriver(db, insert, params, ok);
                QVERIFY2(ok, qPrintable(q.lastError().text()));
            }
            tr.commit();
        }
        QStringList asText;
        for (const Column &c : columns)
            asText << (c.kind == Kind::Bytes ? QStringLiteral("encode(%1, 'hex')") : QStringLiteral("CAST(%1 AS TEXT)"))
                          .arg(c.name);
        const QString readBack =
            QStringLiteral("SELECT %1, %2 FROM crossed WHERE k = :k").arg(columnList(), asText.join(", "));
        for (int k = 0; k < kRows; ++k) {
            QSqlQuery mine = db.exec(readBack, {{"k", k}});
            QVERIFY(mine.next());
            const QSqlRecord record = mine.record();
            QList<QVariant> read;
            for (int c = 0; c < 2 * columns.size(); ++c)
                read << mine.value(c);
            bool ok = false;
            QSqlQuery driver = byDriver(db, readBack, {{"k", k}}, ok);
            QVERIFY(ok && driver.next());
            const QSqlRecord driverRecord = driver.record();
            QCOMPARE(record.count(), driverRecord.count());
            for (int c = 0; c < columns.size(); ++c) {
                const Column &col = columns[c];
                const Generated &g = rows[k][c];
                const QString where = QStringLiteral("seed %1, row %2, column %3, value %4")
                                          .arg(seed).arg(k).arg(col.name, described(g.value));
                // Written exactly.
                const QVariant text = read[columns.size() + c];
                QVERIFY2(text.isNull() == g.null, qPrintable(where));
                if (!g.stored.isNull())
                    QVERIFY2(text.toString() == g.stored, qPrintable(where + " stored " + text.toString()));
                if (col.kind == Kind::Real && !g.null)
                    QVERIFY2(read[c].toDouble() == g.value.toDouble(), qPrintable(where));
                // Read as the driver reads: value, type, NULL, field.
                QVERIFY2(read[c] == driver.value(c) && read[c].metaType() == driver.value(c).metaType() &&
                             read[c].isNull() == driver.value(c).isNull() && mine.isNull(c) == driver.isNull(c),
                         qPrintable(where + " read " + described(read[c]) + ", driver " + described(driver.value(c))));
                const QSqlField f = record.field(c), d = driverRecord.field(c);
                QVERIFY2(f.name() == d.name() && f.metaType() == d.metaType() && f.length() == d.length() &&
                             f.precision() == d.precision() && f.typeID() == d.typeID() && f.tableName() == d.tableName(),
                         qPrintable(where));
            }
            QVERIFY(!mine.next());
        }
        // What the driver wrote is what exec wrote (the time of day of a
        // moment aside: the driver sends it as an instant, which the server
        // writes at its own time zone).
        QStringList same;
        for (const Column &c : columns)
            if (c.kind != Kind::Moment)
                same << QStringLiteral("a.%1 IS NOT DISTINCT FROM b.%1").arg(c.name);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM crossed a JOIN crossed b ON b.k = a.k + :d WHERE %1")
                               .arg(same.join(" AND ")),
                           {{"d", 100000}})
                     .toInt(),
                 kRows);
    }

    // Values of the edge: the largest amounts, a text that begins with a
    // byte-order mark or holds every character class, NUL in bytes, a name
    // used twice, a placeholder given no value (NULL), a value for no
    // placeholder (not sent), a colon in a string or a cast.
    void edgeValues()
    {
        if (!test::TestDatabase::postgresRequested())
            QSKIP("a PostgreSQL matter: SQLite's statements go through its driver");
        auto t = fresh();
        db::Database &db = t->db();
        QSqlQuery q = db.exec("SELECT CAST(:a AS NUMERIC(19, 4)), CAST(:b AS NUMERIC(24, 2)), CAST(:a AS TEXT), "
                              "CAST(:m AS TEXT), CAST(:bytes AS BYTEA), CAST(:gone AS INTEGER), ':a', CAST('1' AS INTEGER)::TEXT",
                              {{"a", "999999999999999.9999"},
                               {"b", "-9999999999999999999999.99"},
                               {"m", QChar(0xFEFF) + QStringLiteral("标记")},
                               {"bytes", QByteArray("\0\x01\xff'\\", 5)},
                               {"unused", 5}});
        QVERIFY(q.next());
        QCOMPARE(db.scalar("SELECT CAST(CAST(:a AS NUMERIC(19, 4)) AS TEXT)", {{"a", "999999999999999.9999"}}).toString(),
                 QStringLiteral("999999999999999.9999"));
        QCOMPARE(db.scalar("SELECT CAST(CAST(:b AS NUMERIC(24, 2)) AS TEXT)", {{"b", "-9999999999999999999999.99"}})
                     .toString(),
                 QStringLiteral("-9999999999999999999999.99"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("999999999999999.9999"));
        QCOMPARE(q.value(3).toString(), QChar(0xFEFF) + QStringLiteral("标记"));
        QCOMPARE(q.value(4).toByteArray(), QByteArray("\0\x01\xff'\\", 5));
        QVERIFY(q.isNull(5));
        QCOMPARE(q.value(5).metaType(), QMetaType::fromType<int>());
        QCOMPARE(q.value(6).toString(), QStringLiteral(":a"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("1"));
        QCOMPARE(q.size(), -1);
        // A name in two places of two types: each takes its own.
        db.exec("INSERT INTO crossed (k, n, d, t) VALUES (:k, :p, :p, :p)", {{"k", 3}, {"p", "12.3456"}});
        QCOMPARE(db.scalar("SELECT CAST(n AS TEXT) || ' ' || CAST(d AS TEXT) || ' ' || t FROM crossed WHERE k = :k",
                           {{"k", 3}})
                     .toString(),
                 QStringLiteral("12.3456 12.3456 12.3456"));
        QVERIFY(q.isSelect());
        // A write: rows affected, no record.
        QSqlQuery w = db.exec("UPDATE crossed SET t = :t WHERE k = :k", {{"t", "x"}, {"k", 1}});
        QCOMPARE(w.numRowsAffected(), 0);
        QVERIFY(!w.isSelect());
        QCOMPARE(w.record().count(), 0);
    }

    // A failing statement fails as through the driver: the server's
    // words (but for the lines that quote the text sent), its SQLSTATE, the
    // error's type; inside a transaction the transaction stays usable up to
    // its rollback.
    void failuresAsTheDriverGivesThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("unique key") << "INSERT INTO crossed (k, t) VALUES (:v, 'x')" << QVariant(7);
        QTest::newRow("not a number") << "INSERT INTO crossed (k, i) VALUES (8, :v)" << QVariant("1e3x");
        QTest::newRow("too many digits") << "INSERT INTO crossed (k, n) VALUES (8, :v)"
                                         << QVariant("1000000000000000.0000");
        QTest::newRow("division by zero") << "SELECT 1 / CAST(:v AS INTEGER)" << QVariant(0);
        QTest::newRow("no such column") << "SELECT nothing FROM crossed WHERE k = :v" << QVariant(1);
        QTest::newRow("syntax") << "SELECT FROM WHERE :v" << QVariant(1);
        QTest::newRow("too long") << "INSERT INTO crossed (k, v) VALUES (9, :v)" << QVariant(QString(41, 'x'));
        QTest::newRow("not null") << "INSERT INTO crossed (k) VALUES (:v)" << QVariant();
    }
    void failuresAsTheDriverGivesThem()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        if (!test::TestDatabase::postgresRequested())
            QSKIP("a PostgreSQL matter: SQLite's statements go through its driver");
        auto t = fresh();
        db::Database &db = t->db();
        db.exec("INSERT INTO crossed (k) VALUES (7)");
        bool ok = true;
        const QSqlQuery driver = byDriver(db, sql, {{"v", value}}, ok);
        QVERIFY(!ok);
        const QSqlError expected = driver.lastError();
        for (bool inTransaction : {false, true}) {
            std::optional<db::Transaction> tr;
            if (inTransaction)
                tr.emplace(db);
            try {
                db.exec(sql, {{"v", value}});
                QFAIL("it ran");
            } catch (const db::DbError &e) {
                QCOMPARE(e.code(), expected.nativeErrorCode());
                QVERIFY(!e.code().isEmpty());
                QCOMPARE(withoutPlace(e.message()), withoutPlace(db::driverErrorText(expected)));
                QVERIFY2(!e.message().contains("EXECUTE") && !e.message().contains("qpsql"), qPrintable(e.message()));
            }
            if (tr)
                tr->rollback();
            QCOMPARE(db.scalar("SELECT count(*) FROM crossed WHERE k = :k", {{"k", 7}}).toInt(), 1);
        }
    }

    // One round trip a statement with values, outside a transaction and in
    // one (where the BEGIN that waits goes first, in a round trip of its
    // own): the statement's text with $1, $2 as the server parses it, no
    // PREPARE, EXECUTE or DEALLOCATE.
    void oneRoundTrip()
    {
        if (!test::TestDatabase::postgresRequested())
            QSKIP("a PostgreSQL matter: SQLite's statements go through its driver");
        auto t = fresh();
        const db::ConnectionSettings s = t->settings();
        QString folder;
        int port = 0;
        db::Database::splitServer(s.server, folder, port);
        test::StallRelay relay(folder, port, s.database);
        QVERIFY(relay.isUp());
        auto db = db::Database::openPostgres(QStringLiteral("127.0.0.1"), relay.port(), s.database, s.user);
        db->exec("SELECT 1");
        relay.holdAt(0, test::StallRelay::AtCut::Drop);
        QCOMPARE(db->scalar("SELECT CAST(:a AS INTEGER) + :b::integer + CAST(:a AS INTEGER)", {{"a", 2}, {"b", 3}})
                     .toInt(),
                 7);
        QCOMPARE(relay.roundTrips(), 1);
        QCOMPARE(relay.statements(),
                 (QList<QStringList>{{"SELECT CAST($1 AS INTEGER) + $2::integer + CAST($3 AS INTEGER)"}}));
        relay.holdAt(0, test::StallRelay::AtCut::Drop);
        {
            db::Transaction tr(*db);
            db->exec("INSERT INTO crossed (k, t) VALUES (:k, :t)", {{"k", 1}, {"t", "one"}});
            db->exec("INSERT INTO crossed (k, t) VALUES (:k, :t)", {{"k", 2}, {"t", "two"}});
            QCOMPARE(relay.roundTrips(), 3);
            const QList<QStringList> trips = relay.statements();
            QCOMPARE(trips[1], QStringList{"INSERT INTO crossed (k, t) VALUES ($1, $2)"});
            QCOMPARE(trips[2], QStringList{"INSERT INTO crossed (k, t) VALUES ($1, $2)"});
            tr.commit();
        }
        for (const QStringList &trip : relay.statements())
            for (const QString &statement : trip)
                QVERIFY2(!statement.contains(QRegularExpression("^(PREPARE|EXECUTE|DEALLOCATE)")), qPrintable(statement));
        QCOMPARE(db->scalar("SELECT string_agg(t, ',' ORDER BY k) FROM crossed WHERE k < :k", {{"k", 3}}).toString(),
                 QStringLiteral("one,two"));
    }
};

KELVO_TEST_GUILESS_MAIN(TestOneStatement)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_onestatement.moc"
