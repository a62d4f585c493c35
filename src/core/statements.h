#pragma once
// Purchase statements (RD, "采购对帐单": receipts CR… and purchase returns)
// and sales statements (XD, "销售对帐单": deliveries XC… and sales returns):
// saving, changing, deleting, audit and cancel-audit, each one transaction.
//
// A statement line names its source line by document number and EstItm;
// the number's prefix tells receipt (delivery) from return. Return lines
// carry negative quantities, tax and amounts; the link on the source line
// (APQuantity / ARQuantity, positive on both tables, and APNo / ARNo, the
// statement numbers each followed by ";") stores the magnitude.
//
// The link is written inside the transaction by an update that tests what
// is left of the source line itself (ItemQuantity − COALESCE(APQuantity, 0)
// at least the line's magnitude), so two workstations can never put more of
// one source line on statements than it holds. A change first gives back
// what the stored lines took, then links the new lines. Every source
// document whose lines move is touched, so that a screen still holding it
// is refused.
//
// The audit turns the stored statement into one open payable (receivable)
// and, when it carries an amount to pay (receive) at audit, a payment
// (receipt of money) of type 应付款 (应收款) through the money-document
// service, in the same transaction. The cancel-audit removes the open item
// and is refused while anything is settled on it.

#include "core/moneyposting.h"
#include "db/database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo {

struct LoginState;

// Payable: the purchase statement; Receivable: the sales statement.
using StatementSide = posting::Side;

struct StatementHeader {
    QString number;  // empty for a new statement
    QDate date;      // 对帐日期
    QString customerNo;
    QString address, contact, phone, fax;
    QString person, dept;
    QString invoiceType, invoiceNo, otherNo;
    QString paymentType, paymentName;  // 付款方式 / 收款方式, account
    Money paymentPrice;                // to pay (receive) at audit; 0: nothing at audit
    Money freePrice;                   // 优惠金额
    QDate endDate;                     // 结帐日期
    QString note;
    // Set by the save from the lines (the sums of the stored lines).
    double totalQuantity = 0;
    Money totalPrice, totalTaxPrice;
};

struct StatementLine {
    QString itemNo, unit;
    double sourceQuantity = 0, unitPrice = 0, discount = 100, rate = 0;
    Money sourceTax, sourceAmount;
    QString sourceNo;  // 单号
    int sourceItm = 0;  // 项次 (EstItm of the source line)
    QString customerOrderNo;  // sales statements only
    double okQuantity = 0;    // 已对帐量 when taken
    double quantity = 0;      // 本次数量
    Money tax, amount;        // 本次税额, 本次金额
    QString note;
};

// Whether a source number names a receipt ("CR") or delivery ("XC"); any
// other number names a return.
bool isForwardSource(StatementSide side, const QString &sourceNo);

// The message of a line that takes nothing or goes the wrong way (a
// receipt or delivery line of 0 or less, a return line of 0 or more).
QString statementQuantityWrongText(const QString &sourceNo, const QString &sourceItm);

struct StatementOptions {
    QString userNo;
    QDate today;
    int quantityDecimals = 0;
    int totalDecimals = 2;
    // Set by fromLogin(): the decimals are read from the stored company
    // options inside the transaction (core/firmrules.h).
    bool storedRules = false;
    static StatementOptions fromLogin(const LoginState &login);
    StatementOptions asStored(db::Database &db) const;
};

// The checks of the lines before a save, line by line in order, with the
// texts of each side: the source line not found (or its document not
// audited), the quantity beyond what is open (for a change: plus what this
// statement holds of it), another partner's document, a quantity that takes
// nothing. The first failure throws LineRefused with the line's position
// (1 to n) and column 1. `number` is the stored statement's on a change,
// empty for a new one.
void checkStatementLines(db::Database &db, StatementSide side, const QString &customerNo, const QString &number,
                         const QList<StatementLine> &lines);

// Saves a new statement (header.number empty) or the change of the stored
// one claimed by its row version `seen` (refused with the modify conflict
// text, RowVersionConflict, also when it was audited meanwhile). Runs
// checkStatementLines first, then one transaction: the number (refused with
// "无法获得有效的采购对帐单，请您稍候再试！" / "…销售对帐单…"), the old links
// given back, the lines and their links (a line that no longer fits throws
// LineRefused with its limit text), the touches, the master row with the
// totals of the lines. Returns the number.
QString saveStatement(db::Database &db, StatementSide side, StatementHeader header,
                      const QList<StatementLine> &lines, const QString &seen, const StatementOptions &options);

// Deletes the stored statement claimed by its row version: refused when
// audited ("当前单据已审核，您无法进行删除作业。") and on a conflict (the
// modify conflict text); its links are given back and its sources touched.
void deleteStatement(db::Database &db, StatementSide side, const QString &number, const QString &seen);

// Audits the stored statement claimed by its row version (the audit
// conflict text when it moved on: audited or changed elsewhere since it was
// loaded), then its status ("当前单据已被审核过，您无法再进行审核作业" when
// audited). Each line's source must still be a line of an audited document
// (locked until the audit commits); the first that is not refuses with the
// save's text of a missing source (LineRefused on its line, column 1).
// Writes the open item with the amount to
// pay (receive) at audit settled and, for an amount other than 0, the
// payment (receipt) through saveMoneyDocument, whose refusals hold (an
// account that does not exist). Returns the payment's number, or empty.
QString auditStatement(db::Database &db, StatementSide side, const QString &number, const QString &seen,
                       const StatementOptions &options);

// Cancels the audit: the status is read again inside the transaction
// ("当前单据未被审核，您无法进行反审作业。"), the open item removed (refused
// while anything is settled on it, read on the locked row); a statement
// whose open item is gone goes back to 未审核 all the same.
void cancelAuditStatement(db::Database &db, StatementSide side, const QString &number,
                          const StatementOptions &options);

}  // namespace kelvo
