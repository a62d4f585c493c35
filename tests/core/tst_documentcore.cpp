// KELVO_DB_TEST
// The document kinds' descriptions, line amounts, the purchase price
// proposal, per-user document settings, row-version claims and the shipped
// document templates.
#include "core/docsettings.h"
#include "core/documentdesc.h"
#include "core/documentkinds.h"
#include "core/lineamounts.h"
#include "core/rights.h"
#include "core/rowversion.h"
#include "db/procedures.h"
#include "fixtures.h"
#include "report/defaulttemplates.h"
#include "report/reportdata.h"
#include "report/reportengine.h"
#include "report/reporttemplate.h"
#include "testdb.h"

#include <QSet>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Three documents of a kind: D1 (January, P1), D2 (February, P2) and D3
// (March, P1) with two lines of I1 and one of I2. Numbers are made from the
// kind's prefix.
QString docNo(const DocumentDescription &k, int n) { return k.prefix + QStringLiteral("2401000%1").arg(n); }

// Writes the same documents for whichever kind is passed, taking table and column names from the
// description and binding the values. The fixed partner and item numbers need a fresh database, so
// callers open one per kind. The kind must have an amount column, since both forms of the line
// insert name it.
void insertDocuments(db::Database &db, const DocumentDescription &k)
{
    test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName) VALUES ('P1','甲公司'), ('P2','乙公司')");
    test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit) VALUES ('I1','螺丝','个'), ('I2','螺母','个')");
    const struct {
        int n;
        const char *date;
        const char *partner;
    } masters[] = {{1, "2024-01-10", "P1"}, {2, "2024-02-10", "P2"}, {3, "2024-03-10", "P1"}};
    for (const auto &m : masters) {
        // With an empty partner column the longer statement below would contain an empty name in
        // its column list and fail to parse.
        if (k.partnerColumn.isEmpty()) {  // stock documents
            test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:A1, :A2)").arg(k.masterTable, k.keyColumn, k.dateColumn),
                    {{"A1", docNo(k, m.n)}, {"A2", QString::fromLatin1(m.date)}});
            continue;
        }
        test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:A1, :A2, :A3)")
                    .arg(k.masterTable, k.keyColumn, k.dateColumn, k.partnerColumn),
                {{"A1", docNo(k, m.n)}, {"A2", QString::fromLatin1(m.date)}, {"A3", QString::fromLatin1(m.partner)}});
    }
    // Quantities and prices all differ, so the amounts 10, 22, 36, 52 and 70 tell the lines apart
    // when the price history is compared.
    const struct {
        int n, itm;
        const char *item;
        double quantity, price;
    } lines[] = {{1, 1, "I1", 1, 10}, {2, 1, "I1", 2, 11}, {3, 1, "I1", 3, 12}, {3, 2, "I1", 4, 13}, {3, 3, "I2", 5, 14}};
    for (const auto &l : lines) {
        if (k.quantityColumn.isEmpty()) {  // cost adjustments: an amount alone
            // The product still goes in, so the second line of D3 stores 4 x 13 = 52 although
            // neither factor has a column here.
            test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2, Itm, ItemNo, ItemUnit, %3) VALUES (:A1, :A2, :A3, '个', :A4)")
                        .arg(k.detailTable, k.keyColumn, k.amountColumn),
                    {{"A1", docNo(k, l.n)}, {"A2", l.itm}, {"A3", QString::fromLatin1(l.item)}, {"A4", l.quantity * l.price}});
            continue;
        }
        // Statement lines keep the source's unit price under a name of their own.
        const QString unitPrice = db.hasColumn(k.detailTable, "ItemUnitPrice") ? QStringLiteral("ItemUnitPrice")
                                  : k.formName == QLatin1String("FrmAP")   ? QStringLiteral("APStockinUnitPrice")
                                                                           : QStringLiteral("ARSalesUnitPrice");
        // The placeholders go by argument number, not by position: %5, the unit price, stands
        // before %4, the amount. That matches the bound order of quantity, price and amount;
        // swapping one without the other would store prices as amounts.
        test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2, Itm, ItemNo, ItemUnit, %3, %5, %4) "
                               "VALUES (:A1, :A2, :A3, '个', :A4, :A5, :A6)")
                    .arg(k.detailTable, k.keyColumn, k.quantityColumn, k.amountColumn, unitPrice),
                {{"A1", docNo(k, l.n)},
                 {"A2", l.itm},
                 {"A3", QString::fromLatin1(l.item)},
                 {"A4", l.quantity},
                 {"A5", l.price},
                 {"A6", l.quantity * l.price}});
    }
}

}  // namespace

