/*
 * An editable table of document lines whose cells hold text and whose column 0 holds the row
 * numbers. A typed value goes from the delegate's editor to stageEdit, and closeEditor passes it
 * on to commitCell once the editor is gone. commitCell normalises it, runs the column's check and
 * then keeps it, puts the old text back or clears it. A ticked check box reaches commitCell
 * through the model instead, while setText and the file imports write without any check.
 * setColumns comes before other column settings, because it resets them and empties the cells.
 * Imports validate the whole file before they replace any row.
 */
#include "platform/linegrid.h"

#include "platform/commandguard.h"
#include "platform/datebox.h"
#include "core/helpers.h"
#include "platform/delimitedtext.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"

#include <QComboBox>
#include <QDateEdit>
#include "core/inifile.h"
#include "platform/session.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace kelvo::ui {

// ---------------------------------------------------------------- model

class LineGridModel : public QStandardItemModel {
public:
    explicit LineGridModel(LineGrid *grid) : QStandardItemModel(grid), m_grid(grid) {}

    // Built afresh rather than from the item's own flags, so edit mode, column, screen and lock
    // settings take effect without touching the items.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && m_grid->isCellEditable(index.row(), index.column())) {
            f |= Qt::ItemIsEditable;
            if (isYesNo(index.column()))
                f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // A ticked or cleared check box is an edit of the cell: its check runs.
        if (role == Qt::CheckStateRole && index.isValid() && isYesNo(index.column())) {
            // Asked again here because setData can be called without the view having looked at the
            // flags.
            if (!m_grid->isCellEditable(index.row(), index.column()))
                return false;
            const bool on = value.toInt() == Qt::Checked;
            m_grid->commitCell(index.row(), index.column(), on ? QStringLiteral("Y") : QStringLiteral("N"));
            return true;
        }
        return QStandardItemModel::setData(index, value, role);
    }

    // Changes only how a cell looks. LineGrid::text reads the item directly, so a check box cell
    // still yields its "Y" or "N" there although its display text is empty.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Rows count from 0 here, so index 1 is the line numbered 2: the lines with even numbers
        // are tinted, except for the number column.
        if (role == Qt::BackgroundRole && index.column() > 0 && index.row() % 2 == 1)
            return m_grid->evenRowColor;
        if (isYesNo(index.column())) {
            // "Y" in either case, with or without blanks around it, is ticked; everything else, an
            // empty cell included, is not.
            if (role == Qt::CheckStateRole)
                return QStandardItemModel::data(index, Qt::DisplayRole).toString().trimmed().compare(
                           QLatin1String("Y"), Qt::CaseInsensitive) == 0
                           ? Qt::Checked
                           : Qt::Unchecked;
            // Keeps the letter from being drawn beside the check box.
            if (role == Qt::DisplayRole)
                return {};
        }
        if (role == Qt::TextAlignmentRole) {
            if (index.column() == 0)
                return int(Qt::AlignCenter);
            // setColumns replaces m_columns before it clears the model, so the model can briefly
            // have more columns than the list; hence the range test.
            if (index.column() < m_grid->m_columns.size() &&
                m_grid->m_columns.at(index.column()).type == LineColumnType::Number)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
        return QStandardItemModel::data(index, role);
    }

private:
    bool isYesNo(int col) const
    {
        return col > 0 && col < m_grid->m_columns.size() && m_grid->m_columns.at(col).type == LineColumnType::YesNo;
    }
    LineGrid *m_grid;
};

// ---------------------------------------------------------------- delegate

class LineGridDelegate : public QStyledItemDelegate {
public:
    explicit LineGridDelegate(LineGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Picks the editor by column type. The object names set here are how the editors can be found
    // among the grid's children.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int col = index.column();
        const LineColumnType type = m_grid->column(col).type;
        if (type == LineColumnType::YesNo)  // the check box is the editor
            return nullptr;
        if (type == LineColumnType::Date) {
            return newDateBox(parent, QStringLiteral("LineGridDate"));
        }
        if (type == LineColumnType::Choice || type == LineColumnType::List) {
            auto *box = new QComboBox(parent);
            box->setObjectName(QStringLiteral("LineGridChoice"));
            // The list is asked for at each opening and with the row, so the choices may depend on
            // other cells of the line.
            box->addItems(m_grid->choices(index.row(), col));
            // A choice ends the edit at once.
            connect(box, &QComboBox::activated, this, [this, box] {
                // createEditor is const but the two signals are not, hence the cast. commitData
                // must come first: it stages the value that closeEditor then commits.
                auto *self = const_cast<LineGridDelegate *>(this);
                emit self->commitData(box);
                emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
            });
            return box;
        }
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("LineGridEdit"));
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // MatchFixedString ignores case, so a stored "box" finds the entry "Box".
            const int i = box->findText(text, Qt::MatchFixedString);
            if (i >= 0)
                box->setCurrentIndex(i);
            else if (!text.isEmpty())
                box->setCurrentIndex(-1);
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            // A date cell that is empty or unreadable opens on the business date, or on today when
            // there is none. The cell itself changes only if the editor commits.
            QDate d = QDate::fromString(LineGrid::normalizeDate(text), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                d = login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate();
            date->setDate(d);
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setText(text);
        }
    }

    // The value goes through the grid's commit when the editor has closed,
    // so a check may show messages and dialogs without an editor open.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        QString value;
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // No entry selected means the cell's text was not in the list. Nothing is staged then,
            // so opening and closing the box does not wipe that text.
            if (box->currentIndex() < 0)
                return;
            value = box->currentText();
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            value = date->date().toString(QStringLiteral("yyyy-MM-dd"));
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            value = edit->text();
        }
        m_grid->stageEdit(index.row(), index.column(), value);
    }

