#include "sales/frmchangesalesspeakforstatus.h"

#include "platform/screenregistry.h"

namespace kelvo::sales {

namespace {

const kelvo::ui::ScreenRegistrar frmchangesalesspeakforstatusRegistered({QStringLiteral("FrmChangeSalesSpeakforStatus"),
                                            QStringLiteral("TFrmChangeSalesSpeakforStatus"),
                                            kelvo::ui::ScreenKind::MdiChild,
                                            [](QWidget *parent) -> QWidget * {
                                                return new TFrmChangeSalesSpeakforStatus(parent);
                                            }});

}  // namespace

documents::OrderStatusToolConfig salesOrderStatusToolConfig()
{
    documents::OrderStatusToolConfig c;
    c.formName = QStringLiteral("FrmChangeSalesSpeakforStatus");
    c.caption = QStringLiteral("销售订单状态维护");
    c.documentWord = QStringLiteral("销售订单");
    c.orderKind = QStringLiteral("FrmSalesSpeakfor");
    c.partnerKindCondition = QStringLiteral(" And (CustomerType = '客户' Or CustomerType = '客户/厂商')");
    c.partnerShowType = 2;
    return c;
}

}  // namespace kelvo::sales

#include "moc_frmchangesalesspeakforstatus.cpp"
