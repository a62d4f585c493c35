// KELVO_DB_TEST
// Sums of amounts are exact on both engines: the company profit, the sales
// statistics, the open amounts of a partner and a query window's footer
// give the decimal sum of the four-place amounts stored, where adding their
// binary approximations leaves residues (seven times 0.10, 0.30 less 0.10
// and 0.20, 10.30 less 0.10).

#include "core/analyses.h"
#include "base/money.h"
#include "db/database.h"
#include "db/procedures.h"
#include "platform/datagrid.h"
#include "querybase/querywindow.h"
#include "testdb.h"
#include "fixtures.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

double amount(const QString &text)
{
    const std::optional<Money> m = Money::parse(text);
    if (!m)
        qFatal("not an amount: %s", qPrintable(text));
    return m->toDouble();
}

// Equal as doubles, not merely close: the stored sum is the exact decimal.
bool same(double got, const QString &expected, QString &why)
{
    const double want = amount(expected);
    if (got == want)
        return true;
    why = QStringLiteral("got %1, want %2").arg(QString::number(got, 'g', 17), expected);
    return false;
}

// Money the same way: exactly the decimal.
bool same(Money got, const QString &expected, QString &why) { return same(got.toDouble(), expected, why); }

#define KELVO_EXACT(got, expected)                                                      \
    do {                                                                                \
        QString why_;                                                                   \
        QVERIFY2(same((got), (expected), why_), qPrintable(QStringLiteral(#got ": ") + why_)); \
    } while (false)

// "total/free/cost" of a delivery, "total/cost" of a return.
QStringList parts(const QString &spec, int count)
{
    QStringList p = spec.split(QLatin1Char('/'));
    while (p.size() < count)
        p << QStringLiteral("0");
    return p;
}

void addDocuments(db::Database &db, const QStringList &deliveries, const QStringList &returns,
                  const QStringList &incomes, const QStringList &expenses)
{
    const QString audited = QStringLiteral("已审核");
    int n = 0;
    for (const QString &d : deliveries) {
        const QStringList p = parts(d, 3);
        const QString no = QStringLiteral("XC%1").arg(++n, 3, 10, QLatin1Char('0'));
        test::seedExec(db, QStringLiteral("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, "
                               "SalesPerson, SalesTotalPrice, SalesFreePrice) VALUES (:n, '2026-03-10', :s, 'C1', "
                               "'E1', :t, :f)"),
                {{"n", no}, {"s", audited}, {"t", amount(p[0])}, {"f", amount(p[1])}});
        test::seedExec(db, QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, "
                               "MoveType, MoveCase, ItemMoveOutPrice) VALUES ('2026-03-10', :n, 1, 'W1', 'A', '出库', "
                               "'销售出库', :c)"),
                {{"n", no}, {"c", amount(p[2])}});
    }
    for (const QString &r : returns) {
        const QStringList p = parts(r, 2);
        const QString no = QStringLiteral("XT%1").arg(++n, 3, 10, QLatin1Char('0'));
        test::seedExec(db, QStringLiteral("INSERT INTO SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, "
                               "SalesBackoutStatus, SalesBackoutCustomerNo, SalesBackoutPerson, "
                               "SalesBackoutTotalPrice) VALUES (:n, '2026-03-12', :s, 'C1', 'E1', :t)"),
                {{"n", no}, {"s", audited}, {"t", amount(p[0])}});
        // A return's ledger rows leave with a negative amount.
        test::seedExec(db, QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, "
                               "MoveType, MoveCase, ItemMoveOutPrice) VALUES ('2026-03-12', :n, 1, 'W1', 'A', '出库', "
                               "'销售退货', :c)"),
                {{"n", no}, {"c", -amount(p[1])}});
    }
    for (const QString &i : incomes)
        test::seedExec(db, QStringLiteral("INSERT INTO OtherAcceptTable (OtherAcceptNo, OtherAcceptDate, OtherAcceptTotalPrice) "
                               "VALUES (:n, '2026-03-15', :t)"),
                {{"n", QStringLiteral("QS%1").arg(++n)}, {"t", amount(i)}});
    for (const QString &e : expenses)
        test::seedExec(db, QStringLiteral("INSERT INTO OtherPaymentTable (OtherPaymentNo, OtherPaymentDate, "
                               "OtherPaymentTotalPrice) VALUES (:n, '2026-03-16', :t)"),
                {{"n", QStringLiteral("QF%1").arg(++n)}, {"t", amount(e)}});
}

QStringList times(int n, const QString &value) { return QStringList(n, value); }

}  // namespace

