// KELVO_DB_TEST
// The ledger rebuilt from the audited documents equals what the audits
// wrote: random documents of the ten kinds (a fixed seed), audited in
// random order of their dates, under each cost method; a failure while the
// last kind is written leaves the ledger as it was.
#include "core/documentdesc.h"
#include "core/assemblydoc.h"
#include "core/costadjust.h"
#include "core/ledgerrebuild.h"
#include "core/loginstate.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "core/stockdocs.h"
#include "core/stockledger.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <cmath>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// A fresh test database with two warehouses, one supplier, one customer and five items, plus a
// generator of documents on top of it. The small helpers draw dates, items, units and amounts, the
// line and header builders combine these draws, and document() saves and audits one document from
// them. documents() strings 34 such documents together. The draws come from the one generator, so
// an added or removed draw changes the documents that follow it.
class Fixture {
public:
    // Declared before db, whose initialiser calls t.db(): members are initialised in the order of
    // their declaration.
    test::TestDatabase t;
    db::Database &db = t.db();
    // A fixed seed, so that a failing run can be repeated with the same documents.
    QRandomGenerator rng{20261213};
    // 1 is the moving average, 2 the monthly average, 3 the fixed cost. The audits and the rebuild
    // of one test must both get this value, or their ledgers would be costed differently.
    int costType;

