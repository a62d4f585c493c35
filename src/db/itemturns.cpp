#include "db/itemturns.h"

#include "db/pgrows.h"

#include <QSet>

namespace kelvo::db {

namespace {

QString arrayOf(const QStringList &items)
{
    QString list = QStringLiteral("{");
    for (const QString &item : items) {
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
    return list + QLatin1Char('}');
}

QSet<QString> foldedItems(const PgRows &rows)
{
    QSet<QString> out;
    for (int i = 0; i < rows.size(); ++i)
        out.insert(rows.value(i, 0).toString().toLower());
    return out;
}

}  // namespace

void takeItemTurns(Database &db, const QStringList &items)
{
    if (!db.isPostgres() || items.isEmpty() || !db.inTransaction())
        return;
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &item : items)
        if (!seen.contains(item.toLower())) {
            seen.insert(item.toLower());
            distinct << item;
        }
    const QString list = arrayOf(distinct);
    for (;;) {
        // All that are free at once, in a savepoint: where one is busy, the
        // savepoint goes and with it the turns it took, so that a posting
        // that waits holds none of its other items meanwhile.
        QString busy;
        db.begin();
        try {
            // With ORDER BY the rows are locked in that order, after the sort.
            const auto taken = db.runPgValues(QStringLiteral("SELECT ItemNo FROM ItemTable WHERE ItemNo = ANY (CAST(:i AS "
                                                             "citext[])) ORDER BY ItemNo FOR NO KEY UPDATE SKIP LOCKED"),
                                              {list});
            if (taken->size() < distinct.size()) {
                const QSet<QString> got = foldedItems(*taken);
                const auto there = db.runPgValues(
                    QStringLiteral("SELECT ItemNo FROM ItemTable WHERE ItemNo = ANY (CAST(:i AS citext[])) ORDER BY ItemNo"),
                    {list});
                for (int i = 0; i < there->size() && busy.isEmpty(); ++i)
                    if (!got.contains(there->value(i, 0).toString().toLower()))
                        busy = there->value(i, 0).toString();
            }
            if (busy.isEmpty()) {
                db.commit();
                return;
            }
            db.rollback();
        } catch (...) {
            db.rollback();
            throw;
        }
        // The busy one alone, waited for and let go again: then all again.
        db.begin();
        try {
            db.runPgValues(QStringLiteral("SELECT 1 FROM ItemTable WHERE ItemNo = :i FOR NO KEY UPDATE"), {busy});
            db.rollback();
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

}  // namespace kelvo::db
