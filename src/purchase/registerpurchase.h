#pragma once
// The purchase area's screens: the purchase documents, their dialogs and line pickers.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::purchase {

// Registers every screen, dialog and line picker of the area.
void registerPurchase(ui::ScreenRegistry &screens);

// What registerPurchase calls, one function per screen file.
void registerFrmBackOut(ui::ScreenRegistry &screens);
void registerFrmChangeSpeakforStatus(ui::ScreenRegistry &screens);
void registerFrmSpeakfor(ui::ScreenRegistry &screens);
void registerFrmStockin(ui::ScreenRegistry &screens);

}  // namespace kelvo::purchase