    explicit Fixture(int costType) : costType(costType)
    {
        // U1 is the user that the save and audit options below name.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "分仓");
        test::addPartner(db, "S1", "供货商", "厂商");
        test::addPartner(db, "C1", "华东商贸", "客户");
        test::addEmployee(db, "E1", "张三");
        // item, main unit, second unit, relation, service, fixed cost
        test::addItems(db, {{"A", "个", "箱", 12, false, 6},
                            {"B", "个", "盒", 10, false, 3},
                            {"SV", "次", "次", 1, true, 20},
                            {"P", "套", "箱", 10, false, 50},
                            {"X", "个", "盒", 10, false, 5}});
        // P is assembled from 2 X a 套.
        test::seedExec(db, "INSERT INTO ItemInOutMasterTable (ItemInOutNo, ItemInOutUnit, ItemInOutMasterUniPrice) "
                "VALUES ('P', '套', 12)");
        // One set of P takes 2 个 of X at 5, 10 in all.
        test::seedExec(db, "INSERT INTO ItemInOutDetailTable (ItemInOutNo, Itm, ItemNo, ItemUnit, ItemInOutQuantity, ItemUnitPrice, "
                "ItemInOutPrice) VALUES ('P', 1, 'X', '个', 2, 5, 10)");
        // The two move types that document() gives its other stock-ins (盘盈) and stock-outs (领用).
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', ''), "
                "('出库', '领用', 'LY')");
        test::openAllMonths(db, 2026);
    }

    // January to March 2026, day 1 to 28, so that each draw is a valid date in February too. The
    // audits run with dates in April, after all of these.
    QDate day() { return QDate(2026, 1 + int(rng.bounded(3)), 1 + int(rng.bounded(28))); }
    // With services allowed, one draw in six gives SV; the others fall evenly on the four goods.
    // Without them the first condition ends the test early and no number is drawn for it.
    QString item(bool withService)
    {
        static const QStringList goods{"A", "B", "X", "P"};
        if (withService && rng.bounded(6) == 0)
            return "SV";
        return goods[int(rng.bounded(int(goods.size())))];
    }
    // The units must be those the constructor gave the item. Goods come in their second unit one
    // time in four, so quantities have to be converted: 2 箱 of A are 24 个. A service returns
    // before the draw, as its two units are the same.
    QString unitOf(const QString &item)
    {
        if (item == "SV")
            return "次";
        const bool second = rng.bounded(4) == 0;
        if (item == "A")
            return second ? "箱" : "个";
        if (item == "P")
            return second ? "箱" : "套";
        return second ? "盒" : "个";
    }
    // From 1 to 20.5: a whole number from 1 to 20, and in one case of three a half more.
    double quantity() { return 1 + int(rng.bounded(20)) + (rng.bounded(3) == 0 ? 0.5 : 0.0); }
    // From 1.0 to 30.9 in steps of 0.1: a draw of 57 gives 6.7. The division is by 10.0, since an
    // integer one would drop the tenths.
    double price() { return 1 + int(rng.bounded(300)) / 10.0; }
    QString warehouse() { return rng.bounded(2) ? "W1" : "W2"; }

    // One to three lines numbered from 1. They are drawn independently, so an item may stand twice
    // in one document, even in different units. About half of the lines carry a discount value of
    // 90 instead of 100.
    QList<GoodsLine> goodsLines(bool withService, bool assemble = false)
    {
        QList<GoodsLine> lines;
        const int n = 1 + int(rng.bounded(3));
        for (int i = 1; i <= n; ++i) {
            GoodsLine l;
            l.itm = i;
            l.itemNo = item(withService);
            l.unit = unitOf(l.itemNo);
            l.quantity = quantity();
            l.unitPrice = price();
            l.discount = rng.bounded(2) ? 100 : 90;
            // The caller's flag reaches lines of P alone, the one item with a parts list.
            l.assemble = assemble && l.itemNo == "P";
            lines.append(l);
        }
        return lines;
    }
    // Goods without services, for the stock documents. Counts, assemblies and cost adjustments
    // start from these lines too and take from them what they need.
    QList<StockDocLine> stockLines()
    {
        QList<StockDocLine> lines;
        const int n = 1 + int(rng.bounded(3));
        for (int i = 1; i <= n; ++i) {
            StockDocLine l;
            l.itm = i;
            l.itemNo = item(false);
            l.unit = unitOf(l.itemNo);
            l.quantity = quantity();
            l.unitPrice = price();
            lines.append(l);
        }
        return lines;
    }
    GoodsHeader goodsHeader(const QString &partner)
    {
        GoodsHeader h;
        h.date = day();
        h.customerNo = partner;
        h.userNo = "E1";
        h.warehouseNo = warehouse();
        return h;
    }
    GoodsSaveOptions saveOptions()
    {
        GoodsSaveOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 4, 1);
        return o;
    }
    // Used for both the save and the audit of a stock document; it carries the cost method, which
    // saveOptions() does not.
    StockDocOptions stockOptions()
    {
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 4, 1);
        o.posting.costType = costType;
        return o;
    }
    // The audits take the row version of the master row, so it is read after the save, when the
    // document has its number.
    QString version(const QString &table, const QString &key, const QString &no)
    {
        return currentRowVersion(db, table, key, no);
    }

    // One audited document of kind k (0 to 9).
    void document(int k)
    {
        // Shared by the purchase receipt and the purchase return; the other kinds build options of
        // their own type.
        PurchaseAuditOptions po;
        po.userNo = "U1";
        po.today = po.businessDate = QDate(2026, 4, 1);
        po.posting.costType = costType;
        switch (k) {
        case 0: {
            const QString no = saveNewStockin(db, goodsHeader("S1"), goodsLines(true), {}, saveOptions());
            auditStockin(db, no, version("StockinMasterTable", "StockinNo", no), std::nullopt, po);
            break;
        }
        case 1: {
            const QString no = saveNewBackout(db, goodsHeader("S1"), goodsLines(true), saveOptions());
            auditBackout(db, no, version("BackoutMasterTable", "BackoutNo", no), po);
            break;
        }
        // Other stock-ins (2) and stock-outs (5) take the same path. Description, move type,
        // master table and number column all depend on k and must be switched together.
        case 2:
        case 5: {
            const DocumentDescription &kind = k == 2 ? describedKind("FrmInStocks") : describedKind("FrmOutStocks");
            StockDocHeader h;
            h.date = day();
            h.warehouseNo = warehouse();
            h.moveType = k == 2 ? "盘盈" : "领用";
            const QString no = saveNewStockDoc(db, kind, h, stockLines(), stockOptions());
            const QString table = k == 2 ? "InStocksMasterTable" : "OutStocksMasterTable";
            auditStockDoc(db, kind, no, version(table, k == 2 ? "InStocksNo" : "OutStocksNo", no), stockOptions());
            break;
        }
        case 3: {
            SalesAuditOptions so;
            so.costType = costType;
            so.userNo = "U1";
            so.today = QDate(2026, 4, 1);
            so.businessDate = QDate(2026, 4, 2);
            GoodsHeader h = goodsHeader("C1");
            // Replaces the drawn warehouse, so that the sales all leave from W1. The draw in
            // goodsHeader() has still taken place.
            h.warehouseNo = "W1";
            QList<GoodsLine> lines = goodsLines(true, true);
            // Makes sure that a sale has at least one line to assemble, whatever was drawn;
            // rebuildEqualsPostings() requires generated assemblies. The unit has to be set along
            // with the item, because it was drawn for the item replaced here. Quantity, price and
            // discount stay as drawn.
            lines[0].itemNo = "P";  // assembled from its parts at the audit
            lines[0].unit = "套";
            lines[0].assemble = true;
            const QString no = saveNewSales(db, h, lines, {}, saveOptions());
            auditSales(db, no, version("SalesMasterTable", "SalesNo", no), false, so);
            break;
        }
        case 4: {
            SalesReturnAuditOptions ro;
            ro.userNo = "U1";
            ro.today = QDate(2026, 4, 1);
            ro.posting.costType = costType;
            const QString no = saveNewSalesBackout(db, goodsHeader("C1"), goodsLines(true), saveOptions());
            auditSalesBackout(db, no, version("SalesBackoutMasterTable", "SalesBackoutNo", no), ro);
            break;
        }
        case 6: {
            StockDocHeader h;
            h.date = day();
            h.warehouseNo = warehouse();
            QList<StockCountLine> lines;
            for (const StockDocLine &s : stockLines()) {
                StockCountLine c;
                c.itm = s.itm;
                c.itemNo = s.itemNo;
                c.unit = s.unit;
                // The drawn quantity is entered as the quantity counted, not as a movement.
                c.counted = s.quantity;
                c.unitPrice = s.unitPrice;
                lines.append(c);
            }
            const QString no = saveStockCount(db, h, lines, {}, stockOptions());
            auditStockDoc(db, describedKind("FrmCheckStocks"), no, version("CheckStocksMasterTable", "CheckStocksNo", no),
                          stockOptions());
            break;
        }
        case 7: {
            StockDocHeader h;
            h.date = day();
            // Fixed to W1 and W2 instead of drawn, so that source and target differ.
            h.warehouseNo = "W1";
            h.toWarehouseNo = "W2";
            const QString no = saveNewStockDoc(db, describedKind("FrmMoveStocks"), h, stockLines(), stockOptions());
            auditStockDoc(db, describedKind("FrmMoveStocks"), no, version("MoveMasterTable", "MoveNo", no), stockOptions());
            break;
        }
        case 8: {
            AssemblyHeader h;
            h.date = day();
            // The two warehouses are drawn separately and may be the same one. The two sets of
            // lines are separate draws as well, not tied to a parts list.
            h.inWarehouseNo = warehouse();
            h.outWarehouseNo = warehouse();
            const QString no = saveAssembly(db, h, stockLines(), stockLines(), {}, stockOptions());
            auditAssembly(db, no, version("InOutStocksMasterTable", "InOutStocksNo", no), stockOptions());
            break;
        }
        case 9: {
            StockDocHeader h;
            h.date = day();
            h.warehouseNo = warehouse();
            QList<CostLine> lines;
            // Prices from 1.0 to 30.9 less 15 give amounts from -14.0 to 15.9, so costs are
            // adjusted both up and down. The drawn quantity and unit are not used.
            for (const StockDocLine &s : stockLines())
                lines.append({s.itm, s.itemNo, "个", Money::of(s.unitPrice - 15), {}});
            const QString no = saveCostAdjustment(db, h, lines, {}, stockOptions());
            auditCostAdjustment(db, no, version("CostMasterTable", "CostNo", no), stockOptions());
            break;
        }
        }
    }
    // Receipts first (so most stock is there), then the other kinds in a
    // random order, each document of a random date.
    void documents()
    {
        // 4 receipts, then three documents of each of the ten kinds: 34 in all. As the dates are
        // random, a document audited later may well be dated before one already posted.
        for (int i = 0; i < 4; ++i)
            document(0);
        QList<int> kinds;
        for (int k = 0; k < 10; ++k)
            for (int i = 0; i < 3; ++i)
                kinds << k;
        // A Fisher-Yates shuffle with the fixture's own generator, which keeps the order under the
        // seed. bounded() excludes its limit, hence i + 1: an entry may also stay where it is.
        for (int i = int(kinds.size()) - 1; i > 0; --i)
            kinds.swapItemsAt(i, int(rng.bounded(i + 1)));
        for (int k : kinds)
            document(k);
    }
    // The options for the rebuild, with the cost method the documents were audited under.
    PostingOptions posting() const
    {
        PostingOptions o;
        o.costType = costType;
        return o;
    }
};

}  // namespace

