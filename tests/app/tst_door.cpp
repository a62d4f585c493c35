// KELVO_DB_TEST
// The command door as a user meets it in the main window: the keys the
// screens show run their commands (Ctrl+W 新增单位 or 新增商品, the
// window's own Close on Ctrl+F4); a click anywhere else in the main window
// (a link of the home page, another window's button) runs nothing while a
// box refuses what was typed in it; and a screen that wires a command by
// hand around the door, in any of the ways a screen can, is named by the
// checks every window of a test run goes through.
#include "app/frmjxcmain.h"
#include "app/frmnav.h"
#include "app/mainmenu.h"
#include "commandpaths.h"
#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "documents/documentform.h"
#include "doorwatch.h"
#include "fixtures.h"
#include "nextmodal.h"
#include "ownkeys.h"
#include "platform/commandguard.h"
#include "platform/dateentry.h"
#include "platform/formopener.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/screenregistry.h"
#include "platform/textentry.h"
#include "screenkeys.h"
#include "screenwalk.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::app::TFrmJxcMain;

// A screen of the main window with an amount box (two places), a partner
// box, a line grid and a tick, whose 保存 is wired in one of the ways a
// screen must not: Enter in the partner box, a double-click on a row, a
// key of its own (a QShortcut under another name), a tick whose click
// saves, its own F5.
class HandWired : public QWidget {
    Q_OBJECT
public:
    using Key = QShortcut;
    enum Way { Enter, Row, OwnShortcut, Tick, F5, ByTheDoor };
    int saved = 0;
    ui::NumberEdit *amount = nullptr;
    ui::TLookupBox *partner = nullptr;
    ui::LineGrid *lines = nullptr;
    QCheckBox *audited = nullptr;

    explicit HandWired(Way way) : m_way(way)
    {
        setObjectName(QStringLiteral("FrmHandWired"));
        auto *lay = new QVBoxLayout(this);
        amount = new ui::NumberEdit(QStringLiteral("金额"), 2, this);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setRange(0, 1e9);
        amount->setText(QStringLiteral("1.00"));
        partner = new ui::TLookupBox(this);
        partner->setObjectName(QStringLiteral("partner"));
        partner->setLookup([](const QString &n) -> std::optional<ui::TLookupBox::Record> {
            return ui::TLookupBox::Record{n, QStringLiteral("试验客户")};
        });
        lines = new ui::LineGrid(this);
        lines->setObjectName(QStringLiteral("lines"));
        lines->setColumns({{QStringLiteral("No"), QStringLiteral("序号")}, {QStringLiteral("ItemNo"), QStringLiteral("商品编号")}});
        lines->ensureRows(3);
        audited = new QCheckBox(QStringLiteral("审核"), this);
        audited->setObjectName(QStringLiteral("audited"));
        for (QWidget *w : std::initializer_list<QWidget *>{amount, partner, lines, audited})
            lay->addWidget(w);
        const auto save = [this] { ++saved; };
        switch (way) {
        case Enter:
            connect(partner, &ui::TLookupBox::returnPressed, this, save);
            break;
        case Row:
            connect(lines, &ui::LineGrid::doubleClicked, this, save);
            break;
        case OwnShortcut:
            connect(new Key(QKeySequence(Qt::Key_F6), this), &Key::activated, this, save);
            break;
        case Tick:
            connect(audited, &QCheckBox::clicked, this, save);
            break;
        case F5:
            break;
        case ByTheDoor:
            ui::onEnter(partner, this, save);
            ui::onDoubleClick(lines, this, [save](const QModelIndex &) { save(); });
            ui::addCommandKey(this, QKeySequence(Qt::Key_F6), this, save);
            ui::onClicked(audited, this, [save](bool) { save(); });
            ui::declareCommandKeys(this, {QKeySequence(Qt::Key_F5)});
            break;
        }
        resize(420, 320);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_F5 && (m_way == F5 || m_way == ByTheDoor)) {
            if (m_way == F5)
                ++saved;
            else
                ui::runCommand(this, [this] { ++saved; });
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    Way m_way;
};

class TestDoor : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<TFrmJxcMain> main;
    std::unique_ptr<QTemporaryDir> exeDir;

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void closeAll()
    {
        ui::MessageRecorder rec;
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            s->close();
        settle();
    }
    QMdiSubWindow *frameOf(const QString &form) const
    {
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName().compare(form, Qt::CaseInsensitive) == 0)
                return s;
        return nullptr;
    }
    // Clicked into the box, all of it selected, the text typed.
    static void typeInto(QWidget *box, const QString &text)
    {
        QWidget *top = box->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, box->mapTo(top, QPoint(6, box->height() / 2)));
        QVERIFY2(box->hasFocus(), "the box has the focus");
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    // A click as the system gives it (through the main window), or sent
    // to the widget itself.
    void click(QWidget *on, bool throughWindow)
    {
        if (throughWindow)
            QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, on->mapTo(main.get(), on->rect().center()));
        else
            QTest::mouseClick(on, Qt::LeftButton, {}, on->rect().center());
    }
    // Whether a user can click the widget: what lies under its middle is it.
    bool clickable(QWidget *w) const
    {
        if (!w->isVisible())
            return false;
        QWidget *hit = main->childAt(w->mapTo(main.get(), w->rect().center()));
        return hit && (hit == w || w->isAncestorOf(hit));
    }
    // The focus somewhere in the window, as a user leaves it there.
    static QWidget *focusIn(QWidget *window)
    {
        if (QApplication::activeWindow() != window->window()) {
            window->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        if (QWidget *f = QApplication::focusWidget(); f && window->isAncestorOf(f))
            return f;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return w;
            }
        }
        return nullptr;
    }
    void grantForms()
    {
        for (const QString &f : ui::ScreenRegistry::instance().formNames())
            user->grant(f);
        for (const app::MenuEntry &e : app::mainMenuEntries())
            if (!e.formName.isEmpty())
                user->grant(e.permissionKey());
        user->logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
    }

