#pragma once
// Start-up of the program: settings, first set-up (platform/firstsetup.h),
// the shared connection (core/connectionsettings.h), login, the start-up
// query forms and the message loop.

#include "core/connectionsettings.h"

#include <QStringList>
#include <functional>

class QApplication;
class QWidget;

namespace kelvo {
class IniFile;
}

namespace kelvo::app {

// Opens a start-up form by form name (registered by the screen registry).
using FormOpener = std::function<void(const QString &formName)>;
void setStartupFormOpener(FormOpener opener);

// Opens the shared connection (bringing an older schema up to date);
// false after showing the connection warning, with what to check below it.
// A password kept in the settings file by an older version moves into the
// user's own password file (see storeServerPassword).
bool connectDatabase(const IniFile &ini, const QString &exePath);

// The start-up query forms to open, in order: permitted and StarShow set.
QStringList startupForms(const IniFile &ini, const std::function<bool(const QString &)> &hasPermission);

// Opens the start-up query forms (startupForms with the login user's
// permissions) through the form opener. The main window calls it from its
// first show, after the business date and the company options are loaded.
void openStartupForms();

// What a backup or restore of a run that was killed left behind: a tool's
// password file, a restore's scratch folder, an unfinished backup in the
// backup folder of the settings beside exePath. The program's first act.
void removeKilledRunLeftovers(const QString &exePath);

int runProgram(QApplication &app);

}  // namespace kelvo::app
