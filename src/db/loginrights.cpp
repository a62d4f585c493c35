// The rule of the login's rights (Database::checkLoginRights): its
// statement, what it read, and the refusal's words.
#include "db/loginrights.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace kelvo::db {

namespace {

// Every name spelt with its schema and every operator with its own: the
// statement finds nothing the database holds in the catalog's place,
// whatever the search path. Roles are compared by the server's own answers
// (pg_has_role, has_table_privilege and the like); the bootstrap superuser
// (OID 10), which owns the server's own objects, is left out early.
const char *const kLoginRightsSql = R"SQL(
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
-- Roles whose code the rule never needs to find: the login, the
-- database's owner (its code counts always; pg_database_owner stands for
-- it) and the bootstrap superuser. Every catalog below is passed once,
-- the rows of those roles dropped first by a comparison with one list
-- looked up once: those scans are most of what the statement costs with
-- each COMMIT. (One list, not a value each: every subquery is planned
-- anew in each session, at its first COMMIT, and a session's first
-- statement is most of what the rule costs it.)
skip AS (
  SELECT ARRAY[CAST(10 AS pg_catalog.oid), COALESCE((SELECT l.oid FROM me l), CAST(0 AS pg_catalog.oid)), h.datdba,
               COALESCE(h.dbowner, CAST(0 AS pg_catalog.oid))] AS roles
  FROM here h),
-- One pass over pg_class: the tables of public with grants to others than
-- their owner (TRIGGER may be among them), and the relations of roles that
-- may own code.
rels AS %MATERIALIZED%(
  SELECT c.oid, c.relowner, c.relacl, c.relnamespace, c.relname, c.relkind, c.relhastriggers, c.relhasrules,
         c.relrowsecurity, c.relchecks
  FROM pg_catalog.pg_class c
  WHERE (c.relacl IS NOT NULL AND (c.relkind OPERATOR(pg_catalog.=) 'r' OR c.relkind OPERATOR(pg_catalog.=) 'p')
         AND c.relnamespace OPERATOR(pg_catalog.=) (SELECT n.oid FROM home n)
         AND c.relacl OPERATOR(pg_catalog.<>) pg_catalog.acldefault('r', c.relowner))
     OR (%OWNER(c.relowner)%)),
