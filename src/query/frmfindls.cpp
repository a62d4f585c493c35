/*
 * Lists the business history of a period and narrows it by document kind without asking the
 * database again. fetch runs the statement in SQL and holds the result in m_fields and m_rows;
 * shownRows filters that copy by m_kind for both the base's row function and showRows. setPeriod
 * changes the period and kindButtonClick the kind, each leaving the other's choice in place.
 * openDocument finds the form for the current row's number and opens it there. The start-up tick
 * is read from the ini file at the first show and written back at close.
 */
#include "query/frmfindls.h"

#include "core/businesshistory.h"
#include "core/documentkinds.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/rowreader.h"
#include "db/sql.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "query/registerquery.h"
#include "querybase/frmsearchbase.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace kelvo::query {

namespace {

// Only a menu caption: kindButtonClick turns it into an empty m_kind, which means no filter.
const QString kAll = QStringLiteral("所有单据");
// Compared with the captions taken from historyKinds, so it must match the type text there
// exactly.
const QString kAssembly = QStringLiteral("商品拆组单");

db::Sql historyStatement(const QString &from, const QString &to)
{
    const db::proc::GetLSStatement g = db::proc::GetLSSql(from, to);
    db::Sql s;
    s.text = g.text;
    s.params = g.params;
    return s;
}

}  // namespace

const QString &TFrmFindLS::starShowText()
{
    static const QString t = QStringLiteral("软件启动时自动预警(选中此选项软件打开时会自动打开本查询)");
    return t;
}

const QStringList &TFrmFindLS::kindCaptions()
{
    // Built once, at the first call, with the entry for all kinds in front. The order matters,
    // because the constructor numbers its buttons by it.
    static const QStringList c = [] {
        QStringList out{kAll};
        for (const HistoryKind &k : historyKinds())
            out << k.type;
        return out;
    }();
    return c;
}

// Runs before the base class is constructed, when the window's own members do not exist yet. self
// may therefore only be captured here, and rowsFunction must not be called until construction is
// done.
QueryMember TFrmFindLS::makeMember(TFrmFindLS *self)
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindLS");
    m.className = QStringLiteral("TFrmFindLS");
    m.caption = QStringLiteral("经营历程");
    m.sqlFlag = QStringLiteral("2");
    m.sql = [] {
        // The business date serves as both ends, so the list opens on a single day.
        const QString day = login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"));
        return historyStatement(day, day);
    };
    // The rows are held here, so that the kind filter works on them.
    m.rowsFunction = [self](db::Database &db, QStringList &fields, QList<QVariantList> &rows) {
        // fetch has to come first, since the fields and shownRows both read what it leaves behind.
        // The kind filter survives a reload this way.
        self->fetch(db);
        fields = self->m_fields;
        const ui::RowStore shown = self->shownRows();
        const int columns = shown.columnCount();
        rows.reserve(shown.rowCount());
        for (int r = 0; r < shown.rowCount(); ++r) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(shown.value(r, c));
            rows.append(std::move(row));
        }
    };
    m.conditionCaption = QStringLiteral("条件设置");
    m.quickSearchBar = false;
    m.compoundQuery = false;
    m.detailOnDoubleClick = false;
    m.starShowCaption = starShowText();
    return m;
}

