// KELVO_DB_TEST
// The purchase order on the document form frame, offscreen: the refusals of
// a new and a changed order with their messages and focus, line ids and
// received quantities through a change, the prepayment that follows the
// total, audit and cancel-audit with the prepayment, two workstations, the
// written-off prepayment, received lines and terminated orders. The stored
// rows of each step are the core's (tests/core/tst_orderdoc.cpp); these
// tests drive them through the form.

#include "pictures.h"
#include "core/documentdesc.h"
#include "datetyping.h"
#include "platform/datebox.h"
#include "platform/dateentry.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "core/purchaseaudit.h"
#include "core/rowversion.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmspeakfor.h"
#include "screenfixture.h"
#include "testdb.h"

#include <QtTest>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using documents::CommandState;
using purchase::TFrmSpeakfor;

namespace {

// The business date of every login here. Literals elsewhere depend on it: the default need date
// 2030-01-15, the LockTable year 2030 and the receipt inserted in
// cancelAuditRefusedAfterAWriteOff. Change them together.
const QDate kToday(2030, 1, 15);

// One order line in the order the brace lists use: {"A1", "个", 2, 10} is two pieces at 10 each.
// setLines fills in the remaining cells that the amount depends on.
struct Line {
    QString item, unit;
    double quantity, price;
};

}  // namespace

// Qt Test runs init and cleanup around each test function and around each row of a data-driven
// one, so no row sees the orders, balances or messages of another. Only the temporary directory
// lives as long as the object.
class TstFrmSpeakfor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registeredScreen();
    void itemEntryAndHideItems();
    void saveRefusals_data();
    void saveRefusals();
    void lineIdsThroughAChange();
    void prepaymentFollowsTheTotal();
    void afterTheSave_data();
    void afterTheSave();
    void auditWithAndWithoutAccount();
    void auditFromTwoWorkstations();
    void cancelAuditKeepsOrRemovesThePrepayment();
    void cancelAuditRefusedAfterAWriteOff();
    void receivedLines();
    void terminatedOrders();
    void picture();
    void needDateTypedInItsCell_data();
    void needDateTypedInItsCell();

private:
    std::unique_ptr<TFrmSpeakfor> open(const FormRights &rights = FormRights::all());
    // 新增 with a supplier, person, department and the lines.
    void enterNew(TFrmSpeakfor &w, const QList<Line> &lines);
    void setLines(TFrmSpeakfor &w, const QList<Line> &lines);
    // Returns the number of the stored order, or an empty string when the form refuses the save.
    // Tests that need the order check for that or compare rows that would not exist without it.
    QString saveNew(TFrmSpeakfor &w, const QList<Line> &lines, double prepayment = 0, const QString &account = {});
    QStringList detail(const QString &no);
    double balance();
    // Reads the first value of the query as a number; a value that does not convert gives 0, so
    // the SQL has to be a Count.
    int count(const QString &sql) { return t->db().scalar(sql).toInt(); }
    QString status(const QString &no);
    // The order of these three matters: user is built on the database that t owns, so t is
    // declared first and goes last, both here and in cleanup.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    QTemporaryDir dir;
};

void TstFrmSpeakfor::init()
{
    QVERIFY(dir.isValid());
    // A fresh database for each run, installed as the application's own before anything is seeded,
    // so that the form and the direct queries of the tests work on the same rows.
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    auto &d = t->db();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '采购部')");
    // E01 is the person enterNew puts on each order. E09 has left (离职) and exists only for the
    // refusal rows of saveRefusals.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D1', 'E09', '王五', '离职')");
    // GY01 is the supplier (厂商) and can also be found by its quick code HDWJ. KH01 is a customer
    // (客户), there to show that an existing record of the wrong type is refused.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, "
           "CustomerTax) Values ('GY01', '华东五金', 'HDWJ', '厂商', '正常', 0), "
           "('KH01', '零售客户', 'LSKH', '客户', '正常', 0)");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
    // The bank account starts at 10000, and the balance checks count from there: one booked
    // prepayment of 500 leaves 9500, two leave 9000.
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('银行', 10000), ('现金帐户', 0)");
    // A9 is inactive (停用) and serves the inactive item rows. A1 is the one item with a second
    // unit, 盒 of 12; the tests order it in 个.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
           "EnabledFlag) Values ('A1', '螺丝', '个', '盒', 12, '否', '正常'), ('A2', '木板', '块', '', 1, '否', '正常'), "
           "('A3', '铁钉', '个', '', 1, '否', '正常'), ('A4', '胶水', '瓶', '', 1, '否', '正常'), "
           "('A9', '旧件', '个', '', 1, '否', '停用')");
    user = std::make_unique<test::TestUser>(d, "T01", "测试员");
    test::grantAllRights(d, "T01");
    login().ExePath = dir.path() + "/";
    // The directory is shared by all tests of this object, so settings that an earlier test left
    // in the ini file would otherwise reach the next one.
    QFile::remove(dir.filePath("kelvojxc.ini"));
    msgs = std::make_unique<ui::MessageRecorder>();
}

void TstFrmSpeakfor::cleanup()
{
    // Taken down in the reverse order of init. The user refers to the database, so the database
    // has to be the last to go.
    msgs.reset();
    user.reset();
    t.reset();
}

