#include "platform/dateentry.h"

#include "platform/datebox.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace kelvo::ui {

namespace {

struct Section {
    QChar letter;    // y, M, d, h, H, m or s
    int padded = 0;  // the digits the format writes it with; 0: as many as the number has
};

// A display format as sections of digits between separators. A format
// with anything else (names of months or days, AM/PM, quoted text) gives
// none, and such a box is left to edit its date on its own.
struct Layout {
    QString lead;            // before the first section
    QList<Section> sections;
    QStringList separators;  // after each section
};

std::optional<Layout> layoutOf(const QString &format)
{
    Layout l;
    QString text;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'')
            return std::nullopt;
        if (!c.isLetter()) {
            text += c;
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        i += n;
        const bool twoDigits = QStringLiteral("MdhHms").contains(c) && n <= 2;
        if (!(c == u'y' && n == 4) && !twoDigits)
            return std::nullopt;
        if (l.sections.isEmpty())
            l.lead = text;
        else
            l.separators.append(text);
        text.clear();
        l.sections.append({c, c == u'y' ? 4 : (n == 2 ? 2 : 0)});
    }
    if (l.sections.isEmpty())
        return std::nullopt;
    l.separators.append(text);
    return l;
}

int widthOf(const Section &s) { return s.letter == u'y' ? 4 : 2; }

// The highest first digit of a section that a second digit may follow:
// a month begun with 2 is February and no more digits come.
int highestFirstDigit(QChar letter)
{
    switch (letter.unicode()) {
    case 'M':
        return 1;
    case 'd':
        return 3;
    case 'h':
    case 'H':
        return 2;
    case 'm':
    case 's':
        return 5;
    default:
        return 9;
    }
}

int partOf(const QDateTime &t, QChar letter)
{
    switch (letter.unicode()) {
    case 'y':
        return t.date().year();
    case 'M':
        return t.date().month();
    case 'd':
        return t.date().day();
    case 'h':
    case 'H':
        return t.time().hour();
    case 'm':
        return t.time().minute();
    default:
        return t.time().second();
    }
}

QString written(const Section &s, int value)
{
    const QString digits = QString::number(value);
    return s.padded ? digits.rightJustified(s.padded, u'0') : digits;
}

// The section under a position of the box's text as it shows the date, and
// where that section begins. A position between two sections belongs to
// the one it ends.
int sectionAt(const Layout &l, const QDateTime &shown, int pos, int *begins = nullptr)
{
    int at = int(l.lead.size());
    for (int i = 0; i < l.sections.size(); ++i) {
        const int length = int(written(l.sections.at(i), partOf(shown, l.sections.at(i).letter)).size());
        if (pos <= at + length || i == l.sections.size() - 1) {
            if (begins)
                *begins = at;
            return i;
        }
        at += length + int(l.separators.at(i).size());
    }
    return 0;
}

// A digit typed (from the keypad or written full-width too) as an ASCII
// digit, a separator as it is; nothing for any other key.
QChar typedChar(const QKeyEvent *key)
{
    const QString text = key->text();
    if (text.size() == 1) {
        const QChar c = text.at(0);
        if (c.isDigit() && c.digitValue() >= 0)
            return QChar(u'0' + c.digitValue());
        return c.isPrint() ? c : QChar();
    }
    if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
        return QChar(u'0' + (key->key() - Qt::Key_0));
    switch (key->key()) {
    case Qt::Key_Minus:
        return u'-';
    case Qt::Key_Slash:
        return u'/';
    case Qt::Key_Period:
        return u'.';
    case Qt::Key_Space:
        return u' ';
    default:
        return {};
    }
}

QChar normalized(QChar c) { return c.isDigit() && c.digitValue() >= 0 ? QChar(u'0' + c.digitValue()) : c; }

bool isDateDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The separators a date is written with: - / . and the space, 年月日
// (and : 时分秒 between the parts of a time), half or full width.
bool isSeparator(QChar c)
{
    return !c.isNull() && QStringLiteral("-/. :年月日时分秒－／．　：").contains(c);
}

// A character a date may be typed with.
bool isDateChar(QChar c) { return isDateDigit(normalized(c)) || isSeparator(c); }

QLineEdit *lineOf(QDateTimeEdit *box) { return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly); }

QDateTimeEdit *boxOf(QObject *watched)
{
    if (auto *box = qobject_cast<QDateTimeEdit *>(watched))
        return box;
    if (qobject_cast<QLineEdit *>(watched))
        return qobject_cast<QDateTimeEdit *>(watched->parent());
    return nullptr;
}

