// KELVO_DB_TEST
// The cash-bank list and the money flow: from the menu the flow is empty;
// an account over a chosen period, Cancel (the business date), a second
// account into the open screen; the rights; the document a journal row
// opens ("SB" the quotation; "BJ", "JZ", "HK" and the opening balance
// nothing).
#include "core/cashdocs.h"
#include "core/loginstate.h"
#include "dialogdriver.h"
#include "documentstandins.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"
#include "query/moneyflow.h"
#include "queryfixture.h"
#include "testdb.h"

#include <QAction>
#include <QDateEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// Both the business date at login and the date of the transfer saved in init(), so the transfer
// belongs to the rows expected after Cancel.
const QDate kDay(2024, 3, 15);

const QStringList kForms = {"FrmStockin", "FrmQuotation", "FrmOtherPayment", "FrmAccountMove", "FrmInStocks",
                            "FrmOutStocks", "FrmJZ", "FrmHK", "FrmAccept"};

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every case
// starts from the same accounts and journal, whatever the one before changed.
class TestMoneyFlow : public test::QueryScreenTest {
    Q_OBJECT

    void journal(const QString &account, const QString &date, const QString &no, double amount)
    {
        // Writes the journal row alone. The account's balance stays as it is, which is why
        // accountsList() expects 900 whatever amounts are added here.
        test::seedExec(db(), "INSERT INTO MoneyMoveTable (MoneyMoveType, MoneyMoveDate, MoneyMoveCase, MoneyMoveAppNo, "
                  "AccountName, MoneyMovePrice) VALUES ('增', :d, '测试', :n, :a, :p)",
                  {{"d", date}, {"n", no}, {"a", account}, {"p", amount}});
    }
    // Reduces each row to account and number prefix, "SB0001" of 现金 to "现金:SB", because the
    // running number of the saved transfer isn't fixed in the test.
    static QStringList numbers(QueryWindow *w)
    {
        // All rows are fetched before rowCount() is read, so the list covers the whole result.
        w->fetchAll();
        QStringList out;
        for (int r = 0; r < w->DBGridEh1->rowCount(); ++r)
            out << w->DBGridEh1->value(r, "AccountName").toString() + ":" +
                       w->DBGridEh1->value(r, "MoneyMoveAppNo").toString().left(2);
        // Makes the result independent of the grid's order; expected lists must be written sorted.
        out.sort();
        return out;
    }
    // Null while no money flow is open, which the refusal tests rely on.
    QueryWindow *flow() { return qobject_cast<QueryWindow *>(ui::findForm("FrmFindMoneyMove")); }
    // False when no row matches, so callers wrap it in QVERIFY before acting on the current row.
    static bool select(QueryWindow *w, const QString &field, const QString &prefix)
    {
        return test::selectRow(*w->DBGridEh1, field, [&](const QString &v) { return v.startsWith(prefix); });
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        test::registerDocumentStandIns(kForms);
    }
    void init()
    {
        openDatabase();
        QueryWindow::setReadConnectionFactory({});
        logIn(kDay, kForms + QStringList{"FrmFindBank", "FrmFindMoneyMove"});

        test::addAccount(db(), "现金", 1000);
        test::addAccount(db(), "银行", 5000);
        test::seedExec(db(), "INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES ('', 'E1', '张三', '在职')");
        // A transfer saved today moves money out of 现金 into 银行.
        AccountMove m;
        m.date = kDay;
        m.person = "E1";
        m.outAccount = "现金";
        m.inAccount = "银行";
        m.amount = Money::of(100);
        m.summary = "存款";
        CashSaveOptions o;
        o.userNo = "T01";
        o.workDate = kDay;
        // Saving through the program writes the transfer's own journal rows, one for each account,
        // both with an "MM" number.
        saveAccountMove(db(), m, QString(), o);
        // The dates decide which period finds which row: SB and BJ on the 10th, QF on the 12th,
        // JZ, HK and the transfer on the 15th. The opening balance in January lies outside every
        // period used below.
        journal("现金", "2024-01-01", "00000000000", 1000);
        journal("现金", "2024-03-10", "SB0001", 10);
        journal("现金", "2024-03-10", "BJ0001", 10);
        journal("现金", "2024-03-15", "JZ0001", 20);
        journal("现金", "2024-03-15", "HK0001", 20);
        journal("银行", "2024-03-12", "QF0001", 30);
    }
    void cleanup()
    {
        // Windows go before the database they read from. This also clears up after a test that a
        // failed check ended early.
        test::closeAllWindows();
        closeDatabase();
    }

