#pragma once
// What the query framework's tests share: statements read apart, a gate
// for SQLite statements and a record of the read connections a window
// makes, and the query screens' test with its rows and members.

#include "pictures.h"
#include "platform/formopener.h"
#include "app/frmjxcmain.h"
#include "app/frmselectdate.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/inifile.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/frmgridset.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/findgobal.h"
#include "querybase/frmallquery.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"
#include "report/frmreportselect.h"
#include "queryfixture.h"
#include "testdb.h"
#include "waits.h"

#include <QScopeGuard>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace kelvo::queryframetest {

using namespace kelvo::query;

// Statement text with every placeholder written as '?'.
inline QString shape(const db::Sql &s)
{
    QString t = s.text;
    t.replace(QRegularExpression(QStringLiteral(":qp\\d+")), QStringLiteral("?"));
    return t;
}

inline QVariantList values(const db::Sql &s)
{
    QVariantList v;
    for (const auto &p : s.params)
        v << p.second;
    return v;
}

using test::pick;

// A gate for SQLite statements: held(n) gives n, once the test opens the
// gate (registered on a connection by holdAt()).
struct HeldGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int calls = 0;               // calls that came to the gate
    bool letGoByItself = false;  // a call waited longer than a test waits: every call let through

    static void held(sqlite3_context *context, int, sqlite3_value **values)
    {
        auto *gate = static_cast<HeldGate *>(sqlite3_user_data(context));
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->calls;
            if (!gate->letGoByItself &&
                !gate->changed.wait_for(lock, std::chrono::milliseconds(test::kWorkWaitMs),
                                        [gate] { return gate->open; }))
                gate->letGoByItself = true;
        }
        sqlite3_result_value(context, values[0]);
    }
    void holdAt(db::Database &db)
    {
        sqlite3_create_function(static_cast<sqlite3 *>(db.sqliteConnection()), "held", 1, SQLITE_UTF8, this, &held,
                                nullptr, nullptr);
    }
    void setOpen(bool value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = value;
            calls = 0;
        }
        changed.notify_all();
    }
    int callsSoFar()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

// The read connections a window makes, in order: whether each was made in
// the window's thread. While the test holds them back, those it says wait
// until it lets one go (or a test's wait has passed).
class ConnectionMaking : public std::enable_shared_from_this<ConnectionMaking> {
public:
    // holdHere: the window's thread is held back too.
    explicit ConnectionMaking(bool holdHere) : m_holdHere(holdHere) {}
    void install(std::function<std::unique_ptr<db::Database>()> connect)
    {
        // The factory keeps the record alive as long as it may be called.
        QThread *windowThread = QThread::currentThread();
        QueryWindow::setReadConnectionFactory([self = shared_from_this(), connect, windowThread](db::Database &) {
            const bool here = QThread::currentThread() == windowThread;
            bool wait = false;
            {
                QMutexLocker lock(&self->m_mutex);
                self->m_inWindowThread << here;
                wait = self->m_heldBack && (self->m_holdHere || !here);
            }
            if (wait)
                self->m_letGo.tryAcquire(1, test::kWorkWaitMs);
            return connect();
        });
    }
    QList<bool> made()
    {
        QMutexLocker lock(&m_mutex);
        return m_inWindowThread;
    }
    void holdBack(bool on)
    {
        QMutexLocker lock(&m_mutex);
        m_heldBack = on;
    }
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_inWindowThread.clear();
    }
    void letOneGo() { m_letGo.release(); }

private:
    const bool m_holdHere;
    QMutex m_mutex;
    QList<bool> m_inWindowThread;
    bool m_heldBack = false;
    QSemaphore m_letGo;
};

class QueryFrameTest : public test::QueryScreenTest {
protected:
    // Called by the test classes' initTestCase, init and cleanup.
    void startCases() { QLocale::setDefault(QLocale::c()); }
    void startCase()
    {
        openDatabase();
        logIn(QDate(2024, 3, 15));
        QueryWindow::sliceSize = 2000;
        // A test that lowers the slice stands for a long result: its first
        // slice stays one slice.
        QueryWindow::firstSliceRows = 0;
        QueryWindow::turnNsecs = 30'000'000;
        QueryWindow::setReadConnectionFactory({});
        setTodayFunction({});
    }
    void endCase()
    {
        QueryWindow::setSaveFileAsker({});
        QueryWindow::setReadConnectionFactory({});
        closeDatabase();
    }

