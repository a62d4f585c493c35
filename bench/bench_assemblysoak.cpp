// Eight workstations posting at once over shared pairs, many runs under each
// average cost method: receipts, deliveries, transfers between two
// warehouses and assemblies whose products carry a price or take what their
// parts leave with (tests/support/workstationsoak.h). After each run the
// stale costs the postings left are brought up to date, as every figure
// that shows costs does first, and the ledger is compared with a full
// recompute of it: every cost and balance cell to the ten-thousandth, and
// under the moving average every row's balance value against the previous
// row's plus in less out. Every second run refuses negative stock.
//
//   bench_assemblysoak [sqlite|pg] [runs per method, default 200] [workstations, default 8]
//                      [documents per workstation, default 10]
//
// Prints, per method, the runs whose ledger differed, the runs the postings
// left stale, the documents posted, refused and run again, and the time;
// the first differences of a failing run. Exits 1 when any run differed.
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).
#include "benchmain.h"
#include "workstationsoak.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 200;
    const int stations = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 8;
    const int documents = argc > 4 ? std::max(1, QString::fromLocal8Bit(argv[4]).toInt()) : 10;
    qputenv("KELVO_TEST_ENGINE", engine == "pg" ? "pg" : "sqlite");
    int failedRuns = 0;
    try {
        test::TestDatabase t;
        db::Database &db = t.db();
        for (const int costType : {1, 2}) {
            int differed = 0, stale = 0, posted = 0, refused = 0, retried = 0, errors = 0;
            QElapsedTimer timer;
            timer.start();
            for (int r = 0; r < runs; ++r) {
                test::SoakRun run;
                run.costType = costType;
                run.seed = unsigned(1000 * costType + r);
                run.stations = stations;
                run.documents = documents;
                run.refuseShortage = r % 2 == 1;
                const test::SoakOutcome o = test::runSoak(t, db, run);
                posted += o.posted;
                refused += o.refused;
                retried += o.retried;
                stale += o.leftStale ? 1 : 0;
                errors += int(o.errors.size());
                if (!o.errors.isEmpty() || !o.identity.isEmpty() || !o.differences.isEmpty()) {
                    ++differed;
                    if (differed <= 3) {
                        printf("  method %d run %d (seed %u%s): %lld errors, %lld identity breaks, %lld cells differ\n",
                               costType, r, run.seed, run.refuseShortage ? ", negative stock refused" : "",
                               static_cast<long long>(o.errors.size()), static_cast<long long>(o.identity.size()),
                               static_cast<long long>(o.differences.size()));
                        for (const QStringList *l : {&o.errors, &o.identity, &o.differences})
                            for (qsizetype i = 0; i < l->size() && i < 5; ++i)
                                printf("    %s\n", qPrintable(l->at(i)));
                    }
                }
            }
            failedRuns += differed;
            printf("engine %s, %s average: %d runs of %d workstations x %d documents in %.1f s; ledger differed from "
                   "the full recompute in %d runs, left stale by the postings in %d; %d documents posted, %d refused, "
                   "%d run again; %d errors\n",
                   qPrintable(engine), costType == 1 ? "moving" : "monthly", runs, stations, documents,
                   timer.nsecsElapsed() / 1e9, differed, stale, posted, refused, retried, errors);
            fflush(stdout);
        }
    } catch (const std::exception &e) {
        fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return failedRuns == 0 ? 0 : 1;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_assemblysoak)
