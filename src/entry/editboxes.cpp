#include "entry/editboxes.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>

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
    auto *v = new QDoubleValidator(-1e15, 1e15, decimals, e);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setLocale(QLocale::c());
    e->setValidator(v);
    e->setAlignment(Qt::AlignRight);
    QObject::connect(e, &QLineEdit::editingFinished, e, [e] {
        if (e->text().trimmed().isEmpty())
            e->setText(QStringLiteral("0"));
    });
    return e;
}

QString numberText(double v, int decimals) { return QString::number(v, 'f', decimals); }


}  // namespace kelvo::entry
