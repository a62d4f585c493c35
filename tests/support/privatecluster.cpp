#include "privatecluster.h"

#include "core/defaults.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace kelvo::test {

namespace {
QAtomicInt g_clusters{0};
}

PrivateCluster::PrivateCluster(const QStringList &initdbArgs, const QString &password, const QStringList &serverSettings)
    : m_password(password), m_settings(serverSettings)
{
    // Each cluster of a process its own port (the socket folders differ
    // anyway; the port also keys the server's shared memory).
    m_port = 56000 + int((QCoreApplication::applicationPid() * 7 + g_clusters.fetchAndAddRelaxed(1)) % 1000);
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int best = -1;
    for (const QString &v : versions)
        if (v.toInt() > best && QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v))) {
            best = v.toInt();
            m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(v);
        }
    if (m_bin.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("no PostgreSQL server programs");
        return;
    }
    // The server refuses to run as root: its folder then belongs to "postgres".
    if (getuid() == 0 &&
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dir.path()}) != 0) {
        m_error = QStringLiteral("chown failed");
        return;
    }
    QStringList args{QStringLiteral("-D"), data(), QStringLiteral("-U"), user(), QStringLiteral("-N")};
    if (password.isEmpty()) {
        args << QStringLiteral("-A") << QStringLiteral("trust");
    } else {
        const QString pwfile = m_dir.filePath(QStringLiteral("pwfile"));
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the password file");
            return;
        }
        f.write(password.toUtf8() + '\n');
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        args << QStringLiteral("-A") << QStringLiteral("scram-sha-256") << QStringLiteral("--pwfile=") + pwfile;
    }
    if (!run(QStringLiteral("initdb"), args + initdbArgs))
        return;
    QFile::remove(m_dir.filePath(QStringLiteral("pwfile")));
    m_up = start();
}

PrivateCluster::~PrivateCluster()
{
    if (m_paused)
        resume();
    if (m_up)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                                       QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PrivateCluster::user() const
{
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
    m_up = false;
    return true;
}

bool PrivateCluster::start()
{
    QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off").arg(m_dir.path()).arg(m_port);
    for (const QString &setting : m_settings)
        options += QStringLiteral(" -c ") + setting;
    m_up = run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                QStringLiteral("-w"), QStringLiteral("-o"), options, QStringLiteral("start")});
    return m_up;
}

bool PrivateCluster::signalServer(int signal)
{
    // The postmaster (first line of postmaster.pid) and its children.
    QFile pidFile(data() + QStringLiteral("/postmaster.pid"));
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
    m_paused = true;
    return signalServer(SIGSTOP);
}

bool PrivateCluster::resume()
{
    const bool ok = signalServer(SIGCONT);
    if (ok)
        m_paused = false;
    return ok;
}

std::unique_ptr<db::Database> PrivateCluster::open(const QString &database, const QString &password) const
{
    return db::Database::openPostgres(host(), port(), database, user(),
                                      password.isEmpty() ? m_password : password);
}

QString PrivateCluster::createProgramDatabase(const QString &name)
{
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
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

}  // namespace kelvo::test
