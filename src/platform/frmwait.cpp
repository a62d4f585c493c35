/*
 * Shows a small wait window with an animation, a progress bar and a cancel button while the
 * program's own thread is busy. Long work calls setProgress, which now and then lets the window
 * paint and tells the work whether to go on. Database waits arrive through a hook that lives as
 * long as the window, and waitFor runs a local event loop until the statement is done. A press of
 * the button is recorded in m_cancelled and passed to the current work and statement; syncState
 * derives the button and the label from these. WaitWindow ties such a window to a scope.
 */
#include "platform/frmwait.h"

#include "db/cancellablework.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QWindow>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kelvo::ui {

namespace {

// A ring of dots whose bright spot runs round while the window is shown.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ani"));
        setFixedSize(120, 92);
        // 12 steps of 80 ms make one turn in just under a second. The timer needs a running event
        // loop, so the ring stands still while the work blocks the thread.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % kDots;
            update();
        });
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    bool running() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        const QPointF c(width() / 2.0, height() / 2.0);
        const double r = 28;
        for (int i = 0; i < kDots; ++i) {
            const double a = 2 * M_PI * i / kDots;
            // How many steps dot i lies behind the bright one; adding kDots keeps the remainder
            // from going negative. With m_step 1 and dot 11 it is (1 - 11 + 12) % 12 = 2, opacity
            // 0.78. From age 8 on, the floor of 0.15 applies.
            const int age = (m_step - i + kDots) % kDots;
            QColor col(0x2B, 0x6C, 0xB0);
            col.setAlphaF(std::max(0.15, 1.0 - age * 0.11));
            p.setBrush(col);
            p.setPen(Qt::NoPen);
            p.drawEllipse(c + QPointF(r * std::cos(a), r * std::sin(a)), 5, 5);
        }
    }

private:
    static constexpr int kDots = 12;
    QTimer m_timer;
    int m_step = 0;
};

// One hook shared by all wait windows, created on first use.
TfrmWait::ProgressHook &progressHook()
{
    static TfrmWait::ProgressHook hook;
    return hook;
}

}  // namespace

TfrmWait::TfrmWait(QWidget *owner) : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmWait"));
    setWindowModality(Qt::NonModal);
    ani = new BusyIndicator(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(350);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    // The number is hex 747456 with blue in the high byte: red 56, green 74, blue 74.
    pal.setColor(QPalette::Window, QColor(0x56, 0x74, 0x74));  // colour 7631958
    pal.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(pal);

    m_caption = new QLabel(Panel1);
    m_caption->setObjectName(QStringLiteral("Panel1Caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->hide();
    Label1 = new QLabel(QStringLiteral("作业处理中，敬请稍候......."), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);

    Progress = new QProgressBar(Panel1);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(true);
    Progress->hide();
    CancelButton = new QPushButton(QStringLiteral("取消"), Panel1);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        // One 取消 for the whole work: the statement waiting now, the work
        // that runs it, and the window's own callers.
        if (!m_cancellable && !m_busy)
            return;
        // A work that cannot be cancelled now ends the handler before anything is marked, so the
        // press leaves no trace.
        if (db::CancellableWork *work = db::CancellableWork::current()) {
            if (!work->cancellable())
                return;
            work->cancel();
        }
        // Kept beyond the present statement: waitFor passes it on to the next one, and setProgress
        // answers false because of it.
        m_cancelled = true;
        if (m_busy)
            m_busy->cancel();
        syncState();
    });

    auto *pl = new QVBoxLayout(Panel1);
    pl->addStretch();
    pl->addWidget(m_caption);
    pl->addWidget(Label1);
    auto *bar = new QHBoxLayout;
    bar->addWidget(Progress, 1);
    bar->addWidget(CancelButton);
    pl->addLayout(bar);
    pl->addStretch();

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ani);
    lay->addWidget(Panel1);
    setFixedSize(120 + 350, 92);
    // While it is up, the waits of the statements of its thread show here.
    m_previousHook = db::AnswerWatch::replaceBusyHook([this](db::AnswerWatch::Busy &busy) { waitFor(busy); });
}

