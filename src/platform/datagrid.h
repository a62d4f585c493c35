#pragma once
// DataGrid: the program's data-aware grid. It shows an in-memory copy of a
// query result (all rows are read when the grid is opened) in a table view
// with row numbers, movable and resizable columns, sorting by a click on a
// column title, an optional footer row with column sums, and the exports of
// the list and query windows.
//
// Typical use in a list or query window:
//
//   auto *grid = new kelvo::ui::DataGrid(this);        // object name "DBGridEh1"
//   grid->open(QStringLiteral("Select * From WarehouseView Order by WarehouseNo"));
//   kelvo::ui::BuildGridColumns(objectName(), grid);    // user's layout (gridsettings.h)
//   ...
//   QString no = grid->currentValue(QStringLiteral("WarehouseNo")).toString();
//   ...
//   kelvo::ui::SaveGridSettings(kelvo::login().CurrentUserNo, objectName(), grid);  // on close
//
// Data: open() runs a statement with bound parameters (on appDb() unless a
// database is given) and reopen() runs it again; loadFrom() copies an
// already executed query or a QSqlQueryModel; setRows() fills the grid from
// plain values. Field names are the schema's spelling (Database::fieldName);
// every look-up by field name ignores case.
//
// Columns: without columns of its own the grid shows every field of the
// result under its field name. setColumns() replaces the column list (the
// grid-settings operations do this); each column names the field it shows, a
// title, a width, visibility, the type word of the field dictionary, a
// number display pattern ("#,###,###,###,###.00") and whether the footer
// shows its sum. The user may drag columns to another position; columns()
// keeps the list in the order it was set, visualColumns() in the order shown.
//
// Rows: currentRow() is the row the cursor is on (-1 when the result is
// empty); sorting keeps the cursor on the same record.

#include "base/money.h"
#include "db/database.h"
#include "platform/rowstore.h"

#include <QElapsedTimer>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QTableView;
class QSqlQueryModel;
class QAbstractItemModel;

namespace kelvo::db {
class RowReader;
}

namespace kelvo::ui {

struct GridColumn {
    QString fieldName;      // dataset field the column shows
    QString title;          // column caption
    int width = 100;        // pixels
    bool visible = true;
    QString fieldType;      // type word of DBFieldTable ("Quantity", "datetime", "string" ...); may be empty
    QString displayFormat;  // number pattern such as "#,###,###,###,###.00"; empty: value as it comes
    bool footerSum = false; // the footer row shows the column's sum (with displayFormat)
};

// Formats a number with a display pattern: ',' groups thousands, '0' forces
// a digit, '#' shows a digit only when significant, the characters after '.'
// give the decimals. "#,###.00": 1234.5 -> "1,234.50", 0.5 -> ".50".
QString formatWithPattern(double value, const QString &pattern);
// The same for an amount, exactly (rounded half away from zero).
QString formatWithPattern(Money value, const QString &pattern);

// A footer's sum taken elsewhere: an amount exactly, anything else (a
// quantity, a count of units) as a number.
struct FooterSum {
    FooterSum(double n = 0) : number(n) {}
    FooterSum(Money a) : amount(a), number(a.toDouble()) {}
    std::optional<Money> amount;
    double number = 0;
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // --- data ---
    // Runs the statement and shows its rows; throws db::DbError.
    void open(const QString &sql, const db::Params &params = {}, db::Database *db = nullptr);
    // Runs the last statement of open() again (keeps columns and sort order).
    void reopen();
    void loadFrom(QSqlQuery &query, db::Database *db = nullptr);
    void loadFrom(QSqlQueryModel *model);
    void setRows(const QStringList &fieldNames, const QList<QVariantList> &rows);
    // As setRows, from rows already held in a store (taken as they are).
    void setStore(const QStringList &fieldNames, RowStore rows);
    // Empties the grid (no fields, no rows).
    void clear();
    QString sql() const { return m_sql; }
    db::Params params() const { return m_params; }

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &fieldName) const;  // -1 when the result has no such field
    bool hasField(const QString &fieldName) const { return fieldIndex(fieldName) >= 0; }
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    QVariant value(int row, const QString &fieldName) const;
    QVariantList rowValues(int row) const;

    int currentRow() const;
    void setCurrentRow(int row);
    QVariant currentValue(const QString &fieldName) const;

    // --- columns ---
    QList<GridColumn> columns() const { return m_columns; }
    void setColumns(const QList<GridColumn> &columns);
    // The columns of the next result shown (the user's layout, read before
    // its rows): taken, as setColumns() sets them, when that result is
    // shown (showLoaded, setRows, ...), so that the view is reset and its
    // columns laid out once with the rows. setColumns() and resetColumns()
    // before then drop them.
    void setColumnsForNextResult(const QList<GridColumn> &columns);
    // Back to one column per field under its field name.
    void resetColumns();
    int columnCount() const { return m_columns.size(); }
    int columnIndex(const QString &fieldName) const;  // -1 when no column shows the field
    GridColumn column(int index) const;                // with the width currently shown
    void setColumnVisible(int index, bool visible);
    void setColumnWidth(int index, int width);
    void setColumnTitle(int index, const QString &title);
    // Column indexes (into columns()) in the order shown; visibleOnly leaves hidden ones out.
    QList<int> visualColumns(bool visibleOnly = false) const;
    // Moves a column to a display position (0-based), as a user's drag does.
    void moveColumn(int index, int visualPosition);

