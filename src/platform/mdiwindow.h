#pragma once
// The child windows of the main window (an MDI frame).
//
// A screen whose window opens maximised says so once, in its constructor
// (setOpensMaximised); every other screen opens at its kept place and size
// (LoadFormBounds), except over a maximised screen in front, where it opens
// maximised too (its tool bar then covers the one behind). The home page
// lies behind every screen (setLiesBehind): a screen opened over it opens
// as its own screen says. Each child keeps its own state: opening, activating or
// closing one window never maximises, restores or moves another
// (prepareMdiArea sets the frame up for that).

#include <QKeySequence>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kelvo::ui {

void setOpensMaximised(QWidget *form, bool on = true);
bool opensMaximised(const QWidget *form);
void setLiesBehind(QWidget *form);
// Whether a window opened now in `area` opens maximised: its screen says
// so, or the screen in front is maximised and does not lie behind.
bool opensMaximisedIn(const QMdiArea *area, const QWidget *form);

// The main window's MDI area: activating a window leaves its state (and
// that of every other window) as it is; closing the active window
// activates the one that was active before it. A window's own Close key
// is windowCloseKey() (Ctrl+F4), never a key a screen uses.
void prepareMdiArea(QMdiArea *area);
QKeySequence windowCloseKey();

// A window opened at its kept (or first) place and size is moved and
// made smaller where it would reach past the area (a smaller screen than
// it was kept on), down to what its layout needs; the area scrolls to a
// window that needs more than it has.
void fitInArea(QMdiSubWindow *frame);

// A window of its own (a dialog, the main window, the report designer)
// lies on the work area of its screen, its frame included: made smaller
// where it is larger, down to what its layout needs, and moved in where it
// reaches past an edge. Before the window manager has framed it, a title
// bar and thin borders are allowed for.
void fitOnScreen(QWidget *window);
// Fits every window of its own as it is shown (an application-wide filter).
void keepWindowsOnScreen();

}  // namespace kelvo::ui
