#pragma once
// How every date box of the program (TDateBox, platform/datebox.h) takes a
// typed date.
//
// The box does not edit its date section by section as Qt's own box does.
// Typed from the year on (after ctrl+a, Home, a Tab into the box, a click
// on the year, or in a new grid cell) the digits fill the date from the
// year to the day, so that "2026-12-05", "20261205", "2026/12/5" or
// "2026年12月5日", typed key by key, from the keypad or pasted, give
// 2026-12-05. Typed after a click on the month or the day (or to the right
// of the text, which is the day), the keys are that section alone ("05"
// in the day: the 5th; "03" in the month: March) until they are more than
// the sections from there on can take: then they are a whole date from the
// year on, all of it typed, so that "20261205" is 2026-12-05 wherever the
// cursor was. A separator ends a section written short ("2026-3-5"; after
// the day it ends the date); a separator typed after a full section is the
// one the box has passed already; a separator with no digits before it to
// end is refused. A year is typed with its four digits: one, two or three
// digits where the year is are refused, never read as a year.
//
// The separators are - / . and the space, 年月日 (half or full width).
// Any other character, a letter above all, is refused at once, naming
// what was typed: the typing is dropped and the box shows the date it
// showed before. A text pasted or handed over by an input method is taken
// or refused as a whole the same way.
//
// The box takes the date when its day is full and nothing more can
// follow, and otherwise when the typing ends: Enter, Tab, an arrow, a
// click anywhere, a command key, the box losing the focus. A date that
// does not exist, a whole date that is not whole, or one outside the
// box's range is refused with a message naming it, and the box shows
// again the date it showed before; Escape gives that date back without a
// word. While the typing goes on the box's date() is still the one it
// showed before; a command that reads the date ends the typing first
// (takeTypedEntries, typedentry.h) and does not run when it is refused.
//
// Up and Down end a typing; otherwise they move the date a day, a month
// or a year on or back, by the section of the cursor (the year when the
// whole date is selected).

#include <QString>

class QDateTimeEdit;

namespace kelvo::ui {

// Watches every date box of the application (once; the program's
// application object installs it at start).
void installDateEntryGuard();

// Ends the typing in a date box, if one is going on: the box takes the
// date typed, or refuses it with its message; false after a refusal.
bool finishDateEntry();
// The box being typed into (one at the most: the typing ends when the box
// loses the focus, but to a menu), or none.
QDateTimeEdit *dateBeingTyped();

// "日期【2026-02-30】不存在，请您重新录入。"
QString impossibleDateText(const QString &typed);
// "日期【13】的年份须录入四位数字，请您重新录入。"
QString shortYearText(const QString &typed);
// "日期中不可录入【S】：日期只可录入数字、分隔符（- / .）和年月日，请您重新录入。"
QString notADateCharText(const QString &typed);
// "日期【1700-01-01】超出可录入的范围（1752-09-14至9999-12-31），请您重新录入。"
QString dateOutOfRangeText(const QString &typed, const QString &first, const QString &last);

}  // namespace kelvo::ui
