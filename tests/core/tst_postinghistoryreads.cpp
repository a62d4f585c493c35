// KELVO_DB_TEST
// A posting reads the months it prices only: appended, back-dated and below
// zero, and the entries kept beside a state below zero read back as they were.
#include "postinghistorycases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::postinghistorytest;
namespace proc = kelvo::db::proc;

class TestPostingHistoryReads : public QObject {
    Q_OBJECT

private slots:
    // A posting that appends reads nothing of the months before the one it
    // prices: an amount of January changed behind the program's back does
    // not reach the cost row of a posting in April (the moving average goes
    // on from the ledger's last row, the monthly average's cost row from
    // its stored state), where a walk of the whole ledger would see it.
    void appendingReadsNoEarlierMonth_data()
    {
        test::costMethodRows();
    }
    void appendingReadsNoEarlierMonth()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        firstQuarter(db, costType);
        // 6 left at 10 (60) and 6 at 15 (90): 12.50.
        QCOMPARE(proc::GetAverPrice(db, "W1", "H1")->AreaPrice, 12.5);
        db.exec("UPDATE ItemMoveTable SET ItemMoveInPrice = 400 WHERE RelationNo = 'CR1'");
        appendOne(db, costType, "CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 4, Money::of(70));
        // (150 + 70) / 16 = 13.75; the whole ledger now says (240 + 90 + 70) / 16.
        QCOMPARE(db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' AND ItemNo = 'H1'")
                     .toDouble(),
                 13.75);
        QCOMPARE(proc::GetAverPrice(db, "W1", "H1")->AreaPrice, 25.0);
    }

    // A posting dated back into March, and its cancel, read nothing of the
    // months before March: an amount of January changed behind the
    // program's back does not reach the cost row (walked on from the moving
    // average kept at the start of March), where a walk of the whole
    // ledger would see it.
    void backDatedReadsNoEarlierMonth_data()
    {
        test::costMethodRows();
    }
    void backDatedReadsNoEarlierMonth()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        firstQuarter(db, costType);
        appendOne(db, costType, "CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 4, Money::of(70));
        QCOMPARE(areaUnitPrice(db), 13.75);  // (60 + 90 + 70) / 16
        changeBehindTheLedger(db, "UPDATE ItemMoveTable SET ItemMoveInPrice = 400 WHERE RelationNo = 'CR1'");
        PostingOptions o;
        o.costType = costType;
        // 2 of the 12 at 12.50 in March: (125 + 70) / 14; the whole ledger
        // now says (330 - 55 + 70) / 14 with January at 400.
        const auto [d, lines] = oneLine("XC2", QDate(2024, 3, 20), MoveKind::SalesDelivery, 2, Money());
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
        QCOMPARE(areaUnitPrice(db), Money::of(195).per(14, proc::CostState::kUnitPlaces).value());
        QVERIFY(proc::GetAverPrice(db, "W1", "H1")->AreaPrice != areaUnitPrice(db));
        runDocumentTransaction(db, [&] { StockPosting(db, o).cancelAudit(d, lines); });
        QCOMPARE(areaUnitPrice(db), 13.75);
        QCOMPARE(proc::GetAverPrice(db, "W1", "H1")->AreaPrice, 25.0);
    }

