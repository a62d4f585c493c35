// The query window's result, read in slices between the user's events on a
// connection beside the window's own, with its count and footer sums.
#include "querybase/querywindow.h"
#include "platform/commandguard.h"

#include "platform/formopener.h"
#include "core/analyses.h"
#include "core/appcontext.h"
#include "core/rightcheck.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/rights.h"
#include "db/rowreader.h"
#include "db/sql.h"
#include "platform/datagrid.h"
#include "platform/frmwait.h"
#include "platform/gridsettings.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/frmallquery.h"
#include "report/frmreportselect.h"
#include "report/reportdata.h"
#include "report/reportengine.h"
#include "report/reportpreview.h"
#include "report/reporttemplate.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QThread>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <utility>

namespace kelvo::query {

int QueryWindow::sliceSize = 2000;
int QueryWindow::firstSliceRows = 5'000;
qint64 QueryWindow::firstSliceNsecs = 40'000'000;
qint64 QueryWindow::turnNsecs = 20'000'000;

// The windows whose rows still come take turns: one timer of the thread
// serves them in rotation, a slice each, until the turn's time is spent,
// and the next turn starts with the window after the last one served. So
// the event loop waits no longer for ten windows reading than for one.
// The time is that of one turn of the event loop, whatever runs the rows
// in it: the timer may fire more than once in a turn, and a window whose
// first rows have come (a sort, a search, a window that waited for a
// connection) takes them at the start of a turn, before any slice and
// one window a turn, so that its first slice and the others' slices do not
// add up.
class SliceTurns : public QObject {
public:
    static SliceTurns &instance()
    {
        static QPointer<SliceTurns> turns;
        if (!turns)
            turns = new SliceTurns(QCoreApplication::instance());
        return *turns;
    }
    void want(QueryWindow *w)
    {
        if (!m_windows.contains(w)) {
            m_windows.append(w);
            m_since.insert(w, m_loopTurns);
        }
        if (!m_timer.isActive())
            m_timer.start();
    }
    void drop(QueryWindow *w)
    {
        m_openings.removeAll(w);
        const qsizetype at = m_windows.indexOf(w);
        if (at < 0)
            return;
        m_windows.removeAt(at);
        m_since.remove(w);
        if (at < m_next)
            --m_next;
        if (m_windows.isEmpty())
            m_timer.stop();
    }
    // A window's first rows are there: true when it may take them now (no
    // rows taken yet in this turn of the event loop, or `now` asked); else
    // it is served first in a later turn and the slices wait for it.
    bool mayOpen(QueryWindow *w, bool now)
    {
        if (!now && spentInTurn() > 0) {
            if (!m_openings.contains(w))
                m_openings.append(w);
            return false;
        }
        m_openings.removeAll(w);
        return true;
    }
    // Time taken by rows in this turn of the event loop (nanoseconds).
    void spend(qint64 nsecs)
    {
        m_spent += nsecs;
        m_spentAt.start();
    }

private:
    explicit SliceTurns(QObject *parent) : QObject(parent)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
        // Each turn of the event loop starts with its whole time.
        if (QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance(thread())) {
            m_seesTurns = true;
            connect(loop, &QAbstractEventDispatcher::awake, this, [this] {
                m_spent = 0;
                ++m_loopTurns;
            });
        }
    }
    qint64 spentInTurn()
    {
        // Where no turn was seen to start, a pause as long as a turn's time
        // counts as one.
        if (m_spent > 0 && m_spentAt.isValid() && m_spentAt.nsecsElapsed() > QueryWindow::turnNsecs)
            m_spent = 0;
        return m_spent;
    }
    void turn()
    {
        // Windows whose first rows wait go first; rows taken already in
        // this turn leave none to the slices.
        if (!m_openings.isEmpty())
            return;
        const qint64 budget = QueryWindow::turnNsecs - spentInTurn();
        if (budget <= 0)
            return;
        QElapsedTimer clock;
        clock.start();
        // Each window at most once a turn; the first one served reads at
        // least a few rows however little time is left. A window whose
        // first rows have just been shown waits a turn more: its first
        // painting (the longest) comes in the next turn, without slices.
        const qsizetype windows = m_windows.size();
        bool served = false;
        for (qsizetype asked = 0; asked < windows && !m_windows.isEmpty(); ++asked) {
            const qint64 left = budget - clock.nsecsElapsed();
            if (served && left <= 0)
                break;
            if (m_next >= m_windows.size())
                m_next = 0;
            QueryWindow *w = m_windows[m_next++];
            if (m_seesTurns && m_loopTurns - m_since.value(w) < 2)
                continue;
            served = true;
            w->fetchSlice(QueryWindow::sliceSize * 5, std::max<qint64>(left, 1));
        }
        spend(clock.nsecsElapsed());
        if (m_windows.isEmpty())
            m_timer.stop();
    }
    QTimer m_timer;
    QList<QueryWindow *> m_windows;
    qsizetype m_next = 0;
    QList<QueryWindow *> m_openings;  // first rows there, waiting for a turn of their own
    qint64 m_spent = 0;               // in this turn of the event loop
    QElapsedTimer m_spentAt;
    bool m_seesTurns = false;                 // told when a turn of the event loop begins
    quint64 m_loopTurns = 0;                  // turns of the event loop begun
    QHash<QueryWindow *, quint64> m_since;  // the turn in which each window began to want turns
};

