// KELVO_DB_TEST
// Audit and cancel-audit of a sales delivery: stock, ledger and cost of the
// stored lines, the assembly documents of marked lines, the receivable and
// the receipts of money booked at audit (with an order's advance written
// off), and taking it all back.
#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/ledgerrebuild.h"
#include "core/loginstate.h"
#include "core/moneyposting.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salessave.h"
#include "db/costing.h"
#include "db/database.h"
#include "db/procedures.h"
#include "costlines.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// The document date of the deliveries saved here. It puts 2606 into the drawn numbers: the first
// delivery of the month is XC260600001, with 00001 as the serial.
const QDate kDay(2026, 6, 10);

using test::queryRows;

// What an audit writes and its cancel-audit must take back.
const QStringList kPostingTables = {"StocksTable", "ItemMoveTable", "StockinUnitPriceTable", "CustomerAcceptTable",
                                    "AcceptMasterTable", "AcceptDetailTable", "AcceptCXTable", "AccountTable",
                                    "MoneyMoveTable", "SalesMasterTable", "SalesDetailTable", "InOutStocksMasterTable",
                                    "InOutStocksInTable", "InOutStocksOutTable"};

// Rows are rendered with four decimals, and verifyTakenBack matches endings such as |0.0000, so
// the 4 and those endings have to change together.
QStringList postingTables(db::Database &db) { return test::tablesRows(db, kPostingTables, 4); }
// The same with the document numbers drawn: a refusal consumes none.
QStringList everything(db::Database &db) { return test::tablesRows(db, kPostingTables + QStringList{"NumberTable"}, 4); }

// After a cancel-audit every posting table is as before the audit, but for
// the master's check user and date and the stock and cost rows the audit
// created, which stay empty as rows of those tables always do.
void verifyTakenBack(const QStringList &before, const QStringList &after)
{
    // Goes through the differences between the two snapshots; an added row starts with "+ " and
    // its table's name. A stock or cost row is let through only when it was added and its amounts
    // are zero, so a changed quantity on a row that existed before the audit fails here, and so
    // does a leftover in the ledger, the receivable or the assembly tables.
    for (const QString &c : test::rowChanges(before, after)) {
        const bool master = c.contains("SalesMasterTable:");
        const bool emptyStock = c.startsWith("+ StocksTable:") && c.endsWith("|0.0000");
        const bool emptyCost = c.startsWith("+ StockinUnitPriceTable:") && c.endsWith("|0.0000|0.0000|0.0000|NULL|NULL|NULL");
        QVERIFY2(master || emptyStock || emptyCost, qPrintable(c));
    }
}

// One delivery line in short form for Fixture::save, which numbers the lines by their position.
// The constructor lets a test write {"A", "个", 10, 9} for an ordinary line and add true for one to
// be assembled first, then an order number when the line comes from an order.
struct Line {
    Line(const QString &i, const QString &u, double q, double p, bool a = false, const QString &o = {})
        : item(i), unit(u), quantity(q), price(p), assemble(a), order(o)
    {
    }
    QString item, unit;
    double quantity = 0, price = 0;
    bool assemble = false;
    QString order;  // sales order the line was drawn from
};

// A database with just enough master data to audit deliveries of customer C1 out of warehouse W1,
// with helpers to save, audit and inspect. The tests build one each, which is why they can quote
// first numbers such as XC260600001 or CZ260600001.
class Fixture {
public:
    test::TestDatabase t;
    // Bound to the database owned by t, so it must stay declared after t: members are initialised
    // in the order of declaration.
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addPartner(db, "C1", "华东商贸", "客户");
        test::addEmployee(db, "E1", "张三");
        // item, main unit, second unit, relation, service, fixed cost
        test::addItems(db, {{"A", "个", "箱", 12, false, 6},  {"B", "个", "箱", 12, false, 3},
                            {"SV", "次", "次", 1, true, 20},  {"P", "套", "箱", 10, false, 50},
                            {"P2", "套", "箱", 10, false, 40}, {"X", "个", "盒", 10, false, 5},
                            {"Y", "个", "盒", 10, false, 4},  {"Q", "个", "箱", 12, false, 1},
                            {"E", "个", "箱", 12, false, 1}});
        // Bills: P in its main unit (2 X, then 3 Y a 套), P2 in its
        // secondary unit (20 X a 箱), E without parts.
        test::seedExec(db, "INSERT INTO ItemInOutMasterTable (ItemInOutNo, ItemInOutUnit, ItemInOutMasterUniPrice) "
                "VALUES ('P', '套', 22), ('P2', '箱', 100), ('E', '个', 1)");
        // The master prices above are the sums of these lines: 2 × 5 + 3 × 4 = 22 for a 套 of P,
        // and 20 × 5 = 100 for a 箱 of P2. Assembly amounts follow from them: a 箱 of P is 10 套, so
        // 220, and a 套 of P2 is a tenth of a 箱, so 10.
        test::seedExec(db, "INSERT INTO ItemInOutDetailTable (ItemInOutNo, Itm, ItemNo, ItemUnit, ItemInOutQuantity, ItemUnitPrice, "
                "ItemInOutPrice) VALUES ('P', 1, 'X', '个', 2, 5, 10), ('P', 2, 'Y', '个', 3, 4, 12), "
                "('P2', 1, 'X', '个', 20, 5, 100)");
        // B, Q, E and the service SV get no stock row, so the tests can see what an audit does
        // without one. The quantities are put in directly, with no ledger rows and no cost behind
        // them; ledger balances therefore start at 0 while StocksTable starts at these figures.
        for (const auto &[item, q] : QList<std::pair<QString, double>>{{"A", 1000}, {"P", 5}, {"P2", 5}, {"X", 1000}, {"Y", 1000}})
            test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', :i, :q)",
                    {{"i", item}, {"q", q}});
        // Expected balances are counted from this 1000: money received in cash adds to it, an
        // advance written off does not.
        test::addAccount(db, "现金", 1000);
        test::openAllMonths(db, 2026);
    }

    // Saves a new delivery as the form does; returns its number.
    QString save(const QList<Line> &lines, double received = 0, double discount = 0)
    {
        SalesHeader h;
        h.date = kDay;
        h.customerNo = "C1";
        h.userNo = "E1";
        h.dept = "D1";
        h.warehouseNo = "W1";
        h.invoiceType = "普通发票";
        h.invoiceNo = "INV1";
        h.paymentType = "现金";
        // An account is named only when money is received, so a delivery saved with received = 0
        // carries no payment account and its audit books no receipt.
        h.paymentAccount = received != 0 ? QString("现金") : QString();
        h.freePrice = Money::of(discount);
        h.paymentPrice = Money::of(received);
        h.endDate = QDate(2026, 7, 10);
        h.note = "送到门口";
        QList<SalesLine> sl;
        int itm = 0;
        for (const Line &l : lines) {
            // The discount of 100 leaves the price whole: 100 A at 10 come to 1000 in the
            // receivable that money() checks.
            SalesLine s;
            s.itm = ++itm;
            s.itemNo = l.item;
            s.unit = l.unit;
            s.quantity = l.quantity;
            s.unitPrice = l.price;
            s.discount = 100;
            s.assemble = l.assemble;
            s.speakforNo = l.order;
            if (!l.order.isEmpty())
                s.speakforItm = 1;
            sl.append(s);
        }
        SalesSaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return saveNewSales(db, h, sl, {}, o);
    }

    // 100 X at 5 and 100 Y at 4.50 come in the day before, so that parts
    // leave with a cost.
    void receiveParts(int costType)
    {
        // Takes the parts in through the same stock posting an audit uses, so that ledger, stock
        // and cost rows agree. Y comes in at 4.50 while its bill line and its fixed cost say 4,
        // which lets the expected rows show which of the prices was used.
        const test::SeedWrites seed(db);  // the test's own rows
        runDocumentTransaction(db, [&] {
            QList<StockLine> in;
            for (const auto &[item, price] : QList<std::pair<QString, double>>{{"X", 5}, {"Y", 4.5}}) {
                StockLine l;
                l.kind = MoveKind::OtherIn;
                // Read before the line is appended, so the first line gets 1.
                l.itm = int(in.size()) + 1;
                l.warehouseNo = "W1";
                l.itemNo = item;
                l.unit = "个";
                l.quantity = 100;
                l.unitPrice = price;
                l.amount = Money::of(100 * price);
                in << l;
            }
            // The document is dated kDay but entered at midnight of the day before. Assembled
            // products are posted an hour before their delivery's entry, which can fall late on
            // that previous day; midnight still stands ahead of them, so the parts have a cost
            // before anything is built from them.
            StockPosting(db, options(costType).postingOptions()).audit({"QR1", kDay, QDateTime(kDay.addDays(-1), QTime(0, 0))}, in);
        });
    }

    // Read afresh on each call. A test that wants a stale version has to keep the string from an
    // earlier call, as twoWorkstations does.
    QString version(const QString &no) { return currentRowVersion(db, "SalesMasterTable", "SalesNo", no); }

    // An advance of the sales order `order` as its audit books it.
    void advance(const QString &no, const QString &order, double amount)
    {
        // Writes the advance's row alone, without a journal row or a change of the account. The
        // balance in money() thus still starts at 1000 with an advance present. Price and total
        // take the same parameter.
        test::seedExec(db, "INSERT INTO AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptOtherNo, "
                "AcceptPrice, AcceptTotPrice) VALUES (:n, '2026-06-01', 'C1', '预收款', :o, :a, :a)",
                {{"n", no}, {"o", order}, {"a", amount}});
    }

    // By default moving average, the receivable opened at audit, and stock allowed to go below 0.
    // Cost types are 1 for moving average, 2 for monthly average and 3 for fixed cost.
    SalesAuditOptions options(int costType = 1, bool keepAR = false, bool zeroStock = false)
    {
        SalesAuditOptions o;
        o.costType = costType;
        o.keepARZhang = keepAR;
        o.zeroStock = zeroStock;
        o.userNo = "U1";
        // The two days differ from each other and from kDay, so an expected row tells which one
        // was used: the check date is the 11th, an assembly document is dated the 12th, and the
        // ledger rows keep the delivery's 10th.
        o.today = QDate(2026, 6, 11);
        o.businessDate = QDate(2026, 6, 12);
        return o;
    }

    // Takes the version at the moment of the audit, so direct updates a test made to the delivery
    // after saving it do not count as a conflict.
    void audit(const QString &no, const SalesAuditOptions &o, bool writeOff = false)
    {
        auditSales(db, no, version(no), writeOff, o);
    }

    // Stock is counted in the item's main unit, whatever unit was sold: one 箱 of A takes 12 off
    // this figure.
    double stock(const QString &item)
    {
        return db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = 'W1' AND ItemNo = :i", {{"i", item}})
            .toDouble();
    }
};

}  // namespace