private slots:
    void initTestCase()
    {
        exeDir = std::make_unique<QTemporaryDir>();
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(t->db());
        user->allowAll().logIn();
        login().ExePath = exeDir->path() + QLatin1Char('/');
        ui::installDateEntryGuard();
        ui::installTextEntryGuard();
        ui::installCommandGuard();
        main = std::make_unique<TFrmJxcMain>();
        closeNextModal();
        main->resize(1280, 860);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        grantForms();
        closeAll();
    }
    void cleanup() { closeAll(); }
    void cleanupTestCase()
    {
        closeAll();
        main.reset();
        user.reset();
        closeAppDb();
        t.reset();
    }

    // Ctrl+W of every document and money screen runs 新增单位, of every
    // stock screen 新增商品 (the dialog comes up), as the screens say; the
    // window stays. Ctrl+F4 closes the window.
    void ctrlWRunsWhatTheScreenSays()
    {
        ui::MessageRecorder rec;
        int partners = 0, items = 0;
        for (const DocumentDescription &d : documentDescriptions()) {
            if (!ui::ScreenRegistry::instance().contains(d.formName))
                continue;
            auto *doc = qobject_cast<documents::DocumentForm *>(ui::showForm(d.formName));
            QVERIFY2(doc, qPrintable(d.formName));
            settle();
            QAction *onW = nullptr;
            for (QAction *a : doc->findChildren<QAction *>()) {
                if (a->shortcut() != QKeySequence(Qt::CTRL | Qt::Key_W))
                    continue;
                QVERIFY2(!onW, qPrintable(d.formName + ": two commands on Ctrl+W"));
                onW = a;
            }
            if (!onW) {
                closeAll();
                continue;
            }
            const QString caption = onW->text();
            QVERIFY2(caption == QStringLiteral("新增单位") || caption == QStringLiteral("新增商品"),
                     qPrintable(d.formName + ": " + caption));
            (caption == QStringLiteral("新增单位") ? partners : items)++;
            const QString expected = caption == QStringLiteral("新增单位") ? QStringLiteral("FrmEditCustomer")
                                                                          : QStringLiteral("FrmEditItem");
            QString opened;
            QTimer closer;
            closer.setInterval(0);
            connect(&closer, &QTimer::timeout, &closer, [&] {
                if (QWidget *m = QApplication::activeModalWidget()) {
                    opened = m->objectName();
                    test::ScreenWalk::dismiss(m);
                }
            });
            closer.start();
            QPointer<QMdiSubWindow> frame(frameOf(d.formName));
            QWidget *in = focusIn(doc);
            QVERIFY2(in, qPrintable(d.formName));
            QTest::keyClick(in, Qt::Key_W, Qt::ControlModifier);
            settle();
            closer.stop();
            QVERIFY2(opened.compare(expected, Qt::CaseInsensitive) == 0,
                     qPrintable(d.formName + ": Ctrl+W opened " + (opened.isEmpty() ? QStringLiteral("nothing") : opened) +
                                " " + rec.last()));
            QVERIFY2(frame && frame->isVisible(), qPrintable(d.formName + ": Ctrl+W closed the window"));
            // The window's own Close.
            QCOMPARE(frame->systemMenu()->actions().constLast()->shortcut(), ui::windowCloseKey());
            QTest::keyClick(focusIn(doc), Qt::Key_F4, Qt::ControlModifier);
            settle();
            QVERIFY2(!frame, qPrintable(d.formName + ": Ctrl+F4 left the window open"));
            closeAll();
        }
        QCOMPARE(partners, 16);
        QCOMPARE(items, 6);
    }

    // Every key every screen of the main window shows (its actions', its
    // buttons', the door's, the keys its widgets declare, the keys its
    // texts name) comes to its command, in a document also while a new
    // document is entered.
    void everyKeyOfEveryScreenReachesItsCommand()
    {
        ui::MessageRecorder rec;
        QStringList failed;
        int keys = 0;
        for (const QString &form : ui::ScreenRegistry::instance().formNames()) {
            if (ui::ScreenRegistry::instance().find(form)->kind != ui::ScreenKind::MdiChild)
                continue;
            QWidget *w = ui::showForm(form);
            settle();
            if (!w || !w->isVisible())
                continue;
            keys += int(test::keysOf(w).size());
            for (const QString &f : test::keysNotReachingTheirCommands(w))
                failed << form + QLatin1Char('>') + f;
            if (auto *doc = qobject_cast<documents::DocumentForm *>(w); doc && doc->AddButton->isEnabled()) {
                doc->AddButtonClick();
                settle();
                for (const QString &f : test::keysNotReachingTheirCommands(w))
                    if (!failed.contains(form + QLatin1Char('>') + f))
                        failed << form + QStringLiteral(" (新增)>") + f;
            }
            closeAll();
        }
        for (const QString &f : std::as_const(failed))
            qWarning("%s", qPrintable(f));
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 keys, first: ").arg(failed.size()) + failed.value(0)));
        QVERIFY2(keys > 100, qPrintable(QString::number(keys)));
    }

    // 1e3 typed in 优惠金额 of a new 销售出库单, then a click elsewhere in
    // the main window (a link of the home page, the button of another
    // window, as the system gives it or sent to the widget): the box says
    // why, keeps the focus and its value, and nothing opens or runs. A
    // number that reads is taken and the click runs.
    void aClickElsewhereRunsNothingWhileABoxRefuses_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("throughWindow");
        for (bool through : {true, false}) {
            const char *how = through ? "through the window" : "to the widget";
            QTest::addRow("商品, %s", how) << "lbl31" << through;
            QTest::addRow("往来单位, %s", how) << "lbl30" << through;
            QTest::addRow("采购入库单's 新增, %s", how) << "AddButton" << through;
        }
    }
    void aClickElsewhereRunsNothingWhileABoxRefuses()
    {
        QFETCH(QString, target);
        QFETCH(bool, throughWindow);
        ui::MessageRecorder rec;
        QVERIFY(ui::showForm(QStringLiteral("FrmNav")));
        documents::DocumentForm *other = nullptr;
        if (target == QStringLiteral("AddButton")) {
            other = qobject_cast<documents::DocumentForm *>(ui::showForm(QStringLiteral("FrmStockin")));
            QVERIFY(other);
        }
        auto *sales = qobject_cast<documents::DocumentForm *>(ui::showForm(QStringLiteral("FrmSales")));
        QVERIFY(sales);
        settle();
        // At the bottom right, the screens behind it seen above it.
        QMdiSubWindow *salesFrame = frameOf(QStringLiteral("FrmSales"));
        salesFrame->showNormal();
        const QSize room = main->mdiArea()->viewport()->size();
        salesFrame->move(std::max(0, room.width() - salesFrame->width()), std::max(0, room.height() - salesFrame->height()));
        settle();
        sales->AddButtonClick();
        settle();
        ui::NumberEdit *discount = nullptr;
        for (ui::NumberEdit *e : sales->findChildren<ui::NumberEdit *>())
            if (e->caption() == QStringLiteral("优惠金额") && e->isVisible())
                discount = e;
        QVERIFY(discount);
        const QString kept = discount->text();
        QWidget *on = other ? other->BarManager->widgetForAction(other->AddButton)
                            : frameOf(QStringLiteral("FrmNav"))->widget()->findChild<QWidget *>(target);
        QVERIFY(on);
        QVERIFY2(clickable(on), "the user sees what he clicks");

        for (const QString &typed : {QStringLiteral("1e3"), QStringLiteral("12.5")}) {
            const bool refused = typed == QStringLiteral("1e3");
            const QList<QMdiSubWindow *> before = main->mdiArea()->subWindowList();
            rec.clear();
            typeInto(discount, typed);
            QVERIFY(rec.messages.isEmpty());
            click(on, throughWindow);
            settle();
            test::processPostedEvents();
            if (refused) {
                QVERIFY2(rec.messages.size() == 1 && rec.last().contains(QStringLiteral("优惠金额")),
                         qPrintable(QString::number(rec.messages.size()) + " " + rec.last()));
                QCOMPARE(main->mdiArea()->subWindowList(), before);
                QCOMPARE(main->mdiArea()->activeSubWindow(), frameOf(QStringLiteral("FrmSales")));
                QVERIFY(discount->hasFocus());
                QCOMPARE(discount->text(), kept);
                if (other)
                    QVERIFY2(!other->inEntry(), "the other window's 新增 did not run");
                if (const QString shots = qEnvironmentVariable("KELVO_SHOTS"); !shots.isEmpty())
                    main->grab().save(QStringLiteral("%1/door-%2-%3.png").arg(shots, target).arg(throughWindow));
                // Nothing comes later either: a click after it runs as it does.
                QVERIFY(!ui::entryBoxOf(discount)->hasTypedText());
            } else {
                QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
                QCOMPARE(discount->number(), std::optional<double>(12.5));
                if (other)
                    QVERIFY(other->inEntry());
                else
                    QVERIFY2(main->mdiArea()->subWindowList().size() > before.size(), "the link opened its screen");
            }
        }
    }

    // Every link of the home page, clicked while a window of the main
    // window holds a number its box refuses: none runs, the box says why
    // each time.
    void noHomePageLinkRunsPastARefusal()
    {
        ui::MessageRecorder rec;
        auto *nav = qobject_cast<app::TFrmNav *>(ui::showForm(QStringLiteral("FrmNav")));
        QVERIFY(nav);
        auto *probeWindow = new QWidget;
        probeWindow->setObjectName(QStringLiteral("FrmProbe"));
        auto *box = new ui::NumberEdit(QStringLiteral("试验金额"), 2, probeWindow);
        box->setRange(0, 100);
        box->setText(QStringLiteral("1.00"));
        box->setGeometry(4, 4, 90, 22);
        QMdiSubWindow *sub = main->mdiArea()->addSubWindow(probeWindow);
        sub->resize(120, 70);
        sub->show();
        settle();
        int links = 0;
        for (const app::NavLink &l : app::navLinks()) {
            if (l.section > 0)
                nav->selectSection(l.section);
            sub->move(main->mdiArea()->viewport()->width() - sub->width(), main->mdiArea()->viewport()->height() - sub->height());
            settle();
            QWidget *link = nav->linkControl(l.control);
            QVERIFY2(link, qPrintable(l.control));
            if (!link->isEnabled() || !clickable(link))
                continue;
            main->mdiArea()->setActiveSubWindow(sub);
            const QList<QMdiSubWindow *> before = main->mdiArea()->subWindowList();
            rec.clear();
            typeInto(box, QStringLiteral("1.234"));
            click(link, links % 2 == 0);
            settle();
            test::processPostedEvents();
            QVERIFY2(rec.messages.size() == 1 && rec.last().contains(QStringLiteral("试验金额")),
                     qPrintable(l.control + ": " + QString::number(rec.messages.size()) + " " + rec.last()));
            QVERIFY2(main->mdiArea()->subWindowList() == before, qPrintable(l.control + " opened a window"));
            ++links;
        }
        QVERIFY2(links >= 30, qPrintable(QString::number(links)));
        sub->close();
    }

    // A screen wired by hand in each of the ways a screen can be: the
    // check of its connections (made of every window shown in a test run)
    // or of its keys names the way; the same screen with every way made by
    // the door passes both, and its commands stop at a refused number.
    void handWiredScreensAreNamed_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("named");
        QTest::newRow("Enter in a lookup box") << int(HandWired::Enter) << "TLookupBox partner: returnPressed()";
        QTest::newRow("a row of a line grid") << int(HandWired::Row) << "LineGrid lines: doubleClicked(QModelIndex)";
        QTest::newRow("a key under another name") << int(HandWired::OwnShortcut) << "QShortcut : activated()";
        QTest::newRow("a tick that saves") << int(HandWired::Tick) << "QCheckBox audited: clicked(bool)";
        QTest::newRow("its own F5") << int(HandWired::F5) << "HandWired FrmHandWired: F5";
        QTest::newRow("all by the door") << int(HandWired::ByTheDoor) << "";
    }
    void handWiredScreensAreNamed()
    {
        QFETCH(int, way);
        QFETCH(QString, named);
        ui::MessageRecorder rec;
        auto *screen = new HandWired(HandWired::Way(way));
        test::wiredByHandOnPurpose(screen);
        QMdiSubWindow *sub = main->mdiArea()->addSubWindow(screen);
        sub->show();
        settle();
        QStringList found = test::handWiredPaths(screen);
        found += test::keysAroundTheDoor(screen);
        for (QString &f : found)
            f.remove(QRegularExpression(QStringLiteral("^\\S*::")));
        if (named.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join(", ")));
        } else {
            QVERIFY2(found == QStringList{named}, qPrintable(found.join(", ")));
        }
        // (Its own F5 ran as the check pressed it.)
        QVERIFY2(way == HandWired::F5 ? screen->saved > 0 : screen->saved == 0, qPrintable(QString::number(screen->saved)));
        // With a number its box refuses typed, the door stops the key of
        // its own under another name and every way it made.
        if (way == HandWired::OwnShortcut || way == HandWired::ByTheDoor) {
            rec.clear();
            typeInto(screen->amount, QStringLiteral("1.234"));
            QTest::keyClick(screen->amount, Qt::Key_F6);
            settle();
            QCOMPARE(screen->saved, 0);
            QVERIFY2(rec.messages.size() == 1 && rec.last().contains(QStringLiteral("金额")), qPrintable(rec.last()));
        }
        sub->close();
        settle();
    }
};

KELVO_TEST_MAIN(TestDoor)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_door.moc"
