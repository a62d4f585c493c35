/*
 * Reads a price basis number from the settings and, separately, maps such a number to a view name.
 */
#include "core/stockpricebasis.h"

#include "core/inifile.h"

namespace kelvo {

QString stockPriceView(int stocks, int costType)
{
    switch (stocks) {
    case 1:
        if (costType == 1)
            return QStringLiteral("FindStocksView1");
        if (costType == 2)
            return QStringLiteral("FindStocksView5");
        return QStringLiteral("FindStocksView6");
    case 2:
        return QStringLiteral("FindStocksView2");
    case 3:
        return QStringLiteral("FindStocksView4");
    // Catches 0 and any stray number, so stockPriceBasis can return what it read without a range
    // check.
    default:
        return QStringLiteral("FindStocksView3");
    }
}

int stockPriceBasis(const QString &exePath)
{
    const IniFile ini(exePath);
    return ini.readInteger(QStringLiteral("UnitPrice"), QStringLiteral("Stocks"), 0);
}

}  // namespace kelvo
