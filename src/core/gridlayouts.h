#pragma once
// The column layouts of data grids (GridSetTable): rows per user, form,
// grid and field with the column's caption, width, visibility and order.
// A layout is its user's own: it changes what he sees and nobody else, on
// every screen he shows a grid on, pickers included (whose column settings
// need no right of a form), and it is made the first time he opens a grid.
// Its writes read no right of a form: the rows are the user's own display
// settings. They are written for the user the connection works for only,
// who may still log in (requireOwnUser), the default layout included.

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
// Only for the user the connection works for (db.actingUser(), set at
// login), who may log in, checked inside the transaction that writes: the
// number of another user, Admin's included, is refused with
// ownLayoutOnlyText(); on a connection that works for nobody (a tool, the
// set-up before anybody logs in) every number is refused with
// noLoggedInUserText(); a user without a rights row or employee row with
// noRightText(). A refusal throws RightRefused and stores nothing.
QString seedGridLayout(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                       const QStringList &fields);

// "表格格式只能为当前登录的用户本人建立！"
QString ownLayoutOnlyText();
// "尚未登录用户，无法建立表格格式！"
QString noLoggedInUserText();

// A column as a layout write stores it.
struct GridLayoutColumn {
    QString fieldNo;
    QString caption;  // storeGridOrder leaves it
    int width = 100;
    bool visible = true;  // storeGridOrder leaves it
};

// Stores the width and order (1-based, as given; a field given twice takes
// its last) of the user's stored columns of the grid; fields he has no row
// of are left out. Nothing when he has no rows of the grid. Only the fields
// whose rows differ are written (every row of such a field): a window
// closed as it was opened writes nothing.
void storeGridOrder(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                    const QList<GridLayoutColumn> &columns);
// Stores caption, width and visibility of each column given (the column
// settings dialog).
void storeGridColumns(db::Database &db, const QString &userNo, const QString &formName, const QString &gridName,
                      const QList<GridLayoutColumn> &columns);

}  // namespace kelvo
