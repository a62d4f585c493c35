// Every way a command is run (a button clicked, a tool bar's button, its
// key, an item of a menu, Enter in a dialog) goes through one door that
// takes what is typed in the window first: a number typed with more
// places than its box keeps is refused with its word and the command does
// not run, however its handler is wired; a number that reads is taken and
// the command sees it. 取消 lets the typing be and drops the work.

#include "commandpaths.h"
#include "waits.h"
#include "platform/commandguard.h"
#include "platform/datebox.h"
#include "platform/lookupbox.h"
#include "platform/dateentry.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/textentry.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QTableWidget>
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


// A window with one entry box of every kind the program has and a command
// on every way the door makes: a key of its own, a double-click on a row
// and on a header, Enter in a search box. Each command notes the box's
// value as it runs.
struct DoorWindow {
    QDialog window;
    ui::NumberBox *price = nullptr;
    ui::CountBox *pages = nullptr;
    ui::NumberEdit *discount = nullptr;
    ui::TDateBox *date = nullptr;
    ui::TLookupBox *warehouse = nullptr;
    QTableWidget *rows = nullptr;
    QLineEdit *search = nullptr;
    QPushButton *ok = nullptr;
    QMenu *menu = nullptr;
    QStringList ran;
    QStringList seen;

    struct Kind {
        const char *name;
        const char *refused;  // typed: refused when the box is read
        const char *valid;
        const char *taken;    // what the box then holds
    };
    static QList<Kind> kinds()
    {
        return {{"number box", "44.255", "44.25", "44.25"},
                {"count box", "1.5", "12", "12"},
                {"number edit", "-5", "12.5", "12.5"},
                {"number edit, 1e3", "1e3", "1,000", "1,000"},
                {"date box", "202", "2026-3-1", "2026-03-01"},
                {"lookup box", "ZZ", "A1", "A1"}};
    }

    DoorWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        price = new ui::NumberBox(QStringLiteral("单价"), &window);
        price->setRange(0, 1000000);
        price->setDecimals(2);
        price->setValue(7);
        pages = new ui::CountBox(QStringLiteral("页数"), &window);
        pages->setRange(0, 100);
        pages->setValue(3);
        discount = new ui::NumberEdit(QStringLiteral("优惠金额"), 2, &window);
        discount->setRange(0, 1e12);
        discount->setText(QStringLiteral("7.00"));
        date = ui::newDateBox(&window, QStringLiteral("date"), QDate(2026, 1, 1));
        warehouse = new ui::TLookupBox(&window);
        warehouse->setLookup([](const QString &n) -> std::optional<ui::TLookupBox::Record> {
            if (n == QStringLiteral("A1"))
                return ui::TLookupBox::Record{n, QStringLiteral("总仓")};
            return std::nullopt;
        });
        warehouse->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
        rows = new QTableWidget(2, 2, &window);
        rows->setObjectName(QStringLiteral("rows"));
        rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
        search = new QLineEdit(&window);
        search->setObjectName(QStringLiteral("search"));
        for (QWidget *w : std::initializer_list<QWidget *>{price, pages, discount, date, warehouse, rows, search})
            layout->addWidget(w);
        auto note = [this](const char *what) {
            return [this, what] {
                ran << QString::fromLatin1(what);
                seen << price->text() + '|' + pages->text() + '|' + discount->text() + '|' + date->text() + '|' +
                            warehouse->Hint();
            };
        };
        ok = new QPushButton(QStringLiteral("确定"), &window);
        ok->setAutoDefault(false);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &window, note("button"));
        menu = new QMenu(&window);
        QObject::connect(menu->addAction(QStringLiteral("审核")), &QAction::triggered, &window, note("menu"));
        ui::addCommandKey(&window, QKeySequence(Qt::CTRL | Qt::Key_D), &window, note("key"));
        ui::onDoubleClick(rows, &window, [f = note("double-click")](const QModelIndex &) { f(); });
        ui::onHeaderDoubleClick(rows->horizontalHeader(), &window, [f = note("header")](int) { f(); });
        ui::onEnter(search, &window, note("enter"));
        window.resize(360, 420);
    }

    void doubleClick(QWidget *on, QPoint at)
    {
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, on->mapTo(&window, at));
    }

    QWidget *box(const QString &kind) const
    {
        if (kind.startsWith("number box"))
            return price;
        if (kind.startsWith("count box"))
            return pages;
        if (kind.startsWith("number edit"))
            return discount;
        if (kind.startsWith("date box"))
            return date;
        return warehouse;
    }

    // Clicked into the box, all of it selected, the text typed.
    void type(const QString &kind, const QString &text)
    {
        QWidget *b = box(kind);
        QWidget *edit = b->findChild<QLineEdit *>() ? b->findChild<QLineEdit *>() : b;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b, text);
    }

    // The command run as a user runs it; the box left as a menu or another
    // program leaves it where the way needs the focus elsewhere.
    void run(const QString &how)
    {
        if (how == "key") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        } else if (how == "button") {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&window, ok->rect().center()));
        } else if (how == "menu") {
            menu->popup(window.mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            const QRect item = menu->actionGeometry(menu->actions().constFirst());
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, item.center());
        } else if (how == "double-click") {
            // Through the window, as the system gives a double-click:
            // press, release, press (a double-click), release.
            const QRect cell = rows->visualRect(rows->model()->index(1, 1));
            doubleClick(rows->viewport(), cell.center());
        } else if (how == "header") {
            QHeaderView *h = rows->horizontalHeader();
            doubleClick(h->viewport(), QPoint(h->sectionViewportPosition(0) + 10, h->height() / 2));
        } else if (how == "enter") {
            search->setFocus(Qt::ActiveWindowFocusReason);
            QTest::keyClick(search, Qt::Key_Return);
        } else {
            QFAIL(qPrintable("no such way: " + how));
        }
    }
};


