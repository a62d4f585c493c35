// KELVO_DB_TEST
// The conservation check reads an item's value exactly at every size the
// program records: generated ledgers whose amounts lie anywhere within the
// bound of a recorded amount (±100,000,000,000.0000), a third of them within
// ten units of a ten-thousandth of either end, against the sums of the
// amounts as the test wrote them, in ten-thousandths, apart from the check.
// An amount beyond the bound (only a test's lifted range writes one; a REAL
// column holds four places only below 2^39) is no exact reading: the check
// leaves such an item unjudged, where a ten-thousandth off within the bound
// is refused. KELVO_READING_CASES sets the number of ledgers,
// KELVO_READING_SEED the first seed.
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include "costlines.h"
#include <QtTest>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

// A row as written: amounts in ten-thousandths.
struct Written {
    QString date, wh, type, moveCase;
    std::int64_t in = 0, out = 0, held = 0;
};

// An amount within the bound: a third near its upper end, a third near
// its lower end, the rest anywhere.
std::int64_t amountUnits(std::mt19937 &g)
{
    const std::int64_t bound = Money::kLimitUnits;
    std::uniform_int_distribution<std::int64_t> any(-bound, bound), near(0, 100000);
    switch (std::uniform_int_distribution<int>(0, 2)(g)) {
    case 0:
        return bound - near(g);
    case 1:
        return -bound + near(g);
    default:
        return any(g);
    }
}

// Three warehouses, each a row before March and one to six rows in it
// (receipts, goods sent back, deliveries, transfers out and in), one row
// a day per warehouse.
QList<Written> ledgerOf(quint32 seed)
{
    std::mt19937 g(seed);
    static const std::pair<const char *, const char *> kinds[] = {
        {"入库", "采购入库"}, {"入库", "采购退货"}, {"出库", "销售出库"}, {"出库", "调拨出库"}, {"入库", "调拨入库"}};
    QList<Written> rows;
    for (const char *wh : {"W1", "W2", "W3"}) {
        rows.append({"2026-02-10", wh, "入库", "采购入库", amountUnits(g), 0, amountUnits(g)});
        const int n = std::uniform_int_distribution<int>(1, 6)(g);
        for (int d = 0; d < n; ++d) {
            const auto &[type, moveCase] = kinds[std::uniform_int_distribution<int>(0, 4)(g)];
            Written w{QStringLiteral("2026-03-%1").arg(d + 1, 2, 10, QLatin1Char('0')), wh, type, moveCase, 0, 0,
                      amountUnits(g)};
            (w.type == QStringLiteral("入库") ? w.in : w.out) = amountUnits(g);
            rows.append(w);
        }
    }
    return rows;
}

QString unitsText(__int128 units)
{
    const bool negative = units < 0;
    unsigned __int128 u = negative ? -units : units;
    QString digits;
    do {
        digits.prepend(QChar('0' + int(u % 10)));
        u /= 10;
    } while (u > 0);
    while (digits.size() < 5)
        digits.prepend('0');
    digits.insert(digits.size() - 4, '.');
    return (negative ? "-" : "") + digits;
}

class TestConservationReading : public QObject {
    Q_OBJECT

