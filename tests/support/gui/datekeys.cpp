#include "datekeys.h"

#include "platform/dateentry.h"
#include "platform/daterange.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>

namespace kelvo::test {

namespace {

const QDate kFirstDate(1752, 9, 14), kLastDate(9999, 12, 31);

bool isDigitKey(QChar c) { return c >= u'0' && c <= u'9'; }
bool isSeparatorKey(QChar c) { return QStringLiteral("-/.年月日").contains(c); }

// The date as the keys of one typing spell it, section by section: the
// sections before `from` as the box showed them.
struct Spelled {
    QString part[3];
    int at = 0;
    bool passed = false;  // a section just filled: a separator may follow it
    bool whole = false;   // the day is ended
    bool spare = false;   // a key after the day was ended
    bool stray = false;   // a separator that ended nothing
};

// One key into a typing read section by section.
void feedKey(Spelled &s, QChar c)
{
    static const int width[3] = {4, 2, 2};
    static const int highestFirst[3] = {9, 1, 3};
    if (s.whole) {
        s.spare = true;
        return;
    }
    if (isSeparatorKey(c)) {
        if (s.passed)
            s.passed = false;
        else if (s.part[s.at].isEmpty())
            s.stray = true;
        else if (s.at < 2)
            ++s.at;
        else
            s.whole = true;
        return;
    }
    QString &p = s.part[s.at];
    p += c;
    s.passed = false;
    if (p.size() >= width[s.at] || (p.size() == 1 && c.digitValue() > highestFirst[s.at])) {
        if (s.at < 2) {
            ++s.at;
            s.passed = true;
        } else {
            s.whole = true;
        }
    }
}

QString shownPart(const QDate &d, int i) { return d.toString(i == 0 ? "yyyy" : i == 1 ? "MM" : "dd"); }

Spelled spell(const QString &keys, int from, const QDate &shown)
{
    Spelled s;
    for (int i = 0; i < from; ++i)
        s.part[i] = shownPart(shown, i);
    s.at = from;
    for (const QChar c : keys) {
        feedKey(s, c);
        if (s.spare || s.stray)
            break;
    }
    return s;
}

// Keys typed in the month or the day that are still the beginning of a
// year the box takes.
bool mayBeginAYear(const QString &keys)
{
    const Spelled w = spell(keys, 0, {});
    const QString &y = w.part[0];
    if (w.spare || w.stray || y.isEmpty())
        return false;
    if (w.at > 0)
        return y.size() == 4 && y.toInt() >= kFirstDate.year() && y.toInt() <= kLastDate.year();
    const int low = (y + QString(4 - y.size(), u'0')).toInt(), high = (y + QString(4 - y.size(), u'9')).toInt();
    return high >= kFirstDate.year() && low <= kLastDate.year();
}

// A message the rule asks for: this text, or one that holds this part.
struct Said {
    QString exact, part;
    bool any() const { return !exact.isEmpty() || !part.isEmpty(); }
    bool fits(const QString &text) const { return !exact.isEmpty() ? text == exact : text.contains(part); }
    QString wanted() const { return !exact.isEmpty() ? exact : "a message holding " + part; }
};

struct Reading {
    Spelled use;
    bool asWhole = false;
};

Reading readTyping(const QString &keys, int from, const QDate &before)
{
    if (from == 0)
        return {spell(keys, 0, before), false};
    const Spelled own = spell(keys, from, before);
    if (!own.spare)
        return {own, false};
    return {spell(keys, 0, before), true};
}

// The date a typing spells when it ends, or its refusal.
std::optional<QDate> takenReading(const Spelled &s, bool asWhole, const QDate &before, Said *said)
{
    if (s.at == 0 && s.part[0].isEmpty())
        return before;  // everything rubbed out: the date it showed
    if (asWhole && (s.part[0].isEmpty() || s.part[1].isEmpty() || s.part[2].isEmpty())) {
        said->part = "不存在";
        return std::nullopt;
    }
    if (!s.part[0].isEmpty() && s.part[0].size() < 4) {
        said->part = "的年份须录入四位数字";
        return std::nullopt;
    }
    const int y = s.part[0].isEmpty() ? before.year() : s.part[0].toInt();
    const int m = s.part[1].isEmpty() ? before.month() : s.part[1].toInt();
    const int d = s.part[2].isEmpty() ? before.day() : s.part[2].toInt();
    const QDate date(y, m, d);
    if (!date.isValid()) {
        said->part = "不存在";
        return std::nullopt;
    }
    if (date < kFirstDate || date > kLastDate) {
        said->part = "超出可录入的范围";
        return std::nullopt;
    }
    return date;
}

std::optional<QDate> taken(const QString &keys, int from, const QDate &before, Said *said)
{
    const Reading r = readTyping(keys, from, before);
    return takenReading(r.use, r.asWhole, before, said);
}

QLineEdit *lineIn(QDateEdit *box) { return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly); }

// The section where the cursor (or the selection) of the box's text is.
int cursorSection(QDateEdit *box)
{
    QLineEdit *line = lineIn(box);
    const int pos = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    return pos <= 4 ? 0 : pos <= 7 ? 1 : 2;
}

bool focusIn(QDateEdit *box)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == box || box->isAncestorOf(f));
}

