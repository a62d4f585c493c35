/*
 * Saves and deletes employee advances and the repayments that settle them, keeping the document
 * rows, the account journal and the repaid amount held on each advance in step within one
 * transaction. Changing a repayment first claims its row version, then takes the stored version
 * back completely and books the new one much like a fresh document; deleting runs the same
 * take-back and then drops the master row. Both kinds of document meet in the repaid amount:
 * repayments move it, and it limits how an advance may be changed or deleted. Refusals are thrown
 * inside the transaction, so the steps before them do not stand.
 */
#include "core/advancedocs.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/moneydocs.h"
#include "core/masterrows.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"

#include <QSqlQuery>
#include <algorithm>

namespace kelvo {

namespace {

constexpr int kRepaidColumn = 7;  // 本次还款 in the advances grid


QString nameOf(db::Database &db, const QString &userNo)
{
    return db.scalar(QStringLiteral("SELECT UserName FROM UserTable WHERE UserNo = :u"), {{QStringLiteral("u"), userNo}})
        .toString();
}

// Moves the repaid part of an advance by delta, only while it stays within
// 0 .. JZPrice; false when the advance is gone or the bound would be crossed.
bool moveRepaid(db::Database &db, const QString &advanceNo, Money delta)
{
    // Compared at the four places of money, as the sum is kept.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE JZTable SET JZOkPrice = ROUND(JZOkPrice + :d, 4) WHERE JZNo = :n "
                                         "AND ROUND(JZOkPrice + :d2, 4) >= 0 AND ROUND(JZOkPrice + :d3, 4) <= JZPrice"),
                          {{QStringLiteral("d"), delta.toDouble()},
                           {QStringLiteral("n"), advanceNo},
                           {QStringLiteral("d2"), delta.toDouble()},
                           {QStringLiteral("d3"), delta.toDouble()}});
    // The bounds stand in the WHERE clause, so test and move are one statement. With a price of
    // 100 and 80 repaid, a delta of 30 would give 110, matches no row and returns false; a delta
    // of -80 gives 0 and passes.
    return q.numRowsAffected() == 1;
}

}  // namespace

QString repaymentCash() { return QStringLiteral("现金"); }
QString repaymentClaim() { return QStringLiteral("报销"); }

QString advanceRepaidText() { return QStringLiteral("该借支单已有还款记录，无法删除。"); }
QString advanceBelowRepaidText() { return QStringLiteral("借支金额不可小于还款金额。"); }
QString negativeRepaymentText() { return QStringLiteral("本次还款不可小于零。"); }
QString repaymentAboveOpenText() { return QStringLiteral("还款金额不可大于未还金额。"); }
QString advanceGoneText() { return QStringLiteral("还款单可能已被其它用户删除，无法进行还款单保存作业！"); }
QString claimDiffersText() { return QStringLiteral("报销金额同还款金额不符。"); }
QString advanceChangedText() { return QStringLiteral("还款单可能已被其它用户更改，无法进行还款单保存作业！"); }
QString repaymentNotAbove0Text() { return QStringLiteral("还款金额不可小于或等于零。"); }
QString advanceNotAbove0Text() { return QStringLiteral("借支金额不可小于或等于零。"); }
QString advanceAmountRangeText() { return QStringLiteral("借支金额不是有效的金额或超出可记录的范围，请您重新录入。"); }

// ---------------------------------------------------------------- advances

