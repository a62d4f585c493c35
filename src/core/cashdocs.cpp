#include "core/cashdocs.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "core/money.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"

namespace kelvo {

namespace {

constexpr int kTypeColumn = 1;
constexpr int kCashAmountColumn = 2;

// The names and texts that set the twins apart.
struct CashWords {
    QString prefix, title, noNumber, noType;
    QString master, detail, key;
    QString col;  // column prefix: "OtherPayment" / "OtherAccept"
    QString lineType;  // the line's type column
    QString moveCase;
};

const CashWords &cashWords(CashKind kind)
{
    static const CashWords expense{
        QStringLiteral("QF"),
        QStringLiteral("费用支出单"),
        QStringLiteral("无法获得有效的费用支出单"),
        QStringLiteral("费用类型不可为空!"),
        QStringLiteral("OtherPaymentTable"),
        QStringLiteral("OtherPaymentDetailTable"),
        QStringLiteral("OtherPaymentNo"),
        QStringLiteral("OtherPayment"),
        QStringLiteral("MoneyType"),
        QStringLiteral("费用支出"),
    };
    static const CashWords income{
        QStringLiteral("QS"),
        QStringLiteral("其它收入单"),
        QStringLiteral("无法获得有效的其它收入单号，请您稍候再试！"),
        QStringLiteral("其它收入不可为空!"),
        QStringLiteral("OtherAcceptTable"),
        QStringLiteral("OtherAcceptDetailTable"),
        QStringLiteral("OtherAcceptNo"),
        QStringLiteral("OtherAccept"),
        QStringLiteral("OtherAcceptMoneyType"),
        QStringLiteral("其它收入"),
    };
    return kind == CashKind::Expense ? expense : income;
}

QString cashDay(const QDate &d) { return d.isValid() ? SqlDate(d) : QString(); }

void claim(db::Database &db, const QString &table, const QString &key, const QString &no, const QString &seen)
{
    if (!claimRowVersion(db, table, key, no, seen))
        throw RowVersionConflict(cashChangedText());
}

}  // namespace

QString cashNoNumberText(CashKind kind) { return cashWords(kind).noNumber; }
QString cashNoTypeText(CashKind kind) { return cashWords(kind).noType; }
QString cashAmountText() { return QStringLiteral("金额不可小于或等于零，请重新录入！"); }
QString accountMoveNoNumberText() { return QStringLiteral("无法获得有效的帐户调拨单号"); }
QString cashChangedText() { return kChanged; }

CashSaveOptions CashSaveOptions::fromLogin(const LoginState &l)
{
    CashSaveOptions o;
    o.userNo = l.CurrentUserNo;
    o.workDate = l.BusinessDate;
    return o;
}

namespace {

// The form whose rights the writes of a kind's documents need.
QString cashDocumentForm(CashKind kind)
{
    return kind == CashKind::Expense ? QStringLiteral("FrmOtherPayment") : QStringLiteral("FrmOtherAccept");
}

}  // namespace

QString saveCashDocument(db::Database &db, CashKind kind, CashDocument doc, const QList<CashLine> &lines,
                         const QString &seen, const CashSaveOptions &options)
{
    return writeOwnCheckedResult(db, options.userNo, cashDocumentForm(kind), doc.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const CashWords &w = cashWords(kind);
        if (lines.isEmpty())
            throw LineRefused(w.noType, 1, kTypeColumn);
        double total = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].type.trimmed().isEmpty())
                throw LineRefused(w.noType, i + 1, kTypeColumn);
            refuseUnrecordableNumbers(i + 1, {{lines[i].amount, kCashAmountColumn, QStringLiteral("金额")}});
            if (!(lines[i].amount > 0))
                throw LineRefused(cashAmountText(), i + 1, kCashAmountColumn);
            total = roundMoney(total + lines[i].amount);  // exact: amounts of four places
        }
        const bool isNew = doc.number.trimmed().isEmpty();
        const QString original = doc.number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            posting::MoneyPosting money(db);
            doc.number = original;
            masters::MasterRefs().add(masters::Master::Partner, doc.customerNo)
                .add(masters::Master::Employee, doc.person)
                .add(masters::Master::Account, doc.accountName)
                .require(db);
            if (isNew) {
                doc.number = NextDocumentNumber(db, w.prefix, w.title, doc.date);
                if (doc.number.isEmpty())
                    throw posting::PostingRefused(w.noNumber);
            } else {
                claim(db, w.master, w.key, doc.number, seen);
                money.reverseJournal(doc.number);
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.detail, w.key), {{QStringLiteral("n"), doc.number}});
            }
            for (int i = 0; i < lines.size(); ++i) {
                const CashLine &l = lines[i];
                insertRow(db, w.detail,
                          {{w.key, doc.number},
                           {QStringLiteral("Itm"), i + 1},
                           {w.lineType, SqlText(l.type)},
                           {w.col + QStringLiteral("Price"), l.amount},
                           {w.col + QStringLiteral("InvoiceType"), SqlText(l.invoiceType)},
                           {w.col + QStringLiteral("InvoiceNo"), SqlText(l.invoiceNo)},
                           {w.col + QStringLiteral("DetailNote"), SqlText(l.note)}});
            }
            posting::JournalEntry j;
            j.date = doc.date;
            j.moveCase = w.moveCase;
            j.appNo = doc.number;
            j.otherNo = SqlText(doc.otherNo);
            if (kind == CashKind::Expense) {
                const QString name = db.scalar(QStringLiteral("SELECT UserName FROM UserTable WHERE UserNo = :u"),
                                               {{QStringLiteral("u"), doc.person}})
                                         .toString();
                j.note = QStringLiteral("支付员工【") + doc.person + QLatin1Char(' ') + name + QStringLiteral("】费用，摘要【") +
                         doc.summary + QStringLiteral("】");
            } else {
                j.note = QStringLiteral("收取其它收入款，摘要【") + doc.summary + QStringLiteral("】");
            }
            j.accountName = doc.accountName;
            j.paymentType = SqlText(doc.paymentType);
            j.amount = total;
            if (kind == CashKind::Expense)
                money.moneyOut(j);
            else
                money.moneyIn(j);
            const ColumnValues master{
                {w.col + QStringLiteral("Date"), cashDay(doc.date)},
                {w.col + QStringLiteral("Person"), SqlText(doc.person)},
                {w.col + QStringLiteral("CustomerNo"), SqlText(doc.customerNo)},
                {w.col + QStringLiteral("OtherNo"), SqlText(doc.otherNo)},
                {w.col + QStringLiteral("Type"), SqlText(doc.paymentType)},
                {w.col + QStringLiteral("Account"), SqlText(doc.accountName)},
                {w.col + QStringLiteral("Summary"), SqlText(doc.summary)},
                {w.col + QStringLiteral("TotalPrice"), total},
                {w.col + QStringLiteral("Dept"), SqlText(doc.dept)},
                {w.col + QStringLiteral("Note"), SqlText(doc.note)},
                {w.col + QStringLiteral("WorkPerson"), SqlText(options.userNo)},
                {w.col + QStringLiteral("WorkDate"), cashDay(options.workDate)},
            };
            if (isNew) {
                ColumnValues row{{w.key, doc.number}};
                row += master;
                insertRow(db, w.master, row);
            } else {
                updateRow(db, w.master, master, w.key, doc.number);
            }
        });
        return doc.number;
    });
}

