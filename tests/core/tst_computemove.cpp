// KELVO_DB_TEST
// ComputeMove: opening, in, out and closing per warehouse and item over the
// posted ledger, with hand-worked figures; the period's ends, the narrowing
// to a warehouse or an item, and values that only ever travel bound.
#include "core/documentdesc.h"
#include "core/computemove.h"
#include "core/loginstate.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"
#include "stockmoves.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The ledger the cases read (moving average, two decimals):
//   W1 A  06-01 in 10 @ 2 (20)          before the period
//   W1 A  06-10 in  5 @ 4 (20)          first day of the period
//   W1 A  06-20 out 6 @ 40/15 (16.00)   last day of the period
//   W1 A  06-21 out 1 @ 24/9 (2.67)     after it
//   W2 B  06-01 in  3 @ 1 (3)           before, nothing within
//   W1 C  06-01 in  2 @ 1, 06-02 out 2  before, balance zero
class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        // The user the writes act for, with every right.
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        test::addWarehouse(db, "W2", "门市");
        test::addEmployee(db, "E1", "张三");
        test::addItems(db, {{"A", "个", "箱", 12, false, 0, "扳手"}, {"B", "个", "箱", 12}, {"C", "个", "箱", 12}});
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', ''), "
                "('出库', '领用', '')");
        test::openAllMonths(db, 2026);
        post(describedKind("FrmInStocks"), "W1", "A", QDate(2026, 6, 1), 10, 2);
        post(describedKind("FrmInStocks"), "W2", "B", QDate(2026, 6, 1), 3, 1);
        post(describedKind("FrmInStocks"), "W1", "C", QDate(2026, 6, 1), 2, 1);
        post(describedKind("FrmOutStocks"), "W1", "C", QDate(2026, 6, 2), 2, 0);
        post(describedKind("FrmInStocks"), "W1", "A", QDate(2026, 6, 10), 5, 4);
        post(describedKind("FrmOutStocks"), "W1", "A", QDate(2026, 6, 20), 6, 0);
        post(describedKind("FrmOutStocks"), "W1", "A", QDate(2026, 6, 21), 1, 0);
    }

    void post(const DocumentDescription &kind, const QString &warehouse, const QString &item, const QDate &day, double q, double p)
    {
        test::postStockMove(db, kind, warehouse, item, day, q, p);
    }
};

// warehouse|item|start q|start p|in q|in p|out q|out p|end q|end p
QStringList rows(const QList<proc::MoveTotal> &totals)
{
    QStringList out;
    for (const proc::MoveTotal &r : totals)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
                   .arg(r.WarehouseNo, r.ItemNo)
                   .arg(r.MoveStartQuantity, 0, 'f', 2)
                   .arg(r.MoveStartPrice.toString(2))
                   .arg(r.MoveInQuantity, 0, 'f', 2)
                   .arg(r.MoveInPrice.toString(2))
                   .arg(r.MoveOutQuantity, 0, 'f', 2)
                   .arg(r.MoveOutPrice.toString(2))
                   .arg(r.MoveEndQuantity, 0, 'f', 2)
                   .arg(r.MoveEndPrice.toString(2));
    return out;
}

}  // namespace

class TestComputeMove : public QObject {
    Q_OBJECT
private slots:
    void totals_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("expected");

