// Times the query window over a large ledger: a member over ItemMoveView1
// without condition on a database filled by bench_filldb (1,000,000
// ItemMoveTable rows by default), offscreen, beside the bare statement.
//   bench_queryframe --sqlite <file>
//   bench_queryframe --pg <host[:port]> <database> <user> [password]
// For each step it prints the window's time, the bare statement's time (the
// same SELECT, forward-only, every column read) and their ratio:
//   first rows   show() until the first slice is in the grid and painted
//   whole        until every row is read, with count and footer sums
//   sort         a title click on a partial result (statement run again,
//                first rows shown; the click itself and the longest turn of
//                the event loop until they show) and on the whole result
//                (in memory)
//   search       a quick search matching about 1 % (ItemNo containing "I000"),
//                after the sorted rows showed and while a sort still runs
//                (the click itself and the longest turn of the event loop
//                until the search's rows show)
//   ledger order the statement of the stock movement list (the whole ledger
//                by warehouse, item, date, time, type and document): first rows
//   opening sorted  a window's statement sorting the whole ledger (the sort
//                of the title click as the window's own statement): first
//                rows, when the opening returned and the longest turn
//   close        closing a window while its rows still come, and while a
//                sort of a partial result runs
//   windows      1, 5 and 10 windows opened at once over the ledger: the
//                longest single turn of the event loop while their rows
//                come (the first three seconds), what it held (the events
//                it delivered by kind, ms: "slice turn" the windows'
//                slices, "open timer" a window's first rows, "painting" and
//                "painting (expose)" the paintings), how many turns took
//                over 50 ms, the longest opening, and the longest painting
//                that painted a window for the first time (the part the
//                main window's area took of it, and the processor time).
//                The area is shown and painted before the windows open, as
//                the program's main window is; with KELVO_FRESH_AREA set it
//                is painted first with them (its backing store new), as
//                this step did before
//   --windows-only   only this last step
// KELVO_TURN_LOG=<ms> prints every turn of the windows step longer than
// that and what it held; KELVO_PAINT_PARTS=1 adds the paintings of each
// kind of widget.
// and the peak resident memory after the bare statements and after the
// window, the longest time the window kept the event loop waiting while rows
// came, and when the count and footer sums were known.
//   --grab <folder>  writes the window while it counts, when it is done,
//                    while a sort of a partial result runs and while an
//                    opening that sorts waits for its first rows
//                    (counting.png, done.png, sorting.png, opening.png)
// With KELVO_SKIP_BARE set in the environment the bare statements are not
// run (their figures print as 0): for profiling the window alone. With
// KELVO_NEW_SORT_SESSION set, a sort on a server opens a new session at
// once instead of waiting for the connection it left (as before).

#include "benchmain.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/schema.h"
#include "platform/datagrid.h"
#include "querybase/querywindow.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

// The application timing each event it delivers from the event loop (not
// those sent while another is handled): what a turn of the loop held.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *e) override
    {
        if (m_recording && m_depth > 0 && e->type() == QEvent::Paint) {
            // A query window painted for the first time makes the painting
            // it is part of a first painting.
            if (qobject_cast<QueryWindow *>(receiver) && !receiver->property("benchPainted").toBool()) {
                receiver->setProperty("benchPainted", true);
                m_firstPainting = true;
            }
            const bool area = receiver->parent() && qobject_cast<QMdiArea *>(receiver->parent());
            const std::string what = std::string("  paint ") + paintedName(receiver);
            ++m_depth;
            QElapsedTimer t;
            t.start();
            const bool r = QApplication::notify(receiver, e);
            --m_depth;
            const qint64 took = t.nsecsElapsed();
            if (area)
                m_areaNs += took;
            if (m_paintParts) {
                auto &[count, ns] = m_turn[what];
                ++count;
                ns += took;
            }
            return r;
        }
        if (m_depth > 0 || !m_recording) {
            ++m_depth;
            const bool r = QApplication::notify(receiver, e);
            --m_depth;
            return r;
        }
        // Described first: an event may delete its receiver.
        const std::string what = describe(receiver, e);
        const bool painting =
            e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint || e->type() == QEvent::Expose;
        m_firstPainting = false;
        m_areaNs = 0;
        const qint64 cpu = threadCpuNs();
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, e);
        --m_depth;
        const qint64 took = t.nsecsElapsed();
        auto &[count, ns] = m_turn[what];
        ++count;
        ns += took;
        if (painting && m_firstPainting)
            m_firstPaintings.push_back({took, m_areaNs, threadCpuNs() - cpu});
        return r;
    }
    struct FirstPainting {
        qint64 ns = 0;      // its time
        qint64 areaNs = 0;  // the part the main window's area took
        qint64 cpuNs = 0;   // the processor time of the thread meanwhile
        bool operator<(const FirstPainting &o) const { return ns < o.ns; }
    };
    // The paintings that painted a query window for the first time since
    // the last call.
    std::vector<FirstPainting> takeFirstPaintings() { return std::move(m_firstPaintings); }
    // The events of one turn, by what they were, and their times (ns).
    void startTurn()
    {
        m_turn.clear();
        m_recording = true;
    }
    std::map<std::string, std::pair<int, qint64>> endTurn()
    {
        m_recording = false;
        return std::move(m_turn);
    }

