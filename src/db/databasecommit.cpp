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

void Database::begin()
{
    if (isPostgres()) {
        // BEGIN and SAVEPOINT wait for the first statement of their level
        // and go with it.
        if (m_depth == 0) {
            if (m_lost)
                reconnect();
            m_unreleased.clear();
            m_missingLevels.clear();
            pipeline().begin();
            // A transaction whose commit may have to be found again: its
            // number comes with its first round trip.
            m_xidRows.reset();
            if (m_commitChecks > 0)
                m_xidRows = pipeline().statement(QStringLiteral("SELECT txid_current()"), QVariantList{});
        } else {
            if (m_lost)
                throw lostError(QStringLiteral("SAVEPOINT kelvo_sp%1").arg(m_depth), false);
            // A queued statement belongs to the enclosing level: it goes
            // first, so that a savepoint only ever waits with what runs in it.
            if (m_pipeline && m_pipeline->hasStatements())
                flushPending(false);
            if (m_unreleased.contains(m_depth)) {
                pipeline().control(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(m_depth));
                dropUnreleasedFrom(m_depth);
            }
            pipeline().savepoint(QStringLiteral("SAVEPOINT kelvo_sp%1").arg(m_depth), m_depth);
        }
        ++m_depth;
        if (m_depth == 1)
            beganTransaction();
        return;
    }
    const OwnStatement own(m_ownStatement);
    if (m_depth == 0) {
        m_unreleased.clear();
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Another program restored the file since this connection last
        // looked: nothing is written on the data of before.
        if (const qint64 version = sqliteDataVersion(); version != m_dataVersion) {
            try {
                checkRestoreMark(QStringLiteral("BEGIN IMMEDIATE"));
            } catch (const DbError &) {
                exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    } else {
        exec(QStringLiteral("SAVEPOINT kelvo_sp%1").arg(m_depth));
    }
    ++m_depth;
    if (m_depth == 1)
        beganTransaction();
}

namespace {

// Sent with the COMMIT of a transaction that has neither a check nor an
// exemption: it fails (and the COMMIT with it) when the transaction wrote.
// Its evidence: the transaction took a transaction number (its first
// change, or a row lock, takes one) and holds what only a change takes:
//  - a lock on a table stronger than a row lock's (RowExclusiveLock, which
//    INSERT, UPDATE, DELETE, MERGE and COPY FROM take, or the stronger ones
//    of TRUNCATE and DDL; kept to the end of the transaction, also when
//    taken in a savepoint that was released), but not on a sequence (a
//    number drawn takes RowExclusiveLock there and changes no row);
//  - a lock on another object (DROP and ALTER of functions, types, ...);
//  - a row of a catalog that this transaction made, in itself or in any of
//    its savepoints (CREATE FUNCTION, CREATE SCHEMA, GRANT, COMMENT): a row
//    this session sees whose making transaction is still in progress, and
//    whose number is not below the transaction's own (its savepoints'
//    numbers come after it), is one of its own.
// A transaction that only locked rows (FOR UPDATE, FOR KEY SHARE) holds none
// of these. Locks of a savepoint rolled back went with it, as its writes did.
//
// A sequence is changed outside the transaction (setval is not undone by a
// rollback): a statement that names setval is refused before it runs, and
// a transaction none of whose statements draws a number (nextval, currval,
// lastval) and that still holds a sequence's lock (a function of the
// database's that called setval or drew a number) is refused by the same
// check, under its own words (sequenceMovedText).
QString pgWriteCheckText(bool numbersDrawn)
{
    QStringList madeRows;
    for (const char *catalog : {"pg_class", "pg_proc", "pg_namespace", "pg_type", "pg_description",
                                "pg_default_acl", "pg_largeobject_metadata", "pg_database", "pg_shdescription",
                                "pg_db_role_setting", "pg_auth_members"})
        madeRows << QStringLiteral("EXISTS (SELECT 1 FROM %1 c WHERE CAST(CAST(c.xmin AS text) AS bigint) >= x.low "
                                   "AND txid_status(x.base + CAST(CAST(c.xmin AS text) AS bigint)) = 'in progress')")
                        .arg(QLatin1String(catalog));
    const QString sequence =
        numbersDrawn ? QString()
                     : QStringLiteral("WHEN EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class q ON q.oid = l.relation "
                                      "WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'relation' "
                                      "AND l.mode = 'RowExclusiveLock' AND q.relkind = 'S' AND q.relpersistence <> 't') "
                                      "THEN 'kelvo: a sequence moved without a right check' ");
    return QStringLiteral(
               "SELECT CAST(CASE WHEN x.id IS NOT NULL AND (EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = "
               "pg_backend_pid() AND l.granted AND ((l.locktype = 'relation' AND l.mode NOT IN "
               "('AccessShareLock', 'RowShareLock') AND NOT (l.mode = 'RowExclusiveLock' AND EXISTS "
               "(SELECT 1 FROM pg_class q WHERE q.oid = l.relation AND q.relkind = 'S'))) OR l.locktype = 'object')) "
               "OR %1) THEN 'kelvo: a write without a right check' %2END AS integer) "
               "FROM (SELECT txid_current_if_assigned() AS id, txid_current_if_assigned() % 4294967296 AS low, "
               "txid_current_if_assigned() - txid_current_if_assigned() % 4294967296 AS base) x")
        .arg(madeRows.join(QStringLiteral(" OR ")), sequence);
}

const QString &pgWriteCheckSql(bool numbersDrawn)
{
    static const QString drawn = pgWriteCheckText(true);
    static const QString none = pgWriteCheckText(false);
    return numbersDrawn ? drawn : none;
}

bool isPgWriteCheck(const QString &sql) { return sql == pgWriteCheckSql(true) || sql == pgWriteCheckSql(false); }

}  // namespace

void Database::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("commit without a transaction"));
    // A lost transaction is only ever rolled back.
    if (m_lost)
        throw lostError(QStringLiteral("COMMIT"), false);
    // Nor is one the user stopped (取消 in a wait of it, or of its work).
    if (m_depth == 1 && (m_cancelAsked || CancellableWork::currentStopping())) {
        rollback();
        throw cancelledError(QStringLiteral("COMMIT"));
    }
    // A transaction whose commit may have to be found again has its number
    // before the commit is sent (its statements all queued, the number would
    // travel with the commit and be lost with its answer).
    if (m_depth == 1 && m_xidRows && !m_xidRows->isReady() && m_pipeline && !m_pipeline->isEmpty())
        flushPending(false);
    // A transaction with neither a check nor an exemption: did it write?
    bool writeCheckSent = false;
    if (m_depth == 1 && writesWatched()) {
        if (isSqlite()) {
            if (sqliteChanges() != m_changesAtBegin || sqliteSchemaVersion() != m_schemaAtBegin) {
                const QString first = firstWritingStatement();
                rollback();
                refuseUncheckedWrite(first, true);
            }
        } else if (!(m_pipeline && m_pipeline->beginWaits() && !m_pipeline->hasStatements())) {
            // Asked with the COMMIT, in its round trip: the server refuses
            // the COMMIT of a transaction that wrote.
            pipeline().statement(pgWriteCheckSql(m_drewNumber), QVariantList{});
            writeCheckSent = true;
        }
    }
    // Code placed while the session works (a trigger, an operator of the
    // schema public) runs in its transactions with the login's rights: the
    // rule of the login's rights is asked again with the COMMIT, in its
    // round trip, and refuses the COMMIT, which undoes what that code did.
    bool rightsGuardSent = false;
    if (m_depth == 1 && isPostgres() && !m_keepLoginRights &&
        !(m_pipeline && m_pipeline->beginWaits() && !m_pipeline->hasStatements())) {
        auto *c = static_cast<PGconn *>(pgHandle());
        pipeline().statement(loginRightsGuardSql(c ? PQserverVersion(c) : 0), QVariantList{});
        rightsGuardSent = true;
    }
    --m_depth;
    // A released level's marks belong to the enclosing one.
    for (auto it = m_marks.begin(); it != m_marks.end(); ++it)
        it.value() = std::min(it.value(), m_depth);
    if (m_depth == 0) {
        m_marks.clear();
        m_unreleased.clear();
        m_missingLevels.clear();
        m_cancelAsked = false;
        // The commit's send is the work's point of no return: from here on
        // 取消 is refused (the wait shows why), and a commit whose answer is
        // lost is found out, never taken for stopped.
        const CancellableWork::Uncancellable storing(commitSentWhy());
        try {
            const OwnStatement own(m_ownStatement);
            if (m_pipeline && !m_pipeline->isEmpty())
                commitPending();
            else
                exec(QStringLiteral("COMMIT"));
        } catch (const DbError &e) {
            if (e.isOutcomeUnknown())
                noteLostCommit();
            m_xidRows.reset();
            if (rightsGuardSent && isLoginRightsGuard(e.sql()) && e.code() == QLatin1String("22P02")) {
                m_watchedSql.clear();
                refuseExcessLoginRights();
                // Taken away again meanwhile: the transaction is rolled
                // back all the same.
                const DbError refused(QStringLiteral("数据库【%1】中的权限在保存时发生了变化：数据库用户的权限超出了程序的所有者，"
                                                     "或有其他角色可以放置本系统会执行的代码，所以这次保存没有进行。")
                                          .arg(m_databaseName),
                                      {}, QLatin1String(DbError::kLoginRightsCode));
                log::dbRefusal(refused, QStringLiteral("the rights changed while the transaction ran"));
                throw refused;
            }
            // The server found the write: the transaction was rolled back.
            if (writeCheckSent && isPgWriteCheck(e.sql()) && e.code() == QLatin1String("22P02")) {
                const QString first = firstWritingStatement();
                m_watchedSql.clear();
                if (e.message().contains(QLatin1String("a sequence moved"))) {
                    const DbError moved(sequenceMovedText(), first, QLatin1String(kUncheckedWriteCode));
                    log::dbRefusal(moved, QStringLiteral("a sequence moved in a transaction that drew no number, "
                                                         "without a right check (not undone by the rollback)"));
                    if (s_writeCheckFailsLoudly)
                        throw std::logic_error(("a sequence moved without a right check: " + first).toStdString());
                    throw moved;
                }
                refuseUncheckedWrite(first, true);
            }
            throw;
        }
        m_watchedSql.clear();
        m_xidRows.reset();
        m_failedStatements.clear();
    } else if (m_pipeline && m_pipeline->dropTrailingSavepoint(m_depth)) {
        // Nothing ran in the savepoint: it never reaches the server.
    } else if (isPostgres()) {
        // On the server the savepoint stays until the enclosing transaction
        // or savepoint ends, or this level begins one again: a round trip
        // less while a posting still holds its rows. Releasing it changes
        // nothing but the savepoint's name (its work joins the enclosing
        // level either way), and a rollback to an enclosing level undoes
        // it as it would undo the released one.
        m_unreleased.append(m_depth);
    } else {
        const OwnStatement own(m_ownStatement);
        exec(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(m_depth));
    }
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    // Undoing a stopped work is what may still be sent for it.
    const CancellableWork::Uncancellable undoing(rollbackRunsWhy());
    const bool undoingWas = m_undoing;
    m_undoing = true;
    const auto undone = qScopeGuard([this, undoingWas] { m_undoing = undoingWas; });
    --m_depth;
    if (m_depth == 0)
        m_cancelAsked = false;
    // Savepoints left open after this level go with it.
    dropUnreleasedFrom(m_depth);
    dropMarksAbove(m_depth);
    if (m_depth == 0) {
        m_firstWrite.clear();
        m_firstUnsure.clear();
        m_watchedSql.clear();
    }
    // The server rolled the transaction back when the connection broke.
    if (m_lost) {
        if (m_pipeline)
            m_pipeline->clear();
        return;
    }
    if (m_depth == 0) {
        m_missingLevels.clear();
        if (m_pipeline && !m_pipeline->isEmpty()) {
            // What waits is undone before it runs; with the BEGIN still
            // waiting nothing of the transaction reached the server.
            const bool nothingSent = m_pipeline->beginWaits();
            m_pipeline->clear();
            if (nothingSent) {
                m_failedStatements.clear();
                return;
            }
        }
        m_xidRows.reset();
        QSqlQuery q(handle());
        bool rolledBack;
        {
            const OwnStatement own(m_ownStatement);
            AnswerWatch watch(answerSocket(), currentAnswerBound());
            rolledBack = q.exec(QStringLiteral("ROLLBACK"));
        }
        if (!rolledBack) {
            // A connection that broke took the transaction with it.
            if (connectionBroke(q.lastError())) {
                m_lost = true;
                m_failedStatements.clear();
                return;
            }
            throw DbError(driverErrorText(q.lastError()), QStringLiteral("ROLLBACK"));
        }
    } else if (isPostgres()) {
        const int level = m_depth;
        // A savepoint that never reached the server (the round trip
        // failed before it) has nothing to undo there.
        if (m_missingLevels.removeAll(level) > 0) {
            if (m_pipeline)
                m_pipeline->dropFromSavepoint(level);
            return;
        }
        // Still waiting: it and what waits after it are dropped.
        if (m_pipeline && m_pipeline->dropFromSavepoint(level))
            return;
        // What waits came after the savepoint and is undone with it.
        if (m_pipeline)
            m_pipeline->clear();
        pipeline().control(QStringLiteral("ROLLBACK TO SAVEPOINT kelvo_sp%1").arg(level));
        pipeline().control(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(level));
        flushPending(false);
    } else {
        const OwnStatement own(m_ownStatement);
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT kelvo_sp%1").arg(m_depth));
        exec(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(m_depth));
    }
    // The transaction can run statements again: free the failed ones.
    m_failedStatements.clear();
}

