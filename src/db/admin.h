#pragma once
// Server administration that only the set-up dialog needs: making and
// removing a database on a PostgreSQL server, through a maintenance
// connection (normally to the server's "postgres" database).

#include "db/database.h"

#include <QString>

namespace kelvo::db {

// Collation and character classes of every database the program makes:
// text sorts by code point, as SQLite's default comparison does, whatever
// locale the server was set up with.
inline constexpr const char *kServerCollation = "C";
inline constexpr const char *kServerCtype = "C.UTF-8";

// True when the server holds a database of that name (exact spelling).
bool serverDatabaseExists(Database &maint, const QString &name);

// Creates an empty UTF-8 database from template0 with the program's fixed
// collation (kServerCollation) and character classes (kServerCtype, or
// "C" on a server that lacks that locale). Throws DbError; on the embedded
// engine it refuses.
void createServerDatabase(Database &maint, const QString &name);

// Drops the database, closing other sessions on it. Throws DbError.
void dropServerDatabase(Database &maint, const QString &name);

}  // namespace kelvo::db
