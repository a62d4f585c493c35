#include "db/pgcursorreader.h"
#include "db/rowreader.h"
#include "db/storedtext.h"
#include "db/dialect.h"

#include "db/answerwatch.h"
#include "db/cancellablework.h"

#include "db/dblog.h"
#include "db/pgpipeline.h"
#include "db/pgwire.h"
#include "db/sqlitestatements.h"
#include "db/statementguard.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QLocale>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <poll.h>
#include <vector>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>

namespace kelvo::db {

namespace {

// True once PQgetResult() answers without waiting, or the connection
// failed (the next PQgetResult() says how); false when `deadline` passed
// first.
bool readyBy(PGconn *conn, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (!PQisBusy(conn))
            return true;
        if (!PQconsumeInput(conn))
            return true;
        if (!PQisBusy(conn))
            return true;
        if (deadline.hasExpired())
            return false;
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (p.fd < 0)
            return true;
        timespec wait{};
        const qint64 left = deadline.remainingTimeNSecs();
        timespec *timeout = nullptr;
        if (left >= 0) {
            wait.tv_sec = static_cast<time_t>(left / 1'000'000'000);
            wait.tv_nsec = static_cast<long>(left % 1'000'000'000);
            timeout = &wait;
        }
        if (::ppoll(&p, 1, timeout, nullptr) < 0 && errno != EINTR)
            return true;
    }
}

// Asks the server to stop what it runs for the connection (a cancel
// request is a new connection to the server).
void cancelRunning(PGconn *conn)
{
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char message[256];
        PQcancel(cancel, message, sizeof message);
        PQfreeCancel(cancel);
    }
}

// A cell's bytes (and null-ness) as a hash, and two rows alike.
size_t cellHash(const PGresult *res, int row, int column)
{
    if (PQgetisnull(res, row, column))
        return 1;
    return qHashBits(PQgetvalue(res, row, column), static_cast<size_t>(PQgetlength(res, row, column)), 2);
}

bool sameRow(const PGresult *a, int ra, const PGresult *b, int rb)
{
    const int columns = PQnfields(a);
    if (PQnfields(b) != columns)
        return false;
    for (int c = 0; c < columns; ++c) {
        const bool null = PQgetisnull(a, ra, c);
        if (null != static_cast<bool>(PQgetisnull(b, rb, c)))
            return false;
        if (null)
            continue;
        const int length = PQgetlength(a, ra, c);
        if (length != PQgetlength(b, rb, c) ||
            std::memcmp(PQgetvalue(a, ra, c), PQgetvalue(b, rb, c), static_cast<size_t>(length)) != 0)
            return false;
    }
    return true;
}

// Steps of a plan whose rows may differ with the plan that makes them (a
// limit, a grouping or a choice among equal rows, a window over an order,
// a lock, rows from outside) or that this reader cannot tell apart.
bool planStepKeepsRows(const QString &type)
{
    static const QStringList unsound = {
        QStringLiteral("Limit"),        QStringLiteral("Aggregate"),   QStringLiteral("WindowAgg"),
        QStringLiteral("Unique"),       QStringLiteral("SetOp"),       QStringLiteral("LockRows"),
        QStringLiteral("Group"),        QStringLiteral("ModifyTable"), QStringLiteral("Sample Scan"),
        QStringLiteral("Foreign Scan"), QStringLiteral("Custom Scan"), QStringLiteral("Recursive Union")};
    return !type.isEmpty() && !unsound.contains(type);
}

// Walks a plan (EXPLAIN (VERBOSE, FORMAT JSON)): false at a step that
// makes its rows depend on the plan; the names of the functions called in
// its expressions are gathered in `functions`.
bool planKeepsRows(const QJsonObject &plan, QSet<QString> &functions)
{
    if (!planStepKeepsRows(plan.value(QStringLiteral("Node Type")).toString()))
        return false;
    static const QRegularExpression call(QStringLiteral("(?:\"((?:[^\"]|\"\")+)\"|([A-Za-z_][A-Za-z0-9_$]*))\\s*\\("));
    auto gather = [&functions](const QString &text) {
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            if (one.capturedLength(1) > 0)
                functions.insert(one.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
            else
                functions.insert(one.captured(2).toLower());
        }
    };
    for (auto it = plan.constBegin(); it != plan.constEnd(); ++it) {
        const QJsonValue v = it.value();
        if (it.key() == QLatin1String("Plans")) {
            for (const QJsonValue &sub : v.toArray())
                if (!planKeepsRows(sub.toObject(), functions))
                    return false;
        } else if (v.isString()) {
            gather(v.toString());
        } else if (v.isArray()) {
            for (const QJsonValue &e : v.toArray())
                if (e.isString())
                    gather(e.toString());
        }
    }
    return true;
}

QAtomicInt g_cursorCounter{0};

// Rows of a cursor's first fetch, and the fetch times (ms) under and over
// which the next fetch takes twice or half as many rows.
constexpr int kFirstFetch = 100;
constexpr qint64 kQuickFetchMs = 8;
constexpr qint64 kSlowFetchMs = 25;
// Slices (of the reader's size) the planner expects at least for the rest
// to come from the statement itself.
constexpr double kWholeSlices = 25;
// The settings of a reader's own transaction (see setUpTransaction()).
constexpr const char *kOwnTransactionSettings[] = {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ",
                                                   "SET LOCAL jit = off", "SET LOCAL random_page_cost = 1.1"};

}  // namespace

// A SELECT read through a cursor of the server, a slice of rows a FETCH.
//
// The cursor's plan is made for its first rows (they come at once), which
// is seldom the plan that reads a whole long result soonest. So, in the
// reader's own transaction, once a second slice has come full the rest
// comes from the statement sent once more, planned for all its rows and
// read row by row (libpq's single-row mode) in the same snapshot (the
// transaction is REPEATABLE READ); the rows of the slices read are left
// out of it by their contents. (A result that ends within its first two
// slices, a short list, is never planned a second time: planning the
// statement again costs about as much as reading such a result.)
// Identical rows are interchangeable and rows tied in the statement's
// order may come in any order, so the rows are the same and their order
// is one the statement allows, as long as the rows do not depend on the
// plan: the statement's plan is looked at first (EXPLAIN), and one with a
// limit, a grouping, a window, a lock or a volatile function goes on
// reading through the cursor, as does one the planner expects to end
// within a few slices.
class PgCursorReader final : public RowReader {
public:
    static std::unique_ptr<RowReader> open(Database &db, const QString &sql, const Params &params, int sliceRows,
                                           bool background = false)
    {
        std::unique_ptr<PgCursorReader> r(new PgCursorReader(db, sql, sliceRows));
        if (background) {
            {
                auto *c = static_cast<PGconn *>(db.pgHandle());
                AnswerWatch watch(c ? PQsocket(c) : -1, db.currentAnswerBound());
                r->m_watch = &watch;
                auto unwatch = qScopeGuard([&r] { r->m_watch = nullptr; });
                r->start(params);
            }
            return r;
        }
        r->prepareStart(params);
        {
            PgCursorReader *reader = r.get();
            reader->m_starting = true;
            auto started = qScopeGuard([reader] { reader->m_starting = false; });
            reader->waitAsStatement([reader] { reader->declareAndFetch(); });
        }
        return r;
    }

