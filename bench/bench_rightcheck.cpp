// What the check of a user's right costs a write: short transactions per
// second with one update in them (as every write has), and with the check of a form's right
// (requireRight: the user's rights row held, his employee row, his row of
// the form), by one connection.
//
//   bench_rightcheck sqlite [transactions]
//   bench_rightcheck pg [transactions]     (KELVO_PG_HOST/PORT/USER name the server)
#include "benchmain.h"
#include "core/rightcheck.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

static double perSecond(int count, const std::function<void()> &one)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        one();
    return count / (timer.nsecsElapsed() / 1e9);
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite");
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000;
    qputenv("KELVO_TEST_ENGINE", engine.toLocal8Bit());
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user(db, QStringLiteral("U1"));
    user.grant(QStringLiteral("FrmStockin"));
    test::openAllMonths(db, 2026);  // the one row the update writes
    const double empty = perSecond(count, [&] {
        posting::runDocumentTransaction(db, [&] { db.exec(QStringLiteral("UPDATE LockTable SET Month_1 = Month_1")); });
    });
    const double checked = perSecond(count, [&] {
        writeWithRight(db, QStringLiteral("U1"), QStringLiteral("FrmStockin"), Command::Add,
                       [&] { db.exec(QStringLiteral("UPDATE LockTable SET Month_1 = Month_1")); });
    });
    printf("%s: transactions of one update %.0f/s, with the right checked %.0f/s (%.3f ms a check)\n", qPrintable(engine),
           empty, checked, 1000.0 / checked - 1000.0 / empty);
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_rightcheck)
