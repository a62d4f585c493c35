#include "db/backupwork.h"

#include "db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace kelvo::db::backup {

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

void removeLeftovers(const QString &backupFolder)
{
    // Named after the process that made them: what a process that is gone
    // left behind.
    auto gone = [](const QString &pid) {
        bool ok = false;
        const qint64 n = pid.toLongLong(&ok);
        if (!ok || n <= 0 || n == QCoreApplication::applicationPid())
            return false;
#ifdef Q_OS_UNIX
        return ::kill(pid_t(n), 0) != 0 && errno == ESRCH;
#else
        return false;
#endif
    };
    static const QRegularExpression scratch(QStringLiteral("^kelvo-restore-(\\d+)-[A-Za-z0-9]+$"));
    QDir temp = QDir::temp();
    for (const QFileInfo &fi : temp.entryInfoList({QStringLiteral("kelvo-restore-*")},
                                                  QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const auto m = scratch.match(fi.fileName());
        if (!m.hasMatch() || !gone(m.captured(1)) || fi.isSymLink() || fi.ownerId() != QFileInfo(temp.path()).ownerId())
            continue;
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
    // The tools' password files of runs that were killed, in the private
    // folder (never made here); and those an older version left in the
    // temporary folder itself.
#ifdef Q_OS_UNIX
    const QDir own(QDir::temp().filePath(QStringLiteral("kelvo-private-%1").arg(::geteuid())));
    const uint me = ::geteuid();
#else
    const QDir own(QDir::temp().filePath(QStringLiteral("kelvo-private")));
    const uint me = QFileInfo(temp.path()).ownerId();
#endif
    const QFileInfo ownInfo(own.path());
    if (ownInfo.isDir() && !ownInfo.isSymLink() && ownInfo.ownerId() == me) {
        for (const QFileInfo &fi : own.entryInfoList({QStringLiteral("pgpass-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
            const auto m = work::passwordFileName().match(fi.fileName());
            if (m.hasMatch() && gone(m.captured(1)))
                QFile::remove(fi.filePath());
        }
    }
    for (const QFileInfo &fi : temp.entryInfoList({QStringLiteral("kelvo-pgpass-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!fi.isSymLink() && fi.ownerId() == me)
            QFile::remove(fi.filePath());
    }
    if (backupFolder.isEmpty())
        return;
    // The unfinished file, and what SQLite keeps beside one it writes (its
    // journal, log and shared-memory index), also when the file is gone.
    static const QRegularExpression part(
        QStringLiteral("^Bck\\d{14}\\.bak\\.(\\d+)\\.[A-Za-z0-9]+\\.part(?:-journal|-wal|-shm)?$"));
    QDir folder(backupFolder);
    for (const QFileInfo &fi : folder.entryInfoList({QStringLiteral("Bck*.part"), QStringLiteral("Bck*.part-*")},
                                                    QDir::Files | QDir::Hidden | QDir::System)) {
        const auto m = part.match(fi.fileName());
        if (m.hasMatch() && gone(m.captured(1)) && !fi.isSymLink())
            QFile::remove(fi.filePath());
    }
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
                                         // A session of a role the login may not look into shows
                                         // its user and name, not its kind (the server's own
                                         // workers have no user).
                                         "AND (backend_type = 'client backend' OR (backend_type IS NULL AND usesysid IS NOT NULL)) "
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

void setRestoreGate(std::function<void()> gate) { work::restoreGate() = std::move(gate); }

void setStepHook(std::function<void(const QString &, Database &)> hook) { work::stepHook() = std::move(hook); }

bool restoreRunning(Database &db)
{
    if (!db.isPostgres())
        return false;
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                               "WHERE d.datname = current_database() AND l.locktype = 'advisory' AND l.granted "
                               "AND l.classid = CAST(:a AS oid) AND l.objid = CAST(:b AS oid) AND l.objsubid = 2 "
                               "AND l.pid <> pg_backend_pid())"),
                {{QStringLiteral("a"), work::kRestoreLockClass}, {QStringLiteral("b"), work::kRestoreLockId}})
        .toBool();
}

OtherSessionsError::OtherSessionsError(const QList<OtherSession> &list)
    : DbError(QStringLiteral("%1 other sessions use the database.").arg(list.size())), m_list(list)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message) : DbError(message), m_reason(reason) {}

BackupError::BackupError(BackupFailure reason, const QString &message, const QString &table, const QString &column)
    : DbError(message), m_reason(reason), m_table(table), m_column(column)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message, const QStringList &objects)
    : DbError(message), m_reason(reason), m_objects(objects)
{
}

BackupError::BackupError(BackupFailure reason, const QString &message, int found, int known)
    : DbError(message), m_reason(reason), m_found(found), m_known(known)
{
}

namespace {

void backupOf(Database &db, const QString &file, const std::function<bool(qint64, qint64)> &progress)
{
    work::Ticker ticker;
    ticker.report = &progress;
    work::Ticker *const outer = work::g_ticker;
    work::g_ticker = &ticker;
    const auto back = qScopeGuard([outer] { work::g_ticker = outer; });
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
    removeLeftovers(target.absolutePath());
    QTemporaryFile part(target.dir().filePath(
        QStringLiteral("%1.%2.XXXXXX.part").arg(target.fileName()).arg(QCoreApplication::applicationPid())));
    errno = 0;
    if (!part.open())
        throw BackupError(work::failureOfErrno(errno), part.errorString());
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    part.close();
    const QString partName = part.fileName();
    {
        const auto sideFiles = qScopeGuard([&partName] { work::removeSqliteSideFiles(partName); });
        work::step(QStringLiteral("begin"), db);
        if (db.isSqlite())
            work::sqliteBackup(db, partName);
        else
            work::pgBackup(db, partName);
        work::step(QStringLiteral("written"), db);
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

// A refusal of the server's (not one of the failures said above) in the
// user's words: what the work was doing and who refused; the server's own
// line stays its message.
void sayServerRefusals(Database &db, const std::function<void()> &work)
{
    work::doing({});
    try {
        work();
    } catch (const BackupError &) {
        throw;
    } catch (const OtherSessionsError &) {
        throw;
    } catch (const DbError &e) {
        // Only what the server said (it gives a code of its own); the
        // layer's own refusals (codes K…: the login's rights, a write or
        // statement refused) are said in the program's words already.
        if (e.isCancelled() || e.isConnectionLost() || e.code() == QLatin1String("57014") || !db.isPostgres() ||
            e.code().isEmpty() || e.code().startsWith(QLatin1Char('K')))
            throw;
        BackupError refusal(BackupFailure::ServerRefused, e.message());
        refusal.setRefusal(work::doingNow(), work::refusedBy(db, e));
        throw refusal;
    }
}

}  // namespace

namespace {

void restoreOf(Database &db, const QString &file, const std::function<void(Database &)> &settle,
               const std::function<bool(qint64, qint64)> &progress)
{
    removeLeftovers();
    work::Ticker ticker;
    ticker.report = &progress;
    work::Ticker *const outer = work::g_ticker;
    work::g_ticker = &ticker;
    const auto back = qScopeGuard([outer] { work::g_ticker = outer; });
    Database::LongWork longWork(db);
    if (db.inTransaction())
        throw DbError(QStringLiteral("A restore cannot run inside a transaction."));
    if (!QFileInfo(file).isFile())
        throw BackupError(BackupFailure::Missing,
                          QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(file)));
    // The restore runs what the database holds (its triggers, checks,
    // event triggers): the login's rights are looked at again first, on
    // the catalog as it is now.
    db.checkLoginRights();
    work::step(QStringLiteral("begin"), db);
    work::doing(QStringLiteral("检查数据库的版本"));
    // The rebuilt database gets a mark of its own, which no backup brings
    // back: every other workstation learns of the restore by it.
    // A database a newer program has brought to a later step holds what
    // this program does not know: it is left as it is.
    {
        const int live = schema::currentVersion(db);
        if (live > schema::latestVersion())
            throw BackupError(BackupFailure::LiveNewer,
                              QStringLiteral("The database is at schema step %1; this program knows up to %2.")
                                  .arg(live)
                                  .arg(schema::latestVersion()),
                              live, schema::latestVersion());
    }
    const QString mark = Database::newRestoreMark();
    const auto settleAndMark = [&settle, &mark](Database &rebuilt) {
        if (settle)
            settle(rebuilt);
        Database::writeRestoreMark(rebuilt, mark);
    };
    if (db.isSqlite()) {
        work::sqliteRestore(db, file, settleAndMark);
    } else {
        work::doing(QStringLiteral("检查正在使用数据库的连接"));
        const QList<OtherSession> others = otherSessionList(db);
        if (!others.isEmpty())
            throw OtherSessionsError(others);
        work::pgRestore(db, file, settleAndMark);
    }
    db.forgetSchemaCache();
    db.noteRestoreMark(mark);
}

}  // namespace

void restoreDatabase(Database &db, const QString &file, const std::function<void(Database &)> &settle,
                     const std::function<bool(qint64, qint64)> &progress)
{
    sayServerRefusals(db, [&] { restoreOf(db, file, settle, progress); });
}

void backupDatabase(Database &db, const QString &file, const std::function<bool(qint64, qint64)> &progress)
{
    sayServerRefusals(db, [&] { backupOf(db, file, progress); });
}

}  // namespace kelvo::db::backup
