#pragma once
// TFrmCost "成本调整单维护" (form "FrmCost"): the cost adjustment, amounts
// per item that change the recorded cost value of one warehouse's items
// without moving any quantity, on the stock document screen.
//
// Header: 调整日期 DateTimePicker1, 调整单号 Edit1, 仓    库 DBEditEh1,
// 经办人 DBEditEh2, 部    门 DBEditEh4, 相关号码 Edit2, 备注信息 Edit3,
// 制单人 edt_CostWorkPerson; under the grid only 本单总额 DBNumberEditEh2,
// the signed sum of the amounts at TotalPriceDecimals.
// The line grid AGrid has no quantity: columns 1 to 9 the item and its main
// unit, 10 金额 (any sign, PriceDecimals) and 11 备注信息; the item picker
// writes columns 1 to 9 (line kind 12).
//
// The save's checks (warehouse, person at work, trailing empty lines
// dropped, every line an active item that is no service, amounts numbers)
// run here before the core's one transaction (core/costadjust.h). 审核 and
// 反审 go through the core too, which claims the document by its row
// version and status inside its transaction and posts the stored lines.
// 导入明细 only while adding; 查询 only outside an entry, so a modifying
// save always writes the document on screen.

#include "core/costadjust.h"
#include "stock/frmstockdoc.h"

namespace kelvo::stock {

class TFrmCost : public TFrmStockDoc {
    Q_OBJECT
public:
    explicit TFrmCost(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static StockScreen screen();

    // A column of the cost adjustment's line grid by its role in the kind's role map
    // (-1: none).
    static int column(LineRole role);

    QLineEdit *edt_CostWorkPerson = nullptr;  // 制单人

protected:
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;

private:
    void setUpLookups();
    // The lines for the core; nullopt after a refusal (on the line).
    std::optional<QList<CostLine>> readLines();
};

}  // namespace kelvo::stock
