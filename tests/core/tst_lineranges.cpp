// KELVO_DB_TEST
// Signs and ranges of typed line figures: a quantity below 0 on a document
// whose direction the lines keep (returns, deliveries, issues, transfers,
// counts, assemblies), a discount or a tax rate outside 0 to 100 per cent
// are refused at the line's cell with a text naming the line, and nothing
// is stored. A receipt of goods may still carry a negative line (it takes
// goods back).
#include "core/documentdesc.h"
#include "core/assemblydoc.h"
#include "core/lineamounts.h"
#include "core/orderdoc.h"
#include "core/quotationdoc.h"
#include "core/salessave.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Small builders make valid headers, lines and options, and each Save wraps one kind of document
// so that a test hands it just a quantity, a discount and a rate for the second line. The refusal
// test picks a Save by its index in a list, runs it on a freshly seeded Fixture and compares the
// tables before and after, so a half-done save would show. saveLines serves the later tests
// instead: it chooses the save function from the document's description and takes plain quantities
// at a fixed high price. The keys the builders write must match those the Fixture seeds.
const QDate kDay(2026, 6, 10);

// A test database with the master rows the builders refer to. Each test row makes its own, so
// nothing saved by one row reaches the next.
class Fixture {
public:
    test::TestDatabase t;
    // Bound to the database inside t, so it must stay declared after t: members are initialised in
    // the order of their declaration.
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        test::addPartner(db, "P1", "华东商贸", "客户");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "门市");
        test::addEmployee(db, "E1", "张三");
        // The two move types are the ones stockSave and saveLines put on receipts and issues; a
        // name changed here must change there too.
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', 'PY'), "
                "('出库', '领用', '')");
        // The documents are dated kDay, in June 2026, so the months of that year have to be open
        // before a save.
        test::openAllMonths(db, 2026);
    }
};

// One header serves the four goods kinds, purchase and sales alike, so P1 stands as the partner on
// either side. The end date is 30 days after kDay, 10 July 2026.
GoodsHeader goodsHeader()
{
    GoodsHeader h;
    h.date = kDay;
    h.customerNo = "P1";
    h.userNo = "E1";
    h.warehouseNo = "W1";
    h.endDate = kDay.addDays(30);
    return h;
}

GoodsLine goodsLine(int itm, double q, double discount, double rate)
{
    GoodsLine l;
    l.itm = itm;
    l.itemNo = itm == 1 ? "A" : "B";
    l.unit = "个";
    l.quantity = q;
    l.unitPrice = 10;
    l.discount = discount;
    l.rate = rate;
    return l;
}

// U1 is the user the Fixture grants all rights. The current day is handed over as a fixed date,
// one day after kDay, so the document date does not lie in the future and the machine's clock
// plays no part.
GoodsSaveOptions goodsOptions()
{
    GoodsSaveOptions o;
    o.userNo = "U1";
    o.today = QDate(2026, 6, 11);
    return o;
}

// Both warehouses are filled in whatever the kind, and they differ, as a transfer needs two. The
// type is empty for documents without a move type, such as counts and transfers.
StockDocHeader stockHeader(const QString &type)
{
    StockDocHeader h;
    h.date = kDay;
    h.warehouseNo = "W1";
    h.toWarehouseNo = "W2";
    h.person = "E1";
    h.moveType = type;
    return h;
}

// Same numbering rule as goodsLine: 1 is item A, anything else item B. Stock lines get no discount
// or rate, which is why their Saves ignore those two arguments.
StockDocLine stockLine(int itm, double q)
{
    StockDocLine l;
    l.itm = itm;
    l.itemNo = itm == 1 ? "A" : "B";
    l.unit = "个";
    l.quantity = q;
    l.unitPrice = 3;
    return l;
}

StockDocOptions stockOptions()
{
    StockDocOptions o;
    o.userNo = "U1";
    o.today = QDate(2026, 6, 11);
    return o;
}

// A save of a document of two lines whose second line carries the figures.
using Save = std::function<void(db::Database &, double q, double discount, double rate)>;

