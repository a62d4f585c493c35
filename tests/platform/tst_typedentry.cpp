// What a command takes from its window before it runs: the date being
// typed and the numbers typed and not yet taken. With more than one box
// refusing, the one the user is in is said first, then the others in Tab
// order from there, one a command: one message, that box focused, the
// command not run.

#include "datetyping.h"
#include "platform/datebox.h"
#include "platform/dateentry.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/textentry.h"
#include "platform/typedentry.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

class TstTypedEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ui::installTextEntryGuard();
        ui::installDateEntryGuard();
    }

    // Two rates typed out of range and left with a click, then a date
    // typed that does not exist, and 确定 run from outside the window (a
    // toolbar's button, a menu): the date is refused first, then the rates
    // in Tab order from the date box.
    void dateAndNumbersRefused_data()
    {
        QTest::addColumn<bool>("reversed");  // Tab order: 销货税率, date, 进货税率 (else the other way)
        QTest::addColumn<QStringList>("said");
        const QString date = ui::impossibleDateText("2026-02-31");
        const QString buy = ui::numberRangeText("进货税率", "0.00", "100.00");
        const QString sell = ui::numberRangeText("销货税率", "0.00", "100.00");
        QTest::newRow("rates on both sides") << false << QStringList{date, buy, sell};
        QTest::newRow("tab order reversed") << true << QStringList{date, sell, buy};
    }
    void dateAndNumbersRefused()
    {
        QFETCH(bool, reversed);
        QFETCH(QStringList, said);
        ui::MessageRecorder rec;
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto newRate = [&](const QString &caption) {
            auto *box = new ui::NumberBox(caption, &window);
            box->setRange(0, 100);
            box->setValue(7);
            box->setMinimumWidth(100);
            layout->addWidget(box);
            return box;
        };
        ui::NumberBox *sell = newRate("销货税率");
        ui::TDateBox *date = ui::newDateBox(&window, "DateTimePicker1", QDate(2026, 5, 31));
        layout->addWidget(date);
        ui::NumberBox *buy = newRate("进货税率");
        auto *ok = new QPushButton("确定", &window);
        layout->addWidget(ok);
        if (reversed) {
            QWidget::setTabOrder(buy, date);
            QWidget::setTabOrder(date, sell);
            QWidget::setTabOrder(sell, ok);
        }
        int ran = 0;
        QObject::connect(ok, &QPushButton::clicked, &window, [&] {
            if (ui::takeTypedEntries(&window))
                ++ran;
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Typed in one box, a click into the next: each refusal is left for
        // the command (no turn of the event loop between the keys).
        auto typeRate = [](ui::NumberBox *box, const QString &text) {
            auto *edit = box->findChild<QLineEdit *>();
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
        };
        typeRate(sell, "250");
        typeRate(buy, "300");
        auto *dateLine = date->findChild<QLineEdit *>();
        QTest::mouseClick(dateLine, Qt::LeftButton, {}, QPoint(4, dateLine->height() / 2));
        QVERIFY(date->hasFocus());
        test::typeIntoDateBox(date, "{ctrla}2026-2");
        QVERIFY(rec.messages.isEmpty());

        const QList<QWidget *> focused =
            reversed ? QList<QWidget *>{date, sell, buy} : QList<QWidget *>{date, buy, sell};
        for (int i = 0; i < said.size(); ++i) {
            ok->click();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // One message a command, that box focused, the command not run.
            QCOMPARE(rec.messages.size(), i + 1);
            QCOMPARE(rec.last(), said.at(i));
            QVERIFY(rec.lastIcon() == ui::MsgIcon::Warning);
            QVERIFY2(focused.at(i)->hasFocus(), qPrintable(said.at(i)));
            QCOMPARE(ran, 0);
        }
        // Every box shows what it showed before; the next command runs.
        QCOMPARE(date->date(), QDate(2026, 5, 31));
        QCOMPARE(sell->value(), 7.0);
        QCOMPARE(buy->value(), 7.0);
        ok->click();
        QCOMPARE(ran, 1);
        QCOMPARE(rec.messages.size(), said.size());
    }

    // A refusal left for the next command is dropped once the box is typed
    // into again: what is typed then is what the command takes.
    void heldRefusalGivesWayToNewTyping()
    {
        ui::MessageRecorder rec;
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *rate = new ui::NumberBox("进货税率", &window);
        rate->setRange(0, 100);
        rate->setValue(7);
        ui::TDateBox *date = ui::newDateBox(&window, "DateTimePicker1", QDate(2026, 5, 31));
        layout->addWidget(rate);
        layout->addWidget(date);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *edit = rate->findChild<QLineEdit *>();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTest::keyClick(rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(rate, "1e300");
        auto *dateLine = date->findChild<QLineEdit *>();
        QTest::mouseClick(dateLine, Qt::LeftButton, {}, QPoint(4, dateLine->height() / 2));
        test::typeIntoDateBox(date, "{ctrla}2026-2");
        QVERIFY(!ui::takeTypedEntries(&window));
        QCOMPARE(rec.last(), ui::impossibleDateText("2026-02-31"));
        QCoreApplication::processEvents();
        QCOMPARE(rec.messages.size(), 1);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTest::keyClick(rate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(rate, "12.5");
        QVERIFY(ui::takeTypedEntries(&window));
        QCOMPARE(rate->value(), 12.5);
        QCOMPARE(rec.messages.size(), 1);
    }
};

KELVO_TEST_MAIN(TstTypedEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_typedentry.moc"
