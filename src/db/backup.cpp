#include "db/backup.h"

#include "base/privatefile.h"

#include "db/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <sqlite3.h>

namespace kelvo::db::backup {

namespace {

// ---------------------------------------------------------------- files

enum class FileKind { Sqlite, PgArchive, Unknown };

// What the first bytes of the file say it is.
FileKind kindOfFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(BackupFailure::NoPermission, f.errorString());
    const QByteArray head = f.read(16);
    if (head == QByteArray("SQLite format 3\0", 16))
        return FileKind::Sqlite;
    if (head.startsWith("PGDMP"))
        return FileKind::PgArchive;
    return FileKind::Unknown;
}

BackupFailure failureOfErrno(int code)
{
    switch (fileWriteErrorOf(code).failure) {
    case FileWriteFailure::DiskFull: return BackupFailure::DiskFull;
    case FileWriteFailure::NoPermission: return BackupFailure::NoPermission;
    case FileWriteFailure::NoFolder: return BackupFailure::NoFolder;
    case FileWriteFailure::None:
    case FileWriteFailure::Other: break;
    }
    return BackupFailure::Other;
}

// The tables every database of this program has: those its first step
// creates (no later step drops a table), and SchemaVersion.
QStringList expectedTables()
{
    static const QRegularExpression create(QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList out{QStringLiteral("schemaversion")};
    const QList<schema::Step> all = schema::steps();
    if (!all.isEmpty()) {
        for (auto it = create.globalMatch(all.first().script); it.hasNext();)
            out.append(it.next().captured(1).toLower());
    }
    out.removeDuplicates();
    return out;
}

// Throws unless version is one this program can open.
void checkVersion(const QVariant &version)
{
    bool ok = false;
    const int v = version.toInt(&ok);
    if (version.isNull() || !ok || v < 1)
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file holds no schema version of this program."));
    if (v > schema::latestVersion())
        throw BackupError(BackupFailure::Newer, QStringLiteral("The file holds schema version %1; this program knows up to %2.")
                                                    .arg(v)
                                                    .arg(schema::latestVersion()));
}

// Throws unless every table of the program is among tables (lower case).
void checkTables(const QSet<QString> &tables)
{
    for (const QString &t : expectedTables()) {
        if (!tables.contains(t))
            throw BackupError(BackupFailure::Foreign, QStringLiteral("The file has no table %1.").arg(t));
    }
}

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

// The reason of a failure of SQLite on s; the system's own error, when a
// read, a write or an open failed, says more (a full disk, a folder that
// may not be written).
BackupFailure sqliteFailure(sqlite3 *s, int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return BackupFailure::Damaged;
    case SQLITE_FULL:
        return BackupFailure::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: {
        const BackupFailure why = s ? failureOfErrno(sqlite3_system_errno(s)) : BackupFailure::Other;
        if (why != BackupFailure::Other || (rc & 0xff) == SQLITE_IOERR)
            return why;
        return BackupFailure::NoPermission;
    }
    default:
        return BackupFailure::Other;
    }
}

[[noreturn]] void throwSqlite(sqlite3 *s, int rc)
{
    throw BackupError(sqliteFailure(s, rc), sqliteMessage(s, rc));
}

// Copies database "main" of from into "main" of to, in one pass (one
// transaction on to).
void copyDatabase(sqlite3 *to, sqlite3 *from)
{
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        throwSqlite(to, sqlite3_errcode(to));
    const int step = sqlite3_backup_step(b, -1);
    const int rc = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE)
        throw BackupError(sqliteFailure(to, step), QString::fromUtf8(sqlite3_errstr(step)));
    if (rc != SQLITE_OK)
        throwSqlite(to, rc);
}

struct SqliteFile {
    sqlite3 *s = nullptr;
    SqliteFile() = default;
    SqliteFile(const QString &file, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &s, flags, nullptr);
        if (rc != SQLITE_OK)
            throwSqlite(s, rc);
    }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;
    ~SqliteFile() { close(); }
    // Closes the file; false when SQLite could not close it cleanly.
    bool close()
    {
        const int rc = s ? sqlite3_close(s) : SQLITE_OK;
        s = nullptr;
        return rc == SQLITE_OK;
    }
};