void Database::rolledBackPastDriver(bool lost)
{
    m_depth = 0;
    m_cancelAsked = false;
    m_firstWrite.clear();
    m_firstUnsure.clear();
    m_watchedSql.clear();
    dropUnreleasedFrom(0);
    dropMarksAbove(0);
    m_missingLevels.clear();
    if (m_pipeline)
        m_pipeline->clear();
    m_xidRows.reset();
    if (lost)
        markConnectionLost();
}

PgPipeline &Database::pipeline()
{
    if (!m_pipeline)
        m_pipeline = std::make_unique<PgPipeline>();
    return *m_pipeline;
}

void Database::flushPending(bool mayReconnect)
{
    refuseWhileWaiting();
    applyBusinessDate();
    if (!m_pipeline || m_pipeline->isEmpty())
        return;
    if (m_lost) {
        m_pipeline->clear();
        throw lostError(QString(), false);
    }
    if (!m_undoing)
        guardReadOnlyDefault(m_lastSent);
    // Only a round trip that begins the transaction may be sent again.
    std::vector<PgPipeline::Entry> again;
    if (mayReconnect && !m_reconnecting && m_pipeline->beginWaits())
        again = m_pipeline->pending();
    m_noAnswerMs = 0;
    AnswerWatch::Outcome watched;
    try {
        try {
            auto *conn = static_cast<PGconn *>(pgHandle());
            const WaitingAside waiting(*this);
            AnswerWatch::run(answerSocket(), currentAnswerBound(), [&] { m_pipeline->send(conn); }, watched);
        } catch (const PgPipeline::Failure &) {
            if (watched.fired)
                m_noAnswerMs = currentAnswerBound();
            throw;
        }
        noteCancelAsked(watched.cancelled, QStringLiteral("(queued statements)"));
        guardReadOnlyDefault(QStringLiteral("(statements sent together)"));
        return;
    } catch (const DbError &e) {
        // Refused for a stopped work before anything was sent: what waits
        // goes with it (in a transaction, its rollback drops it anyway),
        // never with a later statement.
        if (e.isCancelled()) {
            if (m_depth > 0)
                m_cancelAsked = true;
            else
                m_pipeline->clear();
        }
        throw;
    } catch (const PgPipeline::Failure &f) {
        log::dbError(f.text, f.sql);
        if (!f.lost) {
            m_missingLevels += f.skippedLevels;
            if (m_depth == 0 && m_readOnlyOutside == 1 && f.code == QLatin1String("25006"))
                refuseUncheckedWrite(f.sql.simplified().left(200), true);
            if (watched.cancelled && f.code == QLatin1String("57014")) {
                noteCancelAsked(true, f.sql, false);
                throw cancelledError(f.sql);
            }
            throw DbError(f.text, f.sql, f.code);
        }
        markConnectionLost();
        // Sent again only when the BEGIN itself found the connection gone.
        if (again.empty() || f.at > 0)
            throw lostError(f.sql, false);
    }
    // The BEGIN found the connection broken, as exec() finds it for a
    // statement that changes nothing: the connection is opened again and
    // the round trip sent once more (not when the server did not answer).
    if (m_noAnswerMs > 0)
        throw lostError(QString(), false);
    const int depth = m_depth;
    // An exemption made for this transaction holds for it on the new connection.
    const bool exempt = writesExempt();
    m_depth = 0;
    m_marks.clear();
    try {
        reconnect();
    } catch (...) {
        m_depth = depth;
        throw;
    }
    m_depth = depth;
    if (exempt)
        m_marks.insert(writesExemptMark(), 1);
    m_pipeline->restore(std::move(again));
    flushPending(false);
}

