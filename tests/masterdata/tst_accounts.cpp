// KELVO_DB_TEST
// Accounts and movement types: the opening balance posted through the
// journal in the editor's transaction, account deletes (refused while a
// document or a journal row names the account, the opening row going with
// it), modify leaving the balance alone; movement types saved and deleted
// by direction and name with the prefix rule.

#include "platform/session.h"
#include "core/moneyposting.h"
#include "fixtures.h"
#include "masterdata/frmaccount.h"
#include "masterdata/frmeditaccount.h"
#include "masterdata/frmmovetype.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"

#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;

namespace {

// Wanted by modifyNeverWritesTheBalance when a save meets a record changed elsewhere. The text may
// stand in the message or in its details, so that test looks in both.
const QString kChanged = QStringLiteral("资料已被其他用户修改，请重新读取。");
// The day the test user logs in on. The opening row carries it as its date, so the literal
// 2030-01-15 in openingBalance has to change along with it.
const QDate kBusinessDate(2030, 1, 15);

// The balance stored with the account. Tests hold it against journalSum, which works the same
// figure out from the journal, so a posting that writes one side without the other shows up.
double balance(db::Database &d, const QString &account)
{
    return d.scalar("Select AccountBalance From AccountTable Where AccountName=:A1", {{"A1", account}}).toDouble();
}

// Adds up the journal of one account: rows of type 增 count as they stand, rows of another type
// count negative. An opening of 1000 and a payment of 300 give 1000 - 300 = 700. Coalesce turns
// the null sum of an account without rows into 0, which is what an account opened with nothing
// must match.
double journalSum(db::Database &d, const QString &account)
{
    return d.scalar("Select Coalesce(Sum(Case When MoneyMoveType='增' Then MoneyMovePrice Else -MoneyMovePrice End),0) "
                    "From MoneyMoveTable Where AccountName=:A1",
                    {{"A1", account}})
        .toDouble();
}

// Takes the values in the order of the grid's rows, so comparing the result with a list checks the
// order and the number of rows as well as the texts.
QStringList column(ui::DataGrid *g, const QString &field)
{
    QStringList out;
    for (int i = 0; i < g->rowCount(); ++i)
        out << g->value(i, field).toString();
    return out;
}

// Makes the first row that matches the current one, for the delete button or an editor to work on.
// A second field is compared only when it is given; movement types need it, since one name may
// stand under both directions. QFAIL records the failure and returns from this helper, not from
// the test that called it.
void selectRow(TFrmMasterList &l, const QString &field, const QString &value, const QString &field2 = {},
               const QString &value2 = {})
{
    for (int i = 0; i < l.DBGridEh1->rowCount(); ++i)
        if (l.DBGridEh1->value(i, field).toString() == value &&
            (field2.isEmpty() || l.DBGridEh1->value(i, field2).toString() == value2)) {
            l.moveTo(i);
            return;
        }
    QFAIL("row not in the list");
}

// Adds an account through the editor as a user would.
void addAccount(TFrmAccount &l, const QString &name, const QString &opening)
{
    // The editor works for the list it is given and is told by Tag, set before show, what to do: 1
    // adds a record, 2 modifies the current one. The blanks around 6222 are there on purpose, as
    // openingBalance expects the number stored without them. The opening goes in as text, so what
    // the editor makes of a comma or an empty box is tested too.
    TFrmEditAccount ed(&l);
    ed.Tag = 1;
    ed.show();
    ed.Edit1->setText(name);
    ed.Edit2->setText(" 6222 ");
    ed.Edit3->setText("工行");
    ed.DBEdit1->setText(opening);
    ed.Edit4->setText("备注");
    ed.BitBtn1->click();
}

}  // namespace

// Qt Test runs init and cleanup around every test function and every data row, so no row sees
// accounts, journal rows or movement types left by the one before. Tests that need other starting
// data put it in themselves. Most of them then drive the real list and editor, and read both the
// recorded messages and the tables.
class TstAccounts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingBalance_data();
    void openingBalance();
    void failedSaveLeavesNeitherRow_data();
    void failedSaveLeavesNeitherRow();
    void addChecks();
    void deleteRefusals_data();
    void deleteRefusals();
    void deleteTakesTheOpeningRow();
    void modifyNeverWritesTheBalance();

    void moveTypeSaves_data();
    void moveTypeSaves();
    void moveTypeModifyAndDeleteByDirectionAndName();
    void screensRegisteredAndRendered();

