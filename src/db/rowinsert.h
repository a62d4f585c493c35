#pragma once
// Many rows into one table, the way the engine takes them fastest.

#include "db/database.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace kelvo::db {

// SQLite, where a statement costs no round trip: inserts the rows (each a
// list of values in the order of `columns`, a comma-separated list) into
// `table` by a statement of one row kept on the connection, run for each
// row in turn, and returns true. Other engines: returns false with nothing
// written, and the caller writes the rows by statements of many rows.
// Throws DbError.
bool insertRowsInProcess(Database &db, const QString &table, const QString &columns, const QList<QVariantList> &rows);

}  // namespace kelvo::db
