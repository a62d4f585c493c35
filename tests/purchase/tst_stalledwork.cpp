// KELVO_DB_TEST
// 取消 of a receipt's work on a server that stalls. A relay between the
// program and the server (test::StallRelay) holds the bytes of one round
// trip of a save, delete, audit or cancel-audit, in turn every round trip
// the work makes up to its commit; the wait window shows, the clerk presses
// its 取消, and then either the bytes reach the server (before the program
// gives up on it), or the program cuts the connection (its bound passed)
// and they reach the server late, for a session that is gone. The program
// then makes its next connection through the relay as well (the reconnect
// path).
// Before the commit's round trip: the cancel's text, nothing stored, the
// entry keeps its input. The commit's own round trip cannot be stopped
// (取消 shows disabled): stored once, and the user is told what was stored.
//
// By default the round trips are taken two at a time for the deletes,
// audits and cancel-audits (every one for the save); KELVO_STALL_EVERY=1
// takes every round trip of each work.
// The relay stands before PostgreSQL: on SQLite the class is skipped (the
// one door every statement passes is tested on both engines in
// tests/db/tst_stoppedwork.cpp).

#include "../sales/documentfixture.h"
#include "core/appcontext.h"
#include "db/answerwatch.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "platform/dbbusywait.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "purchase/frmstockin.h"
#include "screenfixture.h"
#include "stallrelay.h"
#include "testdb.h"
#include "waits.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using purchase::TFrmStockin;

// The works of a receipt that show the wait window.
enum class Work { Save, Delete, Audit, CancelAudit };

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Work)
namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using purchase::TFrmStockin;

namespace {

const QDate kStallDay(2030, 1, 15);
const QString kTypedNote = QStringLiteral("停顿时录入");
const QString kEntryKept = QStringLiteral("作业已取消，单据未保存，您录入的资料仍保留在窗口中。");
const QString kNothingChanged = QStringLiteral("作业已取消，单据未作任何改动。");

QString workName(Work w)
{
    switch (w) {
    case Work::Save:
        return QStringLiteral("save");
    case Work::Delete:
        return QStringLiteral("delete");
    case Work::Audit:
        return QStringLiteral("audit");
    case Work::CancelAudit:
        return QStringLiteral("cancel-audit");
    }
    return {};
}

void clickCommand(QWidget *window, QAction *action)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(action)) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    QFAIL("the command has no button");
}

// A round trip's statements as text to compare: the names the driver gives
// the statements it prepares count up from run to run.
QString tripText(const QStringList &statements)
{
    // The driver's names count up from run to run, and the values it puts
    // into EXECUTE are the document's.
    static const QRegularExpression named(QStringLiteral("qpsqlpstmt_[0-9a-f]+"));
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    return statements.join(QLatin1String(" | "))
        .replace(named, QStringLiteral("qpsqlpstmt"))
        .replace(quoted, QStringLiteral("'…'"));
}

// The round trip that sends the commit (1-based), 0 when none did.
int commitRoundTrip(const QList<QStringList> &trips)
{
    for (int i = 0; i < trips.size(); ++i)
        for (const QString &s : trips.at(i))
            if (s.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
                return i + 1;
    return 0;
}

// What the clerk does while a round trip is held: once the wait window
// shows it, 取消 through the window's button, then the held bytes go on
// (or the program's bound is made to pass).
class ClerkAtTheWait {
public:
    ClerkAtTheWait(test::StallRelay &relay, bool cutFirst) : m_relay(relay)
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this, cutFirst] {
            // The clerk acts once the program waits: its round trip sent
            // whole (a cut amid a send would take away bytes of the round
            // trip held, the COMMIT it may end with among them).
            if (acted || !m_relay.holdingWhole())
                return;
            auto *wait = qobject_cast<ui::TfrmDbBusy *>(QApplication::activeModalWidget());
            if (!wait)
                return;
            acted = true;
            cancelOffered = wait->CancelButton->isEnabled();
            shown = wait->Label1->text();
            QTest::mouseClick(wait->CancelButton, Qt::LeftButton);
            if (cutFirst)
                db::AnswerWatch::cutWaitingNow();
            else
                m_relay.release();
        });
        m_poll.start();
    }
    bool acted = false;
    bool cancelOffered = false;
    QString shown;

private:
    test::StallRelay &m_relay;
    QTimer m_poll;
};

}  // namespace

class TstStalledWork : public QObject, private test::DocumentFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cancelAtEveryRoundTrip_data();
    void cancelAtEveryRoundTrip();

