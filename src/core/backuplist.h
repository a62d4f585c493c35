#pragma once
// The list of backups made (BackupTable): one row per user and backup file.
// Its writes read the right of the backup screen (FrmBackupRestore) in the
// transaction that writes: a backup's row needs Edit (the screen's backup
// command), a row taken off the list Delete.

#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// Lists the backup file for the user working on the connection, dated now
// (the server's time).
void recordBackup(db::Database &db, const QString &file);
// Takes the row recordBackup wrote off the list again (a backup that
// failed).
void unrecordBackup(db::Database &db, const QString &file);
// Takes the row of the user and file off the list.
void deleteBackupRow(db::Database &db, const QString &userNo, const QString &file);

}  // namespace kelvo
