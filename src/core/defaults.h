#pragma once
// The rows a new or cleared database needs before anyone can work with it:
// the administrator with every right, the root categories, the first
// dictionary entries and movement types, and open periods.

#include "db/database.h"

#include <QDate>
#include <QStringList>

namespace kelvo {

// Tables whose rows describe the program itself (or the firm's options and
// report templates) and therefore survive a clearing of the database.
QStringList clearingSurvivors();

// Writes the default rows, in this order: the root department, the employee
// "Admin" (entry date = businessDate), the login "Admin" with an empty
// password (stored as a hash) and the thirteen rights, one rights row per
// ProgramTable form with every flag set, the root item and partner types,
// payment methods, invoice types, partner grades, the two movement types and
// the open periods (2011 to 2016 and the year of businessDate). The tables
// are expected to be empty. Throws db::DbError.
void writeDefaultRows(db::Database &db, const QDate &businessDate);

// Brings a new database to the latest schema and fills it: the company row
// and the cost-run row when missing (the first cost run then recomputes
// everything), then the default rows when no login exists yet.
void createDatabaseContents(db::Database &db, const QDate &today);

// Makes every month of a year open unless the year already has a row.
void ensureOpenYear(db::Database &db, int year);

// Every table of the database except clearingSurvivors(), as the database
// itself lists them.
QStringList clearableTables(db::Database &db);

// Empties every clearable table and writes the default rows, all in one
// transaction: on any failure nothing is changed and the error is rethrown.
void clearDatabase(db::Database &db, const QDate &businessDate);

}  // namespace kelvo
