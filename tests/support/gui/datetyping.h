#pragma once
// The ways people type a date into a date box, as a table every screen's
// test runs over its own date boxes, and the keys that play one of them.
//
// A way is a script of keys: plain text goes key by key (QTest::keyClicks);
// words in braces are single keys and other input:
//   {home} {end} {ctrla} {tab} {enter} {esc} {bs} {del} {right}
//   {click}          a click in the middle of the box
//   {sel:5,2}        the text from character 5, two characters, selected
//   {keys:20261205}  one QTest::keyClick per character (a digit key, '-')
//   {kp:2026-12-05}  the same keys from the keypad
//   {ime:２０２６年}   text an input method hands over
//   {paste:2026-12-05} the text on the clipboard, ctrl+v

#include <QDate>
#include <QList>
#include <QString>

class QDateEdit;

namespace kelvo::test {

struct DateTyping {
    QString name;
    QDate start;      // what the box shows before the typing
    QString keys;
    QDate shown;      // what it shows after: the date typed, or start when refused
    QString message;  // the refusal; empty: none
};

// The ways over a box showing `today` (a run's business date): the day
// before it typed in every way, impossible dates and dates out of range,
// sections typed alone.
QList<DateTyping> dateTypings(const QDate &today);
// A few of them: the day before typed after Home, after ctrl+a without
// separators and from the keypad, and 30 February refused.
QList<DateTyping> shortDateTypings(const QDate &today);

// The columns start, keys, shown and message of a test's data, and a row
// for each way (named by it); a test adds rows of its own after them.
void addDateTypingRows(const QList<DateTyping> &ways);

// Gives the box the focus and plays the keys into it.
void typeIntoDateBox(QDateEdit *box, const QString &keys);

}  // namespace kelvo::test
