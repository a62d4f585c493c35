// Times the query screens over a firm filled by bench_filldb, offscreen:
//   bench_queries --sqlite <file> [--only TEXT] [--bare-runs N]
//   bench_queries --pg <host[:port]> <database> <user> [password] [--only TEXT] [--bare-runs N]
// Each screen is opened by its form name through the screen registry, as
// the menu does (the query and stock areas register their screens here, as
// the program's start does). A case that cannot run (its screen not registered,
// not a query window, an error, no end) is reported and fails the run: the
// program names the failed cases and ends with 1. Every case drives the screen through its
// public interface (its opening, openResult with the statement a condition
// dialog would hand back, a quick query by its caption, PresetKey and
// RequeryForKey, or the opening statement with its dates moved to a range)
// and times, beside the bare statement (the screen's current statement,
// forward-only, every column read, in the same run):
//   first    until the first rows are in the grid and painted
//   whole    until every row is read, with the count and the footer sums
//   sort     a title click (descending) on the whole result, beside the
//            statement ordered by that column
// and the peak resident memory of the bare statement and of the window.
// "Painted" is the whole window painted into the main window's backing
// store (the program's own painting, not a picture beside it), once after
// each step.
// The business date is the last day with receipts less thirty days; "a
// month" is its month, "a year" its calendar year.

#include "benchmain.h"
#include "platform/formopener.h"
#include "core/appcontext.h"
#include "core/analyses.h"
#include "core/businesshistory.h"
#include "core/computemove.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/database.h"
#include "platform/datagrid.h"
#include "platform/screenregistry.h"
#include "query/frmfindls.h"
#include "querybase/querywindow.h"
#include "query/piechart.h"
#include "query/registerquery.h"
#include "stock/registerstock.h"
#include "query/statementstatus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <optional>
#include <tuple>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

// ---- memory

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

long peakKb() { return statusKb("VmHWM:"); }

void settleMemory();

// Starts a new peak: freed memory goes back to the system and the
// high-water mark falls back to the present size, which is returned.
long resetPeak()
{
    settleMemory();
    malloc_trim(0);
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            f.write("5");
    }
    return statusKb("VmRSS:");
}

// ---- the bare statement

struct Bare {
    double firstMs = 0, wholeMs = 0;
    qint64 rows = 0;
    QStringList fields;
    long growthKb = 0;  // peak over the size before (set by the caller)
};

Bare bareOnce(db::Database &db, const db::Sql &s)
{
    Bare b;
    QElapsedTimer t;
    t.start();
    QSqlQuery q = db.exec(s.text, s.params);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        b.fields << db.fieldName(rec.fieldName(i));
    QVariant sink;
    while (q.next()) {
        if (b.rows == 0)
            b.firstMs = t.nsecsElapsed() / 1e6;
        for (int i = 0; i < n; ++i)
            sink = q.value(i);
        ++b.rows;
    }
    b.wholeMs = t.nsecsElapsed() / 1e6;
    if (b.rows == 0)
        b.firstMs = b.wholeMs;
    return b;
}

// The best of `runs` runs (the first warms the cache as the window's run
// would find it).
Bare bare(db::Database &db, const db::Sql &s, int runs)
{
    Bare best = bareOnce(db, s);
    for (int i = 1; i < runs; ++i) {
        const Bare b = bareOnce(db, s);
        if (b.wholeMs < best.wholeMs)
            best = b;
    }
    return best;
}

// The window's count of a partial result: one aggregate over the statement.
double countMs(db::Database &db, const db::Sql &s)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q = db.exec(QStringLiteral("Select Count(*) From (") + s.text + QStringLiteral(") bench_count"), s.params);
    q.next();
    return t.nsecsElapsed() / 1e6;
}

db::Sql orderedBy(const db::Sql &s, const QString &field)
{
    db::Sql o;
    o.text = QStringLiteral("Select * From (") + s.text + QStringLiteral(") bench_sorted Order by ") + field +
             QStringLiteral(" DESC");
    o.params = s.params;
    return o;
}

