#pragma once
// Rows loaded into a PostgreSQL table by one COPY FROM STDIN on libpq's
// connection under the driver, in COPY's text form: the caller reads and
// checks the next rows while the server loads those already sent, and no
// round trip stands between two batches. Each value goes as the bytes the
// caller checked, written out anew (never as the bytes it was read from),
// so that what the server stores is what was checked. For the restore.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct pg_conn;
struct pg_result;

namespace kelvo::db {

class Database;

class PgCopyIn {
public:
    // Starts COPY table (columns) FROM STDIN; the names come quoted.
    // Throws DbError as the driver's statements do.
    PgCopyIn(Database &db, const QString &table, const QStringList &columns);
    // Not finished: the COPY is ended as failed (the transaction then
    // fails as a failed statement leaves it).
    ~PgCopyIn();
    PgCopyIn(const PgCopyIn &) = delete;
    PgCopyIn &operator=(const PgCopyIn &) = delete;

    // One row: the values' bytes, present false for NULL.
    void row(const QList<QByteArray> &fields, const QList<bool> &present);
    // Bytes written out and not sent yet.
    qsizetype waiting() const { return m_buffer.size(); }
    // Sends what waits; the server loads it while the caller goes on.
    void send();
    // Sends the rest and waits until the server has loaded every row.
    void finish();

private:
    void watched(const QString &what, const std::function<bool(pg_conn *, pg_result *&)> &work);
    Database &m_db;
    QString m_sql;
    QByteArray m_buffer;
    bool m_open = false;
};

// The plain indexes of a table (none that a key or a constraint stands on,
// or that another table's reference leans on), dropped before the table is
// loaded and made again after it: one build an index is quicker than an
// entry an index for every row. For a table the loading transaction made.
class PgIndexesAside {
public:
    // table: as a statement names it (quoted). Throws DbError.
    PgIndexesAside(Database &db, const QString &table);
    // Makes them again (a unique one refuses duplicate rows then).
    void rebuild();

private:
    Database &m_db;
    QStringList m_made;
};

}  // namespace kelvo::db
