#include "purchase/frmchangespeakforstatus.h"

#include "documents/partnerboxes.h"
#include "platform/screenregistry.h"

namespace kelvo::purchase {

namespace {

const kelvo::ui::ScreenRegistrar frmchangespeakforstatusRegistered({QStringLiteral("FrmChangeSpeakforStatus"),
                                            QStringLiteral("TFrmChangeSpeakforStatus"),
                                            kelvo::ui::ScreenKind::MdiChild,
                                            [](QWidget *parent) -> QWidget * {
                                                return new TFrmChangeSpeakforStatus(parent);
                                            }});

}  // namespace

documents::OrderStatusToolConfig purchaseOrderStatusToolConfig()
{
    documents::OrderStatusToolConfig c;
    c.formName = QStringLiteral("FrmChangeSpeakforStatus");
    c.caption = QStringLiteral("采购单状态维护");
    c.documentWord = QStringLiteral("采购单");
    c.orderKind = QStringLiteral("FrmSpeakfor");
    c.partnerKindCondition = documents::supplierKindCondition();
    c.partnerShowType = 1;
    return c;
}

}  // namespace kelvo::purchase

#include "moc_frmchangespeakforstatus.cpp"
