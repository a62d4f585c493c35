// KELVO_DB_TEST
// Saving, changing and deleting a sales delivery: the 21 line values, the
// rebate total, the delivered quantities of the sales-order lines kept in
// step (also against a second workstation), the settled quantity a
// statement may still take, and the lines' lasting ids.
#include "core/helpers.h"
#include "core/rowversion.h"
#include "core/salessave.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The document date of each delivery and return here. It lies one day before the `today` set in
// options(), so a test can tell a column filled from the document date from one filled from the
// working date.
const QDate kDay(2026, 6, 10);

// Gives a test its own seeded database plus builders for headers, lines and options. The builders
// are static and return plain values, so a test can alter single fields before it saves; the
// readers query the database on each call and keep nothing.
class Fixture {
public:
    test::TestDatabase t;
    // Bound through the member above, so that one has to stay declared first: members are
    // initialised in declaration order.
    db::Database &db = t.db();

    // Seeds the master data that the builders below refer to by key: items A and B, customer C1,
    // warehouse W1, employee E1 and the account 现金. A key changed here has to change in header(),
    // line() and addOrder() too.
    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        test::addPartner(db, "C1", "华东商贸", "客户");
        test::addWarehouse(db, "W1", "主仓");
        test::addEmployee(db, "E1", "张三");
        test::addAccount(db, "现金", 0);
    }

    // An audited sales order of 10 A (line id 1) and 4 B (line id 2).
    void addOrder(const QString &no)
    {
        // The order is written by plain SQL and already carries the audited status 已审核, so these
        // tests do not depend on the code that saves or audits orders.
        test::seedExec(db, "INSERT INTO SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCheckStatus, "
                "SalesSpeakforCustomerNo, SalesSpeakforNote) VALUES (:n, '2026-06-01', '已审核', 'C1', '')",
                {{"n", no}});
        // The delivered quantity starts at 0, so the whole 10 is open. Itm and EstItm are equal
        // here; delivered() and the links made by line() go by EstItm.
        test::seedExec(db, "INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, SalesSpeakforQuantity, "
                "SalesSpeakforSalesQuantity, EstItm) VALUES (:n, 1, 'A', '个', 10, 0, 1)",
                {{"n", no}});
        test::seedExec(db, "INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, SalesSpeakforQuantity, "
                "SalesSpeakforSalesQuantity, EstItm) VALUES (:n, 2, 'B', '个', 4, 0, 2)",
                {{"n", no}});
    }
    // Reads the delivered quantity stored on the order line, not a sum over deliveries, so it
    // shows whether a save or delete really kept that column in step.
    double delivered(const QString &order, int estItm)
    {
        return db
            .scalar("SELECT SalesSpeakforSalesQuantity FROM SalesSpeakforDetailTable WHERE SalesSpeakforNo = :n AND "
                    "EstItm = :e",
                    {{"n", order}, {"e", estItm}})
            .toDouble();
    }
    // Reads the row version as it is now. A test that needs an outdated one has to keep the result
    // before it touches the order.
    QString orderVersion(const QString &no)
    {
        return currentRowVersion(db, "SalesSpeakforMasterTable", "SalesSpeakforNo", no);
    }
    // Passed inline to a change or delete, this gives the current version, so a refusal there has
    // another cause than an outdated version. Each successful change calls for a new read.
    QString version(const QString &no) { return currentRowVersion(db, "SalesMasterTable", "SalesNo", no); }

    // Builds a header for a new document; `number` stays unset and a test that changes a stored
    // delivery fills it in. A non-zero `received` also names the account 现金, while 0 leaves the
    // account empty.
    static SalesHeader header(double received = 0)
    {
        SalesHeader h;
        h.date = kDay;
        h.customerNo = "C1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.paymentPrice = Money::of(received);
        h.paymentAccount = received != 0 ? "现金" : "";
        h.endDate = kDay.addDays(30);
        h.carType = "粤A1";
        h.shPerson = "E2";
        h.dhPerson = "E3";
        h.freePrice = Money::of(0.5);
        return h;
    }
    // Builds a line in unit 个 with discount 100, which leaves the price whole (2 at 113 gives
    // 226), and 13 % tax. The lasting id is not set, so on a change the line counts as new until
    // the test sets `estItm`. The order link is filled only when an order number is given.
    static SalesLine line(int itm, const QString &item, double q, double p, const QString &order = {}, int orderItm = 0)
    {
        SalesLine l;
        l.itm = itm;
        l.itemNo = item;
        l.unit = "个";
        l.quantity = q;
        l.unitPrice = p;
        l.discount = 100;
        l.rate = 13;
        if (!order.isEmpty()) {
            l.speakforNo = order;
            l.speakforItm = orderItm;
        }
        return l;
    }
    // The parameter keepAR ends up in the field `keepAPZhang`, which the receipt and the delivery
    // kinds share. With dontOver a line may not exceed the open quantity of its order line.
    static SalesSaveOptions options(bool keepAR = false, bool dontOver = false, bool taxIncluded = false)
    {
        SalesSaveOptions o;
        o.keepAPZhang = keepAR;
        o.dontSpeakforQuantity = dontOver;
        o.taxIncluded = taxIncluded;
        o.userNo = "U1";
        // One day after kDay; headerColumns() expects this date in the WorkDate columns.
        o.today = QDate(2026, 6, 11);
        return o;
    }
    // Joins 13 columns of each detail row with '|', in line order. Counted from 0 as section()
    // does, field 5 is the lasting id, field 6 the settled quantity, and fields 11 and 12 the
    // order number and order line. Only tax and amount have two fixed decimals; the other numbers
    // print in short form, so a quantity of 2 reads "2".
    QStringList lines(const QString &no)
    {
        QSqlQuery q = db.exec("SELECT Itm, ItemNo, SalesQuantity, TaxPrice, SalesPrice, EstItm, ARQuantity, "
                              "SalesCostPrice, SalesFLPrice, SalesItemInOut, CustomerOrderNo, SalesSpeakforNo, "
                              "SalesSpeakforItm FROM SalesDetailTable WHERE SalesNo = :n ORDER BY Itm",
                              {{"n", no}});
        QStringList out;
        // The last value is written as "null" when the column is NULL, so a line without an order
        // link can be told from one that stores 0 or an empty text.
        while (q.next())
            out << QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toString())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toDouble(), 0, 'f', 2)
                       .arg(q.value(4).toDouble(), 0, 'f', 2)
                       .arg(q.value(5).toInt())
                       .arg(q.value(6).toDouble())
                       .arg(q.value(7).toDouble())
                       .arg(q.value(8).toString(), q.value(9).toString(), q.value(10).toString(),
                            q.value(11).toString(), q.value(12).isNull() ? "null" : q.value(12).toString());
        return out;
    }
};

}  // namespace

