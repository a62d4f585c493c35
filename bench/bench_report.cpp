// Rendering of a 5,000-row list (the automatic list layout over item-like
// rows) into a PDF file: layout time, painting time and pages per second.
//
//   bench_report [rows, default 5000] [output.pdf, default a temporary file]
#include "benchmain.h"
#include "report/reportengine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo::report;

// Builds the whole list in memory first, so neither time includes filling the data. prepare() and
// exportPdf() are then timed apart, and the speed is taken over their sum.
int benchMain(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin on construction. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number gives 0, and the report is then made over no rows.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    QTemporaryDir dir;
    // The default file goes with the temporary directory when benchMain returns; name a path to
    // keep the PDF.
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("list.pdf"));

    ReportData data;
    data.addField(QStringLiteral("ItemNo"), QStringLiteral("商品编号"));
    data.addField(QStringLiteral("ItemName"), QStringLiteral("商品名称"));
    data.addField(QStringLiteral("ItemSpec"), QStringLiteral("规格型号"));
    data.addField(QStringLiteral("ItemUnit"), QStringLiteral("单位"));
    data.addField(QStringLiteral("Quantity"), QStringLiteral("数量"));
    data.addField(QStringLiteral("UnitPrice"), QStringLiteral("单价"));
    data.addField(QStringLiteral("Amount"), QStringLiteral("金额"));
    for (int i = 0; i < rows; ++i) {
        // Row 40 gets quantity 1 + 3 = 4, price 0.5 + 40 * 1.25 = 50.5 and amount 202. The pair
        // repeats only after 37 * 101 = 3737 rows.
        const double q = 1 + i % 37, p = 0.5 + (i % 101) * 1.25;
        data.addRow({QStringLiteral("IT%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("测试商品%1号").arg(i),
                     QStringLiteral("规格%1").arg(i % 17), QStringLiteral("个"), q, p, q * p});
    }
    ReportEngine engine(makeListTemplate(), data);
    engine.setVariableProvider([](const QString &n) -> QVariant {
        if (n == QStringLiteral("公司名称"))
            return QStringLiteral("基准测试公司");
        if (n == QStringLiteral("制表人"))
            return QStringLiteral("测试");
        return {};
    });
    QElapsedTimer t;
    t.start();
    engine.prepare();
    const qint64 layoutMs = t.elapsed();
    t.restart();
    engine.exportPdf(path);
    const qint64 paintMs = t.elapsed();
    const int pages = engine.pageCount();
    std::printf("rows %d, pages %d\n", rows, pages);
    std::printf("layout %lld ms, PDF %lld ms (%lld bytes)\n", layoutMs, paintMs, QFileInfo(path).size());
    // The floor of 1 ms avoids a division by zero, as both times are whole milliseconds.
    std::printf("%.1f pages per second\n", pages * 1000.0 / std::max<qint64>(1, layoutMs + paintMs));
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_report)
