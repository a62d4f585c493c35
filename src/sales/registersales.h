#pragma once
// The sales area's screens: the sales documents, their dialogs and line pickers.

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::sales {

// Registers every screen, dialog and line picker of the area.
void registerSales(ui::ScreenRegistry &screens);

// What registerSales calls, one function per screen file.
void registerFrmChangeSalesSpeakforStatus(ui::ScreenRegistry &screens);
void registerFrmInputSalesInvoice(ui::ScreenRegistry &screens);
void registerFrmQuotation(ui::ScreenRegistry &screens);
void registerFrmSales(ui::ScreenRegistry &screens);
void registerFrmSalesBackout(ui::ScreenRegistry &screens);
void registerFrmSalesSpeakfor(ui::ScreenRegistry &screens);
void registerSalesReturnPicker(ui::ScreenRegistry &screens);
void registerDeliveryPicker(ui::ScreenRegistry &screens);

}  // namespace kelvo::sales
