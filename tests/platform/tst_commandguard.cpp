// Every way a command is run (a button clicked, a tool bar's button, its
// key, an item of a menu, Enter in a dialog) goes through one door that
// takes what is typed in the window first: a number typed with more
// places than its box keeps is refused with its word and the command does
// not run, however its handler is wired; a number that reads is taken and
// the command sees it. 取消 lets the typing be and drops the work.

#include "waits.h"
#include "platform/commandguard.h"
#include "platform/dateentry.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/textentry.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// A window as the program's are: a tool bar with 保存 (ctrl+s), a price
// box, 确定 (the default button), 取消, and a menu with 审核.
struct GuardedWindow {
    QDialog window;
    QToolBar *bar = nullptr;
    QAction *save = nullptr;
    ui::NumberBox *price = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *pressedOnly = nullptr;
    QMenu *menu = nullptr;
    QAction *audit = nullptr;
    QStringList ran;
    QList<double> seen;

    GuardedWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        bar = new QToolBar(&window);
        layout->addWidget(bar);
        save = bar->addAction(QStringLiteral("保存"));
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        window.addAction(save);
        price = new ui::NumberBox(QStringLiteral("单价"), &window);
        price->setRange(0, 1000000);
        price->setDecimals(2);
        price->setValue(7);
        price->setMinimumWidth(120);
        layout->addWidget(price);
        ok = new QPushButton(QStringLiteral("确定"), &window);
        ok->setDefault(true);
        layout->addWidget(ok);
        pressedOnly = new QPushButton(QStringLiteral("审核"), &window);
        pressedOnly->setAutoDefault(false);
        layout->addWidget(pressedOnly);
        cancel = new QPushButton(QStringLiteral("取消"), &window);
        cancel->setAutoDefault(false);
        layout->addWidget(cancel);
        menu = new QMenu(&window);
        audit = menu->addAction(QStringLiteral("审核"));
        auto note = [this](const QString &what) {
            ran << what;
            seen << price->value();
        };
        QObject::connect(save, &QAction::triggered, &window, [=] { note("保存"); });
        QObject::connect(ok, &QPushButton::clicked, &window, [=] { note("确定"); });
        // A handler wired to the press, not the click.
        QObject::connect(pressedOnly, &QPushButton::pressed, &window, [=] { note("审核"); });
        QObject::connect(audit, &QAction::triggered, &window, [=] { note("审核"); });
        QObject::connect(cancel, &QPushButton::clicked, &window, [this, note] {
            note("取消");
            window.reject();
        });
        window.resize(300, 240);
    }

    // Clicked into the price box, all of it selected, the text typed: the
    // focus stays in the box.
    void type(const QString &text)
    {
        auto *edit = price->findChild<QLineEdit *>();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(price, text);
    }

    void run(const QString &how)
    {
        if (how == "button") {
            QTest::mouseClick(ok, Qt::LeftButton);
        } else if (how == "press-wired button") {
            QTest::mouseClick(pressedOnly, Qt::LeftButton);
        } else if (how == "tool bar") {
            QTest::mouseClick(bar->widgetForAction(save), Qt::LeftButton);
        } else if (how == "key") {
            QTest::keyClick(price, Qt::Key_S, Qt::ControlModifier);
        } else if (how == "menu") {
            menu->popup(window.mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(audit).center());
        } else if (how == "enter") {
            QTest::keyClick(price, Qt::Key_Return);
        } else if (how == "cancel") {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            QFAIL(qPrintable("no such way: " + how));
        }
    }
};

class TstCommandGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ui::installTextEntryGuard();
        ui::installDateEntryGuard();
        ui::installCommandGuard();
    }

    void commandTakesTypedFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("command");  // empty: it does not run
        QTest::addColumn<double>("seen");
        const struct {
            const char *how, *command;
        } ways[] = {{"button", "确定"}, {"press-wired button", "审核"}, {"tool bar", "保存"},
                    {"key", "保存"},    {"menu", "审核"},               {"enter", "确定"}};
        for (const auto &w : ways) {
            QTest::addRow("%s, too many places", w.how) << w.how << "44.255" << QString() << 7.0;
            QTest::addRow("%s, two minus signs", w.how) << w.how << "--3" << QString() << 7.0;
            QTest::addRow("%s, a price", w.how) << w.how << "44.25" << QString::fromUtf8(w.command) << 44.25;
            QTest::addRow("%s, thousands", w.how) << w.how << "1,234.5" << QString::fromUtf8(w.command) << 1234.5;
        }
        QTest::newRow("cancel drops the typing") << "cancel" << "44.255" << "取消" << 7.0;
    }
    void commandTakesTypedFirst()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, command);
        QFETCH(double, seen);
        ui::MessageRecorder rec;
        GuardedWindow g;
        g.window.show();
        g.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.window));
        g.type(typed);
        QVERIFY(rec.messages.isEmpty());
        g.run(how);
        // A word left for the turn after the click is said by then.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (command.isEmpty()) {
            QVERIFY2(g.ran.isEmpty(), qPrintable(g.ran.join(',')));
            QCOMPARE(rec.messages.size(), 1);
            const QString said = typed.contains('.') ? ui::numberPlacesText("单价", 2)
                                                     : rec.last();  // the box's own word for a text that does not read
            QCOMPARE(rec.last(), said);
            QVERIFY(rec.last().startsWith(QStringLiteral("单价录入有误")));
            QCOMPARE(g.price->value(), 7.0);
            QVERIFY(g.price->hasFocus());
        } else {
            QCOMPARE(g.ran, QStringList{command});
            QCOMPARE(g.seen.value(0), seen);
            QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        }
        // Nothing more comes later.
        test::processPostedEvents();
        QCOMPARE(g.ran.size(), command.isEmpty() ? 0 : 1);
    }

    // The one command that lets typing be is 取消, however it is captioned
    // with its key.
    void cancelIsKnownByItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("plain") << "取消" << true;
        QTest::newRow("with its key") << "取消[Esc]" << true;
        QTest::newRow("with a mnemonic") << "取消(&C)" << true;
        QTest::newRow("accelerator") << "&取消" << true;
        QTest::newRow("cancel audit") << "取消审核" << false;
        QTest::newRow("save") << "保存" << false;
        QTest::newRow("ok") << "确定" << false;
        QTest::newRow("empty") << "" << false;
    }
    void cancelIsKnownByItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(bool, leaves);
        QPushButton b(caption);
        QCOMPARE(ui::commandLeavesTypedEntries(&b), leaves);
        QAction a(caption);
        QCOMPARE(ui::commandLeavesTypedEntries(&a), leaves);
        QToolButton t;
        t.setDefaultAction(&a);
        QCOMPARE(ui::commandLeavesTypedEntries(&t), leaves);
    }
};

KELVO_TEST_MAIN(TstCommandGuard)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_commandguard.moc"
