// KELVO_DB_TEST
// Audit and cancel-audit of a purchase receipt: stock, ledger and costs of
// the stored lines, the payable and the payment booked at audit, and taking
// it all back.
#include "core/helpers.h"
#include "core/moneyposting.h"
#include "core/rowversion.h"
#include "core/purchaseaudit.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <cmath>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// Business date of the seeded receipts and returns. options() audits on 11 June, one day later, so
// a stored check date can be told from the document date.
const QDate kDay(2026, 6, 10);

using test::queryRows;

// Snapshot of the tables that an audit or a cancel-audit may touch, as text rows. Tests take one
// before and one after a call and compare them. The master tables are included, so a changed
// status or note shows up as well as a posted row. The 4 gives amounts four decimals, which the
// "|0.0000" endings matched in paymentShapes depend on.
QStringList postingTables(db::Database &db)
{
    return test::tablesRows(db, {"StocksTable", "ItemMoveTable", "StockinUnitPriceTable", "CustomerPaymentTable",
                                 "DueMasterTable", "DueDetailTable", "CXTable", "AccountTable", "MoneyMoveTable",
                                 "StockinMasterTable", "BackoutMasterTable"},
                            4);
}

// Header amounts are seeded as given and not worked out from the lines, so a test has to keep them
// in step: the default lines give 10 × 10 + 5 × 12 = 160. The discount comes off the total, so 160
// with a discount of 10 is booked as a payable of 150.
struct Receipt {
    double total = 0;
    double discount = 0;
    double payment = 0;
    QString orderNo;  // lines drawn from this order
    QString no = "CR2606000001";
};

// A fresh database with the master data the audits need. Each test, and each data row of a test,
// builds its own, so document numbers can start at 1 again and the account 现金 starts at 1000.
class Fixture {
public:
    test::TestDatabase t;
    // Refers into t, so t must stay declared before it: members are initialised in order of
    // declaration.
    db::Database &db = t.db();

    Fixture()
    {
        // The same user that options() names as the one who audits.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addPartner(db, "S1", "华南五金", "厂商");
        // A and B are stocked items. SV is the service item, whose audit must leave no stock or
        // ledger row.
        test::addItems(db, {{"A"}, {"B"}, {"SV", "次", "次", 1, true, 0, "运费"}});
        test::addAccount(db, "现金", 1000);
        // Posting is refused in a locked month, so the whole year is opened here; refusals() locks
        // June itself.
        test::openAllMonths(db, 2026);
    }

    // A saved receipt of two lines: 10 A at 10.00 and 5 B at 12.00 (tax 0).
    void addReceipt(const Receipt &r, const QList<std::tuple<QString, double, double>> &lines = {{"A", 10, 10},
                                                                                                {"B", 5, 12}})
    {
        // The row goes straight into the table as 未审核, the state an audit starts from. An account
        // is named only when something is paid.
        test::seedExec(db, "INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinCustomerNo, "
                "StockinUserNo, StockinDept, StockinWarehouseNo, StockinPaymentType, StockinPaymentAccount, "
                "StockinInvoiceType, StockinInvoiceNo, StockinFreePrice, StockinTotalPrice, StockinPaymentPrice, "
                "StockinEndDate, CreateTime, StockinWorkUser) VALUES (:n, :d, '未审核', 'S1', 'E1', 'D1', 'W1', '现金', "
                ":acc, '普通发票', 'INV9', :f, :t, :p, '2026-07-10', '2026-06-10 09:30:00', 'U1')",
                {{"n", r.no}, {"d", SqlDate(kDay)}, {"acc", r.payment != 0 ? QString("现金") : QString()}, {"f", r.discount},
                 {"t", r.total}, {"p", r.payment}});
        int itm = 0;
        for (const auto &[item, q, p] : lines) {
            ++itm;
            // With Discount 100 and Rate 0 the line amount is plain quantity × price, such as 5 ×
            // 12 = 60. SpeakforNo carries the order number through which a prepayment is found.
            test::seedExec(db, "INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
                    "Discount, Rate, TaxPrice, ItemPrice, SpeakforNo, EstItm, APQuantity, APNo) VALUES (:n, :i, :it, "
                    ":u, :q, :p, 100, 0, 0, :a, :o, :i, :q, '')",
                    {{"n", r.no}, {"i", itm}, {"it", item}, {"u", item == "SV" ? "次" : "个"}, {"q", q}, {"p", p},
                     {"a", q * p}, {"o", r.orderNo}});
        }
    }

