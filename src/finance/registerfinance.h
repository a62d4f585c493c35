#pragma once
// The finance area's screens: the money documents and statements, with their search and settings dialogs.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::finance {

// Registers every screen, dialog and line picker of the area.
void registerFinance(ui::ScreenRegistry &screens);

// What registerFinance calls, one function per screen file.
void registerFrmAccept(ui::ScreenRegistry &screens);
void registerFrmAccountMove(ui::ScreenRegistry &screens);
void registerFrmAP(ui::ScreenRegistry &screens);
void registerFrmAR(ui::ScreenRegistry &screens);
void registerFrmCustomerPaymentAccept(ui::ScreenRegistry &screens);
void registerFrmDue(ui::ScreenRegistry &screens);
void registerFrmHK(ui::ScreenRegistry &screens);
void registerFrmJZ(ui::ScreenRegistry &screens);
void registerFrmOtherAccept(ui::ScreenRegistry &screens);
void registerFrmOtherPayment(ui::ScreenRegistry &screens);

}  // namespace kelvo::finance
