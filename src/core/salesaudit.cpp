#include "core/salesaudit.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/assemblydoc.h"
#include "core/firmrules.h"
#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/moneyposting.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/stockledger.h"
#include "base/money.h"
#include "db/costing.h"
#include "db/database.h"
#include "db/prepared.h"
#include "db/procedures.h"
#include "db/sql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cmath>
#include <functional>

namespace kelvo {

namespace {


const QString kReceivableSummary = QStringLiteral("销售应收帐款");
const QString kAdvanceType = QStringLiteral("预收款");

// Columns of the line grid the screen selects.
constexpr int kItemColumn = 1;
constexpr int kUnitColumn = 9;

// A line marked for assembly, as stored.
struct MarkedLine {
    int itm = 0;
    QString itemNo, unit;
    double quantity = 0;
};

// A bill of materials as ItemInOutView shows it.
struct BillPart {
    QString itemNo, unit;
    double unitPrice = 0, quantity = 0;  // quantity per unit of the bill
};
struct Bill {
    bool exists = false;
    QString unit;            // ItemInOutUnit
    double unitPrice = 0;    // ItemInOutMasterUniPrice
    QString secondUnit;      // the product's ItemUnit1
    double relation = 0;     // the product's ItemUnitRelation
    QList<BillPart> parts;
};

// The bills of the items (keys in lower case), a hundred items a statement;
// an item without a bill has none in the result.
QHash<QString, Bill> readBills(db::Database &db, const QStringList &items)
{
    QHash<QString, Bill> out;
    for (int from = 0; from < items.size(); from += 100) {
        const QStringList chunk = items.mid(from, 100);
        db::Params params;
        const QString in = db::bindList(QStringLiteral("b"), chunk, params);
        QSqlQuery q = db.exec(QStringLiteral("SELECT ItemInOutNo, ItemInOutUnit, ItemInOutMasterUniPrice, ItemUnit1, "
                                             "ItemUnitRelation, ItemNo, ItemUnit, ItemUnitPrice, ItemInOutQuantity "
                                             "FROM ItemInOutView WHERE ItemInOutNo IN (") +
                                  in + QStringLiteral(") ORDER BY ItemInOutNo, Itm"),
                              params);
        while (q.next()) {
            Bill &b = out[q.value(0).toString().toLower()];
            if (!b.exists) {
                b.exists = true;
                b.unit = q.value(1).toString();
                b.unitPrice = q.value(2).toDouble();
                b.secondUnit = q.value(3).toString();
                b.relation = q.value(4).toDouble();
            }
            b.parts.append({q.value(5).toString(), q.value(6).toString(), q.value(7).toDouble(), q.value(8).toDouble()});
        }
        q.finish();
        // Bills without parts.
        QStringList bare;
        for (const QString &i : chunk)
            if (!out.contains(i.toLower()))
                bare << i;
        if (bare.isEmpty())
            continue;
        db::Params p2;
        const QString in2 = db::bindList(QStringLiteral("b"), bare, p2);
        QSqlQuery m = db.exec(QStringLiteral("SELECT ItemInOutNo, ItemInOutUnit FROM ItemInOutMasterTable "
                                             "WHERE ItemInOutNo IN (") + in2 + QLatin1Char(')'),
                              p2);
        while (m.next()) {
            Bill &b = out[m.value(0).toString().toLower()];
            b.exists = true;
            b.unit = m.value(1).toString();
        }
    }
    return out;
}

// Units of the bill per unit of the line.
double unitFactor(const Bill &b, const QString &lineUnit)
{
    if (lineUnit.compare(b.unit, Qt::CaseInsensitive) == 0)
        return 1;
    if (b.unit.compare(b.secondUnit, Qt::CaseInsensitive) != 0)
        return b.relation;
    if (b.relation != 0)
        return 1 / b.relation;
    return 1;
}

QList<MarkedLine> markedLines(db::Database &db, const QString &salesNo)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT Itm, ItemNo, ItemUnit, SalesQuantity FROM SalesDetailTable "
                                         "WHERE SalesNo = :n AND SalesItemInOut = 'Y' ORDER BY Itm"),
                          {{QStringLiteral("n"), salesNo}});
    QList<MarkedLine> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()});
    return out;
}

// The order named by the delivery's last order-linked line.
QString sourceOrderOf(db::Database &db, const QString &salesNo)
{
    return db
        .scalar(QStringLiteral("SELECT SalesSpeakforNo FROM SalesDetailTable WHERE SalesNo = :n "
                               "AND SalesSpeakforNo <> '' AND SalesSpeakforNo IS NOT NULL ORDER BY Itm DESC LIMIT 1"),
                {{QStringLiteral("n"), salesNo}})
        .toString()
        .trimmed();
}

