// KELVO_DB_TEST
// Lines within what their goods cost, the hand-worked cases of stock that went
// below zero: the shortfalls covered later and passed on, and the twins
// that follow their goods (the rules and the rest in lineboundsrules.h).
#include "lineboundssteps.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::lineboundstest;
namespace proc = kelvo::db::proc;
using test::addCostItem;
using test::costLine;
using test::postCostDocument;

class TestLineBounds : public QObject {
    Q_OBJECT

private slots:
    // W3 (empty) issues 6 A on 03-16 and receives 3 A at 30 on 03-31; in
    // April it receives 5 A at 5 and issues 2. Under the monthly average
    // March's 6 cost 30 each (180) and W3 ends March at -3 worth -90; April's
    // 5 at 5 cover the 3 owed first: the March issue takes 3 × 5 - 90 =
    // -75, and the April issue of 2 costs 10.00, 5 a piece. Under the moving
    // average the issue of 6 goes at 0 (nothing known); the 3 at 30 cover
    // 3 of it (+90 against it), April's first 3 at 5 the rest (+15), and
    // the April issue costs 10.00. Posted in date order, or the receipts
    // first with the issue of 6 back-dated (negative stock refused: the
    // stock never goes below 0 when posted): the same figures.
    void shortfallCoveredLater_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("receiptsFirst");
        QTest::addColumn<QString>("march");
        QTest::addColumn<QStringList>("adjustments");
        const QStringList monthly{"CR2-XC1|-75.00|欠库出库【XC1】第1项的成本调整"};
        const QStringList moving{"CR1-XC1|90.00|欠库出库【XC1】第1项的成本调整",
                                 "CR2-XC1|15.00|欠库出库【XC1】第1项的成本调整"};
        QTest::newRow("monthly average") << 2 << false << "180.00" << monthly;
        QTest::newRow("monthly average, the issue back-dated") << 2 << true << "180.00" << monthly;
        QTest::newRow("moving average") << 1 << false << "0.00" << moving;
        QTest::newRow("moving average, the issue back-dated") << 1 << true << "0.00" << moving;
    }
    void shortfallCoveredLater()
    {
        QFETCH(int, costType);
        QFETCH(bool, receiptsFirst);
        QFETCH(QString, march);
        QFETCH(QStringList, adjustments);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto issue = [&] {
            postCostDocument(db, costType, "XC1", "2026-03-16", 1, {costLine(MoveKind::SalesDelivery, "W3", "A", 6, Money())},
                    receiptsFirst);
        };
        if (!receiptsFirst)
            issue();
        postCostDocument(db, costType, "CR1", "2026-03-31", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 3, Money::of(90))}, receiptsFirst);
        postCostDocument(db, costType, "CR2", "2026-04-15", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 5, Money::of(25))}, receiptsFirst);
        if (receiptsFirst)
            issue();
        postCostDocument(db, costType, "XC2", "2026-04-21", 4, {costLine(MoveKind::SalesDelivery, "W3", "A", 2, Money())},
                receiptsFirst);
        QCOMPARE(costOf(db, "XC1", "W3", "出库"), march);
        QCOMPARE(costOf(db, "XC2", "W3", "出库"), QStringLiteral("10.00"));
        QCOMPARE(adjustmentsOf(db, "W3", "A"), adjustments);
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The same, the last line a transfer W3 → W1, where W1 holds 20 A at 10
    // from March: the transfer goes out and comes in at 10.00 for 2 (goods
    // bought at 5), and W1 then holds 22 worth 210.00.
    void shortfallThenTransfer_data()
    {
        test::costMethodRows();
    }
    void shortfallThenTransfer()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR0", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 20, Money::of(200))});
        postCostDocument(db, costType, "XC1", "2026-03-16", 2, {costLine(MoveKind::SalesDelivery, "W3", "A", 6, Money())});
        postCostDocument(db, costType, "CR1", "2026-03-31", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 3, Money::of(90))});
        postCostDocument(db, costType, "CR2", "2026-04-15", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 5, Money::of(25))});
        postCostDocument(db, costType, "DB1", "2026-04-21", 5,
                {costLine(MoveKind::TransferOut, "W3", "A", 2, Money()), costLine(MoveKind::TransferIn, "W1", "A", 2, Money())});
        QCOMPARE(costOf(db, "DB1", "W3", "出库"), QStringLiteral("10.00"));
        QCOMPARE(costOf(db, "DB1", "W1", "入库"), QStringLiteral("10.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("22|210.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A transfer or an assembly part that takes an empty warehouse below
    // zero: W3 (empty) sends 4 A to W1 on 03-10 (at 0, nothing known), or
    // an assembly there takes them as parts of one P; W3 receives 4 A at
    // 10 on 04-05. The cover books 40.00 against the transfer (or the
    // assembly) at W3, which then holds nothing worth 0, and the goods
    // carry it on: W1's A (or W3's P) books the same 40.00 as a value of
    // its own at 04-05, so that W1's issue of 2 A on 04-20 costs 20.00 (the
    // P 40.00) and the transfer goes out and comes in at 40.00 with its
    // adjustments. Posted in date order, or the receipt first and the
    // transfer back-dated (the recompute of W3 books both rows). Under the
    // moving average W3's state below zero is kept with the row it owes
    // and its MoveCase; one kept without the case (as kept before the
    // cases were) is read back from the ledger.
    void shortfallPassedOn_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("assembly");
        QTest::addColumn<bool>("backDated");
        QTest::addColumn<bool>("casesKept");
        for (const int costType : {1, 2})
            for (const bool assembly : {false, true})
                for (const bool backDated : {false, true})
                    QTest::addRow("%s, %s%s", costType == 1 ? "moving average" : "monthly average",
                                  assembly ? "an assembly part" : "a transfer", backDated ? ", back-dated" : "")
                        << costType << assembly << backDated << true;
        for (const bool assembly : {false, true})
            QTest::addRow("moving average, %s, kept without its case", assembly ? "an assembly part" : "a transfer")
                << 1 << assembly << false << false;
    }
    void shortfallPassedOn()
    {
        QFETCH(int, costType);
        QFETCH(bool, assembly);
        QFETCH(bool, backDated);
        QFETCH(bool, casesKept);
        const CostCase setup;
        db::Database &db = setup.db;
        const QString doc = assembly ? "CZ1" : "DB1";
        const QString receiver = assembly ? "W3/P" : "W1/A";
        const auto passOn = [&] {
            if (assembly)
                postCostDocument(db, costType, doc, "2026-03-10", 1,
                        {costLine(MoveKind::AssemblyIn, "W3", "P", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W3", "A", 4, Money(), 2)});
            else
                postCostDocument(db, costType, doc, "2026-03-10", 1,
                        {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        };
        if (!backDated)
            passOn();
        if (!casesKept) {
            const QString owedCase = QStringLiteral(",\"%1\"").arg(assembly ? "拆组出库" : "调拨出库");
            QVERIFY(db.scalar("SELECT AreaStocksOwed FROM StockinUnitPriceTable WHERE WarehouseNo = 'W3' AND ItemNo = 'A'")
                        .toString()
                        .contains(owedCase));
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksOwed = REPLACE(AreaStocksOwed, :c, '')", {{"c", owedCase}});
            db.exec("UPDATE MonthMovingState SET StateOwed = REPLACE(StateOwed, :c, '')", {{"c", owedCase}});
        }
        postCostDocument(db, costType, "CR1", "2026-04-05", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        if (backDated)
            passOn();
        postCostDocument(db, costType, "XC1", "2026-04-20", 3,
                {costLine(MoveKind::SalesDelivery, receiver.section('/', 0, 0), receiver.section('/', 1), assembly ? 1 : 2, Money())});
        QCOMPARE(costOf(db, doc, "W3", "出库"), QStringLiteral("0.00"));
        QCOMPARE(adjustmentsOf(db, "W3", "A"),
                 QStringList{QStringLiteral("CR1-%1|40.00|欠库出库【%1】第%2项的成本调整").arg(doc, assembly ? "2" : "1")});
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        // The twin at the receiving pair, at the cover's date.
        QSqlQuery q = db.exec("SELECT WarehouseNo || '/' || ItemNo, ItemMoveDate, ItemMoveInQuantity, ItemMoveInPrice, "
                              "MoveNote FROM ItemMoveTable WHERE MoveType = '入库' AND MoveCase = '成本调整'");
        QStringList twins;
        while (q.next())
            twins << q.value(0).toString() + "|" + q.value(1).toString() + "|" + QString::number(q.value(2).toDouble()) + "|" +
                         Money::of(q.value(3).toDouble()).toString(2) + "|" +
                         QString::number(q.value(4).toString().contains(doc) && q.value(4).toString().contains("CR1"));
        q.finish();
        QCOMPARE(twins, QStringList{receiver + "|2026-04-05|0|40.00|1"});
        QCOMPARE(costOf(db, "XC1", receiver.section('/', 0, 0), "出库"), QString(assembly ? "40.00" : "20.00"));
        QCOMPARE(endOf(db, receiver.section('/', 0, 0), receiver.section('/', 1)),
                 QString(assembly ? "0|0.00" : "2|20.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The twin on no stock: W3 (empty) sends 4 A to W1 on 03-10 (at 0), W1
    // delivers all 4 on 03-20 (at 0), W3 receives 4 at 10 on 04-05. W1 holds
    // nothing when the 40.00 comes: it is booked at once against W1's last
    // issue, the delivery, numbered after the twin ("CR1-DB1-XC1"), and the
    // cost of sales counts it in April (the 4 pieces cost 40.00 in all).
    // Both methods.
    void passedOnToNoStock_data() { test::costMethodRows(); }
    void passedOnToNoStock()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "DB1", "2026-03-10", 1,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "XC1", "2026-03-20", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 4, Money())});
        addSalesMaster(db, "XC1", "2026-03-20", false, "A", 4);
        postCostDocument(db, costType, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|40.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{"CR1-DB1-XC1|40.00|成本调整【CR1-DB1】第1项对已出库【XC1】第1项的成本更正"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        const QStringList got{kelvo::proc::companyProfit(db, "2026-03-01", "2026-03-31", costType).cost.toString(2),
                              kelvo::proc::companyProfit(db, "2026-04-01", "2026-04-30", costType).cost.toString(2)};
        QCOMPARE(got, (QStringList{"0.00", "40.00"}));
        QCOMPARE(salesCostDiffers(db, costType), QStringList());
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A difference passed on beyond what the goods on hand are worth: W3
    // knows 10 a piece (1 in and out in March), sends 4 A it does not hold
    // to W1 on 03-10 (at 10: 40.00), W1 delivers 3 (30.00), and W3's 4 at
    // 1 on 04-05 cover the transfer's pieces: -36.00 at W3 and at W1,
    // whose 1 piece worth 10.00 cannot take it. The piece is worth 0, the
    // rest, -26.00, is booked at once against W1's delivery; the receipt is
    // posted, not refused. Both methods (under the monthly average W3's
    // March prices the transfer at 10 as well, and W1 ends March with 1
    // worth 10.00).
    void passedOnBeyondTheGoods_data() { test::costMethodRows(); }
    void passedOnBeyondTheGoods()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR0", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "XC0", "2026-03-02", 2, {costLine(MoveKind::SalesDelivery, "W3", "A", 1, Money())});
        postCostDocument(db, costType, "DB1", "2026-03-10", 3,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "XC1", "2026-03-20", 4, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 5, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(4))});
        QCOMPARE(costOf(db, "DB1", "W1", "入库"), QStringLiteral("40.00"));
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|-36.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{"CR1-DB1-XC1|-26.00|成本调整【CR1-DB1】第1项对已出库【XC1】第1项的成本更正"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("1|0.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // Under the monthly average the sender and the receiver of a twin may
    // be priced together in the covering month. W2 (empty) sends 3 A to
    // W1 on 03-09 (at 0), W1 receives 7 for 178.22 on 03-21 (10 worth
    // 178.22), sends 9 back to W2 on 04-08, which covers W2's 3, and W3
    // (empty) sends W2 7 at 0 on 04-19. The twin of 3 × a(W2) enters W1's
    // April as a transfer without a weight: a(W1) = (178.22 + 3 a(W2)) / 10
    // and a(W2) = 9 a(W1) / 16, so a(W1) = 21.44 and a(W2) = 12.06 in one
    // solve: the cover books 36.18 at W2 and at W1, W1's 9 go at 192.96,
    // W1 ends 1 worth 21.44 and W2 13 worth 156.78. Posted in date order,
    // or the transfer back to W2 last.
    void passedOnWithinItsSystem_data()
    {
        QTest::addColumn<bool>("backDated");
        QTest::addRow("in date order") << false;
        QTest::addRow("the cover back-dated") << true;
    }
    void passedOnWithinItsSystem()
    {
        QFETCH(bool, backDated);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "DB1", "2026-03-09", 1,
                {costLine(MoveKind::TransferOut, "W2", "A", 3, Money()), costLine(MoveKind::TransferIn, "W1", "A", 3, Money())});
        postCostDocument(db, 2, "CR1", "2026-03-21", 2, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 7, Money::of(178.22))});
        const auto cover = [&] {
            postCostDocument(db, 2, "DB2", "2026-04-08", 3,
                    {costLine(MoveKind::TransferOut, "W1", "A", 9, Money()), costLine(MoveKind::TransferIn, "W2", "A", 9, Money())});
        };
        if (!backDated)
            cover();
        postCostDocument(db, 2, "DB3", "2026-04-19", 4,
                {costLine(MoveKind::TransferOut, "W3", "A", 7, Money()), costLine(MoveKind::TransferIn, "W2", "A", 7, Money())});
        if (backDated)
            cover();
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"DB2-DB1|36.18|欠库出库【DB1】第1项的成本调整"});
        const QStringList twins = labelledAmounts(db, "SELECT WarehouseNo || '|' || RelationNo || '|' || ItemMoveDate, "
                                                      "ItemMoveInPrice FROM ItemMoveTable WHERE MoveType = '入库' AND "
                                                      "MoveCase = '成本调整'");
        QCOMPARE(twins, QStringList{"W1|DB2-DB1|2026-04-08|36.18"});
        QCOMPARE(costOf(db, "DB2", "W1", "出库"), QStringLiteral("192.96"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("1|21.44"));
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("13|156.78"));
        QCOMPARE(brokenRules(db, 2).join("; "), QString());
    }

    // The value goes round within the covering month: W2 (empty) sends 99
    // A to W1 on 03-09 (at 0), W1 receives 1 at 10 on 03-21 (100 worth
    // 10.00) and sends 99 back to W2 on 04-08, which covers W2's 99. With
    // the twin in W1's equation, a(W1) = (10 + 99 a(W2)) / 100 and a(W2) =
    // a(W1): both are 10 at once, the cover books 990.00 at W2 and at W1,
    // W1's 99 go at 990.00 and W1 ends 1 worth 10.00, W2 0 worth 0 (taken
    // as a constant, the twin would creep towards 990.00 by a hundredth of
    // the gap a pass, and the month would be left stale).
    void passedOnRoundTheMonth()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "DB1", "2026-03-09", 1,
                {costLine(MoveKind::TransferOut, "W2", "A", 99, Money()), costLine(MoveKind::TransferIn, "W1", "A", 99, Money())});
        postCostDocument(db, 2, "CR1", "2026-03-21", 2, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, 2, "DB2", "2026-04-08", 3,
                {costLine(MoveKind::TransferOut, "W1", "A", 99, Money()), costLine(MoveKind::TransferIn, "W2", "A", 99, Money())});
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"DB2-DB1|990.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(costOf(db, "DB2", "W1", "出库"), QStringLiteral("990.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("1|10.00"));
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT ComputeDate FROM ComputeTable").toString().left(4), QStringLiteral("9999"));
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
        QCOMPARE(brokenRules(db, 2).join("; "), QString());
    }

    // Under the monthly average a twin that comes when the goods went on
    // (the receiving warehouse holds nothing or less) enters no average and
    // is booked at once against the warehouse's last issue: W2 (empty)
    // sends 3 A to W1 on 03-09 (at 0), W1 delivers 5 on 03-20 (2 beyond
    // its stock), W2 receives 3 at 10 on 04-05: 30.00 at W2 against the
    // transfer, at W1 the twin and "CR1-DB1-XC1" 30.00 right after it; W1
    // stays at -2 worth 0.
    void passedOnAfterTheGoodsWentOn()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "DB1", "2026-03-09", 1,
                {costLine(MoveKind::TransferOut, "W2", "A", 3, Money()), costLine(MoveKind::TransferIn, "W1", "A", 3, Money())});
        postCostDocument(db, 2, "XC1", "2026-03-20", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 5, Money())});
        postCostDocument(db, 2, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 3, Money::of(30))});
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"CR1-DB1|30.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{"CR1-DB1-XC1|30.00|成本调整【CR1-DB1】第1项对已出库【XC1】第1项的成本更正"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("-2|0.00"));
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, 2).join("; "), QString());
    }

    // A twin that comes when its pair holds nothing and issued no goods
    // for good goes on with the goods: W3 (empty) sends 4 A to W1 on 03-10
    // (at 0), W1 sends them on to W2 on 03-15 (or takes them as parts of
    // one P), W3 receives 4 at 10 on 04-05. The cover books 40.00 at W3
    // and its twin at W1, where nothing is on hand: W1 books the 40.00 at
    // once against the row that took the goods on ("CR1-DB1-DB2"), and
    // their pair books the same as a twin of its own, so that W2's issue
    // of 2 A on 04-20 costs 20.00 (the P 40.00). Both methods.
    void passedOnAgain_data() { test::costMethodRowsWith("assembly", "by a transfer", "as assembly parts"); }
    void passedOnAgain()
    {
        QFETCH(int, costType);
        QFETCH(bool, assembly);
        const CostCase setup;
        db::Database &db = setup.db;
        const QString on = assembly ? "CZ1" : "DB2";
        const QString receiver = assembly ? "W1/P" : "W2/A";
        const QString wh = receiver.section('/', 0, 0), item = receiver.section('/', 1);
        postCostDocument(db, costType, "DB1", "2026-03-10", 1,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        if (assembly)
            postCostDocument(db, costType, on, "2026-03-15", 2,
                    {costLine(MoveKind::AssemblyIn, "W1", "P", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W1", "A", 4, Money(), 2)});
        else
            postCostDocument(db, costType, on, "2026-03-15", 2,
                    {costLine(MoveKind::TransferOut, "W1", "A", 4, Money()), costLine(MoveKind::TransferIn, "W2", "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        postCostDocument(db, costType, "XC1", "2026-04-20", 4, {costLine(MoveKind::SalesDelivery, wh, item, assembly ? 1 : 2, Money())});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|40.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{QStringLiteral("CR1-DB1-%1|40.00|成本调整【CR1-DB1】第1项对已出库【%1】第%2项的成本更正")
                                 .arg(on, assembly ? "2" : "1")});
        const QStringList twins = twinsOf(db);
        QCOMPARE(twins, (QStringList{"W1/A|CR1-DB1|40.00", receiver + "|CR1-DB1-" + on + "|40.00"}));
        QCOMPARE(costOf(db, "XC1", wh, "出库"), QString(assembly ? "40.00" : "20.00"));
        QCOMPARE(endOf(db, wh, item), QString(assembly ? "0|0.00" : "2|20.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // Along a chain: W3 (empty) sends 4 A to W1 on 03-10, W1 sends them on
    // to W2 on 03-15 and W2 to W4 on 03-20; W3's 4 at 10 on 04-05. Each
    // pair on the way holds nothing: W1 books the 40.00 against DB2, W2
    // against DB3 (numbered by the covering document and the transfer it
    // came with, "CR1-DB2-DB3"), and W4 holds the 4 worth 40.00. Both
    // methods.
    void passedOnAlongAChain_data() { test::costMethodRows(); }
    void passedOnAlongAChain()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const QStringList whs{"W3", "W1", "W2", "W4"};
        for (int i = 0; i < 3; ++i)
            postCostDocument(db, costType, QStringLiteral("DB%1").arg(i + 1), QStringLiteral("2026-03-%1").arg(10 + 5 * i), i + 1,
                    {costLine(MoveKind::TransferOut, whs[i], "A", 4, Money()), costLine(MoveKind::TransferIn, whs[i + 1], "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        const QStringList rows = labelledAmounts(db, "SELECT WarehouseNo || '|' || MoveType || '|' || RelationNo, "
                                                     "ItemMoveInPrice + ItemMoveOutPrice FROM ItemMoveTable WHERE "
                                                     "MoveCase = '成本调整' ORDER BY WarehouseNo, RelationNo, MoveType");
        QCOMPARE(rows, (QStringList{"W1|入库|CR1-DB1|40.00", "W1|出库|CR1-DB1-DB2|40.00", "W2|入库|CR1-DB1-DB2|40.00",
                                    "W2|出库|CR1-DB2-DB3|40.00", "W3|出库|CR1-DB1|40.00", "W4|入库|CR1-DB2-DB3|40.00"}));
        QCOMPARE(endOf(db, "W4", "A"), QStringLiteral("4|40.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // A twin that comes when its pair holds nothing follows the goods it
    // belongs to: the last row after they came in that took some of them
    // away for good takes it, never an issue before they came, and a
    // return to the supplier takes it as an issue would. W3 (empty) sends
    // 4 A to W1 on 03-10 (at 0) and receives 4 at 10 on 04-05 (40.00
    // against the transfer, its twin at W1, where nothing is on hand):
    // - W1 sends the 4 back to the supplier (CT1): the return takes it,
    //   not the twin itself;
    // - the same after W1 held 1 A at 10 and delivered it (XC0) before
    //   the 4 came: still the return, not XC0;
    // (Goods partly sold and partly sent on: twinSharedWhereItsGoodsWent.)
    // Both methods.
    void twinFollowsItsGoods_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("took");
        for (const int costType : {1, 2})
            for (const char *took : {"sent back", "sent back after an issue before they came"})
                QTest::addRow("%s, %s", costType == 1 ? "moving average" : "monthly average", took) << costType << QString(took);
    }
    void twinFollowsItsGoods()
    {
        QFETCH(int, costType);
        QFETCH(QString, took);
        const CostCase setup;
        db::Database &db = setup.db;
        if (took == "sent back after an issue before they came") {
            postCostDocument(db, costType, "CR0", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
            postCostDocument(db, costType, "XC0", "2026-03-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        }
        postCostDocument(db, costType, "DB1", "2026-03-10", 3,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "CT1", "2026-03-15", 5, {costLine(MoveKind::PurchaseReturn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 6, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|40.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{QStringLiteral("CR1-DB1-CT1|40.00|成本调整【CR1-DB1】第1项对已出库【CT1】第1项的成本更正")});
        QCOMPARE(twinsOf(db), QStringList{"W1/A|CR1-DB1|40.00"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // A twin that comes when its pair holds nothing, where the goods it
    // belongs to went partly for good and partly on, is shared by the
    // quantities: the sale takes its share (rounded once, half away from
    // zero), the row that took the goods on the rest, which its goods
    // carry on as a twin of their own. W3 (empty) sends `sent` A to W1 on
    // 03-10 (at 0); W1 delivers `sold` (XC1, 03-12) and passes the rest
    // on (03-15): to W2 (DB2), as parts of one P (CZ1), or back to W3
    // (DB2), where the value would go round to where it came from: the
    // sale then takes it all. W3 receives `sent` for `cover` on 04-05.
    // Where W1 sold none of them but sold 1 A of its own before they came
    // (XC0), all goes on with them, not to that sale (W2's 4 A then worth
    // 40.00, under the monthly average 48.00: DB2 left at W1's March
    // average, 10.00 for 5). Both methods.
    void twinSharedWhereItsGoodsWent_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("sold");
        QTest::addColumn<QString>("on");  // W2, W3 or parts
        QTest::addColumn<int>("cover");
        QTest::addColumn<QStringList>("booked");  // W1/A's rows: number|amount
        QTest::addColumn<QString>("receiver");    // where the rest went: pair|twin|end
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, 2 sold, 2 sent on", method)
                << costType << 4 << 2 << "W2" << 40 << QStringList{"CR1-DB1-DB2|20.0000", "CR1-DB1-XC1|20.0000"}
                << "W2/A|CR1-DB1-DB2 20.0000|2|20.00";
            QTest::addRow("%s, 1 sold, 2 sent on, a third each", method)
                << costType << 3 << 1 << "W2" << 10 << QStringList{"CR1-DB1-DB2|6.6667", "CR1-DB1-XC1|3.3333"}
                << "W2/A|CR1-DB1-DB2 6.6667|2|6.67";
            QTest::addRow("%s, 1 sold, 3 taken as parts", method)
                << costType << 4 << 1 << "parts" << 40 << QStringList{"CR1-DB1-CZ1|30.0000", "CR1-DB1-XC1|10.0000"}
                << "W1/P|CR1-DB1-CZ1 30.0000|1|30.00";
            QTest::addRow("%s, 2 sold, 2 sent back to where they came from", method)
                << costType << 4 << 2 << "W3" << 40 << QStringList{"CR1-DB1-XC1|20.0000"} << QString();
            QTest::addRow("%s, all sent on after a sale before they came", method)
                << costType << 4 << 0 << "W2" << 40 << QStringList{"CR1-DB1-DB2|40.0000"}
                << QString("W2/A|CR1-DB1-DB2 40.0000|4|%1").arg(costType == 1 ? "40.00" : "48.00");
        }
    }
    void twinSharedWhereItsGoodsWent()
    {
        QFETCH(int, costType);
        QFETCH(int, sent);
        QFETCH(int, sold);
        QFETCH(QString, on);
        QFETCH(int, cover);
        QFETCH(QStringList, booked);
        QFETCH(QString, receiver);
        const CostCase setup;
        db::Database &db = setup.db;
        const int rest = sent - sold;
        if (sold == 0) {
            postCostDocument(db, costType, "CR0", "2026-03-01", 5, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
            postCostDocument(db, costType, "XC0", "2026-03-02", 6, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        }
        postCostDocument(db, costType, "DB1", "2026-03-10", 1,
                {costLine(MoveKind::TransferOut, "W3", "A", sent, Money()), costLine(MoveKind::TransferIn, "W1", "A", sent, Money())});
        if (sold > 0)
            postCostDocument(db, costType, "XC1", "2026-03-12", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", sold, Money())});
        if (on == "parts")
            postCostDocument(db, costType, "CZ1", "2026-03-15", 3,
                    {costLine(MoveKind::AssemblyIn, "W1", "P", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W1", "A", rest, Money(), 2)});
        else
            postCostDocument(db, costType, "DB2", "2026-03-15", 3,
                    {costLine(MoveKind::TransferOut, "W1", "A", rest, Money()), costLine(MoveKind::TransferIn, on, "A", rest, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", sent, Money::of(cover))});
        // A pair's rows 成本调整 of one direction: "number|amount" (four places).
        const auto adjusted = [&db](const QString &wh, const QString &item, const QString &type) {
            QStringList out;
            QSqlQuery q = db.exec("SELECT RelationNo, ItemMoveInPrice + ItemMoveOutPrice FROM ItemMoveTable WHERE "
                                  "WarehouseNo = :w AND ItemNo = :i AND MoveType = :t AND MoveCase = '成本调整' ORDER BY "
                                  "RelationNo",
                                  {{"w", wh}, {"i", item}, {"t", type}});
            while (q.next())
                out << q.value(0).toString() + "|" + Money::of(q.value(1).toDouble()).toString(4);
            return out;
        };
        QCOMPARE(adjusted("W1", "A", "出库"), booked);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        if (!receiver.isEmpty()) {
            const QStringList r = receiver.split('|');
            const QString wh = r[0].section('/', 0, 0), item = r[0].section('/', 1);
            QCOMPARE(adjusted(wh, item, "入库").join(' ').replace('|', ' '), r[1]);
            QCOMPARE(endOf(db, wh, item), r[2] + "|" + r[3]);
        }
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
        QCOMPARE(differsFromFullRecompute(db, costType), QStringList());
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineBounds)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_linebounds.moc"
