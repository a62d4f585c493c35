/*
 * Runs a configurable list window: a QueryMember supplies table, statements and hooks, and
 * QueryWindow turns them into a tool bar, search bar and result grid. The first show leads through
 * FormShow to the opening rows. Later searches build a db::Sql and mostly pass it to
 * startStatement, which falls back to runStatement when startResult declines. Rows can still be
 * missing while a list is on screen, so m_opening, m_pending, m_statement and m_openingBase steer
 * sorting and the status text, and export and printing call fetchAll first. Closing stops the
 * loading before it stores the settings.
 */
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

namespace {

// One asker serves all query windows, since it lives in a function-local static. While it is
// empty, ExportButtonClick shows the ordinary file dialog.
QueryWindow::SaveFileAsker &saveAsker()
{
    static QueryWindow::SaveFileAsker asker;
    return asker;
}

// The order is binding: the 1-based filter index picks the same format here, in kExportFilter and
// in the formats table of exportToFile. Index 2, for instance, is csv in all three, so a format
// added or moved in one must follow in the others.
const QStringList kExportSuffixes = {QStringLiteral("xls"), QStringLiteral("csv"), QStringLiteral("htm"),
                                     QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("xlsx")};
// The grid's rows without the columns of some fields (the report data of a
// window that hides columns).
class ColumnsLeftOut : public QSortFilterProxyModel {
public:
    // The dropped set holds column numbers of the source model and stays fixed for the life of the
    // object.
    ColumnsLeftOut(QAbstractItemModel *source, QSet<int> dropped, QObject *parent)
        : QSortFilterProxyModel(parent), m_dropped(std::move(dropped))
    {
        // The set is already filled by the initialiser when the source is attached; the column
        // mapping asks filterAcceptsColumn, which reads it.
        setSourceModel(source);
    }

protected:
    // The column is counted in the source's numbering, so dropping 1 out of 0, 1, 2 leaves the
    // source columns 0 and 2, which a reader of this model sees as 0 and 1.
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
    // Just the digit marks behind the first dot are kept and any other sign is passed over: "0.0#"
    // gives "#,##0.0#", and "0.00%" gives "#,##0.00".
    QString places;
    for (qsizetype i = dot + 1; i < pattern.size(); ++i)
        if (pattern.at(i) == QLatin1Char('0') || pattern.at(i) == QLatin1Char('#'))
            places += pattern.at(i);
    // A dot without digit marks behind it, as in "0.", counts as no decimals, so that the format
    // does not end in a bare dot.
    return places.isEmpty() ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + places;
}

const QString kExportFilter = QStringLiteral(
    "Excel文件 (*.xls);;带分隔符的文本文件 (*.csv);;网页文件 (*.htm);;Word文件 (*.rtf);;文本文件 (*.txt);;高版本Excel (*.xlsx)");

}  // namespace

// The date is bound as year-month-day text, while the column goes into the statement as it stands
// and must therefore already be valid SQL.
db::Sql businessDateIs(const QString &column)
{
    db::Sql s;
    s.text = QStringLiteral("%1=%2").arg(column, s.bind(login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"))));
    return s;
}

// Returns true when no ledger row is stale or the refresh ran through, and false after a refused
// right or a database error, which the user has then been told about. Without a form the
// application's database and the company profit form's name are used.
bool bringLedgerCostsUpToDate(QueryWindow *form)
{
    db::Database &db = form ? form->database() : appDb();
    try {
        if (!proc::ledgerHasStaleRows(db))
            return true;
        const proc::LedgerCostRefresh refresh =
            proc::refreshLedgerCosts(db, form ? form->member().formName : proc::companyProfitForm());
        // Items the refresh had to leave bring a warning but do not count as a failure: the result
        // is still true.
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
        // The member is captured by value, because the factory runs long after this loop, when the
        // caller's list may be gone. A member with its own window function creates its window
        // through it; the others get a plain QueryWindow.
        screens.add({m.formName, m.className, ui::ScreenKind::MdiChild, [m](QWidget *parent) -> QWidget * {
                         return m.window ? m.window(m, parent) : new QueryWindow(m, parent);
                     }});
    }
}

// Returns the window that shows the document, or null when the user lacks the right (after a
// warning) or the form is not registered (without one).
QWidget *openDocumentByNumber(const QString &formName, const QString &number)
{
    if (!HasPermission(formName)) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"));
        return nullptr;
    }
    // An open window is reused. Tag and Hint are set before it is shown, so that the number is in
    // place when the window is activated and looks at Tag.
    if (QWidget *w = ui::findForm(formName)) {
        w->setProperty("Tag", 1);
        w->setProperty("Hint", number);
        ui::showForm(formName);
        return w;
    }
    if (!ui::ScreenRegistry::instance().contains(formName))
        return nullptr;
    // A new window exists only once showForm has created it, so here the number can be handed over
    // only afterwards, and Tag is left alone.
    QWidget *w = ui::showForm(formName);
    if (w)
        w->setProperty("Hint", number);
    return w;
}

// Gives an empty list while ShowInPrice is off. Otherwise it picks the price columns out of the
// fields without regard to case and keeps the fields' own spelling: "itemprice" and "Qty" give
// "itemprice".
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
    // With no price column among the fields, an empty field list included, all three names are
    // returned.
    return out.isEmpty() ? prices : out;
}

