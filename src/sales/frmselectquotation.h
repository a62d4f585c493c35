#pragma once
// TFrmSelectQuotation "报价单资料选择": the quotation line picker of the
// sales order. It lists the business date's quotations (any quotation by
// the conditions), the user ticks lines of one of them, and select replaces
// the sales order's customer, contact fields, 收款方式 and all of its lines
// with them: quantities, prices, discounts, rates, tax, amounts and the
// rebate marks are copied as quoted, not priced again. A quotation is not
// marked as used and can be taken again.
//
// The window writes nothing itself: applyPick fills the sales order through
// its line-entry interface (the grid of the sales-order kind, its totals)
// and its header editors by component name.

#include "documents/sourcepicker.h"

namespace kelvo::documents {
class DocumentForm;
}

namespace kelvo::sales {

class TFrmSelectQuotation : public documents::TFrmSourcePicker {
    Q_OBJECT
public:
    static documents::SourcePickerKind pickerKind();
    explicit TFrmSelectQuotation(QWidget *parent = nullptr, db::Database *db = nullptr);

    // "表头设置" and "表身设置" under "设置栏位".
    QAction *dxbrbtn1 = nullptr;
    QAction *dxbrbtn2 = nullptr;

    // Replaces the sales order's customer (its number as the box's text,
    // resolved when the focus moves on to the person box), 交货地点, contact
    // fields, 收款方式, all lines and the five totals by the picked
    // quotation's; pads the lines to the order's DefaultRowCount.
    static bool applyPick(documents::DocumentForm &order, const documents::SourcePick &pick);

    // The sales order's 选单: the picker, modal, filling `order`; true when
    // lines were taken over.
    static bool pickInto(documents::DocumentForm &order);

private:
    bool m_allTicked = false;  // 全选/全不选 keeps its state from one quotation to the next
};

}  // namespace kelvo::sales
