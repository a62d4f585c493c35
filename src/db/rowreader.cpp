#include "db/rowreader.h"
#include "db/pgcursorreader.h"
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

// The rows of a statement run by the Qt driver (SQLite; and on PostgreSQL a
// result that is read to its end at once).
class StatementRowReader final : public RowReader {
public:
    StatementRowReader(QSqlQuery query, const QString &sql) : m_query(std::move(query)), m_sql(sql)
    {
        const QSqlRecord rec = m_query.record();
        for (int i = 0; i < rec.count(); ++i)
            m_fields << rec.fieldName(i);
    }
    ~StatementRowReader() override { close(); }

    bool next() override
    {
        if (!m_open)
            return false;
        if (m_query.next()) {
            ++m_rowsRead;
            return true;
        }
        const QSqlError e = m_query.lastError();
        close();
        if (e.isValid() && e.type() != QSqlError::NoError) {
            const QString reason = driverErrorText(e);
            log::dbError(reason, m_sql);
            throw DbError(reason, m_sql, e.nativeErrorCode());
        }
        return false;
    }
    QVariant value(int column) const override { return m_query.value(column); }
    bool isNull(int column) const override { return m_query.isNull(column); }
    void close() override
    {
        if (!m_open)
            return;
        m_open = false;
        m_query.finish();
    }
    // SQLite: resetting a statement that sorts frees its sorter.
    bool letCloseElsewhere() override { return m_query.driver() && m_query.driver()->dbmsType() == QSqlDriver::SQLite; }

private:
    QSqlQuery m_query;
    QString m_sql;
};

// The rows of a SQLite statement, stepped on the connection's own handle.
// The driver prepares the statement, binds its values and runs it to its
// first row (so that binding and a refused statement are exactly as every
// other statement's); the reader then reads each cell straight from the
// statement and steps it itself, without a QVariant per cell: a text cell
// is offered as its UTF-8 bytes, and value() gives what the driver gives
// for each storage class (integers as 64-bit integers, floating numbers as
// double, texts as QString, blobs as QByteArray, NULL as a null QString),
// whatever the column's declared type.
class SqliteRowReader final : public RowReader {
public:
    SqliteRowReader(QSqlQuery query, const QString &sql, sqlite3_stmt *stmt)
        : m_query(std::move(query)), m_sql(sql), m_stmt(stmt)
    {
        const QSqlRecord rec = m_query.record();
        for (int i = 0; i < rec.count(); ++i)
            m_fields << rec.fieldName(i);
        m_columns = static_cast<int>(m_fields.size());
        // The driver has run the statement to its first row; a statement
        // without rows has been reset by it.
        m_pending = sqlite3_stmt_busy(m_stmt) != 0;
        m_noRows = !m_pending;
    }
    ~SqliteRowReader() override { close(); }

    // The statement under the driver's result, or nullptr.
    static sqlite3_stmt *statementOf(const QSqlQuery &query)
    {
        const QSqlResult *result = query.result();
        if (!result)
            return nullptr;
        const QVariant h = result->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
            return nullptr;
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    }