private:
    // Declared before user, which is built on this database. Members are destroyed in reverse
    // order, so the user goes first here too, as in cleanup.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
};

void TstAccounts::init()
{
    t = std::make_unique<test::TestDatabase>();
    // The test's database becomes the application's before the user is made and logged in, so that
    // code asking for the application's database meets the same data as the forms, which are
    // handed it directly.
    t->installAsAppDb();
    user = std::make_unique<test::TestUser>(t->db(), "T01");
    user->grant("FrmAccount").grant("FrmMoveType").logIn(kBusinessDate);
    login().PriceDecimals = 2;
}

void TstAccounts::cleanup()
{
    // The user was made from the database of t, so it has to go while that still exists.
    user.reset();
    t.reset();
}

// An opening of 0 and an empty box must come to the same thing: an account with balance 0 and no
// journal row. The other rows cover a plain number, a thousands comma with decimals, and an amount
// below zero.
void TstAccounts::openingBalance_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<double>("amount");
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("empty box") << "" << 0.0;
    QTest::newRow("1000") << "1000" << 1000.0;
    QTest::newRow("1,000.50") << "1,000.50" << 1000.5;
    QTest::newRow("negative") << "-50" << -50.0;
}

void TstAccounts::openingBalance()
{
    QFETCH(QString, entered);
    QFETCH(double, amount);
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    // The list lives on the stack. With delete on close set, Qt would delete it when it is closed,
    // and the end of the function would destroy it a second time. The other tests clear the
    // attribute for the same reason.
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    addAccount(l, "  现金  ", entered);
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    // Written with balance 0, then the journal posting moves it (and its version).
    QCOMPARE(test::tableRows(t->db(), "AccountTable", {}, 2),
             QStringList{QString("现金|6222|工行|%1|备注").arg(QString::number(amount, 'f', 2))});
    // The version of the account row tells how often it was written: 1 from the insert, and 2 once
    // the posting has moved the balance. An opening of 0 posts nothing, so the version stays 1.
    QCOMPARE(t->db().scalar("SELECT UserEditFlag FROM AccountTable").toInt(), amount != 0 ? 2 : 1);
    const QStringList journal = test::tableRows(t->db(), "MoneyMoveTable", {}, 2);
    if (amount == 0) {
        QVERIFY(journal.isEmpty());
    } else {
        QCOMPARE(journal.size(), 1);
        // A negative opening is still booked as 增, with the sign in the amount: -50 gives a 增 row
        // ending in -50.00, which journalSum counts as -50. The checks at both ends of the row
        // leave the part right after the date uncompared.
        QVERIFY2(journal[0].startsWith("增|2030-01-15"), qPrintable(journal[0]));
        QVERIFY2(journal[0].endsWith(QString("|期初余额|00000000000||账号【现金】期初余额|现金||||%1")
                                         .arg(QString::number(amount, 'f', 2))),
                 qPrintable(journal[0]));
    }
    QCOMPARE(balance(t->db(), "现金"), journalSum(t->db(), "现金"));
    // The list shows the new account without being told to read again.
    QCOMPARE(column(l.DBGridEh1, "AccountName"), QStringList{"现金"});
}

// An add with an opening makes three writes: the account row, the journal row and the balance
// update. Here one of them fails at a time, and whichever it is, the other two must be undone with
// it.
void TstAccounts::failedSaveLeavesNeitherRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("statement");
    QTest::newRow("journal row fails") << "MoneyMoveTable" << "INSERT";
    QTest::newRow("balance update fails") << "AccountTable" << "UPDATE";
    QTest::newRow("account row fails") << "AccountTable" << "INSERT";
}

void TstAccounts::failedSaveLeavesNeitherRow()
{
    QFETCH(QString, table);
    QFETCH(QString, statement);
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    test::FailingTrigger fail(t->db(), table, statement);
    // The opening must not be 0 here. Without an amount there would be no journal insert and no
    // balance update, so two of the three data rows would have nothing to fail.
    addAccount(l, "银行", "1000");
    QCOMPARE(rec.last(), QString("作业新增过程中发生错误，请您稍候再试。"));
    QVERIFY(test::tableRows(t->db(), "AccountTable").isEmpty());
    QVERIFY(test::tableRows(t->db(), "MoneyMoveTable").isEmpty());
    QCOMPARE(l.rowCount(), 0);
}

