#pragma once
// Backing the program's database up into a file and restoring it from one.
//
// - SQLite: the online backup API copies the open database page by page
//   into a new SQLite file; a restore copies such a file back over the
//   open database through the same connection. Other connections to the
//   file see the restored content at their next read.
// - PostgreSQL: pg_dump writes a custom-format archive (-Fc). A restore
//   pipes pg_restore's statements into psql, which runs them in one
//   transaction after emptying the schema: the database becomes what the
//   archive holds (objects made after the backup go too), and a failure
//   leaves it as it was. The tools are started with argument lists, no
//   shell; the connection's password reaches them only through a password
//   file of their own (PGPASSFILE), never on a command line or in the
//   environment. A restore is refused while other sessions use the
//   database.
//
// Every function throws DbError on failure, with the engine's or the tool's
// own words.

#include "db/database.h"

#include <QDateTime>
#include <QString>

namespace kelvo::db::backup {

// The name of a backup made at that moment: "Bck" + yyyyMMddHHmmss + ".bak"
// inside the folder (one separator between them, whether or not the folder
// ends with one).
QString backupFileName(const QString &folder, const QDateTime &when = QDateTime::currentDateTime());

// True when path names a file inside folder or one of its subfolders, after
// "." and ".." are resolved and, where they exist, symbolic links followed.
bool isInsideFolder(const QString &path, const QString &folder);

// Sessions of other programs (other workstations) on the same database:
// this program's own connections, which carry Database::sessionName(), are
// not counted (always 0 on SQLite, whose other connections need not end for
// a restore).
int otherSessions(Database &db);

// Thrown by restoreDatabase when other sessions use the database.
class OtherSessionsError : public DbError {
public:
    explicit OtherSessionsError(int sessions);
    int sessions() const { return m_sessions; }

private:
    int m_sessions;
};

// Writes a copy of the whole database into file (which must not exist yet).
void backupDatabase(Database &db, const QString &file);

// Replaces the database's content by the backup in file. Refused inside a
// transaction and, on PostgreSQL, while other sessions are connected
// (OtherSessionsError). A file that is no backup of this program is refused
// before anything changes. The schema caches of the connection are dropped.
void restoreDatabase(Database &db, const QString &file);

}  // namespace kelvo::db::backup
