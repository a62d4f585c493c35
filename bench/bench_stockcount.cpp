// Stock counts at scale: saving a count of `lines` lines (default 5,000) in
// a warehouse of `items` stocked items (default 100,000) — book quantities
// read again, differences worked out, lines and master written — and
// auditing it; beside reading the same stock rows and inserting the same
// lines with plain prepared statements in one transaction.
//
//   bench_stockcount [sqlite|pg] [items, default 100000] [lines, default 5000]
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).
#include "benchmain.h"
#include "core/rowversion.h"
#include "core/documentdesc.h"
#include "core/stockdocs.h"
#include "db/prepared.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

QString itemNo(int i) { return QString("I%1").arg(i, 7, 10, QChar('0')); }

void fill(db::Database &db, int items)
{
    db::Transaction t(db);
    db.exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '主仓')");
    db::Prepared item(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
                          "EnabledFlag) VALUES (:n, :n, '个', '箱', 12, '否', '正常')");
    db::Prepared stock(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', :n, 10)");
    for (int i = 0; i < items; ++i) {
        item.bind("n", itemNo(i)).exec();
        stock.bind("n", itemNo(i)).exec();
    }
    t.commit();
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int items = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    const int count = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5000;
    qputenv("KELVO_TEST_ENGINE", engine == "pg" ? "pg" : "sqlite");
    try {
        test::TestDatabase t;
        db::Database &db = t.db();
        // The tool's user, who saves directly through the core: every right.
        test::grantAllRights(db, "U1");
        test::addEmployee(db, "E1", "张三");
        test::openAllMonths(db, 2026);
        QElapsedTimer timer;
        timer.start();
        fill(db, items);
        std::printf("%s: %d stocked items filled in %.1f s\n", qPrintable(engine), items, timer.nsecsElapsed() / 1e9);

        // Every (items / count)-th item counted, one in three short by 1.
        QList<StockCountLine> lines;
        const int step = std::max(1, items / count);
        for (int i = 0; i < count; ++i) {
            StockCountLine l;
            l.itm = i + 1;
            l.itemNo = itemNo((i * step) % items);
            l.unit = "个";
            l.counted = i % 3 == 0 ? 9 : 10;
            l.unitPrice = 2;
            lines << l;
        }
        StockDocOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 10);
        o.posting.costType = 1;
        StockDocHeader h;
        h.date = o.today;
        h.warehouseNo = "W1";
        h.person = "E1";

        timer.restart();
        const QString no = saveStockCount(db, h, lines, {}, o);
        const double save = timer.nsecsElapsed() / 1e6;

        timer.restart();
        {
            db::Transaction tx(db);
            db::Prepared read(db, "SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = 'W1' AND ItemNo = :n");
            db::Prepared insert(db, "INSERT INTO CheckStocksDetailTable (CheckStocksNo, Itm, ItemNo, ItemUnit, "
                                    "StocksQuantity, CheckStocksQuantity, DifferenceStocksQuantity, ItemUnitPrice, "
                                    "DifferenceStocksPrice, CheckStocksDetailNote) VALUES ('BARE', :i, :n, '个', :b, :c, "
                                    ":d, 2, :a, '')");
            for (const StockCountLine &l : lines) {
                QSqlQuery &q = read.bind("n", l.itemNo).exec();
                const double book = q.next() ? q.value(0).toDouble() : 0;
                insert.bind("i", l.itm)
                    .bind("n", l.itemNo)
                    .bind("b", book)
                    .bind("c", l.counted)
                    .bind("d", l.counted - book)
                    .bind("a", 2 * (l.counted - book))
                    .exec();
            }
            tx.commit();
        }
        const double bare = timer.nsecsElapsed() / 1e6;
        std::printf("save of a %d-line count   %8.1f ms   bare reads + inserts %8.1f ms   ratio %.2f\n", count, save,
                    bare, bare > 0 ? save / bare : 0.0);

        timer.restart();
        auditStockDoc(db, describedKind("FrmCheckStocks"), no, currentRowVersion(db, "CheckStocksMasterTable", "CheckStocksNo", no),
                      o);
        std::printf("audit of the count          %8.1f ms (%d lines with a difference)\n",
                    timer.nsecsElapsed() / 1e6, (count + 2) / 3);
        timer.restart();
        cancelAuditStockDoc(db, describedKind("FrmCheckStocks"), no, o);
        std::printf("cancel-audit of the count   %8.1f ms\n", timer.nsecsElapsed() / 1e6);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_stockcount)
