/*
 * Posts the money side of documents: open items, account balances with their journal rows,
 * write-offs of prepayments, and the master and line rows of the documents themselves. Payables
 * and receivables run through the same methods, with a table of names supplying the tables and
 * columns of the side. Document, line, write-off, balance and journal writes go into a queue while
 * one is set; settlements, locks, tests and take-backs always run on the database at once. A
 * settlement changes an open item and a line records it; taking a document back reads those stored
 * lines and posts them with the opposite sign. No method here begins or commits a transaction, so
 * the row locks need one held by the caller.
 */
#include "core/moneyposting.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "base/money.h"

#include "db/dialect.h"
#include "db/prepared.h"

#include <QList>
#include <algorithm>
#include <QScopeGuard>
#include <cmath>

namespace kelvo::posting {

using db::Prepared;

namespace {

// An invalid date gives a null string instead of formatted text.
QString day(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// Table and column names of the two sides.
struct SideNames {
    // settle() moves itemOk and itemOpen by opposite amounts, so their sum stays as
    // insertOpenItem() wrote it. itemPayable is not changed after the insert; its sign tells an
    // ordinary item from a return's.
    const char *itemTable, *itemNo, *itemDate, *itemSummary, *itemTotal, *itemOk, *itemOpen, *itemPayable;
    // cx is the write-off table: one row per consuming document and prepayment. docPrice is the
    // master's amount, from which left() subtracts those rows.
    const char *master, *detail, *cx, *docNo, *docType, *docPrice;
    const char *prepaymentType;
    // cxWord and docWord go into the refusal texts of write-offs and of taking back a consumed
    // prepayment.
    const char *settleWord, *cxWord, *docWord;
};

// The values are matched to the fields of SideNames by position, and all are plain strings, so the
// compiler does not notice two swapped names. A field added to the struct needs its value at the
// same place for both sides.
const SideNames kPayable{"CustomerPaymentTable", "CustomerPaymentNo", "CustomerPaymentDate", "CustomerPaymentSummary",
                         "CustomerTotPrice", "CustomerPaymentOkPrice", "CustomerPaymentNoPrice",
                         "CustomerPaymentPrice", "DueMasterTable", "DueDetailTable", "CXTable", "DueNo", "DueType",
                         "DuePrice", "预付款", "付款", "预付", "付款单"};
// The names cannot be derived from the other side by changing a prefix: the total is
// CustomerTotalPrice here and CustomerTotPrice there.
const SideNames kReceivable{"CustomerAcceptTable", "CustomerAcceptNo", "CustomerAcceptDate", "CustomerAcceptSummary",
                            "CustomerTotalPrice", "CustomerAcceptOkPrice", "CustomerAcceptNoPrice",
                            "CustomerAcceptPrice", "AcceptMasterTable", "AcceptDetailTable", "AcceptCXTable", "AcceptNo",
                            "AcceptType", "AcceptPrice", "预收款", "收款", "预收", "收款单"};

const SideNames &names(Side s) { return s == Side::Payable ? kPayable : kReceivable; }

QString L(const char *s) { return QString::fromUtf8(s); }

// The largest balance the statements let an account reach, as a bound
// value: the largest amount, less than a unit below it.
double balanceLimit() { return double(Money::kMaxUnits / Money::kUnitsPerOne); }

}  // namespace

// Turns a database value into money, refusing one that does not fit the range instead of cutting
// it. `what` is the caption the refusal starts with; when it is empty the text says 金额.
Money storedMoney(const QVariant &value, const QString &what)
{
    // NULL counts as zero. left() needs this, because the sum of write-offs is NULL for a
    // prepayment that has none.
    if (!value.isValid() || value.isNull())
        return Money();
    const std::optional<Money> m = Money::fromDouble(value.toDouble());
    if (!m)
        throw PostingRefused((what.isEmpty() ? QStringLiteral("金额") : what) + QStringLiteral("超出金额范围"));
    return *m;
}

namespace {

QString leftOutOfRangeText(const QString &prepaymentNo)
{
    return QStringLiteral("编号为【") + prepaymentNo + QStringLiteral("】的单据未冲销的金额超出金额范围");
}

}  // namespace

// State shared by the methods of MoneyPosting: the connection, the statements kept for reuse and
// the current queue. Statements that name the tables of a side are kept in pairs indexed by idx();
// accounts and the journal are common to both sides.
struct MoneyPosting::Impl {
    db::Database &db;
    // Statements prepared on first use, per side.
    Prepared settleStmt[2], readItem[2], insertItem[2], insertDetail[2], insertCx[2], leftStmt[2], lockPrepayment[2];
    Prepared accountOut, accountIn, journal;
    // Not owned. While null, writes run at once; while set, write(), moveMoney() and
    // insertDocument() append to it.
    QueuedWrites *queue = nullptr;

    explicit Impl(db::Database &d) : db(d) {}

    static int idx(Side s) { return s == Side::Payable ? 0 : 1; }

    // The text counts on the first call alone, later calls return the statement as it was
    // prepared. A member must therefore be given the same SQL every time, which is why texts that
    // differ by side have one statement per side.
    Prepared &prepared(Prepared &p, const QString &sql)
    {
        if (!p.isPrepared())
            p.prepare(db, sql);
        return p;
    }