private:
    LineGrid *m_grid;
};

// ---------------------------------------------------------------- grid

LineGrid::LineGrid(QWidget *parent) : QTableView(parent)
{
    // This name also serves as key prefix when a form stores the widths of two grids, so such
    // grids need names of their own.
    setObjectName(QStringLiteral("AGrid"));
    m_model = new LineGridModel(this);
    setModel(m_model);
    setItemDelegate(new LineGridDelegate(this));
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double click is not among the triggers because it is reported as cellDoubleClicked
    // instead.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    // The tint of alternate lines comes from the model's background role.
    setAlternatingRowColors(false);
    declareCommandKeys(this, {QKeySequence(Qt::Key_Return)});
    onDoubleClick(this, this, [this](const QModelIndex &i) { emit cellDoubleClicked(i.row(), i.column()); });
    setColumns({});
}

LineGrid::~LineGrid() = default;

// Replaces the layout and keeps only the number of rows. All cell texts are lost, and so are the
// checks, choice lists and screen settings of the columns, so set those after this call. The given
// columns start at index 1, behind the row numbers.
void LineGrid::setColumns(const QList<LineColumn> &columns)
{
    m_columns.clear();
    LineColumn numbers;
    numbers.name = QStringLiteral("RowNo");
    numbers.width = 36;
    m_columns.append(numbers);
    m_columns.append(columns);
    m_screenEditable = QList<bool>(m_columns.size(), true);
    m_checks = QList<CellCheck>(m_columns.size());
    m_lists = QList<ChoiceList>(m_columns.size());
    // Read before clear(), which drops the rows as well.
    const int rows = std::max(m_model->rowCount(), m_minRows);
    m_model->clear();
    m_model->setColumnCount(int(m_columns.size()));
    QStringList titles;
    for (const LineColumn &c : m_columns)
        titles << c.title;
    m_model->setHorizontalHeaderLabels(titles);
    m_model->setRowCount(rows);
    for (int c = 0; c < m_columns.size(); ++c) {
        // A column that was hidden at this position under the old layout must not stay hidden
        // under the new one, and a width set while hidden would not show.
        setColumnHidden(c, false);
        setColumnWidth(c, m_columns.at(c).width);
    }
    renumber();
}

int LineGrid::columnCount() const { return int(m_columns.size()); }

LineColumn LineGrid::column(int col) const
{
    // An index out of range gives a default LineColumn, so callers can read type or decimals
    // without testing first.
    return col >= 0 && col < m_columns.size() ? m_columns.at(col) : LineColumn{};
}