// A count of a result still coming, run in a thread of its own.
struct QueryWindow::CountJob {
    std::atomic<bool> stopped{false};
    QMutex mutex;
    QVariant key;  // the counting session
    QPointer<QThread> thread;
};

QueryWindow::~QueryWindow()
{
    stopLoading();
    SliceTurns::instance().drop(this);
    // A count still running ends (cancelled on the server) before the window goes.
    for (const std::shared_ptr<CountJob> &job : m_countJobs) {
        job->stopped.store(true);
        if (job->thread)
            job->thread->wait();
    }
    m_readLease.reset();
}

// ---- the result in slices

namespace {

bool isAmountColumn(const ui::GridColumn &c)
{
    return c.fieldType.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0 ||
           c.fieldType.compare(QLatin1String("TotalPrice"), Qt::CaseInsensitive) == 0;
}

// The first slice, before the window shows the result.
const qint64 &kFirstSliceNsecs = QueryWindow::firstSliceNsecs;
// How often a window that opens a result while showing one looks whether
// the connection made for it beside the window is there, within the
// first slice's time.
constexpr unsigned long kConnectionLookUsecs = 500;
// Rows of the first slice on a read connection: the reader's first fetch, a
// screenful and more; the rest comes in slices between user events.
constexpr int kFirstSliceRows = 100;

// The connection of a lease whose connection is there; nullptr when it
// could not be opened.
db::Database *connectionOf(ReadLease &lease)
{
    try {
        return &lease.db();
    } catch (const db::DbError &) {
        return nullptr;
    }
}

// The ORDER BY that closes a statement, outside quotes and parentheses, or -1.
int closingOrderBy(const QString &text)
{
    int depth = 0;
    int found = -1;
    QChar quote;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('o') || c == QLatin1Char('O')) &&
                   (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_')))) {
            static const QRegularExpression orderBy(QStringLiteral("order\\s+by\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (orderBy.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                    .hasMatch())
                found = i;
        }
    }
    return found;
}

}  // namespace

