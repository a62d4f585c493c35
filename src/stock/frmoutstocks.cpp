/*
 * Describes the goods-issue screen as data for the shared stock document form. screen() starts
 * from what reasonScreen gives for this form name and sets the wording, header checks, shortage
 * warnings and dialogs on top. The constructor and registerFrmOutStocks each call it, so the form
 * and its registry entry cannot drift apart.
 */
#include "stock/frmoutstocks.h"

#include "platform/screenregistry.h"
#include "stock/registerstock.h"
#include "stock/stockdialogs.h"

namespace kelvo::stock {

StockScreen TFrmOutStocks::screen()
{
    using Check = StockHeaderCheck::Rule;
    StockScreen s = reasonScreen(QStringLiteral("FrmOutStocks"));
    s.title = QStringLiteral("出库单");
    s.checks = {{Check::Warehouse, QStringLiteral("DBEditEh1"), QStringLiteral("仓库资料录入有误，请您重新录入。")},
                {Check::PersonAtWork, QStringLiteral("DBEditEh2"),
                 QStringLiteral("经办人资料录入有误或当前经办人已离职。")},
                {Check::Chosen, QStringLiteral("ComboBox1"), QStringLiteral("异动原因不可为空，请您重新录入。")}};
    // Plain AutoStock: the transfer screen's AutoStockOrNoSettings, by contrast, also counts a
    // user without settings as on.
    s.warnings = StockScreen::Warnings::AutoStock;
    s.deleteRefusal = QStringLiteral("当前单据已被审核过，您无法进行删除作业。");
    s.widths = {30, 92, 90, 111, 106, 83, 75, 88, 104, 64, 64, 64, 64, 64};
    s.dateCaption = QStringLiteral("出库日期");
    s.numberCaption = QStringLiteral("出库单号");
    s.amountTitle = QStringLiteral("出库金额");
    s.editRefusal = QStringLiteral("单据已审核过，无法进行修改作业。");
    s.selectNextBox = true;
    s.settingsDialog = &openSettings<TfrmSetOutStocks>;
    s.searchDialog = &outStocksSearchKind;
    return s;
}

void registerFrmOutStocks(ui::ScreenRegistry &screens)
{
    registerStockScreen(screens, TFrmOutStocks::screen(), QStringLiteral("TFrmOutStocks"),
                        [](QWidget *parent) -> QWidget * { return new TFrmOutStocks(parent); });
}

}  // namespace kelvo::stock

#include "moc_frmoutstocks.cpp"