    // Runs `work`, which waits for the server on the reader's connection
    // (libpq alone), as every statement of the connection is waited for:
    // from the user interface's thread with the window of a long wait,
    // whose 取消 stops it on the server.
    void waitAsStatement(const std::function<void()> &work)
    {
        AnswerWatch::Outcome watched;
        m_waitingAside = true;
        auto done = qScopeGuard([this] { m_waitingAside = false; });
        try {
            const Database::WaitingAside waiting(m_db);
            AnswerWatch::run(m_conn ? PQsocket(m_conn) : -1, m_db.currentAnswerBound(), work, watched);
            // A failure comes when the answer is taken.
            m_waitFired = watched.fired;
            m_waitCancelled = watched.cancelled;
            // Read on all the same: a transaction it is part of is not
            // committed.
            m_db.noteCancelAsked(watched.cancelled, m_sql, false);
        } catch (const DbError &e) {
            if (!m_failureToLog.isNull()) {
                log::dbError(m_failureToLog, m_sql, m_params);
                m_failureToLog = QString();
            }
            if (m_rollbackDue)
                rollBackOwn();
            if (watched.fired && e.isConnectionLost()) {
                m_db.m_noAnswerMs = m_db.currentAnswerBound();
                throw m_db.lostError(m_sql, false);
            }
            if (watched.cancelled && e.code() == QLatin1String("57014"))
                throw Database::cancelledError(m_sql);
            throw;
        }
    }
    ~PgCursorReader() override
    {
        close();
        if (m_declarePending)
            stopDeclaring();
    }

