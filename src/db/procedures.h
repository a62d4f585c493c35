#pragma once
// The database procedures the program calls, one function each. They run on
// the caller's connection and inside the caller's transaction.

#include "db/database.h"

#include <QDate>
#include <optional>

namespace kelvo::db::proc {

// Price-policy price (PriceTable): sales (PriceType 售价) or purchase
// (进价) policies of the item valid on date for at most quantity; a
// partner's own policy before one for its grade, then the largest quantity
// break, then the latest start. nullopt when no policy applies.
std::optional<double> GetPrice(Database &db, const QString &partnerNo, const QString &itemNo, const QDate &date,
                               double quantity, bool sales);
// The same limited to one unit of the item.
std::optional<double> GetPrice_1(Database &db, const QString &partnerNo, const QString &itemNo, const QString &unit,
                                 const QDate &date, double quantity, bool sales);
// Latest sales unit price of the item in that unit to that customer.
std::optional<double> GetNearSalesPrice(Database &db, const QString &itemNo, const QString &unit,
                                        const QString &customerNo);

}  // namespace kelvo::db::proc
