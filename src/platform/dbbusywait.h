#pragma once
// TfrmDbBusy: the window of a statement whose answer is long in coming
// (about a second, see db::AnswerWatch): "数据库正在处理，已用时 N 秒…" and
// 取消, which asks the server to stop the statement and stops the whole
// work it belongs to (db::CancellableWork); past that work's point of no
// return 取消 shows disabled, with why. While a progress window is up
// (TfrmWait) the waits show there instead. While it shows, the
// program's windows paint but take no input (it keeps the user's clicks
// from them), and it closes by itself once the statement is done
// (answered, stopped, or cut off because the server no longer answers).
//
// installDbBusyWait() makes the statements of the calling thread (the user
// interface's) show it; until then such a wait shows nothing.

#include "db/answerwatch.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace kelvo::ui {

class TfrmDbBusy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDbBusy(db::AnswerWatch::Busy &busy, QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;           // "数据库正在处理，已用时 N 秒…"
    QPushButton *CancelButton = nullptr;  // "取消"

    // Shows the window until the statement is done (not at all when it is
    // done already).
    void waitDone();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void refresh();
    db::AnswerWatch::Busy &m_busy;
    QTimer *m_timer = nullptr;
};

void installDbBusyWait();

}  // namespace kelvo::ui
