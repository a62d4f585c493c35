#pragma once
// What the files of the backup and the restore share (db/backup.h is what
// the rest of the program sees): the reading of a backup file, how far a
// work has come, the firm's words for objects and values, the rebuild of
// the program's database from its steps, and the parts of each engine.
//   backupwork.cpp    files, progress, words, values, the rebuild
//   backupsqlite.cpp  the embedded file's backup and restore
//   backuppg.cpp      the server's tools and its backup
//   restorepg.cpp     an archive's rows read, checked and loaded; the
//                     server's restore
//   restoreplace.cpp  the rebuilt objects put in the place of the live ones
//   backup.cpp        the entry points, leftovers, other sessions

#include "db/backup.h"
#include "db/database.h"

#include <QByteArrayView>
#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>

class QRegularExpression;

namespace kelvo::db::backup::work {

// ---------------------------------------------------------------- files

enum class FileKind { Sqlite, PgArchive, Unknown };

// What the first bytes of the file say it is.
FileKind kindOfFile(const QString &file);
BackupFailure failureOfErrno(int code);
// Throws unless version is one this program can open.
void checkVersion(const QVariant &version);
// Throws unless every table of the program is among tables (lower case).
void checkTables(const QSet<QString> &tables);
// Removes what SQLite may leave beside a database file.
void removeSqliteSideFiles(const QString &file);

// A private folder of the restore's own in the temporary folder; it goes,
// with what it holds, when the restore ends.
class RestoreFolder {
public:
    RestoreFolder();
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------- progress

// Why 取消 can no longer stop a restore once its rows replace the live ones.
inline const QString kLastStepWhy = QStringLiteral("正在以备份的资料替换数据库，已不能取消");

// How far a restore has come, told to its caller now and then; the caller
// stops it (取消) by answering false. One restore at a time, on the
// caller's thread.
struct Ticker {
    const std::function<bool(qint64, qint64)> *report = nullptr;
    qint64 done = 0;
    qint64 total = 0;
    bool cancelled = false;
    // False once the caller asked to stop, or the user stopped the work
    // (取消 in any of its windows).
    bool goesOn();
    void tick(qint64 add = 0);
};
// The running work's, or none.
inline Ticker *g_ticker = nullptr;

void tick(qint64 add = 0);
// A step of a backup or restore has been reached: the caller hears of it
// (and may stop the work there), and so does a test's hook.
void step(const QString &name, Database &db);
// The step past the point of no return: shown (取消 disabled, with why),
// never stopped.
void lastStep(const QString &name, Database &db);
void setTotal(qint64 total);
bool restoreCancelled();
// How far a backup has come (done of total): false once it is to stop.
bool backupGoesOn(qint64 done, qint64 total);
std::function<void(const QString &, Database &)> &stepHook();
std::function<void()> &restoreGate();

// ---------------------------------------------------------------- words

QString quotedName(const QString &name);
[[noreturn]] void throwInconsistent(const QString &why);
// The step that creates each table of the program (lower case).
const QHash<QString, int> &tableSteps();
// The program's tables, views, sequences, functions and aggregates as its
// steps and view scripts spell them, by their lower-case names.
const QHash<QString, QString> &programSpellings();
// Every word of the program's steps as they first spell it, by its lower
// case.
const QHash<QString, QString> &programWords();
// A value found where the program never stores one, named by its table
// and column as the program spells them.
[[noreturn]] void throwBadValue(const QString &why, const QString &table, const QString &column,
                                const QString &row = {});
QString relationWords(const QString &schemaName, const QString &name);
QString objectWords(const QString &type, const QStringList &names, const QStringList &args);
// The objects of a statement's rows, in the firm's words: each row gives
// (type, JSON array of names, JSON array of arguments).
QStringList objectsInWords(QSqlQuery &q);
// What a backup or restore is doing now, in the user's words.
QString &doingNow();
void doing(const QString &what);
// Who refused, in the firm's words.
QString refusedBy(Database &db, const DbError &e);

// ---------------------------------------------------------------- values

// True when bytes are UTF-8 as the program writes it.
bool isCleanText(QByteArrayView bytes);
// The amounts of every table (lower case), as the steps make them exact
// numbers on the server.
const QHash<QString, QSet<QString>> &moneyColumns();
// A ledger row's stock amounts, which lie within the bound of amounts.
bool isLedgerStockAmount(const QString &table, const QString &column);
QString stockAmountBeyondText();
// A row named by its key, as the firm reads it.
QString rowWords(const QStringList &columns, const QStringList &values, qint64 place);

// ---------------------------------------------------------------- rebuild

// Where the rows of the backup's tables come from.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The backup's tables, lower case.
    virtual QSet<QString> tables() = 0;
    // The columns of the scratch database's table (as Database::columns
    // gives them), read before its rows are copied.
    virtual QStringList columnsOf(Database &scratch, const QString &table) { return scratch.columns(table); }
    // Copies the rows of the backup's table into the scratch database's
    // empty table of that name, whose columns are given; a backup whose
    // table has other columns is refused (Inconsistent).
    virtual void copy(Database &scratch, const QString &table, const QStringList &columns) = 0;
    // After every table: counters that give the next key.
    virtual void finish(Database &scratch) = 0;
    // After the copy's transaction.
    virtual void close(Database &) {}
};

void checkSameColumns(const QString &table, const QStringList &columns, const QSet<QString> &found);
// Makes the program's database of the backup's version in scratch (empty),
// fills it with the backup's rows and brings it to this program's version.
void rebuildInto(Database &scratch, int version, RowSource &source);

// ---------------------------------------------------------------- SQLite

void sqliteBackup(Database &db, const QString &file);
void sqliteRestore(Database &db, const QString &file, const std::function<void(Database &)> &settle);

// ---------------------------------------------------------------- PostgreSQL

// The program's private folder in the temporary folder (0700, the user's
// own); the tools' password files live there while their tool runs.
QString privateFolder();
// The name of a tool's password file: "pgpass-" + the process + a random part.
const QRegularExpression &passwordFileName();

// A tool run against the connection's database: the connection string is
// one argument, the password (when the connection has one) a private
// password file that goes when the run ends.
class PgTool {
public:
    explicit PgTool(Database &db);
    QString conninfo() const { return m_conninfo; }
    // Runs the tool to its end (with options, when given, as PGOPTIONS);
    // returns its standard output, throws with its error output when it
    // fails.
    QByteArray run(const QString &tool, const QStringList &args, const QString &options = {});

private:
    QString m_conninfo;
    QProcessEnvironment m_env;
    QString m_password;
};

void pgBackup(Database &db, const QString &file);
// Runs pg_restore on the archive; a failure means a damaged or cut-off
// archive.
QByteArray pgRestoreRun(PgTool &tool, const QStringList &args);
void pgRestore(Database &db, const QString &file, const std::function<void(Database &)> &settle);

// The advisory lock a running restore holds from its check for other
// sessions to its end (a login looks for it; it goes with the restore's
// transaction, also when the program dies).
constexpr int kRestoreLockClass = 1263813711;
constexpr int kRestoreLockId = 1;

// An object a restore puts in place: a relation that is not part of
// another (table, view, sequence of its own) or a routine, none of an
// extension's.
struct PlacedObject {
    QString kind;       // as ALTER names it
    QString grantKind;  // as GRANT names it
    QString ref;        // how a statement names it at the time it was read
    QString owner;      // the owner's role, quoted
    QString acl;        // the rights, written out (the default ones too)
    bool ours = false;  // its owner is the current user or one of its roles
    qint64 oid = 0;     // its number in the catalog
};

// The placed objects of a schema, by name (routines: with their arguments).
QHash<QString, PlacedObject> placedObjects(Database &db, const QString &schema);
// No other session may log in or write to the program's tables until the
// restore ends.
void shutOthersOut(Database &db);
// Puts the program's objects made in scratch in the place of those of the
// schema public, by way of the schema old.
void putInPlace(Database &db, const QString &scratch, const QString &old, const QHash<QString, PlacedObject> &before);
// What of the firm's would refuse the restore at the swap, looked for
// before any row is loaded.
void refuseEarly(Database &db, const QHash<QString, PlacedObject> &live, const QString &aside);
// The two ways refuseEarly looks, in the firm's words, unsorted: the
// catalog read (empty with nothing left to ask: whether the trial move
// would go through at all) and the trial move of the program's live
// objects into the schema aside (made and taken back here).
QStringList blockersFromCatalog(Database &db, const QHash<QString, PlacedObject> &live, bool *moveWouldGo = nullptr);
QStringList blockersMovedAside(Database &db, const QHash<QString, PlacedObject> &live, const QString &aside);

}  // namespace kelvo::db::backup::work
