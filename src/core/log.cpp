/*
 * Sends Qt's messages to a size-limited log file and then on to the handler that was installed
 * before. Once installLogFile has set the path and hooked handler into Qt, handler filters each
 * message, turns it into one entry and has appendLine write it, opening the file anew every time.
 * Path, limit and previous handler are shared between threads under g_mutex, while t_writing
 * belongs to one thread.
 */
#include "core/log.h"
#include "base/privatefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace kelvo::log {

Q_LOGGING_CATEGORY(lcApp, "kelvo.app")

namespace {
const QString kFileName = QStringLiteral("kelvojxc.log");

QMutex g_mutex;
QString g_path;
qint64 g_maxSize = kDefaultMaxSize;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
thread_local bool t_writing = false;
bool g_madePrivate = false;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// Our own categories at every level; Qt's and others' from warnings up.
bool isLogged(QtMsgType type, const QMessageLogContext &context)
{
    if (context.category && qstrncmp(context.category, "kelvo.", 6) == 0)
        return true;
    return type != QtDebugMsg && type != QtInfoMsg;
}

// Caller holds g_mutex.
void appendLine(const QByteArray &line)
{
    if (g_path.isEmpty())
        return;
    const QFileInfo info(g_path);
    bool fresh = !info.exists();
    // With a limit of 1000, a file of 950 bytes and a line of 60 is renamed first. An empty file
    // takes even a line longer than the limit.
    if (!fresh && info.size() > 0 && info.size() + line.size() > g_maxSize) {
        const QString old = g_path + QStringLiteral(".1");
        // QFile::rename does not overwrite, so the older file has to go first.
        QFile::remove(old);
        fresh = QFile::rename(g_path, old);
    }
    QFile f(g_path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // The log names the firm's statements: its owner's alone, also when
        // an older version left it readable by others.
        if (fresh || !g_madePrivate) {
            makeOwnerOnly(g_path);
            g_madePrivate = true;
        }
        f.write(line);
    }
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while writing (by the file system) is not written again.
    if (!t_writing && isLogged(type, context)) {
        t_writing = true;
        QString text = message;
        // Continuation lines are indented, so only a new entry starts with a time.
        text.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
        const QString line = QStringLiteral("%1 %2 %3: %4\n")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                      QLatin1String(levelName(type)),
                                      QLatin1String(context.category ? context.category : "default"), text);
        {
            QMutexLocker lock(&g_mutex);
            appendLine(line.toUtf8());
        }
        t_writing = false;
    }
    QtMessageHandler previous;
    {
        QMutexLocker lock(&g_mutex);
        // Copied under the lock but called outside it: g_mutex is not recursive, and a previous
        // handler that logs would deadlock.
        previous = g_previous;
    }
    if (previous)
        previous(type, context, message);
}
}  // namespace

void installLogFile(const QString &folder, qint64 maxSize)
{
    QMutexLocker lock(&g_mutex);
    g_path = QDir(folder).absoluteFilePath(kFileName);
    g_madePrivate = false;
    g_maxSize = maxSize > 0 ? maxSize : kDefaultMaxSize;
    // A second install changes only path and limit. Hooking again would return handler itself as
    // the previous one, and it would call itself without end.
    if (!g_installed) {
        g_installed = true;
        lock.unlock();
        QtMessageHandler previous = qInstallMessageHandler(handler);
        lock.relock();
        g_previous = previous;
    }
}

void removeLogFile()
{
    QMutexLocker lock(&g_mutex);
    if (!g_installed)
        return;
    g_installed = false;
    // A thread still inside handler finds the empty path in appendLine and writes nothing.
    g_path.clear();
    const QtMessageHandler previous = g_previous;
    g_previous = nullptr;
    lock.unlock();
    qInstallMessageHandler(previous);
}

QString logFilePath()
{
    QMutexLocker lock(&g_mutex);
    return g_path;
}

void failure(const std::exception &e)
{
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e))
        dbError(*dbe);
    else
        qCWarning(lcApp).noquote() << QString::fromUtf8(e.what());
}

}  // namespace kelvo::log
