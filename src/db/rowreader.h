#pragma once
// RowReader: a result read row by row that can be left at any row.
//
// Database::openReader runs a SELECT with bound named parameters and gives
// its rows one at a time, as QSqlQuery would, with the same value types as
// the engine's Qt driver gives (on PostgreSQL: integers as int or 64-bit
// integers, numeric and floating columns as double, dates, times and
// timestamps as QDate, QTime and QDateTime, text as QString, NULL as a null
// QVariant of the column's type).
//
// On PostgreSQL the statement is declared as a server-side cursor and read
// a slice of rows at a time (FETCH; in the reader's own transaction the
// next slice is asked for, and taken off the connection as it comes, while
// the caller reads the current one): the
// planner then plans for the first rows, the server holds the rest until
// they are asked for, and leaving a
// result before its last row (close(), or dropping the reader) closes the
// cursor at once, with nothing to read to the end or to cancel. A cursor
// lives in a transaction: outside one the reader opens its own and ends it
// with the last row (or close()); inside the caller's it closes just its
// cursor. In its own transaction (REPEATABLE READ) the reader reads the
// rest of a long result, once two slices have come full, from the
// statement itself planned for all its rows, in the cursor's snapshot and
// without the rows read, when the plan shows that its rows do not depend
// on the plan (a result that ends within two slices is planned once). A
// connection with an open reader runs nothing else until the reader is
// closed (the query windows read on a connection of their own).
// On SQLite the reader steps the statement itself on the connection's own
// handle and reads each cell straight from it (texts also as their UTF-8
// bytes), with the values the driver gives for each storage class.
//
// A statement the database refuses throws DbError when the reader is
// opened; a connection that breaks while rows are read throws
// DbError::connectionLost from next(), as every other statement of src/db
// does (the connection is opened again before its next statement).

#include "db/database.h"

#include <QByteArrayView>
#include <QStringList>
#include <QVariant>

namespace kelvo::db {

class RowReader {
public:
    virtual ~RowReader() = default;
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // The result's column names as the engine returns them (lower case on
    // PostgreSQL; Database::fieldName gives the schema's spelling). On
    // PostgreSQL a reader started in the background (startReader) knows
    // them once its cursor is declared (the server describes it), which
    // waitRow() takes in even while it still answers that the rows have not
    // come; empty until then.
    const QStringList &fieldNames() const { return m_fields; }
    int columnCount() const { return static_cast<int>(m_fields.size()); }

    // Moves to the next row; false after the last one (the reader is then
    // closed) or once closed. Throws DbError.
    virtual bool next() = 0;
    // Waits at most `nsecs` nanoseconds (any negative number: as long as it
    // takes) for what next() needs from the server: false while the next
    // row has not come (next() would wait for it), true when next() answers
    // at once. A caller that must not be held (the window's event loop)
    // asks this first and comes back later. Throws DbError as next() does.
    virtual bool waitRow(qint64 nsecs)
    {
        Q_UNUSED(nsecs);
        return true;
    }
    // Waits at most `nsecs` nanoseconds (any negative number: as long as it
    // takes) for the result's column names: true once fieldNames() holds
    // them. A reader started in the background on PostgreSQL knows them
    // once the server has declared its cursor (planned the statement),
    // usually well before its first rows; every other reader at once.
    // Throws DbError for a statement the server refused.
    virtual bool waitFields(qint64 nsecs)
    {
        Q_UNUSED(nsecs);
        return true;
    }
    // True when the current row is known to be the last one: next() would
    // end the reader at once, without asking the engine. False when that is
    // not known yet (a caller that stops at a row count looks no further).
    virtual bool atLastRow() const { return false; }
    // A column of the current row.
    virtual QVariant value(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    // A text cell of the current row as the engine sent it (UTF-8), without
    // making a QString of it: true, with `text` pointing into the reader's
    // current slice, only where value() would give a non-null QString made
    // from exactly those bytes. The bytes stay valid until next().
    virtual bool utf8Text(int column, QByteArrayView &text) const
    {
        Q_UNUSED(column);
        Q_UNUSED(text);
        return false;
    }

    // For a caller that asks with waitRow() and comes back later (the
    // window's thread): once the server, asked on a connection of its own,
    // said it is still working on the statement after the usual bound of an
    // answer (see AnswerWatch), how long the rows asked for have been
    // waited for; 0 otherwise. A window says so instead of seeming to hang.
    virtual qint64 serverBusyMs() const { return 0; }

    // For a caller that must not wait while a statement still running is
    // stopped (the window's thread): true when close() may then run in
    // another thread, which alone uses the connection from then until
    // close() has returned (on PostgreSQL the statement is
    // cancelled and the reader's own transaction rolled back there; on
    // SQLite the statement is interrupted and reset there). False where
    // close() must stay in the thread that opened the reader (a cursor in
    // the caller's transaction), or where leaving it costs nothing (a
    // SQLite statement without a sort); nothing changes then.
    virtual bool letCloseElsewhere() { return false; }

    // For a caller that must not wait for the engine's steps (the window's
    // thread, which takes rows as waitRow() says they are there): from now
    // on a thread of the reader reads the rows ahead, a few thousand at
    // most, while the caller works; nothing else may run on the connection
    // until the reader is closed. On SQLite the statement is stepped by
    // that thread (a step that searches or sorts long no longer holds the
    // caller); on PostgreSQL the slices already come that way and nothing
    // changes.
    virtual void readAhead() {}

    // Until the last row has been read or the reader was closed.
    bool isOpen() const { return m_open; }
    // Leaves the rows not read yet; never throws.
    virtual void close() = 0;
    // Rows handed out by next() so far.
    qint64 rowsRead() const { return m_rowsRead; }

protected:
    RowReader() = default;
    QStringList m_fields;
    bool m_open = true;
    qint64 m_rowsRead = 0;
};

}  // namespace kelvo::db
