// Generated key sequences typed into the program's boxes as a clerk types
// them: 1 to 12 keys drawn from digits, letters, separators, 年月日, the
// minus sign, comma, point, e, Backspace, Delete, the arrows, Tab,
// Shift+Tab, Enter and Escape, with clicks at random points of the box
// before and between them, then a click on the command that reads the box.
// Real key and mouse events, three kinds of box: a number box (a spin box
// at 0, 2 or 4 places, a range of its own), a money box (a text box at 0,
// 2 or 4 places, either sign or none below zero) and a list value (any
// text on one line).
//
// The oracle is the rule, written here on its own: what the box stores is
// what it showed before, or what the keys spell under the box's written
// rules, or a message was shown, the box shows its value again and the
// command stops. It follows the text key by key (a character typed goes
// in where the cursor is, Backspace and Delete take one out, nothing is
// dropped), and where the box is left or read it reads the text by the
// rule: blanks around it ignored, a sign in front, digits with commas only
// between thousands, one decimal point, no more places than the box keeps
// (zeros beyond them aside), within the range. Where the cursor stands is
// the toolkit's: the oracle reads it off the box before each key.
//
// Reproducible from the seed (KELVO_KEYS_SEED; KELVO_KEYS_COUNT for the
// number of sequences per kind); a failure prints the seed, the keys and
// the smallest sequence that still fails.

#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/textentry.h"
#include "platform/typedentry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// ---------------------------------------------------------------- keys

enum class Step { Char, Backspace, Delete, Left, Right, Up, Down, Tab, BackTab, Enter, Escape, Click };

struct Key {
    Step step = Step::Char;
    QChar ch;
    double x = 0, y = 0;  // a click: where in the box, as parts of its width and height
};

QString describe(const Key &k)
{
    switch (k.step) {
    case Step::Char:
        return k.ch == u' ' ? QStringLiteral("' '") : QString(k.ch);
    case Step::Backspace:
        return QStringLiteral("Backspace");
    case Step::Delete:
        return QStringLiteral("Delete");
    case Step::Left:
        return QStringLiteral("Left");
    case Step::Right:
        return QStringLiteral("Right");
    case Step::Up:
        return QStringLiteral("Up");
    case Step::Down:
        return QStringLiteral("Down");
    case Step::Tab:
        return QStringLiteral("Tab");
    case Step::BackTab:
        return QStringLiteral("Shift+Tab");
    case Step::Enter:
        return QStringLiteral("Enter");
    case Step::Escape:
        return QStringLiteral("Escape");
    case Step::Click:
        return QStringLiteral("click(%1,%2)").arg(k.x, 0, 'f', 2).arg(k.y, 0, 'f', 2);
    }
    return {};
}

QString describe(const QList<Key> &keys)
{
    QStringList out;
    for (const Key &k : keys)
        out << describe(k);
    return out.join(QLatin1Char(' '));
}

// 1 to 12 keys, a click or a Tab into the box first; numbers' keys weigh
// most. Up and Down only where they do not step a value.
QList<Key> generateKeys(QRandomGenerator &g, bool arrowsUpDown)
{
    static const QString digits = QStringLiteral("0123456789");
    static const QString others = QStringLiteral("aXS x/:年月日-,.e+");
    QList<Key> keys;
    Key first;
    first.step = g.bounded(3) == 0 ? Step::Tab : Step::Click;
    first.x = g.generateDouble();
    first.y = g.generateDouble();
    keys << first;
    const int n = 1 + int(g.bounded(12));
    for (int i = 0; i < n; ++i) {
        Key k;
        const int r = int(g.bounded(100));
        if (r < 40) {
            k.ch = digits.at(g.bounded(digits.size()));
        } else if (r < 62) {
            k.ch = others.at(g.bounded(others.size()));
        } else if (r < 68) {
            k.ch = QChar(u'.');
        } else if (r < 72) {
            k.ch = QChar(u'-');
        } else if (r < 76) {
            k.step = Step::Backspace;
        } else if (r < 79) {
            k.step = Step::Delete;
        } else if (r < 82) {
            k.step = Step::Left;
        } else if (r < 85) {
            k.step = Step::Right;
        } else if (r < 87 && arrowsUpDown) {
            k.step = g.bounded(2) ? Step::Up : Step::Down;
        } else if (r < 89) {
            k.step = Step::Tab;
        } else if (r < 90) {
            k.step = Step::BackTab;
        } else if (r < 93) {
            k.step = Step::Enter;
        } else if (r < 94) {
            k.step = Step::Escape;
        } else {
            k.step = Step::Click;
            k.x = g.generateDouble();
            k.y = g.generateDouble();
        }
        keys << k;
    }
    return keys;
}