hometables AS (
  SELECT c.oid, c.relowner, c.relacl, pg_catalog.format('%I.%I', n.nspname, c.relname) AS name
  FROM home n JOIN rels c ON c.relnamespace OPERATOR(pg_catalog.=) n.oid
  WHERE c.relacl IS NOT NULL AND (c.relkind OPERATOR(pg_catalog.=) 'r' OR c.relkind OPERATOR(pg_catalog.=) 'p')
    AND c.relacl OPERATOR(pg_catalog.<>) pg_catalog.acldefault('r', c.relowner)),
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
-- The owners of code other than those skipped (the database's owner is
-- one always): each role that owns a relation is asked once whether one
-- of its relations holds code (the first found answers).
coded(oid) AS (
  SELECT p.proowner FROM pg_catalog.pg_proc p WHERE %OWNER(p.proowner)%
  UNION SELECT o.relowner FROM (SELECT DISTINCT c.relowner FROM rels c WHERE %OWNER(c.relowner)%) o
        WHERE EXISTS (SELECT FROM rels c
        WHERE c.relowner OPERATOR(pg_catalog.=) o.relowner AND (c.relkind OPERATOR(pg_catalog.=) 'v' OR c.relkind OPERATOR(pg_catalog.=) 'm'
           OR c.relkind OPERATOR(pg_catalog.=) 'p' OR c.relhastriggers OR c.relhasrules OR c.relrowsecurity
           OR c.relchecks OPERATOR(pg_catalog.>) 0
           OR EXISTS (SELECT FROM pg_catalog.pg_attrdef a WHERE a.adrelid OPERATOR(pg_catalog.=) c.oid)
           OR EXISTS (SELECT FROM pg_catalog.pg_policy p WHERE p.polrelid OPERATOR(pg_catalog.=) c.oid)
           OR EXISTS (SELECT FROM pg_catalog.pg_index i WHERE i.indrelid OPERATOR(pg_catalog.=) c.oid
                      AND (i.indexprs IS NOT NULL OR i.indpred IS NOT NULL))))
  UNION SELECT t.typowner FROM pg_catalog.pg_type t
        WHERE %OWNER(t.typowner)% AND t.typtype OPERATOR(pg_catalog.<>) 'c' AND t.typtype OPERATOR(pg_catalog.<>) 'e'
          AND t.typcategory OPERATOR(pg_catalog.<>) 'A'
  UNION SELECT o.oprowner FROM pg_catalog.pg_operator o WHERE %OWNER(o.oprowner)%
  UNION SELECT c.opcowner FROM pg_catalog.pg_opclass c WHERE %OWNER(c.opcowner)%
  UNION SELECT f.opfowner FROM pg_catalog.pg_opfamily f WHERE %OWNER(f.opfowner)%
  UNION SELECT c.conowner FROM pg_catalog.pg_conversion c WHERE %OWNER(c.conowner)%
  UNION SELECT l.lanowner FROM pg_catalog.pg_language l WHERE %OWNER(l.lanowner)%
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
-- Each object with grants, with its owner; a setting's name (what its
-- check asks by) comes with it. The names of the others are looked up for
-- the rows the rule finds only.
acls(kind, obj, sub, acl, owner, pname) AS (
  SELECT CASE WHEN c.relkind OPERATOR(pg_catalog.=) 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, c.oid,
         CAST(0 AS pg_catalog.int2), c.relacl, c.relowner, CAST(NULL AS pg_catalog.text)
  FROM pg_catalog.pg_class c WHERE c.relacl IS NOT NULL
  UNION ALL SELECT 'COLUMN', t.attrelid, t.attnum, t.attacl, c.relowner, NULL
  FROM pg_catalog.pg_attribute t JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) t.attrelid
  WHERE t.attacl IS NOT NULL
  UNION ALL SELECT CASE WHEN p.prokind OPERATOR(pg_catalog.=) 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, p.oid,
                   CAST(0 AS pg_catalog.int2), p.proacl, p.proowner, NULL
  FROM pg_catalog.pg_proc p WHERE p.proacl IS NOT NULL
  UNION ALL SELECT 'SCHEMA', n.oid, CAST(0 AS pg_catalog.int2), n.nspacl, n.nspowner, NULL FROM pg_catalog.pg_namespace n
  UNION ALL SELECT 'DATABASE', h.oid, CAST(0 AS pg_catalog.int2), h.datacl, h.datdba, NULL FROM here h
  UNION ALL SELECT 'TYPE', t.oid, CAST(0 AS pg_catalog.int2), t.typacl, t.typowner, NULL
  FROM pg_catalog.pg_type t WHERE t.typacl IS NOT NULL
  UNION ALL SELECT 'LANGUAGE', g.oid, CAST(0 AS pg_catalog.int2), g.lanacl, g.lanowner, NULL FROM pg_catalog.pg_language g
  UNION ALL SELECT 'FOREIGN DATA WRAPPER', w.oid, CAST(0 AS pg_catalog.int2), w.fdwacl, w.fdwowner, NULL
  FROM pg_catalog.pg_foreign_data_wrapper w
  UNION ALL SELECT 'FOREIGN SERVER', s.oid, CAST(0 AS pg_catalog.int2), s.srvacl, s.srvowner, NULL
  FROM pg_catalog.pg_foreign_server s
  UNION ALL SELECT 'TABLESPACE', s.oid, CAST(0 AS pg_catalog.int2), s.spcacl, s.spcowner, NULL FROM pg_catalog.pg_tablespace s
  UNION ALL SELECT 'LARGE OBJECT', o.oid, CAST(0 AS pg_catalog.int2), o.lomacl, o.lomowner, NULL
  FROM pg_catalog.pg_largeobject_metadata o
  %PARAMETERS%),