std::unique_ptr<TFrmSpeakfor> TstFrmSpeakfor::open(const FormRights &rights)
{
    // The login state is filled first, then the two options are fixed, and only then is the screen
    // created, so the form opens with these values whatever logInFor sets.
    LoginState &l = test::logInFor(*user, "FrmSpeakfor", rights, kToday, dir.path());
    l.StockinTax = false;
    l.ExistItem = true;
    return test::showScreen<TFrmSpeakfor>();
}

// Writes the cells directly by column number instead of through commitCell, the route of typed
// entry that itemEntryAndHideItems tests. That is why the unit has to be given with the line.
void TstFrmSpeakfor::setLines(TFrmSpeakfor &w, const QList<Line> &lines)
{
    w.AGrid->ensureRows(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        w.AGrid->setText(i, 1, lines[i].item);
        w.AGrid->setText(i, 9, lines[i].unit);
        w.AGrid->setNumber(i, 10, lines[i].quantity);
        w.AGrid->setNumber(i, 11, lines[i].price);
        // 100 in column 12 and 0 in column 13 leave the line amount at quantity times price: 10 at
        // 100 gives the total of 1000 expected in prepaymentFollowsTheTotal.
        w.AGrid->setNumber(i, 12, 100);
        w.AGrid->setNumber(i, 13, 0);
    }
    // Line amounts first, then the form's reaction to the changed lines, since the total rests on
    // the amounts. Tests that change a quantity by code repeat both calls in this order before
    // they save.
    w.lines()->recalcAll();
    w.linesChanged(1);
}

// Leaves the form in entry and unsaved, so a test can still spoil a field. A failed QVERIFY in
// here returns from this helper only; the calling test runs on but counts as failed.
void TstFrmSpeakfor::enterNew(TFrmSpeakfor &w, const QList<Line> &lines)
{
    w.AddButtonClick();
    QVERIFY(w.inEntry());
    w.DBEditEh1->setRecord("GY01", "华东五金");
    w.DBEditEh2->setRecord("E01", "张三");
    w.DBEditEh3->setRecord("D1", "采购部");
    setLines(w, lines);
}

QString TstFrmSpeakfor::saveNew(TFrmSpeakfor &w, const QList<Line> &lines, double prepayment, const QString &account)
{
    enterNew(w, lines);
    // Set after the lines, because a change of the lines can recalculate the prepayment, as
    // prepaymentFollowsTheTotal shows. Set earlier, the value could be overwritten.
    w.setNumber("DBNumberEditEh4", prepayment);
    // findText gives -1 for a name that is not in the list, and index -1 clears the selection. An
    // order without prepayment saves that way too.
    w.Combobox3->setCurrentIndex(w.Combobox3->findText(account));
    if (!w.save())
        return {};
    return w.currentNumber();
}

QStringList TstFrmSpeakfor::detail(const QString &no)
{
    QSqlQuery q = t->db().exec("Select Itm, ItemNo, EstItm, SpeakforStockinQuantity From SpeakforDetailTable "
                               "Where SpeakforNo = :n Order By Itm",
                               {{"n", no}});
    QStringList out;
    while (q.next())
        out << QString("%1|%2|%3|%4").arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(q.value(2).toInt())
                   .arg(q.value(3).toDouble());
    return out;
}

// Only the bank account counts here, the one the tests pay prepayments from; 现金帐户 is not looked
// at.
double TstFrmSpeakfor::balance()
{
    return t->db().scalar("Select AccountBalance From AccountTable Where AccountName = '银行'").toDouble();
}

// The status as stored, independent of what the form shows. The form's own view is currentStatus
// and Label19, and auditFromTwoWorkstations relies on the two being able to differ.
QString TstFrmSpeakfor::status(const QString &no)
{
    return t->db().scalar("Select SpeakforCheckStatus From SpeakforMasterTable Where SpeakforNo = :n", {{"n", no}})
        .toString();
}

void TstFrmSpeakfor::registeredScreen()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmspeakfor");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmSpeakfor"));
    QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
    // This test does not go through open, because the screen has to come from the registry's own
    // factory; it therefore grants the right and logs in itself.
    user->grant("FrmSpeakfor").logIn(kToday);
    // Created without a parent, so the unique_ptr is the sole owner and deletes the screen at the
    // end of the test.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    auto *form = qobject_cast<TFrmSpeakfor *>(w.get());
    QVERIFY(form);
    QCOMPARE(w->objectName(), QString("FrmSpeakfor"));
    QCOMPARE(w->windowTitle(), QString("采购单"));
    QCOMPARE(form->PrintButton->text(), QString("列印"));
    QCOMPARE(form->CancelCheckButton->text(), QString("反审核"));
    QCOMPARE(form->AGrid->columnCount(), 20);
    QStringList titles;
    // The last four of the 20 columns belong to the order. Other tests address them by number: 16
    // need date, 17 received quantity, 18 line id, 19 note.
    for (int c = 16; c < 20; ++c)
        titles << form->AGrid->column(c).title;
    QCOMPARE(titles, QStringList({"需求日期", "到货数量", "项次", "备注信息"}));
    QCOMPARE(form->AGrid->column(10).title, QString("数量"));
    // No warehouse and no supplier balances.
    QVERIFY(!form->field("DBEditEh4") && !form->field("edt_YSK") && !form->field("edt_ISK"));
}

