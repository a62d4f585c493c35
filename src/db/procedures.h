#pragma once
// The database procedures the program calls, one function each. They run on
// the caller's connection and inside the caller's transaction.

#include "db/database.h"

#include <QDate>
#include <QList>
#include <array>
#include <optional>

namespace kelvo::db::proc {

// Price-policy price (PriceTable): sales (PriceType 售价) or purchase
// (进价) policies of the item valid on date for at most quantity; a
// partner's own policy before one for its grade, and that before a policy
// naming neither partner nor grade (it applies to every partner); then the
// largest quantity break, then the latest start. nullopt when no policy
// applies.
std::optional<double> GetPrice(Database &db, const QString &partnerNo, const QString &itemNo, const QDate &date,
                               double quantity, bool sales);
// The policy price GetPrice chooses with the unit the policy keeps it in.
struct PolicyPrice {
    double unitPrice = 0;
    QString unit;
};
std::optional<PolicyPrice> GetPolicyPrice(Database &db, const QString &partnerNo, const QString &itemNo,
                                          const QDate &date, double quantity, bool sales);
// A unit price of the item given per fromUnit, per toUnit (see
// convertUnitPrice); unchanged for an unknown item.
double UnitPriceIn(Database &db, const QString &itemNo, double price, const QString &fromUnit, const QString &toUnit);
// The same limited to one unit of the item.
std::optional<double> GetPrice_1(Database &db, const QString &partnerNo, const QString &itemNo, const QString &unit,
                                 const QDate &date, double quantity, bool sales);
// Latest sales unit price of the item in that unit to that customer.
std::optional<double> GetNearSalesPrice(Database &db, const QString &itemNo, const QString &unit,
                                        const QString &customerNo);
// Latest purchase unit price of the item in that unit from that supplier
// (the latest receipt line, audited or not).
std::optional<double> GetNearStockinPrice(Database &db, const QString &itemNo, const QString &unit,
                                          const QString &supplierNo);

// Price information of an item in one of its units.
struct NearPrice {
    double InPrice = 0;    // latest purchase: unit price of the latest audited receipt line
    double OutPrice = 0;   // latest sales: unit price of the latest audited delivery line
    double AreaPrice = 0;  // moving-average cost over the warehouses, weighted by their stock
};
// GetNearPrice: the three prices of the item, each given per `unit`; a line
// entered in the item's other unit counts after conversion by
// ItemUnitRelation (main units per secondary unit). A price nothing is known
// of is 0. nullopt when the item does not exist or the unit is none of its
// units.
std::optional<NearPrice> GetNearPrice(Database &db, const QString &itemNo, const QString &unit);

// GetSalesCostPrice: the fixed cost of one unit of the item in `unit`
// (GetCostPrice under method 3: ItemTable.ItemUnitPrice, times
// ItemUnitRelation for the secondary unit). 0 for an unknown item.
double GetSalesCostPrice(Database &db, const QString &itemNo, const QString &unit);

// One form of ProgramTable with a user's eleven flags on it, in the flag
// order of SetUserDetailTable: AddFlag, EditFlag, DeleteFlag, SearchFlag,
// SetFlag, GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag,
// UnCheckFlag.
struct UserPurviewRow {
    QString FormName;
    QString FormDESC;
    QString FormType;
    int SEQ = 0;
    std::array<bool, 11> flags{};
};
// A row for every form of ProgramTable, ordered by FormType and SEQ; the
// flags of a form the user has no rights row for are all off.
QList<UserPurviewRow> GetUserPurview(Database &db, const QString &userNo);

// A partner's balances, four rows in this order with the columns
// PaymentAcceptType and PaymentAcceptPrice: "预付款" (what is left of its
// prepayments, DueMasterTable rows of type 预付款 less their write-offs),
// "应付款" (open payables, payable - settled), "预收款" (what is left of its
// advance receipts) and "应收款" (open receivables). The statement binds the
// partner number four times, as :A1 ... :A4.
QString GetPaymeytAcceptPriceSql();
struct PaymentAcceptRow {
    QString PaymentAcceptType;
    double PaymentAcceptPrice = 0;
};
QList<PaymentAcceptRow> GetPaymeytAcceptPrice(Database &db, const QString &customerNo);

// The next serial of a document-number series inside the caller's
// transaction: prefix `flag`, the period year/month/day as NumberTable
// keeps it ("2024", "03", "15" or "00"). Every year with the same last two
// digits counts on in one series; the serial is written to the year's own
// counter row (made with `title` when missing). Only that series is held
// until the transaction ends: other prefixes and periods draw at the same
// time (on SQLite the write transaction holds the whole file anyway). A
// rollback gives the serial back. nullopt once the series has given
// maxSerial (or stands below 0). Throws DbError.
std::optional<int> DrawNumber(Database &db, const QString &flag, const QString &title, const QString &year,
                              const QString &month, const QString &day, int maxSerial);

// Brings the number series level with the document numbers of column of
// table (a prefix and nine digits: "CR" + yyMM + five digits, or "XC" +
// yyMMdd + three): the counter of every series such a number may belong to
// (per month and, read as a number per day, per day) is raised to at least
// its serial, so that the next number drawn follows it. Counters are only
// ever raised. table and column are names of the program's schema.
void RaiseNumberSeries(Database &db, const QString &table, const QString &column, const QString &title);

}  // namespace kelvo::db::proc
