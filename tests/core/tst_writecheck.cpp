// KELVO_DB_TEST
// A transaction that wrote commits only after a right check of the user it
// acts for, or as one of the few writes that need none; whether it wrote is
// the database's own evidence (PostgreSQL: the transaction number the
// server gave its first change and the rows it changed, its savepoints'
// and the catalogs' included; SQLite: the connection's change counter and
// the schema's version), never the words of its statements. Every way of
// writing below is tried without a check, on both engines, as the program
// runs (no seed of the tests open): each is refused, and nothing of it
// stays. Refused, a test fails loudly (std::logic_error naming the
// statement); the program rolls the work back, tells its user in Chinese
// that it was not saved and logs the statement (never its values) under the
// code the text names. What only the layer may send (transaction control,
// session settings, attached files) is refused before it runs; a number
// drawn from a sequence is no write.
#include "core/rightcheck.h"
#include "db/database.h"
#include "db/prepared.h"
#include "db/procedures.h"
#include "db/rowreader.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

const QDate kDay(2026, 12, 15);

// The messages of the statement log while a test runs.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler g_previousHandler = nullptr;

void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "kelvo.db")
        loggedLines().append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The check as the program has it (a message for the user) or as tests
// have it (std::logic_error); put back as the test program had it. Writes
// outside a transaction are refused in both, as on the program's
// connections.
class CheckMode {
public:
    explicit CheckMode(bool loudly) { db::Database::setWriteCheckFailsLoudly(loudly); }
    ~CheckMode() { db::Database::setWriteCheckFailsLoudly(true); }
    CheckMode(const CheckMode &) = delete;
    CheckMode &operator=(const CheckMode &) = delete;
};

enum Engines { Both = 3, SqliteOnly = 1, PgOnly = 2 };

struct Way {
    const char *name;
    int engines;
    bool inTransaction;
    // The write itself; n makes each run's key its own.
    std::function<void(db::Database &, const QString &n)> write;
    // What the log names (SQLite, PostgreSQL).
    const char *namedSqlite;
    const char *namedPg;
};

QString insertWarehouse()
{
    return QStringLiteral("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES (:n, '仓')");
}

