#pragma once
// The rule of the login's rights on a PostgreSQL database (see
// Database::checkLoginRights).

#include "db/database.h"

#include <QList>
#include <QString>

#include <array>

namespace kelvo::db {

// The one statement that reads the rule from the server's catalog: a row
// (owner, kind, name) for each right the session's login has more than
// an owner of the database's code, kind "a" for an attribute (SUPERUSER,
// CREATEROLE, BYPASSRLS, REPLICATION), "r" for a role the login is a
// member of and the owner is not. No row: the login may work there.
QString loginRightsSql();
// Those rows, by owner (sorted, each list sorted).
QList<DbError::LoginExcess> loginExcessFromRows(const QList<std::array<QString, 3>> &rows);

}  // namespace kelvo::db
