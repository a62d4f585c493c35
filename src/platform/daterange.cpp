#include "platform/daterange.h"

#include "core/helpers.h"

#include <QDateEdit>

namespace kelvo::ui {

void SetDateRange(const QString &word, QDateEdit *start, QDateEdit *end)
{
    const auto range = DateRangeFor(word, QDate::currentDate());
    if (!range)
        return;
    if (start)
        start->setDateTime(range->start);
    if (end)
        end->setDateTime(range->end);
}

}  // namespace kelvo::ui
