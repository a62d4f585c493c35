// KELVO_DB_TEST
// Assembly documents: the saved rows, the ledger rows, stock and costs of
// the audit (products in, parts out), everything back after the
// cancel-audit, the refusals of generated documents, shortages and second
// workstations.
#include "core/documentdesc.h"
#include "core/assemblydoc.h"
#include "core/loginstate.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "base/money.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// Date of the assembly documents. Receipts are dated the day before, and the one later issue falls
// on the day after, which is also the fixed today in options().
const QDate kDay(2026, 6, 10);

// One prepared database for one test: master data, builders for headers and lines, and readers
// that turn tables into comparable strings. The tests construct their own Fixture, so nothing
// posted in one carries over to the next.
class Fixture {
public:
    test::TestDatabase t;
    // Refers to the connection that t owns. Members are initialised in order of declaration, so t
    // has to stay above this line.
    db::Database &db = t.db();

    // Seeds only master data. There is no stock yet, and a test that needs some calls receive().
    Fixture()
    {
        // The same user number as in options(), under which the documents are saved and audited.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "成品仓");
        test::addWarehouse(db, "W2", "原料仓");
        test::addEmployee(db, "E1", "张三");
        test::addItems(db, {test::TestItem("A"), test::TestItem("B"), test::TestItem("C")});
        // receive() books its stock-in under this move type. Tests that issue stock have to add an
        // outgoing type themselves.
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', '')");
        test::openAllMonths(db, 2026);
    }
    // Cost type 1 is the moving average, 2 the monthly average and 3 fixed cost, as the data rows
    // below name them. With zeroStock set, a shortage refuses the audit.
    static StockDocOptions options(int costType = 1, bool zeroStock = false)
    {
        StockDocOptions o;
        o.userNo = "U1";
        // A fixed day keeps the results independent of the clock.
        o.today = QDate(2026, 6, 11);
        o.posting.costType = costType;
        o.posting.zeroStock = zeroStock;
        return o;
    }
    // Leaves the number empty, which makes saveAssembly create a new document. To change a saved
    // one, the test sets number to the document's own.
    static AssemblyHeader header(const QString &in = "W1", const QString &out = "W2")
    {
        AssemblyHeader h;
        h.date = kDay;
        h.inWarehouseNo = in;
        h.outWarehouseNo = out;
        h.person = "E1";
        h.otherNo = "R1";
        return h;
    }
    // Sets quantity and unit price but no amount. The stored amount follows from the two, as 2 ×
    // 50 = 100. A price of 0 stands for a line without a price. The itm counts within its own
    // grid, so products and parts both start at 1.
    static StockDocLine line(int itm, const QString &item, double quantity, double price, const QString &unit = "个")
    {
        StockDocLine l;
        l.itm = itm;
        l.itemNo = item;
        l.unit = unit;
        l.quantity = quantity;
        l.unitPrice = price;
        return l;
    }
    // Reads the version afresh from the master row on each call. Call it again after a save or an
    // audit, because a version read earlier may be refused as a conflict.
    QString version(const QString &no)
    {
        return currentRowVersion(db, "InOutStocksMasterTable", "InOutStocksNo", no);
    }
    // Stock received the day before into a warehouse (other stock-in).
    void receive(const QString &warehouse, const QList<StockDocLine> &lines)
    {
        StockDocHeader h;
        // Dated a day ahead of the assembly, so that the stock and its cost are already there when
        // the parts leave.
        h.date = kDay.addDays(-1);
        h.warehouseNo = warehouse;
        h.moveType = "盘盈";
        const QString no = saveNewStockDoc(db, describedKind("FrmInStocks"), h, lines, options());
        // Uses the default options, so the receipt is posted under cost type 1 even in tests that
        // audit their assembly under 2 or 3.
        auditStockDoc(db, describedKind("FrmInStocks"), no, currentRowVersion(db, "InStocksMasterTable", "InStocksNo", no),
                      options());
    }
    // One row per warehouse and item, as "W2|B|7.00". A row whose stock has gone back to nothing
    // still appears, with 0.00.
    QStringList stock()
    {
        return test::queryRows(db, "SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable "
                                   "ORDER BY WarehouseNo, ItemNo");
    }
    // Lists the rows of one document, incoming before outgoing and then by line. Sorting by Itm
    // alone would leave product 1 and part 1 tied. The cost of the outgoing rows is not included;
    // the tests on costs query it themselves.
    QStringList ledger(const QString &no)
    {
        return test::queryRows(db,
                               "SELECT ItemNo, WarehouseNo, Itm, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, "
                               "ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity FROM ItemMoveTable "
                               "WHERE RelationNo = :n ORDER BY CASE WHEN MoveType = '入库' THEN 0 ELSE 1 END, Itm",
                               {{"n", no}});
    }
    // Snapshot of all stock and ledger rows, to be taken before a call that should be refused and
    // compared afterwards.
    QStringList posting() { return test::tablesRows(db, {"StocksTable", "ItemMoveTable"}); }
};

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
// The data-driven tests carry product lines in a QVariant, which needs this type registered. The
// macro specialises a Qt template and must stand at global scope, hence the namespaces closed
// above and reopened below.
Q_DECLARE_METATYPE(QList<kelvo::StockDocLine>)
namespace { namespace KELVO_TEST_SCOPE {

// QtTest runs the private slots as tests, and a slot with a matching _data function once for each
// of its rows. As the class is declared in a source file, its moc output has to be included at the
// end.
class TestAssemblyDoc : public QObject {
    Q_OBJECT

private slots:

