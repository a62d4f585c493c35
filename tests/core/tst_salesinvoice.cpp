// KELVO_DB_TEST
// Invoice numbers and settlement dates of deliveries and returns: the list
// of documents by its conditions (every value bound, the number range
// compared as text), and the batch write into the master rows and the
// settlement date of the documents' receivables, all of it or nothing.

#include "core/salesinvoice.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Common stock for the tests below. Each test builds its own Fixture, so rows written by one case
// don't reach the next, and the expected lists and counts further down depend on exactly these
// rows.
class Fixture {
public:
    test::TestDatabase t;
    // Bound to the database that t owns, so t has to stay declared above it: members are
    // initialised in declaration order.
    db::Database &db = t.db();

    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
                "('KH01', '东方商行', '客户', '正常'), ('KH02', '南方贸易', '客户/厂商', '正常')");
        // The four deliveries differ in what the list filters on. 0001 of the 10th and 0002 of the
        // 15th are audited without invoice, 0002 of the 10th is unaudited, and 0001 of the 15th
        // already has an invoice. Changing a status or invoice here shifts the expected lists of
        // listConditions.
        delivery("XC203001100001", "2030-01-10", "KH01", "已审核", "", 113, 13, 5);
        delivery("XC203001100002", "2030-01-12", "KH01", "未审核", "", 50, 5, 0);
        delivery("XC203001150001", "2030-01-15", "KH02", "已审核", "FP-OLD", 20, 2, 0);
        delivery("XC203001150002", "2030-01-15", "KH02", "已审核", "", 30, 3, 1);
        salesReturn("ST203001120001", "2030-01-12", "KH01", "已审核", "", -40, -4);
        salesReturn("ST203001150001", "2030-01-15", "KH02", "未审核", "", -10, -1);
        // Amounts are the total less the free price: 113 - 5 = 108 and 30 - 1 = 29. The unaudited
        // delivery and the one with FP-OLD get no receivable, which lets the write test cover a
        // document without one.
        receivable("KH01", "XC203001100001", 108);
        receivable("KH02", "XC203001150002", 29);
        receivable("KH01", "ST203001120001", -40);
        receivable("KH02", "XC203001159999", 77);  // another document's
    }

    // The settlement date is left out of the insert, so it starts as NULL and the tests can tell a
    // written date from an untouched one. The other number comes from the last two digits:
    // XC203001100001 gives R-01.
    void delivery(const QString &no, const QString &date, const QString &customer, const QString &status,
                  const QString &invoice, double total, double tax, double free)
    {
        test::seedExec(db, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesStatus, SalesInvoiceNo, "
                "SalesTotalPrice, SalesTotalTaxPrice, SalesFreePrice, SalesOtherNo) "
                "Values (:n, :d, :c, :s, :i, :t, :x, :f, :o)",
                {{"n", no}, {"d", date}, {"c", customer}, {"s", status}, {"i", invoice}, {"t", total}, {"x", tax},
                 {"f", free}, {"o", "R-" + no.right(2)}});
    }
    // Returns are seeded with negative amounts and, unlike deliveries, with no free price, so
    // their list rows are expected to show a zero discount.
    void salesReturn(const QString &no, const QString &date, const QString &customer, const QString &status,
                     const QString &invoice, double total, double tax)
    {
        test::seedExec(db, "Insert Into SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutCustomerNo, "
                "SalesBackoutStatus, SalesBackoutInvoiceNo, SalesBackoutTotalPrice, SalesBackoutTotalTaxPrice, "
                "SalesBackoutOtherNo) Values (:n, :d, :c, :s, :i, :t, :x, '')",
                {{"n", no}, {"d", date}, {"c", customer}, {"s", status}, {"i", invoice}, {"t", total}, {"x", tax}});
    }
    void receivable(const QString &customer, const QString &no, double amount)
    {
        // There is no column list, so the ten values go in by position and must follow the column
        // order of the table. The NULL is the settlement date that the write is expected to fill.
        test::seedExec(db, "Insert Into CustomerAcceptTable Values (:c, '2030-01-15', '销售应收帐款', :n, NULL, :a, 0, :a, 0, :a)",
                {{"c", customer}, {"n", no}, {"a", amount}});
    }
    // Snapshot of the three tables a write may touch. Comparing two of them also reveals changes
    // to rows the test did not name.
    QStringList all()
    {
        return test::tablesRows(db, {"SalesMasterTable", "SalesBackoutMasterTable", "CustomerAcceptTable"});
    }
    // Keeps the order the list returns, so comparing with an expected list checks the sorting as
    // well as the selection.
    QStringList numbers(const InvoiceListConditions &c)
    {
        QStringList out;
        for (const InvoiceListRow &r : listInvoiceDocuments(db, c))
            out << r.number;
        return out;
    }
};

}  // namespace

