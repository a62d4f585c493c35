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

#include <QPointer>
#include <QWidget>

class QLabel;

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

    // Shows the window and lets pending window messages run once, so that it
    // is painted before the work starts.
    void showNow();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QLabel *m_caption = nullptr;
};

class WaitWindow {
public:
    explicit WaitWindow(QWidget *owner = nullptr, const QString &message = {});
    ~WaitWindow();
    WaitWindow(const WaitWindow &) = delete;
    WaitWindow &operator=(const WaitWindow &) = delete;
    TfrmWait *window() const { return m_wait; }

private:
    QPointer<TfrmWait> m_wait;
};

}  // namespace kelvo::ui