QString saveAdvance(db::Database &db, const Advance &a, const QString &seen, const MoneySaveOptions &options)
{
    // An empty number decides twice: here it picks the right that is checked, Add or Edit, and
    // below it picks insert or update. Both trim first, so a number of blanks is a new advance in
    // both places.
    return writeOwnCheckedResult(db, options.userNo, QStringLiteral("FrmJZ"), a.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const QString original = a.number.trimmed();
        const bool isNew = original.isEmpty();
        const QString personName = nameOf(db, a.person);
        QString number;
        posting::runDocumentTransaction(db, [&] {
            // The amount the advance shows is the amount its account moves by.
            const std::optional<Money> amount = keptAmount(a.amount, readFirmRules(db).priceDecimals);
            if (!amount)
                throw posting::PostingRefused(advanceAmountRangeText());
            // Tested on the kept amount, not the typed one: at two decimals a typed 0.004 is kept
            // as 0.00 and refused here.
            if (!(*amount > Money()))
                throw posting::PostingRefused(advanceNotAbove0Text());
            posting::MoneyPosting money(db);
            number = original;
            // The employee and the account are checked before a number is drawn or money is
            // booked, so a refusal here costs neither.
            masters::MasterRefs().add(masters::Master::Employee, a.person).add(masters::Master::Account, a.accountName).require(db);
            if (isNew) {
                number = NextDocumentNumber(db, QStringLiteral("JZ"), QStringLiteral("员工借支单"), a.date);
                // The number is the row's key and the link to its journal rows, so nothing may be
                // stored under an empty one.
                if (number.isEmpty())
                    throw posting::PostingRefused(QStringLiteral("无法获得有效的员工借支单单号"));
            } else {
                if (!claimRowVersion(db, QStringLiteral("JZTable"), QStringLiteral("JZNo"), number, seen))
                    throw RowVersionConflict(kChanged);
                // The row is ours now: what is repaid of it cannot move meanwhile.
                const Money repaid = posting::storedMoney(db.scalar(QStringLiteral("SELECT JZOkPrice FROM JZTable WHERE JZNo = :n"),
                                                                    {{QStringLiteral("n"), number}}));
                // Equality passes: with 60 repaid the amount may come down to 60, which leaves the
                // advance fully repaid, but not to 59.99.
                if (*amount < repaid)
                    throw posting::PostingRefused(advanceBelowRepaidText());
                // The old booking goes before the new one is made, or the account would carry
                // both. Changing 100 to 120 takes the 100 back and books 120, so the account ends
                // 20 lower than before.
                money.reverseJournal(number);
            }
            posting::JournalEntry j;
            j.date = a.date;
            j.moveCase = QStringLiteral("员工借支");
            // This is the key by which reverseJournal finds the booking again on a later change or
            // delete.
            j.appNo = number;
            j.otherNo = SqlText(a.otherNo);
            j.note = QStringLiteral("员工【") + personName + QStringLiteral("】借支，用途【") + a.purpose + QStringLiteral("】");
            j.accountName = a.accountName;
            j.amount = *amount;
            money.moneyOut(j);

            // The columns shared by insert and update. JZOkPrice is left out on purpose of the
            // update: a change of the advance must keep what repayments have put there.
            ColumnValues row{
                {QStringLiteral("JZDate"), SqlDate(a.date)},
                {QStringLiteral("JZPerson"), SqlText(a.person)},
                {QStringLiteral("JZDept"), SqlText(a.dept)},
                {QStringLiteral("JZAccountName"), SqlText(a.accountName)},
                {QStringLiteral("JZOtherNo"), SqlText(a.otherNo)},
                {QStringLiteral("JZPrice"), amount->toDouble()},
                {QStringLiteral("JZYT"), SqlText(a.purpose)},
                {QStringLiteral("JZDueDate"), SqlDate(a.dueDate)},
                {QStringLiteral("JZNote"), SqlText(a.note)},
                {QStringLiteral("JZWorkPerson"), SqlText(options.userNo)},
                {QStringLiteral("JZWorkDate"), SqlDate(options.today)},
            };
            if (isNew) {
                row.prepend({QStringLiteral("JZNo"), number});
                // It has to start as a number: with NULL, the sum in moveRepaid would be NULL, its
                // bounds would not hold and no repayment could be booked.
                row.append({QStringLiteral("JZOkPrice"), 0.0});
                insertRow(db, QStringLiteral("JZTable"), row);
            } else {
                updateRow(db, QStringLiteral("JZTable"), row, QStringLiteral("JZNo"), number);
            }
        });
        return number;
    });
}

void deleteAdvance(db::Database &db, const QString &number, const QString &seen)
{
    writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmJZ"), Command::Delete, [&] {
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            if (!claimRowVersion(db, QStringLiteral("JZTable"), QStringLiteral("JZNo"), no, seen))
                throw RowVersionConflict(kChanged);
            const Money repaid = posting::storedMoney(
                db.scalar(QStringLiteral("SELECT JZOkPrice FROM JZTable WHERE JZNo = :n"), {{QStringLiteral("n"), no}}));
            // The repaid amount alone is not enough. A repayment line of 0 leaves it at 0 yet
            // still names this advance, and deleting the advance would leave that line pointing at
            // nothing.
            const int named =
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM HKDetailTable1 WHERE JKNo = :n"), {{QStringLiteral("n"), no}})
                    .toInt();
            if (repaid != Money() || named > 0)
                throw posting::PostingRefused(advanceRepaidText());
            posting::MoneyPosting(db).reverseJournal(no);
            db.exec(QStringLiteral("DELETE FROM JZTable WHERE JZNo = :n"), {{QStringLiteral("n"), no}});
        });
    });
}