    // Writes the journal row without touching the balance, which moveMoney() has changed or queued
    // before. The amount is stored as the entry has it and the direction tells which way it went;
    // reverseRows() relies on both to undo the row.
    void journalRow(const QString &direction, const JournalEntry &e)
    {
        static const QString sql = QStringLiteral("INSERT INTO MoneyMoveTable (MoneyMoveType, MoneyMoveDate, MoneyMoveCase, "
                                                  "MoneyMoveAppNo, MoneyMoveOtherNo, MoneyMoveNote, AccountName, "
                                                  "MoneyMovePaymentType, MoneyMoveInvoiceType, MoneyMoveInvoiceNo, "
                                                  "MoneyMovePrice) "
                                                  "VALUES (:B1, :B2, :B3, :B4, :B5, :B6, :B7, :B8, :B9, :B10, :B11)");
        write(journal, sql,
              {{QStringLiteral("B1"), direction},
               {QStringLiteral("B2"), day(e.date)},
               {QStringLiteral("B3"), SqlText(e.moveCase)},
               {QStringLiteral("B4"), SqlText(e.appNo)},
               {QStringLiteral("B5"), SqlText(e.otherNo)},
               {QStringLiteral("B6"), SqlText(e.note)},
               {QStringLiteral("B7"), SqlText(e.accountName)},
               {QStringLiteral("B8"), SqlText(e.paymentType)},
               {QStringLiteral("B9"), SqlText(e.invoiceType)},
               {QStringLiteral("B10"), SqlText(e.invoiceNo)},
               {QStringLiteral("B11"), e.amount.toDouble()}});
    }

    // A write through the queue when one is given, else through the
    // statement kept for it.
    void write(Prepared &p, const QString &sql, const db::Params &params)
    {
        if (queue) {
            queue->exec(sql, params);
            return;
        }
        // Parameter names carry no colon here, while the SQL text has one.
        prepared(p, sql);
        for (const auto &[name, value] : params)
            p.bind(name.toLatin1().constData(), value);
        p.exec();
    }

    // The refusal of a balance move that wrote nothing.
    void refuseBalance(const QString &account)
    {
        const bool exists = db.scalar(QStringLiteral("SELECT COUNT(*) FROM AccountTable WHERE AccountName = :n"),
                                      {{QStringLiteral("n"), account}})
                                .toInt() > 0;
        if (exists)
            throw PostingRefused(balanceOutOfRangeText(account));
        throw PostingRefused(QStringLiteral("账户【") + account + QStringLiteral("】不存在，请选择已有的账户！"));
    }

    // Moves the balance by delta (never written as a value read before, so
    // two workstations changing one account both count); returns whether
    // the account exists. A balance that would leave the range of money is
    // not written (the row is left as it was, on either engine) and refused.
    bool changeBalance(const QString &account, Money delta)
    {
        // Kept to the four places of money: amounts of cents added and taken
        // again come back to exactly what they were.
        prepared(accountIn, QStringLiteral("UPDATE AccountTable SET AccountBalance = ROUND(AccountBalance + :a, 4) "
                                           "WHERE AccountName = :n AND abs(AccountBalance + :b) <= :lim"))
            .bind("a", delta.toDouble())
            .bind("b", delta.toDouble())
            .bind("lim", balanceLimit())
            .bind("n", account)
            .exec();
        // The limit is part of the WHERE, so a row written means that the account exists and its
        // new balance is within range.
        if (accountIn.rowsAffected() > 0)
            return true;
        const bool exists = db.scalar(QStringLiteral("SELECT COUNT(*) FROM AccountTable WHERE AccountName = :n"),
                                      {{QStringLiteral("n"), account}})
                                .toInt() > 0;
        if (exists)
            throw PostingRefused(balanceOutOfRangeText(account));
        // False means the account does not exist. moveMoney() turns that into a refusal;
        // reverseRows() goes on, so the journal rows of an account that is gone can still be
        // removed.
        return false;
    }

    // A journal row must name an account whose balance it moved; its
    // amount lies within the bound of amounts, as every amount kept.
    void moveMoney(const QString &direction, const JournalEntry &e, Money delta)
    {
        // Tested before anything is written or queued, so a refusal here leaves neither a balance
        // change nor a journal row behind.
        if (!e.amount.withinLimit() || !delta.withinLimit())
            throw PostingRefused(beyondLimitText(QStringLiteral("金额")));
        // With a queue the result of the UPDATE is not known yet, so the refusal is handed over as
        // a callback for the case that no row was written. The statement is the same as in
        // changeBalance(), and a change to its rounding or limit belongs in both.
        if (queue) {
            // Copied because the callback runs later, when the queue is sent: in bookPlanned() the
            // entry is a local of a loop that has ended by then.
            const QString account = e.accountName;
            queue->execWriting(QStringLiteral("UPDATE AccountTable SET AccountBalance = ROUND(AccountBalance + :a, 4) "
                                              "WHERE AccountName = :n AND abs(AccountBalance + :b) <= :lim"),
                               {{QStringLiteral("a"), delta.toDouble()},
                                {QStringLiteral("b"), delta.toDouble()},
                                {QStringLiteral("lim"), balanceLimit()},
                                {QStringLiteral("n"), account}},
                               [this, account] { refuseBalance(account); });
            journalRow(direction, e);
            return;
        }
        // The balance goes first, so an unknown account is refused before a journal row could name
        // it.
        if (!changeBalance(e.accountName, delta))
            throw PostingRefused(QStringLiteral("账户【") + e.accountName + QStringLiteral("】不存在，请选择已有的账户！"));
        journalRow(direction, e);
    }

