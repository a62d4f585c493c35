#pragma once
// Backing the program's database up into a file and restoring it from one.
//
// - SQLite: the online backup API copies the open database page by page
//   into a new SQLite file.
// - PostgreSQL: pg_dump writes a custom-format archive (-Fc). The tools are
//   started with argument lists, no shell, file names absolute; the
//   connection's password reaches a tool that connects only through a
//   password file of its own (PGPASSFILE) in the program's private folder
//   (the user's own, 0700, in the temporary folder), which goes when the
//   tool ends; never on a command line or in the environment.
//
// A restore brings back the firm's rows and nothing else: the database is
// made anew from this program's own schema steps up to the backup's
// version in a scratch place (SQLite: a private file; PostgreSQL: a schema
// of its own, in the restore's one transaction), filled column by column
// with the rows of the program's tables read from the backup, and brought
// to this program's version by the later steps, as an upgrade would. No
// trigger, view, function, schema or statement of the backup runs or comes
// back: on PostgreSQL only the data entries of the program's tables are
// read from the archive (their COPY block's column list and data lines,
// parsed here and loaded as bound values). A backup whose version rows
// disagree with its tables is refused. Only a rebuilt database that is
// whole and at this program's version replaces the live one, in one step
// (SQLite: copied over it through the connection in one transaction;
// PostgreSQL: its objects put in the place of the program's objects of the
// schema public in the same transaction), so that any failure leaves the
// live database as it was. On PostgreSQL only the program's objects (those
// its schema steps make) are replaced: every other object of the schema
// public is the firm's and stays with its rows, whoever owns it; what the
// firm added to the program's tables (rights on tables and single columns,
// row-level security and its policies, triggers, indexes, constraints,
// defaults, its sequences owned by their columns, their places in its
// publications, statistics objects, comments) and their owners are put
// back on the rebuilt ones; anything else of the firm's built on them (a
// view, a key of another table, a column or rule of its own) refuses the
// restore, named in the firm's words before the archive is read, the
// database unchanged. On SQLite the firm's own tables (with their rows),
// views, triggers and indexes in the file are carried into the rebuilt
// one. A database at a later schema step than this program knows is
// refused as it is.
// A copy of a live SQLite file is read together with the log (-wal) beside
// it, or refused when that log is damaged. A restore is refused while
// other sessions use a PostgreSQL database.
//
// A backup is written under a temporary name in the target folder, readable
// by its owner only, and renamed when it is whole: a failed backup leaves
// nothing behind and never replaces a file of the same name.
//
// Every function throws DbError on failure. Failures the user can act on
// are a BackupError with a reason; its message keeps the engine's or the
// tool's own words, for the log. A step of a backup or restore that the
// server refuses (a right the login lacks, a rule of the firm's own such
// as an event trigger) is a BackupError ServerRefused that says what the
// work was doing and who refused it, in the user's words.
//
// A value a restore reads from a backup is compared exactly with what its
// column holds (an amount with what money holds, as a decimal, whether the
// backup keeps a REAL, an integer or a text; a whole number with its
// column's size); a refusal names the table, the column and the row by
// its key.

#include "db/database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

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
// The same sessions, with what tells who works on each.
struct OtherSession {
    QString workstation;  // another workstation of this program: "user@computer" (Database::applicationName)
    QString program;      // any other program: its application_name (may be empty)
    QString serverUser;   // the server's user of the session
    QString address;      // the client's address (empty: the server's own machine)
};
QList<OtherSession> otherSessionList(Database &db);
// True while another session restores the PostgreSQL database (its
// connection is open but it must not log in or write); false on SQLite.
bool restoreRunning(Database &db);
// For tests: called by a PostgreSQL restore once the rebuilt rows are in
// and other sessions are shut out, before the rows take the place of the
// live ones (empty: none).
void setRestoreGate(std::function<void()> gate);

// For tests: called at the named steps of a backup ("begin", "written")
// and of a restore ("begin", "read", "locked" (PostgreSQL), "rows",
// "placed", and "commit" past its point of no return), on the work's
// connection, after the caller was told of the step (empty: none).
void setStepHook(std::function<void(const QString &step, Database &db)> hook);

// Thrown by restoreDatabase when other sessions use the database.
class OtherSessionsError : public DbError {
public:
    explicit OtherSessionsError(const QList<OtherSession> &list);
    int sessions() const { return static_cast<int>(m_list.size()); }
    QList<OtherSession> list() const { return m_list; }

private:
    QList<OtherSession> m_list;
};

