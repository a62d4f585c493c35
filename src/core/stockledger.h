#pragma once
// Work on the stock ledger as a whole: the stock quantities recomputed from
// the ledger, and the closing of a month (month stock rows, month averages,
// recosted sales, the month's profit). Each runs as one transaction holding
// the ledger and the stock table exclusively.

#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

// Sets StocksQuantity of the existing stock rows (of one warehouse and/or
// one item when given) to the ledger's quantities in minus out, rounded to
// quantityDecimals. Rows without ledger rows become 0; no row is added or
// removed. Returns the number of rows recomputed.
int recomputeStockQuantities(db::Database &db, const QString &warehouseNo, const QString &itemNo,
                             int quantityDecimals);

// Under the moving average: the lines of an audited delivery (a sales
// return when salesReturn) take the cost their ledger rows left with, as
// the audit's cost procedure computed it.
void costSalesLinesFromLedger(db::Database &db, const QString &number, bool salesReturn);

struct MonthCloseOptions {
    int costType = 1;        // 1 moving average, 2 monthly average, other fixed cost
    bool adjustTail = true;  // 结帐时自动调整尾差 (monthly average)
    bool untaxed = false;    // 未税计算 (monthly average): value in without tax
    int quantityDecimals = 2;
    int priceDecimals = 2;      // amounts
    int unitPriceDecimals = 2;  // unit costs
    // Set by fromLogin(): the cost method and the decimals are read from the
    // stored company options when the close starts (core/firmrules.h).
    bool storedRules = false;
    static MonthCloseOptions fromLogin(const LoginState &login);
    MonthCloseOptions asStored(db::Database &db) const;
};

// The refusal of a month that is not locked (or whose year has no lock row).
QString monthNotLockedMessage(int year, int month);

// Closes the month: under the two averages the month's stock rows per
// warehouse and item (start from the previous month's row, or from the
// ledger balance before the month when that month has none), the averages
// (monthly), the last closed month and the sales costs; under every method
// the month's profit row. Earlier results of the month are replaced. Throws
// posting::PostingRefused with the message when the month is not locked or
// there is no stock row (nothing is written then).
void closeMonth(db::Database &db, int year, int month, const MonthCloseOptions &options);

}  // namespace kelvo
