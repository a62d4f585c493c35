#pragma once
// The one database connection of a running program and the few things in
// which SQLite and PostgreSQL differ. Code outside src/db writes one SQL
// dialect (see dialect.h) and binds every value as a named parameter.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QThread;

namespace kelvo {
class WriteAuthority;
namespace test {
class SeedWrites;
}
}  // namespace kelvo

namespace kelvo::db {

class WalCheckpointer;
class SqliteStatements;

class Prepared;
struct StatementVerdict;
enum class Sending;
class RowReader;
class PgCursorReader;
class PgBinary;
class PgRows;
class PgPipeline;

enum class Engine { SQLite, PostgreSQL };

// Named parameters, as the statements write them: {{"A1", value}, ...}.
using Params = QList<QPair<QString, QVariant>>;

// What the driver says of a failure: the server's own text, else Qt's.
QString driverErrorText(const QSqlError &e);

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = {}, const QString &code = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_code(code) {}
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // The engine's error code (SQLSTATE on PostgreSQL), when it gave one.
    QString code() const { return m_code; }
    // A serialization failure or deadlock: the whole transaction may be
    // run again and is then likely to go through.
    bool isRetryable() const { return m_code == QLatin1String("40001") || m_code == QLatin1String("40P01"); }

    // The connection to the server broke (the server stopped or restarted,
    // the network went down): the statement did not run, and a transaction
    // that was open ended without being stored. The connection is opened
    // again before its next statement.
    // noAnswerMs: the connection was cut because the server gave no answer
    // for that long (see Database::setAnswerBound).
    static DbError connectionLost(const QString &sql = {}, bool outcomeUnknown = false, int noAnswerMs = 0);
    bool isConnectionLost() const { return m_code.startsWith(QLatin1String("08")); }
    // No room left on the database's disk (PostgreSQL's disk_full; SQLite's
    // full database, or a write the system refused for want of room).
    bool isDiskFull() const { return m_code == QLatin1String(kDiskFullCode) || m_code == QLatin1String("13"); }
    static constexpr const char *kDiskFullCode = "53100";
    // The connection broke while the server was storing the work (its
    // COMMIT, or a statement outside a transaction): whether it was stored
    // can only be seen by reading it again.
    bool isOutcomeUnknown() const { return m_outcomeUnknown; }
    // The user stopped the statement (取消 in the window of its wait): no
    // failure, nothing of the work was done.
    static DbError cancelled(const QString &sql = {});
    bool isCancelled() const { return m_cancelled; }
    static QString cancelledMessage();
    // Another workstation restored the database since this one last saw it:
    // the statement did not run; the windows show data of before the
    // restore.
    static DbError restoredElsewhere(const QString &sql = {});
    bool isRestoredElsewhere() const { return m_code == QLatin1String(kRestoredElsewhereCode); }
    static constexpr const char *kRestoredElsewhereCode = "KR001";
    // A login that holds a right some owner of the database's code lacks
    // (see Database::openPostgres): nothing ran; the message names the
    // login, each such owner and what the login has more, and which login
    // to use instead.
    struct LoginExcess {
        QString owner;           // "PUBLIC": every role of the server
        QStringList attributes;  // SUPERUSER, CREATEROLE, BYPASSRLS, REPLICATION
        QStringList roles;       // roles with a right of their own the login is a member of and the owner is not
        QStringList owned;       // roles of the login's whose objects the owner does not own
        QStringList privileges;  // "PRIVILEGE|KIND|name": granted to a role of the login's, lacked by the owner
        QStringList grants;      // a placer of code: by what ("PRIVILEGE|KIND|name" or "OWNER|KIND|name|owner")
        bool operator==(const LoginExcess &) const = default;
    };
    static DbError loginRights(const QString &login, const QString &database, const QList<LoginExcess> &excess);
    bool isLoginRightsRefusal() const { return m_code == QLatin1String(kLoginRightsCode); }
    QString owner() const { return m_excess.isEmpty() ? QString() : m_excess.first().owner; }  // for loginRights
    QList<LoginExcess> excess() const { return m_excess; }
    static constexpr const char *kLoginRightsCode = "KR002";

private:
    QString m_message;
    QString m_sql;
    QString m_code;
    QList<LoginExcess> m_excess;
    bool m_outcomeUnknown = false;
    bool m_cancelled = false;
};

// Section ConnectionString of the settings file. An empty server means the
// embedded engine: database is then the path of a SQLite file.
struct ConnectionSettings {
    QString server;
    QString database;
    QString user;
    QString password;

    bool isEmbedded() const { return server.trimmed().isEmpty(); }
};

