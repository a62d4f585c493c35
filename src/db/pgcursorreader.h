#pragma once
// A SELECT of PostgreSQL read through a cursor of the server, a slice of
// rows at a time (see pgcursorreader.cpp): the database layer's own.
#include "db/database.h"

#include <memory>

namespace kelvo::db {

class RowReader;

// background: the statement is sent and the reader returned at once, its
// first slice read as the caller asks for rows; otherwise the first slice
// is there on return (waited for as any statement, with the wait window).
std::unique_ptr<RowReader> openPgCursor(Database &db, const QString &sql, const Params &params, int sliceRows,
                                        bool background = false);

}  // namespace kelvo::db
