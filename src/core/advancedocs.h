#pragma once
// Employee advances (JZ, "员工借支单", JZTable) and their repayments (HK,
// "员工还款单", HKMasterTable with HKDetailTable1, the advances repaid, and
// HKDetailTable2, the expense lines of a repayment by expense claim): saving
// a new document, saving a change and deleting, each one transaction.
//
// Money: an advance is money out of its account ("减", "员工借支"); a cash
// repayment ("现金") is money into its account ("增", "现金还款"); a
// repayment by expense claim ("报销") moves no money. Both go through
// posting::MoneyPosting, and a change or a delete takes back exactly the
// journal rows the document posted (by its number).
//
// The repaid part of an advance (JZOkPrice) moves only by relative updates
// that keep 0 <= JZOkPrice <= JZPrice; every such update moves the
// advance's row version on, so an advance form that loaded it earlier is
// refused. A repayment compares, inside its transaction and on the locked
// advance, the open amount the screen showed with the open amount now
// (both at PriceDecimals): a repayment saved elsewhere meanwhile, or a
// changed advance, refuses the save.

#include "core/moneydocs.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo {

// The repayment modes (HKState).
QString repaymentCash();     // "现金"
QString repaymentClaim();    // "报销"

struct Advance {
    QString number;  // empty: a new advance
    QDate date;
    QString person;  // UserNo
    QString dept;    // UserTypeNo
    QString accountName;
    QString otherNo;
    Money amount;    // JZPrice
    QString purpose;    // JZYT
    QDate dueDate;
    QString note;
};

struct Repayment {
    QString number;  // empty: a new repayment
    QDate date;
    QString person;
    QString dept;
    QString state;  // repaymentCash() or repaymentClaim()
    QString accountName;
    QString otherNo;
    QString summary;
    QString note;
};

// One advance a repayment settles: the open amount as the screen showed it
// (before this repayment) and the amount settled now (may be 0).
struct RepaymentLine {
    QString advanceNo;
    Money openShown;
    Money amount;
};

// One expense line of a repayment by expense claim.
struct RepaymentExpense {
    QString moneyType;
    Money amount;
    QString invoiceType;
    QString invoiceNo;
    QString note;
};

// A repayment refused because an advance it settles was changed, repaid or
// deleted elsewhere since the screen filled its lines.
class AdvanceChanged : public posting::PostingRefused {
public:
    using posting::PostingRefused::PostingRefused;
};

// The refusals of this file.
QString advanceRepaidText();          // "该借支单已有还款记录，无法删除。"
QString advanceBelowRepaidText();     // "借支金额不可小于还款金额。"
QString negativeRepaymentText();      // "本次还款不可小于零。"
QString repaymentAboveOpenText();     // "还款金额不可大于未还金额。"
QString advanceGoneText();            // "还款单可能已被其它用户删除，无法进行还款单保存作业！"
QString advanceChangedText();         // "还款单可能已被其它用户更改，无法进行还款单保存作业！"
QString claimDiffersText();           // "报销金额同还款金额不符。"
QString repaymentNotAbove0Text();     // "还款金额不可小于或等于零。"
QString advanceNotAbove0Text();       // "借支金额不可小于或等于零。"
QString advanceAmountRangeText();     // "借支金额不是有效的金额或超出可记录的范围，请您重新录入。"

// Saves a new advance (returns its number) or the change of the stored one
// claimed by its row version `seen`. The amount is kept at the firm's Price
// decimals as stored when the save runs (keptAmount, core/lineamounts.h);
// it must stay above 0 and may not fall below what is repaid of it.
// JZWorkPerson / JZWorkDate come from the options.
QString saveAdvance(db::Database &db, const Advance &advance, const QString &seen, const MoneySaveOptions &options);
// Deletes the stored advance claimed by its row version; refused while any
// of it is repaid or a repayment line names it.
void deleteAdvance(db::Database &db, const QString &number, const QString &seen);

// Saves a new repayment (returns its number) or the change of the stored
// one claimed by its row version. Every line and expense line is kept at
// the firm's Price decimals as an advance is; the amount (HKPrice) is the
// exact sum of the kept lines, and the kept expense lines of a claim must
// add up to it. Line refusals throw LineRefused with the line's position and
// column 7 (本次还款); a stale advance throws AdvanceChanged.
QString saveRepayment(db::Database &db, const Repayment &repayment, const QList<RepaymentLine> &lines,
                      const QList<RepaymentExpense> &expenses, const QString &seen, const MoneySaveOptions &options);
// Deletes the stored repayment claimed by its row version: its money back,
// the repaid amounts of its advances lowered, its rows removed.
void deleteRepayment(db::Database &db, const QString &number, const QString &seen);

}  // namespace kelvo
