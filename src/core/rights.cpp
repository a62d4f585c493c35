#include "core/rights.h"

#include "core/appcontext.h"
#include "core/loginstate.h"
#include "db/database.h"

namespace kelvo {

FormRights FormRights::all()
{
    FormRights r;
    r.add = r.edit = r.remove = r.search = r.set = r.gridSet = r.exportData = r.print = r.select = r.check =
        r.uncheck = true;
    return r;
}

FormRights ReadFormRights(db::Database &db, const QString &userNo, const QString &formName)
{
    // UserNo and FormName are text columns that compare without case on both
    // engines, so the key look-up needs no case folding of its own.
    QSqlQuery q = db.exec(QStringLiteral("Select AddFlag, EditFlag, DeleteFlag, SearchFlag, SetFlag, GridSetFlag, "
                                         "ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag "
                                         "From SetUserDetailTable Where UserNo=:A1 and FormName=:A2"),
                          {{QStringLiteral("A1"), userNo}, {QStringLiteral("A2"), formName}});
    FormRights r;
    if (!q.next())
        return r;
    // A null flag is off.
    auto on = [&q](int i) { return q.value(i).toInt() != 0; };
    r.add = on(0);
    r.edit = on(1);
    r.remove = on(2);
    r.search = on(3);
    r.set = on(4);
    r.gridSet = on(5);
    r.exportData = on(6);
    r.print = on(7);
    r.select = on(8);
    r.check = on(9);
    r.uncheck = on(10);
    return r;
}

FormRights ReadFormRights(const QString &formName)
{
    return ReadFormRights(appDb(), login().CurrentUserNo, formName);
}

QString lastRightsUserText() { return QStringLiteral("系统中至少保留一个用户权限,您无法进行用户权限删除作业！"); }

QString lastAdministratorText()
{
    return QStringLiteral("系统中至少保留一个可使用系统使用权限设置的用户，本次修改无法保存！");
}

int rightsAdministrators(db::Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SetUserTable s JOIN UserTable u ON u.UserNo = s.SetUserNo "
                               "JOIN SetUserDetailTable d ON d.UserNo = s.SetUserNo "
                               "WHERE d.FormName = :f AND d.SearchFlag <> 0"),
                {{QStringLiteral("f"), QStringLiteral("FrmPurview")}})
        .toInt();
}

void writeRights(db::Database &db, const QString &refusal, const std::function<void()> &work)
{
    db::Transaction tx(db);
    db.lockTableExclusive(QStringLiteral("SetUserTable"));
    const int before = rightsAdministrators(db);
    work();
    const bool anyLeft = db.scalar(QStringLiteral("SELECT 1 FROM SetUserTable LIMIT 1")).isValid();
    if (!anyLeft || (before > 0 && rightsAdministrators(db) == 0))
        throw RightsRefused(refusal);
    tx.commit();
}

void deleteUserRights(db::Database &db, const QString &userNo)
{
    writeRights(db, lastRightsUserText(), [&] {
        const db::Params p{{QStringLiteral("no"), userNo}};
        db.exec(QStringLiteral("DELETE FROM GridSetTable WHERE UserNo = :no"), p);
        db.exec(QStringLiteral("DELETE FROM SetUserTable WHERE SetUserNo = :no"), p);
        db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :no"), p);
    });
}

}  // namespace kelvo
