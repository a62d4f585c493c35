// The rule of the login's rights as the server answers it, against the
// statement it was before it was made cheaper (kept here as it stood): on
// generated catalogs both find the same rows for every login, and the guard
// sent with each COMMIT fails exactly where they find one. Each case is one
// transaction of the cluster's superuser on a copy of the program's
// database, rolled back afterwards: roles with random attributes in random
// membership chains (predefined roles among them), the database, the
// schema public and program tables handed to random owners, code of every
// kind owned by random roles (functions, views, domains, operators,
// defaults, index expressions, triggers, policies, checks, rules, a range
// type, statistics, operator families, conversions, a language, the
// server's own functions handed to a predefined role), grants of every kind
// of object to random roles, PUBLIC and predefined roles, and placers (TRIGGER
// on a program table, CREATE on public or on the database). Every role of
// the case is the login in turn (SET SESSION AUTHORIZATION), and the
// superuser. KELVO_LOGINRIGHTSSQL_CASES sets the number of cases (16),
// KELVO_LOGINRIGHTSSQL_SEED the first seed; a failure prints its seed and
// the fewest statements of the case that still tell the two apart.
// Beside them, the guard at the program's COMMITs while another role places
// code (codePlacedWhileTheProgramWorks).
#include "core/defaults.h"
#include "db/database.h"
#include "db/loginrights.h"
#include "fixtures.h"
#include "privatecluster.h"

#include <QtTest>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The rule's statement as it was (PostgreSQL 15 and later: settings' grants,
// MATERIALIZED).
const char *const kFormerSql = R"SQL(
WITH
me AS (
  SELECT r.oid, r.rolsuper, r.rolcreaterole, r.rolbypassrls, r.rolreplication
  FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) session_user),
here AS (
  SELECT d.oid, d.datname, d.datdba, d.datacl,
         (SELECT r.oid FROM pg_catalog.pg_roles r
          WHERE r.rolname OPERATOR(pg_catalog.=) 'pg_database_owner') AS dbowner,
         (SELECT r.rolname FROM pg_catalog.pg_roles r WHERE r.oid OPERATOR(pg_catalog.=) d.datdba) AS dbaname
  FROM pg_catalog.pg_database d WHERE d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database()),
home AS (
  SELECT n.oid, n.nspname, n.nspowner, n.nspacl FROM pg_catalog.pg_namespace n
  WHERE n.nspname OPERATOR(pg_catalog.=) 'public'),
hometables AS (
  SELECT c.oid, c.relowner, c.relacl, pg_catalog.format('%I.%I', n.nspname, c.relname) AS name
  FROM home n JOIN pg_catalog.pg_class c ON c.relnamespace OPERATOR(pg_catalog.=) n.oid
  WHERE c.relkind OPERATOR(pg_catalog.=) 'r' OR c.relkind OPERATOR(pg_catalog.=) 'p'),
places(oid, what) AS (
  SELECT a.grantee, pg_catalog.concat_ws('|', 'CREATE', 'SCHEMA', pg_catalog.format('%I', n.nspname))
  FROM home n, pg_catalog.aclexplode(n.nspacl) a WHERE a.privilege_type OPERATOR(pg_catalog.=) 'CREATE'
  UNION SELECT n.nspowner, pg_catalog.concat_ws('|', 'OWNER', 'SCHEMA', pg_catalog.format('%I', n.nspname),
                                                pg_catalog.format('%I', h.dbaname))
  FROM home n, here h
  UNION SELECT a.grantee, pg_catalog.concat_ws('|', 'CREATE', 'DATABASE', pg_catalog.format('%I', h.datname))
  FROM here h, pg_catalog.aclexplode(h.datacl) a WHERE a.privilege_type OPERATOR(pg_catalog.=) 'CREATE'
  UNION SELECT a.grantee, pg_catalog.concat_ws('|', 'TRIGGER', 'TABLE', t.name)
  FROM hometables t, pg_catalog.aclexplode(t.relacl) a
  WHERE a.privilege_type OPERATOR(pg_catalog.=) 'TRIGGER' AND a.grantee OPERATOR(pg_catalog.<>) t.relowner),
placers(oid, what) AS (
  SELECT CASE WHEN p.oid OPERATOR(pg_catalog.=) h.dbowner THEN h.datdba ELSE p.oid END, p.what
  FROM places p, here h WHERE p.oid OPERATOR(pg_catalog.<>) CAST(0 AS pg_catalog.oid)),
-- The owners of code: each role that owns a relation is asked once whether
-- one of its relations holds code (the first found answers), not every
-- relation of the catalog in turn; the statement goes with every COMMIT.
coded(oid) AS (
  SELECT p.proowner FROM pg_catalog.pg_proc p WHERE p.proowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)
  UNION SELECT o.relowner FROM (SELECT DISTINCT c.relowner FROM pg_catalog.pg_class c
                                WHERE c.relowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)) o
        WHERE EXISTS (SELECT FROM pg_catalog.pg_class c
        WHERE c.relowner OPERATOR(pg_catalog.=) o.relowner AND (c.relkind OPERATOR(pg_catalog.=) 'v' OR c.relkind OPERATOR(pg_catalog.=) 'm'
           OR c.relkind OPERATOR(pg_catalog.=) 'p' OR c.relhastriggers OR c.relhasrules OR c.relrowsecurity
           OR c.relchecks OPERATOR(pg_catalog.>) 0
           OR EXISTS (SELECT FROM pg_catalog.pg_attrdef a WHERE a.adrelid OPERATOR(pg_catalog.=) c.oid)
           OR EXISTS (SELECT FROM pg_catalog.pg_policy p WHERE p.polrelid OPERATOR(pg_catalog.=) c.oid)
           OR EXISTS (SELECT FROM pg_catalog.pg_index i WHERE i.indrelid OPERATOR(pg_catalog.=) c.oid
                      AND (i.indexprs IS NOT NULL OR i.indpred IS NOT NULL))))
  UNION SELECT t.typowner FROM pg_catalog.pg_type t
        WHERE t.typowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid) AND t.typtype OPERATOR(pg_catalog.<>) 'c' AND t.typtype OPERATOR(pg_catalog.<>) 'e'
          AND t.typcategory OPERATOR(pg_catalog.<>) 'A'
  UNION SELECT o.oprowner FROM pg_catalog.pg_operator o WHERE o.oprowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)
  UNION SELECT c.opcowner FROM pg_catalog.pg_opclass c WHERE c.opcowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)
  UNION SELECT f.opfowner FROM pg_catalog.pg_opfamily f WHERE f.opfowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)
  UNION SELECT c.conowner FROM pg_catalog.pg_conversion c WHERE c.conowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)
  UNION SELECT l.lanowner FROM pg_catalog.pg_language l WHERE l.lanowner OPERATOR(pg_catalog.<>) CAST(10 AS pg_catalog.oid)
  UNION SELECT e.evtowner FROM pg_catalog.pg_event_trigger e
  UNION SELECT s.stxowner FROM pg_catalog.pg_statistic_ext s
  UNION SELECT x.extowner FROM pg_catalog.pg_extension x
  UNION SELECT h.datdba FROM here h),
codeowners(oid) AS (
  SELECT DISTINCT CASE WHEN o.oid OPERATOR(pg_catalog.=) h.dbowner THEN h.datdba ELSE o.oid END
  FROM coded o, here h),
owners(oid) AS (SELECT c.oid FROM codeowners c UNION SELECT p.oid FROM placers p),
lacking AS (
  SELECT o.oid, o.rolname, o.rolcreaterole, o.rolbypassrls, o.rolreplication
  FROM owners w JOIN pg_catalog.pg_roles o ON o.oid OPERATOR(pg_catalog.=) w.oid, me l
  WHERE o.oid OPERATOR(pg_catalog.<>) l.oid AND NOT o.rolsuper),
