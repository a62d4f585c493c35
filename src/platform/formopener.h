#pragma once
// Opening screens by form name, as the menu commands, the navigation page,
// start-up and open-by-number do. The screen registry (screenregistry.h)
// knows how to create each screen.
//
// - An MDI child exists at most once: a second opening brings the open
//   window to the front and activates it. A new one opens maximised when
//   its screen says so (ui::setOpensMaximised), otherwise at its own place
//   and size; the other windows keep their state either way.
// - A modal screen is created, shown modally and freed on every opening.
//   A command without a window of its own may register as Modal and return
//   nullptr from its create function after doing its work.
// - Form names and permission keys compare without regard to case.

#include <QString>

class QMdiArea;
class QWidget;

namespace kelvo::ui {

// The window the screens open in (the main window): its MDI area takes the
// child windows, and it parents the modal screens and the refusal. Set by
// the main window while it is there; without one a child window opens as a
// window of its own.
void setScreenHost(QWidget *window, QMdiArea *area);

// The open window of that form name: the main window's child windows first,
// then every other window of the program; nullptr when none is open.
QWidget *findForm(const QString &formName);
bool IsFormOpen(const QString &formName);

// Open-form test, then create or bring to the front (no permission test).
// Returns the window (nullptr for modal screens and unknown form names).
QWidget *showForm(const QString &formName);

// A modal screen created over `parent` (the screen host when nullptr), shown
// modally and freed; no permission test. False when the form name is not a
// registered modal screen.
bool showModalForm(const QString &formName, QWidget *parent);

// The standard menu command: HasPermission with the key (the form name when
// the key is empty); a refusal shows "您不具备使用本程式的权限！" (warning
// icon) and opens nothing; otherwise showForm. Returns the window as
// showForm does.
QWidget *openForm(const QString &formName, const QString &permissionKey = {});

}  // namespace kelvo::ui
