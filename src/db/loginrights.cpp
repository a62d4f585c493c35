// The rule of the login's rights (Database::checkLoginRights): its
// statement, what it read, and the refusal's words.
#include "db/loginrights.h"

#include <algorithm>

namespace kelvo::db {

namespace {

// Every name spelt with its schema and every operator with its own: the
// statement finds nothing the database holds in the catalog's place,
// whatever the search path.
const char *const kLoginRightsSql = R"SQL(
WITH RECURSIVE
me AS (
  SELECT r.oid, r.rolsuper, r.rolcreaterole, r.rolbypassrls, r.rolreplication
  FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) session_user),
here AS (
  SELECT d.datdba, (SELECT r.oid FROM pg_catalog.pg_roles r
                    WHERE r.rolname OPERATOR(pg_catalog.=) 'pg_database_owner') AS dbowner
  FROM pg_catalog.pg_database d WHERE d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database()),
coded(oid) AS (
  SELECT p.proowner FROM pg_catalog.pg_proc p
  UNION SELECT c.relowner FROM pg_catalog.pg_class c
        WHERE c.relkind OPERATOR(pg_catalog.=) 'v' OR c.relkind OPERATOR(pg_catalog.=) 'm'
           OR c.relkind OPERATOR(pg_catalog.=) 'p' OR c.relhastriggers OR c.relhasrules OR c.relrowsecurity
           OR c.relchecks OPERATOR(pg_catalog.>) 0
           OR EXISTS (SELECT FROM pg_catalog.pg_attrdef a WHERE a.adrelid OPERATOR(pg_catalog.=) c.oid)
           OR EXISTS (SELECT FROM pg_catalog.pg_policy p WHERE p.polrelid OPERATOR(pg_catalog.=) c.oid)
           OR EXISTS (SELECT FROM pg_catalog.pg_index i WHERE i.indrelid OPERATOR(pg_catalog.=) c.oid
                      AND (i.indexprs IS NOT NULL OR i.indpred IS NOT NULL))
  UNION SELECT t.typowner FROM pg_catalog.pg_type t
        WHERE t.typtype OPERATOR(pg_catalog.<>) 'c' AND t.typtype OPERATOR(pg_catalog.<>) 'e'
          AND t.typcategory OPERATOR(pg_catalog.<>) 'A'
  UNION SELECT o.oprowner FROM pg_catalog.pg_operator o
  UNION SELECT c.opcowner FROM pg_catalog.pg_opclass c
  UNION SELECT f.opfowner FROM pg_catalog.pg_opfamily f
  UNION SELECT c.conowner FROM pg_catalog.pg_conversion c
  UNION SELECT l.lanowner FROM pg_catalog.pg_language l
  UNION SELECT e.evtowner FROM pg_catalog.pg_event_trigger e
  UNION SELECT s.stxowner FROM pg_catalog.pg_statistic_ext s
  UNION SELECT x.extowner FROM pg_catalog.pg_extension x
  UNION SELECT n.nspowner FROM pg_catalog.pg_namespace n WHERE n.nspname OPERATOR(pg_catalog.=) 'public'
  UNION SELECT h.datdba FROM here h),
owners(oid) AS (
  SELECT DISTINCT CASE WHEN o.oid OPERATOR(pg_catalog.=) h.dbowner THEN h.datdba ELSE o.oid END
  FROM coded o, here h),
edges(member, roleid) AS (
  SELECT m.member, m.roleid FROM pg_catalog.pg_auth_members m
  UNION ALL SELECT h.datdba, h.dbowner FROM here h WHERE h.dbowner IS NOT NULL),
seeds(oid) AS (SELECT o.oid FROM owners o UNION SELECT l.oid FROM me l),
reach(root, oid) AS (
  SELECT s.oid, s.oid FROM seeds s
  UNION SELECT r.root, e.roleid FROM reach r JOIN edges e ON e.member OPERATOR(pg_catalog.=) r.oid),
lacking AS (
  SELECT o.oid, o.rolname, o.rolcreaterole, o.rolbypassrls, o.rolreplication
  FROM owners w JOIN pg_catalog.pg_roles o ON o.oid OPERATOR(pg_catalog.=) w.oid, me l
  WHERE o.oid OPERATOR(pg_catalog.<>) l.oid AND NOT o.rolsuper)
SELECT k.rolname, 'a', a.name
FROM lacking k, me l,
     LATERAL (VALUES ('SUPERUSER', l.rolsuper, false), ('CREATEROLE', l.rolcreaterole, k.rolcreaterole),
                     ('BYPASSRLS', l.rolbypassrls, k.rolbypassrls),
                     ('REPLICATION', l.rolreplication, k.rolreplication)) a(name, has, owner_has)
WHERE a.has AND NOT a.owner_has
UNION ALL
SELECT k.rolname, 'r', g.rolname
FROM lacking k, me l, reach r JOIN pg_catalog.pg_roles g ON g.oid OPERATOR(pg_catalog.=) r.oid
WHERE r.root OPERATOR(pg_catalog.=) l.oid AND r.oid OPERATOR(pg_catalog.<>) l.oid
  AND NOT EXISTS (SELECT FROM reach q WHERE q.root OPERATOR(pg_catalog.=) k.oid AND q.oid OPERATOR(pg_catalog.=) r.oid)
)SQL";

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

}  // namespace

