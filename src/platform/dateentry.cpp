#include "platform/dateentry.h"

#include "platform/messagebox.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace kelvo::ui {

namespace {

// Whether the text has the shape of the display format (a digit where the
// format has a letter) but names no date.
bool impossible(const QString &text, const QString &format)
{
    if (text.size() != format.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool letter = format.at(i).isLetter();
        if (letter != text.at(i).isDigit())
            return false;
        if (!letter && text.at(i) != format.at(i))
            return false;
    }
    return !QDate::fromString(text, format).isValid();
}

QChar letterOf(QDateTimeEdit::Section section)
{
    switch (section) {
    case QDateTimeEdit::YearSection: return QLatin1Char('y');
    case QDateTimeEdit::MonthSection: return QLatin1Char('M');
    case QDateTimeEdit::DaySection: return QLatin1Char('d');
    default: return {};
    }
}

// The digits typed into one section of a box, from its first: when the
// section is full they make, with the rest of the date shown, the date the
// user typed. The box itself drops a digit that makes a date that cannot
// be, or puts the month's last day in its place; the guard says so and
// gives the box back the date it showed before the section was typed.
class DateEntryGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_delivering || event->type() != QEvent::KeyPress)
            return false;
        QDateTimeEdit *box = qobject_cast<QDateTimeEdit *>(watched);
        if (!box && qobject_cast<QLineEdit *>(watched))
            box = qobject_cast<QDateTimeEdit *>(watched->parent());
        if (!box)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString format = box->displayFormat();
        const QChar letter = letterOf(box->currentSection());
        const qsizetype at = letter.isNull() ? -1 : format.indexOf(QString(letter));
        auto *line = box->findChild<QLineEdit *>();
        const bool digit = key->text().size() == 1 && key->text().at(0).isDigit();
        if (!digit || box->isReadOnly() || at < 0 || !line) {
            m_box = nullptr;
            return false;
        }
        const qsizetype width = format.lastIndexOf(letter) - at + 1;
        if (m_box != box || m_section != box->currentSection() || m_digits.size() >= width) {
            m_box = box;
            m_section = box->currentSection();
            m_digits.clear();
            m_before = box->dateTime();
        }
        m_digits += key->text();
        QString typed;
        if (m_digits.size() == width) {
            // The date shown with the section as typed (the shown text may
            // hold the section half typed, so it is taken from the date).
            typed = box->dateTime().toString(format);
            typed.replace(at, width, m_digits);
        }
        const QDateTime before = m_before;
        m_delivering = true;
        QPointer<QDateTimeEdit> alive(box);
        QApplication::sendEvent(watched, event);
        m_delivering = false;
        if (alive && !typed.isEmpty() && impossible(typed, format)) {
            m_box = nullptr;
            box->setDateTime(before);
            msgWarning(impossibleDateText(typed), box);
        }
        return true;
    }

private:
    bool m_delivering = false;
    QPointer<QDateTimeEdit> m_box;
    QDateTimeEdit::Section m_section = QDateTimeEdit::NoSection;
    QString m_digits;
    QDateTime m_before;
};

}  // namespace

QString impossibleDateText(const QString &typed)
{
    return QStringLiteral("日期【%1】不存在，请您重新录入。").arg(typed);
}

void installDateEntryGuard()
{
    static QPointer<DateEntryGuard> guard;
    if (guard || !qApp)
        return;
    guard = new DateEntryGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace kelvo::ui
