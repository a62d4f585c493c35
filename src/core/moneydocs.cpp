#include "core/moneydocs.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "base/money.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"

#include <QSqlQuery>
#include <cmath>

namespace kelvo {

using posting::Side;

namespace {

constexpr int kMoneyAmountColumn = 9;

// What sets the two sides apart: names, texts and the direction of money.
struct SideWords {
    QString prefix, title, noNumber;
    QStringList types;
    QString itemsCase, prepaymentCase;
    QString notePrefix, itemsNote, prepaymentNote;
    QString accountMissing;
    QString biggerNew, smallerNew, biggerChanged, smallerChanged;
    QString staleNew, staleNewAgain, staleChanged;
    QString writeOffSum, writeOffForeign, writeOffGone;
    QString master, key, detail, customerColumn, typeColumn;
};

const SideWords &sideWords(Side side)
{
    static const SideWords payable{
        QStringLiteral("FK"),
        QStringLiteral("采购付款单"),
        QStringLiteral("无法获得有效的采购付款单号，请您稍候再试！"),
        {QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付转应付款"), QStringLiteral("费用冲销")},
        QStringLiteral("采购付款"),
        QStringLiteral("预付款"),
        QStringLiteral("支付厂商【"),
        QStringLiteral("】货款"),
        QStringLiteral("】预付款"),
        QStringLiteral("您必需选择一个有效的付款帐号。"),
        QStringLiteral("本次付款金额不可大于未付金额！"),
        QStringLiteral("本次付款金额不可小于未付金额！"),
        QStringLiteral("本次付款金额不可大于未付金额！"),
        QStringLiteral("本次付款金额不可小于未付金额！"),
        QStringLiteral("此单款项可能被其它用户支付，本次付款金额不可大于未付金额！"),
        QStringLiteral("此单款项可能被其它用户支付，本次付款金额不可大于未付金额！"),
        QStringLiteral("此单款项可能被其它用户支付，本次付款金额不可大于未付金额！"),
        QStringLiteral("预付冲销合计需等于付款金额！"),
        QStringLiteral("编号为【%1】的单据不是当前厂商的预付款，您无法进行预付冲销作业！"),
        QStringLiteral("编号为【%1】的单据已被其它用户删除,您无法进行预付冲销作业！"),
        QStringLiteral("DueMasterTable"),
        QStringLiteral("DueNo"),
        QStringLiteral("DueDetailTable"),
        QStringLiteral("DueCustomerNo"),
        QStringLiteral("DueType"),
    };
    static const SideWords receivable{
        QStringLiteral("XS"),
        QStringLiteral("销售收款单"),
        QStringLiteral("无法获取收款单号，请您稍候再试！"),
        {QStringLiteral("应收款"), QStringLiteral("预收款"), QStringLiteral("预收转应收"), QStringLiteral("冲销费用")},
        QStringLiteral("客户收款"),
        QStringLiteral("预收款"),
        QStringLiteral("收取客户【"),
        QStringLiteral("】货款"),
        QStringLiteral("】预收款"),
        QStringLiteral("收款帐号不可为空，请您重新录入。"),
        QStringLiteral("本次收款金额不可大于未收金额！"),
        QStringLiteral("本次收款金额不可小于未收金额！"),
        QStringLiteral("本次收款金额不可大于未收金额！"),
        QStringLiteral("本次收款金额不可小于未收金额！"),
        QStringLiteral("此单款项可能被其它用户收取，本次收款金额不可大于未收金额！"),
        QStringLiteral("此单款项可能被其它用户收取，本次收款金额不可大于未收金额！"),
        QStringLiteral("此单款项可能被其它用户收取，本次收款金额不可大于未收金额！"),
        QStringLiteral("预收冲销合计需等于收款金额！"),
        QStringLiteral("编号为【%1】的单据不是当前客户的预收款，您无法进行预收冲销作业！"),
        QStringLiteral("编号为【%1】的单据已被其它用户删除,您无法进行预收冲销作业！"),
        QStringLiteral("AcceptMasterTable"),
        QStringLiteral("AcceptNo"),
        QStringLiteral("AcceptDetailTable"),
        QStringLiteral("AcceptCustomerNo"),
        QStringLiteral("AcceptType"),
    };
    return side == Side::Payable ? payable : receivable;
}


// The open amount of an item now, its row locked; none when it is gone.
std::optional<Money> lockedOpen(db::Database &db, Side side, const QString &customerNo, const QString &number)
{
    const bool pay = side == Side::Payable;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n AND CustomerNo = :c")
                .arg(pay ? QStringLiteral("CustomerPaymentNoPrice") : QStringLiteral("CustomerAcceptNoPrice"),
                     pay ? QStringLiteral("CustomerPaymentTable") : QStringLiteral("CustomerAcceptTable"),
                     pay ? QStringLiteral("CustomerPaymentNo") : QStringLiteral("CustomerAcceptNo")) +
            db.forUpdate(),
        {{QStringLiteral("n"), number}, {QStringLiteral("c"), customerNo}});
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return posting::storedMoney(v, posting::openOutOfRangeText(side, number));
}

// An amount as a clerk reads it: two places, more where it has them.
QString shownAmount(Money m)
{
    QString s = m.toString(4);
    while (s.endsWith(QLatin1Char('0')) && s.size() - s.indexOf(QLatin1Char('.')) > 3)
        s.chop(1);
    return s;
}

// The amounts a refused line met: what is open now and what was typed.
QString staleAmountsText(Side side, Money openNow, Money typed)
{
    return side == Side::Payable ? QStringLiteral("\n现未付金额【%1】，本次付款金额【%2】。").arg(shownAmount(openNow), shownAmount(typed))
                                 : QStringLiteral("\n现未收金额【%1】，本次收款金额【%2】。").arg(shownAmount(openNow), shownAmount(typed));
}

// The line may not take the item past its open amount, as the screen shows
// it: a positive open amount is an upper bound, a zero or negative one (a
// return's item) a lower bound.
// A line never goes the other way than its item: nothing below zero on an
// item that is owed (it would take money back and open the item beyond what
// it was), nothing above zero on a return's item.
void signRule(const SideWords &w, const posting::MoneyDocumentLine &l, int row, bool changed)
{
    const QString caption = w.prefix == QLatin1String("FK") ? QStringLiteral("本次付款") : QStringLiteral("本次收款");
    if (l.openBefore >= Money() && l.amount < Money())
        throw LineRefused(posting::belowZeroText(caption), row, kMoneyAmountColumn);
    if (l.openBefore < Money() && l.amount > Money())
        throw LineRefused(aboveZeroText(caption), row, kMoneyAmountColumn);
    if (l.openBefore >= Money() && l.amount > l.openBefore)
        throw LineRefused(changed ? w.biggerChanged : w.biggerNew, row, kMoneyAmountColumn);
    if (l.openBefore < Money() && l.amount < l.openBefore)
        throw LineRefused(changed ? w.smallerChanged : w.smallerNew, row, kMoneyAmountColumn);
}

void checkAccount(db::Database &db, const SideWords &w, const QString &account)
{
    if (account.trimmed().isEmpty() ||
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM AccountTable WHERE AccountName = :a"),
                  {{QStringLiteral("a"), account}})
                .toInt() == 0)
        throw posting::PostingRefused(w.accountMissing);
}

// Write-offs: prepayments of this partner whose sum is the amount.
void writeOffs(db::Database &db, posting::MoneyPosting &money, Side side, const posting::MoneyDocument &doc,
               const QList<WriteOffEntry> &entries)
{
    const SideWords &w = sideWords(side);
    // Exact: a sum that leaves the range of money cannot equal the amount.
    bool equal = false;
    try {
        Money sum;
        for (const WriteOffEntry &e : entries)
            sum += e.amount;
        equal = sum == doc.amount;
    } catch (const MoneyOutOfRange &) {
    }
    if (!equal)
        throw posting::PostingRefused(w.writeOffSum);
    for (const WriteOffEntry &e : entries) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :n").arg(w.customerColumn, w.typeColumn, w.master, w.key),
                              {{QStringLiteral("n"), e.prepaymentNo}});
        const bool found = q.next();
        const bool own = found && q.value(0).toString() == doc.customerNo && q.value(1).toString() == w.types[1];
        q.finish();
        // Gone since it was picked: said so, not that it is someone else's.
        if (!found && e.prepaymentNo != doc.number)
            throw posting::PostingRefused(w.writeOffGone.arg(e.prepaymentNo));
        if (!own || e.prepaymentNo == doc.number)
            throw posting::PostingRefused(w.writeOffForeign.arg(e.prepaymentNo));
        money.writeOff(side, doc.number, e.prepaymentNo, e.amount);
    }
}

}  // namespace