// Each test function builds its own Fixture, so no rows pass from one to the next and queries
// without a WHERE can rely on the test's own documents being the only ones. A slot ending in _data
// supplies the rows for the slot of the same name, which runs once per row.
class TestSalesSave : public QObject {
    Q_OBJECT
private slots:
    // The totals cover two lines, A with 2 at 113 and B with 1 at 50. With tax included they are
    // 226.00 + 50.00 = 276.00. The free amount of 0.5 in the header is stored but not taken off
    // the total.
    void newDelivery_data()
    {
        QTest::addColumn<bool>("taxIncluded");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<double>("total");
        // Only line A is marked for rebate, so this total equals A's amount including tax and
        // leaves out B.
        QTest::addColumn<double>("rebate");
        // q 2, p 113, r 13: tax 26.00 of 226.00 when prices include it, else 29.38 on top.
        QTest::newRow("tax included") << true << "1|A|2|26.00|226.00|1|2|0|Y|N|PO-7||null" << 276.0 << 226.0;
        // B comes to 50 + 6.50 tax = 56.50 here, and 255.38 + 56.50 = 311.88.
        QTest::newRow("tax added") << false << "1|A|2|29.38|255.38|1|2|0|Y|N|PO-7||null" << 311.88 << 255.38;
    }
    void newDelivery()
    {
        QFETCH(bool, taxIncluded);
        Fixture f;
        SalesLine a = Fixture::line(1, "A", 2, 113);
        // Shows up as Y in the rebate column of the line and brings its amount into the master's
        // rebate total.
        a.rebate = true;
        a.customerOrderNo = "PO-7";
        SalesLine b = Fixture::line(2, "B", 1, 50);
        // Shows up as Y in SalesItemInOut, which stays N for line A.
        b.assemble = true;
        b.note = "n";
        const QString no = saveNewSales(f.db, Fixture::header(), {a, b}, {}, Fixture::options(false, false, taxIncluded));
        QVERIFY(no.startsWith("XC"));
        const QStringList lines = f.lines(no);
        QCOMPARE(lines.size(), 2);
        QTEST(lines[0], "line1");
        // Tax and amount are skipped between the two parts because they differ by data row. The
        // tail reads: lasting id 2, settled quantity 1, cost 0, no rebate, assembled, no customer
        // order, no sales order, NULL as order line.
        QVERIFY2(lines[1].startsWith("2|B|1|") && lines[1].endsWith("|2|1|0|N|Y|||null"), qPrintable(lines[1]));
        QSqlQuery m = f.db.exec("SELECT SalesStatus, SalesTotalQuantity, SalesTotalPrice, SalesTotalFLPrice, "
                                "SalesFreePrice, SalesCarType, SalesSHPerson, SalesDHPerson, SalesWorkUser, CreateTime "
                                "FROM SalesMasterTable");
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toString(), QString("未审核"));
        // The quantities of both lines added up, 2 + 1.
        QCOMPARE(m.value(1).toDouble(), 3.0);
        QFETCH(double, total);
        QFETCH(double, rebate);
        QCOMPARE(m.value(2).toDouble(), total);
        QCOMPARE(m.value(3).toDouble(), rebate);
        QCOMPARE(m.value(4).toDouble(), 0.5);
        QCOMPARE(m.value(5).toString() + m.value(6).toString() + m.value(7).toString(), QString("粤A1E2E3"));
        QCOMPARE(m.value(8).toString(), QString("U1"));
        // The creation time carries the document date, June 10, although `today` in the options is
        // June 11.
        QVERIFY2(QDateTime::fromString(m.value(9).toString(), "yyyy-MM-dd HH:mm:ss").date() == kDay,
                 qPrintable(m.value(9).toString()));
        // Text columns for which the lines give no value must be stored as empty text and not as
        // NULL.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesDetailTable WHERE ARNo IS NULL OR SalesSpeakforNo IS NULL "
                             "OR SalesDetailNote IS NULL OR SalesItemInOutNo IS NULL").toInt(), 0);
    }

    // Every header field of the four goods documents lands in its own column
    // of the master row, and a line's note in its detail row.
    void headerColumns_data()
    {
        // One row per document kind. `kind` picks the save function in the test; the column names
        // differ by prefix and in the names of the account and user columns.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("lineNote");
        // Builds the column names in exactly the order of `values` in headerColumns(), since the
        // two lists are compared by index. A column added or moved here needs the same step there.
        const auto columnsOf = [](const QString &stem, const QString &account, const QString &workUser) {
            QStringList c;
            for (const char *name : {"Address", "Contact", "Phone", "Fax", "Dept", "InvoiceType", "InvoiceNo",
                                     "OtherNo", "PaymentType"})
                c << stem + name;
            c << stem + account;
            for (const char *name : {"Summary", "Note", "PaymentPrice", "EndDate"})
                c << stem + name;
            return c << stem + workUser << stem + "WorkDate";
        };
        // A receipt has no reason column, so its list has 16 names against 17 values and the last
        // value, the reason, is not compared.
        QTest::newRow("receipt") << "FrmStockin" << columnsOf("Stockin", "PaymentAccount", "WorkUser")
                                 << "StockinDetailNote";
        // The reason column is appended at the end, where it meets 质量, the last of the values.
        QTest::newRow("return") << "FrmBackOut"
                                << columnsOf("Backout", "PaymentAccount", "WorkUserNo") + QStringList{"BackoutCase"}
                                << "BackoutDetailNote";
        QTest::newRow("delivery") << "FrmSales" << columnsOf("Sales", "PaymentName", "WorkUser")
                                  << "SalesDetailNote";
        QTest::newRow("sales return")
            << "FrmSalesBackout"
            << columnsOf("SalesBackout", "PaymentName", "WorkUser") + QStringList{"SalesBackoutCase"}
            << "SalesBackoutDetailNote";
    }
    void headerColumns()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, columns);
        QFETCH(QString, lineNote);
        Fixture f;
        // The amount of 5 is needed so that header() also names the account 现金; with 0 the account
        // column would be empty and prove nothing.
        SalesHeader h = Fixture::header(5);
        h.address = "地址";
        h.contact = "联系人";
        h.phone = "电话";
        h.fax = "传真";
        h.dept = "D1";
        h.invoiceType = "普通发票";
        h.invoiceNo = "INV-1";
        h.otherNo = "R1";
        h.paymentType = "转帐";
        h.summary = "摘要";
        h.note = "备注";
        h.reason = "质量";
        SalesLine l = Fixture::line(1, "A", 1, 10);
        l.note = "行备注";
        // Matches columnsOf() position by position. The amount 5, the end date (kDay + 30 days),
        // the user and the working date come from header() and options(), the rest from the fields
        // set above.
        const QStringList values{"地址", "联系人", "电话", "传真", "D1", "普通发票", "INV-1", "R1", "转帐", "现金",
                                 "摘要", "备注", "5", "2026-07-10", "U1", "2026-06-11", "质量"};
        QString no;
        if (kind == "FrmStockin")
            no = saveNewStockin(f.db, h, {l}, {}, Fixture::options());
        else if (kind == "FrmBackOut")
            no = saveNewBackout(f.db, h, {l}, Fixture::options());
        else if (kind == "FrmSales")
            no = saveNewSales(f.db, h, {l}, {}, Fixture::options());
        else
            no = saveNewSalesBackout(f.db, h, {l}, Fixture::options());
        // Cuts the 7 characters of "Address" off the first column name, so StockinAddress gives
        // Stockin. This works only while the Address column stays first in the list.
        const QString stem = columns.first().chopped(int(qstrlen("Address")));
        // Builds table and key names from the prefix: Stockin with MasterTable reads
        // StockinMasterTable by StockinNo. The same reader serves the master row and the detail
        // row.
        const auto read = [&](const QString &column, const QString &table) {
            QString v = f.db.scalar(QString("SELECT %1 FROM %2%3 WHERE %2No = :n").arg(column, stem, table),
                                    {{"n", no}})
                            .toString();
            return v.size() > 10 && v[4] == '-' ? v.left(10) : v;  // a date with its time
        };
        for (int i = 0; i < columns.size(); ++i) {
            const QString got = read(columns[i], "MasterTable");
            bool number = false, expectedNumber = false;
            const double n = got.toDouble(&number), expected = values[i].toDouble(&expectedNumber);
            // Equal text passes, and so do two texts that are the same number, so an amount read
            // back as 5.00 still matches "5". Dates and names do not parse as numbers and have to
            // match as text.
            QVERIFY2(got == values[i] || (number && expectedNumber && n == expected),
                     qPrintable(columns[i] + ": " + got));
        }
        QCOMPARE(read(lineNote, "DetailTable"), QString("行备注"));
    }

    // The quantity a statement may still take, by KeepARZhang, receipt at
    // audit and whether the delivery is new or changed.
    void settledQuantity_data()
    {
        // Each row delivers 5 with a statement quantity of 2 on the line. The result is the whole
        // 5 without the option or with money received, otherwise the line's own 2, or 0 when a
        // changed line is on no statement.
        QTest::addColumn<bool>("keepAR");
        QTest::addColumn<double>("received");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("apNo");
        QTest::addColumn<double>("expected");
        QTest::newRow("no KeepARZhang, new") << false << 0.0 << false << "" << 5.0;
        QTest::newRow("no KeepARZhang, change") << false << 0.0 << true << "" << 5.0;
        QTest::newRow("KeepARZhang, received, new") << true << 100.0 << false << "" << 5.0;
        QTest::newRow("KeepARZhang, received, change") << true << 100.0 << true << "" << 5.0;
        QTest::newRow("KeepARZhang, new") << true << 0.0 << false << "" << 2.0;
        // The same input as the row above except that the delivery is changed: without a statement
        // number the 2 from the line is dropped.
        QTest::newRow("KeepARZhang, change, no statement") << true << 0.0 << true << "" << 0.0;
        // With the statement number XD1 on the line the 2 is kept.
        QTest::newRow("KeepARZhang, change, on a statement") << true << 0.0 << true << "XD1" << 2.0;
    }
    void settledQuantity()
    {
        QFETCH(bool, keepAR);
        QFETCH(double, received);
        QFETCH(bool, change);
        QFETCH(QString, apNo);
        Fixture f;
        SalesLine l = Fixture::line(1, "A", 5, 100);
        // Differs from both the quantity 5 and 0, so each of the three outcomes can be told apart.
        l.apQuantity = 2;
        // For a change the first save gets neither the statement number nor the received amount;
        // both arrive with the second save, which is the one under test.
        l.apNo = change ? QString() : apNo;
        QString no = saveNewSales(f.db, Fixture::header(change ? 0 : received), {l}, {}, Fixture::options(keepAR));
        if (change) {
            SalesHeader h = Fixture::header(received);
            h.number = no;
            // Names the stored line, which got id 1 as the first line of the first save, so the
            // change updates that line and does not add a new one.
            l.estItm = 1;
            l.apNo = apNo;
            saveChangedSales(f.db, h, {l}, f.version(no), Fixture::options(keepAR));
        }
        QFETCH(double, expected);
        QCOMPARE(f.db.scalar("SELECT ARQuantity FROM SalesDetailTable").toDouble(), expected);
    }

    // Order links: delivered quantities follow add, change and delete; the
    // open quantity is measured after the stored lines gave theirs back.
    void orderLink()
    {
        Fixture f;
        f.addOrder("SD1");
        // Refuses a quantity above what is open on the order line; the later save with plain
        // options() shows the difference.
        const SalesSaveOptions strict = Fixture::options(false, true);
        // The map hands over the order version as read when the order was picked; the save goes
        // through only while the order still has it.
        const QString no = saveNewSales(f.db, Fixture::header(), {Fixture::line(1, "A", 5, 10, "SD1", 1)},
                                        {{"SD1", f.orderVersion("SD1")}}, strict);
        QCOMPARE(f.delivered("SD1", 1), 5.0);
        QCOMPARE(f.lines(no).value(0).section('|', 11, 12), QString("SD1|1"));

        // 5 → 8 of 10 passes: the 5 this delivery took count as open again.
        SalesHeader h = Fixture::header();
        h.number = no;
        SalesLine l = Fixture::line(1, "A", 8, 10, "SD1", 1);
        // Ties the line to the stored one with id 1.
        l.estItm = 1;
        // Kept before the change, to show afterwards that a delivery also moves the order's row
        // version and so makes an earlier picked version outdated.
        const QString orderBefore = f.orderVersion("SD1");
        saveChangedSales(f.db, h, {l}, f.version(no), strict);
        QCOMPARE(f.delivered("SD1", 1), 8.0);
        QVERIFY(f.orderVersion("SD1") != orderBefore);  // the order moved on

        // 12 is refused on line 1, column 10, and nothing changes.
        l.quantity = 12;
        // Covers the order lines too: the change has to give back the stored 8 before it measures
        // the open quantity, and a refusal must undo that as well.
        const auto before = test::tablesRows(f.db, {"SalesDetailTable", "SalesSpeakforDetailTable", "SalesMasterTable"});
        // Caught by hand and not with QVERIFY_THROWS_EXCEPTION, because the message, the line and
        // the column are checked too.
        try {
            saveChangedSales(f.db, h, {l}, f.version(no), strict);
            QFAIL("12 of 10 was taken");
        } catch (const LineRefused &e) {
            QCOMPARE(QString(e.what()), QString("第【1】项商品出库数量不可大于订购数量！"));
            QCOMPARE(e.itm(), 1);
            QCOMPARE(e.column(), 10);
        }
        QCOMPARE(test::tablesRows(f.db, {"SalesDetailTable", "SalesSpeakforDetailTable", "SalesMasterTable"}), before);
        // Without the option the order line may be exceeded.
        saveChangedSales(f.db, h, {l}, f.version(no), Fixture::options());
        // The same 12 that was just refused: 8 given back and 12 taken, which goes 2 beyond the
        // ordered 10.
        QCOMPARE(f.delivered("SD1", 1), 12.0);

        // Gives back the full 12, including the part above the ordered quantity, so the order line
        // returns to exactly 0.
        deleteSales(f.db, no, f.version(no));
        QCOMPARE(f.delivered("SD1", 1), 0.0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesDetailTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesMasterTable").toInt(), 0);
    }

    // An order changed after the picker read it refuses the new delivery;
    // nothing is written and no number is used.
    void orderChangedAfterPicking()
    {
        Fixture f;
        f.addOrder("SD1");
        // Stands for the version the picker read; it is outdated as soon as the order is touched
        // in the next step.
        const QString seen = f.orderVersion("SD1");
        // Plays the other user: only the row version moves, the quantities stay the same, and that
        // alone must be enough for a refusal.
        test::seeded(f.db, [&] { touchRowVersion(f.db, "SalesSpeakforMasterTable", "SalesSpeakforNo", "SD1"); });
        try {
            saveNewSales(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 10, "SD1", 1)}, {{"SD1", seen}},
                         Fixture::options());
            QFAIL("saved over a changed order");
        } catch (const posting::PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("由于您所选中的订单已被其它用户更改，本单无法进行保存！"));
        }
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesMasterTable").toInt(), 0);
        QCOMPARE(f.delivered("SD1", 1), 0.0);
        // The same delivery with the current version goes through, and its number ends in 0001, so
        // the refused attempt did not use up a number.
        QVERIFY(saveNewSales(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 10, "SD1", 1)},
                             {{"SD1", f.orderVersion("SD1")}}, Fixture::options())
                    .endsWith("0001"));
    }

    // Two workstations deliver the last open 4 B of one order line: the
    // second is refused inside its transaction.
    void twoWorkstationsOnOneOrderLine()
    {
        Fixture f;
        f.addOrder("SD1");
        // A second connection to the same database, so the second save can see the first one only
        // through the stored rows.
        std::unique_ptr<db::Database> other = f.t.connectAgain();
        const SalesSaveOptions strict = Fixture::options(false, true);
        saveNewSales(f.db, Fixture::header(), {Fixture::line(1, "B", 4, 10, "SD1", 2)}, {}, strict);
        // Asks for just 1 where 0 is open, the smallest whole quantity that must be refused.
        QVERIFY_THROWS_EXCEPTION(LineRefused, saveNewSales(*other, Fixture::header(),
                                                           {Fixture::line(1, "B", 1, 10, "SD1", 2)}, {}, strict));
        QCOMPARE(f.delivered("SD1", 2), 4.0);
        // The refused save must leave no master row behind either.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesMasterTable").toInt(), 1);
    }

    // A change keeps the ids of the stored lines and gives new lines the
    // highest id + 1, even when lines above were removed.
    void lineIdsOnChange()
    {
        // Itm is the position and is numbered anew on each save; EstItm is the lasting id. The
        // first save gives the three lines the ids 1, 2 and 3.
        Fixture f;
        const QString no = saveNewSales(f.db, Fixture::header(),
                                        {Fixture::line(1, "A", 1, 10), Fixture::line(2, "B", 1, 10),
                                         Fixture::line(3, "A", 2, 10)},
                                        {}, Fixture::options());
        SalesHeader h = Fixture::header();
        h.number = no;
        SalesLine kept = Fixture::line(1, "A", 2, 10);
        // The stored third line moves up to position 1 and keeps id 3. Ids 1 and 2 are not named
        // by any line, so those lines are removed.
        kept.estItm = 3;
        SalesLine fresh = Fixture::line(2, "B", 1, 10);
        saveChangedSales(f.db, h, {kept, fresh}, f.version(no), Fixture::options());
        QCOMPARE(f.db.scalar("SELECT EstItm FROM SalesDetailTable WHERE Itm = 1").toInt(), 3);
        // 3 + 1 = 4: neither the position 2 nor the freed ids 1 and 2 may be used for the new
        // line.
        QCOMPARE(f.db.scalar("SELECT EstItm FROM SalesDetailTable WHERE Itm = 2").toInt(), 4);
    }

    // Change and delete claim the delivery by its row version; a delivery
    // with a line on a statement cannot be deleted.
    void refusals()
    {
        Fixture f;
        const QString no = saveNewSales(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 10)}, {}, Fixture::options());
        // Read before the touch below, so both calls that get it hold an outdated version.
        const QString seen = f.version(no);
        test::seeded(f.db, [&] { touchRowVersion(f.db, "SalesMasterTable", "SalesNo", no); });
        SalesHeader h = Fixture::header();
        h.number = no;
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict,
                                 saveChangedSales(f.db, h, {Fixture::line(1, "A", 2, 10)}, seen, Fixture::options()));
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteSales(f.db, no, seen));
        // The version is read again for the next delete, so the statement number is the only
        // reason left to refuse it.
        test::seedExec(f.db, "UPDATE SalesDetailTable SET ARNo = 'XD1'");
        try {
            deleteSales(f.db, no, f.version(no));
            QFAIL("deleted a delivery on a statement");
        } catch (const posting::PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前单据已产生过对帐单，无法进行删除作业！"));
        }
        // Status set to audited and statement number cleared again, so the next refusal can come
        // only from the status. It is reported as RowVersionConflict even though the version
        // handed over is current.
        test::seedExec(f.db, "UPDATE SalesMasterTable SET SalesStatus = '已审核'");
        test::seedExec(f.db, "UPDATE SalesDetailTable SET ARNo = ''");
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteSales(f.db, no, f.version(no)));
        // The delivery is still there after three refused deletes.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesMasterTable").toInt(), 1);
    }

    // A sales return: its line names the delivery it came from, which
    // stays untouched; reason, refund and rebate total land on the master.
    void salesReturn()
    {
        Fixture f;
        const QString delivery =
            saveNewSales(f.db, Fixture::header(), {Fixture::line(1, "A", 5, 100)}, {}, Fixture::options());
        // Taken before the return is saved and compared after it, to show that the return changes
        // neither the delivery nor its lines.
        const auto deliveryRows = test::tablesRows(f.db, {"SalesMasterTable", "SalesDetailTable"});
        SalesHeader h = Fixture::header(50);
        h.reason = "破损";
        SalesLine l = Fixture::line(1, "A", 2, 100);
        // On a return this field holds the number of the delivery and is stored in SalesNo; on a
        // delivery the same field holds the order number.
        l.speakforNo = delivery;
        l.rebate = true;
        const QString no = saveNewSalesBackout(f.db, h, {l, Fixture::line(2, "B", 1, 10)}, Fixture::options(true));
        QVERIFY(no.startsWith("ST"));
        // The amounts include 13 % tax: 2 at 100 gives 226 and 1 at 10 gives 11.3. The second line
        // names no delivery, so its SalesNo is empty.
        QSqlQuery q = f.db.exec("SELECT Itm, SalesNo, EstItm, ARQuantity, SalesBackoutFlPrice, SalesBackoutCostPrice, "
                                "SalesBackoutPrice FROM SalesBackoutDetailTable ORDER BY Itm");
        QStringList lines;
        while (q.next())
            lines << QString("%1|%2|%3|%4|%5|%6|%7")
                         .arg(q.value(0).toInt())
                         .arg(q.value(1).toString())
                         .arg(q.value(2).toInt())
                         .arg(q.value(3).toDouble())
                         .arg(q.value(4).toString())
                         .arg(q.value(5).toDouble())
                         .arg(q.value(6).toDouble());
        // Refunded at audit: the whole quantity counts as settled even with KeepARZhang.
        QCOMPARE(lines, QStringList({QString("1|%1|1|2|Y|0|226").arg(delivery), "2||2|1|N|0|11.3"}));
        QSqlQuery m = f.db.exec("SELECT SalesBackoutCase, SalesBackoutPaymentPrice, SalesBackoutTotalFLPrice, "
                                "SalesBackoutStatus FROM SalesBackoutMasterTable");
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toString() + "|" + m.value(1).toString() + "|" + m.value(2).toString() + "|" +
                     m.value(3).toString(),
                 QString("破损|50|226|未审核"));
        QCOMPARE(test::tablesRows(f.db, {"SalesMasterTable", "SalesDetailTable"}), deliveryRows);

        // A change: stored ids kept, two new lines get 3 and 4.
        h.number = no;
        SalesLine kept = Fixture::line(1, "B", 1, 10);
        kept.estItm = 2;
        saveChangedSalesBackout(f.db, h, {kept, Fixture::line(2, "A", 1, 10), Fixture::line(3, "A", 1, 10)},
                                currentRowVersion(f.db, "SalesBackoutMasterTable", "SalesBackoutNo", no),
                                Fixture::options());
        // The sum 9 checks the three ids at once; reusing the freed id 1 for a new line would give
        // a smaller sum.
        QCOMPARE(f.db.scalar("SELECT SUM(EstItm) FROM SalesBackoutDetailTable").toInt(), 2 + 3 + 4);
        deleteSalesBackout(f.db, no, currentRowVersion(f.db, "SalesBackoutMasterTable", "SalesBackoutNo", no));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesBackoutDetailTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SalesBackoutMasterTable").toInt(), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestSalesSave)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_salessave.moc"
