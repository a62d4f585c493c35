#include "platform/mdiwindow.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace kelvo::ui {

namespace {
const char *const kMaximised = "kelvoOpensMaximised";
const char *const kBehind = "kelvoLiesBehind";

// The window's own Close is Ctrl+F4: Qt gives it the platform's Close
// keys, which here include Ctrl+W, a key the document screens run a
// command of theirs with (both would then be one ambiguous key, and
// neither would run).
void keepScreenKeys(QMdiSubWindow *frame)
{
    QMenu *menu = frame ? frame->systemMenu() : nullptr;
    if (!menu)
        return;
    const QList<QKeySequence> platformClose = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction *a : menu->actions()) {
        const QList<QKeySequence> keys = a->shortcuts();
        if (keys.isEmpty() || keys == QList<QKeySequence>{windowCloseKey()})
            continue;
        if (std::any_of(keys.cbegin(), keys.cend(), [&](const QKeySequence &k) { return platformClose.contains(k); }))
            a->setShortcut(windowCloseKey());
    }
}

// Puts Ctrl+F4 on each window as it joins the area.
class AreaKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded)
            keepScreenKeys(qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child()));
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QKeySequence windowCloseKey() { return QKeySequence(Qt::CTRL | Qt::Key_F4); }

void setOpensMaximised(QWidget *form, bool on)
{
    if (form)
        form->setProperty(kMaximised, on);
}

bool opensMaximised(const QWidget *form) { return form && form->property(kMaximised).toBool(); }

void setLiesBehind(QWidget *form)
{
    if (form)
        form->setProperty(kBehind, true);
}

bool opensMaximisedIn(const QMdiArea *area, const QWidget *form)
{
    if (opensMaximised(form))
        return true;
    const QMdiSubWindow *front = area ? area->activeSubWindow() : nullptr;
    return front && front->isMaximized() && front->widget() && !front->widget()->property(kBehind).toBool();
}

void prepareMdiArea(QMdiArea *area)
{
    // Qt's default maximises a window activated while the active one is
    // maximised, and restores the one left: a document form opened over the
    // maximised home page would take over the home page's state (and its
    // kept size would then shrink the maximised frame).
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // A window closed hands the front to the one the user had in front
    // before it, not to the oldest window (the home page).
    area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // A window larger than the area (a small screen) is scrolled to.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A window's own Close key leaves the screens' keys alone.
    area->viewport()->installEventFilter(new AreaKeys(area));
    for (QMdiSubWindow *frame : area->subWindowList())
        keepScreenKeys(frame);
}

void fitInArea(QMdiSubWindow *frame)
{
    QMdiArea *area = frame ? frame->mdiArea() : nullptr;
    if (!area || frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    // No smaller than its layout needs; no larger than the area, where
    // the layout allows.
    const QSize least = frame->minimumSizeHint().expandedTo(frame->minimumSize());
    const QSize size = frame->size().boundedTo(room).expandedTo(least);
    if (size != frame->size())
        frame->resize(size);
    QPoint at = frame->pos();
    at.setX(qMax(0, qMin(at.x(), room.width() - size.width())));
    at.setY(qMax(0, qMin(at.y(), room.height() - size.height())));
    if (at != frame->pos())
        frame->move(at);
}

namespace {

// The frame the window manager puts round the window: what it has where it
// was framed, otherwise a title bar and thin borders.
QMargins windowFrame(const QWidget *window)
{
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    if (outer != inner)
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    const int title = std::max(32, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return QMargins(4, title, 4, 4);
}

class ScreenFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet))
                fitOnScreen(w);
        }
        return false;
    }
};

}  // namespace

void fitOnScreen(QWidget *window)
{
    if (!window || !window->isWindow() ||
        window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowFrame(window);
    const QSize room = area.size().shrunkBy(frame);
    if (room.isEmpty())
        return;
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // Where the frame's top left corner may stand.
    const int right = area.right() + 1 - frame.right() - size.width();
    const int bottom = area.bottom() + 1 - frame.bottom() - size.height();
    QPoint at = window->geometry().topLeft();
    at.setX(std::max(area.left() + frame.left(), std::min(at.x(), right)));
    at.setY(std::max(area.top() + frame.top(), std::min(at.y(), bottom)));
    if (at != window->geometry().topLeft())
        window->move(at - QPoint(frame.left(), frame.top()));  // move() places the frame
}

void keepWindowsOnScreen()
{
    static QPointer<QObject> fit;
    if (fit || !qApp)
        return;
    fit = new ScreenFit(qApp);
    qApp->installEventFilter(fit);
}

}  // namespace kelvo::ui
