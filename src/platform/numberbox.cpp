/*
 * Reads the numbers typed into spin boxes and text boxes, and refuses with a message what a box
 * cannot take. readBoxNumber is the common reader: the spin box template and NumberEdit both reach
 * it through their reading(), and its result picks the message. Typed text is judged when the
 * focus leaves, on Enter, on a step of a spin box, or when a command calls takeTyped. A mouse
 * click elsewhere leaves the refusal in m_lateRefusal, to be said by takeTyped or by a zero timer,
 * whichever comes first; each clears it before speaking, so it is said once. After a refusal a
 * spin box goes back to its value, a NumberEdit to the text in m_kept.
 */
#include "platform/numberbox.h"

#include "base/money.h"
#include "core/helpers.h"
#include "core/moneyposting.h"
#include "platform/messagebox.h"
#include "platform/textentry.h"
#include "platform/typedentry.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kelvo::ui {

namespace {

// ASCII digits only; QChar::isDigit would also let in full-width digits and those of other
// scripts.
bool isBoxDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// From this upper end on, a box that starts at 0 counts as open upwards: -5 reads BelowZero there,
// but OutOfRange in a box from 0 to 100.
constexpr double kOpenUpwards = 1e9;

// Takes out colons and blanks, half and full width, wherever they stand: "单 价：" becomes "单价".
QString boxCaptionName(const QString &caption)
{
    QString name = caption;
    name.remove(QLatin1Char(':')).remove(QChar(0xFF1A)).remove(QLatin1Char(' ')).remove(QChar(0x3000));
    return name;
}

// The C locale writes the comma and point that readBoxNumber accepts, whatever the system's
// locale. It leaves out group separators by default, so the options have to be set in both cases.
QLocale boxNumberLocale(bool groups)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(groups ? QLocale::NumberOptions() : QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    return c;
}

}  // namespace

// The first check that fails decides the result: the form, the bound of amounts, the places, the
// sign, the range. So 1.239 in a box of two places from 0 to 1 is TooManyPlaces, not OutOfRange.
// value is written only when the result is Number, and may be null.
NumberReading readBoxNumber(const QString &text, int places, double lowest, double highest, double *value)
{
    // Only what a number is written with: a sign in front, digits, commas
    // in the whole part, one decimal point; read by the grids' rule.
    const QString t = text.trimmed();
    if (t.isEmpty() || !isSingleLineText(t))
        return NumberReading::Unreadable;
    // dot is the index of the decimal point, -1 while there is none; digits stays false for a text
    // such as "-" or ".", which is then Unreadable.
    qsizetype dot = -1;
    bool digits = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isBoxDigit(c)) {
            digits = true;
            continue;
        }
        if ((c == u'-' || c == u'+') && i == 0)
            continue;
        // Here a comma is only kept out of the decimals; whether it stands between thousands is
        // left to readTypedNumber.
        if (c == u',' && dot < 0)
            continue;
        if (c == u'.' && dot < 0) {
            dot = i;
            continue;
        }
        return NumberReading::Unreadable;
    }
    double read = 0;
    const TypedNumber typed = digits ? readTypedNumber(t, &read) : TypedNumber::Unreadable;
    if (typed == TypedNumber::Unreadable)
        return NumberReading::Unreadable;
    // No value is used in this branch, so the sign is taken from the text itself.
    if (typed == TypedNumber::BeyondLimit) {
        // Beyond the bound of every amount: the box names its range, the
        // bound its end where the box's own reaches further.
        if (t.startsWith(u'-') && lowest == 0 && highest >= kOpenUpwards)
            return NumberReading::BelowZero;
        return NumberReading::OutOfRange;
    }
    const std::optional<double> v = read;
    if (dot >= 0) {
        // Places beyond the box's are refused unless they are zeros.
        for (qsizetype i = dot + 1 + std::max(places, 0); i < t.size(); ++i)
            if (t.at(i) != u'0')
                return NumberReading::TooManyPlaces;
    }
    // A box for any amount from zero up says what is wrong with a minus
    // sign; a box with a range of its own names its range.
    if (*v < 0 && lowest == 0 && highest >= kOpenUpwards)
        return NumberReading::BelowZero;
    // Both ends belong to the range.
    if (*v < lowest || *v > highest)
        return NumberReading::OutOfRange;
    // A typed "-0" passes the checks above, as minus zero is not less than zero; it is handed on
    // as plain 0 so that no minus sign shows up later.
    if (value)
        *value = *v == 0 ? 0.0 : *v;
    return NumberReading::Number;
}