// The number is captured by value, so the returned Save can be kept in a list. Any number other
// than 0, 1 or 2 gives a purchase receipt.
Save goodsSave(int kind)
{
    return [kind](db::Database &db, double q, double d, double r) {
        const QList<GoodsLine> lines{goodsLine(1, 1, 100, 13), goodsLine(2, q, d, r)};
        switch (kind) {
        case 0: saveNewBackout(db, goodsHeader(), lines, goodsOptions()); break;
        case 1: saveNewSales(db, goodsHeader(), lines, {}, goodsOptions()); break;
        case 2: saveNewSalesBackout(db, goodsHeader(), lines, goodsOptions()); break;
        default: saveNewStockin(db, goodsHeader(), lines, {}, goodsOptions()); break;
        }
    };
}

void saveQuotation(db::Database &db, double q, double d, double r)
{
    QuotationHeader h;
    h.date = kDay;
    h.customerNo = "P1";
    h.person = "E1";
    QuotationLine good, bad;
    good.itemNo = "A";
    good.unit = bad.unit = "个";
    good.quantity = 1;
    good.unitPrice = bad.unitPrice = 10;
    bad.itemNo = "B";
    bad.quantity = q;
    bad.discount = d;
    bad.rate = r;
    QuotationSaveOptions o;
    o.userNo = "U1";
    o.today = QDate(2026, 6, 11);
    saveNewQuotation(db, h, {good, bad}, o);
}

// The lambda holds a reference to the description, not a copy, so the description must outlive the
// returned Save.
Save stockSave(const DocumentDescription &kind)
{
    return [&kind](db::Database &db, double q, double, double) {
        // Receipts and issues need a move type that the Fixture has seeded for their direction; a
        // kind with another direction, such as a transfer, gets an empty one.
        const QString type = kind.moveDirection == QStringLiteral("入库")   ? "盘盈"
                             : kind.moveDirection == QStringLiteral("出库") ? "领用"
                                                                            : "";
        saveNewStockDoc(db, kind, stockHeader(type), {stockLine(1, 1), stockLine(2, q)}, stockOptions());
    };
}

// The figure under test goes into the counted quantity, not into a moved quantity, so a refusal is
// expected at column 11 instead of 10.
void saveCount(db::Database &db, double q, double, double)
{
    QList<StockCountLine> lines(2);
    lines[0].itm = 1;
    lines[0].itemNo = "A";
    lines[1].itm = 2;
    lines[1].itemNo = "B";
    lines[0].unit = lines[1].unit = "个";
    lines[0].counted = 1;
    lines[1].counted = q;
    saveStockCount(db, stockHeader({}), lines, {}, stockOptions());
}

void saveAssemblyWith(db::Database &db, double q, double, double)
{
    AssemblyHeader h;
    h.date = kDay;
    h.inWarehouseNo = "W1";
    h.outWarehouseNo = "W1";
    h.person = "E1";
    saveAssembly(db, h, {stockLine(1, 1)}, {stockLine(1, 1), stockLine(2, q)}, {}, stockOptions());
}

