#pragma once
// The program's application object. A failure that a screen's handler lets
// escape (a database error above all: the server stopped or restarted, the
// network dropped) is shown to the user instead of ending the program; the
// windows stay as they were, with everything typed into them, and the
// database connection is opened again by the next statement once the
// server is back.

#include <QApplication>

#include <exception>

namespace kelvo::ui {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// What the guard shows for a failure that reached it: a lost connection
// connectionLostMessage() (warning icon), any other failure its reason
// (error icon). While one such message is open, further failures are only
// logged, so that a broken connection met by several windows at once does
// not pile up boxes.
void reportEscapedFailure(const std::exception &e);

// "与数据库服务器的连接已中断……": the work was not done, what to check, and
// that the program connects again by itself.
QString connectionLostMessage();

}  // namespace kelvo::ui