QString numberPlacesText(const QString &caption, int places)
{
    if (places <= 0)
        return boxCaptionName(caption) + QStringLiteral("录入有误：只可录入整数，请您重新录入！");
    return boxCaptionName(caption) + QStringLiteral("录入有误：最多只可录入%1位小数，请您重新录入！").arg(places);
}

// For the message only; readBoxNumber tests against the box's own ends. A NumberEdit without
// setRange has the whole range of double, whose ends would be no use in a sentence.
double boxLowest(double lowest) { return std::max(lowest, -Money::limitDouble()); }

double boxHighest(double highest) { return std::min(highest, Money::limitDouble()); }

QString numberRangeText(const QString &caption, const QString &lowest, const QString &highest)
{
    // The form of arg() with two texts fills both places in one pass, so a percent sign in the
    // first end (a box's unit) is not mistaken for a place marker.
    return boxCaptionName(caption) + QStringLiteral("录入有误：请输入%1至%2之间的数字！").arg(lowest, highest);
}

namespace detail {

template <class Spin>
NumberEntryBox<Spin>::NumberEntryBox(const QString &caption, QWidget *parent) : Spin(parent), m_caption(caption)
{
    // The value changes when the text is taken, not with every key.
    this->setKeyboardTracking(false);
    // A text that does not validate gives way to the last value when the spin box ends the
    // editing; focusOutEvent counts on this to show the value again.
    this->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // textEdited comes from the user's typing, not from setText, so putting a value back does not
    // drop a held refusal.
    QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_refusalHeld) {
            m_refusalHeld = false;
            m_lateRefusal = NumberReading::Number;
        }
    });
}

template <class Spin>
int NumberEntryBox<Spin>::places() const
{
    // QSpinBox has no decimals(); the constexpr branch keeps the call out of that instantiation.
    if constexpr (std::is_same_v<Spin, QDoubleSpinBox>)
        return this->decimals();
    else
        return 0;
}

template <class Spin>
QString NumberEntryBox<Spin>::bareText(const QString &text) const
{
    QString t = text;
    if (!this->prefix().isEmpty() && t.startsWith(this->prefix()))
        t.remove(0, this->prefix().size());
    // The second test forgives a missing or extra blank around the unit: with the suffix " mm",
    // the text "12mm" does not end with it, but does end with "mm", and "12" is left.
    if (!this->suffix().isEmpty() && t.endsWith(this->suffix()))
        t.chop(this->suffix().size());
    else if (!this->suffix().trimmed().isEmpty() && t.trimmed().endsWith(this->suffix().trimmed()))
        t = t.trimmed().chopped(this->suffix().trimmed().size());
    return t.trimmed();
}

template <class Spin>
NumberReading NumberEntryBox<Spin>::reading(const QString &text, double *value) const
{
    return readBoxNumber(bareText(text), places(), double(this->minimum()), double(this->maximum()), value);
}

template <class Spin>
QString NumberEntryBox<Spin>::shownValue(double v) const
{
    // The cast to int cannot overflow as refuse uses it: it passes the box's own int ends, which
    // boxLowest and boxHighest only draw closer to zero.
    if constexpr (std::is_same_v<Spin, QDoubleSpinBox>)
        return this->textFromValue(v);
    else
        return this->textFromValue(int(v));
}

template <class Spin>
bool NumberEntryBox<Spin>::hasTypedText() const
{
    // There is no flag for typing; the text is compared with what the value would show. "5" in a
    // box showing 5.00 therefore counts as typed and is simply read again.
    return this->text() != this->prefix() + this->textFromValue(this->value()) + this->suffix();
}

// Never Invalid, because the line edit would then swallow the key.
template <class Spin>
QValidator::State NumberEntryBox<Spin>::validate(QString &input, int &) const
{
    // Whatever is typed stays as typed until the box is left or read.
    return reading(input) == NumberReading::Number ? QValidator::Acceptable : QValidator::Intermediate;
}

// With the text left as it is, it stays unacceptable and the correction mode set in the
// constructor decides.
template <class Spin>
void NumberEntryBox<Spin>::fixup(QString &) const
{
    // Nothing is mended quietly.
}

template <class Spin>
void NumberEntryBox<Spin>::stepBy(int steps)
{
    // With "abc" typed over 10, a step up says why the text cannot be read and leaves 10, instead
    // of passing over the text without a word.
    if (hasTypedText() && !this->isReadOnly()) {
        const NumberReading why = reading(this->text());
        if (why != NumberReading::Number) {
            refuse(why);
            return;
        }
    }
    Spin::stepBy(steps);
}