bool showsSpecialValue(const QDateTimeEdit *box)
{
    return !box->specialValueText().isEmpty() && box->dateTime() == box->minimumDateTime();
}

void selectWhole(QDateTimeEdit *box)
{
    if (QLineEdit *line = lineOf(box)) {
        const QSignalBlocker quiet(line);
        line->selectAll();
    }
}

// The typing into one box, from its first key to the date taken.
struct Typing {
    QPointer<QDateTimeEdit> box;
    Layout layout;
    QDateTime before;       // the date shown when the typing began
    QList<QString> digits;  // per section as typed; the sections before the first typed hold the date shown
    int at = 0;             // the section being typed
    bool passed = false;    // the last digit filled its section and the typing moved on
    bool full = false;      // the last section is full
    bool spare = false;     // a key came that the sections had no room for
    bool stray = false;     // a separator came where no digits were to end
    // A typing begun by a key of the date after the year (a click on the
    // month or the day, or to the right of the text) is the keys typed
    // since: a section typed alone into its own place, or, once the keys
    // are more than that section and those after it can take, a whole
    // date from the year on.
    int from = 0;           // the section the keys began in
    bool fresh = false;     // begun by a key of the date after the year, nothing rubbed out
    QString keys;           // the keys typed since, digits and separators
    bool asWhole = false;   // the keys are read as a whole date
    QMetaObject::Connection changed;

    int last() const { return int(layout.sections.size()) - 1; }

    // One key into the sections: a digit fills the section being typed
    // and, once it is full, the typing goes on to the next; a separator
    // ends a section written short (the day too: the date is whole), or is
    // the one just passed. A separator with no digits before it in its
    // section is stray; a key after the day is whole is spare.
    void feed(QChar c)
    {
        if (full) {
            spare = true;
            return;
        }
        if (isSeparator(c)) {
            if (passed)
                passed = false;
            else if (digits.at(at).isEmpty())
                stray = true;
            else if (at < last())
                ++at, digits[at].clear();
            else
                full = true;
            return;
        }
        if (!isDateDigit(c))
            return;
        const Section &s = layout.sections.at(at);
        QString &d = digits[at];
        d += c;
        passed = false;
        if (d.size() < widthOf(s) && !(d.size() == 1 && c.digitValue() > highestFirstDigit(s.letter)))
            return;
        if (at < last()) {
            ++at;
            digits[at].clear();
            passed = true;
        } else {
            full = true;
        }
    }
    // The keys played from the section `start`, the sections before it
    // holding the date shown.
    Typing play(int start) const
    {
        Typing p = *this;
        p.at = start;
        p.passed = p.full = p.spare = p.stray = false;
        for (int i = 0; i <= last(); ++i)
            p.digits[i] = i < start ? written(layout.sections.at(i), partOf(before, layout.sections.at(i).letter))
                                    : QString();
        for (const QChar c : keys)
            p.feed(c);
        return p;
    }
    // The keys read again: in their own sections, or as a whole date once
    // those sections have no room for them.
    void replay()
    {
        const Typing own = play(from);
        asWhole = own.spare;
        const Typing &use = asWhole ? play(0) : own;
        digits = use.digits;
        at = use.at;
        passed = use.passed;
        full = use.full;
        stray = use.stray;
    }
    // The keys of a section typed alone may still be the beginning of a
    // whole date: a year the box takes begins with them ("20" in the day
    // may be the day or 2026-12-05 on its way; "05" is the day).
    bool wholeMayFollow() const
    {
        const Typing w = play(0);
        const QString &y = w.digits.at(0);
        if (w.spare || y.isEmpty() || !box || layout.sections.at(0).letter != u'y')
            return false;
        const int first = box->minimumDate().year(), lastYear = box->maximumDate().year();
        if (w.at > 0)
            return y.size() == 4 && y.toInt() >= first && y.toInt() <= lastYear;
        int scale = 1;
        for (qsizetype n = y.size(); n < 4; ++n)
            scale *= 10;
        const int low = y.toInt() * scale, high = low + scale - 1;
        return high >= first && low <= lastYear;
    }
    // A year is typed with four digits: one, two or three are no year.
    bool yearWrittenShort() const
    {
        for (int i = 0; i <= last(); ++i)
            if (layout.sections.at(i).letter == u'y' && !digits.at(i).isEmpty() && digits.at(i).size() < 4)
                return true;
        return false;
    }
    bool everySectionTyped() const
    {
        return std::none_of(digits.cbegin(), digits.cend(), [](const QString &d) { return d.isEmpty(); });
    }
    int value(int i) const
    {
        const QString &d = digits.at(i);
        if (d.isEmpty())
            return partOf(before, layout.sections.at(i).letter);
        return d.toInt();
    }
    // A section as the box shows it once the typing has passed it.
    QString sectionText(int i) const
    {
        const Section &s = layout.sections.at(i);
        const QString &d = digits.at(i);
        if (d.isEmpty())
            return written(s, value(i));
        // A year written short stays as typed: it is refused as it stands.
        return s.padded && s.letter != u'y' ? d.rightJustified(s.padded, u'0') : d;
    }
    // What the box shows while the typing goes on.
    QString shown() const
    {
        QString text = layout.lead;
        for (int i = 0; i < at; ++i)
            text += sectionText(i) + layout.separators.at(i);
        return text + digits.at(at);
    }
    // The whole date typed, the sections not reached as the box showed them.
    QString whole() const
    {
        QString text = layout.lead;
        for (int i = 0; i <= last(); ++i)
            text += sectionText(i) + layout.separators.at(i);
        return text;
    }
    bool nothingTyped() const { return at == 0 && digits.at(0).isEmpty(); }
};

