#pragma once
// One row written by column name: the names come from the program (a
// kind's layout), never from data; every value is bound.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace kelvo::db {
class Database;
}

namespace kelvo {

using ColumnValues = QList<std::pair<QString, QVariant>>;

// The statement INSERT INTO table (columns) VALUES (values), with its values.
std::pair<QString, QList<std::pair<QString, QVariant>>> insertStatement(const QString &table,
                                                                      const ColumnValues &values);
// INSERT INTO table (columns) VALUES (values).
void insertRow(db::Database &db, const QString &table, const ColumnValues &values);
// UPDATE table SET columns = values WHERE keyColumn = key.
void updateRow(db::Database &db, const QString &table, const ColumnValues &values, const QString &keyColumn,
               const QVariant &key);

}  // namespace kelvo
