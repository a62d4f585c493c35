#pragma once
// A date that does not exist (2026-02-30) is refused where it is typed:
// every date box of the program says so and keeps the date it showed,
// instead of dropping the digit and leaving another date in the box.

#include <QString>

namespace kelvo::ui {

// Watches the keys typed into every date box of the application (once; the
// program's application object installs it at start).
void installDateEntryGuard();

// "日期【2026-02-30】不存在，请您重新录入。"
QString impossibleDateText(const QString &typed);

}  // namespace kelvo::ui
