// KELVO_DB_TEST
// The expense payment (费用支出单), other income (其它收入单) and account
// transfer (帐户调拨单) forms driven as a user does: balances and the journal
// after each save, change and delete; the grid's trailing and middle empty
// lines; the refusals before and inside the transaction; another workstation
// changing the shown document; the search dialogs' terms.
#include "pictures.h"
#include "../sales/documentfixture.h"
#include "core/cashdocs.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "dialogfixture.h"
#include "finance/cashdialogs.h"
#include "finance/frmaccountmove.h"
#include "finance/frmotheraccept.h"
#include "finance/frmotherpayment.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QDir>
#include <QMap>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The two cash documents with lines, by their descriptions.
const DocumentDescription &expenseKind() { return describedKind(QStringLiteral("FrmOtherPayment")); }
const DocumentDescription &incomeKind() { return describedKind(QStringLiteral("FrmOtherAccept")); }
// Compares addresses, not contents. It works for the references handed out by describedKind, while
// a copy of the expense description would be taken for income.
bool isExpense(const DocumentDescription &k) { return &k == &expenseKind(); }

using namespace kelvo::finance;
using test::typeInto;


namespace {

// The login day and the date of most documents. The search test relies on it lying outside its
// range of 1 to 9 June.
const QDate kToday(2026, 6, 10);

}  // namespace

// The tests work on two levels: they read what the form shows, and they compare the stored rows as
// text. A refusal is proved by an equal snapshot of the tables before and after it, a deletion by
// a return to the snapshot taken before the document was made.
class TstCashForms : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savedChangedDeleted_data();
    void savedChangedDeleted();
    void gridLines_data();
    void gridLines();
    void refusals_data();
    void refusals();
    void missingAccountRow_data();
    void missingAccountRow();
    void transfer();
    void transferRefusals_data();
    void transferRefusals();
    void changedElsewhere_data();
    void changedElsewhere();
    void searchTerms_data();
    void searchTerms();
    void pictures();

private:
    std::unique_ptr<CashDocumentForm> open(const DocumentDescription &kind);
    std::unique_ptr<TfrmAccountMove> openMove();
    // 新增 by E01 of D1 on account A, lines of (type, amount) typed.
    void enter(CashDocumentForm &w, const QList<std::pair<QString, QString>> &lines, const QString &account = "A");
    // Sets no department: it follows from the employee typed, as in enter. An empty account name
    // leaves that account unchosen.
    void enterMove(TfrmAccountMove &w, const QString &from, const QString &to, double amount);
    double balance(const QString &account)
    {
        return number("Select AccountBalance From AccountTable Where AccountName = :A1", {{"A1", account}});
    }
    QStringList journal()
    {
        // The document number isn't selected, so the expected rows can be written as fixed text,
        // such as 减|费用支出|A|80.00.
        QStringList rows = test::queryRows(t->db(), "Select MoneyMoveType, MoneyMoveCase, AccountName, MoneyMovePrice "
                                                    "From MoneyMoveTable");
        // The query names no order, so the rows are sorted here. 减 sorts before 增, which is why
        // the expected lists put the outgoing row first.
        rows.sort();
        return rows;
    }
    // One snapshot of balances, journal and documents together. Equal snapshots mean that a
    // refused save left no half of its work behind, such as a moved balance without its document.
    QStringList tables()
    {
        return test::tablesRows(t->db(), {"AccountTable", "MoneyMoveTable", "OtherPaymentTable", "OtherPaymentDetailTable",
                                          "OtherAcceptTable", "OtherAcceptDetailTable", "AccountMoveTable"});
    }
    // Has to give a type that init seeds for that kind of document, because enter types it into
    // the grid and expects the cell to be accepted.
    static QString typeOf(const DocumentDescription &k) { return isExpense(k) ? "交通费" : "租金"; }
};

