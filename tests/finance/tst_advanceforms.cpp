// KELVO_DB_TEST
// The employee advance form (员工借支单) and the employee repayment form
// (员工还款单), driven as a user does, with balances, journal and repaid
// amounts checked after each step; the refusals of both forms as tables;
// a second workstation's repayment meeting the forms; the two search
// dialogs' terms with quotes and percent signs; and pictures of them all.
#include "../sales/documentfixture.h"
#include "core/advancedocs.h"
#include "platform/session.h"
#include "db/database.h"
#include "dialogfixture.h"
#include "finance/cashdialogs.h"
#include "finance/frmhk.h"
#include "finance/frmjz.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::finance;
using test::typeInto;

namespace {

// The login date and the date of the documents the tests save. The search rows repeat it as the
// literal 2026-06-10.
const QDate kToday(2026, 6, 10);
// Compared word for word with the message shown when a save meets an advance that was changed
// elsewhere in the meantime.
const QString kChanged = QStringLiteral("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！");

// An entry that is not in the list gives index -1, which clears the box instead of stopping the
// test. A misspelt text therefore shows up later, as a refusal for an empty box.
void choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
}

}  // namespace

// QObject must stay the first base, as moc requires with multiple inheritance. The database t, the
// login user, the recorded messages msgs and the directory dir come with the private fixture base,
// so the slots use them without declaring them. The helpers below read balances, journal and
// repaid amounts straight from the tables, so what a form shows is never the proof of what it
// stored.
class TstAdvanceForms : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function and each data row, so no row
    // sees the documents or messages of another.
    void init();
    void cleanup();
    void advanceSavedChangedDeleted();
    void advanceRefusals_data();
    void advanceRefusals();
    void repaymentCashThenClaim();
    void repaymentRefusals_data();
    void repaymentRefusals();
    void repaymentMeetsAnotherRepayment();
    void rowCommandsAndDefaults();
    void advanceChangedAfterRepayment();
    void searchTerms_data();
    void searchTerms();
    void pictures();

private:
    std::unique_ptr<TFrmJZ> openJZ();
    std::unique_ptr<TFrmHK> openHK();
    // 新增 of an advance by E01 out of `account`.
    void enterAdvance(TFrmJZ &w, double amount, const QString &account = "A");
    // 新增 of a repayment by E01 in `state`, the open advances filled.
    void enterRepayment(TFrmHK &w, const QString &state, const QString &account = "A");
    QString advance(double amount);  // saved by the core
    // QCOMPARE compares doubles with a relative tolerance, so the expected balances can be written
    // as plain sums such as 850.0.
    double balance(const QString &account)
    {
        return number("Select AccountBalance From AccountTable Where AccountName = :A1", {{"A1", account}});
    }
    // The total repaid so far that is kept in the advance's own row. Saving, changing or deleting
    // a repayment has to move it along.
    double repaid(const QString &advanceNo)
    {
        return number("Select JZOkPrice From JZTable Where JZNo = :A1", {{"A1", advanceNo}});
    }
    // The money movements booked under a document number, one string per row with the columns
    // joined by a bar. Comparing the whole list also proves that a change left no movement of the
    // former state behind; a claim gives an empty list.
    QStringList journal(const QString &no)
    {
        return test::queryRows(t->db(), "Select MoneyMoveType, MoneyMoveCase, AccountName, MoneyMovePrice "
                                        "From MoneyMoveTable Where MoneyMoveAppNo = :A1", {{"A1", no}});
    }
    // A snapshot of the accounts, the journal and the tables of both documents. Two of them go to
    // rowChanges, and an empty result means that nothing was written in between.
    QStringList tables()
    {
        return test::tablesRows(t->db(), {"AccountTable", "MoneyMoveTable", "JZTable", "HKMasterTable",
                                          "HKDetailTable1", "HKDetailTable2"});
    }
};

void TstAdvanceForms::init()
{
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '财务部')");
    // E01 is the ordinary case, E09 has left and is refused, and E02 has no department and is
    // given no advance, which the repayment refusals rely on.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职'), "
           "('D1', 'E09', '王五', '离职'), ('', 'E02', '李四', '在职')");
    // Both accounts start at 1000, and the balances expected in the tests are worked out from
    // that.
    test::addAccount(d, "A", 1000);
    test::addAccount(d, "B", 1000);
    test::seedExec(d, "Insert Into OtherPaymentTypeTable (OtherPaymentType) Values ('差旅费'), ('招待费')");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType) Values ('普通发票')");
    addUser();
    test::grantAllRights(d, "T01");
}

