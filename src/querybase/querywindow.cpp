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

namespace {

QueryWindow::SaveFileAsker &saveAsker()
{
    static QueryWindow::SaveFileAsker asker;
    return asker;
}

bool isIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

const QStringList kExportSuffixes = {QStringLiteral("xls"), QStringLiteral("csv"), QStringLiteral("htm"),
                                     QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("xlsx")};
// The grid's rows without the columns of some fields (the report data of a
// window that hides columns).
class ColumnsLeftOut : public QSortFilterProxyModel {
public:
    ColumnsLeftOut(QAbstractItemModel *source, QSet<int> dropped, QObject *parent)
        : QSortFilterProxyModel(parent), m_dropped(std::move(dropped))
    {
        setSourceModel(source);
    }

protected:
    bool filterAcceptsColumn(int column, const QModelIndex &) const override { return !m_dropped.contains(column); }

private:
    QSet<int> m_dropped;
};

// A report's number format for a grid column's display pattern: its
// decimals, thousands grouped, a leading zero ("#,###.00" gives
// "#,##0.00"); without a pattern, up to four decimals as they come.
QString listNumberFormat(const QString &pattern)
{
    if (pattern.isEmpty())
        return QStringLiteral("#,##0.####");
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("#,##0");
    QString places;
    for (qsizetype i = dot + 1; i < pattern.size(); ++i)
        if (pattern.at(i) == QLatin1Char('0') || pattern.at(i) == QLatin1Char('#'))
            places += pattern.at(i);
    return places.isEmpty() ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + places;
}

const QString kExportFilter = QStringLiteral(
    "Excel文件 (*.xls);;带分隔符的文本文件 (*.csv);;网页文件 (*.htm);;Word文件 (*.rtf);;文本文件 (*.txt);;高版本Excel (*.xlsx)");

}  // namespace

// A count of a result still coming, run in a thread of its own.
struct QueryWindow::CountJob {
    std::atomic<bool> stopped{false};
    QMutex mutex;
    QVariant key;  // the counting session
    QPointer<QThread> thread;
};

db::Sql businessDateIs(const QString &column)
{
    db::Sql s;
    s.text = QStringLiteral("%1=%2").arg(column, s.bind(login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"))));
    return s;
}

bool bringLedgerCostsUpToDate(QueryWindow *form)
{
    db::Database &db = form ? form->database() : appDb();
    try {
        if (!proc::ledgerHasStaleRows(db))
            return true;
        const proc::LedgerCostRefresh refresh =
            proc::refreshLedgerCosts(db, form ? form->member().formName : proc::companyProfitForm());
        if (!refresh.left.isEmpty())
            ui::msgWarning(proc::leftItemsText(refresh), form);
        return true;
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), form);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("成本重新计算失败，无法查询库存金额。"), e, form);
    }
    return false;
}

void registerQueryMembers(ui::ScreenRegistry &screens, const QList<QueryMember> &members)
{
    for (const QueryMember &m : members) {
        screens.add({m.formName, m.className, ui::ScreenKind::MdiChild, [m](QWidget *parent) -> QWidget * {
                         return m.window ? m.window(m, parent) : new QueryWindow(m, parent);
                     }});
    }
}

QWidget *openDocumentByNumber(const QString &formName, const QString &number)
{
    if (!HasPermission(formName)) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"));
        return nullptr;
    }
    if (QWidget *w = ui::findForm(formName)) {
        w->setProperty("Tag", 1);
        w->setProperty("Hint", number);
        ui::showForm(formName);
        return w;
    }
    if (!ui::ScreenRegistry::instance().contains(formName))
        return nullptr;
    QWidget *w = ui::showForm(formName);
    if (w)
        w->setProperty("Hint", number);
    return w;
}

QStringList QueryMember::purchasePriceColumns(const QStringList &fields)
{
    if (!login().ShowInPrice)
        return {};
    static const QStringList prices = {QStringLiteral("ItemUnitPrice"), QStringLiteral("TaxPrice"),
                                       QStringLiteral("ItemPrice")};
    QStringList out;
    for (const QString &f : fields)
        if (prices.contains(f, Qt::CaseInsensitive))
            out << f;
    return out.isEmpty() ? prices : out;
}

// ---------------------------------------------------------------- form

