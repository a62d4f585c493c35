#include "core/orderdoc.h"
#include "core/docwords.h"

#include "core/documentdesc.h"
#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "core/moneyposting.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"
#include "db/database.h"
#include "db/prepared.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace kelvo {

namespace {


// Where an order kind keeps what is written, and its words. Names are fixed
// here, never taken from data.
struct OrderLayout {
    QString formName;  // the kind in the registry of document kinds
    QString noNumber;
    QString dept, otherNo, address, contact, phone, fax;
    QString invoiceType;  // empty: none
    QString paymentType, freePrice, totalTax, totalQuantity, totalRebate, note, workUser, workDate;
    QString quantity, amount, needDate, taken, detailNote;
    QString customerOrderNo, rebate, itemInOut;  // empty: none
    QString unitRefusal, lowerRefusal, lineRefusal, deleteRefusal;
    // The prepayment / advance.
    posting::Side side;
    QString moneyNoNumber, moneyType, moneyTypeColumn, moneyOtherColumn, cxTable, aboutTable, journalNote,
        writeOffRefusal;
    // Taken from the registry (describedOrder): the order's number prefix
    // and title, tables, key, date, status, partner, person, warehouse
    // (empty: none) and total columns; the payment's or receipt's prefix,
    // title, table and key.
    QString prefix{}, title{}, master{}, detail{}, key{}, date{}, status{}, customer{}, user{}, warehouse{},
        totalPrice{};
    QString moneyPrefix{}, moneyTitle{}, moneyMaster{}, moneyKey{};
};

OrderLayout describedOrder(OrderLayout l)
{
    takeDescribedNames(l, describedKind(l.formName));
    const DocumentDescription &money = describedKind(l.side == posting::Side::Payable ? QStringLiteral("FrmDue")
                                                                                       : QStringLiteral("FrmAccept"));
    l.moneyPrefix = money.prefix;
    l.moneyTitle = money.numberTitle;
    l.moneyMaster = money.masterTable;
    l.moneyKey = money.keyColumn;
    return l;
}

const OrderLayout &layoutOf(OrderKind kind)
{
    static const OrderLayout purchase = describedOrder({
        "FrmSpeakfor", "无法获得有效的采购单号码，请您稍候再试！", "SpeakforDept", "SpeakforOtherNo", "SpeakforAddress",
        "SpeakforContact", "SpeakforPhone", "SpeakforFax", {}, "SpeakforPaymentType", {}, "SpeakforTotalTaxPrice",
        "SpeakforTotalQuantity", {}, "SpeakforNote", "SpeakforWorkUser", "SpeakforWorkDate", "ItemQuantity",
        "ItemPrice", "SpeakforNeedDate", "SpeakforStockinQuantity", "SpeakforDetailNote", {}, {}, {},
        "第【%1】项商品已有到货数量，不可更改单位！", "第【%1】项商品的采购数量不可小于到货数量！", "当前明细已有到货数量，无法进行删除。", "当前单据已有交货资料，您无法进行删除作业。",
        posting::Side::Payable, "无法获得有效的付款单号，请您稍候再试！", "预付款", "DueType", "DueOtherNo", "CXTable", "DueAboutTable",
        "支付厂商【%1 %2】预付款", "当前单据的预付款，已被单号为【%1】的单据所冲销！"});
    static const OrderLayout sales = describedOrder({
        "FrmSalesSpeakfor", "无法获得有效的销售订购单号，请您稍候再试！", "SalesSpeakforDept", "SalesSpeakforOtherNo",
        "SalesSpeakforPlace", "SalesSpeakforContact", "SalesSpeakforPhone", "SalesSpeakforFax",
        "SalesSpeakforInvoiceType", "SalesSpeakforPaymentType", "SalesSpeakforFreePrice",
        "SalesSpeakforTotalTaxPrice", "SalesSpeakforTotalQuantity", "SalesSpeakforTotalFLPrice", "SalesSpeakforNote",
        "SalesSpeakforWorkUser", "SalesSpeakforWorkDate", "SalesSpeakforQuantity", "SalesSpeakforPrice",
        "SalesSpeakforNeedDate", "SalesSpeakforSalesQuantity", "SalesSpeakforDetailNote", "CustomerOrderNo",
        "SalesSpeakforFLPrice", "SalesSpeakforItemInOut", "第【%1】项商品已有出库数量，不可更改单位！", "第【%1】项商品订购数量不可小于出库数量！",
        "当前明细已有出库数量，无法进行删除。", "当前订单已有销货明细，您无法进行删除作业。", posting::Side::Receivable, "无法获得有效的收款单号，请您稍候再试！", "预收款",
        "AcceptType", "AcceptOtherNo", "AcceptCXTable", "AcceptAboutTable", "收取客户【%1 %2】预收款",
        "当前单据的预收款，已被单号为【%1】的单据所冲销！"});
    return kind == OrderKind::Purchase ? purchase : sales;
}

using Totals = LinesTotals;

Totals totalsOf(const QList<OrderLine> &lines, const OrderSaveOptions &o)
{
    return linesTotals(lines, o.taxIncluded, o.priceDecimals, o.quantityDecimals, o.totalDecimals,
                       [](const OrderLine &l) { return l.rebate.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0; });
}

struct StoredLine {
    QString unit;
    double taken = 0;
};

void insertLines(db::Database &db, const OrderLayout &k, const QString &number, const QList<OrderLine> &lines,
                 bool change, int nextEstItm, const QHash<int, StoredLine> &stored, const OrderSaveOptions &o)
{
    for (const OrderLine &l : lines)
        refuseUnrecordableGoodsLine(l.itm, l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
    QStringList cols{k.key,        QStringLiteral("Itm"),      QStringLiteral("ItemNo"),
                     QStringLiteral("ItemUnit"), k.quantity,   QStringLiteral("ItemUnitPrice"),
                     QStringLiteral("Discount"), QStringLiteral("Rate"), QStringLiteral("TaxPrice"),
                     k.amount,     k.taken,    k.needDate,
                     QStringLiteral("EstItm"),   k.detailNote};
    for (const QString &c : {k.customerOrderNo, k.rebate, k.itemInOut})
        if (!c.isEmpty())
            cols << c;
    QStringList marks;
    QList<QByteArray> names;
    for (int i = 0; i < cols.size(); ++i) {
        marks << QStringLiteral(":v%1").arg(i);
        names << QByteArray("v") + QByteArray::number(i);
    }
    // Prepared once for all the lines.
    db::Prepared insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(k.detail, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const OrderLine &l : lines) {
        const int estItm = change ? (l.estItm ? *l.estItm : nextEstItm++) : l.itm;
        double taken = 0;
        if (change && l.estItm && stored.contains(*l.estItm)) {
            const StoredLine &s = stored.value(*l.estItm);
            taken = s.taken;
            if (std::fabs(taken) > kEps) {
                if (l.unit.trimmed().compare(s.unit.trimmed(), Qt::CaseInsensitive) != 0)
                    throw posting::PostingRefused(k.unitRefusal.arg(l.itm));
                if (l.quantity + kEps < taken)
                    throw posting::PostingRefused(k.lowerRefusal.arg(l.itm));
            }
        }
        const LineAmounts a = lineTaxAndAmount(l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
        QVariantList values{number,
                            l.itm,
                            SqlText(l.itemNo.trimmed()),
                            SqlText(l.unit.trimmed()),
                            l.quantity,
                            l.unitPrice,
                            l.discount,
                            l.rate,
                            a.tax,
                            a.amount,
                            taken,
                            l.needDate.isValid() ? QVariant(SqlDate(l.needDate)) : QVariant(),
                            estItm,
                            SqlText(l.note)};
        if (!k.customerOrderNo.isEmpty())
            values << SqlText(l.customerOrderNo);
        if (!k.rebate.isEmpty())
            values << SqlText(l.rebate);
        if (!k.itemInOut.isEmpty())
            values << SqlText(l.itemInOut);
        for (int i = 0; i < values.size(); ++i)
            insert.bind(names[i].constData(), values[i]);
        insert.exec();
    }
}

QList<std::pair<QString, QVariant>> masterValues(const OrderLayout &k, const OrderHeader &h, const Totals &t,
                                                 const OrderSaveOptions &o)
{
    const bool prepaid = std::fabs(h.prepayment) > kEps;
    QList<std::pair<QString, QVariant>> v{{k.date, SqlDate(h.date)},
                                          {k.status, QStringLiteral("未审核")},
                                          {k.customer, SqlText(h.customerNo.trimmed())},
                                          {k.user, SqlText(h.userNo.trimmed())},
                                          {k.dept, SqlText(h.dept.trimmed())},
                                          {k.otherNo, SqlText(h.otherNo.trimmed())},
                                          {k.address, SqlText(h.address.trimmed())},
                                          {k.contact, SqlText(h.contact.trimmed())},
                                          {k.phone, SqlText(h.phone.trimmed())},
                                          {k.fax, SqlText(h.fax.trimmed())},
                                          {k.paymentType, SqlText(h.paymentType)},
                                          {QStringLiteral("AccountName"), prepaid ? SqlText(h.accountName) : SqlText({})},
                                          {QStringLiteral("PaymentPrice"), h.prepayment},
                                          {k.totalTax, t.tax},
                                          {k.totalQuantity, t.quantity},
                                          {k.totalPrice, t.amount},
                                          {k.note, SqlText(h.note.trimmed())},
                                          {k.workUser, SqlText(o.userNo)},
                                          {k.workDate, SqlDate(o.today)}};
    if (!k.warehouse.isEmpty())
        v.append({k.warehouse, SqlText(h.warehouseNo.trimmed())});
    if (!k.invoiceType.isEmpty())
        v.append({k.invoiceType, SqlText(h.invoiceType)});
    if (!k.freePrice.isEmpty())
        v.append({k.freePrice, h.freePrice});
    if (!k.totalRebate.isEmpty())
        v.append({k.totalRebate, t.rebate});
    return v;
}

bool claimOrder(db::Database &db, const OrderLayout &k, const QString &number, const QString &seen)
{
    return claimRowVersion(db, k.master, k.key, number, seen, k.status, QStringLiteral("未审核"));
}

QStringList prepaymentsOf(db::Database &db, const OrderLayout &k, const QString &number)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :t AND %4 = :n ORDER BY %1")
                              .arg(k.moneyKey, k.moneyMaster, k.moneyTypeColumn, k.moneyOtherColumn),
                          {{QStringLiteral("t"), k.moneyType}, {QStringLiteral("n"), number}});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

}  // namespace

QString orderChangedElsewhereText() { return kChanged; }

OrderSaveOptions OrderSaveOptions::fromLogin(OrderKind kind)
{
    const LoginState &l = login();
    OrderSaveOptions o;
    o.taxIncluded = kind == OrderKind::Purchase ? l.StockinTax : l.SalesStockinTax;
    o.storedRules = true;
    o.salesRules = kind != OrderKind::Purchase;
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    return o;
}

OrderSaveOptions OrderSaveOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    OrderSaveOptions o = *this;
    o.taxIncluded = salesRules ? r.salesStockinTax : r.stockinTax;
    o.quantityDecimals = r.quantityDecimals;
    o.priceDecimals = r.priceDecimals;
    o.totalDecimals = r.totalDecimals;
    o.storedRules = false;
    return o;
}

