/*
 * Builds tables of scripted date typings and plays such a script into a QDateEdit. A table row
 * pairs a key script with the date and message expected after it; the expected refusals are built
 * with the ui text functions. Making the rows touches no widget. The player walks the script from
 * left to right, sends plain stretches as key clicks and turns each braced word into input of its
 * own kind. Clicks on a section and selections count characters of a yyyy-MM-dd text, so those
 * scripts need a box that shows its date in that form.
 */
#include "datetyping.h"

#include "platform/dateentry.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractButton>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

namespace kelvo::test {

namespace {

// Shifts ASCII digits by their distance from '0', so '7' becomes U+FF17. Other characters, such as
// 年, pass through unchanged.
QString fullWidth(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c >= u'0' && c <= u'9' ? QChar(0xFF10 + (c.unicode() - u'0')) : c;
    return out;
}

// Leaves the ending empty and stopsEnding false: in these rows a Tab, Enter or click that ends the
// typing is part of the keys themselves.
DateTyping way(const QString &name, const QDate &start, const QString &keys, const QDate &shown,
               const QString &message = {})
{
    return {name, start, keys, shown, message, {}};
}

// Takes the date as the message spells it, which may differ from the keys: the rows typing
// 20260230 and 2026-2-30 both expect 2026-02-30.
QString impossible(const char *typed) { return ui::impossibleDateText(QString::fromLatin1(typed)); }

}  // namespace

QList<DateTyping> shortDateTypings(const QDate &today)
{
    // Yesterday differs from the date the box starts with, so a row fails if the box ignores its
    // keys. On the first of a month the month has to change too, and on 1 January the year.
    const QDate y = today.addDays(-1);
    return {
        way("the day before, after Home", today, "{home}" + y.toString("yyyy-MM-dd"), y),
        way("the day before, after ctrl+a without separators", today, "{ctrla}" + y.toString("yyyyMMdd"), y),
        way("the day before from the keypad", today, "{ctrla}{kp:" + y.toString("yyyy-MM-dd") + "}", y),
        way("30 February after ctrl+a, Tab", today, "{ctrla}2026-02-30{tab}", today, impossible("2026-02-30")),
    };
}

QList<DateTyping> dateTypings(const QDate &today)
{
    const QDate y = today.addDays(-1);
    // A fixed start keeps the rows with literal results independent of the run's date: typing 05
    // over the day must give 2026-12-05 whatever today is.
    const QDate dec1(2026, 12, 1);
    QList<DateTyping> ways = shortDateTypings(today);
    ways += {
        way("the day before with slashes", today, "{ctrla}" + y.toString("yyyy/MM/dd"), y),
        way("the day before written short, Enter", today, "{ctrla}" + y.toString("yyyy-M-d") + "{enter}", y),
        way("the day before section by section with the arrow, Tab", today,
            "{home}" + y.toString("yyyy") + "{right}" + y.toString("MM") + "{right}" + y.toString("dd") + "{tab}", y),
        // The arrow in the day ends the typing, so the day typed after it
        // is a section typed alone; one that may also begin a year the box
        // takes (17 of 1752 on) is taken when the typing ends.
        way("the 17th section by section with the arrow, Tab", dec1, "{home}2026{right}12{right}17{tab}",
            QDate(2026, 12, 17)),
        way("the 16th section by section with the arrow", dec1, "{home}2026{right}12{right}16", QDate(2026, 12, 16)),
        way("the day before key by key", today, "{ctrla}{keys:" + y.toString("yyyy-MM-dd") + "}", y),
        way("the day before from an input method, full-width", today,
            "{ctrla}{ime:" + fullWidth(y.toString("yyyy年MM月dd日")) + "}", y),
        way("the day before pasted", today, "{ctrla}{paste:" + y.toString("yyyy-MM-dd") + "}", y),
        way("a text that is no date pasted", today, "{ctrla}{paste:明天}{tab}", today, ui::notADateCharText("明天")),
        way("the day before with a two-digit year: no year", today, "{ctrla}" + y.toString("yy-MM-dd"), today,
            ui::shortYearText(y.toString("yy-MM-dd"))),
        way("the day before after a click and Home", today, "{click}{home}" + y.toString("yyyy-MM-dd"), y),
        way("2026-12-05 after Home", dec1, "{home}2026-12-05", QDate(2026, 12, 5)),
        way("2026-12-01 after Home over 2026-01-15", QDate(2026, 1, 15), "{home}2026-12-01", dec1),
        way("2025-03-31 after Home over 2026-12-01", dec1, "{home}2025-03-31", QDate(2025, 3, 31)),
        way("the day typed over", dec1, "{sel:8,2}05", QDate(2026, 12, 5)),
        way("the month typed over, Tab", dec1, "{sel:5,2}03{tab}", QDate(2026, 3, 1)),
        way("the year typed over, Tab", dec1, "{sel:0,4}2025{tab}", QDate(2025, 12, 1)),
        way("the day rubbed out and typed again", dec1, "{end}{bs}{bs}05", QDate(2026, 12, 5)),
        way("a click ends the typing", dec1, "{ctrla}2026-12-5{click}", QDate(2026, 12, 5)),
        way("Escape gives the date back", today, "{ctrla}2025-01{esc}", today),
        way("everything rubbed out", today, "{ctrla}{bs}{tab}", today),
        way("29 February of a leap year", QDate(2028, 2, 1), "{sel:8,2}29{tab}", QDate(2028, 2, 29)),
        way("30 February after Home", dec1, "{home}20260230", dec1, impossible("2026-02-30")),
        way("month 13", today, "{ctrla}2026-13-01", today, impossible("2026-13-01")),
        way("31 April", today, "{ctrla}2025-04-31", today, impossible("2025-04-31")),
        way("29 February of a common year over the day", QDate(2026, 2, 1), "{sel:8,2}29{tab}", QDate(2026, 2, 1),
            impossible("2026-02-29")),
        way("February under the 31st, Tab", QDate(2026, 1, 31), "{sel:5,2}02{tab}", QDate(2026, 1, 31),
            impossible("2026-02-31")),
        way("month and day over December", dec1, "{sel:5,2}0230", dec1, impossible("2026-02-30")),
        way("30 February ended by a click", dec1, "{ctrla}2026-2-30{click}", dec1, impossible("2026-02-30")),
        way("before the first date a box takes", today, "{ctrla}1700-01-01", today,
            ui::dateOutOfRangeText("1700-01-01", "1752-09-14", "9999-12-31")),
    };
    return ways;
}

// Crosses four click places with six typings, giving 24 rows for one ending. An invalid date in
// either inner table stands for a refusal.
QList<DateTyping> placedDateTypings(const QDate &start, const QString &ending)
{
    struct Typed {
        const char *name;
        QString keys;
        QDate shown;   // invalid: refused
        QString message;
        bool stops;  // refused only when the typing ends
    };
    struct Place {
        const char *name;
        QDate lone;           // what a lone 7 makes of start; invalid: refused
        QString loneMessage;  // the refusal of the lone 7
    };
    const QDate dec5(2026, 12, 5), mar5(2026, 3, 5);
    // The lone 7 replaces one section and keeps the rest of start: from 2026-12-01 it makes
    // 2026-12-07 on the day and 2026-07-01 on the month. On the year it is a one-digit year and is
    // refused.
    const QDate onDay(start.year(), start.month(), 7), onMonth(start.year(), 7, start.day());
    const QList<Place> places{
        {"right of the text", onDay, {}},
        {"on the year", {}, ui::shortYearText("7")},
        {"on the month", onMonth, onMonth.isValid() ? QString() : ui::impossibleDateText(QString("%1-07-%2").arg(start.year()).arg(start.day(), 2, 10, QChar(u'0')))},
        {"on the day", onDay, {}},
    };
    QList<DateTyping> ways;
    for (const Place &p : places) {
        // The last word of the place's name chooses the click: "on the month" gives {click:month},
        // while "right of the text" ends in "text" and gives {click:right}. Rewording a name can
        // therefore change where the row clicks.
        const QString click = QString("{click:%1}").arg(QString(p.name).section(' ', -1) == "text" ? "right"
                                                                  : QString(p.name).section(' ', -1));
        // Built anew for each place because the result of the lone 7 depends on where the click
        // was; the other typings expect the same everywhere.
        const QList<Typed> typed{
            {"eight digits", "20261205", dec5, {}, false},
            {"y-m-d", "2026-12-05", dec5, {}, false},
            {"y-m-d short", "2026-3-5", mar5, {}, false},
            {"a lone 7", "7", p.lone, p.loneMessage, true},
            {"Escape", "2026-12{esc}", start, {}, false},
            {"30 February", "2026-02-30", {}, ui::impossibleDateText("2026-02-30"), false},
        };
        for (const Typed &t : typed) {
            // A refused row expects start again. Both conditions are needed for stopsEnding: the
            // lone 7 has stops set at each place, but on the day it gives a valid date and must
            // let the ending through. 30 February is refused at its last digit, so it does not
            // stop the ending either.
            const bool refused = !t.shown.isValid();
            ways.append({QString("click %1, %2, %3").arg(p.name, t.name, ending), start,
                         click + t.keys + "{" + ending + "}", refused ? start : t.shown, t.message, ending,
                         refused && t.stops});
        }
    }
    return ways;
}

QList<DateTyping> placedDateTypings(const QDate &start)
{
    QList<DateTyping> ways;
    // Three endings of 24 rows make 72. The ending is part of each row's name, which keeps the
    // names distinct.
    for (const char *ending : {"tab", "enter", "ok"})
        ways += placedDateTypings(start, QString::fromLatin1(ending));
    return ways;
}

QAbstractButton *commandButton(QWidget *window)
{
    // Searches all descendants and returns the first match. The label must match exactly, without
    // a mnemonic mark, and a hidden or disabled command counts as absent, so the result is null
    // when the window offers none that can be clicked.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && (b->text() == QStringLiteral("保存") || b->text() == QStringLiteral("确定")))
            return b;
    return nullptr;
}

void addDateTypingRows(const QList<DateTyping> &ways)
{
    // QTest needs the columns before the first row, and the values below are streamed in the same
    // order. The ending and stopsEnding are not passed on, so a test that needs them must read
    // them from the DateTyping itself.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("message");
    for (const DateTyping &w : ways)
        QTest::newRow(qPrintable(w.name)) << w.start << w.keys << w.shown << w.message;
}

void typeIntoDateBox(QDateEdit *box, const QString &keys)
{
    // Keys go to the box, but clicks, cursor positions and selections need the line edit inside
    // it, in whose coordinates they are given.
    QLineEdit *line = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    box->activateWindow();
    box->setFocus();
    auto single = [box](QChar c, Qt::KeyboardModifiers m) {
        // Qt numbers the digit keys on from Key_0, so '5' gives Key_5.
        const Qt::Key key = c == u'-' ? Qt::Key_Minus : Qt::Key(Qt::Key_0 + (c.unicode() - u'0'));
        QTest::keyClick(box, key, m);
    };
    qsizetype i = 0;
    while (i < keys.size()) {
        if (keys.at(i) != u'{') {
            const qsizetype next = keys.indexOf(u'{', i);
            QTest::keyClicks(box, keys.mid(i, next < 0 ? -1 : next - i));
            i = next < 0 ? keys.size() : next;
            continue;
        }
        // For {sel:8,2} the name is "sel" and the argument "8,2": two characters from the eighth
        // on, the day. Every brace must be closed, as the walk goes on after the closing one, and
        // an argument cannot itself contain a closing brace.
        const qsizetype close = keys.indexOf(u'}', i);
        const QString word = keys.mid(i + 1, close - i - 1);
        i = close + 1;
        const qsizetype colon = word.indexOf(u':');
        const QString name = colon < 0 ? word : word.left(colon);
        const QString arg = colon < 0 ? QString() : word.mid(colon + 1);
        if (name == "home")
            QTest::keyClick(box, Qt::Key_Home);
        else if (name == "end")
            QTest::keyClick(box, Qt::Key_End);
        else if (name == "ctrla")
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        else if (name == "tab")
            QTest::keyClick(box, Qt::Key_Tab);
        else if (name == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (name == "esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (name == "bs")
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (name == "del")
            QTest::keyClick(box, Qt::Key_Delete);
        else if (name == "right")
            QTest::keyClick(box, Qt::Key_Right);
        else if (name == "click" && arg.isEmpty())
            QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        else if (name == "click") {
            // The first point of the box whose click puts the cursor at
            // the character wanted; right of the text: near its right end.
            const int wanted = arg == "year" ? 2 : arg == "month" ? 6 : arg == "day" ? 9 : -1;
            // The wanted positions lie inside their sections, clear of the separators: 2 in the
            // year (0 to 4), 6 in the month (5 to 7), 9 in the day (8 to 10). This point near the
            // right edge serves {click:right}, and stays in use if the scan finds no match.
            QPoint at(line->width() - 3, line->height() / 2);
            // Asking the line edit pixel by pixel makes the click independent of font, margins and
            // box width. With wanted at -1 the loop does not run.
            for (int x = 0; wanted >= 0 && x < line->width(); ++x)
                if (line->cursorPositionAt(QPoint(x, at.y())) == wanted) {
                    at.setX(x);
                    break;
                }
            QTest::mouseClick(line, Qt::LeftButton, {}, at);
        } else if (name == "backtab")
            QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (name == "ok") {
            // Looked up when the script reaches {ok}, so the button's state after the earlier keys
            // counts. Without a button the run aborts, since the row's ending could not be played.
            QAbstractButton *b = commandButton(box->window());
            if (!b)
                qFatal("typeIntoDateBox: no 保存 or 确定 in the window");
            // Through the window, as a real click comes: the window sees it
            // before the focus moves to the button.
            QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, {},
                              b->mapTo(b->window(), b->rect().center()));
        }
        else if (name == "sel")
            line->setSelection(arg.section(u',', 0, 0).toInt(), arg.section(u',', 1, 1).toInt());
        else if (name == "keys" || name == "kp")
            for (const QChar c : arg)
                single(c, name == "kp" ? Qt::KeypadModifier : Qt::NoModifier);
        else if (name == "ime") {
            // The text arrives in one piece as a commit, with no key press for its characters, so
            // this takes a different path into the box than the typed rows.
            QInputMethodEvent e;
            e.setCommitString(arg);
            QApplication::sendEvent(box, &e);
        } else if (name == "paste") {
            // Replaces whatever the clipboard held, and does not put it back.
            QGuiApplication::clipboard()->setText(arg);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        } else
            qFatal("typeIntoDateBox: no key {%s}", qPrintable(word));
    }
}

}  // namespace kelvo::test
