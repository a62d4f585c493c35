#pragma once
// Audit and cancel-audit of sales deliveries ("XC"), each one transaction.
//
// The audit posts the stored delivery (master and lines read inside the
// transaction, never from a screen): the goods leave the delivery's
// warehouse with one ledger row a line ("销售出库", note "出售商品给【…】";
// services keep no stock and no ledger but get their zero cost row), lines
// marked for assembly ("Y") first get a complete audited assembly document
// ("CZ", 商品拆组单) whose product comes in and whose parts go out of the
// same warehouse, under fixed cost (CostType 3) each line gets its
// SalesCostPrice, the customer gets the receivable "销售应收帐款" (when
// received at audit, or KeepARZhang is off), and the amount received at
// audit becomes receipts of money ("XS"): first a write-off of the sales
// order's advance ("预收转应收") when the user agreed, the rest an ordinary
// receipt ("应收款") that raises the account. Then the negative-stock test
// (ZeroStock), the closing cost steps and the status "已审核".
//
// The cancel-audit takes back stock, ledger, the assembly documents this
// delivery generated, the lines' cost and assembly numbers and the
// receivable. It never touches receipts of money: it is refused while the
// receivable shows a settled amount, so those receipts are deleted in the
// receipt form first.
//
// Refusals throw posting::PostingRefused with the message to show,
// RowVersionConflict when the delivery changed elsewhere since it was
// loaded, LineRefused (core/purchasesave.h) when one delivery line is at
// fault (the screen selects column() of line itm()), and StockShortage for
// negative stock under ZeroStock: its itm() is then the delivery line and
// documentNo() the delivery, also when the short item is a part of the
// line's assembly (the message names both). Nothing of a refused or failed
// run remains, and no document number is consumed.

#include "core/stockposting.h"

#include <QDate>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

struct GoodsAuditKind;
const GoodsAuditKind &salesAuditKind();

struct SalesAuditOptions {
    int costType = 1;          // 1 moving average, 2 monthly average, other fixed cost
    bool keepARZhang = false;  // receivables from statements, unless received at audit
    bool zeroStock = false;    // refuse negative stock
    QString userNo;            // check user
    QDate today;               // check dates, receipts' entry date (the workstation's date)
    QDate businessDate;        // date of the generated assembly documents
    int quantityDecimals = 2, unitPriceDecimals = 2, priceDecimals = 2;
    // Set by fromLogin(): the cost method, keepARZhang, zeroStock and the
    // decimals are read from the stored company options inside the
    // transaction (see core/firmrules.h).
    bool storedRules = false;
    static SalesAuditOptions fromLogin(const LoginState &login);
    SalesAuditOptions asStored(db::Database &db) const;
    posting::PostingOptions postingOptions() const;
};

// Before the transaction (the screen asks its question with it): the sales
// order named by the delivery's last order-linked line when the delivery is
// received at audit and an advance of that order is still (partly) open;
// empty: no question.
QString salesAdvanceOrder(db::Database &db, const QString &salesNo);
// "编号为【order】的销售单有预收款，是否将本单同预收款冲销?"
QString salesAdvanceQuestion(const QString &orderNo);

// The audit in one transaction: claims the delivery by the row version
// `seen` (RowVersionConflict) and its status, checks the month is open,
// posts stock/ledger/cost, generates the audited assembly documents of the
// "Y" lines, writes the receivable and, when received at audit, the
// receipts (with what is left of the advance written off when
// writeOffAdvance; what is left is read again inside the transaction).
void auditSales(db::Database &db, const QString &salesNo, const QString &seen, bool writeOffAdvance,
                const SalesAuditOptions &options);

// Refusals before the question, in the order the screen shows them (month
// lock, status, settled receivable "当前单据已有收款记录，请您删除收款记录后再进行反审！");
// empty: may go on.
QString cancelAuditSalesRefusal(db::Database &db, const QString &salesNo);
// The question the screen asks before a cancel-audit.
QString cancelAuditSalesQuestion();  // "反审后相关帐务将会被取消，您确定要反审核当前单据吗？"

// The cancel-audit in one transaction (checks again inside).
void cancelAuditSales(db::Database &db, const QString &salesNo, const SalesAuditOptions &options);

}  // namespace kelvo
