/*
 * Keeps the create-database dialog as a registry hook; storing and fetching use the same name, and
 * fetching asks the current registry instance.
 */
#include "platform/firstsetup.h"

#include "platform/screenregistry.h"

namespace kelvo::ui {

namespace {
QString firstSetupForm() { return QStringLiteral("frmCreateDataBase"); }
}  // namespace

void setFirstSetupDialog(ScreenRegistry &screens, FirstSetupDialog dialog)
{
    screens.setHook(firstSetupForm(), std::move(dialog));
}

FirstSetupDialog firstSetupDialog() { return ScreenRegistry::instance().hook<FirstSetupDialog>(firstSetupForm()); }

}  // namespace kelvo::ui
