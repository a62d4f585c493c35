// KELVO_DB_TEST
// Other stock-in and stock-out documents: numbering by movement type, the
// saved rows, and the audit and cancel-audit of stock, ledger and cost
// rows, with hand-worked figures.
#include "core/documentdesc.h"
#include "core/documentservice.h"
#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QtTest>
#include <cmath>
#include <limits>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// The shared document date. It lies in June, the month concurrencyAndLock() later locks through
// Month_6, and one day before the "today" that options() hands to the services.
const QDate kDay(2026, 6, 10);

using test::queryRows;

// Takes a snapshot of stock, ledger and cost rows together. Tests compare one from before an
// action with one from after it, to show that a refusal changed nothing or that a cancel-audit
// undid the whole posting. Document tables are not in it, so status and check person need their
// own queries.
QStringList postingTables(db::Database &db)
{
    return test::tablesRows(db, {"StocksTable", "ItemMoveTable", "StockinUnitPriceTable"}, 4);
}

// Each test that touches the database builds its own Fixture, so counts such as "one ledger row"
// hold whatever ran before, and the tests need no order among themselves.
class Fixture {
public:
    // Must stay declared above db: members are initialised in declaration order, and db is a
    // reference obtained from this object.
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '主仓'), ('W2', '门市')");
        // One 箱 is 12 个. The factor turns a line in boxes into the pieces that stock and ledger
        // rows count, so 1 箱 at 60.00 is posted as 12 at 5.00.
        test::addItems(db, {{"A", "个", "箱", 12, false, 3}});
        test::addEmployee(db, "E1", "张三");
        // Each direction gets one movement type with a MoveNote and one without, so numbering()
        // can reach both the type's own prefix and the fallback.
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', 'PY'), "
                "('入库', '赠品', ''), ('出库', '报损', 'BS'), ('出库', '领用', '')");
        test::openAllMonths(db, 2026);
    }

    // Leaves the number empty, which suits a new document; a test that changes a saved one sets
    // h.number itself. Transfers and counts have no movement type and pass an empty string, and a
    // transfer also has to fill in toWarehouseNo.
    static StockDocHeader header(const QString &type)
    {
        StockDocHeader h;
        h.date = kDay;
        h.warehouseNo = "W1";
        h.person = "E1";
        h.moveType = type;
        return h;
    }
    // The price belongs to the unit given, not to the piece: line(1, 30, "箱") is a box for 30.00.
    // The line number is fixed at 1, so a second line in the same document needs its own itm.
    static StockDocLine line(double q, double p, const QString &unit = "个")
    {
        StockDocLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = unit;
        l.quantity = q;
        l.unitPrice = p;
        return l;
    }
    // costType 1 is the moving average, 2 the monthly average and 3 fixed cost, as the rows of
    // transferChainKeepsValue_data() name them. With zeroStock on, an audit or cancel-audit that
    // would take stock below zero is refused.
    static StockDocOptions options(int costType = 1, bool zeroStock = false)
    {
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = costType;
        o.posting.zeroStock = zeroStock;
        return o;
    }
    // Reads the version as it stands at the moment of the call. Every save or audit can move it
    // on, so tests ask again before each command, except where a stale version is the point.
    QString version(const DocumentDescription &kind, const QString &no)
    {
        return currentRowVersion(db, kind.masterTable, kind.keyColumn, no);
    }
    // Saves a receipt into W1 and audits it at once, so the goods are in stock and in the ledger
    // on return. The number it returns is what a later cancel-audit needs.
    QString in(double q, double p, const QString &unit = "个", int costType = 1)
    {
        const QString no = saveNewStockDoc(db, describedKind("FrmInStocks"), header("盘盈"), {line(q, p, unit)}, options(costType));
        auditStockDoc(db, describedKind("FrmInStocks"), no, version(describedKind("FrmInStocks"), no), options(costType));
        return no;
    }
};

}  // namespace

class TestStockDocs : public QObject {
    Q_OBJECT
private slots:

    // The stock document kinds are the descriptions with stockMove, each
    // served, audited and laid out from its description alone.
    void kindsFromTheirDescriptions_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("toWarehouse");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("postedQuantity");
        QTest::newRow("stock-in") << "FrmInStocks" << int(posting::MoveKind::OtherIn) << "入库" << "" << false
                                  << false << "InStocksQuantity";
        QTest::newRow("stock-out") << "FrmOutStocks" << int(posting::MoveKind::OtherOut) << "出库" << "" << true
                                   << false << "OutStocksQuantity";
        // The description names only the issuing side, TransferOut. The audit still writes a
        // second ledger row for the receiving warehouse, as transfer() checks.
        QTest::newRow("transfer") << "FrmMoveStocks" << int(posting::MoveKind::TransferOut) << ""
                                  << "MoveToWarehouseNo" << true << false << "MoveQuantity";
        // A count has no direction of its own, and what it posts is the stored difference, not the
        // counted quantity. The sign of that difference decides whether stock rises or falls.
        QTest::newRow("count") << "FrmCheckStocks" << int(posting::MoveKind::StockCount) << "" << "" << true << true
                               << "DifferenceStocksQuantity";
    }
    void kindsFromTheirDescriptions()
    {
        QFETCH(QString, form);
        QStringList kinds;
        for (const DocumentDescription &d : documentDescriptions())
            if (d.stockMove)
                kinds << d.formName;
        // The comparison includes the order of the descriptions, and it runs for every data row.
        // Adding a kind with stockMove therefore means extending this list as well as the data
        // table.
        QCOMPARE(kinds, QStringList({"FrmInStocks", "FrmOutStocks", "FrmMoveStocks", "FrmCheckStocks"}));
        const DocumentDescription &d = describedKind(form);
        QTEST(int(*d.stockMove), "move");
        QTEST(d.moveDirection, "direction");
        QTEST(d.toWarehouseColumn, "toWarehouse");
        QTEST(!d.takesGoodsBack, "positive");
        QTEST(d.countedLines, "counted");
        QVERIFY(!d.noNumberRefusal.isEmpty());
        // The audit posts the kind's ledger lines from its detail table's quantity.
        const GoodsAuditKind &audit = stockDocAuditKind(d);
        // Compares addresses, not contents: the audit kind has to point at the very description
        // that describedKind() returns, not at a copy of it.
        QCOMPARE(audit.doc, &d);
        QTEST(int(audit.moveKind), "move");
        QTEST(audit.quantityColumn, "postedQuantity");
        QCOMPARE(audit.amountColumn, d.amountColumn);
        QCOMPARE(audit.warehouseColumn, d.warehouseColumn);
        // One service per kind, the same one for every lookup.
        QCOMPARE(&stockDocService(d), &stockDocService(describedKind(form.toLower())));
        QVERIFY(d.columns.has(ColumnRole::WorkPerson) && d.columns.has(ColumnRole::LineNote));
    }

    // A quantity, price or amount money cannot hold: refused at its cell of
    // the line, nothing stored.
    void unrecordableLineRefused_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::newRow("infinite quantity") << std::numeric_limits<double>::infinity() << 1.0 << 10 << "数量";
        // 1e308 is still a finite double, so a test for infinity alone would let it through; the
        // refusal has to come from the range that money can hold.
        QTest::newRow("1e308 quantity") << 1e308 << 1.0 << 10 << "数量";
        QTest::newRow("1e308 price") << 1.0 << 1e308 << 11 << "单价";
        // Quantity and price each pass on their own here, and only the product, 1e16, is out of
        // range. That is why the refusal points at the amount cell, column 12, and not at 10 or
        // 11.
        QTest::newRow("amount beyond the range") << 1e9 << 1e7 << 12 << "金额";
    }
    void unrecordableLineRefused()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(int, column);
        QFETCH(QString, title);
        Fixture f;
        // NumberTable is included so that a refused save is also shown not to use up a document
        // number.
        const QStringList tables{"InStocksMasterTable", "InStocksDetailTable", "NumberTable"};
        const QStringList before = test::tablesRows(f.db, tables);
        StockDocLine bad = Fixture::line(quantity, price);
        // The bad line comes second, behind a valid one. This shows that the refusal carries the
        // line's own number and that the valid first line is not stored without it.
        bad.itm = 2;
        try {
            saveNewStockDoc(f.db, describedKind("FrmInStocks"), Fixture::header("盘盈"), {Fixture::line(1, 1), bad},
                            Fixture::options());
            QFAIL("saved");
        } catch (const LineRefused &e) {
            QCOMPARE(e.itm(), 2);
            QCOMPARE(e.column(), column);
            QVERIFY2(e.message().startsWith(QString("第【2】项的%1").arg(title)), qPrintable(e.message()));
        }
        QCOMPARE(test::tablesRows(f.db, tables), before);
    }

    // q × p exactly: 3 × 87402.555 is 262207.665, stored as .67.
    void amountExact()
    {
        Fixture f;
        const QString no = saveNewStockDoc(f.db, describedKind("FrmInStocks"), Fixture::header("盘盈"),
                                           {Fixture::line(3, 87402.555)}, Fixture::options());
        // The product lies exactly on a half cent, which a binary double cannot hold, so plain
        // floating-point arithmetic could end up at .66. QCOMPARE allows doubles only a relative
        // difference of about 1e-12, far below a cent at this size, so it would catch that.
        QCOMPARE(f.db.scalar("SELECT InStocksPrice FROM InStocksDetailTable WHERE InStocksNo = :n", {{"n", no}})
                     .toDouble(),
                 262207.67);
    }

    // The number starts with the movement type's MoveNote, else RK / CK; a
    // change keeps it, and keeps the time of day of CreateTime.
    void numbering_data()
    {
        QTest::addColumn<bool>("out");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("in, own prefix") << false << "盘盈" << "PY";
        QTest::newRow("in, empty MoveNote") << false << "赠品" << "RK";
        QTest::newRow("out, own prefix") << true << "报损" << "BS";
        QTest::newRow("out, empty MoveNote") << true << "领用" << "CK";
    }
    void numbering()
    {
        QFETCH(bool, out);
        QFETCH(QString, type);
        Fixture f;
        const DocumentDescription &kind = out ? describedKind("FrmOutStocks") : describedKind("FrmInStocks");
        const QString no = saveNewStockDoc(f.db, kind, Fixture::header(type), {Fixture::line(2, 1.5)}, Fixture::options());
        QFETCH(QString, prefix);
        // Checks the prefix and that more than four characters follow it, without tying the test
        // to the exact digits of the number.
        QVERIFY2(no.startsWith(prefix) && no.size() > prefix.size() + 4, qPrintable(no));
        const QString table = out ? "OutStocks" : "InStocks";
        // Puts a known time of day in place of the save's own clock time. After the change below,
        // the expected value is the new header date joined to this old time: 2026-06-11 09:15:00.
        test::seedExec(f.db, QString("UPDATE %1MasterTable SET CreateTime = '2026-06-10 09:15:00'").arg(table));
        // In two of the four data rows this switches to a type with another prefix: 盘盈 (PY)
        // becomes 赠品 (RK), and 领用 (CK) becomes 报损 (BS). The number must stay as first given all
        // the same.
        StockDocHeader h = Fixture::header(out ? "报损" : "赠品");
        h.number = no;
        h.date = kDay.addDays(1);
        // The version is read after the direct UPDATE above, so that the save is checked against
        // the row as it now stands.
        saveChangedStockDoc(f.db, kind, h, {Fixture::line(3, 2)}, f.version(kind, no), Fixture::options());
        QCOMPARE(queryRows(f.db, QString("SELECT %1No, %1Status, %1TotalQuantity, %1TotalPrice, CreateTime, %1WorkPerson "
                                         "FROM %1MasterTable").arg(table)),
                 QStringList({QString("%1|未审核|3.00|6.00|2026-06-11 09:15:00|U1").arg(no)}));
        // Exactly one row is expected: the change replaces the old line of 2 at 1.50 and does not
        // add the new one beside it.
        QCOMPARE(queryRows(f.db, QString("SELECT Itm, ItemNo, ItemUnitPrice, %1Quantity, %1Price FROM %1DetailTable")
                                .arg(table)),
                 QStringList({"1|A|2.00|3.00|6.00"}));
        deleteStockDoc(f.db, kind, no, f.version(kind, no));
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1MasterTable").arg(table)).toInt(), 0);
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1DetailTable").arg(table)).toInt(), 0);
    }

    // Two receipts at different prices: the reference average weighted by
    // quantity; the cancel-audit of the second restores the first's state.
    void receiptsAndCost()
    {
        Fixture f;
        const QStringList empty = postingTables(f.db);
        f.in(10, 2);
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, StocksQuantity FROM StocksTable"), QStringList({"A|10.00"}));
        QCOMPARE(queryRows(f.db, "SELECT MoveType, MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, "
                                 "ItemMoveInPrice FROM ItemMoveTable"),
                 QStringList({"入库|其它入库|盘盈|10.00|2.00|20.00"}));
        QCOMPARE(queryRows(f.db, "SELECT AreaUnitPrice, NearInUnitPrice FROM StockinUnitPriceTable"),
                 QStringList({"2.00|2.00"}));
        // Taken between the two receipts, as this is the state that cancelling the second one has
        // to bring back.
        const QStringList afterFirst = postingTables(f.db);
        // A box of 12 at 60.00: 12 pieces at 5.00; (10 × 2 + 12 × 5) / 22.
        const QString second = f.in(1, 60, "箱");
        QCOMPARE(queryRows(f.db, "SELECT StocksQuantity FROM StocksTable"), QStringList({"22.00"}));
        // 80.00 / 22 is 3.636, stored as 3.64. NearInUnitPrice is not averaged but takes the price
        // a piece of the latest receipt, 5.00.
        QCOMPARE(queryRows(f.db, "SELECT AreaUnitPrice, NearInUnitPrice FROM StockinUnitPriceTable"),
                 QStringList({"3.64|5.00"}));
        cancelAuditStockDoc(f.db, describedKind("FrmInStocks"), second, Fixture::options());
        // The snapshot covers the cost row too, so the average and NearInUnitPrice must both
        // return to 2.00, and the second receipt's ledger row must be gone.
        QCOMPARE(postingTables(f.db), afterFirst);
        // Cancelling sets the status back but does not empty the check person. U1 both audited and
        // cancelled here, so the value does not tell which of the two steps wrote it.
        QCOMPARE(queryRows(f.db, "SELECT InStocksStatus, InStocksCheckPerson FROM InStocksMasterTable WHERE InStocksNo = '" +
                                second + "'"),
                 QStringList({"未审核|U1"}));
        Q_UNUSED(empty);
    }

    // A stock-out under fixed cost carries p and q × p; the cancel-audit
    // puts the goods back and leaves the cost row alone.
    void issueUnderFixedCost()
    {
        Fixture f;
        f.in(10, 2, "个", 3);
        const QStringList before = postingTables(f.db);
        // The typed price of 2.50 differs from the 2.00 the goods came in at, so the ledger
        // figures below show that fixed cost uses the line's price: 4 × 2.50 = 10.00.
        const QString no = saveNewStockDoc(f.db, describedKind("FrmOutStocks"), Fixture::header("报损"), {Fixture::line(4, 2.5)},
                                           Fixture::options(3));
        auditStockDoc(f.db, describedKind("FrmOutStocks"), no, f.version(describedKind("FrmOutStocks"), no), Fixture::options(3));
        QCOMPARE(queryRows(f.db, "SELECT StocksQuantity FROM StocksTable"), QStringList({"6.00"}));
        QCOMPARE(queryRows(f.db, "SELECT MoveType, MoveCase, MoveNote, ItemMoveOutQuantity, ItemMoveOutUnitPrice, "
                                 "ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = '" + no + "'"),
                 QStringList({"出库|其它出库|报损|4.00|2.50|10.00"}));
        cancelAuditStockDoc(f.db, describedKind("FrmOutStocks"), no, Fixture::options(3));
        QCOMPARE(postingTables(f.db), before);
    }

    // ZeroStock: an issue beyond stock, and the cancel-audit of a receipt
    // whose goods were issued, are refused and change nothing.
    void zeroStock()
    {
        Fixture f;
        const QString receipt = f.in(5, 2);
        // Saving more than the stock holds is accepted; the shortage is only found at the audit.
        // The refused document stays unaudited and can still be changed, which the second half of
        // the test relies on.
        const QString issue = saveNewStockDoc(f.db, describedKind("FrmOutStocks"), Fixture::header("领用"), {Fixture::line(6, 2)},
                                              Fixture::options());
        const QStringList before = postingTables(f.db);
        try {
            auditStockDoc(f.db, describedKind("FrmOutStocks"), issue, f.version(describedKind("FrmOutStocks"), issue), Fixture::options(1, true));
            QFAIL("issued beyond stock");
        } catch (const StockShortage &e) {
            QCOMPARE(QString(e.what()), QString("编号为[A]的商品库存不足，本单无法审核"));
        }
        QCOMPARE(postingTables(f.db), before);
        // Issue 5 of 5: passes; then the receipt cannot be taken back.
        StockDocHeader h = Fixture::header("领用");
        h.number = issue;
        saveChangedStockDoc(f.db, describedKind("FrmOutStocks"), h, {Fixture::line(5, 2)}, f.version(describedKind("FrmOutStocks"), issue),
                            Fixture::options());
        auditStockDoc(f.db, describedKind("FrmOutStocks"), issue, f.version(describedKind("FrmOutStocks"), issue), Fixture::options(1, true));
        const QStringList issued = postingTables(f.db);
        // The issue has used up all 5 pieces, so taking the receipt back would leave 0 − 5 = −5.
        QVERIFY_THROWS_EXCEPTION(StockShortage, cancelAuditStockDoc(f.db, describedKind("FrmInStocks"), receipt,
                                                                   Fixture::options(1, true)));
        QCOMPARE(postingTables(f.db), issued);
    }

    // A transfer of a box (12 pieces at 2.50) from W1 into W2, which never
    // held the item: stock and cost rows on both sides, the ledger pair,
    // and everything back after the cancel-audit.
    void transfer()
    {
        Fixture f;
        f.in(20, 2, "个", 3);
        const QStringList before = postingTables(f.db);
        StockDocHeader h = Fixture::header(QString());
        h.toWarehouseNo = "W2";
        const QString no = saveNewStockDoc(f.db, describedKind("FrmMoveStocks"), h, {Fixture::line(1, 30, "箱")}, Fixture::options(3));
        QVERIFY2(no.startsWith("DB"), qPrintable(no));
        // The master row keeps the amount as typed, 1 箱 × 30.00; the conversion to 12 pieces shows
        // only in the posted rows.
        QCOMPARE(queryRows(f.db, "SELECT MoveFromWarehouseNo, MoveToWarehouseNo, MoveTotalPrice FROM MoveMasterTable"),
                 QStringList({"W1|W2|30.00"}));
        auditStockDoc(f.db, describedKind("FrmMoveStocks"), no, currentRowVersion(f.db, "MoveMasterTable", "MoveNo", no),
                      Fixture::options(3));
        // 20 − 12 leaves 8 in W1. W2 had no stock row, so the audit has to create one.
        QCOMPARE(queryRows(f.db, "SELECT WarehouseNo, StocksQuantity FROM StocksTable ORDER BY WarehouseNo"),
                 QStringList({"W1|8.00", "W2|12.00"}));
        QCOMPARE(queryRows(f.db, "SELECT WarehouseNo, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, "
                                 "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice FROM ItemMoveTable WHERE "
                                 "RelationNo = '" + no + "' ORDER BY WarehouseNo"),
                 QStringList({"W1|出库|调拨出库|调出到【门市】|0.00|0.00|12.00|2.50|30.00",
                              "W2|入库|调拨入库|从【主仓】调入商品|12.00|2.50|0.00|0.00|0.00"}));
        // The issue leaves W1's cost row at 2.00. W2's new row takes the transfer's price a piece,
        // 30.00 / 12 = 2.50, both as average and as latest price.
        QCOMPARE(queryRows(f.db, "SELECT WarehouseNo, AreaUnitPrice, NearInUnitPrice FROM StockinUnitPriceTable ORDER BY "
                                 "WarehouseNo"),
                 QStringList({"W1|2.00|2.00", "W2|2.50|2.50"}));
        QCOMPARE(queryRows(f.db, "SELECT MoveStatus, MoveCheckPerson FROM MoveMasterTable"), QStringList({"已审核|U1"}));
        cancelAuditStockDoc(f.db, describedKind("FrmMoveStocks"), no, Fixture::options(3));
        // Stock and cost rows of W2 stay at 0; the rest is as it was.
        test::seedExec(f.db, "DELETE FROM StocksTable WHERE WarehouseNo = 'W2' AND StocksQuantity = 0");
        // The delete above removes W2's stock row only if its quantity is 0, so a wrong quantity
        // would survive and fail the comparison. The cost row is removed whatever it holds.
        test::seedExec(f.db, "DELETE FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2'");
        QCOMPARE(postingTables(f.db), before);

        // More than W1 holds, under ZeroStock: the from-warehouse's message.
        StockDocHeader h2 = h;
        // 2 箱 are 24 pieces against the 20 that W1 holds again after the cancel-audit.
        const QString big = saveNewStockDoc(f.db, describedKind("FrmMoveStocks"), h2, {Fixture::line(2, 30, "箱")}, Fixture::options());
        try {
            auditStockDoc(f.db, describedKind("FrmMoveStocks"), big, currentRowVersion(f.db, "MoveMasterTable", "MoveNo", big),
                          Fixture::options(1, true));
            QFAIL("transferred beyond stock");
        } catch (const StockShortage &e) {
            QCOMPARE(QString(e.what()), QString("编号为[A]的商品在调出库中库存不足，本单无法审核"));
        }
        QCOMPARE(postingTables(f.db), before);
    }

    // A transfer moves value and creates none: its receiving row takes the
    // amount its issuing row leaves with. W1 receives 110 at 2.40 and 40 at
    // 2.69 (371.60, 2.477333 a piece); 48 go to W2 at a typed 2.48 and 20 of
    // them on to W3. Out of W1 go 48 × 2.477333 = 118.91, not the 119.04 the
    // typed price makes; W2 passes them on at that cost. Under the monthly
    // average the transfer leaves at 48 × the month's exact average too
    // (A 2.48 is only the unit cost shown): 118.91, and 48 × 2.358 = 113.18
    // after the late receipt. Under both averages the three warehouses hold
    // the 371.60 received, and still the 471.60 received once 50 at 2.00
    // arrive dated before the transfers.
    void transferChainKeepsValue_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("firstIssue");  // amount out of W1 before the late receipt and after it
        QTest::newRow("moving") << 1 << "118.91|113.18";
        QTest::newRow("monthly") << 2 << "118.91|113.18";
        // Fixed cost issues at the typed price, 48 × 2.48 = 119.04, so the late receipt cannot
        // change the amount.
        QTest::newRow("fixed") << 3 << "119.04|119.04";
    }
    void transferChainKeepsValue()
    {
        QFETCH(int, costType);
        QFETCH(QString, firstIssue);
        Fixture f;
        test::seedExec(f.db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W3', '分店')");
        // Saves and audits one document under the row's cost type. Only a receipt gets a movement
        // type; a transfer's description has an empty direction, so its type stays empty. Receipts
        // pass an empty target warehouse.
        auto post = [&](const DocumentDescription &kind, const QDate &date, const QString &from, const QString &to, double q, double p) {
            StockDocHeader h = Fixture::header(kind.moveDirection == QStringLiteral("入库") ? QStringLiteral("盘盈") : QString());
            h.date = date;
            h.warehouseNo = from;
            h.toWarehouseNo = to;
            const QString no = saveNewStockDoc(f.db, kind, h, {Fixture::line(q, p)}, Fixture::options(costType));
            const QString version = currentRowVersion(f.db, kind.masterTable, kind.keyColumn, no);
            auditStockDoc(f.db, kind, no, version, Fixture::options(costType));
            return no;
        };
        post(describedKind("FrmInStocks"), QDate(2026, 6, 1), "W1", {}, 110, 2.40);
        post(describedKind("FrmInStocks"), QDate(2026, 6, 2), "W1", {}, 40, 2.69);
        const QString first = post(describedKind("FrmMoveStocks"), QDate(2026, 6, 10), "W1", "W2", 48, 2.48);
        const QString second = post(describedKind("FrmMoveStocks"), QDate(2026, 6, 12), "W2", "W3", 20, 2.48);
        // Each transfer's receiving row carries what its issuing row took out.
        auto transferred = [&](const QString &no) {
            // Joins the two rows one transfer line writes: same document number and line number,
            // told apart by MoveCase. The amounts are read to six places, so a difference smaller
            // than a cent would still show.
            return queryRows(f.db, "SELECT o.ItemMoveOutPrice, i.ItemMoveInPrice, i.ItemMoveInUnitPrice FROM ItemMoveTable o "
                                   "JOIN ItemMoveTable i ON i.RelationNo = o.RelationNo AND i.Itm = o.Itm "
                                   "WHERE o.RelationNo = :n AND o.MoveCase = '调拨出库' AND i.MoveCase = '调拨入库'",
                             {{"n", no}}, 6);
        };
        // The value the ledger holds: the balance after each pair's last row.
        auto held = [&] {
            double value = 0;
            for (const char *wh : {"W1", "W2", "W3"}) {
                // Orders by document date first and by entry time second. The late receipt is
                // entered last but dated 5 June, so ordering by entry time alone would take its
                // balance for W1's closing one.
                QSqlQuery q = f.db.exec("SELECT ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                                        "ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC LIMIT 1",
                                        {{"w", QString::fromLatin1(wh)}});
                if (q.next())
                    value += q.value(0).toDouble();
            }
            return value;
        };
        auto check = [&](const QString &issued, double received) {
            for (const QString &no : {first, second}) {
                const QStringList t = transferred(no);
                // One joined row is expected for each transfer; the first() calls that follow
                // depend on it.
                QCOMPARE(t.size(), 1);
                const QStringList cells = t.first().split('|');
                QCOMPARE(cells[1], cells[0]);
                // Its unit cost is that amount a piece, to the unit-price decimals.
                QVERIFY2(std::fabs(cells[2].toDouble() - cells[1].toDouble() / (no == first ? 48 : 20)) <= 0.005,
                         qPrintable(t.first()));
            }
            QCOMPARE(QString::number(transferred(first).first().section('|', 0, 0).toDouble(), 'f', 2), issued);
            if (costType != 3)
                QVERIFY2(std::fabs(held() - received) < 1e-6, qPrintable(QString::number(held(), 'f', 6)));
        };
        check(firstIssue.section('|', 0, 0), 371.60);
        // Entered after both transfers but dated before them, so its audit has to work out the
        // later rows again. Under the averages W1 then has 471.60 for 200 pieces, 2.358 each, and
        // the receiving rows must follow the new issue amounts.
        post(describedKind("FrmInStocks"), QDate(2026, 6, 5), "W1", {}, 50, 2.00);
        check(firstIssue.section('|', 1, 1), 471.60);
        // W1: 110 + 40 + 50 − 48 = 152. W2: 48 − 20 = 28.
        QCOMPARE(queryRows(f.db, "SELECT WarehouseNo, StocksQuantity FROM StocksTable ORDER BY WarehouseNo"),
                 QStringList({"W1|152.00", "W2|28.00", "W3|20.00"}));
        // Taking the first transfer back returns its value to W1.
        cancelAuditStockDoc(f.db, describedKind("FrmMoveStocks"), second, Fixture::options(costType));
        // Cancelled in reverse order: the second transfer's 20 pieces return to W2 before the
        // first one's 48 leave it. W2 thus goes from 28 to 48 to 0 and does not pass below zero.
        cancelAuditStockDoc(f.db, describedKind("FrmMoveStocks"), first, Fixture::options(costType));
        if (costType != 3)
            QVERIFY(std::fabs(held() - 471.60) < 1e-6);
    }

    // A count of A in W1 (10 in stock): book quantities in the main and the
    // secondary unit, refetched at every save; the audit posts the stored
    // differences, a line without one writes no ledger row.
    void stockCount_data()
    {
        QTest::addColumn<double>("counted");
        QTest::addColumn<double>("stockAfter");
        QTest::addColumn<QStringList>("ledger");
        // A count posts to the out side whichever way it differs: 2 pieces too many are an issue
        // of −2, which raises stock from 10 to 12. Code that sums the ledger has to keep the sign.
        QTest::newRow("surplus") << 12.0 << 12.0 << QStringList({"出库|盘点出库|盘点库存差异调整|-2.00"});
        QTest::newRow("shortage") << 7.0 << 7.0 << QStringList({"出库|盘点出库|盘点库存差异调整|3.00"});
        // With nothing to post the audit still goes through, and so does its cancel-audit.
        QTest::newRow("no difference") << 10.0 << 10.0 << QStringList();
    }
    void stockCount()
    {
        QFETCH(double, counted);
        Fixture f;
        f.in(10, 2);
        const QStringList before = postingTables(f.db);
        StockDocHeader h = Fixture::header(QString());
        StockCountLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.counted = counted;
        l.unitPrice = 2;
        QList<StockCountLine> lines{l};
        // The empty version marks a new document. The lines are passed as a variable because the
        // save writes the book quantity and the difference back into them, which the next checks
        // read.
        const QString no = saveStockCount(f.db, h, lines, {}, Fixture::options());
        QVERIFY2(no.startsWith("PD"), qPrintable(no));
        QCOMPARE(lines[0].book, 10.0);
        QCOMPARE(lines[0].difference, counted - 10);
        // The amount is the difference times the price, with its sign: 12 counted gives 2 × 2 =
        // 4.00, 7 counted gives −3 × 2 = −6.00.
        QCOMPARE(queryRows(f.db, "SELECT StocksQuantity, CheckStocksQuantity, DifferenceStocksQuantity, DifferenceStocksPrice "
                                 "FROM CheckStocksDetailTable"),
                 QStringList({QString("10.00|%1|%2|%3")
                                  .arg(counted, 0, 'f', 2)
                                  .arg(counted - 10, 0, 'f', 2)
                                  .arg((counted - 10) * 2, 0, 'f', 2)}));
        auditStockDoc(f.db, describedKind("FrmCheckStocks"), no, currentRowVersion(f.db, "CheckStocksMasterTable", "CheckStocksNo", no),
                      Fixture::options());
        QFETCH(double, stockAfter);
        QCOMPARE(f.db.scalar("SELECT StocksQuantity FROM StocksTable").toDouble(), stockAfter);
        QTEST(queryRows(f.db, "SELECT MoveType, MoveCase, MoveNote, ItemMoveOutQuantity FROM ItemMoveTable WHERE "
                              "RelationNo = '" + no + "'"),
              "ledger");
        cancelAuditStockDoc(f.db, describedKind("FrmCheckStocks"), no, Fixture::options());
        QCOMPARE(postingTables(f.db), before);
    }

    // The book quantity follows the line's unit and the stock at the save.
    void countBookQuantities()
    {
        Fixture f;
        f.in(24, 2);
        QList<StockCountLine> lines(1);
        lines[0].itm = 1;
        lines[0].itemNo = "A";
        lines[0].unit = "箱";
        lines[0].counted = 1;
        lines[0].unitPrice = 24;
        // Fills in the lines without saving anything. 24 pieces are 2 箱 on the books, and 1
        // counted leaves −1 箱 at 24, an amount of −24.
        bookQuantities(f.db, "W1", lines, Fixture::options());
        QCOMPARE(lines[0].book, 2.0);
        QCOMPARE(lines[0].difference, -1.0);
        QCOMPARE(lines[0].amount, Money::of(-24));
        // Saved after 12 more came in: the stored difference follows.
        const QString no = saveStockCount(f.db, Fixture::header(QString()), lines, {}, Fixture::options());
        // Stock is now 36 pieces, or 3 箱, while the lines still carry the book quantity of 2 from
        // before. The next save must fetch it again: 1 − 3 = −2, worth −48.
        f.in(12, 2);
        StockDocHeader h = Fixture::header(QString());
        h.number = no;
        // With a number in the header and the current version, this changes the saved count
        // instead of creating a second one.
        saveStockCount(f.db, h, lines, currentRowVersion(f.db, "CheckStocksMasterTable", "CheckStocksNo", no),
                       Fixture::options());
        QCOMPARE(queryRows(f.db, "SELECT StocksQuantity, DifferenceStocksQuantity FROM CheckStocksDetailTable"),
                 QStringList({"3.00|-2.00"}));
        QCOMPARE(queryRows(f.db, "SELECT CheckStockTotDiffQuantity, CheckStockTotDiffPrice FROM CheckStocksMasterTable"),
                 QStringList({"-2.00|-48.00"}));
    }

    // Two workstations audit one document: the second sees it changed.
    // A locked month refuses both commands.
    void concurrencyAndLock()
    {
        Fixture f;
        const QString no = saveNewStockDoc(f.db, describedKind("FrmInStocks"), Fixture::header("盘盈"), {Fixture::line(1, 1)},
                                           Fixture::options());
        // Read once and handed to both connections, as if two users had opened the document at the
        // same time. The first audit moves the version on, so the second one fails on the version.
        const QString seen = f.version(describedKind("FrmInStocks"), no);
        std::unique_ptr<db::Database> other = f.t.connectAgain();
        auditStockDoc(*other, describedKind("FrmInStocks"), no, seen, Fixture::options());
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditStockDoc(f.db, describedKind("FrmInStocks"), no, seen, Fixture::options()));
        // A single ledger row shows that the refused audit posted nothing on top of the first.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 1);
        cancelAuditStockDoc(*other, describedKind("FrmInStocks"), no, Fixture::options());
        try {
            // A cancel-audit takes no row version, so what stops the second one is the document's
            // status.
            cancelAuditStockDoc(f.db, describedKind("FrmInStocks"), no, Fixture::options());
            QFAIL("cancelled twice");
        } catch (const PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前单据未被审核，您无法进行反审作业。"));
        }
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 0 WHERE LockYear = '2026'");
        try {
            // The version is read afresh, so that the refusal comes from the locked month and not
            // from a stale version.
            auditStockDoc(f.db, describedKind("FrmInStocks"), no, f.version(describedKind("FrmInStocks"), no), Fixture::options());
            QFAIL("audited in a locked month");
        } catch (const PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
        }
        // The earlier cancel-audit removed the one ledger row, and the audit in the locked month
        // must not have written another.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockDocs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockdocs.moc"
