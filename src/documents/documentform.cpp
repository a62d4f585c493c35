/*
 * Builds and runs a document entry screen from the description of a document kind and a
 * configuration of its fields and grids. The first showing reads rights and settings, then a list
 * of master records in which m_row marks the current one. DataSource1DataChange turns that
 * position into button states, locked editors and loaded values. The flag m_entry, switched by
 * LockEditors, separates browsing from entry and is asked before the form closes, opens another
 * document or runs a line key. Fields are reached by name through maps with lower-case keys, while
 * grids, their line objects and their configuration share one index.
 */
#include "documents/documentform.h"
#include "platform/commandguard.h"
#include "platform/numberbox.h"
#include "platform/datebox.h"

#include <QRegularExpression>

#include "core/appcontext.h"
#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/moneyposting.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rightcheck.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/cancellablework.h"
#include "db/dblog.h"
#include "db/sql.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/screenregistry.h"
#include "platform/textentry.h"
#include "platform/formopener.h"
#include "platform/messagebox.h"
#include "platform/typedentry.h"
#include "platform/userdefineclass.h"
#include "report/frmreportselect.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDynamicPropertyChangeEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvo::documents {


namespace {

// Field names match without regard to case. Two fields that differ only in case would share one
// key, and the later would replace the earlier in the maps.
QString keyOf(const QString &name) { return name.toLower(); }

// The function type is part of the question along with the form name, which is how the search,
// settings and source hooks of one form are told apart.
template <typename F>
bool hasDialog(const QString &formName)
{
    return ui::ScreenRegistry::instance().hasHook<F>(formName);
}

bool isNumberKind(FieldKind k) { return k == FieldKind::ReadOnlyNumber || k == FieldKind::CalcNumber; }

// Editors that LockEditors switches (the others are always as their kind says).
bool locksWithEntry(FieldKind k)
{
    switch (k) {
    case FieldKind::Text:
    case FieldKind::Date:
    case FieldKind::Lookup:
    case FieldKind::Combo:
    case FieldKind::CalcNumber:
    case FieldKind::Button:
    case FieldKind::Check:
        return true;
    // FixedText, ReadOnlyNumber and Label end up here: they show values but are not opened for
    // typing when an entry starts.
    default:
        return false;
    }
}

}  // namespace

// Takes the registry as a parameter, while the shorter overload uses the shared instance. The
// buttons ask only the shared instance, so a hook set in another registry does not enable them
// here. A hook installed late counts from the next change of state.
void DocumentForm::installSearchDialog(ui::ScreenRegistry &screens, const QString &formName, SearchDialog dialog)
{
    screens.setHook(formName, std::move(dialog));
}

void DocumentForm::installSettingsDialog(ui::ScreenRegistry &screens, const QString &formName,
                                         SettingsDialog dialog)
{
    screens.setHook(formName, std::move(dialog));
}

void DocumentForm::installSourcePicker(ui::ScreenRegistry &screens, const QString &formName, SourcePicker picker)
{
    screens.setHook(formName, std::move(picker));
}

void DocumentForm::installSearchDialog(const QString &formName, SearchDialog dialog)
{
    installSearchDialog(ui::ScreenRegistry::instance(), formName, std::move(dialog));
}

void DocumentForm::installSettingsDialog(const QString &formName, SettingsDialog dialog)
{
    installSettingsDialog(ui::ScreenRegistry::instance(), formName, std::move(dialog));
}

void DocumentForm::installSourcePicker(const QString &formName, SourcePicker picker)
{
    installSourcePicker(ui::ScreenRegistry::instance(), formName, std::move(picker));
}

bool DocumentForm::hasSearchDialog(const QString &formName) { return hasDialog<SearchDialog>(formName); }

bool DocumentForm::hasSettingsDialog(const QString &formName) { return hasDialog<SettingsDialog>(formName); }

// ---------------------------------------------------------------- building

DocumentForm::DocumentForm(const DocumentDescription &kind, DocumentFormConfig config, QWidget *parent,
                           db::Database *db)
    : QWidget(parent), m_kind(kind), m_config(std::move(config)), m_db(db)
{
    // The closed states come from the kind unless the configuration names its own. Kinds without a
    // status column have no audit, so their list stays empty.
    if (m_config.closedStatuses.isEmpty() && !m_kind.statusColumn.isEmpty())
        m_config.closedStatuses = documentStates(m_kind).closed();
    setObjectName(m_kind.formName);
    setWindowTitle(m_kind.caption);
    // Builds widgets only; records are not read until FormShow, so the caller can still hand over
    // a document number between construction and showing.
    buildUi();
}

DocumentForm::~DocumentForm() = default;

// A null pointer from the constructor means the application's own database.
db::Database &DocumentForm::database() const { return m_db ? *m_db : appDb(); }

// The order matters beyond the layout. buildLineGrids creates TipBar, which the lines below it
// use, and addLineKeys needs the line objects that buildLineGrids has collected.
void DocumentForm::buildUi()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);

    buildToolBar(top);

    buildTitleRow(top);

    top->addWidget(buildPanel(m_config.header, m_config.headerColumns, this));

    buildLineGrids(top);

    top->addWidget(buildPanel(m_config.bottom, m_config.bottomColumns, this));
    // With grids present the bar is handed to their line objects, so the fixed tip goes in only
    // when there are none.
    if (m_grids.isEmpty() && !m_config.tipText.isEmpty())
        TipBar->addWidget(new QLabel(m_config.tipText, TipBar), 1);
    top->addWidget(TipBar);

    addLineKeys();
}