class TestMoneySums : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Deliveries, returns, other income and expenses of one month; the
    // expected sales S (deliveries less returns), discounts F, cost C,
    // income I, expense E and profit S - F - C - E + I.
    void profitAndStatistics_data()
    {
        QTest::addColumn<QStringList>("deliveries");
        QTest::addColumn<QStringList>("returns");
        QTest::addColumn<QStringList>("incomes");
        QTest::addColumn<QStringList>("expenses");
        QTest::addColumn<QStringList>("expected");  // S F C I E profit
        QTest::newRow("seven times 0.10") << times(7, "0.10/0/0.10") << QStringList{} << times(7, "0.10")
                                          << QStringList{"0.70"}
                                          << QStringList{"0.70", "0", "0.70", "0.70", "0.70", "0"};
        QTest::newRow("0.30 less returns of 0.10 and 0.20")
            << QStringList{"0.30/0/0.30"} << QStringList{"0.10/0.10", "0.20/0.20"} << QStringList{} << QStringList{}
            << QStringList{"0", "0", "0", "0", "0", "0"};
        QTest::newRow("10.30 less 0.10 off") << QStringList{"10.30/0.10/10.20"} << QStringList{} << QStringList{}
                                             << QStringList{} << QStringList{"10.30", "0.10", "10.20", "0", "0", "0"};
        QTest::newRow("tenths and cents of large amounts")
            << QStringList{"234881.30/0.10/100000.10", "262207.67/0.20/0.20", "0.10/0/0"}
            << QStringList{"0.07/0.0001"} << QStringList{"0.10", "0.20"} << QStringList{"0.30"}
            << QStringList{"497089.00", "0.30", "100000.2999", "0.30", "0.30", "397088.4001"};
    }
    void profitAndStatistics()
    {
        QFETCH(QStringList, deliveries);
        QFETCH(QStringList, returns);
        QFETCH(QStringList, incomes);
        QFETCH(QStringList, expenses);
        QFETCH(QStringList, expected);
        test::TestDatabase t;
        db::Database &db = t.db();
        addDocuments(db, deliveries, returns, incomes, expenses);

        const proc::CompanyProfit p = proc::companyProfit(db, "2026-03-01", "2026-03-31", 1);
        KELVO_EXACT(p.sales, expected[0]);
        KELVO_EXACT(p.free, expected[1]);
        KELVO_EXACT(p.cost, expected[2]);
        KELVO_EXACT(p.income, expected[3]);
        KELVO_EXACT(p.expense, expected[4]);
        KELVO_EXACT(p.profit(), expected[5]);
        {
            // The statement the company profit window shows.
            const db::Sql s = proc::GetCompanyLR("2026-03-01", "2026-03-31", 1);
            QSqlQuery q = db.exec(s.text, s.params);
            QVERIFY(q.next());
            KELVO_EXACT(q.value("TotRatePrice").toDouble(), expected[5]);
            KELVO_EXACT(q.value("TotSalesPrice").toDouble(), expected[0]);
            KELVO_EXACT(q.value("TotCostPrice").toDouble(), expected[2]);
        }
        {
            // The sales statistics of the customer: the same sums per row.
            const db::Sql s = proc::GetSalesTotalByCustomer({}, "2026-03-01", "2026-03-31");
            QSqlQuery q = db.exec(s.text, s.params);
            QVERIFY(q.next());
            const double delivered = q.value("SalesPrice1").toDouble();
            const double returned = q.value("BackoutPrice1").toDouble();
            KELVO_EXACT(q.value("SFreePrice").toDouble(), expected[1]);
            KELVO_EXACT(q.value("SCostPrice").toDouble(), expected[2]);
            KELVO_EXACT(q.value("SNetPrice").toDouble(), Money::fromDouble(amount(expected[0]) - amount(expected[1]))->toString(4));
            KELVO_EXACT(q.value("SRatePrice").toDouble(),
                        Money::fromDouble(amount(expected[0]) - amount(expected[1]) - amount(expected[2]))->toString(4));
            KELVO_EXACT(roundMoney(delivered - returned), expected[0]);
            QVERIFY(!q.next());
        }
    }

    // A partner's open amounts: amounts less what was settled, exactly 0
    // when paid to the cent.
    void openAmountsOfAPartner_data()
    {
        QTest::addColumn<QStringList>("receivables");  // amount/settled
        QTest::addColumn<QString>("open");
        QTest::newRow("paid in pieces") << QStringList{"0.30/0.20", "0/0.10"} << "0";
        QTest::newRow("seven tenths") << times(7, "0.10/0") + QStringList{"0/0.70"} << "0";
        QTest::newRow("10.30 less 0.10") << QStringList{"10.30/0.10", "0/10.20"} << "0";
        QTest::newRow("a cent open") << QStringList{"0.30/0.10", "0.10/0.29"} << "0.01";
    }
    void openAmountsOfAPartner()
    {
        QFETCH(QStringList, receivables);
        QFETCH(QString, open);
        test::TestDatabase t;
        db::Database &db = t.db();
        int n = 0;
        for (const QString &r : receivables) {
            const QStringList p = parts(r, 2);
            test::seedExec(db, QStringLiteral("INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerAcceptPrice, "
                                   "CustomerAcceptOkPrice) VALUES ('C1', :n, :a, :o)"),
                    {{"n", QStringLiteral("YS%1").arg(++n)}, {"a", amount(p[0])}, {"o", amount(p[1])}});
        }
        const QList<db::proc::PaymentAcceptRow> rows = db::proc::GetPaymeytAcceptPrice(db, "C1");
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[3].PaymentAcceptType, QStringLiteral("应收款"));
        KELVO_EXACT(rows[3].PaymentAcceptPrice, open);
        QVERIFY(!std::signbit(rows[3].PaymentAcceptPrice) || rows[3].PaymentAcceptPrice != 0);
    }

    // The footer a query window asks the database for while rows still come
    // equals the sum of the rows it holds at the end: amounts exactly,
    // quantities as they are.
    void footerSumsOfAmounts_data()
    {
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("sum");
        QTest::newRow("seven times 0.10") << times(7, "0.10") << "0.70";
        QTest::newRow("0.30 less 0.10 and 0.20") << QStringList{"0.30", "-0.10", "-0.20"} << "0";
        QTest::newRow("10.30 less 0.10") << QStringList{"10.30", "-0.10"} << "10.20";
        QTest::newRow("large and small") << QStringList{"234881.30", "0.0001", "262207.67", "-0.1"} << "497088.8701";
    }
    void footerSumsOfAmounts()
    {
        QFETCH(QStringList, totals);
        QFETCH(QString, sum);
        test::TestDatabase t;
        db::Database &db = t.db();
        int n = 0;
        for (const QString &v : totals)
            test::seedExec(db, QStringLiteral("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesTotalPrice, "
                                   "SalesTotalQuantity) VALUES (:n, '2026-03-10', :t, 0.1)"),
                    {{"n", QStringLiteral("XC%1").arg(++n)}, {"t", amount(v)}});
        const QString statement =
            QStringLiteral("Select SalesNo, SalesTotalPrice, SalesTotalQuantity From SalesMasterTable Order by SalesNo");
        ui::GridColumn price;
        price.fieldName = "SalesTotalPrice";
        price.fieldType = "Price";
        price.footerSum = true;
        ui::GridColumn quantity;
        quantity.fieldName = "SalesTotalQuantity";
        quantity.fieldType = "Quantity";
        quantity.footerSum = true;
        QStringList sumFields;
        const QString text = query::QueryWindow::countStatement(
            statement, {price, quantity}, {"SalesNo", "SalesTotalPrice", "SalesTotalQuantity"}, sumFields);
        QCOMPARE(sumFields, (QStringList{"SalesTotalPrice", "SalesTotalQuantity"}));
        QSqlQuery q = db.exec(text);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), totals.size());
        KELVO_EXACT(q.value(1).toDouble(), sum);
        // The grid's own sum of the rows it holds, shown the same way.
        ui::DataGrid grid;
        grid.open(statement, {}, &db);
        grid.setColumns({price, quantity});
        QCOMPARE(grid.rowCount(), totals.size());
        KELVO_EXACT(grid.sum("SalesTotalPrice"), sum);
        const double fromDatabase = q.value(1).toDouble();
        grid.setFooterSums({{"SalesTotalPrice", fromDatabase}});
        const QString shownWhileComing = grid.footerText(0);
        grid.setFooterSums({});
        QCOMPARE(grid.footerText(0), shownWhileComing);
    }

    // A quantity footer adds up only quantities of one unit, whether the
    // grid sums the rows it holds or the database counts the whole result;
    // an amount is summed whatever the units.
    void quantityFooterOnlyInOneUnit_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("one unit") << QStringList{"个", "个", "个"} << "6.00";
        QTest::newRow("one unit and an empty one") << QStringList{"个", "", "个"} << "6.00";
        QTest::newRow("箱 and 个") << QStringList{"箱", "个", "个"} << "";
        QTest::newRow("three units") << QStringList{"箱", "瓶", "个"} << "";
    }
    void quantityFooterOnlyInOneUnit()
    {
        QFETCH(QStringList, units);
        QFETCH(QString, quantity);
        test::TestDatabase t;
        db::Database &db = t.db();
        for (int i = 0; i < units.size(); ++i)
            test::seedExec(db, QStringLiteral("INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, "
                                   "ItemPrice) VALUES ('CR1', :i, 'A1', :u, :q, 1.5)"),
                    {{"i", i + 1}, {"u", units[i]}, {"q", i + 1}});
        const QString statement =
            QStringLiteral("Select Itm, ItemUnit, ItemQuantity, ItemPrice From StockinDetailTable Order by Itm");
        ui::GridColumn q;
        q.fieldName = "ItemQuantity";
        q.fieldType = "Quantity";
        q.displayFormat = "0.00";
        q.footerSum = true;
        ui::GridColumn a;
        a.fieldName = "ItemPrice";
        a.fieldType = "TotalPrice";
        a.displayFormat = "0.00";
        a.footerSum = true;
        ui::DataGrid grid;
        grid.open(statement, {}, &db);
        grid.setColumns({q, a});
        QCOMPARE(grid.footerText(0), quantity);
        QCOMPARE(grid.footerText(1), QStringLiteral("4.50"));

        QStringList sumFields;
        const QString text = query::QueryWindow::countStatement(
            statement, {q, a}, {"Itm", "ItemUnit", "ItemQuantity", "ItemPrice"}, sumFields);
        QCOMPARE(sumFields.last(), ui::DataGrid::unitCountKey());
        QSqlQuery r = db.exec(text);
        QVERIFY(r.next());
        QHash<QString, double> sums;
        for (int i = 0; i < sumFields.size(); ++i)
            sums.insert(sumFields[i], r.value(i + 1).toDouble());
        grid.setFooterSums(sums);
        QCOMPARE(grid.footerText(0), quantity);
        QCOMPARE(grid.footerText(1), QStringLiteral("4.50"));
    }
};

KELVO_TEST_MAIN(TestMoneySums)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneysums.moc"
