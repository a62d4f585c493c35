// KELVO_DB_TEST
// Document numbers and the period lock, on both engines, with several
// workstations (processes) drawing numbers at the same time.
#include "core/documentdesc.h"
#include "core/numbering.h"
#include "core/documentdesc.h"
#include "core/orderdoc.h"
#include "core/quotationdoc.h"
#include "core/stockdocs.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QProcess>
#include <QThread>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {
const char *kWorkerEnv = "KELVO_NUMBERING_WORKER";

// A worker process: draws `count` numbers, rolling back every third.
int runWorker()
{
    db::Database::setWriteChecksRequired(false);  // as the test class: numbering only
    db::ConnectionSettings s;
    s.server = qEnvironmentVariable("KELVO_W_SERVER");
    s.database = qEnvironmentVariable("KELVO_W_DB");
    s.user = qEnvironmentVariable("KELVO_W_USER");
    const int count = qEnvironmentVariableIntValue("KELVO_W_COUNT");
    const int worker = qEnvironmentVariableIntValue("KELVO_W_ID");
    auto db = db::Database::open(s);
    int committed = 0;
    for (int i = 0; i < count; ++i) {
        db::Transaction t(*db);
        const QString no = NextDocumentNumber(*db, "XC", "销售出货单", QDate(2024, 3, 15), 2);
        if (no.isEmpty())
            return 2;
        test::seedExec(db, "INSERT INTO DrawnNumbers (No, Worker) VALUES (:n, :w)", {{"n", no}, {"w", worker}});
        if (i % 3 == 2) {
            t.rollback();
        } else {
            t.commit();
            ++committed;
        }
    }
    return committed == count - count / 3 ? 0 : 3;
}