void QueryWindow::RequeryForKey()
{
    if (!m_member.keyedStatement)
        return;
    if (!m_shown) {
        // The opening statement comes first; the key's follows it.
        m_keyedPending = true;
        return;
    }
    m_keyedPending = false;
    setProperty("Tag", 0);
    std::optional<db::Sql> s;
    try {
        s = m_member.keyedStatement(this, PresetKey);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    if (s)
        runStatement(*s);
}

bool QueryWindow::event(QEvent *e)
{
    if (m_member.keyedStatement && !m_requeryQueued) {
        bool ask = false;
        if (e->type() == QEvent::DynamicPropertyChange)
            ask = static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName() == "Tag";
        else if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
            ask = true;
        if (ask && property("Tag").toInt() == 1) {
            // After the caller has set PresetKey and shown the window.
            m_requeryQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_requeryQueued = false;
                if (property("Tag").toInt() == 1)
                    RequeryForKey();
            });
        }
    }
    return QWidget::event(e);
}

void QueryWindow::runQuickQuery(int index)
{
    if (index < 0 || index >= m_member.quickQueries.size() || !m_member.quickQueries[index].condition)
        return;
    db::Sql s;
    try {
        db::Database &db = database();
        const db::Sql c = m_member.quickQueries[index].condition();
        s.text = QStringLiteral("SELECT * FROM ") + db.canonicalTable(TableName) + QStringLiteral(" WHERE ");
        s += c;
        const QString sort = checkedSortList(db, TableName, SortFieldName);
        if (!sort.isEmpty())
            s.text += QStringLiteral(" ORDER BY ") + sort;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    startStatement(s);
}

bool QueryWindow::runStatement(const db::Sql &statement)
{
    try {
        stopLoading();
        ui::WaitWindow wait(this);
        openResult(statement);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return false;
    }
    return true;
}

void QueryWindow::startStatement(const db::Sql &statement)
{
    try {
        if (startResult(statement, statement, {}, Qt::AscendingOrder))
            return;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    runStatement(statement);
}

QStringList QueryWindow::hiddenFields() const
{
    return m_member.hiddenColumns ? m_member.hiddenColumns() : QStringList();
}

void QueryWindow::applyHiddenColumns()
{
    if (m_hiding || !m_member.hiddenColumns)
        return;
    m_hiding = true;
    const QStringList hidden = hiddenFields();
    const QList<ui::GridColumn> cols = DBGridEh1->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (hidden.contains(cols[i].fieldName, Qt::CaseInsensitive) && DBGridEh1->column(i).visible)
            DBGridEh1->setColumnVisible(i, false);
    // Nor can they be searched for.
    const QString current = Combobox1->currentData().toString();
    for (int i = Combobox1->count() - 1; i >= 0; --i)
        if (hidden.contains(Combobox1->itemData(i).toString(), Qt::CaseInsensitive))
            Combobox1->removeItem(i);
    if (Combobox1->currentData().toString() != current)
        ComboBox1Change();
    m_hiding = false;
}

bool QueryWindow::hasDetail() const { return !m_member.detailForm.isEmpty() || bool(m_member.detailFormOf); }

void QueryWindow::setSaveFileAsker(SaveFileAsker asker) { saveAsker() = std::move(asker); }
void QueryWindow::setReadConnectionFactory(ReadConnectionFactory factory)
{
    kelvo::setReadConnectionFactory(std::move(factory));
}

QueryWindow::QueryWindow(QueryMember member, QWidget *parent, db::Database *db)
    : QWidget(parent), m_member(std::move(member)), m_db(db)
{
    ui::setOpensMaximised(this);
    // FormCreate: the base's defaults, then the member's properties.
    DefaultCondition = m_member.defaultCondition.isEmpty() ? QStringLiteral("1") : m_member.defaultCondition;
    SQLFlag = m_member.sqlFlag.isEmpty() ? QStringLiteral("1") : m_member.sqlFlag;
    TableName = m_member.tableName;
    SortFieldName = m_member.sortFieldName;
    setObjectName(m_member.formName.isEmpty() ? QStringLiteral("FrmFindSpeakfor") : m_member.formName);
    setWindowTitle(m_member.caption.isEmpty() ? QStringLiteral("采购订单查询") : m_member.caption);
    setAttribute(Qt::WA_DeleteOnClose);

    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [this](QAction *&a, const char *name, const QString &caption) {
        a = BarManager->addAction(caption);
        a->setObjectName(QLatin1String(name));
    };
    if (!m_member.quickQueries.isEmpty()) {
        // The ready-made queries, left of "查看明细".
        QuickQueryButton = BarManager->addAction(m_member.quickMenuCaption);
        QuickQueryButton->setObjectName(QStringLiteral("QuickQueryButton"));
        auto *menu = new QMenu(m_member.quickMenuCaption, this);
        menu->setObjectName(QStringLiteral("QuickQueryMenu"));
        for (int i = 0; i < m_member.quickQueries.size(); ++i) {
            QAction *a = menu->addAction(m_member.quickQueries[i].caption);
            a->setObjectName(QStringLiteral("QuickQueryItem%1").arg(i + 1));
            connect(a, &QAction::triggered, this, [this, i] { runQuickQuery(i); });
            quickQueryActions << a;
        }
        QuickQueryButton->setMenu(menu);
        if (auto *tb = qobject_cast<QToolButton *>(BarManager->widgetForAction(QuickQueryButton)))
            tb->setPopupMode(QToolButton::InstantPopup);
    }
    act(DeleteButton, "DeleteButton", QStringLiteral("查看明细"));
    DeleteButton->setVisible(hasDetail() && m_member.detailButton);
    act(dxBarButton7, "dxBarButton7",
        m_member.conditionCaption.isEmpty() ? QStringLiteral("快速查询") : m_member.conditionCaption);
    dxBarButton7->setVisible(m_member.searchDialog.has_value() || bool(m_member.quickQuery));
    act(dxBarButton6, "dxBarButton6", QStringLiteral("复合查询"));
    dxBarButton6->setVisible(m_member.compoundQuery);
    act(dxBarButton1, "dxBarButton1", QStringLiteral("栏位设置"));
    act(PrintButton, "PrintButton", QStringLiteral("列印"));
    PrintButton->setVisible(m_member.printButton);
    dxbrsbtm1 = new QMenu(QStringLiteral("列印"), this);
    dxbrsbtm1->setObjectName(QStringLiteral("dxbrsbtm1"));
    dxbrbtn1 = dxbrsbtm1->addAction(QStringLiteral("常规报表"));
    dxbrbtn1->setObjectName(QStringLiteral("dxbrbtn1"));
    dxbrbtn2 = dxbrsbtm1->addAction(QStringLiteral("自定义报表"));
    dxbrbtn2->setObjectName(QStringLiteral("dxbrbtn2"));
    PrintButton->setMenu(dxbrsbtm1);
    if (auto *tb = qobject_cast<QToolButton *>(BarManager->widgetForAction(PrintButton)))
        tb->setPopupMode(QToolButton::MenuButtonPopup);
    act(ExportButton, "ExportButton", QStringLiteral("导出"));
    for (const QueryMember::Command &c : m_member.commands) {
        QAction *a = BarManager->addAction(c.caption);
        a->setObjectName(c.name);
        auto run = c.run;
        connect(a, &QAction::triggered, this, [this, run] {
            if (run)
                run(this);
        });
    }
    if (!m_member.starShowCaption.isEmpty()) {
        // Whether the window opens when the program starts.
        StarShowBox = new QCheckBox(m_member.starShowCaption, BarManager);
        StarShowBox->setObjectName(QStringLiteral("StarShowBox"));
        StarShowBox->setChecked(IniFile(login().ExePath).readBool(objectName(), QStringLiteral("StarShow"), false));
        connect(StarShowBox, &QCheckBox::toggled, this, [this](bool on) {
            IniFile ini(login().ExePath);
            ini.writeBool(objectName(), QStringLiteral("StarShow"), on);
        });
        BarManager->addSeparator();
        BarManager->addWidget(StarShowBox);
    }
    BarManager->addSeparator();
    act(CloseButton, "CloseButton", QStringLiteral("退出"));

    connect(DeleteButton, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(dxBarButton7, &QAction::triggered, this, &QueryWindow::dxBarButton7Click);
    connect(dxBarButton6, &QAction::triggered, this, &QueryWindow::dxBarButton6Click);
    connect(dxBarButton1, &QAction::triggered, this, &QueryWindow::dxBarButton1Click);
    connect(PrintButton, &QAction::triggered, this, &QueryWindow::PrintButtonClick);
    connect(dxbrbtn1, &QAction::triggered, this, &QueryWindow::dxbrbtn1Click);
    connect(dxbrbtn2, &QAction::triggered, this, &QueryWindow::PrintButtonClick);
    connect(ExportButton, &QAction::triggered, this, &QueryWindow::ExportButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QWidget::close);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setVisible(m_member.quickSearchBar);
    auto *pl = new QHBoxLayout(Panel3);
    pl->setContentsMargins(6, 4, 6, 4);
    const ConditionBoxes condition = ConditionBoxes::make(Panel3);
    Combobox1 = condition.field;
    ComboBox2 = condition.op;
    Edit1 = condition.editors.text;
    DBNumberEditEh1 = condition.editors.number;
    DateTimePicker1 = condition.editors.date;
    for (QWidget *w : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(DBNumberEditEh1),
                       static_cast<QWidget *>(DateTimePicker1)})
        w->setMinimumWidth(160);
    SpeedButton1 = new QPushButton(QStringLiteral("查询"), Panel3);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    pl->addWidget(new QLabel(QStringLiteral("查询字段"), Panel3));
    pl->addWidget(Combobox1);
    pl->addWidget(ComboBox2);
    pl->addWidget(new QLabel(QStringLiteral("查询关键字"), Panel3));
    pl->addWidget(Edit1);
    pl->addWidget(DBNumberEditEh1);
    pl->addWidget(DateTimePicker1);
    pl->addWidget(SpeedButton1);
    pl->addStretch();
    connect(SpeedButton1, &QPushButton::clicked, this, &QueryWindow::SpeedButton1Click);
    ui::onEnter(Edit1, this, [this] { SpeedButton1Click(); });
    DBNumberEditEh1->installEventFilter(this);
    DateTimePicker1->installEventFilter(this);
    ui::declareCommandKeys(DBNumberEditEh1, {QKeySequence(Qt::Key_Return)});
    ui::declareCommandKeys(DateTimePicker1, {QKeySequence(Qt::Key_Return)});
    connect(Combobox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });

    DBGridEh1 = new ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(objectName());
    DBGridEh1->setSortHandler(
        [this](const QString &field, Qt::SortOrder order) { DBGridEh1TitleBtnClick(field, order); });
    connect(DBGridEh1, &ui::DataGrid::currentRowChanged, this, [this] { DataSource1DataChange(); });
    connect(DBGridEh1, &ui::DataGrid::dataReloaded, this, [this] { DataSource1DataChange(); });
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this] {
        if (hasDetail() && m_member.detailOnDoubleClick)
            DeleteButtonClick();
    });
    // A new result or column list shows no hidden column.
    connect(DBGridEh1, &ui::DataGrid::dataReloaded, this, &QueryWindow::applyHiddenColumns);
    connect(DBGridEh1, &ui::DataGrid::columnsChanged, this, &QueryWindow::applyHiddenColumns);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel, 1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(BarManager);
    lay->addWidget(Panel3);
    lay->addWidget(DBGridEh1, 1);
    lay->addWidget(StatusBar1);

    m_openTimer = new QTimer(this);
    m_openTimer->setInterval(10);
    connect(m_openTimer, &QTimer::timeout, this, [this] { pollOpening(false); });
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(20);
    connect(m_waitTimer, &QTimer::timeout, this, [this] { tryWaiting(false); });
    resize(933, 585);
}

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

