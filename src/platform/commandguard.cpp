#include "platform/commandguard.h"

#include "platform/dateentry.h"
#include "platform/messagebox.h"
#include "platform/typedentry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QShortcutEvent>
#include <QStyleHints>
#include <QToolButton>
#include <QWindow>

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
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *b : all) {
        if (TypedEntryBox *e = entryBoxOf(b); e && b->isEnabled() && e->hasTypedText())
            return true;
    }
    return false;
}

// Set while a window's typed entries are taken: the message box a refusal
// shows runs its own buttons as it would.
bool g_asking = false;

// Takes the window's typed entries with g_asking set (and set back
// whatever happens on the way: a lookup that fails, say).
bool takeAsking(QWidget *window)
{
    struct Asking {
        Asking() { g_asking = true; }
        ~Asking() { g_asking = false; }
    } asking;
    return takeTypedEntries(window);
}

// The messages shown when the mouse gesture under way began (its first
// press, seen as it comes to the window, before the focus moves): a box
// that refused its text as the press took the focus from it said so then,
// and the double-click the gesture ends in runs nothing (a user meets the
// message box there, which takes the clicks after it).
int g_messagesAtGesture = 0;
ulong g_gestureStart = 0;
ulong g_lastPress = 0;
bool g_anyGesture = false;

void notePress(const QMouseEvent *mouse)
{
    const ulong t = mouse->timestamp();
    if (g_anyGesture && t == g_lastPress)
        return;  // the same press, on its way to the widget
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (!g_anyGesture || t < g_gestureStart || t - g_gestureStart > interval) {
        g_gestureStart = t;
        g_messagesAtGesture = messagesShown();
    }
    g_anyGesture = true;
    g_lastPress = t;
}

// Whether a message was shown since the mouse gesture under way began.
bool gestureSaidSomething() { return g_anyGesture && messagesShown() != g_messagesAtGesture; }

// The box the user is typing in: the one with the focus (or holding it)
// whose text is not yet taken, or the date being typed.
QWidget *typingBox()
{
    if (QDateTimeEdit *date = dateBeingTyped())
        return date;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (TypedEntryBox *e = entryBoxOf(w); e && w->isEnabled() && e->hasTypedText())
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Whether `target` lies in the same window of its own as the box but
// outside the box's window (another window of the main window, the home
// page, the main window's own parts); a menu bar opens a menu, which
// takes the typing as an item is chosen.
bool elsewhereInWindow(const QWidget *box, const QWidget *target)
{
    if (!box || !target || target->window() != box->window())
        return false;
    const QWidget *form = formOf(const_cast<QWidget *>(box));
    if (form == target || form->isAncestorOf(target))
        return false;
    for (const QWidget *w = target; w; w = w->parentWidget())
        if (qobject_cast<const QMenuBar *>(w))
            return false;
    return true;
}

// A click elsewhere in the main window while a box there holds a text it
// refuses: the box says why, and the click (its press, its release, the
// double-click it may turn into) reaches nothing.
struct RefusedClick {
    QPointer<QWidget> window;  // the window of its own the click was in
    bool on = false;
    bool pressKnown = false;
    ulong press = 0;
};
RefusedClick g_refusedClick;

void refuseClick(QWidget *window, const QMouseEvent *press)
{
    g_refusedClick.window = window;
    g_refusedClick.on = true;
    g_refusedClick.pressKnown = press != nullptr;
    g_refusedClick.press = press ? press->timestamp() : 0;
}

// Whether a mouse event is part of a click refused that way.
bool ofRefusedClick(QObject *watched, QEvent *event)
{
    if (!g_refusedClick.on)
        return false;
    QWidget *window = g_refusedClick.window;
    if (!window) {
        g_refusedClick.on = false;
        return false;
    }
    // Only what goes to that window: a message box's buttons work.
    if (auto *w = qobject_cast<QWidget *>(watched)) {
        if (w->window() != window)
            return false;
    } else if (watched != window->windowHandle()) {
        return false;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (event->type() == QEvent::MouseButtonPress) {
        const ulong t = mouse->timestamp();
        const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (!g_refusedClick.pressKnown) {
            g_refusedClick.pressKnown = true;
            g_refusedClick.press = t;
        } else if (t < g_refusedClick.press || t - g_refusedClick.press > interval) {
            g_refusedClick.on = false;  // a click of its own
            return false;
        }
    }
    return true;
}

// The press as it comes to a window of its own, before the focus moves:
// the box being typed in elsewhere in that window takes its text first.
QWidget *widgetOfWindow(QObject *window)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() && top->windowHandle() == window)
            return top;
    return nullptr;
}

class CommandGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            notePress(static_cast<QMouseEvent *>(event));
        if (g_asking)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (ofRefusedClick(watched, event))
                return true;
            if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() &&
                pressElsewhere(watched, static_cast<QMouseEvent *>(event)))
                return true;
            break;
        case QEvent::FocusOut:
            return focusTakenElsewhere(watched, static_cast<QFocusEvent *>(event));
        default:
            break;
        }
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
            // A box the press took the focus from refused its text (a
            // lookup box leaves as it loses the focus): the press ends there.
            if (gestureSaidSomething() && !commandLeavesTypedEntries(b))
                return true;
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
        case QEvent::ShortcutOverride:
            return commandKeyOverBox(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Shortcut:
            // A key two commands have runs neither: nothing to take.
            if (static_cast<QShortcutEvent *>(event)->isAmbiguous())
                return false;
            if (auto *a = qobject_cast<QAction *>(watched))
                return a->isEnabled() && !take(a);
            if (isCommandButton(watched))
                return static_cast<QWidget *>(watched)->isEnabled() && !take(watched);
            // A key made past the door (the door's own run their commands
            // through it) takes the typing first all the same.
            if (auto *key = qobject_cast<QShortcut *>(watched); key && !doorConnections(key, SIGNAL(activated())))
                return key->isEnabled() && !take(key);
            return false;
        default:
            return false;
        }
    }

private:
    // A press on a window of its own elsewhere than the window of the box
    // being typed in: the box takes its text first; refused, the click
    // reaches nothing.
    bool pressElsewhere(QObject *window, QMouseEvent *mouse)
    {
        QWidget *box = typingBox();
        QWidget *top = widgetOfWindow(window);
        if (!box || !top || box->window() != top)
            return false;
        QWidget *target = top->childAt(mouse->position().toPoint());
        if (!elsewhereInWindow(box, target ? target : top))
            return false;
        if (takeAsking(formOf(box)))
            return false;
        refuseClick(top, mouse);
        return true;
    }

    // The focus taken by a click elsewhere in the same window of its own
    // (a click that came to the widget itself): the box takes its text
    // as it loses the focus; refused, it keeps the focus and the click
    // reaches nothing.
    bool focusTakenElsewhere(QObject *watched, QFocusEvent *focus)
    {
        if (focus->reason() != Qt::MouseFocusReason || !watched->isWidgetType())
            return false;
        auto *left = static_cast<QWidget *>(watched);
        QWidget *box = nullptr;
        for (QWidget *w = left; w; w = w->parentWidget()) {
            if (TypedEntryBox *e = entryBoxOf(w); e && w->isEnabled() && e->hasTypedText()) {
                box = w;
                break;
            }
            if (w->isWindow())
                break;
        }
        QWidget *now = QApplication::focusWidget();
        if (!box || !now || !elsewhereInWindow(box, now))
            return false;
        const QPointer<QWidget> kept(left);
        if (takeAsking(formOf(box)))
            return false;
        refuseClick(box->window(), nullptr);
        // The box has the focus again: the focus it lost is no leave.
        return kept && (kept == QApplication::focusWidget() || kept->isAncestorOf(QApplication::focusWidget()));
    }

    // A key with Ctrl or Alt that a command of the window has (the screen
    // shows it: Ctrl+Y 新增员工) runs the command from a text box too,
    // whose own editing would otherwise keep the key (Ctrl+Y is its Redo).
    // Selecting all, copying, cutting, pasting and undoing stay the box's.
    static bool commandKeyOverBox(QObject *watched, QKeyEvent *key)
    {
        auto *box = qobject_cast<QWidget *>(watched);
        if (!box || !(qobject_cast<QLineEdit *>(box) || qobject_cast<QAbstractSpinBox *>(box)) ||
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        for (QKeySequence::StandardKey editing : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                                  QKeySequence::Paste, QKeySequence::Undo})
            if (key->matches(editing))
                return false;
        const QKeySequence pressed(key->keyCombination());
        QWidget *form = formOf(box);
        const auto inReach = [box](QWidget *on, Qt::ShortcutContext context) {
            switch (context) {
            case Qt::WidgetShortcut:
                return on == box;
            case Qt::WidgetWithChildrenShortcut:
                return on == box || on->isAncestorOf(box);
            default:
                return on->window() == box->window();
            }
        };
        QList<QAction *> actions = form->findChildren<QAction *>();
        actions += form->actions();
        for (QAction *a : std::as_const(actions)) {
            if (!a->isEnabled() || !a->shortcuts().contains(pressed))
                continue;
            for (QObject *o : a->associatedObjects()) {
                auto *on = qobject_cast<QWidget *>(o);
                if (on && !qobject_cast<QMenu *>(on) && on->isVisible() && inReach(on, a->shortcutContext())) {
                    key->ignore();
                    return true;
                }
            }
        }
        for (QShortcut *s : form->findChildren<QShortcut *>()) {
            auto *on = qobject_cast<QWidget *>(s->parent());
            if (s->isEnabled() && s->key() == pressed && on && on->isVisible() && inReach(on, s->context())) {
                key->ignore();
                return true;
            }
        }
        return false;
    }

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
        const bool taken = takeAsking(window);
        if (taken && a)
            a->activate(QAction::Trigger);
        return true;
    }

    bool take(QObject *command)
    {
        if (commandLeavesTypedEntries(command))
            return true;
        return takeAsking(commandWindow(command));
    }
};

}  // namespace