// Item entry of the order: the business date as need date, its own
// messages; the hide items of the order's columns.
void TstFrmSpeakfor::itemEntryAndHideItems()
{
    auto w = open();
    w->AddButtonClick();
    // The supplier box takes a quick code; a customer is no supplier.
    w->DBEditEh1->setText("LSKH");
    // The lookup runs when the box is left, not while the text is set. An accepted code turns the
    // text into the name and puts the number in Hint; a refused one leaves Hint empty.
    w->DBEditEh1->leave();
    QCOMPARE(w->DBEditEh1->Hint(), QString());
    w->DBEditEh1->setText("HDWJ");
    w->DBEditEh1->leave();
    QCOMPARE(w->DBEditEh1->Hint(), QString("GY01"));
    QCOMPARE(w->DBEditEh1->text(), QString("华东五金"));
    // commitCell takes the value as typed entry does: the item is looked up, and its name and the
    // need date are filled into the same row.
    QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
    QCOMPARE(w->AGrid->text(0, 2), QString("螺丝"));
    QCOMPARE(w->AGrid->text(0, 16), QString("2030-01-15"));
    // A new line has nothing received, and the cell may show that as blank or as a zero; both are
    // accepted.
    QVERIFY(w->AGrid->text(0, 17).trimmed().isEmpty() || w->AGrid->number(0, 17).value_or(0) == 0);
    // The line id stays empty until the order is stored. lineIdsThroughAChange reads it from this
    // column after a save and a reload.
    QVERIFY(w->AGrid->text(0, 18).isEmpty());
    QVERIFY(w->AGrid->commitCell(1, 1, "A2"));
    msgs->clear();
    // A1 is already on row 0, so the third row is refused as a duplicate. The unknown number ZZZ
    // then goes into the same row, which must end up empty.
    w->AGrid->commitCell(2, 1, "A1");
    QCOMPARE(msgs->last(), QString("此商品已存在此订单明细中，请您重新录入。"));
    w->AGrid->commitCell(2, 1, "ZZZ");
    QCOMPARE(msgs->last(), QString("商品编号录入不正确，请您重新录入。"));
    QCOMPARE(w->AGrid->text(2, 1), QString());
    QVERIFY(w->AGrid->isCellEditable(0, 16));
    QVERIFY(w->AGrid->isCellEditable(0, 19));
    QVERIFY(!w->AGrid->isCellEditable(0, 17));
    QVERIFY(!w->AGrid->isCellEditable(0, 18));
    QStringList items;
    // Columns without a hide action give null and are skipped. Of the 17 columns asked, 15 have
    // one; the expected names are in column order.
    for (int c = 3; c <= 19; ++c)
        if (QAction *a = w->lines()->hideItem(c))
            items << a->objectName();
    QCOMPARE(items, QStringList({"V3", "V4", "V5", "V6", "V7", "V8", "V11", "V12", "V13", "V14", "V15", "V16", "V17",
                                 "V18", "V19"}));
}

// The refusals of 保存, before anything is written: message and focus.
void TstFrmSpeakfor::saveRefusals_data()
{
    // Each row names one fault for saveRefusals to put into an otherwise valid order. An empty
    // focus means that the focus is not checked.
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("focus");
    QTest::newRow("new, no supplier") << false << "supplier" << "往来单位不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("new, a customer") << false << "customer" << "往来单位不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("new, person left") << false << "person" << "经办人资料不可为空，请您重新录入。" << "DBEditEh2";
    QTest::newRow("new, no department") << false << "dept" << "部门资料录入有误，您必需录入或选择合法的部门资料！"
                                        << "DBEditEh3";
    QTest::newRow("new, prepayment < 0") << false << "negative" << "预付款金额不可小于零！" << "DBNumberEditEh4";
    QTest::newRow("new, prepayment > total") << false << "above" << "预付金额不可大于本单总额！" << "DBNumberEditEh4";
    QTest::newRow("new, no account") << false << "account" << "您必需指定一个付款帐号！" << "Combobox3";
    QTest::newRow("new, no lines") << false << "lines" << "没有可新增的明细资料，您无法进行新增作业。" << "";
    QTest::newRow("new, inactive item") << false << "inactive" << "编号为【A9】的商品资料录入有误，可能是已被停用。"
                                        << "AGrid";
    // A change is refused in other words than a new order for the supplier, the empty grid and the
    // inactive item, so those messages are spelled out for both.
    QTest::newRow("change, no supplier") << true << "supplier" << "往来单位资料不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("change, person left") << true << "person" << "经办人资料不可为空，请您重新录入。" << "DBEditEh2";
    QTest::newRow("change, prepayment < 0") << true << "negative" << "预付款金额不可小于零！" << "DBNumberEditEh4";
    QTest::newRow("change, prepayment > total") << true << "above" << "预付金额不可大于本单总额！" << "DBNumberEditEh4";
    QTest::newRow("change, no account") << true << "account" << "您必需指定一个付款帐号！" << "Combobox3";
    QTest::newRow("change, no lines") << true << "lines" << "单据没有明细资料，您无法进行新增作业。" << "";
    QTest::newRow("change, inactive item") << true << "inactive" << "当前明细资料录入有误，请您重新录入。" << "AGrid";
    // The department is required for a new order only; a change without one goes through, and the
    // empty department is what gets stored.
    QTest::newRow("change, no department is stored") << true << "dept" << "" << "";
}

