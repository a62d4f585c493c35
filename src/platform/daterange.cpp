/*
 * Fills a pair of date boxes from a period word and checks pairs marked as one period. The mark
 * lives in the widgets: markPeriod hangs a link object under the end box, and periodsInOrder
 * follows that link back to the start. A box without a link is passed over, so marking must come
 * before the check.
 */
#include "platform/daterange.h"

#include "core/helpers.h"
#include "platform/datebox.h"
#include "platform/messagebox.h"

#include <QDateEdit>

namespace kelvo::ui {

namespace {

// Kept under the end box: an object of this name whose property "start"
// is the start box of its period (cleared when that box goes).
const char *const kPeriodLink = "PeriodStart";

QDateEdit *periodStartOf(const QDateEdit *end)
{
    const QObject *link = end->findChild<QObject *>(QLatin1String(kPeriodLink), Qt::FindDirectChildrenOnly);
    return link ? qobject_cast<QDateEdit *>(link->property("start").value<QObject *>()) : nullptr;
}

bool showsNothing(const QDateEdit *box)
{
    // Qt shows the special text in place of the date at the minimum date, so such a box counts as
    // empty.
    return !box->specialValueText().isEmpty() && box->date() == box->minimumDate();
}

}  // namespace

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

void markPeriod(QDateEdit *start, QDateEdit *end)
{
    if (!start || !end || periodStartOf(end) == start)
        return;
    // An end box has one link at a time: marking it with another start replaces the old link.
    delete end->findChild<QObject *>(QLatin1String(kPeriodLink), Qt::FindDirectChildrenOnly);
    auto *link = new QObject(end);
    link->setObjectName(QLatin1String(kPeriodLink));
    link->setProperty("start", QVariant::fromValue<QObject *>(start));
    // The property holds a bare pointer, so it is cleared when the start box dies; periodStartOf
    // then gives null. With link as context, the connection ends with the link.
    QObject::connect(start, &QObject::destroyed, link, [link] { link->setProperty("start", QVariant()); });
}

QString periodEndsBeforeItStartsText(const QString &start, const QString &end)
{
    return QStringLiteral("终止日期【%1】早于起始日期【%2】，请您重新录入。").arg(end, start);
}

bool periodsInOrder(QWidget *root)
{
    if (!root)
        return true;
    for (auto *end : root->findChildren<QDateEdit *>()) {
        QDateEdit *start = periodStartOf(end);
        // isVisibleTo(root) leaves out boxes hidden inside root, but not those unseen merely
        // because root itself is not shown.
        if (!start || !start->isEnabled() || !end->isEnabled() || !start->isVisibleTo(root) ||
            !end->isVisibleTo(root) || showsNothing(start) || showsNothing(end))
            continue;
        if (end->date() >= start->date())
            continue;
        const QString f = TDateBox::shownFormat();
        end->setFocus(Qt::OtherFocusReason);
        msgWarning(periodEndsBeforeItStartsText(start->date().toString(f), end->date().toString(f)), end);
        return false;
    }
    return true;
}

}  // namespace kelvo::ui
