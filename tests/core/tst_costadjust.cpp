// KELVO_DB_TEST
// Cost adjustments: the saved rows, the ledger rows of the audit (amount
// only, no stock), the cost rows it adds, the costs after it by the cost
// method, and everything back after the cancel-audit.
#include "core/documentdesc.h"
#include "core/costadjust.h"
#include "core/loginstate.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

const QDate kDay(2026, 6, 10);

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addEmployee(db, "E1", "张三");
        test::addItems(db, {test::TestItem("A"), test::TestItem("B")});
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', '')");
        test::openAllMonths(db, 2026);
    }
    static StockDocOptions options(int costType = 1)
    {
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = costType;
        return o;
    }
    static StockDocHeader header()
    {
        StockDocHeader h;
        h.date = kDay;
        h.warehouseNo = "W1";
        h.person = "E1";
        h.otherNo = "R1";
        return h;
    }
    static CostLine line(int itm, const QString &item, double amount)
    {
        CostLine l;
        l.itm = itm;
        l.itemNo = item;
        l.unit = "个";
        l.amount = Money::of(amount);
        return l;
    }
    QString version(const QString &no) { return currentRowVersion(db, "CostMasterTable", "CostNo", no); }
    // 10 A received at 5.00 the day before.
    void receive()
    {
        StockDocHeader h = header();
        h.date = kDay.addDays(-1);
        h.moveType = "盘盈";
        StockDocLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 10;
        l.unitPrice = 5;
        const QString no = saveNewStockDoc(db, describedKind("FrmInStocks"), h, {l}, options());
        auditStockDoc(db, describedKind("FrmInStocks"), no, currentRowVersion(db, "InStocksMasterTable", "InStocksNo", no),
                      options());
    }
};

}  // namespace

class TestCostAdjust : public QObject {
    Q_OBJECT
private slots:

    // +100 and −30 on two items: two ledger rows, no stock, cost rows 0/0/0;
    // a change keeps the number, the cancel-audit takes the rows back.
    void saveAuditCancel()
    {
        Fixture f;
        const QString no = saveCostAdjustment(f.db, Fixture::header(), {Fixture::line(1, "A", 100), Fixture::line(2, "B", -30)},
                                              {}, Fixture::options());
        QVERIFY2(no.startsWith("CB"), qPrintable(no));
        QCOMPARE(test::queryRows(f.db, "SELECT CostStatus, CostWarehouseNo, CostOtherNo, CostTotalPrice, CostWorkPerson "
                                       "FROM CostMasterTable"),
                 QStringList({"未审核|W1|R1|70.00|U1"}));
        test::seedExec(f.db, "UPDATE CostMasterTable SET CreateTime = '2026-06-10 08:30:00'");
        StockDocHeader h = Fixture::header();
        h.number = no;
        const QString same = saveCostAdjustment(f.db, h, {Fixture::line(1, "A", 100), Fixture::line(2, "B", -30)},
                                                f.version(no), Fixture::options());
        QCOMPARE(same, no);
        QCOMPARE(test::queryRows(f.db, "SELECT CreateTime FROM CostMasterTable"), QStringList({"2026-06-10 08:30:00"}));

        const QStringList before = test::tablesRows(f.db, {"StocksTable", "ItemMoveTable"});
        auditCostAdjustment(f.db, no, f.version(no), Fixture::options());
        QCOMPARE(test::queryRows(f.db, "SELECT Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, "
                                       "ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity FROM ItemMoveTable "
                                       "WHERE RelationNo = :n ORDER BY Itm",
                                 {{"n", no}}),
                 QStringList({"1|W1|A|入库|成本调整|成本调整|0.00|100.00|0.00",
                              "2|W1|B|入库|成本调整|成本调整|0.00|-30.00|0.00"}));
        // Nothing on hand and nothing issued to carry them: each amount is
        // booked at once against its own line (a row of the cost
        // procedure's), so the empty stock is worth 0.
        QCOMPARE(test::queryRows(f.db, "SELECT RelationNo, Itm, ItemNo, MoveType, MoveCase, ItemMoveOutQuantity, "
                                       "ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable "
                                       "WHERE RelationNo <> :n ORDER BY Itm",
                                 {{"n", no}}),
                 QStringList({no + "-" + no + "|1|A|出库|成本调整|0.00|100.00|0.00|0.00",
                              no + "-" + no + "|2|B|出库|成本调整|0.00|-30.00|0.00|0.00"}));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StocksTable").toInt(), 0);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemNo, AreaUnitPrice, NearInUnitPrice, MonthAreaUnitPrice FROM "
                                       "StockinUnitPriceTable ORDER BY ItemNo"),
                 QStringList({"A|0.00|0.00|0.00", "B|0.00|0.00|0.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT CostStatus, CostCheckPerson FROM CostMasterTable"),
                 QStringList({"已审核|U1"}));
        // Audited: no change, no delete.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteCostAdjustment(f.db, no, f.version(no)));

