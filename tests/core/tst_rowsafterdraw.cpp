// KELVO_DB_TEST
// The rows a save or an audit writes after it has drawn a number go
// together: when any of them fails (first, in the middle or last) nothing
// of the document is stored, and the number drawn is given back, so the
// next document of the series takes it. A balance refused among them is
// refused with its own words, and nothing is stored either.
#include "core/documentdesc.h"
#include "core/helpers.h"
#include "core/moneyposting.h"
#include "core/numbering.h"
#include "core/orderdoc.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/queuedwrites.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

const QDate kDay(2026, 6, 10);

// Every table a receipt's save or audit writes.
QStringList documentTables(db::Database &db)
{
    return test::tablesRows(db, {"StockinMasterTable", "StockinDetailTable", "SpeakforDetailTable", "StocksTable",
                                 "ItemMoveTable", "StockinUnitPriceTable", "CustomerPaymentTable", "DueMasterTable",
                                 "DueDetailTable", "CXTable", "AccountTable", "MoneyMoveTable"},
                            4);
}

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addEmployee(db, "E1", "张三");
        test::addPartner(db, "S1", "华南五金", "厂商");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        test::addAccount(db, "现金", 1000);
        test::openAllMonths(db, 2026);
        // An audited order of 10 A, line id 1.
        test::seedExec(db, "INSERT INTO SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo, "
                "SpeakforNote) VALUES ('CD1', '2026-06-01', '已审核', 'S1', '')");
        test::seedExec(db, "INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, "
                "SpeakforStockinQuantity, EstItm) VALUES ('CD1', 1, 'A', '个', 10, 0, 1)");
    }

    // Refuses, by a trigger on the server, a row of `table` that `when`
    // (a condition on NEW) selects, as a clashing key or a failed check would.
    void refuseRows(const QString &table, const QString &event, const QString &when)
    {
        const test::SeedWrites seed(db);
        db::Transaction tx(db);
        if (db.isPostgres()) {
            db.exec("CREATE OR REPLACE FUNCTION kelvo_test_refuse() RETURNS trigger AS $$ BEGIN "
                    "RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql");
            db.exec(QString("CREATE TRIGGER kelvo_test_refuse BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) "
                            "EXECUTE FUNCTION kelvo_test_refuse()")
                        .arg(event, table, when));
        } else {
            db.exec(QString("CREATE TRIGGER kelvo_test_refuse BEFORE %1 ON %2 FOR EACH ROW WHEN %3 "
                            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                        .arg(event, table, when));
        }
        tx.commit();
        m_refusedTable = table;
    }
    // Runs `statement` after each row of `table` inserted (another
    // workstation's write that lands meanwhile, in this transaction).
    void alsoOnInsert(const QString &table, const QString &statement)
    {
        const test::SeedWrites seed(db);
        db::Transaction tx(db);
        if (db.isPostgres()) {
            db.exec(QString("CREATE OR REPLACE FUNCTION kelvo_test_also() RETURNS trigger AS $$ BEGIN %1; "
                            "RETURN NEW; END $$ LANGUAGE plpgsql")
                        .arg(statement));
            db.exec(QString("CREATE TRIGGER kelvo_test_also AFTER INSERT ON %1 FOR EACH ROW "
                            "EXECUTE FUNCTION kelvo_test_also()")
                        .arg(table));
        } else {
            db.exec(QString("CREATE TRIGGER kelvo_test_also AFTER INSERT ON %1 FOR EACH ROW BEGIN %2; END")
                        .arg(table, statement));
        }
        tx.commit();
        m_alsoTable = table;
    }
    void stopAlso()
    {
        test::seedExec(db, db.isPostgres() ? QString("DROP TRIGGER kelvo_test_also ON %1").arg(m_alsoTable)
                                : QString("DROP TRIGGER kelvo_test_also"));
    }
    void stopRefusing()
    {
        test::seedExec(db, db.isPostgres() ? QString("DROP TRIGGER kelvo_test_refuse ON %1").arg(m_refusedTable)
                                           : QString("DROP TRIGGER kelvo_test_refuse"));
    }

    static PurchaseHeader header(double payment)
    {
        PurchaseHeader h;
        h.date = kDay;
        h.customerNo = "S1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.paymentPrice = Money::of(payment);
        h.paymentAccount = payment != 0 ? "现金" : "";
        h.endDate = kDay.addDays(30);
        return h;
    }
    // 4 A from the order, 2 B, 3 A.
    static QList<PurchaseLine> lines()
    {
        QList<PurchaseLine> out;
        const QList<std::tuple<QString, double, QString>> shape{{"A", 4, "CD1"}, {"B", 2, ""}, {"A", 3, ""}};
        int itm = 0;
        for (const auto &[item, q, order] : shape) {
            PurchaseLine l;
            l.itm = ++itm;
            l.itemNo = item;
            l.unit = "个";
            l.quantity = q;
            l.unitPrice = 10;
            l.discount = 100;
            if (!order.isEmpty()) {
                l.speakforNo = order;
                l.speakforItm = 1;
            }
            out << l;
        }
        return out;
    }
    static PurchaseSaveOptions saveOptions()
    {
        PurchaseSaveOptions o;
        o.dontSpeakforQuantity = true;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        return o;
    }
    QString save(double payment = 0)
    {
        return saveNewStockin(db, header(payment), lines(), {{"CD1", orderVersion()}}, saveOptions());
    }
    QString orderVersion() { return currentRowVersion(db, "SpeakforMasterTable", "SpeakforNo", "CD1"); }

    static PurchaseAuditOptions auditOptions()
    {
        PurchaseAuditOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        o.posting.costType = 1;
        o.posting.unitPriceDecimals = 2;
        return o;
    }
    void audit(const QString &no, const std::optional<PrepaymentOffer> &writeOff = std::nullopt)
    {
        auditStockin(db, no, currentRowVersion(db, "StockinMasterTable", "StockinNo", no), writeOff, auditOptions());
    }

private:
    QString m_refusedTable;
    QString m_alsoTable;
};

