// Times the multi-select item picker TFrmSelectItem_2 over a large item
// table: a database filled by bench_filldb (100,000 items of one type by
// default), offscreen, beside the bare statements.
//   bench_selectitem --sqlite <file>
//   bench_selectitem --pg <host[:port]> <database> <user> [password]
// For each step it prints the picker's time, the bare statement's time (the
// same SELECT, forward-only, every column read) and their ratio:
//   list        show() until the first type's items are listed and painted
//   search      a keyword in 速记编码 matching about 11 % and one matching 1 row
//               (the first search replaces the whole list, the last a short one)
//   tick all    全部选择 over the whole list, painted
//   sort        a title click (in memory), painted
//   select      选择 with 200 ticked items written into a line grid
// and the peak resident memory after the bare statements and with the list.

#include "benchmain.h"
#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/dialect.h"
#include "entry/frmselectitem2.h"
#include "entry/lineentry.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;
using namespace kelvo::entry;

// The item picker's kind of a described document kind.
int pickerKindOf(const char *form) { return describedKind(QString::fromLatin1(form)).pickerKind; }

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Bare {
    double ms = 0;
    qint64 rows = 0;
};

Bare bare(db::Database &db, const QString &sql, const db::Params &params)
{
    Bare b;
    QElapsedTimer t;
    t.start();
    QSqlQuery q = db.exec(sql, params);
    const int n = q.record().count();
    QVariant sink;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            sink = q.value(i);
        ++b.rows;
    }
    b.ms = t.nsecsElapsed() / 1e6;
    return b;
}

void line(const char *what, double picker, double bareMs)
{
    std::printf("%-34s %10.1f ms %10.1f ms %8.2f\n", what, picker, bareMs, bareMs > 0 ? picker / bareMs : 0.0);
}

// A purchase receipt's line grid and header.
class BenchHost : public LineEntryHost {
public:
    BenchHost()
    {
        QList<ui::LineColumn> cols;
        for (int c = 1; c <= 9; ++c)
            cols << ui::LineColumn{QStringLiteral("C%1").arg(c), QStringLiteral("C%1").arg(c)};
        for (int c = 10; c <= 15; ++c)
            cols << ui::LineColumn{QStringLiteral("C%1").arg(c), QStringLiteral("C%1").arg(c), ui::LineColumnType::Number, 2};
        grid.setColumns(cols);
    }
    ui::LineGrid *lineGrid(int) override { return &grid; }
    QDate documentDate() const override { return QDate::currentDate(); }
    void linesChanged(int) override { ++changes; }
    ui::LineGrid grid;
    int changes = 0;
};

