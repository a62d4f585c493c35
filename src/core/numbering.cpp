#include "core/numbering.h"

#include "core/firmrules.h"
#include "core/log.h"
#include "core/lookups.h"
#include "db/database.h"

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
    const QString head = prefix + year.mid(2, 2) + month + (daily ? day : QString());
    const db::Params key{{QStringLiteral("A1"), prefix},
                         {QStringLiteral("A2"), year},
                         {QStringLiteral("A3"), month},
                         {QStringLiteral("A4"), day}};
    try {
        db.lockTableExclusive(QStringLiteral("NumberTable"));
        // A number shows the year by its last two digits: the counters of
        // every year that shares them (1926 and 2026) draw from one series,
        // or a document dated a century back would get a number again.
        QSqlQuery q = db.exec(QStringLiteral("Select NumberYear, NumberID From NumberTable where (NumberFlag=:A1) and "
                                             "(NumberMonth=:A3) And (NumberDay=:A4) And "
                                             "(SUBSTR(NumberYear, 3, 2) = :yy)"),
                              {{QStringLiteral("A1"), prefix},
                               {QStringLiteral("A3"), month},
                               {QStringLiteral("A4"), day},
                               {QStringLiteral("yy"), year.mid(2, 2)}});
        bool own = false;
        int n = 0;
        while (q.next()) {
            own = own || q.value(0).toString() == year;
            n = std::max(n, q.value(1).toInt());
        }
        q.finish();
        // A used-up period must not wrap round to a number already given.
        if (n < 0 || n >= maxSerial)
            return {};
        if (!own) {
            db.exec(QStringLiteral("Insert Into NumberTable Values (:A1,:A2,:A3,:A4,:A5,:A6)"),
                    {{QStringLiteral("A1"), prefix},
                     {QStringLiteral("A2"), title},
                     {QStringLiteral("A3"), year},
                     {QStringLiteral("A4"), month},
                     {QStringLiteral("A5"), day},
                     {QStringLiteral("A6"), n + 1}});
        } else {
            db.exec(QStringLiteral("Update NumberTable Set NumberID = :n Where NumberFlag = :A1 And "
                                   "NumberYear = :A2 And NumberMonth = :A3 And NumberDay = :A4"),
                    {{QStringLiteral("n"), n + 1},
                     {QStringLiteral("A1"), prefix},
                     {QStringLiteral("A2"), year},
                     {QStringLiteral("A3"), month},
                     {QStringLiteral("A4"), day}});
        }
        return head + QString::number(n + 1).rightJustified(digits, QLatin1Char('0'));
    } catch (const db::DbError &e) {
        // A broken connection ends the caller's transaction: it says so itself.
        if (e.isConnectionLost())
            throw;
        // The caller says that no number could be given; the reason is logged.
        log::dbError(e);
        return {};
    }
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
