// KELVO_DB_TEST
// 取消 of a backup and of a restore in the backup window, at each of their
// steps: pressed in the progress window with nothing waiting; pressed in
// it while a statement of the work waits for a lock the test holds (which
// stands in for a slow server, PostgreSQL); or pressed before such a
// statement comes. Whatever the step, the work stops, the user reads the
// cancel's words as information, and the data are as those words say:
// every row of the tables as before, the backup folder as before. The
// waiting statement opens no window of its own: its wait shows in the
// progress window. Past the restore's point of no return 取消 shows
// disabled with why, and the restore ends.

#include "admin/frmbackuprestore.h"
#include "backuptesting.h"
#include "base/privatefile.h"
#include "core/appcontext.h"
#include "db/answerwatch.h"
#include "db/backup.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/dbbusywait.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QtWidgets>

#include <optional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::admin::TfrmBackupRestore;
namespace backup = kelvo::db::backup;
using namespace kelvo::test::backuptesting;

namespace {

constexpr qint64 kLockKey = 95017;

// The first backup every test starts from, made once for the class: the
// file in a program folder that every test's window shares, and its row
// in the backup list, which each test's database gets as the database
// that was backed up had it. (Making a backup through the window is
// tested in tst_backup; here it only sets the stage.)
struct FirstBackup {
    QTemporaryDir exe;
    QString file;
    const QDateTime at = QDateTime(QDate(2030, 1, 15), QTime(9, 30, 0));
};

// The backup window on a database of its own as the program's, for a user
// who holds the window's right, with the program folder of the first
// backup and the program's end counted instead of done; the first
// backup's row in the list (the file is the class's).
struct CancelBed {
    test::TestDatabase t;
    std::optional<test::TestUser> user;
    int ended = 0;
    std::unique_ptr<TfrmBackupRestore> w;
    explicit CancelBed(const FirstBackup &first)
    {
        t.installAsAppDb();
        user.emplace(t.db());
        user->grant("FrmBackupRestore").logIn();
        login().ExePath = first.exe.path() + "/";
        TfrmBackupRestore::setProgramEnder([this] { ++ended; });
        putData(t.db(), "1");
        test::seedExec(t.db(), "INSERT INTO BackupTable (UserNo, BackupFileName, BackupDate) VALUES (:u, :f, :d)",
                       {{"u", user->userNo()}, {"f", first.file}, {"d", first.at}});
        w = std::make_unique<TfrmBackupRestore>();
        w->show();
    }
    ~CancelBed()
    {
        backup::setStepHook({});
        TfrmBackupRestore::setProgramEnder({});
        w.reset();
        closeAppDb();
    }
};

ui::TfrmWait *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<ui::TfrmWait *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

bool busyWindowUp()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<ui::TfrmDbBusy *>(w) && w->isVisible())
            return true;
    return false;
}

// How 取消 meets the work at its step.
enum class Press {
    Idle,         // pressed in the progress window, nothing waiting
    Waiting,      // pressed in the progress window while a statement waits
    BeforeAWait,  // pressed, then a statement of the work comes that would wait
};

// The step hook's part: at the step, 取消 as the row says, and a statement
// of the work that waits for the test's lock where it says so.
struct CancelAtStep {
    QString step;
    Press press = Press::Idle;
    bool reached = false;
    bool statementCancelled = false;
    bool secondWindow = false;
    QString waitText;
    bool clicked = false;
    QTimer poll;

