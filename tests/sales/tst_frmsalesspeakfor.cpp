// KELVO_DB_TEST
// The sales order on the document form frame, offscreen: the refusals of a
// save with their messages and focus, line ids and delivered quantities
// through a change, the advance and its buttons, audit and cancel-audit
// with the advance receipt, a written-off advance, a second workstation,
// stock reminders and terminated orders. The stored rows of each step are
// the core's (tests/core/tst_orderdoc.cpp); these tests drive them through
// the form.

#include "pictures.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "core/rowversion.h"
#include "documentfixture.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "sales/frmsalesspeakfor.h"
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
using sales::TFrmSalesSpeakfor;

namespace {

// The login date of each form opened here, and the date the second workstation audits on, so the
// expected results do not depend on the day the tests run.
const QDate kToday(2030, 1, 15);

// One order line as a test writes it, in the order item, unit, quantity, price: {"A1", "个", 2, 10}
// is two A1 at 10 each. The brace lists rely on this order of the fields.
struct Line {
    QString item, unit;
    double quantity, price;
};

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each of them and
// each data row, so no test sees the orders of another. The helpers stand under plain private so
// that they are not run as tests.
class TstFrmSalesSpeakfor : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registeredScreen();
    void saveRefusals_data();
    void saveRefusals();
    void linesThroughAChange();
    void loadedOrderTakesTheCustomersRate();
    void advanceButtons();
    void auditAndCancelAudit();
    void cancelAuditRefusedAfterAWriteOff();
    void secondWorkstation();
    void stockReminders();
    void terminatedOrders();
    void picture();

private:
    std::unique_ptr<TFrmSalesSpeakfor> open(const FormRights &rights = FormRights::all());
    void enterNew(TFrmSalesSpeakfor &w, const QList<Line> &lines);
    void setLines(TFrmSalesSpeakfor &w, const QList<Line> &lines);
    QString saveNew(TFrmSalesSpeakfor &w, const QList<Line> &lines, double advance = 0, const QString &account = {});
    QStringList detail(const QString &no);
    double balance();
    // Null or a result that is not a number also reads as 0, so a check for 0 cannot tell an empty
    // table from a failed query.
    int count(const QString &sql) { return t->db().scalar(sql).toInt(); }
    QString status(const QString &no);
};

// Seeds the master data the tests refer to by number. Several rows are there to be refused: a
// person who has left, a supplier, a stopped item.
void TstFrmSalesSpeakfor::init()
{
    QVERIFY(dir.isValid());
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
    // E09 has left (离职); saveRefusals picks him to have the salesperson refused.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D1', 'E09', '王五', '离职')");
    // GY01 is active but of type 厂商, so a refusal of it comes from the type and not from the
    // enabled flag. Both tax rates are 0; loadedOrderTakesTheCustomersRate raises the one of KH01
    // itself.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, "
           "CustomerTax) Values ('GY01', '华东五金', 'HDWJ', '厂商', '正常', 0), "
           "('KH01', '零售客户', 'LSKH', '客户', '正常', 0)");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType, SEQ) Values ('普通发票', 1), ('增值税发票', 2)");
    // The 10000 of 银行 is the base of the balance checks: one booked advance of 500 gives 10500,
    // two give 11000, and removing both gives 10000 again.
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('银行', 10000), ('现金帐户', 0)");
    // S1 is a service and K1 an assembly, which the stock reminders treat differently from plain
    // goods; A9 is stopped (停用) and makes a save fail.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
           "EnabledFlag) Values ('A1', '螺丝', '个', '盒', 12, '否', '否', '正常'), "
           "('A2', '木板', '块', '', 1, '否', '否', '正常'), ('A3', '铁钉', '个', '', 1, '否', '否', '正常'), "
           "('A4', '胶水', '瓶', '', 1, '否', '否', '正常'), ('S1', '安装', '次', '', 1, '是', '否', '正常'), "
           "('K1', '工具箱', '套', '', 1, '否', '是', '正常'), ('A9', '旧件', '个', '', 1, '否', '否', '停用')");
    addUser();
    login().ExePath = dir.path() + "/";
    // Settings left in the ini file by an earlier test must not reach the next form.
    QFile::remove(dir.filePath("kelvojxc.ini"));
}

