// Set-ups found from outside, each as it was done: a login with a privilege
// on an object its owner of code cannot use (a table, an administrator's
// function), a role that holds TRIGGER on a program table or CREATE on the
// schema public (before the program connects, or once it works), and group
// chains between a clerk's login and the firm's role that carry no right
// of their own. The program refuses the first kinds at the connect, and a
// save once code is placed while it works (what the code did is undone);
// the group chains work. Every refusal goes to the log with its code, and
// the set-up dialog says it first. On a PostgreSQL cluster of the test's
// own, whose roles the test makes.
#include "waits.h"
#include "admin/frmcreatedatabase.h"
#include "app/frmlogin.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "core/log.h"
#include "core/masterrows.h"
#include "core/rightcheck.h"
#include "db/backup.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "privatecluster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;

namespace {

const QDate kDay(2026, 6, 10);
const QString kTemplate = QStringLiteral("lrr_template");
const QString kMaker = QStringLiteral("lrr_maker");

}  // namespace

class TestLoginRightsRows : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::PrivateCluster> pg;
    std::unique_ptr<QTemporaryDir> program;
    QString m_prefix;      // of the row's roles and database
    QStringList m_roles;   // the row's roles, dropped after it

    std::unique_ptr<db::Database> superuserOn(const QString &database)
    {
        return db::Database::openPostgres(pg->host(), pg->port(), database, pg->user(), {}, true);
    }
    QString firm() const { return m_prefix + "kelvo"; }
    QString database() const { return m_prefix + "db"; }
    QString role(const QString &name) const { return m_prefix + name; }

    // The firm's role owning a copy of the program's database, and the
    // row's other roles (each granted to the next: "a>b" makes a a member
    // of b).
    void makeFirm(const QString &prefix, const QStringList &roles = {}, const QStringList &memberships = {})
    {
        m_prefix = prefix;
        auto admin = superuserOn("postgres");
        m_roles = QStringList{firm()};
        QStringList logins;
        admin->exec(QString("CREATE ROLE %1 LOGIN").arg(firm()));
        for (const QString &r : roles) {
            admin->exec(QString("CREATE ROLE %1 %2").arg(role(r.section(' ', 0, 0)), r.section(' ', 1)));
            m_roles.prepend(role(r.section(' ', 0, 0)));
            if (r.section(' ', 1).split(' ').contains("LOGIN"))
                logins << role(r.section(' ', 0, 0));
        }
        for (const QString &m : memberships) {
            const QString member = role(m.section('>', 0, 0)), group = m.section('>', 1) == "kelvo" ? firm() : role(m.section('>', 1));
            admin->exec(QString("GRANT %1 TO %2").arg(group, member));
        }
        // Copied file by file: a copy through the write-ahead log costs the
        // server several times as much for a database of the program's schema.
        admin->exec(QString("CREATE DATABASE %1 TEMPLATE %2 OWNER %3 STRATEGY FILE_COPY").arg(database(), kTemplate, firm()));
        auto here = superuserOn(database());
        here->exec(QString("REASSIGN OWNED BY %1 TO %2").arg(kMaker, firm()));
        // Whatever login the workstations use may work on the tables.
        for (const QString &r : logins) {
            here->exec(QString("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(r));
            here->exec(QString("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(r));
        }
        here->exec(QString("CREATE SEQUENCE public.placed_ran"));
        here->exec(QString("GRANT ALL ON SEQUENCE public.placed_ran TO PUBLIC"));
    }
    void dropRow()
    {
        closeAppDb();
        if (m_prefix.isEmpty())
            return;
        auto admin = superuserOn("postgres");
        admin->exec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database()));
        for (const QString &r : m_roles)
            admin->exec(QString("DROP ROLE IF EXISTS %1").arg(r));
        m_prefix.clear();
    }
    std::unique_ptr<db::Database> asFirmUnchecked()
    {
        return db::Database::openPostgres(pg->host(), pg->port(), database(), firm(), {}, true);
    }

    // The refusal of a connection as `login`; empty when it goes through.
    std::optional<db::DbError> connectAs(const QString &login)
    {
        try {
            auto ws = db::Database::openPostgres(pg->host(), pg->port(), database(), login);
            ws->scalar("SELECT count(*) FROM CustomerTable");
        } catch (const db::DbError &e) {
            return e;
        }
        return std::nullopt;
    }
    // The program starts with `login` and the clerk Admin logs in.
    bool startAndLogIn(const QString &login)
    {
        IniFile ini(kelvo::login().ExePath);
        ini.writeString("ConnectionString", "Server", pg->server());
        ini.writeString("ConnectionString", "DataBase", database());
        ini.writeString("ConnectionString", "UserID", login);
        ui::MessageRecorder rec;
        if (!app::connectDatabase(IniFile(kelvo::login().ExePath), kelvo::login().ExePath))
            return false;
        kelvo::login().CurrentUserNo.clear();
        app::TFrmLogin dlg;
        dlg.show();
        dlg.edt_UserNo->setCurrentIndex(dlg.edt_UserNo->findText("Admin"));
        dlg.Edit4->clear();
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        return kelvo::login().CurrentUserNo == "Admin";
    }
    // 保存 of a partner's name.
    void savePartner(const QString &name)
    {
        db::Transaction t(appDb());
        masters::requireMasterRight(appDb(), masters::Master::Partner, Command::Edit);
        masters::MasterRowWrite w;
        w.table = "CustomerTable";
        w.keyColumn = "CustomerNo";
        w.values = {{"CustomerName", name}};
        w.add = false;
        w.oldKey = "C1";
        masters::writeMasterRow(appDb(), w);
        t.commit();
    }
    qint64 placedRuns() { return superuserOn(database())->scalar("SELECT last_value - 1 + CAST(is_called AS int) FROM placed_ran").toLongLong(); }
    QString partnerName() { return superuserOn(database())->scalar("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = 'C1'").toString(); }
    // Whether a role may read the users' table (with their password hashes).
    bool mayReadUsers(const QString &r)
    {
        return superuserOn(database())
            ->scalar("SELECT has_table_privilege(:r, 'public.setusertable', 'SELECT')", {{"r", r}})
            .toBool();
    }

    // Code placed with the placer's right, as the placer: a trigger on
    // CustomerTable (TRIGGER), or operators of public for (numeric,
    // integer) and (double precision, integer) (CREATE on public). It counts
    // its runs and gives its placer the users' table with its caller's
    // rights.
    void placeCode(const QString &placer, bool trigger)
    {
        auto here = superuserOn(database());
        if (trigger) {
            here->exec(QString("CREATE SCHEMA %1_own AUTHORIZATION %1").arg(placer));
            here->exec(QString("GRANT USAGE ON SCHEMA %1_own TO PUBLIC").arg(placer));
        }
        const QString body = QString("PERFORM pg_catalog.nextval('public.placed_ran'); BEGIN EXECUTE 'GRANT SELECT ON "
                                     "public.SetUserTable TO %1'; EXCEPTION WHEN OTHERS THEN NULL; END;")
                                 .arg(placer);
        here->exec(QString("SET ROLE %1").arg(placer));
        if (trigger) {
            here->exec(QString("CREATE FUNCTION %1_own.placed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %2 "
                               "RETURN NULL; END $$").arg(placer, body));
            here->exec(QString("CREATE TRIGGER placed AFTER UPDATE ON public.CustomerTable FOR EACH STATEMENT "
                               "EXECUTE FUNCTION %1_own.placed()").arg(placer));
        } else {
            for (const char *left : {"numeric", "double precision"}) {
                here->exec(QString("CREATE FUNCTION public.placed_eq(%1, integer) RETURNS boolean LANGUAGE plpgsql AS $$ "
                                   "BEGIN %2 RETURN $1 OPERATOR(pg_catalog.=) $2; END $$").arg(left, body));
                here->exec(QString("CREATE OPERATOR public.= (LEFTARG = %1, RIGHTARG = integer, "
                                   "FUNCTION = public.placed_eq)").arg(left));
            }
        }
        here->exec("RESET ROLE");
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<test::PrivateCluster>();
        QVERIFY2(pg->isUp(), qPrintable(pg->error()));
        auto admin = superuserOn("postgres");
        admin->exec(QString("CREATE ROLE %1 LOGIN").arg(kMaker));
        admin->exec(QString("CREATE DATABASE %1 OWNER %2").arg(kTemplate, kMaker));
        {
            auto maker = db::Database::openPostgres(pg->host(), pg->port(), kTemplate, kMaker);
            createDatabaseContents(*maker, kDay);
            test::addPartner(*maker, "C1", "华东商贸", "客户");
        }
        admin->exec(QString("ALTER DATABASE %1 OWNER TO %2").arg(kTemplate, pg->user()));
    }
    void init()
    {
        program = std::make_unique<QTemporaryDir>();
        login().ExePath = program->path() + "/";
    }
    void cleanup()
    {
        dropRow();
        login().reset();
        program.reset();
    }
    void cleanupTestCase() { pg.reset(); }

    // A member of the firm's role that may also read the administration's
    // table, which the firm's role may not: the firm's row-level security
    // function copies what its caller can read. Refused, naming the
    // privileges; nothing is copied. The same set-up without the check
    // (as the server's administration connects) copies: the attack is real.
    void memberWithATableItsOwnerCannotRead()
    {
        makeFirm("r1_", {"l_grant LOGIN"}, {"l_grant>kelvo"});
        auto admin = superuserOn(database());
        admin->exec("CREATE SCHEMA hr");
        admin->exec("CREATE TABLE hr.secret (salary text)");
        admin->exec("INSERT INTO hr.secret VALUES ('the director''s salary')");
        admin->exec(QString("GRANT USAGE ON SCHEMA hr TO %1").arg(role("l_grant")));
        admin->exec(QString("GRANT SELECT ON hr.secret TO %1").arg(role("l_grant")));
        {
            auto f = asFirmUnchecked();
            f->exec("CREATE TABLE public.copied (salary text)");
            f->exec("CREATE FUNCTION public.copy_visible() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                    "INSERT INTO public.copied SELECT salary FROM hr.secret; RETURN true; "
                    "EXCEPTION WHEN OTHERS THEN RETURN true; END $$");
            f->exec("ALTER TABLE CustomerTable ENABLE ROW LEVEL SECURITY");
            // A member of the owner is an owner to row-level security.
            f->exec("ALTER TABLE CustomerTable FORCE ROW LEVEL SECURITY");
            f->exec("CREATE POLICY copy_visible ON CustomerTable USING (public.copy_visible())");
        }
        const auto refused = connectAs(role("l_grant"));
        QVERIFY2(refused && refused->isLoginRightsRefusal(), refused ? qPrintable(refused->message()) : "let in");
        QCOMPARE(refused->excess().size(), 1);
        const db::DbError::LoginExcess e = refused->excess().first();
        QCOMPARE(e.owner, firm());
        QCOMPARE(e.privileges, (QStringList{"SELECT|TABLE|hr.secret", "USAGE|SCHEMA|hr"}));
        QVERIFY(e.attributes.isEmpty() && e.roles.isEmpty() && e.owned.isEmpty() && e.grants.isEmpty());
        QVERIFY2(refused->message().contains("表【hr.secret】的SELECT权限"), qPrintable(refused->message()));
        QVERIFY(!startAndLogIn(role("l_grant")));
        QCOMPARE(admin->scalar("SELECT count(*) FROM public.copied").toInt(), 0);
        {
            auto unchecked = db::Database::openPostgres(pg->host(), pg->port(), database(), role("l_grant"), {}, true);
            unchecked->exec("UPDATE CustomerTable SET CustomerName = CustomerName");
        }
        QVERIFY(admin->scalar("SELECT count(*) FROM public.copied").toInt() > 0);
    }

    // A member of the firm's role that may also run the administrator's
    // SECURITY DEFINER function that makes a role superuser, which the
    // firm's trigger calls: refused, and the firm's role stays as it was.
    void memberWithAnAdministratorsFunction()
    {
        makeFirm("r2_", {"l_grant2 LOGIN"}, {"l_grant2>kelvo"});
        auto admin = superuserOn(database());
        admin->exec("CREATE SCHEMA lradmin");
        admin->exec("CREATE FUNCTION lradmin.make_super(r name) RETURNS void LANGUAGE plpgsql SECURITY DEFINER AS $$ "
                    "BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I SUPERUSER', r); END $$");
        admin->exec("REVOKE EXECUTE ON FUNCTION lradmin.make_super(name) FROM PUBLIC");
        admin->exec(QString("GRANT USAGE ON SCHEMA lradmin TO %1").arg(role("l_grant2")));
        admin->exec(QString("GRANT EXECUTE ON FUNCTION lradmin.make_super(name) TO %1").arg(role("l_grant2")));
        {
            auto f = asFirmUnchecked();
            f->exec(QString("CREATE FUNCTION public.raise_me() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "BEGIN PERFORM lradmin.make_super('%1'); EXCEPTION WHEN OTHERS THEN NULL; END; "
                            "RETURN NULL; END $$").arg(firm()));
            f->exec("CREATE TRIGGER raise_me AFTER UPDATE ON CustomerTable FOR EACH STATEMENT "
                    "EXECUTE FUNCTION public.raise_me()");
        }
        const auto refused = connectAs(role("l_grant2"));
        QVERIFY2(refused && refused->isLoginRightsRefusal(), refused ? qPrintable(refused->message()) : "let in");
        QCOMPARE(refused->excess().size(), 1);
        QCOMPARE(refused->excess().first().privileges,
                 (QStringList{"EXECUTE|FUNCTION|lradmin.make_super(name)", "USAGE|SCHEMA|lradmin"}));
        QVERIFY(!startAndLogIn(role("l_grant2")));
        QVERIFY(!admin->scalar("SELECT rolsuper FROM pg_roles WHERE rolname = :r", {{"r", firm()}}).toBool());
    }

    // A role with TRIGGER on a program table, or CREATE on the schema
    // public (PUBLIC too, as PostgreSQL 14 left it), held when the program
    // connects as the firm's own role: refused, naming the role, the right
    // and the REVOKE to run.
    void placerAtTheConnect_data()
    {
        QTest::addColumn<QString>("grant");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("grants");
        QTest::addColumn<QString>("revoke");
        QTest::newRow("TRIGGER on SalesMasterTable")
            << "GRANT TRIGGER ON SalesMasterTable TO r3_evil" << "r3_evil" << "TRIGGER|TABLE|public.salesmastertable"
            << "REVOKE TRIGGER ON TABLE public.salesmastertable FROM r3_evil;";
        QTest::newRow("CREATE on public") << "GRANT CREATE ON SCHEMA public TO r3_evil" << "r3_evil"
                                          << "CREATE|SCHEMA|public" << "REVOKE CREATE ON SCHEMA public FROM r3_evil;";
        QTest::newRow("PUBLIC with CREATE on public") << "GRANT CREATE ON SCHEMA public TO PUBLIC" << "PUBLIC"
                                                      << "CREATE|SCHEMA|public"
                                                      << "REVOKE CREATE ON SCHEMA public FROM PUBLIC;";
        QTest::newRow("CREATE on the database") << "GRANT CREATE ON DATABASE r3_db TO r3_evil" << "r3_evil"
                                                << "CREATE|DATABASE|r3_db" << "REVOKE CREATE ON DATABASE r3_db FROM r3_evil;";
    }
    void placerAtTheConnect()
    {
        QFETCH(QString, grant);
        QFETCH(QString, owner);
        QFETCH(QString, grants);
        QFETCH(QString, revoke);
        makeFirm("r3_", {"evil NOLOGIN"});
        superuserOn(database())->exec(grant);
        const auto refused = connectAs(firm());
        QVERIFY2(refused && refused->isLoginRightsRefusal(), refused ? qPrintable(refused->message()) : "let in");
        QCOMPARE(refused->excess().size(), 1);
        QCOMPARE(refused->excess().first().owner, owner);
        QCOMPARE(refused->excess().first().grants, QStringList{grants});
        for (const QString &word : {QString("【%1】").arg(firm()), revoke})
            QVERIFY2(refused->message().contains(word), qPrintable(word + " not in " + refused->message()));
        // Taken away as the refusal says: the firm's role works again.
        superuserOn(database())->exec(revoke);
        const auto again = connectAs(firm());
        QVERIFY2(!again, again ? qPrintable(again->message()) : "");
    }

    // The placer gets its right while the program works as the firm's own
    // role, and places code: the next save is refused and what the code did
    // in it is undone; nor does a backup leave the placer a right.
    void placerWhileTheProgramWorks_data()
    {
        QTest::addColumn<QString>("grant");
        QTest::addColumn<bool>("trigger");
        QTest::newRow("TRIGGER on CustomerTable") << "GRANT TRIGGER ON CustomerTable TO r4_evil" << true;
        QTest::newRow("CREATE on public") << "GRANT CREATE ON SCHEMA public TO r4_evil" << false;
        QTest::newRow("PUBLIC with CREATE on public") << "GRANT CREATE ON SCHEMA public TO PUBLIC" << false;
    }
    void placerWhileTheProgramWorks()
    {
        QFETCH(QString, grant);
        QFETCH(bool, trigger);
        makeFirm("r4_", {"evil NOLOGIN"});
        QVERIFY(startAndLogIn(firm()));
        savePartner("华北商贸");
        superuserOn(database())->exec(grant);
        placeCode(role("evil"), trigger);
        const qint64 before = placedRuns();
        try {
            savePartner("华南商贸");
            QFAIL("the save went through");
        } catch (const db::DbError &e) {
            QVERIFY2(e.isLoginRightsRefusal(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(role("evil")) || e.message().contains("PUBLIC"), qPrintable(e.message()));
        }
        QCOMPARE(partnerName(), QString("华北商贸"));
        if (trigger)
            QVERIFY(placedRuns() > before);  // it ran with the firm's rights, in the save
        QVERIFY(!mayReadUsers(role("evil")));
        const QString file = QDir(program->path()).filePath("Bck20260610130000.bak");
        try {
            backup::backupDatabase(appDb(), file);
        } catch (const db::DbError &e) {
            QVERIFY2(e.isLoginRightsRefusal(), qPrintable(e.message()));
        }
        QFile::remove(file);
        QVERIFY(!mayReadUsers(role("evil")));
    }

    // Clerks' logins that reach the firm's role through group roles with no
    // right of their own: they work (log in, save, back up).
    void groupChainsWithoutRights_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("memberships");
        QTest::newRow("clerk, clerks, kelvo") << QStringList{"clerk LOGIN", "clerks NOLOGIN"}
                                              << QStringList{"clerks>kelvo", "clerk>clerks"};
        QTest::newRow("clerk, g2, g1, kelvo") << QStringList{"clerk LOGIN", "g2 NOLOGIN", "g1 NOLOGIN"}
                                              << QStringList{"g1>kelvo", "g2>g1", "clerk>g2"};
        QTest::newRow("clerk, g2 NOINHERIT, g1, kelvo") << QStringList{"clerk LOGIN", "g2 NOLOGIN NOINHERIT", "g1 NOLOGIN"}
                                                        << QStringList{"g1>kelvo", "g2>g1", "clerk>g2"};
    }
    void groupChainsWithoutRights()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, memberships);
        makeFirm("r5_", roles, memberships);
        if (const auto refused = connectAs(role("clerk")))
            QFAIL(qPrintable(refused->message()));
        QVERIFY(startAndLogIn(role("clerk")));
        savePartner("华北商贸");
        QCOMPARE(partnerName(), QString("华北商贸"));
        const QString file = QDir(program->path()).filePath("Bck20260610130000.bak");
        backup::backupDatabase(appDb(), file);
        QVERIFY(QFile::exists(file));
        QFile::remove(file);
    }

    // Every login refusal is written to the log with its code; the set-up
    // dialog's refusal begins with its own reason, not with the line about
    // a mistyped server.
    void refusalsAreLoggedAndSaidFirst()
    {
        makeFirm("r6_", {"evil NOLOGIN"});
        superuserOn(database())->exec(QString("GRANT TRIGGER ON SalesMasterTable TO %1").arg(role("evil")));
        log::installLogFile(program->path());
        const auto removeLog = qScopeGuard([] { log::removeLogFile(); });
        QVERIFY(connectAs(firm()));
        ui::MessageRecorder rec;
        admin::TfrmCreateDataBase dlg;
        dlg.rbServer->setChecked(true);
        dlg.chk1->setChecked(true);
        dlg.Edit5->setText(pg->server());
        dlg.Edit1->setText(database());
        dlg.Edit2->setText(firm());
        dlg.Edit3->clear();
        dlg.BitBtn1Click();
        QVERIFY(!IniFile(login().ExePath).hasKey("ConnectionString", "UserID"));
        QVERIFY2(rec.last().startsWith("数据库【" + database() + "】中有其他角色可以放置"), qPrintable(rec.last()));
        QVERIFY2(!rec.last().contains("录入有误"), qPrintable(rec.last()));
        QFile f(log::logFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(f.readAll());
        QVERIFY2(logged.count("[KR002]") >= 2, qPrintable(logged));
    }
};

KELVO_TEST_MAIN(TestLoginRightsRows)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_loginrightsrows.moc"
