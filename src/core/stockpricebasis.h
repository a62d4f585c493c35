#pragma once
// The price basis of the stock quantity list (FrmFindStocks): which view
// it reads for the basis kept in the settings file and the company's cost
// method.

#include <QString>

namespace kelvo {

// The view of the stock quantity list for the price basis of the settings
// file ("Stocks": 0 平均单价, 1 成本单价, 2 最近进价, 3 参考成本价) and the
// company's cost method (1 moving average, 2 monthly average, 3 fixed cost).
// A basis outside 0 to 3 reads as 0; under 1 a method outside 1 to 3 as
// fixed cost.
QString stockPriceView(int stocks, int costType);
// The basis kept in the settings file of the program folder exePath
// (section UnitPrice, key Stocks).
int stockPriceBasis(const QString &exePath);

}  // namespace kelvo
