#include "core/numbering.h"

#include "core/documentdesc.h"
#include "core/firmrules.h"
#include "core/log.h"
#include "core/lookups.h"
#include "core/queuedwrites.h"
#include "db/database.h"
#include "db/procedures.h"

#include <QSet>

namespace kelvo {

QString NextDocumentNumber(db::Database &db, const QString &prefix, const QString &title, const QDate &date,
                           int appType)
{
    if (!date.isValid() || !db.inTransaction())
        return {};
    const bool daily = appType == 2;
    const QString ymd = date.toString(QStringLiteral("yyyyMMdd"));
    const QString year = ymd.left(4), month = ymd.mid(4, 2);
    const QString day = daily ? ymd.mid(6, 2) : QStringLiteral("00");
    const int digits = daily ? 3 : 5;
    const int maxSerial = daily ? 999 : 99999;
    const QString head = DocumentNumberHead(prefix, date, appType);
    try {
        // Only this prefix's series of the period is held from here to the
        // end of the caller's transaction.
        const std::optional<int> serial = db::proc::DrawNumber(db, prefix, title, year, month, day, maxSerial);
        // A used-up period must not wrap round to a number already given.
        if (!serial)
            return {};
        return head + QString::number(*serial).rightJustified(digits, QLatin1Char('0'));
    } catch (const db::DbError &e) {
        // A broken connection ends the caller's transaction: it says so itself.
        if (e.isConnectionLost())
            throw;
        // A statement queued before the draw travels with it: its failure is
        // its own (a deadlock to run again, a refused row), not the draw's.
        if (!e.sql().contains(QLatin1String("kelvo_draw_number")) && !e.sql().contains(QLatin1String("NumberTable")))
            throw;
        // The caller says that no number could be given; the reason is logged.
        log::dbError(e);
        return {};
    }
}

void LevelNumberSeries(db::Database &db)
{
    QSet<QString> done;
    for (const DocumentDescription &d : documentDescriptions()) {
        if (d.masterTable.isEmpty() || d.keyColumn.isEmpty() || d.prefix.isEmpty())
            continue;
        const QString key = (d.masterTable + QLatin1Char('.') + d.keyColumn).toLower();
        if (done.contains(key) || !db.hasTable(d.masterTable))
            continue;
        done.insert(key);
        db::proc::RaiseNumberSeries(db, d.masterTable, d.keyColumn, d.numberTitle);
    }
}

QString DocumentNumberHead(const QString &prefix, const QDate &date, int appType)
{
    return prefix + date.toString(appType == 2 ? QStringLiteral("yyMMdd") : QStringLiteral("yyMM"));
}

QString QueueDocumentNumber(QueuedWrites &rows, const QString &prefix, const QString &title, const QDate &date,
                            int appType, const std::function<void()> &none)
{
    db::Database &db = rows.database();
    if (!db.isPostgres() || !date.isValid() || !db.inTransaction()) {
        const QString no = NextDocumentNumber(db, prefix, title, date, appType);
        if (no.isEmpty())
            none();
        return no;
    }
    // As NextDocumentNumber draws it: the serial, or NULL when the period's
    // serials are used up.
    const bool daily = appType == 2;
    const QString ymd = date.toString(QStringLiteral("yyyyMMdd"));
    const QString year = ymd.left(4), month = ymd.mid(4, 2);
    const QString day = daily ? ymd.mid(6, 2) : QStringLiteral("00");
    return rows.queueValue(
        QStringLiteral("SELECT CAST(:h AS text) || lpad(CAST(kelvo_draw_number(CAST(:f AS citext), CAST(:t AS citext), "
                       "CAST(:y AS citext), CAST(:m AS citext), CAST(:d AS citext), CAST(:x AS integer)) AS text), "
                       "CAST(:w AS integer), '0')"),
        {{QStringLiteral("h"), DocumentNumberHead(prefix, date, appType)},
         {QStringLiteral("f"), prefix},
         {QStringLiteral("t"), title},
         {QStringLiteral("y"), year},
         {QStringLiteral("m"), month},
         {QStringLiteral("d"), day},
         {QStringLiteral("x"), daily ? 999 : 99999},
         {QStringLiteral("w"), daily ? 3 : 5}},
        none);
}

QString NextDocumentNumber(db::Database &db, const QString &prefix, const QString &title, const QDate &date)
{
    // The numbering the company options hold now, read in the caller's transaction.
    return NextDocumentNumber(db, prefix, title, date, readFirmRules(db).appType);
}

bool IsMonthOpen(db::Database &db, const QDate &date)
{
    if (!date.isValid())
        return false;
    const auto open = lookups::openMonths(db, date.year());
    return open && open->at(date.month() - 1);
}

}  // namespace kelvo
