#pragma once
// The rule of the login's rights on a PostgreSQL database (see
// Database::checkLoginRights).

#include "db/database.h"

#include <QList>
#include <QString>

#include <array>

namespace kelvo::db {

// The one statement that reads the rule from the server's catalog, for a
// server of that version (PQserverVersion): a row (owner, kind, name) for
// each right the session's login has more than an owner of the database's
// code, where a role that may place code where the program's statements
// run it (CREATE on the schema public or on the database, TRIGGER granted
// on a table of public, the ownership of public) counts as an owner of
// code (a table's owner that puts code on it is one anyway). Kinds: "a" an attribute of the login (SUPERUSER,
// CREATEROLE, BYPASSRLS, REPLICATION); "r" a role the login is a member of
// and the owner is not that carries a right of its own (a predefined role,
// or one with an attribute the owner lacks); "o" a role the login is a
// member of that owns objects here or of the whole server, where the owner
// is no member of it (what the login made itself, as a restore does, is
// its work's); "p" a privilege granted to a role of the login's that the
// server says the owner lacks, on an object none of those roles owns, as
// Rows of kind "g" name what makes a role other than the database's owner a
// placer of code ("PRIVILEGE|KIND|name", or, for a role that owns no code,
// "OWNER|SCHEMA|public|database owner"), for a placer the login has more
// than, and for PUBLIC always. No row: the login may work there.
QString loginRightsSql(int serverVersion);
// The same rule inside a transaction, before its COMMIT: fails (22P02, as
// isLoginRightsGuard) where the rule finds a row, so that the transaction
// is rolled back with whatever code another role placed meanwhile did in
// it.
QString loginRightsGuardSql(int serverVersion);
bool isLoginRightsGuard(const QString &sql);
// Those rows, by owner (sorted, each list sorted).
QList<DbError::LoginExcess> loginExcessFromRows(const QList<std::array<QString, 3>> &rows);

}  // namespace kelvo::db