// The partner, person, warehouse, account and items an order names must
// exist; they stay locked against a delete until the save commits.
static void requireOrderMasters(db::Database &db, const OrderHeader &h, const QList<OrderLine> &lines)
{
    using masters::Master;
    masters::MasterRefs refs;
    refs.add(Master::Partner, h.customerNo).add(Master::Employee, h.userNo).add(Master::Warehouse, h.warehouseNo);
    if (std::fabs(h.prepayment) > kEps)
        refs.add(Master::Account, h.accountName);
    for (const OrderLine &l : lines)
        refs.add(Master::Item, l.itemNo);
    refs.require(db);
}

QString saveNewOrder(db::Database &db, OrderKind kind, const OrderHeader &header, const QList<OrderLine> &lines,
                     const OrderSaveOptions &given)
{
    const OrderLayout &k = layoutOf(kind);
    QString number;
    posting::runDocumentTransaction(db, [&] {
        const OrderSaveOptions options = given.asStored(db);
        const Totals totals = totalsOf(lines, options);
        requireOrderMasters(db, header, lines);
        // The number last, right before the rows that carry it: its series
        // is held from here to the commit.
        number = NextDocumentNumber(db, k.prefix, k.title, header.date);
        if (number.isEmpty())
            throw posting::PostingRefused(k.noNumber);
        insertLines(db, k, number, lines, false, 0, {}, options);
        QList<std::pair<QString, QVariant>> v = masterValues(k, header, totals, options);
        v.prepend({k.key, number});
        insertRow(db, k.master, v);
    });
    return number;
}