void TstFrmSalesSpeakfor::cleanup()
{
    closeDatabase();
}

// Logs the test user in with the given rights and shows a new form, which the caller owns. The
// login flags are set between the two, so the form already finds them when it is made. Each call
// is a new login; a test that wants other flags sets them after it.
std::unique_ptr<TFrmSalesSpeakfor> TstFrmSalesSpeakfor::open(const FormRights &rights)
{
    LoginState &l = test::logInFor(*user, "FrmSalesSpeakfor", rights, kToday, dir.path());
    l.SalesStockinTax = false;
    l.ExistItem = true;
    return test::showScreen<TFrmSalesSpeakfor>();
}

// Writes the lines straight into the grid cells, by column number: 1 item, 9 unit, 10 quantity, 11
// price. With 100 in column 12 and a tax rate of 0 in column 13 the amount is quantity times
// price, so 5 at 10 gives 50. As the cells are not entered through commitCell, the amounts and the
// totals are then brought up to date by hand, in that order.
void TstFrmSalesSpeakfor::setLines(TFrmSalesSpeakfor &w, const QList<Line> &lines)
{
    w.AGrid->ensureRows(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        w.AGrid->setText(i, 1, lines[i].item);
        w.AGrid->setText(i, 9, lines[i].unit);
        w.AGrid->setNumber(i, 10, lines[i].quantity);
        w.AGrid->setNumber(i, 11, lines[i].price);
        w.AGrid->setNumber(i, 12, 100);
        w.AGrid->setNumber(i, 13, 0);
    }
    w.lines()->recalcAll();
    w.linesChanged(1);
}

// Leaves the form in entry with a valid header and the given lines, not yet saved. An empty list
// is allowed: stockReminders uses it to get a header with warehouse W1 and then enters the items
// itself. A failed QVERIFY here returns from this helper only, and the calling test goes on.
void TstFrmSalesSpeakfor::enterNew(TFrmSalesSpeakfor &w, const QList<Line> &lines)
{
    w.AddButtonClick();
    QVERIFY(w.inEntry());
    w.DBEditEh1->setRecord("KH01", "零售客户");
    w.DBEditEh2->setRecord("E01", "张三");
    w.DBEditEh4->setRecord("D1", "业务部");
    w.DBEditEh3->setRecord("W1", "总仓");
    setLines(w, lines);
}

// Enters and saves an order and returns its number, or an empty string when the save was refused.
// The advance is set after the lines because a change of the lines can alter it, as advanceButtons
// shows.
QString TstFrmSalesSpeakfor::saveNew(TFrmSalesSpeakfor &w, const QList<Line> &lines, double advance,
                                     const QString &account)
{
    enterNew(w, lines);
    w.setNumber("DBNumberEditEh4", advance);
    // findText gives -1 for an account that is not in the list, and index -1 leaves the box
    // without a choice. An account preset by the user's settings is overwritten too.
    w.ComboBox3->setCurrentIndex(w.ComboBox3->findText(account));
    if (!w.save())
        return {};
    return w.currentNumber();
}

// The stored lines as "position|item|line id|delivered quantity". "2|A3|3|2" is the second line,
// item A3, which keeps id 3 although it moved up, with 2 delivered.
QStringList TstFrmSalesSpeakfor::detail(const QString &no)
{
    QSqlQuery q = t->db().exec("Select Itm, ItemNo, EstItm, SalesSpeakforSalesQuantity From SalesSpeakforDetailTable "
                               "Where SalesSpeakforNo = :n Order By Itm",
                               {{"n", no}});
    QStringList out;
    while (q.next())
        out << QString("%1|%2|%3|%4").arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(q.value(2).toInt())
                   .arg(q.value(3).toDouble());
    return out;
}

double TstFrmSalesSpeakfor::balance()
{
    return t->db().scalar("Select AccountBalance From AccountTable Where AccountName = '银行'").toDouble();
}

QString TstFrmSalesSpeakfor::status(const QString &no)
{
    return t->db()
        .scalar("Select SalesSpeakforCheckStatus From SalesSpeakforMasterTable Where SalesSpeakforNo = :n", {{"n", no}})
        .toString();
}

