#pragma once
// Walks the program as a user could: every registered screen and dialog is
// opened, every command of it is run, and every window a command opens
// (a dialog shown modally, a window shown beside, a window of the main
// window) is walked in turn, to `depth` windows deep; each is shown to
// `window` first and each command to `command` before anything of the
// window runs. A modal dialog is closed through its Cancel (reject) when
// its walk is over; the other windows a command opened are closed.
//
// Not run: 取消, 退出, 关闭 (they only end the window), the commands of
// Qt's own dialogs (a file or printer dialog: looked at, then closed), and
// the commands the walk's owner names in `leave` (by caption).

#include "platform/commandguard.h"
#include "platform/formopener.h"
#include "platform/screenregistry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace kelvo::test {

class ScreenWalk {
public:
    // Closes a window a command opened: a dialog rejected, any other closed.
    static void dismiss(QWidget *w)
    {
        if (!w)
            return;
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

    // Each window met: the way to it ("FrmStockin>列印>设计") and the window.
    std::function<void(const QString &path, QWidget *window)> window;
    // Each command of a window met, before the window's commands run.
    std::function<void(const QString &path, QWidget *window, QObject *command)> command;
    // Each window walked, once its commands ran (while it is still shown).
    std::function<void(const QString &path, QWidget *window)> windowDone;
    // After each screen (the owner puts back what a screen's commands
    // changed of the user's session).
    std::function<void(const QString &form)> after;
    // Before each screen.
    std::function<void(const QString &form)> before;
    QStringList leave;
    int depth = 3;
    // The main window (its MDI area holds the screens shown in it).
    QMainWindow *main = nullptr;

    bool trace = qEnvironmentVariableIsSet("KELVO_WALK_TRACE");
    int windowsMet = 0;
    int commandsRun = 0;

    void walkAll()
    {
        const QStringList forms = ui::ScreenRegistry::instance().formNames();
        const QRegularExpression only(qEnvironmentVariable("KELVO_WALK_ONLY"));
        for (const QString &form : forms) {
            if (!only.match(form).hasMatch())
                continue;
            if (before)
                before(form);
            const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
            if (info->kind == ui::ScreenKind::Modal) {
                // A command registered as a dialog may run on its own and
                // hand back nothing; what it opens on the way is walked.
                QPointer<QWidget> w;
                runAndWalk(form, nullptr, 0, [&] { w = info->create(main); });
                if (!w)
                    continue;
                w->show();
                settle();
                walk(form, w, 0);
                delete w.data();
            } else {
                QWidget *w = nullptr;
                runAndWalk(form, nullptr, 0, [&] { w = ui::showForm(form); });
                settle();
                if (w)
                    walk(form, w, 0);
                closeScreens();
            }
            settle();
            if (after)
                after(form);
        }
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The commands of a window: its push and tool buttons shown (a tool
    // bar's button as its action), and its actions that are no menus (a
    // context menu's items); enabled or not (a command may enable another).
    static QList<QObject *> commandsOf(QWidget *w)
    {
        QList<QObject *> out;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            if (!ui::isCommandButton(b) || !b->isVisibleTo(w) || !ownWidget(b))
                continue;
            if (auto *t = qobject_cast<QToolButton *>(b); t && t->defaultAction()) {
                if (!out.contains(t->defaultAction()))
                    out << t->defaultAction();
                continue;
            }
            out << b;
        }
        QList<QAction *> actions = w->findChildren<QAction *>();
        actions += w->actions();
        for (QAction *a : actions) {
            if (out.contains(a) || a->menu() || a->isSeparator() || !a->isVisible() ||
                a->text().isEmpty() || !reachable(a, w))
                continue;
            out << a;
        }
        return out;
    }

    static QString captionOf(const QObject *c)
    {
        QString t;
        if (auto *b = qobject_cast<const QAbstractButton *>(c))
            t = b->text();
        else if (auto *a = qobject_cast<const QAction *>(c))
            t = a->text();
        t.remove(QLatin1Char('&'));
        t = t.section(QLatin1Char('\t'), 0, 0);
        t.remove(QRegularExpression(QStringLiteral("\\s")));  // "新    增"
        if (t.isEmpty())
            t = c->objectName();
        return t;
    }

private:
    QList<QWidget *> m_walking;
    QSet<QString> m_walked;

    // Qt's own parts (a line edit's clear button, a tab bar's arrows, a
    // tool bar's extension) are no commands of the program.
    static bool ownWidget(QAbstractButton *b)
    {
        const QByteArray cls = b->metaObject()->className();
        // (A check box or a radio button whose click runs a command is one.)
        const bool tick = qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
        if (cls != "QPushButton" && cls != "QToolButton" && cls.startsWith('Q') && !(tick && ui::isCommandButton(b)))
            return false;
        return !b->objectName().startsWith(QLatin1String("qt_"));
    }

    // An action the user reaches: on a tool bar or a menu of the window,
    // or on the window itself (its key).
    static bool reachable(QAction *a, QWidget *w)
    {
        for (QObject *o : a->associatedObjects()) {
            auto *x = qobject_cast<QWidget *>(o);
            if (x && (x == w || w->isAncestorOf(x) || qobject_cast<QMenu *>(x)))
                return true;
        }
        return false;
    }

    static bool isQtDialog(QWidget *w)
    {
        const QByteArray cls = w->metaObject()->className();
        return cls.startsWith('Q');
    }

    static bool isCancel(const QString &caption)
    {
        static const QStringList ends = {QStringLiteral("取消"), QStringLiteral("退出"), QStringLiteral("关闭"),
                                         QStringLiteral("离开"), QStringLiteral("返回")};
        QString c = caption;
        c.remove(QRegularExpression(QStringLiteral("\\s*([\\[（(].*[\\]）)])?\\s*$")));
        return ends.contains(c.trimmed());
    }

    QSet<QWidget *> topLevels() const
    {
        QSet<QWidget *> s;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                s.insert(w);
        return s;
    }

    QList<QMdiSubWindow *> subWindows() const
    {
        QMdiArea *area = main ? main->findChild<QMdiArea *>() : nullptr;
        return area ? area->subWindowList() : QList<QMdiSubWindow *>{};
    }

    void closeScreens()
    {
        for (QMdiSubWindow *s : subWindows())
            s->close();
        settle();
    }

    // Runs `act`; a modal dialog that comes up meanwhile is walked and
    // dismissed, and the windows it left open are walked and closed.
    void runAndWalk(const QString &path, QWidget *from, int level, const std::function<void()> &act)
    {
        const QSet<QWidget *> before = topLevels();
        const QList<QMdiSubWindow *> subsBefore = subWindows();
        QTimer watch;
        watch.setInterval(0);
        QSet<QWidget *> seen;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            // A menu a command pops up is closed unchosen.
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
                return;
            }
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == from || m_walking.contains(m))
                return;
            watch.stop();
            if (!seen.contains(m)) {
                seen.insert(m);
                if (level < depth)
                    walk(path, m, level + 1);
                else if (window)
                    window(path, m);
            }
            dismiss(m);
            watch.start();
        });
        watch.start();
        act();
        watch.stop();
        settle();
        for (QWidget *w : topLevels()) {
            if (before.contains(w) || seen.contains(w) || w == main || qobject_cast<QMenu *>(w) ||
                (w->windowFlags() & Qt::Popup) == Qt::Popup || w->windowType() == Qt::ToolTip)
                continue;
            QPointer<QWidget> p(w);
            if (level < depth)
                walk(path, w, level + 1);
            else if (window)
                window(path, w);
            if (p)
                dismiss(p);
        }
        if (from) {
            for (QMdiSubWindow *s : subWindows()) {
                if (subsBefore.contains(s) || !s->widget())
                    continue;
                QPointer<QMdiSubWindow> p(s);
                if (window)
                    window(path, s->widget());
                if (p)
                    p->close();
            }
        }
        settle();
    }

    void walk(const QString &path, QWidget *w, int level)
    {
        QPointer<QWidget> self(w);
        m_walking.append(w);
        ++windowsMet;
        if (window)
            window(path, w);
        // A dialog met again (the print dialog of every list, say) is
        // looked at; its commands were run the first time.
        const QString key = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('/') + w->objectName() +
                            QLatin1Char('/') + w->windowTitle();
        const bool again = level > 0 && m_walked.contains(key);
        m_walked.insert(key);
        if (!isQtDialog(w) && !again) {
            const QList<QObject *> commands = commandsOf(w);
            QList<QPointer<QObject>> kept;
            for (QObject *c : commands)
                kept << c;
            if (command) {
                for (const QPointer<QObject> &c : kept)
                    if (c && self)
                        command(path, w, c);
            }
            if (trace) {
                QStringList names;
                for (const QPointer<QObject> &c : kept)
                    names << captionOf(c) + (qobject_cast<QAction *>(c.data()) ? QString::number(static_cast<QAction *>(c.data())->isEnabled()) : QString());
                qInfo("%s: %s", qPrintable(path), qPrintable(names.join(QLatin1Char(' '))));
            }
            auto enabled = [&] {
                QSet<QObject *> on;
                for (const QPointer<QObject> &c : kept) {
                    if (auto *b = qobject_cast<QAbstractButton *>(c.data()); b && b->isEnabled() && b->isVisible())
                        on.insert(b);
                    else if (auto *a = qobject_cast<QAction *>(c.data()); a && a->isEnabled())
                        on.insert(a);
                }
                return on;
            };
            auto run = [&](QObject *c) {
                const QString caption = captionOf(c);
                if (isCancel(caption) || leave.contains(caption) || !enabled().contains(c))
                    return;
                ++commandsRun;
                if (trace)
                    qInfo("%s>%s", qPrintable(path), qPrintable(caption));
                const QPointer<QObject> p(c);
                runAndWalk(path + QLatin1Char('>') + caption, w, level, [&] {
                    if (auto *b = qobject_cast<QAbstractButton *>(p.data()))
                        b->click();
                    else if (auto *a = qobject_cast<QAction *>(p.data()))
                        a->trigger();
                });
            };
            for (const QPointer<QObject> &c : kept) {
                if (!self || !self->isVisible())
                    break;
                if (!c)
                    continue;
                const QSet<QObject *> before = level == 0 ? enabled() : QSet<QObject *>{};
                run(c);
                // The commands a screen's command brought on (an entry's
                // 保存, 选单 ...) run in the state it left.
                if (level == 0 && self && self->isVisible()) {
                    for (const QPointer<QObject> &x : kept) {
                        if (x && x != c && !before.contains(x.data()) && self && self->isVisible())
                            run(x);
                    }
                }
                // A screen left in an entry is taken back to where it was
                // (its tool bar's 取消), so that its other commands run
                // as they do there.
                if (level == 0 && self) {
                    for (const QPointer<QObject> &x : kept) {
                        auto *a = qobject_cast<QAction *>(x.data());
                        if (a && a->isEnabled() && captionOf(a) == QStringLiteral("取消")) {
                            runAndWalk(path + QStringLiteral(">取消"), w, level, [a] { a->trigger(); });
                            break;
                        }
                    }
                }
            }
            if (windowDone && self && self->isVisible())
                windowDone(path, w);
        }
        m_walking.removeAll(w);
    }
};

}  // namespace kelvo::test
