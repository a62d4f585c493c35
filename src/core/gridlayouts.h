#pragma once
// The column layouts of data grids (GridSetTable): rows per user, form,
// grid and field with the column's caption, width, visibility and order.
// A layout is its user's own: it changes what he sees and nobody else, on
// every screen he shows a grid on, pickers included (whose column settings
// need no right of a form), and it is made the first time he opens a grid.
// Its writes read no right: the rows are the user's own display settings,
// and a user without rights cannot log in to have a grid.

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// Makes the user's rows of the grid when he has none: one per field (the
// row version column "UserEditFlag" left out), caption and type from the
// field dictionary (DBFieldTable; a row "<form>.<field>" gives the caption
// on that one screen), width 100, shown, in the order given. Returns the
// first field without a dictionary row (nothing stored); empty otherwise.
QString seedGridLayout(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                       const QStringList &fields);

// A column as a layout write stores it.
struct GridLayoutColumn {
    QString fieldNo;
    QString caption;  // storeGridOrder leaves it
    int width = 100;
    bool visible = true;  // storeGridOrder leaves it
};

// Stores the width and order (1-based, as given) of the user's stored
// columns of the grid; fields he has no row of are left out. Nothing when
// he has no rows of the grid.
void storeGridOrder(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                    const QList<GridLayoutColumn> &columns);
// Stores caption, width and visibility of each column given (the column
// settings dialog).
void storeGridColumns(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                      const QList<GridLayoutColumn> &columns);

}  // namespace kelvo