QString loginRightsSql() { return QString::fromLatin1(kLoginRightsSql); }

QList<DbError::LoginExcess> loginExcessFromRows(const QList<std::array<QString, 3>> &rows)
{
    QList<DbError::LoginExcess> out;
    for (const auto &row : rows) {
        auto it = std::find_if(out.begin(), out.end(), [&](const DbError::LoginExcess &e) { return e.owner == row[0]; });
        if (it == out.end()) {
            out.append({row[0], {}, {}});
            it = out.end() - 1;
        }
        (row[1] == QLatin1String("a") ? it->attributes : it->roles).append(row[2]);
    }
    // One order whatever the server's: by owner, then by name.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.owner < b.owner; });
    for (auto &e : out) {
        e.attributes.sort();
        e.roles.sort();
    }
    return out;
}

DbError DbError::loginRights(const QString &login, const QString &database, const QList<LoginExcess> &excess)
{
    QStringList owners, parts;
    for (const LoginExcess &e : excess) {
        owners << QStringLiteral("【%1】").arg(e.owner);
        QStringList more;
        // A superuser has every right: that alone is said.
        if (e.attributes.contains(QLatin1String("SUPERUSER"))) {
            more << QStringLiteral("数据库服务器超级用户的身份");
        } else {
            for (const QString &a : e.attributes)
                more << attributeText(a);
            for (const QString &r : e.roles)
                more << (r == QLatin1String("pg_database_owner")
                             ? QStringLiteral("数据库【%1】所有者的身份").arg(database)
                             : QStringLiteral("角色【%1】的成员身份").arg(r));
        }
        parts << QStringLiteral("比【%1】多%2").arg(e.owner, more.join(QStringLiteral("、")));
    }
    const QString first = excess.isEmpty() ? QString() : excess.first().owner;
    DbError err(QStringLiteral("数据库用户【%1】的权限超出了数据库【%2】中程序的所有者%3：%4。"
                               "这些所有者放在库中的程序（函数、触发器、检查、默认值、行级安全策略等）"
                               "在本系统的连接中以数据库用户【%1】的权限执行，可能借此得到这些权限，"
                               "所以本系统不以【%1】连接该数据库。"
                               "请把工作站的数据库用户设为【%5】（程序的所有者），或设为只属于【%5】的数据库用户，"
                               "然后再连接；也可请数据库管理员取消数据库用户【%1】多出的权限。")
                    .arg(login, database, owners.join(QStringLiteral("、")), parts.join(QStringLiteral("；")), first),
                {}, QLatin1String(kLoginRightsCode));
    err.m_excess = excess;
    return err;
}

}  // namespace kelvo::db