void saveChangedOrder(db::Database &db, OrderKind kind, const OrderHeader &header, const QList<OrderLine> &lines,
                      const QString &seen, const OrderSaveOptions &given)
{
    const OrderLayout &k = layoutOf(kind);
    const QString number = header.number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const OrderSaveOptions options = given.asStored(db);
        const Totals totals = totalsOf(lines, options);
        if (!claimOrder(db, k, number, seen))
            throw RowVersionConflict(orderChangedElsewhereText());
        requireOrderMasters(db, header, lines);
        // What receipts or deliveries recorded on the stored lines, as it stands now.
        QHash<int, StoredLine> stored;
        int nextEstItm = 1;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT EstItm, ItemUnit, COALESCE(%1, 0) FROM %2 WHERE %3 = :n")
                                      .arg(k.taken, k.detail, k.key),
                                  {{QStringLiteral("n"), number}});
            while (q.next()) {
                stored.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toDouble()});
                nextEstItm = std::max(nextEstItm, q.value(0).toInt() + 1);
            }
        }
        QSet<int> kept;
        for (const OrderLine &l : lines)
            if (l.estItm)
                kept.insert(*l.estItm);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (std::fabs(it.value().taken) > kEps && !kept.contains(it.key()))
                throw posting::PostingRefused(k.lineRefusal);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), number}});
        insertLines(db, k, number, lines, true, nextEstItm, stored, options);
        const QList<std::pair<QString, QVariant>> v = masterValues(k, header, totals, options);
        updateRow(db, k.master, v, k.key, number);
    });
}

