#pragma once
// A user's rights on one form: the row of SetUserDetailTable for the user and
// the form name. Every screen reads its commands' rights here, once, when it
// is first shown; form names (and user numbers) compare without regard to
// case, and a user without a row for the form has every right off.
//
//   const FormRights r = ReadFormRights(db, login().CurrentUserNo, "FrmWarehouse");
//   AddButton->setEnabled(r.add);

#include <QString>

namespace kelvo::db {
class Database;
}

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

}  // namespace kelvo
