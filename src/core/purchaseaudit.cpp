/*
 * Audits purchase receipts and purchase returns and takes those audits back, so that stock, the
 * supplier's open item, the payments and the document's status change in one transaction. An audit
 * resolves the options, claims the document, posts its stock lines, inserts the open item and
 * plans the payments from the claimed master row. Payments and status are written only after the
 * stock side is finished. Both kinds share one cancel path and differ there in their kind
 * description and the date recorded. A receipt can also settle against a prepayment of its order,
 * offered beforehand and checked again during the audit.
 */
#include "core/purchaseaudit.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/moneyposting.h"
#include "core/purchasesave.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/rowversion.h"
#include "base/money.h"
#include "db/database.h"

#include <QSqlQuery>
#include <cmath>
#include <functional>

namespace kelvo {

namespace {


// Used for both the receipt's open item and its payment line, so the two carry the same text.
const QString kPayableSummary = QStringLiteral("采购商品应付款");

const QString kNoPaymentNumber = QStringLiteral("无法获得有效的采购付款单，请您稍候再试！");

// The order named by the receipt's last order-linked line.
QString receiptOrderOf(db::Database &db, const QString &receiptNo)
{
    return db
        .scalar(QStringLiteral("SELECT SpeakforNo FROM StockinDetailTable WHERE StockinNo = :n AND SpeakforNo <> '' "
                               "AND SpeakforNo IS NOT NULL ORDER BY Itm DESC LIMIT 1"),
                {{QStringLiteral("n"), receiptNo}})
        .toString()
        .trimmed();
}

}  // namespace

const GoodsAuditKind &stockinAuditKind()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. The form name must be known to documentDescription, since k.doc is read right
    // below.
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmStockin"));
        Q_ASSERT(k.doc);
        k.moveKind = posting::MoveKind::PurchaseReceipt;
        k.postedLines = partnerNoteLines(QStringLiteral("从厂商【%1】处购入商品"));
        k.warehouseColumn = k.doc->warehouseColumn;
        k.checkUserColumn = k.doc->checkUserColumn;
        k.checkDateColumn = k.doc->checkDateColumn;
        k.statementColumn = QStringLiteral("APNo");
        return k;
    }();
    return kind;
}

const GoodsAuditKind &backoutAuditKind()
{
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmBackOut"));
        Q_ASSERT(k.doc);
        k.moveKind = posting::MoveKind::PurchaseReturn;
        k.postedLines = partnerNoteLines(QStringLiteral("退回厂商【%1】商品"));
        k.warehouseColumn = k.doc->warehouseColumn;
        k.checkUserColumn = k.doc->checkUserColumn;
        k.checkDateColumn = k.doc->checkDateColumn;
        k.statementColumn = QStringLiteral("APNo");
        return k;
    }();
    return kind;
}

// Takes the login's rules as a starting point. storedRules makes asStored() replace them later
// with those in the database, and the business date falls back to today when the login has no
// valid one.
PurchaseAuditOptions PurchaseAuditOptions::fromLogin(const LoginState &l)
{
    PurchaseAuditOptions o;
    o.keepAPZhang = l.KeepAPZhang;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.businessDate = l.BusinessDate.isValid() ? l.BusinessDate : o.today;
    o.posting = posting::PostingOptions::fromLogin(l);
    o.storedRules = true;
    return o;
}

// Called inside the audit's transaction, so a company option changed since the login takes effect.
// Options with storedRules off keep the values they were given. The copy has both flags cleared,
// which marks its rules as settled: calling this on it again returns it unchanged.
PurchaseAuditOptions PurchaseAuditOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    PurchaseAuditOptions o = *this;
    const FirmRules r = readFirmRules(db);
    o.keepAPZhang = r.keepAPZhang;
    o.posting.costType = r.costType;
    o.posting.zeroStock = r.zeroStock;
    o.posting.unitPriceDecimals = r.unitPriceDecimals;
    o.posting.storedRules = false;
    o.storedRules = false;
    return o;
}

