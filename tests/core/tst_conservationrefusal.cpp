// KELVO_DB_TEST
// What a clerk meets where an item's value would not be conserved across
// its warehouses (db/conservation.h): the posting that moves the item is
// refused, naming the document after which the value went off and that it
// is to be cancel-audited first; every other item posts; the refresh of
// the figures recomputes everything else and says which item it left; the
// refusal is logged with the item and its figures. What the check judges
// is what the run changed: an imbalance already stored (rows of an older
// version, rows written behind the ledger) stops nobody.
//
// The firm, both averages: W1 receives 10 C at 10 on 03-01 and sends 5 to
// W3 on 03-05; the transfer's receiving row at W3 is lost (rows of an older
// version), so that the 50.00 the transfer took out of W1 went nowhere:
// 100.00 entered, W1 holds 50.00, nothing left for good, 50.00 off. D
// beside it: W1 receives 10 D at 10 on 03-01.
#include "core/analyses.h"
#include "core/stockposting.h"
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "costlines.h"
#include "testdb.h"

#include <QtTest>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using kelvo::test::pricedLine;
namespace costs = kelvo::db::proc;

using Doc = kelvo::test::DatedStockDocument;

// Posts the document; the refusal's message, empty when it went through.
QString post(db::Database &db, const Doc &d)
{
    try {
        test::SeedWrites seed(db);
        runDocumentTransaction(db, [&] {
            PostingOptions o;
            o.storedRules = true;
            StockPosting(db, o).audit(d.document(), d.lines);
        });
        return {};
    } catch (const PostingRefused &e) {
        return e.message();
    }
}

const Doc kInC{"CR1", "2026-03-01", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 10, 10)}};
const Doc kInD{"DR1", "2026-03-01", {pricedLine(MoveKind::PurchaseReceipt, "W1", "D", 10, 10)}};
const Doc kTransfer{"DB1", "2026-03-05",
                    {pricedLine(MoveKind::TransferOut, "W1", "C", 5, 0), pricedLine(MoveKind::TransferIn, "W3", "C", 5, 0)}};