QString draw(db::Database &db, const QString &prefix, const QDate &d, int appType)
{
    db::Transaction t(db);
    const QString no = NextDocumentNumber(db, prefix, "单据", d, appType);
    t.commit();
    return no;
}
}  // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    // The cases call the document numbering in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    void formatsAndPeriods()
    {
        test::TestDatabase t;
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 3, 15), 2), QStringLiteral("XC240315001"));
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 3, 15), 2), QStringLiteral("XC240315002"));
        // Daily numbering restarts every day, per prefix.
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 3, 16), 2), QStringLiteral("XC240316001"));
        QCOMPARE(draw(t.db(), "CR", QDate(2024, 3, 15), 2), QStringLiteral("CR240315001"));
        // An earlier period continues its own counter.
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 3, 15), 2), QStringLiteral("XC240315003"));
        // Monthly numbering: AppType 1 or any value but 2.
        QCOMPARE(draw(t.db(), "CR", QDate(2024, 3, 1), 1), QStringLiteral("CR240300001"));
        QCOMPARE(draw(t.db(), "CR", QDate(2024, 3, 31), 0), QStringLiteral("CR240300002"));
        QCOMPARE(t->scalar("SELECT NumberDay FROM NumberTable WHERE NumberFlag = 'CR' AND NumberYear = '2024' "
                           "AND NumberMonth = '03' AND NumberID = 2")
                     .toString(),
                 QStringLiteral("00"));
        test::seedExec(t, "UPDATE NumberTable SET NumberID = 41 WHERE NumberFlag = 'CR' AND NumberDay = '00'");
        QCOMPARE(draw(t.db(), "CR", QDate(2024, 3, 9), 1), QStringLiteral("CR240300042"));
        // The first row of a period is inserted positionally with its title.
        QCOMPARE(t->scalar("SELECT NumberTitle FROM NumberTable WHERE NumberFlag = 'XC' AND NumberDay = '16'").toString(),
                 QStringLiteral("单据"));
    }

    void rollbackReturnsTheSerial()
    {
        test::TestDatabase t;
        {
            db::Transaction tr(t.db());
            QCOMPARE(NextDocumentNumber(t.db(), "SD", "销售订购单", QDate(2024, 5, 2), 2), QStringLiteral("SD240502001"));
        }
        QCOMPARE(draw(t.db(), "SD", QDate(2024, 5, 2), 2), QStringLiteral("SD240502001"));
        {
            db::Transaction tr(t.db());
            QCOMPARE(NextDocumentNumber(t.db(), "SD", "销售订购单", QDate(2024, 5, 2), 2), QStringLiteral("SD240502002"));
        }
        QCOMPARE(draw(t.db(), "SD", QDate(2024, 5, 2), 2), QStringLiteral("SD240502002"));
    }

    // A number shows its year by two digits: a document dated a century
    // back (a slip of the clerk, 1926 for 2026) draws from the same series
    // and never gets a number that is already given.
    void yearsThatShareTheirLastDigitsShareOneSeries()
    {
        test::TestDatabase t;
        QCOMPARE(draw(t.db(), "XC", QDate(2026, 3, 5), 2), QStringLiteral("XC260305001"));
        QCOMPARE(draw(t.db(), "XC", QDate(2026, 3, 5), 2), QStringLiteral("XC260305002"));
        QCOMPARE(draw(t.db(), "XC", QDate(1926, 3, 5), 2), QStringLiteral("XC260305003"));
        QCOMPARE(draw(t.db(), "XC", QDate(2026, 3, 5), 2), QStringLiteral("XC260305004"));
        QCOMPARE(draw(t.db(), "XC", QDate(2126, 3, 5), 2), QStringLiteral("XC260305005"));
        QCOMPARE(draw(t.db(), "XC", QDate(1926, 3, 5), 2), QStringLiteral("XC260305006"));
        // Other days, months and prefixes keep their own series.
        QCOMPARE(draw(t.db(), "XC", QDate(1926, 3, 6), 2), QStringLiteral("XC260306001"));
        QCOMPARE(draw(t.db(), "CR", QDate(1926, 3, 5), 1), QStringLiteral("CR260300001"));
        QCOMPARE(draw(t.db(), "CR", QDate(2026, 3, 31), 1), QStringLiteral("CR260300002"));
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM NumberTable WHERE NumberFlag = 'XC' AND NumberDay = '05'").toInt(), 3);
    }

    void exhaustedPeriodRefuses()
    {
        test::TestDatabase t;
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 1, 2), 2), QStringLiteral("XC240102001"));
        test::seedExec(t, "UPDATE NumberTable SET NumberID = 998");
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 1, 2), 2), QStringLiteral("XC240102999"));
        // The 1000th number of a day would repeat "001": none is given.
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 1, 2), 2), QString());
        QCOMPARE(draw(t.db(), "CR", QDate(2024, 1, 2), 1), QStringLiteral("CR240100001"));
        test::seedExec(t, "UPDATE NumberTable SET NumberID = 99999 WHERE NumberFlag = 'CR'");
        QCOMPARE(draw(t.db(), "CR", QDate(2024, 1, 2), 1), QString());
        // Outside a transaction no number is drawn (the lock would not hold).
        QCOMPARE(NextDocumentNumber(t.db(), "QF", "费用支出单", QDate(2024, 1, 2), 1), QString());
    }

    void periodLock_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("open");
        QTest::newRow("open January") << QDate(2024, 1, 5) << true;
        QTest::newRow("closed February") << QDate(2024, 2, 29) << false;
        QTest::newRow("open December") << QDate(2024, 12, 31) << true;
        QTest::newRow("year without row") << QDate(2023, 6, 1) << false;
    }
    void periodLock()
    {
        QFETCH(QDate, date);
        QFETCH(bool, open);
        test::TestDatabase t;
        test::seedExec(t, "INSERT INTO LockTable VALUES ('2024',1,0,1,1,1,1,1,1,1,1,1,1)");
        QCOMPARE(IsMonthOpen(t.db(), date), open);
    }

    // A number holds its own series only: while another workstation holds
    // the counter row of one prefix, a number of another prefix (or of
    // another day of the same prefix) is drawn and committed, and the draw
    // of the held prefix waits (seen on the server) and then gets the next
    // serial.
    void otherSeriesDrawWhileOneIsHeld_data()
    {
        QTest::addColumn<QString>("otherPrefix");
        QTest::addColumn<QDate>("otherDate");
        QTest::addColumn<QString>("otherNumber");
        QTest::newRow("another prefix") << "CR" << QDate(2024, 3, 15) << "CR240315001";
        QTest::newRow("another day") << "XC" << QDate(2024, 3, 16) << "XC240316001";
    }
    void otherSeriesDrawWhileOneIsHeld()
    {
        QFETCH(QString, otherPrefix);
        QFETCH(QDate, otherDate);
        QFETCH(QString, otherNumber);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite has one writer at a time: the whole file is the lock");
        QCOMPARE(draw(t.db(), "XC", QDate(2024, 3, 15), 2), QStringLiteral("XC240315001"));
        // Another workstation holds the XC counter row of the 15th.
        auto holder = t.connectAgain();
        holder->begin();
        holder->exec("SELECT NumberID FROM NumberTable WHERE NumberFlag = 'XC' AND NumberYear = '2024' AND "
                     "NumberMonth = '03' AND NumberDay = '15' FOR UPDATE");
        // A third workstation draws an XC number of that day: it waits.
        QString waited;
        QVariant waiterPid;
        std::function<std::unique_ptr<db::Database>()> opener = t.db().anotherOpener();
        QThread *waiter = QThread::create([&] {
            auto db = opener();
            waiterPid = db->scalar("SELECT pg_backend_pid()");
            waited = draw(*db, "XC", QDate(2024, 3, 15), 2);
        });
        waiter->start();
        QVERIFY(test::waitUntilWaitingForLock(t.db()));
        // Meanwhile the other series draws and commits on this connection;
        // a wait here would fail at the lock timeout instead of hanging.
        t->exec("SET lock_timeout = 20000");
        QCOMPARE(draw(t.db(), otherPrefix, otherDate, 2), otherNumber);
        t->exec("SET lock_timeout = 0");
        // The XC draw is still waiting for the held row.
        QVERIFY(waiter->isRunning());
        QCOMPARE(t->scalar("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                           "backend_type = 'client backend' AND datname = current_database()")
                     .toInt(),
                 1);
        holder->rollback();
        QVERIFY(waiter->wait(test::kWorkWaitMs));
        delete waiter;
        QCOMPARE(waited, QStringLiteral("XC240315002"));
    }

    // Years that share their last two digits share one series across
    // workstations too: a draw for 1926 while 2026's draw of the same day is
    // not committed waits for it and goes on after its serial; rolled back,
    // the serial is given again.
    void sharedSeriesWaitsAcrossYears_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("committed") << true << "XC260305002";
        QTest::newRow("rolled back") << false << "XC260305001";
    }
    void sharedSeriesWaitsAcrossYears()
    {
        QFETCH(bool, commit);
        QFETCH(QString, expected);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite has one writer at a time: the whole file is the lock");
        auto first = t.connectAgain();
        first->begin();
        QCOMPARE(NextDocumentNumber(*first, "XC", "单据", QDate(2026, 3, 5), 2), QStringLiteral("XC260305001"));
        QString second;
        std::function<std::unique_ptr<db::Database>()> opener = t.db().anotherOpener();
        QThread *waiter = QThread::create([&] {
            auto db = opener();
            second = draw(*db, "XC", QDate(1926, 3, 5), 2);
        });
        waiter->start();
        QVERIFY(test::waitUntilWaitingForLock(t.db()));
        if (commit)
            first->commit();
        else
            first->rollback();
        QVERIFY(waiter->wait(test::kWorkWaitMs));
        delete waiter;
        QCOMPARE(second, expected);
    }

    // A save draws its number after the rows its checks lock: while it waits
    // for an item that another workstation holds, a save of the same series
    // on another item draws and commits, and the waiting save then takes the
    // next serial.
    void aSaveWaitingForAnItemHoldsNoNumber_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("stock-in document") << "stock";
        QTest::newRow("sales order") << "order";
        QTest::newRow("quotation") << "quotation";
    }
    void aSaveWaitingForAnItemHoldsNoNumber()
    {
        QFETCH(QString, kind);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite has one writer at a time: the whole file is the lock");
        test::addItems(t.db(), {{"A"}, {"B"}});
        test::addWarehouse(t.db(), "W1", "主仓");
        test::addEmployee(t.db(), "E1", "张三");
        // The saves act for E1, who holds every right.
        test::grantAllRights(t.db(), "E1");
        test::addPartner(t.db(), "C1", "东方商行", "客户");
        test::seedExec(t, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', 'PY')");
        const QDate day(2026, 6, 10);
        auto save = [&](db::Database &db, const QString &item) -> QString {
            if (kind == "stock") {
                StockDocHeader h;
                h.date = day;
                h.warehouseNo = "W1";
                h.person = "E1";
                h.moveType = "盘盈";
                StockDocLine l;
                l.itm = 1;
                l.itemNo = item;
                l.unit = "个";
                l.quantity = 1;
                l.unitPrice = 2;
                StockDocOptions o;
                o.userNo = "E1";
                o.today = day;
                return saveNewStockDoc(db, describedKind("FrmInStocks"), h, {l}, o);
            }
            if (kind == "order") {
                OrderHeader h;
                h.date = day;
                h.customerNo = "C1";
                h.userNo = "E1";
                h.warehouseNo = "W1";
                OrderLine l;
                l.itm = 1;
                l.itemNo = item;
                l.unit = "个";
                l.quantity = 1;
                l.unitPrice = 2;
                l.needDate = day;
                OrderSaveOptions o;
                o.userNo = "E1";
                o.today = day;
                return saveNewOrder(db, describedKind(QStringLiteral("FrmSalesSpeakfor")), h, {l}, o);
            }
            QuotationHeader h;
            h.date = day;
            h.customerNo = "C1";
            h.person = "E1";
            QuotationLine l;
            l.itemNo = item;
            l.unit = "个";
            l.quantity = 1;
            l.unitPrice = 2;
            QuotationSaveOptions o;
            o.userNo = "E1";
            o.today = day;
            return saveNewQuotation(db, h, {l}, o);
        };
        // Another workstation holds item A.
        auto holder = t.connectAgain();
        holder->begin();
        holder->exec("SELECT ItemNo FROM ItemTable WHERE ItemNo = 'A' FOR UPDATE");
        QString waited, waitedError;
        std::function<std::unique_ptr<db::Database>()> opener = t.db().anotherOpener();
        QThread *waiter = QThread::create([&] {
            try {
                auto db = opener();
                waited = save(*db, "A");
            } catch (const db::DbError &e) {
                waitedError = e.message();
            }
        });
        waiter->start();
        QVERIFY(test::waitUntilWaitingForLock(t.db()));
        // A save of the same series on item B goes through meanwhile; a
        // wait for the series here would end at the lock timeout (below the
        // connection's answer bound).
        t->exec("SET lock_timeout = 10000");
        QString first;
        try {
            first = save(t.db(), "B");
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        t->exec("SET lock_timeout = 0");
        QVERIFY(waiter->isRunning());
        holder->rollback();
        QVERIFY(waiter->wait(test::kWorkWaitMs));
        delete waiter;
        QCOMPARE(waitedError, QString());
        QVERIFY2(first.endsWith("001"), qPrintable(first));
        QCOMPARE(waited, first.chopped(1) + "2");
    }

    void concurrentWorkstationsGetDistinctConsecutiveNumbers()
    {
        test::TestDatabase t;
        db::schema::applyScript(t.db(), "CREATE TABLE DrawnNumbers (No $TEXT PRIMARY KEY, Worker $INT)");
        const db::ConnectionSettings s = t.settings();
        const int workers = 3, count = 30;
        QList<QProcess *> procs;
        for (int w = 0; w < workers; ++w) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kWorkerEnv, "1");
            env.insert("KELVO_W_SERVER", s.server);
            env.insert("KELVO_W_DB", s.database);
            env.insert("KELVO_W_USER", s.user);
            env.insert("KELVO_W_COUNT", QString::number(count));
            env.insert("KELVO_W_ID", QString::number(w));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(QCoreApplication::applicationFilePath(), {});
            procs << p;
        }
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitCode(), 0);
        }
        const int committed = workers * (count - count / 3);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM DrawnNumbers").toInt(), committed);
        // No gaps: rolled-back serials were drawn again.
        QSqlQuery q = t->exec("SELECT No FROM DrawnNumbers ORDER BY No");
        int expected = 1;
        while (q.next())
            QCOMPARE(q.value(0).toString(), QStringLiteral("XC240315%1").arg(expected++, 3, 10, QLatin1Char('0')));
        QCOMPARE(t->scalar("SELECT NumberID FROM NumberTable WHERE NumberFlag = 'XC'").toInt(), committed);
    }
};

// The workers are this test's own executable again, told by kWorkerEnv.
static int numberingMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kWorkerEnv)) {
        try {
            return runWorker();
        } catch (const db::DbError &e) {
            qWarning("%s", qPrintable(e.message()));
            return 4;
        }
    }
    TestNumbering tc;
    return QTest::qExec(&tc, argc, argv);
}
KELVO_TEST_CUSTOM_MAIN(numberingMain)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_numbering.moc"