// The first number of a series of the month.
bool firstOfSeries(const QString &number, const QString &prefix)
{
    return number.startsWith(prefix + "2606") && number.endsWith("00001");
}

}  // namespace

class TestRowsAfterDraw : public QObject {
    Q_OBJECT
private slots:
    void failedSaveStoresNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");
        QTest::newRow("the first line") << "StockinDetailTable" << "NEW.Itm = 1";
        QTest::newRow("a line in the middle") << "StockinDetailTable" << "NEW.Itm = 2";
        QTest::newRow("the last line") << "StockinDetailTable" << "NEW.Itm = 3";
        QTest::newRow("the master row") << "StockinMasterTable" << "NEW.StockinNote IS NULL OR NEW.StockinNote = ''";
    }
    // A receipt's lines and master row after its number: one failing among
    // them stores nothing (the order line it took from included), and the
    // next save takes the same number.
    void failedSaveStoresNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, when);
        Fixture f;
        const QStringList before = documentTables(f.db);
        f.refuseRows(table, "INSERT", when);
        QVERIFY(test::refusal([&] { f.save(); }).contains("refused by the test"));
        QCOMPARE(documentTables(f.db), before);
        QVERIFY(!f.db.inTransaction());

        f.stopRefusing();
        const QString number = f.save();
        QVERIFY2(firstOfSeries(number, "CR"), qPrintable(number));
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinDetailTable WHERE StockinNo = :n", {{"n", number}}).toInt(),
                 3);
        QCOMPARE(f.db.scalar("SELECT SpeakforStockinQuantity FROM SpeakforDetailTable WHERE SpeakforNo = 'CD1'")
                     .toDouble(),
                 4.0);
    }

    void failedAuditStoresNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("when");
        QTest::newRow("the receipt's costs, before the number")
            << "StockinUnitPriceTable" << "UPDATE" << "NEW.AreaUnitPrice <> OLD.AreaUnitPrice";
        QTest::newRow("the payment") << "DueMasterTable" << "INSERT" << "NEW.DueType = '应付款'";
        QTest::newRow("the payment's line") << "DueDetailTable" << "INSERT" << "NEW.DueDetailPrice = 50";
        QTest::newRow("the journal row") << "MoneyMoveTable" << "INSERT" << "NEW.MoneyMoveCase = '采购付款'";
        QTest::newRow("the receipt's status") << "StockinMasterTable" << "UPDATE"
                                              << "NEW.StockinCheckStatus = '已审核'";
    }
    // A paid receipt's audit: the payment's rows and the receipt's status
    // after the payment's number; one failing among them stores nothing of
    // the audit (stock, ledger, payable, balance), and the next audit's
    // payment takes the same number.
    void failedAuditStoresNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(QString, when);
        Fixture f;
        const QString receipt = f.save(50);
        const QStringList before = documentTables(f.db);
        f.refuseRows(table, event, when);
        QVERIFY(test::refusal([&] { f.audit(receipt); }).contains("refused by the test"));
        QCOMPARE(documentTables(f.db), before);
        QVERIFY(!f.db.inTransaction());

        f.stopRefusing();
        f.audit(receipt);
        const QStringList payments = test::queryRows(f.db, "SELECT DueNo FROM DueMasterTable");
        QCOMPARE(payments.size(), 1);
        QVERIFY2(firstOfSeries(payments.first(), "FK"), qPrintable(payments.first()));
        QCOMPARE(test::queryRows(f.db, "SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'"),
                 QStringList{"950.00"});
        QCOMPARE(f.db.scalar("SELECT StockinCheckStatus FROM StockinMasterTable WHERE StockinNo = :n", {{"n", receipt}})
                     .toString(),
                 QString("已审核"));
    }

    void refusedBalance_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no account row")
            << "UPDATE StockinMasterTable SET StockinPaymentAccount = '银行'" << "账户【银行】不存在，请选择已有的账户！";
        QTest::newRow("a balance out of range") << "UPDATE AccountTable SET AccountBalance = -922337203685477"
                                                << "账户【现金】的余额超出金额范围";
    }
    // A balance the payment cannot move is refused as before the rows went
    // together; nothing is stored and the payment's number is given back.
    void refusedBalance()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, refusal);
        Fixture f;
        const QString receipt = f.save(50);
        test::seedExec(f.db, setUp);
        const QStringList before = documentTables(f.db);
        QCOMPARE(test::refusal([&] { f.audit(receipt); }), refusal);
        QCOMPARE(documentTables(f.db), before);

        test::seedExec(f.db, "UPDATE StockinMasterTable SET StockinPaymentAccount = '现金'");
        test::seedExec(f.db, "UPDATE AccountTable SET AccountBalance = 1000");
        f.audit(receipt);
        const QStringList payments = test::queryRows(f.db, "SELECT DueNo FROM DueMasterTable");
        QCOMPARE(payments.size(), 1);
        QVERIFY2(firstOfSeries(payments.first(), "FK"), qPrintable(payments.first()));
    }

    void refusedAroundTheDraw_data()
    {
        QTest::addColumn<bool>("usedUp");            // the payments' series of the month has given its last serial
        QTest::addColumn<QString>("table");          // rows of the audit the server refuses ("": none)
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("prepaymentTaken");  // written off elsewhere while the stock is posted
        QTest::addColumn<QString>("refusal");
        const QString noNumber = "无法获得有效的采购付款单，请您稍候再试！";
        QTest::newRow("the series used up") << true << "" << "" << "" << false << noNumber;
        QTest::newRow("the series used up, a payment row refused too")
            << true << "DueMasterTable" << "INSERT" << "NEW.DueType = '应付款'" << false << noNumber;
        QTest::newRow("the draw failing") << false << "NumberTable" << "INSERT" << "NEW.NumberFlag = 'FK'" << false
                                          << noNumber;
        QTest::newRow("the prepayment written off meanwhile")
            << false << "" << "" << "" << true << "编号为【YF1】的单据已被其它用户冲销";
    }
    // A paid receipt's audit whose payment gets no number, or whose
    // prepayment is gone by the time its payments are booked: refused with
    // its own words (no number: whatever else its rows would have met),
    // nothing of the audit stored, and the next audit's first payment takes
    // the first number of the series.
    void refusedAroundTheDraw()
    {
        QFETCH(bool, usedUp);
        QFETCH(QString, table);
        QFETCH(QString, event);
        QFETCH(QString, when);
        QFETCH(bool, prepaymentTaken);
        QFETCH(QString, refusal);
        Fixture f;
        test::seedExec(f.db, "INSERT INTO DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DueOtherNo, DuePrice, "
                  "DueTotPrice) VALUES ('YF1', '2026-06-01', 'S1', '预付款', 'CD1', 20, 20)");
        const QString receipt = f.save(50);
        const std::optional<PrepaymentOffer> offer = stockinPrepaymentOffer(f.db, receipt);
        QVERIFY(offer);
        if (usedUp)
            test::seedExec(f.db, "INSERT INTO NumberTable (NumberFlag, NumberTitle, NumberYear, NumberMonth, NumberDay, NumberID) "
                      "VALUES ('FK', '采购付款单', '2026', '06', '00', 99999)");
        if (!table.isEmpty())
            f.refuseRows(table, event, when);
        if (prepaymentTaken)
            f.alsoOnInsert("ItemMoveTable", "INSERT INTO CXTable (FKNo, YFNo, CXPrice) SELECT 'FKX', 'YF1', 20 "
                                            "WHERE NOT EXISTS (SELECT 1 FROM CXTable WHERE FKNo = 'FKX')");
        const QStringList before = documentTables(f.db);
        const QString refused = test::refusal([&] { f.audit(receipt, offer); });
        QVERIFY2(refused.startsWith(refusal), qPrintable(refused));
        QCOMPARE(documentTables(f.db), before);
        QVERIFY(!f.db.inTransaction());

        if (usedUp)
            test::seedExec(f.db, "DELETE FROM NumberTable WHERE NumberFlag = 'FK'");
        if (!table.isEmpty())
            f.stopRefusing();
        if (prepaymentTaken)
            f.stopAlso();
        f.audit(receipt, offer);
        const QStringList payments =
            test::queryRows(f.db, "SELECT DueNo FROM DueMasterTable WHERE DueType <> '预付款' ORDER BY DueNo");
        QCOMPARE(payments.size(), 2);
        QVERIFY2(firstOfSeries(payments.first(), "FK"), qPrintable(payments.first()));
        QCOMPARE(test::queryRows(f.db, "SELECT FKNo, CXPrice FROM CXTable"), QStringList{payments.first() + "|20.00"});
        QCOMPARE(test::queryRows(f.db, "SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'"),
                 QStringList{"970.00"});
    }

    // An order's audit books its prepayment after the prepayment's number;
    // its journal row failing stores nothing, the number is given back.
    // A statement queued before the draw goes in the draw's round trip; its
    // failure is its own, not "no number": the caller hears of it as it is.
    void queuedFailureIsNotTheDraws()
    {
        Fixture f;
        if (!f.db.isPostgres())
            QSKIP("statements wait to be sent on PostgreSQL only");
        f.db.begin();
        auto end = qScopeGuard([&] { f.db.rollback(); });
        // The account exists already: its key clashes.
        f.db.queuePg("INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('现金', 0)");
        QVERIFY_THROWS_EXCEPTION(db::DbError, NextDocumentNumber(f.db, "FK", "采购付款单", kDay, 1));
    }

    // A number drawn with the rows that carry it: each of its placeholders
    // takes it (twice in one statement here), a longer name that begins
    // with its own does not, and the number comes back once they are sent.
    void numberDrawnWithItsRows()
    {
        Fixture f;
        f.db.begin();
        auto end = qScopeGuard([&] { f.db.rollback(); });
        QueuedWrites rows(f.db);
        const QString bound =
            QueueDocumentNumber(rows, "FK", "采购付款单", kDay, 1, [] { throw PostingRefused("no number"); });
        rows.exec("INSERT INTO DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DueOtherNo, DuePrice, "
                  "DueTotPrice) VALUES (:n, :d, 'S1', :n1, :n, 1, 1)",
                  {{"n", bound}, {"d", "2026-06-10"}, {"n1", "应付款"}});
        rows.send();
        const QString number = rows.valueOf(bound);
        QVERIFY2(firstOfSeries(number, "FK"), qPrintable(number));
        QCOMPARE(test::queryRows(f.db, "SELECT DueNo, DueType, DueOtherNo FROM DueMasterTable"),
                 QStringList{number + "|应付款|" + number});
    }

    void usedUpSeriesStoresNothing_data()
    {
        QTest::addColumn<bool>("order");  // an order's audit with its prepayment, else a receipt's save
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("table");  // rows the server refuses besides ("": none)
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("refusal");
        const QString save = "无法获得有效的采购入库单号，请您稍候再试！";
        const QString order = "无法获得有效的付款单号，请您稍候再试！";
        QTest::newRow("a receipt's save") << false << "CR" << "" << "" << save;
        QTest::newRow("a receipt's save, a line refused too")
            << false << "CR" << "StockinDetailTable" << "NEW.Itm = 2" << save;
        QTest::newRow("an order's prepayment") << true << "FK" << "" << "" << order;
        QTest::newRow("an order's prepayment, its journal row refused too")
            << true << "FK" << "MoneyMoveTable" << "NEW.MoneyMovePrice = 30" << order;
    }
    // A save or an audit whose series has given its last serial of the
    // month is refused as having no number (whatever its rows would have
    // met besides) and stores nothing; with the series free again it takes
    // the series' first number.
    void usedUpSeriesStoresNothing()
    {
        QFETCH(bool, order);
        QFETCH(QString, prefix);
        QFETCH(QString, table);
        QFETCH(QString, when);
        QFETCH(QString, refusal);
        Fixture f;
        const DocumentDescription &kind = describedKind("FrmSpeakfor");
        const QString orderNo = order ? saveOrderWithPrepayment(f) : QString();
        auto version = [&] { return currentRowVersion(f.db, "SpeakforMasterTable", "SpeakforNo", orderNo); };
        test::seedExec(f.db, "INSERT INTO NumberTable (NumberFlag, NumberTitle, NumberYear, NumberMonth, NumberDay, NumberID) "
                  "VALUES (:f, '', '2026', '06', '00', 99999)",
                  {{"f", prefix}});
        if (!table.isEmpty())
            f.refuseRows(table, "INSERT", when);
        const QStringList before = documentTables(f.db);
        QCOMPARE(test::refusal([&] {
                     if (order)
                         auditOrder(f.db, kind, orderNo, version(), "U1", kDay);
                     else
                         f.save();
                 }),
                 refusal);
        QCOMPARE(documentTables(f.db), before);
        QVERIFY(!f.db.inTransaction());

        test::seedExec(f.db, "DELETE FROM NumberTable WHERE NumberFlag = :f", {{"f", prefix}});
        if (!table.isEmpty())
            f.stopRefusing();
        const QString number = order ? auditOrder(f.db, kind, orderNo, version(), "U1", kDay) : f.save();
        QVERIFY2(firstOfSeries(number, prefix), qPrintable(number));
        if (order)
            QCOMPARE(test::queryRows(f.db, "SELECT MoneyMoveAppNo FROM MoneyMoveTable"), QStringList{number});
        else
            QCOMPARE(test::queryRows(f.db, "SELECT DISTINCT StockinNo FROM StockinDetailTable"), QStringList{number});
    }

    void failedOrderAuditStoresNothing()
    {
        Fixture f;
        const DocumentDescription &kind = describedKind("FrmSpeakfor");
        const QString order = saveOrderWithPrepayment(f);
        const auto version = [&] { return currentRowVersion(f.db, "SpeakforMasterTable", "SpeakforNo", order); };
        const QStringList before = documentTables(f.db);
        f.refuseRows("MoneyMoveTable", "INSERT", "NEW.MoneyMovePrice = 30");
        QVERIFY(test::refusal([&] { auditOrder(f.db, kind, order, version(), "U1", kDay); })
                    .contains("refused by the test"));
        QCOMPARE(documentTables(f.db), before);

        f.stopRefusing();
        const QString number = auditOrder(f.db, kind, order, version(), "U1", kDay);
        QVERIFY2(number.endsWith("00001"), qPrintable(number));
        QCOMPARE(test::queryRows(f.db, "SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'"),
                 QStringList{"970.00"});
    }

private:
    // An order of 3 A with a prepayment of 30 in cash, saved.
    static QString saveOrderWithPrepayment(Fixture &f)
    {
        const DocumentDescription &kind = describedKind("FrmSpeakfor");
        OrderHeader h;
        h.date = kDay;
        h.customerNo = "S1";
        h.userNo = "E1";
        h.paymentType = "现金";
        h.prepayment = Money::of(30);
        h.accountName = "现金";
        OrderLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 3;
        l.unitPrice = 10;
        l.needDate = kDay;
        OrderSaveOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 11);
        return saveNewOrder(f.db, kind, h, {l}, o);
    }
};

KELVO_TEST_GUILESS_MAIN(TestRowsAfterDraw)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_rowsafterdraw.moc"
