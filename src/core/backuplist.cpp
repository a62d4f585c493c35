/*
 * Each function runs one statement on BackupTable as the body of writeWithRight, for the right of
 * the connection's acting user.
 */
#include "core/backuplist.h"

#include "core/rightcheck.h"
#include "db/database.h"

namespace kelvo {

void recordBackup(db::Database &db, const QString &file)
{
    writeWithRight(db, db.actingUser(), QStringLiteral("FrmBackupRestore"), Command::Edit, [&] {
        db.exec(QStringLiteral("INSERT INTO BackupTable (UserNo, BackupFileName, BackupDate) VALUES (:u, :f, :d)"),
                {{QStringLiteral("u"), db.actingUser()}, {QStringLiteral("f"), file}, {QStringLiteral("d"), db.serverDateTime()}});
    });
}

// Finds the row by acting user and file name, the two values recordBackup stored, so it must run
// under the same user.
void unrecordBackup(db::Database &db, const QString &file)
{
    writeWithRight(db, db.actingUser(), QStringLiteral("FrmBackupRestore"), Command::Edit, [&] {
        db.exec(QStringLiteral("DELETE FROM BackupTable WHERE UserNo = :u AND BackupFileName = :f"),
                {{QStringLiteral("u"), db.actingUser()}, {QStringLiteral("f"), file}});
    });
}

// userNo is the owner of the row and may differ from the acting user, whose right is checked.
void deleteBackupRow(db::Database &db, const QString &userNo, const QString &file)
{
    writeWithRight(db, db.actingUser(), QStringLiteral("FrmBackupRestore"), Command::Delete, [&] {
        db.exec(QStringLiteral("DELETE FROM BackupTable WHERE UserNo = :u AND BackupFileName = :f"),
                {{QStringLiteral("u"), userNo}, {QStringLiteral("f"), file}});
    });
}

}  // namespace kelvo
