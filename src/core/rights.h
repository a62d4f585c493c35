#pragma once
// A user's rights on one form: the row of SetUserDetailTable for the user and
// the form name. Every screen reads its commands' rights here, once, when it
// is first shown; form names (and user numbers) compare without regard to
// case, and a user without a row for the form has every right off.
//
//   const FormRights r = ReadFormRights(db, login().CurrentUserNo, "FrmWarehouse");
//   AddButton->setEnabled(r.add);

#include "db/database.h"

#include <QString>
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
// The same for the logged-in user on the shared connection.
FormRights ReadFormRights(const QString &formName);

// ---- Writing rights (SetUserTable, SetUserDetailTable)
//
// Every write of the rights tables runs through writeRights: one transaction
// that first holds SetUserTable against every other writer of rights, then
// runs the writes, then checks that a user who can log in and open the
// rights editor (FrmPurview) is still left, when one was there before, and
// that some rights row is left at all. Otherwise it throws RightsRefused with
// `refusal` and nothing is written. Two administrators at two workstations
// each taking away the last but one administrator: the second is refused.

// A rights write that would lock everybody out; message() is the text.
class RightsRefused : public db::DbError {
public:
    using db::DbError::DbError;
};

// Users who can log in (a rights row and an employee row) and open the
// rights editor.
int rightsAdministrators(db::Database &db);
void writeRights(db::Database &db, const QString &refusal, const std::function<void()> &work);
// Deletes the user's rights, form rights and grid layouts.
void deleteUserRights(db::Database &db, const QString &userNo);
// "系统中至少保留一个用户权限,您无法进行用户权限删除作业！"
QString lastRightsUserText();
// "系统中至少保留一个可使用系统使用权限设置的用户，本次修改无法保存！"
QString lastAdministratorText();

}  // namespace kelvo