int LineGrid::columnOf(const QString &name) const
{
    // Starts at 1, so the row number column is not found by its name. Case is ignored, and the
    // first of equal names wins.
    for (int c = 1; c < m_columns.size(); ++c)
        if (m_columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void LineGrid::setColumnTitle(int col, const QString &title)
{
    if (col <= 0 || col >= m_columns.size())
        return;
    m_columns[col].title = title;
    m_model->setHeaderData(col, Qt::Horizontal, title);
}

void LineGrid::setColumnDecimals(int col, int decimals)
{
    // Applies to numbers formatted from now on; texts already in the cells are not rewritten.
    if (col > 0 && col < m_columns.size())
        m_columns[col].decimals = decimals;
}

// A switch for the screen beside the column's own editable flag. Both must be on, so this can
// close an editable column but not open one defined as read-only.
void LineGrid::setColumnEditable(int col, bool editable)
{
    if (col > 0 && col < m_screenEditable.size())
        m_screenEditable[col] = editable;
}

bool LineGrid::isColumnEditable(int col) const
{
    return col > 0 && col < m_columns.size() && m_columns.at(col).editable && m_screenEditable.at(col) &&
           isColumnShown(col);
}

void LineGrid::setColumnShown(int col, bool shown, int width)
{
    if (col <= 0 || col >= m_columns.size())
        return;
    if (shown) {
        setColumnHidden(col, false);
        setColumnWidth(col, width);
    } else {
        setColumnHidden(col, true);
    }
}

// A column counts as hidden either way, by the hidden flag or by a width of 0.
bool LineGrid::isColumnShown(int col) const { return !isColumnHidden(col) && columnWidth(col) > 0; }

// Hides or shows a column at the user's wish and, given a section, remembers it: 0 for hidden, 60
// for shown. With keyPrefix "Col" and column 3 the key is "Col3", the same form that the stored
// column widths use. An empty section changes the screen only.
void LineGrid::hideColumnByUser(int col, bool hide, const QString &section, const QString &keyPrefix)
{
    if (col <= 0 || col >= m_columns.size())
        return;
    if (hide && currentColumn() == col)
        dropEdit();  // an open edit of the column is dropped
    setColumnShown(col, !hide, 60);
    if (!section.isEmpty()) {
        IniFile ini(login().ExePath);
        ini.writeInteger(section, keyPrefix + QString::number(col), hide ? 0 : 60);
    }
    viewport()->update();
}

// Turns columns of width 0, as loaded widths can leave them, into properly hidden ones.
void LineGrid::hideZeroWidthColumns()
{
    for (int c = 1; c < m_columns.size(); ++c)
        if (!isColumnHidden(c) && columnWidth(c) <= 0)
            setColumnHidden(c, true);
}

// ---------------------------------------------------------------- rows

int LineGrid::rowCount() const { return m_model->rowCount(); }

// Writes 1, 2, 3 and so on into column 0 and emits rowsChanged. The methods that add or remove
// rows end with it, apart from putLineFile, which takes the numbers from its file.
void LineGrid::renumber()
{
    const int rows = m_model->rowCount();
    // The numbers are written quietly and announced once: a view told of
    // every cell of thousands of rows spends far longer than the writing.
    {
        const QSignalBlocker quiet(m_model);
        for (int r = 0; r < rows; ++r) {
            QStandardItem *it = m_model->item(r, 0);
            // Rows made by setRowCount or insertRow have no items yet.
            if (!it) {
                it = new QStandardItem;
                m_model->setItem(r, 0, it);
            }
            it->setText(QString::number(r + 1));
        }
    }
    // Must stand outside the block above: while the blocker lives the model's signals reach
    // nobody, and the view would go on showing the old numbers.
    if (rows > 0)
        emit m_model->dataChanged(m_model->index(0, 0), m_model->index(rows - 1, 0));
    emit rowsChanged();
}

void LineGrid::clearRows()
{
    // Removing everything first drops the old items, so the rows created next are empty. At least
    // one row remains for typing.
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(std::max(1, m_minRows));
    renumber();
}

void LineGrid::ensureRows(int rows)
{
    // Only grows the table; a smaller count removes nothing.
    if (m_model->rowCount() < rows) {
        m_model->setRowCount(rows);
        renumber();
    }
}

int LineGrid::appendRow()
{
    m_model->setRowCount(m_model->rowCount() + 1);
    renumber();
    return m_model->rowCount() - 1;
}

void LineGrid::insertRowBefore(int row)
{
    // A row past the end is clamped to the row count, which makes the new line the last one; a
    // negative row puts it first.
    row = std::clamp(row, 0, m_model->rowCount());
    m_model->insertRow(row);
    renumber();
}

void LineGrid::deleteRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The last remaining line is emptied instead of removed, so there is still a line to type in.
    if (m_model->rowCount() <= 1) {
        clearRow(row);
        return;
    }
    m_model->removeRow(row);
    renumber();
}

// Cuts the lines at the end whose key cell is blank, but leaves at least one line. Blank lines
// between filled ones stay.
void LineGrid::removeTrailingRows(int keyColumn)
{
    int n = m_model->rowCount();
    while (n > 1 && text(n - 1, keyColumn).trimmed().isEmpty())
        --n;
    if (n < m_model->rowCount()) {
        m_model->removeRows(n, m_model->rowCount() - n);
        renumber();
    }
}

// The count up to the last line with a key, not the number of filled lines: with keys A, blank, B,
// blank, blank the result is 3. An entirely blank table gives 0.
int LineGrid::usedRows(int keyColumn) const
{
    int n = m_model->rowCount();
    while (n > 0 && text(n - 1, keyColumn).trimmed().isEmpty())
        --n;
    return n;
}

// ---------------------------------------------------------------- cells

QString LineGrid::text(int row, int col) const
{
    const QStandardItem *it = m_model->item(row, col);
    return it ? it->text() : QString();
}

// Writes straight into the cell, with no check, no formatting and no cellCommitted. Column 0 is
// allowed, positions outside the table are ignored, and a cell without an item gets one.
void LineGrid::setText(int row, int col, const QString &text)
{
    if (row < 0 || col < 0 || row >= m_model->rowCount() || col >= m_model->columnCount())
        return;
    if (QStandardItem *it = m_model->item(row, col))
        it->setText(text);
    else
        m_model->setItem(row, col, new QStandardItem(text));
}

// Runs fill with the model's signals blocked and then reports all cells as changed at once. Fill
// may write cells but must not add or remove rows or columns, since the view would never hear of
// it.
void LineGrid::fillQuietly(const std::function<void()> &fill)
{
    {
        const QSignalBlocker quiet(m_model);
        fill();
    }
    if (m_model->rowCount() > 0 && m_model->columnCount() > 0)
        emit m_model->dataChanged(m_model->index(0, 0),
                                  m_model->index(m_model->rowCount() - 1, m_model->columnCount() - 1));
}

void LineGrid::clearRow(int row)
{
    // Starts at 1 so that the line keeps its number.
    for (int c = 1; c < m_columns.size(); ++c)
        setText(row, c, QString());
}

std::optional<double> LineGrid::parseNumber(const QString &text) { return parseTypedNumber(text); }

std::optional<double> LineGrid::number(int row, int col) const { return parseNumber(text(row, col)); }

QString LineGrid::formatNumber(int col, double value) const
{
    // Negative decimals count as 0. With 0 decimals 2.5 becomes "3", and with 2 decimals 3 becomes
    // "3.00".
    const int d = std::max(0, column(col).decimals);
    // Rounded half away from zero, as the program rounds amounts (RoundTo
    // gives no "-0").
    return QString::number(RoundTo(value, d), 'f', d);
}

void LineGrid::setNumber(int row, int col, double value) { setText(row, col, formatNumber(col, value)); }

// ---------------------------------------------------------------- editing

void LineGrid::dropEdit()
{
    if (state() == QAbstractItemView::EditingState)
        if (QWidget *w = indexWidget(currentIndex())) {
            // Clearing the staged value and calling the base closeEditor directly bypasses the
            // commit in LineGrid::closeEditor, so no check runs for an edit that is thrown away.
            m_pending = {};
            QTableView::closeEditor(w, QAbstractItemDelegate::RevertModelCache);
        }
}

void LineGrid::setEditMode(bool on)
{
    // Leaving edit mode discards an open edit. Call finishEditing first where the typed text
    // should count.
    if (!on)
        dropEdit();
    m_editMode = on;
    viewport()->update();
}

// Commits an open edit as if the user had left the cell: commitData stages the text, closeEditor
// commits it. With NoHint the cursor does not go on to the next cell.
void LineGrid::finishEditing()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *w = indexWidget(currentIndex())) {
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

// Edit mode, row range, column and lock must all agree. Despite its name the lock function answers
// true when the cell may be edited, and without one no cell is locked.
bool LineGrid::isCellEditable(int row, int col) const
{
    return m_editMode && row >= 0 && row < m_model->rowCount() && isColumnEditable(col) &&
           (!m_lock || m_lock(row, col));
}

void LineGrid::setCellLock(CellLock lock)
{
    m_lock = std::move(lock);
    // Editability shows in the check boxes, so the cells are painted again under the new rule.
    viewport()->update();
}

void LineGrid::setFixedList(int col, const QStringList &values)
{
    setChoiceList(col, [values](int) { return values; });
}

// Brings a typed or stored date to yyyy-MM-dd: "2024/3/5" and "20240305" both become "2024-03-05".
// Blank text gives an empty string. Text that is no date comes back unchanged, so nothing the user
// typed is lost.
QString LineGrid::normalizeDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    static const char *const formats[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"};
    for (const char *f : formats) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    // A stored date with its time part.
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    // The text as given, not the trimmed copy.
    return text;
}

void LineGrid::setCellCheck(int col, CellCheck check)
{
    if (col > 0 && col < m_checks.size())
        m_checks[col] = std::move(check);
}

void LineGrid::setChoiceList(int col, ChoiceList list)
{
    // The list function is kept, not its result; choices() calls it with the row each time.
    if (col > 0 && col < m_lists.size())
        m_lists[col] = std::move(list);
}

QStringList LineGrid::choices(int row, int col) const
{
    if (col > 0 && col < m_lists.size() && m_lists.at(col))
        return m_lists.at(col)(row);
    return {};
}

// The one way in for values the user enters. True means the value stands or was the same already;
// false means it was turned down, reverted or cleared, or that the call was not possible. Checks
// that write other cells should use setText, because a commitCell made while another is running
// returns false.
bool LineGrid::commitCell(int row, int col, const QString &value)
{
    if (row < 0 || row >= m_model->rowCount() || col <= 0 || col >= m_columns.size() || m_committing)
        return false;
    const QString before = text(row, col);
    m_refused = false;
    // An unchanged text ends here, so the check does not run for a cell that was merely opened and
    // closed.
    if (value == before)
        return true;
    // Messages and dialogs of a check can bring further events to the grid, so the flag holds off
    // a second commit. The small struct resets it on every way out, an exception included.
    m_committing = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_committing};

    QString v = value;
    if (m_columns.at(col).type == LineColumnType::Number && !value.trimmed().isEmpty()) {
        // More places than the column keeps are refused, never rounded
        // away; the cell keeps what it held. (A text that is no number
        // stays for the save to refuse by line and column.)
        const int places = std::max(m_columns.at(col).decimals, 0);
        // The limits are the widest a double allows, so only the number of decimal places is
        // judged here, not the size of the value.
        if (readBoxNumber(value, places, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()) ==
            NumberReading::TooManyPlaces) {
            m_placesRefused = true;
            msgWarning(numberPlacesText(m_columns.at(col).title, places), this);
            return false;
        }
        if (const auto n = parseNumber(value))
            v = formatNumber(col, *n);
    }
    if (m_columns.at(col).type == LineColumnType::Date)
        v = normalizeDate(value);
    // Compared again after normalising: typing "3" over "3.00" in a column with 2 decimals formats
    // to "3.00" and counts as no change.
    if (v == before)
        return true;
    // The new value is in the cell before the check runs, so a check that reads the line sees it;
    // the old one is passed along as before.
    setText(row, col, v);
    EditResult r = EditResult::Accept;
    if (m_checks.at(col))
        r = m_checks.at(col)(row, col, v, before);
    if (r == EditResult::Revert) {
        // Restores this cell only. Other cells the check has written keep their new values.
        setText(row, col, before);
        return false;
    }
    if (r == EditResult::Clear) {
        setText(row, col, QString());
        return false;
    }
    if (r == EditResult::Refuse) {
        // The new text stays in the cell; m_refused tells closeEditor to open the editor on it
        // again.
        m_refused = true;
        return false;
    }
    emit cellCommitted(row, col);
    return true;
}