// ---------------------------------------------------------------- form

void QueryWindow::RequeryForKey()
{
    // Serves a request made by setting Tag to 1: the member builds the statement from PresetKey.
    // Members without a keyed statement ignore such requests.
    if (!m_member.keyedStatement)
        return;
    if (!m_shown) {
        // The opening statement comes first; the key's follows it.
        m_keyedPending = true;
        return;
    }
    m_keyedPending = false;
    // Tag is cleared before the statement is built, so that one request is served once, even if
    // building it fails. The property change this raises is ignored by event, which looks for 1.
    setProperty("Tag", 0);
    std::optional<db::Sql> s;
    try {
        s = m_member.keyedStatement(this, PresetKey);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    // The member may return no statement; the rows shown then stay as they are.
    if (s)
        runStatement(*s);
}

// Watches for Tag being 1, either when the property changes or when the window is shown or
// activated. Several such events in a row lead to one query, because m_requeryQueued blocks
// further timers until the first has fired.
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
            // Tag is tested again when the timer fires, since FormShow may have served the request
            // in the meantime. With the window as context object, the call is dropped if the
            // window is destroyed first.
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
    // A menu entry without a condition function does nothing.
    if (index < 0 || index >= m_member.quickQueries.size() || !m_member.quickQueries[index].condition)
        return;
    db::Sql s;
    try {
        db::Database &db = database();
        // The condition is built inside the try block because it may read the database itself.
        // Adding it with += brings its parameters along with its text, behind the WHERE already
        // written.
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
        // Any loading still under way ends before the new result is opened, as both would fill the
        // same grid and the same state.
        stopLoading();
        ui::WaitWindow wait(this);
        openResult(statement);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return false;
    }
    return true;
}