// The rule's own account of one sequence, step by step.
class Oracle {
public:
    Oracle(const DateKeyTarget &t, const QDate &start) : value(start), m_t(t), m_start(start) {}

    QDate value;          // the box's date
    bool focus = true;    // the focus is in the box
    bool typing = false;
    bool edited = false;  // the typing is edited section by section
    bool closed = false;  // the dialog closed or the cell's edit ended
    std::optional<QDate> kept;  // what the window kept
    Said said;                  // the message of this step

    // One key; `box` tells where the cursor is when a typing or a step
    // begins.
    void step(const DateKey &k, QDateEdit *box)
    {
        beginStep();
        if (typing) {
            switch (k.kind) {
            case DateKey::Char:
                typeChar(k.ch, box);
                return;
            case DateKey::Backspace:
                // A typing begun in the month or the day drops its last key;
                // otherwise the typing is edited as it is shown: the last
                // digit rubbed out, or back over the separator into the
                // section before, as shown.
                if (!edited && m_from > 0 && m_keys.size() > 1) {
                    m_keys.chop(1);
                    return;
                }
                toEdited();
                rubOut();
                return;
            case DateKey::Right:
                // On to the next section, the one left keeping its part of
                // the date shown; in the day it ends the typing.
                toEdited();
                if (m_ed.at == 2) {
                    endTyping();
                } else if (m_ed.passed) {
                    m_ed.passed = false;
                } else {
                    ++m_ed.at;
                    m_ed.part[m_ed.at].clear();
                }
                return;
            case DateKey::Delete:
                return;
            case DateKey::Escape:
                typing = false;
                value = m_before;
                return;
            default:
                // Every other key ends the typing first; refused, the key
                // goes no further, and an arrow goes no further either.
                if (!endTyping() || k.kind == DateKey::Left || k.kind == DateKey::Up || k.kind == DateKey::Down)
                    return;
            }
        }
        effect(k, box);
    }

    // What a key does when nothing is being typed.
    void effect(const DateKey &k, QDateEdit *box)
    {
        switch (k.kind) {
        case DateKey::Char:
            typeChar(k.ch, box);
            break;
        case DateKey::Backspace:
        case DateKey::Delete: {
            // The typing begins in the section of the cursor, keeping its
            // digits left of the cursor (none under a selection); Backspace
            // then rubs one out.
            QLineEdit *line = lineIn(box);
            const bool selected = line->hasSelectedText();
            const int pos = selected ? line->selectionStart() : line->cursorPosition();
            const int at = pos <= 4 ? 0 : pos <= 7 ? 1 : 2;
            beginTyping(at);
            toEdited();
            if (!selected)
                m_ed.part[at] = shownPart(value, at).left(pos - (at == 0 ? 0 : at == 1 ? 5 : 8));
            if (k.kind == DateKey::Backspace && !selected)
                rubOut();
            break;
        }
        case DateKey::Left:
        case DateKey::Right:
            break;
        case DateKey::Up:
        case DateKey::Down: {
            const int by = k.kind == DateKey::Up ? 1 : -1;
            const int s = cursorSection(box);
            const QDate to = s == 0 ? value.addYears(by) : s == 1 ? value.addMonths(by) : value.addDays(by);
            if (to >= kFirstDate && to <= kLastDate)
                value = to;
            break;
        }
        case DateKey::Tab:
        case DateKey::Backtab:
            if (m_t.leavingEndsEdit)
                closed = true, kept = value;
            else
                focus = false;
            break;
        case DateKey::Enter:
            if (m_t.enter == DateKeyTarget::Enter::Accepts)
                accept();
            else if (m_t.enter == DateKeyTarget::Enter::EndsEdit)
                closed = true, kept = value;
            break;
        case DateKey::Escape:
            if (m_t.escapeCloses) {
                closed = true;
                kept = m_t.leavingEndsEdit ? std::optional<QDate>(m_start) : std::nullopt;
            }
            break;
        case DateKey::Click:
            focus = true;
            break;
        case DateKey::Command:
            if (m_t.enter == DateKeyTarget::Enter::Accepts)
                accept();
            else
                kept = value;
            break;
        }
    }