    bool next() override
    {
        if (!m_open)
            return false;
        // Waited for here from now on, under the watches of next().
        m_rowsWatch.reset();
        if (m_firstPending)
            takeFirst();
        ++m_row;
        while (!m_result || m_row >= PQntuples(m_result)) {
            // The user interface's thread waits for an answer on its way
            // (the next slice, the plan, the statement's next row) as for
            // any statement, with the window of a long wait; the answer is
            // then taken here.
            m_waitFired = m_waitCancelled = false;
            const bool onItsWay = m_inFlight || m_phase == Phase::Planning || (m_phase == Phase::Whole && !m_ahead);
            if (onItsWay && m_conn && AnswerWatch::hookServesThisThread() && !readyBy(m_conn, QDeadlineTimer(0)))
                waitAsStatement([this] { readyBy(m_conn, QDeadlineTimer(QDeadlineTimer::Forever)); });
            // The server's answer is waited for a bounded time.
            AnswerWatch watch(m_conn ? PQsocket(m_conn) : -1, m_db.currentAnswerBound());
            m_watch = &watch;
            auto unwatch = qScopeGuard([this] { m_watch = nullptr; });
            if (m_phase == Phase::Whole) {
                if (!takeWholeRow()) {
                    end();
                    return false;
                }
                break;
            }
            if (m_phase == Phase::Planning) {
                switchPlan();
                continue;
            }
            if (m_last) {
                end();
                return false;
            }
            fetch();
            m_row = 0;
        }
        // While the caller works through this slice, the next one is taken
        // off the connection as it arrives: a server whose rows are not
        // read stops as soon as the socket's buffer is full (a few hundred
        // rows), long before the end of the slice it was asked for.
        if (m_inFlight && (m_row & 127) == 127)
            PQconsumeInput(m_conn);
        ++m_rowsRead;
        return true;
    }
    bool waitRow(qint64 nsecs) override
    {
        // Rows asked for again and again are waited for under a watch of
        // their own, from the first answer "not yet" until they come: it
        // asks the server whether it still works on them (serverBusyMs()),
        // and cuts a server that has stopped answering. (The window of a
        // long wait lets the caller's timers run: they find the rows not
        // there yet while the wait goes on aside.)
        if (m_waitingAside)
            return false;
        bool ready = false;
        if (m_open && m_firstPending && nsecs < 0) {
            // The first rows waited for to the end: as a statement.
            m_rowsWatch.reset();
            waitAsStatement([&] { ready = waitRowBy(nsecs); });
            return ready;
        }
        ready = waitRowBy(nsecs);
        if (ready || !m_open) {
            m_rowsWatch.reset();
        } else if (!m_rowsWatch && m_conn) {
            m_rowsWatch = std::make_unique<AnswerWatch>(PQsocket(m_conn), m_db.currentAnswerBound());
        }
        return ready;
    }
    bool atLastRow() const override
    {
        // A slice shorter than asked for was the cursor's last.
        return m_open && !m_firstPending && m_phase == Phase::Cursor && m_last && m_result &&
               m_row + 1 >= PQntuples(m_result);
    }
    bool waitFields(qint64 nsecs) override
    {
        // The reader's thread takes the cursor's description before the
        // first rows come.
        if (m_fields.isEmpty() && m_open && m_declarePending && !m_waitingAside) {
            QDeadlineTimer by(QDeadlineTimer::Forever);
            if (nsecs >= 0)
                by.setPreciseRemainingTime(0, nsecs, Qt::PreciseTimer);
            declaredBy(by);
        }
        return !m_fields.isEmpty();
    }
    qint64 serverBusyMs() const override
    {
        return m_rowsWatch && m_rowsWatch->serverBusy() ? std::max<qint64>(1, m_rowsWatch->elapsedMs()) : 0;
    }
    bool waitRowBy(qint64 nsecs)
    {
        QDeadlineTimer by(QDeadlineTimer::Forever);
        if (nsecs >= 0)
            by.setPreciseRemainingTime(0, nsecs, Qt::PreciseTimer);
        if (m_open && m_firstPending) {
            // The first slice of a statement started in the background.
            if (m_declarePending && !declaredBy(by))
                return false;
            if (!readyBy(m_conn, by))
                return false;
            takeFirst();
            return true;
        }
        if (!m_open || (m_result && m_row + 1 < PQntuples(m_result)))
            return true;
        if (m_phase == Phase::Planning) {
            if (!readyBy(m_conn, by))
                return false;
            switchPlan();
        }
        if (m_phase == Phase::Whole)
            return wholeRowBy(by);
        // A slice on its way; without one next() asks for it (in the
        // caller's transaction) and waits.
        return !m_inFlight || readyBy(m_conn, by);
    }
    QVariant value(int column) const override
    {
        if (!atCell(column))
            return {};
        return pgCell(m_result, m_row, column, m_types[static_cast<size_t>(column)]);
    }
    bool isNull(int column) const override { return !atCell(column) || PQgetisnull(m_result, m_row, column); }
    bool utf8Text(int column, QByteArrayView &text) const override
    {
        if (!atCell(column) || m_types[static_cast<size_t>(column)] != QMetaType::QString ||
            PQgetisnull(m_result, m_row, column))
            return false;
        text = QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
        return true;
    }
    void close() override
    {
        if (!m_open)
            return;
        try {
            end();
        } catch (...) {
        }
    }
    bool letCloseElsewhere() override
    {
        // In the caller's transaction the cursor is closed by a statement
        // of the driver, in the caller's thread.
        if (m_open && !m_ownTransaction)
            return false;
        m_elsewhere = true;
        return true;
    }

private:
    // Cursor: slices by FETCH. Planning: two full slices read, the plan
    // for all rows asked for. Whole: the statement itself, row by row.
    enum class Phase { Cursor, Planning, Whole };

    PgCursorReader(Database &db, const QString &sql, int sliceRows)
        : m_db(db), m_sql(sql), m_slice(qMax(1, sliceRows))
    {
        m_name = "kelvo_rows_" + QByteArray::number(g_cursorCounter.fetchAndAddRelaxed(1) + 1);
    }

    // Started in the background: the cursor's declaration is sent with
    // the request for its first rows; a thread of the reader takes the
    // answers before theirs.
    void start(const Params &params)
    {
        prepareStart(params);
        if (m_ownTransaction && m_conn)
            setUpTransaction();
        m_followWhole = m_ownTransaction;
        m_fetchRows = qMin(m_slice, kFirstFetch);
        // Sent, not waited for: the server plans the statement while the
        // caller goes on. The cursor's declaration, its description, the
        // planner's own costs set back and the first FETCH go in one round
        // trip (libpq's pipeline mode); the server sends the answers before
        // the FETCH's at once, and a thread of the reader takes them
        // (declareInThread()).
        if (!sendOpening())
            failed(nullptr);  // throws
        m_cancel = PQgetCancel(m_conn);
        m_declarePending = true;
        m_firstPending = true;
        m_declaring = std::thread([this] { declareInThread(); });
    }

