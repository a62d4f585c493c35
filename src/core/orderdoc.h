#pragma once
// Orders as stored (purchase and sales orders, each named by its kind's
// description: tables, columns and words): saving, changing and deleting
// them, the audit with the prepayment to the supplier (purchase) or the
// advance from the customer (sales), the cancel-audit that can take it
// back, and the status switch between audited and terminated. Each runs as
// one transaction; refusals throw posting::PostingRefused (or
// RowVersionConflict) with the message to show, and nothing remains of them.
//
// Receipts (purchase) and deliveries (sales) record on an order line, by
// order number and EstItm, how much they took. A change keeps each line's
// EstItm and reads that quantity from the stored line inside the
// transaction, so a receipt or delivery saved meanwhile is never
// overwritten; a line that has taken goods keeps its unit, cannot drop
// below what it took and cannot be removed.

#include "base/money.h"
#include "core/stockposting.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

struct DocumentDescription;

struct OrderHeader {
    QString number;  // empty: a new order
    QDate date;
    QString customerNo, userNo, dept, otherNo;
    QString address, contact, phone, fax;  // address: 交货地点
    QString warehouseNo, invoiceType;      // sales orders
    QString paymentType, accountName;      // the account is kept only with a prepayment / advance
    Money prepayment;                      // PaymentPrice
    Money freePrice;                       // sales orders: 优惠金额
    QString note;
};

struct OrderLine {
    int itm = 0;
    QString itemNo, unit;
    double quantity = 0, unitPrice = 0, discount = 100, rate = 0;
    QDate needDate;
    std::optional<int> estItm;  // the line's id; none: a new line
    QString customerOrderNo;    // sales orders
    QString rebate;             // sales orders: "Y" counts in the rebate total
    QString itemInOut;          // sales orders: "Y" assembled at delivery
    QString note;
};

struct OrderSaveOptions {
    bool taxIncluded = false;  // StockinTax (purchase) / SalesStockinTax (sales)
    int quantityDecimals = 2, priceDecimals = 2, totalDecimals = 2;
    QString userNo;
    QDate today;
    // Set by fromLogin(): the tax rule (of the side salesRules names, the
    // kind's price family's) and the decimals are read from the stored
    // company options inside the transaction (core/firmrules.h).
    bool storedRules = false;
    bool salesRules = false;
    static OrderSaveOptions fromLogin(const LoginState &login, const DocumentDescription &kind);
    OrderSaveOptions asStored(db::Database &db) const;
};

// Saves a new order; returns its number ("CD…" / "SD…").
QString saveNewOrder(db::Database &db, const DocumentDescription &kind, const OrderHeader &header,
                     const QList<OrderLine> &lines, const OrderSaveOptions &options);
// Rewrites the stored order header.number, loaded with the row version `seen`.
void saveChangedOrder(db::Database &db, const DocumentDescription &kind, const OrderHeader &header,
                      const QList<OrderLine> &lines, const QString &seen, const OrderSaveOptions &options);
// Deletes the order (not audited, not terminated, nothing taken from it).
void deleteOrder(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen);
// The refusal of a delete while a line of the order has taken goods
// (received or delivered); empty when nothing was taken.
QString orderDeleteRefusal(db::Database &db, const DocumentDescription &kind, const QString &number);

QString orderChangedElsewhereText();

// Audits the order loaded with `seen`; with an existing account and an
// amount it books the prepayment (purchase: a "预付款" payment naming the
// order, the account lowered) or the advance (sales: a "预收款" receipt,
// the account raised), with a journal row. Returns the money document's
// number, or empty.
QString auditOrder(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen,
                   const QString &userNo, const QDate &today);

// The document that has written the order's prepayment / advance off, if
// any: the cancel-audit is refused while there is one.
QString orderWriteOffBy(db::Database &db, const DocumentDescription &kind, const QString &number);
// Does the order have a prepayment / advance booked?
bool orderHasPrepayment(db::Database &db, const DocumentDescription &kind, const QString &number);

// Takes the audit back; removePrepayment: every prepayment / advance of the
// order is removed with its journal rows and its amount given back.
void cancelAuditOrder(db::Database &db, const DocumentDescription &kind, const QString &number, bool removePrepayment);

// The form of the kind's order status tool, whose right changeOrderStatus
// needs: "FrmChangeSpeakforStatus" for "FrmSpeakfor".
QString orderStatusForm(const DocumentDescription &kind);

// The order status tool: moves the orders of `numbers` whose stored status
// is `from` to `to` ("已审核" <-> "已终止") in one transaction. When one of
// them no longer has the status `from`, nothing is changed and
// RowVersionConflict is thrown. Returns the number of orders changed.
int changeOrderStatus(db::Database &db, const DocumentDescription &kind, const QStringList &numbers,
                      const QString &from, const QString &to);

}  // namespace kelvo
