// KELVO_DB_TEST
// The month-end closing's choices, periods and refusals, and the recosted
// sales and the profit row it leaves.
#include "stockledgercases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockledgertest;

class TestStockLedgerClosing : public QObject {
    Q_OBJECT

private slots:
    // The cases call the stock ledger and its cost procedures in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }


    // The closing's two choices, without tax (未税计算) and the tail
    // adjustment (结帐时自动调整尾差), each off and on, at two and four
    // unit-price places, over a month with taxed receipts, a month sold out
    // with a rounding rest, and one that leaves 0.004 pieces: the month row,
    // its A, the cost row, the ledger rows and the sales costs agree (the
    // ledger's in values are the month row's: without their tax when so
    // closed), a full recompute keeps the closed month as closed, and so
    // does a back-dated receipt and delivery in the closed month (June
    // opened again, posted, locked) and the recompute after it: closing
    // June again finds nothing to reprice.
    void closingChoices_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("places");
        QTest::addColumn<bool>("untaxed");
        QTest::addColumn<bool>("tail");
        QTest::addColumn<QString>("price");  // June's A
        QTest::addColumn<QString>("monthRow");
        // May: 10 for 113.00 (13.00 tax). June: 7 for 80.51 (9.26 tax), 12
        // sold, 3 for 35.03 (4.03 tax), 4 sold.
        const QString taxed = "taxed receipts";
        for (bool tail : {true, false}) {
            const QString t = tail ? ", tail adjusted" : "";
            QTest::addRow("taxed receipts, with tax%s", qPrintable(t))
                << taxed << 2 << false << tail << "11.4300"
                << "10.0000|113.0000|10.0000|115.5400|16.0000|182.8320|4.0000|45.7080";
            QTest::addRow("taxed receipts, without tax%s", qPrintable(t))
                << taxed << 2 << true << tail << "10.1100"
                << "10.0000|100.0000|10.0000|102.2500|16.0000|161.8000|4.0000|40.4500";
            QTest::addRow("taxed receipts, with tax, four places%s", qPrintable(t))
                << taxed << 4 << false << tail << "11.4270"
                << "10.0000|113.0000|10.0000|115.5400|16.0000|182.8320|4.0000|45.7080";
            QTest::addRow("taxed receipts, without tax, four places%s", qPrintable(t))
                << taxed << 4 << true << tail << "10.1125"
                << "10.0000|100.0000|10.0000|102.2500|16.0000|161.8000|4.0000|40.4500";
        }
        // June: 3 for 1.00 (0.12 tax), 3 for 1.01 (0.12 tax), 6 sold: the
        // sale takes what pricing at A leaves.
        const QString soldOut = "sold out";
        for (bool tail : {true, false}) {
            const QString t = tail ? ", tail adjusted" : "";
            QTest::addRow("sold out, with tax%s", qPrintable(t))
                << soldOut << 2 << false << tail << "0.3400"
                << "0.0000|0.0000|6.0000|2.0100|6.0000|2.0100|0.0000|0.0000";
            QTest::addRow("sold out, without tax%s", qPrintable(t))
                << soldOut << 2 << true << tail << "0.3000"
                << "0.0000|0.0000|6.0000|1.7700|6.0000|1.7700|0.0000|0.0000";
            QTest::addRow("sold out, four places%s", qPrintable(t))
                << soldOut << 4 << true << tail << "0.2950"
                << "0.0000|0.0000|6.0000|1.7700|6.0000|1.7700|0.0000|0.0000";
        }
        // June: 2.004 for 22.64 (2.60 tax), 2 sold: 0.004 left, shown as 0
        // at two quantity places. With the tail adjustment it is worth
        // nothing and the sale takes its value.
        const QString dust = "dust left";
        QTest::addRow("dust, with tax, tail adjusted")
            << dust << 2 << false << true << "11.3000"
            << "0.0000|0.0000|2.0040|22.6400|2.0000|22.6400|0.0040|0.0000";
        QTest::addRow("dust, with tax") << dust << 2 << false << false << "11.3000"
                                        << "0.0000|0.0000|2.0040|22.6400|2.0000|22.5948|0.0040|0.0452";
        QTest::addRow("dust, without tax, tail adjusted")
            << dust << 2 << true << true << "10.0000"
            << "0.0000|0.0000|2.0040|20.0400|2.0000|20.0400|0.0040|0.0000";
        QTest::addRow("dust, without tax") << dust << 2 << true << false << "10.0000"
                                           << "0.0000|0.0000|2.0040|20.0400|2.0000|20.0000|0.0040|0.0400";
        QTest::addRow("dust, without tax, four places, tail adjusted")
            << dust << 4 << true << true << "10.0000"
            << "0.0000|0.0000|2.0040|20.0400|2.0000|20.0400|0.0040|0.0000";
    }
    void closingChoices()
    {
        QFETCH(QString, history);
        QFETCH(int, places);
        QFETCH(bool, untaxed);
        QFETCH(bool, tail);
        QFETCH(QString, price);
        QFETCH(QString, monthRow);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 6, day), QTime(hour, 0)); };
        // B moves too, so that A is not the only pair.
        f.receive("CRB", at(1, 8), 5, Money::of(10), Money::of(1), "B");
        if (history == "taxed receipts") {
            f.receive("CR0", QDateTime(QDate(2026, 5, 20), QTime(9, 0)), 10, Money::of(113), Money::of(13));
            f.close(2026, 5, 2, tail, untaxed);
            test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
            f.receive("CR1", at(3, 9), 7, Money::of(80.51), Money::of(9.26));
            f.sale("XC1", at(5, 9).date(), 12, 240, 0, false, 2);
            f.receive("CR2", at(8, 9), 3, Money::of(35.03), Money::of(4.03));
            f.sale("XC2", at(10, 9).date(), 4, 80, 0, false, 2);
        } else if (history == "sold out") {
            f.receive("CR1", at(3, 9), 3, Money::of(1.00), Money::of(0.12));
            f.receive("CR2", at(4, 9), 3, Money::of(1.01), Money::of(0.12));
            f.sale("XC1", at(5, 9).date(), 6, 12, 0, false, 2);
        } else {
            f.receive("CR1", at(3, 9), 2.004, Money::of(22.64), Money::of(2.60));
            f.sale("XC1", at(5, 9).date(), 2, 40, 0, false, 2);
        }
        f.close(2026, 6, 2, tail, untaxed);
        const QStringList closed = test::tablesRows(f.db, {"ItemMoveTable"});
        QCOMPARE(test::queryRows(f.db, "SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                       "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '06' AND ItemNo = 'A'",
                                 {}, 4),
                 QStringList{monthRow});
        QCOMPARE(test::queryRows(f.db, "SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06' AND ItemNo = 'A'",
                                 {}, 4),
                 QStringList{price});
        QCOMPARE(closedMonthFaults(f.db, "2026", "06", untaxed, tail, places), QStringList());
        // A full recompute keeps what the closing decided.
        QCOMPARE(recomputedFromTheStart(f.db), closed);

        // A receipt and a delivery dated back into the closed June.
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
        f.receive("CR9", at(4, 12), 5, Money::of(56.50), Money::of(6.50));
        f.sale("XC9", at(6, 12).date(), 1, 20, 0, false, 2);
        f.lock(2026, 6);
        const proc::LedgerCostRefresh refreshed = proc::refreshLedgerCosts(f.db);
        Q_UNUSED(refreshed);
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        QCOMPARE(recomputedFromTheStart(f.db), posted);
        // June closed again with the same choices finds the ledger priced
        // by them, and everything agrees again.
        f.close(2026, 6, 2, tail, untaxed);
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        QCOMPARE(closedMonthFaults(f.db, "2026", "06", untaxed, tail, places), QStringList());
        QCOMPARE(recomputedFromTheStart(f.db), posted);
    }

    // Closing a month again with the other choice reprices it and its
    // later months by that choice, and a recompute keeps it: June without
    // tax, then with it, then without again.
    void closingChoiceChanged()
    {
        Fixture f;
        const auto at = [](int month, int day) { return QDateTime(QDate(2026, month, day), QTime(9, 0)); };
        f.receive("CR1", at(6, 3), 10, Money::of(113), Money::of(13));
        f.sale("XC1", at(6, 5).date(), 4, 80, 0, false, 2);
        f.receive("CR2", at(7, 3), 10, Money::of(120), Money::of(0));
        f.sale("XC2", at(7, 5).date(), 4, 80, 0, false, 2);
        for (bool untaxed : {true, false, true}) {
            f.close(2026, 6, 2, true, untaxed);
            QCOMPARE(closedMonthFaults(f.db, "2026", "06", untaxed, true, 2), QStringList());
            QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT ItemMoveStocksUnitPrice FROM ItemMoveTable WHERE ItemNo = "
                                           "'A' AND ItemMoveDate < '2026-07-01'"),
                     QStringList{untaxed ? "10.00" : "11.30"});
            // July (not closed) starts from June's end: 6 worth 60.00 or 67.80.
            QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT ItemMoveStocksUnitPrice FROM ItemMoveTable WHERE ItemNo = "
                                           "'A' AND ItemMoveDate >= '2026-07-01'"),
                     QStringList{untaxed ? "11.25" : "11.74"});
            QCOMPARE(recomputedFromTheStart(f.db), test::tablesRows(f.db, {"ItemMoveTable"}));
        }
        f.close(2026, 6, 1);  // closed by the moving average: no choice kept
        QCOMPARE(test::queryRows(f.db, "SELECT COUNT(*) FROM MonthCostTable"), QStringList{"0"});
    }

    // Periods: a leap February ends on the 29th; January starts from
    // December; a pair whose previous month was not closed starts from its
    // ledger balance; a month without quantities leaves no row.
    void periods()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2012, 2, 29), Fixture::line("A", 3, 10), 1);
        f.close(2012, 2, 1);
        QCOMPARE(f.month("2012", "02"), QStringList({"W1|A|0.00|0.00|3.00|30.00|0.00|0.00|3.00|30.00"}));

        f.post(describedKind("FrmInStocks"), QDate(2025, 12, 10), Fixture::line("B", 4, 5), 1, "W2");
        f.close(2025, 12, 1);
        f.close(2026, 1, 1);
        QCOMPARE(f.month("2026", "01"), QStringList({"W1|A|3.00|30.00|0.00|0.00|0.00|0.00|3.00|30.00",
                                                     "W2|B|4.00|20.00|0.00|0.00|0.00|0.00|4.00|20.00"}));
        // March without a closed February: W2 B starts from the ledger's
        // balance; W1 A starts from its 2012 balance too.
        f.close(2026, 3, 2);
        QCOMPARE(f.month("2026", "03"), QStringList({"W1|A|3.00|30.00|0.00|0.00|0.00|0.00|3.00|30.00",
                                                     "W2|B|4.00|20.00|0.00|0.00|0.00|0.00|4.00|20.00"}));
        test::seedExec(f.db, "UPDATE StocksTable SET StocksQuantity = 0");
        test::seedExec(f.db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W2', 'A', 0)");
        f.close(2026, 4, 1);
        QCOMPARE(f.month("2026", "04").size(), 2);  // W2 A moved nothing: no row
    }

    // The refusals: an open month, a year without its lock row, no stock
    // rows at all; nothing is written.
    void refusals()
    {
        Fixture f;
        MonthCloseOptions o;
        auto refused = [&](int year, int month) {
            try {
                closeMonth(f.db, year, month, o);
            } catch (const PostingRefused &e) {
                return QString(e.what());
            }
            return QString();
        };
        QCOMPARE(refused(2026, 3), QString("2026年3月的帐务没有被锁定,您无法进行结帐作业!"));
        QCOMPARE(refused(2030, 1), QString("2030年1月的帐务没有被锁定,您无法进行结帐作业!"));
        f.lock(2026, 3);
        for (int costType : {1, 2}) {
            o.costType = costType;
            QCOMPARE(refused(2026, 3), QString("当前条件下没有可供结帐的资料!"));
        }
        QCOMPARE(test::tablesRows(f.db, {"MonthInOutStocksTable", "MonthAreaTable", "MonthRateTable",
                                         "CurrentAccountDateTable"}),
                 QStringList());
    }

    // The monthly average costs every delivery and customer's return line
    // of the month by the average of its item: B (2 delivered between two
    // deliveries of A, 1 returned) by what it had and received: stock at the
    // start of March (February closed or not), receipts in March, both,
    // neither, or nothing left but an earlier cost. A month without receipts
    // costs at the opening average, not at 0; A costs 10 throughout.
    void monthlySalesCost_data()
    {
        QTest::addColumn<double>("openQty");
        QTest::addColumn<double>("openUnit");
        QTest::addColumn<double>("soldBefore");  // delivered in February
        QTest::addColumn<double>("inQty");
        QTest::addColumn<double>("inUnit");
        QTest::addColumn<bool>("closeFebruary");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("costs");
        QTest::addColumn<QString>("profitCost");
        QTest::newRow("opening, no receipts, February closed") << 10.0 << 4.0 << 0.0 << 0.0 << 0.0 << true << "4.00"
                                                               << "8.00|4.00" << "24.00";
        QTest::newRow("opening, no receipts, February open") << 10.0 << 4.0 << 0.0 << 0.0 << 0.0 << false << "4.00"
                                                             << "8.00|4.00" << "24.00";
        QTest::newRow("opening and receipts") << 10.0 << 4.0 << 0.0 << 10.0 << 6.0 << true << "5.00" << "10.00|5.00"
                                              << "25.00";
        QTest::newRow("receipts only") << 0.0 << 0.0 << 0.0 << 10.0 << 7.0 << true << "7.00" << "14.00|7.00" << "27.00";
        QTest::newRow("neither") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << true << "0.00" << "0.00|0.00" << "20.00";
        QTest::newRow("sold out in February") << 5.0 << 4.0 << 5.0 << 0.0 << 0.0 << true << "4.00" << "8.00|4.00"
                                              << "24.00";
    }
    void monthlySalesCost()
    {
        QFETCH(double, openQty);
        QFETCH(double, openUnit);
        QFETCH(double, soldBefore);
        QFETCH(double, inQty);
        QFETCH(double, inUnit);
        QFETCH(bool, closeFebruary);
        QFETCH(QString, average);
        QFETCH(QString, costs);
        QFETCH(QString, profitCost);
        Fixture f;
        // A moves in every month, so that B is not the only stock row.
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 3), Fixture::line("A", 3, 9), 2);
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 3), Fixture::line("A", 1, 13), 2);
        if (openQty > 0)
            f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("B", openQty, openUnit), 2);
        if (soldBefore > 0)
            f.sale("XC0", QDate(2026, 2, 12), soldBefore, 50, 0, false, 2, "B");
        if (closeFebruary) {
            f.close(2026, 2, 2);
            test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        }
        if (inQty > 0)
            f.post(describedKind("FrmInStocks"), QDate(2026, 3, 4), Fixture::line("B", inQty, inUnit), 2);
        f.sale("XC1", QDate(2026, 3, 5), 1, 20, 0, false, 2, "A");
        f.sale("XC2", QDate(2026, 3, 5), 2, 30, 0, false, 2, "B");
        f.sale("XC3", QDate(2026, 3, 6), 1, 20, 0, false, 2, "A");
        f.sale("ST1", QDate(2026, 3, 20), 1, 15, 0, true, 2, "B");
        f.close(2026, 3, 2);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemNo, MonthUnitPrice FROM MonthAreaTable WHERE Month = '03' "
                                       "ORDER BY ItemNo"),
                 QStringList({"A|10.00", "B|" + average}));
        // A's lines cost its average 10 (start 3 at 9, 1 in at 13).
        QCOMPARE(test::queryRows(f.db, "SELECT SalesNo, SalesCostPrice FROM SalesDetailTable WHERE SalesNo <> 'XC0' "
                                       "ORDER BY SalesNo"),
                 QStringList({"XC1|10.00", "XC2|" + costs.section('|', 0, 0), "XC3|10.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT SalesBackoutCostPrice FROM SalesBackoutDetailTable"),
                 QStringList({costs.section('|', 1, 1)}));
        // The profit row counts the deliveries less the return.
        QCOMPARE(test::queryRows(f.db, "SELECT TotCostPrice FROM MonthRateTable WHERE TotMonth = '03'"),
                 QStringList({profitCost}));
    }

    // The month's sales are costed by the method and the profit row is
    // S − F − C − E + I: deliveries 500 (discount 20) and a return of 100,
    // an income of 30, an expense of 12. 10 on hand at 10; March: 5
    // delivered on the 5th, 10 received at 13 on the 10th, 1 returned on the
    // 20th. Moving: delivery 5 × 10, return 1 × 12; monthly: A 11.5.
    void salesAndProfit_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("costs");
        QTest::addColumn<QString>("profit");
        QTest::newRow("moving") << 1 << "50.00|12.00" << "400.00|20.00|38.00|30.00|12.00|360.00";
        QTest::newRow("monthly") << 2 << "57.50|11.50" << "400.00|20.00|46.00|30.00|12.00|352.00";
        QTest::newRow("fixed") << 3 << "0.00|0.00" << "400.00|20.00|0.00|30.00|12.00|398.00";
    }
    void salesAndProfit()
    {
        QFETCH(int, costType);
        QFETCH(QString, costs);
        QFETCH(QString, profit);
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), costType);
        f.sale("XC1", QDate(2026, 3, 5), 5, 500, 20, false, costType);
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 10), Fixture::line("A", 10, 13), costType);
        f.sale("ST1", QDate(2026, 3, 20), 1, 100, 0, true, costType);
        test::seedExec(f.db, "INSERT INTO OtherAcceptTable (OtherAcceptNo, OtherAcceptDate, OtherAcceptTotalPrice) "
                  "VALUES ('QS1', '2026-03-15', 30), ('QS2', '2026-04-01', 1000)");
        test::seedExec(f.db, "INSERT INTO OtherPaymentTable (OtherPaymentNo, OtherPaymentDate, OtherPaymentTotalPrice) "
                  "VALUES ('QF1', '2026-03-31', 12)");
        f.close(2026, 3, costType);
        f.close(2026, 3, costType);  // again: one profit row
        QCOMPARE(test::queryRows(f.db, "SELECT d.SalesCostPrice, b.SalesBackoutCostPrice FROM SalesDetailTable d, "
                                       "SalesBackoutDetailTable b"),
                 QStringList({costs}));
        QCOMPARE(test::queryRows(f.db, "SELECT TotSalesPrice, TotFreePrice, TotCostPrice, TotAcceptPrice, "
                                       "TotPaymentPrice, TotRatePrice FROM MonthRateTable WHERE TotYear = '2026' AND "
                                       "TotMonth = '03'"),
                 QStringList({profit}));
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockLedgerClosing)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockledgerclosing.moc"
