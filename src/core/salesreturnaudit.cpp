/*
 * Audits a stored sales return and takes that audit back, each inside one document transaction.
 * The audit claims the return by its row version, writes the line costs, posts the stock line by
 * line, books the negative receivable and, when money is refunded, a negative receipt, then sends
 * the status together with the receipt's rows. The cancel-audit deletes the receivable first, then
 * zeroes the line costs, reverses the stock and resets the status. Both entry points call
 * themselves again through writeOwnChecked() when no checked write is open yet. The options decide
 * the costing and whether an unrefunded return gets a receivable.
 */
#include "core/salesreturnaudit.h"
#include "core/rightcheck.h"
#include "core/docwords.h"

#include "core/firmrules.h"
#include "core/loginstate.h"
#include "core/moneyposting.h"
#include "core/purchasesave.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/stockledger.h"
#include "db/database.h"
#include "db/procedures.h"

#include <QSqlQuery>
#include <cmath>

namespace kelvo {

namespace {


const QString kSummary = QStringLiteral("销售退货应退帐款");

// The line costs under fixed cost: the cost of one unit of the line's own
// unit times its own quantity; 0 again at the cancel-audit.
void writeLineCosts(db::Database &db, const QString &number, const QList<posting::StockLine> &lines, bool fixedCost)
{
    const QString update = QStringLiteral(
        "UPDATE SalesBackoutDetailTable SET SalesBackoutCostPrice = :c WHERE SalesBackoutNo = :n AND Itm = :i");
    for (const posting::StockLine &l : lines) {
        // A unit cost of 5 and a quantity of 3 store 15 on the line. Without fixed cost the line
        // is set to 0 rather than skipped, so a cost left there earlier is cleared.
        const double cost = fixedCost ? db::proc::GetSalesCostPrice(db, l.itemNo, l.unit) * l.quantity : 0.0;
        db.exec(update, {{QStringLiteral("c"), cost}, {QStringLiteral("n"), number}, {QStringLiteral("i"), l.itm}});
    }
}

}  // namespace

const GoodsAuditKind &salesBackoutAuditKind()
{
    // Built on the first call and shared by the later ones, so nothing in it may depend on the
    // login or the firm's options.
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmSalesBackout"));
        Q_ASSERT(k.doc);
        k.moveKind = posting::MoveKind::SalesReturn;
        k.postedLines = partnerNoteLines(QStringLiteral("客户【%1】退货"));
        k.warehouseColumn = k.doc->warehouseColumn;
        k.checkUserColumn = k.doc->checkUserColumn;
        k.checkDateColumn = k.doc->checkDateColumn;
        k.statementColumn = QStringLiteral("ARNo");
        k.quantityColumn = QStringLiteral("SalesBackoutQuantity");
        k.amountColumn = QStringLiteral("SalesBackoutPrice");
        return k;
    }();
    return kind;
}

// Takes the login's values as a first filling. asStored() later replaces keepARZhang and the
// posting rules, while userNo and today stay as set here.
SalesReturnAuditOptions SalesReturnAuditOptions::fromLogin(const LoginState &l)
{
    SalesReturnAuditOptions o;
    o.keepARZhang = l.KeepARZhang;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.posting = posting::PostingOptions::fromLogin(l);
    o.storedRules = true;
    return o;
}

SalesReturnAuditOptions SalesReturnAuditOptions::asStored(db::Database &db) const
{
    // Options without the flag, filled by hand or already resolved, come back unchanged, so a
    // second call reads nothing.
    if (!storedRules)
        return *this;
    SalesReturnAuditOptions o = *this;
    const FirmRules r = readFirmRules(db);
    o.keepARZhang = r.keepARZhang;
    o.posting.costType = r.costType;
    o.posting.zeroStock = r.zeroStock;
    o.posting.unitPriceDecimals = r.unitPriceDecimals;
    o.posting.storedRules = false;
    o.storedRules = false;
    return o;
}