template <class Spin>
void NumberEntryBox<Spin>::focusOutEvent(QFocusEvent *e)
{
    // Read before the base class gets the event, since Spin::focusOutEvent replaces a text it
    // cannot accept. Read-only and disabled boxes are never refused.
    const NumberReading why =
        hasTypedText() && !this->isReadOnly() && this->isEnabled() ? reading(this->text()) : NumberReading::Number;
    if (why == NumberReading::Number) {
        Spin::focusOutEvent(e);
        return;
    }
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason) {
        // Another program or a menu (the menu bar's keys too): the text
        // stays as typed, for the user and for the command that reads the
        // box.
        const QString typed = this->lineEdit()->text();
        Spin::focusOutEvent(e);
        // The base class has just put the value back in the line edit. The typed text restored
        // here differs from the value, so hasTypedText still finds it.
        this->lineEdit()->setText(typed);
        return;
    }
    Spin::focusOutEvent(e);  // the box shows its value again
    if (reason == Qt::MouseFocusReason) {
        // The click may run a command, which then says it and stops;
        // otherwise it is said as soon as the click is over.
        m_lateRefusal = why;
        // With the box as context object, the call falls away if the box is destroyed before the
        // timer fires.
        QTimer::singleShot(0, this, [this] { sayLateRefusal(); });
        return;
    }
    // Comes after the base class has dealt with the loss of focus, because refuse sets the focus
    // back on this box.
    refuse(why);
}

template <class Spin>
void NumberEntryBox<Spin>::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && hasTypedText() && !this->isReadOnly()) {
        const NumberReading why = reading(this->text());
        if (why != NumberReading::Number) {
            refuse(why);
            // The key ends here; passed on to the parent, it could press the default button of a
            // dialog although the text was refused.
            e->accept();
            return;
        }
    }
    Spin::keyPressEvent(e);
}

template <class Spin>
bool NumberEntryBox<Spin>::takeTyped()
{
    // Has to come first: after the click the box shows its old value again, so the test for typed
    // text below would find nothing and let the command go on.
    if (m_lateRefusal != NumberReading::Number) {
        const NumberReading why = m_lateRefusal;
        // Cleared before the message opens, as the message runs an event loop in which the zero
        // timer may fire and say the same again.
        m_lateRefusal = NumberReading::Number;
        m_refusalHeld = false;
        refuse(why);
        return false;
    }
    if (!hasTypedText() || this->isReadOnly() || !this->isEnabled())
        return true;
    const NumberReading why = reading(this->text());
    if (why == NumberReading::Number) {
        // With keyboard tracking off, value() still holds the old number until this call.
        this->interpretText();
        return true;
    }
    refuse(why);
    return false;
}

template <class Spin>
void NumberEntryBox<Spin>::holdLateRefusal()
{
    // Stays false when no refusal is waiting. A held one is passed over by the timer and lasts
    // until takeTyped says it or the user types in the box.
    m_refusalHeld = m_lateRefusal != NumberReading::Number;
}

template <class Spin>
void NumberEntryBox<Spin>::refuse(NumberReading why)
{
    QString message;
    switch (why) {
    case NumberReading::Number:
        return;
    case NumberReading::Unreadable:
        message = badNumberText(m_caption);
        break;
    case NumberReading::TooManyPlaces:
        message = numberPlacesText(m_caption, places());
        break;
    case NumberReading::BelowZero:
        message = posting::belowZeroText(boxCaptionName(m_caption));
        break;
    // A box from 0 to 100 with two places and the suffix "%" names 0.00% and 100.00%.
    case NumberReading::OutOfRange:
        // The two ends as the box shows a value (with its unit, if any).
        message = numberRangeText(
            m_caption, (this->prefix() + shownValue(boxLowest(double(this->minimum()))) + this->suffix()).trimmed(),
            (this->prefix() + shownValue(boxHighest(double(this->maximum()))) + this->suffix()).trimmed());
        break;
    }
    // The value the box showed before, shown again.
    this->setValue(this->value());
    // The box is reset before the message opens: the message takes the focus, and focusOutEvent
    // must find no typed text left to deal with.
    msgWarning(message, this);
    this->setFocus(Qt::OtherFocusReason);
    // Selected, so that the next key typed replaces the old value.
    this->selectAll();
}

template <class Spin>
void NumberEntryBox<Spin>::sayLateRefusal()
{
    if (m_lateRefusal == NumberReading::Number || m_refusalHeld)
        return;
    const NumberReading why = m_lateRefusal;
    m_lateRefusal = NumberReading::Number;
    // A box that the click has hidden or disabled could not take the focus; its refusal is dropped
    // without a word.
    if (this->isVisible() && this->isEnabled())
        refuse(why);
}

