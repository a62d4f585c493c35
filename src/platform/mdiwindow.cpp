#include "platform/mdiwindow.h"

#include <QMdiArea>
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
}

}  // namespace kelvo::ui
