#pragma once
// TDateBox: the one date box of the program. Every date a user enters
// (a document's header, a dialog, a query's condition, a grid's date
// cell, an editor, the business date) is entered in one of these, made by
// newDateBox(): the date shown as yyyy-MM-dd, a calendar to pick from, and
// the typing of platform/dateentry.h (a whole date typed is that date,
// wherever the cursor was; a date that does not exist is refused).
//
// Tab and Shift+Tab go on to the next field and back, as from every other
// box (Qt's own date box walks its sections with Tab instead); the
// sections are reached with the arrows or by typing a separator.

#include "platform/typedentry.h"

#include <QDateEdit>

namespace kelvo::ui {

class TDateBox : public QDateEdit, public TypedEntryBox {
    Q_OBJECT
public:
    // The one way a date box shows its date.
    static QString shownFormat() { return QStringLiteral("yyyy-MM-dd"); }

    explicit TDateBox(QWidget *parent = nullptr);

    // A box that may stay empty: its lowest date, `none`, shows as nothing.
    void setMayBeEmpty(const QDate &none);
    bool mayBeEmpty() const { return !specialValueText().isEmpty(); }
    // Shows nothing (the box may be empty).
    bool showsNothing() const { return mayBeEmpty() && date() == minimumDate(); }

    // A date being typed in the box (dateentry.h) is taken or refused.
    bool hasTypedText() const override;
    bool takeTyped() override;

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A date box named `name` (its component name), showing `date` when one is
// given.
TDateBox *newDateBox(QWidget *parent, const QString &name = {}, const QDate &date = {});

}  // namespace kelvo::ui
