/*
 * Reads users' rights and rewrites them under rules that compare the writer with the user he
 * changes. Adding, changing and deleting rights each hand their statements to writeRights, which
 * locks, checks the writer, notes who holds what, runs the statements, compares again and only
 * then commits. heldRights flattens the rows of both rights tables into a set of strings, so these
 * comparisons are plain look-ups. The form flags are matched by position, so the column list and
 * the code that reads or fills it must keep one order.
 */
#include "core/rights.h"

#include "core/password.h"
#include "db/database.h"
#include "db/sql.h"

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
    // A user without a row for the form gets the rights as constructed, with no flag read.
    if (!q.next())
        return r;
    // A null flag is off.
    auto on = [&q](int i) { return q.value(i).toInt() != 0; };
    // The indexes follow the SELECT list above: SearchFlag is its fourth column and so is read as
    // on(3). A column put in the middle shifts all those after it.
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

QString superiorUserText(const QString &userNo)
{
    return QStringLiteral("编号为[%1]的用户具备您所没有的权限，您无法更改其密码或权限，本次作业无法保存！").arg(userNo);
}

// Counts the users who can open FrmPurview and have both a rights row and an employee row;
// heldUserRow refuses anyone lacking either, so he could not administer. A null SearchFlag is left
// out too, as NULL <> 0 is not true in SQL.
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
    // heldRights reads entry i from result column i + 1, and writeFormRows pairs it with flags[i].
    // SetFlag, entry 4, therefore belongs to r.set; a change of order here must be made there as
    // well.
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
    // Without a rights row this part adds nothing, but the form rows below are still read and
    // count as held.
    if (u.next())
        for (int i = 0; i < userRightFlags().size(); ++i)
            if (u.value(i).toInt() != 0)
                held.insert(QLatin1Char('\n') + userRightFlags().at(i));
    QSqlQuery f = db.exec(QStringLiteral("SELECT FormName, %1 FROM SetUserDetailTable WHERE UserNo = :u")
                              .arg(formFlagColumns().join(QStringLiteral(", "))),
                          p);
    while (f.next()) {
        // A row of FrmItem with EditFlag on gives "frmitem\nEditFlag"; without the lower case, the
        // same form spelled differently in two users' rows would look like two rights.
        const QString form = f.value(0).toString().toLower();
        for (int i = 0; i < formFlagColumns().size(); ++i)
            if (f.value(i + 1).toInt() != 0)
                held.insert(form + QLatin1Char('\n') + formFlagColumns().at(i));
    }
    return held;
}

}  // namespace

// The refusal text is used only for the last-administrator test, as its wording differs between a
// change and a deletion. With an empty target the comparisons with the writer's rights are
// skipped.
void writeRights(db::Database &db, const RightsWriter &writer, const QString &refusal,
                 const std::function<void()> &work)
{
    db::Transaction tx(db);
    // The lock comes before the first read, so two writers cannot each count the other as the
    // remaining administrator and both remove one.
    db.lockTableExclusive(QStringLiteral("SetUserTable"));
    requireRight(db, writer.userNo, QStringLiteral("FrmPurview"), writer.command);
    const int before = rightsAdministrators(db);
    // Read before work runs: a writer changing his own row must be measured by what he held
    // before, or each right he gave himself would count as already his.
    const QSet<QString> writerHolds = heldRights(db, writer.userNo);
    const QSet<QString> targetHeld = writer.target.isEmpty() ? QSet<QString>() : heldRights(db, writer.target);
    // Another user's rights are his writer's only when he holds them all:
    // else a password set here would be a way into rights the writer lacks.
    if (!writer.target.isEmpty() && writer.target.trimmed().compare(writer.userNo.trimmed(), Qt::CaseInsensitive) != 0)
        for (const QString &right : targetHeld)
            if (!writerHolds.contains(right))
                throw RightsRefused(superiorUserText(writer.target));
    work();
    if (!writer.target.isEmpty()) {
        // Only rights gained through work are tested. If the target had AddFlag on a form and now
        // has EditFlag too, just EditFlag is looked up among the writer's rights.
        const QSet<QString> targetHolds = heldRights(db, writer.target);
        for (const QString &right : targetHolds)
            if (!targetHeld.contains(right) && !writerHolds.contains(right))
                throw RightsRefused(grantRefusalText());
    }
    if (!db.scalar(QStringLiteral("SELECT 1 FROM SetUserTable LIMIT 1")).isValid())
        throw RightsRefused(lastRightsUserText());
    // Going from 2 administrators to 1 passes and from 1 to 0 is refused. From 0 to 0 passes, so
    // rights can still be changed where nobody counted as administrator beforehand.
    if (before > 0 && rightsAdministrators(db) == 0)
        throw RightsRefused(refusal);
    // Reached only when all tests have passed; a throw from work or from a test leaves without
    // committing.
    tx.commit();
}

void deleteUserRights(db::Database &db, const QString &byUser, const QString &userNo)
{
    // Naming userNo as target means a user with rights the deleter lacks is refused before a row
    // is deleted. The employee row in UserTable stays.
    writeRights(db, {byUser, Command::Delete, userNo}, lastAdministratorDeleteText(), [&] {
        const db::Params p{{QStringLiteral("no"), userNo}};
        db.exec(QStringLiteral("DELETE FROM GridSetTable WHERE UserNo = :no"), p);
        db.exec(QStringLiteral("DELETE FROM SetUserTable WHERE SetUserNo = :no"), p);
        db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :no"), p);
    });
}