const QString kColumns = QStringLiteral(
    "ItemTypeNo,ItemTypeName,ItemNo,ItemName,ItemQuick,ItemSpec,ItemColor,ItemLogo,ItemMaterial,ItemUnit,"
    "ItemUnit1,ItemUnitRelation,ItemStockinUnit,ItemSalesUnit,ItemBarCode,ItemBarCode1,ItemDefine1,ItemDefine2,"
    "ItemDefine3,ItemDefine4,ItemDefine5,ItemDefine6,ItemInOut");

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::unique_ptr<db::Database> db;
    try {
        if (args.value(0) == QLatin1String("--sqlite") && args.size() == 2) {
            db = db::Database::openSqlite(args[1]);
        } else if (args.value(0) == QLatin1String("--pg") && (args.size() == 4 || args.size() == 5)) {
            QString host;
            int port = 5432;
            db::Database::splitServer(args[1], host, port);
            db = db::Database::openPostgres(host, port, args[2], args[3], args.value(4));
        } else {
            std::fprintf(stderr, "usage: bench_selectitem --sqlite <file> | --pg <host[:port]> <db> <user> [password]\n");
            return 2;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    setAppDb(std::move(db));
    QTemporaryDir exe;
    login().ExePath = exe.path() + QLatin1Char('/');
    login().CurrentUserNo = QStringLiteral("Admin");
    login().BusinessDate = QDate::currentDate();
    login().QuantityDecimals = login().UnitPriceDecimals = login().PriceDecimals = 2;
    workOnAppDb(login());
    auto &d = appDb();
    d.exec(QStringLiteral("DELETE FROM GridSetTable WHERE FormName = 'FrmSelectItem_2'"));

    // The first item type (the picker lists it when it opens).
    const QString type = d.scalar(QStringLiteral("Select ItemTypeNo From ItemTypeTable Where "
                                                 "COALESCE(ItemTypeParent,'') = '' Order by ItemTypeNo")).toString();
    const QString head = QStringLiteral("Select ") + kColumns + QStringLiteral(" From ItemTableView where (");
    const QString tail = QStringLiteral(") and (EnabledFlag='正常') Order by ItemTypeNo,ItemNo");
    const Bare bList = bare(d, head + QStringLiteral("ItemTypeNo In (") + db::dialect::getItemType(QStringLiteral("A1")) +
                                   QLatin1Char(')') + tail,
                            {{QStringLiteral("A1"), type}});
    const QString like = QStringLiteral("ItemQuick like :A1") + db::dialect::likeEscape();
    const Bare bWide = bare(d, head + like + tail, {{QStringLiteral("A1"), db::dialect::likeContains(QStringLiteral("SP1"))}});
    const Bare bOne = bare(d, head + like + tail, {{QStringLiteral("A1"), db::dialect::likeContains(QStringLiteral("SP54321"))}});
    const long peakBare = peakKb();
    std::printf("%s, type %s: %lld items; 'SP1' matches %lld, 'SP54321' %lld\n", d.isSqlite() ? "SQLite" : "PostgreSQL",
                qPrintable(type), static_cast<long long>(bList.rows), static_cast<long long>(bWide.rows),
                static_cast<long long>(bOne.rows));
    std::printf("%-34s %13s %13s %8s\n", "step", "picker", "bare", "ratio");

    BenchHost host;
    {
        // The first opening builds the user's column rows; not timed.
        TFrmSelectItem_2 warm(host, pickerKindOf("FrmStockin"));
        warm.ComboBox1->setCurrentIndex(2);
        warm.Edit1->setText(QStringLiteral("SP54321"));
        warm.show();
        warm.SpeedButton1Click();
        warm.reject();
    }
    TFrmSelectItem_2 f(host, pickerKindOf("FrmStockin"));
    f.resize(1200, 700);
    QElapsedTimer t;
    t.start();
    f.show();
    f.grab();
    line("list the first type", t.nsecsElapsed() / 1e6, bList.ms);
    std::printf("  listed %d rows\n", f.DBGridEh1->rowCount());
    const long peakList = peakKb();

    t.restart();
    f.CheckBox3->click();
    f.grab();
    line("tick all", t.nsecsElapsed() / 1e6, 0);
    std::printf("  ticked %d\n", f.tickedCount());
    t.restart();
    f.DBGridEh1TitleClick(QStringLiteral("ItemName"));
    f.grab();
    line("sort by name (in memory)", t.nsecsElapsed() / 1e6, 0);

    f.ComboBox1->setCurrentIndex(2);  // 速记编码
    f.Edit1->setText(QStringLiteral("SP1"));
    t.restart();
    f.SpeedButton1Click();
    f.grab();
    line("search 'SP1'", t.nsecsElapsed() / 1e6, bWide.ms);
    f.Edit1->setText(QStringLiteral("SP54321"));
    t.restart();
    f.SpeedButton1Click();
    f.grab();
    line("search 'SP54321'", t.nsecsElapsed() / 1e6, bOne.ms);

    f.Edit1->setText(QStringLiteral("SP1"));
    t.restart();
    f.SpeedButton1Click();
    f.grab();
    line("search 'SP1' from a short list", t.nsecsElapsed() / 1e6, bWide.ms);
    for (int r = 0; r < 200 && r < f.DBGridEh1->rowCount(); ++r)
        f.setTicked(r, true);
    t.restart();
    f.AddButtonClick();
    line("select 200 items into the grid", t.nsecsElapsed() / 1e6, 0);
    std::printf("  lines %d, totals refreshed %d times\n", host.grid.usedRows(1), host.changes);
    std::printf("peak memory: %ld MB after the bare statements, %ld MB with the list\n", peakBare / 1024,
                peakList / 1024);
    closeAppDb();
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_selectitem)
