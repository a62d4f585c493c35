#pragma once
// Answers the modal dialogs and message boxes that the code under test opens
// with exec(). Answers are queued before the code runs; while the driver
// lives, a timer looks for the active modal window and gives it the next
// answer, so a test never waits for a person.
//
//   DialogDriver driver;
//   driver.clickButton(QStringLiteral("确定"));   // a message box's button
//   driver.onDialog([](QDialog *d) {              // a dialog of the screen
//       d->findChild<QLineEdit *>()->setText(QStringLiteral("A01"));
//       d->accept();
//   });
//   screen.save();
//   QVERIFY(driver.done());
//
// One driver at a time: two would race for the same window.
// A modal window that comes when no answer is queued is rejected (closed)
// and counted in unexpected(), so a forgotten answer fails the test instead
// of hanging it. Program messages go to real message boxes only when no
// MessageRecorder is installed.

#include <QDialogButtonBox>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QDialog;
class QWidget;

namespace kelvo::test {

struct SeenDialog {
    QString className;  // "QMessageBox", "kelvo::ui::TFrmSelectDate", ...
    QString title;
    // A message box's text, with its informative text (the reason) on a
    // second line when it has one.
    QString text;
};

class DialogDriver : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QDialog *)>;

    explicit DialogDriver(QObject *parent = nullptr);
    ~DialogDriver() override;

    // The next modal window: click the button with this text ('&' marks
    // ignored); message boxes and dialog buttons alike.
    DialogDriver &clickButton(const QString &text);
    // The next modal window: press this standard button (Ok, Cancel, Yes...)
    // of its message box or button box, whatever its text.
    DialogDriver &press(QDialogButtonBox::StandardButton button);
    DialogDriver &accept();
    DialogDriver &reject();
    // The next modal window goes to the handler, which fills it in and
    // closes it (a handler that leaves it open gets no second call).
    DialogDriver &onDialog(Handler handler);

    // Answers not used yet.
    int pending() const { return int(m_answers.size()); }
    // Every modal window met, in order (answered or not).
    const QList<SeenDialog> &seen() const { return m_seen; }
    // Modal windows that came with no answer queued; they were rejected.
    int unexpected() const { return m_unexpected; }
    // Answers that could not be given (no such button); the window was
    // rejected.
    const QStringList &errors() const { return m_errors; }
    // Every answer used, nothing unexpected, no errors.
    bool done() const { return m_answers.isEmpty() && m_unexpected == 0 && m_errors.isEmpty(); }
    // Runs the event loop until every queued answer is used (for windows
    // opened with open() or show() rather than exec()); false on timeout.
    bool waitForAnswers(int timeoutMs = 5000);

private:
    struct Answer {
        QString buttonText;
        QDialogButtonBox::StandardButton button = QDialogButtonBox::NoButton;
        Handler handler;
    };
    void poll();
    void give(QWidget *window);
    static void giveAnswer(QDialog *dialog, const Answer &a, QStringList &errors);

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<QPointer<QWidget>> m_handled;  // answered windows still on screen
    QList<SeenDialog> m_seen;
    QStringList m_errors;
    int m_unexpected = 0;
};

}  // namespace kelvo::test