void TstAdvanceForms::cleanup() { closeDatabase(); }

std::unique_ptr<TFrmJZ> TstAdvanceForms::openJZ()
{
    // The rights are given under the form's own name, and the login comes before the form is
    // shown. Its date is the one a new advance proposes as due date.
    test::logInFor(*user, "FrmJZ", FormRights::all(), kToday, dir.path());
    return test::showScreen<TFrmJZ>();
}

std::unique_ptr<TFrmHK> TstAdvanceForms::openHK()
{
    test::logInFor(*user, "FrmHK", FormRights::all(), kToday, dir.path());
    return test::showScreen<TFrmHK>();
}

// Typing E01 also fills the department, so the helper sets neither that nor the due date. What it
// leaves is an entry that can be saved, and the refusal tests then spoil one thing in it.
void TstAdvanceForms::enterAdvance(TFrmJZ &w, double amount, const QString &account)
{
    w.AddButtonClick();
    typeInto(w.DBEditEh1, "E01");
    choose(w.ComboBox1, account);
    // QString::number keeps six significant digits: 800 becomes "800", but 1234567 would become
    // "1.23457e+06". Larger amounts need another conversion.
    w.DBNumberEditEh1->setText(QString::number(amount));
    w.Edit3->setText("出差");
}

// The employee is typed last because leaving that box fills the grid with the person's open
// advances, each proposed for repayment in full. The repayment amount is then already their sum.
void TstAdvanceForms::enterRepayment(TFrmHK &w, const QString &state, const QString &account)
{
    w.AddButtonClick();
    choose(w.edt_HKState, state);
    choose(w.edt_HKAccountName, account);
    typeInto(w.DBEditEh1, "E01");
}

// Saves without a form and returns the new number. The money leaves account A, so after advances
// of 300 and 200 a test starts with 500 there.
QString TstAdvanceForms::advance(double amount)
{
    Advance a;
    a.date = kToday;
    a.person = "E01";
    a.dept = "D1";
    a.accountName = "A";
    a.amount = Money::of(amount);
    a.purpose = "出差";
    a.dueDate = kToday;
    return saveAdvance(t->db(), a, {}, MoneySaveOptions::fromLogin(login()));
}

// ---------------------------------------------------------------- advance

