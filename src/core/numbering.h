#pragma once
// Document numbers and the period lock.

#include <QDate>
#include <QString>

#include <functional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

class QueuedWrites;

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
// What every number of prefix's series for the period of date begins with
// ("XC240315" numbered per day, "CR2403" per month).
QString DocumentNumberHead(const QString &prefix, const QDate &date, int appType);

// The same drawn by the server in the round trip that sends `rows` (on
// PostgreSQL; on SQLite at once), so that the series is held from there to
// the commit: returns what the rows queued after it bind for the number
// (rows.valueOf() gives the number once rows.send() has returned). When no
// number can be drawn, `none` throws the caller's refusal: on SQLite at
// once, on PostgreSQL from rows.send(), before anything else it checks.
QString QueueDocumentNumber(QueuedWrites &rows, const QString &prefix, const QString &title, const QDate &date,
                            int appType, const std::function<void()> &none);

// Brings every number series level with the documents the database holds
// (after a restore): the next number of a series follows the highest one
// stored. Inside the caller's transaction.
void LevelNumberSeries(db::Database &db);

// True when the month of date is open for audits in LockTable; a year
// without a row is locked.
bool IsMonthOpen(db::Database &db, const QDate &date);

}  // namespace kelvo