// Puts back the hook found at construction. The window's own hook captures this and must not
// outlive it; with several windows up, they have to be destroyed in reverse order of creation, or
// an older hook is put back too early.
TfrmWait::~TfrmWait() { db::AnswerWatch::replaceBusyHook(std::move(m_previousHook)); }

namespace {
const QString kWorking = QStringLiteral("作业处理中，敬请稍候.......");
}  // namespace

// format holds %1 for the whole seconds since this call, and the caption then takes the place of
// WaitMessage. A second call restarts the count and reuses the timer, so the connection is made
// once.
void TfrmWait::setElapsedCaption(const QString &format)
{
    m_elapsedFormat = format;
    m_since.start();
    if (!m_clock) {
        m_clock = new QTimer(this);
        // Four looks a second keep the shown second from lagging noticeably.
        m_clock->setInterval(250);
        connect(m_clock, &QTimer::timeout, this, &TfrmWait::showElapsed);
    }
    m_clock->start();
    showElapsed();
}

QString TfrmWait::elapsedCaption() const { return m_elapsedFormat.isEmpty() ? QString() : m_caption->text(); }

void TfrmWait::showElapsed()
{
    if (m_elapsedFormat.isEmpty())
        return;
    const QString text = m_elapsedFormat.arg(m_since.elapsed() / 1000);
    if (m_caption->text() != text) {
        m_caption->setText(text);
        m_caption->show();
    }
}

// Brings the button and the label in line with m_cancellable, m_busy, m_cancelled and the current
// work; to be called after a change to any of them.
void TfrmWait::syncState()
{
    showElapsed();
    const db::CancellableWork *work = db::CancellableWork::current();
    const bool blocked = work && !work->cancellable();
    const bool offered = m_cancellable || m_busy;
    // The button is shown once and from then on merely disabled, and the height grows from 92 to
    // 120 without shrinking back, so the window does not jump between statements.
    if (offered && CancelButton->isHidden()) {
        CancelButton->show();
        setFixedHeight(std::max(height(), 120));
    }
    const bool asked = m_cancelled || (work && work->cancelRequested()) || (m_busy && m_busy->cancelRequested());
    CancelButton->setEnabled(offered && !blocked && !asked);
    // The first text that applies wins: why the work cannot be cancelled, then the running
    // statement with its seconds, then a pending cancel, else the standard text.
    QString text;
    if (blocked)
        text = work->whyNotCancellable();
    else if (m_busy)
        text = (asked ? QStringLiteral("正在取消数据库作业，已用时 %1 秒…") : QStringLiteral("数据库正在处理，已用时 %1 秒…"))
                   .arg(m_busy->elapsedMs() / 1000);
    else if (asked && offered)
        text = QStringLiteral("正在取消作业，请稍候…");
    Label1->setText(text.isEmpty() ? kWorking : text);
}

// Called through the busy hook while a statement waits for its answer; it holds the caller here
// until the statement is done, with the window still painting. busy belongs to the caller, so
// m_busy may point to it during this call only.
void TfrmWait::waitFor(db::AnswerWatch::Busy &busy)
{
    if (busy.done())
        return;
    m_busy = &busy;
    // 取消 pressed before this statement came: it stops too.
    if (m_cancelled)
        busy.cancel();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    // The end of the statement is found by asking every 100 ms, which also keeps the seconds in
    // the label current.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        syncState();
        if (busy.done())
            loop.quit();
    });
    syncState();
    // The user's clicks and keys reach this window only.
    qApp->installEventFilter(this);
    poll.start();
    // The statement may have ended during the set-up; the test saves waiting for the next poll.
    if (!busy.done())
        loop.exec();
    qApp->removeEventFilter(this);
    // Cleared before syncState, so that the label no longer speaks of the statement. The repaint
    // puts this on the screen at once, as the caller goes back to work that may block.
    m_busy = nullptr;
    syncState();
    repaint();
}

