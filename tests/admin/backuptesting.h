#pragma once
// What the tests of backup and restore share: a database's rows and
// objects as text, files of their own, the program's start on a database.

#include "app/startup.h"
#include "core/appcontext.h"
#include "core/inifile.h"
#include "db/backup.h"
#include "db/schema.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "testdb.h"

#include <QtTest>

#include <optional>
#include <sqlite3.h>

namespace kelvo::test::backuptesting {

namespace backup = kelvo::db::backup;

inline const QStringList kTables = {"PaymentTypeTable", "UserTable", "WarehouseTable", "BackupTable"};

inline void putData(db::Database &db, const QString &tag)
{
    test::seedExec(db, "Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values (:A1, :A2, 1)",
            {{"A1", tag + "'现金"}, {"A2", "note " + tag}});
    test::seedExec(db, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values (:A1, :A2)",
            {{"A1", "W" + tag}, {"A2", "仓库" + tag}});
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A backup of a database that holds nothing but a SchemaVersion table.
inline void backupOfSchemaVersionOnly(const QString &file)
{
    test::TestDatabase other(false);
    other->exec("CREATE TABLE SchemaVersion (Version INTEGER NOT NULL, AppliedAt VARCHAR(30))");
    test::seedExec(other, "INSERT INTO SchemaVersion (Version) VALUES (:v)", {{"v", 1}});
    backup::backupDatabase(other.db(), file);
}

// A whole backup of this program's database on the other engine.
inline void backupOfTheOtherEngine(const QString &file, bool otherIsSqlite)
{
    if (otherIsSqlite) {
        QTemporaryDir d;
        auto sq = db::Database::openSqlite(QDir(d.path()).filePath("other.db"));
        db::schema::upgrade(*sq);
        backup::backupDatabase(*sq, file);
        return;
    }
    // An archive of the server's maintenance database (made with the
    // server's own tools) when a server is at hand.
    if (!qEnvironmentVariableIsEmpty("KELVO_PG_HOST")) {
        auto maintenance = test::openPostgresMaintenance();
        backup::backupDatabase(*maintenance, file);
        return;
    }
    writeBytes(file, QByteArray("PGDMP") + QByteArray(4096, '\x01'));
}

// Overwrites the first bytes of the page that holds the table's rows.
inline void damageTablePage(const QString &file, const QString &table)
{
    qint64 offset = 0;
    {
        auto c = db::Database::openSqlite(file);
        const int page = c->scalar("SELECT rootpage FROM sqlite_master WHERE name = :n", {{"n", table}}).toInt();
        const int size = c->scalar("PRAGMA page_size").toInt();
        QVERIFY(page > 1 && size > 0);
        offset = qint64(page - 1) * size;
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(QByteArray(16, '\xff')), 16);
}

// A temporary folder of the test's own for its lifetime (TMPDIR): other
// test processes make and remove files in the shared one meanwhile.
class OwnTempFolder {
public:
    OwnTempFolder()
        : m_old(qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt)
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~OwnTempFolder()
    {
        if (m_old)
            qputenv("TMPDIR", *m_old);
        else
            qunsetenv("TMPDIR");
    }
    QString path() const { return m_dir.path(); }
    // What a restore left behind there.
    QStringList restoreFiles() const
    {
        return QDir(m_dir.path()).entryList({"kelvo-restore-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_old;
};

// The files of a folder, hidden ones too.
inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Every object of the database's schema as a line (SQLite: kind, name and
// statement; PostgreSQL: schemas, relations, view definitions, triggers
// and functions), to compare with a database the program made itself.
inline QStringList objectsOf(db::Database &db)
{
    if (db.isSqlite())
        return test::queryRows(db, "SELECT type || ':' || name || ':' || COALESCE(sql, '') FROM sqlite_master "
                                   "WHERE name NOT LIKE 'sqlite%' ORDER BY type, name");
    return test::queryRows(
        db, "SELECT x FROM ("
            "SELECT 'schema:' || nspname AS x FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
            "AND nspname <> 'information_schema' "
            "UNION ALL SELECT 'relation:' || CAST(c.relkind AS text) || ':' || c.relname FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' "
            "UNION ALL SELECT 'view:' || viewname || ':' || definition FROM pg_views WHERE schemaname = 'public' "
            "UNION ALL SELECT 'trigger:' || tgname || ':' || CAST(CAST(tgrelid AS regclass) AS text) FROM pg_trigger "
            "WHERE NOT tgisinternal "
            "UNION ALL SELECT 'function:' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')' "
            "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname NOT LIKE 'pg\\_%' "
            "AND n.nspname <> 'information_schema') o ORDER BY x");
}

// What one list of objects holds and the other not, for a failure message.
inline QByteArray objectDifference(const QStringList &actual, const QStringList &expected)
{
    QStringList out;
    for (const QString &o : actual)
        if (!expected.contains(o))
            out << "more: " + o.left(200);
    for (const QString &o : expected)
        if (!actual.contains(o))
            out << "missing: " + o.left(200);
    return out.join('\n').toUtf8();
}

// Everything of the schema public a restore must keep as it was, with the
// server's own words for each: relations with owner, rights and row-level
// security, rights on single columns, policies, triggers (and whether they
// fire), indexes, constraints, routines and types.
inline QStringList publicState(db::Database &db)
{
    return test::queryRows(
        db, "SELECT x FROM ("
            "SELECT 'rel:' || c.relname || ':' || CAST(c.relkind AS text) || ':' || pg_get_userbyid(c.relowner) || ':' || "
            "COALESCE(CAST(c.relacl AS text), '') || ':' || CAST(c.relrowsecurity AS text) || ':' || "
            "CAST(c.relforcerowsecurity AS text) AS x FROM pg_class c WHERE c.relnamespace = CAST('public' AS regnamespace) "
            "UNION ALL SELECT 'column:' || c.relname || '.' || a.attname || ':' || CAST(a.attacl AS text) FROM pg_attribute a "
            "JOIN pg_class c ON c.oid = a.attrelid WHERE c.relnamespace = CAST('public' AS regnamespace) "
            "AND a.attacl IS NOT NULL "
            "UNION ALL SELECT 'policy:' || tablename || ':' || policyname || ':' || permissive || ':' || "
            "CAST(roles AS text) || ':' || cmd || ':' || COALESCE(qual, '') || ':' || COALESCE(with_check, '') "
            "FROM pg_policies WHERE schemaname = 'public' "
            "UNION ALL SELECT 'trigger:' || pg_get_triggerdef(g.oid) || ':' || CAST(g.tgenabled AS text) FROM pg_trigger g "
            "JOIN pg_class c ON c.oid = g.tgrelid WHERE c.relnamespace = CAST('public' AS regnamespace) AND NOT g.tgisinternal "
            "UNION ALL SELECT 'index:' || indexdef FROM pg_indexes WHERE schemaname = 'public' "
            "UNION ALL SELECT 'constraint:' || c.relname || ':' || k.conname || ':' || pg_get_constraintdef(k.oid) "
            "FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid "
            "WHERE c.relnamespace = CAST('public' AS regnamespace) "
            "UNION ALL SELECT 'routine:' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || '):' || "
            "pg_get_userbyid(p.proowner) || ':' || COALESCE(CAST(p.proacl AS text), '') FROM pg_proc p "
            "WHERE p.pronamespace = CAST('public' AS regnamespace) "
            "UNION ALL SELECT 'type:' || t.typname || ':' || pg_get_userbyid(t.typowner) FROM pg_type t "
            "WHERE t.typnamespace = CAST('public' AS regnamespace) AND t.typtype IN ('e', 'd') "
            ") o ORDER BY x");
}

// The stored bytes of every value of the table (the row version left out),
// as a fingerprint: the drivers' reading of a text may differ from what
// the database holds (a leading byte-order mark).
inline QString valueBytes(db::Database &db, const QString &table)
{
    const QString t = db.canonicalTable(table);
    QStringList columns = db.columns(t);
    columns.removeIf([](const QString &c) { return c.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0; });
    QStringList parts;
    for (const QString &c : columns)
        parts << (db.isSqlite() ? QString("COALESCE(hex(CAST(%1 AS BLOB)), 'null')").arg(c)
                                : QString("COALESCE(encode(convert_to(CAST(%1 AS text), 'UTF8'), 'hex'), 'null')").arg(c));
    QStringList rows = test::queryRows(db, QString("SELECT %1 FROM %2").arg(parts.join(" || ',' || "), t));
    rows.sort();
    return rows.join(';');
}

// The objects of a database the program has just made: the same for every
// test of a process (one engine, one program), so read from one once.
inline QStringList programObjects()
{
    static const QStringList objects = [] {
        test::TestDatabase fresh;
        return objectsOf(fresh.db());
    }();
    return objects;
}

// Runs statements on an SQLite file of its own (no checkpoint thread).
inline void onSqliteFile(const QString &file, const QList<QByteArray> &statements, sqlite3 **keepOpen = nullptr)
{
    sqlite3 *s = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &s, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const QByteArray &sql : statements) {
        char *err = nullptr;
        const int rc = sqlite3_exec(s, sql.constData(), nullptr, nullptr, &err);
        const QString why = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        QVERIFY2(rc == SQLITE_OK, qPrintable(QString::fromUtf8(sql) + ": " + why));
    }
    if (keepOpen)
        *keepOpen = s;
    else
        sqlite3_close(s);
}

// The program's start with settings of that database: the connection and
// upgrade path of the start-up opens it.
inline bool programStarts(const test::TestDatabase &t)
{
    QTemporaryDir exe;
    const db::ConnectionSettings s = t.settings();
    {
        IniFile ini(exe.path());
        ini.writeString("ConnectionString", "Server", s.server);
        ini.writeString("ConnectionString", "DataBase", s.database);
        ini.writeString("ConnectionString", "UserID", s.user);
    }
    ui::MessageRecorder rec;
    const bool ok = app::connectDatabase(IniFile(exe.path()), exe.path());
    if (ok)
        closeAppDb();
    else
        qWarning() << rec.last() << rec.lastDetails();
    return ok;
}

// Fills every table of the program with a row that holds a value in every
// column, of every kind the engines keep: texts with quotes, tabs,
// newlines and backslashes, a leading byte-order mark, numbers, bytes.
// Returns the tables that took one.
inline QStringList fillEveryTable(db::Database &db)
{
    QStringList filled;
    int n = 0;
    for (const QString &table : db.tableNames()) {
        if (table.compare("SchemaVersion", Qt::CaseInsensitive) == 0 ||
            table.compare("SchemaViews", Qt::CaseInsensitive) == 0)
            continue;
        QList<QPair<QString, QString>> columns;  // name, type
        if (db.isSqlite()) {
            QSqlQuery q = db.exec(QString("PRAGMA table_info(\"%1\")").arg(table));
            while (q.next())
                columns.append({q.value(1).toString(), q.value(2).toString().toLower()});
        } else {
            QSqlQuery q = db.exec("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                  "WHERE a.attrelid = CAST(:t AS regclass) AND a.attnum > 0 AND NOT a.attisdropped "
                                  "ORDER BY a.attnum",
                                  {{"t", table.toLower()}});
            while (q.next())
                columns.append({q.value(0).toString(), q.value(1).toString().toLower()});
        }
        QStringList names, marks;
        db::Params params;
        ++n;
        for (int i = 0; i < columns.size(); ++i) {
            const QString &type = columns[i].second;
            QVariant v;
            if (type.contains("int"))
                v = 900000 + n * 10 + i;
            else if (type.contains("real") || type.contains("double") || type.contains("numeric"))
                v = 1234.5 + i;
            else if (type.contains("blob") || type.contains("bytea"))
                v = QByteArray("\x00\x01\\\t\xfe", 5);
            else if (i % 2 == 0)
                v = QString("值'%1\t\\N\\\n%2").arg(n).arg(i);
            else  // a text that begins with a byte-order mark
                v = QString(2, QChar(0xfeff)) + QString("值'%1\r\n%2").arg(n).arg(i);
            names << columns[i].first;
            marks << QString(":v%1").arg(i);
            params.append({QString("v%1").arg(i), v});
        }
        try {
            const test::SeedWrites seed(db);
            db::Transaction tx(db);
            test::seedExec(db, QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
            tx.commit();
            filled << table;
        } catch (const db::DbError &) {
            // A check of the table's own refuses such a row.
        }
    }
    return filled;
}

}  // namespace kelvo::test::backuptesting