db::Database &QueryWindow::database() const { return m_db ? *m_db : appDb(); }

void QueryWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool QueryWindow::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the number and date editors searches, as in the text box.
    if ((o == DBNumberEditEh1 || o == DateTimePicker1) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::runCommand(o, [this] { SpeedButton1Click(); });
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void QueryWindow::closeEvent(QCloseEvent *e)
{
    FormClose();
    QWidget::closeEvent(e);
}

void QueryWindow::readRights()
{
    FormRights r;
    try {
        r = ReadFormRights(database(), login().CurrentUserNo, objectName());
    } catch (const db::DbError &) {
    }
    CanExport = r.exportData;
    CanPrint = r.print;
    CanSetGrid = r.gridSet;
    PrintButton->setEnabled(CanPrint);
    dxbrbtn1->setEnabled(CanPrint);
    dxbrbtn2->setEnabled(CanPrint);
    ExportButton->setEnabled(CanExport);
    dxBarButton1->setEnabled(CanSetGrid);
}

db::Sql QueryWindow::openingStatement() const
{
    if (SQLFlag != QLatin1String("1"))
        return SQL;
    db::Database &db = database();
    db::Sql s;
    s.text = QStringLiteral("Select * From ") + db.canonicalTable(TableName);
    if (DefaultCondition != QLatin1String("1")) {
        s.text += QStringLiteral(" where ");
        s += Condition;
    }
    const QString sort = checkedSortList(db, TableName, SortFieldName);
    if (!sort.isEmpty())
        s.text += QStringLiteral(" Order by ") + sort;
    return s;
}

void QueryWindow::FormShow()
{
    if (m_member.condition)
        Condition = m_member.condition();
    if (m_member.sql)
        SQL = m_member.sql();
    // The user's columns, once stored, are read before the rows: the grid
    // lays them out with its first rows, in one reset of its view. The
    // first opening stores them from the result's fields below.
    bool columnsRead = false;
    try {
        const QList<ui::GridColumn> stored = ui::StoredGridColumns(objectName(), DBGridEh1->gridName(), &database());
        if (!stored.isEmpty()) {
            DBGridEh1->setColumnsForNextResult(stored);
            columnsRead = true;
        }
    } catch (const db::DbError &) {
        // Built below, which says what failed.
    }
    // On a read connection the rights are read and the field box filled
    // while the first rows come (openingReadsBeside, showFirstRows);
    // otherwise below.
    m_openingReadsDue = true;
    try {
        if (m_member.rowsFunction) {
            QStringList fields;
            QList<QVariantList> rows;
            m_member.rowsFunction(database(), fields, rows);
            m_fields = fields;
            m_totalCount = static_cast<int>(rows.size());
            DBGridEh1->setRows(fields, rows);
        } else {
            openResult(openingStatement());
        }
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, this);
    }
    m_columnsRead = columnsRead;
    // A statement whose columns have not come yet (its connection still
    // being opened beside the window, or a server still planning it): the
    // user's columns are built once they are there (the open timer
    // lays them out); the field box lists the table's fields meanwhile
    // (those a search is made of).
    m_showDue = m_opening && !m_columnsShown && m_fields.isEmpty();
    if (!m_showDue)
        m_columnsBuilt = columnsRead || ui::BuildGridColumns(objectName(), DBGridEh1, &database());
    if (m_openingReadsDue)
        openingReads();
    applyHiddenColumns();
    DataSource1DataChange();
    if (m_member.afterShow)
        m_member.afterShow(this);
    if (m_member.keyedStatement && (m_keyedPending || property("Tag").toInt() == 1))
        RequeryForKey();
}