-- A privilege granted to a role whose privileges an owner lacking rights
-- has anyway (itself, a role it inherits) is that owner's too: only the
-- grants to the login's other roles are asked about.
reach(k, g) AS (
  SELECT k.oid, m.oid FROM lacking k, mine m WHERE NOT pg_catalog.pg_has_role(k.oid, m.oid, 'USAGE')),
held AS %MATERIALIZED%(
  SELECT DISTINCT r.k, x.kind, x.obj, x.sub, a.privilege_type AS priv, x.owner, x.pname
  FROM acls x, pg_catalog.aclexplode(x.acl) a JOIN reach r ON r.g OPERATOR(pg_catalog.=) a.grantee),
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
  SELECT k.oid, 'p', pg_catalog.concat_ws('|', g.priv, g.kind, %PRIVILEGENAME%)
  FROM lacking k JOIN held g ON g.k OPERATOR(pg_catalog.=) k.oid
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

// The name of each object a privilege found is on: only the rule's rows
// say it. The guard sent with each COMMIT asks whether there are rows at
// all, and goes without it (its subqueries, one for each kind of object,
// would otherwise be set up at every COMMIT, and planned in every session).
const char *const kPrivilegeName = R"SQL(CASE
    WHEN g.kind OPERATOR(pg_catalog.=) 'TABLE' OR g.kind OPERATOR(pg_catalog.=) 'SEQUENCE' THEN (SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE c.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'COLUMN' THEN (SELECT pg_catalog.format('%I.%I.%I', n.nspname, c.relname, t.attname) FROM pg_catalog.pg_attribute t JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) t.attrelid JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace WHERE t.attrelid OPERATOR(pg_catalog.=) g.obj AND t.attnum OPERATOR(pg_catalog.=) g.sub)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FUNCTION' OR g.kind OPERATOR(pg_catalog.=) 'PROCEDURE' THEN CAST(CAST(g.obj AS pg_catalog.regprocedure) AS pg_catalog.text)
    WHEN g.kind OPERATOR(pg_catalog.=) 'SCHEMA' THEN (SELECT pg_catalog.format('%I', n.nspname) FROM pg_catalog.pg_namespace n WHERE n.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'DATABASE' THEN (SELECT pg_catalog.format('%I', h.datname) FROM here h)
    WHEN g.kind OPERATOR(pg_catalog.=) 'TYPE' THEN pg_catalog.format_type(g.obj, NULL)
    WHEN g.kind OPERATOR(pg_catalog.=) 'LANGUAGE' THEN (SELECT pg_catalog.format('%I', l.lanname) FROM pg_catalog.pg_language l WHERE l.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN DATA WRAPPER' THEN (SELECT pg_catalog.format('%I', w.fdwname) FROM pg_catalog.pg_foreign_data_wrapper w WHERE w.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'FOREIGN SERVER' THEN (SELECT pg_catalog.format('%I', s.srvname) FROM pg_catalog.pg_foreign_server s WHERE s.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'TABLESPACE' THEN (SELECT pg_catalog.format('%I', s.spcname) FROM pg_catalog.pg_tablespace s WHERE s.oid OPERATOR(pg_catalog.=) g.obj)
    WHEN g.kind OPERATOR(pg_catalog.=) 'LARGE OBJECT' THEN CAST(g.obj AS pg_catalog.text)
    ELSE g.pname END)SQL";

// One more arm of the acls list, so its six columns must keep the order and types of the others:
// kind, object, sub-object, grants, owner, name. A setting has no owner column to read, so OID 10,
// the bootstrap superuser, stands in for it. The name goes along as text because the privilege
// check asks by name. The catalog pg_parameter_acl exists from PostgreSQL 15 on; naming it on an
// older server would make the whole statement fail, which is why it is kept apart from the main
// text.
const char *const kParameterAcls =
    "UNION ALL SELECT 'PARAMETER', p.oid, CAST(0 AS pg_catalog.int2), p.paracl, CAST(10 AS pg_catalog.oid), "
    "CAST(p.parname AS pg_catalog.text) FROM pg_catalog.pg_parameter_acl p";
// Goes with kParameterAcls: an arm of the CASE in excess, put in before its ELSE. If the rows were
// added without this arm, each setting would fall through to ELSE false and count as a right the
// owner lacks, even where the owner holds it too.
const char *const kParameterCheck = "WHEN g.kind OPERATOR(pg_catalog.=) 'PARAMETER' THEN "
                                    "pg_catalog.has_parameter_privilege(k.oid, g.pname, g.priv)";

// Fills the placeholders of kLoginRightsSql by plain text replacement. The version is the server's
// number as PostgreSQL gives it, 150000 for 15.0. With names true the privilege rows say which
// object they are on; with names false the statement finds the same excess but leaves the object
// names out, which is enough where only the existence of rows counts.
QString buildRightsSql(int serverVersion, bool names)
{
    // Settings granted with GRANT SET are PostgreSQL 15's; MATERIALIZED,
    // 12's (older servers materialize a CTE anyway).
    const bool parameters = serverVersion >= 150000;
    QString sql = QString::fromLatin1(kLoginRightsSql);
    // On servers before 15 the placeholder becomes nothing, and the UNION ALL list simply ends
    // with the large objects. The same flag decides the check below, so that rows and check come
    // and go together.
    sql.replace(QLatin1String("%PARAMETERS%"), parameters ? QLatin1String(kParameterAcls) : QLatin1String(""));
    sql.replace(QLatin1String("%PARAMETERCHECK%"), parameters ? QLatin1String(kParameterCheck) : QLatin1String(""));
    // Without names, g.pname is NULL for every kind but PARAMETER, and concat_ws leaves NULLs out:
    // a row then reads "SELECT|TABLE" instead of "SELECT|TABLE|hr.secret". Such rows are not meant
    // to be shown.
    sql.replace(QLatin1String("%PRIVILEGENAME%"),
                names ? QLatin1String(kPrivilegeName) : QLatin1String("g.pname"));
    // From 12 on the server may fold a CTE that is used once, such as held, into the query around
    // it, and would then work out the grants again inside the joins. The word keeps it computed
    // once. Before 12 the word is a syntax error, so nothing is put in.
    sql.replace(QLatin1String("%MATERIALIZED%"),
                serverVersion >= 120000 ? QLatin1String("MATERIALIZED ") : QLatin1String(""));
    // An owner the rule looks at: none of the roles skipped.
    static const QRegularExpression owner(QStringLiteral("%OWNER\\(([a-z.]+)\\)%"));
    // "%OWNER(c.relowner)%" becomes "c.relowner OPERATOR(pg_catalog.<>) ALL (CAST((SELECT s.roles
    // FROM skip s) AS pg_catalog.oid[]))". The CAST is needed: a bare subquery inside ALL would be
    // read as a set of rows, and an oid would be compared with a whole array. The pattern takes
    // lower-case letters and dots only, so a column name with a digit or an underscore would stay
    // in the text as an unfilled placeholder.
    sql.replace(owner, QStringLiteral("\\1 OPERATOR(pg_catalog.<>) ALL "
                                      "(CAST((SELECT s.roles FROM skip s) AS pg_catalog.oid[]))"));
    return sql;
}

// Built once a thread for its server's version: the guard goes with each
// COMMIT.
QString rightsSqlFor(int serverVersion, bool names)
{
    // Slot 0 holds the text without names, slot 1 the text with them; the bool is the index. No
    // server has version -1, so the first call in a thread always builds.
    thread_local int builtFor[2] = {-1, -1};
    thread_local QString built[2];
    // Only the last version is remembered for each slot. A thread that switches between servers of
    // different versions builds the text anew at each switch, and never gets one made for the
    // other server.
    if (builtFor[names] != serverVersion) {
        built[names] = buildRightsSql(serverVersion, names);
        builtFor[names] = serverVersion;
    }
    return built[names];
}

// Serves twice: it is the text the server fails to read as a number when the guard finds
// something, and the ending by which isLoginRightsGuard knows the statement. It is set between
// single quotes in the SQL, so it must not contain one itself.
const char *const kGuardMark = "kelvo: code of a role with fewer rights than the login";

// Words for the role attributes that the 'a' rows of the statement name. SUPERUSER has no case
// here because moreText answers for it before it gets this far. An attribute not listed comes back
// as it is, so that a message still names it.
QString attributeText(const QString &attribute)
{
    if (attribute == QLatin1String("CREATEROLE"))
        return QStringLiteral("建立和修改角色（CREATEROLE）的权限");
    if (attribute == QLatin1String("BYPASSRLS"))
        return QStringLiteral("绕过行级安全策略（BYPASSRLS）的权限");
    if (attribute == QLatin1String("REPLICATION"))
        return QStringLiteral("复制（REPLICATION）的权限");
    return attribute;
}

// The keys are the kinds as the acls list of the statement spells them, plus those in the places
// list; a kind added there needs an entry here to be shown in words. One without an entry is shown
// by its SQL name.
QString kindText(const QString &kind)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("TABLE"), QStringLiteral("表")},
        {QStringLiteral("SEQUENCE"), QStringLiteral("序列")},
        {QStringLiteral("COLUMN"), QStringLiteral("列")},
        {QStringLiteral("FUNCTION"), QStringLiteral("函数")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("过程")},
        {QStringLiteral("SCHEMA"), QStringLiteral("模式")},
        {QStringLiteral("DATABASE"), QStringLiteral("数据库")},
        {QStringLiteral("TYPE"), QStringLiteral("类型")},
        {QStringLiteral("LANGUAGE"), QStringLiteral("语言")},
        {QStringLiteral("FOREIGN DATA WRAPPER"), QStringLiteral("外部数据包装器")},
        {QStringLiteral("FOREIGN SERVER"), QStringLiteral("外部服务器")},
        {QStringLiteral("TABLESPACE"), QStringLiteral("表空间")},
        {QStringLiteral("LARGE OBJECT"), QStringLiteral("大对象")},
        {QStringLiteral("PARAMETER"), QStringLiteral("设置参数")},
    };
    return texts.value(kind, kind);
}