void TstCashForms::init()
{
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '财务部')");
    // E09 has left (离职) and serves the refusals, while E01 is the employee of every entry that
    // starts out right.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职'), "
           "('D1', 'E09', '王五', '离职')");
    test::addPartner(d, "P1", "甲公司", "客户/厂商");
    // 50 is less than the 80 spent in savedChangedDeleted, so that test also shows an account
    // going below zero.
    test::addAccount(d, "A", 50);
    test::addAccount(d, "B", 1000);
    // C is the account whose row gets deleted in the tests of a missing account, and the one
    // transfer moves its target to.
    test::addAccount(d, "C", 0);
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType) Values ('普通发票')");
    test::seedExec(d, "Insert Into OtherPaymentTypeTable (OtherPaymentType) Values ('交通费'), ('餐费')");
    test::seedExec(d, "Insert Into OtherAcceptTypeTable (OtherAcceptType) Values ('租金')");
    addUser();
    test::grantAllRights(d, "T01");
}

void TstCashForms::cleanup() { closeDatabase(); }

// The kind decides both the name used for the login and the class shown. The login comes first
// because the form is built under it. Callers get the common base and needn't know which form they
// hold.
std::unique_ptr<CashDocumentForm> TstCashForms::open(const DocumentDescription &kind)
{
    const bool expense = isExpense(kind);
    test::logInFor(*user, expense ? "FrmOtherPayment" : "FrmOtherAccept", FormRights::all(), kToday, dir.path());
    if (expense)
        return test::showScreen<TFrmOtherPayment>();
    return test::showScreen<TFrmOtherAccept>();
}

std::unique_ptr<TfrmAccountMove> TstCashForms::openMove()
{
    test::logInFor(*user, "FrmAccountMove", FormRights::all(), kToday, dir.path());
    // Returns the form's own class, because the tests reach for its two account boxes directly.
    return test::showScreen<TfrmAccountMove>();
}

void TstCashForms::enter(CashDocumentForm &w, const QList<std::pair<QString, QString>> &lines, const QString &account)
{
    w.AddButtonClick();
    typeInto(w.DBEditEh1, "E01");
    QCOMPARE(w.DBEditEh2->Hint(), QStringLiteral("D1"));  // the employee's department follows
    w.Edit4->setText("出差");
    // findText gives -1 for a name that isn't in the list, and that clears the choice, so a
    // misspelt account shows up as a save without an account.
    w.ComboBox3->setCurrentIndex(w.ComboBox3->findText(account));
    for (int i = 0; i < lines.size(); ++i) {
        // An empty string leaves its cell untouched, which is how gridLines makes a line without
        // type or without amount. The other cells must be accepted, even -5 or nan, because those
        // are meant to be refused at the save and not while typing.
        if (!lines[i].first.isEmpty())
            QVERIFY(w.AGrid->commitCell(i, 1, lines[i].first));
        if (!lines[i].second.isEmpty())
            QVERIFY(w.AGrid->commitCell(i, 2, lines[i].second));
    }
}

void TstCashForms::enterMove(TfrmAccountMove &w, const QString &from, const QString &to, double amount)
{
    w.AddButtonClick();
    typeInto(w.DBEditEh1, "E01");
    // For an empty name no account ends up chosen, which the rows for a missing account need.
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText(from));
    w.ComboBox2->setCurrentIndex(w.ComboBox2->findText(to));
    // Sets the value without going through the keys, so 0 and -5 reach the save just as the data
    // row gives them.
    w.setNumber("DBNumberEditEh1", amount);
}

// ---------------------------------------------------------------- documents

void TstCashForms::savedChangedDeleted_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("expense") << QString("FrmOtherPayment");
    QTest::newRow("income") << QString("FrmOtherAccept");
}

