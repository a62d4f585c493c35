// KELVO_DB_TEST
// Stock posting: the ledger, stock and cost rows an audit writes and its
// cancel-audit takes back, and the costs each cost method computes.
#include "stockpostingcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockpostingtest;
namespace proc = kelvo::db::proc;

class TestStockPosting : public QObject {
    Q_OBJECT
private slots:
    // The cases call the stock posting service in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    void costing_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < costCases().size(); ++i)
            QTest::newRow(costCases()[i].name) << int(i);
    }

    void costing()
    {
        QFETCH(int, index);
        const CostCase &c = costCases()[size_t(index)];
        test::TestDatabase t;
        addItem(t.db(), "A", 9);
        int second = 0;
        for (const Op &op : c.ops)
            runOp(t.db(), c.costType, op, ++second);
        for (const Expect &e : c.expect) {
            const Row r = ledgerRow(t.db(), e.no, e.wh);
            const QString where = QString("%1 in %2: got out %3/%4 balance %5/%6")
                                      .arg(e.no, e.wh)
                                      .arg(r.outUnit)
                                      .arg(r.outPrice)
                                      .arg(r.balQty)
                                      .arg(r.balPrice);
            QVERIFY2(near(r.outUnit, e.outUnit) && near(r.outPrice, e.outPrice), qPrintable(where));
            QVERIFY2(near(r.balQty, e.balQty) && near(r.balPrice, e.balPrice), qPrintable(where));
        }
        if (c.areaUnitPrice >= 0) {
            QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE ItemNo='A' AND WarehouseNo='W1'")
                         .toDouble(),
                     c.areaUnitPrice);
            // What documents propose and what the ledger says agree with it.
            if (c.costType == 1)
                QVERIFY(near(proc::GetCostPrice(t.db(), "W1", "A", "个", 1), c.areaUnitPrice));
            QVERIFY(near(proc::GetAverPrice(t.db(), "W1", "A")->AreaPrice, c.areaUnitPrice));
        }
        // Nothing is left stale, and a full recomputation agrees with the
        // incremental one.
        QCOMPARE(t->scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        const QStringList incremental = ledgerRows(t.db());
        QCOMPARE(ledgerRecomputedInFull(t.db(), c.costType), incremental);
    }

    // More pairs than one statement reads or writes: a back-dated receipt
    // reprices the deliveries of all 120 items.
    void manyPairsInOneDocument()
    {
        test::TestDatabase t;
        QList<StockLine> in, out, early;
        for (int i = 1; i <= 120; ++i) {
            const QString item = QString("M%1").arg(i, 3, 10, QChar('0'));
            addItem(t.db(), item);
            in << line(MoveKind::PurchaseReceipt, "W1", item, 10, i, i);
            out << line(MoveKind::SalesDelivery, "W1", item, 4, 99, i);
            early << line(MoveKind::PurchaseReceipt, "W1", item, 10, 2 * i, i);
        }
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1)).audit(doc("CR1", "2026-05-02"), in);
            StockPosting(t.db(), options(1)).audit(doc("XC1", "2026-05-03"), out);
        });
        inTransaction(t.db(), [&] { StockPosting(t.db(), options(1)).audit(doc("CR0", "2026-05-01"), early); });
        for (int i = 1; i <= 120; ++i) {
            const Row r = ledgerRow(t.db(), "XC1", "W1", i);
            QVERIFY2(near(r.outUnit, 1.5 * i) && near(r.balQty, 16) && near(r.balPrice, 24 * i), qPrintable(QString::number(i)));
        }
        const QStringList incremental = ledgerRows(t.db());
        test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
        proc::ComputeMoveArea(t.db());
        QCOMPARE(ledgerRows(t.db()), incremental);
    }

    // A recomputation of more pairs than one statement reads (2,000 on
    // PostgreSQL, fifty on SQLite): every cost row comes out as the ledger
    // leaves it, those of the last statement's pairs as well as the others.
    void recomputationOverMorePairsThanOneRead()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        // 2,100 pairs, each a receipt at its own price and a delivery, with
        // their balances and cost rows still 0.
        const QString pairs = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2099) ";
        const QString pair = "CASE WHEN i % 2 = 0 THEN 'W1' ELSE 'W2' END, 'P' || (i / 2)";
        test::seedExec(t, "INSERT INTO StockinUnitPriceTable (WarehouseNo, ItemNo, AreaUnitPrice, NearInUnitPrice, "
                "MonthAreaUnitPrice) " + pairs + "SELECT " + pair + ", 0, 0, 0 FROM n");
        for (const char *row : {"'2026-05-01', 'CR1', i, '入库', '采购入库', 10, i % 7 + 1, 10 * (i % 7 + 1), 0",
                                "'2026-05-02', 'XC1', i, '出库', '销售出库', 0, 0, 0, 4"})
            test::seedExec(t, "INSERT INTO ItemMoveTable (WarehouseNo, ItemNo, ItemMoveDate, RelationNo, Itm, MoveType, MoveCase, "
                    "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                    "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                    "ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) " +
                    pairs + "SELECT " + pair + ", " + row + ", 0, 0, 0, 0, 0, 0, '2026-05-01 08:00:00' FROM n");
        inTransaction(db, [&] {
            test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
            proc::ComputeMoveArea(db);
        });
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM StockinUnitPriceTable WHERE AreaUnitPrice > 0").toInt(), 2100);
        const QStringList wrong = costRowsAgainstLedger(db);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join("; ")));
        const Row r = ledgerRow(db, "XC1", "W2", 2099);
        QVERIFY(near(r.outUnit, 2099 % 7 + 1) && near(r.balQty, 6));
    }

    // Back-dated documents over more pairs than one statement takes, in two
    // warehouses, some with two lines of one pair: only their own pairs are
    // recomputed, from their own position, and the ledger, the stock, the
    // cost rows (average and latest receipt, which lies before or after the
    // document) and the costs of the delivery and return lines come out as
    // a recomputation of the whole ledger leaves them.
    void backDatedDocumentsAsAWholeRecompute()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        QList<StockLine> receipts, deliveries, returns, later, lateReceipts, back, backOut;
        int itm = 0;
        for (int i = 1; i <= 40; ++i) {
            const QString item = QString("B%1").arg(i, 3, 10, QChar('0'));
            addItem(db, item);
            for (const QString &wh : {QStringLiteral("W1"), QStringLiteral("W2")}) {
                ++itm;
                const double p = i + (wh == "W2" ? 0.25 : 0);
                receipts << line(MoveKind::PurchaseReceipt, wh, item, 10, p, itm);
                deliveries << line(MoveKind::SalesDelivery, wh, item, 4, 99, itm);
                if (i % 2)
                    returns << line(MoveKind::SalesReturn, wh, item, 1, 99, itm);
                if (i % 3)
                    later << line(MoveKind::SalesDelivery, wh, item, 2, 99, itm);
                if (i % 3 == 0)
                    lateReceipts << line(MoveKind::PurchaseReceipt, wh, item, 5, p + 1, itm);
                back << line(MoveKind::PurchaseReceipt, wh, item, 6, 2 * p, 2 * itm - 1);
                if (i % 4 == 0)  // a second line of the same pair
                    back << line(MoveKind::PurchaseReceipt, wh, item, 3, 3 * p, 2 * itm);
                if (i % 5 == 0)
                    backOut << line(MoveKind::SalesDelivery, wh, item, 7, 99, itm);
            }
        }
        const auto salesLines = [&db](const QString &table, const QString &key, const QString &qty, const QString &no,
                                      const QList<StockLine> &lines) {
            for (const StockLine &l : lines)
                test::seedExec(db, QString("INSERT INTO %1 (%2, Itm, ItemNo, ItemUnit, %3) VALUES (:n, :i, :it, :u, :q)")
                            .arg(table, key, qty),
                        {{"n", no}, {"i", l.itm}, {"it", l.itemNo}, {"u", l.unit}, {"q", l.quantity}});
        };
        salesLines("SalesDetailTable", "SalesNo", "SalesQuantity", "XC1", deliveries);
        salesLines("SalesDetailTable", "SalesNo", "SalesQuantity", "XC2", later);
        salesLines("SalesDetailTable", "SalesNo", "SalesQuantity", "XC0", backOut);
        salesLines("SalesBackoutDetailTable", "SalesBackoutNo", "SalesBackoutQuantity", "ST1", returns);
        const auto post = [&](const StockDocument &d, const QList<StockLine> &lines) {
            inTransaction(db, [&] {
                StockPosting(db, options(1)).audit(d, lines);
                // As the delivery and return audits leave their lines.
                if (lines.first().kind == MoveKind::SalesDelivery || lines.first().kind == MoveKind::SalesReturn)
                    costSalesLinesFromLedger(db, d.number, lines.first().kind == MoveKind::SalesReturn);
            });
        };
        post(doc("CR1", "2026-05-02"), receipts);
        post(doc("XC1", "2026-05-03"), deliveries);
        post(doc("ST1", "2026-05-04"), returns);
        post(doc("XC2", "2026-05-05"), later);
        post(doc("CR2", "2026-05-06"), lateReceipts);
        post(doc("CR0", "2026-05-01"), back);
        post(doc("XC0", "2026-05-03", -3600), backOut);
        QCOMPARE(t->scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());

        const auto snapshot = [&db] {
            return QStringList{ledgerRows(db).join('\n'),
                               test::tableRows(db, "StocksTable", "WarehouseNo, ItemNo").join('\n'),
                               test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo").join('\n'),
                               test::tableRows(db, "SalesDetailTable", "SalesNo, Itm").join('\n'),
                               test::tableRows(db, "SalesBackoutDetailTable", "SalesBackoutNo, Itm").join('\n')};
        };
        const QStringList incremental = snapshot();
        // The delivery lines did move: the back-dated receipt priced them.
        QVERIFY(std::fabs(t->scalar("SELECT SalesCostPrice FROM SalesDetailTable WHERE SalesNo = 'XC1' AND Itm = 1")
                              .toDouble() -
                          4 * (10 * 1 + 6 * 2) / 16.0) < 1e-9);
        inTransaction(db, [&] {
            test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
            proc::ComputeMoveArea(db);
            for (const char *no : {"XC1", "XC2", "XC0"})
                costSalesLinesFromLedger(db, no, false);
            costSalesLinesFromLedger(db, "ST1", true);
            test::seedExec(t, "UPDATE StocksTable SET StocksQuantity = (SELECT SUM(m.ItemMoveInQuantity - m.ItemMoveOutQuantity) "
                    "FROM ItemMoveTable m WHERE m.WarehouseNo = StocksTable.WarehouseNo AND m.ItemNo = StocksTable.ItemNo)");
        });
        const QStringList whole = snapshot();
        const char *names[] = {"ledger", "stock", "cost rows", "delivery lines", "return lines"};
        for (int k = 0; k < 5; ++k)
            QVERIFY2(incremental[k] == whole[k], names[k]);
    }

    // What the postings read and write row by row comes back as it was
    // stored: numbers and texts outside ASCII, ledger cells an older posting
    // left empty (NULL), and the statements a connection keeps stay usable
    // after a refused posting was rolled back and after the connection was
    // opened again. The result is the one a whole recomputation gives.
    // With other stale pairs beside it the recomputations read more pairs
    // than a posting's own few, which PostgreSQL reads by another statement.
    void textsEmptyCellsAndAReopenedConnection_data()
    {
        QTest::addColumn<int>("otherPairs");
        QTest::newRow("one pair") << 0;
        QTest::newRow("sixty stale pairs beside it") << 60;
    }

    void textsEmptyCellsAndAReopenedConnection()
    {
        QFETCH(int, otherPairs);
        test::TestDatabase t;
        db::Database &db = t.db();
        const QString wh = QStringLiteral("仓一"), item = QStringLiteral("货品Ä-1"), sale = QStringLiteral("销单甲");
        addItem(db, item);
        // Receipts of other pairs whose balances were never computed.
        for (int i = 0; i < otherPairs; ++i)
            test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveWorkDate) VALUES ('2026-03-01', "
                "'旧单', :n, 'W1', :i, '入库', '采购入库', 3, 1.5, 4.5, '2026-03-01 08:00:00')",
                {{"n", i + 2}, {"i", QString("O%1").arg(i)}});
        // A row of an older posting: no movement case, no note, no balances.
        test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                "MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                "ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES ('2026-03-01', '旧单', 1, :w, :i, "
                "'入库', NULL, NULL, 10, 5, 50, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2026-03-01 08:00:00')",
                {{"w", wh}, {"i", item}});
        test::seedExec(db, "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity) VALUES (:n, 1, :i, '个', 4)",
                {{"n", sale}, {"i", item}});
        // Stale from that row on: the first posting recomputes it.
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");
        const auto post = [&](const StockDocument &d, const StockLine &l) {
            runDocumentTransaction(db, [&] {
                StockPosting(db, options(1, true)).audit(d, {l});
                if (l.kind == MoveKind::SalesDelivery)
                    costSalesLinesFromLedger(db, d.number, false);
            });
        };
        post(doc("收一", "2026-03-05"), line(MoveKind::PurchaseReceipt, wh, item, 10, 8));
        QVERIFY(near(ledgerRow(db, "旧单", wh).balPrice, 50));
        if (otherPairs)
            QVERIFY(near(ledgerRow(db, "旧单", "W1", otherPairs + 1).balPrice, 4.5));
        QVERIFY_THROWS_EXCEPTION(StockShortage,
                                 post(doc(sale, "2026-03-06"), line(MoveKind::SalesDelivery, wh, item, 400, 9)));
        post(doc(sale, "2026-03-06"), line(MoveKind::SalesDelivery, wh, item, 4, 9));
        QVERIFY(near(ledgerRow(db, sale, wh).outPrice, 26));
        db.reconnect();
        // Back-dated: the delivery now costs 4 at (50 + 20 + 80) / 30.
        post(doc("收零", "2026-03-02"), line(MoveKind::PurchaseReceipt, wh, item, 10, 2));
        QVERIFY(near(ledgerRow(db, sale, wh).outPrice, 20));
        QVERIFY(near(t->scalar("SELECT SalesCostPrice FROM SalesDetailTable WHERE SalesNo = :n AND Itm = 1", {{"n", sale}})
                         .toDouble(),
                     20));
        QVERIFY(near(stock(db, wh, item), 16));
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveCase IS NULL AND MoveNote IS NULL").toInt(), 1);

        const auto snapshot = [&db] {
            return ledgerRows(db) +
                   test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo");
        };
        const QStringList incremental = snapshot();
        inTransaction(db, [&] {
            test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
            proc::ComputeMoveArea(db);
        });
        QCOMPARE(snapshot(), incremental);
    }

    // A back-dated document rewrites the rows of its own pairs from its own
    // position on and nothing else: a mark left on a row of another pair
    // after that date, and on a row of its own pair before it, stays.
    void backDatedDocumentLeavesOtherRowsAlone_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("fixed cost") << 3;
    }

    void backDatedDocumentLeavesOtherRowsAlone()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A", 9);
        addItem(db, "B", 9);
        const auto post = [&](const StockDocument &d, const QList<StockLine> &lines) {
            inTransaction(db, [&] { StockPosting(db, options(costType)).audit(d, lines); });
        };
        post(doc("CR1", "2026-05-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10, 1),
                                        line(MoveKind::PurchaseReceipt, "W1", "B", 10, 10, 2)});
        post(doc("XC1", "2026-05-05"), {line(MoveKind::SalesDelivery, "W1", "A", 4, 99, 1),
                                        line(MoveKind::SalesDelivery, "W1", "B", 4, 99, 2)});
        const auto mark = [&db](const QString &no, int itm) {
            test::seedExec(db, "UPDATE ItemMoveTable SET ItemMoveStocksPrice = 777 WHERE RelationNo = :n AND Itm = :i",
                    {{"n", no}, {"i", itm}});
        };
        mark("CR1", 1);  // A, before the back-dated receipt
        mark("XC1", 2);  // B, after it
        post(doc("CR0", "2026-05-03"), {line(MoveKind::PurchaseReceipt, "W1", "A", 10, 20, 1)});

        QCOMPARE(ledgerRow(db, "CR1", "W1", 1).balPrice, 777.0);
        QCOMPARE(ledgerRow(db, "XC1", "W1", 2).balPrice, 777.0);
        // A's rows from the receipt on are rewritten from the balance the
        // row before holds (the mark: 10 worth 777) and 10 @ 20: 20 worth 977
        // at 48.85 (moving), or the fixed cost 9.
        const double unit = costType == 1 ? 48.85 : 9.0;
        const Row r = ledgerRow(db, "XC1", "W1", 1);
        QVERIFY2(near(r.outUnit, unit) && near(r.outPrice, 4 * unit) && near(r.balQty, 16) && near(r.balPrice, 16 * unit),
                 qPrintable(QString("out %1/%2 balance %3/%4").arg(r.outUnit).arg(r.outPrice).arg(r.balQty).arg(r.balPrice)));
        QVERIFY(near(ledgerRow(db, "CR0", "W1", 1).balQty, 20));
        QCOMPARE(stock(db, "W1", "A"), 16.0);
        QCOMPARE(stock(db, "W1", "B"), 6.0);
    }

    void ledgerRowOfAReceipt()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        StockLine l = line(MoveKind::PurchaseReceipt, "W1", "A", 2, 120, 3, "箱");  // 2 boxes of 12
        l.amount = Money::of(271.2);
        l.tax = Money::of(31.2);
        l.note = "从厂商【甲】处购入商品";
        PostedLine posted;
        inTransaction(t.db(), [&] {
            StockPosting p(t.db(), options(1));
            posted = p.postLine(doc("CR1", "2026-03-02", 5), l);
            p.finishAudit(doc("CR1", "2026-03-02", 5));
        });
        QCOMPARE(posted.quantity, 24.0);
        QCOMPARE(posted.unitPrice, 10.0);
        QSqlQuery q = t->exec("SELECT ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, "
                              "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                              "ItemMoveInTaxPrice, ItemMoveWorkDate FROM ItemMoveTable");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("2026-03-02"));
        QCOMPARE(q.value(1).toString(), QString("CR1"));
        QCOMPARE(q.value(2).toInt(), 3);
        QCOMPARE(q.value(5).toString(), QString("入库"));
        QCOMPARE(q.value(6).toString(), QString("采购入库"));
        QCOMPARE(q.value(7).toString(), QString("从厂商【甲】处购入商品"));
        QCOMPARE(q.value(8).toDouble(), 24.0);
        QCOMPARE(q.value(9).toDouble(), 11.3);  // amount / q
        QCOMPARE(q.value(10).toDouble(), 271.2);
        QCOMPARE(q.value(11).toDouble(), 0.0);
        QCOMPARE(q.value(12).toDouble(), 31.2);
        QCOMPARE(q.value(13).toString(), QString("2026-03-02 09:00:05"));
        QVERIFY(!q.next());
        QCOMPARE(stock(t.db(), "W1", "A"), 24.0);
        // The cost row takes the cost the ledger gives the receipt: its
        // amount over the main-unit quantity.
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble(), 11.3);
        QCOMPARE(t->scalar("SELECT NearInUnitPrice FROM StockinUnitPriceTable").toDouble(), 11.3);
    }

    void servicesKeepNoStockButACostRow()
    {
        test::TestDatabase t;
        addItem(t.db(), "S", 0, "是");
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1, true))
                .audit(doc("CR1", "2026-03-02"), {line(MoveKind::PurchaseReceipt, "W1", "S", 3, 7)});
            StockPosting(t.db(), options(1, true))
                .audit(doc("XC1", "2026-03-03"), {line(MoveKind::SalesDelivery, "W1", "S", 5, 9)});
        });
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM StocksTable").toInt(), 0);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE ItemNo='S'").toDouble(), 7.0);
    }

    void recomputePointMovesOnlyBack()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        // Stale rows of another pair from an earlier day are recomputed
        // together with the posting's own pair.
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1)).audit(doc("CR1", "2026-01-05"), {line(MoveKind::PurchaseReceipt, "W2", "A", 4, 5)});
        });
        test::seedExec(t, "UPDATE ItemMoveTable SET ItemMoveStocksQuantity = 0");
        test::seedExec(t, "UPDATE ComputeTable SET ComputeDate = '2026-01-05 00:00:00'");
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1)).audit(doc("CR2", "2026-02-01"), {line(MoveKind::PurchaseReceipt, "W1", "A", 1, 5)});
        });
        QCOMPARE(ledgerRow(t.db(), "CR1", "W2").balQty, 4.0);
        QCOMPARE(t->scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
    }

    void auditCancelAuditAndAuditAgainGiveTheSameCosts()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        auto post = [&](const QString &no, const QString &date, const StockLine &l, bool cancel = false) {
            inTransaction(t.db(), [&] {
                StockPosting p(t.db(), options(1));
                if (cancel)
                    p.cancelAudit(doc(no, date), {l});
                else
                    p.audit(doc(no, date), {l});
            });
        };
        post("CR1", "2026-01-05", line(MoveKind::PurchaseReceipt, "W1", "A", 10, 10));
        post("XC1", "2026-01-06", line(MoveKind::SalesDelivery, "W1", "A", 4, 30));
        const StockLine second = line(MoveKind::PurchaseReceipt, "W1", "A", 18, 14);
        post("CR2", "2026-01-07", second);
        const QStringList cost = test::tableRows(t.db(), "StockinUnitPriceTable", "ItemNo");
        const QStringList ledger = test::tableRows(t.db(), "ItemMoveTable", "RelationNo");
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble(), 13.0);  // (6*10+18*14)/24
        post("CR2", "2026-01-07", second, true);
        QCOMPARE(t->scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable").toDouble(), 10.0);
        QCOMPARE(t->scalar("SELECT NearInUnitPrice FROM StockinUnitPriceTable").toDouble(), 10.0);
        const qint64 firstPosting = postNoOf(t.db(), "CR2");
        post("CR2", "2026-01-07", second);
        QCOMPARE(test::tableRows(t.db(), "StockinUnitPriceTable", "ItemNo"), cost);
        // The same rows, written by a later posting (the posting number,
        // the last column, is a later one).
        const auto withoutPostNo = [](QStringList rows) {
            for (QString &r : rows)
                r = r.section(QLatin1Char('|'), 0, -2);
            return rows;
        };
        QCOMPARE(withoutPostNo(test::tableRows(t.db(), "ItemMoveTable", "RelationNo")), withoutPostNo(ledger));
        QVERIFY(postNoOf(t.db(), "CR2") > firstPosting);
        // The proposals read the same average.
        QCOMPARE(proc::GetCostPrice(t.db(), "W1", "A", "个", 1), 13.0);
        QCOMPARE(proc::GetCostPrice(t.db(), "W1", "A", "箱", 1), 156.0);
        QCOMPARE(proc::GetAverPrice(t.db(), "W1", "A")->AreaPrice, 13.0);
    }

    // A pair named by several lines of one document takes each change in
    // turn, and the negative-stock test reads it after the last one.
    void aPairChangedTwiceByOneDocument_data()
    {
        QTest::addColumn<double>("out");
        QTest::addColumn<double>("in");
        QTest::addColumn<bool>("zeroStock");
        QTest::addColumn<bool>("refused");
        QTest::newRow("below zero between, back above") << 8.0 << 4.0 << true << false;
        QTest::newRow("exactly zero after") << 8.0 << 3.0 << true << false;
        QTest::newRow("below zero after") << 8.0 << 2.0 << true << true;
        QTest::newRow("below zero allowed") << 8.0 << 2.0 << false << false;
    }

    void aPairChangedTwiceByOneDocument()
    {
        QFETCH(double, out);
        QFETCH(double, in);
        QFETCH(bool, zeroStock);
        QFETCH(bool, refused);
        test::TestDatabase t;
        fiveAInStock(t.db(), zeroStock);
        const QList<StockLine> lines{
            line(MoveKind::SalesDelivery, "W1", "A", out, 12, 1), line(MoveKind::PurchaseReceipt, "W1", "B", 1, 3, 2),
            line(MoveKind::PurchaseReceipt, "W1", "A", in, 11, 3), line(MoveKind::SalesDelivery, "W1", "B", 0.5, 4, 4)};
        bool wasRefused = false;
        try {
            inTransaction(t.db(),
                          [&] { StockPosting(t.db(), options(1, zeroStock)).audit(doc("XC1", "2026-01-06"), lines); });
        } catch (const StockShortage &e) {
            wasRefused = true;
            QCOMPARE(e.itemNo(), QStringLiteral("A"));
        }
        QCOMPARE(wasRefused, refused);
        QCOMPARE(stock(t.db(), "W1", "A"), refused ? 5.0 : 5.0 - out + in);
        QCOMPARE(stock(t.db(), "W1", "B"), refused ? 0.0 : 0.5);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'XC1'").toInt(), refused ? 0 : 4);
        if (!refused) {
            // The costs as a whole recomputation leaves them.
            const QStringList incremental = ledgerRows(t.db());
            QCOMPARE(ledgerRecomputedInFull(t.db(), 1), incremental);
        }
    }

    // Random receipts, deliveries, returns, transfers, counts and
    // cancel-audits: stock always equals the ledger, the incremental costs
    // equal a full recomputation, and cancelling everything restores every
    // table.
    void randomSequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("zeroStock");
        QTest::newRow("moving average") << 1 << false;
        QTest::newRow("moving average, no negative stock") << 1 << true;
        QTest::newRow("monthly average") << 2 << false;
        QTest::newRow("fixed cost") << 3 << false;
    }

    void randomSequences()
    {
        QFETCH(int, costType);
        QFETCH(bool, zeroStock);
        test::TestDatabase t;
        db::Database &db = t.db();
        const QStringList items{"I1", "I2", "I3", "SV"};
        const QStringList whs{"W1", "W2"};
        addItem(db, "I1", 5);
        addItem(db, "I2", 7, "否", "包", 6);
        addItem(db, "I3", 2);
        addItem(db, "SV", 1, "是");
        // Starting rows: every pair with stock 0 and a zero cost row.
        for (const QString &w : whs)
            for (const QString &i : items) {
                test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES (:w, :i, 0)",
                        {{"w", w}, {"i", i}});
                test::seedExec(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                        "MonthAreaUnitPrice) VALUES (:i, :w, 0, 0, 0)",
                        {{"w", w}, {"i", i}});
            }
        const QStringList startStock = test::tableRows(db, "StocksTable", "WarehouseNo, ItemNo");
        const QStringList startCost = test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo");

        std::mt19937 rng(42);
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        const MoveKind kinds[] = {MoveKind::PurchaseReceipt, MoveKind::PurchaseReceipt, MoveKind::SalesDelivery,
                                  MoveKind::PurchaseReturn,  MoveKind::SalesReturn,     MoveKind::OtherIn,
                                  MoveKind::OtherOut,        MoveKind::TransferOut,     MoveKind::StockCount,
                                  MoveKind::CostAdjustment};
        struct Posted {
            StockDocument d;
            QList<StockLine> lines;
        };
        QList<Posted> audited;
        int refusals = 0, costRefusals = 0;

        auto checkStockEqualsLedger = [&]() {
            QSqlQuery q = db.exec(
                "SELECT s.WarehouseNo, s.ItemNo, s.StocksQuantity, "
                "COALESCE((SELECT SUM(m.ItemMoveInQuantity - m.ItemMoveOutQuantity) FROM ItemMoveTable m "
                "WHERE m.WarehouseNo = s.WarehouseNo AND m.ItemNo = s.ItemNo), 0) FROM StocksTable s");
            while (q.next())
                QVERIFY2(near(q.value(2).toDouble(), q.value(3).toDouble()),
                         qPrintable(q.value(0).toString() + "/" + q.value(1).toString()));
        };

        for (int n = 0; n < 70; ++n) {
            if (!audited.isEmpty() && pick(5) == 0) {
                const int k = pick(int(audited.size()));
                const Posted p = audited[k];
                try {
                    inTransaction(db, [&] { StockPosting(db, options(costType, zeroStock)).cancelAudit(p.d, p.lines); });
                    audited.removeAt(k);
                } catch (const StockShortage &) {
                    ++refusals;
                } catch (const PostingRefused &e) {
                    // Goods on hand left worth less than zero by a return
                    // or an adjustment, or a line beyond what its goods
                    // cost: refused, nothing stored.
                    QVERIFY2(isCostRefusal(e.message()), qPrintable(e.message()));
                    ++costRefusals;
                }
                checkStockEqualsLedger();
                continue;
            }
            const MoveKind kind = kinds[pick(10)];
            Posted p;
            p.d = doc(QString("D%1").arg(n, 3, 10, QChar('0')),
                      QDate(2026, 1, 1).addDays(pick(75)).toString("yyyy-MM-dd"), pick(3600));
            const int count = 1 + pick(3);
            for (int i = 1; i <= count; ++i) {
                QString item = items[pick(kind == MoveKind::PurchaseReceipt || kind == MoveKind::SalesDelivery ? 4 : 3)];
                const QString wh = whs[pick(2)];
                const bool box = item == "I2" && pick(2) == 0;
                StockLine l = line(kind, wh, item, 1 + pick(8), 1 + pick(20), i, box ? "包" : "个");
                if (kind == MoveKind::StockCount)
                    l.quantity -= 4;
                if (kind == MoveKind::CostAdjustment)
                    l.amount = Money::of(pick(21) - 10);
                p.lines << l;
                if (kind == MoveKind::TransferOut) {
                    StockLine in = l;
                    in.kind = MoveKind::TransferIn;
                    in.warehouseNo = wh == "W1" ? "W2" : "W1";
                    p.lines << in;
                }
            }
            const QStringList before = ledgerRows(db);
            try {
                inTransaction(db, [&] { StockPosting(db, options(costType, zeroStock)).audit(p.d, p.lines); });
                audited << p;
            } catch (const StockShortage &) {
                ++refusals;
            } catch (const PostingRefused &e) {
                QVERIFY2(isCostRefusal(e.message()), qPrintable(e.message()));
                QCOMPARE(ledgerRows(db), before);
                ++costRefusals;
            }
            checkStockEqualsLedger();
            if (costType == 1) {
                // Each cost row as the ledger leaves it, whether the document
                // appended to its pair or reached it before later rows (a
                // service's row holds its line's price, not the ledger's).
                QStringList wrong = costRowsAgainstLedger(db);
                wrong.removeIf([](const QString &w) { return w.contains("/SV:"); });
                QVERIFY2(wrong.isEmpty(), qPrintable(p.d.number + ": " + wrong.join("; ")));
            }
        }
        QVERIFY(audited.size() > 20);
        QCOMPARE(refusals > 0, zeroStock);
        QVERIFY2(costRefusals < 10, qPrintable(QString::number(costRefusals)));

        // The incremental recomputations agree with one over the whole ledger.
        const QStringList incremental = ledgerRows(db);
        QCOMPARE(ledgerRecomputedInFull(db, costType), incremental);

        // Cancelling everything leaves the starting rows. Cost rows are given
        // back by the incoming lines that priced them, from what the ledger
        // still holds, so the documents without such lines go first; each
        // group is cancelled latest first.
        // Returns to suppliers and cost adjustments go before all, the
        // latest in the ledger first: what they set stays within the goods'
        // cost with the goods still there.
        auto prices = [](const Posted &p) {
            for (const StockLine &l : p.lines)
                if (l.kind == MoveKind::PurchaseReceipt || l.kind == MoveKind::OtherIn || l.kind == MoveKind::TransferIn)
                    return true;
            return false;
        };
        auto setsValue = [](const Posted &p) {
            for (const StockLine &l : p.lines)
                if (l.kind == MoveKind::PurchaseReturn || l.kind == MoveKind::CostAdjustment)
                    return true;
            return false;
        };
        {
            QList<Posted> setting;
            for (int k = int(audited.size()) - 1; k >= 0; --k)
                if (setsValue(audited[k]))
                    setting << audited.takeAt(k);
            std::stable_sort(setting.begin(), setting.end(), [](const Posted &a, const Posted &b) {
                return std::pair(a.d.date, a.d.createTime) > std::pair(b.d.date, b.d.createTime);
            });
            for (const Posted &p : std::as_const(setting))
                inTransaction(db, [&] { StockPosting(db, options(costType, false)).cancelAudit(p.d, p.lines); });
        }
        for (int round = 0; round < 2; ++round) {
            for (int k = int(audited.size()) - 1; k >= 0; --k) {
                const Posted p = audited[k];
                if (prices(p) != (round == 1))
                    continue;
                inTransaction(db, [&] { StockPosting(db, options(costType, false)).cancelAudit(p.d, p.lines); });
                audited.removeAt(k);
            }
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(), 0);
        QCOMPARE(test::tableRows(db, "StocksTable", "WarehouseNo, ItemNo"), startStock);
        QCOMPARE(test::tableRows(db, "StockinUnitPriceTable", "WarehouseNo, ItemNo"), startCost);
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockPosting)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockposting.moc"