QString QueryWindow::countStatement(const QString &statement, const QList<ui::GridColumn> &columns,
                                    const QStringList &fields, QStringList &sumFields)
{
    sumFields.clear();
    QString text = QStringLiteral("Select Count(*)");
    for (const ui::GridColumn &c : columns)
        if (c.footerSum && isIdentifier(c.fieldName) && fields.contains(c.fieldName, Qt::CaseInsensitive) &&
            !sumFields.contains(c.fieldName, Qt::CaseInsensitive)) {
            const bool amount = isAmountColumn(c);
            // An amount is summed in ten-thousandths, as a whole number
            // both engines add exactly and hand back as one: a sum is read
            // back as the decimal it is, at any size money holds.
            text += (amount ? QStringLiteral(", Cast(Sum(Cast(Round(%1 * 10000) As Bigint)) As Bigint)")
                            : QStringLiteral(", Sum(%1)"))
                        .arg(c.fieldName);
            sumFields << c.fieldName;
        }
    // Quantities add up only in one unit: how many units the result holds.
    const bool quantities = std::any_of(columns.cbegin(), columns.cend(), [](const ui::GridColumn &c) {
        return c.footerSum && c.fieldType.compare(QLatin1String("Quantity"), Qt::CaseInsensitive) == 0;
    });
    if (quantities && fields.contains(QStringLiteral("ItemUnit"), Qt::CaseInsensitive)) {
        text += QStringLiteral(", Count(Distinct NullIf(Trim(ItemUnit), ''))");
        sumFields << ui::DataGrid::unitCountKey();
    }
    return text + QStringLiteral(" From (") + withoutOrdering(statement) + QStringLiteral(") kelvo_totals");
}

QHash<QString, ui::FooterSum> QueryWindow::footerSums(const QSqlQuery &q, const QStringList &sumFields,
                                                     const QList<ui::GridColumn> &columns)
{
    QHash<QString, ui::FooterSum> sums;
    for (int i = 0; i < sumFields.size(); ++i) {
        const QVariant value = q.value(i + 1);
        const bool amount = std::any_of(columns.cbegin(), columns.cend(), [&](const ui::GridColumn &c) {
            return isAmountColumn(c) && c.fieldName.compare(sumFields[i], Qt::CaseInsensitive) == 0;
        });
        bool whole = false;
        const qlonglong units = value.toLongLong(&whole);
        if (!amount)
            sums.insert(sumFields[i], ui::FooterSum(value.toDouble()));
        else if (value.isNull())
            sums.insert(sumFields[i], ui::FooterSum(Money()));
        else
            sums.insert(sumFields[i], whole ? ui::FooterSum(Money::fromUnits(units)) : ui::FooterSum(value.toDouble()));
    }
    return sums;
}