void TstFrmSalesSpeakfor::registeredScreen()
{
    // The name is given in lower case while the class name has capitals, so the lookup must not
    // depend on case.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmsalesspeakfor");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmSalesSpeakfor"));
    // The form is made by the registry here and not by open(), so the login has to be done first.
    user->grant("FrmSalesSpeakfor").logIn(kToday);
    std::unique_ptr<QWidget> w(info->create(nullptr));
    auto *form = qobject_cast<TFrmSalesSpeakfor *>(w.get());
    QVERIFY(form);
    QCOMPARE(w->objectName(), QString("FrmSalesSpeakfor"));
    QCOMPARE(w->windowTitle(), QString("销售订单"));
    QCOMPARE(form->PrintButton->text(), QString("列印"));
    QCOMPARE(form->CancelCheckButton->text(), QString("反审核"));
    QCOMPARE(form->AGrid->columnCount(), 23);
    QStringList titles;
    // The other tests address the columns by these numbers: 17 is the delivered quantity, 20 the
    // rebate mark and 21 the assembly mark. A column put in before them breaks those tests as well
    // as this one.
    for (int c = 16; c < 23; ++c)
        titles << form->AGrid->column(c).title;
    QCOMPARE(titles, QStringList({"答交日期", "出库数量", "项次", "客户订单", "返利", "拆组", "备注信息"}));
}

// The refusals of 保存, before anything is written: message and focus.
void TstFrmSalesSpeakfor::saveRefusals_data()
{
    // The word by which saveRefusals chooses what to spoil in an order that is otherwise valid.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("focus");
    QTest::newRow("no customer") << "none" << "客户资料录入有误或当前客户已被停用，请您重新录入。" << "DBEditEh1";
    QTest::newRow("a supplier") << "supplier" << "客户资料录入有误或当前客户已被停用，请您重新录入。" << "DBEditEh1";
    QTest::newRow("salesperson left") << "person" << "经办人资料录入有误或当前经办人已离职，请您重新录入。"
                                      << "DBEditEh2";
    QTest::newRow("advance -1") << "negative" << "预收款金额不可小于零！" << "DBNumberEditEh4";
    // The order totals 25 with a discount of 5, so 20 is payable and 20.01 is one cent too much.
    QTest::newRow("advance above total - discount") << "above" << "预收金额不可大于本单总额减优惠金额！"
                                                    << "DBNumberEditEh4";
    // The limit itself is allowed: an advance of exactly 20 is saved.
    QTest::newRow("advance equal to total - discount") << "equal" << "" << "";
    QTest::newRow("advance without account") << "account" << "您必需指定一个付款帐号！" << "ComboBox3";
    QTest::newRow("inactive item") << "inactive" << "编号为【A9】的商品资料录入有误，可能是已被停用。" << "AGrid";
    // Without lines there is no item number to name, so the brackets in the message are empty.
    QTest::newRow("no lines") << "lines" << "编号为【】的商品资料录入有误，可能是已被停用。" << "AGrid";
    // No branch in saveRefusals matches this word, so the order goes as entered: account 银行
    // chosen, advance 0. It is saved with an empty account name.
    QTest::newRow("0 with an account saves without") << "zero" << "" << "";
}

