/*
 * Lets the user build a list of search conditions in a grid, save and reload it under a name, and
 * turn it into one SELECT statement. The grid is the only store of the conditions: adding,
 * deleting and loading change its rows, while saving and running read them through conditionRows.
 * A blank grid still has one empty row, and the row handling depends on that. The caller sets the
 * public names before the first showing, because FormShow then uses them to load the fields and
 * the saved sets. The statement is left in SQL, and the dialog closes as accepted only once it was
 * built without error.
 */
#include "querybase/frmallquery.h"

#include "core/rightcheck.h"
#include "core/savedconditions.h"
#include "core/appcontext.h"
#include "db/sql.h"
#include "core/loginstate.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::query {

namespace {
// The sixth column has no caption because it stays hidden; it carries the column name that the SQL
// needs, next to the caption the user sees. resetGrid, setRow and conditionRows count on six
// columns.
const QStringList kHeaders = {QStringLiteral("序 号"), QStringLiteral("字段名称"), QStringLiteral("查询条件"),
                              QStringLiteral("查询关键字"), QStringLiteral("联接条件"), QString()};
// Pads to three digits, 7 to "007", so that numbers sorted as text keep their numeric order up to
// "999".
QString seqText(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }
}  // namespace

// Only builds and connects the widgets. TableName is not yet set at this point, so whatever
// depends on it or on the database waits for FormShow.
TFrmAllQuery::TFrmAllQuery(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmAllQuery"));
    setWindowTitle(QStringLiteral("多条件查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto act = [this](QAction *&a, const char *name, const QString &caption) {
        a = BarManager->addAction(caption);
        a->setObjectName(QLatin1String(name));
    };
    act(dxBarButton9, "dxBarButton9", QStringLiteral("执行查询"));
    act(dxBarButton7, "dxBarButton7", QStringLiteral("存储条件"));
    act(dxBarButton8, "dxBarButton8", QStringLiteral("删除条件"));
    BarManager->addSeparator();
    act(CloseButton, "CloseButton", QStringLiteral("退出"));
    connect(dxBarButton9, &QAction::triggered, this, &TFrmAllQuery::dxBarButton9Click);
    connect(dxBarButton7, &QAction::triggered, this, &TFrmAllQuery::dxBarButton7Click);
    connect(dxBarButton8, &QAction::triggered, this, &TFrmAllQuery::dxBarButton8Click);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);

    AGrid = new QTableWidget(this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    AGrid->setColumnCount(6);
    AGrid->setHorizontalHeaderLabels(kHeaders);
    AGrid->verticalHeader()->hide();
    AGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells change through code alone, so operator word, join word and column stay as picked from
    // the boxes or loaded from a saved set.
    AGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AGrid->setAlternatingRowColors(true);
    QPalette pal = AGrid->palette();
    pal.setColor(QPalette::AlternateBase, QColor(0xF0, 0xF0, 0xF0));
    AGrid->setPalette(pal);
    AGrid->setColumnWidth(0, 50);
    AGrid->setColumnWidth(1, 150);
    AGrid->setColumnWidth(2, 90);
    AGrid->setColumnWidth(3, 180);
    AGrid->setColumnWidth(4, 80);
    AGrid->setColumnHidden(5, true);
    AGrid->horizontalHeader()->setStretchLastSection(false);
    AGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N3 = PopupMenu1->addAction(QStringLiteral("单个删除"));
    N3->setObjectName(QStringLiteral("N3"));
    N1 = PopupMenu1->addAction(QStringLiteral("删除所有"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N3, &QAction::triggered, this, &TFrmAllQuery::N3Click);
    connect(N1, &QAction::triggered, this, &TFrmAllQuery::N1Click);
    // A scroll area reports the menu position in viewport coordinates, so it is the viewport that
    // maps it; mapping from AGrid would be off by the header height.
    connect(AGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(AGrid->viewport()->mapToGlobal(p)); });

    const ConditionBoxes condition = ConditionBoxes::make(this);
    Combobox1 = condition.field;
    ComboBox2 = condition.op;
    Edit1 = condition.editors.text;
    DBNumberEditEh1 = condition.editors.number;
    DateTimePicker1 = condition.editors.date;
    ComboBox3 = new QComboBox(this);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    SpeedButton1 = new QPushButton(QStringLiteral("加入"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    ComboBox4 = new QComboBox(this);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->setMinimumWidth(140);
    // activated fires for a choice by the user, not for setCurrentIndex. FormShow therefore sets
    // up operators and editor itself, and selecting a newly saved set in ComboBox4 does not reload
    // the grid.
    connect(Combobox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmAllQuery::SpeedButton1Click);
    connect(ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });

    auto *strip = new QGridLayout;
    strip->addWidget(new QLabel(QStringLiteral("查询字段"), this), 0, 0);
    strip->addWidget(Combobox1, 0, 1);
    strip->addWidget(ComboBox2, 0, 2);
    strip->addWidget(new QLabel(QStringLiteral("查询关键字"), this), 0, 3);
    auto *editors = new QHBoxLayout;
    editors->setContentsMargins(0, 0, 0, 0);
    editors->addWidget(Edit1);
    editors->addWidget(DBNumberEditEh1);
    editors->addWidget(DateTimePicker1);
    strip->addLayout(editors, 0, 4);
    strip->addWidget(new QLabel(QStringLiteral("联接方式"), this), 0, 5);
    strip->addWidget(ComboBox3, 0, 6);
    strip->addWidget(SpeedButton1, 0, 7);
    strip->addWidget(new QLabel(QStringLiteral("条件名称"), this), 1, 0);
    strip->addWidget(Edit2, 1, 1, 1, 2);
    strip->addWidget(new QLabel(QStringLiteral("存储的条件"), this), 1, 3);
    strip->addWidget(ComboBox4, 1, 4);
    strip->setColumnMinimumWidth(4, 170);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 6);
    main->addWidget(BarManager);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addLayout(strip);
    body->addWidget(AGrid);
    main->addLayout(body);
    resize(640, 420);
}

TFrmAllQuery::~TFrmAllQuery() = default;

// Without a database handed to the constructor, the application's own is used.
db::Database &TFrmAllQuery::database() const { return m_db ? *m_db : appDb(); }

// Runs FormShow on the first showing only; hiding and showing the dialog again keeps the collected
// conditions.
void TFrmAllQuery::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Goes back to the blank state: one row of six empty items, not zero rows. conditionRows,
// SpeedButton1Click and ComboBox4Change recognise or reuse this row.
void TFrmAllQuery::resetGrid()
{
    AGrid->clearContents();
    AGrid->setRowCount(1);
    for (int c = 0; c < 6; ++c)
        AGrid->setItem(0, c, new QTableWidgetItem);
    AGrid->setColumnHidden(5, true);
}

// The row has to exist already, since setItem does not add rows; callers raise the row count
// first. A list shorter than six cells leaves the remaining ones empty.
void TFrmAllQuery::setRow(int row, const QStringList &cells)
{
    for (int c = 0; c < 6; ++c)
        AGrid->setItem(row, c, new QTableWidgetItem(cells.value(c)));
}

QList<QStringList> TFrmAllQuery::conditionRows() const
{
    QList<QStringList> out;
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << (AGrid->item(r, c) ? AGrid->item(r, c)->text() : QString());
        // An empty number in the only row marks the blank state, so the result is an empty list.
        // With two or more rows the number is not looked at.
        if (AGrid->rowCount() == 1 && cells[0].isEmpty())
            break;
        out << cells;
    }
    return out;
}