QString QueryWindow::withoutOrdering(const QString &statement)
{
    const int at = closingOrderBy(statement);
    if (at < 0)
        return statement;
    const QString tail = statement.mid(at);
    // A limit, a bound value or a lock after it: the order belongs to the result.
    static const QRegularExpression more(QStringLiteral("\\b(limit|offset|fetch|for)\\b|[:?$']"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (more.match(tail).hasMatch())
        return statement;
    return statement.left(at);
}

bool QueryWindow::isComplete() const { return !m_pending && !m_waiting && !m_connecting; }

bool QueryWindow::isCounting() const { return !isComplete() && m_totalCount < 0; }

void QueryWindow::stopLoading()
{
    ++m_generation;
    m_askedSort.clear();
    m_countDue = false;
    m_waiting.reset();
    m_waitTimer->stop();
    stopCount();
    // Left before its last row: closing the reader leaves the rest unread.
    finishFetch();
}

void QueryWindow::openResult(const db::Sql &statement)
{
    QElapsedTimer clock;
    clock.start();
    stopBeforeBorrowing();
    // A read connection of the program's pool while the rows come in
    // slices; the window's own database when it was given one. A
    // connection to be made is opened beside the window, at its first
    // show too (on a server a window showing a result takes the one of
    // the result it left, once that is stopped, which comes through the
    // event loop: no wait then): the window waits for it no longer than a
    // first slice takes, then goes on and the open timer starts the
    // statement when it is there.
    const bool pooled = !m_db || (hasAppDb() && m_db == &appDb());
    if (pooled)
        m_readLease = borrowReadConnectionAside([this] { stopLoading(); });
    // Every connection lent to other windows still reading: this one waits
    // for one of them rather than hold the event loop for its whole result.
    if (pooled && !m_readLease && lentReadConnections() > 0) {
        waitForConnection(statement);
        if (m_showDue)
            finishShow();
        return;
    }
    if (pooled && m_readLease) {
        while (!m_readLease->ready() && !m_readLease->awaitsStoppedReader() &&
               clock.nsecsElapsed() < kFirstSliceNsecs)
            QThread::usleep(kConnectionLookUsecs);
        if (!m_readLease->ready()) {
            showOpeningColumns(statement, {});
            m_connecting = statement;
            beginOpening(nullptr, statement, {}, Qt::AscendingOrder);
            return;
        }
        // None could be opened: the whole result on the shared connection,
        // as when none is to be had.
        if (!connectionOf(*m_readLease))
            m_readLease.reset();
    } else {
        clock.restart();
    }
    db::Database &rdb = m_readLease ? m_readLease->db() : database();
    std::unique_ptr<db::RowReader> reader;
    // Still on its way to its first row after the first slice's time.
    bool running = false;
    QStringList fields;
    try {
        if (m_readLease) {
            // On a connection of its own the statement starts beside the
            // window (its first step too: a sort, a long search, a wait for
            // a lock) and its rows are read ahead there; the window waits
            // for its connection and first rows no longer than a first
            // slice takes. (On a server the columns are known once the
            // cursor is declared; those of a statement still being planned
            // are laid out by the open timer when they come.)
            reader = rdb.startReader(statement.text, statement.params, sliceSize);
            reader->readAhead();
            if (m_openingReadsDue)
                openingReadsBeside(*reader, kFirstSliceNsecs - clock.nsecsElapsed());
            running = !reader->waitRow(std::max<qint64>(0, kFirstSliceNsecs - clock.nsecsElapsed()));
            if (running)
                for (const QString &name : reader->fieldNames())
                    fields << database().fieldName(name);
        } else {
            // On the shared connection the whole result at once.
            reader = rdb.openReader(statement.text, statement.params, 0);
        }
    } catch (const db::DbError &) {
        // The result stays closed: no rows until a statement succeeds.
        reader.reset();
        m_totalCount = -1;
        m_readLease.reset();
        DBGridEh1->setRows(m_fields, {});
        DataSource1DataChange();
        throw;
    }
    if (running) {
        // The columns show at once (the rows of a result before are left);
        // the open timer takes the rows when they come.
        showOpeningColumns(statement, fields);
        beginOpening(std::move(reader), statement, {}, Qt::AscendingOrder);
    } else {
        m_pending = std::move(reader);
        showFirstRows(statement);
    }
    // A first show whose own opening was left before its columns came
    // builds the user's columns over these.
    if (m_showDue && !m_fields.isEmpty())
        finishShow();
}

void QueryWindow::waitForConnection(const db::Sql &statement)
{
    // The columns from the statement without its rows, on the shared
    // connection (a refusal comes now, as it would from the statement).
    QStringList fields;
    try {
        std::unique_ptr<db::RowReader> none =
            database().openReader(QStringLiteral("Select * From (") + statement.text +
                                      QStringLiteral(") kelvo_columns Where 1 = 0"),
                                  statement.params, 0);
        for (const QString &name : none->fieldNames())
            fields << database().fieldName(name);
        none->close();
    } catch (const db::DbError &) {
        m_totalCount = -1;
        DBGridEh1->setRows(m_fields, {});
        DataSource1DataChange();
        throw;
    }
    m_statement = statement;
    m_fields = fields;
    m_totalCount = -1;
    DBGridEh1->loadFields(fields);
    DBGridEh1->showLoaded();
    m_waiting = statement;
    m_waitTimer->start();
    DataSource1DataChange();
}

void QueryWindow::tryWaiting(bool here)
{
    if (!m_waiting)
        return;
    const db::Sql statement = *m_waiting;
    // The statement shown and its order as the window has them now (a
    // title click while waiting runs the base statement in its order).
    const db::Sql base = m_statement;
    const QString sortField = DBGridEh1->sortField();
    const Qt::SortOrder order = DBGridEh1->sortOrder();
    if (!here) {
        m_readLease = borrowReadConnection([this] { stopLoading(); });
        if (!m_readLease && lentReadConnections() > 0)
            return;  // the timer looks again
    }
    m_waiting.reset();
    m_waitTimer->stop();
    try {
        if (m_readLease) {
            std::unique_ptr<db::RowReader> reader =
                m_readLease->db().startReader(statement.text, statement.params, sliceSize);
            reader->readAhead();
            beginOpening(std::move(reader), base, sortField, order);
            return;
        }
        // No connection to be had at all: the whole result here.
        m_pending = database().openReader(statement.text, statement.params, 0);
    } catch (const db::DbError &e) {
        m_pending.reset();
        m_readLease.reset();
        m_totalCount = -1;
        DBGridEh1->setRows(m_fields, {});
        DataSource1DataChange();
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    showFirstRows(statement);
    m_statement = base;
    if (!sortField.isEmpty())
        DBGridEh1->setSortMarker(sortField, order);
}

void QueryWindow::showFirstRows(const db::Sql &statement)
{
    QStringList fields;
    for (const QString &name : m_pending->fieldNames())
        fields << database().fieldName(name);
    // The columns shown already while the first rows were waited for stay
    // as they are: the grid is laid out once.
    const bool laidOut = m_columnsShown && m_fields == fields && DBGridEh1->rowCount() == 0;
    m_columnsShown = false;
    m_statement = statement;
    m_fields = fields;
    m_totalCount = -1;
    m_rowsShown = true;
    if (!laidOut)
        DBGridEh1->loadFields(fields);
    if (m_openingReadsDue && m_readLease) {
        // The opening's statements on the shared connection while the
        // reader's connection brings the first rows.
        openingReads();
    }
    bool done = false;
    // The first rows show at once; the window fills the rest in slices.
    bool broken = false;
    try {
        QElapsedTimer clock;
        clock.start();
        DBGridEh1->appendFrom(*m_pending, m_readLease ? qMin(sliceSize, kFirstSliceRows) : sliceSize,
                              m_readLease ? kFirstSliceNsecs : 0, &done);
        // A short list is shown whole: the rows that come within the first
        // slice's time are taken too, up to a few slices, so that a list of
        // a few thousand rows is painted once, with its count and sums, and
        // leaves nothing to read or count.
        const qint64 left = kFirstSliceNsecs - clock.nsecsElapsed();
        const int more = std::max(sliceSize, firstSliceRows) - DBGridEh1->rowCount();
        if (!done && m_readLease && left > 0 && more > 0)
            DBGridEh1->appendFrom(*m_pending, more, left, &done);
    } catch (const db::DbError &) {
        broken = done = true;
    }
    if (done)
        finishFetch();
    // Rows taken into columns shown already came in as new rows.
    if (!laidOut)
        DBGridEh1->showLoaded();
    if (!done && m_readLease) {
        DBGridEh1->setFooterPending(true);
        // The count starts at the window's first turn when rows are still
        // to come after it (after the caller has laid out its columns, the
        // footer sums asked for): a short result has come whole by then
        // and is counted by its rows.
        m_countDue = true;
        SliceTurns::instance().want(this);
    } else if (!done) {
        // On the shared connection nothing stays pending past this call.
        fetchSlice(-1);
    }
    DataSource1DataChange();
    if (broken)
        brokenOff();
}

void QueryWindow::openingReadsBeside(db::RowReader &reader, qint64 nsecs)
{
    // A first show's rights and field box are read on the shared connection
    // while the server works on the first rows: the rights at once, the
    // field box once the server has said which columns the rows have
    // (within the first slice's time; otherwise with the rows).
    QElapsedTimer clock;
    clock.start();
    readRights();
    m_rightsReadBeside = true;
    const qint64 left = nsecs - clock.nsecsElapsed();
    if (left <= 0 || !reader.waitFields(left))
        return;
    QStringList fields;
    for (const QString &name : reader.fieldNames())
        fields << database().fieldName(name);
    openingReads(fields);
}

void QueryWindow::showOpeningColumns(const db::Sql &statement, const QStringList &fields)
{
    m_statement = statement;
    m_fields = fields;
    m_totalCount = -1;
    m_rowsShown = false;
    // An empty grid without columns to show stays as it is: it is laid out
    // once, when they come.
    if (!fields.isEmpty() || DBGridEh1->rowCount() > 0 || !DBGridEh1->fieldNames().isEmpty()) {
        DBGridEh1->loadFields(fields);
        DBGridEh1->showLoaded();
    }
    m_columnsShown = !fields.isEmpty();
}

bool QueryWindow::layOutOpeningColumns()
{
    if (m_rowsShown || m_columnsShown || !m_pending || m_pending->fieldNames().isEmpty())
        return false;
    QStringList fields;
    for (const QString &name : m_pending->fieldNames())
        fields << database().fieldName(name);
    m_fields = fields;
    m_columnsShown = true;
    // A window that waited for a connection shows them already.
    if (DBGridEh1->rowCount() > 0 || DBGridEh1->fieldNames() != fields) {
        QElapsedTimer clock;
        clock.start();
        DBGridEh1->loadFields(fields);
        DBGridEh1->showLoaded();
        SliceTurns::instance().spend(clock.nsecsElapsed());
    }
    DataSource1DataChange();
    return true;
}

// The reader's first rows are waited for by the open timer; the grid keeps
// the rows it shows until they come.
void QueryWindow::beginOpening(std::unique_ptr<db::RowReader> reader, const db::Sql &base, const QString &sortField,
                               Qt::SortOrder order)
{
    m_pending = std::move(reader);
    m_opening = true;
    m_openingBase = base;
    m_openingSort = sortField;
    m_openingOrder = order;
    m_openTimer->start();
    DataSource1DataChange();
}

bool QueryWindow::startResult(const db::Sql &statement, const db::Sql &base, const QString &sortField,
                              Qt::SortOrder order)
{
    // Only on a read connection of the program's pool: the statement runs
    // there while this window goes on.
    if (m_db && !(hasAppDb() && m_db == &appDb()))
        return false;
    // The result still coming (or still being opened) is left; its rows stay.
    stopBeforeBorrowing();
    // A connection to be made is opened beside the window (the one left is
    // still being stopped): the statement starts once it is there.
    m_readLease = borrowReadConnectionAside([this] { stopLoading(); });
    if (!m_readLease)
        return false;
    if (!m_readLease->ready()) {
        m_connecting = statement;
        beginOpening(nullptr, base, sortField, order);
        return true;
    }
    std::unique_ptr<db::RowReader> reader;
    try {
        reader = m_readLease->db().startReader(statement.text, statement.params, sliceSize);
        reader->readAhead();
    } catch (const db::DbError &) {
        m_totalCount = -1;
        m_readLease.reset();
        DBGridEh1->setRows(m_fields, {});
        DataSource1DataChange();
        throw;
    }
    beginOpening(std::move(reader), base, sortField, order);
    return true;
}

void QueryWindow::pollOpening(bool wait)
{
    if (m_opening && m_connecting && m_readLease && (wait || m_readLease->ready())) {
        // The connection opened beside the window is there: the statement
        // starts on it.
        const db::Sql statement = *m_connecting;
        m_connecting.reset();
        db::Database *rdb = connectionOf(*m_readLease);
        try {
            if (rdb) {
                m_pending = rdb->startReader(statement.text, statement.params, sliceSize);
                m_pending->readAhead();
            } else {
                // None could be opened: the whole result on the shared
                // connection, as when none is to be had.
                m_readLease.reset();
                m_pending = database().openReader(statement.text, statement.params, 0);
            }
        } catch (const db::DbError &e) {
            openingFailed(e);
            return;
        }
    }
    if (!m_opening || !m_pending)
        return;
    try {
        if (!m_pending->waitRow(wait ? -1 : 0)) {
            // The columns of a result that replaces the rows shown, once
            // they are known; the rest of the window's first show with them.
            if (layOutOpeningColumns()) {
                if (m_showDue)
                    finishShow();
                takeAskedSort();
            }
            // The server still works on it: the status line says so.
            else if (m_pending && m_pending->serverBusyMs() > 0)
                DataSource1DataChange();
            return;  // the timer looks again
        }
    } catch (const db::DbError &e) {
        openingFailed(e);
        return;
    }
    // The first rows are taken at the start of a turn of the event loop,
    // not beside other windows' rows in the same turn.
    if (!SliceTurns::instance().mayOpen(this, wait))
        return;  // the timer looks again
    QElapsedTimer clock;
    clock.start();
    m_opening = false;
    m_openTimer->stop();
    const QString sortField = m_openingSort;
    const Qt::SortOrder order = m_openingOrder;
    const db::Sql base = m_openingBase;
    m_openingSort.clear();
    showFirstRows(base);
    if (!sortField.isEmpty())
        DBGridEh1->setSortMarker(sortField, order);
    SliceTurns::instance().spend(clock.nsecsElapsed());
    if (m_showDue)
        finishShow();
    // Every row asked for: those of a result sorted by a click kept too.
    if (takeAskedSort() && wait && m_opening)
        pollOpening(true);
}

bool QueryWindow::takeAskedSort()
{
    if (m_askedSort.isEmpty() || m_fields.isEmpty())
        return false;
    // A field the result does not have sorts nothing.
    const QString field = std::exchange(m_askedSort, QString());
    DBGridEh1TitleBtnClick(field, m_askedOrder);
    return true;
}

void QueryWindow::openingFailed(const db::DbError &e)
{
    // Refused or broken: no rows until a statement succeeds.
    m_askedSort.clear();
    finishFetch();
    m_totalCount = -1;
    DBGridEh1->setRows(m_fields, {});
    DataSource1DataChange();
    ui::msgWarning(m_showDue ? QStringLiteral("查询资料读取有误。") : QStringLiteral("查询过程中发生错误。"), e, this);
    if (m_showDue)
        finishShow();
}

void QueryWindow::fetchSlice(int maxRows, qint64 maxNsecs)
{
    // Every row asked for while the result waits for a connection: here.
    if (m_waiting && maxRows < 0)
        tryWaiting(true);
    // A result being opened: its first rows first.
    if (m_opening && maxRows < 0)
        pollOpening(true);
    if (!m_pending || m_opening)
        return;
    bool done = false;
    // The rows stopped coming because the statement or the connection failed.
    bool broken = false;
    try {
        DBGridEh1->appendFrom(*m_pending, maxRows, maxRows < 0 ? 0 : maxNsecs, &done);
    } catch (const db::DbError &) {
        broken = done = true;
    }
    if (done) {
        finishFetch();
    } else if (m_countDue && maxRows >= 0) {
        m_countDue = false;
        startCount();
    }
    DataSource1DataChange();
    if (broken)
        brokenOff();
}

void QueryWindow::brokenOff()
{
    ui::msgWarning(QStringLiteral("读取查询结果时与数据库的连接中断，显示的资料不完整，请您稍后重新查询。"), this);
}

void QueryWindow::stopBeforeBorrowing()
{
    // The statement left is stopped beside the window when another
    // connection is there for the next one; otherwise here, so that its
    // connection is free for the next.
    m_stopHere = !readConnectionToSpare();
    stopLoading();
    m_stopHere = false;
}

void QueryWindow::finishFetch()
{
    m_columnsShown = false;
    SliceTurns::instance().drop(this);
    m_openTimer->stop();
    m_opening = false;
    m_connecting.reset();
    DBGridEh1->announceRows();
    if (m_pending) {
        if (m_readLease && m_pending->isOpen() && !m_stopHere) {
            // A statement still running is stopped (cancelled, rolled back
            // or reset) by a thread of its own; its connection comes back
            // once it is idle again.
            closeReaderAside(std::move(m_readLease), std::move(m_pending));
        } else {
            m_pending->close();
            m_pending.reset();
        }
        // Every row is here: the count and the sums are those of the rows held.
        stopCount();
        DBGridEh1->setFooterSums({});
        DBGridEh1->setFooterPending(false);
    }
    // Every row is read: the connection goes back to the pool.
    m_readLease.reset();
}

void QueryWindow::waitForFirstRows()
{
    if (m_opening)
        pollOpening(true);
}

void QueryWindow::fetchAll()
{
    fetchSlice(-1);
    DataSource1DataChange();
}

void QueryWindow::startCount()
{
    std::unique_ptr<SideConnection> side = borrowSideConnection();
    if (!side)
        return;  // the count comes with the last row
    // Count and footer sums from the database, over the same statement
    // without its order.
    QStringList sumFields;
    const QString text = countStatement(m_statement.text, DBGridEh1->columns(), m_fields, sumFields);
    const db::Params params = m_statement.params;
    const QList<ui::GridColumn> columns = DBGridEh1->columns();
    auto job = std::make_shared<CountJob>();
    const quint64 generation = m_generation;
    QPointer<QueryWindow> self(this);
    QueryWindow *window = this;
    std::shared_ptr<SideConnection> place(side.release());
    job->thread = QThread::create([job, place, text, params, sumFields, columns, generation, window]() mutable {
        qint64 count = -1;
        QHash<QString, ui::FooterSum> sums;
        try {
            std::unique_ptr<db::Database> cdb = place->open();
            if (cdb) {
                {
                    QMutexLocker lock(&job->mutex);
                    job->key = cdb->cancelKey();
                }
                if (!job->stopped.load()) {
                    QSqlQuery q = cdb->exec(text, params);
                    if (q.next()) {
                        count = q.value(0).toLongLong();
                        sums = footerSums(q, sumFields, columns);
                    }
                }
                QMutexLocker lock(&job->mutex);
                job->key.clear();
            }
        } catch (const db::DbError &) {
            count = -1;
        }
        // The connection is closed: its place is free for the next count.
        place.reset();
        if (count >= 0 && !job->stopped.load())
            QMetaObject::invokeMethod(
                window, [window, generation, count, sums] { window->countArrived(generation, count, sums); },
                Qt::QueuedConnection);
    });
    QObject::connect(job->thread, &QThread::finished, job->thread, &QObject::deleteLater);
    QObject::connect(job->thread, &QThread::finished, this, [self, job] {
        if (!self)
            return;
        auto &jobs = self->m_countJobs;
        jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    });
    m_count = job;
    m_countJobs.push_back(job);
    job->thread->start();
}

void QueryWindow::stopCount()
{
    if (!m_count)
        return;
    std::shared_ptr<CountJob> job = std::move(m_count);
    job->stopped.store(true);
    QVariant key;
    {
        QMutexLocker lock(&job->mutex);
        key = job->key;
    }
    if (key.isValid()) {
        try {
            database().cancelStatementOf(key);
        } catch (const db::DbError &) {
        }
    }
}

void QueryWindow::countArrived(quint64 generation, qint64 count, const QHash<QString, ui::FooterSum> &sums)
{
    if (generation != m_generation || isComplete())
        return;
    m_count.reset();
    m_totalCount = static_cast<int>(count);
    // Room for the rows still to come at once, instead of growing the
    // columns step by step while they come.
    DBGridEh1->reserveRows(static_cast<int>(std::min<qint64>(count, 50'000'000)));
    DBGridEh1->setFooterSums(sums);
    DBGridEh1->setFooterPending(false);
    DataSource1DataChange();
}

}  // namespace kelvo::query
