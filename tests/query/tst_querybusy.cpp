// KELVO_DB_TEST
// A query window whose statement the server is still working on past the
// usual bound of an answer (a sort of the whole result, or the rows after
// the first few hundred, waiting here at a gate the test holds): the window
// stays usable, its status line says that the server is still at it, and
// closing the window stops the statement on the server. SQLite has no
// server to ask: a statement without end only shows that it is being read,
// and closing stops it all the same.
#include "core/appcontext.h"
#include "db/answerwatch.h"
#include "querybase/querywindow.h"
#include "queryfixture.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

class TestQueryBusy : public test::QueryScreenTest {
    Q_OBJECT

    int savedBound = 0;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        openDatabase();
        logIn(QDate(2024, 3, 15));
        savedBound = db::Database::answerBound();
        QueryWindow::sliceSize = 3;
        QueryWindow::firstSliceRows = 0;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
    }
    void cleanup()
    {
        db::Database::setAnswerBound(savedBound);
        QueryWindow::setReadConnectionFactory({});
        closeDatabase();
    }

    void busyServerSaysSoAndClosingStopsIt_data()
    {
        QTest::addColumn<bool>("sort");
        QTest::newRow("a sort") << true;
        QTest::newRow("the rows after the first") << false;
    }
    void busyServerSaysSoAndClosingStopsIt()
    {
        QFETCH(bool, sort);
        // No count beside the rows: the only statement of the window is its reader's.
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        constexpr qint64 kGate = 7361;
        const bool pg = t->isPostgres();
        test::seedExec(db(), "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES "
                  "('n', '序号', 'integer', 0), ('tag', '标记', 'string', 10)");
        QueryMember m;
        m.formName = "FrmFindBusy";
        m.caption = "排序";
        m.sqlFlag = "2";
        if (pg) {
            // gate(n) lets its first 300 calls through; later ones wait while
            // the test holds the lock.
            test::seedExec(db(), "CREATE SEQUENCE busy_calls");
            test::seedExec(db(), "CREATE FUNCTION gate(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                      "IF nextval('busy_calls') > 300 THEN PERFORM pg_advisory_lock_shared(" +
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
        auto readerSessions = [this](const QString &condition) {
            return db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                               "split_part(application_name, ' ', 1) = :me AND pid <> pg_backend_pid() AND " +
                                   condition,
                               {{"me", db::Database::sessionName()}})
                .toInt();
        };
        std::unique_ptr<test::AdvisoryLock> gateShut;
        if (pg) {
            gateShut = std::make_unique<test::AdvisoryLock>(*t, kGate);
            QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
        }
        db::Database::setAnswerBound(300);
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QVERIFY(!f.isComplete());
        if (sort) {
            f.DBGridEh1TitleBtnClick("n", Qt::DescendingOrder);
            QVERIFY(f.isOpening());
        }
        const QString busy = QStringLiteral("数据库服务器仍在处理查询");
        if (pg) {
            QVERIFY(test::waitUntilWaitingForLock(db()));
            // Asked on a connection of its own, the server says it still
            // works on the statement: the status line says so, with the
            // rows still shown.
            QTRY_VERIFY_WITH_TIMEOUT(f.statusText().contains(busy), test::kWorkWaitMs);
            const int shown = f.DBGridEh1->rowCount();
            QVERIFY(shown >= 3);
            QVERIFY2(f.statusText().contains(sort ? QStringLiteral("仍显示原有的%1条记录").arg(shown)
                                                  : QStringLiteral("已读取%1条记录").arg(shown)),
                     qPrintable(f.statusText()));
            QCOMPARE(f.isOpening(), sort);
            QVERIFY(!f.isComplete());
        } else {
            test::processPostedEvents();
            QVERIFY(!f.statusText().contains(busy));
        }
        f.close();
        QVERIFY(f.isComplete());
        if (pg) {
            // Stopped on the server, not waited for: the gate is still shut.
            // One reading a look: a session may run a moment's statement of
            // its own afterwards, which a second reading would take for the
            // statement left running.
            QVERIFY(QTest::qWaitFor(
                [&] { return readerSessions("(state = 'active' OR wait_event_type = 'Lock')") == 0; },
                test::kWorkWaitMs));
            QVERIFY(!gateShut->letGoByItself());
            gateShut->release();
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    }
};

KELVO_TEST_MAIN(TestQueryBusy)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_querybusy.moc"
