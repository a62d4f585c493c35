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
// gives the box back the date it showed before the typing began (typing
// "2026-02-30" over 2026-12-01 leaves 2026-12-01, not the 2026-02-01 the
// month's digits made on the way). The typing ends when the box gains or
// loses the focus, at Enter or Escape, and when its date changes by other
// means than the keys (the calendar, the program).
class DateEntryGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_delivering)
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut)
            return false;
        QDateTimeEdit *box = qobject_cast<QDateTimeEdit *>(watched);
        if (!box && qobject_cast<QLineEdit *>(watched))
            box = qobject_cast<QDateTimeEdit *>(watched->parent());
        if (!box)
            return false;
        if (type != QEvent::KeyPress) {
            if (box == m_box)
                endTyping();
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            if (box == m_box)
                endTyping();
            return false;
        }
        const QString format = box->displayFormat();
        const QChar letter = letterOf(box->currentSection());
        const qsizetype at = letter.isNull() ? -1 : format.indexOf(QString(letter));
        auto *line = box->findChild<QLineEdit *>();
        const bool digit = key->text().size() == 1 && key->text().at(0).isDigit();
        if (box->isReadOnly() || !line)
            return false;
        if (box != m_box)
            beginTyping(box);
        if (!digit || at < 0) {
            // The box went on to the next section by itself when the last
            // one was full: the separator typed after it is the one the box
            // has passed already, not a step to the section after.
            const bool filled = m_filled;
            m_filled = false;
            if (filled && key->text().size() == 1 && !key->text().at(0).isLetterOrNumber() &&
                format.contains(key->text().at(0)))
                return true;
            // A separator or an arrow: the next digit begins a section
            // anew, the typing goes on (a step that changes the date ends
            // it, as any change the box makes outside a digit does).
            m_section = QDateTimeEdit::NoSection;
            return false;
        }
        const qsizetype width = format.lastIndexOf(letter) - at + 1;
        if (m_section != box->currentSection() || m_digits.size() >= width) {
            m_section = box->currentSection();
            m_digits.clear();
        }
        m_digits += key->text();
        m_filled = m_digits.size() == width;
        QString typed;
        if (m_digits.size() == width) {
            // The date shown with the section as typed (the shown text may
            // hold the section half typed, so it is taken from the date).
            typed = box->dateTime().toString(format);
            typed.replace(at, width, m_digits);
        }
        const QDateTime before = m_before;
        QPointer<QDateTimeEdit> alive(box);
        m_delivering = true;
        QApplication::sendEvent(watched, event);
        m_delivering = false;
        if (alive && !typed.isEmpty() && impossible(typed, format)) {
            endTyping();
            box->setDateTime(before);
            msgWarning(impossibleDateText(typed), box);
        }
        return true;
    }

private:
    void beginTyping(QDateTimeEdit *box)
    {
        endTyping();
        m_box = box;
        m_before = box->dateTime();
        m_changed = connect(box, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!m_delivering)
                endTyping();
        });
    }

    void endTyping()
    {
        disconnect(m_changed);
        m_box = nullptr;
        m_section = QDateTimeEdit::NoSection;
        m_digits.clear();
        m_filled = false;
    }

    bool m_delivering = false;
    QPointer<QDateTimeEdit> m_box;
    QMetaObject::Connection m_changed;
    QDateTimeEdit::Section m_section = QDateTimeEdit::NoSection;
    QString m_digits;
    bool m_filled = false;  // the last digit filled its section
    QDateTime m_before;  // the date shown when the typing began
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
