/*
 * Builds one picker window out of a SourcePickerKind and turns its settings into the SQL behind
 * two linked grids, sources above and their lines below. The condition strip is read by query,
 * which passes a WHERE text and bound values to openSources; that fills the upper grid and calls
 * loadLines, which reads the lines of the current source and resets the ticks. The ticks are kept
 * in m_ticks by row position in the lower grid, so they are valid only for the lines loaded last.
 * Select and append both go through pick, which checks the grids and ticks, copies the chosen data
 * into a SourcePick and lets the apply hook accept or refuse it; select then closes the window,
 * append keeps it open.
 */
#include "documents/sourcepicker.h"
#include "platform/commandguard.h"
#include "platform/datebox.h"
#include "platform/daterange.h"

#include "db/sql.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/dialect.h"
#include "entry/selectpickers.h"
#include "platform/datagrid.h"
#include "platform/gridsettings.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::documents {

// Returns an invalid QVariant both for a line number out of range and for a field name the pick
// does not have, so the caller cannot tell the two apart from the result.
QVariant SourcePick::line(int i, const QString &field) const
{
    // Engines may spell the names of computed columns in lower case.
    int f = -1;
    // The test f < 0 ends the search at the first match, so of two columns whose names differ only
    // in case the earlier one wins.
    for (int k = 0; k < fields.size() && f < 0; ++k)
        if (fields[k].compare(field, Qt::CaseInsensitive) == 0)
            f = k;
    if (i < 0 || i >= lines.size() || f < 0)
        return {};
    // value() rather than operator[] yields an invalid QVariant if the row holds fewer values than
    // there are field names.
    return lines[i].value(f);
}

// The result is not ready for use: sourceView and lineSelect stay empty here and go into the SQL
// as they are, so the caller has to fill them before building the window. sourcePartnerColumn
// stays empty too, and without it showEvent passes over a preset partner.
SourcePickerKind salesOrderPickerKind(const QString &formName, const QString &caption)
{
    SourcePickerKind k;
    k.formName = formName;
    k.caption = caption;
    // The order here is the order on screen, three conditions to a row. The empty braces stand for
    // editName2, which only the date range uses.
    k.conditions = {
        {SourceCondition::Type::DateRange, "chk_DD", "订购日期", "edt_DD1", "edt_DD2", "SalesSpeakforDate"},
        {SourceCondition::Type::Like, "chk_SalesSpeakforNo", "订购单号", "edt_SalesSpeakforNo", {}, "SalesSpeakforNo"},
        {SourceCondition::Type::Like, "chk_SalesSpeakforOtherNo", "相关号码", "edt_SalesSpeakforOtherNo", {},
         "SalesSpeakforOtherNo"},
        {SourceCondition::Type::Partner, "chk_SalesSpeakforCustomerNo", "往来单位", "edt_SalesSpeakforCustomerNo", {},
         "SalesSpeakforCustomerNo"},
        {SourceCondition::Type::Person, "chk_SalesSpeakforPerson", "经办人", "edt_SalesSpeakforPerson", {},
         "SalesSpeakforPerson"},
        {SourceCondition::Type::Warehouse, "chk_SalesSpeakforWarehouseNo", "仓    库", "edt_SalesSpeakforWarehouseNo",
         {}, "SalesSpeakforWarehouseNo"},
    };
    k.partnerShowType = 2;
    k.partnerTypes = {QStringLiteral("客户"), QStringLiteral("客户/厂商")};
    k.sourceKey = QStringLiteral("SalesSpeakforNo");
    k.sourceDateColumn = QStringLiteral("SalesSpeakforDate");
    k.lineView = QStringLiteral("SalesSpeakforDetailView");
    k.lineKey = QStringLiteral("SalesSpeakforNo");
    k.selectCaption = QStringLiteral("选    择");
    k.emptyText = QStringLiteral("没有可供选择的销售订单，无法进行选择作业。");
    k.noLinesText = QStringLiteral("没有可供选择的销售订单明细,无法进行选择作业。");
    k.noTickText = QStringLiteral("没有选择销售订单明细，您无法进行选择作业。");
    return k;
}

