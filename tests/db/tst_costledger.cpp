// KELVO_DB_TEST
// The cost procedures read the ledger as the engine orders and stores it.
// Their own comparison of the ledger's texts (document numbers, warehouse
// and item numbers), by which they sort the rows they read in pieces, is
// the engine's order of the ledger: every letter as it is typed (ASCII and
// beyond, both cases, full-width, Chinese, beyond the first plane; ASCII
// letters alone fold, on every server), the signs between the upper and
// the lower case letters, digits, one text the start of another; rows the
// engine orders and reads from a position stand as the comparison puts
// them, and a database from before this order is stale where its rows
// stand otherwise now. Rows read as runs are put in
// ledger order as a stable sort by the ledger key puts them. An amount
// column read back is the decimal that was stored, for every amount the
// ledger may record; the writer's last write of a row stands. Oracles: the
// server itself (its comparison of the ledger's column types; the rows in
// its ledger order; its reading of a decimal into the column's double),
// and std::stable_sort by compareLedgerKeys.
// KELVO_COSTLEDGER_SEED repeats a run; a failure prints its seed and case.
#include "db/costshared.h"
#include "db/database.h"
#include "db/schema.h"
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

// A text from pieces the engines and the comparison may read apart:
// letters of both cases in and beyond ASCII (a PostgreSQL database folds
// those beyond by its character classes), full-width letters and digits,
// Chinese, the signs between the cases, characters beyond the first plane.
QString drawText(QRandomGenerator &gen)
{
    static const QStringList pieces = {
        QStringLiteral("a"),  QStringLiteral("A"),  QStringLiteral("z"),  QStringLiteral("Z"),
        QStringLiteral("m"),  QStringLiteral("0"),  QStringLiteral("9"),  QStringLiteral("-"),
        QStringLiteral("["),  QStringLiteral("_"),  QStringLiteral("`"),  QStringLiteral("~"),
        QStringLiteral(" "),  QStringLiteral("é"),  QStringLiteral("É"),  QStringLiteral("ß"),
        QStringLiteral("ẞ"),  QStringLiteral("Ä"),  QStringLiteral("ä"),  QStringLiteral("Ω"),
        QStringLiteral("ω"),  QStringLiteral("İ"),  QStringLiteral("ı"),  QStringLiteral("Ж"),
        QStringLiteral("ж"),  QStringLiteral("ǅ"),  QStringLiteral("ａ"), QStringLiteral("Ａ"),
        QStringLiteral("ｚ"), QStringLiteral("Ｚ"), QStringLiteral("０"), QStringLiteral("仓"),
        QStringLiteral("货"), QStringLiteral("\U0001F600"), QStringLiteral("\U00020000"),
        QStringLiteral("\U00010400"), QStringLiteral("\U00010428"), QStringLiteral("\uFFFD"),
        QStringLiteral("\uFF61"), QStringLiteral("CG26"), QStringLiteral("cg26")};
    QString t;
    const int n = int(gen.bounded(0, 6));
    for (int i = 0; i < n; ++i)
        t += pieces[int(gen.bounded(int(pieces.size())))];
    return t;
}

