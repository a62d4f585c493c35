// KELVO_DB_TEST
// One item whose costs cannot be recomputed stops only the postings that
// move it: a posting of another item goes through and recomputes what is
// stale of every other item; one that moves it is refused, naming the
// document after which its costs broke and that it is to be cancel-audited
// first; the refresh of the figures recomputes everything else and says
// which item it left, and why. The back-dated posting that would break the
// bound is refused itself where it can price the item's month.
//
// The firm: monthly average. W1 receives 10 C at 10 on 03-01 and sends 5
// to W3 on 03-02; W3 sends 1 back to the supplier for 45 on 03-10, which
// leaves 4 C worth 5 × 10 - 45 = 5. A receipt of 90 C at 0.10 into W1
// dated 03-01 would bring W1's March average to 1.09 and what W3 received
// to 5.45: the return would leave 4 C worth 5.45 - 45 < 0.
#include "core/analyses.h"
#include "core/stockledger.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "costlines.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
using kelvo::test::pricedLine;
namespace costs = kelvo::db::proc;

namespace {

PostingOptions stored()
{
    PostingOptions o;
    o.storedRules = true;
    return o;
}

using Doc = kelvo::test::DatedStockDocument;

// Posts (or cancel-audits) the document; the refusal's message, empty when
// it went through.
QString post(db::Database &db, const Doc &d, bool cancel = false)
{
    try {
        test::SeedWrites seed(db);
        runDocumentTransaction(db, [&] {
            StockPosting p(db, stored());
            if (cancel)
                p.cancelAudit(d.document(), d.lines);
            else
                p.audit(d.document(), d.lines);
        });
        return {};
    } catch (const PostingRefused &e) {
        return e.message();
    }
}

const Doc kIn{"CR1", "2026-03-01", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 10, 10)}};
const Doc kTransfer{"DB1", "2026-03-02",
                    {pricedLine(MoveKind::TransferOut, "W1", "C", 5, 0), pricedLine(MoveKind::TransferIn, "W3", "C", 5, 0)}};
const Doc kReturn{"CT1", "2026-03-10", {pricedLine(MoveKind::PurchaseReturn, "W3", "C", 1, 45)}};
const Doc kCheap{"CR0", "2026-03-01", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 90, 0.1)}};

void prepare(db::Database &db)
{
    for (const char *item : {"C", "D", "E"})
        test::seedExec(db,
                       "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, "
                       "ItemService) VALUES (:n, :n, '个', '箱', 12, 0, '否')",
                       {{"n", QString::fromLatin1(item)}});
    test::seedExec(db, "UPDATE CompanyTable SET CostType = 2, UnitPrice = 2, ZeroStock = 0");
}