// Offers a single prepayment, the oldest with something left, ties going by number. With 0, 300
// and 500 left, the second is offered with 300, and the third is not added to it. Nothing is
// reserved here, so auditStockin checks the amount again.
std::optional<PrepaymentOffer> stockinPrepaymentOffer(db::Database &db, const QString &receiptNo)
{
    const QString order = receiptOrderOf(db, receiptNo);
    if (order.isEmpty())
        return std::nullopt;
    posting::MoneyPosting money(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT DueNo FROM DueMasterTable WHERE DueType = '预付款' AND DueOtherNo = :o "
                                         "ORDER BY DueDate, DueNo"),
                          {{QStringLiteral("o"), order}});
    // The numbers are read out completely before the balance of each is asked for.
    QStringList prepayments;
    while (q.next())
        prepayments << q.value(0).toString();
    for (const QString &no : prepayments) {
        const Money left = money.prepaymentLeft(posting::Side::Payable, no);
        if (left > Money())
            return PrepaymentOffer{order, no, left};
    }
    return std::nullopt;
}

QString prepaymentQuestion(const PrepaymentOffer &offer)
{
    return QStringLiteral("编号为【%1】的采购单有预付款，是否将本单同预付款冲销?").arg(offer.orderNo);
}

namespace {

// Posts the stock of the stored lines (services keep no stock).
posting::StockPosting &postLines(posting::StockPosting &stock, const ClaimedDocument &c,
                                 const QList<posting::StockLine> &lines)
{
    // The pairs of all lines are locked before the first line is posted, so no posting starts
    // while a later line is still unlocked.
    stock.lockPairs(lines);
    for (const posting::StockLine &l : lines)
        stock.postLine(c.doc, l);
    return stock;
}

// A payment a document books at its audit: its row, its line on the
// document's open item, and unless it only writes a prepayment off (a
// prepayment named), the money out of the account with its journal row.
// Planned while the stock is posted, written after it with its number.
using PlannedPayment = posting::PlannedMoney;

// The planned payments' numbers (noNumber: the refusal when none can be
// drawn), then their rows and the document's status, the status last.
void bookPayments(posting::MoneyPosting &money, QList<PlannedPayment> &payments, const QString &sourceNo,
                  const QString &noNumber, const std::function<void(QueuedWrites &)> &status)
{
    // Also called with an empty list: the audits write their new status only through this
    // callback, so an unpaid document needs the call too.
    money.bookPlanned(posting::Side::Payable, payments, sourceNo,
                      {QStringLiteral("FK"), QStringLiteral("采购付款单"), noNumber}, status);
}

// What a payment of the document takes from its master row.
posting::MoneyDocument paymentOf(const ClaimedDocument &c, const QString &prefix, const PurchaseAuditOptions &o)
{
    // Both kinds name these columns alike after their prefix: "Stockin" reads StockinUserNo,
    // "Backout" reads BackoutUserNo. The payment carries the document's own date, while workDate
    // is the day of the audit. Type, amount and the other document's number are not set here.
    const QSqlRecord &m = c.master;
    posting::MoneyDocument pay;
    pay.date = c.doc.date;
    pay.person = m.value(prefix + QStringLiteral("UserNo")).toString();
    pay.dept = m.value(prefix + QStringLiteral("Dept")).toString();
    pay.customerNo = c.partnerNo;
    pay.paymentType = m.value(prefix + QStringLiteral("PaymentType")).toString();
    pay.accountName = m.value(prefix + QStringLiteral("PaymentAccount")).toString();
    pay.invoiceType = m.value(prefix + QStringLiteral("InvoiceType")).toString();
    pay.invoiceNo = m.value(prefix + QStringLiteral("InvoiceNo")).toString();
    pay.workUser = o.userNo;
    pay.workDate = o.today;
    return pay;
}

// Outside a checked write it calls itself through writeOwnChecked under the kind's cancel-audit
// right; the second pass finds the check in place and does the work. The open item goes first,
// then the stock, and the status last. An unpaid document audited with keepAPZhang on had no open
// item booked, and the same steps run for it.
void cancelGoodsAudit(db::Database &db, const GoodsAuditKind &kind, const QString &number,
                      const PurchaseAuditOptions &given, const QDate &checkDate)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(*kind.doc), Command::CancelAudit,
                               [&] { cancelGoodsAudit(db, kind, number, given, checkDate); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const PurchaseAuditOptions options = given.asStored(db);
        GoodsAudit audit(db, kind);
        const ClaimedDocument c = audit.claimForCancel(no);
        // Refuses while a payment settles the payable (before anything moves).
        posting::MoneyPosting(db).deleteOpenItem(posting::Side::Payable, no);
        posting::StockPosting stock(db, options.posting);
        stock.cancelAudit(c.doc, audit.storedLines(no, c.warehouseNo, {}));
        audit.setStatus(no, kNotAudited, options.userNo, checkDate);
    });
}

}  // namespace