    // Version of the receipt as stored now. A test that needs a stale one must call this before it
    // changes the row.
    QString version(const QString &no) { return currentRowVersion(db, "StockinMasterTable", "StockinNo", no); }

    // A saved return of 10 A at 10.00 from receipt `receipt`.
    void addReturn(const QString &no, double refund, const QString &receipt)
    {
        // The refund is stored as a positive amount here, 60 for example, and it is the audit that
        // books it as -60. The total is fixed at 100, to match the single line below.
        test::seedExec(db, "INSERT INTO BackoutMasterTable (BackoutNo, BackoutDate, BackoutCheckStatus, BackoutCustomerNo, "
                "BackoutUserNo, BackoutWarehouseNo, BackoutPaymentType, BackoutPaymentAccount, BackoutTotalPrice, "
                "BackoutPaymentPrice, BackoutEndDate, CreateTime) VALUES (:n, :d, '未审核', 'S1', 'E1', 'W1', '现金', "
                ":acc, 100, :r, '2026-07-10', '2026-06-10 15:00:00')",
                {{"n", no}, {"d", SqlDate(kDay)}, {"acc", refund != 0 ? QString("现金") : QString()}, {"r", refund}});
        // StockinNo and EstItm 1 point at the first line of the receipt, so that line must be item
        // A for the return to fit.
        test::seedExec(db, "INSERT INTO BackoutDetailTable (BackoutNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
                "Discount, Rate, TaxPrice, ItemPrice, StockinNo, EstItm, APQuantity, APNo) VALUES (:n, 1, 'A', '个', 10, "
                "10, 100, 0, 0, 100, :s, 1, 10, '')",
                {{"n", no}, {"s", receipt}});
    }
    QString returnVersion(const QString &no) { return currentRowVersion(db, "BackoutMasterTable", "BackoutNo", no); }

    // DueOtherNo holds the order number and is the link to receipts drawn from that order. Only
    // the document row is written, with no journal entry and no change of the account, so the
    // balance still starts at 1000 in tests that use a prepayment.
    void prepayment(const QString &dueNo, const QString &order, double amount)
    {
        test::seedExec(db, "INSERT INTO DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DueOtherNo, DuePrice, DueTotPrice) "
                "VALUES (:n, '2026-06-01', 'S1', '预付款', :o, :a, :a)",
                {{"n", dueNo}, {"o", order}, {"a", amount}});
    }

    // Options shared by audit and cancel-audit. With keepAP set, an unpaid receipt books no
    // payable at audit, as keepAPZhangAndPayment shows; a test that sets it passes the same value
    // to the cancel-audit.
    PurchaseAuditOptions options(bool keepAP = false)
    {
        PurchaseAuditOptions o;
        o.keepAPZhang = keepAP;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = 1;
        o.posting.unitPriceDecimals = 2;
        return o;
    }

    // Reads the version at the moment of the call, so edits made earlier in a test do not make it
    // stale. A RowVersionConflict from here in refusals() therefore comes from the prepayment
    // offer and not from the receipt.
    void audit(const QString &no, const std::optional<PrepaymentOffer> &w = std::nullopt, bool keepAP = false)
    {
        auditStockin(db, no, version(no), w, options(keepAP));
    }
};

}  // namespace

