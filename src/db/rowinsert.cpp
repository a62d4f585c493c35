#include "db/rowinsert.h"

#include "db/sqlitestatements.h"

namespace kelvo::db {

bool insertRowsInProcess(Database &db, const QString &table, const QString &columns, const QList<QVariantList> &rows)
{
    if (!db.isSqlite())
        return false;
    if (rows.isEmpty())
        return true;
    const int width = int(rows.first().size());
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, columns);
    for (int c = 1; c <= width; ++c)
        sql += (c > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(c);
    LiteStatement &insert = liteStatement(db, sql + QLatin1Char(')'));
    for (const QVariantList &row : rows) {
        LiteUse use(insert);
        for (int c = 0; c < width; ++c)
            insert.bind(c + 1, c < row.size() ? row[c] : QVariant());
        insert.run();
    }
    return true;
}

}  // namespace kelvo::db