void QueryWindow::finishShow()
{
    m_showDue = false;
    m_columnsBuilt = m_columnsRead || ui::BuildGridColumns(objectName(), DBGridEh1, &database());
    applyHiddenColumns();
    // The member's hook ran with the first show; it sees the user's
    // columns too (its changes to them are made again).
    if (m_member.afterShow)
        m_member.afterShow(this);
}

void QueryWindow::openingReads() { openingReads(m_fields); }

void QueryWindow::openingReads(const QStringList &fields)
{
    m_openingReadsDue = false;
    if (!m_rightsReadBeside)
        readRights();
    m_rightsReadBeside = false;
    fillFieldBox(fields);
}

void QueryWindow::fillFieldBox(const QStringList &fields)
{
    Combobox1->clear();
    // The fields' type words come with their captions: the editor of the
    // field shown first needs no statement of its own.
    QHash<QString, QString> types;
    try {
        if (!TableName.isEmpty()) {
            TFindGobal find(database(), TableName);
            find.LoadFieldList(Combobox1, fields, &types);
        }
    } catch (const db::DbError &) {
        Combobox1->clear();
        types.clear();
    }
    for (const QueryMember::ExtraField &f : m_member.extraSearchFields)
        Combobox1->addItem(f.caption, f.key);
    const QStringList hidden = hiddenFields();
    for (int i = Combobox1->count() - 1; i >= 0; --i)
        if (hidden.contains(Combobox1->itemData(i).toString(), Qt::CaseInsensitive))
            Combobox1->removeItem(i);
    if (Combobox1->count() > 0)
        Combobox1->setCurrentIndex(0);
    searchFieldChanged(&types);
    const IniFile ini(login().ExePath);
    const QString saved = ini.readString(objectName(), QStringLiteral("SearchFieldNo"));
    Combobox1->setCurrentIndex(saved.isEmpty() ? -1 : Combobox1->findText(saved));
    if (Combobox1->currentIndex() >= 0)
        searchFieldChanged(&types);
}

