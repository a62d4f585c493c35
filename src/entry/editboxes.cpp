/*
 * Builds the named text and number boxes that forms are made of, and writes a number as text with
 * a fixed count of decimals.
 */
#include "entry/editboxes.h"

#include "platform/numberbox.h"

#include <QLineEdit>

#include <limits>

namespace kelvo::entry {

QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

ui::NumberEdit *numberEdit(QWidget *parent, const QString &name, int decimals, const QString &caption, bool negative)
{
    auto *e = new ui::NumberEdit(caption, decimals, parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    // Without this range a minus sign would be accepted; the top end stays open.
    if (!negative)
        e->setRange(0, std::numeric_limits<double>::max());
    e->setEmpty(ui::NumberEdit::Empty::Zero);
    return e;
}

QString numberText(double v, int decimals) { return QString::number(v, 'f', decimals); }


}  // namespace kelvo::entry
