/*
 * Hands the caller's screen registry on to the registration function of the print settings.
 */
#include "report/registerreport.h"

#include "platform/screenregistry.h"

namespace kelvo::report {

void registerReport(ui::ScreenRegistry &screens)
{
    registerFrmPrintSet(screens);
}

}  // namespace kelvo::report
