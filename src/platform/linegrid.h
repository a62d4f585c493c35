#pragma once
// LineGrid: the editable line grid of the bill and document screens. Column
// 0 holds the row numbers (1 to n, renewed after every row operation);
// columns 1..n are the caller's, each with a field name, a title, a type and
// whether it may be typed into. Every cell holds text; number columns are
// formatted with their decimals when a number is typed or set, and number()
// reads a cell back (a cell that is no number reads nullopt, so the screen
// can refuse to save it). A number typed into a number cell with more
// places than the column keeps is refused with the boxes' message named by
// the column's title ("单价录入有误：最多只可录入2位小数，请您重新录入！")
// and the cell keeps what it held.
//
// Editing happens only in edit mode, only in columns marked editable and
// shown: a column hidden by the user (width 0) is never editable. Enter
// moves to the next cell; moving on past the last cell of the last row adds
// an empty row (edit mode). Even data rows (2, 4, ...) are painted light
// grey outside the row-number column.
//
// Hooks that make a screen's behaviour:
// - setCellCheck(col, check): runs whenever an edited value of the column is
//   committed (typed into the cell, chosen from its list, or passed to
//   commitCell). The check may look the value up, fill other cells of the
//   row, ask the user, and then accepts the value, puts back the one before
//   or empties the cell. This is where type-ahead lives: the item-number
//   column of a bill resolves a typed number, bar code or quick code.
// - setChoiceList(col, list): a choice column's values per row (the units
//   of the row's item), read each time the list is opened.
// - cellSelected / cellLeft: the cursor came to or left a cell (status-line
//   hints, amounts recomputed when a row is left).
// - setCellLock(lock): per-row locks on top of the column's flags; the lock
//   says whether this cell of this row may be edited now (lines linked to a
//   source order or a statement keep their item, unit or amounts).
//
// Column widths are kept by LoadFormBoundsAndGrid / SaveFormBoundsAndGrid
// (keys "Col" + n of the form's section); call hideZeroWidthColumns() after
// loading so that a stored width of 0 hides its column. A hidden column
// reports width 0, so it is stored as 0 again. hideColumnByUser hides or
// shows a column at the user's request and writes its width (0 or 60) into
// the form's section at once.
//
// CSV: exportCsv writes a header line of the field names and one line per
// row (columns 1..n, no row numbers), UTF-8 with a byte-order mark, fields
// quoted where they need it. importCsv reads such a file back in place of
// the rows: header names pick the columns (names or titles, case ignored;
// unknown names are skipped), a file without a header line is read by
// position. Of the cells only the number columns' are checked on import:
// a cell that parseNumber refuses (no number, not finite, beyond money's
// range, a comma anywhere but between thousands) changes nothing, and the
// error names the file's line and the column; saving checks the rest.
//
// The line file of the document forms is a second layout: the first line
// holds the column titles with an empty first field, then one line per row
// with the row number first and every column after it, each cell as it is
// shown; an empty cell is written as "", a cell holding a quote, comma or
// line break is quoted with its quotes doubled; lines end with CR LF.
// Reading it takes the titles and the row numbers from the file and makes
// as many rows as the file has lines (at least one). A file that is not
// exactly this layout (a line with another number of fields, a broken
// quote, a number cell as importCsv refuses it) changes nothing, and the
// error names the line (and the column). The file may also be read apart
// (readLineFile, loadLineFile: the work that can be stopped or refused) and
// put in place later in one step (putLineFile); a long file goes in
// quietly, the view told once.

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>

class QStandardItemModel;