class TestSalesAudit : public QObject {
    Q_OBJECT
private slots:

    // The cost is kept for the main unit and multiplied by the relation for the second one: 6 for
    // a 个 of A, 12 × 6 = 72 for a 箱. An item that does not exist costs 0 and raises no error.
    void salesCostPrice()
    {
        Fixture f;
        QCOMPARE(db::proc::GetSalesCostPrice(f.db, "A", "个"), 6.0);
        QCOMPARE(db::proc::GetSalesCostPrice(f.db, "A", "箱"), 72.0);
        QCOMPARE(db::proc::GetSalesCostPrice(f.db, "NOPE", "个"), 0.0);
    }

    // Goods in the main and the secondary unit, a service and an item
    // without a stock row, under each cost method.
    void stockLedgerAndCost_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
        QTest::newRow("fixed cost") << 3;
    }
    void stockLedgerAndCost()
    {
        QFETCH(int, costType);
        Fixture f;
        // Four lines worth 10 × 9 + 1 × 100 + 1 × 30 + 2 × 5 = 230, the total the receivable has
        // to show further down.
        const QString no = f.save({{"A", "个", 10, 9}, {"A", "箱", 1, 100}, {"SV", "次", 1, 30}, {"B", "个", 2, 5}});
        // Taken after the save and before the audit, so that the delivery itself belongs to the
        // state the cancel-audit must return to.
        const QStringList before = postingTables(f.db);
        f.audit(no, f.options(costType));

        QCOMPARE(f.stock("A"), 1000.0 - 10 - 12);
        // B had no stock row, so the audit has to create one and take it below 0, which these
        // options allow.
        QCOMPARE(f.stock("B"), -2.0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StocksTable WHERE ItemNo = 'SV'").toInt(), 0);
        QCOMPARE(queryRows(f.db, "SELECT RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, "
                                 "ItemMoveInQuantity, ItemMoveOutQuantity, ItemMoveDate FROM ItemMoveTable ORDER BY Itm"),
                 QStringList({no + "|1|W1|A|出库|销售出库|出售商品给【华东商贸】|0.00|10.00|2026-06-10",
                              no + "|2|W1|A|出库|销售出库|出售商品给【华东商贸】|0.00|12.00|2026-06-10",
                              no + "|4|W1|B|出库|销售出库|出售商品给【华东商贸】|0.00|2.00|2026-06-10"}));
        // The ledger rows carry the delivery's entry time.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable m JOIN SalesMasterTable s ON s.SalesNo = m.RelationNo "
                             "WHERE substr(m.ItemMoveWorkDate, 1, 19) <> substr(s.CreateTime, 1, 19)")
                     .toInt(),
                 0);
        // Zero cost rows, the service's too.
        QCOMPARE(queryRows(f.db, "SELECT ItemNo FROM StockinUnitPriceTable ORDER BY ItemNo"), QStringList({"A", "B", "SV"}));
        // With fixed costs the ledger price stays that of the main unit, so the 箱 of A reads 6.00
        // with an amount of 12 × 6 = 72. The service has no ledger row, yet its line still takes
        // its fixed cost of 20.
        if (costType == 3) {
            QCOMPARE(queryRows(f.db, "SELECT ItemMoveOutUnitPrice, ItemMoveOutPrice FROM ItemMoveTable ORDER BY Itm"),
                     QStringList({"6.00|60.00", "6.00|72.00", "3.00|6.00"}));
            // The line's cost equals the out amount; the service costs too.
            QCOMPARE(queryRows(f.db, "SELECT Itm, SalesCostPrice FROM SalesDetailTable ORDER BY Itm"),
                     QStringList({"1|60.00", "2|72.00", "3|20.00", "4|6.00"}));
        } else {
            // The seeded stock has no cost behind it, so under the two averages there is nothing
            // to charge to the lines and their costs add up to 0.
            QCOMPARE(f.db.scalar("SELECT SUM(SalesCostPrice) FROM SalesDetailTable").toDouble(), 0.0);
        }
        QCOMPARE(queryRows(f.db, "SELECT SalesStatus, SalesCheckUser, SalesCheckDate FROM SalesMasterTable"),
                 QStringList({"已审核|U1|2026-06-11"}));
        // Nothing was received, so the whole 230.00 stands open, due on the end date of the
        // delivery's header.
        QCOMPARE(queryRows(f.db, "SELECT CustomerNo, CustomerAcceptSummary, CustomerAcceptNo, CustomerTotalPrice, "
                                 "CustomerAcceptOkPrice, CustomerAcceptNoPrice, CustomerEndDate FROM CustomerAcceptTable"),
                 QStringList({"C1|销售应收帐款|" + no + "|230.00|0.00|230.00|2026-07-10"}));

        // An empty string means the cancel-audit is allowed. This is the question a caller can put
        // beforehand; cancelAuditSales makes its own checks again, as the refusals test shows.
        QCOMPARE(cancelAuditSalesRefusal(f.db, no), QString());
        cancelAuditSales(f.db, no, f.options(costType));
        // The status goes back but the check user and date stay filled in, which is why
        // verifyTakenBack lets the master row differ.
        QCOMPARE(queryRows(f.db, "SELECT SalesStatus, SalesCheckUser, SalesCheckDate FROM SalesMasterTable"),
                 QStringList({"未审核|U1|2026-06-11"}));
        verifyTakenBack(before, postingTables(f.db));
    }

    // The money shapes of an audit received at audit, against hand-worked
    // rows; the cancel-audit is refused until the receipts are removed as
    // the receipt form does, and then takes everything back.
    void money_data()
    {
        // Three amounts describe the advance: what was paid in, what was gone before the question
        // and what went after it. The string lists hold the expected rows of the queries in
        // money(), with the fields joined by |, in the order those queries select them.
        QTest::addColumn<double>("advance");   // 0: the order has none
        QTest::addColumn<double>("usedUp");    // written off by an earlier delivery
        QTest::addColumn<double>("usedAfter"); // written off elsewhere after the question
        QTest::addColumn<bool>("answer");      // OK to the question
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("receipts");
        QTest::addColumn<QStringList>("receiptLines");
        QTest::addColumn<QStringList>("writeOffs");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<double>("balance");

        // The journal row when all 300 come in as cash. It is the same with no advance, with an
        // advance already used up, and when the user answers Cancel.
        const QString cash300 = "增|客户收款|XS260600001|XC260600001|收取客户【C1 华东商贸】货款|现金|300.00";
        QTest::newRow("no advance") << 0.0 << 0.0 << 0.0 << true << false
                                    << QStringList{"XS260600001|应收款||300.00|300.00|"}
                                    << QStringList{"XS260600001|XC260600001|收华东商贸货款|1000.00|0.00|1000.00|300.00"}
                                    << QStringList{} << QStringList{cash300} << 1300.0;
        // The advance covers the whole 300, so one receipt converts it and no money moves: the
        // journal stays empty and the balance stays at 1000.
        QTest::newRow("advance 500, received 300")
            << 500.0 << 0.0 << 0.0 << true << true
            << QStringList{"XS260600001|预收转应收||300.00|300.00|销售出库时自动冲销预付款"}
            << QStringList{"XS260600001|XC260600001|收华东商贸货款|1000.00|0.00|1000.00|300.00"}
            << QStringList{"XS260600001|YS1|300.00"} << QStringList{} << 1000.0;
        // The advance covers 200 and the remaining 100 come in cash, which takes two receipts. The
        // second one's line already counts the first as settled, 200 of 1000 with 800 open, and
        // the account rises by 100 only.
        QTest::newRow("advance 200, received 300")
            << 200.0 << 0.0 << 0.0 << true << true
            << QStringList{"XS260600001|预收转应收||200.00|200.00|销售出库时自动冲销预付款",
                           "XS260600002|应收款||100.00|100.00|"}
            << QStringList{"XS260600001|XC260600001|收华东商贸货款|1000.00|0.00|1000.00|200.00",
                           "XS260600002|XC260600001|收华东商贸货款|1000.00|200.00|800.00|100.00"}
            << QStringList{"XS260600001|YS1|200.00"}
            << QStringList{"增|客户收款|XS260600002|XC260600001|收取客户【C1 华东商贸】货款|现金|100.00"} << 1100.0;
        // 200 paid in less 200 used leaves nothing, so the question is not even asked and the
        // money is booked as if there were no advance.
        QTest::newRow("advance used up") << 200.0 << 200.0 << 0.0 << true << false
                                         << QStringList{"XS260600001|应收款||300.00|300.00|"}
                                         << QStringList{"XS260600001|XC260600001|收华东商贸货款|1000.00|0.00|1000.00|300.00"}
                                         << QStringList{} << QStringList{cash300} << 1300.0;
        // The user is asked but declines, so the 500 stay untouched and the rows equal those of a
        // delivery without an advance.
        QTest::newRow("Cancel") << 500.0 << 0.0 << 0.0 << false << true << QStringList{"XS260600001|应收款||300.00|300.00|"}
                                << QStringList{"XS260600001|XC260600001|收华东商贸货款|1000.00|0.00|1000.00|300.00"}
                                << QStringList{} << QStringList{cash300} << 1300.0;
        // Only what is left inside the transaction is written off.
        QTest::newRow("advance 500, 400 taken after the question")
            << 500.0 << 0.0 << 400.0 << true << true
            << QStringList{"XS260600001|预收转应收||100.00|100.00|销售出库时自动冲销预付款",
                           "XS260600002|应收款||200.00|200.00|"}
            << QStringList{"XS260600001|XC260600001|收华东商贸货款|1000.00|0.00|1000.00|100.00",
                           "XS260600002|XC260600001|收华东商贸货款|1000.00|100.00|900.00|200.00"}
            << QStringList{"XS260600001|YS1|100.00"}
            << QStringList{"增|客户收款|XS260600002|XC260600001|收取客户【C1 华东商贸】货款|现金|200.00"} << 1200.0;
    }
    void money()
    {
        QFETCH(double, advance);
        QFETCH(double, usedUp);
        QFETCH(double, usedAfter);
        QFETCH(bool, answer);
        Fixture f;
        // 100 × 10 = 1000 with 300 received. The line names order SD1, and the advance is found
        // through that number.
        const QString no = f.save({{"A", "个", 100, 10, false, "SD1"}}, 300);
        // Checked first because the expected rows quote this number; a different one would make
        // all later comparisons fail for a reason that is hard to see.
        QCOMPARE(no, QString("XC260600001"));
        if (advance > 0)
            f.advance("YS1", "SD1", advance);
        if (usedUp > 0)
            test::seedExec(f.db, "INSERT INTO AcceptCXTable (FKNo, YFNo, CXPrice) VALUES ('XSOLD', 'YS1', :a)", {{"a", usedUp}});

        // The question is asked with no transaction open.
        const QString order = salesAdvanceOrder(f.db, no);
        // The user may take any time to answer, so finding the advance must not leave a
        // transaction open that would hold up other workstations.
        QVERIFY(!f.db.inTransaction());
        // QTEST compares with the data column of the given name, here asked. Whether a question is
        // due is told by the order number being empty or not.
        QTEST(!order.isEmpty(), "asked");
        if (!order.isEmpty()) {
            QCOMPARE(order, QString("SD1"));
            QCOMPARE(salesAdvanceQuestion(order), QString("编号为【SD1】的销售单有预收款，是否将本单同预收款冲销?"));
        }
        if (usedAfter > 0)
            test::seedExec(f.db, "INSERT INTO AcceptCXTable (FKNo, YFNo, CXPrice) VALUES ('XSOLD', 'YS1', :a)", {{"a", usedAfter}});
        // Taken after the foreign write-off was added, so XSOLD belongs to the state to return to:
        // the cancel-audit may remove its own write-offs but not that one.
        const QStringList before = postingTables(f.db);
        // The write-off is requested only when the question was asked and answered with OK. How
        // much is really taken is settled within the audit, from what is left by then.
        f.audit(no, f.options(), !order.isEmpty() && answer);

        // The advance lies in the same table as the receipts, so it is left out by its type. The
        // write-off query further down leaves out XSOLD for the same reason.
        QTEST(queryRows(f.db, "SELECT AcceptNo, AcceptType, AcceptOtherNo, AcceptPrice, AcceptTotPrice, AcceptNote "
                              "FROM AcceptMasterTable WHERE AcceptType <> '预收款' ORDER BY AcceptNo"),
              "receipts");
        QTEST(queryRows(f.db, "SELECT AcceptNo, AppNo, AcceptSummary, AcceptPrice, AcceptOKPrice, AcceptNoPrice, "
                              "AcceptDetailPrice FROM AcceptDetailTable ORDER BY AcceptNo"),
              "receiptLines");
        QTEST(queryRows(f.db, "SELECT FKNo, YFNo, CXPrice FROM AcceptCXTable WHERE FKNo <> 'XSOLD' ORDER BY FKNo"), "writeOffs");
        QTEST(queryRows(f.db, "SELECT MoneyMoveType, MoneyMoveCase, MoneyMoveAppNo, MoneyMoveOtherNo, MoneyMoveNote, "
                              "AccountName, MoneyMovePrice FROM MoneyMoveTable ORDER BY MoneyMoveAppNo"),
              "journal");
        // The balance has to agree with the journal: it moves by the cash part alone, 300, 200,
        // 100 or nothing.
        QTEST(f.db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'").toDouble(), "balance");
        // The receivable shows every receipt of the audit as settled.
        QCOMPARE(queryRows(f.db, "SELECT CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice FROM CustomerAcceptTable"),
                 QStringList{"1000.00|300.00|700.00"});
        // The header data of the first receipt are taken over from the delivery, its date
        // included, while the work date is the day of the audit.
        QCOMPARE(queryRows(f.db, "SELECT AcceptDate, AcceptCustomerNo, AcceptPerson, AcceptDept, AcceptPaymentName, "
                                 "AcceptInvoiceNo, AcceptWorkUser, AcceptWorkDate FROM AcceptMasterTable "
                                 "WHERE AcceptType <> '预收款' ORDER BY AcceptNo")
                     .first(),
                 QString("2026-06-10|C1|E1|D1|现金|INV1|U1|2026-06-11"));

        // Refused while settled, then the receipts go and the audit goes.
        const QString refusal = "当前单据已有收款记录，请您删除收款记录后再进行反审！";
        // The caller's question and the cancel-audit itself must give the same words, so both are
        // checked. Money already received blocks the way back even though this very audit booked
        // it.
        QCOMPARE(cancelAuditSalesRefusal(f.db, no), refusal);
        try {
            cancelAuditSales(f.db, no, f.options());
            QFAIL("cancelled while settled");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), refusal);
        }
        {
            const test::SeedWrites seed(f.db);  // the test's own rows
            db::Transaction tx(f.db);
            // Receipts are removed from the highest number down, so the cash receipt goes before
            // the converted advance whose 200 its line had counted as settled. All of it happens
            // in one transaction.
            MoneyPosting money(f.db);
            for (const QString &k : queryRows(f.db, "SELECT AcceptNo FROM AcceptMasterTable WHERE AcceptType <> '预收款' "
                                                    "ORDER BY AcceptNo DESC"))
                money.removeDocument(Side::Receivable, k);
            tx.commit();
        }
        QCOMPARE(cancelAuditSalesRefusal(f.db, no), QString());
        cancelAuditSales(f.db, no, f.options());
        // The account, the journal, the receipts and the write-offs are among the compared tables
        // and get no exemption, so they have to be exactly as they were before the audit.
        verifyTakenBack(before, postingTables(f.db));
    }

    void keepARZhang_data()
    {
        QTest::addColumn<bool>("keepAR");
        QTest::addColumn<double>("received");
        // By statement, a delivery without money opens no receivable at audit. Once money was
        // received there must be an open item for the receipt to settle, so one appears in spite
        // of the option.
        QTest::addColumn<int>("openItems");
        QTest::newRow("at audit, not received") << false << 0.0 << 1;
        QTest::newRow("at audit, received") << false << 50.0 << 1;
        QTest::newRow("by statement, not received") << true << 0.0 << 0;
        QTest::newRow("by statement, received") << true << 50.0 << 1;
    }
    void keepARZhang()
    {
        QFETCH(bool, keepAR);
        QFETCH(double, received);
        Fixture f;
        const QString no = f.save({{"A", "个", 10, 10}}, received);
        f.audit(no, f.options(1, keepAR));
        QTEST(f.db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable").toInt(), "openItems");
        // The option governs the open item, not the money: a receipt is booked whenever something
        // was received.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM AcceptMasterTable").toInt(), received != 0 ? 1 : 0);
        // Without an open item the cancel-audit still goes through.
        if (received == 0) {
            QCOMPARE(cancelAuditSalesRefusal(f.db, no), QString());
            cancelAuditSales(f.db, no, f.options(1, keepAR));
            // Tried only without a receipt, since one would have to be removed first. An empty
            // ledger shows that the missing open item did not stop the stock from being taken
            // back.
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        }
    }

    // A marked line is built from its parts first: the product's stock is
    // where it was, the parts are down by quantity per unit of the bill
    // times the line quantity times the unit factor.
    void assembly_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("xOut");
        QTest::addColumn<double>("yOut");
        QTest::addColumn<QString>("inLine");  // unit|quantity|unit price|amount
        // 2 套 of P take 2 × 2 = 4 X and 3 × 2 = 6 Y.
        QTest::newRow("bill's unit") << "P" << "套" << 2.0 << 4.0 << 6.0 << "套|2.00|22.00|44.00";
        // The bill is written for a 套 and a 箱 holds 10, so the factor is 10: 2 × 1 × 10 = 20 X, 3
        // × 1 × 10 = 30 Y, and a unit price of 10 × 22 = 220.
        QTest::newRow("relation") << "P" << "箱" << 1.0 << 20.0 << 30.0 << "箱|1.00|220.00|220.00";
        // The other way round: the bill is for a 箱 and the line counts 套, so the factor is 1/10.
        // 20 × 20 / 10 = 40 X, and a 套 is worth 100 / 10 = 10.00. The bill has no Y.
        QTest::newRow("1 / relation") << "P2" << "套" << 20.0 << 40.0 << 0.0 << "套|20.00|10.00|200.00";
    }
    void assembly()
    {
        QFETCH(QString, item);
        QFETCH(QString, unit);
        QFETCH(double, quantity);
        QFETCH(double, xOut);
        QFETCH(double, yOut);
        QFETCH(QString, inLine);
        Fixture f;
        const QString no = f.save({{"A", "个", 1, 10}, {item, unit, quantity, 30, true}});
        const double product = f.stock(item);
        const QStringList before = postingTables(f.db);
        f.audit(no, f.options(3));

        // The assembly brings in exactly what the sale takes out, so the product's stock ends
        // where it began and only the parts are fewer.
        QCOMPARE(f.stock(item), product);
        QCOMPARE(f.stock("X"), 1000 - xOut);
        QCOMPARE(f.stock("Y"), 1000 - yOut);
        const QString cz = "CZ260600001";
        QCOMPARE(queryRows(f.db, "SELECT Itm, SalesItemInOutNo FROM SalesDetailTable ORDER BY Itm"),
                 QStringList({"1|", "2|" + cz}));
        // Parts and product both move in the delivery's warehouse. Person, department and note
        // come from the delivery, whose number is kept as the other number; that link is how the
        // document can be traced to it.
        QCOMPARE(queryRows(f.db, "SELECT InOutStocksNo, InOutStocksDate, InOutStocksStatus, InWarehouseNo, OutWarehouseNo, "
                                 "InOutStocksPerson, InOutStocksDept, InOutStocksOtherNo, InOutStocksMasterNote, "
                                 "InOutStocksCheckPerson, InOutStocksCheckDate FROM InOutStocksMasterTable"),
                 QStringList({cz + "|2026-06-12|已审核|W1|W1|E1|D1|" + no + "|送到门口|U1|2026-06-11"}));
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, ItemUnit, InOutStocksInQuantity, ItemUnitPrice, InOutStocksInPrice "
                                 "FROM InOutStocksInTable"),
                 QStringList({item + "|" + inLine}));
        // A part with nothing taken has no row at all, so P2 expects X alone and not a Y with
        // 0.00.
        QStringList parts;
        if (xOut > 0)
            parts << QString("X|%1").arg(xOut, 0, 'f', 2);
        if (yOut > 0)
            parts << QString("Y|%1").arg(yOut, 0, 'f', 2);
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, InOutStocksOutQuantity FROM InOutStocksOutTable ORDER BY Itm"), parts);
        // The assembly's ledger rows: the product an hour before the entry
        // time, the parts at it.
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, MoveType, MoveCase, MoveNote, ItemMoveDate FROM ItemMoveTable "
                                 "WHERE RelationNo = :c AND MoveType = '入库'",
                      {{"c", cz}}),
                 QStringList{
                 QString(item + "|入库|拆组入库|拆组商品入库|2026-06-10")});
        const QDateTime created = storedDateTime(f.db.scalar("SELECT CreateTime FROM SalesMasterTable"));
        // The hour puts the product into the ledger ahead of the sale that uses it, although both
        // come from the same audit. Without it the sale could stand first and find no balance or
        // cost to draw on.
        QCOMPARE(storedDateTime(f.db.scalar("SELECT ItemMoveWorkDate FROM ItemMoveTable WHERE RelationNo = :c AND "
                                            "MoveType = '入库'",
                                            {{"c", cz}})),
                 created.addSecs(-3600));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = :c AND MoveCase = '拆组出库'", {{"c", cz}})
                     .toInt(),
                 int(parts.size()));

        // Taking back removes the product's assembly and its sale together, so its stock is again
        // unchanged while the parts return.
        cancelAuditSales(f.db, no, f.options(3));
        QCOMPARE(f.stock(item), product);
        verifyTakenBack(before, postingTables(f.db));
    }

    // Two marked lines: two documents, numbered in line order; the
    // cancel-audit removes both and only those of this delivery.
    void twoAssemblies()
    {
        Fixture f;
        // This first delivery takes CZ260600001 and stays audited. It is there to show that a
        // later cancel-audit leaves documents of other deliveries alone.
        const QString first = f.save({{"P", "套", 1, 30, true}});
        f.audit(first, f.options());
        const QString no = f.save({{"P2", "套", 10, 30, true}, {"A", "个", 1, 10}, {"P", "套", 2, 30, true}});
        const QStringList before = postingTables(f.db);
        f.audit(no, f.options());
        // Numbers follow the delivery's lines, and the ordinary line between the two marked ones
        // uses none.
        QCOMPARE(queryRows(f.db, "SELECT Itm, SalesItemInOutNo FROM SalesDetailTable WHERE SalesNo = :n ORDER BY Itm",
                      {{"n", no}}),
                 QStringList({"1|CZ260600002", "2|", "3|CZ260600003"}));
        // 2 X went with the first delivery, 20 for the 10 套 of P2, which make one 箱 of its bill,
        // and 4 for the 2 套 of P.
        QCOMPARE(f.stock("X"), 1000.0 - 2 - 20 - 4);
        cancelAuditSales(f.db, no, f.options());
        verifyTakenBack(before, postingTables(f.db));
        QCOMPARE(queryRows(f.db, "SELECT InOutStocksNo, InOutStocksOtherNo FROM InOutStocksMasterTable"),
                 QStringList({"CZ260600001|" + first}));
    }

    // An assembled product that covers what its warehouse owed books the
    // difference under the assembly's drawn number, whatever number the
    // rows were posted under before it was drawn.
    void assemblyCoverNamedByItsNumber_data() { test::costMethodRows(); }
    void assemblyCoverNamedByItsNumber()
    {
        QFETCH(int, costType);
        Fixture f;
        // The parts have a cost; the product has none and is sold short.
        f.receiveParts(costType);
        // 7 P are sold with nothing in the ledger to cover them. The delivery is then dated a
        // month back, so the shortage lies before the assembly that will cover part of it.
        const QString first = f.save({{"P", "套", 7, 30}});
        test::seedExec(f.db, "UPDATE SalesMasterTable SET SalesDate = :d WHERE SalesNo = :n",
                       {{"d", kDay.addMonths(-1)}, {"n", first}});
        f.audit(first, f.options(costType));
        // Three P are built here and come in against the seven that are owed, which is what makes
        // a cost adjustment necessary.
        const QString no = f.save({{"P", "套", 3, 30, true}});
        f.audit(no, f.options(costType));
        const QString assembly =
            f.db.scalar("SELECT SalesItemInOutNo FROM SalesDetailTable WHERE SalesNo = :n", {{"n", no}}).toString();
        QVERIFY(!assembly.isEmpty());
        // A ~ in a relation number or a note would be a leftover of the number the rows were
        // posted under before the draw. Notes are searched as well, since they may name the
        // document too.
        QCOMPARE(queryRows(f.db, "SELECT RelationNo, MoveNote FROM ItemMoveTable WHERE RelationNo LIKE '%~%' "
                                 "OR MoveNote LIKE '%~%'"),
                 QStringList());
        // The adjustment is named after both documents, the covering and the covered one, for
        // example CZ260600001-XC260600001. Other adjustments may exist, so the list has to contain
        // this one and need not equal it.
        const QStringList covers = queryRows(f.db, "SELECT RelationNo FROM ItemMoveTable WHERE MoveCase = '成本调整'");
        QVERIFY2(covers.contains(assembly + "-" + first), qPrintable(covers.join(", ")));
    }

    // Two deliveries entered in the same second assemble the same product:
    // the second posts its assembly rows under a number of its own before
    // its number is drawn, and still leaves the balances the ledger written
    // anew gives.
    void assembliesOfOneSecondKeepTheLedgerOrder_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
        QTest::newRow("fixed cost") << 3;
    }
    void assembliesOfOneSecondKeepTheLedgerOrder()
    {
        QFETCH(int, costType);
        Fixture f;
        // Both deliveries build P in one warehouse. Once the second takes over the first one's
        // entry time, the time no longer orders their rows, and the relation number has to.
        const QString first = f.save({{"P", "套", 1, 30, true}});
        const QString second = f.save({{"P", "套", 2, 30, true}});
        test::seedExec(f.db, "UPDATE SalesMasterTable SET CreateTime = (SELECT CreateTime FROM SalesMasterTable WHERE SalesNo = :a) "
                  "WHERE SalesNo = :b",
                  {{"a", first}, {"b", second}});
        f.audit(first, f.options(costType));
        f.audit(second, f.options(costType));
        QCOMPARE(queryRows(f.db, "SELECT SalesNo, SalesItemInOutNo FROM SalesDetailTable ORDER BY SalesNo"),
                 QStringList({first + "|CZ260600001", second + "|CZ260600002"}));
        // Reads the rows in ledger order together with their running balances. Those balances
        // depend on the order in which rows were posted, so they reveal a row that was placed
        // wrongly.
        const QString ledger = "SELECT ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                               "ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutPrice, "
                               "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable "
                               "ORDER BY WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, MoveType, RelationNo, "
                               "MoveCase, Itm";
        const QStringList audited = queryRows(f.db, ledger);
        // Guards the comparison below, which two empty lists would also pass.
        QVERIFY(!audited.isEmpty());
        // Writes all balances anew from the stored rows. If the audit had placed the second
        // assembly by its earlier number and not by the drawn one, the balances would differ here.
        rebuildItemMoves(f.db, f.options(costType).postingOptions());
        QCOMPARE(audited, queryRows(f.db, ledger));
    }

    // E has a bill but no parts in it. That is not the refusal met by Q, which has no bill at all:
    // the line is audited as an ordinary one, with no document and no number, and the stock goes
    // straight to -3.
    void assemblyWithoutParts()
    {
        Fixture f;
        const QString no = f.save({{"E", "个", 3, 10, true}});
        const QStringList before = postingTables(f.db);
        f.audit(no, f.options());
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM InOutStocksMasterTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT SalesItemInOutNo FROM SalesDetailTable").toString(), QString());
        QCOMPARE(f.stock("E"), -3.0);
        cancelAuditSales(f.db, no, f.options());
        verifyTakenBack(before, postingTables(f.db));
    }

    // Refusals leave every table as it was and consume no number.
    void refusals()
    {
        Fixture f;
        // A marked line without a bill of materials.
        {
            const QString no = f.save({{"A", "个", 1, 10}, {"Q", "个", 1, 10, true}});
            // This snapshot includes the number series, so a serial drawn and not given back would
            // show as a difference.
            const QStringList before = everything(f.db);
            try {
                f.audit(no, f.options());
                QFAIL("a marked line without a bill was audited");
            } catch (const LineRefused &e) {
                QCOMPARE(e.message(), QString("编号为【Q】的商品没有创建拆组档，无法自动拆组！"));
                QCOMPARE(e.itm(), 2);
            }
            QCOMPARE(everything(f.db), before);
            // Clears the delivery away so that the next case, whose statements select by line
            // number alone, finds no rows but its own.
            test::seedExec(f.db, "DELETE FROM SalesDetailTable");
            test::seedExec(f.db, "DELETE FROM SalesMasterTable");
        }
        // A unit the item does not have: named, on its line.
        {
            const QString no = f.save({{"A", "个", 1, 10}, {"B", "个", 1, 10}});
            // Changed directly in the table after the save, so that it is the audit that meets the
            // bad unit.
            test::seedExec(f.db, "UPDATE SalesDetailTable SET ItemUnit = '打' WHERE Itm = 2");
            const QStringList before = everything(f.db);
            try {
                f.audit(no, f.options());
                QFAIL("an unconvertible unit was audited");
            } catch (const LineRefused &e) {
                QVERIFY2(e.message().contains("B") && e.message().contains("打"), qPrintable(e.message()));
                QCOMPARE(e.itm(), 2);
            }
            QCOMPARE(everything(f.db), before);
            test::seedExec(f.db, "DELETE FROM SalesDetailTable");
            test::seedExec(f.db, "DELETE FROM SalesMasterTable");
        }
        const QString no = f.save({{"A", "个", 1, 10}}, 10);
        // The version as a screen opened now would hold it; the first successful audit further
        // down uses it.
        const QString seen = f.version(no);
        // A locked month.
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 0 WHERE LockYear = '2026'");
        // A 0 in the month's column locks it, and June is the month of kDay. The snapshot follows
        // the lock so that the lock itself is not counted as a change.
        QStringList before = everything(f.db);
        try {
            f.audit(no, f.options());
            QFAIL("audited in a locked month");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
        }
        QCOMPARE(everything(f.db), before);
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
        // Not audited: nothing to take back.
        QCOMPARE(cancelAuditSalesRefusal(f.db, no), QString("当前单据未被审核，您无法进行反审作业。"));
        // The cancel-audit refuses by itself as well, so a caller that skips the question above
        // cannot get past it.
        QVERIFY_THROWS_EXCEPTION(PostingRefused, cancelAuditSales(f.db, no, f.options()));

        // Audited once; a second audit of the same screen is refused.
        auditSales(f.db, no, seen, false, f.options());
        try {
            // Given the current version on purpose: the refusal then comes from the status of the
            // delivery and not from a stale version.
            auditSales(f.db, no, f.version(no), false, f.options());
            QFAIL("audited twice");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前单据已被审核过，您无法再进行审核作业"));
        }
        // The cancel-audit in a locked month.
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 0 WHERE LockYear = '2026'");
        // The delivery also has a receipt of 10 by now, which would block the way back too. The
        // locked month is named, so it is checked ahead of the receipts.
        QCOMPARE(cancelAuditSalesRefusal(f.db, no), QString("当前月份帐务已被锁定，您无法进行反审作业。"));
        before = everything(f.db);
        try {
            cancelAuditSales(f.db, no, f.options());
            QFAIL("cancelled in a locked month");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前月份帐务已被锁定，您无法进行反审作业。"));
        }
        QCOMPARE(everything(f.db), before);
    }

    // ZeroStock: a short line item, and a short part that is not the first
    // of its bill; the message of each, the delivery line, nothing stays.
    void negativeStock_data()
    {
        QTest::addColumn<QString>("shortItem");
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("message");
        // One A is left for a line of 2.
        QTest::newRow("line item") << "A" << 1.0 << "编号为[A]的商品库存不足，本单无法审核";
        // Two P need 2 × 3 = 6 Y and 5 are left. X comes first in the bill and suffices, so the
        // check has to go on to the second part. The message names the product and then the
        // missing part.
        QTest::newRow("second part") << "Y" << 5.0 << "编号为[P]的商品拆组库存不足，不足商品编号为【Y】 。本单无法审核";
    }
    void negativeStock()
    {
        QFETCH(QString, shortItem);
        QFETCH(double, left);
        Fixture f;
        test::seedExec(f.db, "UPDATE StocksTable SET StocksQuantity = :q WHERE ItemNo = :i", {{"q", left}, {"i", shortItem}});
        const QString no = f.save({{"B", "个", 1, 10}, {"A", "个", 2, 10}, {"P", "套", 2, 30, true}}, 50);
        test::seedExec(f.db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'B', 10)");
        const QStringList before = everything(f.db);
        try {
            f.audit(no, f.options(1, false, true));
            QFAIL("audited into negative stock");
        } catch (const StockShortage &e) {
            QTEST(e.message(), "message");
            QCOMPARE(e.itm(), shortItem == "A" ? 2 : 3);
            QCOMPARE(e.documentNo(), no);
            QCOMPARE(e.itemNo(), shortItem);
        }
        QCOMPARE(everything(f.db), before);
        // Without the option the stock may go below 0.
        f.audit(no, f.options(1, false, false));
        // The same delivery passes once the rule is off: A ends at 1 - 2 = -1, Y at 5 - 6 = -1.
        QVERIFY(f.stock(shortItem) < 0);
    }

    // The assembled product was delivered below 0 since: taking the
    // delivery back leaves it there, which ZeroStock refuses.
    void negativeStockAtCancel()
    {
        Fixture f;
        const QString no = f.save({{"A", "个", 1, 10}, {"P", "套", 2, 30, true}});
        f.audit(no, f.options());
        // After the first audit P is back at 5, having been built and sold in equal number.
        // Selling 10 more without assembly brings it to -5.
        f.audit(f.save({{"P", "套", 10, 30}}), f.options());
        QCOMPARE(f.stock("P"), -5.0);
        const QStringList before = everything(f.db);
        try {
            cancelAuditSales(f.db, no, f.options(1, false, true));
            QFAIL("cancelled into negative stock");
        } catch (const StockShortage &e) {
            // Taking back would return 2 P from the sale and remove the 2 that were built, so the
            // stock stays at -5. The rule looks at where the stock ends and not at whether this
            // step lowered it.
            QCOMPARE(e.message(), QString("编号为[P]的商品库存不足，本单无法反审"));
            QCOMPARE(e.itm(), 2);
            QCOMPARE(e.documentNo(), no);
        }
        QCOMPARE(everything(f.db), before);
        cancelAuditSales(f.db, no, f.options(1, false, false));
        QCOMPARE(f.stock("P"), -5.0);
        // The parts come back in full, since the second delivery built nothing and so took none.
        QCOMPARE(f.stock("X"), 1000.0);
    }

    // A delivery with three assembled lines around an ordinary one, after
    // an earlier delivery took the series' first number: the numbers in
    // line order on the documents, their lines and the delivery's lines,
    // and the ledger rows in ledger order, each exactly as listed; the
    // cancel-audit takes all of it back.
    void assembliesAsStored_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<double>("received");
        QTest::addColumn<QString>("renamed");  // the delivery's number when it is not its own
        // One flat list holding the results of all queries in assembliesAsStored, in the order
        // they are run there. A row added to or removed from one query's part shifts what follows
        // it, so both sides have to be changed together.
        QTest::addColumn<QStringList>("expected");
        // The assembly documents and their lines, the same in every case.
        const QStringList assemblies{
            "CZ260600001|first|1.00|22.00|5.00|22.00",
            "CZ260600002|this|2.00|44.00|10.00|44.00",
            "CZ260600003|this|10.00|100.00|20.00|100.00",
            "CZ260600004|this|1.00|220.00|50.00|220.00",
            "CZ260600001|1|P|套|22.00|1.00|22.00",
            "CZ260600002|1|P|套|22.00|2.00|44.00",
            "CZ260600003|1|P2|套|10.00|10.00|100.00",
            "CZ260600004|1|P|箱|220.00|1.00|220.00",
            "CZ260600001|1|X|个|5.00|2.00|10.00",
            "CZ260600001|2|Y|个|4.00|3.00|12.00",
            "CZ260600002|1|X|个|5.00|4.00|20.00",
            "CZ260600002|2|Y|个|4.00|6.00|24.00",
            "CZ260600003|1|X|个|5.00|20.00|100.00",
            "CZ260600004|1|X|个|5.00|20.00|100.00",
            "CZ260600004|2|Y|个|4.00|30.00|120.00",
        };
        // Costs follow the bill: 2 P at 22 are 44, a 箱 is 10 P or 220, and 10 P2 at 10 are 100. In
        // the ledger P rises to 1, 3 and 13 before any sale, then falls to 12, 10 and 0. X goes
        // from 100 to 54 there, while its stock shows 1000 + 54 = 1054. A has no cost, so its line
        // stays at 0.
        const QStringList movingAverage = QStringList{
                   "1|P|CZ260600002|44.00",
                   "2|A||0.00",
                   "3|P2|CZ260600003|100.00",
                   "4|P|CZ260600004|220.00",
                   } + assemblies + QStringList{
                   "QR1|1|X|入库|其它入库|100.00|5.00|500.00|0.00|0.00|0.00|100.00|5.00|500.00|before",
                   "QR1|2|Y|入库|其它入库|100.00|4.50|450.00|0.00|0.00|0.00|100.00|4.50|450.00|before",
                   "CZ260600001|1|P|入库|拆组入库|1.00|22.00|22.00|0.00|0.00|0.00|1.00|22.00|22.00|before",
                   "CZ260600002|1|P|入库|拆组入库|2.00|22.00|44.00|0.00|0.00|0.00|3.00|22.00|66.00|before",
                   "CZ260600003|1|P2|入库|拆组入库|10.00|10.00|100.00|0.00|0.00|0.00|10.00|10.00|100.00|before",
                   "CZ260600004|1|P|入库|拆组入库|10.00|22.00|220.00|0.00|0.00|0.00|13.00|22.00|286.00|before",
                   "CZ260600001|1|X|出库|拆组出库|0.00|0.00|0.00|2.00|5.00|10.00|98.00|5.00|490.00|",
                   "CZ260600001|2|Y|出库|拆组出库|0.00|0.00|0.00|3.00|4.50|13.50|97.00|4.50|436.50|",
                   "XC260600001|1|P|出库|销售出库|0.00|0.00|0.00|1.00|22.00|22.00|12.00|22.00|264.00|",
                   "CZ260600002|1|X|出库|拆组出库|0.00|0.00|0.00|4.00|5.00|20.00|94.00|5.00|470.00|",
                   "CZ260600002|2|Y|出库|拆组出库|0.00|0.00|0.00|6.00|4.50|27.00|91.00|4.50|409.50|",
                   "CZ260600003|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|74.00|5.00|370.00|",
                   "CZ260600004|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|54.00|5.00|270.00|",
                   "CZ260600004|2|Y|出库|拆组出库|0.00|0.00|0.00|30.00|4.50|135.00|61.00|4.50|274.50|",
                   "XC|1|P|出库|销售出库|0.00|0.00|0.00|2.00|22.00|44.00|10.00|22.00|220.00|",
                   "XC|2|A|出库|销售出库|0.00|0.00|0.00|1.00|0.00|0.00|-1.00|0.00|0.00|",
                   "XC|3|P2|出库|销售出库|0.00|0.00|0.00|10.00|10.00|100.00|0.00|10.00|0.00|",
                   "XC|4|P|出库|销售出库|0.00|0.00|0.00|10.00|22.00|220.00|0.00|22.00|0.00|",
                   "CZ|4",
                   "XC|2",
                   "XS|1",
                   "A|999.00",
                   "P|5.00",
                   "P2|5.00",
                   "X|1054.00",
                   "Y|1061.00",
                   "A|0.00|0.00",
                   "P|22.00|22.00",
                   "P2|10.00|10.00",
                   "X|5.00|5.00",
                   "Y|4.50|4.50",
                   "应收款|50.00"};
        QTest::newRow("moving average, received at audit") << 1 << 50.0 << QString() << movingAverage;
        // A number that begins as the assembly documents' do and stands
        // between two of them: they draw theirs at once, and its rows stand
        // among theirs as their drawn numbers place them.
        QTest::newRow("a delivery numbered in the assembly series' head")
            << 1 << 50.0 << "CZ260600001Z" << QStringList{
                   "1|P|CZ260600002|44.00",
                   "2|A||0.00",
                   "3|P2|CZ260600003|100.00",
                   "4|P|CZ260600004|220.00",
                   } + assemblies + QStringList{
                   "QR1|1|X|入库|其它入库|100.00|5.00|500.00|0.00|0.00|0.00|100.00|5.00|500.00|before",
                   "QR1|2|Y|入库|其它入库|100.00|4.50|450.00|0.00|0.00|0.00|100.00|4.50|450.00|before",
                   "CZ260600001|1|P|入库|拆组入库|1.00|22.00|22.00|0.00|0.00|0.00|1.00|22.00|22.00|before",
                   "CZ260600002|1|P|入库|拆组入库|2.00|22.00|44.00|0.00|0.00|0.00|3.00|22.00|66.00|before",
                   "CZ260600003|1|P2|入库|拆组入库|10.00|10.00|100.00|0.00|0.00|0.00|10.00|10.00|100.00|before",
                   "CZ260600004|1|P|入库|拆组入库|10.00|22.00|220.00|0.00|0.00|0.00|13.00|22.00|286.00|before",
                   "CZ260600001|1|X|出库|拆组出库|0.00|0.00|0.00|2.00|5.00|10.00|98.00|5.00|490.00|",
                   "CZ260600001|2|Y|出库|拆组出库|0.00|0.00|0.00|3.00|4.50|13.50|97.00|4.50|436.50|",
                   "XC260600001|1|P|出库|销售出库|0.00|0.00|0.00|1.00|22.00|22.00|12.00|22.00|264.00|",
                   "XC|1|P|出库|销售出库|0.00|0.00|0.00|2.00|22.00|44.00|10.00|22.00|220.00|",
                   "XC|2|A|出库|销售出库|0.00|0.00|0.00|1.00|0.00|0.00|-1.00|0.00|0.00|",
                   "XC|3|P2|出库|销售出库|0.00|0.00|0.00|10.00|10.00|100.00|0.00|10.00|0.00|",
                   "XC|4|P|出库|销售出库|0.00|0.00|0.00|10.00|22.00|220.00|0.00|22.00|0.00|",
                   "CZ260600002|1|X|出库|拆组出库|0.00|0.00|0.00|4.00|5.00|20.00|94.00|5.00|470.00|",
                   "CZ260600002|2|Y|出库|拆组出库|0.00|0.00|0.00|6.00|4.50|27.00|91.00|4.50|409.50|",
                   "CZ260600003|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|74.00|5.00|370.00|",
                   "CZ260600004|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|54.00|5.00|270.00|",
                   "CZ260600004|2|Y|出库|拆组出库|0.00|0.00|0.00|30.00|4.50|135.00|61.00|4.50|274.50|",
                   "CZ|4",
                   "XC|2",
                   "XS|1",
                   "A|999.00",
                   "P|5.00",
                   "P2|5.00",
                   "X|1054.00",
                   "Y|1061.00",
                   "A|0.00|0.00",
                   "P|22.00|22.00",
                   "P2|10.00|10.00",
                   "X|5.00|5.00",
                   "Y|4.50|4.50",
                   "应收款|50.00"};
        // The ledger carries amounts here too, but the costs on the delivery's lines stay at 0.00
        // at audit. Nothing is received in this case, so there is neither an XS series nor a
        // receipt at the end.
        QTest::newRow("monthly average") << 2 << 0.0 << QString() << QStringList{
                   "1|P|CZ260600002|0.00",
                   "2|A||0.00",
                   "3|P2|CZ260600003|0.00",
                   "4|P|CZ260600004|0.00",
                   } + assemblies + QStringList{
                   "QR1|1|X|入库|其它入库|100.00|5.00|500.00|0.00|0.00|0.00|100.00|5.00|500.00|before",
                   "QR1|2|Y|入库|其它入库|100.00|4.50|450.00|0.00|0.00|0.00|100.00|4.50|450.00|before",
                   "CZ260600001|1|P|入库|拆组入库|1.00|22.00|22.00|0.00|0.00|0.00|1.00|22.00|22.00|before",
                   "CZ260600002|1|P|入库|拆组入库|2.00|22.00|44.00|0.00|0.00|0.00|3.00|22.00|66.00|before",
                   "CZ260600003|1|P2|入库|拆组入库|10.00|10.00|100.00|0.00|0.00|0.00|10.00|10.00|100.00|before",
                   "CZ260600004|1|P|入库|拆组入库|10.00|22.00|220.00|0.00|0.00|0.00|13.00|22.00|286.00|before",
                   "CZ260600001|1|X|出库|拆组出库|0.00|0.00|0.00|2.00|5.00|10.00|98.00|5.00|490.00|",
                   "CZ260600001|2|Y|出库|拆组出库|0.00|0.00|0.00|3.00|4.50|13.50|97.00|4.50|436.50|",
                   "XC260600001|1|P|出库|销售出库|0.00|0.00|0.00|1.00|22.00|22.00|12.00|22.00|264.00|",
                   "CZ260600002|1|X|出库|拆组出库|0.00|0.00|0.00|4.00|5.00|20.00|94.00|5.00|470.00|",
                   "CZ260600002|2|Y|出库|拆组出库|0.00|0.00|0.00|6.00|4.50|27.00|91.00|4.50|409.50|",
                   "CZ260600003|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|74.00|5.00|370.00|",
                   "CZ260600004|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|54.00|5.00|270.00|",
                   "CZ260600004|2|Y|出库|拆组出库|0.00|0.00|0.00|30.00|4.50|135.00|61.00|4.50|274.50|",
                   "XC|1|P|出库|销售出库|0.00|0.00|0.00|2.00|22.00|44.00|10.00|22.00|220.00|",
                   "XC|2|A|出库|销售出库|0.00|0.00|0.00|1.00|0.00|0.00|-1.00|0.00|0.00|",
                   "XC|3|P2|出库|销售出库|0.00|0.00|0.00|10.00|10.00|100.00|0.00|10.00|0.00|",
                   "XC|4|P|出库|销售出库|0.00|0.00|0.00|10.00|22.00|220.00|0.00|22.00|0.00|",
                   "CZ|4",
                   "XC|2",
                   "A|999.00",
                   "P|5.00",
                   "P2|5.00",
                   "X|1054.00",
                   "Y|1061.00",
                   "A|0.00|0.00",
                   "P|22.00|22.00",
                   "P2|10.00|10.00",
                   "X|5.00|5.00",
                   "Y|4.50|4.50"};
        // Products come in at the bill's price, yet balances and sales use the fixed cost: one P
        // enters at 22.00 and stands at 50.00. Y leaves at 4.00 although it was bought at 4.50.
        // The lines cost 2 × 50 = 100, 10 × 40 = 400 and 10 × 50 = 500, while the last-price rows
        // keep 22.00 and 4.50.
        QTest::newRow("fixed cost") << 3 << 0.0 << QString() << QStringList{
                   "1|P|CZ260600002|100.00",
                   "2|A||6.00",
                   "3|P2|CZ260600003|400.00",
                   "4|P|CZ260600004|500.00",
                   } + assemblies + QStringList{
                   "QR1|1|X|入库|其它入库|100.00|5.00|500.00|0.00|0.00|0.00|100.00|5.00|500.00|before",
                   "QR1|2|Y|入库|其它入库|100.00|4.50|450.00|0.00|0.00|0.00|100.00|4.00|400.00|before",
                   "CZ260600001|1|P|入库|拆组入库|1.00|22.00|22.00|0.00|0.00|0.00|1.00|50.00|50.00|before",
                   "CZ260600002|1|P|入库|拆组入库|2.00|22.00|44.00|0.00|0.00|0.00|3.00|50.00|150.00|before",
                   "CZ260600003|1|P2|入库|拆组入库|10.00|10.00|100.00|0.00|0.00|0.00|10.00|40.00|400.00|before",
                   "CZ260600004|1|P|入库|拆组入库|10.00|22.00|220.00|0.00|0.00|0.00|13.00|50.00|650.00|before",
                   "CZ260600001|1|X|出库|拆组出库|0.00|0.00|0.00|2.00|5.00|10.00|98.00|5.00|490.00|",
                   "CZ260600001|2|Y|出库|拆组出库|0.00|0.00|0.00|3.00|4.00|12.00|97.00|4.00|388.00|",
                   "XC260600001|1|P|出库|销售出库|0.00|0.00|0.00|1.00|50.00|50.00|12.00|50.00|600.00|",
                   "CZ260600002|1|X|出库|拆组出库|0.00|0.00|0.00|4.00|5.00|20.00|94.00|5.00|470.00|",
                   "CZ260600002|2|Y|出库|拆组出库|0.00|0.00|0.00|6.00|4.00|24.00|91.00|4.00|364.00|",
                   "CZ260600003|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|74.00|5.00|370.00|",
                   "CZ260600004|1|X|出库|拆组出库|0.00|0.00|0.00|20.00|5.00|100.00|54.00|5.00|270.00|",
                   "CZ260600004|2|Y|出库|拆组出库|0.00|0.00|0.00|30.00|4.00|120.00|61.00|4.00|244.00|",
                   "XC|1|P|出库|销售出库|0.00|0.00|0.00|2.00|50.00|100.00|10.00|50.00|500.00|",
                   "XC|2|A|出库|销售出库|0.00|0.00|0.00|1.00|6.00|6.00|-1.00|6.00|-6.00|",
                   "XC|3|P2|出库|销售出库|0.00|0.00|0.00|10.00|40.00|400.00|0.00|40.00|0.00|",
                   "XC|4|P|出库|销售出库|0.00|0.00|0.00|10.00|50.00|500.00|0.00|50.00|0.00|",
                   "CZ|4",
                   "XC|2",
                   "A|999.00",
                   "P|5.00",
                   "P2|5.00",
                   "X|1054.00",
                   "Y|1061.00",
                   "A|0.00|0.00",
                   "P|22.00|22.00",
                   "P2|10.00|10.00",
                   "X|5.00|5.00",
                   "Y|4.50|4.50"};
    }
    void assembliesAsStored()
    {
        QFETCH(int, costType);
        QFETCH(double, received);
        QFETCH(QString, renamed);
        QFETCH(QStringList, expected);
        Fixture f;
        // The parts come in first, so that they leave with a cost: entered
        // before the products, which stand an hour before the delivery's
        // entry at the server's time of day (on the day before when the
        // test runs in the first hour of a day).
        f.receiveParts(costType);
        // Audited before the snapshot, so its document CZ260600001 and its rows have to outlast
        // the cancel-audit at the end.
        const QString first = f.save({{"P", "套", 1, 30, true}});
        f.audit(first, f.options(costType));
        QString no =
            f.save({{"P", "套", 2, 30, true}, {"A", "个", 1, 10}, {"P2", "套", 10, 30, true}, {"P", "箱", 1, 30, true}},
                   received);
        // Gives the delivery a number that sorts after CZ260600001 and before CZ260600002. Master
        // and lines are renamed together, since the number is what ties them.
        if (!renamed.isEmpty()) {
            for (const char *table : {"SalesMasterTable", "SalesDetailTable"})
                test::seedExec(f.db, QString("UPDATE %1 SET SalesNo = :r WHERE SalesNo = :n").arg(table), {{"r", renamed}, {"n", no}});
            no = renamed;
        }
        const QStringList before = postingTables(f.db);
        f.audit(no, f.options(costType));
        QStringList stored;
        stored << queryRows(f.db, "SELECT Itm, ItemNo, SalesItemInOutNo, SalesCostPrice FROM SalesDetailTable "
                                  "WHERE SalesNo = :n ORDER BY Itm",
                            {{"n", no}});
        // The delivery's number is replaced by a word, so one expected list fits whether or not
        // the delivery was renamed.
        stored << queryRows(f.db, "SELECT InOutStocksNo, CASE WHEN InOutStocksOtherNo = :n THEN 'this' ELSE 'first' END, InTotalQuantity, InTotalPrice, "
                                  "OutTotalQuantity, OutTotalPrice FROM InOutStocksMasterTable ORDER BY InOutStocksNo",
                            {{"n", no}});
        stored << queryRows(f.db, "SELECT InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, InOutStocksInQuantity, "
                                  "InOutStocksInPrice FROM InOutStocksInTable ORDER BY InOutStocksNo, Itm");
        stored << queryRows(f.db, "SELECT InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, InOutStocksOutQuantity, "
                                  "InOutStocksOutPrice FROM InOutStocksOutTable ORDER BY InOutStocksNo, Itm");
        // The delivery's own rows stand as "XC"; the entry time as before
        // the first delivery's (the products an hour before theirs) or not.
        stored << queryRows(f.db, "SELECT CASE WHEN RelationNo = :n THEN 'XC' ELSE RelationNo END, Itm, ItemNo, "
                                  "MoveType, MoveCase, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                                  "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                  "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, CASE WHEN ItemMoveWorkDate < :w THEN 'before' ELSE '' END "
                                  "FROM ItemMoveTable ORDER BY " + db::proc::ledgerOrderSql(f.db, false),
                            {{"n", no}, {"w", f.db.scalar("SELECT CreateTime FROM SalesMasterTable WHERE SalesNo = :n",
                                                          {{"n", first}})}});
        // The counters tell how many serials were used: four assemblies, two deliveries, and one
        // receipt when money came in. A serial drawn in vain would raise one of them.
        stored << queryRows(f.db, "SELECT NumberFlag, NumberID FROM NumberTable ORDER BY NumberFlag");
        stored << queryRows(f.db, "SELECT ItemNo, StocksQuantity FROM StocksTable ORDER BY ItemNo");
        stored << queryRows(f.db, "SELECT ItemNo, AreaUnitPrice, NearInUnitPrice FROM StockinUnitPriceTable ORDER BY ItemNo");
        stored << queryRows(f.db, "SELECT AcceptType, AcceptPrice FROM AcceptMasterTable");
        QCOMPARE(stored, expected);

        // The receipt booked at audit has to go first; a settled delivery cannot be taken back.
        if (received != 0) {
            const test::SeedWrites seed(f.db);  // the test's own rows
            db::Transaction tx(f.db);
            MoneyPosting(f.db).removeDocument(Side::Receivable,
                                              f.db.scalar("SELECT AcceptNo FROM AcceptMasterTable").toString());
            tx.commit();
        }
        cancelAuditSales(f.db, no, f.options(costType));
        QStringList after = postingTables(f.db);
        verifyTakenBack(before, after);
    }

    // The series of the assembly documents has given its last serial (or
    // has one left for the first of the two): refused with its own words,
    // whatever else the audit meets afterwards; a short part first refuses
    // as short, naming the delivery line. Nothing is stored, no serial of
    // any series is taken, and with the series free again the documents
    // take its first numbers.
    void usedUpAssemblySeries_data()
    {
        QTest::addColumn<int>("left");            // serials the series has left
        QTest::addColumn<double>("received");     // a receipt of money booked at audit
        QTest::addColumn<QString>("refusedRows"); // a table whose first insert fails ("": none)
        QTest::addColumn<bool>("shortPart");      // Y short under ZeroStock
        QTest::addColumn<QString>("refusal");
        const QString noNumber = "无法获得有效的拆组单号，请您稍候再试！";
        QTest::newRow("used up") << 0 << 0.0 << "" << false << noNumber;
        // The first document could take 99999, but the second finds the series at its end. The
        // audit must then give up the first number too.
        QTest::newRow("one left for two") << 1 << 0.0 << "" << false << noNumber;
        QTest::newRow("used up, a receipt booked") << 0 << 50.0 << "" << false << noNumber;
        // Two things are wrong at once, and the missing number has to be the one reported, not the
        // failing receipt row.
        QTest::newRow("used up, the receipt's row refused") << 0 << 50.0 << "AcceptMasterTable" << false << noNumber;
        // Here the shortage wins: it is found before the lack of a number matters.
        QTest::newRow("used up, a part short")
            << 0 << 50.0 << "" << true << "编号为[P]的商品拆组库存不足，不足商品编号为【Y】 。本单无法审核";
    }
    void usedUpAssemblySeries()
    {
        QFETCH(int, left);
        QFETCH(double, received);
        QFETCH(QString, refusedRows);
        QFETCH(bool, shortPart);
        QFETCH(QString, refusal);
        Fixture f;
        const QString no = f.save({{"A", "个", 1, 10}, {"P", "套", 2, 30, true}, {"P2", "套", 10, 30, true}}, received);
        // The row holds the last serial given, and the series ends at 99999. With left = 1 it
        // stands at 99998, so a single number remains.
        test::seedExec(f.db, "INSERT INTO NumberTable (NumberFlag, NumberTitle, NumberYear, NumberMonth, NumberDay, NumberID) "
                  "VALUES ('CZ', '商品拆组单', '2026', '06', '00', :n)",
                  {{"n", 99999 - left}});
        if (shortPart)
            test::seedExec(f.db, "UPDATE StocksTable SET StocksQuantity = 5 WHERE ItemNo = 'Y'");
        // Held in an optional so that the trigger stays in force across the refused audit and can
        // be lifted before the second one.
        std::optional<test::FailingTrigger> failing;
        if (!refusedRows.isEmpty())
            failing.emplace(f.db, refusedRows, "INSERT");
        const QStringList before = everything(f.db);
        try {
            f.audit(no, f.options(1, false, shortPart));
            QFAIL("audited without numbers for its assembly documents");
        } catch (const StockShortage &e) {
            QCOMPARE(e.message(), refusal);
            QCOMPARE(e.itm(), 2);
            QCOMPARE(e.documentNo(), no);
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), refusal);
        }
        QCOMPARE(everything(f.db), before);
        QVERIFY(!f.db.inTransaction());

        failing.reset();
        // Without its row the series starts again at 1, so the retry is expected to draw
        // CZ260600001 and CZ260600002.
        test::seedExec(f.db, "DELETE FROM NumberTable WHERE NumberFlag = 'CZ'");
        // The rule against negative stock is off for the retry, because in the last case Y still
        // has 5 for the 6 needed.
        f.audit(no, f.options(1, false, false));
        QCOMPARE(queryRows(f.db, "SELECT Itm, SalesItemInOutNo FROM SalesDetailTable ORDER BY Itm"),
                 QStringList({"1|", "2|CZ260600001", "3|CZ260600002"}));
        // The ledger rows of the parts must carry the drawn numbers as well, not just the lines of
        // the delivery.
        QCOMPARE(queryRows(f.db, "SELECT DISTINCT RelationNo FROM ItemMoveTable WHERE MoveCase = '拆组出库' "
                                 "ORDER BY RelationNo"),
                 QStringList({"CZ260600001", "CZ260600002"}));
        // The first receipt number is still free, so the refused audit used none of that series
        // either.
        if (received != 0)
            QCOMPARE(queryRows(f.db, "SELECT AcceptNo FROM AcceptMasterTable"), QStringList{"XS260600001"});
    }

    // A row of the assembly documents failing in the round trip that draws
    // their numbers (first, or last of that round trip's statements for
    // them): nothing of the audit is stored, no serial of any series is
    // taken, and the next audit takes the first numbers.
    void failedAssemblyRowStoresNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("row");
        QTest::newRow("a product line taking its number") << "InOutStocksInTable" << "UPDATE" << 1;
        // P has two part lines, X and Y, so the third inserted row is the X of P2, which belongs
        // to the second document.
        QTest::newRow("the second document's part line") << "InOutStocksOutTable" << "INSERT" << 3;
        QTest::newRow("the last master") << "InOutStocksMasterTable" << "INSERT" << 2;
    }
    void failedAssemblyRowStoresNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        QFETCH(int, row);
        Fixture f;
        const QString no = f.save({{"A", "个", 1, 10}, {"P", "套", 2, 30, true}, {"P2", "套", 10, 30, true}}, 50);
        const QStringList before = everything(f.db);
        {
            // The trigger lives in this block alone. It must be gone before the audit below, which
            // repeats the same statements and has to succeed.
            test::FailingTrigger failing(f.db, table, statement, row);
            QVERIFY(test::refusal([&] { f.audit(no, f.options()); }).contains(failing.message()));
            QCOMPARE(everything(f.db), before);
            QVERIFY(!f.db.inTransaction());
        }
        f.audit(no, f.options());
        // First numbers in the assembly and the receipt series show that the failed attempt gave
        // back whatever it had drawn.
        QCOMPARE(queryRows(f.db, "SELECT Itm, SalesItemInOutNo FROM SalesDetailTable ORDER BY Itm"),
                 QStringList({"1|", "2|CZ260600001", "3|CZ260600002"}));
        QCOMPARE(queryRows(f.db, "SELECT InOutStocksNo FROM InOutStocksInTable ORDER BY InOutStocksNo"),
                 QStringList({"CZ260600001", "CZ260600002"}));
        QCOMPARE(queryRows(f.db, "SELECT AcceptNo FROM AcceptMasterTable"), QStringList{"XS260600001"});
    }

    // Workstation B logged in before A changed the options; B's next audit
    // of a delivery of 400 against a stock of 322 follows what A stored,
    // not what B loaded at its login: the negative-stock rule and the cost
    // method.
    void storedOptionsHoldAtOnce_data()
    {
        QTest::addColumn<bool>("zeroStock");  // as A stores it (B loaded the other)
        QTest::addColumn<int>("costType");    // as A stores it (B loaded 1)
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("cost");     // the line's cost when audited
        QTest::newRow("negative stock refused") << true << 1 << true << 0.0;
        QTest::newRow("negative stock allowed") << false << 1 << false << 0.0;
        // 400 A at the fixed cost of 6 make 2400. Had the cost method from the login been used,
        // the line would cost 0.
        QTest::newRow("fixed cost") << false << 3 << false << 2400.0;
    }
    void storedOptionsHoldAtOnce()
    {
        QFETCH(bool, zeroStock);
        QFETCH(int, costType);
        QFETCH(bool, refused);
        QFETCH(double, cost);
        Fixture f;
        test::seedExec(f.db, "UPDATE StocksTable SET StocksQuantity = 322 WHERE ItemNo = 'A'");
        const QString no = f.save({{"A", "个", 400, 10}});
        // B's login: the options as they stood.
        LoginState login;
        // The opposite of what is about to be stored, so the outcome shows which of the two
        // settings was followed.
        login.ZeroStock = !zeroStock;
        login.CostType = 1;
        login.CurrentUserNo = "U1";
        const SalesAuditOptions b = SalesAuditOptions::fromLogin(login);
        // A stores the new options on a connection of its own.
        test::seedExec(f.t.connectAgain(), "UPDATE CompanyTable SET ZeroStock = :z, CostType = :c",
                                 {{"z", zeroStock ? 1 : 0}, {"c", costType}});
        const QStringList before = everything(f.db);
        // The text is empty when nothing was refused, so one call serves both outcomes.
        const QString why = test::refusal([&] { f.audit(no, b); });
        if (refused) {
            QCOMPARE(why, QString("编号为[A]的商品库存不足，本单无法审核"));
            QCOMPARE(everything(f.db), before);
            QCOMPARE(f.stock("A"), 322.0);
        } else {
            QCOMPARE(why, QString());
            // 322 - 400 = -78, allowed because the stored option says so although the login had
            // loaded the stricter one in this case.
            QCOMPARE(f.stock("A"), -78.0);
            QCOMPARE(f.db.scalar("SELECT SalesCostPrice FROM SalesDetailTable WHERE SalesNo = :n", {{"n", no}}).toDouble(),
                     cost);
        }
    }

    // Two workstations audit the same delivery: the second is refused and
    // nothing is posted twice; likewise for the cancel-audit.
    void twoWorkstations()
    {
        Fixture f;
        const QString no = f.save({{"A", "个", 10, 10}, {"P", "套", 1, 30, true}}, 20);
        // Both workstations hold this same version, as if each had opened the delivery before
        // either audited it.
        const QString seen = f.version(no);
        auto other = f.t.connectAgain();
        auditSales(*other, no, seen, false, f.options());
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditSales(f.db, no, seen, false, f.options()));
        // Two rows for the lines of A and P. The parts and the assembled product are booked under
        // the assembly's number and are not counted here.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = :n", {{"n", no}}).toInt(), 2);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM InOutStocksMasterTable").toInt(), 1);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM AcceptMasterTable").toInt(), 1);
        // 10 taken once; a second posting would have left 980.
        QCOMPARE(f.stock("A"), 990.0);

        {
            const test::SeedWrites seed(f.db);  // the test's own rows
            db::Transaction tx(f.db);
            MoneyPosting(f.db).removeDocument(Side::Receivable, f.db.scalar("SELECT AcceptNo FROM AcceptMasterTable").toString());
            tx.commit();
        }
        cancelAuditSales(*other, no, f.options());
        try {
            // The cancel-audit is given no version, so the second workstation is stopped by the
            // status it finds in the database.
            cancelAuditSales(f.db, no, f.options());
            QFAIL("cancelled twice");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前单据未被审核，您无法进行反审作业。"));
        }
        // Full stock again, for the sold item and for the part alike, shows that the quantities
        // were returned once and not twice.
        QCOMPARE(f.stock("A"), 1000.0);
        QCOMPARE(f.stock("X"), 1000.0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM InOutStocksMasterTable").toInt(), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestSalesAudit)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_salesaudit.moc"