// The tool bar: the commands, the related entries, the settings.
void DocumentForm::buildToolBar(QVBoxLayout *top)
{
    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(BarManager);
    // The action's name serves as its object name and also as the key under which the
    // configuration can replace the caption. The default caption is used when no replacement is
    // given.
    auto add = [this](const QString &name, const QString &caption, void (DocumentForm::*slot)()) {
        auto *a = BarManager->addAction(m_config.captions.value(name, caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    AddButton = add(QStringLiteral("AddButton"), QStringLiteral("新增"), &DocumentForm::AddButtonClick);
    EditButton = add(QStringLiteral("EditButton"), QStringLiteral("修改"), &DocumentForm::EditButtonClick);
    DeleteButton = add(QStringLiteral("DeleteButton"), QStringLiteral("删除"), &DocumentForm::DeleteButtonClick);
    BarManager->addSeparator();
    SaveAndNewButton =
        add(QStringLiteral("SaveAndNewButton"), QStringLiteral("保存新增"), &DocumentForm::SaveAndNewButtonClick);
    SaveButton = add(QStringLiteral("SaveButton"), QStringLiteral("保存"), &DocumentForm::SaveButtonClick);
    CancelButton = add(QStringLiteral("CancelButton"), QStringLiteral("取消"), &DocumentForm::CancelButtonClick);
    BarManager->addSeparator();
    PrintButton = add(QStringLiteral("PrintButton"), QStringLiteral("打印"), &DocumentForm::PrintButtonClick);
    SearchButton = add(QStringLiteral("SearchButton"), QStringLiteral("查询"), &DocumentForm::SearchButtonClick);
    SelectButton = add(QStringLiteral("SelectButton"), QStringLiteral("选单"), &DocumentForm::SelectButtonClick);
    BarManager->addSeparator();
    CheckButton = add(QStringLiteral("CheckButton"), QStringLiteral("审核"), &DocumentForm::CheckButtonClick);
    CancelCheckButton =
        add(QStringLiteral("CancelCheckButton"), QStringLiteral("反审"), &DocumentForm::CancelCheckButtonClick);
    BarManager->addSeparator();
    FirstButton = add(QStringLiteral("FirstButton"), QStringLiteral("第一条"), &DocumentForm::FirstButtonClick);
    PrevButton = add(QStringLiteral("PrevButton"), QStringLiteral("上一条"), &DocumentForm::PrevButtonClick);
    NextButton = add(QStringLiteral("NextButton"), QStringLiteral("下一条"), &DocumentForm::NextButtonClick);
    LastButton = add(QStringLiteral("LastButton"), QStringLiteral("最后一条"), &DocumentForm::LastButtonClick);
    BarManager->addSeparator();
    RelatedMenu = new QMenu(this);
    RelatedMenu->setObjectName(QStringLiteral("RelatedMenu"));
    auto related = [this](const QString &name, const QString &caption, const QKeySequence &key,
                          void (DocumentForm::*slot)()) {
        auto *a = RelatedMenu->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(key);
        // Limits the key to this form and its children, so the same key in another open document
        // form does not clash with it.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);  // the keys work anywhere in the form
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    NewItemButton = related(QStringLiteral("NewItemButton"), QStringLiteral("新增商品"),
                            QKeySequence(Qt::CTRL | Qt::Key_S), &DocumentForm::NewItemClick);
    NewCustomerButton = related(QStringLiteral("NewCustomerButton"), QStringLiteral("新增单位"),
                                QKeySequence(Qt::CTRL | Qt::Key_W), &DocumentForm::NewCustomerClick);
    NewUserButton = related(QStringLiteral("NewUserButton"), QStringLiteral("新增员工"),
                            QKeySequence(Qt::CTRL | Qt::Key_Y), &DocumentForm::NewUserClick);
    dxBarSubItem2 = new QToolButton(BarManager);
    dxBarSubItem2->setObjectName(QStringLiteral("dxBarSubItem2"));
    dxBarSubItem2->setText(QStringLiteral("关联"));
    dxBarSubItem2->setMenu(RelatedMenu);
    dxBarSubItem2->setPopupMode(QToolButton::InstantPopup);
    BarManager->addWidget(dxBarSubItem2);
    BarManager->addSeparator();
    SetButton = add(QStringLiteral("SetButton"), QStringLiteral("单据设置"), &DocumentForm::SetButtonClick);
    BarManager->addSeparator();
    // Not made through add, because close() returns a bool and does not fit the void slot type.
    // Closing this way still passes through closeEvent.
    CloseButton = BarManager->addAction(m_config.captions.value(QStringLiteral("CloseButton"), QStringLiteral("退出")));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(CloseButton, &QAction::triggered, this, [this] { close(); });
    if (!m_config.hasSelect)
        SelectButton->setVisible(false);
}

// Title row: title, state, audit status.
void DocumentForm::buildTitleRow(QVBoxLayout *top)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 4, 8, 0);
    auto *stateCaption = new QLabel(m_config.stateCaption, this);
    // Filled by setStateLabel with the position in the list, or with the add or edit text while an
    // entry is under way.
    Label12 = new QLabel(this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setMinimumWidth(90);
    Label15 = new QLabel(m_kind.caption, this);
    Label15->setObjectName(QStringLiteral("Label15"));
    QFont tf = Label15->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    Label15->setFont(tf);
    Label15->setAlignment(Qt::AlignCenter);
    // Receives the audit status with its prefix from ClearDocument and LoadDocument, and stays
    // empty for kinds that have no status column.
    Label19 = new QLabel(this);
    Label19->setObjectName(QStringLiteral("Label19"));
    QFont sf = Label19->font();
    sf.setBold(true);
    Label19->setFont(sf);
    Label19->setStyleSheet(QStringLiteral("color: red;"));
    Label19->setMinimumWidth(150);
    titleRow->addWidget(stateCaption);
    titleRow->addWidget(Label12);
    titleRow->addStretch(1);
    titleRow->addWidget(Label15);
    titleRow->addStretch(1);
    titleRow->addWidget(Label19);
    top->addLayout(titleRow);
}

// Line grids.
void DocumentForm::buildLineGrids(QVBoxLayout *top)
{
    // Created before the grids because the line objects take it in their constructor, though
    // buildUi adds it to the layout last.
    TipBar = new QStatusBar(this);
    TipBar->setObjectName(QStringLiteral("TipBar"));
    TipBar->setSizeGripEnabled(false);
    QWidget *gridArea = nullptr;
    // A splitter is needed only when several grids share the height; a single grid goes straight
    // into the layout.
    if (m_config.grids.size() > 1) {
        auto *split = new QSplitter(Qt::Vertical, this);
        gridArea = split;
    }
    for (int i = 0; i < m_config.grids.size(); ++i) {
        const DocumentGridSpec &g = m_config.grids[i];
        auto *grid = new ui::LineGrid(gridArea ? gridArea : this);
        grid->setObjectName(g.name);
        auto *lines = new DocumentLines(m_kind, g.lines, *this, grid, TipBar, m_db, this);
        connect(lines, &DocumentLines::totalsChanged, this, [this] { refreshTotals(); });
        connect(lines, &DocumentLines::linesEmptied, this, [this] { linesEmptied(); });
        // Grid and line object are appended together, so index i means the same grid in m_grids,
        // m_lines and m_config.grids. Later code depends on this pairing.
        m_grids << grid;
        m_lines << lines;
        QWidget *block = grid;
        if (!g.below.isEmpty()) {
            // The grid with its own fields under it, as one part of the splitter.
            block = new QWidget(gridArea ? gridArea : this);
            auto *v = new QVBoxLayout(block);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(2);
            grid->setParent(block);
            v->addWidget(grid, 1);
            v->addWidget(buildPanel(g.below, g.belowColumns, block));
        }
        if (auto *split = qobject_cast<QSplitter *>(gridArea))
            split->addWidget(block);
        else
            top->addWidget(block, 1);
    }
    if (gridArea)
        top->addWidget(gridArea, 1);
    if (m_grids.isEmpty())
        top->addStretch(1);
    // Both pointers are null when there is no such grid. The helpers that read or fill AGrid
    // directly therefore need a form with at least one grid.
    AGrid = m_grids.value(0);
    AGrid2 = m_grids.value(1);
}

void DocumentForm::addLineKeys()
{
    // Keys of line entry from the header and bottom editors while an entry
    // is under way (inside a grid its own key handling runs them). Each
    // grid's keys are its lines' own; a key that several grids share runs
    // in the grid that has the focus, else in the first of them; another
    // grid's key does nothing in a grid.
    auto key = [this](const QKeySequence &seq, void (DocumentLines::*cmd)(), QList<int> grids) {
        ui::addCommandKey(
            this, seq, this,
            [this, cmd, grids] {
                // Outside an entry the key is swallowed without effect, and a form without lines
                // has nothing to run it on.
                if (!m_entry || m_lines.isEmpty())
                    return;
                for (int i = 0; i < m_grids.size(); ++i)
                    if (m_grids[i]->hasFocus() || m_grids[i]->isAncestorOf(focusWidget())) {
                        if (grids.contains(i))
                            (m_lines[i]->*cmd)();
                        return;
                    }
                (m_lines[grids.first()]->*cmd)();
            },
            Qt::WidgetWithChildrenShortcut);
    };
    QList<std::pair<QKeySequence, void (DocumentLines::*)()>> keys;
    QList<QList<int>> keyGrids;
    for (int i = 0; i < m_lines.size(); ++i) {
        const DocumentLinesConfig &c = m_lines[i]->config();
        const std::pair<QKeySequence, void (DocumentLines::*)()> own[] = {
            {c.pickerKey, &DocumentLines::selectItemsByKey},
            {QKeySequence(Qt::Key_F3), &DocumentLines::scanBarCode},
            {QKeySequence(c.rowKeyModifiers | Qt::Key_D), &DocumentLines::deleteRow},
            {QKeySequence(c.rowKeyModifiers | Qt::Key_I), &DocumentLines::addRow},
        };
        for (const auto &k : own) {
            // An empty picker key means this grid offers no picker by keyboard.
            if (k.first.isEmpty())
                continue;
            // Key and command are compared together. Two grids that both scan with F3 give one
            // entry with the grids 0 and 1, so only one shortcut is registered. Two shortcuts on
            // one key in the same scope would be ambiguous to Qt, and it would not run the
            // command.
            const auto at = std::find(keys.cbegin(), keys.cend(), k);
            if (at == keys.cend()) {
                keys << k;
                keyGrids << QList<int>{i};
            } else {
                // keys and keyGrids run in parallel, so the distance from the start is the index
                // in both. Grids are added in rising order, which makes the first of them the one
                // used when the focus is in no grid.
                keyGrids[at - keys.cbegin()] << i;
            }
        }
    }
    for (int k = 0; k < keys.size(); ++k)
        key(keys[k].first, keys[k].second, keyGrids[k]);
}

// A field column takes two layout columns, one for the caption and one for the editor. With four
// field columns, a field of span 2 at column 2 has its caption in layout column 4 and its editor
// in 5 to 7. The column count must be at least 1.
QWidget *DocumentForm::buildPanel(const QList<FieldSpec> &fields, int columns, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0, col = 0;
    for (const FieldSpec &spec : fields) {
        // A span of 0 becomes 1, and one wider than the panel is cut to its width, so a single
        // field always fits in a row.
        const int span = qBound(1, spec.span, columns);
        // A field that does not fit starts a new row and leaves the rest of the old one empty:
        // span 2 at column 3 of 4 would need 5 columns, so it moves down.
        if (col + span > columns) {
            ++row;
            col = 0;
        }
        QWidget *w = makeField(spec, panel);
        // Buttons and check boxes draw their caption themselves, so they also take the layout
        // column that would hold a label.
        const bool ownCaption = spec.kind == FieldKind::Button || spec.kind == FieldKind::Check;
        if (!ownCaption && !spec.caption.isEmpty()) {
            auto *label = new QLabel(spec.caption, panel);
            label->setBuddy(w);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, row, col * 2);
            // Kept so that a field can be hidden together with its caption; a hidden editor alone
            // would leave the label standing.
            m_labels.insert(keyOf(spec.name), label);
            grid->addWidget(w, row, col * 2 + 1, 1, span * 2 - 1);
        } else {
            grid->addWidget(w, row, col * 2, 1, span * 2);
        }
        col += span;
    }
    // Only the editor columns, 1, 3, 5 and so on, share the spare width. The captions keep their
    // natural size.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    return panel;
}

// Creates the widget for a kind and enters it in the maps. Header, bottom and below-grid panels
// all come through here, so a name must be unique in the whole form and not just in its panel.
QWidget *DocumentForm::makeField(const FieldSpec &spec, QWidget *parent)
{
    QWidget *w = nullptr;
    switch (spec.kind) {
    case FieldKind::CalcNumber: {
        // The program's number box at the field's places: a number typed
        // is written back in the field's format; a text that is none, or
        // more places than the field keeps, is refused by the box. Either
        // sign: where a sign is wrong the save says so by the field's name.
        const int places = decimalsOf(spec.format);
        auto *e = new ui::NumberEdit(spec.caption, places, parent);
        e->setFormat([places](double v) { return FormatNumber(RoundTo(v, places), places); });
        w = e;
        break;
    }
    case FieldKind::Text:
    case FieldKind::FixedText:
    case FieldKind::ReadOnlyNumber: {
        auto *e = new QLineEdit(parent);
        // Disabled once and for good, since LockEditors leaves this kind alone.
        if (spec.kind == FieldKind::FixedText)
            e->setEnabled(false);
        if (isNumberKind(spec.kind)) {
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            e->setReadOnly(true);
        }
        w = e;
        break;
    }
    case FieldKind::Date: {
        w = ui::newDateBox(parent);
        break;
    }
    case FieldKind::Lookup:
        w = new ui::TLookupBox(parent);
        break;
    case FieldKind::Combo: {
        auto *c = new QComboBox(parent);
        c->setEditable(false);
        c->setMinimumContentsLength(8);
        w = c;
        break;
    }
    case FieldKind::Label:
        w = new QLabel(parent);
        break;
    case FieldKind::Button:
        w = new QPushButton(spec.caption, parent);
        // A click on the button leaves the focus, and with it a text being typed, in the editor
        // where it was.
        w->setFocusPolicy(Qt::NoFocus);
        break;
    case FieldKind::Check:
        w = new QCheckBox(spec.caption, parent);
        break;
    }
    // The object name is not just for show: eventFilter finds the spec of the field that got the
    // key by it.
    w->setObjectName(spec.name);
    m_fields.insert(keyOf(spec.name), w);
    m_specs.insert(keyOf(spec.name), spec);
    if (!spec.next.isEmpty())
        w->installEventFilter(this);
    return w;
}

// ---------------------------------------------------------------- widgets

QWidget *DocumentForm::field(const QString &name) const { return m_fields.value(keyOf(name)); }
QLabel *DocumentForm::fieldLabel(const QString &name) const { return m_labels.value(keyOf(name)); }
// These typed lookups give null both for an unknown name and for a field of another kind, so
// callers test the result. lineEdit also finds the number boxes.
ui::TLookupBox *DocumentForm::lookup(const QString &name) const { return qobject_cast<ui::TLookupBox *>(field(name)); }
QLineEdit *DocumentForm::lineEdit(const QString &name) const { return qobject_cast<QLineEdit *>(field(name)); }
QDateEdit *DocumentForm::dateEdit(const QString &name) const { return qobject_cast<QDateEdit *>(field(name)); }
QComboBox *DocumentForm::combo(const QString &name) const { return qobject_cast<QComboBox *>(field(name)); }
QCheckBox *DocumentForm::checkBox(const QString &name) const { return qobject_cast<QCheckBox *>(field(name)); }
QPushButton *DocumentForm::button(const QString &name) const { return qobject_cast<QPushButton *>(field(name)); }

int DocumentForm::decimalsOf(NumberFormat f) const
{
    switch (f) {
    case NumberFormat::Quantity:
        return login().QuantityDecimals;
    case NumberFormat::Price:
        return login().PriceDecimals;
    case NumberFormat::Total:
        break;
    }
    // Reached by the total format, and also the answer for a value outside the three cases.
    return login().TotalPriceDecimals;
}

// A missing field, an empty text and a text that is no number all give 0. Where an amount must be
// told apart from a wrong entry, readMoney is the one to use.
double DocumentForm::number(const QString &name) const
{
    QLineEdit *e = lineEdit(name);
    if (!e)
        return 0;
    return parseTypedNumber(e->text()).value_or(0);
}

// The value is rounded to the field's own places before it becomes text: with two places 12.346 is
// shown as 12.35. An unknown name or a field that is no line edit is ignored.
void DocumentForm::setNumber(const QString &name, double value)
{
    QLineEdit *e = lineEdit(name);
    if (!e)
        return;
    const int dec = decimalsOf(m_specs.value(keyOf(name)).format);
    e->setText(FormatNumber(RoundTo(value, dec), dec));
}

// A column the view does not have gives an invalid value, which counts as null, so one set of
// fields can be used with views that lack some columns.
QVariant DocumentForm::value(const QSqlRecord &r, const QString &column)
{
    const int i = r.indexOf(column);
    return i < 0 ? QVariant() : r.value(i);
}

QDate DocumentForm::dateOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Some drivers deliver dates as text. The first ten characters are the year, month and day,
    // and cutting there drops a time that may follow. Text in another form gives an invalid date,
    // which callers must test.
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// An empty record stands for no document. The number and status read from it are then empty too.
QSqlRecord DocumentForm::currentRecord() const
{
    return m_row >= 0 && m_row < m_list.size() ? m_list[m_row] : QSqlRecord();
}

QString DocumentForm::currentNumber() const { return value(currentRecord(), m_kind.keyColumn).toString().trimmed(); }

QString DocumentForm::currentStatus() const
{
    if (m_kind.statusColumn.isEmpty())
        return {};
    return value(currentRecord(), m_kind.statusColumn).toString().trimmed();
}

// ---------------------------------------------------------------- showing

void DocumentForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Qt sends a show event again whenever a hidden form reappears, but the list must be opened
    // only once. The flag is set before FormShow, so from then on OpenByNumber opens at once
    // instead of keeping the number for later.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The list is opened last on purpose. Its display needs m_rights for the buttons, m_settings for
// the number of empty rows, and BrowseActive, without which DataSource1DataChange returns at once.
void DocumentForm::FormShow()
{
    db::Database &d = database();
    m_rights =
        ReadFormRights(d, login().CurrentUserNo, kindRightsForm(m_kind));
    // closeEvent saves by the same choice of one, two or other counts of grids, so both must be
    // changed together. With three grids only the form's bounds are kept.
    if (m_grids.size() == 2)
        ui::LoadFormBoundsAndGrids(this, m_grids[0], m_grids[1]);
    else if (m_grids.size() == 1)
        ui::LoadFormBoundsAndGrid(this, m_grids[0]);
    else
        ui::LoadFormBounds(this);
    for (int i = 0; i < m_grids.size(); ++i) {
        // Comes after the stored layout is loaded, because the widths from there decide which
        // columns are to be hidden.
        m_grids[i]->hideZeroWidthColumns();
        m_lines[i]->syncHideItems();
    }
    applyShowInPrice();
    BrowseActive = true;
    readSettings();
    // A number kept by OpenByNumber goes first. Setting Hint before the form is shown also ends up
    // here, because openHinted passes its number to OpenByNumber.
    if (!m_pendingNumber.isEmpty()) {
        const QString no = std::exchange(m_pendingNumber, QString());
        openList(QStringLiteral("Select * From %1 Where %2 = :A1").arg(m_kind.masterView, m_kind.keyColumn),
                 {{QStringLiteral("A1"), no}});
    } else if (property("Tag").toInt() == 2 && !property("Hint").toString().isEmpty()) {
        openList(QStringLiteral("Select * From %1 Where %2 = :A1").arg(m_kind.masterView, m_kind.keyColumn),
                 {{QStringLiteral("A1"), property("Hint").toString()}});
    } else {
        openBusinessDate();
    }
}

void DocumentForm::readSettings()
{
    m_settings = m_kind.settingsView.isEmpty()
                     ? DocumentSettings()
                     : DocumentSettings::read(database(), m_kind.settingsView, login().CurrentUserNo);
}

void DocumentForm::applyShowInPrice()
{
    // The flag works the other way round from its name: when it is set, the configured fields and
    // their captions are hidden, and the line objects are told as well.
    if (!login().ShowInPrice)
        return;
    for (DocumentLines *l : m_lines)
        l->applyShowInPrice();
    for (const QString &name : m_config.showInPriceHidden) {
        if (QWidget *w = field(name))
            w->setVisible(false);
        if (QLabel *l = fieldLabel(name))
            l->setVisible(false);
    }
}

// ---------------------------------------------------------------- the list

void DocumentForm::openBusinessDate()
{
    // View and column names cannot be bound as parameters, so they come from the description and
    // go into the text, while the date is bound.
    const QString sql = QStringLiteral("Select * From %1 Where %2 = :A1 Order By %3")
                            .arg(m_kind.masterView, m_kind.dateColumn, m_kind.keyColumn);
    openList(sql, {{QStringLiteral("A1"), SqlDate(login().BusinessDate)}});
}

// Runs the statement of the current list again and returns the rows without touching m_list. The
// document named by number is included even if the statement no longer finds it, and m_listAdded
// remembers such documents for the next read.
QList<QSqlRecord> DocumentForm::readList(const QString &number)
{
    // Without an earlier openList there is no statement to repeat, so the list falls back to the
    // documents of the business date.
    if (m_listSql.isEmpty()) {
        m_listSql = QStringLiteral("Select * From %1 Where %2 = :A1 Order By %3")
                        .arg(m_kind.masterView, m_kind.dateColumn, m_kind.keyColumn);
        m_listParams = {{QStringLiteral("A1"), SqlDate(login().BusinessDate)}};
    }
    QList<QSqlRecord> rows = db::rows(database(), m_listSql, m_listParams);
    auto keyOfRow = [this](const QSqlRecord &r) { return value(r, m_kind.keyColumn).toString().trimmed(); };
    auto indexOf = [&](const QString &no) {
        for (int i = 0; i < rows.size(); ++i)
            if (keyOfRow(rows[i]).compare(no, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The documents saved into this list that its statement does not find
    // (another date, another partner) stay in it, in number order; deleted
    // ones drop out.
    QStringList wanted = m_listAdded;
    // Take a list of 001, 003 and 005 and a saved 004 with another date. The statement misses 004,
    // so it is read by itself, put before 005 at index 2 and remembered in m_listAdded.
    if (!number.isEmpty() && !wanted.contains(number, Qt::CaseInsensitive))
        wanted << number;
    QStringList kept;
    for (const QString &no : std::as_const(wanted)) {
        // A document the statement finds by itself needs no second read. It stays remembered only
        // if it was so before, in case a later change takes it out of the statement's reach again.
        if (indexOf(no) >= 0) {
            if (m_listAdded.contains(no, Qt::CaseInsensitive))
                kept << no;
            continue;
        }
        const std::optional<QSqlRecord> one =
            db::firstRow(database(), QStringLiteral("Select * From %1 Where %2 = :A1").arg(m_kind.masterView, m_kind.keyColumn),
                         {{QStringLiteral("A1"), no}});
        // No row means the document has been deleted; since it is not put into kept, it is
        // forgotten from here on.
        if (!one)
            continue;
        const QSqlRecord &r = *one;
        int at = int(rows.size());
        // The order is that of text, so A10 comes before A9. The row goes before the first greater
        // number, or to the end if there is none.
        for (int i = 0; i < rows.size(); ++i)
            if (keyOfRow(rows[i]).compare(no, Qt::CaseInsensitive) > 0) {
                at = i;
                break;
            }
        rows.insert(at, r);
        kept << no;
    }
    m_listAdded = kept;
    return rows;
}

// Reads the list again, stands on the given number and shows it, which ends an entry because
// showing locks the editors.
void DocumentForm::reopenOn(const QString &number, MissingShows missing) { readListOn(number, missing, true); }

// Renews the list and the position but leaves editors, buttons and m_entry as they are. What the
// screen shows is then up to the caller.
void DocumentForm::relistOn(const QString &number) { readListOn(number, MissingShows::First, false); }

void DocumentForm::readListOn(const QString &number, MissingShows missing, bool show)
{
    const QString no = number.trimmed();
    QList<QSqlRecord> rows = readList(no);
    int row = -1;
    for (int i = 0; i < rows.size() && row < 0; ++i)
        if (value(rows[i], m_kind.keyColumn).toString().trimmed().compare(no, Qt::CaseInsensitive) == 0)
            row = i;
    // The number is not in the list, for example because it was deleted or never stored. The
    // caller's choice then decides between the last and the first row.
    if (row < 0)
        row = missing == MissingShows::Last ? int(rows.size()) - 1 : 0;
    m_list = std::move(rows);
    m_row = m_list.isEmpty() ? -1 : row;
    if (show) {
        BrowseActive = true;
        DataSource1DataChange();
    }
}

// Keeps the place by index rather than by number. If the last of five rows, index 4, has gone, the
// bound brings the position to 3; an empty list gives -1.
void DocumentForm::requeryList(int row)
{
    m_list = readList({});
    m_row = m_list.isEmpty() ? -1 : qBound(0, row, int(m_list.size()) - 1);
    BrowseActive = true;
    DataSource1DataChange();
}

void DocumentForm::openList(const QString &statement, const db::Params &params)
{
    // 第一条 … 最后一条 walk the list in one order on every engine: the
    // statement's own, else the document number's (without one a server
    // gives its rows in the order they happen to be stored, and a document
    // changed moves).
    static const QRegularExpression ordered(QStringLiteral("\\border\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString sql = ordered.match(statement).hasMatch()
                            ? statement
                            : statement + QStringLiteral(" Order By ") + m_kind.keyColumn;
    // The rows are read before a member changes, so an exception from the read leaves the old list
    // with its matching statement.
    QList<QSqlRecord> rows = db::rows(database(), sql, params);
    m_listSql = sql;
    m_listParams = params;
    // Documents remembered for the former statement have no place in the new list.
    m_listAdded.clear();
    m_list = std::move(rows);
    m_row = m_list.isEmpty() ? -1 : 0;
    DataSource1DataChange();
}

// A position before the first row or past the last is held at that end. The document is loaded
// again even when the row stays the same.
void DocumentForm::moveTo(int row)
{
    if (m_list.isEmpty())
        return;
    m_row = qBound(0, row, int(m_list.size()) - 1);
    DataSource1DataChange();
}

// Brings the whole screen in line with m_list and m_row. LockEditors(true) ends an entry and must
// come before setStateLabel, which reads m_entry. applyStatusRule comes after SetCommandState
// because it narrows the two audit buttons that were first set by rights alone.
void DocumentForm::DataSource1DataChange()
{
    // While this is off, a change in the list does not load a document over what the editors hold.
    if (!BrowseActive)
        return;
    if (m_list.isEmpty()) {
        SetCommandState(CommandState::Empty);
        LockEditors(true);
        ClearDocument();
    } else {
        SetCommandState(CommandState::Browse);
        LockEditors(true);
        LoadDocument();
        applyStatusRule();
    }
    setStateLabel();
}

// m_row counts from 0, so row 0 of 12 is shown as 1/12.
void DocumentForm::setStateLabel()
{
    if (m_entry)
        Label12->setText(AddMode == 1 ? m_config.addText : m_config.editText);
    else if (m_list.isEmpty())
        Label12->setText(QStringLiteral("0/0"));
    else
        Label12->setText(QStringLiteral("%1/%2").arg(m_row + 1).arg(m_list.size()));
}

// Returns false only when the user chooses to stay in the current entry. True does not mean the
// document was found: before the first showing the number is merely kept, and an unknown number
// gives an empty list.
bool DocumentForm::OpenByNumber(const QString &number)
{
    if (!m_shown) {
        m_pendingNumber = number;
        return true;
    }
    if (m_entry) {
        // The entry is ended first, so that nothing typed is written over another document.
        if (!ui::msgQuestion(closeQuestion(), this))
            return false;
        CancelButtonClick();
    }
    BrowseActive = true;
    openList(QStringLiteral("Select * From %1 Where %2 = :A1").arg(m_kind.masterView, m_kind.keyColumn),
             {{QStringLiteral("A1"), number.trimmed()}});
    return true;
}

bool DocumentForm::event(QEvent *e)
{
    // The flag keeps the form's own reset of Tag in openHinted from being taken for a new request.
    if (e->type() == QEvent::DynamicPropertyChange && !m_settingTag) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName();
        if (name == "Hint") {
            openHinted();
        } else if (name == "Tag" && property("Tag").toInt() == 1) {
            // Tag comes before Hint; a Hint that does not change sends no event of its own.
            QTimer::singleShot(0, this, [this] {
                // Runs once the caller is back in the event loop. If Hint did change, openHinted
                // has already put Tag back to 0 and there is nothing left to do. A Tag still at 1
                // means the same number was asked for again.
                if (property("Tag").toInt() == 1)
                    openHinted();
            });
        }
    }
    return QWidget::event(e);
}

// Tag is reset before the document is opened, so one request is served once. Hint keeps its value,
// and an empty one opens nothing.
void DocumentForm::openHinted()
{
    const QString no = property("Hint").toString().trimmed();
    m_settingTag = true;
    setProperty("Tag", 0);
    m_settingTag = false;
    if (!no.isEmpty())
        OpenByNumber(no);
}

// ---------------------------------------------------------------- states

void DocumentForm::SetCommandState(CommandState state)
{
    // Remembered because applyStatusRule acts only in the browse state.
    m_state = state;
    const bool browse = state == CommandState::Browse;
    const bool empty = state == CommandState::Empty;
    const bool entry = state == CommandState::Entry;
    const FormRights &r = m_rights;
    const bool hasAudit = !m_kind.statusColumn.isEmpty();
    // A new document can be started from an empty list, whereas editing and deleting need a
    // current one.
    AddButton->setEnabled((browse || empty) && r.add);
    EditButton->setEnabled(browse && r.edit);
    DeleteButton->setEnabled(browse && r.remove);
    SaveButton->setEnabled(entry);
    // Saving and starting the next document needs the right to add, even when the present entry is
    // an edit.
    SaveAndNewButton->setEnabled(entry && r.add);
    CancelButton->setEnabled(entry);
    // A first setting from rights and kind only; applyStatusRule then takes the status of the
    // loaded document into account.
    CheckButton->setEnabled(browse && hasAudit && r.check);
    CancelCheckButton->setEnabled(browse && hasAudit && r.uncheck);
    SearchButton->setEnabled((browse || empty) && hasDialog<SearchDialog>(m_kind.formName));
    for (QAction *a : {FirstButton, PrevButton, NextButton, LastButton})
        a->setEnabled(browse);
    // Settings and printing depend on rights, not on the state, so they also stay available during
    // an entry.
    SetButton->setEnabled(r.set && hasDialog<SettingsDialog>(m_kind.formName));
    PrintButton->setEnabled(r.print);
    SelectButton->setEnabled(entry && m_config.hasSelect && r.select &&
                             hasDialog<SourcePicker>(m_kind.formName));
}

void DocumentForm::applyStatusRule()
{
    if (m_state != CommandState::Browse || m_kind.statusColumn.isEmpty())
        return;
    const QString status = currentStatus();
    bool check = true, uncheck = false;
    // Closed is tested before audited, so a status found in both lists counts as closed and allows
    // neither command. A status in neither list can be audited but not reversed.
    if (m_config.closedStatuses.contains(status)) {
        check = uncheck = false;
    } else if (m_config.auditedStatuses.contains(status)) {
        check = false;
        uncheck = true;
    }
    // The status can only take a command away; without the right the button stays off.
    CheckButton->setEnabled(check && m_rights.check);
    CancelCheckButton->setEnabled(uncheck && m_rights.uncheck);
}

// The one place in this code where m_entry changes, so editors, grids and flag switch together.
// Code that starts or ends an entry should go through here rather than set the flag.
void DocumentForm::LockEditors(bool lock)
{
    m_entry = !lock;
    for (auto it = m_specs.cbegin(); it != m_specs.cend(); ++it) {
        if (!locksWithEntry(it->kind))
            continue;
        if (QWidget *w = m_fields.value(it.key())) {
            if (it->kind == FieldKind::CalcNumber)
                static_cast<QLineEdit *>(w)->setReadOnly(lock);
            w->setEnabled(!lock);
        }
    }
    // Widgets that are not in the field specs but follow the same switch.
    for (QWidget *w : std::as_const(m_lockedExtra))
        w->setEnabled(!lock);
    for (DocumentLines *l : m_lines)
        l->setEntry(!lock);
    // Uses the same conditions as SetCommandState, so the button comes out right whichever of the
    // two runs last.
    if (lock)
        SelectButton->setEnabled(false);
    else
        SelectButton->setEnabled(m_config.hasSelect && m_rights.select &&
                                 hasDialog<SourcePicker>(m_kind.formName));
}

// ---------------------------------------------------------------- documents

void DocumentForm::ClearDocument()
{
    // Puts the form into the state of an empty new document. LoadDocument starts with it too, so
    // nothing of the previous document stays in fields the new one does not fill, and
    // documentCleared is sent before each load as well.
    LoadedEditFlag.clear();
    m_partnerTax = 0;
    ui::TUserDefineClass filler(m_db);
    for (auto it = m_specs.cbegin(); it != m_specs.cend(); ++it) {
        QWidget *w = m_fields.value(it.key());
        switch (it->kind) {
        case FieldKind::Text:
        case FieldKind::FixedText:
            static_cast<QLineEdit *>(w)->clear();
            // Hint holds the key that belongs to the text. Left in place, the former key would
            // remain behind an empty field.
            w->setProperty("Hint", QString());
            break;
        case FieldKind::Lookup:
            static_cast<ui::TLookupBox *>(w)->clearRecord();
            break;
        case FieldKind::Combo:
            if (!it->comboTable.isEmpty())
                filler.FillComboFromTable(it->comboTable, it->comboColumn, static_cast<QComboBox *>(w));
            else
                static_cast<QComboBox *>(w)->setCurrentIndex(-1);
            break;
        case FieldKind::ReadOnlyNumber:
        case FieldKind::CalcNumber:
            setNumber(it->name, 0);
            break;
        case FieldKind::Date:
            // A date editor cannot be empty, so the business date stands for no value.
            static_cast<QDateEdit *>(w)->setDate(login().BusinessDate);
            break;
        case FieldKind::Check:
            static_cast<QCheckBox *>(w)->setChecked(false);
            break;
        case FieldKind::Label:
        case FieldKind::Button:
            break;
        }
    }
    // The name is shown and the user's number goes into Hint, the same split as in the other keyed
    // fields. For a stored document LoadDocument overwrites this if the field has a column.
    if (!m_config.workUserField.isEmpty()) {
        if (QLineEdit *e = lineEdit(m_config.workUserField)) {
            e->setText(login().CurrentUserName);
            e->setProperty("Hint", login().CurrentUserNo);
        }
    }
    if (!m_kind.statusColumn.isEmpty())
        Label19->setText(m_config.statusPrefix + m_config.newStatus);
    else
        Label19->clear();
    for (int i = 0; i < m_grids.size(); ++i) {
        m_lines[i]->setHeaders();
        m_grids[i]->setMinimumRows(gridRowCount(i));
        m_grids[i]->clearRows();
    }
    emit documentCleared();
}

// A grid may name its own setting for the number of rows; otherwise the general default applies.
// The setting is cut to a whole number and kept at 1 or more, so 0 gives 1.
int DocumentForm::gridRowCount(int index) const
{
    const QString column = index < m_config.grids.size() ? m_config.grids[index].rowCountSetting : QString();
    if (column.isEmpty())
        return m_settings.defaultRowCount();
    return std::max(1, int(m_settings.number(column)));
}

void DocumentForm::LoadDocument()
{
    ClearDocument();
    const QSqlRecord r = currentRecord();
    // Without a record the form stays cleared and documentLoaded is not sent.
    if (r.isEmpty())
        return;
    for (auto it = m_specs.cbegin(); it != m_specs.cend(); ++it) {
        // Fields that are not bound to a column keep what ClearDocument gave them.
        if (it->column.isEmpty())
            continue;
        QWidget *w = m_fields.value(it.key());
        const QVariant v = value(r, it->column);
        switch (it->kind) {
        case FieldKind::Text:
        case FieldKind::FixedText:
            static_cast<QLineEdit *>(w)->setText(v.toString());
            if (!it->keyColumn.isEmpty())
                w->setProperty("Hint", value(r, it->keyColumn).toString());
            break;
        case FieldKind::Lookup: {
            const QString no = value(r, it->keyColumn).toString();
            // The key decides: a record without one shows an empty box even if the name column has
            // text.
            static_cast<ui::TLookupBox *>(w)->setRecord(no, no.isEmpty() ? QString() : v.toString());
            break;
        }
        case FieldKind::Combo: {
            auto *c = static_cast<QComboBox *>(w);
            const QString text = v.toString();
            int i = c->findText(text);
            // A stored text may have left the table since. It is added to the choices so the
            // document shows what it was saved with instead of a blank.
            if (i < 0 && !text.isEmpty()) {
                c->addItem(text);
                i = c->count() - 1;
            }
            c->setCurrentIndex(i);
            break;
        }
        case FieldKind::ReadOnlyNumber:
        case FieldKind::CalcNumber:
            setNumber(it->name, v.toDouble());
            break;
        case FieldKind::Date:
            // A missing or unreadable date leaves the business date from ClearDocument in the
            // field.
            if (const QDate d = dateOf(v); d.isValid())
                static_cast<QDateEdit *>(w)->setDate(d);
            break;
        case FieldKind::Label:
            static_cast<QLabel *>(w)->setText(v.toString());
            break;
        case FieldKind::Check:
            static_cast<QCheckBox *>(w)->setChecked(v.toBool());
            break;
        case FieldKind::Button:
            break;
        }
    }
    const QVariant version = value(r, QStringLiteral("UserEditFlag"));
    // Holds the record's version as it was when loaded. A null or a view without this column gives
    // an empty text rather than a version of zero.
    LoadedEditFlag = version.isNull() ? QString() : ToHexLiteral(version.toLongLong());
    if (!m_kind.statusColumn.isEmpty())
        Label19->setText(m_config.statusPrefix + currentStatus());
    // The rate comes from the partner's own record, not from the document. Without a partner it
    // keeps the 0 that ClearDocument set.
    if (!m_kind.partnerColumn.isEmpty()) {
        const QString partner = value(r, m_kind.partnerColumn).toString().trimmed();
        if (!partner.isEmpty())
            m_partnerTax = database()
                               .scalar(QStringLiteral("Select CustomerTax From CustomerTable Where CustomerNo = :A1"),
                                       {{QStringLiteral("A1"), partner}})
                               .toDouble();
    }
    const QString no = currentNumber();
    for (int i = 0; i < m_grids.size(); ++i) {
        loadLines(i, no);
        // The stored quantity adds every line up; lines of several units
        // show none.
        if (const QString field = quantityTotalField(i); !field.isEmpty() && !m_lines[i]->totals().oneUnit)
            showQuantityTotal(field, m_lines[i]->totals());
    }
    emit documentLoaded();
}

// Fills one grid with the stored lines of a document. It adds rows but clears none, so the grid
// must have been cleared first, which LoadDocument does through ClearDocument. The grid's own view
// and key column take the place of the kind's where they are given.
void DocumentForm::loadLines(int index, const QString &number)
{
    const DocumentGridSpec &g = m_config.grids[index];
    ui::LineGrid *grid = m_grids[index];
    db::Database &d = database();
    const QString view = d.canonicalTable(g.detailView.isEmpty() ? m_kind.detailView : g.detailView);
    const QString key = d.canonicalColumn(view, g.keyColumn.isEmpty() ? m_kind.keyColumn : g.keyColumn);
    QString sql = QStringLiteral("Select * From %1 Where %2 = :A1").arg(view, key);
    db::Params params{{QStringLiteral("A1"), number}};
    // Lets two grids read the same view while each shows only the lines with its own filter value.
    if (!g.filterColumn.isEmpty()) {
        sql += QStringLiteral(" And %1 = :A2").arg(d.canonicalColumn(view, g.filterColumn));
        params << qMakePair(QStringLiteral("A2"), g.filterValue);
    }
    if (!g.order.isEmpty())
        sql += QStringLiteral(" Order By %1").arg(d.canonicalColumn(view, g.order));
    const db::Table found = db::table(d, sql, params);
    // Each grid column's field in the result, looked up once.
    const QSqlRecord &shape = found.columns;
    // The configuration and the grid may differ in their number of columns; the smaller one keeps
    // both lookups in range.
    const int cols = qMin(int(g.columns.size()), grid->columnCount());
    // A value of -1 marks a column that is unnamed or missing from the result. Such cells are left
    // alone below.
    QList<int> fieldOf(cols, -1);
    for (int c = 1; c < cols; ++c)
        if (!g.columns[c].isEmpty())
            fieldOf[c] = shape.indexOf(g.columns[c]);
    QList<QVariantList> rows;
    for (const QVariantList &q : found.rows) {
        QVariantList values(cols);
        for (int c = 1; c < cols; ++c)
            if (fieldOf[c] >= 0)
                values[c] = q.value(fieldOf[c]);
        rows << values;
    }
    grid->ensureRows(int(rows.size()));
    grid->fillQuietly([&] {
        for (int row = 0; row < rows.size(); ++row) {
            for (int c = 1; c < cols; ++c) {
                if (fieldOf[c] < 0)
                    continue;
                // A null shows as an empty cell, even in a number column, so it can be told from a
                // stored 0. Numbers that arrive as text are converted, and text that is no number
                // becomes 0.
                const QVariant &v = rows[row][c];
                if (v.isNull())
                    grid->setText(row, c, QString());
                else if (grid->column(c).type == ui::LineColumnType::Number && IsNumericValue(v))
                    grid->setNumber(row, c, v.toDouble());
                else if (grid->column(c).type == ui::LineColumnType::Number)
                    grid->setNumber(row, c, v.toString().toDouble());
                else
                    grid->setText(row, c, v.toString());
            }
        }
    });
}

bool DocumentForm::readLineNumbers(int row, std::initializer_list<std::pair<int, double *>> cells)
{
    for (const auto &[col, target] : cells) {
        const std::optional<double> v = AGrid->number(row, col);
        if (!v) {
            refuseAt(QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(row + 1).arg(AGrid->column(col).title),
                     row, col);
            return false;
        }
        *target = *v;
    }
    return true;
}

bool DocumentForm::readLineMoney(int row, std::initializer_list<std::pair<int, Money *>> cells)
{
    for (const auto &[col, target] : cells) {
        const std::optional<double> v = AGrid->number(row, col);
        // Two failures meet here: a cell without a number, and a number that Money cannot hold.
        // Both refuse the cell with the same message.
        const std::optional<Money> m = v ? Money::fromDouble(*v) : std::nullopt;
        if (!m) {
            refuseAt(unrecordableNumberText(row + 1, AGrid->column(col).title), row, col);
            return false;
        }
        *target = *m;
    }
    return true;
}

// An absent or empty field counts as zero. An empty result therefore means one thing only: the
// text was wrong and the user has been told, so the caller just stops.
std::optional<Money> DocumentForm::readMoney(const QString &name)
{
    QLineEdit *e = lineEdit(name);
    if (!e || e->text().trimmed().isEmpty())
        return Money();
    const std::optional<Money> m = parseTypedAmount(e->text());
    if (!m) {
        QString caption = m_specs.value(keyOf(name)).caption;
        // Takes the plain and the full-width colon out of the caption, so that it reads as part of
        // the sentence.
        caption.remove(QLatin1Char(':')).remove(QChar(0xFF1A));
        refuse(caption + QStringLiteral("不是有效的金额或超出可记录的范围，请您重新录入。"), e, true);
    }
    return m;
}

std::optional<Money> DocumentForm::readMoneyNotBelowZero(const QString &name, const QString &message)
{
    const std::optional<Money> m = readMoney(name);
    // Hands on a failed read as it is, since readMoney has already shown its message. Zero itself
    // is accepted.
    if (!m || *m >= Money())
        return m;
    QString caption = m_specs.value(keyOf(name)).caption;
    caption.remove(QLatin1Char(':')).remove(QChar(0xFF1A));
    refuse(message.isEmpty() ? posting::belowZeroText(caption) : message, lineEdit(name), true);
    return std::nullopt;
}

bool DocumentForm::readLineIds(int row, std::initializer_list<std::pair<int, std::optional<int> *>> cells)
{
    for (const auto &[col, target] : cells) {
        const QString text = AGrid->text(row, col).trimmed();
        // An empty cell means no id and leaves the target as the caller set it, so it should start
        // out empty.
        if (text.isEmpty())
            continue;
        bool ok = false;
        // Accepts whole numbers in the range of int. A text like 12.5 is refused with the line's
        // message instead of being cut to 12.
        const int v = text.toInt(&ok);
        if (!ok) {
            refuseAt(QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(row + 1).arg(AGrid->column(col).title),
                     row, col);
            return false;
        }
        *target = v;
    }
    return true;
}

// Returns the row at which the picked items start: after the used rows when appending, else 0 in a
// cleared grid. Replacing lowers the minimum row count to 2, and endPickedRows sets it back, so
// the two calls belong together.
int DocumentForm::startPickedRows(bool append)
{
    if (append)
        return AGrid->usedRows(1);
    AGrid->setMinimumRows(2);
    AGrid->clearRows();
    if (DocumentLines *l = lines())
        l->setHeaders();
    return 0;
}

void DocumentForm::endPickedRows(int row)
{
    // With a default of 10, an argument of 12 makes sure of 13 rows, while 3 gives the usual 10.
    // The totals follow once, after the rows are in place.
    AGrid->ensureRows(std::max(row + 1, settings().defaultRowCount()));
    AGrid->setMinimumRows(settings().defaultRowCount());
    refreshTotals();
}

// Quantities in different units have no common sum. Lines of 5 boxes and 3 pieces leave the field
// empty rather than showing 8.
void DocumentForm::showQuantityTotal(const QString &field, const DocumentTotals &t)
{
    if (t.oneUnit)
        setNumber(field, t.quantity);
    else if (QLineEdit *e = lineEdit(field))
        e->clear();
}

QString DocumentForm::quantityTotalField(int grid) const
{
    const QString own = m_config.grids.value(grid).quantityTotalField;
    // The form-wide field belongs to the first grid alone. A further grid without its own field
    // gets an empty name, which the callers take as no total to show.
    return own.isEmpty() && grid == 0 ? m_config.quantityTotalField : own;
}

// Works the totals out again from the lines and writes them into the fields. The first grid falls
// back to the form-wide fields where it has none of its own, and the tax total is taken from that
// grid only.
void DocumentForm::refreshTotals()
{
    if (m_lines.isEmpty())
        return;
    const DocumentTotals t = m_lines.first()->totals();
    const auto first = [](const QString &own, const QString &form) { return own.isEmpty() ? form : own; };
    const QString quantityField = first(m_config.grids[0].quantityTotalField, m_config.quantityTotalField);
    const QString amountField = first(m_config.grids[0].amountTotalField, m_config.amountTotalField);
    if (!quantityField.isEmpty())
        showQuantityTotal(quantityField, t);
    if (!amountField.isEmpty())
        setNumber(amountField, t.amount);
    if (!m_config.taxTotalField.isEmpty())
        setNumber(m_config.taxTotalField, t.tax);
    // A further grid's totals go to its own fields.
    for (int i = 1; i < m_lines.size(); ++i) {
        const DocumentGridSpec &g = m_config.grids[i];
        const DocumentTotals own = m_lines[i]->totals();
        if (!g.quantityTotalField.isEmpty())
            showQuantityTotal(g.quantityTotalField, own);
        if (!g.amountTotalField.isEmpty())
            setNumber(g.amountTotalField, own.amount);
    }
    // Called after the fields hold the new figures, so values that build on the totals can be
    // worked out from them here.
    totalsRefreshed();
}

// ---------------------------------------------------------------- closing

bool DocumentForm::FormCloseQuery()
{
    // Nothing is at risk outside an entry, so no question is asked. A yes cancels the entry before
    // closing goes on; a no keeps both form and entry.
    if (!m_entry)
        return true;
    if (!ui::msgQuestion(closeQuestion(), this))
        return false;
    CancelButtonClick();
    return true;
}

void DocumentForm::closeEvent(QCloseEvent *e)
{
    // The layout is saved only after closing is agreed, and the ignored event keeps the window
    // open otherwise.
    if (!ui::mayClose(this)) {
        e->ignore();
        return;
    }
    if (m_grids.size() == 2)
        ui::SaveFormBoundsAndGrids(this, m_grids[0], m_grids[1]);
    else if (m_grids.size() == 1)
        ui::SaveFormBoundsAndGrid(this, m_grids[0]);
    else
        ui::SaveFormBounds(this);
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------- keys

void DocumentForm::focusNext(const FieldSpec &spec)
{
    // Grids are not in the field map, so they are searched first by object name. The cursor then
    // goes to the first row at column 1, since column 0 is not an entry column in the loading code
    // either.
    for (int i = 0; i < m_grids.size(); ++i) {
        if (m_grids[i]->objectName().compare(spec.next, Qt::CaseInsensitive) == 0) {
            m_grids[i]->setFocus();
            m_grids[i]->moveToCell(0, 1);
            return;
        }
    }
    QWidget *next = field(spec.next);
    if (!next)
        return;
    next->setFocus();
    if (spec.selectNextText)
        if (auto *e = qobject_cast<QLineEdit *>(next))
            e->selectAll();
}

bool DocumentForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            const auto it = m_specs.constFind(keyOf(o->objectName()));
            // Compares the widget itself as well as its name, so another object that happens to
            // carry the same name does not trigger the jump. Returning true uses the key up, and
            // the editor does not see it.
            if (it != m_specs.cend() && !it->next.isEmpty() && field(it->name) == o) {
                focusNext(*it);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- line entry host

ui::LineGrid *DocumentForm::lineGrid(int kind)
{
    // An unknown line kind gives the first grid, which is null on a form without grids.
    for (int i = 0; i < m_grids.size(); ++i)
        if (m_config.grids[i].lineKind == kind)
            return m_grids[i];
    return AGrid;
}

QString DocumentForm::partnerNo() const
{
    // The lookup box keeps the partner's number in Hint, while its text is the name. A form
    // without this field gives an empty number.
    ui::TLookupBox *b = lookup(m_config.partnerField);
    return b ? b->Hint().trimmed() : QString();
}

QString DocumentForm::warehouseNo(int kind) const
{
    // Starts from the form's warehouse and lets a grid of this line kind replace it with its own.
    // That way two grids of one document can draw on different warehouses.
    QString field = m_config.warehouseField;
    for (const DocumentGridSpec &g : m_config.grids)
        if (g.lineKind == kind && !g.warehouseField.isEmpty())
            field = g.warehouseField;
    ui::TLookupBox *b = lookup(field);
    return b ? b->Hint().trimmed() : QString();
}

QDate DocumentForm::documentDate() const
{
    QDateEdit *d = dateEdit(m_config.dateField);
    // Forms without a date field work with the business date.
    return d ? d->date() : login().BusinessDate;
}

double DocumentForm::defaultDiscount() const { return m_settings.defaultDiscount(); }

void DocumentForm::linesChanged(int kind)
{
    // The kind is not needed because refreshTotals goes through the grids from the first to the
    // last anyway.
    Q_UNUSED(kind);
    refreshTotals();
}

}  // namespace kelvo::documents

#include "moc_documentform.cpp"
