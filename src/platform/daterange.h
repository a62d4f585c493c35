#pragma once
// Sets the two date editors of a query dialog from a period word
// ("今天", "本周", "最近30天" ...); any other word leaves them alone.
//
// Two date boxes marked as a period (markPeriod) are checked before every
// command of their window (takeTypedEntries, typedentry.h): a period in
// use (both boxes enabled) whose end is before its start is refused,
// naming both dates, with its end box focused, and the command does not
// run.

#include <QString>

class QDateEdit;
class QWidget;

namespace kelvo::ui {

void SetDateRange(const QString &word, QDateEdit *start, QDateEdit *end);

// The two boxes are the start and the end of one period.
void markPeriod(QDateEdit *start, QDateEdit *end);
// True when every period in use under `root` ends on or after its start;
// otherwise the first that does not is refused (message, its end box
// focused) and false.
bool periodsInOrder(QWidget *root);

// "终止日期【2015-12-30】早于起始日期【2026-12-01】，请您重新录入。"
QString periodEndsBeforeItStartsText(const QString &start, const QString &end);

}  // namespace kelvo::ui
