#pragma once
// The program's log: messages of the "kelvo.*" logging categories (and Qt's
// own warnings) go to "kelvojxc.log" beside the settings file. The file is
// renamed to "kelvojxc.log.1" (replacing the older one) when a line would
// take it past its size limit, so the two files never hold much more than
// twice the limit.

#include "db/database.h"

#include <QLoggingCategory>
#include <QString>

namespace kelvo::log {

// Failures of database statements: the reason and the statement, never the
// values bound to it (they may be passwords or other private data).
Q_DECLARE_LOGGING_CATEGORY(lcDb)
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

// A database's reason without the server's quote of the statement around
// the failing spot (PostgreSQL's "LINE n: …" and the caret line below it).
QString withoutStatementQuote(const QString &reason);

// Writes a failed statement to lcDb. Text values bound to the statement are
// blanked out of the reason, since some servers quote the offending value.
void dbError(const QString &reason, const QString &sql, const db::Params &params = {});
// A DbError caught and reported: logged unless it is the failure this
// thread logged last where it was thrown.
void dbError(const db::DbError &e);
// Any caught failure: a DbError as above, anything else to lcApp.
void failure(const std::exception &e);

}  // namespace kelvo::log
