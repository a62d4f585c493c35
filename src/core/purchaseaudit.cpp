#include "core/purchaseaudit.h"

#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/moneyposting.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "db/database.h"

#include <QSqlQuery>
#include <cmath>

namespace kelvo {

namespace {

constexpr double kCent = 0.000001;

const QString kAudited = QStringLiteral("已审核");
const QString kNotAudited = QStringLiteral("未审核");
const QString kPayableSummary = QStringLiteral("采购商品应付款");

QString paymentNumber(db::Database &db, const QDate &date,
                      const QString &refusal = QStringLiteral("无法获得有效的采购付款单，请您稍候再试！"))
{
    const QString no = NextDocumentNumber(db, QStringLiteral("FK"), QStringLiteral("采购付款单"), date);
    if (no.isEmpty())
        throw posting::PostingRefused(refusal);
    return no;
}

// The order named by the receipt's last order-linked line.
QString sourceOrderOf(db::Database &db, const QString &receiptNo)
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
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmStockin"));
        Q_ASSERT(k.doc);
        k.moveKind = posting::MoveKind::PurchaseReceipt;
        k.warehouseColumn = QStringLiteral("StockinWarehouseNo");
        k.checkUserColumn = QStringLiteral("StockinCheckUser");
        k.checkDateColumn = QStringLiteral("StockinCheckDate");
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
        k.warehouseColumn = QStringLiteral("BackoutWarehouseNo");
        k.checkUserColumn = QStringLiteral("BackoutCheckUserNo");
        k.checkDateColumn = QStringLiteral("BackoutCheckDate");
        return k;
    }();
    return kind;
}

PurchaseAuditOptions PurchaseAuditOptions::fromLogin()
{
    PurchaseAuditOptions o;
    o.keepAPZhang = login().KeepAPZhang;
    o.userNo = login().CurrentUserNo;
    o.today = QDate::currentDate();
    o.businessDate = login().BusinessDate.isValid() ? login().BusinessDate : o.today;
    o.posting = posting::PostingOptions::fromLogin();
    return o;
}

std::optional<PrepaymentOffer> stockinPrepaymentOffer(db::Database &db, const QString &receiptNo)
{
    const QString order = sourceOrderOf(db, receiptNo);
    if (order.isEmpty())
        return std::nullopt;
    posting::MoneyPosting money(db);
    QSqlQuery q = db.exec(QStringLiteral("SELECT DueNo FROM DueMasterTable WHERE DueType = '预付款' AND DueOtherNo = :o "
                                         "ORDER BY DueDate, DueNo"),
                          {{QStringLiteral("o"), order}});
    QStringList prepayments;
    while (q.next())
        prepayments << q.value(0).toString();
    for (const QString &no : prepayments) {
        const double left = money.prepaymentLeft(posting::Side::Payable, no);
        if (left > kCent)
            return PrepaymentOffer{order, no, left};
    }
    return std::nullopt;
}

QString prepaymentQuestion(const PrepaymentOffer &offer)
{
    return QStringLiteral("编号为【%1】的采购单有预付款，是否将本单同预付款冲销?").arg(offer.orderNo);
}

