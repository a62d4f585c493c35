// KELVO_DB_TEST
// Lines within what their goods cost, the hand-worked cases of covers: parts
// with priced products, covers over months, values set by the firm, the
// smallest quantities, the range of a stored amount and a changed method.
#include "lineboundssteps.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::lineboundstest;
namespace proc = kelvo::db::proc;
using test::addCostItem;
using test::costLine;
using test::postCostDocument;

class TestLineBoundsCovers : public QObject {
    Q_OBJECT

private slots:
    // The parts of an assembly with priced products, covered later: W3
    // (empty) takes 4 A as parts of one P priced 30.00 and one C on 03-10
    // (the parts at 0, nothing known: C enters at 0, never below), and 4 A
    // at 10 cover them on 04-05 (40.00 against the assembly). C without a
    // price holds what the parts are worth less P's 30.00, as if they had
    // been worth 40.00 when taken: its twin is 10.00, and C's delivery on
    // 04-20 costs 10.00. With C priced too (5.00) no product takes the
    // parts' value: the 40.00 stays against the parts, as their cost
    // would had they been on hand, and C costs its 5.00. Both methods.
    void coverOfPartsWithPricedProducts_data()
    {
        test::costMethodRowsWith("allPriced", "one product priced", "every product priced");
    }
    void coverOfPartsWithPricedProducts()
    {
        QFETCH(int, costType);
        QFETCH(bool, allPriced);
        const CostCase setup;
        db::Database &db = setup.db;
        const Money c = allPriced ? Money::of(5) : Money();
        for (const auto &[itm, item, amount] : {std::tuple{1, "P", Money::of(30)}, std::tuple{2, "C", c}})
            db.exec("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, "
                    "InOutStocksInQuantity, InOutStocksInPrice) VALUES ('CZ1', :i, :m, '个', :p, 1, :p)",
                    {{"i", itm}, {"m", item}, {"p", amount.toDouble()}});
        postCostDocument(db, costType, "CZ1", "2026-03-10", 1,
                {costLine(MoveKind::AssemblyIn, "W3", "P", 1, Money::of(30), 1), costLine(MoveKind::AssemblyIn, "W3", "C", 1, c, 2),
                 costLine(MoveKind::AssemblyOut, "W3", "A", 4, Money(), 3)});
        postCostDocument(db, costType, "CR1", "2026-04-05", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        postCostDocument(db, costType, "XC1", "2026-04-20", 3, {costLine(MoveKind::SalesDelivery, "W3", "C", 1, Money())});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-CZ1|40.00|欠库出库【CZ1】第3项的成本调整"});
        const QStringList twins = twinsOf(db);
        QCOMPARE(twins, allPriced ? QStringList() : QStringList{"W3/C|CR1-CZ1|10.00"});
        QCOMPARE(costOf(db, "XC1", "W3", "出库"), QString(allPriced ? "5.00" : "10.00"));
        QCOMPARE(endOf(db, "W3", "P"), QStringLiteral("1|30.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // The same with parts from two warehouses covered in turn: one P
    // priced 30.00 and one C from 2 A of W3 and 2 B of W4 (both empty) on
    // 03-10; 2 A at 10 cover W3's on 04-05, 2 B at 10 W4's on 05-05. The
    // parts are worth 20.00 after April's cover (C holds 0: P takes
    // 30.00) and 40.00 after May's: C's twins are 0.00 and 10.00, and C
    // ends worth 10.00, posted in date order or with April's receipt
    // posted last (May's twin then depends on a row booked after it).
    void coversOfPartsInTurn_data() { test::costMethodRowsWith("aprilLast", "", "April's receipt posted last"); }
    void coversOfPartsInTurn()
    {
        QFETCH(int, costType);
        QFETCH(bool, aprilLast);
        const CostCase setup;
        db::Database &db = setup.db;
        db.exec("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, InOutStocksInQuantity, "
                "InOutStocksInPrice) VALUES ('CZ1', 1, 'P', '个', 30, 1, 30), ('CZ1', 2, 'C', '个', 0, 1, 0)");
        postCostDocument(db, costType, "CZ1", "2026-03-10", 1,
                {costLine(MoveKind::AssemblyIn, "W3", "P", 1, Money::of(30), 1), costLine(MoveKind::AssemblyIn, "W3", "C", 1, Money(), 2),
                 costLine(MoveKind::AssemblyOut, "W3", "A", 2, Money(), 3), costLine(MoveKind::AssemblyOut, "W4", "B", 2, Money(), 4)});
        const auto april = [&] {
            postCostDocument(db, costType, "CR1", "2026-04-05", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 2, Money::of(20))});
        };
        if (!aprilLast)
            april();
        postCostDocument(db, costType, "CR2", "2026-05-05", 3, {costLine(MoveKind::PurchaseReceipt, "W4", "B", 2, Money::of(20))});
        if (aprilLast)
            april();
        const QStringList twins = twinsOf(db);
        QCOMPARE(twins, (QStringList{"W3/C|CR1-CZ1|0.00", "W3/C|CR2-CZ1|10.00"}));
        QCOMPARE(endOf(db, "W3", "C"), QStringLiteral("1|10.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // Goods that come back before anything entered the pair: W2 takes back
    // 9 A from a customer (nothing known of A there), then receives 8 at
    // 77.64 (9.705 a piece) and issues 5 on 04-20. The 9 come back at the
    // unit cost W2 comes to know first, 9.705 (-87.35), so that the 17 are
    // worth 164.985 and the issue of 5 costs 48.53, within what entered;
    // at 0 they would lower the average to 4.57. Under the monthly
    // average, in one month the same; across two (the receipt in April)
    // March prices the return apart at the receipt's unit cost to the
    // unit-price places, 9.71 (-87.39), and April's average is 165.03 / 17
    // (the issue 48.54). Posted in date order or the return back-dated.
    void comesBackBeforeAnythingEntered_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("receiptDay");
        QTest::addColumn<bool>("returnLast");
        QTest::addColumn<QStringList>("figures");  // the return, the issue, the end
        const QStringList same{"-87.35", "48.53", "12|116.46"};
        for (const int costType : {1, 2})
            for (const char *day : {"2026-03-02", "2026-04-09"})
                for (const bool last : {false, true})
                    QTest::addRow("%s, receipt %s%s", costType == 1 ? "moving average" : "monthly average", day,
                                  last ? ", the return back-dated" : "")
                        << costType << QString::fromLatin1(day) << last
                        << (costType == 2 && QByteArray(day) == "2026-04-09" ? QStringList{"-87.39", "48.54", "12|116.49"}
                                                                              : same);
    }
    void comesBackBeforeAnythingEntered()
    {
        QFETCH(int, costType);
        QFETCH(QString, receiptDay);
        QFETCH(bool, returnLast);
        QFETCH(QStringList, figures);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto comeBack = [&] {
            postCostDocument(db, costType, "ST1", "2026-03-01", 1, {costLine(MoveKind::SalesReturn, "W2", "A", 9, Money())});
        };
        if (!returnLast)
            comeBack();
        postCostDocument(db, costType, "CR1", receiptDay, 2, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 8, Money::of(77.64))});
        if (returnLast)
            comeBack();
        postCostDocument(db, costType, "XC1", "2026-04-20", 3, {costLine(MoveKind::SalesDelivery, "W2", "A", 5, Money())});
        QCOMPARE((QStringList{costOf(db, "ST1", "W2", "出库"), costOf(db, "XC1", "W2", "出库"), endOf(db, "W2", "A")}),
                 figures);
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // W3 never received B; it issues 8 B on 03-27 (at 0, nothing known). In
    // April it receives 2 at 10, 3 at 11, 3 at 12 and 4 at 13 (141.00) and
    // an assembly takes 4 B as parts. Monthly: April's average 11.75
    // covers the 8 owed (+94 against the March issue after the receipt
    // that completes the cover, the 3 at 12) and the 4 parts leave at
    // 47.00, the product C worth that. Moving: each receipt covers in turn
    // (+20, +33, +36), and the parts take the last receipt's 4 at 13:
    // 52.00.
    void partsAfterAShortfall_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QStringList>("adjustments");
        QTest::newRow("monthly average") << 2 << "47.00" << QStringList{"CR3-XC1|94.00|欠库出库【XC1】第1项的成本调整"};
        QTest::newRow("moving average") << 1 << "52.00"
                                        << QStringList{"CR1-XC1|20.00|欠库出库【XC1】第1项的成本调整",
                                                       "CR2-XC1|33.00|欠库出库【XC1】第1项的成本调整",
                                                       "CR3-XC1|36.00|欠库出库【XC1】第1项的成本调整"};
    }
    void partsAfterAShortfall()
    {
        QFETCH(int, costType);
        QFETCH(QString, parts);
        QFETCH(QStringList, adjustments);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "XC1", "2026-03-27", 1, {costLine(MoveKind::SalesDelivery, "W3", "B", 8, Money())});
        int serial = 2;
        const QList<std::pair<int, double>> receipts{{2, 20}, {3, 33}, {3, 36}, {4, 52}};
        for (int i = 0; i < receipts.size(); ++i)
            postCostDocument(db, costType, QStringLiteral("CR%1").arg(i + 1), QStringLiteral("2026-04-%1").arg(2 + 2 * i, 2, 10, QLatin1Char('0')),
                    serial++, {costLine(MoveKind::PurchaseReceipt, "W3", "B", receipts[i].first, Money::of(receipts[i].second))});
        postCostDocument(db, costType, "CZ1", "2026-04-20", serial,
                {costLine(MoveKind::AssemblyIn, "W3", "C", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W3", "B", 4, Money(), 2)});
        QCOMPARE(costOf(db, "XC1", "W3", "出库"), QStringLiteral("0.00"));
        QCOMPARE(costOf(db, "CZ1", "W3", "出库"), parts);
        QCOMPARE(costOf(db, "CZ1", "W3", "入库"), parts);
        QCOMPARE(adjustmentsOf(db, "W3", "B"), adjustments);
        QCOMPARE(endOf(db, "W3", "B"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // 1 A in at 10 and 6 out in March (the 5 beyond at 10: 50), 4 in at 20
    // in April, 3 in at 20 in May, 2 out in June. April's 4 cover 4 of the
    // 5 owed (+40 against March's issue), May's first the last (+10), and
    // June's 2 cost 40.00, 20 a piece, under both methods.
    void shortfallCoveredOverMonths_data()
    {
        test::costMethodRows();
    }
    void shortfallCoveredOverMonths()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "XC1", "2026-03-10", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 6, Money())});
        postCostDocument(db, costType, "CR2", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 4, Money::of(80))});
        postCostDocument(db, costType, "CR3", "2026-05-05", 4, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 3, Money::of(60))});
        postCostDocument(db, costType, "XC2", "2026-06-10", 5, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("60.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList({"CR2-XC1|40.00|欠库出库【XC1】第1项的成本调整",
                                                            "CR3-XC1|10.00|欠库出库【XC1】第1项的成本调整"}));
        QCOMPARE(costOf(db, "XC2", "W1", "出库"), QStringLiteral("40.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Under the monthly average a warehouse that ends the month at nothing
    // with only transfers out: 1 in at 10 and 2 at 10.01 (a = 10.0066…),
    // three transfers of 1 out, 10.0067 each by themselves: the month's rest
    // goes with the last of them (the receiver takes it), and the empty
    // stock is worth exactly 0.
    void emptyAfterTransfersOnly()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 1, Money::of(10))});
        postCostDocument(db, 2, "CR2", "2026-03-02", 2, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 2, Money::of(20.02))});
        for (int i = 1; i <= 3; ++i)
            postCostDocument(db, 2, QStringLiteral("DB%1").arg(i), "2026-03-10", 2 + i,
                    {costLine(MoveKind::TransferOut, "W2", "A", 1, Money()), costLine(MoveKind::TransferIn, "W1", "A", 1, Money())});
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = 'W2' AND RelationNo = 'DB3'").toDouble(), 0.0);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("3|30.02"));
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
    }

    // Returns to suppliers and cost adjustments, under both methods: the
    // firm sets what the goods on hand are worth, and no value stays on no
    // stock. W1/A, in March unless said:
    //  - 3 in at 10, all 3 sent back for 36: the return's own difference,
    //    -6.00, booked against it; the empty stock worth 0;
    //  - 2 in at 10, both delivered, in April +5 by hand: booked against
    //    the delivery (the cost of goods already gone);
    //  - +5 by hand on a pair never held nor issued: nothing can carry it,
    //    booked against the adjustment itself (the audit of such an
    //    adjustment must pass);
    //  - 4 in at 10, 2 sent back for 10, 2 delivered: what is left holds
    //    15 a piece (the refund the firm took), and the delivery at 30.00
    //    is within what the goods cost;
    //  - 3 in at 10, 1 sent back for 40: the 2 left would be worth -10:
    //    refused, nothing stored.
    void valuesSetByTheFirm_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("adjustments");  // or the refusal
        QTest::addColumn<QString>("lastOut");          // XC1's cost
        for (const int costType : {1, 2}) {
            const char *m = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s: all sent back above their value", m)
                << costType << "all back" << QStringList{"CT1-CT1|-6.00|单据【CT1】第1项退回后无库存，退款与库存价值之差"}
                << "none";
            QTest::addRow("%s: adjusted after the stock was sold out", m)
                << costType << "sold out" << QStringList{"CB1-XC1|5.00|成本调整【CB1】第1项对已出库【XC1】第1项的成本更正"}
                << "20.00";
            QTest::addRow("%s: adjusted, never held", m)
                << costType << "never held" << QStringList{"CB1-CB1|5.00|成本调整【CB1】第1项：无库存，也无已出库的货品承担，金额即时转出"}
                << "none";
            QTest::addRow("%s: what is left after a return", m) << costType << "left" << QStringList{} << "30.00";
            QTest::addRow("%s: a return that leaves stock worth less than zero", m)
                << costType << "below zero"
                << QStringList{"编号为[A]的商品在仓库[W1]中经单据【CT1】后尚有库存而成本金额小于零，本单无法审核"} << "none";
        }
    }
    void valuesSetByTheFirm()
    {
        QFETCH(int, costType);
        QFETCH(QString, kind);
        QFETCH(QStringList, adjustments);
        QFETCH(QString, lastOut);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto receive = [&](int qty, double amount) {
            postCostDocument(db, costType, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", qty, Money::of(amount))});
        };
        const auto sendBack = [&](int qty, double refund) {
            postCostDocument(db, costType, "CT1", "2026-03-05", 2, {costLine(MoveKind::PurchaseReturn, "W1", "A", qty, Money::of(refund))});
        };
        const auto deliver = [&](int qty) {
            postCostDocument(db, costType, "XC1", "2026-03-10", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", qty, Money())});
        };
        const auto adjust = [&](double amount) {
            postCostDocument(db, costType, "CB1", "2026-04-02", 4, {costLine(MoveKind::CostAdjustment, "W1", "A", 0, Money::of(amount))});
        };
        if (kind == "all back") {
            receive(3, 30);
            sendBack(3, 36);
        } else if (kind == "sold out") {
            receive(2, 20);
            deliver(2);
            adjust(5);
        } else if (kind == "never held") {
            adjust(5);
        } else if (kind == "left") {
            receive(4, 40);
            sendBack(2, 10);
            deliver(2);
        } else {
            receive(3, 30);
            const QStringList before = test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"});
            try {
                sendBack(1, 40);
                QFAIL("posted");
            } catch (const PostingRefused &e) {
                QCOMPARE(QStringList{e.message()}, adjustments);
            }
            QCOMPARE(test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"}), before);
            return;
        }
        QCOMPARE(adjustmentsOf(db, "W1", "A"), adjustments);
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), lastOut);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Under the monthly average a warehouse that starts a month below zero
    // and ends it at nothing with no issue to take what is left: W1 buys 3
    // A for 10.00 in February and delivers 5 (a = 3.3333…, A 3.33: the 2
    // beyond the stock priced at 6.6667, W1 ends February at -2 worth
    // -6.6667); in March 2 come back from a customer at A, 6.66. The goods
    // that came back cover what was owed at their own value: the
    // -0.0067 left is booked against the February delivery, and the empty
    // stock is worth 0 (it no longer enters April as a value without a
    // quantity).
    void owedCoveredWithNothingOut()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "CR1", "2026-02-02", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 3, Money::of(10))});
        postCostDocument(db, 2, "XC1", "2026-02-10", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 5, Money())});
        postCostDocument(db, 2, "XT1", "2026-03-10", 3, {costLine(MoveKind::SalesReturn, "W1", "A", 2, Money())});
        QCOMPARE(costOf(db, "XT1", "W1", "出库"), QStringLiteral("-6.66"));
        QCOMPARE(db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = 'XT1-XC1'").toDouble(), -0.0067);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT ItemMoveStocksPrice FROM ItemMoveTable WHERE RelationNo = 'XT1-XC1'").toDouble(), 0.0);
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
        QCOMPARE(brokenMonthlyRules(db), QStringList());
    }

    // A month that starts at 0.0000000005 pieces, under both methods: W1
    // receives 1 A for 10.00 in February and sends 0.9999999995 back to
    // the supplier for 5.00, which leaves 0.0000000005 on hand worth 5.00
    // (goods, not a value on no stock to book at once); in March 1 for
    // 20.00 comes in and an issue of all 1.0000000005 takes both values,
    // 25.00; the stock ends at nothing worth 0, and nothing is adjusted.
    void monthStartsAtTheSmallestQuantity_data() { test::costMethodRows(); }
    void monthStartsAtTheSmallestQuantity()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "CT1", "2026-02-10", 2,
                         {costLine(MoveKind::PurchaseReturn, "W1", "A", 0.9999999995, Money::of(5))});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("5e-10|5.00"));
        postCostDocument(db, costType, "CR2", "2026-03-05", 3, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(20))});
        postCostDocument(db, costType, "XC1", "2026-03-20", 4,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000005, Money())});
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("25.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList());
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A receipt of 0.0000000001 after the stock went below zero by as
    // much, under both methods: W1 holds 1 A at 10 and issues 1.0000000001
    // in February (10.00, the stock 0.0000000001 below zero worth 0); in
    // March 0.0000000001 comes in for 0.01. It covers the piece owed: the
    // issue is booked +0.01 (what covered its piece less the nothing it
    // went at), and the stock ends at nothing worth 0.
    void smallestQuantityCoversAShortfall_data() { test::costMethodRows(); }
    void smallestQuantityCoversAShortfall()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "XC1", "2026-02-10", 2,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000001, Money())});
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("10.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("-1e-10|0.00"));
        postCostDocument(db, costType, "CR2", "2026-03-05", 3,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 0.0000000001, Money::of(0.01))});
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList{"CR2-XC1|0.01|欠库出库【XC1】第1项的成本调整"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Where negative stock is refused, an issue that would leave the stock
    // 0.0000000001 below zero is refused, nothing stored; the same issue of
    // all there is passes, and the stock ends at nothing.
    void stockShortByTheSmallestQuantity_data() { test::costMethodRows(); }
    void stockShortByTheSmallestQuantity()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1.0000000002, Money::of(10))}, true);
        const QStringList before = ledgerText(db);
        QVERIFY_THROWS_EXCEPTION(StockShortage,
                                 postCostDocument(db, costType, "XC1", "2026-02-10", 2,
                                                  {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000003, Money())}, true));
        QCOMPARE(ledgerText(db), before);
        postCostDocument(db, costType, "XC1", "2026-02-10", 2,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000002, Money())}, true);
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("10.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = 'W1' AND ItemNo = 'A'").toDouble(), 0.0);
    }

    // The stock a posting checks is the decimal sum of what moved, to the
    // tenth place: five receipts of weighed goods (76,711.93 + 70,426.36 +
    // 15,762.77 + 78,239.96 + 63,198.37, whose sum in binary falls
    // 0.0000000000582 short of 304,339.39) and a sale of all 304,339.39,
    // negative stock refused: the sale passes and the stock is 0.
    void weighedGoodsSoldOut_data() { test::costMethodRows(); }
    void weighedGoodsSoldOut()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const QList<double> weighed{76711.93, 70426.36, 15762.77, 78239.96, 63198.37};
        for (int i = 0; i < weighed.size(); ++i)
            postCostDocument(db, costType, QStringLiteral("CR%1").arg(i + 1), "2026-02-01", i + 1,
                             {costLine(MoveKind::PurchaseReceipt, "W1", "A", weighed[i], Money::of(weighed[i]))}, true);
        postCostDocument(db, costType, "XC1", "2026-02-10", 9,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 304339.39, Money())}, true);
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("304339.39"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = 'W1' AND ItemNo = 'A'").toDouble(), 0.0);
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The range of a stock amount the cost code records, ±100,000,000,000
    // (a double keeps every four-place decimal below it), with whole
    // pieces: W1 receives 2 A for 59,999,999,999.9999 and 2 for
    // 40,000,000,000.0000 and holds 4 worth 99,999,999,999.9999, stored and
    // read back to the last place; 3 go out at 74,999,999,999.9999 and 1
    // stays worth 25,000,000,000.0000. A receipt of 1 more for 0.0002
    // before them, which takes the balance to 100,000,000,000.0001, and the
    // transfer of the last one to W2, which holds 1 worth
    // 75,000,000,000.0001, are refused naming the item and the warehouse,
    // nothing stored.
    void amountsWithinTheRecordedRange_data() { test::costMethodRows(); }
    void amountsWithinTheRecordedRange()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto amount = [&](const char *column, const QString &no, const QString &wh, const QString &type) {
            return Money::of(db.scalar(QStringLiteral("SELECT %1 FROM ItemMoveTable WHERE RelationNo = :n AND WarehouseNo = :w "
                                                      "AND MoveType = :t")
                                           .arg(QLatin1String(column)),
                                       {{"n", no}, {"w", wh}, {"t", type}})
                                 .toDouble())
                .toString(4);
        };
        const auto refused = [&](const QString &no, const QString &date, int serial, const QList<StockLine> &lines,
                                 const QString &wh) {
            const QStringList before = test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"});
            QString message;
            try {
                postCostDocument(db, costType, no, date, serial, lines);
            } catch (const PostingRefused &e) {
                message = e.message();
            }
            QCOMPARE(message, QStringLiteral("编号为[A]的商品在仓库[%1]中的成本金额超出可记录的范围，本单无法审核").arg(wh));
            QCOMPARE(test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"}), before);
        };
        postCostDocument(db, costType, "CR1", "2026-02-01", 1,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::fromUnits(599'999'999'999'999))});
        postCostDocument(db, costType, "CR2", "2026-02-02", 2,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::fromUnits(400'000'000'000'000))});
        postCostDocument(db, costType, "CR4", "2026-02-01", 3,
                         {costLine(MoveKind::PurchaseReceipt, "W2", "A", 1, Money::fromUnits(750'000'000'000'001))});
        QCOMPARE(amount("ItemMoveStocksPrice", "CR2", "W1", "入库"), QStringLiteral("99999999999.9999"));
        QCOMPARE(amount("ItemMoveInPrice", "CR1", "W1", "入库"), QStringLiteral("59999999999.9999"));
        refused("CR3", "2026-02-03", 4, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::fromUnits(2))}, "W1");
        postCostDocument(db, costType, "XC1", "2026-02-04", 5, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        QCOMPARE(amount("ItemMoveOutPrice", "XC1", "W1", "出库"), QStringLiteral("74999999999.9999"));
        QCOMPARE(amount("ItemMoveStocksPrice", "XC1", "W1", "出库"), QStringLiteral("25000000000.0000"));
        refused("DB1", "2026-02-05", 6,
                {costLine(MoveKind::TransferOut, "W1", "A", 1, Money()), costLine(MoveKind::TransferIn, "W2", "A", 1, Money())},
                "W2");
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A firm that changes its cost method has the whole ledger priced
    // again by the new method when it saves the option, and every month a
    // later posting prices goes by the method now in force, with no cover,
    // twin or cost the other method wrote left in it: W3 (empty) sends 4 A
    // to W1 (empty) on 03-10 and receives 2 at 10 and 2 at 15 in April. The
    // moving average covers the transfer's pieces twice (20.00 and 30.00,
    // each with its twin at W1), the monthly average once at April's 12.50
    // a piece (50.00 and its twin). Right after the change the covers are
    // the new method's and the ledger is what a recompute of the whole
    // ledger by the new method gives; so it is after a receipt back-dated
    // to April's first day prices April again (March, all at 0, is the same
    // by either method).
    void costMethodChanged_data() { test::costMethodRows(); }
    void costMethodChanged()
    {
        QFETCH(int, costType);
        const int now = 3 - costType;
        const CostCase setup;
        db::Database &db = setup.db;
        db.exec("UPDATE CompanyTable SET CostType = :c", {{"c", costType}});
        postCostDocument(db, costType, "DB1", "2026-03-10", 2,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 2, Money::of(20))});
        postCostDocument(db, costType, "CR2", "2026-04-25", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 2, Money::of(30))});
        const QStringList covers = costType == 1 ? QStringList{"CR1-DB1|20.00|欠库出库【DB1】第1项的成本调整",
                                                               "CR2-DB1|30.00|欠库出库【DB1】第1项的成本调整"}
                                                 : QStringList{"CR2-DB1|50.00|欠库出库【DB1】第1项的成本调整"};
        QCOMPARE(adjustmentsOf(db, "W3", "A"), covers);
        test::TestUser boss(db, "B1", "老板");
        boss.grant("FrmCompany").logIn(QDate(2026, 6, 10));
        firm::writeCompanyOptions(db, db.actingUser(), {{"CostType", now}});
        QCOMPARE(db.scalar("SELECT CostType FROM CompanyTable").toInt(), now);
        const QStringList recovered = now == 1 ? QStringList{"CR1-DB1|20.00|欠库出库【DB1】第1项的成本调整",
                                                             "CR2-DB1|30.00|欠库出库【DB1】第1项的成本调整"}
                                               : QStringList{"CR2-DB1|50.00|欠库出库【DB1】第1项的成本调整"};
        QCOMPARE(adjustmentsOf(db, "W3", "A"), recovered);
        QCOMPARE(brokenRules(db, now), QStringList());
        postCostDocument(db, now, "CR3", "2026-04-01", 5, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 1, Money::of(8))});
        const QStringList broken = brokenRules(db, now);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
        postCostDocument(db, now, "XC1", "2026-05-20", 6, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        QCOMPARE(brokenRules(db, now), QStringList());
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineBoundsCovers)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lineboundscovers.moc"
