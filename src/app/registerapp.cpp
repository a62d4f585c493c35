/*
 * Adds the FrmAbout and FrmNav screens to the given registry.
 */
#include "app/registerapp.h"

#include "platform/screenregistry.h"

namespace kelvo::app {

void registerApp(ui::ScreenRegistry &screens)
{
    registerFrmAbout(screens);
    registerFrmNav(screens);
}

}  // namespace kelvo::app
