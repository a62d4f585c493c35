// KELVO_DB_TEST
// The monthly average at the month-end closing: one price through emptyings,
// the cases users met, many small issues, no stock and the tail adjustment.
#include "stockledgercases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockledgertest;

class TestStockLedgerMonthly : public QObject {
    Q_OBJECT

private slots:
    // The cases call the stock ledger and its cost procedures in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }


    // June opens at 0; 108 pieces come in for 116.04 over sixteen receipts
    // (3.33 a piece at most) and the stock runs out fifteen times inside the
    // month. The month's one average is 116.04 / 108 = 1.074444... (A
    // 1.0744, 1.07 at two places) and every issue goes out at it, whatever
    // its cycle's receipts cost: 7.5211 for each 7, 9.67 for the 9, 1.0744
    // a piece. Rounding leaves 0.0002 over; it goes a ten-thousandth each to
    // the rows rounding cut most: the piece left (or the last piece sold)
    // and the latest 7, so no row carries a rest beyond 0.0001.
    void oneMonthlyPriceThroughEmptyings_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<bool>("soldOut");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("lastCosts");  // the last 7, the 9, and the last piece when sold
        QTest::addColumn<QString>("monthRow");
        const QString left = "0.0000|0.0000|108.0000|116.0400|107.0000|114.9655|1.0000|1.0745";
        const QString soldOut = "0.0000|0.0000|108.0000|116.0400|108.0000|116.0400|0.0000|0.0000";
        QTest::newRow("four places, one piece left") << 4 << false << "1.0744" << QStringList{"7.5212", "9.6700"} << left;
        QTest::newRow("four places, sold out")
            << 4 << true << "1.0744" << QStringList{"7.5212", "9.6700", "1.0745"} << soldOut;
        QTest::newRow("two places, one piece left") << 2 << false << "1.0700" << QStringList{"7.5212", "9.6700"} << left;
        QTest::newRow("two places, sold out")
            << 2 << true << "1.0700" << QStringList{"7.5212", "9.6700", "1.0745"} << soldOut;
    }
    void oneMonthlyPriceThroughEmptyings()
    {
        QFETCH(int, places);
        QFETCH(bool, soldOut);
        QFETCH(QString, price);
        QFETCH(QStringList, lastCosts);
        QFETCH(QString, monthRow);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        // Fifteen cycles that each empty the stock: four of 7 at 3.33, ten of
        // 7 at 0.07, one of 9 for 14.57; then one piece at 3.33.
        QList<std::pair<qint64, Units>> cycles;
        for (int i = 0; i < 4; ++i)
            cycles.append({7, 233100});
        for (int i = 0; i < 10; ++i)
            cycles.append({7, 4900});
        cycles.append({9, 145700});
        int n = 0;
        const auto at = [&n](int day) { return QDateTime(QDate(2026, 6, day), QTime(9, 0).addSecs(++n)); };
        for (int c = 0; c < cycles.size(); ++c) {
            const QString serial = QStringLiteral("%1").arg(c, 2, 10, QChar('0'));
            f.postMove({"QT" + serial, "A", at(c + 1), true, cycles[c].first, false, cycles[c].second}, 2);
            f.postMove({"XC" + serial, "A", at(c + 1), false, cycles[c].first, false}, 2);
        }
        f.postMove({"QT99", "A", at(28), true, 1, false, 33300}, 2);
        if (soldOut)
            f.postMove({"XC99", "A", at(29), false, 1, false}, 2);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMoveStocksQuantity = 0").toInt(),
                 15 + (soldOut ? 1 : 0));
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        f.close(2026, 6, 2);
        // The postings left the ledger as the closing prices it.
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        const Money a = Money::parse(price).value();
        QStringList costs;
        for (int c = 0; c < 13; ++c)
            costs << "7.5211";
        costs << lastCosts;
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = '出库' ORDER BY "
                                       "ItemMoveWorkDate",
                                 {}, 4),
                 costs);
        QCOMPARE(test::queryRows(f.db, "SELECT SalesCostPrice FROM SalesDetailTable ORDER BY SalesNo", {}, 4),
                 costs);
        QCOMPARE(test::queryRows(f.db, "SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06'", {}, 4),
                 QStringList{price});
        QCOMPARE(test::queryRows(f.db, "SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                       "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '06'",
                                 {}, 4),
                 QStringList{monthRow});
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable ORDER "
                                       "BY ItemMoveWorkDate DESC LIMIT 1",
                                 {}, 4),
                 QStringList{monthRow.section('|', 6, 7)});
        QCOMPARE(monthRowsOffPrice(f.db, "W1", "A", "2026-06", a, Money::of(116.04), 108), QStringList());
    }

    // What users met at the shipped two unit-price places, and the same at
    // four: the month's price A, the average rounded to the unit-price
    // places; every row's balance and the month's only issue its quantity
    // × the exact average, to the ten-thousandth, whatever the places of A. Q: 500 at 1.07 and 500 at 1.08, 999 sold. R: 3
    // at 0.01 and 1 at 0.02, 3 sold. 玻璃杯: 120 at 5.65 sold out, then 50 at
    // 6.78. The ledger the postings left is the one the closing prices and
    // the one a full recompute gives.
    void monthlyPriceOfWhatUsersMet_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QStringList>("moves");    // "+qty@unit price" received, "-qty" sold, in this order
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("balances");  // quantity and value after each row
        QTest::addColumn<QString>("issue");         // what the one issue costs
        QTest::addColumn<QString>("monthRow");
        const QStringList q{"+500@1.07", "+500@1.08", "-999"};
        const QStringList r{"+3@0.01", "+1@0.02", "-3"};
        const QStringList glass{"+120@5.65", "-120", "+50@6.78"};
        QTest::newRow("Q, two places")
            << 2 << q << "1.0800" << QStringList{"500|537.5000", "1000|1075.0000", "1|1.0750"} << "1073.9250"
            << "0.0000|0.0000|1000.0000|1075.0000|999.0000|1073.9250|1.0000|1.0750";
        QTest::newRow("Q, four places")
            << 4 << q << "1.0750" << QStringList{"500|537.5000", "1000|1075.0000", "1|1.0750"} << "1073.9250"
            << "0.0000|0.0000|1000.0000|1075.0000|999.0000|1073.9250|1.0000|1.0750";
        QTest::newRow("R, two places") << 2 << r << "0.0100" << QStringList{"3|0.0375", "4|0.0500", "1|0.0125"}
                                       << "0.0375" << "0.0000|0.0000|4.0000|0.0500|3.0000|0.0375|1.0000|0.0125";
        QTest::newRow("R, four places") << 4 << r << "0.0125" << QStringList{"3|0.0375", "4|0.0500", "1|0.0125"}
                                        << "0.0375" << "0.0000|0.0000|4.0000|0.0500|3.0000|0.0375|1.0000|0.0125";
        QTest::newRow("玻璃杯, two places")
            << 2 << glass << "5.9800" << QStringList{"120|717.8824", "0|0.0000", "50|299.1176"} << "717.8824"
            << "0.0000|0.0000|170.0000|1017.0000|120.0000|717.8824|50.0000|299.1176";
        QTest::newRow("玻璃杯, four places")
            << 4 << glass << "5.9824" << QStringList{"120|717.8824", "0|0.0000", "50|299.1176"} << "717.8824"
            << "0.0000|0.0000|170.0000|1017.0000|120.0000|717.8824|50.0000|299.1176";
    }
    void monthlyPriceOfWhatUsersMet()
    {
        QFETCH(int, places);
        QFETCH(QStringList, moves);
        QFETCH(QString, price);
        QFETCH(QStringList, balances);
        QFETCH(QString, issue);
        QFETCH(QString, monthRow);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        int n = 0;
        for (const QString &m : moves) {
            const QDateTime at(QDate(2026, 6, 2 + n), QTime(9, 0));
            ++n;
            if (m.startsWith('+')) {
                const qint64 qty = m.mid(1).section('@', 0, 0).toLongLong();
                const Money unit = Money::parse(m.section('@', 1)).value();
                f.postMove({QStringLiteral("QT%1").arg(n), "A", at, true, qty, false, unit.units() * qty}, 2);
            } else {
                f.postMove({QStringLiteral("XC%1").arg(n), "A", at, false, m.mid(1).toLongLong(), false}, 2);
            }
        }
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        f.close(2026, 6, 2);
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        QStringList got;
        QSqlQuery q = f.db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM "
                                "ItemMoveTable ORDER BY ItemMoveDate");
        while (q.next()) {
            QCOMPARE(Money::of(q.value(1).toDouble()).toString(4), price);
            got << QString::number(q.value(0).toDouble()) + "|" + Money::of(q.value(2).toDouble()).toString(4);
        }
        QCOMPARE(got, balances);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = '出库'", {}, 4),
                 QStringList{issue});
        QCOMPARE(test::queryRows(f.db, "SELECT SalesCostPrice FROM SalesDetailTable", {}, 4), QStringList{issue});
        QCOMPARE(test::queryRows(f.db, "SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06'", {}, 4),
                 QStringList{price});
        QCOMPARE(test::queryRows(f.db, "SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                       "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '06'",
                                 {}, 4),
                 QStringList{monthRow});
        QCOMPARE(recomputedFromTheStart(f.db), posted);
    }

    // A month of thousands of small issues among receipts at odd prices,
    // at two and four unit-price places: every row's unit cost is A, every
    // balance its quantity × the month's exact average, every issue and the
    // end within a ten-thousandth of it, the month's start and value in
    // equal its issues and its end to the ten-thousandth, and the ledger the
    // postings left is the one the closing prices and a full recompute
    // gives.
    void thousandsOfSmallIssues_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("two places") << 2;
        QTest::newRow("four places") << 4;
    }
    void thousandsOfSmallIssues()
    {
        QFETCH(int, places);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", places}});
        f.unitPriceDecimals = places;
        // May leaves 10 pieces worth 33.37 to start June from.
        f.postMove({"QT00", "A", QDateTime(QDate(2026, 5, 20), QTime(9, 0)), true, 10, false, 333700}, 2);
        f.close(2026, 5, 2);
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 1 WHERE LockYear = '2026'");
        const Units prices[] = {700, 33300, 33400, 235300, 1};
        std::mt19937 rng(5);
        qint64 onHand = 10, issued = 0;
        int issues = 0;
        for (int d = 0; d < 8; ++d) {
            const qint64 qty = 300 + 37 * d;
            const Units unit = prices[d % 5];
            f.postMove({QStringLiteral("QT%1").arg(d + 1, 2, 10, QChar('0')), "A",
                        QDateTime(QDate(2026, 6, 2 + 3 * d), QTime(8, 0)), true, qty, false, unit * qty},
                       2);
            onHand += qty;
            // A delivery of some hundreds of lines of 1 or 2 pieces.
            StockDocument doc{QStringLiteral("XC%1").arg(d + 1, 2, 10, QChar('0')), QDate(2026, 6, 3 + 3 * d),
                              QDateTime(QDate(2026, 6, 3 + 3 * d), QTime(10, 0))};
            QList<StockLine> lines;
            while (onHand > 3 && lines.size() < 400) {
                StockLine l;
                l.kind = MoveKind::SalesDelivery;
                l.itm = int(lines.size()) + 1;
                l.warehouseNo = "W1";
                l.itemNo = "A";
                l.unit = "个";
                l.quantity = double(1 + std::uniform_int_distribution<int>(0, 1)(rng));
                onHand -= qint64(l.quantity);
                issued += qint64(l.quantity);
                lines << l;
            }
            issues += int(lines.size());
            PostingOptions o;
            o.costType = 2;
            runDocumentTransaction(f.db, [&] { StockPosting(f.db, o).audit(doc, lines); });
        }
        QVERIFY2(issues >= 2000, qPrintable(QString::number(issues)));
        const QStringList posted = test::tablesRows(f.db, {"ItemMoveTable"});
        f.close(2026, 6, 2);
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), posted);
        const Money a = Money::of(
            f.db.scalar("SELECT MonthUnitPrice FROM MonthAreaTable WHERE Month = '06' AND ItemNo = 'A'").toDouble());
        QVERIFY(a > Money());
        QSqlQuery row = f.db.exec("SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                  "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                  "MonthInOutStocksTable WHERE InOutYear = '2026' AND InOutMonth = '06'");
        QVERIFY(row.next());
        const Money sp = Money::of(row.value(1).toDouble()), ip = Money::of(row.value(3).toDouble()),
                    op = Money::of(row.value(5).toDouble()), ep = Money::of(row.value(7).toDouble());
        const double sq = row.value(0).toDouble(), iq = row.value(2).toDouble();
        QCOMPARE(sp, Money::of(33.37));
        QCOMPARE(row.value(4).toDouble(), double(issued));
        QCOMPARE(sp + ip, op + ep);
        // Every row at the month's exact average (sp + ip) / (sq + iq), the
        // issues and the end within a ten-thousandth of it.
        QCOMPARE(monthRowsOffPrice(f.db, "W1", "A", "2026-06", a, sp + ip, sq + iq), QStringList());
        QSqlQuery out = f.db.exec("SELECT ItemMoveOutQuantity, ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = "
                                  "'出库' AND ItemMoveDate >= '2026-06-01' ORDER BY ItemMoveDate, ItemMoveWorkDate, "
                                  "ItemMovePostNo, RelationNo, Itm");
        QList<std::pair<double, Money>> costs;
        while (out.next())
            costs.append({out.value(0).toDouble(), Money::of(out.value(1).toDouble())});
        QCOMPARE(qsizetype(issues), costs.size());
        QVERIFY(std::llabs((ep - (sp + ip).tryShare(row.value(6).toDouble(), sq + iq, 4).value()).units()) <= 1);
        QCOMPARE(op, Money::sum([&] {
                     QList<Money> m;
                     for (const auto &c : costs)
                         m << c.second;
                     return m;
                 }()));
        QCOMPARE(recomputedFromTheStart(f.db), posted);
    }

    // Monthly average: start 10 worth 100, in 30 worth 340 → A 11; 25 out
    // cost 275; end 15 worth 165. The average is stored where GetCostPrice
    // reads it, the month's rows carry it, and the cost procedure run again
    // over the month changes no row.
    void monthlyAverage()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), 2);
        f.close(2026, 2, 2);
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 5), Fixture::line("A", 20, 11), 2);
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 6), Fixture::line("A", 10, 12), 2);
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 7), Fixture::line("A", 25, 0), 2);
        f.close(2026, 3, 2);
        QCOMPARE(f.month("2026", "03"), QStringList({"W1|A|10.00|100.00|30.00|340.00|25.00|275.00|15.00|165.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT Year, Month, WarehouseNo, ItemNo, MonthUnitPrice FROM MonthAreaTable "
                                       "WHERE Month = '03'"),
                 QStringList({"2026|03|W1|A|11.00"}));
        QCOMPARE(db::proc::GetCostPrice(f.db, "W1", "A", "个", 2), 11.0);
        QCOMPARE(db::proc::GetCostPrice(f.db, "W1", "A", "箱", 2), 132.0);
        QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT ItemMoveStocksUnitPrice FROM ItemMoveTable "
                                       "WHERE ItemMoveDate >= '2026-03-01'"),
                 QStringList({"11.00"}));
        const QStringList ledger = test::tablesRows(f.db, {"ItemMoveTable"});
        test::seedExec(f.db, "DELETE FROM ComputeTable");
        test::seedExec(f.db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        runDocumentTransaction(f.db, [&] { db::proc::ComputeMoveMonth(f.db); });
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledger);
    }

    // 3 short at the start of March (priced at 10 each). A receipt of 1 at
    // 16 covers one of them first: the February issue takes 6 more as an
    // adjustment (out 0 pieces for 6), and 2 stay owed at 10: -20. Without
    // a receipt the issue goes at the previous unit cost.
    void monthlyWithoutStock_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("row");
        QTest::newRow("receipt at 16") << true << "W1|A|-3.00|-30.00|1.00|16.00|0.00|6.00|-2.00|-20.00";
        QTest::newRow("no receipt") << false << "W1|A|-3.00|-30.00|0.00|0.00|1.00|10.00|-4.00|-40.00";
    }
    void monthlyWithoutStock()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, row);
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 2, 10), 2);
        f.post(describedKind("FrmOutStocks"), QDate(2026, 2, 11), Fixture::line("A", 5, 0), 2);
        f.close(2026, 2, 2);
        QCOMPARE(f.month("2026", "02"), QStringList({"W1|A|0.00|0.00|2.00|20.00|5.00|50.00|-3.00|-30.00"}));
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        if (receipt)
            f.post(describedKind("FrmInStocks"), QDate(2026, 3, 5), Fixture::line("A", 1, 16), 2);
        else
            f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 5), Fixture::line("A", 1, 0), 2);
        f.close(2026, 3, 2);
        QCOMPARE(f.month("2026", "03"), QStringList({row}));
    }

    // 2.004 worth 20.04 at the start, 2 out at A 10: with the tail
    // adjustment the 0.04 left on 0.004 pieces goes out with them.
    void tailAdjustment_data()
    {
        QTest::addColumn<bool>("tail");
        QTest::addColumn<QString>("row");
        QTest::newRow("adjusted") << true << "W1|A|2.00|20.04|0.00|0.00|2.00|20.04|0.00|0.00";
        QTest::newRow("left") << false << "W1|A|2.00|20.04|0.00|0.00|2.00|20.00|0.00|0.04";
    }
    void tailAdjustment()
    {
        QFETCH(bool, tail);
        QFETCH(QString, row);
        Fixture f;
        f.quantityDecimals = 3;  // 2.004 enters as it stands
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 2.004, 10), 2);
        f.close(2026, 2, 2);
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 7), Fixture::line("A", 2, 0), 2);
        f.close(2026, 3, 2, tail);
        QCOMPARE(f.month("2026", "03"), QStringList({row}));
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockLedgerMonthly)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockledgermonthly.moc"
