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
        QSqlQuery q = db.exec(QStringLiteral("Select NumberID From NumberTable where (NumberFlag=:A1) and "
                                             "(NumberYear=:A2) and (NumberMonth=:A3) And (NumberDay=:A4)"),
                              key);
        if (!q.next()) {
            db.exec(QStringLiteral("Insert Into NumberTable Values (:A1,:A2,:A3,:A4,:A5,:A6)"),
                    {{QStringLiteral("A1"), prefix},
                     {QStringLiteral("A2"), title},
                     {QStringLiteral("A3"), year},
                     {QStringLiteral("A4"), month},
                     {QStringLiteral("A5"), day},
                     {QStringLiteral("A6"), 1}});
            return head + QString::number(1).rightJustified(digits, QLatin1Char('0'));
        }
        const int n = q.value(0).toInt();
        q.finish();
        // A used-up period must not wrap round to a number already given.
        if (n < 0 || n >= maxSerial)
            return {};
        db.exec(QStringLiteral("Update NumberTable Set NumberID = NumberID + 1 Where NumberFlag = :A1 And "
                               "NumberYear = :A2 And NumberMonth = :A3 And NumberDay = :A4"),
                key);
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