    // The statement's values, its transaction and the connection: the
    // database layer's own steps before anything of the reader is sent.
    void prepareStart(const Params &params)
    {
        m_params = params;
        QStringList names;
        m_text = positionalStatement(m_sql, names).toUtf8();
        m_values.resize(static_cast<size_t>(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVariant v;
            for (const auto &p : params) {
                const QString pn = p.first.startsWith(QLatin1Char(':')) ? p.first.mid(1) : p.first;
                if (pn == names[i]) {
                    v = p.second;
                    break;
                }
            }
            m_values[static_cast<size_t>(i)] = pgParam(v);
        }
        // A cursor lives in a transaction: the caller's, or one of its own
        // that ends with the last row.
        m_ownTransaction = !m_db.inTransaction();
        if (m_ownTransaction) {
            m_db.begin();
            // The transaction's settings (setUpTransaction()) go with its
            // BEGIN, in one round trip, when nothing else waits with it.
            if (m_db.m_pipeline && m_db.m_pipeline->beginWaits() && m_db.m_pipeline->size() == 1) {
                for (const char *setting : kOwnTransactionSettings)
                    m_db.m_pipeline->control(QString::fromLatin1(setting));
                m_settingsSent = true;
            }
        }
        m_conn = static_cast<PGconn *>(m_db.pgConnection());
    }

    // In its own transaction: read in one snapshot, planned for first rows.
    void setUpTransaction()
    {
        // Compiling a long statement's expressions (JIT) costs hundreds
        // of milliseconds before its first row; a result read in slices
        // is there to show its first rows at once. For the same reason
        // the planner is told that reading a table in an index's order
        // costs little more than reading it straight through (as it
        // does for tables the server holds in memory): a join then
        // streams from the indexes (merge joins) instead of hashing a
        // whole table before its first row. Every statement of the
        // transaction sees the cursor's snapshot. (Usually sent with the
        // BEGIN already: prepareStart().)
        if (m_settingsSent)
            return;
        QByteArray settings;
        for (const char *setting : kOwnTransactionSettings)
            settings += QByteArray(setting) + "; ";
        PGresult *jit = PQexec(m_conn, settings.constData());
        if (!jit || PQresultStatus(jit) != PGRES_COMMAND_OK)
            failed(jit);  // throws
        PQclear(jit);
    }

    // The cursor declared and its first rows read, waiting for them (libpq
    // alone: it may run in a thread aside while the caller's thread shows
    // the wait).
    void declareAndFetch()
    {
        if (m_ownTransaction && m_conn)
            setUpTransaction();
        m_followWhole = m_ownTransaction;
        // The first rows now (and with them the column names); a small
        // slice, so that they come as soon as the server has them. The
        // cursor's declaration, the planner's own costs set back and the
        // first FETCH go in one round trip.
        m_fetchRows = qMin(m_slice, kFirstFetch);
        if (!sendOpening(false))
            failed(nullptr);  // throws
        PGresult *res = nullptr;
        if (!takeCommand(res, PGRES_COMMAND_OK))
            failed(res);  // throws
        PQclear(res);
        if (m_ownTransaction) {
            if (!takeCommand(res, PGRES_COMMAND_OK))
                failed(res);  // throws
            PQclear(res);
        }
        m_inFlight = true;
        m_inFlightRows = m_fetchRows;
        fetch();
        takeFields();
    }

    // In the reader's thread, for a statement started in the background:
    // the answers of the opening are taken up to the first rows', which
    // are not waited for (the server works on them, a sort of the whole
    // result say, while the caller goes on). The connection is this
    // thread's until it is done.
    void declareInThread()
    {
        PGresult *failure = nullptr;
        PGresult *described = nullptr;
        // The cursor, its columns (so that the caller can show them while
        // the server still works on the first rows) and, in the reader's
        // own transaction, the costs set back; the FETCH's answer is left
        // for the caller.
        PGresult *declared = nullptr;
        bool ok = takeCommand(declared, PGRES_COMMAND_OK);
        if (ok) {
            PQclear(declared);
            ok = takeCommand(described, PGRES_COMMAND_OK);
            if (!ok) {
                failure = described;
                described = nullptr;
            }
        } else {
            failure = declared;
        }
        if (ok && m_ownTransaction) {
            PGresult *set = nullptr;
            ok = takeCommand(set, PGRES_COMMAND_OK);
            if (ok)
                PQclear(set);
            else
                failure = set;
        }
        if (!ok)
            leavePipeline();
        const bool fetchSent = ok;
        std::lock_guard<std::mutex> lock(m_declareMutex);
        m_declareOk = ok;
        m_declareFailure = failure;
        m_declareFetchSent = fetchSent;
        m_declareDescribed = described;
        m_declareDone = true;
        m_declareChanged.notify_all();
    }

    // The opening of a reader, in one round trip (see start()): with the
    // cursor's description for a reader started in the background. False
    // when it could not be sent.
    bool sendOpening(bool describe = true)
    {
        if (!m_conn || !PQenterPipelineMode(m_conn))
            return false;
        m_inPipeline = true;
        const QByteArray declare = "DECLARE " + m_name + " NO SCROLL CURSOR FOR " + m_text;
        const PgParamArrays values(m_values);
        bool ok = PQsendQueryParams(m_conn, declare.constData(), values.count(), nullptr, values.data.data(),
                                    values.lengths.data(), values.formats.data(), 0) &&
                  (!describe || PQsendDescribePortal(m_conn, m_name.constData()));
        if (ok && m_ownTransaction)
            ok = PQsendQueryParams(m_conn, "SET LOCAL random_page_cost TO DEFAULT", 0, nullptr, nullptr, nullptr,
                                   nullptr, 0);
        // The answers so far leave the server before the FETCH runs.
        if (describe)
            ok = ok && PQsendFlushRequest(m_conn);
        ok = ok && PQsendQueryParams(m_conn, fetchStatement(m_fetchRows).constData(), 0, nullptr, nullptr, nullptr,
                                     nullptr, 0);
        // Sent whatever happened, so that the pipeline ends.
        ok = PQpipelineSync(m_conn) && ok;
        if (!ok)
            leavePipeline();
        return ok;
    }

    // The answer of the next command of the pipeline, up to its end: true
    // when it has the status expected (`res` holds it).
    bool takeCommand(PGresult *&res, ExecStatusType expected)
    {
        res = PQgetResult(m_conn);
        if (res)
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
        return res && PQresultStatus(res) == expected;
    }

    // The connection leaves the pipeline of the opening: what is left of
    // its answers is taken and dropped, up to the end of the pipeline.
    void leavePipeline()
    {
        if (!m_inPipeline)
            return;
        m_inPipeline = false;
        bool betweenCommands = false;
        while (PQstatus(m_conn) == CONNECTION_OK) {
            PGresult *res = PQgetResult(m_conn);
            if (!res) {
                // Two ends in a row: nothing more was sent.
                if (betweenCommands)
                    break;
                betweenCommands = true;
                continue;
            }
            betweenCommands = false;
            const bool end = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
            PQclear(res);
            if (end)
                break;
        }
        PQexitPipelineMode(m_conn);
    }

    // The reader's thread is done (true; a failure of the statement is
    // thrown), or `deadline` passed first.
    bool declaredBy(const QDeadlineTimer &deadline)
    {
        {
            std::unique_lock<std::mutex> lock(m_declareMutex);
            if (deadline.isForever())
                m_declareChanged.wait(lock, [this] { return m_declareDone; });
            else if (!m_declareChanged.wait_for(lock, std::chrono::nanoseconds(qMax<qint64>(0, deadline.remainingTimeNSecs())),
                                                [this] { return m_declareDone; }))
                return false;
        }
        joinDeclaring();
        if (!m_declareOk) {
            PGresult *failure = m_declareFailure;
            m_declareFailure = nullptr;
            failed(failure);  // throws
        }
        return true;
    }

    void joinDeclaring()
    {
        if (m_declaring.joinable())
            m_declaring.join();
        m_declarePending = false;
        if (m_declareDescribed) {
            if (m_fields.isEmpty())
                takeFields(m_declareDescribed);
            PQclear(m_declareDescribed);
            m_declareDescribed = nullptr;
        }
        if (m_declareFetchSent) {
            m_declareFetchSent = false;
            m_inFlight = true;
            m_inFlightRows = m_fetchRows;
        }
        if (m_cancel) {
            PQfreeCancel(m_cancel);
            m_cancel = nullptr;
        }
    }

    // Left while the reader's thread still waits for the cursor: a
    // declaration still planned after a moment is cancelled.
    void stopDeclaring()
    {
        {
            std::unique_lock<std::mutex> lock(m_declareMutex);
            if (!m_declareChanged.wait_for(lock, std::chrono::milliseconds(15), [this] { return m_declareDone; }) &&
                m_cancel) {
                char message[256];
                PQcancel(m_cancel, message, sizeof message);
            }
        }
        joinDeclaring();
        if (m_declareFailure) {
            PQclear(m_declareFailure);
            m_declareFailure = nullptr;
        }
    }

    // The columns of `result` (by default the first slice), unless the
    // cursor's description gave them already.
    void takeFields(const PGresult *result = nullptr)
    {
        if (!result)
            result = m_result;
        if (m_fields.isEmpty()) {
            for (int i = 0; i < PQnfields(result); ++i) {
                m_fields << QString::fromUtf8(PQfname(result, i));
                m_types.push_back(pgMetaType(PQftype(result, i)));
            }
        }
        m_row = -1;
    }

    // The first slice asked for in the background becomes the current one.
    void takeFirst()
    {
        if (m_declarePending)
            declaredBy(QDeadlineTimer(QDeadlineTimer::Forever));
        m_firstPending = false;
        fetch();
        takeFields();
    }

    // Sends `sql` (the statement, or one around it) with the statement's
    // values; in single-row mode when asked.
    bool send(const QByteArray &sql, bool singleRows = false)
    {
        const PgParamArrays values(m_values);
        if (!m_conn || !PQsendQueryParams(m_conn, sql.constData(), values.count(), nullptr, values.data.data(),
                                          values.lengths.data(), values.formats.data(), 0))
            return false;
        if (singleRows)
            PQsetSingleRowMode(m_conn);
        return true;
    }

    // A row is current and the column is one of the result's.
    bool atCell(int column) const
    {
        return m_result && m_row >= 0 && m_row < PQntuples(m_result) && column >= 0 &&
               column < static_cast<int>(m_types.size());
    }

    // The next slice. Its size follows the server's pace: doubled (up to
    // the reader's slice) while a fetch is quick, halved when one is slow,
    // so that a statement whose rows come slowly (a filter over a long
    // table) never holds the caller for long in one fetch.
    void fetch()
    {
        if (m_result) {
            // Until the plan for all rows has been looked at, the rows read
            // are kept: the statement's own rows leave them out.
            if (m_followWhole)
                m_readSlices.push_back(m_result);
            else
                PQclear(m_result);
            m_result = nullptr;
        }
        const int rows = m_inFlight ? m_inFlightRows : m_fetchRows;
        QElapsedTimer clock;
        clock.start();
        PGresult *res = nullptr;
        if (m_inFlight) {
            // The slice asked for while the caller read the one before.
            m_inFlight = false;
            res = PQgetResult(m_conn);
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
            leavePipeline();
        } else if (m_conn) {
            // What waits on the connection goes first (nothing does while
            // the reader starts).
            if (!m_starting)
                m_conn = static_cast<PGconn *>(m_db.pgConnection());
            res = PQexec(m_conn, fetchStatement(rows).constData());
        }
        if (!res || PQresultStatus(res) != PGRES_TUPLES_OK)
            failed(res);  // throws
        m_result = res;
        m_last = PQntuples(res) < rows;
        // How long the caller was held decides the next slice's size.
        const qint64 ms = clock.elapsed();
        if (ms < kQuickFetchMs)
            m_fetchRows = qMin(m_slice, rows * 2);
        else if (ms > kSlowFetchMs)
            m_fetchRows = qMax(qMin(m_slice, kFirstFetch), rows / 2);
        if (m_last || !m_ownTransaction)
            return;
        if (m_followWhole && !m_readSlices.empty()) {
            // A second full slice: while the caller reads it, the
            // statement's plan for all its rows is made. (After the first
            // one the next slice is asked for instead: a result that ends
            // there is not planned again.)
            m_followWhole = false;
            if (send("EXPLAIN (VERBOSE, FORMAT JSON) " + m_text)) {
                m_phase = Phase::Planning;
                return;
            }
            dropReadSlices();
        }
        // In the reader's own transaction the server works on the next
        // slice while the caller reads this one.
        sendFetch();
    }

    void dropReadSlices()
    {
        for (PGresult *r : m_readSlices)
            PQclear(r);
        m_readSlices.clear();
    }

    void sendFetch()
    {
        if (PQsendQuery(m_conn, fetchStatement(m_fetchRows).constData())) {
            m_inFlight = true;
            m_inFlightRows = m_fetchRows;
        }
    }

    QByteArray fetchStatement(int rows) const
    {
        return "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + m_name;
    }

    // The plan for all rows has come (after the second slice was read): the
    // rest comes from the statement itself when its rows do not depend on
    // the plan, from the cursor otherwise.
    void switchPlan()
    {
        PGresult *res = PQgetResult(m_conn);
        if (res)
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
        if (!res || PQresultStatus(res) != PGRES_TUPLES_OK || PQntuples(res) < 1)
            failed(res);  // throws
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(PQgetvalue(res, 0, 0), PQgetlength(res, 0, 0)));
        PQclear(res);
        QSet<QString> functions;
        const QJsonObject plan = doc.array().at(0).toObject().value(QStringLiteral("Plan")).toObject();
        // A short result is read soonest where it is: the statement would
        // start over from its first row.
        const bool many = plan.value(QStringLiteral("Plan Rows")).toDouble() >= kWholeSlices * m_slice;
        const bool sound = many && planKeepsRows(plan, functions) && !anyVolatile(functions);
        if (!sound || !send(m_text, true)) {
            m_phase = Phase::Cursor;
            dropReadSlices();
            sendFetch();
            return;
        }
        m_phase = Phase::Whole;
        // The rows read from the cursor, to be left out of the statement's.
        m_readSlices.push_back(m_result);
        m_result = nullptr;
        m_row = -1;
        // Rows are told apart first by the column with the most different
        // values among them; rows alike in it are compared whole.
        size_t most = 0;
        for (int c = 0; c < PQnfields(m_readSlices.front()); ++c) {
            QSet<size_t> values;
            for (const PGresult *slice : m_readSlices)
                for (int r = 0; r < PQntuples(slice); ++r)
                    values.insert(cellHash(slice, r, c));
            if (static_cast<size_t>(values.size()) > most) {
                most = static_cast<size_t>(values.size());
                m_keyColumn = c;
            }
        }
        for (size_t s = 0; s < m_readSlices.size(); ++s)
            for (int r = 0; r < PQntuples(m_readSlices[s]); ++r)
                m_leftOut.emplace(cellHash(m_readSlices[s], r, m_keyColumn), ReadRow{s, r});
    }

