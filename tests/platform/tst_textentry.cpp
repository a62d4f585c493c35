// What the guard of the boxes takes as typed or pasted: a spin box takes no
// comma (it would read "1234,5" as 12345) and says so; a number box keeps
// what is typed for its reader; a single-line box takes no line break.

#include "platform/messagebox.h"
#include "platform/textentry.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// Checks what ends up in a box, and which message is shown, after text is typed or pasted into it.
// Each row of boxes_data names a kind of box, a way of entry, the text, and the text and message
// expected. boxes builds that box in a window of its own, empties it, enters the text through real
// key events and compares both results. The guard has to be installed before the first row runs.
class TstTextEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installTextEntryGuard(); }

    void boxes_data()
    {
        QTest::addColumn<QString>("box");  // spin, intspin, number, line
        QTest::addColumn<QString>("how");  // typed, pasted
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        const QString comma = ui::spinBoxCommaText();
        // Typed text is judged key by key: the comma alone is refused and the 5 after it still
        // goes in, so 1234,5 leaves 12345.
        QTest::newRow("spin box, decimal comma typed") << "spin" << "typed" << "1234,5" << "12345" << comma;
        QTest::newRow("spin box, decimal point typed") << "spin" << "typed" << "1234.5" << "1234.5" << "";
        // A paste is taken or refused as a whole, so the box stays empty instead of keeping the
        // digits.
        QTest::newRow("spin box, thousands pasted") << "spin" << "pasted" << "1,234.5" << "" << comma;
        QTest::newRow("integer spin box, comma typed") << "intspin" << "typed" << "1,5" << "15" << comma;
        QTest::newRow("number box, decimal comma typed") << "number" << "typed" << "1234,5" << "1234,5" << "";
        QTest::newRow("number box, letter typed") << "number" << "typed" << "12x" << "12" << "";
        QTest::newRow("number box, line break pasted") << "number" << "pasted" << "12\n3" << ""
                                                       << ui::controlCharactersText();
        QTest::newRow("line box, line break pasted") << "line" << "pasted" << "a\nb" << ""
                                                     << ui::controlCharactersText();
        QTest::newRow("line box, pasted") << "line" << "pasted" << "a b" << "a b" << "";
    }
    void boxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        QWidget window;
        QWidget *target = nullptr;
        QLineEdit *line = nullptr;
        if (box == "spin" || box == "intspin") {
            QAbstractSpinBox *spin = nullptr;
            if (box == "spin") {
                auto *s = new QDoubleSpinBox(&window);
                // The default maximum of 99.99 would keep 1234.5 from being typed.
                s->setRange(-1e9, 1e9);
                s->setDecimals(2);
                spin = s;
            } else {
                auto *s = new QSpinBox(&window);
                s->setRange(-1000000, 1000000);
                spin = s;
            }
            target = spin;
            // Keys go to the spin box, but the text is read from the line edit inside it.
            line = spin->findChild<QLineEdit *>();
        } else {
            line = new QLineEdit(&window);
            if (box == "number")
                ui::setNumberEntry(line, 2);
            target = line;
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        target->setFocus();
        // The starting value is deleted first, so the text shown comes from the entry alone.
        line->selectAll();
        QTest::keyClick(target, Qt::Key_Delete);
        if (how == "typed") {
            QTest::keyClicks(target, text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            QTest::keySequence(target, QKeySequence::Paste);
            // The clipboard outlives the row, so it is emptied for the next one.
            QGuiApplication::clipboard()->clear();
        }
        // Compared while the box still has the focus: leaving a spin box would reformat 1234.5 as
        // 1234.50.
        QCOMPARE(line->text(), shown);
        QCOMPARE(rec.last(), message);
    }
};

KELVO_TEST_MAIN(TstTextEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_textentry.moc"
