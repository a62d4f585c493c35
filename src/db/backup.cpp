#include "db/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sqlite3.h>

namespace kelvo::db::backup {

namespace {

// ---------------------------------------------------------------- SQLite

sqlite3 *sqliteHandle(Database &db)
{
    if (!db.qdb().isOpen())
        throw DbError(QStringLiteral("The SQLite connection is closed."));
    auto *s = static_cast<sqlite3 *>(db.sqliteConnection());
    if (!s)
        throw DbError(QStringLiteral("The connection gives no SQLite handle."));
    return s;
}

QString sqliteMessage(sqlite3 *s, int rc)
{
    const char *m = s ? sqlite3_errmsg(s) : sqlite3_errstr(rc);
    return QString::fromUtf8(m ? m : sqlite3_errstr(rc));
}

// Copies database "main" of from into "main" of to, in one pass.
void copyDatabase(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throw DbError(sqliteMessage(to, sqlite3_errcode(to)));
    const int step = sqlite3_backup_step(b, -1);
    const int rc = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errstr(step)));
    if (rc != SQLITE_OK)
        throw DbError(sqliteMessage(to, rc));
}

struct SqliteFile {
    sqlite3 *s = nullptr;
    ~SqliteFile()
    {
        if (s)
            sqlite3_close(s);
    }
};

void sqliteBackup(Database &db, const QString &file)
{
    sqlite3 *src = sqliteHandle(db);
    SqliteFile dest;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &dest.s,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(sqliteMessage(dest.s, rc));
    copyDatabase(dest.s, src);
}

void sqliteRestore(Database &db, const QString &file)
{
    sqlite3 *dest = sqliteHandle(db);
    SqliteFile src;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &src.s, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(sqliteMessage(src.s, rc));
    // Only a database of this program replaces the program's database.
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(src.s, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'SchemaVersion'",
                            -1, &st, nullptr);
    bool ours = false;
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        ours = sqlite3_column_int(st, 0) > 0;
    const QString why = rc == SQLITE_OK ? QString() : sqliteMessage(src.s, rc);
    sqlite3_finalize(st);
    if (!ours)
        throw DbError(why.isEmpty() ? QStringLiteral("The file is no backup of this program's database.") : why);
    copyDatabase(dest, src.s);
}

// ---------------------------------------------------------------- PostgreSQL

QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty())
        return path;
    // Debian keeps the versioned tools out of PATH.
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        path = lib.filePath(v + QStringLiteral("/bin/") + name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    throw DbError(QStringLiteral("%1 was not found; install the PostgreSQL client tools.").arg(name));
}

// One value of a connection string, quoted.
QString conninfoValue(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// One field of a password file line.
QString pgpassField(QString v)
{
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return v;
}

// A tool run against the connection's database: the connection string is
// one argument, the password (when the connection has one) a private
// password file that goes when the run ends.
class PgTool {
public:
    explicit PgTool(Database &db)
    {
        const QSqlDatabase q = db.qdb();
        QStringList parts;
        if (!q.hostName().isEmpty())
            parts << QStringLiteral("host=") + conninfoValue(q.hostName());
        if (q.port() > 0)
            parts << QStringLiteral("port=") + QString::number(q.port());
        if (!q.userName().isEmpty())
            parts << QStringLiteral("user=") + conninfoValue(q.userName());
        parts << QStringLiteral("dbname=") + conninfoValue(q.databaseName());
        m_conninfo = parts.join(QLatin1Char(' '));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("PGPASSWORD"));
        // The tools' sessions are this program's own.
        m_env.insert(QStringLiteral("PGAPPNAME"), Database::sessionName());
        if (!q.password().isEmpty()) {
            m_passFile.setFileTemplate(QDir::temp().filePath(QStringLiteral("kelvo-pgpass-XXXXXX")));
            if (!m_passFile.open())
                throw DbError(QStringLiteral("Cannot write a password file: %1").arg(m_passFile.errorString()));
            m_passFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            m_passFile.write(QStringLiteral("*:*:*:*:%1\n").arg(pgpassField(q.password())).toUtf8());
            m_passFile.flush();
            m_env.insert(QStringLiteral("PGPASSFILE"), m_passFile.fileName());
        }
    }
    QString conninfo() const { return m_conninfo; }

    // Runs the tool to its end; returns its standard output, throws with its
    // error output when it fails.
    QByteArray run(const QString &tool, const QStringList &args)
    {
        QProcess p;
        p.setProgram(findTool(tool));
        p.setArguments(args);
        p.setProcessEnvironment(m_env);
        p.start();
        if (!p.waitForStarted())
            throw DbError(QStringLiteral("%1: %2").arg(tool, p.errorString()));
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw DbError(err.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(tool).arg(p.exitCode()) : err);
        return out;
    }

    // Runs first | second (the first one's output is the second one's
    // input) to the end of both; throws with the error output of the one
    // that failed.
    void pipe(const QString &first, const QStringList &firstArgs, const QString &second, const QStringList &secondArgs)
    {
        QProcess a, b;
        a.setProgram(findTool(first));
        a.setArguments(firstArgs);
        a.setProcessEnvironment(m_env);
        b.setProgram(findTool(second));
        b.setArguments(secondArgs);
        b.setProcessEnvironment(m_env);
        a.setStandardOutputProcess(&b);
        a.start();
        b.start();
        if (!a.waitForStarted())
            throw DbError(QStringLiteral("%1: %2").arg(first, a.errorString()));
        if (!b.waitForStarted()) {
            a.kill();
            a.waitForFinished(-1);
            throw DbError(QStringLiteral("%1: %2").arg(second, b.errorString()));
        }
        a.waitForFinished(-1);
        b.waitForFinished(-1);
        b.readAllStandardOutput();
        auto failed = [](QProcess &p, const QString &tool) -> QString {
            if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return {};
            const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            return err.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(tool).arg(p.exitCode()) : err;
        };
        // psql's words first: they name the statement that failed.
        QString err = failed(b, second);
        if (err.isEmpty())
            err = failed(a, first);
        if (!err.isEmpty())
            throw DbError(err);
    }

private:
    QString m_conninfo;
    QProcessEnvironment m_env;
    QTemporaryFile m_passFile;
};