// Checks the rebuild by comparing table contents: the ledger is read after the audits, rebuilt
// from the documents, and read again. One test does this with random documents of all kinds, one
// with a small case worked out by hand, and one with a failure in the middle of the rebuild. Each
// test works on fixtures, and so databases, of its own.
class TestLedgerRebuild : public QObject {
    Q_OBJECT

private slots:

    void rebuildEqualsPostings_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
        QTest::newRow("fixed cost") << 3;
    }
    void rebuildEqualsPostings()
    {
        QFETCH(int, costType);
        Fixture f(costType);
        f.documents();
        // Read before the ledger is spoiled below; this is the state the rebuild has to reach
        // again.
        const QStringList ledger = test::tablesRows(f.db, {"ItemMoveTable"});
        // Stock, assembly documents and sales lines were written by the audits as well. A rebuild
        // that posted to them a second time would show here.
        const QStringList others = test::tablesRows(f.db, {"StocksTable", "InOutStocksMasterTable", "SalesDetailTable"});
        // What the monthly average keeps owed at month starts below zero:
        // the rebuild keeps the same.
        const QStringList owed = test::tablesRows(f.db, {"MonthOwedState"});
        // Every kind wrote rows, generated assemblies too; services none.
        for (const char *c : {"采购入库", "采购退货", "其它入库", "销售出库", "销售退货", "其它出库", "盘点出库",
                              "调拨入库", "调拨出库", "拆组入库", "拆组出库", "成本调整"})
            QVERIFY2(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveCase = :c", {{"c", QString::fromUtf8(c)}})
                             .toInt() > 0,
                     c);
        // XC begins the numbers of sales documents, so these are the assemblies made by auditing a
        // sale.
        QVERIFY(f.db.scalar("SELECT COUNT(*) FROM InOutStocksMasterTable WHERE InOutStocksOtherNo LIKE 'XC%'").toInt() > 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemNo = 'SV'").toInt(), 0);

        // The documents' rows; the cost procedure books the adjustments of
        // shortfalls (出库 成本调整) again after them, and the twins of
        // those against transfers and parts at the pairs the goods went to
        // (入库 成本调整 "<covering>-<issue>").
        const int documentRows =
            f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE NOT (MoveCase = '成本调整' AND (MoveType = '出库' OR "
                        "RelationNo LIKE '%-%'))")
                .toInt();
        test::seedExec(f.db, "UPDATE ItemMoveTable SET ItemMoveStocksPrice = 0, MoveNote = 'x'");  // rebuilt, not kept
        // The result counts the rows posted from documents, without the adjustments excluded
        // above. The full number of rows is compared separately below.
        QCOMPARE(rebuildItemMoves(f.db, f.posting()), documentRows);
        const QStringList rebuilt = test::tablesRows(f.db, {"ItemMoveTable"});
        // The sizes come first, so that the loop can index both lists by the same i. Comparing row
        // by row then reports the first row that differs.
        QCOMPARE(rebuilt.size(), ledger.size());
        for (int i = 0; i < ledger.size(); ++i)
            QCOMPARE(rebuilt[i], ledger[i]);
        QCOMPARE(test::tablesRows(f.db, {"StocksTable", "InOutStocksMasterTable", "SalesDetailTable"}), others);
        QCOMPARE(test::tablesRows(f.db, {"MonthOwedState"}), owed);
    }

    // An other stock-in of 10 @ 2 into W1 and a transfer of 4 of it to W2,
    // entered in one second and audited in that order, then an issue of 3
    // from W2: the transfer moves 8.00 and W2 issues at 2 a unit whichever
    // of the two numbers sorts first; the rebuilt ledger keeps that order,
    // and the month-end closing reads the month in it.
    void oneSecondKeepsItsPostingOrder_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("prefix");  // of the stock-in; a transfer's number begins with DB
        // Two methods with two prefixes make four cases. Compared as text, DB comes before RK but
        // after AR, so the transfer's number sorts first in one case and second in the other.
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, transfer numbered first", method) << costType << "RK";
            QTest::addRow("%s, stock-in numbered first", method) << costType << "AR";
        }
    }
    void oneSecondKeepsItsPostingOrder()
    {
        QFETCH(int, costType);
        QFETCH(QString, prefix);
        Fixture f(costType);
        // The note of the move type becomes the prefix of the stock-in's number, which is how the
        // test chooses the sort order. The check on both numbers below confirms it.
        test::seedExec(f.db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '调入', :p)", {{"p", prefix}});
        StockDocLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 10;
        l.unitPrice = 2;
        StockDocHeader h;
        h.date = QDate(2026, 1, 10);
        h.warehouseNo = "W1";
        h.moveType = "调入";
        const QString in = saveNewStockDoc(f.db, describedKind("FrmInStocks"), h, {l}, f.stockOptions());
        StockDocHeader m;
        m.date = h.date;
        m.warehouseNo = "W1";
        m.toWarehouseNo = "W2";
        // The line is reused: item, unit and the price of 2 stay, only the quantity changes.
        l.quantity = 4;
        const QString move = saveNewStockDoc(f.db, describedKind("FrmMoveStocks"), m, {l}, f.stockOptions());
        QVERIFY2(in.startsWith(prefix) && move.startsWith("DB"), qPrintable(in + " " + move));
        // With equal creation times, neither time nor number tells which came first; what remains
        // is the order of the audits below. The row versions are read after this update, so they
        // belong to the changed rows.
        for (const char *table : {"InStocksMasterTable", "MoveMasterTable"})
            test::seedExec(f.db, QString("UPDATE %1 SET CreateTime = '2026-01-10 09:00:00'").arg(table));
        auditStockDoc(f.db, describedKind("FrmInStocks"), in, f.version("InStocksMasterTable", "InStocksNo", in), f.stockOptions());
        auditStockDoc(f.db, describedKind("FrmMoveStocks"), move, f.version("MoveMasterTable", "MoveNo", move), f.stockOptions());
        StockDocHeader o;
        o.date = QDate(2026, 1, 11);
        o.warehouseNo = "W2";
        o.moveType = "领用";
        l.quantity = 3;
        // Far from the cost of 2 on purpose: an issue costed at its own price would come to 150
        // instead of 6.
        l.unitPrice = 50;
        const QString out = saveNewStockDoc(f.db, describedKind("FrmOutStocks"), o, {l}, f.stockOptions());
        auditStockDoc(f.db, describedKind("FrmOutStocks"), out, f.version("OutStocksMasterTable", "OutStocksNo", out),
                      f.stockOptions());

        // Run after the audits and again after the rebuild, with the step's name as the message,
        // so both must give the same hand-worked figures.
        const auto check = [&](const char *when) {
            const auto value = [&](const char *sql, const QString &no) {
                return f.db.scalar(sql, {{"n", no}}).toDouble();
            };
            // A transfer has a row for either warehouse under one number, so the incoming one is
            // picked by W2: 4 at 2 is 8.
            QVERIFY2(qFuzzyCompare(value("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = :n AND "
                                         "WarehouseNo = 'W2'",
                                         move),
                                   8.0),
                     when);
            // 3 at 2 is 6.
            QVERIFY2(qFuzzyCompare(value("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n", out), 6.0),
                     when);
            QVERIFY2(qFuzzyCompare(value("SELECT ItemMoveOutUnitPrice FROM ItemMoveTable WHERE RelationNo = :n", out),
                                   2.0),
                     when);
            // The unit price W2 is left with after the issue. The item number is bound to :n here,
            // where the other queries bind a document number.
            QVERIFY2(qFuzzyCompare(value("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2' "
                                         "AND ItemNo = :n",
                                         "A"),
                                   2.0),
                     when);
        };
        check("audited");
        const QStringList ledger = test::tablesRows(f.db, {"ItemMoveTable"});
        // No cost adjustments arise in this case, so the number of document rows is the whole
        // ledger.
        QCOMPARE(rebuildItemMoves(f.db, f.posting()), int(ledger.size()));
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledger);
        check("rebuilt");

        test::seedExec(f.db, "UPDATE LockTable SET Month_1 = 0 WHERE LockYear = '2026'");
        MonthCloseOptions close;
        close.costType = costType;
        closeMonth(f.db, 2026, 1, close);
        // In, out and end of the month: quantity and value.
        const QMap<QString, QList<double>> expected{{"W1", {10, 20, 4, 8, 6, 12}}, {"W2", {4, 8, 3, 6, 1, 2}}};
        // The columns are selected in the order of the expected lists. For W1, 10 in at 2 is 20,
        // less 4 worth 8 leaves 6 worth 12; for W2, 4 worth 8 less 3 worth 6 leaves 1 worth 2.
        QSqlQuery q = f.db.exec("SELECT WarehouseNo, CurrentInQuantity, CurrentInPrice, CurrentOutQuantity, "
                                "CurrentOutPrice, EndQuantity, EndPrice FROM MonthInOutStocksTable WHERE "
                                "InOutYear = '2026' AND InOutMonth = '01' AND ItemNo = 'A'");
        QMap<QString, QList<double>> closed;
        // Column 0 is the key, columns 1 to 6 the values. They are rounded to six decimals because
        // the maps are compared exactly. A second row for a warehouse would lengthen its list and
        // fail the comparison.
        while (q.next())
            for (int c = 1; c <= 6; ++c)
                closed[q.value(0).toString()] << std::round(q.value(c).toDouble() * 1e6) / 1e6;
        QCOMPARE(closed, expected);
        // The closing reads the ledger and must leave it unchanged.
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledger);
    }

    // The insert of the very last row (a cost adjustment's) fails: the
    // ledger stays as it was.
    void failureKeepsTheLedger()
    {
        Fixture f(1);
        f.documents();
        const QStringList ledger = test::tablesRows(f.db, {"ItemMoveTable"});
        {
            // The rebuild writes as many rows as the ledger held, so that number marks its last
            // insert. By then the old rows have been replaced, and only a complete rollback brings
            // them back.
            test::FailingTrigger fail(f.db, "ItemMoveTable", "INSERT", int(ledger.size()));
            QVERIFY_THROWS_EXCEPTION(db::DbError, rebuildItemMoves(f.db, f.posting()));
        }
        QCOMPARE(test::tablesRows(f.db, {"ItemMoveTable"}), ledger);
        // An empty set of documents: an empty ledger.
        Fixture empty(1);
        // A new fixture has master data but no documents, so the rebuild finds nothing to post and
        // returns 0 without an error.
        QCOMPARE(rebuildItemMoves(empty.db, empty.posting()), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestLedgerRebuild)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_ledgerrebuild.moc"
