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
// typed until the form that reads it says so. A plain spin box, which would
// read any comma as a thousands separator, takes none and says so; the
// program's number boxes (numberbox.h) read a comma as the grids do.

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
// A number box left with a text that is no number, named by its caption:
// "付款金额录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！"
QString badNumberText(const QString &caption);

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

// The box is left (Tab, Enter, a click elsewhere) with a text that is no
// number by the grids' rule: badNumberText(caption) says so, and the text
// stays, selected, with the focus, for the user to mend. Going to another
// program says nothing (the command that reads the box does). True when
// the box's text is a number.
bool refuseUnreadNumber(QLineEdit *box, const QString &caption);
// Watches the box: every time it is left, refuseUnreadNumber.
void watchNumberBox(QLineEdit *box, const QString &caption);

}  // namespace kelvo::ui