void pgBackup(Database &db, const QString &file)
{
    PgTool tool(db);
    tool.run(QStringLiteral("pg_dump"),
             {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + file,
              QStringLiteral("--dbname=") + tool.conninfo()});
}

void pgRestore(Database &db, const QString &file)
{
    PgTool tool(db);
    // Only an archive of this program's database replaces it.
    const QString list = QString::fromUtf8(tool.run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}));
    if (!list.contains(QStringLiteral(" TABLE public schemaversion "), Qt::CaseInsensitive))
        throw DbError(QStringLiteral("The file is no backup of this program's database."));
    // pg_restore turns the archive into statements; psql runs them in one
    // transaction after emptying the schema, so objects that came after the
    // backup (an older backup) go too and the next start upgrades it like
    // any older database. Any error rolls everything back.
    tool.pipe(QStringLiteral("pg_restore"),
              {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--file=-"), file},
              QStringLiteral("psql"),
              {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--no-password"),
               QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--single-transaction"),
               QStringLiteral("--dbname=") + tool.conninfo(),
               QStringLiteral("--command=DROP SCHEMA public CASCADE"),
               QStringLiteral("--command=CREATE SCHEMA public AUTHORIZATION pg_database_owner"),
               QStringLiteral("--command=GRANT USAGE ON SCHEMA public TO PUBLIC"), QStringLiteral("--file=-")});
}

}  // namespace

QString backupFileName(const QString &folder, const QDateTime &when)
{
    return QDir(folder).filePath(QStringLiteral("Bck") + when.toString(QStringLiteral("yyyyMMddHHmmss")) +
                                 QStringLiteral(".bak"));
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    if (path.trimmed().isEmpty() || folder.trimmed().isEmpty())
        return false;
    auto resolved = [](const QString &p) {
        const QFileInfo fi(p);
        const QString canonical = fi.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
    };
    QString dir = resolved(folder);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString file = resolved(path);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return file.startsWith(dir, cs) && file.size() > dir.size();
}

int otherSessions(Database &db)
{
    if (db.isSqlite())
        return 0;
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() AND backend_type = 'client backend' "
                               "AND COALESCE(application_name, '') <> :me"),
                {{QStringLiteral("me"), Database::sessionName()}})
        .toInt();
}

OtherSessionsError::OtherSessionsError(int sessions)
    : DbError(QStringLiteral("%1 other sessions use the database.").arg(sessions)), m_sessions(sessions)
{
}

void backupDatabase(Database &db, const QString &file)
{
    if (QFileInfo::exists(file))
        throw DbError(QStringLiteral("The file %1 exists already.").arg(QDir::toNativeSeparators(file)));
    try {
        if (db.isSqlite())
            sqliteBackup(db, file);
        else
            pgBackup(db, file);
    } catch (...) {
        QFile::remove(file);  // no half-written backup stays behind
        throw;
    }
}

void restoreDatabase(Database &db, const QString &file)
{
    if (db.inTransaction())
        throw DbError(QStringLiteral("A restore cannot run inside a transaction."));
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(file)));
    if (db.isSqlite()) {
        sqliteRestore(db, file);
    } else {
        if (const int n = otherSessions(db))
            throw OtherSessionsError(n);
        pgRestore(db, file);
    }
    db.forgetSchemaCache();
}

}  // namespace kelvo::db::backup
