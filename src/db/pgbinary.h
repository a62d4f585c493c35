#pragma once
// PostgreSQL statements of many rows run on libpq's connection under the
// driver with their results, and optionally some of their values, in
// binary form: numbers come as their eight or four bytes instead of text
// the server writes and the driver parses again into a QVariant per cell,
// and arrays of numbers go as their bytes instead of text the server
// parses. For the database layer's own use (the cost procedures read and
// rewrite thousands of ledger rows a statement); other statements keep the
// driver.

#include "db/database.h"
#include "db/pgwire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace kelvo::db {

// The values of one statement, in the order of its placeholders $1, $2...
class PgBinaryValues {
public:
    // Text the server reads as the placeholder's type (as the driver binds a
    // QString); a null QString is bound as NULL.
    PgBinaryValues &text(const QString &value);
    // A one-dimensional array without NULLs, in binary form.
    PgBinaryValues &float8Array(const std::vector<double> &values);
    // Row addresses (ctid), each as PgBinaryRows::tid gives them.
    PgBinaryValues &tidArray(const std::vector<qint64> &values);

private:
    friend class PgBinary;
    void add(PgParam value, unsigned type);
    std::vector<PgParam> m_values;
    std::vector<unsigned> m_types;  // 0: text, the server infers the type
};

// A result read whole, in binary form.
class PgBinaryRows {
public:
    PgBinaryRows() = default;
    ~PgBinaryRows();
    PgBinaryRows(PgBinaryRows &&other) noexcept;
    PgBinaryRows &operator=(PgBinaryRows &&other) noexcept;
    PgBinaryRows(const PgBinaryRows &) = delete;
    PgBinaryRows &operator=(const PgBinaryRows &) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    // Numbers of any of the engine's integer and floating types; 0 for NULL.
    double real(int row, int column) const;
    qint64 integer(int row, int column) const;
    // A text column's UTF-8 bytes (valid while the result lives); a null
    // view for NULL.
    QByteArrayView utf8(int row, int column) const;
    // As QString; a null QString for NULL, as the driver gives it.
    QString text(int row, int column) const;
    // A ctid column (or its text, "(block,offset)") as one number, block and
    // offset, which tidArray binds.
    qint64 tid(int row, int column) const;

private:
    friend class PgBinary;
    void *m_result = nullptr;  // PGresult *
    std::vector<unsigned> m_types;
};

// A row address's text, "(block,offset)", as the one number that
// PgBinaryRows::tid gives and tidArray binds; 0 when it is not one.
qint64 pgTidNumber(QByteArrayView text);

// Runs `sql` (placeholders $1, $2...) with `values` and returns its rows.
// Throws DbError as the driver's statements do (a broken connection as
// DbError::connectionLost).
PgBinaryRows runPgBinary(Database &db, const QString &sql, const PgBinaryValues &values);

}  // namespace kelvo::db