void QueryWindow::setSearchEditorFor(const QString &typeWord)
{
    ValueEditors{Edit1, DBNumberEditEh1, DateTimePicker1}.showFor(typeWord);
}

void QueryWindow::ComboBox1Change() { searchFieldChanged(nullptr); }

void QueryWindow::searchFieldChanged(const QHash<QString, QString> *types)
{
    QString type = QStringLiteral("string");
    const QString key = Combobox1->currentData().toString();
    if (!key.isEmpty() && types && types->contains(key)) {
        type = types->value(key);
    } else if (!key.isEmpty() && !TableName.isEmpty()) {
        try {
            type = TFindGobal(database(), TableName).GetFieldType(key);
        } catch (const db::DbError &) {
        }
    }
    TFindGobal::FillOperators(ComboBox2, type);
    setSearchEditorFor(type);
}

QString QueryWindow::searchValue() const { return ValueEditors{Edit1, DBNumberEditEh1, DateTimePicker1}.value(); }

void QueryWindow::SpeedButton1Click()
{
    // A date or number half typed is taken first; refused, nothing is
    // searched.
    if (!ui::takeTypedEntries(Panel3))
        return;
    const QString key = Combobox1->currentData().toString();
    // No field chosen, no condition: the result shown is read again; a
    // window that still shows its empty opening list says how to fill it.
    if (key.isEmpty()) {
        if (!m_member.emptyOpeningHint.isEmpty()) {
            bool opening = m_statement.text.isEmpty();
            try {
                opening = opening || m_statement.text == openingStatement().text;
            } catch (const db::DbError &) {
            }
            if (opening) {
                ui::msgInfo(m_member.emptyOpeningHint, this);
                return;
            }
        }
        if (!m_statement.text.isEmpty())
            startStatement(m_opening ? m_openingBase : m_statement);
        return;
    }
    db::Sql s;
    try {
        bool extra = false;
        for (const QueryMember::ExtraField &f : m_member.extraSearchFields)
            if (f.key == key && f.build) {
                s = f.build(this, ComboBox2->currentText(), searchValue());
                extra = true;
            }
        if (!extra)
            s = TFindGobal(database(), TableName).BuildSelect(key, ComboBox2->currentText(), SortFieldName, searchValue());
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    startStatement(s);
}

void QueryWindow::dxBarButton6Click()
{
    TFrmAllQuery dlg(this, m_db);
    dlg.RightsForm = objectName();
    dlg.TableName = TableName;
    dlg.SortFieldName = SortFieldName;
    if (dlg.exec() != QDialog::Accepted)
        return;
    startStatement(dlg.SQL);
}

void QueryWindow::dxBarButton7Click()
{
    std::optional<db::Sql> s;
    if (m_member.quickQuery) {
        s = m_member.quickQuery(this);
    } else if (m_member.searchDialog) {
        TFrmSearchBase dlg(*m_member.searchDialog, this, m_db);
        dlg.TableName = TableName;
        if (dlg.exec() == QDialog::Accepted)
            s = dlg.SQLCondition;
    }
    if (!s)
        return;
    startStatement(*s);
}

void QueryWindow::dxBarButton1Click()
{
    ui::ShowGridSetDialog(objectName(), DBGridEh1, this);
    applyHiddenColumns();
}

QString QueryWindow::exportFileName(const QString &chosen, int filterIndex)
{
    if (filterIndex < 1 || filterIndex > 6 || chosen.isEmpty())
        return {};
    return ui::DataGrid::exportFileName(chosen, kExportSuffixes[filterIndex - 1]);
}

QString QueryWindow::exportToFile(const QString &fileName, int filterIndex)
{
    const QString name = exportFileName(fileName, filterIndex);
    if (name.isEmpty())
        return {};
    fetchAll();
    applyHiddenColumns();
    static const ui::DataGrid::ExportFormat formats[] = {
        ui::DataGrid::ExportFormat::Xls,  ui::DataGrid::ExportFormat::Csv,  ui::DataGrid::ExportFormat::Html,
        ui::DataGrid::ExportFormat::Rtf,  ui::DataGrid::ExportFormat::Text, ui::DataGrid::ExportFormat::Xlsx};
    if (!DBGridEh1->exportTo(name, formats[filterIndex - 1])) {
        ui::msgDetailed(QStringLiteral("资料导出过程中发生错误。"), DBGridEh1->errorString(), ui::MsgIcon::Warning, false,
                        this);
        return {};
    }
    return name;
}

void QueryWindow::ExportButtonClick()
{
    if (!CanExport)
        return;
    int filterIndex = 1;
    QString name;
    if (saveAsker()) {
        name = saveAsker()(this, &filterIndex);
    } else {
        const QStringList filters = kExportFilter.split(QStringLiteral(";;"));
        QString selected = filters.first();
        name = QFileDialog::getSaveFileName(this, QString(), QString(), kExportFilter, &selected);
        filterIndex = static_cast<int>(filters.indexOf(selected)) + 1;
    }
    if (name.isEmpty())
        return;
    exportToFile(name, filterIndex);
}

void QueryWindow::PrintButtonClick()
{
    if (!CanPrint || !m_member.printButton)
        return;
    fetchAll();
    // The report data holds no hidden column.
    const QStringList hidden = hiddenFields();
    QSet<int> dropped;
    const QList<ui::GridColumn> cols = DBGridEh1->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (hidden.contains(cols[i].fieldName, Qt::CaseInsensitive))
            dropped.insert(i);
    ColumnsLeftOut rows(DBGridEh1->model(), dropped, nullptr);
    report::TFrmReportSelect dlg(this);
    dlg.ReportType = windowTitle();
    dlg.EditFlag = 2;
    dlg.MasterQuery = dropped.isEmpty() ? DBGridEh1->model() : static_cast<QAbstractItemModel *>(&rows);
    dlg.exec();
}

void QueryWindow::dxbrbtn1Click()
{
    if (!CanPrint || !m_member.printButton)
        return;
    fetchAll();
    report::ReportData data;
    const QStringList hidden = hiddenFields();
    QList<int> cols;
    for (int c : DBGridEh1->visualColumns(true))
        if (!hidden.contains(DBGridEh1->column(c).fieldName, Qt::CaseInsensitive))
            cols << c;
    for (int c : cols)
        data.addField(DBGridEh1->column(c).fieldName, DBGridEh1->column(c).title);
    for (int r = 0; r < DBGridEh1->rowCount(); ++r) {
        QVector<QVariant> row;
        row.reserve(cols.size());
        for (int c : cols)
            row << DBGridEh1->value(r, DBGridEh1->column(c).fieldName);
        data.addRow(row);
    }
    try {
        // The plain list as the grid shows it: its numbers with the grid's
        // decimals, under the firm and the window's title, with who printed it.
        QHash<QString, QString> formats;
        for (int c : cols) {
            const ui::GridColumn &col = DBGridEh1->column(c);
            formats.insert(col.fieldName.toLower(), listNumberFormat(col.displayFormat));
        }
        report::ReportTemplate laid = report::makeListTemplate().expanded(data);
        for (report::ReportBand &band : laid.bands) {
            if (band.type != report::BandType::Detail && band.type != report::BandType::Summary)
                continue;
            // The field of "[Field]", "[SUM(Field)]" or "[SUMONEUNIT(Field, Unit)]".
            static const QRegularExpression fieldOf(QStringLiteral("^\\[(?:SUM(?:ONEUNIT)?\\()?(\"?)(.*?)\\1(?:,[^\\]]*)?\\)?\\]$"));
            for (report::ReportObject &o : band.objects) {
                QString name = fieldOf.match(o.text).captured(2);
                name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                const auto f = formats.constFind(name.toLower());
                if (const int fi = data.fieldIndex(name); f != formats.constEnd() && fi >= 0 && data.isNumeric(fi))
                    o.format = f.value();
            }
        }
        db::Database &db = database();
        const QString title = windowTitle();
        QString firm;
        if (const auto row = db::firstRow(db, QStringLiteral("Select CompanyName From CompanyTable LIMIT 1")))
            firm = row->value(0).toString();
        report::ReportEngine engine(laid, data);
        engine.setVariableProvider([firm, title](const QString &n) -> QVariant {
            if (n == QStringLiteral("公司名称"))
                return firm;
            if (n == QStringLiteral("报表名称"))
                return title;
            if (n == QStringLiteral("制表人"))
                return login().CurrentUserName;
            return {};
        });
        engine.prepare();
        report::TFrmReportPreview preview(engine, report::PrinterSettings::load(), this);
        preview.setWindowTitle(windowTitle());
        preview.exec();
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("报表预览过程中发生错误。"), e, this);
    }
}

