#pragma once
// TFrmCustomerType "单位类别维护": adds (Tag 1) or modifies (Tag 2) one row of
// CustomerTypeTable; the partner list opens it from its tree commands and
// deletes types itself (deleteCustomerType).
//
// The shared dialog is TFrmCategoryType (frmcategorytype.h); this class only
// supplies its description and keeps the screen's own member names.

#include "masterdata/frmcategorytype.h"

namespace kelvo::masterdata {

// Table, captions and messages of the partner-type tree.
const CategoryTypeKind &customerTypeKind();

class TFrmCustomerType : public TFrmCategoryType {
    Q_OBJECT
public:
    explicit TFrmCustomerType(QWidget *parent = nullptr, db::Database *db = nullptr);

    kelvo::ui::TLookupBox *edt_CustomerType = ParentBox;  // 上级类别

    // True when candidate is typeNo itself or one below it.
    static bool isInSubtree(db::Database &db, const QString &typeNo, const QString &candidate);
};

// The partner list's delete of a type: the checks in order, the question, one
// transaction. Returns true when the type was deleted.
bool deleteCustomerType(db::Database &db, const QString &typeNo, QWidget *parent);

}  // namespace kelvo::masterdata
