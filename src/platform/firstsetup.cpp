#include "platform/firstsetup.h"

namespace kelvo::ui {

namespace {
FirstSetupDialog &registered()
{
    static FirstSetupDialog dialog;
    return dialog;
}
}  // namespace

void setFirstSetupDialog(FirstSetupDialog dialog) { registered() = std::move(dialog); }
const FirstSetupDialog &firstSetupDialog() { return registered(); }

}  // namespace kelvo::ui
