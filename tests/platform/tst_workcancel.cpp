// The windows of a piece of work and its one 取消: the progress window
// shows the wait of a statement of its work (its time and 取消) and, while
// it is up, takes the waits from the wait window of its own; 取消 in it or
// in the wait window stops the statement and the whole work; where the
// work cannot be stopped 取消 shows disabled with why, and pressing it does
// nothing. While a statement's wait shows in the progress window the other
// windows take no clicks. The waits here are stand-ins: a wait that is
// done once the test says so.
#include "db/answerwatch.h"
#include "db/cancellablework.h"
#include "db/database.h"
#include "platform/dbbusywait.h"
#include "platform/frmwait.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// A statement's wait as the windows see it.
class StandInWait final : public db::AnswerWatch::Busy {
public:
    qint64 elapsedMs() const override { return 3500; }
    bool done() const override { return m_done; }
    void cancel() override { m_cancelled = true; }
    bool cancelRequested() const override { return m_cancelled; }
    void finish() { m_done = true; }

private:
    bool m_done = false;
    bool m_cancelled = false;
};

class TestWorkCancel : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db::AnswerWatch::setBusyHook({}); }

    // 取消 in the progress window while a statement of its work waits:
    // the statement and the work stop, and the window's caller hears it.
    void progressWindowShowsAndStopsTheWait_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::newRow("a window without 取消 of its own") << false;
        QTest::newRow("a cancellable window") << true;
    }
    void progressWindowShowsAndStopsTheWait()
    {
        QFETCH(bool, cancellable);
        QVERIFY(!db::AnswerWatch::hookServesThisThread());
        db::CancellableWork work;
        QWidget other;
        auto *otherButton = new QPushButton(QStringLiteral("别处"), &other);
        bool otherClicked = false;
        connect(otherButton, &QPushButton::clicked, this, [&] { otherClicked = true; });
        other.show();
        StandInWait wait;
        QString shown;
        bool buttonShown = false;
        {
            ui::WaitWindow window(nullptr, QStringLiteral("正在恢复数据，请稍候..."), cancellable);
            ui::TfrmWait *w = window.window();
            // The waits of the thread's statements come here now.
            QVERIFY(db::AnswerWatch::hookServesThisThread());
            QTimer::singleShot(0, this, [&] {
                QVERIFY(w->showsWait());
                shown = w->Label1->text();
                buttonShown = w->CancelButton->isVisible() && w->CancelButton->isEnabled();
                QTest::mouseClick(otherButton, Qt::LeftButton);
                QTest::mouseClick(w->CancelButton, Qt::LeftButton);
                QVERIFY(!w->CancelButton->isEnabled());
                QVERIFY2(w->Label1->text().contains(QStringLiteral("正在取消")), qPrintable(w->Label1->text()));
                wait.finish();
            });
            QVERIFY(db::AnswerWatch::showWait(wait));
            QVERIFY(!w->showsWait());
            QVERIFY(!w->setProgress(1, 2));
        }
        QCOMPARE(shown, QStringLiteral("数据库正在处理，已用时 3 秒…"));
        QVERIFY(buttonShown);
        QVERIFY(wait.cancelRequested());
        QVERIFY(work.stopping());
        QVERIFY(!otherClicked);
        // Gone with the window: no hook, as before it.
        QVERIFY(!db::AnswerWatch::hookServesThisThread());
        QTest::mouseClick(otherButton, Qt::LeftButton);
        QVERIFY(otherClicked);
    }

    // 取消 pressed before a statement of the work came: the statement is
    // stopped as soon as its wait reaches the window.
    void cancelPressedBeforeTheWait()
    {
        db::CancellableWork work;
        ui::WaitWindow window(nullptr, {}, true);
        QTest::mouseClick(window.window()->CancelButton, Qt::LeftButton);
        QVERIFY(work.stopping());
        StandInWait wait;
        QTimer::singleShot(0, this, [&] { wait.finish(); });
        QVERIFY(db::AnswerWatch::showWait(wait));
        QVERIFY(wait.cancelRequested());
    }

    // Where the work cannot be stopped (past its point of no return), both
    // windows show 取消 disabled with why, and pressing it does nothing.
    void pastThePointOfNoReturn()
    {
        const QString why = QStringLiteral("正在以备份的资料替换数据库，已不能取消");
        db::CancellableWork work;
        ui::WaitWindow window(nullptr, {}, true);
        ui::TfrmWait *w = window.window();
        QVERIFY(w->setProgress(1, 2));
        QVERIFY(w->CancelButton->isEnabled());
        const db::CancellableWork::Uncancellable last(why);
        QVERIFY(w->setProgress(2, 2));
        QVERIFY(w->CancelButton->isVisible());
        QVERIFY(!w->CancelButton->isEnabled());
        QCOMPARE(w->Label1->text(), why);
        w->CancelButton->click();
        QVERIFY(w->setProgress(2, 2));
        StandInWait wait;
        bool disabledInWait = false;
        QString textInWait;
        QTimer::singleShot(0, this, [&] {
            disabledInWait = !w->CancelButton->isEnabled();
            textInWait = w->Label1->text();
            w->CancelButton->click();
            wait.finish();
        });
        QVERIFY(db::AnswerWatch::showWait(wait));
        QVERIFY(disabledInWait);
        QCOMPARE(textInWait, why);
        QVERIFY(!wait.cancelRequested());
        QVERIFY(!work.cancelRequested());

        // The wait window of a statement, where no progress window is up.
        StandInWait other;
        ui::TfrmDbBusy busy(other);
        QVERIFY(!busy.CancelButton->isEnabled());
        QVERIFY2(busy.Label1->text().contains(why), qPrintable(busy.Label1->text()));
        busy.CancelButton->click();
        QVERIFY(!other.cancelRequested());
        QVERIFY(!work.cancelRequested());
    }

    // 取消 in the wait window of a statement stops the whole work, not the
    // statement alone.
    void busyWindowStopsTheWork()
    {
        db::CancellableWork work;
        StandInWait wait;
        ui::TfrmDbBusy busy(wait);
        QVERIFY(busy.CancelButton->isEnabled());
        busy.CancelButton->click();
        QVERIFY(wait.cancelRequested());
        QVERIFY(work.stopping());
        QVERIFY_THROWS_EXCEPTION(db::DbError, work.check());
    }
};

KELVO_TEST_MAIN(TestWorkCancel)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_workcancel.moc"
