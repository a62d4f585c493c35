// A date typed into a date box is the date the box takes, whichever way it
// is typed; a date that does not exist or that the box does not take is
// refused with a message naming it, and the box shows again the date it
// showed before.

#include "datetyping.h"
#include "platform/dateentry.h"
#include "platform/messagebox.h"

#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// A date box with the calendar, as the screens make it, and a box after it
// that Tab goes on to.
struct DateForm {
    QWidget window;
    QDateEdit *box = new QDateEdit(&window);
    QLineEdit *next = new QLineEdit(&window);
    DateForm()
    {
        auto *l = new QVBoxLayout(&window);
        l->addWidget(box);
        l->addWidget(next);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QString text() const { return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)->text(); }
};

class TstDateEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installDateEntryGuard(); }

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
};

KELVO_TEST_MAIN(TstDateEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_dateentry.moc"