// A new document of lines of the quantities at 100,000 (items A, B, ...),
// quantities kept to two places; its number.
QString saveLines(db::Database &db, const DocumentDescription &kind, const QList<double> &quantities)
{
    // The high price makes a late rounding visible: 2.345 pieces would give 234,500 if the amount
    // were worked out first, but 235,000 once the quantity is kept as 2.35.
    constexpr double kPrice = 100000;
    const QString form = kind.formName;
    // One letter for each line, so at most two quantities can be passed; a third would read past
    // the end and name an item the Fixture does not have.
    const QString items = "AB";
    // Stock documents are told by their description and leave here; the remaining kinds are told
    // by form name, and one that matches no name ends up as a purchase receipt at the bottom.
    if (kind.stockMove) {
        QList<StockDocLine> lines;
        for (int i = 0; i < quantities.size(); ++i) {
            lines << stockLine(i + 1, quantities[i]);
            lines.last().unitPrice = kPrice;
        }
        const QString type = kind.moveDirection == QStringLiteral("入库")   ? "盘盈"
                             : kind.moveDirection == QStringLiteral("出库") ? "领用"
                                                                            : "";
        return saveNewStockDoc(db, kind, stockHeader(type), lines, stockOptions());
    }
    if (form == "FrmQuotation") {
        QuotationHeader h;
        h.date = kDay;
        h.customerNo = "P1";
        h.person = "E1";
        QList<QuotationLine> lines;
        for (int i = 0; i < quantities.size(); ++i) {
            QuotationLine l;
            l.itemNo = items[i];
            l.unit = "个";
            l.quantity = quantities[i];
            l.unitPrice = kPrice;
            lines << l;
        }
        QuotationSaveOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        return saveNewQuotation(db, h, lines, o);
    }
    // Purchase and sales orders share one save function, and the description passed to it tells
    // them apart.
    if (form == "FrmSpeakfor" || form == "FrmSalesSpeakfor") {
        OrderHeader h;
        h.date = kDay;
        h.customerNo = "P1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        QList<OrderLine> lines;
        for (int i = 0; i < quantities.size(); ++i) {
            OrderLine l;
            l.itm = i + 1;
            l.itemNo = items[i];
            l.unit = "个";
            l.quantity = quantities[i];
            l.unitPrice = kPrice;
            l.needDate = kDay;
            lines << l;
        }
        OrderSaveOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        return saveNewOrder(db, kind, h, lines, o);
    }
    QList<GoodsLine> lines;
    for (int i = 0; i < quantities.size(); ++i) {
        // Discount 100 and rate 0 leave the amount as quantity times price, so the expected
        // figures hold for goods documents as for the others.
        lines << goodsLine(i + 1, quantities[i], 100, 0);
        lines.last().unitPrice = kPrice;
    }
    if (form == "FrmBackOut")
        return saveNewBackout(db, goodsHeader(), lines, goodsOptions());
    if (form == "FrmSales")
        return saveNewSales(db, goodsHeader(), lines, {}, goodsOptions());
    if (form == "FrmSalesBackout")
        return saveNewSalesBackout(db, goodsHeader(), lines, goodsOptions());
    return saveNewStockin(db, goodsHeader(), lines, {}, goodsOptions());
}

// The tables compared before and after a refused save. A change in a table not listed here goes
// unnoticed, so a new kind of document needs its tables added. NumberTable is included so that a
// refused save must leave it alone too.
const QStringList kTables{"BackoutMasterTable", "BackoutDetailTable", "SalesMasterTable", "SalesDetailTable",
                          "SalesBackoutMasterTable", "SalesBackoutDetailTable", "StockinMasterTable",
                          "StockinDetailTable", "QuotationMasterTable", "QuotationDetailTable",
                          "InStocksMasterTable", "InStocksDetailTable", "OutStocksMasterTable", "OutStocksDetailTable",
                          "MoveMasterTable", "MoveDetailTable", "CheckStocksMasterTable", "CheckStocksDetailTable",
                          "InOutStocksMasterTable", "InOutStocksInTable", "InOutStocksOutTable", "NumberTable"};

}  // namespace