void TstFrmSpeakfor::saveRefusals()
{
    QFETCH(bool, change);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Both branches reach the same valid entry with a total of 2 × 10 + 1 × 5 = 25. The row
    // "above" therefore uses 25.01, the smallest step over the limit.
    auto w = open();
    QString no;
    if (change) {
        no = saveNew(*w, {{"A1", "个", 2, 10}, {"A2", "块", 1, 5}});
        QVERIFY(!no.isEmpty());
        w->EditButtonClick();
        QVERIFY(w->inEntry());
    } else {
        enterNew(*w, {{"A1", "个", 2, 10}, {"A2", "块", 1, 5}});
    }
    // Drops whatever the preparation reported, so that the count of exactly one message below
    // belongs to the tested save alone.
    msgs->clear();
    if (fault == "supplier")
        w->DBEditEh1->clearRecord();
    else if (fault == "customer")
        w->DBEditEh1->setRecord("KH01", "零售客户");
    else if (fault == "person")
        w->DBEditEh2->setRecord("E09", "王五");
    else if (fault == "dept")
        w->DBEditEh3->clearRecord();
    else if (fault == "negative")
        w->setNumber("DBNumberEditEh4", -1);
    else if (fault == "above")
        w->setNumber("DBNumberEditEh4", 25.01);
    else if (fault == "account") {
        // The account is required only with a prepayment. 5 is within the total of 25, which
        // leaves the empty account as the single reason to refuse.
        w->setNumber("DBNumberEditEh4", 5);
        w->Combobox3->setCurrentIndex(-1);
    } else if (fault == "lines") {
        w->AGrid->clearRows();
    } else if (fault == "inactive") {
        // Written directly, past the check at entry, so that the save itself has to find the
        // inactive item. It sits on the second line to show that the cursor is moved to the
        // offending line.
        w->AGrid->setText(1, 1, "A9");
    }
    // Taken just before the save and compared afterwards: a refusal must leave master and detail
    // rows exactly as they were, not merely the same number of them.
    const QStringList before = test::tablesRows(t->db(), {"SpeakforMasterTable", "SpeakforDetailTable"});
    const bool saved = w->save();
    if (message.isEmpty()) {
        QVERIFY(saved);
        // A null department and an empty one both read as an empty string, so either form of
        // storage passes.
        QCOMPARE(t->db().scalar("Select SpeakforDept From SpeakforMasterTable").toString(), QString());
        return;
    }
    QVERIFY(!saved);
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QCOMPARE(msgs->messages.size(), 1);
    QVERIFY(w->inEntry());
    QCOMPARE(test::tablesRows(t->db(), {"SpeakforMasterTable", "SpeakforDetailTable"}), before);
    if (!focus.isEmpty()) {
        QWidget *target = w->findChild<QWidget *>(focus);
        QVERIFY(target);
        QWidget *f = w->focusWidget();
        // The focus may sit on an editor inside the named control, as with a grid, so a descendant
        // counts as well. With no focus widget the check fails and reports "none".
        QVERIFY2(f == target || target->isAncestorOf(f), qPrintable(f ? f->objectName() : QString("none")));
    }
    if (fault == "inactive")
        QCOMPARE(w->AGrid->currentLine(), 1);
}

// Three lines; line 2 deleted and one added: Itm 1, 2, 3 with EstItm 1, 3, 4;
// the received quantity of the kept line stays.
void TstFrmSpeakfor::lineIdsThroughAChange()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 5, 10}, {"A2", "块", 5, 10}, {"A3", "个", 5, 10}});
    QVERIFY(!no.isEmpty());
    QCOMPARE(no.left(2), QString("CD"));
    QCOMPARE(w->Edit1->text(), no);
    QCOMPARE(status(no), QString("未审核"));
    QCOMPARE(detail(no), QStringList({"1|A1|1|0", "2|A2|2|0", "3|A3|3|0"}));
    // EstItm alone is enough to pick the line, because the database holds a single order. The form
    // knows nothing of this update until OpenByNumber reads the order again.
    test::seedExec(t->db(), "Update SpeakforDetailTable Set SpeakforStockinQuantity = 2 Where EstItm = 3");
    w->OpenByNumber(no);
    QCOMPARE(w->AGrid->text(2, 18), QString("3"));
    QCOMPARE(w->AGrid->number(2, 17).value_or(0), 2.0);

    w->EditButtonClick();
    w->AGrid->moveToCell(1, 1);
    // The answer has to be waiting before deleteRow asks its question.
    msgs->answer(true);  // 确定要删除当前明细吗？
    w->lines()->deleteRow();
    QCOMPARE(w->AGrid->text(1, 1), QString("A3"));
    // Two lines are left after the deletion, so the count 2 is also the index of the first free
    // row; ensureRows then provides three rows.
    const int row = w->AGrid->usedRows(1);
    w->AGrid->ensureRows(row + 1);
    w->AGrid->setText(row, 1, "A4");
    w->AGrid->setText(row, 9, "瓶");
    w->AGrid->setNumber(row, 10, 1);
    w->lines()->recalcAll();
    w->linesChanged(1);
    QVERIFY(w->save());
    // Itm is renumbered without a gap, while A3 keeps id 3 and its two received pieces. The new
    // line gets 4, not the freed 2, so a receipt that refers to an id cannot end up on another
    // item.
    QCOMPARE(detail(no), QStringList({"1|A1|1|0", "2|A3|3|2", "3|A4|4|0"}));
    QCOMPARE(w->commandState(), CommandState::Browse);
    QCOMPARE(w->currentNumber(), no);
}

