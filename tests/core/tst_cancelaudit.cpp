// KELVO_DB_TEST
// What a cancel-audit takes back, on every kind of goods and stock
// document: exactly what its audit posted, as the ledger holds it, even
// when the item's unit relation changed in between; and the statements: a
// document whose lines are on a statement is not cancel-audited, and a
// statement whose source is no longer audited is not audited.
#include "core/documentdesc.h"
#include "core/assemblydoc.h"
#include "core/costadjust.h"
#include "core/goodsaudit.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "core/statements.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <cmath>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// Takes each kind of document through save, audit and cancel-audit in its own test database and
// compares stock, ledger rows and cost prices before and after. A Doc value picks the calls:
// Fixture switches on it to build, post and take back the document, while auditKind supplies the
// table and column names through which its status and row version are read. Each test takes
// snapshots, changes the item master or the document's status directly in SQL, goes on with the
// cycle and compares again. Documents are dated kDay; the options place today one day later, or
// two for statements.
const QDate kDay(2026, 6, 10);

// The document kinds a cancel-audit exists for.
enum class Doc { Receipt, PurchaseReturn, Delivery, SalesReturn, OtherIn, OtherOut, Transfer, Count, Assembly, Cost };

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
// Q_DECLARE_METATYPE specialises a Qt template and has to stand at global scope, so both
// namespaces are closed before it and opened again after it. Without it, neither addColumn<Doc>
// nor QFETCH(Doc, ...) would compile.
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Doc)
namespace { namespace KELVO_TEST_SCOPE {

namespace {

// The descriptor's doc member holds masterTable, keyColumn and statusColumn, which version(),
// status() and the statement test put into their SQL. The four plain stock documents share
// stockDocAuditKind and differ only by the form name given to describedKind, so the names here
// must match those in save(), audit() and cancelAudit().
const GoodsAuditKind &auditKind(Doc doc)
{
    switch (doc) {
    case Doc::Receipt: return stockinAuditKind();
    case Doc::PurchaseReturn: return backoutAuditKind();
    case Doc::Delivery: return salesAuditKind();
    case Doc::SalesReturn: return salesBackoutAuditKind();
    case Doc::OtherIn: return stockDocAuditKind(describedKind("FrmInStocks"));
    case Doc::OtherOut: return stockDocAuditKind(describedKind("FrmOutStocks"));
    case Doc::Transfer: return stockDocAuditKind(describedKind("FrmMoveStocks"));
    case Doc::Count: return stockDocAuditKind(describedKind("FrmCheckStocks"));
    case Doc::Assembly: return assemblyAuditKind();
    case Doc::Cost: return costAdjustmentAuditKind();
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return stockinAuditKind();
}

// One test's database with the opening stock already posted. A new document kind needs a case in
// save(), audit(), cancelAudit() and auditKind(), and a row in kinds_data().
class Fixture {
public:
    test::TestDatabase t;
    // Bound to the database inside t, so t has to be declared first: members are initialised in
    // order of declaration.
    db::Database &db = t.db();

    // Items A and B, 个 sold in 箱 of 12; 100 A and 100 B in W1 at 10.00
    // from an audited other stock-in.
    Fixture()
    {
        // U1 is the user named by all the options helpers below, so the rights are in place before
        // the first document is saved.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "门市");
        test::addPartner(db, "P1", "甲公司", "客户/厂商");
        test::addEmployee(db, "E1", "张三");
        test::addItems(db, {test::TestItem("A"), test::TestItem("B")});
        // The two move types that save() puts on the other stock-in and the other stock-out; the
        // opening stock-in uses the first as well.
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', ''), "
                "('出库', '领用', '')");
        test::openAllMonths(db, 2026);
        StockDocHeader h = stockHeader();
        h.moveType = "盘盈";
        const QString no = saveNewStockDoc(db, describedKind("FrmInStocks"), h,
                                           {stockLine(1, "A", "个", 100, 10), stockLine(2, "B", "个", 100, 10)},
                                           stockOptions());
        // The opening 100 个 of each item cover the largest outgoing quantity in save(), 2 箱 or 24
        // 个. This document stays audited throughout, so its ledger rows are part of every
        // comparison of stock with ledger.
        auditStockDoc(db, describedKind("FrmInStocks"), no, version(Doc::OtherIn, no), stockOptions());
    }

    // Reads the row version as it stands at the moment of the call, so it is to be called after
    // the last write to the document and just before the audit that takes it.
    QString version(Doc doc, const QString &no)
    {
        const DocumentDescription &d = *auditKind(doc).doc;
        return currentRowVersion(db, d.masterTable, d.keyColumn, no);
    }

    // Common to all stock documents; save() adds the move type or the receiving warehouse for the
    // kinds that have one.
    static StockDocHeader stockHeader()
    {
        StockDocHeader h;
        h.date = kDay;
        h.warehouseNo = "W1";
        h.person = "E1";
        return h;
    }
    static StockDocLine stockLine(int itm, const QString &item, const QString &unit, double q, double p)
    {
        StockDocLine l;
        l.itm = itm;
        l.itemNo = item;
        l.unit = unit;
        l.quantity = q;
        l.unitPrice = p;
        return l;
    }
    static StockDocOptions stockOptions()
    {
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = 1;
        return o;
    }
    // P1 stands in customerNo for purchases as well as sales, which is why the constructor adds it
    // as both customer and supplier (客户/厂商).
    static GoodsHeader goodsHeader()
    {
        GoodsHeader h;
        h.date = kDay;
        h.customerNo = "P1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.endDate = kDay.addDays(30);
        return h;
    }
    // One line of 1 箱 of A at 120.00 a 箱.
    static GoodsLine goodsLine()
    {
        GoodsLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "箱";
        l.quantity = 1;
        // 120 for a 箱 of 12 个 is 10.00 for one 个, the price of the opening stock.
        l.unitPrice = 120;
        return l;
    }
    // Statements may still take the lines (KeepAPZhang / KeepARZhang).
    static GoodsSaveOptions saveOptions()
    {
        GoodsSaveOptions o;
        o.keepAPZhang = true;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        return o;
    }
    static PurchaseAuditOptions purchaseOptions()
    {
        PurchaseAuditOptions o;
        o.keepAPZhang = true;
        o.userNo = "U1";
        o.today = o.businessDate = QDate(2026, 6, 11);
        o.posting.costType = 1;
        return o;
    }
    static SalesAuditOptions salesOptions()
    {
        SalesAuditOptions o;
        o.keepARZhang = true;
        o.userNo = "U1";
        o.today = o.businessDate = QDate(2026, 6, 11);
        return o;
    }
    static SalesReturnAuditOptions salesReturnOptions()
    {
        SalesReturnAuditOptions o;
        o.keepARZhang = true;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = 1;
        return o;
    }

    // A saved document of the kind whose lines count in 箱.
    QString save(Doc doc)
    {
        StockDocHeader h = stockHeader();
        switch (doc) {
        case Doc::Receipt: return saveNewStockin(db, goodsHeader(), {goodsLine()}, {}, saveOptions());
        case Doc::PurchaseReturn: return saveNewBackout(db, goodsHeader(), {goodsLine()}, saveOptions());
        case Doc::Delivery: return saveNewSales(db, goodsHeader(), {goodsLine()}, {}, saveOptions());
        case Doc::SalesReturn: return saveNewSalesBackout(db, goodsHeader(), {goodsLine()}, saveOptions());
        case Doc::OtherIn:
            h.moveType = "盘盈";
            return saveNewStockDoc(db, describedKind("FrmInStocks"), h, {stockLine(1, "A", "箱", 1, 120)}, stockOptions());
        case Doc::OtherOut:
            h.moveType = "领用";
            return saveNewStockDoc(db, describedKind("FrmOutStocks"), h, {stockLine(1, "A", "箱", 1, 120)}, stockOptions());
        case Doc::Transfer:
            h.toWarehouseNo = "W2";
            // 2 箱 are 24 个: W1 goes from 100 to 76 and W2 from nothing to 24, so the cancel-audit
            // has two warehouses to put right.
            return saveNewStockDoc(db, describedKind("FrmMoveStocks"), h, {stockLine(1, "A", "箱", 2, 120)}, stockOptions());
        case Doc::Count: {
            // 100 个 are 8.33 箱 on the book; 10 箱 counted.
            QList<StockCountLine> lines(1);
            lines[0].itm = 1;
            lines[0].itemNo = "A";
            lines[0].unit = "箱";
            // 10 箱 are 120 个 against 100 on the book, a gain of 20. Converted again at 10 个 to the
            // 箱, the same count would be 100 个 and the gain nil, so a cancel-audit that
            // recalculated would leave the 20 in stock.
            lines[0].counted = 10;
            lines[0].unitPrice = 120;
            return saveStockCount(db, h, lines, {}, stockOptions());
        }
        case Doc::Assembly: {
            AssemblyHeader a;
            a.date = kDay;
            a.inWarehouseNo = a.outWarehouseNo = "W1";
            a.person = "E1";
            // The only kind here that moves B beside A, so two items have to come back to their
            // opening quantity.
            return saveAssembly(db, a, {stockLine(1, "A", "箱", 1, 120)}, {stockLine(1, "B", "箱", 2, 120)}, {},
                                stockOptions());
        }
        case Doc::Cost: {
            CostLine l;
            l.itm = 1;
            l.itemNo = "A";
            l.unit = "个";
            // An amount without a quantity: this kind changes no stock, and the check that the
            // audit moved some leaves it out.
            l.amount = Money::of(250);
            return saveCostAdjustment(db, h, {l}, {}, stockOptions());
        }
        }
        // An empty number means that no case matched; unitRelationChangedBetween() checks for it
        // before auditing.
        return {};
    }

    void audit(Doc doc, const QString &no)
    {
        // Read immediately before the audit, so the version given is the current one.
        const QString seen = version(doc, no);
        switch (doc) {
        case Doc::Receipt: auditStockin(db, no, seen, std::nullopt, purchaseOptions()); break;
        case Doc::PurchaseReturn: auditBackout(db, no, seen, purchaseOptions()); break;
        case Doc::Delivery: auditSales(db, no, seen, false, salesOptions()); break;
        case Doc::SalesReturn: auditSalesBackout(db, no, seen, salesReturnOptions()); break;
        case Doc::OtherIn: auditStockDoc(db, describedKind("FrmInStocks"), no, seen, stockOptions()); break;
        case Doc::OtherOut: auditStockDoc(db, describedKind("FrmOutStocks"), no, seen, stockOptions()); break;
        case Doc::Transfer: auditStockDoc(db, describedKind("FrmMoveStocks"), no, seen, stockOptions()); break;
        case Doc::Count: auditStockDoc(db, describedKind("FrmCheckStocks"), no, seen, stockOptions()); break;
        case Doc::Assembly: auditAssembly(db, no, seen, stockOptions()); break;
        case Doc::Cost: auditCostAdjustment(db, no, seen, stockOptions()); break;
        }
    }

    // Takes no row version, unlike audit(), but uses the same options for each kind as the audit
    // did.
    void cancelAudit(Doc doc, const QString &no)
    {
        switch (doc) {
        case Doc::Receipt: cancelAuditStockin(db, no, purchaseOptions()); break;
        case Doc::PurchaseReturn: cancelAuditBackout(db, no, purchaseOptions()); break;
        case Doc::Delivery: cancelAuditSales(db, no, salesOptions()); break;
        case Doc::SalesReturn: cancelAuditSalesBackout(db, no, salesReturnOptions()); break;
        case Doc::OtherIn: cancelAuditStockDoc(db, describedKind("FrmInStocks"), no, stockOptions()); break;
        case Doc::OtherOut: cancelAuditStockDoc(db, describedKind("FrmOutStocks"), no, stockOptions()); break;
        case Doc::Transfer: cancelAuditStockDoc(db, describedKind("FrmMoveStocks"), no, stockOptions()); break;
        case Doc::Count: cancelAuditStockDoc(db, describedKind("FrmCheckStocks"), no, stockOptions()); break;
        case Doc::Assembly: cancelAuditAssembly(db, no, stockOptions()); break;
        case Doc::Cost: cancelAuditCostAdjustment(db, no, stockOptions()); break;
        }
    }

    QString status(Doc doc, const QString &no)
    {
        const DocumentDescription &d = *auditKind(doc).doc;
        // Table and column names cannot be bound as parameters, so they are put into the text from
        // the description; the document number is bound.
        return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(d.statusColumn, d.masterTable, d.keyColumn),
                         {{"n", no}})
            .toString();
    }