void TstCashForms::savedChangedDeleted()
{
    QFETCH(QString, form);
    const DocumentDescription &kind = describedKind(form);
    auto w = open(kind);
    // Taken before the entry, and compared once more after the deletion.
    const QStringList before = tables();
    // An expense takes money from the account and income adds it, so one set of figures serves
    // both: 50 - 80 = -30 or 50 + 80 = 130.
    const double sign = isExpense(kind) ? -1 : 1;
    const QString dir = isExpense(kind) ? "减" : "增";
    const QString kase = isExpense(kind) ? "费用支出" : "其它收入";

    // 80 on a balance of 50: the expense leaves -30.
    enter(*w, {{typeOf(kind), "30"}, {typeOf(kind), "50"}});
    // The header total follows the lines by itself: 30 + 50, nothing typed into the box.
    QCOMPARE(w->number("DBNumberEditEh3"), 80.0);
    const QString no = test::saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(balance("A"), 50 + sign * 80);
    QCOMPARE(journal(), QStringList{dir + "|" + kase + "|A|80.00"});
    QCOMPARE(w->Label12->text(), QStringLiteral("1/1"));
    QCOMPARE(w->AGrid->text(1, 2), QStringLiteral("50.00"));

    // Account A to B and the second line to 70.
    w->EditButtonClick();
    QCOMPARE(w->Label12->text(), QStringLiteral("修改状态"));
    w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("B"));
    QVERIFY(w->AGrid->commitCell(1, 2, "70"));
    // A change keeps the document's number.
    QCOMPARE(test::saveShown(*w), no);
    // The change first has to undo the old 80 on A, which returns to 50, and then book the new
    // total of 30 + 70 = 100 on B, which gives 900 for the expense and 1100 for the income.
    QCOMPARE(balance("A"), 50.0);
    QCOMPARE(balance("B"), 1000 + sign * 100);
    // One row, not three: the journal row of the first save is replaced, and no counter entry is
    // left beside the new one.
    QCOMPARE(journal(), QStringList{dir + "|" + kase + "|B|100.00"});
    QCOMPARE(w->ComboBox3->currentText(), QStringLiteral("B"));

    // The answer has to be waiting before the click, because the question is asked while
    // DeleteButtonClick runs.
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), isExpense(kind) ? QStringLiteral("确定要删除当前付款资料吗？")
                                                     : QStringLiteral("确定要删除当前收款资料吗？"));
    // The deletion gives B its 1000 back and takes the journal row, the document and its lines
    // away.
    QCOMPARE(tables(), before);
    QCOMPARE(w->Label12->text(), QStringLiteral("0/0"));
}

// A last line without an amount goes; an empty amount between others is refused.
void TstCashForms::gridLines_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("refusal");  // empty: saved
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorCol");
    for (const QString &form : {QString("FrmOtherPayment"), QString("FrmOtherAccept")}) {
        const DocumentDescription &k = describedKind(form);
        const char *n = isExpense(k) ? "expense" : "income";
        const QString type = typeOf(k);
        // The two cursor values play no part in this row, as gridLines returns before it checks
        // them when a save is expected.
        QTest::addRow("%s trailing line dropped", n) << form << QStringList{type, type} << QStringList{"100", ""} << QString() << 0 << 0;
        QTest::addRow("%s empty middle amount", n)
            << form << QStringList{type, type, type} << QStringList{"100", "", "20"}
            << QStringLiteral("金额不可小于或等于零，请重新录入！") << 1 << 2;
        QTest::addRow("%s empty grid", n) << form << QStringList{} << QStringList{} << cashNoTypeText(k) << 0 << 1;
        // The last line is dropped only for want of an amount. With an amount but no type it is
        // refused, or 5 of the 15 would be lost without a word.
        QTest::addRow("%s amount without type", n)
            << form << QStringList{type, ""} << QStringList{"10", "5"} << cashNoTypeText(k) << 1 << 1;
        QTest::addRow("%s negative amount", n)
            << form << QStringList{type} << QStringList{"-5"} << QStringLiteral("金额不可小于或等于零，请重新录入！") << 0 << 2;
        // Numbers the books cannot hold are named so, whatever their sign.
        for (const char *typed : {"1e300", "-1e300", "nan"})
            QTest::addRow("%s amount %s", n, typed)
                << form << QStringList{type, type} << QStringList{"10", typed}
                << QStringLiteral("第【2】项的金额不是有效的数字或超出可记录的范围，请您重新录入。") << 1 << 2;
    }
}

