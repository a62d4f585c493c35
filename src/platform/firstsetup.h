#pragma once
// The create-database dialog, shown on the first start and again when the
// stored settings do not connect. Registered by the administration screens,
// run by the start-up.

#include <functional>

namespace kelvo::ui {

// True when the dialog ended with OK.
using FirstSetupDialog = std::function<bool()>;
void setFirstSetupDialog(FirstSetupDialog dialog);
// The registered dialog; empty when none is.
const FirstSetupDialog &firstSetupDialog();

}  // namespace kelvo::ui