// One editor is used for three presses of OK: a name of blanks, a good name, and the same name
// again. This shows that a refusal leaves the dialog usable and that a finished add can't be
// booked twice.
void TstAccounts::addChecks()
{
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    TFrmEditAccount ed(&l);
    ed.Tag = 1;
    ed.show();
    QCOMPARE(ed.DBEdit1->text(), QString("0.00"));
    QVERIFY(ed.SpeedButton1->isHidden());
    ed.Edit1->setText("  ");
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("您必需录入一个合法的帐号名称。"));
    ed.Edit1->setText(" 现金 ");
    ed.DBEdit1->setText("100");
    ed.BitBtn1->click();
    // Still the one message from the blank name: the add that went through says nothing.
    QCOMPARE(rec.messages.size(), 1);
    // The dialog stays open; OK again is a duplicate and writes nothing more.
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("当前帐号名称已存在，请您重新录入。"));
    QCOMPARE(test::tableRows(t->db(), "MoneyMoveTable").size(), 1);
    // 100 and not 200: the refused duplicate did not post its opening a second time.
    QCOMPARE(balance(t->db(), "现金"), 100.0);
}

// Each insert makes one document that names the account 银行, and the refusal must name that kind of
// document. A transfer has two account columns, so it is tried with the account on either side.
// The empty insert stands for the journal case, which deleteRefusals builds itself.
void TstAccounts::deleteRefusals_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("message");
    const QString w = "当前帐户仍存在于%1,您无法进行删除作业!";
    QTest::newRow("purchase order") << "Insert Into SpeakforMasterTable (SpeakforNo, AccountName) Values ('CD1', '银行')" << w.arg("采购订单");
    QTest::newRow("receipt") << "Insert Into StockinMasterTable (StockinNo, StockinPaymentAccount) Values ('CR1', '银行')" << w.arg("采购入库单");
    QTest::newRow("return") << "Insert Into BackoutMasterTable (BackoutNo, BackoutPaymentAccount) Values ('CT1', '银行')" << w.arg("采购退货单");
    QTest::newRow("sales order") << "Insert Into SalesSpeakforMasterTable (SalesSpeakforNo, AccountName) Values ('SD1', '银行')" << w.arg("销售订单");
    QTest::newRow("expense") << "Insert Into OtherPaymentTable (OtherPaymentNo, OtherPaymentAccount) Values ('QF1', '银行')" << w.arg("费用支出单");
    QTest::newRow("income") << "Insert Into OtherAcceptTable (OtherAcceptNo, OtherAcceptAccount) Values ('QS1', '银行')" << w.arg("其它收入单");
    QTest::newRow("transfer out") << "Insert Into AccountMoveTable (AccountMoveNo, AccountMoveOut) Values ('MM1', '银行')" << w.arg("帐户调拨单");
    QTest::newRow("transfer in") << "Insert Into AccountMoveTable (AccountMoveNo, AccountMoveIn) Values ('MM1', '银行')" << w.arg("帐户调拨单");
    QTest::newRow("advance") << "Insert Into JZTable (JZNo, JZAccountName) Values ('JZ1', '银行')" << w.arg("员工借支单");
    QTest::newRow("repayment") << "Insert Into HKMasterTable (HKNo, HKAccountName) Values ('HK1', '银行')" << w.arg("员工还款单");
    QTest::newRow("journal row") << "" << w.arg("资金流水帐");
}

void TstAccounts::deleteRefusals()
{
    QFETCH(QString, insert);
    QFETCH(QString, message);
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // The account has its own opening row from the start. That row alone does not block a delete,
    // as deleteTakesTheOpeningRow shows, so the refusal must come from what is added next.
    addAccount(l, "银行", "1000");
    if (insert.isEmpty()) {
        // Booked through the posting code rather than by a plain insert, because the balance has
        // to move together with the journal: 1000 - 30 = 970 on both sides. A bare journal row
        // would break the comparison of the two at the end of this test.
        db::Transaction tx(t->db());
        const test::SeedWrites seed(t->db());  // a payment another window booked
        posting::JournalEntry e;
        e.date = kBusinessDate;
        e.moveCase = "费用支出";
        e.appNo = "QF30011500001";
        e.accountName = "银行";
        e.amount = Money::of(30);
        posting::MoneyPosting(t->db()).moneyOut(e);
        tx.commit();
    } else {
        test::seedExec(t->db(), insert);
    }
    l.SpeedButton1Click();  // read again
    const QStringList before = test::tablesRows(t->db(), {"AccountTable", "MoneyMoveTable"});
    rec.clear();
    selectRow(l, "AccountName", "银行");
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), message);
    // A refused delete must change nothing, neither the account nor its journal, so both tables
    // are compared whole.
    QCOMPARE(test::tablesRows(t->db(), {"AccountTable", "MoneyMoveTable"}), before);
    QCOMPARE(balance(t->db(), "银行"), journalSum(t->db(), "银行"));
}

