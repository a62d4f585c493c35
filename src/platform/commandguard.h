#pragma once
// The one door every command of the program goes through: before a button
// or a tool bar button is pressed, a command key (its shortcut, Enter on a
// dialog or a button, the space bar on a button) runs it, or an item of a
// menu is chosen, the window it belongs to takes what is typed in it
// (takeTypedEntries, typedentry.h). A box that cannot take its text says
// why and keeps the focus, and the command does not run: no handler sees
// the window with a text not yet taken, however the command is wired.
//
// The one command left out is 取消 (a button or an item captioned so,
// with or without its key, "取消[Esc]"): it drops the work, typed text and
// all, without a word.
//
// The window a command belongs to is the MDI child window it lies in, else
// its own window; an item of a menu belongs to the window the menu was
// opened from.

class QObject;
class QWidget;

namespace kelvo::ui {

// Installed once on the application (the program's application does it).
void installCommandGuard();

// Whether the command (a QAbstractButton or a QAction) lets typed entries
// be, being a 取消.
bool commandLeavesTypedEntries(const QObject *command);

// The window whose boxes a command takes typed entries from.
QWidget *commandWindow(const QObject *command);

// Whether a widget is one of the program's commands: a push button or a
// tool button (a tool bar's button included); check boxes, radio buttons
// and the like set a value, they do not run a command.
bool isCommandButton(const QObject *o);

}  // namespace kelvo::ui