// The kind is moved into m_kind, so the body has to read m_kind and not the parameter. A null db
// is allowed: database() then falls back to appDb().
TFrmSourcePicker::TFrmSourcePicker(SourcePickerKind kind, QWidget *parent, db::Database *db)
    : QDialog(parent), m_kind(std::move(kind)), m_db(db)
{
    setObjectName(m_kind.formName);
    setWindowTitle(m_kind.caption);
    resize(900, 600);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    // Has to come before the connections further down, which use the dxBarButton2 and dxBarButton5
    // actions created in it.
    buildToolBar(root);

    buildConditions(root);

    auto *split = new QSplitter(Qt::Vertical, this);
    DBGridEh1 = new ui::DataGrid(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(m_kind.formName);
    auto *lower = new QWidget(split);
    auto *lv = new QVBoxLayout(lower);
    lv->setContentsMargins(0, 0, 0, 0);
    CheckBox1 = new QCheckBox(QStringLiteral("全选/全不选"), lower);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    lv->addWidget(CheckBox1);
    DBGridEh2 = new ui::DataGrid(lower);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setFormName(m_kind.formName);
    lv->addWidget(DBGridEh2);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    dxStatusBar1 = new QStatusBar(this);
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    root->addWidget(dxStatusBar1);

    ui::onClicked(CheckBox1, this, [this](bool on) { setAllTicks(on); });
    // Both signals reload the lower grid, because the lines and their ticks belong to whichever
    // source row is current.
    connect(DBGridEh1, &ui::DataGrid::currentRowChanged, this, [this](int) { loadLines(); });
    connect(DBGridEh1, &ui::DataGrid::dataReloaded, this, [this] { loadLines(); });
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this](int) { selectLines(); });
    connect(DBGridEh2, &ui::DataGrid::rowDoubleClicked, this, [this](int) { selectLines(); });
    connect(dxBarButton2, &QAction::triggered, this, [this] { ui::ShowGridSetDialog(m_kind.formName, DBGridEh1, this); });
    connect(dxBarButton5, &QAction::triggered, this, [this] { ui::ShowGridSetDialog(m_kind.formName, DBGridEh2, this); });
    ui::addCommandKey(this, QKeySequence(Qt::Key_Escape), this, [this] { reject(); }, Qt::WindowShortcut,
                      ui::TypedEntries::Left);

    const QDate today = login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
    // Runs after buildConditions so that the date boxes exist. Both ends of a range get the same
    // day, so a date condition ticked without further change covers just the business date.
    for (QDateEdit *d : findChildren<QDateEdit *>())
        d->setDate(today);
}

// The tool bar: select, append, the grids' columns, close.
void TFrmSourcePicker::buildToolBar(QVBoxLayout *root)
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dxBarButton1 = bar->addAction(m_kind.selectCaption);
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    // AppendButton stays null for a kind without an append caption, so code that uses it has to
    // test it first.
    if (!m_kind.appendCaption.isEmpty()) {
        AppendButton = bar->addAction(m_kind.appendCaption);
        AppendButton->setObjectName(QStringLiteral("AppendButton"));
        connect(AppendButton, &QAction::triggered, this, &TFrmSourcePicker::appendLines);
    }
    // The menu is a child of the window because QToolButton::setMenu does not take ownership of
    // it.
    auto *settings = new QMenu(this);
    dxBarButton2 = settings->addAction(QStringLiteral("表头栏位"));
    dxBarButton2->setObjectName(QStringLiteral("dxBarButton2"));
    dxBarButton5 = settings->addAction(QStringLiteral("表身栏位"));
    dxBarButton5->setObjectName(QStringLiteral("dxBarButton5"));
    auto *settingsButton = new QToolButton(bar);
    settingsButton->setText(QStringLiteral("设置栏位"));
    settingsButton->setMenu(settings);
    settingsButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(settingsButton);
    dxBarButton3 = bar->addAction(QStringLiteral("关闭"));
    dxBarButton3->setObjectName(QStringLiteral("dxBarButton3"));
    root->addWidget(bar);
    connect(dxBarButton1, &QAction::triggered, this, &TFrmSourcePicker::selectLines);
    // reject ends in done(), so closing by this button also saves the grid settings and the window
    // bounds.
    connect(dxBarButton3, &QAction::triggered, this, &QDialog::reject);
}

