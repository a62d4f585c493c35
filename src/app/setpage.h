#pragma once
// TSetPage: keeps the main window's tab strip in step with its child
// windows. Tabs and windows are matched by caption (without regard to case
// here); two windows with the same caption share one tab.
//
// The main window already calls AddPage when a child window is activated and
// RemovePage when it goes, so child windows need not call them; calling them
// again is harmless.

#include <QString>

namespace kelvo::app {

class TSetPage {
public:
    // Selects the tab with this caption, or adds one (hint = caption) and
    // selects it.
    void AddPage(const QString &caption);
    // Removes the tab with this caption (nothing when there is none), then
    // selects the tab of the active child window's caption, or none.
    void RemovePage(const QString &caption);
};

}  // namespace kelvo::app