// Holds one value between the delegate's setModelData and closeEditor; a later call before the
// commit replaces it.
void LineGrid::stageEdit(int row, int col, const QString &value)
{
    m_pending.set = true;
    m_pending.row = row;
    m_pending.col = col;
    m_pending.value = value;
}

// The second half of an edit. It closes the editor, commits the staged value and then decides
// where the cursor goes, according to the hint and to whether the value was kept.
void LineGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base class gets NoHint so that it does not move to or open another cell itself; the
    // moving is done below, after the check.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::RevertModelCache)  // Esc: the edit is dropped
        m_pending = {};
    // Stays true when nothing was staged, so Enter in such an editor still moves on.
    bool kept = true;
    if (m_pending.set) {
        // Copied and cleared before the commit, so that another close during a message or dialog
        // of the check cannot commit the same value twice.
        const Pending p = m_pending;
        m_pending = {};
        m_refused = false;
        m_placesRefused = false;
        kept = commitCell(p.row, p.col, p.value);
        if (m_placesRefused) {
            // The cell shows what it held, the cursor stays on it.
            m_placesRefused = false;
            setFocus();
            moveToCell(p.row, p.col);
            return;
        }
        if (m_refused) {
            // The refused text is edited again in its cell.
            m_refused = false;
            setFocus();
            moveToCell(p.row, p.col);
            // The editor is opened through the event loop, after this close has run its course. By
            // then lines may have gone or the cursor moved, so the persistent index is checked
            // against both.
            const QPersistentModelIndex at(m_model->index(p.row, p.col));
            QMetaObject::invokeMethod(
                this, [this, at] { if (at.isValid() && currentIndex() == at) edit(at); }, Qt::QueuedConnection);
            return;
        }
    }
    // Enter ends an edit with SubmitModelCache, Tab with EditNextItem: go
    // on to the next cell. An edit ended by a click elsewhere (NoHint)
    // leaves the focus where the user put it.
    if (hint == QAbstractItemDelegate::NoHint || hint == QAbstractItemDelegate::RevertModelCache)
        return;
    setFocus();
    // Tab goes on even when the check turned the value down; Enter goes on only when it was kept.
    if (hint == QAbstractItemDelegate::EditNextItem || (hint == QAbstractItemDelegate::SubmitModelCache && kept))
        moveToNextCell();
}