// The template's members are defined only in this unit and the header declares these two
// instantiations extern. Another spin type needs a line here and one there, or it will not link.
template class NumberEntryBox<QDoubleSpinBox>;
template class NumberEntryBox<QSpinBox>;

}  // namespace detail

NumberBox::NumberBox(const QString &caption, QWidget *parent) : NumberEntryBox(caption, parent) {}

double NumberBox::valueFromText(const QString &text) const
{
    double v = 0;
    // Only the form of the number counts here: the places and range passed are wide enough to
    // refuse nothing, as validate() judges the box's own. A text that is no number leaves the
    // value as it was.
    if (readBoxNumber(bareText(text), std::numeric_limits<int>::max(), -std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max(), &v) != NumberReading::Number)
        return value();
    return v;
}

QString NumberBox::textFromValue(double v) const
{
    // Minus zero is written as plain 0. hasTypedText compares the box with this very text, so a
    // change of format here has to suit that test too.
    return boxNumberLocale(isGroupSeparatorShown()).toString(v == 0 ? 0.0 : v, 'f', decimals());
}

CountBox::CountBox(const QString &caption, QWidget *parent) : NumberEntryBox(caption, parent) {}

int CountBox::valueFromText(const QString &text) const
{
    double v = 0;
    if (readBoxNumber(bareText(text), 0, minimum(), maximum(), &v) != NumberReading::Number)
        return value();
    // With 0 places "12.0" still reads, as 12, since its decimals are zeros; "12.5" does not, and
    // the value stays.
    return int(std::llround(v));
}

QString CountBox::textFromValue(int v) const { return boxNumberLocale(isGroupSeparatorShown()).toString(v); }

// ---------------------------------------------------------------- NumberEdit

NumberEdit::NumberEdit(const QString &caption, int places, QWidget *parent)
    : QLineEdit(parent), m_caption(caption), m_places(places), m_lowest(-std::numeric_limits<double>::max()),
      m_highest(std::numeric_limits<double>::max())
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every key the user types is kept (the guard's single-line rule aside).
    setValidator(new SingleLineValidator(this));
    // A change the user makes is told by textEdited before textChanged; a
    // text the program puts in comes by textChanged alone.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Used up by the textChanged of the same edit, which then marks the text as typed and
        // leaves m_kept alone. Typing 5 over the program's 3 keeps "3" to go back to.
        m_editing = true;
        if (m_refusalHeld) {
            m_refusalHeld = false;
            m_lateRefusal = NumberReading::Number;
        }
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (m_editing) {
            m_editing = false;
            m_typed = true;
            return;
        }
        // A text from the program settles the box: it becomes the one to go back to, and a refusal
        // still waiting is void.
        m_kept = t;
        m_typed = false;
        m_lateRefusal = NumberReading::Number;
        m_refusalHeld = false;
    });
}

// The text shown is not read again; the new ends count from the next reading on.
void NumberEdit::setRange(double lowest, double highest)
{
    m_lowest = lowest;
    m_highest = highest;
}

NumberReading NumberEdit::reading(const QString &text, double *value) const
{
    // Handled before readBoxNumber, which calls every empty text Unreadable. Zero and Blank both
    // read as 0 here; number() tells them apart.
    if (text.trimmed().isEmpty()) {
        if (m_empty == Empty::Refused)
            return NumberReading::Unreadable;
        if (value)
            *value = 0;
        return NumberReading::Number;
    }
    return readBoxNumber(text, std::max(m_places, 0), m_lowest, m_highest, value);
}

std::optional<double> NumberEdit::number() const
{
    double v = 0;
    // Asked first, as reading() would give 0 for a blank box instead of no value.
    if (m_empty == Empty::Blank && text().trimmed().isEmpty())
        return std::nullopt;
    if (reading(text(), &v) != NumberReading::Number)
        return std::nullopt;
    return v;
}

QString NumberEdit::refusalText(NumberReading why) const
{
    switch (why) {
    case NumberReading::Number:
        break;
    case NumberReading::Unreadable:
        return badNumberText(m_caption);
    case NumberReading::TooManyPlaces:
        return numberPlacesText(m_caption, std::max(m_places, 0));
    case NumberReading::BelowZero:
        return posting::belowZeroText(boxCaptionName(m_caption));
    case NumberReading::OutOfRange: {
        // The ends are written like a taken number, by the box's format if it has one, so the
        // message matches what the box shows.
        const auto shown = [this](double v) {
            return m_format ? m_format(v) : FormatNumber(v, std::max(m_places, 0));
        };
        return numberRangeText(m_caption, shown(boxLowest(m_lowest)), shown(boxHighest(m_highest)));
    }
    }
    return {};
}

