/*
 * Puts files in place so that the target path holds either its older content or the complete new
 * one. Both writers open a temporary file in the target's own folder, fill it, and pass it to one
 * shared rename step. Until that rename succeeds the temporary file object still owns its file and
 * removes it on an early return. System error numbers become a small set of failure kinds plus the
 * system's text, and a default error value means success.
 */
#include "base/privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kelvo {

namespace {

// A private temporary file beside path; QTemporaryFile makes it 0600.
bool openTempBeside(const QString &path, QTemporaryFile &t, FileWriteError &error)
{
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists()) {
        error = fileWriteErrorOf(ENOENT);
        return false;
    }
    // Beside the target because a rename cannot cross file systems. For /data/log.txt the template
    // is /data/.log.txt.XXXXXX, and Qt replaces the X part.
    t.setFileTemplate(fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + QStringLiteral(".XXXXXX")));
    // Cleared so that a failure that sets no errno falls back to EACCES, not to a stale number.
    errno = 0;
    if (!t.open()) {
        error = fileWriteErrorOf(errno ? errno : EACCES);
        return false;
    }
    return true;
}

FileWriteError renameOver(QTemporaryFile &t, const QString &path)
{
    if (::rename(QFile::encodeName(t.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fileWriteErrorOf(errno);
    t.setAutoRemove(false);
    return {};
}

}  // namespace

FileWriteError fileWriteErrorOf(int err)
{
    FileWriteError e;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: e.failure = FileWriteFailure::DiskFull; break;
    case EACCES:
    case EPERM:
    case EROFS: e.failure = FileWriteFailure::NoPermission; break;
    case ENOENT:
    case ENOTDIR: e.failure = FileWriteFailure::NoFolder; break;
    default: e.failure = FileWriteFailure::Other; break;
    }
    e.detail = QString::fromLocal8Bit(std::strerror(err));
    return e;
}

void makeOwnerOnly(const QString &path) { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); }

bool makePrivateFolder(const QString &path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    // The folders that are missing, the outermost first.
    QStringList missing;
    while (!QFileInfo(p).isDir()) {
        if (QFileInfo::exists(p))
            return false;  // a file stands where a folder should be
        missing.prepend(p);
        const QString parent = QFileInfo(p).absolutePath();
        // At the root the parent is the path itself; without this the climb would not end.
        if (parent == p)
            return false;
        p = parent;
    }
    for (const QString &folder : missing) {
        // A failed mkdir still counts when the folder is there by now, made by another process in
        // between.
        if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            return false;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return true;
}

FileWriteError writePrivateFile(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile t;
    FileWriteError error;
    if (!openTempBeside(path, t, error))
        return error;
    const int fd = t.handle();
    qint64 done = 0;
    // One write call may take fewer bytes than asked, so the loop goes on from what is done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fileWriteErrorOf(errno);
        }
        done += n;
    }
    // Before the rename, so that path never names content the disk has not taken.
    if (::fsync(fd) != 0)
        return fileWriteErrorOf(errno);
    t.close();
    return renameOver(t, path);
}

FileWriteError writePrivateFileVia(const QString &path, const std::function<QString(const QString &tempPath)> &write)
{
    QTemporaryFile t;
    FileWriteError error;
    if (!openTempBeside(path, t, error))
        return error;
    t.close();
    const QString why = write(t.fileName());
    if (!why.isEmpty()) {
        error.failure = FileWriteFailure::Other;
        error.detail = why;
        // The writer's own words may hide a full disk; look again.
        QFile probe(t.fileName());
        if (probe.open(QIODevice::Append)) {
            errno = 0;
            if (probe.write("x", 1) != 1 || !probe.flush())
                error = fileWriteErrorOf(errno ? errno : ENOSPC);
        }
        return error;
    }
    // The writer may have replaced the file or changed its mode, so the mode is set again before
    // the rename.
    makeOwnerOnly(t.fileName());
    return renameOver(t, path);
}

}  // namespace kelvo
