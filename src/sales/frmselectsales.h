#pragma once
// TFrmSelectSales "销售单资料选择": the sales return's 选单. It lists the
// audited deliveries (the customer's of any date when the return names
// one, else the business date's) with all their lines as delivered; a
// delivered line can be returned again and again, so the delivered
// quantity is always offered. 选    择 replaces the return's lines and
// header by the ticked lines of the current delivery and closes the
// window; 追    加 adds them after the lines in use (for the same customer
// only) and leaves the window open for further deliveries. The filling
// is the return form's (TFrmSalesBackout::applyDeliveryPick).

#include "documents/sourcepicker.h"

namespace kelvo::documents {
class DocumentForm;
}

namespace kelvo::sales {

class TFrmSelectSales : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    static documents::SourcePickerKind pickerKind();
    // presetCustomerNo: the return's customer (the first list shows its
    // deliveries of any date); empty: the business date's deliveries.
    explicit TFrmSelectSales(const QString &presetCustomerNo, QWidget *parent = nullptr, db::Database *db = nullptr);

    QString PresetCustomerNo;

    // "表头设置" and "表身设置" under "设置栏位".
    QAction *dxbrbtn1 = nullptr;
    QAction *dxbrbtn2 = nullptr;

    // The return's 选单 (installed for "FrmSalesBackout"): the picker,
    // modal, over the return form `form`; true when lines were taken.
    static bool pickInto(documents::DocumentForm &form);
};

}  // namespace kelvo::sales
