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
//
// Buttons, tool bars, menus (a context menu's too) and the keys of actions
// pass the door by themselves. Every other way to run a command is made
// here, and only here: a key of its own (addCommandKey, never a QShortcut
// of a screen's own), a double-click on a row or a cell (onDoubleClick,
// and the grids' rowDoubleClicked / cellDoubleClicked, which come from
// it), Enter in a text box (onEnter, never QLineEdit::returnPressed), a
// grid's own keys (the line grid's Enter). Each runs its handler through
// runCommand, so that a handler never sees a window with a text not yet
// taken; so does a check box or radio button whose click runs a command
// (onClicked). A test asks every window made at run time whether a key, a
// double-click, Enter or a click of a check box is wired by hand, and
// presses keys in every screen to find one a widget's own key handling
// runs around the door.
//
//   ui::addCommandKey(this, QKeySequence(Qt::CTRL | Qt::Key_D), this, [this] { deleteLine(); });
//   ui::onDoubleClick(ListBox1, this, [this](const QModelIndex &) { open(); });
//   ui::onEnter(Edit1, this, [this] { find(); });
//   ui::onClicked(CheckBox1, this, [this](bool on) { setAllTicks(on); });

#include <QKeySequence>
#include <QString>

#include <QList>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QHeaderView;
class QLineEdit;
class QModelIndex;
class QObject;
class QShortcut;
class QWidget;

namespace kelvo::ui {

// Installed once on the application (the program's application does it).
void installCommandGuard();

// Whether the command (a QAbstractButton or a QAction) lets typed entries
// be, being a 取消 (or a key the door made so).
bool commandLeavesTypedEntries(const QObject *command);

// The window whose boxes a command takes typed entries from.
QWidget *commandWindow(const QObject *command);

// Whether a widget is one of the program's commands: a push button or a
// tool button (a tool bar's button included), or a check box or radio
// button whose click runs a command (onClicked); other check boxes, radio
// buttons and the like set a value, they do not run a command.
bool isCommandButton(const QObject *o);

// Whether a command takes the window's typed entries first (all but 取消)
// or lets them be.
enum class TypedEntries { Taken, Left };

// Runs `handler` as a command of the window of `source`: the window's
// typed entries are taken first (takeTypedEntries, typedentry.h); when a
// box refuses, the handler does not run. True when it ran.
bool runCommand(QObject *source, const std::function<void()> &handler, TypedEntries typed = TypedEntries::Taken);

// A key of `parent` (its window, or `context`: Qt::WidgetWithChildrenShortcut
// for a key of that widget and what lies in it) that runs `handler` as a
// command; `receiver` ends it with itself.
QShortcut *addCommandKey(QWidget *parent, const QKeySequence &key, QObject *receiver, std::function<void()> handler,
                         Qt::ShortcutContext context = Qt::WindowShortcut,
                         TypedEntries typed = TypedEntries::Taken);

// A double-click on a cell of `view` runs `handler` with the cell's index
// as a command.
void onDoubleClick(QAbstractItemView *view, QObject *receiver, std::function<void(const QModelIndex &)> handler);

// A double-click on a section of a header runs `handler` with the
// section's index as a command.
void onHeaderDoubleClick(QHeaderView *header, QObject *receiver, std::function<void(int)> handler);

// Enter in `box` runs `handler` as a command.
void onEnter(QLineEdit *box, QObject *receiver, std::function<void()> handler);

// A click on a check box or a radio button (by the mouse or its key) runs
// `handler` with the box's new state as a command: refused, the click
// does not reach the box, which keeps its state.
void onClicked(QAbstractButton *box, QObject *receiver, std::function<void(bool)> handler);

// The keys a widget's own key handling (its keyPressEvent, an event
// filter on it) runs as commands, each through runCommand: told to the
// door, so that a walk of the screens tries them.
void declareCommandKeys(QWidget *widget, const QList<QKeySequence> &keys);
QList<QKeySequence> declaredCommandKeys(const QObject *widget);

// For the tests: how many of the connections of `source`'s `signal` (as
// SIGNAL() writes it: "2doubleClicked(QModelIndex)") the door made (a
// QShortcut the door made counts its own activated), and a watch told of
// every command that reaches the door by these ways (whether it ran).
int doorConnections(const QObject *source, const char *signal);
void setCommandWatch(std::function<void(QObject *source, bool ran)> watch);

}  // namespace kelvo::ui
