#pragma once
// The program's log: messages of the "kelvo.*" logging categories (and Qt's
// own warnings) go to "kelvojxc.log" beside the settings file. The file is
// renamed to "kelvojxc.log.1" (replacing the older one) when a line would
// take it past its size limit, so the two files never hold much more than
// twice the limit. The database layer's statement log (db/dblog.h) is
// one of the categories written.

#include "db/dblog.h"

#include <QLoggingCategory>
#include <QString>

namespace kelvo::log {

// Other failures the program handles quietly (it goes on without them).
Q_DECLARE_LOGGING_CATEGORY(lcApp)

inline constexpr qint64 kDefaultMaxSize = 1024 * 1024;

// Sends messages to the log file in `folder` from now on (and on to the
// handler that was installed before). Installing again moves the file.
void installLogFile(const QString &folder, qint64 maxSize = kDefaultMaxSize);
// Puts the previous handler back.
void removeLogFile();
// The file written now; empty when none is installed.
QString logFilePath();

// Any caught failure: a DbError as dbError(const db::DbError &) logs it,
// anything else to lcApp.
void failure(const std::exception &e);

}  // namespace kelvo::log
