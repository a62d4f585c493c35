/*
 * Registers the purchase screens one by one on the given registry, then installs their settings,
 * search and source picker dialogs.
 */
#include "purchase/registerpurchase.h"

#include "platform/screenregistry.h"
#include "purchase/purchasedialogs.h"

namespace kelvo::purchase {

void registerPurchase(ui::ScreenRegistry &screens)
{
    registerFrmBackOut(screens);
    registerFrmChangeSpeakforStatus(screens);
    registerFrmSpeakfor(screens);
    registerFrmStockin(screens);
    installPurchaseDialogs(screens);
}

}  // namespace kelvo::purchase