TFrmFindLS::TFrmFindLS(QWidget *parent, db::Database *db) : QueryWindow(makeMember(this), parent, db)
{
    // The kind menu, first on the tool bar.
    KindMenu = new QMenu(QStringLiteral("单据类型"), this);
    KindMenu->setObjectName(QStringLiteral("KindMenu"));
    kindGroup = new QActionGroup(this);
    // At most one kind can be ticked, and none is at the start.
    kindGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Names follow the caption order: the entry for all kinds is dxBarButton8, the next
    // dxBarButton9. A kind inserted in the middle shifts the names after it.
    int n = 8;
    for (const QString &caption : kindCaptions()) {
        QAction *a = KindMenu->addAction(caption);
        a->setObjectName(QStringLiteral("dxBarButton%1").arg(n++));
        // This kind stays a plain entry outside the group, yet its click filters the list like the
        // others.
        if (caption != kAssembly) {
            a->setCheckable(true);
            kindGroup->addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, caption] { kindButtonClick(caption); });
        kindButtons << a;
    }
    dxBarSubItem1 = KindMenu->menuAction();
    dxBarSubItem1->setObjectName(QStringLiteral("dxBarSubItem1"));
    BarManager->insertAction(DeleteButton, dxBarSubItem1);
    // The tool bar has a button for the action only once it is inserted, so this must follow
    // insertAction. InstantPopup opens the menu at a plain click.
    if (auto *tb = qobject_cast<QToolButton *>(BarManager->widgetForAction(dxBarSubItem1)))
        tb->setPopupMode(QToolButton::InstantPopup);

    // The window's own handlers in place of the base's.
    DeleteButton->setVisible(true);
    // Removes the connections from this signal to the window, so that the base's handler does not
    // run beside the new one. The connect must come after it, or it would be removed as well.
    disconnect(DeleteButton, SIGNAL(triggered(bool)), this, nullptr);
    connect(DeleteButton, &QAction::triggered, this, [this] { openDocument(); });
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this] { openDocument(); });
    dxBarButton7->setText(QStringLiteral("条件设置"));
    dxBarButton7->setVisible(true);
    disconnect(dxBarButton7, SIGNAL(triggered(bool)), this, nullptr);
    connect(dxBarButton7, &QAction::triggered, this, [this] { dxBarButton7Click(); });
    dxBarButton6->setVisible(false);

    // The kinds' amounts are of different sorts (purchases, sales, money in
    // and out): the footer adds them up only over the rows of one kind.
    DBGridEh1->setFooterKindField(QStringLiteral("LSType"));

    // The base may not have made its box yet; then one of our own stands in until showEvent swaps
    // it. CheckBox1 must be set before hideQuickSearch, which uses it untested.
    CheckBox1 = StarShowBox;
    if (!CheckBox1) {
        CheckBox1 = new QCheckBox(starShowText(), Panel3);
        if (auto *l = qobject_cast<QBoxLayout *>(Panel3->layout()))
            l->insertWidget(0, CheckBox1);
    }
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    hideQuickSearch();
}

void TFrmFindLS::hideQuickSearch()
{
    // The top panel holds the start-up box; the quick search is not offered.
    for (QWidget *w : Panel3->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != CheckBox1)
            w->hide();
    CheckBox1->show();
    if (Panel3->isAncestorOf(CheckBox1))
        Panel3->show();
}

void TFrmFindLS::showEvent(QShowEvent *e)
{
    // The base goes first because it may create StarShowBox and show widgets that hideQuickSearch
    // then has to hide.
    QueryWindow::showEvent(e);
    if (StarShowBox && StarShowBox != CheckBox1) {
        // The framework's own box, made while showing, takes the place of ours.
        delete CheckBox1;
        CheckBox1 = StarShowBox;
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    }
    hideQuickSearch();
    // Read only once: a window can be shown again, for example after being minimised, and a second
    // read would undo a tick not yet saved by closeEvent. Without a stored value the box keeps its
    // state.
    if (!m_starRead) {
        m_starRead = true;
        const IniFile ini(login().ExePath);
        CheckBox1->setChecked(ini.readBool(objectName(), QStringLiteral("StarShow"), CheckBox1->isChecked()));
    }
}

void TFrmFindLS::closeEvent(QCloseEvent *e)
{
    QueryWindow::closeEvent(e);
    // Section and key must stay the same as those showEvent reads.
    IniFile ini(login().ExePath);
    ini.writeBool(objectName(), QStringLiteral("StarShow"), CheckBox1->isChecked());
}