// The order's oldest advance that still has something left, with what is left.
std::optional<std::pair<QString, Money>> openAdvance(db::Database &db, const QString &orderNo, bool lock)
{
    if (orderNo.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT AcceptNo FROM AcceptMasterTable WHERE AcceptType = :t AND "
                                         "AcceptOtherNo = :o ORDER BY AcceptDate, AcceptNo"),
                          {{QStringLiteral("t"), kAdvanceType}, {QStringLiteral("o"), orderNo}});
    QStringList advances;
    while (q.next())
        advances << q.value(0).toString();
    q.finish();
    posting::MoneyPosting money(db);
    for (const QString &no : advances) {
        // Locked before what is left is read: a write-off of it elsewhere
        // either committed already or waits for this one.
        if (lock)
            db.exec(QStringLiteral("SELECT AcceptNo FROM AcceptMasterTable WHERE AcceptNo = :n") + db.forUpdate(),
                    {{QStringLiteral("n"), no}});
        const Money left = money.prepaymentLeft(posting::Side::Receivable, no);
        if (left > Money())
            return std::make_pair(no, left);
    }
    return std::nullopt;
}

// No number of the series the receipts of money are drawn from.
const QString kNoReceiptNumber = QStringLiteral("无法获得有效的销售收款单，请您稍候再试！");

// A receipt of money the audit books: its row, its line on the delivery's
// receivable (inserted already settled), and for cash the account and the
// journal; an advance named is written off by it. Planned while the stock
// is posted, written after it with its number.
using PlannedReceipt = posting::PlannedMoney;

// The receivable of an audit, and the receipts of money it books (written
// by MoneyPosting::bookPlanned once the stock is finished).
QList<PlannedReceipt> postMoney(db::Database &db, const ClaimedDocument &c, bool writeOffAdvance,
                                const SalesAuditOptions &o)
{
    const QSqlRecord &m = c.master;
    const QString no = c.doc.number;
    const Money T = posting::storedMoney(m.value(QStringLiteral("SalesTotalPrice")));
    const Money D = posting::storedMoney(m.value(QStringLiteral("SalesFreePrice")));
    const Money R = posting::storedMoney(m.value(QStringLiteral("SalesPaymentPrice")));
    posting::refuseBelowZero(D, QStringLiteral("优惠金额"));
    posting::refuseBelowZero(R, goodsPaymentCaption(QStringLiteral("XC")));
    const bool received = R != Money();

    posting::MoneyPosting money(db);
    if (received || !o.keepARZhang) {
        posting::OpenItem item;
        item.customerNo = c.partnerNo;
        item.date = c.doc.date;
        item.summary = kReceivableSummary;
        item.number = no;
        item.endDate = storedDate(m.value(QStringLiteral("SalesEndDate")));
        item.total = T;
        item.discount = D;
        item.settled = received ? R : Money();
        money.insertOpenItem(posting::Side::Receivable, item);
    }
    if (!received)
        return {};

    Money W;
    QString advanceNo;
    if (writeOffAdvance) {
        if (const auto adv = openAdvance(db, sourceOrderOf(db, no), true)) {
            advanceNo = adv->first;
            W = adv->second;
        }
    }
    posting::MoneyDocument doc;
    doc.date = c.doc.date;
    doc.customerNo = c.partnerNo;
    doc.person = m.value(QStringLiteral("SalesPerson")).toString();
    doc.dept = m.value(QStringLiteral("SalesDept")).toString();
    doc.paymentType = m.value(QStringLiteral("SalesPaymentType")).toString();
    doc.accountName = m.value(QStringLiteral("SalesPaymentName")).toString();
    doc.invoiceType = m.value(QStringLiteral("SalesInvoiceType")).toString();
    doc.invoiceNo = m.value(QStringLiteral("SalesInvoiceNo")).toString();
    doc.workUser = o.userNo;
    doc.workDate = o.today;

    posting::MoneyDocumentLine line;
    line.appNo = no;
    line.appDate = c.doc.date;
    line.summary = QStringLiteral("收") + c.partnerName + QStringLiteral("货款");
    line.total = T;
    line.discount = D;
    const QString range = posting::openOutOfRangeText(posting::Side::Receivable, no);
    line.payable = posting::inMoneyRange(range, [&] { return T - D; });
    line.openBefore = line.payable;

    return posting::planSettlement(doc, line, range, R, W, advanceNo,
                                   {QStringLiteral("预收转应收"), QStringLiteral("销售出库时自动冲销预付款"),
                                    QStringLiteral("应收款"),
                                    QStringLiteral("收取客户【%1 %2】货款").arg(c.partnerNo, c.partnerName)});
}

