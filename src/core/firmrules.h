#pragma once
// The company options that decide what a save or a posting writes: the
// cost method, the negative-stock rule, the decimal places, whether the
// audits leave payables and receivables to statements, tax-included prices,
// the order-quantity rule and the numbering.
//
// The screens' options (the fromLogin() of each options struct) carry the
// login's copies for display, and storedRules set: the core then reads the
// options again from CompanyTable inside the transaction that writes, so a
// change made at one workstation holds at every other from its next save or
// audit, without a new login. Options built by hand (tools, tests) are used
// as they are given.

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct FirmRules {
    int costType = 1;  // 1 moving average, 2 monthly average, other fixed cost
    bool zeroStock = false;
    int quantityDecimals = 2, unitPriceDecimals = 2, priceDecimals = 2, totalDecimals = 2;
    bool keepAPZhang = false, keepARZhang = false;
    bool stockinTax = false, salesStockinTax = false;
    bool dontSpeakforQuantity = false, dontSalesSpeakforQuantity = false;
    int appType = 0;
};

// The options as CompanyTable holds them now (the defaults above when the
// table has no row). Inside a transaction they stay so until it ends: a
// change of them at another workstation waits for it.
FirmRules readFirmRules(db::Database &db);

}  // namespace kelvo
