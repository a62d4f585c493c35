#pragma once
// Saving and deleting purchase receipts and purchase returns, each as one
// transaction: the number is drawn inside it, the lines, the received
// quantities of the purchase-order lines a receipt's lines were drawn from
// and the master row land together or not at all. (A return's lines name
// their receipt, which nothing here reads or writes.) A change or delete claims the stored receipt by
// the row version its screen loaded; every purchase order whose received
// quantities move gets its row version moved on, so that a screen still
// showing the order's old state is refused. Tax, amounts and totals are
// recomputed from quantities and prices, so the stored totals are those of
// the stored lines.
//
// The screen runs its checks with their messages and focus first; what
// another workstation can change meanwhile (the receipt, an order's
// version, what is still open on an order line) is checked here, inside
// the transaction. Refusals throw posting::PostingRefused (or
// RowVersionConflict) with the message to show; LineRefused names
// the line and the cell for the cursor.

#include "core/lineamounts.h"
#include "core/stockposting.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

// The header and lines of a goods document with a partner (purchase
// receipt and return, sales delivery and return) as the saves take them.
struct GoodsHeader {
    QString number;  // empty: a new document
    QDate date;
    QString customerNo, address, contact, phone, fax;
    QString userNo, dept, warehouseNo;
    QString invoiceType, invoiceNo, otherNo;
    QString paymentType, paymentAccount;
    QString summary, note;
    QString reason;            // a return's 退货原因
    Money freePrice;     // 优惠金额 (receipts, deliveries)
    Money paymentPrice;  // paid (received) at audit; not 0 ticks 审核时付款 / 审核时收款
    QDate endDate;
    // Deliveries only: 送货车号, 送货人, 点货人.
    QString carType, shPerson, dhPerson;
};
using PurchaseHeader = GoodsHeader;

struct GoodsLine {
    int itm = 0;  // line number
    QString itemNo, unit;
    double quantity = 0, unitPrice = 0, discount = 100, rate = 0;
    QString speakforNo;                // source document: the order of a receipt or delivery, a return's receipt or delivery
    std::optional<int> speakforItm;    // EstItm of the order line (receipts, deliveries)
    std::optional<int> estItm;         // this line's stable id; none: a new line
    double apQuantity = 0;             // already on statements (APQuantity / ARQuantity)
    QString apNo;                      // statement numbers (APNo / ARNo); not empty: statement-linked
    QString note;
    // Sales lines only: 客户订单, 返利 (counts toward the rebate), 拆组
    // (assembled from its parts at audit) and the assembly document.
    QString customerOrderNo;
    bool rebate = false, assemble = false;
    QString assemblyNo;
};
using PurchaseLine = GoodsLine;

// A refusal that concerns one line: the cursor goes to `column` of line `itm`.
class LineRefused : public posting::PostingRefused {
public:
    LineRefused(const QString &message, int itm, int column)
        : posting::PostingRefused(message), m_itm(itm), m_column(column)
    {
    }
    int itm() const { return m_itm; }
    int column() const { return m_column; }

private:
    int m_itm;
    int m_column;
};

struct GoodsSaveOptions {
    bool keepAPZhang = false;           // KeepAPZhang (purchases) / KeepARZhang (sales)
    bool dontSpeakforQuantity = false;  // DontSpeakforQuantity / DontSalesSpeakforQuantity
    bool taxIncluded = false;  // StockinTax / SalesStockinTax
    int quantityDecimals = 2, priceDecimals = 2, totalDecimals = 2;
    QString userNo;
    QDate today;
    // Set by fromLogin() and salesFromLogin(): everything above but the
    // user and the date is read from the stored company options (of the
    // side salesRules names) inside the transaction (core/firmrules.h).
    bool storedRules = false;
    bool salesRules = false;
    static GoodsSaveOptions fromLogin(const LoginState &login);       // the purchase options
    static GoodsSaveOptions salesFromLogin(const LoginState &login);  // the sales options
    GoodsSaveOptions asStored(db::Database &db) const;
};
using PurchaseSaveOptions = GoodsSaveOptions;

// Quantity, tax, amount and rebate (the amounts of the 返利 lines).
using PurchaseTotals = LinesTotals;
// The receipt's totals from its lines (tax and amount recomputed).
PurchaseTotals purchaseTotals(const QList<PurchaseLine> &lines, const PurchaseSaveOptions &options);

// Saves a new receipt (header.number empty) and returns its number.
// orderVersions: the row version of each purchase order a picker handed
// over ("0x…"); an order named there that has moved on is refused.
QString saveNewStockin(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                       const QMap<QString, QString> &orderVersions, const PurchaseSaveOptions &options);

// Saves a change of the stored receipt header.number, loaded with the row
// version `seen`.
void saveChangedStockin(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                        const QString &seen, const PurchaseSaveOptions &options);

// Deletes the receipt, loaded with the row version `seen`, and gives the
// received quantities back to its orders.
void deleteStockin(db::Database &db, const QString &number, const QString &seen);

// A purchase return: the same without order links.
QString saveNewBackout(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                       const PurchaseSaveOptions &options);
void saveChangedBackout(db::Database &db, const PurchaseHeader &header, const QList<PurchaseLine> &lines,
                        const QString &seen, const PurchaseSaveOptions &options);
void deleteBackout(db::Database &db, const QString &number, const QString &seen);

// The caption of the box a goods document pays (receives, refunds) at
// audit with, by its number prefix: "付款金额" (CR), "收款金额" (XC),
// "退款金额" (CT, ST). Saves and audits refuse it below zero, as they do
// 优惠金额, with posting::belowZeroText of the caption.
QString goodsPaymentCaption(const QString &prefix);

// The conflict message of a change or delete.
QString stockinChangedElsewhereText();

}  // namespace kelvo