class TestLineRanges : public QObject {
    Q_OBJECT

private slots:
    void badFiguresRefused_data()
    {
        // The first figure is an index into the list of Saves in badFiguresRefused, and the two
        // must be kept in step. The column is the cell the refusal must point at: 10 for a
        // quantity, 11 for a counted quantity, 12 for a discount, 13 for a tax rate.
        QTest::addColumn<int>("save");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        const QString negative = negativeQuantityText(2);
        const QString discount = discountRangeText(2);
        const QString rate = taxRateRangeText(2);
        QTest::newRow("采购退货 数量 -2") << 0 << -2.0 << 100.0 << 13.0 << 10 << negative;
        QTest::newRow("采购退货 折扣 150") << 0 << 2.0 << 150.0 << 13.0 << 12 << discount;
        QTest::newRow("销售出库 数量 -1") << 1 << -1.0 << 100.0 << 13.0 << 10 << negative;
        QTest::newRow("销售出库 折扣 -50") << 1 << 1.0 << -50.0 << 13.0 << 12 << discount;
        QTest::newRow("销售出库 折扣 150") << 1 << 1.0 << 150.0 << 13.0 << 12 << discount;
        QTest::newRow("销售出库 税率 -1") << 1 << 1.0 << 100.0 << -1.0 << 13 << rate;
        QTest::newRow("销售出库 税率 101") << 1 << 1.0 << 100.0 << 101.0 << 13 << rate;
        QTest::newRow("销售退货 数量 -3") << 2 << -3.0 << 100.0 << 13.0 << 10 << negative;
        QTest::newRow("采购入库 折扣 -50") << 3 << 1.0 << -50.0 << 13.0 << 12 << discount;
        QTest::newRow("销售报价 折扣 -50") << 4 << 1.0 << -50.0 << 13.0 << 12 << discount;
        QTest::newRow("销售报价 税率 150") << 4 << 1.0 << 100.0 << 150.0 << 13 << rate;
        QTest::newRow("其它出库 数量 -1") << 5 << -1.0 << 100.0 << 0.0 << 10 << negative;
        QTest::newRow("库存调拨 数量 -1") << 6 << -1.0 << 100.0 << 0.0 << 10 << negative;
        QTest::newRow("库存盘点 实盘 -1") << 7 << -1.0 << 100.0 << 0.0 << 11 << negative;
        QTest::newRow("商品拆组 数量 -1") << 8 << -1.0 << 100.0 << 0.0 << 10 << negative;
    }
    void badFiguresRefused()
    {
        QFETCH(int, save);
        QFETCH(double, quantity);
        QFETCH(double, discount);
        QFETCH(double, rate);
        QFETCH(int, column);
        QFETCH(QString, text);
        // The order gives the index used in the data rows. Index 5 is the issue here but the
        // receipt in edgesAccepted, so rows cannot be moved between the two tests unchanged.
        const QList<Save> saves{goodsSave(0),
                                goodsSave(1),
                                goodsSave(2),
                                goodsSave(3),
                                saveQuotation,
                                stockSave(describedKind("FrmOutStocks")),
                                stockSave(describedKind("FrmMoveStocks")),
                                saveCount,
                                saveAssemblyWith};
        Fixture f;
        // Taken after the seeding, so only what the save itself writes can make a difference.
        const QStringList before = test::tablesRows(f.db, kTables);
        try {
            saves[save](f.db, quantity, discount, rate);
            // Reached only when the save went through; it ends the test at once. An exception
            // other than LineRefused is not caught below, so a refusal without a line and a cell
            // does not pass either.
            QFAIL("saved");
        } catch (const LineRefused &e) {
            QCOMPARE(e.message(), text);
            QCOMPARE(e.itm(), 2);
            QCOMPARE(e.column(), column);
        }
        QCOMPARE(test::tablesRows(f.db, kTables), before);
    }

    // The edges of the ranges pass, and receipts keep their negative lines.
    void edgesAccepted_data()
    {
        QTest::addColumn<int>("save");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("rate");
        QTest::newRow("销售出库 折扣 0 税率 0") << 1 << 1.0 << 0.0 << 0.0;
        // Quantity 0 is used on purpose beside the two upper edges: zero is not below 0, so this
        // row covers that limit as well.
        QTest::newRow("销售出库 折扣 100 税率 100") << 1 << 0.0 << 100.0 << 100.0;
        QTest::newRow("采购入库 数量 -2") << 3 << -2.0 << 100.0 << 13.0;
        QTest::newRow("其它入库 数量 -2") << 5 << -2.0 << 100.0 << 0.0;
        QTest::newRow("库存盘点 实盘 0") << 7 << 0.0 << 100.0 << 0.0;
    }
    void edgesAccepted()
    {
        QFETCH(int, save);
        QFETCH(double, quantity);
        QFETCH(double, discount);
        QFETCH(double, rate);
        const QList<Save> saves{goodsSave(0), goodsSave(1), goodsSave(2), goodsSave(3), saveQuotation,
                                stockSave(describedKind("FrmInStocks")), stockSave(describedKind("FrmMoveStocks")), saveCount};
        Fixture f;
        // There is nothing to compare: a refused figure throws, and the exception leaving the test
        // makes it fail.
        saves[save](f.db, quantity, discount, rate);
    }