// Starts from an order that could be saved, spoils one thing and saves. A refusal must give a
// single warning, leave the form in entry, write nothing and put the focus on the field at fault.
void TstFrmSalesSpeakfor::saveRefusals()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto w = open();
    enterNew(*w, {{"A1", "个", 2, 10}, {"A2", "块", 1, 5}});  // total 25
    w->setNumber("DBNumberEditEh5", 5);                      // pays 20
    w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
    // Cleared so that the count of messages below covers the save alone.
    msgs->clear();
    if (fault == "none")
        w->DBEditEh1->clearRecord();
    else if (fault == "supplier")
        w->DBEditEh1->setRecord("GY01", "华东五金");
    else if (fault == "person")
        w->DBEditEh2->setRecord("E09", "王五");
    else if (fault == "negative")
        w->setNumber("DBNumberEditEh4", -1);
    else if (fault == "above")
        w->setNumber("DBNumberEditEh4", 20.01);
    else if (fault == "equal")
        w->setNumber("DBNumberEditEh4", 20);
    else if (fault == "account") {
        // The account is required only with an advance, so the amount has to be above 0 for this
        // refusal to appear.
        w->setNumber("DBNumberEditEh4", 5);
        w->ComboBox3->setCurrentIndex(-1);
    } else if (fault == "lines")
        w->AGrid->clearRows();
    else if (fault == "inactive")
        w->AGrid->setText(1, 1, "A9");
    const QStringList before = test::tablesRows(t->db(), {"SalesSpeakforMasterTable", "SalesSpeakforDetailTable"});
    const bool saved = w->save();
    if (message.isEmpty()) {
        QVERIFY(saved);
        // The database is new for each data row, so this order is the only one and needs no Where.
        QSqlQuery m = t->db().exec("Select PaymentPrice, AccountName, SalesSpeakforFreePrice, SalesSpeakforWarehouseNo "
                                   "From SalesSpeakforMasterTable");
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toDouble(), fault == "equal" ? 20.0 : 0.0);
        // The account is stored only together with an advance.
        QCOMPARE(m.value(1).toString(), fault == "equal" ? QString("银行") : QString());
        QCOMPARE(m.value(2).toDouble(), 5.0);
        QCOMPARE(m.value(3).toString(), QString("W1"));
        return;
    }
    QVERIFY(!saved);
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QCOMPARE(msgs->messages.size(), 1);
    QVERIFY(w->inEntry());
    QCOMPARE(test::tablesRows(t->db(), {"SalesSpeakforMasterTable", "SalesSpeakforDetailTable"}), before);
    QWidget *target = w->findChild<QWidget *>(focus);
    QVERIFY(target);
    QWidget *f = w->focusWidget();
    // The focus may sit on an inner editor of a composite field, so a child of the target counts
    // too. focusWidget() is asked of the form itself and so does not need the window to be active,
    // which matters offscreen.
    QVERIFY2(f == target || target->isAncestorOf(f), qPrintable(f ? f->objectName() : QString("none")));
}