void auditStockin(db::Database &db, const QString &number, const QString &seen,
                  const std::optional<PrepaymentOffer> &writeOff, const PurchaseAuditOptions &options)
{
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        GoodsAudit audit(db, stockinAuditKind());
        const QSqlRecord m = audit.claim(
            no, seen, kNotAudited,
            QStringLiteral("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
        const posting::StockDocument doc = audit.stockDocument(m);
        if (!IsMonthOpen(db, doc.date))
            throw posting::PostingRefused(QStringLiteral("当前月份帐务已被锁定，您无法进行审核作业。"));
        const QString supplier = m.value(QStringLiteral("StockinCustomerNo")).toString();
        const QString supplierName =
            db.scalar(QStringLiteral("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = :c"),
                      {{QStringLiteral("c"), supplier}})
                .toString();
        const QList<posting::StockLine> lines =
            audit.storedLines(no, m.value(QStringLiteral("StockinWarehouseNo")).toString(),
                              QStringLiteral("从厂商【%1】处购入商品").arg(supplierName));

        posting::StockPosting stock(db, options.posting);
        stock.lockPairs(lines);
        for (const posting::StockLine &l : lines)
            stock.postLine(doc, l);

        const double T = m.value(QStringLiteral("StockinTotalPrice")).toDouble();
        const double F = m.value(QStringLiteral("StockinFreePrice")).toDouble();
        const double P = m.value(QStringLiteral("StockinPaymentPrice")).toDouble();
        const bool paid = std::fabs(P) > kCent;

        posting::MoneyPosting money(db);
        if (paid || !options.keepAPZhang) {
            posting::OpenItem item;
            item.customerNo = supplier;
            item.date = doc.date;
            item.summary = kPayableSummary;
            item.number = no;
            item.endDate = storedDate(m.value(QStringLiteral("StockinEndDate")));
            item.total = T;
            item.discount = F;
            item.settled = paid ? P : 0;
            money.insertOpenItem(posting::Side::Payable, item);
        }

        if (paid) {
            double W = 0;
            if (writeOff) {
                const double left = money.prepaymentLeft(posting::Side::Payable, writeOff->prepaymentNo);
                if (left + kCent < writeOff->left)
                    throw RowVersionConflict(rowVersionConflictText());
                W = writeOff->left;
            }
            posting::MoneyDocument pay;
            pay.date = doc.date;
            pay.person = m.value(QStringLiteral("StockinUserNo")).toString();
            pay.dept = m.value(QStringLiteral("StockinDept")).toString();
            pay.customerNo = supplier;
            pay.paymentType = m.value(QStringLiteral("StockinPaymentType")).toString();
            pay.accountName = m.value(QStringLiteral("StockinPaymentAccount")).toString();
            pay.invoiceType = m.value(QStringLiteral("StockinInvoiceType")).toString();
            pay.invoiceNo = m.value(QStringLiteral("StockinInvoiceNo")).toString();
            pay.workUser = options.userNo;
            pay.workDate = options.today;

            posting::MoneyDocumentLine line;
            line.appNo = no;
            line.appDate = doc.date;
            line.summary = kPayableSummary;
            line.total = T;
            line.discount = F;
            line.payable = T - F;

            double settledBefore = 0;
            if (W > kCent) {
                // The prepayment covers what it can, without cash.
                const double part = std::min(P, W);
                posting::MoneyDocument k1 = pay;
                k1.number = paymentNumber(db, doc.date);
                k1.type = QStringLiteral("预付转应付款");
                k1.amount = k1.linesTotal = part;
                k1.note = QStringLiteral("采购入库时自动冲销预付款");
                money.insertDocument(posting::Side::Payable, k1);
                posting::MoneyDocumentLine l1 = line;
                l1.settledBefore = 0;
                l1.openBefore = T - F;
                l1.amount = part;
                money.insertLineOnly(posting::Side::Payable, k1.number, l1);
                money.writeOff(posting::Side::Payable, k1.number, writeOff->prepaymentNo, part);
                settledBefore = part;
            }
            const double cash = P - settledBefore;
            if (std::fabs(cash) > kCent) {
                posting::MoneyDocument k = pay;
                k.number = paymentNumber(db, doc.date);
                k.type = QStringLiteral("应付款");
                k.amount = k.linesTotal = cash;
                money.insertDocument(posting::Side::Payable, k);
                posting::MoneyDocumentLine l2 = line;
                l2.settledBefore = settledBefore;
                l2.openBefore = T - F - settledBefore;
                l2.amount = cash;
                money.insertLineOnly(posting::Side::Payable, k.number, l2);
                posting::JournalEntry j;
                j.date = doc.date;
                j.moveCase = QStringLiteral("采购付款");
                j.appNo = k.number;
                j.otherNo = no;
                j.note = QStringLiteral("支付厂商【%1 %2】货款").arg(supplier, supplierName);
                j.accountName = pay.accountName;
                j.paymentType = pay.paymentType;
                j.invoiceType = pay.invoiceType;
                j.invoiceNo = pay.invoiceNo;
                j.amount = cash;
                money.moneyOut(j);
            }
        }

        stock.finishAudit(doc);
        audit.setStatus(no, kAudited, options.userNo, options.today);
    });
}

void cancelAuditStockin(db::Database &db, const QString &number, const PurchaseAuditOptions &options)
{
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        GoodsAudit audit(db, stockinAuditKind());
        const QSqlRecord m =
            audit.claimStatus(no, kAudited, QStringLiteral("当前单据未被审核，您无法进行反审作业。"));
        const posting::StockDocument doc = audit.stockDocument(m);
        if (!IsMonthOpen(db, doc.date))
            throw posting::PostingRefused(QStringLiteral("当前月份帐务已被锁定，您无法进行反审作业。"));
        posting::MoneyPosting money(db);
        // Refuses while a payment settles the payable (before anything moves).
        money.deleteOpenItem(posting::Side::Payable, no);
        const QList<posting::StockLine> lines =
            audit.storedLines(no, m.value(QStringLiteral("StockinWarehouseNo")).toString(), {});
        posting::StockPosting stock(db, options.posting);
        stock.cancelAudit(doc, lines);
        audit.setStatus(no, kNotAudited, options.userNo, options.today);
    });
}

