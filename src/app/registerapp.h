#pragma once
// The app area's screens: the navigation page and the about box.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::app {

// Registers every screen, dialog and line picker of the area.
void registerApp(ui::ScreenRegistry &screens);

// What registerApp calls, one function per screen file.
void registerFrmAbout(ui::ScreenRegistry &screens);
void registerFrmNav(ui::ScreenRegistry &screens);

}  // namespace kelvo::app
