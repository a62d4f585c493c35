#pragma once
// TFrmUserType "员工部门资料维护": adds (Tag 1) or modifies (Tag 2) one row of
// UserTypeTable; the employee list opens it from its department commands
// and deletes departments itself (deleteUserType).
//
// The shared dialog is TFrmCategoryType (frmcategorytype.h); this class only
// supplies its description and keeps the screen's own member names.

#include "masterdata/frmcategorytype.h"

namespace kelvo::masterdata {

// Table, captions and messages of the department tree.
const CategoryTypeKind &userTypeKind();

class TFrmUserType : public TFrmCategoryType {
    Q_OBJECT
public:
    explicit TFrmUserType(QWidget *parent = nullptr, db::Database *db = nullptr);

    QString &CurrentDeptNo = CurrentTypeNo;       // Tag 2: the department to modify
    kelvo::ui::TLookupBox *edt_Dept = ParentBox;  // 上级部门

    // True when candidate is deptNo itself or one below it.
    static bool isInSubtree(db::Database &db, const QString &deptNo, const QString &candidate);
};

// The employee list's delete of a department: the checks in order, the
// question, one transaction. Returns true when the department was deleted.
bool deleteUserType(db::Database &db, const QString &deptNo, QWidget *parent);

}  // namespace kelvo::masterdata
