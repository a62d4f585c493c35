#pragma once
// TfrmSelectDeptSpeakfor "依商品类别转入订单": the purchase order's
// conversion by item type. The dialog asks for an item type (lookup box on
// ItemTypeTable, ellipsis TfrmSelectItemType); convertItemType then makes
// every active item of that type and of every type below it a line of the
// order, priced as a purchase and without quantity.

#include "core/lineamounts.h"
#include "platform/basedialog.h"

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}
namespace kelvo::documents {
class DocumentForm;
}

class QLabel;

namespace kelvo::purchase {

class TfrmSelectDeptSpeakfor : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDeptSpeakfor(QWidget *parent = nullptr, db::Database *db = nullptr);

    QString ItemTypeNo;  // the chosen type's number, set on OK
    ui::TLookupBox *edt_Dept = nullptr;
    QLabel *Label1 = nullptr;  // banner

    void BitBtn1Click();

private:
    db::Database *m_db = nullptr;
};

// Fills the order's grid with the active items of the type and its
// sub-types (one statement for the items and one per price source at most
// for their prices). Refuses with "没有可供导入的商品资料！" and leaves the
// order as it was when there is none. True when lines were written.
bool convertItemType(documents::DocumentForm &form, const QString &itemTypeNo, const PurchasePriceOptions &options);

// The order grid's menu item: the dialog, then the conversion.
void runItemTypeConversion(documents::DocumentForm &form);
// Adds 依商品类别转入 to the order grid's popup menu, offered while a new
// order is entered.
void addItemTypeConversionMenu(documents::DocumentForm &order);

}  // namespace kelvo::purchase
