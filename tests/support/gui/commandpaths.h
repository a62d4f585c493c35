#pragma once
// The ways a window runs a command that do not go through a button, a
// menu or an action: its keys (QShortcut), a double-click on a row, a
// cell or a header, Enter in a text box, a click on a check box or a
// radio button. Every one must be made by the command door
// (platform/commandguard.h); one wired by hand (a QShortcut of its own,
// whatever its class is called in the code, a connection to returnPressed,
// doubleClicked, a check box's clicked and the like, on an object of any
// class) runs its handler around the door, with a refused text still in a
// box. The connections are asked of the running objects (how many
// receivers a signal has, against Qt's own and the door's), never of the
// source text.
//
//   for (const test::CommandPath &p : test::doorPaths(window)) ...  // to run them
//   QVERIFY(test::handWiredPaths(window).isEmpty());                  // none around it

#include "platform/commandguard.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

namespace kelvo::test {

namespace detail {

// QObject::receivers, read from outside (a pointer to the member is
// taken through a class that may name it).
struct ReceiverCount : QObject {
    static int of(const QObject *o, const char *signal)
    {
        int (QObject::*count)(const char *) const = &ReceiverCount::receivers;
        return (o->*count)(signal);
    }
};

int qtOwnReceiversOfFresh(const QObject *o, const char *signal);

// The connections Qt makes itself to a signal of a fresh object of the
// same Qt class (asked once for each class and signal).
inline int qtOwnReceivers(const QObject *o, const char *signal)
{
    static QHash<QByteArray, int> known;
    QByteArray key = QByteArray(o->metaObject()->className()) + '/' + signal;
    if (o->parent())
        key += '/' + QByteArray(o->parent()->metaObject()->className());
    const auto at = known.constFind(key);
    if (at != known.cend())
        return *at;
    const int n = qtOwnReceiversOfFresh(o, signal);
    known.insert(key, n);
    return n;
}

inline int qtOwnReceiversOfFresh(const QObject *o, const char *signal)
{
    std::unique_ptr<QObject> fresh;
    const QObject *probe = nullptr;
    if (qobject_cast<const QHeaderView *>(o)) {
        const QObject *view = o->parent();
        if (qobject_cast<const QTableWidget *>(view))
            fresh = std::make_unique<QTableWidget>();
        else if (qobject_cast<const QTreeWidget *>(view))
            fresh = std::make_unique<QTreeWidget>();
        else
            fresh = std::make_unique<QTableView>();
        if (auto *t = qobject_cast<QTableView *>(fresh.get()))
            probe = t->horizontalHeader();
        else
            probe = static_cast<QTreeView *>(fresh.get())->header();
    } else if (qobject_cast<const QTableWidget *>(o)) {
        fresh = std::make_unique<QTableWidget>();
    } else if (qobject_cast<const QListWidget *>(o)) {
        fresh = std::make_unique<QListWidget>();
    } else if (qobject_cast<const QTreeWidget *>(o)) {
        fresh = std::make_unique<QTreeWidget>();
    } else if (qobject_cast<const QTableView *>(o)) {
        fresh = std::make_unique<QTableView>();
    } else if (qobject_cast<const QTreeView *>(o)) {
        fresh = std::make_unique<QTreeView>();
    } else if (qobject_cast<const QListView *>(o)) {
        fresh = std::make_unique<QListView>();
    } else if (qobject_cast<const QLineEdit *>(o)) {
        fresh = std::make_unique<QLineEdit>();
    } else if (qobject_cast<const QCheckBox *>(o)) {
        fresh = std::make_unique<QCheckBox>();
    } else if (qobject_cast<const QRadioButton *>(o)) {
        fresh = std::make_unique<QRadioButton>();
    } else {
        return 0;
    }
    return ReceiverCount::of(probe ? probe : fresh.get(), signal);
}

// A part of one of Qt's own widgets (a combo box's list, a spin box's
// text, a calendar's table): no command of the program's.
inline bool qtOwnPart(const QWidget *w, const QWidget *window)
{
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QCalendarWidget *>(p))
            return true;
    }
    return false;
}

struct Watched {
    const char *signal;
    bool (*is)(const QObject *);
};

template <class T>
bool isA(const QObject *o)
{
    return qobject_cast<const T *>(o) != nullptr;
}

// A check box or a radio button: a click on it sets a value; one whose
// click runs a command has it run by the door (ui::onClicked).
inline bool isTick(const QObject *o)
{
    return qobject_cast<const QCheckBox *>(o) || qobject_cast<const QRadioButton *>(o);
}

