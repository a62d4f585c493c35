// KELVO_DB_TEST
// The cost procedures read the ledger as the engine orders and stores it.
// Their own comparison of the ledger's texts (document numbers, warehouse
// and item numbers), by which they sort the rows they read in pieces, is
// the engine's order of those columns: ASCII letters of both cases, the
// signs between the upper and the lower case letters, digits, letters
// beyond ASCII (lower case: a PostgreSQL database folds the case of those
// by its character classes), Chinese, characters beyond the first plane,
// one text the start of another. Rows read as runs are put in
// ledger order as a stable sort by the ledger key puts them. An amount
// column read back is the decimal that was stored, for every amount the
// ledger may record. Oracles: the server itself (its comparison of the
// ledger's column types; its reading of a decimal into the column's
// double), and std::stable_sort by compareLedgerKeys.
// KELVO_COSTLEDGER_SEED repeats a run; a failure prints its seed and case.
#include "db/costshared.h"
#include "db/database.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace proc = kelvo::db::proc;
namespace cost = kelvo::db::proc::cost;

quint32 runSeed()
{
    bool ok = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("KELVO_COSTLEDGER_SEED", &ok));
    return ok ? seed : QRandomGenerator::global()->generate();
}

// A text from pieces the engines and the comparison may read apart.
QString drawText(QRandomGenerator &gen)
{
    static const QStringList pieces = {
        QStringLiteral("a"),  QStringLiteral("A"),  QStringLiteral("z"),  QStringLiteral("Z"),
        QStringLiteral("m"),  QStringLiteral("0"),  QStringLiteral("9"),  QStringLiteral("-"),
        QStringLiteral("["),  QStringLiteral("_"),  QStringLiteral("`"),  QStringLiteral("~"),
        QStringLiteral(" "),  QStringLiteral("é"),  QStringLiteral("ß"),
        QStringLiteral("ａ"), QStringLiteral("仓"), QStringLiteral("货"),
        QStringLiteral("\U0001F600"), QStringLiteral("\U00020000"), QStringLiteral("\uFFFD"),
        QStringLiteral("\uFF61"), QStringLiteral("CG26")};
    QString t;
    const int n = int(gen.bounded(0, 6));
    for (int i = 0; i < n; ++i)
        t += pieces[int(gen.bounded(int(pieces.size())))];
    return t;
}

// b made from a as the ledger's texts differ: late, by case, by a piece
// more or less, or not at all.
QString drawNeighbour(QRandomGenerator &gen, const QString &a)
{
    switch (gen.bounded(5)) {
    case 0:
        return a;
    case 1: {
        QString upper = a;
        for (QChar &c : upper)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
        return upper;
    }
    case 2:
        return a + drawText(gen);
    case 3: {
        // Its start, a whole character at the end.
        qsizetype cut = qsizetype(gen.bounded(a.size() + 1));
        if (cut > 0 && a[cut - 1].isHighSurrogate())
            --cut;
        return a.left(cut) + drawText(gen);
    }
    default:
        return drawText(gen);
    }
}