    bool next() override
    {
        if (!m_open)
            return false;
        if (m_noRows) {
            close();
            return false;
        }
        if (m_ahead)
            return nextAhead();
        if (m_pending) {
            // The row the driver stepped to when it ran the statement.
            m_pending = false;
            m_atRow = true;
            ++m_rowsRead;
            return true;
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_atRow = true;
            ++m_rowsRead;
            return true;
        }
        m_atRow = false;
        if (rc == SQLITE_DONE) {
            close();
            return false;
        }
        // As the driver: the statement's own error comes with its reset.
        const int code = sqlite3_reset(m_stmt);
        const DbError error = sqliteError(sqlite3_db_handle(m_stmt), code != SQLITE_OK ? code : rc, m_sql);
        close();
        throw error;
    }
    bool waitRow(qint64 nsecs) override
    {
        if (!m_ahead || !m_open || m_noRows || (m_batch && m_batchRow + 1 < m_batch->rows) ||
            (m_batch && m_batch->end))
            return true;
        std::unique_lock<std::mutex> lock(m_aheadMutex);
        if (nsecs < 0)
            m_aheadChanged.wait(lock, [this] { return !m_ready.empty(); });
        else
            m_aheadChanged.wait_for(lock, std::chrono::nanoseconds(nsecs), [this] { return !m_ready.empty(); });
        return !m_ready.empty();
    }
    bool atLastRow() const override
    {
        return m_open && m_ahead && m_batch && m_batch->end && !m_batch->failure && m_batchRow + 1 >= m_batch->rows;
    }
    void readAhead() override
    {
        if (m_ahead || !m_open || m_noRows)
            return;
        m_ahead = true;
        m_atRow = false;
        const bool first = m_pending;
        m_pending = false;
        m_aheadThread = std::thread([this, first] { stepAhead(first); });
    }
    QVariant value(int column) const override
    {
        if (!atCell(column))
            return {};
        if (m_ahead) {
            const Cell &c = cellAhead(column);
            switch (c.type) {
            case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(c.integer));
            case SQLITE_FLOAT: return QVariant(c.real);
            case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
            case SQLITE_BLOB: return QVariant(m_batch->bytes.mid(c.offset, c.length));
            default: return QVariant(storedText(m_batch->bytes.constData() + c.offset, c.length));
            }
        }
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB: {
            const char *blob = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
            return QVariant(QByteArray(blob, sqlite3_column_bytes(m_stmt, column)));
        }
        default: {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            return QVariant(storedText(text, sqlite3_column_bytes(m_stmt, column)));
        }
        }
    }
    bool isNull(int column) const override
    {
        if (!atCell(column))
            return true;
        if (m_ahead)
            return cellAhead(column).type == SQLITE_NULL;
        return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    }
    bool utf8Text(int column, QByteArrayView &text) const override
    {
        if (!atCell(column))
            return false;
        if (m_ahead) {
            const Cell &c = cellAhead(column);
            if (c.type != SQLITE_TEXT)
                return false;
            text = QByteArrayView(m_batch->bytes.constData() + c.offset, c.length);
            return true;
        }
        if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
            return false;
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        if (!bytes)
            return false;
        text = QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column));
        return true;
    }
    void close() override
    {
        if (!m_open)
            return;
        m_open = false;
        m_atRow = false;
        m_pending = false;
        if (m_aheadThread.joinable()) {
            // A step still running (a long search or sort) is interrupted;
            // an interrupt given while the thread waits for room is
            // forgotten by SQLite once no statement runs.
            {
                std::lock_guard<std::mutex> lock(m_aheadMutex);
                m_aheadStop = true;
                if (m_stepping)
                    sqlite3_interrupt(sqlite3_db_handle(m_stmt));
            }
            m_aheadChanged.notify_all();
            m_aheadThread.join();
        }
        m_ready.clear();
        m_batch.reset();
        m_query.finish();
    }
    // Only a statement that sorts has much to free when it is reset (its
    // sorter); any other is left here at once. One read ahead by a thread
    // may be in the middle of a long step.
    bool letCloseElsewhere() override
    {
        return m_open && (m_ahead || sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_SORT, 0) > 0);
    }

