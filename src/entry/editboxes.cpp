#include "entry/editboxes.h"

#include "platform/textentry.h"

#include <QLineEdit>

namespace kelvo::entry {

QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit *numberEdit(QWidget *parent, const QString &name, int decimals)
{
    auto *e = lineEdit(parent, name);
    ui::setNumberEntry(e, decimals);
    e->setAlignment(Qt::AlignRight);
    QObject::connect(e, &QLineEdit::editingFinished, e, [e] {
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    });
    return e;
}

QString numberText(double v, int decimals) { return QString::number(v, 'f', decimals); }


}  // namespace kelvo::entry