    // Whether a function of these names may give another value at each
    // call (asked of the server; on any doubt, yes).
    bool anyVolatile(const QSet<QString> &functions)
    {
        if (functions.isEmpty())
            return false;
        QByteArray list = "{";
        for (const QString &f : functions) {
            if (list.size() > 1)
                list += ',';
            QByteArray name = f.toUtf8();
            name.replace('\\', "\\\\").replace('"', "\\\"");
            list += '"' + name + '"';
        }
        list += '}';
        const char *values[] = {list.constData()};
        PGresult *res = PQexecParams(m_conn,
                                     "SELECT count(*) FROM pg_catalog.pg_proc WHERE provolatile = 'v' AND "
                                     "proname::text = ANY ($1::text[])",
                                     1, nullptr, values, nullptr, nullptr, 0);
        if (!res || PQresultStatus(res) != PGRES_TUPLES_OK)
            failed(res);  // throws
        const bool any = std::strcmp(PQgetvalue(res, 0, 0), "0") != 0;
        PQclear(res);
        return any;
    }

    // The statement's next row that is not one read from the cursor is
    // taken off the connection (true), or `deadline` passes first.
    bool wholeRowBy(const QDeadlineTimer &deadline)
    {
        for (;;) {
            if (!m_ahead) {
                if (!readyBy(m_conn, deadline))
                    return false;
                m_ahead = PQgetResult(m_conn);
                if (!m_ahead)
                    return true;
            }
            if (m_leftOut.empty() || PQresultStatus(m_ahead) != PGRES_SINGLE_TUPLE)
                return true;
            const auto [from, to] = m_leftOut.equal_range(cellHash(m_ahead, 0, m_keyColumn));
            auto same = from;
            while (same != to && !sameRow(m_readSlices[same->second.slice], same->second.row, m_ahead, 0))
                ++same;
            if (same == to)
                return true;
            m_leftOut.erase(same);
            PQclear(m_ahead);
            m_ahead = nullptr;
            if (m_leftOut.empty())
                dropReadSlices();
        }
    }

