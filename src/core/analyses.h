#pragma once
// The statistics and profit figures of the analysis screens, each one bound
// statement over the posted documents (audited deliveries and returns, the
// stock ledger's costs, other income and expense documents):
//
// - GetSalesTotalByCustomer / GetSalesTotalByUser: one row per customer
//   (SCustomerNo) or clerk (SUserNo) of a period: quantities and amounts
//   delivered and returned, discount, net amount, cost and gross profit;
// - GetCompanyLR: the company profit of a period in the columns of
//   MonthRateTable (sales less returns, discount, cost, other income,
//   expense, profit). The month-end closing writes its MonthRateTable row
//   from the very same statement (companyProfit), so a closed month and
//   the statement of that month agree.
//
// Cost is the ledger's: the out cost of the ledger rows of the audited
// deliveries less that of the audited returns (a return's row goes out
// with a negative quantity and value), plus the shortfall adjustments
// (出库 成本调整 rows, see db::proc::ComputeMoveArea) that stand in the
// period and correct an audited delivery: where a delivery took stock
// below zero and goods came in later to cover it, the difference is part
// of what that delivery cost, counted in the period the adjustment stands
// in (the month the covering goods arrived), so that over all periods the
// cost of sales is what the goods cost.
//
// Dates are "yyyy-MM-dd" text; every value is bound.

#include "base/money.h"
#include "db/sql.h"

#include <QString>
#include <QStringList>

namespace kelvo::proc {

// One row per customer of the audited deliveries and returns dated from
// `from` to `to`; key: one customer number, empty for all. Columns:
// SCustomerNo, SCustomerName, SalesQuantity1, SalesPrice1, SFreePrice,
// BackoutQuantity1, BackoutPrice1, SNetPrice, SCostPrice, SRatePrice.
db::Sql GetSalesTotalByCustomer(const QString &key, const QString &from, const QString &to);
// The same per clerk (the document's person): SUserNo, SUserName, ...
db::Sql GetSalesTotalByUser(const QString &key, const QString &from, const QString &to);

// The profit parts of a period.
struct CompanyProfit {
    Money sales;    // S: deliveries less returns
    Money free;     // F: discounts of the deliveries
    Money cost;     // C: ledger cost of deliveries less returns, with their adjustments
    Money income;   // I: other income documents
    Money expense;  // E: expense documents
    // Their exact sum; throws MoneyOutOfRange beyond the range of money.
    Money profit() const { return sales - free - cost - expense + income; }
};

// The statement of the company profit: one row with TotSalesPrice,
// TotFreePrice, TotCostPrice, TotAcceptPrice, TotPaymentPrice and
// TotRatePrice (= S - F - C - E + I). costType is the cost method the
// ledger's costs stand under (1, 2, 3); the figures read the ledger as it
// is (see refreshLedgerCosts).
db::Sql GetCompanyLR(const QString &from, const QString &to, int costType);
// Runs GetCompanyLR on the caller's connection (and transaction).
CompanyProfit companyProfit(db::Database &db, const QString &from, const QString &to, int costType);

// The company profit query ("FrmFindCompanyRate").
QString companyProfitForm();
// The ledger's costs may be stale after postings (a posting that could not
// take a pair its costs reach leaves them so); every figure that shows
// costs (the company profit query, the stock value queries) recomputes them
// first. In a transaction of its own, for the connection's user with the
// right to open that query (RightRefused otherwise): reads the cost method
// as the firm's options hold it now and, only when the ledger has stale
// rows, recomputes them by that method's cost procedure (holding the ledger
// and the stock until it ends). Throws db::DbError (nothing is kept then).
// Without a form name, for the company profit query.
// An item whose costs cannot be recomputed (CostRefused) is left stale and
// everything else recomputed: `left` says which and why, one line each (the
// document after which its costs broke to be cancel-audited first, where
// the refusal names one); the figures show the costs such an item had.
struct LedgerCostRefresh {
    int costType = 0;         // the cost method read
    bool recomputed = false;  // whether stale costs were recomputed
    QStringList left;         // the items left stale, why
};
// "以下商品的成本未能重新计算（其余商品的成本已重新计算）：" and the lines of
// `left`; empty when nothing was left.
QString leftItemsText(const LedgerCostRefresh &refresh);
LedgerCostRefresh refreshLedgerCosts(db::Database &db);
LedgerCostRefresh refreshLedgerCosts(db::Database &db, const QString &formName);
// Whether the ledger has rows whose costs are stale (ComputeDate, or an
// item stale on its own).
bool ledgerHasStaleRows(db::Database &db);

}  // namespace kelvo::proc
