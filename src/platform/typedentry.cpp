#include "platform/typedentry.h"

#include "platform/dateentry.h"
#include "platform/daterange.h"
#include "platform/numberbox.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QList>
#include <QWidget>

namespace kelvo::ui {

namespace {

// The boxes in the order Tab goes from the box with the focus; any the
// window's chain does not hold (another window's) after them.
QList<QWidget *> inFocusOrder(const QList<QWidget *> &boxes, QWidget *root)
{
    if (boxes.size() < 2)
        return boxes;
    QWidget *window = root ? root->window() : nullptr;
    QWidget *start = window;
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == window) {
        start = focus;
        for (QWidget *b : boxes) {
            if (b == focus || b->isAncestorOf(focus)) {
                start = b;
                break;
            }
        }
    }
    QList<QWidget *> ordered;
    for (QWidget *w = start; w && ordered.size() < boxes.size();) {
        if (boxes.contains(w) && !ordered.contains(w))
            ordered.append(w);
        w = w->nextInFocusChain();
        if (w == start)
            break;
    }
    for (QWidget *b : boxes) {
        if (!ordered.contains(b))
            ordered.append(b);
    }
    return ordered;
}

bool takeOne(QWidget *box, QDateTimeEdit *typed)
{
    if (box == typed)
        return finishDateEntry();
    if (TypedEntryBox *e = entryBoxOf(box))
        return e->takeTyped();
    return true;
}

void holdRefusal(QWidget *box)
{
    if (TypedEntryBox *e = entryBoxOf(box))
        e->holdLateRefusal();
}

}  // namespace

TypedEntryBox *entryBoxOf(QWidget *w) { return dynamic_cast<TypedEntryBox *>(w); }

namespace detail {

bool takeTypedIn(QWidget *root, bool dates)
{
    QList<QWidget *> boxes;
    if (root) {
        // Every entry box, whatever its kind; the dates' typing below.
        auto asked = [dates](QWidget *b) {
            return entryBoxOf(b) && (dates || !qobject_cast<QDateTimeEdit *>(b));
        };
        if (asked(root))
            boxes.append(root);
        for (QWidget *b : root->findChildren<QWidget *>()) {
            if (asked(b))
                boxes.append(b);
        }
    }
    QDateTimeEdit *typed = dates ? dateBeingTyped() : nullptr;
    if (typed && !boxes.contains(typed))
        boxes.append(typed);
    bool taken = true;
    for (QWidget *b : inFocusOrder(boxes, root)) {
        if (!taken)
            holdRefusal(b);
        else if (!takeOne(b, typed))
            taken = false;
    }
    // A period whose end is before its start, once every date is taken.
    return taken && (!dates || periodsInOrder(root));
}

}  // namespace detail

bool takeTypedEntries(QWidget *root) { return detail::takeTypedIn(root, true); }

}  // namespace kelvo::ui