bool QueryWindow::DeleteButtonClick()
{
    if (recordCount() == 0 || DBGridEh1->currentRow() < 0) {
        const QString text =
            m_member.emptyListMessage.value_or(QStringLiteral("没有可供查看的记录，您无法查看单据明细。"));
        if (!text.isEmpty())
            ui::msgWarning(text, this);
        return false;
    }
    // The member's number column; else the first sort field (with several
    // sort fields the first names the document number).
    QString field = m_member.detailNumberColumn;
    if (field.isEmpty()) {
        field = SortFieldName.split(QLatin1Char(','), Qt::SkipEmptyParts).value(0).simplified();
        field = field.section(QLatin1Char(' '), 0, 0);
    }
    Hint = DBGridEh1->currentValue(field).toString();
    QString form = m_member.detailForm;
    if (m_member.detailFormOf) {
        try {
            form = m_member.detailFormOf(this, Hint);
        } catch (const db::DbError &e) {
            ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
            return true;
        }
    }
    if (!form.isEmpty())
        openDocumentByNumber(form, Hint);
    return true;
}

int QueryWindow::recordCount() const
{
    if (isComplete() || m_totalCount < 0)
        return DBGridEh1->rowCount();
    return m_totalCount;
}

void QueryWindow::DataSource1DataChange()
{
    const int n = recordCount();
    if (m_waiting)
        m_status = QStringLiteral("其它查询窗口正在读取资料，本窗口稍后读取，请稍候……");
    else if (m_opening && m_pending && m_pending->serverBusyMs() > 0)
        m_status = QStringLiteral("数据库服务器仍在处理查询，已用时%1秒，请稍候……（仍显示原有的%2条记录，关闭窗口即停止查询）")
                       .arg(m_pending->serverBusyMs() / 1000)
                       .arg(DBGridEh1->rowCount());
    else if (m_opening && m_openingSort.isEmpty() && !m_rowsShown)
        m_status = QStringLiteral("正在读取查询结果，请稍候……");
    else if (m_opening)
        m_status = m_openingSort.isEmpty()
                       ? QStringLiteral("正在读取查询结果，请稍候……（仍显示原有的%1条记录）").arg(DBGridEh1->rowCount())
                       : QStringLiteral("正在排序，请稍候……（仍显示原有的%1条记录）").arg(DBGridEh1->rowCount());
    else if (m_pending && m_pending->serverBusyMs() > 0)
        m_status = QStringLiteral("数据库服务器仍在处理查询，已用时%1秒，已读取%2条记录，请稍候……（关闭窗口即停止查询）")
                       .arg(m_pending->serverBusyMs() / 1000)
                       .arg(DBGridEh1->rowCount());
    else if (isCounting())
        m_status = QStringLiteral("已读取%1条记录，正在统计记录总数……当前处在第%2条！")
                       .arg(DBGridEh1->rowCount())
                       .arg(DBGridEh1->currentRow() + 1);
    else if (n == 0)
        m_status = QStringLiteral("没有任何资料！");
    else
        m_status = QStringLiteral("共有%1条记录，当前处在第%2条！").arg(n).arg(DBGridEh1->currentRow() + 1);
    StatusPanel->setText(m_status);
}