class TstSalesInvoice : public QObject {
    Q_OBJECT
private slots:
    void kindOfNumber();
    void listConditions_data();
    void listConditions();
    void listRowValues();
    void writeDeliveriesAndReturns();
    void failingRowRollsBackAll_data();
    void failingRowRollsBackAll();
};

void TstSalesInvoice::kindOfNumber()
{
    QCOMPARE(invoiceKindOfNumber("XC203001100001"), InvoiceDocKind::Delivery);
    // A leading blank and lower case still count as a delivery.
    QCOMPARE(invoiceKindOfNumber(" xc1"), InvoiceDocKind::Delivery);
    QCOMPARE(invoiceKindOfNumber("ST203001120001"), InvoiceDocKind::Return);
    // Too short for the delivery prefix, and not starting with ST either: what is not recognised
    // as a delivery counts as a return.
    QCOMPARE(invoiceKindOfNumber("X"), InvoiceDocKind::Return);
}

void TstSalesInvoice::listConditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    // Unless a row says otherwise, audited only and without invoice only apply by default. That is
    // why 0002 of the 10th and 0001 of the 15th are missing here.
    QTest::newRow("audited without invoice, by date") << "date" << QStringList{"XC203001100001", "XC203001150002"};
    QTest::newRow("number range compares text")
        << "number" << QStringList{"XC203001150002"};
    // Spliced into the statement, this text would end the literal and make the condition true. As
    // a bound value it is just a number that no document has.
    QTest::newRow("a quote in a number is a value") << "quote" << QStringList{};
    QTest::newRow("customer") << "customer" << QStringList{"XC203001150002"};
    // The condition is switched on with an empty value. It must select nothing rather than fall
    // away and list all customers.
    QTest::newRow("empty customer matches none") << "no customer" << QStringList{};
    QTest::newRow("unaudited too") << "all statuses"
                                   << QStringList{"XC203001100001", "XC203001100002", "XC203001150002"};
    QTest::newRow("with invoice too") << "all invoices"
                                      << QStringList{"XC203001100001", "XC203001150001", "XC203001150002"};
    QTest::newRow("returns") << "returns" << QStringList{"ST203001120001"};
    QTest::newRow("returns of every status") << "all returns" << QStringList{"ST203001120001", "ST203001150001"};
}