// ---- the window

// Message boxes and dialogs that a screen shows on its own are closed at
// once and named in the output, so a case never waits for a hand.
class DialogCloser : public QObject {
public:
    DialogCloser()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                std::printf("    (closed a dialog: %s)\n", qPrintable(w->windowTitle()));
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
                ++closed;
            }
        });
        m_timer.start();
    }
    int closed = 0;

private:
    QTimer m_timer;
};

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void settleMemory() { settle(); }

// Paints the window as the program does, now: what the event loop would
// do next (its layout, then the painting of the main window's backing
// store: the window and, the first time, its subwindow's frame), so that
// the event loop finds nothing left to paint afterwards. (A picture of its
// own beside the backing store would paint the window twice: once there,
// once in the backing store at the next turn.)
void paint(QWidget &w)
{
    w.update();
    QCoreApplication::sendPostedEvents();
}

// The whole window painted once more, every widget of it, into a picture
// kept from one painting to the next: the part of a small result's time
// that is drawing the window.
void repaintWhole(QWidget &w)
{
    static QImage image;
    const QSize size = w.size() * w.devicePixelRatio();
    if (image.width() < size.width() || image.height() < size.height())
        image = QImage(size.expandedTo(image.size()).expandedTo(QSize(1280, 800)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(w.devicePixelRatio());
    w.render(&image);
}

// Until every row is in and the count is known, painted again when rows
// came after the first ones; false after ten minutes.
bool waitComplete(QueryWindow &f)
{
    QElapsedTimer t;
    t.start();
    const bool more = !f.isComplete();
    while (!f.isComplete()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (t.elapsed() > 600000)
            return false;
    }
    QCoreApplication::processEvents();
    if (more)
        paint(f);
    return true;
}

void closeForm(const QString &formName)
{
    while (QWidget *w = ui::findForm(formName)) {
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->close();
        else
            w->close();
        settle();
        if (ui::findForm(formName) == w) {
            delete w;
            settle();
        }
    }
}

QueryWindow *openScreen(const QString &formName)
{
    QWidget *w = ui::showForm(formName);
    auto *f = qobject_cast<QueryWindow *>(w);
    if (f && !qobject_cast<QMdiSubWindow *>(f->parentWidget()))
        f->resize(1200, 700);
    return f;
}

// ---- cases

QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

struct Dates {
    QDate day, monthFrom, monthTo, yearFrom, yearTo, firstDay, lastDay;
};

struct Case {
    QString label;
    QString formName;
    QString sortField;
    // Before the screen opens: login state and settings.
    std::function<void()> prepare;
    // The step timed on the open screen; none: the opening itself is timed.
    // Returns an empty text when the step could not be taken (printed).
    std::function<QString(QueryWindow &f)> step;
    // Draw the pie ("图表") after the whole result.
    bool pie = false;
};

struct Result {
    QString label, status, table;
    bool failed = false;  // the case could not run; status says why
    Bare b, sorted;
    double first = 0, whole = 0, sort = -1, pie = -1, count = -1, paint = -1;
    int rows = 0, slices = 0;
    long growthKb = 0, peakKb = 0;
};

// A step that opens a statement the screen's properties give.
std::function<QString(QueryWindow &)> openStatement(std::function<std::optional<db::Sql>(QueryWindow &)> make)
{
    return [make](QueryWindow &f) -> QString {
        const std::optional<db::Sql> s = make(f);
        if (!s)
            return QStringLiteral("no statement to drive");
        f.openResult(*s);
        return {};
    };
}

// "Select * From <the screen's table> where <column> between <from> and <to>
// Order by <its sort list>", as a condition of that range gives.
std::function<QString(QueryWindow &)> tableRange(const QString &column, QDate from, QDate to)
{
    return openStatement([=](QueryWindow &f) -> std::optional<db::Sql> {
        if (f.TableName.isEmpty())
            return std::nullopt;
        db::Sql s;
        s.text = QStringLiteral("Select * From ") + f.database().canonicalTable(f.TableName) + QStringLiteral(" where ") +
                 column + QStringLiteral(" between ") + s.bind(dateText(from)) + QStringLiteral(" and ") + s.bind(dateText(to));
        if (!f.SortFieldName.isEmpty())
            s.text += QStringLiteral(" Order by ") + f.SortFieldName;
        return s;
    });
}

std::function<QString(QueryWindow &)> wholeTable()
{
    return openStatement([](QueryWindow &f) -> std::optional<db::Sql> {
        if (f.TableName.isEmpty())
            return std::nullopt;
        db::Sql s;
        s.text = QStringLiteral("Select * From ") + f.database().canonicalTable(f.TableName);
        if (!f.SortFieldName.isEmpty())
            s.text += QStringLiteral(" Order by ") + f.SortFieldName;
        return s;
    });
}

std::function<QString(QueryWindow &)> quickQuery(const QString &caption)
{
    return [caption](QueryWindow &f) -> QString {
        const auto &items = f.member().quickQueries;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].caption == caption) {
                f.runQuickQuery(i);
                return {};
            }
        return QStringLiteral("no quick query \"%1\"").arg(caption);
    };
}