// The first column of every row of a statement without parameters.
QVariantList sqliteColumn(sqlite3 *s, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(s, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = sqliteMessage(s, rc);
        sqlite3_finalize(st);
        throw BackupError(sqliteFailure(s, rc), why);
    }
    QVariantList out;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL)
            out.append(QVariant());
        else
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    }
    const QString why = rc == SQLITE_DONE ? QString() : sqliteMessage(s, rc);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw BackupError(sqliteFailure(s, rc), why);
    return out;
}

// Throws unless the database is whole and one of this program at a version
// it can open.
void checkSqliteBackup(sqlite3 *s)
{
    const QVariantList check = sqliteColumn(s, "PRAGMA integrity_check");
    if (check.size() != 1 || check.first().toString() != QLatin1String("ok")) {
        QStringList found;
        for (const QVariant &v : check.mid(0, 5))
            found << v.toString();
        throw BackupError(BackupFailure::Damaged, QStringLiteral("integrity_check: ") + found.join(QStringLiteral("; ")));
    }
    QSet<QString> tables;
    for (const QVariant &v : sqliteColumn(s, "SELECT name FROM sqlite_master WHERE type = 'table'"))
        tables.insert(v.toString().toLower());
    if (!tables.contains(QStringLiteral("schemaversion")))
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file has no table SchemaVersion."));
    checkVersion(sqliteColumn(s, "SELECT MAX(Version) FROM SchemaVersion").value(0));
    checkTables(tables);
}

// Removes what SQLite may leave beside a database file.
void removeSqliteSideFiles(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void sqliteBackup(Database &db, const QString &file)
{
    sqlite3 *src = sqliteHandle(db);
    SqliteFile dest(file, SQLITE_OPEN_READWRITE);
    copyDatabase(dest.s, src);
    if (!dest.close())
        throw BackupError(BackupFailure::Other, QStringLiteral("The backup file could not be closed."));
}

void sqliteRestore(Database &db, const QString &file)
{
    sqlite3 *dest = sqliteHandle(db);
    switch (kindOfFile(file)) {
    case FileKind::Sqlite:
        break;
    case FileKind::PgArchive:
        throw BackupError(BackupFailure::ServerBackup, QStringLiteral("The file is a PostgreSQL archive."));
    case FileKind::Unknown:
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file is no SQLite database."));
    }
    // The backup's bytes are copied into a private file of their own and
    // checked there (SQLite never opens the user's file, so nothing is
    // written beside it); the live database is touched only by the last
    // copy.
    QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("kelvo-restore-XXXXXX.db")));
    errno = 0;
    if (!copy.open())
        throw BackupError(failureOfErrno(errno), copy.errorString());
    {
        QFile src(file);
        if (!src.open(QIODevice::ReadOnly))
            throw BackupError(BackupFailure::NoPermission, src.errorString());
        while (!src.atEnd()) {
            const QByteArray chunk = src.read(1 << 20);
            if (chunk.isEmpty() && src.error() != QFileDevice::NoError)
                throw BackupError(BackupFailure::Other, src.errorString());
            errno = 0;
            if (copy.write(chunk) != chunk.size())
                throw BackupError(failureOfErrno(errno), copy.errorString());
        }
        if (!copy.flush())
            throw BackupError(failureOfErrno(errno), copy.errorString());
    }
    copy.close();
    const auto sideFiles = qScopeGuard([&copy] { removeSqliteSideFiles(copy.fileName()); });
    SqliteFile checked(copy.fileName(), SQLITE_OPEN_READWRITE);
    checkSqliteBackup(checked.s);
    copyDatabase(dest, checked.s);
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
        m_env.insert(QStringLiteral("PGAPPNAME"), Database::applicationName());
        // Their messages untranslated: the log keeps them, and the reason
        // of a failure is read from them.
        m_env.remove(QStringLiteral("LC_ALL"));
        m_env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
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

    // Runs the tool to its end (with options, when given, as PGOPTIONS);
    // returns its standard output, throws with its error output when it
    // fails.
    QByteArray run(const QString &tool, const QStringList &args, const QString &options = {})
    {
        QProcess p;
        p.setProgram(findTool(tool));
        p.setArguments(args);
        QProcessEnvironment env = m_env;
        if (!options.isEmpty()) {
            const QString before = env.value(QStringLiteral("PGOPTIONS"));
            env.insert(QStringLiteral("PGOPTIONS"), before.isEmpty() ? options : before + QLatin1Char(' ') + options);
        }
        p.setProcessEnvironment(env);
        p.start();
        if (!p.waitForStarted())
            throw DbError(QStringLiteral("%1: %2").arg(tool, p.errorString()));
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const QByteArray out = p.readAllStandardOutput();
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (p.exitStatus() != QProcess::NormalExit)
            throw DbError(err.isEmpty() ? QStringLiteral("%1 crashed").arg(tool) : err);
        if (p.exitCode() != 0)
            throw DbError(err.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(tool).arg(p.exitCode()) : err);
        return out;
    }