    // Every stock row that holds something, "warehouse|item|quantity".
    QStringList stock()
    {
        // Rows at zero are left out, so a pair that the audit created and the cancel-audit
        // emptied, such as A in W2 after a transfer, compares equal to one that never had a row.
        return test::queryRows(db, "SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable "
                                   "WHERE abs(StocksQuantity) > 0.0000001 ORDER BY WarehouseNo, ItemNo",
                               {}, 4);
    }
    // The pairs whose stock is not the sum of their ledger rows.
    QStringList stockApartFromLedger()
    {
        // In less out is summed for each warehouse and item: after a delivery of 1 箱, 100 - 12 =
        // 88 must be the stock. A stock row without ledger rows is compared with 0, and the
        // tolerance absorbs floating-point remainders. An empty list means that the two agree.
        return test::queryRows(
            db,
            "SELECT s.WarehouseNo, s.ItemNo, s.StocksQuantity, COALESCE(m.q, 0) FROM StocksTable s LEFT JOIN "
            "(SELECT WarehouseNo, ItemNo, SUM(ItemMoveInQuantity - ItemMoveOutQuantity) AS q FROM ItemMoveTable "
            "GROUP BY WarehouseNo, ItemNo) m ON m.WarehouseNo = s.WarehouseNo AND m.ItemNo = s.ItemNo "
            "WHERE abs(s.StocksQuantity - COALESCE(m.q, 0)) > 0.000001",
            {}, 4);
    }
    // The prices of W1 alone, where the opening stock lies; what a transfer does to the prices of
    // W2 is not compared.
    QStringList costs()
    {
        return test::queryRows(db, "SELECT WarehouseNo, ItemNo, AreaUnitPrice FROM StockinUnitPriceTable "
                                   "WHERE WarehouseNo = 'W1' ORDER BY ItemNo",
                               {}, 4);
    }
    // Counts the rows carrying the document's number. A count of 0 after the cancel-audit means
    // that the rows themselves are gone, not merely balanced by opposite ones.
    int ledgerRows(const QString &no)
    {
        return db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = :n", {{"n", no}}).toInt();
    }
};

}  // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the slot of the same name.
class TestCancelAudit : public QObject {
    Q_OBJECT

private slots:

