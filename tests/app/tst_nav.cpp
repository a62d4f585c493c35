// KELVO_DB_TEST
// The navigation page: every link runs the command of its menu item (or is
// disabled when that screen is not built in), the sections, and the rights
// rows behind the menu and the links.

#include "platform/formopener.h"
#include "app/frmjxcmain.h"
#include "app/frmnav.h"
#include "app/mainmenu.h"
#include "core/appcontext.h"
#include "core/loginstate.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::app::TFrmNav;

class TestNav : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> t;
    QTemporaryDir exeDir;

    // Says whether the screen behind a menu item is built in, the same condition the main menu
    // uses to enable an item. An unknown item gives false, since the null test comes before
    // e->formName is read.
    static bool registered(const QString &item)
    {
        const app::MenuEntry *e = app::findMenuEntry(item);
        return e && ui::ScreenRegistry::instance().contains(e->formName);
    }

private slots:
    void initTestCase()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
    }
    // The windows the links open keep their places in a settings file of
    // the test's own.
    void init() { login().ExePath = exeDir.path() + QLatin1Char('/'); }
    void cleanupTestCase()
    {
        closeAppDb();
        t.reset();
    }

    void linksRunTheirMenuCommands_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        struct Row {
            const char *control;
            int section;
            const char *item;
            const char *text;
        };
        // A control name appears once, as it also names the data row, but two controls may run the
        // same item: lbl25 and lbl24 both run dxBarButton53. Section 0 marks links expected on
        // view without choosing a section.
        const Row rows[] = {
            {"lbl31", 0, "dxBarButton15", "商    品"},       {"lbl30", 0, "dxBarButton14", "往来单位"},
            {"lbl29", 0, "dxBarButton157", "经营历程"},      {"lbl25", 0, "dxBarButton53", "库存商品"},
            {"img8", 1, "dxBarButton19", "采购单"},          {"img10", 1, "dxBarButton20", "采购入库单"},
            {"img12", 1, "dxBarButton22", "付款单"},         {"img13", 1, "dxBarButton21", "采购退货单"},
            {"lbl1", 1, "dxBarButton35", "采购单查询"},      {"lbl2", 1, "dxBarButton36", "采购入库单查询"},
            {"lbl3", 1, "dxBarButton37", "采购退货单查询"},  {"lbl4", 1, "dxBarButton38", "付款单查询"},
            {"lbl5", 1, "dxBarButton39", "采购单交货情况查询"}, {"lbl6", 1, "dxBarButton91", "应付帐款查询"},
            {"lbl7", 1, "dxBarButton79", "采购入库单汇总"},  {"lbl8", 1, "dxbrbtn3", "采购对帐单查询"},
            {"img25", 2, "dxBarButton24", "报价单"},         {"img27", 2, "dxBarButton25", "销售订单"},
            {"img24", 2, "dxBarButton26", "销售出库单"},     {"img29", 2, "dxBarButton28", "收款单"},
            {"img31", 2, "dxBarButton27", "销售退货单"},     {"lbl9", 2, "dxBarButton42", "报价单查询"},
            {"lbl10", 2, "dxBarButton47", "销售订单查询"},   {"lbl11", 2, "dxBarButton46", "销售出库单查询"},
            {"lbl12", 2, "dxBarButton45", "销售退货单查询"}, {"lbl13", 2, "dxBarButton44", "销售收款单查询"},
            {"lbl14", 2, "dxBarButton43", "销售订单交货状况查询"}, {"lbl15", 2, "dxBarButton101", "应收帐款查询"},
            {"lbl16", 2, "dxbrbtn7", "销售对帐单查询"},      {"lbl17", 2, "dxBarButton121", "销售出库单统计表"},
            {"img35", 3, "dxBarButton29", "其它入库单"},     {"img37", 3, "dxBarButton30", "其它出库单"},
            {"img42", 3, "dxBarButton31", "库存调拨单"},     {"img41", 3, "dxBarButton150", "商品拆组单"},
            {"img39", 3, "dxBarButton32", "库存盘点单"},     {"img55", 3, "dxBarButton145", "成本调整单"},
            {"lbl18", 3, "dxBarButton49", "其它入库单查询"}, {"lbl19", 3, "dxBarButton52", "其它出库单查询"},
            {"lbl20", 3, "dxBarButton51", "库存调拨单查询"}, {"lbl21", 3, "dxBarButton55", "高于最高库存量查询"},
            {"lbl22", 3, "dxBarButton50", "库存盘点单查询"}, {"lbl23", 3, "dxBarButton56", "低于最低库存量查询"},
            {"lbl24", 3, "dxBarButton53", "库存数量查询"},   {"lbl26", 3, "dxBarButton74", "商品异动明细查询"},
            {"lbl27", 3, "dxBarButton110", "商品异动统计"},  {"img56", 4, "dxBarButton34", "费用支出单"},
            {"img61", 4, "dxBarButton33", "其它收入单"},     {"lblL4_1", 4, "dxBarButton57", "费用支出查询"},
            {"lblL4_2", 4, "dxBarButton58", "其它收入查询"},
        };
        for (const Row &r : rows)
            QTest::newRow(r.control) << QString(r.control) << r.section << QString(r.item) << QString::fromUtf8(r.text);
        // A link added to the program without a row here makes the counts differ, so the table
        // cannot fall behind unnoticed.
        QCOMPARE(app::navLinks().size(), int(std::size(rows)));
    }
    void linksRunTheirMenuCommands()
    {
        QFETCH(QString, control);
        QFETCH(int, section);
        QFETCH(QString, item);
        QFETCH(QString, text);
        QStringList ran;
        // The runner takes the place of the main window, so a click is noted in ran and opens
        // nothing. It is set for the class, not for one page, and holds ran by reference, so the
        // last line of the test takes it out again.
        TFrmNav::setCommandRunner([&ran](const QString &i) { ran << i; });
        TFrmNav nav;
        nav.resize(1000, 700);
        nav.show();
        // One section is visible at a time, and a new page starts at 1; links of sections 2 to 4
        // would fail the visibility check without this call.
        if (section > 0)
            nav.selectSection(section);
        QWidget *w = nav.linkControl(control);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
        // What the link shows: its text, or the document's name.
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QCOMPARE(w->accessibleName(), text);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        // A link is enabled exactly when its menu item is.
        QCOMPARE(w->isEnabled(), registered(item));
        // For lbl31 the expected list is {"dxBarButton15"} if its screen is registered, and an
        // empty list if not. A link that ran its command twice, or ran while disabled, would fail.
        QCOMPARE(ran, registered(item) ? QStringList{item} : QStringList{});
        TFrmNav::setCommandRunner({});
    }

    void linksGoThroughTheMainWindow()
    {
        // The menu command of a link: its permission test and its window.
        test::TestUser user(t->db(), "N01");
        user.logIn();
        login().ExePath = exeDir.path() + QLatin1Char('/');
        // The main window is built but not shown. No command runner is set in this test, so the
        // links go to this window.
        app::TFrmJxcMain main;
        TFrmNav nav;
        QString link, item;
        for (const app::NavLink &l : app::navLinks())
            if (registered(l.item)) {
                link = l.control;
                item = l.item;
                break;
            }
        if (link.isEmpty())
            QSKIP("no screen of the links is built in yet");
        // The right is granted under permissionKey() while the window is looked up under formName;
        // the two need not be spelled alike.
        const app::MenuEntry *e = app::findMenuEntry(item);
        ui::MessageRecorder rec;
        nav.linkClick(link);
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(!ui::IsFormOpen(e->formName));
        // With the right it opens the menu item's screen, once.
        user.grant(e->permissionKey());
        rec.clear();
        nav.linkClick(link);
        nav.linkClick(link);
        QVERIFY(!rec.has(QStringLiteral("您不具备使用本程式的权限！")));
        QVERIFY(ui::IsFormOpen(e->formName));
        // Two clicks after the grant and one before it leave one frame: the refused click opened
        // nothing and the second good one reused the window.
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    }

    void sections()
    {
        TFrmNav nav;
        nav.resize(1000, 700);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        // isVisible() is true for a widget whose parents are shown too, so the page has to be on
        // screen before this is asked.
        auto visible = [&nav] {
            QList<int> v;
            for (int i = 1; i <= 4; ++i)
                if (nav.findChild<QWidget *>(QStringLiteral("CP_%1").arg(i))->isVisible())
                    v << i;
            return v;
        };
        auto colours = [&nav](int i) {
            auto *b = nav.findChild<QLabel *>(QStringLiteral("P_%1").arg(i));
            return qMakePair(b->palette().color(QPalette::Window), b->palette().color(QPalette::WindowText));
        };
        const QColor blue(0x80, 0x80, 0xFF);
        QCOMPARE(nav.currentSection(), 1);
        QCOMPARE(visible(), QList<int>{1});
        auto *sales = nav.findChild<QLabel *>("P_2");
        QCOMPARE(sales->text(), QStringLiteral("销 售 管 理"));
        // The second click falls on the section already chosen and must change nothing; a heading
        // that toggled would fail in the second round.
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(sales, Qt::LeftButton);
            QCOMPARE(visible(), QList<int>{2});
            // The pair is background and text: the chosen heading has blue text on white, and the
            // one just left has white on blue.
            QCOMPARE(colours(2), qMakePair(QColor(Qt::white), blue));
            QCOMPARE(colours(1), qMakePair(blue, QColor(Qt::white)));
        }
        // The diagram keeps the middle of its area: top = (H - 305) div 2.
        QWidget *area = nav.findChild<QWidget *>("CP2_1");
        QWidget *diagram = nav.findChild<QWidget *>("CP21_1");
        QCOMPARE(diagram->size(), QSize(679, 305));
        // With an area 505 high the top is (505 - 305) / 2 = 100. At 285 it is -10: a diagram
        // taller than its area is cut equally at top and bottom, and is not pushed to 0.
        QCOMPARE(diagram->y(), (area->height() - 305) / 2);
        nav.resize(1000, 400);
        // Lets the resize reach the layout before the position is read.
        QCoreApplication::processEvents();
        QCOMPARE(diagram->y(), (area->height() - 305) / 2);
        QVERIFY(diagram->y() < 0);
        // A new page starts at the first section.
        TFrmNav again;
        again.show();
        // The first page still stands at section 2 while the new one starts at 1, so the choice
        // belongs to a page and is not shared.
        QCOMPARE(again.currentSection(), 1);
    }

    void rightsRowsOfMenuAndLinks()
    {
        QStringList forms;
        QSqlQuery q = t->db().exec("Select FormName From ProgramTable");
        while (q.next())
            forms << q.value(0).toString().toLower();
        QStringList missing;
        // Takes a null entry, so callers need not test first. Submenus, entries without a form and
        // those marked MenuNoPermission need no rights row and are passed over. Keys are compared
        // in lower case on both sides.
        auto check = [&](const app::MenuEntry *e) {
            if (!e || e->is(app::MenuSub) || e->formName.isEmpty() || e->is(app::MenuNoPermission))
                return;
            // Missing keys are collected, each once, and reported together at the end, so one run
            // names them all.
            if (!forms.contains(e->permissionKey().toLower()) && !missing.contains(e->permissionKey()))
                missing << e->permissionKey();
        };
        for (const app::NavLink &l : app::navLinks()) {
            QVERIFY2(app::findMenuEntry(l.item), qPrintable(l.item));
            check(app::findMenuEntry(l.item));
        }
        for (const app::MenuEntry &e : app::mainMenuEntries())
            check(&e);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void startAndHelpMenuOpenThePage()
    {
        test::TestUser user(t->db(), "N02");
        user.logIn();
        login().ExePath = exeDir.path() + QLatin1Char('/');
        auto main = std::make_unique<app::TFrmJxcMain>();
        QVERIFY(ui::ScreenRegistry::instance().contains("FrmNav"));
        // N02 has been given no right in this test, so this also shows that the page opens without
        // one.
        main->runCommand("dxBarButton80");
        QVERIFY(ui::IsFormOpen("FrmNav"));
        QCOMPARE(ui::findForm("FrmNav")->windowTitle(), QStringLiteral("主界面"));
        main->runCommand("dxBarButton80");
        int pages = 0;
        // The count is taken over the frames because ui::IsFormOpen() cannot tell two pages from
        // one.
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String("FrmNav"))
                ++pages;
        QCOMPARE(pages, 1);
    }
};

KELVO_TEST_MAIN(TestNav)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_nav.moc"