    void addPrice(const QString &item, double qty, double price, const QString &start, const QString &note)
    {
        test::seedExec(db(), "INSERT INTO PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate, PriceNote) "
                  "VALUES ('C01', '1', :i, '个', :q, :p, :s, :n)",
                  {{"i", item}, {"q", qty}, {"p", price}, {"s", start}, {"n", note}});
    }
    void addAP(const QString &no, const QString &date, const QString &status, const QString &customer,
               const QString &user, double total)
    {
        test::seedExec(db(), "INSERT INTO APMasterTable (APNo, APDate, APStatus, APCustomerNo, APPerson, APTotalPrice) "
                  "VALUES (:a, :d, :s, :c, :u, :t)",
                  {{"a", no}, {"d", date}, {"s", status}, {"c", customer}, {"u", user}, {"t", total}});
    }
    void addMove(const QString &date, const QString &no, int itm, const QString &item, double in)
    {
        test::seedExec(db(), "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                  "ItemMoveInQuantity, ItemMoveInPrice) VALUES (:d, :n, :i, 'W01', :it, '进货', :q, :p)",
                  {{"d", date}, {"n", no}, {"i", itm}, {"it", item}, {"q", in}, {"p", in * 2}});
    }

    // A window whose opening statement waits: the window goes on, shows
    // the statement's columns (once its reader knows them), no rows and the
    // wait text.
    void waitsBesideTheWindow(QueryWindow &f)
    {
        bool served = false;
        QTimer::singleShot(0, &f, [&served] { served = true; });
        QTRY_VERIFY_WITH_TIMEOUT(served, test::kWorkWaitMs);
        test::processPostedEvents();
        QTRY_VERIFY_WITH_TIMEOUT(f.DBGridEh1->columnIndex("n") >= 0, test::kWorkWaitMs);
        QVERIFY(f.isOpening());
        QVERIFY(!f.isComplete());
        QCOMPARE(f.DBGridEh1->rowCount(), 0);
        QCOMPARE(f.statusText(), QStringLiteral("正在读取查询结果，请稍候……"));
    }

    // The event loop goes on (a call queued now is served) while a window
    // waits for what the test holds.
    void eventLoopGoesOn(QueryWindow &f)
    {
        bool served = false;
        QTimer::singleShot(0, &f, [&served] { served = true; });
        QTRY_VERIFY_WITH_TIMEOUT(served, test::kWorkWaitMs);
        test::processPostedEvents();
    }

    // The stock movement list, in the order given.
    QueryMember moveMember(const QString &order = QStringLiteral("ItemMoveDate, RelationNo"))
    {
        QueryMember m;
        m.formName = "FrmFindMove";
        m.caption = "商品异动查询";
        m.tableName = "ItemMoveView1";
        m.sortFieldName = order;
        return m;
    }
    // A window of one column n (its caption in the field table), whose
    // statement the test gives.
    QueryMember heldMember()
    {
        test::seedExec(db(), "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES "
                  "('n', '序号', 'integer', 0)");
        QueryMember m;
        m.formName = "FrmFindHeld";
        m.caption = "读取";
        m.sqlFlag = "2";
        return m;
    }
    // PostgreSQL: the statement of heldMember gives n from 1 to 50, the
    // rows after the 20th held at an advisory lock `gate` (shared) that
    // the test may hold.
    db::Sql gatedRows(qint64 gate)
    {
        test::seedExec(db(), "CREATE SEQUENCE held_calls");
        test::seedExec(db(), "CREATE FUNCTION held(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                  "IF nextval('held_calls') > 20 THEN PERFORM pg_advisory_lock_shared(" + QString::number(gate) +
                  "); PERFORM pg_advisory_unlock_shared(" + QString::number(gate) + "); END IF; RETURN n; END $$");
        return db::Sql{"SELECT held(n) AS n FROM generate_series(1, 50) n", {}};
    }
    // Shows a window of heldMember with its first rows and the rest still
    // to come (on PostgreSQL, with `gatedRows`, its statement waits at the
    // gate the test holds).
    void showHeld(QueryWindow &f, bool gated)
    {
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QVERIFY(f.DBGridEh1->rowCount() >= 7);
        QCOMPARE(f.DBGridEh1->value(0, "n").toInt(), 1);
        if (gated)
            QVERIFY(test::waitUntilWaitingForLock(db()));
        QVERIFY(!f.isComplete());
    }
    // Thirty rows of a table the test can hold before their statement has
    // a plan (`select` their columns, in the order of n), read in slices
    // of 7 on read connections whose lock waits end; `countPlace` keeps the
    // side connection the count needs.
    db::Sql plannedRows(const QString &select, std::unique_ptr<SideConnection> &countPlace)
    {
        QueryWindow::sliceSize = 7;
        // A statement that waits longer than a test would is cut.
        QueryWindow::setReadConnectionFactory([this](db::Database &) {
            std::unique_ptr<db::Database> d = t->connectAgain();
            d->exec("SELECT set_config('lock_timeout', :ms, false)", {{"ms", QString::number(test::kWorkWaitMs)}});
            return d;
        });
        countPlace = borrowSideConnection();
        test::seedExec(db(), "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES "
                  "('n', '序号', 'integer', 0), ('tag', '标记', 'string', 10)");
        test::seedExec(db(), "CREATE TABLE planned_rows (n integer, tag varchar(10))");
        test::seedExec(db(), "INSERT INTO planned_rows SELECT n, 'P' || n FROM generate_series(1, 30) n");
        db::Sql planned;
        planned.text = "SELECT " + select + " FROM planned_rows WHERE n <= " + planned.bind(30) + " ORDER BY n";
        return planned;
    }
    // A window whose own statement reads fifty rows of no table.
    static QueryMember plannedMember()
    {
        QueryMember m;
        m.formName = "FrmFindPlanned";
        m.caption = "计划";
        m.sqlFlag = "2";
        m.sql = [] { return db::Sql{"SELECT n AS n, 'T' || n AS tag FROM generate_series(1, 50) n", {}}; };
        return m;
    }
    // Ten movements on ten days of March, one a day.
    void addTenMoves()
    {
        for (int i = 0; i < 10; ++i)
            addMove(QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')), QStringLiteral("R%1").arg(i), 1,
                    QStringLiteral("I%1").arg(i), i + 1);
    }

    QueryMember apMember()
    {
        QueryMember m;
        m.formName = "FrmFindAP";
        m.className = "TFrmFindAP";
        m.caption = "应付帐款查询";
        m.tableName = "APMasterView";
        m.sortFieldName = "APNo";
        m.defaultCondition = "2";
        m.condition = [] {
            db::Sql s;
            s.text = "APDate=" + s.bind(QStringLiteral("2024-03-15"));
            return s;
        };
        return m;
    }
};

}  // namespace kelvo::queryframetest
