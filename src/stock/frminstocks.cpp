/*
 * Describes the goods-receipt screen as data instead of coding it by hand. screen() takes the
 * shared description reasonScreen gives for this form name and then sets its own title, header
 * checks, messages, column widths and dialogs. The constructor hands that description to the base
 * class, and registerFrmInStocks passes an equal one to the registry along with a factory for the
 * form.
 */
#include "stock/frminstocks.h"

#include "platform/screenregistry.h"
#include "stock/registerstock.h"
#include "stock/stockdialogs.h"

namespace kelvo::stock {

StockScreen TFrmInStocks::screen()
{
    using Check = StockHeaderCheck::Rule;
    StockScreen s = reasonScreen(QStringLiteral("FrmInStocks"));
    s.title = QStringLiteral("入库单");
    s.checks = {{Check::Warehouse, QStringLiteral("DBEditEh1"), QStringLiteral("仓库资料录入有误，请您重新录入。")},
                {Check::Chosen, QStringLiteral("ComboBox1"), QStringLiteral("您必需选择合法的异动原因。")},
                {Check::PersonAtWork, QStringLiteral("DBEditEh2"),
                 QStringLiteral("经办人资料录入有误或当前经办人已离职。")}};
    s.deleteRefusal = QStringLiteral("当前单据已审核，您无法进行删除作业。");
    s.widths = {30, 106, 126, 79, 62, 92, 75, 88, 106, 64, 76, 64, 64, 86};
    s.dateCaption = QStringLiteral("入库日期");
    s.numberCaption = QStringLiteral("入库单号");
    s.amountTitle = QStringLiteral("金额");
    s.editRefusal = QStringLiteral("当前单据已被审核，您无法进行修改作业。");
    s.settingsDialog = &openSettings<TfrmSetInStocks>;
    s.searchDialog = &inStocksSearchKind;
    return s;
}

void registerFrmInStocks(ui::ScreenRegistry &screens)
{
    // The factory passes only a parent, so the form's db argument keeps its null default.
    registerStockScreen(screens, TFrmInStocks::screen(), QStringLiteral("TFrmInStocks"),
                        [](QWidget *parent) -> QWidget * { return new TFrmInStocks(parent); });
}

}  // namespace kelvo::stock

#include "moc_frminstocks.cpp"
