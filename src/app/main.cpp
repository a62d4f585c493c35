#include "app/appsetup.h"
#include "app/startup.h"
#include "core/log.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kelvo::log::installLogFile(QCoreApplication::applicationDirPath());  // beside kelvojxc.ini
    kelvo::app::setupApplication(app);
    return kelvo::app::runProgram(app);
}
