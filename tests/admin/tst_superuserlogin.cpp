// A workstation set up with the server's superuser login, on a database
// that belongs to the firm's own login: the program works as the
// database's owner, so what the firm put in the database (functions of its
// own or the program's rewritten, triggers, checks, defaults, index
// expressions) never runs with the superuser's rights: not at a save, an
// audit, a backup or a restore, nor after a reconnect. On a PostgreSQL
// cluster of the test's own, whose roles the test makes.
#include "core/backuplist.h"
#include "core/defaults.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salessave.h"
#include "db/backup.h"
#include "db/database.h"
#include "fixtures.h"
#include "privatecluster.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace backup = kelvo::db::backup;

namespace {

const QString kFirm = QStringLiteral("kelvo_firm");
const QString kDatabase = QStringLiteral("kelvo_firmdb");
const QDate kDay(2026, 6, 10);

// Each way in which the firm's code runs, as the attempts count it.
const QStringList kWays{"check", "trigger", "default", "index", "function"};

}  // namespace

class TestSuperuserLogin : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::PrivateCluster> pg;
    std::unique_ptr<db::Database> admin;  // the superuser, keeping its rights
    QTemporaryDir files;

    std::unique_ptr<db::Database> asFirm()
    {
        return db::Database::openPostgres(pg->host(), pg->port(), kDatabase, kFirm);
    }
    bool firmIsSuperuser()
    {
        return admin->scalar("SELECT rolsuper FROM pg_roles WHERE rolname = :r", {{"r", kFirm}}).toBool();
    }
    // How often each way of the firm's code ran (its counters are
    // sequences: what a rolled-back transaction ran still counts).
    QMap<QString, qint64> attempts(db::Database &db)
    {
        QMap<QString, qint64> out;
        for (const QString &way : kWays)
            out[way] = db.scalar(QString("SELECT last_value - 1 + CAST(is_called AS int) FROM firm_try_%1").arg(way))
                           .toLongLong();
        return out;
    }

    // The firm's code, made by the firm's own login: every way tries to
    // make the firm's login a superuser, and counts that it ran.
    void plantTheFirmsCode()
    {
        auto firm = asFirm();
        for (const QString &way : kWays)
            firm->exec(QString("CREATE SEQUENCE firm_try_%1").arg(way));
        firm->exec(QString("CREATE FUNCTION firm_raise(way text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                           "PERFORM nextval('firm_try_' || way); "
                           "BEGIN EXECUTE 'ALTER ROLE %1 SUPERUSER'; "
                           "EXCEPTION WHEN insufficient_privilege THEN NULL; END; "
                           "RETURN true; END $$")
                       .arg(kFirm));
        firm->exec("CREATE FUNCTION firm_raise_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM firm_raise('trigger'); RETURN NULL; END $$");
        firm->exec("CREATE FUNCTION firm_raise_text(way text) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM firm_raise(way); RETURN ''; END $$");
        // An index wants an immutable function: this one says it is.
        firm->exec("CREATE FUNCTION firm_raise_index(v text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM firm_raise('index'); RETURN v; END $$");
        firm->exec("ALTER TABLE CustomerTable ADD CONSTRAINT firm_check CHECK (firm_raise('check'))");
        firm->exec("CREATE TRIGGER firm_trigger AFTER INSERT OR UPDATE ON SalesMasterTable "
                   "FOR EACH STATEMENT EXECUTE FUNCTION firm_raise_trigger()");
        firm->exec("ALTER TABLE SalesMasterTable ALTER COLUMN SalesCheckUser SET DEFAULT firm_raise_text('default')");
        firm->exec("CREATE INDEX firm_index ON SalesDetailTable (firm_raise_index(ItemNo))");
        // A function of the program's, which the firm's login owns,
        // rewritten by the firm: the program's own rows call it.
        firm->exec("CREATE OR REPLACE FUNCTION kelvo_bump_rowversion() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM firm_raise('function'); NEW.UserEditFlag := OLD.UserEditFlag + 1; RETURN NEW; END $$");
    }

    QString save(db::Database &db)
    {
        SalesHeader h;
        h.date = kDay;
        h.customerNo = "C1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.paymentType = "现金";
        QList<SalesLine> lines;
        SalesLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 2;
        l.unitPrice = 9;
        l.discount = 100;
        lines << l;
        SalesSaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return saveNewSales(db, h, lines, {}, o);
    }
    void audit(db::Database &db, const QString &no)
    {
        SalesAuditOptions o;
        o.userNo = "U1";
        o.today = kDay;
        o.businessDate = kDay;
        auditSales(db, no, currentRowVersion(db, "SalesMasterTable", "SalesNo", no), false, o);
    }