std::function<QString(QueryWindow &)> keyed(const QString &key)
{
    return [key](QueryWindow &f) -> QString {
        if (!f.member().keyedStatement)
            return QStringLiteral("no keyed opening");
        f.PresetKey = key;
        f.RequeryForKey();
        return {};
    };
}

// A period on a screen over a procedure's statement: the statement its
// condition dialog hands back, or the history's own period.
std::function<QString(QueryWindow &)> period(std::function<db::Sql(const QString &, const QString &)> make,
                                                  QDate from, QDate to)
{
    return [=](QueryWindow &f) -> QString {
        if (auto *ls = qobject_cast<TFrmFindLS *>(&f)) {
            ls->setPeriod(dateText(from), dateText(to));
            return {};
        }
        f.openResult(make(dateText(from), dateText(to)));
        return {};
    };
}

std::function<void()> stockBasis(int stocks, int costType)
{
    return [=] {
        IniFile ini(login().ExePath);
        ini.writeInteger(QStringLiteral("UnitPrice"), QStringLiteral("Stocks"), stocks);
        login().CostType = costType;
    };
}

QList<Case> cases(db::Database &db, const Dates &d)
{
    const QString warehouse =
        db.scalar(QStringLiteral("SELECT MIN(WarehouseNo) FROM StocksTable")).toString();
    // The customer with the most open receivables.
    const QString customer =
        db.scalar(QStringLiteral("SELECT CustomerNo FROM CustomerAcceptTable WHERE CustomerAcceptNoPrice <> 0 "
                                 "GROUP BY CustomerNo ORDER BY COUNT(*) DESC, CustomerNo LIMIT 1"))
            .toString();
    const int costType = login().CostType;
    auto oneWarehouse = [warehouse](const QString &extraOrder) {
        return openStatement([=](QueryWindow &f) -> std::optional<db::Sql> {
            if (f.TableName.isEmpty())
                return std::nullopt;
            db::Sql s;
            s.text = QStringLiteral("Select * From ") + f.database().canonicalTable(f.TableName) +
                     QStringLiteral(" Where (1=1) And (WarehouseNo = ") + s.bind(warehouse) + QStringLiteral(")") + extraOrder;
            return s;
        });
    };
    const QDate far0(1900, 1, 1), far1(9999, 12, 31);
    QList<Case> c;
    const QString stocks = QStringLiteral("FrmFindStocks");
    c << Case{QStringLiteral("FindStocksView1, whole"), stocks, QStringLiteral("ItemPrice"), stockBasis(1, 1), {}};
    c << Case{QStringLiteral("FindStocksView1, one warehouse"), stocks, QStringLiteral("ItemPrice"), stockBasis(1, 1),
              oneWarehouse(QStringLiteral(" Order by WarehouseNo,ItemNo"))};
    c << Case{QStringLiteral("FindStocksView3, whole"), stocks, QStringLiteral("ItemPrice"), stockBasis(0, costType), {}};
    c << Case{QStringLiteral("FindStocksView3, one warehouse"), stocks, QStringLiteral("ItemPrice"), stockBasis(0, costType),
              oneWarehouse(QStringLiteral(" Order by WarehouseNo,ItemNo"))};
    c << Case{QStringLiteral("stock age, one warehouse"), QStringLiteral("FrmFindStockDay"), QStringLiteral("ItemInMaxDay"),
              {}, oneWarehouse(QString())};
    const auto computeMove = [](const QString &from, const QString &to) {
        const proc::MoveStatement s = proc::ComputeMoveSql(from, to, QString(), QString());
        return db::Sql{s.text, s.params};
    };
    c << Case{QStringLiteral("movement totals, a month"), QStringLiteral("FrmFindInOutStocksTotal"),
              QStringLiteral("MoveEndPrice"), {}, period(computeMove, d.monthFrom, d.monthTo)};
    c << Case{QStringLiteral("movement totals, full range"), QStringLiteral("FrmFindInOutStocksTotal"),
              QStringLiteral("MoveEndPrice"), {}, period(computeMove, far0, far1)};
    for (const auto &[form, dateColumn, unaudited, amount] :
         {std::tuple{QStringLiteral("FrmFindStockinDetail"), QStringLiteral("StockinDate"), QStringLiteral("未审核单据"),
                     QStringLiteral("ItemPrice")},
          std::tuple{QStringLiteral("FrmFindSalesDetail"), QStringLiteral("SalesDate"), QStringLiteral("未审核销售单"),
                     QStringLiteral("SalesPrice")}}) {
        const QString name = form.mid(7);  // "StockinDetail"
        c << Case{name + QStringLiteral(", a day"), form, amount, {}, {}};
        c << Case{name + QStringLiteral(", a month"), form, amount, {}, tableRange(dateColumn, d.monthFrom, d.monthTo)};
        c << Case{name + QStringLiteral(", whole view"), form, amount, {}, wholeTable()};
        c << Case{name + QStringLiteral(", ") + unaudited, form, amount, {}, quickQuery(unaudited)};
    }
    c << Case{QStringLiteral("SalesForBackout, a month"), QStringLiteral("FrmFindSalesForBackout"), QStringLiteral("AppPrice"),
              {}, openStatement([=](QueryWindow &) -> std::optional<db::Sql> {
                  db::Sql s;
                  s.text = QStringLiteral("Select * From SalesView1 where 1=1 and AppDate between ") + s.bind(dateText(d.monthFrom)) +
                           QStringLiteral(" and ") + s.bind(dateText(d.monthTo)) +
                           QStringLiteral("\nUnion All\nSelect * From SalesBackoutView1 Where 1=1 and AppDate between ") +
                           s.bind(dateText(d.monthFrom)) + QStringLiteral(" and ") + s.bind(dateText(d.monthTo));
                  return s;
              })};
    c << Case{QStringLiteral("payables ageing, whole"), QStringLiteral("FrmFindCustomerPaymentDay"),
              QStringLiteral("CustomerPaymentNoPrice"), {}, {}};
    c << Case{QStringLiteral("receivables ageing, whole"), QStringLiteral("FrmFindCustomerAcceptDay"),
              QStringLiteral("CustomerAcceptNoPrice"), {}, {}};
    c << Case{QStringLiteral("receivables, one partner"), QStringLiteral("FrmFindCustomerAccept"),
              QStringLiteral("CustomerAcceptNoPrice"), {}, keyed(customer)};
    c << Case{QStringLiteral("receivables totals"), QStringLiteral("FrmFindAcceptTotal"),
              QStringLiteral("TotCustomerAcceptNoPrice"), {}, {}};
    const auto history = [](const QString &from, const QString &to) {
        const db::proc::GetLSStatement s = db::proc::GetLSSql(from, to);
        return db::Sql{s.text, s.params};
    };
    c << Case{QStringLiteral("business history, a month"), QStringLiteral("FrmFindLS"), QStringLiteral("LSPrice"), {},
              period(history, d.monthFrom, d.monthTo)};
    c << Case{QStringLiteral("business history, a year"), QStringLiteral("FrmFindLS"), QStringLiteral("LSPrice"), {},
              period(history, d.yearFrom, d.yearTo)};
    // The pie of the delivery totals by customer: the business date (the
    // opening) and a month (the statement its condition dialog gives).
    Case pie{QStringLiteral("delivery totals by customer, a day, pie"), QStringLiteral("FrmFindSalesTotalByCustomer"),
             QStringLiteral("xTotSalesPrice"), {}, {}};
    pie.pie = true;
    c << pie;
    pie.label = QStringLiteral("delivery totals by customer, a month, pie");
    pie.step = openStatement([=](QueryWindow &) -> std::optional<db::Sql> {
        db::Sql s;
        s.text = QStringLiteral("Select SalesCustomerNo,CustomerName,Sum(SalesQuantity) as TotSalesQuantity,"
                                "$MSUM(TaxPrice) AS xTotSalesTaxPrice,$MSUM(SalesPrice) as xTotSalesPrice,"
                                "$MSUM(SalesDetailFLPrice) AS SalesTotalFLPrice From SalesView2 Where (1=1) And (SalesDate Between ") +
                 s.bind(dateText(d.monthFrom)) + QStringLiteral(" And ") + s.bind(dateText(d.monthTo)) +
                 QStringLiteral(") Group by SalesCustomerNo,CustomerName Order by xTotSalesPrice DESC");
        return s;
    });
    c << pie;
    // Every audited receipt and return line: the statement with no terms.
    c << Case{QStringLiteral("purchase statement status, whole range"), QStringLiteral("FrmFindAPStatus"),
              QStringLiteral("NOApQuantity"), {}, openStatement([](QueryWindow &) -> std::optional<db::Sql> {
                  return statusStatement(StatusSide::Purchase, db::Sql{}, db::Sql{});
              })};
    c << Case{QStringLiteral("sales and returns by customer, a year"), QStringLiteral("FrmFindSalesAndBackoutTotalByCustomer"),
              QStringLiteral("SNetPrice"), {}, period([](const QString &from, const QString &to) {
                  const db::Sql s = proc::GetSalesTotalByCustomer(QString(), from, to);
                  return db::Sql{s.text, s.params};
              }, d.yearFrom, d.yearTo)};
    c << Case{QStringLiteral("company profit, a year"), QStringLiteral("FrmFindCompanyRate"), QString(), {},
              period([costType](const QString &from, const QString &to) {
                  const db::Sql s = proc::GetCompanyLR(from, to, costType);
                  return db::Sql{s.text, s.params};
              }, d.yearFrom, d.yearTo)};
    return c;
}

