#pragma once
// Payments to suppliers (FK, "采购付款单") and receipts of money from
// customers (XS, "销售收款单"): saving a new document, saving a change and
// deleting, each one transaction that posts through posting::MoneyPosting.
//
// By type (the four of a side, in list order):
// - 应付款 / 应收款: lines settling open items, money out of (into) the
//   account with one journal row "采购付款" ("客户收款");
// - 预付款 / 预收款: no lines, money out of (into) the account, journal
//   "预付款" ("预收款"); later documents write it off;
// - 预付转应付款 / 预收转应收: lines settling open items, write-off rows
//   consuming prepayments of the same partner whose sum is the amount;
//   no money;
// - 费用冲销 / 冲销费用: lines settling open items only.
//
// The tests that depend on what others may have changed run inside the
// transaction, on locked rows: each line's open item as the screen showed
// it (a new document) or as this document had left it (a change), the
// account, the prepayments a write-off consumes. A change takes the stored
// postings back first and keeps the master row, claimed by its row version.

#include "core/moneyposting.h"

#include <QList>
#include <QStringList>

namespace kelvo {

struct LoginState;

// The document types of a side, in list order.
QStringList moneyDocumentTypes(posting::Side side);

enum class MoneyType {
    Items,       // 应付款 / 应收款
    Prepayment,  // 预付款 / 预收款
    WriteOff,    // 预付转应付款 / 预收转应收
    Offset,      // 费用冲销 / 冲销费用
};
// The type of a type text; Items for an unknown text.
MoneyType moneyTypeOf(posting::Side side, const QString &type);

// 自动分配: the amount spread over the lines' open amounts from the top,
// each line taking all it has open until what is left fits (a negative
// open amount adds to what is left); lines after that take 0.
QList<Money> allocateAmount(Money amount, const QList<Money> &open);

// One prepayment (advance receipt) this document writes off.
struct WriteOffEntry {
    QString prepaymentNo;
    Money amount;
};

// "<caption>不可大于零，请您重新录入。": a line on a return's item (open
// below zero) that would pay it further.
QString aboveZeroText(const QString &caption);
// The caption of the amount box: "付款金额" / "收款金额".
QString moneyAmountCaption(posting::Side side);
// The refusal of an amount that is not what the lines settle (every type
// but the prepayment): "当付款类型不为预付款时，付款金额需等于本次付款合计！".
QString amountDiffersText(posting::Side side);
// Every type but the prepayment has lines: "当付款类型不为预付款时，必需有付款明细！".
QString noLinesText(posting::Side side);

// The refusal of lines whose sum leaves the range of money.
QString linesTotalOutOfRangeText();

struct MoneySaveOptions {
    QString userNo;
    QDate today;
    // 保存新增 words the stale-item message of a new receipt its own way.
    bool saveAndNew = false;
    // The document whose audit books this one (a statement paid at its
    // audit): the related number of its journal row. A change keeps the
    // related number the stored journal row had.
    QString generatedBy;
    static MoneySaveOptions fromLogin(const LoginState &login);
};

// Saves a new document (doc.number empty; returns its number) or the change
// of the stored one claimed by its row version `seen`. Amounts compare
// exactly: a line may take its open amount to the last ten-thousandth, and
// the write-offs must add up to the amount exactly. doc.workUser and
// doc.workDate are taken from the options. Line refusals throw LineRefused
// (core/purchasesave.h) with the line's position (1 to n) and column 9.
QString saveMoneyDocument(db::Database &db, posting::Side side, posting::MoneyDocument doc,
                          const QList<posting::MoneyDocumentLine> &lines, const QList<WriteOffEntry> &writeOffs,
                          const QString &seen, const MoneySaveOptions &options);

// Deletes the stored document claimed by its row version.
void deleteMoneyDocument(db::Database &db, posting::Side side, const QString &number, const QString &seen);

// ---- Opening payables and receivables ----
// The number of a partner's opening items.
QString openingItemNo();  // "00000000000"
// Replaces the partner's opening payable ("期初应付款") and receivable
// ("期初应收款"), dated on the business date; 0 removes the item. Refused
// (nothing written) while anything is settled on either: "初始应付资料已有
// 付款记录您无法进行更改！" / "初始应收资料已有付款记录您无法进行更改！",
// and (RightRefused) unless the connection's user may change the opening
// balances' list (openingBalancesForm(), EditFlag).
QString openingBalancesForm();  // "FrmCustomerPaymentAccept"
void setOpeningBalances(db::Database &db, const QString &customerNo, Money payable, Money receivable,
                        const QDate &businessDate);

}  // namespace kelvo
