#pragma once
// Writes that need no answer but their success, sent together. On
// PostgreSQL they wait in the connection's queue (Database::queuePg) and go
// in one round trip at send(), or with the next statement that reaches the
// server before it; on SQLite, where a statement costs no round trip, each
// runs at once. A document whose number holds its series until the commit
// writes the rows that carry the number this way, so that the series is
// held for one round trip and the server's work.
//
// A failure of any of them fails the round trip that carried it, and the
// caller's transaction is rolled back with everything of the document:
// the statements after the failed one never ran, those before it are
// undone with the rest.
//
// A value the rows carry may be worked out by the server in the same round
// trip (queueValue: a document's number, drawn with the rows that carry
// it), so that what it holds from then on is held for that round trip and
// the commit.

#include "db/database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kelvo {

class QueuedWrites {
public:
    explicit QueuedWrites(db::Database &db) : m_db(db) {}
    QueuedWrites(const QueuedWrites &) = delete;
    QueuedWrites &operator=(const QueuedWrites &) = delete;

    db::Database &database() const { return m_db; }

    void exec(const QString &sql, const db::Params &params = {});
    // INSERT INTO table (columns) VALUES (values), as insertRow writes it.
    void insertRow(const QString &table, const QList<std::pair<QString, QVariant>> &values);
    // An UPDATE or DELETE that must write at least one row: when it writes
    // none, `none` runs (on SQLite at once, on PostgreSQL once send() has
    // the answer) and throws the refusal that says why.
    void execWriting(const QString &sql, const db::Params &params, std::function<void()> none);
    // A text the server works out with the rows (`sql`: a SELECT of one
    // text value) for the rows queued after it: returns what they bind in
    // its place. On PostgreSQL that is a stand-in, and the statements that
    // bind it (exec, insertRow, execWriting) read the value on the server;
    // on SQLite the statement runs at once and its value is returned. When
    // the value is NULL, or its statement fails other than by a lost
    // connection (the failure is logged), `none` runs and throws the
    // refusal that says why: on SQLite at once, on PostgreSQL in send(),
    // before any other check and in place of a failure of the rows after it.
    QString queueValue(const QString &sql, const db::Params &params, std::function<void()> none);
    // The value that `bound` (what queueValue returned) stands for, once
    // send() has returned; `bound` itself when it stands for nothing.
    QString valueOf(const QString &bound) const;
    // Sends what waits (one round trip), then runs the checks of the
    // values and of the statements that wrote nothing. The caller commits
    // after it, so that the COMMIT stays a statement of its own.
    void send();

private:
    struct Check {
        std::shared_ptr<const db::PgRows> rows;
        std::function<void()> none;
    };
    struct Value {
        QString stand;  // what the rows bind
        QString sql;    // as sent
        std::shared_ptr<const db::PgRows> rows;
        std::function<void()> none;
    };
    // The statement with each stand-in it binds read on the server instead.
    QString withValues(const QString &sql, db::Params &params) const;
    void checkValues();
    db::Database &m_db;
    std::vector<Check> m_checks;
    std::vector<Value> m_values;
};

}  // namespace kelvo