class DateEntryGuard : public QObject {
public:
    using QObject::QObject;

    // Ends the typing: the box takes the date typed or refuses it (the
    // message at once, or after the event being handled when the box is
    // losing the focus); false after a refusal.
    bool finish(bool messageLater = false)
    {
        if (!m_typing)
            return true;
        Typing t = std::move(*m_typing);
        drop();
        QDateTimeEdit *box = t.box;
        if (!box)
            return true;
        if (t.nothingTyped()) {
            // Everything rubbed out: a box that may stay empty is emptied,
            // any other shows its date again.
            show(box, showsSpecialValue(box) || box->specialValueText().isEmpty() ? t.before
                                                                                   : box->minimumDateTime());
            return true;
        }
        // A whole date typed after a click into the month or the day is
        // all of it or nothing: what it lacks is not taken from the date
        // shown. A year is typed with four digits.
        if (t.asWhole && !t.everySectionTyped())
            return refuse(box, t.before, impossibleDateText(t.keys), messageLater);
        if (t.yearWrittenShort())
            return refuse(box, t.before, shortYearText(t.asWhole ? t.keys : t.shown()), messageLater);
        QDate date = t.before.date();
        QTime time = t.before.time();
        int y = date.year(), mo = date.month(), d = date.day(), h = time.hour(), mi = time.minute(),
            s = time.second();
        for (int i = 0; i <= t.last(); ++i) {
            const int v = t.value(i);
            switch (t.layout.sections.at(i).letter.unicode()) {
            case 'y': y = v; break;
            case 'M': mo = v; break;
            case 'd': d = v; break;
            case 'h':
            case 'H': h = v; break;
            case 'm': mi = v; break;
            default: s = v; break;
            }
        }
        date = QDate(y, mo, d);
        time = QTime(h, mi, s);
        const QString typed = t.whole();
        if (!date.isValid() || !time.isValid())
            return refuse(box, t.before, impossibleDateText(typed), messageLater);
        QDateTime when = t.before;
        when.setDate(date);
        when.setTime(time);
        if (when < box->minimumDateTime() || when > box->maximumDateTime()) {
            const QString format = box->displayFormat();
            return refuse(box, t.before,
                          dateOutOfRangeText(typed, box->minimumDateTime().toString(format),
                                             box->maximumDateTime().toString(format)),
                          messageLater);
        }
        show(box, when);
        return true;
    }

    QDateTimeEdit *typingBox() const { return m_typing ? m_typing->box.data() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_delivering)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            // A click anywhere ends the typing before it does anything:
            // seen as it comes to the window, before the focus moves to
            // what was clicked (a refused date then stops the click).
            m_justTaken = nullptr;
            if (m_typing && (watched->isWidgetType() || watched->isWindowType()))
                return !finish();
            return false;
        case QEvent::FocusOut: {
            // A menu that takes the keys for a while (a context menu, the
            // menu bar's keys) leaves the typing as it is: the item chosen
            // ends it as every command does, Escape goes back to it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (m_typing && boxOf(watched) == m_typing->box && reason != Qt::PopupFocusReason &&
                reason != Qt::MenuBarFocusReason)
                finish(true);
            return false;
        }
        case QEvent::FocusIn:
            return focusIn(watched, static_cast<QFocusEvent *>(event));
        case QEvent::ShortcutOverride:
            return shortcutOverride(watched, static_cast<QKeyEvent *>(event));
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod:
            return inputMethod(watched, static_cast<QInputMethodEvent *>(event));
        default:
            return false;
        }
    }