    // Shared table of rows: no slot is called kinds, so it takes effect only through
    // unitRelationChangedBetween_data().
    void kinds_data()
    {
        QTest::addColumn<Doc>("doc");
        QTest::newRow("purchase receipt") << Doc::Receipt;
        QTest::newRow("purchase return") << Doc::PurchaseReturn;
        QTest::newRow("delivery") << Doc::Delivery;
        QTest::newRow("sales return") << Doc::SalesReturn;
        QTest::newRow("other stock-in") << Doc::OtherIn;
        QTest::newRow("other stock-out") << Doc::OtherOut;
        QTest::newRow("transfer") << Doc::Transfer;
        QTest::newRow("stock count") << Doc::Count;
        QTest::newRow("assembly") << Doc::Assembly;
        QTest::newRow("cost adjustment") << Doc::Cost;
    }

    // Audit while 1 箱 = 12 个, the relation then changed to 10 in the item
    // master, cancel-audit: the stock is what it was before the audit, and
    // every pair's stock is the sum of its ledger rows.
    void unitRelationChangedBetween_data() { kinds_data(); }
    void unitRelationChangedBetween()
    {
        QFETCH(Doc, doc);
        Fixture f;
        const QStringList stockBefore = f.stock();
        const QStringList costsBefore = f.costs();
        const QString no = f.save(doc);
        QVERIFY(!no.isEmpty());
        f.audit(doc, no);
        // Shows that the audit posted something; otherwise the count of 0 further down would prove
        // nothing.
        QVERIFY(f.ledgerRows(no) > 0);
        if (doc != Doc::Cost)
            QVERIFY(f.stock() != stockBefore);
        // Checked before the relation changes too, so that a difference found later can only come
        // from the cancel-audit.
        QCOMPARE(f.stockApartFromLedger(), QStringList());

        // Changes A and B alike. A delivery of 1 箱 took 12 个 out, 100 to 88; giving back 1 箱 at
        // the new relation would add 10 and end at 98, while the 12 in the ledger lead back to
        // 100.
        test::seedExec(f.db, "UPDATE ItemTable SET ItemUnitRelation = 10");
        f.cancelAudit(doc, no);

        QCOMPARE(f.status(doc, no), QString("未审核"));
        QCOMPARE(f.ledgerRows(no), 0);
        QCOMPARE(f.stock(), stockBefore);
        QCOMPARE(f.stockApartFromLedger(), QStringList());
        QCOMPARE(f.costs(), costsBefore);
    }

