// KELVO_DB_TEST
// Every amount a document pays, receives, refunds, prepays, moves or gives
// off is refused below zero (and at zero where nothing would be booked) by
// the core, inside the transaction that writes it, with the caption of its
// box: at save and, for a negative amount an older version stored, at the
// audit that would book it. Nothing is written. And an amount equal to
// what is open is never "greater than" it: paid or received to the cent it
// is taken the first time.
#include "core/advancedocs.h"
#include "core/cashdocs.h"
#include "core/documentdesc.h"
#include "core/moneydocs.h"
#include "core/orderdoc.h"
#include "core/purchaseaudit.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "core/statements.h"
#include "db/database.h"
#include "fixtures.h"
#include "sidetype.h"
#include "testdb.h"

#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

const QDate kDay(2026, 6, 10);

// Every table a document of money or goods writes, and the number series.
const QStringList kTables = {
    "StockinMasterTable",  "StockinDetailTable",      "BackoutMasterTable",       "BackoutDetailTable",
    "SalesMasterTable",    "SalesDetailTable",        "SalesBackoutMasterTable",  "SalesBackoutDetailTable",
    "SpeakforMasterTable", "SpeakforDetailTable",     "SalesSpeakforMasterTable", "SalesSpeakforDetailTable",
    "APMasterTable",       "ARMasterTable",           "CustomerPaymentTable",     "CustomerAcceptTable",
    "DueMasterTable",      "DueDetailTable",          "AcceptMasterTable",        "AcceptDetailTable",
    "CXTable",             "AcceptCXTable",           "AccountTable",             "MoneyMoveTable",
    "OtherPaymentTable",   "OtherPaymentDetailTable", "OtherAcceptTable",         "OtherAcceptDetailTable",
    "AccountMoveTable",    "JZTable",                 "HKMasterTable",            "HKDetailTable1",
    "HKDetailTable2",      "StocksTable",             "ItemMoveTable",            "NumberTable"};

// Options of a save or an audit by user U1 on the day.
template <class Options>
Options byU1()
{
    Options o;
    o.userNo = "U1";
    o.today = kDay;
    return o;
}

// A goods document's or an order's header: partner C1, clerk E1 of D1,
// warehouse W1, paid in cash, on the day.
template <class Header>
Header headerForC1()
{
    Header h;
    h.date = kDay;
    h.customerNo = "C1";
    h.userNo = "E1";
    h.dept = "D1";
    h.warehouseNo = "W1";
    h.paymentType = "现金";
    return h;
}