    static void write(db::Database &db, const QList<Written> &rows)
    {
        int serial = 0;
        for (const Written &w : rows) {
            ++serial;
            test::seedExec(db,
                           "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                           "MoveCase, ItemMoveInPrice, ItemMoveOutPrice, ItemMoveStocksPrice, ItemMoveWorkDate, "
                           "ItemMovePostNo) VALUES (:d, :n, 1, :w, 'A', :t, :c, :i, :o, :h, :k, :p)",
                           {{"d", w.date},
                            {"n", QStringLiteral("R%1").arg(serial, 4, 10, QLatin1Char('0'))},
                            {"w", w.wh},
                            {"t", w.type},
                            {"c", w.moveCase},
                            {"i", Money::fromUnits(w.in).toDouble()},
                            {"o", Money::fromUnits(w.out).toDouble()},
                            {"h", Money::fromUnits(w.held).toDouble()},
                            {"k", w.date + " 08:00:00"},
                            {"p", serial}});
        }
    }

private slots:
    // Generated ledgers near the bound, both methods' readings, against
    // sums apart from the check (in 128 bits: no sum can wrap).
    void readsExactlyWithinTheBound()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_READING_CASES") ? qEnvironmentVariableIntValue("KELVO_READING_CASES")
                                                                            : 40;
        const quint32 first = qEnvironmentVariableIsSet("KELVO_READING_SEED")
                                  ? quint32(qEnvironmentVariableIntValue("KELVO_READING_SEED"))
                                  : 5101u;
        test::TestDatabase t;
        db::Database &db = t.db();
        for (int c = 0; c < count; ++c) {
            const quint32 seed = first + quint32(c);
            const QList<Written> rows = ledgerOf(seed);
            test::seedExec(db, "DELETE FROM ItemMoveTable");
            write(db, rows);
            __int128 start = 0, entered = 0, forGood = 0, end = 0;
            QHash<QString, std::int64_t> last;
            for (const Written &w : rows) {
                if (w.date < QStringLiteral("2026-03-01")) {
                    start += w.held;
                } else if (w.moveCase == QStringLiteral("采购入库") || w.moveCase == QStringLiteral("采购退货")) {
                    entered += w.in;
                } else if (w.moveCase == QStringLiteral("销售出库")) {
                    forGood += w.out;
                }
                last[w.wh] = w.held;
            }
            for (const std::int64_t h : std::as_const(last))
                end += h;
            const QString want = QStringList{unitsText(start), unitsText(entered), unitsText(forGood), unitsText(end)}.join(' ');
            for (const int costType : {1, 2}) {
                const proc::ItemValueBalance b = proc::itemValueBalance(db, "A", "2026-03-01", costType);
                const QString got = QStringList{b.start.toString(4), b.entered.toString(4), b.forGood.toString(4),
                                                b.end.toString(4)}
                                        .join(' ');
                QVERIFY2(got == want, qPrintable(QStringLiteral("seed %1, method %2: read %3, written %4")
                                                     .arg(seed)
                                                     .arg(costType)
                                                     .arg(got, want)));
            }
        }
    }

    // Goods worth nearly the bound posted by the program; a ten-thousandth
    // taken from a delivery behind the check is refused, and a balance
    // beyond the bound (as only a lifted range writes one) leaves the item
    // unjudged. Both methods.
    void judgesToTheLastPlaceWithinTheBound_data() { test::costMethodRows(); }
    void judgesToTheLastPlaceWithinTheBound()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed{db};
        const proc::ConservationChecked checked;
        test::addCostItem(db, "A");
        const Money most = Money::fromUnits(Money::kLimitUnits - 1);
        test::postCostDocument(db, costType, "CR1", "2026-03-02", 1,
                               {test::costLine(MoveKind::PurchaseReceipt, "W1", "A", 3, most)});
        test::postCostDocument(db, costType, "DB1", "2026-03-03", 2,
                               {test::costLine(MoveKind::TransferOut, "W1", "A", 2, Money()),
                                test::costLine(MoveKind::TransferIn, "W2", "A", 2, Money())});
        test::postCostDocument(db, costType, "XC1", "2026-03-04", 3,
                               {test::costLine(MoveKind::SalesDelivery, "W2", "A", 1, Money())});
        const proc::ItemValueBalance b = proc::itemValueBalance(db, "A", "2026-03-01", costType);
        QCOMPARE(b.entered, most);
        QVERIFY(b.holds());
        proc::TouchedItems touched;
        touched.add("A", "2026-03-04");
        const auto refused = [&](const char *change) {
            db.begin();
            proc::ConservationBaseline baseline;
            baseline.read(db, touched, costType);
            db.exec(QString::fromUtf8(change));
            try {
                proc::checkConserved(db, touched, costType, &baseline);
            } catch (const proc::CostRefused &e) {
                db.rollback();
                return e.message();
            }
            db.rollback();
            return QString();
        };
        QVERIFY(refused("UPDATE ItemMoveTable SET ItemMoveOutPrice = ItemMoveOutPrice - 0.0001 WHERE RelationNo = 'XC1'")
                    .contains(QStringLiteral("不守恒")));
        QCOMPARE(refused("UPDATE ItemMoveTable SET ItemMoveStocksPrice = 2000000000000.0001 WHERE RelationNo = 'XC1'"),
                 QString());
    }
};

KELVO_TEST_GUILESS_MAIN(TestConservationReading)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_conservationreading.moc"
