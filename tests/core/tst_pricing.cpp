// KELVO_DB_TEST
// Permission test, partner discount and the proposed sales price.
#include "core/helpers.h"
#include "db/procedures.h"
#include "testdb.h"
#include "fixtures.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// Checks permission lookup, partner discount and price proposal against rows seeded into a test
// database. The private fixture() holds the partners, item, policies and past sales that the
// pricing tests share, so changing a number there shifts expected values in several of them. Each
// test method builds its own TestDatabase, and a data-driven one does so again for each row, so
// the tests need no order among themselves. C1's discount of 95 stays out of the proposed prices:
// its policy of 10 is expected back as 10, not 9.5.
class TestPricing : public QObject {
    Q_OBJECT
    void fixture(db::Database &db)
    {
        // The last column picks the price source of a partner when SalesUnitPrice3 is on: C1 gets
        // the item's third reference price, C3 its latest sale. C3 also has no grade, so the grade
        // policy below cannot reach it.
        test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerGrade, CustomerDiscount, CustomerSource) "
                "VALUES ('C1','甲','批发',95,'参考售价三'), ('C2','乙','批发',100,''), ('C3','丙','',100,'最近售价')");
        test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemOutPrice, ItemOutPrice2, ItemOutPrice3, "
                "ItemOutPrice4, ItemOutPrice5, ItemOutPrice6) VALUES ('I1','螺丝','个',1.111,2,3.3333,4,5,6.66666)");
        // The rows overlap on purpose. For C1 on 2024-06-01 at quantity 1, the partner row of 10
        // has to beat the grade row of 11, the break at 100, the expired 8 and the purchase price
        // of 5.
        const char *policies[] = {
            // partner, grade, type, qty, price, start, end
            "'C1','','售价',0,10,'2024-01-01',NULL",
            "'C1','','售价',100,9,'2024-01-01',NULL",
            "'','批发','售价',0,11,'2024-01-01',NULL",
            "'C1','','售价',0,8,'2023-01-01','2023-12-31'",
            "'C1','','进价',0,5,'2024-01-01',NULL",
        };
        // Customer and date stand on the master row, so the detail rows below depend on these
        // numbers. C1's sale is the newest of the three, which would show up as 6 if the customer
        // were ignored.
        test::seedExec(db, "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, CreateTime) VALUES "
                "('XC240101001','2024-01-01','C3','2024-01-01 09:00:00'), "
                "('XC240301001','2024-03-01','C3','2024-03-01 09:00:00'), "
                "('XC240401001','2024-04-01','C1','2024-04-01 09:00:00')");
        // For C3 in 个 the answer is 7.25: 7.5 is older, and 90 on the same document is for another
        // unit.
        test::seedExec(db, "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, ItemUnitPrice) VALUES "
                "('XC240101001',1,'I1','个',7.5), ('XC240301001',1,'I1','个',7.25), ('XC240301001',2,'I1','箱',90), "
                "('XC240401001',1,'I1','个',6)");
        for (const char *p : policies)
            test::seedExec(db, QStringLiteral("INSERT INTO PriceTable (ObjectNo, CustomerGrade, PriceType, Qty, UnitPrice, StartDate, "
                                   "EndDate, ItemNo, ItemUnit) VALUES (%1, 'I1', '个')")
                        .arg(QString::fromUtf8(p)));
    }