// ---------------------------------------------------------------- cursor

int LineGrid::currentLine() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
int LineGrid::currentColumn() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void LineGrid::moveToCell(int row, int col)
{
    if (row < 0 || row >= m_model->rowCount() || col < 0 || col >= m_model->columnCount())
        return;
    setCurrentIndex(m_model->index(row, col));
}

// Goes to the next stop to the right, or else to the first stop of the following line. In edit
// mode the end of the last line adds a new one; otherwise the cursor stays there.
void LineGrid::moveToNextCell()
{
    // Without a current cell both positions are -1; the line becomes 0 and the search starts at
    // column 0, which is never a stop.
    int row = std::max(0, currentLine());
    int col = currentColumn();
    // In edit mode only editable columns are stops, otherwise every visible one. The choice goes
    // by column and does not ask the cell lock.
    auto stops = [&](int c) { return m_editMode ? isColumnEditable(c) : (c > 0 && isColumnShown(c)); };
    for (int c = col + 1; c < m_columns.size(); ++c)
        if (stops(c)) {
            moveToCell(row, c);
            return;
        }
    int first = -1;
    for (int c = 1; c < m_columns.size() && first < 0; ++c)
        if (stops(c))
            first = c;
    // With no column to stop at, nothing moves and no line is added.
    if (first < 0)
        return;
    if (row + 1 >= m_model->rowCount()) {
        if (!m_editMode)
            return;
        appendRow();
    }
    moveToCell(row + 1, first);
}