    void beginStep()
    {
        said = {};
        m_justTaken = m_takenNow;
        m_takenNow = false;
    }

private:
    // From here on the typing is edited section by section as it is
    // shown (a whole date read from the month or the day stays one).
    void toEdited()
    {
        if (edited)
            return;
        const Reading r = readTyping(m_keys, m_from, m_before);
        m_ed = r.use;
        m_edWhole = r.asWhole;
        edited = true;
    }

    void rubOut()
    {
        m_ed.passed = false;
        m_ed.whole = false;
        if (!m_ed.part[m_ed.at].isEmpty()) {
            m_ed.part[m_ed.at].chop(1);
        } else if (m_ed.at > 0) {
            --m_ed.at;
            QString &p = m_ed.part[m_ed.at];
            p = p.isEmpty() ? shownPart(m_before, m_ed.at) : m_ed.at == 0 ? p : p.rightJustified(2, u'0');
        }
    }

    void beginTyping(int from)
    {
        typing = true;
        edited = false;
        m_before = value;
        m_from = from;
        m_keys.clear();
    }

    void typeChar(QChar c, QDateEdit *box)
    {
        if (!isDigitKey(c) && !isSeparatorKey(c)) {
            said.exact = ui::notADateCharText(QString(c));
            if (typing)
                value = m_before;
            typing = false;
            return;
        }
        if (!typing) {
            if (!isDigitKey(c) && m_justTaken)
                return;  // the separator after the day just taken
            if (!isDigitKey(c)) {
                said.exact = ui::impossibleDateText(QString(c));
                return;
            }
            beginTyping(cursorSection(box));
        }
        if (edited) {
            feedKey(m_ed, c);
            if (m_ed.stray) {
                said.part = "不存在";
                typing = false;
                value = m_before;
            } else if (m_ed.whole) {
                m_takenNow = endTyping();
            }
            return;
        }
        m_keys += c;
        const Reading r = readTyping(m_keys, m_from, m_before);
        if (r.use.stray) {
            said.part = "不存在";
            typing = false;
            value = m_before;
            return;
        }
        if (r.use.whole && (m_from == 0 || r.asWhole || !mayBeginAYear(m_keys)))
            m_takenNow = endTyping();
    }

    // The typing ends: true when the box took it.
    bool endTyping()
    {
        typing = false;
        Said s;
        const std::optional<QDate> d = edited ? takenReading(m_ed, m_edWhole, m_before, &s)
                                              : taken(m_keys, m_from, m_before, &s);
        if (!d) {
            said = s;
            value = m_before;
            return false;
        }
        value = *d;
        return true;
    }

    void accept()
    {
        if (m_t.periodStart && value < *m_t.periodStart) {
            said.exact = ui::periodEndsBeforeItStartsText(m_t.periodStart->toString("yyyy-MM-dd"),
                                                          value.toString("yyyy-MM-dd"));
            return;
        }
        if (m_t.enter == DateKeyTarget::Enter::Accepts)
            closed = true;
        kept = value;
    }

    const DateKeyTarget &m_t;
    QDate m_start;
    QDate m_before;
    int m_from = 0;
    QString m_keys;
    Spelled m_ed;            // an edited typing, section by section
    bool m_edWhole = false;  // read as a whole date when it was edited
    bool m_justTaken = false;  // the key before took the date at its full day
    bool m_takenNow = false;
};

Qt::Key keyOf(QChar c)
{
    if (isDigitKey(c))
        return Qt::Key(Qt::Key_0 + (c.unicode() - u'0'));
    if (c.toUpper() >= u'A' && c.toUpper() <= u'Z')
        return Qt::Key(Qt::Key_A + (c.toUpper().unicode() - u'A'));
    switch (c.unicode()) {
    case '-': return Qt::Key_Minus;
    case '/': return Qt::Key_Slash;
    case '.': return Qt::Key_Period;
    case ',': return Qt::Key_Comma;
    default: return Qt::Key_unknown;
    }
}