private slots:
    // The stored user and form names differ in case from those asked for, so both parts of the
    // lookup are tested.
    void permissionIgnoresCase()
    {
        test::TestDatabase t;
        test::seedExec(t, "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag) VALUES ('u1','FrmUser',1), ('u1','frmLock',0)");
        QVERIFY(HasPermission(t.db(), "u1", "frmuser"));
        QVERIFY(HasPermission(t.db(), "U1", "FRMUSER"));
        QVERIFY(!HasPermission(t.db(), "u1", "FrmLock"));   // row without SearchFlag
        QVERIFY(!HasPermission(t.db(), "u1", "FrmSales"));  // no row
        QVERIFY(!HasPermission(t.db(), "u2", "FrmUser"));
    }

    void customerDiscount()
    {
        test::TestDatabase t;
        fixture(t.db());
        QCOMPARE(GetCustomerDiscount(t.db(), "C1"), 95.0);
        // An unknown partner gets 100, the same value that C2 and C3 store.
        QCOMPARE(GetCustomerDiscount(t.db(), "nobody"), 100.0);
    }

    void pricePolicy()
    {
        test::TestDatabase t;
        fixture(t.db());
        const QDate d(2024, 6, 1);
        // value_or(-1) turns a missing price into a plain mismatch, since no policy costs -1.
        QCOMPARE(db::proc::GetPrice(t.db(), "C1", "I1", d, 1, true).value_or(-1), 10.0);
        QCOMPARE(db::proc::GetPrice(t.db(), "C1", "I1", d, 150, true).value_or(-1), 9.0);   // quantity break
        QCOMPARE(db::proc::GetPrice(t.db(), "C2", "I1", d, 1, true).value_or(-1), 11.0);    // by grade
        QCOMPARE(db::proc::GetPrice(t.db(), "C1", "I1", QDate(2023, 6, 1), 1, true).value_or(-1), 8.0);
        QCOMPARE(db::proc::GetPrice(t.db(), "C1", "I1", d, 1, false).value_or(-1), 5.0);
        // C3 has neither a policy of its own nor a grade, and the next check falls before the
        // earliest StartDate; both must give no value rather than zero.
        QVERIFY(!db::proc::GetPrice(t.db(), "C3", "I1", d, 1, true).has_value());
        QVERIFY(!db::proc::GetPrice(t.db(), "C1", "I1", QDate(2022, 1, 1), 1, true).has_value());
    }

    // Qt Test runs this before the function of the same name without _data, once per row; QFETCH
    // there must match these column names and types.
    void proposedSalesPrice_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("price");
        QTest::newRow("none set") << "" << "C1" << 0.0;
        QTest::newRow("参考售价一, rounded") << "1" << "C1" << 1.11;
        // Both flags are set, and the expected 6.67 is ItemOutPrice6 (6.66666) rounded to two
        // places, not the 1.11 of the first switch.
        QTest::newRow("later switch wins") << "1,16" << "C1" << 6.67;
        QTest::newRow("policy") << "P" << "C1" << 10.0;
        QTest::newRow("partner's own source") << "3" << "C1" << 3.33;
        QTest::newRow("partner's empty source") << "3" << "C2" << 0.0;
        QTest::newRow("unknown partner") << "3" << "nobody" << 0.0;
        QTest::newRow("policy for unknown item") << "P" << "C9" << 0.0;
        QTest::newRow("latest sale to that customer in that unit") << "3" << "C3" << 7.25;
        QTest::newRow("never sold to the customer") << "2" << "C2" << 0.0;
    }
    void proposedSalesPrice()
    {
        QFETCH(QString, switches);
        QFETCH(QString, customer);
        QFETCH(double, price);
        test::TestDatabase t;
        fixture(t.db());
        SalesPriceOptions o;
        o.UnitPriceDecimals = 2;
        // The order of the tokens is lost here, as they just set flags. A token without a branch
        // is silently ignored, so a new switch in the data needs a line below.
        for (const QString &s : switches.split(',', Qt::SkipEmptyParts)) {
            if (s == "1") o.SalesUnitPrice1 = true;
            if (s == "16") o.SalesUnitPrice16 = true;
            if (s == "P") o.SalesUnitPrice = true;
            if (s == "3") o.SalesUnitPrice3 = true;
            if (s == "2") o.SalesUnitPrice2 = true;
        }
        // Quantity 1 stays under the break at 100, and the date lies after the seeded sales and
        // inside the open-ended policies.
        QCOMPARE(GetSalesUnitPrice(t.db(), customer, "I1", "个", 1, QDate(2024, 6, 1), o), price);
    }

    // 可乐 kept in 瓶, 24 to the 箱, reference price 3.50 a 瓶; C1's policy
    // 3.20 a 瓶, C2's 80.00 a 箱. A line in either unit is proposed the
    // price of that unit; the latest sale is taken in the line's own unit.
    void proposedSalesPriceInEitherUnit_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("price");
        // Per 箱 the price is 3.5 × 24 = 84, and the policy of 3.2 gives 76.8. The other way, 80 /
        // 24 = 3.333 is rounded to 3.33.
        QTest::newRow("reference price per 箱") << "1" << "C1" << "箱" << 84.0;
        QTest::newRow("reference price per 瓶") << "1" << "C1" << "瓶" << 3.5;
        QTest::newRow("policy per 瓶 proposed per 箱") << "P" << "C1" << "箱" << 76.8;
        QTest::newRow("policy per 箱 proposed per 瓶") << "P" << "C2" << "瓶" << 3.33;
        QTest::newRow("latest sale per 箱") << "2" << "C3" << "箱" << 88.0;
        // The sale of 88 per 箱 is not converted: 88 / 24 would give 3.67, but 0 is expected.
        QTest::newRow("no latest sale per 瓶") << "2" << "C3" << "瓶" << 0.0;
    }
    void proposedSalesPriceInEitherUnit()
    {
        QFETCH(QString, source);
        QFETCH(QString, customer);
        QFETCH(QString, unit);
        QFETCH(double, price);
        test::TestDatabase t;
        fixture(t.db());
        test::seedExec(t, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemOutPrice) "
                "VALUES ('KL','可乐','瓶','箱',24,3.5)");
        test::seedExec(t, "INSERT INTO PriceTable (ObjectNo, CustomerGrade, PriceType, Qty, UnitPrice, StartDate, ItemNo, ItemUnit) "
                "VALUES ('C1','','售价',0,3.2,'2024-01-01','KL','瓶'), ('C2','','售价',0,80,'2024-01-01','KL','箱')");
        test::seedExec(t, "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, ItemUnitPrice) VALUES "
                "('XC240301001',3,'KL','箱',88)");
        SalesPriceOptions o;
        o.UnitPriceDecimals = 2;
        o.SalesUnitPrice1 = source == "1";
        o.SalesUnitPrice = source == "P";
        o.SalesUnitPrice2 = source == "2";
        QCOMPARE(GetSalesUnitPrice(t.db(), customer, "KL", unit, 1, QDate(2024, 6, 1), o), price);
    }
};

KELVO_TEST_GUILESS_MAIN(TestPricing)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_pricing.moc"