void LineGrid::keyPressEvent(QKeyEvent *e)
{
    // While an editor is open Enter belongs to it and comes back through closeEditor.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        // The grid's own command (on to the next cell, a new line after
        // the last): through the door, as every command.
        e->accept();
        runCommand(this, [this] { moveToNextCell(); });
        return;
    }
    QTableView::keyPressEvent(e);
}

void LineGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // cellLeft is sent before cellSelected, and -1 stands for no new cell. After a model reset the
    // previous index is invalid and cellLeft is not sent.
    if (previous.isValid() && (previous.row() != current.row() || previous.column() != current.column()))
        emit cellLeft(previous.row(), previous.column(), current.isValid() ? current.row() : -1,
                      current.isValid() ? current.column() : -1);
    if (current.isValid())
        emit cellSelected(current.row(), current.column());
}

// ---------------------------------------------------------------- CSV

namespace {

// Lines of fields; quoted fields may hold commas, quotes and line breaks.
QList<QStringList> parseCsv(const QString &text)
{
    // A tolerant reader for CSV from other programs. For example a,"b,""c""" gives the two fields
    // a and b,"c": inside quotes the comma is text and a doubled quote stands for one.
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    // any records that the line held something, if only a comma or a pair of quotes. It tells a
    // blank line, which is skipped, from a line of empty fields, which counts.
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR followed by LF is one line break, not two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (any || !field.isEmpty()) {
                fields << field;
                lines << fields;
            }
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last line may lack its line break.
    if (any || !field.isEmpty()) {
        fields << field;
        lines << fields;
    }
    return lines;
}

// A cell of the line file: "" when empty, quoted where it must be.
QString lineFileField(const QString &s)
{
    // An empty cell is written as a pair of quotes, which the reader takes as an empty field.
    if (s.isEmpty())
        return QStringLiteral("\"\"");
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

// Blank lines and line breaks inside quotes make file lines and records differ, so each record
// remembers where it began for use in messages.
struct LineFileRecord {
    int line = 0;  // line of the file the record starts on (1-based)
    QStringList fields;
};

// Records of the line file, strictly: a quote opens a field only at its
// start, a closing quote is followed by a comma or the end of the line, and
// a quote never stands inside an unquoted field. Lines with nothing on them
// are passed over. On a fault: false and the line it is on.
// `progress` hears of the lines read every so many records, against the
// line breaks of the text; false from it ends the reading (false, badLine 0).
bool parseLineFile(const QString &text, QList<LineFileRecord> &records, int &badLine,
                   const LineGrid::ReadProgress &progress = {})
{
    int line = 1;
    int i = 0;
    const int n = int(text.size());
    // Counted only when somebody listens, as it takes a pass over the whole text.
    const qint64 lines = progress ? text.count(QLatin1Char('\n')) + 1 : 0;
    qsizetype told = 0;
    badLine = 0;
    while (i < n) {
        if (progress && records.size() >= told + 1000) {
            told = records.size();
            if (!progress(line, lines))
                return false;
        }
        // A blank line.
        if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            ++line;
            continue;
        }
        LineFileRecord rec;
        rec.line = line;
        for (;;) {
            QString field;
            if (i < n && text.at(i) == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text.at(i);
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                            field += c;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Breaks inside a quoted field advance the line count too, so later records
                    // keep their right line numbers.
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                // After the closing quote only a comma, a line break or the end of the text may
                // follow: "a",b passes, "a"b does not. The line given is the record's first, even
                // if the field runs over several.
                if (!closed || (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') &&
                                text.at(i) != QLatin1Char('\n'))) {
                    badLine = rec.line;
                    return false;
                }
            } else {
                while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') &&
                       text.at(i) != QLatin1Char('\n')) {
                    if (text.at(i) == QLatin1Char('"')) {
                        badLine = rec.line;
                        return false;
                    }
                    field += text.at(i);
                    ++i;
                }
            }
            rec.fields << field;
            // A comma always announces another field, so a line ending in a comma has an empty
            // last one.
            if (i < n && text.at(i) == QLatin1Char(',')) {
                ++i;
                continue;
            }
            break;
        }
        // End of the record: a line break or the end of the text.
        if (i < n) {
            if (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            ++line;
        }
        records << rec;
    }
    return true;
}

}  // namespace

