/*
 * Drives an editor for small lookup tables as a state machine around m_mode. The first show reads
 * the rights and loads categories and names, and lst1Click then resolves the chosen entry to a
 * table and columns and opens the grid. Grid signals lead to ds1DataChange, which copies the
 * current row into the editors and sets the buttons. Saving and deleting go through the dictionary
 * functions by dictionary name, then reload the grid through reopen. ds1DataChange does nothing
 * while m_mode is not 0, so a method that ends an edit must reset m_mode before the display can
 * follow the grid again.
 */
#include "admin/frmbase.h"

#include "core/dictionaries.h"

#include "admin/registeradmin.h"
#include "core/appcontext.h"
#include "core/loginstate.h"
#include "core/mastertexts.h"
#include "core/rights.h"
#include "db/sql.h"
#include "platform/barbutton.h"
#include "platform/datagrid.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"

#include <tuple>
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::admin {

namespace {


// A name from BaseProgramTable as the schema spells it: a base table (no
// view) and one of its columns.
QString checkedTable(db::Database &db, const QString &name)
{
    // Returns the schema's spelling, not the caller's, because lst1Click puts the result straight
    // into statement text, where a table name cannot be bound. Case and outer blanks are ignored:
    // " units " finds a table listed as "Units".
    for (const QString &t : db.tableNames())
        if (t.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return t;
    // Ends lst1Click before it has changed a member, so the dictionary opened earlier stays in
    // force.
    throw db::DbError(QStringLiteral("unknown table: %1").arg(name));
}

}  // namespace

TFrmBase::TFrmBase(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBase"));
    setWindowTitle(QStringLiteral("基本资料数据字典"));
    // Closing the window deletes it, so a pointer to it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    ui::setOpensMaximised(this);

    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BarManager->setMovable(false);
    AddButton = ui::barButton(BarManager, QStringLiteral("AddButton"), QStringLiteral("新增"));
    EditButton = ui::barButton(BarManager, QStringLiteral("EditButton"), QStringLiteral("修改"));
    DeleteButton = ui::barButton(BarManager, QStringLiteral("DeleteButton"), QStringLiteral("删除"));
    BarManager->addSeparator();
    SaveButton = ui::barButton(BarManager, QStringLiteral("SaveButton"), QStringLiteral("保存"));
    CancelButton = ui::barButton(BarManager, QStringLiteral("CancelButton"), QStringLiteral("取消"));
    BarManager->addSeparator();
    CloseButton = ui::barButton(BarManager, QStringLiteral("CloseButton"), QStringLiteral("关闭"));

    // Left: category and dictionary list.
    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(6, 6, 6, 6);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("类  别"), left));
    cob_Type = new QComboBox(left);
    cob_Type->setObjectName(QStringLiteral("cob_Type"));
    typeRow->addWidget(cob_Type, 1);
    lv->addLayout(typeRow);
    lst1 = new QListWidget(left);
    lst1->setObjectName(QStringLiteral("lst1"));
    lv->addWidget(lst1, 1);
    left->setMinimumWidth(180);

    // Right: editors above the grid.
    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("Panel2"));
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(6, 6, 6, 6);
    auto *g = new QGridLayout;
    lbl_FieldName1 = new QLabel(QStringLiteral("名称"), right);
    lbl_FieldName1->setObjectName(QStringLiteral("lbl_FieldName1"));
    DBEditEh1 = new QLineEdit(right);
    DBEditEh1->setObjectName(QStringLiteral("DBEditEh1"));
    auto *seqLabel = new QLabel(QStringLiteral("排序"), right);
    DBComboBoxEh1 = new QComboBox(right);
    DBComboBoxEh1->setObjectName(QStringLiteral("DBComboBoxEh1"));
    // Editable, so that an order outside the offered 0 to 20 can be shown and typed;
    // SaveButtonClick parses the text, not the index.
    DBComboBoxEh1->setEditable(true);
    for (int i = 0; i <= 20; ++i)
        DBComboBoxEh1->addItem(QString::number(i));
    DBComboBoxEh1->setMinimumWidth(80);
    lbl_FieldName2 = new QLabel(QStringLiteral("描述"), right);
    lbl_FieldName2->setObjectName(QStringLiteral("lbl_FieldName2"));
    DBEditEh2 = new QLineEdit(right);
    DBEditEh2->setObjectName(QStringLiteral("DBEditEh2"));
    g->addWidget(lbl_FieldName1, 0, 0);
    g->addWidget(DBEditEh1, 0, 1);
    g->addWidget(seqLabel, 0, 2);
    g->addWidget(DBComboBoxEh1, 0, 3);
    g->addWidget(lbl_FieldName2, 1, 0);
    g->addWidget(DBEditEh2, 1, 1, 1, 3);
    g->setColumnStretch(1, 1);
    rv->addLayout(g);
    DBGridEh1 = new kelvo::ui::DataGrid(right);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Takes the object name set at the top of the constructor, so that call has to come first.
    DBGridEh1->setFormName(objectName());
    rv->addWidget(DBGridEh1, 1);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(BarManager);
    lay->addWidget(split, 1);

    connect(AddButton, &QAction::triggered, this, &TFrmBase::AddButtonClick);
    connect(EditButton, &QAction::triggered, this, &TFrmBase::EditButtonClick);
    connect(DeleteButton, &QAction::triggered, this, &TFrmBase::DeleteButtonClick);
    connect(SaveButton, &QAction::triggered, this, &TFrmBase::SaveButtonClick);
    connect(CancelButton, &QAction::triggered, this, &TFrmBase::CancelButtonClick);
    connect(CloseButton, &QAction::triggered, this, &TFrmBase::CloseButtonClick);
    // activated and itemClicked report user actions, not changes made by code. That is why
    // FormShow calls fillNames and lst1Click itself after setting the index and the row.
    connect(cob_Type, &QComboBox::activated, this, [this](int) { cob_TypeChange(); });
    connect(lst1, &QListWidget::itemClicked, this, [this](QListWidgetItem *) { lst1Click(); });
    // Both signals are needed: a reload can bring other values while the row number stays the
    // same.
    connect(DBGridEh1, &kelvo::ui::DataGrid::currentRowChanged, this, &TFrmBase::ds1DataChange);
    connect(DBGridEh1, &kelvo::ui::DataGrid::dataReloaded, this, &TFrmBase::ds1DataChange);
    DBEditEh1->installEventFilter(this);
    DBComboBoxEh1->installEventFilter(this);

    // Last in the constructor, since both calls dereference the editors, buttons, lists and grid
    // created above.
    setEditorsEnabled(false);
    setBar(Bar::Empty);
}