// A document of clerk E1 of D1 on the day (a statement, a cash document,
// a transfer, an advance, a repayment).
template <class Document>
Document byE1()
{
    Document d;
    d.date = kDay;
    d.person = "E1";
    d.dept = "D1";
    return d;
}

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}});
        test::addPartner(db, "C1", "华东商贸", "客户/厂商");
        test::addWarehouse(db, "W1", "主仓");
        test::seedExec(db, "INSERT INTO UserTypeTable (UserTypeNo, UserTypeName) VALUES ('D1', '财务部')");
        test::seedExec(db, "INSERT INTO UserTable (UserNo, UserName, UserTypeNo, EnabledFlag) VALUES ('E1', '张三', 'D1', '在职')");
        test::addAccount(db, "现金", 5000);
        test::addAccount(db, "基本户", 5000);
        test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'A', 1000)");
        test::openAllMonths(db, 2026);
    }
    QStringList everything() { return test::tablesRows(db, kTables, 4); }

    // ---- goods documents
    static GoodsHeader goodsHeader(Money paid, Money free = {})
    {
        GoodsHeader h = headerForC1<GoodsHeader>();
        h.paymentAccount = paid != Money() ? QString("现金") : QString();
        h.paymentPrice = paid;
        h.freePrice = free;
        h.endDate = kDay.addDays(30);
        return h;
    }
    static QList<GoodsLine> goodsLines(double quantity = 3, double price = 0.61)
    {
        GoodsLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = quantity;
        l.unitPrice = price;
        return {l};
    }
    static GoodsSaveOptions goodsOptions() { return byU1<GoodsSaveOptions>(); }
    // The kinds by their form: a new document with `paid` (and `free`).
    QString saveGoods(const QString &form, Money paid, Money free = {}, double quantity = 3, double price = 0.61)
    {
        const GoodsHeader h = goodsHeader(paid, free);
        const QList<GoodsLine> l = goodsLines(quantity, price);
        if (form == "FrmStockin")
            return saveNewStockin(db, h, l, {}, goodsOptions());
        if (form == "FrmBackOut")
            return saveNewBackout(db, h, l, goodsOptions());
        if (form == "FrmSales")
            return saveNewSales(db, h, l, {}, goodsOptions());
        return saveNewSalesBackout(db, h, l, goodsOptions());
    }
    void auditGoods(const QString &form, const QString &no)
    {
        const DocumentDescription &k = describedKind(form);
        const QString seen = currentRowVersion(db, k.masterTable, k.keyColumn, no);
        if (form == "FrmStockin" || form == "FrmBackOut") {
            PurchaseAuditOptions o = byU1<PurchaseAuditOptions>();
            o.businessDate = kDay;
            if (form == "FrmStockin")
                auditStockin(db, no, seen, std::nullopt, o);
            else
                auditBackout(db, no, seen, o);
        } else if (form == "FrmSales") {
            SalesAuditOptions o = byU1<SalesAuditOptions>();
            o.businessDate = kDay;
            auditSales(db, no, seen, false, o);
        } else {
            auditSalesBackout(db, no, seen, byU1<SalesReturnAuditOptions>());
        }
    }
    // What an older version may have stored: the column set as given.
    void storeAmount(const QString &form, ColumnRole role, const QString &no, double amount)
    {
        const DocumentDescription &k = describedKind(form);
        test::SeedWrites seed(db);
        test::seedExec(db, QStringLiteral("UPDATE %1 SET %2 = :a WHERE %3 = :n").arg(k.masterTable, k.columns.column(role), k.keyColumn),
                {{"a", amount}, {"n", no}});
    }

    // ---- orders
    QString saveOrder(const QString &form, Money prepayment, Money free = {})
    {
        OrderHeader h = headerForC1<OrderHeader>();
        h.accountName = "现金";
        h.prepayment = prepayment;
        h.freePrice = free;
        OrderLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 10;
        l.unitPrice = 10;
        l.needDate = kDay;
        return saveNewOrder(db, describedKind(form), h, {l}, byU1<OrderSaveOptions>());
    }
    void auditOrderNo(const QString &form, const QString &no)
    {
        const DocumentDescription &k = describedKind(form);
        auditOrder(db, k, no, currentRowVersion(db, k.masterTable, k.keyColumn, no), "U1", kDay);
    }

    // ---- payments and receipts
    void openItem(Side side, const QString &no, Money total)
    {
        runDocumentTransaction(db, [&] {
            OpenItem item;
            item.customerNo = "C1";
            item.date = kDay;
            item.summary = "货款";
            item.number = no;
            item.total = total;
            MoneyPosting(db).insertOpenItem(side, item);
        });
    }
    Money openOf(Side side, const QString &no)
    {
        const bool pay = side == Side::Payable;
        return Money::of(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n")
                                       .arg(pay ? "CustomerPaymentNoPrice" : "CustomerAcceptNoPrice",
                                            pay ? "CustomerPaymentTable" : "CustomerAcceptTable",
                                            pay ? "CustomerPaymentNo" : "CustomerAcceptNo"),
                                   {{"n", no}})
                             .toDouble());
    }
    static MoneySaveOptions moneyOptions() { return byU1<MoneySaveOptions>(); }
    static MoneyDocument moneyDoc(Side side, int type, Money amount)
    {
        MoneyDocument d;
        d.date = kDay;
        d.person = "E1";
        d.customerNo = "C1";
        d.type = moneyDocumentTypes(side)[type];
        d.accountName = "基本户";
        d.paymentType = "现金";
        d.amount = amount;
        return d;
    }
    // A line on an open item as the screen loads it, settling `amount`.
    MoneyDocumentLine moneyLine(Side side, const QString &item, Money amount)
    {
        MoneyDocumentLine l;
        l.appNo = item;
        l.appDate = kDay;
        l.openBefore = openOf(side, item);
        l.total = l.payable = l.openBefore;
        l.amount = amount;
        return l;
    }
    QString saveMoney(Side side, int type, Money amount, const QList<MoneyDocumentLine> &lines,
                      const QList<WriteOffEntry> &writeOffs = {})
    {
        return saveMoneyDocument(db, side, moneyDoc(side, type, amount), lines, writeOffs, {}, moneyOptions());
    }

    // ---- statements (no lines: a total of 0)
    QString saveStatementWith(Side side, Money paid)
    {
        StatementHeader h = byE1<StatementHeader>();
        h.customerNo = "C1";
        h.paymentType = "现金";
        h.paymentName = "现金";
        h.paymentPrice = paid;
        h.endDate = kDay;
        StatementOptions o = byU1<StatementOptions>();
        o.totalDecimals = 2;
        return saveStatement(db, side, h, {}, {}, o);
    }

    // ---- cash documents
    static CashSaveOptions cashOptions()
    {
        CashSaveOptions o;
        o.userNo = "U1";
        o.workDate = kDay;
        return o;
    }
    QString saveCash(const QString &form, Money amount)
    {
        CashDocument d = byE1<CashDocument>();
        d.paymentType = "现金";
        d.accountName = "现金";
        CashLine l;
        l.type = "办公费";
        l.amount = amount;
        return saveCashDocument(db, describedKind(form), d, {l}, {}, cashOptions());
    }
    QString moveMoney(Money amount)
    {
        AccountMove m = byE1<AccountMove>();
        m.outAccount = "现金";
        m.inAccount = "基本户";
        m.amount = amount;
        return saveAccountMove(db, m, {}, cashOptions());
    }
    QString lend(Money amount)
    {
        Advance a = byE1<Advance>();
        a.accountName = "现金";
        a.amount = amount;
        a.purpose = "出差";
        a.dueDate = kDay.addDays(30);
        return saveAdvance(db, a, {}, moneyOptions());
    }
    QString repay(const QString &advanceNo, Money amount, const QString &state = repaymentCash(),
                  const QList<RepaymentExpense> &expenses = {})
    {
        Repayment r = byE1<Repayment>();
        r.state = state;
        r.accountName = "现金";
        RepaymentLine l;
        l.advanceNo = advanceNo;
        l.openShown = Money::of(
            db.scalar("SELECT JZPrice - JZOkPrice FROM JZTable WHERE JZNo = :n", {{"n", advanceNo}}).toDouble());
        l.amount = amount;
        return saveRepayment(db, r, {l}, expenses, {}, moneyOptions());
    }
};