        cancelAuditCostAdjustment(f.db, no, Fixture::options());
        QCOMPARE(test::tablesRows(f.db, {"StocksTable", "ItemMoveTable"}), before);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinUnitPriceTable").toInt(), 2);  // cost rows stay
        QCOMPARE(test::queryRows(f.db, "SELECT CostStatus, CostCheckPerson FROM CostMasterTable"),
                 QStringList({"未审核|U1"}));
        deleteCostAdjustment(f.db, no, f.version(no));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM CostMasterTable").toInt(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM CostDetailTable").toInt(), 0);
    }

    // Lines are kept at the firm's Price places as stored when the save runs
    // (each rounded half away from zero), the total is their exact sum at
    // the TotalPrice places, and the audit books the lines as kept. A line
    // money cannot keep at those places, or lines whose total leaves the
    // range of money, are refused with nothing written.
    void linesKeptAtTheFirmsPlaces_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QStringList>("typed");  // decimal texts
        QTest::addColumn<QStringList>("lines");  // empty: refused
        QTest::addColumn<QString>("total");      // or the refusal
        QTest::newRow("five places at two") << 2 << QStringList{"0.12345", "-0.00555", "10.10005"}
                                            << QStringList{"0.1200", "-0.0100", "10.1000"} << "10.2100";
        QTest::newRow("five places at four") << 4 << QStringList{"0.12345", "-0.00555", "10.10005"}
                                             << QStringList{"0.1235", "-0.0056", "10.1001"} << "10.2180";
        QTest::newRow("halves at no places") << 0 << QStringList{"0.5", "-0.5", "2.4999"}
                                             << QStringList{"1.0000", "-1.0000", "2.0000"} << "2.0000";
        QTest::newRow("the largest amount rounded up")
            << 0 << QStringList{"1", Money::fromUnits(Money::kMaxUnits).toString(4)} << QStringList{}
            << "第【2】项的金额不是有效的数字或超出可记录的范围，请您重新录入。";
        QTest::newRow("a total beyond the bound of amounts")
            << 2 << QStringList{"60000000000", "40000000000.01"} << QStringList{}
            << "合计金额超出可记录的范围，请您重新录入。";
        QTest::newRow("a line a cent beyond the bound") << 2 << QStringList{"1", "100000000000.01"} << QStringList{}
                                                        << "第【2】项的金额不是有效的数字或超出可记录的范围，请您重新录入。";
        QTest::newRow("lines at the bound") << 2 << QStringList{"100000000000", "-0.01"}
                                            << QStringList{"100000000000.0000", "-0.0100"} << "99999999999.9900";
    }
    void linesKeptAtTheFirmsPlaces()
    {
        QFETCH(int, places);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, lines);
        QFETCH(QString, total);
        Fixture f;
        // The places as stored, whatever the options handed over say.
        test::seedExec(f.db, "UPDATE CompanyTable SET Price = :p, TotalPrice = :t", {{"p", places}, {"t", places}});
        StockDocOptions o = Fixture::options();
        o.storedRules = true;
        QList<CostLine> given;
        for (int i = 0; i < typed.size(); ++i) {
            CostLine l = Fixture::line(i + 1, i % 2 ? "B" : "A", 0);
            l.amount = *Money::parse(typed[i]);
            given << l;
        }
        const QStringList tables{"CostMasterTable", "CostDetailTable", "ItemMoveTable"};
        if (lines.isEmpty()) {
            const QStringList before = test::tablesRows(f.db, tables);
            QCOMPARE(test::refusal([&] { saveCostAdjustment(f.db, Fixture::header(), given, {}, o); }), total);
            QCOMPARE(test::tablesRows(f.db, tables), before);
            return;
        }
        const QString no = saveCostAdjustment(f.db, Fixture::header(), given, {}, o);
        QCOMPARE(test::queryRows(f.db, "SELECT CostPrice FROM CostDetailTable ORDER BY Itm", {}, 4), lines);
        QCOMPARE(test::queryRows(f.db, "SELECT CostTotalPrice FROM CostMasterTable", {}, 4), QStringList{total});
        auditCostAdjustment(f.db, no, f.version(no), o);
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveInPrice FROM ItemMoveTable WHERE MoveType = '入库' ORDER BY Itm",
                                 {}, 4),
                 lines);
    }

    // Under the moving average 10 on hand at 5 plus 20 give a unit cost of
    // 7; with nothing on hand the adjustment changes no unit cost.
    void movingAverage()
    {
        Fixture f;
        f.receive();
        const QString no = saveCostAdjustment(f.db, Fixture::header(), {Fixture::line(1, "A", 20)}, {}, Fixture::options());
        auditCostAdjustment(f.db, no, f.version(no), Fixture::options());
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM "
                                       "ItemMoveTable WHERE RelationNo = :n",
                                 {{"n", no}}),
                 QStringList({"10.00|7.00|70.00"}));

        const QString empty = saveCostAdjustment(f.db, Fixture::header(), {Fixture::line(1, "B", 20)}, {},
                                                 Fixture::options());
        auditCostAdjustment(f.db, empty, f.version(empty), Fixture::options());
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice FROM ItemMoveTable "
                                       "WHERE RelationNo = :n",
                                 {{"n", empty}}),
                 QStringList({"0.00|0.00"}));
    }

    // Under the monthly average the adjustment is part of the month's value
    // in: 10 received at 5 (50) and 20 more give 7 for the month; every row
    // of the month is priced at it, the receipt's balance too (10 × 7).
    void monthlyAverage()
    {
        Fixture f;
        f.receive();
        const QString no = saveCostAdjustment(f.db, Fixture::header(), {Fixture::line(1, "A", 20)}, {},
                                              Fixture::options(2));
        auditCostAdjustment(f.db, no, f.version(no), Fixture::options(2));
        const char *balances = "SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM "
                               "ItemMoveTable WHERE ItemNo = 'A' ORDER BY ItemMoveDate";
        QCOMPARE(test::queryRows(f.db, balances), QStringList({"10.00|7.00|70.00", "10.00|7.00|70.00"}));
        cancelAuditCostAdjustment(f.db, no, Fixture::options(2));
        QCOMPARE(test::queryRows(f.db, balances), QStringList({"10.00|5.00|50.00"}));
    }

    // Two workstations audit one document: the second is refused, one
    // ledger row stays; the same for the cancel-audit.
    void secondWorkstation()
    {
        Fixture f;
        const QString no = saveCostAdjustment(f.db, Fixture::header(), {Fixture::line(1, "A", 5)}, {}, Fixture::options());
        const QString seen = f.version(no);
        std::unique_ptr<db::Database> other = f.t.connectAgain();
        auditCostAdjustment(*other, no, seen, Fixture::options());
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditCostAdjustment(f.db, no, seen, Fixture::options()));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = :n", {{"n", no}}).toInt(), 1);
        cancelAuditCostAdjustment(*other, no, Fixture::options());
        QVERIFY_THROWS_EXCEPTION(PostingRefused, cancelAuditCostAdjustment(f.db, no, Fixture::options()));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
    }

    // A change elsewhere and a locked month refuse the audit.
    void refusals()
    {
        Fixture f;
        const QString no = saveCostAdjustment(f.db, Fixture::header(), {Fixture::line(1, "A", 5)}, {}, Fixture::options());
        const QString seen = f.version(no);
        test::seeded(f.db, [&] { touchRowVersion(f.db, "CostMasterTable", "CostNo", no); });
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditCostAdjustment(f.db, no, seen, Fixture::options()));
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 0 WHERE LockYear = '2026'");
        try {
            auditCostAdjustment(f.db, no, f.version(no), Fixture::options());
            QFAIL("audited in a locked month");
        } catch (const PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
        }
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostAdjust)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costadjust.moc"
