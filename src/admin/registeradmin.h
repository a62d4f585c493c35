#pragma once
// The admin area's screens: the administration screens (company, rights, lock, backup, ...) and the create-database dialog.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::admin {

// Registers every screen, dialog and line picker of the area.
void registerAdmin(ui::ScreenRegistry &screens);

// What registerAdmin calls, one function per screen file.
void registerFrmBackupRestore(ui::ScreenRegistry &screens);
void registerFrmBase(ui::ScreenRegistry &screens);
void registerFrmChangePassword(ui::ScreenRegistry &screens);
void registerFrmClear(ui::ScreenRegistry &screens);
void registerFrmCompany(ui::ScreenRegistry &screens);
void registerFrmLock(ui::ScreenRegistry &screens);
void registerFrmPurview(ui::ScreenRegistry &screens);
void registerFrmSetDefine(ui::ScreenRegistry &screens);

}  // namespace kelvo::admin