class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // "host", "host:port" or a socket folder (with ":port"); port 5432 when absent.
    static void splitServer(const QString &server, QString &host, int &port);

    // Opens a connection; relative SQLite paths are taken from baseDir.
    // Throws DbError when the connection cannot be opened.
    static std::unique_ptr<Database> open(const ConnectionSettings &settings, const QString &baseDir = {});
    static std::unique_ptr<Database> openSqlite(const QString &path);
    // A login that holds a right which an owner of the database's code
    // lacks is refused (DbError::loginRights; see checkLoginRights): what
    // that owner put in the database (functions, triggers, checks,
    // defaults, index expressions, policies, views, operators) would run
    // with the login's rights, and could keep them (grant them to its
    // owner, take a role the login may take). It is asked right after the
    // connect, before any statement of this program's, and again at every
    // reconnect; the driver's own statements at the connect find only the
    // server's functions (the search path is set at the connect).
    // keepLoginRights: the server's administration (tests), which is not
    // refused, nor are connections made from it.
    static std::unique_ptr<Database> openPostgres(const QString &host, int port, const QString &database,
                                                  const QString &user, const QString &password = {},
                                                  bool keepLoginRights = false);
    // The rule of the login's rights, read from the server's catalog: for
    // every role that owns something of the database that holds code a
    // session may run (functions, procedures and aggregates; views; tables
    // that have triggers, checks, defaults or generated columns, index
    // expressions, policies or rules, or are partitioned; types other than
    // composites, enums and arrays, domains among them; operators, operator
    // classes, conversions, languages, event triggers, extended
    // statistics, extensions), and for the database's owner and the owner
    // of the schema public, the session's login is that role, or that role
    // is a superuser, or the login has no right the role lacks: it is no
    // superuser, has CREATEROLE, BYPASSRLS and REPLICATION only where the
    // role has them, and every role the login is a member of (directly or
    // through others, with or without INHERIT: SET ROLE reaches it; being
    // the database's owner is membership of pg_database_owner) is the
    // role itself or one the role is a member of. Throws DbError::
    // loginRights otherwise. Its statement runs no code of the database's
    // (every name spelt with its schema). A no-op on SQLite and for the
    // server's administration (keepLoginRights). Asked at every connect
    // and reconnect, and again before a restore and a schema step.
    void checkLoginRights();
    // Another connection to the same database with the same settings;
    // nullptr for an in-memory SQLite database. Throws DbError.
    std::unique_ptr<Database> openAnother() const;
    // The same, made later in the thread that calls the function (the
    // settings are taken now, on this connection's thread); an empty
    // function for an in-memory SQLite database.
    std::function<std::unique_ptr<Database>()> anotherOpener() const;
    // Hands the connection to another thread, which alone uses it from then
    // on (a connection opened by a thread beside the one that will read on
    // it). Call in the thread that has it now.
    void moveToThread(QThread *thread);

    // Stopping a statement from another connection: cancelKey() names this
    // connection's session on the server, and cancelStatementOf(key) run
    // on any other connection to the same server makes it stop the
    // statement that session runs now (a result still being read ends at
    // once; an idle session is not affected). On SQLite the key is empty
    // and nothing is stopped: its statements stop when they are left.
    QVariant cancelKey();
    void cancelStatementOf(const QVariant &key);

    // Every connection of this program carries this name on the server
    // (PostgreSQL's application_name begins with it): sessions of other
    // workstations are those without it.
    static QString sessionName();
    // The user (his number) and the computer a connection works for, after
    // the session name in application_name, so that the server's list of
    // sessions (and a refused restore) names who is connected. Connections
    // opened (or opened again) from now on carry it; announceSessionUser
    // renames an open connection on the server.
    static void setSessionUser(const QString &userNo);
    void announceSessionUser();
    // The whole application_name of this program's connections now.
    static QString applicationName();
    // "user@computer" of an application_name made by applicationName()
    // (empty for a name this program did not make).
    static QString sessionUserOf(const QString &applicationName);

    // The user working on this connection and the business date he works
    // for (invalid: the computer's date). The checked writes made on the
    // connection read his rights and carry his number. Set at login on the
    // shared connection; a connection made from this one (openAnother,
    // anotherOpener) carries it.
    struct WorkingUser {
        QString userNo;
        QDate businessDate;
    };
    void setWorkingUser(const WorkingUser &user);
    const WorkingUser &workingUser() const { return m_workingUser; }
    QString actingUser() const { return m_workingUser.userNo; }

    // How long a statement waits for the server's answer before the
    // connection is cut and the statement fails as a lost connection
    // (PostgreSQL; TCP keepalives find a dead peer of an idle connection).
    // A LongWork on the connection lengthens it for work that may take long
    // by itself (backups, restores, month-end closings). 0: no bound.
    static void setAnswerBound(int ms);
    static int answerBound();
    static constexpr int kDefaultAnswerBoundMs = 15000;
    static constexpr int kLongWorkBoundMs = 4 * 3600 * 1000;
    // A connection that only reads for a window (query windows, lists,
    // reports): its statements run beside the window, which stays usable
    // and can be closed, and a large result may take the server longer than
    // the bound of a save to sort; such a connection waits up to ten
    // minutes (never less than the bound itself).
    static constexpr int kReadingBoundMs = 10 * 60 * 1000;
    void setReadsForWindows(bool reads) { m_readsForWindows = reads; }
    class LongWork {
    public:
        explicit LongWork(Database &db) : m_db(db) { ++m_db.m_longWork; }
        ~LongWork() { --m_db.m_longWork; }
        LongWork(const LongWork &) = delete;
        LongWork &operator=(const LongWork &) = delete;

    private:
        Database &m_db;
    };

    // The outcome of a COMMIT that lost its connection (outcome unknown),
    // for the transactions begun under a CommitCheck: the server is asked
    // (on a new connection) whether that transaction was stored.
    enum class CommitOutcome { None, Stored, NotStored, Unknown };
    class CommitCheck {
    public:
        explicit CommitCheck(Database &db) : m_db(db) { ++m_db.m_commitChecks; }
        ~CommitCheck() { --m_db.m_commitChecks; }
        CommitCheck(const CommitCheck &) = delete;
        CommitCheck &operator=(const CommitCheck &) = delete;

    private:
        Database &m_db;
    };
    // None: no commit of a checked transaction is in doubt. Unknown: the
    // server cannot tell yet (unreachable, or the transaction still open
    // there); asked again at the next call. Stored and NotStored end the
    // doubt. Never throws.
    // A transaction the server still holds open (its session has not yet
    // seen the connection go) is asked about again for this long.
    CommitOutcome lostCommitOutcome();
    static constexpr int kLostCommitPatienceMs = 5000;
    // The transaction number of the commit in doubt (PostgreSQL's 64-bit
    // xid), 0 when none; the rows it wrote carry it (xmin) until changed.
    qint64 lostCommitXid() const { return m_lostCommitXid; }
    // Rows of `table` written by the stored commit that was in doubt:
    // the value of `keyColumn` of the first (empty when none).
    QString keyWrittenByLostCommit(const QString &table, const QString &keyColumn);
    void forgetLostCommit() { m_lostCommitXid = 0; }

    // The business date of this program (the date its documents are entered
    // for), which the ageing views count overdue days from: SQL reads it as
    // kelvo_business_date() on SQLite and as the setting kelvo.business_date
    // on PostgreSQL, each connection before its next statement outside a
    // transaction. Invalid: the computer's date.
    static void setBusinessDate(const QDate &date);
    static QDate businessDate();

    Engine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == Engine::SQLite; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }
    // The driver's connection. What waits to be sent (see queuePg) is sent
    // first, so that a statement run on it comes after it.
    QSqlDatabase qdb() const;
    QString connectionName() const { return m_name; }
    QString databaseName() const { return m_databaseName; }

    // PostgreSQL: the password the connection logged in with, wherever it
    // came from (the settings, PGPASSWORD, the user's password file); empty
    // when the server asked for none.
    QString loginPassword();

    // Runs one statement with bound named parameters; throws DbError.
    //
    // A broken connection (PostgreSQL) throws DbError::connectionLost. The
    // connection is opened again before the next statement; a statement
    // that cannot change anything (a read, BEGIN) outside a transaction is
    // run again at once on the new connection. Inside a transaction every
    // statement fails until the caller has rolled the transaction back, so
    // no work of the lost transaction ever runs without it. A statement of
    // a work the user stopped (CancellableWork) is not sent, nor run again,
    // nor is the connection opened again for it: DbError::cancelled.
    QSqlQuery exec(const QString &sql, const Params &params = {});
    // Runs a SELECT whose rows are read a few at a time and may be left
    // before the last (see rowreader.h): on PostgreSQL through a cursor
    // that fetches sliceRows rows a round trip; sliceRows <= 0 reads the
    // statement as exec() does (for a result read to its end at once).
    // Throws DbError like exec().
    std::unique_ptr<RowReader> openReader(const QString &sql, const Params &params = {}, int sliceRows = 1000);
    // The same without waiting for the statement's first row, for a result
    // that may take long to start (a sort of a long result): on PostgreSQL
    // the cursor's DECLARE is sent and not waited for (a thread of the
    // reader sends the first FETCH once the cursor is there), on SQLite the
    // statement runs to its first row in a thread of its own on this
    // connection's handle. fieldNames() are there (on SQLite at once, from
    // the prepared statement), and waitRow() answers
    // true, once the first rows (or the end) have come; next() waits for
    // them. A failure of the statement itself comes from waitRow() or
    // next(), on PostgreSQL also one of its declaration (a statement that
    // SQLite cannot prepare still throws here). close()
    // stops a statement still running (cancelled on the server,
    // interrupted on SQLite). Nothing else may run on this connection
    // until the reader is closed: the query windows start them on their
    // read connections only.
    std::unique_ptr<RowReader> startReader(const QString &sql, const Params &params = {}, int sliceRows = 1000);
    // The rows of a statement that exec() has run, read through a row
    // reader: on SQLite each cell straight from the statement's handle (no
    // row of QVariants made by the driver first), elsewhere as the query
    // gives them. The query's record() is still there for the columns.
    std::unique_ptr<RowReader> readerOf(QSqlQuery query, const QString &sql);
    // Refuses, with a DbError in words a user understands, a value that the
    // engine could not take as it is: a text holding NUL, a LIKE pattern
    // longer than SQLite takes. exec() and openReader() call it.
    void checkValues(const QString &sql, const Params &params) const;
    // A statement prepared once on this connection and kept with it until
    // the connection closes (or is opened again): for the statements that
    // postings run for every document, so that each later use is one
    // round trip. The caller binds every placeholder, runs it and finishes
    // it (Prepared::finish) before the same text is asked for again.
    Prepared &statement(const QString &sql);
    // PostgreSQL: a statement run on libpq's connection under the driver,
    // prepared on its first use and kept with the connection as statement()
    // keeps its own, its values bound by name as exec() binds them.
    //
    // queuePg() only queues it: it goes with the next statement that
    // reaches the server (whichever way: exec, statement, a reader, runPg,
    // the commit), in one round trip with everything queued before it,
    // and its rows are there from then on. Its failure is thrown by what
    // sent it, as exec() throws it; a rollback of its transaction or
    // savepoint before it is sent drops it. runPg() sends it at once with
    // what waits and returns its rows. BEGIN and SAVEPOINT wait the same
    // way for the first statement of their transaction or savepoint, and
    // a commit with nothing sent since the BEGIN sends nothing. Both throw
    // DbError on SQLite.
    std::shared_ptr<const PgRows> queuePg(const QString &sql, const Params &params = {});
    std::shared_ptr<const PgRows> runPg(const QString &sql, const Params &params = {});
    // The same with the values in the order their placeholders first stand.
    std::shared_ptr<const PgRows> queuePgValues(const QString &sql, const QVariantList &values);
    std::shared_ptr<const PgRows> runPgValues(const QString &sql, const QVariantList &values);
    // Sends what waits now (one round trip; nothing when nothing waits).
    void sendPending();
    // Runs a statement and returns the first column of the first row
    // (an invalid QVariant when there is no row).
    QVariant scalar(const QString &sql, const Params &params = {});
    // Runs each statement in turn inside one transaction (joining the
    // caller's transaction when one is open).
    void execBatch(const QStringList &statements);
    // Runs a multi-statement script (statements separated by ';').
    void execScript(const QString &script);
    // A statement of the layer's own work (a restore's settings of its
    // transaction, its server-side blocks) sent as the layer sends its
    // transaction control: no statement check. Only inside a transaction
    // that needs no right (UncheckedWrites), or on a connection that acts
    // for no user; std::logic_error otherwise.
    QSqlQuery execOwn(const QString &sql, const Params &params = {});

    // Opens the connection again after it broke; throws
    // DbError::connectionLost while the server cannot be reached. Refused
    // inside a transaction (the lost one must be rolled back first).
    // Throws DbError::restoredElsewhere, the connection open again, when
    // the database was restored meanwhile (see below).
    void reconnect();

    // A restore leaves a mark of its own in the database (RestoreMarkTable)
    // that no backup brings back. A workstation remembers the mark it saw
    // when it connected (one for a connection and those made from it by
    // openAnother and anotherOpener) and looks again when it connects anew
    // (PostgreSQL: a restore runs only while no other workstation is
    // connected) and, on SQLite, whose file another program may restore
    // under an open connection, as a transaction begins (when another
    // connection wrote the file since). Another mark: the database was
    // restored elsewhere, the windows show data of before; the statement
    // (or the connection made) fails once with DbError::restoredElsewhere,
    // and the new mark is the one seen from then on.
    // writeRestoreMark puts a new mark in (the restore's own transaction);
    // noteRestoreMark makes it the one this connection's workstation saw.
    static QString newRestoreMark();
    static void writeRestoreMark(Database &db, const QString &mark);
    void noteRestoreMark(const QString &mark);
    // True from a broken connection until it is opened again.
    bool isConnectionLost() const { return m_lost; }

    // Transactions: nested calls become savepoints.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    int transactionDepth() const { return m_depth; }
    // Marks that live as long as the transaction level that set them: a
    // level rolled back takes its marks with it, a released savepoint gives
    // them to the enclosing level, the end of the transaction clears them
    // all. What a write has already made sure of in this transaction (a
    // right read under the user's held row) is not asked again. The marks
    // of the layer itself ("db/...") are not set or taken this way.
    void markTransaction(const QString &mark);
    void unmarkTransaction(const QString &mark);
    bool transactionMarked(const QString &mark) const { return m_depth > 0 && m_marks.contains(mark); }

    // The authority of a transaction's writes. A transaction that writes
    // commits only when the right of the user it acts for was checked in it
    // (the core's right checks give it: core/rightcheck.h) or when it is one of the few whose writes need no
    // right (an UncheckedWrites made for it). Whether it wrote is the
    // database's own evidence, not the text of its statements, so a write
    // through any statement, prepared or not, a function, DO or COPY counts:
    //  - PostgreSQL: the transaction took a transaction number (its first
    //    change takes one) and holds what only a change takes: a lock on a
    //    table stronger than a row lock's (INSERT, UPDATE, DELETE, MERGE,
    //    COPY FROM, TRUNCATE, DDL), a lock on another object, or a catalog
    //    row it made, in itself or in a savepoint (CREATE FUNCTION, GRANT,
    //    ...). A transaction that only locked rows (SELECT ... FOR UPDATE /
    //    FOR KEY SHARE takes a number too) holds none of these and needs no
    //    check. Asked by one statement sent with the COMMIT in its own round
    //    trip, and only for a transaction that has no check or exemption:
    //    the server refuses the COMMIT when it wrote. A write undone by a
    //    savepoint rolled back took its locks with it and does not count;
    //    a statement that matched no row, alone in its transaction, took no
    //    transaction number and does not count either.
    //    A number drawn from a sequence (nextval) is no write: the
    //    sequence's own lock and the transaction number its drawing may take
    //    are not looked at. What the server keeps even when the transaction
    //    is rolled back (setval, and the few functions that write outside
    //    the database's transactions) is refused before it runs when the
    //    transaction has neither a check nor an exemption.
    //  - SQLite: the connection's change counter (every row changed, by
    //    triggers too, whatever ran the statement) or the schema's version
    //    moved in the transaction. A write undone by a savepoint rolled back
    //    still counts; a statement that matched no row changed nothing.
    //
    // On in every build. A commit without either is not stored: the
    // transaction is rolled back, the log names its code (kUncheckedWriteCode)
    // and its first writing statement (never its values) and the commit
    // throws DbError with uncheckedWriteText() (code kUncheckedWriteCode); in
    // test programs (setWriteCheckFailsLoudly) it throws std::logic_error
    // naming the statement instead. setWriteChecksRequired(false) turns the
    // check off, for the database layer's own tests and tools that work for
    // no user.
    //
    // The layer alone controls transactions and the session: a text sent
    // through exec, statement, queuePg or a reader that begins, ends or
    // marks a transaction (BEGIN, START, COMMIT, END, ROLLBACK, ABORT,
    // SAVEPOINT, RELEASE, PREPARE TRANSACTION), sets or resets what guards
    // writes and transactions (transaction_read_only and its default, the
    // isolation, SESSION CHARACTERISTICS; RESET ALL) or attaches
    // a file (ATTACH, DETACH), assigns a PRAGMA, runs VACUUM, or holds more
    // than one statement is refused before it reaches the engine: DbError
    // with controlRefusedText() (code kControlRefusedCode). So are, on
    // PostgreSQL, the settings that change how the server reads a text or
    // finds a name (standard_conforming_strings, backslash_quote,
    // escape_string_warning, client_encoding, search_path: fixed when the
    // connection is made), by SET, RESET or set_config, SQL-level PREPARE
    // and EXECUTE, COPY to or from the client (a plain statement cannot end
    // it), and on a connection that acts for a user DO and CALL, a lock
    // kept past the transaction (pg_advisory_lock and its kin), another
    // session stopped or ended (pg_cancel_backend, pg_terminate_backend)
    // and the large-object functions wherever they stand (the layer's own
    // work sends them as its own); on SQLite EXPLAIN
    // of a refused statement. The text is read as the engine reads it (see
    // statementguard.h), once for each text. An ordinary setting (a lock's
    // wait) is the caller's.
    // On PostgreSQL the session's read-only default, which guards writes
    // outside a transaction, and standard_conforming_strings are looked at
    // before every statement is sent and after it (the server reports
    // them): changed by a function, they are set back and the statement
    // that ran last refused (the read-only default as a write without a
    // check, the strings with settingChangedText()).
    static void setWriteChecksRequired(bool required);
    static bool writeChecksRequired();
    static void setWriteCheckFailsLoudly(bool loudly);
    static bool writeCheckFailsLoudly();
    static QString uncheckedWriteText();
    static constexpr const char *kUncheckedWriteCode = "KW001";
    static QString controlRefusedText();
    static constexpr const char *kControlRefusedCode = "KW002";
    // A statement that left a reading setting of the layer's changed (a
    // function setting standard_conforming_strings): set back, the
    // statement refused with this text (code kControlRefusedCode).
    static QString settingChangedText();
    // A transaction without a right check that moved a sequence by other
    // means than drawing a number (code kUncheckedWriteCode): the rest is
    // rolled back, the sequence's change is not undone by the server.
    static QString sequenceMovedText();
    // Whether the writes of this transaction act on a right that was
    // checked in it (only the core's right checks give it:
    // core/rightcheck.h).
    bool writesAuthorized() const;
    // Why a write needs no right of the user it acts for. Each is the
    // program's own bookkeeping, not a command a user gives:
    enum class NoRightNeeded {
        Login,          // the login's own bookkeeping: a stored password re-hashed on a correct login
        SchemaUpgrade,  // the schema made or brought up to date, before anybody logs in
        Restore,        // a restore writes the database it was checked for (its own right is checked before)
    };
    static const char *noRightNeededName(NoRightNeeded why);
    // The writes of ONE transaction need no right: made inside a
    // transaction, that transaction (the level it was made at, as with
    // markTransaction: a savepoint rolled back takes it along); made
    // outside one, the next transaction begun while it lives, and no other.
    class UncheckedWrites {
    public:
        UncheckedWrites(Database &db, NoRightNeeded why);
        ~UncheckedWrites();
        UncheckedWrites(const UncheckedWrites &) = delete;
        UncheckedWrites &operator=(const UncheckedWrites &) = delete;

    private:
        Database &m_db;
        NoRightNeeded m_why;
        bool m_armed = false;  // waits for the next transaction
    };
    // Writes outside a transaction. A connection that acts for a user (a
    // working user set: after login, and every connection made from that
    // one) writes only inside transactions, where the check above sees
    // every write: a statement outside one that writes is refused and
    // stores nothing (SQLite: the connection's commit hook finds that the
    // statement wrote the database file and turns its commit into a
    // rollback; PostgreSQL: the session of such a connection is read-only
    // outside its transactions, which begin READ WRITE, so the server itself
    // refuses every write). The refusal throws as a refused commit does.
    // Before a user is set (the schema made, a database made or restored
    // before anybody logs in) writes outside a transaction are the
    // program's own setup and are not looked at. Tools that work for no
    // user (the benchmarks) may allow them; the observer then hears of each
    // on SQLite.
    static void setAutocommitWritesAllowed(bool allowed);
    static bool autocommitWritesAllowed();
    static void setAutocommitWriteObserver(void (*observer)(const QString &sql));
    bool writesExempt() const;

    // SQLite: attaches another file under a schema name, for the database
    // layer's own copies (a restore reads its backup so), and detaches it.
    // Refused on a connection that acts for a user: the write check looks
    // at the connection's own file.
    void attachFile(const QString &file, const QString &schema);
    void detachFile(const QString &schema);

    // Exclusive lock on a table until the current transaction ends (the
    // document-number counter). Must be called inside a transaction.
    void lockTableExclusive(const QString &table);
    // Suffix of a SELECT that locks the rows it reads until the transaction
    // ends: " FOR UPDATE" on PostgreSQL; nothing on SQLite, where a write
    // transaction (BEGIN IMMEDIATE) already holds the whole database.
    QString forUpdate() const;
    // The same, weaker: the rows may still be changed but not deleted (nor
    // their keys changed) until the transaction ends: " FOR KEY SHARE" on
    // PostgreSQL, nothing on SQLite.
    QString forKeyShare() const;
    // The same, for rows read to decide what the transaction writes: others
    // may read and share-lock them, but a change waits until the transaction
    // ends (and the read waits for a change not yet committed): " FOR SHARE"
    // on PostgreSQL, nothing on SQLite.
    QString forShare() const;

    // Date-time of the database server as "yyyy-MM-dd HH:mm:ss".
    QString serverDateTime();

    // Schema look-ups, for table and column names that come from data.
    bool hasTable(const QString &name);      // tables and views, case ignored
    QString canonicalTable(const QString &name);  // throws when unknown
    QStringList columns(const QString &table);     // in table order
    bool hasColumn(const QString &table, const QString &column);
    // Checks a column name against a table; returns it as the schema spells it.
    QString canonicalColumn(const QString &table, const QString &column);
    void forgetSchemaCache();
    // Base tables and views of the database as the schema spells them
    // (sorted, case ignored); the engines' own tables and temporary tables
    // are left out. Each list is read in full before it is returned.
    QStringList tableNames();
    QStringList viewNames();
    // Drops every view of the database (schema upgrades make them anew).
    void dropAllViews();

    // Result column names come back lower-case from PostgreSQL; this gives
    // the spelling the schema uses (unknown names are returned unchanged).
    QString fieldName(const QString &resultName) const;
    void registerFieldNames(const QStringList &names);

    // Translates the neutral type words of DDL ($TEXT, $INT, ...).
    QString ddl(const QString &neutral) const;
    // Creates the row-version trigger for a table with a UserEditFlag column.
    // Throws DbError for a name that is no such table of the schema.
    void createRowVersionTrigger(const QString &table);

    // SQLite's connection under the driver (sqlite3 *), or nullptr (another
    // engine, or closed); for the database layer's own use (backups, log
    // checkpoints).
    void *sqliteConnection() const;
    // The statements kept on that connection for the database layer's own
    // use (sqlitestatements.h); nullptr for another engine or a closed
    // connection.
    SqliteStatements *sqliteStatements();

    // Drops a temporary table of this connection; a name that is no table at
    // all is nothing to drop. Throws DbError for a name that is not a plain
    // identifier or names a table or view of the schema.
    void dropTempTable(const QString &name);

