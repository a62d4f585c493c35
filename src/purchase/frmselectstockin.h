#pragma once
// TFrmSelectStockin "采购入库单资料选择": audited purchase receipts and all
// their lines; a purchase return takes the ticked lines of one receipt
// whole ("选    择" replaces the return's lines, "追    加" adds them below
// and keeps the window open for further receipts of the same supplier).
// The window writes nothing itself: the return's apply hook fills the form.

#include "documents/sourcepicker.h"

namespace kelvo::purchase {

class TFrmSelectStockin : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    static documents::SourcePickerKind pickerKind();
    // supplierNo: the return's supplier (the first list shows its receipts).
    explicit TFrmSelectStockin(const QString &supplierNo, QWidget *parent = nullptr, db::Database *db = nullptr);

    QString SupplierNo;
};

}  // namespace kelvo::purchase