void deleteOrder(db::Database &db, OrderKind kind, const QString &number, const QString &seen)
{
    const OrderLayout &k = layoutOf(kind);
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimOrder(db, k, no, seen))
            throw RowVersionConflict(orderChangedElsewhereText());
        const QString refusal = orderDeleteRefusal(db, kind, no);
        if (!refusal.isEmpty())
            throw posting::PostingRefused(refusal);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.master, k.key), {{QStringLiteral("n"), no}});
    });
}

QString orderDeleteRefusal(db::Database &db, OrderKind kind, const QString &number)
{
    const OrderLayout &k = layoutOf(kind);
    return db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :n AND COALESCE(%3, 0) <> 0 LIMIT 1")
                         .arg(k.detail, k.key, k.taken),
                     {{QStringLiteral("n"), number.trimmed()}})
                   .isValid()
               ? k.deleteRefusal
               : QString();
}

QString auditOrder(db::Database &db, OrderKind kind, const QString &number, const QString &seen,
                   const QString &userNo, const QDate &today)
{
    const OrderLayout &k = layoutOf(kind);
    const QString no = number.trimmed();
    QString moneyNo;
    posting::runDocumentTransaction(db, [&] {
        moneyNo.clear();
        if (!claimOrder(db, k, no, seen))
            throw RowVersionConflict(kAuditChanged);
        QSqlQuery m = db.exec(QStringLiteral("SELECT m.%1, m.%2, m.%3, m.%4, m.%5, m.AccountName, m.PaymentPrice, "
                                             "c.CustomerName FROM %6 m LEFT JOIN CustomerTable c ON c.CustomerNo = m.%4 "
                                             "WHERE m.%7 = :n")
                                  .arg(k.date, k.user, k.dept, k.customer, k.paymentType, k.master, k.key),
                              {{QStringLiteral("n"), no}});
        if (!m.next())
            throw RowVersionConflict(orderChangedElsewhereText());
        const QDate date = QDate::fromString(m.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        const QString account = m.value(5).toString();
        const double amount = m.value(6).toDouble();
        const bool accountExists =
            !account.trimmed().isEmpty() &&
            db.scalar(QStringLiteral("SELECT 1 FROM AccountTable WHERE AccountName = :a"), {{QStringLiteral("a"), account}})
                .isValid();
        if (accountExists && std::fabs(amount) > kEps) {
            moneyNo = NextDocumentNumber(db, k.moneyPrefix, k.moneyTitle, date);
            if (moneyNo.isEmpty())
                throw posting::PostingRefused(k.moneyNoNumber);
            posting::MoneyPosting money(db);
            posting::MoneyDocument d;
            d.number = moneyNo;
            d.date = date;
            d.person = m.value(1).toString();
            d.dept = m.value(2).toString();
            d.customerNo = m.value(3).toString();
            d.type = k.moneyType;
            d.otherNo = no;
            d.paymentType = m.value(4).toString();
            d.accountName = account;
            d.amount = amount;
            d.linesTotal = 0;
            d.note = QStringLiteral("%1，订单号码[%2]").arg(k.moneyType, no);
            d.workUser = userNo;
            d.workDate = today;
            money.insertDocument(k.side, d);
            posting::JournalEntry j;
            j.date = date;
            j.moveCase = k.moneyType;
            j.appNo = moneyNo;
            j.otherNo = no;
            j.note = k.journalNote.arg(d.customerNo, m.value(7).toString());
            j.accountName = account;
            j.paymentType = d.paymentType;
            j.amount = amount;
            if (k.side == posting::Side::Payable)
                money.moneyOut(j);
            else
                money.moneyIn(j);
        }
        db.exec(QStringLiteral("UPDATE %1 SET %2 = '已审核' WHERE %3 = :n").arg(k.master, k.status, k.key),
                {{QStringLiteral("n"), no}});
    });
    return moneyNo;
}

QString orderWriteOffBy(db::Database &db, OrderKind kind, const QString &number)
{
    const OrderLayout &k = layoutOf(kind);
    return db
        .scalar(QStringLiteral("SELECT b.FKNo FROM %1 a JOIN %2 b ON a.%3 = b.YFNo WHERE a.%4 = :t AND a.%5 = :n "
                               "ORDER BY b.FKNo LIMIT 1")
                    .arg(k.moneyMaster, k.cxTable, k.moneyKey, k.moneyTypeColumn, k.moneyOtherColumn),
                {{QStringLiteral("t"), k.moneyType}, {QStringLiteral("n"), number.trimmed()}})
        .toString();
}

bool orderHasPrepayment(db::Database &db, OrderKind kind, const QString &number)
{
    return !prepaymentsOf(db, layoutOf(kind), number.trimmed()).isEmpty();
}

void cancelAuditOrder(db::Database &db, OrderKind kind, const QString &number, bool removePrepayment)
{
    const OrderLayout &k = layoutOf(kind);
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        QSqlQuery u = db.exec(QStringLiteral("UPDATE %1 SET %2 = '未审核' WHERE %3 = :n AND %2 = '已审核'")
                                  .arg(k.master, k.status, k.key),
                              {{QStringLiteral("n"), no}});
        if (u.numRowsAffected() != 1)
            throw posting::PostingRefused(QStringLiteral("当前单据未被审核，您无法进行反审作业。"));
        const QString by = orderWriteOffBy(db, kind, no);
        if (!by.isEmpty())
            throw posting::PostingRefused(k.writeOffRefusal.arg(by));
        if (!removePrepayment)
            return;
        const QString customer =
            db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(k.customer, k.master, k.key),
                      {{QStringLiteral("n"), no}})
                .toString();
        posting::MoneyPosting money(db);
        // Each by its own amount and journal rows.
        for (const QString &p : prepaymentsOf(db, k, no))
            money.removeDocument(k.side, p);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE CustomerNo = :c AND AppNo = :n").arg(k.aboutTable),
                {{QStringLiteral("c"), customer}, {QStringLiteral("n"), no}});
    });
}

