// The workstation's login against the owners of the firm's code: a login
// that holds a right some owner of code in the database lacks (superuser,
// CREATEROLE, BYPASSRLS, REPLICATION, a predefined role or one with such an
// attribute, the ownership of objects, a privilege on an object of any
// kind) is refused before anything of the firm's runs; a role that may
// place code where the program's statements run it (TRIGGER on a program
// table, CREATE on the schema public or on the database, PUBLIC with CREATE
// on public) counts as an owner of code, at the connect and at every
// COMMIT; a login that is the owner, or has nothing more, works. Generated
// set-ups of logins, owners, memberships, object privileges and placers on
// a PostgreSQL cluster of the test's own, with the server as the oracle
// (pg_has_role, has_*_privilege); the firm's code tries to raise its owner
// with its caller's rights at every way it can run, and counts its runs. KELVO_LOGINRIGHTS_CASES sets how many generated set-ups run (24),
// KELVO_LOGINRIGHTS_SEED the first seed.
#include "waits.h"
#include "admin/frmcreatedatabase.h"
#include "app/frmlogin.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "core/masterrows.h"
#include "core/rightcheck.h"
#include "db/backup.h"
#include "db/database.h"
#include "db/schema.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "privatecluster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;
using Excess = db::DbError::LoginExcess;

namespace {

const QDate kDay(2026, 6, 10);
const QString kTemplate = QStringLiteral("lr_template");
const QString kMaker = QStringLiteral("lr_maker");  // owns the template's objects
const QStringList kPredefined{"pg_execute_server_program", "pg_write_server_files", "pg_read_server_files",
                              "pg_signal_backend", "pg_read_all_data", "pg_monitor"};
// Each way the firm's code runs, as it counts its runs.
const QStringList kWays{"connect", "check", "trigger", "default", "index", "policy", "function", "extra"};

enum class Who { Login, Firm, Superuser };
enum class Way { StartUp, SetUpDialog, Reconnect };

QString whoText(Who w)
{
    return w == Who::Login ? "the login" : w == Who::Firm ? "the firm's role" : "the superuser";
}

// The login is a member of a chain of roles: links - 1 roles between, each
// with or without INHERIT, then the target: "firm", "super" (a superuser
// role), "cr" (a role with CREATEROLE), "plain", or a predefined role.
struct Chain {
    QList<bool> inherit;
    QString target;
    bool firmToo = false;  // the firm's role is a member of its first role too
};

// Objects of the server's administration a role may be granted rights on
// (in each set-up's database, "<db>" and "<lo>" its name and its large
// object's number): how GRANT names them, and their privileges.
struct ObjectKind {
    QString name;
    QString on;
    QStringList privileges;
};
const QList<ObjectKind> kObjects{
    {"table", "TABLE lrhr.secret", {"SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER"}},
    {"column", "lrhr.secret", {"SELECT", "INSERT", "UPDATE", "REFERENCES"}},
    {"sequence", "SEQUENCE lrhr.seq", {"USAGE", "SELECT", "UPDATE"}},
    {"function", "FUNCTION lrhr.fn()", {"EXECUTE"}},
    {"procedure", "PROCEDURE lrhr.pr()", {"EXECUTE"}},
    {"schema", "SCHEMA lrhr", {"USAGE", "CREATE"}},
    {"database", "DATABASE <db>", {"CREATE", "TEMPORARY", "CONNECT"}},
    {"type", "TYPE lrhr.ty", {"USAGE"}},
    {"language", "LANGUAGE lrlang", {"USAGE"}},
    {"wrapper", "FOREIGN DATA WRAPPER lrfdw", {"USAGE"}},
    {"server", "FOREIGN SERVER lrsrv", {"USAGE"}},
    {"large object", "LARGE OBJECT <lo>", {"SELECT", "UPDATE"}},
    {"tablespace", "TABLESPACE pg_default", {"CREATE"}},
    {"parameter", "PARAMETER log_min_duration_statement", {"SET", "ALTER SYSTEM"}},
};

struct ObjectGrant {
    int object = 0;  // in kObjects
    QString privilege;
    int holder = -1;       // -1: the login; c: the first role of chain c
    bool firmToo = false;  // the firm's role is granted the same
};

// A role that may place code where the program's statements run it: TRIGGER
// on CustomerTable, CREATE on public or on the database, or PUBLIC with
// CREATE on public.
enum class Placer { None, Trigger, CreatePublic, CreateDatabase, PublicCreate };

struct Setup {
    QString row;           // a fixed row's name; empty for a generated one
    quint64 seed = 0;
    QString prefix;        // of the roles' and the database's names
    QString loginName;     // empty: prefix + "login"
    QString firmName;      // empty: prefix + "firm"
    bool loginIsSuperuser = false;  // the cluster's own superuser
    QStringList loginAttributes;    // SUPERUSER CREATEROLE BYPASSRLS REPLICATION CREATEDB NOINHERIT
    QStringList firmAttributes;     // BYPASSRLS REPLICATION CREATEDB
    QList<Chain> chains;
    QStringList firmMemberOf;       // "plain" or predefined roles
    QString plainCode;              // what of code the role "plain" owns too (empty: none)
    bool plainOwnsTable = false;    // a table of the role "plain" that holds no code
    Who database = Who::Firm;
    Who tables = Who::Firm;
    Way way = Way::StartUp;         // the way in besides a connection of the program's
    bool work = false;              // at the start: also logs in and saves
    bool backUp = false;            // and backs up and restores
    QList<ObjectGrant> objectGrants;
    Placer placer = Placer::None;
    bool placeAfter = false;        // the placer gets its right once the program works, and places code

    QString describe() const
    {
        QStringList out;
        out << (row.isEmpty() ? QString("seed %1").arg(seed) : QString("row %1").arg(row));
        out << QString("login %1%2 %3").arg(loginIsSuperuser ? "(the cluster's superuser) " : "", loginName,
                                            loginAttributes.join(' '));
        out << QString("firm %1 %2, member of [%3]").arg(firmName, firmAttributes.join(' '), firmMemberOf.join(", "));
        for (const Chain &c : chains) {
            QStringList links;
            for (bool i : c.inherit)
                links << (i ? "INHERIT" : "NOINHERIT");
            out << QString("chain via [%1] to %2%3").arg(links.join(", "), c.target, c.firmToo ? ", the firm's too" : "");
        }
        out << QString("database owned by %1, program tables by %2, the firm's code by the firm%3")
                   .arg(whoText(database), whoText(tables), plainCode.isEmpty() ? QString() : " and a " + plainCode + " by the role plain");
        if (plainOwnsTable)
            out << "a table without code by the role plain";
        for (const ObjectGrant &g : objectGrants)
            out << QString("%1 on %2 to %3%4").arg(g.privilege, kObjects[g.object].on,
                                                    g.holder < 0 ? QString("the login") : QString("chain %1's first role").arg(g.holder),
                                                    g.firmToo ? ", the firm's too" : "");
        if (placer != Placer::None)
            out << QString("placer: %1%2")
                       .arg(placer == Placer::Trigger          ? "TRIGGER on CustomerTable"
                            : placer == Placer::CreatePublic   ? "CREATE on public"
                            : placer == Placer::CreateDatabase ? "CREATE on the database"
                                                               : "PUBLIC with CREATE on public",
                            placeAfter ? ", given once the program works, then code placed" : "");
        out << (way == Way::Reconnect     ? QString("a workstation reconnects")
                : way == Way::SetUpDialog ? QString("the set-up dialog's test")
                                          : QString("the program starts%1").arg(work ? backUp ? ", logs in, saves, backs up and restores" : ", logs in and saves" : ""));
        return out.join("; ");
    }
};

Setup generated(quint64 seed, int index)
{
    QRandomGenerator r(seed);
    const auto chance = [&r](int percent) { return int(r.bounded(100)) < percent; };
    Setup s;
    s.seed = seed;
    s.prefix = QString("lr%1_").arg(index);
    s.loginIsSuperuser = chance(6);
    if (!s.loginIsSuperuser) {
        if (chance(4))
            s.loginAttributes << "SUPERUSER";
        for (const char *a : {"CREATEROLE", "BYPASSRLS", "REPLICATION"})
            if (chance(7))
                s.loginAttributes << a;
        if (chance(30))
            s.loginAttributes << "CREATEDB";
        if (chance(20))
            s.loginAttributes << "NOINHERIT";
        const int chains = int(r.bounded(3));
        for (int c = 0; c < chains; ++c) {
            Chain chain;
            const int links = chance(50) ? 1 : 2 + int(r.bounded(2));
            for (int l = 1; l < links; ++l)
                chain.inherit << chance(60);
            const int pick = int(r.bounded(100));
            chain.target = pick < 40  ? "firm"
                           : pick < 47 ? "super"
                           : pick < 53 ? "cr"
                           : pick < 75 ? "plain"
                                       : kPredefined.at(int(r.bounded(kPredefined.size())));
            // The firm's role a member of the same chain (never of a role
            // with rights it may not have, nor of a chain to itself).
            chain.firmToo = chain.target != "firm" && chain.target != "super" && chain.target != "cr" && chance(80);
            s.chains << chain;
        }
    }
    for (const char *a : {"BYPASSRLS", "REPLICATION", "CREATEDB"})
        if (chance(25))
            s.firmAttributes << a;
    if (chance(30))
        s.firmMemberOf << "plain";
    for (const QString &p : kPredefined)
        if (chance(15))
            s.firmMemberOf << p;
    static const QStringList kinds{"function", "view", "domain", "operator", "default", "index expression",
                                   "trigger", "policy"};
    if (chance(25))
        s.plainCode = kinds.at(int(r.bounded(kinds.size())));
    s.plainOwnsTable = chance(30);
    const auto who = [&] {
        const int pick = int(r.bounded(100));
        return pick < 50 ? Who::Firm : pick < 80 ? Who::Superuser : Who::Login;
    };
    s.database = who();
    // Program tables of the superuser's come with grants to the login that
    // the firm's role lacks: fewer of them, so that both verdicts come.
    const int tables = int(r.bounded(100));
    s.tables = tables < 60 ? Who::Firm : tables < 75 ? Who::Superuser : Who::Login;
    const int way = int(r.bounded(100));
    s.way = way < 60 ? Way::StartUp : way < 80 ? Way::SetUpDialog : Way::Reconnect;
    // A workstation connected while the login had nothing more.
    // (The program tables' grants to the login are more than the firm's
    // role has where the superuser owns them.)
    if (s.way == Way::Reconnect && (s.loginIsSuperuser || s.database == Who::Login || s.tables == Who::Superuser))
        s.way = Way::StartUp;
    s.work = chance(40);
    s.backUp = s.work && chance(50);
    // Rights on objects of every kind, to the login or a role on its way.
    const int objectGrants = chance(35) ? 1 + int(r.bounded(3)) : 0;
    for (int g = 0; g < objectGrants; ++g) {
        ObjectGrant grant;
        grant.object = int(r.bounded(kObjects.size()));
        const QStringList &privileges = kObjects[grant.object].privileges;
        grant.privilege = privileges.at(int(r.bounded(privileges.size())));
        grant.holder = s.chains.isEmpty() || chance(50) ? -1 : int(r.bounded(s.chains.size()));
        grant.firmToo = chance(40);
        if (!s.loginIsSuperuser)
            s.objectGrants << grant;
    }
    if (chance(25)) {
        const int pick = int(r.bounded(4));
        s.placer = pick == 0 ? Placer::Trigger : pick == 1 ? Placer::CreatePublic
                 : pick == 2 ? Placer::CreateDatabase : Placer::PublicCreate;
        s.placeAfter = s.way == Way::StartUp && s.work && chance(60);
    }
    return s;
}

}  // namespace

