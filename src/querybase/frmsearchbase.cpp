/*
 * Builds a dialog of optional search conditions and turns the ticked ones into SQL text with bound
 * values; a smaller dialog returns just a start and an end date. The search dialog creates its
 * widgets, lays out the rows its config asks for, and is reset when first shown. While the user
 * works, leaving a look-up editor replaces a typed number with its name and keeps the number in a
 * property of the editor. A box's column travels in its tooltip, from the layout step to the
 * confirm handler. That handler reads boxes, editors and kept numbers, and stores the statement
 * only if building it succeeds, so callers set the table name beforehand.
 */
#include "querybase/frmsearchbase.h"
#include "platform/datebox.h"
#include "platform/daterange.h"
#include "platform/typedentry.h"

#include "db/sql.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "entry/selectpickers.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kelvo::query {

namespace {
// One clock for the whole process. While it holds no function, today() falls back to the system
// date.
TodayFunction g_today;

// Gives the date box a starting date, which conditionDate leaves open; resetPeriod moves it to the
// current month when the dialog is first shown.
QDateEdit *makeDateEdit(QWidget *parent, const QString &name)
{
    QDateEdit *d = conditionDate(parent, name);
    d->setDate(today());
    return d;
}

// Name of the dynamic property in which a look-up editor keeps the number behind the name it
// displays. An empty string means that no number is kept.
const char *kHint = "kelvoKeptNumber";
}  // namespace

// The confirm handlers of both dialogs write this pattern as literals of their own, so a change
// here does not reach them.
const QString kConditionDateFormat = QStringLiteral("yyyy-MM-dd");

// The box name must be the object name of one of the dialog's check boxes; layOutRows passes over
// a row whose box it cannot find.
SearchRow searchRow(const char *box, const char *column, const QString &caption)
{
    return {QLatin1String(box), QLatin1String(column), caption};
}

// Leaves both hooks, build and ownRows, empty; a caller that needs them sets them on the returned
// config.
SearchBaseConfig searchConfig(const QString &formName, const QString &caption, QList<SearchRow> rows)
{
    SearchBaseConfig c;
    c.formName = formName;
    c.caption = caption;
    c.rows = std::move(rows);
    return c;
}

// Binds the value into s but only returns the text, so the caller must append the result to the
// same s or the parameter is left without its condition. The column goes into the text as it
// stands and has to be checked beforehand, as columnOf does.
QString likeCondition(db::Sql &s, const QString &column, const QString &typed)
{
    return QStringLiteral(" And (%1 LIKE %2%3)")
        .arg(column, s.bind(db::dialect::likeContains(typed)), db::dialect::likeEscape());
}

QDateEdit *conditionDate(QWidget *parent, const QString &name)
{
    return ui::newDateBox(parent, name);
}

QLineEdit *conditionText(QWidget *parent, const QString &name, int minimumWidth)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(minimumWidth);
    return e;
}

QComboBox *conditionList(QWidget *parent, const QString &name, int minimumWidth)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(minimumWidth);
    return c;
}

// Passing an empty function puts the system date back.
void setTodayFunction(TodayFunction f) { g_today = std::move(f); }
QDate today() { return g_today ? g_today() : QDate::currentDate(); }

QDate businessDayOrToday() { return login().BusinessDate.isValid() ? login().BusinessDate : today(); }

const QStringList &periodWords()
{
    // The chosen word itself is what applyPeriod hands to DateRangeFor, so these strings are keys
    // as well as captions. resetPeriod also relies on "本月" being in the list.
    static const QStringList w = {QStringLiteral("今天"),     QStringLiteral("昨天"),     QStringLiteral("前天"),
                                  QStringLiteral("本周"),     QStringLiteral("上周"),     QStringLiteral("本月"),
                                  QStringLiteral("上月"),     QStringLiteral("今年"),     QStringLiteral("去年"),
                                  QStringLiteral("最近10天"), QStringLiteral("最近20天"), QStringLiteral("最近30天"),
                                  QStringLiteral("最近60天"), QStringLiteral("最近90天"), QStringLiteral("最近120天")};
    return w;
}

