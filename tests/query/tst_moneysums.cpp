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

// A grid column whose footer shows its sum.
ui::GridColumn footerColumn(const char *field, const char *type, const QString &format = {})
{
    ui::GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.fieldType = QString::fromLatin1(type);
    c.displayFormat = format;
    c.footerSum = true;
    return c;
}

// A sum as the footer must show it, worked apart from the program: the
// whole ten-thousandths rounded half away from zero to `places`, the whole
// part grouped by thousands where `grouping`.
QString laidOut(Money sum, int places, bool grouping)
{
    const bool negative = sum.units() < 0;
    qint64 units = negative ? -sum.units() : sum.units();
    qint64 step = 1;
    for (int i = places; i < Money::kPlaces; ++i)
        step *= 10;
    units = (units / step + (units % step * 2 >= step ? 1 : 0)) * step;
    QString whole = QString::number(units / Money::kUnitsPerOne);
    if (grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    QString fraction = QStringLiteral("%1").arg(units % Money::kUnitsPerOne, Money::kPlaces, 10, QLatin1Char('0'));
    fraction.truncate(places);
    const QString text = places > 0 ? whole + u'.' + fraction : whole;
    return negative && units != 0 ? u'-' + text : text;
}

// The totals as sales documents; the footer the database gives and the one
// the rows held give, at four places and at two grouped, both equal to the
// oracle's layout of the sum.
bool footersAgree(db::Database &db, const QStringList &totals, Money sum)
{
    db.exec(QStringLiteral("DELETE FROM SalesMasterTable"));
    int n = 0;
    for (const QString &v : totals)
        test::seedExec(db, QStringLiteral("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesTotalPrice, "
                                          "SalesTotalQuantity) VALUES (:n, '2026-03-10', :t, 0.1)"),
                       {{"n", QStringLiteral("XC%1").arg(++n)}, {"t", amount(v)}});
    const QString statement =
        QStringLiteral("Select SalesNo, SalesTotalPrice, SalesTotalQuantity From SalesMasterTable Order by SalesNo");
    ui::GridColumn price = footerColumn("SalesTotalPrice", "Price");
    const ui::GridColumn quantity = footerColumn("SalesTotalQuantity", "Quantity");
    QStringList sumFields;
    const QList<ui::GridColumn> columns{price, quantity};
    const QString text = query::QueryWindow::countStatement(
        statement, columns, {"SalesNo", "SalesTotalPrice", "SalesTotalQuantity"}, sumFields);
    if (sumFields != QStringList{"SalesTotalPrice", "SalesTotalQuantity"}) {
        qWarning() << "sum fields" << sumFields;
        return false;
    }
    QSqlQuery q = db.exec(text);
    if (!q.next() || q.value(0).toInt() != totals.size()) {
        qWarning() << "count" << q.value(0);
        return false;
    }
    const QHash<QString, ui::FooterSum> fromDatabase = query::QueryWindow::footerSums(q, sumFields, columns);
    ui::DataGrid grid;
    grid.open(statement, {}, &db);
    bool ok = grid.rowCount() == totals.size();
    for (const QString &pattern : {QStringLiteral("0.0000"), QStringLiteral("#,##0.00")}) {
        price.displayFormat = pattern;
        grid.setColumns({price, quantity});
        const QString want = laidOut(sum, pattern == QLatin1String("0.0000") ? 4 : 2, pattern.contains(u','));
        const QString held = grid.footerText(0);
        grid.setFooterSums(fromDatabase);
        const QString counted = grid.footerText(0);
        grid.setFooterSums({});
        if (held != want || counted != want) {
            qWarning().noquote() << "pattern" << pattern << "rows held" << held << "database" << counted << "want" << want;
            ok = false;
        }
    }
    return ok;
}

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
    // equals the sum of the rows it holds at the end: amounts exactly, at
    // every size (sums beyond what a double holds to the last place too),
    // quantities as they are.
    void footerSumsOfAmounts_data()
    {
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("sum");
        QTest::newRow("seven times 0.10") << times(7, "0.10") << "0.70";
        QTest::newRow("0.30 less 0.10 and 0.20") << QStringList{"0.30", "-0.10", "-0.20"} << "0";
        QTest::newRow("10.30 less 0.10") << QStringList{"10.30", "-0.10"} << "10.20";
        QTest::newRow("large and small") << QStringList{"234881.30", "0.0001", "262207.67", "-0.1"} << "497088.8701";
        QTest::newRow("ten of the largest") << times(10, "99999999999.9999") << "999999999999.999";
        QTest::newRow("beyond a double's places")
            << times(90, "99999999999.99") + QStringList{"0.03"} << "8999999999999.13";
        QTest::newRow("the largest less a cent, below zero") << times(30, "-99999999999.99") + QStringList{"0.01"}
                                                              << "-2999999999999.69";
    }
    void footerSumsOfAmounts()
    {
        QFETCH(QStringList, totals);
        QFETCH(QString, sum);
        test::TestDatabase t;
        QVERIFY(footersAgree(t.db(), totals, *Money::parse(sum)));
    }

    // The same for generated results: amounts of every size up to the bound
    // of an amount, at two and four places, of either sign; the oracle adds
    // the typed decimals as whole ten-thousandths and lays the sum out by
    // itself.
    void footerSumsOfGeneratedAmounts()
    {
        const quint32 seed = qEnvironmentVariableIsSet("KELVO_FOOTER_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KELVO_FOOTER_SEED"))
                                 : 20261218u;
        const int cases = qEnvironmentVariableIsSet("KELVO_FOOTER_CASES") ? qEnvironmentVariableIntValue("KELVO_FOOTER_CASES")
                                                                          : 12;
        test::TestDatabase t;
        QRandomGenerator random(seed);
        for (int c = 0; c < cases; ++c) {
            QStringList totals;
            Money sum;
            // One case in three of large amounts of one sign: their sums go
            // beyond what a double holds to the last place (2^53 units).
            const bool large = c % 3 == 0;
            const int rows = 1 + int(random.bounded(large ? 120 : 40));
            for (int r = 0; r < rows; ++r) {
                const int places = random.bounded(2) ? 4 : 2;
                // Digits of the units, up to 1e15 (the bound).
                const int digits = large ? 15 : 1 + int(random.bounded(15));
                qint64 units = qint64(random.bounded(1.0) * std::pow(10.0, digits));
                units = std::min<qint64>(units, Money::kLimitUnits);
                if (places == 2)
                    units -= units % 100;
                if (large ? c % 2 == 1 : random.bounded(3) == 0)
                    units = -units;
                const Money m = Money::fromUnits(units);
                totals << m.toString(places);
                sum += m;
            }
            if (footersAgree(t.db(), totals, sum))
                continue;
            // The smallest case: rows left out while it still fails.
            for (qsizetype r = totals.size() - 1; r >= 0 && totals.size() > 1; --r) {
                QStringList fewer = totals;
                fewer.removeAt(r);
                const Money less = sum - *Money::parse(totals[r]);
                if (!footersAgree(t.db(), fewer, less)) {
                    totals = fewer;
                    sum = less;
                }
            }
            QFAIL(qPrintable(QStringLiteral("seed %1, case %2, smallest: %3").arg(seed).arg(c).arg(totals.join(u' '))));
        }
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
        const ui::GridColumn q = footerColumn("ItemQuantity", "Quantity", "0.00");
        const ui::GridColumn a = footerColumn("ItemPrice", "TotalPrice", "0.00");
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
        grid.setFooterSums(query::QueryWindow::footerSums(r, sumFields, {q, a}));
        QCOMPARE(grid.footerText(0), quantity);
        QCOMPARE(grid.footerText(1), QStringLiteral("4.50"));
    }
};

KELVO_TEST_MAIN(TestMoneySums)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneysums.moc"
