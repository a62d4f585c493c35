#include "db/admin.h"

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

}  // namespace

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
    maint.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(name)));
}

}  // namespace kelvo::db