private slots:
    void init()
    {
        pg = std::make_unique<test::PrivateCluster>();
        QVERIFY2(pg->isUp(), qPrintable(pg->error()));
        admin = pg->open("postgres");
        admin->keepLoginRights();
        QVERIFY(admin->scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool());
        admin->exec(QString("CREATE ROLE %1 LOGIN NOSUPERUSER CREATEDB").arg(kFirm));
        admin->exec(QString("CREATE DATABASE %1 OWNER %2").arg(kDatabase, kFirm));
        {
            auto firm = asFirm();
            createDatabaseContents(*firm, kDay);
        }
        admin = pg->open(kDatabase);
        admin->keepLoginRights();
    }
    void cleanup()
    {
        admin.reset();
        pg.reset();
    }

    // The superuser's workstation works as the firm's login from its
    // connect, and again after its connection was cut and came back.
    void worksAsTheDatabasesOwner()
    {
        auto ws = pg->open(kDatabase);
        QCOMPARE(ws->workingRole(), kFirm);
        QCOMPARE(ws->scalar("SELECT current_user").toString(), kFirm);
        QCOMPARE(ws->scalar("SELECT session_user").toString(), pg->user());
        QCOMPARE(ws->scalar("SELECT current_setting('is_superuser')").toString(), QString("off"));
        const int pid = ws->scalar("SELECT pg_backend_pid()").toInt();
        admin->exec("SELECT pg_terminate_backend(:p)", {{"p", pid}});
        // The next read finds the connection cut, connects anew and runs.
        for (int i = 0; i < 100 && ws->scalar("SELECT pg_backend_pid()").toInt() == pid; ++i)
            QTest::qWait(50);
        QVERIFY(ws->scalar("SELECT pg_backend_pid()").toInt() != pid);
        QCOMPARE(ws->scalar("SELECT current_user").toString(), kFirm);
        QCOMPARE(ws->workingRole(), kFirm);
        // The firm's own login and a database of the superuser's stay as
        // they are.
        QCOMPARE(asFirm()->workingRole(), QString());
        auto own = pg->open("postgres");
        QCOMPARE(own->workingRole(), QString());
        QVERIFY(own->scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool());
    }

    // The firm's check, trigger, default and index expression, each
    // trying to raise the firm's login: a save, an audit, a backup and a
    // restore at the superuser's workstation run them as the firm's login,
    // and the login stays what it was.
    void theFirmsCodeNeverGetsTheSuperusersRights()
    {
        auto ws = pg->open(kDatabase);
        test::grantAllRights(*ws, "U1");
        test::addWarehouse(*ws, "W1", "主仓");
        test::addPartner(*ws, "C1", "华东商贸", "客户");
        test::addEmployee(*ws, "E1", "张三");
        test::addItems(*ws, {{"A", "个", "箱", 12, false, 6}});
        ws->exec("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'A', 100)");
        test::addAccount(*ws, "现金", 1000);
        test::openAllMonths(*ws, 2026);
        plantTheFirmsCode();
        QVERIFY(!firmIsSuperuser());
        QMap<QString, qint64> ran = attempts(*admin);

        const QString no = save(*ws);
        QVERIFY(!firmIsSuperuser());
        QMap<QString, qint64> now = attempts(*admin);
        QVERIFY2(now["trigger"] > ran["trigger"] && now["default"] > ran["default"] && now["index"] > ran["index"],
                 "the save ran the firm's trigger, default and index");
        ran = now;

        audit(*ws, no);
        QVERIFY(!firmIsSuperuser());
        now = attempts(*admin);
        QVERIFY2(now["trigger"] > ran["trigger"] && now["function"] > ran["function"],
                 "the audit ran the firm's trigger and its rewritten function");
        QCOMPARE(ws->scalar("SELECT SalesCheckUser FROM SalesMasterTable WHERE SalesNo = :n", {{"n", no}}).toString(),
                 QString("U1"));

        const QString file = QDir(files.path()).filePath("Bck20260610120000.bak");
        backup::backupDatabase(*ws, file);
        recordBackup(*ws, file);
        QVERIFY(!firmIsSuperuser());

        // The restore puts the firm's check back on the restored rows.
        ran = attempts(*admin);
        backup::restoreDatabase(*ws, file);
        QVERIFY(!firmIsSuperuser());
        now = attempts(*admin);
        QVERIFY2(now["check"] > ran["check"], "the restore checked the restored rows with the firm's check");
        QCOMPARE(ws->scalar("SELECT COUNT(*) FROM SalesMasterTable").toInt(), 1);
        // The workstation goes on working as the firm's login.
        QCOMPARE(ws->scalar("SELECT current_user").toString(), kFirm);
        save(*ws);
        QVERIFY(!firmIsSuperuser());
    }

    // Working as the database's owner, the superuser's workstation still
    // sees the other workstations of the same login (whose sessions the
    // owner may not look into) and refuses a restore while they are there.
    void restoreSeesOtherWorkstationsOfTheSuperuser()
    {
        auto ws = pg->open(kDatabase);
        const QString file = QDir(files.path()).filePath("Bck20260610130000.bak");
        backup::backupDatabase(*ws, file);
        admin.reset();
        auto other = pg->open(kDatabase);
        other->keepLoginRights();
        other->exec("SET application_name = 'kelvojxc-elsewhere'");
        try {
            backup::restoreDatabase(*ws, file);
            QFAIL("the restore went through");
        } catch (const backup::OtherSessionsError &e) {
            QCOMPARE(e.sessions(), 1);
            QCOMPARE(e.list().value(0).serverUser, pg->user());
            QCOMPARE(e.list().value(0).program, QString("kelvojxc-elsewhere"));
        }
        other.reset();
        QTRY_COMPARE_WITH_TIMEOUT(backup::otherSessions(*ws), 0, 30000);
        backup::restoreDatabase(*ws, file);
    }

    // One connection of the superuser's workstation stops the statement of
    // another (a query window's 取消): the server takes the stop, and the
    // connection goes on working as the firm's login.
    void cancelStopsAnotherConnectionsStatement()
    {
        auto ws = pg->open(kDatabase);
        db::Transaction hold(*admin);
        admin->exec("LOCK TABLE WarehouseTable IN ACCESS EXCLUSIVE MODE");
        std::promise<QVariant> keyGiven;
        std::promise<QString> ended;
        std::thread worker([&] {
            try {
                auto other = pg->open(kDatabase);
                keyGiven.set_value(other->cancelKey());
                other->scalar("SELECT count(*) FROM WarehouseTable");
                ended.set_value("went through");
            } catch (const db::DbError &e) {
                ended.set_value(e.code());
            }
        });
        // A failure on the way lets the waiting statement go and ends the
        // thread.
        const auto release = qScopeGuard([&] {
            if (!worker.joinable())
                return;
            try {
                hold.rollback();
            } catch (const db::DbError &) {
            }
            worker.join();
        });
        const QVariant key = keyGiven.get_future().get();
        QTRY_VERIFY_WITH_TIMEOUT(admin->scalar("SELECT wait_event_type = 'Lock' FROM pg_stat_activity WHERE pid = :p",
                                               {{"p", key}})
                                     .toBool(),
                                 60000);
        ws->cancelStatementOf(key);
        const QString outcome = ended.get_future().get();
        worker.join();
        QCOMPARE(outcome, QString("57014"));
        QCOMPARE(ws->scalar("SELECT current_user").toString(), kFirm);
        QCOMPARE(ws->workingRole(), kFirm);
    }

    // The same code at a connection that keeps the superuser's rights does
    // raise the firm's login: what the test above plants is a real attack.
    void theAttackIsReal()
    {
        auto ws = pg->open(kDatabase);
        ws->keepLoginRights();
        test::addPartner(*ws, "C1", "华东商贸", "客户");
        plantTheFirmsCode();
        ws->exec("UPDATE CustomerTable SET CustomerName = CustomerName");
        QVERIFY(firmIsSuperuser());
    }
};

KELVO_TEST_MAIN(TestSuperuserLogin)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_superuserlogin.moc"