// 800 from A, changed to 600 from B; with 300 repaid 200 is refused and
// 300 kept; the repaid advance cannot be deleted; a fresh one can.
void TstAdvanceForms::advanceSavedChangedDeleted()
{
    auto w = openJZ();
    QCOMPARE(w->Label12->text(), QString("0/0"));
    enterAdvance(*w, 800);
    QCOMPARE(w->DBEditEh2->Hint(), QString("D1"));  // the employee's department
    QCOMPARE(w->DateTimePicker2->date(), kToday);
    // saveShown returns the number the form shows after the save, and an empty text while a new
    // entry is still open after a refusal.
    const QString no = test::saveShown(*w);
    QVERIFY2(no.startsWith("JZ"), qPrintable(msgs->last()));
    QCOMPARE(w->Label12->text(), QString("1/1"));
    QCOMPARE(balance("A"), 200.0);
    QCOMPARE(journal(no), QStringList{"减|员工借支|A|800.00"});

    w->EditButtonClick();
    QCOMPARE(w->Label12->text(), QString("修改状态"));
    choose(w->ComboBox1, "B");
    w->DBNumberEditEh1->setText("600");
    QCOMPARE(test::saveShown(*w), no);
    // The change takes back the old posting before it books the new one: A returns from 200 to
    // 1000, and B goes from 1000 to 400.
    QCOMPARE(balance("A"), 1000.0);
    QCOMPARE(balance("B"), 400.0);
    QCOMPARE(journal(no), QStringList{"减|员工借支|B|600.00"});

    // 300 repaid elsewhere; the form shows it once it reads the advance again.
    Repayment r;
    r.date = kToday;
    r.person = "E01";
    r.state = repaymentCash();
    r.accountName = "A";
    // The line holds the advance, the open amount as the caller knows it (600) and what is repaid
    // now (300). The cash goes to A, which rises to 1300, although the advance now stands on B.
    saveRepayment(t->db(), r, {RepaymentLine{no, Money::of(600), Money::of(300)}}, {}, {}, MoneySaveOptions::fromLogin(login()));
    // Without reading the advance again the form would hold the state from before the repayment,
    // and the next save would be refused as changed elsewhere instead of for its amount.
    w->OpenByNumber(no);
    QCOMPARE(w->DBNumberEditEh2->text(), QString("300.00"));
    w->EditButtonClick();
    w->DBNumberEditEh1->setText("200");
    w->SaveButtonClick();
    QVERIFY(w->inEntry());
    QCOMPARE(msgs->last(), advanceBelowRepaidText());
    QCOMPARE(w->DBNumberEditEh1->text(), QString("200"));
    // Exactly the repaid amount is still accepted, so the limit is inclusive. B gets the old 600
    // back and pays 300: 400 + 600 - 300 = 700.
    w->DBNumberEditEh1->setText("300");
    QCOMPARE(test::saveShown(*w), no);
    QCOMPARE(repaid(no), 300.0);
    QCOMPARE(balance("B"), 700.0);

    // Emptied first, so that the text found by last() can only come from the deletion.
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), advanceRepaidText());
    QCOMPARE(number("Select Count(*) From JZTable"), 1.0);

    enterAdvance(*w, 100);
    const QString fresh = test::saveShown(*w);
    QVERIFY(!fresh.isEmpty());
    // The answer to the confirmation has to be set before the click that asks for it. The deletion
    // then returns the 100 to A and removes the movement.
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(number("Select Count(*) From JZTable Where JZNo = :A1", {{"A1", fresh}}), 0.0);
    QCOMPARE(journal(fresh), QStringList());
    QCOMPARE(balance("A"), 1300.0);  // 1000 + the 300 repaid in cash
}

void TstAdvanceForms::advanceRefusals_data()
{
    // The first column is a keyword that advanceRefusals turns into one spoilt field, the second
    // the exact text expected. The last row's message wraps an inner error, because there the
    // account vanishes after it was chosen in the form.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("employee who left") << "employee" << "员工资料录入有误或当前员工已离职。";
    QTest::newRow("no department") << "dept" << "部门录入有误，请您重新录入。";
    QTest::newRow("no account") << "account" << "银行帐号不可为空！";
    QTest::newRow("amount 0") << "zero" << "借支金额不可小于或等于零。";
    QTest::newRow("amount below 0") << "negative" << "借支金额不可小于或等于零。";
    QTest::newRow("account without its row")
        << "gone" << "作业新增过程中发生错误，错误内容为【账户【A】不存在，请选择已有的账户！】。";
}

// Each refusal saves nothing and keeps the entry as typed.
void TstAdvanceForms::advanceRefusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    auto w = openJZ();
    enterAdvance(*w, 800);
    if (change == "employee")
        typeInto(w->DBEditEh1, "E09");
    else if (change == "dept")
        w->DBEditEh2->clearRecord();
    else if (change == "account")
        w->ComboBox1->setCurrentIndex(-1);
    else if (change == "zero")
        w->DBNumberEditEh1->setText("0");
    else if (change == "negative")
        w->DBNumberEditEh1->setText("-5");
    else if (change == "gone")
        test::seedExec(t->db(), "Delete From AccountTable Where AccountName = 'A'");
    // Taken after the entry was spoilt, since the "gone" case deletes an account itself and that
    // must not count as a change made by the save.
    const QStringList before = tables();
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), message);
    QVERIFY(w->inEntry());
    QCOMPARE(w->Edit3->text(), QString("出差"));
    // The number box stays empty: a refused new advance has not been given a number on the screen.
    QCOMPARE(w->Edit1->text(), QString());
    QCOMPARE(test::rowChanges(before, tables()), QStringList());
}

// ---------------------------------------------------------------- repayment