private:
    friend class PgCursorReader;
    friend class PgBinary;
    friend class PgCopyIn;
    friend class Prepared;
    // The core's right checks give a transaction's writes their authority.
    friend class ::kelvo::WriteAuthority;
    // The test programs' seeds (defined in their support library only, see
    // testSeedHolds).
    friend class ::kelvo::test::SeedWrites;
    // The writes of this transaction (down to the level that called it, as
    // with markTransaction) act on a right that was checked in it.
    void authorizeWrites();
    // This transaction's writes need no right (see UncheckedWrites).
    void exemptWrites(NoRightNeeded why);
    // The same for a test program's seed.
    void exemptAsSeed();
    // Refuses a text the layer alone may send (see controlRefusedText) and,
    // before it runs, what the server would keep after a rollback or code it
    // would run, when the transaction has neither a check nor an exemption.
    // The text's verdict is read once (statementguard.h): the first form
    // looks it up for the way the text is sent, a kept statement keeps its
    // own.
    void refuseStatement(const QString &sql, Sending sending);
    void refuseStatement(const QString &sql, const StatementVerdict &verdict);
    // PostgreSQL: the session's read-only default as the server reports
    // it; set back, and the statement refused, when a statement changed it.
    void guardReadOnlyDefault(const QString &sql);
    // Whether the next statement outside a transaction would be watched
    // for writes on PostgreSQL.
    bool wantsReadOnlyOutside() const;
    // SQLite: the schema's version (moved by every change of the schema).
    qint64 sqliteSchemaVersion() const;
    qint64 m_schemaAtBegin = 0;
    static int sqliteAuthorizer(void *database, int action, const char *, const char *, const char *,
                                const char *);
    QSqlDatabase handle() const { return QSqlDatabase::database(m_name, false); }
    // The code a failure's DbError carries: the engine's, or the disk-full
    // code for a write SQLite could not make for want of room.
    QString errorCodeOf(const QSqlError &e) const;
    // PostgreSQL: sends what waits. When it began the transaction and found
    // the connection broken, nothing of the transaction had reached the
    // server: like a BEGIN, it is sent again once on a new connection
    // (unless mayReconnect is false: kept statements of the caller would
    // go with the old connection).
    void flushPending(bool mayReconnect = true);
    void commitPending();
    PgPipeline &pipeline();
    // PostgreSQL only; the connection opened again where it broke outside
    // a transaction.
    void readyToQueue(const QString &sql);
    std::unique_ptr<PgPipeline> m_pipeline;
    // Savepoint levels that never reached the server (a statement sent
    // before them in their round trip failed): rolling back to them sends
    // nothing.
    QList<int> m_missingLevels;
    Database(Engine engine, const QString &name);
    // A statement run past the driver found the connection broken.
    void markConnectionLost();
    // A reader's own transaction was rolled back on libpq's connection
    // (by the thread that stopped its statement, while nothing else used
    // the connection): the transaction's state here follows; lost, the
    // connection broke on the way.
    void rolledBackPastDriver(bool lost);
    // libpq's connection under the driver (PGconn *), or nullptr; what
    // waits is sent first.
    void *pgConnection();
    void *pgHandle() const;
    void initConnection();
    // PostgreSQL: hands the business date to the session when it changed.
    void applyBusinessDate();
    int m_businessDateApplied = -1;  // the generation of setBusinessDate the session holds
    // After a failed statement: true when the connection itself broke.
    bool connectionBroke(const QSqlError &error);
    DbError lostError(const QString &sql, bool outcomeUnknown) const;
    // A statement the user stopped (取消 in the window of a long wait).
    static DbError cancelledError(const QString &sql);
    // 取消 was asked in the wait of a statement of the open transaction
    // (answered or not): nothing more of the transaction is done, and it
    // is never committed (its owner rolls it back).
    bool m_cancelAsked = false;
    // After a statement's wait: watchedCancel, 取消 was asked in it. Inside a
    // transaction the cancel is remembered and, when throwHere, the
    // statement fails as cancelled even though it was answered.
    void noteCancelAsked(bool watchedCancel, const QString &sql, bool throwHere = true);
    // Rolling back: what runs then never fails for a cancel.
    bool m_undoing = false;
    // A read stopped by a 取消 meant for the statement before runs again.
    bool m_lateCancelRetry = false;
    bool m_cancelSentBefore = false;  // 取消 was asked for the last statement
    // While a statement of this connection waits aside (see
    // AnswerWatch::run), nothing else may run on it.
    void refuseWhileWaiting() const;
    bool m_waitingAside = false;
    class WaitingAside {
    public:
        explicit WaitingAside(Database &db) : m_db(db), m_was(db.m_waitingAside) { m_db.m_waitingAside = true; }
        ~WaitingAside() { m_db.m_waitingAside = m_was; }
        WaitingAside(const WaitingAside &) = delete;
        WaitingAside &operator=(const WaitingAside &) = delete;

    private:
        Database &m_db;
        bool m_was;
    };
    // The socket a statement's answer comes on (-1: none), and the bound.
    int answerSocket() const;
    int currentAnswerBound() const;
    QString m_name;
    int m_longWork = 0;
    bool m_readsForWindows = false;
    int m_commitChecks = 0;
    // The last statement was cut off for want of an answer (ms waited).
    int m_noAnswerMs = 0;
    // The transaction number asked for with a checked transaction's BEGIN.
    std::shared_ptr<const PgRows> m_xidRows;
    qint64 m_lostCommitXid = 0;
    int m_lostCommitPid = 0;  // the server's process of the lost connection
    void noteLostCommit();
    QString m_databaseName;
    Engine m_engine;
    int m_depth = 0;
    // PostgreSQL: levels whose savepoint was committed but is not released
    // on the server yet (see commit()).
    QList<int> m_unreleased;
    QHash<QString, int> m_marks;  // mark -> the transaction level that set it
    // Write authority (see writeChecksRequired).
    // Whether this transaction's writes are to be looked at: checks on, no
    // check passed and no exemption yet.
    bool writesWatched() const;
    // A transaction begins (level 1): its write state starts afresh, and an
    // exemption made for it takes hold.
    void beganTransaction();
    // A statement sent in a watched transaction: kept (a few) to name the
    // first writing one when the server finds a write (PostgreSQL).
    void noteStatement(const QString &sql);
    // SQLite: a statement that ran through this class; `before` is the
    // change counter before it ran, `handle` the statement (sqlite3_stmt *).
    qint64 sqliteChanges() const;
    void noteSqliteStatement(const QString &sql, const QVariant &handle, qint64 before);
    // The commit of a watched transaction found a write: it is rolled back
    // and the failure thrown (see writeChecksRequired).
    [[noreturn]] void refuseUncheckedWrite(const QString &statement, bool rolledBack, const QString &detail = {});
    QString firstWritingStatement() const;
    QString m_firstWrite;        // SQLite: the first statement that wrote
    QString m_firstUnsure;       // SQLite: the first statement not read-only by SQLite's judgement
    QStringList m_watchedSql;    // PostgreSQL: the first statements of a watched transaction
    bool m_drewNumber = false;   // PostgreSQL: a statement of the transaction draws from a sequence
    QString m_lastSent;          // PostgreSQL: the last text sent for a caller (see guardReadOnlyDefault)
    void *m_guardedConnection = nullptr;  // PostgreSQL: libpq's connection as initConnection found it
    qint64 m_changesAtBegin = 0;  // SQLite: the change counter at BEGIN
    std::optional<NoRightNeeded> m_nextExempt;  // for the next transaction begun
    QString m_exemptWhy;
    // Writes outside a transaction (see setAutocommitWritesAllowed).
    bool autocommitWatched() const;
    static int sqliteCommitHook(void *database);
    // A statement that failed outside a transaction was a write the check
    // refused (and undid).
    bool refusedOutsideTransaction(const QSqlError &error);
    void applyReadOnlyOutside();
    bool m_ownStatement = false;     // the layer's own BEGIN, COMMIT, connection settings
    const QString *m_runningSql = nullptr;  // the statement exec() runs now
    bool m_autocommitRefused = false;  // the commit hook undid the running statement
    int m_readOnlyOutside = -1;        // PostgreSQL: the session's default as set (-1: unknown)
    void dropMarksAbove(int level);
    void dropUnreleasedFrom(int level);
    QHash<QString, QString> m_tableCache;   // lower -> canonical
    QHash<QString, QStringList> m_columnCache;
    QHash<QString, QString> m_fieldNames;   // lower -> canonical
    // Prepared statements that failed inside a PostgreSQL transaction: the
    // server cannot free them until the transaction (or savepoint) is rolled
    // back, so they are kept until then.
    QList<QSqlQuery> m_failedStatements;
    QHash<QString, std::shared_ptr<Prepared>> m_statements;
    std::unique_ptr<SqliteStatements> m_sqliteStatements;
    bool m_lost = false;
    bool m_reconnecting = false;
    QVariant m_cancelKey;  // a statement runs again, or the new connection is set up
    WorkingUser m_workingUser;
    bool m_keepLoginRights = false;
    void refuseExcessLoginRights();
    // The restore mark seen by this connection's workstation (shared with
    // the connections made from it), and (SQLite) the file's data version
    // when this connection last looked.
    struct RestoreMarkSeen;
    std::shared_ptr<RestoreMarkSeen> m_restoreSeen;
    qint64 m_dataVersion = -1;
    QString readRestoreMark();
    qint64 sqliteDataVersion();
    // Compares the mark now in the database with the one seen; throws
    // DbError::restoredElsewhere when it changed.
    void checkRestoreMark(const QString &sql);
    // A connection just made: its workstation's mark is the one it sees
    // (seen: that of the connection it was made from, if any).
    void joinRestoreSeen(const std::shared_ptr<RestoreMarkSeen> &seen);
    // SQLite: the thread that checkpoints the log of this file.
    std::shared_ptr<WalCheckpointer> m_walCheckpoints;
};

// Whether a seed of a test program holds for the connection: every
// transaction begun on it is then exempt from the right check. The program
// has no seeds: its own definition answers false; the test programs' support
// library defines the one they link (tests/support/fixtures.cpp).
bool testSeedHolds(const Database &db);

// Rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Database &m_db;
    bool m_done = false;
};

// Reads a column of a query row by name, whatever case the engine returned.
inline QVariant val(const QSqlQuery &q, const QString &name) { return q.value(name); }

}  // namespace kelvo::db
