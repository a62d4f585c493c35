// KELVO_DB_TEST
// Stock posting: the order of the ledger's rows, by their texts, by the
// second they were entered in, against an older ledger, and on a database
// whose own collation orders Chinese text by its reading.
#include "stockpostingcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockpostingtest;
namespace proc = kelvo::db::proc;

class TestStockPostingOrder : public QObject {
    Q_OBJECT
private slots:
    // The cases call the stock posting service in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    // The ledger order compares text by its UTF-8 bytes with ASCII letters
    // folded, whatever the characters (the engines are given UTF-8).
    void ledgerTextOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("letters folded") << "xc0001" << "XC0001";
        QTest::newRow("folded, then compared") << "Xa" << "xB";
        QTest::newRow("prefix first") << "XC1" << "XC10";
        QTest::newRow("digit before letter") << "XC9" << "XCa";
        QTest::newRow("underscore between the cases") << "X_" << "Xa";
        QTest::newRow("ASCII before Chinese") << "z" << QString::fromUtf8("入");
        QTest::newRow("Chinese by code point") << QString::fromUtf8("入库") << QString::fromUtf8("出库");
        QTest::newRow("BMP above the surrogates before a supplementary character")
            << QString::fromUtf8("\uFF21") << QString::fromUtf8("\U0001F600");
        QTest::newRow("supplementary characters") << QString::fromUtf8("\U00020000") << QString::fromUtf8("\U0001F600");
        QTest::newRow("equal") << QString::fromUtf8("单据") << QString::fromUtf8("单据");
    }

    void ledgerTextOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const auto bytes = [](const QString &s) {
            QByteArray u = s.toUtf8();
            for (char &c : u)
                if (c >= 'A' && c <= 'Z')
                    c = char(c + 32);
            return u;
        };
        const QByteArray x = bytes(a), y = bytes(b);
        const int expected = x == y ? 0 : (x < y ? -1 : 1);
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        proc::LedgerKey ka, kb;
        ka.date = kb.date = "2026-05-01";
        ka.workTime = kb.workTime = "2026-05-01 09:00:00";
        ka.relationNo = a;
        kb.relationNo = b;
        QCOMPARE(sign(proc::compareLedgerPositions(ka, kb)), expected);
        QCOMPARE(sign(proc::compareLedgerPositions(kb, ka)), -expected);
    }

    // An other stock-in of 10 @ 2 into W1, then a transfer of 4 to W2, both
    // entered in one second: the transfer is posted after the stock-in and
    // moves 8.00 whichever of the two numbers sorts first, and W2 issues at
    // 2 a unit. A full recomputation keeps every row as the postings left it.
    void transferAfterAStockInOfTheSameSecond_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("stockIn");
        QTest::addColumn<QString>("transfer");
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, transfer numbered first", method) << costType << "RK0001" << "DB0001";
            QTest::addRow("%s, stock-in numbered first", method) << costType << "AR0001" << "DB0001";
        }
    }

    void transferAfterAStockInOfTheSameSecond()
    {
        QFETCH(int, costType);
        QFETCH(QString, stockIn);
        QFETCH(QString, transfer);
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A");
        const StockDocument in = doc(stockIn, "2026-01-10"), move = doc(transfer, "2026-01-10");
        QCOMPARE(in.createTime, move.createTime);
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(costType)).audit(in, {line(MoveKind::OtherIn, "W1", "A", 10, 2)});
        });
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(costType))
                .audit(move, {line(MoveKind::TransferOut, "W1", "A", 4, 0), line(MoveKind::TransferIn, "W2", "A", 4, 0)});
        });
        QVERIFY(postNoOf(db, stockIn) > 0);
        QVERIFY(postNoOf(db, transfer) > postNoOf(db, stockIn));
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(costType))
                .audit(doc("XC0001", "2026-01-10", 1), {line(MoveKind::SalesDelivery, "W2", "A", 3, 50)});
        });

        const auto check = [&](const char *when) {
            const Row issued = ledgerRow(db, transfer, "W1");
            QVERIFY2(near(issued.outUnit, 2) && near(issued.outPrice, 8), when);
            QVERIFY2(near(issued.balQty, 6) && near(issued.balPrice, 12), when);
            QVERIFY2(near(db.scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = :n AND WarehouseNo = "
                                    "'W2'",
                                    {{"n", transfer}})
                              .toDouble(),
                          8),
                     when);
            const Row received = ledgerRow(db, transfer, "W2");
            QVERIFY2(near(received.balQty, 4) && near(received.balUnit, 2) && near(received.balPrice, 8), when);
            const Row delivered = ledgerRow(db, "XC0001", "W2");
            QVERIFY2(near(delivered.outUnit, 2) && near(delivered.outPrice, 6), when);
            QVERIFY2(near(delivered.balQty, 1) && near(delivered.balPrice, 2), when);
            QVERIFY2(near(db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2' AND "
                                    "ItemNo = 'A'")
                              .toDouble(),
                          2),
                     when);
        };
        check("as posted");
        const QStringList ledger = ledgerRows(db);
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
        runDocumentTransaction(db, [&] { proc::RunCostProcedure(db, costType); });
        check("recomputed");
        QCOMPARE(ledgerRows(db), ledger);
    }

    // A ledger written before postings were numbered: the rows of one second
    // keep their order among themselves (by document, as they were costed:
    // DB1 issued 4 at 0 before RK1 brought 10 @ 2) when they are next
    // recomputed, and a document posted since in that second, whatever its
    // number, stands after them. Recomputed, RK1 covers the 4 DB1 owed at
    // its 2 (an adjustment of 8 against DB1 after it), so the 6 left stand
    // at 2 and AA1's 4 leave at 2.
    void olderLedgerKeepsItsOrderBeforeLaterPostings()
    {
        test::TestDatabase t(true, 30);
        db::Database &db = t.db();
        addItem(db, "A");
        const QString columns = "ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                                "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, "
                                "ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveWorkDate";
        const QString values = "'2026-01-10', :n, 1, 'W1', 'A', :t, :c, :iq, :iu, :ip, :oq, 0, 0, :bq, :bu, :bp, "
                               "'2026-01-10 09:00:00'";
        test::seedExec(db, "INSERT INTO ItemMoveTable (" + columns + ") VALUES (" + values + ")",
                {{"n", "DB1"}, {"t", "出库"}, {"c", "其它出库"}, {"iq", 0}, {"iu", 0}, {"ip", 0}, {"oq", 4},
                 {"bq", -4}, {"bu", 0}, {"bp", 0}});
        test::seedExec(db, "INSERT INTO ItemMoveTable (" + columns + ") VALUES (" + values + ")",
                {{"n", "RK1"}, {"t", "入库"}, {"c", "其它入库"}, {"iq", 10}, {"iu", 2}, {"ip", 20}, {"oq", 0},
                 {"bq", 6}, {"bu", 3.3333333333}, {"bp", 20}});
        test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'A', 6)");
        test::seedExec(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                "MonthAreaUnitPrice) VALUES ('A', 'W1', 2, 2, 0)");
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '2026-01-10 00:00:00'");  // recomputed by the next posting
        const QStringList before = test::tableRows(db, "ItemMoveTable", "RelationNo");

        db::schema::upgrade(db);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMovePostNo = 0").toInt(), 2);
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(1)).audit(doc("AA1", "2026-01-10"), {line(MoveKind::SalesDelivery, "W1", "A", 4, 50)});
        });
        QCOMPARE(db.scalar("SELECT ComputeDate FROM ComputeTable").toString(), proc::NothingStale());
        // The old rows as they were (the posting number, the last column, 0).
        QStringList old = test::tableRows(db, "ItemMoveTable", "RelationNo");
        QCOMPARE(old.size(), 4);
        QVERIFY(old[0].startsWith("2026-01-10|AA1|"));
        QCOMPARE(old[1].section(QLatin1Char('|'), 0, -2), before[0]);
        QVERIFY(old[2].startsWith("2026-01-10|RK1|"));
        QVERIFY(old[3].startsWith("2026-01-10|RK1-DB1|"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMovePostNo = 0").toInt(), 3);
        const Row received = ledgerRow(db, "RK1", "W1");
        QVERIFY(near(received.balQty, 6) && near(received.balPrice, 20));
        const Row adjusted = ledgerRow(db, "RK1-DB1", "W1");
        QVERIFY(near(adjusted.outPrice, 8) && near(adjusted.balQty, 6) && near(adjusted.balPrice, 12));
        const Row delivered = ledgerRow(db, "AA1", "W1");
        QVERIFY(near(delivered.outUnit, 2) && near(delivered.outPrice, 8));
        QVERIFY(near(delivered.balQty, 2) && near(delivered.balPrice, 4));
        QVERIFY(postNoOf(db, "AA1") > 0);
    }

    // The hand-worked cases of the ledger order, on the test database and,
    // on PostgreSQL, on a database whose own collation orders Chinese text
    // by its reading (出库 before 入库, the other way round from the bytes).
    void ledgerOrder_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < orderCases().size(); ++i)
            QTest::newRow(orderCases()[i].name) << int(i);
    }

    void ledgerOrder()
    {
        QFETCH(int, index);
        const OrderCase &c = orderCases()[size_t(index)];
        test::TestDatabase t;
        addItem(t.db(), "A");
        const QStringList wrong = runOrderCase(t.db(), c);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        if (!t.isPostgres())
            return;
        auto maint = test::openPostgresMaintenance();
        const QString name = QString("kelvo_zh_%1_%2").arg(QCoreApplication::applicationPid()).arg(index);
        maint->exec("DROP DATABASE IF EXISTS " + name);
        maint->exec("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C.UTF-8' "
                    "LOCALE_PROVIDER icu ICU_LOCALE 'zh-CN'");
        QStringList zhWrong;
        bool readingOrder = false;
        {
            db::ConnectionSettings cs = t.settings();
            cs.database = name;
            auto zh = db::Database::open(cs);
            db::schema::upgrade(*zh);
            readingOrder = zh->scalar("SELECT CASE WHEN '出库' < '入库' THEN 1 ELSE 0 END").toInt() == 1;
            addItem(*zh, "A");
            zhWrong = runOrderCase(*zh, c);
        }
        db::dropServerDatabase(*maint, name);
        QVERIFY(readingOrder);
        QVERIFY2(zhWrong.isEmpty(), qPrintable(zhWrong.join("; ")));
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockPostingOrder)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockpostingorder.moc"
