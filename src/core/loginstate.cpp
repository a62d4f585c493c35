/*
 * Fills the login state from three database sources: the user's rights row, the company's option
 * row and the captions of two user-defined item fields. Each loader writes its own group of fields
 * and leaves the others alone, so none depends on another having run. Flags are read as numbers,
 * where anything but 0 means true.
 */
#include "core/loginstate.h"

#include "db/database.h"

namespace kelvo {

void LoginState::setUser(const QSqlRecord &r)
{
    // A NULL or a column the row lacks converts to 0, so a right that is not stated is not
    // granted. Both 1 and -1 grant it.
    auto b = [&r](const char *name) { return r.value(QLatin1String(name)).toInt() != 0; };
    CurrentUserNo = r.value(QStringLiteral("SetUserNo")).toString();
    CurrentUserName = r.value(QStringLiteral("UserName")).toString();
    AddUserType = b("AddUserType");
    EditUserType = b("EditUserType");
    DeleteUserType = b("DeleteUserType");
    AddCustomerType = b("AddCustomerType");
    EditCustomerType = b("EditCustomerType");
    DeleteCustomerType = b("DeleteCustomerType");
    AddItemType = b("AddItemType");
    EditItemType = b("EditItemType");
    DeleteItemType = b("DeleteItemType");
    SelfCheck = b("SelfCheck");
    AddReport = b("AddReport");
    DeleteReport = b("DeleteReport");
    DesignReport = b("DesignReport");
    ShowAppPrice = b("ShowAppPrice");
    ShowInPrice = b("ShowInPrice");
}

void LoginState::loadCompanyOptions(db::Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("Select * From CompanyTable"));
    // Without a row the options keep the values they had; after reset() those are the defaults.
    // When there are several rows, the first one returned counts.
    if (!q.next())
        return;
    auto b = [&](const char *name) { return q.value(QLatin1String(name)).toInt() != 0; };
    auto i = [&](const char *name) { return q.value(QLatin1String(name)).toInt(); };
    auto f = [&](const char *name) { return q.value(QLatin1String(name)).toDouble(); };
    ZeroStock = b("ZeroStock");
    StockinTax = b("StockinTax");
    StockinTaxRate = f("StockinTaxRate");
    SalesStockinTax = b("SalesStockinTax");
    SalesStockinTaxRate = f("SalesStockinTaxRate");
    // The four decimals columns are named without the "Decimals" their fields carry, so a search
    // for the field name does not find the column.
    QuantityDecimals = i("Quantity");
    UnitPriceDecimals = i("UnitPrice");
    PriceDecimals = i("Price");
    TotalPriceDecimals = i("TotalPrice");
    ItemSearch = b("ItemSearch");
    StockinUnitPrice = b("StockinUnitPrice");
    StockinUnitPrice1 = b("StockinUnitPrice1");
    StockinUnitPrice2 = b("StockinUnitPrice2");
    SalesUnitPrice = b("SalesUnitPrice");
    SalesUnitPrice1 = b("SalesUnitPrice1");
    SalesUnitPrice2 = b("SalesUnitPrice2");
    SalesUnitPrice12 = b("SalesUnitPrice12");
    SalesUnitPrice13 = b("SalesUnitPrice13");
    SalesUnitPrice14 = b("SalesUnitPrice14");
    SalesUnitPrice15 = b("SalesUnitPrice15");
    SalesUnitPrice16 = b("SalesUnitPrice16");
    SalesUnitPrice3 = b("SalesUnitPrice3");
    CustomerDiscount = b("CustomerDiscount");
    ExistItem = b("ExistItem");
    AppType = i("AppType");
    CostType = i("CostType");
    KeepAPZhang = b("KeepAPZhang");
    KeepARZhang = b("KeepARZhang");
    CustomerPerson = b("CustomerPerson");
    DefinePrice = b("DefinePrice");
    StockinCustomerTax = b("StockinCustomerTax");
    SalesCustomerTax = b("SalesCustomerTax");
    MustSpeakfor = b("MustSpeakfor");
    DontSpeakforQuantity = b("DontSpeakforQuantity");
    MustSalesSpeakfor = b("MustSalesSpeakfor");
    DontSalesSpeakforQuantity = b("DontSalesSpeakforQuantity");
    SalesItemInOut = b("SalesItemInOut");
}

void LoginState::loadFieldCaptions(db::Database &db)
{
    // Cleared before the query, so a field without a row ends with an empty caption and not the
    // one loaded earlier.
    ItemDefine1Caption.clear();
    ItemDefine2Caption.clear();
    QSqlQuery q = db.exec(QStringLiteral("Select * From DBFieldTable Where FieldNo=:A1 Or FieldNo=:A2"),
                          {{QStringLiteral("A1"), QStringLiteral("ItemDefine1")},
                           {QStringLiteral("A2"), QStringLiteral("ItemDefine2")}});
    // The rows may come in either order, so each is assigned by its FieldNo and not by its
    // position.
    while (q.next()) {
        const QString no = q.value(QStringLiteral("FieldNo")).toString();
        const QString caption = q.value(QStringLiteral("FieldChineseName")).toString();
        // Case is ignored because the stored name may be written differently, such as
        // "ITEMDEFINE1".
        if (no.compare(QLatin1String("ItemDefine1"), Qt::CaseInsensitive) == 0)
            ItemDefine1Caption = caption;
        else if (no.compare(QLatin1String("ItemDefine2"), Qt::CaseInsensitive) == 0)
            ItemDefine2Caption = caption;
    }
}

}  // namespace kelvo