private:
    // A painted widget: its class and object name, or its parent's.
    static std::string paintedName(const QObject *o)
    {
        std::string name = o->metaObject()->className();
        if (!o->objectName().isEmpty())
            return name + " " + o->objectName().toStdString();
        if (const QObject *parent = o->parent())
            return name + " in " + parent->metaObject()->className() +
                   (parent->objectName().isEmpty() ? "" : " " + parent->objectName().toStdString());
        return name;
    }
    static std::string describe(QObject *receiver, QEvent *e)
    {
        const QObject *parent = receiver->parent();
        const char *of = parent ? parent->metaObject()->className() : "nothing";
        if (e->type() == QEvent::Timer) {
            if (const auto *timer = qobject_cast<QTimer *>(receiver)) {
                if (qstrcmp(of, "kelvo::query::QueryWindow") == 0)
                    return timer->interval() == 10 ? "open timer" : "timer of a window";
                if (timer->interval() == 0 && !parent)
                    return "slice turn";
                return std::string("timer of ") + of;
            }
            return std::string("timer event of ") + receiver->metaObject()->className();
        }
        if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
            return "painting";
        if (e->type() == QEvent::Expose)
            return "painting (expose)";
        if (e->type() == QEvent::MetaCall)
            return std::string("queued call to ") + receiver->metaObject()->className();
        return "event " + std::to_string(static_cast<int>(e->type())) + " to " +
               receiver->metaObject()->className();
    }
    int m_depth = 0;
    bool m_recording = false;
    const bool m_paintParts = qEnvironmentVariableIsSet("KELVO_PAINT_PARTS");
    bool m_firstPainting = false;
    qint64 m_areaNs = 0;
    std::vector<FirstPainting> m_firstPaintings;
    static qint64 threadCpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    std::map<std::string, std::pair<int, qint64>> m_turn;  // how many, and their time (ns)
};

TimedApplication *timedApp() { return static_cast<TimedApplication *>(QCoreApplication::instance()); }

// What one turn held, longest first: "slice turn 31.2, painting 20.3 (2)"
// (ms; how many times when more than once).
std::string turnParts(const std::map<std::string, std::pair<int, qint64>> &parts)
{
    std::vector<std::pair<std::pair<qint64, int>, std::string>> byTime;
    for (const auto &[what, took] : parts)
        byTime.push_back({{took.second, took.first}, what});
    std::sort(byTime.rbegin(), byTime.rend());
    std::string out;
    for (size_t i = 0; i < byTime.size() && i < 6; ++i) {
        char figure[48];
        const auto [ns, count] = byTime[i].first;
        if (count > 1)
            std::snprintf(figure, sizeof figure, " %.1f (%d)", ns / 1e6, count);
        else
            std::snprintf(figure, sizeof figure, " %.1f", ns / 1e6);
        out += (i ? ", " : "") + byTime[i].second + figure;
    }
    return out;
}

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
    double firstMs = 0, wholeMs = 0;
    qint64 rows = 0;
};

Bare bare(db::Database &db, const db::Sql &s)
{
    Bare b;
    QElapsedTimer t;
    t.start();
    QSqlQuery q = db.exec(s.text, s.params);
    const int n = q.record().count();
    QVariant sink;
    while (q.next()) {
        if (b.rows == 0)
            b.firstMs = t.nsecsElapsed() / 1e6;
        for (int i = 0; i < n; ++i)
            sink = q.value(i);
        ++b.rows;
    }
    b.wholeMs = t.nsecsElapsed() / 1e6;
    return b;
}