void TstCashForms::gridLines()
{
    QFETCH(QString, form);
    const DocumentDescription &kind = describedKind(form);
    QFETCH(QStringList, types);
    QFETCH(QStringList, amounts);
    QFETCH(QString, refusal);
    QFETCH(int, cursorRow);
    QFETCH(int, cursorCol);
    auto w = open(kind);
    QList<std::pair<QString, QString>> lines;
    // Both lists are read by the same index, so a data row has to give as many amounts as types,
    // with an empty string where a cell stays blank.
    for (int i = 0; i < types.size(); ++i)
        lines << std::pair{types[i], amounts[i]};
    enter(*w, lines);
    // Taken after the typing, so the comparison at the end is about the save alone.
    const QStringList before = tables();
    const QString no = test::saveShown(*w);
    if (refusal.isEmpty()) {
        QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
        const QString detail = isExpense(kind) ? "OtherPaymentDetailTable" : "OtherAcceptDetailTable";
        const QString price = isExpense(kind) ? "OtherPaymentPrice" : "OtherAcceptPrice";
        QCOMPARE(test::queryRows(t->db(), QStringLiteral("Select Itm, %1 From %2").arg(price, detail)), QStringList{"1|100.00"});
        return;
    }
    QVERIFY(no.isEmpty());
    QCOMPARE(msgs->last(), refusal);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    // The cursor stands in the cell to be mended, which spares the clerk a search through the
    // lines.
    QCOMPARE(w->AGrid->currentLine(), cursorRow);
    QCOMPARE(w->AGrid->currentColumn(), cursorCol);
    QCOMPARE(tables(), before);
}

// The header's refusals, before anything is written.
void TstCashForms::refusals_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("fault");  // 0 employee who left, 1 no department, 2 employee typed over
    // The two forms word the same refusal differently, so each row spells out its own text.
    QTest::addColumn<QString>("message");
    QTest::newRow("expense employee left") << QString("FrmOtherPayment") << 0 << "员工资料录入有误或当前员工已离职。";
    QTest::newRow("expense no department") << QString("FrmOtherPayment") << 1 << "费用部门录入有误，请您重新录入。";
    QTest::newRow("expense employee typed over") << QString("FrmOtherPayment") << 2 << "员工资料录入有误或当前员工已离职。";
    QTest::newRow("income employee left") << QString("FrmOtherAccept") << 0 << "员工资料录入有误或当前员工已离职，请您重新录入。";
    QTest::newRow("income no department") << QString("FrmOtherAccept") << 1 << "收入部门录入有误，请您重新录入。";
    QTest::newRow("income employee typed over") << QString("FrmOtherAccept") << 2
                                               << "员工资料录入有误或当前员工已离职，请您重新录入。";
}

void TstCashForms::refusals()
{
    QFETCH(QString, form);
    const DocumentDescription &kind = describedKind(form);
    QFETCH(int, fault);
    QFETCH(QString, message);
    auto w = open(kind);
    // Each fault is laid over an entry that would otherwise be saved, so the message can be put
    // down to that fault.
    enter(*w, {{typeOf(kind), "10"}});
    if (fault == 0) {
        // A number typed without leaving the box: 保存 resolves it first.
        w->DBEditEh1->setFocus();
        w->DBEditEh1->setText("E09");
        w->DBEditEh1->leave();
    } else if (fault == 1) {
        // Takes away the department that came with E01 and leaves the employee valid, so the check
        // on the employee passes and the one on the department is reached.
        w->DBEditEh2->clearRecord();
    } else {
        // An employee found, then a number typed over it that is no one:
        // the box forgets the employee.
        typeInto(w->DBEditEh1, "X99");
    }
    const QStringList before = tables();
    QVERIFY(test::saveShown(*w).isEmpty());
    QCOMPARE(msgs->last(), message);
    // The entry stays open after a refusal, so what was typed can be corrected and saved again.
    QVERIFY(w->inEntry());
    QCOMPARE(tables(), before);
}

// An account that lost its row after the list was filled: the save is
// refused inside the transaction as a failed add, nothing is written, the
// entry stays.
void TstCashForms::missingAccountRow_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("expense") << QString("FrmOtherPayment");
    QTest::newRow("income") << QString("FrmOtherAccept");
}

void TstCashForms::missingAccountRow()
{
    QFETCH(QString, form);
    const DocumentDescription &kind = describedKind(form);
    auto w = open(kind);
    enter(*w, {{typeOf(kind), "10"}}, "C");
    // Deleted after C was chosen: the box still offers it, so the save gets past the form and
    // meets the missing row in the transaction.
    test::seedExec(t->db(), "Delete From AccountTable Where AccountName = 'C'");
    // Taken after the row was deleted, or the comparison below would report that deletion as a
    // change.
    const QStringList before = tables();
    QVERIFY(test::saveShown(*w).isEmpty());
    // The outer sentence says that the add failed, and the brackets carry the reason with the
    // account's name.
    QCOMPARE(msgs->last(), QStringLiteral("作业新增过程中发生错误，错误内容为【账户【C】不存在，请选择已有的账户！】。"));
    QVERIFY(w->inEntry());
    QCOMPARE(w->AGrid->text(0, 2), QStringLiteral("10.00"));
    QCOMPARE(tables(), before);
}

