#pragma once
// A command of a tool bar, named (the rights and the settings find it by
// that name) and captioned.

#include <QString>

class QAction;
class QToolBar;

namespace kelvo::ui {

QAction *barButton(QToolBar *bar, const QString &name, const QString &caption);

}  // namespace kelvo::ui
