#pragma once
// The rows of a PostgreSQL statement that Database::queuePg or runPg sent
// on libpq's connection.

#include <QByteArrayView>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct pg_result;

namespace kelvo::db {

// The rows of a statement sent by a pipeline, there once the round trip
// that carried it is over. Cells are typed as the driver types them.
class PgRows {
public:
    bool isReady() const { return !m_parts.empty(); }
    int size() const { return m_size; }
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const;
    // For readers of many rows, without a QVariant a cell: a cell's bytes as
    // the server sent them (valid while the rows live; a null view for
    // NULL); a number as value() reads it (0 for NULL or none); text as
    // value() reads it (a null QString for NULL); a row address (ctid, or
    // its text) as the one number PgBinaryRows::tid gives.
    QByteArrayView utf8(int row, int column) const;
    double real(int row, int column) const;
    qint64 integer(int row, int column) const;
    QString text(int row, int column) const;
    qint64 tid(int row, int column) const;

    // Rows the statement wrote (INSERT, UPDATE, DELETE).
    int rowsAffected() const;

    // One row, read as a query's current row is read.
    class Row {
    public:
        Row(const PgRows &rows, int row) : m_rows(rows), m_row(row) {}
        QVariant value(int column) const { return m_rows.value(m_row, column); }
        bool isNull(int column) const { return m_rows.isNull(m_row, column); }

    private:
        const PgRows &m_rows;
        int m_row;
    };
    Row row(int r) const { return Row(*this, r); }

private:
    friend class PgPipeline;
    void take(pg_result *result);
    const pg_result *part(int &row) const;
    // The rows come in one result, or (row at a time) in several.
    std::vector<std::shared_ptr<pg_result>> m_parts;
    std::vector<int> m_starts;  // each part's first row
    int m_size = 0;
    std::vector<QMetaType::Type> m_types;
};

}  // namespace kelvo::db