    CancelAtStep(const QString &s, Press p) : step(s), press(p)
    {
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            secondWindow = secondWindow || busyWindowUp();
            ui::TfrmWait *f = progressWindow();
            if (press == Press::Waiting && !clicked && f && f->showsWait() && f->CancelButton->isEnabled()) {
                clicked = true;
                waitText = f->Label1->text();
                QTest::mouseClick(f->CancelButton, Qt::LeftButton);
            }
        });
        backup::setStepHook([this](const QString &name, db::Database &db) {
            if (name != step)
                return;
            reached = true;
            ui::TfrmWait *f = progressWindow();
            QVERIFY(f);
            if (press != Press::Waiting) {
                QVERIFY(f->CancelButton->isVisible() && f->CancelButton->isEnabled());
                QTest::mouseClick(f->CancelButton, Qt::LeftButton);
                clicked = true;
            }
            if (press == Press::Idle)
                return;
            poll.start();
            try {
                db.exec("SELECT 1 FROM pg_advisory_xact_lock(:k)", {{"k", kLockKey}});
            } catch (const db::DbError &e) {
                statementCancelled = e.isCancelled();
                poll.stop();
                throw;
            }
            poll.stop();
        });
    }
    ~CancelAtStep() { backup::setStepHook({}); }
};

void addCancelRows(const QStringList &steps, bool server)
{
    for (const QString &s : steps) {
        QTest::addRow("%s, pressed with nothing waiting", qPrintable(s)) << s << int(Press::Idle);
        if (server) {
            QTest::addRow("%s, pressed while a statement waits", qPrintable(s)) << s << int(Press::Waiting);
            QTest::addRow("%s, pressed before a statement that would wait", qPrintable(s)) << s << int(Press::BeforeAWait);
        }
    }
}

}  // namespace

class TestBackupCancel : public QObject {
    Q_OBJECT

    FirstBackup m_first;

private slots:
    // The first backup: a database as every test's, with its own row in
    // the list, written where the window writes its backups.
    void initTestCase()
    {
        QVERIFY(m_first.exe.isValid());
        const QString folder = QDir(m_first.exe.path()).filePath("Backup");
        QVERIFY(makePrivateFolder(folder));
        m_first.file = backup::backupFileName(folder, m_first.at);
        CancelBed bed(m_first);
        QCOMPARE(bed.w->backupFolder(), folder);
        backup::backupDatabase(bed.t.db(), m_first.file);
        QCOMPARE(bed.w->DBGridEh1->rowCount(), 1);
    }

