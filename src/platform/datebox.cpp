#include "platform/datebox.h"

#include "platform/dateentry.h"

#include <QKeyEvent>

namespace kelvo::ui {

TDateBox::TDateBox(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(shownFormat());
    setCalendarPopup(true);
}

void TDateBox::setMayBeEmpty(const QDate &none)
{
    setMinimumDate(none);
    setSpecialValueText(QStringLiteral(" "));
}

bool TDateBox::hasTypedText() const { return dateBeingTyped() == this; }

bool TDateBox::takeTyped() { return !hasTypedText() || finishDateEntry(); }

bool TDateBox::focusNextPrevChild(bool next)
{
    // On to the next field, not to the next section of the date.
    return QWidget::focusNextPrevChild(next);
}

void TDateBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Qt's box keeps Tab in an empty box; this one moves on from it too.
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        event->accept();
        focusNextPrevChild(forward);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

TDateBox *newDateBox(QWidget *parent, const QString &name, const QDate &date)
{
    auto *box = new TDateBox(parent);
    if (!name.isEmpty())
        box->setObjectName(name);
    if (date.isValid())
        box->setDate(date);
    return box;
}

}  // namespace kelvo::ui

#include "moc_datebox.cpp"
