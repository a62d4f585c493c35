#pragma once
// The stock area's screens: the stock documents and screens, with their search and settings dialogs.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::stock {

// Registers every screen, dialog and line picker of the area.
void registerStock(ui::ScreenRegistry &screens);

// What registerStock calls, one function per screen file.
void registerFrmCheckStocks(ui::ScreenRegistry &screens);
void registerFrmComputeStocks(ui::ScreenRegistry &screens);
void registerFrmCost(ui::ScreenRegistry &screens);
void registerFrmCreateItemMove(ui::ScreenRegistry &screens);
void registerFrmFindCheckStocksReport(ui::ScreenRegistry &screens);
void registerFrmFindItemMove(ui::ScreenRegistry &screens);
void registerFrmFindStocks(ui::ScreenRegistry &screens);
void registerFrmInOutStocks(ui::ScreenRegistry &screens);
void registerFrmInStocks(ui::ScreenRegistry &screens);
void registerFrmMoveStocks(ui::ScreenRegistry &screens);
void registerFrmOutStocks(ui::ScreenRegistry &screens);
void registerFrmStartProcess(ui::ScreenRegistry &screens);

}  // namespace kelvo::stock
