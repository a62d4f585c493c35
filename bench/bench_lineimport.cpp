// Times 导入明细 of the purchase receipt form (TFrmStockin offscreen, in
// entry) as the screen runs it: the line file read, the lines put in the
// grid, the link columns emptied, tax and amounts worked out again, the
// totals shown.
//   bench_lineimport [lines ...]
// (default 1000 10000 100000). A fresh SQLite test database is made; the
// import itself reads nothing from it. For each size it prints the seconds
// and the lines per second of one import into an empty receipt.

#include "benchmain.h"
#include "platform/session.h"
#include "core/rights.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "purchase/frmstockin.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

// A line file of `lines` lines in the layout of the grid's columns.
QByteArray lineFile(const ui::LineGrid &g, int lines)
{
    QByteArray out("\xEF\xBB\xBF\"\"");
    for (int c = 1; c < g.columnCount(); ++c)
        out += ',' + g.column(c).title.toUtf8();
    out += "\r\n";
    for (int i = 1; i <= lines; ++i) {
        out += QByteArray::number(i);
        for (int c = 1; c < g.columnCount(); ++c) {
            const QString name = g.column(c).name;
            QByteArray v = "\"\"";
            if (name == "ItemNo")
                v = QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
            else if (name == "ItemName")
                v = QStringLiteral("商品%1").arg(i).toUtf8();
            else if (name == "ItemUnit")
                v = QStringLiteral("个").toUtf8();
            else if (name == "ItemQuantity")
                v = QByteArray::number(1 + i % 7) + ".00";
            else if (name == "ItemUnitPrice")
                v = QByteArray::number(5 + i % 11) + ".50";
            else if (name == "Discount")
                v = "100.00";
            else if (name == "Rate")
                v = "13.00";
            else if (name == "SpeakforNo")
                v = "CD2030010001";
            else if (name == "StockinDetailNote")
                v = "\"备注, 第" + QByteArray::number(i) + "行\"";
            out += ',' + v;
        }
        out += "\r\n";
    }
    return out;
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::useProgramSession(&login);  // the test users log in to the screens
    QList<int> sizes;
    for (int i = 1; i < app.arguments().size(); ++i)
        sizes << app.arguments().at(i).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    qputenv("KELVO_TEST_ENGINE", "sqlite");

    test::TestDatabase t;
    t.installAsAppDb();
    test::TestUser user(t.db(), "T01", "测试员");
    user.grant("FrmStockin", FormRights::all()).logIn(QDate(2030, 1, 15));
    QTemporaryDir dir;
    login().ExePath = dir.path() + "/";
    const QString file = dir.filePath("lines.csv");
    documents::DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    ui::MessageRecorder msgs;  // 确定 to the question

    std::printf("%10s %10s %14s\n", "lines", "seconds", "lines/s");
    for (int n : sizes) {
        purchase::TFrmStockin form;
        form.resize(1280, 720);
        form.show();
        QCoreApplication::processEvents();
        form.AddButtonClick();
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            f.write(lineFile(*form.AGrid, n));
        }
        QCoreApplication::processEvents();
        QElapsedTimer e;
        e.start();
        form.lines()->importLines();
        form.repaint();
        const double s = e.nsecsElapsed() / 1e9;
        if (form.AGrid->usedRows(1) != n) {
            std::fprintf(stderr, "the grid holds %d lines, not %d (%s)\n", form.AGrid->usedRows(1), n,
                         qPrintable(msgs.last()));
            return 1;
        }
        std::printf("%10d %10.2f %14.0f\n", n, s, s > 0 ? n / s : 0.0);
        std::fflush(stdout);
        form.CancelButtonClick();
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_lineimport)