// Qt Test runs the private slots one after another, and a slot with a matching _data function once
// for each of its rows. Nothing is shared between them, as each sets up its own Fixture.
class TestPurchaseAudit : public QObject {
    Q_OBJECT
private slots:

    // An unpaid audit checked row by row: stock by item, one ledger row a line with the line's
    // amount (5 × 12 = 60.00), the status, and the payable.
    void stockLedgerAndCostsFromTheStoredLines()
    {
        Fixture f;
        f.addReceipt(Receipt{160, 0, 0, QString(), "CR2606000001"});
        f.audit("CR2606000001");
        QCOMPARE(queryRows(f.db, "SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable ORDER BY ItemNo"),
                 QStringList({"W1|A|10.00", "W1|B|5.00"}));
        QCOMPARE(queryRows(f.db, "SELECT RelationNo, Itm, ItemNo, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, "
                                 "ItemMoveInPrice FROM ItemMoveTable ORDER BY Itm"),
                 QStringList({"CR2606000001|1|A|入库|采购入库|从厂商【华南五金】处购入商品|10.00|100.00",
                              "CR2606000001|2|B|入库|采购入库|从厂商【华南五金】处购入商品|5.00|60.00"}));
        QCOMPARE(queryRows(f.db, "SELECT StockinCheckStatus, StockinCheckUser FROM StockinMasterTable"),
                 QStringList({"已审核|U1"}));
        // Not paid and payables at audit: the whole payable is open.
        QCOMPARE(queryRows(f.db, "SELECT CustomerNo, CustomerPaymentSummary, CustomerPaymentNo, CustomerTotPrice, "
                                 "CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice FROM CustomerPaymentTable"),
                 QStringList({"S1|采购商品应付款|CR2606000001|160.00|160.00|0.00|160.00"}));
        // With a payment of 0 the audit writes no payment document.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM DueMasterTable").toInt(), 0);
    }