    // --- footer and sorting ---
    // Sum of the field over all rows (non-numeric values count as 0).
    double sum(const QString &fieldName) const;
    // The same exactly, where every value summed is a number of at most
    // four decimals and the sum is within money's range.
    std::optional<Money> exactSum(const QString &fieldName) const;
    // The footer text of a column: its formatted sum, or empty. A quantity
    // column's sum is shown only while every row is of one unit (ItemUnit):
    // quantities of 箱 and 个 do not add up.
    QString footerText(int index) const;
    // The key of setFooterSums() that carries the number of different units
    // among the rows of the whole result.
    static QString unitCountKey() { return QStringLiteral("#units"); }
    bool footerVisible() const;
    // Footer rules of a screen, kept whatever columns are laid out: the
    // fields whose sum means nothing (a running balance) have an empty
    // footer; with a kind field (the documents' kind of a list of several
    // kinds), an amount column ("Price", "TotalPrice") shows its sum only
    // while every row held is of one kind, as a quantity's only in one unit.
    void setUnsummedFields(const QStringList &fields);
    // Fields whose columns widen to their widest text whenever rows are
    // shown (never narrower than the layout gives them): a number that
    // must be read whole.
    void setWholeTextFields(const QStringList &fields);
    void setFooterKindField(const QString &field);
    // Sorts the rows in memory; the cursor stays on its record.
    void sortBy(const QString &fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Text shown in a cell (display pattern applied).
    QString displayText(int row, int columnIndex) const;

    // --- results read in slices (large query results) ---
    // Appends rows of the same fields to the rows held; the cursor stays.
    void appendRows(const QList<QVariantList> &rows);
    // A new result read from a query in parts: loadFields() drops the rows
    // held and takes the new fields, appendFrom() reads rows, showLoaded()
    // shows the rows read so far as the new result (as setRows does);
    // appendFrom() after it appends rows to the result shown.
    void loadFields(const QStringList &fieldNames);
    void showLoaded();
    // Reads up to maxRows rows of an executed query (all with maxRows < 0),
    // and stops early after maxNsecs (when > 0) so that the window stays
    // responsive. Returns the rows read; *ended is set when the query has
    // no more rows. Rows read in such slices reach the view a few times a
    // second rather than after every slice (each time the view lays out
    // and paints itself again); the last slice and any other change show
    // them at once.
    int appendFrom(QSqlQuery &query, int maxRows, qint64 maxNsecs, bool *ended);
    // The same from a reader. A DbError of the reader is thrown after the
    // rows read before it have been appended. With maxNsecs, a row that
    // has not come from the server within the time left ends the slice
    // (not the result) instead of holding the caller.
    int appendFrom(db::RowReader &reader, int maxRows, qint64 maxNsecs, bool *ended);
    // Shows rows read in slices that the view has not shown yet (for a
    // result left before its end).
    void announceRows();
    // Room for this many rows in all (a hint; more rows still fit).
    void reserveRows(int rows) { m_store.reserve(rows); }
    // Footer sums taken elsewhere (from the database), by field name; until
    // the next load they replace the sums of the rows held.
    void setFooterSums(const QHash<QString, FooterSum> &sums);
    // While the sums of a result still coming are not known, the footer
    // says so instead of showing the sums of the rows held.
    void setFooterPending(bool pending);
    bool footerPending() const { return m_footerPending; }
    // Bytes held for the rows (approximate).
    qint64 rowBytes() const { return m_store.bytes(); }
    // With a handler, a title click asks it to sort (a result read in slices
    // is sorted by running its statement again) instead of sorting the rows
    // held; setSortMarker then shows the order it gave.
    using SortHandler = std::function<void(const QString &fieldName, Qt::SortOrder order)>;
    void setSortHandler(SortHandler handler) { m_sortHandler = std::move(handler); }
    void setSortMarker(const QString &fieldName, Qt::SortOrder order);

    // --- a tick column ---
    // The column of `fieldName` shows a tick box per row instead of its
    // value. The owner keeps the ticks: `checked` gives a row's state, and a
    // click on the box (or Space on the cell) calls `toggle` with the new one.
    using CheckState = std::function<bool(int row)>;
    using CheckToggle = std::function<void(int row, bool checked)>;
    void setCheckColumn(const QString &fieldName, CheckState checked, CheckToggle toggle);
    // Repaints the ticks after the owner changed them itself.
    void refreshChecks();

    // --- a typed column ---
    // The column of `fieldName` may be typed into (a click on a selected
    // cell, F2 or a key). `accept` gets the typed text and gives the value
    // to keep, or nullopt to refuse it (the cell keeps its value); the grid
    // keeps the value among its rows, so value() reads what was typed.
    using CellAccept = std::function<std::optional<QVariant>(int row, const QString &typed)>;
    void setEditableColumn(const QString &fieldName, CellAccept accept);
    // Sets a value of the rows as if it had been typed (no check).
    void setValue(int row, const QString &fieldName, const QVariant &value);

    // --- settings and export ---
    // The form whose settings the grid uses (GridSetTable, settings file);
    // defaults to the object name of the grid's window.
    void setFormName(const QString &formName) { m_formName = formName; }
    QString formName() const;
    QString gridName() const { return objectName(); }

    // Xls: an XML spreadsheet (the 2003 XML format spreadsheet programs open
    // from an .xls name); Xlsx: an Office Open XML workbook.
    enum class ExportFormat { Xls, Csv, Html, Rtf, Text, Xlsx };
    // Writes the visible columns in the order shown and all rows; the
    // title row first. Returns false (and leaves errorString()) on failure.
    bool exportTo(const QString &fileName, ExportFormat format);
    // The file types list windows offer for their export, in the order of
    // the save dialog: workbook (.xlsx), delimited text (.csv), web page
    // (.htm), Word (.rtf), text (.txt). Each writes its own format.
    struct ExportType {
        ExportFormat format;
        QString suffix;  // without the dot
        QString filter;  // save-dialog filter
    };
    static const QList<ExportType> &exportTypes();
    // The suffix a format's file carries.
    static QString exportSuffix(ExportFormat format);
    // The name an export writes to: the typed name with "." + suffix added
    // unless it ends with it already ("销售" becomes "销售.xlsx").
    static QString exportFileName(const QString &typed, const QString &suffix);
    QString errorString() const { return m_error; }

    QTableView *view() const { return m_view; }
    QAbstractItemModel *model() const;

signals:
    void currentRowChanged(int row);
    // A row double-clicked: a command, sent once the window's typed
    // entries are taken (commandguard.h), never when a box refused.
    void rowDoubleClicked(int row);
    void dataReloaded();
    void columnsChanged();

private:
    // `ready`, when given, is asked before each row for how long it may
    // wait for it; false ends the slice (the rows are not at their end).
    int appendRowsOf(const std::function<bool()> &next, const std::function<void()> &take, int maxRows, qint64 maxNsecs,
                     bool *ended, const std::function<bool(qint64)> &ready = {});
    friend class GridModel;
    friend class GridFooter;
    void afterLoad(int keepRow);
    void loadStore(const QStringList &fields, const QList<QVariantList> &rows);
    // Stored row of a row shown.
    int stored(int row) const { return m_order.empty() ? row : m_order[static_cast<size_t>(row)]; }
    int fieldOfColumn(int column) const;
    void applyColumnLayout();
    void titleClicked(int logicalIndex);

    class GridModel *m_model = nullptr;
    class GridFooter *m_footer = nullptr;
    QTableView *m_view = nullptr;
    QStringList m_fields;
    RowStore m_store;
    std::vector<int> m_order;         // rows shown -> stored rows; empty: as stored
    mutable QList<int> m_columnFields;  // column -> field index, rebuilt when empty
    // Sums of the rows held, by field, taken as the rows come (a painting
    // adds only the rows that came since the last), and whether the rows
    // seen so far have more than one unit.
    mutable QHash<int, RowStore::RunningSum> m_sums;
    struct UnitsSeen {
        int rows = 0;
        QString first;
        bool differ = false;
    };
    mutable UnitsSeen m_units;
    bool unitsDiffer() const;
    // The same over the kind field (setFooterKindField), on the rows held.
    mutable UnitsSeen m_kinds;
    bool kindsDiffer() const;
    // Whether the footer shows the sum of the column.
    bool sumsColumn(int index) const;
    QStringList m_unsummedFields;  // lower case
    QStringList m_wholeTextFields;  // lower case
    void widenForWholeText(int firstRow, int lastRow);
    QString m_kindField;
    // Brings the footer's sums up to the rows held.
    void addRowsToSums() const;
    bool m_footerPending = false;
    bool m_fresh = false;  // loadFields() without showLoaded() yet
    // Rows at the end of the store that the view has not been told of yet,
    // and since when the view last heard of new rows.
    int m_unannounced = 0;
    QElapsedTimer m_announcedAt;
    QList<GridColumn> m_columns;
    bool m_ownColumns = false;
    std::optional<QList<GridColumn>> m_nextColumns;  // setColumnsForNextResult()
    QString m_sql;
    db::Params m_params;
    db::Database *m_db = nullptr;
    QString m_formName;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_error;
    QHash<QString, FooterSum> m_footerSums;  // lower-case field name -> sum
    // The footer sum taken elsewhere for the field, if any; the running sum
    // of the rows held (brought up to date), or none for an unknown field.
    const FooterSum *takenSum(const QString &fieldName) const;
    const RowStore::RunningSum *heldSum(const QString &fieldName) const;
    SortHandler m_sortHandler;
    QString m_checkField;
    CheckState m_checkState;
    CheckToggle m_checkToggle;
    QString m_editField;
    CellAccept m_editAccept;
};

}  // namespace kelvo::ui
