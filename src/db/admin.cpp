#include "db/admin.h"

#include "db/schema.h"

#include <QDir>
#include <QFileInfo>

#include <libpq-fe.h>

namespace kelvo::db {

namespace {

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void requireServer(Database &maint, const QString &name)
{
    if (!maint.isPostgres())
        throw DbError(QStringLiteral("databases are made on a PostgreSQL server only"));
    // A name the server would cut or cannot hold is refused before anything runs.
    if (name.isEmpty() || name.toUtf8().size() > 63 || name.contains(QChar(0)))
        throw DbError(QStringLiteral("invalid database name: %1").arg(name));
}

QString createStatement(Database &maint, const QString &name, const QString &ctype)
{
    QString sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoteIdentifier(name));
    // From version 15 on a cluster may default to ICU collations; the
    // provider is named so that the libc collation below is the one used.
    if (maint.scalar(QStringLiteral("SELECT current_setting('server_version_num')::int")).toInt() >= 150000)
        sql += QStringLiteral(" LOCALE_PROVIDER libc");
    sql += QStringLiteral(" LC_COLLATE '%1' LC_CTYPE '%2'").arg(QLatin1String(kServerCollation), ctype);
    return sql;
}

ConnectProblem ping(const QString &host, int port, const QString &database, const QString &user)
{
    const QByteArray h = host.toUtf8(), p = QByteArray::number(port), d = database.toUtf8(), u = user.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char *values[] = {h.constData(), p.constData(), d.constData(), u.constData(), "10", nullptr};
    switch (PQpingParams(keys, values, 0)) {
    case PQPING_OK: return ConnectProblem::None;
    case PQPING_REJECT: return ConnectProblem::ServerNotReady;
    case PQPING_NO_RESPONSE:
    case PQPING_NO_ATTEMPT: break;
    }
    return ConnectProblem::NoServer;
}

bool opens(const QString &host, int port, const QString &database, const QString &user, const QString &password)
{
    try {
        Database::openPostgres(host, port, database, user, password);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

ConnectProblem schemaProblem(Database &db)
{
    try {
        return schema::currentVersion(db) > 0 ? ConnectProblem::None : ConnectProblem::NotProgramDatabase;
    } catch (const DbError &e) {
        // SQLSTATE 42501: the tables are there, the user may not read them.
        return e.code() == QLatin1String("42501") ? ConnectProblem::NoTableRight : ConnectProblem::NotProgramDatabase;
    }
}

}  // namespace

ConnectProblem checkServerLogin(const QString &host, int port, const QString &user, const QString &password)
{
    const ConnectProblem server = ping(host, port, QStringLiteral("postgres"), user);
    if (server != ConnectProblem::None)
        return server;
    // A server without the "postgres" database still has template1.
    for (const QString &maint : {QStringLiteral("postgres"), QStringLiteral("template1")})
        if (opens(host, port, maint, user, password))
            return ConnectProblem::None;
    return ConnectProblem::LoginRefused;
}

ConnectProblem checkConnection(const ConnectionSettings &s, const QString &baseDir, QString *refusal)
{
    if (s.isEmbedded()) {
        QString path = s.database.trimmed();
        if (QFileInfo(path).isRelative() && !baseDir.isEmpty())
            path = QDir(baseDir).filePath(path);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return ConnectProblem::NoDatabase;
        try {
            auto db = Database::openSqlite(path);
            return schemaProblem(*db);
        } catch (const DbError &) {
            return ConnectProblem::NotProgramDatabase;
        }
    }
    QString host;
    int port = 5432;
    Database::splitServer(s.server, host, port);
    std::unique_ptr<Database> db;
    try {
        db = Database::openPostgres(host, port, s.database.trimmed(), s.user.trimmed(), s.password);
    } catch (const DbError &e) {
        if (e.isLoginRightsRefusal()) {
            if (refusal)
                *refusal = e.message();
            return ConnectProblem::LoginRights;
        }
        const ConnectProblem login = checkServerLogin(host, port, s.user.trimmed(), s.password);
        return login != ConnectProblem::None ? login : ConnectProblem::NoDatabase;
    }
    return schemaProblem(*db);
}

bool serverDatabaseExists(Database &maint, const QString &name)
{
    if (!maint.isPostgres())
        throw DbError(QStringLiteral("databases are made on a PostgreSQL server only"));
    return maint.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), name}})
               .toInt() > 0;
}