QStringList moneyDocumentTypes(Side side) { return sideWords(side).types; }

QString aboveZeroText(const QString &caption) { return caption + QStringLiteral("不可大于零，请您重新录入。"); }

QString moneyAmountCaption(Side side) { return side == Side::Payable ? QStringLiteral("付款金额") : QStringLiteral("收款金额"); }

QString amountDiffersText(Side side)
{
    return side == Side::Payable ? QStringLiteral("当付款类型不为预付款时，付款金额需等于本次付款合计！")
                                 : QStringLiteral("当收款类型不为预收款时，收款金额需等于本次付款合计！");
}

QString noLinesText(Side side)
{
    return side == Side::Payable ? QStringLiteral("当付款类型不为预付款时，必需有付款明细！")
                                 : QStringLiteral("当收款类型不为预收款时，必需有收款明细！");
}

QString linesTotalOutOfRangeText() { return QStringLiteral("明细金额合计超出金额范围，请您重新录入。"); }

MoneyType moneyTypeOf(Side side, const QString &type)
{
    switch (sideWords(side).types.indexOf(type)) {
    case 1: return MoneyType::Prepayment;
    case 2: return MoneyType::WriteOff;
    case 3: return MoneyType::Offset;
    default: return MoneyType::Items;
    }
}

QList<Money> allocateAmount(Money amount, const QList<Money> &open)
{
    // In money, so that the shares add up to the amount exactly and a line
    // paid to the cent is left with exactly nothing open.
    QList<Money> out(open.size(), Money());
    if (amount == Money())
        return out;
    Money left = amount;
    for (int i = 0; i < open.size(); ++i) {
        if (open[i] >= left) {
            out[i] = left;
            left = Money();
        } else {
            out[i] = open[i];
            left -= open[i];
        }
        if (left <= Money())
            break;
    }
    return out;
}

