#pragma once
// Cash documents that move one or two account balances and nothing else:
// expense payments (QF, "费用支出单": money out of an account for lines of
// expense types), other income (QS, "其它收入单": money into an account for
// lines of income types) and account transfers (MM, "帐户调拨单": an amount
// from one account into another).
//
// Saving a new document, saving a change and deleting are each one
// transaction (posting::runDocumentTransaction). The master row is written
// to its table by column name, the lines with their column list; a change
// or a delete first claims the row version the screen loaded, so a
// document changed or deleted elsewhere meanwhile is refused and nothing is
// moved twice. Balances and journal rows go through posting::MoneyPosting:
// a save posts "减"/"费用支出", "增"/"其它收入" or "减" then "增"/"帐户调拨";
// a change or a delete takes back exactly the journal rows the document
// posted (by its number), with their balances, before it posts again. An
// account without an AccountTable row refuses the save (PostingRefused).

#include "core/documentdesc.h"
#include "core/moneyposting.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo {

struct LoginState;

// One line: expense (income) type, amount, invoice type and number, note.
struct CashLine {
    QString type;
    Money amount;
    QString invoiceType;
    QString invoiceNo;
    QString note;
};

// The written columns of OtherPaymentTable / OtherAcceptTable (the total is
// the sum of the lines, the work user and date come from the options). A
// kind's tables, columns, number series, journal words and refusals are
// those of its description (DocumentDescription::moneySign and the block
// with it).
struct CashDocument {
    QString number;  // empty: a new document
    QDate date;
    QString person;      // employee number
    QString customerNo;  // partner number or empty
    QString otherNo;
    QString paymentType;
    QString accountName;
    QString summary;
    QString dept;
    QString note;
};

// One account transfer. The out account is stored in AccountMoveIn and the
// in account in AccountMoveOut, as the stored transfers have it.
struct AccountMove {
    QString number;  // empty: a new transfer
    QDate date;
    QString person;
    QString dept;
    QString otherNo;
    QString outAccount;
    QString inAccount;
    Money amount;
    QString summary;
    QString note;
};

struct CashSaveOptions {
    QString userNo;  // who saves (…WorkPerson)
    QDate workDate;  // the business date (…WorkDate)
    static CashSaveOptions fromLogin(const LoginState &login);
};

// A cash document with lines of types (an expense, an other income): a
// kind with a money side and a line table.
bool isCashDocumentKind(const DocumentDescription &kind);

// The refusals the core repeats (the screens check first with the same texts).
QString cashNoNumberText(const DocumentDescription &kind);  // its noNumberRefusal
QString cashNoTypeText(const DocumentDescription &kind);    // its noLineTypeText
QString cashAmountText();                 // "金额不可小于或等于零，请重新录入！"
QString accountMoveNoNumberText();        // "无法获得有效的帐户调拨单号"
QString cashChangedText();  // "当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"

// Saves a new document (doc.number empty; returns its number) or the
// change of the stored one claimed by its row version `seen`. Each line's
// amount is kept at the firm's Price decimals as stored in the company
// options when the save runs (keptAmount, core/lineamounts.h): the lines,
// the total and the balance moved are the amounts the document shows. A
// line without type or with an amount not above 0 (as typed or as kept)
// throws LineRefused with its position (1 to n) and column (1 type, 2
// amount); a document without lines is refused on line 1, and lines whose
// sum leaves the range of money on the line where it does.
QString saveCashDocument(db::Database &db, const DocumentDescription &kind, CashDocument doc, const QList<CashLine> &lines,
                         const QString &seen, const CashSaveOptions &options);
// Deletes the stored document claimed by its row version.
void deleteCashDocument(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen);

// Saves a new transfer (move.number empty; returns its number) or the change
// of the stored one claimed by its row version. Refuses empty or equal
// accounts and an amount not above 0 (PostingRefused with the screen's
// texts); the amount is kept at the firm's Price decimals as a cash line.
QString saveAccountMove(db::Database &db, AccountMove move, const QString &seen, const CashSaveOptions &options);
void deleteAccountMove(db::Database &db, const QString &number, const QString &seen);

}  // namespace kelvo