// The ledger cells of the items given, as sorted text (posting numbers and
// entry times left out).
QStringList cellsOf(db::Database &db, const QStringList &items)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT ItemNo, RelationNo, WarehouseNo, Itm, MoveType, MoveCase, ItemMoveDate, ItemMoveInQuantity, "
        "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
        "ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable"));
    while (q.next()) {
        if (!items.contains(q.value(0).toString(), Qt::CaseInsensitive))
            continue;
        QStringList c;
        for (int i = 0; i <= 6; ++i)
            c << q.value(i).toString().left(i == 6 ? 10 : -1);
        for (int i = 7; i <= 14; ++i)
            c << QString::number(q.value(i).toDouble(), 'f', i == 10 || i == 13 ? 6 : 4);
        out << c.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// The earliest point from which anything is stale: the firm's marker or an
// item's own.
QString computeDate(db::Database &db)
{
    return db.scalar("SELECT MIN(d) FROM (SELECT ComputeDate AS d FROM ComputeTable UNION ALL SELECT StaleFrom FROM "
                     "ItemCostStale) s")
        .toString();
}

// The firm's marker alone, and the items stale on their own ("item from").
QString firmStaleFrom(db::Database &db) { return db.scalar("SELECT MIN(ComputeDate) FROM ComputeTable").toString(); }
QStringList itemsStale(db::Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemNo, StaleFrom FROM ItemCostStale ORDER BY ItemNo"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return out;
}

// C broken behind the postings' back: W1's receipt of C booked at 50
// instead of 100 in the ledger, so that W3 receives 5 C worth 25 and the
// return of one for 45 leaves 4 C worth less than zero. Stale from March,
// by the firm's marker (as a database written before items were stale on
// their own has it) or by C's own.
void breakC(db::Database &db, bool ownMarker)
{
    test::seedExec(db, "UPDATE ItemMoveTable SET ItemMoveInPrice = 50, ItemMoveInUnitPrice = 5 WHERE RelationNo = 'CR1'");
    if (ownMarker)
        test::seedExec(db, "INSERT INTO ItemCostStale (ItemNo, StaleFrom) VALUES ('C', '2026-03-01 00:00:00')");
    else
        test::seedExec(db, "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");
}

// The firm's cost method changed to costType, the ledger priced again in
// it.
void useMethod(db::Database &db, int costType)
{
    test::seedExec(db, "UPDATE CompanyTable SET CostType = :c", {{"c", costType}});
    test::SeedWrites seed(db);
    runDocumentTransaction(db, [&] {
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'"));
        costs::RunCostProcedure(db, costType);
    });
}

// A generated document of D or E: a receipt, a delivery or a transfer
// between W1 and W3, dated in March or April (back-dated against what was
// posted before as often as not).
Doc generatedDoc(std::mt19937 &rng, int k)
{
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QString item = pick(2) ? QStringLiteral("D") : QStringLiteral("E");
    const QString wh = pick(2) ? QStringLiteral("W1") : QStringLiteral("W3");
    const QString other = wh == QStringLiteral("W1") ? QStringLiteral("W3") : QStringLiteral("W1");
    Doc d{QStringLiteral("G%1").arg(k), QDate(2026, 3, 1).addDays(pick(61)).toString(Qt::ISODate), {}};
    switch (k < 2 ? 0 : pick(3)) {
    case 0:
        d.lines << pricedLine(MoveKind::PurchaseReceipt, wh, item, 1 + pick(9), 5 + pick(20) + pick(100) / 100.0);
        break;
    case 1:
        d.lines << pricedLine(MoveKind::SalesDelivery, wh, item, 1 + pick(5), 60);
        break;
    default: {
        const double q = 1 + pick(4);
        d.lines << pricedLine(MoveKind::TransferOut, wh, item, q, 0) << pricedLine(MoveKind::TransferIn, other, item, q, 0);
        break;
    }
    }
    return d;
}

QString describe(const QList<Doc> &docs)
{
    QStringList out;
    for (const Doc &d : docs)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(d.no, d.date, moveCaseOf(d.lines[0].kind), d.lines[0].warehouseNo, d.lines[0].itemNo)
                   .arg(d.lines[0].quantity);
    return out.join(QLatin1Char('\n'));
}

// Posts the documents of D and E while C stays broken on its own (after
// a first posting of D has read the firm's old marker): each goes through,
// leaves C's rows as they are, C stale from March on its own and the firm's
// marker current, so that no posting after it recomputes C's range; at
// the end D and E are what the same documents give without C. The first
// fault, empty when none.
QString brokenCBesideOthers(const QList<Doc> &docs)
{
    test::TestDatabase here, oracle;
    for (test::TestDatabase *t : {&here, &oracle}) {
        prepare(t->db());
        for (const Doc &d : {kIn, kTransfer, kReturn})
            if (const QString r = post(t->db(), d); !r.isEmpty())
                return QStringLiteral("setting up: ") + r;
    }
    db::Database &db = here.db();
    breakC(db, false);
    const Doc first{"F0", "2026-04-20", {pricedLine(MoveKind::PurchaseReceipt, "W1", "D", 2, 8)}};
    for (const Doc &d : QList<Doc>{first} + docs) {
        const QStringList cBefore = cellsOf(db, {"C"});
        if (const QString r = post(db, d); !r.isEmpty())
            return d.no + QStringLiteral(" refused: ") + r;
        if (const QString r = post(oracle.db(), d); !r.isEmpty())
            return d.no + QStringLiteral(" refused without C: ") + r;
        if (cellsOf(db, {"C"}) != cBefore)
            return d.no + QStringLiteral(" changed C's rows");
        if (firmStaleFrom(db) != costs::NothingStale())
            return d.no + QStringLiteral(" left the firm stale from ") + firmStaleFrom(db);
        if (itemsStale(db) != QStringList{QStringLiteral("C 2026-03-01 00:00:00")})
            return d.no + QStringLiteral(" left the items stale as ") + itemsStale(db).join(QLatin1String(", "));
    }
    if (cellsOf(db, {"D", "E"}) != cellsOf(oracle.db(), {"D", "E"}))
        return QStringLiteral("D and E differ from the documents posted without C");
    return {};
}

// Closes the month as user U1 (every right); the refusal, empty when it
// closed.
QString closeMarch(db::Database &db, int costType)
{
    test::seedExec(db, "UPDATE LockTable SET Month_3 = 0 WHERE LockYear = '2026'");
    MonthCloseOptions o;
    o.costType = costType;
    try {
        closeMonth(db, 2026, 3, o);
        return {};
    } catch (const PostingRefused &e) {
        return e.message();
    }
}

}  // namespace

