#pragma once
// Money posting: open payables and receivables with their settled and open
// amounts, payment and receipt-of-money documents, prepayment write-off
// rows, account balances and the money journal. Payments, receipts of
// money, statement audits, the generating audits of purchase and sales
// documents and the cash documents all write these rows through this one
// service, and take them back through it.
//
// One rule for balances: every change of an account balance is one journal
// row in the same transaction ("增" adds, "减" subtracts), and taking a
// document back reverses exactly the rows it stored, so a balance always
// equals the sum of its journal.
//
// Nothing here begins or commits; refusals throw PostingRefused and the
// caller rolls its transaction back (see runDocumentTransaction).
//
// Several workstations: a settlement locks its open item before it reads
// the open amount, a write-off locks the prepayment before it reads what is
// left of it, the removal of a document and the cancel-audit of a source
// document lock the row they test first; balances move by relative
// updates. A second workstation therefore waits and then sees the first
// one's change, and is refused when nothing is left.

#include "base/money.h"
#include "core/stockposting.h"
#include "db/database.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace kelvo {
class QueuedWrites;
}

namespace kelvo::posting {

// Payables (CustomerPaymentTable, DueMasterTable, DueDetailTable, CXTable)
// or receivables (CustomerAcceptTable, AcceptMasterTable, AcceptDetailTable,
// AcceptCXTable).
enum class Side { Payable, Receivable };

// One open item, keyed by partner and source document number. Items of
// returns carry negative amounts.
struct OpenItem {
    QString customerNo;
    QDate date;
    QString summary;
    QString number;  // source document; "00000000000" for an opening item
    QDate endDate;
    Money total;     // document total
    Money discount;  // 优惠金额
    Money settled;   // settled at the source document's audit
    // Throw MoneyOutOfRange when the difference leaves the range.
    Money payable() const { return total - discount; }
    Money open() const { return payable() - settled; }
};

// The sixteen written columns of a payment (DueMasterTable) or receipt of
// money (AcceptMasterTable).
struct MoneyDocument {
    QString number;
    QDate date;
    QString person;
    QString dept;
    QString customerNo;
    QString type;  // 应付款/预付款/预付转应付款/费用冲销, 应收款/预收款/预收转应收/冲销费用
    QString otherNo;
    QString paymentType;
    QString accountName;
    QString invoiceType;
    QString invoiceNo;
    Money amount;      // DuePrice / AcceptPrice
    Money linesTotal;  // DueTotPrice / AcceptTotPrice
    QString note;
    QString workUser;
    QDate workDate;
};

// A line of a payment or receipt: the open item as it stood before this
// document, and the amount this document puts on it.
struct MoneyDocumentLine {
    QString appNo;
    QDate appDate;
    QString summary;
    Money total;
    Money discount;
    Money payable;
    Money settledBefore;
    Money openBefore;
    Money amount;
    QString note;
};

// A journal row (MoneyMoveTable) apart from its direction.
struct JournalEntry {
    QDate date;
    QString moveCase;  // 采购付款, 预付款, 客户收款, 预收款, 期初余额, 费用支出, ...
    QString appNo;     // money document that posts the row
    QString otherNo;   // source document whose audit generated it, or the typed related number
    QString note;
    QString accountName;
    QString paymentType;
    QString invoiceType;
    QString invoiceNo;
    Money amount;  // refunds: 0 - refund, on their side's usual direction
};

// The journal row of a payment or receipt document: its date, number,
// account, payment and invoice, and its amount.
JournalEntry journalOf(const MoneyDocument &doc, const QString &moveCase, const QString &otherNo, const QString &note);

// An amount column's value as money (NULL: 0). A stored amount is always
// one; a value beyond the range throws PostingRefused naming `what`.
Money storedMoney(const QVariant &value, const QString &what = QString());

// "账户【现金】的余额超出金额范围", "编号为【…】的单据的未付金额超出金额范围"
// ("未收" on the receivable side).
QString balanceOutOfRangeText(const QString &account);
QString openOutOfRangeText(Side side, const QString &number);

// An amount a document receives, refunds, pays, prepays or gives off may
// not be below zero: "<caption>不可小于零，请您重新录入。" with the caption
// of its box ("收款金额"). refuseBelowZero throws it as PostingRefused; an
// amount beyond the bound of amounts (Money::kLimitUnits) it refuses too:
// "收款金额超出可记录的范围（-100,000,000,000至100,000,000,000），请您重新录入。"
QString belowZeroText(const QString &caption);
QString beyondLimitText(const QString &caption);
void refuseBelowZero(Money amount, const QString &caption);

// A money operation whose result may leave the range: MoneyOutOfRange
// becomes PostingRefused with `refusal`.
template <class F>
auto inMoneyRange(const QString &refusal, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const MoneyOutOfRange &) {
        throw PostingRefused(refusal);
    }
}

// A payment or receipt an audit books once its stock is finished.
struct PlannedMoney {
    MoneyDocument doc;
    MoneyDocumentLine line;
    QString journalNote;
    bool cash = false;
    QString writtenOffNo;  // the prepayment or advance it writes off
};

