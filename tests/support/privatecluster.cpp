/*
 * Sets up, runs and removes a PostgreSQL cluster by calling the server's own programs. A
 * constructor or copyOf() goes through prepare(), then makeData() or copyData(), then start(), and
 * a step that fails leaves its reason in m_error and m_up false. makeData() runs initdb only when
 * no kept folder matches its arguments, and copies the kept one. The server programs go through
 * run(), which changes to the user "postgres" when the test is root. pause() and resume() signal
 * the server's processes directly instead.
 */
#include "privatecluster.h"

#include "core/defaults.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kelvo::test {

namespace {
QAtomicInt g_clusters{0};

// Where initdb's data folders are kept for the clusters to copy: the run's
// TMPDIR when scripts/test.sh runs the test (it gives every test process
// KELVO_TEST_TEMPLATE_DIR, and removes its TMPDIR at the end), otherwise a
// folder of this process. The server's user must be able to write there.
QString keptDataFolder()
{
    // Guards the making of the folder that the clusters of this process share.
    static QMutex mutex;
    static std::unique_ptr<QTemporaryDir> own;
    QString folder;
    if (!qEnvironmentVariableIsEmpty("KELVO_TEST_TEMPLATE_DIR")) {
        folder = QDir::temp().filePath(QStringLiteral("kelvo-initdb"));
        if (!QDir().mkpath(folder))
            return {};
    } else {
        QMutexLocker lock(&mutex);
        if (!own)
            own = std::make_unique<QTemporaryDir>();
        if (!own->isValid())
            return {};
        folder = own->path();
    }
    // initdb then runs as "postgres" and must be able to create its folder in here. An empty
    // result tells makeData() that there is no usable folder.
    if (getuid() == 0) {
        const passwd *pw = getpwnam("postgres");
        if (!pw || ::chown(QFile::encodeName(folder).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return {};
    }
    return folder;
}
}  // namespace

PrivateCluster::PrivateCluster(const QString &password, const QStringList &serverSettings)
    : m_password(password), m_settings(serverSettings)
{
    // Each cluster of a process its own port (the socket folders differ
    // anyway; the port also keys the server's shared memory).
    m_port = 56000 + int((QCoreApplication::applicationPid() * 7 + g_clusters.fetchAndAddRelaxed(1)) % 1000);
}

PrivateCluster::PrivateCluster(const QStringList &initdbArgs, const QString &password, const QStringList &serverSettings)
    : PrivateCluster(password, serverSettings)
{
    // Each step runs only if the one before it worked, so m_error keeps the first failure.
    if (prepare() && makeData(initdbArgs))
        m_up = start();
}

std::unique_ptr<PrivateCluster> PrivateCluster::copyOf(const PrivateCluster &stopped)
{
    // Plain new, because std::make_unique cannot reach the private constructor. The result is
    // never null: a failure shows in isUp() and error().
    std::unique_ptr<PrivateCluster> pg(new PrivateCluster(stopped.m_password, stopped.m_settings));
    if (stopped.m_up)
        pg->m_error = QStringLiteral("the cluster to copy is running");
    else if (pg->prepare() && pg->copyData(stopped.data()))
        pg->m_up = pg->start();
    return pg;
}

bool PrivateCluster::prepare()
{
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int best = -1;
    // Takes the highest version that has initdb. Versions compare as numbers, since as text 9
    // would come after 14.
    for (const QString &v : versions)
        if (v.toInt() > best && QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v))) {
            best = v.toInt();
            m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(v);
        }
    if (m_bin.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("no PostgreSQL server programs");
        return false;
    }
    // The server refuses to run as root: its folder then belongs to "postgres".
    if (getuid() == 0 &&
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir.path()}) != 0) {
        m_error = QStringLiteral("chown failed");
        return false;
    }
    return true;
}

bool PrivateCluster::makeData(const QStringList &initdbArgs)
{
    // The superuser gets the name that open() logs in with. -N skips flushing to disk, which a
    // throwaway cluster does not need.
    QStringList args{QStringLiteral("-U"), user(), QStringLiteral("-N")};
    const QString pwfile = m_dir.filePath(QStringLiteral("pwfile"));
    // Removes the password file on every way out, failures included.
    const auto removePwfile = qScopeGuard([&pwfile] { QFile::remove(pwfile); });
    if (m_password.isEmpty()) {
        args << QStringLiteral("-A") << QStringLiteral("trust");
    } else {
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the password file");
            return false;
        }
        f.write(m_password.toUtf8() + '\n');
        // Closed before initdb starts, so that the password is on file when it reads it.
        f.close();
        // As root the file belongs to root while initdb runs as "postgres", which needs the read
        // right for others.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        args << QStringLiteral("-A") << QStringLiteral("scram-sha-256") << QStringLiteral("--pwfile=") + pwfile;
    }
    args += initdbArgs;
    // The kept folder is named by what makes initdb's output differ (the
    // password file's place does not).
    QCryptographicHash key(QCryptographicHash::Sha1);
    // The NUL after each part keeps lists such as "ab", "c" and "a", "bc" from giving the same
    // key. m_settings is left out because it matters only when the server starts.
    for (const QString &part : QStringList{m_bin, user(), m_password} + initdbArgs)
        key.addData(part.toUtf8().append('\0'));
    const QString folder = keptDataFolder();
    if (folder.isEmpty()) {
        m_error = QStringLiteral("no folder for initdb's data folder");
        return false;
    }
    const QString kept = QDir(folder).filePath(QString::fromLatin1(key.result().toHex()));
    {
        // The first process that needs it makes it; the others wait for it.
        QLockFile lock(kept + QStringLiteral(".lock"));
        // The lock never counts as stale through age alone, however long initdb takes under it.
        lock.setStaleLockTime(0);
        if (!lock.lock()) {
            m_error = QStringLiteral("cannot lock %1").arg(lock.fileName());
            return false;
        }
        // The name exists only once the rename below has succeeded, so finding it means a complete
        // folder.
        if (!QFileInfo::exists(kept)) {
            // Made under another name and renamed when whole.
            const QString part = kept + QStringLiteral(".part");
            // An initdb that failed earlier may have left a partial folder, and initdb refuses one
            // that is not empty.
            QDir(part).removeRecursively();
            if (!run(QStringLiteral("initdb"), QStringList{QStringLiteral("-D"), part} + args))
                return false;
            if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(kept).constData()) != 0) {
                m_error = QStringLiteral("cannot keep %1").arg(kept);
                return false;
            }
        }
    }
    // Copied after the lock is released: the kept folder is not changed once it has its name, so
    // several processes may copy it together.
    return copyData(kept);
}