void Database::commitPending()
{
    PgPipeline &p = *m_pipeline;
    if (p.beginWaits() && !p.hasStatements()) {
        // Nothing of the transaction reached the server.
        p.clear();
        return;
    }
    if (m_lost) {
        p.clear();
        throw lostError(QStringLiteral("COMMIT"), false);
    }
    // What waits and the COMMIT, in one round trip.
    const int count = p.size();
    m_noAnswerMs = 0;
    AnswerWatch::Outcome watched;
    try {
        try {
            auto *conn = static_cast<PGconn *>(pgHandle());
            const WaitingAside waiting(*this);
            AnswerWatch::run(answerSocket(), currentAnswerBound(), [&] { p.send(conn, QStringLiteral("COMMIT")); },
                             watched);
        } catch (const PgPipeline::Failure &) {
            if (watched.fired)
                m_noAnswerMs = currentAnswerBound();
            throw;
        }
    } catch (const PgPipeline::Failure &f) {
        // The write check's and the rights guard's refusals are logged as
        // such (see commit()).
        if (!isPgWriteCheck(f.sql) && !isLoginRightsGuard(f.sql))
            log::dbError(f.text, f.sql);
        if (f.lost) {
            markConnectionLost();
            throw lostError(f.sql, true);
        }
        if (f.at < count) {
            // A statement before the COMMIT failed and the COMMIT did not
            // run: the transaction ends here, with nothing stored.
            QSqlQuery q(handle());
            bool rolledBack;
            {
                const AnswerWatch watch(answerSocket(), currentAnswerBound());
                rolledBack = q.exec(QStringLiteral("ROLLBACK"));
            }
            if (!rolledBack && connectionBroke(q.lastError()))
                markConnectionLost();
        }
        if (watched.cancelled && f.code == QLatin1String("57014"))
            throw cancelledError(f.sql);
        throw DbError(f.text, f.sql, f.code);
    }
}