MoneySaveOptions MoneySaveOptions::fromLogin(const LoginState &l)
{
    MoneySaveOptions o;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    return o;
}

namespace {

// The form whose rights the writes of a side's money documents need.
QString moneyDocumentForm(Side side)
{
    return side == Side::Payable ? QStringLiteral("FrmDue") : QStringLiteral("FrmAccept");
}

}  // namespace

QString saveMoneyDocument(db::Database &db, Side side, posting::MoneyDocument doc,
                          const QList<posting::MoneyDocumentLine> &lines, const QList<WriteOffEntry> &entries,
                          const QString &seen, const MoneySaveOptions &options)
{
    return writeOwnCheckedResult(db, options.userNo, moneyDocumentForm(side), doc.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const SideWords &w = sideWords(side);
        const bool isNew = doc.number.trimmed().isEmpty();
        const MoneyType type = moneyTypeOf(side, doc.type);
        const QList<posting::MoneyDocumentLine> posted = type == MoneyType::Prepayment ? QList<posting::MoneyDocumentLine>() : lines;
        doc.workUser = options.userNo;
        doc.workDate = options.today;
        doc.linesTotal = Money();
        for (int i = 0; i < posted.size(); ++i) {
            // Each line and the total within the bound of amounts.
            if (!posted[i].amount.withinLimit())
                throw LineRefused(unrecordableNumberText(i + 1, QStringLiteral("金额")), i + 1, kMoneyAmountColumn);
            try {
                doc.linesTotal += posted[i].amount;
            } catch (const MoneyOutOfRange &) {
                throw LineRefused(linesTotalOutOfRangeText(), i + 1, kMoneyAmountColumn);
            }
            if (!doc.linesTotal.withinLimit())
                throw LineRefused(linesTotalOutOfRangeText(), i + 1, kMoneyAmountColumn);
        }
        const QString partnerName =
            db.scalar(QStringLiteral("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = :c"),
                      {{QStringLiteral("c"), doc.customerNo}})
                .toString();
        // The sign rule needs no database: refused before anything begins.
        // A prepayment pays nothing back; 应付款 / 应收款 moves what its
        // lines settle, in the lines' direction. (A write-off moves no
        // money and adds up its write-offs, none below zero.)
        // Every other type takes its amount from its lines (a write-off and
        // an offset as much as a payment of items): the lines must be there
        // and give the amount typed.
        if (type == MoneyType::Prepayment)
            posting::refuseBelowZero(doc.amount, moneyAmountCaption(side));
        else if (doc.amount != doc.linesTotal)
            throw posting::PostingRefused(amountDiffersText(side));
        else if (posted.isEmpty())
            throw posting::PostingRefused(noLinesText(side));
        for (int i = 0; i < posted.size(); ++i)
            signRule(w, posted[i], i + 1, !isNew);

        const QString original = doc.number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            posting::MoneyPosting money(db);
            doc.number = original;
            QString generatedBy = options.generatedBy;
            // The account is checked with the document's own refusal below.
            masters::MasterRefs().add(masters::Master::Partner, doc.customerNo).add(masters::Master::Employee, doc.person).require(db);
            if (!isNew) {
                if (!claimRowVersion(db, w.master, w.key, doc.number, seen))
                    throw RowVersionConflict(kChanged);
                if (generatedBy.isEmpty())
                    generatedBy = db.scalar(QStringLiteral("SELECT MoneyMoveOtherNo FROM MoneyMoveTable WHERE MoneyMoveAppNo = :n"),
                                            {{QStringLiteral("n"), doc.number}})
                                      .toString();
                money.takeBack(side, doc.number, QStringLiteral("修改"));
            }
            checkAccount(db, w, doc.accountName);
            for (int i = 0; i < posted.size(); ++i) {
                const posting::MoneyDocumentLine &l = posted[i];
                const std::optional<Money> open = lockedOpen(db, side, doc.customerNo, l.appNo);
                const QString &stale = isNew ? (options.saveAndNew ? w.staleNewAgain : w.staleNew) : w.staleChanged;
                if (!open)
                    throw LineRefused(stale, i + 1, kMoneyAmountColumn);
                // What is open now bounds the line, read on the locked row
                // (a change's own settlement is back): another workstation
                // may have settled part of the item since the screen read
                // it, and what is still open can be settled all the same.
                // Past it, the refusal names both amounts.
                if ((l.amount > Money() && l.amount > *open) || (l.amount < Money() && l.amount < *open))
                    throw LineRefused(stale + staleAmountsText(side, *open, l.amount), i + 1, kMoneyAmountColumn);
                money.settle(side, doc.customerNo, l.appNo, l.amount);
            }
            // The number after the open items are locked and settled, right
            // before the rows that carry it: its series is held from here to
            // the commit.
            if (isNew) {
                doc.number = NextDocumentNumber(db, w.prefix, w.title, doc.date);
                if (doc.number.isEmpty())
                    throw posting::PostingRefused(w.noNumber);
            }
            for (const posting::MoneyDocumentLine &l : posted)
                money.insertLineOnly(side, doc.number, l);
            if (type == MoneyType::WriteOff)
                writeOffs(db, money, side, doc, entries);
            if (type == MoneyType::Items || type == MoneyType::Prepayment) {
                const posting::JournalEntry j = posting::journalOf(
                    doc, type == MoneyType::Items ? w.itemsCase : w.prepaymentCase, generatedBy,
                    w.notePrefix + doc.customerNo + QLatin1Char(' ') + partnerName +
                        (type == MoneyType::Items ? w.itemsNote : w.prepaymentNote));
                if (side == Side::Payable)
                    money.moneyOut(j);
                else
                    money.moneyIn(j);
            }
            if (isNew)
                money.insertDocument(side, doc);
            else
                money.updateDocument(side, doc);
        });
        return doc.number;
    });
}