    // The statement's next row becomes the current one; false after its last.
    bool takeWholeRow()
    {
        wholeRowBy(QDeadlineTimer(QDeadlineTimer::Forever));
        PGresult *res = m_ahead;
        m_ahead = nullptr;
        if (m_result) {
            PQclear(m_result);
            m_result = nullptr;
        }
        if (res && PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
            m_result = res;
            m_row = 0;
            return true;
        }
        // The end of the rows, or a failure: the connection is left idle.
        while (PGresult *more = PQgetResult(m_conn))
            PQclear(more);
        m_wholeDone = true;
        if (!res || PQresultStatus(res) != PGRES_TUPLES_OK)
            failed(res);  // throws
        PQclear(res);
        return false;
    }

    // The statement or a fetch failed: the reader ends, and the failure is
    // thrown as every statement of the database layer throws it.
    [[noreturn]] void failed(PGresult *res)
    {
        m_firstPending = false;
        leavePipeline();
        const bool unanswered = m_rowsWatch && m_rowsWatch->fired();
        m_rowsWatch.reset();
        QString code;
        const QString reason = pgErrorText(m_conn, res, &code);
        if (res)
            PQclear(res);
        // Waited for aside: logged in the caller's thread, which also shows it.
        if (m_waitingAside)
            m_failureToLog = reason;
        else
            log::dbError(reason, m_sql, m_params);
        const bool lost = pgConnectionBroke(m_conn, code);
        if (lost)
            m_db.m_noAnswerMs =
                (m_watch && m_watch->fired()) || unanswered || m_waitFired ? m_db.currentAnswerBound() : 0;
        const bool cancelled = m_waitCancelled && code == QLatin1String("57014");
        m_waitFired = m_waitCancelled = false;
        m_open = false;
        m_inFlight = false;
        m_phase = Phase::Cursor;
        release();
        if (lost)
            m_db.markConnectionLost();
        if (m_ownTransaction) {
            m_ownTransaction = false;
            // Waited for aside, the driver's connection is still the
            // caller's thread's: the rollback follows there.
            if (m_waitingAside)
                m_rollbackDue = true;
            else
                rollBackOwn();
        }
        if (lost)
            throw m_db.lostError(m_sql, false);
        if (cancelled)
            throw Database::cancelledError(m_sql);
        throw DbError(reason, m_sql, code);
    }

