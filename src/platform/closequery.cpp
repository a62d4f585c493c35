/*
 * Lets a yes given ahead of closing replace one later question, using a flag kept as a dynamic
 * property on the window.
 */
#include "platform/closequery.h"

#include <QVariant>
#include <QWidget>

namespace kelvo::ui {

namespace {
const char *const kAsked = "kelvoCloseQueryPassed";
}

bool askCloseQuery(QWidget *window)
{
    if (!window)
        return true;
    auto *q = dynamic_cast<CloseQuery *>(window);
    const bool ok = !q || q->FormCloseQuery();
    window->setProperty(kAsked, ok);
    return ok;
}

bool mayClose(QWidget *window)
{
    if (!window)
        return true;
    if (window->property(kAsked).toBool()) {
        // The yes is used up here, so a window that stays open is asked again next time.
        window->setProperty(kAsked, false);
        return true;
    }
    auto *q = dynamic_cast<CloseQuery *>(window);
    return !q || q->FormCloseQuery();
}

void forgetCloseQuery(QWidget *window)
{
    if (window)
        window->setProperty(kAsked, false);
}

}  // namespace kelvo::ui
