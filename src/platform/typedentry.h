#pragma once
// What a command takes from its window before it reads it: the date being
// typed in a date box (dateentry.h) and the text typed in every number box
// (numberbox.h) that the box has not taken yet.
//
//   void Form::SaveButtonClick()
//   {
//       if (!ui::takeTypedEntries(this))
//           return;  // refused: nothing is stored
//       ...
//   }
//
// Every command a user runs (a button, a tool bar's button, a key, a menu
// item, Enter in a dialog or a box, a double-click on a row, a grid's own
// keys) comes through the command door first (commandguard.h), which calls
// this for the command's window: a handler calls it itself only for what
// it runs without the user (a save asked for as a window closes, say).
//
// The boxes are asked in the order Tab goes through the window from the
// box with the focus (the one the user is typing in), that box first. Each
// takes what was typed; the first that cannot refuses it with its message
// (a date box shows its date again, a number box its value) and keeps the
// focus, the boxes after it are not asked, and the command does not run.
// A refusal that another of them left for the next turn then waits for the
// next command, so that one message is shown. Then every period under
// the root (daterange.h) is checked: one whose end is before its start is
// refused too. A click on the command while a date is typed does not
// reach the command when the date is refused (the date box's guard ends
// the typing as the click comes).

class QWidget;

namespace kelvo::ui {

// What every entry box of the program is (a number box, a date box, a
// lookup box, ...): a box that holds what is typed until it is read, and
// says itself whether it can take it. takeTypedEntries and the command
// door (commandguard.h) ask each box of a window through this, whatever
// its kind; a new kind of box answers by implementing it.
class TypedEntryBox {
public:
    virtual ~TypedEntryBox() = default;
    // Whether the box holds a text typed and not yet taken.
    virtual bool hasTypedText() const = 0;
    // Takes that text, or refuses it with the box's message (the box shows
    // again what it showed before and keeps the focus): false then.
    virtual bool takeTyped() = 0;
    // Another box has just been refused: a refusal this box left for the
    // next turn waits for the next command instead.
    virtual void holdLateRefusal() {}
};

// The widget as an entry box, or none.
TypedEntryBox *entryBoxOf(QWidget *w);

// True when every box under `root` (and the date being typed, wherever it
// is) took what was typed; false after a refusal.
bool takeTypedEntries(QWidget *root);

namespace detail {
// The same; the date's typing left alone when `dates` is false.
bool takeTypedIn(QWidget *root, bool dates);
}  // namespace detail

}  // namespace kelvo::ui
