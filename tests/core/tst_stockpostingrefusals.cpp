// KELVO_DB_TEST
// Stock posting: the postings it refuses (stock below zero, a cost beyond
// its range, a cancel-audit of stock used since), and what a refusal leaves
// behind: nothing.
#include "stockpostingcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using namespace kelvo::stockpostingtest;
namespace proc = kelvo::db::proc;

// Each case builds a database of its own, posts opening stock through StockPosting, provokes a
// refusal inside a transaction, and then compares stock and ledger with what stood before. The
// single refusals run through inTransaction and the long run through runDocumentTransaction, so
// the rollback of both wrappers is covered. The setting made in initTestCase has to be in place
// before any case posts.
class TestStockPostingRefusals : public QObject {
    Q_OBJECT
private slots:
    // The cases call the stock posting service in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    // The quantities are measured against the 5 A that stand in W1. An empty message means the
    // posting has to go through.
    void refusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("message");
        QTest::newRow("exactly zero passes") << int(MoveKind::SalesDelivery) << 5.0 << "个" << QString();
        // Together with the row above this pins the limit: 5 - 5 = 0 passes, 5 - 5.01 = -0.01 does
        // not.
        QTest::newRow("below zero") << int(MoveKind::SalesDelivery) << 5.01 << "个"
                                    << "编号为[A]的商品库存不足，本单无法审核";
        QTest::newRow("transfer out") << int(MoveKind::TransferOut) << 6.0 << "个"
                                      << "编号为[A]的商品在调出库中库存不足，本单无法审核";
        // One unit is well within the 5 in stock, so only the unit can be the reason for this
        // refusal.
        QTest::newRow("no main-unit row") << int(MoveKind::SalesDelivery) << 1.0 << "盒"
                                          << "编号为[A]的商品单位【盒】无法换算为主单位，本单无法审核";
    }

    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(double, quantity);
        QFETCH(QString, unit);
        QFETCH(QString, message);
        test::TestDatabase t;
        fiveAInStock(t.db(), true);
        const QStringList ledger = test::tableRows(t.db(), "ItemMoveTable", "RelationNo");
        // The receipt of B is acceptable by itself and comes first, so a B row found afterwards
        // would show that part of a refused document was kept.
        QList<StockLine> lines{line(MoveKind::PurchaseReceipt, "W1", "B", 1, 3, 1)};
        lines << line(MoveKind(kind), "W1", "A", quantity, 10, 2, unit);
        // A transfer is posted as a pair: the receiving line carries the same item, quantity and
        // line number as the issuing one.
        if (MoveKind(kind) == MoveKind::TransferOut)
            lines << line(MoveKind::TransferIn, "W2", "A", quantity, 10, 2, unit);
        // Stays empty when the audit passes, so one comparison with the expected message serves
        // both outcomes. An exception of another type is not caught here and fails the case.
        QString refused;
        try {
            inTransaction(t.db(), [&] { StockPosting(t.db(), options(1, true)).audit(doc("XC1", "2026-01-06"), lines); });
        } catch (const PostingRefused &e) {
            refused = e.message();
        }
        QCOMPARE(refused, message);
        if (message.isEmpty()) {
            QCOMPARE(stock(t.db(), "W1", "A"), 0.0);
        } else {
            // Nothing of the refused document stays, not even its first line.
            QCOMPARE(stock(t.db(), "W1", "A"), 5.0);
            QCOMPARE(t->scalar("SELECT COUNT(*) FROM StocksTable WHERE ItemNo = 'B'").toInt(), 0);
            QCOMPARE(test::tableRows(t.db(), "ItemMoveTable", "RelationNo"), ledger);
        }
    }

    // 5 received less 3 delivered leaves 2; taking the receipt back would need 5, which would put
    // the stock at -3.
    void cancelAuditRefusedWhenStockWasUsed()
    {
        test::TestDatabase t;
        addItem(t.db(), "A");
        const StockLine in = line(MoveKind::PurchaseReceipt, "W1", "A", 5, 10);
        inTransaction(t.db(), [&] {
            StockPosting(t.db(), options(1, true)).audit(doc("CR1", "2026-01-05"), {in});
            StockPosting(t.db(), options(1, true))
                .audit(doc("XC1", "2026-01-06"), {line(MoveKind::SalesDelivery, "W1", "A", 3, 10)});
        });
        QVERIFY_THROWS_EXCEPTION(StockShortage, inTransaction(t.db(), [&] {
                                     StockPosting(t.db(), options(1, true)).cancelAudit(doc("CR1", "2026-01-05"), {in});
                                 }));
        // The check above proves the type thrown; this second attempt reads the message and line
        // number, and also needs the first to have changed nothing.
        try {
            inTransaction(t.db(), [&] { StockPosting(t.db(), options(1, true)).cancelAudit(doc("CR1", "2026-01-05"), {in}); });
        } catch (const StockShortage &e) {
            QCOMPARE(e.message(), QString("编号为[A]的商品库存不足，本单无法反审"));
            QCOMPARE(e.itm(), 1);
        }
        QCOMPARE(stock(t.db(), "W1", "A"), 2.0);
    }

    // A long run of refused postings, by the posting's own refusal and by a
    // failing statement, leaves nothing behind: no row, no open transaction,
    // no prepared statement on the server beyond those the connection keeps
    // (prepared by the first posting of each shape).
    void refusalsLeaveNothingBehind()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        addItem(db, "A");
        runDocumentTransaction(db, [&] {
            StockPosting(db, options(1, true)).audit(doc("CR1", "2026-01-05"), {line(MoveKind::PurchaseReceipt, "W1", "A", 5, 10)});
        });
        // The trigger fails only inserts for document BAD. Its text is what later tells this
        // planned failure from any other database error.
        if (t.isPostgres()) {
            db.exec("CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by test'; END $$ "
                    "LANGUAGE plpgsql");
            db.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON ItemMoveTable FOR EACH ROW "
                    "WHEN (NEW.RelationNo = 'BAD') EXECUTE FUNCTION refuse_bad()");
        } else {
            // ABORT undoes only the failing statement and leaves the transaction open, so removing
            // the document's earlier writes is up to the transaction's rollback.
            db.exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON ItemMoveTable WHEN NEW.RelationNo = 'BAD' "
                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
        }
        // The view lists only the prepared statements of the session that asks, so the count has
        // to go through db itself. On SQLite it is a constant 0.
        auto prepared = [&] {
            return t.isPostgres() ? db.scalar("SELECT COUNT(*) FROM pg_prepared_statements").toInt() : 0;
        };
        const QStringList ledger = test::tableRows(db, "ItemMoveTable", "RelationNo");
        const QStringList stocks = test::tableRows(db, "StocksTable", "ItemNo");
        int before = prepared();
        int shortages = 0, failures = 0;
        for (int i = 0; i < 100; ++i) {
            // Rounds 0 and 1 have run one shortage and one failing statement, so the count taken
            // here includes what either shape prepares the first time.
            if (i == 2)
                before = prepared();
            const bool shortage = i % 2 == 0;
            // Even rounds ask for 50 of 5 + 1 = 6 and fall short. Odd rounds ask for 1 of 6, which
            // the stock covers, so they get as far as the trigger.
            const QList<StockLine> lines{line(MoveKind::PurchaseReceipt, "W1", "A", 1, 10, 1),
                                         line(MoveKind::SalesDelivery, "W1", "A", shortage ? 50 : 1, 10, 2)};
            try {
                runDocumentTransaction(db, [&] {
                    StockPosting(db, options(1, true)).audit(doc(shortage ? "XC2" : "BAD", "2026-01-06"), lines);
                });
            } catch (const StockShortage &) {
                ++shortages;
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains("refused by test"), qPrintable(e.message()));
                ++failures;
            }
            // Checked in every round, so a transaction left open is caught at the posting that
            // left it.
            QCOMPARE(db.transactionDepth(), 0);
        }
        // A posting that went through would raise neither counter, so 50 and 50 also prove that
        // none of the 100 was accepted.
        QCOMPARE(shortages, 50);
        QCOMPARE(failures, 50);
        QCOMPARE(prepared(), before);
        QCOMPARE(test::tableRows(db, "ItemMoveTable", "RelationNo"), ledger);
        QCOMPARE(test::tableRows(db, "StocksTable", "ItemNo"), stocks);
    }
};

KELVO_TEST_GUILESS_MAIN(TestStockPostingRefusals)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockpostingrefusals.moc"
