/*
 * Wraps SQLite's C interface for statements that are run many times. liteStatement() finds the
 * connection's store, which prepares a text once and hands out the same LiteStatement afterwards.
 * A use binds values, calls next() until it returns false, reads columns between the calls, and
 * ends with reset(). A failing prepare, bind or step is logged and thrown as DbError.
 */
#include "db/sqlitestatements.h"
#include "db/storedtext.h"

#include "db/dblog.h"

#include <sqlite3.h>

namespace kelvo::db {

LiteStatement::LiteStatement(sqlite3 *connection, const QString &sql) : m_connection(connection), m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // The length counts the closing zero byte, which spares SQLite a copy of the text. Only the
    // first statement of the text is compiled.
    const int rc = sqlite3_prepare_v3(connection, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // Finalized here because the destructor does not run when a constructor throws.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(rc);
    }
}

LiteStatement::~LiteStatement() { sqlite3_finalize(m_stmt); }

DbError sqliteError(sqlite3 *connection, int rc, const QString &sql)
{
    const char *m = connection ? sqlite3_errmsg(connection) : nullptr;
    const QString text = QString::fromUtf8(m ? m : sqlite3_errstr(rc)).trimmed();
    log::dbError(text, sql);
    return DbError(text, sql, QString::number(rc));
}

void LiteStatement::fail(int rc) const { throw sqliteError(m_connection, rc, m_sql); }

// Binding has to come before the first next() or after reset(); SQLite refuses it while a run is
// open.
LiteStatement &LiteStatement::bind(int at, double value)
{
    if (const int rc = sqlite3_bind_double(m_stmt, at, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

LiteStatement &LiteStatement::bind(int at, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, at, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

LiteStatement &LiteStatement::bind(int at, const QString &value)
{
    if (value.isNull())
        return bindNull(at);
    // A leading U+FEFF is kept (see storedtext.h).
    const QString &text = startsWithMark(value) ? withMarkKept(value) : value;
    // The length is in bytes: "abc" gives 6. SQLITE_TRANSIENT makes SQLite take its own copy,
    // needed because the string may be gone before the statement runs.
    const int rc = sqlite3_bind_text16(m_stmt, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

LiteStatement &LiteStatement::bind(int at, const QVariant &value)
{
    // As the Qt driver binds each type.
    if (!value.isValid() || value.isNull())
        return bindNull(at);
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return bind(at, value.toLongLong());
    case QMetaType::Double:
        return bind(at, value.toDouble());
    case QMetaType::QString:
        return bind(at, *static_cast<const QString *>(value.constData()));
    // Dates, times and other unlisted types are stored as their text.
    default:
        return bind(at, value.toString());
    }
}

LiteStatement &LiteStatement::bindNull(int at)
{
    if (const int rc = sqlite3_bind_null(m_stmt, at); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool LiteStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run so that it holds no lock; the connection keeps the message that fail()
    // reads.
    sqlite3_reset(m_stmt);
    fail(rc);
}

void LiteStatement::run()
{
    while (next()) {
    }
}

void LiteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset() alone keeps the bound values, and a placeholder left unbound next time would
    // reuse the old one.
    sqlite3_clear_bindings(m_stmt);
}

bool LiteStatement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

// NULL reads as 0 here and in integer(); isNull() tells them apart and is asked first.
double LiteStatement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

qint64 LiteStatement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString LiteStatement::text(int column) const
{
    const auto *s = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!s)
        return {};
    // Asked after sqlite3_column_text(), so that it counts the bytes of the UTF-8 form.
    const int n = sqlite3_column_bytes(m_stmt, column);
    // Empty text is an empty string, not a null one (as the driver reads it).
    return n ? storedText(s, n) : QStringLiteral("");
}

QByteArrayView LiteStatement::utf8(int column) const
{
    const auto *s = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return s ? QByteArrayView(s, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

// The key is the exact text. A text that fails to prepare throws before anything is stored. Two
// overlapping uses of one text would share a single run, so they must not be nested.
LiteStatement &SqliteStatements::statement(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.insert(sql, std::make_shared<LiteStatement>(m_connection, sql));
    return **it;
}

LiteStatement &liteStatement(Database &db, const QString &sql)
{
    SqliteStatements *kept = db.sqliteStatements();
    if (!kept)
        throw DbError(QStringLiteral("no SQLite connection"), sql);
    return kept->statement(sql);
}

}  // namespace kelvo::db
