#include "app/appsetup.h"
#include "app/startup.h"
#include "core/log.h"
#include "platform/application.h"

int main(int argc, char *argv[])
{
    // A failure a window lets escape is shown, never the end of the program.
    kelvo::ui::GuardedApplication app(argc, argv);
    kelvo::log::installLogFile(QCoreApplication::applicationDirPath());  // beside kelvojxc.ini
    kelvo::app::setupApplication(app);
    return kelvo::app::runProgram(app);
}