private:
    // The receipt in the form, as the work needs it: in entry (a save), or
    // stored and shown, audited for a cancel-audit.
    bool ready(Work work);
    void fillNew();
    int receipts() { return t->db().scalar("SELECT COUNT(*) FROM StockinMasterTable").toInt(); }
    QString stored(const QString &no, const QString &column)
    {
        return t->db()
            .scalar(QStringLiteral("SELECT %1 FROM StockinMasterTable WHERE StockinNo = :n").arg(column), {{"n", no}})
            .toString();
    }
    bool audited(const QString &no) { return stored(no, "StockinCheckStatus") == QStringLiteral("已审核"); }
    QAction *command(Work work) const;
    // A run of the work with one round trip held.
    struct Run {
        QList<QStringList> trips;  // the statements of each round trip
        bool held = false;         // the round trip was reached and held
        bool cancelOffered = false;
        QString shownWait;  // the wait window's text as the clerk saw it
        QString escaped;    // what escaped the command, if anything
    };
    // Runs the work with the round trip `hold` held (0: none, counting only).
    Run runHeld(Work work, int hold, bool cutFirst);

    std::unique_ptr<test::StallRelay> relay;
    std::unique_ptr<TFrmStockin> w;
};

void TstStalledWork::init()
{
    if (!test::TestDatabase::postgresRequested())
        QSKIP("the relay stands before PostgreSQL; the one door is tested on "
              "SQLite in tests/db");
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) "
                      "Values ('D1', '采购部')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, "
                      "EnabledFlag) Values "
                      "('D1', 'E01', '张三', '在职')");
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, "
                      "CustomerQuick, CustomerType, EnabledFlag) "
                      "Values ('GY01', '华东五金', 'HDWJ', '厂商', '正常')");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) "
                      "Values ('W1', '总仓')");
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemSpec, "
                      "ItemUnit, ItemUnit1, ItemUnitRelation, "
                      "ItemService, EnabledFlag) Values ('A1', '螺丝', 'M4', "
                      "'个', '盒', 12, '否', '正常')");
    test::openAllMonths(d, 2030);
    addUser();
    // The program's connection goes through the relay, and so does every
    // connection it makes anew.
    const db::ConnectionSettings s = t->settings();
    QString folder;
    int port = 0;
    db::Database::splitServer(s.server, folder, port);
    relay = std::make_unique<test::StallRelay>(folder, port, s.database);
    QVERIFY(relay->isUp());
    // The program's statement waits from the moment its bytes are held:
    // its wait window shows at once (rather than after a second).
    relay->setOnHold([] { db::AnswerWatch::showWaitingNow(); });
    setAppDb(db::Database::openPostgres(QStringLiteral("127.0.0.1"), relay->port(), s.database, s.user));
    test::logInFor(*user, "FrmStockin", FormRights::all(), kStallDay, dir.path(), {2, 3, 2, 2});
    workOnAppDb(login());
    // A round trip held where no wait window can show fails in seconds, not
    // at the program's quarter of a minute.
    db::Database::setAnswerBound(4000);
    // As the program's start installs it.
    ui::installDbBusyWait();
    w = test::showScreen<TFrmStockin>();
}

void TstStalledWork::cleanup()
{
    w.reset();
    db::AnswerWatch::setBusyHook({});
    db::Database::setAnswerBound(db::Database::kDefaultAnswerBoundMs);
    if (hasAppDb())
        closeAppDb();
    relay.reset();
    closeDatabase();
}

void TstStalledWork::fillNew()
{
    w->AddButtonClick();
    w->DBEditEh1->setRecord("GY01", "华东五金");
    w->DBEditEh2->setRecord("E01", "张三");
    w->DBEditEh3->setRecord("W1", "总仓");
    w->Edit4->setText(kTypedNote);
    w->AGrid->ensureRows(1);
    w->AGrid->setText(0, 1, "A1");
    w->AGrid->setText(0, 9, "个");
    w->AGrid->setNumber(0, 10, 3);
    w->AGrid->setNumber(0, 11, 10);
    w->AGrid->setNumber(0, 12, 100);
    w->AGrid->setNumber(0, 13, 0);
    w->lines()->recalcRow(0);
    w->linesChanged(0);
}

