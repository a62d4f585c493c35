#pragma once
// Document numbers and the period lock.

#include <QDate>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// Draws the next number for prefix and the period of date inside the
// caller's transaction (that prefix's series of the period stays held
// until it ends, other prefixes and periods draw meanwhile, and a rollback
// returns the serial). appType 2 numbers per day with three
// digits ("XC240315001"), anything else per month with five
// ("CR240300042"). Returns the empty text when no number can be drawn:
// an error, or a period whose serials are used up.
QString NextDocumentNumber(db::Database &db, const QString &prefix, const QString &title, const QDate &date,
                           int appType);
// The same with the company option AppType as stored now.
QString NextDocumentNumber(db::Database &db, const QString &prefix, const QString &title, const QDate &date);

// True when the month of date is open for audits in LockTable; a year
// without a row is locked.
bool IsMonthOpen(db::Database &db, const QDate &date);

}  // namespace kelvo
