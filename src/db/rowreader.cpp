#include "db/rowreader.h"

#include "db/dblog.h"
#include "db/pgwire.h"
#include "db/sqlitestatements.h"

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

#include <cmath>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <poll.h>
#include <vector>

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
    QVariant value(int column) const override
    {
        if (!atCell(column))
            return {};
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
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
        }
        }
    }
    bool isNull(int column) const override
    {
        return !atCell(column) || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    }
    bool utf8Text(int column, QByteArrayView &text) const override
    {
        if (!atCell(column) || sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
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
        m_query.finish();
    }

private:
    bool atCell(int column) const { return m_atRow && column >= 0 && column < m_columns; }

    QSqlQuery m_query;
    QString m_sql;
    sqlite3_stmt *m_stmt;
    int m_columns = 0;
    bool m_pending = false;  // the driver's first row, not handed out yet
    bool m_noRows = false;   // the driver found no row (and reset the statement)
    bool m_atRow = false;
};

// Waits up to `ms` milliseconds for the result of the statement sent on
// the connection to have arrived whole; false when it has not (or the
// connection failed).
bool resultWithin(PGconn *conn, int ms)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!PQconsumeInput(conn))
            return false;
        if (!PQisBusy(conn))
            return true;
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{PQsocket(conn), POLLIN, 0};
        if (p.fd < 0 || ::poll(&p, 1, static_cast<int>(left)) < 0)
            return false;
    }
}

QAtomicInt g_cursorCounter{0};

// Rows of a cursor's first fetch, and the fetch times (ms) under and over
// which the next fetch takes twice or half as many rows.
constexpr int kFirstFetch = 100;
constexpr qint64 kQuickFetchMs = 8;
constexpr qint64 kSlowFetchMs = 25;

}  // namespace

// A SELECT read through a cursor of the server, a slice of rows a FETCH.
class PgCursorReader final : public RowReader {
public:
    static std::unique_ptr<RowReader> open(Database &db, const QString &sql, const Params &params, int sliceRows)
    {
        std::unique_ptr<PgCursorReader> r(new PgCursorReader(db, sql, sliceRows));
        r->start(params);
        return r;
    }
    ~PgCursorReader() override { close(); }

