// Times loading a 500-line purchase receipt into its form (TFrmStockin on
// the document form frame, offscreen) beside the bare SELECT of its lines.
//   bench_documentload sqlite|pg [lines] [runs]
// A fresh test database is made on the engine named (PostgreSQL through
// KELVO_PG_HOST, KELVO_PG_PORT and KELVO_PG_USER, as the tests reach it),
// with `lines` items (default 500) and two receipts of that many lines. It
// prints the median of `runs` (default 7) for:
//   bare lines     Select * From StockinDetailView for one receipt, every column read
//   open by number OpenByNumber: the list, header, balances and every line in the grid
//   next receipt   下一条 between the two receipts (the display refresh)
// and the ratio of each to the bare statement.

#include "benchmain.h"
#include "platform/session.h"
#include "core/rights.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "purchase/frmstockin.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

void fill(db::Database &d, int lines)
{
    db::Transaction tx(d);
    d.exec("Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag, CustomerTax) Values "
           "('GY01', '华东五金', '厂商', '正常', 13)");
    d.exec("Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
    for (int i = 0; i < lines; ++i)
        d.exec("Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemService, EnabledFlag) Values "
               "(:A1, :A2, 'M4', '个', '否', '正常')",
               {{"A1", QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0'))}, {"A2", QStringLiteral("商品%1").arg(i)}});
    for (const QString &no : {QStringLiteral("CR0001"), QStringLiteral("CR0002")}) {
        d.exec("Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinCustomerNo, "
               "StockinWarehouseNo, StockinTotalQuantity, StockinTotalPrice, StockinWorkUser) Values "
               "(:A1, '2030-01-15', '未审核', 'GY01', 'W1', :A2, :A3, 'T01')",
               {{"A1", no}, {"A2", 2.0 * lines}, {"A3", 10.0 * lines}});
        for (int i = 1; i <= lines; ++i)
            d.exec("Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
                   "Discount, Rate, TaxPrice, ItemPrice, SpeakforNo, EstItm, APQuantity, APNo, StockinDetailNote) "
                   "Values (:A1, :A2, :A3, '个', 2, 5, 100, 13, 1.15, 10, '', :A2, 0, '', '')",
                   {{"A1", no}, {"A2", i}, {"A3", QStringLiteral("I%1").arg(i - 1, 5, 10, QLatin1Char('0'))}});
    }
    tx.commit();
}

double bareLines(db::Database &d, const QString &no, int *rows)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = d.exec("Select * From StockinDetailView Where StockinNo = :A1 Order By Itm", {{"A1", no}});
    const int n = q.record().count();
    QVariant sink;
    int count = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            sink = q.value(i);
        ++count;
    }
    *rows = count;
    return t.nsecsElapsed() / 1e6;
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::useProgramSession(&login);  // the test users log in to the screens
    const QStringList args = app.arguments();
    if (args.size() < 2 || (args[1] != "sqlite" && args[1] != "pg")) {
        std::fprintf(stderr, "usage: bench_documentload sqlite|pg [lines] [runs]\n");
        return 2;
    }
    qputenv("KELVO_TEST_ENGINE", args[1].toLatin1());
    const int lines = args.size() > 2 ? args[2].toInt() : 500;
    const int runs = args.size() > 3 ? qMax(1, args[3].toInt()) : 7;

    test::TestDatabase t;
    t.installAsAppDb();
    fill(t.db(), lines);
    test::TestUser user(t.db(), "T01", "测试员");
    user.grant("FrmStockin", FormRights::all()).logIn(QDate(2030, 1, 15));
    QTemporaryDir dir;
    login().ExePath = dir.path() + "/";

    purchase::TFrmStockin form;
    form.resize(1280, 720);
    form.show();
    QCoreApplication::processEvents();

    QList<double> bare, open, next;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        bare << bareLines(t.db(), "CR0001", &rows);

        QElapsedTimer e;
        e.start();
        form.OpenByNumber("CR0001");
        form.repaint();
        open << e.nsecsElapsed() / 1e6;
        if (form.AGrid->usedRows(1) != lines) {
            std::fprintf(stderr, "the form shows %d lines, not %d\n", form.AGrid->usedRows(1), lines);
            return 1;
        }

        form.openBusinessDate();
        e.restart();
        form.NextButton->trigger();
        form.repaint();
        next << e.nsecsElapsed() / 1e6;
    }
    const double b = median(bare);
    std::printf("%s, %d-line receipt, median of %d runs\n", qPrintable(args[1]), rows, runs);
    std::printf("%-18s %10.1f ms\n", "bare lines", b);
    std::printf("%-18s %10.1f ms %8.1fx\n", "open by number", median(open), b > 0 ? median(open) / b : 0.0);
    std::printf("%-18s %10.1f ms %8.1fx\n", "next receipt", median(next), b > 0 ? median(next) / b : 0.0);
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_documentload)