namespace kelvo::ui {

enum class LineColumnType {
    Text,    // any text
    Number,  // a number with `decimals` places (thousands separators accepted)
    Choice,  // one of the row's choice list (the units of the row's item)
    Item,    // an item number; typed as text, resolved by the column's check
    Date,    // a date, kept as yyyy-MM-dd, typed or chosen in a date editor
    YesNo,   // "Y" or "N", shown as a check box
    List,    // one of a fixed list of values (setFixedList)
};

struct LineColumn {
    QString name;   // field the column holds ("ItemNo")
    QString title;  // header caption
    LineColumnType type = LineColumnType::Text;
    int decimals = 0;       // Number: places shown
    bool editable = false;  // may be typed into in edit mode
    int width = 100;        // pixels
};

class LineGrid : public QTableView {
    Q_OBJECT
public:
    explicit LineGrid(QWidget *parent = nullptr);
    ~LineGrid() override;

    // --- columns (index 0 is the row-number column) ---
    void setColumns(const QList<LineColumn> &columns);
    int columnCount() const;
    LineColumn column(int col) const;
    int columnOf(const QString &name) const;  // case ignored; -1 when unknown
    void setColumnTitle(int col, const QString &title);
    void setColumnDecimals(int col, int decimals);
    // Read-only by the screen (modes) on top of the column's own flag.
    void setColumnEditable(int col, bool editable);
    bool isColumnEditable(int col) const;
    // A column the user hides has width 0; showing it again gives `width`.
    void setColumnShown(int col, bool shown, int width = 60);
    bool isColumnShown(int col) const;
    void hideZeroWidthColumns();
    // The user hides (width 0) or shows (width 60) a column: the width is
    // written at once as keyPrefix + n into the section of the settings
    // file (login().ExePath). A hidden column is never editable.
    void hideColumnByUser(int col, bool hide, const QString &section,
                          const QString &keyPrefix = QStringLiteral("Col"));

    // --- rows ---
    int rowCount() const;
    void setMinimumRows(int rows) { m_minRows = rows; }
    int minimumRows() const { return m_minRows; }
    // Every row removed, then the minimum of empty rows.
    void clearRows();
    // Adds empty rows until there are `rows`.
    void ensureRows(int rows);
    int appendRow();
    void insertRowBefore(int row);
    // Removes the row; the only row left is emptied instead.
    void deleteRow(int row);
    // Removes the rows at the end whose cell in keyColumn is empty; at
    // least one row stays.
    void removeTrailingRows(int keyColumn);
    // Number of rows up to the last one with text in keyColumn.
    int usedRows(int keyColumn) const;

    // --- cells ---
    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // Empties columns 1..n of the row.
    void clearRow(int row);
    // Runs `fill`, which writes many cells (a document being loaded), and
    // tells the view of them once at the end instead of cell by cell. The
    // rows must be there before; checks do not run.
    void fillQuietly(const std::function<void()> &fill);
    // A number cell's value; an empty cell is 0, text that is no number
    // (parseTypedNumber: commas only between thousands, nothing beyond
    // money's range) gives nullopt.
    std::optional<double> number(int row, int col) const;
    // Writes the value with the column's decimals ("0.00").
    void setNumber(int row, int col, double value);
    static std::optional<double> parseNumber(const QString &text);
    // The value in the column's format ("0." + zeros), as the cell shows it.
    QString formatNumber(int col, double value) const;

    // --- editing ---
    // Leaving edit mode drops an open cell edit.
    void setEditMode(bool on);
    // Commits an open cell edit (its check runs), as saving needs.
    void finishEditing();
    bool editMode() const { return m_editMode; }
    bool isCellEditable(int row, int col) const;
    // Per-row lock: true when this cell of this row may be edited (asked
    // only for cells whose column is editable); none installed: all may.
    using CellLock = std::function<bool(int row, int col)>;
    void setCellLock(CellLock lock);

    // Accept keeps the value; Revert puts back the one before; Clear empties
    // the cell; Refuse leaves the typed value in the cell but refuses it:
    // the cursor stays and the cell editor opens again on it.
    enum class EditResult { Accept, Revert, Clear, Refuse };
    using CellCheck = std::function<EditResult(int row, int col, const QString &typed, const QString &before)>;
    void setCellCheck(int col, CellCheck check);
    using ChoiceList = std::function<QStringList(int row)>;
    void setChoiceList(int col, ChoiceList list);
    QStringList choices(int row, int col) const;
    // The values of a List column.
    void setFixedList(int col, const QStringList &values);
    // An edited value arriving in a cell, as the cell editor commits it:
    // the cell takes the value and the column's check runs. Nothing happens
    // when the value equals the cell's. True when the value was kept.
    bool commitCell(int row, int col, const QString &value);