// "PRIVILEGE|KIND|name" in words: 表【hr.secret】的SELECT权限.
QString privilegeText(const QString &privilege)
{
    // The first two fields never hold a '|', but a quoted object name may. "SELECT|TABLE|hr."a|b""
    // splits into four parts, and joining everything from the third on gives hr."a|b" back whole.
    const QStringList p = privilege.split(QLatin1Char('|'));
    // concat_ws drops a NULL name and its separator, so a privilege whose object has no name
    // arrives with two fields and is shown as it came.
    if (p.size() < 3)
        return privilege;
    // One arg call with all three strings replaces the markers in a single pass; a "%3" inside an
    // object name stays text. Chained calls would fill it in.
    return QStringLiteral("%1【%2】的%3权限").arg(kindText(p[1]), p.mid(2).join(QLatin1Char('|')), p[0]);
}

// Spells a role name for the statements the administrator is asked to run. PostgreSQL folds
// unquoted names to lower case, so a role Sales has to be written "Sales", or the statement would
// look for sales.
QString quotedRole(const QString &role)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    // PUBLIC is a key word in GRANT and REVOKE, not a role. In quotes it would mean a role of that
    // name, so it must stay bare.
    if (role == QLatin1String("PUBLIC") || plain.match(role).hasMatch())
        return role;
    // A quote within the name is doubled, as SQL wants it: the role a"b becomes "a""b".
    return QLatin1Char('"') + QString(role).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// What makes a role a placer of code, and the statement that takes it away.