    void rollBackOwn()
    {
        m_rollbackDue = false;
        try {
            m_db.rollback();
        } catch (...) {
        }
    }

    void release()
    {
        for (PGresult **r : {&m_result, &m_ahead})
            if (*r) {
                PQclear(*r);
                *r = nullptr;
            }
        dropReadSlices();
        m_leftOut.clear();
    }

    // After the last row or when the rest is left: the cursor goes (with
    // the reader's own transaction, which wrote nothing and is rolled back).
    void end()
    {
        m_rowsWatch.reset();
        m_open = false;
        m_firstPending = false;
        if (m_declarePending)
            stopDeclaring();
        const bool whole = m_phase == Phase::Whole && !m_wholeDone;
        // The statement still runs unless its end has come.
        const bool running = whole && !(m_ahead && PQresultStatus(m_ahead) != PGRES_SINGLE_TUPLE);
        const bool planning = m_phase == Phase::Planning;
        m_phase = Phase::Cursor;
        release();
        if (whole) {
            // The statement's rows left: the server stops at once.
            if (running)
                cancelRunning(m_conn);
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
        }
        if (m_inFlight || planning) {
            // A slice (or the plan) asked for and left. Its rows are usually
            // on their way and are dropped; one the server is still working
            // on after a moment is stopped (a cancel request is a new
            // connection to the server, dearer than a short wait). The
            // transaction it belongs to is rolled back below.
            m_inFlight = false;
            if (!readyBy(m_conn, QDeadlineTimer(15)))
                cancelRunning(m_conn);
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
        }
        leavePipeline();
        if (m_ownTransaction && m_elsewhere) {
            // In the thread that stops the statement, past the driver.
            m_ownTransaction = false;
            if (m_db.isConnectionLost()) {
                m_db.rolledBackPastDriver(false);
                return;
            }
            PGresult *res = PQexec(m_conn, "ROLLBACK");
            const bool done = res && PQresultStatus(res) == PGRES_COMMAND_OK;
            if (res)
                PQclear(res);
            m_db.rolledBackPastDriver(!done && PQstatus(m_conn) != CONNECTION_OK);
        } else if (m_ownTransaction) {
            m_ownTransaction = false;
            m_db.rollback();
        } else if (m_conn && !m_db.isConnectionLost()) {
            m_conn = static_cast<PGconn *>(m_db.pgConnection());
            const QByteArray sql = "CLOSE " + m_name;
            PQclear(PQexec(m_conn, sql.constData()));
        }
    }