const QList<Way> &ways()
{
    static const QList<Way> list{
        {"insert", Both, true, [](db::Database &db, const QString &n) { db.exec(insertWarehouse(), {{"n", n}}); },
         "INSERT INTO WarehouseTable", "INSERT INTO WarehouseTable"},
        {"statement after a block comment", Both, true,
         [](db::Database &db, const QString &n) { db.exec("/* a note */ " + insertWarehouse(), {{"n", n}}); },
         "a note", "a note"},
        {"statement after a line comment", Both, true,
         [](db::Database &db, const QString &n) { db.exec("-- a note\n" + insertWarehouse(), {{"n", n}}); },
         "a note", "a note"},
        {"WITH before the insert", Both, true,
         [](db::Database &db, const QString &n) {
             db.exec("WITH w AS (SELECT :n AS no) INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) "
                     "SELECT no, '仓' FROM w",
                     {{"n", n}});
         },
         "WITH w AS", "WITH w AS"},
        {"kept statement", Both, true,
         [](db::Database &db, const QString &n) {
             db::Prepared &p = db.statement(insertWarehouse());
             p.bind("n", n).exec();
             p.finish();
         },
         "INSERT INTO WarehouseTable", "INSERT INTO WarehouseTable"},
        {"statement prepared before the transaction", Both, true, {}, "INSERT INTO WarehouseTable",
         "INSERT INTO WarehouseTable"},
        {"queued statement", PgOnly, true,
         [](db::Database &db, const QString &n) {
             db.queuePg(insertWarehouse(), {{"n", n}});
             db.sendPending();
         },
         "", "INSERT INTO WarehouseTable"},
        {"document number drawn", Both, true,
         [](db::Database &db, const QString &n) { db::proc::DrawNumber(db, "ZZ" + n, "ZZ", "2026", "12", "15", 9999); },
         "NumberTable", "kelvo_draw_number"},
        {"DDL", Both, true,
         [](db::Database &db, const QString &n) { db.exec("CREATE TABLE kelvo_probe_" + n + " (x INTEGER)"); },
         "CREATE TABLE kelvo_probe_", "CREATE TABLE kelvo_probe_"},
        {"a table made from a query", Both, true,
         [](db::Database &db, const QString &n) {
             db.exec(db.isPostgres() ? "SELECT 1 AS x INTO kelvo_probe_" + n
                                     : "CREATE TABLE kelvo_probe_" + n + " AS SELECT 1 AS x");
         },
         "kelvo_probe_", "kelvo_probe_"},
        {"write in a released savepoint", Both, true,
         [](db::Database &db, const QString &n) {
             db.begin();
             db.exec(insertWarehouse(), {{"n", n}});
             db.commit();
         },
         "INSERT INTO WarehouseTable", "INSERT INTO WarehouseTable"},
        {"grant in a released savepoint", PgOnly, true,
         [](db::Database &db, const QString &) {
             db.begin();
             db.exec("GRANT EXECUTE ON FUNCTION kelvo_draw_number(citext, citext, citext, citext, citext, integer) TO PUBLIC");
             db.commit();
         },
         "", "GRANT EXECUTE"},
        {"update through a kept statement in a released savepoint", Both, true,
         [](db::Database &db, const QString &n) {
             db.begin();
             db::Prepared &p = db.statement("UPDATE UserTable SET UserName = UserName WHERE UserNo = :n");
             p.bind("n", QString("U1")).exec();
             p.finish();
             db.commit();
             Q_UNUSED(n);
         },
         "UPDATE UserTable", "UPDATE UserTable"},
        {"sequence set", PgOnly, true,
         [](db::Database &db, const QString &) { db.exec("SELECT setval('itemmovepostnoseq', 900000)"); }, "",
         "setval"},
        {"sequence set outside a transaction", PgOnly, false,
         [](db::Database &db, const QString &) { db.exec("SELECT setval('itemmovepostnoseq', 900000)"); }, "",
         "setval"},
        // Refused at the latest before the next statement runs (the server
        // reports the change with the function's answer): the log names the
        // one refused.
        // (set_config of the setting written out is refused before it
        // runs: see layersOwnStatementsAreRefused; a function of the
        // database's that calls it is judged after it ran.)
        {"session turned writable by a function", PgOnly, false,
         [](db::Database &db, const QString &n) {
             test::seedExec(db, "CREATE OR REPLACE FUNCTION kelvo_probe_writable() RETURNS text LANGUAGE sql AS "
                                "$$SELECT set_config('default_transaction_read_only', 'off', false)$$");
             db.exec("SELECT kelvo_probe_writable()");
             db.exec(insertWarehouse(), {{"n", n}});
         },
         "", "kelvo_probe_writable"},
        {"outside a transaction", Both, false, [](db::Database &db, const QString &n) { db.exec(insertWarehouse(), {{"n", n}}); },
         "INSERT INTO WarehouseTable", "INSERT INTO WarehouseTable"},
        {"kept statement outside a transaction", Both, false,
         [](db::Database &db, const QString &n) {
             db::Prepared &p = db.statement(insertWarehouse());
             p.bind("n", n).exec();
             p.finish();
         },
         "INSERT INTO WarehouseTable", "INSERT INTO WarehouseTable"},
        {"DDL outside a transaction", Both, false,
         [](db::Database &db, const QString &n) { db.exec("CREATE TABLE kelvo_probe_" + n + " (x INTEGER)"); },
         "CREATE TABLE kelvo_probe_", "CREATE TABLE kelvo_probe_"},
    };
    return list;
}

class TestWriteCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_t;
    std::unique_ptr<test::TestUser> m_user;
    int m_run = 0;

    db::Database &db() { return m_t->db(); }

    // What any of the ways could have left behind.
    QString state()
    {
        db::Database &d = db();
        d.forgetSchemaCache();
        QStringList out;
        out << d.scalar("SELECT COUNT(*) FROM WarehouseTable").toString();
        out << d.scalar("SELECT COUNT(*) FROM NumberTable").toString();
        for (const QString &t : d.tableNames())
            if (t.startsWith("kelvo_probe", Qt::CaseInsensitive))
                out << t;
        if (d.isSqlite()) {
            out << d.scalar("PRAGMA user_version").toString();
        } else {
            out << d.scalar("SELECT CAST(proacl AS text) FROM pg_proc WHERE proname = 'kelvo_draw_number'").toString();
            out << d.scalar("SELECT last_value FROM itemmovepostnoseq").toString();
            out << d.scalar("SHOW default_transaction_read_only").toString();
        }
        out << d.scalar("SELECT UserName FROM UserTable WHERE UserNo = 'U1'").toString();
        return out.join('|');
    }

    QString nextKey() { return QStringLiteral("wkey%1").arg(++m_run); }

private slots:
    void initTestCase()
    {
        QVERIFY(db::Database::writeChecksRequired());
        QVERIFY(db::Database::writeCheckFailsLoudly());
        m_t = std::make_unique<test::TestDatabase>();
        m_user = std::make_unique<test::TestUser>(db(), "U1");
        m_user->grant("FrmX").logIn(kDay);
        g_previousHandler = qInstallMessageHandler(keepLogLine);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
        m_user.reset();
        m_t.reset();
    }

    void everyWayOfWritingIsRefused_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("loudly");
        const int engine = test::TestDatabase::postgresRequested() ? PgOnly : SqliteOnly;
        for (int i = 0; i < ways().size(); ++i) {
            if (!(ways()[i].engines & engine))
                continue;
            QTest::addRow("%s, as tests have it", ways()[i].name) << i << true;
            QTest::addRow("%s, as the program has it", ways()[i].name) << i << false;
        }
    }

    void everyWayOfWritingIsRefused()
    {
        QFETCH(int, way);
        QFETCH(bool, loudly);
        const Way &w = ways()[way];
        db::Database &d = db();
        const QString n = nextKey();
        const QString before = state();
        loggedLines().clear();
        QString refusal;
        bool logicError = false;
        {
            const CheckMode mode(loudly);
            try {
                if (!w.inTransaction) {
                    w.write(d, n);
                } else if (!w.write) {
                    // Prepared while no transaction is open, run inside one.
                    db::Prepared &p = d.statement(insertWarehouse());
                    db::Transaction tx(d);
                    p.bind("n", n).exec();
                    p.finish();
                    tx.commit();
                } else {
                    db::Transaction tx(d);
                    w.write(d, n);
                    tx.commit();
                }
            } catch (const std::logic_error &e) {
                logicError = true;
                refusal = QString::fromUtf8(e.what());
            } catch (const db::DbError &e) {
                refusal = e.message();
                QCOMPARE(e.code(), QString(db::Database::kUncheckedWriteCode));
            }
        }
        QVERIFY2(!refusal.isEmpty(), "the write was stored");
        QCOMPARE(logicError, loudly);
        if (!loudly)
            QCOMPARE(refusal, db::Database::uncheckedWriteText());
        QCOMPARE(d.inTransaction(), false);
        QCOMPARE(state(), before);
        // The log names the statement, not its values.
        const QString named = QString::fromUtf8(d.isPostgres() ? w.namedPg : w.namedSqlite);
        const QString log = loggedLines().join('\n');
        QVERIFY2(log.contains("without a right check"), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("[%1]").arg(db::Database::kUncheckedWriteCode)), qPrintable(log));
        QVERIFY2(log.contains(named), qPrintable(log));
        if (QString::fromUtf8(w.namedSqlite).startsWith("INSERT"))
            QVERIFY2(!log.contains(n), qPrintable(log));
        // The connection works on as before: a checked write goes through.
        writeWithRight(d, "U1", "FrmX", Command::Add, [&] { d.exec(insertWarehouse(), {{"n", n + "ok"}}); });
        QCOMPARE(d.scalar("SELECT COUNT(*) FROM WarehouseTable WHERE WarehouseNo = :n", {{"n", n + "ok"}}).toInt(), 1);
    }

    // What only the database layer sends: refused before it reaches the
    // engine, outside a transaction and inside one (which stays open, its
    // work undone by nothing), through every way a statement is given.
    void layersOwnStatementsAreRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("via");  // 0 exec, 1 kept statement, 2 queued, 3 reader
        const bool pg = test::TestDatabase::postgresRequested();
        struct Row {
            const char *name;
            int engines;
            const char *sql;
        };
        const QList<Row> rows{
            {"BEGIN", Both, "BEGIN"},
            {"BEGIN READ WRITE", PgOnly, "BEGIN READ WRITE"},
            {"BEGIN IMMEDIATE", SqliteOnly, "BEGIN IMMEDIATE"},
            {"START TRANSACTION", PgOnly, "START TRANSACTION READ WRITE"},
            {"COMMIT", Both, "COMMIT"},
            {"COMMIT after a comment", Both, "/* done */ COMMIT"},
            {"commit in lower case", Both, "  commit  "},
            {"END", Both, "END"},
            {"ROLLBACK", Both, "ROLLBACK"},
            {"ABORT", PgOnly, "ABORT"},
            {"SAVEPOINT", Both, "SAVEPOINT mine"},
            {"RELEASE", Both, "RELEASE SAVEPOINT mine"},
            {"ROLLBACK TO", Both, "ROLLBACK TO SAVEPOINT mine"},
            {"PREPARE TRANSACTION", PgOnly, "PREPARE TRANSACTION 'mine'"},
            {"session read-only default", PgOnly, "SET default_transaction_read_only TO off"},
            {"session characteristics", PgOnly, "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"},
            {"transaction read-only", PgOnly, "SET transaction_read_only = off"},
            {"local transaction read-only", PgOnly, "SET LOCAL transaction_read_only = off"},
            {"session read-only default, SESSION", PgOnly, "SET SESSION default_transaction_read_only = off"},
            {"session read-only default reset", PgOnly, "RESET default_transaction_read_only"},
            {"settings reset", PgOnly, "RESET ALL"},
            {"two statements", Both, "SELECT 1; COMMIT"},
            {"a statement after a string with a semicolon", Both, "SELECT ';'; BEGIN"},
            {"attach another file", SqliteOnly, "ATTACH DATABASE ':memory:' AS other"},
            {"attach in lower case", SqliteOnly, "attach ':memory:' as other"},
            {"detach", SqliteOnly, "DETACH DATABASE other"},
            {"PRAGMA assignment", SqliteOnly, "PRAGMA user_version = 7"},
            {"PRAGMA of a schema", SqliteOnly, "PRAGMA main.user_version = 7"},
            {"PRAGMA call that sets", SqliteOnly, "PRAGMA writable_schema(1)"},
            {"PRAGMA that turns checks off", SqliteOnly, "PRAGMA query_only = 0"},
            {"VACUUM", Both, "VACUUM"},
            {"DO block", PgOnly,
             "DO $$BEGIN INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('do', 'do'); END$$"},
            {"session read-only default by set_config", PgOnly,
             "SELECT set_config('default_transaction_read_only', 'off', false)"},
        };
        const int engine = pg ? PgOnly : SqliteOnly;
        for (const Row &r : rows) {
            if (!(r.engines & engine))
                continue;
            QTest::addRow("%s", r.name) << QString::fromUtf8(r.sql) << 0;
        }
        QTest::addRow("COMMIT, kept statement") << "COMMIT" << 1;
        QTest::addRow("SAVEPOINT, kept statement") << "SAVEPOINT mine" << 1;
        QTest::addRow("two statements, reader") << "SELECT 1; COMMIT" << 3;
        if (pg) {
            QTest::addRow("COMMIT, queued") << "COMMIT" << 2;
            QTest::addRow("session read-only default, queued") << "SET default_transaction_read_only TO off" << 2;
        }
    }
    void layersOwnStatementsAreRefused()
    {
        QFETCH(QString, sql);
        QFETCH(int, via);
        db::Database &d = db();
        const QString before = state();
        auto send = [&] {
            switch (via) {
            case 0:
                d.exec(sql);
                break;
            case 1:
                d.statement(sql).exec();
                break;
            case 2:
                d.queuePg(sql);
                d.sendPending();
                break;
            default:
                d.openReader(sql);
                break;
            }
        };
        for (const bool inside : {false, true}) {
            loggedLines().clear();
            std::optional<db::Transaction> tx;
            if (inside) {
                tx.emplace(d);
                d.scalar("SELECT COUNT(*) FROM WarehouseTable");
            }
            QString code;
            try {
                send();
            } catch (const db::DbError &e) {
                code = e.code();
                QCOMPARE(e.message(), db::Database::controlRefusedText());
            }
            QCOMPARE(code, QString(db::Database::kControlRefusedCode));
            QCOMPARE(d.inTransaction(), inside);
            const QString log = loggedLines().join('\n');
            QVERIFY2(log.contains(QStringLiteral("[%1]").arg(db::Database::kControlRefusedCode)), qPrintable(log));
            if (inside) {
                // The transaction the layer began is still the one open.
                d.exec(insertWarehouse(), {{"n", nextKey()}});
                tx->rollback();
            }
            QCOMPARE(d.inTransaction(), false);
        }
        QCOMPARE(state(), before);
        if (d.isSqlite())
            QCOMPARE(d.scalar("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'other'").toInt(), 0);
        else
            QCOMPARE(d.scalar("SHOW default_transaction_read_only").toString(), QString("on"));
        // The sequence the issue began with: the layer's own transaction
        // control sent as statements stores nothing.
        QVERIFY_THROWS_EXCEPTION(db::DbError, d.exec("BEGIN"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, d.exec(insertWarehouse(), {{"n", nextKey()}}));
        QVERIFY_THROWS_EXCEPTION(db::DbError, d.exec("COMMIT"));
        QCOMPARE(state(), before);
    }

    // A number drawn from a sequence changes no row: a transaction that
    // only draws needs no check, however many it draws (the server takes a
    // transaction number for every 32nd draw or so) and in whichever
    // transaction. The numbers drawn stay drawn.
    void aNumberDrawnIsNoWrite()
    {
        db::Database &d = db();
        if (!d.isPostgres())
            QSKIP("SQLite has no sequences");
        const CheckMode mode(true);
        qint64 last = 0;
        for (int i = 0; i < 70; ++i) {
            db::Transaction tx(d);
            const qint64 n = d.scalar("SELECT nextval('itemmovepostnoseq')").toLongLong();
            QVERIFY2(n > last, qPrintable(QString::number(i)));
            last = n;
            tx.commit();
        }
        db::Transaction tx(d);
        for (int i = 0; i < 40; ++i)
            d.exec("SELECT nextval('itemmovepostnoseq')");
        QVERIFY(!d.scalar("SELECT txid_current_if_assigned()").isNull());
        tx.commit();
        QCOMPARE(d.scalar("SELECT last_value FROM itemmovepostnoseq").toLongLong(), last + 40);
    }

    // A statement that changed no row wrote nothing, on either engine:
    // without a check it commits, and nothing changed. A row changed to the
    // value it had is a change.
    void aStatementThatChangedNoRowIsJudgedAlike_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::newRow("update of no row") << "UPDATE WarehouseTable SET WarehouseName = 'x' WHERE WarehouseNo = 'none'"
                                          << false;
        QTest::newRow("delete of no row") << "DELETE FROM WarehouseTable WHERE WarehouseNo = 'none'" << false;
        QTest::newRow("insert of no row") << "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) "
                                             "SELECT WarehouseNo, WarehouseName FROM WarehouseTable WHERE 1 = 0"
                                          << false;
        QTest::newRow("update to the same value") << "UPDATE UserTable SET UserName = UserName "
                                                     "WHERE UserNo = 'U1'"
                                                  << true;
    }
    void aStatementThatChangedNoRowIsJudgedAlike()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        db::Database &d = db();
        const CheckMode mode(true);
        const QString before = state();
        db::Transaction tx(d);
        d.exec(sql);
        if (refused)
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        else
            tx.commit();
        QCOMPARE(state(), before);
    }

    // A test program works as the program does for a logged-in user: a
    // write outside a transaction is refused (the test fails loudly) and
    // stores nothing, on a connection made from the test's too.
    void aTestThatWritesOutsideATransactionFails()
    {
        QVERIFY(!db::Database::autocommitWritesAllowed());
        db::Database &d = db();
        const QString before = state();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, d.exec(insertWarehouse(), {{"n", nextKey()}}));
        if (auto other = d.openAnother())
            QVERIFY_THROWS_EXCEPTION(std::logic_error, other->exec(insertWarehouse(), {{"n", nextKey()}}));
        QCOMPARE(state(), before);
        // A seed of the test's own goes in a transaction.
        test::seedExec(d, insertWarehouse(), {{"n", nextKey()}});
        QCOMPARE(d.scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(),
                 before.section('|', 0, 0).toInt() + 1);
    }

    // What is no write commits without a check: reads, and on PostgreSQL
    // row locks (they take a transaction number but change no row).
    void readsAndLocksNeedNoCheck()
    {
        db::Database &d = db();
        const CheckMode mode(true);
        {
            db::Transaction tx(d);
            d.scalar("SELECT COUNT(*) FROM WarehouseTable");
            tx.commit();
        }
        {
            db::Transaction tx(d);
            d.exec("SELECT WarehouseNo FROM WarehouseTable" + d.forUpdate());
            d.exec("SELECT SetUserNo FROM SetUserTable" + d.forKeyShare());
            tx.commit();
        }
        // Reads outside a transaction, on a connection that may not write there.
        QVERIFY(d.scalar("SELECT COUNT(*) FROM SetUserTable").toInt() > 0);
        if (d.isPostgres()) {
            // A transaction number taken and no row changed.
            db::Transaction tx(d);
            d.exec("SELECT SetUserNo FROM SetUserTable" + d.forUpdate());
            QVERIFY(!d.scalar("SELECT txid_current_if_assigned()").isNull());
            tx.commit();
        }
    }

    // An exemption holds for the one transaction it was made for.
    void anExemptionHoldsForOneTransaction()
    {
        db::Database &d = db();
        const CheckMode mode(true);
        const int before = d.scalar("SELECT COUNT(*) FROM WarehouseTable").toInt();
        {
            const db::Database::UncheckedWrites login(d, db::Database::NoRightNeeded::Login);
            {
                db::Transaction tx(d);
                d.exec(insertWarehouse(), {{"n", nextKey()}});
                tx.commit();
            }
            // The next transaction, while it still lives, has none.
            db::Transaction tx(d);
            d.exec(insertWarehouse(), {{"n", nextKey()}});
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        QCOMPARE(d.scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(), before + 1);
        // Made inside a transaction: that transaction.
        {
            db::Transaction tx(d);
            const db::Database::UncheckedWrites login(d, db::Database::NoRightNeeded::Login);
            d.exec(insertWarehouse(), {{"n", nextKey()}});
            tx.commit();
        }
        {
            db::Transaction tx(d);
            d.exec(insertWarehouse(), {{"n", nextKey()}});
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        // In a savepoint rolled back it goes with the savepoint.
        {
            db::Transaction tx(d);
            d.begin();
            const db::Database::UncheckedWrites login(d, db::Database::NoRightNeeded::Login);
            d.rollback();
            d.exec(insertWarehouse(), {{"n", nextKey()}});
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        QCOMPARE(d.scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(), before + 2);
    }

    // The views made again carry no exemption of their own: the command
    // that starts it (the schema upgrade) gives its authority.
    void viewsAreMadeUnderTheirCallersAuthority()
    {
        db::Database &d = db();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, db::schema::recreateViews(d));
        QVERIFY(!d.inTransaction());
        QVERIFY(!d.viewNames().isEmpty());
        const db::Database::UncheckedWrites upgrade(d, db::Database::NoRightNeeded::SchemaUpgrade);
        db::schema::recreateViews(d);
        QVERIFY(!d.viewNames().isEmpty());
    }
};

KELVO_TEST_GUILESS_MAIN(TestWriteCheck)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_writecheck.moc"
