#pragma once
// The shared connection of the running program (the data module's
// connection). Screens reach the database through appDb().

#include "db/database.h"

namespace kelvo {

db::Database &appDb();
bool hasAppDb();
// Takes ownership; replaces (and closes) any earlier connection.
void setAppDb(std::unique_ptr<db::Database> db);
// Closes the shared connection.
void closeAppDb();

}  // namespace kelvo
