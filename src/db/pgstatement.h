#pragma once
// A statement with values sent to PostgreSQL in one round trip: libpq's
// extended protocol with the unnamed statement, the values as parameters
// (never written into the text). Read through a QSqlQuery as the Qt
// driver's own query of the statement reads: the same value types, NULLs,
// record and error (text, type, SQLSTATE in nativeErrorCode). The driver
// sends the same statement as three (PREPARE, EXECUTE with the values
// written into its text, DEALLOCATE). Only src/db includes this.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSqlResult>
#include <QString>
#include <QVariant>

#include <libpq-fe.h>
#include <vector>

namespace kelvo::db {

class PgStatementResult final : public QSqlResult {
public:
    // `driver` is the connection's own (what it can do, how its values
    // read); `conn` its libpq connection.
    PgStatementResult(const QSqlDriver *driver, PGconn *conn);
    ~PgStatementResult() override;
    PgStatementResult(const PgStatementResult &) = delete;
    PgStatementResult &operator=(const PgStatementResult &) = delete;

    // Runs `sql` with the values of its placeholders (":name", those
    // pgPlaceholders finds, each place a parameter of its own; a value named
    // by none is not sent, a placeholder given no value is NULL) and waits
    // for the whole answer.
    // False with lastError() set as the driver sets it.
    bool run(const QString &sql, const QList<QPair<QString, QVariant>> &params);

protected:
    QVariant data(int i) override;
    bool isNull(int i) override;
    bool reset(const QString &sql) override;
    bool fetch(int i) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void detachFromResultSet() override;

private:
    bool answer(PGresult *res);
    void clear();
    PGconn *m_conn;
    PGresult *m_res = nullptr;
    int m_rows = 0;
    std::vector<QMetaType::Type> m_types;
};

}  // namespace kelvo::db