// ---------------------------------------------------------------- the rule

// A number read by the rule, as decimal digits: exact, no binary rounding.
struct Decimal {
    bool negative = false;
    QString whole;  // no leading zeros ("" for 0)
    QString part;   // no trailing zeros
    bool isZero() const { return whole.isEmpty() && part.isEmpty(); }
};

enum class Verdict { Number, Unreadable, Places, BelowZero, Range };

// Reads `typed` by the rule; `places` the box keeps.
Verdict readByRule(const QString &typed, int places, Decimal *out)
{
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(?:(\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.(\\d*))?|\\.(\\d+))$"));
    const QString t = typed.trimmed();
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch())
        return Verdict::Unreadable;
    Decimal d;
    d.negative = m.captured(1) == QLatin1String("-");
    d.whole = m.captured(2).remove(QLatin1Char(','));
    d.part = m.captured(3) + m.captured(4);
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    while (d.part.endsWith(QLatin1Char('0')))
        d.part.chop(1);
    if (d.part.size() > places)
        return Verdict::Places;
    if (d.isZero())
        d.negative = false;
    *out = d;
    return Verdict::Number;
}

// The decimal at `places` places, thousands grouped or not.
QString fixed(const Decimal &d, int places, bool groups)
{
    QString whole = d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
    if (groups)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString s = (d.negative ? QStringLiteral("-") : QString()) + whole;
    if (places > 0)
        s += QLatin1Char('.') + d.part.leftJustified(places, QLatin1Char('0'));
    return s;
}

double valueOf(const Decimal &d) { return fixed(d, int(d.part.size()), false).toDouble(); }

// A box as the rule sees it.
struct BoxRule {
    QString caption;
    int places = 2;
    double lowest = 0, highest = 0;
    bool groups = false;   // a number taken is shown with thousands grouped
    bool emptyIsZero = false;
    bool text = false;     // a list value: any text
};

QString message(const BoxRule &b, Verdict v)
{
    switch (v) {
    case Verdict::Number:
        break;
    case Verdict::Unreadable:
        return b.caption + QStringLiteral("录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！");
    case Verdict::Places:
        return b.places == 0 ? b.caption + QStringLiteral("录入有误：只可录入整数，请您重新录入！")
                             : b.caption + QStringLiteral("录入有误：最多只可录入%1位小数，请您重新录入！").arg(b.places);
    case Verdict::BelowZero:
        return b.caption + QStringLiteral("不可小于零，请您重新录入。");
    case Verdict::Range: {
        const auto end = [&](double v) {
            Decimal d;
            readByRule(QString::number(v, 'f', b.places), b.places, &d);
            return fixed(d, b.places, b.groups);
        };
        return b.caption + QStringLiteral("录入有误：请输入%1至%2之间的数字！").arg(end(b.lowest), end(b.highest));
    }
    }
    return {};
}

// What the box does with `typed` when it is left or read: the verdict,
// and the text it then shows when it takes it.
Verdict judge(const BoxRule &b, const QString &typed, QString *shown)
{
    if (b.text) {
        *shown = typed;
        return Verdict::Number;
    }
    Decimal d;
    Verdict v = typed.trimmed().isEmpty() && b.emptyIsZero ? Verdict::Number : readByRule(typed, b.places, &d);
    if (v != Verdict::Number)
        return v;
    const double value = valueOf(d);
    if (value < 0 && b.lowest == 0 && b.highest >= 1e9)
        return Verdict::BelowZero;
    if (value < b.lowest || value > b.highest)
        return Verdict::Range;
    *shown = fixed(d, b.places, b.groups);
    return Verdict::Number;
}

// ---------------------------------------------------------------- a run

struct Outcome {
    QString failure;  // empty: the box kept the rule
};

