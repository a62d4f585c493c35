#pragma once
// The main window's menu tree as data: every top menu, submenu and item in
// menu order with its component name, caption, the form it opens and the
// permission key where the program spells it differently from the form
// name. The main window builds its menus and runs its commands from here.

#include <QList>
#include <QString>

namespace kelvo::app {

enum MenuFlag : unsigned {
    MenuSub = 1u << 0,          // a (sub)menu; the entries of level + 1 below it belong to it
    MenuSeparator = 1u << 1,    // a group line before the entry
    MenuHidden = 1u << 2,       // exists but is not shown
    MenuNoPermission = 1u << 3, // opens without the permission test
    MenuCostTypeCheck = 1u << 4,// refused while CostType is 3
    MenuStockInit = 1u << 5,    // information message first (stock initialisation)
    MenuHelp = 1u << 6,         // opens the help file
    MenuExit = 1u << 7,         // closes the main window
};

struct MenuEntry {
    int level = 0;       // 0 = top menu
    QString name;        // component name (object name of the action or menu)
    QString caption;
    QString formName;    // screen opened (empty for submenus, help and exit)
    QString key;         // permission key; empty = the form name
    unsigned flags = 0;
    bool is(MenuFlag f) const { return (flags & f) != 0; }
    QString permissionKey() const { return key.isEmpty() ? formName : key; }
};

const QList<MenuEntry> &mainMenuEntries();
// An entry by component name (nullptr when unknown).
const MenuEntry *findMenuEntry(const QString &name);

// Large buttons of the hidden bar "定制 1", in bar order: component name,
// caption and the menu item whose command it runs; a separator before the
// last one.
struct LargeButton {
    QString name;
    QString caption;
    QString item;
};
const QList<LargeButton> &largeButtons();

}  // namespace kelvo::app
