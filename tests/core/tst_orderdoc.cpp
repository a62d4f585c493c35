// KELVO_DB_TEST
// Purchase orders as stored: line ids and received quantities through
// changes, the audit's prepayment and its removal, and the status switch.
#include "core/documentdesc.h"
#include "core/documentservice.h"
#include "core/helpers.h"
#include "core/rowversion.h"
#include "core/orderdoc.h"
#include "core/quotationdoc.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Order date, need date and audit date in these tests. Fixture::options() works one day later, so
// a stored 2026-06-10 can be told from a stored 2026-06-11.
const QDate kDay(2026, 6, 10);

const DocumentDescription &purchaseOrder() { return describedKind(QStringLiteral("FrmSpeakfor")); }
const DocumentDescription &salesOrder() { return describedKind(QStringLiteral("FrmSalesSpeakfor")); }

// Gives a test its database, seeded master data and short builders for headers and lines. Tests
// build their own Fixture, and the expectations depend on that: document numbers end in 00001, and
// several queries have no WHERE because just one order exists.
class Fixture {
public:
    // Must stay declared before db. Members are initialised in declaration order, and db is bound
    // to what t.db() returns.
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
                "VALUES ('S1', '华南五金', '厂商', '正常')");
        // The starting balance that later figures build on: 1000 - 30 = 970 after one purchase
        // prepayment, 1000 + 500 = 1500 after a sales advance.
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('银行', 1000)");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}, {"C", "个", "", 1}, {"D", "个", "", 1}, {"E", "个", "", 1}});
        test::addWarehouse(db, "W1", "主仓");
        test::addEmployee(db, "E1", "张三");
    }
    // Leaves the number empty, as a new order needs; a change has to set it afterwards. With the
    // default prepayment of 0 and no account, an audit books no payment.
    static OrderHeader header(double prepayment = 0, const QString &account = {})
    {
        OrderHeader h;
        // The year and month appear in the expected numbers, as in CD260600001 for June 2026.
        h.date = kDay;
        h.customerNo = "S1";
        h.userNo = "E1";
        h.dept = "D1";
        h.paymentType = "现金";
        h.prepayment = Money::of(prepayment);
        h.accountName = account;
        return h;
    }
    // itm is the position in the list, estItm the lasting id of a stored line. Leave estItm out
    // for a new line; pass the stored id to say that a line is the same one, even when its
    // position or quantity differs.
    static OrderLine line(int itm, const QString &item, double q, std::optional<int> estItm = std::nullopt,
                             const QString &unit = "个")
    {
        OrderLine l;
        l.itm = itm;
        l.itemNo = item;
        l.unit = unit;
        l.quantity = q;
        // The same price for all lines keeps totals easy to check: 60 units make 600.
        l.unitPrice = 10;
        l.needDate = kDay;
        l.estItm = estItm;
        return l;
    }
    static OrderSaveOptions options()
    {
        OrderSaveOptions o;
        o.userNo = "U1";
        // Differs from kDay on purpose of the checks in headerColumns(), where the work date must
        // read 2026-06-11 while the need date reads 2026-06-10.
        o.today = QDate(2026, 6, 11);
        return o;
    }
    // Reads the row version at the moment of the call. Calling it inside the argument list of a
    // write therefore passes the current version; a test for a conflict has to keep an older value
    // in a variable.
    QString version(const QString &no) { return currentRowVersion(db, "SpeakforMasterTable", "SpeakforNo", no); }
    // Returns the detail rows by position, as "position|item|line id|received quantity". "2|C|3|2"
    // is item C in second place, still with id 3, and 2 received.
    QStringList lines(const QString &no)
    {
        QSqlQuery q = db.exec("SELECT Itm, ItemNo, EstItm, SpeakforStockinQuantity FROM SpeakforDetailTable "
                              "WHERE SpeakforNo = :n ORDER BY Itm",
                              {{"n", no}});
        QStringList out;
        while (q.next())
            out << QString("%1|%2|%3|%4").arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(q.value(2).toInt())
                       .arg(q.value(3).toDouble());
        return out;
    }
    double balance() { return db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = '银行'").toDouble(); }
    // Takes the first value of the result, so the SQL should select a COUNT. A result without a
    // usable number would read as 0.
    int count(const QString &sql) { return db.scalar(sql).toInt(); }
    // Saves a purchase order with a freshly read version, so it never tests for conflicts. The
    // list is the whole new content: a stored line whose id is not in it counts as deleted. The
    // header is rebuilt too, so a prepayment or account not passed here is sent as 0 and empty.
    void change(const QString &no, const QList<OrderLine> &l, double prepayment = 0, const QString &account = {})
    {
        auto h = header(prepayment, account);
        h.number = no;
        saveChangedOrder(db, purchaseOrder(), h, l, version(no), options());
    }
};

}  // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table of rows for the
// slot with the same name before it, which then runs once per row.
class TestOrderDoc : public QObject {
    Q_OBJECT
private slots:
    // Line ids survive a change; new lines get the next free one; what
    // receipts recorded stays.
    void lineIdsAndReceivedQuantities()
    {
        Fixture f;
        // None of the lines carries an id, so on a new order the ids come out equal to the
        // positions 1, 2 and 3.
        const QString no = saveNewOrder(f.db, purchaseOrder(), Fixture::header(), {Fixture::line(1, "A", 5), Fixture::line(2, "B", 5),
                                                                     Fixture::line(3, "C", 5)},
                                           Fixture::options());
        QCOMPARE(no, QString("CD260600001"));
        QCOMPARE(f.lines(no), QStringList({"1|A|1|0", "2|B|2|0", "3|C|3|0"}));
        // No notes and no account were given. They must be stored as empty strings, not as NULL.
        QCOMPARE(f.count("SELECT COUNT(*) FROM SpeakforDetailTable WHERE SpeakforDetailNote IS NULL"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM SpeakforMasterTable WHERE SpeakforNote IS NULL OR AccountName IS NULL"), 0);
        // Stands in for a goods receipt by writing the received quantity straight to line C,
        // selected by its id and not by its position.
        test::seedExec(f.db, "UPDATE SpeakforDetailTable SET SpeakforStockinQuantity = 2 WHERE EstItm = 3");
        // B is dropped, C moves from position 3 to 2 with its id 3, and D is new. D gets id 4: the
        // id 2 that B gave up is not handed out again, and C keeps its received quantity of 2.
        f.change(no, {Fixture::line(1, "A", 5, 1), Fixture::line(2, "C", 5, 3), Fixture::line(3, "D", 1)});
        QCOMPARE(f.lines(no), QStringList({"1|A|1|0", "2|C|3|2", "3|D|4|0"}));
        // The total follows the changed lines: 5 + 5 + 1 = 11.
        QCOMPARE(f.db.scalar("SELECT SpeakforTotalQuantity FROM SpeakforMasterTable").toDouble(), 11.0);
    }

    // A line that has received goods: the refusals, and nothing written.
    void receivedLines_data()
    {
        // "what" selects the branch in receivedLines(), "message" is the exact refusal expected
        // from it. The number in 【1】 is the line's position.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity below received") << "lower" << "第【1】项商品的采购数量不可小于到货数量！";
        QTest::newRow("unit changed") << "unit" << "第【1】项商品已有到货数量，不可更改单位！";
        QTest::newRow("line deleted") << "drop" << "当前明细已有到货数量，无法进行删除。";
        QTest::newRow("order deleted") << "delete" << "当前单据已有交货资料，您无法进行删除作业。";
    }
    void receivedLines()
    {
        QFETCH(QString, what);
        Fixture f;
        const QString no =
            saveNewOrder(f.db, purchaseOrder(), Fixture::header(), {Fixture::line(1, "A", 5), Fixture::line(2, "B", 5)}, Fixture::options());
        // Line A now has 3 of its 5 received, while B has none. The refusals below all come from
        // A.
        test::seedExec(f.db, "UPDATE SpeakforDetailTable SET SpeakforStockinQuantity = 3 WHERE EstItm = 1");
        // Content of both tables before the attempt, compared again at the end to prove that a
        // refused call leaves no partial write.
        const QStringList before = test::tablesRows(f.db, {"SpeakforMasterTable", "SpeakforDetailTable"});
        QString m;
        // "lower" orders 2 where 3 have arrived, "unit" changes 个 to 箱 at the same quantity, and
        // "drop" sends only B with its id 2, so id 1 is missing. Anything else deletes the order,
        // so a new data row needs its own branch here.
        if (what == "lower")
            m = test::refusal([&] { f.change(no, {Fixture::line(1, "A", 2, 1), Fixture::line(2, "B", 5, 2)}); });
        else if (what == "unit")
            m = test::refusal([&] { f.change(no, {Fixture::line(1, "A", 5, 1, "箱"), Fixture::line(2, "B", 5, 2)}); });
        else if (what == "drop")
            m = test::refusal([&] { f.change(no, {Fixture::line(1, "B", 5, 2)}); });
        else
            m = test::refusal([&] { deleteOrder(f.db, purchaseOrder(), no, f.version(no)); });
        // QTEST compares with the "message" column of the current data row.
        QTEST(m, "message");
        QCOMPARE(test::tablesRows(f.db, {"SpeakforMasterTable", "SpeakforDetailTable"}), before);
    }

    // Without an account and prepayment the audit returns an empty number and creates no payment.
    // With both it returns the payment's number, writes the payment and the account movement, and
    // takes the amount from the balance.
    void auditWithAndWithoutAccount()
    {
        Fixture f;
        const QString plain = saveNewOrder(f.db, purchaseOrder(), Fixture::header(), {Fixture::line(1, "A", 5)}, Fixture::options());
        QCOMPARE(auditOrder(f.db, purchaseOrder(), plain, f.version(plain), "U1", kDay), QString());
        QCOMPARE(f.count("SELECT COUNT(*) FROM DueMasterTable"), 0);

        const QString paid =
            saveNewOrder(f.db, purchaseOrder(), Fixture::header(30, "银行"), {Fixture::line(1, "A", 10)}, Fixture::options());
        // Read before the audit and used for both attempts. The first one changes the order's row
        // version, so the second must fail with the same value.
        const QString seen = f.version(paid);
        // A second connection to the same database plays the other workstation.
        auto other = f.t.connectAgain();
        const QString k = auditOrder(*other, purchaseOrder(), paid, seen, "U1", kDay);
        QCOMPARE(k, QString("FK260600001"));
        // The second workstation still shows the order as it was.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditOrder(f.db, purchaseOrder(), paid, seen, "U1", kDay));
        // Still one payment, so the refused second audit booked nothing.
        QCOMPARE(f.count("SELECT COUNT(*) FROM DueMasterTable"), 1);
        QSqlQuery d = f.db.exec("SELECT DueType, DueOtherNo, DuePrice, DueTotPrice, DueNote FROM DueMasterTable");
        QVERIFY(d.next());
        QCOMPARE(d.value(0).toString(), QString("预付款"));
        QCOMPARE(d.value(1).toString(), paid);
        // The prepaid amount is in DuePrice; DueTotPrice stays 0.
        QCOMPARE(d.value(2).toDouble(), 30.0);
        QCOMPARE(d.value(3).toDouble(), 0.0);
        QCOMPARE(d.value(4).toString(), QString("预付款，订单号码[%1]").arg(paid));
        // 1000 - 30: the account was charged once.
        QCOMPARE(f.balance(), 970.0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM MoneyMoveTable WHERE MoneyMoveType = '减' AND MoneyMoveCase = '预付款' "
                         "AND MoneyMoveOtherNo = '" + paid + "'"),
                 1);
        QCOMPARE(f.db.scalar("SELECT SpeakforCheckStatus FROM SpeakforMasterTable WHERE SpeakforNo = :n", {{"n", paid}})
                     .toString(),
                 QString("已审核"));
    }

    // Kept at one cancel-audit, booked again at the next audit, removed at
    // the last: both prepayments go and the balance is where it started.
    void prepaymentsKeptAndRemoved()
    {
        Fixture f;
        const QString no = saveNewOrder(f.db, purchaseOrder(), Fixture::header(30, "银行"), {Fixture::line(1, "A", 10)}, Fixture::options());
        // First booking of 30, which brings the balance from 1000 to 970.
        auditOrder(f.db, purchaseOrder(), no, f.version(no), "U1", kDay);
        QVERIFY(orderHasPrepayment(f.db, purchaseOrder(), no));
        // With false the order loses its audit but the prepayment stays booked, so the balance
        // remains 970.
        cancelAuditOrder(f.db, purchaseOrder(), no, false);
        QCOMPARE(f.balance(), 970.0);
        // The audit does not reuse the payment that was kept. It books another 30, and the order
        // then has two prepayments: 970 - 30 = 940.
        auditOrder(f.db, purchaseOrder(), no, f.version(no), "U1", kDay);
        QCOMPARE(f.balance(), 940.0);
        // A row tied to the order by AppNo, added so that the check below can show that the
        // removal clears this table too.
        test::seedExec(f.db, "INSERT INTO DueAboutTable (CustomerNo, AppNo) VALUES ('S1', :n)", {{"n", no}});
        // With true all prepayments of the order go, not just the latest: 940 + 30 + 30 = 1000.
        cancelAuditOrder(f.db, purchaseOrder(), no, true);
        QCOMPARE(f.balance(), 1000.0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM DueMasterTable"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM MoneyMoveTable"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM DueAboutTable"), 0);
        // The order is no longer audited after the call above, so cancelling again is refused.
        QVERIFY_THROWS_EXCEPTION(posting::PostingRefused, cancelAuditOrder(f.db, purchaseOrder(), no, true));
    }

    // A prepayment that another document has been written off against can't be removed, and the
    // order must then stay audited.
    void cancelAuditRefusedAfterAWriteOff()
    {
        Fixture f;
        const QString no = saveNewOrder(f.db, purchaseOrder(), Fixture::header(30, "银行"), {Fixture::line(1, "A", 10)}, Fixture::options());
        const QString k = auditOrder(f.db, purchaseOrder(), no, f.version(no), "U1", kDay);
        // YFNo holds the prepayment's number, FKNo the document that used it, which the refusal
        // names. Only 10 of the 30 are used; a partial write-off is enough to block the removal.
        test::seedExec(f.db, "INSERT INTO CXTable (FKNo, YFNo, CXPrice) VALUES ('FK260600009', :k, 10)", {{"k", k}});
        QCOMPARE(test::refusal([&] { cancelAuditOrder(f.db, purchaseOrder(), no, true); }),
                 QString("当前单据的预付款，已被单号为【FK260600009】的单据所冲销！"));
        QCOMPARE(f.db.scalar("SELECT SpeakforCheckStatus FROM SpeakforMasterTable").toString(), QString("已审核"));
    }

    // A sales order: delivered quantities kept, the rebate total, the
    // advance booked into the account and taken back by its own amount; a
    // receipt typed with the order as related number stays.
    void salesOrders()
    {
        Fixture f;
        test::seedExec(f.db, "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
                  "VALUES ('C1', '东方商行', '客户', '正常')");
        auto h = Fixture::header(500, "银行");
        // Replaces the supplier S1 that the header builder sets with the customer added above.
        h.customerNo = "C1";
        h.warehouseNo = "W1";
        QList<OrderLine> lines{Fixture::line(1, "A", 50), Fixture::line(2, "B", 5), Fixture::line(3, "C", 5)};
        // Only line A counts for the rebate total: 50 × 10 = 500, while all three lines together
        // make 500 + 50 + 50 = 600.
        lines[0].rebate = "Y";
        const QString no = saveNewOrder(f.db, salesOrder(), h, lines, Fixture::options());
        QCOMPARE(no, QString("SD260600001"));
        QSqlQuery m = f.db.exec("SELECT SalesSpeakforTotalPrice, SalesSpeakforTotalFLPrice, SalesSpeakforWarehouseNo, "
                                "AccountName FROM SalesSpeakforMasterTable");
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toDouble(), 600.0);
        QCOMPARE(m.value(1).toDouble(), 500.0);
        QCOMPARE(m.value(2).toString(), QString("W1"));
        QCOMPARE(m.value(3).toString(), QString("银行"));

        // Records 2 delivered on line C, again selected by id.
        test::seedExec(f.db, "UPDATE SalesSpeakforDetailTable SET SalesSpeakforSalesQuantity = 2 WHERE EstItm = 3");
        // Used for both saves below. The refused one must leave the row version alone, or the
        // corrected save would end in a conflict.
        const QString seen = currentRowVersion(f.db, "SalesSpeakforMasterTable", "SalesSpeakforNo", no);
        h.number = no;
        QList<OrderLine> changed{Fixture::line(1, "A", 50, 1), Fixture::line(2, "C", 1, 3), Fixture::line(3, "D", 1),
                                 Fixture::line(4, "E", 1)};
        QCOMPARE(test::refusal([&] { saveChangedOrder(f.db, salesOrder(), h, changed, seen, Fixture::options()); }),
                 QString("第【2】项商品订购数量不可小于出库数量！"));
        // Exactly the delivered quantity is allowed; only less is refused.
        changed[1].quantity = 2;
        saveChangedOrder(f.db, salesOrder(), h, changed, seen, Fixture::options());
        QSqlQuery d = f.db.exec("SELECT EstItm, SalesSpeakforSalesQuantity FROM SalesSpeakforDetailTable ORDER BY Itm");
        QStringList ids;
        while (d.next())
            ids << QString("%1:%2").arg(d.value(0).toInt()).arg(d.value(1).toDouble());
        // C keeps id 3 and its delivered 2. The new lines take ids 4 and 5, and id 2 stays unused.
        QCOMPARE(ids, QStringList({"1:0", "3:2", "4:0", "5:0"}));
        QCOMPARE(test::refusal([&] {
                     deleteOrder(f.db, salesOrder(), no,
                                 currentRowVersion(f.db, "SalesSpeakforMasterTable", "SalesSpeakforNo", no));
                 }),
                 QString("当前订单已有销货明细，您无法进行删除作业。"));

        const QString k = auditOrder(f.db, salesOrder(), no,
                                     currentRowVersion(f.db, "SalesSpeakforMasterTable", "SalesSpeakforNo", no), "U1", kDay);
        QCOMPARE(k, QString("XS260600001"));
        // A sales advance adds to the account, where a purchase prepayment takes from it: 1000 +
        // 500 = 1500.
        QCOMPARE(f.balance(), 1500.0);
        QSqlQuery a = f.db.exec("SELECT AcceptType, AcceptOtherNo, AcceptPrice, AcceptNote FROM AcceptMasterTable");
        QVERIFY(a.next());
        QCOMPARE(a.value(0).toString(), QString("预收款"));
        QCOMPARE(a.value(1).toString(), no);
        QCOMPARE(a.value(2).toDouble(), 500.0);
        QCOMPARE(a.value(3).toString(), QString("预收款，订单号码[%1]").arg(no));
        QCOMPARE(f.count("SELECT COUNT(*) FROM MoneyMoveTable WHERE MoneyMoveType = '增' AND MoneyMoveCase = '预收款'"), 1);

        // A receipt typed by hand that names the order stays.
        test::seedExec(f.db, "INSERT INTO AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptOtherNo, "
                  "AcceptPrice) VALUES ('XS9', '2026-06-10', 'C1', '应收款', :n, 10)",
                  {{"n", no}});
        // Writes off 1 against the advance, which must block its removal just as on the purchase
        // side.
        test::seedExec(f.db, "INSERT INTO AcceptCXTable (FKNo, YFNo, CXPrice) VALUES ('XS8', :k, 1)", {{"k", k}});
        QCOMPARE(test::refusal([&] { cancelAuditOrder(f.db, salesOrder(), no, true); }),
                 QString("当前单据的预收款，已被单号为【XS8】的单据所冲销！"));
        // Clears the write-off so that the same cancel-audit can now go through.
        test::seedExec(f.db, "DELETE FROM AcceptCXTable");
        cancelAuditOrder(f.db, salesOrder(), no, true);
        // Only the advance's own 500 is taken back. The hand-typed receipt of 10 was never booked
        // into the account, so a result of 990 would mean it had been counted too.
        QCOMPARE(f.balance(), 1000.0);
        // The receipt left is XS9. It shares the order number with the advance but has type 应收款,
        // so the order number alone must not decide what is removed.
        QCOMPARE(f.count("SELECT COUNT(*) FROM AcceptMasterTable"), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM MoneyMoveTable"), 0);
    }

    // Quotations: lines renumbered on every save, the rebate total of the
    // "Y" lines, row versions on change and delete.
    void quotations()
    {
        Fixture f;
        test::addPartner(f.db, "C1", "东方商行", "客户");
        QuotationSaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        QuotationHeader h;
        h.date = kDay;
        h.customerNo = "C1";
        // Line a gives 2 × 50 = 100, plus 17 percent = 117, which is the whole rebate total. Line
        // b is marked "N" and adds nothing.
        QuotationLine a{"A", "个", 2, 50, 100, 17, "Y", {}}, b{"B", "个", 1, 10, 100, 17, "N", {}};
        const QString no = saveNewQuotation(f.db, h, {a, b}, o);
        QCOMPARE(no, QString("BJ260600001"));
        QCOMPARE(f.db.scalar("SELECT QuotationTotalFLPrice FROM QuotationMasterTable").toDouble(), 117.0);
        QuotationLine c{"C", "个", 1, 1, 100, 0, "", {}};
        h.number = no;
        // Taken before the change, so it is current for the save that follows and stale for the
        // two calls after that.
        const QString seen = currentRowVersion(f.db, "QuotationMasterTable", "QuotationNo", no);
        // c is put between a and b. Positions come from the order of the list, so b moves from 2
        // to 3.
        saveChangedQuotation(f.db, h, {a, c, b}, seen, o);
        QSqlQuery q = f.db.exec("SELECT Itm, ItemNo FROM QuotationDetailTable ORDER BY Itm");
        QStringList got;
        while (q.next())
            got << q.value(0).toString() + q.value(1).toString();
        QCOMPARE(got, QStringList({"1A", "2C", "3B"}));
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, saveChangedQuotation(f.db, h, {a}, seen, o));
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteQuotation(f.db, no, seen));
        deleteQuotation(f.db, no, currentRowVersion(f.db, "QuotationMasterTable", "QuotationNo", no));
        // Deleting the quotation has to remove its detail rows along with the master row.
        QCOMPARE(f.count("SELECT COUNT(*) FROM QuotationDetailTable"), 0);
    }

