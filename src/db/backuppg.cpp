#include "db/backupwork.h"

#include "base/privatefile.h"

#include "db/answerwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace kelvo::db::backup::work {

namespace {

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

// A tool the program waits for, as the wait window sees it: 取消 ends it.
class ToolWait final : public AnswerWatch::Busy {
public:
    ToolWait(QProcess &process, const QElapsedTimer &since) : m_process(process), m_since(since) {}
    qint64 elapsedMs() const override { return m_since.elapsed(); }
    bool done() const override
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0);
    }
    void cancel() override
    {
        m_cancelled = true;
        m_process.kill();
    }
    bool cancelRequested() const override { return m_cancelled; }

private:
    QProcess &m_process;
    const QElapsedTimer &m_since;
    bool m_cancelled = false;
};

// How long a tool may hold the thread of the wait window before the window
// shows the wait (with 取消) and the thread goes on serving the screen.
constexpr int kToolHoldsMs = 300;

}  // namespace

// The program's private folder in the temporary folder: the user's own,
// readable by nobody else (0700), never a link. The tools' password files
// live there, each only while its tool runs; what a run that was killed
// left there goes at the program's next start (removeLeftovers).
QString privateFolder()
{
#ifdef Q_OS_UNIX
    const QString path = QDir::temp().filePath(QStringLiteral("kelvo-private-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw DbError(QStringLiteral("Cannot make the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw DbError(QStringLiteral("The folder %1 is not this user's own.").arg(path));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw DbError(QStringLiteral("The folder %1 cannot be made private.").arg(path));
    return path;
#else
    const QString path = QDir::temp().filePath(QStringLiteral("kelvo-private"));
    if (!makePrivateFolder(path))
        throw DbError(QStringLiteral("Cannot make the folder %1.").arg(path));
    return path;
#endif
}

// The name of a tool's password file: "pgpass-" + the process + a random part.
const QRegularExpression &passwordFileName()
{
    static const QRegularExpression name(QStringLiteral("^pgpass-(\\d+)-[A-Za-z0-9]+$"));
    return name;
}

namespace {

// A password file for one run of a tool, in the private folder (0600); it
// goes when the run ends.
class ToolPasswordFile {
public:
    explicit ToolPasswordFile(const QString &password)
    {
        QTemporaryFile f(QDir(privateFolder()).filePath(
            QStringLiteral("pgpass-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
        f.setAutoRemove(false);
        if (!f.open())
            throw DbError(QStringLiteral("Cannot write a password file: %1").arg(f.errorString()));
        m_path = f.fileName();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray line = QStringLiteral("*:*:*:*:%1\n").arg(pgpassField(password)).toUtf8();
        if (f.write(line) != line.size() || !f.flush()) {
            const QString why = f.errorString();
            f.close();
            QFile::remove(m_path);
            throw DbError(QStringLiteral("Cannot write a password file: %1").arg(why));
        }
        f.close();
    }
    ~ToolPasswordFile() { QFile::remove(m_path); }
    ToolPasswordFile(const ToolPasswordFile &) = delete;
    ToolPasswordFile &operator=(const ToolPasswordFile &) = delete;
    QString path() const { return m_path; }

private:
    QString m_path;
};

}  // namespace

PgTool::PgTool(Database &db)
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
    m_env.remove(QStringLiteral("PGPASSFILE"));
    // The tools' sessions are this program's own.
    m_env.insert(QStringLiteral("PGAPPNAME"), Database::applicationName());
    // Their messages untranslated: the log keeps them, and the reason
    // of a failure is read from them.
    m_env.remove(QStringLiteral("LC_ALL"));
    m_env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    // The password the connection logged in with, wherever it came
    // from (the settings, PGPASSWORD, the user's password file): a tool
    // that connects gets it in a password file of its own, readable by
    // the program's user only, that goes when the tool ends.
    m_password = db.loginPassword();
}


// Runs the tool to its end (with options, when given, as PGOPTIONS);
// returns its standard output, throws with its error output when it
// fails.
QByteArray PgTool::run(const QString &tool, const QStringList &args, const QString &options)
{
    QProcess p;
    p.setProgram(findTool(tool));
    p.setArguments(args);
    QProcessEnvironment env = m_env;
    if (!options.isEmpty()) {
        const QString before = env.value(QStringLiteral("PGOPTIONS"));
        env.insert(QStringLiteral("PGOPTIONS"), before.isEmpty() ? options : before + QLatin1Char(' ') + options);
    }
    // Only pg_dump connects; pg_restore here reads the archive alone.
    std::optional<ToolPasswordFile> passFile;
    if (!m_password.isEmpty() && tool == QLatin1String("pg_dump")) {
        passFile.emplace(m_password);
        env.insert(QStringLiteral("PGPASSFILE"), passFile->path());
    }
    p.setProcessEnvironment(env);
#ifdef Q_OS_LINUX
    // The tool ends with the program, even when the program is killed.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    QElapsedTimer since;
    since.start();
    p.start();
    if (!p.waitForStarted())
        throw DbError(QStringLiteral("%1: %2").arg(tool, p.errorString()));
    p.closeWriteChannel();
    // On the thread of the wait window a tool that takes its time (a
    // large database, a server that does not answer) is waited for in
    // the window, which 取消 ends; elsewhere here, to its end.
    // A restore that reports its progress waits here, asking now and
    // then whether to go on.
    if (g_ticker && g_ticker->report && *g_ticker->report) {
        // The question may run the event loop (a wait window), where the
        // tool's end can be taken: a tool already ended is waited for no
        // more (waitForFinished answers false for it).
        while (p.state() != QProcess::NotRunning && !p.waitForFinished(100)) {
            if (!g_ticker->goesOn()) {
                p.kill();
                p.waitForFinished(-1);
                throw BackupError(BackupFailure::Cancelled, QStringLiteral("%1 was cancelled.").arg(tool));
            }
        }
    } else if (!p.waitForFinished(AnswerWatch::hookServesThisThread() ? kToolHoldsMs : -1)) {
        ToolWait wait(p, since);
        AnswerWatch::showWait(wait);
        if (!wait.cancelRequested())
            p.waitForFinished(-1);
        if (wait.cancelRequested()) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(-1);
            }
            throw BackupError(BackupFailure::Cancelled, QStringLiteral("%1 was cancelled.").arg(tool));
        }
    }
    const QByteArray out = p.readAllStandardOutput();
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit)
        throw DbError(err.isEmpty() ? QStringLiteral("%1 crashed").arg(tool) : err);
    if (p.exitCode() != 0)
        throw DbError(err.isEmpty() ? QStringLiteral("%1 ended with code %2").arg(tool).arg(p.exitCode()) : err);
    return out;
}

namespace {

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

// The relations of the schema public the connection's login may not read,
// refused when one is the program's own.
QStringList unreadableRelations(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT relname FROM pg_class WHERE relnamespace = CAST('public' AS regnamespace) "
        "AND relkind IN ('r', 'p', 'v', 'm', 'S', 'f') AND NOT has_table_privilege(oid, 'SELECT') ORDER BY relname"));
    const QHash<QString, int> program = tableSteps();
    QStringList out;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (program.contains(name) || name == QLatin1String("schemaversion"))
            throw BackupError(BackupFailure::Other, QStringLiteral("The table %1 may not be read by this login.").arg(name));
        out << name;
    }
    return out;
}

