// KELVO_DB_TEST
// The query framework: statement building (TFindGobal), the compound-query
// builder, the condition dialogs, the query-result window over PriceView,
// StockinMasterView, APMasterView and ItemMoveView1, the options a member
// gives the window (tool bar, view details, ready-made queries, hidden
// columns, keyed opening, the StarShow box), and the start-up order of the
// StarShow forms.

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

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// Statement text with every placeholder written as '?'.
QString shape(const db::Sql &s)
{
    QString t = s.text;
    t.replace(QRegularExpression(QStringLiteral(":qp\\d+")), QStringLiteral("?"));
    return t;
}

QVariantList values(const db::Sql &s)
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

}  // namespace

class TestQueryFrame : public test::QueryScreenTest {
    Q_OBJECT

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

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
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
    void cleanup()
    {
        QueryWindow::setSaveFileAsker({});
        QueryWindow::setReadConnectionFactory({});
        closeDatabase();
    }

    // ---------------------------------------------------------- statements

    void statementTable_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("bound");
        QTest::addColumn<QStringList>("items");

        const QString like = "Select * From PriceView where (ItemNo LIKE ? ESCAPE '\\') Order by ItemNo";
        QTest::newRow("contains") << "ItemNo" << "包含于" << "A" << like << QVariantList{"%A%"}
                                  << QStringList{"A'1", "A_B", "AxB"};
        QTest::newRow("quote") << "ItemNo" << "等于" << "A'1"
                               << "Select * From PriceView where (ItemNo=?) Order by ItemNo" << QVariantList{"A'1"}
                               << QStringList{"A'1"};
        QTest::newRow("quote breaking out") << "ItemNo" << "等于" << "x' or '1'='1"
                                            << "Select * From PriceView where (ItemNo=?) Order by ItemNo"
                                            << QVariantList{"x' or '1'='1"} << QStringList{};
        QTest::newRow("percent") << "ItemNo" << "包含于" << "%" << like << QVariantList{"%\\%%"}
                                 << QStringList{"100%"};
        QTest::newRow("underscore") << "ItemNo" << "包含于" << "_" << like << QVariantList{"%\\_%"}
                                    << QStringList{"A_B"};
        QTest::newRow("empty text") << "ItemNo" << "包含于" << "" << like << QVariantList{"%%"}
                                    << QStringList{"100%", "A'1", "A_B", "AxB", "钢材"};
        QTest::newRow("text less") << "ItemNo" << "小于" << "B"
                                   << "Select * From PriceView where (ItemNo<?) Order by ItemNo"
                                   << QVariantList{"B"} << QStringList{"100%", "A'1", "A_B", "AxB"};
        QTest::newRow("number") << "Qty" << "大于" << "5"
                                << "Select * From PriceView where (Qty>?) Order by ItemNo" << QVariantList{5.0}
                                << QStringList{"A_B", "钢材"};
        QTest::newRow("empty number is 0") << "Qty" << "等于" << ""
                                           << "Select * From PriceView where (Qty=?) Order by ItemNo"
                                           << QVariantList{0.0} << QStringList{"100%"};
        QTest::newRow("unit price") << "UnitPrice" << "小于等于" << "2.5"
                                    << "Select * From PriceView where (UnitPrice<=?) Order by ItemNo"
                                    << QVariantList{2.5} << QStringList{"100%", "A'1"};
        QTest::newRow("date") << "StartDate" << "大于等于" << "2024-02-01"
                              << "Select * From PriceView where (StartDate>=?) Order by ItemNo"
                              << QVariantList{"2024-02-01"} << QStringList{"AxB", "钢材"};
        QTest::newRow("date not equal") << "StartDate" << "不等于" << "2024-01-10"
                                        << "Select * From PriceView where (StartDate<>?) Order by ItemNo"
                                        << QVariantList{"2024-01-10"} << QStringList{"AxB", "钢材"};
        QTest::newRow("column case") << "itemname" << "包含于" << "钢"
                                     << "Select * From PriceView where (ItemName LIKE ? ESCAPE '\\') Order by ItemNo"
                                     << QVariantList{"%钢%"} << QStringList{};
    }
    void statementTable()
    {
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QVariantList, bound);
        QFETCH(QStringList, items);
        addPrice("A'1", 1, 2, "2024-01-10", "");
        addPrice("100%", 0, 1, "2024-01-10", "");
        addPrice("A_B", 6, 3, "2024-01-10", "");
        addPrice("AxB", 5, 4, "2024-02-01", "");
        addPrice("钢材", 10, 5, "2024-03-01", "");
        TFindGobal f(db(), "priceview");
        const db::Sql s = f.BuildSelect(column, op, "ItemNo", value);
        QCOMPARE(shape(s), text);
        QCOMPARE(values(s), bound);
        QCOMPARE(pick(db(), s, "ItemNo"), items);
    }

    void amountsSearchAsNumbersAndNamesAreChecked()
    {
        test::seedExec(db(), "INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinTotalPrice) VALUES "
                  "('S1', '2024-03-01', 900), ('S2', '2024-03-02', 1000.5), ('S3', '2024-03-03', 99)");
        TFindGobal f(db(), "StockinMasterView");
        QCOMPARE(f.GetFieldType("StockinTotalPrice"), QStringLiteral("TotalPrice"));
        const db::Sql s = f.BuildSelect("StockinTotalPrice", "大于", "StockinNo DESC", "100");
        QCOMPARE(shape(s), QStringLiteral("Select * From StockinMasterView where (StockinTotalPrice>?) Order by StockinNo DESC"));
        QCOMPARE(pick(db(), s, "StockinNo"), (QStringList{"S2", "S1"}));
        // Names from outside the schema never reach the statement.
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.BuildSelect("StockinNo;DROP", "等于", "StockinNo", "x"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.BuildSelect("StockinNo", "等于", "StockinNo,1", "x"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, TFindGobal(db(), "StockinMasterView where 1=1"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.BuildSelect("StockinTotalPrice", "等于", "StockinNo", "abc"));
        // Operator lists and the join words.
        QComboBox box;
        TFindGobal::FillOperators(&box, "string");
        QCOMPARE(box.count(), 7);
        QCOMPARE(box.currentText(), QStringLiteral("包含于"));
        TFindGobal::FillOperators(&box, "TotalPrice");
        QCOMPARE(box.count(), 6);
        QCOMPARE(box.currentText(), QStringLiteral("等于"));
        QCOMPARE(TFindGobal::ConjunctionToSql("并且"), QStringLiteral("and"));
        QCOMPARE(TFindGobal::ConjunctionToSql("或者"), QStringLiteral("or"));
        // Field list: captions, keys, UserEditFlag left out.
        const auto fields = TFindGobal(db(), "PriceView").fieldList();
        QVERIFY(fields.contains(qMakePair(QStringLiteral("数量"), QStringLiteral("Qty"))));
        QCOMPARE(TFindGobal(db(), "PriceView").GetFieldType("NoSuchColumn"), QStringLiteral("string"));
    }

    void conditionsComposeWithoutNameClashes()
    {
        addPrice("A1", 1, 2, "2024-01-10", "x");
        addPrice("B1", 7, 2, "2024-01-10", "y");
        TFindGobal f(db(), "PriceView");
        db::Sql a = f.BuildCondition("ItemNo", "等于", "或者", "A1");
        db::Sql b = f.BuildCondition("Qty", "大于", "并且", "5");
        QCOMPARE(shape(a), QStringLiteral(" (ItemNo=?) or"));
        QCOMPARE(shape(b), QStringLiteral(" (Qty>?) and"));
        QVERIFY(a.params[0].first != b.params[0].first);
        db::Sql all;
        all.text = "Select * From PriceView where";
        all += a;
        all += b;
        all.text.chop(3);
        all += QStringLiteral(" Order by ItemNo");
        QCOMPARE(pick(db(), all, "ItemNo"), (QStringList{"A1", "B1"}));
    }

    // ---------------------------------------------------------- compound builder

    void compoundBuilder()
    {
        addPrice("A1", 1, 2, "2024-01-10", "");
        addPrice("B1", 7, 2, "2024-01-10", "");
        addPrice("C1", 9, 2, "2024-01-10", "");
        ui::MessageRecorder rec;
        TFrmAllQuery dlg;
        dlg.TableName = "PriceView";
        dlg.SortFieldName = "ItemNo";
        dlg.show();
        QCOMPARE(dlg.AGrid->rowCount(), 1);
        QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("并且"));
        auto choose = [&](const QString &key) {
            dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData(key));
            dlg.ComboBox1Change();
        };
        // Running without a condition is refused.
        dlg.dxBarButton9Click();
        QCOMPARE(rec.last(), QStringLiteral("没有设置查询条件！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QVERIFY(dlg.isVisible());

        choose("ItemNo");
        QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("包含于"));
        QVERIFY(!dlg.Edit1->isHidden());
        dlg.Edit1->setText("A");
        dlg.ComboBox3->setCurrentText("或者");
        dlg.SpeedButton1Click();
        choose("Qty");
        QVERIFY(!dlg.DBNumberEditEh1->isHidden());
        QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("等于"));
        dlg.ComboBox2->setCurrentText("大于");
        dlg.DBNumberEditEh1->setValue(8);
        dlg.ComboBox3->setCurrentText("并且");
        dlg.SpeedButton1Click();
        choose("StartDate");
        QVERIFY(!dlg.DateTimePicker1->isHidden());
        QCOMPARE(dlg.DateTimePicker1->date(), QDate(2024, 3, 15));
        dlg.SpeedButton1Click();
        QCOMPARE(dlg.conditionRows(),
                 (QList<QStringList>{{"001", "商品编号", "包含于", "A", "或者", "ItemNo"},
                                     {"002", "数量", "大于", "8", "并且", "Qty"},
                                     {"003", "开始日期", "等于", "2024-03-15", "并且", "StartDate"}}));
        // Deleting the middle row renumbers the rest.
        dlg.AGrid->setCurrentCell(1, 1);
        rec.answer(true);
        dlg.N3Click();
        QCOMPARE(dlg.conditionRows(),
                 (QList<QStringList>{{"001", "商品编号", "包含于", "A", "或者", "ItemNo"},
                                     {"002", "开始日期", "等于", "2024-03-15", "并且", "StartDate"}}));
        dlg.AGrid->setCurrentCell(1, 1);
        rec.answer(true);
        dlg.N3Click();
        choose("Qty");
        dlg.ComboBox2->setCurrentText("大于");
        dlg.DBNumberEditEh1->setValue(8);
        dlg.ComboBox3->setCurrentText("或者");
        dlg.SpeedButton1Click();
        // The last row's join word is cut; the first row's joins.
        dlg.dxBarButton9Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(shape(dlg.SQL),
                 QStringLiteral("Select * From PriceView where (ItemNo LIKE ? ESCAPE '\\') or (Qty>?) Order by ItemNo"));
        QCOMPARE(pick(db(), dlg.SQL, "ItemNo"), (QStringList{"A1", "C1"}));
    }

    void compoundBuilderSavedSets()
    {
        // The sets are kept for the query window's users: its right opens
        // their writes.
        user->grant("FrmFindPrice");
        ui::MessageRecorder rec;
        TFrmAllQuery dlg;
        dlg.RightsForm = "FrmFindPrice";
        dlg.TableName = "PriceView";
        dlg.SortFieldName = "ItemNo";
        dlg.show();
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("您必需录入合法的条件名称。"));
        dlg.Edit2->setText("  ");
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("您必需录入合法的条件名称。"));
        dlg.Edit2->setText("常用");
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("没有可供新增的条件内容。"));
        dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData("ItemNo"));
        dlg.ComboBox1Change();
        dlg.Edit1->setText("x'%");
        dlg.SpeedButton1Click();
        dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData("Qty"));
        dlg.ComboBox1Change();
        dlg.DBNumberEditEh1->setValue(2.5);
        dlg.ComboBox3->setCurrentText("或者");
        dlg.SpeedButton1Click();
        const QList<QStringList> rows = dlg.conditionRows();
        // For a window whose right the user lacks nothing is stored.
        dlg.RightsForm = "FrmFindStockin";
        rec.clear();
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable").toInt(), 0);
        dlg.RightsForm = "FrmFindPrice";
        rec.clear();
        dlg.dxBarButton7Click();
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(dlg.ComboBox4->currentText(), QStringLiteral("常用"));
        // The same name for the same table is refused, for another accepted.
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("当前条件名称已存在，请您重新录入。"));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable").toInt(), 2);
        {
            TFrmAllQuery other;
            other.RightsForm = "FrmFindPrice";
            other.TableName = "StockinMasterView";
            other.show();
            QCOMPARE(other.ComboBox4->count(), 0);
            other.Edit2->setText("常用");
            other.Combobox1->setCurrentIndex(other.Combobox1->findData("StockinNo"));
            other.ComboBox1Change();
            other.Edit1->setText("S");
            other.SpeedButton1Click();
            rec.clear();
            other.dxBarButton7Click();
            QVERIFY(rec.messages.isEmpty());
        }
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable WHERE ConditionName = '常用'").toInt(), 3);
        // Loading the set gives the rows back.
        TFrmAllQuery again;
        again.RightsForm = "FrmFindPrice";
        again.TableName = "priceview";
        again.show();
        QCOMPARE(again.ComboBox4->count(), 1);
        again.ComboBox4->setCurrentIndex(0);
        again.ComboBox4Change();
        QCOMPARE(again.conditionRows(), rows);
        // Deleting it.
        rec.answer(true);
        again.dxBarButton8Click();
        QCOMPARE(again.ComboBox4->count(), 0);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable").toInt(), 1);
        again.dxBarButton8Click();
        QCOMPARE(rec.last(), QStringLiteral("没有可供删除的条件，请您选择一个有效的条件。"));
        // Deleting the only row empties it.
        again.N1Click();
        again.SpeedButton1Click();
        rec.answer(true);
        again.N3Click();
        QCOMPARE(again.AGrid->rowCount(), 1);
        QVERIFY(again.conditionRows().isEmpty());
        again.Edit2->setText("空");
        again.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("没有可供新增的条件内容。"));
    }

    // ---------------------------------------------------------- condition dialogs

    void searchBaseCondition()
    {
        test::seedExec(db(), "INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES "
                  "('000000', 'E01', '李四', '在职'), ('000000', 'E02', '王五', '离职')");
        test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W01', '总仓')");
        addAP("AP01", "2024-03-05", "已审核", "C'1", "E01", 10);
        addAP("AP02", "2024-03-20", "未审核", "C'1", "E01", 20);
        addAP("AP03", "2024-02-20", "已审核", "C02", "E02", 30);
        setTodayFunction([] { return QDate(2024, 3, 15); });
        SearchBaseConfig c;
        c.rows = {{"chk_DD", "APDate", {}},
                  {"chk_AppNo", "APNo", {}},
                  {"chk_Check", "APStatus", {}},
                  {"chk_Customer", "APCustomerNo", {}},
                  {"chk_Person", "APPerson", {}},
                  {"chk_Summary", "APInvoiceNo", "发票号码"}};
        ui::MessageRecorder rec;
        {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.show();
            QCOMPARE(dlg.chk_Summary->text(), QStringLiteral("发票号码"));
            QVERIFY(dlg.chk_Case->isHidden());
            QVERIFY(!dlg.Combobox1->isEnabled());
            QCOMPARE(dlg.DateTimePicker1->date(), QDate(2024, 3, 1));
            QCOMPARE(dlg.DateTimePicker2->date(), QDate(2024, 3, 31));
            // Nothing ticked: every row.
            dlg.btn1Click();
            QCOMPARE(shape(dlg.SQLCondition), QStringLiteral("Select * From APMasterView Where (1=1) "));
        }
        struct Case {
            QString name;
            std::function<void(TFrmSearchBase &)> tick;
            QString text;
            QStringList rows;
        };
        const QList<Case> cases = {
            {"date", [](TFrmSearchBase &d) { d.chk_DD->setChecked(true); },
             " And (APDate Between ? And ?)", {"AP01", "AP02"}},
            {"number like", [](TFrmSearchBase &d) { d.chk_AppNo->setChecked(true); d.edt_AppNo->setText("P0"); },
             " And (APNo LIKE ? ESCAPE '\\')", {"AP01", "AP02", "AP03"}},
            {"status and partner with quote",
             [](TFrmSearchBase &d) {
                 d.chk_Check->setChecked(true);
                 d.cbb_Check->setCurrentText("已审核");
                 d.chk_Customer->setChecked(true);
                 d.edt_Customer->setText("C'1");
             },
             " And (APStatus=?) And (APCustomerNo=?)", {"AP01"}},
            {"employee", [](TFrmSearchBase &d) {
                 d.chk_Person->setChecked(true);
                 d.edt_Person->setText("E01");
                 d.lookupExit(d.edt_Person);
             },
             " And (APPerson=?)", {"AP01", "AP02"}},
        };
        for (const Case &k : cases) {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.show();
            k.tick(dlg);
            dlg.btn1Click();
            QCOMPARE(shape(dlg.SQLCondition), "Select * From APMasterView Where (1=1) " + k.text);
            db::Sql s = dlg.SQLCondition;
            s.text += " Order by APNo";
            QCOMPARE(pick(db(), s, "APNo"), k.rows);
        }
        // WhereOnly: the WHERE part only, for a grouping statement.
        {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.WhereOnly = 1;
            dlg.show();
            dlg.chk_DD->setChecked(true);
            QVERIFY(dlg.Combobox1->isEnabled());
            dlg.Combobox1->setCurrentText("上月");
            dlg.btn1Click();
            QCOMPARE(shape(dlg.SQLCondition), QStringLiteral(" Where (1=1)  And (APDate Between ? And ?)"));
            QCOMPARE(values(dlg.SQLCondition), (QVariantList{"2024-02-01", "2024-02-29"}));
            db::Sql s;
            s.text = "Select APCustomerNo, Sum(APTotalPrice) AS T From APMasterView";
            s += dlg.SQLCondition;
            s.text += " Group by APCustomerNo";
            QCOMPARE(pick(db(), s, "APCustomerNo"), QStringList{"C02"});
        }
        // A departed employee empties the editor; ticking then tests for the empty number.
        {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.show();
            dlg.chk_Person->setChecked(true);
            dlg.edt_Person->setText("E02");
            dlg.lookupExit(dlg.edt_Person);
            QCOMPARE(dlg.edt_Person->text(), QString());
            dlg.edt_Person->setText("E01");
            dlg.lookupExit(dlg.edt_Person);
            QCOMPARE(dlg.edt_Person->text(), QStringLiteral("李四"));
            QCOMPARE(TFrmSearchBase::keptNumber(dlg.edt_Person), QStringLiteral("E01"));
            dlg.lookupEnter(dlg.edt_Person);
            QCOMPARE(dlg.edt_Person->text(), QStringLiteral("E01"));
            // Typing drops the kept number.
            QTest::keyClick(dlg.edt_Person, Qt::Key_X);
            QCOMPARE(TFrmSearchBase::keptNumber(dlg.edt_Person), QString());
            dlg.edt_Person->setText("E02");
            dlg.lookupExit(dlg.edt_Person);
            dlg.btn1Click();
            QCOMPARE(values(dlg.SQLCondition), QVariantList{QString()});
        }
        // An unknown warehouse is refused when leaving the editor.
        {
            SearchBaseConfig w;
            w.rows = {{"chk_WarehouseNo", "WarehouseNo", {}}, {"chk_ItemTypeNo", "ItemTypeNo", {}}};
            TFrmSearchBase dlg(w);
            dlg.TableName = "ItemMoveView1";
            dlg.show();
            dlg.chk_WarehouseNo->setChecked(true);
            dlg.edt_WarehouseNo->setText("W99");
            QVERIFY(!dlg.lookupExit(dlg.edt_WarehouseNo));
            QCOMPARE(rec.last(), QStringLiteral("仓库资料录入有误，请您重新录入。"));
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
            QCOMPARE(dlg.edt_WarehouseNo->text(), QString());
            dlg.edt_WarehouseNo->setText(" W01 ");
            QVERIFY(dlg.lookupExit(dlg.edt_WarehouseNo));
            QCOMPARE(dlg.edt_WarehouseNo->text(), QStringLiteral("总仓"));
            QCOMPARE(TFrmSearchBase::keptNumber(dlg.edt_WarehouseNo), QStringLiteral("W01"));
        }
        // A column that is not the table's is refused, not pasted.
        {
            SearchBaseConfig bad;
            bad.rows = {{"chk_AppNo", "APNo) or (1=1", {}}};
            TFrmSearchBase dlg(bad);
            dlg.TableName = "APMasterView";
            dlg.show();
            dlg.chk_AppNo->setChecked(true);
            dlg.btn1Click();
            QVERIFY(dlg.result() != QDialog::Accepted);
            QCOMPARE(rec.last(), QStringLiteral("查询条件设置有误。"));
        }
    }

    void itemTypeSelectsSubtypes()
    {
        test::seedExec(db(), "INSERT INTO ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) VALUES "
                  "('01', '五金', ''), ('0101', '螺丝', '01'), ('02', '电器', '')");
        test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemTypeNo) VALUES ('I1', 'a', '0101'), "
                  "('I2', 'b', '02'), ('I3', 'c', '01')");
        test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W01', '总仓')");
        addMove("2024-03-01", "R1", 1, "I1", 1);
        addMove("2024-03-01", "R1", 2, "I2", 1);
        addMove("2024-03-01", "R1", 3, "I3", 1);
        SearchBaseConfig c;
        c.rows = {{"chk_ItemTypeNo", "ItemTypeNo", {}}};
        TFrmSearchBase dlg(c);
        dlg.TableName = "ItemMoveView1";
        dlg.show();
        dlg.chk_ItemTypeNo->setChecked(true);
        dlg.edt_ItemTypeNo->setText("01");
        dlg.lookupExit(dlg.edt_ItemTypeNo);
        QCOMPARE(dlg.edt_ItemTypeNo->text(), QStringLiteral("五金"));
        dlg.btn1Click();
        db::Sql s = dlg.SQLCondition;
        s.text += " Order by ItemNo";
        QCOMPARE(pick(db(), s, "ItemNo"), (QStringList{"I1", "I3"}));
    }

    void lastMonthInLeapYears_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("2024 leap") << QDate(2024, 3, 31) << "2024-02-01" << "2024-02-29";
        QTest::newRow("2023") << QDate(2023, 3, 1) << "2023-02-01" << "2023-02-28";
        QTest::newRow("2000 leap") << QDate(2000, 3, 15) << "2000-02-01" << "2000-02-29";
        QTest::newRow("1900") << QDate(1900, 3, 15) << "1900-02-01" << "1900-02-28";
        QTest::newRow("January") << QDate(2025, 1, 10) << "2024-12-01" << "2024-12-31";
    }
    void lastMonthInLeapYears()
    {
        QFETCH(QDate, today);
        QFETCH(QString, from);
        QFETCH(QString, to);
        setTodayFunction([today] { return today; });
        TFrmSearchBase dlg;
        dlg.TableName = "APMasterView";
        dlg.show();
        dlg.chk_DD->setToolTip("APDate");
        dlg.chk_DD->setChecked(true);
        dlg.Combobox1->setCurrentText("上月");
        dlg.btn1Click();
        QCOMPARE(values(dlg.SQLCondition), (QVariantList{from, to}));

        TfrmFindLSCase ls;
        QCOMPARE(ls.windowTitle(), QStringLiteral("日期条件"));
        ls.show();
        ls.Combobox1->setCurrentText("上月");
        ls.BitBtn1Click();
        QCOMPARE(ls.result(), int(QDialog::Accepted));
        QCOMPARE(ls.DateFrom, from);
        QCOMPARE(ls.DateTo, to);
    }

    // ---------------------------------------------------------- query window

    void openingConditionAndQuickSearch()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-14", "已审核", "C01", "E01", 20);
        addAP("AP03", "2024-03-15", "未审核", "C02", "E01", 30);
        QueryWindow f(apMember());
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(shape(f.openingStatement()),
                 QStringLiteral("Select * From APMasterView where APDate=? Order by APNo"));
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.statusText(), QStringLiteral("共有2条记录，当前处在第1条！"));
        // A quick search shows rows of every date.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APCustomerNo"));
        f.ComboBox1Change();
        f.ComboBox2->setCurrentText("等于");
        f.Edit1->setText("C01");
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.DBGridEh1->value(1, "APNo").toString(), QStringLiteral("AP02"));
        // A number column: the number editor.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APTotalPrice"));
        f.ComboBox1Change();
        QVERIFY(!f.DBNumberEditEh1->isHidden());
        QVERIFY(f.Edit1->isHidden());
        f.DBNumberEditEh1->setValue(15);
        f.ComboBox2->setCurrentText("大于");
        QTest::keyClick(f.DBNumberEditEh1, Qt::Key_Return);  // Enter searches
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.DBGridEh1->value(0, "APNo").toString(), QStringLiteral("AP02"));
        // Nothing found.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APNo"));
        f.ComboBox1Change();
        f.Edit1->setText("_");
        f.SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(f));
        QCOMPARE(f.statusText(), QStringLiteral("没有任何资料！"));
        f.close();
    }

    // 查询 without a field: the result shown is read again (rows saved
    // meanwhile come in), whatever statement it came from.
    void searchWithoutFieldRefreshes()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        QueryWindow f(apMember());
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 1);
        f.Combobox1->setCurrentIndex(-1);
        addAP("AP02", "2024-03-15", "已审核", "C02", "E01", 20);
        addAP("AP03", "2024-03-14", "已审核", "C02", "E01", 30);  // another date: not in the opening
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(shape(f.currentStatement()), QStringLiteral("Select * From APMasterView where APDate=? Order by APNo"));
        // After a quick search: that search again.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APCustomerNo"));
        f.ComboBox1Change();
        f.ComboBox2->setCurrentText("等于");
        f.Edit1->setText("C02");
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        addAP("AP04", "2024-03-01", "已审核", "C02", "E01", 40);
        f.Combobox1->setCurrentIndex(-1);
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 3);
        f.close();
    }

    void rightsOffAndOn()
    {
        {
            QueryWindow f(apMember());
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(!f.ExportButton->isEnabled());
            QVERIFY(!f.PrintButton->isEnabled());
            QVERIFY(!f.dxBarButton1->isEnabled());
            QVERIFY(f.dxBarButton6->isEnabled());
            QVERIFY(!f.DeleteButton->isVisible());
            f.close();
        }
        FormRights r;
        r.exportData = true;
        user->grant("frmfindap", r);
        QueryWindow f(apMember());
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.ExportButton->isEnabled());
        QVERIFY(!f.PrintButton->isEnabled());
        QVERIFY(!f.dxBarButton1->isEnabled());
        f.close();
    }

    // Once the user's columns are stored, an opening reads them before its
    // rows: the grid's view is reset once, with those columns in their
    // order, widths, captions and visibility, whether the rows come on a
    // read connection or on the shared one, or the statement is refused.
    void openingLaysOutTheUserColumnsOnce_data()
    {
        QTest::addColumn<bool>("readConnection");
        QTest::addColumn<bool>("refused");
        QTest::newRow("shared connection") << false << false;
        QTest::newRow("read connection") << true << false;
        QTest::newRow("refused statement") << true << true;
    }
    void openingLaysOutTheUserColumnsOnce()
    {
        QFETCH(bool, readConnection);
        QFETCH(bool, refused);
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-15", "已审核", "C02", "E01", 20);
        if (readConnection)
            QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryMember m = apMember();
        QStringList fields;
        {
            // The first opening stores them from the result's fields.
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.fetchAll();
            for (const ui::GridColumn &c : f.DBGridEh1->columns())
                fields << c.fieldName;
            f.close();
        }
        QVERIFY(fields.contains("APPerson"));
        QVERIFY(fields.indexOf("APTotalPrice") > 0);
        // The user's layout: the total first, wider and under a caption of
        // its own, the person hidden.
        const QString user = login().CurrentUserNo;
        test::seedExec(db(), "UPDATE GridSetTable SET GridORD = GridORD + 1 WHERE UserNo = :u AND FormName = 'FrmFindAP'", {{"u", user}});
        test::seedExec(db(), "UPDATE GridSetTable SET GridORD = 0, GridWidth = 155, FieldChineseName = '应付总额' "
                  "WHERE UserNo = :u AND FormName = 'FrmFindAP' AND FieldNo = 'APTotalPrice'", {{"u", user}});
        test::seedExec(db(), "UPDATE GridSetTable SET GridVisible = '0' WHERE UserNo = :u AND FormName = 'FrmFindAP' "
                  "AND FieldNo = 'APPerson'", {{"u", user}});
        fields.removeAll("APTotalPrice");
        fields.prepend("APTotalPrice");
        if (refused)
            m.condition = [] { return db::Sql{"NoSuchColumn = 1", {}}; };
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy resets(f.DBGridEh1->model(), &QAbstractItemModel::modelReset);
        f.show();
        QVERIFY(test::waitUntilOpened(f));
        if (!refused)
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rec.has(QStringLiteral("查询资料读取有误。")), refused);
        QCOMPARE(f.DBGridEh1->rowCount(), refused ? 0 : 2);
        QStringList shown;
        for (const ui::GridColumn &c : f.DBGridEh1->columns())
            shown << c.fieldName;
        QCOMPARE(shown, fields);
        const ui::GridColumn total = f.DBGridEh1->column(0);
        QCOMPARE(total.title, QStringLiteral("应付总额"));
        QCOMPARE(total.width, 155);
        QVERIFY(total.footerSum);
        QVERIFY(!f.DBGridEh1->column(f.DBGridEh1->columnIndex("APPerson")).visible);
        QCOMPARE(f.DBGridEh1->view()->horizontalHeader()->count(), fields.size());
        f.close();
    }

    // The first slice of a result takes the rows that come within its
    // time up to a few slices, never more (a smaller first slice where the
    // rows are slow to come); the rest follows in the window's turns.
    void firstSliceTakesAFewSlices_data()
    {
        QTest::addColumn<int>("firstSlice");
        QTest::addColumn<int>("most");
        QTest::newRow("a slice") << 0 << 4;
        QTest::newRow("six rows") << 6 << 6;
        QTest::newRow("more than the result") << 20 << 10;
    }
    void firstSliceTakesAFewSlices()
    {
        QFETCH(int, firstSlice);
        QFETCH(int, most);
        addTenMoves();
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 4;
        QueryWindow::firstSliceRows = firstSlice;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.DBGridEh1->rowCount() <= most);
        if (most < 10)
            QVERIFY(!f.isComplete());
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.DBGridEh1->rowCount(), 10);
        QCOMPARE(f.DBGridEh1->value(9, "RelationNo").toString(), QStringLiteral("R9"));
        QCOMPARE(f.statusText(), QStringLiteral("共有10条记录，当前处在第1条！"));
        f.close();
    }

    // A list of a few thousand rows comes whole in its first slice: the
    // window is complete (every row, counted by its rows) when its first
    // show returns, so that it is painted once; that includes a list of
    // exactly the reader's first fetch (its end takes a second one) and
    // of exactly the first slice's rows. One row more than the first slice
    // takes is completed in the window's turns. (The first slice is
    // lengthened here so that the machine's load cannot cut it.)
    void aShortListComesWholeInItsFirstSlice_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("whole");
        QTest::newRow("one row") << 1 << true;
        QTest::newRow("the first fetch") << 100 << true;
        QTest::newRow("one row past it") << 101 << true;
        QTest::newRow("the first slice") << 5000 << true;
        QTest::newRow("one row past the first slice") << 5001 << false;
    }
    void aShortListComesWholeInItsFirstSlice()
    {
        QFETCH(int, rows);
        QFETCH(bool, whole);
        QueryWindow::firstSliceRows = 5000;
        QueryWindow::firstSliceNsecs = qint64(test::kWorkWaitMs) * 1'000'000;
        auto restore = qScopeGuard([] { QueryWindow::firstSliceNsecs = 40'000'000; });
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryMember m = heldMember();
        m.sql = [rows] {
            return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :last) "
                           "SELECT n FROM s ORDER BY n",
                           {{"last", rows}}};
        };
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(f.isComplete(), whole);
        QCOMPARE(f.DBGridEh1->rowCount(), qMin(rows, 5000));
        if (whole) {
            QVERIFY(!f.isCounting());
            QCOMPARE(lentReadConnections(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.DBGridEh1->rowCount(), rows);
        QCOMPARE(f.DBGridEh1->value(rows - 1, "n").toInt(), rows);
        QCOMPARE(f.statusText(), QStringLiteral("共有%1条记录，当前处在第1条！").arg(rows));
        f.close();
    }

    // A list whose end is held back (past its 100th row, by a lock or a
    // gate the test holds) is shown after its first slice without its end,
    // the window going on, and is completed once the rows come.
    void aShortListWhoseEndIsHeldIsCompletedLater()
    {
        constexpr qint64 kGate = 7391;
        HeldGate gate;
        QueryWindow::setReadConnectionFactory([this, &gate](db::Database &) {
            std::unique_ptr<db::Database> d = t->connectAgain();
            if (!t->isPostgres())
                gate.holdAt(*d);
            return d;
        });
        // No count beside the rows.
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        if (t->isPostgres())
            test::seedExec(db(), "CREATE FUNCTION held(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                      "PERFORM pg_advisory_lock_shared(" + QString::number(kGate) +
                      "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGate) + "); RETURN n; END $$");
        QueryMember m = heldMember();
        m.sql = [] {
            return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 150) "
                           "SELECT CASE WHEN n > 100 THEN held(n) ELSE n END AS n FROM s",
                           {}};
        };
        std::optional<test::AdvisoryLock> lock;
        if (t->isPostgres()) {
            lock.emplace(*t, kGate);
            QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
        }
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(!f.isComplete());
        QVERIFY(f.DBGridEh1->rowCount() <= 100);
        eventLoopGoesOn(f);
        QVERIFY(!f.isComplete());
        if (lock)
            lock->release();
        else
            gate.setOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.DBGridEh1->rowCount(), 150);
        for (int r = 0; r < 150; ++r)
            QCOMPARE(f.DBGridEh1->value(r, "n").toInt(), r + 1);
        QCOMPARE(f.statusText(), QStringLiteral("共有150条记录，当前处在第1条！"));
        QVERIFY(lock ? !lock->letGoByItself() : !gate.letGoByItself);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        f.close();
    }

    void searchFieldKept()
    {
        QueryMember m;
        m.formName = "FrmFindPrice";
        m.caption = "价格查询";
        m.tableName = "PriceView";
        m.sortFieldName = "ItemNo";
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QCOMPARE(f.Combobox1->currentIndex(), -1);  // nothing stored
            f.Combobox1->setCurrentIndex(f.Combobox1->findText("数量"));
            f.close();
        }
        QCOMPARE(IniFile(login().ExePath).readString("FrmFindPrice", "SearchFieldNo"), QStringLiteral("数量"));
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QCOMPARE(f.Combobox1->currentText(), QStringLiteral("数量"));
            QVERIFY(!f.DBNumberEditEh1->isHidden());
            f.close();
        }
        IniFile(login().ExePath).writeString("FrmFindPrice", "SearchFieldNo", "旧栏位");
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(f.Combobox1->currentIndex(), -1);
        f.close();
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("htm added") << "report" << 3 << "report.htm";
        QTest::newRow("htm kept") << "a.htm" << 3 << "a.htm";
        QTest::newRow("case ignored") << "b.XLS" << 1 << "b.XLS";
        QTest::newRow("csv") << "c.txt" << 2 << "c.txt.csv";
        QTest::newRow("rtf") << "d" << 4 << "d.rtf";
        QTest::newRow("txt") << "e" << 5 << "e.txt";
        QTest::newRow("xlsx added") << "f" << 6 << "f.xlsx";
        QTest::newRow("xlsx kept") << "g.XLSX" << 6 << "g.XLSX";
        QTest::newRow("xls is not a workbook's name") << "h.xls" << 6 << "h.xls.xlsx";
    }
    void exportNames()
    {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QCOMPARE(QueryWindow::exportFileName(chosen, filter), written);
    }

    void exportWritesEveryRow()
    {
        for (int i = 0; i < 7; ++i)
            addPrice(QStringLiteral("I%1").arg(i), i, 1, "2024-01-10", "");
        user->grant("FrmFindPrice", FormRights::all());
        QueryMember m;
        m.formName = "FrmFindPrice";
        m.caption = "价格查询";
        m.tableName = "PriceView";
        m.sortFieldName = "ItemNo";
        QueryWindow::sliceSize = 3;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(!f.isComplete());
        QTemporaryDir dir;
        QueryWindow::setSaveFileAsker([&](QWidget *, int *filter) {
            *filter = 2;
            return dir.filePath("price");
        });
        f.ExportButtonClick();
        QFile file(dir.filePath("price.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 8);
        QVERIFY(lines[0].contains("商品编号"));
        f.close();
    }

    void largeResultInSlices()
    {
        addTenMoves();
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 4;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        // The first slice is shown; the rest is still to come.
        QCOMPARE(f.DBGridEh1->rowCount(), 4);
        QVERIFY(!f.isComplete());
        // The shared connection stays free for other screens' writes.
        {
            const test::SeedWrites write(db());  // as another screen's checked write
            db::Transaction tr(db());
            test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W09', '九号')");
            tr.commit();
        }
        // Count and footer sums come from the database.
        QTRY_VERIFY_WITH_TIMEOUT(f.recordCount() == 10 || f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.recordCount(), 10);
        const int col = f.DBGridEh1->columnIndex("ItemMoveInQuantity");
        QVERIFY(col >= 0);
        QCOMPARE(f.DBGridEh1->sum("ItemMoveInQuantity"), 55.0);
        // A title click on a partial result runs the statement again in that order.
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        g.waitForFirstRows();
        QVERIFY(!g.isComplete());
        g.DBGridEh1TitleBtnClick("ItemMoveInQuantity", Qt::DescendingOrder);
        QVERIFY(test::waitUntilOpened(g));
        QCOMPARE(g.DBGridEh1->value(0, "ItemMoveInQuantity").toDouble(), 10.0);
        QCOMPARE(g.DBGridEh1->sortField(), QStringLiteral("ItemMoveInQuantity"));
        g.fetchAll();
        QCOMPARE(g.DBGridEh1->rowCount(), 10);
        QCOMPARE(g.DBGridEh1->value(9, "ItemMoveInQuantity").toDouble(), 1.0);
        QCOMPARE(g.statusText(), QStringLiteral("共有10条记录，当前处在第1条！"));
        // Whole result: sorting in place.
        g.DBGridEh1TitleBtnClick("RelationNo", Qt::AscendingOrder);
        QCOMPARE(g.DBGridEh1->value(0, "RelationNo").toString(), QStringLiteral("R0"));
        f.close();
        g.close();
        // Later slices arrive by themselves.
        QueryWindow h(m);
        h.setAttribute(Qt::WA_DeleteOnClose, false);
        h.show();
        QTRY_VERIFY_WITH_TIMEOUT(h.isComplete(), test::kWorkWaitMs);
        QCOMPARE(h.DBGridEh1->rowCount(), 10);
        h.close();
    }

    // The count and the sums run over the statement without its closing
    // order; an order that belongs to the result stays.
    void countWithoutOrdering_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("counted");
        QTest::newRow("closing order") << "Select * From V where A = :qp1 Order by B DESC, C"
                                       << "Select * From V where A = :qp1 ";
        QTest::newRow("lower case, new lines") << "select * from V\norder  by B" << "select * from V\n";
        QTest::newRow("order inside parentheses") << "Select * From (Select * From T Order by A) x"
                                                  << "Select * From (Select * From T Order by A) x";
        QTest::newRow("order in a text") << "Select * From V where N = 'x order by y'"
                                         << "Select * From V where N = 'x order by y'";
        QTest::newRow("a column named like it") << "Select OrderByNo From V" << "Select OrderByNo From V";
        QTest::newRow("limit after it") << "Select * From V Order by A Limit 10" << "Select * From V Order by A Limit 10";
        QTest::newRow("bound value in it") << "Select * From V Order by A = :qp2" << "Select * From V Order by A = :qp2";
        QTest::newRow("order of a union") << "Select A From V Union Select A From W Order by A"
                                          << "Select A From V Union Select A From W ";
    }
    void countWithoutOrdering()
    {
        QFETCH(QString, statement);
        QFETCH(QString, counted);
        QCOMPARE(QueryWindow::withoutOrdering(statement), counted);
    }

    // While rows still come, the window says it is counting (status line and
    // footer) and shows no count or sum of the rows held as if final; the
    // count and sums then given are those of the whole result.
    void countingUntilTheCountIsKnown()
    {
        for (int i = 0; i < 30; ++i)
            addMove(QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("R%1").arg(i),
                    1, QStringLiteral("I%1").arg(i), i + 1);
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 4;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        auto withFooter = [](QueryWindow &f) {
            QList<ui::GridColumn> cols = f.DBGridEh1->columns();
            for (ui::GridColumn &c : cols)
                c.footerSum = c.fieldName == QLatin1String("ItemMoveInQuantity");
            f.DBGridEh1->setColumns(cols);
            return f.DBGridEh1->columnIndex("ItemMoveInQuantity");
        };
        const QString final = QStringLiteral("共有30条记录，当前处在第1条！");
        {
            // No place for the count: the window counts with its rows.
            std::unique_ptr<SideConnection> held = borrowSideConnection();
            QVERIFY(held);
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.waitForFirstRows();
            const int col = withFooter(f);
            QVERIFY(!f.isComplete());
            QVERIFY(f.isCounting());
            QCOMPARE(f.statusText(), QStringLiteral("已读取4条记录，正在统计记录总数……当前处在第1条！"));
            QCOMPARE(f.DBGridEh1->footerText(col), QStringLiteral("统计中…"));
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
            QVERIFY(!f.isCounting());
            QCOMPARE(f.statusText(), final);
            QCOMPARE(f.DBGridEh1->sum("ItemMoveInQuantity"), 465.0);
            QCOMPARE(f.DBGridEh1->footerText(col), QStringLiteral("465.00"));
            f.close();
        }
        // With the place free the database's count comes first or with the rows.
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        g.waitForFirstRows();
        const int col = withFooter(g);
        QVERIFY(g.isCounting());
        QTRY_VERIFY_WITH_TIMEOUT(!g.isCounting(), test::kWorkWaitMs);
        QCOMPARE(g.recordCount(), 30);
        QCOMPARE(g.DBGridEh1->sum("ItemMoveInQuantity"), 465.0);
        QCOMPARE(g.DBGridEh1->footerText(col), QStringLiteral("465.00"));
        QTRY_VERIFY_WITH_TIMEOUT(g.isComplete(), test::kWorkWaitMs);
        QCOMPARE(g.statusText(), final);
        QCOMPARE(g.DBGridEh1->sum("ItemMoveInQuantity"), 465.0);
        g.close();
    }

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
            test::seedExec(db(), "CREATE SEQUENCE held_calls");
            test::seedExec(db(), "CREATE FUNCTION held(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                      "IF nextval('held_calls') > 20 THEN PERFORM pg_advisory_lock_shared(" + QString::number(kGate) +
                      "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGate) + "); END IF; RETURN n; END $$");
            m.sql = [] { return db::Sql{"SELECT held(n) AS n FROM generate_series(1, 50) n", {}}; };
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
        auto heldWindow = [&](QueryWindow &f) {
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.waitForFirstRows();
            QVERIFY(f.DBGridEh1->rowCount() >= 7);
            QCOMPARE(f.DBGridEh1->value(0, "n").toInt(), 1);
            if (pg)
                QVERIFY(test::waitUntilWaitingForLock(db()));
            QVERIFY(!f.isComplete());
        };
        std::unique_ptr<test::AdvisoryLock> gateShut;
        if (pg) {
            gateShut = std::make_unique<test::AdvisoryLock>(*t, kGate);
            QVERIFY2(gateShut->isHeld(), qPrintable(gateShut->error()));
        }
        {
            QueryWindow f(m);
            heldWindow(f);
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
            QVERIFY(test::waitUntilOpened(f));
            f.fetchAll();
            QVERIFY(f.isComplete());
            QCOMPARE(f.DBGridEh1->rowCount(), 20);
            for (int r = 0; r < 20; ++r)
                QCOMPARE(f.DBGridEh1->value(r, "n").toInt(), 101 + r);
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
            heldWindow(g);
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
            // for), and a later cancel must not cut the stop short.
            test::seedExec(db(), "CREATE FUNCTION stubborn(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                      "IF nextval('stubborn_calls') > 300 THEN BEGIN PERFORM pg_advisory_lock_shared(" +
                      QString::number(kGate) + "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGate) +
                      "); EXCEPTION WHEN query_canceled THEN LOOP BEGIN PERFORM pg_advisory_lock_shared(" +
                      QString::number(kStopGate) + "); PERFORM pg_advisory_unlock_shared(" + QString::number(kStopGate) +
                      "); EXIT; EXCEPTION WHEN query_canceled THEN NULL; END; END LOOP; "
                      "RAISE EXCEPTION USING ERRCODE = 'query_canceled'; END; END IF; RETURN n; END $$");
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
                QCOMPARE(lockWaiters(), QVariantList{sortPid});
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
        if (t->isPostgres())
            QTRY_VERIFY_WITH_TIMEOUT(sessions() <= 2, test::kWorkWaitMs);
        for (const auto &w : windows)
            w->close();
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

    void viewDetails()
    {
        test::seedExec(db(), "INSERT INTO StockinMasterTable (StockinNo, StockinDate) VALUES ('S1', '2024-03-01')");
        ui::MessageRecorder rec;
        QueryMember m;
        m.formName = "FrmFindStockin";
        m.caption = "进货单查询";
        m.tableName = "StockinMasterView";
        m.sortFieldName = "StockinNo, StockinDate";
        m.detailForm = "FrmStockinNoSuchScreen";
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QVERIFY(f.DeleteButton->isVisible());
        // Without the document form's permission nothing opens.
        QVERIFY(f.DeleteButtonClick());
        QCOMPARE(f.Hint, QStringLiteral("S1"));
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        // With it, and no such screen registered, nothing opens either.
        user->grant("FrmStockinNoSuchScreen", FormRights::all());
        rec.clear();
        QVERIFY(f.DeleteButtonClick());
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!openDocumentByNumber("FrmStockinNoSuchScreen", "S1"));
        // Empty result: the warning, and the command stops.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("StockinNo"));
        f.ComboBox1Change();
        f.Edit1->setText("none");
        f.SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(f));
        f.Hint.clear();
        QVERIFY(!f.DeleteButtonClick());
        QCOMPARE(rec.last(), QStringLiteral("没有可供查看的记录，您无法查看单据明细。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(f.Hint, QString());
        f.close();
    }

    void rowsFromCodeAndMemberHooks()
    {
        QueryMember m;
        m.formName = "FrmFindCode";
        m.caption = "计算结果";
        m.tableName = "PriceView";
        m.sortFieldName = "ItemNo";
        m.rowsFunction = [](db::Database &, QStringList &fields, QList<QVariantList> &rows) {
            fields = {"ItemNo", "Qty"};
            rows = {{"A", 1.0}, {"B", 2.0}};
        };
        bool hooked = false;
        m.afterShow = [&](QueryWindow *f) { hooked = f->DBGridEh1->rowCount() == 2; };
        m.commands = {{"ChartButton", "图表", {}}};
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(hooked);
        QVERIFY(f.findChild<QAction *>("ChartButton"));
        QCOMPARE(f.statusText(), QStringLiteral("共有2条记录，当前处在第1条！"));
        f.close();
    }

    void gridTakesSlicesSumsAndSortRequests()
    {
        ui::DataGrid g;
        g.setRows({"ItemNo", "Qty"}, {{"A", 1.0}, {"B", 2.0}});
        g.setCurrentRow(1);
        g.appendRows({{"C", 3.0}});
        QCOMPARE(g.rowCount(), 3);
        QCOMPARE(g.currentRow(), 1);
        QCOMPARE(g.sum("Qty"), 6.0);
        g.setFooterSums({{"QTY", 100.0}});
        QCOMPARE(g.sum("qty"), 100.0);
        g.setRows({"ItemNo", "Qty"}, {{"A", 1.0}});
        QCOMPARE(g.sum("Qty"), 1.0);  // a new result drops sums taken elsewhere
        QString asked;
        Qt::SortOrder order = Qt::AscendingOrder;
        g.setSortHandler([&](const QString &f, Qt::SortOrder o) { asked = f, order = o; });
        g.show();
        g.view()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(asked, QStringLiteral("Qty"));
        QCOMPARE(g.sortField(), QString());  // the rows held are not sorted
        g.setSortMarker("Qty", Qt::AscendingOrder);
        g.view()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(order, Qt::DescendingOrder);
    }

    // ---------------------------------------------------------- member options

    // The tool bar and search bar a member asks for, left to right.
    void memberToolbar_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<bool>("searchBar");
        QTest::newRow("plain") << 0 << QStringList{"复合查询", "栏位设置", "列印", "导出", "退出"} << true;
        QTest::newRow("detail and condition dialog")
            << 1 << QStringList{"查看明细", "条件设置", "复合查询", "栏位设置", "列印", "导出", "退出"} << true;
        QTest::newRow("parts left out") << 2 << QStringList{"快速查询", "栏位设置", "导出", "退出"} << false;
        QTest::newRow("ready-made queries left of the details")
            << 3 << QStringList{"相关查询", "查看明细", "复合查询", "栏位设置", "列印", "导出", "退出"} << true;
        QTest::newRow("detail by number only") << 4 << QStringList{"查看明细", "复合查询", "栏位设置", "列印", "导出", "退出"}
                                               << true;
    }
    void memberToolbar()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, bar);
        QFETCH(bool, searchBar);
        QueryMember m = apMember();
        SearchBaseConfig dialog;
        dialog.rows = {{"chk_DD", "APDate", {}}};
        switch (variant) {
        case 1:
            m.detailForm = "FrmAP";
            m.searchDialog = dialog;
            m.conditionCaption = "条件设置";
            break;
        case 2:
            m.detailForm = "FrmAP";
            m.detailButton = false;
            m.searchDialog = dialog;
            m.printButton = false;
            m.compoundQuery = false;
            m.quickSearchBar = false;
            break;
        case 3:
            m.detailForm = "FrmAP";
            m.quickMenuCaption = "相关查询";
            m.quickQueries = {{"已审核", [] { return db::Sql{}; }}, {"未审核", [] { return db::Sql{}; }}};
            m.starShowCaption = "软件启动时自动预警";
            break;
        case 4:
            m.detailFormOf = [](QueryWindow *, const QString &) { return QString(); };
            break;
        }
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QStringList shown;
        for (QAction *a : f.BarManager->actions())
            if (a->isVisible() && !a->isSeparator() && !a->text().isEmpty())
                shown << a->text();
        QCOMPARE(shown, bar);
        QCOMPARE(f.Panel3->isVisible(), searchBar);
        QCOMPARE(f.dxBarButton7->objectName(), QStringLiteral("dxBarButton7"));
        if (variant == 3) {
            QVERIFY(f.QuickQueryButton);
            QCOMPARE(f.QuickQueryButton->objectName(), QStringLiteral("QuickQueryButton"));
            QCOMPARE(f.quickQueryActions.size(), 2);
            QCOMPARE(f.quickQueryActions[1]->text(), QStringLiteral("未审核"));
            f.resize(900, 300);
            f.grab().save(test::picturePath("kelvo_queryframe_toolbar.png"));
        } else {
            QVERIFY(!f.QuickQueryButton);
        }
        QCOMPARE(f.StarShowBox != nullptr, variant == 3);
        f.close();
    }

    // "查看明细": the number column, the form by the number, the empty-list
    // message, the double click.
    void viewDetailsOptions_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("form");       // the stand-in opened; empty: none
        QTest::addColumn<QString>("hint");       // what it was given
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("sort column") << 0 << "FrmTestDocA" << "AP01" << true;
        QTest::newRow("number column of its own") << 1 << "FrmTestDocA" << "C01" << true;
        QTest::newRow("form by the number") << 2 << "FrmTestDocB" << "AP01" << true;
        QTest::newRow("form by the number: none") << 3 << "" << "" << true;
        QTest::newRow("no double click") << 4 << "FrmTestDocA" << "AP01" << false;
        QTest::newRow("no button, double click still") << 5 << "FrmTestDocA" << "AP01" << true;
    }
    void viewDetailsOptions()
    {
        QFETCH(int, variant);
        QFETCH(QString, form);
        QFETCH(QString, hint);
        QFETCH(bool, byDoubleClick);
        for (const QString &name : {QStringLiteral("FrmTestDocA"), QStringLiteral("FrmTestDocB")}) {
            if (!ui::ScreenRegistry::instance().contains(name))
                ui::ScreenRegistry::instance().add({name, "T" + name, ui::ScreenKind::MdiChild,
                                                    [name](QWidget *) -> QWidget * {
                                                        auto *w = new QWidget;
                                                        w->setObjectName(name);
                                                        w->setAttribute(Qt::WA_DeleteOnClose);
                                                        return w;
                                                    }});
            user->grant(name, FormRights::all());
        }
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        ui::MessageRecorder rec;
        QueryMember m = apMember();
        m.detailForm = "FrmTestDocA";
        if (variant == 1)
            m.detailNumberColumn = "APCustomerNo";
        if (variant == 2 || variant == 3)
            m.detailFormOf = [variant](QueryWindow *, const QString &number) {
                return variant == 2 && number.startsWith("AP") ? QStringLiteral("FrmTestDocB") : QString();
            };
        if (variant == 4)
            m.detailOnDoubleClick = false;
        if (variant == 5)
            m.detailButton = false;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QCOMPARE(f.DeleteButton->isVisible(), variant != 5);
        emit f.DBGridEh1->rowDoubleClicked(0);
        auto opened = [] {
            QStringList names;
            for (const QString &n : {QStringLiteral("FrmTestDocA"), QStringLiteral("FrmTestDocB")})
                if (QWidget *w = ui::findForm(n))
                    names << n + "=" + w->property("Hint").toString();
            return names;
        };
        const QStringList expected = form.isEmpty() || !byDoubleClick ? QStringList() : QStringList{form + "=" + hint};
        QCOMPARE(opened(), expected);
        if (!byDoubleClick) {
            QVERIFY(f.DeleteButtonClick());
            QCOMPARE(opened(), QStringList{form + "=" + hint});
        }
        QVERIFY(rec.messages.isEmpty());
        for (const QString &n : {QStringLiteral("FrmTestDocA"), QStringLiteral("FrmTestDocB")})
            delete ui::findForm(n);
        f.close();
    }

    void emptyListMessage_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("the base's") << 0 << QStringList{"没有可供查看的记录，您无法查看单据明细。"};
        QTest::newRow("none") << 1 << QStringList{};
        QTest::newRow("its own") << 2 << QStringList{"没有资料。"};
    }
    void emptyListMessage()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, messages);
        ui::MessageRecorder rec;
        QueryMember m = apMember();
        m.detailForm = "FrmTestDocA";
        if (variant == 1)
            m.emptyListMessage = QString();
        if (variant == 2)
            m.emptyListMessage = QStringLiteral("没有资料。");
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.Hint = "old";
        QVERIFY(!f.DeleteButtonClick());
        emit f.DBGridEh1->rowDoubleClicked(-1);
        QStringList shown;
        for (const auto &r : rec.messages)
            shown << r.text;
        QCOMPARE(shown, messages + messages);
        QCOMPARE(f.Hint, QStringLiteral("old"));
        f.close();
    }

    // A ready-made query replaces the list, keeping the user's columns; a
    // statement the database refuses shows its text and leaves no rows.
    void quickQueries()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-14", "已审核", "C02", "E01", 20);
        addAP("AP03", "2024-03-15", "未审核", "C'1", "E01", 30);
        ui::MessageRecorder rec;
        QueryMember m = apMember();
        auto status = [](const QString &s) {
            return [s] {
                db::Sql c;
                c.text = "APStatus=" + c.bind(s);
                return c;
            };
        };
        m.quickQueries = {{"已审核", status("已审核")},
                          {"引号",
                           [] {
                               db::Sql c;
                               c.text = "APCustomerNo=" + c.bind(QStringLiteral("C'1"));
                               return c;
                           }},
                          {"有误", [] {
                               db::Sql c;
                               c.text = "NoSuchColumn=1";
                               return c;
                           }}};
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        const int col = f.DBGridEh1->columnIndex("APPerson");
        QVERIFY(col >= 0);
        f.DBGridEh1->setColumnVisible(col, false);
        const int columns = f.DBGridEh1->columnCount();
        f.quickQueryActions[0]->trigger();
        f.fetchAll();
        QCOMPARE(shape(f.currentStatement()),
                 QStringLiteral("SELECT * FROM APMasterView WHERE APStatus=? ORDER BY APNo"));
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.DBGridEh1->value(1, "APNo").toString(), QStringLiteral("AP02"));
        QVERIFY(!f.DBGridEh1->column(col).visible);
        QCOMPARE(f.DBGridEh1->columnCount(), columns);
        f.runQuickQuery(1);
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 1);
        QCOMPARE(f.DBGridEh1->value(0, "APNo").toString(), QStringLiteral("AP03"));
        QVERIFY(rec.messages.isEmpty());
        f.runQuickQuery(2);
        // The refusal comes from the server while the window goes on.
        QVERIFY(test::waitUntilOpened(f));
        QCOMPARE(rec.last(), QStringLiteral("查询过程中发生错误。"));
        QVERIFY(!rec.lastDetails().isEmpty());
        QCOMPARE(f.DBGridEh1->rowCount(), 0);
        QCOMPARE(f.DBGridEh1->columnCount(), columns);
        QCOMPARE(f.statusText(), QStringLiteral("没有任何资料！"));
        f.close();
    }

    // Hidden columns stay hidden after a new result and the column
    // settings, and are out of the field box, the export and the report data.
    void hiddenColumns()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        user->grant("FrmFindAP", FormRights::all());
        IniFile(login().ExePath).writeString("FrmFindAP", "SearchFieldNo", db().scalar(
            "SELECT FieldChineseName FROM DBFieldTable WHERE FieldNo = 'APTotalPrice'").toString());
        QueryMember m = apMember();
        m.hiddenColumns = [] { return QStringList{"aptotalprice", "APPerson"}; };
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        // The columns come with the first rows where the statement is slow to plan.
        f.waitForFirstRows();
        auto hiddenShown = [&] {
            QStringList out;
            for (const QString &field : {QStringLiteral("APTotalPrice"), QStringLiteral("APPerson")}) {
                const int c = f.DBGridEh1->columnIndex(field);
                if (c < 0 || f.DBGridEh1->column(c).visible)
                    out << field;
            }
            return out;
        };
        QCOMPARE(hiddenShown(), QStringList());
        QCOMPARE(f.Combobox1->findData("APTotalPrice"), -1);
        QCOMPARE(f.Combobox1->findData("APPerson"), -1);
        QVERIFY(f.Combobox1->findData("APNo") >= 0);
        QCOMPARE(f.Combobox1->currentIndex(), -1);  // the stored field is one of them
        // Shown again by hand: the next result hides them.
        f.DBGridEh1->setColumnVisible(f.DBGridEh1->columnIndex("APPerson"), true);
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APNo"));
        f.ComboBox1Change();
        f.Edit1->setText("AP");
        f.SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(f));
        QCOMPARE(hiddenShown(), QStringList());
        // The column settings tick every column.
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) {
            auto *g = qobject_cast<ui::TFrmGridSet *>(d);
            QVERIFY(g);
            for (int r = 0; r < g->AGrid->rowCount(); ++r)
                g->AGrid->item(r, 0)->setCheckState(Qt::Checked);
            g->BitBtn1->click();
        });
        f.dxBarButton1->trigger();
        QVERIFY(driver.done());
        QCOMPARE(hiddenShown(), QStringList());
        // Export: no title of theirs.
        const QString totalTitle = f.DBGridEh1->column(f.DBGridEh1->columnIndex("APTotalPrice")).title;
        const QString noTitle = f.DBGridEh1->column(f.DBGridEh1->columnIndex("APNo")).title;
        QTemporaryDir dir;
        const QString file = f.exportToFile(dir.filePath("ap"), 2);
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList head = QString::fromUtf8(csv.readLine()).trimmed().remove('"').split(',');
        QVERIFY(head.contains(noTitle));
        QVERIFY(!head.contains(totalTitle));
        // The report data holds every other column.
        QStringList reportColumns;
        driver.onDialog([&](QDialog *d) {
            auto *r = qobject_cast<report::TFrmReportSelect *>(d);
            QVERIFY(r && r->MasterQuery);
            for (int c = 0; c < r->MasterQuery->columnCount(); ++c)
                reportColumns << r->MasterQuery->headerData(c, Qt::Horizontal).toString();
            d->reject();
        });
        f.PrintButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(reportColumns.size(), f.DBGridEh1->columnCount() - 2);
        QVERIFY(reportColumns.contains(noTitle));
        QVERIFY(!reportColumns.contains(totalTitle));
        f.close();
    }

    void purchasePriceColumns()
    {
        login().ShowInPrice = false;
        QCOMPARE(QueryMember::purchasePriceColumns({"ItemNo", "TaxPrice"}), QStringList());
        login().ShowInPrice = true;
        QCOMPARE(QueryMember::purchasePriceColumns({"ItemNo", "taxprice"}), QStringList{"taxprice"});
        QCOMPARE(QueryMember::purchasePriceColumns({}), (QStringList{"ItemUnitPrice", "TaxPrice", "ItemPrice"}));
    }

    // Keyed opening: the key's statement after the opening one, on a call
    // or on Tag 1; nullopt leaves the list.
    void keyedOpening_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("called after the show") << 0 << "C02" << QStringList{"AP02"};
        QTest::newRow("called before the show") << 1 << "C02" << QStringList{"AP02"};
        QTest::newRow("Tag 1 on the open window") << 2 << "C'1" << QStringList{"AP03"};
        QTest::newRow("no statement for the key") << 0 << "" << QStringList{"AP01", "AP03"};
        QTest::newRow("Tag 1 before the show") << 3 << "C02" << QStringList{"AP02"};
    }
    void keyedOpening()
    {
        QFETCH(int, how);
        QFETCH(QString, key);
        QFETCH(QStringList, numbers);
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-14", "已审核", "C02", "E01", 20);
        addAP("AP03", "2024-03-15", "未审核", "C'1", "E01", 30);
        QueryMember m = apMember();
        int calls = 0;
        m.keyedStatement = [&calls](QueryWindow *f, const QString &k) -> std::optional<db::Sql> {
            ++calls;
            if (k.isEmpty())
                return std::nullopt;
            db::Sql s;
            s.text = "Select * From " + f->TableName + " where APCustomerNo=" + s.bind(k) + " Order by APNo";
            return s;
        };
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.PresetKey = key;
        if (how == 1)
            f.RequeryForKey();
        if (how == 3)
            f.setProperty("Tag", 1);
        f.show();
        if (how == 0)
            f.RequeryForKey();
        if (how == 2) {
            QCOMPARE(calls, 0);
            f.setProperty("Tag", 1);
            f.show();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.property("Tag").toInt(), 0, test::kWorkWaitMs);
        // What the window queued meanwhile (a second requery would be) runs
        // before the rows and the calls are counted.
        test::processPostedEvents();
        f.fetchAll();
        QStringList shown;
        for (int r = 0; r < f.DBGridEh1->rowCount(); ++r)
            shown << f.DBGridEh1->value(r, "APNo").toString();
        QCOMPARE(shown, numbers);
        QCOMPARE(calls, 1);
        // Tag 0 brings nothing.
        f.setProperty("Tag", 0);
        test::processPostedEvents();
        QCOMPARE(calls, 1);
        f.close();
    }

    void starShowSetting()
    {
        IniFile(login().ExePath).writeString("FrmFindStar", "StarShow", "1");
        QueryMember m = apMember();
        m.formName = "FrmFindStar";
        m.starShowCaption = "软件启动时自动预警";
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(f.StarShowBox);
            QCOMPARE(f.StarShowBox->objectName(), QStringLiteral("StarShowBox"));
            QCOMPARE(f.StarShowBox->text(), QStringLiteral("软件启动时自动预警"));
            QVERIFY(f.StarShowBox->isVisible());
            QVERIFY(f.StarShowBox->isChecked());
            f.StarShowBox->click();
            QVERIFY(!IniFile(login().ExePath).readBool("FrmFindStar", "StarShow", true));
            f.close();
        }
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(!f.StarShowBox->isChecked());
        f.StarShowBox->click();
        QVERIFY(IniFile(login().ExePath).readBool("FrmFindStar", "StarShow", false));
        f.close();
    }

    // ---------------------------------------------------------- start-up

    void starShowFormsOpenAfterTheBusinessDate()
    {
        IniFile ini(login().ExePath);
        ini.writeString("FrmFindLS", "StarShow", "1");
        user->grant("FrmFindLS", FormRights::all());
        login().BusinessDate = QDate();
        login().QuantityDecimals = -1;
        app::TFrmJxcMain main;
        QList<QPair<QString, QDate>> opened;
        int decimalsWhenOpened = -2;
        app::setStartupFormOpener([&](const QString &form) {
            opened.append({form, login().BusinessDate});
            decimalsWhenOpened = login().QuantityDecimals;
        });
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<app::TfrmSelectDate *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QVERIFY(opened.isEmpty());
            dlg->DateTimePicker1->setDate(QDate(2024, 5, 6));
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        main.firstShow();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].first, QStringLiteral("FrmFindLS"));
        QCOMPARE(opened[0].second, QDate(2024, 5, 6));
        QVERIFY(decimalsWhenOpened >= 0);  // the company options were loaded
    }
};

KELVO_TEST_MAIN(TestQueryFrame)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_queryframe.moc"