// ---------------------------------------------------------------- transfer

void TstCashForms::transfer()
{
    // With all balances at 0, each figure below is the transfer itself. The snapshot has to be
    // taken after this update.
    test::seedExec(t->db(), "Update AccountTable Set AccountBalance = 0");
    auto w = openMove();
    QCOMPARE(w->windowTitle(), QStringLiteral("帐户调拨资料维护"));
    const QStringList before = tables();
    enterMove(*w, "A", "B", 500);
    const QString no = test::saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(test::queryRows(t->db(), "Select AccountName, AccountBalance From AccountTable Order By AccountName"),
             (QStringList{"A|-500.00", "B|500.00", "C|0.00"}));
    // A transfer writes two journal rows, one for each account, with the same positive amount. The
    // direction is in the first field.
    QCOMPARE(journal(), (QStringList{"减|帐户调拨|A|500.00", "增|帐户调拨|B|500.00"}));
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("A"));
    QCOMPARE(w->ComboBox2->currentText(), QStringLiteral("B"));

    w->EditButtonClick();
    w->ComboBox2->setCurrentIndex(w->ComboBox2->findText("C"));
    w->setNumber("DBNumberEditEh1", 300);
    QCOMPARE(test::saveShown(*w), no);
    // The first transfer is undone in full before the new one counts: A goes from -500 to 0 to
    // -300, B returns from 500 to 0, and C receives 300.
    QCOMPARE(test::queryRows(t->db(), "Select AccountName, AccountBalance From AccountTable Order By AccountName"),
             (QStringList{"A|-300.00", "B|0.00", "C|300.00"}));
    QCOMPARE(journal(), (QStringList{"减|帐户调拨|A|300.00", "增|帐户调拨|C|300.00"}));

    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QStringLiteral("确定要删除当前帐户调拨资料吗？"));
    QCOMPARE(tables(), before);
}

void TstCashForms::transferRefusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("fault");  // 0 none, 1 employee left, 2 no department, 3 the in account's row gone
    QTest::addColumn<QString>("message");
    // Carried as a plain int, which a data column takes as it is. The test casts the shown icon
    // the same way to compare it.
    QTest::addColumn<int>("icon");
    const int warning = int(ui::MsgIcon::Warning), error = int(ui::MsgIcon::Error);
    QTest::newRow("employee left") << "A" << "B" << 10.0 << 1 << "员工资料录入有误或当前员工已离职。" << warning;
    QTest::newRow("no department") << "A" << "B" << 10.0 << 2 << "调拨部门录入有误，请您重新录入。" << warning;
    // A missing or doubled account is told with the error icon, the other refusals of this table
    // with a warning.
    QTest::newRow("no out account") << "" << "B" << 10.0 << 0 << "调出帐号不可为空！" << error;
    QTest::newRow("no in account") << "A" << "" << 10.0 << 0 << "调入帐号不可为空！" << error;
    QTest::newRow("equal accounts") << "A" << "A" << 10.0 << 0 << "调出帐号和调入帐号相同无法实现调拨！" << error;
    QTest::newRow("amount 0") << "A" << "B" << 0.0 << 0 << "调拨金额不可小于或等于零，请您重新录入。" << warning;
    QTest::newRow("negative amount") << "A" << "B" << -5.0 << 0 << "调拨金额不可小于或等于零，请您重新录入。" << warning;
    QTest::newRow("missing account row") << "A" << "C" << 10.0 << 3
                                         << "作业新增过程中发生错误，错误内容为【账户【C】不存在，请选择已有的账户！】。"
                                         << warning;
}

