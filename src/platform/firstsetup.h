#pragma once
// The create-database dialog, shown on the first start and again when the
// stored settings do not connect. Registered by the administration screens
// (a hook of the screen registry), run by the start-up.

#include <functional>

namespace kelvo::ui {

class ScreenRegistry;

// True when the dialog ended with OK.
using FirstSetupDialog = std::function<bool()>;
void setFirstSetupDialog(ScreenRegistry &screens, FirstSetupDialog dialog);
// The dialog of the registry in use; empty when none is registered.
FirstSetupDialog firstSetupDialog();

}  // namespace kelvo::ui
