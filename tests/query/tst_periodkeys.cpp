// A query's period (日期条件: 起始日期, 终止日期) typed as a clerk types it:
// generated key sequences into its end checked against the rule of the
// date box (datekeys.h), 确定 refusing an end before the start naming both
// dates; and the period typed as the clerk of the fixed rows typed it.

#include "datekeys.h"
#include "datetyping.h"
#include "platform/dateentry.h"
#include "platform/daterange.h"
#include "platform/messagebox.h"
#include "querybase/frmsearchbase.h"

#include <QDateEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

const QDate kToday(2026, 12, 10);

bool inBox(const QWidget *box)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == box || box->isAncestorOf(f));
}

class TstPeriodKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ui::installDateEntryGuard();
        query::setTodayFunction([] { return kToday; });
    }
    void cleanupTestCase() { query::setTodayFunction({}); }

    // Sequences typed into 终止日期 (本月: the period starts 2026-12-01).
    void generatedIntoTheEnd()
    {
        std::unique_ptr<query::TfrmFindLSCase> d;
        test::DateKeyTarget t;
        t.enter = test::DateKeyTarget::Enter::Accepts;
        t.escapeCloses = true;
        t.periodStart = QDate(2026, 12, 1);
        t.reset = [&](const QDate &start) -> QDateEdit * {
            ui::finishDateEntry();
            d = std::make_unique<query::TfrmFindLSCase>();
            d->show();
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d.get()))
                qFatal("the dialog does not come up");
            if (d->DateTimePicker1->date() != *t.periodStart)
                qFatal("本月 does not start on the first");
            d->DateTimePicker2->setDate(start);
            d->DateTimePicker1->setFocus(Qt::OtherFocusReason);
            d->DateTimePicker2->setFocus(Qt::TabFocusReason);
            return d->DateTimePicker2;
        };
        t.command = [&] {
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, d->BitBtn1->mapTo(d.get(), d->BitBtn1->rect().center()));
        };
        t.committed = [&]() -> std::optional<QDate> {
            if (d->result() != QDialog::Accepted || d->isVisible())
                return std::nullopt;
            return QDate::fromString(d->DateTo, "yyyy-MM-dd");
        };
        const int n = test::dateKeySequences(1500) / 3;
        const QList<QDate> starts{QDate(2026, 12, 31), QDate(2026, 12, 10), QDate(2027, 1, 31)};
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const QString fault = test::playRandomDateKeys(t, starts.at(i), 20261231 + quint32(i) * 100000, n);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // The period as it was typed: 1 into 起始 after a click on its day,
    // Tab, then into 终止 what is typed, then 确定.
    void typedPeriod_data()
    {
        QTest::addColumn<QString>("endKeys");
        QTest::addColumn<QDate>("end");        // 终止 after the keys
        QTest::addColumn<QString>("message");  // at 确定
        QTest::addColumn<bool>("accepted");
        QTest::newRow("15: no year") << "15{ok}" << QDate(2026, 12, 31) << ui::shortYearText("15") << false;
        QTest::newRow("15 in its day") << "{click:day}15{ok}" << QDate(2026, 12, 15) << "" << true;
        QTest::newRow("2015-12-30: before the start")
            << "2015-12-30{ok}" << QDate(2015, 12, 30)
            << ui::periodEndsBeforeItStartsText("2026-12-01", "2015-12-30") << false;
        QTest::newRow("2026-11-30: the day before the start")
            << "2026-11-30{ok}" << QDate(2026, 11, 30)
            << ui::periodEndsBeforeItStartsText("2026-12-01", "2026-11-30") << false;
        QTest::newRow("2026-12-01: the start itself") << "2026-12-01{ok}" << QDate(2026, 12, 1) << "" << true;
        QTest::newRow("Enter after 2015-12-30")
            << "2015-12-30{enter}" << QDate(2015, 12, 30)
            << ui::periodEndsBeforeItStartsText("2026-12-01", "2015-12-30") << false;
    }
    void typedPeriod()
    {
        QFETCH(QString, endKeys);
        QFETCH(QDate, end);
        QFETCH(QString, message);
        QFETCH(bool, accepted);
        ui::MessageRecorder rec;
        query::TfrmFindLSCase d;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        test::typeIntoDateBox(d.DateTimePicker1, "{click:day}1{tab}");
        QVERIFY(inBox(d.DateTimePicker2));
        QCOMPARE(d.DateTimePicker1->date(), QDate(2026, 12, 1));
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // The keys go where the focus is: 终止, entered by Tab.
        test::typeIntoDateBox(d.DateTimePicker2, endKeys);
        QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(d.DateTimePicker2->date(), end);
        QCOMPARE(d.result() == QDialog::Accepted && !d.isVisible(), accepted);
        if (accepted) {
            QCOMPARE(d.DateFrom, QString("2026-12-01"));
            QCOMPARE(d.DateTo, end.toString("yyyy-MM-dd"));
        } else {
            QVERIFY(d.isVisible());
            QVERIFY(inBox(d.DateTimePicker2));
        }
        if (qEnvironmentVariableIsSet("KELVO_SHOTS") && !message.isEmpty()) {
            d.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS"))
                              .filePath(QString("period-%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
            // The message as the program shows it, without the recorder.
            const QString path = QDir(qEnvironmentVariable("KELVO_SHOTS"))
                                     .filePath(QString("period-message-%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
            QTimer::singleShot(100, [path] {
                if (QWidget *m = QApplication::activeModalWidget()) {
                    m->grab().save(path);
                    m->close();
                }
            });
            ui::setMessageSink(nullptr);
            ui::msgWarning(message, &d);
            ui::setMessageSink(&rec);
        }
    }
};

KELVO_TEST_MAIN(TstPeriodKeys)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_periodkeys.moc"
