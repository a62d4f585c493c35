// KELVO_DB_TEST
// Saving, changing and deleting a purchase receipt: one transaction each,
// totals from the lines, received quantities of the source orders, and the
// row versions that keep two workstations from writing over each other.
#include "core/helpers.h"
#include "core/rowversion.h"
#include "core/purchasesave.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <limits>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Runs the purchase receipt and return saves against a test database and reads the tables back
// with plain SQL. Fixture seeds the master rows, builds headers, lines and options, and reads the
// row versions that the change and delete calls have to be given. A test usually saves, reads the
// version the save left behind, then changes or deletes with it; a version read before somebody
// else's write ends in a conflict. Several refusal tests dump the tables first and compare the
// dump afterwards, so a half-undone write shows.
const QDate kDay(2026, 6, 10);

// Each test builds its own, so a query without a WHERE finds just that test's documents and the
// numbering starts at 00001 again. header(), line() and options() are static and touch no
// database; the other helpers go through db.
class Fixture {
public:
    test::TestDatabase t;
    // Refers into t, so t has to stay declared above it: members are initialised in the order of
    // their declaration.
    db::Database &db = t.db();

    // Seeds the rows behind the keys that header() and line() hand out: partner S1, warehouse W1,
    // employee E1, the cash account and the items A and B.
    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        test::addPartner(db, "S1", "供货商", "厂商");
        test::addWarehouse(db, "W1", "主仓");
        test::addEmployee(db, "E1", "张三");
        test::addAccount(db, "现金", 0);
    }

    // An audited order of 10 A (line id 1) and 4 B (line id 2).
    void addOrder(const QString &no)
    {
        test::seedExec(db, "INSERT INTO SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo, "
                "SpeakforNote) VALUES (:n, '2026-06-01', '已审核', 'S1', '')",
                {{"n", no}});
        // The received quantity starts at 0, so all 10 are open. EstItm is the line id that
        // received() looks up; here it equals the position Itm.
        test::seedExec(db, "INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, "
                "SpeakforStockinQuantity, EstItm) VALUES (:n, 1, 'A', '个', 10, 0, 1)",
                {{"n", no}});
        test::seedExec(db, "INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, "
                "SpeakforStockinQuantity, EstItm) VALUES (:n, 2, 'B', '个', 4, 0, 2)",
                {{"n", no}});
    }
    // Reads the order line itself, by its id and not its position, so a test sees what the receipt
    // wrote into the order and not what the receipt says about it.
    double received(const QString &order, int estItm)
    {
        return db
            .scalar("SELECT SpeakforStockinQuantity FROM SpeakforDetailTable WHERE SpeakforNo = :n AND EstItm = :e",
                    {{"n", order}, {"e", estItm}})
            .toDouble();
    }
    // Looks at the order's master row, while received quantities sit in the detail rows: a receipt
    // has to move the master's version as well, or nobody holding this version would notice the
    // change.
    QString orderVersion(const QString &no) { return currentRowVersion(db, "SpeakforMasterTable", "SpeakforNo", no); }
    // Has to be read again after each change of the receipt, since a version read earlier is
    // refused from then on.
    QString version(const QString &no) { return currentRowVersion(db, "StockinMasterTable", "StockinNo", no); }

    static PurchaseHeader header(double payment = 0)
    {
        PurchaseHeader h;
        h.date = kDay;
        h.customerNo = "S1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.paymentPrice = Money::of(payment);
        // The account is named only when money is paid. With payment 0 it stays empty, and
        // newReceipt checks that this is stored as an empty text.
        h.paymentAccount = payment != 0 ? "现金" : "";
        h.endDate = kDay.addDays(30);
        return h;
    }
    // Leaves estItm alone. In a change, a line without its id is stored as a new one under the
    // next free id, so a test that wants to keep an id sets estItm itself.
    static PurchaseLine line(int itm, const QString &item, double q, double p, const QString &order = {},
                            int orderItm = 0)
    {
        PurchaseLine l;
        l.itm = itm;
        l.itemNo = item;
        l.unit = "个";
        l.quantity = q;
        l.unitPrice = p;
        // Both are percentages. Discount is the share still paid, so 100 leaves the price whole;
        // rate is tax added on top: 3 at a price of 1 give 0.51 tax and an amount of 3.51.
        l.discount = 100;
        l.rate = 17;
        if (!order.isEmpty()) {
            l.speakforNo = order;
            l.speakforItm = orderItm;
        }
        return l;
    }
    static PurchaseSaveOptions options(bool keepAP = false, bool dontOver = false)
    {
        PurchaseSaveOptions o;
        o.keepAPZhang = keepAP;
        // Turns on the refusal of a line that receives more than its order line still has open.
        o.dontSpeakforQuantity = dontOver;
        o.userNo = "U1";
        // One day after kDay, so the document's date and the working day can be told apart:
        // newReceipt expects kDay in CreateTime.
        o.today = QDate(2026, 6, 11);
        return o;
    }
    // Turns each stored line into one text, so a single comparison covers the order, number and
    // content of the lines. Tax and amount are fixed to two decimals; the last two parts are the
    // line id and the payables quantity, as in 1|A|3|0.51|3.51|1|3.
    QStringList lines(const QString &no)
    {
        QSqlQuery q = db.exec("SELECT Itm, ItemNo, ItemQuantity, TaxPrice, ItemPrice, EstItm, APQuantity FROM "
                              "StockinDetailTable WHERE StockinNo = :n ORDER BY Itm",
                              {{"n", no}});
        QStringList out;
        while (q.next())
            out << QString("%1|%2|%3|%4|%5|%6|%7")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toString())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toDouble(), 0, 'f', 2)
                       .arg(q.value(4).toDouble(), 0, 'f', 2)
                       .arg(q.value(5).toInt())
                       .arg(q.value(6).toDouble());
        return out;
    }
};

}  // namespace