// Advances of 300 and 200: the grid repays both in full; lowering the
// second to 50 gives 350, saved in cash. Changed to a claim of 349.99
// (refused) and 350; back to cash; deleted.
void TstAdvanceForms::repaymentCashThenClaim()
{
    const QString j1 = advance(300);
    const QString j2 = advance(200);
    // Taken with both advances saved and no repayment yet, so the deletion at the end must lead
    // back to exactly this state.
    const QStringList before = tables();
    auto w = openHK();
    enterRepayment(*w, repaymentCash());
    QCOMPARE(w->AGrid->text(0, TFrmHK::ColAdvanceNo), j1);
    QCOMPARE(w->AGrid->text(1, TFrmHK::ColAdvanceNo), j2);
    QCOMPARE(w->edt_HKPrice->text(), QString("500.00"));
    // The amount follows the grid at once: 300 + 50 = 350, in both amount boxes.
    QVERIFY(w->AGrid->commitCell(1, TFrmHK::ColRepaid, "50"));
    QCOMPARE(w->edt_HKPrice->text(), QString("350.00"));
    QCOMPARE(w->DBNumberEditEh1->text(), QString("350.00"));
    const QString no = test::saveShown(*w);
    QVERIFY2(no.startsWith("HK"), qPrintable(msgs->last()));
    QCOMPARE(balance("A"), 850.0);  // 1000 - 500 + 350
    QCOMPARE(journal(no), QStringList{"增|现金还款|A|350.00"});
    QCOMPARE(repaid(j1), 300.0);
    QCOMPARE(repaid(j2), 50.0);
    // Loaded again: each advance open as before this repayment.
    QCOMPARE(w->AGrid->text(1, TFrmHK::ColOpen), QString("200.00"));
    QCOMPARE(w->AGrid->text(1, TFrmHK::ColRepaid), QString("50.00"));

    // In a change the employee box is locked, and the repayment keeps the advances it was saved
    // with. Choosing the claim mode is what opens the expense grid for typing.
    w->EditButtonClick();
    QVERIFY(!w->DBEditEh1->isEnabled());
    choose(w->edt_HKState, repaymentClaim());
    QVERIFY(w->AGrid2->isColumnEditable(TFrmHK::ColType));
    w->AGrid2->commitCell(0, TFrmHK::ColType, "差旅费");
    // One hundredth short of the 350 repaid is enough for a refusal. The entry stays open, so the
    // next lines correct the same cell and save again.
    w->AGrid2->commitCell(0, TFrmHK::ColAmount, "349.99");
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), claimDiffersText());
    QCOMPARE(balance("A"), 850.0);
    w->AGrid2->commitCell(0, TFrmHK::ColAmount, "350");
    QCOMPARE(test::saveShown(*w), no);
    // A claim brings in no money, so the 350 leaves the account again (850 - 350) and the movement
    // goes. The repaid amounts of the advances stay as they were.
    QCOMPARE(balance("A"), 500.0);
    QCOMPARE(journal(no), QStringList());
    QCOMPARE(test::queryRows(t->db(), "Select MoneyType, HKDetailPrice1 From HKDetailTable2"),
             QStringList{"差旅费|350.00"});
    QCOMPARE(repaid(j2), 50.0);

    // The way back to cash must book the 350 again under the same number and remove the stored
    // expense lines.
    w->EditButtonClick();
    choose(w->edt_HKState, repaymentCash());
    QVERIFY(!w->AGrid2->isColumnEditable(TFrmHK::ColType));
    QCOMPARE(test::saveShown(*w), no);
    QCOMPARE(balance("A"), 850.0);
    QCOMPARE(journal(no), QStringList{"增|现金还款|A|350.00"});
    QCOMPARE(number("Select Count(*) From HKDetailTable2"), 0.0);

    // The list is emptied so that its first message is the confirmation, and the answer is set
    // before the question comes.
    msgs->clear();
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(msgs->messages.first().text, QString("确定要删除编号为【%1】的还款单吗？").arg(no));
    // Balances, journal, repaid amounts and all three repayment tables are as before the repayment
    // was first saved, whatever changes of mode lay in between.
    QCOMPARE(test::rowChanges(before, tables()), QStringList());
    QCOMPARE(w->Label12->text(), QString("0/0"));
}

