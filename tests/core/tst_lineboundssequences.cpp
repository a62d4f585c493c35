// KELVO_DB_TEST
// Lines within what their goods cost, seeded sequences under both methods
// against the rule row by row and the full recompute, the tiny quantities,
// the reference costs and the cost of sales. KELVO_BOUNDS_SEQUENCES sets the
// number of sequences; with KELVO_BOUNDS_KEEP_GOING=1 the tiny quantities'
// generator lists every failing seed.
#include "lineboundssteps.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::lineboundstest;
namespace proc = kelvo::db::proc;
using test::addCostItem;
using test::costLine;
using test::postCostDocument;

class TestLineBoundsSequences : public QObject {
    Q_OBJECT

private:
    // What the sequences under the moving average reached: those that
    // booked a value left on no stock, and the postings refused for their
    // cost.
    int m_twinsShared = 0;  // sequences that shared a twin's value (twinShared)
    struct Reached {
        int writtenOff = 0, costRefused = 0;
        int smallestHeld = 0;  // sequences with a balance of a few of the smallest quantities, either way
    };

    // Whether step i, refused as beyond the range of a stock amount, is
    // one the rule takes beyond it: the steps that went through before it
    // and then it, posted again with the bound lifted to the range of
    // money, store an amount beyond the range (or it is refused there
    // too: beyond the range of money).
    bool reachesBeyond(int costType, const QList<BStep> &steps, const QList<int> &posted, int i, bool zeroStock)
    {
        const proc::RecordedRangeLifted lifted;
        const CostCase setup;
        for (const int k : posted)
            postStep(setup.db, costType, steps[k], k + 1, zeroStock);
        try {
            postStep(setup.db, costType, steps[i], i + 1, zeroStock);
        } catch (const PostingRefused &e) {
            return rangeRefusal(e.message());
        }
        return !beyondRecorded(setup.db).isEmpty();
    }

    // What a sequence posted under the moving average breaks: a posting
    // refused for anything but its stock, or for its cost where the rule
    // does not refuse it or something was stored; the rule row by row, the
    // full recompute, the cost rows against the ledger's moving average.
    QString movingFailure(const QList<BStep> &steps, bool zeroStock, Reached *reached)
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QStringList refused;
        QList<int> posted;
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList before = ledgerText(db);
            try {
                postStep(db, 1, steps[i], i + 1, zeroStock);
                posted << i;
            } catch (const StockShortage &) {
                // Refused for its stock, as it must be.
            } catch (const PostingRefused &e) {
                // A return or an adjustment that would leave goods on
                // hand worth less than zero is refused, nothing stored
                // (where it names itself, as the ledger shows; else a
                // back-dated document that would leave a later one so);
                // and one the rule takes beyond the range of a stock
                // amount; nothing else is.
                if (rangeRefusal(e.message()) && ledgerText(db) == before &&
                    reachesBeyond(1, steps, posted, i, zeroStock)) {
                    if (reached)
                        ++reached->costRefused;
                } else if (!heldRefusal(db, 1, steps[i], i + 1, e.message()) || ledgerText(db) != before)
                    refused << steps[i].text() + ": " + e.message();
                else if (reached)
                    ++reached->costRefused;
            }
        }
        if (!refused.isEmpty())
            return "refused " + refused.join("; ");
        if (reached && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveNote LIKE '%退回后无库存%' OR MoveNote "
                                 "LIKE '%成本更正%' OR MoveNote LIKE '%即时转出%'")
                               .toInt() > 0)
            ++reached->writtenOff;
        if (reached && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMoveStocksQuantity <> 0 AND "
                                 "ABS(ItemMoveStocksQuantity) < 0.0000000004")
                               .toInt() > 0)
            ++reached->smallestHeld;
        m_twinsShared += twinShared(db) ? 1 : 0;
        QStringList why = brokenMovingRules(db) + beyondRecorded(db);
        try {
            why += differsFromFullRecompute(db, 1);
        } catch (const std::exception &e) {
            if (db.inTransaction())
                db.rollback();
            why << QStringLiteral("the full recompute refused: ") + QString::fromUtf8(e.what());
        }
        // The cost rows follow the ledger's moving average.
        QSqlQuery c = db.exec("SELECT WarehouseNo, ItemNo, AreaUnitPrice FROM StockinUnitPriceTable");
        QList<std::tuple<QString, QString, double>> rows;
        while (c.next())
            rows.append({c.value(0).toString(), c.value(1).toString(), c.value(2).toDouble()});
        c.finish();
        for (const auto &[wh, item, area] : rows) {
            const auto a = proc::GetAverPrice(db, wh, item);
            const double want = a ? a->AreaPrice : 0.0;
            if (std::fabs(area - want) > 1e-6 * std::max(1.0, std::fabs(want)))
                why << QStringLiteral("%1/%2 cost row %3, the ledger's %4").arg(wh, item).arg(area).arg(want);
        }
        return why.join("; ");
    }

    // What a sequence posted under the monthly average breaks: a posting
    // refused but where a return or an adjustment would leave goods on hand
    // worth less than zero, with nothing stored; every month of every pair
    // against brokenMonthlyRules, the ledger against a full recompute, and
    // where `reference` (quantities of two places at the most), against the
    // independent monthly recompute.
    QString monthlyFailure(const QList<BStep> &steps, bool reference, int *writtenOff, int *costRefused)
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QStringList refused;
        QList<int> posted;
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList before = ledgerText(db);
            try {
                postStep(db, 2, steps[i], i + 1, false);
                posted << i;
            } catch (const PostingRefused &e) {
                if (rangeRefusal(e.message()) && ledgerText(db) == before && reachesBeyond(2, steps, posted, i, false)) {
                    if (costRefused)
                        ++*costRefused;
                } else if (!heldRefusal(db, 2, steps[i], i + 1, e.message()) || ledgerText(db) != before)
                    refused << steps[i].text() + ": " + e.message();
                else if (costRefused)
                    ++*costRefused;
            }
        }
        if (!refused.isEmpty())
            return "refused " + refused.join("; ");
        if (writtenOff && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveNote LIKE '%退回后无库存%' OR MoveNote "
                                    "LIKE '%成本更正%' OR MoveNote LIKE '%即时转出%'")
                                  .toInt() > 0)
            ++*writtenOff;
        m_twinsShared += twinShared(db) ? 1 : 0;
        QStringList why = brokenMonthlyRules(db) + beyondRecorded(db);
        try {
            why += differsFromFullRecompute(db, 2);
        } catch (const std::exception &e) {
            if (db.inTransaction())
                db.rollback();
            why << QStringLiteral("the full recompute refused: ") + QString::fromUtf8(e.what());
        }
        // The independent recompute knows no goods sent back to a supplier
        // beyond the stock, nor a value a return leaves on no stock.
        if (reference && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE (MoveCase = '采购退货' AND "
                                   "ItemMoveStocksQuantity < 0) OR MoveNote LIKE '%退回后无库存%' OR MoveNote LIKE "
                                   "'%成本更正%' OR MoveNote LIKE '%即时转出%'")
                                 .toInt() == 0) {
            test::monthref::Settings settings;
            const QVariant places = db.scalar("SELECT UnitPrice FROM CompanyTable LIMIT 1");
            settings.unitPlaces = places.isNull() ? 2 : places.toInt();  // the firm's unit-price places
            why += test::monthref::check(db, settings);
        }
        return why.join("; ");
    }

    // Generated sequences from seed `first` on, negative stock refused in
    // every other one where `refuseToo`: the first failure, cut down to its
    // fewest documents, with its seed (empty when none fails).
    QString movingSequences(quint32 first, int count, Mix mix, bool refuseToo, Reached &reached)
    {
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            const bool zeroStock = refuseToo && i % 2 == 1;
            QList<BStep> steps = boundsSteps(seed, mix);
            QString why = movingFailure(steps, zeroStock, &reached);
            if (why.isEmpty())
                continue;
            test::dropWhileFailing(steps, why, [&](const QList<BStep> &fewer) { return movingFailure(fewer, zeroStock, nullptr); });
            return QStringLiteral("seed %1%2: %3 after %4")
                .arg(seed)
                .arg(zeroStock ? QStringLiteral(", negative stock refused") : QString())
                .arg(why, test::stepsText(steps));
        }
        return {};
    }

