#pragma once
// Server administration for the set-up dialog and the start-up: what stands
// in the way of a connection, and making and removing a database on a
// PostgreSQL server through a maintenance connection (normally to the
// server's "postgres" database).

#include "db/database.h"

#include <QString>

namespace kelvo::db {

// Collation and character classes of every database the program makes:
// text sorts by code point, as SQLite's default comparison does, whatever
// locale the server was set up with.
inline constexpr const char *kServerCollation = "C";
inline constexpr const char *kServerCtype = "C.UTF-8";

// What stands in the way of using a database with some settings.
enum class ConnectProblem {
    None,                // it opens and holds this program's schema
    NoServer,            // no server answers at that host and port
    ServerNotReady,      // a server answers but takes no connections now (starting, stopping)
    LoginRefused,        // the server refuses the user with that password
    NoDatabase,          // no such database (or file), or the user may not use it
    NotProgramDatabase,  // it opens but holds no schema of this program
    NoTableRight,        // it holds the program's tables, but the user may not read them
    LoginRights,         // the login has a right an owner of the database's code lacks (Database::checkLoginRights)
};

// Finds the problem of the settings (relative SQLite paths from baseDir)
// from what the engine does, not from its words, which may be in any
// language: whether a server answers at all (libpq's ping needs no login),
// whether the user and password open the server's maintenance database,
// whether the database itself opens and holds a schema version.
// refusal: the refusal's words when the login is refused for its rights.
ConnectProblem checkConnection(const ConnectionSettings &settings, const QString &baseDir = {},
                               QString *refusal = nullptr);
// The server part alone: None when the user and password open the
// server's maintenance database.
ConnectProblem checkServerLogin(const QString &host, int port, const QString &user, const QString &password);

// True when the server holds a database of that name (exact spelling).
bool serverDatabaseExists(Database &maint, const QString &name);

// Creates an empty UTF-8 database from template0 with the program's fixed
// collation (kServerCollation) and character classes (kServerCtype, or
// "C" on a server that lacks that locale). Throws DbError; on the embedded
// engine it refuses.
void createServerDatabase(Database &maint, const QString &name);

// Drops the database, closing other sessions on it (the server's
// autovacuum workers too, for a login that is no superuser). Throws
// DbError.
void dropServerDatabase(Database &maint, const QString &name);

// What a database the server's administrator made for the user is like,
// to be filled with this program's schema by a user who may not create
// databases himself.
enum class EmptyDatabase {
    Fillable,     // no table, view, sequence or function in its schema; the user may create there; UTF-8
    NotEmpty,     // something stands in its schema already
    NoRight,      // the user may not create tables in its schema
    NotUtf8,      // its encoding is not UTF-8
};
EmptyDatabase emptyDatabaseState(Database &db);
// Takes away, after a fill that failed, what the user made in the schema
// of a database that was empty (tables, views, sequences, functions), so
// that the fill can be tried again. Throws DbError.
void clearFilledSchema(Database &db);
// The statement the server's administrator runs to make a database for a
// user (owned by him, as the program makes its own).
QString createForUserStatement(const QString &name, const QString &user);

}  // namespace kelvo::db
