// KELVO_DB_TEST
// The window of a long wait for the database server, for work that may take
// long by itself (the ledger rebuild of a large firm runs under a longer
// bound of an answer): once the usual bound has passed and the server says
// it is still working, the window shows the time and 取消, as for any
// statement; 取消 stops the work on the server and leaves the data as it
// was. The statement here waits for a table another workstation holds
// locked, until the test lets it go or cancels.
#include "core/ledgerrebuild.h"
#include "core/stockposting.h"
#include "db/answerwatch.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/dbbusywait.h"
#include "platform/frmwait.h"
#include "testdb.h"
#include "waits.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

class TestDbBusyWait : public QObject {
    Q_OBJECT
private:
    int savedBound = 0;

    static int ledgerRows(db::Database &db) { return db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toInt(); }

private slots:
    void init() { savedBound = db::Database::answerBound(); }
    void cleanup()
    {
        db::Database::setAnswerBound(savedBound);
        db::AnswerWatch::setBusyHook({});
    }

    void longWorkShowsTheWait_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the other lets go") << false;
        QTest::newRow("cancelled") << true;
    }
    void longWorkShowsTheWait()
    {
        QFETCH(bool, cancel);
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        // A ledger row no document wrote: a rebuild that runs leaves it out.
        test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, WarehouseNo, ItemNo, MoveCase) "
                "VALUES ('2026-01-05', 'QT1', 'W1', 'A', '其它入库')");
        ui::installDbBusyWait();
        db::Database::setAnswerBound(t.isPostgres() ? 300 : 1);
        if (!t.isPostgres()) {
            // No server to ask: the work just runs, without the window.
            bool shown = false;
            QTimer poll;
            poll.setInterval(5);
            connect(&poll, &QTimer::timeout, this,
                    [&] { shown = shown || qobject_cast<ui::TfrmDbBusy *>(QApplication::activeModalWidget()); });
            poll.start();
            QCOMPARE(rebuildItemMoves(db, posting::PostingOptions()), 0);
            QVERIFY(!shown);
            QCOMPARE(ledgerRows(db), 0);
            return;
        }
        auto holder = t.connectAgain();
        holder->begin();
        holder->exec("LOCK TABLE ItemMoveTable IN ACCESS EXCLUSIVE MODE");
        auto letGo = [&] {
            if (holder->inTransaction())
                holder->rollback();
        };
        auto letGoAtLast = qScopeGuard(letGo);
        // The window is looked for while the rebuild waits; a rebuild seen
        // waiting for the lock that stops waiting without showing it (cut
        // some other way) is let go, so that the test fails on what follows.
        QString shownText;
        bool found = false;
        bool seenWaiting = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (found)
                return;
            if (auto *wait = qobject_cast<ui::TfrmDbBusy *>(QApplication::activeModalWidget())) {
                found = true;
                shownText = wait->Label1->text();
                if (cancel) {
                    wait->CancelButton->click();
                    QVERIFY(!wait->CancelButton->isEnabled());
                } else {
                    letGo();
                }
            } else {
                const bool waiting = holder->scalar("SELECT count(*) FROM pg_locks WHERE NOT granted").toInt() > 0;
                if (seenWaiting && !waiting) {
                    found = true;
                    letGo();
                }
                seenWaiting = seenWaiting || waiting;
            }
        });
        poll.start();
        if (cancel) {
            try {
                rebuildItemMoves(db, posting::PostingOptions());
                QFAIL("the rebuild ran to its end");
            } catch (const db::DbError &e) {
                QCOMPARE(e.code(), QStringLiteral("57014"));
                QVERIFY(!e.isConnectionLost());
                QVERIFY2(e.message().contains(QStringLiteral("已取消")), qPrintable(e.message()));
            }
        } else {
            QCOMPARE(rebuildItemMoves(db, posting::PostingOptions()), 0);
        }
        QVERIFY2(shownText.contains(QStringLiteral("数据库正在处理")), qPrintable(shownText));
        QVERIFY(!db.isConnectionLost());
        QVERIFY(!db.inTransaction());
        letGo();
        QCOMPARE(ledgerRows(db), cancel ? 1 : 0);
        if (cancel)
            QCOMPARE(rebuildItemMoves(db, posting::PostingOptions()), 0);
        QCOMPARE(ledgerRows(db), 0);
    }

    // Work with a progress window of its own: the wait of its statement
    // shows there (its time and 取消), and no second window opens over it;
    // 取消 there stops the statement on the server and the data stay as
    // they were. The window's own caller takes no 取消 of its own (a
    // window without one) or does: either way 取消 is offered for the wait.
    void progressWindowShowsTheWait_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("a window without 取消 of its own") << false;
        QTest::newRow("a cancellable window") << true;
    }
    void progressWindowShowsTheWait()
    {
        QFETCH(bool, cancellable);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("no server to wait for");
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, WarehouseNo, ItemNo, MoveCase) "
                "VALUES ('2026-01-05', 'QT1', 'W1', 'A', '其它入库')");
        ui::installDbBusyWait();
        db::Database::setAnswerBound(30 * 60 * 1000);
        auto holder = t.connectAgain();
        holder->exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(test::kWorkWaitMs));
        holder->begin();
        holder->exec("LOCK TABLE ItemMoveTable IN ACCESS EXCLUSIVE MODE");
        auto letGo = qScopeGuard([&] {
            if (holder->inTransaction())
                holder->rollback();
        });
        bool secondWindow = false, clicked = false;
        QString shown;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            secondWindow = secondWindow || qobject_cast<ui::TfrmDbBusy *>(QApplication::activeModalWidget());
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *f = qobject_cast<ui::TfrmWait *>(w);
                if (!clicked && f && f->showsWait() && f->CancelButton->isVisible() && f->CancelButton->isEnabled()) {
                    clicked = true;
                    shown = f->Label1->text();
                    QTest::mouseClick(f->CancelButton, Qt::LeftButton);
                }
            }
        });
        poll.start();
        try {
            ui::WaitWindow wait(nullptr, QString(), cancellable);
            rebuildItemMoves(db, posting::PostingOptions());
            QFAIL("the rebuild ran to its end");
        } catch (const db::DbError &e) {
            QVERIFY(e.isCancelled());
            QVERIFY(!e.isConnectionLost());
        }
        poll.stop();
        QVERIFY(clicked);
        QVERIFY(!secondWindow);
        QVERIFY2(shown.contains(QStringLiteral("数据库正在处理")), qPrintable(shown));
        QVERIFY(!db.inTransaction());
        holder->rollback();
        QCOMPARE(ledgerRows(db), 1);
        // Once it is gone, a wait shows in its own window again.
        bool busyShown = false;
        db::AnswerWatch::setBusyHook([&](db::AnswerWatch::Busy &busy) {
            busyShown = true;
            QVERIFY(QTest::qWaitFor([&] { return busy.done(); }, test::kWorkWaitMs));
        });
        holder->begin();
        holder->exec("LOCK TABLE ItemMoveTable IN ACCESS EXCLUSIVE MODE");
        QTimer release;
        release.setInterval(20);
        connect(&release, &QTimer::timeout, this, [&] {
            if (busyShown && holder->inTransaction())
                holder->rollback();
        });
        release.start();
        QCOMPARE(rebuildItemMoves(db, posting::PostingOptions()), 0);
        QVERIFY(busyShown);
        QCOMPARE(ledgerRows(db), 0);
    }
};

KELVO_TEST_MAIN(TestDbBusyWait)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_dbbusywait.moc"