// Installed on the whole application during waitFor; true swallows the event. The local loop would
// otherwise deliver a click or a close to another window and start its code in the middle of the
// waiting call. Paint and timer events pass, so the other windows stay drawn.
bool TfrmWait::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
        if (auto *w = qobject_cast<QWidget *>(watched))
            return w->window() != this;
        // The window system's window of a widget gets them first.
        if (auto *win = qobject_cast<QWindow *>(watched))
            return win != windowHandle();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void TfrmWait::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // WaitMessage is read at this moment, so it has to be set before the window is shown.
    if (m_elapsedFormat.isEmpty()) {
        m_caption->setText(WaitMessage);
        m_caption->setVisible(!WaitMessage.isEmpty());
    } else {
        showElapsed();
    }
    static_cast<BusyIndicator *>(ani)->start();
    // Centres the window: on a 1920 x 1080 screen the centre is (959, 539), that of the 470 x 92
    // window is (234, 45), and the corner goes to (725, 494).
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

void TfrmWait::closeEvent(QCloseEvent *e)
{
    // Only the caller ends the window (by freeing it).
    e->ignore();
}

void TfrmWait::showNow()
{
    show();
    raise();
    // The window system maps the window and exposes it a moment later; a
    // paint before that draws nothing, and the work that follows keeps the
    // event loop from painting. Wait (briefly) for the exposure, then paint
    // at once.
    if (QWindow *w = windowHandle(); w && !w->isExposed()) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (w->isExposed())
                loop.quit();
        });
        // A window that does not get exposed must not hold up the work: the wait ends after half a
        // second.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        poll.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmWait::setCancellable(bool on)
{
    m_cancellable = on;
    syncState();
}

// Called by the work at each step; false asks it to stop, so the caller has to look at the result.
bool TfrmWait::setProgress(qint64 done, qint64 total)
{
    if (Progress->isHidden()) {
        Progress->show();
        setFixedHeight(std::max(height(), 120));
    }
    // The bar counts in thousandths: a total beyond an int is fine too.
    const int permille = total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0;
    // 1500 of 6000 gives 250, shown as 25 %. A total of 0 or less gives 0, and done beyond total
    // is held at 1000.
    Progress->setRange(0, 1000);
    Progress->setValue(permille);
    syncState();
    // Runs on each call, ahead of the limit on repainting, so the hook sees every step.
    if (const ProgressHook &hook = progressHook())
        hook(this, done, total);
    // Repainting and taking clicks on every step would cost the work more
    // than the steps; a few times a second is enough.
    if (!m_lastPaint.isValid() || m_lastPaint.elapsed() >= 100) {
        repaint();
        // User input is let in only when the work can be cancelled, so that the button can be
        // clicked.
        QCoreApplication::processEvents(m_cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        m_lastPaint.restart();
        syncState();
    }
    // Read after the events were handled, so a cancel clicked during this very call already
    // counts.
    const db::CancellableWork *work = db::CancellableWork::current();
    return !m_cancelled && !(work && work->stopping());
}

void TfrmWait::setProgressHook(ProgressHook hook) { progressHook() = std::move(hook); }

WaitWindow::WaitWindow(QWidget *owner, const QString &message, bool cancellable)
{
    m_wait = new TfrmWait(owner);
    m_wait->WaitMessage = message;
    if (cancellable) {
        // The clicks the window takes while the work runs are its own.
        m_wait->setWindowModality(Qt::ApplicationModal);
        m_wait->setCancellable(true);
    }
    m_wait->showNow();
}

// Deletes at once rather than later, which takes the window off the screen and puts the earlier
// busy hook back as the scope ends.
WaitWindow::~WaitWindow() { delete m_wait; }

}  // namespace kelvo::ui

#include "moc_frmwait.cpp"