// The signals that run a command when a user acts on a widget.
inline const QList<Watched> &commandSignals()
{
    static const QList<Watched> all = {
        {SIGNAL(activated()), isA<QShortcut>},
        {SIGNAL(activatedAmbiguously()), isA<QShortcut>},
        {SIGNAL(returnPressed()), isA<QLineEdit>},
        {SIGNAL(doubleClicked(QModelIndex)), isA<QAbstractItemView>},
        {SIGNAL(activated(QModelIndex)), isA<QAbstractItemView>},
        {SIGNAL(cellDoubleClicked(int,int)), isA<QTableWidget>},
        {SIGNAL(itemDoubleClicked(QTableWidgetItem*)), isA<QTableWidget>},
        {SIGNAL(cellActivated(int,int)), isA<QTableWidget>},
        {SIGNAL(itemActivated(QTableWidgetItem*)), isA<QTableWidget>},
        {SIGNAL(itemDoubleClicked(QListWidgetItem*)), isA<QListWidget>},
        {SIGNAL(itemActivated(QListWidgetItem*)), isA<QListWidget>},
        {SIGNAL(itemDoubleClicked(QTreeWidgetItem*,int)), isA<QTreeWidget>},
        {SIGNAL(itemActivated(QTreeWidgetItem*,int)), isA<QTreeWidget>},
        {SIGNAL(sectionDoubleClicked(int)), isA<QHeaderView>},
        {SIGNAL(clicked(bool)), isTick},
    };
    return all;
}

inline QList<QObject *> partsOf(QWidget *window)
{
    QList<QObject *> all;
    all << window;
    for (QObject *o : window->findChildren<QObject *>()) {
        if (auto *w = qobject_cast<QWidget *>(o); w && qtOwnPart(w, window))
            continue;
        if (auto *s = qobject_cast<QShortcut *>(o); s && qobject_cast<QWidget *>(s->parent()) &&
                                                     qtOwnPart(qobject_cast<QWidget *>(s->parent()), window))
            continue;
        all << o;
    }
    return all;
}

}  // namespace detail

// A way to run a command that the door made.
struct CommandPath {
    // A key made by the door (a QShortcut), a double-click on a row or a
    // header, Enter in a text box, a key a widget's own key handling runs.
    enum Kind { Key, DoubleClick, HeaderDoubleClick, Enter, OwnKey };
    Kind kind;
    QObject *source;  // the QShortcut, the view, the header, the text box, the widget
    QKeySequence key = {};  // an own key
    QString name() const
    {
        static const char *const kinds[] = {"key", "double-click", "header double-click", "Enter", "own key"};
        QString what = QString::fromLatin1(kinds[kind]);
        if (auto *s = qobject_cast<QShortcut *>(source))
            what += QLatin1Char(' ') + s->key().toString();
        if (kind == OwnKey)
            what += QLatin1Char(' ') + key.toString();
        return what + QLatin1Char(' ') + source->objectName() + QLatin1Char('(') +
               QString::fromLatin1(source->metaObject()->className()) + QLatin1Char(')');
    }
};

// Every way of `window` to run a command that no button, menu or action
// makes and that its connections run around the door: "Class name: signal".
inline QStringList handWiredPaths(QWidget *window)
{
    QStringList out;
    for (QObject *o : detail::partsOf(window)) {
        for (const detail::Watched &s : detail::commandSignals()) {
            if (!s.is(o))
                continue;
            const int extra = detail::ReceiverCount::of(o, s.signal) - detail::qtOwnReceivers(o, s.signal) -
                              ui::doorConnections(o, s.signal);
            if (extra > 0)
                out << QStringLiteral("%1 %2: %3")
                           .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName(),
                                QString::fromLatin1(s.signal + 1));
        }
    }
    return out;
}

// Every way of `window` to run a command that the door made.
inline QList<CommandPath> doorPaths(QWidget *window)
{
    QList<CommandPath> out;
    for (QObject *o : detail::partsOf(window)) {
        if (ui::doorConnections(o, SIGNAL(activated())))
            out << CommandPath{CommandPath::Key, o};
        if (ui::doorConnections(o, SIGNAL(doubleClicked(QModelIndex))))
            out << CommandPath{CommandPath::DoubleClick, o};
        if (ui::doorConnections(o, SIGNAL(sectionDoubleClicked(int))))
            out << CommandPath{CommandPath::HeaderDoubleClick, o};
        if (ui::doorConnections(o, SIGNAL(returnPressed())))
            out << CommandPath{CommandPath::Enter, o};
        for (const QKeySequence &k : ui::declaredCommandKeys(o))
            out << CommandPath{CommandPath::OwnKey, o, k};
    }
    return out;
}

}  // namespace kelvo::test
