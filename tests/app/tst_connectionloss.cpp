// The program under a database server that stops and starts again, or cuts
// a connection off in the middle of a save: no failure ends the program, the
// user is told in Chinese, the document keeps what was typed, work that was
// cut off is not stored, and the program goes on when the server is back.
// The main window and a purchase receipt run under the program's own
// application object, on a PostgreSQL cluster of the test's own, which the
// test stops and starts.
#include "platform/formopener.h"
#include "app/frmjxcmain.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "db/answerwatch.h"
#include "db/database.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "nextmodal.h"
#include "platform/application.h"
#include "platform/dbbusywait.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "pgproxy.h"
#include "privatecluster.h"
#include "purchase/frmstockin.h"
#include "waits.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QLabel>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include <unistd.h>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using app::TFrmJxcMain;
using purchase::TFrmStockin;

namespace {

// A widget whose handler fails as a broken connection does.
class FailingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    int pressed = 0;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        ++pressed;
        throw db::DbError::connectionLost("SELECT 1");
    }
};

void clickAction(QWidget *window, QAction *action)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(action)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    QFAIL("the command has no button");
}

void clickTab(QTabBar *tabs, int index) { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center()); }

// Looks for the wait window of a busy statement while the test's click
// runs, and does `act` with it once (once `ready` says so, when given). A
// wait the server was found busy with that never shows the window is let
// go (giveUp) after a while, so that the test fails instead of hanging.
class WaitWindowWatch {
public:
    WaitWindowWatch(QObject *context, std::function<void(ui::TfrmDbBusy *)> act, std::function<void()> giveUp,
                    std::function<bool(ui::TfrmDbBusy *)> ready = {})
        : m_findings(db::AnswerWatch::busyFindings())
    {
        m_poll.setInterval(20);
        QObject::connect(&m_poll, &QTimer::timeout, context, [this, act, giveUp, ready] {
            if (m_done)
                return;
            if (auto *wait = qobject_cast<ui::TfrmDbBusy *>(QApplication::activeModalWidget())) {
                if (shown.isEmpty())
                    shown = wait->Label1->text();
                if (ready && !ready(wait))
                    return;
                m_done = true;
                acted = true;
                act(wait);
            } else if (db::AnswerWatch::busyFindings() > m_findings && ++m_ticksSinceFound > 1500) {
                m_done = true;
                giveUp();
            }
        });
        m_poll.start();
    }
    QString shown;  // the window's text when it was found
    bool acted = false;

private:
    QTimer m_poll;
    quint64 m_findings;
    int m_ticksSinceFound = 0;
    bool m_done = false;
};

// Counts the paint events of a widget and the widgets in it.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *w) : m_w(w) { qApp->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            (o == m_w || m_w->isAncestorOf(static_cast<QWidget *>(o))))
            ++paints;
        return false;
    }

private:
    QWidget *m_w;
};

// Sessions of another program (plain connections of the driver, not this
// program's), opened until the server refuses one: none is left for
// anyone.
class ServerFill {
public:
    ServerFill(const QString &host, int port, const QString &database, const QString &user)
    {
        for (int i = 0; i < 500; ++i) {
            const QString name = QStringLiteral("kelvo_fill_%1").arg(i);
            m_names << name;
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            d.setHostName(host);
            d.setPort(port);
            d.setDatabaseName(database);
            d.setUserName(user);
            if (!d.open()) {
                refusal = d.lastError().text();
                break;
            }
            ++sessions;
        }
    }
    ~ServerFill() { release(); }
    void release()
    {
        for (const QString &name : std::as_const(m_names)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        m_names.clear();
    }
    int sessions = 0;
    QString refusal;  // the server's word when it refused the last

private:
    QStringList m_names;
};

// The bound after which a server that does not answer is taken for lost,
// set for one test and put back at its end.
class AnswerBoundFor {
public:
    explicit AnswerBoundFor(int ms) : m_before(db::Database::answerBound()) { db::Database::setAnswerBound(ms); }
    ~AnswerBoundFor() { db::Database::setAnswerBound(m_before); }
    AnswerBoundFor(const AnswerBoundFor &) = delete;
    AnswerBoundFor &operator=(const AnswerBoundFor &) = delete;

private:
    int m_before;
};

// Another workstation that holds the receipts' master table, so that a
// save waits for it, until it lets go (at the latest when the test ends,
// however it ends).
class ReceiptsHeld {
public:
    // idleEndsMs: the server ends the holder's session after that long idle.
    explicit ReceiptsHeld(std::unique_ptr<db::Database> holder, int idleEndsMs = 0) : m_holder(std::move(holder))
    {
        if (idleEndsMs > 0)
            m_holder->exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(idleEndsMs));
        m_holder->begin();
        m_holder->exec("LOCK TABLE StockinMasterTable IN ACCESS EXCLUSIVE MODE");
    }
    ~ReceiptsHeld() { letGoQuietly(); }
    ReceiptsHeld(const ReceiptsHeld &) = delete;
    ReceiptsHeld &operator=(const ReceiptsHeld &) = delete;