QString grantText(const QString &grant)
{
    // The fields are those of the places list: right, kind, object, and for OWNER a fourth, the
    // database owner's name. "CREATE|SCHEMA|public" is worded as the CREATE right on the schema,
    // "OWNER|SCHEMA|public|kelvo" as the ownership of it.
    const QStringList g = grant.split(QLatin1Char('|'));
    if (g.size() < 3)
        return grant;
    if (g[0] == QLatin1String("OWNER"))
        return QStringLiteral("%1【%2】的所有权").arg(kindText(g[1]), g[2]);
    return QStringLiteral("%1【%2】的%3权限").arg(kindText(g[1]), g[2], g[0]);
}
// Builds the SQL shown in the message; it is not run here. The object and the new owner come from
// the server already quoted by format('%I'), so only the role goes through quotedRole: quoting the
// others again would turn "My DB" into a name with quotes in it.
QString revokeText(const QString &role, const QString &grant)
{
    const QStringList g = grant.split(QLatin1Char('|'));
    // A grant that cannot be taken apart gives an empty text instead of half a statement.
    if (g.size() < 3)
        return {};
    // Ownership cannot be revoked, only handed on, and it goes to the owner of the database:
    // "OWNER|SCHEMA|public|kelvo" gives ALTER SCHEMA public OWNER TO kelvo; while
    // "CREATE|SCHEMA|public" held by app gives REVOKE CREATE ON SCHEMA public FROM app;. value(3)
    // gives an empty string where the fourth field is absent, where an index would go out of
    // range.
    if (g[0] == QLatin1String("OWNER"))
        return QStringLiteral("ALTER %1 %2 OWNER TO %3;").arg(g[1], g[2], g.value(3));
    return QStringLiteral("REVOKE %1 ON %2 %3 FROM %4;").arg(g[0], g[1], g[2], quotedRole(role));
}