// Three accounts for three cases: 银行 with a balance, 现金 without one, and 其它, which is never
// deleted and shows that a delete takes the journal rows of its own account and no others.
void TstAccounts::deleteTakesTheOpeningRow()
{
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    addAccount(l, "银行", "1000");
    addAccount(l, "现金", "0");
    addAccount(l, "其它", "-50");
    rec.clear();
    // With a balance: the balance question; Cancel keeps everything.
    selectRow(l, "AccountName", "银行");
    const QStringList before = test::tablesRows(t->db(), {"AccountTable", "MoneyMoveTable"});
    // The answer is laid ready before the delete is triggered, since the question comes up while
    // the trigger is still running. It is given anew before each later delete.
    rec.answer(false);
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("当前帐户里仍有余额存在,您确定要删除此帐户吗!"));
    QCOMPARE(test::tablesRows(t->db(), {"AccountTable", "MoneyMoveTable"}), before);
    rec.answer(true);
    l.DeleteButton->trigger();
    // The opening row has to go with the account, or the journal would keep money for an account
    // that no longer exists.
    QCOMPARE(t->db().scalar("Select Count(*) From MoneyMoveTable Where AccountName='银行'").toInt(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From AccountTable Where AccountName='银行'").toInt(), 0);
    // Without a balance: the plain question.
    selectRow(l, "AccountName", "现金");
    rec.answer(true);
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("您确定要删除当前记录吗？"));
    QCOMPARE(column(l.DBGridEh1, "AccountName"), QStringList{"其它"});
    // The other account keeps its opening row and balance.
    QCOMPARE(balance(t->db(), "其它"), -50.0);
    QCOMPARE(journalSum(t->db(), "其它"), -50.0);
}

// Follows one balance through a clash: the editor opens at 1000.00, a payment of 300 from another
// connection brings the account to 700, the first OK is refused, and the second saves the
// descriptive fields. The stored balance must stay 700 even though the amount box says 1000 at
// that moment.
void TstAccounts::modifyNeverWritesTheBalance()
{
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    addAccount(l, "银行", "1000");
    rec.clear();
    selectRow(l, "AccountName", "银行");
    TFrmEditAccount ed(&l);
    ed.Tag = 2;
    ed.CanEdit = true;
    ed.show();
    // The name and the opening balance are closed to the user in a modify. The test can still put
    // text into the amount box from code, which it does further down.
    QVERIFY(!ed.Edit1->isEnabled());
    QVERIFY(!ed.DBEdit1->isEnabled());
    QCOMPARE(ed.DBEdit1->text(), QString("1000.00"));
    // A payment posted at another workstation meanwhile: refused, read again.
    auto other = t->connectAgain();
    {
        db::Transaction tx(*other);
        const test::SeedWrites seed(*other);  // a payment another window booked
        posting::JournalEntry e;
        e.date = kBusinessDate;
        e.moveCase = "费用支出";
        e.appNo = "QF30011500001";
        e.accountName = "银行";
        e.amount = Money::of(300);
        posting::MoneyPosting(*other).moneyOut(e);
        tx.commit();
    }
    ed.Edit3->setText(" 建行 ");
    ed.BitBtn1->click();
    QVERIFY2(rec.last().contains(kChanged) || rec.lastDetails().contains(kChanged), qPrintable(rec.last()));
    // The refusal has also read the record again: 1000 - 300 = 700. The next OK therefore works
    // from the current version and can go through.
    QCOMPARE(ed.DBEdit1->text(), QString("700.00"));
    // The box holds a stale amount; the modify writes the descriptive fields only.
    ed.DBEdit1->setText("1000");
    ed.Edit2->setText("9999");
    ed.Edit3->setText(" 建行 ");
    ed.Edit4->setText("新备注");
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("帐号资料成功修改！"));
    // There is one account in the table, so no condition is needed. The blanks typed around 建行 are
    // gone.
    QCOMPARE(t->db().scalar("Select AccountNo||'/'||AccountBank||'/'||AccountNote From AccountTable").toString(),
             QString("9999/建行/新备注"));
    QCOMPARE(balance(t->db(), "银行"), 700.0);
    QCOMPARE(balance(t->db(), "银行"), journalSum(t->db(), "银行"));
}

