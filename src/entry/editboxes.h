#pragma once
// The small boxes the master-data editors and the pickers build their forms
// from.

#include <QString>

class QLineEdit;
class QWidget;

namespace kelvo::ui {
class NumberEdit;
}

namespace kelvo::entry {

// A text box named for its field; maxLength 0 leaves the length open.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength = 0);
// The program's number box (ui::NumberEdit) for a number with up to
// `decimals` places, named `caption` in its messages, written with a
// decimal point whatever the computer's language and read by the grids'
// rule (a comma only between thousands); left empty it becomes 0. With
// `negative` false a minus sign is refused: a price, a quantity of stock.
ui::NumberEdit *numberEdit(QWidget *parent, const QString &name, int decimals, const QString &caption,
                           bool negative = false);
// A number as such a box shows it.
QString numberText(double v, int decimals);

}  // namespace kelvo::entry