// EstItm 1, 2, 3; line 2 deleted and two added: 1, 3, 4, 5 with the
// delivered quantity kept; a delivered line keeps item and unit, cannot be
// deleted nor drop below what was delivered; the order cannot be deleted
// while a line has delivered goods, and goes without.
void TstFrmSalesSpeakfor::linesThroughAChange()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 5, 10}, {"A2", "块", 5, 10}, {"A3", "个", 5, 10}});
    QCOMPARE(no.left(2), QString("SD"));
    QCOMPARE(status(no), QString("未审核"));
    QCOMPARE(detail(no), QStringList({"1|A1|1|0", "2|A2|2|0", "3|A3|3|0"}));
    // The delivery is written behind the form's back, so the order must be opened again before the
    // form knows of it.
    test::seedExec(t->db(), "Update SalesSpeakforDetailTable Set SalesSpeakforSalesQuantity = 2 Where EstItm = 3");
    w->OpenByNumber(no);
    QCOMPARE(w->AGrid->number(2, 17).value_or(0), 2.0);
    QCOMPARE(w->AGrid->number(2, 10).value_or(0), 5.0);
    QCOMPARE(w->AGrid->number(2, 15).value_or(0), 50.0);

    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前订单已有销货明细，您无法进行删除作业。"));

    w->EditButtonClick();
    QVERIFY(w->inEntry());
    // Grid rows count from 0: row 2 is A3, the delivered line. Its item is locked while its
    // quantity stays open, and the undelivered row 0 can still be changed.
    QVERIFY(!w->AGrid->isCellEditable(2, 1));
    QVERIFY(w->AGrid->isCellEditable(2, 10));
    QVERIFY(w->AGrid->isCellEditable(0, 1));
    w->AGrid->moveToCell(2, 1);
    msgs->clear();
    // deleteRow works on the row of the current cell, hence the moveToCell before it.
    w->lines()->deleteRow();
    QCOMPARE(msgs->last(), QString("当前明细已有出货资料，您无法进行删除作业。"));
    w->AGrid->moveToCell(1, 1);
    // The answer is queued before the call, because the question is asked inside deleteRow.
    msgs->answer(true);
    w->lines()->deleteRow();
    QCOMPARE(w->AGrid->text(1, 1), QString("A3"));
    // After the deletion A1 and A3 are left, so the new lines go into rows 2 and 3.
    const int row = w->AGrid->usedRows(1);
    w->AGrid->ensureRows(row + 2);
    w->AGrid->setText(row, 1, "A4");
    w->AGrid->setText(row, 9, "瓶");
    w->AGrid->setNumber(row, 10, 1);
    w->AGrid->setText(row + 1, 1, "A2");
    w->AGrid->setText(row + 1, 9, "块");
    w->AGrid->setNumber(row + 1, 10, 1);
    // Below the delivered quantity: refused before anything is written.
    w->AGrid->setNumber(1, 10, 1);
    w->lines()->recalcAll();
    w->linesChanged(1);
    const QStringList before = test::tablesRows(t->db(), {"SalesSpeakforMasterTable", "SalesSpeakforDetailTable"});
    msgs->clear();
    QVERIFY(!w->save());
    // The message counts lines from 1: grid row 1, now A3 with quantity 1 against 2 delivered, is
    // item 2.
    QCOMPARE(msgs->last(), QString("第【2】项商品订购数量不可小于出库数量！"));
    QCOMPARE(test::tablesRows(t->db(), {"SalesSpeakforMasterTable", "SalesSpeakforDetailTable"}), before);
    // Exactly the delivered quantity is accepted; only less is refused.
    w->AGrid->setNumber(1, 10, 2);
    w->lines()->recalcAll();
    w->linesChanged(1);
    QVERIFY(w->save());
    // The position is renumbered without gaps while the ids stay. A2, entered again, is a new line
    // with id 5 and does not get back the freed 2.
    QCOMPARE(detail(no), QStringList({"1|A1|1|0", "2|A3|3|2", "3|A4|4|0", "4|A2|5|0"}));
    QCOMPARE(w->currentNumber(), no);

    // With nothing delivered any more the order may be deleted, but the form has to load the
    // change first.
    test::seedExec(t->db(), "Update SalesSpeakforDetailTable Set SalesSpeakforSalesQuantity = 0");
    w->OpenByNumber(no);
    msgs->clear();
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要删除当前单据吗？"));
    QCOMPARE(count("Select Count(*) From SalesSpeakforMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From SalesSpeakforDetailTable"), 0);
}

// With SalesCustomerTax a line added to a loaded order takes the rate of
// the order's customer, not the rate left by another form.
void TstFrmSalesSpeakfor::loadedOrderTakesTheCustomersRate()
{
    test::seedExec(t->db(), "Update CustomerTable Set CustomerTax = 17 Where CustomerNo = 'KH01'");
    auto w = open();
    login().SalesCustomerTax = true;
    login().SalesStockinTaxRate = 5;
    // setLines stores this line with rate 0, so the three rates in play differ: 0 on the old line,
    // 5 in the login, 17 at the customer. The result shows which one was taken.
    const QString no = saveNew(*w, {{"A1", "个", 1, 10}});
    auto again = open();
    // open() has logged in again, so both settings are given once more.
    login().SalesCustomerTax = true;
    login().SalesStockinTaxRate = 5;
    QVERIFY(again->OpenByNumber(no));
    again->EditButtonClick();
    QVERIFY(again->inEntry());
    again->AGrid->ensureRows(2);
    // commitCell enters the item as a user would, so that the form fills in the rest of the line;
    // the rate in column 13 comes from there. An empty cell would read as -1 and not pass for a
    // rate of 0.
    QVERIFY(again->AGrid->commitCell(1, 1, "A2"));
    QCOMPARE(again->AGrid->number(1, 13).value_or(-1), 17.0);
}