// Waits for every row; returns the longest single turn of the event loop (ms).
double waitComplete(QueryWindow &f, double *countKnownMs = nullptr, const QElapsedTimer *since = nullptr)
{
    double longest = 0;
    QElapsedTimer turn;
    while (!f.isComplete()) {
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        if (countKnownMs && *countKnownMs < 0 && !f.isCounting() && since)
            *countKnownMs = since->nsecsElapsed() / 1e6;
    }
    QCoreApplication::processEvents();
    return longest;
}

// Runs the event loop until a result started in the background (a sort, a
// search) shows its first rows; returns the longest single turn (ms).
double waitOpened(QueryWindow &f)
{
    double longest = 0;
    QElapsedTimer turn;
    while (f.isOpening()) {
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    return longest;
}

// `count` windows over the ledger opened one after the other, then the
// event loop run for `ms` milliseconds while their rows come: the longest
// opening and the longest single turn of the event loop (ms), and how many
// windows were still waiting for a read connection at the end.
void manyWindows(const QueryMember &m, int count, int ms)
{
    // In one main window, as the program shows them (one painting a turn).
    QMdiArea area;
    area.resize(1280, 800);
    area.show();
    if (!qEnvironmentVariableIsSet("KELVO_FRESH_AREA")) {
        // Painted before the windows open, as the program's main window is.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 200)
            QCoreApplication::processEvents();
    }
    std::vector<QueryWindow *> windows;
    double longestOpen = 0;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        auto *w = new QueryWindow(m);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        windows.push_back(w);
        QMdiSubWindow *sub = area.addSubWindow(w);
        sub->resize(1000, 600);
        t.start();
        sub->show();
        longestOpen = std::max(longestOpen, t.nsecsElapsed() / 1e6);
    }
    double longest = 0;
    std::string longestParts;
    int over = 0;  // turns over 50 ms
    // KELVO_TURN_LOG=<ms>: every turn longer than that, and what it held.
    const double turnLogMs =
        qEnvironmentVariableIsSet("KELVO_TURN_LOG") ? qEnvironmentVariableIntValue("KELVO_TURN_LOG") : 1e9;
    timedApp()->takeFirstPaintings();
    QElapsedTimer run;
    run.start();
    QElapsedTimer turn;
    auto allDone = [&] {
        return std::all_of(windows.begin(), windows.end(), [](const auto &w) { return w->isComplete(); });
    };
    while (run.elapsed() < ms && !allDone()) {
        turn.start();
        timedApp()->startTurn();
        QCoreApplication::processEvents();
        const double took = turn.nsecsElapsed() / 1e6;
        const auto parts = timedApp()->endTurn();
        over += took > 50;
        if (took > turnLogMs)
            std::printf("    turn at %lld ms: %.1f ms: %s\n", static_cast<long long>(run.elapsed()), took,
                        turnParts(parts).c_str());
        if (took > longest) {
            longest = took;
            longestParts = turnParts(parts);
        }
    }
    ms = static_cast<int>(run.elapsed());
    int waiting = 0;
    qint64 rows = 0;
    for (const auto &w : windows) {
        waiting += w->statusText().startsWith(QStringLiteral("其它查询窗口正在读取"));
        rows += w->DBGridEh1->rowCount();
    }
    std::printf("%2d window(s): longest opening %7.1f ms, longest wait of the event loop while rows came %7.1f ms "
                "(%lld rows read in %d ms, %d waiting for a connection)\n",
                count, longestOpen, longest, static_cast<long long>(rows), ms, waiting);
    std::printf("    the longest turn: %s (ms); turns over 50 ms: %d\n", longestParts.c_str(), over);
    // The windows' first paintings (each alone in its turn or beside
    // others), and what the area around them took of the longest.
    const auto firsts = timedApp()->takeFirstPaintings();
    const auto longestFirst = std::max_element(firsts.begin(), firsts.end());
    if (longestFirst != firsts.end())
        std::printf("    first paintings: %zu, the longest %.1f ms (the main window's area %.1f ms of it; "
                    "processor time %.1f ms)\n",
                    firsts.size(), longestFirst->ns / 1e6, longestFirst->areaNs / 1e6, longestFirst->cpuNs / 1e6);
    for (QueryWindow *w : windows)
        w->close();
    area.closeAllSubWindows();
    qDeleteAll(windows);
    windows.clear();
    // What is left of the statements stopped ends before the next step.
    run.restart();
    while (run.elapsed() < 500)
        QCoreApplication::processEvents();
}

