/*
 * Fills one screen registry with the finance area's screens and its money and cash dialogs by
 * calling their registration functions in turn; a new screen or dialog set needs its own call
 * here.
 */
#include "finance/registerfinance.h"

#include "finance/cashdialogs.h"
#include "finance/moneydialogs.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

void registerFinance(ui::ScreenRegistry &screens)
{
    registerFrmAccept(screens);
    registerFrmAccountMove(screens);
    registerFrmAP(screens);
    registerFrmAR(screens);
    registerFrmCustomerPaymentAccept(screens);
    registerFrmDue(screens);
    registerFrmHK(screens);
    registerFrmJZ(screens);
    registerFrmOtherAccept(screens);
    registerFrmOtherPayment(screens);
    installMoneyDialogs(screens);
    installCashDialogs(screens);
}

}  // namespace kelvo::finance
