// KELVO_DB_TEST
// The child windows of the main window as a user meets them: each screen
// opens maximised or at its own size as its screen says, and opening,
// activating or closing one leaves the others as they were; a document
// form closed after its close question takes its frame and its tab along;
// every document form keeps the user's list (a search) through saves and
// deletes; every screen shows all of itself on a 1366x768 screen. A walk
// through every screen and every window its commands open finds no date or
// number box other than the program's, and no command that runs with a
// typed number its box refuses.
#include "platform/formopener.h"
#include "app/frmjxcmain.h"
#include "app/mainmenu.h"
#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "nextmodal.h"
#include "platform/datebox.h"
#include "platform/dateentry.h"
#include "platform/textentry.h"
#include "platform/linegrid.h"
#include "platform/mdiwindow.h"
#include "platform/numberbox.h"
#include "masterdata/frmeditcustomer.h"
#include "finance/frmeditcustomerpaymentaccept.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"
#include "screenwalk.h"
#include "platform/commandguard.h"
#include "platform/lookupbox.h"
#include "platform/typedentry.h"
#include "commandpaths.h"
#include "doorwatch.h"
#include "ownkeys.h"
#include "screenkeys.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::app::TFrmJxcMain;

namespace {

// A message box runs its own event loop while the user reads it: whatever
// was queued before the box comes up runs before the answer.
class ModalRecorder : public ui::MessageRecorder {
public:
    bool show(QWidget *parent, const QString &text, ui::MsgIcon icon, bool okCancel) override
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return MessageRecorder::show(parent, text, icon, okCancel);
    }
};

const QDate kDocDate(2029, 12, 1);  // not the business date

}  // namespace