    // A write-off of `amount` (`all`: with what the caller writes off of
    // the same prepayment besides): the prepayment is locked before what is
    // left of it is read, so a second write-off of it waits, then counts
    // this one.
    void checkWriteOff(Side side, const QString &prepaymentNo, Money amount, Money all);
    // What is left of a prepayment (MoneyPosting::prepaymentLeft).
    Money left(Side side, const QString &prepaymentNo);
    // Writes the row without any test; checkWriteOff() must have passed before. The two are
    // separate so that bookPlanned() can test all write-offs first and insert them once the
    // documents have numbers.
    void insertWriteOff(Side side, const QString &consumingNo, const QString &prepaymentNo, Money amount);

    // Reverses the balances of the journal rows a condition selects and
    // deletes them.
    void reverseRows(const QString &where, const db::Params &params)
    {
        // The condition is joined into the SQL as text, so it has to be a fixed text of this code
        // with its values passed as parameters.
        QSqlQuery q = db.exec(QStringLiteral("SELECT MoneyMoveType, AccountName, MoneyMovePrice FROM MoneyMoveTable WHERE ") +
                                  where,
                              params);
        // The rows are collected and the query finished before the first balance is changed, so no
        // result is open on the connection during the updates.
        QList<std::pair<QString, Money>> changes;
        while (q.next()) {
            // For example, a 增 row of 100 gives -100 and a 减 row of 100 gives +100. The sign of
            // the amount itself is kept: a 减 row of -20 had raised the balance by 20 and now
            // lowers it by 20.
            const Money amount = storedMoney(q.value(2));
            // A "增" row added its amount, a "减" row subtracted it.
            changes.append({q.value(1).toString(), q.value(0).toString() == QStringLiteral("增") ? -amount : amount});
        }
        q.finish();
        for (const auto &c : changes)
            changeBalance(c.first, c.second);
        // The balances are reversed before the rows that tell how to reverse them are deleted. The
        // same condition is used for both.
        db.exec(QStringLiteral("DELETE FROM MoneyMoveTable WHERE ") + where, params);
    }
};

MoneyPosting::MoneyPosting(db::Database &db) : d(std::make_unique<Impl>(db)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which this file alone
// has.
MoneyPosting::~MoneyPosting() = default;

// Writes a new open item with payable and open amounts worked out from the item. It runs on the
// database at once, even while a queue is set.
void MoneyPosting::insertOpenItem(Side side, const OpenItem &item)
{
    const SideNames &n = names(side);
    const int i = Impl::idx(side);
    const QString refusal = openOutOfRangeText(side, item.number);
    // Both sums are done before the INSERT, so an amount that leaves the range of money is refused
    // with the item's number and nothing is written.
    const Money payable = inMoneyRange(refusal, [&] { return item.payable(); });
    const Money open = inMoneyRange(refusal, [&] { return item.open(); });
    d->prepared(d->insertItem[i], QStringLiteral("INSERT INTO %1 (CustomerNo, %2, %3, %4, CustomerEndDate, %5, "
                                                 "CustomerFreePrice, %6, %7, %8) "
                                                 "VALUES (:c, :d, :s, :n, :e, :t, :f, :p, :ok, :no)")
                                      .arg(L(n.itemTable), L(n.itemDate), L(n.itemSummary), L(n.itemNo), L(n.itemTotal),
                                           L(n.itemPayable), L(n.itemOk), L(n.itemOpen)))
        .bind("c", item.customerNo)
        .bind("d", day(item.date))
        .bind("s", item.summary)
        .bind("n", item.number)
        .bind("e", day(item.endDate))
        .bind("t", item.total.toDouble())
        .bind("f", item.discount.toDouble())
        .bind("p", payable.toDouble())
        .bind("ok", item.settled.toDouble())
        .bind("no", open.toDouble())
        .exec();
}

// Removes the open item of a document unless something is settled on it. The order is lock, test,
// delete; an item that does not exist passes the test and the DELETE then finds nothing.
void MoneyPosting::deleteOpenItem(Side side, const QString &number)
{
    const SideNames &n = names(side);
    // Settled amounts are kept to the four places of money: one that came
    // back to 0 through several payments is exactly 0.
    // Locked first: a settlement at another workstation either commits
    // before the test below or waits until the item is gone.
    d->db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(L(n.itemOk), L(n.itemTable), L(n.itemNo)) +
                   d->db.forUpdate(),
               {{QStringLiteral("n"), number.trimmed()}});
    // The condition is in the query, so a valid result means a settled amount other than 0. That
    // includes a negative one, as settled on a return's item.
    const QVariant settled = d->db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n AND %1 <> 0")
                                              .arg(L(n.itemOk), L(n.itemTable), L(n.itemNo)),
                                          {{QStringLiteral("n"), number.trimmed()}});
    if (settled.isValid())
        throw PostingRefused(side == Side::Payable ? QStringLiteral("当前单据已有付款记录，请您删除付款记录后再进行反审！")
                                                   : QStringLiteral("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
    d->db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(L(n.itemTable), L(n.itemNo)),
               {{QStringLiteral("n"), number.trimmed()}});
}

// Moves `amount` from the open to the settled part of one item, found by number and partner
// together. A negative amount settles a return or takes an earlier settlement back. It always runs
// at once, because the test needs the open amount as it is now.
void MoneyPosting::settle(Side side, const QString &customerNo, const QString &number, Money amount)
{
    const SideNames &n = names(side);
    const int i = Impl::idx(side);
    // The item is locked before its open amount is read, so a second
    // workstation settling the same item waits and then sees this one's
    // settlement.
    QSqlQuery &r = d->prepared(d->readItem[i], QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :n AND CustomerNo = :c")
                                                       .arg(L(n.itemPayable), L(n.itemOpen), L(n.itemTable), L(n.itemNo)) +
                                                   d->db.forUpdate())
                       .bind("n", number)
                       .bind("c", customerNo)
                       .exec();
    if (!r.next()) {
        // Finished before leaving, so the kept statement can be executed again.
        d->readItem[i].finish();
        // The item went (its document cancelled at another workstation):
        // nothing may be settled on it.
        if (amount != Money())
            throw PostingRefused(QStringLiteral("编号为【") + number +
                                 QStringLiteral("】的单据已不存在或已被其它用户更改，请您重新读取。"));
        return;
    }
    const QString range = openOutOfRangeText(side, number);
    const Money payable = storedMoney(r.value(0), range);
    // What would be open afterwards. With 30 open of a payable of 100, an amount of 30 leaves 0
    // and passes, while 40 leaves -10 and is refused. With -50 open of a payable of -50, -20
    // leaves -30 and passes, while -60 leaves 10 and is refused.
    const Money open = inMoneyRange(range, [&] { return storedMoney(r.value(1), range) - amount; });
    d->readItem[i].finish();
    // The open amount keeps the sign of the payable: it may fall to 0 but
    // never past it.
    if ((payable >= Money() && open < Money()) || (payable < Money() && open > Money())) {
        // A return's item is negative: there the amount may not fall below what is open.
        const QString limit = payable >= Money() ? QStringLiteral("不可大于") : QStringLiteral("不可小于");
        throw PostingRefused(QStringLiteral("编号为【") + number +
                             (side == Side::Payable ? QStringLiteral("】的单据本次付款金额") + limit + QStringLiteral("未付金额！")
                                                    : QStringLiteral("】的单据本次收款金额") + limit + QStringLiteral("未收金额！")));
    }
    // Settled and open amounts are kept to the four places of money, so an
    // item paid to the cent in several parts is open by exactly 0.
    d->prepared(d->settleStmt[i], QStringLiteral("UPDATE %1 SET %2 = ROUND(%2 + :A1, 4), %3 = ROUND(%3 - :A2, 4) "
                                                 "WHERE %4 = :A3 AND CustomerNo = :A4")
                                      .arg(L(n.itemTable), L(n.itemOk), L(n.itemOpen), L(n.itemNo)))
        .bind("A1", amount.toDouble())
        .bind("A2", amount.toDouble())
        .bind("A3", number)
        .bind("A4", customerNo)
        .exec();
}

// Fills a journal entry from a document. appNo, the document's own number, is the key
// reverseJournal() selects by; otherNo and moveCase together are the key of
// reverseGeneratedJournal(). The amount is copied with its sign, and the direction is left to
// moneyOut() or moneyIn().
JournalEntry journalOf(const MoneyDocument &doc, const QString &moveCase, const QString &otherNo, const QString &note)
{
    JournalEntry j;
    j.date = doc.date;
    j.moveCase = moveCase;
    j.appNo = doc.number;
    j.otherNo = otherNo;
    j.note = note;
    j.accountName = doc.accountName;
    j.paymentType = doc.paymentType;
    j.invoiceType = doc.invoiceType;
    j.invoiceNo = doc.invoiceNo;
    j.amount = doc.amount;
    return j;
}

// Splits one payment of an item into at most two documents: a write-off for what the prepayment
// covers and a cash document for the rest. Paying 100 with 30 written off gives a write-off of 30
// and cash of 70; with 120 available, the write-off takes 100 and no cash document follows.
// Nothing is written here and the documents get their numbers in bookPlanned().
QList<PlannedMoney> planSettlement(const MoneyDocument &doc, const MoneyDocumentLine &line, const QString &range,
                                   Money paid, Money writtenOff, const QString &writtenOffNo,
                                   const SettlementWords &words)
{
    QList<PlannedMoney> planned;
    Money settledBefore;
    if (writtenOff > Money()) {
        // The prepayment or advance covers what it can, without cash.
        PlannedMoney k1;
        k1.doc = doc;
        k1.doc.type = words.writeOffType;
        // No more than is paid, so the rest of a larger prepayment stays available.
        k1.doc.amount = std::min(paid, writtenOff);
        k1.doc.note = words.writeOffNote;
        k1.line = line;
        k1.line.amount = k1.doc.amount;
        k1.writtenOffNo = writtenOffNo;
        settledBefore = k1.doc.amount;
        planned.append(k1);
    }
    const Money cash = inMoneyRange(range, [&] { return paid - settledBefore; });
    // Compared with != because a return is paid with a negative amount: -50 and no write-off give
    // a cash document of -50. When both amounts are 0 the list stays empty.
    if (cash != Money()) {
        PlannedMoney k;
        k.doc = doc;
        k.doc.type = words.cashType;
        k.doc.amount = cash;
        k.line = line;
        // The cash line shows the item as the write-off leaves it: with a payable of 100 and 30
        // written off, 30 is settled before and 70 open before. The write-off's own line keeps the
        // figures the caller passed.
        k.line.settledBefore = settledBefore;
        k.line.openBefore = inMoneyRange(range, [&] { return line.payable - settledBefore; });
        k.line.amount = cash;
        k.journalNote = words.journalNote;
        // Makes bookPlanned() move the account and write the journal row; a write-off leaves it
        // false.
        k.cash = true;
        planned.append(k);
    }
    return planned;
}

// The queue stays with the caller, who must set another or null before it is destroyed.
void MoneyPosting::queueWrites(QueuedWrites *queue) { d->queue = queue; }

// Writes planned documents as one queued batch: write-off tests, numbers, rows, the caller's
// status writes, then the sending. It writes the lines through insertLineOnly() and does not call
// settle(), so moving the open items is left to the caller. On success `planned` holds the final
// numbers.
void MoneyPosting::bookPlanned(Side side, QList<PlannedMoney> &planned, const QString &sourceNo,
                               const NumberSeries &series, const std::function<void(QueuedWrites &)> &status,
                               const std::function<void(QueuedWrites &)> &first)
{
    // The prepayments written off are held and tested before any number:
    // each with all that these documents take of it.
    QHash<QString, Money> writtenOff;
    for (const PlannedMoney &p : planned)
        if (!p.writtenOffNo.isEmpty()) {
            // The running total per prepayment, starting at zero. With 70 left and two documents
            // taking 30 and 50, the second test sees 80 and refuses; 50 alone would pass, since
            // the first write-off has no row yet that left() could count. The reference is used
            // within this turn only, as a later insert may move the hash's values.
            Money &all = writtenOff[p.writtenOffNo];
            all = inMoneyRange(leftOutOfRangeText(p.writtenOffNo), [&] { return all + p.doc.amount; });
            d->checkWriteOff(side, p.writtenOffNo, p.doc.amount, all);
        }
    const int appType = readFirmRules(d->db).appType;
    QueuedWrites rows(d->db);
    // The queue set before is remembered and put back, so a caller already working with one of its
    // own keeps it.
    QueuedWrites *before = d->queue;
    queueWrites(&rows);
    // Runs on an exception too. `rows` is a local, and without this the object would keep a
    // pointer to a destroyed queue. Being declared after `rows`, the guard is destroyed before it.
    const auto restore = qScopeGuard([&] { queueWrites(before); });
    const auto noNumber = [&series] { throw PostingRefused(series.refusal); };
    // Optional, and queued ahead of the numbers and all rows of the documents.
    if (first)
        first(rows);
    // Every document has its number before the first row is queued, because the write-off, master,
    // line and journal rows all carry it. The text set here is not final yet: valueOf() gives the
    // real number after the sending.
    for (PlannedMoney &p : planned)
        p.doc.number = QueueDocumentNumber(rows, series.prefix, series.title, p.doc.date, appType, noNumber);
    for (const PlannedMoney &p : planned) {
        if (!p.writtenOffNo.isEmpty())
            d->insertWriteOff(side, p.doc.number, p.writtenOffNo, p.doc.amount);
        // Worked on as a copy, so the plan itself keeps its linesTotal. Each planned document has
        // exactly one line, so the total of its lines is its amount.
        MoneyDocument doc = p.doc;
        doc.linesTotal = doc.amount;
        insertDocument(side, doc);
        insertLineOnly(side, doc.number, p.line);
        // A write-off moves no money: it has its rows but no balance change and no journal row.
        if (!p.cash)
            continue;
        // The source number and this case text are the pair by which reverseGeneratedJournal() can
        // later find the row from the source document.
        const JournalEntry j = journalOf(
            doc, side == Side::Payable ? QStringLiteral("采购付款") : QStringLiteral("客户收款"), sourceNo, p.journalNote);
        if (side == Side::Payable)
            moneyOut(j);
        else
            moneyIn(j);
    }
    // Called without a test, unlike `first`, so the caller must pass a callable function. Its
    // writes come after all rows of the documents.
    status(rows);
    // The balance moves queued by moneyOut() and moneyIn() are carried out here, so an unknown
    // account or a balance beyond the limit is refused at this point and not in the loop above.
    rows.send();
    // Possible only after the sending; the caller reads the real numbers from `planned`.
    for (PlannedMoney &p : planned)
        p.doc.number = rows.valueOf(p.doc.number);
}

// Writes the master row alone; lines, settlements, write-offs and money are posted by their own
// methods. The amount and the total of the lines are stored as given, without comparing them.
void MoneyPosting::insertDocument(Side side, const MoneyDocument &doc)
{
    // Through the queue when one is given.
    const auto exec = [this](const QString &sql, const db::Params &params) {
        if (d->queue)
            d->queue->exec(sql, params);
        else
            d->db.exec(sql, params);
    };
    // Written out per side because the columns differ in more than the prefix: their order is
    // another one, and the user column is DueWorkUserNo here but AcceptWorkUser there.
    if (side == Side::Payable) {
        exec(QStringLiteral("INSERT INTO DueMasterTable (DueNo, DueDate, DuePerson, DueDept, DueCustomerNo, DueType, "
                                  "DueOtherNo, DuePaymentType, DuePaymentName, DueInvoiceType, DueInvoiceNo, DuePrice, "
                                  "DueTotPrice, DueNote, DueWorkUserNo, DueWorkDate) VALUES (:n, :d, :p, :dp, :c, :t, :o, "
                                  ":pt, :a, :it, :in, :pr, :tp, :nt, :wu, :wd)"),
                   {{"n", doc.number}, {"d", day(doc.date)}, {"p", SqlText(doc.person)}, {"dp", SqlText(doc.dept)}, {"c", SqlText(doc.customerNo)},
                    {"t", SqlText(doc.type)}, {"o", SqlText(doc.otherNo)}, {"pt", SqlText(doc.paymentType)}, {"a", SqlText(doc.accountName)},
                    {"it", SqlText(doc.invoiceType)}, {"in", SqlText(doc.invoiceNo)}, {"pr", doc.amount.toDouble()}, {"tp", doc.linesTotal.toDouble()},
                    {"nt", SqlText(doc.note)}, {"wu", SqlText(doc.workUser)}, {"wd", day(doc.workDate)}});
    } else {
        exec(QStringLiteral("INSERT INTO AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptPerson, "
                                  "AcceptDept, AcceptType, AcceptOtherNo, AcceptPaymentType, AcceptPaymentName, "
                                  "AcceptInvoiceType, AcceptInvoiceNo, AcceptPrice, AcceptTotPrice, AcceptNote, "
                                  "AcceptWorkUser, AcceptWorkDate) VALUES (:n, :d, :c, :p, :dp, :t, :o, :pt, :a, :it, :in, "
                                  ":pr, :tp, :nt, :wu, :wd)"),
                   {{"n", doc.number}, {"d", day(doc.date)}, {"c", SqlText(doc.customerNo)}, {"p", SqlText(doc.person)}, {"dp", SqlText(doc.dept)},
                    {"t", SqlText(doc.type)}, {"o", SqlText(doc.otherNo)}, {"pt", SqlText(doc.paymentType)}, {"a", SqlText(doc.accountName)},
                    {"it", SqlText(doc.invoiceType)}, {"in", SqlText(doc.invoiceNo)}, {"pr", doc.amount.toDouble()}, {"tp", doc.linesTotal.toDouble()},
                    {"nt", SqlText(doc.note)}, {"wu", SqlText(doc.workUser)}, {"wd", day(doc.workDate)}});
    }
}

// Writes a line without moving the open item. The settled and open amounts are the state before
// this document, kept as a record; the line's own amount in a10 is what takeBack() reads to undo
// the settlement.
void MoneyPosting::insertLineOnly(Side side, const QString &docNo, const MoneyDocumentLine &line)
{
    const int i = Impl::idx(side);
    const QString sql = side == Side::Payable
                            ? QStringLiteral("INSERT INTO DueDetailTable (DueNo, AppNo, AppDate, DueSummary, DueAllPrice, "
                                             "DueFreePrice, DuePrice, DueOkPrice, DueNoPrice, DueDetailPrice, DueNote) "
                                             "VALUES (:a1, :a2, :a3, :a4, :a5, :a6, :a7, :a8, :a9, :a10, :a11)")
                            : QStringLiteral("INSERT INTO AcceptDetailTable (AcceptNo, AppNo, AppDate, AcceptSummary, "
                                             "AcceptAllPrice, AcceptFreePrice, AcceptPrice, AcceptOKPrice, AcceptNoPrice, "
                                             "AcceptDetailPrice, AcceptNote) "
                                             "VALUES (:a1, :a2, :a3, :a4, :a5, :a6, :a7, :a8, :a9, :a10, :a11)");
    d->write(d->insertDetail[i], sql,
             {{QStringLiteral("a1"), docNo},
              {QStringLiteral("a2"), line.appNo},
              {QStringLiteral("a3"), day(line.appDate)},
              {QStringLiteral("a4"), SqlText(line.summary)},
              {QStringLiteral("a5"), line.total.toDouble()},
              {QStringLiteral("a6"), line.discount.toDouble()},
              {QStringLiteral("a7"), line.payable.toDouble()},
              {QStringLiteral("a8"), line.settledBefore.toDouble()},
              {QStringLiteral("a9"), line.openBefore.toDouble()},
              {QStringLiteral("a10"), line.amount.toDouble()},
              {QStringLiteral("a11"), SqlText(line.note)}});
}

// The item is settled first, so a line that settle() refuses is not written. Both use the same
// amount, which takeBack() needs to bring the item back to where it was.
void MoneyPosting::insertLine(Side side, const MoneyDocument &doc, const MoneyDocumentLine &line)
{
    settle(side, doc.customerNo, line.appNo, line.amount);
    insertLineOnly(side, doc.number, line);
}

Money MoneyPosting::prepaymentLeft(Side side, const QString &prepaymentNo) { return d->left(side, prepaymentNo); }

// The amount of the prepayment less all write-off rows naming it: 100 with rows of 30 and 25
// leaves 45. It takes no lock itself, so a result that must still hold when writing needs
// checkWriteOff(). Rows waiting in a queue are not counted.
Money MoneyPosting::Impl::left(Side side, const QString &prepaymentNo)
{
    const SideNames &n = names(side);
    const int i = idx(side);
    // The amount and the exact sum of its write-offs, subtracted in money.
    QSqlQuery &q = prepared(leftStmt[i], db::dialect::queryText(QStringLiteral("SELECT m.%1, (SELECT $MSUM(x.CXPrice) FROM %2 x "
                                                                          "WHERE x.YFNo = m.%3) FROM %4 m WHERE m.%3 = :n")
                                                               .arg(L(n.docPrice), L(n.cx), L(n.docNo), L(n.master)),
                                                               db.engine()))
                       .bind("n", prepaymentNo)
                       .exec();
    // Stays zero when no document has this number.
    Money v;
    if (q.next())
        v = inMoneyRange(leftOutOfRangeText(prepaymentNo), [&] { return storedMoney(q.value(0)) - storedMoney(q.value(1)); });
    leftStmt[i].finish();
    return v;
}

// Locks the prepayment, then refuses a negative amount, a prepayment that is gone and one with too
// little left. `all` must include `amount`; the two are equal when a single document draws on the
// prepayment.
void MoneyPosting::Impl::checkWriteOff(Side side, const QString &prepaymentNo, Money amount, Money all)
{
    const SideNames &n = names(side);
    const int i = idx(side);
    const bool exists =
        prepared(lockPrepayment[i], QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :n").arg(L(n.docNo), L(n.master)) +
                                        db.forUpdate())
            .bind("n", prepaymentNo)
            .exec()
            .next();
    lockPrepayment[i].finish();
    if (amount < Money())
        throw PostingRefused(QStringLiteral("本次冲销不可小于零！"));
    // Deleted at another workstation meanwhile: nothing is left to write off.
    if (!exists)
        throw PostingRefused(QStringLiteral("编号为【") + prepaymentNo + QStringLiteral("】的单据已被其它用户删除,您无法进行") +
                             L(n.cxWord) + QStringLiteral("冲销作业！"));
    // Compared with the whole sum. Taking exactly what is left passes: 70 left and 70 wanted
    // brings the prepayment to 0.
    if (left(side, prepaymentNo) < all)
        throw PostingRefused(QStringLiteral("编号为【") + prepaymentNo + QStringLiteral("】的单据已被其它用户冲销,您无法进行") +
                             L(n.cxWord) + QStringLiteral("冲销作业！"));
}

void MoneyPosting::Impl::insertWriteOff(Side side, const QString &consumingNo, const QString &prepaymentNo,
                                        Money amount)
{
    const SideNames &n = names(side);
    const int i = idx(side);
    // FKNo is the consuming document and YFNo the prepayment on both sides; only the table
    // differs.
    write(insertCx[i], QStringLiteral("INSERT INTO %1 (FKNo, YFNo, CXPrice) VALUES (:A1, :A2, :A3)").arg(L(n.cx)),
          {{QStringLiteral("A1"), consumingNo}, {QStringLiteral("A2"), prepaymentNo}, {QStringLiteral("A3"), amount.toDouble()}});
}

// Tests and inserts one write-off. Without a queue the row is there at once, so a second call for
// the same prepayment counts it; while a queue is set it would not, and for that case
// bookPlanned() sums the amounts itself.
void MoneyPosting::writeOff(Side side, const QString &consumingNo, const QString &prepaymentNo, Money amount)
{
    d->checkWriteOff(side, prepaymentNo, amount, amount);
    d->insertWriteOff(side, consumingNo, prepaymentNo, amount);
}

void MoneyPosting::removeDocument(Side side, const QString &docNo)
{
    // The master row goes last, because takeBack() locks it and reads the partner from it. The
    // word passed is put into the refusal text when the document is a consumed prepayment.
    takeBack(side, docNo, QStringLiteral("删除"));
    const SideNames &n = names(side);
    d->db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(L(n.master), L(n.docNo)), {{QStringLiteral("n"), docNo}});
}

// Undoes everything a stored document posted and leaves its master row in place, for
// removeDocument() to delete or updateDocument() to rewrite. It works from the stored rows, not
// from what a caller has on screen. `work` names the action in the refusal.
void MoneyPosting::takeBack(Side side, const QString &docNo, const QString &work)
{
    const SideNames &n = names(side);
    db::Database &db = d->db;
    // Locked first, so that no write-off of it commits after the test below.
    db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :n").arg(L(n.docNo), L(n.master)) + db.forUpdate(),
            {{QStringLiteral("n"), docNo}});
    // One consumer is enough to refuse, and its number is shown. Without this test a prepayment
    // could go while another document's write-off still names it.
    const QVariant consumer = db.scalar(QStringLiteral("SELECT FKNo FROM %1 WHERE YFNo = :n LIMIT 1").arg(L(n.cx)),
                                        {{QStringLiteral("n"), docNo}});
    if (consumer.isValid())
        throw PostingRefused(QStringLiteral("当前") + L(n.prepaymentType) + QStringLiteral("已被单号为【") +
                             consumer.toString() + QStringLiteral("】的") + L(n.docWord) +
                             QStringLiteral("所冲销,您无法进行%1作业！").arg(work));
    QSqlQuery m = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n")
                              .arg(side == Side::Payable ? QStringLiteral("DueCustomerNo") : QStringLiteral("AcceptCustomerNo"),
                                   L(n.master), L(n.docNo)),
                          {{QStringLiteral("n"), docNo}});
    // The partner as stored, since settle() finds an item by number and partner; a change may be
    // about to give the document another one.
    const QString customer = m.next() ? m.value(0).toString() : QString();
    m.finish();
    const QString amountCol = side == Side::Payable ? QStringLiteral("DueDetailPrice") : QStringLiteral("AcceptDetailPrice");
    QSqlQuery lines = db.exec(QStringLiteral("SELECT AppNo, %1 FROM %2 WHERE %3 = :n").arg(amountCol, L(n.detail), L(n.docNo)),
                              {{QStringLiteral("n"), docNo}});
    // All lines are read and the query finished before settle() runs statements of its own on the
    // connection.
    QList<std::pair<QString, Money>> stored;
    while (lines.next())
        stored.append({lines.value(0).toString(), storedMoney(lines.value(1))});
    lines.finish();
    // The negated amount reverses the settlement: a line of 40 on an item with 40 settled and 60
    // open brings it back to 0 and 100. An item that no longer exists makes settle() refuse,
    // unless the line's amount is 0.
    for (const auto &l : stored)
        settle(side, customer, l.first, -l.second);
    // These are the rows in which this document is the consumer. Deleting them is all it takes to
    // give the amounts back, as left() sums the rows that exist.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE FKNo = :n").arg(L(n.cx)), {{QStringLiteral("n"), docNo}});
    reverseJournal(docNo);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(L(n.detail), L(n.docNo)), {{QStringLiteral("n"), docNo}});
}

