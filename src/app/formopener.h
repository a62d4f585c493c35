#pragma once
// The screen opener under its former place and names, for the screens that
// still call it app::openForm and the like: the opener is the platform's
// (platform/formopener.h).

#include "platform/formopener.h"

namespace kelvo::app {

using ui::findForm;
using ui::IsFormOpen;
using ui::openForm;
using ui::showForm;

}  // namespace kelvo::app