void Database::readyToQueue(const QString &sql)
{
    if (!isPostgres())
        throw DbError(QStringLiteral("a statement for PostgreSQL only"), sql);
    if (m_lost) {
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    // A long queue goes first: the answers of a round trip wait on the
    // connection until all of it is sent, and must never fill its buffers.
    constexpr int kMostWaiting = 32;
    if (m_pipeline && m_pipeline->size() >= kMostWaiting)
        flushPending(false);
}

std::shared_ptr<const PgRows> Database::queuePgValues(const QString &sql, const QVariantList &values)
{
    Params checked;
    for (const QVariant &v : values)
        checked.append({QString(), v});
    checkValues(sql, checked);
    refuseStatement(sql, values.isEmpty() ? Sending::Plain : Sending::Placeholders);
    noteStatement(sql);
    readyToQueue(sql);
    return pipeline().statement(sql, values);
}

std::shared_ptr<const PgRows> Database::queuePg(const QString &sql, const Params &params)
{
    checkValues(sql, params);
    refuseStatement(sql, params.isEmpty() ? Sending::Plain : Sending::Placeholders);
    noteStatement(sql);
    readyToQueue(sql);
    return pipeline().statement(sql, params);
}

std::shared_ptr<const PgRows> Database::runPgValues(const QString &sql, const QVariantList &values)
{
    std::shared_ptr<const PgRows> rows = queuePgValues(sql, values);
    flushPending();
    return rows;
}

std::shared_ptr<const PgRows> Database::runPg(const QString &sql, const Params &params)
{
    std::shared_ptr<const PgRows> rows = queuePg(sql, params);
    flushPending();
    return rows;
}

void Database::sendPending() { flushPending(); }

void Database::lockTableExclusive(const QString &table)
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("a table lock needs a transaction"));
    const QString t = canonicalTable(table);
    // SQLite: BEGIN IMMEDIATE already holds the database's write lock.
    if (isPostgres())
        exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(t));
}