// Rewrites the master row found by doc.number and moves no posting. For a change, takeBack() comes
// before it and the new lines and money are posted anew. It runs at once, even while a queue is
// set.
void MoneyPosting::updateDocument(Side side, const MoneyDocument &doc)
{
    const bool pay = side == Side::Payable;
    const QString p = pay ? QStringLiteral("Due") : QStringLiteral("Accept");
    // Apart from the prefix the sides differ here in the user column alone, which is therefore
    // passed separately as %2.
    const QString sql = QStringLiteral("UPDATE %1MasterTable SET %1Date = :d, %1Person = :p, %1Dept = :dp, %1CustomerNo = :c, "
                                       "%1Type = :t, %1OtherNo = :o, %1PaymentType = :pt, %1PaymentName = :a, "
                                       "%1InvoiceType = :it, %1InvoiceNo = :in, %1Price = :pr, %1TotPrice = :tp, "
                                       "%1Note = :nt, %2 = :wu, %1WorkDate = :wd WHERE %1No = :n")
                            .arg(p, pay ? QStringLiteral("DueWorkUserNo") : QStringLiteral("AcceptWorkUser"));
    d->db.exec(sql, {{"n", doc.number}, {"d", day(doc.date)}, {"p", SqlText(doc.person)}, {"dp", SqlText(doc.dept)},
                     {"c", SqlText(doc.customerNo)}, {"t", SqlText(doc.type)}, {"o", SqlText(doc.otherNo)},
                     {"pt", SqlText(doc.paymentType)}, {"a", SqlText(doc.accountName)}, {"it", SqlText(doc.invoiceType)},
                     {"in", SqlText(doc.invoiceNo)}, {"pr", doc.amount.toDouble()}, {"tp", doc.linesTotal.toDouble()}, {"nt", SqlText(doc.note)},
                     {"wu", SqlText(doc.workUser)}, {"wd", day(doc.workDate)}});
}

