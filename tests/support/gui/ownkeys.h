#pragma once
// The keys a widget's own key handling (a keyPressEvent of its own, an
// event filter on it) runs a command on around the door: with a text its
// box refuses typed in the window, each key that may run a command (F1 to
// F12, Ctrl with a letter) is pressed in every widget of the window that
// takes the focus; a key some widget of the program's takes (where Qt's
// own widget of that class would let it be) while the box said nothing
// ran its handler past the refused text. Keys of the window's actions and
// the door's keys are shortcuts, tried elsewhere.
//
//   QVERIFY(test::keysAroundTheDoor(window).isEmpty());

#include "commandpaths.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/typedentry.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace kelvo::test {

namespace detail {

inline QList<QKeySequence> keysThatMayRunCommands()
{
    QList<QKeySequence> keys;
    for (int f = Qt::Key_F1; f <= Qt::Key_F12; ++f)
        keys << QKeySequence(f);
    for (int c = Qt::Key_A; c <= Qt::Key_Z; ++c)
        keys << QKeySequence(Qt::CTRL | c);
    return keys;
}

// A fresh widget of the nearest Qt class of `w`; none for a class not
// known here.
inline std::unique_ptr<QWidget> freshQtWidgetLike(const QWidget *w)
{
    const QMetaObject *m = w->metaObject();
    while (m && !QByteArray(m->className()).startsWith('Q'))
        m = m->superClass();
    if (!m)
        return nullptr;
    const QByteArray cls = m->className();
    const QList<std::pair<const char *, std::function<QWidget *()>>> known = {
        {"QWidget", [] { return new QWidget; }},
        {"QDialog", [] { return new QDialog; }},
        {"QFrame", [] { return new QFrame; }},
        {"QLabel", [] { return new QLabel; }},
        {"QGroupBox", [] { return new QGroupBox; }},
        {"QScrollArea", [] { return new QScrollArea; }},
        {"QSplitter", [] { return new QSplitter; }},
        {"QStackedWidget", [] { return new QStackedWidget; }},
        {"QTabWidget", [] { return new QTabWidget; }},
        {"QTableView", [] { return new QTableView; }},
        {"QTableWidget", [] { return new QTableWidget; }},
        {"QTreeView", [] { return new QTreeView; }},
        {"QTreeWidget", [] { return new QTreeWidget; }},
        {"QListView", [] { return new QListView; }},
        {"QListWidget", [] { return new QListWidget; }},
        {"QLineEdit", [] { return new QLineEdit; }},
        {"QCheckBox", [] { return new QCheckBox; }},
    };
    for (const auto &[name, make] : known)
        if (cls == name)
            return std::unique_ptr<QWidget>(make());
    return nullptr;
}

// Whether Qt's own widget of the class takes the key itself (an item
// view's F2 edits its cell, Ctrl+A selects all, ...): no command of the
// program's then. A class not known here is taken to.
inline bool qtTakesKey(const QWidget *w, const QKeySequence &key)
{
    if (key == QKeySequence(Qt::Key_F2) && qobject_cast<const QAbstractItemView *>(w))
        return true;
    std::unique_ptr<QWidget> fresh = freshQtWidgetLike(w);
    if (!fresh)
        return true;
    QKeyEvent press(QEvent::KeyPress, key[0].key(), key[0].keyboardModifiers());
    QApplication::sendEvent(fresh.get(), &press);
    return press.isAccepted();
}

// The last widget a key press came to on its way up from the focus (the
// one that took it, when it was taken).
class LastKeyReceiver : public QObject {
public:
    explicit LastKeyReceiver(const QEvent *event) : m_event(event) { qApp->installEventFilter(this); }
    ~LastKeyReceiver() override { qApp->removeEventFilter(this); }
    QPointer<QWidget> last;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event == m_event && watched->isWidgetType())
            last = static_cast<QWidget *>(watched);
        return false;
    }

private:
    const QEvent *m_event;
};

}  // namespace detail