// AutoPayment with rate 30: 1000 → 300; the only line deleted → 0; 全付.
void TstFrmSpeakfor::prepaymentFollowsTheTotal()
{
    // The user's settings are stored before open, so the new entry starts with account 银行, payment
    // type 转帐 and the automatic prepayment already in force.
    test::seedExec(t->db(), "Insert Into SpeakforSetTable (UserNo, AutoPayment, AutoPaymentRate, DefaultAccountName, PaymentType) "
                 "Values ('T01', 1, 30, '银行', '转帐')");
    auto w = open();
    enterNew(*w, {{"A1", "个", 10, 100}});
    QCOMPARE(w->Combobox3->currentText(), QString("银行"));
    QCOMPARE(w->ComBobox1->currentText(), QString("转帐"));
    QCOMPARE(w->number("DBNumberEditEh2"), 1000.0);
    QCOMPARE(w->number("DBNumberEditEh4"), 300.0);
    // deleteRow works on the current line, so the cursor is placed first.
    w->AGrid->moveToCell(0, 1);
    msgs->answer(true);
    w->lines()->deleteRow();
    QCOMPARE(w->number("DBNumberEditEh2"), 0.0);
    QCOMPARE(w->number("DBNumberEditEh4"), 0.0);
    setLines(*w, {{"A2", "块", 4, 25}});
    // 4 × 25 = 100, and 30 percent of that is 30. The prepayment picks up again after the total
    // had fallen to 0.
    QCOMPARE(w->number("DBNumberEditEh4"), 30.0);
    // 全付 raises the prepayment to the whole total, here from 30 to 100. That equals the total and
    // is still accepted by the save; only more than the total is refused.
    w->SpeedButton1->click();
    QCOMPARE(w->number("DBNumberEditEh4"), 100.0);
    // Saved with the prepayment and its account.
    QVERIFY(w->save());
    QSqlQuery m = t->db().exec("Select PaymentPrice, AccountName From SpeakforMasterTable");
    QVERIFY(m.next());
    QCOMPARE(m.value(0).toDouble(), 100.0);
    QCOMPARE(m.value(1).toString(), QString("银行"));
}

// AutoPrint and AutoCheck need their rights; 保存新增 ends in a new entry.
void TstFrmSpeakfor::afterTheSave_data()
{
    QTest::addColumn<bool>("rights");
    QTest::addColumn<bool>("andNew");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("questions");
    QTest::newRow("with rights") << true << false << "已审核" << 1;
    QTest::newRow("without print and check") << false << false << "未审核" << 0;
    QTest::newRow("save and new") << true << true << "已审核" << 1;
}

void TstFrmSpeakfor::afterTheSave()
{
    QFETCH(bool, rights);
    QFETCH(bool, andNew);
    // Both options are switched on for every row, so the difference between the rows comes from
    // the rights alone.
    test::seedExec(t->db(), "Insert Into SpeakforSetTable (UserNo, AutoCheck, AutoPrint) Values ('T01', 1, 1)");
    FormRights r = FormRights::all();
    r.print = r.check = rights;
    auto w = open(r);
    enterNew(*w, {{"A1", "个", 1, 10}});
    msgs->clear();
    // Queued before the save, since the print question comes up during it. In the row without
    // rights nothing asks and the answer stays unused.
    msgs->answer(false);  // no print now
    if (andNew)
        w->SaveAndNewButtonClick();
    else
        w->SaveButtonClick();
    // Read from the table, as the form no longer shows the number after 保存新增. The table holds just
    // this one order.
    const QString no = t->db().scalar("Select SpeakforNo From SpeakforMasterTable").toString();
    QVERIFY(!no.isEmpty());
    QTEST(status(no), "status");
    int questions = 0;
    // Counted by text rather than by the number of messages, so other messages of the save or the
    // audit do not disturb the result.
    for (const auto &m : std::as_const(msgs->messages))
        questions += m.text == "单据成功新增，是否立即将单据打印出来？";
    QTEST(questions, "questions");
    QCOMPARE(w->inEntry(), andNew);
    if (andNew) {
        QCOMPARE(w->AddMode, 1);
        QCOMPARE(w->Edit1->text(), QString());
        QCOMPARE(w->AGrid->text(0, 1), QString());
    }
}

void TstFrmSpeakfor::auditWithAndWithoutAccount()
{
    auto w = open();
    // An account is chosen but the prepayment is 0: the save then stores no account name, and the
    // audit books neither a payment document nor a money movement.
    const QString plain = saveNew(*w, {{"A1", "个", 1, 10}}, 0, "银行");
    QCOMPARE(t->db().scalar("Select AccountName From SpeakforMasterTable").toString(), QString());
    QVERIFY(w->CheckButton->isEnabled());
    w->CheckButtonClick();
    QCOMPARE(status(plain), QString("已审核"));
    QCOMPARE(count("Select Count(*) From DueMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From MoneyMoveTable"), 0);
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(w->CancelCheckButton->isEnabled());

    // The same form goes on with a second order of 50 × 20 = 1000, of which 500 is prepaid. The
    // first order booked nothing, so the rows checked below come from this one.
    const QString paid = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    QVERIFY(!paid.isEmpty());
    w->CheckButtonClick();
    QCOMPARE(status(paid), QString("已审核"));
    QSqlQuery d = t->db().exec("Select DueType, DueOtherNo, DuePrice, DueTotPrice, DueNote, DueCustomerNo, DueNo "
                               "From DueMasterTable");
    QVERIFY(d.next());
    QCOMPARE(d.value(0).toString(), QString("预付款"));
    QCOMPARE(d.value(1).toString(), paid);
    QCOMPARE(d.value(2).toDouble(), 500.0);
    QCOMPARE(d.value(3).toDouble(), 0.0);
    QCOMPARE(d.value(4).toString(), QString("预付款，订单号码[%1]").arg(paid));
    QCOMPARE(d.value(5).toString(), QString("GY01"));
    QVERIFY(d.value(6).toString().startsWith("FK"));
    // Exactly one payment document for the order; a second row would mean that the prepayment was
    // booked twice.
    QVERIFY(!d.next());
    QCOMPARE(balance(), 9500.0);
    QCOMPARE(count("Select Count(*) From MoneyMoveTable Where MoneyMoveType = '减' And MoneyMoveCase = '预付款' "
                   "And MoneyMoveOtherNo = '" + paid + "'"),
             1);
    QCOMPARE(w->currentNumber(), paid);
}

