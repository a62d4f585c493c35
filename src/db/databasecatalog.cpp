/*
 * Answers questions about the schema of the connected database and runs the few statements that
 * change it by name, on SQLite and PostgreSQL alike. Look-ups fill two caches on demand, both
 * keyed by lower-cased names: one gives a table's proper spelling, the other its columns. A column
 * look-up first resolves its table through the first cache, so an unknown table throws before any
 * column query is sent. Cached answers are not checked against the catalog again, so a change of
 * schema has to be followed by clearing them.
 */
#include "db/database.h"

#include "db/databaseshared.h"
#include "db/prepared.h"

#include "db/answerwatch.h"
#include "db/cancellablework.h"

#include "db/dblog.h"
#include "db/dialect.h"
#include "db/loginrights.h"
#include "db/moneysum.h"
#include "db/pgpipeline.h"
#include "db/sqlitestatements.h"
#include "db/statementguard.h"
#include "db/walcheckpoint.h"

#include <algorithm>
#include <QMutex>
#include <atomic>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QSqlError>
#include <QSqlResult>

#include <atomic>
#include <mutex>

#include <libpq-fe.h>
#include <cerrno>
#include <sqlite3.h>

namespace kelvo::db {

// The leading space lets the clause be appended straight to a SELECT. SQLite has no row locks, and
// its BEGIN IMMEDIATE already keeps other writers out, so nothing is added there.
QString Database::forUpdate() const { return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString(); }

// The weakest of the three locks: it keeps the row from being deleted or its key from changing,
// while other updates still pass.
QString Database::forKeyShare() const { return isPostgres() ? QStringLiteral(" FOR KEY SHARE") : QString(); }

QString Database::forShare() const { return isPostgres() ? QStringLiteral(" FOR SHARE") : QString(); }

QString Database::serverDateTime()
{
    if (isSqlite())
        return scalar(QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%S','now','localtime')")).toString();
    // localtimestamp stands still within a transaction, so repeated calls there give the same
    // time, while SQLite's 'now' moves on from call to call.
    return scalar(QStringLiteral("SELECT to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')")).toString();
}

// True for views as well as tables. A hit costs no query; a miss asks the catalog for this one
// name, and a "no" is not remembered, so an unknown name costs a query at each call.
bool Database::hasTable(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return false;
    // An empty cache stands for "not read yet".
    if (m_tableCache.isEmpty()) {
        // Read from the catalog itself: information_schema's views cost a
        // new connection several times as much.
        QSqlQuery q = exec(isSqlite()
                               ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')")
                               : QStringLiteral("SELECT c.relname FROM pg_class c "
                                                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                "WHERE n.nspname = current_schema() "
                                                "AND c.relkind IN ('r','v','m','p','f')"));
        while (q.next()) {
            const QString n = q.value(0).toString();
            m_tableCache.insert(n.toLower(), isSqlite() ? n : dialect::canonicalName(n));
        }
    }
    if (m_tableCache.contains(key))
        return true;
    // Tables created since the cache was filled (temporary tables, upgrades).
    QVariant v;
    // The first fill leaves out temporary tables: sqlite_master does not list them, and on
    // PostgreSQL they live in a schema of their own. Hence sqlite_temp_master here, and
    // pg_table_is_visible, which follows the search path.
    if (isSqlite())
        // SQLite's names are the same in any case of ASCII letters.
        v = scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                  "AND name = :n COLLATE NOCASE UNION ALL SELECT name FROM sqlite_temp_master "
                                  "WHERE type = 'table' AND name = :n COLLATE NOCASE"),
                   {{QStringLiteral("n"), name.trimmed()}});
    else
        v = scalar(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relname = lower(:n) "
                                  "AND c.relkind IN ('r','v','m','p') AND pg_table_is_visible(c.oid)"),
                   {{QStringLiteral("n"), name.trimmed()}});
    if (!v.isValid())
        return false;
    m_tableCache.insert(key, isSqlite() ? v.toString() : dialect::canonicalName(v.toString()));
    return true;
}

