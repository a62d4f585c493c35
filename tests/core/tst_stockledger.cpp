// KELVO_DB_TEST
// The stock ledger as a whole: stock quantities recomputed from the ledger,
// the moving average, generated histories against an exact reference and
// emptied stock (the reference and the fixture in stockledgercases.h).
#include "stockledgercases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockledgertest;

class TestStockLedger : public QObject {
    Q_OBJECT

private slots:
    // The cases call the stock ledger and its cost procedures in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }


    // In minus out over the whole ledger with the signs as posted: 10 in,
    // a return to the supplier of 2, 5 out, a customer's return of 1 → 4; a
    // cost adjustment row counts nothing; a row without ledger rows → 0;
    // no stock row is added; the filters pick rows.
    void recompute_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("stock");
        QTest::newRow("all") << "" << "" << 2 << QStringList{"W1|A|4.00", "W1|B|0.00", "W2|A|2.60"};
        QTest::newRow("one warehouse") << "W2" << "" << 2 << QStringList{"W1|A|99.00", "W1|B|99.00", "W2|A|2.60"};
        QTest::newRow("one item") << "" << "A" << 2 << QStringList{"W1|A|4.00", "W1|B|99.00", "W2|A|2.60"};
        QTest::newRow("no decimals") << "" << "" << 0 << QStringList{"W1|A|4.00", "W1|B|0.00", "W2|A|3.00"};
    }
    void recompute()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, item);
        QFETCH(int, decimals);
        QFETCH(QStringList, stock);
        Fixture f;
        f.ledgerRow("W1", "A", "入库", 10, 0);
        f.ledgerRow("W1", "A", "入库", -2, 0);
        f.ledgerRow("W1", "A", "出库", 0, 5);
        f.ledgerRow("W1", "A", "出库", 0, -1);
        f.ledgerRow("W1", "A", "入库", 0, 0);
        f.ledgerRow("W2", "A", "入库", 2.6, 0);
        f.ledgerRow("W2", "B", "入库", 7, 0);  // no stock row: none is added
        test::seedExec(f.db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1','A',99), ('W1','B',99), "
                  "('W2','A',99)");
        recomputeStockQuantities(f.db, warehouse, item, decimals);
        QCOMPARE(test::queryRows(f.db, "SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable "
                                       "ORDER BY WarehouseNo, ItemNo"),
                 stock);
    }

    // Moving average: the month's in is what the ledger's end balance says
    // beyond the start and the out: Feb 10 at 10; March 10 worth 107 and 8
    // out at 10.35 → start 10/100, in 10/107, out 8/82.80, end 12/124.20.
    // Closing again leaves one set of rows.
    void movingAverage()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), 1);
        f.close(2026, 2, 1);
        QCOMPARE(f.month("2026", "02"), QStringList({"W1|A|0.00|0.00|10.00|100.00|0.00|0.00|10.00|100.00"}));
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmInStocks"), QDate(2026, 3, 5), Fixture::line("A", 10, 10.7), 1);
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 6), Fixture::line("A", 8, 0), 1);
        for (int run = 0; run < 2; ++run) {
            f.close(2026, 3, 1);
            QCOMPARE(f.month("2026", "03"), QStringList({"W1|A|10.00|100.00|10.00|107.00|8.00|82.80|12.00|124.20"}));
            QCOMPARE(test::queryRows(f.db, "SELECT CurrentYear, CurrentMonth FROM CurrentAccountDateTable"),
                     QStringList({"2026|03"}));
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM MonthRateTable").toInt(), 2);
        }
    }

    // Generated histories under both averages: every ledger row (the cost
    // of each issue, the balance quantity and value), the cost of every
    // delivery, each closed month's row and profit cost and the stock's
    // value equal an exact decimal reference. Under the monthly average the
    // stocks run out and are filled again inside the months (and run below
    // 0 before a receipt of the month with `overdraw`), and every issue of a
    // month still costs its one price; a stock empty at a month's end (or,
    // under the moving average, whenever it is empty) holds 0.
    void generatedHistories_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("unitPlaces");
        QTest::addColumn<bool>("overdraw");
        QTest::newRow("moving average") << 1 << 7u << 2 << false;
        QTest::newRow("moving average, another history") << 1 << 31u << 2 << false;
        QTest::newRow("monthly average") << 2 << 7u << 2 << false;
        QTest::newRow("monthly average, another history") << 2 << 31u << 2 << false;
        QTest::newRow("monthly average, unit costs to four places") << 2 << 7u << 4 << false;
        QTest::newRow("monthly average, issues beyond the stock") << 2 << 11u << 2 << true;
        QTest::newRow("monthly average, beyond the stock, four places") << 2 << 23u << 4 << true;
    }
    void generatedHistories()
    {
        QFETCH(int, costType);
        QFETCH(quint32, seed);
        QFETCH(int, unitPlaces);
        QFETCH(bool, overdraw);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = :d", {{"d", unitPlaces}});
        f.unitPriceDecimals = unitPlaces;
        const QList<Move> moves = generatedMoves(seed, overdraw);
        for (const Move &m : moves)
            f.postMove(m, costType);
        for (int month = 1; month <= 4; ++month)
            f.close(2026, month, costType);

        int empties = 0, emptiedInside = 0, emptyAtMonthEnd = 0, below = 0;
        for (const QString &item : {QStringLiteral("A"), QStringLiteral("B")}) {
            const Reference r = reference(moves, item, costType, unitPlaces);
            QSqlQuery q = f.db.exec("SELECT RelationNo, MoveType, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                    "ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND ItemNo = :i "
                                    "ORDER BY ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo",
                                    {{"i", item}});
            // The ledger's rows; the adjustments one cover books (a row for
            // each issue it corrects, one after the other) as one.
            struct Got {
                QString no;
                Units out;
                double qty;
                Units worth;
                bool adjustment;
            };
            QList<Got> got;
            while (q.next()) {
                const bool adjustment = q.value(1).toString() == "出库" && q.value(0).toString().contains('-');
                if (adjustment && !got.isEmpty() && got.last().adjustment) {
                    got.last().out += unitsOf(q.value(2));
                    got.last().worth = unitsOf(q.value(4));
                    continue;
                }
                got.append({q.value(0).toString(), unitsOf(q.value(2)), q.value(3).toDouble(), unitsOf(q.value(4)), adjustment});
            }
            int k = 0;
            for (const Got &g : got) {
                QVERIFY(k < r.rows.size());
                const Reference::Row &want = r.rows[k++];
                const QString at = item + " " + g.no;
                QVERIFY2(g.out == want.out, qPrintable(at + ": out " + QString::number(g.out) + " != " + QString::number(want.out)));
                QCOMPARE(qint64(std::llround(g.qty)), want.qty);
                QVERIFY2(g.worth == want.worth,
                         qPrintable(at + ": " + QString::number(g.worth) + " != " + QString::number(want.worth)));
                if (want.qty < 0)
                    ++below;
                if (want.qty == 0) {
                    ++empties;
                    if (costType == 1 || want.monthEnd)
                        QCOMPARE(g.worth, Units(0));
                    if (want.monthEnd)
                        ++emptyAtMonthEnd;
                    else
                        ++emptiedInside;
                }
            }
            QCOMPARE(k, r.rows.size());
            QCOMPARE(unitsOf(f.db.scalar("SELECT StocksQuantity FROM StocksTable WHERE ItemNo = :i", {{"i", item}})) /
                         10000,
                     r.rows.last().qty);
            // The cost of each delivery as its line carries it.
            QSqlQuery s = f.db.exec("SELECT d.SalesNo, d.SalesCostPrice FROM SalesDetailTable d WHERE d.ItemNo = :i",
                                    {{"i", item}});
            int sales = 0;
            while (s.next()) {
                ++sales;
                QVERIFY2(unitsOf(s.value(1)) == r.saleCosts.value(s.value(0).toString()),
                         qPrintable(s.value(0).toString() + ": " + s.value(1).toString()));
            }
            QCOMPARE(sales, r.saleCosts.size());
            // The month rows: the month's issues and its closing value add up
            // to its opening value and receipts.
            for (int month = 1; month <= 4; ++month) {
                const Reference::Month &m = r.months[month];
                QSqlQuery row = f.db.exec("SELECT StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                                          "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                          "MonthInOutStocksTable WHERE InOutYear = '2026' AND InOutMonth = :m AND "
                                          "ItemNo = :i",
                                          {{"m", QStringLiteral("%1").arg(month, 2, 10, QChar('0'))}, {"i", item}});
                QVERIFY(row.next());
                const QList<Units> got{unitsOf(row.value(0)) / 10000, unitsOf(row.value(1)), unitsOf(row.value(2)) / 10000,
                                       unitsOf(row.value(3)),         unitsOf(row.value(4)) / 10000, unitsOf(row.value(5)),
                                       unitsOf(row.value(6)) / 10000, unitsOf(row.value(7))};
                QCOMPARE(got, (QList<Units>{m.sq, m.sp, m.iq, m.ip, m.oq, m.op, m.eq, m.ep}));
            }
        }
        const QString counts = QStringLiteral("%1 empty, %2 inside a month, %3 at a month's end, %4 below 0")
                                   .arg(empties)
                                   .arg(emptiedInside)
                                   .arg(emptyAtMonthEnd)
                                   .arg(below);
        QVERIFY2(empties >= 6 && emptiedInside >= 6, qPrintable(counts));
        QVERIFY2((below > 0) == overdraw, qPrintable(counts));
        // The profit rows cost each month's deliveries as the lines do, and
        // the shortfall adjustments booked in the month against them (every
        // issue here is a delivery): the month's whole out cost.
        for (int month = 1; month <= 4; ++month) {
            Units cost = 0;
            for (const QString &item : {QStringLiteral("A"), QStringLiteral("B")}) {
                const Reference r = reference(moves, item, costType, unitPlaces);
                cost += r.months[month].op;
            }
            QCOMPARE(unitsOf(f.db.scalar("SELECT TotCostPrice FROM MonthRateTable WHERE TotMonth = :m",
                                         {{"m", QStringLiteral("%1").arg(month, 2, 10, QChar('0'))}})),
                     cost);
        }
    }

    // What used to vanish: the issue that empties a stock takes what is
    // left. One 箱 of 12 个 for 10.00 sold a piece at a time; three pieces
    // at 3.33, 3.33 and 3.34 sold one by one; seven pieces for 164.66
    // (23.5229 a piece, averaged to 23.52) issued together under the
    // monthly average.
    void emptiedStockIsWorthNothing_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QList<double>>("receipts");  // amounts; a 0 quantity marks a 箱
        QTest::addColumn<QList<int>>("quantities");   // pieces of each receipt, 12 for a 箱
        QTest::addColumn<QList<int>>("issues");
        QTest::addColumn<QStringList>("costs");
        QTest::newRow("a 箱 sold by the piece") << 1 << QList<double>{10.0} << QList<int>{12}
                                               << QList<int>(12, 1)
                                               << (QStringList(11, "0.8333") << "0.8337");
        QTest::newRow("3.33 + 3.33 + 3.34 sold one by one")
            << 1 << QList<double>{3.33, 3.33, 3.34} << QList<int>{1, 1, 1} << QList<int>{1, 1, 1}
            << QStringList{"3.3333", "3.3333", "3.3334"};
        QTest::newRow("monthly: 7 at 23.5229 issued together") << 2 << QList<double>{164.66} << QList<int>{7}
                                                                << QList<int>{7} << QStringList{"164.6600"};
        QTest::newRow("monthly: 7 at 23.5229 issued 3 and 4") << 2 << QList<double>{164.66} << QList<int>{7}
                                                               << QList<int>{3, 4} << QStringList{"70.5686", "94.0914"};
    }
    void emptiedStockIsWorthNothing()
    {
        QFETCH(int, costType);
        QFETCH(QList<double>, receipts);
        QFETCH(QList<int>, quantities);
        QFETCH(QList<int>, issues);
        QFETCH(QStringList, costs);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = 2");
        int n = 0;
        for (int i = 0; i < receipts.size(); ++i) {
            Move m{QStringLiteral("QT%1").arg(++n), "A", QDateTime(QDate(2026, 3, 2), QTime(9, 0).addSecs(n)), true,
                   quantities[i], quantities[i] == 12, Money::of(receipts[i]).units()};
            f.postMove(m, costType);
        }
        for (int q : issues) {
            Move m{QStringLiteral("XC%1").arg(++n), "A", QDateTime(QDate(2026, 3, 5), QTime(9, 0).addSecs(n)), false, q,
                   false};
            f.postMove(m, costType);
        }
        f.close(2026, 3, costType);
        QStringList got;
        for (const QString &c : test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE MoveType = "
                                                      "'出库' ORDER BY ItemMoveWorkDate",
                                                {}, 4))
            got << c;
        QCOMPARE(got, costs);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable ORDER "
                                       "BY ItemMoveWorkDate DESC LIMIT 1",
                                 {}, 4),
                 QStringList{"0.0000|0.0000"});
        QCOMPARE(test::queryRows(f.db, "SELECT CurrentInPrice, CurrentOutPrice, EndQuantity, EndPrice FROM "
                                       "MonthInOutStocksTable WHERE InOutMonth = '03'",
                                 {}, 4),
                 QStringList{QStringLiteral("%1|%1|0.0000|0.0000").arg(Money::of(std::accumulate(receipts.begin(), receipts.end(), 0.0)).toString(4))});
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockLedger)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockledger.moc"