private:
    QString m_conninfo;
    QProcessEnvironment m_env;
    QTemporaryFile m_passFile;
};

// The reason of a failed write in a tool's (untranslated) words.
BackupFailure writeFailure(const QString &message)
{
    if (message.contains(QLatin1String("No space left on device")) ||
        message.contains(QLatin1String("Disk quota exceeded")))
        return BackupFailure::DiskFull;
    if (message.contains(QLatin1String("Permission denied")) ||
        message.contains(QLatin1String("Read-only file system")))
        return BackupFailure::NoPermission;
    return BackupFailure::Other;
}

void pgBackup(Database &db, const QString &file)
{
    PgTool tool(db);
    try {
        tool.run(QStringLiteral("pg_dump"),
                 {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + file,
                  QStringLiteral("--dbname=") + tool.conninfo()});
    } catch (const DbError &e) {
        throw BackupError(writeFailure(e.message()), e.message());
    }
}

// Runs pg_restore on the archive; a failure means a damaged or cut-off
// archive (the archive is known to be one by its first bytes).
QByteArray pgRestoreRun(PgTool &tool, const QStringList &args)
{
    try {
        return tool.run(QStringLiteral("pg_restore"), args);
    } catch (const DbError &e) {
        throw BackupError(BackupFailure::Damaged, e.message());
    }
}