void TFrmAllQuery::loadSetNames()
{
    ComboBox4->clear();
    ComboBox4->addItems(
        db::column(database(),
                   QStringLiteral("Select Distinct ConditionName From ConditionTable "
                                  "where ConditionTableName =:FConditionTableName Order by ConditionName"),
                   {{"FConditionTableName", TableName}}));
    // Nothing is preselected, so deleting needs a deliberate choice first.
    ComboBox4->setCurrentIndex(-1);
}

// Order matters: the schema's spelling of TableName has to be in place before loadSetNames filters
// by it, and the fields have to be loaded before the type of the first one is looked up.
void TFrmAllQuery::FormShow()
{
    resetGrid();
    try {
        // If the table is unknown this throws and m_find stays null, which ComboBox1Change checks
        // for.
        m_find = std::make_unique<TFindGobal>(database(), TableName);
        TableName = m_find->TableName;
        loadSetNames();
        m_find->LoadFieldList(Combobox1);
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, this);
        return;
    }
    const QString type = m_find->GetFieldType(Combobox1->currentData().toString());
    TFindGobal::FillOperators(ComboBox2, type);
    showEditorFor(type);
    Edit2->clear();
    ComboBox3->clear();
    ComboBox3->addItems({QStringLiteral("并且"), QStringLiteral("或者")});
    ComboBox3->setCurrentIndex(0);
}