void TstCashForms::transferRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, amount);
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(int, icon);
    auto w = openMove();
    enterMove(*w, from, to, amount);
    // Fault 0 needs no step here, because the accounts or the amount passed to enterMove are
    // already wrong.
    if (fault == 1)
        typeInto(w->DBEditEh1, "E09");
    else if (fault == 2)
        w->DBEditEh2->clearRecord();
    else if (fault == 3)
        test::seedExec(t->db(), "Delete From AccountTable Where AccountName = 'C'");
    const QStringList before = tables();
    QVERIFY(test::saveShown(*w).isEmpty());
    QCOMPARE(msgs->last(), message);
    QCOMPARE(int(msgs->lastIcon()), icon);
    QVERIFY(w->inEntry());
    QCOMPARE(tables(), before);
}

// ---------------------------------------------------------------- two workstations

// The shown document changed at another workstation: 保存 of a change and
// 删除 are refused with the message, the stored document is shown, the
// money moved once.
void TstCashForms::changedElsewhere_data()
{
    QTest::addColumn<int>("kind");  // 0 expense, 1 income, 2 transfer
    QTest::addColumn<bool>("remove");
    for (int k = 0; k < 3; ++k) {
        const char *n = k == 0 ? "expense" : k == 1 ? "income" : "transfer";
        QTest::addRow("%s changed", n) << k << false;
        QTest::addRow("%s deleted", n) << k << true;
    }
}

void TstCashForms::changedElsewhere()
{
    QFETCH(int, kind);
    QFETCH(bool, remove);
    std::unique_ptr<documents::DocumentForm> form;
    QString no;
    // A second connection to the same database plays the other workstation, while the form goes on
    // showing what it saved.
    auto other = t->connectAgain();
    const CashSaveOptions o = CashSaveOptions::fromLogin(login());
    if (kind == 2) {
        auto w = openMove();
        enterMove(*w, "B", "A", 100);
        no = test::saveShown(*w);
        AccountMove m;
        m.number = no;
        m.date = kToday;
        m.person = "E01";
        m.dept = "D1";
        m.outAccount = "B";
        m.inAccount = "A";
        // 40 against the 100 saved by the form, so the last check can tell which of the two the
        // form shows.
        m.amount = Money::of(40);
        // The version is read anew just before this save, so the other workstation's change is
        // accepted. The form still holds the version from its own save and is now behind.
        saveAccountMove(*other, m, currentRowVersion(*other, "AccountMoveTable", "AccountMoveNo", no), o);
        // Moved to the common base so that one set of checks serves all three kinds. w is empty
        // from here on.
        form = std::move(w);
    } else {
        const DocumentDescription &ck = kind == 0 ? expenseKind() : incomeKind();
        auto w = open(ck);
        enter(*w, {{typeOf(ck), "100"}}, "B");
        no = test::saveShown(*w);
        CashDocument d;
        d.number = no;
        d.date = kToday;
        d.person = "E01";
        d.dept = "D1";
        d.accountName = "B";
        // The same step for a document with lines: it is saved over the one shown, with one line
        // of 40 in place of 100.
        saveCashDocument(*other, ck, d, {CashLine{typeOf(ck), Money::of(40), {}, {}, {}}},
                         currentRowVersion(*other, isExpense(ck) ? "OtherPaymentTable" : "OtherAcceptTable",
                                           isExpense(ck) ? "OtherPaymentNo" : "OtherAcceptNo", no),
                         o);
        form = std::move(w);
    }
    QVERIFY(!no.isEmpty());
    // Holds the other workstation's save, so the comparison below shows that the refused change or
    // deletion neither undid the 40 nor booked money again.
    const QStringList after = tables();
    if (remove) {
        // The deletion is still asked about and agreed to. The refusal comes after the answer, so
        // it is the last message.
        msgs->answer(true);
        form->DeleteButtonClick();
    } else {
        // Nothing is altered on purpose: the save has to be refused because of the version alone.
        form->EditButtonClick();
        test::saveShown(*form);
    }
    QCOMPARE(msgs->last(), cashChangedText());
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(tables(), after);
    // Unlike the refusals above, this one ends the entry, because what was typed rests on a
    // document that is no longer the stored one.
    QVERIFY(!form->inEntry());
    // The stored document is shown: 40.
    QCOMPARE(form->number(kind == 2 ? "DBNumberEditEh1" : "DBNumberEditEh3"), 40.0);
}