// The statement the screen shows: the current one, or for a screen that
// holds its rows itself (rows computed in code) its SQL property.
db::Sql statementOf(QueryWindow &f)
{
    db::Sql s = f.currentStatement();
    if (s.isEmpty() && f.SQLFlag != QLatin1String("1"))
        s = f.SQL;
    return s;
}

Result run(const Case &c, int bareRuns)
{
    Result r;
    r.label = c.label;
    if (!ui::ScreenRegistry::instance().contains(c.formName)) {
        r.status = QStringLiteral("not registered");
        r.failed = true;
        return r;
    }
    closeForm(c.formName);
    if (c.prepare)
        c.prepare();
    try {
        // The first opening lays out the user's columns and warms the
        // cache; it is timed only where the case is the opening itself.
        QueryWindow *f = openScreen(c.formName);
        if (!f) {
            r.status = QStringLiteral("not a query window");
            r.failed = true;
            closeForm(c.formName);
            return r;
        }
        waitComplete(*f);
        paint(*f);
        repaintWhole(*f);
        r.table = f->TableName;
        db::Sql statement;
        QElapsedTimer t;
        long before = 0;
        if (!c.step) {
            statement = statementOf(*f);
            closeForm(c.formName);
            if (!statement.isEmpty()) {
                before = resetPeak();
                r.b = bare(appDb(), statement, bareRuns);
                r.b.growthKb = peakKb() - before;
            }
            before = resetPeak();
            t.start();
            f = openScreen(c.formName);
            paint(*f);
            r.first = t.nsecsElapsed() / 1e6;
        } else {
            // The bare statement of the step: take the step once on this
            // window to learn it, then time it on a fresh one.
            const QString why = c.step(*f);
            if (!why.isEmpty()) {
                r.status = why;
                r.failed = true;
                closeForm(c.formName);
                return r;
            }
            statement = statementOf(*f);
            closeForm(c.formName);
            if (!statement.isEmpty()) {
                before = resetPeak();
                r.b = bare(appDb(), statement, bareRuns);
                r.b.growthKb = peakKb() - before;
            }
            // The window's memory counts its opening too.
            before = resetPeak();
            f = openScreen(c.formName);
            waitComplete(*f);
            t.start();
            c.step(*f);
            paint(*f);
            r.first = t.nsecsElapsed() / 1e6;
        }
        if (!waitComplete(*f)) {
            r.status = QStringLiteral("no end after 10 minutes");
            r.failed = true;
            closeForm(c.formName);
            return r;
        }
        r.whole = t.nsecsElapsed() / 1e6;
        r.rows = f->DBGridEh1->rowCount();
        // One more painting of the same rows: the part of a small result's
        // time that is drawing the window.
        t.restart();
        repaintWhole(*f);
        r.paint = t.nsecsElapsed() / 1e6;
        if (statement.isEmpty())
            r.status = QStringLiteral("no statement (rows computed in code)");
        QString sortField = c.sortField;
        if (!r.b.fields.isEmpty() && !r.b.fields.contains(sortField, Qt::CaseInsensitive))
            sortField = r.b.fields.last();
        const bool sorted = !sortField.isEmpty() && f->DBGridEh1->columnIndex(sortField) >= 0;
        if (sorted) {
            t.restart();
            f->DBGridEh1TitleBtnClick(sortField, Qt::DescendingOrder);
            paint(*f);
            waitComplete(*f);
            r.sort = t.nsecsElapsed() / 1e6;
        }
        if (c.pie) {
            if (pieChartOf(f)) {
                // "图表": the chart drawn from every row, in place of the grid.
                t.restart();
                togglePieChart(f);
                paint(*f);
                r.pie = t.nsecsElapsed() / 1e6;
                r.slices = pieChartOf(f)->sliceCount();
                togglePieChart(f);
            } else {
                r.status = QStringLiteral("no pie chart");
                r.failed = true;
            }
        }
        r.peakKb = peakKb();
        r.growthKb = r.peakKb - before;
        closeForm(c.formName);
        if (sorted && !statement.isEmpty())
            r.sorted = bare(appDb(), orderedBy(statement, sortField), bareRuns);
        if (!statement.isEmpty())
            r.count = countMs(appDb(), statement);
    } catch (const db::DbError &e) {
        r.status = QStringLiteral("database error: ") + e.message().left(200);
        r.failed = true;
        closeForm(c.formName);
    } catch (const std::exception &e) {
        r.status = QStringLiteral("error: ") + QString::fromUtf8(e.what()).left(200);
        r.failed = true;
        closeForm(c.formName);
    }
    return r;
}

