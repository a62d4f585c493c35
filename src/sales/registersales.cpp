/*
 * Hands the caller's registry to the sales area's registration functions one after another, the
 * screens and line pickers first and the two dialog installers last, and keeps no state of its
 * own.
 */
#include "sales/registersales.h"

#include "platform/screenregistry.h"
#include "sales/deliverydialogs.h"
#include "sales/salesdialogs.h"

namespace kelvo::sales {

void registerSales(ui::ScreenRegistry &screens)
{
    registerFrmChangeSalesSpeakforStatus(screens);
    registerFrmInputSalesInvoice(screens);
    registerFrmQuotation(screens);
    registerFrmSales(screens);
    registerFrmSalesBackout(screens);
    registerFrmSalesSpeakfor(screens);
    registerSalesReturnPicker(screens);
    registerDeliveryPicker(screens);
    installSalesDialogs(screens);
    installDeliveryDialogs(screens);
}

}  // namespace kelvo::sales
