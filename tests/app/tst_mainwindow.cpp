// KELVO_DB_TEST
// The main window: menu tree, menu commands with and without rights, one
// window per screen, the tab strip and the exit.
#include "platform/formopener.h"
#include "app/frmjxcmain.h"
#include "app/mainmenu.h"
#include "app/setpage.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "nextmodal.h"
#include "platform/closequery.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::app::TFrmJxcMain;

namespace {

QHash<QString, int> g_created;  // form name -> windows created
QHash<QString, int> g_asked;    // form name -> close questions asked
QHash<QString, int> g_closed;   // form name -> closes carried out
int g_dialogsShown = 0;
int g_dialogsFreed = 0;

// A child window that may refuse to close.
class DummyScreen : public QWidget, public ui::CloseQuery {
public:
    // The object name is set because closeEvent(), FormCloseQuery() and childCount() go by it. The
    // widget is made without a parent; whoever runs the registry's factory has to place it in a
    // frame.
    DummyScreen(const QString &form, const QString &caption)
    {
        setObjectName(form);
        setWindowTitle(caption);
        ++g_created[form];
    }
    bool FormCloseQuery() override
    {
        ++g_asked[objectName()];
        return allowClose;
    }
    // The question goes through ui::mayClose() and not straight to FormCloseQuery(). During an
    // exit the children have been asked before this event, and exitAsksChildrenFirst expects one
    // question per child in total, so a yes given there has to hold until here. A refused event is
    // ignored, which keeps the widget open and leaves g_closed as it was.
    void closeEvent(QCloseEvent *e) override
    {
        if (!ui::mayClose(this)) {
            e->ignore();
            return;
        }
        ++g_closed[objectName()];
        e->accept();
    }
    bool allowClose = true;
};

class DummyDialog : public QDialog {
public:
    explicit DummyDialog(const QString &form, QWidget *parent) : QDialog(parent)
    {
        setObjectName(form);
        ++g_created[form];
    }
    ~DummyDialog() override { ++g_dialogsFreed; }

protected:
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        ++g_dialogsShown;
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

QStringList g_standInScreens;  // child-window stand-ins registered by this test

// form and caption are captured by value because the factory runs after this function has
// returned. The registered class name is the form name with a T in front: "FrmFindBank" gives
// "TFrmFindBank".
void registerMdi(const QString &form, const QString &caption)
{
    g_standInScreens << form;
    // In place of the real screen where one exists.
    ui::ScreenRegistry::instance().replace({form, QStringLiteral("T") + form, ui::ScreenKind::MdiChild,
                                        [form, caption](QWidget *) -> QWidget * { return new DummyScreen(form, caption); }});
}

QStringList g_standInDialogs;  // modal stand-ins registered by this test

[[maybe_unused]] void registerModal(const QString &form)
{
    g_standInDialogs << form;
    ui::ScreenRegistry::instance().add({form, QStringLiteral("T") + form, ui::ScreenKind::Modal,
                                        [form](QWidget *p) -> QWidget * { return new DummyDialog(form, p); }});
}

// A dialog of the program (no stand-in) that comes up next is noted and
// closed without saving; *seen stays empty when none comes.
void closeNextProgramDialog(QString *seen)
{
    // Call this before the command that opens the dialog: the command does not return while the
    // dialog is up, and the timer fires inside the dialog's own event loop. It works once, for one
    // dialog. *seen has to live until the timer has run, also when no dialog comes.
    QTimer::singleShot(0, [seen] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            *seen = w->objectName();
            w->close();
        }
    });
}

}  // namespace