void pressDateKey(const DateKey &k, QDateEdit *box, const DateKeyTarget &t)
{
    QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : box;
    switch (k.kind) {
    case DateKey::Char:
        QTest::sendKeyEvent(QTest::Click, to, keyOf(k.ch), QString(k.ch), Qt::NoModifier);
        break;
    case DateKey::Backspace: QTest::keyClick(to, Qt::Key_Backspace); break;
    case DateKey::Delete: QTest::keyClick(to, Qt::Key_Delete); break;
    case DateKey::Left: QTest::keyClick(to, Qt::Key_Left); break;
    case DateKey::Right: QTest::keyClick(to, Qt::Key_Right); break;
    case DateKey::Up: QTest::keyClick(to, Qt::Key_Up); break;
    case DateKey::Down: QTest::keyClick(to, Qt::Key_Down); break;
    case DateKey::Tab: QTest::keyClick(to, Qt::Key_Tab); break;
    case DateKey::Backtab: QTest::keyClick(to, Qt::Key_Backtab, Qt::ShiftModifier); break;
    case DateKey::Enter: QTest::keyClick(to, Qt::Key_Return); break;
    case DateKey::Escape: QTest::keyClick(to, Qt::Key_Escape); break;
    case DateKey::Click: {
        QLineEdit *line = lineIn(box);
        const QPoint at(int(k.at * (line->width() - 1)), line->height() / 2);
        QTest::mouseClick(line, Qt::LeftButton, {}, at);
        break;
    }
    case DateKey::Command:
        t.command();
        break;
    }
    QCoreApplication::processEvents();
}

QString dateText(const std::optional<QDate> &d) { return d ? d->toString("yyyy-MM-dd") : QStringLiteral("nothing"); }

}  // namespace

QString DateKey::name() const
{
    switch (kind) {
    case Char: return ch == u' ' ? QStringLiteral("' '") : QString(ch);
    case Backspace: return QStringLiteral("{bs}");
    case Delete: return QStringLiteral("{del}");
    case Left: return QStringLiteral("{left}");
    case Right: return QStringLiteral("{right}");
    case Up: return QStringLiteral("{up}");
    case Down: return QStringLiteral("{down}");
    case Tab: return QStringLiteral("{tab}");
    case Backtab: return QStringLiteral("{backtab}");
    case Enter: return QStringLiteral("{enter}");
    case Escape: return QStringLiteral("{esc}");
    case Click: return QStringLiteral("{click:%1}").arg(at, 0, 'f', 2);
    case Command: return QStringLiteral("{command}");
    }
    return {};
}

QString dateKeysText(const QList<DateKey> &keys)
{
    QString text;
    for (const DateKey &k : keys)
        text += k.name();
    return text;
}

QList<DateKey> randomDateKeys(QRandomGenerator &random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzSXY");
    static const QString others = QStringLiteral("-/.年月日,e");
    QList<DateKey> keys;
    const int count = random.bounded(1, 13);
    for (int i = 0; i < count; ++i) {
        if (random.bounded(4) == 0)
            keys.append({DateKey::Click, {}, random.generateDouble()});
        DateKey k;
        const int r = random.bounded(100);
        if (r < 45) {
            k.ch = QChar(u'0' + random.bounded(10));
        } else if (r < 55) {
            k.ch = letters.at(random.bounded(int(letters.size())));
        } else if (r < 72) {
            k.ch = others.at(random.bounded(int(others.size())));
        } else {
            static const DateKey::Kind moves[] = {DateKey::Backspace, DateKey::Delete, DateKey::Left, DateKey::Right,
                                                  DateKey::Up,        DateKey::Down,   DateKey::Tab,  DateKey::Backtab,
                                                  DateKey::Enter,     DateKey::Escape};
            k.kind = moves[random.bounded(int(std::size(moves)))];
        }
        keys.append(k);
    }
    if (random.bounded(4) == 0)
        keys.append({DateKey::Click, {}, random.generateDouble()});
    keys.append({DateKey::Command, {}, 0});
    return keys;
}