// The usual way to run a search. startResult returns true when it has taken the statement on, and
// the old rows can stay meanwhile; on false the statement runs through runStatement under a wait
// window.
void QueryWindow::startStatement(const db::Sql &statement)
{
    try {
        // The statement is passed twice, as the text to run and as its unsorted base, because no
        // sort is asked for. A title click passes two different ones.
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
    // Hiding a column can make the grid report changed columns, which is connected to this very
    // method; m_hiding stops it from entering itself again.
    if (m_hiding || !m_member.hiddenColumns)
        return;
    m_hiding = true;
    const QStringList hidden = hiddenFields();
    const QList<ui::GridColumn> cols = DBGridEh1->columns();
    // Columns already invisible are left untouched, so a repeated call changes nothing in the
    // grid.
    for (int i = 0; i < cols.size(); ++i)
        if (hidden.contains(cols[i].fieldName, Qt::CaseInsensitive) && DBGridEh1->column(i).visible)
            DBGridEh1->setColumnVisible(i, false);
    // Nor can they be searched for.
    const QString current = Combobox1->currentData().toString();
    // Runs from the end because removing an entry moves the later ones up.
    for (int i = Combobox1->count() - 1; i >= 0; --i)
        if (hidden.contains(Combobox1->itemData(i).toString(), Qt::CaseInsensitive))
            Combobox1->removeItem(i);
    // If the chosen field was itself removed, the operators and the editor must follow the new
    // choice. Removing an entry does not emit activated, so this is done by hand.
    if (Combobox1->currentData().toString() != current)
        ComboBox1Change();
    m_hiding = false;
}

bool QueryWindow::hasDetail() const { return !m_member.detailForm.isEmpty() || bool(m_member.detailFormOf); }

void QueryWindow::setSaveFileAsker(SaveFileAsker asker) { saveAsker() = std::move(asker); }
void QueryWindow::setReadConnectionFactory(ReadConnectionFactory factory)
{
    // The qualification is needed: unqualified, the name would find this member function again and
    // it would call itself without end.
    kelvo::setReadConnectionFactory(std::move(factory));
}

// Only builds the window; no rows are read until the first show. In DefaultCondition and SQLFlag
// the text "1" is a marker: no where clause, and a statement composed from the table name.
QueryWindow::QueryWindow(QueryMember member, QWidget *parent, db::Database *db)
    : QWidget(parent), m_member(std::move(member)), m_db(db)
{
    ui::setOpensMaximised(this);
    // FormCreate: the base's defaults, then the member's properties.
    DefaultCondition = m_member.defaultCondition.isEmpty() ? QStringLiteral("1") : m_member.defaultCondition;
    SQLFlag = m_member.sqlFlag.isEmpty() ? QStringLiteral("1") : m_member.sqlFlag;
    TableName = m_member.tableName;
    SortFieldName = m_member.sortFieldName;
    // The object name must be set before the parts are built: the grid's form name and the
    // StarShow entry are taken from it, and later the rights, column layout and saved search field
    // too.
    setObjectName(m_member.formName.isEmpty() ? QStringLiteral("FrmFindSpeakfor") : m_member.formName);
    setWindowTitle(m_member.caption.isEmpty() ? QStringLiteral("采购订单查询") : m_member.caption);
    setAttribute(Qt::WA_DeleteOnClose);

    buildToolBar();
    buildSearchBar();
    buildGrid();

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

    // Neither timer is started here. One polls a result that is being opened, the other retries
    // while this window waits for its turn to read.
    m_openTimer = new QTimer(this);
    m_openTimer->setInterval(10);
    connect(m_openTimer, &QTimer::timeout, this, [this] { pollOpening(false); });
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(20);
    connect(m_waitTimer, &QTimer::timeout, this, [this] { tryWaiting(false); });
    resize(933, 585);
}

// The tool bar: the ready-made queries, the commands, the member's own.
void QueryWindow::buildToolBar()
{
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
            // The index is captured by value, so each entry keeps its own position in
            // quickQueries.
            connect(a, &QAction::triggered, this, [this, i] { runQuickQuery(i); });
            quickQueryActions << a;
        }
        QuickQueryButton->setMenu(menu);
        // This button has no action of its own, so a click anywhere on it opens the menu. The
        // print button further down uses MenuButtonPopup instead: its face prints and just its
        // arrow opens the menu.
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
        // The function is copied into the connection, which outlives the loop variable; a command
        // without a function yields a button that does nothing.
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
        // The stored state is set before toggled is connected, so that building the window does
        // not write the setting back.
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
}