private slots:
    // Generated goods that came on no stock and went partly for good and
    // partly on (twinSteps), under both methods: every sequence against
    // the rule row by row (brokenMovingRules, brokenMonthlyRules, which
    // state the twin's shares apart in twinShareOf) and the full
    // recompute; a failure prints its seed and fewest documents.
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences.
    void generatedTwinsWhereGoodsWent()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 8;
        // KELVO_BOUNDS_FIRST sets the first seed (to run one seed again).
        const quint32 first = qEnvironmentVariableIsSet("KELVO_BOUNDS_FIRST") ? quint32(qEnvironmentVariableIntValue("KELVO_BOUNDS_FIRST"))
                                                                              : 16001u;
        m_twinsShared = 0;
        for (const int costType : {1, 2}) {
            const auto failure = [&](const QList<BStep> &steps) {
                return costType == 1 ? movingFailure(steps, false, nullptr) : monthlyFailure(steps, false, nullptr, nullptr);
            };
            for (int i = 0; i < count; ++i) {
                const quint32 seed = first + quint32(i);
                QList<BStep> steps = twinSteps(seed);
                QString why = failure(steps);
                if (why.isEmpty())
                    continue;
                test::dropWhileFailing(steps, why, failure);
                QFAIL(qPrintable(QStringLiteral("seed %1, %2 average: %3 after %4")
                                     .arg(seed)
                                     .arg(costType == 1 ? "moving" : "monthly")
                                     .arg(why, test::stepsText(steps))));
            }
        }
        qInfo() << count << "sequences under each method," << m_twinsShared << "shared a twin's value";
        QVERIFY2(m_twinsShared >= count / 2, qPrintable(QStringLiteral("%1 of %2 shared a twin's value").arg(m_twinsShared).arg(2 * count)));
    }

    // Seeded sequences under the moving average, negative stock allowed
    // and (every other sequence) refused: a document that would leave a
    // stock below 0 is refused as a clerk sees it, and back-dated issues
    // still run the ledger below 0 in the past.
    void generatedMovingSequences()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 24;
        Reached reached;
        const QString failed = movingSequences(4001u, count, Mix::Adjustments, true, reached);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo() << count << "sequences," << reached.writtenOff << "booked a value left on no stock," << reached.costRefused
                << "postings refused for their cost";
        // The sequences reach the cases: values left on no stock booked.
        QVERIFY2(reached.writtenOff >= count / 4,
                 qPrintable(QStringLiteral("%1 of %2 sequences booked a value left on no stock, %3 postings refused for their cost")
                                .arg(reached.writtenOff)
                                .arg(count)
                                .arg(reached.costRefused)));
    }

    // Seeded sequences that run one warehouse's stock below zero by
    // deliveries and by goods sent back to the supplier at unit costs of
    // their own, with sales returns among them, before goods arrive: each
    // adjustment stands against the document whose pieces it covers and is
    // what covered them less what those pieces went at (the rule's
    // statement in brokenMovingRules), the ledger equals the full
    // recompute. Goods sent back that would leave stock on hand worth less
    // than zero are refused, nothing stored. KELVO_BOUNDS_SEQUENCES sets
    // the number.
    void generatedOwingSequences()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 16;
        Reached reached;
        const QString failed = movingSequences(9001u, count, Mix::Owing, false, reached);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo() << count << "sequences," << reached.costRefused << "postings refused for their cost";
    }

    // Each row that owes carries what its own pieces went at, under both
    // methods. W1 (2 A in at 10 and out in February) delivers 3 beyond its
    // stock in March at the last unit cost 10 (30.00) and sends 2 back to
    // the supplier in April at 15 (30.00). In May 5 at 12 cover both: the
    // delivery takes 3 × 12 - 30 = +6.00, the goods sent back 2 × 12 - 30
    // = -6.00 (pooled they would cancel out to nothing). Or May's 4 at 12
    // cover the delivery (+6.00) and 1 of the goods sent back (12 - 15 =
    // -3.00), and June's 3 at 11 the last (11 - 15 = -4.00).
    void eachOwingRowItsOwnValue_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<OwedReceipts>("receipts");
        QTest::addColumn<QStringList>("adjustments");
        QTest::addColumn<QString>("end");
        const QStringList all{"CR2-CT1|-6.00|欠库出库【CT1】第1项的成本调整", "CR2-XC2|6.00|欠库出库【XC2】第1项的成本调整"};
        const QStringList partly{"CR2-CT1|-3.00|欠库出库【CT1】第1项的成本调整", "CR2-XC2|6.00|欠库出库【XC2】第1项的成本调整",
                                 "CR3-CT1|-4.00|欠库出库【CT1】第1项的成本调整"};
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, one receipt covers all", method) << costType << OwedReceipts{{5, 60}} << all << "0|0.00";
            QTest::addRow("%s, the second receipt partly", method)
                << costType << OwedReceipts{{4, 48}, {3, 33}} << partly << "2|22.00";
        }
    }
    void eachOwingRowItsOwnValue()
    {
        QFETCH(int, costType);
        QFETCH(OwedReceipts, receipts);
        QFETCH(QStringList, adjustments);
        QFETCH(QString, end);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::of(20))});
        postCostDocument(db, costType, "XC1", "2026-02-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        postCostDocument(db, costType, "XC2", "2026-03-03", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        postCostDocument(db, costType, "CT1", "2026-04-04", 4, {costLine(MoveKind::PurchaseReturn, "W1", "A", 2, Money::of(30))});
        for (int i = 0; i < receipts.size(); ++i)
            postCostDocument(db, costType, QStringLiteral("CR%1").arg(i + 2), QStringLiteral("2026-%1-05").arg(5 + i, 2, 10, QLatin1Char('0')),
                             5 + i, {costLine(MoveKind::PurchaseReceipt, "W1", "A", receipts[i].first, Money::of(receipts[i].second))});
        QCOMPARE(costOf(db, "XC2", "W1", "出库"), QStringLiteral("30.00"));
        QCOMPARE(endOf(db, "W1", "A"), end);
        QCOMPARE(adjustmentsOf(db, "W1", "A"), adjustments);
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The same where the goods sent back and a later delivery stand in
    // one month that no goods come into (under the monthly average priced
    // apart, at the last known unit cost 10): W1 delivers 3 in March
    // (30.00), sends 2 back at 15 (30.00) and delivers 1 more (10.00);
    // April's 6 at 12 cover all: +6.00, -6.00 and +2.00.
    void owingRowsOfAMonthPricedApart_data() { test::costMethodRows(); }
    void owingRowsOfAMonthPricedApart()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::of(20))});
        postCostDocument(db, costType, "XC1", "2026-02-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        postCostDocument(db, costType, "XC2", "2026-03-03", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        postCostDocument(db, costType, "CT1", "2026-03-04", 4, {costLine(MoveKind::PurchaseReturn, "W1", "A", 2, Money::of(30))});
        postCostDocument(db, costType, "XC3", "2026-03-20", 5, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        postCostDocument(db, costType, "CR2", "2026-04-05", 6, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 6, Money::of(72))});
        QCOMPARE(costOf(db, "XC3", "W1", "出库"), QStringLiteral("10.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 (QStringList{"CR2-CT1|-6.00|欠库出库【CT1】第1项的成本调整", "CR2-XC2|6.00|欠库出库【XC2】第1项的成本调整",
                              "CR2-XC3|2.00|欠库出库【XC3】第1项的成本调整"}));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Seeded sequences under the monthly average (the same documents:
    // returns to suppliers at refunds other than the cost, cost
    // adjustments of both signs on stock, on none and below zero,
    // transfers and parts out of empty warehouses, back-dated), negative
    // stock allowed: every month of every pair against brokenMonthlyRules
    // and the ledger against a full recompute. A posting may be refused
    // only where a return or an adjustment would leave goods on hand
    // worth less than zero, with nothing stored.
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences.
    void generatedMonthlySequences()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 24;
        // KELVO_BOUNDS_FIRST sets the first seed (to run one seed again);
        // KELVO_BOUNDS_KEEP_GOING=1: every failing seed is listed, cut down.
        const quint32 first = qEnvironmentVariableIsSet("KELVO_BOUNDS_FIRST") ? quint32(qEnvironmentVariableIntValue("KELVO_BOUNDS_FIRST"))
                                                                              : 5001u;
        const bool keepGoing = qEnvironmentVariableIntValue("KELVO_BOUNDS_KEEP_GOING") != 0;
        QStringList failures;
        int writtenOff = 0, costRefused = 0;
        const auto failure = [&](const QList<BStep> &steps) { return monthlyFailure(steps, false, &writtenOff, &costRefused); };
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            QList<BStep> steps = boundsSteps(seed);
            QString why = failure(steps);
            if (why.isEmpty())
                continue;
            test::dropWhileFailing(steps, why, failure);
            const QString f = QStringLiteral("seed %1: %2 after %3").arg(seed).arg(why, test::stepsText(steps));
            if (!keepGoing)
                QFAIL(qPrintable(f));
            qInfo().noquote() << f;
            failures << f;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 sequences failed").arg(failures.size())));
        qInfo() << count << "sequences," << writtenOff << "booked a value left on no stock," << costRefused
                << "postings refused for their cost";
        QVERIFY2(writtenOff >= count / 8, qPrintable(QStringLiteral("%1 of %2 sequences booked a value left on no stock, "
                                                                    "%3 postings refused for their cost")
                                                          .arg(writtenOff).arg(count).arg(costRefused)));
    }

    // A cover's difference that goes round a ring of warehouses back to the
    // stock of the cover's own side is a term of that side's average in
    // every solve of the month, whatever an earlier solve left of the rows
    // it went round by (seed 6016). April: W1 receives 2 for 55.68, sends
    // W2 4 (W1 at -2), W2 sends W3 8 (W2 at -4, owing G0004's 4), W3
    // sends W1 8 (W3 at 0, W1 at 6): one system, a1 x 10 = 55.68 + 8 a3,
    // a2 = a1, a3 = a2, all 27.84; W1 ends 6 worth 167.04, W2 owes 4 at
    // 111.36. May: W1 sends W2 7 (W1 at -1); they cover W2's 4 at
    // 4 a2 - 111.36, whose twin goes to W3 (nothing on hand: on by G0001),
    // to W1 (owing: on by G0002) and back onto W2's 3: a term,
    // 7 a2 = 7 x 27.84 + 4 a2 - 111.36, so a2 = 27.84 and the cover is
    // 0.00. The back-dated W1->W2 of the last posting came after a ring
    // worth 129.92; where the twin back at W2 was read at what the solve
    // before stored (t), a2 = 27.84 + t / 7 and the cover 4t / 7: each
    // pass round the ring kept 4/7 of it, rounded, down to 0.0010 (a
    // recompute 0.0001, 4/7 of which rounds to 0.0001 again), and W2 ended
    // 0.0010 off what its rows add up to. Both methods: the rules and the
    // full recompute; the monthly average's figures.
    void ringBackToItsOwnCover_data() { test::costMethodRows(); }
    void ringBackToItsOwnCover()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const proc::ConservationChecked checked;
        int serial = 0;
        for (const char *text : {"d49 W3->W1 A 8", "d73 W1->W2 A 7", "d42 W1 A +2 for 55.68", "d48 W2->W3 A 8", "d47 W1->W2 A 4"})
            postStep(db, costType, stepOf(QString::fromLatin1(text)), ++serial, false);
        QCOMPARE(brokenRules(db, costType), QStringList());
        QCOMPARE(differsFromFullRecompute(db, costType), QStringList());
        QVERIFY(proc::itemValueBalance(db, "A", "2026-03-01", costType).holds());
        if (costType != 2)
            return;
        QCOMPARE(costOf(db, "G0002", "W1", "出库"), QString("194.88"));
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"G0002-G0004|0.00|欠库出库【G0004】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList());
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList());
        // To the last place: nothing of the ring is left anywhere.
        QSqlQuery q = db.exec("SELECT WarehouseNo || '/' || RelationNo, ItemMoveInPrice FROM ItemMoveTable WHERE MoveType = "
                              "'入库' AND MoveCase = '成本调整' ORDER BY RelationNo");
        QStringList twins;
        while (q.next())
            twins << q.value(0).toString() + "|" + Money::of(q.value(1).toDouble()).toString(4);
        q.finish();
        QCOMPARE(twins, QStringList{"W3/G0002-G0004|0.0000"});
        QCOMPARE(endOf(db, "W2", "A"), QString("3|83.52"));
        QCOMPARE(endOf(db, "W1", "A"), QString("-1|-27.84"));
        QCOMPARE(endOf(db, "W3", "A"), QString("0|0.00"));
    }

    // Quantities of up to ten decimals down to the smallest (tinySteps),
    // at ten places and at the shipped two: stocks that end at a few of the
    // smallest quantities or below zero by them, receipts, returns and
    // issues of them. A quantity is nothing only at nothing to its last
    // decimal: the smallest is goods everywhere. Under the moving average
    // (negative stock allowed and, every other sequence, refused) and the
    // monthly average, each sequence against the rule row by row
    // (brokenMovingRules, brokenMonthlyRules), the full recompute and the
    // cost rows; at two places the monthly average against the independent
    // recompute too (it reads quantities in hundredths).
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences.
    void generatedTinyQuantities_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("ten places") << 10;
        QTest::newRow("two places, as shipped") << 2;
    }
    void generatedTinyQuantities()
    {
        QFETCH(int, places);
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 12;
        // KELVO_BOUNDS_FIRST sets the first seed (to run one seed again).
        const quint32 first = qEnvironmentVariableIsSet("KELVO_BOUNDS_FIRST") ? quint32(qEnvironmentVariableIntValue("KELVO_BOUNDS_FIRST"))
                              : places == 10                                  ? 12001u
                                                                              : 14001u;
        Reached reached;
        // KELVO_BOUNDS_KEEP_GOING=1: every failing seed is listed, cut down.
        const bool keepGoing = qEnvironmentVariableIntValue("KELVO_BOUNDS_KEEP_GOING") != 0;
        QStringList failures;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            const bool zeroStock = i % 2 == 1;
            for (const int costType : {1, 2}) {
                const auto failure = [&](const QList<BStep> &steps) {
                    return costType == 1 ? movingFailure(steps, zeroStock, nullptr)
                                         : monthlyFailure(steps, places == 2, nullptr, nullptr);
                };
                QList<BStep> steps = tinySteps(seed, places);
                QString why = costType == 1 ? movingFailure(steps, zeroStock, &reached) : failure(steps);
                if (why.isEmpty())
                    continue;
                test::dropWhileFailing(steps, why, failure);
                const QString f = QStringLiteral("seed %1, %2%3: %4 after %5")
                                     .arg(seed)
                                     .arg(costType == 1 ? "moving average" : "monthly average")
                                     .arg(costType == 1 && zeroStock ? ", negative stock refused" : "")
                                     .arg(why, test::stepsText(steps));
                if (!keepGoing)
                    QFAIL(qPrintable(f));
                qInfo().noquote() << f;
                failures << f;
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 sequences failed").arg(failures.size())));
        qInfo() << count << "sequences," << reached.smallestHeld << "held a few of the smallest quantities (at ten places),"
                << reached.writtenOff << "booked a value left on no stock";
        if (places == 10)
            QVERIFY2(reached.smallestHeld >= count / 3, qPrintable(QStringLiteral("%1 of %2 sequences held a few of the smallest quantities")
                                                                       .arg(reached.smallestHeld).arg(count)));
    }

    // Sequences the generators found, as they printed them, each under
    // the method and with the checks of its generator (the monthly
    // average's at two places against the independent recompute too).
    void knownTinySequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("reference");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("ten places, monthly: the smallest transfer into a warehouse that issued beyond its stock (seed 12054)")
            << 2 << false
            << QStringList{"d32 W3 A -3", "d36 W2->W3 A 1e-10", "d38 W2 A +4 for 932.00"};
        QTest::newRow("ten places, monthly: the smallest pieces bought dear, a transfer of fewer of them (seed 12133)")
            << 2 << false
            << QStringList{"d2 W1 A +3e-10 for 0.02", "d7 W2 A -3", "d7 W1->W2 A 2e-10"};
        QTest::newRow("ten places, monthly: the smallest transfer, its pieces covered by the sender months later (seed 12626)")
            << 2 << false
            << QStringList{"d82 W1 A +5.0000000003 for 850.00", "d84 W2 A -3", "d6 W1->W2 A 2e-10"};
        QTest::newRow("ten places, monthly: the smallest transfer into a warehouse priced apart (seed 12652)")
            << 2 << false
            << QStringList{"d2 W2->W3 A 5", "d7 W1 A +4.0000000003 for 212.00", "d7 W2 A sent back -2e-10 for 0.02", "d26 W1->W2 A 1e-10"};
        QTest::newRow("ten places, monthly: the smallest pieces come back before anything entered (seed 12401)")
            << 2 << false
            << QStringList{"d8 W1 A returned +3e-10", "d25 W1 A -5.0000000003", "d33 W1 A +2 for 340.00"};
        QTest::newRow("ten places, monthly: the smallest pieces left after goods sent back (seed 12430)")
            << 2 << false
            << QStringList{"d3 W1 A +4.0000000002 for 1152.00", "d5 W1 A sent back -4 for 616.00", "d12 W1 A x2 into P"};
        QTest::newRow("ten places, moving: a cover leaves the smallest quantity on hand (seed 12219)")
            << 1 << false
            << QStringList{"d8 W1 A x3.0000000001 into P", "d14 W1 A +2.0000000002 for 462.00", "d17 W1 A +1 for 209.00", "d23 W1 A -2.0000000002"};
        QTest::newRow("ten places, moving: a cover by the smallest transfer leaves the smallest quantity (seed 12207)")
            << 1 << false
            << QStringList{"d9 W1 A +3e-10 for 0.01", "d23 W3 A -5.0000000002", "d13 W3 A -2e-10", "d5 W2->W3 A 1e-10", "d20 W1->W3 A 2e-10"};
        QTest::newRow("ten places, moving: the smallest pieces left after goods sent back (seed 13165)")
            << 1 << false
            << QStringList{"d4 W1 A +2.0000000002 for 252.00", "d5 W1 A -2.0000000004", "d6 W1 A returned +3", "d9 W1 A sent back -2.9999999997 for 249.00", "d11 W1 A -3.0000000003"};
        // Sales come back before anything entered and the firm sets what
        // they are worth before the first goods: they stay at 0, also
        // where the goods are posted first and the adjustment back-dated.
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s: a cost adjustment before the first goods after a return (seed 12642)", method)
                << costType << false << QStringList{"d3 W1 A returned +4", "d6 W1 A adjusted by 23.02", "d7 W1 A +1 for 233.00"};
            QTest::addRow("%s: the same, the adjustment back-dated", method)
                << costType << false << QStringList{"d3 W1 A returned +4", "d7 W1 A +1 for 233.00", "d6 W1 A adjusted by 23.02"};
        }
        // A negative adjustment dated between them: the goods are worth 0
        // and it is refused.
        QTest::newRow("moving: a negative cost adjustment back-dated before the first goods after a return (seed 12094)")
            << 1 << false << QStringList{"d67 W1 A +2e-10 for 0.01", "d31 W1 A returned +4.0000000003", "d63 W1 A adjusted by -17.71"};
        QTest::newRow("monthly: the same in the month of the return")
            << 2 << false << QStringList{"d67 W1 A +4.0000000001 for 1220.00", "d9 W1 A returned +2", "d17 W1 A adjusted by -16.47"};
        QTest::newRow("monthly: the same after a transfer beyond the stock (seed 13088)")
            << 2 << false << QStringList{"d67 W1 A +4.0000000001 for 1220.00", "d4 W1->W2 A 1.0000000001", "d9 W1 A returned +2", "d17 W1 A adjusted by -16.47"};
        QTest::newRow("monthly: the same a month after the return")
            << 2 << false << QStringList{"d67 W1 A +4.0000000001 for 1220.00", "d9 W1 A returned +2", "d40 W1 A adjusted by -16.47"};
        // A month priced apart (goods sent back beyond what came in) keeps
        // what goods sent back to the supplier brought in their balance:
        // the transfer owes its pieces at what it went at, so April's cover
        // books 273 - 24 against it and its goods' twin is +249.00.
        QTest::newRow("ten places, monthly: goods sent back below zero in a month priced apart, a transfer's pieces covered later (seed 12235)")
            << 2 << false
            << QStringList{"d9 W1->W2 A 4", "d11 W1 A sent back -4 for 1588.00", "d22 W2->W1 A 2e-10", "d23 W1 A +2 for 48.00",
                           "d48 W1 A +1 for 273.00"};
        // Sent back in a month it turns priced apart: the goods that came
        // back while nothing was known go at 0, the adjustment set them
        // worth 8.92, and 2e-10 left worth -9.08 is refused.
        QTest::newRow("ten places, monthly: goods sent back turn the month priced apart after goods came back (seed 12479)")
            << 2 << false
            << QStringList{"d6 W1 A returned +2", "d11 W1 A adjusted by 8.92", "d13 W1 A +1e-10 for 0.00",
                           "d18 W1 A sent back -1.9999999999 for 18.00"};
        QTest::newRow("two places: a hundredth of a piece sent on from a warehouse that sent goods back (seed 14072)")
            << 2 << true
            << QStringList{"d4 W1 A sent back -1 for 163.00", "d16 W1->W2 A 0.01", "d19 W2 A -3.01", "d31 W1 A +5.02 for 1219.86"};
        QTest::newRow("two places: a hundredth of a piece sent on, the receiver issued beyond its stock (seed 14120)")
            << 2 << true
            << QStringList{"d2 W1->W3 A 0.01", "d9 W3 A -2", "d24 W1 A +0.01 for 3.21", "d30 W1 A +4 for 140.00"};
        QTest::newRow("two places: goods sent on and back to the supplier, the receiver knows no cost of its own (seed 14386)")
            << 2 << true
            << QStringList{"d6 W1->W3 A 1.02", "d9 W3 A sent back -1.02 for 28.56", "d28 W3 A -0.02", "d16 W1 A +2.02 for 614.08"};
        // A warehouse priced apart that knows no cost of its own takes the
        // cost of the goods it receives from the system, also where it
        // sends goods on: what it sends enters its receiver's average.
        QTest::newRow("ten places, monthly: goods back, sent on, then goods from the system (seed 13447)")
            << 2 << false
            << QStringList{"d31 W1 A +1 for 388.00", "d5 W2 A sent back -5 for 1995.00", "d10 W2->W3 A 3", "d21 W1->W2 A 3.0000000003"};
        QTest::newRow("two places: goods back, a hundredth sent on, then goods from the system (seed 15455)")
            << 2 << true
            << QStringList{"d6 W1 A +3 for 918.00", "d9 W2->W3 A 0.01", "d14 W2 A sent back -5.02 for 386.54", "d26 W1->W2 A 1.01"};
        QTest::newRow("two places: goods back, goods from the system sent back to it (seed 15826)")
            << 2 << true
            << QStringList{"d1 W1 A +4 for 236.00", "d3 W3 A sent back -1 for 384.00", "d15 W1->W3 A 1", "d18 W3->W1 A 1"};
        QTest::newRow("two places: the goods go round, the sender's average taken in the same solve (seed 14631)")
            << 2 << true
            << QStringList{"d4 W2->W1 A 2", "d21 W2 A +3.02 for 468.10", "d23 W1->W2 A 5", "d26 W1 A sent back -2.03 for 558.25"};
        // Goods go round W3 -> W1 -> W3: with the goods sent back in place
        // A hundredth left on hand after goods sent back, its value from a
        // transfer rounded. March: W2 sends W3 0.01 it does not hold (at
        // 0). April: W3 sends W1 0.03, W1 sends W3 5.03, W1 sends 0.01
        // back for 1.44. W3: 5.04 a3 = 5.03 a1; W1: 0.02 a1 = 0.03 a3 -
        // 1.44, so a1 = 144.8622754 and a3 = 144.5748503. The 0.03 bring
        // 4.337246, stored 4.3372; W1's 5.03 go at 728.6572, 144.8623 a
        // piece, what the hundredth left holds after the return counted
        // with the transfer as solved ((4.337246 - 1.44) / 0.02), where
        // counted with its stored 4.3372 it holds 144.86: the line,
        // 0.0114 above that, was refused (seed 12197).
        QTest::newRow("two places: a hundredth left after goods sent back, its transfer in as solved (seed 12197)")
            << 2 << true
            << QStringList{"d13 W2->W3 A 0.01", "d38 W3->W1 A 0.03", "d38 W1->W3 A 5.03", "d44 W1 A sent back -0.01 for 1.44"};
        // W1's average is W3's, 5.02 a = 5 a + 711.54 - 1168.00, and the
        // 5 pieces W3 sent come back in at that (a = -22,823.00): the
        // return is refused, judged with what the transfer brings once it
        // stands (before it, 5 at 177.00).
        QTest::newRow("two places: goods sent back from a warehouse whose goods went round (seed 14829)")
            << 2 << true
            << QStringList{"d1 W3->W1 A 5", "d16 W1 A +4.02 for 711.54", "d18 W1->W3 A 3", "d21 W1 A sent back -4 for 1168.00"};
        // The same round with no goods of their own (W1's only goods from
        // outside go back): both keep their last known unit cost, 0, and
        // the goods sent back at 1,548.00 leave 0.03 on hand worth less
        // than zero: refused (solved, both would go at 387.00).
        QTest::newRow("two places: goods sent back from a round with no goods of its own (seed 14488)")
            << 2 << true << QStringList{"d1 W3->W1 A 4.03", "d27 W1->W3 A 0.03", "d6 W1 A sent back -4 for 1548.00"};
        // Values beyond what the database keeps exactly at four places (a
        // few of the smallest pieces left after goods sent back hold what
        // whole pieces were worth): refused, nothing stored, where the rule
        // reaches beyond the range of a stock amount; else stored exactly.
        QTest::newRow("ten places, monthly: a month beyond the range of a stock amount after goods sent back (seed 12430)")
            << 2 << false
            << QStringList{"d3 W1 A +4.0000000002 for 1152.00", "d5 W1 A sent back -4 for 616.00", "d6 W1->W2 A 3e-10",
                           "d12 W1 A x2 into P", "d17 W1 A -3", "d21 W1 A adjusted by -2.15"};
        QTest::newRow("ten places, monthly: goods sent back above their worth empty the stock, a transfer goes below zero after (seed 12005)")
            << 2 << false
            << QStringList{"d5 W1 A +3 for 90.00", "d11 W1 A +1e-10 for 0.01", "d11 W1 A sent back -3.0000000001 for 432.00",
                           "d80 W1 A +5 for 1310.00", "d15 W1->W3 A 1.0000000001"};
        QTest::newRow("ten places, monthly: issues and goods sent back beyond the stock, then goods that cover most of them (seed 12963)")
            << 2 << false
            << QStringList{"d3 W1 A -3.0000000001", "d23 W1 A sent back -4 for 200.00", "d81 W1 A +2 for 400.00",
                           "d28 W1 A +4.0000000003 for 1572.00"};
        QTest::newRow("ten places, monthly: the smallest pieces back and bought after goods sent back (seed 12967)")
            << 2 << false
            << QStringList{"d58 W1->W2 A 5", "d11 W1 A -5", "d18 W1 A returned +3", "d22 W1 A -4", "d84 W1 A +2 for 280.00",
                           "d32 W1 A sent back -3 for 555.00", "d37 W1 A +3 for 840.00", "d50 W1 A returned +1e-10",
                           "d53 W1 A +1e-10 for 0.01"};
        QTest::newRow("ten places, monthly: the smallest pieces bought after a transfer and goods sent back (seed 13594)")
            << 2 << false
            << QStringList{"d41 W1 A -1e-10", "d6 W1->W2 A 3.0000000002", "d12 W1 A sent back -2 for 352.00",
                           "d15 W1 A +3e-10 for 0.03", "d17 W1 A +2.0000000001 for 584.00"};
        QTest::newRow("ten places, moving: a sale back after goods sent back and an adjustment (seed 13545)")
            << 1 << false
            << QStringList{"d5 W1 A +5 for 1695.00", "d4 W1 A +1.0000000002 for 177.00", "d8 W1 A returned +2",
                           "d14 W1 A sent back -8.0000000001 for 80.00", "d26 W1 A adjusted by 23.81", "d35 W1 A -2.0000000003",
                           "d39 W1 A returned +1"};
        QTest::newRow("ten places, monthly: goods sent back out of the smallest pieces' worth (seed 12691)")
            << 2 << false << QStringList{"d7 W1->W2 A 2.0000000003", "d25 W1 A +2e-10 for 0.03", "d27 W2 A sent back -2 for 202.00"};
        QTest::newRow("ten places, monthly: goods sent back after goods went round (seed 12903)")
            << 2 << false
            << QStringList{"d2 W1 A returned +2", "d34 W1->W3 A 2", "d9 W3->W1 A 2.0000000002", "d15 W1 A +2.0000000003 for 338.00",
                           "d18 W1 A +2.0000000002 for 570.00", "d21 W1 A sent back -6.0000000005 for 204.00"};
        QTest::newRow("ten places, monthly: goods sent back after the smallest pieces' worth went on (seed 13747)")
            << 2 << false
            << QStringList{"d8 W1 A +2e-10 for 0.01", "d13 W1->W2 A 4", "d23 W2 A +4.0000000001 for 1176.00", "d27 W1->W2 A 5",
                           "d28 W2 A sent back -12.9999999999 for 3757.00"};
        QTest::newRow("two places: the goods go round, nearly all of them back to their sender (seed 14714)")
            << 2 << true
            << QStringList{"d5 W1->W3 A 4", "d8 W3->W1 A 2.02", "d14 W3 A +0.02 for 6.78", "d16 W1 A sent back -4 for 1584.00"};
        // A warehouse priced apart that comes to know its cost by goods
        // that came back: the one it sent goods to takes that cost.
        QTest::newRow("two places: goods sent on by a warehouse whose cost comes from goods that came back (seed 15503)")
            << 2 << true
            << QStringList{"d20 W2 A -1", "d21 W1->W2 A 5.01", "d27 W2 A sent back -5.01 for 1097.19", "d17 W1 A sent back -3.02 for 501.32",
                           "d28 W1 A returned +2", "d67 W1 A +1.02 for 377.40"};
        // The receipt's two lines (1 at 38.4071, 6 for 230.4429) cover the
        // issue's 2 pieces owed at 76.8142: the second covers the last
        // piece owed (38.4071) with its sixth, 38.40715, rounded half away
        // from zero to 38.4072: an adjustment of +0.0001 against the issue.
        QTest::newRow("moving: a cover's share at half a ten-thousandth above what its piece went at (owing seed 9532)")
            << 1 << false << QStringList{"d15 W1 A -5", "d7 W1 A returned +3", "d22 W1 A +7 for 268.85"};
        // A twin whose goods went on only back to the pair its value came
        // from, where they covered what that pair owed, goes back with
        // them as a term of its balance below zero. W1 receives 4 for
        // 1384.00 (346 a piece), its unpriced assembly takes
        // 4.0000000001, it sends 2 to W3 at 346 (692.00) and goes to
        // -2.0000000001; its receipt of 1 for 361.00 covers the
        // assembly's 0.0000000001 and 0.9999999999 of the transfer's
        // pieces: 15.00 against the transfer, a twin of 15.00 at W3 (2
        // worth 707.00); a line of 0.0000000002 at 0 leaves
        // W1's unit cost 0, so its delivery of 3.0000000003 goes at 0 (W1
        // -4.0000000002 worth -346.00). W3 sends its 2 back for 707.00,
        // 353.50 a piece: they cover the transfer's last piece (346): 7.50
        // against it, whose twin comes to W3, which holds nothing; and
        // 1.0000000001 of the delivery's (0): 353.50 against the delivery.
        // The twin's goods went back to W1 and covered what W1 owed: the
        // 7.50 follows them into W1's balance, which ends at
        // -2.0000000001 worth 7.50 (the delivery's pieces still owed at
        // -7.50, which a cover books against the delivery):
        // 1384.00 + 361.00 = 1384.00 (the parts) + 353.50 (the delivery)
        // + 7.50. It had been booked at once against the twin itself at
        // W3 (W1 worth 0.00 at the end): 7.50 that left the stock for no
        // goods.
        QTest::newRow("ten places, moving: a twin whose goods went back to where its value came from (seed 12655)")
            << 1 << false
            << QStringList{"d7 W1 A +4 for 1384.00", "d12 W1 A x4.0000000001 into P", "d18 W1->W3 A 2",
                           "d24 W1 A +1.0000000002 for 361.00", "d31 W1 A -3.0000000003", "d34 W3->W1 A 2"};
        // A twin that comes where its goods no longer are is booked at
        // once against the rows that took them and enters nothing: W1's
        // April holds nothing, so its issue beyond the stock goes at its
        // last known unit cost, 0 (the goods it had came from an empty W3),
        // not at the 23.61 that covered W3's pieces. Both methods.
        for (const int costType : {1, 2})
            QTest::addRow("%s: an issue beyond the stock after a twin on no stock", costType == 1 ? "moving" : "monthly")
                << costType << false
                << QStringList{"d12 W3->W1 A 7", "d15 W1->W2 A 5", "d19 W1 A -2", "d35 W3 A +8 for 188.88", "d59 W1 A -3"};
        // The same with the twin coming below zero: W1 issues 6 it does
        // not hold and 3 more in April, before W3's cover of the 2 it sent
        // comes; they go at 0 (generated monthly sequence, seed 5821).
        QTest::newRow("monthly: an issue beyond the stock before a twin that comes below zero (seed 5821)")
            << 2 << false << QStringList{"d7 W1 A -6", "d18 W3->W1 A 2", "d45 W1 A -3", "d56 W3 A +3 for 78.62"};
        // W1 (empty) sends 2 A to W2 in March, W2 sends 7 back in April
        // (beyond its 2), which cover W1's 2: the cover's twin at W2, below
        // zero, follows its goods, which went back to W1, where its value
        // came from. Under the moving average it is booked against the
        // twin itself; under the monthly average it goes back with them, a
        // term of W1's own average (twinBackToItsOwnCover works it).
        for (const int costType : {1, 2})
            QTest::addRow("%s: a twin whose goods went back to where its value came from (solve seed 11142)",
                          costType == 1 ? "moving" : "monthly")
                << costType << false
                << QStringList{"d29 W1->W2 A 2", "d33 W2->W1 A 7", "d37 W1->W2 A 8", "d42 W2 A +3 for 81.88", "d48 W1->W2 A 1"};
        // The firm sets a value where the stock is below zero: it goes to
        // the pieces owed and, when they are covered, against the row that
        // owed them. An assembly part took them for good: the product,
        // worth 0, holds nothing below zero, so the part keeps the -14.43
        // (not a twin of -14.43 at P booked against itself). A transfer
        // sent them on: W3's 9 pieces, worth 0, take nothing of the 6
        // pieces' share (-132.2667) and no row took them for good: it goes
        // back to the firm's adjustment, which found no goods of W2's own
        // (W2 ends at -3 worth -66.1333).
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s: the firm's adjustment below zero, the pieces owed by an assembly part (seed 12038)", method)
                << costType << false << QStringList{"d2 W1 A x3e-10 into P", "d7 W1 A adjusted by -14.43", "d11 W1 A returned +3.0000000003"};
            QTest::addRow("%s: the same, covered by a receipt (seed 12038)", method)
                << costType << false << QStringList{"d2 W1 A x3e-10 into P", "d7 W1 A adjusted by -14.43", "d52 W1 A +4 for 344.00"};
            QTest::addRow("%s: the firm's adjustment below zero, the smallest pieces owed by a transfer (seed 12172)", method)
                << costType << false << QStringList{"d9 W1->W3 A 1e-10", "d23 W1 A adjusted by -3.43", "d28 W1 A +1 for 295.00"};
            QTest::addRow("%s: the firm's adjustment below zero, the pieces owed by a transfer (monthly seed 5100)", method)
                << costType << false << QStringList{"d2 W2->W3 A 9", "d17 W2 A adjusted by -198.40", "d33 W1->W2 A 6"};
            // W2 sends back 9 B it does not hold for 240.32 (26.7022 a
            // piece owed); in April W3, holding 2 worth 64.66, sends 5 to
            // W2: they cover 5 of W2's 9 at 32.33, +28.1389 against the
            // return, and W3 owes 3 at 32.33. May's 7 for 131.69 cover
            // them at 18.8129: -40.5514 against the transfer, its twin
            // -40.5514 at W2, where the goods went to cover the return:
            // booked against it (its adjustments -12.4125 = 2 x 32.33 + 3
            // x 18.8129 - 5 x 26.7022), not against the twin itself. W3
            // ends with 4 worth 75.2514, W2 at -4 worth -106.8089: 64.66
            // - 240.32 + 131.69 = 75.2514 - 106.8089 - 12.4125.
            QTest::addRow("%s: a twin whose goods covered goods sent back (monthly seed 5239)", method)
                << costType << false
                << QStringList{"d68 W3 B +7 for 131.69", "d24 W3 B +2 for 64.66", "d31 W2 B sent back -9 for 240.32", "d53 W3->W2 B 5"};
            // The firm's +7.99 finds nothing on hand: booked at once
            // against itself, it enters no average (not the month's
            // under the monthly average either). The -5.75 would leave
            // the smallest piece, bought for 0.03, worth -5.72: refused,
            // nothing stored (seed 11926).
            QTest::addRow("%s: the firm's adjustment on no stock enters no average (seed 11926)", method)
                << costType << false
                << QStringList{"d7 W1 A adjusted by 7.99", "d9 W1 A +1e-10 for 0.03", "d15 W1 A adjusted by -5.75"};
            // March: W1 sends back 6 it does not hold for 106.27 (17.7117
            // a piece owed), W3's assembly takes 5 it does not hold into P
            // at 0. April: W3 buys 1 for 11.32, W1 sends W3 4 (W1 -10) and
            // buys 5 for 190.06 (38.012 a piece): they cover 5 of the goods
            // sent back (+101.5017); the transfer goes at 152.048, and with
            // the 11.32 covers the part's 5 pieces (+163.368, on into P).
            // May: W1's 5 for 52.59 (10.518) cover the last piece sent back
            // (10.518 - 17.7117 = -7.1937) and the transfer's 4 (4 x
            // (10.518 - 38.012) = -109.976), whose twin follows its goods to
            // W3, where they covered the part: booked against the part's
            // row, its line 2 (the cover's adjustment there carries its own
            // line 1), not at once against the twin itself, which lost the
            // -109.976 (bound sequence seed 5645).
            QTest::addRow("%s: a twin whose goods covered an assembly part's second line (bound seed 5645)", method)
                << costType << false
                << QStringList{"d44 W3 A +1 for 11.32", "d56 W1 A +5 for 190.06", "d7 W1 A sent back -6 for 106.27",
                               "d25 W3 A x5 into P", "d66 W1 A +5 for 52.59", "d46 W1->W3 A 4"};
            // March: W3 buys 3 for 12.06 (4.02) and sends W1 6 (W3 -3).
            // April: the firm takes W1's 6 down by 23.60 (0.52 left), W1
            // delivers 2. May: W1's assembly takes 2 into P, W1 sends W3 8
            // (6 beyond its stock), which cover W3's 3 owed at 4.02: -11.80
            // against the March transfer, its twin at W1 following the 6:
            // 2 delivered, 2 into P, 2 back to W3, where the value came
            // from. Under the monthly average the 2 back round take no
            // share (they would come round again): -5.90 against the
            // delivery, -5.90 against the part, of which P (worth 0.1734)
            // takes -0.1734 (bound sequence seed 5439).
            QTest::addRow("%s: a twin whose goods went for good, into an assembly and back round (bound seed 5439)", method)
                << costType << false
                << QStringList{"d3 W3 A +3 for 12.06", "d60 W1 A -2", "d59 W1 A adjusted by -23.60", "d66 W1 A x2 into P",
                               "d70 W1->W3 A 8", "d12 W3->W1 A 6"};
        }
    }
    void knownTinySequences()
    {
        QFETCH(int, costType);
        QFETCH(bool, reference);
        QFETCH(QStringList, steps);
        QList<BStep> parsed;
        for (const QString &text : std::as_const(steps))
            parsed << stepOf(text);
        QCOMPARE(test::stepsText(parsed), steps.join(", "));
        QCOMPARE(costType == 1 ? movingFailure(parsed, false, nullptr) : monthlyFailure(parsed, reference, nullptr, nullptr),
                 QString());
    }

    // The monthly case above by hand. March: W1 (empty) sends 2 A to W2
    // at 0. April: W2 sends 7 back (W2 -5, W1 5), W1 sends 8 (W1 -3, W2
    // 3), W2 buys 3 for 81.88, W1 sends 1 more (W1 -4, W2 7). W1's 2
    // owed are covered at its average a1 (+2 a1 against the March
    // transfer); the twin at W2 goes back to W1 with the 7 and enters
    // there: a1 = (7 a2 + 2 a1) / 7, a2 = (9 a1 + 81.88) / 14, so a2 =
    // 58.4857142857, a1 = 81.88: the 7 go at 409.40, the 8 at 655.04, the
    // cover 163.76; W2 ends with 7 worth 409.40, W1 at -4 worth -327.52,
    // together the 81.88 that entered. (Booked against the twin itself,
    // as before, a1 = a2 = 16.376: W2 ended worth 114.632, W1 -65.504,
    // and the 32.752 of the twin were lost.)
    void twinBackToItsOwnCover()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        const proc::ConservationChecked checked;
        int serial = 0;
        for (const char *text : {"d29 W1->W2 A 2", "d33 W2->W1 A 7", "d37 W1->W2 A 8", "d42 W2 A +3 for 81.88", "d48 W1->W2 A 1"})
            postStep(db, 2, stepOf(QString::fromLatin1(text)), ++serial, false);
        QCOMPARE(costOf(db, "G0002", "W2", "出库"), QString("409.40"));
        QCOMPARE(costOf(db, "G0003", "W1", "出库"), QString("655.04"));
        QCOMPARE(costOf(db, "G0005", "W1", "出库"), QString("81.88"));
        const auto held = [&db](const char *wh) {
            return Money::of(db.scalar("SELECT SUM(ItemMoveInPrice) - SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE "
                                       "WarehouseNo = :w AND ItemNo = 'A'",
                                       {{"w", QString::fromLatin1(wh)}})
                                 .toDouble())
                .toString(2);
        };
        QCOMPARE(held("W2"), QString("409.40"));
        QCOMPARE(held("W1"), QString("-327.52"));
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
    }

    // Goods sent back above their worth leave nothing on hand, and a
    // back-dated transfer takes the stock below zero after them in the
    // same month. W1 receives 3 for 90.00 and 1e-10 for 0.01, sends all
    // 3.0000000001 back for 432.00: 90.01 - 432.00 = -341.99 left on no
    // stock, the return's own (its refund's difference from the goods'
    // worth), booked at once against the return itself. The transfer of
    // 1.0000000001 to W3 goes at the last unit cost, 30.00, and owes
    // that. May's 5 for 1310.00 (262 a piece) cover it: 262.00 - 30.00 =
    // +232.00 against the transfer, its twin +232.00 at W3, which holds
    // 1.0000000001 worth 262.00; W1 ends at 3.9999999999 worth 1048.00.
    // 90.01 - 432.00 + 1310.00 (entered) = 1048.00 + 262.00 (on hand) -
    // 341.99 (the return's). Under the monthly average the month was
    // priced as a whole and the -341.99 stayed in what the transfer owed:
    // the cover booked 262.00 - 371.99 = -109.99 against it, W3 held
    // 1.0000000001 worth -79.99, booked at once against the twin itself,
    // and 79.99 appeared that never entered (W3 worth 0.00, both
    // warehouses 1048.00 for the 968.01 that entered). Both methods.
    void goodsSentBackAboveTheirWorthBeforeAShortfall_data() { test::costMethodRows(); }
    void goodsSentBackAboveTheirWorthBeforeAShortfall()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const proc::ConservationChecked checked;
        int serial = 0;
        for (const char *text : {"d5 W1 A +3 for 90.00", "d11 W1 A +1e-10 for 0.01", "d11 W1 A sent back -3.0000000001 for 432.00",
                                 "d80 W1 A +5 for 1310.00", "d15 W1->W3 A 1.0000000001"})
            postStep(db, costType, stepOf(QString::fromLatin1(text)), ++serial, false);
        QCOMPARE(costOf(db, "G0005", "W1", "出库"), QString("30.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 (QStringList{"G0003-G0003|-341.99|单据【G0003】第1项退回后无库存，退款与库存价值之差",
                              "G0004-G0005|232.00|欠库出库【G0005】第1项的成本调整"}));
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList());
        QCOMPARE(twinsOf(db), QStringList{"W3/A|G0004-G0005|232.00"});
        // Quantities shown at six digits: 3.9999999999 and 1.0000000001.
        QCOMPARE(endOf(db, "W1", "A"), QString("4|1048.00"));
        QCOMPARE(endOf(db, "W3", "A"), QString("1|262.00"));
        const proc::ItemValueBalance b = proc::itemValueBalance(db, "A", "2026-03-01", costType);
        QCOMPARE(b.entered.toString(2), QString("968.01"));
        QCOMPARE(b.forGood.toString(2), QString("-341.99"));
        QCOMPARE(b.end.toString(2), QString("1310.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A warehouse priced apart that knows no cost of its own takes the
    // average of the warehouse of the system that sent it goods, and what
    // it sends back round enters that warehouse at the same average: one
    // unknown, solved at once. W1 sends W3 4 A it never had, W3 sends 2.02
    // back and buys 0.02 at 6.78, W1 sends 4 back to its supplier (W1 is
    // priced apart: it takes in less than nothing in March). All W3 holds
    // but the 0.02 came back round, so its average is 6.78 / 0.02 = 339:
    // the 4 go out and come in at 1356.00, the 2.02 at 684.78. Taken pass
    // by pass, the cost came 0.5 % nearer each time and never settled.
    void goodsRoundTheSystemAtItsExactAverage()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QCOMPARE(refusalOf(db, {"d5 W1->W3 A 4", "d8 W3->W1 A 2.02", "d14 W3 A +0.02 for 6.78",
                                "d16 W1 A sent back -4 for 1584.00"}),
                 QString());
        QCOMPARE(costOf(db, "G0001", "W1", "出库"), QString("1356.00"));
        QCOMPARE(costOf(db, "G0001", "W3", "入库"), QString("1356.00"));
        QCOMPARE(costOf(db, "G0002", "W3", "出库"), QString("684.78"));
        QCOMPARE(costOf(db, "G0002", "W1", "入库"), QString("684.78"));
        QCOMPARE(brokenMonthlyRules(db), QStringList());
    }

    // The warehouses priced apart that take a cost from the system or from
    // one that came to know its cost by goods that came back, against the
    // independent recompute in full: the generators leave out of that
    // comparison every sequence that sends goods back to a supplier beyond
    // the stock, as each of these must to price a warehouse apart that
    // receives from the system. The number of warehouses the recompute
    // tied to the system (and of those that sent goods on) shows it reached
    // the rule.
    void takenCostsEqualTheReference_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("tied");
        QTest::addColumn<int>("sending");
        QTest::newRow("goods from the system sent back to it (seed 15826)")
            << QStringList{"d1 W1 A +4 for 236.00", "d3 W3 A sent back -1 for 384.00", "d15 W1->W3 A 1", "d18 W3->W1 A 1"} << 1 << 1;
        QTest::newRow("the goods go round, the sender's goods too (seed 14631)")
            << QStringList{"d4 W2->W1 A 2", "d21 W2 A +3.02 for 468.10", "d23 W1->W2 A 5", "d26 W1 A sent back -2.03 for 558.25"}
            << 1 << 1;
        QTest::newRow("nearly all the goods back to their sender (seed 14714)")
            << QStringList{"d5 W1->W3 A 4", "d8 W3->W1 A 2.02", "d14 W3 A +0.02 for 6.78", "d16 W1 A sent back -4 for 1584.00"}
            << 1 << 1;
        QTest::newRow("goods sent on, the sender's cost from goods that came back (seed 15503)")
            << QStringList{"d20 W2 A -1", "d21 W1->W2 A 5.01", "d27 W2 A sent back -5.01 for 1097.19", "d17 W1 A sent back -3.02 for 501.32",
                           "d28 W1 A returned +2", "d67 W1 A +1.02 for 377.40"}
            << 0 << 0;
    }
    void takenCostsEqualTheReference()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, tied);
        QFETCH(int, sending);
        const CostCase setup;
        db::Database &db = setup.db;
        QCOMPARE(refusalOf(db, steps), QString());
        const test::monthref::Settings settings;
        test::monthref::Result reference;
        QCOMPARE(test::monthref::check(db, settings, &reference), QStringList());
        QCOMPARE(reference.tied, tied);
        QCOMPARE(reference.tiedSending, sending);
    }

    // The document an adjustment corrects, read from its number alike by
    // the program and by the statements, on both engines: the part after
    // the '-' that ends the covering document's number.
    void correctedNumber_data()
    {
        QTest::addColumn<QString>("relationNo");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("numbered per month") << "CR2604000002-XC2603000001" << "XC2603000001";
        QTest::newRow("numbered per day") << "CR260415001-XC260316001" << "XC260316001";
        QTest::newRow("short numbers") << "CR2-XC1" << "XC1";
        QTest::newRow("lower case") << "cr2-xc1" << "xc1";
        QTest::newRow("a document's own number") << "XC2603000001" << "";
        QTest::newRow("an opening balance") << "0000000001" << "";
        QTest::newRow("no covering number") << "-XC1" << "";
        QTest::newRow("nothing corrected") << "CR2-" << "";
        QTest::newRow("not a number before the '-'") << "CR 2-XC1" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("after a twin") << "CR2-DB1-XC1" << "XC1";
        QTest::newRow("after a twin, numbered per month") << "CR2604000002-DB2603000001-XC2603000003" << "XC2603000003";
        QTest::newRow("a twin against itself") << "CR2-DB1-CR2-DB1" << "CR2-DB1";
        QTest::newRow("a twin, nothing after") << "CR2-DB1-" << "DB1-";
    }
    void correctedNumber()
    {
        QFETCH(QString, relationNo);
        QFETCH(QString, corrected);
        QCOMPARE(proc::shortfallCorrectedNumber(relationNo), corrected);
        test::TestDatabase t;
        db::Sql s;
        const QString n = s.bind(relationNo);
        s.text = QStringLiteral("SELECT ") + proc::shortfallCorrectedSql(n, s);
        QCOMPARE(t.db().scalar(s.text, s.params).toString(), corrected);
    }

    // The cost of sales of a period counts the shortfall adjustments that
    // stand in it against deliveries, so that over all periods it is what
    // the goods cost. The firm's W3: 6 A out on 03-16 (nothing in), 3 in at
    // 30 on 03-31, 5 in at 5 on 04-15, 2 out on 04-21 (115.00 of goods in
    // all). Monthly: March 180.00 (the 6 at March's 30), April 10.00 for the
    // 2 and -75.00 against March's issue: -65.00. Moving: March 0.00 for the
    // 6 and +90.00 against them when the 3 at 30 arrive, April 10.00 for
    // the 2 and +15.00 against March's issue: 25.00.
    void salesCostWithAdjustments_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("costs");  // March, April, the two
        QTest::newRow("monthly average") << 2 << QStringList{"180.00", "-65.00", "115.00"};
        QTest::newRow("moving average") << 1 << QStringList{"90.00", "25.00", "115.00"};
    }
    void salesCostWithAdjustments()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, costs);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "XC1", "2026-03-16", 1, {costLine(MoveKind::SalesDelivery, "W3", "A", 6, Money())});
        addSalesMaster(db, "XC1", "2026-03-16", false, "A", 6);
        postCostDocument(db, costType, "CR1", "2026-03-31", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 3, Money::of(90))});
        postCostDocument(db, costType, "CR2", "2026-04-15", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 5, Money::of(25))});
        postCostDocument(db, costType, "XC2", "2026-04-21", 4, {costLine(MoveKind::SalesDelivery, "W3", "A", 2, Money())});
        addSalesMaster(db, "XC2", "2026-04-21", false, "A", 2);
        const QStringList got{kelvo::proc::companyProfit(db, "2026-03-01", "2026-03-31", costType).cost.toString(2),
                              kelvo::proc::companyProfit(db, "2026-04-01", "2026-04-30", costType).cost.toString(2),
                              kelvo::proc::companyProfit(db, "2026-03-01", "2026-04-30", costType).cost.toString(2)};
        QCOMPARE(got, costs);
        QCOMPARE(salesCostDiffers(db, costType), QStringList());
    }

    // Seeded sequences under both methods (receipts, deliveries beyond the
    // stock, returns both ways, transfers and parts out of empty
    // warehouses, back-dated documents): for every month and the three
    // together the profit statement's cost of sales (and the customers'
    // statistics) equal the ledger's out cost of the period's deliveries
    // and returns plus the adjustments standing in the period against
    // deliveries, computed row by row in the test; adjustments against
    // transfers, parts or goods sent back count nothing.
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences of each method.
    void generatedSalesCost()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 6;
        int costType = 1;
        int adjusted = 0;  // sequences with an adjustment against a delivery
        const auto failure = [&](const QList<BStep> &steps, bool count) -> QString {
            const CostCase setup;
            db::Database &db = setup.db;
            for (int i = 0; i < steps.size(); ++i) {
                try {
                    postStep(db, costType, steps[i], i + 1, false);
                } catch (const PostingRefused &) {
                    continue;  // not posted: no master row either
                }
                if (steps[i].kind == BStep::Deliver || steps[i].kind == BStep::Return)
                    addSalesMaster(db, QStringLiteral("G%1").arg(i + 1, 4, 10, QLatin1Char('0')), dayOf(steps[i].day),
                                   steps[i].kind == BStep::Return, steps[i].item,
                                   steps[i].qty);
            }
            if (count && db.scalar("SELECT COUNT(*) FROM ItemMoveTable l JOIN SalesMasterTable m ON l.RelationNo LIKE "
                                   "'%-' || m.SalesNo WHERE l.MoveCase = '成本调整' AND l.MoveType = '出库'")
                                 .toInt() > 0)
                ++adjusted;
            return salesCostDiffers(db, costType).join("; ");
        };
        for (costType = 1; costType <= 2; ++costType) {
            for (int i = 0; i < count; ++i) {
                const quint32 seed = 7001u + quint32(i);
                QList<BStep> steps = boundsSteps(seed, Mix::Plain);
                QString why = failure(steps, true);
                if (why.isEmpty())
                    continue;
                test::dropWhileFailing(steps, why, [&](const QList<BStep> &fewer) { return failure(fewer, false); });
                QFAIL(qPrintable(QStringLiteral("seed %1, cost method %2: %3 after %4")
                                     .arg(seed)
                                     .arg(costType)
                                     .arg(why, test::stepsText(steps))));
            }
        }
        QVERIFY2(adjusted >= count / 2, qPrintable(QStringLiteral("%1 sequences with adjustments against deliveries").arg(adjusted)));
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineBoundsSequences)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lineboundssequences.moc"