// One amount box of one document kind: `prepare` sets up what the box's
// write needs and returns the write, which is to be refused with `message`.
struct SignCase {
    QString message;
    std::function<std::function<void()>(Fixture &, Money)> prepare;
};

QString below(const QString &caption) { return belowZeroText(caption); }

// A box whose write needs nothing set up first.
using Write = std::function<void(Fixture &, Money)>;
std::function<std::function<void()>(Fixture &, Money)> atOnce(Write write)
{
    return [write](Fixture &f, Money a) -> std::function<void()> { return [&f, a, write] { write(f, a); }; };
}

const QMap<QString, SignCase> &signCases()
{
    static const QMap<QString, SignCase> cases = [] {
        QMap<QString, SignCase> c;
        // Goods documents at save.
        const auto goodsSave = [](const QString &form, bool freeBox) {
            return atOnce([form, freeBox](Fixture &f, Money a) {
                freeBox ? f.saveGoods(form, Money(), a) : f.saveGoods(form, a);
            });
        };
        c["采购入库单 付款金额 save"] = {below("付款金额"), goodsSave("FrmStockin", false)};
        c["采购入库单 优惠金额 save"] = {below("优惠金额"), goodsSave("FrmStockin", true)};
        c["采购退货单 退款金额 save"] = {below("退款金额"), goodsSave("FrmBackOut", false)};
        c["销售出库单 收款金额 save"] = {below("收款金额"), goodsSave("FrmSales", false)};
        c["销售出库单 优惠金额 save"] = {below("优惠金额"), goodsSave("FrmSales", true)};
        c["销售退货单 退款金额 save"] = {below("退款金额"), goodsSave("FrmSalesBackout", false)};
        // Goods documents and orders at audit: what an older version stored.
        const auto atAudit = [](const QString &form, ColumnRole role, bool order = false) {
            return [form, role, order](Fixture &f, Money a) -> std::function<void()> {
                const QString no = order ? f.saveOrder(form, Money::of(1)) : f.saveGoods(form, Money::of(1));
                f.storeAmount(form, role, no, a.toDouble());
                return [&f, form, no, order] { order ? f.auditOrderNo(form, no) : f.auditGoods(form, no); };
            };
        };
        c["采购入库单 付款金额 audit"] = {below("付款金额"), atAudit("FrmStockin", ColumnRole::PaymentAmount)};
        c["采购入库单 优惠金额 audit"] = {below("优惠金额"), atAudit("FrmStockin", ColumnRole::FreePrice)};
        c["采购退货单 退款金额 audit"] = {below("退款金额"), atAudit("FrmBackOut", ColumnRole::PaymentAmount)};
        c["销售出库单 收款金额 audit"] = {below("收款金额"), atAudit("FrmSales", ColumnRole::PaymentAmount)};
        c["销售出库单 优惠金额 audit"] = {below("优惠金额"), atAudit("FrmSales", ColumnRole::FreePrice)};
        c["销售退货单 退款金额 audit"] = {below("退款金额"), atAudit("FrmSalesBackout", ColumnRole::PaymentAmount)};
        // Orders: the prepayment (advance) at save and at audit.
        c["采购订单 预付金额 save"] = {"预付款金额不可小于零！",
                                    atOnce([](Fixture &f, Money a) { f.saveOrder("FrmSpeakfor", a); })};
        c["销售订单 预收金额 save"] = {"预收款金额不可小于零！",
                                    atOnce([](Fixture &f, Money a) { f.saveOrder("FrmSalesSpeakfor", a); })};
        c["销售订单 优惠金额 save"] = {below("优惠金额"),
                                    atOnce([](Fixture &f, Money a) { f.saveOrder("FrmSalesSpeakfor", Money(), a); })};
        c["采购订单 预付金额 audit"] = {"预付款金额不可小于零！",
                                     atAudit("FrmSpeakfor", ColumnRole::PaymentAmount, true)};
        c["销售订单 预收金额 audit"] = {"预收款金额不可小于零！",
                                     atAudit("FrmSalesSpeakfor", ColumnRole::PaymentAmount, true)};
        // Payments and receipts: the prepayment's amount, a line on an item
        // that is owed, a header that is not what the lines settle, a
        // write-off.
        for (const Side side : {Side::Payable, Side::Receivable}) {
            const bool pay = side == Side::Payable;
            const QString form = pay ? "付款单" : "收款单";
            c[form + (pay ? " 预付款 付款金额" : " 预收款 收款金额")] = {
                below(moneyAmountCaption(side)), atOnce([side](Fixture &f, Money a) { f.saveMoney(side, 1, a, {}); })};
            c[form + (pay ? " 本次付款 on an item owed" : " 本次收款 on an item owed")] = {
                below(pay ? "本次付款" : "本次收款"), [side](Fixture &f, Money a) {
                    f.openItem(side, "I1", Money::of(300));
                    return std::function<void()>([&f, side, a] { f.saveMoney(side, 0, a, {f.moneyLine(side, "I1", a)}); });
                }};
            c[form + " amount not the lines' total"] = {
                amountDiffersText(side), [side](Fixture &f, Money a) {
                    f.openItem(side, "I1", Money::of(300));
                    return std::function<void()>([&f, side, a] {
                        f.saveMoney(side, 0, a, {f.moneyLine(side, "I1", Money::of(5))});
                    });
                }};
            c[form + " 本次冲销"] = {"本次冲销不可小于零！", [side](Fixture &f, Money a) {
                                     f.openItem(side, "I1", Money::of(300));
                                     const QString prepaid = f.saveMoney(side, 1, Money::of(100), {});
                                     // Written off to 5 in all, one entry below zero.
                                     return std::function<void()>([&f, side, a, prepaid] {
                                         f.saveMoney(side, 2, Money::of(5), {f.moneyLine(side, "I1", Money::of(5))},
                                                     {{prepaid, Money::of(5) - a}, {prepaid, a}});
                                     });
                                 }};
            // Statements: paid (received) at audit, at save and as stored.
            c[(pay ? QString("采购对帐单 付款金额") : QString("销售对帐单 收款金额")) + " save"] = {
                below(moneyAmountCaption(side)), atOnce([side](Fixture &f, Money a) { f.saveStatementWith(side, a); })};
            c[(pay ? QString("采购对帐单 付款金额") : QString("销售对帐单 收款金额")) + " audit"] = {
                below(moneyAmountCaption(side)), [side, pay](Fixture &f, Money a) {
                    const QString no = f.saveStatementWith(side, Money());
                    {
                        test::SeedWrites seed(f.db);
                        test::seedExec(f.db, QStringLiteral("UPDATE %1MasterTable SET %1PaymentPrice = :a WHERE %1No = :n")
                                      .arg(pay ? "AP" : "AR"),
                                  {{"a", a.toDouble()}, {"n", no}});
                    }
                    return std::function<void()>([&f, side, pay, no] {
                        auditStatement(f.db, side, no,
                                       currentRowVersion(f.db, pay ? "APMasterTable" : "ARMasterTable",
                                                         pay ? "APNo" : "ARNo", no),
                                       byU1<StatementOptions>());
                    });
                }};
        }
        // A line on a return's item (open below zero) is paid back, never further.
        c["付款单 本次付款 on a return's item"] = {aboveZeroText("本次付款"), [](Fixture &f, Money a) {
                                                    f.openItem(Side::Payable, "I2", Money::of(-50));
                                                    return std::function<void()>([&f, a] {
                                                        f.saveMoney(Side::Payable, 0, -a, {f.moneyLine(Side::Payable, "I2", -a)});
                                                    });
                                                }};
        // Cash documents, transfers, advances and repayments.
        c["费用单 金额"] = {cashAmountText(), atOnce([](Fixture &f, Money a) { f.saveCash("FrmOtherPayment", a); })};
        c["其它收入单 金额"] = {cashAmountText(), atOnce([](Fixture &f, Money a) { f.saveCash("FrmOtherAccept", a); })};
        c["帐户调拨单 调拨金额"] = {"调拨金额不可小于或等于零，请您重新录入。",
                                 atOnce([](Fixture &f, Money a) { f.moveMoney(a); })};
        c["员工借支单 借支金额"] = {advanceNotAbove0Text(), atOnce([](Fixture &f, Money a) { f.lend(a); })};
        c["员工还款单 本次还款"] = {negativeRepaymentText(), [](Fixture &f, Money a) {
                                     const QString jz = f.lend(Money::of(300));
                                     return std::function<void()>([&f, a, jz] { f.repay(jz, a); });
                                 }};
        c["员工还款单 报销金额"] = {"金额不可小于或等于零，请重新录入！", [](Fixture &f, Money a) {
                                     const QString jz = f.lend(Money::of(300));
                                     return std::function<void()>([&f, a, jz] {
                                         RepaymentExpense e1{"办公费", Money::of(10) - a, {}, {}, {}};
                                         RepaymentExpense e2{"办公费", a, {}, {}, {}};
                                         f.repay(jz, Money::of(10), repaymentClaim(), {e1, e2});
                                     });
                                 }};
        return c;
    }();
    return cases;
}