void createServerDatabase(Database &maint, const QString &name)
{
    requireServer(maint, name);
    try {
        maint.exec(createStatement(maint, name, QLatin1String(kServerCtype)));
    } catch (const DbError &e) {
        // A server without the C.UTF-8 locale still gets the fixed "C"
        // collation; only the character classes of non-ASCII text differ.
        if (serverDatabaseExists(maint, name) || !e.message().contains(QLatin1String(kServerCtype)))
            throw;
        maint.exec(createStatement(maint, name, QLatin1String(kServerCollation)));
    }
}

void dropServerDatabase(Database &maint, const QString &name)
{
    requireServer(maint, name);
    const QString plain = QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoteIdentifier(name));
    const QString forced = plain + QStringLiteral(" WITH (FORCE)");
    // The forced drop ends the other sessions on the database, but a login
    // that is no superuser may not end the server's own workers: an
    // autovacuum worker busy in it refuses the drop (42501). The plain drop
    // tells such workers to stop and waits for them, and is refused (55006)
    // only by a session of a login, which the forced drop then ends. A
    // worker that starts again in between is met by the next round.
    for (int round = 0;; ++round) {
        try {
            maint.exec(forced);
            return;
        } catch (const DbError &e) {
            if (e.code() != QLatin1String("42501") || round == 4)
                throw;
        }
        try {
            maint.exec(plain);
            return;
        } catch (const DbError &e) {
            if (e.code() != QLatin1String("55006"))
                throw;
        }
    }
}

EmptyDatabase emptyDatabaseState(Database &db)
{
    if (!db.isPostgres())
        throw DbError(QStringLiteral("only a database of a PostgreSQL server is filled"));
    if (db.scalar(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM pg_database "
                                 "WHERE datname = current_database()"))
            .toString()
            .compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0)
        return EmptyDatabase::NotUtf8;
    const int objects =
        db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_class c WHERE c.relnamespace = "
                                 "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())) + "
                                 "(SELECT COUNT(*) FROM pg_proc p WHERE p.pronamespace = "
                                 "(SELECT oid FROM pg_namespace WHERE nspname = current_schema()))"))
            .toInt();
    if (objects > 0)
        return EmptyDatabase::NotEmpty;
    if (!db.scalar(QStringLiteral("SELECT current_schema() IS NOT NULL AND "
                                  "has_schema_privilege(current_schema(), 'CREATE')"))
             .toBool())
        return EmptyDatabase::NoRight;
    return EmptyDatabase::Fillable;
}

void clearFilledSchema(Database &db)
{
    if (!db.isPostgres())
        throw DbError(QStringLiteral("only a database of a PostgreSQL server is filled"));
    // Only what the user owns in the schema, read whole before anything goes;
    // the names come from the catalog and are quoted by the server.
    QStringList drops;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT 'DROP ' || CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' "
        "WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END || ' IF EXISTS ' || quote_ident(c.relname) || ' CASCADE' "
        "FROM pg_class c WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
        "AND c.relkind IN ('r', 'p', 'v', 'm', 'S') AND pg_get_userbyid(c.relowner) = current_user "
        "UNION ALL SELECT 'DROP FUNCTION IF EXISTS ' || p.oid::regprocedure::text || ' CASCADE' FROM pg_proc p "
        "WHERE p.pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
        "AND pg_get_userbyid(p.proowner) = current_user"));
    while (q.next())
        drops << q.value(0).toString();
    // Views first: the tables they read go with CASCADE anyway.
    std::stable_sort(drops.begin(), drops.end(), [](const QString &a, const QString &b) {
        return a.startsWith(QLatin1String("DROP VIEW")) && !b.startsWith(QLatin1String("DROP VIEW"));
    });
    for (const QString &d : drops)
        db.exec(d);
    db.forgetSchemaCache();
}

QString createForUserStatement(const QString &name, const QString &user)
{
    return QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE '%3' "
                          "LC_CTYPE '%4'")
        .arg(quoteIdentifier(name), quoteIdentifier(user), QLatin1String(kServerCollation),
             QLatin1String(kServerCtype));
}

}  // namespace kelvo::db