    bool next() override
    {
        if (!m_open)
            return false;
        ++m_row;
        while (!m_result || m_row >= PQntuples(m_result)) {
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

private:
    PgCursorReader(Database &db, const QString &sql, int sliceRows)
        : m_db(db), m_sql(sql), m_slice(qMax(1, sliceRows))
    {
        m_name = "kelvo_rows_" + QByteArray::number(g_cursorCounter.fetchAndAddRelaxed(1) + 1);
    }

    void start(const Params &params)
    {
        QStringList names;
        const QString text = positionalStatement(m_sql, names);
        std::vector<PgParam> values(static_cast<size_t>(names.size()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVariant v;
            for (const auto &p : params) {
                const QString pn = p.first.startsWith(QLatin1Char(':')) ? p.first.mid(1) : p.first;
                if (pn == names[i]) {
                    v = p.second;
                    break;
                }
            }
            values[static_cast<size_t>(i)] = pgParam(v);
        }
        std::vector<const char *> data;
        std::vector<int> lengths, formats;
        for (const PgParam &p : values) {
            data.push_back(p.null ? nullptr : p.data.constData());
            lengths.push_back(static_cast<int>(p.data.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        // A cursor lives in a transaction: the caller's, or one of its own
        // that ends with the last row.
        m_ownTransaction = !m_db.inTransaction();
        if (m_ownTransaction)
            m_db.begin();
        m_conn = static_cast<PGconn *>(m_db.pgConnection());
        if (m_ownTransaction && m_conn) {
            // Compiling a long statement's expressions (JIT) costs hundreds
            // of milliseconds before its first row; a result read in slices
            // is there to show its first rows at once. For the same reason
            // the planner is told that reading a table in an index's order
            // costs little more than reading it straight through (as it
            // does for tables the server holds in memory): a join then
            // streams from the indexes (merge joins) instead of hashing a
            // whole table before its first row.
            PGresult *jit = PQexec(m_conn, "SET LOCAL jit = off; SET LOCAL random_page_cost = 1.1");
            if (!jit || PQresultStatus(jit) != PGRES_COMMAND_OK)
                failed(jit, params);  // throws
            PQclear(jit);
        }
        const QByteArray declare =
            "DECLARE " + m_name + " NO SCROLL CURSOR FOR " + text.toUtf8();
        PGresult *res = PQexecParams(m_conn, declare.constData(), static_cast<int>(values.size()), nullptr,
                                     data.data(), lengths.data(), formats.data(), 0);
        if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) {
            failed(res, params);  // throws
        }
        PQclear(res);
        // The first rows now (and with them the column names); a small
        // slice, so that they come as soon as the server has them.
        m_fetchRows = qMin(m_slice, kFirstFetch);
        fetch();
        for (int i = 0; i < PQnfields(m_result); ++i) {
            m_fields << QString::fromUtf8(PQfname(m_result, i));
            m_types.push_back(pgMetaType(PQftype(m_result, i)));
        }
        m_row = -1;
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
        } else if (m_conn) {
            // What waits on the connection goes first.
            m_conn = static_cast<PGconn *>(m_db.pgConnection());
            const QByteArray sql = fetchStatement(rows);
            res = PQexec(m_conn, sql.constData());
        }
        if (!res || PQresultStatus(res) != PGRES_TUPLES_OK)
            failed(res, {});  // throws
        m_result = res;
        m_last = PQntuples(res) < rows;
        // How long the caller was held decides the next slice's size.
        const qint64 ms = clock.elapsed();
        if (ms < kQuickFetchMs)
            m_fetchRows = qMin(m_slice, rows * 2);
        else if (ms > kSlowFetchMs)
            m_fetchRows = qMax(qMin(m_slice, kFirstFetch), rows / 2);
        // In the reader's own transaction the server works on the next
        // slice while the caller reads this one.
        if (!m_last && m_ownTransaction && PQsendQuery(m_conn, fetchStatement(m_fetchRows).constData())) {
            m_inFlight = true;
            m_inFlightRows = m_fetchRows;
        }
    }

    QByteArray fetchStatement(int rows) const
    {
        return "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + m_name;
    }

    // The statement or a fetch failed: the reader ends, and the failure is
    // thrown as every statement of the database layer throws it.
    [[noreturn]] void failed(PGresult *res, const Params &params)
    {
        QString code;
        const QString reason = pgErrorText(m_conn, res, &code);
        if (res)
            PQclear(res);
        log::dbError(reason, m_sql, params);
        const bool lost = pgConnectionBroke(m_conn, code);
        m_open = false;
        if (lost)
            m_db.markConnectionLost();
        if (m_ownTransaction) {
            m_ownTransaction = false;
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
        if (lost)
            throw DbError::connectionLost(m_sql, false);
        throw DbError(reason, m_sql, code);
    }

    // After the last row or when the rest is left: the cursor goes (with
    // the reader's own transaction, which wrote nothing and is rolled back).
    void end()
    {
        m_open = false;
        if (m_result) {
            PQclear(m_result);
            m_result = nullptr;
        }
        if (m_inFlight) {
            // A slice asked for and left. Its rows are usually on their way
            // and are dropped; one the server is still working on after a
            // moment is stopped (a cancel request is a new connection to
            // the server, dearer than a short wait). The transaction it
            // belongs to is rolled back below.
            m_inFlight = false;
            if (!resultWithin(m_conn, 15)) {
                if (PGcancel *cancel = PQgetCancel(m_conn)) {
                    char message[256];
                    PQcancel(cancel, message, sizeof message);
                    PQfreeCancel(cancel);
                }
            }
            while (PGresult *more = PQgetResult(m_conn))
                PQclear(more);
        }
        if (m_ownTransaction) {
            m_ownTransaction = false;
            m_db.rollback();
        } else if (m_conn && !m_db.isConnectionLost()) {
            m_conn = static_cast<PGconn *>(m_db.pgConnection());
            const QByteArray sql = "CLOSE " + m_name;
            PQclear(PQexec(m_conn, sql.constData()));
        }
    }

    Database &m_db;
    QString m_sql;
    int m_slice;
    QByteArray m_name;
    PGconn *m_conn = nullptr;
    PGresult *m_result = nullptr;
    int m_row = -1;
    int m_fetchRows = 1;
    int m_inFlightRows = 0;
    bool m_inFlight = false;  // a FETCH sent, its rows not taken yet
    bool m_last = false;
    bool m_ownTransaction = false;
    std::vector<QMetaType::Type> m_types;  // each column's value type, as the driver types it
};

std::unique_ptr<RowReader> Database::openReader(const QString &sql, const Params &params, int sliceRows)
{
    if (isSqlite()) {
        QSqlQuery q = exec(sql, params);
        if (sqlite3_stmt *stmt = SqliteRowReader::statementOf(q))
            return std::make_unique<SqliteRowReader>(std::move(q), sql, stmt);
        return std::make_unique<StatementRowReader>(std::move(q), sql);
    }
    if (sliceRows <= 0)
        return std::make_unique<StatementRowReader>(exec(sql, params), sql);
    if (m_lost) {
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    const bool outside = m_depth == 0;
    try {
        return PgCursorReader::open(*this, sql, params, sliceRows);
    } catch (const DbError &e) {
        // A read outside a transaction is run again at once on a new
        // connection, as exec() does.
        if (!e.isConnectionLost() || !outside || m_reconnecting)
            throw;
    }
    reconnect();
    return PgCursorReader::open(*this, sql, params, sliceRows);
}

void Database::markConnectionLost()
{
    m_lost = true;
    m_failedStatements.clear();
}

}  // namespace kelvo::db
