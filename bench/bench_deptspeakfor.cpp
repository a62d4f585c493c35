// Times 依商品类别转入 (convertItemType) of the purchase order over a type
// tree with 20,000 active items, under each purchase price source, beside
// the bare recursive SELECT of those items (every column read).
//   bench_deptspeakfor sqlite|pg [items] [runs]
// The fill: a root type with 20 sub-types, the items spread over them (every
// tenth one disabled besides), one receipt line and one price policy per
// item from supplier GY01. Each step prints the median of `runs` conversions
// into a new order shown offscreen, the bare statement's time and the ratio,
// and what making the grid's empty rows alone costs.
//
// Measured once on the shared build machine (20,000 items, one run;
// PostgreSQL with fsync off as in the test script):
//
//   source            SQLite              PostgreSQL
//   item price        178 ms (3.9x 46)    546 ms (16x 34)
//   latest purchase   205 ms (4.5x)       946 ms (28x)
//   price rule        216 ms (4.7x)       737 ms (22x)
//   20,001 empty rows   7 ms                7 ms
//
// Each source reads the items and their prices in one statement each; the
// cells are written with the grid's model quiet and the row numbers are
// announced once. On PostgreSQL the price statements themselves take most
// of the time.

#include "benchmain.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/dialect.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "purchase/frmselectdeptspeakfor.h"
#include "purchase/frmspeakfor.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

void fill(db::Database &db, int items)
{
    db::Transaction tr(db);
    db.exec("Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
            "('GY01', '华东五金', '厂商', '正常')");
    db.exec("Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values ('R', '全部', '')");
    for (int t = 1; t <= 20; ++t)
        db.exec("Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values (:n, :n, 'R')",
                {{"n", QString("R%1").arg(t, 2, 10, QChar('0'))}});
    db.exec("Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCustomerNo) Values "
            "('R1', '2026-05-01', 'GY01')");
    const int total = items + items / 9;  // plus the disabled ones
    for (int i = 0; i < total; ++i) {
        const QString no = QString("I%1").arg(i, 6, 10, QChar('0'));
        const bool disabled = i % 10 == 9;
        const bool second = i % 2 == 1;
        db.exec("Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemUnit, ItemUnit1, ItemStockinUnit, "
                "ItemInPrice, EnabledFlag) Values (:t, :n, :n, '个', '箱', :u, :p, :e)",
                {{"t", QString("R%1").arg(i % 20 + 1, 2, 10, QChar('0'))},
                 {"n", no},
                 {"u", second ? "辅单位" : "主单位"},
                 {"p", 1 + i % 97},
                 {"e", disabled ? "停用" : "正常"}});
        db.exec("Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice) "
                "Values ('R1', :i, :n, :u, 1, :p)",
                {{"i", i + 1}, {"n", no}, {"u", second ? "箱" : "个"}, {"p", 2 + i % 89}});
        db.exec("Insert Into PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate) Values "
                "('GY01', '进价', :n, '个', 0, :p, '2026-01-01')",
                {{"n", no}, {"p", 3 + i % 83}});
    }
    tr.commit();
}

double bare(db::Database &db)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = db.exec(
        QString("Select ItemNo,ItemName,ItemUnit,ItemUnit1,ItemSpec,ItemColor,ItemLogo,ItemMaterial,ItemDefine1,"
                "ItemDefine2,ItemStockinUnit,ItemInPrice From ItemTable Where EnabledFlag = '正常' And ItemTypeNo in (%1)")
            .arg(db::dialect::getItemType("T")),
        {{"T", "R"}});
    const int n = q.record().count();
    QVariant sink;
    while (q.next())
        for (int i = 0; i < n; ++i)
            sink = q.value(i);
    return t.nsecsElapsed() / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::useProgramSession(&login);  // the test users log in to the screens
    const QStringList args = app.arguments();
    if (args.size() < 2 || (args[1] != "sqlite" && args[1] != "pg")) {
        std::fprintf(stderr, "usage: bench_deptspeakfor sqlite|pg [items] [runs]\n");
        return 2;
    }
    qputenv("KELVO_TEST_ENGINE", args[1].toLatin1());
    const int items = args.size() > 2 ? args[2].toInt() : 20000;
    const int runs = args.size() > 3 ? qMax(1, args[3].toInt()) : 3;
    try {
        test::TestDatabase t;
        t.installAsAppDb();
        db::Database &db = t.db();
        QTemporaryDir dir;
        test::TestUser user(db, "T01");
        user.grant("FrmSpeakfor").logIn(QDate(2026, 6, 10));
        login().ExePath = dir.path() + "/";
        QElapsedTimer fillTimer;
        fillTimer.start();
        fill(db, items);
        std::printf("%s: %d active items filled in %.1f s\n", qPrintable(args[1]), items, fillTimer.elapsed() / 1000.0);
        QList<double> bares;
        for (int r = 0; r < runs; ++r)
            bares << bare(db);
        const double bareMs = median(bares);
        std::printf("%-28s %10s %10s %8s\n", "price source", "convert", "bare", "ratio");
        const struct {
            const char *name;
            bool rule, latest;
        } sources[] = {{"item price (ItemInPrice)", false, false},
                       {"latest purchase", false, true},
                       {"price rule", true, false}};
        for (const auto &s : sources) {
            LoginState &l = login();
            l.StockinUnitPrice = s.rule;
            l.StockinUnitPrice2 = s.latest;
            QList<double> times;
            int lines = 0;
            for (int r = 0; r < runs; ++r) {
                purchase::TFrmSpeakfor w(nullptr, &db);
                w.resize(1100, 680);
                w.show();
                w.AddButtonClick();
                w.DBEditEh1->setText("GY01");
                w.DBEditEh1->leave();
                QElapsedTimer timer;
                timer.start();
                purchase::convertItemType(w, "R", PurchasePriceOptions::fromLogin(login()));
                QApplication::processEvents();
                times << timer.nsecsElapsed() / 1e6;
                lines = w.AGrid->usedRows(1);
            }
            const double ms = median(times);
            if (!s.rule && !s.latest) {
                // The parts of the grid's own work: rows made, totals read.
                purchase::TFrmSpeakfor w(nullptr, &db);
                w.resize(1100, 680);
                w.show();
                w.AddButtonClick();
                QElapsedTimer timer;
                timer.start();
                w.AGrid->clearRows();
                w.AGrid->ensureRows(lines + 1);
                QApplication::processEvents();
                const double rowsMs = timer.nsecsElapsed() / 1e6;
                timer.restart();
                w.linesChanged(1);
                std::printf("  of which: %d empty rows %.1f ms, totals of empty rows %.1f ms\n", lines + 1, rowsMs,
                            timer.nsecsElapsed() / 1e6);
            }
            std::printf("%-28s %7.1f ms %7.1f ms %8.2f  (%d lines)\n", s.name, ms, bareMs, ms / bareMs, lines);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_deptspeakfor)