// The ledger cells of an item, as sorted text.
QStringList cellsOf(db::Database &db, const QString &item)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemNo, RelationNo, WarehouseNo, MoveType, ItemMoveInPrice, ItemMoveOutPrice, "
                                         "ItemMoveStocksPrice FROM ItemMoveTable"));
    while (q.next()) {
        if (q.value(0).toString().compare(item, Qt::CaseInsensitive) != 0)
            continue;
        QStringList c;
        for (int i = 1; i <= 3; ++i)
            c << q.value(i).toString();
        for (int i = 4; i <= 6; ++i)
            c << QString::number(q.value(i).toDouble(), 'f', 4);
        out << c.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

QString computeDate(db::Database &db)
{
    return db.scalar("SELECT MIN(d) FROM (SELECT ComputeDate AS d FROM ComputeTable UNION ALL SELECT StaleFrom FROM "
                     "ItemCostStale) s")
        .toString();
}

class TestConservationRefusal : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    db::Database &db() { return t->db(); }
    const costs::ConservationChecked m_checked;

    // The firm above under costType, the transfer's receiving row lost.
    void prepare(int costType)
    {
        t = std::make_unique<test::TestDatabase>();
        for (const char *item : {"C", "D"})
            test::seedExec(db(),
                           "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, "
                           "ItemService) VALUES (:n, :n, '个', '箱', 12, 0, '否')",
                           {{"n", QString::fromLatin1(item)}});
        test::seedExec(db(), "UPDATE CompanyTable SET CostType = :c, UnitPrice = 2, ZeroStock = 0", {{"c", costType}});
        for (const Doc &d : {kInC, kInD, kTransfer})
            QCOMPARE(post(db(), d), QString());
        test::seedExec(db(), "DELETE FROM ItemMoveTable WHERE RelationNo = 'DB1' AND WarehouseNo = 'W3'");
    }

    void refreshAs(kelvo::proc::LedgerCostRefresh &r)
    {
        test::TestUser user(db(), QStringLiteral("U1"));
        user.grant(kelvo::proc::companyProfitForm(), FormRights{.search = true}).logIn(QDate(2026, 4, 30));
        r = kelvo::proc::refreshLedgerCosts(db());
    }

private slots:
    void cleanup() { t.reset(); }

    void methods_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving") << 1;
        QTest::newRow("monthly") << 2;
    }

    // The 50.00 stored off stops no posting that leaves it as it is: C
    // delivered after the transfer, C received after it, C received before
    // it at the cost W1 had (the transfer still takes 5 × 10), and the
    // refresh of a ledger stale from March.
    void storedImbalanceStopsNobody_data() { methods_data(); }
    void storedImbalanceStopsNobody()
    {
        QFETCH(int, costType);
        prepare(costType);
        const QList<Doc> docs{
            {"XC1", "2026-03-20", {pricedLine(MoveKind::SalesDelivery, "W1", "C", 2, 30)}},
            {"CR2", "2026-04-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 4, 12.5)}},
            {"CR3", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 6, 10)}},
            {"CR4", "2026-03-03", {pricedLine(MoveKind::PurchaseReceipt, "W3", "C", 1, 7.25)}},
        };
        for (const Doc &d : docs) {
            const QString refused = post(db(), d);
            QVERIFY2(refused.isEmpty(), qPrintable(d.no + QStringLiteral(": ") + refused));
        }
        QCOMPARE(db().scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = 'DB1'").toDouble(), 50.0);
        test::seedExec(db(), "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");
        kelvo::proc::LedgerCostRefresh r;
        refreshAs(r);
        QVERIFY(r.recomputed);
        QVERIFY2(r.left.isEmpty(), qPrintable(r.left.join('\n')));
        QCOMPARE(computeDate(db()), costs::NothingStale());
    }

    // A receipt of C dated before the transfer at another cost would have
    // the transfer take another value to nowhere: it is refused, naming the
    // transfer, nothing of it stored, and logged with C's figures. W1 holds
    // 20 C worth 100 + 10 × 13 = 230 from 03-02 (moving; monthly its March
    // average is 230 / 20 = 11.50 too), the transfer takes 5 × 11.50 =
    // 57.50: 230 entered, W1 ends at 172.50, 57.50 off where 50.00 had
    // been. D's receipt dated the same day posts, and so does a delivery of
    // C that leaves the transfer's value as it is.
    void postingThatChangesTheLossIsRefused_data() { methods_data(); }
    void postingThatChangesTheLossIsRefused()
    {
        QFETCH(int, costType);
        prepare(costType);
        const QStringList before = cellsOf(db(), "C");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^item C refused: value not conserved from 2026-03-0[12] .*"
                                                               "end 172\\.5000, off by 57\\.5000 \\(50\\.0000 before the run\\); "
                                                               "after document DB1$")));
        const QString refused = post(db(), {"CR9", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 10, 13)}});
        QVERIFY2(refused.startsWith("编号为[C]的商品各仓库的成本金额经单据【DB1】后不守恒："), qPrintable(refused));
        QVERIFY2(refused.endsWith("，本单无法审核，请先反审核单据【DB1】"), qPrintable(refused));
        QCOMPARE(cellsOf(db(), "C"), before);
        QCOMPARE(computeDate(db()), costs::NothingStale());

        QCOMPARE(post(db(), {"DR2", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "D", 10, 13)}}), QString());
        QCOMPARE(post(db(), {"XC2", "2026-03-25", {pricedLine(MoveKind::SalesDelivery, "W1", "C", 1, 30)}}), QString());
    }

    // C's receipt written behind the ledger (its amount 100 → 60, the
    // ledger stale from March): the recompute would have the transfer take
    // 5 × 6 = 30 to nowhere, where 50 had gone. A back-dated posting of D
    // goes through and recomputes D, leaving C as it is and stale on its
    // own; a posting of C is refused naming the transfer; the refresh
    // recomputes everything else and names C and the transfer.
    void secondItemPostsWhileTheFirstIsRefused_data() { methods_data(); }
    void secondItemPostsWhileTheFirstIsRefused()
    {
        QFETCH(int, costType);
        prepare(costType);
        test::seedExec(db(), "UPDATE ItemMoveTable SET ItemMoveInPrice = 60, ItemMoveInUnitPrice = 6 WHERE RelationNo = 'CR1'");
        test::seedExec(db(), "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");
        const QStringList cBefore = cellsOf(db(), "C");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^item C refused: .*after document DB1$")));
        QCOMPARE(post(db(), {"DR2", "2026-03-02", {pricedLine(MoveKind::PurchaseReceipt, "W1", "D", 10, 13)}}), QString());
        QCOMPARE(cellsOf(db(), "C"), cBefore);
        // Moving: 20 D worth 230 on 03-02; monthly the same, March's average
        // 11.50.
        QCOMPARE(db().scalar("SELECT ItemMoveStocksPrice FROM ItemMoveTable WHERE RelationNo = 'DR2'").toDouble(), 230.0);
        QVERIFY(computeDate(db()) <= QStringLiteral("2026-03-01 00:00:00"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^item C refused: .*after document DB1$")));
        const QString stopped = post(db(), {"XC9", "2026-04-05", {pricedLine(MoveKind::SalesDelivery, "W1", "C", 1, 50)}});
        QVERIFY2(stopped.contains("编号为[C]的商品各仓库的成本金额经单据【DB1】后不守恒") &&
                     stopped.endsWith("，本单无法审核，请先反审核单据【DB1】"),
                 qPrintable(stopped));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^item C refused: .*after document DB1$")));
        kelvo::proc::LedgerCostRefresh r;
        refreshAs(r);
        QVERIFY(r.recomputed);
        QCOMPARE(r.left.size(), 1);
        QVERIFY2(r.left[0].startsWith("编号为[C]的商品") && r.left[0].endsWith("请先反审核单据【DB1】"),
                 qPrintable(r.left[0]));
        QCOMPARE(cellsOf(db(), "C"), cBefore);
        QCOMPARE(post(db(), {"DR3", "2026-04-06", {pricedLine(MoveKind::PurchaseReceipt, "W3", "D", 1, 9)}}), QString());
    }
};

KELVO_TEST_GUILESS_MAIN(TestConservationRefusal)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_conservationrefusal.moc"