    void restoreCancelledAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("press");
        const bool server = test::TestDatabase::postgresRequested();
        addCancelRows(server ? QStringList{"begin", "read", "locked", "rows", "placed"}
                             : QStringList{"begin", "read", "rows", "placed"},
                      server);
    }
    void restoreCancelledAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(int, press);
        CancelBed bed(m_first);
        test::TestDatabase &t = bed.t;
        if (press != int(Press::Idle) && !t.isPostgres())
            QSKIP("no server to wait for");
        ui::MessageRecorder rec;
        putData(t.db(), "2");
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QStringList files = filesIn(bed.w->backupFolder());
        std::optional<test::AdvisoryLock> lock;
        if (press != int(Press::Idle)) {
            lock.emplace(t, kLockKey);
            QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
        }
        CancelAtStep at(step, Press(press));
        rec.clear();
        rec.answer(true);
        bed.w->EditButtonClick();
        QVERIFY(at.reached);
        QVERIFY(at.clicked);
        QCOMPARE(rec.last(), QStringLiteral("恢复已取消，数据库未作任何改动。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Information);
        if (press != int(Press::Idle)) {
            QVERIFY(at.statementCancelled);
            QVERIFY(!lock->letGoByItself());
            QVERIFY(!at.secondWindow);
        }
        if (press == int(Press::Waiting))
            QVERIFY2(at.waitText.contains(QStringLiteral("数据库正在处理")), qPrintable(at.waitText));
        QCOMPARE(bed.ended, 0);
        QVERIFY(!progressWindow());
        lock.reset();
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(filesIn(bed.w->backupFolder()), files);
        QVERIFY(!t.db().inTransaction());
        // The next restore, not cancelled, goes through.
        backup::setStepHook({});
        rec.clear();
        rec.answer(true);
        bed.w->EditButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库成功恢复!"));
    }

    // Past the point of no return 取消 shows disabled with why (also while
    // a statement of that last step waits), and the restore ends.
    void restorePastItsPointOfNoReturn_data()
    {
        QTest::addColumn<bool>("waits");
        QTest::newRow("nothing waiting") << false;
        if (test::TestDatabase::postgresRequested())
            QTest::newRow("a statement waiting") << true;
    }
    void restorePastItsPointOfNoReturn()
    {
        QFETCH(bool, waits);
        CancelBed bed(m_first);
        test::TestDatabase &t = bed.t;
        if (waits && !t.isPostgres())
            QSKIP("no server to wait for");
        ui::MessageRecorder rec;
        const QStringList saved = test::tablesRows(t.db(), kTables);
        putData(t.db(), "2");
        std::optional<test::AdvisoryLock> lock;
        if (waits) {
            lock.emplace(t, kLockKey);
            QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
        }
        const QString why = QStringLiteral("正在以备份的资料替换数据库，已不能取消");
        bool reached = false, secondWindow = false, sawWait = false;
        QString shownWhy, waitWhy;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            secondWindow = secondWindow || busyWindowUp();
            ui::TfrmWait *f = progressWindow();
            if (!sawWait && f && f->showsWait()) {
                sawWait = true;
                waitWhy = f->Label1->text();
                QVERIFY(!f->CancelButton->isEnabled());
                QTest::mouseClick(f->CancelButton, Qt::LeftButton);
                lock->release();
            }
        });
        backup::setStepHook([&](const QString &name, db::Database &db) {
            if (name != "commit")
                return;
            reached = true;
            ui::TfrmWait *f = progressWindow();
            QVERIFY(f);
            shownWhy = f->Label1->text();
            QVERIFY(f->CancelButton->isVisible() && !f->CancelButton->isEnabled());
            QTest::mouseClick(f->CancelButton, Qt::LeftButton);
            if (waits) {
                poll.start();
                db.exec("SELECT 1 FROM pg_advisory_xact_lock(:k)", {{"k", kLockKey}});
                poll.stop();
            }
        });
        rec.clear();
        rec.answer(true);
        bed.w->EditButtonClick();
        backup::setStepHook({});
        QVERIFY(reached);
        QCOMPARE(shownWhy, why);
        if (waits) {
            QVERIFY(sawWait);
            QCOMPARE(waitWhy, why);
            QVERIFY(!secondWindow);
            QVERIFY(!lock->letGoByItself());
        }
        QCOMPARE(rec.last(), QStringLiteral("数据库成功恢复!"));
        QCOMPARE(bed.ended, 1);
        lock.reset();
        QCOMPARE(test::tablesRows(t.db(), kTables), saved);
    }

    // Before its progress window comes the restore reads the user's right
    // again: a table another workstation holds keeps that read waiting, its
    // wait window (the only window up) shows, and its 取消 stops the
    // restore before anything is changed.
    void restoreCancelledBeforeItsWindow()
    {
        CancelBed bed(m_first);
        test::TestDatabase &t = bed.t;
        if (!t.isPostgres())
            QSKIP("no server to wait for");
        ui::MessageRecorder rec;
        putData(t.db(), "2");
        const QStringList before = test::tablesRows(t.db(), kTables);
        auto holder = t.connectAgain();
        holder->exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(test::kWorkWaitMs));
        holder->begin();
        holder->exec("LOCK TABLE SetUserTable IN ACCESS EXCLUSIVE MODE");
        ui::installDbBusyWait();
        auto noHook = qScopeGuard([] { db::AnswerWatch::setBusyHook({}); });
        bool clicked = false, progressShown = false;
        QString shown;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            progressShown = progressShown || progressWindow();
            auto *wait = qobject_cast<ui::TfrmDbBusy *>(QApplication::activeModalWidget());
            if (!clicked && wait && wait->CancelButton->isEnabled()) {
                clicked = true;
                shown = wait->Label1->text();
                QTest::mouseClick(wait->CancelButton, Qt::LeftButton);
            }
        });
        poll.start();
        rec.clear();
        rec.answer(true);
        bed.w->EditButtonClick();
        poll.stop();
        holder->rollback();
        QVERIFY(clicked);
        QVERIFY2(shown.contains(QStringLiteral("数据库正在处理")), qPrintable(shown));
        QVERIFY(!progressShown);
        QCOMPARE(rec.last(), QStringLiteral("恢复已取消，数据库未作任何改动。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Information);
        QCOMPARE(bed.ended, 0);
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
    }

    void backupCancelledAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("press");
        const bool server = test::TestDatabase::postgresRequested();
        addCancelRows({"begin", "written"}, server);
    }
    void backupCancelledAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(int, press);
        CancelBed bed(m_first);
        test::TestDatabase &t = bed.t;
        if (press != int(Press::Idle) && !t.isPostgres())
            QSKIP("no server to wait for");
        ui::MessageRecorder rec;
        putData(t.db(), "2");
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QStringList files = filesIn(bed.w->backupFolder());
        std::optional<test::AdvisoryLock> lock;
        if (press != int(Press::Idle)) {
            lock.emplace(t, kLockKey);
            QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
        }
        CancelAtStep at(step, Press(press));
        rec.clear();
        bed.w->AddButtonClick();
        QVERIFY(at.reached);
        QVERIFY(at.clicked);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("备份已取消，原有备份文件未作任何改动。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Information);
        if (press != int(Press::Idle)) {
            QVERIFY(at.statementCancelled);
            QVERIFY(!lock->letGoByItself());
            QVERIFY(!at.secondWindow);
        }
        if (press == int(Press::Waiting))
            QVERIFY2(at.waitText.contains(QStringLiteral("数据库正在处理")), qPrintable(at.waitText));
        QVERIFY(!progressWindow());
        lock.reset();
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(filesIn(bed.w->backupFolder()), files);
        QCOMPARE(bed.w->DBGridEh1->rowCount(), 1);
    }

    // The backup's own statement (its row) and its tool wait for tables
    // another workstation holds: 取消 in the progress window, the only
    // window up, stops it; nothing written.
    void backupCancelledWhileItWaits_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("its row waits") << "BackupTable";
        QTest::newRow("the tool waits") << "WarehouseTable";
    }
    void backupCancelledWhileItWaits()
    {
        QFETCH(QString, table);
        CancelBed bed(m_first);
        test::TestDatabase &t = bed.t;
        if (!t.isPostgres())
            QSKIP("an SQLite backup copies the open file: nothing waits");
        ui::MessageRecorder rec;
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QStringList files = filesIn(bed.w->backupFolder());
        auto holder = t.connectAgain();
        auto watcher = t.connectAgain();
        // Should 取消 not stop it, the lock goes by itself after a while.
        holder->exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(test::kWorkWaitMs));
        holder->begin();
        holder->exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table));
        bool clicked = false, secondWindow = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            secondWindow = secondWindow || busyWindowUp();
            ui::TfrmWait *f = progressWindow();
            if (clicked || !f || !f->CancelButton->isEnabled())
                return;
            // Once the backup waits for the lock.
            if (watcher->scalar("SELECT COUNT(*) FROM pg_locks WHERE NOT granted").toInt() == 0)
                return;
            clicked = true;
            QTest::mouseClick(f->CancelButton, Qt::LeftButton);
        });
        poll.start();
        rec.clear();
        bed.w->AddButtonClick();
        poll.stop();
        holder->rollback();
        QVERIFY(clicked);
        QVERIFY(!secondWindow);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("备份已取消，原有备份文件未作任何改动。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Information);
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(filesIn(bed.w->backupFolder()), files);
    }
};

KELVO_TEST_MAIN(TestBackupCancel)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_backupcancel.moc"
