// The program's number boxes as a clerk meets them: a click in the box,
// ctrl+a, the text typed key by key, then Tab, Enter or a click on the
// button whose command reads the box. A text that is no number, a number
// with more places than the box keeps or beyond its range is refused with
// the box's caption named, and the box shows the value it showed before,
// focused; nothing is clipped, rounded or dropped without a word, and the
// command stops. A number it can take is taken whole.

#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/textentry.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The boxes of the table: what the screens make.
struct BoxKind {
    QString caption;
    bool count = false;  // a CountBox
    int places = 2;
    double lowest = 0, highest = 0;
    QString suffix;
    bool groups = false;
    double start = 0;
};

BoxKind kindNamed(const QString &name)
{
    if (name == "rate")  // 系统信息设置: 进货税率
        return {"进货税率", false, 2, 0, 100, "", true, 7};
    if (name == "amount")  // 初始应付款: negatives allowed, thousands shown
        return {"初始应付款", false, 2, -1e13, 1e13, "", true, 7};
    if (name == "places")  // 小数及价格设置: 数量保留小数位数
        return {"数量保留小数位数:", true, 0, 0, 4, "", false, 2};
    if (name == "size")  // the report designer: a size in millimetres
        return {"宽", false, 1, -500, 2000, " mm", false, 7};
    return {};
}

}  // namespace

class TstNumberBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installTextEntryGuard(); }

    void typed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");    // the value afterwards
        QTest::addColumn<QString>("message");  // empty: taken without a word
        const QString unread = "录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！";
        const QString rate = "进货税率";
        const QString rateRange = "进货税率录入有误：请输入0.00至100.00之间的数字！";
        const QString ratePlaces = "进货税率录入有误：最多只可录入2位小数，请您重新录入！";
        QTest::newRow("rate: letters") << "rate" << "abc" << 7.0 << rate + unread;
        QTest::newRow("rate: 1e300") << "rate" << "1e300" << 7.0 << rate + unread;
        QTest::newRow("rate: 1e3") << "rate" << "1e3" << 7.0 << rate + unread;
        QTest::newRow("rate: 0.005") << "rate" << "0.005" << 7.0 << ratePlaces;
        QTest::newRow("rate: -5") << "rate" << "-5" << 7.0 << rateRange;
        QTest::newRow("rate: 1300") << "rate" << "1300" << 7.0 << rateRange;
        QTest::newRow("rate: a minus sign") << "rate" << "-" << 7.0 << rate + unread;
        QTest::newRow("rate: decimal comma") << "rate" << "12,5" << 7.0 << rate + unread;
        QTest::newRow("rate: 13") << "rate" << "13" << 13.0 << "";
        QTest::newRow("rate: 6.5") << "rate" << "6.5" << 6.5 << "";
        QTest::newRow("rate: 0.050") << "rate" << "0.050" << 0.05 << "";
        QTest::newRow("rate: 100") << "rate" << "100" << 100.0 << "";
        const QString amount = "初始应付款";
        QTest::newRow("amount: -5") << "amount" << "-5" << -5.0 << "";
        QTest::newRow("amount: -1,234.56") << "amount" << "-1,234.56" << -1234.56 << "";
        QTest::newRow("amount: a minus sign") << "amount" << "-" << 7.0 << amount + unread;
        QTest::newRow("amount: 1e300") << "amount" << "1e300" << 7.0 << amount + unread;
        QTest::newRow("amount: decimal comma") << "amount" << "1234,5" << 7.0 << amount + unread;
        QTest::newRow("amount: three places") << "amount" << "1.234" << 7.0
                                              << "初始应付款录入有误：最多只可录入2位小数，请您重新录入！";
        // Beyond the bound of amounts, the box names the bound as its range.
        const QString amountBound = "初始应付款录入有误：请输入-100,000,000,000.00至100,000,000,000.00之间的数字！";
        QTest::newRow("amount: beyond money") << "amount" << "99999999999999999999" << 7.0 << amountBound;
        QTest::newRow("amount: a cent beyond the bound") << "amount" << "-100,000,000,000.01" << 7.0 << amountBound;
        QTest::newRow("amount: at the bound") << "amount" << "100,000,000,000.00" << 100000000000.0 << "";
        QTest::newRow("rate: beyond the bound") << "rate" << "100000000000.01" << 7.0 << rateRange;
        const QString places = "数量保留小数位数";
        const QString placesRange = "数量保留小数位数录入有误：请输入0至4之间的数字！";
        QTest::newRow("places: 3") << "places" << "3" << 3.0 << "";
        QTest::newRow("places: 3.0") << "places" << "3.0" << 3.0 << "";
        QTest::newRow("places: 5") << "places" << "5" << 2.0 << placesRange;
        QTest::newRow("places: -5") << "places" << "-5" << 2.0 << placesRange;
        QTest::newRow("places: 2.5") << "places" << "2.5" << 2.0
                                     << "数量保留小数位数录入有误：只可录入整数，请您重新录入！";
        QTest::newRow("places: letters") << "places" << "x" << 2.0 << places + unread;
        QTest::newRow("places: a minus sign") << "places" << "-" << 2.0 << places + unread;
        QTest::newRow("size: 12.5") << "size" << "12.5" << 12.5 << "";
        QTest::newRow("size: -12.5") << "size" << "-12.5" << -12.5 << "";
        QTest::newRow("size: 12.55") << "size" << "12.55" << 7.0 << "宽录入有误：最多只可录入1位小数，请您重新录入！";
        QTest::newRow("size: -600") << "size" << "-600" << 7.0
                                    << "宽录入有误：请输入-500.0 mm至2000.0 mm之间的数字！";
    }

    // Played over the three ways a box is left: Tab to the next field,
    // Enter, and a click on the command that reads it.
    void typed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, message);
        const BoxKind k = kindNamed(kind);
        for (const QString end : {"tab", "enter", "command"}) {
            ui::MessageRecorder rec;
            QWidget window;
            auto *layout = new QHBoxLayout(&window);
            QAbstractSpinBox *box = nullptr;
            if (k.count) {
                auto *c = new ui::CountBox(k.caption, &window);
                c->setRange(int(k.lowest), int(k.highest));
                c->setValue(int(k.start));
                box = c;
            } else {
                auto *n = new ui::NumberBox(k.caption, &window);
                n->setDecimals(k.places);
                n->setRange(k.lowest, k.highest);
                n->setSuffix(k.suffix);
                n->setGroupSeparatorShown(k.groups);
                n->setValue(k.start);
                box = n;
            }
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            box->setMinimumWidth(160);
            auto *next = new QLineEdit(&window);
            auto *ok = new QPushButton("确定", &window);
            layout->addWidget(box);
            layout->addWidget(next);
            layout->addWidget(ok);
            auto valueOf = [&] {
                if (auto *n = qobject_cast<QDoubleSpinBox *>(box))
                    return n->value();
                return double(static_cast<QSpinBox *>(box)->value());
            };
            int ran = 0;
            double read = -1;
            QObject::connect(ok, &QPushButton::clicked, &window, [&] {
                if (!ui::takeTypedNumbers(&window))
                    return;
                ++ran;
                read = valueOf();
            });
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            const QString before = box->text();

            // A click to the right of the text, select all, type.
            auto *edit = box->findChild<QLineEdit *>();
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
            QVERIFY(box->hasFocus());
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, text);
            // As typed, nothing dropped (ctrl+a leaves a unit after the number).
            QVERIFY2(box->text() == text + k.suffix, qPrintable(box->text()));
            if (end == "tab")
                QTest::keyClick(box, Qt::Key_Tab);
            else if (end == "enter")
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();

            const QString where = kind + ", " + text + ", " + end;
            QVERIFY2(qFuzzyCompare(valueOf() + 1, value + 1), qPrintable(where));
            if (message.isEmpty()) {
                QVERIFY2(rec.messages.isEmpty(), qPrintable(where + ": " + rec.last()));
                if (end == "tab")
                    QVERIFY2(next->hasFocus(), qPrintable(where));
                if (end == "command") {
                    QCOMPARE(ran, 1);
                    QVERIFY2(qFuzzyCompare(read + 1, value + 1), qPrintable(where));
                }
            } else {
                // One word, the value it showed before, the focus back.
                QCOMPARE(rec.messages.size(), 1);
                QCOMPARE(rec.last(), message);
                QVERIFY(rec.lastIcon() == ui::MsgIcon::Warning);
                QCOMPARE(box->text(), before);
                QVERIFY2(box->hasFocus(), qPrintable(where));
                QCOMPARE(ran, 0);
            }
        }
    }

    // A text being typed when a command runs without taking the focus (a
    // toolbar button, a shortcut) is taken or refused by the command.
    void commandReadsTheTypedText()
    {
        ui::MessageRecorder rec;
        QWidget window;
        auto *box = new ui::NumberBox("进货税率", &window);
        box->setRange(0, 100);
        box->setValue(7);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "12.5");
        QCOMPARE(box->value(), 7.0);  // not yet taken
        QVERIFY(ui::takeTypedNumbers(&window));
        QCOMPARE(box->value(), 12.5);
        box->selectAll();
        QTest::keyClicks(box, "250");
        QVERIFY(!ui::takeTypedNumbers(&window));
        QCOMPARE(rec.last(), QString("进货税率录入有误：请输入0.00至100.00之间的数字！"));
        QCOMPARE(box->value(), 12.5);
        QCOMPARE(box->text(), QString("12.50"));
        // Read-only or disabled boxes are not asked.
        QTest::keyClicks(box, "x");
        box->setEnabled(false);
        rec.clear();
        QVERIFY(ui::takeTypedNumbers(&window));
        QVERIFY(rec.messages.isEmpty());
    }

    // Going to another window says nothing and keeps what was typed, for
    // the command to take or refuse.
    void anotherWindowSaysNothing()
    {
        ui::MessageRecorder rec;
        QWidget window;
        auto *box = new ui::NumberBox("销货税率", &window);
        box->setRange(0, 100);
        box->setValue(7);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "1e300");
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(box, &away);
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(box->text(), QString("1e300"));
        QVERIFY(!ui::takeTypedNumbers(&window));
        QCOMPARE(rec.last(), ui::badNumberText("销货税率"));
        QCOMPARE(box->value(), 7.0);
    }
};

KELVO_TEST_MAIN(TstNumberBox)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_numberbox.moc"