// 去零头, 全收, AutoPayment on (总额 − 优惠), 未税总额 and 返利总额, and a
// deleted line that never leaves the advance above what is payable.
void TstFrmSalesSpeakfor::advanceButtons()
{
    auto w = open();
    enterNew(*w, {{"A1", "个", 1, 1000}, {"A2", "块", 1, 234.56}});
    QCOMPARE(w->number("DBNumberEditEh2"), 1234.56);
    w->setNumber("DBNumberEditEh4", 100);
    // 去零头 moves the fraction of the total, 0.56 of 1234.56, into the discount and leaves the
    // advance of 100 alone.
    w->SpeedButton2->click();
    QCOMPARE(w->number("DBNumberEditEh5"), 0.56);
    QCOMPARE(w->number("DBNumberEditEh4"), 100.0);
    // 全收 sets the advance to the whole payable amount: 1234.56 - 0.56 = 1234.
    w->SpeedButton1->click();
    QCOMPARE(w->number("DBNumberEditEh4"), 1234.0);
    QCOMPARE(w->number("DBNumberEditEh6"), 1234.56);
    // Only lines marked Y count as rebate, here the second one with 234.56.
    w->AGrid->setText(1, 20, "Y");
    w->lines()->recalcAll();
    w->linesChanged(1);
    QCOMPARE(w->number("DBNumberEditEh7"), 234.56);
    w->AGrid->moveToCell(0, 1);
    msgs->answer(true);
    // Without the line of 1000 only 234.56 - 0.56 = 234 is payable, so the advance of 1234 is
    // brought down to 234.
    w->lines()->deleteRow();
    QCOMPARE(w->number("DBNumberEditEh2"), 234.56);
    QCOMPARE(w->number("DBNumberEditEh4"), 234.0);
    // The form is closed before the settings row is written; the next one starts with the new
    // settings.
    w.reset();

    test::seedExec(t->db(), "Insert Into SpeakforSalesSetTable (UserNo, AutoPayment, AutoPaymentRate, DefaultAccountName, "
                 "PaymentType) Values ('T01', 1, 50, '银行', '转帐')");
    w = open();
    enterNew(*w, {{"A1", "个", 10, 100}});
    QCOMPARE(w->ComboBox3->currentText(), QString("银行"));
    QCOMPARE(w->Combobox1->currentText(), QString("转帐"));
    // 50 percent of 1000.
    QCOMPARE(w->number("DBNumberEditEh4"), 500.0);
    // The discount comes off before the rate is applied: (1000 - 200) × 50 % = 400, not 300.
    w->setNumber("DBNumberEditEh5", 200);
    setLines(*w, {{"A1", "个", 10, 100}});
    QCOMPARE(w->number("DBNumberEditEh4"), 400.0);
}

// Audit with an advance of 500: the receipt, the balance raised once, one
// journal row; cancel-audit keeps it, the next audit books another, the
// cancel-audit that removes them gives the balance back; a receipt typed
// with the order as related number stays. Without account: status only.
void TstFrmSalesSpeakfor::auditAndCancelAudit()
{
    auto w = open();
    // An account alone books nothing; with an advance of 0 the audit changes only the status.
    const QString plain = saveNew(*w, {{"A1", "个", 1, 10}}, 0, "银行");
    w->CheckButtonClick();
    QCOMPARE(status(plain), QString("已审核"));
    QCOMPARE(count("Select Count(*) From AcceptMasterTable"), 0);
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(w->CancelCheckButton->isEnabled());

    const QString no = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    w->CheckButtonClick();
    QCOMPARE(status(no), QString("已审核"));
    QSqlQuery a = t->db().exec("Select AcceptType, AcceptOtherNo, AcceptPrice, AcceptNote, AcceptNo From "
                               "AcceptMasterTable");
    QVERIFY(a.next());
    QCOMPARE(a.value(0).toString(), QString("预收款"));
    QCOMPARE(a.value(1).toString(), no);
    QCOMPARE(a.value(2).toDouble(), 500.0);
    QCOMPARE(a.value(3).toString(), QString("预收款，订单号码[%1]").arg(no));
    QVERIFY(a.value(4).toString().startsWith("XS"));
    // Releases the result set before further statements run on the database.
    a.finish();
    QCOMPARE(balance(), 10500.0);
    QCOMPARE(count("Select Count(*) From MoneyMoveTable Where MoneyMoveType = '增' And MoneyMoveCase = '预收款'"), 1);
    // This receipt names the same order but is of type 应收款, not 预收款. The cancel-audit that removes
    // the advances must leave it.
    test::seedExec(t->db(), "Insert Into AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptOtherNo, "
                 "AcceptPrice) Values ('XS9', '2030-01-15', 'KH01', '应收款', :n, 10)",
                 {{"n", no}});

    msgs->clear();
    msgs->answer(true);   // 确定要反审核当前销售订单吗？
    // The answers are used in the order of the questions: yes to the cancel-audit, no to deleting
    // the receipt. The order is open again while the 500 stay booked.
    msgs->answer(false);  // … 是否删除预收款？
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->messages[0].text, QString("确定要反审核当前销售订单吗？"));
    QCOMPARE(msgs->messages[1].text, QString("当前单据已产生预收款，反审核的同时是否删除预收款？"));
    QCOMPARE(status(no), QString("未审核"));
    QCOMPARE(balance(), 10500.0);

    // The receipt kept from the first audit does not stop a new one, so the balance now holds two
    // advances: 10000 + 2 × 500.
    w->CheckButtonClick();
    QCOMPARE(balance(), 11000.0);
    msgs->answer(true);
    msgs->answer(true);
    // Yes to both questions removes both advances with their journal rows, not just the latest:
    // 11000 - 1000 = 10000.
    w->CancelCheckButtonClick();
    QCOMPARE(status(no), QString("未审核"));
    QCOMPARE(count("Select Count(*) From AcceptMasterTable Where AcceptType = '预收款'"), 0);
    QCOMPARE(count("Select Count(*) From AcceptMasterTable Where AcceptNo = 'XS9'"), 1);
    QCOMPARE(count("Select Count(*) From MoneyMoveTable"), 0);
    QCOMPARE(balance(), 10000.0);

    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));
}