QString userRightsTakenText() { return QStringLiteral("当前员工已具备使用权限，您无法再次创建用户权限！"); }

namespace {

// The flags of a user's rights row as columns and their values; a name that
// is no flag of the row is a fault of the caller.
std::pair<QStringList, db::Params> userFlagValues(const UserRights &rights)
{
    QStringList columns;
    db::Params values;
    for (const QString &flag : userRightFlags()) {
        columns << flag;
        // A flag missing from the map is written as 0, not left as stored, so a caller changing
        // one flag must pass the others too.
        values.append({flag, rights.flags.value(flag, false) ? 1 : 0});
    }
    // Both callers get here before writeRights opens its transaction, so a wrong name throws
    // before anything is locked or written.
    for (auto it = rights.flags.cbegin(); it != rights.flags.cend(); ++it)
        if (!userRightFlags().contains(it.key()))
            throw std::logic_error("no such flag of a user's rights");
    return {columns, values};
}

// Writes the user's rows of the forms given, in place of the stored ones.
void writeFormRows(db::Database &db, const UserRights &rights)
{
    QStringList marks;
    for (const QString &f : formFlagColumns())
        marks << QLatin1Char(':') + f;
    const QString insert = QStringLiteral("INSERT INTO SetUserDetailTable (UserNo, FormName, %1) VALUES (:no, :form, %2)")
                               .arg(formFlagColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    // Only the forms listed are replaced; stored rows of other forms stay as they are. Deleting
    // first lets the same insert serve new and existing rows.
    for (const auto &[form, r] : rights.forms) {
        const db::Params key{{QStringLiteral("no"), rights.userNo}, {QStringLiteral("form"), form}};
        db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :no AND FormName = :form"), key);
        const bool flags[] = {r.add,        r.edit,  r.remove, r.search, r.set,    r.gridSet,
                              r.exportData, r.print, r.select, r.check,  r.uncheck};
        db::Params p = key;
        for (int i = 0; i < formFlagColumns().size(); ++i)
            p.append({formFlagColumns().at(i), flags[i] ? 1 : 0});
        db.exec(insert, p);
    }
}

}  // namespace

void addUserRights(db::Database &db, const QString &byUser, const UserRights &rights)
{
    auto [columns, values] = userFlagValues(rights);
    writeRights(db, {byUser, Command::Add, rights.userNo}, lastAdministratorText(), [&] {
        // Tested under the table lock, so two workstations adding the same user cannot both find
        // the number free.
        if (db.scalar(QStringLiteral("SELECT 1 FROM SetUserTable WHERE SetUserNo = :no"),
                      {{QStringLiteral("no"), rights.userNo}})
                .isValid())
            throw RightsRefused(userRightsTakenText());
        QStringList marks;
        // The placeholders bear the column names, because userFlagValues binds each value under
        // its flag's name.
        for (const QString &c : columns)
            marks << QLatin1Char(':') + c;
        values.append({QStringLiteral("no"), rights.userNo});
        values.append({QStringLiteral("pw"), hashPassword(rights.password.value_or(QString()))});
        db.exec(QStringLiteral("INSERT INTO SetUserTable (SetUserNo, SetUserPassword, %1) VALUES (:no, :pw, %2)")
                    .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                values);
        writeFormRows(db, rights);
        if (!rights.copyLayoutsFrom.isEmpty()) {
            // Layout rows already stored under this number go first, so the copy does not mix with
            // them.
            db.exec(QStringLiteral("DELETE FROM GridSetTable WHERE UserNo = :no"), {{QStringLiteral("no"), rights.userNo}});
            db.exec(QStringLiteral("INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldType, "
                                   "FieldChineseName, GridWidth, GridVisible, GridORD) "
                                   "SELECT :no AS UserNo, FormName, GridName, SEQ, FieldNo, FieldType, "
                                   "FieldChineseName, GridWidth, GridVisible, GridORD FROM GridSetTable "
                                   "WHERE UserNo = :src"),
                    {{QStringLiteral("no"), rights.userNo}, {QStringLiteral("src"), rights.copyLayoutsFrom}});
        }
    });
}

void changeUserRights(db::Database &db, const QString &byUser, const UserRights &rights)
{
    auto [columns, values] = userFlagValues(rights);
    QStringList sets;
    // Both %1 take the column, giving for example "AddReport = :AddReport".
    for (const QString &c : columns)
        sets << QStringLiteral("%1 = :%1").arg(c);
    // Without a password given, the column stays out of the UPDATE and the stored one is kept.
    if (rights.password) {
        sets << QStringLiteral("SetUserPassword = :pw");
        values.append({QStringLiteral("pw"), hashPassword(*rights.password)});
    }
    values.append({QStringLiteral("no"), rights.userNo});
    writeRights(db, {byUser, Command::Edit, rights.userNo}, lastAdministratorText(), [&] {
        // Any count but 1 throws before writeFormRows, so a user whose rights row was deleted
        // meanwhile does not get form rows without it.
        if (db::changedRows(db,
                            QStringLiteral("UPDATE SetUserTable SET %1 WHERE SetUserNo = :no").arg(sets.join(QStringLiteral(", "))),
                            values) != 1)
            throw db::DbError(QStringLiteral("编号为[%1]的用户权限已不存在。").arg(rights.userNo));
        writeFormRows(db, rights);
    });
}

}  // namespace kelvo
