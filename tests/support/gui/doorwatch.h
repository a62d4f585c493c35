#pragma once
// Every window the program makes in a test run is asked, as it is shown
// and as it is closed, whether a command of it is wired around the
// command door (test::handWiredPaths: a key, a double-click, Enter or a
// check box's click connected by hand): one that is fails the test
// function that showed it, naming the window and the way. The test runner of every
// program with screens starts the watch; Qt's own dialogs are not asked.

class QWidget;

namespace kelvo::test {

// Starts the watch (once; nothing without a QApplication).
void watchEveryWindowsDoor();

// A window a test wires by hand on purpose (to show that the checks find
// it): the watch lets it be.
void wiredByHandOnPurpose(QWidget *window);

}  // namespace kelvo::test
