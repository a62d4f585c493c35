/*
 * Adds the admin area's screens to the given registry, one call per screen, and sets runFirstSetup
 * as its first-setup dialog, without running it here.
 */
#include "admin/registeradmin.h"

#include "admin/frmcreatedatabase.h"
#include "platform/firstsetup.h"
#include "platform/screenregistry.h"

namespace kelvo::admin {

void registerAdmin(ui::ScreenRegistry &screens)
{
    registerFrmBackupRestore(screens);
    registerFrmBase(screens);
    registerFrmChangePassword(screens);
    registerFrmClear(screens);
    registerFrmCompany(screens);
    registerFrmLock(screens);
    registerFrmPurview(screens);
    registerFrmSetDefine(screens);
    ui::setFirstSetupDialog(screens, &runFirstSetup);
}

}  // namespace kelvo::admin
