/*
 * Keeps the user informed while a database statement runs and lets them ask for it to stop. The
 * installed hook builds the window and blocks in waitDone, whose event loop lets a timer call
 * refresh; refresh polls the shared Busy object and closes the window once the statement is done.
 * The button, Esc and the close box all lead to the button's click handler. Busy is held by
 * reference and must outlive the window.
 */
#include "platform/dbbusywait.h"

#include "db/cancellablework.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::ui {

TfrmDbBusy::TfrmDbBusy(db::AnswerWatch::Busy &busy, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_busy(busy)
{
    setObjectName(QStringLiteral("frmDbBusy"));
    setWindowTitle(QStringLiteral("请稍候"));
    setWindowModality(Qt::ApplicationModal);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(300);
    CancelButton = new QPushButton(QStringLiteral("取消"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // The whole work the statement belongs to stops, not the statement
        // alone.
        if (db::CancellableWork *work = db::CancellableWork::current()) {
            // Asked again at the click, because the button's state can be up to a timer tick old.
            // Past that point neither the work nor the statement is cancelled.
            if (!work->cancellable())
                return;
            work->cancel();
        }
        m_busy.cancel();
        CancelButton->setEnabled(false);
        refresh();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 18, 20, 14);
    lay->setSpacing(14);
    lay->addWidget(Label1);
    lay->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &TfrmDbBusy::refresh);
    // Needs the label, button and timer in place, and runs before the size is fixed so that
    // sizeHint() counts the label's text.
    refresh();
    setFixedSize(sizeHint());
}

void TfrmDbBusy::refresh()
{
    if (m_busy.done()) {
        m_timer->stop();
        // The constructor calls refresh before the window is shown, when there is nothing to close
        // yet; waitDone then tests done() itself.
        if (isVisible())
            accept();
        return;
    }
    // Whole seconds, rounded down: 1999 ms shows as 1.
    const qint64 seconds = m_busy.elapsedMs() / 1000;
    // Past its work's point of no return 取消 can no longer stop it: shown
    // disabled, with why.
    const db::CancellableWork *work = db::CancellableWork::current();
    const bool blocked = work && !work->cancellable();
    if (blocked || m_busy.cancelRequested())
        CancelButton->setEnabled(false);
    QString text = m_busy.cancelRequested() ? QStringLiteral("正在取消数据库作业，已用时 %1 秒…").arg(seconds)
                                            : QStringLiteral("数据库正在处理，已用时 %1 秒…").arg(seconds);
    if (blocked && !m_busy.cancelRequested())
        text += QLatin1Char('\n') + work->whyNotCancellable();
    Label1->setText(text);
}

void TfrmDbBusy::waitDone()
{
    if (m_busy.done())
        return;
    // Started before exec(), which blocks until refresh accepts the dialog. A statement that
    // finishes between the test above and exec() is noticed at the next tick.
    m_timer->start();
    exec();
}

void TfrmDbBusy::closeEvent(QCloseEvent *e)
{
    // It closes with the statement; the close box asks for 取消.
    if (!m_busy.done()) {
        e->ignore();
        if (CancelButton->isEnabled())
            CancelButton->click();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmDbBusy::keyPressEvent(QKeyEvent *e)
{
    // Esc is 取消 too, never a close of the window alone.
    if (e->key() == Qt::Key_Escape) {
        if (CancelButton->isEnabled())
            CancelButton->click();
        // Not passed on to QDialog, which would reject the dialog on Esc and end exec() with the
        // statement still running.
        return;
    }
    QDialog::keyPressEvent(e);
}

void installDbBusyWait()
{
    db::AnswerWatch::setBusyHook([](db::AnswerWatch::Busy &busy) {
        TfrmDbBusy window(busy, QApplication::activeWindow());
        window.waitDone();
    });
}

}  // namespace kelvo::ui

#include "moc_dbbusywait.cpp"