    // The payment shapes of an audit, against hand-worked rows; then the
    // payments are removed as the payments screen does and the cancel-audit
    // brings every posting table back to its rows before the audit.
    void paymentShapes_data()
    {
        QTest::addColumn<double>("payment");
        QTest::addColumn<double>("prepaid");  // 0: no prepayment of the order
        // Rows read DueNo, DueType, DueOtherNo, DuePrice, DueNote; the empty places are texts that
        // must be stored empty.
        QTest::addColumn<QStringList>("dues");
        // Rows read DueNo, AppNo, then the payable, what was settled before, what was still open,
        // and what this document pays.
        QTest::addColumn<QStringList>("dueLines");
        QTest::addColumn<QStringList>("writeOffs");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<double>("balance");

        // Total 160 less discount 10 leaves a payable of 150. The 100 paid comes out of the
        // account: 1000 - 100 = 900.
        QTest::newRow("cash") << 100.0 << 0.0
                              << QStringList{"FK260600001|应付款||100.00|"}
                              << QStringList{"FK260600001|CR2606000001|150.00|0.00|150.00|100.00"} << QStringList{}
                              << QStringList{"减|采购付款|FK260600001|CR2606000001|支付厂商【S1 华南五金】货款|现金|100.00"}
                              << 900.0;
        // The prepayment of 100 pays all of the 100, so it is written off against YF1, no journal
        // row appears and the account stays at 1000.
        QTest::newRow("prepayment covers it") << 100.0 << 100.0
                                              << QStringList{"FK260600001|预付转应付款||100.00|采购入库时自动冲销预付款"}
                                              << QStringList{"FK260600001|CR2606000001|150.00|0.00|150.00|100.00"}
                                              << QStringList{"FK260600001|YF1|100.00"} << QStringList{} << 1000.0;
        // Payment 150 is split in two documents: 100 from the prepayment first, then 50 in cash.
        // The second line therefore starts with 100 settled and 150 - 100 = 50 open, and only the
        // 50 leaves the account: 1000 - 50 = 950.
        QTest::newRow("prepayment and cash")
            << 150.0 << 100.0
            << QStringList{"FK260600001|预付转应付款||100.00|采购入库时自动冲销预付款", "FK260600002|应付款||50.00|"}
            << QStringList{"FK260600001|CR2606000001|150.00|0.00|150.00|100.00",
                           "FK260600002|CR2606000001|150.00|100.00|50.00|50.00"}
            << QStringList{"FK260600001|YF1|100.00"}
            << QStringList{"减|采购付款|FK260600002|CR2606000001|支付厂商【S1 华南五金】货款|现金|50.00"} << 950.0;
    }
    void paymentShapes()
    {
        QFETCH(double, payment);
        QFETCH(double, prepaid);
        QFETCH(QStringList, dues);
        QFETCH(QStringList, dueLines);
        QFETCH(QStringList, writeOffs);
        QFETCH(QStringList, journal);
        Fixture f;
        // The order number is set only together with a prepayment, since it is what lets
        // stockinPrepaymentOffer find YF1.
        Receipt r = Receipt{160, 10, payment, prepaid > 0 ? QString("CD1") : QString(), "CR2606000001"};
        f.addReceipt(r);
        if (prepaid > 0)
            f.prepayment("YF1", "CD1", prepaid);
        // Taken after the prepayment is seeded, so YF1 must still be there, unchanged, when
        // everything has been taken back.
        const QStringList before = postingTables(f.db);

        // The offer is what the user would be asked about. It has to be empty when the receipt has
        // no prepayment, and is handed on to the audit as it was read.
        const std::optional<PrepaymentOffer> offer = stockinPrepaymentOffer(f.db, r.no);
        QCOMPARE(offer.has_value(), prepaid > 0);
        if (offer) {
            QCOMPARE(offer->prepaymentNo, QString("YF1"));
            QCOMPARE(offer->left, Money::of(prepaid));
        }
        f.audit(r.no, offer);

        // The seeded prepayment lies in the same table, so its type is left out to see only what
        // the audit wrote.
        QCOMPARE(queryRows(f.db, "SELECT DueNo, DueType, DueOtherNo, DuePrice, DueNote FROM DueMasterTable "
                                 "WHERE DueType <> '预付款' ORDER BY DueNo"),
                 dues);
        QCOMPARE(queryRows(f.db, "SELECT DueNo, AppNo, DuePrice, DueOkPrice, DueNoPrice, DueDetailPrice FROM DueDetailTable "
                                 "ORDER BY DueNo"),
                 dueLines);
        QCOMPARE(queryRows(f.db, "SELECT FKNo, YFNo, CXPrice FROM CXTable ORDER BY FKNo"), writeOffs);
        QCOMPARE(queryRows(f.db, "SELECT MoneyMoveType, MoneyMoveCase, MoneyMoveAppNo, MoneyMoveOtherNo, MoneyMoveNote, "
                                 "AccountName, MoneyMovePrice FROM MoneyMoveTable ORDER BY MoneyMoveAppNo"),
                 journal);
        // Empty texts are stored empty, not NULL.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM DueMasterTable WHERE DueOtherNo IS NULL OR DueNote IS NULL").toInt(), 0);
        QFETCH(double, balance);
        QCOMPARE(f.db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'").toDouble(), balance);
        // The whole payment shows as settled on the payable.
        QCOMPARE(queryRows(f.db, "SELECT CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice "
                                 "FROM CustomerPaymentTable"),
                 QStringList{QString("150.00|%1|%2").arg(payment, 0, 'f', 2).arg(150 - payment, 0, 'f', 2)});

        // Refused while paid; the payments go, then the audit goes.
        QVERIFY_THROWS_EXCEPTION(PostingRefused, cancelAuditStockin(f.db, r.no, f.options()));
        {
            const test::SeedWrites seed(f.db);  // the test's own rows
            db::Transaction tx(f.db);
            MoneyPosting money(f.db);
            // The numbers are read into a list before the first removal, and go from the newest
            // down: FK260600002, whose line was worked out on top of the first payment, is removed
            // before FK260600001.
            for (const QString &k : queryRows(f.db, "SELECT DueNo FROM DueMasterTable WHERE DueType <> '预付款' "
                                                    "ORDER BY DueNo DESC"))
                money.removeDocument(Side::Payable, k);
            tx.commit();
        }
        // Goes through only now that the removals are committed; the same call was refused above
        // while the payments stood.
        cancelAuditStockin(f.db, r.no, f.options());
        // Every posting table is back, but for the check user and date of
        // the master and the stock and cost rows the audit created, which
        // stay (empty) as rows of those tables always do.
        for (const QString &c : test::rowChanges(before, postingTables(f.db))) {
            // A leading "+" marks a row that is there only after the cancel-audit. Such stock rows
            // must end in a zero quantity, and such cost rows in three zeros and three NULLs; a
            // leftover with any other ending fails the test.
            const bool master = c.contains("StockinMasterTable:");
            const bool emptyStock = c.startsWith("+ StocksTable:") && c.endsWith("|0.0000");
            const bool emptyCost = c.startsWith("+ StockinUnitPriceTable:") && c.endsWith("|0.0000|0.0000|0.0000|NULL|NULL|NULL");
            QVERIFY2(master || emptyStock || emptyCost, qPrintable(c));
        }
    }

    // At audit, a payable is booked whether or not the receipt is paid. By statement, only a paid
    // receipt gets one, as the payment needs a payable to settle: hence 1, 1, 0, 1.
    void keepAPZhangAndPayment_data()
    {
        QTest::addColumn<bool>("keepAP");
        QTest::addColumn<double>("payment");
        QTest::addColumn<int>("openItems");
        QTest::newRow("at audit, unpaid") << false << 0.0 << 1;
        QTest::newRow("at audit, paid") << false << 50.0 << 1;
        QTest::newRow("by statement, unpaid") << true << 0.0 << 0;
        QTest::newRow("by statement, paid") << true << 50.0 << 1;
    }
    void keepAPZhangAndPayment()
    {
        QFETCH(bool, keepAP);
        QFETCH(double, payment);
        Fixture f;
        f.addReceipt(Receipt{160, 0, payment, QString(), "CR2606000001"});
        f.audit("CR2606000001", std::nullopt, keepAP);
        // QTEST compares with the column openItems of the current data row.
        QTEST(f.db.scalar("SELECT COUNT(*) FROM CustomerPaymentTable").toInt(), "openItems");
        // Without an open item the cancel-audit still goes through.
        if (payment == 0) {
            // Run for the unpaid rows only, because a cancel-audit is refused as long as a payment
            // is booked.
            cancelAuditStockin(f.db, "CR2606000001", f.options(keepAP));
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        }
    }

    // One service line of 1 × 30: no stock and no ledger row, but the cost row and the payable are
    // still written.
    void servicesKeepNoStock()
    {
        Fixture f;
        f.addReceipt(Receipt{30, 0, 0, QString(), "CR2606000001"}, {{"SV", 1, 30}});
        f.audit("CR2606000001");
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StocksTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinUnitPriceTable WHERE ItemNo = 'SV'").toInt(), 1);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM CustomerPaymentTable").toInt(), 1);
    }

    // Everything refused leaves every posting table as it was.
    void refusals()
    {
        Fixture f;
        f.addReceipt(Receipt{160, 0, 100, "CD1", "CR2606000001"});
        f.prepayment("YF1", "CD1", 100);
        // Read before the edit below, so it is the stale version a second workstation would still
        // hold.
        const QString seen = f.version("CR2606000001");
        const QStringList before = postingTables(f.db);

        // Another workstation changed the receipt after it was loaded.
        test::seedExec(f.db, "UPDATE StockinMasterTable SET StockinNote = 'x' WHERE StockinNo = 'CR2606000001'");
        // Taken after the edit, since the edited note is itself part of the snapshot. The later
        // snapshot follows the same rule, so each comparison shows only what the refused call did.
        const QStringList changed = postingTables(f.db);
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict,
                                 auditStockin(f.db, "CR2606000001", seen, std::nullopt, f.options()));
        QCOMPARE(postingTables(f.db), changed);

        // The prepayment shrank between the question and the audit.
        const std::optional<PrepaymentOffer> offer = stockinPrepaymentOffer(f.db, "CR2606000001");
        QVERIFY(offer);
        // Writes off 30 of the 100, which leaves 70 while the offer still says 100. The audit must
        // refuse instead of using an amount the user did not agree to.
        test::seedExec(f.db, "INSERT INTO CXTable (FKNo, YFNo, CXPrice) VALUES ('FKX', 'YF1', 30)");
        const QStringList shrunk = postingTables(f.db);
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, f.audit("CR2606000001", offer));
        QCOMPARE(postingTables(f.db), shrunk);

        // A locked month.
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 0 WHERE LockYear = '2026'");
        // Caught by hand and not with the macro, because the message has to be checked too: it
        // tells the lock apart from other reasons for a PostingRefused.
        try {
            f.audit("CR2606000001");
            QFAIL("audited in a locked month");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
        }
        // LockTable is not part of the snapshot, so the rows must equal those from before the
        // month was locked.
        QCOMPARE(postingTables(f.db), shrunk);
        Q_UNUSED(before);

        // Not audited: nothing to take back.
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
        // June is open again by now, so that the refusal comes from the status of the receipt and
        // not from the lock.
        try {
            cancelAuditStockin(f.db, "CR2606000001", f.options());
            QFAIL("cancelled a receipt that is not audited");
        } catch (const PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前单据未被审核，您无法进行反审作业。"));
        }
    }

    // A receipt of 10 and the return of all 10 with a refund: the stock is
    // back, the ledger sums to nothing, the costs stay, the refund raises the
    // account; the cancel-audit waits for the refund payment to go.
    void returnWithRefund()
    {
        Fixture f;
        f.addReceipt(Receipt{100, 0, 0, QString(), "CR2606000001"}, {{"A", 10, 10}});
        f.audit("CR2606000001");
        // The reference costs (the moving average's state follows the ledger).
        const QString costSql = "SELECT ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, MonthAreaUnitPrice FROM "
                                "StockinUnitPriceTable ORDER BY ItemNo, WarehouseNo";
        // Costs as the receipt left them; the return must not move them.
        const QStringList costs = queryRows(f.db, costSql);
        f.addReturn("CT2606000001", 60, "CR2606000001");
        // Holds the audited receipt with the unaudited return, the state the cancel-audit at the
        // end has to restore.
        const QStringList before = postingTables(f.db);
        PurchaseAuditOptions o = f.options();
        // Set to a day other than today (11 June) to tell the two apart: the audit stamps the
        // check date with today, the cancel-audit with this date.
        o.businessDate = QDate(2026, 6, 12);
        auditBackout(f.db, "CT2606000001", f.returnVersion("CT2606000001"), o);

        QCOMPARE(f.db.scalar("SELECT StocksQuantity FROM StocksTable WHERE ItemNo = 'A'").toDouble(), 0.0);
        // A return is booked as a negative receipt, still of type 入库, and not as an issue. That is
        // why the sum over the inward quantities comes to 10 - 10 = 0.
        QCOMPARE(queryRows(f.db, "SELECT MoveType, MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInPrice FROM ItemMoveTable "
                                 "WHERE RelationNo = 'CT2606000001'"),
                 QStringList({"入库|采购退货|退回厂商【华南五金】商品|-10.00|-100.00"}));
        QCOMPARE(f.db.scalar("SELECT SUM(ItemMoveInQuantity) FROM ItemMoveTable").toDouble(), 0.0);
        QCOMPARE(queryRows(f.db, costSql), costs);
        // The signs turn round as well: -100 owed, -60 settled by the refund, and -100 - (-60) =
        // -40 still open.
        QCOMPARE(queryRows(f.db, "SELECT CustomerPaymentSummary, CustomerPaymentPrice, CustomerPaymentOkPrice, "
                                 "CustomerPaymentNoPrice FROM CustomerPaymentTable WHERE CustomerPaymentNo = 'CT2606000001'"),
                 QStringList({"采购退货款|-100.00|-60.00|-40.00"}));
        QCOMPARE(queryRows(f.db, "SELECT DueType, DueOtherNo, DuePrice FROM DueMasterTable"),
                 QStringList({"应付款|CT2606000001|-60.00"}));
        QCOMPARE(queryRows(f.db, "SELECT DueSummary, DuePrice, DueDetailPrice FROM DueDetailTable"),
                 QStringList({"采购退货帐款|-100.00|-60.00"}));
        // The journal row is a 减 of -60, so the account goes up: 1000 + 60 = 1060.
        QCOMPARE(f.db.scalar("SELECT AccountBalance FROM AccountTable").toDouble(), 1060.0);
        QCOMPARE(queryRows(f.db, "SELECT MoneyMoveType, MoneyMoveCase, MoneyMovePrice FROM MoneyMoveTable"),
                 QStringList({"减|采购付款|-60.00"}));
        QCOMPARE(queryRows(f.db, "SELECT BackoutCheckStatus, BackoutCheckDate FROM BackoutMasterTable"),
                 QStringList({"已审核|2026-06-11"}));

        QVERIFY_THROWS_EXCEPTION(PostingRefused, cancelAuditBackout(f.db, "CT2606000001", o));
        {
            const test::SeedWrites seed(f.db);  // the test's own rows
            db::Transaction tx(f.db);
            // The receipt was not paid, so the refund is the only payment document and the query
            // needs no condition.
            MoneyPosting(f.db).removeDocument(Side::Payable, f.db.scalar("SELECT DueNo FROM DueMasterTable").toString());
            tx.commit();
        }
        cancelAuditBackout(f.db, "CT2606000001", o);
        QCOMPARE(queryRows(f.db, "SELECT BackoutCheckStatus, BackoutCheckDate FROM BackoutMasterTable"),
                 QStringList({"未审核|2026-06-12"}));
        // Only the return's master row may differ, by its check user and date. No exception for
        // empty stock or cost rows is needed as in paymentShapes, because the receipt had already
        // created them.
        for (const QString &c : test::rowChanges(before, postingTables(f.db)))
            QVERIFY2(c.contains("BackoutMasterTable:"), qPrintable(c));
    }

    // Two workstations audit the same receipt: the second is refused and
    // nothing is posted twice.
    void twoWorkstations()
    {
        Fixture f;
        f.addReceipt(Receipt{160, 0, 100, QString(), "CR2606000001"});
        // Both audits use this one version, as if both workstations had loaded the receipt before
        // either audited it.
        const QString seen = f.version("CR2606000001");
        // A second connection to the same database. The calls run one after the other, so the
        // first has finished when the stale version is tried.
        auto other = f.t.connectAgain();
        auditStockin(*other, "CR2606000001", seen, std::nullopt, f.options());
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict,
                                 auditStockin(f.db, "CR2606000001", seen, std::nullopt, f.options()));
        // One ledger row for each of the two lines; a double posting would give 4, two payment
        // documents, and 20 of A in stock.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 2);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM DueMasterTable").toInt(), 1);
        QCOMPARE(f.db.scalar("SELECT StocksQuantity FROM StocksTable WHERE ItemNo = 'A'").toDouble(), 10.0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestPurchaseAudit)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_purchaseaudit.moc"
