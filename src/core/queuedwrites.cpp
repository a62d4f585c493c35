/*
 * Collects a document's writes for one round trip on PostgreSQL and runs them at once on SQLite.
 * queueValue() has the server keep a result in a transaction setting and hands back a marked text;
 * rows queued later bind that text, and withValues() turns it into a read of the setting. send()
 * flushes the queue, then runs the refusals of missing values before those of statements that
 * wrote no row. A value must therefore be queued before the rows that bind it.
 */
#include "core/queuedwrites.h"

#include "core/log.h"
#include "core/rowwrite.h"

#include "db/dialect.h"
#include "db/pgrows.h"

#include <QSqlQuery>
#include <QStringList>

namespace kelvo {

namespace {

// The transaction's setting that carries a value worked out on the server.
QString valueSetting(size_t index) { return QStringLiteral("kelvo.queued%1").arg(index); }

}  // namespace

QString QueuedWrites::withValues(const QString &sql, db::Params &params) const
{
    if (m_values.empty())
        return sql;
    QString out = sql;
    for (auto it = params.begin(); it != params.end();) {
        size_t at = m_values.size();
        if (it->second.typeId() == QMetaType::QString)
            for (size_t i = 0; i < m_values.size(); ++i)
                if (m_values[i].stand == it->second.toString())
                    at = i;
        if (at == m_values.size()) {
            ++it;
            continue;
        }
        // The placeholder (never the tail of a :: cast) becomes the setting.
        const QString name = QLatin1Char(':') + it->first;
        const QString read = QStringLiteral("current_setting('") + valueSetting(at) + QStringLiteral("')");
        // For the name :n, the text :nt is skipped because a letter follows it, and ::n because a
        // colon precedes it.
        for (qsizetype from = out.indexOf(name); from >= 0; from = out.indexOf(name, from)) {
            const qsizetype end = from + name.size();
            const bool cast = from > 0 && out.at(from - 1) == QLatin1Char(':');
            const bool longer = end < out.size() && (out.at(end).isLetterOrNumber() || out.at(end) == QLatin1Char('_'));
            if (cast || longer) {
                from = end;
                continue;
            }
            out.replace(from, name.size(), read);
            from += read.size();
        }
        it = params.erase(it);
    }
    // A stand-in is bound as it was given, never changed or within a text:
    // such a statement would store the stand-in itself.
    for (const auto &[name, value] : params)
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(1) + QStringLiteral("kelvo-queued-")))
            throw db::DbError(QStringLiteral("a value worked out on the server was bound changed"), sql);
    return out;
}

void QueuedWrites::exec(const QString &sql, const db::Params &params)
{
    if (m_db.isPostgres()) {
        db::Params bound = params;
        const QString text = withValues(sql, bound);
        m_db.queuePg(db::dialect::queryText(text, m_db.engine()), bound);
    } else {
        m_db.exec(sql, params);
    }
}

QString QueuedWrites::queueValue(const QString &sql, const db::Params &params, std::function<void()> none)
{
    if (!m_db.isPostgres()) {
        const QVariant v = m_db.scalar(sql, params);
        if (!v.isValid() || v.isNull())
            none();
        return v.toString();
    }
    Value v;
    const size_t index = m_values.size();
    // Not a text a row could hold: a control character on each side.
    const QString mark(QChar(1));
    v.stand = mark + QStringLiteral("kelvo-queued-%1").arg(index) + mark;
    // The derived table names the single result column v, whatever the SELECT calls it. The
    // setting ends with the transaction (third argument true), so the rows that read it must run
    // in the same one. COALESCE touches the setting alone: v itself still comes back NULL, which
    // is what checkValues() looks for.
    v.sql = db::dialect::queryText(QStringLiteral("SELECT v, set_config('") + valueSetting(index) +
                                       QStringLiteral("', COALESCE(v, ''), true) FROM (") + sql +
                                       QStringLiteral(") AS s (v)"),
                                   m_db.engine());
    v.rows = m_db.queuePg(v.sql, params);
    v.none = std::move(none);
    m_values.push_back(std::move(v));
    return m_values.back().stand;
}

QString QueuedWrites::valueOf(const QString &bound) const
{
    for (const Value &v : m_values)
        if (v.stand == bound)
            return v.rows && v.rows->isReady() && v.rows->size() > 0 && !v.rows->isNull(0, 0)
                       ? v.rows->value(0, 0).toString()
                       : QString();
    return bound;
}

void QueuedWrites::checkValues()
{
    for (const Value &v : m_values)
        if (v.rows && v.rows->isReady() && (v.rows->size() < 1 || v.rows->isNull(0, 0)))
            v.none();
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
    db::Params bound = params;
    const QString text = withValues(sql, bound);
    m_checks.push_back({m_db.queuePg(db::dialect::queryText(text, m_db.engine()), bound), std::move(none)});
}

void QueuedWrites::send()
{
    if (m_db.isPostgres()) {
        try {
            m_db.sendPending();
        } catch (const db::DbError &e) {
            // 取消, or the connection gone: no value said anything.
            if (e.isConnectionLost() || e.isCancelled())
                throw;
            // A value that could not be worked out says so itself; so does
            // one that came back NULL before a row that bound it failed.
            for (const Value &v : m_values)
                if (e.sql().contains(v.sql)) {
                    log::dbError(e);
                    v.none();
                }
            // Values answered before the failure are looked at here; when none of them was NULL,
            // the database error itself goes on to the caller.
            checkValues();
            throw;
        }
        checkValues();
    }
    std::vector<Check> checks;
    // Taken out of the member first, so that a refusal thrown by one check leaves none behind for
    // a later send().
    checks.swap(m_checks);
    for (const Check &c : checks)
        if (c.rows && c.rows->isReady() && c.rows->rowsAffected() <= 0)
            c.none();
}

}  // namespace kelvo