// Writes a heading and every row, blank ones too, each with one field per grid column including
// the row number. readLineFile insists on exactly that count, so both must change together.
// Columns listed in emptyColumns keep their place but go out empty.
QByteArray LineGrid::toLineFile(const QSet<int> &emptyColumns) const
{
    QString out;
    // The heading of the number column is left empty.
    QStringList titles{lineFileField(QString())};
    for (int c = 1; c < m_columns.size(); ++c)
        titles << lineFileField(m_columns.at(c).title);
    out += titles.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_columns.size(); ++c)
            cells << lineFileField(emptyColumns.contains(c) ? QString() : text(r, c));
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The UTF-8 byte order mark is taken off again by readLineFile.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

namespace {

QString badImportedNumberText(int line, const QString &column, const QString &text)
{
    return QStringLiteral("第%1行【%2】栏的“%3”不是有效的数字或超出可记录的范围（逗号只可作千位分隔符），"
                          "没有导入任何明细。")
        .arg(line)
        .arg(column, text);
}

}  // namespace

// Reads and judges the file without touching the grid. The content is filled only after every test
// has passed, so a false result leaves it as it was.
bool LineGrid::readLineFile(const QByteArray &data, LineFileContent &content, QString *error,
                            const ReadProgress &progress) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isImportText(data))
        return fail(notImportTextText());
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    bytes.clear();
    QList<LineFileRecord> records;
    int bad = 0;
    // bad is still 0 when the progress callback stopped the reading. The error is then an empty
    // string, which lets a caller tell a cancel from a faulty file.
    if (!parseLineFile(text, records, bad, progress))
        return fail(bad == 0 ? QString()
                             : QStringLiteral("第%1行的引号不成对，无法读取，没有导入任何明细。").arg(bad));
    if (records.isEmpty())
        return fail(emptyImportText());
    const int fields = int(m_columns.size());
    for (const LineFileRecord &rec : records)
        if (rec.fields.size() != fields)
            return fail(QStringLiteral("第%1行有%2个栏位，应为%3个，无法读取，没有导入任何明细。")
                            .arg(rec.line)
                            .arg(rec.fields.size())
                            .arg(fields));
    // Record 0 is the heading, so the number test starts with the next one. Messages name the
    // column by the file's own title.
    for (qsizetype r = 1; r < records.size(); ++r)
        for (int c = 1; c < fields; ++c)
            if (m_columns.at(c).type == LineColumnType::Number && !parseNumber(records.at(r).fields.at(c)))
                return fail(badImportedNumberText(records.at(r).line, records.first().fields.at(c),
                                                  records.at(r).fields.at(c)));
    content.titles = records.first().fields;
    content.rows.clear();
    content.rows.reserve(records.size() - 1);
    for (qsizetype r = 1; r < records.size(); ++r)
        content.rows.append(std::move(records[r].fields));
    return true;
}

// Reads from disk and parses, but leaves the grid alone; putLineFile can follow once the caller
// decides to take the content.
bool LineGrid::loadLineFile(const QString &fileName, LineFileContent &content, QString *error,
                            const ReadProgress &progress) const
{
    QByteArray data;
    if (!readImportFile(fileName, data, error))
        return false;
    return readLineFile(data, content, error, progress);
}

// Replaces titles and all rows with content that has been read before. No cell check runs and
// numbers are not reformatted; the texts stand as they were in the file.
void LineGrid::putLineFile(const LineFileContent &content)
{
    dropEdit();  // an open edit is dropped
    const int fields = int(m_columns.size());
    for (int c = 1; c < fields && c < content.titles.size(); ++c)
        setColumnTitle(c, content.titles.at(c));
    const int rows = int(content.rows.size());
    // The rows are made before the quiet fill, because the view must hear of a changed row count.
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(std::max(1, rows));
    // Every new cell would otherwise be a layout change of its own, each
    // costing the view a pass over all rows.
    fillQuietly([&] {
        for (int r = 0; r < rows; ++r) {
            const QStringList &cells = content.rows.at(r);
            // Empty cells get their item too, as typed cells have: writing
            // into a cell later is then no new item (a layout change).
            for (int c = 0; c < fields; ++c)
                m_model->setItem(r, c, new QStandardItem(c < cells.size() ? cells.at(c) : QString()));
        }
        // A file with only a heading leaves one empty line numbered 1.
        if (rows == 0)
            for (int c = 0; c < fields; ++c)
                m_model->setItem(0, c, new QStandardItem(c == 0 ? QStringLiteral("1") : QString()));
    });
    // Sent here because renumber() is not called: column 0 was filled from the file.
    emit rowsChanged();
}

bool LineGrid::fromLineFile(const QByteArray &data, QString *error, const ReadProgress &progress)
{
    LineFileContent content;
    // Nothing in the grid has changed yet when this fails.
    if (!readLineFile(data, content, error, progress))
        return false;
    putLineFile(content);
    return true;
}

