#include "platform/textentry.h"

#include "core/helpers.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace kelvo::ui {

namespace {

// Gives every line edit without a validator the single-line one when it is
// first polished, and answers a paste by the keys that would bring a line
// break into a box.
class TextEntryGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::KeyPress)
            return false;
        if (type == QEvent::KeyPress) {
            QAbstractSpinBox *spin = qobject_cast<QAbstractSpinBox *>(watched);
            if (!spin && watched->parent())
                spin = qobject_cast<QAbstractSpinBox *>(watched->parent());
            // The program's number boxes read a comma as the grids do.
            if (spin && !qobject_cast<QDateTimeEdit *>(spin) && !isNumberEntryBox(spin))
                return refuseCommaInSpinBox(spin, static_cast<QKeyEvent *>(event));
        }
        auto *box = qobject_cast<QLineEdit *>(watched);
        if (!box)
            return false;
        if (type == QEvent::Polish) {
            if (!box->validator())
                box->setValidator(new SingleLineValidator(box));
            return false;
        }
        if (box->isReadOnly() || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return false;
        const QString pasted = QGuiApplication::clipboard()->text();
        if (isSingleLineText(pasted))
            return false;
        msgWarning(controlCharactersText(), box);
        return true;
    }

private:
    // A number spin box takes a comma as a thousands separator anywhere,
    // "1234,5" as 12345: a comma typed or pasted into one is not taken,
    // and the user is told.
    static bool refuseCommaInSpinBox(QAbstractSpinBox *spin, const QKeyEvent *key)
    {
        if (spin->isReadOnly())
            return false;
        const QString text =
            key->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text() : key->text();
        if (!text.contains(QLatin1Char(',')) && !text.contains(QChar(0xFF0C)))
            return false;
        msgWarning(spinBoxCommaText(), spin);
        return true;
    }
};

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool isSingleLineText(const QString &text) { return !hasControlCharacters(text) && text.isValidUtf16(); }

QString spinBoxCommaText() { return QStringLiteral("此处数值不可录入逗号，请直接录入数字及小数点。"); }

QString badNumberText(const QString &caption)
{
    QString name = caption;
    name.remove(QLatin1Char(':')).remove(QChar(0xFF1A)).remove(QLatin1Char(' ')).remove(QChar(0x3000));
    return name + QStringLiteral("录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！");
}

QString controlCharactersText() { return QStringLiteral("录入的内容中含有换行等控制字符，请您重新录入！"); }

void installTextEntryGuard()
{
    static QPointer<TextEntryGuard> guard;
    if (guard || !qApp)
        return;
    guard = new TextEntryGuard(qApp);
    qApp->installEventFilter(guard);
}

QValidator::State SingleLineValidator::validate(QString &input, int &) const
{
    return isSingleLineText(input) ? Acceptable : Invalid;
}

TypedNumberValidator::TypedNumberValidator(int decimals, QObject *parent) : QValidator(parent), m_decimals(decimals) {}

QValidator::State TypedNumberValidator::validate(QString &input, int &) const
{
    // Only what a number is written with: a sign in front, digits, commas
    // in the whole part, one decimal point and no more places than the box
    // keeps. Anything else is not taken as typed; whether the commas stand
    // between thousands is the reader's to say.
    if (!isSingleLineText(input))
        return Invalid;
    const QString t = input.trimmed();
    qsizetype dot = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isAsciiDigit(c))
            continue;
        if ((c == u'-' || c == u'+') && i == 0)
            continue;
        if (c == u',' && dot < 0)
            continue;
        if (c == u'.' && dot < 0 && m_decimals != 0) {
            dot = i;
            continue;
        }
        return Invalid;
    }
    if (dot >= 0 && m_decimals > 0 && t.size() - dot - 1 > m_decimals)
        return Invalid;
    return parseTypedNumber(input) ? Acceptable : Intermediate;
}

void setNumberEntry(QLineEdit *box, int decimals) { box->setValidator(new TypedNumberValidator(decimals, box)); }

bool refuseUnreadNumber(QLineEdit *box, const QString &caption)
{
    if (parseTypedNumber(box->text()))
        return true;
    if (!box->isActiveWindow() || box->isReadOnly() || !box->isEnabled())
        return false;
    msgWarning(badNumberText(caption), box);
    box->selectAll();
    box->setFocus();
    return false;
}

void watchNumberBox(QLineEdit *box, const QString &caption)
{
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, caption] { refuseUnreadNumber(box, caption); });
}

}  // namespace kelvo::ui