QString playDateKeys(const DateKeyTarget &target, const QDate &start, const QList<DateKey> &keys)
{
    ui::MessageRecorder rec;
    QPointer<QDateEdit> box = target.reset(start);
    Oracle o(target, start);
    QString done;
    auto fail = [&](const QString &what) { return QString("after %1: %2").arg(done.isEmpty() ? "nothing" : done, what); };
    auto said = [&](qsizetype from) {
        QStringList texts;
        for (qsizetype i = from; i < rec.messages.size(); ++i)
            texts.append(rec.messages.at(i).text);
        return texts;
    };
    if (box->date() != start)
        return fail("the box does not show the date it was given");
    for (const DateKey &k : keys) {
        if (o.closed) {
            // A dialog closed: nothing more reaches it. A grid's cell edit
            // ended: its window's command still saves.
            if (k.kind == DateKey::Command && target.leavingEndsEdit) {
                target.command();
                QCoreApplication::processEvents();
                done += k.name();
            }
            if (k.kind == DateKey::Command)
                break;
            continue;
        }
        if (!box)
            return fail("the box is gone");
        if (!o.focus && k.kind != DateKey::Click && k.kind != DateKey::Command) {
            // The keys are meant for the box: a click brings the focus back.
            const DateKey click{DateKey::Click, {}, 0.5};
            o.step(click, box);
            pressDateKey(click, box, target);
            done += click.name();
        }
        const qsizetype first = rec.messages.size();
        o.step(k, box);
        pressDateKey(k, box, target);
        done += k.name();
        const QStringList texts = said(first);
        if (o.said.any()) {
            if (texts.size() != 1)
                return fail(QString("the messages [%1] where the rule asks for %2").arg(texts.join(" | "), o.said.wanted()));
            if (!o.said.fits(texts.first()))
                return fail(QString("the message \"%1\", not %2").arg(texts.first(), o.said.wanted()));
        } else if (!texts.isEmpty()) {
            return fail(QString("the messages [%1] where the rule asks for none").arg(texts.join(" | ")));
        }
        if (!box && k.kind == DateKey::Command && target.leavingEndsEdit)
            break;  // the click on 保存 ended the cell's edit
        if (!o.closed && !box)
            return fail("the box is gone");
        if (!o.closed && box->date() != o.value)
            return fail(QString("the box shows %1, the rule asks for %2")
                            .arg(box->date().toString("yyyy-MM-dd"), o.value.toString("yyyy-MM-dd")));
        if (!o.closed && (ui::dateBeingTyped() == box) != o.typing)
            return fail(o.typing ? "the typing ended" : "the typing goes on");
        if (!o.closed && !o.typing && k.kind != DateKey::Command && o.focus != focusIn(box))
            return fail(o.focus ? "the focus left the box" : "the focus stayed in the box");
        if (k.kind == DateKey::Command)
            break;
    }
    const std::optional<QDate> kept = target.committed();
    if (kept != o.kept)
        return fail(QString("the window kept %1, the rule asks for %2").arg(dateText(kept), dateText(o.kept)));
    return {};
}

QString playRandomDateKeys(const DateKeyTarget &target, const QDate &start, quint32 seed, int count)
{
    for (int i = 0; i < count; ++i) {
        QRandomGenerator random(seed + quint32(i));
        QList<DateKey> keys = randomDateKeys(random);
        QString fault = playDateKeys(target, start, keys);
        if (fault.isEmpty())
            continue;
        const QString first = dateKeysText(keys);
        // The smallest part of the keys that still fails: keys left out
        // one at a time while it does (the command stays last).
        for (bool smaller = true; smaller;) {
            smaller = false;
            for (qsizetype j = 0; j + 1 < keys.size(); ++j) {
                QList<DateKey> fewer = keys;
                fewer.removeAt(j);
                const QString f = playDateKeys(target, start, fewer);
                if (!f.isEmpty()) {
                    keys = fewer;
                    fault = f;
                    smaller = true;
                    break;
                }
            }
        }
        return QString("seed %1, box showing %2, keys %3\n  smallest: %4\n  %5")
            .arg(seed + quint32(i))
            .arg(start.toString("yyyy-MM-dd"), first, dateKeysText(keys), fault);
    }
    return {};
}

int dateKeySequences(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELVO_DATE_KEYS", &ok);
    return ok && n > 0 ? n : fallback;
}

}  // namespace kelvo::test