void TstAdvanceForms::repaymentRefusals_data()
{
    // The keyword picks the branch in repaymentRefusals. "zero" and "none" share a message because
    // both end with a sum of 0, once from zeroed rows and once from an employee with no open
    // advance.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative 本次还款") << "negative" << negativeRepaymentText();
    QTest::newRow("本次还款 above 未还金额") << "above" << repaymentAboveOpenText();
    QTest::newRow("no amount") << "zero" << "还款金额不可小于或等于零。";
    QTest::newRow("employee without advances") << "none" << "还款金额不可小于或等于零。";
    QTest::newRow("cash without account") << "account" << "当采用现金还款时必需指定还款帐号。";
    QTest::newRow("claim without lines") << "nolines" << "报销金额同还款金额不符。";
    QTest::newRow("claim with an empty middle line") << "middle" << "费用类型不可为空!";
    QTest::newRow("account without its row")
        << "gone" << "作业新增过程中发生错误，错误内容为【账户【A】不存在，请选择已有的账户！】。";
}

// Each refusal saves nothing; the entry stays, the number box empty.
void TstAdvanceForms::repaymentRefusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    const QString j1 = advance(300);
    const QString j2 = advance(200);
    auto w = openHK();
    // These two cases need the expense grid; the others are paid in cash.
    const bool claim = change == "nolines" || change == "middle";
    enterRepayment(*w, claim ? repaymentClaim() : repaymentCash());
    if (change == "negative") {
        w->AGrid->commitCell(1, TFrmHK::ColRepaid, "-10");
    } else if (change == "above") {
        // The second advance has 200 open, so this is the smallest amount above it at two places.
        w->AGrid->commitCell(1, TFrmHK::ColRepaid, "200.01");
    } else if (change == "zero") {
        w->AGrid->commitCell(0, TFrmHK::ColRepaid, "0");
        w->AGrid->commitCell(1, TFrmHK::ColRepaid, "0");
    } else if (change == "none") {
        // Starts a second entry, because the helper has already filled the grid for E01.
        w->AddButtonClick();
        typeInto(w->DBEditEh1, "E02");
    } else if (change == "account") {
        w->edt_HKAccountName->setCurrentIndex(-1);
    } else if (change == "middle") {
        // Two added rows make room for a line at index 2 with index 1 left empty. 400 + 100 equals
        // the 500 repaid, so the total is right and the empty line alone can cause the refusal.
        w->DetailAddButtonClick();
        w->DetailAddButtonClick();
        w->AGrid2->commitCell(0, TFrmHK::ColType, "差旅费");
        w->AGrid2->commitCell(0, TFrmHK::ColAmount, "400");
        w->AGrid2->commitCell(2, TFrmHK::ColType, "招待费");
        w->AGrid2->commitCell(2, TFrmHK::ColAmount, "100");
    } else if (change == "gone") {
        test::seedExec(t->db(), "Delete From AccountTable Where AccountName = 'A'");
    }
    // As with the advances, the snapshot comes after the branch above, which may have deleted the
    // account itself.
    const QStringList before = tables();
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), message);
    QVERIFY(w->inEntry());
    QCOMPARE(w->Edit1->text(), QString());
    QCOMPARE(test::rowChanges(before, tables()), QStringList());
    Q_UNUSED(j1);
    Q_UNUSED(j2);
}

// The grid was filled; another workstation repays the same advance first:
// the save is refused with the error icon, the entry stays, and the
// advance is repaid once.
void TstAdvanceForms::repaymentMeetsAnotherRepayment()
{
    const QString j1 = advance(300);
    auto w = openHK();
    enterRepayment(*w, repaymentCash());
    // A second connection to the same database plays the other workstation. The form still shows
    // 300 open from its own reading.
    auto other = t->connectAgain();
    Repayment r;
    r.date = kToday;
    r.person = "E01";
    r.state = repaymentCash();
    r.accountName = "B";
    saveRepayment(*other, r, {RepaymentLine{j1, Money::of(300), Money::of(100)}}, {}, {}, MoneySaveOptions::fromLogin(login()));
    // Accepting the 300 on top of the 100 would repay 400 of an advance of 300. The balances below
    // show that just the other repayment was booked.
    QCOMPARE(test::saveShown(*w), QString());
    QCOMPARE(msgs->last(), advanceChangedText());
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QVERIFY(w->inEntry());
    QCOMPARE(repaid(j1), 100.0);
    QCOMPARE(balance("A"), 700.0);
    QCOMPARE(balance("B"), 1100.0);
    // Leaving the employee box again refills the open amounts; then it goes.
    typeInto(w->DBEditEh1, "E01");
    QCOMPARE(w->AGrid->text(0, TFrmHK::ColOpen), QString("200.00"));
    // The refilled row proposes the 200 still open, so the advance ends at 300 repaid and A at 700
    // + 200 = 900.
    QVERIFY(!test::saveShown(*w).isEmpty());
    QCOMPARE(repaid(j1), 300.0);
    QCOMPARE(balance("A"), 900.0);
}