// The highest version among the rows of the archive's SchemaVersion, as
// pg_restore writes them out (a COPY block).
QVariant pgArchiveVersion(const QByteArray &data)
{
    static const QRegularExpression copy(QStringLiteral("^COPY public\\.schemaversion \\(([^)]*)\\) FROM stdin;$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QVariant best;
    int column = -1;
    for (const QByteArray &raw : data.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (column < 0) {
            const auto m = copy.match(line);
            if (m.hasMatch()) {
                const QStringList columns = m.captured(1).split(QLatin1Char(','));
                for (int i = 0; i < columns.size(); ++i) {
                    if (columns[i].trimmed().compare(QLatin1String("version"), Qt::CaseInsensitive) == 0)
                        column = i;
                }
                if (column < 0)
                    return {};
            }
            continue;
        }
        if (line == QLatin1String("\\."))
            break;
        bool ok = false;
        const int v = line.split(QLatin1Char('\t')).value(column).toInt(&ok);
        if (ok && (best.isNull() || v > best.toInt()))
            best = v;
    }
    return best;
}

// Raised inside the restore's transaction, after the archive's statements,
// unless the database is one of this program at a version it can open: the
// whole restore is then rolled back (SQLSTATE KLV01: not this program's,
// KLV02: a newer version). The latest version and the tables come as
// settings of the session (PGOPTIONS).
const QString kPgFinalCheck = QStringLiteral(
    "DO $check$\n"
    "DECLARE v integer; missing text;\n"
    "BEGIN\n"
    "  IF to_regclass('public.schemaversion') IS NULL THEN RAISE EXCEPTION USING ERRCODE = 'KLV01'; END IF;\n"
    "  SELECT max(version) INTO v FROM public.schemaversion;\n"
    "  IF v IS NULL OR v < 1 THEN RAISE EXCEPTION USING ERRCODE = 'KLV01'; END IF;\n"
    "  IF v > current_setting('kelvo.restore_latest')::integer THEN RAISE EXCEPTION USING ERRCODE = 'KLV02'; END IF;\n"
    "  SELECT string_agg(t, ',') INTO missing\n"
    "    FROM unnest(string_to_array(current_setting('kelvo.restore_tables'), ',')) AS t\n"
    "    WHERE to_regclass('public.' || quote_ident(t)) IS NULL;\n"
    "  IF missing IS NOT NULL THEN RAISE EXCEPTION USING ERRCODE = 'KLV01'; END IF;\n"
    "END\n"
    "$check$");

// The reason of a failed restore run from psql's words: the server's errors
// come as their SQLSTATE alone (no message, which may quote values of the
// archive).
BackupFailure psqlFailure(const QString &message)
{
    static const QRegularExpression error(QStringLiteral("ERROR:\\s+([0-9A-Z]{5})"));
    const QString state = error.match(message).captured(1);
    if (state == QLatin1String("KLV01"))
        return BackupFailure::Foreign;
    if (state == QLatin1String("KLV02"))
        return BackupFailure::Newer;
    // Data that does not fit its column or its keys, or statements that do
    // not parse: the archive was changed.
    if (state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23")) ||
        state == QLatin1String("42601"))
        return BackupFailure::Damaged;
    return writeFailure(message);
}

void pgRestore(Database &db, const QString &file)
{
    switch (kindOfFile(file)) {
    case FileKind::PgArchive:
        break;
    case FileKind::Sqlite:
        throw BackupError(BackupFailure::SqliteBackup, QStringLiteral("The file is an SQLite database."));
    case FileKind::Unknown:
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The file is no pg_dump archive."));
    }
    PgTool tool(db);
    // Only an archive of this program's database replaces it: its tables
    // and its schema version are looked at first.
    const QString list = QString::fromUtf8(pgRestoreRun(tool, {QStringLiteral("--list"), file}));
    static const QRegularExpression table(QStringLiteral("^\\d+; \\d+ \\d+ TABLE public (\\S+) "),
                                          QRegularExpression::MultilineOption);
    QSet<QString> tables;
    for (auto it = table.globalMatch(list); it.hasNext();)
        tables.insert(it.next().captured(1).toLower());
    if (!tables.contains(QStringLiteral("schemaversion")))
        throw BackupError(BackupFailure::Foreign, QStringLiteral("The archive has no table schemaversion."));
    checkTables(tables);
    checkVersion(pgArchiveVersion(pgRestoreRun(
        tool, {QStringLiteral("--data-only"), QStringLiteral("--table=schemaversion"), QStringLiteral("--file=-"), file})));

    // The whole archive becomes statements in a private file: a cut-off or
    // damaged archive fails here, before anything is touched.
    QTemporaryFile sql(QDir::temp().filePath(QStringLiteral("kelvo-restore-XXXXXX.sql")));
    if (!sql.open())
        throw BackupError(failureOfErrno(errno), sql.errorString());
    sql.close();
    pgRestoreRun(tool, {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                        QStringLiteral("--file=") + sql.fileName(), file});

    // psql runs them in one transaction after emptying the schema, so
    // objects that came after the backup (an older backup) go too and the
    // next start upgrades it like any older database. The first error, or
    // the final check, rolls everything back.
    const QString options = QStringLiteral("-c client_min_messages=warning -c kelvo.restore_latest=%1 "
                                           "-c kelvo.restore_tables=%2")
                                .arg(schema::latestVersion())
                                .arg(expectedTables().join(QLatin1Char(',')));
#ifdef Q_OS_WIN
    const QString nullDevice = QStringLiteral("NUL");
#else
    const QString nullDevice = QStringLiteral("/dev/null");
#endif
    try {
        tool.run(QStringLiteral("psql"),
                 {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--no-password"),
                  QStringLiteral("--output=") + nullDevice,
                  QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--set=VERBOSITY=sqlstate"),
                  QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + tool.conninfo(),
                  QStringLiteral("--command=DROP SCHEMA public CASCADE"),
                  QStringLiteral("--command=CREATE SCHEMA public AUTHORIZATION pg_database_owner"),
                  QStringLiteral("--command=GRANT USAGE ON SCHEMA public TO PUBLIC"),
                  QStringLiteral("--file=") + sql.fileName(), QStringLiteral("--command=") + kPgFinalCheck},
                 options);
    } catch (const DbError &e) {
        throw BackupError(psqlFailure(e.message()), e.message());
    }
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

QList<OtherSession> otherSessionList(Database &db)
{
    if (db.isSqlite())
        return {};
    // This program's own connections carry its session name, alone or
    // with the user and computer after it.
    const QString me = Database::sessionName();
    QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(application_name, ''), COALESCE(usename, ''), "
                                         "COALESCE(host(client_addr), '') FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                         "AND backend_type = 'client backend' "
                                         "AND COALESCE(application_name, '') <> :me "
                                         "AND left(COALESCE(application_name, ''), :n) <> :prefix ORDER BY pid"),
                          {{QStringLiteral("me"), me},
                           {QStringLiteral("n"), static_cast<int>(me.size()) + 1},
                           {QStringLiteral("prefix"), me + QLatin1Char(' ')}});
    QList<OtherSession> out;
    while (q.next()) {
        OtherSession o;
        const QString app = q.value(0).toString().trimmed();
        o.workstation = Database::sessionUserOf(app);
        if (o.workstation.isEmpty())
            o.program = app;
        o.serverUser = q.value(1).toString();
        o.address = q.value(2).toString();
        out << o;
    }
    return out;
}

int otherSessions(Database &db) { return static_cast<int>(otherSessionList(db).size()); }

OtherSessionsError::OtherSessionsError(const QList<OtherSession> &list)
    : DbError(QStringLiteral("%1 other sessions use the database.").arg(list.size())), m_list(list)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message) : DbError(message), m_reason(reason) {}

