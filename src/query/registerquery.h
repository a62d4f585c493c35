#pragma once
// The query area's screens: the query windows (query rows of the member table and the screens of their own).

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::query {

// Registers every screen, dialog and line picker of the area.
void registerQuery(ui::ScreenRegistry &screens);

// What registerQuery calls, one function per screen file.
void registerDocumentLists(ui::ScreenRegistry &screens);
void registerFrmFindLS(ui::ScreenRegistry &screens);
void registerFrmFindSalesForBackout(ui::ScreenRegistry &screens);
void registerLineDetails(ui::ScreenRegistry &screens);
void registerMoneyFlow(ui::ScreenRegistry &screens);
void registerOpenItems(ui::ScreenRegistry &screens);
void registerProfit(ui::ScreenRegistry &screens);
void registerMemberTable(ui::ScreenRegistry &screens);
void registerSalesStats(ui::ScreenRegistry &screens);
void registerStatementStatus(ui::ScreenRegistry &screens);
void registerStockQueries(ui::ScreenRegistry &screens);
void registerTotals(ui::ScreenRegistry &screens);

}  // namespace kelvo::query