// Conditions: a tick enables its editors.
void TFrmSourcePicker::buildConditions(QVBoxLayout *root)
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Panel1"));
    auto *g = new QGridLayout(strip);
    // A condition takes two grid columns, caption at col and editor at col + 1.
    int col = 0, row = 0;
    for (const SourceCondition &c : m_kind.conditions) {
        // Stays null for a fixed condition, which has no tick; the code below and query both allow
        // for that.
        QCheckBox *check = nullptr;
        if (c.fixed) {
            auto *label = new QLabel(c.caption, strip);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(label, row, col);
        } else {
            check = new QCheckBox(c.caption, strip);
            check->setObjectName(c.checkName);
            g->addWidget(check, row, col);
        }
        QList<QWidget *> editors;
        if (c.type == SourceCondition::Type::DateRange) {
            auto *from = ui::newDateBox(strip, c.editName);
            auto *to = ui::newDateBox(strip, c.editName2);
            ui::markPeriod(from, to);
            for (QDateEdit *d : {from, to}) {
                // The width follows the font: eleven sample characters as wide as this box draws
                // them, plus 40 pixels for the frame and button.
                d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-000")) + 40);
            }
            // The two dates and the word between them share one widget, so a range fills a single
            // editor cell like the other conditions.
            auto *pair = new QWidget(strip);
            auto *h = new QHBoxLayout(pair);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(from);
            h->addWidget(new QLabel(QStringLiteral("至"), pair));
            h->addWidget(to);
            g->addWidget(pair, row, col + 1);
            editors = {from, to};
        } else if (c.type == SourceCondition::Type::Like) {
            auto *e = new QLineEdit(strip);
            e->setObjectName(c.editName);
            g->addWidget(e, row, col + 1);
            editors = {e};
        } else {
            auto *box = new ui::TLookupBox(strip);
            box->setObjectName(c.editName);
            g->addWidget(box, row, col + 1);
            editors = {box};
            if (c.fixed) {
                // Shows the document's partner; no lookup, no picker.
            } else if (c.type == SourceCondition::Type::Partner) {
                // A copy for the lambda to hold, since the lookup runs long after this function
                // has returned.
                const QStringList types = m_kind.partnerTypes;
                // Finds a partner only if it is enabled and of an accepted type; otherwise the
                // result is nullopt.
                box->setLookup([this, types](const QString &no) -> std::optional<ui::TLookupBox::Record> {
                    QString sql = QStringLiteral("SELECT CustomerNo, CustomerName FROM CustomerTable WHERE "
                                                 "EnabledFlag = '正常' AND CustomerNo = :A1");
                    db::Params p{{QStringLiteral("A1"), no}};
                    QStringList marks;
                    // One bound parameter per type: 客户 and 客户/厂商 become T0 and T1, giving AND
                    // CustomerType IN (:T0, :T1).
                    for (int i = 0; i < types.size(); ++i) {
                        marks << QStringLiteral(":T%1").arg(i);
                        p.append({QStringLiteral("T%1").arg(i), types[i]});
                    }
                    // With no types configured the clause is left out and partners of any type are
                    // accepted; an empty IN () would not be valid SQL.
                    if (!marks.isEmpty())
                        sql += QStringLiteral(" AND CustomerType IN (%1)").arg(marks.join(QStringLiteral(", ")));
                    const std::optional<QSqlRecord> q = db::firstRow(database(), sql, p);
                    if (!q)
                        return std::nullopt;
                    return ui::TLookupBox::Record{q->value(0).toString(), q->value(1).toString()};
                });
                const int showType = m_kind.partnerShowType;
                // The selection window is modal, and cancelling it returns an empty string instead
                // of a number.
                box->setPicker([this, showType]() -> QString {
                    entry::TFrmSelectCustomer dlg(this, m_db);
                    dlg.ShowType = showType;
                    return dlg.exec() == QDialog::Accepted ? dlg.CustomerNo : QString();
                });
            } else if (c.type == SourceCondition::Type::Warehouse) {
                // Unlike the partner and person lookups this statement has no EnabledFlag test, so
                // a warehouse is found by its number alone.
                box->setLookup(ui::TLookupBox::sqlLookup(
                    QStringLiteral("SELECT WarehouseNo, WarehouseName FROM WarehouseTable WHERE WarehouseNo = :A1"),
                    QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseName"), m_db));
                box->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
                box->setPicker([this]() -> QString {
                    entry::TFrmSelectWarehouse dlg(this, m_db);
                    return dlg.exec() == QDialog::Accepted ? dlg.WarehouseNo : QString();
                });
            } else {
                // Only Person is left for this branch, the other types having been handled above.
                // The lookup finds users whose flag is 在职.
                box->setLookup(ui::TLookupBox::sqlLookup(
                    QStringLiteral("SELECT UserNo, UserName FROM UserTable WHERE EnabledFlag = '在职' AND UserNo = :A1"),
                    QStringLiteral("UserNo"), QStringLiteral("UserName"), m_db));
                box->setPicker([this]() -> QString {
                    entry::TFrmSelectUser dlg(this, m_db);
                    return dlg.exec() == QDialog::Accepted ? dlg.UserNo : QString();
                });
            }
        }
        // Starting state of the editors: without fixed they are disabled until ticked; a fixed
        // date range or text is enabled from the start; a fixed lookup box stays disabled for
        // good.
        const bool fixedBox = c.fixed && c.type != SourceCondition::Type::DateRange && c.type != SourceCondition::Type::Like;
        for (QWidget *e : editors)
            e->setEnabled(c.fixed && !fixedBox);
        // toggled also fires when code sets the tick, which showEvent relies on to enable the
        // partner box. The editors list is local, so the lambda holds its own copy.
        if (check)
            connect(check, &QCheckBox::toggled, this, [editors](bool on) {
                for (QWidget *e : editors)
                    e->setEnabled(on);
            });
        col += 2;
        // Wraps after three conditions. The query button takes the next free cell: after six
        // conditions row 2, column 0; after four, row 1, column 2.
        if (col >= 6) {
            col = 0;
            ++row;
        }
    }
    auto *queryButton = new QPushButton(QStringLiteral("查询"), strip);
    queryButton->setObjectName(QStringLiteral("BitBtn1"));
    g->addWidget(queryButton, row, col);
    connect(queryButton, &QPushButton::clicked, this, &TFrmSourcePicker::query);
    root->addWidget(strip);
}

TFrmSourcePicker::~TFrmSourcePicker() = default;

db::Database &TFrmSourcePicker::database() const { return m_db ? *m_db : appDb(); }

// Matches the object name exactly and returns null when there is no such box, as for a fixed
// condition.
QCheckBox *TFrmSourcePicker::checkBox(const QString &name) const { return findChild<QCheckBox *>(name); }

QWidget *TFrmSourcePicker::editor(const QString &name) const { return findChild<QWidget *>(name); }

// Gives the box of the first partner condition, fixed or not, or null when the kind has none.
ui::TLookupBox *TFrmSourcePicker::partnerBox() const
{
    for (const SourceCondition &c : m_kind.conditions)
        if (c.type == SourceCondition::Type::Partner)
            return findChild<ui::TLookupBox *>(c.editName);
    return nullptr;
}

// Only stores the number. It is read when the window is first shown, so a call after that has no
// effect on the list. Blanks alone count as no preset.
void TFrmSourcePicker::presetPartner(const QString &partnerNo) { m_presetPartner = partnerNo.trimmed(); }

// Touches only fixed partner conditions; a kind without one is left unchanged. query later reads
// the number back from the box through Hint().
void TFrmSourcePicker::setFixedPartner(const QString &partnerNo, const QString &partnerName)
{
    for (const SourceCondition &c : m_kind.conditions)
        if (c.fixed && c.type == SourceCondition::Type::Partner)
            if (auto *box = findChild<ui::TLookupBox *>(c.editName))
                box->setRecord(partnerNo.trimmed(), partnerName);
}

void TFrmSourcePicker::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A show event comes again whenever a hidden window is shown, and the first list must not then
    // replace the user's results and ticks.
    if (m_shown)
        return;
    m_shown = true;
    ui::LoadFormBounds(this);
    if (!m_kind.listOnShow) {
        // The grids get the columns of the view and no rows.
        openSources(QStringLiteral("1 = 0"), {});
        return;
    }
    const QDate today = login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
    ui::TLookupBox *box = partnerBox();
    // The preset needs a partner box and a sourcePartnerColumn as well; if one is missing, the
    // list shows the sources of the business date instead.
    if (!m_presetPartner.isEmpty() && box && !m_kind.sourcePartnerColumn.isEmpty()) {
        // Ticking comes first because it enables the box, and a disabled widget cannot take the
        // focus set below. A fixed partner has no check box and is skipped.
        for (const SourceCondition &c : m_kind.conditions)
            if (c.type == SourceCondition::Type::Partner)
                if (QCheckBox *chk = checkBox(c.checkName))
                    chk->setChecked(true);
        // The preset is resolved at once, so a later query uses it.
        box->setText(m_presetPartner);
        box->leave();
        box->setFocus();
        // The list is filtered by the preset number itself, so it does not depend on whether the
        // box could resolve it.
        openSources(QStringLiteral("%1 = :p").arg(m_kind.sourcePartnerColumn), {{QStringLiteral("p"), m_presetPartner}});
    } else {
        openSources(QStringLiteral("%1 = :d").arg(m_kind.sourceDateColumn), {{QStringLiteral("d"), SqlDate(today)}});
    }
}

