#pragma once
// The statement log of the database layer: failures of database statements
// go to the "kelvo.db" logging category, with the reason and the statement,
// never the values bound to it (they may be passwords or other private
// data). The program's log file writes the category out with the others.

#include "db/database.h"

#include <QLoggingCategory>
#include <QString>

namespace kelvo::log {

Q_DECLARE_LOGGING_CATEGORY(lcDb)

// A database's reason without the server's quote of the statement around
// the failing spot (PostgreSQL's "LINE n: …" and the caret line below it).
QString withoutStatementQuote(const QString &reason);

// Writes a failed statement to lcDb. Text values bound to the statement are
// blanked out of the reason, since some servers quote the offending value.
void dbError(const QString &reason, const QString &sql, const db::Params &params = {});
// A DbError caught and reported: logged unless it is the failure this
// thread logged last where it was thrown.
void dbError(const db::DbError &e);
// A refusal of the database layer itself (a write without a right check, a
// statement only the layer sends): logged with its code and why, so that a
// catch site that reports the error again does not log it twice.
void dbRefusal(const db::DbError &e, const QString &why);

}  // namespace kelvo::log