void QueryWindow::DBGridEh1TitleBtnClick(const QString &fieldName, Qt::SortOrder order)
{
    const int f = static_cast<int>(m_fields.indexOf(QRegularExpression(
        QStringLiteral("^%1$").arg(QRegularExpression::escape(fieldName)), QRegularExpression::CaseInsensitiveOption)));
    if (f < 0 && m_opening && m_fields.isEmpty()) {
        // The columns of the result being opened are still to come (its
        // connection is being opened, or the server still plans its
        // statement): the click counts once they are there, a later click
        // in its place.
        m_askedSort = fieldName;
        m_askedOrder = order;
        return;
    }
    if (f < 0 || !isIdentifier(m_fields[f]))
        return;
    if (isComplete()) {
        // Every row is here: sort them in place.
        DBGridEh1->sortBy(m_fields[f], order);
        return;
    }
    // Part of the result: run the statement again in the order asked for,
    // the rows shown staying until the sorted ones come.
    const db::Sql base = m_opening ? m_openingBase : m_statement;
    db::Sql s;
    s.text = QStringLiteral("Select * From (") + base.text + QStringLiteral(") kelvo_sorted Order by ") + m_fields[f] +
             (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString());
    s.params = base.params;
    try {
        if (startResult(s, base, m_fields[f], order))
            return;
        openResult(s);
        if (m_opening) {
            // Its first rows still to come: they are shown as sorted then.
            m_openingBase = base;
            m_openingSort = m_fields[f];
            m_openingOrder = order;
            DataSource1DataChange();
            return;
        }
        m_statement = base;
        DBGridEh1->setSortMarker(m_fields[f], order);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
    }
}

