/*
 * Builds the text of a one-row INSERT, cached per thread, then binds and runs that one statement
 * for each row in turn.
 */
#include "db/rowinsert.h"

#include "db/sqlitestatements.h"

#include <QHash>

namespace kelvo::db {

bool insertRowsInProcess(Database &db, const QString &table, const QString &columns, const QList<QVariantList> &rows)
{
    // Tested before the empty list, so another engine gets false even with no rows.
    if (!db.isSqlite())
        return false;
    if (rows.isEmpty())
        return true;
    const int width = int(rows.first().size());
    // The statement's text, made once a thread for each table, columns and
    // width (a posting inserts the same rows again and again).
    thread_local QHash<QString, QString> texts;
    // The separator keeps table "a" with columns "bc" apart from "ab" with "c".
    const QString key = table + QLatin1Char('\x1f') + columns + QLatin1Char('\x1f') + QString::number(width);
    auto it = texts.constFind(key);
    if (it == texts.constEnd()) {
        // Dropping everything at once bounds the cache at 257 texts.
        if (texts.size() > 256)
            texts.clear();
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, columns);
        // Width 3 gives "?1, ?2, ?3", matching the c + 1 bound below.
        for (int c = 1; c <= width; ++c)
            sql += (c > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(c);
        it = texts.insert(key, sql + QLatin1Char(')'));
    }
    const QString sql = *it;
    LiteStatement &insert = liteStatement(db, sql);
    for (const QVariantList &row : rows) {
        LiteUse use(insert);
        // The first row sets the width: a shorter row is filled with null values, and values past
        // the width are not bound.
        for (int c = 0; c < width; ++c)
            insert.bind(c + 1, c < row.size() ? row[c] : QVariant());
        insert.run();
    }
    return true;
}

}  // namespace kelvo::db