void applyPeriod(const QString &word, QDateEdit *start, QDateEdit *end)
{
    // Runs before the word is looked up, and so also for a word that has no range and leaves both
    // dates alone.
    ui::markPeriod(start, end);
    const auto r = DateRangeFor(word, today());
    if (!r)
        return;
    start->setDate(r->start.date());
    end->setDate(r->end.date());
}

void resetPeriod(QComboBox *box, QDateEdit *start, QDateEdit *end)
{
    // Without the block, clearing the selection would run the change handler with an empty word.
    box->blockSignals(true);
    box->setCurrentIndex(-1);
    box->blockSignals(false);
    box->setCurrentText(QStringLiteral("本月"));
    // Where the box's change signal is connected, the line above has set the dates already and
    // this repeats the same result; for a box without a connection it is what sets them.
    applyPeriod(box->currentText(), start, end);
}

// ---------------------------------------------------------------- TFrmSearchBase

const QStringList &TFrmSearchBase::boxNames()
{
    // Each name must match an object name given in buildBoxes, because layOutRows uses the result
    // of box() for these names without testing it for null. The order is also that of the rows
    // when a config lists none.
    static const QStringList n = {
        QStringLiteral("chk_DD"),         QStringLiteral("chk_AppNo"),      QStringLiteral("chk_Check"),
        QStringLiteral("chk_Customer"),   QStringLiteral("chk_CustomerName"), QStringLiteral("chk_Person"),
        QStringLiteral("chk_Dept"),       QStringLiteral("chk_OtherNo"),    QStringLiteral("chk_Summary"),
        QStringLiteral("chk_WorkPerson"), QStringLiteral("chk_ItemNo"),     QStringLiteral("chk_ItemName"),
        QStringLiteral("chk_WarehouseNo"), QStringLiteral("chk_Case"),      QStringLiteral("chk_ItemTypeNo")};
    return n;
}

