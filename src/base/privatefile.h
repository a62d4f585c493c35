#pragma once
// Files that hold the firm's data (exports, backups, the log) are readable
// by their owner only, and writing one never destroys the older file of
// that name: the new one is written under a temporary name beside it and
// takes the name only when it is whole.

#include <QByteArray>
#include <QString>
#include <functional>

namespace kelvo {

// Why a file could not be written, as far as the system says.
enum class FileWriteFailure { None, DiskFull, NoPermission, NoFolder, Other };

struct FileWriteError {
    FileWriteFailure failure = FileWriteFailure::None;
    QString detail;  // the system's own words
    explicit operator bool() const { return failure != FileWriteFailure::None; }
};

// Why a file could not be read or written, from the system's error number
// (errno).
FileWriteError fileWriteErrorOf(int err);

// Owner read and write only (0600).
void makeOwnerOnly(const QString &path);

// Makes the folder (and its parents) when missing, the new ones readable
// by their owner only (0700). False when it cannot be made.
bool makePrivateFolder(const QString &path);

// Writes bytes to path through a private temporary file in the same folder,
// flushed to disk and renamed over path at the end. On failure nothing is
// left behind, an older file of that name is untouched, and the reason is
// returned.
FileWriteError writePrivateFile(const QString &path, const QByteArray &bytes);

// The same for a writer that needs a file name of its own (a library that
// opens the file itself): `write` gets the temporary file's name and
// returns an empty text on success, else its reason; the temporary file
// then takes path's place.
FileWriteError writePrivateFileVia(const QString &path, const std::function<QString(const QString &tempPath)> &write);

}  // namespace kelvo
