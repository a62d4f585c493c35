#pragma once
// The ways people type a date into a date box, as a table every screen's
// test runs over its own date boxes, and the keys that play one of them.
//
// A way is a script of keys: plain text goes key by key (QTest::keyClicks);
// words in braces are single keys and other input:
//   {home} {end} {ctrla} {tab} {enter} {esc} {bs} {del} {right}
//   {click}          a click in the middle of the box
//   {click:year} {click:month} {click:day} {click:right}
//                    a click on the year, the month, the day, or to the
//                    right of the text (the cursor then is in the day)
//   {backtab}        Shift+Tab
//   {ok}             a click on the window's command: 保存 or 确定
//   {sel:5,2}        the text from character 5, two characters, selected
//   {keys:20261205}  one QTest::keyClick per character (a digit key, '-')
//   {kp:2026-12-05}  the same keys from the keypad
//   {ime:２０２６年}   text an input method hands over
//   {paste:2026-12-05} the text on the clipboard, ctrl+v

#include <QDate>
#include <QList>
#include <QString>

class QAbstractButton;
class QDateEdit;
class QWidget;

namespace kelvo::test {

struct DateTyping {
    QString name;
    QDate start;      // what the box shows before the typing
    QString keys;
    QDate shown;      // what it shows after: the date typed, or start when refused
    QString message;  // the refusal; empty: none
    QString ending;   // how the typing ends: "tab", "enter", "ok" (a click on 保存 or 确定)
    // The refusal comes with the ending and stops it (the focus stays, the
    // command does not run); otherwise it came with the key that completed
    // the date, and the ending then acts on the date shown again.
    bool stopsEnding = false;
};

// The ways over a box showing `today` (a run's business date): the day
// before it typed in every way, impossible dates and dates out of range,
// sections typed alone.
QList<DateTyping> dateTypings(const QDate &today);
// A few of them: the day before typed after Home, after ctrl+a without
// separators and from the keypad, and 30 February refused.
QList<DateTyping> shortDateTypings(const QDate &today);

// Where a click leaves the cursor (right of the text, on the year, the
// month, the day) x what is typed (eight digits, y-m-d, y-m-d written
// short, a lone day, Escape, 30 February) x how the typing ends (Tab,
// Enter, a click on the window's command), over a box showing `start`.
// A whole date is that date wherever the click was; a lone day changes
// the section clicked on (the day, or the month), on the year it is no
// date; a refusal names what was typed and the box shows `start` again.
QList<DateTyping> placedDateTypings(const QDate &start);
// The same, ended by `ending` only.
QList<DateTyping> placedDateTypings(const QDate &start, const QString &ending);

// The command button the key {ok} clicks in the box's window.
QAbstractButton *commandButton(QWidget *window);

// The columns start, keys, shown and message of a test's data, and a row
// for each way (named by it); a test adds rows of its own after them.
void addDateTypingRows(const QList<DateTyping> &ways);

// Gives the box the focus and plays the keys into it.
void typeIntoDateBox(QDateEdit *box, const QString &keys);

}  // namespace kelvo::test
