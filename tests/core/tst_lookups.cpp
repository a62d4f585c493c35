// KELVO_DB_TEST
// The master-data look-ups the screens share: the checks of a save, the
// item's units, the reminders under a line grid and the open months.
#include "core/lookups.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// Seeds a fresh database in each test and compares what the look-ups return for known and unknown
// keys. The results are plain yes or no answers, optional values that are empty when there is no
// row, and finished Chinese texts that are compared to the letter, punctuation included.
class TestLookups : public QObject {
    Q_OBJECT
private slots:
    void checksAndUnits()
    {
        test::TestDatabase t;
        db::Database &d = t.db();
        // A1 has two units at 24 to 1. S1 is flagged as a service by the last field and has no
        // second unit.
        test::addItems(d, {{"A1", "瓶", "箱", 24}, {"S1", "次", "", 1, true}, {"B1", "kg", "KG", 1}});
        test::addWarehouse(d, "W1", "一号库");
        test::addEmployee(d, "E1", "张三");
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '销售部')");

        QVERIFY(lookups::isServiceItem(d, "S1"));
        QVERIFY(!lookups::isServiceItem(d, "A1"));
        QVERIFY(!lookups::isServiceItem(d, "nothing"));
        QVERIFY(lookups::isDepartment(d, "D1"));
        QVERIFY(!lookups::isDepartment(d, ""));
        QVERIFY(!lookups::isDepartment(d, "D2"));
        QVERIFY(lookups::isWarehouse(d, "W1"));
        QVERIFY(lookups::isPersonAtWork(d, "E1"));
        // Typed text is a value, never SQL.
        QVERIFY(!lookups::isWarehouse(d, "W1' Or '1'='1"));

        const auto units = lookups::itemUnits(d, "A1");
        QVERIFY(units);
        QCOMPARE(units->mainUnit, QString("瓶"));
        QCOMPARE(units->secondUnit, QString("箱"));
        QCOMPARE(units->relation, 24.0);
        QVERIFY(!lookups::itemUnits(d, "nothing"));
        QCOMPARE(lookups::unitChoices(d, "A1"), QStringList({"瓶", "箱"}));
        // An empty second unit is left out, so the list has one entry and no blank choice.
        QCOMPARE(lookups::unitChoices(d, "S1"), QStringList({"次"}));
        QCOMPARE(lookups::unitChoices(d, "nothing"), QStringList());
    }

    void reminders()
    {
        test::TestDatabase t;
        db::Database &d = t.db();
        test::addItems(d, {{"A1", "瓶", "箱", 24}, {"A2", "瓶", "箱", 24}});
        test::addWarehouse(d, "W1", "一号库");
        test::addWarehouse(d, "W2", "二号库");
        test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 48), "
               "('W2', 'A1', 12)");

        QCOMPARE(lookups::unitRelationTip(d, "A1"), QString("主副单位之间的换算关系为【24瓶=1箱】"));
        QCOMPARE(lookups::unitRelationTip(d, "nothing"), QString());
        QCOMPARE(lookups::stockTip(d, "A1", "瓶", 2), QString("当前库存数量为【W1库=48.00瓶；W2库=12.00瓶；】"));
        // The stock is held in the main unit and divided by the relation: 48 / 24 = 2.00 and 12 /
        // 24 = 0.50. The separator is a half-width semicolon here but a full-width one in the main
        // unit's text.
        QCOMPARE(lookups::stockTip(d, "A1", "箱", 2), QString("当前库存数量为【W1库=2.00箱;W2库=0.50箱;】"));
        // A2 exists but has no stock row, which reads as 0 and not as an empty text.
        QCOMPARE(lookups::stockTip(d, "A2", "瓶", 2), QString("当前库存数量为【0】"));
        // A user kept from purchase prices sees the last sales price only.
        QVERIFY(lookups::priceTip(d, "A1", "瓶", 2, false).contains("最近进价="));
        QCOMPARE(lookups::priceTip(d, "A1", "瓶", 2, true), QString("当前商品价格信息为【最近售价=0.00;】"));
        // An unknown item still yields the frame of the text with nothing inside, unlike
        // unitRelationTip, which returns an empty string.
        QCOMPARE(lookups::priceTip(d, "nothing", "瓶", 2, false), QString("当前商品价格信息为【】"));
    }

    void openMonths()
    {
        test::TestDatabase t;
        db::Database &d = t.db();
        // Removes any row for the year, so the next check meets a year without one: no value comes
        // back, rather than twelve closed months.
        test::seedExec(d, "Delete From LockTable Where LockYear = '2031'");
        QVERIFY(!lookups::openMonths(d, 2031));
        test::openAllMonths(d, 2031);
        test::seedExec(d, "Update LockTable Set Month_3 = 0 Where LockYear = '2031'");
        const auto open = lookups::openMonths(d, 2031);
        QVERIFY(open);
        // The months count from 0, so at(1) is February, at(2) is the March closed above through
        // Month_3, and at(11) is December.
        QVERIFY(open->at(1));
        QVERIFY(!open->at(2));
        QVERIFY(open->at(11));
    }
};

KELVO_TEST_GUILESS_MAIN(TestLookups)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lookups.moc"