// What the login has more than one owner, in words.
QStringList moreText(const DbError::LoginExcess &e, const QString &login, const QString &database)
{
    // Attributes come first, then memberships, ownership and single privileges. The grants of the
    // entry are not read here, so an entry that has nothing but grants, as PUBLIC does, gives an
    // empty list, which loginRights tests for.
    QStringList more;
    // A superuser has every right: that alone is said.
    if (e.attributes.contains(QLatin1String("SUPERUSER")))
        return {QStringLiteral("数据库服务器超级用户的身份")};
    for (const QString &a : e.attributes)
        more << attributeText(a);
    // Membership in pg_database_owner comes from owning the database and cannot be granted, so the
    // message speaks of the owner of this database instead of a role the administrator would look
    // for in vain.
    for (const QString &r : e.roles)
        more << (r == QLatin1String("pg_database_owner") ? QStringLiteral("数据库【%1】所有者的身份").arg(database)
                                                         : QStringLiteral("角色【%1】的成员身份").arg(r));
    for (const QString &r : e.owned)
        more << (r == login ? QStringLiteral("自己所拥有对象的所有权") : QStringLiteral("角色【%1】所拥有对象的所有权").arg(r));
    // A long list is cut short: the first few say what to look for.
    constexpr int kShown = 6;
    // The limit is on the privileges alone; attributes, roles and ownership before them are listed
    // in full. The lists were sorted by loginExcessFromRows, so the same findings show the same
    // six each time.
    for (int i = 0; i < e.privileges.size() && i < kShown; ++i)
        more << privilegeText(e.privileges[i]);
    // With 9 privileges six are listed and the sixth is followed by the total, "等共9项权限". last() is
    // a privilege here, since more than six means that six were just appended.
    if (e.privileges.size() > kShown)
        more.last() += QStringLiteral("等共%1项权限").arg(e.privileges.size());
    return more;
}

}  // namespace

// The form for reporting: each row is a role (or PUBLIC), a kind letter and a name, the three
// strings loginExcessFromRows expects. No rows means the rule found nothing.
QString loginRightsSql(int serverVersion) { return rightsSqlFor(serverVersion, true); }

// Turns the rule into a statement that fails when the rule finds a row. EXISTS then picks the
// mark, which is no integer, and the CAST raises an error that quotes it; within a transaction the
// error keeps the COMMIT from taking effect. With no rows the CASE has no ELSE, gives NULL, and
// NULL casts without complaint.
QString loginRightsGuardSql(int serverVersion)
{
    // A cache of its own beside the one in rightsSqlFor: it holds the finished statement, so that
    // a COMMIT does not have to put the long text together again.
    thread_local int builtFor = -1;
    thread_local QString built;
    if (builtFor != serverVersion) {
        // The CAST has to stand around the CASE. Inside the THEN arm the server would convert the
        // constant while it reads the statement, and the guard would fail every time. Both strings
        // go into one arg call, so nothing in the first is taken for a marker of the second.
        built = QStringLiteral("SELECT CAST(CASE WHEN EXISTS (%1) THEN '%2' END AS pg_catalog.int4)")
                    .arg(rightsSqlFor(serverVersion, false), QLatin1String(kGuardMark));
        builtFor = serverVersion;
    }
    return built;
}