// The second workstation audits an order the first has already audited:
// refused with the error icon, reloaded, nothing booked twice.
void TstFrmSpeakfor::auditFromTwoWorkstations()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    // A second connection to the same database stands in for the other workstation, with a user of
    // its own.
    auto other = t->connectAgain();
    test::otherWorkstationUser(*other, "T02");
    // Audits through the core with the row version as it is now. That changes the stored order,
    // while the form still holds the version it loaded, which is how its own audit is found out.
    auditOrder(*other, describedKind("FrmSpeakfor"), no, currentRowVersion(*other, "SpeakforMasterTable", "SpeakforNo", no),
               "T02", kToday);
    QCOMPARE(w->currentStatus(), QString("未审核"));
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // One document and 9500 show that the 500 was booked by the first audit only; a second booking
    // would leave 9000.
    QCOMPARE(count("Select Count(*) From DueMasterTable"), 1);
    QCOMPARE(balance(), 9500.0);
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));

    // A change seen before another workstation changed the order is refused and reloaded.
    const QString second = saveNew(*w, {{"A1", "个", 1, 10}});
    w->EditButtonClick();
    w->Edit4->setText("我的修改");
    // Changes the note behind the open entry. The save has to notice it, leave entry and show 别处,
    // so the text typed here is given up rather than written over the other change.
    test::seedExec(other, "Update SpeakforMasterTable Set SpeakforNote = '别处' Where SpeakforNo = :n", {{"n", second}});
    msgs->clear();
    QVERIFY(!w->save());
    QCOMPARE(msgs->last(), orderChangedElsewhereText());
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("别处"));
}

// Kept at the first cancel-audit, booked again, removed at the second: both
// prepayments gone and the balance where it started.
void TstFrmSpeakfor::cancelAuditKeepsOrRemovesThePrepayment()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    w->CheckButtonClick();
    QCOMPARE(balance(), 9500.0);

    msgs->clear();
    // Answers are used in the order the questions come: first whether to cancel the audit, then
    // whether to delete the prepayment.
    msgs->answer(true);   // 确定要反审核当前采购单吗？
    msgs->answer(false);  // … 是否删除预付款？
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->messages[0].text, QString("确定要反审核当前采购单吗？"));
    QCOMPARE(msgs->messages[1].text, QString("当前单据已产生预付款，反审核的同时是否删除预付款？"));
    QCOMPARE(status(no), QString("未审核"));
    // Answering no keeps the document and the lowered balance, although the order itself is open
    // again.
    QCOMPARE(count("Select Count(*) From DueMasterTable"), 1);
    QCOMPARE(balance(), 9500.0);

    w->CheckButtonClick();
    // The kept prepayment is not reused: the next audit books another 500, hence two documents and
    // 9000.
    QCOMPARE(count("Select Count(*) From DueMasterTable"), 2);
    QCOMPARE(balance(), 9000.0);

    // Cancel at the first question changes nothing.
    msgs->answer(false);
    w->CancelCheckButtonClick();
    QCOMPARE(status(no), QString("已审核"));

    msgs->answer(true);
    msgs->answer(true);
    w->CancelCheckButtonClick();
    QCOMPARE(status(no), QString("未审核"));
    // One cancel-audit removes the documents of both audits with their money movements, and the
    // balance rises by 2 × 500 from 9000 to 10000.
    QCOMPARE(count("Select Count(*) From DueMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From MoneyMoveTable"), 0);
    QCOMPARE(balance(), 10000.0);
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QVERIFY(w->CheckButton->isEnabled());

    // Not audited: refused.
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));
}