bool LineGrid::exportLineFile(const QString &fileName, QString *error, const QSet<int> &emptyColumns) const
{
    // The write error converts to true when the file could not be written.
    if (const FileWriteError failed = writePrivateFile(fileName, toLineFile(emptyColumns))) {
        if (error)
            *error = fileWriteReason(failed);
        return false;
    }
    return true;
}

bool LineGrid::importLineFile(const QString &fileName, QString *error, const ReadProgress &progress)
{
    LineFileContent content;
    if (!loadLineFile(fileName, content, error, progress))
        return false;
    putLineFile(content);
    return true;
}

// The exchange format for other programs: column names instead of titles, and no row numbers. The
// cells pass through spreadsheetText, and fromCsv applies its counterpart when reading.
QByteArray LineGrid::toCsv() const
{
    QString out;
    QStringList names;
    for (int c = 1; c < m_columns.size(); ++c)
        names << csvField(m_columns.at(c).name);
    out += names.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < m_columns.size(); ++c)
            cells << csvField(spreadsheetText(text(r, c)));
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

// Takes rows from CSV with or without a heading line. All tests come before the first change to
// the model, so a refused text leaves the grid as it was. Accepted values are written with
// setText, without cell checks.
bool LineGrid::fromCsv(const QByteArray &csv, QString *error)
{
    if (!isImportText(csv)) {
        if (error)
            *error = notImportTextText();
        return false;
    }
    QByteArray bytes = csv;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<QStringList> lines = parseCsv(QString::fromUtf8(bytes));
    for (QStringList &fields : lines)
        for (QString &f : fields)
            f = fromSpreadsheetText(f);

    // Which grid column each field of a line goes to.
    QList<int> target;
    bool header = false;
    if (!lines.isEmpty()) {
        QList<int> byName;
        // Each heading is looked up by column name first, then by title. With column 1 named Code
        // and column 2 named Qty, the heading Qty,Note,Code gives the targets 2, -1, 1, and the
        // Note fields are ignored.
        for (const QString &f : lines.first()) {
            int c = columnOf(f.trimmed());
            for (int k = 1; c < 0 && k < m_columns.size(); ++k)
                if (!m_columns.at(k).title.isEmpty() && m_columns.at(k).title.compare(f.trimmed(), Qt::CaseInsensitive) == 0)
                    c = k;
            byName << c;
        }
        // One known name is enough to make the first line a heading; otherwise it is taken as
        // data.
        header = std::any_of(byName.cbegin(), byName.cend(), [](int c) { return c > 0; });
        if (header) {
            target = byName;
            lines.removeFirst();
        }
    }
    if (!header) {
        // Without a heading the first field goes to column 1, as the row number is not part of the
        // format.
        for (int c = 1; c < m_columns.size(); ++c)
            target << c;
        // Without a header the fields go by place: a line with more of them
        // than the grid has columns is another kind of file.
        for (int r = 0; r < lines.size(); ++r)
            if (lines.at(r).size() > target.size()) {
                if (error)
                    *error = QStringLiteral("第%1行有%2个栏位，多于明细的%3个栏位，无法读取，没有导入任何明细。")
                                 .arg(r + 1)
                                 .arg(lines.at(r).size())
                                 .arg(target.size());
                return false;
            }
    }

    // A number cell that is no number the books can hold changes nothing.
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList &fields = lines.at(r);
        for (int i = 0; i < fields.size() && i < target.size(); ++i) {
            const int c = target.at(i);
            if (c > 0 && m_columns.at(c).type == LineColumnType::Number && !parseNumber(fields.at(i))) {
                // With the heading removed, index 0 is the second record, hence the 2.
                if (error)
                    *error = badImportedNumberText(r + (header ? 2 : 1), m_columns.at(c).title, fields.at(i));
                return false;
            }
        }
    }

    m_model->removeRows(0, m_model->rowCount());
    // Short files are filled up with empty lines to the grid's minimum.
    m_model->setRowCount(std::max<int>(std::max(1, m_minRows), int(lines.size())));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList &fields = lines.at(r);
        // A line with fewer fields leaves its remaining cells empty; surplus fields under a
        // heading are ignored.
        for (int i = 0; i < fields.size() && i < target.size(); ++i)
            if (target.at(i) > 0)
                setText(r, target.at(i), fields.at(i));
    }
    renumber();
    return true;
}

bool LineGrid::exportCsv(const QString &fileName, QString *error) const
{
    if (const FileWriteError failed = writePrivateFile(fileName, toCsv())) {
        if (error)
            *error = fileWriteReason(failed);
        return false;
    }
    return true;
}

bool LineGrid::importCsv(const QString &fileName, QString *error)
{
    QByteArray data;
    if (!readImportFile(fileName, data, error))
        return false;
    // A file without a line is refused (the grid's empty rows stay).
    if (QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data).trimmed().isEmpty() &&
        isImportText(data)) {
        if (error)
            *error = emptyImportText();
        return false;
    }
    return fromCsv(data, error);
}

}  // namespace kelvo::ui

#include "moc_linegrid.cpp"