TFrmSearchBase::TFrmSearchBase(SearchBaseConfig config, QWidget *parent, db::Database *db)
    : QDialog(parent), m_cfg(std::move(config)), m_db(db)
{
    setObjectName(m_cfg.formName);
    setWindowTitle(m_cfg.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    // The order matters: linkEditors stores the pointers that the two build steps fill in, and
    // layOutRows finds each box's editor through that table.
    buildBoxes();
    QWidget *dates = buildDateRow();
    linkEditors();
    QGridLayout *grid = layOutRows(dates);

    btn1 = new QPushButton(QStringLiteral("确定"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    btn2 = new QPushButton(QStringLiteral("取消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    connect(btn1, &QPushButton::clicked, this, &TFrmSearchBase::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *frame = new QGroupBox(this);
    // The boxes and editors placed in the grid become children of the frame here. box() still
    // finds them, since findChild searches through all levels.
    frame->setLayout(grid);
    auto *main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(buttons);
    // Ties the window to its layout's size hint, so a dialog with few rows is small and one
    // enlarged by the build hook grows to fit.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The condition boxes and their editors.
void TFrmSearchBase::buildBoxes()
{
    auto check = [this](QCheckBox *&c, const char *name, const QString &caption) {
        c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
    };
    check(chk_DD, "chk_DD", QStringLiteral("单据日期"));
    check(chk_AppNo, "chk_AppNo", QStringLiteral("单据编号"));
    check(chk_Check, "chk_Check", QStringLiteral("审核状态"));
    check(chk_Customer, "chk_Customer", QStringLiteral("往来单位"));
    check(chk_CustomerName, "chk_CustomerName", QStringLiteral("单位名称"));
    check(chk_Person, "chk_Person", QStringLiteral("经办人"));
    check(chk_Dept, "chk_Dept", QStringLiteral("部    门  "));
    check(chk_OtherNo, "chk_OtherNo", QStringLiteral("相关号码"));
    check(chk_Summary, "chk_Summary", QStringLiteral("摘    要"));
    check(chk_WorkPerson, "chk_WorkPerson", QStringLiteral("制单人"));
    check(chk_ItemNo, "chk_ItemNo", QStringLiteral("商    品"));
    check(chk_ItemName, "chk_ItemName", QStringLiteral("商品名称"));
    check(chk_WarehouseNo, "chk_WarehouseNo", QStringLiteral("仓    库"));
    check(chk_Case, "chk_Case", QStringLiteral("退货原因"));
    check(chk_ItemTypeNo, "chk_ItemTypeNo", QStringLiteral("商品类别"));
    // A tooltip is where a box's column is held: layOutRows writes it and columnOf reads it back.
    // Changing a tooltip for display would therefore change the SQL.
    chk_ItemTypeNo->setToolTip(QStringLiteral("ItemTypeNo"));

    // Creates an editor and stores it in the member passed by reference. Only editors with a
    // picker get the event filter, so only they take part in the look-ups on entering and leaving.
    auto edit = [this](QLineEdit *&e, const char *name, bool picker) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (picker) {
            QAction *a = e->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
            a->setObjectName(QLatin1String(name) + QStringLiteral("EditButtons0"));
            a->setToolTip(QStringLiteral("..."));
            a->setVisible(false);  // shown while the editor has the focus
            // The capture copies the pointer itself, so the handler stays valid after this helper
            // has returned.
            connect(a, &QAction::triggered, this, [this, e] { pickFor(e); });
            e->installEventFilter(this);
        }
    };
    edit(edt_AppNo, "edt_AppNo", false);
    edit(edt_Customer, "edt_Customer", true);
    edit(edt_CustomerName, "edt_CustomerName", false);
    edit(edt_Person, "edt_Person", true);
    edit(edt_Dept, "edt_Dept", true);
    edit(edt_OtherNo, "edt_OtherNo", false);
    edit(edt_Summary, "edt_Summary", false);
    edit(edt_WorkPerson, "edt_WorkPerson", true);
    edit(edt_ItemNo, "edt_ItemNo", true);
    edit(edt_ItemName, "edt_ItemName", false);
    edit(edt_WarehouseNo, "edt_WarehouseNo", true);
    edit(edt_Case, "edt_Case", false);
    edit(edt_ItemTypeNo, "edt_ItemTypeNo", true);
    // Typing drops the number an editor kept.
    for (QLineEdit *e : {edt_Person, edt_Dept, edt_WorkPerson, edt_WarehouseNo, edt_ItemTypeNo})
        connect(e, &QLineEdit::textEdited, this, [e] { e->setProperty(kHint, QString()); });
}

// The period: its two dates and its words; the audit states.
QWidget *TFrmSearchBase::buildDateRow()
{
    DateTimePicker1 = makeDateEdit(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = makeDateEdit(this, QStringLiteral("DateTimePicker2"));
    Combobox1 = new QComboBox(this);
    Combobox1->setObjectName(QStringLiteral("Combobox1"));
    Combobox1->addItems(periodWords());
    // Connected after the words are added, because filling an empty box selects its first entry
    // and would already run the handler.
    connect(Combobox1, &QComboBox::currentTextChanged, this, [this] { Combobox1Change(); });
    cbb_Check = new QComboBox(this);
    cbb_Check->setObjectName(QStringLiteral("cbb_Check"));
    // The words shown are also the values that btn1Click compares with the column, so translating
    // them would change what is found.
    cbb_Check->addItems({QStringLiteral("已审核"), QStringLiteral("未审核"), QStringLiteral("已终止")});

    auto *dates = new QWidget(this);
    auto *dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(DateTimePicker1);
    dl->addWidget(new QLabel(QStringLiteral("至"), dates));
    dl->addWidget(DateTimePicker2);
    dl->addWidget(Combobox1);
    dl->addStretch();
    return dates;
}

// Each box and its editors, which its tick enables.
void TFrmSearchBase::linkEditors()
{
    // The first editor of a list is the one layOutRows places beside the box. The date box is the
    // exception with three editors, which sit together in a row widget of their own.
    m_editors = {{chk_DD, {DateTimePicker1, DateTimePicker2, Combobox1}},
                 {chk_AppNo, {edt_AppNo}},
                 {chk_Check, {cbb_Check}},
                 {chk_Customer, {edt_Customer}},
                 {chk_CustomerName, {edt_CustomerName}},
                 {chk_Person, {edt_Person}},
                 {chk_Dept, {edt_Dept}},
                 {chk_OtherNo, {edt_OtherNo}},
                 {chk_Summary, {edt_Summary}},
                 {chk_WorkPerson, {edt_WorkPerson}},
                 {chk_ItemNo, {edt_ItemNo}},
                 {chk_ItemName, {edt_ItemName}},
                 {chk_WarehouseNo, {edt_WarehouseNo}},
                 {chk_Case, {edt_Case}},
                 {chk_ItemTypeNo, {edt_ItemTypeNo}}};
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        QCheckBox *c = it.key();
        connect(c, &QCheckBox::toggled, this, [this, c](bool on) {
            for (QWidget *w : m_editors.value(c))
                w->setEnabled(on);
        });
    }
}

// The rows offered, with their columns and captions.
QGridLayout *TFrmSearchBase::layOutRows(QWidget *dates)
{
    // A copy, so that filling in the default rows leaves the config untouched.
    QList<SearchRow> rows = m_cfg.rows;
    if (rows.isEmpty())
        for (const QString &n : boxNames())
            rows.append({n, n == QLatin1String("chk_ItemTypeNo") ? QStringLiteral("ItemTypeNo") : QString(), {}});
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (const QString &n : boxNames())
        box(n)->hide();
    // Here col counts conditions, two to a grid row, not grid columns. With rows AppNo, DD, Check:
    // AppNo takes row 0 on the left; DD finds col at 1, moves to row 1 and fills its whole width;
    // Check starts row 2 on the left.
    int r = 0, col = 0;
    for (const SearchRow &sr : rows) {
        QCheckBox *c = box(sr.box);
        if (!c)
            continue;
        c->show();
        // An empty column or caption keeps what the box has from buildBoxes, such as the
        // ItemTypeNo tooltip.
        if (!sr.column.isEmpty())
            c->setToolTip(sr.column);
        if (!sr.caption.isEmpty())
            c->setText(sr.caption);
        if (c == chk_DD) {
            if (col == 1)
                ++r, col = 0;
            grid->addWidget(c, r, 0);
            grid->addWidget(dates, r, 1, 1, 3);
            ++r;
            continue;
        }
        QWidget *ed = m_editors.value(c).value(0);
        addRow(grid, r, col, c, ed);
        if (++col == 2)
            col = 0, ++r;
    }
    // Left out of the grid, the date row would still be a child of the dialog and appear on top of
    // the other widgets.
    if (!rows.isEmpty() && std::none_of(rows.cbegin(), rows.cend(), [](const SearchRow &s) { return s.box == QLatin1String("chk_DD"); }))
        dates->hide();
    // Editors of boxes that are not offered are hidden for the same reason. isVisibleTo is asked
    // because the dialog is not on screen yet, when isVisible would be false for every box. The
    // date editors are skipped since they follow their row widget.
    for (const QString &n : boxNames())
        if (!box(n)->isVisibleTo(this))
            for (QWidget *w : m_editors.value(box(n)))
                if (w != DateTimePicker1 && w != DateTimePicker2 && w != Combobox1)
                    w->hide();
    // The hook finds the boxes and editors ready, but btn1 and btn2 are still null and the grid
    // has no frame yet.
    if (m_cfg.build)
        m_cfg.build(this, grid);
    return grid;
}

// A condition takes two grid columns, box then editor: col 0 uses columns 0 and 1, col 1 uses
// columns 2 and 3.
void TFrmSearchBase::addRow(QGridLayout *g, int row, int col, QCheckBox *chk, QWidget *editor)
{
    g->addWidget(chk, row, col * 2);
    g->addWidget(editor, row, col * 2 + 1);
    editor->setMinimumWidth(150);
}

// Without a database given to the constructor, the application's shared one serves the look-ups,
// pickers and column checks.
db::Database &TFrmSearchBase::database() const { return m_db ? *m_db : appDb(); }

QCheckBox *TFrmSearchBase::box(const QString &name) const { return findChild<QCheckBox *>(name); }

// An editor whose property was never set also yields an empty string, the same as one whose number
// was dropped.
QString TFrmSearchBase::keptNumber(const QLineEdit *e) { return e->property(kHint).toString(); }

void TFrmSearchBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show resets the form, so a dialog that is opened again still has the user's
    // last conditions.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Clears every tick and text of the built-in rows, including what a caller filled in before the
// first show. Widgets added by the build hook are not in m_editors and keep their state.
void TFrmSearchBase::FormShow()
{
    Combobox1->setEnabled(false);
    const QDate business = businessDayOrToday();
    DateTimePicker1->setDate(business);
    DateTimePicker2->setDate(business);
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        it.key()->setChecked(false);
        for (QWidget *w : it.value()) {
            if (auto *le = qobject_cast<QLineEdit *>(w)) {
                le->clear();
                le->setProperty(kHint, QString());
            }
            // Needed although toggled does this too: unticking a box that is not ticked emits no
            // signal, which is the case at the first show.
            w->setEnabled(false);
        }
    }
    // Comes last, so the current month replaces the business date set above. Selecting a word from
    // code works although the box is disabled.
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
}

void TFrmSearchBase::Combobox1Change() { applyPeriod(Combobox1->currentText(), DateTimePicker1, DateTimePicker2); }

bool TFrmSearchBase::eventFilter(QObject *o, QEvent *e)
{
    if (auto *le = qobject_cast<QLineEdit *>(o)) {
        // Qt sends these events also when the window itself gains or loses activation, so the
        // look-ups run then too. The event is passed on afterwards and the editor still handles
        // its focus as usual.
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            const bool in = e->type() == QEvent::FocusIn;
            for (QAction *a : le->actions())
                a->setVisible(in);
            if (in)
                lookupEnter(le);
            else
                lookupExit(le);
        }
    }
    return QDialog::eventFilter(o, e);
}

// Puts the number back in place of the name, because lookupExit searches by number for these
// editors and would clear a name it cannot find. Warehouse and item type keep showing the name;
// lookupExit leaves them alone while a number is kept.
void TFrmSearchBase::lookupEnter(QLineEdit *e)
{
    if ((e == edt_Person || e == edt_WorkPerson || e == edt_Dept) && !keptNumber(e).isEmpty())
        e->setText(keptNumber(e));
}

bool TFrmSearchBase::lookupExit(QLineEdit *e)
{
    db::Database &db = database();
    const QString text = e->text();
    // On a hit the editor shows the name and keeps the number as the database spells it; on a miss
    // it is left unchanged and the caller decides. setText does not emit textEdited, so the
    // handler that drops a kept number on typing stays quiet.
    auto lookUp = [&](const QString &sql, const QString &nameCol, const QString &noCol, const QString &value) {
        if (const std::optional<QSqlRecord> q = db::firstRow(db, sql, {{"A1", value}})) {
            e->setText(q->value(nameCol).toString());
            e->setProperty(kHint, q->value(noCol).toString());
            return true;
        }
        return false;
    };
    // An unknown number is cleared without a message, as is that of an employee whose EnabledFlag
    // is not '在职'. Empty text takes the same path and drops the number kept before.
    if (e == edt_Person || e == edt_WorkPerson) {
        if (!lookUp(QStringLiteral("Select UserName, UserNo From UserTable where (EnabledFlag='在职') and (UserNo=:A1)"),
                    QStringLiteral("UserName"), QStringLiteral("UserNo"), text)) {
            e->clear();
            e->setProperty(kHint, QString());
        }
    } else if (e == edt_Dept) {
        if (!lookUp(QStringLiteral("Select UserTypeName, UserTypeNo From UserTypeTable where UserTypeNo=:A1"),
                    QStringLiteral("UserTypeName"), QStringLiteral("UserTypeNo"), text)) {
            e->clear();
            e->setProperty(kHint, QString());
        }
    } else if (e == edt_WarehouseNo) {
        // A blank or disabled editor is accepted without a query, so an unused condition brings up
        // no warning.
        if (!e->isEnabled() || text.trimmed().isEmpty())
            return true;
        if (!keptNumber(e).isEmpty())
            return true;  // the name of a number already found
        if (!lookUp(QStringLiteral("Select WarehouseName, WarehouseNo From WarehouseTable Where WarehouseNo=:A1"),
                    QStringLiteral("WarehouseName"), QStringLiteral("WarehouseNo"), text.trimmed())) {
            ui::msgWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"), this);
            e->clear();
            e->setFocus();
            return false;
        }
    } else if (e == edt_ItemTypeNo) {
        if (!keptNumber(e).isEmpty())
            return true;
        // No number is kept at this point, so after a miss only the text has to be cleared.
        if (!lookUp(QStringLiteral("Select ItemTypeName, ItemTypeNo From ItemTypeTable Where ItemTypeNo=:A1"),
                    QStringLiteral("ItemTypeName"), QStringLiteral("ItemTypeNo"), text))
            e->clear();
    }
    return true;
}

// Cancelling the picker, or a choice without a number, leaves the editor as it was.
void TFrmSearchBase::pickFor(QLineEdit *e)
{
    db::Database *db = &database();
    QString picked;
    if (e == edt_Customer) {
        entry::TFrmSelectCustomer d(this, db);
        d.ShowType = 3;
        if (d.exec() == QDialog::Accepted)
            picked = d.CustomerNo;
    } else if (e == edt_ItemNo) {
        entry::TFrmSelectItem d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.ItemNo;
    } else if (e == edt_Person || e == edt_WorkPerson) {
        entry::TFrmSelectUser d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.UserNo;
    } else if (e == edt_WarehouseNo) {
        entry::TFrmSelectWarehouse d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.WarehouseNo;
    } else if (e == edt_Dept) {
        entry::TfrmSelectDept d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.UserTypeNo;
    } else if (e == edt_ItemTypeNo) {
        entry::TfrmSelectItemType d(this, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.ItemTypeNo;
    }
    if (picked.isEmpty())
        return;
    e->setText(picked);
    // Must come before lookupExit, which returns early for warehouse and item type while a number
    // is kept. With "W1" kept and "W2" picked, the editor would show W2 while the search still
    // used W1.
    e->setProperty(kHint, QString());
    // Customer and item stay as numbers in the text, which is what btn1Click compares for them;
    // the others are turned into a name and a kept number.
    if (e != edt_Customer && e != edt_ItemNo)
        lookupExit(e);
}

QString TFrmSearchBase::columnOf(QCheckBox *chk) const
{
    const QString h = chk->toolTip().trimmed();
    // With a table name the database settles the column's name. Without one only its form can be
    // tested below.
    if (!TableName.isEmpty())
        return database().canonicalColumn(TableName, h);
    // A column cannot be bound as a value, so it must be a plain identifier with at most one
    // qualifier: "APNo" and "a.APNo" pass, while an empty text, "a.b.c" and "APNo desc" are
    // refused.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!ident.match(h).hasMatch())
        throw db::DbError(QStringLiteral("查询栏位有误：%1").arg(h));
    return h;
}

// Each ticked box adds its condition even when its editor is empty. Any DbError on the way is
// shown and keeps the dialog open, with SQLCondition still holding its earlier value because the
// statement is built in a local.
void TFrmSearchBase::btn1Click()
{
    if (!ui::takeTypedEntries(this))
        return;
    db::Sql s;
    try {
        if (WhereOnly != 0) {
            // The condition that is true for every row lets each later one start with " And",
            // whichever comes first.
            s.text = QStringLiteral(" Where (1=1) ");
        } else {
            s.text = QStringLiteral("Select * From ") + database().canonicalTable(TableName) +
                     QStringLiteral(" Where (1=1) ");
        }
        const QString fmt = QStringLiteral("yyyy-MM-dd");
        auto equals = [&](QCheckBox *c, const QString &value) {
            const QString col = columnOf(c);
            s.text += QStringLiteral(" And (%1=%2)").arg(col, s.bind(value));
        };
        auto like = [&](QCheckBox *c, const QString &value) { s.text += likeCondition(s, columnOf(c), value); };
        if (chk_DD->isChecked()) {
            const QString col = columnOf(chk_DD);
            const QString from = s.bind(DateTimePicker1->date().toString(fmt));
            const QString to = s.bind(DateTimePicker2->date().toString(fmt));
            // Between includes both ends: a value equal to either bound date matches. A start
            // later than the end matches no row.
            s.text += QStringLiteral(" And (%1 Between %2 And %3)").arg(col, from, to);
        }
        if (chk_AppNo->isChecked())
            like(chk_AppNo, edt_AppNo->text());
        if (chk_Check->isChecked())
            equals(chk_Check, cbb_Check->currentText());
        if (chk_Customer->isChecked())
            equals(chk_Customer, edt_Customer->text());
        if (chk_CustomerName->isChecked())
            like(chk_CustomerName, edt_CustomerName->text());
        // The kept number is compared, not the text, which shows the name by now. The same holds
        // for department, creator and warehouse.
        if (chk_Person->isChecked())
            equals(chk_Person, keptNumber(edt_Person));
        if (chk_Dept->isChecked())
            equals(chk_Dept, keptNumber(edt_Dept));
        if (chk_OtherNo->isChecked())
            like(chk_OtherNo, edt_OtherNo->text());
        if (chk_Summary->isChecked())
            like(chk_Summary, edt_Summary->text());
        if (chk_WorkPerson->isChecked())
            equals(chk_WorkPerson, keptNumber(edt_WorkPerson));
        if (chk_ItemNo->isChecked())
            equals(chk_ItemNo, edt_ItemNo->text());
        if (chk_ItemName->isChecked())
            like(chk_ItemName, edt_ItemName->text());
        if (chk_WarehouseNo->isChecked())
            equals(chk_WarehouseNo, keptNumber(edt_WarehouseNo));
        if (chk_Case->isChecked())
            like(chk_Case, edt_Case->text());
        if (chk_ItemTypeNo->isChecked()) {
            // getItemType needs the parameter's name to write it into its own SQL, so the value is
            // added by hand under a fresh name instead of through bind.
            const QString p = db::Sql::uniqueName();
            s.params.append({p, keptNumber(edt_ItemTypeNo)});
            // The returned name is not used; the call is made for its check of the column against
            // the table.
            if (!TableName.isEmpty())
                database().canonicalColumn(TableName, QStringLiteral("ItemTypeNo"));
            s.text += QStringLiteral(" And ItemTypeNo in (%1)").arg(db::dialect::getItemType(p));
        }
        // Inside the try block, so a DbError from the hook is reported like one from the built-in
        // conditions.
        if (m_cfg.ownRows)
            m_cfg.ownRows(this, s);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询条件设置有误。"), e, this);
        return;
    }
    SQLCondition = s;
    accept();
}

// ---------------------------------------------------------------- TfrmFindLSCase

TfrmFindLSCase::TfrmFindLSCase(QWidget *parent) : ui::TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("frmFindLSCase"));
    setWindowTitle(QStringLiteral("日期条件"));
    auto *header = new QLabel(QStringLiteral("设置条件进行资料查询"), this);
    header->setObjectName(QStringLiteral("Panel1"));
    // This dialog has no layout: its widgets sit at fixed pixel positions, so a longer caption or
    // larger font does not move its neighbours.
    header->setGeometry(16, 14, 460, 40);
    QFont hf = header->font();
    hf.setPixelSize(16);
    hf.setBold(true);
    header->setFont(hf);
    auto *l1 = new QLabel(QStringLiteral("起始日期"), this);
    l1->setGeometry(40, 176, 70, 22);
    DateTimePicker1 = makeDateEdit(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(112, 176, 130, 22);
    auto *l2 = new QLabel(QStringLiteral("终止日期"), this);
    l2->setGeometry(270, 176, 70, 22);
    DateTimePicker2 = makeDateEdit(this, QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setGeometry(342, 176, 130, 22);
    Combobox1 = new QComboBox(this);
    Combobox1->setObjectName(QStringLiteral("Combobox1"));
    Combobox1->addItems(periodWords());
    Combobox1->setGeometry(112, 216, 130, 22);
    auto *l3 = new QLabel(QStringLiteral("快速设定"), this);
    l3->setGeometry(40, 216, 70, 22);
    // Both date boxes exist and the words are filled in by now, so the handler cannot run during
    // construction.
    connect(Combobox1, &QComboBox::currentTextChanged, this, [this] { Combobox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmFindLSCase::BitBtn1Click);
}

void TfrmFindLSCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    // A dialog shown a second time keeps the dates chosen before.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmFindLSCase::FormShow()
{
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
}

void TfrmFindLSCase::Combobox1Change() { applyPeriod(Combobox1->currentText(), DateTimePicker1, DateTimePicker2); }

// The two strings are written only here, before the dialog closes, so after a cancel they still
// hold what they held before.
void TfrmFindLSCase::BitBtn1Click()
{
    DateFrom = DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd"));
    DateTo = DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    acceptWithOk();
}

}  // namespace kelvo::query

#include "moc_frmsearchbase.cpp"