    // Every header field lands in its own column of the order's master row,
    // and a line's own fields in theirs.
    void headerColumns_data()
    {
        QTest::addColumn<QString>("form");
        // columns and values are read by the same index, so both lists need the same length and
        // the "|" at the same place.
        QTest::addColumn<QStringList>("columns");  // master, then detail after "|"
        QTest::addColumn<QStringList>("values");
        QTest::newRow("purchase") << "FrmSpeakfor"
                                  << QStringList{"SpeakforDept", "SpeakforOtherNo", "SpeakforAddress",
                                                 "SpeakforContact", "SpeakforPhone", "SpeakforFax",
                                                 "SpeakforPaymentType", "AccountName", "PaymentPrice",
                                                 "SpeakforNote", "SpeakforWorkUser", "SpeakforWorkDate",
                                                 "|", "SpeakforNeedDate", "SpeakforDetailNote"}
                                  << QStringList{"D1", "R1", "地址", "联系人", "电话", "传真", "现金", "银行", "30",
                                                 "备注", "U1", "2026-06-11", "|", "2026-06-10", "行备注"};
        QTest::newRow("sales") << "FrmSalesSpeakfor"
                               << QStringList{"SalesSpeakforDept", "SalesSpeakforOtherNo", "SalesSpeakforPlace",
                                              "SalesSpeakforContact", "SalesSpeakforPhone", "SalesSpeakforFax",
                                              "SalesSpeakforPaymentType", "AccountName", "PaymentPrice",
                                              "SalesSpeakforNote", "SalesSpeakforWorkUser", "SalesSpeakforWorkDate",
                                              "SalesSpeakforInvoiceType", "SalesSpeakforFreePrice",
                                              "SalesSpeakforWarehouseNo", "|", "SalesSpeakforNeedDate",
                                              "SalesSpeakforDetailNote", "CustomerOrderNo", "SalesSpeakforFLPrice",
                                              "SalesSpeakforItemInOut"}
                               << QStringList{"D1", "R1", "地址", "联系人", "电话", "传真", "现金", "银行", "30",
                                              "备注", "U1", "2026-06-11", "增值税发票", "1.5", "W1", "|",
                                              "2026-06-10", "行备注", "PO-7", "Y", "N"};
    }
    void headerColumns()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, values);
        Fixture f;
        const DocumentDescription &kind = describedKind(form);
        OrderHeader h = Fixture::header(30, "银行");
        h.otherNo = "R1";
        h.address = "地址";
        h.contact = "联系人";
        h.phone = "电话";
        h.fax = "传真";
        h.note = "备注";
        // This and the following fields are set for both kinds. The purchase row lists no column
        // for them, so only the sales row checks where they land.
        h.warehouseNo = "W1";
        h.invoiceType = "增值税发票";
        h.freePrice = Money::of(1.5);
        OrderLine l = Fixture::line(1, "A", 5);
        l.note = "行备注";
        l.customerOrderNo = "PO-7";
        l.rebate = "Y";
        l.itemInOut = "N";
        const QString no = saveNewOrder(f.db, kind, h, {l}, Fixture::options());
        // Entries before the "|" are looked up in the master table, those after it in the detail
        // table. A row without the mark would give -1 and send every column to the detail table.
        const int split = int(columns.indexOf("|"));
        for (int i = 0; i < columns.size(); ++i) {
            if (i == split)
                continue;
            // The key column has the same name in both tables. The order has a single line, so the
            // detail query finds one row as well.
            const QString table = i < split ? kind.masterTable : kind.detailTable;
            QString got = f.db.scalar(QString("SELECT %1 FROM %2 WHERE %3 = :n").arg(columns[i], table, kind.keyColumn),
                                      {{"n", no}})
                              .toString();
            // The length is tested first, so the index 4 is never read on a short text. A value
            // such as "2026-06-11T00:00:00" is cut to "2026-06-11".
            if (got.size() > 10 && got[4] == '-')
                got = got.left(10);  // a date with its time
            // Amounts may come back written differently, for example 30 as "30.00". They are
            // compared as numbers, but only if both sides parse; other text has to match exactly.
            bool number = false, expectedNumber = false;
            const double n = got.toDouble(&number), expected = values[i].toDouble(&expectedNumber);
            QVERIFY2(got == values[i] || (number && expectedNumber && n == expected),
                     qPrintable(columns[i] + ": " + got));
        }
    }

    // Each order kind has its own service; the kinds an order names are
    // there: the money kind of its prepayment with its write-off and open
    // item tables, and the receipt or delivery that takes from it.
    void describedKinds()
    {
        Fixture f;
        QStringList orders, takers;
        for (const DocumentDescription &k : documentDescriptions()) {
            // A kind that names a prepayment form is treated as an order, and everything the order
            // code reads from its description must then be filled in.
            if (!k.prepaymentForm.isEmpty()) {
                orders << k.formName;
                // Compares addresses: the service must refer to this very description, not to a
                // copy or to that of another kind.
                QCOMPARE(&orderService(k).kind(), &k);
                const DocumentDescription &money = describedKind(k.prepaymentForm);
                QVERIFY(money.columns.has(ColumnRole::MoneyType) && money.columns.has(ColumnRole::OtherNo));
                QVERIFY2(f.db.hasTable(money.writeOffTable), qPrintable(money.writeOffTable));
                QVERIFY2(f.db.hasTable(money.openItemTable), qPrintable(money.openItemTable));
                QVERIFY(k.prepaymentSide != OpenItemSide::None);
                QVERIFY(k.columns.has(ColumnRole::LineTaken));
                for (const QString &text : {k.noNumberRefusal, k.takenUnitRefusal, k.takenBelowRefusal,
                                            k.takenLineRefusal, k.takenDeleteRefusal, k.prepaymentType,
                                            k.prepaymentNoNumberRefusal, k.prepaymentJournalNote,
                                            k.prepaymentWrittenOffRefusal})
                    QVERIFY2(!text.isEmpty(), qPrintable(k.formName));
            }
            // A kind that takes from an order must point to a kind that is itself an order, and
            // its lines need columns for the order's number and line.
            if (!k.sourceOrderForm.isEmpty()) {
                takers << k.formName;
                QVERIFY(!describedKind(k.sourceOrderForm).prepaymentForm.isEmpty());
                QVERIFY(k.columns.has(ColumnRole::LineSourceNo) && k.columns.has(ColumnRole::LineSourceLine));
                QVERIFY(!k.overOrderRefusal.isEmpty());
            }
        }
        // The lists are compared in the order of documentDescriptions(), so moving or adding a
        // kind there changes the expected result.
        QCOMPARE(orders, QStringList({"FrmSpeakfor", "FrmSalesSpeakfor"}));
        QCOMPARE(takers, QStringList({"FrmStockin", "FrmSales"}));
        // A goods receipt takes from orders but is not one, so asking for its order service is an
        // error.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, orderService(describedKind("FrmStockin")));
    }

    // The status tool changes only orders that still have the status shown.
    void statusTool()
    {
        Fixture f;
        const DocumentDescription &kind = *documentDescription("FrmSpeakfor");
        // The first two orders are audited below; the third stays unaudited to spoil a batch
        // later.
        QStringList nos;
        for (int i = 0; i < 3; ++i)
            nos << saveNewOrder(f.db, purchaseOrder(), Fixture::header(), {Fixture::line(1, "A", 1)}, Fixture::options());
        auditOrder(f.db, purchaseOrder(), nos[0], f.version(nos[0]), "U1", kDay);
        auditOrder(f.db, purchaseOrder(), nos[1], f.version(nos[1]), "U1", kDay);
        QCOMPARE(changeOrderStatus(f.db, kind, {nos[0], nos[1]}, "已审核", "已终止"), 2);
        // An unaudited order among the ticked ones: nothing changes.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict,
                                 changeOrderStatus(f.db, kind, {nos[0], nos[2]}, "已终止", "已审核"));
        // The first order did have the expected status, yet it is still 已终止. One order that
        // doesn't match stops the whole batch.
        QCOMPARE(f.count("SELECT COUNT(*) FROM SpeakforMasterTable WHERE SpeakforCheckStatus = '已终止'"), 2);
        // Puts the first order back to 已审核, the status the stale list below still shows.
        QCOMPARE(changeOrderStatus(f.db, kind, {nos[0]}, "已终止", "已审核"), 1);

        // Cancel-audited at another workstation between the list and the run.
        auto other = f.t.connectAgain();
        cancelAuditOrder(*other, purchaseOrder(), nos[0], false);
        // No row version is passed here; the conflict comes from the expected status 已审核, which
        // the order no longer has.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, changeOrderStatus(f.db, kind, {nos[0]}, "已审核", "已终止"));
        QCOMPARE(f.db.scalar("SELECT SpeakforCheckStatus FROM SpeakforMasterTable WHERE SpeakforNo = :n", {{"n", nos[0]}})
                     .toString(),
                 QString("未审核"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
KELVO_TEST_GUILESS_MAIN(TestOrderDoc)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_orderdoc.moc"
