#pragma once
// The child windows of the main window (an MDI frame).
//
// A screen whose window opens maximised says so once, in its constructor
// (setOpensMaximised); every other screen opens at its kept place and size
// (LoadFormBounds). Each child keeps its own state: opening, activating or
// closing one window never maximises, restores or moves another
// (prepareMdiArea sets the frame up for that).

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kelvo::ui {

void setOpensMaximised(QWidget *form, bool on = true);
bool opensMaximised(const QWidget *form);

// The main window's MDI area: activating a window leaves its state (and
// that of every other window) as it is; closing the active window
// activates the one that was active before it.
void prepareMdiArea(QMdiArea *area);

// A window opened at its kept (or first) place and size is moved and
// made smaller where it would reach past the area (a smaller screen than
// it was kept on), down to what its layout needs; the area scrolls to a
// window that needs more than it has.
void fitInArea(QMdiSubWindow *frame);

}  // namespace kelvo::ui
