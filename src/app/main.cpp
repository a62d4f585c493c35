#include "admin/registeradmin.h"
#include "app/appsetup.h"
#include "app/registerapp.h"
#include "app/startup.h"
#include "core/log.h"
#include "finance/registerfinance.h"
#include "masterdata/registermasterdata.h"
#include "platform/application.h"
#include "platform/screenregistry.h"
#include "purchase/registerpurchase.h"
#include "query/registerquery.h"
#include "report/registerreport.h"
#include "sales/registersales.h"
#include "stock/registerstock.h"

namespace {

// Every screen of the program, area by area.
void registerAllScreens(kelvo::ui::ScreenRegistry &screens)
{
    using namespace kelvo;
    report::registerReport(screens);
    masterdata::registerMasterdata(screens);
    admin::registerAdmin(screens);
    purchase::registerPurchase(screens);
    sales::registerSales(screens);
    stock::registerStock(screens);
    finance::registerFinance(screens);
    query::registerQuery(screens);
    app::registerApp(screens);
}

}  // namespace

int main(int argc, char *argv[])
{
    // A failure a window lets escape is shown, never the end of the program.
    kelvo::ui::GuardedApplication app(argc, argv);
    kelvo::log::installLogFile(QCoreApplication::applicationDirPath());  // beside kelvojxc.ini
    kelvo::app::setupApplication(app);
    // Every screen before any window is shown (two of one name stop the
    // program here); the registry is in use for the whole run.
    kelvo::ui::ScreenRegistry screens;
    kelvo::ui::registerOrStop(screens, &registerAllScreens);
    const kelvo::ui::ScreenRegistry::Use screensInUse(screens);
    return kelvo::app::runProgram(app);
}