// The assembly document of one marked line.
struct Assembly {
    int itm = 0;          // the delivery line
    QString lineItem;
    // Posted under a number of its own until its number is drawn (see
    // numberForPosting).
    posting::DocumentLines posted;
    QString number;  // as its rows bind it: drawn with them (empty: not yet)
};

// What the assembly documents of the marked lines that have parts will
// post, before anything is written; a marked line without a bill refuses.
QList<Assembly> planAssemblies(db::Database &db, const ClaimedDocument &c, const QList<MarkedLine> &marked,
                               const SalesAuditOptions &o)
{
    QStringList items;
    for (const MarkedLine &l : marked)
        if (!items.contains(l.itemNo, Qt::CaseInsensitive))
            items << l.itemNo;
    const QHash<QString, Bill> bills = readBills(db, items);
    QList<Assembly> out;
    for (const MarkedLine &line : marked) {
        const Bill bill = bills.value(line.itemNo.toLower());
        if (!bill.exists)
            throw LineRefused(QStringLiteral("编号为【") + line.itemNo + QStringLiteral("】的商品没有创建拆组档，无法自动拆组！"),
                              line.itm, kItemColumn);
        if (bill.parts.isEmpty())
            continue;  // delivered as an ordinary line
        const double f = unitFactor(bill, line.unit);
        Assembly a;
        a.itm = line.itm;
        a.lineItem = line.itemNo;
        a.posted.doc.date = c.doc.date;
        a.posted.doc.createTime = c.doc.createTime;

        // The product comes in with the delivery line's unit and quantity,
        // so the delivery takes out exactly what came in; q line units are
        // q * f units of the bill, priced at the bill's unit price.
        posting::StockLine in;
        in.kind = posting::MoveKind::AssemblyIn;
        in.itm = 1;
        in.warehouseNo = c.warehouseNo;
        in.itemNo = line.itemNo;
        in.unit = line.unit;
        in.quantity = line.quantity;
        in.unitPrice = RoundTo(bill.unitPrice * f, o.unitPriceDecimals);
        in.amount = lineAmount(in.quantity, in.unitPrice, o.priceDecimals);
        in.note = QStringLiteral("拆组商品入库");
        in.workTime = c.doc.createTime.addSecs(-3600);
        in.checkRank = 2 * line.itm;
        a.posted.lines.append(in);
        int k = 0;
        for (const BillPart &p : bill.parts) {
            posting::StockLine part;
            part.kind = posting::MoveKind::AssemblyOut;
            part.itm = ++k;
            part.warehouseNo = c.warehouseNo;
            part.itemNo = p.itemNo;
            part.unit = p.unit;
            part.quantity = RoundTo(p.quantity * line.quantity * f, o.quantityDecimals);
            part.unitPrice = p.unitPrice;
            part.amount = lineAmount(part.quantity, p.unitPrice, o.priceDecimals);
            part.note = QStringLiteral("拆组商品出库");
            part.checkRank = 2 * line.itm + 1;
            a.posted.lines.append(part);
        }
        out.append(a);
    }
    return out;
}

const QString kAssemblyPrefix = QStringLiteral("CZ");
const QString kAssemblyTitle = QStringLiteral("商品拆组单");

[[noreturn]] void refuseNoAssemblyNumber()
{
    throw posting::PostingRefused(QStringLiteral("无法获得有效的拆组单号，请您稍候再试！"));
}

// Gives the planned documents the numbers they post under. The ledger
// orders the rows of one posting by document number, so a document posts
// under what stands among this posting's numbers as its drawn number will:
// the series' head (every number of the series of this period begins with
// it), the line order, then a mark no drawn number has and one of this
// audit alone (the rows are written before its commit). The drawn numbers
// replace them in the round trip that draws them (writeAssemblies), so that
// the series is held from there to the commit only. False for a delivery
// whose own number begins with that head, which could stand either side of
// a drawn number: its documents draw their numbers at once
// (drawAssemblyNumbers).
bool numberForPosting(const ClaimedDocument &c, QList<Assembly> &assemblies, int appType)
{
    const QString head = DocumentNumberHead(kAssemblyPrefix, c.doc.date, appType);
    if (c.doc.number.trimmed().startsWith(head, Qt::CaseInsensitive))
        return false;
    const QString mark = QLatin1Char('~') + QUuid::createUuid().toString(QUuid::Id128);
    int order = 0;
    for (Assembly &a : assemblies)
        a.posted.doc.number = head + QString::number(++order).rightJustified(9, QLatin1Char('0')) + mark;
    return true;
}