// The entry keeps its amount and the balance gets the negated one: 100 lowers the account by 100,
// while -20, a refund on a return, raises it by 20.
void MoneyPosting::moneyOut(const JournalEntry &entry) { d->moveMoney(QStringLiteral("减"), entry, -entry.amount); }

void MoneyPosting::moneyIn(const JournalEntry &entry) { d->moveMoney(QStringLiteral("增"), entry, entry.amount); }

QString balanceOutOfRangeText(const QString &account)
{
    return QStringLiteral("账户【") + account + QStringLiteral("】的余额超出金额范围");
}

QString belowZeroText(const QString &caption) { return caption + QStringLiteral("不可小于零，请您重新录入。"); }

QString beyondLimitText(const QString &caption)
{
    // arg() applies to the literal alone and not to the joined text, so a percent sign in the
    // caption is left as it is.
    return caption + QStringLiteral("超出可记录的范围（-%1至%1），请您重新录入。").arg(Money::limitText());
}

// Zero passes. The two refusals have their own texts, so the user can tell a negative amount from
// one that is too large.
void refuseBelowZero(Money amount, const QString &caption)
{
    if (amount < Money())
        throw PostingRefused(belowZeroText(caption));
    if (!amount.withinLimit())
        throw PostingRefused(beyondLimitText(caption));
}

QString openOutOfRangeText(Side side, const QString &number)
{
    return QStringLiteral("编号为【") + number +
           (side == Side::Payable ? QStringLiteral("】的单据的未付金额超出金额范围") : QStringLiteral("】的单据的未收金额超出金额范围"));
}

// Takes back the rows a document booked under its own number, whatever their case.
void MoneyPosting::reverseJournal(const QString &appNo)
{
    d->reverseRows(QStringLiteral("MoneyMoveAppNo = :n"), {{QStringLiteral("n"), appNo.trimmed()}});
}

// Takes back rows booked for a source document under other documents' numbers, as bookPlanned()
// writes them. The case is part of the condition so that rows of another kind with the same
// related number stay.
void MoneyPosting::reverseGeneratedJournal(const QString &otherNo, const QString &moveCase)
{
    d->reverseRows(QStringLiteral("MoneyMoveOtherNo = :n AND MoneyMoveCase = :c"),
                   {{QStringLiteral("n"), otherNo.trimmed()}, {QStringLiteral("c"), moveCase}});
}

}  // namespace kelvo::posting