private:
    // Rows read ahead: cells copied off the statement, texts and blobs as
    // their bytes in one buffer a batch.
    struct Cell {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    struct Batch {
        std::vector<Cell> cells;
        QByteArray bytes;
        int rows = 0;
        bool end = false;  // the statement's last rows (or its failure) come with this batch
        std::optional<DbError> failure;
    };
    // Rows a batch holds at most, batches held ahead at most, and how long
    // rows that come slowly are held before their batch is handed over.
    static constexpr int kBatchRows = 256;
    static constexpr size_t kBatchesAhead = 32;
    static constexpr qint64 kBatchNsecs = 5'000'000;

    bool atCell(int column) const { return m_atRow && column >= 0 && column < m_columns; }
    const Cell &cellAhead(int column) const
    {
        return m_batch->cells[static_cast<size_t>(m_batchRow) * static_cast<size_t>(m_columns) +
                              static_cast<size_t>(column)];
    }

    bool nextAhead()
    {
        m_atRow = false;
        if (m_batch && m_batchRow + 1 < m_batch->rows) {
            ++m_batchRow;
            m_atRow = true;
            ++m_rowsRead;
            return true;
        }
        if (m_batch && m_batch->end) {
            std::optional<DbError> failure = m_batch->failure;
            close();
            if (failure)
                throw *failure;
            return false;
        }
        {
            std::unique_lock<std::mutex> lock(m_aheadMutex);
            m_aheadChanged.wait(lock, [this] { return !m_ready.empty(); });
            m_batch = std::move(m_ready.front());
            m_ready.pop_front();
        }
        m_aheadChanged.notify_all();
        m_batchRow = -1;
        return nextAhead();
    }

    // The thread that reads ahead: steps the statement and hands over its
    // rows a batch at a time, at most kBatchesAhead batches ahead.
    void stepAhead(bool first)
    {
        sqlite3 *connection = sqlite3_db_handle(m_stmt);
        for (;;) {
            auto batch = std::make_unique<Batch>();
            batch->cells.reserve(static_cast<size_t>(kBatchRows) * static_cast<size_t>(m_columns));
            QElapsedTimer clock;
            clock.start();
            while (batch->rows < kBatchRows) {
                int rc = SQLITE_ROW;
                if (first) {
                    first = false;
                } else {
                    {
                        std::lock_guard<std::mutex> lock(m_aheadMutex);
                        if (m_aheadStop)
                            return;
                        m_stepping = true;
                    }
                    rc = sqlite3_step(m_stmt);
                    std::lock_guard<std::mutex> lock(m_aheadMutex);
                    m_stepping = false;
                }
                if (rc == SQLITE_ROW) {
                    copyRow(*batch);
                    if (clock.nsecsElapsed() >= kBatchNsecs)
                        break;
                    continue;
                }
                batch->end = true;
                if (rc != SQLITE_DONE) {
                    const int code = sqlite3_reset(m_stmt);
                    batch->failure = sqliteError(connection, code != SQLITE_OK ? code : rc, m_sql);
                }
                break;
            }
            const bool end = batch->end;
            {
                std::unique_lock<std::mutex> lock(m_aheadMutex);
                m_aheadChanged.wait(lock, [this] { return m_aheadStop || m_ready.size() < kBatchesAhead; });
                if (m_aheadStop)
                    return;
                m_ready.push_back(std::move(batch));
            }
            m_aheadChanged.notify_all();
            if (end)
                return;
        }
    }
    void copyRow(Batch &batch) const
    {
        for (int i = 0; i < m_columns; ++i) {
            Cell c;
            c.type = sqlite3_column_type(m_stmt, i);
            switch (c.type) {
            case SQLITE_INTEGER: c.integer = sqlite3_column_int64(m_stmt, i); break;
            case SQLITE_FLOAT: c.real = sqlite3_column_double(m_stmt, i); break;
            case SQLITE_NULL: break;
            case SQLITE_BLOB: {
                const char *blob = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
                c.length = sqlite3_column_bytes(m_stmt, i);
                c.offset = batch.bytes.size();
                batch.bytes.append(blob, c.length);
                break;
            }
            default: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                c.type = SQLITE_TEXT;
                c.length = text ? sqlite3_column_bytes(m_stmt, i) : 0;
                c.offset = batch.bytes.size();
                if (text)
                    batch.bytes.append(text, c.length);
                break;
            }
            }
            batch.cells.push_back(c);
        }
        ++batch.rows;
    }

    QSqlQuery m_query;
    QString m_sql;
    sqlite3_stmt *m_stmt;
    int m_columns = 0;
    bool m_pending = false;  // the driver's first row, not handed out yet
    bool m_noRows = false;   // the driver found no row (and reset the statement)
    bool m_atRow = false;
    // Reading ahead (readAhead()).
    bool m_ahead = false;
    std::thread m_aheadThread;
    std::mutex m_aheadMutex;
    std::condition_variable m_aheadChanged;
    std::deque<std::unique_ptr<Batch>> m_ready;
    bool m_aheadStop = false;
    bool m_stepping = false;
    std::unique_ptr<Batch> m_batch;  // the batch of the current row
    int m_batchRow = -1;
};

}  // namespace