    Database &m_db;
    // The bound on the answer now waited for (none between waits).
    const AnswerWatch *m_watch = nullptr;
    // The rows a caller of waitRow() comes back for.
    std::unique_ptr<AnswerWatch> m_rowsWatch;
    bool m_starting = false;  // the statement and its first rows are sent (open())
    bool m_settingsSent = false;  // the own transaction's settings went with its BEGIN
    bool m_inPipeline = false;    // the opening's pipeline is not ended yet (sendOpening())
    bool m_waitingAside = false;  // waitAsStatement() runs
    bool m_rollbackDue = false;   // the own transaction failed while waitAsStatement() ran
    QString m_failureToLog;       // the server's reason of a failure while waitAsStatement() ran
    // What the watch of the last wait aside saw, for the answer taken after it.
    bool m_waitFired = false;
    bool m_waitCancelled = false;
    QString m_sql;
    Params m_params;
    QByteArray m_text;              // the statement with positional placeholders
    std::vector<PgParam> m_values;  // its values in their order
    int m_slice;
    QByteArray m_name;
    PGconn *m_conn = nullptr;
    PGresult *m_result = nullptr;
    int m_row = -1;
    int m_fetchRows = 1;
    int m_inFlightRows = 0;
    bool m_inFlight = false;  // a FETCH sent, its rows not taken yet
    bool m_firstPending = false;  // the first slice asked for in the background, not taken yet
    bool m_declarePending = false;  // the cursor's DECLARE sent in the background, the reader's thread not joined
    std::thread m_declaring;        // takes the opening's answers before the first FETCH's
    std::mutex m_declareMutex;
    std::condition_variable m_declareChanged;
    bool m_declareDone = false;
    bool m_declareOk = false;
    bool m_declareFetchSent = false;
    PGresult *m_declareFailure = nullptr;
    PGresult *m_declareDescribed = nullptr;  // the cursor's columns, described by the reader's thread
    PGcancel *m_cancel = nullptr;  // made before the thread starts
    bool m_elsewhere = false;       // close() may run in another thread (letCloseElsewhere)
    bool m_last = false;
    bool m_ownTransaction = false;
    bool m_followWhole = false;  // the plan for all rows is asked for after a second full slice
    bool m_wholeDone = false;    // the statement's rows have all come
    Phase m_phase = Phase::Cursor;
    PGresult *m_ahead = nullptr;                     // the statement's next row, taken off the connection
    // The slices read from the cursor before the switch, until each of
    // their rows is met again among the statement's.
    std::vector<PGresult *> m_readSlices;
    struct ReadRow {
        size_t slice;
        int row;
    };
    std::unordered_multimap<size_t, ReadRow> m_leftOut;  // rows read and not met again, by their key's hash
    int m_keyColumn = 0;
    std::vector<QMetaType::Type> m_types;  // each column's value type, as the driver types it
};

std::unique_ptr<RowReader> openPgCursor(Database &db, const QString &sql, const Params &params, int sliceRows,
                                        bool background)
{
    return PgCursorReader::open(db, sql, params, sliceRows, background);
}

}  // namespace kelvo::db