        // Opening 10/20; within: the in of the first day and the out of the
        // last; the out of 06-21 stays out. B has an opening only; C's
        // opening is zero and nothing moved, so it is not listed.
        QTest::newRow("period") << "2026-06-10" << "2026-06-20" << "" << ""
                                << QStringList{"W1|A|10.00|20.00|5.00|20.00|6.00|16.00|9.00|24.00",
                                               "W2|B|3.00|3.00|0.00|0.00|0.00|0.00|3.00|3.00"};
        // The full range: everything is movement, nothing is opening.
        QTest::newRow("full range") << "1900-01-01" << "9999-12-31" << "" << ""
                                    << QStringList{"W1|A|0.00|0.00|15.00|40.00|7.00|18.67|8.00|21.33",
                                                   "W1|C|0.00|0.00|2.00|2.00|2.00|2.00|0.00|0.00",
                                                   "W2|B|0.00|0.00|3.00|3.00|0.00|0.00|3.00|3.00"};
        // One day after the period's out: the closing of 06-20 is the opening.
        QTest::newRow("after") << "2026-06-21" << "2026-06-30" << "W1" << ""
                               << QStringList{"W1|A|9.00|24.00|0.00|0.00|1.00|2.67|8.00|21.33"};
        QTest::newRow("one warehouse") << "2026-06-10" << "2026-06-20" << "W2" << ""
                                       << QStringList{"W2|B|3.00|3.00|0.00|0.00|0.00|0.00|3.00|3.00"};
        QTest::newRow("one item") << "1900-01-01" << "9999-12-31" << "" << "C"
                                  << QStringList{"W1|C|0.00|0.00|2.00|2.00|2.00|2.00|0.00|0.00"};
        // Numbers compare without regard to case, as everywhere.
        QTest::newRow("case") << "2026-06-10" << "2026-06-20" << "w1" << "a"
                              << QStringList{"W1|A|10.00|20.00|5.00|20.00|6.00|16.00|9.00|24.00"};
        QTest::newRow("before anything") << "2026-01-01" << "2026-05-31" << "" << "" << QStringList{};
        QTest::newRow("unknown warehouse") << "1900-01-01" << "9999-12-31" << "W9" << "" << QStringList{};
    }
    void totals()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, warehouse);
        QFETCH(QString, item);
        QFETCH(QStringList, expected);
        Fixture f;
        QCOMPARE(rows(proc::ComputeMove(f.db, from, to, warehouse, item)), expected);
    }

    // Amounts are exact sums of the ledger's amounts, as everywhere money
    // is summed: 1.1 + 2.2 is 3.3, not the binary sum 3.3000000000000003,
    // and the closing amount is the exact sum of every row up to the end.
    //   W2 D  06-01 in 1 @ 1.1, 06-02 in 1 @ 2.2    before the period
    //   W2 D  06-10 in 1 @ 1.1, 06-11 in 1 @ 2.2    within it
    //   W2 D  06-15 out 1 @ 6.6/4 (1.65)            within it
    void amountsSumExactly_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<double>>("expected");  // start, in, out, end
        QTest::newRow("opening, in and out") << "2026-06-10" << "2026-06-20" << QList<double>{3.3, 3.3, 1.65, 4.95};
        QTest::newRow("in only") << "2026-06-01" << "2026-06-11" << QList<double>{0, 6.6, 0, 6.6};
        QTest::newRow("opening only") << "2026-06-03" << "2026-06-09" << QList<double>{3.3, 0, 0, 3.3};
    }
    void amountsSumExactly()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<double>, expected);
        Fixture f;
        test::addItems(f.db, {{"D", "个", "箱", 12}});
        f.post(describedKind("FrmInStocks"), "W2", "D", QDate(2026, 6, 1), 1, 1.1);
        f.post(describedKind("FrmInStocks"), "W2", "D", QDate(2026, 6, 2), 1, 2.2);
        f.post(describedKind("FrmInStocks"), "W2", "D", QDate(2026, 6, 10), 1, 1.1);
        f.post(describedKind("FrmInStocks"), "W2", "D", QDate(2026, 6, 11), 1, 2.2);
        f.post(describedKind("FrmOutStocks"), "W2", "D", QDate(2026, 6, 15), 1, 0);
        const QList<proc::MoveTotal> r = proc::ComputeMove(f.db, from, to, "W2", "D");
        QCOMPARE(r.size(), 1);
        const QList<Money> got{r[0].MoveStartPrice, r[0].MoveInPrice, r[0].MoveOutPrice, r[0].MoveEndPrice};
        for (int i = 0; i < got.size(); ++i)  // exactly, not nearly
            QVERIFY2(got[i] == Money::of(expected[i]), qPrintable(QString("%1: %2").arg(i).arg(got[i].toString(4))));
    }

    // The names of the warehouse and item come along; the result columns
    // are those the grid is told of, in their order and spelling.
    void namesAndColumns()
    {
        Fixture f;
        const QList<proc::MoveTotal> r = proc::ComputeMove(f.db, "2026-06-10", "2026-06-20", "W1", "A");
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].WarehouseName, QStringLiteral("主仓"));
        QCOMPARE(r[0].ItemName, QStringLiteral("扳手"));
        QCOMPARE(r[0].ItemUnit, QStringLiteral("个"));
        const proc::MoveStatement s = proc::ComputeMoveSql("2026-06-10", "2026-06-20", "", "");
        QSqlQuery q = f.db.exec(s.text, s.params);
        QStringList names;
        for (int i = 0; i < q.record().count(); ++i)
            names << f.db.fieldName(q.record().fieldName(i));
        QCOMPARE(names, proc::computeMoveFields());
        // Every column has its caption.
        for (const QString &c : names)
            QVERIFY2(f.db.scalar("SELECT COUNT(*) FROM DBFieldTable WHERE FieldNo = :f", {{"f", c}}).toInt() == 1,
                     qPrintable(c));
    }

    // Dates and numbers are bound, never part of the text: a quote is a
    // character of a number like any other, and two statements can stand
    // side by side.
    void valuesAreBound()
    {
        Fixture f;
        const proc::MoveStatement a = proc::ComputeMoveSql("2026-06-10", "2026-06-20", "W'1", "A%");
        QVERIFY(!a.text.contains("2026"));
        QVERIFY(!a.text.contains("W'1"));
        QVERIFY(!a.text.contains("A%"));
        QCOMPARE(a.params.size(), 4);
        QVERIFY(f.db.exec(a.text, a.params).next() == false);
        const proc::MoveStatement b = proc::ComputeMoveSql("2026-06-10", "2026-06-20", "", "");
        for (const auto &p : b.params)
            for (const auto &o : a.params)
                QVERIFY(p.first != o.first);
        QCOMPARE(b.params.size(), 2);
    }
};

KELVO_TEST_GUILESS_MAIN(TestComputeMove)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_computemove.moc"
