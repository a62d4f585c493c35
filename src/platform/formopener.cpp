#include "platform/formopener.h"

#include "core/helpers.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace kelvo::ui {

namespace {

QPointer<QWidget> g_hostWindow;
QPointer<QMdiArea> g_hostArea;


bool sameName(const QWidget *w, const QString &formName)
{
    return w && w->objectName().compare(formName, Qt::CaseInsensitive) == 0;
}

// The frame over every other window of the area, active, with the
// keyboard: the toolbar, the menu commands and the keys act on it. The MDI
// area counts a window as active from its first show on, whatever lies
// over it (a window maximised meanwhile, one raised by its own show): the
// frame is raised and given the focus here in any case.
void putInFront(QMdiSubWindow *sub)
{
    QMdiArea *mdi = sub->mdiArea();
    if (!mdi || sub->isHidden())
        return;
    if (mdi->activeSubWindow() != sub)
        mdi->setActiveSubWindow(sub);
    sub->raise();
    if (QWidget *w = sub->widget(); w && !sub->isAncestorOf(QApplication::focusWidget())) {
        QWidget *focus = w->focusWidget();
        if (!focus || !focus->isVisible())
            focus = w->nextInFocusChain();
        if (focus && sub->isAncestorOf(focus))
            focus->setFocus(Qt::ActiveWindowFocusReason);
        else
            sub->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void bringToFront(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        w->show();
        putInFront(sub);
        return;
    }
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

void setScreenHost(QWidget *window, QMdiArea *area)
{
    g_hostWindow = window;
    g_hostArea = area;
}

QWidget *findForm(const QString &formName)
{
    if (formName.isEmpty())
        return nullptr;
    if (QMdiArea *area = g_hostArea) {
        for (QMdiSubWindow *sub : area->subWindowList())
            if (sameName(sub->widget(), formName))
                return sub->widget();
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (sameName(w, formName))
            return w;
    return nullptr;
}

bool IsFormOpen(const QString &formName) { return findForm(formName) != nullptr; }

bool showModalForm(const QString &formName, QWidget *parent)
{
    const ScreenInfo *info = ScreenRegistry::instance().find(formName);
    if (!info || info->kind != ScreenKind::Modal)
        return false;
    QPointer<QWidget> w = info->create ? info->create(parent ? parent : g_hostWindow.data()) : nullptr;
    if (!w)
        return true;
    if (auto *dlg = qobject_cast<QDialog *>(w.data()))
        dlg->exec();
    else
        w->show();
    // A dialog that frees itself on close is already gone.
    if (w && qobject_cast<QDialog *>(w.data()))
        delete w.data();
    return true;
}

QWidget *showForm(const QString &formName)
{
    const ScreenInfo *info = ScreenRegistry::instance().find(formName);
    QWidget *main = g_hostWindow;
    QMdiArea *area = g_hostArea;
    if (info && info->kind == ScreenKind::Modal) {
        showModalForm(formName, main);
        return nullptr;
    }
    if (QWidget *open = findForm(formName)) {
        bringToFront(open);
        return open;
    }
    if (!info || !info->create)
        return nullptr;
    QWidget *w = info->create(nullptr);
    if (!w)
        return nullptr;
    if (area && !qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
        const bool maximised = opensMaximisedIn(area, w);
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        // The window is shown (and places itself) before it is maximised:
        // its kept place and size are where it goes when restored.
        sub->show();
        fitInArea(sub);
        if (maximised)
            sub->showMaximized();
        putInFront(sub);
    } else if (!area) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    } else {
        bringToFront(w);
    }
    return w;
}

QWidget *openForm(const QString &formName, const QString &permissionKey)
{
    const QString key = permissionKey.isEmpty() ? formName : permissionKey;
    if (!HasPermission(key)) {
        msgWarning(QStringLiteral("您不具备使用本程式的权限！"), g_hostWindow);
        return nullptr;
    }
    return showForm(formName);
}

}  // namespace kelvo::ui