// ---------------------------------------------------------------- movement types

void TstAccounts::moveTypeSaves_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("stored");
    const QString bad = "单据编码前缀有误，请录入两位英文字母且不可与系统单据前缀重复。";
    QTest::newRow("empty name") << "入库" << "  " << "" << "异动名称不可为空，请您重新录入。" << "";
    QTest::newRow("no prefix") << "入库" << " 生产入库 " << "" << "" << "入库|生产入库|";
    // Letters are stored in capitals, so sc becomes SC. The row with xc shows that the check
    // against the fixed prefixes ignores case as well.
    QTest::newRow("lower case") << "入库" << "生产入库" << "sc" << "" << "入库|生产入库|SC";
    // TL already belongs to 期初入库, which moveTypeSaves puts in under 入库. A second type of that
    // direction may share it, while the next row, under 出库, may not.
    QTest::newRow("shared in one direction") << "入库" << "退料入库" << "TL" << "" << "入库|退料入库|TL";
    QTest::newRow("other direction's prefix") << "出库" << "报废" << "TL" << bad << "";
    QTest::newRow("fixed RK") << "入库" << "生产入库" << "RK" << bad << "";
    QTest::newRow("fixed CK") << "出库" << "报废" << "CK" << bad << "";
    QTest::newRow("fixed XC") << "出库" << "报废" << "xc" << bad << "";
    QTest::newRow("digit") << "出库" << "报废" << "B1" << bad << "";
    QTest::newRow("one letter") << "出库" << "报废" << "B" << bad << "";
    QTest::newRow("duplicate") << "入库" << "期初入库" << "" << "作业新增过程中发生错误，请您检查录入之项目是否有误。" << "";
}

void TstAccounts::moveTypeSaves()
{
    QFETCH(QString, direction);
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    // Clears what a new database brings, so that the prefixes and names in use are just these two.
    // The data rows about TL and the duplicate name depend on them.
    test::seedExec(t->db(), "Delete From MoveTypeTable");
    test::seedExec(t->db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '期初入库', 'TL'), "
                 "('出库', '领料出库', '')");
    ui::MessageRecorder rec;
    TFrmMoveType l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(!l.PrintButton);
    QVERIFY(!l.Edit1);
    const QStringList before = test::tableRows(t->db(), "MoveTypeTable", {}, 0);
    TFrmEditMoveType ed(&l);
    ed.Tag = 1;
    ed.show();
    QCOMPARE(ed.ComboBox1->currentText(), QString("入库"));
    ed.ComboBox1->setCurrentIndex(ed.ComboBox1->findText(direction));
    ed.Edit1->setText(name);
    ed.Edit2->setText(prefix);
    ed.BitBtn1->click();
    if (!message.isEmpty()) {
        QCOMPARE(rec.last(), message);
        // A name taken is said in words, never in the database's.
        if (QString(QTest::currentDataTag()) == "duplicate")
            QCOMPARE(rec.lastDetails(), QString("资料【期初入库】已存在！"));
        QCOMPARE(test::tableRows(t->db(), "MoveTypeTable", {}, 0), before);
        return;
    }
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    const QStringList after = test::tableRows(t->db(), "MoveTypeTable", {}, 0);
    // Exactly one row added and none changed or removed. The list must then stand on the new row,
    // under its trimmed name.
    QCOMPARE(test::rowChanges(before, after), QStringList{"+ " + stored});
    QCOMPARE(l.currentRecord().value("MoveName").toString(), name.trimmed());
}

