#pragma once
// Saving and deleting sales deliveries (XC), each as one transaction, on
// the same engine as the purchase receipts (core/purchasesave.h): the
// number is drawn inside it, the lines, the delivered quantities of the
// sales-order lines they were drawn from and the master row land together
// or not at all. A change or delete claims the stored delivery by the row
// version its screen loaded; every sales order whose delivered quantities
// move gets its row version moved on. Tax, amounts, totals and the rebate
// total are recomputed from the lines.
//
// A line's speakforNo / speakforItm name the sales order and its line's
// EstItm; apQuantity / apNo are the line's ARQuantity / ARNo. With
// DontSalesSpeakforQuantity a line may not take more than is still open on
// its order line, measured inside the transaction (a change first gives
// back what its stored lines took): LineRefused "第【n】项商品出库数量不可大于
// 订购数量！" on column 10 of line n.
//
// ARQuantity written: the whole quantity, unless KeepARZhang is set and
// nothing is received at audit; then a new delivery keeps apQuantity (0 for
// a new line) and a change keeps it only for a line with a statement number.

#include "core/purchasesave.h"

namespace kelvo {

using SalesHeader = GoodsHeader;
using SalesLine = GoodsLine;
using SalesSaveOptions = GoodsSaveOptions;  // GoodsSaveOptions::salesFromLogin()

// Totals of a delivery's lines (quantity, tax, amount, rebate).
PurchaseTotals salesTotals(const QList<SalesLine> &lines, const SalesSaveOptions &options);

// Saves a new delivery and returns its number. orderVersions: the row
// version ("0x…") of each sales order the order picker handed over; an
// order named by a line that has moved on since is refused with
// "由于您所选中的订单已被其它用户更改，本单无法进行保存！".
QString saveNewSales(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                     const QMap<QString, QString> &orderVersions, const SalesSaveOptions &options);

// Saves a change of the stored delivery header.number, loaded with the row
// version `seen` (RowVersionConflict when it moved on or was audited).
void saveChangedSales(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                      const QString &seen, const SalesSaveOptions &options);

// Deletes the delivery and gives the delivered quantities back to its
// orders; refused for a delivery with a line on a statement.
void deleteSales(db::Database &db, const QString &number, const QString &seen);

// Sales returns (ST) on the same engine: a line names the delivery it was
// drawn from (speakforNo) and nothing of that delivery is read or changed;
// header.reason is 退货原因, paymentPrice the refund at audit; the ARQuantity
// rule is the delivery's.
QString saveNewSalesBackout(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                            const SalesSaveOptions &options);
void saveChangedSalesBackout(db::Database &db, const SalesHeader &header, const QList<SalesLine> &lines,
                             const QString &seen, const SalesSaveOptions &options);
void deleteSalesBackout(db::Database &db, const QString &number, const QString &seen);

}  // namespace kelvo