// Knows the guard by its beginning and end alone, so the server version does not matter. Both
// pieces repeat the literal in loginRightsGuardSql word for word: changed there and not here, the
// guard would no longer be recognized.
bool isLoginRightsGuard(const QString &sql)
{
    return sql.startsWith(QLatin1String("SELECT CAST(CASE WHEN EXISTS (")) &&
           sql.endsWith(QLatin1String(kGuardMark) + QLatin1String("' END AS pg_catalog.int4)"));
}

// Gathers rows of owner, kind and name into one entry for each owner, whatever order the rows come
// in. ("app", "a", "CREATEROLE") and ("app", "g", "CREATE|SCHEMA|public") become one entry app
// with one attribute and one grant.
QList<DbError::LoginExcess> loginExcessFromRows(const QList<std::array<QString, 3>> &rows)
{
    QList<DbError::LoginExcess> out;
    for (const auto &row : rows) {
        // A plain search of the entries so far; there is one for each role found, not one for each
        // row.
        auto it = std::find_if(out.begin(), out.end(), [&](const DbError::LoginExcess &e) { return e.owner == row[0]; });
        if (it == out.end()) {
            // A new entry has the owner's name and five empty lists. append may move the list's
            // storage, so the iterator is taken again from the end afterwards; the one from
            // find_if must not be used any more.
            out.append({row[0], {}, {}, {}, {}, {}});
            it = out.end() - 1;
        }
        // The letters are those the statement writes: a, r, o and p come from excess, g from the
        // placers and PUBLIC. The conditional yields the list itself, not a copy, so the append
        // reaches the entry. Whatever is not one of the first four letters lands in grants, so a
        // new letter in the statement needs its own arm here.
        const QString &kind = row[1];
        (kind == QLatin1String("a")   ? it->attributes
         : kind == QLatin1String("r") ? it->roles
         : kind == QLatin1String("o") ? it->owned
         : kind == QLatin1String("p") ? it->privileges
                                      : it->grants)
            .append(row[2]);
    }
    // One order whatever the server's: placers first, then by owner, then
    // by name.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        // Entries with grants come before those without; within each group the names decide.
        // Owners are unique after the gathering, so no two entries tie. loginRights relies on this
        // order when it picks the first owner to recommend.
        return a.grants.isEmpty() != b.grants.isEmpty() ? !a.grants.isEmpty() : a.owner < b.owner;
    });
    // The statement has no ORDER BY, so without these sorts the privileges moreText shows, and the
    // table named for many TRIGGER grants, could differ from one run to the next.
    for (auto &e : out) {
        e.attributes.sort();
        e.roles.sort();
        e.owned.sort();
        e.privileges.sort();
        e.grants.sort();
    }
    return out;
}

