#pragma once
// The masterdata area's screens: the master-data lists and their quick-add editors.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::masterdata {

// Registers every screen, dialog and line picker of the area.
void registerMasterdata(ui::ScreenRegistry &screens);

// What registerMasterdata calls, one function per screen file.
void registerFrmAccount(ui::ScreenRegistry &screens);
void registerFrmCustomer(ui::ScreenRegistry &screens);
void registerFrmEditCustomer(ui::ScreenRegistry &screens);
void registerFrmEditItem(ui::ScreenRegistry &screens);
void registerFrmEditUser(ui::ScreenRegistry &screens);
void registerFrmItem(ui::ScreenRegistry &screens);
void registerFrmItemInOut(ui::ScreenRegistry &screens);
void registerFrmMoveType(ui::ScreenRegistry &screens);
void registerFrmUser(ui::ScreenRegistry &screens);
void registerFrmWarehouse(ui::ScreenRegistry &screens);

}  // namespace kelvo::masterdata