    // --- cursor ---
    int currentLine() const;    // row of the cursor, -1 without one
    int currentColumn() const;  // column of the cursor, -1 without one
    void moveToCell(int row, int col);
    // Enter: the next cell the cursor may stop in (in edit mode the next
    // editable one); past the end of the last row a new row in edit mode.
    void moveToNextCell();

    // --- CSV ---
    QByteArray toCsv() const;
    // Replaces the rows by the file's lines (at least the minimum rows).
    bool fromCsv(const QByteArray &csv, QString *error = nullptr);
    bool exportCsv(const QString &fileName, QString *error = nullptr) const;
    bool importCsv(const QString &fileName, QString *error = nullptr);

    // --- the line file of the document forms ---
    // emptyColumns: columns written as empty cells (prices a user may not see).
    QByteArray toLineFile(const QSet<int> &emptyColumns = {}) const;
    // A line file read apart from the grid: the titles (index 0 empty) and
    // the rows, each with its row number first and a cell per column.
    struct LineFileContent {
        QStringList titles;
        QList<QStringList> rows;
    };
    // Told of the lines read so far and of the lines of the file (about);
    // false stops the reading.
    using ReadProgress = std::function<bool(qint64 done, qint64 total)>;
    // Reads a line file against the grid's columns; the grid is not touched.
    // False with the reason in `error` when the file cannot be read, or with
    // `error` empty when `progress` stopped it.
    bool readLineFile(const QByteArray &data, LineFileContent &content, QString *error = nullptr,
                      const ReadProgress &progress = {}) const;
    bool loadLineFile(const QString &fileName, LineFileContent &content, QString *error = nullptr,
                      const ReadProgress &progress = {}) const;
    // Puts read titles and rows in place of the grid's in one step (at
    // least one row), telling the view once.
    void putLineFile(const LineFileContent &content);
    // Replaces titles and rows by the file's; false (nothing changed) with
    // the reason in `error` when the file cannot be read or `progress`
    // stopped it.
    bool fromLineFile(const QByteArray &data, QString *error = nullptr, const ReadProgress &progress = {});
    bool exportLineFile(const QString &fileName, QString *error = nullptr, const QSet<int> &emptyColumns = {}) const;
    bool importLineFile(const QString &fileName, QString *error = nullptr, const ReadProgress &progress = {});
    // A date cell's text in the kept form (yyyy-MM-dd); text that is no
    // date comes back unchanged.
    static QString normalizeDate(const QString &text);

    QColor evenRowColor = QColor(240, 240, 240);

signals:
    void cellSelected(int row, int col);
    void cellLeft(int row, int col, int newRow, int newCol);
    void cellCommitted(int row, int col);
    // A cell double-clicked: a command, sent once the window's typed
    // entries are taken (commandguard.h), never when a box refused.
    void cellDoubleClicked(int row, int col);
    void rowsChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class LineGridDelegate;
    friend class LineGridModel;
    void renumber();
    void dropEdit();
    void stageEdit(int row, int col, const QString &value);
    QList<LineColumn> m_columns;  // index 0: the row-number column
    QList<bool> m_screenEditable;
    QList<CellCheck> m_checks;
    QList<ChoiceList> m_lists;
    CellLock m_lock;
    QStandardItemModel *m_model = nullptr;
    int m_minRows = 1;
    bool m_editMode = false;
    bool m_committing = false;
    bool m_refused = false;  // the last commit ended with Refuse
    bool m_placesRefused = false;  // the last commit had more places than the column keeps
    struct Pending {
        bool set = false;
        int row = -1, col = -1;
        QString value;
    } m_pending;
};

}  // namespace kelvo::ui
