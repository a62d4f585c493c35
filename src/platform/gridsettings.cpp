/*
 * Keeps two kinds of layout: the columns of data grids in a database table, and window bounds with
 * string-grid widths in the settings file. On the database side the stored rows are the source.
 * Building reads them, creating them first when there are none, and saving writes the grid's
 * present order and widths back. On the file side the public functions open one IniFile and pass
 * it to small shared helpers, so a form's bounds and widths lie in one section. User number,
 * decimals and file path are read from login() at each call.
 */
#include "platform/gridsettings.h"

#include "core/appcontext.h"
#include "core/gridlayouts.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/log.h"
#include "platform/session.h"
#include "db/database.h"
#include "platform/datagrid.h"
#include "platform/frmgridset.h"
#include "platform/messagebox.h"

#include <QMdiSubWindow>
#include <QTableView>

namespace kelvo::ui {

namespace {

const QString kSelectRows = QStringLiteral(
    "Select * From GridSetTable Where UserNo = :A1 And FormName = :A2 And GridName = :A3 Order by GridORD");

// The decimals are a pointer to a LoginState member, so the count is read from the login when a
// column is made. A grid built earlier keeps its old pattern until it is built again.
struct FormatRule {
    const char *type;
    int LoginState::*decimals;
    bool footer;
};

const FormatRule kRules[] = {
    {"Quantity", &LoginState::QuantityDecimals, true},
    {"UnitPrice", &LoginState::UnitPriceDecimals, false},
    {"Price", &LoginState::PriceDecimals, true},
    {"TotalPrice", &LoginState::TotalPriceDecimals, true},
};

GridColumn columnFromRow(const QSqlQuery &q)
{
    // A type word that matches no rule leaves displayFormat and footerSum at the defaults of
    // GridColumn.
    GridColumn c;
    c.fieldName = q.value(QStringLiteral("FieldNo")).toString();
    c.title = q.value(QStringLiteral("FieldChineseName")).toString();
    c.width = q.value(QStringLiteral("GridWidth")).toInt();
    c.visible = q.value(QStringLiteral("GridVisible")).toString().trimmed() == QLatin1String("1");
    c.fieldType = q.value(QStringLiteral("FieldType")).toString().trimmed();
    for (const FormatRule &r : kRules) {
        // The whole word is compared, not a part of it, so "UnitPrice" does not also pick up the
        // rule and footer sum of "Price".
        if (c.fieldType.compare(QLatin1String(r.type), Qt::CaseInsensitive) == 0) {
            c.displayFormat = GridDisplayPattern(login().*(r.decimals));
            c.footerSum = r.footer;
        }
    }
    return c;
}

db::Params rowKey(const QString &userNo, const QString &formName, const QString &gridName)
{
    return {{QStringLiteral("A1"), userNo}, {QStringLiteral("A2"), formName}, {QStringLiteral("A3"), gridName}};
}

}  // namespace

QList<GridColumn> StoredGridColumns(const QString &formName, const QString &gridName, db::Database *dbp)
{
    db::Database &db = dbp ? *dbp : appDb();
    QList<GridColumn> cols;
    // Database errors are not caught here; BuildGridColumns turns them into a message, other
    // callers must expect them.
    QSqlQuery q = db.exec(kSelectRows, rowKey(login().CurrentUserNo, formName, gridName));
    while (q.next())
        cols << columnFromRow(q);
    return cols;
}

bool BuildGridColumns(const QString &formName, DataGrid *grid, db::Database *dbp)
{
    db::Database &db = dbp ? *dbp : appDb();
    const QString userNo = login().CurrentUserNo;
    const QString gridName = grid->gridName();
    QList<GridColumn> cols;
    try {
        cols = StoredGridColumns(formName, gridName, &db);
        // An empty result means this user has no rows for the grid yet. After seeding, the rows
        // are read again, so the first build takes the same path as every later one.
        if (cols.isEmpty()) {
            // The user's rows come into being the first time the grid is built.
            const QString missing = seedGridLayout(db, userNo, formName, gridName, grid->fieldNames());
            if (!missing.isEmpty()) {
                msgError(QStringLiteral("栏位[") + missing + QStringLiteral("]没有建立对应关系表！"));
                return false;
            }
            cols = StoredGridColumns(formName, gridName, &db);
        }
    } catch (const std::exception &e) {
        msgError(QStringLiteral("表格格式设置有误！"), e);
        return false;
    }
    // Reached only with a complete list, so a failure above leaves the grid's present columns
    // alone.
    grid->setColumns(cols);
    return true;
}

void ApplyGridSettings(const QString &formName, DataGrid *grid, db::Database *dbp)
{
    db::Database &db = dbp ? *dbp : appDb();
    QSqlQuery q = db.exec(kSelectRows, rowKey(login().CurrentUserNo, formName, grid->gridName()));
    while (q.next()) {
        const int i = grid->columnIndex(q.value(QStringLiteral("FieldNo")).toString());
        // A stored field that the present result does not contain is passed over.
        if (i < 0)
            continue;
        grid->setColumnWidth(i, q.value(QStringLiteral("GridWidth")).toInt());
        grid->setColumnVisible(i, q.value(QStringLiteral("GridVisible")).toString().trimmed() == QLatin1String("1"));
    }
}

void SaveGridSettings(const QString &userNo, const QString &formName, DataGrid *grid, db::Database *dbp)
{
    // Without a database passed in, appDb() is asked for only once hasAppDb() confirms there is
    // one; otherwise the call ends quietly.
    if (!dbp && !hasAppDb())
        return;
    db::Database &db = dbp ? *dbp : appDb();
    try {
        QList<GridLayoutColumn> columns;
        // The order is carried by the position in this list; each entry has just the field name
        // and the width, so a changed visibility is not handed over here.
        for (int c : grid->visualColumns(false)) {
            const GridColumn col = grid->column(c);
            GridLayoutColumn l;
            l.fieldNo = col.fieldName;
            l.width = col.width;
            columns << l;
        }
        storeGridOrder(db, userNo, formName, grid->gridName(), columns);
    } catch (const std::exception &e) {
        // The layout is kept for the next time; nothing to tell the user.
        log::failure(e);
    }
}

void ShowGridSetDialog(const QString &formName, DataGrid *grid, QWidget *parent)
{
    // Stored before the dialog opens, because ApplyGridSettings sets widths from the stored rows
    // and would otherwise undo what the user has just dragged. After Cancel this stored layout
    // remains.
    SaveGridSettings(login().CurrentUserNo, formName, grid);
    TFrmGridSet dlg(parent);
    dlg.FormName = formName;
    dlg.GridName = grid->gridName();
    if (dlg.exec() == QDialog::Accepted)
        ApplyGridSettings(formName, grid);
}

// ---------------------------------------------------------------- window geometry

namespace {

QWidget *frameOf(QWidget *form)
{
    // Only the direct parent is looked at; a form without an MDI sub-window around it is its own
    // frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

// A maximised or minimised window has no place and size of its own: its
// kept bounds stay as they are (they are where it goes when restored).
bool hasOwnBounds(const QWidget *frame)
{
    return !(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
}

void saveBounds(IniFile &ini, QWidget *form)
{
    // Returning before the first write leaves the bounds of the last normal state in the file.
    if (!hasOwnBounds(frameOf(form)))
        return;
    const QString s = form->objectName();
    // Kept as loadBounds places it: a child window's frame in the area, a
    // window of its own by its client area (the frame the window manager
    // adds round it is not known before it is shown, so a place kept with
    // the frame came back a title bar higher every time).
    QWidget *frame = frameOf(form);
    const QPoint p = frame != form ? frame->pos() : form->geometry().topLeft();
    ini.writeInteger(s, QStringLiteral("Top"), p.y());
    ini.writeInteger(s, QStringLiteral("Left"), p.x());
    // The size is that of the form, not of its frame; loadBounds adds the frame's borders back.
    ini.writeInteger(s, QStringLiteral("ClientWidth"), form->width());
    ini.writeInteger(s, QStringLiteral("ClientHeigth"), form->height());
}

void loadBounds(const IniFile &ini, QWidget *form)
{
    const QString s = form->objectName();
    const int top = ini.readInteger(s, QStringLiteral("Top"), 140);
    const int left = ini.readInteger(s, QStringLiteral("Left"), 249);
    const int w = ini.readInteger(s, QStringLiteral("ClientWidth"), 933);
    const int h = ini.readInteger(s, QStringLiteral("ClientHeigth"), 585);
    QWidget *frame = frameOf(form);
    if (!hasOwnBounds(frame))
        return;
    if (frame != form) {
        // Must be measured before the form is resized. With a frame of 941 x 615 round a form of
        // 933 x 585 the extra is 8 x 30, so a stored 1000 x 600 gives a frame of 1008 x 630.
        const QSize extra = frame->size() - form->size();
        form->resize(w, h);
        frame->resize(QSize(w, h) + (extra.isValid() ? extra : QSize()));
        frame->move(left, top);
        // Resizing the frame can lay the form out anew, so the form is given its stored size once
        // more.
        form->resize(w, h);
    } else {
        form->setGeometry(left, top, w, h);
    }
}

void saveColumns(IniFile &ini, const QString &section, const QString &prefix, QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    const int n = grid->model()->columnCount();
    // Qt reports width 0 for a hidden column, so a hidden column is stored as 0.
    for (int c = 1; c < n; ++c)
        ini.writeInteger(section, prefix + QStringLiteral("Col") + QString::number(c), grid->columnWidth(c));
}

void loadColumns(const IniFile &ini, const QString &section, const QString &prefix, QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    const int n = grid->model()->columnCount();
    // Goes by the columns the model has now, so the grid must have been given its columns before
    // its widths are loaded.
    for (int c = 1; c < n; ++c)
        grid->setColumnWidth(c, ini.readInteger(section, prefix + QStringLiteral("Col") + QString::number(c), 100));
}

}  // namespace

void SaveFormBounds(QWidget *form)
{
    IniFile ini(login().ExePath);
    saveBounds(ini, form);
}

void LoadFormBounds(QWidget *form)
{
    const IniFile ini(login().ExePath);
    loadBounds(ini, form);
}

void SaveFormBoundsAndGrid(QWidget *form, QTableView *grid)
{
    IniFile ini(login().ExePath);
    saveBounds(ini, form);
    // The empty prefix gives the keys "Col1", "Col2" and so on. Load with the matching function,
    // since the two-grid variant uses other keys.
    saveColumns(ini, form->objectName(), QString(), grid);
}

void LoadFormBoundsAndGrid(QWidget *form, QTableView *grid)
{
    const IniFile ini(login().ExePath);
    loadBounds(ini, form);
    loadColumns(ini, form->objectName(), QString(), grid);
}

void SaveFormBoundsAndGrids(QWidget *form, QTableView *grid1, QTableView *grid2)
{
    IniFile ini(login().ExePath);
    saveBounds(ini, form);
    // The object name separates the two grids within one section, so they need different names; a
    // null grid is skipped by saveColumns.
    saveColumns(ini, form->objectName(), grid1 ? grid1->objectName() : QString(), grid1);
    saveColumns(ini, form->objectName(), grid2 ? grid2->objectName() : QString(), grid2);
}

void LoadFormBoundsAndGrids(QWidget *form, QTableView *grid1, QTableView *grid2)
{
    const IniFile ini(login().ExePath);
    loadBounds(ini, form);
    loadColumns(ini, form->objectName(), grid1 ? grid1->objectName() : QString(), grid1);
    loadColumns(ini, form->objectName(), grid2 ? grid2->objectName() : QString(), grid2);
}

}  // namespace kelvo::ui
