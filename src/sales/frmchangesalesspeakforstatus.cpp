/*
 * Supplies the wording, order kind and partner filter that turn the shared order status tool into
 * the one for sales orders, and registers a factory that creates this screen on demand.
 */
#include "sales/frmchangesalesspeakforstatus.h"

#include "platform/screenregistry.h"
#include "sales/registersales.h"

namespace kelvo::sales {

documents::OrderStatusToolConfig salesOrderStatusToolConfig()
{
    documents::OrderStatusToolConfig c;
    c.formName = QStringLiteral("FrmChangeSalesSpeakforStatus");
    c.caption = QStringLiteral("销售订单状态维护");
    c.documentWord = QStringLiteral("销售订单");
    c.orderKind = QStringLiteral("FrmSalesSpeakfor");
    // Begins with And so that it can follow an existing condition; the brackets keep the Or from
    // widening that condition.
    c.partnerKindCondition = QStringLiteral(" And (CustomerType = '客户' Or CustomerType = '客户/厂商')");
    c.partnerShowType = 2;
    return c;
}

void registerFrmChangeSalesSpeakforStatus(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmChangeSalesSpeakforStatus"),
                 QStringLiteral("TFrmChangeSalesSpeakforStatus"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * {
                     return new TFrmChangeSalesSpeakforStatus(parent);
                 }});
}

}  // namespace kelvo::sales

#include "moc_frmchangesalesspeakforstatus.cpp"
