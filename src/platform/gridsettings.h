#pragma once
// Grid and window settings.
//
// Data grids keep their columns per login user, form and grid in
// GridSetTable: caption, width, visibility and order. The rows of a grid are
// created the first time it is built, from the fields of its result and the
// field dictionary DBFieldTable (caption and type word; a row named
// "<form>.<field>" gives the caption the field has on that one screen). The type word gives
// the number pattern and the footer sum: "Quantity" (QuantityDecimals, sum),
// "UnitPrice" (UnitPriceDecimals, no sum), "Price" (PriceDecimals, sum) and
// "TotalPrice" (TotalPriceDecimals, sum).
//
// Usual sequence in a list or query window: open the grid's result, then
// BuildGridColumns; the column-settings command runs ShowGridSetDialog
// (SaveGridSettings, the dialog, ApplyGridSettings on OK); closing the window
// runs SaveGridSettings again.
//
// Windows keep their place and size, and the string grids of the document
// forms their column widths, in the settings file under the form's object
// name: Top, Left, ClientWidth and "ClientHeigth" (so spelt) with the
// defaults 140, 249, 933 and 585; "Col" + n for column n (n >= 1; column 0,
// the row numbers, is not kept), or grid name + "Col" + n for forms with two
// string grids; 100 when missing.

#include <QList>
#include <QString>

class QTableView;
class QWidget;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

class DataGrid;
struct GridColumn;

// The user's stored columns of a form's grid, in their order (empty while
// the rows are not made yet: BuildGridColumns makes them from a result).
// A window whose rows exist lays them out with its first rows
// (DataGrid::setColumnsForNextResult). Throws db::DbError.
QList<GridColumn> StoredGridColumns(const QString &formName, const QString &gridName, db::Database *db = nullptr);
// Creates the user's rows on first use and rebuilds the grid's columns from
// them. A result field without a dictionary row stops the first build with
// "栏位[<field>]没有建立对应关系表！" (nothing stored, columns unchanged); any
// other failure shows "表格格式设置有误！". True when the columns were built.
// The database defaults to appDb(), the user to login().CurrentUserNo.
bool BuildGridColumns(const QString &formName, DataGrid *grid, db::Database *db = nullptr);
// Sets visibility and width of the grid's columns from the stored rows
// (order and captions stay as they are until the next build).
void ApplyGridSettings(const QString &formName, DataGrid *grid, db::Database *db = nullptr);
// Stores the columns' current widths and order (1-based, as shown); does
// nothing when the grid has no rows yet; failures are silent.
void SaveGridSettings(const QString &userNo, const QString &formName, DataGrid *grid, db::Database *db = nullptr);
// The column-settings command of a list window: stores the current layout,
// shows TFrmGridSet for the form and grid, and applies it on OK.
void ShowGridSetDialog(const QString &formName, DataGrid *grid, QWidget *parent = nullptr);

// Window geometry in the settings file (login().ExePath). A form shown
// inside the main window keeps the place of its MDI sub-window.
void SaveFormBounds(QWidget *form);
void LoadFormBounds(QWidget *form);
void SaveFormBoundsAndGrid(QWidget *form, QTableView *grid);
void LoadFormBoundsAndGrid(QWidget *form, QTableView *grid);
void SaveFormBoundsAndGrids(QWidget *form, QTableView *grid1, QTableView *grid2);
void LoadFormBoundsAndGrids(QWidget *form, QTableView *grid1, QTableView *grid2);

}  // namespace kelvo::ui