    // Two pieces of A at 50 made of three B and one C: the stored rows, a
    // change that keeps number and entry time, the audit's three ledger
    // rows, stock on both sides, the product's cost row; the cancel-audit
    // takes it all back and the document can then go.
    void saveAuditCancel()
    {
        Fixture f;
        f.receive("W2", {Fixture::line(1, "B", 10, 10), Fixture::line(2, "C", 5, 20)});
        // The product is worth 2 × 50 = 100 while its parts cost only 3 × 10 + 1 × 20 = 50. The
        // two differ, so the ledger shows which of them the product is booked at.
        const QList<StockDocLine> products{Fixture::line(1, "A", 2, 50)};
        const QList<StockDocLine> parts{Fixture::line(1, "B", 3, 10), Fixture::line(2, "C", 1, 20)};
        // An empty version goes with a new document; a change has to pass the version of the saved
        // row.
        const QString no = saveAssembly(f.db, Fixture::header(), products, parts, {}, Fixture::options());
        QVERIFY2(no.startsWith("CZ"), qPrintable(no));
        // The totals are sums over each grid: 3 + 1 = 4 parts worth 30 + 20 = 50.
        QCOMPARE(test::queryRows(f.db, "SELECT InOutStocksStatus, InWarehouseNo, OutWarehouseNo, InOutStocksOtherNo, "
                                       "InTotalQuantity, InTotalPrice, OutTotalQuantity, OutTotalPrice, "
                                       "InOutStocksWorkPerson FROM InOutStocksMasterTable"),
                 QStringList({"未审核|W1|W2|R1|2.00|100.00|4.00|50.00|U1"}));
        QCOMPARE(test::queryRows(f.db, "SELECT Itm, ItemNo, ItemUnit, ItemUnitPrice, InOutStocksInQuantity, "
                                       "InOutStocksInPrice FROM InOutStocksInTable"),
                 QStringList({"1|A|个|50.00|2.00|100.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT Itm, ItemNo, InOutStocksOutQuantity, InOutStocksOutPrice FROM "
                                       "InOutStocksOutTable ORDER BY Itm"),
                 QStringList({"1|B|3.00|30.00", "2|C|1.00|20.00"}));

        // Sets an entry time that the clock would not produce, so a later save that wrote a new
        // time would show up.
        test::seedExec(f.db, "UPDATE InOutStocksMasterTable SET CreateTime = '2026-06-10 08:30:00'");
        AssemblyHeader h = Fixture::header();
        h.number = no;
        // The version is read after the direct UPDATE above, so the save is given the row as it
        // now stands.
        QCOMPARE(saveAssembly(f.db, h, products, parts, f.version(no), Fixture::options()), no);
        QCOMPARE(test::queryRows(f.db, "SELECT CreateTime FROM InOutStocksMasterTable"),
                 QStringList({"2026-06-10 08:30:00"}));
        // Still two rows and not four: saving again replaces the part lines instead of adding to
        // them.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM InOutStocksOutTable").toInt(), 2);

        // Holds the rows of the receipts, which the cancel-audit must leave as they are.
        const QStringList ledgerBefore = test::tablesRows(f.db, {"ItemMoveTable"});
        auditAssembly(f.db, no, f.version(no), Fixture::options());
        // The product comes in at the price and amount of its line (the
        // parts leave at their cost, 3 × 10 + 1 × 20).
        QCOMPARE(f.ledger(no), QStringList({"A|W1|1|入库|拆组入库|拆组商品入库|2.00|50.00|100.00|0.00",
                                            "B|W2|1|出库|拆组出库|拆组商品出库|0.00|0.00|0.00|3.00",
                                            "C|W2|2|出库|拆组出库|拆组商品出库|0.00|0.00|0.00|1.00"}));
        // A goes from nothing to 2, B from 10 to 10 - 3 = 7 and C from 5 to 5 - 1 = 4.
        QCOMPARE(f.stock(), QStringList({"W1|A|2.00", "W2|B|7.00", "W2|C|4.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' "
                                       "AND ItemNo = 'A'"),
                 QStringList({"50.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT InOutStocksStatus, InOutStocksCheckPerson FROM InOutStocksMasterTable"),
                 QStringList({"已审核|U1"}));
        // Audited: neither changed nor deleted.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteAssembly(f.db, no, f.version(no)));
        // The version passed is the current one, so it is the audited status that causes the
        // refusal and not a stale version.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict,
                                 saveAssembly(f.db, h, products, parts, f.version(no), Fixture::options()));

        // Takes no version, unlike the audit; a document that is not audited is refused by its
        // status, as secondWorkstation() shows.
        cancelAuditAssembly(f.db, no, Fixture::options());
        // Compares the whole table, so it would notice both a row left behind and a receipt row
        // removed by mistake.
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledgerBefore);
        QCOMPARE(f.ledger(no), QStringList());
        QCOMPARE(f.stock(), QStringList({"W1|A|0.00", "W2|B|10.00", "W2|C|5.00"}));  // the stock row stays
        QCOMPARE(test::queryRows(f.db, "SELECT InOutStocksStatus FROM InOutStocksMasterTable"), QStringList({"未审核"}));
        // Deletion works now that the status is back to not audited. The version is read again
        // because the row has changed since the audit.
        deleteAssembly(f.db, no, f.version(no));
        // The lines must go together with the master row, or they would remain without a document.
        for (const char *table : {"InOutStocksMasterTable", "InOutStocksInTable", "InOutStocksOutTable"})
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
    }

    // A product in its second unit (1 box of 12 at 600) enters 12 pieces at
    // 50 and 600; one warehouse on both sides with A product and part: stock
    // moves by the difference.
    void unitsAndOneWarehouse()
    {
        Fixture f;
        f.receive("W1", {Fixture::line(1, "A", 10, 40), Fixture::line(2, "B", 10, 5)});
        const QString box = saveAssembly(f.db, Fixture::header("W1", "W1"), {Fixture::line(1, "A", 1, 600, "箱")},
                                         {Fixture::line(1, "B", 2, 5)}, {}, Fixture::options());
        auditAssembly(f.db, box, f.version(box), Fixture::options());
        QCOMPARE(f.ledger(box).value(0), QString("A|W1|1|入库|拆组入库|拆组商品入库|12.00|50.00|600.00|0.00"));
        // Stock is kept in pieces: 10 + 12 = 22 of A, and 10 - 2 = 8 of B.
        QCOMPARE(f.stock(), QStringList({"W1|A|22.00", "W1|B|8.00"}));

        const QString both = saveAssembly(f.db, Fixture::header("W1", "W1"), {Fixture::line(1, "A", 2, 40)},
                                          {Fixture::line(1, "A", 5, 40)}, {}, Fixture::options());
        auditAssembly(f.db, both, f.version(both), Fixture::options());
        // A gains 2 and loses 5 in the same stock row, 22 + 2 - 5 = 19.
        QCOMPARE(f.stock(), QStringList({"W1|A|19.00", "W1|B|8.00"}));
        cancelAuditAssembly(f.db, both, Fixture::options());
        // Only the second document is taken back, so the 12 pieces from the box stay.
        QCOMPARE(f.stock(), QStringList({"W1|A|22.00", "W1|B|8.00"}));
    }

    // A product line enters at its own price and amount; a line without a
    // price takes what the parts leave with (336.93 for 10 B at 33.693),
    // less what the priced products take, shared by quantity among the
    // lines without a price, so that no value vanishes; never less than 0.
    void productsEnterAtTheirOwnPrice_data()
    {
        QTest::addColumn<QList<StockDocLine>>("products");
        QTest::addColumn<QStringList>("amounts");  // the products' ledger amounts
        QTest::newRow("no price") << QList<StockDocLine>{Fixture::line(1, "A", 10, 0)} << QStringList{"336.9300"};
        QTest::newRow("a typed price") << QList<StockDocLine>{Fixture::line(1, "A", 10, 60)}
                                       << QStringList{"600.0000"};
        QTest::newRow("two products at their typed amounts")
            << QList<StockDocLine>{Fixture::line(1, "A", 1, 100), Fixture::line(2, "C", 2, 100)}
            << QStringList{"100.0000", "200.0000"};
        // 336.93 over 3 pieces is 112.31 each, so the line with two pieces gets 224.62.
        QTest::newRow("two products without prices, by quantity")
            << QList<StockDocLine>{Fixture::line(1, "A", 1, 0), Fixture::line(2, "C", 2, 0)}
            << QStringList{"112.3100", "224.6200"};
        // The rest is 336.93 - 100 = 236.93, and the only line without a price takes all of it.
        QTest::newRow("one priced, one taking the rest")
            << QList<StockDocLine>{Fixture::line(1, "A", 1, 100), Fixture::line(2, "C", 2, 0)}
            << QStringList{"100.0000", "236.9300"};
        // The rest would be 336.93 - 400 = -63.07 and is held at 0.
        QTest::newRow("the priced product takes more than the parts: the other at 0")
            << QList<StockDocLine>{Fixture::line(1, "A", 1, 400), Fixture::line(2, "C", 2, 0)}
            << QStringList{"400.0000", "0.0000"};
        QTest::newRow("the priced product takes all of it")
            << QList<StockDocLine>{Fixture::line(1, "A", 1, 336.93), Fixture::line(2, "C", 2, 0)}
            << QStringList{"336.9300", "0.0000"};
        // 336.93 / 7 does not come out even, yet the three rounded shares still add up to
        // 336.9300. Item A stands on two lines, and each gets its own share.
        QTest::newRow("the rest shared to the ten-thousandth")
            << QList<StockDocLine>{Fixture::line(1, "A", 1, 0), Fixture::line(2, "C", 2, 0), Fixture::line(3, "A", 4, 0)}
            << QStringList{"48.1329", "96.2657", "192.5314"};
    }
    void productsEnterAtTheirOwnPrice()
    {
        QFETCH(QList<StockDocLine>, products);
        QFETCH(QStringList, amounts);
        // Both averages must book the same amounts, each on a fresh database.
        for (const int costType : {1, 2}) {
            Fixture f;
            test::seedExec(f.db, "UPDATE CompanyTable SET UnitPrice = 4");
            f.receive("W2", {Fixture::line(1, "B", 10, 33.693)});
            // The part is typed at 33.69, which would make 336.90. The expected 336.93 can only
            // come from the cost of the stock received.
            const QString no = saveAssembly(f.db, Fixture::header(), products, {Fixture::line(1, "B", 10, 33.69)}, {},
                                            Fixture::options(costType));
            auditAssembly(f.db, no, f.version(no), Fixture::options(costType));
            // The last argument asks for four decimals; without it the rows are written with two,
            // which would hide differences in the shares.
            QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = :n AND "
                                           "MoveType = '入库' ORDER BY Itm",
                                     {{"n", no}}, 4),
                     amounts);
            // The part empties its stock: it takes all of it.
            QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutPrice, ItemMoveStocksPrice FROM ItemMoveTable WHERE "
                                           "RelationNo = :n AND MoveType = '出库'",
                                     {{"n", no}}, 4),
                     QStringList{"336.9300|0.0000"});
            // What the products hold is what their lines booked.
            double booked = 0;
            for (const QString &a : amounts)
                booked += a.toDouble();
            // Over the whole ledger, the receipt of 336.93 and the part's issue of 336.93 cancel
            // out, leaving the products' amounts. Money brings the sum of doubles to the same four
            // decimals as the query.
            QCOMPARE(test::queryRows(f.db, "SELECT SUM(ItemMoveInPrice) - SUM(ItemMoveOutPrice) FROM ItemMoveTable", {}, 4),
                     QStringList{Money::of(booked).toString(4)});
        }
    }

    // C 1 at a typed 10 and A 2 without a price, made of one B that cost 4:
    // the priced product takes more than the part left with, A enters at 0
    // (not at -3 a piece), and A's stock, 2 at 5 before, goes on issuing at
    // 2.50 under either average.
    void pricedProductsTakingMoreLeaveTheOthersAtZero_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }
    void pricedProductsTakingMoreLeaveTheOthersAtZero()
    {
        QFETCH(int, costType);
        Fixture f;
        // The issue further down needs an outgoing move type, and the Fixture seeds only an
        // incoming one.
        test::seedExec(f.db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('出库', '领用', '')");
        f.receive("W2", {Fixture::line(1, "B", 1, 4)});
        f.receive("W1", {Fixture::line(1, "A", 2, 5)});
        // C takes 10 of the 4 that B leaves with. Shared out, the -6 left over would put the two A
        // at -3 each.
        const QString no = saveAssembly(f.db, Fixture::header(), {Fixture::line(1, "C", 1, 10), Fixture::line(2, "A", 2, 0)},
                                        {Fixture::line(1, "B", 1, 0)}, {}, Fixture::options(costType));
        auditAssembly(f.db, no, f.version(no), Fixture::options(costType));
        QCOMPARE(test::queryRows(f.db, "SELECT ItemNo, ItemMoveInUnitPrice, ItemMoveInPrice FROM ItemMoveTable WHERE "
                                       "RelationNo = :n AND MoveType = '入库' ORDER BY Itm",
                                 {{"n", no}}),
                 QStringList({"C|10.00|10.00", "A|0.00|0.00"}));
        // The part's line has no price, but B still leaves at the 4 it was received for.
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n AND "
                                       "MoveType = '出库'",
                                 {{"n", no}}),
                 QStringList({"4.00"}));
        StockDocHeader h;
        // A day after the assembly, so that the issue is priced with the two A that came in at 0.
        h.date = kDay.addDays(1);
        h.warehouseNo = "W1";
        h.moveType = "领用";
        const QString out = saveNewStockDoc(f.db, describedKind("FrmOutStocks"), h, {Fixture::line(1, "A", 1, 0)},
                                            Fixture::options(costType));
        auditStockDoc(f.db, describedKind("FrmOutStocks"), out,
                      currentRowVersion(f.db, "OutStocksMasterTable", "OutStocksNo", out), Fixture::options(costType));
        // 2 A worth 10 and 2 worth 0 make 4 worth 10, or 2.50 each. One issued leaves 3 worth
        // 7.50.
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                       "ItemMoveStocksPrice FROM ItemMoveTable WHERE RelationNo = :n",
                                 {{"n", out}}),
                 QStringList({"2.50|2.50|3.00|7.50"}));
    }

    // A part leaves at its own line price under fixed cost only; under the
    // moving average the cost procedure prices it from the stock's cost.
    void partCostByCostType_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("partRow");
        // The row reads quantity, unit price and amount. Here 3 × 10 = 30 comes from the stock's
        // cost, and under fixed cost 3 × 99 = 297 from the line.
        QTest::newRow("moving average") << 1 << "3.00|10.00|30.00";
        QTest::newRow("fixed cost") << 3 << "3.00|99.00|297.00";
    }
    void partCostByCostType()
    {
        QFETCH(int, costType);
        QFETCH(QString, partRow);
        Fixture f;
        f.receive("W2", {Fixture::line(1, "B", 10, 10)});
        // The part's typed 99 is far from its stock cost of 10, so the result tells which price
        // was used.
        const QString no = saveAssembly(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 300)},
                                        {Fixture::line(1, "B", 3, 99)}, {}, Fixture::options(costType));
        auditAssembly(f.db, no, f.version(no), Fixture::options(costType));
        QCOMPARE(test::queryRows(f.db, "SELECT ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice FROM "
                                       "ItemMoveTable WHERE RelationNo = :n AND MoveType = '出库'",
                                 {{"n", no}}),
                 QStringList({partRow}));
    }

    // ZeroStock: a short part refuses the audit naming its line in the
    // part grid; nothing is posted and the document stays not audited.
    void shortPart()
    {
        Fixture f;
        f.receive("W2", {Fixture::line(1, "B", 10, 10), Fixture::line(2, "C", 4, 20)});
        // B is covered with 3 of 10, while C asks for 9 of 4. The short line comes second, so a
        // posting of the first line that was not undone would be noticed. Saving accepts the
        // shortage; only the audit refuses it.
        const QString no = saveAssembly(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 100)},
                                        {Fixture::line(1, "B", 3, 10), Fixture::line(2, "C", 9, 20)}, {},
                                        Fixture::options());
        const QStringList before = f.posting();
        try {
            auditAssembly(f.db, no, f.version(no), Fixture::options(1, true));
            QFAIL("assembled from missing parts");
        } catch (const StockShortage &e) {
            QCOMPARE(QString(e.what()), QString("编号为[C]的商品库存不足，本单无法审核"));
            // The line number alone would be ambiguous, as products and parts are numbered
            // separately; the kind says which grid is meant.
            QCOMPARE(e.kind(), MoveKind::AssemblyOut);
            QCOMPARE(e.itm(), 2);
        }
        QCOMPARE(f.posting(), before);
        QCOMPARE(test::queryRows(f.db, "SELECT InOutStocksStatus FROM InOutStocksMasterTable"), QStringList({"未审核"}));
    }

    // A document a delivery generated: audited from the start, so neither
    // changed nor deleted, and its cancel-audit is refused.
    void generatedDocument()
    {
        Fixture f;
        // Written straight into the tables, because saveAssembly yields a document that is not
        // audited. InOutStocksOtherNo holds the number of the delivery here, where the other tests
        // have R1.
        test::seedExec(f.db, "INSERT INTO InOutStocksMasterTable (InOutStocksNo, InOutStocksDate, InOutStocksStatus, "
                  "InWarehouseNo, OutWarehouseNo, InOutStocksOtherNo, CreateTime) VALUES ('CZ202606100001', "
                  "'2026-06-10', '已审核', 'W1', 'W2', 'XC202606100001', '2026-06-10 09:00:00')");
        test::seedExec(f.db, "INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, InOutStocksInQuantity) "
                  "VALUES ('CZ202606100001', 1, 'A', '个', 1)");
        const QString no = "CZ202606100001";
        try {
            cancelAuditAssembly(f.db, no, Fixture::options());
            QFAIL("a generated document cancelled");
        } catch (const PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前单据是由销售出库单自动产生，无法进行反审核!"));
        }
        // Given the current version, so the refusal rests on the audited status.
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteAssembly(f.db, no, f.version(no)));
        AssemblyHeader h = Fixture::header();
        h.number = no;
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, saveAssembly(f.db, h, {Fixture::line(1, "A", 1, 1)}, {},
                                                                  f.version(no), Fixture::options()));
        // The three refused calls must have left both the status and the single product line
        // untouched.
        QCOMPARE(test::queryRows(f.db, "SELECT InOutStocksStatus FROM InOutStocksMasterTable"), QStringList({"已审核"}));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM InOutStocksInTable").toInt(), 1);
    }

    // Two workstations: the second audit and the second cancel-audit of one
    // document are refused; nothing is posted twice.
    void secondWorkstation()
    {
        Fixture f;
        f.receive("W2", {Fixture::line(1, "B", 10, 10)});
        const QString no = saveAssembly(f.db, Fixture::header(), {Fixture::line(1, "A", 1, 100)},
                                        {Fixture::line(1, "B", 3, 10)}, {}, Fixture::options());
        // Read once, before either audit, so both workstations hold the same version of the
        // document.
        const QString seen = f.version(no);
        // A second connection to the same database. It is declared after the Fixture and is
        // therefore closed before the database goes.
        std::unique_ptr<db::Database> other = f.t.connectAgain();
        auditAssembly(*other, no, seen, Fixture::options());
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditAssembly(f.db, no, seen, Fixture::options()));
        // One product row and one part row; a second posting would make four.
        QCOMPARE(f.ledger(no).size(), 2);
        QCOMPARE(f.stock(), QStringList({"W1|A|1.00", "W2|B|7.00"}));
        cancelAuditAssembly(*other, no, Fixture::options());
        try {
            // With no version to compare, the second cancel-audit is refused by status and has its
            // own message instead of a version conflict.
            cancelAuditAssembly(f.db, no, Fixture::options());
            QFAIL("cancelled twice");
        } catch (const PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前单据未被审核，您无法进行反审作业。"));
        }
        QCOMPARE(f.ledger(no).size(), 0);
        // B is back at 10 and not 13, which a second cancellation would have given.
        QCOMPARE(f.stock(), QStringList({"W1|A|0.00", "W2|B|10.00"}));
    }
};

KELVO_TEST_GUILESS_MAIN(TestAssemblyDoc)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_assemblydoc.moc"