// Covers what the document forms share below their user interface. The line amounts are plain
// arithmetic; the other tests run against a database of their own, so rows, rights and triggers of
// one cannot reach the next. Two kinds of check recur: fixed cases with known results, and loops
// over the descriptions that build their SQL from the described names, so a newly described kind
// is tested without further code here.
class TestDocumentCore : public QObject {
    Q_OBJECT

private slots:
    // The base is q x p x d / 100. With the tax included, the tax is base x r / (100 + r) and the
    // amount is the base; otherwise the tax is base x r / 100 and is added to the base. Both
    // results are rounded to the given decimals.
    void lineAmounts_data()
    {
        QTest::addColumn<double>("q");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("r");
        QTest::addColumn<bool>("included");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("amount");
        // The base 2 x 117 = 234 already holds the tax: 234 x 17 / 117 = 34.
        QTest::newRow("tax included") << 2.0 << 117.0 << 100.0 << 17.0 << true << 2 << 34.00 << 234.00;
        QTest::newRow("tax excluded") << 2.0 << 100.0 << 100.0 << 17.0 << false << 2 << 34.00 << 234.00;
        // 100 x 17 / 117 = 14.5299, so the tax rounds to 14.53 while the amount stays at the base.
        QTest::newRow("included, tax rounded") << 2.0 << 50.0 << 100.0 << 17.0 << true << 2 << 14.53 << 100.00;
        QTest::newRow("excluded, amount adds tax") << 2.0 << 50.0 << 100.0 << 17.0 << false << 2 << 17.00 << 117.00;
        // 1 x 0.5 x 5% = 0.025: half away from zero, in both signs.
        QTest::newRow("half away from zero") << 1.0 << 0.5 << 100.0 << 5.0 << false << 2 << 0.03 << 0.53;
        // The tax of -0.025 goes to -0.03, not -0.02, so a return mirrors the sale it takes back.
        QTest::newRow("half away, negative") << -1.0 << 0.5 << 100.0 << 5.0 << false << 2 << -0.03 << -0.53;
        // The discount is the percentage that is paid: 3 x 100 x 85% = 255, and 13% of that is
        // 33.15.
        QTest::newRow("discount") << 3.0 << 100.0 << 85.0 << 13.0 << false << 2 << 33.15 << 288.15;
        // 3 x 113 x 90% = 305.10, of which 13/113 is 35.10.
        QTest::newRow("discount, included") << 3.0 << 113.0 << 90.0 << 13.0 << true << 2 << 35.10 << 305.10;
        QTest::newRow("no tax") << 7.0 << 1.25 << 100.0 << 0.0 << true << 2 << 0.0 << 8.75;
        // The base is 99.9 and the tax 16.983 becomes 17; their sum 116.9 is then rounded to 117.
        QTest::newRow("whole numbers") << 3.0 << 33.3 << 100.0 << 17.0 << false << 0 << 17.0 << 117.0;
        // The amount adds the rounded tax, not the exact one.
        QTest::newRow("amount from rounded tax") << 1.0 << 1.004 << 100.0 << 50.0 << false << 2 << 0.50 << 1.50;
        // Exact at any size the money type holds, half away from zero.
        QTest::newRow("15 x 16396.60 at 95.5%") << 15.0 << 16396.60 << 95.5 << 0.0 << false << 2 << 0.0 << 234881.30;
        // The exact product is 262207.665. Binary arithmetic can land just below such a half and
        // lose a cent, which this row and its neighbours would show.
        QTest::newRow("3 x 87402.555") << 3.0 << 87402.555 << 100.0 << 0.0 << true << 2 << 0.0 << 262207.67;
        QTest::newRow("5 x 102734.151") << 5.0 << 102734.151 << 100.0 << 0.0 << true << 2 << 0.0 << 513670.76;
        // The exact tax is 142898400.515, a half at the third decimal of a ten-digit price.
        QTest::newRow("13% of 1099218465.50")
            << 1.0 << 1099218465.50 << 100.0 << 13.0 << false << 2 << 142898400.52 << 1242116866.02;
        // As a binary double, 2.675 is slightly less than its decimal text, so rounding that
        // double directly would give 2.67.
        QTest::newRow("2.675") << 1.0 << 2.675 << 100.0 << 0.0 << false << 2 << 0.0 << 2.68;
        QTest::newRow("-2.675") << -1.0 << 2.675 << 100.0 << 0.0 << false << 2 << 0.0 << -2.68;
        QTest::newRow("0.5 to whole") << 1.0 << 0.5 << 100.0 << 0.0 << false << 0 << 0.0 << 1.0;
        // 0.565 x 13/113 = 0.065 exactly.
        QTest::newRow("included tax on the half") << 1.0 << 0.565 << 100.0 << 13.0 << true << 2 << 0.07 << 0.57;
        QTest::newRow("included tax, return") << -1.0 << 0.565 << 100.0 << 13.0 << true << 2 << -0.07 << -0.57;
        // 299.97 x 17 / 117 = 43.585, which rounds up to 43.59.
        QTest::newRow("included 17%") << 3.0 << 99.99 << 100.0 << 17.0 << true << 2 << 43.59 << 299.97;
        // -0.5 + 1 is 0.5: the amount is rounded from the exact sum.
        QTest::newRow("amount across zero") << -1.0 << 0.005 << 100.0 << -20000.0 << false << 2 << 1.0 << 1.0;
        // 3 x 0.33335 = 1.00005, a half at the fifth decimal.
        QTest::newRow("four places") << 3.0 << 0.33335 << 100.0 << 0.0 << false << 4 << 0.0 << 1.0001;
    }
    void lineAmounts()
    {
        QFETCH(double, q);
        QFETCH(double, p);
        QFETCH(double, d);
        QFETCH(double, r);
        QFETCH(bool, included);
        QFETCH(int, decimals);
        QFETCH(double, tax);
        QFETCH(double, amount);
        const LineAmounts a = lineTaxAndAmount(q, p, d, r, included, decimals);
        // QCOMPARE needs one type on both sides, so the expected doubles are turned into Money
        // first.
        QCOMPARE(a.tax, Money::of(tax));
        QCOMPARE(a.amount, Money::of(amount));
    }

