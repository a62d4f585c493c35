// KELVO_DB_TEST
// A transaction that wrote commits only after a right check of the user it
// acts for, or as one of the few writes that need none; whether it wrote is
// the database's own evidence (PostgreSQL: the transaction number the
// server gave its first change and the rows it changed; SQLite: the
// connection's change counter and each statement's own read-only flag),
// never the words of its statements. Every way of writing below is tried
// without a check, on both engines: each is refused, and nothing of it
// stays. Refused, a test fails loudly (std::logic_error naming the
// statement); the program rolls the work back, tells its user in Chinese
// that it was not saved and logs the statement (never its values).
#include "core/rightcheck.h"
#include "db/database.h"
#include "db/prepared.h"
#include "db/procedures.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <functional>
#include <memory>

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
// have it (std::logic_error), and writes outside a transaction refused as
// on the program's connections; put back as the test program had them.
class CheckMode {
public:
    CheckMode(db::Database &db, bool loudly, bool autocommitRefused) : m_db(db)
    {
        db::Database::setWriteCheckFailsLoudly(loudly);
        db::Database::setAutocommitWritesAllowed(!autocommitRefused);
        m_db.setWorkingUser(m_db.workingUser());
    }
    ~CheckMode()
    {
        db::Database::setWriteCheckFailsLoudly(true);
        db::Database::setAutocommitWritesAllowed(true);
        m_db.setWorkingUser(m_db.workingUser());
    }

private:
    db::Database &m_db;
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
        {"PRAGMA assignment", SqliteOnly, true, [](db::Database &db, const QString &) { db.exec("PRAGMA user_version = 7"); },
         "PRAGMA user_version", ""},
        {"DO block", PgOnly, true,
         [](db::Database &db, const QString &n) {
             db.exec("DO $$BEGIN INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('" + n +
                     "', 'do'); END$$");
         },
         "", "DO $$BEGIN"},
        {"write in a released savepoint", Both, true,
         [](db::Database &db, const QString &n) {
             db.begin();
             db.exec(insertWarehouse(), {{"n", n}});
             db.commit();
         },
         "INSERT INTO WarehouseTable", "INSERT INTO WarehouseTable"},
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
        {"PRAGMA assignment outside a transaction", SqliteOnly, false,
         [](db::Database &db, const QString &) { db.exec("PRAGMA user_version = 7"); }, "PRAGMA user_version", ""},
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
        if (d.isSqlite())
            out << d.scalar("PRAGMA user_version").toString();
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
            const CheckMode mode(d, loudly, true);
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
        QVERIFY2(log.contains(named), qPrintable(log));
        if (QString::fromUtf8(w.namedSqlite).startsWith("INSERT"))
            QVERIFY2(!log.contains(n), qPrintable(log));
        // The connection works on as before: a checked write goes through.
        writeWithRight(d, "U1", "FrmX", Command::Add, [&] { d.exec(insertWarehouse(), {{"n", n + "ok"}}); });
        QCOMPARE(d.scalar("SELECT COUNT(*) FROM WarehouseTable WHERE WarehouseNo = :n", {{"n", n + "ok"}}).toInt(), 1);
    }

    // What is no write commits without a check: reads, and on PostgreSQL
    // row locks (they take a transaction number but change no row).
    void readsAndLocksNeedNoCheck()
    {
        db::Database &d = db();
        const CheckMode mode(d, true, true);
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
        const CheckMode mode(d, true, true);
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
