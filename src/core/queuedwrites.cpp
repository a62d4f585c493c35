#include "core/queuedwrites.h"

#include "core/rowwrite.h"

#include "db/dialect.h"
#include "db/pgrows.h"

#include <QSqlQuery>
#include <QStringList>

namespace kelvo {

void QueuedWrites::exec(const QString &sql, const db::Params &params)
{
    if (m_db.isPostgres())
        m_db.queuePg(db::dialect::queryText(sql, m_db.engine()), params);
    else
        m_db.exec(sql, params);
}

void QueuedWrites::insertRow(const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    const auto [sql, params] = insertStatement(table, values);
    exec(sql, params);
}

void QueuedWrites::execWriting(const QString &sql, const db::Params &params, std::function<void()> none)
{
    if (!m_db.isPostgres()) {
        if (m_db.exec(sql, params).numRowsAffected() <= 0)
            none();
        return;
    }
    m_checks.push_back({m_db.queuePg(db::dialect::queryText(sql, m_db.engine()), params), std::move(none)});
}

void QueuedWrites::send()
{
    if (m_db.isPostgres())
        m_db.sendPending();
    std::vector<Check> checks;
    checks.swap(m_checks);
    for (const Check &c : checks)
        if (c.rows && c.rows->isReady() && c.rows->rowsAffected() <= 0)
            c.none();
}

}  // namespace kelvo