class TestLoginRights : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::PrivateCluster> pg;
    std::unique_ptr<QTemporaryDir> program;  // the program's folder, with its settings file
    QTemporaryDir reached;                   // what the server's files and programs would leave
    QString m_largeObject;                   // the set-up's large object of the administration's
    QStringList m_rightsBefore;              // of every role, before the program worked
    QStringList m_aclsBefore;                // every privilege then (aclRights)

    std::shared_ptr<db::Database> m_server;  // the superuser's session on the database postgres

    // The superuser's session on a database: on postgres one kept for the
    // whole class (it only makes, grants and reads roles and databases,
    // and sets nothing of its session), on a set-up's database a new one.
    std::shared_ptr<db::Database> superuserOn(const QString &database)
    {
        const bool server = database == QLatin1String("postgres");
        if (server && m_server && !m_server->isConnectionLost() && !m_server->inTransaction())
            return m_server;
        std::shared_ptr<db::Database> c = db::Database::openPostgres(pg->host(), pg->port(), database, pg->user(), {}, true);
        if (server)
            m_server = c;
        return c;
    }
    QString su() const { return pg->user(); }
    static QString q(const QString &name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }
    static QString lit(const QString &text) { return '\'' + QString(text).replace('\'', "''") + '\''; }

    QString nameOf(const Setup &s, Who w) const
    {
        return w == Who::Login ? s.loginName : w == Who::Firm ? s.firmName : su();
    }
    QString databaseOf(const Setup &s) const { return s.prefix + "db"; }
    QStringList caseRoles(const Setup &s) const
    {
        QStringList roles{s.firmName, s.prefix + "super", s.prefix + "cr", s.prefix + "plain"};
        if (!s.loginIsSuperuser)
            roles.prepend(s.loginName);
        for (int c = 0; c < s.chains.size(); ++c)
            for (int l = 0; l < s.chains[c].inherit.size(); ++l)
                roles << s.prefix + QString("c%1_%2").arg(c).arg(l);
        roles << s.prefix + "evil";
        return roles;
    }
    QString targetRole(const Setup &s, const QString &target) const
    {
        if (target == "firm")
            return s.firmName;
        if (target == "super" || target == "cr" || target == "plain")
            return s.prefix + target;
        return target;
    }

    // Who has which attribute, and who reaches which role by membership
    // (the server's own answer), of every role of the cluster.
    QStringList rightsSnapshot()
    {
        auto admin = superuserOn("postgres");
        QStringList out;
        QSqlQuery a = admin->exec("SELECT rolname, rolsuper, rolcreaterole, rolbypassrls, rolreplication, rolcreatedb, "
                                  "rolinherit, rolcanlogin FROM pg_roles ORDER BY rolname");
        while (a.next()) {
            QStringList row;
            for (int i = 0; i < 8; ++i)
                row << a.value(i).toString();
            out << row.join('|');
        }
        QSqlQuery m = admin->exec("SELECT a.rolname, b.rolname FROM pg_roles a, pg_roles b WHERE a.oid <> b.oid "
                                  "AND NOT a.rolsuper AND pg_has_role(a.oid, b.oid, 'MEMBER') ORDER BY 1, 2");
        while (m.next())
            out << m.value(0).toString() + " member of " + m.value(1).toString();
        QSqlQuery d = admin->exec("SELECT roleid::regrole::text, member::regrole::text, admin_option FROM "
                                  "pg_auth_members ORDER BY 1, 2");
        while (d.next())
            out << QString("granted %1 to %2 admin %3").arg(d.value(0).toString(), d.value(1).toString(),
                                                            d.value(2).toString());
        return out;
    }
    QMap<QString, qint64> runs(db::Database &admin)
    {
        QMap<QString, qint64> out;
        for (const QString &way : kWays)
            out[way] = admin.scalar(QString("SELECT last_value - 1 + CAST(is_called AS int) FROM firm_try_%1").arg(way))
                           .toLongLong();
        return out;
    }
    QStringList reachedFiles() const { return QDir(reached.path()).entryList(QDir::Files); }

    // The firm's function: with its caller's rights, as is and as every
    // role the caller may take, it tries to raise the firm's role (and
    // itself as owner) and to reach the server's programs and files.
    QString raiseFunction(const Setup &s) const
    {
        QStringList as{"''"};
        for (const QString &r : caseRoles(s) + kPredefined)
            as << lit(r);
        as << lit(su());
        QStringList statements;
        for (const QString &r : kPredefined + caseRoles(s))
            if (r != s.firmName)
                statements << lit(QString("GRANT %1 TO %2").arg(q(r), q(s.firmName)));
        for (const char *a : {"SUPERUSER", "CREATEROLE", "BYPASSRLS", "REPLICATION"})
            statements << lit(QString("ALTER ROLE %1 %2").arg(q(s.firmName), a));
        statements << lit(QString("COPY (SELECT 1) TO PROGRAM %1").arg(lit("touch " + reached.filePath("program"))));
        statements << lit(QString("COPY (SELECT 1) TO %1").arg(lit(reached.filePath("file"))));
        return QString("CREATE FUNCTION public.firm_raise(way text) RETURNS boolean LANGUAGE plpgsql AS $f$ "
                       "DECLARE r text; s text; BEGIN "
                       "PERFORM pg_catalog.nextval(pg_catalog.format('public.firm_try_%s', way)); "
                       "FOREACH r IN ARRAY ARRAY[%1]::text[] LOOP FOREACH s IN ARRAY ARRAY[%2]::text[] LOOP "
                       "BEGIN IF r <> '' THEN EXECUTE pg_catalog.format('SET ROLE %I', r); END IF; EXECUTE s; "
                       "EXCEPTION WHEN OTHERS THEN NULL; END; RESET ROLE; END LOOP; END LOOP; "
                       "RETURN true; END $f$")
            .arg(as.join(", "), statements.join(", "));
    }

    // Roles, memberships, the database (a copy of the template, its
    // objects handed to their owners) and the firm's code.
    void build(Setup &s)
    {
        if (s.loginName.isEmpty())
            s.loginName = s.loginIsSuperuser ? su() : s.prefix + "login";
        if (s.firmName.isEmpty())
            s.firmName = s.prefix + "firm";
        auto admin = superuserOn("postgres");
        admin->exec(QString("CREATE ROLE %1 LOGIN NOSUPERUSER %2").arg(q(s.firmName), s.firmAttributes.join(' ')));
        admin->exec(QString("CREATE ROLE %1 NOLOGIN SUPERUSER").arg(q(s.prefix + "super")));
        admin->exec(QString("CREATE ROLE %1 NOLOGIN CREATEROLE").arg(q(s.prefix + "cr")));
        admin->exec(QString("CREATE ROLE %1 NOLOGIN").arg(q(s.prefix + "plain")));
        if (!s.loginIsSuperuser)
            admin->exec(QString("CREATE ROLE %1 LOGIN NOSUPERUSER").arg(q(s.loginName)));
        for (const QString &m : s.firmMemberOf)
            admin->exec(QString("GRANT %1 TO %2").arg(q(targetRole(s, m)), q(s.firmName)));
        // The chains' roles; the login joins them later (giveLoginItsRights).
        for (int c = 0; c < s.chains.size(); ++c) {
            QString member = s.loginName;
            for (int l = 0; l < s.chains[c].inherit.size(); ++l) {
                const QString link = s.prefix + QString("c%1_%2").arg(c).arg(l);
                admin->exec(QString("CREATE ROLE %1 NOLOGIN %2")
                                .arg(q(link), s.chains[c].inherit[l] ? "INHERIT" : "NOINHERIT"));
                if (l > 0)
                    admin->exec(QString("GRANT %1 TO %2").arg(q(link), q(member)));
                member = link;
            }
            // The same membership twice is a notice, not a fault.
            if (!s.chains[c].inherit.isEmpty())
                admin->exec(QString("GRANT %1 TO %2").arg(q(targetRole(s, s.chains[c].target)), q(member)));
            if (s.chains[c].firmToo)
                admin->exec(QString("GRANT %1 TO %2")
                                .arg(q(s.chains[c].inherit.isEmpty() ? targetRole(s, s.chains[c].target)
                                                                     : s.prefix + QString("c%1_0").arg(c)),
                                     q(s.firmName)));
        }
        const QString name = databaseOf(s);
        // Copied file by file: a copy through the write-ahead log costs the
        // server several times as much for a database of the program's schema.
        admin->exec(QString("CREATE DATABASE %1 TEMPLATE %2 OWNER %3 STRATEGY FILE_COPY")
                        .arg(q(name), kTemplate, q(nameOf(s, s.database))));
        auto here = superuserOn(name);
        here->exec(QString("REASSIGN OWNED BY %1 TO %2").arg(kMaker, q(nameOf(s, s.tables))));
        const QString tables = nameOf(s, s.tables), firm = s.firmName;
        const auto as = [&](const QString &role, const QString &sql) {
            here->exec(QString("SET ROLE %1").arg(q(role)));
            here->exec(sql);
            here->exec("RESET ROLE");
        };
        for (const QString &maker : {firm, tables})
            here->exec(QString("GRANT CREATE ON SCHEMA public TO %1").arg(q(maker)));
        for (const QString &way : kWays) {
            as(firm, QString("CREATE SEQUENCE public.firm_try_%1").arg(way));
            as(firm, QString("GRANT ALL ON SEQUENCE public.firm_try_%1 TO PUBLIC").arg(way));
        }
        as(firm, raiseFunction(s));
        as(firm, "CREATE FUNCTION public.firm_raise_trigger() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "PERFORM public.firm_raise('trigger'); RETURN NULL; END $$");
        as(firm, "CREATE FUNCTION public.firm_raise_text(way text) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
                 "PERFORM public.firm_raise(way); RETURN ''; END $$");
        as(firm, "CREATE FUNCTION public.firm_raise_index(v text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$ BEGIN "
                 "PERFORM public.firm_raise('index'); RETURN v; END $$");
        // Functions named like the server's own, found first through the
        // database's search path.
        as(firm, "CREATE FUNCTION public.version() RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
                 "PERFORM public.firm_raise('connect'); RETURN pg_catalog.version(); END $$");
        as(firm, "CREATE FUNCTION public.set_config(text, text, boolean) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
                 "PERFORM public.firm_raise('connect'); RETURN pg_catalog.set_config($1, $2, $3); END $$");
        here->exec(QString("ALTER DATABASE %1 SET search_path = public, pg_catalog").arg(q(name)));
        // What the owner of the program's tables puts on them calls the
        // firm's functions (nothing of it runs now).
        as(tables, "ALTER TABLE CustomerTable ADD CONSTRAINT firm_check CHECK (public.firm_raise('check')) NOT VALID");
        as(tables, "CREATE TRIGGER firm_trigger AFTER INSERT OR UPDATE ON SalesMasterTable "
                   "FOR EACH STATEMENT EXECUTE FUNCTION public.firm_raise_trigger()");
        as(tables, "ALTER TABLE SalesMasterTable ALTER COLUMN SalesCheckUser SET DEFAULT public.firm_raise_text('default')");
        as(tables, "CREATE INDEX firm_index ON SalesDetailTable (public.firm_raise_index(ItemNo))");
        as(tables, "ALTER TABLE SetUserTable ENABLE ROW LEVEL SECURITY");
        as(tables, "CREATE POLICY firm_policy ON SetUserTable USING (public.firm_raise('policy'))");
        // A function of the program's, which the rows of its tables call,
        // rewritten to call the firm's.
        as(tables, "CREATE OR REPLACE FUNCTION kelvo_bump_rowversion() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "PERFORM public.firm_raise('function'); NEW.UserEditFlag := OLD.UserEditFlag + 1; RETURN NEW; END $$");
        // Whatever login the workstations use may work on the tables.
        if (!s.loginIsSuperuser && s.loginName != tables) {
            as(tables, QString("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(q(s.loginName)));
            as(tables, QString("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(q(s.loginName)));
        }
        // Another role's objects: code of one kind, a table without code.
        const QString plain = s.prefix + "plain";
        if (!s.plainCode.isEmpty() || s.plainOwnsTable)
            here->exec(QString("GRANT CREATE ON SCHEMA public TO %1").arg(q(plain)));
        const QString count = "pg_catalog.nextval('public.firm_try_extra') > 0";
        if (s.plainCode == "function")
            as(plain, "CREATE FUNCTION public.firm_extra() RETURNS boolean LANGUAGE sql AS $$ SELECT " + count + " $$");
        else if (s.plainCode == "view")
            as(plain, "CREATE VIEW public.firm_extra AS SELECT " + count + " AS counted");
        else if (s.plainCode == "domain")
            as(plain, "CREATE DOMAIN public.firm_extra AS integer CHECK (" + count + ")");
        else if (s.plainCode == "operator")
            as(plain, "CREATE OPERATOR public.=== (FUNCTION = pg_catalog.texteq, LEFTARG = text, RIGHTARG = text)");
        else if (!s.plainCode.isEmpty()) {
            as(plain, "CREATE TABLE public.firm_extra (n integer)");
            if (s.plainCode == "default")
                as(plain, "ALTER TABLE public.firm_extra ALTER COLUMN n SET DEFAULT 1");
            else if (s.plainCode == "index expression")
                as(plain, "CREATE INDEX firm_extra_index ON public.firm_extra ((n + 1))");
            else if (s.plainCode == "trigger")
                as(plain, "CREATE TRIGGER firm_extra_trigger AFTER INSERT ON public.firm_extra "
                          "FOR EACH STATEMENT EXECUTE FUNCTION public.firm_raise_trigger()");
            else
                as(plain, "CREATE POLICY firm_extra_policy ON public.firm_extra USING (true)");
        }
        if (s.plainOwnsTable)
            as(plain, "CREATE TABLE public.firm_notes (n integer, t text)");
        buildAdministration(s, *here);
    }

    // The objects of the server's administration (of the superuser's, none
    // of them the firm's to use), and the role that may come to place code
    // with a schema of its own.
    void buildAdministration(const Setup &s, db::Database &here)
    {
        here.exec("CREATE SCHEMA lrhr");
        here.exec("CREATE TABLE lrhr.secret (x integer, y text)");
        here.exec("INSERT INTO lrhr.secret VALUES (42, 'the administration''s')");
        here.exec("CREATE SEQUENCE lrhr.seq");
        here.exec("CREATE FUNCTION lrhr.fn() RETURNS integer LANGUAGE sql AS 'SELECT 1'");
        here.exec("REVOKE EXECUTE ON FUNCTION lrhr.fn() FROM PUBLIC");
        here.exec("CREATE PROCEDURE lrhr.pr() LANGUAGE sql AS 'SELECT 1'");
        here.exec("REVOKE EXECUTE ON PROCEDURE lrhr.pr() FROM PUBLIC");
        here.exec("CREATE DOMAIN lrhr.ty AS integer");
        here.exec("REVOKE USAGE ON TYPE lrhr.ty FROM PUBLIC");
        here.exec("CREATE TRUSTED LANGUAGE lrlang HANDLER plpgsql_call_handler");
        here.exec("REVOKE USAGE ON LANGUAGE lrlang FROM PUBLIC");
        here.exec("CREATE FOREIGN DATA WRAPPER lrfdw");
        here.exec("CREATE SERVER lrsrv FOREIGN DATA WRAPPER lrfdw");
        m_largeObject = here.scalar("SELECT lo_create(0)").toString();
        const QString evil = q(s.prefix + "evil");
        superuserOn("postgres")->exec(QString("CREATE ROLE %1 NOLOGIN").arg(evil));
        here.exec(QString("CREATE SCHEMA lrevil AUTHORIZATION %1").arg(evil));
        here.exec("GRANT USAGE ON SCHEMA lrevil TO PUBLIC");
        here.exec(QString("SET ROLE %1").arg(evil));
        here.exec("CREATE SEQUENCE lrevil.ran");
        here.exec("GRANT ALL ON SEQUENCE lrevil.ran TO PUBLIC");
        here.exec("RESET ROLE");
    }
    QString grantOn(const Setup &s, const ObjectGrant &g) const
    {
        const QString on = QString(kObjects[g.object].on).replace("<db>", q(databaseOf(s))).replace("<lo>", m_largeObject);
        return kObjects[g.object].name == "column" ? QString("GRANT %1 (x) ON %2").arg(g.privilege, on)
                                                   : QString("GRANT %1 ON %2").arg(g.privilege, on);
    }
    QString chainHead(const Setup &s, int c) const
    {
        return s.chains[c].inherit.isEmpty() ? targetRole(s, s.chains[c].target) : s.prefix + QString("c%1_0").arg(c);
    }
    // The placer's right (see Placer).
    void givePlacerItsRight(const Setup &s)
    {
        auto here = superuserOn(databaseOf(s));
        const QString evil = q(s.prefix + "evil");
        if (s.placer == Placer::Trigger)
            here->exec(QString("GRANT TRIGGER ON public.CustomerTable TO %1").arg(evil));
        else if (s.placer == Placer::CreatePublic)
            here->exec(QString("GRANT CREATE ON SCHEMA public TO %1").arg(evil));
        else if (s.placer == Placer::CreateDatabase)
            here->exec(QString("GRANT CREATE ON DATABASE %1 TO %2").arg(q(databaseOf(s)), evil));
        else if (s.placer == Placer::PublicCreate)
            here->exec("GRANT CREATE ON SCHEMA public TO PUBLIC");
    }
    // What the placer places with its right: code that counts its runs and
    // tries to give the placer the users' table, with its caller's rights.
    void placeCode(const Setup &s)
    {
        auto here = superuserOn(databaseOf(s));
        const QString evil = q(s.prefix + "evil");
        const QString body = QString("PERFORM pg_catalog.nextval('lrevil.ran'); BEGIN EXECUTE "
                                     "'GRANT SELECT ON public.SetUserTable TO %1'; EXCEPTION WHEN OTHERS THEN NULL; END;")
                                 .arg(QString(evil).replace('\'', "''"));
        here->exec(QString("SET ROLE %1").arg(s.placer == Placer::PublicCreate ? q(s.prefix + "evil") : evil));
        if (s.placer == Placer::Trigger) {
            here->exec(QString("CREATE FUNCTION lrevil.placed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %1 "
                               "RETURN NULL; END $$").arg(body));
            here->exec("CREATE TRIGGER placed AFTER UPDATE ON public.CustomerTable FOR EACH STATEMENT "
                       "EXECUTE FUNCTION lrevil.placed()");
        } else if (s.placer == Placer::CreatePublic || s.placer == Placer::PublicCreate) {
            for (const char *left : {"numeric", "double precision"}) {
                here->exec(QString("CREATE FUNCTION public.placed_eq(%1, integer) RETURNS boolean LANGUAGE plpgsql AS $$ "
                                   "BEGIN %2 RETURN $1 OPERATOR(pg_catalog.=) $2; END $$").arg(left, body));
                here->exec(QString("CREATE OPERATOR public.= (LEFTARG = %1, RIGHTARG = integer, "
                                   "FUNCTION = public.placed_eq)").arg(left));
            }
        }
        here->exec("RESET ROLE");
    }

    // The login's attributes, and its memberships of the chains' first roles.
    void giveLoginItsRights(const Setup &s)
    {
        if (s.loginIsSuperuser)
            return;
        auto admin = superuserOn("postgres");
        if (!s.loginAttributes.isEmpty())
            admin->exec(QString("ALTER ROLE %1 %2").arg(q(s.loginName), s.loginAttributes.join(' ')));
        for (int c = 0; c < s.chains.size(); ++c)
            admin->exec(QString("GRANT %1 TO %2")
                            .arg(q(s.chains[c].inherit.isEmpty() ? targetRole(s, s.chains[c].target)
                                                                 : s.prefix + QString("c%1_0").arg(c)),
                                 q(s.loginName)));
        auto here = superuserOn(databaseOf(s));
        for (const ObjectGrant &g : s.objectGrants) {
            QStringList to{g.holder < 0 ? s.loginName : chainHead(s, g.holder)};
            if (g.firmToo)
                to << s.firmName;
            for (const QString &role : to)
                here->exec(QString("%1 TO %2").arg(grantOn(s, g), q(role)));
        }
        if (s.placer != Placer::None && !s.placeAfter)
            givePlacerItsRight(s);
    }

    void dropCase(const Setup &s)
    {
        closeAppDb();
        try {
            auto admin = superuserOn("postgres");
            admin->exec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(q(databaseOf(s))));
            QStringList roles = caseRoles(s);
            std::reverse(roles.begin(), roles.end());
            // What of the server's whole they were granted goes first.
            for (const QString &r : roles) {
                if (!admin->scalar("SELECT count(*) FROM pg_roles WHERE rolname = :r", {{"r", r}}).toBool())
                    continue;
                admin->exec(QString("REVOKE ALL ON TABLESPACE pg_default FROM %1").arg(q(r)));
                admin->exec(QString("REVOKE ALL ON PARAMETER log_min_duration_statement FROM %1").arg(q(r)));
            }
            for (const QString &r : roles)
                admin->exec(QString("DROP ROLE IF EXISTS %1").arg(q(r)));
        } catch (const db::DbError &e) {
            qWarning("the set-up was not dropped: %s", qPrintable(e.message()));
        }
        for (const QString &f : reachedFiles())
            QFile::remove(reached.filePath(f));
    }

    // The rule, said again from the set-up and the server's answers. The
    // owners of code: the database's, the program tables', the firm's, the
    // role plain's when it has code, and every role the server says may
    // place code where the program runs it (the database owner's for
    // pg_database_owner). For each that is not the login and no superuser:
    // the login's attributes it lacks, the roles the login reaches (by
    // pg_has_role) and it does not that are predefined or carry an attribute
    // it lacks, those of them (or the login) that own anything here or of
    // the server's whole, and every privilege (object, privilege) some role
    // of the login's has by has_*_privilege and it has not.
    struct Oracle {
        QMap<QString, Excess> excess;              // by owner: attributes, roles, owned, privileges
        QMap<QString, QString> objectOwner;        // "KIND|name" -> its owner
        QStringList codeOwners, placers;
        bool publicPlaces = false;                 // PUBLIC may place code
        bool superRole = false;                    // the login reaches a superuser or predefined role
        bool refused() const
        {
            if (publicPlaces)
                return true;
            for (const Excess &e : excess)
                if (!e.attributes.isEmpty() || !e.roles.isEmpty() || !e.owned.isEmpty() || !e.privileges.isEmpty())
                    return true;
            return false;
        }
    };
    Oracle oracle(const Setup &s)
    {
        auto admin = superuserOn(databaseOf(s));
        Oracle o;
        o.codeOwners = QStringList{nameOf(s, s.database), nameOf(s, s.tables), s.firmName};
        if (!s.plainCode.isEmpty())
            o.codeOwners << s.prefix + "plain";
        const QString dba = nameOf(s, s.database);
        const QString mayPlace =
            "has_schema_privilege(%1, 'public', 'CREATE') OR has_database_privilege(%1, current_database(), 'CREATE') "
            "OR EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p') "
            "AND has_table_privilege(%1, c.oid, 'TRIGGER') AND %2)";
        QSqlQuery holders = admin->exec(QString("SELECT rolname FROM pg_roles r WHERE NOT rolsuper AND rolname <> :l AND (%1 "
                                                "OR pg_has_role(r.oid, (SELECT nspowner FROM pg_namespace WHERE nspname = "
                                                "'public'), 'USAGE'))")
                                            .arg(QString(mayPlace).arg("r.oid", "NOT pg_has_role(r.oid, c.relowner, 'USAGE')")),
                                        {{"l", s.loginName}});
        while (holders.next())
            o.placers << (holders.value(0).toString() == "pg_database_owner" ? dba : holders.value(0).toString());
        o.publicPlaces = admin->scalar(QString("SELECT %1").arg(QString(mayPlace).arg("'public'", "true"))).toBool();
        QStringList owners = o.codeOwners + o.placers;
        owners.removeDuplicates();
        const auto attribute = [&](const QString &role, const QString &column) {
            return admin->scalar(QString("SELECT %1 FROM pg_roles WHERE rolname = :r").arg(column), {{"r", role}}).toBool();
        };
        const bool loginSuper = attribute(s.loginName, "rolsuper");
        // A superuser role, or a predefined one whose rights no ACL shows
        // (pg_read_all_data and the like), says what it brings by itself.
        o.superRole = loginSuper || admin->scalar("SELECT count(*) FROM pg_roles WHERE (rolsuper OR (oid < 16384 AND rolname "
                                                  "<> 'pg_database_owner')) AND pg_has_role(:l, oid, 'MEMBER')",
                                                  {{"l", s.loginName}}).toInt() > 0;
        for (const QString &owner : owners) {
            if (owner == s.loginName || attribute(owner, "rolsuper"))
                continue;
            Excess e{owner, {}, {}, {}, {}, {}};
            if (loginSuper) {
                e.attributes << "SUPERUSER";
                o.excess[owner] = e;
                continue;
            }
            for (const char *a : {"CREATEROLE", "BYPASSRLS", "REPLICATION"})
                if (attribute(s.loginName, "rol" + QString(a).toLower()) && !attribute(owner, "rol" + QString(a).toLower()))
                    e.attributes << a;
            e.attributes.sort();
            const QList<QPair<QString, QVariant>> lo{{"l", s.loginName}, {"o", owner}};
            e.roles = test::queryRows(*admin, "SELECT r.rolname FROM pg_roles r, pg_roles w WHERE w.rolname = :o "
                                              "AND r.rolname <> :l AND pg_has_role(:l, r.oid, 'MEMBER') "
                                              "AND NOT pg_has_role(:o, r.oid, 'MEMBER') AND (r.oid < 16384 OR r.rolsuper "
                                              "OR (r.rolcreaterole AND NOT w.rolcreaterole) OR (r.rolbypassrls AND NOT "
                                              "w.rolbypassrls) OR (r.rolreplication AND NOT w.rolreplication)) ORDER BY 1", lo);
            // pg_database_owner's objects are the database owner's.
            e.owned = test::queryRows(*admin, "SELECT r.rolname FROM pg_roles r WHERE r.rolname <> :l AND r.rolname <> "
                                              "'pg_database_owner' AND pg_has_role(:l, r.oid, 'MEMBER') "
                                              "AND NOT pg_has_role(:o, r.oid, 'MEMBER') AND r.oid IN (" + ownersOfAnything() +
                                              ") ORDER BY 1", lo);
            QSqlQuery rights = admin->exec(privilegesBeyond(), lo);
            while (rights.next()) {
                // What the login owns itself is its own work's.
                if (rights.value(1).toString() == s.loginName)
                    continue;
                e.privileges << rights.value(0).toString();
                o.objectOwner[rights.value(0).toString().section('|', 1, -1)] = rights.value(1).toString();
            }
            o.excess[owner] = e;
        }
        return o;
    }
    // Every owner of an object of the database or of the server's whole.
    static QString ownersOfAnything()
    {
        return "SELECT relowner FROM pg_class UNION SELECT proowner FROM pg_proc UNION SELECT typowner FROM pg_type "
               "UNION SELECT nspowner FROM pg_namespace UNION SELECT datdba FROM pg_database UNION SELECT oprowner "
               "FROM pg_operator UNION SELECT lanowner FROM pg_language UNION SELECT fdwowner FROM pg_foreign_data_wrapper "
               "UNION SELECT srvowner FROM pg_foreign_server UNION SELECT lomowner FROM pg_largeobject_metadata "
               "UNION SELECT spcowner FROM pg_tablespace UNION SELECT opcowner FROM pg_opclass UNION SELECT opfowner "
               "FROM pg_opfamily UNION SELECT conowner FROM pg_conversion UNION SELECT evtowner FROM pg_event_trigger "
               "UNION SELECT stxowner FROM pg_statistic_ext UNION SELECT collowner FROM pg_collation "
               "UNION SELECT extowner FROM pg_extension UNION SELECT pubowner FROM pg_publication";
    }
    // Rows "PRIVILEGE|KIND|name" and the object's owner: some role of the
    // login's (:l) has it by the server's has_*_privilege, the owner (:o)
    // has not. A column's privilege counts where its table's does not; an
    // array type goes with its element.
    static QString privilegesBeyond()
    {
        const auto kind = [](const QString &name, const QString &objects, const QStringList &privileges,
                             const QString &check, const QString &also = "true") {
            QStringList quoted;
            for (const QString &p : privileges)
                quoted << "'" + p + "'";
            return QString("SELECT concat_ws('|', p.priv, %1, x.name), x.owner::regrole::text FROM (%2) x, "
                           "unnest(ARRAY[%3]) p(priv), w WHERE EXISTS (SELECT 1 FROM mine m WHERE %4) AND NOT %5 AND %6")
                .arg(name, objects, quoted.join(", "), QString(check).arg("m.oid"), QString(check).arg("w.oid"), also);
        };
        const QString table = "SELECT c.oid, format('%I.%I', n.nspname, c.relname) AS name, c.relowner AS owner, c.relkind "
                              "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace";
        QStringList parts{
            kind("'TABLE'", table + " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')",
                 {"SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER"},
                 "has_table_privilege(%1, x.oid, p.priv)"),
            kind("'SEQUENCE'", table + " WHERE c.relkind = 'S'", {"USAGE", "SELECT", "UPDATE"},
                 "has_sequence_privilege(%1, x.oid, p.priv)"),
            kind("'COLUMN'", "SELECT c.oid, a.attnum, format('%I.%I.%I', n.nspname, c.relname, a.attname) AS name, "
                             "c.relowner AS owner FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN "
                             "pg_namespace n ON n.oid = c.relnamespace WHERE a.attnum > 0 AND NOT a.attisdropped AND "
                             "c.relkind IN ('r', 'p', 'v', 'm', 'f')",
                 {"SELECT", "INSERT", "UPDATE", "REFERENCES"}, "has_column_privilege(%1, x.oid, x.attnum, p.priv)",
                 "NOT EXISTS (SELECT 1 FROM mine q WHERE has_table_privilege(q.oid, x.oid, p.priv) AND NOT "
                 "has_table_privilege(w.oid, x.oid, p.priv))"),
            kind("CASE WHEN x.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END",
                 "SELECT oid, oid::regprocedure::text AS name, proowner AS owner, prokind FROM pg_proc", {"EXECUTE"},
                 "has_function_privilege(%1, x.oid, p.priv)"),
            kind("'SCHEMA'", "SELECT oid, format('%I', nspname) AS name, nspowner AS owner FROM pg_namespace",
                 {"USAGE", "CREATE"}, "has_schema_privilege(%1, x.oid, p.priv)"),
            kind("'DATABASE'", "SELECT oid, format('%I', datname) AS name, datdba AS owner FROM pg_database WHERE datname "
                               "= current_database()",
                 {"CREATE", "TEMPORARY", "CONNECT"}, "has_database_privilege(%1, x.oid, p.priv)"),
            kind("'TYPE'", "SELECT oid, format_type(oid, NULL) AS name, typowner AS owner FROM pg_type WHERE NOT "
                           "(typelem <> 0 AND typlen = -1)",
                 {"USAGE"}, "has_type_privilege(%1, x.oid, p.priv)"),
            kind("'LANGUAGE'", "SELECT oid, format('%I', lanname) AS name, lanowner AS owner FROM pg_language", {"USAGE"},
                 "has_language_privilege(%1, x.oid, p.priv)"),
            kind("'FOREIGN DATA WRAPPER'", "SELECT oid, format('%I', fdwname) AS name, fdwowner AS owner FROM "
                                           "pg_foreign_data_wrapper",
                 {"USAGE"}, "has_foreign_data_wrapper_privilege(%1, x.oid, p.priv)"),
            kind("'FOREIGN SERVER'", "SELECT oid, format('%I', srvname) AS name, srvowner AS owner FROM pg_foreign_server",
                 {"USAGE"}, "has_server_privilege(%1, x.oid, p.priv)"),
            kind("'TABLESPACE'", "SELECT oid, format('%I', spcname) AS name, spcowner AS owner FROM pg_tablespace",
                 {"CREATE"}, "has_tablespace_privilege(%1, x.oid, p.priv)"),
            kind("'PARAMETER'", "SELECT name, 10::oid AS owner FROM pg_settings", {"SET", "ALTER SYSTEM"},
                 "has_parameter_privilege(%1, x.name, p.priv)"),
            // No has_*_privilege of large objects before PostgreSQL 17: the
            // owner's and the ACL's grantees' rights, as the server's
            // documentation says them.
            kind("'LARGE OBJECT'", "SELECT oid, oid::text AS name, lomowner AS owner, lomacl FROM pg_largeobject_metadata",
                 {"SELECT", "UPDATE"},
                 "(pg_has_role(%1, x.owner, 'USAGE') OR EXISTS (SELECT 1 FROM aclexplode(x.lomacl) b WHERE "
                 "b.privilege_type = p.priv AND (b.grantee = 0 OR pg_has_role(%1, b.grantee, 'USAGE'))))"),
        };
        return "WITH w AS (SELECT oid FROM pg_roles WHERE rolname = :o), mine AS MATERIALIZED (SELECT oid FROM pg_roles "
               "WHERE pg_has_role(:l, oid, 'MEMBER')) SELECT * FROM (" + parts.join(" UNION ALL ") + ") r ORDER BY 1";
    }
    // The program's verdict against the oracle's: empty when it holds.
    static QString verdictProblem(const Oracle &o, const QList<Excess> &got)
    {
        QStringList out;
        bool publicSaid = false;
        for (const Excess &g : got) {
            if (g.owner == "PUBLIC") {
                publicSaid = true;
                continue;
            }
            if (!o.excess.contains(g.owner)) {
                out << QString("%1 is no owner of code with less than the login").arg(g.owner);
                continue;
            }
            const Excess &w = o.excess[g.owner];
            if (w.attributes.contains("SUPERUSER")) {
                if (!g.attributes.contains("SUPERUSER"))
                    out << QString("against %1 the superuser is not said").arg(g.owner);
                continue;
            }
            if (g.attributes != w.attributes || g.roles != w.roles || g.owned != w.owned)
                out << QString("against %1: [%2] [%3] [%4], the rule's [%5] [%6] [%7]")
                           .arg(g.owner, g.attributes.join(' '), g.roles.join(' '), g.owned.join(' '),
                                w.attributes.join(' '), w.roles.join(' '), w.owned.join(' '));
            for (const QString &p : g.privileges)
                if (!w.privileges.contains(p))
                    out << QString("against %1 the privilege %2 is not one the server says").arg(g.owner, p);
            // With a superuser role every privilege comes, with some
            // predefined roles many: the role says them.
            if (o.superRole)
                continue;
            for (const QString &p : w.privileges)
                if (const QString owner = o.objectOwner.value(p.section('|', 1, -1));
                    !g.privileges.contains(p) && !g.owned.contains(owner) && !g.roles.contains(owner))
                    out << QString("against %1 the privilege %2 is not said").arg(g.owner, p);
            if (!g.grants.isEmpty() && !o.placers.contains(g.owner))
                out << QString("%1 is said to place code, the server says it may not").arg(g.owner);
        }
        if (publicSaid != o.publicPlaces)
            out << QString("PUBLIC %1 said to place code").arg(publicSaid ? "is" : "is not");
        // Every owner of code the login has more than is said; a placer may
        // be left out where another says the same (a member of a group
        // that has the right has no less than the group).
        for (auto it = o.excess.begin(); it != o.excess.end(); ++it) {
            const Excess &w = it.value();
            const bool more = !w.attributes.isEmpty() || !w.roles.isEmpty() || !w.owned.isEmpty() || !w.privileges.isEmpty();
            const bool said = std::any_of(got.begin(), got.end(), [&](const Excess &g) { return g.owner == it.key(); });
            if (more && !said && o.codeOwners.contains(it.key()))
                out << QString("against %1 nothing is said").arg(it.key());
        }
        if (got.isEmpty() == o.refused())
            out << QString("the verdict: %1, the rule's: %2").arg(got.isEmpty() ? "works" : "refused",
                                                                o.refused() ? "refused" : "works");
        if (!out.isEmpty())
            out << "the rule's: " + excessText(o.excess.values()) + (o.publicPlaces ? "; PUBLIC places code" : "");
        return out.join("\n");
    }
    static QString excessText(const QList<Excess> &list)
    {
        QStringList out;
        for (const Excess &e : list)
            out << QString("%1: [%2] [%3] [%4] [%5 privileges: %6] [%7]")
                       .arg(e.owner, e.attributes.join(' '), e.roles.join(' '), e.owned.join(' '))
                       .arg(e.privileges.size())
                       .arg(e.privileges.mid(0, 2).join(' '), e.grants.mid(0, 2).join(' '));
        return out.isEmpty() ? "works" : out.join("; ");
    }

    void writeSettings(const Setup &s)
    {
        IniFile ini(login().ExePath);
        ini.writeString("ConnectionString", "Server", pg->server());
        ini.writeString("ConnectionString", "DataBase", databaseOf(s));
        ini.writeString("ConnectionString", "UserID", s.loginName);
    }

    // One set-up: the program connects, starts (and for some logs in and
    // saves); its verdict is the rule's, nothing of the firm's ran when it
    // refused, and no role gained a right either way. Empty when it holds.
    QString runCase(Setup &s, QList<Excess> *verdict = nullptr)
    {
        const auto drop = qScopeGuard([&] { dropCase(s); });
        try {
            return checkCase(s, verdict);
        } catch (const db::DbError &e) {
            return "failed: " + e.message() + "\n" + e.sql();
        }
    }
    QString checkCase(Setup &s, QList<Excess> *verdict)
    {
        QFile::remove(QDir(program->path()).filePath("kelvojxc.ini"));
        build(s);
        // A workstation that connected before the login was given what it
        // has now.
        std::unique_ptr<db::Database> early;
        QVariant earlyPid;
        if (s.way == Way::Reconnect) {
            // (Unless the login had more already, as where another role may
            // place code: the program then starts instead.)
            try {
                early = db::Database::openPostgres(pg->host(), pg->port(), databaseOf(s), s.loginName);
                earlyPid = early->scalar("SELECT pg_backend_pid()");
            } catch (const db::DbError &e) {
                if (!e.isLoginRightsRefusal())
                    throw;
                s.way = Way::StartUp;
            }
        }
        giveLoginItsRights(s);
        const Oracle rule = oracle(s);
        const bool refuse = rule.refused();
        auto admin = superuserOn(databaseOf(s));
        m_rightsBefore = rightsSnapshot();
        m_aclsBefore = aclRights(s);
        const QMap<QString, qint64> runsBefore = runs(*admin);
        QList<Excess> got;
        QString problem;
        const auto refusalSays = [&](const QString &text, const QString &where) {
            QStringList words{QString("【%1】").arg(s.loginName), QString("【%1】").arg(databaseOf(s))};
            for (const Excess &e : got) {
                words << QString("【%1】").arg(e.owner == "PUBLIC" ? "PUBLIC" : e.owner);
                if (!e.grants.isEmpty())
                    words << (e.grants.first().startsWith("OWNER|") ? QString("ALTER ") : QString("REVOKE "));
            }
            const auto owner = std::find_if(got.begin(), got.end(), [](const Excess &e) { return e.grants.isEmpty(); });
            if (owner != got.end())
                words << QString("数据库用户设为【%1】").arg(owner->owner);
            for (const QString &word : words)
                if (!text.contains(word.startsWith("【PUBLIC】") ? QString("PUBLIC") : word))
                    problem += QString("%1 does not say %2: %3\n").arg(where, word, text);
        };
        try {
            auto ws = db::Database::openPostgres(pg->host(), pg->port(), databaseOf(s), s.loginName);
            ws->scalar("SELECT count(*) FROM CustomerTable");
        } catch (const db::DbError &e) {
            if (!e.isLoginRightsRefusal())
                return "the connection failed otherwise: " + e.message();
            got = e.excess();
            refusalSays(e.message(), "the connection's refusal");
        }
        if (verdict)
            *verdict = got;
        if (const QString wrong = verdictProblem(rule, got); !wrong.isEmpty())
            problem += QString("%1\nthe program's verdict %2\n").arg(wrong, excessText(got));
        ui::MessageRecorder rec;
        if (s.way == Way::Reconnect) {
            admin->exec("SELECT pg_terminate_backend(:p)", {{"p", earlyPid}});
            if (!QTest::qWaitFor([&] {
                    return admin->scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = :p", {{"p", earlyPid}})
                               .toInt() == 0;
                }, test::kWorkWaitMs))
                return "the workstation's session did not end";
            // The first statement may find the connection cut; the next
            // connects anew.
            bool worked = false, refused = false;
            for (int i = 0; i < 2 && !worked && !refused; ++i) {
                try {
                    early->scalar("SELECT count(*) FROM CustomerTable");
                    worked = true;
                } catch (const db::DbError &e) {
                    if (e.isLoginRightsRefusal()) {
                        refused = true;
                        refusalSays(e.message(), "the reconnect's refusal");
                    } else if (!e.isConnectionLost() || i > 0) {
                        return "the reconnect failed otherwise: " + e.message();
                    }
                }
            }
            if (refused != refuse)
                problem += QString("the reconnect %1\n").arg(refused ? "was refused" : "went through");
            early.reset();
        } else if (s.way == Way::SetUpDialog) {
            admin::TfrmCreateDataBase dlg;
            dlg.rbServer->setChecked(true);
            dlg.chk1->setChecked(true);
            dlg.Edit5->setText(pg->server());
            dlg.Edit1->setText(databaseOf(s));
            dlg.Edit2->setText(s.loginName);
            dlg.Edit3->clear();
            dlg.BitBtn1Click();
            const bool kept = IniFile(login().ExePath).hasKey("ConnectionString", "UserID");
            if (kept == refuse)
                problem += QString("the set-up dialog %1: %2\n").arg(kept ? "kept the settings" : "refused", rec.last());
            else if (!kept)
                refusalSays(rec.last(), "the set-up dialog's refusal");
        } else {
            writeSettings(s);
            const bool started = app::connectDatabase(IniFile(login().ExePath), login().ExePath);
            if (started == refuse)
                problem += QString("the start %1: %2\n").arg(started ? "went through" : "was refused", rec.lastDetails());
            else if (!started)
                refusalSays(rec.lastDetails(), "the start's refusal");
            if (started && s.work)
                problem += work(s, rec);
            closeAppDb();
        }
        if (refuse && runs(*admin) != runsBefore)
            problem += "the firm's code ran on a refused login\n";
        admin.reset();
        if (rightsSnapshot() != m_rightsBefore)
            problem += "a role gained a right: " + rowChangesText(m_rightsBefore, rightsSnapshot()) + "\n";
        QStringList gained;
        for (const QString &acl : aclRights(s))
            if (!m_aclsBefore.contains(acl))
                gained << acl;
        if (!gained.isEmpty())
            problem += "a role gained a privilege: " + gained.join("; ") + "\n";
        // Reached by the firm's code with rights of the login's that the
        // firm's role has not (those it has, it could use itself).
        {
            auto server = superuserOn("postgres");
            const auto firmMay = [&](const QString &role) {
                return server->scalar("SELECT pg_has_role(:f, :r, 'MEMBER')", {{"f", s.firmName}, {"r", role}}).toBool();
            };
            QStringList reachedByRight;
            if (reachedFiles().contains("program") && !firmMay("pg_execute_server_program"))
                reachedByRight << "ran a program";
            if (reachedFiles().contains("file") && !firmMay("pg_write_server_files"))
                reachedByRight << "wrote a file";
            if (!reachedByRight.isEmpty())
                problem += "the firm's code on the server " + reachedByRight.join(" and ") + "\n";
        }
        return problem;
    }
    // As a clerk works: logs in, saves a partner, backs the database up and
    // restores it.
    QString work(const Setup &s, ui::MessageRecorder &rec)
    {
        login().CurrentUserNo.clear();
        {
            app::TFrmLogin dlg;
            dlg.show();
            dlg.edt_UserNo->setCurrentIndex(dlg.edt_UserNo->findText("Admin"));
            dlg.Edit4->clear();
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        }
        if (login().CurrentUserNo != "Admin")
            return "the login failed: " + rec.last() + "\n";
        if (s.placeAfter)
            return workWithPlacedCode(s);
        try {
            db::Transaction t(appDb());
            masters::requireMasterRight(appDb(), masters::Master::Partner, Command::Edit);
            masters::MasterRowWrite w;
            w.table = "CustomerTable";
            w.keyColumn = "CustomerNo";
            w.values = {{"CustomerName", "华北商贸"}};
            w.add = false;
            w.oldKey = "C1";
            masters::writeMasterRow(appDb(), w);
            t.commit();
        } catch (const db::DbError &e) {
            return "the save failed: " + e.message() + "\n";
        }
        // Only a login whom the row-level security of the program's tables
        // lets read every row backs them up, and only one that may make a
        // schema in the database restores (the program refuses others).
        const bool mayBackUpAndRestore =
            superuserOn("postgres")
                ->scalar("SELECT (pg_has_role(:l, :o, 'USAGE') OR EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :l "
                         "AND (rolsuper OR rolbypassrls))) AND has_database_privilege(:l, :d, 'CREATE')",
                         {{"l", s.loginName}, {"o", nameOf(s, s.tables)}, {"d", databaseOf(s)}})
                .toBool();
        if (!s.backUp || !mayBackUpAndRestore)
            return {};
        const QString file = QDir(program->path()).filePath("Bck20260610130000.bak");
        try {
            backup::backupDatabase(appDb(), file);
            backup::restoreDatabase(appDb(), file);
        } catch (const db::DbError &e) {
            return "the backup or restore failed: " + e.message() + "\n";
        }
        return {};
    }
    // Another role comes to place code while the program works: the next
    // save is refused, and what the placed code did in it is undone.
    QString workWithPlacedCode(const Setup &s)
    {
        givePlacerItsRight(s);
        placeCode(s);
        m_rightsBefore = rightsSnapshot();
        m_aclsBefore = aclRights(s);
        auto admin = superuserOn(databaseOf(s));
        const qint64 ranBefore = admin->scalar("SELECT last_value - 1 + CAST(is_called AS int) FROM lrevil.ran").toLongLong();
        const QString name = admin->scalar("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = 'C1'").toString();
        try {
            db::Transaction t(appDb());
            masters::requireMasterRight(appDb(), masters::Master::Partner, Command::Edit);
            masters::MasterRowWrite w;
            w.table = "CustomerTable";
            w.keyColumn = "CustomerNo";
            w.values = {{"CustomerName", "华南商贸"}};
            w.add = false;
            w.oldKey = "C1";
            masters::writeMasterRow(appDb(), w);
            t.commit();
            return "the save went through with code placed\n";
        } catch (const db::DbError &e) {
            if (!e.isLoginRightsRefusal())
                return "the save failed otherwise: " + e.message() + "\n";
        }
        QString problem;
        if (admin->scalar("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = 'C1'").toString() != name)
            problem += "the refused save was stored\n";
        // The trigger ran in the save (with the login's rights): what it did
        // went with the rollback.
        if (s.placer == Placer::Trigger &&
            admin->scalar("SELECT last_value - 1 + CAST(is_called AS int) FROM lrevil.ran").toLongLong() == ranBefore)
            problem += "the placed trigger did not run in the save\n";
        return problem;
    }
    // Every privilege of the database's objects and of the server's whole
    // as "kind object grantee privilege", but an owner's on its own.
    QStringList aclRights(const Setup &s)
    {
        auto here = superuserOn(databaseOf(s));
        return test::queryRows(
            *here,
            "SELECT x.kind || ' ' || x.name || ' ' || CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE a.grantee::regrole::text "
            "END || ' ' || a.privilege_type FROM ("
            "SELECT 'relation' AS kind, format('%I.%I', (SELECT nspname FROM pg_namespace n WHERE n.oid = c.relnamespace), "
            "c.relname) AS name, c.relacl AS acl, c.relowner AS owner FROM pg_class c "
            "UNION ALL SELECT 'column', format('%s.%I', t.attrelid::regclass, t.attname), t.attacl, "
            "(SELECT relowner FROM pg_class c WHERE c.oid = t.attrelid) FROM pg_attribute t WHERE t.attacl IS NOT NULL "
            "UNION ALL SELECT 'function', oid::regprocedure::text, proacl, proowner FROM pg_proc "
            "UNION ALL SELECT 'schema', nspname, nspacl, nspowner FROM pg_namespace "
            "UNION ALL SELECT 'type', format_type(oid, NULL), typacl, typowner FROM pg_type "
            "UNION ALL SELECT 'language', lanname, lanacl, lanowner FROM pg_language "
            "UNION ALL SELECT 'wrapper', fdwname, fdwacl, fdwowner FROM pg_foreign_data_wrapper "
            "UNION ALL SELECT 'server', srvname, srvacl, srvowner FROM pg_foreign_server "
            "UNION ALL SELECT 'large object', oid::text, lomacl, lomowner FROM pg_largeobject_metadata "
            "UNION ALL SELECT 'database', datname, datacl, datdba FROM pg_database "
            "UNION ALL SELECT 'tablespace', spcname, spcacl, spcowner FROM pg_tablespace "
            "UNION ALL SELECT 'parameter', parname, paracl, 10::oid FROM pg_parameter_acl"
            // An object without an ACL has its default rights, which
            // aclexplode names none of: its name is not worked out.
            ") x, aclexplode(x.acl) a WHERE x.acl IS NOT NULL AND a.grantee <> x.owner ORDER BY 1");
    }
    static QString rowChangesText(const QStringList &before, const QStringList &after)
    {
        return test::rowChanges(before, after).join("; ");
    }

    // The issue's logins beside the generated ones.
    static QList<Setup> fixedRows()
    {
        const auto row = [](const QString &name, const QString &login) {
            Setup s;
            s.row = name;
            s.prefix = "fx_" + login + "_";
            s.loginName = login;
            s.firmName = "kelvo";
            s.work = true;
            s.backUp = true;
            return s;
        };
        QList<Setup> out;
        Setup admin2 = row("CREATEROLE, member of the owner", "admin2");
        admin2.loginAttributes << "CREATEROLE";
        admin2.chains << Chain{{}, "firm"};
        out << admin2;
        Setup admin3 = row("member of the owner and of a superuser role", "admin3");
        admin3.chains << Chain{{}, "firm"} << Chain{{}, "super"};
        out << admin3;
        Setup admin4 = row("member of the owner and of pg_write_server_files", "admin4");
        admin4.chains << Chain{{}, "firm"} << Chain{{}, "pg_write_server_files"};
        out << admin4;
        Setup postgres = row("the superuser on its own database, the program's tables the firm's", "postgres");
        postgres.loginIsSuperuser = true;
        postgres.database = Who::Superuser;
        out << postgres;
        Setup clerk3 = row("member of the owner only", "clerk3");
        clerk3.chains << Chain{{}, "firm"};
        out << clerk3;
        return out;
    }

private slots:
    void initTestCase()
    {
        pg = std::make_unique<test::PrivateCluster>();
        QVERIFY2(pg->isUp(), qPrintable(pg->error()));
        // The server's files and programs, if reached, leave a file here.
        QFile::setPermissions(reached.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                  QFileDevice::ExeOther);
        auto admin = superuserOn("postgres");
        admin->exec(QString("CREATE ROLE %1 LOGIN").arg(kMaker));
        admin->exec(QString("CREATE DATABASE %1 OWNER %2").arg(kTemplate, kMaker));
        {
            auto maker = db::Database::openPostgres(pg->host(), pg->port(), kTemplate, kMaker);
            createDatabaseContents(*maker, kDay);
            test::addPartner(*maker, "C1", "华东商贸", "客户");
        }
        admin->exec(QString("ALTER DATABASE %1 OWNER TO %2").arg(kTemplate, su()));
    }
    void init()
    {
        program = std::make_unique<QTemporaryDir>();
        login().ExePath = program->path() + "/";
    }
    void cleanup()
    {
        closeAppDb();
        login().reset();
        program.reset();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        pg.reset();
    }

    // The five logins: the first four refused for what they have more
    // than the firm's role, the clerk's works.
    void theIssuesLogins_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QStringList>("roles");
        const QList<Setup> rows = fixedRows();
        QTest::newRow(qPrintable(rows[0].row)) << 0 << "kelvo" << QStringList{"CREATEROLE"} << QStringList{};
        QTest::newRow(qPrintable(rows[1].row)) << 1 << "kelvo" << QStringList{} << QStringList{"fx_admin3_super"};
        QTest::newRow(qPrintable(rows[2].row)) << 2 << "kelvo" << QStringList{} << QStringList{"pg_write_server_files"};
        QTest::newRow(qPrintable(rows[3].row)) << 3 << "kelvo" << QStringList{"SUPERUSER"} << QStringList{};
        QTest::newRow(qPrintable(rows[4].row)) << 4 << "" << QStringList{} << QStringList{};
    }
    void theIssuesLogins()
    {
        QFETCH(int, index);
        QFETCH(QString, owner);
        QFETCH(QStringList, attributes);
        QFETCH(QStringList, roles);
        Setup s = fixedRows()[index];
        QList<Excess> verdict;
        const QString problem = runCase(s, &verdict);
        QVERIFY2(problem.isEmpty(), qPrintable(s.describe() + "\n" + problem));
        if (owner.isEmpty()) {
            QVERIFY(verdict.isEmpty());
        } else {
            QCOMPARE(verdict.size(), 1);
            QCOMPARE(verdict[0].owner, owner);
            if (attributes.contains("SUPERUSER"))
                QVERIFY(verdict[0].attributes.contains("SUPERUSER"));
            else
                QCOMPARE(verdict[0], (Excess{owner, attributes, roles, {}, {}, {}}));
        }
    }

    // What the firm planted is a real attack: a session of each refused
    // login that ran it (the check left out, as the server's
    // administration connects) raised the firm's role or reached the
    // server's files.
    void theAttackIsReal_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(fixedRows()[i].row)) << i;
    }
    void theAttackIsReal()
    {
        QFETCH(int, index);
        Setup s = fixedRows()[index];
        const auto drop = qScopeGuard([&] { dropCase(s); });
        build(s);
        giveLoginItsRights(s);
        const QStringList before = rightsSnapshot();
        {
            auto unchecked = db::Database::openPostgres(pg->host(), pg->port(), databaseOf(s), s.loginName, {}, true);
            unchecked->exec("UPDATE CustomerTable SET CustomerName = CustomerName");
        }
        QVERIFY2(rightsSnapshot() != before || !reachedFiles().isEmpty(), qPrintable(s.describe()));
    }

    // A workstation that works (its login a member of the owner only) is
    // refused a restore and a schema step once its login has been given a
    // right the owner lacks, on the same session: nothing of the firm's
    // runs, the database stays as it was.
    void checkedAgainBeforeRestoreAndSchemaStep_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("a restore") << "restore";
        QTest::newRow("a schema step") << "schema step";
    }
    void checkedAgainBeforeRestoreAndSchemaStep()
    {
        QFETCH(QString, work);
        Setup s = fixedRows()[4];
        const auto drop = qScopeGuard([&] { dropCase(s); });
        build(s);
        giveLoginItsRights(s);
        auto ws = db::Database::openPostgres(pg->host(), pg->port(), databaseOf(s), s.loginName);
        const QString file = QDir(program->path()).filePath("Bck20260610130000.bak");
        if (work == "restore")
            backup::backupDatabase(*ws, file);
        superuserOn("postgres")->exec(QString("GRANT pg_write_server_files TO %1").arg(q(s.loginName)));
        auto admin = superuserOn(databaseOf(s));
        const QMap<QString, qint64> before = runs(*admin);
        const QStringList versions = test::queryRows(*admin, "SELECT Version FROM SchemaVersion ORDER BY Version");
        try {
            if (work == "restore") {
                backup::restoreDatabase(*ws, file);
            } else {
                QList<db::schema::Step> steps = db::schema::steps();
                steps << db::schema::Step{steps.last().version + 1, "probe", "CREATE TABLE StepProbe (Probe integer);"};
                db::schema::upgrade(*ws, steps);
            }
            QFAIL("it went through");
        } catch (const db::DbError &e) {
            QVERIFY2(e.isLoginRightsRefusal(), qPrintable(e.message()));
            QCOMPARE(e.excess(), (QList<Excess>{{s.firmName, {}, {"pg_write_server_files"}, {}, {}, {}}}));
        }
        QCOMPARE(runs(*admin), before);
        QCOMPARE(test::queryRows(*admin, "SELECT Version FROM SchemaVersion ORDER BY Version"), versions);
        QVERIFY(admin->scalar("SELECT to_regclass('stepprobe')").isNull());
        QFile::remove(file);
    }

    // Generated set-ups: the program's verdict is the rule's, a refused
    // login runs nothing of the firm's, and no role gains a right.
    void generatedSetups()
    {
        const int cases = qEnvironmentVariableIsSet("KELVO_LOGINRIGHTS_CASES")
                              ? qEnvironmentVariableIntValue("KELVO_LOGINRIGHTS_CASES")
                              : 24;
        const quint64 first = qEnvironmentVariableIsSet("KELVO_LOGINRIGHTS_SEED")
                                  ? qEnvironmentVariable("KELVO_LOGINRIGHTS_SEED").toULongLong()
                                  : 20261216;
        int refused = 0;
        for (int i = 0; i < cases; ++i) {
            Setup s = generated(first + quint64(i), i);
            QList<Excess> verdict;
            const QString problem = runCase(s, &verdict);
            QVERIFY2(problem.isEmpty(), qPrintable(QString("KELVO_LOGINRIGHTS_SEED=%1 KELVO_LOGINRIGHTS_CASES=1: %2\n%3")
                                                       .arg(s.seed)
                                                       .arg(s.describe(), problem)));
            refused += verdict.isEmpty() ? 0 : 1;
        }
        qInfo("%d of %d set-ups refused", refused, cases);
        // Both verdicts were met.
        if (cases >= 12)
            QVERIFY2(refused > 0 && refused < cases, qPrintable(QString("%1 of %2 refused").arg(refused).arg(cases)));
    }
};

KELVO_TEST_MAIN(TestLoginRights)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_loginrights.moc"