// 借用 stands under both directions, so a modify or delete that went by the name alone would hit the
// wrong row as well. The test changes and deletes the 出库 one and checks that the 入库 one keeps its
// prefix JY throughout.
void TstAccounts::moveTypeModifyAndDeleteByDirectionAndName()
{
    test::seedExec(t->db(), "Delete From MoveTypeTable");
    test::seedExec(t->db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '借用', 'JY'), "
                 "('出库', '借用', ''), ('出库', '报废', 'BF')");
    ui::MessageRecorder rec;
    TFrmMoveType l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    selectRow(l, "MoveType", "出库", "MoveName", "借用");
    {
        TFrmEditMoveType ed(&l);
        ed.Tag = 2;
        ed.CanEdit = true;
        ed.show();
        QCOMPARE(ed.ComboBox1->currentText(), QString("出库"));
        ed.Edit2->setText("jc");
        ed.BitBtn1->click();
        QCOMPARE(rec.last(), QString("资料成功修改。"));
        // Changed at another workstation meanwhile: refused.
        test::seedExec(t->connectAgain(), "Update MoveTypeTable Set MoveNote='JD' Where MoveType='出库' And MoveName='借用'");
        ed.Edit2->setText("JE");
        ed.BitBtn1->click();
        QVERIFY2(rec.last().contains("作业修改过程中发生错误"), qPrintable(rec.last()));
        // The refused JE is dropped and the box shows JD, the value the other workstation stored.
        QCOMPARE(ed.Edit2->text(), QString("JD"));
    }
    QCOMPARE(test::tableRows(t->db(), "MoveTypeTable", "MoveType,MoveName", 0).join(';'),
             QString("入库|借用|JY;出库|借用|JD;出库|报废|BF"));
    // 1 for the seeded row, 2 after the saved JC, 3 after the other workstation's JD. The refused
    // JE must not count, or this would be 4.
    QCOMPARE(t->db().scalar("SELECT UserEditFlag FROM MoveTypeTable WHERE MoveNote = 'JD'").toInt(), 3);
    // A reason that other stock-out documents name stays.
    test::seedExec(t->db(), "Insert Into OutStocksMasterTable (OutStocksNo, OutStocksType) Values ('BF1', '报废')");
    selectRow(l, "MoveType", "出库", "MoveName", "报废");
    l.DeleteButton->trigger();
    // This type has to survive: it is still in the table and in the list when both are compared at
    // the end.
    QCOMPARE(rec.last(), QString("当前异动方式仍存在于其它出库单,您无法进行删除作业!"));
    // The in-type of the same name stays when the out-type goes.
    selectRow(l, "MoveType", "出库", "MoveName", "借用");
    rec.answer(true);
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("您确定要删除当前记录吗？"));
    QCOMPARE(test::tableRows(t->db(), "MoveTypeTable", "MoveType,MoveName", 0).join(';'),
             QString("入库|借用|JY;出库|报废|BF"));
    QCOMPARE(column(l.DBGridEh1, "MoveName"), (QStringList{"借用", "报废"}));
}

// Opens both lists and both editors together on sample data and checks that the two screens can be
// found by name. The windows are shown in an ordinary run too; pictures are an extra.
void TstAccounts::screensRegisteredAndRendered()
{
    for (const char *form : {"FrmAccount", "FrmMoveType"})
        QVERIFY2(ui::ScreenRegistry::instance().find(QString::fromLatin1(form)), form);
    // The account list prints through its shipped template.
    QCOMPARE(t->db().scalar("Select Count(*) From ReportTable Where ReportType='帐号余额表'").toInt(), 1);
    // Written straight into the table, so the 1200.5 has no journal row behind it. That does here,
    // where the balance is only displayed and never held against the journal.
    test::seedExec(t->db(), "Insert Into AccountTable (AccountName, AccountNo, AccountBank, AccountBalance) "
                 "Values ('现金', '', '', 0), ('工行', '6222000011112222', '工商银行', 1200.5)");
    ui::MessageRecorder rec;
    TFrmAccount l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.resize(900, 500);
    l.show();
    QVERIFY(l.dxBarButton4);
    QCOMPARE(l.dxBarButton4->objectName(), QString("dxBarButton4"));
    selectRow(l, "AccountName", "工行");
    TFrmEditAccount ed(&l);
    ed.Tag = 2;
    ed.CanEdit = true;
    ed.show();
    TFrmMoveType m(nullptr, &t->db());
    m.setAttribute(Qt::WA_DeleteOnClose, false);
    m.resize(700, 400);
    m.show();
    TFrmEditMoveType em(&m);
    em.Tag = 1;
    em.show();
    // Pictures are saved only when the variable names a folder. It must exist already, because
    // saving a picture does not create one.
    if (!qEnvironmentVariableIsEmpty("KELVO_SHOT_DIR")) {
        const QString dir = qEnvironmentVariable("KELVO_SHOT_DIR");
        l.grab().save(dir + "/account.png");
        ed.grab().save(dir + "/editaccount.png");
        m.grab().save(dir + "/movetype.png");
        em.grab().save(dir + "/editmovetype.png");
    }
}

KELVO_TEST_MAIN(TstAccounts)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_accounts.moc"