QString Database::canonicalTable(const QString &name)
{
    if (!hasTable(name))
        throw DbError(QStringLiteral("unknown table: %1").arg(name));
    // A true answer from hasTable leaves an entry under this same trimmed, lower-cased key, so the
    // value is always there.
    return m_tableCache.value(name.trimmed().toLower());
}

QStringList Database::columns(const QString &table)
{
    const QString t = canonicalTable(table);
    // Taken from the resolved name, so " orders" and "ORDERS" share one entry.
    const QString key = t.toLower();
    auto it = m_columnCache.constFind(key);
    if (it != m_columnCache.constEnd())
        return *it;
    QStringList cols;
    if (isSqlite()) {
        // Table names are checked above, so the name may stand in the pragma.
        QSqlQuery q = exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t));
        while (q.next())
            cols << q.value(1).toString();
    } else {
        // System columns such as xmin have negative numbers, and a dropped column keeps its row
        // marked attisdropped; both must stay out. Ordering by attnum gives the order of
        // declaration.
        QSqlQuery q = exec(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                          "WHERE c.relname = lower(:t) AND pg_table_is_visible(c.oid) "
                                          "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                           {{QStringLiteral("t"), t}});
        while (q.next())
            cols << dialect::canonicalName(q.value(0).toString());
    }
    m_columnCache.insert(key, cols);
    return cols;
}

// An unknown table throws; false only means that a known table lacks the column.
bool Database::hasColumn(const QString &table, const QString &column)
{
    const QStringList cols = columns(table);
    for (const QString &c : cols)
        if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns the catalog's spelling, never the caller's text, so the result can be placed in a
// statement, as keyWrittenByLostCommit does.
QString Database::canonicalColumn(const QString &table, const QString &column)
{
    const QStringList cols = columns(table);
    for (const QString &c : cols)
        if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("unknown column: %1.%2").arg(table, column));
}

// Needed above all after columns change: a missing table is looked up again, but a cached column
// list is returned as it is.
void Database::forgetSchemaCache()
{
    m_tableCache.clear();
    m_columnCache.clear();
}

namespace {
// Reads the first column of every row before anything else runs on the
// connection: a look-up inside the result loop would cost the rest of it.
QStringList readNames(QSqlQuery q, bool canonical)
{
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    if (canonical)
        for (QString &n : out)
            n = dialect::canonicalName(n);
    // Sorted after the spelling is settled, so the order fits the names the caller sees.
    out.sort(Qt::CaseInsensitive);
    return out;
}

// An inner quote is doubled: a"b becomes "a""b".
QString quoteName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString viewListQuery(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'")
                                    : QStringLiteral("SELECT table_name FROM information_schema.views "
                                                     "WHERE table_schema = current_schema()");
}
}  // namespace