// Books the receipt as stored: the caller passes only its number, the row version seen and the
// prepayment to write off, while lines and amounts are read inside the transaction. A writeOff is
// looked at only when the receipt has a payment; without one it has no effect.
void auditStockin(db::Database &db, const QString &number, const QString &seen,
                  const std::optional<PrepaymentOffer> &writeOff, const PurchaseAuditOptions &given)
{
    writeOwnChecked(db, given.userNo, QStringLiteral("FrmStockin"), Command::Audit, [&] {
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            const PurchaseAuditOptions options = given.asStored(db);
            GoodsAudit audit(db, stockinAuditKind());
            const ClaimedDocument c = audit.claimForAudit(no, seen);
            const QList<posting::StockLine> lines = stockinAuditKind().postedLines(db, audit, c).lines;
            posting::StockPosting stock(db, options.posting);
            postLines(stock, c, lines);

            const Money T = posting::storedMoney(c.master.value(QStringLiteral("StockinTotalPrice")));
            const Money F = posting::storedMoney(c.master.value(QStringLiteral("StockinFreePrice")));
            const Money P = posting::storedMoney(c.master.value(QStringLiteral("StockinPaymentPrice")));
            posting::refuseBelowZero(F, QStringLiteral("优惠金额"));
            posting::refuseBelowZero(P, goodsPaymentCaption(QStringLiteral("CR")));
            // A negative amount has been refused above, so this means more than zero.
            const bool paid = P != Money();

            posting::MoneyPosting money(db);
            // A payment needs an open item to settle, so one is inserted whatever keepAPZhang
            // says. Without a payment, it is inserted only when keepAPZhang is off. For a total of
            // 1000, a discount of 50 and a payment of 300, the item holds 1000, 50 and 300.
            if (paid || !options.keepAPZhang) {
                posting::OpenItem item;
                item.customerNo = c.partnerNo;
                item.date = c.doc.date;
                item.summary = kPayableSummary;
                item.number = no;
                item.endDate = storedDate(c.master.value(QStringLiteral("StockinEndDate")));
                item.total = T;
                item.discount = F;
                item.settled = paid ? P : Money();
                money.insertOpenItem(posting::Side::Payable, item);
            }

            QList<PlannedPayment> payments;
            if (paid) {
                Money W;
                if (writeOff) {
                    // The offer was made before this transaction, so the balance is read again. If
                    // 300 was offered and 200 is left, the audit is refused as a conflict; if 500
                    // is left, the write-off still stays at the 300 the user agreed to.
                    const Money left = money.prepaymentLeft(posting::Side::Payable, writeOff->prepaymentNo);
                    if (left < writeOff->left)
                        throw RowVersionConflict(rowVersionConflictText());
                    W = writeOff->left;
                }
                const posting::MoneyDocument pay = paymentOf(c, QStringLiteral("Stockin"), options);
                posting::MoneyDocumentLine line;
                line.appNo = no;
                line.appDate = c.doc.date;
                line.summary = kPayableSummary;
                line.total = T;
                line.discount = F;
                const QString range = posting::openOutOfRangeText(posting::Side::Payable, no);
                // The subtraction runs inside inMoneyRange so that a result money cannot hold is
                // reported with the text in range. With 1000 and 50 the payable is 950. The open
                // item is new, so the amount open before this payment is the same 950.
                line.payable = posting::inMoneyRange(range, [&] { return T - F; });
                line.openBefore = line.payable;

                payments = posting::planSettlement(
                    pay, line, range, P, W, writeOff ? writeOff->prepaymentNo : QString(),
                    {QStringLiteral("预付转应付款"), QStringLiteral("采购入库时自动冲销预付款"), QStringLiteral("应付款"),
                     QStringLiteral("支付厂商【%1 %2】货款").arg(c.partnerNo, c.partnerName)});
            }

            // The stock side is completed before payment numbers are drawn and rows written; the
            // status goes in through the callback.
            stock.finishAudit(c.doc);
            bookPayments(money, payments, no, kNoPaymentNumber, [&](QueuedWrites &rows) {
                audit.setStatus(rows, no, kAudited, options.userNo, options.today);
            });
        });
    });
}

