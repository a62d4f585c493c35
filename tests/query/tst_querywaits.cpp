// KELVO_DB_TEST
// The query-result window while its statements wait: leaving a result
// while rows come, sorts, searches, openings and first shows that run
// beside the window, columns that come late, windows that share a few
// connections and take turns.

#include "queryframecases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;
using namespace kelvo::queryframetest;
using test::pick;

// Waits for the window's new result and reads it whole: nothing where it
// holds the twenty rows 101 to 120 in their order, else what it holds.
QString openedOnRows101To120(QueryWindow &f)
{
    if (!test::waitUntilOpened(f))
        return QStringLiteral("the new result never opened");
    f.fetchAll();
    if (!f.isComplete())
        return QStringLiteral("not every row came");
    QStringList got, wanted;
    for (int r = 0; r < f.DBGridEh1->rowCount(); ++r)
        got << QString::number(f.DBGridEh1->value(r, "n").toInt());
    for (int n = 101; n <= 120; ++n)
        wanted << QString::number(n);
    return got == wanted ? QString() : QStringLiteral("rows ") + got.join(QLatin1Char(','));
}

class TestQueryWaits : public QueryFrameTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCases(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // A result left before its last row (a new search, closing) stops: the
    // new result is whole and right, and the connection read on next is
    // not hit by the stop of the old statement.
    void leavingAResultWhileRowsCome()
    {
        for (int i = 0; i < 300; ++i)
            addMove(QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("R%1").arg(i),
                    1, QStringLiteral("I%1").arg(i), i + 1);
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 3;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        const int matching =
            db().scalar("SELECT count(*) FROM ItemMoveTable WHERE ItemNo LIKE :p", {{"p", "%I1%"}}).toInt();
        for (int round = 0; round < 3; ++round) {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(!f.isComplete());
            f.Combobox1->setCurrentIndex(f.Combobox1->findData("ItemNo"));
            f.ComboBox1Change();
            f.Edit1->setText("I1");
            f.SpeedButton1Click();
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
            QCOMPARE(f.DBGridEh1->rowCount(), matching);
            for (int r = 0; r < f.DBGridEh1->rowCount(); ++r)
                QVERIFY(f.DBGridEh1->value(r, "ItemNo").toString().contains("I1"));
            // Closed while rows come: nothing stays pending.
            QueryWindow g(m);
            g.setAttribute(Qt::WA_DeleteOnClose, false);
            g.show();
            QVERIFY(!g.isComplete());
            g.close();
            QVERIFY(g.isComplete());
            QVERIFY(openReadConnections() <= 1);
            // The next window on the same read connection reads its whole result.
            QueryWindow h(m);
            h.setAttribute(Qt::WA_DeleteOnClose, false);
            h.show();
            QTRY_VERIFY_WITH_TIMEOUT(h.isComplete(), test::kWorkWaitMs);
            QCOMPARE(h.DBGridEh1->rowCount(), 300);
            QCOMPARE(h.DBGridEh1->sum("ItemMoveInQuantity"), 300.0 * 301 / 2);
            h.close();
        }
        // Each look reads the server once: a session may run a moment's
        // statement of its own afterwards (a prepared statement given back),
        // which a second reading would take for a statement left running.
        if (t->isPostgres())
            QVERIFY(QTest::qWaitFor(
                [this] {
                    return db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                       "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                                       "state = 'active'",
                                       {{"me", db::Database::sessionName()}})
                               .toInt() == 0;
                },
                test::kWorkWaitMs));
    }

    // A title click on a partial result whose sorted statement cannot give
    // its first row yet: the click returns at once, the rows shown stay and
    // the status line says the result is being sorted; another click
    // leaves the first sort (stopped on the server) for its own, whose rows
    // replace the old when they come; closing the window while a sort runs
    // stops it at once. On PostgreSQL the statement waits at a gate (an
    // advisory lock the test holds, seen on the server); on SQLite it is a
    // statement without end, which only stopping ends.
    void aSortThatCannotStartYetHoldsNothing()
    {
        QueryWindow::sliceSize = 3;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        // No count beside the rows: the only statement of a window is its reader's.
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        constexpr qint64 kGate = 7352;
        test::seedExec(db(), "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES "
                  "('n', '序号', 'integer', 0), ('tag', '标记', 'string', 10)");
        ui::MessageRecorder rec;
        QueryMember m;
        m.formName = "FrmFindGated";
        m.caption = "排序";
        m.sqlFlag = "2";
        if (t->isPostgres()) {
            // gate(n) lets its first 300 calls through; later ones wait while
            // the test holds the lock.
            test::seedExec(db(), "CREATE SEQUENCE gate_calls");
            test::seedExec(db(), "CREATE FUNCTION gate(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                      "IF nextval('gate_calls') > 300 THEN PERFORM pg_advisory_lock_shared(" +
                      QString::number(kGate) + "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGate) +
                      "); END IF; RETURN n; END $$");
            m.sql = [] {
                return db::Sql{"SELECT gate(n) AS n, 'T' || (n % 7) AS tag FROM generate_series(1, 2000) n", {}};
            };
        } else {
            m.sql = [] {
                return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s) "
                               "SELECT n AS n, 'T' || (n % 7) AS tag FROM s",
                               {}};
            };
        }
        const bool pg = t->isPostgres();
        auto waitingSessions = [this] {
            return db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                               "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                               "wait_event_type = 'Lock'",
                               {{"me", db::Database::sessionName()}})
                .toInt();
        };
        // The sessions waiting and what each runs (a sort's statement names
        // its own cursor, whichever session it runs on).
        auto waitingPids = [this] {
            QVariantList pids;
            QSqlQuery q = db().exec("SELECT pid || ' ' || query FROM pg_stat_activity WHERE datname = current_database() AND "
                                    "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                                    "wait_event_type = 'Lock'",
                                    {{"me", db::Database::sessionName()}});
            while (q.next())
                pids << q.value(0).toString();
            return pids;
        };
        auto activeSessions = [this] {
            return db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                               "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                               "state = 'active'",
                               {{"me", db::Database::sessionName()}})
                .toInt();
        };
        const QString sorting = QStringLiteral("正在排序，请稍候……（仍显示原有的%1条记录）");
        {
            std::unique_ptr<test::AdvisoryLock> gateShut;
            if (pg) {
                gateShut = std::make_unique<test::AdvisoryLock>(*t, kGate);
                QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
            }
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.waitForFirstRows();
            QVERIFY(!f.isComplete());
            QCOMPARE(f.DBGridEh1->value(0, "n").toInt(), 1);
            f.DBGridEh1TitleBtnClick("n", Qt::DescendingOrder);
            QVERIFY(f.isOpening());
            const int shown = f.DBGridEh1->rowCount();
            QVERIFY(shown >= 3);
            QCOMPARE(f.statusText(), sorting.arg(shown));
            if (pg) {
                QVERIFY(test::waitUntilWaitingForLock(db()));
                QCOMPARE(waitingSessions(), 1);
            } else {
                // The sort has no end: whatever the event loop has queued
                // cannot have brought its rows.
                test::processPostedEvents();
            }
            // Still the old rows, usable, while the sort waits.
            QVERIFY(f.isOpening());
            QCOMPARE(f.DBGridEh1->rowCount(), shown);
            QCOMPARE(f.DBGridEh1->value(0, "n").toInt(), 1);
            f.DBGridEh1->setCurrentRow(2);
            QCOMPARE(f.DBGridEh1->currentValue("n").toInt(), 3);
            // Another order asked for: the first sort is left for it (and
            // stopped on the server beside the window).
            const QVariantList firstSort = pg ? waitingPids() : QVariantList();
            f.DBGridEh1TitleBtnClick("tag", Qt::AscendingOrder);
            QVERIFY(f.isOpening());
            if (pg) {
                QCOMPARE(firstSort.size(), 1);
                // One reading of the sessions a look: a second one, a moment
                // later, may find a session between two statements.
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        const QVariantList waiting = waitingPids();
                        return waiting.size() == 1 && !waiting.contains(firstSort.first());
                    },
                    test::kWorkWaitMs));
                QCOMPARE(waitingSessions(), 1);
                gateShut->release();
                QVERIFY(!gateShut->letGoByItself());
                QVERIFY(test::waitUntilOpened(f));
                QCOMPARE(f.DBGridEh1->sortField(), QStringLiteral("tag"));
                QCOMPARE(f.DBGridEh1->value(0, "tag").toString(), QStringLiteral("T0"));
                QCOMPARE(f.DBGridEh1->value(0, "n").toInt() % 7, 0);
                f.fetchAll();
                QCOMPARE(f.DBGridEh1->rowCount(), 2000);
                QCOMPARE(f.DBGridEh1->value(1999, "tag").toString(), QStringLiteral("T6"));
                QCOMPARE(f.statusText(), QStringLiteral("共有2000条记录，当前处在第1条！"));
            }
            f.close();
            QVERIFY(f.isComplete());
            QVERIFY(!f.isOpening());
        }
        // Closed while the sort waits: nothing is left running.
        if (pg)
            test::seedExec(db(), "SELECT setval('gate_calls', 1)");
        std::unique_ptr<test::AdvisoryLock> gateShut;
        if (pg) {
            gateShut = std::make_unique<test::AdvisoryLock>(*t, kGate);
            QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
        }
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        // A title is there to click once the columns are.
        QTRY_VERIFY_WITH_TIMEOUT(g.DBGridEh1->columnIndex("n") >= 0, test::kWorkWaitMs);
        QVERIFY(!g.isComplete());
        g.DBGridEh1TitleBtnClick("n", Qt::DescendingOrder);
        QVERIFY(g.isOpening());
        if (pg)
            QVERIFY(test::waitUntilWaitingForLock(db()));
        g.close();
        QVERIFY(g.isComplete());
        QVERIFY(!g.isOpening());
        if (pg) {
            // Had closing waited for the statement, the net would have let
            // the lock go; the statement is stopped beside the window.
            QVERIFY(!gateShut->letGoByItself());
            // One reading a look: a session may run a moment's statement of
            // its own afterwards (the stopped statement's rollback, a
            // prepared statement given back), which a second reading would
            // take for a statement left running.
            QVERIFY(QTest::qWaitFor([&] { return activeSessions() == 0; }, test::kWorkWaitMs));
            gateShut->release();
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // On SQLite a window's statement runs to its first row beside the
    // window, in the thread that reads its rows ahead: a statement whose
    // first row is held (a function of it waits at a gate the test holds)
    // leaves show() to return with the columns shown and the status line
    // saying the rows are being read, the event loop goes on, and the rows
    // come, in the statement's order, once the test lets go. A window
    // closed while its statement is held returns at once, the statement
    // stopped beside it. (On a server the window's first rows come with
    // its cursor, as before.)
    void aSqliteOpeningStatementRunsBesideTheWindow()
    {
        if (t->isPostgres())
            QSKIP("the opening statement of a server runs through its cursor");
        QueryWindow::sliceSize = 7;
        HeldGate gate;
        QueryWindow::setReadConnectionFactory([this, &gate](db::Database &) {
            std::unique_ptr<db::Database> d = t->connectAgain();
            gate.holdAt(*d);
            return d;
        });
        // No count beside the rows: the only statement of a window is its reader's.
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        QueryMember m = heldMember();
        m.sql = [] {
            return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 50) "
                           "SELECT held(n) AS n FROM s ORDER BY n DESC",
                           {}};
        };
        ui::MessageRecorder rec;
        auto waitAtTheGate = [&] { return QTest::qWaitFor([&] { return gate.callsSoFar() > 0; }, test::kWorkWaitMs); };
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(waitAtTheGate());
            waitsBesideTheWindow(f);
            if (QTest::currentTestFailed())
                return;
            gate.setOpen(true);
            QVERIFY(test::waitUntilOpened(f));
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
            QCOMPARE(f.DBGridEh1->rowCount(), 50);
            for (int r = 0; r < 50; ++r)
                QCOMPARE(f.DBGridEh1->value(r, "n").toInt(), 50 - r);
            QCOMPARE(f.statusText(), QStringLiteral("共有50条记录，当前处在第1条！"));
            f.close();
        }
        // Closed while its statement is held.
        gate.setOpen(false);
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        QVERIFY(waitAtTheGate());
        QVERIFY(g.isOpening());
        g.close();
        QVERIFY(g.isComplete());
        QVERIFY(!g.isOpening());
        // The statement is stopped where it stands once the gate lets it
        // on, and its connection comes back.
        QCOMPARE(lentReadConnections(), 1);
        gate.setOpen(true);
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        QVERIFY(!gate.letGoByItself);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // On a server the opening statement is declared and its first rows
    // asked for beside the window too: a statement whose rows wait for a
    // lock the test holds leaves the window running, with the columns and
    // the wait shown; the rows come in order once the lock is let go.
    // Closing the window while the statement waits stops it on the server.
    void aServerOpeningStatementRunsBesideTheWindow()
    {
        if (!t->isPostgres())
            QSKIP("a SQLite opening statement is held by a gate of its own");
        constexpr qint64 kGate = 7371;
        QueryWindow::sliceSize = 7;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        QueryMember m = heldMember();
        test::seedExec(db(), "CREATE FUNCTION held(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                  "PERFORM pg_advisory_lock_shared(" + QString::number(kGate) + "); PERFORM pg_advisory_unlock_shared(" +
                  QString::number(kGate) + "); RETURN n; END $$");
        m.sql = [] { return db::Sql{"SELECT held(n) AS n FROM generate_series(1, 50) n ORDER BY n DESC", {}}; };
        auto lockWaiters = [this] {
            QSqlQuery q = db().exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                    "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                                    "wait_event_type = 'Lock'",
                                    {{"me", db::Database::sessionName()}});
            return q.next() ? q.value(0).toInt() : -1;
        };
        ui::MessageRecorder rec;
        {
            test::AdvisoryLock gate(*t, kGate);
            QVERIFY2(gate.isHeld(), qPrintable(gate.error()));
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(test::waitUntilWaitingForLock(db()));
            waitsBesideTheWindow(f);
            if (QTest::currentTestFailed())
                return;
            gate.release();
            QVERIFY(test::waitUntilOpened(f));
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
            QCOMPARE(f.DBGridEh1->rowCount(), 50);
            for (int r = 0; r < 50; ++r)
                QCOMPARE(f.DBGridEh1->value(r, "n").toInt(), 50 - r);
            QCOMPARE(f.statusText(), QStringLiteral("共有50条记录，当前处在第1条！"));
            QVERIFY(!gate.letGoByItself());
            f.close();
        }
        // Closed while its statement waits: the statement is stopped on the
        // server while the lock is still held, and its connection comes back.
        test::AdvisoryLock gate(*t, kGate);
        QVERIFY2(gate.isHeld(), qPrintable(gate.error()));
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        QVERIFY(test::waitUntilWaitingForLock(db()));
        QVERIFY(g.isOpening());
        g.close();
        QVERIFY(g.isComplete());
        QVERIFY(!g.isOpening());
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        QCOMPARE(lockWaiters(), 0);
        QVERIFY(!gate.letGoByItself());
        gate.release();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // A window that opens a new result while rows of the one it shows are
    // still to come: the result left is stopped beside the window, and the
    // new one's connection, as the first show's, is never made in the
    // window's thread (the test holds its making back). The call returns
    // with nothing of the old rows shown and the wait text, the event loop
    // goes on, and the new rows come alone. Closing the window while the new connection is being
    // made leaves nothing behind. On PostgreSQL the rows left are held by a
    // gate the test holds (after the 20th): the statement is cancelled and
    // its connection serves the new result once it has stopped, without a
    // new one. On SQLite the result left has no end.
    void aNewOpeningLeavesTheHeldResultBesideTheWindow()
    {
        const bool pg = t->isPostgres();
        // The connection left comes back as soon as its statement stops,
        // however busy the machine.
        setAwaitStoppedConnectionMs(test::kWorkWaitMs);
        auto bound = qScopeGuard([] { setAwaitStoppedConnectionMs(250); });
        constexpr qint64 kGate = 7381;
        QueryWindow::sliceSize = 7;
        auto making = std::make_shared<ConnectionMaking>(true);
        making->install([this] { return t->connectAgain(); });
        auto made = [making] { return making->made(); };
        auto holdBack = [making](bool on) { making->holdBack(on); };
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        QueryMember m = heldMember();
        db::Sql next;
        if (pg) {
            m.sql = [gated = gatedRows(kGate)] { return gated; };
            next.text = "SELECT n FROM generate_series(101, " + next.bind(120) + ") n";
        } else {
            m.sql = [] {
                return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s) SELECT n AS n FROM s", {}};
            };
            next.text = "WITH RECURSIVE s(n) AS (SELECT 101 UNION ALL SELECT n + 1 FROM s WHERE n < " + next.bind(120) +
                        ") SELECT n AS n FROM s";
        }
        ui::MessageRecorder rec;
        // The window shows the first rows, the rest still to come (on
        // PostgreSQL held at the gate).
        std::unique_ptr<test::AdvisoryLock> gateShut;
        if (pg) {
            gateShut = std::make_unique<test::AdvisoryLock>(*t, kGate);
            QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
        }
        {
            QueryWindow f(m);
            showHeld(f, pg);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(made(), QList<bool>{false});
            holdBack(true);
            f.openResult(next);
            QVERIFY(f.isOpening());
            QCOMPARE(f.DBGridEh1->rowCount(), 0);
            QCOMPARE(f.statusText(), QStringLiteral("正在读取查询结果，请稍候……"));
            eventLoopGoesOn(f);
            if (!pg) {
                // Its connection is still being made: the window waits, and
                // shows nothing of the rows it left.
                QTRY_COMPARE_WITH_TIMEOUT(made().size(), 2, test::kWorkWaitMs);
                QVERIFY(f.isOpening());
                QCOMPARE(f.DBGridEh1->rowCount(), 0);
                making->letOneGo();
            }
            const QString opened = openedOnRows101To120(f);
            QVERIFY2(opened.isEmpty(), qPrintable(opened));
            QCOMPARE(f.statusText(), QStringLiteral("共有20条记录，当前处在第1条！"));
            QCOMPARE(made(), pg ? QList<bool>{false} : (QList<bool>{false, false}));
            QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
            f.close();
        }
        // Closed while the new result's connection is being made.
        holdBack(false);
        making->forget();
        returnReadConnections();
        if (pg)
            test::seedExec(db(), "SELECT setval('held_calls', 1, false)");
        {
            QueryWindow g(m);
            showHeld(g, pg);
            if (QTest::currentTestFailed())
                return;
            holdBack(true);
            g.openResult(next);
            QVERIFY(g.isOpening());
            g.close();
            QVERIFY(g.isComplete());
            QVERIFY(!g.isOpening());
            QCOMPARE(g.DBGridEh1->rowCount(), 0);
            making->letOneGo();
        }
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        // No connection was made in the window's thread, its first show's neither.
        QTRY_COMPARE_WITH_TIMEOUT(made(), pg ? QList<bool>{false} : (QList<bool>{false, false}), test::kWorkWaitMs);
        if (pg) {
            QVERIFY(!gateShut->letGoByItself());
            gateShut->release();
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // On a server, a window that opens a new result has given up waiting
    // for the connection of the result it left (no wait at all here) and
    // has a new one opened, which the test holds back: the connection left
    // comes back once its statement is stopped and serves the window, and
    // the one made afterwards is closed, not lent: it keeps its place until
    // then.
    void theConnectionLeftServesAWindowThatGaveUpWaitingForIt()
    {
        if (!t->isPostgres())
            QSKIP("a SQLite window waits for no connection being stopped");
        setAwaitStoppedConnectionMs(0);
        auto bound = qScopeGuard([] { setAwaitStoppedConnectionMs(250); });
        constexpr qint64 kGate = 7382;
        QueryWindow::sliceSize = 7;
        auto making = std::make_shared<ConnectionMaking>(true);
        making->install([this] { return t->connectAgain(); });
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        QueryMember m = heldMember();
        m.sql = [gated = gatedRows(kGate)] { return gated; };
        db::Sql next;
        next.text = "SELECT n FROM generate_series(101, " + next.bind(120) + ") n";
        ui::MessageRecorder rec;
        test::AdvisoryLock gateShut(*t, kGate);
        QVERIFY2(gateShut.isHeld(), qPrintable(gateShut.error()));
        {
            QueryWindow f(m);
            showHeld(f, true);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(making->made(), QList<bool>{false});
            making->holdBack(true);
            f.openResult(next);
            QVERIFY(f.isOpening());
            // The new connection is being made (held back by the test).
            QTRY_COMPARE_WITH_TIMEOUT(making->made(), (QList<bool>{false, false}), test::kWorkWaitMs);
            const QString opened = openedOnRows101To120(f);
            QVERIFY2(opened.isEmpty(), qPrintable(opened));
            // The window's connection is back; the one still being made
            // holds its place.
            QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 1, test::kWorkWaitMs);
            QCOMPARE(openReadConnections(), 2);
            f.close();
        }
        // The connection made at last is closed by the thread that made it:
        // the pool keeps the one that served the window.
        making->letOneGo();
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        QCOMPARE(openReadConnections(), 1);
        returnReadConnections();
        QCOMPARE(openReadConnections(), 0);
        QVERIFY(!gateShut.letGoByItself());
        gateShut.release();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // A window's first show has its read connection opened beside the
    // window (the test holds its making back): show() returns with no rows
    // and the wait text, the event loop goes on, and the rows come with
    // the user's columns (stored for the user) once the connection is
    // there. A first opening left for another statement before its columns
    // came (the other one's connection there at once) still lays out the
    // user's columns.
    void aFirstShowOpensItsConnectionBesideTheWindow_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("its own rows") << false;
        QTest::newRow("left for another statement") << true;
    }

    void aFirstShowOpensItsConnectionBesideTheWindow()
    {
        QFETCH(bool, replaced);
        addTenMoves();
        QueryMember m = moveMember();
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        auto making = std::make_shared<ConnectionMaking>(false);
        making->install([this] { return t->connectAgain(); });
        auto storedColumns = [this] {
            return db().scalar("SELECT count(*) FROM GridSetTable WHERE UserNo = :u AND FormName = 'FrmFindMove'",
                               {{"u", login().CurrentUserNo}})
                .toInt();
        };
        QCOMPARE(storedColumns(), 0);
        ui::MessageRecorder rec;
        making->holdBack(true);
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.isOpening());
        QVERIFY(!f.isComplete());
        QCOMPARE(f.DBGridEh1->rowCount(), 0);
        QCOMPARE(f.statusText(), QStringLiteral("正在读取查询结果，请稍候……"));
        eventLoopGoesOn(f);
        QTRY_COMPARE_WITH_TIMEOUT(making->made(), QList<bool>{false}, test::kWorkWaitMs);
        QVERIFY(f.isOpening());
        if (replaced) {
            // Another window reads its rows and leaves its connection idle.
            making->holdBack(false);
            {
                QueryMember otherMember = moveMember();
                otherMember.formName = "FrmFindOtherMove";
                QueryWindow other(otherMember);
                other.setAttribute(Qt::WA_DeleteOnClose, false);
                other.show();
                other.fetchAll();
                QCOMPARE(other.DBGridEh1->rowCount(), 10);
                other.close();
            }
            db::Sql late = f.openingStatement();
            f.openResult(late);
            making->letOneGo();
        } else {
            making->letOneGo();
        }
        QVERIFY(test::waitUntilOpened(f));
        f.fetchAll();
        QVERIFY(f.isComplete());
        QCOMPARE(f.DBGridEh1->rowCount(), 10);
        QCOMPARE(f.DBGridEh1->value(0, "RelationNo").toString(), QStringLiteral("R0"));
        QVERIFY(f.DBGridEh1->columnIndex("RelationNo") >= 0);
        QVERIFY(storedColumns() > 0);
        QCOMPARE(f.statusText(), QStringLiteral("共有10条记录，当前处在第1条！"));
        f.close();
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        // No connection was made in the window's thread.
        QVERIFY(!making->made().contains(true));
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // A server statement still being planned after the first slice (the
    // table it reads is locked by the test, so the planner waits): the
    // window does not wait for its columns. Whether it is the window's
    // opening or a new result of a window showing rows, the window goes on
    // with no rows and the wait text, without columns (or with the user's,
    // once the window has them), and lays out the columns and shows the
    // rows once the test lets the table go.
    void aStatementStillPlannedShowsItsColumnsWhenTheyCome_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::newRow("the window's opening") << true;
        QTest::newRow("a new result") << false;
    }

    void aStatementStillPlannedShowsItsColumnsWhenTheyCome()
    {
        QFETCH(bool, opening);
        if (!t->isPostgres())
            QSKIP("SQLite knows a statement's columns once it is prepared");
        std::unique_ptr<SideConnection> countPlace;
        const db::Sql planned = plannedRows(QStringLiteral("n, tag"), countPlace);
        QVERIFY(countPlace);
        QueryMember m = plannedMember();
        if (opening)
            m.sql = [planned] { return planned; };
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        std::unique_ptr<db::Database> holder = t->connectAgain();
        auto lockTable = [&] {
            holder->begin();
            holder->exec("LOCK TABLE planned_rows IN ACCESS EXCLUSIVE MODE");
        };
        if (opening) {
            lockTable();
            f.show();
        } else {
            f.show();
            f.waitForFirstRows();
            QVERIFY(f.DBGridEh1->rowCount() >= 7);
            lockTable();
            f.openResult(planned);
        }
        QVERIFY(test::waitUntilWaitingForLock(db()));
        eventLoopGoesOn(f);
        QVERIFY(f.isOpening());
        QVERIFY(!f.isComplete());
        QCOMPARE(f.DBGridEh1->rowCount(), 0);
        // No columns yet, or the window's own while they are not known.
        QCOMPARE(f.DBGridEh1->columnIndex("tag") >= 0, !opening);
        QCOMPARE(f.statusText(), QStringLiteral("正在读取查询结果，请稍候……"));
        holder->rollback();
        QTRY_VERIFY_WITH_TIMEOUT(f.DBGridEh1->columnIndex("tag") >= 0, test::kWorkWaitMs);
        QVERIFY(test::waitUntilOpened(f));
        f.fetchAll();
        QVERIFY(f.isComplete());
        QCOMPARE(f.DBGridEh1->rowCount(), 30);
        for (int r = 0; r < 30; ++r)
            QCOMPARE(f.DBGridEh1->value(r, "tag").toString(), QStringLiteral("P%1").arg(r + 1));
        QCOMPARE(f.statusText(), QStringLiteral("共有30条记录，当前处在第1条！"));
        f.close();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // A title click while a new result's columns are still to come (its
    // statement waits for a table the test holds before it has a plan):
    // the window keeps the click, a second in place of the first, and once
    // the columns come sorts the result by the field clicked when the new
    // result has it; a field it lacks sorts nothing and says nothing, and
    // a statement opened after the click drops it.
    void aTitleClickWaitsForTheColumnsOfANewResult_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<bool>("sorted");
        QTest::newRow("a field of the new result") << QStringLiteral("n, tag") << false << true;
        QTest::newRow("a field the new result lacks") << QStringLiteral("n, 'Q' || n AS other") << false << false;
        QTest::newRow("opened again after the click") << QStringLiteral("n, tag") << true << false;
    }

    void aTitleClickWaitsForTheColumnsOfANewResult()
    {
        QFETCH(QString, select);
        QFETCH(bool, reopened);
        QFETCH(bool, sorted);
        if (!t->isPostgres())
            QSKIP("SQLite knows a statement's columns once it is prepared");
        std::unique_ptr<SideConnection> countPlace;
        const db::Sql planned = plannedRows(select, countPlace);
        QVERIFY(countPlace);
        const QueryMember m = plannedMember();
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QVERIFY(f.DBGridEh1->rowCount() >= 7);
        std::unique_ptr<db::Database> holder = t->connectAgain();
        holder->begin();
        holder->exec("LOCK TABLE planned_rows IN ACCESS EXCLUSIVE MODE");
        f.openResult(planned);
        QVERIFY(test::waitUntilWaitingForLock(db()));
        eventLoopGoesOn(f);
        QVERIFY(f.isOpening());
        QCOMPARE(f.DBGridEh1->rowCount(), 0);
        // The user clicks the titles the window still shows.
        QHeaderView *header = f.DBGridEh1->view()->horizontalHeader();
        const int nColumn = f.DBGridEh1->columnIndex("n"), tagColumn = f.DBGridEh1->columnIndex("tag");
        QVERIFY(nColumn >= 0 && tagColumn >= 0);
        emit header->sectionClicked(nColumn);
        emit header->sectionClicked(tagColumn);
        QVERIFY(f.isOpening());
        if (reopened) {
            f.openResult(planned);
            QVERIFY(f.isOpening());
        }
        holder->rollback();
        QVERIFY(test::waitUntilOpened(f));
        f.fetchAll();
        QVERIFY(f.isComplete());
        QCOMPARE(f.DBGridEh1->rowCount(), 30);
        QStringList tags;
        for (int n = 1; n <= 30; ++n)
            tags << QStringLiteral("P%1").arg(n);
        if (sorted) {
            std::sort(tags.begin(), tags.end());
            for (int r = 0; r < 30; ++r)
                QCOMPARE(f.DBGridEh1->value(r, "tag").toString(), tags[r]);
            QCOMPARE(f.DBGridEh1->sortField(), QStringLiteral("tag"));
            QCOMPARE(f.DBGridEh1->sortOrder(), Qt::AscendingOrder);
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), f.DBGridEh1->columnIndex("tag"));
        } else {
            for (int r = 0; r < 30; ++r)
                QCOMPARE(f.DBGridEh1->value(r, "n").toInt(), r + 1);
            QCOMPARE(f.DBGridEh1->sortField(), QString());
        }
        QCOMPARE(f.statusText(), QStringLiteral("共有30条记录，当前处在第1条！"));
        QCOMPARE(f.currentStatement().text, planned.text);
        f.close();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // A new search asked for while a sort of a partial result runs: the
    // window starts it at once while the sort is stopped beside it, the
    // search's rows replace the old, and the sort's connection goes back to
    // the read connections once the sort has stopped. On PostgreSQL the
    // sort waits at a gate and, when cancelled, at a second gate before it
    // ends (a stop that waited would hold the window until the test's net
    // let the gate go); the search's own statement waits for a table the
    // test holds before it even has a plan, and the window still goes on.
    // On SQLite the sort has no end.
    void aSearchLeavesARunningSortBesideTheWindow()
    {
        QueryWindow::sliceSize = 3;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        constexpr qint64 kGate = 7353, kStopGate = 7354;
        test::seedExec(db(), "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES "
                  "('n', '序号', 'integer', 0), ('tag', '标记', 'string', 10)");
        ui::MessageRecorder rec;
        const bool pg = t->isPostgres();
        QueryMember m;
        m.formName = "FrmFindStubborn";
        m.caption = "排序";
        m.sqlFlag = "2";
        db::Sql search;
        if (pg) {
            test::seedExec(db(), "CREATE SEQUENCE stubborn_calls");
            // Once cancelled, the sort stops only when the second gate
            // opens, however often it is cancelled meanwhile: a reader that
            // stops a statement may send its cancel more than once (the
            // statement was still being declared, then a slice was asked
            // for), and a later cancel must not cut the stop short. The
            // server takes a cancel wherever PL/pgSQL looks for one: while
            // the function waits, but also before each statement, where a
            // handler that caught the cancel before has begun and the block
            // it enters has not: a second cancel that lands there (the
            // session held up between the two on a busy machine) would end
            // the function. So the waits sit inside blocks of their own, each
            // of which waits at the second gate again when a cancel gets
            // past the one inside it: a cancel between two statements is
            // taken one block further out, any number while it waits by the
            // innermost.
            test::seedExec(db(), "CREATE FUNCTION stopping() RETURNS void LANGUAGE plpgsql AS $$ BEGIN LOOP BEGIN "
                                 "PERFORM pg_advisory_lock_shared(" + QString::number(kStopGate) +
                                     "); PERFORM pg_advisory_unlock_shared(" + QString::number(kStopGate) +
                                     "); RETURN; EXCEPTION WHEN query_canceled THEN NULL; END; END LOOP; END $$");
            QString held = "BEGIN PERFORM pg_advisory_lock_shared(" + QString::number(kGate) +
                           "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGate) +
                           "); RETURN n; EXCEPTION WHEN query_canceled THEN PERFORM stopping(); END;";
            for (int i = 0; i < 4; ++i)
                held = "BEGIN " + held + " EXCEPTION WHEN query_canceled THEN PERFORM stopping(); END;";
            test::seedExec(db(), "CREATE FUNCTION stubborn(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ "
                                 "BEGIN IF nextval('stubborn_calls') > 300 THEN " +
                                     held + " RAISE EXCEPTION USING ERRCODE = 'query_canceled'; END IF; RETURN n; END $$");
            test::seedExec(db(), "CREATE TABLE searched_rows (n integer, tag varchar(10))");
            test::seedExec(db(), "INSERT INTO searched_rows SELECT n, 'S' || n FROM generate_series(1, 50) n");
            m.sql = [] {
                return db::Sql{"SELECT stubborn(n) AS n, 'T' || (n % 7) AS tag FROM generate_series(1, 2000) n", {}};
            };
            search.text = "SELECT n, tag FROM searched_rows WHERE n <= " + search.bind(50) + " ORDER BY n";
        } else {
            m.sql = [] {
                return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s) "
                               "SELECT n AS n, 'T' || (n % 7) AS tag FROM s",
                               {}};
            };
            search.text = "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
                          search.bind(50) + ") SELECT n AS n, 'S' || n AS tag FROM s";
        }
        m.quickQuery = [search](QueryWindow *) -> std::optional<db::Sql> { return search; };
        auto lockWaiters = [this] {
            QVariantList pids;
            QSqlQuery q = db().exec("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                                    "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                                    "wait_event_type = 'Lock'",
                                    {{"me", db::Database::sessionName()}});
            while (q.next())
                pids << q.value(0).toInt();
            return pids;
        };
        std::unique_ptr<test::AdvisoryLock> gate, stopGate;
        if (pg) {
            gate = std::make_unique<test::AdvisoryLock>(*t, kGate);
            stopGate = std::make_unique<test::AdvisoryLock>(*t, kStopGate);
            QVERIFY2(gate->isHeld() && stopGate->isHeld(), qPrintable(gate->error() + stopGate->error()));
        }
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.waitForFirstRows();
            QVERIFY(!f.isComplete());
            f.DBGridEh1TitleBtnClick("n", Qt::DescendingOrder);
            QVERIFY(f.isOpening());
            const int shown = f.DBGridEh1->rowCount();
            QVariant sortPid;
            if (pg) {
                QVERIFY(test::waitUntilWaitingForLock(db()));
                const QVariantList waiting = lockWaiters();
                QCOMPARE(waiting.size(), 1);
                sortPid = waiting.first();
            } else {
                test::processPostedEvents();
            }
            QVERIFY(f.isOpening());
            // The opening result the sort left is stopped: only the sort's
            // connection is out.
            QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 1, test::kWorkWaitMs);
            std::unique_ptr<db::Database> holder;
            if (pg) {
                // The search's table is held: its statement cannot even be planned.
                holder = t->connectAgain();
                holder->begin();
                holder->exec("LOCK TABLE searched_rows IN ACCESS EXCLUSIVE MODE");
            }
            // 快速查询 while the sort runs: the window goes on at once.
            f.dxBarButton7Click();
            QVERIFY(f.isOpening());
            QCOMPARE(f.statusText(), QStringLiteral("正在读取查询结果，请稍候……（仍显示原有的%1条记录）").arg(shown));
            QCOMPARE(f.DBGridEh1->rowCount(), shown);
            QCOMPARE(f.DBGridEh1->value(0, "n").toInt(), 1);
            if (pg) {
                // The sort, cancelled, waits at the second gate; the search
                // (and, once its first turn came, its count) waits for its
                // table, so the sort may not be among the first two waiters.
                QTRY_VERIFY_WITH_TIMEOUT(lockWaiters().contains(sortPid) && lockWaiters().size() >= 2,
                                         test::kWorkWaitMs);
                QVERIFY(f.isOpening());
                QCOMPARE(lentReadConnections(), 2);
                holder->rollback();
            }
            QVERIFY(test::waitUntilOpened(f));
            f.fetchAll();
            QVERIFY(f.isComplete());
            QCOMPARE(f.DBGridEh1->rowCount(), 50);
            QCOMPARE(f.DBGridEh1->value(0, "tag").toString(), QStringLiteral("S1"));
            QCOMPARE(f.DBGridEh1->value(49, "n").toInt(), 50);
            QCOMPARE(f.statusText(), QStringLiteral("共有50条记录，当前处在第1条！"));
            if (pg) {
                // The search's connection is back; the sort's is still out
                // while the sort stops.
                QCOMPARE(lentReadConnections(), 1);
                // A cancel request is a connection of its own and may land
                // late; the sort, catching it, is waiting at its gate again
                // a moment later.
                QTRY_COMPARE_WITH_TIMEOUT(lockWaiters(), QVariantList{sortPid}, test::kWorkWaitMs);
                QVERIFY(!gate->letGoByItself() && !stopGate->letGoByItself());
                stopGate->release();
            }
            QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
            QVERIFY(openReadConnections() <= 1);
            if (pg)
                QCOMPARE(db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                     "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND "
                                     "state <> 'idle'",
                                     {{"me", db::Database::sessionName()}})
                             .toInt(),
                         0);
            f.close();
        }
        if (pg)
            gate->release();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }

    // A title click on a whole result sorts the rows held: the same rows as
    // a stable sort of the values read, in either direction.
    // A title click on a partial result, the connection it leaves still
    // being stopped: the read connection it needs is opened by a thread
    // beside the window, never in the window's thread. The click returns
    // with the window sorting and its rows shown until that connection is
    // there (the test holds its making back), then the sorted rows come. A
    // window closed while its connection is being made leaves nothing lent.
    // On a server the sort takes the connection it left once its statement
    // is stopped (a new session would be slower to sort): no connection is
    // made, whether the window waits for its rows or asks for them all at
    // once, and one closed meanwhile leaves that connection to the pool.
    void aTitleClickOpensItsConnectionBesideTheWindow()
    {
        const bool pg = t->isPostgres();
        // The connection left comes back as soon as its statement stops,
        // however busy the machine.
        setAwaitStoppedConnectionMs(test::kWorkWaitMs);
        auto bound = qScopeGuard([] { setAwaitStoppedConnectionMs(250); });
        for (int i = 0; i < 12; ++i)
            addMove(QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                    QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), 1, QStringLiteral("I%1").arg(i), i + 1);
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 3;
        // No count beside the rows: every connection made is a reader's.
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        auto making = std::make_shared<ConnectionMaking>(false);
        making->install([this] { return t->connectAgain(); });
        auto made = [making] { return making->made(); };
        const QString sorting = QStringLiteral("正在排序，请稍候……（仍显示原有的%1条记录）");
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.waitForFirstRows();
            QVERIFY(!f.isComplete());
            QCOMPARE(f.DBGridEh1->rowCount(), 3);
            QCOMPARE(made().size(), 1);
            making->holdBack(true);
            f.DBGridEh1TitleBtnClick("RelationNo", Qt::DescendingOrder);
            QVERIFY(f.isOpening());
            QVERIFY(!f.isComplete());
            QCOMPARE(f.DBGridEh1->rowCount(), 3);
            QCOMPARE(f.statusText(), sorting.arg(3));
            if (pg)
                QCOMPARE(lentReadConnections(), 2);  // the one being stopped and the sort's
            if (!pg) {
                QTRY_COMPARE_WITH_TIMEOUT(made().size(), 2, test::kWorkWaitMs);
                QCOMPARE(made(), (QList<bool>{false, false}));
                // Held back, the connection is not there: the window still sorts.
                test::processPostedEvents();
                QVERIFY(f.isOpening());
                QCOMPARE(f.DBGridEh1->value(0, "RelationNo").toString(), QStringLiteral("R00"));
            }
            making->letOneGo();
            QVERIFY(test::waitUntilOpened(f));
            if (pg)
                QCOMPARE(made(), QList<bool>{false});
            f.fetchAll();
            QVERIFY(f.isComplete());
            QCOMPARE(f.DBGridEh1->rowCount(), 12);
            QCOMPARE(f.DBGridEh1->sortField(), QStringLiteral("RelationNo"));
            QCOMPARE(f.DBGridEh1->value(0, "RelationNo").toString(), QStringLiteral("R11"));
            QCOMPARE(f.DBGridEh1->value(11, "RelationNo").toString(), QStringLiteral("R00"));
            f.close();
        }
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        // Closed while its connection is being made.
        returnReadConnections();
        making->forget();
        making->holdBack(false);
        {
            QueryWindow g(m);
            g.setAttribute(Qt::WA_DeleteOnClose, false);
            g.show();
            g.waitForFirstRows();
            QVERIFY(!g.isComplete());
            making->holdBack(true);
            g.DBGridEh1TitleBtnClick("RelationNo", Qt::DescendingOrder);
            QVERIFY(g.isOpening());
            if (!pg) {
                QTRY_COMPARE_WITH_TIMEOUT(made().size(), 2, test::kWorkWaitMs);
                QCOMPARE(made(), (QList<bool>{false, false}));
            }
            g.close();
            QVERIFY(g.isComplete());
            QVERIFY(!g.isOpening());
            QCOMPARE(g.DBGridEh1->rowCount(), 3);
            making->letOneGo();
        }
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        if (pg) {
            QCOMPARE(made(), QList<bool>{false});
            QCOMPARE(openReadConnections(), 1);
            // Every row asked for while the sort waits for the connection
            // it left: that connection, at once.
            QueryWindow h(m);
            h.setAttribute(Qt::WA_DeleteOnClose, false);
            h.show();
            QVERIFY(!h.isComplete());
            h.DBGridEh1TitleBtnClick("RelationNo", Qt::DescendingOrder);
            QVERIFY(h.isOpening());
            h.fetchAll();
            QVERIFY(h.isComplete());
            QCOMPARE(h.DBGridEh1->rowCount(), 12);
            QCOMPARE(h.DBGridEh1->value(0, "RelationNo").toString(), QStringLiteral("R11"));
            QCOMPARE(made(), QList<bool>{false});
            h.close();
            QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        }
        QueryWindow::setReadConnectionFactory({});
    }

    void sortOfAWholeResult_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("text") << "ItemNo";
        QTest::newRow("number") << "ItemMoveInQuantity";
        QTest::newRow("date") << "ItemMoveDate";
        QTest::newRow("nulls (no such item)") << "ItemName";
    }

    void sortOfAWholeResult()
    {
        QFETCH(QString, field);
        for (int i = 0; i < 40; ++i)
            addMove(QStringLiteral("2024-%1-%2").arg(i % 3 + 1, 2, 10, QLatin1Char('0')).arg(i % 9 + 1, 2, 10, QLatin1Char('0')),
                    QStringLiteral("R%1").arg(i), 1, i % 2 ? QStringLiteral("i%1").arg(i % 7) : QStringLiteral("I%1").arg(i % 5),
                    (i * 37) % 11 + 0.25 * (i % 4));
        QueryMember m = moveMember(QStringLiteral("RelationNo"));
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QVERIFY(f.DBGridEh1->hasField(field));
        QList<QVariantList> ref;
        for (int r = 0; r < f.DBGridEh1->rowCount(); ++r)
            ref << f.DBGridEh1->rowValues(r);
        const int fi = f.DBGridEh1->fieldIndex(field);
        const int no = f.DBGridEh1->fieldIndex("RelationNo");
        auto cmp = [](const QVariant &a, const QVariant &b) {
            const bool an = a.isNull(), bn = b.isNull();
            if (an || bn)
                return an == bn ? 0 : (an ? -1 : 1);
            if (IsNumericValue(a) && IsNumericValue(b))
                return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        };
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
            std::stable_sort(ref.begin(), ref.end(), [&](const QVariantList &a, const QVariantList &b) {
                const int c = cmp(a[fi], b[fi]);
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            f.DBGridEh1TitleBtnClick(field, order);
            QCOMPARE(f.DBGridEh1->sortField(), field);
            for (int r = 0; r < ref.size(); ++r)
                QCOMPARE(f.DBGridEh1->value(r, "RelationNo"), ref[r][no]);
        }
        f.close();
    }

    // Ten query windows with results still loading: the program borrows at
    // most its few read connections, the windows that find none read their
    // whole result at once, and a window gives its connection back with
    // the last row. On the server: this program's sessions besides the
    // test's own stay at the shared one and the read connections.
    void tenWindowsShareAFewConnections()
    {
        addTenMoves();
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 3;
        auto sessions = [this] {
            // This program's connections other than the test's own handle.
            return db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                               "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid()",
                               {{"me", db::Database::sessionName()}})
                .toInt();
        };
        // Who they are, for a failure's message: every session of this
        // program on the server, whatever its database.
        auto whoIsThere = [this] {
            QStringList rows;
            QSqlQuery q = db().exec("SELECT pid || ' ' || coalesce(datname, '-') || ' ' || "
                                    "coalesce(to_char(backend_start, 'HH24:MI:SS.MS'), '-') || ' ' || "
                                    "coalesce(state, '-') || ' ' || coalesce(wait_event_type || ':' || wait_event, '-') || ' ' || "
                                    "coalesce(to_char(state_change, 'HH24:MI:SS.MS'), '-') || ' ' || "
                                    "coalesce(left(query, 60), '-') || "
                                    "CASE WHEN pid = pg_backend_pid() THEN ' (the test)' ELSE '' END "
                                    "FROM pg_stat_activity WHERE split_part(application_name, ' ', 1) = :me "
                                    "ORDER BY backend_start",
                                    {{"me", db::Database::sessionName()}});
            while (q.next())
                rows << q.value(0).toString();
            return QStringLiteral("%1 read connection(s) open; sessions:\n").arg(openReadConnections()) +
                   rows.join(QLatin1Char('\n'));
        };
        std::vector<std::unique_ptr<QueryWindow>> windows;
        for (int i = 0; i < 10; ++i) {
            windows.push_back(std::make_unique<QueryWindow>(m));
            windows.back()->setAttribute(Qt::WA_DeleteOnClose, false);
            windows.back()->show();
        }
        QVERIFY(openReadConnections() <= readConnectionLimit());
        // The windows beyond the connections wait for one, their columns
        // shown, rather than read their whole results at once.
        int loading = 0, waiting = 0;
        for (const auto &w : windows) {
            loading += !w->isComplete() && !w->isWaitingForConnection();
            if (w->isWaitingForConnection()) {
                ++waiting;
                QCOMPARE(w->DBGridEh1->rowCount(), 0);
                QVERIFY(w->DBGridEh1->columnIndex("ItemMoveInQuantity") >= 0);
                QCOMPARE(w->statusText(), QStringLiteral("其它查询窗口正在读取资料，本窗口稍后读取，请稍候……"));
            }
        }
        QVERIFY(loading <= readConnectionLimit());
        QVERIFY(waiting >= 10 - readConnectionLimit());
        if (t->isPostgres())
            QVERIFY2(sessions() <= 1 + readConnectionLimit(), qPrintable(QString::number(sessions())));
        for (const auto &w : windows)
            QTRY_VERIFY_WITH_TIMEOUT(w->isComplete(), test::kWorkWaitMs);
        for (const auto &w : windows) {
            QCOMPARE(w->DBGridEh1->rowCount(), 10);
            QCOMPARE(w->statusText(), QStringLiteral("共有10条记录，当前处在第1条！"));
        }
        // Every result read: one idle connection is kept for the next.
        QVERIFY(openReadConnections() <= 1);
        if (t->isPostgres()) {
            // Waited for here rather than by QTRY, whose own report of a
            // state reached late would leave out who was there.
            const bool few = QTest::qWaitFor([&] { return sessions() <= 2; }, test::kWorkWaitMs);
            QVERIFY2(few, qPrintable(whoIsThere()));
        }
        for (const auto &w : windows)
            w->close();
    }

    // A lease given back while a thread of its own still opens its
    // connection (its window closed, or served by a connection stopped
    // aside) leaves that connection a place of the pool until the thread
    // has closed it: the program never holds more read connections than
    // it lends, and none stays once the threads are done. The test holds
    // the threads at the connect.
    void aConnectionOpenedForNobodyKeepsItsPlaceUntilClosed()
    {
        auto making = std::make_shared<ConnectionMaking>(false);
        making->install([this] { return t->connectAgain(); });
        making->holdBack(true);
        std::vector<std::unique_ptr<ReadLease>> leases;
        for (int i = 0; i < 2; ++i) {
            leases.push_back(borrowReadConnectionAside({}));
            QVERIFY(leases.back());
            QVERIFY(!leases.back()->ready());
        }
        QTRY_COMPARE_WITH_TIMEOUT(making->made(), (QList<bool>{false, false}), test::kWorkWaitMs);
        leases.clear();
        // Both connections still come: every place stays taken.
        QCOMPARE(lentReadConnections(), 2);
        QCOMPARE(openReadConnections(), 2);
        QVERIFY(!readConnectionToSpare());
        QVERIFY(!borrowReadConnection({}));
        QVERIFY(!borrowReadConnectionAside({}));
        QCOMPARE(making->made().size(), 2);
        // One made and closed by its thread: its place is free again, and
        // one more is lent (made here, not held).
        making->letOneGo();
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 1, test::kWorkWaitMs);
        {
            std::unique_ptr<ReadLease> lease = borrowReadConnection({});
            QVERIFY(lease);
            QCOMPARE(making->made(), (QList<bool>{false, false, true}));
            QCOMPARE(lentReadConnections(), 2);
            QVERIFY(!borrowReadConnection({}));
        }
        making->letOneGo();
        QTRY_COMPARE_WITH_TIMEOUT(lentReadConnections(), 0, test::kWorkWaitMs);
        // The lease's connection is kept idle for the next; nothing else.
        QCOMPARE(openReadConnections(), 1);
        if (t->isPostgres())
            QTRY_COMPARE_WITH_TIMEOUT(
                db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                            "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid()",
                            {{"me", db::Database::sessionName()}})
                    .toInt(),
                2, test::kWorkWaitMs);
        QCOMPARE(making->made().size(), 3);
    }

    // The windows reading take turns a slice each, however short the
    // turn: each shows its whole result in the order of its statement; a
    // window closed, sorted or read to its end at once while the others
    // read or wait leaves them going.
    void windowsTakeTurns()
    {
        for (int i = 0; i < 12; ++i)
            addMove(QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                    QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), 1, QStringLiteral("I%1").arg(i), i + 1);
        QueryMember m = moveMember(QStringLiteral("RelationNo"));
        QueryWindow::sliceSize = 1;
        const qint64 turn = QueryWindow::turnNsecs;
        QueryWindow::turnNsecs = 1;
        std::vector<std::unique_ptr<QueryWindow>> windows;
        for (int i = 0; i < 6; ++i) {
            windows.push_back(std::make_unique<QueryWindow>(m));
            windows.back()->setAttribute(Qt::WA_DeleteOnClose, false);
            windows.back()->show();
        }
        QVERIFY(!windows[0]->isComplete());
        // One waiting sorted by a title click, one waiting read to its end
        // at once, one closed while it reads.
        std::vector<QueryWindow *> waiting;
        for (const auto &w : windows)
            if (w->isWaitingForConnection())
                waiting.push_back(w.get());
        QVERIFY(waiting.size() >= 2);
        QueryWindow *sorted = waiting[0], *whole = waiting[1];
        sorted->DBGridEh1TitleBtnClick("ItemMoveInQuantity", Qt::DescendingOrder);
        QVERIFY(sorted->isWaitingForConnection());
        whole->fetchAll();
        QVERIFY(whole->isComplete());
        QCOMPARE(whole->DBGridEh1->rowCount(), 12);
        QVERIFY(!windows[1]->isComplete());
        windows[1]->close();
        for (const auto &w : windows)
            if (w.get() != windows[1].get())
                QTRY_VERIFY_WITH_TIMEOUT(w->isComplete(), test::kWorkWaitMs);
        QueryWindow::turnNsecs = turn;
        for (const auto &w : windows) {
            if (w.get() == windows[1].get())
                continue;
            QCOMPARE(w->DBGridEh1->rowCount(), 12);
            for (int r = 0; r < 12; ++r)
                QCOMPARE(w->DBGridEh1->value(r, "RelationNo").toString(),
                         w.get() == sorted ? QStringLiteral("R%1").arg(11 - r, 2, 10, QLatin1Char('0'))
                                           : QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0')));
        }
        QCOMPARE(sorted->DBGridEh1->sortField(), QStringLiteral("ItemMoveInQuantity"));
        for (const auto &w : windows)
            w->close();
    }
};

KELVO_TEST_MAIN(TestQueryWaits)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_querywaits.moc"
