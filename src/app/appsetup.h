#pragma once
// What the program sets up once, right after the application object exists
// and before any window: its name and Qt's own texts (file and folder
// choosers, print dialog, context menus of text boxes, standard buttons) in
// Chinese, so that the whole program speaks one language.

class QCoreApplication;
class QApplication;

namespace kelvo::app {

// Loads Qt's Chinese translations (qtbase_zh_CN.qm from Qt's translations
// folder, or from "translations" beside the program) into the
// application; false when none was found, and Qt's texts stay English.
bool installQtTranslations(QCoreApplication &app);

// Application name, Chinese number and date words, Qt's translations, Qt's
// file dialogs in Chinese throughout (platform/qtdialogs.h).
// No application display name is set: the window system would append it to
// every window title, message boxes included.
void setupApplication(QApplication &app);

}  // namespace kelvo::app