// ---------------------------------------------------------------- search dialogs

void TstCashForms::searchTerms_data()
{
    QTest::addColumn<int>("dialog");  // 0 expense, 1 income, 2 transfer
    // A term is written as check box, input box and value, parted by bars. The date term has two
    // values, from and to.
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("found");  // related numbers of the documents found
    for (int k = 0; k < 2; ++k) {
        const char *n = k == 0 ? "expense" : "income";
        const QString no = k == 0 ? "chk_OtherPaymentNo" : "chk_OtherAcceptNo";
        const QString person = k == 0 ? "chk_OtherPaymentPerson" : "chk_OtherPerson";
        const QString other = k == 0 ? "chk_OtherPaymentOtherNo" : "chk_OtherAcceptOtherNo";
        const QString summary = k == 0 ? "chk_OtherPaymentSummary" : "chk_Summary";
        QTest::addRow("%s nothing ticked", n) << k << QStringList{} << QStringList{"R1", "R2", "R3"};
        // Only R3, of 5 June, lies in the range, as R1 and R2 are dated the 10th.
        QTest::addRow("%s dates", n) << k << QStringList{"chk_DD|DateTimePicker1|2026-06-01|2026-06-09"}
                                     << QStringList{"R3"};
        // The braces stand for the number R2 gets when it is saved, which isn't known until the
        // test runs.
        QTest::addRow("%s number", n) << k << QStringList{no + "|Edit1|{R2}"} << QStringList{"R2"};
        QTest::addRow("%s employee", n) << k << QStringList{person + "|DBEditEh2|E02"} << QStringList{"R2"};
        // No document has a quote in its related number, so nothing is found, but the query must
        // still run, which it wouldn't if the quote ended a string in the SQL.
        QTest::addRow("%s related number with a quote", n) << k << QStringList{other + "|Edit12|'"} << QStringList{};
        // addRow reads its name as a format, so %% gives one percent sign there. The term itself
        // holds a single one and finds 50% off.
        QTest::addRow("%s summary with %%", n) << k << QStringList{summary + "|Edit8|50%"} << QStringList{"R1"};
        QTest::addRow("%s summary with a quote", n) << k << QStringList{summary + "|Edit8|O'B"} << QStringList{"R2"};
    }
    QTest::newRow("expense invoice number") << 0 << QStringList{"chk_OtherPaymentInvoiceNo|Edit7|F-2"}
                                            << QStringList{"R2"};
    // chk_AccountMoveOut with ComboBox1 picks by the account that receives the money: A to B and C
    // to B are found. chk_AccountMoveIn with ComboBox2 picks by the account that pays, which gives
    // B to C.
    QTest::newRow("transfer into B") << 2 << QStringList{"chk_AccountMoveOut|ComboBox1|B"} << QStringList{"R1", "R3"};
    QTest::newRow("transfer out of B") << 2 << QStringList{"chk_AccountMoveIn|ComboBox2|B"} << QStringList{"R2"};
    // Two terms narrow each other: E01 alone would give R1 and R3, and the summary leaves R1.
    QTest::newRow("transfer employee and summary with %")
        << 2 << QStringList{"chk_AccountMovePerson|DBEditEh1|E01", "chk_AccountMoveSummary|Edit3|50%"}
        << QStringList{"R1"};
    QTest::newRow("transfer number and related number with a quote")
        << 2 << QStringList{"chk_AccountMoveNo|Edit1|MM", "chk_AccountMoveOtherNo|Edit2|'"} << QStringList{};
}