// The quick search bar: a field, an operator and a value.
void QueryWindow::buildSearchBar()
{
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
    // The activated signal comes from a choice by the user alone. Code that changes the field
    // itself has to call ComboBox1Change or searchFieldChanged, or the operators and the editor
    // stay those of the old field.
    connect(Combobox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
}

// The result grid.
void QueryWindow::buildGrid()
{
    DBGridEh1 = new ui::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(objectName());
    // The window decides how to sort, since the grid may hold just part of the rows.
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
}

// The database given at construction wins; without one the application's own is used.
db::Database &QueryWindow::database() const { return m_db ? *m_db : appDb(); }

void QueryWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        // Set before FormShow, because a keyed request served at its end is put off for as long as
        // m_shown is false, and because a second show event during FormShow must not open the list
        // again.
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
            // The key event counts as handled, so the editor does not act on it as well. Both the
            // main Enter key and the one on the keypad are accepted.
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

// Reads what the user may do with this form and switches the buttons accordingly. The flags are
// kept too, as the export and print handlers test them again.
void QueryWindow::readRights()
{
    FormRights r;
    // A failed read is not reported; the values of a freshly made FormRights then apply.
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

// With SQLFlag other than "1" the member's finished SQL is used unchanged. Otherwise the statement
// is composed from table, condition and sort list, the last left out when it comes back empty.
db::Sql QueryWindow::openingStatement() const
{
    if (SQLFlag != QLatin1String("1"))
        return SQL;
    db::Database &db = database();
    db::Sql s;
    s.text = QStringLiteral("Select * From ") + db.canonicalTable(TableName);
    // DefaultCondition merely decides whether there is a where clause; its text is not used. What
    // is added is Condition, so a member that sets another value than "1" must supply a condition
    // function as well.
    if (DefaultCondition != QLatin1String("1")) {
        s.text += QStringLiteral(" where ");
        s += Condition;
    }
    const QString sort = checkedSortList(db, TableName, SortFieldName);
    if (!sort.isEmpty())
        s.text += QStringLiteral(" Order by ") + sort;
    return s;
}

// Runs once, on the first show. The order matters: condition and SQL, stored columns, rows, rights
// and search fields, hidden columns, the member's hook, and last a waiting keyed request.
void QueryWindow::FormShow()
{
    // Both are fetched here because openingStatement, called below, reads Condition and SQL.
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
        // A member with a rows function fills the grid directly without a statement; all its rows
        // are there at once, so the total is known from the start.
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
    // Kept in a field for finishShow, which may have to build the columns after this method has
    // returned.
    m_columnsRead = columnsRead;
    // A statement whose columns have not come yet (its connection still
    // being opened beside the window, or a server still planning it): the
    // user's columns are built once they are there (the open timer
    // lays them out); the field box lists the table's fields meanwhile
    // (those a search is made of).
    m_showDue = m_opening && !m_columnsShown && m_fields.isEmpty();
    // The stored columns make BuildGridColumns unnecessary. While the columns are still to come,
    // m_columnsBuilt stays unset and FormClose will not save the layout.
    if (!m_showDue)
        m_columnsBuilt = columnsRead || ui::BuildGridColumns(objectName(), DBGridEh1, &database());
    // Still set only if opening the result has not already done these reads.
    if (m_openingReadsDue)
        openingReads();
    applyHiddenColumns();
    DataSource1DataChange();
    if (m_member.afterShow)
        m_member.afterShow(this);
    // Comes last so that the keyed statement replaces the opening one and not the other way round.
    // A request can have been noted by RequeryForKey or still be standing in Tag.
    if (m_member.keyedStatement && (m_keyedPending || property("Tag").toInt() == 1))
        RequeryForKey();
}

// Does the part of the first show that FormShow put off because the result's columns were not
// known yet.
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
    // Rights already read beside the opening result are not read twice. The flag is good for one
    // call and is cleared below, so that a later call reads them afresh.
    if (!m_rightsReadBeside)
        readRights();
    m_rightsReadBeside = false;
    fillFieldBox(fields);
}

// Rebuilds the list of searchable fields: the table's own, then the member's extra ones, less the
// hidden ones. Entries carry the caption as text and the field key as data.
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
        // A failed read leaves no half-filled list; the extra fields are still added afterwards.
        Combobox1->clear();
        types.clear();
    }
    for (const QueryMember::ExtraField &f : m_member.extraSearchFields)
        Combobox1->addItem(f.caption, f.key);
    const QStringList hidden = hiddenFields();
    for (int i = Combobox1->count() - 1; i >= 0; --i)
        if (hidden.contains(Combobox1->itemData(i).toString(), Qt::CaseInsensitive))
            Combobox1->removeItem(i);
    // The first field is chosen just to give the operators and editor a starting state. If no
    // saved field is found below, the box goes blank and they stay as they are.
    if (Combobox1->count() > 0)
        Combobox1->setCurrentIndex(0);
    searchFieldChanged(&types);
    const IniFile ini(login().ExePath);
    const QString saved = ini.readString(objectName(), QStringLiteral("SearchFieldNo"));
    // The saved value is the caption that FormClose wrote, so it is looked up by text. A caption
    // that no longer exists gives -1, which is no choice.
    Combobox1->setCurrentIndex(saved.isEmpty() ? -1 : Combobox1->findText(saved));
    if (Combobox1->currentIndex() >= 0)
        searchFieldChanged(&types);
}