class TestCostLedger : public QObject {
    Q_OBJECT
private slots:
    void textOrderIsTheEngines()
    {
        test::TestDatabase t;
        const bool pg = t.isPostgres();
        // The ledger's text columns as each engine compares them.
        const QString x = pg ? QStringLiteral("CAST(:a AS citext) COLLATE \"C\"") : QStringLiteral(":a COLLATE NOCASE");
        const QString y = pg ? QStringLiteral("CAST(:b AS citext) COLLATE \"C\"") : QStringLiteral(":b COLLATE NOCASE");
        const QString sql = QStringLiteral("SELECT CASE WHEN %1 < %2 THEN -1 WHEN %1 > %2 THEN 1 ELSE 0 END").arg(x, y);
        struct Pair {
            QString a, b;
        };
        // Fixed cases: the signs between the cases, a pair beyond the
        // first plane against the last character of it, a text and its
        // start.
        QList<Pair> pairs = {{"[", "a"},  {"[", "A"}, {"_", "Z"},         {"abc", "ABC"}, {"ab", "ABc"},
                             {"é", "z"},  {"ａ", "Z"}, {"\U0001F600", "\uFFFD"}, {"\U0001F600a", "\U0001F600B"},
                             {"", "a"},   {"CG2603-1", "cg2603-01"}};
        const quint32 seed = runSeed();
        QRandomGenerator gen(seed);
        for (int i = 0; i < 600; ++i) {
            const QString a = drawText(gen);
            pairs.append({a, drawNeighbour(gen, a)});
        }
        for (const Pair &p : std::as_const(pairs)) {
            // (An empty text is bound as one, never as NULL.)
            const QString a = p.a.isNull() ? QStringLiteral("") : p.a, b = p.b.isNull() ? QStringLiteral("") : p.b;
            const int engine = t->scalar(sql, {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}}).toInt();
            const int ours = cost::compareText(p.a, p.b);
            const int sign = ours < 0 ? -1 : ours > 0 ? 1 : 0;
            QVERIFY2(sign == engine, qPrintable(QStringLiteral("seed %1: \"%2\" against \"%3\": the engine says %4, "
                                                               "the comparison %5")
                                                    .arg(seed)
                                                    .arg(p.a, p.b)
                                                    .arg(engine)
                                                    .arg(sign)));
            // And it is one order: turned round, the answer turns round.
            const int back = cost::compareText(p.b, p.a);
            QCOMPARE(back < 0 ? -1 : back > 0 ? 1 : 0, -sign);
        }
    }

    void rowsReadAsRunsComeInLedgerOrder()
    {
        const quint32 seed = runSeed();
        QRandomGenerator gen(seed);
        const QStringList dates = {"2026-03-01", "2026-03-02", "2026-04-01"};
        const QStringList times = {"2026-03-01 08:00:00", "2026-03-01 08:00:01", ""};
        const QStringList numbers = {"CG2603001", "cg2603001", "DB2603001", "XS2603001-CG2603001", "仓"};
        for (int c = 0; c < 300; ++c) {
            const int n = int(gen.bounded(0, 60));
            std::vector<cost::LedgerRow> rows;
            for (int i = 0; i < n; ++i) {
                cost::LedgerRow r;
                r.order.date = dates[int(gen.bounded(int(dates.size())))];
                r.order.workTime = times[int(gen.bounded(int(times.size())))];
                r.order.postNo = qint64(gen.bounded(3));
                r.order.relationNo = numbers[int(gen.bounded(int(numbers.size())))];
                r.order.itm = int(gen.bounded(1, 3));
                r.order.out = gen.bounded(2) == 1;
                r.date = r.order.date;
                r.inQty = i;  // where it was read: equal keys keep this order
                rows.push_back(r);
            }
            // Read as runs: a sorted stretch, then rows a posting rewrote
            // standing apart, or in no order at all.
            const auto before = [](const cost::LedgerRow &a, const cost::LedgerRow &b) {
                return proc::compareLedgerKeys(a.order, b.order) < 0;
            };
            if (gen.bounded(2) == 0) {
                const qsizetype cut = n ? qsizetype(gen.bounded(n + 1)) : 0;
                std::stable_sort(rows.begin(), rows.begin() + cut, before);
                std::stable_sort(rows.begin() + cut, rows.end(), before);
                for (int i = 0; i < n; ++i)
                    rows[size_t(i)].inQty = i;
            }
            std::vector<cost::LedgerRow> expected = rows;
            std::stable_sort(expected.begin(), expected.end(), before);
            cost::sortRows(rows);
            QCOMPARE(rows.size(), expected.size());
            for (size_t i = 0; i < rows.size(); ++i)
                QVERIFY2(rows[i].inQty == expected[i].inQty,
                         qPrintable(QStringLiteral("seed %1, case %2: row %3 is the one read %4th, not %5th")
                                        .arg(seed)
                                        .arg(c)
                                        .arg(i)
                                        .arg(rows[i].inQty)
                                        .arg(expected[i].inQty)));
        }
    }

    void storedAmountsReadBackExactly()
    {
        test::TestDatabase t;
        const QString sql = t.isPostgres() ? QStringLiteral("SELECT CAST(:t AS DOUBLE PRECISION)")
                                           : QStringLiteral("SELECT CAST(:t AS REAL)");
        const quint32 seed = runSeed();
        QRandomGenerator gen(seed);
        // Ten-thousandths of every size up to the largest recorded amount,
        // both signs, and the ends.
        QList<qint64> units = {0, 1, -1, 5000, -5000, 15, proc::kRecordedUnits, -proc::kRecordedUnits,
                               proc::kRecordedUnits - 1, 123456789012345};
        for (int i = 0; i < 400; ++i) {
            const qint64 top = qint64(std::pow(10.0, double(gen.bounded(0, 16))));
            const qint64 u = std::min<qint64>(qint64(gen.bounded(quint64(top) + 1)), proc::kRecordedUnits);
            units.append(gen.bounded(2) ? u : -u);
        }
        for (const qint64 u : std::as_const(units)) {
            const qint64 whole = std::llabs(u) / 10000, part = std::llabs(u) % 10000;
            const QString text = QStringLiteral("%1%2.%3")
                                     .arg(u < 0 ? QStringLiteral("-") : QString())
                                     .arg(whole)
                                     .arg(part, 4, 10, QLatin1Char('0'));
            const double stored = t->scalar(sql, {{QStringLiteral("t"), text}}).toDouble();
            QVERIFY2(cost::amountOf(stored).units() == u,
                     qPrintable(QStringLiteral("seed %1: %2 read back as %3 ten-thousandths")
                                    .arg(seed)
                                    .arg(text)
                                    .arg(cost::amountOf(stored).units())));
        }
    }
    void writtenRowsReadBackAsGiven()
    {
        test::TestDatabase t;
        const quint32 seed = runSeed();
        QRandomGenerator gen(seed);
        const proc::StockPair pair{QStringLiteral("W1"), QStringLiteral("A")};
        // Numbers of rows about each size a statement takes.
        const QList<int> sizes = {1, 15, 16, 17, 33, 50, 51, int(gen.bounded(2, 140)), 520};
        for (const int n : sizes) {
            t->exec(QStringLiteral("DELETE FROM ItemMoveTable"));
            {
                db::Transaction tx(t.db());
                for (int i = 0; i < n; ++i)
                    t->exec(QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, "
                                           "ItemNo, MoveType, MoveCase, ItemMoveOutQuantity, ItemMoveWorkDate, "
                                           "ItemMovePostNo) VALUES ('2026-03-01', 'XS2603001', :i, 'W1', 'A', '出库', "
                                           "'销售出库', 1, '2026-03-01 08:00:00', 1)"),
                            {{QStringLiteral("i"), i}});
                tx.commit();
            }
            // Each row's place, by its line (on PostgreSQL a row's place
            // changes when it is written: read again for each round).
            const auto readKeys = [&] {
                QHash<int, QVariant> keys;
                QSqlQuery q = t->exec(QStringLiteral("SELECT ") + cost::rowColumns(t.db()) +
                                      QStringLiteral(" FROM ItemMoveTable"));
                while (q.next()) {
                    const cost::LedgerRow r = cost::readLedgerRow(q, 0);
                    keys.insert(r.order.itm, r.key);
                }
                q.finish();
                return keys;
            };
            struct Written {
                double outUnit = 0, outPrice = 0, bq = 0, bu = 0, bp = 0;
            };
            QHash<int, Written> expected;
            {
                db::Transaction tx(t.db());
                cost::LedgerWriter writer(t.db());
                // Two rounds, each of some rows once (in no order), each
                // written at its flush: a row of both keeps the second.
                // (A row's place stands until the row is written.)
                for (int round = 0; round < 2; ++round) {
                    const QHash<int, QVariant> keys = readKeys();
                    QCOMPARE(keys.size(), n);
                    QList<int> lines;
                    for (int i = 0; i < n; ++i)
                        if (gen.bounded(3) != 0)
                            lines.append(i);
                    std::shuffle(lines.begin(), lines.end(), std::mt19937(gen.generate()));
                    for (const int i : std::as_const(lines)) {
                        const Money price = Money::fromUnits(qint64(gen.bounded(Q_INT64_C(2000000000000))) -
                                                             Q_INT64_C(1000000000000));
                        const Money balance = Money::fromUnits(qint64(gen.bounded(Q_INT64_C(2000000000000))) -
                                                               Q_INT64_C(1000000000000));
                        const Written v{gen.generateDouble() * 1000, price.toDouble(),
                                        double(qint64(gen.bounded(Q_INT64_C(20000000000000))) -
                                               Q_INT64_C(10000000000000)) /
                                            1e10,
                                        gen.generateDouble() * 100, balance.toDouble()};
                        writer.add(pair, keys.value(i), v.outUnit, price, v.bq, v.bu, balance);
                        expected.insert(i, v);
                    }
                    writer.flush();
                }
                tx.commit();
            }
            QSqlQuery back = t->exec(QStringLiteral("SELECT Itm, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
                                                    "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, "
                                                    "ItemMoveStocksPrice FROM ItemMoveTable"));
            int rows = 0;
            while (back.next()) {
                ++rows;
                const int i = back.value(0).toInt();
                const Written v = expected.value(i);  // a row not written keeps its zeros
                const QString where = QStringLiteral("seed %1, %2 rows: line %3").arg(seed).arg(n).arg(i);
                QVERIFY2(back.value(1).toDouble() == v.outUnit, qPrintable(where));
                QVERIFY2(back.value(2).toDouble() == v.outPrice, qPrintable(where));
                QVERIFY2(back.value(3).toDouble() == v.bq, qPrintable(where));
                QVERIFY2(back.value(4).toDouble() == v.bu, qPrintable(where));
                QVERIFY2(back.value(5).toDouble() == v.bp, qPrintable(where));
            }
            QCOMPARE(rows, n);
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostLedger)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costledger.moc"