// A settings row presets mode, account and row counts (no screen writes
// it). 删除一行 of the advances grid lowers 还款金额 by the row's 本次还款,
// the last row is emptied; the expense grid's rows are added and inserted.
void TstAdvanceForms::rowCommandsAndDefaults()
{
    advance(300);
    advance(200);
    // Written before the form opens, for the user who is logged in. The row counts 4 and 3 differ
    // from each other, so a mix-up of the two grids would be noticed.
    test::seedExec(t->db(), "Insert Into HKSetTable (UserNo, HKState, HKAccountName, DefaultRowCount1, DefaultRowCount2) "
                 "Values ('T01', '现金', 'B', 4, 3)");
    auto w = openHK();
    w->AddButtonClick();
    QCOMPARE(w->edt_HKState->currentText(), repaymentCash());
    QCOMPARE(w->edt_HKAccountName->currentText(), QString("B"));
    QCOMPARE(w->AGrid->rowCount(), 4);
    QCOMPARE(w->AGrid2->rowCount(), 3);
    typeInto(w->DBEditEh1, "E01");
    // The two advances fit into the four preset rows, so filling the grid does not change its
    // size.
    QCOMPARE(w->AGrid->rowCount(), 4);
    QCOMPARE(w->edt_HKPrice->text(), QString("500.00"));
    // The row commands work on the current cell, so the test has to go there first. Deleting the
    // row of 300 leaves 500 - 300 = 200.
    w->AGrid->moveToCell(0, TFrmHK::ColRepaid);
    msgs->answer(true);
    w->MenuItem3Click();
    QCOMPARE(msgs->last(), QString("确定要删除当前明细吗？"));
    QCOMPARE(w->edt_HKPrice->text(), QString("200.00"));
    QCOMPARE(w->AGrid->usedRows(TFrmHK::ColAdvanceNo), 1);
    w->AGrid->moveToCell(0, TFrmHK::ColRepaid);
    msgs->answer(false);
    w->MenuItem3Click();  // Cancel: nothing goes
    QCOMPARE(w->edt_HKPrice->text(), QString("200.00"));

    choose(w->edt_HKState, repaymentClaim());
    w->AGrid2->commitCell(0, TFrmHK::ColType, "差旅费");
    w->AGrid2->moveToCell(0, TFrmHK::ColType);
    w->DetailEditButtonClick();  // 插入一行 above the current row
    QCOMPARE(w->AGrid2->text(1, TFrmHK::ColType), QString("差旅费"));
    // Inserting makes four rows of the preset three and pushes the typed line down to index 1;
    // adding makes five. The return to cash below brings the grid back to three empty rows.
    QCOMPARE(w->AGrid2->rowCount(), 4);
    w->DetailAddButtonClick();
    QCOMPARE(w->AGrid2->rowCount(), 5);
    // Back to cash: the claim lines go.
    choose(w->edt_HKState, repaymentCash());
    QCOMPARE(w->AGrid2->usedRows(TFrmHK::ColType), 0);
    QCOMPARE(w->AGrid2->rowCount(), 3);
}

// The advance form shows an advance; a repayment elsewhere moves its row
// version: 保存 of a change and 删除 are refused and show the stored one.
void TstAdvanceForms::advanceChangedAfterRepayment()
{
    const QString j1 = advance(300);
    auto w = openJZ();
    QCOMPARE(w->currentNumber(), j1);
    auto other = t->connectAgain();
    Repayment r;
    r.date = kToday;
    r.person = "E01";
    // A claim names no account and moves no balance, but it still changes the advance's row, and
    // that is what the open form has to notice. The expense of 100 equals the amount repaid, as a
    // claim requires.
    r.state = repaymentClaim();
    saveRepayment(*other, r, {RepaymentLine{j1, Money::of(300), Money::of(100)}}, {RepaymentExpense{"差旅费", Money::of(100), {}, {}, {}}}, {},
                  MoneySaveOptions::fromLogin(login()));
    const QStringList before = tables();
    w->EditButtonClick();
    // 500 lies above the 100 already repaid, so the rule on the repaid amount cannot be the reason
    // for the refusal.
    w->DBNumberEditEh1->setText("500");
    // The number comes back although nothing was saved, because the form shows the stored advance
    // again. The message and the table comparison are what tell this from a successful save.
    QCOMPARE(test::saveShown(*w), j1);  // back on the stored advance
    QCOMPARE(msgs->last(), kChanged);
    QCOMPARE(w->DBNumberEditEh2->text(), QString("100.00"));
    QCOMPARE(w->DBNumberEditEh1->text(), QString("300.00"));
    QCOMPARE(test::rowChanges(before, tables()), QStringList());
}