void Database::noteLostCommit()
{
    m_lostCommitXid = 0;
    auto *c = static_cast<PGconn *>(pgHandle());
    m_lostCommitPid = c ? PQbackendPID(c) : 0;
    if (m_xidRows && m_xidRows->isReady() && m_xidRows->size() > 0)
        m_lostCommitXid = m_xidRows->value(0, 0).toLongLong();
    m_xidRows.reset();
}

Database::CommitOutcome Database::lostCommitOutcome()
{
    if (m_lostCommitXid == 0)
        return CommitOutcome::None;
    if (m_depth > 0)
        return CommitOutcome::Unknown;
    try {
        // "in progress": the server still holds it open (its session has
        // not noticed the cut yet, or the commit is still on its way to
        // it): asked again for a few seconds; NULL: too old to tell, never
        // for a commit of minutes ago.
        QDeadlineTimer patience(kLostCommitPatienceMs);
        for (;;) {
            const QVariant status =
                scalar(QStringLiteral("SELECT txid_status(:x)"), {{QStringLiteral("x"), m_lostCommitXid}});
            const QString s = status.toString();
            if (s == QLatin1String("committed"))
                return CommitOutcome::Stored;
            if (s == QLatin1String("aborted"))
                return CommitOutcome::NotStored;
            if (s != QLatin1String("in progress") || patience.hasExpired())
                return CommitOutcome::Unknown;
            // The session of the lost connection still holds it: it is
            // ended, so that the transaction ends one way or the other (a
            // commit already under way there is still stored) and no commit
            // on its way can reach it later.
            if (m_lostCommitPid > 0) {
                const OwnStatement own(m_ownStatement);
                scalar(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE pid = :p AND backend_xid::text = :x"),
                       {{QStringLiteral("p"), m_lostCommitPid},
                        {QStringLiteral("x"), QString::number(m_lostCommitXid & 0xffffffffLL)}});
                m_lostCommitPid = 0;
            }
            QThread::msleep(100);
        }
    } catch (const std::exception &) {
        return CommitOutcome::Unknown;
    }
}

QString Database::keyWrittenByLostCommit(const QString &table, const QString &keyColumn)
{
    if (m_lostCommitXid == 0 || !isPostgres())
        return {};
    const QString t = canonicalTable(table);
    const QString k = canonicalColumn(t, keyColumn);
    // xmin holds the transaction number without its epoch.
    const qint64 xid32 = m_lostCommitXid & 0xffffffffLL;
    return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE xmin::text = :x LIMIT 1").arg(k, t),
                  {{QStringLiteral("x"), QString::number(xid32)}})
        .toString();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

void Transaction::rollback()
{
    m_done = true;
    m_db.rollback();
}

}  // namespace kelvo::db
