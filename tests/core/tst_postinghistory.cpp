// KELVO_DB_TEST
// A posting's cost whatever history its pairs have: generated, known and
// fixed histories against a recompute of the whole ledger (the rest in
// postinghistorycases.h).
#include "postinghistorycases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::postinghistorytest;
namespace proc = kelvo::db::proc;

class TestPostingHistory : public QObject {
    Q_OBJECT

private slots:
    // Generated sequences: months of history in date order, then documents
    // current and back-dated in turn (transfers between the two warehouses,
    // cancels of earlier documents, stock below zero, the cost rows' states
    // and the moving averages kept at month starts forgotten now and then);
    // after every step the ledger and the cost rows are what a recompute of
    // the whole ledger gives, and every moving average kept at a month start
    // is the walk of the rows before it.
    // KELVO_HISTORY_SEQUENCES sets how many a method (5 by default, 3 below
    // zero),
    // KELVO_HISTORY_MONTHS the months of history (13).
    // With returns: goods sent back to the supplier and sales returns too,
    // below zero as well, so that the rows that owe a shortfall went at
    // unit costs of their own (each owing row's value read back from the
    // ledger must be what the whole walk gives it). A document refused for
    // its cost (goods sent back that would leave stock on hand worth less
    // than zero, or any other cost the program refuses to record) passes
    // only where it stored nothing; the comparison goes on after it.
    // Below zero: more goes out than comes in, so that postings go on from
    // states below zero kept at the cost rows and at month starts with the
    // rows that owe them (each entry checked against the walk's), and from
    // states whose owing rows were forgotten (read from the ledger then).
    void generatedHistoryEqualsWholeRecompute_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("returns");
        QTest::addColumn<bool>("owing");
        QTest::addColumn<quint32>("firstSeed");
        QTest::newRow("moving average") << 1 << false << false << 7700u;
        QTest::newRow("monthly average") << 2 << false << false << 7700u;
        QTest::newRow("moving average, with returns") << 1 << true << false << 7800u;
        QTest::newRow("monthly average, with returns") << 2 << true << false << 7800u;
        QTest::newRow("moving average, below zero") << 1 << true << true << 7900u;
        QTest::newRow("monthly average, below zero") << 2 << true << true << 7900u;
    }
    void generatedHistoryEqualsWholeRecompute()
    {
        QFETCH(int, costType);
        QFETCH(bool, returns);
        QFETCH(bool, owing);
        QFETCH(quint32, firstSeed);
        const int count = qEnvironmentVariableIntValue("KELVO_HISTORY_SEQUENCES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_HISTORY_SEQUENCES")
                              : owing ? 3 : 5;
        const int months = qEnvironmentVariableIntValue("KELVO_HISTORY_MONTHS") > 0
                               ? qEnvironmentVariableIntValue("KELVO_HISTORY_MONTHS")
                               : 13;
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        QStringList costRefused;  // of the sequences as generated
        qsizetype failedAfter = 0;  // the step after which the last failure was found
        QStringList ignored;
        BelowZeroKept seen;
        const auto failure = [&](const QList<HistoryStep> &steps, bool checkOften, QStringList *refused,
                                 BelowZeroKept *kept = nullptr) {
            return historyFailure(db, costType, steps, checkOften, refused ? refused : &ignored, &failedAfter, kept);
        };
        int documents = 0;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = firstSeed + quint32(i);
            QList<HistoryStep> steps = historySteps(seed, months, returns, owing);
            documents += int(steps.size());
            QString why = failure(steps, true, &costRefused, &seen);
            if (why.isEmpty())
                continue;
            // The smallest sequence that still fails (checked at its end):
            // drop steps while it does. A failure found between steps: the
            // steps up to it, checked after each while they are dropped.
            const qsizetype at = failedAfter;
            if (failure(steps, false, nullptr).isEmpty()) {
                steps = steps.mid(0, at + 1);
                test::dropWhileFailing(steps, why, [&](const QList<HistoryStep> &fewer) { return failure(fewer, true, nullptr); });
                why += " (found between steps)";
            } else {
                test::dropWhileFailing(steps, why, [&](const QList<HistoryStep> &fewer) { return failure(fewer, false, nullptr); });
            }
            QFAIL(qPrintable(QStringLiteral("cost type %1, seed %2: %3 after %4")
                                 .arg(costType)
                                 .arg(seed)
                                 .arg(why, test::stepsText(steps))));
        }
        qInfo() << count << "sequences of" << documents << "steps," << costRefused.size() << "refused for their cost:"
                << costRefused.mid(0, 3) << "; states below zero kept with their owing rows:" << seen.costRows
                << "cost rows," << seen.monthStarts << "month starts;" << seen.monthlyStarts
                << "monthly average's month starts";
        // The frame reaches what it is for: states below zero kept with the
        // rows that owe them, which the postings after go on from.
        if (owing) {
            QVERIFY(seen.costRows > 0);
            if (costType == 2) {
                QVERIFY(seen.monthStarts > 0);
                QVERIFY(seen.monthlyStarts > 0);
            }
        }
        // The sequences are posted, not refused: a refusal for the cost is
        // the exception.
        QVERIFY2(costRefused.size() * 10 < documents, qPrintable(costRefused.join("; ")));
    }

    // Sequences the generator once found, kept as fixed cases: every
    // posting accepted, checked after each step, the ledger, the cost rows
    // and the kept states what the whole recompute gives (goods that come
    // back while a pair knows no unit cost go at the unit cost it comes to
    // know first).
    //  - moving average: goods taken below zero by a transfer whose last
    //    pieces go beyond the stock, back-dated receipts and issues before
    //    it;
    //  - monthly average: a month that starts below zero and takes back
    //    just what it owes by a sales return, with no receipt: the return
    //    covers the owed pieces (as goods coming in do) and the empty
    //    stock is worth 0.
    void knownSequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("moving average, a transfer beyond the stock")
            << 1
            << QStringList{"2024-01-09 W1/H2 +2 for 32.92", "2024-01-09 W1/H2 +3 for 77.80", "2024-01-25 W1/H2 -3",
                           "2024-04-01 W1/H2 +2 for 29.06", "2024-04-25 W1/H2 +10 for 284.44",
                           "2024-05-13 W1/H2 +2 for 17.42", "2024-06-06 W1/H2 +12 for 99.59", "2024-12-24 W1/H2 -9",
                           "2024-12-31 W1/H2 -4", "2025-01-22 W1->W2 H2 10", "2025-01-25 W1/H2 -6",
                           "2024-01-24 W1/H2 +8 for 51.67", "2024-10-03 W1/H2 -5", "2025-01-31 W1->W2 H2 12"};
        // Sales come back to W2 before anything entered it, the first goods
        // after them a transfer's: they come back at 0, goods that entered
        // at 0, and the issue after the transfer is within what entered.
        const QStringList backBeforeTransfer{"2024-01-10 W1/H1 +8 for 190.96", "2024-05-01 W1->W2 H1 8",
                                             "2024-12-17 W2/H1 -3", "2024-04-14 W2/H1 returned +8"};
        QTest::newRow("moving average, sales come back before a transfer") << 1 << backBeforeTransfer;
        QTest::newRow("monthly average, sales come back before a transfer") << 2 << backBeforeTransfer;
        // Sales come back to W1 after a transfer in at 0 (W2 knew nothing),
        // before W1's first receipt: they come back at its unit cost, and
        // the receipt posted after them reprices them.
        QTest::newRow("monthly average, sales come back after a transfer at 0")
            << 2
            << QStringList{"2024-01-09 W2/H1 -8", "2024-01-25 W2->W1 H2 3", "2024-03-31 W1/H2 returned +11",
                           "2024-04-14 W1/H2 +10 for 145.14"};
        // Sales come back to W2 in January before anything entered it and
        // leave by a transfer: they and the transfer go at the unit cost of
        // June's receipt, W1's average takes it.
        QTest::newRow("monthly average, sales come back and pass on by a transfer")
            << 2 << QStringList{"2024-01-04 W2/H1 returned +5", "2024-01-22 W2->W1 H1 8", "2024-06-07 W2/H1 +9 for 47.59"};
        QTest::newRow("monthly average, a sales return covers what was owed")
            << 2
            << QStringList{"2024-01-18 W2/H2 -12", "2024-02-02 W2/H2 +6 for 71.67", "2024-04-14 W2/H2 +6 for 120.29",
                           "2024-06-15 W2/H2 returned +3", "2024-02-24 W2->W1 H2 3"};
        // Sales come back in February, seven months before the pair's first
        // receipt: they go at its unit cost, and so does every moving
        // average kept at the month starts between (the cancel of a
        // document never posted changes nothing).
        const QStringList backLongBefore{"#3 2024-02-05 W2/H2 returned +1", "cancel #0",
                                         "#16 2024-09-13 W2/H2 +2 for 14.40"};
        QTest::newRow("moving average, sales come back months before the first receipt") << 1 << backLongBefore;
        // W2 (empty) sends 4 to W1 at 0, W1 takes 2 back from a customer
        // (no unit cost known), W2's receipt in March covers the transfer's
        // pieces: the difference goes on to W1, before W1's first receipt,
        // so the return comes back at 0 (another pair's value came first),
        // appended postings and the whole recompute alike.
        const QStringList passedOnAfterReturn{"2024-01-16 W2->W1 H1 4", "2024-01-25 W1/H1 returned +2", "2024-03-21 W2/H1 +8 for 205.32",
                                              "2024-11-02 W1/H1 +8 for 100.03"};
        QTest::newRow("moving average, a cover's difference passed on after a return") << 1 << passedOnAfterReturn;
        // The same with the receipt at W1 first and the cover back-dated
        // before it, and a transfer on from W1 to W2 and back.
        const QStringList passedOnBackDated{"2024-01-16 W2->W1 H1 4", "2024-01-25 W1/H1 returned +2", "2024-11-02 W1/H1 +8 for 100.03",
                                            "2024-12-02 W1->W2 H1 9", "2024-03-21 W2/H1 +8 for 205.32", "2024-12-09 W2/H1 -3"};
        QTest::newRow("moving average, a cover's difference passed on, back-dated") << 1 << passedOnBackDated;
        // The covering receipt cancelled, or the transfer: the pair of
        // rows goes at both ends.
        const QStringList passedOnCoverCancelled{"#1 2024-01-16 W2->W1 H1 4", "#2 2024-03-21 W2/H1 +8 for 205.32", "#3 2024-04-02 W1/H1 -3",
                                                 "cancel #2"};
        QTest::newRow("moving average, a cover's difference passed on, the cover cancelled") << 1 << passedOnCoverCancelled;
        const QStringList passedOnTransferCancelled{"#1 2024-01-16 W2->W1 H1 4", "#2 2024-03-21 W2/H1 +8 for 205.32", "#3 2024-04-02 W1/H1 -3",
                                                    "cancel #1"};
        QTest::newRow("moving average, a cover's difference passed on, the transfer cancelled") << 1 << passedOnTransferCancelled;
        // Round a circle: W1 (empty) sends 1 to W2, W2 sends 10 back (its 1
        // and what came back to it, 6 beyond its stock), which covers W1's
        // piece: the difference goes to W2 and, when W2's receipts cover
        // its 6, theirs to W1 (found by a generated sequence).
        const QStringList passedOnRoundACircle{"2024-01-05 W1->W2 H2 1", "2024-01-10 W2/H2 returned +3", "2024-02-08 W2->W1 H2 10",
                                               "2024-02-12 W2/H2 +5 for 59.77", "2024-02-19 W2/H2 +6 for 73.39"};
        QTest::newRow("moving average, differences passed on round a circle") << 1 << passedOnRoundACircle;
        QTest::newRow("monthly average, sales come back months before the first receipt") << 2 << backLongBefore;
        // Under the monthly average the same differences follow the goods:
        // the twin enters the receiving warehouse's month as a value of its
        // own; round the circle it comes when W2's goods went on to W1 (W2
        // stands below zero), so it is booked at once against W2's last
        // issue.
        QTest::newRow("monthly average, a cover's difference passed on after a return") << 2 << passedOnAfterReturn;
        QTest::newRow("monthly average, a cover's difference passed on, back-dated") << 2 << passedOnBackDated;
        QTest::newRow("monthly average, a cover's difference passed on, the cover cancelled") << 2 << passedOnCoverCancelled;
        QTest::newRow("monthly average, a cover's difference passed on, the transfer cancelled")
            << 2 << passedOnTransferCancelled;
        QTest::newRow("monthly average, differences passed on round a circle") << 2 << passedOnRoundACircle;
        // W1 sends 11 back to the supplier on 04-10 for 124.59 with none on
        // hand (11.326364 a piece); W2's 8 (none on hand, 0.00) come on
        // 04-12 and cover 8 of them: -90.6109 against CT0005, W1 -3 worth
        // -33.9791; W1's receipt of 10 for 177.56 covers the other 3 (53.268
        // - 33.9791 = 19.2889 against CT0005): W1 7 worth 124.2920. W2's
        // receipt of 11 for 275.69 on 12-24 covers XC0004's 7 (175.4391) and
        // 4 of DB0001's 8 (100.2509): DB0001's goods all went back to the
        // supplier, so the twin that comes to W1 is booked at once against
        // CT0005 and W1's 7 stay worth 124.2920 (not 224.5429), the moving
        // average kept beside the monthly one as well (seed 7802).
        const QStringList twinOfGoodsSentBack{"#6 2024-04-12 W2->W1 H2 8", "#24 2024-12-24 W2/H2 +11 for 275.69",
                                              "#33 2024-02-25 W2/H2 -7", "#41 2024-04-10 W1/H2 sent back -11 for 124.59",
                                              "#47 2024-12-22 W1/H2 +10 for 177.56"};
        QTest::newRow("moving average, a twin of goods sent back to the supplier") << 1 << twinOfGoodsSentBack;
        QTest::newRow("monthly average, a twin of goods sent back to the supplier") << 2 << twinOfGoodsSentBack;
        // W2 owes 4 sent back (CT0009, 05-07) and 12 sent to W1 (DB0004,
        // 06-10, where W1 stood at -10: 2 stay on hand); W1's 12 (DB0005,
        // 06-13) cover those 4 and 8 of DB0004's. W1's receipt of 1 on
        // 10-13 covers a piece DB0005 owed: its twin comes to W2 holding 14
        // worth 196.5867. Not all of DB0005's goods went for good (8 covered
        // goods that went on to W1 and stayed there), so only the share of
        // the 4 sent back is booked against CT0009, whichever cover the
        // ledger booked, the rest enters W2's average: under the moving
        // average 32.3833, 4/12 of it 10.7944, 21.5889 enters (218.1756);
        // the moving average kept beside the monthly one takes 22.3967,
        // 4/12 of it 7.4656, 14.9311 enters (211.5178). It was booked
        // against CT0009 under the monthly average (the only cover booked
        // at 06-13 is CT0009's; that of DB0004's pieces is 0) (seed 7900).
        const QStringList twinOfGoodsPartlyOnHand{
            "#9 2024-05-09 W1/H1 -10", "#10 2024-05-10 W1/H1 -10", "#12 2024-06-10 W2->W1 H1 12",
            "#13 2024-06-13 W1->W2 H1 12", "#15 2024-06-29 W2/H1 +9 for 64.20", "#20 2024-09-15 W2/H1 +9 for 160.92",
            "#22 2024-10-13 W1/H1 +1 for 29.53", "#37 2024-05-07 W2/H1 sent back -4 for 82.51",
            "#48 2024-02-05 W1/H1 +10 for 193.79"};
        QTest::newRow("moving average, a twin of goods partly on hand") << 1 << twinOfGoodsPartlyOnHand;
        // W1 sells 4 with nothing known (at 0); W2, empty, sends 10 at 0:
        // 4 cover the sale, 6 stay; W1 buys 6 for 60 (12 worth 60). W2's
        // 10 for 100 cover DB0002's pieces: a twin of 100 comes to W1. 4 of
        // its 10 pieces went for good: 40 is booked against XC0001, 60
        // enters with the 6 still held: 12 worth 120 (not 160, 10 a piece
        // rather than 13.3333 with 40 of goods already sold).
        QTest::newRow("moving average, a twin of goods partly sold")
            << 1
            << QStringList{"#1 2024-01-05 W1/H1 -4", "#2 2024-01-10 W2->W1 H1 10", "#3 2024-01-15 W1/H1 +6 for 60",
                           "#4 2024-01-20 W2/H1 +10 for 100"};
        QTest::newRow("monthly average, a twin of goods partly on hand") << 2 << twinOfGoodsPartlyOnHand;
    }
    void knownSequences()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, steps);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        const QList<HistoryStep> parsed = stepsOfText(steps);
        QCOMPARE(historyFailure(db, costType, parsed, true), QString());
    }

    // A twin under the moving average whose goods went only partly for
    // good: the share of the pieces that did is booked against the row
    // that took them, the rest enters with the goods still held (the
    // figures are worked above, at knownSequences): the warehouse's last
    // balance and what was booked there against `against` on the twin's
    // day.
    void twinSharedByItsPieces_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("wh");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("against");
        QTest::addColumn<QString>("booked");
        QTest::addColumn<QString>("worth");
        QTest::newRow("partly sold, the rest on hand")
            << QStringList{"#1 2024-01-05 W1/H1 -4", "#2 2024-01-10 W2->W1 H1 10", "#3 2024-01-15 W1/H1 +6 for 60",
                           "#4 2024-01-20 W2/H1 +10 for 100"}
            << "W1" << "2024-01-20" << "XC0001" << "40.0000" << "120.0000";
        // The return, CT0009 above, stands in the ledger as CT0008 (the
        // documents are numbered by their place among these steps).
        QTest::newRow("partly sent back, the rest gone on")
            << QStringList{"#9 2024-05-09 W1/H1 -10", "#10 2024-05-10 W1/H1 -10", "#12 2024-06-10 W2->W1 H1 12",
                           "#13 2024-06-13 W1->W2 H1 12", "#15 2024-06-29 W2/H1 +9 for 64.20",
                           "#20 2024-09-15 W2/H1 +9 for 160.92", "#22 2024-10-13 W1/H1 +1 for 29.53",
                           "#37 2024-05-07 W2/H1 sent back -4 for 82.51", "#48 2024-02-05 W1/H1 +10 for 193.79"}
            << "W2" << "2024-10-13" << "CT0008" << "10.7944" << "218.1756";
    }
    void twinSharedByItsPieces()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, wh);
        QFETCH(QString, day);
        QFETCH(QString, against);
        QFETCH(QString, booked);
        QFETCH(QString, worth);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        const QList<HistoryStep> parsed = stepsOfText(steps);
        PostedDocuments posted;
        runHistorySteps(db, 1, parsed, posted);
        QSqlQuery q = db.exec("SELECT RelationNo, MoveType, MoveCase, ItemMoveInPrice, ItemMoveOutPrice, "
                              "ItemMoveStocksQuantity, ItemMoveStocksPrice, CAST(ItemMoveDate AS TEXT) FROM ItemMoveTable "
                              "WHERE WarehouseNo = :w ORDER BY " + proc::ledgerOrderSql(db, false),
                              {{"w", wh}});
        QStringList rows;
        Money last, bookedThere;
        while (q.next()) {
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                q.value(6).toString()}
                        .join('|');
            last = Money::of(q.value(6).toDouble());
            if (q.value(1).toString() == QStringLiteral("出库") && q.value(2).toString() == QStringLiteral("成本调整") &&
                q.value(7).toString().startsWith(day) && q.value(0).toString().endsWith('-' + against))
                bookedThere = bookedThere + Money::of(q.value(4).toDouble());
        }
        const QString seen = rows.join("; ");
        QVERIFY2(bookedThere == Money::parse(booked).value(), qPrintable(bookedThere.toString(4) + " booked: " + seen));
        QVERIFY2(last == Money::parse(worth).value(), qPrintable(last.toString(4) + " at the end: " + seen));
    }

    // Fixed histories under the monthly average, checked as the generated
    // ones are: a receipt dated back before a transfer changes what the
    // transfer brings to the receiving warehouse, whose moving averages
    // kept at the later month starts no longer hold. Where the receiving
    // warehouse sent what it had left back to the supplier at a refund
    // other than its value, the value left on no stock is booked at once:
    // the moving average kept after it is worth nothing at no stock.
    void fixedHistoriesEqualWholeRecompute_data()
    {
        QTest::addColumn<QList<HistoryStep>>("steps");
        const auto step = [](HistoryStep::Kind kind, int day, const QString &wh, int qty, int amount = 0) {
            HistoryStep s;
            s.kind = kind;
            s.day = day;
            s.wh = wh;
            s.to = wh == "W1" ? "W2" : "W1";
            s.item = "H1";
            s.qty = qty;
            s.amount = Money::of(amount);
            return s;
        };
        QList<HistoryStep> steps{step(HistoryStep::Receive, 5, "W1", 10, 100), step(HistoryStep::Transfer, 40, "W1", 5),
                                 step(HistoryStep::Sell, 70, "W2", 1), step(HistoryStep::Sell, 100, "W2", 1),
                                 step(HistoryStep::Receive, 130, "W2", 2, 50), step(HistoryStep::Receive, 8, "W1", 10, 300)};
        for (int i = 0; i < steps.size(); ++i)
            steps[i].id = i;
        QTest::newRow("receipt before a transfer") << steps;
        HistoryStep cancel;
        cancel.kind = HistoryStep::Cancel;
        cancel.id = int(steps.size());
        cancel.target = 0;
        QTest::newRow("cancel before a transfer") << (QList<HistoryStep>(steps.mid(0, 5)) << cancel);
        QList<HistoryStep> sentBack{step(HistoryStep::Receive, 5, "W1", 10, 100), step(HistoryStep::Transfer, 40, "W1", 5),
                                    step(HistoryStep::Sell, 45, "W2", 3), step(HistoryStep::SendBack, 50, "W2", 2, 30),
                                    step(HistoryStep::Sell, 70, "W2", 1), step(HistoryStep::Receive, 130, "W2", 2, 50),
                                    step(HistoryStep::Receive, 8, "W1", 10, 300)};
        for (int i = 0; i < sentBack.size(); ++i)
            sentBack[i].id = i;
        QTest::newRow("receipt before a transfer, the rest sent back") << sentBack;
    }
    void fixedHistoriesEqualWholeRecompute()
    {
        QFETCH(QList<HistoryStep>, steps);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        PostedDocuments posted;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            runHistorySteps(db, 2, steps.mid(i, 1), posted, int(i));
            const QStringList d = differsFromWholeRecompute(db, 2);
            QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("after step %1: ").arg(i) + d.join("; ")));
        }
        QVERIFY(db.scalar("SELECT COUNT(*) FROM MonthMovingState WHERE WarehouseNo = 'W2'").toInt() > 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestPostingHistory)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_postinghistory.moc"