void auditBackout(db::Database &db, const QString &number, const QString &seen, const PurchaseAuditOptions &options)
{
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        GoodsAudit audit(db, backoutAuditKind());
        const QSqlRecord m = audit.claim(
            no, seen, kNotAudited,
            QStringLiteral("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
        const posting::StockDocument doc = audit.stockDocument(m);
        if (!IsMonthOpen(db, doc.date))
            throw posting::PostingRefused(QStringLiteral("当前月份帐务已被锁定，您无法进行审核作业。"));
        const QString supplier = m.value(QStringLiteral("BackoutCustomerNo")).toString();
        const QString supplierName =
            db.scalar(QStringLiteral("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = :c"),
                      {{QStringLiteral("c"), supplier}})
                .toString();
        const QList<posting::StockLine> lines =
            audit.storedLines(no, m.value(QStringLiteral("BackoutWarehouseNo")).toString(),
                              QStringLiteral("退回厂商【%1】商品").arg(supplierName));
        posting::StockPosting stock(db, options.posting);
        stock.lockPairs(lines);
        for (const posting::StockLine &l : lines)
            stock.postLine(doc, l);

        const double T = m.value(QStringLiteral("BackoutTotalPrice")).toDouble();
        const double R = m.value(QStringLiteral("BackoutPaymentPrice")).toDouble();
        const bool refunded = R > kCent;
        posting::MoneyPosting money(db);
        if (refunded || !options.keepAPZhang) {
            posting::OpenItem item;
            item.customerNo = supplier;
            item.date = doc.date;
            item.summary = QStringLiteral("采购退货款");
            item.number = no;
            item.endDate = storedDate(m.value(QStringLiteral("BackoutEndDate")));
            item.total = -T;
            item.settled = refunded ? -R : 0;
            money.insertOpenItem(posting::Side::Payable, item);
        }
        if (refunded) {
            posting::MoneyDocument pay;
            pay.number = paymentNumber(db, doc.date, QStringLiteral("无法获得有效的采购付款单号，请您稍候再试！"));
            pay.date = doc.date;
            pay.person = m.value(QStringLiteral("BackoutUserNo")).toString();
            pay.dept = m.value(QStringLiteral("BackoutDept")).toString();
            pay.customerNo = supplier;
            pay.type = QStringLiteral("应付款");
            pay.otherNo = no;
            pay.paymentType = m.value(QStringLiteral("BackoutPaymentType")).toString();
            pay.accountName = m.value(QStringLiteral("BackoutPaymentAccount")).toString();
            pay.invoiceType = m.value(QStringLiteral("BackoutInvoiceType")).toString();
            pay.invoiceNo = m.value(QStringLiteral("BackoutInvoiceNo")).toString();
            pay.amount = pay.linesTotal = -R;
            pay.workUser = options.userNo;
            pay.workDate = options.today;
            money.insertDocument(posting::Side::Payable, pay);
            posting::MoneyDocumentLine line;
            line.appNo = no;
            line.appDate = doc.date;
            line.summary = QStringLiteral("采购退货帐款");
            line.total = -T;
            line.payable = -T;
            line.openBefore = -T;
            line.amount = -R;
            money.insertLineOnly(posting::Side::Payable, pay.number, line);
            posting::JournalEntry j;
            j.date = doc.date;
            j.moveCase = QStringLiteral("采购付款");
            j.appNo = pay.number;
            j.otherNo = no;
            j.note = QStringLiteral("支付厂商【%1 %2】货款").arg(supplier, supplierName);
            j.accountName = pay.accountName;
            j.paymentType = pay.paymentType;
            j.invoiceType = pay.invoiceType;
            j.invoiceNo = pay.invoiceNo;
            j.amount = -R;
            money.moneyOut(j);
        }
        stock.finishAudit(doc);
        audit.setStatus(no, kAudited, options.userNo, options.today);
    });
}

void cancelAuditBackout(db::Database &db, const QString &number, const PurchaseAuditOptions &options)
{
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        GoodsAudit audit(db, backoutAuditKind());
        const QSqlRecord m =
            audit.claimStatus(no, kAudited, QStringLiteral("当前单据未被审核，您无法进行反审作业。"));
        const posting::StockDocument doc = audit.stockDocument(m);
        if (!IsMonthOpen(db, doc.date))
            throw posting::PostingRefused(QStringLiteral("当前月份帐务已被锁定，您无法进行反审作业。"));
        posting::MoneyPosting(db).deleteOpenItem(posting::Side::Payable, no);
        const QList<posting::StockLine> lines =
            audit.storedLines(no, m.value(QStringLiteral("BackoutWarehouseNo")).toString(), {});
        posting::StockPosting stock(db, options.posting);
        stock.cancelAudit(doc, lines);
        audit.setStatus(no, kNotAudited, options.userNo, options.businessDate);
    });
}

}  // namespace kelvo