class TestWindows : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<TFrmJxcMain> main;
    std::unique_ptr<QTemporaryDir> exeDir;

    // What the walk of every screen and every window its commands open met.
    struct Walked {
        QStringList otherDates, plainNumbers, commandsSkippingTyped, commandsLeavingTyped;
        QSet<QString> classes;
        int dateBoxes = 0, numberBoxes = 0, commandsTried = 0, windows = 0;
        // The ways the door makes (keys, double-clicks, Enter): wired by
        // hand around it, run past a refusal, not run once with text that reads.
        QStringList handWired, pathsSkippingTyped, pathsNotRunOnce;
        // Keys a widget's own key handling takes past a refused text; keys
        // shown or declared that do not come to their command.
        QStringList ownKeysAround, keysNotReaching;
        QSet<QString> pathKinds, boxKindsTried, windowsOfPaths, boxKindsTriedOnCommands;
        int pathsTried = 0;
    };

    // A box of each kind the program has, put into a window as a probe:
    // a text it refuses, one it takes, and a word of its refusal.
    struct ProbeKind {
        const char *name;
        const char *refused, *valid;
        QString said;  // a part of the refusal
        bool (*has)(const QObject *);
        std::function<QWidget *(QWidget *)> make;
    };
    static const QList<ProbeKind> &probeKinds()
    {
        static const QList<ProbeKind> kinds = {
            {"date box", "202", "2029-3-1", ui::shortYearText(QStringLiteral("202")),
             [](const QObject *o) { return qobject_cast<const ui::TDateBox *>(o) != nullptr; },
             [](QWidget *parent) -> QWidget * { return ui::newDateBox(parent, QString(), QDate(2029, 1, 1)); }},
            {"lookup box", "ZZ-none", "WK", QStringLiteral("试验资料录入有误"),
             [](const QObject *o) { return qobject_cast<const ui::TLookupBox *>(o) != nullptr; },
             [](QWidget *parent) -> QWidget * {
                 auto *b = new ui::TLookupBox(parent);
                 b->setLookup([](const QString &n) -> std::optional<ui::TLookupBox::Record> {
                     if (n == QStringLiteral("WK"))
                         return ui::TLookupBox::Record{n, QStringLiteral("走查仓")};
                     return std::nullopt;
                 });
                 b->setNotFoundWarning(QStringLiteral("试验资料录入有误，请您重新录入。"));
                 return b;
             }},
            {"number edit", "-5", "12.5", QStringLiteral("试验"),
             [](const QObject *o) { return qobject_cast<const ui::NumberEdit *>(o) != nullptr; },
             [](QWidget *parent) -> QWidget * {
                 auto *e = new ui::NumberEdit(QStringLiteral("试验"), 2, parent);
                 e->setRange(0, 1e12);
                 e->setText(QStringLiteral("1.00"));
                 return e;
             }},
            {"count box", "1.5", "12", QStringLiteral("试验"),
             [](const QObject *o) { return qobject_cast<const ui::CountBox *>(o) != nullptr; },
             [](QWidget *parent) -> QWidget * {
                 auto *c = new ui::CountBox(QStringLiteral("试验"), parent);
                 c->setRange(0, 100);
                 return c;
             }},
            {"number box", "1.234", "1.23", QStringLiteral("试验"),
             [](const QObject *o) { return qobject_cast<const ui::NumberBox *>(o) != nullptr; },
             [](QWidget *parent) -> QWidget * {
                 auto *n = new ui::NumberBox(QStringLiteral("试验"), parent);
                 n->setRange(0, 100);
                 n->setDecimals(2);
                 return n;
             }},
        };
        return kinds;
    }

    // Every way the door made in a window (its keys, the double-click on
    // a row or a header, Enter in a box) run as a user runs it: with a
    // text refused in a probe of each kind of entry box the window has, it
    // does not run and the box says why; with a text that reads, it runs
    // once. None is wired around the door.
    void tryDoorPaths(Walked &out, const QString &path, QWidget *window)
    {
        QSet<QString> seenHere;
        for (const QString &h : test::handWiredPaths(window))
            if (!out.handWired.contains(path + ": " + h))
                out.handWired << path + ": " + h;
        const QList<const ProbeKind *> kinds = probeKindsOf(window);
        const QPointer<QWidget> self(window);
        for (const test::CommandPath &p : test::doorPaths(window)) {
            if (!self || !self->isVisible())
                return;
            QPointer<QObject> source(p.source);
            if (!usable(p))
                continue;
            out.pathKinds.insert(QString::number(p.kind));
            out.windowsOfPaths.insert(path);
            const QString name = path + QLatin1Char('>') + p.name();
            const bool leaves = ui::commandLeavesTypedEntries(p.source);
            for (const ProbeKind *k : std::as_const(kinds)) {
                // A date's typing ends as the box loses the focus: Enter in
                // another box comes after its word.
                if (p.kind == test::CommandPath::Enter && QByteArray(k->name) == "date box")
                    continue;
                if (!source || !self || !self->isVisible())
                    break;
                const Try r = tryPath(p, window, *k, k->refused);
                ++out.pathsTried;
                out.boxKindsTried.insert(QString::fromLatin1(k->name));
                if (leaves ? r.refused || r.said : (r.ran || !r.said))
                    out.pathsSkippingTyped << name + " / " + k->name + (r.said ? "" : " (nothing said)") +
                                                  (r.ran ? " (ran)" : "");
            }
            if (!leaves && source && self && self->isVisible()) {
                const Try r = tryPath(p, window, *kinds.first(), kinds.first()->valid);
                if (r.ran != 1 || r.refused)
                    out.pathsNotRunOnce << name + QStringLiteral(" ran %1").arg(r.ran);
            }
        }
    }

    // Whether the way can be taken: a key of a widget shown, a row or a
    // header section to double-click, a box to press Enter in.
    static bool usable(const test::CommandPath &p)
    {
        if (p.kind == test::CommandPath::OwnKey) {
            auto *w = qobject_cast<QWidget *>(p.source);
            return w && w->isVisible() && w->isEnabled();
        }
        if (auto *s = qobject_cast<QShortcut *>(p.source))
            {
            auto *home = qobject_cast<QWidget *>(s->parent());
            return s->isEnabled() && home && home->isVisible() && !s->key().isEmpty();
        }
        if (auto *h = qobject_cast<QHeaderView *>(p.source))
            return h->isVisible() && h->count() > 0 && h->sectionSize(h->logicalIndexAt(2)) > 0;
        if (auto *v = qobject_cast<QAbstractItemView *>(p.source))
            return v->isVisible() && v->isEnabled() && v->model() && v->model()->rowCount() > 0 &&
                   v->indexAt(QPoint(4, 4)).isValid();
        if (auto *e = qobject_cast<QLineEdit *>(p.source))
            return e->isVisible() && e->isEnabled();
        return false;
    }

    struct Try {
        int ran = 0;
        bool refused = false;
        bool said = false;
    };

    Try tryPath(const test::CommandPath &p, QWidget *window, const ProbeKind &kind, const char *text)
    {
        Try r;
        ui::MessageRecorder rec;
        auto *shortcut = qobject_cast<QShortcut *>(p.source);
        // A key of a widget works in it: the probe lies there.
        QWidget *home = shortcut ? qobject_cast<QWidget *>(shortcut->parent()) : window;
        QWidget *probe = kind.make(home);
        const QPointer<QWidget> probeKept(probe);
        // (In a corner, off the rows and headers the way double-clicks.)
        probe->setGeometry(std::max(0, home->width() - 100), std::max(0, home->height() - 22), 100, 22);
        probe->show();
        probe->raise();
        clickInto(probe);
        QTest::keyClick(probe, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(probe, QString::fromLatin1(text));
        ui::setCommandWatch([&r, src = p.source](QObject *source, bool ran) {
            if (source != src)
                return;
            if (ran)
                ++r.ran;
            else
                r.refused = true;
        });
        // Whatever the command opens is closed at once.
        const QList<QMdiSubWindow *> subsBefore = main->mdiArea()->subWindowList();
        QTimer closer;
        closer.setInterval(0);
        const QPointer<QWidget> formWindow(window->window());
        connect(&closer, &QTimer::timeout, &closer, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
                return;
            }
            if (QWidget *m = QApplication::activeModalWidget(); m && m != formWindow)
                test::ScreenWalk::dismiss(m);
        });
        closer.start();
        QWidget *top = window->window();
        const auto at = [top](QWidget *w, QPoint pt) { return w->mapTo(top, pt); };
        switch (p.kind) {
        case test::CommandPath::Key:
            QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : probe, shortcut->key());
            break;
        case test::CommandPath::DoubleClick: {
            auto *v = static_cast<QAbstractItemView *>(p.source);
            const QRect cell = v->visualRect(v->indexAt(QPoint(4, 4))).intersected(v->viewport()->rect());
            QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at(v->viewport(), cell.center()));
            break;
        }
        case test::CommandPath::HeaderDoubleClick: {
            auto *h = static_cast<QHeaderView *>(p.source);
            QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, at(h->viewport(), QPoint(4, h->height() / 2)));
            break;
        }
        case test::CommandPath::OwnKey:
            // The key as it comes to the widget from a box in it (a grid's
            // cell editor) or to the window: the typing not yet taken.
            QTest::keySequence(static_cast<QWidget *>(p.source), p.key);
            break;
        case test::CommandPath::Enter: {
            auto *e = static_cast<QLineEdit *>(p.source);
            e->setFocus(Qt::ActiveWindowFocusReason);  // (back from another program)
            QTest::keyClick(e, Qt::Key_Return);
            break;
        }
        }
        settle();
        closer.stop();
        ui::setCommandWatch({});
        for (const ui::MessageRecord &m : rec.messages)
            if (m.text.contains(kind.said))
                r.said = true;
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (!subsBefore.contains(s) && s->widget() != window)
                s->close();
        delete probeKept.data();
        settle();
        return r;
    }
    std::unique_ptr<Walked> m_walked;

    void lookAt(Walked &out, const QString &path, QWidget *window)
    {
        for (const QMetaObject *m = window->metaObject(); m; m = m->superClass())
            out.classes.insert(QString::fromLatin1(m->className()));
        QList<QWidget *> all = window->findChildren<QWidget *>();
        all.prepend(window);
        for (QWidget *w : all) {
            const QString where = path + "/" + window->objectName() + "/" + w->objectName();
            if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
                if (!qobject_cast<ui::TDateBox *>(d) || d->displayFormat() != ui::TDateBox::shownFormat()) {
                    if (!out.otherDates.contains(where))
                        out.otherDates << where;
                } else {
                    ++out.dateBoxes;
                }
            } else if (auto *b = qobject_cast<QAbstractSpinBox *>(w)) {
                ++out.numberBoxes;
                if (!ui::isNumberEntryBox(b) && !out.plainNumbers.contains(where))
                    out.plainNumbers << where + QLatin1Char(' ') + b->metaObject()->className();
            }
        }
    }

    // A number typed in the command's window that its box refuses, then
    // the command run as a user runs it: it must not run.
    void tryCommand(Walked &out, const QString &path, QObject *command)
    {
        const QString name = path + QLatin1Char('>') + test::ScreenWalk::captionOf(command);
        if (auto *b = qobject_cast<QAbstractButton *>(command); b && !b->isEnabled())
            return;
        if (auto *a = qobject_cast<QAction *>(command); a && !a->isEnabled())
            return;
        if (ui::commandLeavesTypedEntries(command)) {
            out.commandsLeavingTyped << name;
            return;
        }
        QWidget *clicked = qobject_cast<QAbstractButton *>(command);
        QMenu *menu = nullptr;
        auto *action = qobject_cast<QAction *>(command);
        if (action) {
            for (QObject *o : action->associatedObjects()) {
                auto *w = qobject_cast<QWidget *>(o);
                if (!w)
                    continue;
                if (auto *m = qobject_cast<QMenu *>(w)) {
                    if (!menu)
                        menu = m;
                } else if (qobject_cast<QAbstractButton *>(w) && w->isVisible()) {
                    clicked = w;
                }
            }
            if (!clicked && !menu && action->shortcut().isEmpty())
                return;  // out of the user's reach
        }
        QWidget *form = ui::commandWindow(command);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form))
            form = sub->widget();
        if (!form || (clicked && !clicked->isVisible()))
            return;
        // An action of a widget's own context menu (and of a key that
        // works only while that widget has the focus) is chosen from that
        // menu, as Qt builds it.
        std::unique_ptr<QMenu> contextMenu;
        if (action && !clicked && !menu && action->shortcutContext() == Qt::WidgetShortcut) {
            for (QObject *o : action->associatedObjects()) {
                auto *w = qobject_cast<QWidget *>(o);
                if (w && w->contextMenuPolicy() == Qt::ActionsContextMenu) {
                    contextMenu = std::make_unique<QMenu>(w);
                    contextMenu->addActions(w->actions());
                    menu = contextMenu.get();
                    break;
                }
            }
        }
        // A text refused in a probe box of each kind the window has.
        const QList<const ProbeKind *> kinds = probeKindsOf(form);
        ++out.commandsTried;
        for (const ProbeKind *k : kinds) {
            const QPointer<QObject> alive(command);
            if (!alive || !form->isVisible() || (clicked && !clicked->isVisible()))
                break;
            out.boxKindsTriedOnCommands.insert(QString::fromLatin1(k->name));
            if (!tryCommandWith(out, name, *k, form, command, clicked, menu, action))
                break;
        }
    }

    // A click into a box, as a user goes into it: its window active, the
    // box with the focus.
    static void clickInto(QWidget *box)
    {
        QWidget *top = box->window();
        top->activateWindow();
        QWidget *edit = box->findChild<QLineEdit *>() ? box->findChild<QLineEdit *>() : box;
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, edit->mapTo(top, QPoint(4, edit->height() / 2)));
        if (!box->hasFocus() && !box->isAncestorOf(QApplication::focusWidget()))
            box->setFocus(Qt::MouseFocusReason);
    }

    // The probe kinds for a window: each kind of entry box it has (a number
    // box when it has none).
    static QList<const ProbeKind *> probeKindsOf(QWidget *window)
    {
        QList<const ProbeKind *> kinds;
        const QList<QWidget *> all = window->findChildren<QWidget *>();
        for (const ProbeKind &k : probeKinds()) {
            for (QWidget *b : all)
                if (k.has(b) && ui::entryBoxOf(b)) {
                    kinds << &k;
                    break;
                }
        }
        if (kinds.isEmpty())
            kinds << &probeKinds().last();
        return kinds;
    }

    // A place for a probe in `home` off what is clicked.
    static QRect probePlace(QWidget *home, QWidget *clicked)
    {
        const QRect off = clicked ? QRect(clicked->mapTo(home, QPoint()), clicked->size()) : QRect();
        const int w = 100, h = 22;
        for (const QPoint at : {QPoint(home->width() - w, home->height() - h), QPoint(0, 0), QPoint(0, home->height() - h),
                                QPoint(home->width() - w, 0)}) {
            const QRect r(QPoint(std::max(0, at.x()), std::max(0, at.y())), QSize(w, h));
            if (!r.intersects(off))
                return r;
        }
        return QRect(0, 0, w, h);
    }

    // The command run with a refused text in a probe of one kind; false
    // when it ran (the walk of its other kinds stops there).
    bool tryCommandWith(Walked &out, const QString &name, const ProbeKind &kind, QWidget *form, QObject *command,
                        QWidget *clicked, QMenu *menu, QAction *action)
    {
        ui::MessageRecorder rec;
        QWidget *probe = kind.make(form);
        const QPointer<QWidget> probeKept(probe);  // (a command that runs may close the window)
        probe->setGeometry(probePlace(form, clicked));
        probe->show();
        probe->raise();
        clickInto(probe);
        QTest::keyClick(probe, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(probe, QString::fromLatin1(kind.refused));
        int ran = 0;
        QList<QMetaObject::Connection> spies;
        if (auto *b = qobject_cast<QAbstractButton *>(command)) {
            spies << connect(b, &QAbstractButton::pressed, this, [&ran] { ++ran; });
            spies << connect(b, &QAbstractButton::clicked, this, [&ran] { ++ran; });
        } else {
            spies << connect(action, &QAction::triggered, this, [&ran] { ++ran; });
        }
        // Whatever the command opens if it does run is closed at once.
        QTimer closer;
        closer.setInterval(0);
        const QPointer<QWidget> formWindow(form->window());
        connect(&closer, &QTimer::timeout, &closer, [&] {
            if (QWidget *popup = QApplication::activePopupWidget(); popup && popup != menu) {
                ++ran;
                popup->close();
                return;
            }
            if (QWidget *m = QApplication::activeModalWidget(); m && m != formWindow) {
                ++ran;
                test::ScreenWalk::dismiss(m);
            }
        });
        closer.start();
        bool offered = true;
        // Clicks come through the window, as the system gives them.
        const auto click = [](QWidget *on, QPoint at) {
            QWidget *top = on->window();
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, on->mapTo(top, at));
        };
        if (clicked) {
            click(clicked, clicked->rect().center());
        } else if (menu) {
            menu->popup(form->mapToGlobal(QPoint(10, 10)));
            if (action->isEnabled())  // (a menu may offer it only in some states)
                click(menu, menu->actionGeometry(action).center());
            else
                offered = false;
            menu->hide();
        } else {
            QTest::keySequence(probe, action->shortcut());
        }
        settle();
        closer.stop();
        for (const QMetaObject::Connection &c : spies)
            disconnect(c);
        bool said = false;
        for (const ui::MessageRecord &m : rec.messages)
            said = said || m.text.contains(kind.said);
        delete probeKept.data();
        if (!offered && !ran)
            return false;
        if (ran || !said) {
            out.commandsSkippingTyped << name + QStringLiteral(" / ") + kind.name +
                                             (ran ? QString() : QStringLiteral(" (nothing said)"));
            return false;
        }
        return true;
    }

    const Walked &walked()
    {
        if (m_walked)
            return *m_walked;
        m_walked = std::make_unique<Walked>();
        Walked &out = *m_walked;
        ui::MessageRecorder rec;
        // Something in every list, so that its editors and the item's
        // price editor open.
        test::addItems(t->db(), {test::TestItem(QStringLiteral("WALK1"))});
        test::addWarehouse(t->db(), QStringLiteral("WK"), QStringLiteral("走查仓"));
        test::addPartner(t->db(), QStringLiteral("WC1"), QStringLiteral("走查客户"), QStringLiteral("客户"));
        test::addPartner(t->db(), QStringLiteral("WV1"), QStringLiteral("走查厂商"), QStringLiteral("厂商"));
        test::addAccount(t->db(), QStringLiteral("走查帐户"), 100);
        test::addEmployee(t->db(), QStringLiteral("WE1"), QStringLiteral("走查员"));
        // Every right on every form: every command of a screen is there.
        QStringList forms = ui::ScreenRegistry::instance().formNames();
        for (const QString &f : test::queryRows(t->db(), QStringLiteral("SELECT FormName FROM ProgramTable")))
            if (!forms.contains(f))
                forms << f;
        for (const QString &f : forms)
            user->grant(f);
        const QString countRights = QStringLiteral("SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = :u");
        const QList<QPair<QString, QVariant>> byUser{{QStringLiteral("u"), user->userNo()}};
        const QStringList granted = test::queryRows(t->db(), countRights, byUser);
        test::ScreenWalk walk;
        walk.main = main.get();
        // Nothing is deleted: the lists keep their rows for the screens after.
        // nor is the database restored under the walk; no category is
        // added (the list would show the new one, empty).
        walk.leave = {QStringLiteral("删除"),     QStringLiteral("数据备份"), QStringLiteral("快速恢复"),
                      QStringLiteral("定位恢复"), QStringLiteral("删除记录"), QStringLiteral("新增类别")};
        walk.window = [&](const QString &path, QWidget *w) { lookAt(out, path, w); };
        // The item list shows an item of its own (the walk of the screens
        // before may have changed the first).
        walk.before = [&](const QString &form) {
            if (form == QStringLiteral("FrmItem"))
                test::addItems(t->db(), {test::TestItem(QStringLiteral("WALK2"))});
        };
        walk.after = [&](const QString &form) {
            if (login().CurrentUserNo != user->userNo() || test::queryRows(t->db(), countRights, byUser) != granted) {
                qInfo("%s changed the user's rights or login", qPrintable(form));
                test::writeAllRights(t->db(), user->userNo());
                for (const QString &f : forms)
                    user->grant(f);
                user->allowAll().logIn();
            }
        };
        walk.command = [&](const QString &path, QWidget *, QObject *c) { tryCommand(out, path, c); };
        walk.windowDone = [&](const QString &path, QWidget *w) {
            tryDoorPaths(out, path, w);
            const QPointer<QWidget> self(w);
            if (self && self->isVisible())
                for (const QString &k : test::keysAroundTheDoor(w))
                    out.ownKeysAround << path + ": " + k;
            if (self && self->isVisible())
                for (const QString &k : test::keysNotReachingTheirCommands(w))
                    out.keysNotReaching << path + ": " + k;
        };
        walk.walkAll();
        out.windows = walk.windowsMet;
        qInfo("walked %d windows, ran %d commands, tried %d; the door's own ways: %d tries in %d windows",
              walk.windowsMet, walk.commandsRun, out.commandsTried, out.pathsTried, int(out.windowsOfPaths.size()));
        closeAll();
        return out;
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QMdiSubWindow *frameOf(const QString &form) const
    {
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName().compare(form, Qt::CaseInsensitive) == 0)
                return s;
        return nullptr;
    }
    bool hasTab(const QString &caption) const
    {
        for (int i = 0; i < main->pageControl()->count(); ++i)
            if (main->pageControl()->tabText(i) == caption)
                return true;
        return false;
    }
    void closeAll()
    {
        ui::MessageRecorder rec;  // a form still in an entry is let go
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            s->close();
        settle();
    }

