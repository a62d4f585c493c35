#include "core/firmrules.h"

#include "db/database.h"

namespace kelvo {

FirmRules readFirmRules(db::Database &db)
{
    FirmRules r;
    // Inside a transaction that writes, the options hold until it ends: a
    // save of the options at another workstation waits for it, and one not
    // yet committed is waited for and then read, so nothing is written by
    // rules that were already changed.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT CostType, ZeroStock, Quantity, UnitPrice, Price, TotalPrice, KeepAPZhang, KeepARZhang, StockinTax, "
        "SalesStockinTax, DontSpeakforQuantity, DontSalesSpeakforQuantity, AppType FROM CompanyTable")
        + (db.inTransaction() ? db.forShare() : QString()));
    if (!q.next())
        return r;
    auto b = [&](int i) { return q.value(i).toInt() != 0; };
    r.costType = q.value(0).toInt();
    r.zeroStock = b(1);
    r.quantityDecimals = q.value(2).toInt();
    r.unitPriceDecimals = q.value(3).toInt();
    r.priceDecimals = q.value(4).toInt();
    r.totalDecimals = q.value(5).toInt();
    r.keepAPZhang = b(6);
    r.keepARZhang = b(7);
    r.stockinTax = b(8);
    r.salesStockinTax = b(9);
    r.dontSpeakforQuantity = b(10);
    r.dontSalesSpeakforQuantity = b(11);
    r.appType = q.value(12).toInt();
    return r;
}

}  // namespace kelvo