bool isCommandButton(const QObject *o)
{
    if (qobject_cast<const QPushButton *>(o) || qobject_cast<const QToolButton *>(o))
        return true;
    return qobject_cast<const QAbstractButton *>(o) && doorConnections(o, SIGNAL(clicked(bool))) > 0;
}

bool commandLeavesTypedEntries(const QObject *command)
{
    if (command && command->property("_kelvo_leaves").toBool())
        return true;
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
    if (auto *s = qobject_cast<const QShortcut *>(command))
        return formOf(qobject_cast<QWidget *>(s->parent()));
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

namespace {

std::function<void(QObject *, bool)> &commandWatch()
{
    static std::function<void(QObject *, bool)> watch;
    return watch;
}

const char *const kDoorProperty = "_kelvo_door";

// Marks a connection of `source`'s `signal` as made by the door.
void markDoor(QObject *source, const char *signal)
{
    QStringList made = source->property(kDoorProperty).toStringList();
    made << QString::fromLatin1(signal);
    source->setProperty(kDoorProperty, made);
}

// A double-click's command: none after a refusal the gesture brought.
bool runGestureCommand(QObject *source, const std::function<void()> &handler)
{
    if (gestureSaidSomething()) {
        if (commandWatch())
            commandWatch()(source, false);
        return false;
    }
    return runCommand(source, handler);
}

}  // namespace

bool runCommand(QObject *source, const std::function<void()> &handler, TypedEntries typed)
{
    // (While a refusal is being said, nothing else runs.)
    bool taken = !g_asking;
    if (typed == TypedEntries::Taken && taken)
        taken = takeAsking(commandWindow(source));
    if (commandWatch())
        commandWatch()(source, taken);
    if (taken && handler)
        handler();
    return taken;
}

QShortcut *addCommandKey(QWidget *parent, const QKeySequence &key, QObject *receiver, std::function<void()> handler,
                         Qt::ShortcutContext context, TypedEntries typed)
{
    auto *s = new QShortcut(key, parent);
    s->setContext(context);
    s->setProperty("_kelvo_leaves", typed == TypedEntries::Left);
    markDoor(s, SIGNAL(activated()));
    QObject::connect(s, &QShortcut::activated, receiver ? receiver : s,
                     [s, handler = std::move(handler), typed] { runCommand(s, handler, typed); });
    return s;
}

void onDoubleClick(QAbstractItemView *view, QObject *receiver, std::function<void(const QModelIndex &)> handler)
{
    markDoor(view, SIGNAL(doubleClicked(QModelIndex)));
    QObject::connect(view, &QAbstractItemView::doubleClicked, receiver ? receiver : view,
                     [view, handler = std::move(handler)](const QModelIndex &index) {
                         const QPersistentModelIndex kept(index);
                         runGestureCommand(view, [&] { handler(QModelIndex(kept)); });
                     });
}

void onHeaderDoubleClick(QHeaderView *header, QObject *receiver, std::function<void(int)> handler)
{
    markDoor(header, SIGNAL(sectionDoubleClicked(int)));
    QObject::connect(header, &QHeaderView::sectionDoubleClicked, receiver ? receiver : header,
                     [header, handler = std::move(handler)](int section) {
                         runGestureCommand(header, [&] { handler(section); });
                     });
}

void onEnter(QLineEdit *box, QObject *receiver, std::function<void()> handler)
{
    markDoor(box, SIGNAL(returnPressed()));
    QObject::connect(box, &QLineEdit::returnPressed, receiver ? receiver : box,
                     [box, handler = std::move(handler)] { runCommand(box, handler); });
}

void onClicked(QAbstractButton *box, QObject *receiver, std::function<void(bool)> handler)
{
    markDoor(box, SIGNAL(clicked(bool)));
    QObject::connect(box, &QAbstractButton::clicked, receiver ? receiver : box,
                     [box, handler = std::move(handler)](bool on) { runCommand(box, [&] { handler(on); }); });
}

void declareCommandKeys(QWidget *widget, const QList<QKeySequence> &keys)
{
    QStringList all = widget->property("_kelvo_keys").toStringList();
    for (const QKeySequence &k : keys)
        if (!k.isEmpty() && !all.contains(k.toString(QKeySequence::PortableText)))
            all << k.toString(QKeySequence::PortableText);
    widget->setProperty("_kelvo_keys", all);
}

QList<QKeySequence> declaredCommandKeys(const QObject *widget)
{
    QList<QKeySequence> keys;
    if (widget)
        for (const QString &k : widget->property("_kelvo_keys").toStringList())
            keys << QKeySequence::fromString(k, QKeySequence::PortableText);
    return keys;
}

int doorConnections(const QObject *source, const char *signal)
{
    if (!source)
        return 0;
    return int(source->property(kDoorProperty).toStringList().count(QString::fromLatin1(signal)));
}

void setCommandWatch(std::function<void(QObject *, bool)> watch) { commandWatch() = std::move(watch); }

void installCommandGuard()
{
    static QPointer<CommandGuard> guard;
    if (guard || !qApp)
        return;
    guard = new CommandGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace kelvo::ui