void TstSalesInvoice::listConditions()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    Fixture f;
    InvoiceListConditions c;
    // January 2030 covers all seeded documents, so the cases that keep this date range show the
    // effect of their own switch alone.
    c.byDate = true;
    c.dateFrom = QDate(2030, 1, 1);
    c.dateTo = QDate(2030, 1, 31);
    if (condition == "number" || condition == "quote") {
        c.byDate = false;
        c.byNumber = true;
        // Texts, not numbers: "XC20300111" sorts after the numbers of the
        // 10th and before those of the 15th.
        c.numberFrom = condition == "quote" ? "XC' Or '1'='1" : "XC20300111";
        // The upper bound is text too: XC203001150002 has a 0 where XC203001159 has its 9, so it
        // lies inside although it is longer. Compared as numbers, 203001150002 would be far above
        // 203001159.
        c.numberTo = condition == "quote" ? "XC' Or '1'='1" : "XC203001159";
    } else if (condition == "customer" || condition == "no customer") {
        c.byDate = false;
        c.byCustomer = true;
        c.customerNo = condition == "customer" ? "KH02" : "";
    } else if (condition == "all statuses") {
        c.auditedOnly = false;
    } else if (condition == "all invoices") {
        c.withoutInvoiceOnly = false;
    } else if (condition == "returns" || condition == "all returns") {
        c.kind = InvoiceDocKind::Return;
        c.auditedOnly = condition == "returns";
    }
    QVERIFY(c.hasCondition());
    QCOMPARE(f.numbers(c), expected);
    // Only the status and invoice boxes are no condition.
    InvoiceListConditions none;
    QVERIFY(!none.hasCondition());
}

void TstSalesInvoice::listRowValues()
{
    Fixture f;
    // Set by hand because the fixture leaves the date empty, and the list has to show a stored
    // one.
    test::seedExec(f.db, "Update SalesMasterTable Set SalesEndDate = '2030-02-28' Where SalesNo = 'XC203001100001'");
    InvoiceListConditions c;
    c.byCustomer = true;
    c.customerNo = "KH01";
    const QList<InvoiceListRow> rows = listInvoiceDocuments(f.db, c);
    // KH01 has two deliveries, but the unaudited one is dropped by the default conditions.
    QCOMPARE(rows.size(), 1);
    const InvoiceListRow &d = rows.first();
    QCOMPARE(d.number, QString("XC203001100001"));
    QCOMPARE(d.date, QString("2030-01-10"));
    QCOMPARE(d.customerNo, QString("KH01"));
    QCOMPARE(d.customerName, QString("东方商行"));
    QCOMPARE(d.total, Money::of(113));
    QCOMPARE(d.totalTax, Money::of(13));
    QCOMPARE(d.discount, Money::of(5));
    QCOMPARE(d.endDate, QString("2030-02-28"));
    QCOMPARE(d.otherNo, QString("R-01"));
    // The same customer condition is reused with only the kind switched, so it has to work on the
    // return's own table and columns as well.
    c.kind = InvoiceDocKind::Return;
    const QList<InvoiceListRow> returns = listInvoiceDocuments(f.db, c);
    QCOMPARE(returns.size(), 1);
    QCOMPARE(returns.first().total, Money::of(-40));
    QCOMPARE(returns.first().discount, Money());
    QCOMPARE(returns.first().endDate, QString());
}