    // A quantity finer than the firm keeps is rounded to its places where
    // it enters the core, before the amounts are worked out: the stored line
    // and its document's totals agree.
    void quantityKeptToFirmPlaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("kept");    // quantity, amount (at 100,000 the piece)
        const QStringList kinds{"FrmStockin", "FrmBackOut", "FrmSales", "FrmSalesBackout", "FrmSpeakfor",
                                "FrmSalesSpeakfor", "FrmQuotation", "FrmInStocks", "FrmOutStocks", "FrmMoveStocks"};
        for (const QString &kind : kinds) {
            // Unrounded, 0.00005 at 100,000 would give an amount of 5; kept to two places the
            // quantity is 0, and so is the amount.
            QTest::addRow("%s 0.00005", qPrintable(kind)) << kind << 0.00005 << "0.00000|0.00000";
            QTest::addRow("%s 2.345", qPrintable(kind)) << kind << 2.345 << "2.35000|235000.00000";
            // As a double 1.005 lies slightly below its written value, so plain rounding of the
            // binary figure could give 1.00. The expected 1.01 asks for rounding by the decimal
            // figure.
            QTest::addRow("%s 1.005", qPrintable(kind)) << kind << 1.005 << "1.01000|101000.00000";
        }
    }
    void quantityKeptToFirmPlaces()
    {
        QFETCH(QString, kind);
        QFETCH(double, quantity);
        QFETCH(QString, kept);
        Fixture f;
        const DocumentDescription &d = describedKind(kind);
        const QString no = saveLines(f.db, d, {quantity});
        // Kinds with a posted quantity column are checked there, the others in their ordinary
        // quantity column.
        const QString lineQuantity = d.postedQuantityColumn.isEmpty() ? d.quantityColumn : d.postedQuantityColumn;
        QString totalQuantity = d.columns.column(ColumnRole::TotalQuantity);
        // This name fits the quotation only. Another kind without a total quantity column in its
        // description would be queried with the wrong name.
        if (totalQuantity.isEmpty())
            totalQuantity = "QuotationTotalQuantity";
        auto figures = [&](const QString &table, const QString &q, const QString &a) {
            return test::queryRows(f.db,
                                   QString("SELECT %1, %2 FROM %3 WHERE %4 = :n").arg(q, a, table, d.keyColumn),
                                   {{"n", no}}, 5);
        };
        // With a single line the document's totals equal the line's figures, so one expected text
        // serves both tables. Comparing with a list of one entry also checks that exactly one row
        // was stored.
        QCOMPARE(figures(d.detailTable, lineQuantity, d.amountColumn), QStringList{kept});
        QCOMPARE(figures(d.masterTable, totalQuantity, d.totalColumn), QStringList{kept});
    }

    // Lines within the bound of amounts whose sum lies beyond it: the total
    // is refused, naming it, and nothing is stored.
    void totalBeyondMoneyRefused_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"FrmStockin", "FrmSales", "FrmSpeakfor", "FrmSalesSpeakfor", "FrmQuotation",
                                 "FrmInStocks", "FrmMoveStocks"})
            QTest::newRow(kind) << QString(kind);
    }
    void totalBeyondMoneyRefused()
    {
        QFETCH(QString, kind);
        Fixture f;
        // Orders are saved in this test too, and kTables lacks their four tables.
        const QStringList tables = kTables + QStringList{"SpeakforMasterTable", "SpeakforDetailTable",
                                                         "SalesSpeakforMasterTable", "SalesSpeakforDetailTable"};
        const QStringList before = test::tablesRows(f.db, tables);
        // Each line comes to 600,000 x 100,000 = 6e10 and the two together to 1.2e11. The test
        // works only while the bound of amounts lies between these figures; otherwise a line would
        // be refused first or the total would pass.
        QCOMPARE(test::refusal([&] { saveLines(f.db, describedKind(kind), {6e5, 6e5}); }),
                 QString("合计金额超出可记录的范围，请您重新录入。"));
        QCOMPARE(test::tablesRows(f.db, tables), before);
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineRanges)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lineranges.moc"
