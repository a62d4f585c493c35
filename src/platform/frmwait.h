#pragma once
// TfrmWait: the progress window shown, without blocking, while a long
// operation runs: a borderless window in the middle of the screen with a
// moving indicator on the left and, on the right, the text
// "作业处理中，敬请稍候......." under the caller's WaitMessage (if any).
// The user can neither move nor close it; the caller frees it when the work
// is done, also when the work fails. WaitWindow does all of that:
//
//     {
//         kelvo::ui::WaitWindow wait(this, QStringLiteral("正在执行备份，请稍候..."));
//         ... long work ...
//     }   // the window goes here, also when the work throws
//
// While it is up the window is also the wait window of the statements the
// work runs (db::AnswerWatch): one that waits for the server's answer shows
// its time here ("数据库正在处理，已用时 N 秒…") with 取消, and no window of
// its own; 取消 stops the statement on the server and the whole work
// (db::CancellableWork). Where the work cannot be stopped (past its point
// of no return) 取消 shows disabled and the text says why.
//
// Work that counts its steps and may be stopped asks for a cancellable
// window: a bar under the text shows how far it is and 取消 asks it to stop.
// The window then keeps the user's clicks from the other windows; the work
// calls setProgress now and then, which lets the window take its clicks,
// and stops when that returns false:
//
//     kelvo::ui::WaitWindow wait(this, QStringLiteral("正在导入明细，请稍候..."), true);
//     for (int i = 0; i < n; ++i)
//         if (i % 500 == 0 && !wait.window()->setProgress(i, n))
//             return;   // 取消

#include "db/answerwatch.h"
#include "db/cancellablework.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QTimer;
class QPushButton;

namespace kelvo::ui {

class TfrmWait : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWait(QWidget *owner = nullptr);
    ~TfrmWait() override;

    QString WaitMessage;

    QWidget *ani = nullptr;     // the moving indicator
    QWidget *Panel1 = nullptr;  // right part; its caption shows WaitMessage
    QLabel *Label1 = nullptr;   // "作业处理中，敬请稍候......."
    QLabel *panelCaption() const { return m_caption; }

    QProgressBar *Progress = nullptr;  // shown from the first setProgress
    QPushButton *CancelButton = nullptr;  // "取消", shown when cancellable

    // Shows the window and lets pending window messages run once, so that it
    // is painted before the work starts.
    void showNow();

    // The caption shows the time the work has taken (format has one %1,
    // the seconds), from now on. The window keeps it itself: it moves
    // whenever the window's thread serves its events, at a step of the
    // work (setProgress) as in the wait of a statement or a tool.
    void setElapsedCaption(const QString &format);
    QString elapsedCaption() const;

    // 取消 shown and enabled (off: the work has come past the point where
    // it can still stop; the button stays, disabled).
    void setCancellable(bool on);
    bool isCancellable() const { return m_cancellable; }
    // The work has come to `done` of `total` steps: the bar shows it and,
    // now and then, the window is repainted and takes its clicks. False once
    // 取消 was clicked (while the window was cancellable).
    bool setProgress(qint64 done, qint64 total);
    bool cancelled() const { return m_cancelled; }

    // For tests: runs at every setProgress before the window looks at its
    // clicks, with the window and the step (a test clicks CancelButton at
    // the step it wants). An empty hook removes it.
    using ProgressHook = std::function<void(TfrmWait *wait, qint64 done, qint64 total)>;
    static void setProgressHook(ProgressHook hook);

    // The wait of a statement of the work, shown here until it is done.
    void waitFor(db::AnswerWatch::Busy &busy);
    // A statement's wait is shown now.
    bool showsWait() const { return m_busy != nullptr; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // 取消 and the text as the work and the wait now stand.
    void syncState();
    void showElapsed();
    QLabel *m_caption = nullptr;
    QString m_elapsedFormat;
    QElapsedTimer m_since;
    QTimer *m_clock = nullptr;
    bool m_cancellable = false;
    bool m_cancelled = false;
    QElapsedTimer m_lastPaint;
    db::AnswerWatch::Busy *m_busy = nullptr;
    db::AnswerWatch::BusyHook m_previousHook;
};

// The work the window is up for is one piece of work (db::CancellableWork)
// while it lives, joining the work of its caller when there is one: 取消 in
// it or in the wait of any of the work's statements stops all of it.
class WaitWindow {
public:
    explicit WaitWindow(QWidget *owner = nullptr, const QString &message = {}, bool cancellable = false);
    ~WaitWindow();
    WaitWindow(const WaitWindow &) = delete;
    WaitWindow &operator=(const WaitWindow &) = delete;
    TfrmWait *window() const { return m_wait; }

private:
    db::CancellableWork m_work;
    QPointer<TfrmWait> m_wait;
};

}  // namespace kelvo::ui