void QueryWindow::setSearchEditorFor(const QString &typeWord)
{
    ValueEditors{Edit1, DBNumberEditEh1, DateTimePicker1}.showFor(typeWord);
}

void QueryWindow::ComboBox1Change() { searchFieldChanged(nullptr); }

// Matches the operators and the value editor to the chosen field. Its type comes from the given
// map if it is listed there, otherwise from the database; with no field, no table or a failed read
// it stays "string".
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

// Turns the search bar into a statement. Without a chosen field it reads the current list again
// instead, or shows the member's hint if the list is still the opening one.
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
                // Just the text is compared, not the parameters. If the opening statement cannot
                // be built, the list counts as the opening one only when no statement has run yet.
                opening = opening || m_statement.text == openingStatement().text;
            } catch (const db::DbError &) {
            }
            if (opening) {
                ui::msgInfo(m_member.emptyOpeningHint, this);
                return;
            }
        }
        // While a result is being opened its base is repeated, because the statement under way may
        // be a sorting wrapper around it.
        if (!m_statement.text.isEmpty())
            startStatement(m_opening ? m_openingBase : m_statement);
        return;
    }
    db::Sql s;
    try {
        bool extra = false;
        // Extra fields build their own condition. An extra field without a build function is
        // treated like a field of the table and goes to BuildSelect.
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
    // The member's own function takes precedence over the search dialog. A cancelled dialog gives
    // no statement, and the current list stays.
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
    // The settings dialog may have made columns visible that the member hides, so they are hidden
    // once more.
    applyHiddenColumns();
}

// The filter index runs from 1 to 6; anything else, or an empty name, gives an empty name, which
// exportToFile takes as nothing to do. Index 1 belongs to xls.
QString QueryWindow::exportFileName(const QString &chosen, int filterIndex)
{
    if (filterIndex < 1 || filterIndex > 6 || chosen.isEmpty())
        return {};
    return ui::DataGrid::exportFileName(chosen, kExportSuffixes[filterIndex - 1]);
}

// Returns the name actually written, or an empty one if the choice was invalid or the export
// failed, the latter being reported to the user.
QString QueryWindow::exportToFile(const QString &fileName, int filterIndex)
{
    const QString name = exportFileName(fileName, filterIndex);
    if (name.isEmpty())
        return {};
    // The grid may hold only the first rows so far; without this the file would end at the last
    // row read.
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
        // Turns the position in the filter list into the 1-based index. A filter that is not in
        // the list gives -1 + 1 = 0, which exportFileName refuses.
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
    // Declared before the dialog, so it is destroyed after it: the dialog may point to this model
    // through MasterQuery.
    ColumnsLeftOut rows(DBGridEh1->model(), dropped, nullptr);
    report::TFrmReportSelect dlg(this);
    dlg.ReportType = windowTitle();
    dlg.EditFlag = 2;
    // With nothing to drop, the grid's model is handed over directly, without the filter in
    // between.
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
    // The columns follow the order on screen, not the order of the result. The same list serves
    // for fields, row values and formats, so a value stands under its own field.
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
            // Keyed in lower case because the lookup in the template below lowers its field names
            // as well.
            formats.insert(col.fieldName.toLower(), listNumberFormat(col.displayFormat));
        }
        // The list template is first expanded for these fields; only then do the bands hold the
        // objects that receive the formats.
        report::ReportTemplate laid = report::makeListTemplate().expanded(data);
        for (report::ReportBand &band : laid.bands) {
            if (band.type != report::BandType::Detail && band.type != report::BandType::Summary)
                continue;
            // The field of "[Field]", "[SUM(Field)]" or "[SUMONEUNIT(Field, Unit)]".
            static const QRegularExpression fieldOf(QStringLiteral("^\\[(?:SUM(?:ONEUNIT)?\\()?(\"?)(.*?)\\1(?:,[^\\]]*)?\\)?\\]$"));
            for (report::ReportObject &o : band.objects) {
                // The second capture is the bare field name: "[SUM(Qty)]" gives Qty. Around a
                // quoted name the quotes are matched outside the capture, and a doubled quote
                // within it is then turned back into one.
                QString name = fieldOf.match(o.text).captured(2);
                name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                const auto f = formats.constFind(name.toLower());
                // A format is set only on numeric fields that the data really holds; texts and
                // captions keep what the template gave them.
                if (const int fi = data.fieldIndex(name); f != formats.constEnd() && fi >= 0 && data.isNumeric(fi))
                    o.format = f.value();
            }
        }
        db::Database &db = database();
        const QString title = windowTitle();
        QString firm;
        // With no company row the firm stays empty and the report is still shown.
        if (const auto row = db::firstRow(db, QStringLiteral("Select CompanyName From CompanyTable LIMIT 1")))
            firm = row->value(0).toString();
        report::ReportEngine engine(laid, data);
        // Firm and title are captured by value, while the user's name is read when the engine
        // asks. Other variables get an invalid QVariant.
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