void backupDatabase(Database &db, const QString &file)
{
    // A large database takes its time: its statements wait longer.
    Database::LongWork longWork(db);
    if (QFileInfo::exists(file))
        throw BackupError(BackupFailure::Exists,
                          QStringLiteral("The file %1 exists already.").arg(QDir::toNativeSeparators(file)));
    // Written under a name of its own beside the file, readable by its
    // owner only, and renamed once whole.
    const QFileInfo target(file);
    if (!QFileInfo(target.absolutePath()).isDir())
        throw BackupError(BackupFailure::NoFolder, QStringLiteral("The folder %1 does not exist.")
                                                       .arg(QDir::toNativeSeparators(target.absolutePath())));
    if (!QFileInfo(target.absolutePath()).isWritable())
        throw BackupError(BackupFailure::NoPermission, QStringLiteral("The folder %1 may not be written.")
                                                           .arg(QDir::toNativeSeparators(target.absolutePath())));
    QTemporaryFile part(target.dir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    errno = 0;
    if (!part.open())
        throw BackupError(failureOfErrno(errno), part.errorString());
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    part.close();
    const QString partName = part.fileName();
    {
        const auto sideFiles = qScopeGuard([&partName] { removeSqliteSideFiles(partName); });
        if (db.isSqlite())
            sqliteBackup(db, partName);
        else
            pgBackup(db, partName);
    }
    // The rename never replaces a file that came meanwhile.
    if (!QFile::rename(partName, file)) {
        if (QFileInfo::exists(file))
            throw BackupError(BackupFailure::Exists,
                              QStringLiteral("The file %1 exists already.").arg(QDir::toNativeSeparators(file)));
        throw BackupError(BackupFailure::Other, QStringLiteral("%1 could not be renamed to %2.")
                                                    .arg(QDir::toNativeSeparators(partName),
                                                         QDir::toNativeSeparators(file)));
    }
    part.setAutoRemove(false);
}

void restoreDatabase(Database &db, const QString &file)
{
    Database::LongWork longWork(db);
    if (db.inTransaction())
        throw DbError(QStringLiteral("A restore cannot run inside a transaction."));
    if (!QFileInfo(file).isFile())
        throw BackupError(BackupFailure::Missing,
                          QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(file)));
    if (db.isSqlite()) {
        sqliteRestore(db, file);
    } else {
        const QList<OtherSession> others = otherSessionList(db);
        if (!others.isEmpty())
            throw OtherSessionsError(others);
        pgRestore(db, file);
    }
    db.forgetSchemaCache();
}

}  // namespace kelvo::db::backup