    // The source column says which price sources are switched on; the seeded rows are the same for
    // each case. With neither on, the item's own purchase price answers.
    void purchasePrice_data()
    {
        QTest::addColumn<QString>("source");  // "", "policy", "latest", "both"
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("price");
        // 12.345 at two decimals rounds its half up to 12.35; the next row cuts the same price to
        // 12.3.
        QTest::newRow("item's purchase price, rounded") << "" << "S1" << "I1" << "个" << 1.0 << 2 << 12.35;
        QTest::newRow("item's price, one decimal") << "" << "S1" << "I1" << "个" << 1.0 << 1 << 12.3;
        // An unknown item gives 0 and no error.
        QTest::newRow("item missing") << "" << "S1" << "I9" << "个" << 1.0 << 2 << 0.0;
        QTest::newRow("policy") << "policy" << "S1" << "I1" << "个" << 1.0 << 2 << 10.5;
        // A quantity equal to the break already earns its price: 100 gets 9.8, while 1 stays on
        // the break at 0 with 10.5.
        QTest::newRow("policy, quantity reaches the break") << "policy" << "S1" << "I1" << "个" << 100.0 << 2 << 9.8;
        // S2 has a policy for KL but none for I1. The result is 0: with the policy switched on
        // there is no falling back to the item's 12.345.
        QTest::newRow("policy, none for the supplier") << "policy" << "S2" << "I1" << "个" << 1.0 << 2 << 0.0;
        // Both sources could answer here, 10.5 from the policy and 11 from the receipts; the
        // policy wins.
        QTest::newRow("policy before latest") << "both" << "S1" << "I1" << "个" << 1.0 << 2 << 10.5;
        QTest::newRow("latest from the supplier") << "latest" << "S1" << "I1" << "个" << 1.0 << 2 << 11.0;
        // The unit is part of the match: the same receipt holds I1 at 11 per 个 and at 120 per 箱.
        QTest::newRow("latest in the other unit") << "latest" << "S1" << "I1" << "箱" << 1.0 << 2 << 120.0;
        QTest::newRow("latest, other supplier") << "latest" << "S2" << "I1" << "个" << 1.0 << 2 << 9.5;
        // As with the policy, no receipt means 0 and not the item's own price.
        QTest::newRow("latest, never bought") << "latest" << "S3" << "I1" << "个" << 1.0 << 2 << 0.0;
        // 可乐 kept in 瓶, 24 to the 箱, reference price 2.00 a 瓶; S1's
        // policy 1.90 a 瓶, S2's 46.80 a 箱: each proposed per the line's unit.
        QTest::newRow("reference price per 箱") << "" << "S1" << "KL" << "箱" << 1.0 << 2 << 48.0;
        QTest::newRow("reference price per 瓶") << "" << "S1" << "KL" << "瓶" << 1.0 << 2 << 2.0;
        // The policy price is multiplied by the unit relation: 1.90 x 24 = 45.60.
        QTest::newRow("policy per 瓶 proposed per 箱") << "policy" << "S1" << "KL" << "箱" << 1.0 << 2 << 45.6;
        // The other direction divides: 46.80 / 24 = 1.95.
        QTest::newRow("policy per 箱 proposed per 瓶") << "policy" << "S2" << "KL" << "瓶" << 1.0 << 2 << 1.95;
        QTest::newRow("policy per 箱 proposed per 箱") << "policy" << "S2" << "KL" << "箱" << 1.0 << 2 << 46.8;
    }
    void purchasePrice()
    {
        QFETCH(QString, source);
        QFETCH(QString, supplier);
        QFETCH(QString, item);
        QFETCH(QString, unit);
        QFETCH(double, quantity);
        QFETCH(int, decimals);
        QFETCH(double, price);
        test::TestDatabase t;
        db::Database &db = t.db();
        test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemInPrice) "
                "VALUES ('I1','螺丝','个','箱',12.345)");
        test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemInPrice) "
                "VALUES ('KL','可乐','瓶','箱',24,2)");
        // The 售价 row with 99 is a decoy: it matches supplier, item, unit and date, so a lookup
        // that ignored the price type could return it.
        test::seedExec(db, "INSERT INTO PriceTable (ObjectNo, CustomerGrade, PriceType, Qty, UnitPrice, StartDate, ItemNo, ItemUnit) "
                "VALUES ('S1','','进价',0,10.5,'2024-01-01','I1','个'), ('S1','','进价',100,9.8,'2024-01-01','I1','个'), "
                "('S1','','售价',0,99,'2024-01-01','I1','个'), ('S1','','进价',0,1.9,'2024-01-01','KL','瓶'), "
                "('S2','','进价',0,46.8,'2024-01-01','KL','箱')");
        // S1's latest receipt in 个 is the one dated March, whatever the numbers say.
        test::seedExec(db, "INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinCustomerNo, CreateTime) VALUES "
                "('CR24030001','2024-01-05','S1','2024-01-05 08:00:00'), "
                "('CR24010001','2024-03-01','S1','2024-03-01 08:00:00'), "
                "('CR24020001','2024-02-01','S2','2024-02-01 08:00:00'), "
                "('CR24010002','2024-03-01','S1',NULL)");  // same day, time unknown: older
        // Each wrong choice has a price of its own: 10 means the receipt was picked by its number,
        // 99 means the one without a creation time won the tie on the same day. The right answer
        // is 11.
        test::seedExec(db, "INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemUnitPrice) VALUES "
                "('CR24030001',1,'I1','个',10), ('CR24010001',1,'I1','个',11), ('CR24010001',2,'I1','箱',120), "
                "('CR24020001',1,'I1','个',9.5), ('CR24010002',1,'I1','个',99)");
        PurchasePriceOptions o;
        o.StockinUnitPrice = source == "policy" || source == "both";
        o.StockinUnitPrice2 = source == "latest" || source == "both";
        o.UnitPriceDecimals = decimals;
        // The date lies after the policies' start and after the receipts, so none of the seeded
        // rows is ruled out for being in the future.
        QCOMPARE(GetPurchaseUnitPrice(db, supplier, item, unit, quantity, QDate(2024, 6, 1), o), price);
    }

    // A user who has not saved settings gets usable values instead of an error. Most read as empty
    // or zero, but the discount reads 100, which leaves a price unreduced, and the row count reads
    // 1.
    void settingsWithoutRow()
    {
        test::TestDatabase t;
        const DocumentSettings s = DocumentSettings::read(t.db(), "StockinSetView", "U1");
        QVERIFY(!s.hasRow());
        QVERIFY(!s.flag("AutoCheck"));
        QCOMPARE(s.text("DefaultWarehouse"), QString());
        QCOMPARE(s.number("AutoPaymentRate"), 0.0);
        QCOMPARE(s.defaultDiscount(), 100.0);
        QCOMPARE(s.defaultRowCount(), 1);
        // The view's name is checked against the schema.
        QVERIFY_THROWS_EXCEPTION(db::DbError, DocumentSettings::read(t.db(), "StockinSetView Where 1=1 --", "U1"));
    }

    // Follows one user's row through writing, replacing, failing, rolling back and being refused.
    // The row count is the marker: after the second write it must read 5 at every later check,
    // whatever was attempted in between.
    void settingsWrittenAndReplaced()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        // The warehouse has to exist because its name is not among the values written; the
        // settings view supplies it for W1.
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1','总仓')");
        // A control row: a replace that deleted without regard to the user would lose this 7.
        test::seedExec(db, "INSERT INTO StockinSetTable (UserNo, AutoCheck, DefaultRowCount) VALUES ('U2', 1, 7)");
        FormRights settings;
        settings.search = settings.set = true;
        test::TestUser user(db, "U1");
        user.grant("FrmStockin", settings).logIn();
        // The 0 is deliberate, to show below that a stored zero row count is not handed on.
        writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U1",
                              {{"AutoCheck", 1}, {"DefaultDiscount", 95}, {"DefaultRowCount", 0}, {"DefaultWarehouse", "W1"}});
        DocumentSettings s = DocumentSettings::read(db, "stockinsetview", "u1");  // names without case
        QVERIFY(s.hasRow());
        QVERIFY(s.flag("AutoCheck"));
        QVERIFY(!s.flag("AutoPrint"));
        QCOMPARE(s.defaultDiscount(), 95.0);
        QCOMPARE(s.defaultRowCount(), 1);  // a stored 0 reads 1
        QCOMPARE(s.text("WarehouseName"), QStringLiteral("总仓"));

        // A second write replaces the row: what it leaves out goes back to the defaults.
        writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U1", {{"DefaultRowCount", 5}});
        s = DocumentSettings::read(db, "StockinSetView", "U1");
        QVERIFY(!s.flag("AutoCheck"));
        QCOMPARE(s.defaultDiscount(), 100.0);
        QCOMPARE(s.defaultRowCount(), 5);
        // A replace that inserted without deleting would leave two rows for the user.
        QCOMPARE(db.scalar("Select Count(*) From StockinSetTable Where UserNo = 'U1'").toInt(), 1);
        // The other user's row is untouched.
        QCOMPARE(DocumentSettings::read(db, "StockinSetView", "U2").defaultRowCount(), 7);

        // A failing insert keeps the old row (delete and insert are one transaction).
        {
            // The insert fails after the old row has been deleted, the moment at which a missing
            // transaction would lose the settings. The block limits how long the trigger object
            // lives, as later writes must not meet it.
            test::FailingTrigger fail(db, "StockinSetTable", "INSERT");
            QVERIFY_THROWS_EXCEPTION(db::DbError,
                                     writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U1", {{"DefaultRowCount", 9}}));
        }
        QCOMPARE(DocumentSettings::read(db, "StockinSetView", "U1").defaultRowCount(), 5);
        // An unknown column is refused before anything is written.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U1", {{"NoSuchColumn", 1}}));
        QCOMPARE(DocumentSettings::read(db, "StockinSetView", "U1").defaultRowCount(), 5);
        // Joining the caller's transaction: its rollback takes the write back.
        db.begin();
        // Inside an open transaction the write must not commit by itself, or the rollback below
        // could not restore the 5.
        writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U1", {{"DefaultRowCount", 3}});
        db.rollback();
        QCOMPARE(DocumentSettings::read(db, "StockinSetView", "U1").defaultRowCount(), 5);

        // The settings command of the form is the right it needs: without
        // it (or for another user's row) nothing is written.
        settings.set = false;
        // The right is withdrawn without a new login, and the next write must already be refused.
        user.grant("FrmStockin", settings);
        QVERIFY_THROWS_EXCEPTION(RightRefused,
                                 writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U1", {{"DefaultRowCount", 4}}));
        settings.set = true;
        // With the right granted again, the other user's row is the one remaining reason for the
        // refusal that follows.
        user.grant("FrmStockin", settings);
        QVERIFY_THROWS_EXCEPTION(RightRefused,
                                 writeDocumentSettings(db, "FrmStockin", "StockinSetTable", "U2", {{"DefaultRowCount", 4}}));
        // Checks both rows, since a refusal that came after the delete would leave one of them
        // missing.
        QCOMPARE(DocumentSettings::read(db, "StockinSetView", "U1").defaultRowCount(), 5);
        QCOMPARE(DocumentSettings::read(db, "StockinSetView", "U2").defaultRowCount(), 7);
    }

    // Plays two workstations on one database. A row version read earlier is the ticket for a
    // change: claiming succeeds while the stored version still equals it and moves the version on,
    // so whoever comes second with the same ticket is turned away.
    void rowVersionOnTwoConnections()
    {
        test::TestDatabase t;
        db::Database &a = t.db();
        test::seedExec(a, "INSERT INTO StockinMasterTable (StockinNo, StockinCheckStatus) VALUES ('CR1', '未审核')");
        const std::unique_ptr<db::Database> b = t.connectAgain();
        const QString seen = currentRowVersion(a, "StockinMasterTable", "StockinNo", "CR1");
        QVERIFY(seen.startsWith("0x"));
        QCOMPARE(currentRowVersion(*b, "StockinMasterTable", "StockinNo", "CR1"), seen);
        // A missing document has an empty version and raises no error.
        QCOMPARE(currentRowVersion(a, "StockinMasterTable", "StockinNo", "CR9"), QString());

        // The other workstation claims first and changes the document.
        {
            const test::SeedWrites seed(*b);  // the test's own rows
            // The claim and the change it protects share one transaction, so that others see both
            // or neither.
            db::Transaction tr(*b);
            QVERIFY(claimRowVersion(*b, "StockinMasterTable", "StockinNo", "CR1", seen, "StockinCheckStatus", "未审核"));
            test::seedExec(b, "UPDATE StockinMasterTable SET StockinNote = 'B' WHERE StockinNo = 'CR1'");
            tr.commit();
        }
        const QString afterB = currentRowVersion(a, "StockinMasterTable", "StockinNo", "CR1");
        QVERIFY(afterB != seen);
        // This one still holds the old version: refused, nothing written.
        {
            const test::SeedWrites seed(a);  // the test's own rows
            db::Transaction tr(a);
            QVERIFY(!claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", seen, "StockinCheckStatus", "未审核"));
            // Committed on purpose although the claim was refused: had it written anything, the
            // commit would keep it and the version compared below would differ.
            tr.commit();
        }
        QCOMPARE(currentRowVersion(a, "StockinMasterTable", "StockinNo", "CR1"), afterB);
        // The right version with another status is refused too.
        QVERIFY(!claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", afterB, "StockinCheckStatus", "已审核"));
        // The version is current, but no document has this number.
        QVERIFY(!claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR9", afterB));
        // Text that is not a version counts as a mismatch and does not raise a database error.
        QVERIFY(!claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", "not a version"));
        // A claim moves the version on: the same version claims only once.
        QVERIFY(claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", afterB));
        QVERIFY(!claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", afterB));
        // A claim without a status check.
        const QString now = currentRowVersion(a, "StockinMasterTable", "StockinNo", "CR1");
        // The claim alone changed the version; no other write came between the two reads.
        QVERIFY(now != afterB);
        // Touching a source document moves its version whatever it is.
        QVERIFY(touchRowVersion(*b, "StockinMasterTable", "StockinNo", "CR1"));
        QVERIFY(currentRowVersion(a, "StockinMasterTable", "StockinNo", "CR1") != now);
        // After the other connection's touch the version in hand is out of date, so the claim
        // fails although no column was changed by the test.
        QVERIFY(!claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", now));
        // A touch has no expected version to compare, so a false result here means that no row was
        // found.
        QVERIFY(!touchRowVersion(a, "StockinMasterTable", "StockinNo", "CR9"));
        // Names are checked against the schema.
        QVERIFY_THROWS_EXCEPTION(db::DbError, touchRowVersion(a, "StockinMasterTable", "StockinNo = StockinNo --", "CR1"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, claimRowVersion(a, "NoTable", "StockinNo", "CR1", now));
        QVERIFY_THROWS_EXCEPTION(db::DbError, claimRowVersion(a, "StockinMasterTable", "StockinNo", "CR1", now,
                                                              "StockinCheckStatus Or 1=1"));
        QCOMPARE(RowVersionConflict().message(), QStringLiteral("单据已被其他用户修改，请重新读取。"));
    }

    // The stored rows and the lookups differ in letter case for both the form and the user, in
    // either direction, and must still meet. A comparison with case would silently leave the user
    // without rights.
    void rightsRowFoundWithoutCase()
    {
        test::TestDatabase t;
        test::seedExec(t, "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag, AddFlag) VALUES ('u1','FrmBackout',1,1)");
        const DocumentDescription *k = documentDescription("frmbackout");
        QVERIFY(k);
        QCOMPARE(k->formName, QStringLiteral("FrmBackOut"));
        const FormRights r = ReadFormRights(t.db(), "U1", k->rightsKey);
        QVERIFY(r.search && r.add);
        QVERIFY(!r.edit && !r.check);
        // A form without a row for the user grants nothing; there is no default right.
        QVERIFY(ReadFormRights(t.db(), "u1", "FrmStockin").isNone());
        // And the other way round.
        test::seedExec(t, "INSERT INTO SetUserDetailTable (UserNo, FormName, CheckFlag) VALUES ('u2','FrmBackOut',1)");
        QVERIFY(ReadFormRights(t.db(), "u2", "FrmBackout").check);
    }

    // Holds each description against a real database, because its names go into SQL as text and a
    // misspelt one would fail only when the form is used. Schema faults are gathered and reported
    // together at the end, so one run shows the whole list.
    void descriptionsMatchTheSchema()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        QSet<int> pickers;
        QSet<QString> forms, scans;
        int unscanned = 0;
        int cash = 0;  // cash documents
        QStringList faults;
        // An empty column name checks the table alone, which lets the loops below pass optional
        // columns without asking first. A missing table is reported once per call, without a
        // second complaint about its column.
        auto need = [&](const QString &table, const QString &column, const QString &kind) {
            if (!db.hasTable(table))
                faults << kind + ": no table " + table;
            else if (!column.isEmpty() && !db.hasColumn(table, column))
                faults << kind + ": no column " + table + "." + column;
        };
        for (const DocumentDescription &k : documentDescriptions()) {
            // The kind is looked up by prefix and must lead back to the same form. If two forms
            // shared a prefix, the lookup could match at most one of them and the next comparison
            // would fail for the other.
            const DocumentKind *kind = documentKind(k.prefix);
            QVERIFY2(kind, qPrintable(k.formName));
            QCOMPARE(kind->formName, k.formName);
            QCOMPARE(k.numberTitle, kind->title);
            // Compares addresses: the lookup ignores case and returns the listed object itself.
            QCOMPARE(documentDescription(k.formName.toUpper()), &k);
            if (k.amountColumn.isEmpty()) {
                // Cash documents: a master row and lines of their own, no items.
                for (const QString &c : {k.keyColumn, k.dateColumn, QStringLiteral("UserEditFlag")})
                    need(k.masterTable, c, k.formName);
                need(k.masterView, k.keyColumn, k.formName);
                if (!k.reportView.isEmpty())
                    need(k.reportView, k.keyColumn, k.formName);
                // Exactly one row is required, so a duplicate is reported as well as a missing
                // one.
                if (db.scalar("Select Count(*) From ProgramTable Where FormName = :A1", {{"A1", k.rightsKey}}).toInt() != 1)
                    faults << k.formName + ": no rights row " + k.rightsKey;
                forms.insert(k.formName.toLower());
                ++cash;
                continue;
            }
            for (const QString &c : {k.keyColumn, k.dateColumn, k.partnerColumn, QStringLiteral("UserEditFlag")})
                need(k.masterTable, c, k.formName);
            if (!k.statusColumn.isEmpty())
                need(k.masterTable, k.statusColumn, k.formName);
            for (const QString &c : {k.keyColumn, QStringLiteral("Itm"), k.quantityColumn, k.amountColumn})
                need(k.detailTable, c, k.formName);
            need(k.masterView, k.keyColumn, k.formName);
            need(k.masterView, k.partnerNameColumn, k.formName);
            need(k.detailView, k.keyColumn, k.formName);
            if (!k.lineView.isEmpty())  // the assembly's two line tables have none
                for (const QString &c : {k.keyColumn, k.dateColumn, k.partnerColumn, k.partnerNameColumn,
                                         k.quantityColumn, k.amountColumn})
                    need(k.lineView, c, k.formName);
            // The pieces are checked as they are split, without trimming, so the sort must be a
            // plain comma list of column names. The template test puts the same text behind Order
            // By.
            for (const QString &c : k.reportSort.split(','))
                need(k.reportView, c, k.formName);
            // Stock documents propose no discount.
            const QString discount = k.priceFamily == PriceFamily::Purchase || k.priceFamily == PriceFamily::Sales
                                         ? QStringLiteral("DefaultDiscount")
                                         : QString();
            // The assembly keeps a row count per grid.
            const QString rowCount = k.formName == QLatin1String("FrmInOutStocks") ? QStringLiteral("DefaultInRowCount")
                                                                                     : QStringLiteral("DefaultRowCount");
            // For stock documents the discount is empty here, and need() then checks only that the
            // settings table and view exist.
            for (const QString &c : {QStringLiteral("UserNo"), discount, rowCount}) {
                need(k.settingsTable, c, k.formName);
                need(k.settingsView, c, k.formName);
            }
            if (db.scalar("Select Count(*) From ProgramTable Where FormName = :A1", {{"A1", k.rightsKey}}).toInt() != 1)
                faults << k.formName + ": no rights row " + k.rightsKey;
            QVERIFY(!k.caption.isEmpty() && !k.reportGroup.isEmpty());
            if (k.pickerKind != 0)  // the statements take no items
                pickers.insert(k.pickerKind);
            forms.insert(k.formName.toLower());
            if (!k.scanKind.isEmpty())
                scans.insert(k.scanKind);
            else
                ++unscanned;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // A set hides kinds that share a picker, so this shows that the numbers have no gap and no
        // stranger, not that each is used once.
        QCOMPARE(pickers, (QSet<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
        // The names were inserted in lower case, so two forms differing only in case would make
        // the set too small.
        QCOMPARE(forms.size(), documentDescriptions().size());
        // The set drops duplicates: if two kinds shared a scan kind, the sum would fall short of
        // the number of descriptions.
        QCOMPARE(scans.size() + unscanned + cash, documentDescriptions().size());
        QCOMPARE(unscanned, 4);  // assembly, cost adjustment and the two statements
        const DocumentDescription *q = documentDescription("FrmQuotation");
        QVERIFY(q && q->statusColumn.isEmpty());
        QCOMPARE(documentDescription("FrmStockin")->reportView, QStringLiteral("RStockin"));
        QVERIFY(!documentDescription("FrmNothing"));
    }

    void priceHistoryNewestFirst()
    {
        for (const DocumentDescription &k : documentDescriptions()) {
            if (k.partnerColumn.isEmpty() || k.lineView.isEmpty())
                continue;  // documents without a partner or item lines of their own keep no price history
            // A new database for each kind, as insertDocuments() writes the same partners and
            // items every time.
            test::TestDatabase t;
            db::Database &db = t.db();
            insertDocuments(db, k);
            auto rows = [&](bool own, const QString &partner) {
                db::Params p{{"A1", QStringLiteral("I1")}};
                if (own)
                    p.append({"A2", partner});
                QSqlQuery q = db.exec(priceHistoryStatement(k, own), p);
                QStringList out;
                while (q.next())
                    out << QStringLiteral("%1/%2 %3 %4 %5x%6=%7")
                               .arg(q.value("AppNo").toString().right(1), q.value("Itm").toString(),
                                    q.value("CustomerNo").toString(), q.value("CustomerName").toString(),
                                    q.value("Quantity").toString(), q.value("UnitPrice").toString(),
                                    q.value("Price").toString());
                return out;
            };
            QCOMPARE(rows(false, {}), (QStringList{"3/2 P1 甲公司 4x13=52", "3/1 P1 甲公司 3x12=36",
                                                   "2/1 P2 乙公司 2x11=22", "1/1 P1 甲公司 1x10=10"}));
            QCOMPARE(rows(true, "P1"), (QStringList{"3/2 P1 甲公司 4x13=52", "3/1 P1 甲公司 3x12=36",
                                                    "1/1 P1 甲公司 1x10=10"}));
            // An empty partner finds nothing; it must not widen the search to everybody's prices.
            QCOMPARE(rows(true, QString()), QStringList());
            // Every column of the shared layout is there.
            QSqlQuery q = db.exec(priceHistoryStatement(k, false), {{"A1", QStringLiteral("I1")}});
            const QSqlRecord rec = q.record();
            for (const char *c : {"AppNo", "AppDate", "CustomerNo", "CustomerName", "Itm", "ItemNo", "ItemName", "ItemSpec",
                                  "ItemColor", "ItemLogo", "ItemMaterial", "ItemDefine1", "ItemDefine2", "ItemUnit",
                                  "Quantity", "UnitPrice", "Discount", "Rate", "TaxPrice", "Price"})
                QVERIFY2(rec.indexOf(QLatin1String(c)) >= 0, c);
            // The list above has 20 names, so this count rules out additional columns.
            QCOMPARE(rec.count(), 20);
        }
    }

    // Takes each kind's template from a freshly created database through the whole way to text:
    // stored XML, template, data from the report view, prepared pages. A column missing from a
    // view or a template that drops the lines shows up here.
    void shippedTemplatesPrintEveryKind()
    {
        for (const DocumentDescription &k : documentDescriptions()) {
            if (k.amountColumn.isEmpty())
                continue;  // cash documents: no item lines to print
            test::TestDatabase t;
            db::Database &db = t.db();
            insertDocuments(db, k);
            const QByteArray xml = db.scalar("Select ReportFileName From ReportTable Where ReportType = :A1 And ReportName = :A2",
                                             {{"A1", k.reportGroup}, {"A2", report::defaultTemplateName()}})
                                       .toByteArray();
            QVERIFY2(!xml.isEmpty(), qPrintable(k.reportGroup));
            const report::ReportTemplate tmpl = report::ReportTemplate::fromXml(xml);
            // Laid out by hand as a document, not the automatic form.
            QVERIFY(tmpl.autoLayout == report::AutoLayout::None);
            // Nothing left for the generator to add.
            QCOMPARE(report::ensureDefaultTemplates(db, k.formName, {k.reportGroup}, report::TemplateStyle::Document), 0);

            // D3 is the document with both items, so one page can prove that different lines are
            // printed.
            QSqlQuery q = db.exec(QStringLiteral("Select * From %1 Where %2 = :A1 Order By %3")
                                      .arg(k.reportView, k.keyColumn, k.reportSort),
                                  {{"A1", docNo(k, 3)}});
            report::ReportData data = report::ReportData::fromQuery(q, &db);
            data.loadCaptions(db);
            // One row per line of D3. A join in the report view that multiplied lines would give
            // more, one that lost them fewer.
            QCOMPARE(data.rowCount(), 3);
            report::ReportEngine e(tmpl, data);
            e.prepare();
            QVERIFY(e.pageCount() >= 1);
            QString text;
            // Reads the first page alone, so the number and both item names have to appear there.
            for (const report::PageText &p : e.pageTexts(0))
                text += p.text + QLatin1Char('\n');
            // The page's text goes into the failure message, since the missing value by itself
            // would not show what was printed.
            QVERIFY2(text.contains(docNo(k, 3)), qPrintable(k.reportGroup + ":\n" + text));
            QVERIFY2(text.contains(QStringLiteral("螺丝")) && text.contains(QStringLiteral("螺母")),
                     qPrintable(k.reportGroup + ":\n" + text));
        }
    }
};

KELVO_TEST_MAIN(TestDocumentCore)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_documentcore.moc"