// Opens the document of the current row. The result is false only when there is no current row; a
// failure to determine the form is reported and still returns true.
bool QueryWindow::DeleteButtonClick()
{
    if (recordCount() == 0 || DBGridEh1->currentRow() < 0) {
        // A member without a message of its own gets the standard one; a member that sets an empty
        // message gets none at all.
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
        // Takes the first sort field without its direction: "OrderNo DESC, ItemNo" is cut to
        // "OrderNo DESC" and then to "OrderNo".
        field = SortFieldName.split(QLatin1Char(','), Qt::SkipEmptyParts).value(0).simplified();
        field = field.section(QLatin1Char(' '), 0, 0);
    }
    Hint = DBGridEh1->currentValue(field).toString();
    QString form = m_member.detailForm;
    // The member's function may choose the form by document number and takes the place of the
    // fixed detailForm. An empty name opens nothing.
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

// While rows are missing, the counted total is given if it is known; a negative m_totalCount means
// it is not, and the rows read so far are counted instead.
int QueryWindow::recordCount() const
{
    if (isComplete() || m_totalCount < 0)
        return DBGridEh1->rowCount();
    return m_totalCount;
}

// Composes the status line; the first case that fits wins, so waiting for other windows comes
// before opening, and opening before reading and counting. Busy times are cut to whole seconds:
// 3500 ms shows as 3. The row is counted from 1, and with no current row, at -1, it shows 0.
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
    // The name is matched as a whole and without regard to case, and is escaped so that signs such
    // as a dot stand for themselves. From here on the result's own spelling is used.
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
    // The name is written into the statement as text, so only plain identifiers can be sorted by;
    // a click on another column has no effect.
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
    // The wrapper adds no values of its own, so the base's parameters fit unchanged and in the
    // same order.
    s.params = base.params;
    try {
        if (startResult(s, base, m_fields[f], order))
            return;
        // Reached when startResult declines. Depending on m_opening afterwards, the first rows are
        // either still to come or already in the grid, and only in the second case can the sort
        // mark be set at once.
        openResult(s);
        if (m_opening) {
            // Its first rows still to come: they are shown as sorted then.
            m_openingBase = base;
            m_openingSort = m_fields[f];
            m_openingOrder = order;
            DataSource1DataChange();
            return;
        }
        // The unsorted statement is remembered, not the one just run, so that the next sort or a
        // repeated search starts from it.
        m_statement = base;
        DBGridEh1->setSortMarker(m_fields[f], order);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
    }
}

// Ends the reading first, then stores the search field and the column layout, and gives up the
// read lease last.
void QueryWindow::FormClose()
{
    stopLoading();
    IniFile ini(login().ExePath);
    // The caption is stored, not the field key, which is what fillFieldBox looks for. A blank box
    // stores an empty text and comes back blank.
    ini.writeString(objectName(), QStringLiteral("SearchFieldNo"), Combobox1->currentText());
    // A window closed before its columns were laid out must not overwrite the user's stored layout
    // with an unfinished one.
    if (m_columnsBuilt)
        ui::SaveGridSettings(login().CurrentUserNo, objectName(), DBGridEh1, &database());
    m_readLease.reset();
}

// Accepts a letter or underscore followed by letters, digits or underscores: "Order_No" passes,
// while "2nd", "Unit Price" and an empty text do not.
bool QueryWindow::isIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

}  // namespace kelvo::query

#include "moc_querywindow.cpp"