bool PrivateCluster::copyData(const QString &from)
{
    // As the user that owns the source (root keeps the owner), its modes kept.
    QProcess cp;
    cp.setProcessChannelMode(QProcess::MergedChannels);
    // data() must not exist yet, or cp would put the copy inside it.
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), from, data()});
    if (!cp.waitForFinished(120000) || cp.exitStatus() != QProcess::NormalExit || cp.exitCode() != 0) {
        m_error = QStringLiteral("cp: ") + QString::fromLocal8Bit(cp.readAll()).trimmed();
        return false;
    }
    // The server's files stay its user's alone, as initdb made them.
    struct stat st {};
    // The mask drops the file type and keeps the permission bits. Initdb arguments that allow
    // group access give 0750 and so fail here.
    if (::stat(QFile::encodeName(data()).constData(), &st) != 0 || (st.st_mode & 07777) != 0700) {
        m_error = QStringLiteral("the copied data folder is not the server user's alone");
        return false;
    }
    return true;
}

PrivateCluster::~PrivateCluster()
{
    // Stopped processes cannot act on a shutdown request, so they must go on before pg_ctl asks
    // for one.
    if (m_paused)
        resume();
    // An immediate stop skips the orderly shutdown, as the data is thrown away. It comes before
    // m_dir is destroyed, which removes the folder the server uses.
    if (m_up)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                                       QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PrivateCluster::user() const
{
    // The system user that runs the server and also the database login. Without an entry for the
    // user the name is empty.
    if (getuid() == 0)
        return QStringLiteral("postgres");
    const passwd *pw = getpwuid(getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

bool PrivateCluster::stop()
{
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
              QStringLiteral("stop")}))
        return false;
    // Cleared only after a stop that worked, so that the destructor tries again otherwise.
    m_up = false;
    return true;
}

bool PrivateCluster::start()
{
    // The empty listen_addresses leaves only the socket in m_dir. The settings of the test are
    // added last, so they win over those set here.
    QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(m_dir.path()).arg(m_port);
    for (const QString &setting : m_settings)
        options += QStringLiteral(" -c ") + setting;
    // -w waits until the server is ready, so a caller may connect as soon as this returns true.
    // The server's own output goes to the log file, not into m_error.
    m_up = run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                QStringLiteral("-w"), QStringLiteral("-o"), options, QStringLiteral("start")});
    return m_up;
}

bool PrivateCluster::signalServer(int signal)
{
    // The postmaster (first line of postmaster.pid) and its children.
    QFile pidFile(data() + QStringLiteral("/postmaster.pid"));
    // A server that is not running has no such file, and the call then fails without sending a
    // signal.
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0)
        return false;
    QList<qint64> pids{postmaster};
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        // Counts from the last bracket: "812 (postgres) S 790 ..." leaves "S 790 ...", whose
        // second field is the parent, 790.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toLongLong() == postmaster)
            pids << pid;
    }
    // A child that ended since it was listed needs no signal.
    bool ok = true;
    for (qint64 pid : pids)
        ok = (::kill(pid_t(pid), signal) == 0 || (pid != postmaster && errno == ESRCH)) && ok;
    return ok;
}

bool PrivateCluster::pause()
{
    // Set before the signals go out: if only some of the processes could be stopped, the
    // destructor still resumes them.
    m_paused = true;
    return signalServer(SIGSTOP);
}

bool PrivateCluster::resume()
{
    const bool ok = signalServer(SIGCONT);
    // After a failure the cluster still counts as paused, so the destructor tries once more.
    if (ok)
        m_paused = false;
    return ok;
}

std::unique_ptr<db::Database> PrivateCluster::open(const QString &database, const QString &password) const
{
    // An empty password means the cluster's own, so an empty one cannot be tried on a cluster that
    // has a password.
    return db::Database::openPostgres(host(), port(), database, user(),
                                      password.isEmpty() ? m_password : password);
}

QString PrivateCluster::createProgramDatabase(const QString &name)
{
    // Sent through the "postgres" database, which initdb makes. The name is not quoted, so the
    // server folds it to lower case, while open() below uses it as given: pass a plain lower-case
    // name.
    open(QStringLiteral("postgres"))->exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    auto db = open(name);
    createDatabaseContents(*db, QDate::currentDate());
    return name;
}

bool PrivateCluster::run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (getuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                       QStringLiteral("--"), m_bin + program} +
                                               args);
    else
        p.start(m_bin + program, args);
    // Allows two minutes. A program that cannot be started also ends up here. Output and errors
    // are merged, so m_error holds whatever the program printed, after its name.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

}  // namespace kelvo::test
