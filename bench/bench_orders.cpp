// Sales orders at scale: changing a 500-line order whose lines carry
// delivered quantities, beside a bare delete and 500 inserts of the same
// lines; and terminating 10,000 ticked orders through the status change,
// beside one bare UPDATE of those orders. The database holds `orders` sales
// orders (default 100,000) of three lines each.
//
//   bench_orders [sqlite|pg] [orders, default 100000]
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).
#include "benchmain.h"
#include "core/documentdesc.h"
#include "core/orderdoc.h"
#include "core/rowversion.h"
#include "db/prepared.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

// Padding to nine digits makes text order equal number order, so 42 becomes SD000000042. The
// BETWEEN of the bare UPDATE in benchMain relies on this.
QString orderNo(int i) { return QString("SD%1").arg(i, 9, 10, QChar('0')); }

// Writes the orders numbered 0 to orders - 1 in one transaction, with two statements prepared once
// and bound again for each row. The masters start as 已审核, the status from which benchMain later
// terminates them. Each line costs 10 × 5 = 50 without tax, and :i serves as both Itm and EstItm.
void fill(db::Database &db, int orders)
{
    db::Transaction t(db);
    db::Prepared m(db, "INSERT INTO SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, "
                       "SalesSpeakforCheckStatus, SalesSpeakforCustomerNo, SalesSpeakforNote) "
                       "VALUES (:n, '2026-06-01', '已审核', 'C1', '')");
    db::Prepared d(db, "INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, "
                       "SalesSpeakforQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesSpeakforPrice, "
                       "SalesSpeakforSalesQuantity, EstItm) VALUES (:n, :i, 'A', '个', 10, 5, 100, 0, 0, 50, 0, :i)");
    for (int o = 0; o < orders; ++o) {
        m.bind("n", orderNo(o)).exec();
        for (int i = 1; i <= 3; ++i)
            d.bind("n", orderNo(o)).bind("i", i).exec();
    }
    t.commit();
}

// Builds the same 500 lines on every call, with itm and estItm running from 1 to 500, so each
// timed change saves identical content over the order and the runs stay comparable.
QList<OrderLine> bigOrderLines()
{
    QList<OrderLine> lines;
    for (int i = 1; i <= 500; ++i) {
        OrderLine l;
        l.itm = i;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 10;
        l.unitPrice = 5;
        l.rate = 17;
        l.estItm = i;
        lines << l;
    }
    return lines;
}

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; of five
// values it returns the one at index 2, and of an even count the upper of the middle two.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int orders = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    qputenv("KELVO_TEST_ENGINE", engine == "pg" ? "pg" : "sqlite");
    try {
        test::TestDatabase t;
        db::Database &db = t.db();
        // The tool's user, who writes directly through the core: every right.
        test::grantAllRights(db, "U1");
        test::addPartner(db, "C1", "华东商贸", "客户");
        test::addItems(db, {{"A", "个"}});
        QElapsedTimer timer;
        timer.start();
        fill(db, orders);
        std::printf("%s: %d orders filled in %.1f s\n", qPrintable(engine), orders, timer.nsecsElapsed() / 1e9);

        // A 500-line unaudited order whose lines have delivered quantities.
        OrderSaveOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 10);
        OrderHeader h;
        h.date = o.today;
        h.customerNo = "C1";
        const QString big = saveNewOrder(db, describedKind("FrmSalesSpeakfor"), h, bigOrderLines(), o);
        // The delivered quantity, 2 of the 10 ordered, is written straight to the table, since
        // bigOrderLines sets none.
        db.exec("UPDATE SalesSpeakforDetailTable SET SalesSpeakforSalesQuantity = 2 WHERE SalesSpeakforNo = :n",
                {{"n", big}});
        // The header was saved without a number; the changes below need it to name the order they
        // replace.
        h.number = big;

        QList<double> change, bare;
        for (int run = 0; run < 5; ++run) {
            timer.restart();
            // The row version is read again in every run, as the save before may have moved it on.
            // That read is an argument of the call, so its time counts as part of the change.
            saveChangedOrder(db, describedKind("FrmSalesSpeakfor"), h, bigOrderLines(),
                             currentRowVersion(db, "SalesSpeakforMasterTable", "SalesSpeakforNo", big), o);
            change << timer.nsecsElapsed() / 1e6;

            timer.restart();
            {
                db::Transaction tx(db);
                // The suffix X keeps the bare rows apart from the real order. In the first run
                // there is nothing to delete; each later run deletes the 500 lines committed by
                // the run before it.
                db.exec("DELETE FROM SalesSpeakforDetailTable WHERE SalesSpeakforNo = :n", {{"n", big + "X"}});
                // The amounts match a line of bigOrderLines: 10 × 5 = 50, 17 percent tax is 8.5,
                // and together they make 58.5.
                db::Prepared d(db, "INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, "
                                   "SalesSpeakforQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesSpeakforPrice, "
                                   "SalesSpeakforSalesQuantity, EstItm) VALUES (:n, :i, 'A', '个', 10, 5, 100, 17, 8.5, "
                                   "58.5, 2, :i)");
                for (int i = 1; i <= 500; ++i)
                    d.bind("n", big + "X").bind("i", i).exec();
                tx.commit();
            }
            bare << timer.nsecsElapsed() / 1e6;
        }
        const double c = median(change), b = median(bare);
        std::printf("change of a 500-line order   %8.1f ms   bare delete + 500 inserts %8.1f ms   ratio %.1f\n", c, b,
                    b > 0 ? c / b : 0.0);

        // Terminating 10,000 ticked orders, then the bare UPDATE of the same.
        const int ticked = std::min(10000, orders / 2);
        // With the default 100,000 orders ticked is 10,000; with 5,000 orders it is 2,500, as at
        // most half of them are taken.
        QStringList numbers;
        for (int i = 0; i < ticked; ++i)
            numbers << orderNo(i);
        const DocumentDescription &kind = *documentDescription("FrmSalesSpeakfor");
        timer.restart();
        const int changed = changeOrderStatus(db, kind, numbers, "已审核", "已终止");
        const double status = timer.nsecsElapsed() / 1e6;
        timer.restart();
        {
            db::Transaction tx(db);
            // Runs the opposite way, from 已终止 back to 已审核, so it finds the rows that the status
            // change has just terminated and must come after it. BETWEEN includes both ends, hence
            // ticked - 1: 10,000 orders span SD000000000 to SD000009999.
            db.exec("UPDATE SalesSpeakforMasterTable SET SalesSpeakforCheckStatus = '已审核' WHERE SalesSpeakforNo "
                    "BETWEEN :a AND :b AND SalesSpeakforCheckStatus = '已终止'",
                    {{"a", orderNo(0)}, {"b", orderNo(ticked - 1)}});
            tx.commit();
        }
        const double update = timer.nsecsElapsed() / 1e6;
        std::printf("terminating %d ticked orders %8.1f ms   one bare UPDATE %8.1f ms   ratio %.1f\n", changed, status,
                    update, update > 0 ? status / update : 0.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_orders)