// A receipt's payment has written part of the prepayment off: refused,
// naming that payment.
void TstFrmSpeakfor::cancelAuditRefusedAfterAWriteOff()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    w->CheckButtonClick();
    // A receipt of the order, paid at its audit from the prepayment.
    auto &d = t->db();
    // Removed first, so that exactly one row for 2030 remains, with the month of kToday set as the
    // receipt's audit needs it here.
    test::seedExec(d, "Delete From LockTable Where LockYear = '2030'");
    test::seedExec(d, "Insert Into LockTable (LockYear, Month_1) Values ('2030', 1)");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
    test::seedExec(d, "Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinCustomerNo, "
           "StockinUserNo, StockinDept, StockinWarehouseNo, StockinPaymentType, StockinPaymentAccount, "
           "StockinTotalPrice, StockinPaymentPrice, StockinEndDate, StockinWorkUser) Values ('CR300100001', "
           "'2030-01-15', '未审核', 'GY01', 'E01', 'D1', 'W1', '现金', '银行', 200, 100, '2030-01-15', 'T01')");
    test::seedExec(d, "Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, Discount, "
           "Rate, TaxPrice, ItemPrice, SpeakforNo, SpeakforItm, EstItm, APQuantity, APNo) Values ('CR300100001', 1, "
           "'A1', '个', 10, 20, 100, 0, 0, 200, :o, 1, 1, 10, '')",
           {{"o", no}});
    // The order has an open prepayment of 500, so an offer must exist. The same offer is handed to
    // auditStockin, which writes part of the prepayment off against the receipt.
    const std::optional<PrepaymentOffer> offer = stockinPrepaymentOffer(d, "CR300100001");
    QVERIFY(offer);
    PurchaseAuditOptions o = PurchaseAuditOptions::fromLogin(login());
    o.today = kToday;
    auditStockin(d, "CR300100001", currentRowVersion(d, "StockinMasterTable", "StockinNo", "CR300100001"), offer, o);
    // The number of the payment that did the write-off; the refusal has to name this document and
    // not the receipt.
    const QString fk = d.scalar("Select FKNo From CXTable").toString();
    QVERIFY(fk.startsWith("FK"));
    const QStringList before =
        test::tablesRows(t->db(), {"SpeakforMasterTable", "DueMasterTable", "AccountTable", "MoneyMoveTable"});
    msgs->clear();
    w->CancelCheckButtonClick();
    // A single message: the refusal comes before either of the two questions, which is why no
    // answer is queued.
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("当前单据的预付款，已被单号为【%1】的单据所冲销！").arg(fk));
    QCOMPARE(test::tablesRows(t->db(), {"SpeakforMasterTable", "DueMasterTable", "AccountTable", "MoneyMoveTable"}),
             before);
    QCOMPARE(status(no), QString("已审核"));
}

// A line receipts have taken goods from: item and unit locked, not
// deletable, not below what was received; the order not deletable.
void TstFrmSpeakfor::receivedLines()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 5, 10}, {"A2", "块", 5, 10}});
    // Three of the five pieces of the first line count as received; the second line stays
    // untouched for comparison. The form is reopened so that it sees this.
    test::seedExec(t->db(), "Update SpeakforDetailTable Set SpeakforStockinQuantity = 3 Where EstItm = 1");
    w->OpenByNumber(no);

    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已有交货资料，您无法进行删除作业。"));
    QCOMPARE(count("Select Count(*) From SpeakforMasterTable"), 1);

    w->EditButtonClick();
    QVERIFY(!w->AGrid->isCellEditable(0, 1));
    QVERIFY(!w->AGrid->isCellEditable(0, 9));
    // The quantity of the received line stays editable, since it may still change as long as it
    // does not fall below what was received.
    QVERIFY(w->AGrid->isCellEditable(0, 10));
    QVERIFY(w->AGrid->isCellEditable(1, 1));
    QVERIFY(w->AGrid->isCellEditable(1, 9));
    w->AGrid->moveToCell(0, 1);
    msgs->clear();
    w->lines()->deleteRow();
    QCOMPARE(msgs->last(), QString("当前明细已有交货资料，您无法进行删除作业。"));
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));

    // 2 is below the 3 received and is refused at the save. Further down 3, exactly the received
    // quantity, is accepted, which fixes the limit.
    w->AGrid->setNumber(0, 10, 2);
    w->lines()->recalcAll();
    w->linesChanged(1);
    const QStringList before = test::tablesRows(t->db(), {"SpeakforMasterTable", "SpeakforDetailTable"});
    msgs->clear();
    QVERIFY(!w->save());
    QCOMPARE(msgs->last(), QString("第【1】项商品的采购数量不可小于到货数量！"));
    QVERIFY(w->inEntry());
    QCOMPARE(test::tablesRows(t->db(), {"SpeakforMasterTable", "SpeakforDetailTable"}), before);

    w->AGrid->setNumber(0, 10, 3);
    w->lines()->recalcAll();
    w->linesChanged(1);
    QVERIFY(w->save());
    QCOMPARE(detail(no), QStringList({"1|A1|1|3", "2|A2|2|0"}));

    // Without received lines the order goes after the question.
    test::seedExec(t->db(), "Update SpeakforDetailTable Set SpeakforStockinQuantity = 0");
    w->OpenByNumber(no);
    msgs->clear();
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("您确定要删除当前单据吗？"));
    QCOMPARE(count("Select Count(*) From SpeakforMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From SpeakforDetailTable"), 0);
}

void TstFrmSpeakfor::terminatedOrders()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 5, 10}});
    w->CheckButtonClick();
    // The status is written directly, and the form is reopened to pick it up.
    test::seedExec(t->db(), "Update SpeakforMasterTable Set SpeakforCheckStatus = '已终止'");
    w->OpenByNumber(no);
    QCOMPARE(w->Label19->text(), QString("审核状态：已终止"));
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(!w->CancelCheckButton->isEnabled());
    msgs->clear();
    // The click handlers are called directly, so the refusal has to come from the handler itself,
    // whatever state the button is in.
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被终止，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被终止，您无法进行删除作业。"));
    QCOMPARE(count("Select Count(*) From SpeakforMasterTable"), 1);
    // Audited: 修改 and 删除 refused with their own words.
    test::seedExec(t->db(), "Update SpeakforMasterTable Set SpeakforCheckStatus = '已审核'");
    w->OpenByNumber(no);
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已审核，您无法进行修改作业。"));
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已审核，您无法进行删除作业。"));
}

