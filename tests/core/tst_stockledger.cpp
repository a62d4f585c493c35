// KELVO_DB_TEST
// The stock ledger as a whole: stock quantities recomputed from the ledger,
// and the month-end closing by cost method (month rows, averages, tail
// adjustment, recosted sales, the profit row, periods and refusals).
#include "core/documentdesc.h"
#include "core/stockdocs.h"
#include "core/stockledger.h"
#include "core/loginstate.h"
#include "core/rowversion.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "分仓");
        test::addItems(db, {test::TestItem("A"), test::TestItem("B")});
        db.exec("INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', ''), "
                "('出库', '领用', '')");
        db.exec("INSERT INTO CustomerTable (CustomerNo, CustomerName) VALUES ('P1', '甲公司')");
        for (int year : {2011, 2012, 2025, 2026})
            test::openAllMonths(db, year);
    }
    static StockDocOptions options(int costType)
    {
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = costType;
        return o;
    }
    static StockDocLine line(const QString &item, double quantity, double price)
    {
        StockDocLine l;
        l.itm = 1;
        l.itemNo = item;
        l.unit = "个";
        l.quantity = quantity;
        l.unitPrice = price;
        return l;
    }
    // An audited other stock-in (In) or stock-out (Out) of one line.
    void post(const DocumentDescription &kind, const QDate &date, const StockDocLine &l, int costType, const QString &wh = "W1")
    {
        StockDocHeader h;
        h.date = date;
        h.warehouseNo = wh;
        h.moveType = kind.moveDirection == QStringLiteral("入库") ? "盘盈" : "领用";
        const QString no = saveNewStockDoc(db, kind, h, {l}, options(costType));
        const QString table = kind.masterTable;
        const QString key = kind.keyColumn;
        auditStockDoc(db, kind, no, currentRowVersion(db, table, key, no), options(costType));
    }
    void lock(int year, int month)
    {
        db.exec(QStringLiteral("UPDATE LockTable SET Month_%1 = 0 WHERE LockYear = :y").arg(month),
                {{"y", QString::number(year)}});
    }
    void close(int year, int month, int costType, bool tail = true)
    {
        lock(year, month);
        MonthCloseOptions o;
        o.costType = costType;
        o.adjustTail = tail;
        closeMonth(db, year, month, o);
    }
    QStringList month(const QString &y, const QString &m)
    {
        return test::queryRows(db,
                               "SELECT WarehouseNo, ItemNo, StartQuantity, StartPrice, CurrentInQuantity, "
                               "CurrentInPrice, CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM "
                               "MonthInOutStocksTable WHERE InOutYear = :y AND InOutMonth = :m ORDER BY WarehouseNo, ItemNo",
                               {{"y", y}, {"m", m}});
    }
    // A ledger row written directly (the recomputation reads quantities only).
    void ledgerRow(const QString &wh, const QString &item, const QString &type, double in, double out)
    {
        db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                "ItemMoveInQuantity, ItemMoveOutQuantity, ItemMoveWorkDate) VALUES ('2026-03-01', 'X', 1, :w, :i, :t, "
                "'', :in, :out, '2026-03-01 00:00:00')",
                {{"w", wh}, {"i", item}, {"t", type}, {"in", in}, {"out", out}});
    }
    // An audited delivery (or return) of one line, with its ledger row.
    void sale(const QString &no, const QDate &date, double quantity, double total, double discount, bool isReturn,
              int costType, const QString &item = "A")
    {
        const QString day = date.toString("yyyy-MM-dd");
        if (isReturn) {
            db.exec("INSERT INTO SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutStatus, "
                    "SalesBackoutCustomerNo, SalesBackoutWarehouse, SalesBackoutTotalPrice, CreateTime) VALUES "
                    "(:n, :d, '已审核', 'P1', 'W1', :p, :c)",
                    {{"n", no}, {"d", day}, {"p", total}, {"c", day + " 10:00:00"}});
            db.exec("INSERT INTO SalesBackoutDetailTable (SalesBackoutNo, Itm, ItemNo, ItemUnit, SalesBackoutQuantity) "
                    "VALUES (:n, 1, :i, '个', :q)",
                    {{"n", no}, {"i", item}, {"q", quantity}});
        } else {
            db.exec("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, SalesWarehouseNo, "
                    "SalesTotalPrice, SalesFreePrice, CreateTime) VALUES (:n, :d, '已审核', 'P1', 'W1', :p, :f, :c)",
                    {{"n", no}, {"d", day}, {"p", total}, {"f", discount}, {"c", day + " 10:00:00"}});
            db.exec("INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity) "
                    "VALUES (:n, 1, :i, '个', :q)",
                    {{"n", no}, {"i", item}, {"q", quantity}});
        }
        StockDocument doc{no, date, QDateTime(date, QTime(10, 0))};
        StockLine l;
        l.kind = isReturn ? MoveKind::SalesReturn : MoveKind::SalesDelivery;
        l.itm = 1;
        l.warehouseNo = "W1";
        l.itemNo = item;
        l.unit = "个";
        l.quantity = quantity;
        PostingOptions o;
        o.costType = costType;
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(doc, {l}); });
    }
};

}  // namespace

class TestStockLedger : public QObject {
    Q_OBJECT

private slots:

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
        f.db.exec("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1','A',99), ('W1','B',99), "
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
        f.db.exec("UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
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

    // Monthly average: start 10 worth 100, in 30 worth 340 → A 11; 25 out
    // cost 275; end 15 worth 165. The average is stored where GetCostPrice
    // reads it, the month's rows carry it, and the cost procedure run again
    // over the month changes no row.
    void monthlyAverage()
    {
        Fixture f;
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 10, 10), 2);
        f.close(2026, 2, 2);
        f.db.exec("UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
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
        f.db.exec("DELETE FROM ComputeTable");
        f.db.exec("INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        runDocumentTransaction(f.db, [&] { db::proc::ComputeMoveMonth(f.db); });
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledger);
    }

    // Without a positive quantity to average (3 short at the start of
    // March): the month's receipts' own average, without receipts the
    // previous unit cost.
    void monthlyWithoutStock_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("row");
        QTest::newRow("receipt at 16") << true << "W1|A|-3.00|-30.00|1.00|16.00|0.00|0.00|-2.00|-32.00";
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
        f.db.exec("UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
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
        f.post(describedKind("FrmInStocks"), QDate(2026, 2, 10), Fixture::line("A", 2.004, 10), 2);
        f.close(2026, 2, 2);
        f.db.exec("UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        f.post(describedKind("FrmOutStocks"), QDate(2026, 3, 7), Fixture::line("A", 2, 0), 2);
        f.close(2026, 3, 2, tail);
        QCOMPARE(f.month("2026", "03"), QStringList({row}));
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
        f.db.exec("UPDATE StocksTable SET StocksQuantity = 0");
        f.db.exec("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W2', 'A', 0)");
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
            f.db.exec("UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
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
        f.db.exec("INSERT INTO OtherAcceptTable (OtherAcceptNo, OtherAcceptDate, OtherAcceptTotalPrice) "
                  "VALUES ('QS1', '2026-03-15', 30), ('QS2', '2026-04-01', 1000)");
        f.db.exec("INSERT INTO OtherPaymentTable (OtherPaymentNo, OtherPaymentDate, OtherPaymentTotalPrice) "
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

KELVO_TEST_GUILESS_MAIN(TestStockLedger)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockledger.moc"