// Words the refusal in two parts. Roles that can place code are named with what they hold and the
// SQL that takes it away; owners of code that have fewer rights than the login are named with what
// the login has beyond them. An entry goes into one part only, decided by whether it has grants.
DbError DbError::loginRights(const QString &login, const QString &database, const QList<LoginExcess> &excess)
{
    QStringList placed, owners, parts;
    QString first;
    for (const LoginExcess &e : excess) {
        // A role with grants is handled here even if it owns code as well: what the login has
        // beyond it is said in the same sentence, so it needs no place among the owners.
        if (!e.grants.isEmpty()) {
            QStringList by, revokes;
            // TRIGGER on many tables: said, and taken away, at once.
            const QStringList triggers = e.grants.filter(QRegularExpression(QStringLiteral("^TRIGGER\\|TABLE\\|public\\.")));
            // by and revokes grow together, so that each right named in the message has its
            // statement.
            for (const QString &g : e.grants) {
                if (triggers.size() > 3 && triggers.contains(g))
                    continue;
                by << grantText(g);
                revokes << revokeText(e.owner, g);
            }
            // Up to three tables are named one by one. With five, the message gives the number 5
            // and the first table's name, and a single REVOKE covers the schema. section from
            // field 2 on keeps a '|' that is part of the table's name.
            if (triggers.size() > 3) {
                by << QStringLiteral("模式【public】中%1个表（%2等）的TRIGGER权限")
                          .arg(triggers.size())
                          .arg(triggers.first().section(QLatin1Char('|'), 2));
                revokes << QStringLiteral("REVOKE TRIGGER ON ALL TABLES IN SCHEMA public FROM %1;").arg(quotedRole(e.owner));
            }
            // PUBLIC stands for every database user and is not a role, so it gets words of its
            // own.
            const QString who = e.owner == QLatin1String("PUBLIC") ? QStringLiteral("所有数据库用户（PUBLIC）")
                                                                  : QStringLiteral("角色【%1】").arg(e.owner);
            // Empty for PUBLIC, which the statement reports with grants only; the clause comparing
            // it with the login is then left out of the sentence below.
            const QStringList more = moreText(e, login, database);
            // The sentence says what the role holds, that code it places there runs with the
            // login's rights in this program's connections, and what the administrator should run.
            // All five strings go in with one arg call, so a '%' and digit in a role name or a
            // quoted object is not filled in.
            placed << QStringLiteral("%1持有%2，可以在本系统的语句执行的位置放置代码（触发器、函数、运算符等），"
                                     "这些代码在本系统的连接中以数据库用户【%3】的权限执行%4。"
                                     "请数据库管理员执行：%5")
                          .arg(who, by.join(QStringLiteral("、")), login,
                               more.isEmpty() ? QString()
                                              : QStringLiteral("，而【%1】比【%2】多%3").arg(login, e.owner, more.join(QStringLiteral("、"))),
                               revokes.join(QLatin1Char(' ')));
            continue;
        }
        // The first owner without grants, by name if the list comes from loginExcessFromRows. The
        // text recommends it as the workstation's database user, so placers, passed over above,
        // are never proposed.
        if (first.isEmpty())
            first = e.owner;
        // owners and parts get one item each per entry, in the same order: the text first lists
        // the names and then, for each, what the login has more.
        owners << QStringLiteral("【%1】").arg(e.owner);
        parts << QStringLiteral("比【%1】多%2").arg(e.owner, moreText(e, login, database).join(QStringLiteral("、")));
    }
    QString text;
    if (!placed.isEmpty())
        text = QStringLiteral("数据库【%1】中有其他角色可以放置本系统会执行的代码，所以本系统不以数据库用户【%2】连接该数据库：%3")
                   .arg(database, login, placed.join(QStringLiteral("；")));
    // Appended, not assigned: both parts may be there, the placers first. first is set whenever
    // owners has an entry, so %5 always has a value. The advice is to connect as that owner, or as
    // a user that is a member of it alone, or to have the login's extra rights taken away.
    if (!owners.isEmpty())
        text += QStringLiteral("数据库用户【%1】的权限超出了数据库【%2】中程序的所有者%3：%4。"
                               "这些所有者放在库中的程序（函数、触发器、检查、默认值、行级安全策略等）"
                               "在本系统的连接中以数据库用户【%1】的权限执行，可能借此得到这些权限，"
                               "所以本系统不以【%1】连接该数据库。"
                               "请把工作站的数据库用户设为【%5】（程序的所有者），或设为只属于【%5】的数据库用户，"
                               "然后再连接；也可请数据库管理员取消数据库用户【%1】多出的权限。")
                    .arg(login, database, owners.join(QStringLiteral("、")), parts.join(QStringLiteral("；")), first);
    // The code tells this refusal from other database errors without reading its text. An empty
    // excess would give an empty text, so this is for calls with at least one entry.
    DbError err(text, {}, QLatin1String(kLoginRightsCode));
    // The entries go along unabridged: the text shows at most six privileges for an owner, while
    // the list has them all.
    err.m_excess = excess;
    return err;
}

}  // namespace kelvo::db
