#pragma once
// Audit and cancel-audit of purchase receipts and returns. A receipt posts
// stock, ledger and costs of its stored lines, the payable, and the payment
// booked at audit (cash from the chosen account, or a write-off of the
// source order's prepayment first); a return takes its goods out again with
// negative ledger rows, a negative payable and the refund booked at audit
// (a payment of negative amount that raises the account). Each runs as one
// transaction. Refusals throw posting::PostingRefused
// (a StockShortage names the line) or RowVersionConflict, with the message
// for the user; nothing of a refused or failed run remains.

#include "base/money.h"
#include "core/goodsaudit.h"
#include "core/stockposting.h"

#include <QDate>
#include <QString>
#include <optional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

// The kinds for the posting: tables and columns.
const GoodsAuditKind &stockinAuditKind();
const GoodsAuditKind &backoutAuditKind();

// The prepayment a paid receipt may write off: of the purchase order named
// by the receipt's last order-linked line, the oldest prepayment that still
// has something left. Asked before the audit's transaction begins.
struct PrepaymentOffer {
    QString orderNo;
    QString prepaymentNo;
    Money left;
};
std::optional<PrepaymentOffer> stockinPrepaymentOffer(db::Database &db, const QString &receiptNo);
QString prepaymentQuestion(const PrepaymentOffer &offer);

struct PurchaseAuditOptions {
    bool keepAPZhang = false;
    QString userNo;
    QDate today;         // the workstation's date (check and entry dates)
    QDate businessDate;  // a return's cancel-audit writes it as the check date
    posting::PostingOptions posting;
    // Set by fromLogin(): keepAPZhang and the posting options are read from
    // the stored company options inside the transaction (core/firmrules.h).
    bool storedRules = false;
    static PurchaseAuditOptions fromLogin(const LoginState &login);
    PurchaseAuditOptions asStored(db::Database &db) const;
};

// Audits the receipt as stored, when it still has the row version `seen`
// and is not audited. writeOff: the offer the user accepted (nullopt: pay
// in cash only); when less is left of it by now, the audit is refused.
void auditStockin(db::Database &db, const QString &number, const QString &seen,
                  const std::optional<PrepaymentOffer> &writeOff, const PurchaseAuditOptions &options);

// Takes the audit back while the receipt is audited and nothing is settled
// on its payable.
void cancelAuditStockin(db::Database &db, const QString &number, const PurchaseAuditOptions &options);

// A purchase return: the audit of the return loaded with `seen`, with its
// refund when one is stored; the cancel-audit while nothing is settled on
// its payable (a refund always is, until its payment is removed).
void auditBackout(db::Database &db, const QString &number, const QString &seen, const PurchaseAuditOptions &options);
void cancelAuditBackout(db::Database &db, const QString &number, const PurchaseAuditOptions &options);

}  // namespace kelvo
