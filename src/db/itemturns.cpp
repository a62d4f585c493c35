#include "db/itemturns.h"

#include <QSet>

namespace kelvo::db {

void takeItemTurns(Database &db, const QStringList &items)
{
    if (!db.isPostgres() || items.isEmpty())
        return;
    QSet<QString> seen;
    QString list = QStringLiteral("{");
    for (const QString &item : items) {
        if (seen.contains(item.toLower()))
            continue;
        seen.insert(item.toLower());
        if (list.size() > 1)
            list += QLatin1Char(',');
        list += QLatin1Char('"');
        for (const QChar c : item) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                list += QLatin1Char('\\');
            list += c;
        }
        list += QLatin1Char('"');
    }
    list += QLatin1Char('}');
    // With ORDER BY the rows are locked in that order, after the sort.
    db.queuePgValues(QStringLiteral("SELECT 1 FROM ItemTable WHERE ItemNo = ANY (CAST(:i AS citext[])) ORDER BY ItemNo "
                                    "FOR NO KEY UPDATE"),
                     {list});
}

}  // namespace kelvo::db
