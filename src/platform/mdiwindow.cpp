#include "platform/mdiwindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>

namespace kelvo::ui {

namespace {
const char *const kMaximised = "kelvoOpensMaximised";
}

void setOpensMaximised(QWidget *form, bool on)
{
    if (form)
        form->setProperty(kMaximised, on);
}

bool opensMaximised(const QWidget *form) { return form && form->property(kMaximised).toBool(); }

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

}  // namespace kelvo::ui