mine AS (
  SELECT r.oid, r.rolname, r.rolsuper, r.rolcreaterole, r.rolbypassrls, r.rolreplication
  FROM pg_catalog.pg_roles r, me l
  WHERE NOT l.rolsuper AND pg_catalog.pg_has_role(l.oid, r.oid, 'MEMBER')),
acls(kind, obj, sub, acl) AS (
  SELECT CASE WHEN c.relkind OPERATOR(pg_catalog.=) 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, c.oid,
         CAST(0 AS pg_catalog.int2), c.relacl
  FROM pg_catalog.pg_class c WHERE c.relacl IS NOT NULL
  UNION ALL SELECT 'COLUMN', t.attrelid, t.attnum, t.attacl FROM pg_catalog.pg_attribute t WHERE t.attacl IS NOT NULL
  UNION ALL SELECT CASE WHEN p.prokind OPERATOR(pg_catalog.=) 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, p.oid,
                   CAST(0 AS pg_catalog.int2), p.proacl
  FROM pg_catalog.pg_proc p WHERE p.proacl IS NOT NULL
  UNION ALL SELECT 'SCHEMA', n.oid, CAST(0 AS pg_catalog.int2), n.nspacl FROM pg_catalog.pg_namespace n
  UNION ALL SELECT 'DATABASE', h.oid, CAST(0 AS pg_catalog.int2), h.datacl FROM here h
  UNION ALL SELECT 'TYPE', t.oid, CAST(0 AS pg_catalog.int2), t.typacl FROM pg_catalog.pg_type t WHERE t.typacl IS NOT NULL
  UNION ALL SELECT 'LANGUAGE', g.oid, CAST(0 AS pg_catalog.int2), g.lanacl FROM pg_catalog.pg_language g
  UNION ALL SELECT 'FOREIGN DATA WRAPPER', w.oid, CAST(0 AS pg_catalog.int2), w.fdwacl FROM pg_catalog.pg_foreign_data_wrapper w
  UNION ALL SELECT 'FOREIGN SERVER', s.oid, CAST(0 AS pg_catalog.int2), s.srvacl FROM pg_catalog.pg_foreign_server s
  UNION ALL SELECT 'TABLESPACE', s.oid, CAST(0 AS pg_catalog.int2), s.spcacl FROM pg_catalog.pg_tablespace s
  UNION ALL SELECT 'LARGE OBJECT', o.oid, CAST(0 AS pg_catalog.int2), o.lomacl FROM pg_catalog.pg_largeobject_metadata o
  %PARAMETERS%),
held AS %MATERIALIZED%(
  SELECT DISTINCT x.kind, x.obj, x.sub, a.privilege_type AS priv
  FROM acls x, pg_catalog.aclexplode(x.acl) a JOIN mine m ON m.oid OPERATOR(pg_catalog.=) a.grantee),