// The keys of `window` that a widget of the program's takes itself while a
// text a box refuses waits to be taken: "Class name: key".
inline QStringList keysAroundTheDoor(QWidget *window)
{
    QStringList out;
    if (!window || !window->isVisible())
        return out;
    QSet<QString> bound;  // keys of actions and shortcuts
    QList<QAction *> actions = window->findChildren<QAction *>();
    actions += window->actions();
    for (QAction *a : std::as_const(actions))
        for (const QKeySequence &k : a->shortcuts())
            bound.insert(k.toString(QKeySequence::PortableText));
    for (QShortcut *s : window->findChildren<QShortcut *>())
        bound.insert(s->key().toString(QKeySequence::PortableText));

    QList<QPointer<QWidget>> places{window};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // (Qt's own widgets handle keys as Qt has them; what lies round
        // the box is tried from the box itself.)
        if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || ui::entryBoxOf(w) ||
            detail::qtOwnPart(w, window) || w->isWindow() || QByteArray(w->metaObject()->className()).startsWith('Q'))
            continue;
        places << w;
    }
    ui::MessageRecorder rec;
    const QString caption = QStringLiteral("门前试验");
    auto *probe = new ui::NumberEdit(caption, 2, window);
    const QPointer<ui::NumberEdit> probeKept(probe);
    probe->setRange(0, 100);
    probe->setText(QStringLiteral("1.00"));
    probe->setGeometry(0, 0, 80, 22);
    probe->show();
    places.prepend(probe);  // the window's own keys, from a box in it
    // A command that runs anyway opens no window that stays.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, &closer, [window] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        if (QWidget *m = QApplication::activeModalWidget(); m && m != window->window()) {
            if (auto *d = qobject_cast<QDialog *>(m)) {
                d->reject();
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            }
            if (m->isVisible())
                m->close();
            if (m->isVisible())
                m->hide();
        }
    });
    closer.start();
    const QPointer<QWidget> self(window);
    for (const QPointer<QWidget> &place : std::as_const(places)) {
        for (const QKeySequence &key : detail::keysThatMayRunCommands()) {
            if (!self || !self->isVisible() || !probeKept)
                break;
            if (!place || !place->isVisible() || !place->isEnabled())
                break;
            if (bound.contains(key.toString(QKeySequence::PortableText)) ||
                ui::declaredCommandKeys(place).contains(key))
                continue;
            // The refused text typed (again, after a refusal); the focus
            // then on the widget as it comes back from another program
            // (the text stays typed).
            if (!probe->hasTypedText()) {
                probe->setText(QStringLiteral("1.00"));
                probe->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(probe, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(probe, QStringLiteral("1.234"));
            }
            if (place != probe && !place->hasFocus())
                place->setFocus(Qt::ActiveWindowFocusReason);
            QWidget *focus = QApplication::focusWidget();
            if (!focus || (focus != place && !place->isAncestorOf(focus)))
                continue;
            rec.clear();
            QKeyEvent press(QEvent::KeyPress, key[0].key(), key[0].keyboardModifiers());
            QPointer<QWidget> taker;
            {
                detail::LastKeyReceiver last(&press);
                QApplication::sendEvent(focus, &press);
                taker = last.last;
            }
            QKeyEvent release(QEvent::KeyRelease, key[0].key(), key[0].keyboardModifiers());
            if (QApplication::focusWidget())
                QApplication::sendEvent(QApplication::focusWidget(), &release);
            QCoreApplication::processEvents();
            bool said = false;
            for (const ui::MessageRecord &m : std::as_const(rec.messages))
                said = said || m.text.contains(caption);
            if (said || !press.isAccepted() || !taker || ui::entryBoxOf(taker) || detail::qtTakesKey(taker, key))
                continue;
            const QString found = QStringLiteral("%1 %2: %3")
                                      .arg(QString::fromLatin1(taker->metaObject()->className()), taker->objectName(),
                                           key.toString());
            if (!out.contains(found))
                out << found;
        }
    }
    closer.stop();
    if (probeKept) {
        probe->setText(QStringLiteral("1.00"));
        delete probe;
    }
    return out;
}

}  // namespace kelvo::test