// One database and one main window serve the tests of this class. init() gives them the same
// start: U1 logged in, no rights, no child windows, counters at 0. A test that changes something
// else on the main window, such as closing it, has to put that back itself.
class TestMainWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> t;
    QTemporaryDir exeDir;  // the program folder, with its settings file
    std::unique_ptr<TFrmJxcMain> main;

    // Writes a right for the user who is logged in at that moment, so init() must have run. The
    // key is stored letter for letter, which lets the data rows grant "FRMAP" or "frmcompany" and
    // test that case does not matter.
    void grant(const QString &formName)
    {
        test::seedExec(t->db(), QStringLiteral("Insert Into SetUserDetailTable (UserNo, FormName, SearchFlag) Values (:A1, :A2, 1)"),
                     {{"A1", login().CurrentUserNo}, {"A2", formName}});
    }
    int childCount(const QString &form) const
    {
        int n = 0;
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            if (s->widget() && s->widget()->objectName().compare(form, Qt::CaseInsensitive) == 0)
                ++n;
        return n;
    }
    // processEvents() alone leaves DeferredDelete events waiting when no event loop is running, so
    // deleteLater() calls would not take effect; they are sent by hand. Several rounds are run
    // because handling one event can post another. Tests call this before they check that a window
    // is gone.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