TFrmBase::~TFrmBase() = default;

void TFrmBase::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        // Set before FormShow, so a further show event, even one arriving while FormShow has a
        // message open, does not load the form again.
        m_shown = true;
        FormShow();
    }
}

// Makes Enter move from value to order to description. Returning true consumes the key, so the
// field itself does not also handle it. The description field has no filter installed and keeps
// its normal Enter.
bool TFrmBase::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == DBEditEh1) {
                DBComboBoxEh1->setFocus();
                return true;
            }
            if (watched == DBComboBoxEh1) {
                DBEditEh2->setFocus();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFrmBase::FormShow()
{
    try {
        const FormRights r = ReadFormRights(QStringLiteral("FrmBase"));
        AddFlag = r.add;
        EditFlag = r.edit;
        DeleteFlag = r.remove;
        cob_Type->clear();
        // One order on both engines: the categories with most dictionaries
        // first (the items' ones), then by name.
        const QStringList types =
            db::column(appDb(), QStringLiteral("Select BaseProgramType From BaseProgramTable Group by "
                                               "BaseProgramType Order by Count(*) Desc, BaseProgramType"));
        cob_Type->addItems(types);
        // Applies the rights just read. No button is enabled by this on the first show, as m_table
        // is still empty.
        setBar(Bar::Empty);
        if (types.isEmpty())
            return;
        cob_Type->setCurrentIndex(0);
        fillNames(types.first());
        if (lst1->count() > 0) {
            lst1->setCurrentRow(0);
            lst1Click();
        }
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
}

void TFrmBase::fillNames(const QString &category)
{
    lst1->clear();
    const db::Rows names = db::rows(appDb(),
                                    QStringLiteral("Select BaseProgramName, BaseFieldName1, BaseFieldName2 From "
                                                   "BaseProgramTable Where BaseProgramType = :A1 Order by SEQ"),
                                    {{QStringLiteral("A1"), category}});
    bool first = true;
    for (const QSqlRecord &q : names) {
        lst1->addItem(q.value(0).toString());
        // The first name in SEQ order supplies the captions until lst1Click puts in those of the
        // entry chosen. A category without rows leaves the captions unchanged.
        if (first) {
            lbl_FieldName1->setText(q.value(1).toString());
            lbl_FieldName2->setText(q.value(2).toString());
            first = false;
        }
    }
}

void TFrmBase::cob_TypeChange()
{
    if (cob_Type->currentIndex() < 0 || isEditing())
        return;
    try {
        fillNames(cob_Type->currentText());
        // Leaves no entry current, so lst1Click returns early until the user picks a dictionary
        // from the new list.
        lst1->setCurrentRow(-1);
        lst1->clearSelection();
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
}

void TFrmBase::lst1Click()
{
    if (!lst1->currentItem() || isEditing())
        return;
    try {
        db::Database &db = appDb();
        const auto found =
            db::firstRow(db,
                         QStringLiteral("Select BaseTableName, BaseField1, BaseField2, BaseFieldName1, "
                                        "BaseFieldName2 From BaseProgramTable Where BaseProgramName = :A1"),
                         {{QStringLiteral("A1"), lst1->currentItem()->text()}});
        if (!found)
            return;
        const QSqlRecord &q = *found;
        // The four names are resolved into locals first. If one of these calls throws, the members
        // still describe the dictionary shown before, not a mixture of two.
        const QString table = checkedTable(db, q.value(0).toString());
        const QString f1 = db.canonicalColumn(table, q.value(1).toString());
        const QString f2 = db.canonicalColumn(table, q.value(2).toString());
        const QString seq = db.canonicalColumn(table, QStringLiteral("SEQ"));
        m_caption1 = q.value(3).toString();
        m_caption2 = q.value(4).toString();
        // Set before the grid is opened, because its signals run ds1DataChange, which reads
        // m_table and the field names.
        m_table = table;
        m_dictionary = lst1->currentItem()->text();
        m_field1 = f1;
        m_field2 = f2;
        DBGridEh1->resetColumns();
        // Sorted by order, then by value among equal orders. With columns A, B, SEQ and table T
        // the text is "Select A, B, SEQ From T Order by SEQ, A". The four-argument arg() replaces
        // all markers in one pass, so a percent sign inside a name is not taken for a marker.
        DBGridEh1->open(QStringLiteral("Select %1, %2, %3 From %4 Order by %3, %1").arg(f1, f2, seq, table));
        QList<kelvo::ui::GridColumn> cols;
        for (const auto &[field, title, width] :
             {std::tuple{f1, m_caption1, 150}, std::tuple{f2, m_caption2, 200}, std::tuple{seq, QStringLiteral("排序"), 80}}) {
            kelvo::ui::GridColumn c;
            c.fieldName = field;
            c.title = title;
            c.width = width;
            cols << c;
        }
        DBGridEh1->setColumns(cols);
        lbl_FieldName1->setText(m_caption1);
        lbl_FieldName2->setText(m_caption2);
        // Called directly too, so editors and buttons match the current row whatever signals the
        // grid sent while opening.
        ds1DataChange();
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
}

void TFrmBase::ds1DataChange()
{
    // Keeps a grid signal from overwriting what the user is typing.
    if (isEditing())
        return;
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        DBEditEh1->clear();
        DBEditEh2->clear();
        DBComboBoxEh1->setEditText(QStringLiteral("0"));
        // Rows without a current one still give Browse; EditButtonClick and DeleteButtonClick
        // check the row number themselves.
        setBar(m_table.isEmpty() || DBGridEh1->isEmpty() ? Bar::Empty : Bar::Browse);
    } else {
        DBEditEh1->setText(DBGridEh1->currentValue(m_field1).toString());
        DBEditEh2->setText(DBGridEh1->currentValue(m_field2).toString());
        DBComboBoxEh1->setEditText(DBGridEh1->currentValue(QStringLiteral("SEQ")).toString());
        setBar(Bar::Browse);
    }
    setEditorsEnabled(false);
}

// Sets buttons and lists from the state, the rights and m_table, but leaves m_mode alone; callers
// change that themselves. Empty still allows adding once a table is open, so a dictionary without
// rows can get its first one. For example, Browse with EditFlag true and AddFlag false enables
// modify and disables add.
void TFrmBase::setBar(Bar state)
{
    const bool editing = state == Bar::Editing;
    const bool hasTable = !m_table.isEmpty();
    AddButton->setEnabled(!editing && hasTable && AddFlag);
    EditButton->setEnabled(state == Bar::Browse && EditFlag);
    DeleteButton->setEnabled(state == Bar::Browse && DeleteFlag);
    SaveButton->setEnabled(editing);
    CancelButton->setEnabled(editing);
    // No switching dictionaries in the middle of an edit.
    cob_Type->setEnabled(!editing);
    lst1->setEnabled(!editing);
    // Also holds the current row still during a modification, since SaveButtonClick reads the old
    // value from it.
    DBGridEh1->setEnabled(!editing);
}

void TFrmBase::setEditorsEnabled(bool on)
{
    DBEditEh1->setEnabled(on);
    DBEditEh2->setEnabled(on);
    DBComboBoxEh1->setEnabled(on);
}

void TFrmBase::AddButtonClick()
{
    // Tested here as well as through the button's enabled state, because this method is public and
    // can be called directly.
    if (m_table.isEmpty() || !AddFlag)
        return;
    m_mode = 1;
    DBEditEh1->clear();
    DBEditEh2->clear();
    DBComboBoxEh1->setEditText(QStringLiteral("0"));
    setEditorsEnabled(true);
    setBar(Bar::Editing);
    DBEditEh1->setFocus();
}

void TFrmBase::EditButtonClick()
{
    if (m_table.isEmpty() || !EditFlag || DBGridEh1->currentRow() < 0)
        return;
    // The editors are not filled here: ds1DataChange has already put the current row into them.
    m_mode = 2;
    setEditorsEnabled(true);
    setBar(Bar::Editing);
    DBEditEh1->setFocus();
}

void TFrmBase::SaveButtonClick()
{
    if (!isEditing())
        return;
    const QString value = DBEditEh1->text().trimmed();
    if (value.isEmpty()) {
        ui::msgError(QStringLiteral("光标所在栏位不可为空，请您重新录入！"), this);
        DBEditEh1->selectAll();
        DBEditEh1->setFocus();
        return;
    }
    bool numeric = false;
    // Surrounding blanks are dropped and the whole text must be an integer: " 12 " gives 12, while
    // "2.5" or an empty field leaves numeric false and nothing is sent to the database.
    const int seq = DBComboBoxEh1->currentText().trimmed().toInt(&numeric);
    if (!numeric) {
        // Refused as a failed save is, with nothing but the message.
        ui::msgError(QStringLiteral("资料【") + value + QStringLiteral("】已存在！"), this);
        DBEditEh1->setFocus();
        return;
    }
    db::Database &db = appDb();
    // Handlers are tried in order, so the two refusals that carry their own message stand before
    // the general one. Each handler returns with m_mode unchanged, so the typed text stays open
    // for correction.
    try {
        const DictionaryEntry entry{value, DBEditEh2->text(), seq};
        if (m_mode == 1)
            addDictionaryEntry(db, m_dictionary, entry);
        else
            changeDictionaryEntry(db, m_dictionary, DBGridEh1->currentValue(m_field1).toString(), entry);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const masters::MasterTextRefused &e) {
        ui::msgWarning(e.message(), this);
        DBEditEh1->setFocus();
        return;
    } catch (const std::exception &e) {
        ui::msgError(QStringLiteral("资料【") + value + QStringLiteral("】已存在！"), e, this);
        DBEditEh1->setFocus();
        return;
    }
    // Must precede reopen, whose call of ds1DataChange would otherwise return at once and leave
    // the editors open.
    m_mode = 0;
    reopen(value);
}

// Reloads the grid and looks for selectValue, because a save can move a row to another position.
// With values A, B, C, "B" selects row 1 and an unmatched "X" falls back to row 0; an empty grid
// selects nothing. If values repeat, the last match wins. A failed reload is reported, and the
// rest works on what the grid then holds.
void TFrmBase::reopen(const QString &selectValue)
{
    try {
        DBGridEh1->reopen();
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
    }
    int row = -1;
    for (int i = 0; i < DBGridEh1->rowCount(); ++i)
        if (DBGridEh1->value(i, m_field1).toString() == selectValue)
            row = i;
    if (row < 0 && DBGridEh1->rowCount() > 0)
        row = 0;
    if (row >= 0)
        DBGridEh1->setCurrentRow(row);
    // Needed even after setCurrentRow, since selecting the row that is already current need not
    // send a signal.
    ds1DataChange();
}

void TFrmBase::DeleteButtonClick()
{
    if (m_table.isEmpty() || !DeleteFlag || DBGridEh1->currentRow() < 0 || isEditing())
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前资料吗？"), this))
        return;
    db::Database &db = appDb();
    const QVariant key = DBGridEh1->currentValue(m_field1);
    try {
        deleteDictionaryEntry(db, m_dictionary, key.toString());
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgError(QStringLiteral("资料删除过程中发生错误,请稍候再试！"), e, this);
        return;
    }
    const int row = DBGridEh1->currentRow();
    // The grid has not been reloaded yet, so row still counts the deleted entry. After deleting
    // row 3, the value of row 2 is read from the old contents and found again by reopen.
    reopen(row > 0 ? DBGridEh1->value(row - 1, m_field1).toString() : QString());
}

void TFrmBase::CancelButtonClick()
{
    // First, so that ds1DataChange below is not stopped by its editing check and replaces the
    // typed text with stored values.
    m_mode = 0;
    if (DBGridEh1->isEmpty()) {
        DBEditEh1->clear();
        DBEditEh2->clear();
        DBComboBoxEh1->setEditText(QStringLiteral("0"));
        setEditorsEnabled(false);
        setBar(Bar::Empty);
        return;
    }
    // Selects the first row, also after a cancelled modification of a lower one.
    DBGridEh1->setCurrentRow(0);
    ds1DataChange();
}

void TFrmBase::CloseButtonClick()
{
    // Inside the main window the sub-window closes with the screen.
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
        parentWidget()->close();
    else
        close();
}

void registerFrmBase(ui::ScreenRegistry &screens)
{
    // The factory only creates the window; its parent or the delete-on-close attribute ends its
    // life.
    screens.add({QStringLiteral("FrmBase"), QStringLiteral("TFrmBase"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmBase(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmbase.cpp"