void NumberEdit::take(double v)
{
    m_typed = false;
    if (text().trimmed().isEmpty() && m_empty == Empty::Blank) {
        m_kept = text();
        return;
    }
    // The format wins if there is one. Without it an empty box becomes 0 with the box's places,
    // and a typed 12.5 stays "12.5" even in a box of two places.
    const QString shown = m_format ? m_format(v)
                          : text().trimmed().isEmpty() ? FormatNumber(0, std::max(m_places, 0))
                                                       : text();
    // setText with a different text sets m_kept through textChanged; with the same text that
    // signal does not come, so m_kept is set by hand.
    if (shown != text())
        setText(shown);  // kept as the program's text
    else
        m_kept = shown;
}

bool NumberEdit::takeTyped()
{
    // The same order as in the spin boxes: the old text is already back, so only this flag still
    // tells of the refusal.
    if (m_lateRefusal != NumberReading::Number) {
        const NumberReading why = m_lateRefusal;
        m_lateRefusal = NumberReading::Number;
        m_refusalHeld = false;
        refuse(why);
        return false;
    }
    if (!m_typed || isReadOnly() || !isEnabled())
        return true;
    double v = 0;
    const NumberReading why = reading(text(), &v);
    if (why == NumberReading::Number) {
        take(v);
        return true;
    }
    refuse(why);
    return false;
}

void NumberEdit::holdLateRefusal() { m_refusalHeld = m_lateRefusal != NumberReading::Number; }

void NumberEdit::refuse(NumberReading why)
{
    if (why == NumberReading::Number)
        return;
    // The text the box showed before, shown again.
    setText(m_kept);
    // By now the old text is back and, through textChanged, m_typed is cleared, so the loss of
    // focus to the message starts no second refusal.
    msgWarning(refusalText(why), this);
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void NumberEdit::sayLateRefusal()
{
    if (m_lateRefusal == NumberReading::Number || m_refusalHeld)
        return;
    const NumberReading why = m_lateRefusal;
    m_lateRefusal = NumberReading::Number;
    if (isVisible() && isEnabled())
        refuse(why);
}

void NumberEdit::focusOutEvent(QFocusEvent *e)
{
    double v = 0;
    const NumberReading why =
        m_typed && !isReadOnly() && isEnabled() ? reading(text(), &v) : NumberReading::Number;
    const Qt::FocusReason reason = e->reason();
    if (why == NumberReading::Number) {
        // A good number is not taken while the user only looks at another window or a menu, so its
        // text is not rewritten in the middle of typing. Otherwise it is taken before the base
        // class runs, whose editingFinished handlers then find the finished text.
        if (m_typed && !isReadOnly() && isEnabled() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            take(v);
        QLineEdit::focusOutEvent(e);
        return;
    }
    // No copy of the text is needed as in the spin boxes: QLineEdit does not rewrite it when the
    // focus goes.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason) {
        // Another program or a menu (the menu bar's keys too): the text
        // stays as typed, for the user and for the command that reads the
        // box.
        QLineEdit::focusOutEvent(e);
        return;
    }
    if (reason == Qt::MouseFocusReason) {
        // The click may run a command, which then says it and stops;
        // otherwise it is said as soon as the click is over.
        setText(m_kept);
        QLineEdit::focusOutEvent(e);
        // Set after setText, not before: the textChanged of the old text clears m_lateRefusal, and
        // the refusal would be lost.
        m_lateRefusal = why;
        QTimer::singleShot(0, this, [this] { sayLateRefusal(); });
        return;
    }
    QLineEdit::focusOutEvent(e);
    refuse(why);
}

void NumberEdit::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_typed && !isReadOnly()) {
        double v = 0;
        const NumberReading why = reading(text(), &v);
        if (why != NumberReading::Number) {
            refuse(why);
            e->accept();
            return;
        }
        // Taken before the base class handles the key, so that a returnPressed handler reads the
        // number in its final form.
        take(v);
    }
    QLineEdit::keyPressEvent(e);
}

// The shared template has no Q_OBJECT and cannot be a target of qobject_cast, so each concrete
// class is asked for; a new kind of box has to be added here. Null gives false.
bool isNumberEntryBox(const QObject *o)
{
    return qobject_cast<const NumberBox *>(o) || qobject_cast<const CountBox *>(o) ||
           qobject_cast<const NumberEdit *>(o);
}

bool takeTypedNumbers(QWidget *root) { return detail::takeTypedIn(root, false); }

}  // namespace kelvo::ui

#include "moc_numberbox.cpp"