// The numbers of the planned documents drawn at once, in line order.
void drawAssemblyNumbers(db::Database &db, const ClaimedDocument &c, QList<Assembly> &assemblies, int appType)
{
    for (Assembly &a : assemblies) {
        a.number = NextDocumentNumber(db, kAssemblyPrefix, kAssemblyTitle, c.doc.date, appType);
        if (a.number.isEmpty())
            refuseNoAssemblyNumber();
        a.posted.doc.number = a.number;
    }
}

// The product lines of the planned documents, under the numbers they post
// under: the cost of a product entering comes from them. They wait for the
// next statement on PostgreSQL.
void writeAssemblyProducts(db::Database &db, const QList<Assembly> &assemblies)
{
    QueuedWrites rows(db);
    for (const Assembly &a : assemblies) {
        const posting::StockLine &in = a.posted.lines.first();
        rows.exec(QStringLiteral("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, "
                                 "InOutStocksInQuantity, InOutStocksInPrice, InOutStocksInNote) "
                                 "VALUES (:Y1, 1, :Y3, :Y4, :Y5, :Y6, :Y7, '')"),
                  {{QStringLiteral("Y1"), a.posted.doc.number},
                   {QStringLiteral("Y3"), in.itemNo},
                   {QStringLiteral("Y4"), SqlText(in.unit)},
                   {QStringLiteral("Y5"), in.unitPrice},
                   {QStringLiteral("Y6"), in.quantity},
                   {QStringLiteral("Y7"), in.amount.toDouble()}});
    }
}

