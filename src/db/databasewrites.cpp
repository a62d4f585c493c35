/*
 * Tracks whether the writes of a transaction, or of a statement outside one, were covered by a
 * right check or an exemption, and refuses those that were not. The start of a transaction records
 * SQLite's change counter and schema version as a baseline; from then on, marks in m_marks, each
 * stored with the depth at which it was set, say that the writes are authorized or exempt. While
 * neither mark holds, statements are noted so that a refusal can name a likely culprit. Outside
 * transactions, SQLite's commit hook and PostgreSQL's read-only default provide the refusal
 * instead.
 */
#include "db/database.h"

#include "db/databaseshared.h"
#include "db/prepared.h"

#include "db/answerwatch.h"
#include "db/cancellablework.h"

#include "db/dblog.h"
#include "db/dialect.h"
#include "db/loginrights.h"
#include "db/moneysum.h"
#include "db/pgpipeline.h"
#include "db/sqlitestatements.h"
#include "db/statementguard.h"
#include "db/walcheckpoint.h"

#include <algorithm>
#include <QMutex>
#include <atomic>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QSqlError>
#include <QSqlResult>

#include <atomic>
#include <mutex>

#include <libpq-fe.h>
#include <cerrno>
#include <sqlite3.h>

namespace kelvo::db {

// The "db/" prefix is what isLayerMark reserves: markTransaction and unmarkTransaction throw on
// this key, so calling code cannot authorize its own writes through them.
const QString &writesAuthorizedMark()
{
    static const QString m = QStringLiteral("db/writes-authorized");
    return m;
}

const QString &writesExemptMark()
{
    static const QString m = QStringLiteral("db/writes-exempt");
    return m;
}

namespace {

// For the log only, where the server found that a transaction wrote: the
// statement that reads most like a write (the evidence itself is the
// server's, not this guess).
bool readsLikeAWrite(const QString &sql)
{
    static const QRegularExpression comments(QStringLiteral("(--[^\\n]*\\n?|/\\*.*?\\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString(sql).remove(comments).trimmed();
    static const QRegularExpression write(
        QStringLiteral("^\\(*\\s*(INSERT|UPDATE|DELETE|REPLACE|MERGE|TRUNCATE|ALTER|GRANT|REVOKE|COPY|CREATE|DROP|DO|"
                       "CALL|PRAGMA\\s+\\w+(\\.\\w+)?\\s*=)\\b|^\\s*WITH\\b.*\\b(INSERT|UPDATE|DELETE)\\b|"
                       "^\\s*SELECT\\b.*\\bINTO\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return write.match(text).hasMatch();
}

}  // namespace

// m_depth must already count the new transaction here: exemptWrites throws at depth 0 and
// exemptAsSeed would silently do nothing.
void Database::beganTransaction()
{
    m_firstWrite.clear();
    m_firstUnsure.clear();
    m_watchedSql.clear();
    m_drewNumber = false;
    m_exemptWhy.clear();
    // The counter runs for the whole connection, so a transaction's own changes show only as a
    // difference from this value.
    m_changesAtBegin = isSqlite() ? sqliteChanges() : 0;
    m_schemaAtBegin = isSqlite() && s_writeChecksRequired ? sqliteSchemaVersion() : 0;
    if (testSeedHolds(*this)) {
        exemptAsSeed();
    } else if (m_nextExempt) {
        // A waiting exemption is used up by the first transaction that takes it, so the next one
        // starts watched again.
        exemptWrites(*m_nextExempt);
        m_nextExempt.reset();
    }
}

void Database::setWriteChecksRequired(bool required) { s_writeChecksRequired = required; }

bool Database::writeChecksRequired() { return s_writeChecksRequired; }

void Database::setWriteCheckFailsLoudly(bool loudly) { s_writeCheckFailsLoudly = loudly; }

bool Database::writeCheckFailsLoudly() { return s_writeCheckFailsLoudly; }

QString Database::uncheckedWriteText()
{
    return QStringLiteral("刚才的作业未经权限检查就写入了数据，已全部撤销，没有保存。");
}

const char *Database::noRightNeededName(NoRightNeeded why)
{
    switch (why) {
    case NoRightNeeded::Login:
        return "login";
    case NoRightNeeded::SchemaUpgrade:
        return "schema upgrade";
    case NoRightNeeded::Restore:
        return "restore";
    }
    return "";
}

// Inside an open transaction the exemption is marked at once and outlives this object, since the
// destructor touches only m_nextExempt. Outside one it is left waiting for beganTransaction.
Database::UncheckedWrites::UncheckedWrites(Database &db, NoRightNeeded why) : m_db(db), m_why(why)
{
    if (m_db.m_depth > 0) {
        m_db.exemptWrites(why);
    } else {
        m_db.m_nextExempt = why;
        m_armed = true;
    }
}

Database::UncheckedWrites::~UncheckedWrites()
{
    // Not taken by a transaction: it holds for no later one.
    if (m_armed && m_db.m_nextExempt == m_why)
        m_db.m_nextExempt.reset();
}

void Database::exemptWrites(NoRightNeeded why)
{
    if (m_depth <= 0)
        throw std::logic_error("an exemption from the right check is made for a transaction");
    // An existing mark keeps its level. Exempted at depth 1 and again at depth 3, the transaction
    // holds the mark at 1, so undoing the inner levels does not take it away.
    if (!m_marks.contains(writesExemptMark()))
        m_marks.insert(writesExemptMark(), m_depth);
    if (m_exemptWhy.isEmpty())
        m_exemptWhy = QLatin1String(noRightNeededName(why));
}

// The program's own: no seed ever holds. A test program links the test
// support's definition in its place.
__attribute__((weak)) bool testSeedHolds(const Database &) { return false; }

void Database::exemptAsSeed()
{
    if (m_depth <= 0)
        return;
    if (!m_marks.contains(writesExemptMark()))
        m_marks.insert(writesExemptMark(), m_depth);
    if (m_exemptWhy.isEmpty())
        m_exemptWhy = QStringLiteral("test seed");
}

bool Database::writesExempt() const { return transactionMarked(writesExemptMark()); }

// Outside a transaction this has no effect: a check made before the transaction begins does not
// carry over into it. As with the exemption, the outermost level that was marked is kept.
void Database::authorizeWrites()
{
    if (m_depth > 0 && !m_marks.contains(writesAuthorizedMark()))
        m_marks.insert(writesAuthorizedMark(), m_depth);
}

bool Database::writesAuthorized() const { return transactionMarked(writesAuthorizedMark()); }

// True while a write in the open transaction would still need an explanation. It can turn false
// midway, once a mark is set, and true again when dropMarksAbove removes that mark.
bool Database::writesWatched() const
{
    return s_writeChecksRequired && m_depth > 0 && !writesAuthorized() && !writesExempt();
}

// Called by exec before the statement is sent, so failed statements are kept too. The list stops
// at 64 entries to bound its memory in long transactions; SQLite needs no list because its change
// counter is compared around each statement.
void Database::noteStatement(const QString &sql)
{
    constexpr int kKept = 64;
    if (isPostgres() && m_watchedSql.size() < kKept && writesWatched())
        m_watchedSql.append(sql);
}

// Counts rows inserted, updated or deleted since the connection opened, those changed by triggers
// included. CREATE or DROP does not show here, which is why the schema version is recorded as
// well.
qint64 Database::sqliteChanges() const
{
    auto *s = static_cast<sqlite3 *>(sqliteConnection());
    return s ? sqlite3_total_changes64(s) : 0;
}

// Goes straight to SQLite rather than through exec, so the reading is neither checked nor noted as
// a statement of the work. Without a connection, or when the prepare fails, it gives 0.
qint64 Database::sqliteSchemaVersion() const
{
    auto *s = static_cast<sqlite3 *>(sqliteConnection());
    sqlite3_stmt *st = nullptr;
    if (!s || sqlite3_prepare_v2(s, "PRAGMA main.schema_version", -1, &st, nullptr) != SQLITE_OK)
        return 0;
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

// A changed row count names the statement as the first write. A statement that SQLite does not
// class as read-only but that changed no row, such as CREATE TABLE or an UPDATE matching nothing,
// is kept apart as unsure and used only if no certain one turns up.
void Database::noteSqliteStatement(const QString &sql, const QVariant &handle, qint64 before)
{
    // For the log only: the evidence is the change counter and the
    // schema's version at the commit.
    if (!m_firstWrite.isEmpty())
        return;
    if (sqliteChanges() != before) {
        m_firstWrite = sql.simplified().left(200);
        return;
    }
    // The type name is compared before the cast: the variant's bytes may be read as a statement
    // pointer only if the driver really put one there.
    if (m_firstUnsure.isEmpty() && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
        auto *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
        if (stmt && !sqlite3_stmt_readonly(stmt))
            m_firstUnsure = sql.simplified().left(200);
    }
}

void Database::setAutocommitWritesAllowed(bool allowed) { s_autocommitAllowed = allowed; }

bool Database::autocommitWritesAllowed() { return s_autocommitAllowed; }

void Database::setAutocommitWriteObserver(void (*observer)(const QString &)) { s_autocommitObserver = observer; }

// A user number of blanks counts as no user, so such a connection is not watched outside
// transactions.
bool Database::autocommitWatched() const
{
    return s_writeChecksRequired && m_depth == 0 && !m_ownStatement && !m_workingUser.userNo.trimmed().isEmpty();
}

// SQLite calls this just before a commit takes effect; 0 lets it go on, any other value turns it
// into a rollback.
int Database::sqliteCommitHook(void *database)
{
    auto *db = static_cast<Database *>(database);
    // The layer's own COMMIT: the commit itself looked at the transaction.
    if (db->m_depth > 0 || db->m_ownStatement || !s_writeChecksRequired)
        return 0;
    auto *s = static_cast<sqlite3 *>(db->sqliteConnection());
    // Only the connection's temporary tables were written: no file of the
    // database was (the main one, or one attached by the layer).
    bool wrote = false;
    if (s) {
        // Index 0 is the main database, 1 the temporary one, and attached files follow from 2. The
        // name is null past the last, which ends the loop.
        for (int i = 0; const char *schema = sqlite3_db_name(s, i); ++i)
            if (i != 1 && sqlite3_txn_state(s, schema) == SQLITE_TXN_WRITE)
                wrote = true;
    }
    if (!wrote)
        return 0;
    // m_runningSql is set only while exec runs a statement; a commit set off at another time has
    // no text to name.
    const QString sql = db->m_runningSql ? db->m_runningSql->simplified().left(200) : QStringLiteral("(a kept statement)");
    // Looked at before the user is, so with the allowance on, the observer also hears of writes on
    // connections that act for nobody.
    if (s_autocommitAllowed) {
        if (s_autocommitObserver)
            s_autocommitObserver(sql);
        return 0;
    }
    if (!db->autocommitWatched())
        return 0;
    // A statement outside a transaction wrote the database file: undone.
    db->m_autocommitRefused = true;
    // The statement now fails in exec, which asks refusedOutsideTransaction and finds the flag set
    // here.
    return 1;
}

bool Database::refusedOutsideTransaction(const QSqlError &error)
{
    if (m_depth > 0)
        return false;
    if (isSqlite()) {
        // Read and cleared together, so one refusal is not blamed on a later failure.
        const bool refused = m_autocommitRefused;
        m_autocommitRefused = false;
        return refused;
    }
    // The session is read-only outside transactions: the server refused a write.
    return m_readOnlyOutside == 1 && error.nativeErrorCode() == QLatin1String("25006");
}

// Goes from the strongest evidence to the weakest: a counted change, an unsure SQLite statement, a
// noted text that reads like a write, and last the first noted text with the number kept.
QString Database::firstWritingStatement() const
{
    if (!m_firstWrite.isEmpty())
        return m_firstWrite;
    if (isSqlite())
        return m_firstUnsure.isEmpty() ? QStringLiteral("(rows changed past the database layer's statements)")
                                       : m_firstUnsure;
    for (const QString &sql : m_watchedSql)
        if (readsLikeAWrite(sql))
            return sql.simplified().left(200);
    return m_watchedSql.isEmpty() ? QStringLiteral("(no statement known)")
                                  : QStringLiteral("(one of %1 statements, the first:) %2")
                                        .arg(m_watchedSql.size())
                                        .arg(m_watchedSql.first().simplified().left(200));
}

// Does not return. It rolls nothing back itself: rolledBack only picks the words of the log, and
// detail, when given, replaces them.
void Database::refuseUncheckedWrite(const QString &statement, bool rolledBack, const QString &detail)
{
    const DbError e(uncheckedWriteText(), statement, QLatin1String(kUncheckedWriteCode));
    log::dbRefusal(e, QStringLiteral("a transaction wrote without a right check of the user it acts for: %1")
                          .arg(!detail.isEmpty() ? detail
                               : rolledBack      ? QStringLiteral("rolled back, nothing stored")
                                                 : QStringLiteral("not stored")));
    if (s_writeCheckFailsLoudly)
        throw std::logic_error(
            ("a transaction wrote without a right check of the user it acts for: " + statement).toStdString());
    throw e;
}

// SQLite asks this while it compiles a statement, and a denial makes the prepare fail. The layer's
// own flag must therefore be up before the prepare, not just before the run.
int Database::sqliteAuthorizer(void *database, int action, const char *, const char *, const char *, const char *)
{
    auto *db = static_cast<Database *>(database);
    if (db->m_ownStatement || !s_writeChecksRequired)
        return SQLITE_OK;
    // What the layer alone does (the text was refused before already; this
    // holds whatever the words).
    switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

void Database::attachFile(const QString &file, const QString &schema)
{
    if (!isSqlite())
        throw DbError(QStringLiteral("only an embedded database attaches files"));
    if (!m_workingUser.userNo.trimmed().isEmpty())
        throw DbError(controlRefusedText(), QStringLiteral("ATTACH DATABASE"), QLatin1String(kControlRefusedCode));
    // The schema name is joined into the text, so it must be a plain identifier: "old_db" passes,
    // "a b" or "1x" does not. The path travels as a bound value.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(schema).hasMatch())
        throw DbError(QStringLiteral("not a schema name: ") + schema);
    // Without this flag, both the check of the text in exec and sqliteAuthorizer would refuse the
    // ATTACH.
    const OwnStatement own(m_ownStatement);
    exec(QStringLiteral("ATTACH DATABASE :f AS ") + schema, {{QStringLiteral("f"), file}});
}

void Database::detachFile(const QString &schema)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(schema).hasMatch())
        throw DbError(QStringLiteral("not a schema name: ") + schema);
    const OwnStatement own(m_ownStatement);
    // The layer's own tidying up, which a stopped work still does.
    const CancellableWork::Uncancellable tidying(rollbackRunsWhy());
    exec(QStringLiteral("DETACH DATABASE ") + schema);
}

namespace {
bool isLayerMark(const QString &mark) { return mark.startsWith(QLatin1String("db/")); }
}  // namespace

// Outside a transaction the mark is dropped without an error, so a caller cannot count on it being
// set.
void Database::markTransaction(const QString &mark)
{
    if (isLayerMark(mark))
        throw std::logic_error("the database layer's own marks are set by the layer");
    if (m_depth > 0 && !m_marks.contains(mark))
        m_marks.insert(mark, m_depth);
}

void Database::unmarkTransaction(const QString &mark)
{
    if (isLayerMark(mark))
        throw std::logic_error("the database layer's own marks are taken by the layer");
    m_marks.remove(mark);
}

// Marks at the given level stay: with marks at 1, 2 and 3, level 1 leaves just the first.
void Database::dropMarksAbove(int level)
{
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        if (it.value() > level)
            it = m_marks.erase(it);
        else
            ++it;
    }
}

// Unlike dropMarksAbove, the given level goes too: from 2, the levels 1, 2 and 3 shrink to 1.
void Database::dropUnreleasedFrom(int level)
{
    m_unreleased.erase(std::remove_if(m_unreleased.begin(), m_unreleased.end(), [level](int l) { return l >= level; }),
                       m_unreleased.end());
}

}  // namespace kelvo::db