// What an audit's settlement of its open item calls its documents.
struct SettlementWords {
    QString writeOffType;  // 预付转应付款, 预收转应收
    QString writeOffNote;
    QString cashType;  // 应付款, 应收款
    QString journalNote;
};

// The documents that settle `paid` of an audited document's open item
// (`line`, its payable and open amounts filled in): first what `writtenOff`
// of the prepayment or advance `writtenOffNo` covers without cash, then the
// rest in cash. range: the refusal of an open amount beyond money's range.
QList<PlannedMoney> planSettlement(const MoneyDocument &doc, const MoneyDocumentLine &line, const QString &range,
                                   Money paid, Money writtenOff, const QString &writtenOffNo,
                                   const SettlementWords &words);

class MoneyPosting {
public:
    explicit MoneyPosting(db::Database &db);
    ~MoneyPosting();
    MoneyPosting(const MoneyPosting &) = delete;
    MoneyPosting &operator=(const MoneyPosting &) = delete;

    // From here on the rows of documents (master, lines, write-off rows)
    // and the balance moves with their journal rows go through `queue`
    // (QueuedWrites: together in one round trip at its send()) in place of
    // running one by one; a refusal of a balance comes from that send().
    // nullptr: each runs at once again.
    void queueWrites(QueuedWrites *queue);

    // ---- Open items ----
    // Inserts the item; its open amount is payable minus settled.
    void insertOpenItem(Side side, const OpenItem &item);
    // Deletes the item of a source document at its cancel-audit; refuses
    // while anything is settled on it.
    void deleteOpenItem(Side side, const QString &number);
    // Moves amount from open to settled (a negative amount moves it back).
    // Refuses when the open amount would cross 0: below 0 on an item whose
    // payable is positive, above 0 on a return's negative item, or leave the
    // range of money. An item that no longer exists is left alone.
    void settle(Side side, const QString &customerNo, const QString &number, Money amount);

    // ---- Payment and receipt documents ----
    void insertDocument(Side side, const MoneyDocument &doc);
    // Writes the line and settles its amount on the open item it names.
    void insertLine(Side side, const MoneyDocument &doc, const MoneyDocumentLine &line);
    // Writes the line only (the item was inserted already settled, as the
    // audits that pay at once do).
    void insertLineOnly(Side side, const QString &docNo, const MoneyDocumentLine &line);
    // Write-off of a prepayment (payables) or advance receipt (receivables)
    // by the consuming document; refuses an amount below 0 and one that
    // would take more than is left of the prepayment.
    void writeOff(Side side, const QString &consumingNo, const QString &prepaymentNo, Money amount);
    // What is left of a prepayment or advance receipt: its amount minus
    // every write-off that names it.
    Money prepaymentLeft(Side side, const QString &prepaymentNo);
    // Takes a stored document back: its lines' settlements, its write-off
    // rows, its journal rows with their balances, then its lines and master.
    // Refuses while write-off rows of other documents consume it.
    void removeDocument(Side side, const QString &docNo);
    // The same but the master row stays (a change posts the document
    // again); `work` names the refused work in the message ("修改").
    void takeBack(Side side, const QString &docNo, const QString &work);
    // Rewrites the master row's columns (the row version moves on).
    void updateDocument(Side side, const MoneyDocument &doc);

    // ---- Accounts and journal ----
    // Money out of the account ("减") or into it ("增"): the balance, moved
    // by a relative update, and one journal row. An account that does not
    // exist (a typed name that matches none) is refused with a message that
    // names it, and so is a balance that would leave the range of money
    // ("账户【现金】的余额超出金额范围"); nothing is written then.
    void moneyOut(const JournalEntry &entry);
    void moneyIn(const JournalEntry &entry);
    // Reverses and deletes the journal rows a money document posted.
    void reverseJournal(const QString &appNo);

    // ---- What an audit books ----
    // Locks and tests the prepayments the planned documents write off (the
    // refusals of writeOff), then gives each document a number of `series`
    // and writes their rows (write-off, document, line and, for cash, the
    // account and its journal row: 采购付款 out on the payable side, 客户收款
    // in on the receivable) and the audited document's status (`status`)
    // through one queue: on PostgreSQL the numbers are drawn in the round
    // trip that carries the rows, the status last, so that the series is
    // held from there to the commit. No number: series.refusal, before any
    // other refusal of the rows. The planned documents carry their numbers
    // afterwards. `first`, when given, queues rows of the audit that go in
    // the same round trip ahead of these numbers (rows that draw numbers of
    // a series of their own, whose refusal then comes first).
    struct NumberSeries {
        QString prefix;
        QString title;
        QString refusal;
    };
    void bookPlanned(Side side, QList<PlannedMoney> &planned, const QString &sourceNo, const NumberSeries &series,
                     const std::function<void(QueuedWrites &)> &status,
                     const std::function<void(QueuedWrites &)> &first = {});
    // Reverses and deletes the rows of one kind that a source document's
    // audit generated (a prepayment or advance booked by an order).
    void reverseGeneratedJournal(const QString &otherNo, const QString &moveCase);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kelvo::posting