namespace {

// A SQLite statement run to its first row by a thread of its own on the
// connection's handle, while the caller goes on; then read as any other
// (SqliteRowReader). Its column names are there at once, from the prepared
// statement, as the driver names them. Leaving it before its first row
// interrupts the statement and waits for the thread.
class SqliteBackgroundReader final : public RowReader {
public:
    SqliteBackgroundReader(QSqlQuery query, const QString &sql, const Params &params, sqlite3 *connection)
        : m_query(std::move(query)), m_sql(sql), m_params(params), m_connection(connection)
    {
        if (sqlite3_stmt *stmt = SqliteRowReader::statementOf(m_query)) {
            const int columns = sqlite3_column_count(stmt);
            for (int i = 0; i < columns; ++i)
                m_fields << QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(QLatin1Char('"'));
        }
        m_thread = std::thread([this] {
            const bool ok = m_query.exec();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ok = ok;
            m_ran = true;
            m_changed.notify_all();
        });
    }
    ~SqliteBackgroundReader() override { close(); }

    bool next() override
    {
        if (!m_open)
            return false;
        if (!m_rows && !waitRow(-1))
            return false;
        if (!m_rows)
            return false;
        const bool row = m_rows->next();
        m_rowsRead = m_rows->rowsRead();
        if (!row)
            m_open = false;
        return row;
    }
    bool waitRow(qint64 nsecs) override
    {
        if (!m_open)
            return true;
        // Read ahead, the rows after the first one come from the thread
        // that steps the statement: they are waited for there.
        if (m_rows)
            return m_rows->waitRow(nsecs);
        QElapsedTimer clock;
        clock.start();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (nsecs < 0)
                m_changed.wait(lock, [this] { return m_ran; });
            else if (!m_changed.wait_for(lock, std::chrono::nanoseconds(nsecs), [this] { return m_ran; }))
                return false;
        }
        m_thread.join();
        if (!m_ok) {
            m_open = false;
            const QSqlError e = m_query.lastError();
            const QString reason = driverErrorText(e);
            log::dbError(reason, m_sql, m_params);
            m_query.finish();
            throw DbError(reason, m_sql, e.nativeErrorCode());
        }
        if (sqlite3_stmt *stmt = SqliteRowReader::statementOf(m_query))
            m_rows = std::make_unique<SqliteRowReader>(std::move(m_query), m_sql, stmt);
        else
            m_rows = std::make_unique<StatementRowReader>(std::move(m_query), m_sql);
        m_fields = m_rows->fieldNames();
        if (!m_readAhead)
            return true;
        m_rows->readAhead();
        return m_rows->waitRow(nsecs < 0 ? -1 : std::max<qint64>(0, nsecs - clock.nsecsElapsed()));
    }
    QVariant value(int column) const override { return m_rows ? m_rows->value(column) : QVariant(); }
    bool isNull(int column) const override { return !m_rows || m_rows->isNull(column); }
    bool utf8Text(int column, QByteArrayView &text) const override
    {
        return m_rows && m_rows->utf8Text(column, text);
    }
    bool letCloseElsewhere() override { return !m_rows || m_rows->letCloseElsewhere(); }
    bool atLastRow() const override { return m_open && m_rows && m_rows->atLastRow(); }
    void readAhead() override
    {
        m_readAhead = true;
        if (m_rows)
            m_rows->readAhead();
    }
    void close() override
    {
        if (m_thread.joinable()) {
            // Still on its way to the first row: stopped where it is. An
            // interrupt that comes before the statement has begun to run is
            // forgotten when it begins, so it is given again until the
            // thread is done.
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                while (!m_ran) {
                    sqlite3_interrupt(m_connection);
                    m_changed.wait_for(lock, std::chrono::milliseconds(5));
                }
            }
            m_thread.join();
            m_query.finish();
        }
        m_open = false;
        if (m_rows)
            m_rows->close();
    }

