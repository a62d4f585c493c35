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

const QDate kDay(2026, 6, 10);

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        test::addPartner(db, "P1", "华东商贸", "客户");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "门市");
        test::addEmployee(db, "E1", "张三");
        db.exec("INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', 'PY'), "
                "('出库', '领用', '')");
        test::openAllMonths(db, 2026);
    }
};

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

GoodsSaveOptions goodsOptions()
{
    GoodsSaveOptions o;
    o.userNo = "U1";
    o.today = QDate(2026, 6, 11);
    return o;
}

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

Save stockSave(const DocumentDescription &kind)
{
    return [&kind](db::Database &db, double q, double, double) {
        const QString type = kind.moveDirection == QStringLiteral("入库")   ? "盘盈"
                             : kind.moveDirection == QStringLiteral("出库") ? "领用"
                                                                            : "";
        saveNewStockDoc(db, kind, stockHeader(type), {stockLine(1, 1), stockLine(2, q)}, stockOptions());
    };
}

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
        const QStringList before = test::tablesRows(f.db, kTables);
        try {
            saves[save](f.db, quantity, discount, rate);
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
        saves[save](f.db, quantity, discount, rate);
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineRanges)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lineranges.moc"
