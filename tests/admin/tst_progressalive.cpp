// KELVO_DB_TEST
// The progress window of a backup and a restore is alive in every phase of
// the work: its caption's time moves on whenever the work waits.
// - On the server, a statement of the work waits at each step for a lock
//   the test holds; the lock goes once the window's time has moved on
//   while it waited (the test's poll runs only when the window's thread
//   serves its events).
// - On the embedded database, where nothing waits for a lock, every phase
//   between two steps tells its caller how far it has come, again and
//   again in a database of a few MiB, as the window needs to be served.

#include "admin/frmbackuprestore.h"
#include "backuptesting.h"
#include "core/appcontext.h"
#include "db/backup.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "testdb.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::admin::TfrmBackupRestore;
namespace backup = kelvo::db::backup;
using namespace kelvo::test::backuptesting;

constexpr qint64 kLockKey = 95173;

ui::TfrmWait *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<ui::TfrmWait *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// The seconds the caption shows ("…已用时 N 秒..."); -1: none.
int captionSeconds()
{
    ui::TfrmWait *f = shownProgress();
    if (!f)
        return -1;
    static const QRegularExpression seconds(QStringLiteral("已用时 (\\d+) 秒"));
    const auto m = seconds.match(f->elapsedCaption());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Rows enough for a database of a few MiB.
void fillAccounts(db::Database &db, int rows)
{
    const test::SeedWrites seed(db);
    db::Transaction t(db);
    for (int i = 0; i < rows; ++i)
        db.exec("INSERT INTO AccountTable (AccountName, AccountBalance, AccountNote) VALUES (:n, 1, :note)",
                {{"n", QString("acct-%1").arg(i, 6, 10, QChar('0'))}, {"note", QString(1500, QChar('a' + i % 26))}});
    t.commit();
}

class TestProgressAlive : public QObject {
    Q_OBJECT

private slots:
    void serverWaitsKeepTheTimeMoving()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database waits for no lock of the test's");
        t.installAsAppDb();
        test::TestUser user(t.db());
        user.grant("FrmBackupRestore").logIn();
        QTemporaryDir exe;
        login().ExePath = exe.path() + "/";
        int ended = 0;
        TfrmBackupRestore::setProgramEnder([&ended] { ++ended; });
        putData(t.db(), "1");
        auto w = std::make_unique<TfrmBackupRestore>();
        w->show();
        auto holder = t.connectAgain();
        // A tool's session beside the program: it takes locks that outlive
        // their transaction, which no program user may.
        holder->setWorkingUser({});

        // At each step a statement of the work waits for the test's lock;
        // the test's poll lets it go once the caption's time moved on.
        QStringList moved, stuck;
        QString waiting;
        int from = -1, polls = 0;
        // A key of its own for each step: one taken inside the work's
        // transaction stays with it to its end.
        qint64 key = kLockKey;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (waiting.isEmpty())
                return;
            const int now = captionSeconds();
            ++polls;
            // (Past a minute without a move the lock goes all the same, and
            // the step counts as stuck.)
            if ((from >= 0 && now > from) || polls > 1200) {
                ((from >= 0 && now > from) ? moved : stuck) << waiting;
                waiting.clear();
                holder->exec("SELECT pg_advisory_unlock(:k)", {{"k", key}});
            }
        });
        backup::setStepHook([&](const QString &step, db::Database &db) {
            ++key;
            holder->exec("SELECT pg_advisory_lock(:k)", {{"k", key}});
            waiting = step;
            from = captionSeconds();
            polls = 0;
            if (from < 0)
                stuck << step + " (no time shown)";
            db.exec("SELECT 1 FROM pg_advisory_xact_lock(:k)", {{"k", key}});
            // Taken for a moment: gone with the statement outside a
            // transaction, with the work's transaction inside one.
        });
        const auto noHook = qScopeGuard([] { backup::setStepHook({}); });
        poll.start();
        ui::MessageRecorder rec;
        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库成功备份！"));
        QCOMPARE(moved, QStringList({"begin", "written"}));
        moved.clear();
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(", ")));
        w->DBGridEh1->setCurrentRow(0);
        TfrmBackupRestore::setOpenFileAsker([&w](QWidget *) {
            return QDir(w->backupFolder()).entryInfoList({"Bck*.bak"}, QDir::Files).value(0).absoluteFilePath();
        });
        const auto noAsker = qScopeGuard([] {
            TfrmBackupRestore::setOpenFileAsker({});
            TfrmBackupRestore::setProgramEnder({});
        });
        rec.clear();
        w->Edit1ButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库成功恢复!"));
        QCOMPARE(moved, QStringList({"begin", "read", "locked", "rows", "placed", "commit"}));
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(", ")));
        w.reset();
        closeAppDb();
    }

    // Calls of the work's progress between two of its steps, a backup and
    // a restore of a database of about 6 MiB.
    void embeddedPhasesTellHowFarTheyAre()
    {
        test::TestDatabase t;
        if (t.isPostgres())
            QSKIP("the server's phases wait on its statements and tools: serverWaitsKeepTheTimeMoving");
        fillAccounts(t.db(), 4000);
        QStringList steps{"start"};
        QList<int> calls{0};
        backup::setStepHook([&](const QString &step, db::Database &) {
            steps << step;
            calls << 0;
        });
        const auto noHook = qScopeGuard([] { backup::setStepHook({}); });
        const auto progress = [&calls](qint64, qint64) {
            ++calls.last();
            return true;
        };
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("Bck20260101120000.bak");
        backup::backupDatabase(t.db(), file, progress);
        QVERIFY(QFileInfo(file).size() > 5 << 20);
        auto report = [&] {
            QStringList out;
            for (int i = 0; i < steps.size(); ++i)
                out << QString("%1: %2").arg(steps[i]).arg(calls[i]);
            return out.join(", ");
        };
        // From the backup's first step to the file written.
        QCOMPARE(steps, QStringList({"start", "begin", "written"}));
        QVERIFY2(calls[1] >= 3, qPrintable(report()));
        steps = {"start"};
        calls = {0};
        backup::restoreDatabase(t.db(), file, {}, progress);
        QCOMPARE(steps, QStringList({"start", "begin", "read", "rows", "placed", "commit"}));
        // begin → read: the copy of the file and its check; read → rows:
        // the rebuild; rows → placed: the firm's objects and the check of
        // the rebuilt file; after commit: its copy over the live one.
        for (int i : {1, 2, 3, 5})
            QVERIFY2(calls[i] >= 3, qPrintable(report()));
    }
};

KELVO_TEST_MAIN(TestProgressAlive)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_progressalive.moc"
