/*
 * Passes the one screen registry to each of the area's register functions in turn; a new screen
 * file joins the area with a call here.
 */
#include "masterdata/registermasterdata.h"

#include "platform/screenregistry.h"

namespace kelvo::masterdata {

void registerMasterdata(ui::ScreenRegistry &screens)
{
    registerFrmAccount(screens);
    registerFrmCustomer(screens);
    registerFrmEditCustomer(screens);
    registerFrmEditItem(screens);
    registerFrmEditUser(screens);
    registerFrmItem(screens);
    registerFrmItemInOut(screens);
    registerFrmMoveType(screens);
    registerFrmUser(screens);
    registerFrmWarehouse(screens);
}

}  // namespace kelvo::masterdata
