/*
 * Turns an ordered list of column and value pairs into one INSERT or UPDATE, numbering
 * placeholders by list position so that each column keeps its own value.
 */
#include "core/rowwrite.h"

#include "db/database.h"

#include <QStringList>

namespace kelvo {

std::pair<QString, db::Params> insertStatement(const QString &table, const ColumnValues &values)
{
    QStringList cols, marks;
    db::Params p;
    // Columns A and B give "(A, B) VALUES (:v0, :v1)"; the list needs at least one pair.
    for (int i = 0; i < values.size(); ++i) {
        cols << values[i].first;
        marks << QStringLiteral(":v%1").arg(i);
        p.append({QStringLiteral("v%1").arg(i), values[i].second});
    }
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            p};
}

void insertRow(db::Database &db, const QString &table, const ColumnValues &values)
{
    const auto [sql, params] = insertStatement(table, values);
    db.exec(sql, params);
}

// The affected row count is not passed back, so a caller cannot tell from here that no row had the
// key.
void updateRow(db::Database &db, const QString &table, const ColumnValues &values, const QString &keyColumn,
               const QVariant &key)
{
    QStringList sets;
    db::Params p;
    for (int i = 0; i < values.size(); ++i) {
        sets << QStringLiteral("%1 = :v%2").arg(values[i].first).arg(i);
        p.append({QStringLiteral("v%1").arg(i), values[i].second});
    }
    // With its own name the key cannot clash with v0, v1 and so on, even when keyColumn is also
    // being set.
    p.append({QStringLiteral("key"), key});
    db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :key").arg(table, sets.join(QStringLiteral(", ")), keyColumn), p);
}

}  // namespace kelvo