// Two deliveries (one with, one without receivable) and a return: the
// master rows and the receivables of exactly these documents change.
void TstSalesInvoice::writeDeliveriesAndReturns()
{
    Fixture f;
    const QStringList before = f.all();
    // Each entry is document number, invoice number and settlement date; the kind is not passed,
    // so the number decides which master table is written. The second entry writes empty values
    // over empty ones, so it leaves no trace in the row changes.
    writeInvoiceChanges(f.db, {{"XC203001100001", "FP-0001", "2030-02-28"},
                               {"XC203001100002", "", ""},
                               {"ST203001120001", "FP-0002", "2030-03-31"}});
    QStringList changes = test::rowChanges(before, f.all());
    // Old and new row of each: the two masters written and the two receivables.
    QCOMPARE(changes.size(), 8);
    QCOMPARE(changes.filter("SalesMasterTable:").size(), 2);
    QCOMPARE(changes.filter("SalesBackoutMasterTable:").size(), 2);
    const QStringList receivables = changes.filter("CustomerAcceptTable:");
    QCOMPARE(receivables.size(), 4);
    // Each of the two documents accounts for an old and a new row. With the total of four above,
    // no other document's receivable can be among the changes.
    QCOMPARE(receivables.filter("XC203001100001").size() + receivables.filter("ST203001120001").size(), 4);
    // Spells a NULL as text, so that it can't pass for an empty date string.
    auto endDate = [&](const QString &no) {
        const QVariant v =
            f.db.scalar("Select CustomerEndDate From CustomerAcceptTable Where CustomerAcceptNo = :n", {{"n", no}});
        return v.isNull() ? QString("NULL") : v.toString();
    };
    QCOMPARE(endDate("XC203001100001"), QString("2030-02-28"));
    QCOMPARE(endDate("ST203001120001"), QString("2030-03-31"));
    QCOMPARE(endDate("XC203001150002"), QString("NULL"));
    QCOMPARE(endDate("XC203001159999"), QString("NULL"));
    // Gives invoice number and date joined by a bar. A missing row gives an empty string, which
    // matches none of the expected values and so fails the comparison.
    auto master = [&](const QString &sql, const QString &no) {
        QSqlQuery q = f.db.exec(sql, {{"n", no}});
        return q.next() ? q.value(0).toString() + "|" + (q.value(1).isNull() ? "NULL" : q.value(1).toString())
                        : QString();
    };
    const QString sales = "Select SalesInvoiceNo, SalesEndDate From SalesMasterTable Where SalesNo = :n";
    const QString returns =
        "Select SalesBackoutInvoiceNo, SalesBackoutEndDate From SalesBackoutMasterTable Where SalesBackoutNo = :n";
    QCOMPARE(master(sales, "XC203001100001"), QString("FP-0001|2030-02-28"));
    // An empty invoice number and date stay empty: no date, not a made-up one.
    QCOMPARE(master(sales, "XC203001100002"), QString("|NULL"));
    // This delivery was not in the batch, so it keeps its old invoice number.
    QCOMPARE(master(sales, "XC203001150001"), QString("FP-OLD|NULL"));
    QCOMPARE(master(returns, "ST203001120001"), QString("FP-0002|2030-03-31"));
    // Nothing to write is no error and changes nothing.
    const QStringList after = f.all();
    writeInvoiceChanges(f.db, {});
    QCOMPARE(f.all(), after);
}

// The n-th update of a table fails: every change before it goes back.
void TstSalesInvoice::failingRowRollsBackAll_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("n");
    // n counts updates within one table. The batch has two deliveries and one return, so n may be
    // at most 2 for deliveries and 1 for returns; a higher number would never trigger and the test
    // would miss its error.
    QTest::newRow("second delivery") << "SalesMasterTable" << 2;
    QTest::newRow("the return") << "SalesBackoutMasterTable" << 1;
    // The first receivable update belongs to the first delivery and the second to the return, as
    // long as the batch is worked through in the order given.
    QTest::newRow("the return's receivable") << "CustomerAcceptTable" << 2;
}

void TstSalesInvoice::failingRowRollsBackAll()
{
    QFETCH(QString, table);
    QFETCH(int, n);
    Fixture f;
    const QStringList before = f.all();
    test::FailingTrigger fail(f.db, table, "UPDATE", n);
    bool failed = false;
    try {
        // All three documents have a receivable, so the failure can strike in either master table
        // or in the receivables after other rows have already been changed.
        writeInvoiceChanges(f.db, {{"XC203001100001", "FP-0001", "2030-02-28"},
                                   {"ST203001120001", "FP-0002", "2030-03-31"},
                                   {"XC203001150002", "FP-0003", "2030-02-28"}});
    } catch (const db::DbError &e) {
        failed = true;
        // The message must be the trigger's own; otherwise some unrelated database error would
        // pass as the expected failure.
        QVERIFY2(e.message().contains(fail.message()), qPrintable(e.message()));
    }
    QVERIFY(failed);
    // The write has to end its transaction itself when it fails, so the connection is free for the
    // next one and the comparison below reads settled rows.
    QVERIFY(!f.db.inTransaction());
    fail.remove();
    QCOMPARE(f.all(), before);
}

KELVO_TEST_GUILESS_MAIN(TstSalesInvoice)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_salesinvoice.moc"