void deleteMoneyDocument(db::Database &db, Side side, const QString &number, const QString &seen)
{
    writeOwnChecked(db, db.actingUser(), moneyDocumentForm(side), Command::Delete, [&] {
        const SideWords &w = sideWords(side);
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            if (!claimRowVersion(db, w.master, w.key, no, seen))
                throw RowVersionConflict(kChanged);
            posting::MoneyPosting(db).removeDocument(side, no);
        });
    });
}

QString openingItemNo() { return QStringLiteral("00000000000"); }

QString openingBalancesForm() { return QStringLiteral("FrmCustomerPaymentAccept"); }

void setOpeningBalances(db::Database &db, const QString &customerNo, Money payable, Money receivable,
                        const QDate &businessDate)
{
    const QString partner = customerNo.trimmed();
    // The right of the opening balances' list, read again as they are written.
    writeOwnChecked(db, db.actingUser(), openingBalancesForm(), Command::Edit, [&] {
        masters::requireMaster(db, masters::Master::Partner, partner);
        // Settled amounts are read on the locked rows: a payment saved
        // meanwhile elsewhere is waited for and then refuses the change.
        const struct {
            Side side;
            const char *table, *key, *ok, *refusal, *summary;
            Money amount;
        } sides[] = {
            {Side::Payable, "CustomerPaymentTable", "CustomerPaymentNo", "CustomerPaymentOkPrice",
             "初始应付资料已有付款记录您无法进行更改！", "期初应付款", payable},
            {Side::Receivable, "CustomerAcceptTable", "CustomerAcceptNo", "CustomerAcceptOkPrice",
             "初始应收资料已有付款记录您无法进行更改！", "期初应收款", receivable},
        };
        for (const auto &s : sides) {
            const QVariant ok = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE CustomerNo = :c AND %3 = :n")
                                                  .arg(QLatin1String(s.ok), QLatin1String(s.table), QLatin1String(s.key)) +
                                              db.forUpdate(),
                                          {{QStringLiteral("c"), partner}, {QStringLiteral("n"), openingItemNo()}});
            if (posting::storedMoney(ok) != Money())
                throw posting::PostingRefused(QString::fromUtf8(s.refusal));
        }
        posting::MoneyPosting money(db);
        for (const auto &s : sides) {
            db.exec(QStringLiteral("DELETE FROM %1 WHERE CustomerNo = :c AND %2 = :n").arg(QLatin1String(s.table), QLatin1String(s.key)),
                    {{QStringLiteral("c"), partner}, {QStringLiteral("n"), openingItemNo()}});
            if (s.amount == Money())
                continue;
            posting::OpenItem item;
            item.customerNo = partner;
            item.date = businessDate;
            item.endDate = businessDate;
            item.summary = QString::fromUtf8(s.summary);
            item.number = openingItemNo();
            item.total = s.amount;
            money.insertOpenItem(s.side, item);
        }
    });
}

}  // namespace kelvo
