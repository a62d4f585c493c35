#pragma once
// A user's rights on one form: the row of SetUserDetailTable for the user and
// the form name. Every screen reads its commands' rights here, once, when it
// is first shown; form names (and user numbers) compare without regard to
// case, and a user without a row for the form has every right off.
//
//   const FormRights r = ReadFormRights(db, userNo, "FrmWarehouse");
//   AddButton->setEnabled(r.add);

#include "core/rightcheck.h"
#include "db/database.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>
#include <functional>

namespace kelvo {

struct FormRights {
    bool add = false;         // AddFlag
    bool edit = false;        // EditFlag
    bool remove = false;      // DeleteFlag
    bool search = false;      // SearchFlag: may open the form
    bool set = false;         // SetFlag
    bool gridSet = false;     // GridSetFlag
    bool exportData = false;  // ExportFlag
    bool print = false;       // PrintFlag
    bool select = false;      // SelectFlag
    bool check = false;       // CheckFlag
    bool uncheck = false;     // UnCheckFlag

    // Every right on (the rights row of the administrator).
    static FormRights all();
    bool isAll() const { return *this == all(); }
    bool isNone() const { return *this == FormRights{}; }
    bool operator==(const FormRights &) const = default;
};

// The user's rights on the form; all off when the user has no row for it.
// Throws db::DbError.
FormRights ReadFormRights(db::Database &db, const QString &userNo, const QString &formName);

// ---- Writing rights (SetUserTable, SetUserDetailTable)
//
// Every write of the rights tables runs through writeRights: one transaction
// that first holds SetUserTable against every other writer of rights and
// every write that checks a right (core/rightcheck.h), checks that the user
// who writes may still give the command on the rights editor (FrmPurview),
// then runs the writes, then checks
// - that the writer holds every right the user written to (`target`) holds,
//   when that is another user: nobody changes the password, the flags or
//   the rights of a user who may do more than he may (the administrator
//   included), nor deletes them (refused with superiorUserText()),
// - that the user written to (`target`) got no right the writer does not
//   hold himself (a right he keeps is his to keep; refused with
//   grantRefusalText()),
// - that some rights row is left at all (lastRightsUserText()),
// - that a user who can log in and open the rights editor is still left,
//   when one was there before (`refusal`).
// Otherwise it throws RightsRefused (or RightRefused when the writer lacks
// the right) and nothing is written. Two administrators at two workstations
// each taking away the last but one administrator: the second is refused.

// A rights write that would lock everybody out or hand out rights its writer
// lacks; message() is the text.
class RightsRefused : public db::DbError {
public:
    using db::DbError::DbError;
};

// Who writes rights, with which command of the rights editor, to whom.
struct RightsWriter {
    QString userNo;  // the user who writes (the one logged in)
    Command command = Command::Edit;
    QString target;  // the user whose rights are written
};

// Users who can log in (a rights row and an employee row) and open the
// rights editor.
int rightsAdministrators(db::Database &db);
void writeRights(db::Database &db, const RightsWriter &writer, const QString &refusal,
                 const std::function<void()> &work);
// Deletes the user's rights, form rights and grid layouts; `byUser` needs
// the right to delete on the rights editor.
void deleteUserRights(db::Database &db, const QString &byUser, const QString &userNo);
// What the rights editor stores for one user.
struct UserRights {
    QString userNo;
    // Flags of his rights row by column (names of userRightFlags(); others
    // are a fault of the caller); flags not named are off.
    QMap<QString, bool> flags;
    // The password as typed, stored as its hash; none: a change keeps the
    // stored one (a new user gets the empty password's hash).
    std::optional<QString> password;
    // His rights rows of these forms; rows of other forms stay.
    QList<std::pair<QString, FormRights>> forms;
    // A new user: the user whose grid layouts he gets (empty: none).
    QString copyLayoutsFrom;
};
// Creates the rights of a user who has none, through writeRights with the
// rights editor's Add (RightsRefused with userRightsTakenText() when he
// has a rights row).
void addUserRights(db::Database &db, const QString &byUser, const UserRights &rights);
// Changes a user's rights row and his rows of the forms given, through
// writeRights with the rights editor's Edit (db::DbError when his rights
// row is gone).
void changeUserRights(db::Database &db, const QString &byUser, const UserRights &rights);
// "当前员工已具备使用权限，您无法再次创建用户权限！"
QString userRightsTakenText();
// "系统中至少保留一个用户权限,您无法进行用户权限删除作业！"
QString lastRightsUserText();
// "系统中至少保留一个可使用系统使用权限设置的用户，本次修改无法保存！"
QString lastAdministratorText();
// "系统中至少保留一个可使用系统使用权限设置的用户，您无法进行用户权限删除作业！"
QString lastAdministratorDeleteText();
// "您无法授予自己不具备的权限，本次作业无法保存！"
QString grantRefusalText();
// "编号为[<no>]的用户具备您所没有的权限，您无法更改其密码或权限，本次作业无法保存！"
QString superiorUserText(const QString &userNo);

}  // namespace kelvo