// Draws the numbers of the planned documents in line order with the rows
// that carry them (on PostgreSQL in the round trip of `rows`): the ledger
// rows and product lines posted under another number take theirs, the part
// lines and the masters are written audited, and the delivery lines carry
// them.
void writeAssemblies(QueuedWrites &rows, const ClaimedDocument &c, QList<Assembly> &assemblies,
                     const SalesAuditOptions &o, int appType)
{
    const QSqlRecord &m = c.master;
    for (Assembly &a : assemblies)
        if (a.number.isEmpty())
            a.number = QueueDocumentNumber(rows, kAssemblyPrefix, kAssemblyTitle, c.doc.date, appType,
                                           refuseNoAssemblyNumber);
    for (const Assembly &a : assemblies) {
        const QString &number = a.number;
        if (a.posted.doc.number != number) {
            const db::Params renamed{{QStringLiteral("n"), number}, {QStringLiteral("p"), a.posted.doc.number}};
            rows.exec(QStringLiteral("UPDATE ItemMoveTable SET RelationNo = :n WHERE RelationNo = :p"), renamed);
            // The rows the posting booked beside them (a cover's cost
            // adjustments, named and noted after the covering and the
            // corrected documents) take the number inside their own.
            rows.exec(QStringLiteral("UPDATE ItemMoveTable SET RelationNo = REPLACE(RelationNo, :p, :n), MoveNote = "
                                     "REPLACE(MoveNote, :p, :n) WHERE ItemMovePostNo IN (SELECT ItemMovePostNo FROM "
                                     "ItemMoveTable WHERE RelationNo = :n) AND instr(RelationNo, :p) > 0"),
                      renamed);
            rows.exec(QStringLiteral("UPDATE InOutStocksInTable SET InOutStocksNo = :n WHERE InOutStocksNo = :p"),
                      renamed);
            // Cost rows that keep its rows among those owing a shortfall
            // name them by the number they take (a JSON string of the
            // number, which neither number needs to escape). The states
            // kept at later month starts went with the ledger rows' new
            // number.
            QSet<QString> pairs;
            for (const posting::StockLine &l : a.posted.lines) {
                const QString k = l.warehouseNo.toLower() + QChar(0x1f) + l.itemNo.toLower();
                if (pairs.contains(k))
                    continue;
                pairs.insert(k);
                rows.exec(QStringLiteral("UPDATE StockinUnitPriceTable SET AreaStocksOwed = REPLACE(AreaStocksOwed, "
                                         "'\"' || :p || '\"', '\"' || :n || '\"') WHERE ItemNo = :i AND "
                                         "WarehouseNo = :w AND AreaStocksOwed IS NOT NULL"),
                          {{QStringLiteral("n"), number},
                           {QStringLiteral("p"), a.posted.doc.number},
                           {QStringLiteral("i"), l.itemNo},
                           {QStringLiteral("w"), l.warehouseNo}});
            }
        }
        const posting::StockLine &in = a.posted.lines.first();
        double outQty = 0;
        Money outPrice;
        for (const posting::StockLine &part : a.posted.lines.mid(1)) {
            outQty += part.quantity;
            outPrice += part.amount;
            rows.exec(QStringLiteral("INSERT INTO InOutStocksOutTable (InOutStocksNo, Itm, ItemNo, ItemUnit, "
                                     "ItemUnitPrice, InOutStocksOutQuantity, InOutStocksOutPrice, InOutStocksOutNote) "
                                     "VALUES (:Z1, :Z2, :Z3, :Z4, :Z5, :Z6, :Z7, '')"),
                      {{QStringLiteral("Z1"), number},
                       {QStringLiteral("Z2"), part.itm},
                       {QStringLiteral("Z3"), part.itemNo},
                       {QStringLiteral("Z4"), SqlText(part.unit)},
                       {QStringLiteral("Z5"), part.unitPrice},
                       {QStringLiteral("Z6"), part.quantity},
                       {QStringLiteral("Z7"), part.amount.toDouble()}});
        }
        rows.exec(QStringLiteral("INSERT INTO InOutStocksMasterTable (InOutStocksNo, InOutStocksDate, InOutStocksStatus, "
                                 "InWarehouseNo, OutWarehouseNo, InOutStocksPerson, InOutStocksDept, InOutStocksOtherNo, "
                                 "InTotalQuantity, InTotalPrice, OutTotalQuantity, OutTotalPrice, InOutStocksMasterNote, "
                                 "InOutStocksWorkDate, InOutStocksWorkPerson, InOutStocksCheckDate, "
                                 "InOutStocksCheckPerson, CreateTime) VALUES (:X1, :X2, :X3, :X4, :X5, :X6, :X7, :X8, "
                                 ":X9, :X10, :X11, :X12, :X13, :X14, :X15, :X16, :X17, :X18)"),
                  {{QStringLiteral("X1"), number},
                   {QStringLiteral("X2"), SqlDate(o.businessDate)},
                   {QStringLiteral("X3"), kAudited},
                   {QStringLiteral("X4"), c.warehouseNo},
                   {QStringLiteral("X5"), c.warehouseNo},
                   {QStringLiteral("X6"), SqlText(m.value(QStringLiteral("SalesPerson")).toString())},
                   {QStringLiteral("X7"), SqlText(m.value(QStringLiteral("SalesDept")).toString())},
                   {QStringLiteral("X8"), c.doc.number},
                   {QStringLiteral("X9"), in.quantity},
                   {QStringLiteral("X10"), in.amount.toDouble()},
                   {QStringLiteral("X11"), outQty},
                   {QStringLiteral("X12"), outPrice.toDouble()},
                   {QStringLiteral("X13"), SqlText(m.value(QStringLiteral("SalesNote")).toString())},
                   {QStringLiteral("X14"), SqlDate(o.today)},
                   {QStringLiteral("X15"), SqlText(o.userNo)},
                   {QStringLiteral("X16"), SqlDate(o.today)},
                   {QStringLiteral("X17"), SqlText(o.userNo)},
                   {QStringLiteral("X18"), c.doc.createTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
        rows.exec(QStringLiteral("UPDATE SalesDetailTable SET SalesItemInOutNo = :U1 WHERE SalesNo = :U2 AND Itm = :U3"),
                  {{QStringLiteral("U1"), number}, {QStringLiteral("U2"), c.doc.number}, {QStringLiteral("U3"), a.itm}});
    }
}

// Under fixed cost each line costs GetSalesCostPrice of its item and unit
// times its quantity (one statement per item and unit).
void writeSalesCost(db::Database &db, const QString &salesNo, const QList<posting::StockLine> &lines)
{
    QSet<QString> done;
    for (const posting::StockLine &l : lines) {
        const QString k = l.itemNo + QChar(0x1f) + l.unit;
        if (done.contains(k))
            continue;
        done.insert(k);
        db.exec(QStringLiteral("UPDATE SalesDetailTable SET SalesCostPrice = SalesQuantity * :c "
                               "WHERE SalesNo = :n AND ItemNo = :i AND ItemUnit = :u"),
                {{QStringLiteral("c"), db::proc::GetSalesCostPrice(db, l.itemNo, l.unit)},
                 {QStringLiteral("n"), salesNo},
                 {QStringLiteral("i"), l.itemNo},
                 {QStringLiteral("u"), l.unit}});
    }
}

// A shortage of the posting, worded for the delivery and naming the
// delivery line (an assembly's line is that of its delivery line).
[[noreturn]] void rethrowShortage(const posting::StockShortage &e, const QString &salesNo,
                                  const QHash<QString, std::pair<int, QString>> &assemblies, bool cancel)
{
    const auto a = assemblies.constFind(e.documentNo());
    if (e.documentNo().compare(salesNo, Qt::CaseInsensitive) == 0 || a == assemblies.constEnd())
        throw posting::StockShortage(e.message(), e.itemNo(), e.warehouseNo(), e.itm(), e.kind(), salesNo);
    const int itm = a->first;
    const QString lineItem = a->second;
    QString message;
    if (e.kind() == posting::MoveKind::AssemblyOut)
        message = QStringLiteral("编号为[") + lineItem + QStringLiteral("]的商品拆组库存不足，不足商品编号为【") + e.itemNo() +
                  QStringLiteral("】 。本单无法审核");
    else
        message = QStringLiteral("编号为[") + lineItem +
                  (cancel ? QStringLiteral("]的商品库存不足，本单无法反审") : QStringLiteral("]的商品库存不足，本单无法审核"));
    throw posting::StockShortage(message, e.itemNo(), e.warehouseNo(), itm, e.kind(), salesNo);
}

// After an unconvertible unit: the delivery line it belongs to, by the
// lines in the order they were posted.
[[noreturn]] void rethrowUnit(db::Database &db, const posting::UnitConversionFailed &e,
                              const QList<std::pair<int, posting::StockLine>> &posted)
{
    for (const auto &[itm, l] : posted) {
        if (!db::proc::GetMainUnit(db, l.itemNo, l.unit, 1, 0))
            throw LineRefused(e.message(), itm,
                              l.kind == posting::MoveKind::SalesDelivery ? kUnitColumn : kItemColumn);
    }
    throw;
}

QString trimmedNo(const QString &n) { return n.trimmed(); }

}  // namespace

const GoodsAuditKind &salesAuditKind()
{
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmSales"));
        Q_ASSERT(k.doc);
        k.moveKind = posting::MoveKind::SalesDelivery;
        k.postedLines = partnerNoteLines(QStringLiteral("出售商品给【%1】"));
        k.warehouseColumn = k.doc->warehouseColumn;
        k.checkUserColumn = k.doc->checkUserColumn;
        k.checkDateColumn = k.doc->checkDateColumn;
        k.statementColumn = QStringLiteral("ARNo");
        k.quantityColumn = QStringLiteral("SalesQuantity");
        k.amountColumn = QStringLiteral("SalesPrice");
        return k;
    }();
    return kind;
}

SalesAuditOptions SalesAuditOptions::fromLogin(const LoginState &l)
{
    SalesAuditOptions o;
    o.costType = l.CostType;
    o.keepARZhang = l.KeepARZhang;
    o.zeroStock = l.ZeroStock;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.businessDate = l.BusinessDate.isValid() ? l.BusinessDate : o.today;
    o.quantityDecimals = l.QuantityDecimals;
    o.unitPriceDecimals = l.UnitPriceDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.storedRules = true;
    return o;
}

SalesAuditOptions SalesAuditOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    SalesAuditOptions o = *this;
    o.costType = r.costType;
    o.keepARZhang = r.keepARZhang;
    o.zeroStock = r.zeroStock;
    o.quantityDecimals = r.quantityDecimals;
    o.unitPriceDecimals = r.unitPriceDecimals;
    o.priceDecimals = r.priceDecimals;
    o.storedRules = false;
    return o;
}

