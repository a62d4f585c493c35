#pragma once
// What the boxes of the program take as typed, pasted or dropped.
//
// A single-line box takes no line break, tab or other control character
// and no half of a surrogate pair: the edit that would bring one in is not
// taken (a paste with the keys is refused with a word), so what the box
// shows is what is stored. Every box without a validator of its own gets
// this one from the guard, which the program's application object
// installs at start.
//
// A number box reads its text by the one rule of the document grids
// (parseTypedNumber: a comma only between thousands, "1,234.5" is a number
// and "1234,5" is none); its validator lets the user type what he means and
// never changes a text it is given, so a text that is no number stays as
// typed until the form that reads it says so. A spin box, which would read
// any comma as a thousands separator, takes none and says so.

#include <QString>
#include <QValidator>

class QLineEdit;

namespace kelvo::ui {

void installTextEntryGuard();

// A text fit for a single-line box: no control character, no line or
// paragraph separator, no half of a surrogate pair.
bool isSingleLineText(const QString &text);

// "录入的内容中含有换行等控制字符……"
QString controlCharactersText();
// A number spin box reads any comma as a thousands separator ("1234,5" as
// 12345): the guard takes no comma typed or pasted into one and says so.
QString spinBoxCommaText();

class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

class TypedNumberValidator : public QValidator {
public:
    // decimals < 0: any number of places.
    TypedNumberValidator(int decimals, QObject *parent);
    State validate(QString &input, int &pos) const override;

private:
    int m_decimals;
};

// Puts a number validator with up to `decimals` places on the box.
void setNumberEntry(QLineEdit *box, int decimals);

}  // namespace kelvo::ui