void TstCashForms::searchTerms()
{
    QFETCH(int, dialog);
    QFETCH(QStringList, terms);
    QFETCH(QStringList, found);
    db::Database &d = t->db();
    // init knows E01 and E09 only, and R2 needs a second employee for the search by employee to
    // tell the documents apart.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E02', '李四', '在职')");
    test::logInFor(*user, "FrmOtherPayment", FormRights::all(), kToday, dir.path());
    const CashSaveOptions o = CashSaveOptions::fromLogin(login());
    // R1 on the 10th by E01 "50% off", R2 on the 10th by E02 "O'Brien", R3 on the 5th.
    const struct {
        const char *other;
        QDate date;
        const char *person, *summary, *invoice, *from, *to;
    } docs[] = {{"R1", kToday, "E01", "50% off", "F-1", "A", "B"},
                {"R2", kToday, "E02", "O'Brien", "F-2", "B", "C"},
                {"R3", QDate(2026, 6, 5), "E01", "plain", "", "C", "B"}};
    // Leads from the fixed related number to the number given at the save, for filling in the
    // braces of a term.
    QMap<QString, QString> numbers;  // by related number
    for (const auto &x : docs) {
        if (dialog == 2) {
            AccountMove m;
            m.date = x.date;
            m.person = x.person;
            m.dept = "D1";
            m.otherNo = x.other;
            m.outAccount = x.from;
            m.inAccount = x.to;
            m.amount = Money::of(1);
            m.summary = x.summary;
            // The empty version marks a new document, and the save returns the number it was
            // given.
            numbers.insert(x.other, saveAccountMove(d, m, {}, o));
        } else {
            CashDocument c;
            c.date = x.date;
            c.person = x.person;
            c.dept = "D1";
            c.otherNo = x.other;
            c.accountName = "B";
            c.summary = x.summary;
            // The invoice number belongs to the line and not to the header, so the search by
            // invoice has to find a document through its lines.
            numbers.insert(x.other, saveCashDocument(d, dialog == 0 ? expenseKind() : incomeKind(), c,
                                                     {CashLine{"交通费", Money::of(1), {}, x.invoice, {}}}, {}, o));
        }
    }
    std::unique_ptr<documents::TFrmSearchDialog> dlg;
    if (dialog == 0)
        dlg = std::make_unique<TFrmOtherPaymentSearchCondition>(nullptr, &d);
    else if (dialog == 1)
        dlg = std::make_unique<TFrmOtherAcceptSearchCondition>(nullptr, &d);
    else
        dlg = std::make_unique<TfrmAccountMoveSearchCondition>(nullptr, &d);
    // Each term is a copy, because the braces are replaced in it before it is entered.
    for (QString term : terms) {
        for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
            term.replace("{" + it.key() + "}", it.value());
        test::enterSearchTerm(*dlg, term);
    }
    // Comes after the last term, since the SQL and its parameters are made from what is ticked and
    // filled in by then.
    dlg->build();
    const QString column = dialog == 0 ? "OtherPaymentOtherNo" : dialog == 1 ? "OtherAcceptOtherNo" : "AccountMoveOtherNo";
    QCOMPARE(test::foundValues(d, dlg->resultSql(), dlg->resultParams(), column), found);
}

// ---------------------------------------------------------------- pictures

void TstCashForms::pictures()
{
    const QString dirName = test::pictureFolder();
    // Pointers, because a braced list can't hold references. They lead to the original
    // descriptions, which isExpense needs.
    for (const DocumentDescription *kind : {&expenseKind(), &incomeKind()}) {
        const DocumentDescription &k = *kind;
        auto w = open(k);
        enter(*w, {{typeOf(k), "30"}, {typeOf(k), "50"}});
        typeInto(w->DBEditEh3, "P1");
        QVERIFY(w->grab().save(dirName + (isExpense(k) ? "/otherpayment.png" : "/otheraccept.png")));
        // The entry is given up once its picture is taken, so the made-up document isn't stored.
        w->CancelButtonClick();
    }
    auto m = openMove();
    enterMove(*m, "A", "B", 500);
    QVERIFY(m->grab().save(dirName + "/accountmove.png"));
    m->CancelButtonClick();
    TFrmOtherPaymentSearchCondition d1(nullptr, &t->db());
    TFrmOtherAcceptSearchCondition d2(nullptr, &t->db());
    TfrmAccountMoveSearchCondition d3(nullptr, &t->db());
    // The first entry spells out the pair's type, and the plain braces after it take theirs from
    // it. The dialogs differ in class, hence the common QWidget pointer.
    for (auto [dlg, name] : {std::pair<QWidget *, const char *>{&d1, "otherpaymentsearch"}, {&d2, "otheracceptsearch"},
                             {&d3, "accountmovesearch"}}) {
        dlg->show();
        QVERIFY(dlg->grab().save(dirName + "/" + name + ".png"));
    }
}

KELVO_TEST_MAIN(TstCashForms)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_cashforms.moc"