// The tables of the schema public whose rows row-level security keeps
// from this login (forced on their owner, or of another role), at which
// the tool stops: one of the program's refuses the backup, named; the
// firm's own are left out (a restore reads none of them).
QStringList rowSecuredRelations(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT c.relname FROM pg_class c WHERE c.relnamespace = CAST('public' AS regnamespace) "
        "AND c.relkind IN ('r', 'p') AND c.relrowsecurity "
        "AND (c.relforcerowsecurity OR NOT pg_has_role(c.relowner, 'USAGE')) "
        "AND NOT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = current_user AND (r.rolsuper OR r.rolbypassrls)) "
        "ORDER BY c.relname"));
    const QHash<QString, int> tables = tableSteps();
    QStringList program, firm;
    while (q.next()) {
        const QString name = q.value(0).toString();
        (tables.contains(name) || name == QLatin1String("schemaversion") ? program : firm) << name;
    }
    if (!program.isEmpty()) {
        QStringList words;
        for (const QString &name : program)
            words << relationWords(QStringLiteral("public"), name);
        throw BackupError(BackupFailure::RowSecurity,
                          QStringLiteral("Row-level security keeps rows of %1 from the backup.").arg(program.join(QStringLiteral(", "))),
                          words);
    }
    return firm;
}

}  // namespace

void pgBackup(Database &db, const QString &file)
{
    doing(QStringLiteral("读取数据库中的资料"));
    PgTool tool(db);
    // The program's schema only: a restore reads nothing else, and a
    // schema of another role that the firm's login may not read must not
    // stop its backups; nor must a relation of another role in the schema
    // public, at which the tool stops: it is then left out, and the tool
    // runs again.
    const QStringList base{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                           QStringLiteral("--schema=public"), QStringLiteral("--file=") + file,
                           QStringLiteral("--dbname=") + tool.conninfo()};
    try {
        try {
            tool.run(QStringLiteral("pg_dump"), base);
        } catch (const BackupError &) {
            throw;
        } catch (const DbError &first) {
            // (The server words the refusal in its own language.) Row-level
            // security that keeps rows from this login stops the tool too.
            QStringList unreadable;
            try {
                unreadable = unreadableRelations(db) + rowSecuredRelations(db);
            } catch (const BackupError &) {
                throw;
            } catch (const DbError &e) {
                if (e.isCancelled())
                    throw;
                throw first;
            }
            if (unreadable.isEmpty())
                throw;
            QStringList args = base;
            for (const QString &name : unreadable)
                args.insert(args.size() - 2, QStringLiteral("--exclude-table=public.") + quotedName(name));
            tool.run(QStringLiteral("pg_dump"), args);
        }
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        // The server refused the tool a right (its words are the server's).
        if (!e.isCancelled() && (e.message().contains(QLatin1String("permission denied for")) ||
                                 e.message().contains(QLatin1String("must be owner of")))) {
            BackupError refusal(BackupFailure::ServerRefused, e.message());
            refusal.setRefusal(QStringLiteral("读取数据库中的资料"), refusedBy(db, DbError(e.message(), {}, QStringLiteral("42501"))));
            throw refusal;
        }
        throw BackupError(e.isCancelled() ? BackupFailure::Cancelled : writeFailure(e.message()), e.message());
    }
}

// Runs pg_restore on the archive; a failure means a damaged or cut-off
// archive (the archive is known to be one by its first bytes).
QByteArray pgRestoreRun(PgTool &tool, const QStringList &args)
{
    try {
        return tool.run(QStringLiteral("pg_restore"), args);
    } catch (const BackupError &) {
        throw;
    } catch (const DbError &e) {
        throw BackupError(BackupFailure::Damaged, e.message());
    }
}

}  // namespace kelvo::db::backup::work