// Slots with a twin ending in _data run once for each row of it and build a new Fixture each time.
// Where the refusal's text or column matters the exception is caught by hand; elsewhere its type
// is enough.
class TestPurchaseSave : public QObject {
    Q_OBJECT
private slots:
    // A number money cannot hold never reaches the books: the line and
    // column are named and nothing is stored.
    void unrecordableNumbersRefused_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("infinite quantity") << inf << 1.0 << 100.0 << 10 << "数量";
        // Finite, so a test for infinity alone would let it through; it takes a check of the
        // range.
        QTest::newRow("1e308 quantity") << 1e308 << 1.0 << 100.0 << 10 << "数量";
        QTest::newRow("negative infinite quantity") << -inf << 1.0 << 100.0 << 10 << "数量";
        // Every ordered comparison with NaN is false, so a check that only asks whether the value
        // is too large would accept it.
        QTest::newRow("quantity not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << 100.0 << 10 << "数量";
        QTest::newRow("1e308 price") << 1.0 << 1e308 << 100.0 << 11 << "单价";
        QTest::newRow("infinite discount") << 1.0 << 1.0 << inf << 12 << "折扣";
        // Quantity and price each pass on their own; only their product, 1e16, is out of range, so
        // the refusal names the amount column and neither of the two factors.
        QTest::newRow("amount beyond the range") << 1e8 << 1e8 << 100.0 << 15 << "金额";
    }
    void unrecordableNumbersRefused()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(int, column);
        QFETCH(QString, title);
        Fixture f;
        const QStringList tables{"StockinMasterTable", "StockinDetailTable", "NumberTable"};
        const QStringList before = test::tablesRows(f.db, tables);
        PurchaseLine bad = Fixture::line(2, "B", quantity, price);
        bad.discount = discount;
        try {
            saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 1), bad}, {}, Fixture::options());
            QFAIL("saved");
        } catch (const LineRefused &e) {
            QCOMPARE(e.itm(), 2);
            QCOMPARE(e.column(), column);
            QCOMPARE(e.message(), QString("第【2】项的%1不是有效的数字或超出可记录的范围，请您重新录入。").arg(title));
        }
        // The dump includes NumberTable: a refused save must not use up a document number either.
        QCOMPARE(test::tablesRows(f.db, tables), before);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinDetailTable").toInt(), 0);
    }

    // The stored amounts are the exact decimals rounded once.
    void amountsStoredExactly()
    {
        Fixture f;
        // 15 × 16396.6 = 245949, and 95.5% of that is exactly 234881.295, which rounds up to
        // 234881.30. Binary doubles cannot hold such a half exactly, and rounding in between could
        // also lose the cent.
        PurchaseLine l = Fixture::line(1, "A", 15, 16396.6);
        l.discount = 95.5;
        l.rate = 0;
        const QString no = saveNewStockin(f.db, Fixture::header(), {l}, {}, Fixture::options());
        QCOMPARE(f.db.scalar("SELECT ItemPrice FROM StockinDetailTable WHERE StockinNo = :n", {{"n", no}}).toDouble(),
                 234881.30);
        // The master's total has to agree with its only line to the cent.
        QCOMPARE(f.db.scalar("SELECT StockinTotalPrice FROM StockinMasterTable WHERE StockinNo = :n", {{"n", no}})
                     .toDouble(),
                 234881.30);
    }

    void newReceipt()
    {
        Fixture f;
        const QString no = saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 2, 100), Fixture::line(2, "B", 1, 50)},
                                          {}, Fixture::options());
        // After the prefix come 2606 for the year and month and a five-digit counter that starts
        // at 1.
        QCOMPARE(no, QString("CR260600001"));
        // Tax-exclusive: 2 × 100 at 17% = 34 tax, 234 amount; 50 → 8.50, 58.50.
        QCOMPARE(f.lines(no), QStringList({"1|A|2|34.00|234.00|1|2", "2|B|1|8.50|58.50|2|1"}));
        QSqlQuery m = f.db.exec("SELECT StockinCheckStatus, StockinTotalQuantity, StockinTotalTaxPrice, "
                                "StockinTotalPrice, CreateTime, StockinWorkUser FROM StockinMasterTable");
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toString(), QString("未审核"));
        // The totals are the sums over both lines: 2 + 1 pieces, 34 + 8.50 tax, 234 + 58.50
        // amount.
        QCOMPARE(m.value(1).toDouble(), 3.0);
        QCOMPARE(m.value(2).toDouble(), 42.5);
        QCOMPARE(m.value(3).toDouble(), 292.5);
        // A text that does not parse gives an invalid date, which differs from kDay too; the
        // message prints the stored text so the two cases can be told apart.
        QVERIFY2(QDateTime::fromString(m.value(4).toString(), "yyyy-MM-dd HH:mm:ss").date() == kDay,
                 qPrintable(m.value(4).toString()));
        QCOMPARE(m.value(5).toString(), QString("U1"));
        // Texts left empty are stored empty, not NULL.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinDetailTable WHERE APNo IS NULL OR SpeakforNo IS NULL "
                             "OR StockinDetailNote IS NULL").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinMasterTable WHERE StockinSummary IS NULL OR StockinNote IS NULL "
                             "OR StockinPaymentAccount IS NULL").toInt(), 0);
    }

    void apQuantityByKeepAPZhang_data()
    {
        QTest::addColumn<bool>("keepAP");
        QTest::addColumn<double>("payment");
        QTest::addColumn<double>("apQuantity");
        QTest::newRow("payables at audit") << false << 0.0 << 5.0;
        QTest::newRow("by statement, paid at audit") << true << 10.0 << 5.0;
        // The one combination that stores 0. With keepAPZhang off, or with a payment on the
        // receipt, the line's full quantity of 5 is stored.
        QTest::newRow("by statement, unpaid") << true << 0.0 << 0.0;
    }
    void apQuantityByKeepAPZhang()
    {
        QFETCH(bool, keepAP);
        QFETCH(double, payment);
        Fixture f;
        const QString no =
            saveNewStockin(f.db, Fixture::header(payment), {Fixture::line(1, "A", 5, 2)}, {}, Fixture::options(keepAP));
        QTEST(f.db.scalar("SELECT APQuantity FROM StockinDetailTable WHERE StockinNo = :n", {{"n", no}}).toDouble(),
              "apQuantity");
        // A change keeps the rule.
        saveChangedStockin(f.db, [&] { auto h = Fixture::header(payment); h.number = no; return h; }(),
                           {Fixture::line(1, "A", 5, 2)}, f.version(no), Fixture::options(keepAP));
        QTEST(f.db.scalar("SELECT APQuantity FROM StockinDetailTable WHERE StockinNo = :n", {{"n", no}}).toDouble(),
              "apQuantity");
    }

    // Received quantities of the order lines follow saves, changes and deletes.
    void orderQuantities()
    {
        Fixture f;
        f.addOrder("CD1");
        const QString v0 = f.orderVersion("CD1");
        // Hands over the order version just read; the save compares it and goes ahead because the
        // order has not changed since.
        const QString no = saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 5, 1, "CD1", 1)},
                                          {{"CD1", v0}}, Fixture::options());
        QCOMPARE(f.received("CD1", 1), 5.0);
        QVERIFY(f.orderVersion("CD1") != v0);  // the order moved on

        // 5 → 3 leaves the order line raised by 3, not 8; line ids are kept
        // and a new line gets the next free one.
        auto h = Fixture::header();
        h.number = no;
        PurchaseLine kept = Fixture::line(1, "A", 3, 1, "CD1", 1);
        // Names the stored line this one replaces, the id the first save gave it. Without it the
        // line would come back under a new id.
        kept.estItm = 1;
        saveChangedStockin(f.db, h, {kept, Fixture::line(2, "B", 1, 1)}, f.version(no), Fixture::options());
        QCOMPARE(f.received("CD1", 1), 3.0);
        QCOMPARE(f.lines(no), QStringList({"1|A|3|0.51|3.51|1|3", "2|B|1|0.17|1.17|2|1"}));

        // The version is read afresh because the change above moved it. Deleting gives the
        // remaining 3 back to the order, so 3 - 3 = 0 is left as received.
        deleteStockin(f.db, no, f.version(no));
        QCOMPARE(f.received("CD1", 1), 0.0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinMasterTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinDetailTable").toInt(), 0);
    }

    // Lines re-picked from another order: both orders move on.
    void everyOrderThatMovesIsTouched()
    {
        Fixture f;
        f.addOrder("CD1");
        f.addOrder("CD2");
        // With no order versions given, the save has none to compare and still raises the received
        // quantity.
        const QString no = saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 2, 1, "CD1", 1)}, {},
                                          Fixture::options());
        // Read after the save, which moved CD1 itself; taken earlier, the check on CD1 would pass
        // even if the change left it alone.
        const QString v1 = f.orderVersion("CD1"), v2 = f.orderVersion("CD2");
        auto h = Fixture::header();
        h.number = no;
        // The old line's 2 go back to CD1 and the new line's 2 go onto CD2. This works although
        // the line carries no id, so the giving back does not hang on matching lines.
        saveChangedStockin(f.db, h, {Fixture::line(1, "A", 2, 1, "CD2", 1)}, f.version(no), Fixture::options());
        QVERIFY(f.orderVersion("CD1") != v1);
        QVERIFY(f.orderVersion("CD2") != v2);
        QCOMPARE(f.received("CD1", 1), 0.0);
        QCOMPARE(f.received("CD2", 1), 2.0);
    }

    void dontSpeakforQuantity_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("accepted");
        // The limit itself is allowed: 10 of 10 open pass, and 10.5 is the first step beyond it.
        QTest::newRow("all that is open") << 10.0 << true;
        QTest::newRow("more than open") << 10.5 << false;
    }
    void dontSpeakforQuantity()
    {
        QFETCH(double, quantity);
        QFETCH(bool, accepted);
        Fixture f;
        f.addOrder("CD1");
        const QStringList before = test::tablesRows(f.db, {"StockinMasterTable", "StockinDetailTable",
                                                            "SpeakforDetailTable", "NumberTable"});
        try {
            saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", quantity, 1, "CD1", 1)}, {},
                           Fixture::options(false, true));
            // Reached only when the save went through, so a row that expects a refusal fails here.
            QVERIFY(accepted);
        } catch (const LineRefused &e) {
            QVERIFY(!accepted);
            QCOMPARE(e.message(), QString("第【1】项商品入库数量不可大于采购数量！"));
            QCOMPARE(e.column(), 10);
            QCOMPARE(test::tablesRows(f.db, {"StockinMasterTable", "StockinDetailTable", "SpeakforDetailTable",
                                             "NumberTable"}),
                     before);
        }
    }

    // Two workstations receive one order line: the second sees the first's
    // quantity and is refused; a change counts its own old quantity back.
    void twoWorkstationsOnOneOrderLine()
    {
        Fixture f;
        f.addOrder("CD1");
        auto other = f.t.connectAgain();
        // Takes 6 of the 10 through the second connection, which leaves 4 open.
        saveNewStockin(*other, Fixture::header(), {Fixture::line(1, "A", 6, 1, "CD1", 1)}, {},
                       Fixture::options(false, true));
        // 6 + 5 = 11 is more than 10. The save has to read the received quantity from the database
        // at that moment, since this connection did not write the 6 itself.
        QVERIFY_THROWS_EXCEPTION(LineRefused,
                                 saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 5, 1, "CD1", 1)}, {},
                                                Fixture::options(false, true)));
        // Exactly the 4 that are left, which fills the order line to 10.
        const QString no = saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 4, 1, "CD1", 1)}, {},
                                          Fixture::options(false, true));
        QCOMPARE(f.received("CD1", 1), 10.0);
        auto h = Fixture::header();
        h.number = no;
        PurchaseLine l = Fixture::line(1, "A", 4, 1, "CD1", 1);
        l.estItm = 1;
        // The receipt's own 4 are taken off before the check, so 6 + 4 = 10 fits. Counted on top
        // of them it would be 14, and a receipt on a full order could not be saved again
        // unchanged.
        saveChangedStockin(f.db, h, {l}, f.version(no), Fixture::options(false, true));  // 4 again: fine
        QCOMPARE(f.received("CD1", 1), 10.0);
    }

    void staleVersionsAreRefused()
    {
        Fixture f;
        f.addOrder("CD1");
        const QString stale = f.orderVersion("CD1");
        // Any change of the master row moves its version, even a note that has nothing to do with
        // quantities.
        test::seedExec(f.db, "UPDATE SpeakforMasterTable SET SpeakforNote = 'x' WHERE SpeakforNo = 'CD1'");
        try {
            saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 1, "CD1", 1)}, {{"CD1", stale}},
                           Fixture::options());
            QFAIL("saved against an order that moved on");
        } catch (const posting::PostingRefused &e) {
            QCOMPARE(e.message(), QString("由于您所选中的订单已被其它用户更改，本单无法进行保存！"));
        }
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinMasterTable").toInt(), 0);

        const QString no = saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 1)}, {}, Fixture::options());
        // Both workstations work from this one version; the first to save wins and makes it stale
        // for the other.
        const QString seen = f.version(no);
        auto other = f.t.connectAgain();
        auto h = Fixture::header();
        h.number = no;
        h.note = "first";
        saveChangedStockin(*other, h, {Fixture::line(1, "A", 2, 1)}, seen, Fixture::options());
        h.note = "second";
        // Refused as a whole: the note and the quantity of 2 from the first change are still there
        // below.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict,
                                 saveChangedStockin(f.db, h, {Fixture::line(1, "A", 9, 1)}, seen, Fixture::options()));
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteStockin(f.db, no, seen));
        QCOMPARE(f.db.scalar("SELECT StockinNote FROM StockinMasterTable").toString(), QString("first"));
        // The line came without its id: it got the next free one.
        QCOMPARE(f.lines(no), QStringList({"1|A|2|0.34|2.34|2|2"}));

        // Audited meanwhile: neither changed nor deleted.
        const QString now = f.version(no);
        // Setting the status moves the row version, so the version read just before no longer fits
        // and the delete ends as a conflict.
        test::seedExec(f.db, "UPDATE StockinMasterTable SET StockinCheckStatus = '已审核'");
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteStockin(f.db, no, now));
    }

    void deleteRefusedOnAStatement()
    {
        Fixture f;
        const QString no = saveNewStockin(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 1)}, {}, Fixture::options());
        // Marks the line as taken into a statement. This touches the detail row, and the version
        // is read afterwards anyway, so the refusal comes from the statement and not from a stale
        // version.
        test::seedExec(f.db, "UPDATE StockinDetailTable SET APNo = 'RD1'");
        try {
            deleteStockin(f.db, no, f.version(no));
            QFAIL("deleted a receipt on a statement");
        } catch (const posting::PostingRefused &e) {
            QCOMPARE(e.message(), QString("当前单据已产生过对帐单，无法进行删除作业！"));
        }
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinDetailTable").toInt(), 1);
    }

    // A return stores like a receipt, naming its receipt and its reason,
    // and touches no receipt.
    void returns()
    {
        Fixture f;
        auto h = Fixture::header();
        h.reason = "破损";
        PurchaseLine l1 = Fixture::line(1, "A", 2, 100);
        // On a return this field carries the number of the receipt the goods came from, and it is
        // stored as StockinNo. No such receipt exists here, and the save goes through all the
        // same.
        l1.speakforNo = "CR260600007";
        const QStringList receipts = test::tablesRows(f.db, {"StockinMasterTable", "StockinDetailTable"});
        const QString no = saveNewBackout(f.db, h, {l1, Fixture::line(2, "B", 1, 50)}, Fixture::options());
        QCOMPARE(no, QString("CT260600001"));
        QSqlQuery m = f.db.exec("SELECT BackoutCase, BackoutTotalPrice, BackoutCheckStatus, BackoutWorkUserNo, "
                                "CreateTime FROM BackoutMasterTable");
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toString(), QString("破损"));
        QCOMPARE(m.value(1).toDouble(), 292.5);
        QCOMPARE(m.value(2).toString(), QString("未审核"));
        QCOMPARE(m.value(3).toString(), QString("U1"));
        const QString created = m.value(4).toString();
        QCOMPARE(f.db.scalar("SELECT StockinNo FROM BackoutDetailTable WHERE Itm = 1").toString(), QString("CR260600007"));

        // A change on another date keeps the time of day; ids are kept.
        h.number = no;
        h.date = kDay.addDays(1);
        PurchaseLine kept = Fixture::line(1, "B", 1, 50);
        // Line B had id 2 as the second line of the first save and keeps it now that it stands
        // first.
        kept.estItm = 2;
        saveChangedBackout(f.db, h, {kept, Fixture::line(2, "A", 1, 1)},
                           currentRowVersion(f.db, "BackoutMasterTable", "BackoutNo", no), Fixture::options());
        // From position 10 on, the stored text holds the blank and the time, so the expected value
        // is the new date followed by the old time of day.
        QCOMPARE(f.db.scalar("SELECT CreateTime FROM BackoutMasterTable").toString(),
                 SqlDate(kDay.addDays(1)) + created.mid(10));
        // B keeps 2 and the new line A gets 3. Id 1 of the dropped line is not handed out again,
        // so an id never comes to mean a different line.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM BackoutDetailTable WHERE EstItm IN (2, 3)").toInt(), 2);
        QCOMPARE(test::tablesRows(f.db, {"StockinMasterTable", "StockinDetailTable"}), receipts);

        // One line on a statement is enough to keep the whole return from being deleted.
        test::seedExec(f.db, "UPDATE BackoutDetailTable SET APNo = 'RD1' WHERE Itm = 2");
        QVERIFY_THROWS_EXCEPTION(posting::PostingRefused,
                                 deleteBackout(f.db, no, currentRowVersion(f.db, "BackoutMasterTable", "BackoutNo", no)));
        // Cleared again, so that the next refusal can only come from the version.
        test::seedExec(f.db, "UPDATE BackoutDetailTable SET APNo = ''");
        const QString seen = currentRowVersion(f.db, "BackoutMasterTable", "BackoutNo", no);
        test::seedExec(f.db, "UPDATE BackoutMasterTable SET BackoutNote = 'x'");
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteBackout(f.db, no, seen));
        deleteBackout(f.db, no, currentRowVersion(f.db, "BackoutMasterTable", "BackoutNo", no));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM BackoutDetailTable").toInt(), 0);
    }

    // A save that fails leaves nothing, and gives its number back, wherever
    // among the rows written after the number the failure comes (on
    // PostgreSQL those rows go to the server together with the commit).
    void failedSaveGivesTheNumberBack_data()
    {
        QTest::addColumn<QString>("failingTable");  // a trigger refuses the n-th insert there, and later ones
        QTest::addColumn<int>("n");
        QTest::newRow("the master, after the lines") << "StockinMasterTable" << 1;
        QTest::newRow("the first line") << "StockinDetailTable" << 1;
        QTest::newRow("a line in the middle") << "StockinDetailTable" << 3;
        // The test saves four lines, so n = 4 hits the last one; with fewer lines the trigger
        // would never fire and the save would succeed.
        QTest::newRow("the last line") << "StockinDetailTable" << 4;
    }
    void failedSaveGivesTheNumberBack()
    {
        QFETCH(QString, failingTable);
        QFETCH(int, n);
        Fixture f;
        f.addOrder("CD1");
        const QStringList tables{"StockinMasterTable", "StockinDetailTable", "NumberTable", "SpeakforDetailTable"};
        const QStringList before = test::tablesRows(f.db, tables);
        // Only the first line draws on an order, so the order's received quantity is also among
        // the things a failure has to undo.
        const QList<PurchaseLine> lines{Fixture::line(1, "A", 1, 1, "CD1", 1), Fixture::line(2, "B", 1, 1),
                                        Fixture::line(3, "A", 1, 1), Fixture::line(4, "B", 1, 1)};
        {
            // Lives only in this block, so the second save below runs without it.
            test::FailingTrigger fail(f.db, failingTable, "INSERT", n);
            QVERIFY_THROWS_EXCEPTION(db::DbError, saveNewStockin(f.db, Fixture::header(), lines,
                                                                 {{"CD1", f.orderVersion("CD1")}}, Fixture::options()));
        }
        // The failed save has to close its transaction itself; left open, the next save on this
        // connection would join it.
        QVERIFY(!f.db.inTransaction());
        // Covers NumberTable and the order lines as well as the receipt, so neither the drawn
        // number nor the raised quantity may survive.
        QCOMPARE(test::tablesRows(f.db, tables), before);
        QCOMPARE(f.received("CD1", 1), 0.0);
        // The connection goes on, and the number drawn is drawn again.
        const QString no = saveNewStockin(f.db, Fixture::header(), lines, {{"CD1", f.orderVersion("CD1")}},
                                          Fixture::options());
        QCOMPARE(no, QString("CR260600001"));
        QCOMPARE(f.lines(no).size(), 4);
        // 1 and not 2: the quantity of the failed attempt was not counted.
        QCOMPARE(f.received("CD1", 1), 1.0);
        QCOMPARE(f.db.scalar("SELECT StockinTotalQuantity FROM StockinMasterTable WHERE StockinNo = :n", {{"n", no}})
                     .toDouble(),
                 4.0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestPurchaseSave)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_purchasesave.moc"