bool TstStalledWork::ready(Work work)
{
    relay->holdAt(0, test::StallRelay::AtCut::Drop);
    if (work == Work::Save) {
        if (!w->inEntry())
            fillNew();
        return w->inEntry();
    }
    QString no = w->inEntry() ? QString() : w->currentNumber();
    // The form shows the receipt as stored now (a run cut off may have
    // left it showing what it read before).
    if (!no.isEmpty() && !stored(no, "StockinNo").isEmpty())
        w->reopenOn(no);
    if (no.isEmpty() || stored(no, "StockinNo").isEmpty()) {
        if (!w->inEntry())
            fillNew();
        w->SaveButtonClick();
        if (w->inEntry())
            return false;
        no = w->currentNumber();
    }
    const bool wantAudited = work == Work::CancelAudit;
    if (audited(no) != wantAudited) {
        if (wantAudited)
            w->CheckButtonClick();
        else
            w->CancelCheckButtonClick();
    }
    return !w->inEntry() && w->currentNumber() == no && audited(no) == wantAudited;
}

QAction *TstStalledWork::command(Work work) const
{
    switch (work) {
    case Work::Save:
        return w->SaveButton;
    case Work::Delete:
        return w->DeleteButton;
    case Work::Audit:
        return w->CheckButton;
    case Work::CancelAudit:
        return w->CancelCheckButton;
    }
    return nullptr;
}

TstStalledWork::Run TstStalledWork::runHeld(Work work, int hold, bool cutFirst)
{
    // Every run starts on a connection of its own: the same round trips
    // each time (no statement kept from an earlier run).
    appDb().reconnect();
    msgs->clear();
    relay->holdAt(hold, cutFirst ? test::StallRelay::AtCut::Deliver : test::StallRelay::AtCut::Drop);
    Run run;
    {
        ClerkAtTheWait clerk(*relay, cutFirst);
        // What escapes the command (a failure of a read after the work,
        // where no work stops it) is the caller's to judge.
        try {
            clickCommand(w.get(), command(work));
        } catch (const std::exception &e) {
            run.escaped = QString::fromUtf8(e.what());
        }
        run.cancelOffered = clerk.cancelOffered;
        run.shownWait = clerk.acted ? clerk.shown : QStringLiteral("(no wait window)");
    }
    run.trips = relay->statements();
    run.held = relay->held();
    relay->holdAt(0, test::StallRelay::AtCut::Drop);
    return run;
}

void TstStalledWork::cancelAtEveryRoundTrip_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<int>("step");
    const int every = qEnvironmentVariableIntValue("KELVO_STALL_EVERY");
    const int other = every > 0 ? every : 2;
    QTest::newRow("save") << Work::Save << 1;
    QTest::newRow("delete") << Work::Delete << other;
    QTest::newRow("audit") << Work::Audit << other;
    QTest::newRow("cancel-audit") << Work::CancelAudit << other;
}

