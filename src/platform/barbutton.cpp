/*
 * Adds an action that the bar owns, then sets its lookup name on it.
 */
#include "platform/barbutton.h"

#include <QAction>
#include <QToolBar>

namespace kelvo::ui {

QAction *barButton(QToolBar *bar, const QString &name, const QString &caption)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(name);
    return a;
}

}  // namespace kelvo::ui