private:
    QSqlQuery m_query;
    QString m_sql;
    Params m_params;
    sqlite3 *m_connection;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ran = false;
    bool m_ok = false;
    bool m_readAhead = false;
    std::unique_ptr<RowReader> m_rows;
};

}  // namespace

std::unique_ptr<RowReader> Database::readerOf(QSqlQuery query, const QString &sql)
{
    if (isSqlite())
        if (sqlite3_stmt *stmt = SqliteRowReader::statementOf(query))
            return std::make_unique<SqliteRowReader>(std::move(query), sql, stmt);
    return std::make_unique<StatementRowReader>(std::move(query), sql);
}

std::unique_ptr<RowReader> Database::startReader(const QString &statementText, const Params &params, int sliceRows)
{
    const QString sql = dialect::queryText(statementText, m_engine);
    // Sent without being waited for (not through AnswerWatch::run, the door
    // of every statement waited for): a stopped work's is not sent either.
    if (const CancellableWork *work = CancellableWork::current())
        work->check(sql);
    refuseStatement(sql, params.isEmpty() ? Sending::Plain : Sending::Placeholders);
    if (isPostgres()) {
        guardReadOnlyDefault(m_lastSent);
        if (!m_ownStatement)
            m_lastSent = sql;
    }
    if (isSqlite()) {
        checkValues(sql, params);
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        auto *connection = static_cast<sqlite3 *>(sqliteConnection());
        if (!connection || !q.prepare(sql)) {
            const QString reason = driverErrorText(q.lastError());
            log::dbError(reason, sql, params);
            throw DbError(reason, sql, q.lastError().nativeErrorCode());
        }
        // A leading U+FEFF is kept (see storedtext.h).
        for (const auto &p : params)
            q.bindValue(p.first.startsWith(QLatin1Char(':')) ? p.first : QLatin1Char(':') + p.first, markKept(p.second));
        return std::make_unique<SqliteBackgroundReader>(std::move(q), sql, params, connection);
    }
    checkValues(sql, params);
    if (m_lost) {
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    const bool outside = m_depth == 0;
    try {
        return openPgCursor(*this, sql, params, qMax(1, sliceRows), true);
    } catch (const DbError &e) {
        if (!e.isConnectionLost() || !outside || m_reconnecting || m_noAnswerMs > 0)
            throw;
    }
    reconnect();
    return openPgCursor(*this, sql, params, qMax(1, sliceRows), true);
}

std::unique_ptr<RowReader> Database::openReader(const QString &statementText, const Params &params, int sliceRows)
{
    const QString sql = dialect::queryText(statementText, m_engine);
    refuseStatement(sql, params.isEmpty() ? Sending::Plain : Sending::Placeholders);
    if (isPostgres()) {
        guardReadOnlyDefault(m_lastSent);
        if (!m_ownStatement)
            m_lastSent = sql;
    }
    if (isSqlite()) {
        QSqlQuery q = exec(sql, params);
        if (sqlite3_stmt *stmt = SqliteRowReader::statementOf(q))
            return std::make_unique<SqliteRowReader>(std::move(q), sql, stmt);
        return std::make_unique<StatementRowReader>(std::move(q), sql);
    }
    if (sliceRows <= 0)
        return std::make_unique<StatementRowReader>(exec(sql, params), sql);
    checkValues(sql, params);
    if (m_lost) {
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    const bool outside = m_depth == 0;
    try {
        return openPgCursor(*this, sql, params, sliceRows);
    } catch (const DbError &e) {
        // A read outside a transaction is run again at once on a new
        // connection, as exec() does.
        // (Not a server that gave no answer: it is not asked again at once.)
        if (!e.isConnectionLost() || !outside || m_reconnecting || m_noAnswerMs > 0)
            throw;
    }
    reconnect();
    return openPgCursor(*this, sql, params, sliceRows);
}

void Database::markConnectionLost()
{
    m_lost = true;
    m_failedStatements.clear();
}

}  // namespace kelvo::db