QString ratio(double window, double bareMs)
{
    if (bareMs <= 0)
        return QStringLiteral("-");
    return QStringLiteral("%1×").arg(window / bareMs, 0, 'f', 2);
}

QString ms(double v)
{
    if (v < 0)
        return QStringLiteral("-");
    return v < 10 ? QString::number(v, 'f', 2) : v < 100 ? QString::number(v, 'f', 1) : QString::number(v, 'f', 0);
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on window sizes say nothing here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")) && !text.contains(QLatin1String("does not support raise()")))
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    });
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString only;
    int bareRuns = 2;
    if (const int i = args.indexOf(QStringLiteral("--only")); i >= 0 && i + 1 < args.size()) {
        only = args.at(i + 1);
        args.remove(i, 2);
    }
    if (const int i = args.indexOf(QStringLiteral("--bare-runs")); i >= 0 && i + 1 < args.size()) {
        bareRuns = std::max(1, args.at(i + 1).toInt());
        args.remove(i, 2);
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
            std::fprintf(stderr, "usage: bench_queries --sqlite <file> | --pg <host[:port]> <db> <user> [password]\n"
                                 "                     [--only TEXT] [--bare-runs N]\n");
            return 2;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    setAppDb(std::move(db));
    // The screens open as the program opens them: subwindows of one main
    // window, painted in its backing store.
    QMdiArea area;
    area.resize(1200, 760);
    area.show();
    ui::setScreenHost(&area, &area);
    ui::ScreenRegistry screens;
    ui::registerOrStop(screens, [](ui::ScreenRegistry &s) {
        query::registerQuery(s);
        stock::registerStock(s);
    });
    const ui::ScreenRegistry::Use screensInUse(screens);
    QTemporaryDir exe;
    login().ExePath = exe.path() + QLatin1Char('/');
    login().CurrentUserNo = QStringLiteral("Admin");
    login().CurrentUserName = QStringLiteral("Admin");
    try {
        login().loadCompanyOptions(appDb());
        login().loadFieldCaptions(appDb());
    } catch (const db::DbError &) {
    }
    if (login().CostType < 1 || login().CostType > 3)
        login().CostType = 1;
    workOnAppDb(login());

    Dates d;
    {
        const QString last = appDb()
                                 .scalar(QStringLiteral("SELECT MAX(StockinDate) FROM StockinMasterTable "
                                                        "WHERE StockinCheckStatus = '已审核'"))
                                 .toString();
        const QString first = appDb().scalar(QStringLiteral("SELECT MIN(ItemMoveDate) FROM ItemMoveTable")).toString();
        d.lastDay = QDate::fromString(last.left(10), QStringLiteral("yyyy-MM-dd"));
        d.firstDay = QDate::fromString(first.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.lastDay.isValid()) {
            std::fprintf(stderr, "bench_queries: no receipts; fill the database with bench_filldb first\n");
            return 1;
        }
        if (!d.firstDay.isValid())
            d.firstDay = d.lastDay.addYears(-2);
        // A day that has documents: the last receipt's date less thirty
        // days, moved back to a day with receipts.
        d.day = QDate::fromString(appDb()
                                      .scalar(QStringLiteral("SELECT MAX(StockinDate) FROM StockinMasterTable "
                                                             "WHERE StockinDate <= :d AND StockinCheckStatus = '已审核'"),
                                              {{QStringLiteral("d"), dateText(d.lastDay.addDays(-30))}})
                                      .toString()
                                      .left(10),
                                  QStringLiteral("yyyy-MM-dd"));
        if (!d.day.isValid())
            d.day = d.lastDay;
        d.monthFrom = QDate(d.day.year(), d.day.month(), 1);
        d.monthTo = d.monthFrom.addMonths(1).addDays(-1);
        d.yearFrom = QDate(d.day.year(), 1, 1);
        d.yearTo = QDate(d.day.year(), 12, 31);
    }
    login().BusinessDate = d.day;
    DialogCloser closer;

    std::printf("%s; business date %s, month %s..%s, year %d, ledger %s..%s\n",
                appDb().isSqlite() ? "SQLite" : "PostgreSQL", qPrintable(dateText(d.day)), qPrintable(dateText(d.monthFrom)),
                qPrintable(dateText(d.monthTo)), d.day.year(), qPrintable(dateText(d.firstDay)), qPrintable(dateText(d.lastDay)));
    std::printf("times in ms; ratio = window / bare statement (first rows: / bare first row and / bare whole)\n\n");
    std::fflush(stdout);

    QList<Result> results;
    for (const Case &c : cases(appDb(), d)) {
        if (!only.isEmpty() && !c.label.contains(only, Qt::CaseInsensitive) && !c.formName.contains(only, Qt::CaseInsensitive))
            continue;
        std::printf("%s (%s)\n", qPrintable(c.label), qPrintable(c.formName));
        std::fflush(stdout);
        const Result r = run(c, bareRuns);
        if (r.failed || (r.rows == 0 && !r.status.isEmpty() && r.whole == 0)) {
            std::printf("    %s\n", qPrintable(r.status));
        } else {
            std::printf("    %s%srows %d (bare %lld)%s\n", qPrintable(r.table), r.table.isEmpty() ? "" : ", ", r.rows,
                        static_cast<long long>(r.b.rows),
                        r.status.isEmpty() ? "" : qPrintable(QStringLiteral("; ") + r.status));
            std::printf("    bare: first row %s, whole %s, ordered %s, count %s; memory +%ld MB\n", qPrintable(ms(r.b.firstMs)),
                        qPrintable(ms(r.b.wholeMs)), qPrintable(ms(r.sorted.wholeMs)), qPrintable(ms(r.count)),
                        r.b.growthKb / 1024);
            std::printf("    window: first rows %s (%s / %s), whole %s (%s), sort %s (%s)%s; a repaint %s; memory +%ld MB (peak %ld MB)\n",
                        qPrintable(ms(r.first)), qPrintable(ratio(r.first, r.b.firstMs)), qPrintable(ratio(r.first, r.b.wholeMs)),
                        qPrintable(ms(r.whole)), qPrintable(ratio(r.whole, r.b.wholeMs)), qPrintable(ms(r.sort)),
                        qPrintable(ratio(r.sort, r.sorted.wholeMs)),
                        r.pie >= 0 ? qPrintable(QStringLiteral(", pie of %1 slices drawn in %2").arg(r.slices).arg(ms(r.pie))) : "",
                        qPrintable(ms(r.paint)),
                        r.growthKb / 1024, r.peakKb / 1024);
        }
        std::fflush(stdout);
        results << r;
    }

    // The table for bench/README.md.
    std::printf("\n| case | rows | bare first / whole / count | first rows | whole | sort | repaint | memory MB bare / window |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const Result &r : results) {
        if (r.whole == 0 && !r.status.isEmpty()) {
            std::printf("| %s | %s | | | | | | |\n", qPrintable(r.label), qPrintable(r.status));
            continue;
        }
        QString sort = r.sort < 0 ? QStringLiteral("-") : ms(r.sort) + QStringLiteral(" (") + ratio(r.sort, r.sorted.wholeMs) + QLatin1Char(')');
        if (r.pie >= 0)
            sort += QStringLiteral("; pie of %1 slices %2").arg(r.slices).arg(ms(r.pie));
        std::printf("| %s | %d | %s / %s / %s | %s (%s) | %s (%s) | %s | %s | +%ld / +%ld |\n", qPrintable(r.label),
                    r.rows, qPrintable(ms(r.b.firstMs)), qPrintable(ms(r.b.wholeMs)), qPrintable(ms(r.count)),
                    qPrintable(ms(r.first)), qPrintable(ratio(r.first, r.b.wholeMs)), qPrintable(ms(r.whole)),
                    qPrintable(ratio(r.whole, r.b.wholeMs)), qPrintable(sort), qPrintable(ms(r.paint)),
                    r.b.growthKb / 1024, r.growthKb / 1024);
    }
    closeAppDb();
    QStringList failed;
    for (const Result &r : results)
        if (r.failed)
            failed << r.label + QStringLiteral(": ") + r.status;
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "bench_queries: %lld case(s) could not run:\n  %s\n", static_cast<long long>(failed.size()),
                     qPrintable(failed.join(QStringLiteral("\n  "))));
        return 1;
    }
    if (results.isEmpty()) {
        std::fprintf(stderr, "bench_queries: no case matches \"%s\"\n", qPrintable(only));
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_queries)