// The temporary struct is filled by position, so the order text, number, date has to match the
// members of ValueEditors.
void TFrmAllQuery::showEditorFor(const QString &typeWord)
{
    ValueEditors{Edit1, DBNumberEditEh1, DateTimePicker1}.showFor(typeWord);
}

// Operators and editor both follow the field's type word, so they are renewed together; a keyword
// already typed is cleared.
void TFrmAllQuery::ComboBox1Change()
{
    if (!m_find)
        return;
    const QString type = m_find->GetFieldType(Combobox1->currentData().toString());
    TFindGobal::FillOperators(ComboBox2, type);
    showEditorFor(type);
}

QString TFrmAllQuery::editorValue() const { return ValueEditors{Edit1, DBNumberEditEh1, DateTimePicker1}.value(); }

// Appends the current choice as a new row, or fills the blank row if the grid holds nothing yet.
// The entries are taken first, and if that fails the grid stays unchanged.
void TFrmAllQuery::SpeedButton1Click()
{
    if (!ui::takeTypedEntries(this))
        return;
    int row;
    // On a blank grid row is 0 and the number becomes "001"; with two conditions present row is 2,
    // the grid grows to three rows and the number is "003".
    if (AGrid->rowCount() == 1 && (!AGrid->item(0, 0) || AGrid->item(0, 0)->text().isEmpty())) {
        row = 0;
    } else {
        row = AGrid->rowCount();
        AGrid->setRowCount(row + 1);
    }
    // The cell order is fixed: number, caption, operator word, value, join word, column. Saving,
    // loading and running all address the cells by these positions.
    setRow(row, {seqText(row + 1), Combobox1->currentText(), ComboBox2->currentText(), editorValue(),
                 ComboBox3->currentText(), Combobox1->currentData().toString()});
    AGrid->setCurrentCell(row, 1);
}

// Removes the current row and closes the gap in the numbers: deleting "002" of three leaves "001"
// and "002".
void TFrmAllQuery::N3Click()
{
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前条件资料吗？"), this))
        return;
    // The last row is blanked and not removed, since the grid must keep one row.
    if (AGrid->rowCount() <= 1) {
        resetGrid();
        return;
    }
    // currentRow is -1 when no cell is current; the first row is then the one deleted.
    const int cur = std::max(0, AGrid->currentRow());
    AGrid->removeRow(cur);
    for (int r = 0; r < AGrid->rowCount(); ++r)
        AGrid->item(r, 0)->setText(seqText(r + 1));
}

void TFrmAllQuery::N1Click() { resetGrid(); }

