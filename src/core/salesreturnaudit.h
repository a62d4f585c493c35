#pragma once
// Audit and cancel-audit of sales returns (ST). The audit posts the stored
// return in one transaction: its goods back into the return's warehouse
// (ledger rows "出库"/"销售退货" with negative out quantities; services keep
// no stock but get their zero cost row), the line costs under fixed cost,
// the negative receivable "销售退货应退帐款" (unless receivables come from
// statements and nothing is refunded), and the refund booked at audit as a
// receipt of money "XS" of minus the refund that lowers the account. The
// cancel-audit takes stock, ledger, line costs and the receivable back; it
// is refused while the receivable shows a settled amount (a refund is
// settled until its receipt is deleted in the receipt form).
//
// Refusals throw posting::PostingRefused (a StockShortage names the item),
// RowVersionConflict when the return moved on since it was loaded; nothing
// of a refused or failed run remains.

#include "core/goodsaudit.h"
#include "core/stockposting.h"

#include <QDate>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

const GoodsAuditKind &salesBackoutAuditKind();

struct SalesReturnAuditOptions {
    bool keepARZhang = false;
    QString userNo;
    QDate today;  // check date of the audit and the cancel-audit, work date of the receipt
    posting::PostingOptions posting;
    // Set by fromLogin(): keepARZhang and the posting options are read from
    // the stored company options inside the transaction (core/firmrules.h).
    bool storedRules = false;
    static SalesReturnAuditOptions fromLogin(const LoginState &login);
    SalesReturnAuditOptions asStored(db::Database &db) const;
};

// What refuses the cancel-audit before its question is asked (not audited,
// a settled receivable); empty when it may go on. The transaction tests
// both again.
QString cancelAuditSalesBackoutRefusal(db::Database &db, const QString &number);

// Audits the return as stored, when it still has the row version `seen`
// and is not audited.
void auditSalesBackout(db::Database &db, const QString &number, const QString &seen,
                       const SalesReturnAuditOptions &options);

// Takes the audit back while the return is audited and nothing is settled
// on its receivable.
void cancelAuditSalesBackout(db::Database &db, const QString &number, const SalesReturnAuditOptions &options);

}  // namespace kelvo