void TFrmFindLS::fetch(db::Database &db)
{
    // Through the row reader, as the query windows read: each cell goes
    // straight into the column store (a text as its UTF-8 bytes), with no
    // record and no list of values per row.
    const std::unique_ptr<db::RowReader> reader = db.openReader(SQL.text, SQL.params);
    // Names and rows are gathered in locals and reach the members only after the last row. If
    // reading throws halfway, the old list is still whole, which setPeriod relies on.
    QStringList fields;
    for (const QString &name : reader->fieldNames())
        fields << db.fieldName(name);
    ui::RowStore rows;
    rows.reset(static_cast<int>(fields.size()));
    while (reader->next())
        rows.appendFrom(*reader);
    reader->close();
    m_fields = fields;
    m_rows = std::move(rows);
}

ui::RowStore TFrmFindLS::shownRows() const
{
    if (m_kind.isEmpty())
        return m_rows;
    const int type = static_cast<int>(m_fields.indexOf(QStringLiteral("LSType")));
    const int columns = m_rows.columnCount();
    ui::RowStore out;
    out.reset(columns);
    // Without an LSType column a chosen kind gives an empty list with the usual columns, not an
    // unfiltered one.
    if (type < 0)
        return out;
    QVariantList row;
    // Types are compared exactly and the order is kept: of rows typed A, B, A, the kind A shows
    // the first and third.
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (m_rows.value(r, type).toString() != m_kind)
            continue;
        row.clear();
        for (int c = 0; c < columns; ++c)
            row.append(m_rows.value(r, c));
        out.appendRow(row);
    }
    return out;
}

void TFrmFindLS::showRows()
{
    DBGridEh1->setStore(m_fields, shownRows());
    DataSource1DataChange();
}

void TFrmFindLS::kindButtonClick(const QString &caption)
{
    m_kind = caption == kAll ? QString() : caption;
    showRows();
}

void TFrmFindLS::setPeriod(const QString &from, const QString &to)
{
    // fetch reads the statement from SQL, so SQL has to change before the query is known to work.
    // The copy puts it back on failure, and the grid is then left untouched.
    const db::Sql before = SQL;
    SQL = historyStatement(from, to);
    try {
        fetch(database());
    } catch (const db::DbError &e) {
        // The list keeps the rows and the period it had.
        SQL = before;
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return;
    }
    showRows();
}

bool TFrmFindLS::dxBarButton7Click()
{
    TfrmFindLSCase dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    setPeriod(dlg.DateFrom, dlg.DateTo);
    // True means the dialog was accepted, even if the query then failed; setPeriod reports that
    // itself.
    return true;
}

// An empty result means there is nothing to open. A database error is passed on to the caller, and
// openDocument catches it.
QString TFrmFindLS::targetForm(db::Database &db, const QString &number)
{
    const QString form = documentFormOfNumber(db, number);
    // Advances and repayments have no place in the history.
    if (form == documentKind(QStringLiteral("JZ"))->formName || form == documentKind(QStringLiteral("HK"))->formName)
        return {};
    return form;
}

bool TFrmFindLS::openDocument()
{
    if (DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0)
        return false;
    const QString number = DBGridEh1->currentValue(QStringLiteral("LSNo")).toString();
    QString form;
    try {
        form = targetForm(database(), number);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询过程中发生错误。"), e, this);
        return false;
    }
    // A number without a form ends quietly, with no message.
    if (form.isEmpty())
        return false;
    Hint = number;
    return openDocumentByNumber(form, number) != nullptr;
}

void registerFrmFindLS(ui::ScreenRegistry &screens)
{
    // The factory passes only the parent, so the window's database argument takes its default.
    screens.add({QStringLiteral("FrmFindLS"), QStringLiteral("TFrmFindLS"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmFindLS(parent); }});
}

}  // namespace kelvo::query

#include "moc_frmfindls.cpp"