void cancelAuditStockin(db::Database &db, const QString &number, const PurchaseAuditOptions &options)
{
    // A cancelled receipt records today as its check date, where a cancelled return records the
    // business date.
    cancelGoodsAudit(db, stockinAuditKind(), number, options, options.today);
}

// Mirrors the receipt with the signs turned: a return lowers what the supplier is owed, so open
// item and payment are negative. There is no discount and no prepayment here. As in the cancel
// path, a call outside a checked write goes through writeOwnChecked and enters again.
void auditBackout(db::Database &db, const QString &number, const QString &seen, const PurchaseAuditOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(*backoutAuditKind().doc), Command::Audit,
                               [&] { auditBackout(db, number, seen, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const PurchaseAuditOptions options = given.asStored(db);
        GoodsAudit audit(db, backoutAuditKind());
        const ClaimedDocument c = audit.claimForAudit(no, seen);
        const QList<posting::StockLine> lines = backoutAuditKind().postedLines(db, audit, c).lines;
        posting::StockPosting stock(db, options.posting);
        postLines(stock, c, lines);

        const Money T = posting::storedMoney(c.master.value(QStringLiteral("BackoutTotalPrice")));
        const Money R = posting::storedMoney(c.master.value(QStringLiteral("BackoutPaymentPrice")));
        posting::refuseBelowZero(R, goodsPaymentCaption(QStringLiteral("CT")));
        const bool refunded = R > Money();
        posting::MoneyPosting money(db);
        // The same rule as for receipts: a refund forces an open item, otherwise keepAPZhang
        // decides. A return of 500 with 200 refunded gives a total of -500 and -200 settled, which
        // leaves -300 open.
        if (refunded || !options.keepAPZhang) {
            posting::OpenItem item;
            item.customerNo = c.partnerNo;
            item.date = c.doc.date;
            item.summary = QStringLiteral("采购退货款");
            item.number = no;
            item.endDate = storedDate(c.master.value(QStringLiteral("BackoutEndDate")));
            item.total = -T;
            item.settled = refunded ? -R : Money();
            money.insertOpenItem(posting::Side::Payable, item);
        }
        QList<PlannedPayment> payments;
        if (refunded) {
            // The refund: a payment of negative amount, which raises the account.
            PlannedPayment k;
            k.doc = paymentOf(c, QStringLiteral("Backout"), options);
            k.doc.type = QStringLiteral("应付款");
            k.doc.otherNo = no;
            k.doc.amount = -R;
            k.line.appNo = no;
            k.line.appDate = c.doc.date;
            k.line.summary = QStringLiteral("采购退货帐款");
            k.line.total = -T;
            // Without a discount the payable is the whole negative total, and since the item is
            // new, that is also what was open before the refund.
            k.line.payable = -T;
            k.line.openBefore = -T;
            k.line.amount = -R;
            k.journalNote = QStringLiteral("支付厂商【%1 %2】货款").arg(c.partnerNo, c.partnerName);
            // The refund never draws on a prepayment, so its full amount counts as cash.
            k.cash = true;
            payments.append(k);
        }
        stock.finishAudit(c.doc);
        // Runs for a return without a refund too, as the audited status is set only in this
        // callback.
        bookPayments(money, payments, no, QStringLiteral("无法获得有效的采购付款单号，请您稍候再试！"),
                     [&](QueuedWrites &rows) {
            audit.setStatus(rows, no, kAudited, options.userNo, options.today);
        });
    });
}

void cancelAuditBackout(db::Database &db, const QString &number, const PurchaseAuditOptions &options)
{
    // The check date is the business date, which fromLogin() sets to today when the login has
    // none.
    cancelGoodsAudit(db, backoutAuditKind(), number, options, options.businessDate);
}

}  // namespace kelvo
