// How SQLite may keep amounts exactly, measured on the ledger of a database
// filled by bench_filldb: the sum of an amount column by SUM over REAL (not
// exact), by kelvo_msum over REAL (exact in fixed point) and by SUM over the
// same amounts as scaled integers (ten-thousandths, what an integer column
// would hold), each read once to warm the cache and then timed as the best
// of five; and writing a column of amounts as REAL and as integers.
//
//   bench_moneysum <database file>
#include "benchmain.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

double bestOf(db::Database &db, const QString &sql, QVariant *result)
{
    double best = 1e18;
    for (int run = 0; run < 6; ++run) {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q = db.exec(sql);
        q.next();
        *result = q.value(0);
        if (run > 0)
            best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

double timed(db::Database &db, const QString &sql)
{
    QElapsedTimer timer;
    timer.start();
    db::Transaction t(db);
    db.exec(sql);
    t.rollback();
    return timer.nsecsElapsed() / 1e6;
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "bench_moneysum <database file>\n");
        return 2;
    }
    auto db = db::Database::openSqlite(QString::fromLocal8Bit(argv[1]));
    const int rows = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemMoveTable")).toInt();
    std::printf("ItemMoveTable: %d rows\n", rows);
    db->exec(QStringLiteral("CREATE TEMP TABLE ScaledAmounts AS SELECT CAST(ROUND(ItemMoveStocksPrice * 10000) AS "
                            "INTEGER) AS Units, ItemMoveStocksPrice AS Amount FROM ItemMoveTable"));
    struct Case {
        const char *name;
        QString sql;
    };
    const Case cases[] = {
        {"SUM over REAL", QStringLiteral("SELECT SUM(Amount) FROM ScaledAmounts")},
        {"kelvo_msum over REAL", QStringLiteral("SELECT kelvo_msum(Amount) FROM ScaledAmounts")},
        {"SUM over integers", QStringLiteral("SELECT SUM(Units) FROM ScaledAmounts")},
        {"SUM over integers / 10000", QStringLiteral("SELECT SUM(Units) / 10000.0 FROM ScaledAmounts")},
        {"ledger SUM(ItemMoveStocksPrice)", QStringLiteral("SELECT SUM(ItemMoveStocksPrice) FROM ItemMoveTable")},
        {"ledger kelvo_msum(ItemMoveStocksPrice)",
         QStringLiteral("SELECT kelvo_msum(ItemMoveStocksPrice) FROM ItemMoveTable")},
    };
    for (const Case &c : cases) {
        QVariant v;
        const double ms = bestOf(*db, c.sql, &v);
        std::printf("%-40s %8.1f ms  %.4f\n", c.name, ms, v.toDouble());
    }
    std::printf("%-40s %8.1f ms\n", "write REAL rounded (ROUND(x, 4))",
                timed(*db, QStringLiteral("UPDATE ScaledAmounts SET Amount = ROUND(Amount + 0.01, 4)")));
    std::printf("%-40s %8.1f ms\n", "write integers",
                timed(*db, QStringLiteral("UPDATE ScaledAmounts SET Units = Units + 100")));
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_moneysum)