// accept and reject both end here, so column settings and bounds are saved on cancel too. Saving
// comes before QDialog::done, which hides the window.
void TFrmSourcePicker::done(int r)
{
    ui::SaveGridSettings(login().CurrentUserNo, m_kind.formName, DBGridEh1, m_db);
    ui::SaveGridSettings(login().CurrentUserNo, m_kind.formName, DBGridEh2, m_db);
    ui::SaveFormBounds(this);
    QDialog::done(r);
}

// Only params are bound; where and the kind's names and filter enter the statement as text, so
// user input has to arrive through params.
void TFrmSourcePicker::openSources(const QString &where, const QList<std::pair<QString, QVariant>> &params)
{
    // The parentheses keep the whole of where together, so the kind's filter added after it limits
    // all of the condition even if that contains an OR.
    QString sql = QStringLiteral("SELECT * FROM %1 WHERE (%2)").arg(m_kind.sourceView, where);
    if (!m_kind.sourceFilter.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(m_kind.sourceFilter);
    sql += QStringLiteral(" ORDER BY %1").arg(m_kind.sourceKey);
    db::Params p;
    for (const auto &pr : params)
        p.append(pr);
    DBGridEh1->open(sql, p, &database());
    ui::BuildGridColumns(m_kind.formName, DBGridEh1, &database());
    // Called directly as well, so that a new result, even an empty one, refreshes the lines and
    // the status text whatever signals the grid sends.
    loadLines();
}

void TFrmSourcePicker::query()
{
    // Returns before anything is reloaded, so the present lists and ticks stay.
    if (!ui::periodsInOrder(this))
        return;
    // Keeps the WHERE text valid when nothing is ticked; the query then lists all sources that
    // pass the kind's filter.
    QStringList where{QStringLiteral("1 = 1")};
    QList<std::pair<QString, QVariant>> p;
    // Numbers the parameters so that their names stay distinct. With a ticked date range and order
    // number, the range takes c0 and c1 and the number takes c2.
    int n = 0;
    for (const SourceCondition &c : m_kind.conditions) {
        // A fixed partner without a number stops the query only if the kind has a text for it;
        // otherwise the query goes on with the blank number as the value.
        if (c.fixed && c.type == SourceCondition::Type::Partner &&
            findChild<ui::TLookupBox *>(c.editName)->Hint().trimmed().isEmpty()) {
            if (!m_kind.partnerMissingText.isEmpty()) {
                ui::msgError(m_kind.partnerMissingText, this);
                return;
            }
        }
        // A fixed condition is applied without a tick; the others are skipped unless their box
        // exists and is ticked.
        QCheckBox *chk = c.fixed ? nullptr : checkBox(c.checkName);
        if (!c.fixed && (!chk || !chk->isChecked()))
            continue;
        const QString a = QStringLiteral("c%1").arg(n++);
        switch (c.type) {
        case SourceCondition::Type::DateRange: {
            // The range needs a second name for its end date. BETWEEN includes both days.
            const QString b = QStringLiteral("c%1").arg(n++);
            where << QStringLiteral("%1 BETWEEN :%2 AND :%3").arg(c.column, a, b);
            p.append({a, SqlDate(findChild<QDateEdit *>(c.editName)->date())});
            p.append({b, SqlDate(findChild<QDateEdit *>(c.editName2)->date())});
            break;
        }
        case SourceCondition::Type::Like:
            where << QStringLiteral("%1 LIKE :%2%3").arg(c.column, a, db::dialect::likeEscape());
            p.append({a, db::dialect::likeContains(findChild<QLineEdit *>(c.editName)->text())});
            break;
        case SourceCondition::Type::Partner:
        case SourceCondition::Type::Person:
        // The three lookup types compare for equality with the number behind the box, not with the
        // name it shows.
        case SourceCondition::Type::Warehouse:
            where << QStringLiteral("%1 = :%2").arg(c.column, a);
            p.append({a, findChild<ui::TLookupBox *>(c.editName)->Hint()});
            break;
        }
    }
    // The joiner closes and reopens the parentheses openSources puts around the text: 1 = 1 and
    // SalesSpeakforNo LIKE :c0 become WHERE (1 = 1) AND (SalesSpeakforNo LIKE :c0), followed by
    // the escape clause inside the second pair.
    openSources(where.join(QStringLiteral(") AND (")), p);
}

// Runs on each change of source row as well as after a new list, and discards ticks and typed
// values each time.
void TFrmSourcePicker::loadLines()
{
    const int cur = DBGridEh1->currentRow();
    // Without a current row the key is empty, yet the statement still runs, so the lower grid gets
    // its columns.
    const QString key = cur >= 0 ? DBGridEh1->value(cur, m_kind.sourceKey).toString() : QString();
    dxStatusBar1->showMessage(DBGridEh1->isEmpty() ? m_kind.noRowsStatus : m_kind.rowsStatus.arg(DBGridEh1->rowCount()));
    // One arg call with all the texts replaces the markers in a single pass, so a percent sign
    // followed by a digit inside lineSelect is not taken for a marker.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :k").arg(m_kind.lineSelect, m_kind.lineView, m_kind.lineKey);
    if (!m_kind.lineFilter.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(m_kind.lineFilter);
    sql += QStringLiteral(" ORDER BY %1").arg(m_kind.lineOrder);
    DBGridEh2->open(sql, {{QStringLiteral("k"), key}}, &database());
    ui::BuildGridColumns(m_kind.formName, DBGridEh2, &database());
    // Entry r belongs to row r of the lower grid, so the list is rebuilt to the new row count
    // right after the grid is opened.
    m_ticks = QList<bool>(DBGridEh2->rowCount(), false);
    // The range test covers a call that comes while the grid and m_ticks differ in length.
    DBGridEh2->setCheckColumn(
        QStringLiteral("Selected"), [this](int r) { return r >= 0 && r < m_ticks.size() && m_ticks[r]; },
        [this](int r, bool on) { setTicked(r, on); });
    if (!m_kind.typedField.isEmpty())
        DBGridEh2->setEditableColumn(m_kind.typedField, [](int, const QString &typed) -> std::optional<QVariant> {
            const std::optional<double> v = parseTypedNumber(typed);
            if (!v)
                return std::nullopt;
            return QVariant(*v);
        });
    CheckBox1->setChecked(false);
}

int TFrmSourcePicker::lineCount() const { return m_ticks.size(); }

bool TFrmSourcePicker::isTicked(int line) const { return line >= 0 && line < m_ticks.size() && m_ticks[line]; }

// A line out of range is ignored. The 全选/全不选 box does not follow single ticks: it keeps its state
// even when the last line is ticked by hand.
void TFrmSourcePicker::setTicked(int line, bool on)
{
    if (line < 0 || line >= m_ticks.size())
        return;
    m_ticks[line] = on;
    DBGridEh2->refreshChecks();
}

void TFrmSourcePicker::setAllTicks(bool on)
{
    for (bool &t : m_ticks)
        t = on;
    // Keeps the box in step when the call comes from code, as it does after an append.
    CheckBox1->setChecked(on);
    DBGridEh2->refreshChecks();
}

// Returns true only once the pick is accepted. The checks run from the grids to the ticks, so the
// user sees one refusal at a time, and the hook is not called for a refused pick.
bool TFrmSourcePicker::pick(bool append)
{
    // Always returns false, so a check can show its text and leave pick in one statement.
    const auto refuse = [this](const QString &text) {
        if (m_kind.refusalsAsErrors)
            ui::msgError(text, this);
        else
            ui::msgWarning(text, this);
        return false;
    };
    if (DBGridEh1->isEmpty() || DBGridEh2->isEmpty()) {
        // The special text needs a source in the list, no lines under it, and a kind that supplies
        // the text; in the other cases emptyText is shown.
        const bool noLines = !DBGridEh1->isEmpty() && !m_kind.noLinesText.isEmpty();
        return refuse(noLines ? m_kind.noLinesText : m_kind.emptyText);
    }
    // With pickWithoutTicks the hook may receive a pick whose lines are empty, and has to cope
    // with that.
    if (!m_ticks.contains(true) && !m_kind.pickWithoutTicks)
        return refuse(m_kind.noTickText);
    SourcePick pick;
    pick.append = append;
    // A negative current row becomes row 0, which exists because an empty grid was refused above.
    const int cur = std::max(0, DBGridEh1->currentRow());
    const QStringList fields = DBGridEh1->fieldNames();
    for (const QString &f : fields) {
        QSqlField field(f);
        field.setValue(DBGridEh1->value(cur, f));
        pick.source.append(field);
    }
    // The version stays empty also when the kind names a column that the source view does not
    // return.
    if (!m_kind.versionColumn.isEmpty() && DBGridEh1->hasField(m_kind.versionColumn))
        pick.version = ToHexLiteral(DBGridEh1->value(cur, m_kind.versionColumn).toLongLong());
    pick.fields = DBGridEh2->fieldNames();
    // The index in pick.lines is not the grid row: with rows 1 and 3 ticked, lines[0] is row 1 and
    // lines[1] is row 3.
    for (int r = 0; r < m_ticks.size(); ++r)
        if (m_ticks[r])
            pick.lines.append(DBGridEh2->rowValues(r));
    // Without a hook the pick counts as accepted.
    if (m_apply && !m_apply(pick))
        return false;
    // Set only after the hook has agreed, so a refused pick leaves the version of the previous
    // accepted one.
    m_pickedVersion = pick.version;
    return true;
}

void TFrmSourcePicker::selectLines()
{
    if (pick(false))
        accept();
}

void TFrmSourcePicker::appendLines()
{
    // Clearing the ticks keeps a second press from handing over the same lines again. A refused
    // append leaves them in place, so the user can correct and retry.
    if (pick(true) && !m_kind.appendKeepsTicks)
        setAllTicks(false);
}

// Needs the actions the constructor creates. Afterwards a search by the old object names finds
// nothing, while the member pointers stay valid.
void TFrmSourcePicker::useSalesSettingsNames()
{
    dxBarButton2->setText(QStringLiteral("表头设置"));
    dxBarButton2->setObjectName(QStringLiteral("dxbrbtn1"));
    dxBarButton5->setText(QStringLiteral("表身设置"));
    dxBarButton5->setObjectName(QStringLiteral("dxbrbtn2"));
    // The menu button is not kept as a member, so it is found by its text, which has to stay the
    // same as in buildToolBar.
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("设置栏位"))
            b->setObjectName(QStringLiteral("dxbrsbtm1"));
}

}  // namespace kelvo::documents

#include "moc_sourcepicker.cpp"
