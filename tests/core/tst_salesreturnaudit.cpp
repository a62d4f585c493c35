// KELVO_DB_TEST
// Audit and cancel-audit of a sales return: goods back into stock with
// negative out rows, line costs under fixed cost, the negative receivable
// and the refund booked as a negative receipt; the cancel-audit refused
// while the refund's receipt exists and, once it is gone, every posting
// table as it was.
#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/moneyposting.h"
#include "core/rowversion.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

const QDate kDay(2026, 6, 10);

using test::queryRows;

QStringList postingTables(db::Database &db)
{
    return test::tablesRows(db, {"StocksTable", "ItemMoveTable", "StockinUnitPriceTable", "CustomerAcceptTable",
                                 "AcceptMasterTable", "AcceptDetailTable", "AccountTable", "MoneyMoveTable",
                                 "SalesBackoutDetailTable"},
                            4);
}

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addPartner(db, "C1", "东方百货", "客户");
        test::addEmployee(db, "E1", "张三");
        test::addItems(db, {{"A", "个", "箱", 12, false, 4}, {"SV", "次", "次", 1, true, 0, "运费"}});
        test::addAccount(db, "现金", 1000);
        test::openAllMonths(db, 2026);
    }

    // A saved return of `lines` (item, unit, quantity, price; tax 0).
    QString addReturn(double refund, const QList<std::tuple<QString, QString, double, double>> &lines)
    {
        SalesHeader h;
        h.date = kDay;
        h.customerNo = "C1";
        h.userNo = "E1";
        h.dept = "D1";
        h.warehouseNo = "W1";
        h.paymentType = "现金";
        h.paymentAccount = refund != 0 ? "现金" : "";
        h.paymentPrice = Money::of(refund);
        h.endDate = kDay.addDays(30);
        QList<SalesLine> ls;
        for (const auto &[item, unit, q, p] : lines) {
            SalesLine l;
            l.itm = int(ls.size()) + 1;
            l.itemNo = item;
            l.unit = unit;
            l.quantity = q;
            l.unitPrice = p;
            ls << l;
        }
        SalesSaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return saveNewSalesBackout(db, h, ls, o);
    }
    QString version(const QString &no)
    {
        return currentRowVersion(db, "SalesBackoutMasterTable", "SalesBackoutNo", no);
    }
    static SalesReturnAuditOptions options(bool keepAR = false, int costType = 1)
    {
        SalesReturnAuditOptions o;
        o.keepARZhang = keepAR;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = costType;
        o.posting.unitPriceDecimals = 2;
        return o;
    }
};

}  // namespace

class TestSalesReturnAudit : public QObject {
    Q_OBJECT
private slots:

    // Refund 30 on a return of 100: receivable -100 / -30 / -70, a receipt
    // of -30, the account 30 lower, a journal row "增" of -30.
    void refundAtAudit()
    {
        Fixture f;
        const QString no = f.addReturn(30, {{"A", "个", 10, 10}});
        const QStringList before = postingTables(f.db);
        auditSalesBackout(f.db, no, f.version(no), Fixture::options());

        QCOMPARE(queryRows(f.db, "SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable"), QStringList({"W1|A|10.00"}));
        QCOMPARE(queryRows(f.db, "SELECT Itm, MoveType, MoveCase, MoveNote, ItemMoveOutQuantity, ItemMoveOutPrice "
                                 "FROM ItemMoveTable"),
                 QStringList({"1|出库|销售退货|客户【东方百货】退货|-10.00|0.00"}));
        QCOMPARE(queryRows(f.db, "SELECT CustomerNo, CustomerAcceptSummary, CustomerAcceptNo, CustomerTotalPrice, "
                                 "CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice FROM CustomerAcceptTable"),
                 QStringList({QString("C1|销售退货应退帐款|%1|-100.00|-100.00|-30.00|-70.00").arg(no)}));
        const QStringList receipt = queryRows(f.db, "SELECT AcceptNo, AcceptType, AcceptPrice, AcceptPaymentName, "
                                                    "AcceptWorkUser FROM AcceptMasterTable");
        QCOMPARE(receipt.size(), 1);
        const QString xs = receipt[0].section('|', 0, 0);
        QVERIFY(xs.startsWith("XS"));
        QCOMPARE(receipt[0].section('|', 1), QString("应收款|-30.00|现金|U1"));
        QCOMPARE(queryRows(f.db, "SELECT AppNo, AcceptSummary, AcceptAllPrice, AcceptNoPrice, AcceptDetailPrice "
                                 "FROM AcceptDetailTable"),
                 QStringList({QString("%1|退东方百货货款|-100.00|-100.00|-30.00").arg(no)}));
        QCOMPARE(queryRows(f.db, "SELECT AccountBalance FROM AccountTable"), QStringList({"970.00"}));
        QCOMPARE(queryRows(f.db, "SELECT MoneyMoveType, MoneyMoveCase, MoneyMoveAppNo, MoneyMoveOtherNo, "
                                 "MoneyMovePrice FROM MoneyMoveTable"),
                 QStringList({QString("增|客户收款|%1|%2|-30.00").arg(xs, no)}));
        QCOMPARE(queryRows(f.db, "SELECT SalesBackoutStatus, SalesBackoutCheckUser FROM SalesBackoutMasterTable"),
                 QStringList({"已审核|U1"}));

        // The refund's receipt settles the receivable: no cancel-audit until it is gone.
        QCOMPARE(cancelAuditSalesBackoutRefusal(f.db, no), QString("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
        QVERIFY_THROWS_EXCEPTION(PostingRefused, cancelAuditSalesBackout(f.db, no, Fixture::options()));
        {
            const test::SeedWrites seed(f.db);  // the test's own rows
            f.db.begin();
            MoneyPosting(f.db).removeDocument(Side::Receivable, xs);
            f.db.commit();
        }
        QCOMPARE(cancelAuditSalesBackoutRefusal(f.db, no), QString());
        cancelAuditSalesBackout(f.db, no, Fixture::options());
        // Only the zero cost row the audit added stays, and the stock row at 0.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinUnitPriceTable").toInt(), 1);
        QCOMPARE(queryRows(f.db, "SELECT StocksQuantity FROM StocksTable"), QStringList({"0.00"}));
        test::seedExec(f.db, "DELETE FROM StockinUnitPriceTable");
        test::seedExec(f.db, "DELETE FROM StocksTable");
        QCOMPARE(postingTables(f.db), before);
        QCOMPARE(queryRows(f.db, "SELECT SalesBackoutStatus FROM SalesBackoutMasterTable"), QStringList({"未审核"}));
        QCOMPARE(cancelAuditSalesBackoutRefusal(f.db, no), QString("当前单据未被审核，您无法进行反审作业。"));
    }

    // The receivable by KeepARZhang and refund.
    void receivable_data()
    {
        QTest::addColumn<bool>("keepAR");
        QTest::addColumn<double>("refund");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no KeepARZhang") << false << 0.0 << QStringList({"-100.00|0.00|-100.00"});
        QTest::newRow("KeepARZhang, no refund") << true << 0.0 << QStringList();
        QTest::newRow("KeepARZhang, refund") << true << 100.0 << QStringList({"-100.00|-100.00|0.00"});
    }
    void receivable()
    {
        QFETCH(bool, keepAR);
        QFETCH(double, refund);
        Fixture f;
        const QString no = f.addReturn(refund, {{"A", "个", 10, 10}});
        auditSalesBackout(f.db, no, f.version(no), Fixture::options(keepAR));
        QTEST(queryRows(f.db, "SELECT CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice FROM "
                              "CustomerAcceptTable"),
              "expected");
        if (refund == 0) {
            // Nothing settled: the cancel-audit takes it all back at once.
            cancelAuditSalesBackout(f.db, no, Fixture::options(keepAR));
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable").toInt(), 0);
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        }
    }

    // Fixed cost with a line in the secondary unit: stock and ledger in the
    // main unit, the line cost from the unit cost of its own unit; a service
    // line posts no stock but gets its zero cost row.
    void fixedCostSecondaryUnitAndService()
    {
        Fixture f;
        const QString no = f.addReturn(0, {{"A", "箱", 2, 100}, {"SV", "次", 1, 5}});
        auditSalesBackout(f.db, no, f.version(no), Fixture::options(false, 3));
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, StocksQuantity FROM StocksTable"), QStringList({"A|24.00"}));
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice FROM "
                                 "ItemMoveTable"),
                 QStringList({"A|-24.00|4.00|-96.00"}));
        // 2 boxes at 12 × 4.00 a piece.
        QCOMPARE(queryRows(f.db, "SELECT Itm, SalesBackoutCostPrice FROM SalesBackoutDetailTable ORDER BY Itm"),
                 QStringList({"1|96.00", "2|0.00"}));
        QCOMPARE(queryRows(f.db, "SELECT ItemNo, AreaUnitPrice FROM StockinUnitPriceTable ORDER BY ItemNo"),
                 QStringList({"A|0.00", "SV|0.00"}));
        cancelAuditSalesBackout(f.db, no, Fixture::options(false, 3));
        QCOMPARE(queryRows(f.db, "SELECT Itm, SalesBackoutCostPrice FROM SalesBackoutDetailTable ORDER BY Itm"),
                 QStringList({"1|0.00", "2|0.00"}));
        QCOMPARE(queryRows(f.db, "SELECT StocksQuantity FROM StocksTable"), QStringList({"0.00"}));
    }

    // A return changed elsewhere, and one in a locked month, post nothing.
    void refusals()
    {
        Fixture f;
        const QString no = f.addReturn(0, {{"A", "个", 1, 10}});
        const QString seen = f.version(no);
        test::seeded(f.db, [&] { touchRowVersion(f.db, "SalesBackoutMasterTable", "SalesBackoutNo", no); });
        const QStringList before = postingTables(f.db);
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, auditSalesBackout(f.db, no, seen, Fixture::options()));
        test::seedExec(f.db, "UPDATE LockTable SET Month_6 = 0 WHERE LockYear = '2026'");
        try {
            auditSalesBackout(f.db, no, f.version(no), Fixture::options());
            QFAIL("audited in a locked month");
        } catch (const PostingRefused &e) {
            QCOMPARE(QString(e.what()), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
        }
        QCOMPARE(postingTables(f.db), before);
        QCOMPARE(queryRows(f.db, "SELECT SalesBackoutStatus FROM SalesBackoutMasterTable"), QStringList({"未审核"}));
    }
};

KELVO_TEST_GUILESS_MAIN(TestSalesReturnAudit)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_salesreturnaudit.moc"