// Saves the grid as a new set and does not overwrite one: a false result from addConditionSet is
// treated as a name already taken, and the user is sent back to the name field. The name is passed
// on as typed; trimming serves the blank check alone.
void TFrmAllQuery::dxBarButton7Click()
{
    const QString name = Edit2->text();
    if (name.trimmed().isEmpty()) {
        ui::msgWarning(QStringLiteral("您必需录入合法的条件名称。"), this);
        Edit2->selectAll();
        Edit2->setFocus();
        return;
    }
    const QList<QStringList> rows = conditionRows();
    if (rows.isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供新增的条件内容。"), this);
        return;
    }
    db::Database &db = database();
    bool exists = false;
    try {
        QList<SavedCondition> conditions;
        // The six cells go over in grid order, which ComboBox4Change restores when it loads the
        // set.
        for (const QStringList &r : rows)
            conditions.append({r[0], r[1], r[2], r[3], r[4], r[5]});
        exists = !addConditionSet(db, RightsForm, TableName, name, conditions);
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("条件新增过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    if (exists) {
        ui::msgWarning(QStringLiteral("当前条件名称已存在，请您重新录入。"), this);
        Edit2->selectAll();
        Edit2->setFocus();
        return;
    }
    // Added only after the save succeeded. The entry goes to the end, and the list is sorted by
    // name again when loadSetNames next runs.
    ComboBox4->addItem(name);
    ComboBox4->setCurrentIndex(ComboBox4->count() - 1);
}

// Deletes the stored set but leaves the grid alone, so conditions loaded from it can still be run
// or saved under a name.
void TFrmAllQuery::dxBarButton8Click()
{
    if (ComboBox4->currentText().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供删除的条件，请您选择一个有效的条件。"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前条件吗？"), this))
        return;
    db::Database &db = database();
    try {
        deleteConditionSet(db, RightsForm, TableName, ComboBox4->currentText());
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("条件删除过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    ComboBox4->removeItem(ComboBox4->currentIndex());
    // removeItem would leave a neighbouring set selected, and a second click would then aim at
    // that one.
    ComboBox4->setCurrentIndex(-1);
}

// Replaces the grid's conditions with the saved set and adds nothing to those already there.
// Columns and operator words are taken as stored; they meet the schema check and the operator
// lookup only when the query is run.
void TFrmAllQuery::ComboBox4Change()
{
    if (ComboBox4->currentText().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供调用的条件。"), this);
        return;
    }
    resetGrid();
    int row = 0;
    for (const QSqlRecord &q : db::rows(database(),
                                        QStringLiteral("Select * From ConditionTable where ConditionTableName=:A1 and "
                                                       "ConditionName=:A2 Order by ConditionSeq"),
                                        {{"A1", TableName}, {"A2", ComboBox4->currentText()}})) {
        // resetGrid already left one row for the first condition, so the grid grows from the
        // second one on. A set without rows leaves the blank state.
        if (row > 0)
            AGrid->setRowCount(row + 1);
        setRow(row,
               {q.value(QStringLiteral("ConditionSeq")).toString(),
                q.value(QStringLiteral("ConditionFieldName")).toString(),
                q.value(QStringLiteral("ConditionType")).toString(), q.value(QStringLiteral("ConditionKey")).toString(),
                q.value(QStringLiteral("ConditionJoin")).toString(),
                q.value(QStringLiteral("ConditionFieldNo")).toString()});
        ++row;
    }
}

// Strings the rows together without grouping, so SQL's precedence applies: A or B and C is read as
// A or (B and C).
void TFrmAllQuery::dxBarButton9Click()
{
    const QList<QStringList> rows = conditionRows();
    // A first row without a caption counts as nothing set, even if it has a number.
    if (rows.isEmpty() || rows[0][1].isEmpty()) {
        ui::msgError(QStringLiteral("没有设置查询条件！"), this);
        return;
    }
    try {
        // Built afresh, since m_find is null if FormShow could not open the table; a bad table
        // name is then reported by the catch below.
        TFindGobal find(database(), TableName);
        db::Sql terms;
        // The arguments are column, operator, join word and value, so the cells are not taken in
        // grid order. Cutting three characters afterwards fits both endings: "(A=:p1) or" becomes
        // "(A=:p1)", and "(A=:p1) and" becomes "(A=:p1) " with a harmless blank. Only text is cut,
        // so the parameters stay complete.
        for (const QStringList &r : rows)
            terms += find.BuildCondition(r[5], r[2], r[4], r[3]);
        // The last row's join word joins nothing.
        terms.text.chop(3);
        db::Sql s;
        s.text = QStringLiteral("Select * From ") + find.TableName + QStringLiteral(" where");
        s += terms;
        const QString sort = checkedSortList(database(), find.TableName, SortFieldName);
        if (!sort.isEmpty())
            s += QStringLiteral(" Order by ") + sort;
        // Assigned last, so a failed attempt leaves the earlier SQL untouched and the dialog open
        // for correction.
        SQL = s;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询条件设置有误。"), e, this);
        return;
    }
    accept();
}

}  // namespace kelvo::query

#include "moc_frmallquery.cpp"