void TstFrmSpeakfor::picture()
{
    auto w = open();
    saveNew(*w, {{"A1", "个", 5, 10}, {"A2", "块", 2, 7.5}}, 20, "银行");
    QVERIFY(w->grab().save(test::picturePath("kelvo_frmspeakfor.png")));
    // The order's own columns at the right end of the grid.
    w->AGrid->horizontalScrollBar()->setValue(w->AGrid->horizontalScrollBar()->maximum());
    QVERIFY(w->grab().save(test::picturePath("kelvo_frmspeakfor_right.png")));
}

// 需求日期 typed into its cell as a clerk types it: a number alone is no
// year (refused, the cell keeps its date and its edit); a whole date is
// the one stored with the line.
void TstFrmSpeakfor::needDateTypedInItsCell_data()
{
    // Keys in braces are steps for typeIntoDateBox: {tab} leaves the cell, {ok} saves, {click:day}
    // goes to the day part first. The messages are compared in full and in order.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QDate>("stored");
    QTest::newRow("13, Tab") << "13{tab}" << QStringList{ui::shortYearText("13")} << kToday;
    QTest::newRow("13, 保存") << "13{ok}" << QStringList{ui::shortYearText("13")} << kToday;
    // Two refusals from one input: the letter S is turned down as it is typed, and the remaining
    // 01 is too short for a year when the edit ends.
    QTest::newRow("S01, Tab") << "S01{tab}" << QStringList{ui::notADateCharText("S"), ui::shortYearText("01")} << kToday;
    QTest::newRow("2030-02-13, Tab") << "2030-02-13{tab}" << QStringList{} << QDate(2030, 2, 13);
    // Typed into the day part, the same 13 is valid: only the day of 2030-01-15 changes, giving
    // 2030-01-13.
    QTest::newRow("13 in its day, Tab") << "{click:day}13{tab}" << QStringList{} << QDate(2030, 1, 13);
}

void TstFrmSpeakfor::needDateTypedInItsCell()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, messages);
    QFETCH(QDate, stored);
    ui::installDateEntryGuard();
    auto w = open();
    w->activateWindow();
    // Keyboard focus needs an active window; without this wait the focus checks below could fail
    // by chance.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    enterNew(*w, {{"A1", "个", 5, 10}});
    // The box that has the focus shows its number, as when it was entered.
    if (auto *box = qobject_cast<ui::TLookupBox *>(QApplication::focusWidget()))
        box->enter();
    int col = -1;
    // Found by its title instead of a fixed number. The check after the loop also catches the -1
    // of a title that was not found.
    for (int c = 0; c < w->AGrid->columnCount(); ++c)
        if (w->AGrid->column(c).title == "需求日期")
            col = c;
    QVERIFY(col > 0);
    // setLines does not write the need date, so the cell gets a known starting value for the
    // refused rows to fall back on.
    w->AGrid->setText(0, col, kToday.toString("yyyy-MM-dd"));
    w->AGrid->setFocus();
    w->AGrid->moveToCell(0, col);
    // The date box exists only once the cell is being edited, so the search by object name has to
    // come after this call.
    w->AGrid->edit(w->AGrid->currentIndex());
    auto *box = w->AGrid->findChild<ui::TDateBox *>("LineGridDate");
    QVERIFY(box);
    msgs->clear();
    // The box keeps the focus: the keys go in as the clerk typed them.
    box->setFocus(Qt::OtherFocusReason);
    test::typeIntoDateBox(box, keys);
    QStringList said;
    for (const ui::MessageRecord &m : std::as_const(msgs->messages))
        said << m.text;
    QCOMPARE(said, messages);
    // A message with 四位 marks the refusal of a short year. In those rows the edit must still be
    // open on the old date, with the focus inside the box.
    if (!messages.isEmpty() && messages.last().contains("四位")) {
        // Refused as the edit ends: the cell's box stays open on its date.
        QVERIFY(box->isVisible());
        QCOMPARE(box->date(), kToday);
        QVERIFY(QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget()));
        // Pictures are taken only on request through the environment; the checks do not depend on
        // them.
        if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
            w->resize(1280, 720);
            w->grab().save(test::picturePath(QString("speakfor-needdate-%1.png").arg(keys.contains("ok") ? "save" : "tab")));
        }
        // A second Tab with nothing typed ends the edit that was held open, so the kept date
        // reaches the cell before it is compared.
        test::typeIntoDateBox(box, "{tab}");
    }
    // Retried for a while, because the value may reach the cell only after further events have
    // run.
    QTRY_COMPARE(w->AGrid->text(0, col), stored.toString("yyyy-MM-dd"));
    msgs->clear();
    QVERIFY2(w->save(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    // The column name comes from the description of the document kind instead of being spelled out
    // here. The first ten characters are the date, without any time part that follows.
    QCOMPARE(t->db().scalar(QString("Select %1 From SpeakforDetailTable Where SpeakforNo = :n")
                                .arg(describedKind("FrmSpeakfor").columns.column(ColumnRole::LineNeedDate)),
                            {{"n", no}})
                 .toString()
                 .left(10),
             stored.toString("yyyy-MM-dd"));
}

KELVO_TEST_MAIN(TstFrmSpeakfor)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmspeakfor.moc"
