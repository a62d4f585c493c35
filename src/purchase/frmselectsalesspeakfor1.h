#pragma once
// TFrmSelectSalesSpeakfor1 "销售订单选择": the purchase order's 选单. It lists
// sales orders of every status (a buyer may order before the sale is
// audited) with all their lines, whatever was delivered; the ticked lines
// become purchase-order lines for the same items and ordered quantities,
// priced as purchases: the purchase price proposal for one unit, the
// user's default discount, the company's purchase tax rate and the
// business date as need date. "选    择" replaces the order's lines, note
// and related number; "追    加" adds the lines after the last one in use
// and joins the related numbers with ",".

#include "core/lineamounts.h"
#include "documents/sourcepicker.h"

namespace kelvo::documents {
class DocumentForm;
}

namespace kelvo::purchase {

class TFrmSelectSalesSpeakfor1 : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    static documents::SourcePickerKind pickerKind();
    explicit TFrmSelectSalesSpeakfor1(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The order's 选单: shows the picker over the purchase order `form`
    // (lines written through applySalesLines). Returns false: the picker
    // refreshed the order's totals itself.
    static bool pickInto(documents::DocumentForm &form);
};

// Writes the ticked sales-order lines of `pick` into the purchase order
// (its grid AGrid, 相关号码 Edit2, 备注信息 Edit4), then refreshes the
// totals and the prepayment and puts the focus on the person box.
bool applySalesLines(documents::DocumentForm &form, const documents::SourcePick &pick,
                     const PurchasePriceOptions &options);

}  // namespace kelvo::purchase