class KeyRun {
public:
    // kind: "number", "money", "list"
    KeyRun(const QString &kind, QRandomGenerator &g) : m_kind(kind)
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(m_window.get());
        m_before = new QLineEdit(m_window.get());
        m_before->setObjectName("before");
        layout->addWidget(m_before);
        if (kind == "number") {
            static const int placesOf[] = {2, 0, 4, 2};
            m_rule.caption = QStringLiteral("进货税率");
            m_rule.places = placesOf[g.bounded(4)];
            const bool rate = g.bounded(2) == 0;
            m_rule.lowest = rate ? 0 : -1000000;
            m_rule.highest = rate ? 100 : 1000000;
            m_rule.groups = false;
            auto *n = new ui::NumberBox(m_rule.caption, m_window.get());
            n->setDecimals(m_rule.places);
            n->setRange(m_rule.lowest, m_rule.highest);
            n->setButtonSymbols(QAbstractSpinBox::NoButtons);
            m_startValue = rate ? 7 : -35;
            n->setValue(m_startValue);
            m_spin = n;
            m_box = n;
            m_edit = n->findChild<QLineEdit *>();
        } else if (kind == "money") {
            static const int placesOf[] = {2, 0, 4, 2};
            m_rule.caption = QStringLiteral("优惠金额");
            m_rule.places = placesOf[g.bounded(4)];
            const bool signs = g.bounded(2) == 0;
            m_rule.lowest = signs ? -std::numeric_limits<double>::max() : 0;
            m_rule.highest = std::numeric_limits<double>::max();
            m_rule.groups = true;
            m_rule.emptyIsZero = true;
            auto *e = new ui::NumberEdit(m_rule.caption, m_rule.places, m_window.get());
            e->setRange(m_rule.lowest, m_rule.highest);
            const BoxRule rule = m_rule;
            e->setFormat([rule](double v) {
                Decimal d;
                readByRule(QString::number(v, 'f', rule.places), rule.places, &d);
                return fixed(d, rule.places, true);
            });
            Decimal start;
            readByRule(signs ? QStringLiteral("-1,234.5") : QStringLiteral("12"), 4, &start);
            e->setText(fixed(start, m_rule.places, true));
            m_money = e;
            m_box = e;
            m_edit = e;
        } else {
            m_rule.text = true;
            auto *e = new QLineEdit(m_window.get());
            e->setText(QStringLiteral("个"));
            m_box = e;
            m_edit = e;
        }
        m_startText = m_edit->text();
        m_description = m_rule.text ? QStringLiteral("a list value, ")
                                    : QStringLiteral("%1 places, range %2 to %3, ")
                                          .arg(m_rule.places)
                                          .arg(m_rule.lowest)
                                          .arg(m_rule.highest);
        m_box->setObjectName("box");
        m_box->setMinimumWidth(200);
        layout->addWidget(m_box);
        m_after = new QLineEdit(m_window.get());
        m_after->setObjectName("after");
        layout->addWidget(m_after);
        m_command = new QPushButton(QStringLiteral("保存"), m_window.get());
        // A toolbar's command takes no focus, a dialog's button takes it
        // when clicked (never by Tab here: the keys are the box's).
        const bool noFocus = g.bounded(2) == 0;
        m_command->setFocusPolicy(noFocus ? Qt::NoFocus : Qt::ClickFocus);
        m_description += noFocus ? QStringLiteral("takes no focus") : QStringLiteral("takes the focus");
        layout->addWidget(m_command);
        QObject::connect(m_command, &QPushButton::clicked, m_window.get(), [this] {
            if (!ui::takeTypedEntries(m_window.get()))
                return;
            m_ran = true;
            m_stored = storedText();
        });
    }

    bool show()
    {
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    // The text the command stores, as the rule writes it.
    QString storedText() const
    {
        if (m_spin) {
            Decimal d;
            readByRule(QString::number(m_spin->value(), 'f', m_rule.places), m_rule.places, &d);
            return fixed(d, m_rule.places, false);
        }
        if (m_money) {
            const std::optional<double> v = m_money->number();
            if (!v)
                return QStringLiteral("<none>");
            Decimal d;
            readByRule(QString::number(*v, 'f', m_rule.places), m_rule.places, &d);
            return fixed(d, m_rule.places, true);
        }
        return m_edit->text();
    }

    Outcome play(const QList<Key> &keys)
    {
        ui::MessageRecorder rec;
        QStringList said;
        m_ran = false;
        m_stored.clear();
        m_before->setFocus();
        QCoreApplication::processEvents();
        // The rule's view: the text shown, what the box showed before the
        // typing, whether it was typed into.
        QString text = m_edit->text();
        QString kept = text;
        const QString start = m_rule.text ? text : storedText();
        auto fail = [&](const QString &why) {
            return Outcome{why + QStringLiteral(" (shown \"%1\", expected \"%2\"; messages: %3)")
                                     .arg(m_edit->text(), text, messagesOf(rec).join(" | "))};
        };
        // The box left (Tab, Shift+Tab, Enter) or read: taken or refused.
        auto leave = [&] {
            if (text == kept)
                return;
            QString shown;
            const Verdict v = judge(m_rule, text, &shown);
            if (v == Verdict::Number) {
                text = kept = shown;
            } else {
                said << message(m_rule, v);
                text = kept;
            }
        };
        for (const Key &k : keys) {
            QWidget *focus = QApplication::focusWidget();
            const bool inBox = focus == m_box || focus == m_edit;
            switch (k.step) {
            case Step::Click: {
                const QPoint at(1 + int(k.x * (m_box->width() - 3)), 1 + int(k.y * (m_box->height() - 3)));
                QTest::mouseClick(m_edit, Qt::LeftButton, {}, m_edit->mapFrom(m_box, at));
                break;
            }
            case Step::Char:
            case Step::Backspace:
            case Step::Delete: {
                if (!inBox) {
                    sendKey(focus, k);
                    break;
                }
                // The edit as the rule makes it, where the cursor stands.
                const int cursor = m_edit->cursorPosition();
                const int selStart = m_edit->hasSelectedText() ? int(m_edit->selectionStart()) : -1;
                const int selLength = m_edit->hasSelectedText() ? int(m_edit->selectedText().size()) : 0;
                if (m_edit->text() != text)
                    return fail(QStringLiteral("the box shows another text than the keys spell"));
                if (selStart >= 0) {
                    text.remove(selStart, selLength);
                    if (k.step == Step::Char)
                        text.insert(selStart, k.ch);
                } else if (k.step == Step::Char) {
                    text.insert(cursor, k.ch);
                } else if (k.step == Step::Backspace && cursor > 0) {
                    text.remove(cursor - 1, 1);
                } else if (k.step == Step::Delete && cursor < text.size()) {
                    text.remove(cursor, 1);
                }
                sendKey(m_edit, k);
                if (m_edit->text() != text)
                    return fail(QStringLiteral("a key was not taken as typed"));
                break;
            }
            case Step::Tab:
            case Step::BackTab:
            case Step::Enter:
                if (inBox)
                    leave();
                sendKey(focus ? focus : m_window.get(), k);
                break;
            case Step::Left:
            case Step::Right:
            case Step::Up:
            case Step::Down:
            case Step::Escape:
                sendKey(focus ? focus : m_window.get(), k);
                break;
            }
            if (said != messagesOf(rec))
                return fail(QStringLiteral("other messages than the rule's after %1").arg(describe(k)));
            if (inBox && m_edit->text() != text && k.step != Step::Click)
                return fail(QStringLiteral("the box shows another text after %1").arg(describe(k)));
        }
        // The command: the box read as it stands.
        const bool typedInBox = (QApplication::focusWidget() == m_box || QApplication::focusWidget() == m_edit);
        QString expected = kept;
        bool runs = true;
        if (typedInBox && text != kept) {
            QString shown;
            const Verdict v = judge(m_rule, text, &shown);
            if (v == Verdict::Number) {
                expected = shown;
            } else {
                said << message(m_rule, v);
                runs = false;
                text = kept;
            }
        }
        QTest::mouseClick(m_command, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (said != messagesOf(rec))
            return fail(QStringLiteral("other messages than the rule's at the command"));
        if (m_ran != runs)
            return fail(runs ? QStringLiteral("the command stopped") : QStringLiteral("the command ran"));
        if (runs) {
            QString want = expected;
            if (!m_rule.text) {
                // What the box showed, as the command reads it back.
                Decimal d;
                if (expected.trimmed().isEmpty())
                    want = fixed(Decimal{}, m_rule.places, m_rule.groups);
                else if (readByRule(expected, m_rule.places, &d) == Verdict::Number)
                    want = fixed(d, m_rule.places, m_rule.groups);
            }
            if (m_stored != want)
                return fail(QStringLiteral("stored \"%1\", the rule \"%2\" (the box held \"%3\" before)")
                                .arg(m_stored, want, start));
        } else if (m_edit->text() != text) {
            return fail(QStringLiteral("refused, the box does not show its value again"));
        }
        return {};
    }

    // Back to the box's first value, nothing pending.
    void resetToStart()
    {
        m_before->setFocus();
        QCoreApplication::processEvents();
        if (m_spin)
            m_spin->setValue(m_startValue);
        else
            m_edit->setText(m_startText);
        QCoreApplication::processEvents();
    }

    QString description() const { return m_description; }

private:
    static QStringList messagesOf(const ui::MessageRecorder &rec)
    {
        QStringList out;
        for (const auto &m : rec.messages)
            out << m.text;
        return out;
    }

    static void sendKey(QWidget *w, const Key &k)
    {
        switch (k.step) {
        case Step::Char:
            if (k.ch.unicode() < 128)
                QTest::keyClick(w, char(k.ch.unicode()));
            else  // 年月日 come as their text, as an input method gives them
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(k.ch), Qt::NoModifier);
            break;
        case Step::Backspace:
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case Step::Delete:
            QTest::keyClick(w, Qt::Key_Delete);
            break;
        case Step::Left:
            QTest::keyClick(w, Qt::Key_Left);
            break;
        case Step::Right:
            QTest::keyClick(w, Qt::Key_Right);
            break;
        case Step::Up:
            QTest::keyClick(w, Qt::Key_Up);
            break;
        case Step::Down:
            QTest::keyClick(w, Qt::Key_Down);
            break;
        case Step::Tab:
            QTest::keyClick(w, Qt::Key_Tab);
            break;
        case Step::BackTab:
            QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case Step::Enter:
            QTest::keyClick(w, Qt::Key_Return);
            break;
        case Step::Escape:
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        case Step::Click:
            break;
        }
    }

    QString m_kind;
    BoxRule m_rule;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_before = nullptr;
    QLineEdit *m_after = nullptr;
    QWidget *m_box = nullptr;
    QLineEdit *m_edit = nullptr;
    ui::NumberBox *m_spin = nullptr;
    ui::NumberEdit *m_money = nullptr;
    QPushButton *m_command = nullptr;
    bool m_ran = false;
    QString m_stored;
    QString m_startText;
    double m_startValue = 0;
    QString m_description;
};

}  // namespace

class TstTypedKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installTextEntryGuard(); }

    void sequences_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("number box") << "number";
        QTest::newRow("money box") << "money";
        QTest::newRow("list value") << "list";
    }

    // Thousands of sequences per kind; each window (its places, range and
    // command) drawn from the seed, forty sequences typed into it.
    void sequences()
    {
        QFETCH(QString, kind);
        const quint32 seed = qEnvironmentVariableIsSet("KELVO_KEYS_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KELVO_KEYS_SEED"))
                                 : 20261216u;
        const int count = qEnvironmentVariableIsSet("KELVO_KEYS_COUNT") ? qEnvironmentVariableIntValue("KELVO_KEYS_COUNT")
                                                                         : 5000;
        QRandomGenerator g(seed + quint32(qHash(kind)));
        int done = 0;
        while (done < count) {
            KeyRun run(kind, g);
            QVERIFY(run.show());
            for (int i = 0; i < 40 && done < count; ++i, ++done) {
                const quint32 caseSeed = g.generate();
                QRandomGenerator keysOf(caseSeed);
                const QList<Key> keys = generateKeys(keysOf, kind != "number");
                run.resetToStart();
                const Outcome o = run.play(keys);
                if (o.failure.isEmpty())
                    continue;
                // The smallest sequence that still fails: keys left out one
                // by one while it does.
                QList<Key> smallest = keys;
                QString why = o.failure;
                for (bool shrunk = true; shrunk;) {
                    shrunk = false;
                    for (int j = 1; j < smallest.size(); ++j) {
                        QList<Key> fewer = smallest;
                        fewer.removeAt(j);
                        run.resetToStart();
                        const Outcome again = run.play(fewer);
                        if (!again.failure.isEmpty()) {
                            smallest = fewer;
                            why = again.failure;
                            shrunk = true;
                            break;
                        }
                    }
                }
                QFAIL(qPrintable(QStringLiteral("%1, seed %2, case seed %3, window %4:\n  keys: %5\n  smallest: %6\n  %7")
                                     .arg(kind)
                                     .arg(seed)
                                     .arg(caseSeed)
                                     .arg(run.description(), describe(keys), describe(smallest), why)));
            }
        }
    }
};

KELVO_TEST_MAIN(TstTypedKeys)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_typedkeys.moc"