posting::PostingOptions SalesAuditOptions::postingOptions() const
{
    posting::PostingOptions p;
    p.costType = costType;
    p.zeroStock = zeroStock;
    p.unitPriceDecimals = unitPriceDecimals;
    p.storedRules = storedRules;
    return p;
}

QString salesAdvanceOrder(db::Database &db, const QString &salesNo)
{
    const QString no = trimmedNo(salesNo);
    const QVariant received = db.scalar(QStringLiteral("SELECT SalesPaymentPrice FROM SalesMasterTable WHERE SalesNo = :n"),
                                        {{QStringLiteral("n"), no}});
    // Only an amount received (above zero) can write an advance off.
    if (!received.isValid() || posting::storedMoney(received) <= Money())
        return {};
    const QString order = sourceOrderOf(db, no);
    return openAdvance(db, order, false) ? order : QString();
}

QString salesAdvanceQuestion(const QString &orderNo)
{
    return QStringLiteral("编号为【%1】的销售单有预收款，是否将本单同预收款冲销?").arg(orderNo);
}

void auditSales(db::Database &db, const QString &salesNo, const QString &seen, bool writeOffAdvance,
                const SalesAuditOptions &given)
{
    writeOwnChecked(db, given.userNo, QStringLiteral("FrmSales"), Command::Audit, [&] {
        const QString no = trimmedNo(salesNo);
        // What the transaction posted, for the refusals that name a line.
        QHash<QString, std::pair<int, QString>> assemblyLines;
        QList<std::pair<int, posting::StockLine>> posted;
        try {
            posting::runDocumentTransaction(db, [&] {
                const SalesAuditOptions options = given.asStored(db);
                assemblyLines.clear();
                posted.clear();
                GoodsAudit audit(db, salesAuditKind());
                ClaimedDocument c;
                try {
                    c = audit.claimForAudit(no, seen);
                } catch (const RowVersionConflict &) {
                    // The document this screen shows is audited already.
                    if (currentRowVersion(db, QStringLiteral("SalesMasterTable"), QStringLiteral("SalesNo"), no) == seen &&
                        db.scalar(QStringLiteral("SELECT SalesStatus FROM SalesMasterTable WHERE SalesNo = :n"),
                                  {{QStringLiteral("n"), no}})
                                .toString() == kAudited)
                        throw posting::PostingRefused(QStringLiteral("当前单据已被审核过，您无法再进行审核作业"));
                    throw;
                }
                const QList<posting::StockLine> lines = salesAuditKind().postedLines(db, audit, c).lines;
                // Assembly documents first: their product enters before the
                // delivery takes it out again.
                QList<Assembly> assemblies = planAssemblies(db, c, markedLines(db, no), options);
                QList<posting::StockLine> all;
                for (const Assembly &a : assemblies) {
                    for (const posting::StockLine &l : a.posted.lines)
                        posted.append({a.itm, l});
                    all += a.posted.lines;
                }
                QList<posting::StockLine> own = lines;
                for (posting::StockLine &l : own) {
                    l.checkRank = 2 * l.itm;
                    posted.append({l.itm, l});
                }
                all += own;

                // The assembly documents post under numbers of their own
                // until theirs are drawn, last, with the receipts' numbers.
                const int appType = assemblies.isEmpty() ? 0 : readFirmRules(db).appType;
                const bool drawnLast = numberForPosting(c, assemblies, appType);
                if (drawnLast)
                    writeAssemblyProducts(db, assemblies);
                // The pairs are held before any document number is drawn, as
                // the other audits take them.
                posting::StockPosting stock(db, options.postingOptions());
                stock.lockPairs(all);
                if (!drawnLast) {
                    drawAssemblyNumbers(db, c, assemblies, appType);
                    writeAssemblyProducts(db, assemblies);
                }
                for (const Assembly &a : assemblies) {
                    assemblyLines.insert(a.posted.doc.number, {a.itm, a.lineItem});
                    for (const posting::StockLine &l : a.posted.lines)
                        stock.postLine(a.posted.doc, l);
                }
                for (const posting::StockLine &l : own)
                    stock.postLine(c.doc, l);
                if (options.costType != 1 && options.costType != 2)
                    writeSalesCost(db, no, lines);

                QList<PlannedReceipt> receipts = postMoney(db, c, writeOffAdvance, options);

                stock.finishAudit(c.doc);
                // Under the moving average the lines cost what left the stock.
                if (options.costType == 1)
                    costSalesLinesFromLedger(db, no, false);
                // The numbers last, right before their rows: the assembly
                // documents' first, then the receipts'.
                posting::MoneyPosting(db).bookPlanned(
                    posting::Side::Receivable, receipts, no,
                    {QStringLiteral("XS"), QStringLiteral("销售收款单"), kNoReceiptNumber},
                    [&](QueuedWrites &rows) { audit.setStatus(rows, no, kAudited, options.userNo, options.today); },
                    [&](QueuedWrites &rows) { writeAssemblies(rows, c, assemblies, options, appType); });
            });
        } catch (const posting::StockShortage &e) {
            rethrowShortage(e, no, assemblyLines, false);
        } catch (const posting::UnitConversionFailed &e) {
            rethrowUnit(db, e, posted);
        }
    });
}