// ---------------------------------------------------------------- repayments

namespace {

// Takes a stored repayment back: its money, the repaid amounts of its
// advances, its lines. The master row stays.
void takeBackRepayment(db::Database &db, posting::MoneyPosting &money, const QString &no)
{
    // Runs for both modes, although a repayment by claim has booked no money under its number.
    money.reverseJournal(no);
    QSqlQuery q = db.exec(QStringLiteral("SELECT JKNo, HKDetailPrice FROM HKDetailTable1 WHERE HKNo = :n ORDER BY Itm"),
                          {{QStringLiteral("n"), no}});
    // The lines are read to the end and the query finished before the first update, so no result
    // set is open on the connection while moveRepaid writes.
    QList<std::pair<QString, Money>> stored;
    while (q.next())
        stored.append({q.value(0).toString().trimmed(), posting::storedMoney(q.value(1))});
    q.finish();
    for (const auto &[advance, amount] : stored) {
        // A line of 0 moved nothing when it was saved, so there is nothing to lower and the
        // advance's row version stays as it is.
        if (amount == Money())
            continue;
        // Fails when the advance is gone or holds less than this repayment put there: taking back
        // 30 where only 20 is repaid would give -10. The throw stops the whole change or delete.
        if (!moveRepaid(db, advance, -amount))
            throw AdvanceChanged(advanceChangedText());
    }
    // Both line tables are emptied whatever the mode, since a change may turn a claim into a cash
    // repayment and the old expense lines must not outlive it.
    db.exec(QStringLiteral("DELETE FROM HKDetailTable1 WHERE HKNo = :n"), {{QStringLiteral("n"), no}});
    db.exec(QStringLiteral("DELETE FROM HKDetailTable2 WHERE HKNo = :n"), {{QStringLiteral("n"), no}});
}

}  // namespace

