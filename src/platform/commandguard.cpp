#include "platform/commandguard.h"

#include "platform/dateentry.h"
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace kelvo::ui {

namespace {

QString commandCaption(const QObject *command)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(command)) {
        if (auto *t = qobject_cast<const QToolButton *>(b); t && t->defaultAction())
            return t->defaultAction()->text();
        return b->text();
    }
    if (auto *a = qobject_cast<const QAction *>(command))
        return a->text();
    return {};
}

// The window a menu was opened from: its first owner that is no menu.
QWidget *menuOrigin(QWidget *w)
{
    while (w && (qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w))) {
        if (auto *bar = qobject_cast<QMenuBar *>(w))
            return bar->parentWidget() ? bar->parentWidget() : bar;
        w = w->parentWidget();
    }
    return w ? w : QApplication::activeWindow();
}

QWidget *formOf(QWidget *w)
{
    if (!w)
        return nullptr;
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow *>(p))
            return p;
        if (p->isWindow())
            break;
    }
    return w->window();
}

bool typedLeft(QWidget *root)
{
    if (dateBeingTyped())
        return true;
    if (!root)
        return false;
    for (QAbstractSpinBox *b : root->findChildren<QAbstractSpinBox *>()) {
        if (!b->isEnabled() || b->isReadOnly())
            continue;
        if (auto *n = qobject_cast<NumberBox *>(b); n && n->hasTypedText())
            return true;
        if (auto *c = qobject_cast<CountBox *>(b); c && c->hasTypedText())
            return true;
    }
    return false;
}

class CommandGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_asking)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A button is pressed: the command it runs when let go is
            // stopped here, before the button goes down.
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *b = qobject_cast<QAbstractButton *>(watched);
            if (mouse->button() != Qt::LeftButton || !isCommandButton(b) || !b->isEnabled() ||
                !b->rect().contains(mouse->position().toPoint()))
                return false;
            return !take(b);
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            if (auto *menu = qobject_cast<QMenu *>(watched))
                return chosen(menu, menu->actionAt(mouse->position().toPoint()));
            if (auto *bar = qobject_cast<QMenuBar *>(watched))
                return chosen(bar, bar->actionAt(mouse->position().toPoint()));
            return false;
        }
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Shortcut:
            if (auto *a = qobject_cast<QAction *>(watched))
                return a->isEnabled() && !take(a);
            if (isCommandButton(watched))
                return static_cast<QWidget *>(watched)->isEnabled() && !take(watched);
            return false;
        default:
            return false;
        }
    }

private:
    bool keyPress(QObject *watched, QKeyEvent *key)
    {
        if (key->isAutoRepeat())
            return false;
        const int k = key->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            if (enter || k == Qt::Key_Space || k == Qt::Key_Select)
                return chosen(menu, menu->activeAction());
            return false;
        }
        if (isCommandButton(watched)) {
            auto *b = static_cast<QAbstractButton *>(watched);
            if (!b->isEnabled())
                return false;
            auto *push = qobject_cast<QPushButton *>(b);
            if (k == Qt::Key_Space || k == Qt::Key_Select || (enter && push && (push->autoDefault() || push->isDefault())))
                return !take(b);
            return false;
        }
        // Enter that no box took reaches the dialog, which clicks its
        // default button.
        if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && enter) {
            const Qt::KeyboardModifiers mods = key->modifiers();
            if (mods != Qt::NoModifier && !(mods == Qt::KeypadModifier && k == Qt::Key_Enter))
                return false;
            for (QPushButton *pb : dialog->findChildren<QPushButton *>()) {
                if (pb->isDefault() && pb->isVisible())
                    return pb->isEnabled() && !take(pb);
            }
        }
        return false;
    }

    // An item of a menu is chosen. With nothing typed the menu goes on as
    // it does; else the menu is closed first, what was typed is taken,
    // and only then the item's command runs.
    bool chosen(QWidget *menu, QAction *action)
    {
        if (!action || action->menu() || action->isSeparator() || !action->isEnabled() ||
            commandLeavesTypedEntries(action))
            return false;
        QWidget *window = formOf(menuOrigin(menu));
        if (!typedLeft(window))
            return false;
        const QPointer<QAction> a(action);
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (qobject_cast<QMenuBar *>(menu) && menu->hasFocus())
            menu->clearFocus();
        m_asking = true;
        const bool taken = takeTypedEntries(window);
        m_asking = false;
        if (taken && a)
            a->activate(QAction::Trigger);
        return true;
    }

    bool take(QObject *command)
    {
        if (commandLeavesTypedEntries(command))
            return true;
        m_asking = true;
        const bool taken = takeTypedEntries(commandWindow(command));
        m_asking = false;
        return taken;
    }

    bool m_asking = false;
};

}  // namespace

bool isCommandButton(const QObject *o)
{
    return qobject_cast<const QPushButton *>(o) || qobject_cast<const QToolButton *>(o);
}

bool commandLeavesTypedEntries(const QObject *command)
{
    static const QRegularExpression keyHint(QStringLiteral("\\s*([\\[（(].*[\\]）)])?\\s*$"));
    QString caption = commandCaption(command);
    caption.remove(QLatin1Char('&'));
    caption = caption.section(QLatin1Char('\t'), 0, 0);
    caption.remove(keyHint);
    return caption.trimmed() == QStringLiteral("取消");
}

QWidget *commandWindow(const QObject *command)
{
    if (auto *w = qobject_cast<const QWidget *>(command))
        return formOf(menuOrigin(const_cast<QWidget *>(w)));
    if (auto *a = qobject_cast<const QAction *>(command)) {
        QWidget *menu = nullptr;
        for (QObject *o : a->associatedObjects()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w)
                continue;
            if (!qobject_cast<QMenu *>(w) && !qobject_cast<QMenuBar *>(w))
                return formOf(w);
            if (!menu)
                menu = w;
        }
        if (menu)
            return formOf(menuOrigin(menu));
        if (auto *w = qobject_cast<QWidget *>(a->parent()))
            return formOf(menuOrigin(w));
    }
    return formOf(QApplication::activeWindow());
}

void installCommandGuard()
{
    static QPointer<CommandGuard> guard;
    if (guard || !qApp)
        return;
    guard = new CommandGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace kelvo::ui
