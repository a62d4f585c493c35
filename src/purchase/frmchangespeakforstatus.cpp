/*
 * Fills in the purchase-order settings for the shared order status tool and registers a factory
 * for its window; the window's constructor fetches those settings itself.
 */
#include "purchase/frmchangespeakforstatus.h"

#include "documents/partnerboxes.h"
#include "platform/screenregistry.h"
#include "purchase/registerpurchase.h"

namespace kelvo::purchase {

// Runs as an argument to the base class constructor, before the window's own part exists, so it
// must not depend on window state.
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

void registerFrmChangeSpeakforStatus(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmChangeSpeakforStatus"),
                 QStringLiteral("TFrmChangeSpeakforStatus"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * {
                     // No database is passed, so the base class receives the null default.
                     return new TFrmChangeSpeakforStatus(parent);
                 }});
}

}  // namespace kelvo::purchase

#include "moc_frmchangespeakforstatus.cpp"
