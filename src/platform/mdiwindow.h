#pragma once
// The child windows of the main window (an MDI frame).
//
// A screen whose window opens maximised says so once, in its constructor
// (setOpensMaximised); every other screen opens at its kept place and size
// (LoadFormBounds). Each child keeps its own state: opening, activating or
// closing one window never maximises, restores or moves another
// (prepareMdiArea sets the frame up for that).

class QMdiArea;
class QWidget;

namespace kelvo::ui {

void setOpensMaximised(QWidget *form, bool on = true);
bool opensMaximised(const QWidget *form);

// The main window's MDI area: activating a window leaves its state (and
// that of every other window) as it is; closing the active window
// activates the one that was active before it.
void prepareMdiArea(QMdiArea *area);

}  // namespace kelvo::ui
