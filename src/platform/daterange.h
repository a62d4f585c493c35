#pragma once
// Sets the two date editors of a query dialog from a period word
// ("今天", "本周", "最近30天" ...); any other word leaves them alone.

#include <QString>

class QDateEdit;

namespace kelvo::ui {

void SetDateRange(const QString &word, QDateEdit *start, QDateEdit *end);

}  // namespace kelvo::ui