private:
    static bool takesTyping(QDateTimeEdit *box)
    {
        return qobject_cast<TDateBox *>(box) && !box->isReadOnly() && layoutOf(box->displayFormat()).has_value();
    }

    bool typingInto(QDateTimeEdit *box)
    {
        if (m_typing && !m_typing->box)
            drop();
        return m_typing && box && m_typing->box == box;
    }

    // A box entered from the keyboard (or by the program, as a grid does
    // with its cell's box) has its whole date selected: what is typed
    // then replaces all of it.
    bool focusIn(QObject *watched, QFocusEvent *event)
    {
        auto *box = qobject_cast<QDateTimeEdit *>(watched);
        if (!takesTyping(box))
            return false;
        switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            break;
        default:
            return false;
        }
        m_delivering = true;
        QCoreApplication::sendEvent(box, event);
        m_delivering = false;
        if (!typingInto(box) && !showsSpecialValue(box))
            selectWhole(box);
        return true;
    }

    // A key bound to a command (ctrl+s, F2 ...) ends the typing before
    // the command runs, and after a refusal the command does not run; the
    // keys the typing uses all come to the box.
    bool shortcutOverride(QObject *watched, QKeyEvent *key)
    {
        QDateTimeEdit *box = boxOf(watched);
        if (!typingInto(box))
            return false;
        if (isCommandKey(key)) {
            if (finish())
                return false;
        }
        key->accept();
        return true;
    }

    // A modifier pressed alone is part of the key that follows.
    static bool isModifierAlone(const QKeyEvent *key)
    {
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
        }
    }

    static bool isCommandKey(const QKeyEvent *key)
    {
        if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Undo))
            return false;
        if (isModifierAlone(key))
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return true;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return false;
        default:
            return key->text().isEmpty();
        }
    }

    bool keyPress(QObject *watched, QKeyEvent *key)
    {
        QDateTimeEdit *box = boxOf(watched);
        if (!takesTyping(box))
            return false;
        if (isModifierAlone(key))
            return false;
        const bool typing = typingInto(box);
        // A separator right after a date taken at its full day is the one
        // the date has passed already ("2026年12月5日").
        const bool justTaken = m_justTaken == box;
        m_justTaken = nullptr;
        if (key->matches(QKeySequence::Paste)) {
            typeText(box, QGuiApplication::clipboard()->text().trimmed());
            return true;
        }
        if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Undo)) {
            if (typing)
                cancel();
            return false;
        }
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return typing && !finish();
        switch (key->key()) {
        case Qt::Key_Escape:
            if (!typing)
                return false;
            cancel();
            return true;
        case Qt::Key_Backspace:
            if (typing)
                rubOut();
            else
                beginRubbingOut(box);
            return true;
        case Qt::Key_Delete:
            if (!typing)
                begin(box, true);
            return true;
        case Qt::Key_Right:
            return typing && nextSection();
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Ends the typing; otherwise steps the section of the cursor.
            if (typing)
                finish();
            else
                step(box, key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        default:
            break;
        }
        const QChar c = typedChar(key);
        if (!c.isNull() && c.isPrint()) {
            if (justTaken)
                m_justTaken = box;
            typeText(box, QString(c));
            return true;
        }
        return typing && !finish();
    }

    bool inputMethod(QObject *watched, QInputMethodEvent *event)
    {
        QDateTimeEdit *box = boxOf(watched);
        if (!takesTyping(box) || event->commitString().isEmpty())
            return false;
        typeText(box, event->commitString());
        return true;
    }

    // Text typed, pasted or handed over by an input method: a text with a
    // character that no date is written with is refused as a whole, naming
    // it, and the box shows its date again; otherwise it is typed key by
    // key, a digit beginning the typing.
    void typeText(QDateTimeEdit *box, const QString &text)
    {
        if (text.isEmpty())
            return;
        if (!std::all_of(text.cbegin(), text.cend(), isDateChar)) {
            m_justTaken = nullptr;
            const QDateTime shown = typingInto(box) ? m_typing->before : box->dateTime();
            drop();
            refuse(box, shown, notADateCharText(text), false);
            return;
        }
        for (const QChar c : text) {
            const QChar n = normalized(c);
            const bool justTaken = m_justTaken == box;
            m_justTaken = nullptr;
            if (!typingInto(box)) {
                if (!isDateDigit(n) && justTaken)
                    continue;
                if (!isDateDigit(n)) {
                    // A separator with no number before it.
                    refuse(box, box->dateTime(), impossibleDateText(QString(c)), false);
                    return;
                }
                begin(box, false);
            }
            const int refusals = m_refusals;
            typeChar(n);
            if (m_refusals != refusals)
                return;
        }
    }

    // Up and Down: the date a day, a month or a year on or back, by the
    // section of the cursor (the whole date selected: the year), when the
    // box takes that date; the section stays selected.
    void step(QDateTimeEdit *box, int by)
    {
        if (showsSpecialValue(box))
            return;
        const Layout l = *layoutOf(box->displayFormat());
        const QDateTime was = box->dateTime();
        QLineEdit *line = lineOf(box);
        const int pos = !line ? 0 : line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        int begins = 0;
        const int i = sectionAt(l, was, pos, &begins);
        QDateTime to = was;
        switch (l.sections.at(i).letter.unicode()) {
        case 'y': to = was.addYears(by); break;
        case 'M': to = was.addMonths(by); break;
        case 'd': to = was.addDays(by); break;
        case 'h':
        case 'H': to = was.addSecs(3600 * by); break;
        case 'm': to = was.addSecs(60 * by); break;
        default: to = was.addSecs(by); break;
        }
        if (to < box->minimumDateTime() || to > box->maximumDateTime())
            return;
        show(box, to);
        if (line) {
            sectionAt(l, to, pos, &begins);
            const QSignalBlocker quiet(line);
            line->setSelection(begins, int(written(l.sections.at(i), partOf(to, l.sections.at(i).letter)).size()));
        }
    }

    // The typing begins in the section of the selection or the cursor
    // (the first when the box shows its empty value), that section and
    // those after it as good as rubbed out; keepLeft keeps the digits left
    // of the cursor in the section.
    void begin(QDateTimeEdit *box, bool keepLeft)
    {
        drop();
        Typing t;
        t.box = box;
        t.layout = *layoutOf(box->displayFormat());
        t.before = box->dateTime();
        QLineEdit *line = lineOf(box);
        const int pos = !line ? 0 : line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        int begins = 0;
        t.at = showsSpecialValue(box) ? 0 : sectionAt(t.layout, t.before, pos, &begins);
        for (int i = 0; i <= t.last(); ++i)
            t.digits.append(i < t.at ? written(t.layout.sections.at(i), partOf(t.before, t.layout.sections.at(i).letter))
                                     : QString());
        if (keepLeft && line && !line->hasSelectedText() && !showsSpecialValue(box))
            t.digits[t.at] = written(t.layout.sections.at(t.at), partOf(t.before, t.layout.sections.at(t.at).letter))
                                 .left(std::max(0, pos - begins));
        t.from = t.at;
        t.fresh = !keepLeft && t.at > 0;
        t.changed = connect(box, &QDateTimeEdit::dateTimeChanged, this, [this] {
            // The program (or the calendar) put another date in the box.
            if (!m_showing)
                drop();
        });
        m_typing = std::move(t);
        render();
    }

    void beginRubbingOut(QDateTimeEdit *box)
    {
        QLineEdit *line = lineOf(box);
        const bool selection = line && line->hasSelectedText();
        begin(box, true);
        if (!selection)
            rubOut();
        else
            render();
    }

    // One digit or separator into the typing; false when it ended it (the
    // date taken, or refused: a separator with nothing to end).
    bool typeChar(QChar c)
    {
        Typing &t = *m_typing;
        QDateTimeEdit *const t0 = t.box;
        if (!t.fresh) {
            // From the year on, or after a rubbing out: key by key.
            t.feed(c);
            t.spare = false;
            if (t.stray)
                return refuseStray(t.shown() + c);
            render();
            if (!t.full)
                return true;
            if (finish())
                m_justTaken = t0;
            return false;
        }
        t.keys += c;
        t.replay();
        if (t.stray)
            return refuseStray(t.keys);
        render();
        // A whole date is taken when its day is full; a section typed alone
        // when the keys can no longer be the beginning of a whole date
        // (otherwise when the typing ends).
        if (t.full && (t.asWhole || !t.wholeMayFollow())) {
            if (finish())
                m_justTaken = t0;
            return false;
        }
        return true;
    }

    bool refuseStray(const QString &typed)
    {
        Typing t = std::move(*m_typing);
        drop();
        if (t.box)
            refuse(t.box, t.before, impossibleDateText(typed), false);
        return false;
    }

    // The keys typed after a click into the month or the day are edited
    // from here on section by section, as they are shown.
    void editAsShown()
    {
        Typing &t = *m_typing;
        if (t.asWhole)
            t.from = 0;
        t.fresh = false;
    }

    // Right arrow: on to the next section, the one it leaves untyped
    // keeping its part of the date shown.
    bool nextSection()
    {
        editAsShown();
        Typing &t = *m_typing;
        if (t.at == t.last())
            return !finish();
        if (t.passed) {
            t.passed = false;
            return true;
        }
        advance(false);
        return true;
    }

    void advance(bool passed)
    {
        Typing &t = *m_typing;
        ++t.at;
        t.digits[t.at].clear();
        t.passed = passed;
        render();
    }

    void rubOut()
    {
        Typing &t = *m_typing;
        if (t.fresh && t.keys.size() > 1) {
            t.keys.chop(1);
            t.replay();
            render();
            return;
        }
        editAsShown();
        t.passed = false;
        t.full = false;
        if (!t.digits.at(t.at).isEmpty()) {
            t.digits[t.at].chop(1);
        } else if (t.at > 0) {
            // Back over the separator into the section before.
            --t.at;
            t.digits[t.at] = t.sectionText(t.at);
        }
        render();
    }

    void render()
    {
        const Typing &t = *m_typing;
        if (QLineEdit *line = t.box ? lineOf(t.box) : nullptr) {
            // The box does not see the text while it is half a date.
            const QSignalBlocker quiet(line);
            const QString text = t.shown();
            line->setText(text);
            line->setCursorPosition(int(text.size()));
        }
    }

    // Escape, ctrl+a: the typing is dropped and the box shows its date again.
    void cancel()
    {
        Typing t = std::move(*m_typing);
        drop();
        if (t.box)
            show(t.box, t.before);
    }

    bool refuse(QDateTimeEdit *box, const QDateTime &before, const QString &text, bool later)
    {
        ++m_refusals;
        show(box, before);
        if (later) {
            QPointer<QDateTimeEdit> alive(box);
            QTimer::singleShot(0, box, [alive, text] { msgWarning(text, alive); });
        } else {
            msgWarning(text, box);
        }
        return false;
    }

    // The box shows the date (its own text again when it is the date it had).
    void show(QDateTimeEdit *box, const QDateTime &when)
    {
        m_showing = true;
        box->setDateTime(when);
        m_showing = false;
        selectWhole(box);
    }

    void drop()
    {
        if (m_typing)
            disconnect(m_typing->changed);
        m_typing.reset();
    }

    int m_refusals = 0;
    QPointer<QDateTimeEdit> m_justTaken;  // the box whose date a full day just took
    bool m_delivering = false;
    bool m_showing = false;
    std::optional<Typing> m_typing;
};