// ---------------------------------------------------------------- search

void TstAdvanceForms::searchTerms_data()
{
    // A term names the tick box, the input box and the text, separated by bars; a date term has a
    // picker and two dates. The documents found are told apart by their other numbers, which
    // contain the quote and the percent sign on purpose.
    QTest::addColumn<bool>("repayment");
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("found");  // other numbers (related number column)
    QTest::newRow("JZ nothing ticked") << false << QStringList{} << QStringList{"a'1", "b%2", "c3"};
    QTest::newRow("JZ dates") << false << QStringList{"chk_DD|DateTimePicker1|2026-06-01|2026-06-05"}
                              << QStringList{"c3"};
    QTest::newRow("JZ number") << false << QStringList{"chk_JZNo|Edit1|JZ0002"} << QStringList{"b%2"};
    QTest::newRow("JZ account") << false << QStringList{"chk_JZAccountName|ComboBox1|B"} << QStringList{"b%2"};
    QTest::newRow("JZ employee") << false << QStringList{"chk_JZPerson|DBEditEh1|E02"} << QStringList{"c3"};
    // A ticked employee box without a known employee finds nothing, rather than being ignored and
    // finding all three.
    QTest::newRow("JZ employee unknown") << false << QStringList{"chk_JZPerson|DBEditEh1|"} << QStringList{};
    QTest::newRow("JZ other number quote") << false << QStringList{"chk_JZOtherNo|Edit2|'"} << QStringList{"a'1"};
    // The percent sign is searched for as a character. Read as a wildcard it would match all three
    // documents instead of b%2 alone.
    QTest::newRow("JZ other number percent") << false << QStringList{"chk_JZOtherNo|Edit2|%"} << QStringList{"b%2"};
    QTest::newRow("JZ purpose") << false << QStringList{"chk_JZYT|Edit3|差'旅"} << QStringList{"a'1"};
    QTest::newRow("HK nothing ticked") << true << QStringList{} << QStringList{"a'1", "b%2", "c3"};
    QTest::newRow("HK dates") << true << QStringList{"chk_DD|DateTimePicker1|2026-06-01|2026-06-05"}
                              << QStringList{"c3"};
    QTest::newRow("HK number") << true << QStringList{"chk_HKNo|Edit1|HK0002"} << QStringList{"b%2"};
    QTest::newRow("HK account") << true << QStringList{"chk_HKAccountName|ComboBox1|B"} << QStringList{"b%2"};
    QTest::newRow("HK mode") << true << QStringList{"chk_HKState|ComboBox2|报销"} << QStringList{"a'1", "c3"};
    QTest::newRow("HK employee") << true << QStringList{"chk_HKPerson|DBEditEh1|E02"} << QStringList{"c3"};
    QTest::newRow("HK other number percent") << true << QStringList{"chk_HKOtherNo|Edit2|%"} << QStringList{"b%2"};
    QTest::newRow("HK summary quote") << true << QStringList{"chk_HKSummary|Edit3|'"} << QStringList{"a'1"};
    // Terms are joined by And: the mode alone gives documents 1 and 3, the percent sign in the
    // summary gives 2, and no document meets both.
    QTest::newRow("HK two terms") << true
                                  << QStringList{"chk_HKState|ComboBox2|报销", "chk_HKSummary|Edit3|%"}
                                  << QStringList{};
}