    void letGo()
    {
        if (m_holder->inTransaction())
            m_holder->rollback();
    }
    // The same where the server may have ended the session meanwhile.
    void letGoQuietly()
    {
        try {
            letGo();
        } catch (const db::DbError &) {
        }
    }

private:
    std::unique_ptr<db::Database> m_holder;
};

}  // namespace

class TestConnectionLoss : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::PrivateCluster> pg;
    QString name;
    QTemporaryDir exe;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<TFrmJxcMain> main;
    std::unique_ptr<ui::MessageRecorder> msgs;

    std::unique_ptr<db::Database> other() { return pg->open(name); }
    int receipts() { return other()->scalar("SELECT COUNT(*) FROM StockinMasterTable").toInt(); }
    bool sawLostConnection() const
    {
        for (const ui::MessageRecord &m : msgs->messages)
            if (m.text.contains(QStringLiteral("连接已中断")))
                return true;
        return false;
    }

    TFrmStockin *openReceipt()
    {
        auto *w = qobject_cast<TFrmStockin *>(ui::showForm("FrmStockin"));
        if (!w)
            return nullptr;
        w->AddButtonClick();
        // The note box has the focus while the boxes are filled as the
        // pickers fill them.
        w->Edit4->setFocus();
        QApplication::processEvents();
        w->DBEditEh1->setRecord("GY01", "华东五金");
        w->DBEditEh2->setRecord("E01", "张三");
        w->DBEditEh3->setRecord("W1", "总仓");
        w->Edit4->setText("断线前录入");
        w->AGrid->ensureRows(1);
        w->AGrid->setText(0, 1, "A1");
        w->AGrid->setText(0, 9, "个");
        w->AGrid->setNumber(0, 10, 3);
        w->AGrid->setNumber(0, 11, 10);
        w->AGrid->setNumber(0, 12, 100);
        w->AGrid->setNumber(0, 13, 0);
        w->lines()->recalcRow(0);
        w->linesChanged(0);
        return w;
    }

    void checkEntryKept(TFrmStockin *w)
    {
        QVERIFY(w->inEntry());
        QCOMPARE(w->Edit4->text(), QStringLiteral("断线前录入"));
        QCOMPARE(w->DBEditEh1->Hint(), QStringLiteral("GY01"));
        QCOMPARE(w->AGrid->text(0, 1), QStringLiteral("A1"));
        QCOMPARE(w->AGrid->number(0, 10).value_or(0), 3.0);
    }

    // The receipt was said not saved and nothing of it is stored; with the
    // trigger that stopped it dropped, the next 保存 stores it once.
    void notSavedUntilTriggerDropped(TFrmStockin *w, int before, const QString &dropTrigger)
    {
        QVERIFY2(msgs->last().contains(QStringLiteral("没有保存")), qPrintable(msgs->last()));
        checkEntryKept(w);
        QCOMPARE(receipts(), before);
        other()->exec(dropTrigger);
        msgs->clear();
        clickAction(w, w->SaveButton);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(receipts(), before + 1);
    }

    // Whether the server lets a connection in again (once the sessions
    // that filled it are gone).
    bool serverTakesConnections()
    {
        return QTest::qWaitFor(
            [this] {
                try {
                    return other() != nullptr;
                } catch (const db::DbError &) {
                    return false;
                }
            },
            test::kWorkWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dynamic_cast<ui::GuardedApplication *>(qApp));
        // Few connections, none of them kept for the server's superusers:
        // a test fills them all (as other programs do on a busy server).
        pg = std::make_unique<test::PrivateCluster>(
            QStringList(), QString(), QStringList{"max_connections=24", "superuser_reserved_connections=0"});
        if (!pg->isUp())
            QSKIP(qPrintable("no private PostgreSQL cluster: " + pg->error()));
        name = pg->createProgramDatabase();
        setAppDb(pg->open(name));
        db::Database &d = appDb();
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '采购部')");
        test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职')");
        test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
               "Values ('GY01', '华东五金', '厂商', '正常')");
        test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
        test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
               "EnabledFlag) Values ('A1', '螺丝', '个', '盒', 12, '否', '正常')");
        test::openAllMonths(d, QDate::currentDate().year());
        login().ExePath = exe.path() + "/";
        user = std::make_unique<test::TestUser>(d, "T01", "测试员");
        user->grant("FrmStockin").grant("FrmNav").logIn(QDate::currentDate());
        msgs = std::make_unique<ui::MessageRecorder>();
        // As the program's start installs it.
        ui::installDbBusyWait();
        main = std::make_unique<TFrmJxcMain>();
        closeNextModal();  // the business date of the first show
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        ui::showForm("FrmNav");
    }
    void init()
    {
        if (pg->isUp() == false)
            QVERIFY(pg->start());
        msgs->clear();
    }
    void cleanupTestCase()
    {
        if (main)
            for (QMdiSubWindow *s : main->mdiArea()->subWindowList())
                delete s;
        main.reset();
        user.reset();
        closeAppDb();
        msgs.reset();
        db::AnswerWatch::setBusyHook({});
        pg.reset();
    }

    // A failure that a handler lets escape is shown; the program goes on.
    void escapedFailureIsShown()
    {
        FailingButton b("x");
        b.show();
        QTest::mouseClick(&b, Qt::LeftButton);
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(b.pressed, 2);
        QCOMPARE(msgs->messages.size(), 2);
        QCOMPARE(msgs->last(), ui::connectionLostMessage());
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    }

    // The server stops while a receipt is typed: 保存 and a tab switch tell
    // the user, the receipt keeps its input; once the server is back the
    // same 保存 stores it, once.
    void serverRestartDuringEntry()
    {
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        QVERIFY(pg->stop());

        clickAction(w, w->SaveButton);
        QVERIFY2(sawLostConnection(), qPrintable(msgs->last()));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
        checkEntryKept(w);

        msgs->clear();
        QTabBar *tabs = main->pageControl();
        QVERIFY(tabs->count() >= 2);
        const int receiptTab = tabs->currentIndex();
        clickTab(tabs, receiptTab == 0 ? 1 : 0);
        clickTab(tabs, receiptTab);
        QVERIFY(msgs->messages.isEmpty() || sawLostConnection());
        checkEntryKept(w);

        QVERIFY(pg->start());
        msgs->clear();
        clickAction(w, w->SaveButton);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QVERIFY(!w->currentNumber().isEmpty());
        QCOMPARE(receipts(), 1);
        QCOMPARE(other()->scalar("SELECT StockinNote FROM StockinMasterTable").toString(), QStringLiteral("断线前录入"));
        w->parentWidget()->close();
    }

    // The server cuts the connection off inside the save's transaction: the
    // receipt is reported as not saved, nothing of it is stored, and the
    // next 保存 (on a new connection) stores it.
    void saveCutOff()
    {
        const int before = receipts();
        {
            auto d = other();
            d->exec("CREATE OR REPLACE FUNCTION kelvo_cut_off() RETURNS trigger AS $$ BEGIN "
                    "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$ LANGUAGE plpgsql");
            d->exec("CREATE TRIGGER kelvo_cut_off AFTER INSERT ON StockinDetailTable FOR EACH ROW "
                    "EXECUTE FUNCTION kelvo_cut_off()");
        }
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        clickAction(w, w->SaveButton);
        QVERIFY2(sawLostConnection(), qPrintable(msgs->last()));
        notSavedUntilTriggerDropped(w, before, "DROP TRIGGER kelvo_cut_off ON StockinDetailTable");
        w->parentWidget()->close();
    }

    // The server carries out the COMMIT of a receipt's save and its answer
    // is lost: before anything else the screen asks the server whether the
    // receipt was stored. Stored: it is shown as saved (保存 again stores
    // nothing more). Refused: the entry goes on, and the next 保存 stores
    // it once.
    void commitAnswerLost_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("outOfReach");
        QTest::newRow("stored") << false << false;
        QTest::newRow("stored, the server out of reach at first") << false << true;
        QTest::newRow("refused by the server") << true << false;
    }
    void commitAnswerLost()
    {
        QFETCH(bool, refused);
        QFETCH(bool, outOfReach);
        test::PgProxy proxy(pg->host(), pg->port());
        QVERIFY(proxy.isUp());
        setAppDb(db::Database::openPostgres(proxy.host(), pg->port(), name, pg->user()));
        workOnAppDb(login());
        auto direct = qScopeGuard([this] {
            setAppDb(pg->open(name));
            workOnAppDb(login());
        });
        const int before = receipts();
        if (refused) {
            auto d = other();
            d->exec("CREATE OR REPLACE FUNCTION kelvo_refuse() RETURNS trigger AS $$ BEGIN "
                    "RAISE EXCEPTION 'refused at commit'; END $$ LANGUAGE plpgsql");
            d->exec("CREATE CONSTRAINT TRIGGER kelvo_refuse AFTER INSERT ON StockinMasterTable "
                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION kelvo_refuse()");
        }
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        proxy.cutAfterNextCommit();
        proxy.refuseConnections(outOfReach);
        clickAction(w, w->SaveButton);
        QCOMPARE(proxy.cuts(), 1);
        if (outOfReach) {
            // Whether it was stored cannot be asked yet: the user is told,
            // the entry stays, and 保存 stores nothing while that lasts.
            QVERIFY2(msgs->last().contains(QStringLiteral("暂时无法确认")), qPrintable(msgs->last()));
            checkEntryKept(w);
            msgs->clear();
            clickAction(w, w->SaveButton);
            QVERIFY2(msgs->last().contains(QStringLiteral("暂时无法确认")), qPrintable(msgs->last()));
            checkEntryKept(w);
            QCOMPARE(receipts(), before + 1);
            // The server back: the next 保存 finds the receipt stored.
            proxy.refuseConnections(false);
            msgs->clear();
            clickAction(w, w->SaveButton);
        }
        if (!refused) {
            QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
            QVERIFY2(msgs->last().contains(QStringLiteral("已经保存")), qPrintable(msgs->last()));
            QCOMPARE(receipts(), before + 1);
            const QString number = w->currentNumber();
            QVERIFY(!number.isEmpty());
            QVERIFY2(msgs->last().contains(number), qPrintable(msgs->last()));
            QCOMPARE(other()->scalar("SELECT StockinNote FROM StockinMasterTable WHERE StockinNo = :n", {{"n", number}})
                         .toString(),
                     QStringLiteral("断线前录入"));
            // Nothing is left to save a second time.
            clickAction(w, w->SaveButton);
            QCOMPARE(receipts(), before + 1);
        } else {
            notSavedUntilTriggerDropped(w, before, "DROP TRIGGER kelvo_refuse ON StockinMasterTable");
        }
        w->parentWidget()->close();
    }

    // 新增 on a stored receipt fails for want of the server: the receipt
    // stays shown as it is stored, every field of it, and once the server
    // is back 修改 then 保存 goes through without typing anything again.
    void failedAddShowsTheStoredReceipt()
    {
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        clickAction(w, w->SaveButton);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        const QString number = w->currentNumber();
        QVERIFY(!number.isEmpty());
        msgs->clear();
        QVERIFY(pg->stop());
        clickAction(w, w->AddButton);
        QVERIFY2(sawLostConnection(), qPrintable(msgs->last()));
        QVERIFY(!w->inEntry());
        QCOMPARE(w->currentNumber(), number);
        QCOMPARE(w->DBEditEh3->Hint(), QStringLiteral("W1"));
        QCOMPARE(w->DBEditEh3->text(), QStringLiteral("总仓"));
        QCOMPARE(w->DBEditEh1->Hint(), QStringLiteral("GY01"));
        QCOMPARE(w->DBEditEh2->Hint(), QStringLiteral("E01"));
        QCOMPARE(w->Edit4->text(), QStringLiteral("断线前录入"));
        QCOMPARE(w->AGrid->text(0, 1), QStringLiteral("A1"));
        QCOMPARE(w->AGrid->number(0, 10).value_or(0), 3.0);

        QVERIFY(pg->start());
        msgs->clear();
        clickAction(w, w->EditButton);
        QVERIFY2(w->inEntry(), qPrintable(msgs->last()));
        w->Edit4->setText("断线后修改");
        clickAction(w, w->SaveButton);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(other()->scalar("SELECT StockinNote || '|' || StockinWarehouseNo FROM StockinMasterTable "
                                 "WHERE StockinNo = :n",
                                 {{"n", number}})
                     .toString(),
                 QStringLiteral("断线后修改|W1"));
        w->parentWidget()->close();
    }

    // The server stops answering while it works on the save (here: its
    // statements wait for a table another workstation holds, and then the
    // whole server stops, as a server machine that hangs): the wait window
    // shows, and once the server no longer answers the question whether it
    // is busy the user is told in Chinese, the entry is kept, nothing is
    // stored; once the server goes on and the other lets go, the same 保存
    // stores it once.
    void serverStopsAnsweringOnSave()
    {
        if (getuid() != 0)
            QSKIP("stopping the server's processes needs the server's user or root");
        const AnswerBoundFor bound(1000);
        const int before = receipts();
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        ReceiptsHeld held(other());
        auto resume = qScopeGuard([&] {
            pg->resume();
            held.letGo();
        });
        WaitWindowWatch watch(this, [&](ui::TfrmDbBusy *) { pg->pause(); }, [&] { held.letGo(); });
        clickAction(w, w->SaveButton);
        QVERIFY2(watch.shown.contains(QStringLiteral("数据库正在处理")), qPrintable(watch.shown));
        resume.dismiss();
        QVERIFY(pg->resume());
        QVERIFY2(sawLostConnection(), qPrintable(msgs->last()));
        QVERIFY2(msgs->last().contains(QStringLiteral("没有回应")), qPrintable(msgs->last()));
        QVERIFY(!msgs->last().contains(QStringLiteral("terminating")));
        checkEntryKept(w);
        held.letGo();
        QCOMPARE(receipts(), before);
        msgs->clear();
        clickAction(w, w->SaveButton);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(receipts(), before + 1);
        w->parentWidget()->close();
    }

    // A save the server is busy with past the bound (its statements wait
    // for a table another workstation holds) is not taken for a lost
    // connection: the wait window shows the time and 取消. When the other
    // lets go the save goes through and the window closes by itself; 取消
    // stops the save on the server, the user is told so, the entry is kept
    // and nothing is stored, and the next 保存 stores it once.
    void busySaveShowsTheWait_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the other lets go") << false;
        QTest::newRow("cancelled") << true;
    }
    void busySaveShowsTheWait()
    {
        QFETCH(bool, cancel);
        const AnswerBoundFor bound(1000);
        const int before = receipts();
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        ReceiptsHeld held(other());
        auto letGo = [&] { held.letGo(); };
        WaitWindowWatch watch(
            this,
            [&](ui::TfrmDbBusy *wait) {
                if (cancel)
                    wait->CancelButton->click();
                else
                    letGo();
            },
            letGo);
        clickAction(w, w->SaveButton);
        QVERIFY2(watch.shown.contains(QStringLiteral("数据库正在处理")), qPrintable(watch.shown));
        QVERIFY2(!sawLostConnection(), qPrintable(msgs->last()));
        QVERIFY(!appDb().isConnectionLost());
        if (cancel) {
            // Said as a cancel, with what was kept: no error.
            QCOMPARE(msgs->messages.size(), 1);
            QCOMPARE(msgs->last(), QStringLiteral("作业已取消，单据未保存，您录入的资料仍保留在窗口中。"));
            QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
            checkEntryKept(w);
            letGo();
            QCOMPARE(receipts(), before);
            msgs->clear();
            clickAction(w, w->SaveButton);
        }
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(receipts(), before + 1);
        w->parentWidget()->close();
    }

    // 取消 of a busy save pressed in its wait window just as the server's
    // answer came (too late to stop the statement there): the save goes no
    // further and stores nothing, the user reads the cancel and the entry
    // is kept. With a second table of the receipt held by another
    // workstation as well, a statement of the save that would wait for it
    // is stopped too, without that workstation letting go. The next 保存
    // stores it once.
    void busySaveCancelledAsTheAnswerCame_data()
    {
        QTest::addColumn<bool>("secondHeld");
        QTest::newRow("one table held") << false;
        QTest::newRow("the receipt's lines held as well") << true;
    }
    void busySaveCancelledAsTheAnswerCame()
    {
        QFETCH(bool, secondHeld);
        const AnswerBoundFor bound(30 * 60 * 1000);
        const int before = receipts();
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        const int appPid = appDb().scalar("SELECT pg_backend_pid()").toInt();
        // Other workstations each holding a table of the receipt, until let
        // go (or their sessions end by themselves after a while).
        struct Holder {
            std::unique_ptr<db::Database> db;
            int pid = 0;
        };
        std::vector<Holder> holders;
        for (const char *table : {"StockinMasterTable", "StockinDetailTable"}) {
            if (holders.size() == 1 && !secondHeld)
                break;
            Holder h{other()};
            h.pid = h.db->scalar("SELECT pg_backend_pid()").toInt();
            h.db->exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(test::kWorkWaitMs));
            h.db->begin();
            h.db->exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(table)));
            holders.push_back(std::move(h));
        }
        auto watcher = other();
        int waits = 0;
        int letGoPid = 0;
        bool answeredFirst = false;
        // The wait window as the program shows it. The first wait: the
        // workstation the save waits for lets go, and 取消 is pressed once
        // the statement was answered. A later wait is only waited out.
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            if (++waits > 1) {
                QVERIFY(QTest::qWaitFor([&] { return busy.done(); }, test::kWorkWaitMs));
                return;
            }
            ui::TfrmDbBusy window(busy);
            auto blockedBy = [&](const Holder &h) {
                return h.db->inTransaction() &&
                       watcher->scalar("SELECT :h = ANY (pg_blocking_pids(:p))", {{"h", h.pid}, {"p", appPid}}).toBool();
            };
            for (Holder &h : holders) {
                if (blockedBy(h)) {
                    letGoPid = h.pid;
                    h.db->rollback();
                    break;
                }
            }
            // Answered, or (the same statement needing the other table too)
            // waiting for the other workstation now: 取消 pressed then.
            bool waitsAgain = false;
            while (!busy.done() && !waitsAgain) {
                for (const Holder &h : holders)
                    waitsAgain = waitsAgain || blockedBy(h);
                QThread::msleep(5);
            }
            answeredFirst = busy.done() && !busy.cancelRequested();
            QVERIFY(window.CancelButton->isEnabled());
            window.CancelButton->click();
        });
        auto backToTheProgram = qScopeGuard([] { ui::installDbBusyWait(); });
        clickAction(w, w->SaveButton);
        QVERIFY(waits >= 1);
        QVERIFY(letGoPid != 0);
        // With one table held the statement is always answered first.
        QVERIFY(secondHeld || answeredFirst);
        QCOMPARE(msgs->messages.size(), 1);
        QCOMPARE(msgs->last(), QStringLiteral("作业已取消，单据未保存，您录入的资料仍保留在窗口中。"));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
        checkEntryKept(w);
        // The other table is still held: nothing let the save go on.
        for (Holder &h : holders) {
            if (h.pid == letGoPid)
                continue;
            QVERIFY(h.db->inTransaction());
            QCOMPARE(watcher->scalar("SELECT COUNT(*) FROM pg_locks WHERE pid = :p AND mode = 'AccessExclusiveLock' "
                                     "AND granted", {{"p", h.pid}}).toInt(), 1);
            h.db->rollback();
        }
        QCOMPARE(receipts(), before);
        backToTheProgram.dismiss();
        ui::installDbBusyWait();
        msgs->clear();
        clickAction(w, w->SaveButton);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(receipts(), before + 1);
        w->parentWidget()->close();
    }

    // A save that waits for a table another workstation holds shows the
    // wait window after a moment, long before the bound after which a
    // server that does not answer is taken for lost (set here far beyond
    // the test's patience, so that the window cannot come from it), and
    // the program's windows paint while it shows. Should the window never
    // come, the other's session ends by itself after a minute, the save
    // goes through, and the test fails for want of the window.
    void busySaveShowsItsWaitAtOnce()
    {
        const AnswerBoundFor bound(30 * 60 * 1000);
        const int before = receipts();
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        ReceiptsHeld held(other(), test::kWorkWaitMs);
        auto letGo = [&] { held.letGoQuietly(); };
        PaintCount painted(w);
        bool repaintAsked = false;
        WaitWindowWatch watch(
            this, [&](ui::TfrmDbBusy *) { letGo(); }, letGo,
            [&](ui::TfrmDbBusy *) {
                // Shown: the receipt behind it is asked to paint again,
                // and the other lets go once it has.
                if (!repaintAsked) {
                    repaintAsked = true;
                    painted.paints = 0;
                    w->update();
                    return false;
                }
                return painted.paints > 0;
            });
        clickAction(w, w->SaveButton);
        QVERIFY2(watch.shown.contains(QStringLiteral("数据库正在处理")), qPrintable(watch.shown));
        QVERIFY(watch.acted);
        QVERIFY2(!sawLostConnection(), qPrintable(msgs->last()));
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(receipts(), before + 1);
        w->parentWidget()->close();
    }

    // The server has no connection left for anyone (other programs took
    // them all) while a save waits for a table another workstation holds:
    // the question whether the server is still working on the save goes on
    // the connection kept for it since the program connected, the save is
    // not taken for lost, and it goes through once the other lets go. The
    // kept connection may have been lost while the program idled (its
    // session ended on the server): it is made anew while the server still
    // has room, so that the save is still not taken for lost.
    void busySaveOnAFullServer_data()
    {
        QTest::addColumn<bool>("keptConnectionLost");
        QTest::newRow("the connection kept since the program connected") << false;
        QTest::newRow("the kept connection lost while the program idled") << true;
    }
    void busySaveOnAFullServer()
    {
        QFETCH(bool, keptConnectionLost);
        const AnswerBoundFor bound(1000);
        if (other()->scalar("SELECT COUNT(*) FROM pg_roles WHERE rolname = 'kelvo_others'").toInt() == 0)
            other()->exec("CREATE ROLE kelvo_others LOGIN");
        const int before = receipts();
        TFrmStockin *w = openReceipt();
        QVERIFY(w);
        QVERIFY(QTest::qWaitFor([] { return db::AnswerWatch::canAsk(appDb()); }, test::kWorkWaitMs));
        if (keptConnectionLost) {
            // The program's session on the maintenance database is the kept one.
            auto watcher = pg->open("postgres");
            auto keptOne = [&] {
                return watcher
                    ->scalar("SELECT pid FROM pg_stat_activity WHERE datname = 'postgres' "
                             "AND starts_with(application_name, :me) AND pid <> pg_backend_pid()",
                             {{"me", db::Database::sessionName() + ' '}})
                    .toInt();
            };
            const int lost = keptOne();
            QVERIFY(lost > 0);
            QVERIFY(watcher->scalar("SELECT pg_terminate_backend(:p)", {{"p", lost}}).toBool());
            // Made anew, without any statement of the program waiting.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const int now = keptOne();
                    return now > 0 && now != lost;
                },
                test::kWorkWaitMs));
        }
        ReceiptsHeld held(other());
        auto letGo = [&] { held.letGo(); };
        ServerFill full(pg->host(), pg->port(), name, "kelvo_others");
        QVERIFY2(full.refusal.contains("too many clients"), qPrintable(full.refusal));
        QVERIFY(full.sessions > 0);
        try {
            other();
            QFAIL("the server let the program in");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains("too many clients"), qPrintable(e.message()));
        }
        // The other lets go once the server has said that it works on the save.
        const quint64 findings = db::AnswerWatch::busyFindings();
        WaitWindowWatch watch(this, [&](ui::TfrmDbBusy *) { letGo(); }, letGo,
                              [&](ui::TfrmDbBusy *) { return db::AnswerWatch::busyFindings() > findings; });
        clickAction(w, w->SaveButton);
        QVERIFY2(!sawLostConnection(), qPrintable(msgs->last()));
        QVERIFY2(watch.shown.contains(QStringLiteral("数据库正在处理")), qPrintable(watch.shown));
        QVERIFY(watch.acted);
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QVERIFY(!appDb().isConnectionLost());
        full.release();
        QVERIFY(serverTakesConnections());
        QCOMPARE(receipts(), before + 1);
        w->parentWidget()->close();
    }
};

static int connectionLossMain(int argc, char **argv)
{
    // The program's own application object, as main() makes it.
    ui::GuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestConnectionLoss tc;
    return QTest::qExec(&tc, argc, argv);
}

KELVO_TEST_CUSTOM_MAIN(connectionLossMain)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_connectionloss.moc"
