#pragma once
// PostgreSQL statements sent on libpq's connection under the driver, many
// in one round trip (libpq's pipeline mode): the statements that start a
// transaction or a savepoint wait until the next statement goes and travel
// with it, and the postings' few hot statements, prepared once per
// connection, go with them. Database owns one PgPipeline per connection;
// other code reaches it through Database::queuePg and Database::runPg.

#include "db/pgrows.h"
#include "db/pgwire.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

namespace kelvo::db {

class PgPipeline {
public:
    // What waits to be sent: a transaction statement (its text) or a kept
    // statement (by its text as written, with its values).
    struct Entry {
        enum Kind { Begin, Savepoint, Control, Statement } kind = Control;
        QString sql;
        std::vector<PgParam> params;
        std::shared_ptr<PgRows> rows;  // statements only
        int level = 0;                 // savepoints: the level they open
    };
    // The first statement of a round trip that failed; those after it did
    // not run.
    struct Failure {
        QString text;
        QString code;
        QString sql;
        int at = 0;                // its entry (the number of entries: the closing statement)
        bool lost = false;         // the connection broke
        QList<int> skippedLevels;  // savepoints that failed or did not run
    };

    // The connection changed: the kept statements went with the old one.
    void reset();
    bool isEmpty() const { return m_pending.empty(); }
    int size() const { return static_cast<int>(m_pending.size()); }
    // A statement other than BEGIN, SAVEPOINT or RELEASE waits.
    bool hasStatements() const;
    // BEGIN waits: nothing of the transaction reached the server yet.
    bool beginWaits() const { return !m_pending.empty() && m_pending.front().kind == Entry::Begin; }

    // READ WRITE: a session that acts for a user is read-only outside its
    // transactions (see Database::setAutocommitWritesAllowed).
    void begin() { m_pending.push_back({Entry::Begin, QStringLiteral("BEGIN READ WRITE"), {}, {}, 0}); }
    void savepoint(const QString &sql, int level) { m_pending.push_back({Entry::Savepoint, sql, {}, {}, level}); }
    void control(const QString &sql) { m_pending.push_back({Entry::Control, sql, {}, {}, 0}); }
    // `sql` with named placeholders, `values` in the order they first stand
    // (or by name, as exec() takes them).
    std::shared_ptr<PgRows> statement(const QString &sql, const QVariantList &values);
    std::shared_ptr<PgRows> statement(const QString &sql, const QList<QPair<QString, QVariant>> &params);

    // The savepoint of `level` still waits: it and what waits after it are
    // dropped (nothing of them reached the server). False otherwise.
    bool dropFromSavepoint(int level);
    // The savepoint of `level` waits with nothing after it: dropped.
    bool dropTrailingSavepoint(int level);
    void clear() { m_pending.clear(); }
    std::vector<Entry> pending() const { return m_pending; }
    void restore(std::vector<Entry> entries) { m_pending = std::move(entries); }

    // Sends what waits, and `closing` after it when given, in one round
    // trip; what waits is gone afterwards. Throws Failure.
    void send(PGconn *conn, const QString &closing = {});

private:
    struct Kept {
        QByteArray name;
        QByteArray text;
        QStringList names;
        int params = 0;
        bool prepared = false;
    };
    Kept &kept(const QString &sql);
    std::shared_ptr<PgRows> add(const QString &sql, std::vector<PgParam> params);
    std::vector<Entry> m_pending;
    QHash<QString, Kept> m_kept;
    int m_names = 0;
};

}  // namespace kelvo::db
