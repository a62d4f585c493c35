// A date typed into a date box is the date the box takes, whichever way it
// is typed; a date that does not exist or that the box does not take is
// refused with a message naming it, and the box shows again the date it
// showed before.

#include "datetyping.h"
#include "platform/basedialog.h"
#include "platform/datebox.h"
#include "platform/dateentry.h"
#include "platform/daterange.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The program's date box, a box after it that Tab goes on to, and a 保存
// that reads the date as a command does (the typing ended first, nothing
// done after a refusal).
struct DateForm {
    QWidget window;
    ui::TDateBox *box = ui::newDateBox(&window, QStringLiteral("DateTimePicker1"));
    QLineEdit *next = new QLineEdit(&window);
    QPushButton *save = new QPushButton(QStringLiteral("保存"), &window);
    int saves = 0;
    QDate saved;
    DateForm()
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(box);
        l->addWidget(next);
        l->addWidget(save);
        QObject::connect(save, &QPushButton::clicked, save, [this] {
            if (!ui::finishDateEntry())
                return;
            ++saves;
            saved = box->date();
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QString text() const { return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)->text(); }
};

// A dialog with a date box and a box after it; 确定 keeps the date and
// closes it.
class DateDialog : public ui::TFrmBaseDialog {
public:
    ui::TDateBox *box = ui::newDateBox(this, QStringLiteral("DateTimePicker1"));
    QLineEdit *next = new QLineEdit(this);
    QDate kept;
    DateDialog()
    {
        box->setGeometry(100, 20, 150, 22);
        next->setGeometry(100, 60, 150, 22);
        connect(BitBtn1, &QPushButton::clicked, this, [this] {
            kept = box->date();
            acceptWithOk();
        });
    }
};

bool inBox(const QWidget *box)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == box || f->parentWidget() == box);
}

class TstDateEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installDateEntryGuard(); }

    // Where the click left the cursor x what is typed x how the typing
    // ends, over each kind of date box: the date the keys spell or, after
    // a refusal, the one shown before; Tab goes on to the next field, a
    // refusal keeps the box; 保存 or 确定 runs with the date taken and not
    // at all after a refusal.
    void placedTyping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("stops");
        const QList<test::DateTyping> ways = test::placedDateTypings(QDate(2026, 12, 1));
        for (const char *kind : {"plain", "may be empty", "grid cell", "dialog"})
            for (const test::DateTyping &w : ways)
                QTest::addRow("%s: %s", kind, qPrintable(w.name))
                    << QString::fromLatin1(kind) << w.start << w.keys << w.shown << w.message << w.ending << w.stopsEnding;
    }
    void placedTyping()
    {
        QFETCH(QString, kind);
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        QFETCH(QString, ending);
        QFETCH(bool, stops);
        const bool refused = !message.isEmpty();
        ui::MessageRecorder rec;
        auto messagesAre = [&] {
            QCOMPARE(rec.messages.size(), refused ? 1 : 0);
            QCOMPARE(rec.last(), message);
        };
        if (kind == "plain" || kind == "may be empty") {
            DateForm f;
            if (kind == "may be empty")
                f.box->setMayBeEmpty(QDate(1900, 1, 1));
            f.box->setDate(start);
            test::typeIntoDateBox(f.box, keys);
            messagesAre();
            QCOMPARE(f.box->date(), shown);
            QCOMPARE(f.text(), shown.toString("yyyy-MM-dd"));
            if (ending == "tab")
                QVERIFY(stops ? inBox(f.box) : f.next->hasFocus());
            if (ending == "enter")
                QVERIFY(inBox(f.box));
            QCOMPARE(f.saves, ending == "ok" && !stops ? 1 : 0);
            if (f.saves)
                QCOMPARE(f.saved, shown);
        } else if (kind == "dialog") {
            DateDialog d;
            d.box->setDate(start);
            d.show();
            d.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            test::typeIntoDateBox(d.box, keys);
            messagesAre();
            QCOMPARE(d.box->date(), shown);
            if (ending == "tab")
                QVERIFY(stops ? inBox(d.box) : d.next->hasFocus());
            // Enter is the dialog's 确定, as 确定 itself.
            const bool closes = ending != "tab" && !stops;
            QCOMPARE(d.result(), closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
            QCOMPARE(d.isVisible(), !closes);
            if (closes)
                QCOMPARE(d.kept, shown);
            else if (ending != "tab")
                QVERIFY(inBox(d.box));
        } else {
            QWidget window;
            auto *l = new QVBoxLayout(&window);
            auto *g = new ui::LineGrid(&window);
            g->setColumns({{"ItemNo", "商品编号", ui::LineColumnType::Item, 0, true, 80},
                           {"NeedDate", "答交日期", ui::LineColumnType::Date, 0, true, 100}});
            g->setEditMode(true);
            g->setText(0, 2, start.toString("yyyy-MM-dd"));
            auto *save = new QPushButton(QStringLiteral("保存"), &window);
            int saves = 0;
            QString saved;
            QObject::connect(save, &QPushButton::clicked, save, [&] {
                if (!ui::finishDateEntry())
                    return;
                ++saves;
                saved = g->text(0, 2);
            });
            l->addWidget(g);
            l->addWidget(save);
            window.resize(500, 300);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            g->setFocus();
            g->moveToCell(0, 2);
            g->edit(g->currentIndex());
            auto *box = g->findChild<ui::TDateBox *>("LineGridDate");
            QVERIFY(box);
            QCOMPARE(box->date(), start);
            test::typeIntoDateBox(box, keys);
            messagesAre();
            if (stops) {
                // The cell's box stays open with its date, the focus in it.
                QVERIFY(box->isVisible());
                QCOMPARE(box->date(), start);
                QVERIFY(inBox(box));
            } else if (ending != "enter") {
                QTRY_VERIFY(!inBox(box));
            }
            if (ending == "ok")
                QCOMPARE(saves, stops ? 0 : 1);
            if (!stops) {
                QTRY_COMPARE(g->text(0, 2), shown.toString("yyyy-MM-dd"));
                if (saves)
                    QCOMPARE(saved, shown.toString("yyyy-MM-dd"));
            }
            QCOMPARE(g->text(0, 2).isEmpty(), false);
        }
    }

    // Tab from the box goes on to the next field and Shift+Tab back, after
    // a date typed and without one; the sections are not stops of Tab.
    void tabMovesOn()
    {
        ui::MessageRecorder rec;
        DateForm f;
        f.box->setDate(QDate(2026, 12, 1));
        test::typeIntoDateBox(f.box, "{ctrla}2026-12-05{tab}");
        QVERIFY(f.next->hasFocus());
        QTest::keyClicks(f.next, "C01");
        QCOMPARE(f.next->text(), QString("C01"));
        QCOMPARE(f.box->date(), QDate(2026, 12, 5));
        QTest::keyClick(f.next, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(inBox(f.box));
        test::typeIntoDateBox(f.box, "{tab}");
        QVERIFY(f.next->hasFocus());
        test::typeIntoDateBox(f.box, "{click:month}{backtab}");
        QVERIFY(!inBox(f.box));
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(f.box->date(), QDate(2026, 12, 5));
    }

    void typedDates_data()
    {
        test::addDateTypingRows(test::dateTypings(QDate::currentDate()));
    }
    void typedDates()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        DateForm f;
        f.box->setDate(start);
        QSignalSpy changed(f.box, &QDateEdit::dateChanged);
        test::typeIntoDateBox(f.box, keys);
        QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(f.box->date(), shown);
        QCOMPARE(f.text(), shown.toString("yyyy-MM-dd"));
        // The date changes to the date typed alone; the dates on the way
        // are never the box's (Enter tells the date again).
        QCOMPARE(changed.isEmpty(), shown == start);
        for (const QList<QVariant> &signal : std::as_const(changed))
            QCOMPARE(signal.at(0).toDate(), shown);
        // Whatever the typing ended with, it is over: a command that reads
        // the date has nothing left to finish.
        QVERIFY(ui::finishDateEntry());
        QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
    }

    // The typing not ended by a key of its own: a command that reads the
    // date ends it first, and a refusal stops the command.
    void commandEndsTheTyping_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("half");  // what the box shows half typed
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("message");
        const QDate june10(2026, 6, 10), may31(2026, 5, 31);
        QTest::newRow("a day written short") << june10 << "2026-12-2" << "2026-12-2" << true << QDate(2026, 12, 2) << "";
        QTest::newRow("the year alone") << june10 << "2025" << "2025-" << true << QDate(2025, 6, 10) << "";
        QTest::newRow("February over the 31st")
            << may31 << "2026-2" << "2026-02-" << false << may31 << ui::impossibleDateText("2026-02-31");
    }
    void commandEndsTheTyping()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QString, half);
        QFETCH(bool, taken);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        DateForm f;
        f.box->setDate(start);
        test::typeIntoDateBox(f.box, "{ctrla}" + keys);
        // Half typed, the box shows what was typed and keeps its date.
        QCOMPARE(f.box->date(), start);
        QCOMPARE(f.text(), half);
        QVERIFY(rec.messages.isEmpty());
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            f.window.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS"))
                                     .filePath(QString("date-half-%1.png").arg(QTest::currentDataTag())));
        QCOMPARE(ui::finishDateEntry(), taken);
        QCOMPARE(rec.last(), message);
        QCOMPARE(f.box->date(), shown);
        QCOMPARE(f.text(), shown.toString("yyyy-MM-dd"));
        // Losing the focus ends it too; a refusal is said once the focus
        // has moved.
        rec.clear();
        f.box->setDate(start);
        test::typeIntoDateBox(f.box, "{ctrla}" + keys);
        f.next->setFocus();
        QTRY_COMPARE(rec.last(), message);
        QCOMPARE(f.box->date(), shown);
    }

    // A box that may stay empty (its lowest date shows as nothing): rubbed
    // out it is empty, typed into it takes the date.
    void emptyDate()
    {
        ui::MessageRecorder rec;
        DateForm f;
        const QDate none(1900, 1, 1);
        f.box->setMinimumDate(none);
        f.box->setSpecialValueText(QStringLiteral(" "));
        f.box->setDate(QDate(2026, 6, 10));
        test::typeIntoDateBox(f.box, "{ctrla}{bs}{tab}");
        QCOMPARE(f.box->date(), none);
        QCOMPARE(f.text(), QStringLiteral(" "));
        test::typeIntoDateBox(f.box, "{home}2026-12-05");
        QCOMPARE(f.box->date(), QDate(2026, 12, 5));
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // Up and Down still step the section, a box that is read-only takes no
    // typing, and the calendar's date ends a typing without a word.
    void otherWaysStayAsTheyWere()
    {
        ui::MessageRecorder rec;
        DateForm f;
        f.box->setDate(QDate(2026, 6, 10));
        f.box->setFocus();
        f.box->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(f.box, Qt::Key_Up);
        QCOMPARE(f.box->date(), QDate(2026, 6, 11));
        test::typeIntoDateBox(f.box, "{ctrla}2025-0");
        f.box->setDate(QDate(2024, 1, 2));  // as the calendar does
        QCOMPARE(f.text(), QStringLiteral("2024-01-02"));
        QVERIFY(ui::finishDateEntry());
        QCOMPARE(f.box->date(), QDate(2024, 1, 2));
        f.box->setReadOnly(true);
        test::typeIntoDateBox(f.box, "{ctrla}2025-03-04{tab}");
        QCOMPARE(f.box->date(), QDate(2024, 1, 2));
        QVERIFY(rec.messages.isEmpty());
    }

    // The refusals as the program shows them: each text whole in its
    // message box, nothing cut off.
    void refusalsShownWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a letter") << ui::notADateCharText("S");
        QTest::newRow("a word pasted") << ui::notADateCharText("明天下午三点以前");
        QTest::newRow("a year of two digits") << ui::shortYearText("13");
        QTest::newRow("a year of two digits, whole date") << ui::shortYearText("26-12-05");
        QTest::newRow("a stray separator") << ui::impossibleDateText("2026--");
        QTest::newRow("a period ending before its start")
            << ui::periodEndsBeforeItStartsText("2026-12-01", "2015-12-30");
    }
    void refusalsShownWhole()
    {
        QFETCH(QString, text);
        DateForm f;
        QString seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            auto *label = box->findChild<QLabel *>("qt_msgbox_label");
            if (!label)
                seen = "no text";
            else if (label->text() != text)
                seen = "another text: " + label->text();
            else if (label->heightForWidth(label->width()) > label->height() ||
                     !box->rect().contains(label->geometry()) ||
                     label->fontMetrics().boundingRect(label->rect(), Qt::TextWordWrap, text).height() > label->height())
                seen = QString("cut off: %1x%2 for the text").arg(label->width()).arg(label->height());
            else
                seen = "whole";
            if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
                box->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS"))
                                     .filePath(QString("date-refusal-%1.png").arg(QTest::currentDataTag()).replace(' ', '-')));
            box->accept();
        });
        poll.start(10);
        ui::msgWarning(text, f.box);
        QCOMPARE(seen, QString("whole"));
    }
};

KELVO_TEST_MAIN(TstDateEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_dateentry.moc"
