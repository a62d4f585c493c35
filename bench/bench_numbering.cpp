// Document numbers drawn per second, by one connection and by four
// concurrent connections (each draw is its own transaction).
//
//   bench_numbering sqlite [draws]
//   bench_numbering pg [draws]     (KELVO_PG_HOST/PORT/USER name the server)
#include "benchmain.h"
#include "core/numbering.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>
#include <vector>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

// Each thread draws drawsEach numbers one after another. The rate is the draws of all threads
// together over the wall time, which also covers starting the threads and opening their
// connections.
static double run(const test::TestDatabase &t, int connections, int drawsEach)
{
    std::vector<std::thread> threads;
    QElapsedTimer timer;
    timer.start();
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&t, drawsEach] {
            // The connection is opened inside the thread because a Qt SQL connection may only be
            // used from the thread that created it.
            auto db = t.connectAgain();
            for (int i = 0; i < drawsEach; ++i) {
                db::Transaction tr(*db);
                if (NextDocumentNumber(*db, "XC", "销售出货单", QDate(2024, 3, 15), 1).isEmpty())
                    qFatal("no number drawn");
                tr.commit();
            }
        });
    }
    // The clock is read only after every thread has finished. Destroying a thread that is still
    // joinable would end the program.
    for (auto &th : threads)
        th.join();
    return connections * drawsEach / (timer.nsecsElapsed() / 1e9);
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite");
    const int draws = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000;
    qputenv("KELVO_TEST_ENGINE", engine.toLocal8Bit());
    test::TestDatabase t;
    const double one = run(t, 1, draws);
    // Integer division: 2000 draws give 500 per connection, while 10 give 2 each, 8 in all.
    const double four = run(t, 4, draws / 4);
    printf("%s: 1 connection %.0f numbers/s, 4 connections %.0f numbers/s\n", qPrintable(engine), one, four);
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_numbering)