int changeOrderStatus(db::Database &db, const DocumentDescription &kind, const QStringList &numbers,
                      const QString &from, const QString &to)
{
    int changed = 0;
    posting::runDocumentTransaction(db, [&] {
        changed = 0;
        const QString table = db.canonicalTable(kind.masterTable);
        const QString key = db.canonicalColumn(table, kind.keyColumn);
        const QString status = db.canonicalColumn(table, kind.statusColumn);
        // A few hundred orders a statement; every one must still have the
        // status shown, or nothing changes.
        constexpr int kChunk = 500;
        for (int start = 0; start < numbers.size(); start += kChunk) {
            const QStringList chunk = numbers.mid(start, kChunk);
            QStringList marks;
            db::Params p{{QStringLiteral("to"), to}, {QStringLiteral("from"), from}};
            for (int i = 0; i < chunk.size(); ++i) {
                marks << QStringLiteral(":n%1").arg(i);
                p.append({QStringLiteral("n%1").arg(i), chunk[i].trimmed()});
            }
            QSqlQuery u = db.exec(QStringLiteral("UPDATE %1 SET %2 = :to WHERE %3 IN (%4) AND %2 = :from")
                                      .arg(table, status, key, marks.join(QStringLiteral(", "))),
                                  p);
            if (u.numRowsAffected() != int(QSet<QString>(chunk.begin(), chunk.end()).size()))
                throw RowVersionConflict(rowVersionConflictText());
            changed += u.numRowsAffected();
        }
    });
    return changed;
}

}  // namespace kelvo
