/*
 * Saves and deletes the documents that move money on an account: cash documents with typed lines,
 * and transfers between two accounts. There is no audit step, as saving posts to the journal at
 * once through MoneyPosting. An edit therefore claims the row, reverses the journal of the earlier
 * save and posts afresh, and a delete claims, reverses and then removes the rows. Amounts are
 * first brought to the firm's decimals, so that lines, total and journal agree. All of it runs in
 * a document transaction inside a checked write.
 */
#include "core/cashdocs.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "core/moneydocs.h"
#include "base/money.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"

#include <stdexcept>

namespace kelvo {

namespace {

// Cell columns reported with LineRefused, next to a line number counted from 1, so that the caller
// can point at the cell to correct.
constexpr int kTypeColumn = 1;
constexpr int kCashAmountColumn = 2;

// The description of a cash document with lines of types; another kind
// is a fault of the caller.
const DocumentDescription &cashDocumentKind(const DocumentDescription &kind)
{
    if (!isCashDocumentKind(kind))
        throw std::logic_error("not a cash document with lines: " + kind.formName.toStdString());
    return kind;
}

// An invalid date becomes a null text instead of going through SqlDate.
QString cashDay(const QDate &d) { return d.isValid() ? SqlDate(d) : QString(); }

// The decimals the firm keeps amounts at, read inside the transaction.
int amountDecimals(db::Database &db) { return readFirmRules(db).priceDecimals; }

// The lines as the document keeps them (core/lineamounts.h) and their
// exact total: a line kept at 0 or below, or one beyond the bound of
// amounts, or a total beyond it, is refused on its amount cell.
Money keptCashLines(QList<CashLine> &lines, int decimals)
{
    Money total;
    for (int i = 0; i < lines.size(); ++i) {
        // No value means that the amount cannot be recorded. A value may still have shrunk to
        // nothing: 0.004 kept at 2 decimals is 0.00, which the next test refuses although the
        // typed amount was above zero.
        const std::optional<Money> kept = keptAmount(lines[i].amount, decimals);
        if (!kept)
            throw LineRefused(unrecordableNumberText(i + 1, QStringLiteral("金额")), i + 1, kCashAmountColumn);
        if (!(*kept > Money()))
            throw LineRefused(cashAmountText(), i + 1, kCashAmountColumn);
        lines[i].amount = *kept;
        // Two guards on the running total: the addition itself may throw, and a sum that could be
        // formed may still lie beyond the limit. Either way the line that tipped the total over is
        // the one reported.
        try {
            total += *kept;
        } catch (const MoneyOutOfRange &) {
            throw LineRefused(linesTotalOutOfRangeText(), i + 1, kCashAmountColumn);
        }
        if (!total.withinLimit())
            throw LineRefused(linesTotalOutOfRangeText(), i + 1, kCashAmountColumn);
    }
    return total;
}

// Turns a failed claim into the conflict the screens show. No status column is passed, since these
// documents have no audit state to respect, only the version the caller saw.
void claim(db::Database &db, const QString &table, const QString &key, const QString &no, const QString &seen)
{
    if (!claimRowVersion(db, table, key, no, seen))
        throw RowVersionConflict(cashChangedText());
}

}  // namespace

// A kind needs both a direction of money and a table of lines. With a zero sign ruled out here,
// saveCashDocument can read any sign that is not negative as money coming in.
bool isCashDocumentKind(const DocumentDescription &kind) { return kind.moneySign != 0 && !kind.detailTable.isEmpty(); }

QString cashNoNumberText(const DocumentDescription &kind) { return kind.noNumberRefusal; }
QString cashNoTypeText(const DocumentDescription &kind) { return kind.noLineTypeText; }
QString cashAmountText() { return QStringLiteral("金额不可小于或等于零，请重新录入！"); }
QString accountMoveNoNumberText() { return QStringLiteral("无法获得有效的帐户调拨单号"); }
QString cashChangedText() { return kChanged; }

// The work date is the login's business date, which need not be the date of the document being
// saved.
CashSaveOptions CashSaveOptions::fromLogin(const LoginState &l)
{
    CashSaveOptions o;
    o.userNo = l.CurrentUserNo;
    o.workDate = l.BusinessDate;
    return o;
}

// doc is taken by value because the save fills in its number; the caller learns the number from
// the result alone. A blank number makes a new document and needs the right to add, any other the
// right to edit.
QString saveCashDocument(db::Database &db, const DocumentDescription &kind, CashDocument doc,
                         const QList<CashLine> &typed, const QString &seen, const CashSaveOptions &options)
{
    const DocumentDescription &w = cashDocumentKind(kind);
    return writeOwnCheckedResult(db, options.userNo, w.formName, doc.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        auto col = [&w](ColumnRole role) { return w.columns.column(role); };
        if (typed.isEmpty())
            throw LineRefused(w.noLineTypeText, 1, kTypeColumn);
        // A first pass over the lines as typed, which refuses missing types and amounts not above
        // zero before a transaction is opened. The amounts are tested again in keptCashLines, once
        // the decimals are known.
        for (int i = 0; i < typed.size(); ++i) {
            if (typed[i].type.trimmed().isEmpty())
                throw LineRefused(w.noLineTypeText, i + 1, kTypeColumn);
            if (!(typed[i].amount > Money()))
                throw LineRefused(cashAmountText(), i + 1, kCashAmountColumn);
        }
        const bool isNew = doc.number.trimmed().isEmpty();
        const QString original = doc.number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            // Lines, total and the balance moved are the amounts the document shows.
            QList<CashLine> lines = typed;
            const Money total = keptCashLines(lines, amountDecimals(db));
            posting::MoneyPosting money(db);
            // Starts from the number as typed, so that if this body is run again, a number drawn
            // by the earlier run is not taken along.
            doc.number = original;
            masters::MasterRefs().add(masters::Master::Partner, doc.customerNo)
                .add(masters::Master::Employee, doc.person)
                .add(masters::Master::Account, doc.accountName)
                .require(db);
            if (isNew) {
                // Drawn after the lines and master references have passed, so a document refused
                // for those uses up no number.
                doc.number = NextDocumentNumber(db, w.prefix, w.numberTitle, doc.date);
                if (doc.number.isEmpty())
                    throw posting::PostingRefused(w.noNumberRefusal);
            } else {
                claim(db, w.masterTable, w.keyColumn, doc.number, seen);
                // Takes back what the earlier save posted; without it the account would carry
                // both. A receipt of 100 changed to 80 is reversed by 100 and then posted with 80.
                money.reverseJournal(doc.number);
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.detailTable, w.keyColumn), {{QStringLiteral("n"), doc.number}});
            }
            // Lines are numbered anew from 1 in the order given, so removing a line in the middle
            // leaves no gap in Itm.
            for (int i = 0; i < lines.size(); ++i) {
                const CashLine &l = lines[i];
                insertRow(db, w.detailTable,
                          {{w.keyColumn, doc.number},
                           {QStringLiteral("Itm"), i + 1},
                           {col(ColumnRole::LineType), SqlText(l.type)},
                           {col(ColumnRole::LineAmount), l.amount.toDouble()},
                           {col(ColumnRole::LineInvoiceType), SqlText(l.invoiceType)},
                           {col(ColumnRole::LineInvoiceNo), SqlText(l.invoiceNo)},
                           {col(ColumnRole::LineNote), SqlText(l.note)}});
            }
            posting::JournalEntry j;
            j.date = doc.date;
            j.moveCase = w.journalCase;
            j.appNo = doc.number;
            j.otherNo = SqlText(doc.otherNo);
            // The note names the person (number and name) where the kind's says so.
            QString head = w.journalNote;
            // arg() is called only when the text has a place for it, since Qt warns about a
            // missing marker. For a person not in UserTable the name stays empty and the number
            // stands alone.
            if (head.contains(QStringLiteral("%1"))) {
                const QString name = db.scalar(QStringLiteral("SELECT UserName FROM UserTable WHERE UserNo = :u"),
                                               {{QStringLiteral("u"), doc.person}})
                                         .toString();
                head = head.arg(doc.person + QLatin1Char(' ') + name);
            }
            // The summary is joined on after arg() has run, so a "%1" typed into it stays as it
            // is.
            j.note = head + QStringLiteral("，摘要【") + doc.summary + QStringLiteral("】");
            j.accountName = doc.accountName;
            j.paymentType = SqlText(doc.paymentType);
            j.amount = total;
            // The amount is positive in both directions; the kind's sign only chooses which way it
            // is posted.
            if (w.moneySign < 0)
                money.moneyOut(j);
            else
                money.moneyIn(j);
            // Takes the same total that went to the journal, so the document and the account
            // movement show one figure.
            const ColumnValues master{
                {w.dateColumn, cashDay(doc.date)},
                {w.personColumn, SqlText(doc.person)},
                {col(ColumnRole::PartnerNo), SqlText(doc.customerNo)},
                {col(ColumnRole::OtherNo), SqlText(doc.otherNo)},
                {col(ColumnRole::PaymentType), SqlText(doc.paymentType)},
                {col(ColumnRole::Account), SqlText(doc.accountName)},
                {col(ColumnRole::Summary), SqlText(doc.summary)},
                {w.totalColumn, total.toDouble()},
                {col(ColumnRole::Department), SqlText(doc.dept)},
                {col(ColumnRole::Note), SqlText(doc.note)},
                {col(ColumnRole::WorkPerson), SqlText(options.userNo)},
                {col(ColumnRole::WorkDate), cashDay(options.workDate)},
            };
            // A new row needs its key in front of the shared columns, while an update names the
            // key only to find the row.
            if (isNew) {
                ColumnValues row{{w.keyColumn, doc.number}};
                row += master;
                insertRow(db, w.masterTable, row);
            } else {
                updateRow(db, w.masterTable, master, w.keyColumn, doc.number);
            }
        });
        return doc.number;
    });
}

