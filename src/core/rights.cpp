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

}  // namespace kelvo
