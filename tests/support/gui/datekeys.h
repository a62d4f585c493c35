#pragma once
// Generated key sequences played into a date box as a clerk types them,
// each step checked against what the box's rule says it must do.
//
// A sequence is 1 to 12 keys drawn from digits, letters, the separators
// - / . and 年月日, a comma, `e`, Backspace, Delete, the four arrows, Tab,
// Shift+Tab, Enter and Escape, with clicks at random points of the box's
// text before and between them, and then the window's command (保存 or
// 确定). The rule, as the expectation of every step:
//
// - A character that no date is written with is refused at once, naming
//   it, and the box shows the date it showed before its typing began.
// - A separator that ends nothing (no typing going on, or right after
//   another) is refused.
// - Digits and separators typed from the year on are read section by
//   section (four digits of year, then month and day; a separator ends a
//   section written short); typed after a click into the month or the day
//   they are that section alone until they are more than the sections
//   from there can hold, then a whole date from the year on that must be
//   typed whole. The typing is taken when the day is full (and, in the
//   month or the day, the keys can no longer begin a whole year), or when
//   Tab, Shift+Tab, Enter, Left, Up, Down (Right in the day), a click or
//   the command ends it. A separator right after a date taken at its
//   full day is the one it passed.
// - Taken, the date is the one the keys spell, or it is refused with a
//   message and the box keeps the date it showed: a year of fewer than
//   four digits, a date that does not exist, one out of the box's range.
// - While the typing goes on the box's date is the one it showed.
// - Escape drops the typing without a word; Up and Down move the date a
//   day, month or year by the section of the cursor.
// - Backspace in a typing begun in the month or the day drops its last
//   key; otherwise the typing goes on section by section as shown:
//   Backspace rubs out the last digit, or goes back over the separator
//   into the section before (as shown); Right goes on to the next section
//   (the one left keeps its part of the date shown), and in the day it
//   ends the typing. Delete and Backspace with nothing typed begin a
//   typing in the section of the cursor that keeps the digits left of the
//   cursor (none under a selection); Backspace then rubs one out. All
//   rubbed out, the typing ends on the date shown.
// - The command runs with the date shown, or not at all when ending the
//   typing refused it (and, for a query's period, when the end is before
//   the start: refused naming both dates).
//
// The oracle below is written from these words alone; it reads from the
// box only where the cursor (or the selection) stands when a typing or a
// step begins, where Qt's own line edit put it.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QDateEdit;
class QRandomGenerator;
class QWidget;

namespace kelvo::test {

struct DateKey {
    enum Kind { Char, Backspace, Delete, Left, Right, Up, Down, Tab, Backtab, Enter, Escape, Click, Command };
    Kind kind = Char;
    QChar ch;         // Char: the character typed
    double at = 0.5;  // Click: where across the box's text (0 left, 1 right)
    QString name() const;
};

QString dateKeysText(const QList<DateKey> &keys);

// 1 to 12 keys with clicks between them, then the command.
QList<DateKey> randomDateKeys(QRandomGenerator &random);

// What a kind of box does around the keys: its window, the box, and what
// Enter, Escape and leaving the box do there.
struct DateKeyTarget {
    enum class Enter { Nothing, Accepts, EndsEdit };  // a form; a dialog (确定 is its default); a grid's cell
    bool leavingEndsEdit = false;  // Tab and Shift+Tab end a grid cell's edit (otherwise the focus goes on)
    bool escapeCloses = false;     // Escape rejects a dialog or drops a cell's edit
    Enter enter = Enter::Nothing;
    std::optional<QDate> periodStart;  // the box is a period's end; its start
    // The window ready for a sequence, the box showing `start` with the
    // focus (entered as Tab enters it); the box.
    std::function<QDateEdit *(const QDate &start)> reset;
    std::function<void()> command;  // clicks 保存 or 确定
    // What the window kept: the date saved or accepted, the cell's date;
    // none when nothing was.
    std::function<std::optional<QDate>()> committed;
};

// Plays the keys into the box showing `start`; empty when every step did
// what the rule says, otherwise what went wrong.
QString playDateKeys(const DateKeyTarget &target, const QDate &start, const QList<DateKey> &keys);

// Plays `count` sequences from `seed` on; the first failure comes back
// with its seed, its keys and the smallest part of them that still fails.
QString playRandomDateKeys(const DateKeyTarget &target, const QDate &start, quint32 seed, int count);

// The sequences a class plays per kind of box: KELVO_DATE_KEYS, or `fallback`.
int dateKeySequences(int fallback);

}  // namespace kelvo::test
