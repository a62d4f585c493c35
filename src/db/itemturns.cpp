#include "db/itemturns.h"

#include <QCryptographicHash>
#include <algorithm>
#include <vector>

namespace kelvo::db {

namespace {

// The first key of the turns' advisory locks, apart from the restore's.
constexpr int kItemTurnClass = 1263813712;

}  // namespace

qint32 itemTurnKey(const QString &itemNo)
{
    const QByteArray digest = QCryptographicHash::hash(itemNo.trimmed().toLower().toUtf8(), QCryptographicHash::Sha1);
    quint32 k = 0;
    for (int i = 0; i < 4; ++i)
        k = (k << 8) | quint8(digest[i]);
    return qint32(k);
}

void takeItemTurns(Database &db, const QStringList &items)
{
    if (!db.isPostgres() || items.isEmpty())
        return;
    std::vector<qint32> keys;
    for (const QString &item : items)
        keys.push_back(itemTurnKey(item));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QString list = QStringLiteral("{");
    for (size_t i = 0; i < keys.size(); ++i)
        list += (i ? QStringLiteral(",") : QString()) + QString::number(keys[i]);
    list += QLatin1Char('}');
    // unnest gives the keys in the order of the array: the turns are taken
    // one after the other in ascending order. A turn held already is taken
    // again at once.
    db.queuePg(QStringLiteral("SELECT count(pg_advisory_xact_lock(:c, k)) FROM unnest(CAST(:k AS integer[])) AS k"),
               {{QStringLiteral("c"), kItemTurnClass}, {QStringLiteral("k"), list}});
}

}  // namespace kelvo::db