// Reads without locking and changes nothing, so its answer may be outdated when the cancel-audit
// runs. A number with no stored return yields an empty status and gets the text for an unaudited
// one.
QString cancelAuditSalesBackoutRefusal(db::Database &db, const QString &number)
{
    const QString no = number.trimmed();
    const QString status = db.scalar(QStringLiteral("SELECT SalesBackoutStatus FROM SalesBackoutMasterTable WHERE "
                                                    "SalesBackoutNo = :n"),
                                     {{QStringLiteral("n"), no}})
                               .toString();
    if (status != QStringLiteral("已审核"))
        return QStringLiteral("当前单据未被审核，您无法进行反审作业。");
    // abs() makes the negative amount of a refund count as settled: -30 refuses, 0 does not. The
    // tolerance ignores a rounding remainder.
    if (db.scalar(QStringLiteral("SELECT 1 FROM CustomerAcceptTable WHERE CustomerAcceptNo = :n AND "
                                 "abs(CustomerAcceptOkPrice) > 0.000001"),
                  {{QStringLiteral("n"), no}})
            .isValid())
        return QStringLiteral("当前单据已有收款记录，请您删除收款记录后再进行反审！");
    return {};
}

void auditSalesBackout(db::Database &db, const QString &number, const QString &seen,
                       const SalesReturnAuditOptions &given)
{
    // Outside a checked write the call is wrapped and made again with the same arguments; the
    // inner call finds the checked write open and goes on below.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(*salesBackoutAuditKind().doc), Command::Audit,
                               [&] { auditSalesBackout(db, number, seen, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const SalesReturnAuditOptions options = given.asStored(db);
        GoodsAudit audit(db, salesBackoutAuditKind());
        // The claim comes before the first write, so a return that moved on or is already audited
        // is refused with nothing posted.
        const ClaimedDocument c = audit.claimForAudit(no, seen);
        const QList<posting::StockLine> lines = salesBackoutAuditKind().postedLines(db, audit, c).lines;
        // Any cost type other than 1 and 2 counts as fixed cost. Under 1 and 2 the lines get 0 for
        // now; type 1 has them filled from the ledger further down.
        const bool fixedCost = options.posting.costType != 1 && options.posting.costType != 2;
        writeLineCosts(db, no, lines, fixedCost);
        posting::StockPosting stock(db, options.posting);
        // The pairs of all lines are locked up front, before postLine() handles the first one.
        stock.lockPairs(lines);
        for (const posting::StockLine &l : lines)
            stock.postLine(c.doc, l);

        const QSqlRecord &m = c.master;
        const Money T = posting::storedMoney(m.value(QStringLiteral("SalesBackoutTotalPrice")));
        const Money R = posting::storedMoney(m.value(QStringLiteral("SalesBackoutPaymentPrice")));
        // The stored refund is a positive amount that is negated below; a negative one would turn
        // into money received.
        posting::refuseBelowZero(R, goodsPaymentCaption(QStringLiteral("ST")));
        const bool refunded = R != Money();
        posting::MoneyPosting money(db);
        // A refund needs the open item in any case, since its receipt line names this return.
        // Without a refund the item is left out only when keepARZhang is set.
        if (refunded || !options.keepARZhang) {
            posting::OpenItem item;
            item.customerNo = c.partnerNo;
            item.date = c.doc.date;
            item.summary = kSummary;
            item.number = no;
            item.endDate = storedDate(m.value(QStringLiteral("SalesBackoutEndDate")));
            // A return of 100 with 30 refunded gives total -100 and settled -30, which leaves -70
            // open; without a refund settled is 0.
            item.total = -T;
            item.settled = refunded ? -R : Money();
            money.insertOpenItem(posting::Side::Receivable, item);
        }
        // Follows the last postLine() and precedes the costing from the ledger, which needs the
        // posted rows.
        stock.finishAudit(c.doc);
        // Under the moving average the lines carry the cost taken back.
        if (options.posting.costType == 1)
            costSalesLinesFromLedger(db, no, true);
        // The refund's number last, drawn with its rows and the status (one
        // round trip on PostgreSQL).
        const int appType = refunded ? readFirmRules(db).appType : 0;
        // Collects the writes up to send(): the status alone, or with a refund also the receipt's
        // number and rows.
        QueuedWrites rows(db);
        if (refunded) {
            // The refund: a receipt of minus the refund, which lowers the account.
            posting::MoneyDocument r;
            r.number = QueueDocumentNumber(rows, QStringLiteral("XS"), QStringLiteral("销售收款单"), c.doc.date, appType, [] {
                throw posting::PostingRefused(QStringLiteral("无法获得有效的销售收款单号，请您稍候再试！"));
            });
            // From here on `money` puts its writes into `rows`; the open item above was inserted
            // before this switch.
            money.queueWrites(&rows);
            r.date = c.doc.date;
            r.customerNo = c.partnerNo;
            r.person = m.value(QStringLiteral("SalesBackoutPerson")).toString();
            r.dept = m.value(QStringLiteral("SalesBackoutDept")).toString();
            r.type = QStringLiteral("应收款");
            r.paymentType = m.value(QStringLiteral("SalesBackoutPaymentType")).toString();
            r.accountName = m.value(QStringLiteral("SalesBackoutPaymentName")).toString();
            r.invoiceType = m.value(QStringLiteral("SalesBackoutInvoiceType")).toString();
            r.invoiceNo = m.value(QStringLiteral("SalesBackoutInvoiceNo")).toString();
            // Amount and linesTotal are equal because the receipt has a single line, added below.
            r.amount = -R;
            r.linesTotal = -R;
            r.workUser = options.userNo;
            r.workDate = options.today;
            money.insertDocument(posting::Side::Receivable, r);
            posting::MoneyDocumentLine line;
            line.appNo = no;
            line.appDate = c.doc.date;
            line.summary = QStringLiteral("退%1货款").arg(c.partnerName);
            // With a return of 100 and a refund of 30, total, payable and openBefore are -100 and
            // amount is -30. openBefore is the state before this receipt, although the open item
            // already shows the refund as settled.
            line.total = -T;
            line.payable = -T;
            line.openBefore = -T;
            line.amount = -R;
            money.insertLineOnly(posting::Side::Receivable, r.number, line);
            money.moneyIn(posting::journalOf(r, QStringLiteral("客户收款"), no,
                                             QStringLiteral("收取客户【%1 %2】货款").arg(c.partnerNo, c.partnerName)));
        }
        audit.setStatus(rows, no, QStringLiteral("已审核"), options.userNo, options.today);
        // The queued rows go out here, so this has to stay the last step inside the transaction.
        rows.send();
    });
}

// No row version is passed: the stored return itself, claimed below, decides whether the
// cancel-audit may run.
void cancelAuditSalesBackout(db::Database &db, const QString &number, const SalesReturnAuditOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(*salesBackoutAuditKind().doc), Command::CancelAudit,
                               [&] { cancelAuditSalesBackout(db, number, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const SalesReturnAuditOptions options = given.asStored(db);
        GoodsAudit audit(db, salesBackoutAuditKind());
        const ClaimedDocument c = audit.claimForCancel(no);
        // Refuses while a receipt settles the receivable (before anything moves).
        posting::MoneyPosting(db).deleteOpenItem(posting::Side::Receivable, no);
        const QList<posting::StockLine> lines = audit.storedLines(no, c.warehouseNo, {});
        // `false` writes 0 to the lines whatever the cost type, so no costing rule matters here.
        writeLineCosts(db, no, lines, false);
        posting::StockPosting stock(db, options.posting);
        stock.cancelAudit(c.doc, lines);
        audit.setStatus(no, QStringLiteral("未审核"), options.userNo, options.today);
    });
}

}  // namespace kelvo