void TstAdvanceForms::searchTerms()
{
    QFETCH(bool, repayment);
    QFETCH(QStringList, terms);
    QFETCH(QStringList, found);
    test::logInFor(*user, "FrmJZ", FormRights::all(), kToday, dir.path());
    db::Database &d = t->db();
    // Three documents: 1 (A, E01, 报销), 2 (B, E01, 现金), 3 (A, E02, 报销, dated 06-03).
    test::seedExec(d, "Insert Into JZTable (JZNo, JZDate, JZPerson, JZAccountName, JZOtherNo, JZPrice, JZYT) Values "
           "('JZ0001', '2026-06-10', 'E01', 'A', 'a''1', 1, '差''旅'), "
           "('JZ0002', '2026-06-10', 'E01', 'B', 'b%2', 1, '100%'), "
           "('JZ0003', '2026-06-03', 'E02', 'A', 'c3', 1, '')");
    test::seedExec(d, "Insert Into HKMasterTable (HKNo, HKDate, HKPerson, HKState, HKAccountName, HKOtherNo, HKSummary) Values "
           "('HK0001', '2026-06-10', 'E01', '报销', 'A', 'a''1', '还''款'), "
           "('HK0002', '2026-06-10', 'E01', '现金', 'B', 'b%2', '50%'), "
           "('HK0003', '2026-06-03', 'E02', '报销', 'A', 'c3', '')");
    // Held through the common base, so both dialogs go through the same steps.
    std::unique_ptr<documents::TFrmSearchDialog> dlg;
    if (repayment)
        dlg = std::make_unique<TfrmHKSearchCondition>(nullptr, &d);
    else
        dlg = std::make_unique<TFrmJZSearchCondition>(nullptr, &d);
    dlg->show();
    for (const QString &term : terms) {
        test::enterSearchTerm(*dlg, term);
        // A failed check inside the helper returns from the helper only, so the test has to ask
        // and stop by itself before it clicks OK on a half-filled dialog.
        if (QTest::currentTestFailed())
            return;
    }
    dlg->BitBtn1->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The statement must come without an order of its own. The check looks for the word anywhere,
    // in either case, so a column name containing it would fail too.
    QVERIFY(!dlg->resultSql().contains("Order", Qt::CaseInsensitive));
    // The statement is run with its parameters against the rows above, so it is judged by the
    // documents it finds and not by its wording.
    QCOMPARE(test::foundValues(d, dlg->resultSql(), dlg->resultParams(), repayment ? "HKOtherNo" : "JZOtherNo"),
             found);
}

// ---------------------------------------------------------------- pictures

void TstAdvanceForms::pictures()
{
    // Names the directory for the pictures. When it is not set, no file is written and the test
    // just checks that both forms can be drawn.
    const QString shots = qEnvironmentVariable("KELVO_SHOTS");
    const QString j1 = advance(300);
    advance(200);
    {
        // The block destroys the advance form before openHK logs the user in for the other form.
        auto w = openJZ();
        w->EditButtonClick();
        QVERIFY(!w->grab().isNull());
        if (!shots.isEmpty())
            w->grab().save(shots + "/jz.png");
        w->CancelButtonClick();
    }
    auto w = openHK();
    enterRepayment(*w, repaymentClaim());
    // 300 + 50 gives 350, the amount of the expense line below, so the picture shows an entry
    // whose two grids agree.
    w->AGrid->commitCell(1, TFrmHK::ColRepaid, "50");
    w->AGrid2->commitCell(0, TFrmHK::ColType, "差旅费");
    w->AGrid2->commitCell(0, TFrmHK::ColAmount, "350");
    w->AGrid2->commitCell(0, TFrmHK::ColInvoiceType, "普通发票");
    QVERIFY(!w->grab().isNull());
    if (!shots.isEmpty())
        w->grab().save(shots + "/hk.png");
    w->CancelButtonClick();
    if (!shots.isEmpty()) {
        // Both dialogs are created before the loop starts and have no parent, so the loop has to
        // delete each one after its picture. The file takes the dialog's object name.
        for (auto *d : std::initializer_list<QDialog *>{new TFrmJZSearchCondition(nullptr, &t->db()),
                                                        new TfrmHKSearchCondition(nullptr, &t->db())}) {
            d->show();
            d->grab().save(shots + "/" + d->objectName() + ".png");
            delete d;
        }
    }
    Q_UNUSED(j1);
}

KELVO_TEST_MAIN(TstAdvanceForms)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_advanceforms.moc"