// Once another document has written off part of the advance, the cancel-audit stops with a message
// that names this document, and status, receipt, account and journal stay as they were.
void TstFrmSalesSpeakfor::cancelAuditRefusedAfterAWriteOff()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    w->CheckButtonClick();
    const QString k = t->db().scalar("Select AcceptNo From AcceptMasterTable").toString();
    // One of the 500 is enough to block it.
    test::seedExec(t->db(), "Insert Into AcceptCXTable (FKNo, YFNo, CXPrice) Values ('XS8', :k, 1)", {{"k", k}});
    const QStringList before =
        test::tablesRows(t->db(), {"SalesSpeakforMasterTable", "AcceptMasterTable", "AccountTable", "MoneyMoveTable"});
    msgs->clear();
    w->CancelCheckButtonClick();
    // A single message means that the refusal comes before the question whether to cancel; no
    // answer is queued for one.
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("当前单据的预收款，已被单号为【XS8】的单据所冲销！"));
    QCOMPARE(test::tablesRows(t->db(), {"SalesSpeakforMasterTable", "AcceptMasterTable", "AccountTable",
                                        "MoneyMoveTable"}),
             before);
}

// Another workstation audits first: refused, reloaded, booked once; a
// change seen before another's change is refused and reloaded.
void TstFrmSalesSpeakfor::secondWorkstation()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 50, 20}}, 500, "银行");
    // A second connection to the same database stands for the other workstation.
    auto other = t->connectAgain();
    test::otherWorkstationUser(*other, "T02");
    // The other side passes the row version as it is now, so its audit goes through, while the
    // form still holds the version from its own save.
    auditOrder(*other, describedKind("FrmSalesSpeakfor"), no,
               currentRowVersion(*other, "SalesSpeakforMasterTable", "SalesSpeakforNo", no), "T02", kToday);
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // One receipt and 10500 show that the refused audit did not book the advance a second time.
    QCOMPARE(count("Select Count(*) From AcceptMasterTable"), 1);
    QCOMPARE(balance(), 10500.0);
    QCOMPARE(w->currentStatus(), QString("已审核"));

    const QString second = saveNew(*w, {{"A1", "个", 1, 10}});
    w->EditButtonClick();
    w->Edit4->setText("我的修改");
    // The update comes after the form has begun its change, so the version the form loaded is out
    // of date when it saves.
    test::seedExec(other, "Update SalesSpeakforMasterTable Set SalesSpeakforNote = '别处' Where SalesSpeakforNo = :n",
                {{"n", second}});
    msgs->clear();
    QVERIFY(!w->save());
    QCOMPARE(msgs->last(), orderChangedElsewhereText());
    QVERIFY(!w->inEntry());
    // The form left entry and shows the other user's note; the text typed here is dropped.
    QCOMPARE(w->Edit4->text(), QString("别处"));
}