// Both averages, with C stale by the firm's old marker or on its own.
void methodsAndMarkers()
{
    QTest::addColumn<int>("costType");
    QTest::addColumn<bool>("ownMarker");
    QTest::newRow("moving, firm's marker") << 1 << false;
    QTest::newRow("moving, item's own") << 1 << true;
    QTest::newRow("monthly, firm's marker") << 2 << false;
    QTest::newRow("monthly, item's own") << 2 << true;
}

class TestBrokenItem : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    db::Database &db() { return t->db(); }

private slots:
    void init()
    {
        t = std::make_unique<test::TestDatabase>();
        prepare(db());
        for (const Doc &d : {kIn, kTransfer, kReturn})
            QCOMPARE(post(db(), d), QString());
    }
    void cleanup() { t.reset(); }

    // Posted after the return and dated before it, the cheap receipt is
    // refused, naming the return, and nothing of it stays.
    void backDatedPostingThatBreaksTheReturnIsRefused()
    {
        const QStringList before = test::tableRows(db(), "ItemMoveTable");
        const QString refused = post(db(), kCheap);
        QVERIFY2(refused.contains("编号为[C]的商品在仓库[W3]中经单据【CT1】后尚有库存而成本金额小于零，本单无法审核"),
                 qPrintable(refused));
        QVERIFY2(refused.endsWith("，请先反审核单据【CT1】"), qPrintable(refused));
        QCOMPARE(test::tableRows(db(), "ItemMoveTable"), before);
        QCOMPARE(computeDate(db()), costs::NothingStale());
    }

    // The same while another workstation holds W3's C. Where the posting
    // waits for that workstation (SQLite: it holds the whole database), it
    // is then refused as above. Where it does not (PostgreSQL: it leaves
    // the month of C unpriced, stale, for a later posting or refresh), it
    // is stored and the return's bound is broken from then on: the sequence
    // that stopped every posting of every item. Now a posting of D goes
    // through, one of C is refused naming the return, the refresh leaves C
    // and says so, and cancel-auditing the return mends C.
    void backDatedPostingBesideABusyWarehouseStopsOnlyItsItem()
    {
        std::unique_ptr<db::Database> holder = t->connectAgain();
        auto held = std::make_unique<db::Transaction>(*holder);
        test::SeedWrites seed(*holder);
        StockPosting(*holder, stored()).lockPairs({pricedLine(MoveKind::SalesDelivery, "W3", "C", 1, 0)});
        QString refused;
        std::atomic<qint64> pid{0};
        std::unique_ptr<QThread> poster(QThread::create([&] {
            std::unique_ptr<db::Database> mine = t->connectAgain();
            if (t->isPostgres())
                pid = mine->scalar("SELECT pg_backend_pid()").toLongLong();
            refused = post(*mine, kCheap);
        }));
        poster->start();
        if (t->isPostgres()) {
            // Done, or waiting for the holder.
            const auto waiting = [&] {
                return pid != 0 && db().scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = :p AND NOT granted",
                                               {{"p", pid.load()}})
                                           .toInt() > 0;
            };
            QVERIFY(QTest::qWaitFor([&] { return poster->isFinished() || waiting(); }, test::kWorkWaitMs));
        }
        held->rollback();
        held.reset();
        QVERIFY(poster->wait(test::kWorkWaitMs));
        if (!refused.isEmpty()) {
            QVERIFY2(refused.contains("经单据【CT1】后尚有库存而成本金额小于零"), qPrintable(refused));
            QCOMPARE(computeDate(db()), costs::NothingStale());
            return;
        }
        QVERIFY(computeDate(db()) <= QStringLiteral("2026-03-01 00:00:00"));

        QCOMPARE(post(db(), {"CRD", "2026-03-04", {pricedLine(MoveKind::PurchaseReceipt, "W1", "D", 3, 7)}}), QString());
        const QString stopped = post(db(), {"XC9", "2026-04-05", {pricedLine(MoveKind::SalesDelivery, "W1", "C", 1, 50)}});
        QVERIFY2(stopped.contains("编号为[C]的商品在仓库[W3]中经单据【CT1】后尚有库存而成本金额小于零，本单无法审核，"
                                  "请先反审核单据【CT1】"),
                 qPrintable(stopped));
        test::TestUser user(db(), QStringLiteral("U1"));
        user.grant(kelvo::proc::companyProfitForm(), FormRights{.search = true}).logIn(QDate(2026, 4, 30));
        const kelvo::proc::LedgerCostRefresh r = kelvo::proc::refreshLedgerCosts(db());
        QCOMPARE(r.left.size(), 1);
        QVERIFY2(r.left[0].endsWith("请先反审核单据【CT1】"), qPrintable(r.left[0]));
        QCOMPARE(post(db(), kReturn, true), QString());
        QCOMPARE(computeDate(db()), costs::NothingStale());
        QVERIFY(kelvo::proc::refreshLedgerCosts(db()).left.isEmpty());
    }

    // C's costs broken behind the postings' back (its receipt's amount
    // changed in the ledger, everything stale from March): postings of
    // other items go through and bring them up to date; those that move C
    // are refused with the return named; the refresh recomputes everything
    // else and names C; cancel-auditing the return mends C.
    void brokenItemStopsOnlyItself()
    {
        QCOMPARE(post(db(), {"CR2", "2026-03-01", {pricedLine(MoveKind::PurchaseReceipt, "W1", "C", 90, 10)}}), QString());
        test::seedExec(db(), "UPDATE ItemMoveTable SET ItemMoveInPrice = 9 WHERE RelationNo = 'CR2'");
        test::seedExec(db(), "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");

        // Generated documents of D and E, dated over March and April, posted
        // here and, as the oracle, into a database without C.
        test::TestDatabase oracleDb;
        prepare(oracleDb.db());
        const unsigned seed = 4711;
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        QStringList posted;
        for (int k = 0; k < 12; ++k) {
            const QString item = pick(2) ? QStringLiteral("D") : QStringLiteral("E");
            const QString wh = pick(2) ? QStringLiteral("W1") : QStringLiteral("W3");
            const QString other = wh == QStringLiteral("W1") ? QStringLiteral("W3") : QStringLiteral("W1");
            const QString date = QDate(2026, 3, 1).addDays(pick(61)).toString(Qt::ISODate);
            Doc d{QStringLiteral("G%1").arg(k), date, {}};
            switch (k < 2 ? 0 : pick(3)) {
            case 0:
                d.lines << pricedLine(MoveKind::PurchaseReceipt, wh, item, 1 + pick(9), 5 + pick(20) + pick(100) / 100.0);
                break;
            case 1:
                d.lines << pricedLine(MoveKind::SalesDelivery, wh, item, 1 + pick(5), 60);
                break;
            default: {
                const double q = 1 + pick(4);
                d.lines << pricedLine(MoveKind::TransferOut, wh, item, q, 0) << pricedLine(MoveKind::TransferIn, other, item, q, 0);
                break;
            }
            }
            const QString here = post(db(), d);
            QVERIFY2(here.isEmpty(), qPrintable(QStringLiteral("seed %1, %2: %3").arg(seed).arg(d.no, here)));
            QCOMPARE(post(oracleDb.db(), d), QString());
            posted << QStringLiteral("%1 %2 %3 %4").arg(d.no, d.date, moveCaseOf(d.lines[0].kind), item);
        }
        // C stays stale: from March on.
        QVERIFY(computeDate(db()) <= QStringLiteral("2026-03-01 00:00:00"));

        const QString refused =
            post(db(), {"XC9", "2026-04-05", {pricedLine(MoveKind::SalesDelivery, "W1", "C", 1, 50)}});
        QVERIFY2(refused.contains("编号为[C]的商品在仓库[W3]中经单据【CT1】后尚有库存而成本金额小于零，本单无法审核，"
                                  "请先反审核单据【CT1】"),
                 qPrintable(refused));

        test::TestUser user(db(), QStringLiteral("U1"));
        user.grant(kelvo::proc::companyProfitForm(), FormRights{.search = true}).logIn(QDate(2026, 4, 30));
        const kelvo::proc::LedgerCostRefresh r = kelvo::proc::refreshLedgerCosts(db());
        QVERIFY(r.recomputed);
        QCOMPARE(r.left.size(), 1);
        QVERIFY2(r.left[0].contains("编号为[C]的商品") && r.left[0].endsWith("请先反审核单据【CT1】"),
                 qPrintable(r.left[0]));
        QVERIFY(kelvo::proc::leftItemsText(r).startsWith("以下商品的成本未能重新计算"));
        QVERIFY(kelvo::proc::ledgerHasStaleRows(db()));
        // Every other item is what the same documents give without C.
        const QStringList got = cellsOf(db(), {"D", "E"}), expected = cellsOf(oracleDb.db(), {"D", "E"});
        QVERIFY2(got == expected, qPrintable(QStringLiteral("seed %1\n").arg(seed) + posted.join('\n')));

        // The return cancel-audited, C is recomputed and nothing is left.
        QCOMPARE(post(db(), kReturn, true), QString());
        QCOMPARE(computeDate(db()), costs::NothingStale());
        const kelvo::proc::LedgerCostRefresh again = kelvo::proc::refreshLedgerCosts(db());
        QVERIFY(again.left.isEmpty());
        QCOMPARE(db().scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = 'DB1' AND WarehouseNo = "
                             "'W3'")
                     .toDouble(),
                 5.45);
    }

    // While C stays broken, postings of other items neither recompute C's
    // range nor leave the firm stale: generated sequences, several seeds;
    // a failure prints its seed and the shortest run of its documents that
    // still fails.
    void anotherItemsPostingsLeaveTheBrokenItemAlone()
    {
        for (const unsigned seed : {11u, 2027u, 90210u}) {
            std::mt19937 rng(seed);
            QList<Doc> docs;
            for (int k = 0; k < 8; ++k)
                docs << generatedDoc(rng, k);
            QString fault = brokenCBesideOthers(docs);
            if (fault.isEmpty())
                continue;
            // The shortest failing run: documents dropped one at a time
            // while it still fails.
            for (int i = docs.size() - 1; i >= 0; --i) {
                QList<Doc> fewer = docs;
                fewer.removeAt(i);
                if (const QString f = brokenCBesideOthers(fewer); !f.isEmpty()) {
                    docs = fewer;
                    fault = f;
                }
            }
            QFAIL(qPrintable(QStringLiteral("seed %1: %2\n%3").arg(seed).arg(fault, describe(docs))));
        }
    }

    // Whether C is stale by the firm's old marker or on its own, a posting
    // of C recomputes it from there and is refused naming the return; the
    // refresh recomputes everything else and leaves C stale on its own;
    // cancel-auditing the return makes C current.
    void brokenItemByEitherMarker_data() { methodsAndMarkers(); }
    void brokenItemByEitherMarker()
    {
        QFETCH(int, costType);
        QFETCH(bool, ownMarker);
        useMethod(db(), costType);
        breakC(db(), ownMarker);
        const QString refused = post(db(), {"XC9", "2026-04-05", {pricedLine(MoveKind::SalesDelivery, "W1", "C", 1, 50)}});
        QVERIFY2(refused.contains("编号为[C]的商品在仓库[W3]中经单据【CT1】后尚有库存而成本金额小于零，本单无法审核，"
                                  "请先反审核单据【CT1】"),
                 qPrintable(refused));
        test::TestUser user(db(), QStringLiteral("U1"));
        user.grant(kelvo::proc::companyProfitForm(), FormRights{.search = true}).logIn(QDate(2026, 4, 30));
        const kelvo::proc::LedgerCostRefresh r = kelvo::proc::refreshLedgerCosts(db());
        QCOMPARE(r.left.size(), 1);
        QCOMPARE(firmStaleFrom(db()), costs::NothingStale());
        QCOMPARE(itemsStale(db()), QStringList{"C 2026-03-01 00:00:00"});
        QVERIFY(kelvo::proc::ledgerHasStaleRows(db()));
        QCOMPARE(post(db(), kReturn, true), QString());
        QCOMPARE(computeDate(db()), costs::NothingStale());
        QVERIFY(itemsStale(db()).isEmpty());
        QVERIFY(!kelvo::proc::ledgerHasStaleRows(db()));
    }

    // A month cannot be closed while an item's costs are wrong: the closing
    // is refused as a whole, naming the item, the document after which its
    // costs broke and that it is to be cancel-audited first, with nothing
    // written; once it is, the month closes. Both averages, either marker.
    void closingRefusedByABrokenItem_data() { methodsAndMarkers(); }
    void closingRefusedByABrokenItem()
    {
        QFETCH(int, costType);
        QFETCH(bool, ownMarker);
        test::grantAllRights(db(), "U1");
        test::openAllMonths(db(), 2026);
        useMethod(db(), costType);
        breakC(db(), ownMarker);
        const QStringList tables{"ItemMoveTable", "StockinUnitPriceTable", "MonthInOutStocksTable", "MonthAreaTable",
                                 "MonthRateTable", "CurrentAccountDateTable", "ComputeTable", "ItemCostStale",
                                 "SalesMasterTable"};
        QList<QStringList> before;
        for (const QString &table : tables)
            before << test::tableRows(db(), table);
        const QString refused = closeMarch(db(), costType);
        QVERIFY2(refused.contains("编号为[C]的商品在仓库[W3]中经单据【CT1】后尚有库存而成本金额小于零，2026年3月的帐务无法结算，"
                                  "请先反审核单据【CT1】"),
                 qPrintable(refused));
        test::seedExec(db(), "UPDATE LockTable SET Month_3 = 1 WHERE LockYear = '2026'");
        for (int i = 0; i < tables.size(); ++i)
            QVERIFY2(test::tableRows(db(), tables[i]) == before[i], qPrintable(tables[i]));
        QCOMPARE(post(db(), kReturn, true), QString());
        QCOMPARE(closeMarch(db(), costType), QString());
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM MonthRateTable WHERE TotYear = '2026'").toInt(), 1);
        QCOMPARE(computeDate(db()), costs::NothingStale());
    }
};

KELVO_TEST_GUILESS_MAIN(TestBrokenItem)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_brokenitem.moc"