named AS %MATERIALIZED%(
  SELECT g.kind, g.obj, g.sub, g.priv,
  CASE
    WHEN g.kind OPERATOR(pg_catalog.=) 'TABLE' OR g.kind OPERATOR(pg_catalog.=) 'SEQUENCE' THEN (SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE c.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'COLUMN' THEN (SELECT pg_catalog.format('%I.%I.%I', n.nspname, c.relname, t.attname) FROM pg_catalog.pg_attribute t JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) t.attrelid JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE t.attrelid OPERATOR(pg_catalog.=) g.obj AND t.attnum OPERATOR(pg_catalog.=) g.sub)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FUNCTION' OR g.kind OPERATOR(pg_catalog.=) 'PROCEDURE' THEN (SELECT CAST(CAST(p.oid AS pg_catalog.regprocedure) AS pg_catalog.text) FROM pg_catalog.pg_proc p WHERE p.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'SCHEMA' THEN (SELECT pg_catalog.format('%I', n.nspname) FROM pg_catalog.pg_namespace n WHERE n.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'DATABASE' THEN (SELECT pg_catalog.format('%I', h.datname) FROM here h)
    WHEN g.kind OPERATOR(pg_catalog.=) 'TYPE' THEN (SELECT pg_catalog.format_type(t.oid, NULL) FROM pg_catalog.pg_type t WHERE t.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'LANGUAGE' THEN (SELECT pg_catalog.format('%I', l.lanname) FROM pg_catalog.pg_language l WHERE l.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN DATA WRAPPER' THEN (SELECT pg_catalog.format('%I', w.fdwname) FROM pg_catalog.pg_foreign_data_wrapper w WHERE w.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN SERVER' THEN (SELECT pg_catalog.format('%I', s.srvname) FROM pg_catalog.pg_foreign_server s WHERE s.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'TABLESPACE' THEN (SELECT pg_catalog.format('%I', s.spcname) FROM pg_catalog.pg_tablespace s WHERE s.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'LARGE OBJECT' THEN (SELECT CAST(o.oid AS pg_catalog.text) FROM pg_catalog.pg_largeobject_metadata o WHERE o.oid OPERATOR(pg_catalog.=) g.obj)
    %PARAMETERNAME% END AS name,
  CASE
    WHEN g.kind OPERATOR(pg_catalog.=) 'TABLE' OR g.kind OPERATOR(pg_catalog.=) 'SEQUENCE' THEN (SELECT c.relowner FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE c.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'COLUMN' THEN (SELECT c.relowner FROM pg_catalog.pg_attribute t JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) t.attrelid JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE t.attrelid OPERATOR(pg_catalog.=) g.obj AND t.attnum OPERATOR(pg_catalog.=) g.sub)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FUNCTION' OR g.kind OPERATOR(pg_catalog.=) 'PROCEDURE' THEN (SELECT p.proowner FROM pg_catalog.pg_proc p WHERE p.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'SCHEMA' THEN (SELECT n.nspowner FROM pg_catalog.pg_namespace n WHERE n.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'DATABASE' THEN (SELECT h.datdba FROM here h)
    WHEN g.kind OPERATOR(pg_catalog.=) 'TYPE' THEN (SELECT t.typowner FROM pg_catalog.pg_type t WHERE t.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'LANGUAGE' THEN (SELECT l.lanowner FROM pg_catalog.pg_language l WHERE l.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN DATA WRAPPER' THEN (SELECT w.fdwowner FROM pg_catalog.pg_foreign_data_wrapper w WHERE w.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN SERVER' THEN (SELECT s.srvowner FROM pg_catalog.pg_foreign_server s WHERE s.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'TABLESPACE' THEN (SELECT s.spcowner FROM pg_catalog.pg_tablespace s WHERE s.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'LARGE OBJECT' THEN (SELECT o.lomowner FROM pg_catalog.pg_largeobject_metadata o WHERE o.oid OPERATOR(pg_catalog.=) g.obj)
    %PARAMETEROWNER% END AS owner
  FROM held g),
excess(oid, kind, name) AS (
  SELECT k.oid, 'a', a.name
  FROM lacking k, me l,
       LATERAL (VALUES ('SUPERUSER', l.rolsuper, false), ('CREATEROLE', l.rolcreaterole, k.rolcreaterole),
                       ('BYPASSRLS', l.rolbypassrls, k.rolbypassrls),
                       ('REPLICATION', l.rolreplication, k.rolreplication)) a(name, has, owner_has)
  WHERE a.has AND NOT a.owner_has
  UNION ALL
  SELECT k.oid, 'r', m.rolname
  FROM lacking k, mine m, me l
  WHERE m.oid OPERATOR(pg_catalog.<>) l.oid AND NOT pg_catalog.pg_has_role(k.oid, m.oid, 'MEMBER')
    AND (m.oid OPERATOR(pg_catalog.<) CAST(16384 AS pg_catalog.oid) OR m.rolsuper
         OR (m.rolcreaterole AND NOT k.rolcreaterole) OR (m.rolbypassrls AND NOT k.rolbypassrls)
         OR (m.rolreplication AND NOT k.rolreplication))
  UNION ALL
  SELECT k.oid, 'o', m.rolname
  FROM lacking k, mine m, here h, me l
  WHERE m.oid OPERATOR(pg_catalog.<>) l.oid AND NOT pg_catalog.pg_has_role(k.oid, m.oid, 'MEMBER')
    AND EXISTS (SELECT FROM pg_catalog.pg_shdepend d
                WHERE d.refclassid OPERATOR(pg_catalog.=) CAST(1260 AS pg_catalog.oid)
                  AND d.refobjid OPERATOR(pg_catalog.=) m.oid AND d.deptype OPERATOR(pg_catalog.=) 'o'
                  AND (d.dbid OPERATOR(pg_catalog.=) CAST(0 AS pg_catalog.oid) OR d.dbid OPERATOR(pg_catalog.=) h.oid))
  UNION ALL
  SELECT k.oid, 'p', pg_catalog.concat_ws('|', g.priv, g.kind, g.name)
  FROM lacking k, named g
  WHERE NOT EXISTS (SELECT FROM mine m WHERE m.oid OPERATOR(pg_catalog.=) g.owner
                    AND NOT pg_catalog.pg_has_role(k.oid, m.oid, 'MEMBER'))
    AND NOT CASE
      WHEN g.kind OPERATOR(pg_catalog.=) 'TABLE' THEN pg_catalog.has_table_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'SEQUENCE' THEN pg_catalog.has_sequence_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'COLUMN' THEN pg_catalog.has_column_privilege(k.oid, g.obj, g.sub, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'FUNCTION' OR g.kind OPERATOR(pg_catalog.=) 'PROCEDURE'
        THEN pg_catalog.has_function_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'SCHEMA' THEN pg_catalog.has_schema_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'DATABASE' THEN pg_catalog.has_database_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'TYPE' THEN pg_catalog.has_type_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'LANGUAGE' THEN pg_catalog.has_language_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN DATA WRAPPER'
        THEN pg_catalog.has_foreign_data_wrapper_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN SERVER' THEN pg_catalog.has_server_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'TABLESPACE' THEN pg_catalog.has_tablespace_privilege(k.oid, g.obj, g.priv)
      WHEN g.kind OPERATOR(pg_catalog.=) 'LARGE OBJECT' THEN pg_catalog.pg_has_role(k.oid, g.owner, 'USAGE')
        OR EXISTS (SELECT FROM pg_catalog.pg_largeobject_metadata o, pg_catalog.aclexplode(o.lomacl) b
                   WHERE o.oid OPERATOR(pg_catalog.=) g.obj AND b.privilege_type OPERATOR(pg_catalog.=) g.priv
                     AND CASE WHEN b.grantee OPERATOR(pg_catalog.=) CAST(0 AS pg_catalog.oid) THEN true
                              ELSE pg_catalog.pg_has_role(k.oid, b.grantee, 'USAGE') END)
      %PARAMETERCHECK%
      ELSE false END)
SELECT k.rolname, e.kind, e.name FROM excess e JOIN pg_catalog.pg_roles k ON k.oid OPERATOR(pg_catalog.=) e.oid
UNION ALL
SELECT DISTINCT r.rolname, 'g', p.what
FROM placers p JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) p.oid, here h
WHERE EXISTS (SELECT FROM excess e WHERE e.oid OPERATOR(pg_catalog.=) p.oid)
  AND p.oid OPERATOR(pg_catalog.<>) h.datdba
  AND NOT (pg_catalog.starts_with(p.what, 'OWNER|')
           AND EXISTS (SELECT FROM codeowners c WHERE c.oid OPERATOR(pg_catalog.=) p.oid))
UNION ALL
SELECT DISTINCT 'PUBLIC', 'g', p.what FROM places p WHERE p.oid OPERATOR(pg_catalog.=) CAST(0 AS pg_catalog.oid)
)SQL";

// One more branch for the end of the acls list. A parameter has no sub-object, so sub is 0 as for
// the other whole objects, and kind must be spelled exactly as in the three CASE branches below,
// or a grant would come through without a name, an owner or a check.
const char *const kFormerParameterAcls =
    "UNION ALL SELECT 'PARAMETER', p.oid, CAST(0 AS pg_catalog.int2), p.paracl FROM pg_catalog.pg_parameter_acl p";
// The name matters beyond the printed row here: kFormerParameterCheck hands g.name to the server
// in place of the oid the other checks use.
const char *const kFormerParameterName = "WHEN g.kind OPERATOR(pg_catalog.=) 'PARAMETER' THEN (SELECT p.parname FROM "
                                         "pg_catalog.pg_parameter_acl p WHERE p.oid OPERATOR(pg_catalog.=) g.obj)";
// pg_parameter_acl records no owner, so oid 10, the bootstrap superuser, stands in for one. The
// statement's code owners leave out the same oid with their comparisons against 10.
const char *const kFormerParameterOwner = "WHEN g.kind OPERATOR(pg_catalog.=) 'PARAMETER' THEN CAST(10 AS pg_catalog.oid)";
// This has to stand before the ELSE false of its CASE. Without it, a parameter grant held by the
// login would count as lacking for any owner of code, even one who holds the same grant.
const char *const kFormerParameterCheck = "WHEN g.kind OPERATOR(pg_catalog.=) 'PARAMETER' THEN "
                                          "pg_catalog.has_parameter_privilege(k.oid, g.name, g.priv)";

// Fills the placeholders of kFormerSql. They are swapped by plain text replacement, which leaves
// the '%I' patterns of the statement's own format() calls alone. Each placeholder ends in its own
// percent sign, so %PARAMETERS% does not touch %PARAMETERNAME%, and the order of the replacements
// is free.
QString formerSql()
{
    QString sql = QString::fromLatin1(kFormerSql);
    sql.replace("%PARAMETERS%", kFormerParameterAcls);
    sql.replace("%PARAMETERNAME%", kFormerParameterName);
    sql.replace("%PARAMETEROWNER%", kFormerParameterOwner);
    sql.replace("%PARAMETERCHECK%", kFormerParameterCheck);
    // Used twice, for held and named. Both are read in just one place, and the planner would fold
    // such a list into its reader; the keyword makes the server work each one out once. The
    // trailing space separates the keyword from the bracket that follows.
    sql.replace("%MATERIALIZED%", "MATERIALIZED ");
    return sql;
}

// Put into SQL and the connection string unquoted, so the name must stay a plain lower-case
// identifier.
const QString kDatabase = QStringLiteral("lrs_db");
// The fixed cases spell this name out in their statements, so a change here has to be made there
// too. It is put into SQL unquoted in most places.
const QString kFirm = QStringLiteral("lrs_firm");
// Granted as memberships to the roles of a case. Their oids lie below 16384, which makes the
// statement report such a membership whenever an owner of code does not share it.
const QStringList kPredefined{"pg_monitor", "pg_read_all_data", "pg_write_all_data", "pg_signal_backend",
                              "pg_read_server_files", "pg_execute_server_program", "pg_checkpoint"};
// Candidates for a change of owner and for a revoke. A name that the database lacks would make its
// statement fail, and setUp would skip it without a word.
const QStringList kProgramTables{"customertable", "salesmastertable", "setusertable", "goodstable"};

// One answer of the server: its rows (as "a|b|c", sorted), or its error.
struct Answer {
    // True for a command without rows as well as for a query, even one that finds nothing; an
    // empty rows list alone therefore does not mean a failure.
    bool ok = false;
    QString error;
    // The SQLSTATE of a failure, empty when the result carries none. It lets difference tell the
    // guard's refusal from any other error.
    QString code;
    QStringList rows;
};

// Sends the text in one PQexec and copies the outcome into an Answer. Outside a transaction block
// the statement commits by itself, which codePlacedWhileTheProgramWorks relies on. A NULL reads as
// an empty string, so the two cannot be told apart in the rows.
Answer run(PGconn *c, const QString &sql)
{
    Answer a;
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    a.ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    if (!a.ok) {
        a.error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const char *code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        a.code = code ? QString::fromLatin1(code) : QString();
    }
    // A failed result yields no rows, so callers must look at ok before they take an empty list as
    // a finding.
    for (int i = 0; a.ok && i < PQntuples(r); ++i) {
        QStringList cols;
        for (int j = 0; j < PQnfields(r); ++j)
            cols << QString::fromUtf8(PQgetvalue(r, i, j));
        // The last column of the rule may itself hold bars, as in
        // "lrs_firm|p|SELECT|TABLE|lrs_hr.secret". The joined text serves for comparing and
        // printing and cannot be split back into its columns.
        a.rows << cols.join('|');
    }
    // The message, the code and the values point into the result, so they have to be copied into
    // strings before this.
    PQclear(r);
    // Neither statement's row order counts: the former one has no ORDER BY. Sorted lists can be
    // compared directly, and a row that comes twice on one side and once on the other still shows.
    a.rows.sort();
    return a;
}

// Quotes an identifier for SQL by doubling the quotes inside it: a"b becomes "a""b".
QString q(const QString &name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }

// The statements of a case, made from its seed. Some may fail on the server
// (a combination it refuses): they are skipped, each in a savepoint.
QStringList generated(quint64 seed, QStringList *logins)
{
    // All choices are drawn from this one generator in turn. A draw added, removed or moved shifts
    // those after it, so a seed noted from an earlier failure would then build another case.
    QRandomGenerator r(seed);
    // The draw is 0 to 99, so chance(15) holds for 0 to 14, which is 15 in 100.
    const auto chance = [&r](int percent) { return int(r.bounded(100)) < percent; };
    // Needs a list that is not empty.
    const auto pick = [&r](const QStringList &from) { return from.at(int(r.bounded(from.size()))); };
    QStringList s;
    QStringList roles;
    // Two to six roles, since the draw is 0 to 4. With at least two there can be a login and
    // another owner of code beside the firm's role.
    const int count = 2 + int(r.bounded(5));
    for (int i = 0; i < count; ++i) {
        QStringList attributes{"LOGIN"};
        // Kept rare because a superuser leaves little to compare: as an owner it drops out of the
        // statement's lacking list, and as a login its list of memberships, mine, stays empty.
        if (chance(5))
            attributes << "SUPERUSER";
        for (const char *a : {"CREATEROLE", "BYPASSRLS", "REPLICATION"})
            if (chance(15))
                attributes << a;
        // Such a role is a member of what it is granted without using those rights by itself. The
        // statement asks for 'MEMBER' in most places, but the has_..._privilege checks follow
        // inheritance, and here the two come apart.
        if (chance(20))
            attributes << "NOINHERIT";
        roles << QString("lrs_r%1").arg(i);
        s << QString("CREATE ROLE %1 %2").arg(roles.last(), attributes.join(' '));
    }
    // The firm's role exists outside the case, made in initTestCase; the rollback of the case
    // gives it its old attributes back.
    for (const char *a : {"CREATEROLE", "BYPASSRLS", "REPLICATION", "NOINHERIT"})
        if (chance(12))
            s << QString("ALTER ROLE %1 %2").arg(kFirm, a);
    // Memberships: each role may be granted those after it (no cycles);
    // the firm's role comes last.
    const QStringList pool = roles + QStringList{kFirm};
    // With two roles the pool is r0, r1, firm, and the possible grants are r1 to r0, firm to r0
    // and firm to r1. A chain such as firm to r1 to r0 gives r0 the firm's membership at second
    // hand.
    for (int i = 0; i < pool.size(); ++i) {
        for (int j = i + 1; j < pool.size(); ++j)
            if (chance(30))
                s << QString("GRANT %1 TO %2").arg(pool[j], pool[i]);
        // The firm's role can be given a predefined role too, as the outer loop reaches the end of
        // the pool.
        if (chance(15))
            s << QString("GRANT %1 TO %2").arg(pick(kPredefined), pool[i]);
    }
    // CURRENT_USER is the superuser that runs the set-up. It must stay unquoted here, since it is
    // a keyword and not a role's name.
    const QStringList owners = pool + QStringList{"pg_monitor", "pg_read_all_data", "CURRENT_USER"};
    // One draw decides three ways: below 50 the firm keeps the database, 50 to 79 give it to a
    // random role, 80 to 99 to the superuser. So 65 picks a role and 90 the superuser. The owner
    // matters twice in the statement: it counts as an owner of code, and it takes the place of
    // pg_database_owner.
    const int dbOwner = int(r.bounded(100));
    if (dbOwner >= 50)
        s << QString("ALTER DATABASE %1 OWNER TO %2").arg(kDatabase, dbOwner < 80 ? pick(roles) : "CURRENT_USER");
    // Replaces the schema's owner by a named role. The statement then reports that role with an
    // 'OWNER|SCHEMA|public' place, unless it owns the database or code already, or has nothing the
    // login exceeds.
    if (chance(15))
        s << QString("ALTER SCHEMA public OWNER TO %1").arg(pick(pool));
    // One program table leaves the firm's hands, so a grant on it is no longer covered by the
    // firm's ownership.
    if (chance(15))
        s << QString("ALTER TABLE public.%1 OWNER TO %2").arg(pick(kProgramTables), pick(pool));
    // Moves what the firm owns in this database at one stroke, and the database itself if the firm
    // still has it. The role then stays behind as a mere login or group.
    if (chance(6))
        s << QString("REASSIGN OWNED BY %1 TO %2").arg(kFirm, pick(roles));
    // The administration's objects, which grants and code below use.
    s << "CREATE SCHEMA lrs_adm" << "CREATE TABLE lrs_adm.t (x integer, y text)" << "CREATE SEQUENCE lrs_adm.seq"
      << "CREATE FUNCTION lrs_adm.fn() RETURNS integer LANGUAGE sql AS 'SELECT 1'"
      << "CREATE PROCEDURE lrs_adm.pr() LANGUAGE sql AS 'SELECT 1'" << "CREATE DOMAIN lrs_adm.ty AS integer"
      << "CREATE TRUSTED LANGUAGE lrs_lang HANDLER plpgsql_call_handler" << "CREATE FOREIGN DATA WRAPPER lrs_fdw"
      << "CREATE SERVER lrs_srv FOREIGN DATA WRAPPER lrs_fdw" << "SELECT lo_create(4242)";
    // A new function may be run by PUBLIC, so a grant of EXECUTE on it would tell no two roles
    // apart. After the revoke such a grant becomes a right that an owner of code may lack.
    if (chance(30))
        s << QString("REVOKE ALL ON FUNCTION lrs_adm.fn() FROM PUBLIC");
    // Code of random owners.
    static const QStringList kinds{"function", "view", "domain", "operator", "default", "index", "trigger", "policy",
                                   "check", "rule", "range", "statistics", "opfamily", "conversion", "language",
                                   "matview", "partitioned", "system function", "plain table"};
    // None to four pieces of code. With none, the owners of code are the database's owner and
    // those that the other statements bring about.
    const int code = int(r.bounded(5));
    for (int i = 0; i < code; ++i) {
        const QString kind = pick(kinds);
        const QString owner = pick(owners);
        // The number keeps two pieces of the same kind from clashing: lrs_adm.c0, lrs_adm.c1 and
        // so on.
        const QString t = QString("lrs_adm.c%1").arg(i);
        // Code is created by the superuser and handed over afterwards. A superuser may give an
        // object to a role that has no right to create in the schema, so the handing over does not
        // depend on the grants of the case.
        if (kind == "function") {
            s << QString("CREATE FUNCTION %1() RETURNS integer LANGUAGE sql AS 'SELECT 2'").arg(t)
              << QString("ALTER FUNCTION %1() OWNER TO %2").arg(t, owner);
        } else if (kind == "view" || kind == "matview") {
            // ALTER TABLE also takes views and materialized views, so both kinds share the second
            // statement.
            s << QString("CREATE %1 %2 AS SELECT 1 AS x").arg(kind == "view" ? "VIEW" : "MATERIALIZED VIEW", t)
              << QString("ALTER TABLE %1 OWNER TO %2").arg(t, owner);
        } else if (kind == "domain" || kind == "range") {
            // ALTER TYPE also takes a domain. Both count as code in the statement, which leaves
            // out just composite types, enums and arrays.
            s << (kind == "domain" ? QString("CREATE DOMAIN %1 AS text").arg(t)
                                   : QString("CREATE TYPE %1 AS RANGE (SUBTYPE = integer)").arg(t))
              << QString("ALTER TYPE %1 OWNER TO %2").arg(t, owner);
        } else if (kind == "operator") {
            // The operator's name is fixed. When the kind is drawn twice, the second CREATE fails
            // and is skipped, while its ALTER still runs and moves the first operator to the new
            // owner.
            s << QString("CREATE OPERATOR lrs_adm.=== (LEFTARG = integer, RIGHTARG = integer, FUNCTION = int4eq)")
              << QString("ALTER OPERATOR lrs_adm.=== (integer, integer) OWNER TO %1").arg(owner);
        } else if (kind == "opfamily") {
            // An operator family is found through pg_opfamily alone; no operator class is made
            // with it.
            s << QString("CREATE OPERATOR FAMILY %1 USING btree").arg(t)
              << QString("ALTER OPERATOR FAMILY %1 USING btree OWNER TO %2").arg(t, owner);
        } else if (kind == "conversion") {
            s << QString("CREATE CONVERSION %1 FOR 'LATIN1' TO 'UTF8' FROM iso8859_1_to_utf8").arg(t)
              << QString("ALTER CONVERSION %1 OWNER TO %2").arg(t, owner);
        } else if (kind == "language") {
            // The language was made above with the administration's objects, so only its owner
            // changes. Drawn twice, the last owner stays.
            s << QString("ALTER LANGUAGE lrs_lang OWNER TO %1").arg(owner);
        } else if (kind == "system function") {
            // Touches the server's own catalog entry. This is possible for a superuser and is
            // taken back with the case's transaction, so the next case finds the function with its
            // usual owner.
            s << QString("ALTER FUNCTION pg_catalog.lower(text) OWNER TO %1").arg(owner);
        } else if (kind == "statistics") {
            // The table stays with the superuser and only the statistics object changes hands, so
            // the new owner comes into the list of code owners through pg_statistic_ext alone.
            s << QString("CREATE TABLE %1 (a integer, b integer)").arg(t)
              << QString("CREATE STATISTICS %1_s ON a, b FROM %1").arg(t)
              << QString("ALTER STATISTICS %1_s OWNER TO %2").arg(t, owner);
        } else if (kind == "partitioned") {
            // The statement counts a partitioned table as code by its kind, even with no
            // partition, default or index on it.
            s << QString("CREATE TABLE %1 (a integer) PARTITION BY RANGE (a)").arg(t)
              << QString("ALTER TABLE %1 OWNER TO %2").arg(t, owner);
        } else {
            // Code on a table of its own: the table's owner owns it.
            s << QString("CREATE TABLE %1 (a integer, b text)").arg(t);
            // "plain table" meets none of these branches. Its table changes hands bare, and its
            // owner must not become an owner of code through it.
            if (kind == "default")
                s << QString("ALTER TABLE %1 ALTER b SET DEFAULT 'x'").arg(t);
            else if (kind == "index")
                s << QString("CREATE INDEX ON %1 ((a + 1))").arg(t);
            else if (kind == "trigger")
                s << QString("CREATE TRIGGER tr AFTER UPDATE ON %1 EXECUTE FUNCTION suppress_redundant_updates_trigger()").arg(t);
            else if (kind == "policy")
                s << QString("CREATE POLICY p ON %1 USING (true)").arg(t);
            else if (kind == "check")
                s << QString("ALTER TABLE %1 ADD CHECK (a > 0)").arg(t);
            else if (kind == "rule")
                s << QString("CREATE RULE r AS ON DELETE TO %1 DO INSTEAD NOTHING").arg(t);
            // A table's triggers, policies, checks, rules, defaults and indexes go by the table's
            // owner, so this one statement hands over whichever of them was added above.
            s << QString("ALTER TABLE %1 OWNER TO %2").arg(t, owner);
        }
    }
    // Grants of every kind of object.
    static const QList<QPair<QString, QStringList>> kObjects{
        {"TABLE lrs_adm.t", {"SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER"}},
        {"COLUMN", {"SELECT", "INSERT", "UPDATE", "REFERENCES"}},
        {"SEQUENCE lrs_adm.seq", {"USAGE", "SELECT", "UPDATE"}},
        {"FUNCTION lrs_adm.fn()", {"EXECUTE"}},
        {"PROCEDURE lrs_adm.pr()", {"EXECUTE"}},
        {"SCHEMA lrs_adm", {"USAGE", "CREATE"}},
        {"DATABASE " + kDatabase, {"CREATE", "TEMPORARY", "CONNECT"}},
        {"TYPE lrs_adm.ty", {"USAGE"}},
        {"LANGUAGE lrs_lang", {"USAGE"}},
        {"FOREIGN DATA WRAPPER lrs_fdw", {"USAGE"}},
        {"FOREIGN SERVER lrs_srv", {"USAGE"}},
        {"LARGE OBJECT 4242", {"SELECT", "UPDATE"}},
        {"TABLESPACE pg_default", {"CREATE"}},
        {"PARAMETER log_min_duration_statement", {"SET", "ALTER SYSTEM"}},
        {"TABLE public.customertable", {"SELECT", "TRIGGER"}},
        {"SCHEMA public", {"CREATE", "USAGE"}},
    };
    // PUBLIC appears in an access list as grantee 0, which the statement reports by itself.
    // pg_database_owner is replaced there by whoever owns the database, so a grant to it tests
    // that replacement together with the change of owner above.
    const QStringList grantees = pool + QStringList{"PUBLIC", "pg_monitor", "pg_database_owner"};
    // None to five grants, each drawn afresh; the same one may come twice and then changes
    // nothing.
    const int grants = int(r.bounded(6));
    for (int i = 0; i < grants; ++i) {
        const auto &o = kObjects.at(int(r.bounded(kObjects.size())));
        const QString privilege = pick(o.second);
        // COLUMN is a marker here, not SQL, because a column grant puts the column after the
        // privilege: "SELECT (x) ON lrs_adm.t" against "SELECT ON TABLE lrs_adm.t".
        const QString on = o.first == "COLUMN" ? QString("%1 (x) ON lrs_adm.t").arg(privilege)
                                               : QString("%1 ON %2").arg(privilege, o.first);
        // The server refuses a grant option for PUBLIC. That combination is among those that setUp
        // skips.
        s << QString("GRANT %1 TO %2%3").arg(on, pick(grantees), chance(15) ? " WITH GRANT OPTION" : "");
    }
    // The workstations' logins may work on the program's tables (grants
    // beside their owner's on every table), or one of them may not.
    if (chance(30))
        s << QString("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(pick(roles));
    // The pool holds the firm's role too, so a table's owner may lose its own listed rights. The
    // table then has an access list in which its owner is missing.
    if (chance(10))
        s << QString("REVOKE ALL ON TABLE public.%1 FROM %2").arg(pick(kProgramTables), pick(pool));
    *logins = pool;
    // The superuser is not among the logins handed back; generatedCatalogs adds it as an empty
    // name.
    return s;
}

}  // namespace

// One superuser connection serves all tests. A case is a transaction opened by setUp, asked about
// by difference and ended by a ROLLBACK, so the cases share the cluster without seeing each other.
// codePlacedWhileTheProgramWorks is the exception: its set-up must be committed for the program's
// own connection to see it, and it removes its objects itself.
class TestLoginRightsSql : public QObject {
    Q_OBJECT
private:
    // Has to live longer than m_conn, which is connected to its server.
    std::unique_ptr<test::PrivateCluster> pg;
    // Logged in as the cluster's superuser, which is what allows it to become any role of a case
    // and to come back. It is null until initTestCase gets that far.
    PGconn *m_conn = nullptr;
    // The statement as the program has it now, for the version of the server under test.
    QString m_rule;
    // The program's guard, which answers by failing or not failing instead of by rows.
    QString m_guard;
    // The yardstick for both, put together by formerSql.
    QString m_former;

    // Drops the server's message. Where the reason for a failure is wanted, run is called
    // directly.
    bool exec(const QString &sql) { return run(m_conn, sql).ok; }

    // The statements that ran, in a transaction left open.
    QStringList setUp(const QStringList &statements)
    {
        // Collects the statements that took effect, in their order, so that a caller can replay
        // them or check that none was skipped.
        QStringList ran;
        // The caller must end this with a ROLLBACK. A second BEGIN inside an open transaction only
        // warns, and two cases would run into one.
        exec("BEGIN");
        for (const QString &st : statements) {
            // An error makes PostgreSQL refuse all further statements of a transaction until a
            // rollback. With a savepoint before each statement, a refused one costs nothing but
            // itself.
            exec("SAVEPOINT step");
            if (exec(st))
                ran << st;
            else
                exec("ROLLBACK TO SAVEPOINT step");
            // Needed on both paths, as ROLLBACK TO leaves the savepoint itself standing.
            exec("RELEASE SAVEPOINT step");
        }
        return ran;
    }

    // How the two statements and the guard differ for `login` (empty: the
    // superuser) on what the transaction set up; empty when they agree.
    QString difference(const QString &login)
    {
        // A case made smaller may lack the login's role: nothing to tell.
        if (!exec(login.isEmpty() ? QString("RESET SESSION AUTHORIZATION")
                                  : QString("SET SESSION AUTHORIZATION %1").arg(q(login))))
            return {};
        // The statement finds its login by session_user, which SET ROLE would not change; hence
        // the session authorization. Both statements run in the same open transaction and see the
        // same uncommitted catalog.
        const Answer former = run(m_conn, m_former);
        const Answer now = run(m_conn, m_rule);
        // A guard that refuses does so with an error, which would otherwise spoil the transaction
        // for the logins still to come.
        exec("SAVEPOINT guard");
        const Answer guard = run(m_conn, m_guard);
        exec("ROLLBACK TO SAVEPOINT guard");
        // Back to the superuser, since the next login's turn and any later set-up need its rights.
        exec("RESET SESSION AUTHORIZATION");
        // When the former statement fails, the transaction is aborted and the second error merely
        // says so; the first text is then the one to read.
        if (!former.ok || !now.ok)
            return QString("an error: %1 / %2").arg(former.error, now.error);
        if (former.rows != now.rows)
            return QString("as it was: [%1]\nnow: [%2]").arg(former.rows.join("; "), now.rows.join("; "));
        // SQLSTATE 22P02 is a failed conversion of a text value, the form the guard's refusal
        // takes. Any other error is not accepted as a verdict.
        const bool refused = !guard.ok && guard.code == "22P02";
        // The first half demands a refusal exactly when there are rows: with 2 rows and a guard
        // that passes, false meets true and the message says that it passes where the rule finds 2
        // rows. The second half catches a guard that fails for another reason where no rows are
        // found.
        if (refused != !former.rows.isEmpty() || (!guard.ok && !refused))
            return QString("the guard %1 where the rule finds %2 rows (%3)")
                .arg(guard.ok ? "passes" : "fails")
                .arg(former.rows.size())
                .arg(guard.error);
        return {};
    }

    // The difference for `login` after `statements`; rolled back.
    QString differenceAfter(const QStringList &statements, const QString &login, QStringList *ran = nullptr)
    {
        // A whole case for one login, from BEGIN to ROLLBACK. It must not be called while a case
        // is still open.
        const QStringList done = setUp(statements);
        if (ran)
            *ran = done;
        const QString d = difference(login);
        // This also takes back the session authorization when difference left early on an error,
        // because a SET made inside a transaction is undone with it.
        exec("ROLLBACK");
        return d;
    }

private slots:
    void initTestCase()
    {
        // The order below is fixed: the cluster, then the firm's role and database, then the
        // contents, then the lasting connection. The statements come last, because two of them
        // depend on the server's version.
        pg = std::make_unique<test::PrivateCluster>();
        QVERIFY2(pg->isUp(), qPrintable(pg->error()));
        {
            auto admin = db::Database::openPostgres(pg->host(), pg->port(), "postgres", pg->user(), {}, true);
            // Roles belong to the whole cluster, so this one can be made from the postgres
            // database before the firm's own database exists.
            admin->exec(QString("CREATE ROLE %1 LOGIN").arg(kFirm));
            // The firm's ownership here is the starting point of each case: as the database's
            // owner it counts as an owner of code even before it owns any.
            admin->exec(QString("CREATE DATABASE %1 OWNER %2").arg(kDatabase, kFirm));
            // The contents are made over a connection of the firm's own role, so what is created
            // there belongs to the firm and not to the superuser.
            auto firm = db::Database::openPostgres(pg->host(), pg->port(), kDatabase, kFirm, {}, true);
            createDatabaseContents(*firm, QDate(2026, 6, 10));
        }
        // The host is quoted, so that one with a space in it stays a single value. Switching off
        // JIT affects this session alone; it changes how the statements are carried out, not which
        // rows they find.
        const QString conninfo = QString("host='%1' port=%2 dbname=%3 user=%4 options='-c jit=off'")
                                     .arg(pg->host())
                                     .arg(pg->port())
                                     .arg(kDatabase, pg->user());
        m_conn = PQconnectdb(conninfo.toUtf8().constData());
        QVERIFY2(PQstatus(m_conn) == CONNECTION_OK, PQerrorMessage(m_conn));
        // Comes as one number, major version times 10000 plus the minor one, so 150004 stands for
        // 15.4.
        const int version = PQserverVersion(m_conn);
        // An older server has no pg_parameter_acl, which the former statement reads after
        // formerSql has filled it in.
        QVERIFY2(version >= 150000, "the statement kept here as it was is PostgreSQL 15's");
        m_rule = db::loginRightsSql(version);
        m_guard = db::loginRightsGuardSql(version);
        m_former = formerSql();
    }
    void cleanupTestCase()
    {
        // A set-up that failed early leaves this null, and the clean-up still runs.
        if (m_conn)
            PQfinish(m_conn);
        // After the connection is closed, so that no session of this test is left when the cluster
        // goes.
        pg.reset();
    }

    // Fixed cases beside the generated ones: the set-ups the rule was made
    // for, where a cheaper statement could most easily miss a row.
    void fixedCases_data()
    {
        // Each of these statements has to succeed, unlike those of a generated case; fixedCases
        // checks it.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("finds");
        // The login owns the database and is left out of the owners compared with it, so nothing
        // is left to report.
        QTest::newRow("the firm's own role") << QStringList{} << kFirm << false;
        // The clerk's grants on the tables add nothing over the firm, which has the same rights as
        // the tables' owner.
        QTest::newRow("a clerk in the firm's role")
            << QStringList{"CREATE ROLE lrs_clerk LOGIN", "GRANT lrs_firm TO lrs_clerk",
                           "GRANT ALL ON ALL TABLES IN SCHEMA public TO lrs_clerk"}
            << "lrs_clerk" << false;
        // The table belongs to the superuser, and the firm has no right to it. The clerk may read
        // it, which gives the row "lrs_firm|p|SELECT|TABLE|lrs_hr.secret".
        QTest::newRow("a clerk with a grant the firm lacks")
            << QStringList{"CREATE ROLE lrs_clerk LOGIN", "GRANT lrs_firm TO lrs_clerk", "CREATE SCHEMA lrs_hr",
                           "CREATE TABLE lrs_hr.secret (x integer)", "GRANT SELECT ON lrs_hr.secret TO lrs_clerk"}
            << "lrs_clerk" << true;
        // The firm and the clerk are both members of lrs_group, but only the clerk uses its SELECT
        // without switching roles, so the row names the firm as lacking it. Newer servers settle
        // inheritance when a membership is granted, so ALTER ROLE has to come before the firm's
        // GRANT.
        QTest::newRow("a NOINHERIT firm: its own grants are not its clerk's")
            << QStringList{"CREATE ROLE lrs_clerk LOGIN", "ALTER ROLE lrs_firm NOINHERIT", "CREATE ROLE lrs_group",
                           "GRANT lrs_group TO lrs_firm", "GRANT lrs_group TO lrs_clerk", "GRANT lrs_firm TO lrs_clerk",
                           "CREATE TABLE public.lrs_t (x integer)", "GRANT SELECT ON public.lrs_t TO lrs_group"}
            << "lrs_clerk" << true;
        // pg_monitor becomes an owner of code. The firm, as the database's owner, is implicitly a
        // member of pg_database_owner and pg_monitor is not, which is enough for a row.
        QTest::newRow("a server's function handed to a predefined role")
            << QStringList{"ALTER FUNCTION pg_catalog.lower(text) OWNER TO pg_monitor"} << kFirm << true;
        QTest::newRow("a server's function handed to a role")
            << QStringList{"CREATE ROLE lrs_other", "ALTER FUNCTION pg_catalog.upper(text) OWNER TO lrs_other"} << kFirm
            << true;
        // The role owns no code yet but could place some. It appears both for what it lacks and,
        // as a placer, with "lrs_evil|g|TRIGGER|TABLE|public.customertable".
        QTest::newRow("TRIGGER on a program table") << QStringList{"CREATE ROLE lrs_evil", "GRANT TRIGGER ON public.customertable TO lrs_evil"}
                                                    << kFirm << true;
        // PUBLIC is no role that could be compared with the login, so the place is reported
        // without condition: "PUBLIC|g|CREATE|SCHEMA|public".
        QTest::newRow("PUBLIC with CREATE on public") << QStringList{"GRANT CREATE ON SCHEMA public TO PUBLIC"} << kFirm
                                                      << true;
    }
    // Builds the case twice: differenceAfter compares the statements and rolls back, then a second
    // set-up asks the current rule alone for its verdict. Agreement would not be enough, as both
    // could miss the same row.
    void fixedCases()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, login);
        QFETCH(bool, finds);
        QStringList ran;
        const QString d = differenceAfter(statements, login, &ran);
        // A statement skipped by setUp would leave a tamer catalog than the case's name promises,
        // and a case that expects no rows could pass for that reason alone.
        QCOMPARE(ran, statements);
        QVERIFY2(d.isEmpty(), qPrintable(d));
        setUp(statements);
        exec(QString("SET SESSION AUTHORIZATION %1").arg(q(login)));
        const Answer now = run(m_conn, m_rule);
        exec("RESET SESSION AUTHORIZATION");
        exec("ROLLBACK");
        // Checked after the ROLLBACK, because a failed check leaves the function at once and would
        // otherwise leave the transaction open for the next case.
        QVERIFY2(now.ok, qPrintable(now.error));
        QCOMPARE(!now.rows.isEmpty(), finds);
    }

    // A role gets CREATE on public while the program works as the firm's
    // own login, and places an operator there for (numeric, integer) that
    // a read of the program's runs with the login's rights. The COMMIT of
    // every transaction of the program is refused while it is placed, and
    // everything the operator did in the transaction is undone: the rows it
    // wrote (a read that writes through it takes a transaction number), and
    // the session's settings it changed, which take none: a refused read
    // leaves the business date and the search path as they were (committed,
    // they would stay with the session and its later saves). Only what no
    // rollback undoes (its count of runs, a sequence) stays. The program's
    // transactions are checked ones (the write check stays out of it).
    void codePlacedWhileTheProgramWorks_data()
    {
        // PL/pgSQL statements that are put into the operator's function, so each must end in a
        // semicolon; empty means that the function only counts its run.
        QTest::addColumn<QString>("does");
        // Whether the program's transaction writes a row itself, beside its read.
        QTest::addColumn<bool>("saves");
        QTest::newRow("a save; the code only runs") << QString() << true;
        QTest::newRow("a read; the code writes a row")
            << QString("INSERT INTO lrs_placed.loot VALUES ('taken');") << false;
        // The last argument of set_config, false, makes the setting last for the session and not
        // just for the transaction. That is the case in which a commit would leave it behind.
        QTest::newRow("a read; the code changes the session's settings")
            << QString("PERFORM pg_catalog.set_config('kelvo.business_date', '2001-01-01', false); "
                       "PERFORM pg_catalog.set_config('search_path', 'lrs_placed, public', false);")
            << false;
        QTest::newRow("a save; the code writes a row and changes a setting")
            << QString("INSERT INTO lrs_placed.loot VALUES ('taken'); "
                       "PERFORM pg_catalog.set_config('search_path', 'lrs_placed, public', false);")
            << true;
    }
    // Two sessions take part: m_conn places the code and looks at the result, while firm does the
    // program's work. m_conn is in no transaction here, so each of its statements is committed at
    // once and firm sees it.
    void codePlacedWhileTheProgramWorks()
    {
        QFETCH(QString, does);
        QFETCH(bool, saves);
        // Runs on the early returns of failed checks as well. DROP OWNED goes first, since a role
        // that still owns objects or holds grants cannot be dropped. Its failure is ignored, for
        // instance when the role was not yet made.
        const auto cleanUp = qScopeGuard([this] {
            exec("DROP OWNED BY lrs_placer");
            exec("DROP ROLE IF EXISTS lrs_placer");
            exec("DROP TABLE IF EXISTS public.lrs_notes");
        });
        QVERIFY(exec("CREATE TABLE public.lrs_notes (note text)"));
        QVERIFY(exec(QString("ALTER TABLE public.lrs_notes OWNER TO %1").arg(kFirm)));
        QVERIFY(exec("INSERT INTO public.lrs_notes VALUES ('as it was')"));
        // One session for the whole test, as the settings compared at the end live in it; a fresh
        // connection would show its own starting values and prove nothing.
        auto firm = db::Database::openPostgres(pg->host(), pg->port(), kDatabase, kFirm);
        // Both settings are noted before any foreign code can run. The second argument, true,
        // gives NULL instead of an error where the setting does not exist.
        const QString date = firm->scalar("SELECT pg_catalog.current_setting('kelvo.business_date', true)").toString();
        const QString path = firm->scalar("SELECT pg_catalog.current_setting('search_path')").toString();
        // The program's transaction: a read that meets the placed operator,
        // and, for a save, a write of its own.
        const auto work = [&](const QString &note) {
            // Declared before the transaction, so it is still in place when the transaction is
            // destroyed, also when commit throws.
            const test::SeedWrites checked(*firm);
            db::Transaction t(*firm);
            // 0.5 is numeric and 1 an integer. The server's own operators need a conversion for
            // that pair, so an operator in public made for exactly these types wins over them. The
            // plain, unqualified = is the point of the query and must stay so.
            firm->scalar("SELECT 0.5 = 1");
            if (saves)
                firm->exec("UPDATE public.lrs_notes SET note = :n", {{"n", note}});
            // The refusal is expected from here; the read and the write before it go through.
            t.commit();
        };
        // Shows that the same work is stored while nothing is placed, and leaves the note at
        // "before" for the cases that save.
        work("before");
        // The order matters: the right on public and the schema come first, then SET ROLE makes
        // the rest the placer's own. The function runs with its caller's rights, hence the grants
        // to PUBLIC on the sequence and the table. Its own comparison names pg_catalog's operator;
        // a plain = there could find the placed one and call itself without end.
        for (const QString &st :
             {QString("CREATE ROLE lrs_placer"), QString("GRANT CREATE ON SCHEMA public TO lrs_placer"),
              QString("CREATE SCHEMA lrs_placed AUTHORIZATION lrs_placer"), QString("SET ROLE lrs_placer"),
              QString("GRANT USAGE ON SCHEMA lrs_placed TO PUBLIC"), QString("CREATE SEQUENCE lrs_placed.ran"),
              QString("GRANT USAGE ON SEQUENCE lrs_placed.ran TO PUBLIC"),
              QString("CREATE TABLE lrs_placed.loot (taken text)"),
              QString("GRANT INSERT ON lrs_placed.loot TO PUBLIC"),
              QString("CREATE FUNCTION public.lrs_eq(numeric, integer) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                      "PERFORM pg_catalog.nextval('lrs_placed.ran'); %1 RETURN $1 OPERATOR(pg_catalog.=) $2; END $$")
                  .arg(does),
              QString("CREATE OPERATOR public.= (LEFTARG = numeric, RIGHTARG = integer, FUNCTION = public.lrs_eq)"),
              QString("RESET ROLE")})
            QVERIFY2(exec(st), qPrintable(st));
        // Reads the count of runs from the sequence, whose steps survive a rollback. Without a
        // run, is_called is false and the list is empty.
        const auto ran = [&] { return run(m_conn, "SELECT last_value FROM lrs_placed.ran WHERE is_called").rows; };
        try {
            work("while placed");
            QFAIL("the transaction was stored with code placed");
        } catch (const db::DbError &e) {
            // An error of another kind would also have stopped the transaction, but would say
            // nothing of the guard.
            QVERIFY2(e.isLoginRightsRefusal(), qPrintable(e.message()));
        }
        QCOMPARE(ran(), QStringList{"1"});  // it ran, with the login's rights
        // Seen from the other session, which would find the row if it had been committed.
        QCOMPARE(run(m_conn, "SELECT count(*) FROM lrs_placed.loot").rows, QStringList{"0"});
        // A saving case keeps the note of its first run, since "while placed" was undone; a
        // reading case still has the row from the set-up.
        QCOMPARE(run(m_conn, "SELECT note FROM public.lrs_notes").rows, QStringList{saves ? "before" : "as it was"});
        // Asked in the session whose transaction was refused, and compared with the values noted
        // before the code was placed.
        QCOMPARE(firm->scalar("SELECT pg_catalog.current_setting('kelvo.business_date', true)").toString(), date);
        QCOMPARE(firm->scalar("SELECT pg_catalog.current_setting('search_path')").toString(), path);
        // Taken away: the same work is stored again.
        QVERIFY(exec("DROP OWNED BY lrs_placer"));
        // An exception here would fail the test, so this also shows that the refusal has not left
        // the firm's session unusable.
        work("after");
        QCOMPARE(run(m_conn, "SELECT note FROM public.lrs_notes").rows, QStringList{saves ? "after" : "as it was"});
    }

    // Compares all logins of a case inside one open transaction. At the first difference it rolls
    // back and replays the case with ever fewer statements for the login that failed.
    void generatedCatalogs()
    {
        // A value that is not a number reads as 0, and then no case runs.
        const int cases = qEnvironmentVariableIsSet("KELVO_LOGINRIGHTSSQL_CASES")
                              ? qEnvironmentVariableIntValue("KELVO_LOGINRIGHTSSQL_CASES")
                              : 16;
        // Without a given seed each run covers other catalogs; the failure message carries what is
        // needed to repeat one.
        const quint64 first = qEnvironmentVariableIsSet("KELVO_LOGINRIGHTSSQL_SEED")
                                  ? qEnvironmentVariable("KELVO_LOGINRIGHTSSQL_SEED").toULongLong()
                                  : QRandomGenerator::global()->generate();
        int found = 0;
        for (int i = 0; i < cases; ++i) {
            // Seeds run on from the first: with 100 given, the third case has 102. To repeat that
            // one alone, set the seed to 102 and the number of cases to 1.
            const quint64 seed = first + quint64(i);
            QStringList logins;
            QStringList ran;
            const QStringList statements = generated(seed, &logins);
            setUp(statements);
            QString failed;
            QString d;
            // The empty name at the end stands for the superuser.
            for (const QString &login : logins + QStringList{QString()}) {
                d = difference(login);
                if (!d.isEmpty()) {
                    failed = login;
                    // The failed login is kept for the replay. Going on would be of little use, as
                    // a failed statement may have aborted the transaction.
                    break;
                }
                exec("SET SESSION AUTHORIZATION " + q(login.isEmpty() ? pg->user() : login));
                // Counts a login once per case, however many rows it has. The two statements have
                // just agreed on it, so asking one of them is enough.
                found += run(m_conn, m_rule).rows.isEmpty() ? 0 : 1;
                exec("RESET SESSION AUTHORIZATION");
            }
            // Ends the case before the replay, in which differenceAfter opens transactions of its
            // own.
            exec("ROLLBACK");
            if (d.isEmpty())
                continue;
            // The fewest statements that still tell them apart.
            differenceAfter(statements, failed, &ran);
            // Starts from the statements that the server accepted, so the refused ones do not have
            // to be tried.
            QStringList smallest = ran;
            // Goes from the last to the first, so that what depends on an earlier statement is
            // tried before it, and taking one out does not move those still to come. For A, B, C
            // where A and C matter: C stays, B goes, A stays.
            for (int at = smallest.size() - 1; at >= 0; --at) {
                QStringList fewer = smallest;
                fewer.removeAt(at);
                // Any difference for this login counts, even another than the one first found. A
                // statement that now lacks what it needs fails and is skipped by setUp.
                if (!differenceAfter(fewer, failed).isEmpty())
                    smallest = fewer;
            }
            // The difference is worked out again for the reduced case, so the rows shown belong to
            // the statements printed below them.
            QFAIL(qPrintable(QString("seed %1 (KELVO_LOGINRIGHTSSQL_SEED=%1), login %2: %3\nthe smallest case:\n%4")
                                 .arg(seed)
                                 .arg(failed.isEmpty() ? "the superuser" : failed, differenceAfter(smallest, failed),
                                      smallest.join(";\n"))));
        }
        // Both verdicts came.
        qInfo("%d of the logins of %d cases were found to have more than an owner of code", found, cases);
    }
};

KELVO_TEST_GUILESS_MAIN(TestLoginRightsSql)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_loginrightssql.moc"