// ---- the result in slices

namespace {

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
            const bool amount = c.fieldType.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0 ||
                                c.fieldType.compare(QLatin1String("TotalPrice"), Qt::CaseInsensitive) == 0;
            text += (amount ? QStringLiteral(", $MSUM(%1)") : QStringLiteral(", Sum(%1)")).arg(c.fieldName);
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
    auto job = std::make_shared<CountJob>();
    const quint64 generation = m_generation;
    QPointer<QueryWindow> self(this);
    QueryWindow *window = this;
    std::shared_ptr<SideConnection> place(side.release());
    job->thread = QThread::create([job, place, text, params, sumFields, generation, window]() mutable {
        qint64 count = -1;
        QHash<QString, double> sums;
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
                        for (int i = 0; i < sumFields.size(); ++i)
                            sums.insert(sumFields[i], q.value(i + 1).toDouble());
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

void QueryWindow::countArrived(quint64 generation, qint64 count, const QHash<QString, double> &sums)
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

void QueryWindow::FormClose()
{
    stopLoading();
    IniFile ini(login().ExePath);
    ini.writeString(objectName(), QStringLiteral("SearchFieldNo"), Combobox1->currentText());
    if (m_columnsBuilt)
        ui::SaveGridSettings(login().CurrentUserNo, objectName(), DBGridEh1, &database());
    m_readLease.reset();
}

}  // namespace kelvo::query

#include "moc_querywindow.cpp"