QString cancelAuditSalesRefusal(db::Database &db, const QString &salesNo)
{
    const QString no = trimmedNo(salesNo);
    QSqlQuery q = db.exec(QStringLiteral("SELECT SalesDate, SalesStatus FROM SalesMasterTable WHERE SalesNo = :n"),
                          {{QStringLiteral("n"), no}});
    if (!q.next())
        return QStringLiteral("当前单据未被审核，您无法进行反审作业。");
    const QDate date = storedDate(q.value(0));
    const QString status = q.value(1).toString();
    q.finish();
    if (!IsMonthOpen(db, date))
        return QStringLiteral("当前月份帐务已被锁定，您无法进行反审作业。");
    if (status == kNotAudited)
        return QStringLiteral("当前单据未被审核，您无法进行反审作业。");
    const QVariant settled =
        db.scalar(QStringLiteral("SELECT CustomerAcceptOkPrice FROM CustomerAcceptTable WHERE CustomerAcceptNo = :n "
                                 "AND abs(CustomerAcceptOkPrice) > 0.000001"),
                  {{QStringLiteral("n"), no}});
    if (settled.isValid())
        return QStringLiteral("当前单据已有收款记录，请您删除收款记录后再进行反审！");
    return {};
}

void cancelAuditSales(db::Database &db, const QString &salesNo, const SalesAuditOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(*salesAuditKind().doc), Command::CancelAudit,
                               [&] { cancelAuditSales(db, salesNo, given); });
    const QString no = trimmedNo(salesNo);
    QHash<QString, std::pair<int, QString>> assemblyLines;
    try {
        posting::runDocumentTransaction(db, [&] {
            const SalesAuditOptions options = given.asStored(db);
            assemblyLines.clear();
            GoodsAudit audit(db, salesAuditKind());
            const ClaimedDocument c = audit.claimForCancel(no);
            // Refuses while a receipt settles the receivable (before anything moves).
            posting::MoneyPosting(db).deleteOpenItem(posting::Side::Receivable, no);

            // The assembly documents this delivery generated, each with the
            // delivery line that carries its number.
            QHash<QString, std::pair<int, QString>> lineOf;
            {
                QSqlQuery q = db.exec(QStringLiteral("SELECT SalesItemInOutNo, Itm, ItemNo FROM SalesDetailTable "
                                                     "WHERE SalesNo = :n AND SalesItemInOutNo <> ''"),
                                      {{QStringLiteral("n"), no}});
                while (q.next())
                    lineOf.insert(q.value(0).toString(), {q.value(1).toInt(), q.value(2).toString()});
            }
            QList<posting::DocumentLines> docs;
            QStringList generated;
            {
                QSqlQuery q = db.exec(QStringLiteral("SELECT InOutStocksNo, InWarehouseNo, OutWarehouseNo FROM "
                                                     "InOutStocksMasterTable WHERE InOutStocksOtherNo = :n "
                                                     "ORDER BY InOutStocksNo"),
                                      {{QStringLiteral("n"), no}});
                QList<std::tuple<QString, QString, QString>> masters;
                while (q.next())
                    masters.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
                q.finish();
                for (const auto &[cz, inWh, outWh] : masters) {
                    posting::DocumentLines dl;
                    dl.doc = c.doc;
                    dl.doc.number = cz;
                    generated << dl.doc.number;
                    const std::pair<int, QString> line = lineOf.value(dl.doc.number, {0, QString()});
                    assemblyLines.insert(dl.doc.number, line);
                    dl.lines = assemblyStockLines(db, dl.doc.number, inWh, outWh, 2 * line.first);
                    docs.append(dl);
                }
            }
            posting::DocumentLines own;
            own.doc = c.doc;
            own.lines = audit.storedLines(no, c.warehouseNo, {});
            for (posting::StockLine &l : own.lines)
                l.checkRank = 2 * l.itm;
            docs.append(own);

            posting::StockPosting(db, options.postingOptions()).cancelAudit(docs);
            for (const QString &cz : generated) {
                for (const char *table : {"InOutStocksMasterTable", "InOutStocksInTable", "InOutStocksOutTable"})
                    db.exec(QStringLiteral("DELETE FROM %1 WHERE InOutStocksNo = :n").arg(QLatin1String(table)),
                            {{QStringLiteral("n"), cz}});
            }
            db.exec(QStringLiteral("UPDATE SalesDetailTable SET SalesCostPrice = 0, SalesItemInOutNo = '' "
                                   "WHERE SalesNo = :n"),
                    {{QStringLiteral("n"), no}});
            audit.setStatus(no, kNotAudited, options.userNo, options.today);
        });
    } catch (const posting::StockShortage &e) {
        rethrowShortage(e, no, assemblyLines, true);
    }
}

}  // namespace kelvo
