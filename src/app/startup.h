#pragma once
// Start-up of the program: settings, first set-up, the shared connection,
// login, the start-up query forms and the message loop.

#include "db/admin.h"
#include "db/database.h"

#include <QStringList>
#include <functional>

class QApplication;
class QWidget;

namespace kelvo {
class IniFile;
}

namespace kelvo::app {

// The create-database dialog, shown on the first start and again when the
// stored settings do not connect; true when it ended with OK. Registered by
// the administration screens.
using FirstSetupDialog = std::function<bool()>;
void setFirstSetupDialog(FirstSetupDialog dialog);

// Opens a start-up form by form name (registered by the screen registry).
using FormOpener = std::function<void(const QString &formName)>;
void setStartupFormOpener(FormOpener opener);

// First set-up is due when the settings file has no connection settings.
bool needsFirstSetup(const IniFile &ini);
db::ConnectionSettings readConnectionSettings(const IniFile &ini);
// Opens the shared connection (bringing an older schema up to date);
// false after showing the connection warning, with what to check below it.
// A password kept in the settings file by an older version moves into the
// user's own password file (see storeServerPassword).
bool connectDatabase(const IniFile &ini, const QString &exePath);

// What the user should check, in words, for a problem of these settings.
QString connectionProblemText(db::ConnectProblem problem, const db::ConnectionSettings &settings,
                              const QString &exePath = {});

// PostgreSQL's password file of the user (PGPASSFILE when set).
QString passwordFilePath();
// Adds or replaces the line for host, port, database and user in the
// password file; the file is readable by its owner alone.
bool storeServerPassword(const QString &host, int port, const QString &database, const QString &user,
                         const QString &password);
// The start-up query forms to open, in order: permitted and StarShow set.
QStringList startupForms(const IniFile &ini, const std::function<bool(const QString &)> &hasPermission);

// Opens the start-up query forms (startupForms with the login user's
// permissions) through the form opener. The main window calls it from its
// first show, after the business date and the company options are loaded.
void openStartupForms();
int runProgram(QApplication &app);

}  // namespace kelvo::app