// What was wrong with a backup file, or why a backup could not be written.
enum class BackupFailure {
    Other,
    Missing,         // the file does not exist
    Exists,          // a file of the backup's name exists already
    Damaged,         // damaged or cut off
    Foreign,         // no backup of this program's database
    Newer,           // made by a newer version of the program
    SqliteBackup,    // a backup of the embedded database (SQLite) given to a server
    ServerBackup,    // a backup of a server database (PostgreSQL) given to SQLite
    DiskFull,        // no room left on the disk
    NoPermission,    // the folder or file may not be written (or read)
    NoFolder,        // the backup's folder does not exist (or is no folder)
    Inconsistent,    // its version rows disagree with its tables, or it cannot be brought to this version
    LogDamaged,      // the log (-wal) beside an SQLite file is damaged
    Cancelled,       // the user stopped it (取消 in its wait window)
    Dependents,      // objects of the firm's own (a view, a key of another table) depend on the program's tables (they are named)
    BadValue,        // a row holds a value the program would never store (its table, column and row are named)
    LiveNewer,       // the database is at a later schema step than this program knows (both are given)
    FirmRule,        // the backup's rows break a rule the firm put on the program's tables (it is named)
    RowSecurity,     // row-level security keeps rows of the program's tables from the backup (the tables are named)
    ServerRefused,   // the server refused a step of the work: what the work was doing and who refused are given
};

class BackupError : public DbError {
public:
    BackupError(BackupFailure reason, const QString &message);
    // BadValue: where the value was found.
    BackupError(BackupFailure reason, const QString &message, const QString &table, const QString &column);
    // Dependents, FirmRule, RowSecurity: the objects, in the words the
    // firm knows them by (the tables and columns as the program and the
    // firm spell them).
    BackupError(BackupFailure reason, const QString &message, const QStringList &objects);
    // LiveNewer, Newer: the database's (the file's) step and the last one
    // this program knows.
    BackupError(BackupFailure reason, const QString &message, int found, int known);
    int found() const { return m_found; }
    int known() const { return m_known; }
    BackupFailure reason() const { return m_reason; }
    QString table() const { return m_table; }
    QString column() const { return m_column; }
    // BadValue: the row, by its key as the firm reads it ("AccountName=现金").
    QString row() const { return m_row; }
    void setRow(const QString &row) { m_row = row; }
    QStringList objects() const { return m_objects; }
    // ServerRefused: what the work was doing ("正在…"), and who refused
    // it, in the user's words; message() keeps the server's own line.
    QString doing() const { return m_doing; }
    QString refusedBy() const { return m_refusedBy; }
    void setRefusal(const QString &doing, const QString &refusedBy)
    {
        m_doing = doing;
        m_refusedBy = refusedBy;
    }

private:
    BackupFailure m_reason;
    QString m_table;
    QString m_column;
    QString m_row;
    QString m_doing;
    QString m_refusedBy;
    QStringList m_objects;
    int m_found = 0;
    int m_known = 0;
};

// Removes what a backup or restore of a process that is gone left behind
// (the tools' password files in the private folder, and any an older
// version left in the temporary folder; the restore's scratch folders in
// the temporary folder, a backup's
// unfinished ".part" file in backupFolder, when given, and the journal,
// log and shared-memory files SQLite keeps beside it). Backups and
// restores call it as they begin; the program at its start.
void removeLeftovers(const QString &backupFolder = {});

// Writes a copy of the whole database into file (which must not exist yet),
// mode 0600. A failure (BackupError: Exists, DiskFull, NoPermission,
// NoFolder, RowSecurity with the program's tables whose rows row-level
// security keeps from the login, Other) leaves no file behind.
// progress, when given, is told how far it has come now and then (also
// while the server's tool runs); answering false stops it (BackupError
// Cancelled), no file written; so does 取消 of the calling thread's
// CancellableWork.
void backupDatabase(Database &db, const QString &file, const std::function<bool(qint64, qint64)> &progress = {});

// Replaces the database by the firm's rows of the backup in file, in this
// program's schema at its version (see above). Refused inside a
// transaction and, on PostgreSQL, while other sessions are connected
// (OtherSessionsError), and when the database is at a later schema step
// than this program (LiveNewer). A file that is missing, damaged or cut
// off, no backup of this program, made by a newer version, a backup of the other
// engine, one whose version rows disagree with its tables or an SQLite
// copy with a damaged log beside it is refused (BackupError with that
// reason), and so are rows that break a constraint the firm put on the
// program's tables (FirmRule); the database stays exactly as it was. The schema caches of
// the connection are dropped.
// settle, when given, runs on the rebuilt database (inside the transaction
// that fills it, before it replaces the live one): what the layers above
// bring level with the restored rows (the number series).
// progress, when given, is told how far the restore has come (done of
// total, in steps of its own) now and then, also while the server's tools
// run; answering false stops it (BackupError Cancelled), the database
// unchanged. 取消 of the calling thread's CancellableWork stops it too, at
// its next step or in the wait of any of its statements, until the rebuilt
// database takes the live one's place: from then on the work cannot be
// stopped (it says why, for the windows).
void restoreDatabase(Database &db, const QString &file, const std::function<void(Database &)> &settle = {},
                     const std::function<bool(qint64, qint64)> &progress = {});

}  // namespace kelvo::db::backup