void deleteCashDocument(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen)
{
    const DocumentDescription &w = cashDocumentKind(kind);
    writeOwnChecked(db, db.actingUser(), w.formName, Command::Delete, [&] {
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            // Claimed first, so that a document changed meanwhile is refused before its journal is
            // reversed. The lines go before the master row they belong to.
            claim(db, w.masterTable, w.keyColumn, no, seen);
            posting::MoneyPosting(db).reverseJournal(no);
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.detailTable, w.keyColumn), {{QStringLiteral("n"), no}});
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.masterTable, w.keyColumn), {{QStringLiteral("n"), no}});
        });
    });
}

// A transfer has no lines, so its refusals are plain messages without a cell. As with cash
// documents, move is a copy and the final number comes back as the result.
QString saveAccountMove(db::Database &db, AccountMove move, const QString &seen, const CashSaveOptions &options)
{
    return writeOwnCheckedResult(db, options.userNo, QStringLiteral("FrmAccountMove"), move.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        if (move.outAccount.trimmed().isEmpty())
            throw posting::PostingRefused(QStringLiteral("调出帐号不可为空！"));
        if (move.inAccount.trimmed().isEmpty())
            throw posting::PostingRefused(QStringLiteral("调入帐号不可为空！"));
        if (move.outAccount == move.inAccount)
            throw posting::PostingRefused(QStringLiteral("调出帐号和调入帐号相同无法实现调拨！"));
        // Used twice: for the typed amount here, and inside the transaction for an amount that
        // falls to zero at the firm's decimals.
        const QString notAbove0 = QStringLiteral("调拨金额不可小于或等于零，请您重新录入。");
        if (!(move.amount > Money()))
            throw posting::PostingRefused(notAbove0);
        const bool isNew = move.number.trimmed().isEmpty();
        const QString original = move.number.trimmed();
        const QString master = QStringLiteral("AccountMoveTable");
        const QString key = QStringLiteral("AccountMoveNo");
        // The amount in move is overwritten with the kept one below; this copy lets each run of
        // the body start from what was typed.
        const Money typed = move.amount;
        posting::runDocumentTransaction(db, [&] {
            // The amount the transfer shows is the amount both accounts move by.
            const std::optional<Money> kept = keptAmount(typed, amountDecimals(db));
            if (!kept)
                throw posting::PostingRefused(QStringLiteral("调拨金额不是有效的金额或超出可记录的范围，请您重新录入。"));
            if (!(*kept > Money()))
                throw posting::PostingRefused(notAbove0);
            move.amount = *kept;
            posting::MoneyPosting money(db);
            move.number = original;
            masters::MasterRefs().add(masters::Master::Employee, move.person)
                .add(masters::Master::Account, move.outAccount)
                .add(masters::Master::Account, move.inAccount)
                .require(db);
            if (isNew) {
                move.number = NextDocumentNumber(db, QStringLiteral("MM"), QStringLiteral("帐户调拨单"), move.date);
                if (move.number.isEmpty())
                    throw posting::PostingRefused(accountMoveNoNumberText());
            } else {
                claim(db, master, key, move.number, seen);
                // Both halves of the earlier transfer were posted under this number, so one
                // reversal by number has to cover the two accounts before the new halves are
                // posted.
                money.reverseJournal(move.number);
            }
            posting::JournalEntry j;
            j.date = move.date;
            j.moveCase = QStringLiteral("帐户调拨");
            j.appNo = move.number;
            j.otherNo = SqlText(move.otherNo);
            j.note = QStringLiteral("由帐户【") + move.outAccount + QStringLiteral("】调入【") + move.inAccount +
                     QStringLiteral("】金额，摘要【") + move.summary + QStringLiteral("】");
            // One entry serves for both halves, with only the account name changed in between: a
            // transfer of 500 posts 500 out of the first account and 500 into the second, under
            // the same number, date and note.
            j.amount = move.amount;
            j.accountName = move.outAccount;
            money.moneyOut(j);
            j.accountName = move.inAccount;
            money.moneyIn(j);
            const ColumnValues row{
                {QStringLiteral("AccountMoveDate"), cashDay(move.date)},
                {QStringLiteral("AccountMovePerson"), SqlText(move.person)},
                {QStringLiteral("AccountMoveDept"), SqlText(move.dept)},
                {QStringLiteral("AccountMoveOtherNo"), SqlText(move.otherNo)},
                {QStringLiteral("AccountMoveIn"), SqlText(move.outAccount)},
                {QStringLiteral("AccountMoveOut"), SqlText(move.inAccount)},
                {QStringLiteral("AccountMovePrice"), move.amount.toDouble()},
                {QStringLiteral("AccountMoveSummary"), SqlText(move.summary)},
                {QStringLiteral("AccountMoveNote"), SqlText(move.note)},
                {QStringLiteral("AccountMoveWorkPerson"), SqlText(options.userNo)},
                {QStringLiteral("AccountMoveWorkDate"), cashDay(options.workDate)},
            };
            // As in saveCashDocument, the key is added for a new row and serves only as the search
            // value for an existing one.
            if (isNew) {
                ColumnValues all{{key, move.number}};
                all += row;
                insertRow(db, master, all);
            } else {
                updateRow(db, master, row, key, move.number);
            }
        });
        return move.number;
    });
}

void deleteAccountMove(db::Database &db, const QString &number, const QString &seen)
{
    writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmAccountMove"), Command::Delete, [&] {
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            claim(db, QStringLiteral("AccountMoveTable"), QStringLiteral("AccountMoveNo"), no, seen);
            // The reversal comes after the claim and gives both accounts back their earlier
            // balance; deleting the row alone would leave the two journal entries standing without
            // a document.
            posting::MoneyPosting(db).reverseJournal(no);
            db.exec(QStringLiteral("DELETE FROM AccountMoveTable WHERE AccountMoveNo = :n"), {{QStringLiteral("n"), no}});
        });
    });
}

}  // namespace kelvo
