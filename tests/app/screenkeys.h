#pragma once
// Every key a window shows or declares, asked whether it reaches its
// command: the keys of its actions and buttons, the door's keys, the keys
// a widget declares to the door (its own key handling), and the keys its
// texts name ("Ctrl+D 删除明细", "按F2键"). Each is pressed as a user
// presses it (in the widget it works in) with a text its box refuses
// typed in the window: the key must come to its command, once and
// unambiguously, which the door then stops with the box's word. A key two
// commands share comes to neither (Qt says "Ambiguous shortcut"); a key a
// text names that nothing takes comes to nothing.
//
//   QVERIFY(test::keysNotReachingTheirCommands(window).isEmpty());

#include "platform/commandguard.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QShortcutEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace kelvo::test {

// A key of a window and what it runs.
struct ShownKey {
    QKeySequence key;
    QPointer<QObject> command;  // the action, button or shortcut; the widget for a declared key
    QPointer<QWidget> in;       // where the focus is when it is pressed
    bool declared = false;      // the widget's own key handling runs it (through the door)
    QString name() const
    {
        QString what;
        if (auto *a = qobject_cast<QAction *>(command.data()))
            what = a->text().section(QLatin1Char('\t'), 0, 0);
        else if (auto *b = qobject_cast<QAbstractButton *>(command.data()))
            what = b->text();
        if (what.isEmpty() && command)
            what = command->objectName() + QLatin1Char('(') + QString::fromLatin1(command->metaObject()->className()) +
                   QLatin1Char(')');
        return key.toString() + QLatin1Char(' ') + what;
    }
};

namespace detail {

// A window a command opened, closed: a dialog rejected, any other closed.
inline void dismissWindow(QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w)) {
        d->reject();
        if (d->isVisible())
            d->done(QDialog::Rejected);
    }
    if (w->isVisible())
        w->close();
    if (w->isVisible())
        w->hide();
}

inline bool shownIn(const QWidget *w, const QWidget *window)
{
    return w && w->isVisibleTo(window) && (w == window || window->isAncestorOf(w));
}

// Where a key of an action works: a widget it is on that is no menu.
inline QWidget *actionHome(QAction *a, QWidget *window)
{
    for (QObject *o : a->associatedObjects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !qobject_cast<QMenu *>(w) && (w == window || window->isAncestorOf(w)))
            return w;
    }
    return nullptr;
}

}  // namespace detail

// Every key `window` binds to a command that a user can press now.
inline QList<ShownKey> keysOf(QWidget *window)
{
    QList<ShownKey> out;
    QList<QAction *> actions = window->findChildren<QAction *>();
    actions += window->actions();
    QSet<QAction *> seen;
    for (QAction *a : std::as_const(actions)) {
        if (seen.contains(a) || a->shortcut().isEmpty() || !a->isEnabled() || !a->isVisible())
            continue;
        seen.insert(a);
        QWidget *home = detail::actionHome(a, window);
        if (!home)
            continue;  // on a menu only: the key shows there, a widget runs it (declared)
        if (auto *b = qobject_cast<QAbstractButton *>(home); b && !b->isVisible())
            continue;
        for (const QKeySequence &k : a->shortcuts())
            out << ShownKey{k, a, home};
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->shortcut().isEmpty() && b->isEnabled() && detail::shownIn(b, window))
            out << ShownKey{b->shortcut(), b, b};
    }
    for (QShortcut *s : window->findChildren<QShortcut *>()) {
        auto *home = qobject_cast<QWidget *>(s->parent());
        if (!s->key().isEmpty() && s->isEnabled() && home && detail::shownIn(home, window))
            out << ShownKey{s->key(), s, home};
    }
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : std::as_const(all)) {
        if (!detail::shownIn(w, window) || !w->isEnabled())
            continue;
        for (const QKeySequence &k : ui::declaredCommandKeys(w))
            out << ShownKey{k, w, w, true};
    }
    return out;
}

// The keys the texts of `window` name (its labels, tips, captions, items).
inline QList<QKeySequence> keysNamedIn(QWidget *window)
{
    QStringList texts;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : std::as_const(all)) {
        if (!detail::shownIn(w, window))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        else if (auto *s = qobject_cast<QStatusBar *>(w))
            texts << s->currentMessage();
    }
    for (QAction *a : window->findChildren<QAction *>())
        if (a->isVisible())
            texts << a->text();
    static const QRegularExpression named(
        QStringLiteral("\\b((?:(?:Ctrl|Alt|Shift)\\s*\\+\\s*)+(?:F\\d{1,2}|[A-Z])|F(?:1[0-2]|[1-9]))(?![0-9A-Za-z])"),
        QRegularExpression::CaseInsensitiveOption);
    QList<QKeySequence> keys;
    for (const QString &t : std::as_const(texts)) {
        for (auto it = named.globalMatch(t); it.hasNext();) {
            QString k = it.next().captured(1);
            k.remove(QLatin1Char(' '));
            const QKeySequence key = QKeySequence::fromString(k, QKeySequence::PortableText);
            if (!key.isEmpty() && !keys.contains(key))
                keys << key;
        }
    }
    return keys;
}

