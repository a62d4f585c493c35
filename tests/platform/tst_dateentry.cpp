// A date box refuses a date that does not exist where it is typed: the
// user is told and the box keeps the date it showed before; dates that
// exist go in without a word.

#include "platform/dateentry.h"
#include "platform/messagebox.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

class TstDateEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installDateEntryGuard(); }

    // Digits typed over the day (or the month) of the date shown.
    void typedDates_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("section");  // first character of the section typed over
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("shown");     // the box's date after typing: refused, the date it showed
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("30 February") << QDate(2026, 2, 1) << 8 << "30" << QDate(2026, 2, 1)
                                     << ui::impossibleDateText("2026-02-30");
        QTest::newRow("31 April") << QDate(2026, 4, 1) << 8 << "31" << QDate(2026, 4, 1)
                                  << ui::impossibleDateText("2026-04-31");
        QTest::newRow("29 February of a common year") << QDate(2026, 2, 1) << 8 << "29" << QDate(2026, 2, 1)
                                                       << ui::impossibleDateText("2026-02-29");
        QTest::newRow("February under the 31st") << QDate(2026, 1, 31) << 5 << "02" << QDate(2026, 1, 31)
                                                  << ui::impossibleDateText("2026-02-31");
        // The month typed first made a date of its own on the way; the box
        // goes back to the date it showed before the typing, not to that one.
        QTest::newRow("month and day over December") << QDate(2026, 12, 1) << 5 << "0230" << QDate(2026, 12, 1)
                                                     << ui::impossibleDateText("2026-02-30");
        QTest::newRow("the whole date over December") << QDate(2026, 12, 1) << 0 << "20260230" << QDate(2026, 12, 1)
                                                      << ui::impossibleDateText("2026-02-30");
        QTest::newRow("the whole date with separators")
            << QDate(2026, 12, 1) << 0 << "2025-04-31" << QDate(2026, 12, 1) << ui::impossibleDateText("2025-04-31");
        QTest::newRow("a whole date with separators that exists")
            << QDate(2026, 12, 1) << 0 << "2025-04-15" << QDate(2025, 4, 15) << "";
        QTest::newRow("a whole date that exists") << QDate(2026, 12, 1) << 0 << "20250415" << QDate(2025, 4, 15) << "";
        QTest::newRow("29 February of a leap year") << QDate(2028, 2, 1) << 8 << "29" << QDate(2028, 2, 29) << "";
        QTest::newRow("28 February") << QDate(2026, 2, 1) << 8 << "28" << QDate(2026, 2, 28) << "";
        QTest::newRow("31 December") << QDate(2026, 12, 1) << 8 << "31" << QDate(2026, 12, 31) << "";
    }
    void typedDates()
    {
        QFETCH(QDate, start);
        QFETCH(int, section);
        QFETCH(QString, typed);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        QDateEdit box;
        box.setDisplayFormat("yyyy-MM-dd");
        box.setDate(start);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        box.findChild<QLineEdit *>()->setSelection(section, section == 0 ? 4 : 2);
        QTest::keyClicks(&box, typed);
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(box.date(), shown);
    }
};

KELVO_TEST_MAIN(TstDateEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_dateentry.moc"
