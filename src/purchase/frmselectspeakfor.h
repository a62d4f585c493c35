#pragma once
// TFrmSelectSpeakfor "采购单资料选择": audited purchase orders with quantity
// still to receive, and their open lines; the receipt takes the ticked
// lines of one order (the open quantity, or what the user typed over it).

#include "documents/sourcepicker.h"

namespace kelvo::purchase {

class TFrmSelectSpeakfor : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    static documents::SourcePickerKind pickerKind();
    // supplierNo: the receipt's supplier (the first list shows its orders).
    explicit TFrmSelectSpeakfor(const QString &supplierNo, QWidget *parent = nullptr, db::Database *db = nullptr);

    QString SupplierNo;
    // After OK: the chosen order's row version ("0x…"), checked when the receipt is saved.
    QString OrderEditFlag;

protected:
    void done(int r) override;
};

}  // namespace kelvo::purchase