void line(const char *what, double frame, double bareMs)
{
    std::printf("%-34s %10.1f ms %10.1f ms %8.2f\n", what, frame, bareMs, bareMs > 0 ? frame / bareMs : 0.0);
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool windowsOnly = args.removeAll(QStringLiteral("--windows-only")) > 0;
    QString grabDir;
    if (const int g = static_cast<int>(args.indexOf(QStringLiteral("--grab"))); g >= 0 && g + 1 < args.size()) {
        grabDir = args[g + 1];
        args.remove(g, 2);
        QDir().mkpath(grabDir);
    }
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
            std::fprintf(stderr, "usage: bench_queryframe --sqlite <file> | --pg <host[:port]> <db> <user> [password]\n");
            return 2;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    {
        // A database filled before the latest schema steps gets them (the
        // ledger's indexes) as the program's start would give them.
        QElapsedTimer up;
        up.start();
        const int from = db::schema::currentVersion(*db);
        db::schema::upgrade(*db);
        if (from != db::schema::latestVersion())
            std::printf("schema %d -> %d in %.1f s\n", from, db::schema::latestVersion(), up.nsecsElapsed() / 1e9);
    }
    setAppDb(std::move(db));
    QTemporaryDir exe;
    login().ExePath = exe.path() + QLatin1Char('/');
    login().CurrentUserNo = QStringLiteral("Admin");
    login().BusinessDate = QDate::currentDate();
    workOnAppDb(login());
    appDb().exec(QStringLiteral("DELETE FROM GridSetTable WHERE FormName = 'FrmBenchMove'"));

    db::Sql all;
    all.text = QStringLiteral("Select * From ItemMoveView1");
    db::Sql search;
    search.text = QStringLiteral("Select * From ItemMoveView1 where (ItemNo LIKE ") + search.bind(QStringLiteral("%I000%")) +
                  QStringLiteral(" ESCAPE '\\')");
    db::Sql sorted;
    sorted.text = QStringLiteral("Select * From ItemMoveView1 Order by ItemMoveInQuantity DESC");

    const bool skipBare = windowsOnly || qEnvironmentVariableIsSet("KELVO_SKIP_BARE");
    if (qEnvironmentVariableIsSet("KELVO_NEW_SORT_SESSION"))
        setAwaitStoppedConnectionMs(0);
    auto bareOf = [&](const db::Sql &s) { return skipBare ? Bare{} : bare(appDb(), s); };
    Bare bAll = bareOf(all);
    const Bare bSearch = bareOf(search);
    const Bare bSorted = bareOf(sorted);
    db::Sql ledger;
    ledger.text = QStringLiteral("Select * From ItemMoveView1 Order by WarehouseNo,ItemNo,ItemMoveDate,ItemMoveWorkDate,"
                                 "ItemMovePostNo,MoveType,RelationNo");
    const Bare bLedger = bareOf(ledger);
    QElapsedTimer ct;
    ct.start();
    const qint64 counted = appDb().scalar(QStringLiteral("Select Count(*) From ItemMoveView1")).toLongLong();
    const double countMs = ct.nsecsElapsed() / 1e6;
    if (skipBare)
        bAll.rows = counted;
    const long peakBare = peakKb();
    std::printf("%s, %lld rows; search matches %lld rows\n", appDb().isSqlite() ? "SQLite" : "PostgreSQL",
                static_cast<long long>(bAll.rows), static_cast<long long>(bSearch.rows));
    std::printf("bare count: %lld rows in %.1f ms\n", static_cast<long long>(counted), countMs);
    std::printf("%-34s %13s %13s %8s\n", "step", "window", "bare", "ratio");

    QueryMember m;
    m.formName = QStringLiteral("FrmBenchMove");
    m.caption = QStringLiteral("商品异动查询");
    m.tableName = QStringLiteral("ItemMoveView1");
    {
        // The first opening builds the user's column rows, and its first
        // painting fills the font caches as the program's main window does
        // before any query window opens; not timed.
        QueryWindow warm(m);
        warm.setAttribute(Qt::WA_DeleteOnClose, false);
        QueryWindow::sliceSize = 10;
        warm.show();
        warm.grab();
        warm.close();
        QueryWindow::sliceSize = 2000;
    }
    if (windowsOnly) {
        for (int n : {1, 5, 10})
            manyWindows(m, n, 3000);
        closeAppDb();
        return 0;
    }
    QueryWindow f(m);
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.resize(1200, 700);
    QElapsedTimer t;
    t.start();
    f.show();
    // A statement whose first rows take longer than a first slice comes
    // in beside the window.
    waitOpened(f);
    f.grab();
    const double first = t.nsecsElapsed() / 1e6;
    line("first rows shown", first, bAll.firstMs);
    std::printf("  status: %s\n", qPrintable(f.statusText()));
    if (!grabDir.isEmpty())
        f.grab().save(grabDir + QStringLiteral("/counting.png"));
    double countKnown = -1;
    const double longest = waitComplete(f, &countKnown, &t);
    while (f.recordCount() != bAll.rows)
        QCoreApplication::processEvents();
    const double whole = t.nsecsElapsed() / 1e6;
    line("whole result, count and footers", whole, bAll.wholeMs);
    std::printf("  count and footers known after %.1f ms (bare count %.1f ms); longest wait of the event loop "
                "while rows came %.1f ms\n",
                countKnown, countMs, longest);
    std::printf("  rows held: about %lld MB\n", static_cast<long long>(f.DBGridEh1->rowBytes() >> 20));
    if (!grabDir.isEmpty())
        f.grab().save(grabDir + QStringLiteral("/done.png"));
    std::printf("  rows %d, footer ItemMoveInQuantity %s\n", f.DBGridEh1->rowCount(),
                qPrintable(f.DBGridEh1->footerText(f.DBGridEh1->columnIndex(QStringLiteral("ItemMoveInQuantity")))));
    t.restart();
    f.DBGridEh1TitleBtnClick(QStringLiteral("ItemMoveInQuantity"), Qt::DescendingOrder);
    f.grab();
    line("sort, whole result (in memory)", t.nsecsElapsed() / 1e6, bSorted.wholeMs);
    const long peakWindow = peakKb();
    f.close();

    QueryWindow g(m);
    g.setAttribute(Qt::WA_DeleteOnClose, false);
    g.show();
    {
        // A few slices in, as a user who clicks a title while rows come.
        QElapsedTimer in;
        in.start();
        while (in.elapsed() < 300)
            QCoreApplication::processEvents();
    }
    t.restart();
    QElapsedTimer click;
    click.start();
    g.DBGridEh1TitleBtnClick(QStringLiteral("ItemMoveInQuantity"), Qt::DescendingOrder);
    const double clickMs = click.nsecsElapsed() / 1e6;
    const QString sortingStatus = g.statusText();
    const double sortLongest = std::max(clickMs, waitOpened(g));
    g.grab();
    line("sort, partial result: first rows", t.nsecsElapsed() / 1e6, bSorted.firstMs);
    std::printf("  the click returned after %.1f ms (status \"%s\"); longest wait of the event loop until the "
                "sorted rows showed %.1f ms\n",
                clickMs, qPrintable(sortingStatus), sortLongest);
    if (!grabDir.isEmpty()) {
        // The window while a sort runs: the old rows and the status line.
        g.DBGridEh1TitleBtnClick(QStringLiteral("ItemMoveOutQuantity"), Qt::DescendingOrder);
        g.grab().save(grabDir + QStringLiteral("/sorting.png"));
        waitOpened(g);
    }
    t.restart();
    g.Combobox1->setCurrentIndex(g.Combobox1->findData(QStringLiteral("ItemNo")));
    g.ComboBox1Change();
    g.Edit1->setText(QStringLiteral("I000"));
    click.restart();
    g.SpeedButton1Click();
    const double searchClickMs = click.nsecsElapsed() / 1e6;
    const double searchLongest = std::max(searchClickMs, waitOpened(g));
    g.grab();
    line("quick search 1 %: first rows", t.nsecsElapsed() / 1e6, bSearch.firstMs);
    std::printf("  the search returned after %.1f ms; longest wait of the event loop until its rows showed %.1f ms\n",
                searchClickMs, searchLongest);
    waitComplete(g);
    line("quick search 1 %: whole", t.nsecsElapsed() / 1e6, bSearch.wholeMs);
    g.close();

    {
        // A search asked for while the sort of a partial result still
        // runs (before its first rows): the sort is left for the search.
        QueryWindow k(m);
        k.setAttribute(Qt::WA_DeleteOnClose, false);
        k.show();
        QElapsedTimer in;
        in.start();
        while (in.elapsed() < 300)
            QCoreApplication::processEvents();
        k.DBGridEh1TitleBtnClick(QStringLiteral("ItemMoveInQuantity"), Qt::DescendingOrder);
        in.restart();
        while (in.elapsed() < 500)
            QCoreApplication::processEvents();
        const bool stillSorting = k.isOpening();
        k.Combobox1->setCurrentIndex(k.Combobox1->findData(QStringLiteral("ItemNo")));
        k.ComboBox1Change();
        k.Edit1->setText(QStringLiteral("I000"));
        t.restart();
        click.restart();
        k.SpeedButton1Click();
        const double clickMs = click.nsecsElapsed() / 1e6;
        const double longestMs = std::max(clickMs, waitOpened(k));
        line("quick search during a sort: rows", t.nsecsElapsed() / 1e6, bSearch.firstMs);
        std::printf("  (sort still running: %s) the search returned after %.1f ms; longest wait of the event loop "
                    "until its rows showed %.1f ms\n",
                    stillSorting ? "yes" : "no", clickMs, longestMs);
        // Closed while a sort runs.
        waitComplete(k);
        k.close();
        QueryWindow c(m);
        c.setAttribute(Qt::WA_DeleteOnClose, false);
        c.show();
        in.restart();
        while (in.elapsed() < 300)
            QCoreApplication::processEvents();
        c.DBGridEh1TitleBtnClick(QStringLiteral("ItemMoveInQuantity"), Qt::DescendingOrder);
        in.restart();
        while (in.elapsed() < 500)
            QCoreApplication::processEvents();
        t.restart();
        c.close();
        std::printf("%-34s %10.1f ms\n", "close while a sort runs", t.nsecsElapsed() / 1e6);
        // What is left of the statements stopped ends beside the next step.
        in.restart();
        while (in.elapsed() < 300)
            QCoreApplication::processEvents();
    }

    QueryWindow h(m);
    h.setAttribute(Qt::WA_DeleteOnClose, false);
    h.show();
    t.restart();
    h.openResult(ledger);
    const double ledgerCallMs = t.nsecsElapsed() / 1e6;
    const double ledgerLongest = std::max(ledgerCallMs, waitOpened(h));
    h.grab();
    line("ledger order: first rows", t.nsecsElapsed() / 1e6, bLedger.firstMs);
    std::printf("  (bare ledger order, whole: %.1f ms) the opening returned after %.1f ms; longest wait of the event "
                "loop until its first rows showed %.1f ms\n",
                bLedger.wholeMs, ledgerCallMs, ledgerLongest);
    // An opening whose statement sorts the whole ledger before its first row.
    t.restart();
    h.openResult(sorted);
    const double sortedCallMs = t.nsecsElapsed() / 1e6;
    if (!grabDir.isEmpty())
        h.grab().save(grabDir + QStringLiteral("/opening.png"));
    const double sortedLongest = std::max(sortedCallMs, waitOpened(h));
    h.grab();
    line("opening sorted: first rows", t.nsecsElapsed() / 1e6, bSorted.firstMs);
    std::printf("  the opening returned after %.1f ms; longest wait of the event loop until its first rows showed "
                "%.1f ms\n",
                sortedCallMs, sortedLongest);
    t.restart();
    h.close();
    std::printf("%-34s %10.1f ms\n", "close while rows come", t.nsecsElapsed() / 1e6);
    for (int n : {1, 5, 10})
        manyWindows(m, n, 3000);
    std::printf("peak memory: %ld MB after the bare statements, %ld MB with the whole result in the window\n",
                peakBare / 1024, peakWindow / 1024);
    closeAppDb();
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_queryframe)