// The boxes that are refused at zero too (nothing to book), with the text
// their zero is refused with.
const QMap<QString, QString> &zeroRefusals()
{
    static const QMap<QString, QString> z{
        {"费用单 金额", cashAmountText()},
        {"其它收入单 金额", cashAmountText()},
        {"帐户调拨单 调拨金额", "调拨金额不可小于或等于零，请您重新录入。"},
        {"员工借支单 借支金额", advanceNotAbove0Text()},
        {"员工还款单 本次还款", repaymentNotAbove0Text()},
        {"员工还款单 报销金额", "金额不可小于或等于零，请重新录入！"},
    };
    return z;
}

}  // namespace

class TestAmountSigns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    void refusedBelowZero_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("message");
        for (auto it = signCases().cbegin(); it != signCases().cend(); ++it) {
            for (const double a : {-5.0, -0.01})
                QTest::newRow(qPrintable(QString("%1 %2").arg(it.key()).arg(a))) << it.key() << a << it.value().message;
            if (zeroRefusals().contains(it.key()))
                QTest::newRow(qPrintable(it.key() + " 0")) << it.key() << 0.0 << zeroRefusals().value(it.key());
        }
    }
    // Nothing is written, no number is drawn, the message names the box.
    void refusedBelowZero()
    {
        QFETCH(QString, box);
        QFETCH(double, amount);
        QFETCH(QString, message);
        Fixture f;
        const std::function<void()> write = signCases().value(box).prepare(f, Money::of(amount));
        const QStringList before = f.everything();
        QCOMPARE(test::refusal(write), message);
        QCOMPARE(f.everything(), before);
    }

    // The delivery of the issue: 收款 -5 at audit from 现金 would have made a
    // receipt of -5 and raised the open amount beyond the sale; 优惠 and the
    // other kinds alike. The same documents at 0 and above go through.
    void zeroAndAboveStillBooked_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<double>("paid");
        QTest::newRow("采购入库单 0") << "FrmStockin" << 0.0;
        QTest::newRow("采购入库单 1.83") << "FrmStockin" << 1.83;
        QTest::newRow("采购退货单 1.83") << "FrmBackOut" << 1.83;
        QTest::newRow("销售出库单 0") << "FrmSales" << 0.0;
        QTest::newRow("销售出库单 1.83") << "FrmSales" << 1.83;
        QTest::newRow("销售退货单 1.83") << "FrmSalesBackout" << 1.83;
    }
    void zeroAndAboveStillBooked()
    {
        QFETCH(QString, form);
        QFETCH(double, paid);
        Fixture f;
        // 3 × 0.61: a total of exactly 1.83, all of it paid when paid.
        const QString no = f.saveGoods(form, Money::of(paid));
        f.auditGoods(form, no);
        const bool pay = form == "FrmStockin" || form == "FrmBackOut";
        const QString table = pay ? "CustomerPaymentTable" : "CustomerAcceptTable";
        const QString prefix = pay ? "CustomerPayment" : "CustomerAccept";
        const bool back = form == "FrmBackOut" || form == "FrmSalesBackout";
        const QStringList item = test::queryRows(
            f.db, QStringLiteral("SELECT %1OkPrice, %1NoPrice FROM %2 WHERE %1No = :n").arg(prefix, table), {{"n", no}});
        const Money settled = back ? -Money::of(paid) : Money::of(paid);
        const Money total = back ? -Money::of(1.83) : Money::of(1.83);
        QCOMPARE(item, QStringList{settled.toString(2) + "|" + (total - settled).toString(2)});
    }

    // Paid or received to the cent of what is open: taken the first time,
    // at the shipped two places and at four, on both sides, the open item
    // read as the screen reads it.
    void equalToOpenAccepted_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        for (const Side side : {Side::Payable, Side::Receivable}) {
            const char *s = side == Side::Payable ? "payment" : "receipt";
            QTest::newRow(qPrintable(QString("%1 1.83").arg(s))) << side << 3.0 << 0.61;
            QTest::newRow(qPrintable(QString("%1 0.3").arg(s))) << side << 3.0 << 0.1;
            QTest::newRow(qPrintable(QString("%1 1898.4").arg(s))) << side << 7.0 << 271.2;
            QTest::newRow(qPrintable(QString("%1 0.0003 at four places").arg(s))) << side << 3.0 << 0.0001;
            QTest::newRow(qPrintable(QString("%1 16396.6").arg(s))) << side << 2.0 << 8198.3;
        }
    }
    void equalToOpenAccepted()
    {
        QFETCH(Side, side);
        QFETCH(double, quantity);
        QFETCH(double, price);
        Fixture f;
        const QString form = side == Side::Payable ? "FrmStockin" : "FrmSales";
        GoodsSaveOptions o = Fixture::goodsOptions();
        o.priceDecimals = o.totalDecimals = 4;
        const QList<GoodsLine> lines = Fixture::goodsLines(quantity, price);
        const auto save = [&](Money paid) {
            const GoodsHeader h = Fixture::goodsHeader(paid);
            return side == Side::Payable ? saveNewStockin(f.db, h, lines, {}, o) : saveNewSales(f.db, h, lines, {}, o);
        };
        const QString no = save(Money());
        f.auditGoods(form, no);
        // As the form loads it: the stored double.
        const Money open = f.openOf(side, no);
        QCOMPARE(open, Money::of(quantity * price));
        const QString paid = f.saveMoney(side, 0, open, {f.moneyLine(side, no, open)});
        QVERIFY(!paid.isEmpty());
        QCOMPARE(f.openOf(side, no), Money());
        // A delivery (receipt) received (paid) in full at audit, to the cent.
        const QString second = save(Money::of(quantity * price));
        f.auditGoods(form, second);
        QCOMPARE(f.openOf(side, second), Money());
    }
};

KELVO_TEST_GUILESS_MAIN(TestAmountSigns)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_amountsigns.moc"