void TstStalledWork::cancelAtEveryRoundTrip()
{
    QFETCH(Work, work);
    QFETCH(int, step);
    const QString name = workName(work);
    // The work's round trips, and which of them sends its commit.
    QVERIFY(ready(work));
    const QList<QStringList> reference = runHeld(work, 0, false).trips;
    const int commit = commitRoundTrip(reference);
    QVERIFY2(commit > 0, qPrintable(name + ": no commit was sent"));
    QStringList failures;
    // The commit's round trip always, the others every `step`.
    QList<int> holds;
    // A work's round trips may differ a little from one run to the next
    // (what its postings find in the data): the round trips around the
    // commit's are each taken, and every run says by itself where its held
    // round trip stood (before its commit, the commit's, after the work).
    for (int n = 1; n < commit - 2; n += step)
        holds << n;
    for (int n = std::max(1, commit - 2); n <= commit + 2; ++n)
        holds << n;
    int commitsHeld[2] = {0, 0};
    // Holds round trip n, 取消, then the bytes released or the connection
    // cut off first; judges what the user was told and what was stored.
    auto runCase = [&](int n, bool cutFirst) {
        try {
            if (!ready(work)) {
                failures << QStringLiteral("%1: the receipt could not be made ready (%2)").arg(name, msgs->last());
                return;
            }
            const QString no = work == Work::Save ? QString() : w->currentNumber();
            const int before = receipts();
            const QString versionBefore = no.isEmpty() ? QString() : stored(no, "UserEditFlag");
            const Run run = runHeld(work, n, cutFirst);
            const QList<QStringList> &trips = run.trips;
            const bool offered = run.cancelOffered;
            const QString shown = run.shownWait;
            const QString held = n <= trips.size() ? tripText(trips.at(n - 1)) : QStringLiteral("(none)");
            QStringList said;
            for (const ui::MessageRecord &m : std::as_const(msgs->messages))
                said << m.text;
            const QString where = QStringLiteral("%1, round trip %2 of %3 (%4), %5: ")
                                      .arg(name)
                                      .arg(n)
                                      .arg(commit)
                                      .arg(held.left(120), cutFirst ? QStringLiteral("cut off, then delivered")
                                                                    : QStringLiteral("released"));
            auto fail = [&](const QString &what) {
                failures << where + what + QStringLiteral(" [window: ") + shown + QStringLiteral("; said: ") +
                                said.join(QLatin1String(" / ")) + QLatin1Char(']');
            };
            if (!run.held || n > trips.size())
                return;  // the work ended before
            const int runCommit = commitRoundTrip(trips);
            if (runCommit > 0 && runCommit < n)
                return;  // past the work: its commit came before
            const bool atCommit = runCommit == n;
            if (!run.escaped.isEmpty())
                fail(QStringLiteral("escaped the form: ") + run.escaped);
            if (atCommit)
                ++commitsHeld[cutFirst ? 1 : 0];
            bool isStored = false;
            switch (work) {
            case Work::Save:
                isStored = receipts() == before + 1;
                if (receipts() > before + 1)
                    fail(QStringLiteral("stored twice"));
                break;
            case Work::Delete:
                isStored = stored(no, "StockinNo").isEmpty();
                break;
            case Work::Audit:
            case Work::CancelAudit:
                isStored = stored(no, "UserEditFlag") != versionBefore;
                break;
            }
            const QString cancelText = work == Work::Save ? kEntryKept : kNothingChanged;
            if (!atCommit) {
                if (!offered)
                    fail(QStringLiteral("取消 was not offered"));
                if (isStored)
                    fail(QStringLiteral("stored after 取消"));
                if (msgs->last() != cancelText)
                    fail(QStringLiteral("the cancel's text was not the last word"));
                if (work == Work::Save &&
                    (!w->inEntry() || w->Edit4->text() != kTypedNote || w->AGrid->text(0, 1) != QLatin1String("A1")))
                    fail(QStringLiteral("the entry did not keep its input"));
                return;
            }
            // The commit's round trip: past the point of no return.
            if (offered)
                fail(QStringLiteral("取消 was offered while the commit was on its way"));
            if (said.contains(cancelText))
                fail(QStringLiteral("said cancelled"));
            if (!cutFirst) {
                if (!isStored)
                    fail(QStringLiteral("not stored"));
                if (work == Work::Save && w->inEntry())
                    fail(QStringLiteral("the entry stayed as if not saved"));
                return;
            }
            // The answer of the commit was lost: what was found out is said.
            const QString storedWord = work == Work::Save ? QStringLiteral("已经保存") : QStringLiteral("已经完成");
            const QString notStoredWord = work == Work::Save ? QStringLiteral("没有保存") : QStringLiteral("没有完成");
            const bool saidStored = said.join(QLatin1Char('\n')).contains(storedWord);
            const bool saidNotStored = said.join(QLatin1Char('\n')).contains(notStoredWord);
            if (saidStored == saidNotStored)
                fail(QStringLiteral("the user was not told whether it was stored"));
            else if (saidStored != isStored)
                fail(isStored ? QStringLiteral("stored, said not stored") : QStringLiteral("not stored, said stored"));
            if (work == Work::Save && isStored == w->inEntry())
                fail(QStringLiteral("the window does not show what was stored"));
        } catch (const std::exception &e) {
            failures << QStringLiteral("%1, round trip %2 of %3, %4: escaped: %5")
                            .arg(name)
                            .arg(n)
                            .arg(commit)
                            .arg(cutFirst ? QStringLiteral("cut off first") : QStringLiteral("released"),
                                 QString::fromUtf8(e.what()));
        }
    };
    for (const int n : std::as_const(holds))
        for (const bool cutFirst : {false, true})
            runCase(n, cutFirst);
    // A commit that came sooner or later than in the first run is looked
    // for further out.
    for (const bool cutFirst : {false, true})
        for (int d = 3; d <= 12 && commitsHeld[cutFirst ? 1 : 0] == 0; ++d)
            for (const int n : {commit + d, commit - d})
                if (n >= 1 && commitsHeld[cutFirst ? 1 : 0] == 0)
                    runCase(n, cutFirst);
    if (commitsHeld[0] == 0 || commitsHeld[1] == 0)
        failures << name + QStringLiteral(": the commit's round trip was never held");
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

KELVO_TEST_MAIN(TstStalledWork)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stalledwork.moc"
