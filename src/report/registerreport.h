#pragma once
// The report area's screens: the print settings.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::report {

// Registers every screen, dialog and line picker of the area.
void registerReport(ui::ScreenRegistry &screens);

// What registerReport calls, one function per screen file.
void registerFrmPrintSet(ui::ScreenRegistry &screens);

}  // namespace kelvo::report