    // A pair below zero at its state reads no earlier history either: W1/H1
    // takes 10 in at 10 in January, delivers 14 in February (4 owed at 10)
    // and sends 2 back for 30 in March (2 owed at 15): -6 worth -70, the
    // cost row keeping both owing rows with what their pieces went at.
    // Changed behind the program's back after that: January's amount (the
    // monthly average's cost row would see it by a walk of the whole
    // ledger) and the balance after the delivery (the moving average would
    // see it by reading the owing rows back: the delivery's pieces then
    // 50). One piece in at 12 in April covers one of the delivery's pieces
    // from the kept entries: +2 against it, -5 left owed worth -60. Under
    // the monthly average a receipt dated back to April 5 (one piece at 15,
    // +5) goes on from the state kept at April's start, -70 with its
    // entries: -4 worth -50; its cancel leaves -60 again. Under the moving
    // average the receipt of April 10 kept that state too (it opened April
    // below zero), and the same receipt dated back and its cancel go on
    // from it: +5 and +2 against the delivery, where the owing rows read
    // back would say +2.50 and -0.50. A window partway through April goes
    // on from April's start over April's rows before it: after a delivery
    // of 2 on April 20 (at 12), one piece in at 16 on April 15 books +6
    // against the delivery of February (+2.67 read back), and the delivery
    // of April 20 now goes at 16; so too when the pair is walked again as
    // the receiving pair of a transfer whose amount moved. Entries that do
    // not hold the state (or do not parse) are not trusted: the posting
    // reads the ledger as it would without them, a receipt dated back into
    // April too.
    // The monthly average's month covers what the month starts owing by
    // the entries kept at April's start too (MonthOwedState), never by the
    // ledger's balances of the months before: April's piece at 12 covers
    // one of the delivery's pieces at 10 (+2, where the changed balance
    // would say 12.50 and -0.50); the receipt dated back makes April's
    // average 13.50 and the cover of two pieces +7, its cancel +2 again;
    // a transfer in from W2 (goods bought at 11) at April's end makes the
    // average 11.50 and the cover, completed by the transfer, +3.
    void belowZeroReadsNoEarlierHistory_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("entries");  // what replaces the cost row's entries before April; empty: kept
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, entries kept", method) << costType << QString();
            QTest::addRow("%s, entries that do not add up", method) << costType << R"([["4","40.0000","XC1",1]])";
            QTest::addRow("%s, entries that do not parse", method) << costType << R"([["4","40.0000","XC1",1],)";
        }
    }
    void belowZeroReadsNoEarlierHistory()
    {
        QFETCH(int, costType);
        QFETCH(QString, entries);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        appendOne(db, costType, "CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
        appendOne(db, costType, "XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 14, Money());
        appendOne(db, costType, "CT1", QDate(2024, 3, 10), MoveKind::PurchaseReturn, 2, Money::of(30));
        const auto state = [&db] {
            QSqlQuery q = db.exec("SELECT AreaStocksQuantity, AreaStocksPrice, AreaStocksOwed FROM StockinUnitPriceTable "
                                  "WHERE WarehouseNo = 'W1' AND ItemNo = 'H1'");
            q.next();
            const QString text = QStringLiteral("%1 worth %2").arg(q.value(0).toDouble()).arg(Money::of(q.value(1).toDouble()).toString(2));
            return std::pair{text, keptEntries(q.value(2).toString()).value_or(QList<OwedEntry>())};
        };
        const QList<OwedEntry> owedInMarch{{4, Money::of(40), "XC1", 1}, {2, Money::of(30), "CT1", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-6 worth -70.00"), owedInMarch));
        QCOMPARE(differsFromWholeRecompute(db, costType), QStringList());
        changeBehindTheLedger(db, "UPDATE ItemMoveTable SET ItemMoveInPrice = 400 WHERE RelationNo = 'CR1'");
        changeBehindTheLedger(db, "UPDATE ItemMoveTable SET ItemMoveStocksPrice = -50 WHERE RelationNo = 'XC1'");
        if (!entries.isEmpty()) {
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksOwed = :e", {{"e", entries}});
            db.exec("DELETE FROM MonthMovingState");
            db.exec("UPDATE MonthOwedState SET OwedEntries = :e", {{"e", entries}});
        }
        if (costType == 2)
            QCOMPARE(db.scalar("SELECT OwedQuantity FROM MonthOwedState WHERE WarehouseNo = 'W1' AND Month = '2024-04-01'")
                         .toDouble(),
                     -6.0);
        appendOne(db, costType, "CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 1, Money::of(12));
        const QVariant adjusted = db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = 'CR3-XC1'");
        PostingOptions o;
        o.costType = costType;
        const auto [d, lines] = oneLine("CR4", QDate(2024, 4, 5), MoveKind::PurchaseReceipt, 1, Money::of(15));
        const auto adjustment = [&db](const QString &relationNo) {
            return Money::of(db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :r",
                                       {{"r", relationNo}})
                                 .toDouble());
        };
        if (!entries.isEmpty()) {
            // Read from the ledger: the delivery's pieces at 50 there
            // (12 - 12.50); under the monthly average the cost row's state
            // is the whole walk with January at 400.
            QCOMPARE(Money::of(adjusted.toDouble()), Money::of(-0.5));
            if (costType == 2) {
                QCOMPARE(state().first, QStringLiteral("-5 worth -150.00"));
                return;
            }
            // Nothing kept at April's start either: dated back into April,
            // the owing rows are read back (15 - 12.50).
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
            QCOMPARE(adjustment("CR4-XC1"), Money::of(2.5));
            QCOMPARE(adjustment("CR3-XC1"), Money::of(-0.5));
            return;
        }
        QCOMPARE(Money::of(adjusted.toDouble()), Money::of(2));
        const QList<OwedEntry> owedInApril{{3, Money::of(30), "XC1", 1}, {2, Money::of(30), "CT1", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-5 worth -60.00"), owedInApril));
        // A walk of the whole ledger as it now stands says otherwise.
        QVERIFY(wholeWalk(db, "W1", "H1")->worth != Money::of(-60));
        QCOMPARE(db.scalar("SELECT StateQuantity FROM MonthMovingState WHERE WarehouseNo = 'W1' AND ItemNo = 'H1' "
                           "AND Month = '2024-04-01'")
                     .toDouble(),
                 -6.0);
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
        const QList<OwedEntry> owedAfterBoth{{2, Money::of(20), "XC1", 1}, {2, Money::of(30), "CT1", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-4 worth -50.00"), owedAfterBoth));
        if (costType == 1) {
            QCOMPARE(adjustment("CR4-XC1"), Money::of(5));
            QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        } else {
            QCOMPARE(adjustment("CR3-XC1"), Money::of(7));
        }
        runDocumentTransaction(db, [&] { StockPosting(db, o).cancelAudit(d, lines); });
        QCOMPARE(state(), std::pair(QStringLiteral("-5 worth -60.00"), owedInApril));
        QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        if (costType == 2) {
            // W2 receives 5 at 11 early in April and sends one to W1 at its
            // end: W1's April goes on from the state kept at its start again.
            auto [r2, receipt] = oneLine("CR5", QDate(2024, 4, 2), MoveKind::PurchaseReceipt, 5, Money::of(55));
            receipt[0].warehouseNo = "W2";
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(r2, receipt); });
            QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
            auto [moved, transfer] = oneLine("DB1", QDate(2024, 4, 20), MoveKind::TransferOut, 1, Money());
            transfer[0].warehouseNo = "W2";
            transfer << transfer[0];
            transfer[1].kind = MoveKind::TransferIn;
            transfer[1].warehouseNo = "W1";
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(moved, transfer); });
            QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'CR3-XC1'").toInt(), 0);
            QCOMPARE(adjustment("DB1-XC1"), Money::of(3));
            return;
        }
        appendOne(db, costType, "XC2", QDate(2024, 4, 20), MoveKind::SalesDelivery, 2, Money());
        const auto [partway, partwayLines] = oneLine("CR5", QDate(2024, 4, 15), MoveKind::PurchaseReceipt, 1, Money::of(16));
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(partway, partwayLines); });
        QCOMPARE(adjustment("CR5-XC1"), Money::of(6));
        QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        const QList<OwedEntry> owedPartway{
            {2, Money::of(20), "XC1", 1}, {2, Money::of(30), "CT1", 1}, {2, Money::of(32), "XC2", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-6 worth -82.00"), owedPartway));
        // A receiving pair walked again: W2 receives 2 at 20 on March 20
        // and sends W1 one piece on April 3 (at 20: +10 against the
        // delivery). A receipt of W2 dated back to March 15 (2 at 40) moves
        // the transfer to 30, and W1 is walked again from its receiving
        // row: +20 (17.50 read back).
        const auto [w2Receipt, w2ReceiptLines] = oneLine("CR6", QDate(2024, 3, 20), MoveKind::PurchaseReceipt, 2, Money::of(40));
        auto [w2Earlier, w2EarlierLines] = oneLine("CR7", QDate(2024, 3, 15), MoveKind::PurchaseReceipt, 2, Money::of(80));
        auto [transfer, transferLines] = oneLine("DB1", QDate(2024, 4, 3), MoveKind::TransferOut, 1, Money());
        w2EarlierLines[0].warehouseNo = transferLines[0].warehouseNo = "W2";
        transferLines << transferLines[0];
        transferLines[1].kind = MoveKind::TransferIn;
        transferLines[1].warehouseNo = "W1";
        QList<StockLine> w2Lines = w2ReceiptLines;
        w2Lines[0].warehouseNo = "W2";
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(w2Receipt, w2Lines); });
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(transfer, transferLines); });
        QCOMPARE(adjustment("DB1-XC1"), Money::of(10));
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(w2Earlier, w2EarlierLines); });
        QCOMPARE(db.scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = 'DB1' AND WarehouseNo = 'W1'")
                     .toDouble(),
                 30.0);
        QCOMPARE(adjustment("DB1-XC1"), Money::of(20));
        QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        QCOMPARE(adjustment("CR5-XC1"), Money::of(6));
    }

    // The entries kept beside a state below zero read back as they were:
    // document numbers of any characters, quantities of ten places, values
    // at the end of the range of money, each owing row's MoveCase where its
    // name carries one (and none where it does not: a text kept before the
    // cases were is read as it was); a text that does not hold the state
    // is never taken.
    void owedTextRoundTrip_data()
    {
        QTest::addColumn<QList<OwedEntry>>("entries");
        QTest::addColumn<QStringList>("cases");
        const Money nearLimit = Money::fromUnits(Money::kMaxUnits - 1);
        QTest::newRow("one entry") << QList<OwedEntry>{{4, Money::of(40), "XC1", 1}} << QStringList{QString()};
        QTest::newRow("odd document numbers")
            << QList<OwedEntry>{{1, Money::of(3), QStringLiteral("a\"b\\c,d]"), 2},
                                {2, Money::of(-7.5), QStringLiteral("单据【一】\n\t"), 3},
                                {0.5, Money::fromUnits(1), QStringLiteral("CR0005-XC0002"), 2147483647}}
            << QStringList{"调拨出库", "a\"b\\c,d]", QString()};
        QTest::newRow("ten places") << QList<OwedEntry>{{0.0000000123, Money::fromUnits(1), "A", 1},
                                                        {1234567.1234567891, Money::of(0.3333), "B", 1},
                                                        {0.1 + 0.2, Money::of(1), "C", 1}}
                                    << QStringList{QString(), QString(), QString()};
        QTest::newRow("near the limit of money")
            << QList<OwedEntry>{{1, nearLimit, "A", 1}, {1, -nearLimit, "B", 1}, {3, Money::fromUnits(-1), "C", 1}}
            << QStringList{"销售出库", "采购退货", "拆组出库"};
    }
    void owedTextRoundTrip()
    {
        QFETCH(QList<OwedEntry>, entries);
        QFETCH(QStringList, cases);
        proc::CostState s;
        proc::OwedNames names;
        double qty = 0;
        Money value;
        for (const OwedEntry &e : entries) {
            names.push_back({e.relationNo, e.itm, cases.value(qsizetype(names.size()))});
            s.shortfall.push_back({e.qty, int(names.size() - 1), e.value});
            qty += e.qty;
            value = value + e.value;
        }
        s.qty = -qty;
        s.worth = -value;
        const QString text = proc::owedText(s, names);
        QVERIFY(!text.isEmpty());
        QStringList keptCases;
        QCOMPARE(keptEntries(text, &keptCases).value_or(QList<OwedEntry>()), entries);
        QCOMPARE(keptCases, cases);
        const auto readBack = [&](const QString &t, double q, Money w,
                                  QStringList *readCases = nullptr) -> std::optional<QList<OwedEntry>> {
            proc::CostState r;
            r.qty = q;
            r.worth = w;
            proc::OwedNames n;
            if (!proc::readOwed(t, r, n))
                return std::nullopt;
            QList<OwedEntry> out;
            for (const proc::CostState::Shortfall &f : r.shortfall) {
                out.append({f.qty, f.value, n[size_t(f.ref)].first, n[size_t(f.ref)].second});
                if (readCases)
                    readCases->append(n[size_t(f.ref)].moveCase);
            }
            return out;
        };
        QStringList readCases;
        QCOMPARE(readBack(text, s.qty, s.worth, &readCases).value_or(QList<OwedEntry>()), entries);
        QCOMPARE(readCases, cases);
        {
            // The same entries as a text kept without cases: read as they
            // are, no case known.
            QJsonArray old;
            for (const OwedEntry &e : entries)
                old.append(QJsonArray{QString::number(e.qty, 'g', QLocale::FloatingPointShortest), e.value.toString(4),
                                      e.relationNo, e.itm});
            QStringList none;
            QCOMPARE(readBack(QString::fromUtf8(QJsonDocument(old).toJson(QJsonDocument::Compact)), s.qty, s.worth, &none)
                         .value_or(QList<OwedEntry>()),
                     entries);
            QCOMPARE(none, QStringList(QList<QString>(entries.size())));
        }
        {
            // Through the database as well: the cost row's state and the
            // state kept at a month start.
            test::TestDatabase t;
            db::Database &db = t.db();
            addHistoryItems(db);
            proc::CostRow row{10, 10};
            row.state = s;
            row.owed = names;
            db.begin();
            proc::PairRows rows(db);
            rows.lockCostRows({{"W1", "H1"}}, false);
            rows.writeCostRows({{"W1", "H1"}}, {row});
            proc::keepMonthStates(db, {{"W1", "H1"}}, {"2024-03-01"}, {s}, {names});
            const proc::CostRow read = rows.lockCostRows({{"W1", "H1"}}, true).value(0);
            QVERIFY(read.state);
            QCOMPARE(proc::owedText(*read.state, read.owed), text);
            QCOMPARE(db.scalar("SELECT StateOwed FROM MonthMovingState").toString(), text);
            db.rollback();
        }
        // Not the state's own: another quantity or value, a cut text, an
        // entry of another shape, no entries, a state not below zero.
        QVERIFY(!readBack(text, s.qty - 1, s.worth));
        QVERIFY(!readBack(text, s.qty, s.worth - Money::fromUnits(1)));
        QVERIFY(!readBack(text.chopped(1), s.qty, s.worth));
        QVERIFY(!readBack(QString(text).replace(QStringLiteral("\",\""), QStringLiteral("\",1,\"")), s.qty, s.worth));
        QVERIFY(!readBack(QStringLiteral("[]"), s.qty, s.worth));
        // A last element that is no MoveCase: a number, an empty text, one
        // element more.
        for (const QJsonArray &tail : {QJsonArray{1}, QJsonArray{QString()}, QJsonArray{"X", "Y"}}) {
            QJsonArray all = QJsonDocument::fromJson(text.toUtf8()).array();
            QJsonArray last = all.last().toArray();
            while (last.size() > 4)
                last.removeLast();
            for (const QJsonValue &v : tail)
                last.append(v);
            all.replace(all.size() - 1, last);
            QVERIFY(!readBack(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)), s.qty, s.worth));
        }
        QVERIFY(!readBack(QString(), s.qty, s.worth));
        QVERIFY(!readBack(text, 0, Money()));
        // An entry whose row is not known is not written: the state is kept
        // without its entries.
        s.shortfall.front().ref = -1;
        QCOMPARE(proc::owedText(s, names), QString());
        s.shortfall.front().ref = 0;
        names.front().first.clear();
        QCOMPARE(proc::owedText(s, names), QString());
    }
};

KELVO_TEST_GUILESS_MAIN(TestPostingHistoryReads)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_postinghistoryreads.moc"
