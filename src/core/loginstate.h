#pragma once
// The login state: the user, his rights row, the business date and the
// company's options as the login read them. The running program keeps one
// (platform/session.h); the core takes the values it needs as arguments.

#include <QDate>
#include <QSqlRecord>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState {
    QString ExePath;  // program folder with a trailing separator

    QString CurrentUserNo;
    QString CurrentUserName;
    QString CurrentUserPassword;  // what the user typed at login; never stored

    // User rights (SetUserView).
    bool AddUserType = false, EditUserType = false, DeleteUserType = false;
    bool AddCustomerType = false, EditCustomerType = false, DeleteCustomerType = false;
    bool AddItemType = false, EditItemType = false, DeleteItemType = false;
    bool SelfCheck = false;
    bool AddReport = false, DeleteReport = false, DesignReport = false;
    bool ShowAppPrice = false, ShowInPrice = false;

    QDate BusinessDate;

    // Company options (CompanyTable).
    bool ZeroStock = false, StockinTax = false;
    double StockinTaxRate = 0;
    bool SalesStockinTax = false;
    double SalesStockinTaxRate = 0;
    int QuantityDecimals = 0, UnitPriceDecimals = 0, PriceDecimals = 0, TotalPriceDecimals = 0;
    bool ItemSearch = false, StockinUnitPrice = false, StockinUnitPrice1 = false, StockinUnitPrice2 = false;
    bool SalesUnitPrice = false, SalesUnitPrice1 = false, SalesUnitPrice2 = false, SalesUnitPrice12 = false,
         SalesUnitPrice13 = false, SalesUnitPrice14 = false, SalesUnitPrice15 = false, SalesUnitPrice16 = false,
         SalesUnitPrice3 = false;
    bool CustomerDiscount = false, ExistItem = false;
    int AppType = 0, CostType = 0;
    bool KeepAPZhang = false, KeepARZhang = false, CustomerPerson = false, DefinePrice = false,
         StockinCustomerTax = false, SalesCustomerTax = false;
    bool MustSpeakfor = false, DontSpeakforQuantity = false, MustSalesSpeakfor = false,
         DontSalesSpeakforQuantity = false, SalesItemInOut = false;

    QString ItemDefine1Caption, ItemDefine2Caption;

    // Takes the user number, name and the fifteen rights from a row of
    // SetUserView.
    void setUser(const QSqlRecord &userRow);
    // Loads the 37 option columns of CompanyTable's row.
    void loadCompanyOptions(db::Database &db);
    // Loads ItemDefine1Caption and ItemDefine2Caption from DBFieldTable.
    void loadFieldCaptions(db::Database &db);
    void reset() { *this = LoginState{}; }
};

}  // namespace kelvo
