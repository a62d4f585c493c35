#pragma once
// After a form hides toolbar commands it has no use for, the separators
// around them would stand side by side: keep one separator between two
// visible groups and none at either end.

#include <QAction>
#include <QToolBar>

namespace kelvo::finance {

inline void tidyToolbarSeparators(QToolBar *bar)
{
    QAction *pending = nullptr;  // a separator waiting for a visible command after it
    bool seenCommand = false;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator()) {
            a->setVisible(false);
            if (seenCommand && !pending)
                pending = a;
            continue;
        }
        if (!a->isVisible())
            continue;
        if (pending)
            pending->setVisible(true);
        pending = nullptr;
        seenCommand = true;
    }
}

}  // namespace kelvo::finance