    // A unit taken off the item after the audit: the cancel-audit needs no
    // conversion and takes back what the ledger holds.
    void unitGoneBetween()
    {
        Fixture f;
        const QStringList stockBefore = f.stock();
        const QString no = f.save(Doc::Delivery);
        f.audit(Doc::Delivery, no);
        // The delivery's line still says 箱, which is now neither of A's units, so any attempt to
        // convert it would find no relation.
        test::seedExec(f.db, "UPDATE ItemTable SET ItemUnit1 = '盒' WHERE ItemNo = 'A'");
        f.cancelAudit(Doc::Delivery, no);
        QCOMPARE(f.stock(), stockBefore);
        QCOMPARE(f.stockApartFromLedger(), QStringList());
    }

    // Only the four goods documents, the kinds whose lines this test puts on statements.
    void statementKinds_data()
    {
        QTest::addColumn<Doc>("doc");
        QTest::newRow("purchase receipt") << Doc::Receipt;
        QTest::newRow("purchase return") << Doc::PurchaseReturn;
        QTest::newRow("delivery") << Doc::Delivery;
        QTest::newRow("sales return") << Doc::SalesReturn;
    }

    // Lines on a statement: the source's cancel-audit is refused while the
    // statement names them and passes once it is deleted; a statement whose
    // source is no longer audited (cancel-audited before this rule) is
    // refused on that line at its audit, and posts nothing.
    void statements_data() { statementKinds_data(); }
    void statements()
    {
        QFETCH(Doc, doc);
        Fixture f;
        // Two flags describe the four kinds: purchase chooses the payable or receivable side with
        // its tables, forward the sign of the line, negative for returns.
        const bool purchase = doc == Doc::Receipt || doc == Doc::PurchaseReturn;
        const bool forward = doc == Doc::Receipt || doc == Doc::Delivery;
        const Side side = purchase ? Side::Payable : Side::Receivable;
        const QStringList stockBefore = f.stock();
        const QString no = f.save(doc);
        f.audit(doc, no);
        // Kept to show at the end that auditing, cancel-auditing and deleting the statement left
        // the stock alone.
        const QStringList stockAudited = f.stock();

        StatementOptions so;
        so.userNo = "U1";
        so.today = QDate(2026, 6, 12);
        StatementHeader h;
        h.date = kDay;
        h.endDate = kDay.addDays(30);
        h.customerNo = "P1";
        h.person = "E1";
        StatementLine line;
        line.itemNo = "A";
        line.unit = "箱";
        line.sourceNo = no;
        line.sourceItm = 1;
        line.sourceQuantity = forward ? 1 : -1;
        line.unitPrice = 120;
        line.quantity = line.sourceQuantity;
        // Receipt and delivery give 120 × 1 = 120, the two returns 120 × -1 = -120.
        line.amount = Money::of(120 * line.quantity);
        const QString statement = saveStatement(f.db, side, h, {line}, {}, so);

        // Stock, ledger, both settlement tables and the source's own master table: a refused
        // cancel-audit must leave all of them row for row as they were.
        const QStringList tables{"StocksTable", "ItemMoveTable", "CustomerPaymentTable", "CustomerAcceptTable",
                                 auditKind(doc).doc->masterTable};
        const QStringList before = test::tablesRows(f.db, tables);
        QCOMPARE(test::refusal([&] { f.cancelAudit(doc, no); }),
                 QString("当前单据已产生过对帐单，无法进行反审作业！"));
        QCOMPARE(test::tablesRows(f.db, tables), before);

        // The source as a cancel-audit before this rule left it.
        const DocumentDescription &d = *auditKind(doc).doc;
        // Only the status changes; stock and ledger rows stay as the audit posted them. That is
        // why setting it back to 已审核 further down is enough for the real cancel-audit at the end
        // to work.
        test::seedExec(f.db, QStringLiteral("UPDATE %1 SET %2 = '未审核' WHERE %3 = :n").arg(d.masterTable, d.statusColumn, d.keyColumn),
                  {{"n", no}});
        // Read once and used for both audits of the statement, the refused one and the one that
        // goes through. The deletion reads it afresh, since the statement has been audited and
        // cancel-audited by then.
        const QString stVersion = currentRowVersion(f.db, purchase ? "APMasterTable" : "ARMasterTable",
                                                    purchase ? "APNo" : "ARNo", statement);
        // Three wordings: both purchase kinds are called 单据, a delivery 销售单, and a sales return
        // has a sentence of its own.
        const QString missing = purchase || forward
                                    ? QString("没有找到编号为【%1】、项次为【1】的%2，可能已被反审或删除。")
                                          .arg(no, purchase ? "单据" : "销售单")
                                    : QString("没有找到编号为【%1】、项次为【1】的销售退货单，可能已被反审或删除。").arg(no);
        // Caught by hand rather than through test::refusal because the line number in the
        // exception is checked as well as the message.
        try {
            auditStatement(f.db, side, statement, stVersion, so);
            QFAIL("a statement of a source no longer audited was audited");
        } catch (const LineRefused &e) {
            QCOMPARE(e.message(), missing);
            QCOMPARE(e.itm(), 1);
        }
        // Looks in the settlement table of the statement's own side, under the statement's number.
        QCOMPARE(f.db.scalar(purchase ? "SELECT COUNT(*) FROM CustomerPaymentTable WHERE CustomerPaymentNo = :n"
                                      : "SELECT COUNT(*) FROM CustomerAcceptTable WHERE CustomerAcceptNo = :n",
                             {{"n", statement}})
                     .toInt(),
                 0);

        // Audited again, the statement goes through; once deleted, the source is cancel-audited.
        test::seedExec(f.db, QStringLiteral("UPDATE %1 SET %2 = '已审核' WHERE %3 = :n").arg(d.masterTable, d.statusColumn, d.keyColumn),
                  {{"n", no}});
        // The order matters: the statement is audited, cancel-audited and deleted before the
        // source is touched, because the source's cancel-audit is refused as long as the statement
        // names its line.
        auditStatement(f.db, side, statement, stVersion, so);
        cancelAuditStatement(f.db, side, statement, so);
        deleteStatement(f.db, side, statement,
                        currentRowVersion(f.db, purchase ? "APMasterTable" : "ARMasterTable", purchase ? "APNo" : "ARNo",
                                          statement));
        QCOMPARE(f.stock(), stockAudited);
        f.cancelAudit(doc, no);
        QCOMPARE(f.status(doc, no), QString("未审核"));
        QCOMPARE(f.stock(), stockBefore);
    }
};

KELVO_TEST_GUILESS_MAIN(TestCancelAudit)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_cancelaudit.moc"