// Works in stages whose order matters: the typed lines are checked against what the screen showed,
// the amounts are brought to the firm's decimals and summed, a stored version is taken back, and
// only then are the new lines, the money and the repaid amounts booked, with the master row last.
// The caller's lists are not altered; the kept amounts live in copies.
QString saveRepayment(db::Database &db, const Repayment &r, const QList<RepaymentLine> &typedLines,
                      const QList<RepaymentExpense> &typedExpenses, const QString &seen, const MoneySaveOptions &options)
{
    return writeOwnCheckedResult(db, options.userNo, QStringLiteral("FrmHK"), r.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const QString original = r.number.trimmed();
        const bool isNew = original.isEmpty();
        // Any other text is handled as an expense claim, so a new mode would need its own branch
        // here and at each later test of this flag.
        const bool cash = r.state == repaymentCash();
        for (int i = 0; i < typedLines.size(); ++i) {
            // Checked line by line because the total would hide it: -20 and 50 add up to a valid
            // 30. Positions reported to the user count from 1.
            if (typedLines[i].amount < Money())
                throw LineRefused(negativeRepaymentText(), i + 1, kRepaidColumn);
            // Only compares with the amount the screen showed; whether that amount still holds is
            // tested later, on the locked advance.
            if (typedLines[i].amount > typedLines[i].openShown)
                throw LineRefused(repaymentAboveOpenText(), i + 1, kRepaidColumn);
        }
        const QString personName = nameOf(db, r.person);

        QString number;
        Money amount;
        posting::runDocumentTransaction(db, [&] {
            // Amounts at the decimals the company options hold now: every
            // line kept as the document shows it, the total their exact sum.
            const int dec = amountPlaces(readFirmRules(db).priceDecimals);
            // The copy and the zero total are set inside the transaction body, so a repeated run
            // would start from the typed values and not add to an earlier sum.
            QList<RepaymentLine> lines = typedLines;
            amount = Money();
            for (int i = 0; i < lines.size(); ++i) {
                const std::optional<Money> kept = keptAmount(lines[i].amount, dec);
                if (!kept)
                    throw LineRefused(unrecordableNumberText(i + 1, QStringLiteral("本次还款")), i + 1, kRepaidColumn);
                lines[i].amount = *kept;
                // Each line may be recordable while the sum is not. The refusal names the line at
                // which the total left the range.
                try {
                    // Adds the kept amount, not the typed one. Three lines of 0.333 at two
                    // decimals are kept as 0.33 each and give 0.99, where rounding the typed sum
                    // would give 1.00 and disagree with the lines shown.
                    amount += *kept;
                } catch (const MoneyOutOfRange &) {
                    throw LineRefused(linesTotalOutOfRangeText(), i + 1, kRepaidColumn);
                }
            }
            // Something is repaid, and every expense claimed is one.
            if (amount <= Money())
                throw posting::PostingRefused(repaymentNotAbove0Text());
            QList<RepaymentExpense> expenses = typedExpenses;
            // For cash the expense list is neither checked nor stored.
            if (!cash) {
                for (const RepaymentExpense &e : expenses)
                    if (e.amount <= Money())
                        throw posting::PostingRefused(QStringLiteral("金额不可小于或等于零，请重新录入！"));
                // Turns false for an expense that cannot be recorded and for a sum out of range;
                // both end in the same refusal as a sum that differs.
                bool equal = true;
                Money claimed;
                try {
                    for (RepaymentExpense &e : expenses) {
                        const std::optional<Money> kept = keptAmount(e.amount, dec);
                        if (!kept) {
                            equal = false;
                            break;
                        }
                        e.amount = *kept;
                        claimed += *kept;
                    }
                } catch (const MoneyOutOfRange &) {
                    equal = false;
                }
                // The match is exact: 60.00 and 39.99 do not cover 100.00. A claim without expense
                // lines fails here too, because claimed stays 0 while amount is above 0 by now.
                if (!equal || claimed != amount)
                    throw posting::PostingRefused(claimDiffersText());
            }
            posting::MoneyPosting money(db);
            number = original;
            masters::MasterRefs().add(masters::Master::Employee, r.person).add(masters::Master::Account, r.accountName).require(db);
            if (isNew) {
                number = NextDocumentNumber(db, QStringLiteral("HK"), QStringLiteral("员工还款单"), r.date);
                if (number.isEmpty())
                    throw posting::PostingRefused(QStringLiteral("无法获得有效的员工还款单"));
            } else {
                // The claim comes before the take-back, so a stale form is refused before any
                // repaid amount is lowered.
                if (!claimRowVersion(db, QStringLiteral("HKMasterTable"), QStringLiteral("HKNo"), number, seen))
                    throw RowVersionConflict(kChanged);
                // Must run before the open amounts are compared below, because the screen shows
                // them as they were before this repayment. For an advance of 100 of which this
                // document had settled 30, the take-back lowers the repaid amount from 30 to 0,
                // and the open 100 then matches the 100 shown.
                takeBackRepayment(db, money, number);
            }
            // Lines of 0 are stored as well, so the document keeps every advance it listed, and
            // deleteAdvance finds them.
            for (int i = 0; i < lines.size(); ++i)
                db.exec(QStringLiteral("INSERT INTO HKDetailTable1 (HKNo, Itm, JKNo, HKDetailPrice) VALUES (:a1, :a2, :a3, :a4)"),
                        {{QStringLiteral("a1"), number},
                         {QStringLiteral("a2"), i + 1},
                         {QStringLiteral("a3"), lines[i].advanceNo.trimmed()},
                         {QStringLiteral("a4"), lines[i].amount.toDouble()}});
            if (cash) {
                // Books the sum of the kept lines as a single entry, however many advances it
                // settles; the document number lets takeBackRepayment reverse it.
                posting::JournalEntry j;
                j.date = r.date;
                j.moveCase = QStringLiteral("现金还款");
                j.appNo = number;
                j.otherNo = SqlText(r.otherNo);
                j.note = QStringLiteral("员工【") + r.person + QLatin1Char(' ') + personName + QStringLiteral("】现金还款，摘要【") +
                         r.summary + QStringLiteral("】");
                j.accountName = r.accountName;
                j.amount = amount;
                money.moneyIn(j);
            } else {
                // Writes the kept amounts, whose sum was matched with the repayment above, and
                // numbers the lines from 1.
                for (int i = 0; i < expenses.size(); ++i) {
                    const RepaymentExpense &e = expenses[i];
                    db.exec(QStringLiteral("INSERT INTO HKDetailTable2 (HKNo, Itm, MoneyType, HKDetailPrice1, HKInvoiceType, "
                                           "HKInvoiceNo, HKDetailNote) VALUES (:c1, :c2, :c3, :c4, :c41, :c42, :c5)"),
                            {{QStringLiteral("c1"), number},
                             {QStringLiteral("c2"), i + 1},
                             {QStringLiteral("c3"), SqlText(e.moneyType)},
                             {QStringLiteral("c4"), e.amount.toDouble()},
                             {QStringLiteral("c41"), SqlText(e.invoiceType)},
                             {QStringLiteral("c42"), SqlText(e.invoiceNo)},
                             {QStringLiteral("c5"), SqlText(e.note)}});
                }
            }
            // Each advance as it stands now, locked: the open amount the screen
            // showed must still be the open amount.
            for (const RepaymentLine &l : lines) {
                const QString advance = l.advanceNo.trimmed();
                QSqlQuery q = db.exec(QStringLiteral("SELECT JZPrice, JZOkPrice FROM JZTable WHERE JZNo = :n") + db.forUpdate(),
                                      {{QStringLiteral("n"), advance}});
                if (!q.next())
                    throw AdvanceChanged(advanceGoneText());
                const Money price = posting::storedMoney(q.value(0));
                const Money repaid = posting::storedMoney(q.value(1));
                // Finished before moveRepaid updates the same row over this connection.
                q.finish();
                const bool same = posting::inMoneyRange(advanceChangedText(), [&] {
                    // Both sides are rounded because the stored amounts may hold more places than
                    // the screen shows: at two decimals an open 33.3333 equals a shown 33.33.
                    return (price - repaid).rounded(dec) == l.openShown.rounded(dec);
                });
                // This also refuses an advance named twice. With 100 open and two lines of 40,
                // both showing 100, the first line leaves 60 open and the second no longer
                // matches.
                if (!same)
                    throw AdvanceChanged(advanceChangedText());
                // A line of 0 is compared but moves nothing. The bounds can still refuse after a
                // match: an open 33.326 equals a shown 33.33 at two decimals, yet repaying 33.33
                // would pass the price.
                if (l.amount != Money() && !moveRepaid(db, advance, l.amount))
                    throw AdvanceChanged(advanceChangedText());
            }

            // HKPrice takes the sum of the kept lines, so the master row agrees with its lines and
            // with the journal.
            ColumnValues row{
                {QStringLiteral("HKDate"), SqlDate(r.date)},
                {QStringLiteral("HKPerson"), SqlText(r.person)},
                {QStringLiteral("HKDept"), SqlText(r.dept)},
                {QStringLiteral("HKState"), SqlText(r.state)},
                {QStringLiteral("HKAccountName"), SqlText(r.accountName)},
                {QStringLiteral("HKPrice"), amount.toDouble()},
                {QStringLiteral("HKOtherNo"), SqlText(r.otherNo)},
                {QStringLiteral("HKSummary"), SqlText(r.summary)},
                {QStringLiteral("HKMasterNote"), SqlText(r.note)},
            };
            if (isNew) {
                row.prepend({QStringLiteral("HKNo"), number});
                row.append({QStringLiteral("HKWorkPerson"), SqlText(options.userNo)});
                row.append({QStringLiteral("HKWorkDate"), SqlDate(options.today)});
                insertRow(db, QStringLiteral("HKMasterTable"), row);
            } else {
                // The entering user stays; the date is that of this save.
                row.append({QStringLiteral("HKWorkDate"), SqlDate(options.today)});
                updateRow(db, QStringLiteral("HKMasterTable"), row, QStringLiteral("HKNo"), number);
            }
        });
        return number;
    });
}

void deleteRepayment(db::Database &db, const QString &number, const QString &seen)
{
    writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmHK"), Command::Delete, [&] {
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            // Also guards against a second delete of the same document, which must not lower the
            // repaid amounts twice.
            if (!claimRowVersion(db, QStringLiteral("HKMasterTable"), QStringLiteral("HKNo"), no, seen))
                throw RowVersionConflict(kChanged);
            posting::MoneyPosting money(db);
            // Needs the stored lines to know which advances to lower and by how much, and removes
            // them itself; the master row goes last.
            takeBackRepayment(db, money, no);
            db.exec(QStringLiteral("DELETE FROM HKMasterTable WHERE HKNo = :n"), {{QStringLiteral("n"), no}});
        });
    });
}

}  // namespace kelvo