// b made from a as the ledger's texts differ: late, by case (every letter
// that has one), by a piece more or less, or not at all.
QString drawNeighbour(QRandomGenerator &gen, const QString &a)
{
    switch (gen.bounded(6)) {
    case 0:
        return a;
    case 1:
        return a.toUpper();
    case 2:
        return a.toLower();
    case 3:
        return a + drawText(gen);
    case 4: {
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

QString joined(const QList<int> &lines)
{
    QStringList t;
    for (const int l : lines)
        t << QString::number(l);
    return t.join(QLatin1Char(','));
}

// A ledger row of pair (W1, A) at one date, entry time and posting, told
// apart by its document number and line.
void insertLedgerRow(test::TestDatabase &t, const QString &relationNo, int itm, bool out)
{
    t->exec(QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                           "MoveCase, ItemMoveWorkDate, ItemMovePostNo) VALUES ('2026-03-01', :r, :i, 'W1', 'A', :t, "
                           "'销售出库', '2026-03-01 08:00:00', 1)"),
            {{QStringLiteral("r"), relationNo.isNull() ? QStringLiteral("") : relationNo},
             {QStringLiteral("i"), itm},
             {QStringLiteral("t"), out ? QStringLiteral("出库") : QStringLiteral("入库")}});
}

// A list of write numbers, shortened past a dozen.
QString describeWrites(const QList<int> &writes)
{
    QStringList parts;
    for (qsizetype i = 0; i < writes.size() && i < 12; ++i)
        parts << QString::number(writes[i]);
    if (writes.size() > 12)
        parts << QStringLiteral("... (%1 in all)").arg(writes.size());
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char(' '));
}

// The lines of the pair's rows in the engine's ledger order.
QList<int> linesInEngineOrder(test::TestDatabase &t)
{
    QList<int> lines;
    QSqlQuery q = t->exec(QStringLiteral("SELECT Itm FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND ItemNo = 'A' "
                                         "ORDER BY ") +
                          proc::ledgerOrderSql(t.db(), false));
    while (q.next())
        lines.append(q.value(0).toInt());
    return lines;
}

class TestCostLedger : public QObject {
    Q_OBJECT
private slots:
    void textOrderIsTheEngines()
    {
        test::TestDatabase t;
        const bool pg = t.isPostgres();
        // The ledger's text columns as each engine compares them.
        // The ledger's text columns as its order has each engine compare
        // them: ASCII letters folded, every other character as it is
        // (PostgreSQL's lower() in the "C" collation; SQLite's NOCASE).
        const QString x = pg ? QStringLiteral("lower(CAST(CAST(:a AS citext) AS text) COLLATE \"C\")")
                             : QStringLiteral(":a COLLATE NOCASE");
        const QString y = pg ? QStringLiteral("lower(CAST(CAST(:b AS citext) AS text) COLLATE \"C\")")
                             : QStringLiteral(":b COLLATE NOCASE");
        const QString sql = QStringLiteral("SELECT CASE WHEN %1 < %2 THEN -1 WHEN %1 > %2 THEN 1 ELSE 0 END").arg(x, y);
        struct Pair {
            QString a, b;
        };
        // Fixed cases: the signs between the cases, a pair beyond the
        // first plane against the last character of it, a text and its
        // start.
        QList<Pair> pairs = {{"[", "a"},  {"[", "A"}, {"_", "Z"},         {"abc", "ABC"}, {"ab", "ABc"},
                             {"é", "z"},  {"ａ", "Z"}, {"\U0001F600", "\uFFFD"}, {"\U0001F600a", "\U0001F600B"},
                             {"", "a"},   {"CG2603-1", "cg2603-01"}, {"é", "É"}, {"Éa", "éB"},
                             {"ａ", "Ａ"}, {"ß", "ẞ"}, {"ı", "I"}, {"Ж1", "ж0"}, {"\U00010400", "\U00010428"}};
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

    // Rows of one pair at one date, entry time and posting, told apart by
    // their document numbers: the engine's ORDER BY of the ledger is the
    // comparison's order, and the rows read from a position (the last one
    // before it beside them) are those the engine puts from that position
    // on. Oracle: the engine's order with a probe row at the position (line
    // 0, incoming: the first row of its position).
    void ledgerOrderAndWindowsAreTheEngines()
    {
        test::TestDatabase t;
        const quint32 seed = runSeed();
        QRandomGenerator gen(seed);
        const auto keyOf = [](const QString &no, int itm, bool out) {
            proc::LedgerKey k;
            k.date = QStringLiteral("2026-03-01");
            k.workTime = QStringLiteral("2026-03-01 08:00:00");
            k.postNo = 1;
            k.relationNo = no;
            k.itm = itm;
            k.out = out;
            return k;
        };
        cost::WindowReader reader(t.db());
        for (int c = 0; c < 60; ++c) {
            t->exec(QStringLiteral("DELETE FROM ItemMoveTable"));
            const int n = int(gen.bounded(2, 24));
            const QString near = drawText(gen);
            QHash<int, proc::LedgerKey> keys;  // by line
            for (int i = 1; i <= n; ++i) {
                const proc::LedgerKey k =
                    keyOf(gen.bounded(3) ? drawNeighbour(gen, near) : drawText(gen), i, gen.bounded(2) == 1);
                insertLedgerRow(t, k.relationNo, i, k.out);
                keys.insert(i, k);
            }
            const auto describe = [&](int x, int y) {
                return QStringLiteral("seed %1, case %2: line %3 (\"%4\", %5) and line %6 (\"%7\", %8)")
                    .arg(seed)
                    .arg(c)
                    .arg(x)
                    .arg(keys[x].relationNo)
                    .arg(keys[x].out ? QStringLiteral("out") : QStringLiteral("in"))
                    .arg(y)
                    .arg(keys[y].relationNo)
                    .arg(keys[y].out ? QStringLiteral("out") : QStringLiteral("in"));
            };
            // The engine's order, checked pair by pair of neighbours: a
            // failure names the two rows alone.
            const QList<int> engine = linesInEngineOrder(t);
            QCOMPARE(engine.size(), n);
            for (int i = 0; i + 1 < n; ++i)
                QVERIFY2(proc::compareLedgerKeys(keys[engine[i]], keys[engine[i + 1]]) < 0,
                         qPrintable(describe(engine[i], engine[i + 1]) + QStringLiteral(": the engine puts them in "
                                                                                         "this order, the comparison "
                                                                                         "not")));
            // A position among them, and where the engine puts it.
            const QString from = gen.bounded(2) ? keys[int(gen.bounded(1, n + 1))].relationNo : drawNeighbour(gen, near);
            insertLedgerRow(t, from, 0, false);
            const QList<int> withProbe = linesInEngineOrder(t);
            t->exec(QStringLiteral("DELETE FROM ItemMoveTable WHERE Itm = 0"));
            const qsizetype at = withProbe.indexOf(0);
            const QList<int> expected = withProbe.mid(at + 1);
            cost::WindowReader::Part part{QStringLiteral("W1"), QStringLiteral("A"), keyOf(from, 0, false)};
            // One part, and (PostgreSQL) as many as go in arrays.
            for (const size_t parts : {size_t(1), size_t(cost::WindowReader::kBatch + 1)}) {
                const std::vector<cost::WindowReader::Result> read =
                    reader.read(std::vector<cost::WindowReader::Part>(parts, part));
                for (const cost::WindowReader::Result &r : read) {
                    QList<int> lines;
                    for (const cost::LedgerRow &row : r.rows)
                        lines.append(row.order.itm);
                    const QString where = QStringLiteral("seed %1, case %2, %3 parts: from \"%4\"")
                                              .arg(seed)
                                              .arg(c)
                                              .arg(parts)
                                              .arg(from);
                    QVERIFY2(lines == expected,
                             qPrintable(where + QStringLiteral(": read lines %1, the engine's %2")
                                                    .arg(joined(lines), joined(expected))));
                    QVERIFY2(r.hadStart == (at > 0), qPrintable(where));
                    if (at > 0)
                        QVERIFY2(r.start.order.itm == withProbe[at - 1], qPrintable(where));
                }
            }
        }
    }

    // A database kept in the ledger's earlier order (on PostgreSQL the
    // server's folding of document numbers) is stale, once upgraded, from
    // the first date at which two rows of a pair stand otherwise now, and
    // only then.
    void ledgerInAnEarlierOrderIsStaleAfterTheUpgrade()
    {
        struct Case {
            const char *name;
            QList<std::pair<QString, QString>> rows;  // date, document number of pair (W1, A)
            QString computeDate;                      // before the upgrade
            QString expected;                         // after it
        };
        const QString none = proc::NothingStale();
        // ASCII letters fold alike before and after.
        const QList<Case> cases = {
            {"ASCII letters of both cases", {{"2026-03-01", "CG1"}, {"2026-03-05", "B1"}, {"2026-03-05", "a1"},
                                             {"2026-03-05", "b1"}, {"2026-04-01", "_1"}, {"2026-04-01", "a1"}},
             none, none},
            {"stale already", {{"2026-03-07", "cg1"}, {"2026-03-07", "CG1"}},
             QStringLiteral("2026-02-01 08:00:00"), QStringLiteral("2026-02-01 08:00:00")},
        };
        QList<Case> all = cases;
        // Beyond ASCII the old order was the server's folding (PostgreSQL;
        // a server whose character classes fold no such letter kept them
        // apart, in the order they keep now).
        all.append({"letters beyond ASCII", {{"2026-03-06", "CG1"}, {"2026-03-09", "é1"}, {"2026-03-09", "É1"}},
                    none, none});
        // The step that brought the order in, from the database before it.
        int step = 0;
        for (const db::schema::Step &st : db::schema::steps())
            if (st.name == QLatin1String("ledger_folded_numbers"))
                step = st.version;
        QVERIFY(step > 0);
        for (const Case &k : std::as_const(all)) {
            test::TestDatabase t(true, step - 1);
            QString expected = k.expected;
            if (t.isPostgres() && k.rows.size() == 3 &&
                t->scalar(QStringLiteral("SELECT CAST(:a AS citext) = CAST(:b AS citext)"),
                          {{QStringLiteral("a"), k.rows[1].second}, {QStringLiteral("b"), k.rows[2].second}})
                    .toBool())
                expected = k.rows[1].first + QStringLiteral(" 00:00:00");
            int line = 0;
            for (const auto &[date, no] : k.rows)
                t->exec(QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, "
                                       "MoveType, MoveCase, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, :r, :i, 'W1', "
                                       "'A', '入库', '采购入库', :w, 0)"),
                        {{QStringLiteral("d"), date},
                         {QStringLiteral("r"), no},
                         {QStringLiteral("i"), ++line},
                         {QStringLiteral("w"), date + QStringLiteral(" 08:00:00")}});
            t->exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :c"), {{QStringLiteral("c"), k.computeDate}});
            db::schema::upgrade(t.db(), step);
            const QString stale = t->scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString();
            QVERIFY2(stale == expected, qPrintable(QStringLiteral("%1: stale from %2, not %3")
                                                       .arg(QLatin1String(k.name), stale, expected)));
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

    // A row written more than once keeps its last write, among rows
    // written once, at each size the writer sends otherwise (one row, a
    // few, arrays in binary form, more than it holds before it sends on
    // either engine), whether the writes fall within one flush or
    // straddle flushes, the caller's or the writer's own: a row's address
    // as it was read stands for it to the end of the transaction, though
    // on PostgreSQL a written row moves. Some rows, once written, are
    // removed by that address (as a shortfall adjustment the procedure
    // booked before goes).
    void lastWriteOfARowStandsAcrossFlushes()
    {
        test::TestDatabase t;
        const quint32 seed = runSeed();
        QRandomGenerator gen(seed);
        const proc::StockPair pair{QStringLiteral("W1"), QStringLiteral("A")};
        // How often the caller flushes between two writes: never, now and
        // then, nearly every few writes.
        const QList<int> flushEvery = {0, 150, 7};
        for (const int n : {1, 2, 12, 40, 70, 900, 1300}) {
            for (const int every : flushEvery) {
                t->exec(QStringLiteral("DELETE FROM ItemMoveTable"));
                {
                    db::Transaction tx(t.db());
                    for (int i = 0; i < n; ++i)
                        insertLedgerRow(t, QStringLiteral("XS2603001"), i, true);
                    tx.commit();
                }
                QHash<int, QVariant> keys;
                {
                    QSqlQuery q = t->exec(QStringLiteral("SELECT ") + cost::rowColumns(t.db()) +
                                          QStringLiteral(" FROM ItemMoveTable"));
                    while (q.next()) {
                        const cost::LedgerRow r = cost::readLedgerRow(q, 0);
                        keys.insert(r.order.itm, r.key);
                    }
                }
                QCOMPARE(keys.size(), n);
                // Each row once to three times, the writes in no order: a
                // row's last write is the one its line holds last.
                QList<int> writes;
                for (int i = 0; i < n; ++i)
                    for (int w = int(gen.bounded(1, 4)); w > 0; --w)
                        writes.append(i);
                std::shuffle(writes.begin(), writes.end(), std::mt19937(gen.generate()));
                QSet<int> removed;
                for (int i = 0; i < n; ++i)
                    if (gen.bounded(10) == 0)
                        removed.insert(i);
                QHash<int, qint64> last;
                QList<int> flushedAfter;  // the writes after which the caller flushed
                {
                    db::Transaction tx(t.db());
                    cost::LedgerWriter writer(t.db());
                    for (qsizetype w = 0; w < writes.size(); ++w) {
                        const int i = writes[w];
                        const qint64 units = qint64(gen.bounded(Q_INT64_C(2000000000))) - Q_INT64_C(1000000000);
                        const Money m = Money::fromUnits(units);
                        writer.add(pair, keys.value(i), double(units), m, double(units), double(units), m);
                        last.insert(i, units);
                        if (every > 0 && gen.bounded(every) == 0) {
                            flushedAfter.append(int(w));
                            if (gen.bounded(2))
                                writer.flush();
                            else
                                writer.flushRows();
                        }
                    }
                    for (const int i : std::as_const(removed))
                        writer.remove(keys.value(i));
                    writer.flush();
                    tx.commit();
                }
                QSqlQuery back =
                    t->exec(QStringLiteral("SELECT Itm, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
                                           "ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable"));
                QSet<int> seen;
                while (back.next()) {
                    const int i = back.value(0).toInt();
                    seen.insert(i);
                    const qint64 want = last.value(i);
                    const QString where =
                        QStringLiteral("seed %1, %2 rows, %3 writes, flushes after writes %4: line %5 holds %6, "
                                       "its last write %7%8")
                            .arg(seed)
                            .arg(n)
                            .arg(writes.size())
                            .arg(describeWrites(flushedAfter))
                            .arg(i)
                            .arg(back.value(1).toDouble())
                            .arg(want)
                            .arg(removed.contains(i) ? QStringLiteral(" (it was removed)") : QString());
                    QVERIFY2(!removed.contains(i), qPrintable(where));
                    QVERIFY2(back.value(1).toDouble() == double(want), qPrintable(where));
                    QVERIFY2(cost::amountOf(back.value(2).toDouble()).units() == want, qPrintable(where));
                    QVERIFY2(back.value(3).toDouble() == double(want), qPrintable(where));
                    QVERIFY2(cost::amountOf(back.value(4).toDouble()).units() == want, qPrintable(where));
                }
                QCOMPARE(seen.size(), n - removed.size());
            }
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostLedger)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costledger.moc"