QStringList Database::tableNames()
{
    // sqlite_master holds no temporary tables, and the PostgreSQL query keeps to the current
    // schema; dropTempTable relies on this to recognise a permanent table.
    if (isSqlite())
        return readNames(exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite%'")),
                         false);
    return readNames(exec(QStringLiteral("SELECT c.relname FROM pg_class c "
                                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE n.nspname = current_schema() AND c.relkind IN ('r','p')")),
                     true);
}

QStringList Database::viewNames() { return readNames(exec(viewListQuery(m_engine)), isPostgres()); }

void Database::dropAllViews()
{
    // The names come from the catalog as stored, so they are quoted as they
    // are. PostgreSQL drops the views that read a view with it.
    const QStringList stored = readNames(exec(viewListQuery(m_engine)), false);
    // IF EXISTS matters because of CASCADE: when view b reads view a, dropping a takes b along,
    // and b's own turn then finds nothing.
    for (const QString &v : stored)
        exec(QStringLiteral("DROP VIEW IF EXISTS %1%2")
                 .arg(quoteName(v), isSqlite() ? QString() : QStringLiteral(" CASCADE")));
    forgetSchemaCache();
}

QString Database::fieldName(const QString &resultName) const
{
    if (isSqlite())
        return resultName;
    // PostgreSQL folds unquoted aliases to lower case, so a registered spelling is found by its
    // lower-cased form and wins over the general rule.
    auto it = m_fieldNames.constFind(resultName.toLower());
    if (it != m_fieldNames.constEnd())
        return *it;
    return dialect::canonicalName(resultName);
}

void Database::registerFieldNames(const QStringList &names)
{
    // A later name that differs only in case replaces the earlier one.
    for (const QString &n : names)
        m_fieldNames.insert(n.toLower(), n);
}

QString Database::ddl(const QString &neutral) const { return dialect::translateDdl(neutral, m_engine); }

void Database::createRowVersionTrigger(const QString &name)
{
    // The name stands in the statements, so it must be a plain identifier
    // that names a table of the schema with a row-version column.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString trimmed = name.trimmed();
    QString table;
    // Searching tableNames instead of calling hasTable keeps views and temporary tables out. From
    // here on the catalog's spelling is used.
    for (const QString &t : tableNames())
        if (t.compare(trimmed, Qt::CaseInsensitive) == 0)
            table = t;
    if (table.isEmpty() || !ident.match(table).hasMatch())
        throw DbError(QStringLiteral("unknown table for a row-version trigger: %1").arg(name));
    if (!hasColumn(table, QStringLiteral("UserEditFlag")))
        throw DbError(QStringLiteral("table without a row-version column: %1").arg(table));
    if (isSqlite()) {
        // The WHEN clause keeps the trigger from answering its own update. With the flag at 4, an
        // update of another column leaves 4 = 4, so the trigger sets 5; that inner update goes
        // from 4 to 5 and no longer matches. A statement that changes the flag itself is left
        // alone for the same reason.
        exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_RowVersion AFTER UPDATE ON %1 FOR EACH ROW "
                            "WHEN NEW.UserEditFlag = OLD.UserEditFlag BEGIN "
                            "UPDATE %1 SET UserEditFlag = OLD.UserEditFlag + 1 WHERE rowid = NEW.rowid; END")
                 .arg(table));
    } else {
        // Dropped first so that a repeated call replaces the trigger instead of failing on the
        // existing name.
        exec(QStringLiteral("DROP TRIGGER IF EXISTS %1_RowVersion ON %1").arg(table));
        // PostgreSQL requires the function to exist before this statement runs.
        exec(QStringLiteral("CREATE TRIGGER %1_RowVersion BEFORE UPDATE ON %1 FOR EACH ROW "
                            "EXECUTE FUNCTION kelvo_bump_rowversion()")
                 .arg(table));
    }
}

void Database::dropTempTable(const QString &name)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(name).hasMatch())
        throw DbError(QStringLiteral("bad temporary table name: %1").arg(name));
    // Only a temporary table of this connection, as its catalog spells it,
    // ever reaches the statement.
    const QVariant found =
        isSqlite() ? scalar(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table' "
                                           "AND lower(name) = lower(:n)"),
                            {{QStringLiteral("n"), name}})
                   : scalar(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = pg_my_temp_schema() "
                                           "AND c.relkind IN ('r','p') AND c.relname = lower(:n)"),
                            {{QStringLiteral("n"), name}});
    // Forgotten before the outcome is known, so a stale entry goes even when the table is already
    // gone. A permanent table of that name is simply looked up again.
    m_tableCache.remove(name.toLower());
    m_columnCache.remove(name.toLower());
    if (!found.isValid()) {
        // A name that exists only as a permanent table or view is an error, while one found
        // nowhere counts as already dropped.
        if (tableNames().contains(name, Qt::CaseInsensitive) || viewNames().contains(name, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("not a temporary table: %1").arg(name));
        return;  // nothing to drop
    }
    // The temp or pg_temp prefix makes the statement reach the temporary table even when a
    // permanent one has the same name.
    exec(QStringLiteral("DROP TABLE %1.%2").arg(isSqlite() ? QStringLiteral("temp") : QStringLiteral("pg_temp"),
                                                quoteName(found.toString())));
}

}  // namespace kelvo::db
