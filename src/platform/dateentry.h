#pragma once
// How every date box of the program takes a typed date.
//
// A date box (QDateEdit, or a QDateTimeEdit whose display format is made of
// numbers and separators only) does not edit its date section by section
// as Qt's own box does: the digits typed fill the date from the section
// the typing begins in (the whole date after ctrl+a, Home, a Tab into the
// box, or in a new grid cell) to its end, so that "2026-12-05",
// "20261205", "2026/12/5" or "2026年12月5日" typed in any of these ways,
// key by key, from the keypad or pasted, give 2026-12-05. A separator
// ends a section written short ("2026-3-5"); a separator typed after a
// full section is the one the box has passed already. Sections not typed
// keep the date shown, a year of two digits is one of this century.
//
// The box takes the date when its last section is full, and otherwise
// when the typing ends: Enter, Tab, an arrow, a click anywhere, a command
// key, the box losing the focus. A date that does not exist or lies
// outside the box's range is refused with a message naming it, and the
// box shows again the date it showed before; Escape gives that date back
// without a word. While the typing goes on the box's date() is still the
// one it showed before; a command that reads the date ends the typing
// first (finishDateEntry).

#include <QString>

namespace kelvo::ui {

// Watches every date box of the application (once; the program's
// application object installs it at start).
void installDateEntryGuard();

// Ends the typing in a date box, if one is going on: the box takes the
// date typed, or refuses it with its message; false after a refusal.
bool finishDateEntry();

// "日期【2026-02-30】不存在，请您重新录入。"
QString impossibleDateText(const QString &typed);
// "日期【1700-01-01】超出可录入的范围（1752-09-14至9999-12-31），请您重新录入。"
QString dateOutOfRangeText(const QString &typed, const QString &first, const QString &last);

}  // namespace kelvo::ui
