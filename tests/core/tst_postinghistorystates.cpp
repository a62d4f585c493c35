// KELVO_DB_TEST
// The states kept after the ledger: every change to the ledger removes those
// after it, and a restore leaves states that hold.
#include "postinghistorycases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::postinghistorytest;
namespace proc = kelvo::db::proc;

class TestPostingHistoryStates : public QObject {
    Q_OBJECT

private slots:
    // One door: whatever writes the ledger, a row written, removed or
    // changed in what the moving average reads removes the states of its
    // pair after its date, and nothing else does. Generated changes of
    // every kind, made by statements of their own (as a writer the cost
    // code does not know would make them), each over a ledger whose states
    // are all kept; after each, every state left is the walk of the rows
    // before its month, and a change the walk does not read (a balance, a
    // note, an adjustment row of no quantity) leaves every state there.
    // The monthly average's shortfalls kept at month starts go with the
    // states, change for change.
    // KELVO_HISTORY_CHANGES sets how many (60 by default).
    void everyLedgerChangeRemovesTheStatesAfterIt()
    {
        const int count = qEnvironmentVariableIntValue("KELVO_HISTORY_CHANGES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_HISTORY_CHANGES")
                              : 60;
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        for (int m = 0; m < 8; ++m) {
            const QDate day(2024, 1 + m, 10);
            appendOne(db, 2, QStringLiteral("CR%1").arg(m), day, MoveKind::PurchaseReceipt, 10, Money::of(100 + 7 * m));
            appendOne(db, 2, QStringLiteral("XC%1").arg(m), day.addDays(5), MoveKind::SalesDelivery, 6, Money());
        }
        const QStringList months{"2024-02-01", "2024-03-01", "2024-04-01", "2024-05-01",
                                 "2024-06-01", "2024-07-01", "2024-08-01", "2024-09-01"};
        // Every state of the pair, as a walk of its rows gives it.
        const auto keepAll = [&] {
            db.exec("DELETE FROM MonthMovingState");
            for (const QString &wh : {QStringLiteral("W1"), QStringLiteral("W2")})
                for (const QString &month : months) {
                    const proc::CostState w = wholeWalk(db, wh, "H1", month).value_or(proc::CostState());
                    if (w.qty >= 0)
                        proc::keepMonthStates(db, {{wh, "H1"}}, {month}, {w});
                }
            return db.scalar("SELECT COUNT(*) FROM MonthMovingState").toInt();
        };
        const auto wrongStates = [&] {
            QStringList out;
            QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, CAST(Month AS TEXT), StateQuantity, StatePrice "
                                  "FROM MonthMovingState");
            QList<QVariantList> rows;
            while (q.next())
                rows.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
            q.finish();
            for (const QVariantList &r : rows) {
                const proc::CostState w =
                    wholeWalk(db, r[0].toString(), r[1].toString(), r[2].toString()).value_or(proc::CostState());
                if (r[3].toDouble() != w.qty || Money::of(r[4].toDouble()) != w.worth)
                    out << r[0].toString() + "/" + r[2].toString();
            }
            return out;
        };
        const QStringList walkColumns{"ItemMoveDate", "ItemMoveInQuantity", "ItemMoveInPrice", "ItemMoveOutQuantity",
                                      "MoveType",     "WarehouseNo",        "ItemMoveWorkDate", "ItemMovePostNo"};
        const QStringList otherColumns{"ItemMoveStocksPrice", "ItemMoveOutPrice", "MoveNote"};
        for (int i = 0; i < count; ++i) {
            const quint32 seed = 9100u + quint32(i);
            std::mt19937 rng(seed);
            const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            db.begin();
            const int kept = keepAll();
            // The monthly average's shortfalls kept beside them go with
            // them (the same triggers): one at each month a state is kept.
            db.exec("DELETE FROM MonthOwedState");
            db.exec("INSERT INTO MonthOwedState (WarehouseNo, ItemNo, Month, OwedQuantity, OwedPrice) SELECT "
                    "WarehouseNo, ItemNo, Month, -1, -1 FROM MonthMovingState");
            const auto keys = [&db](const char *table) {
                QStringList out;
                QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, CAST(Month AS TEXT) FROM %1")
                                          .arg(QLatin1String(table)));
                while (q.next())
                    out << q.value(0).toString() + "/" + q.value(1).toString() + "/" + q.value(2).toString();
                q.finish();
                out.sort();
                return out;
            };
            const QString date = QDate(2024, 1, 1).addDays(pick(0, 250)).toString("yyyy-MM-dd");
            const QString wh = pick(0, 1) ? "W1" : "W2";
            // A row of the ledger, by its place among all.
            QSqlQuery any = db.exec("SELECT RelationNo, MoveType FROM ItemMoveTable ORDER BY " +
                                    proc::ledgerOrderSql(db, false));
            QList<std::pair<QString, QString>> all;
            while (any.next())
                all.append({any.value(0).toString(), any.value(1).toString()});
            any.finish();
            const auto [relation, type] = all[pick(0, int(all.size()) - 1)];
            const db::Params row{{"r", relation}, {"t", type}};
            QString change;
            bool moves = true;
            switch (pick(0, 5)) {
            case 0:
                change = QStringLiteral("a receipt of %1 on %2").arg(wh, date);
                db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                        "MoveCase, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, "
                        "'NEW', 1, :w, 'H1', '入库', '其他入库', 3, 45, :t, 0)",
                        {{"d", date}, {"w", wh}, {"t", date + " 10:00:00"}});
                break;
            case 1:
                change = QStringLiteral("an issue of %1 on %2").arg(wh, date);
                db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                        "MoveCase, ItemMoveOutQuantity, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, 'NEW', 1, :w, "
                        "'H1', '出库', '其他出库', 2, :t, 0)",
                        {{"d", date}, {"w", wh}, {"t", date + " 10:00:00"}});
                break;
            case 2:
                change = QStringLiteral("%1 removed").arg(relation);
                db.exec("DELETE FROM ItemMoveTable WHERE RelationNo = :r AND MoveType = :t", row);
                break;
            case 3: {
                const QString column = walkColumns[pick(0, int(walkColumns.size()) - 1)];
                change = QStringLiteral("%1 of %2 changed").arg(column, relation);
                const QHash<QString, QString> to{{"ItemMoveDate", date},
                                                 {"ItemMoveInQuantity", "ItemMoveInQuantity + 1"},
                                                 {"ItemMoveInPrice", "ItemMoveInPrice + 13"},
                                                 {"ItemMoveOutQuantity", "ItemMoveOutQuantity + 1"},
                                                 {"MoveType", "CASE WHEN MoveType = '入库' THEN '出库' ELSE '入库' END"},
                                                 {"WarehouseNo", "CASE WHEN WarehouseNo = 'W1' THEN 'W2' ELSE 'W1' END"},
                                                 {"ItemMoveWorkDate", "'2023-12-31 23:00:00'"},
                                                 {"ItemMovePostNo", "ItemMovePostNo + 1000"}};
                const QString value = to.value(column);
                if (column == "ItemMoveDate")
                    db.exec("UPDATE ItemMoveTable SET ItemMoveDate = :d WHERE RelationNo = :r AND MoveType = :t",
                            {{"d", date}, {"r", relation}, {"t", type}});
                else
                    db.exec("UPDATE ItemMoveTable SET " + column + " = " + value +
                                " WHERE RelationNo = :r AND MoveType = :t",
                            row);
                break;
            }
            case 4: {
                const QString column = otherColumns[pick(0, int(otherColumns.size()) - 1)];
                change = QStringLiteral("%1 of %2 changed").arg(column, relation);
                db.exec("UPDATE ItemMoveTable SET " + column + " = " +
                            (column == "MoveNote" ? QStringLiteral("'x'") : column + " + 1") +
                            " WHERE RelationNo = :r AND MoveType = :t",
                        row);
                moves = false;
                break;
            }
            default:
                change = QStringLiteral("an adjustment row of %1 on %2").arg(wh, date);
                db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                        "MoveCase, ItemMoveOutPrice, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, 'CR1-XC1', 1, :w, "
                        "'H1', '出库', '成本调整', 5, :t, 0)",
                        {{"d", date}, {"w", wh}, {"t", date + " 10:00:00"}});
                moves = false;
                break;
            }
            const QStringList wrong = wrongStates();
            const int left = db.scalar("SELECT COUNT(*) FROM MonthMovingState").toInt();
            const QStringList movingLeft = keys("MonthMovingState"), owedLeft = keys("MonthOwedState");
            db.rollback();
            QVERIFY2(owedLeft == movingLeft, qPrintable(QStringLiteral("seed %1, %2: shortfalls kept at %3, states at %4")
                                                            .arg(seed)
                                                            .arg(change, owedLeft.join(", "), movingLeft.join(", "))));
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("seed %1, %2: states that no longer hold: %3")
                                                     .arg(seed)
                                                     .arg(change, wrong.join(", "))));
            if (!moves)
                QVERIFY2(left == kept, qPrintable(QStringLiteral("seed %1, %2: %3 of %4 states removed")
                                                      .arg(seed)
                                                      .arg(change)
                                                      .arg(kept - left)
                                                      .arg(kept)));
        }
    }

    // A restore brings back the moving averages kept at month starts as the
    // backup held them, or none: whichever, every state there holds for the
    // restored ledger, and a posting dated back after it costs what a walk
    // of the whole ledger gives. The states below zero (W2/H1, 3 owed by a
    // delivery and 1 by goods sent back) come back with the rows that owe
    // them, on the cost row and at the month starts; so do the monthly
    // average's shortfalls kept at month starts, or none.
    void restoreLeavesStatesThatHold()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        addHistoryItems(db);
        const auto post = [&](const QString &no, const QDate &date, MoveKind kind, double qty, Money amount,
                              const QString &wh = "W1") {
            const test::SeedWrites seedWrites(db);
            auto [d, lines] = oneLine(no, date, kind, qty, amount);
            lines[0].warehouseNo = wh;
            PostingOptions o;
            o.costType = 2;
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
        };
        post("CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
        post("XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 4, Money());
        post("CR2", QDate(2024, 3, 10), MoveKind::PurchaseReceipt, 6, Money::of(90));
        post("CR5", QDate(2024, 1, 12), MoveKind::PurchaseReceipt, 2, Money::of(20), "W2");
        post("XC5", QDate(2024, 2, 12), MoveKind::SalesDelivery, 5, Money(), "W2");
        post("CT5", QDate(2024, 3, 12), MoveKind::PurchaseReturn, 1, Money::of(13), "W2");
        post("CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 4, Money::of(70));
        post("XC6", QDate(2024, 4, 12), MoveKind::SalesDelivery, 1, Money(), "W2");
        const int kept = db.scalar("SELECT COUNT(*) FROM MonthMovingState").toInt();
        QVERIFY(kept >= 3);
        const QString owedAtApril = R"([["3","30.0000","XC5",1,"销售出库"],["1","13.0000","CT5",1,"采购退货"]])";
        const QString owedNow =
            R"([["3","30.0000","XC5",1,"销售出库"],["1","13.0000","CT5",1,"采购退货"],["1","10.0000","XC6",1,"销售出库"]])";
        const auto owed = [&db] {
            return std::pair{db.scalar("SELECT StateOwed FROM MonthMovingState WHERE WarehouseNo = 'W2' AND Month = "
                                       "'2024-04-01'")
                                 .toString(),
                             db.scalar("SELECT AreaStocksOwed FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2'")
                                 .toString()};
        };
        QCOMPARE(owed(), std::pair(owedAtApril, owedNow));
        // Under the monthly average W2 starts March, April and May below
        // zero: what it owes there is kept too.
        const QStringList monthlyOwed = test::tablesRows(db, {"MonthOwedState"});
        QCOMPARE(db.scalar("SELECT OwedEntries FROM MonthOwedState WHERE WarehouseNo = 'W2' AND Month = '2024-05-01'")
                     .toString(),
                 QString(R"([["3","30.0000","XC5",1],["1","13.0000","CT5",1],["1","10.0000","XC6",1]])"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM MonthOwedState WHERE WarehouseNo = 'W2'").toInt(), 3);
        QTemporaryDir dir;
        const QString file = db::backup::backupFileName(dir.path());
        db::backup::backupDatabase(db, file);
        // Later work moves the states: a receipt dated back into January.
        post("CR4", QDate(2024, 1, 20), MoveKind::PurchaseReceipt, 5, Money::of(200));
        post("CR6", QDate(2024, 1, 20), MoveKind::PurchaseReceipt, 5, Money::of(200), "W2");
        QCOMPARE(owed(), std::pair(QString(), QString()));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM MonthOwedState").toInt(), 0);
        db::backup::restoreDatabase(db, file);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'CR4'").toInt() == 0);
        if (db.scalar("SELECT COUNT(*) FROM MonthMovingState WHERE WarehouseNo = 'W2'").toInt() > 0)
            QCOMPARE(owed(), std::pair(owedAtApril, owedNow));
        else
            QCOMPARE(owed().second, owedNow);
        if (db.scalar("SELECT COUNT(*) FROM MonthOwedState").toInt() > 0)
            QCOMPARE(test::tablesRows(db, {"MonthOwedState"}), monthlyOwed);
        {
            const test::SeedWrites seedWrites(db);
            QCOMPARE(differsFromWholeRecompute(db, 2), QStringList());
        }
        post("XC2", QDate(2024, 3, 20), MoveKind::SalesDelivery, 2, Money());
        const test::SeedWrites seedWrites(db);
        QCOMPARE(differsFromWholeRecompute(db, 2), QStringList());
        QCOMPARE(areaUnitPrice(db), Money::of(195).per(14, proc::CostState::kUnitPlaces).value());
    }
};

KELVO_TEST_GUILESS_MAIN(TestPostingHistoryStates)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_postinghistorystates.moc"
