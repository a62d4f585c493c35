#pragma once
// SQLite statements run on the connection's own handle, for the postings'
// statements that run once for every ledger row or line: prepared once per
// connection and kept until it closes, values bound with sqlite3_bind_*
// (never pasted into the text) and columns read with sqlite3_column_* into
// the caller's own structs, without a QVariant per value. For the database
// layer's own use; other engines keep their Prepared statements.

#include "db/database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvo::db {

class LiteStatement {
public:
    LiteStatement(sqlite3 *connection, const QString &sql);
    ~LiteStatement();
    LiteStatement(const LiteStatement &) = delete;
    LiteStatement &operator=(const LiteStatement &) = delete;

    // Placeholders are numbered from 1, in the order they stand.
    LiteStatement &bind(int at, double value);
    LiteStatement &bind(int at, qint64 value);
    LiteStatement &bind(int at, int value) { return bind(at, qint64(value)); }
    // A null QString is bound as NULL, as the Qt driver binds it.
    LiteStatement &bind(int at, const QString &value);
    LiteStatement &bind(int at, const QVariant &value);
    LiteStatement &bindNull(int at);

    // Runs the statement, or steps to its next row: true while there is a
    // row to read. Throws DbError.
    bool next();
    // Runs a statement that returns no rows (or whose rows are not read)
    // to its end.
    void run();
    // Ends the run and clears the values bound, for the next use.
    void reset();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    double real(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // The UTF-8 bytes of a text column, valid until the next step.
    QByteArrayView utf8(int column) const;

    const QString &sql() const { return m_sql; }

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// One use of a kept statement: reset when the use ends, also when an
// exception leaves it, so no read stays open and the next use starts with
// nothing bound.
class LiteUse {
public:
    explicit LiteUse(LiteStatement &s) : m_s(s) {}
    ~LiteUse() { m_s.reset(); }
    LiteUse(const LiteUse &) = delete;
    LiteUse &operator=(const LiteUse &) = delete;
    LiteStatement *operator->() { return &m_s; }
    LiteStatement &operator*() { return m_s; }

private:
    LiteStatement &m_s;
};

// The kept statements of one connection, finalized before it closes.
class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3 *connection) : m_connection(connection) {}
    LiteStatement &statement(const QString &sql);
    sqlite3 *connection() const { return m_connection; }

private:
    sqlite3 *m_connection;
    QHash<QString, std::shared_ptr<LiteStatement>> m_statements;
};

// The error of a SQLite call (its message from the connection when there
// is one, and the code as the Qt driver gives it), logged with the
// statement that failed.
DbError sqliteError(sqlite3 *connection, int rc, const QString &sql);

// The statement of that text on db's SQLite connection, prepared on first
// use and kept with the connection. Throws DbError (also for a connection
// of another engine).
LiteStatement &liteStatement(Database &db, const QString &sql);

}  // namespace kelvo::db