void deleteCashDocument(db::Database &db, CashKind kind, const QString &number, const QString &seen)
{
    writeOwnChecked(db, db.actingUser(), cashDocumentForm(kind), Command::Delete, [&] {
        const CashWords &w = cashWords(kind);
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            claim(db, w.master, w.key, no, seen);
            posting::MoneyPosting(db).reverseJournal(no);
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.detail, w.key), {{QStringLiteral("n"), no}});
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.master, w.key), {{QStringLiteral("n"), no}});
        });
    });
}

QString saveAccountMove(db::Database &db, AccountMove move, const QString &seen, const CashSaveOptions &options)
{
    return writeOwnCheckedResult(db, options.userNo, QStringLiteral("FrmAccountMove"), move.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        if (move.outAccount.trimmed().isEmpty())
            throw posting::PostingRefused(QStringLiteral("调出帐号不可为空！"));
        if (move.inAccount.trimmed().isEmpty())
            throw posting::PostingRefused(QStringLiteral("调入帐号不可为空！"));
        if (move.outAccount == move.inAccount)
            throw posting::PostingRefused(QStringLiteral("调出帐号和调入帐号相同无法实现调拨！"));
        if (!(move.amount > 0))
            throw posting::PostingRefused(QStringLiteral("调拨金额不可小于或等于零，请您重新录入。"));
        const bool isNew = move.number.trimmed().isEmpty();
        const QString original = move.number.trimmed();
        const QString master = QStringLiteral("AccountMoveTable");
        const QString key = QStringLiteral("AccountMoveNo");
        posting::runDocumentTransaction(db, [&] {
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
                money.reverseJournal(move.number);
            }
            posting::JournalEntry j;
            j.date = move.date;
            j.moveCase = QStringLiteral("帐户调拨");
            j.appNo = move.number;
            j.otherNo = SqlText(move.otherNo);
            j.note = QStringLiteral("由帐户【") + move.outAccount + QStringLiteral("】调入【") + move.inAccount +
                     QStringLiteral("】金额，摘要【") + move.summary + QStringLiteral("】");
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
                {QStringLiteral("AccountMovePrice"), move.amount},
                {QStringLiteral("AccountMoveSummary"), SqlText(move.summary)},
                {QStringLiteral("AccountMoveNote"), SqlText(move.note)},
                {QStringLiteral("AccountMoveWorkPerson"), SqlText(options.userNo)},
                {QStringLiteral("AccountMoveWorkDate"), cashDay(options.workDate)},
            };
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
            posting::MoneyPosting(db).reverseJournal(no);
            db.exec(QStringLiteral("DELETE FROM AccountMoveTable WHERE AccountMoveNo = :n"), {{QStringLiteral("n"), no}});
        });
    });
}

}  // namespace kelvo