QPointer<DateEntryGuard> &theGuard()
{
    static QPointer<DateEntryGuard> guard;
    return guard;
}

}  // namespace

QString impossibleDateText(const QString &typed)
{
    return QStringLiteral("日期【%1】不存在，请您重新录入。").arg(typed);
}

QString shortYearText(const QString &typed)
{
    return QStringLiteral("日期【%1】的年份须录入四位数字，请您重新录入。").arg(typed);
}

QString notADateCharText(const QString &typed)
{
    return QStringLiteral("日期中不可录入【%1】：日期只可录入数字、分隔符（- / .）和年月日，请您重新录入。").arg(typed);
}

QString dateOutOfRangeText(const QString &typed, const QString &first, const QString &last)
{
    return QStringLiteral("日期【%1】超出可录入的范围（%2至%3），请您重新录入。").arg(typed, first, last);
}

void installDateEntryGuard()
{
    QPointer<DateEntryGuard> &guard = theGuard();
    if (guard || !qApp)
        return;
    guard = new DateEntryGuard(qApp);
    qApp->installEventFilter(guard);
}

bool finishDateEntry()
{
    const QPointer<DateEntryGuard> &guard = theGuard();
    return !guard || guard->finish();
}

QDateTimeEdit *dateBeingTyped()
{
    const QPointer<DateEntryGuard> &guard = theGuard();
    return guard ? guard->typingBox() : nullptr;
}

}  // namespace kelvo::ui
