#include "db/dblog.h"

#include <QRegularExpression>

namespace kelvo::log {

Q_LOGGING_CATEGORY(lcDb, "kelvo.db")

namespace {

// The failure last logged where it happened, so that a catch site that
// reports it again does not log it twice.
thread_local QString t_lastReason;
thread_local QString t_lastSql;

}  // namespace

QString withoutStatementQuote(const QString &reason)
{
    // "LINE 1: …" and the line with the caret under the failing spot.
    static const QRegularExpression quote(QStringLiteral("(^|\n)LINE \\d+:[^\n]*(\n[ \t]*\\^[^\n]*)?"));
    QString out = reason;
    out.remove(quote);
    return out;
}

void dbError(const QString &reason, const QString &sql, const db::Params &params)
{
    // The server's quote of the statement may hold the values sent inline,
    // cut short where a blank-out would miss them.
    QString shown = withoutStatementQuote(reason);
    for (const auto &p : params) {
        const int type = p.second.typeId();
        if (type != QMetaType::QString && type != QMetaType::QByteArray)
            continue;
        const QString value = p.second.toString();
        // Very short values would blank out ordinary words of the reason.
        if (value.size() < 3)
            continue;
        shown.replace(value, QStringLiteral("***"));
        QString quoted = value;
        shown.replace(quoted.replace(QLatin1Char('\''), QStringLiteral("''")), QStringLiteral("***"));
    }
    if (sql.isEmpty())
        qCWarning(lcDb).noquote() << shown;
    else
        qCWarning(lcDb).noquote() << shown + QStringLiteral("\nstatement: ") + sql;
    t_lastReason = reason;
    t_lastSql = sql;
}

void dbRefusal(const db::DbError &e, const QString &why)
{
    qCWarning(lcDb).noquote() << QStringLiteral("[%1] %2 (%3)\nstatement: %4").arg(e.code(), why, e.message(), e.sql());
    t_lastReason = e.message();
    t_lastSql = e.sql();
}

void dbError(const db::DbError &e)
{
    if (e.message() == t_lastReason && e.sql() == t_lastSql) {
        t_lastReason.clear();
        t_lastSql.clear();
        return;
    }
    dbError(e.message(), e.sql());
    t_lastReason.clear();
    t_lastSql.clear();
}

}  // namespace kelvo::log