// The keys of `window` that do not reach their command, each with why.
inline QStringList keysNotReachingTheirCommands(QWidget *window)
{
    QStringList out;
    const QList<ShownKey> keys = keysOf(window);
    // A key a text names is one the window binds (to a command that may
    // be off just now).
    QList<QKeySequence> bound;
    for (const ShownKey &s : keys)
        bound << s.key;
    for (QAction *a : window->findChildren<QAction *>())
        bound << a->shortcuts();
    for (QShortcut *s : window->findChildren<QShortcut *>())
        bound << s->key();
    for (const QKeySequence &k : keysNamedIn(window)) {
        if (!bound.contains(k))
            out << k.toString() + QStringLiteral(": named, bound to nothing");
    }
    // Qt's word for a key two commands share.
    static QStringList ambiguous;
    ambiguous.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (m.contains(QLatin1String("mbiguous")))
            ambiguous << m;
    });
    const QPointer<QWidget> self(window);
    const QString caption = QStringLiteral("键前试验");
    for (const ShownKey &k : keys) {
        if (!self || !self->isVisible())
            break;
        if (!k.command || !k.in || !k.in->isVisible())
            continue;
        ui::MessageRecorder rec;
        // The window is the one the user works in (a dialog a command
        // opened and closed may have left another active).
        if (QApplication::activeWindow() != window->window()) {
            window->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        // A refused number typed in the window (in the widget where the
        // key works, for a key of a widget and what lies in it).
        QWidget *home = k.declared ? window : k.in.data();
        auto *probe = new ui::NumberEdit(caption, 2, home);
        const QPointer<QWidget> probeKept(probe);
        probe->setRange(0, 100);
        probe->setText(QStringLiteral("1.00"));
        probe->setGeometry(0, 0, 80, 22);
        probe->show();
        probe->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(probe, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(probe, QStringLiteral("1.234"));
        const auto *shortcut = qobject_cast<const QShortcut *>(k.command.data());
        auto *action = qobject_cast<QAction *>(k.command.data());
        const Qt::ShortcutContext context = action     ? action->shortcutContext()
                                            : shortcut ? shortcut->context()
                                                       : Qt::WindowShortcut;
        // A key a text box keeps for its own editing (Ctrl+A selects all
        // there) is pressed outside the boxes.
        QKeyEvent asPressed(QEvent::KeyPress, k.key[0].key(), k.key[0].keyboardModifiers());
        bool editing = false;
        for (QKeySequence::StandardKey e : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                            QKeySequence::Paste, QKeySequence::Undo})
            editing = editing || asPressed.matches(e);
        if (k.declared || context == Qt::WidgetShortcut || editing)
            k.in->setFocus(Qt::ActiveWindowFocusReason);  // (the text stays typed)
        // The key comes to its command: the Shortcut event to it, or the
        // widget's own key handling to the door.
        bool reached = false;
        QString wentTo;  // where a key that did not reach its command went
        struct Reach : QObject {
            bool *reached;
            QString *wentTo;
            QObject *command;
            Reach(bool *r, QString *w, QObject *c) : reached(r), wentTo(w), command(c) {}
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() != QEvent::Shortcut || static_cast<QShortcutEvent *>(e)->isAmbiguous())
                    return false;
                if (o == command)
                    *reached = true;
                else
                    *wentTo = o->objectName() + QLatin1Char('(') + QString::fromLatin1(o->metaObject()->className()) +
                              QLatin1Char(')');
                return false;
            }
        } reach(&reached, &wentTo, k.command.data());
        if (!k.declared)
            qApp->installEventFilter(&reach);
        else
            ui::setCommandWatch([&reached, src = k.command.data()](QObject *source, bool) {
                if (source == src)
                    reached = true;
            });
        QTimer closer;  // what a command opens after all is closed at once
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, &closer, [window] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
                return;
            }
            if (QWidget *m = QApplication::activeModalWidget(); m && m != window->window())
                detail::dismissWindow(m);
        });
        closer.start();
        const int ambiguousBefore = int(ambiguous.size());
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : probe;
        QTest::keySequence(focus, k.key);
        QCoreApplication::processEvents();
        closer.stop();
        ui::setCommandWatch({});
        if (!k.declared)
            qApp->removeEventFilter(&reach);
        bool said = false;
        for (const ui::MessageRecord &m : std::as_const(rec.messages))
            said = said || m.text.contains(caption);
        const bool leaves = ui::commandLeavesTypedEntries(k.command);
        QString why;
        if (ambiguous.size() > ambiguousBefore)
            why = QStringLiteral("ambiguous");
        else if (!reached)
            why = QStringLiteral("does not reach it") + (wentTo.isEmpty() ? QString() : QStringLiteral(" (goes to %1)").arg(wentTo));
        else if (!said && !leaves)
            why = QStringLiteral("runs past a refused number");
        if (!why.isEmpty())
            out << k.name() + QStringLiteral(": ") + why;
        if (probeKept) {
            probe->setText(QStringLiteral("1.00"));
            delete probe;
        }
    }
    qInstallMessageHandler(previous);
    return out;
}

}  // namespace kelvo::test