private slots:
    void initTestCase()
    {
        exeDir = std::make_unique<QTemporaryDir>();
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(t->db());
        user->allowAll().logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        // The program's door before every command (see everyCommandTakesTypedFirst),
        // and the typing of its dates and texts, as the program has them.
        ui::installDateEntryGuard();
        ui::installTextEntryGuard();
        ui::installCommandGuard();
        main = std::make_unique<TFrmJxcMain>();
        closeNextModal();
        main->resize(1280, 860);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        closeAll();
    }
    void cleanup() { closeAll(); }
    void cleanupTestCase()
    {
        closeAll();
        main.reset();
        user.reset();
        closeAppDb();
        t.reset();
    }

    // The registry's line roles of every kind name the columns its screen's
    // grids really have: the item, unit and note by their captions, the
    // other roles by the kind of value the column takes. A role map that
    // drifts from the grid (a column added in one and not the other) makes
    // the line writers and the saves read the wrong cells.
    void lineRolesMatchTheGrids_data()
    {
        QTest::addColumn<QString>("form");
        // Every kind with item lines (an item picker kind) has its roles, and
        // so have the payments, receipts, cash documents and statements.
        for (const DocumentDescription &d : documentDescriptions())
            if ((d.pickerKind > 0 || d.lineRoles.has(LineRole::Amount)) &&
                ui::ScreenRegistry::instance().contains(d.formName))
                QTest::newRow(qPrintable(d.formName)) << d.formName;
    }
    void lineRolesMatchTheGrids()
    {
        QFETCH(QString, form);
        ui::MessageRecorder rec;
        std::unique_ptr<QWidget> w(ui::ScreenRegistry::instance().find(form)->create(nullptr));
        auto *doc = qobject_cast<documents::DocumentForm *>(w.get());
        QVERIFY2(doc, "a document form");
        using R = LineRole;
        using T = ui::LineColumnType;
        const QList<std::pair<R, T>> typed = {
            {R::Quantity, T::Number},   {R::CountedQuantity, T::Number},
            {R::Difference, T::Number}, {R::UnitPrice, T::Number},
            {R::Discount, T::Number},   {R::TaxRate, T::Number},
            {R::Tax, T::Number},        {R::Amount, T::Number},
            {R::Delivered, T::Number},  {R::StatementQuantity, T::Number},
            {R::NeedDate, T::Date},     {R::Rebate, T::YesNo},
            {R::Assembled, T::YesNo},   {R::SourceNo, T::Text},
            {R::StatementNo, T::Text},  {R::CustomerOrder, T::Text},
            {R::AssemblyNo, T::Text},   {R::ItemName, T::Text},
            {R::SourceDate, T::Text},   {R::Summary, T::Text},
            {R::SourceTotal, T::Number}, {R::SourceDiscount, T::Number},
            {R::SourcePayable, T::Number}, {R::SettledAmount, T::Number},
            {R::OpenAmount, T::Number}, {R::SourceQuantity, T::Number},
            {R::SourceTax, T::Number},  {R::SourceAmount, T::Number},
            {R::SettledQuantity, T::Number}, {R::CashType, T::List},
            {R::InvoiceType, T::List},  {R::InvoiceNo, T::Text},
            {R::DueDate, T::Text},
        };
        const QList<std::pair<ui::LineGrid *, const LineRoles *>> grids = {{doc->AGrid, &doc->kind().lineRoles},
                                                                           {doc->AGrid2, &doc->kind().secondLineRoles}};
        QVERIFY2(doc->kind().lineRoles.has(R::Item) || doc->kind().lineRoles.has(R::Amount), "the kind's line roles");
        for (const auto &[grid, roles] : grids) {
            if (!roles->has(R::Item) && !roles->has(R::Amount))
                continue;
            QVERIFY2(grid, "the grid the roles describe");
            QList<R> all = {R::Item, R::Unit, R::Note, R::SourceLine, R::EstimateLine};
            if (!roles->has(R::Item))
                all = {R::Note};
            for (const auto &[role, type] : typed)
                all << role;
            for (R role : std::as_const(all))
                if (roles->has(role))
                    QVERIFY2(roles->column(role) > 0 && roles->column(role) < grid->columnCount(),
                             qPrintable(QString::number(roles->column(role))));
            auto column = [&](R role) { return grid->column(roles->column(role)); };
            if (roles->has(R::Item)) {
                QCOMPARE(column(R::Item).title, QStringLiteral("商品编号"));
                QCOMPARE(column(R::Unit).title, QStringLiteral("单位"));
            }
            if (roles->has(R::Note))
                QCOMPARE(column(R::Note).title, QStringLiteral("备注信息"));
            for (const auto &[role, type] : typed)
                if (roles->has(role))
                    QVERIFY2(column(role).type == type, qPrintable(column(role).title));
            for (R role : {R::SourceLine, R::EstimateLine})
                if (roles->has(role))
                    QVERIFY2(column(role).title.endsWith(QStringLiteral("项次")), qPrintable(column(role).title));
        }
    }

    // Every registered screen and dialog, and every window any command of
    // them opens, to three windows deep (a list's editor, a document's
    // search, source picker and price editor, the print dialog's designer
    // and its preview): each date box in them is the program's, showing
    // yyyy-MM-dd, so the way a date is typed is the same everywhere.
    void everyDateBoxIsTheProgramsOwn()
    {
        const Walked &w = walked();
        QVERIFY2(w.otherDates.isEmpty(), qPrintable("not the program's date box: " + w.otherDates.join(", ")));
        // The walk met the date boxes of documents, dialogs and queries.
        QVERIFY2(w.dateBoxes > 100, qPrintable(QString::number(w.dateBoxes)));
    }

    // Opened over the maximised home page: the screens their Parts open
    // maximised are maximised, the others open at the kept (first: the
    // default) place and size with a title bar of their own; the home page
    // stays maximised while they open, are activated and close.
    void screensOpenAsTheySay_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("dictionaries") << "FrmBase" << true;
        QTest::newRow("backup") << "frmBackupRestore" << true;
        QTest::newRow("rights") << "FrmPurview" << true;
        QTest::newRow("employee list") << "FrmUser" << true;
        QTest::newRow("item list") << "FrmItem" << true;
        QTest::newRow("purchase receipt") << "FrmStockin" << true;
        QTest::newRow("purchase order") << "FrmSpeakfor" << true;
        QTest::newRow("quotation") << "FrmQuotation" << true;
        QTest::newRow("receipt of money") << "FrmAccept" << true;
        QTest::newRow("stock query") << "FrmFindStocks" << true;
        QTest::newRow("receipt query") << "FrmFindStockin" << true;
        QTest::newRow("sales delivery") << "FrmSales" << false;
        QTest::newRow("other stock-in") << "FrmInStocks" << false;
        QTest::newRow("account transfer") << "frmAccountMove" << false;
        QTest::newRow("expense") << "FrmOtherPayment" << false;
    }
    void screensOpenAsTheySay()
    {
        QFETCH(QString, form);
        QFETCH(bool, maximised);
        ui::MessageRecorder rec;
        QVERIFY(ui::showForm(QStringLiteral("FrmNav")));
        settle();
        QMdiSubWindow *nav = frameOf(QStringLiteral("FrmNav"));
        QVERIFY(nav);
        QVERIFY(nav->isMaximized());
        QCOMPARE(nav->widget()->size(), main->mdiArea()->viewport()->size());

        QWidget *w = ui::showForm(form);
        QVERIFY(w);
        settle();
        QMdiSubWindow *sub = frameOf(form);
        QVERIFY(sub);
        QCOMPARE(main->mdiArea()->activeSubWindow(), sub);
        QCOMPARE(sub->isMaximized(), maximised);
        QVERIFY2(nav->isMaximized(), "the home page keeps its state");
        if (maximised) {
            QCOMPARE(w->size(), main->mdiArea()->viewport()->size());
        } else {
            // The defaults of a first opening, inside a frame with its title bar.
            QCOMPARE(w->size(), QSize(933, 585));
            QCOMPARE(sub->pos(), QPoint(249, 140));
            QVERIFY(sub->contentsMargins().top() > 0);
        }
        // Back and forth through the tab strip: nothing changes state.
        main->mdiArea()->setActiveSubWindow(nav);
        settle();
        QVERIFY(nav->isMaximized());
        QCOMPARE(sub->isMaximized(), maximised);
        main->mdiArea()->setActiveSubWindow(sub);
        settle();
        QVERIFY(nav->isMaximized());
        QCOMPARE(sub->isMaximized(), maximised);
        if (!maximised)
            QCOMPARE(w->size(), QSize(933, 585));
        // Closing it leaves the home page as it was.
        QPointer<QMdiSubWindow> gone(sub);
        sub->close();
        settle();
        QVERIFY(gone.isNull());
        QVERIFY(nav->isMaximized());
        QCOMPARE(nav->widget()->size(), main->mdiArea()->viewport()->size());
    }

    // A document form opened over another that is maximised opens
    // maximised too (its own tool bar in front, none of the one behind
    // showing round it), the one behind keeps its state, and the main
    // window's title names the window in front. Restored, it goes to its
    // kept place and size. A window the user maximised stays maximised as
    // he goes from window to window.
    void frontWindowNamedAndStatesKept()
    {
        ui::MessageRecorder rec;
        const QString mainTitle = QStringLiteral("Kelvo进销存系统增强版V7.4");
        QVERIFY(ui::showForm(QStringLiteral("FrmStockin")));
        settle();
        QMdiSubWindow *receipt = frameOf(QStringLiteral("FrmStockin"));
        QVERIFY(receipt && receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("采购入库单")), qPrintable(main->windowTitle()));

        QVERIFY(ui::showForm(QStringLiteral("FrmSales")));
        settle();
        QMdiSubWindow *delivery = frameOf(QStringLiteral("FrmSales"));
        QVERIFY(delivery);
        QCOMPARE(main->mdiArea()->activeSubWindow(), delivery);
        QVERIFY(delivery->isMaximized());
        QCOMPARE(delivery->widget()->size(), main->mdiArea()->viewport()->size());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().startsWith(mainTitle), qPrintable(main->windowTitle()));
        QVERIFY2(main->windowTitle().contains(QStringLiteral("销售出库单")), qPrintable(main->windowTitle()));
        QVERIFY2(!main->windowTitle().contains(QStringLiteral("采购入库单")), qPrintable(main->windowTitle()));
        // A click on its 新增 reaches the delivery, not the receipt behind.
        {
            QWidget *add = nullptr;
            for (QAbstractButton *b : delivery->widget()->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text().startsWith(QStringLiteral("新增")))
                    add = b;
            QVERIFY(add);
            const QPoint at = add->mapTo(main.get(), add->rect().center());
            QCOMPARE(main->childAt(at), add);
        }
        delivery->showNormal();
        settle();
        QCOMPARE(delivery->widget()->size(), QSize(933, 585));
        QVERIFY(receipt->isMaximized());

        // The user maximises the delivery; going to the receipt and back
        // through the tabs keeps both maximised.
        delivery->showMaximized();
        settle();
        QVERIFY(delivery->isMaximized());
        main->mdiArea()->setActiveSubWindow(receipt);
        settle();
        QVERIFY2(main->windowTitle().contains(QStringLiteral("采购入库单")), qPrintable(main->windowTitle()));
        QVERIFY(receipt->isMaximized());
        QVERIFY(delivery->isMaximized());
        main->mdiArea()->setActiveSubWindow(delivery);
        settle();
        QVERIFY(delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("销售出库单")), qPrintable(main->windowTitle()));
        // Another form opened over it opens maximised too; the maximised
        // ones stay so.
        QVERIFY(ui::showForm(QStringLiteral("FrmInStocks")));
        settle();
        QMdiSubWindow *other = frameOf(QStringLiteral("FrmInStocks"));
        QVERIFY(other && other->isMaximized());
        QVERIFY(delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("其它入库单")), qPrintable(main->windowTitle()));
        other->close();
        settle();
        QVERIFY(delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY(main->mdiArea()->currentSubWindow());
        QCOMPARE(main->windowTitle(),
                 mainTitle + " - [" + main->mdiArea()->currentSubWindow()->widget()->windowTitle() + "]");
        main->mdiArea()->setActiveSubWindow(delivery);
        settle();
        // Restored by the user, it goes back to its own size.
        delivery->showNormal();
        settle();
        QVERIFY(!delivery->isMaximized());
        QVERIFY(receipt->isMaximized());
        QVERIFY2(main->windowTitle().contains(QStringLiteral("销售出库单")), qPrintable(main->windowTitle()));
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            main->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("front-window.png"));
        // No window in front: the program's own title alone.
        closeAll();
        QCOMPARE(main->windowTitle(), mainTitle);
    }

    // The document forms with a menu item, each with the item that opens it.
    QList<std::pair<QString, QString>> documentMenuItems() const
    {
        QList<std::pair<QString, QString>> out;
        for (const app::MenuEntry &e : app::mainMenuEntries()) {
            if (e.formName.isEmpty() || e.is(app::MenuStockInit) || !documentDescription(e.formName) ||
                !ui::ScreenRegistry::instance().contains(e.formName))
                continue;
            out.append({e.name, e.formName});
        }
        return out;
    }
    documents::DocumentForm *documentIn(QMdiSubWindow *s) const
    {
        return s ? qobject_cast<documents::DocumentForm *>(s->widget()) : nullptr;
    }

    // The form just opened is the one the user meets: active, over every
    // other window, under the pointer where its 新增 is, with the keyboard,
    // and a click there starts an entry in it and in no other form.
    // Fresh, it is in its own state, maximised too where it opened over a
    // maximised screen (not the home page).
    void checkInFront(QMdiSubWindow *frame, const QString &form, bool fresh = true, bool overMaximised = false)
    {
        QMdiArea *area = main->mdiArea();
        QVERIFY2(frame, qPrintable(form));
        QCOMPARE(area->activeSubWindow(), frame);
        QCOMPARE(area->currentSubWindow(), frame);
        QVERIFY2(frame->isVisible(), qPrintable(form));
        QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).constLast(), frame);
        if (fresh)  // in its own state; one opened again as the user left it
            QVERIFY2(frame->isMaximized() == (ui::opensMaximised(frame->widget()) || overMaximised), qPrintable(form));
        QVERIFY2(main->windowTitle().contains(frame->widget()->windowTitle()), qPrintable(main->windowTitle()));
        if (main->isActiveWindow())
            QVERIFY2(frame->isAncestorOf(QApplication::focusWidget()), qPrintable(form));

        documents::DocumentForm *doc = documentIn(frame);
        QVERIFY(doc);
        QWidget *button = doc->BarManager->widgetForAction(doc->AddButton);
        QVERIFY(button);
        const QPoint at = button->mapTo(main.get(), button->rect().center());
        QWidget *hit = main->childAt(at);
        QVERIFY2(hit && frame->isAncestorOf(hit),
                 qPrintable(form + " under " + (hit ? hit->window()->objectName() + "/" + hit->objectName() : "nothing")));
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(main.get(), at));
        settle();
        QVERIFY2(doc->inEntry(), qPrintable(form));
        for (QMdiSubWindow *s : area->subWindowList())
            if (s != frame && documentIn(s))
                QVERIFY2(!documentIn(s)->inEntry(), qPrintable(s->widget()->objectName() + " took 新增 of " + form));
        doc->CancelButtonClick();
        settle();
        QVERIFY(!doc->inEntry());
    }

    // Every document form opened from its menu item over a maximised one,
    // in menu order and in shuffled orders (fixed seeds): each opens in
    // front, active, maximised (over the home page: in its own state), and
    // 新增 lands in it. Closed again
    // one by one in another order, the window activated each time is the
    // one the user had in front before (never the home page over them).
    void openedFormIsInFront_data()
    {
        QTest::addColumn<quint32>("seed");  // 0: menu order
        QTest::newRow("in turn") << 0u;
        QTest::newRow("shuffled 7") << 7u;
        QTest::newRow("shuffled 2027") << 2027u;
    }
    void openedFormIsInFront()
    {
        QFETCH(quint32, seed);
        ModalRecorder rec;  // a question of an entry is answered OK
        QRandomGenerator rng(seed);
        QList<std::pair<QString, QString>> items = documentMenuItems();
        QVERIFY(items.size() >= 15);
        for (const auto &[item, form] : std::as_const(items))
            user->grant(app::findMenuEntry(item)->permissionKey());
        user->logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        if (seed)
            std::shuffle(items.begin(), items.end(), rng);
        QMdiArea *area = main->mdiArea();
        main->activateWindow();
        QVERIFY(ui::showForm(QStringLiteral("FrmNav")));
        settle();
        QList<QPointer<QMdiSubWindow>> history{frameOf(QStringLiteral("FrmNav"))};
        QVERIFY(history.first()->isMaximized());
        for (const auto &[item, form] : std::as_const(items)) {
            // The window in front is maximised, as the user left it.
            QMdiSubWindow *front = area->activeSubWindow();
            QVERIFY(front);
            front->showMaximized();
            settle();
            main->runCommand(item);
            settle();
            QMdiSubWindow *frame = frameOf(form);
            QVERIFY2(frame, qPrintable(form + ": " + rec.last()));
            checkInFront(frame, form, true, front != history.constLast());
            if (QTest::currentTestFailed())
                return;
            history.removeAll(frame);
            history.prepend(frame);
        }
        // A form opened again comes to the front as it is.
        const auto &[againItem, againForm] = items.at(items.size() / 2);
        main->runCommand(againItem);
        settle();
        const bool wasMaximised = frameOf(againForm)->isMaximized();
        checkInFront(frameOf(againForm), againForm, false);
        QCOMPARE(frameOf(againForm)->isMaximized(), wasMaximised);
        if (QTest::currentTestFailed())
            return;
        history.removeAll(frameOf(againForm));
        history.prepend(frameOf(againForm));

        // Closing: the window behind the one closed comes to the front.
        while (history.size() > 1) {
            QMdiSubWindow *closing = history.first();
            QCOMPARE(area->activeSubWindow(), closing);
            QPointer<QMdiSubWindow> gone(closing);
            // By its frame's close box, or by its own 退出.
            if (history.size() % 2)
                closing->close();
            else
                closing->widget()->close();
            settle();
            QVERIFY(gone.isNull());
            history.removeFirst();
            QMdiSubWindow *behind = history.first();
            QVERIFY2(area->activeSubWindow() == behind,
                     qPrintable(QStringLiteral("%1 in front of %2")
                                    .arg(area->activeSubWindow() ? area->activeSubWindow()->widget()->objectName() : "nothing",
                                         behind->widget()->objectName())));
            QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).constLast(), behind);
            // Now and then the user picks another window through its tab.
            if (seed && history.size() > 2 && rng.bounded(3) == 0) {
                QPointer<QMdiSubWindow> picked = history.at(1 + int(rng.bounded(quint32(history.size() - 1))));
                main->mdiArea()->setActiveSubWindow(picked);
                settle();
                history.removeAll(picked);
                history.prepend(picked);
            }
        }
    }

    // A new document, then 退出 and the close question: OK closes the
    // window, its frame and its tab; Cancel keeps the entry.
    void closeAfterQuestion_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("quotation") << "FrmQuotation";
        QTest::newRow("purchase order") << "FrmSpeakfor";
        QTest::newRow("sales order") << "FrmSalesSpeakfor";
        QTest::newRow("sales delivery") << "FrmSales";
        QTest::newRow("purchase receipt") << "FrmStockin";
        QTest::newRow("other stock-in") << "FrmInStocks";
        QTest::newRow("expense") << "FrmOtherPayment";
    }
    void closeAfterQuestion()
    {
        QFETCH(QString, form);
        user->grant(form);
        user->logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        auto *doc = qobject_cast<documents::DocumentForm *>(ui::showForm(form));
        QVERIFY(doc);
        settle();
        const QString caption = doc->windowTitle();
        QVERIFY(hasTab(caption));
        doc->AddButtonClick();
        QVERIFY(doc->inEntry());

        ModalRecorder rec;
        rec.answer(false);
        doc->CloseButton->trigger();
        settle();
        QCOMPARE(rec.last(), documents::DocumentForm::closeQuestion());
        QVERIFY(ui::IsFormOpen(form));
        QVERIFY(doc->inEntry());
        QVERIFY(frameOf(form)->isVisible());

        QPointer<QMdiSubWindow> frame(frameOf(form));
        rec.answer(true);
        doc->CloseButton->trigger();
        settle();
        QVERIFY2(frame.isNull(), "no empty window stays behind");
        QVERIFY(!ui::IsFormOpen(form));
        QVERIFY2(!hasTab(caption), "nor its tab");
    }

    // Every document form: after a search, a saved document the search
    // does not find joins the list in number order (and stays in it), a
    // changed one stays where it is, a deleted one leaves the rest of the
    // list; the business date's documents never come in.
    void listStaysTheUsers_data()
    {
        QTest::addColumn<QString>("form");
        QStringList forms;
        for (const DocumentDescription &d : documentDescriptions())
            forms << d.formName;
        for (const QString &f : std::as_const(forms))
            if (ui::ScreenRegistry::instance().contains(f))
                QTest::newRow(qPrintable(f)) << f;
    }
    void listStaysTheUsers()
    {
        QFETCH(QString, form);
        ui::MessageRecorder rec;
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
        std::unique_ptr<QWidget> w(info->create(nullptr));
        auto *doc = qobject_cast<documents::DocumentForm *>(w.get());
        QVERIFY2(doc, "a document form");
        const DocumentDescription *d = &doc->kind();
        db::Database &db = t->db();
        const QString insert = QStringLiteral("Insert Into %1 (%2, %3) Values (:k, :d)")
                                   .arg(d->masterTable, d->keyColumn, d->dateColumn);
        // A and C are found by the search; B was saved afterwards; D is a
        // document of the business date.
        for (const char *no : {"ZZ0001", "ZZ0002", "ZZ0003"})
            test::seedExec(db, insert, {{"k", QString::fromLatin1(no)}, {"d", SqlDate(kDocDate)}});
        test::seedExec(db, insert, {{"k", QStringLiteral("ZZ0009")}, {"d", SqlDate(login().BusinessDate)}});

        doc->show();
        settle();
        auto numbers = [doc] {
            QStringList out;
            const int at = doc->listPosition();
            for (int i = 0; i < doc->listCount(); ++i) {
                doc->moveTo(i);
                out << doc->currentNumber();
            }
            doc->moveTo(at);
            return out;
        };
        doc->openList(QStringLiteral("Select * From %1 Where %2 = :A1 Or %2 = :A2 Order By %2").arg(d->masterView, d->keyColumn),
                      {{QStringLiteral("A1"), QStringLiteral("ZZ0001")}, {QStringLiteral("A2"), QStringLiteral("ZZ0003")}});
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0003"}));

        // Saved: B joins the searched list and is shown.
        doc->reopenOn(QStringLiteral("ZZ0002"));
        QCOMPARE(doc->currentNumber(), QStringLiteral("ZZ0002"));
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0002", "ZZ0003"}));
        // A changed document of the list: the same list, that one shown.
        doc->reopenOn(QStringLiteral("ZZ0003"));
        QCOMPARE(doc->currentNumber(), QStringLiteral("ZZ0003"));
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0002", "ZZ0003"}));
        // Deleted: the rest stays, B too.
        test::seedExec(db, QStringLiteral("Delete From %1 Where %2 = 'ZZ0003'").arg(d->masterTable, d->keyColumn));
        doc->requeryList(doc->listPosition());
        QCOMPARE(numbers(), (QStringList{"ZZ0001", "ZZ0002"}));
        QCOMPARE(doc->currentNumber(), QStringLiteral("ZZ0002"));
        test::seedExec(db, QStringLiteral("Delete From %1 Where %2 = 'ZZ0002'").arg(d->masterTable, d->keyColumn));
        doc->requeryList(doc->listPosition());
        QCOMPARE(numbers(), (QStringList{"ZZ0001"}));
        // A new search starts a new list.
        doc->openList(QStringLiteral("Select * From %1 Where %2 = :A1").arg(d->masterView, d->keyColumn),
                      {{QStringLiteral("A1"), QStringLiteral("ZZ0009")}});
        doc->reopenOn(QStringLiteral("ZZ0009"));
        QCOMPARE(numbers(), (QStringList{"ZZ0009"}));
        w.reset();
        test::seedExec(db, QStringLiteral("Delete From %1 Where %2 Like 'ZZ%'").arg(d->masterTable, d->keyColumn));
    }

    // Every number box of every registered screen and dialog and of every
    // window their commands open (the walk above) is one of the program's
    // number boxes, which refuse with a word what they cannot take: none is
    // a plain spin box that would clip or drop a typed number quietly.
    void everyNumberBoxSaysWhatItCannotTake()
    {
        const Walked &w = walked();
        QStringList plain = w.plainNumbers;
        int boxes = w.numberBoxes;
        {
            ui::MessageRecorder rec;
            masterdata::TFrmEditCustomer partner(nullptr, &t->db());
            finance::TFrmEditCustomerPaymentAccept opening(finance::OpeningBalanceRow{}, nullptr, &t->db());
            for (QWidget *e : {static_cast<QWidget *>(&partner), static_cast<QWidget *>(&opening)}) {
                for (QAbstractSpinBox *b : e->findChildren<QAbstractSpinBox *>()) {
                    if (qobject_cast<QDateTimeEdit *>(b))
                        continue;
                    ++boxes;
                    if (!ui::isNumberEntryBox(b))
                        plain << e->objectName() + QLatin1Char('.') + b->objectName();
                }
            }
        }
        QVERIFY2(plain.isEmpty(), qPrintable(plain.join(QStringLiteral(", "))));
        // The company options, the opening balances, the partner's payment
        // days, the query keyword, the bill of materials' unit price, the
        // designer's sizes at least.
        QVERIFY2(boxes >= 20, qPrintable(QString::number(boxes)));
    }

    // The walk reached the windows that only a command opens.
    void walkReachesEveryDialog_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::newRow("document search") << "TFrmSearchDialog";
        QTest::newRow("source picker") << "TFrmSourcePicker";
        QTest::newRow("price editor") << "TfrmEditPrice";
        QTest::newRow("print dialog") << "TFrmReportSelect";
        QTest::newRow("report designer") << "TFrmReportDesigner";
        QTest::newRow("preview") << "TFrmReportPreview";
        QTest::newRow("list editor") << "TFrmMasterEditor";
    }
    void walkReachesEveryDialog()
    {
        QFETCH(QString, cls);
        const Walked &w = walked();
        const QStringList met(w.classes.values());
        QVERIFY2(std::any_of(met.cbegin(), met.cend(), [&](const QString &c) { return c.endsWith("::" + cls); }),
                 qPrintable(met.join(", ")));
    }

    // Every command of every window of the walk, run as a user runs it (a
    // click on its button or its tool bar's button, its key, its menu
    // item) while a number with more places than its box keeps is typed
    // in that window: the box says so and the command does not run. Only
    // 取消 lets the typing be.
    void everyCommandTakesTypedFirst()
    {
        const Walked &w = walked();
        QVERIFY2(w.commandsSkippingTyped.isEmpty(),
                 qPrintable("ran with a typed number refused: " + w.commandsSkippingTyped.join(", ")));
        for (const QString &c : w.commandsLeavingTyped)
            QVERIFY2(c.endsWith(QStringLiteral(">取消")), qPrintable(c));
        QVERIFY2(w.commandsTried > 500, qPrintable(QString::number(w.commandsTried)));
        // With a refused text in every kind of entry box.
        QCOMPARE(w.boxKindsTriedOnCommands.size(), probeKinds().size());
    }

    // The ways to a command that no button or menu makes (a key, a
    // double-click on a row or a header, Enter in a box) are the door's
    // on every screen and dialog, and none runs past a refused text of any
    // kind of box; with a text that reads each runs once.
    void everyWayGoesThroughTheDoor()
    {
        const Walked &w = walked();
        QVERIFY2(w.handWired.isEmpty(), qPrintable("wired around the door: " + w.handWired.join(", ")));
        QVERIFY2(w.pathsSkippingTyped.isEmpty(), qPrintable("ran with a typed text refused: " + w.pathsSkippingTyped.join(", ")));
        QVERIFY2(w.pathsNotRunOnce.isEmpty(), qPrintable("not run once: " + w.pathsNotRunOnce.join(", ")));
        QVERIFY2(w.ownKeysAround.isEmpty(), qPrintable("keys taken past a refusal: " + w.ownKeysAround.join(", ")));
        QVERIFY2(w.keysNotReaching.isEmpty(), qPrintable("keys not reaching their command: " + w.keysNotReaching.join(", ")));
        // Keys, double-clicks on rows and headers, Enter, widgets' own keys;
        // every kind of box.
        QCOMPARE(w.pathKinds.size(), 5);
        QCOMPARE(w.boxKindsTried.size(), probeKinds().size());
        QVERIFY2(w.pathsTried > 100, qPrintable(QString::number(w.pathsTried)));
    }

    // A screen that wires a key or a double-click by hand fails the walk;
    // the same made by the door pass it, tried with every kind of box.
    void aScreenWiredByHandFailsTheWalk()
    {
        Walked out;
        auto *screen = new QWidget;
        screen->setObjectName(QStringLiteral("FrmByHand"));
        test::wiredByHandOnPurpose(screen);
        auto *lay = new QVBoxLayout(screen);
        auto *rows = new QTableWidget(3, 2, screen);
        rows->setObjectName(QStringLiteral("rows"));
        rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lay->addWidget(rows);
        auto *amount = new ui::NumberEdit(QStringLiteral("金额"), 2, screen);
        lay->addWidget(amount);
        lay->addWidget(ui::newDateBox(screen, QStringLiteral("date"), QDate(2029, 1, 1)));
        int byDoor = 0, byHand = 0;
        ui::addCommandKey(screen, QKeySequence(Qt::Key_F9), screen, [&byDoor] { ++byDoor; });
        ui::onDoubleClick(rows, screen, [&byDoor](const QModelIndex &) { ++byDoor; });
        QMdiSubWindow *sub = main->mdiArea()->addSubWindow(screen);
        sub->resize(400, 300);
        sub->show();
        settle();
        tryDoorPaths(out, QStringLiteral("FrmByHand"), screen);
        QVERIFY(out.handWired.isEmpty());
        QVERIFY2(out.pathsSkippingTyped.isEmpty(), qPrintable(out.pathsSkippingTyped.join(", ")));
        QVERIFY2(out.pathsNotRunOnce.isEmpty(), qPrintable(out.pathsNotRunOnce.join(", ")));
        // Two ways, each with a refused number and a refused date, and once
        // with a number that reads.
        QCOMPARE(out.pathsTried, 4);
        QCOMPARE(byDoor, 2);

        auto *key = new QShortcut(QKeySequence(Qt::Key_F8), screen);
        connect(key, &QShortcut::activated, screen, [&byHand] { ++byHand; });
        connect(rows, &QTableWidget::cellDoubleClicked, screen, [&byHand] { ++byHand; });
        tryDoorPaths(out, QStringLiteral("FrmByHand"), screen);
        QCOMPARE(out.handWired.size(), 2);
        QVERIFY(out.handWired.filter(QStringLiteral("QShortcut")).size() == 1);
        QVERIFY(out.handWired.filter(QStringLiteral("cellDoubleClicked")).size() == 1);
        sub->close();
        settle();
    }

    // Every screen opened in the main window on a 1366×768 screen shows
    // all of itself: each of its widgets lies inside the part of the
    // window that is seen (a grid's cells scroll inside the grid). With
    // KELVO_SHOTS set, each is grabbed to a picture there.
    void screensOpenWhole()
    {
        ui::MessageRecorder rec;
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        const QSize kept = main->size();
        main->resize(1366, 768);
        settle();
        QStringList cut;
        for (const QString &form : ui::ScreenRegistry::instance().formNames()) {
            const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
            if (info->kind != ui::ScreenKind::MdiChild)
                continue;
            QWidget *w = ui::showForm(form);
            settle();
            QMdiSubWindow *sub = frameOf(form);
            if (!w || !sub)
                continue;
            QWidget *view = main->mdiArea()->viewport();
            const QRect seen = QRect(view->mapTo(main.get(), QPoint()), view->size())
                                   .intersected(QRect(w->mapTo(main.get(), QPoint()), w->size()));
            for (QWidget *c : w->findChildren<QWidget *>()) {
                if (!c->isVisible() || c->isWindow() || c->width() <= 0 || c->height() <= 0)
                    continue;
                // What scrolls inside a scroll area is seen through it.
                bool scrolled = false;
                for (QWidget *p = c->parentWidget(); p && p != w; p = p->parentWidget())
                    if (qobject_cast<QAbstractScrollArea *>(p) || p->objectName() == QLatin1String("qt_scrollarea_viewport"))
                        scrolled = true;
                if (scrolled)
                    continue;
                const QRect r(c->mapTo(main.get(), QPoint()), c->size());
                if (!seen.contains(r))
                    cut << QStringLiteral("%1.%2 %3 (%4,%5 %6x%7 of %8x%9)")
                               .arg(form, c->objectName(), c->metaObject()->className())
                               .arg(r.x() - seen.x()).arg(r.y() - seen.y()).arg(r.width()).arg(r.height())
                               .arg(seen.width()).arg(seen.height());
            }
            if (!shots.isEmpty())
                main->grab().save(QStringLiteral("%1/whole-%2.png").arg(shots, form));
            closeAll();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        // On a smaller screen a form keeps what its layout needs and the
        // main window scrolls to the rest.
        main->resize(640, 300);
        settle();
        QWidget *sales = ui::showForm(QStringLiteral("FrmSales"));
        settle();
        QMdiSubWindow *sub = frameOf(QStringLiteral("FrmSales"));
        QVERIFY(sales && sub);
        QVERIFY(sub->width() >= sub->minimumSizeHint().width() && sub->height() >= sub->minimumSizeHint().height());
        const QSize room = main->mdiArea()->viewport()->size();
        QVERIFY2(sub->height() > room.height(), "the form needs more than the small screen has");
        QVERIFY(main->mdiArea()->verticalScrollBar()->isVisible());
        QCOMPARE(sub->y(), 0);
        if (!shots.isEmpty())
            main->grab().save(shots + "/whole-small-FrmSales.png");
        closeAll();
        main->resize(kept);
        settle();
    }

    // With KELVO_SHOTS set to a folder: the main window with the home page,
    // then with screens opened over it, as a user sees them.
    void pictures()
    {
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        if (shots.isEmpty())
            QSKIP("KELVO_SHOTS not set");
        ui::MessageRecorder rec;
        ui::showForm(QStringLiteral("FrmNav"));
        settle();
        main->grab().save(shots + "/windows-0-home.png");
        int n = 1;
        for (const char *form : {"FrmSales", "FrmFindStocks", "FrmBase", "FrmUser", "FrmQuotation", "frmAccountMove"}) {
            ui::showForm(QString::fromLatin1(form));
            settle();
            main->grab().save(QStringLiteral("%1/windows-%2-%3.png").arg(shots).arg(n++).arg(QString::fromLatin1(form)));
        }
        // Back to the home page through its tab.
        main->mdiArea()->setActiveSubWindow(frameOf(QStringLiteral("FrmNav")));
        settle();
        main->grab().save(shots + "/windows-9-home-again.png");
    }
};

KELVO_TEST_MAIN(TestWindows)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_windows.moc"