// Stock 0.5 warns, 1 does not; a service never; an assembly line once per
// short component.
void TstFrmSalesSpeakfor::stockReminders()
{
    auto &d = t->db();
    test::seedExec(d, "Insert Into SpeakforSalesSetTable (UserNo, AutoStock) Values ('T01', 1)");
    // S1 has no stock row at all and must still give no warning. A3 has a row with 0, which counts
    // as short.
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 0.5), "
           "('W1', 'A2', 1), ('W1', 'A3', 0)");
    test::seedExec(d, "Insert Into ItemInOutMasterTable (ItemInOutNo, ItemInOutUnit) Values ('K1', '套')");
    // K1 takes one of each component, so 0.5 of A1 and 0 of A3 are short while 1 of A2 is enough:
    // two warnings, in the order of the components.
    test::seedExec(d, "Insert Into ItemInOutDetailTable (ItemInOutNo, Itm, ItemNo, ItemUnit, ItemInOutQuantity) Values "
           "('K1', 1, 'A1', '个', 1), ('K1', 2, 'A2', '块', 1), ('K1', 3, 'A3', '个', 1)");
    auto w = open();
    enterNew(*w, {});
    const struct {
        const char *item;
        QStringList warnings;
    } cases[] = {
        {"A1", {"当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!"}},
        {"A2", {}},
        {"S1", {}},
        {"K1",
         {"拆组商品【A1】库存不足，请查阅仓库、商品及单位资料录入是否有误!",
          "拆组商品【A3】库存不足，请查阅仓库、商品及单位资料录入是否有误!"}},
    };
    int row = 0;
    for (const auto &c : cases) {
        msgs->clear();
        // The reminder belongs to the entry of the item cell, so commitCell is needed here; no
        // save takes part.
        QVERIFY(w->AGrid->commitCell(row, 1, c.item));
        QStringList shown;
        for (const auto &m : std::as_const(msgs->messages))
            shown << m.text;
        QCOMPARE(shown, c.warnings);
        // Column 21 marks an assembly line: Y for K1, N for the others, the service included.
        QCOMPARE(w->AGrid->text(row, 21), QString(QLatin1String(c.item) == "K1" ? "Y" : "N"));
        ++row;
    }
}

void TstFrmSalesSpeakfor::terminatedOrders()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", "个", 5, 10}});
    w->CheckButtonClick();
    // The status is written directly to the table, so the order is opened again for the form and
    // its buttons to follow.
    test::seedExec(t->db(), "Update SalesSpeakforMasterTable Set SalesSpeakforCheckStatus = '已终止'");
    w->OpenByNumber(no);
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(!w->CancelCheckButton->isEnabled());
    msgs->clear();
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被终止，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被终止，您无法进行删除作业。"));
    // The button is disabled, but calling its handler directly gets past that; the handler itself
    // must leave the status alone.
    w->CancelCheckButtonClick();
    QCOMPARE(status(no), QString("已终止"));
    QCOMPARE(count("Select Count(*) From SalesSpeakforMasterTable"), 1);
}

// Saves two pictures of a filled order with a total of 65 and an advance of 20.
void TstFrmSalesSpeakfor::picture()
{
    auto w = open();
    saveNew(*w, {{"A1", "个", 5, 10}, {"A2", "块", 2, 7.5}}, 20, "银行");
    QVERIFY(w->grab().save(test::picturePath("kelvo_frmsalesspeakfor.png")));
    // Scrolled to the far right for the second picture, to show the last of the 23 columns.
    w->AGrid->horizontalScrollBar()->setValue(w->AGrid->horizontalScrollBar()->maximum());
    QVERIFY(w->grab().save(test::picturePath("kelvo_frmsalesspeakfor_right.png")));
}

KELVO_TEST_MAIN(TstFrmSalesSpeakfor)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmsalesspeakfor.moc"
