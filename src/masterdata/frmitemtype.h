#pragma once
// TFrmItemType "商品类别资料维护": adds (Tag 1) or modifies (Tag 2) one row of
// ItemTypeTable; the item list opens it from its tree commands and deletes
// types itself (deleteItemType).
//
// The shared dialog is TFrmCategoryType (frmcategorytype.h); this class only
// supplies its description and keeps the screen's own member names.

#include "masterdata/frmcategorytype.h"

namespace kelvo::masterdata {

// Table, captions and messages of the item-type tree.
const CategoryTypeKind &itemTypeKind();

class TFrmItemType : public TFrmCategoryType {
    Q_OBJECT
public:
    explicit TFrmItemType(QWidget *parent = nullptr, db::Database *db = nullptr);

    kelvo::ui::TLookupBox *edt_Dept = ParentBox;  // 上级类别

    // True when candidate is typeNo itself or one below it.
    static bool isInSubtree(db::Database &db, const QString &typeNo, const QString &candidate);
};

// The item list's delete of a type: the checks in order, the question, one
// transaction. Returns true when the type was deleted.
bool deleteItemType(db::Database &db, const QString &typeNo, QWidget *parent);

}  // namespace kelvo::masterdata
