#pragma once
// The small boxes the master-data editors and the pickers build their forms
// from.

#include <QString>

class QLineEdit;
class QWidget;

namespace kelvo::entry {

// A text box named for its field; maxLength 0 leaves the length open.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength = 0);
// A right-aligned box for a number with up to `decimals` places, written
// with a decimal point whatever the computer's language and read by
// parseTypedNumber (a comma only between thousands); left empty it becomes 0.
QLineEdit *numberEdit(QWidget *parent, const QString &name, int decimals);
// A number as such a box shows it.
QString numberText(double v, int decimals);

}  // namespace kelvo::entry
