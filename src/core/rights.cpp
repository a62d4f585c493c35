#include "core/rights.h"

#include "db/database.h"

#include <QSet>
#include <QSqlQuery>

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

QString lastRightsUserText() { return QStringLiteral("系统中至少保留一个用户权限,您无法进行用户权限删除作业！"); }

QString lastAdministratorText()
{
    return QStringLiteral("系统中至少保留一个可使用系统使用权限设置的用户，本次修改无法保存！");
}

QString lastAdministratorDeleteText()
{
    return QStringLiteral("系统中至少保留一个可使用系统使用权限设置的用户，您无法进行用户权限删除作业！");
}

QString grantRefusalText() { return QStringLiteral("您无法授予自己不具备的权限，本次作业无法保存！"); }

int rightsAdministrators(db::Database &db)
{
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM SetUserTable s JOIN UserTable u ON u.UserNo = s.SetUserNo "
                               "JOIN SetUserDetailTable d ON d.UserNo = s.SetUserNo "
                               "WHERE d.FormName = :f AND d.SearchFlag <> 0"),
                {{QStringLiteral("f"), QStringLiteral("FrmPurview")}})
        .toInt();
}

namespace {

// The flags of a rights row of a form.
const QStringList &formFlagColumns()
{
    static const QStringList c{QStringLiteral("AddFlag"),    QStringLiteral("EditFlag"),    QStringLiteral("DeleteFlag"),
                               QStringLiteral("SearchFlag"), QStringLiteral("SetFlag"),     QStringLiteral("GridSetFlag"),
                               QStringLiteral("ExportFlag"), QStringLiteral("PrintFlag"),   QStringLiteral("SelectFlag"),
                               QStringLiteral("CheckFlag"),  QStringLiteral("UnCheckFlag")};
    return c;
}

// Every right the user holds, one entry each: "form\nflag" for the rights
// rows of forms (form names in lower case: they compare without case) and
// "\nflag" for the flags of SetUserTable.
QSet<QString> heldRights(db::Database &db, const QString &userNo)
{
    QSet<QString> held;
    const db::Params p{{QStringLiteral("u"), userNo}};
    QSqlQuery u = db.exec(QStringLiteral("SELECT %1 FROM SetUserTable WHERE SetUserNo = :u")
                              .arg(userRightFlags().join(QStringLiteral(", "))),
                          p);
    if (u.next())
        for (int i = 0; i < userRightFlags().size(); ++i)
            if (u.value(i).toInt() != 0)
                held.insert(QLatin1Char('\n') + userRightFlags().at(i));
    QSqlQuery f = db.exec(QStringLiteral("SELECT FormName, %1 FROM SetUserDetailTable WHERE UserNo = :u")
                              .arg(formFlagColumns().join(QStringLiteral(", "))),
                          p);
    while (f.next()) {
        const QString form = f.value(0).toString().toLower();
        for (int i = 0; i < formFlagColumns().size(); ++i)
            if (f.value(i + 1).toInt() != 0)
                held.insert(form + QLatin1Char('\n') + formFlagColumns().at(i));
    }
    return held;
}

}  // namespace

void writeRights(db::Database &db, const RightsWriter &writer, const QString &refusal,
                 const std::function<void()> &work)
{
    db::Transaction tx(db);
    db.lockTableExclusive(QStringLiteral("SetUserTable"));
    requireRight(db, writer.userNo, QStringLiteral("FrmPurview"), writer.command);
    const int before = rightsAdministrators(db);
    const QSet<QString> writerHolds = heldRights(db, writer.userNo);
    const QSet<QString> targetHeld = writer.target.isEmpty() ? QSet<QString>() : heldRights(db, writer.target);
    work();
    if (!writer.target.isEmpty()) {
        const QSet<QString> targetHolds = heldRights(db, writer.target);
        for (const QString &right : targetHolds)
            if (!targetHeld.contains(right) && !writerHolds.contains(right))
                throw RightsRefused(grantRefusalText());
    }
    if (!db.scalar(QStringLiteral("SELECT 1 FROM SetUserTable LIMIT 1")).isValid())
        throw RightsRefused(lastRightsUserText());
    if (before > 0 && rightsAdministrators(db) == 0)
        throw RightsRefused(refusal);
    tx.commit();
}

void deleteUserRights(db::Database &db, const QString &byUser, const QString &userNo)
{
    writeRights(db, {byUser, Command::Delete, {}}, lastAdministratorDeleteText(), [&] {
        const db::Params p{{QStringLiteral("no"), userNo}};
        db.exec(QStringLiteral("DELETE FROM GridSetTable WHERE UserNo = :no"), p);
        db.exec(QStringLiteral("DELETE FROM SetUserTable WHERE SetUserNo = :no"), p);
        db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :no"), p);
    });
}

}  // namespace kelvo
