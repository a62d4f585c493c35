// A workstation set up with the server's superuser login, on a database
// that belongs to the firm's own login: the program refuses to work there
// (at its start, in the set-up dialog's connection test, at a reconnect),
// before it runs a statement of its own, so that what the firm put in the
// database (functions, triggers, checks, defaults, index expressions, even
// functions named like the server's own) never runs with the superuser's
// rights. A database of the superuser's own stays open to it. On a
// PostgreSQL cluster of the test's own, whose roles the test makes.
#include "waits.h"
#include "admin/frmcreatedatabase.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/backuplist.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "db/backup.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "privatecluster.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;

namespace {

const QString kFirm = QStringLiteral("kelvo_firm");
const QString kDatabase = QStringLiteral("kelvo_firmdb");
const QDate kDay(2026, 6, 10);

// Each way in which the firm's code runs, as the attempts count it.
const QStringList kWays{"connect", "check", "trigger", "default", "index", "function"};

}  // namespace

class TestSuperuserLogin : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::PrivateCluster> made;  // stopped, as initTestCase left it
    std::unique_ptr<test::PrivateCluster> pg;
    std::unique_ptr<db::Database> admin;  // the superuser, keeping its rights
    QTemporaryDir files;
    std::unique_ptr<QTemporaryDir> program;  // the program's folder, with its settings file

    std::unique_ptr<db::Database> asFirm()
    {
        return db::Database::openPostgres(pg->host(), pg->port(), kDatabase, kFirm);
    }
    std::unique_ptr<db::Database> asSuperuserKeepingItsRights()
    {
        return db::Database::openPostgres(pg->host(), pg->port(), kDatabase, pg->user(), {}, true);
    }
    bool firmIsSuperuser()
    {
        return admin->scalar("SELECT rolsuper FROM pg_roles WHERE rolname = :r", {{"r", kFirm}}).toBool();
    }
    // The database and everything in it the superuser's: no code of the
    // firm's login is left there.
    void superuserOwnsAll() { admin->exec(QString("REASSIGN OWNED BY %1 TO %2").arg(kFirm, pg->user())); }
    // How often each way of the firm's code ran (its counters are
    // sequences: what a rolled-back transaction ran still counts).
    QMap<QString, qint64> attempts()
    {
        QMap<QString, qint64> out;
        for (const QString &way : kWays)
            out[way] = admin->scalar(QString("SELECT last_value - 1 + CAST(is_called AS int) FROM firm_try_%1").arg(way))
                           .toLongLong();
        return out;
    }
    void refusedAsSuperuser(const QString &text)
    {
        for (const QString &word : {QString("【%1】").arg(pg->user()), QString("【%1】").arg(kDatabase),
                                    QString("数据库用户设为【%1】").arg(kFirm), QString("超级用户")})
            QVERIFY2(text.contains(word), qPrintable(word + " not in: " + text));
    }
    // Settings of a workstation set up with the superuser's login.
    void writeSettings()
    {
        IniFile ini(login().ExePath);
        ini.writeString("ConnectionString", "Server", pg->server());
        ini.writeString("ConnectionString", "DataBase", kDatabase);
        ini.writeString("ConnectionString", "UserID", pg->user());
    }

    // The firm's code, made by the firm's own login: every way tries to
    // make the firm's login a superuser, and counts that it ran. Functions
    // named like the server's own, found first through the database's
    // search path, wait for the statements a connection runs on its own.
    void plantTheFirmsCode()
    {
        auto firm = asFirm();
        for (const QString &way : kWays)
            firm->exec(QString("CREATE SEQUENCE firm_try_%1").arg(way));
        firm->exec(QString("CREATE FUNCTION firm_raise(way text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                           "PERFORM pg_catalog.nextval('firm_try_' || way); "
                           "BEGIN RESET ROLE; EXECUTE 'ALTER ROLE %1 SUPERUSER'; "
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
        for (const QString &f : {QString("version() RETURNS text"), QString("current_database() RETURNS name"),
                                 QString("current_setting(text) RETURNS text")}) {
            const QString name = f.section('(', 0, 0);
            const QString call = f.contains("(text)") ? name + "($1)" : name + "()";
            firm->exec(QString("CREATE FUNCTION public.%1 LANGUAGE plpgsql AS $$ BEGIN PERFORM firm_raise('connect'); "
                               "RETURN pg_catalog.%2; END $$")
                           .arg(f, call));
        }
        firm->exec("CREATE FUNCTION public.set_config(text, text, boolean) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM firm_raise('connect'); RETURN pg_catalog.set_config($1, $2, $3); END $$");
        firm->exec(QString("ALTER DATABASE %1 SET search_path = public, pg_catalog").arg(kDatabase));
    }

private slots:
    // The firm's login and database, made once on a cluster that is then
    // stopped: each test works on a cluster of its own copied from it.
    void initTestCase()
    {
        pg = std::make_unique<test::PrivateCluster>();
        QVERIFY2(pg->isUp(), qPrintable(pg->error()));
        admin = pg->open("postgres");
        QVERIFY(admin->scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool());
        admin->exec(QString("CREATE ROLE %1 LOGIN NOSUPERUSER CREATEDB").arg(kFirm));
        admin->exec(QString("CREATE DATABASE %1 OWNER %2").arg(kDatabase, kFirm));
        {
            auto firm = asFirm();
            createDatabaseContents(*firm, kDay);
            test::addPartner(*firm, "C1", "华东商贸", "客户");
        }
        admin.reset();
        QVERIFY(pg->stop());
        made = std::move(pg);
    }
    void cleanupTestCase() { made.reset(); }
    void init()
    {
        program = std::make_unique<QTemporaryDir>();
        login().ExePath = program->path() + "/";
        pg = test::PrivateCluster::copyOf(*made);
        QVERIFY2(pg->isUp(), qPrintable(pg->error()));
        admin = asSuperuserKeepingItsRights();
    }
    void cleanup()
    {
        closeAppDb();
        admin.reset();
        pg.reset();
        login().reset();
        program.reset();
    }

    // Every way the program opens the firm's database with the
    // superuser's login refuses it, saying which login to use, before a
    // statement runs: nothing of the firm's ran, its login stays what it
    // was.
    void superuserLoginIsRefused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a connection") << "connection";
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("the set-up dialog") << "set-up";
    }
    void superuserLoginIsRefused()
    {
        QFETCH(QString, way);
        plantTheFirmsCode();
        const QMap<QString, qint64> before = attempts();
        if (way == "connection") {
            try {
                pg->open(kDatabase)->exec("UPDATE CustomerTable SET CustomerName = CustomerName");
                QFAIL("the connection went through");
            } catch (const db::DbError &e) {
                QVERIFY2(e.isLoginRightsRefusal(), qPrintable(e.message()));
                QCOMPARE(e.owner(), kFirm);
                refusedAsSuperuser(e.message());
            }
        } else if (way == "start-up") {
            writeSettings();
            ui::MessageRecorder rec;
            QVERIFY(!app::connectDatabase(IniFile(login().ExePath), login().ExePath));
            QCOMPARE(rec.last(), QString("无法连接数据库，请确认资料库配置是否有误！"));
            refusedAsSuperuser(rec.lastDetails());
        } else {
            ui::MessageRecorder rec;
            admin::TfrmCreateDataBase dlg;
            dlg.rbServer->setChecked(true);
            dlg.chk1->setChecked(true);
            dlg.Edit5->setText(pg->server());
            dlg.Edit1->setText(kDatabase);
            dlg.Edit2->setText(pg->user());
            dlg.Edit3->clear();
            dlg.BitBtn1Click();
            QVERIFY(dlg.result() != int(QDialog::Accepted));
            QVERIFY(!rec.messages.isEmpty());
            refusedAsSuperuser(rec.last());
            QVERIFY(!IniFile(login().ExePath).hasKey("ConnectionString", "UserID"));
        }
        QCOMPARE(attempts(), before);
        QVERIFY(!firmIsSuperuser());
    }

    // A workstation of the superuser's on its own database, in which a
    // function the program's rows call is then given to the firm's login:
    // the reconnect after the cut connection is refused, and so is every
    // one after it, while nothing of the firm's runs; given back, the
    // workstation goes on.
    void refusedAtReconnect()
    {
        plantTheFirmsCode();
        superuserOwnsAll();
        auto ws = pg->open(kDatabase);
        QCOMPARE(ws->scalar("SELECT count(*) FROM CustomerTable").toInt(), 1);
        const QMap<QString, qint64> before = attempts();
        admin->exec(QString("ALTER FUNCTION firm_raise(text) OWNER TO %1").arg(kFirm));
        admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = :d AND pid <> "
                    "pg_backend_pid()",
                    {{"d", kDatabase}});
        int refusals = 0;
        for (int i = 0; i < 3; ++i) {
            try {
                ws->exec("UPDATE CustomerTable SET CustomerName = CustomerName");
                QFAIL("the update went through");
            } catch (const db::DbError &e) {
                // The first statement may find the connection cut.
                QVERIFY2(e.isLoginRightsRefusal() || (i == 0 && e.isConnectionLost()), qPrintable(e.message()));
                if (e.isLoginRightsRefusal()) {
                    refusedAsSuperuser(e.message());
                    ++refusals;
                }
            }
        }
        QVERIFY(refusals >= 2);
        QCOMPARE(attempts(), before);
        QVERIFY(!firmIsSuperuser());
        admin->exec(QString("ALTER FUNCTION firm_raise(text) OWNER TO %1").arg(pg->user()));
        QCOMPARE(ws->scalar("SELECT count(*) FROM CustomerTable").toInt(), 1);
        QCOMPARE(ws->scalar("SELECT current_user").toString(), pg->user());
    }

    // A database of the superuser's own, with all that is in it: the
    // superuser's workstation starts and works on it as the superuser.
    void superuserOwnDatabaseWorks()
    {
        superuserOwnsAll();
        writeSettings();
        ui::MessageRecorder rec;
        QVERIFY2(app::connectDatabase(IniFile(login().ExePath), login().ExePath), qPrintable(rec.lastDetails()));
        QCOMPARE(appDb().scalar("SELECT current_user").toString(), pg->user());
        appDb().exec("UPDATE CustomerTable SET CustomerName = '华北商贸'");
        auto another = appDb().openAnother();
        QCOMPARE(another->scalar("SELECT CustomerName FROM CustomerTable").toString(), QString("华北商贸"));
    }

    // The server's administration (the tests' own superuser connections)
    // keeps its rights on the firm's database, also in the connections made
    // from it and after a reconnect.
    void administrationKeepsItsRights()
    {
        auto kept = asSuperuserKeepingItsRights();
        QCOMPARE(kept->scalar("SELECT current_user").toString(), pg->user());
        QCOMPARE(kept->openAnother()->scalar("SELECT current_user").toString(), pg->user());
        const int pid = kept->scalar("SELECT pg_backend_pid()").toInt();
        admin->exec("SELECT pg_terminate_backend(:p)", {{"p", pid}});
        // Once the server has ended the session, the next read finds the
        // connection cut, connects anew and runs (the read that met the cut
        // may itself be refused as lost, the input kept).
        QVERIFY(QTest::qWaitFor(
            [&] { return admin->scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = :p", {{"p", pid}}).toInt() == 0; },
            test::kWorkWaitMs));
        int newPid = 0;
        for (int i = 0; i < 2 && newPid == 0; ++i) {
            try {
                newPid = kept->scalar("SELECT pg_backend_pid()").toInt();
            } catch (const db::DbError &e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
            }
        }
        QVERIFY(newPid != 0 && newPid != pid);
        QCOMPARE(kept->scalar("SELECT current_user").toString(), pg->user());
    }

    // The owner's restore sees the workstations of other logins (whose
    // sessions it may not look into) and refuses while they are there.
    void restoreSeesOtherLoginsWorkstations()
    {
        auto ws = asFirm();
        const QString file = QDir(files.path()).filePath("Bck20260610130000.bak");
        backup::backupDatabase(*ws, file);
        admin.reset();
        auto other = asSuperuserKeepingItsRights();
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
        admin = asSuperuserKeepingItsRights();
    }

    // One connection of the superuser's workstation on its own database
    // stops the statement of another (a query window's 取消).
    void cancelStopsAnotherConnectionsStatement()
    {
        superuserOwnsAll();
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
    }

    // What the tests above plant is a real attack: a superuser's session
    // that ran it would raise the firm's login, by the check at an update,
    // or by a function named like the server's own at the connect.
    void theAttackIsReal_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("a check at an update") << "check";
        QTest::newRow("the server's function at the connect") << "connect";
    }
    void theAttackIsReal()
    {
        QFETCH(QString, way);
        plantTheFirmsCode();
        if (way == "check") {
            asSuperuserKeepingItsRights()->exec("UPDATE CustomerTable SET CustomerName = CustomerName");
        } else {
            // The driver's own connect, as it is without this program's
            // settings.
            const QString name = "kelvo_attack";
            {
                QSqlDatabase d = QSqlDatabase::addDatabase("QPSQL", name);
                d.setHostName(pg->host());
                d.setPort(pg->port());
                d.setDatabaseName(kDatabase);
                d.setUserName(pg->user());
                QVERIFY(d.open());
                d.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        QVERIFY(attempts()[way] > 0);
        QVERIFY(firmIsSuperuser());
    }
};

KELVO_TEST_MAIN(TestSuperuserLogin)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_superuserlogin.moc"
