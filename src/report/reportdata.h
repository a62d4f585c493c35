#pragma once
// The data a report prints: field names, their display captions and the
// rows, copied from a query or from a list's model.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QSqlQuery;
class QAbstractItemModel;

namespace kelvo::db {
class Database;
}

namespace kelvo::report {

class ReportData {
public:
    ReportData() = default;
    // Copies every row of an executed query; names take the schema's spelling.
    static ReportData fromQuery(QSqlQuery &query, db::Database *db = nullptr);
    // Copies a model's rows; a QSqlQueryModel gives its record's field names,
    // other models the header's Qt::UserRole (when set) or display text.
    static ReportData fromModel(const QAbstractItemModel *model, db::Database *db = nullptr);

    void addField(const QString &name, const QString &caption = {});
    void addRow(const QVector<QVariant> &row) { m_rows.append(row); }

    // Caption of every field from the field dictionary (DBFieldTable); a
    // field that came with a caption of its own keeps it, one without a row
    // keeps its own name.
    void loadCaptions(db::Database &db);

    int fieldCount() const { return m_fields.size(); }
    int rowCount() const { return int(m_rows.size()); }
    QString fieldName(int i) const { return m_fields.at(i); }
    QString caption(int i) const { return m_captions.at(i); }
    void setCaption(int i, const QString &c) { m_captions[i] = c; }
    QStringList fieldNames() const { return m_fields; }
    // By field name (case ignored), then by caption; -1 when unknown.
    int fieldIndex(const QString &nameOrCaption) const;
    QVariant value(int row, int field) const;
    // A numeric column: every non-empty value is a number.
    bool isNumeric(int field) const;
    // A picture column (binary values).
    bool isBinary(int field) const;

    // Fields that the data do not hold but a template may ask for (the
    // current item's picture): called with the row and the field name.
    std::function<QVariant(const ReportData &, int row, const QString &field)> lookup;

private:
    QStringList m_fields;
    QStringList m_captions;
    QHash<QString, int> m_index;  // lower-case name -> index
    QList<QVector<QVariant>> m_rows;
};

}  // namespace kelvo::report