private slots:
    void initTestCase()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        login().ExePath = exeDir.path() + QLatin1Char('/');
        registerMdi("FrmFindBank", QStringLiteral("现金银行查询"));
        registerMdi("FrmFindInOut", QStringLiteral("月份进销存查询"));
        main = std::make_unique<TFrmJxcMain>();
        main->updateMenuState();
        // First show: the business-date dialog comes up and is closed.
        closeNextModal();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void init()
    {
        login().ExePath = exeDir.path() + QLatin1Char('/');
        // U1 logged in, and the program's connection works for him, as a login sets it.
        test::logInUser(t->db(), QStringLiteral("U1"));
        // Reset for each test, as fixedCostRefusesMonthlyReport leaves another value behind and
        // the monthly report is refused at 3.
        login().CostType = 1;
        test::seedExec(t->db(), "Delete From SetUserDetailTable");
        // Deleting a frame skips closeEvent(), so a DummyScreen whose allowClose is still false
        // cannot hold it open. subWindowList() returns a list of its own, which the deletions do
        // not change while the loop runs.
        for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
            delete s;
        settle();
        // Cleared after the windows are gone and the events have run, so nothing late from the
        // previous test is counted in the next.
        g_created.clear();
        g_asked.clear();
        g_closed.clear();
        g_dialogsShown = g_dialogsFreed = 0;
    }
    void cleanupTestCase()
    {
        ui::MessageRecorder rec;
        // The window goes while the database is still there and the recorder is in place to take
        // messages; then the connection closes, and the test database goes last.
        main.reset();
        closeAppDb();
        t.reset();
    }

    void menuTree()
    {
        QStringList tops;
        for (QAction *a : main->menuBar()->actions())
            tops << a->text();
        QCOMPARE(tops, (QStringList{"基本资料维护", "采购资料维护", "销售资料维护", "库存资料维护", "财务资料维护",
                                    "资料查询作业", "系统资料维护", "帮助"}));
        QStringList query;
        for (QAction *a : main->subMenu("dxBarSubItem9")->actions())
            if (!a->isSeparator())
                query << a->text();
        QCOMPARE(query.mid(0, 6), (QStringList{"采购资料查询", "销售资料查询", "库存资料查询", "库存预警查询",
                                               "财务资料查询", "经营历程表"}));
        QCOMPARE(main->menuItem("dxBarButton21")->text(), QStringLiteral("采购退货单维护"));
        QCOMPARE(main->menuItem("dxBarButton21")->toolTip(), QStringLiteral("采购退货单维护"));
        // Hidden items still exist and answer to their name; commandsAgainstRights runs
        // dxBarButton151 that way.
        for (const char *hidden : {"dxBarButton103", "dxBarButton151"})
            QVERIFY2(!main->menuItem(hidden)->isVisible(), hidden);
        QVERIFY(main->menuItem("dxBarButton54")->isVisible());  // 仓库盘点卡列印
        QVERIFY(main->menuItem("dxbrbtn2")->isVisible());
        QVERIFY(main->largeButtonBar()->isHidden());
        // Each item is enabled exactly when its screen is built in.
        for (const app::MenuEntry &e : app::mainMenuEntries()) {
            if (e.is(app::MenuSub) || e.formName.isEmpty() || e.is(app::MenuHidden))
                continue;
            QVERIFY2(main->menuItem(e.name)->isEnabled() == ui::ScreenRegistry::instance().contains(e.formName),
                     qPrintable(e.name));
        }
        QVERIFY(main->menuItem("dxbrbtn2")->isEnabled());
        QVERIFY(main->menuItem("dxBarButton69")->isEnabled());  // exit
        // The separator before "退出作业系统".
        const QList<QAction *> base = main->subMenu("dxBarSubItem2")->actions();
        // The exit item is the last action, so the separator has index size - 2: in a menu of 10
        // actions that is 8.
        QVERIFY(base.at(base.size() - 2)->isSeparator());
    }

    // grantedKey goes into the rights table and form is the name the window is checked under. They
    // are separate columns because the two can differ in letter case, as with "FrmBackout" and
    // "FrmBackOut".
    void commandsAgainstRights_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("grantedKey");  // empty: no right at all
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("opens");
        QTest::newRow("statement, right") << "dxbrbtn2" << "FrmAP" << "FrmAP" << true;
        QTest::newRow("statement, right other case") << "dxbrbtn2" << "FRMAP" << "FrmAP" << true;
        QTest::newRow("statement, no right") << "dxbrbtn2" << "" << "FrmAP" << false;
        QTest::newRow("statement, other form's right") << "dxbrbtn2" << "FrmStockin" << "FrmAP" << false;
        QTest::newRow("return, key FrmBackout") << "dxBarButton21" << "FrmBackout" << "FrmBackOut" << true;
        QTest::newRow("transfer, key FrmAccountMove") << "dxBarButton137" << "FrmAccountMove" << "frmAccountMove" << true;
        QTest::newRow("transfer, no right") << "dxBarButton137" << "" << "frmAccountMove" << false;
        QTest::newRow("backup, key FrmBackupRestore") << "dxBarButton127" << "FrmBackupRestore" << "frmBackupRestore"
                                                       << true;
        QTest::newRow("options, no right") << "dxBarButton13" << "" << "FrmCompany" << false;
        QTest::newRow("options, right") << "dxBarButton13" << "frmcompany" << "FrmCompany" << true;
        QTest::newRow("password, no test") << "dxBarButton62" << "" << "FrmChangePassword" << true;
        QTest::newRow("rights editor, right") << "dxBarButton60" << "FrmPurview" << "FrmPurview" << true;
        QTest::newRow("rights editor, no right") << "dxBarButton60" << "" << "FrmPurview" << false;
        QTest::newRow("period lock, key FrmLock") << "dxBarButton76" << "FrmLock" << "frmLock" << true;
        QTest::newRow("period lock, no right") << "dxBarButton76" << "" << "frmLock" << false;
        QTest::newRow("field captions, right") << "dxBarButton125" << "frmSetDefine" << "frmSetDefine" << true;
        QTest::newRow("ledger rebuild, no right") << "dxBarButton151" << "" << "frmCreateItemMove" << false;
        QTest::newRow("ledger rebuild, right") << "dxBarButton151" << "FrmCreateItemMove" << "frmCreateItemMove" << true;
        QTest::newRow("navigation page, no test") << "dxBarButton80" << "" << "FrmNav" << true;
        QTest::newRow("cost adjustment, right") << "dxBarButton145" << "FrmCost" << "FrmCost" << true;
        QTest::newRow("cost adjustment, no right") << "dxBarButton145" << "" << "FrmCost" << false;
        QTest::newRow("dictionaries, right") << "dxbrbtn10" << "FrmBase" << "FrmBase" << true;
        QTest::newRow("dictionaries, no right") << "dxbrbtn10" << "" << "FrmBase" << false;
        QTest::newRow("backup, no right") << "dxBarButton127" << "" << "frmBackupRestore" << false;
        QTest::newRow("large button") << "dxBarLargeButton7" << "" << "" << false;
    }
    // There are three ways through: a dialog of the program is closed by a timer and known by its
    // name, the large button ends at the exit question, and other forms are checked by counters
    // and by ui::IsFormOpen(). For "statement, right", FrmAP is granted, dxbrbtn2 is run, and
    // FrmAP must be open with no message.
    void commandsAgainstRights()
    {
        QFETCH(QString, item);
        QFETCH(QString, grantedKey);
        QFETCH(QString, form);
        QFETCH(bool, opens);
        if (!grantedKey.isEmpty())
            grant(grantedKey);
        ui::MessageRecorder rec;
        if (item == QLatin1String("dxBarLargeButton7"))
            rec.answer(false);  // "退   出": the exit question, answered Cancel
        // The program's own dialogs (no stand-in) are closed as they come up.
        const ui::ScreenInfo *registered = ui::ScreenRegistry::instance().find(form);
        const bool programDialog = registered && registered->kind == ui::ScreenKind::Modal &&
                                   !g_standInDialogs.contains(form, Qt::CaseInsensitive);
        QString dialogSeen;
        if (programDialog)
            closeNextProgramDialog(&dialogSeen);
        main->runCommand(item);
        // When the command is refused no dialog's loop runs, and the waiting timer fires here
        // instead, while dialogSeen still exists. Without this call it could fire later and write
        // to a string that is gone.
        settle();
        if (programDialog) {
            // If nothing came up, dialogSeen is empty and the comparison is false, which is what a
            // row with opens false expects. A dialog of another name fails a row with opens true.
            QCOMPARE(dialogSeen.compare(form, Qt::CaseInsensitive) == 0, opens);
            QVERIFY(!ui::IsFormOpen(form));
            if (opens)
                QVERIFY(rec.messages.isEmpty());
            else
                QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
            return;
        }
        if (item == QLatin1String("dxBarLargeButton7")) {
            QCOMPARE(rec.last(), QStringLiteral("确定要退出【Kelvo进销存】系统吗？"));
            QVERIFY(main->isVisible());
            return;
        }
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
        // An unregistered form stops here. Otherwise a row that expects nothing to open would pass
        // on a misspelt name.
        QVERIFY(info);
        // The program's own child windows (no stand-in) are not counted.
        if (info->kind == ui::ScreenKind::Modal || g_standInScreens.contains(form, Qt::CaseInsensitive))
            QCOMPARE(g_created.value(form), opens ? 1 : 0);
        if (info->kind == ui::ScreenKind::Modal) {
            QCOMPARE(g_dialogsShown, opens ? 1 : 0);
            QCOMPARE(g_dialogsFreed, g_dialogsShown);  // created, shown and freed
            QVERIFY(!ui::IsFormOpen(form));
        } else {
            QCOMPARE(ui::IsFormOpen(form), opens);
        }
        if (opens) {
            QVERIFY(rec.messages.isEmpty());
        } else {
            QCOMPARE(rec.messages.size(), 1);
            QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        }
    }

    void aboutBoxOpensWithoutRight()
    {
        ui::MessageRecorder rec;
        QString seen;
        closeNextModal(&seen);
        main->runCommand("dxBarButton72");
        settle();
        QCOMPARE(seen, QStringLiteral("FrmAbout"));
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!ui::IsFormOpen("FrmAbout"));
    }

    void oneWindowPerScreen()
    {
        grant("FrmAP");
        grant("FrmFindBank");
        main->runCommand("dxbrbtn2");
        main->runCommand("dxBarButton158");
        settle();
        // Checked before the second run, so that FrmAP in front afterwards shows it was raised and
        // did not just stay there.
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("FrmFindBank"));
        main->runCommand("dxbrbtn2");
        settle();
        QCOMPARE(childCount("FrmAP"), 1);
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("FrmAP"));
        QVERIFY(ui::IsFormOpen("frmap"));
        QCOMPARE(ui::findForm("FRMAP")->objectName(), QStringLiteral("FrmAP"));
        // The navigation page comes back after it was closed.
        main->runCommand("dxBarButton80");
        settle();
        // A QPointer turns null when its object is destroyed, so it can tell a page that was
        // deleted from one that was just hidden.
        QPointer<QWidget> firstNav(ui::findForm("FrmNav"));
        QVERIFY(firstNav);
        // The parent of the page is its frame in the window area, so this closes from the outside;
        // the bank screen further down is closed from the inside, through the widget.
        firstNav->parentWidget()->close();
        settle();
        QVERIFY(!ui::IsFormOpen("FrmNav"));
        QVERIFY(firstNav.isNull());
        main->runCommand("dxBarButton80");
        settle();
        QVERIFY(ui::IsFormOpen("FrmNav"));
        QVERIFY(ui::findForm("FrmNav") != firstNav.data());
        // A window that closes itself takes its frame along.
        ui::findForm("FrmFindBank")->close();
        settle();
        QCOMPARE(childCount("FrmFindBank"), 0);
        QVERIFY(!ui::IsFormOpen("FrmFindBank"));
    }

    void fixedCostRefusesMonthlyReport()
    {
        ui::MessageRecorder rec;
        login().CostType = 3;
        grant("FrmFindInOut");
        main->runCommand("dxBarButton78");
        settle();
        QCOMPARE(rec.last(), QStringLiteral("【固定成本】计算模式下此报表无法查阅！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(!ui::IsFormOpen("FrmFindInOut"));
        // Before the permission test: a user without the right gets the same answer.
        test::seedExec(t->db(), "Delete From SetUserDetailTable");
        rec.clear();
        main->runCommand("dxBarButton78");
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("【固定成本】计算模式下此报表无法查阅！"));
        // Same command and same right as at first, with 2 in place of 3, and the report opens.
        // That ties the refusal to the value 3.
        login().CostType = 2;
        grant("FrmFindInOut");
        rec.clear();
        main->runCommand("dxBarButton78");
        settle();
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(ui::IsFormOpen("FrmFindInOut"));
    }

    void stockInitialisationInformsFirst()
    {
        ui::MessageRecorder rec;
        main->runCommand("dxBarButton114");
        // Without the right both messages come, the information before the refusal, which shows
        // that the permission test is made after the notice.
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(rec.messages[0].text, QStringLiteral("为确保信息的完整，系统将透过其它入库单的方式初始库存信息！"));
        QCOMPARE(rec.messages[0].icon, ui::MsgIcon::Information);
        QCOMPARE(rec.messages[1].text, QStringLiteral("您不具备使用本程式的权限！"));
        grant("FrmInStocks");
        main->runCommand("dxBarButton114");
        settle();
        QVERIFY(ui::IsFormOpen("FrmInStocks"));
    }

    void tabStrip()
    {
        QTabBar *tabs = main->pageControl();
        QCOMPARE(tabs->objectName(), QStringLiteral("cxPageControl1"));
        QCOMPARE(tabs->count(), 0);
        // Each TSetPage here is a temporary, and what one adds another finds and removes, so the
        // pages live in the main window's strip and not in the object. "aBC" is taken as the page
        // "Abc", which keeps its first spelling.
        app::TSetPage().AddPage("Abc");
        app::TSetPage().AddPage("aBC");
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabToolTip(0), QStringLiteral("Abc"));
        app::TSetPage().RemovePage("nothing");
        QCOMPARE(tabs->count(), 1);
        app::TSetPage().RemovePage("ABC");
        QCOMPARE(tabs->count(), 0);

        grant("FrmAP");
        // The order counts: the navigation page gets tab 0 and the statement tab 1, and the calls
        // below use these numbers.
        main->runCommand("dxBarButton80");   // "主界面"
        main->runCommand("dxbrbtn2");   // "采购对帐单"
        settle();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("采购对帐单"));
        // Selecting a tab brings its window forward.
        tabs->setCurrentIndex(0);
        settle();
        QCOMPARE(main->mdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("FrmNav"));
        // The navigation page's tab is never closed by a double click.
        main->cxPageControl1DblClick(0);
        settle();
        QVERIFY(ui::IsFormOpen("FrmNav"));
        // A double click on the other tab closes its window and its tab.
        main->cxPageControl1DblClick(1);
        settle();
        QVERIFY(!ui::IsFormOpen("FrmAP"));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("主界面"));
        // A double click on the empty part closes the window of the selected tab.
        main->runCommand("dxbrbtn2");
        settle();
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("采购对帐单"));
        main->cxPageControl1DblClick(-1);
        settle();
        QVERIFY(!ui::IsFormOpen("FrmAP"));
    }

    void exitAsksChildrenFirst()
    {
        grant("FrmFindInOut");
        grant("FrmFindBank");
        main->runCommand("dxBarButton78");
        main->runCommand("dxBarButton158");
        main->runCommand("dxBarButton80");
        settle();
        // The cast holds because registerMdi() put a DummyScreen behind both names. FrmNav is the
        // program's own page and stays a QWidget.
        auto *order = static_cast<DummyScreen *>(ui::findForm("FrmFindInOut"));
        auto *ret = static_cast<DummyScreen *>(ui::findForm("FrmFindBank"));
        QPointer<QWidget> pOrder(order), pRet(ret), pNav(ui::findForm("FrmNav"));
        QVERIFY(pNav);

        // A child that refuses keeps everything open; no exit question.
        ret->allowClose = false;
        {
            ui::MessageRecorder rec;
            QVERIFY(!main->close());
            QVERIFY(rec.messages.isEmpty());
        }
        QVERIFY(main->isVisible());
        QCOMPARE(main->mdiArea()->subWindowList().size(), 3);
        // This screen would have agreed to close, yet it must stay open because the other one
        // refused: the questions come before the closes.
        QCOMPARE(g_closed.value("FrmFindInOut"), 0);

        // Cancel on the question keeps everything open.
        ret->allowClose = true;
        {
            ui::MessageRecorder rec;
            rec.answer(false);
            QVERIFY(!main->close());
            QCOMPARE(rec.last(), QStringLiteral("确定要退出【Kelvo进销存】系统吗？"));
        }
        QCOMPARE(main->mdiArea()->subWindowList().size(), 3);
        // The cancelled exit leaves no yes behind: the child is asked again.
        g_asked.clear();
        // The count was cleared just before, so 1 means that this call really put the question and
        // did not reuse the yes given during the cancelled exit.
        QVERIFY(ui::mayClose(order));
        QCOMPARE(g_asked.value("FrmFindInOut"), 1);

        // OK: every child is asked once and closed once.
        g_asked.clear();
        {
            ui::MessageRecorder rec;
            rec.answer(true);
            QVERIFY(main->close());
        }
        settle();
        // One question although closeEvent() calls ui::mayClose() as well: the yes from the exit
        // is used when the child then closes.
        QCOMPARE(g_asked.value("FrmFindInOut"), 1);
        QCOMPARE(g_closed.value("FrmFindInOut"), 1);
        QCOMPARE(g_closed.value("FrmFindBank"), 1);
        QVERIFY(pNav.isNull());
        QVERIFY(pOrder.isNull());
        QVERIFY(pRet.isNull());
        QVERIFY(main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(!main->isVisible());
        // The window is shared, so it is shown again for a test or a clean-up that follows.
        main->show();
    }
};

KELVO_TEST_MAIN(TestMainWindow)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_mainwindow.moc"