// The places of a source text that wire a command around the door: a key,
// a double-click or Enter connected by hand, a QShortcut made, a widget's
// own double-click that runs no command through the door.
QStringList wiredAroundTheDoor(const QString &source)
{
    // Comments say what they like.
    QString code = source;
    code.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    code.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    static const QList<QRegularExpression> forbidden = {
        QRegularExpression(QStringLiteral("\\bnew\\s+QShortcut\\b")),
        QRegularExpression(QStringLiteral("\\bQShortcut\\s+\\w+\\s*[({]")),
        QRegularExpression(QStringLiteral("\\busing\\s+\\w+\\s*=\\s*QShortcut\\b")),
        QRegularExpression(QStringLiteral("&Q(CheckBox|RadioButton|AbstractButton)::clicked\\b")),
        QRegularExpression(QStringLiteral("&QShortcut::activated")),
        QRegularExpression(QStringLiteral("&Q\\w+::returnPressed\\b")),
        QRegularExpression(QStringLiteral("&Q(?!ComboBox\\b|Shortcut\\b)\\w+::(double[cC]licked|cellDoubleClicked|itemDoubleClicked|"
                                          "sectionDoubleClicked|activated|cellActivated|itemActivated)\\b")),
        QRegularExpression(QStringLiteral("SIGNAL\\s*\\(\\s*(returnPressed|doubleClicked|cellDoubleClicked|itemDoubleClicked|"
                                          "sectionDoubleClicked|activated|cellActivated|itemActivated)\\b")),
    };
    QStringList found;
    auto lineOf = [&code](qsizetype at) { return code.left(at).count(QLatin1Char('\n')) + 1; };
    for (const QRegularExpression &re : forbidden) {
        for (auto it = re.globalMatch(code); it.hasNext();) {
            const auto m = it.next();
            found << QStringLiteral("%1: %2").arg(lineOf(m.capturedStart())).arg(m.captured());
        }
    }
    // A widget's own click or double-click handler passes its command
    // through the door.
    static const QRegularExpression own(QStringLiteral(
        "\\b(mouseDoubleClickEvent\\s*\\([^)]*|mouseReleaseEvent\\s*\\(\\s*QMouseEvent[^)]*)\\)\\s*(override\\s*)?\\{"));
    for (auto it = own.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        qsizetype depth = 1, i = m.capturedEnd();
        for (; i < code.size() && depth > 0; ++i)
            depth += code.at(i) == QLatin1Char('{') ? 1 : code.at(i) == QLatin1Char('}') ? -1 : 0;
        if (!code.mid(m.capturedEnd(), i - m.capturedEnd()).contains(QStringLiteral("runCommand(")))
            found << QStringLiteral("%1: %2").arg(lineOf(m.capturedStart())).arg(m.captured());
    }
    return found;
}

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

    // Every way the door makes runs its command only after every kind of
    // entry box took what was typed: a refused text stops it with the
    // box's word, a text that reads is taken and the command runs once and
    // sees it.
    void everyWayTakesEveryKindOfBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");  // empty: refused, the command does not run
        for (const char *how : {"button", "menu", "key", "double-click", "header", "enter"}) {
            for (const DoorWindow::Kind &k : DoorWindow::kinds()) {
                QTest::addRow("%s, %s, refused", how, k.name) << how << k.name << k.refused << QString();
                QTest::addRow("%s, %s, taken", how, k.name) << how << k.name << k.valid << k.taken;
            }
        }
    }
    void everyWayTakesEveryKindOfBox()
    {
        QFETCH(QString, how);
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        ui::MessageRecorder rec;
        DoorWindow g;
        g.window.show();
        g.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g.window));
        QVERIFY(test::handWiredPaths(&g.window).isEmpty());
        QCOMPARE(test::doorPaths(&g.window).size(), 4);  // key, row, header, Enter
        g.type(kind, typed);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QVERIFY(ui::entryBoxOf(g.box(kind))->hasTypedText());
        g.run(how);
        test::processPostedEvents();
        // A date's typing ends as its box loses the focus (to the box Enter
        // is then pressed in): refused then, the command after sees the
        // date shown again.
        const bool saidAsLeft = how == "enter" && kind.startsWith("date");
        if (taken.isEmpty() && saidAsLeft) {
            QCOMPARE(rec.messages.size(), 1);
            QVERIFY(g.seen.isEmpty() || g.seen.value(0).split('|').contains("2026-01-01"));
        } else if (taken.isEmpty()) {
            QVERIFY2(g.ran.isEmpty(), qPrintable(g.ran.join(',') + " saw " + g.seen.join(',')));
            QVERIFY2(rec.messages.size() == 1, qPrintable(QString::number(rec.messages.size()) + ": " + rec.last()));
            if (how == "key")
                QVERIFY2(g.box(kind)->hasFocus() || g.box(kind)->isAncestorOf(QApplication::focusWidget()),
                         "the refused box keeps the focus");
        } else {
            QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
            QVERIFY2(g.ran == QStringList{how}, qPrintable(g.ran.join(',')));
            QVERIFY2(g.seen.value(0).split('|').contains(taken), qPrintable(g.seen.value(0)));
        }
        QVERIFY(!ui::entryBoxOf(g.box(kind))->hasTypedText());
    }

    // The program's own main window: a number typed in a document's text
    // box and refused, then an item of the main menu (by the mouse or by
    // its keys): the item does not run, the box says why; a number that
    // reads is taken and the item runs once.
    void mainMenuTakesTheScreensTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<bool>("runs");
        for (bool keys : {false, true}) {
            QTest::addRow("1e3%s", keys ? ", keys" : "") << "1e3" << keys << false;
            QTest::addRow("-5%s", keys ? ", keys" : "") << "-5" << keys << false;
            QTest::addRow("12.5%s", keys ? ", keys" : "") << "12.5" << keys << true;
        }
    }
    void mainMenuTakesTheScreensTyping()
    {
        QFETCH(QString, typed);
        QFETCH(bool, keys);
        QFETCH(bool, runs);
        ui::MessageRecorder rec;
        QMainWindow main;
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        QMenu *base = main.menuBar()->addMenu(QStringLiteral("基本资料维护(&B)"));
        QAction *items = base->addAction(QStringLiteral("商品基本资料维护(&I)"));
        auto *form = new QWidget;
        auto *lay = new QVBoxLayout(form);
        auto *discount = new ui::NumberEdit(QStringLiteral("优惠金额"), 2, form);
        discount->setRange(0, 1e12);
        discount->setText(QStringLiteral("0.00"));
        lay->addWidget(discount);
        lay->addWidget(new QLineEdit(form));
        area->addSubWindow(form)->show();
        int ran = 0;
        QString seen;
        connect(items, &QAction::triggered, &main, [&] {
            ++ran;
            seen = discount->text();
        });
        main.resize(500, 400);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::mouseClick(discount, Qt::LeftButton);
        QTest::keyClick(discount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(discount, typed);
        if (keys) {
            QTest::keyClick(discount, Qt::Key_B, Qt::AltModifier);
            QTRY_VERIFY(base->isVisible());
            QTest::keyClick(base, Qt::Key_Return);
        } else {
            QTest::mouseClick(main.menuBar(), Qt::LeftButton, {},
                              main.menuBar()->actionGeometry(base->menuAction()).center());
            QTRY_VERIFY(base->isVisible());
            QTest::mouseClick(base, Qt::LeftButton, {}, base->actionGeometry(items).center());
        }
        test::processPostedEvents();
        if (runs) {
            QCOMPARE(ran, 1);
            QCOMPARE(seen, QStringLiteral("12.5"));
            QVERIFY(rec.messages.isEmpty());
        } else {
            QCOMPARE(ran, 0);
            QVERIFY2(rec.messages.size() == 1, qPrintable(QString::number(rec.messages.size()) + " " + discount->text()));
            QCOMPARE(discount->text(), QStringLiteral("0.00"));
        }
    }

    // A key, a double-click, Enter wired by hand around the door are
    // found; the same made by the door are not.
    void handWiredPathsAreFound()
    {
        QDialog window;
        auto *table = new QTableWidget(2, 2, &window);
        table->setObjectName("table");
        auto *list = new QListWidget(&window);
        auto *edit = new QLineEdit(&window);
        edit->setObjectName("edit");
        auto *combo = new QComboBox(&window);
        combo->setEditable(true);
        auto *spin = new ui::NumberBox(QStringLiteral("单价"), &window);
        Q_UNUSED(spin);
        ui::onDoubleClick(table, &window, [](const QModelIndex &) {});
        ui::onEnter(edit, &window, [] {});
        ui::addCommandKey(&window, QKeySequence(Qt::Key_F2), &window, [] {});
        QCOMPARE(test::handWiredPaths(&window), QStringList());
        QCOMPARE(test::doorPaths(&window).size(), 3);
        int n = 0;
        auto *key = new QShortcut(QKeySequence(Qt::Key_F3), &window);
        connect(key, &QShortcut::activated, &window, [&n] { ++n; });
        connect(table, &QTableWidget::cellDoubleClicked, &window, [&n] { ++n; });
        connect(list, &QListWidget::itemDoubleClicked, &window, [&n] { ++n; });
        connect(edit, &QLineEdit::returnPressed, &window, [&n] { ++n; });
        connect(table->horizontalHeader(), &QHeaderView::sectionDoubleClicked, &window, [&n] { ++n; });
        connect(table, &QAbstractItemView::doubleClicked, &window, [&n] { ++n; });
        const QStringList found = test::handWiredPaths(&window);
        QCOMPARE(found.size(), 6);
        for (const char *signal : {"activated()", "cellDoubleClicked(int,int)", "itemDoubleClicked(QListWidgetItem*)",
                                   "returnPressed()", "sectionDoubleClicked(int)", "doubleClicked(QModelIndex)"})
            QVERIFY2(found.filter(QString::fromLatin1(signal)).size() == 1, signal);
    }

    // No file of the program wires a command around the door: the door's
    // own file alone makes keys and connects double-clicks and Enter.
    void noCommandWiredAroundTheDoor_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("found");
        QTest::newRow("a key made") << "auto *s = new QShortcut(QKeySequence(Qt::Key_F3), this);" << 1;
        QTest::newRow("a key on the stack") << "QShortcut key(QKeySequence(Qt::Key_F3), this);" << 1;
        QTest::newRow("a key's signal") << "connect(s, &QShortcut::activated, this, f);" << 1;
        QTest::newRow("a key under another name") << "using Key = QShortcut;" << 1;
        QTest::newRow("a tick's click") << "connect(c, &QCheckBox::clicked, this, f);" << 1;
        QTest::newRow("a tick's click by the door") << "ui::onClicked(c, this, [this](bool on) { f(on); });" << 0;
        QTest::newRow("Enter") << "connect(Edit1, &QLineEdit::returnPressed, this, &X::find);" << 1;
        QTest::newRow("Enter, old style") << "connect(e, SIGNAL(returnPressed()), this, SLOT(find()));" << 1;
        QTest::newRow("a row") << "connect(g, &QTableView::doubleClicked, this, f);" << 1;
        QTest::newRow("a cell") << "connect(g, &QTableWidget::cellDoubleClicked, this, f);" << 1;
        QTest::newRow("a list item") << "connect(l, &QListWidget::itemDoubleClicked, this, f);" << 1;
        QTest::newRow("a tree item") << "connect(t, &QTreeWidget::itemActivated, this, f);" << 1;
        QTest::newRow("a header") << "connect(h, &QHeaderView::sectionDoubleClicked, this, f);" << 1;
        QTest::newRow("a view's Enter") << "connect(v, &QAbstractItemView::activated, this, f);" << 1;
        QTest::newRow("own double-click") << "void mouseDoubleClickEvent(QMouseEvent *) override { open(); }" << 1;
        QTest::newRow("own click") << "void mouseReleaseEvent(QMouseEvent *e) override { if (onClick) onClick(); }" << 1;
        QTest::newRow("own click by the door")
            << "void mouseReleaseEvent(QMouseEvent *e) override { if (onClick) ui::runCommand(this, onClick); }" << 0;
        QTest::newRow("a scene item's release")
            << "void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override { Item::mouseReleaseEvent(e); }" << 0;
        QTest::newRow("own double-click by the door")
            << "void mouseDoubleClickEvent(QMouseEvent *) override { if (f) { ui::runCommand(this, f); } }" << 0;
        QTest::newRow("the door's key") << "ui::addCommandKey(this, QKeySequence(Qt::Key_F3), this, f);" << 0;
        QTest::newRow("the door's Enter") << "ui::onEnter(Edit1, this, [this] { find(); });" << 0;
        QTest::newRow("the grid's row") << "connect(g, &ui::DataGrid::rowDoubleClicked, this, f);" << 0;
        QTest::newRow("a list's choice") << "connect(c, &QComboBox::activated, this, f);" << 0;
        QTest::newRow("said in a comment") << "// never QLineEdit::returnPressed or &QLineEdit::returnPressed" << 0;
    }
    void noCommandWiredAroundTheDoor()
    {
        QFETCH(QString, code);
        QFETCH(int, found);
        QCOMPARE(wiredAroundTheDoor(code).size(), found);
    }
    void noFileOfTheProgramWiresAroundTheDoor()
    {
        const QDir root(QStringLiteral(KELVO_SOURCE_ROOT));
        QVERIFY(root.exists(QStringLiteral("platform/commandguard.cpp")));
        QStringList around;
        int files = 0;
        QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = root.relativeFilePath(path);
            if (rel.startsWith(QStringLiteral("platform/commandguard.")))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++files;
            for (const QString &at : wiredAroundTheDoor(QString::fromUtf8(f.readAll())))
                around << rel + QLatin1Char(':') + at;
        }
        QVERIFY2(files > 100, qPrintable(QString::number(files)));
        QVERIFY2(around.isEmpty(), qPrintable(around.join(QLatin1Char('\n'))));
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