    void fromTheMenuEmpty()
    {
        QueryWindow *w = qobject_cast<QueryWindow *>(ui::showForm("FrmFindMoneyMove"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("资金流动明细查询"));
        QCOMPARE(numbers(w), QStringList());
        QVERIFY(w->dxBarButton6->isVisible());
        QVERIFY(!w->dxBarButton7->isVisible());
        QCOMPARE(w->statusText(), QStringLiteral("没有任何资料！"));
    }

    void accountsList()
    {
        auto *w = qobject_cast<QueryWindow *>(ui::showForm("FrmFindBank"));
        QVERIFY(w);
        w->waitForFirstRows();
        QCOMPARE(w->windowTitle(), QStringLiteral("现金银行查询"));
        QCOMPARE(w->DBGridEh1->rowCount(), 2);
        QCOMPARE(w->DBGridEh1->value(0, "AccountName").toString(), QStringLiteral("现金"));
        // The 1000 of init() less the 100 transferred to 银行.
        QCOMPARE(w->DBGridEh1->value(0, "AccountBalance").toDouble(), 900.0);
        QVERIFY(!w->dxBarButton6->isVisible());
        // Despite its name, this button opens the details: here the money flow of the selected
        // account, in the money flow the document of the row.
        QVERIFY(w->DeleteButton->isVisible());
    }

    void accountOverAPeriod()
    {
        test::DialogDriver driver;
        // The answer has to be prepared before openMoneyFlow(), which asks for the period during
        // the call.
        answerPeriod(driver, QDate(2024, 3, 10), QDate(2024, 3, 14));
        QueryWindow *w = openMoneyFlow("现金");
        QVERIFY(driver.done());
        QVERIFY(w);
        // The first day counts, so both rows of the 10th appear; those of the 15th fall after the
        // end.
        QCOMPARE(numbers(w), QStringList({"现金:BJ", "现金:SB"}));
        QCOMPARE(w->PresetKey, QStringLiteral("现金"));
        QCOMPARE(w->property("Tag").toInt(), 0);
    }

    void cancelShowsTheBusinessDate()
    {
        test::DialogDriver driver;
        // Invalid dates stand for Cancel. The flow still opens, limited to kDay.
        answerPeriod(driver, QDate(), QDate());
        QueryWindow *w = openMoneyFlow("现金");
        QVERIFY(driver.done());
        QCOMPARE(numbers(w), QStringList({"现金:HK", "现金:JZ", "现金:MM"}));
    }

    // From the cash-bank list, into the money flow already open.
    void secondAccountIntoTheOpenScreen()
    {
        auto *bank = qobject_cast<QueryWindow *>(ui::showForm("FrmFindBank"));
        QVERIFY(bank);
        bank->waitForFirstRows();
        {
            // Each opening has its own driver in its own scope, so the first is gone before the
            // second is set up. One goes through the button, the other through a double click.
            test::DialogDriver driver;
            answerPeriod(driver, QDate(2024, 3, 1), QDate(2024, 3, 31));
            QVERIFY(select(bank, "AccountName", "现金"));
            bank->DeleteButton->trigger();
            QVERIFY(driver.done());
        }
        QueryWindow *w = flow();
        QVERIFY(w);
        QCOMPARE(numbers(w), QStringList({"现金:BJ", "现金:HK", "现金:JZ", "现金:MM", "现金:SB"}));
        {
            test::DialogDriver driver;
            answerPeriod(driver, QDate(2024, 3, 12), QDate(2024, 3, 15));
            QVERIFY(select(bank, "AccountName", "银行"));
            emit bank->DBGridEh1->rowDoubleClicked(bank->DBGridEh1->currentRow());
            QVERIFY(driver.done());
        }
        // The same window object is filled again, not a second one opened.
        QCOMPARE(flow(), w);
        // The transfer seen from its other account. It is dated the 15th and QF the 12th, so both
        // ends of the period are included.
        QCOMPARE(numbers(w), QStringList({"银行:MM", "银行:QF"}));
        QCOMPARE(w->PresetKey, QStringLiteral("银行"));
    }

    void refusedWithoutTheRight()
    {
        // Empty rights replace those granted in init().
        user->grant("FrmFindMoneyMove", FormRights{});
        ui::MessageRecorder rec;
        test::DialogDriver driver;
        QVERIFY(!openMoneyFlow("现金"));
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(!flow());
        // The refusal comes before the period is asked for.
        QVERIFY(driver.seen().isEmpty());
    }

    void emptyBankList()
    {
        test::seedExec(db(), "DELETE FROM AccountTable");
        ui::MessageRecorder rec;
        auto *bank = qobject_cast<QueryWindow *>(ui::showForm("FrmFindBank"));
        // Called directly for its result: false, as there is no row to open. The journal still has
        // rows; only the accounts were deleted.
        QVERIFY(!bank->DeleteButtonClick());
        QCOMPARE(rec.last(), QStringLiteral("没有可供查看的记录，您无法查看单据明细。"));
        QVERIFY(!flow());
    }

    void journalNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("form");
        const QStringList prefixes{"CR", "CT", "XC", "ST", "RK", "CK", "PD", "DB", "CD", "FK",
                                   "SD", "XS", "QF", "QS", "MM", "CB", "CZ", "RD", "XD"};
        // Paired with the prefixes by position, so both lists must keep the same length and order:
        // "MM", the fifteenth, goes with FrmAccountMove.
        const QStringList forms{"FrmStockin",   "FrmBackOut",     "FrmSales",         "FrmSalesBackout",
                                "FrmInStocks",  "FrmOutStocks",   "FrmCheckStocks",   "FrmMoveStocks",
                                "FrmSpeakfor",  "FrmDue",         "FrmSalesSpeakfor", "FrmAccept",
                                "FrmOtherPayment", "FrmOtherAccept", "FrmAccountMove", "FrmCost",
                                "FrmInOutStocks", "FrmAP",        "FrmAR"};
        for (int i = 0; i < prefixes.size(); ++i)
            QTest::newRow(qPrintable(prefixes[i])) << prefixes[i] + "0001" << forms[i];
        QTest::newRow("SB") << "SB0001" << "FrmQuotation";
        QTest::newRow("BJ") << "BJ0001" << "";
        QTest::newRow("JZ") << "JZ0001" << "";
        QTest::newRow("HK") << "HK0001" << "";
        QTest::newRow("opening") << "00000000000" << "";
        // journalNumbers() registers RT as a movement type's prefix, and even so such a number
        // leads to no form.
        QTest::newRow("a movement type's prefix") << "RT0001" << "";
    }
    void journalNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, form);
        test::seedExec(db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '退料入库', 'RT')");
        QCOMPARE(moneyFlowFormOf(number), form);
    }

    // Journal rows open their documents; the others nothing, without a message.
    void viewDetails()
    {
        test::DialogDriver driver;
        answerPeriod(driver, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QueryWindow *w = openMoneyFlow("现金");
        QVERIFY(driver.done());
        QVERIFY(w);
        w->waitForFirstRows();
        ui::MessageRecorder rec;
        for (const char *p : {"BJ", "JZ", "HK"}) {
            QVERIFY(select(w, "MoneyMoveAppNo", p));
            w->DeleteButtonClick();
        }
        QCOMPARE(test::openedDocuments(kForms), QStringList());
        QVERIFY(select(w, "MoneyMoveAppNo", "SB"));
        w->DeleteButtonClick();
        QVERIFY(select(w, "MoneyMoveAppNo", "MM"));
        emit w->DBGridEh1->rowDoubleClicked(w->DBGridEh1->currentRow());
        // Read from the grid, since the number was given when the transfer was saved.
        const QString mm = w->DBGridEh1->currentValue("MoneyMoveAppNo").toString();
        QCOMPARE(test::openedDocuments(kForms), QStringList({"FrmQuotation=SB0001", "FrmAccountMove=" + mm}));
        // Covers the whole run, including the three rows that open nothing.
        QVERIFY(rec.messages.isEmpty());
    }
};

KELVO_TEST_MAIN(TestMoneyFlow)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneyflow.moc"
