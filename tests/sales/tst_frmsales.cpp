// KELVO_DB_TEST
// The sales delivery on the document form frame, offscreen: the refusals of
// a save with their messages and focus, the stored rows of add, change and
// delete (line ids, ARQuantity under KeepARZhang and 审核时收款), line
// arithmetic and the money buttons, the delivered quantities of sales-order
// lines and a changed order, printing on a new database, CSV export and
// import, the assembly-number column, the customer box, stock reminders,
// 选单 through the order-line picker, one audit and cancel-audit with their
// refusals and the advance question, AutoCheck, and the picture.

#include "documentfixture.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "documents/documentform.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/matchlist.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/frmreportselect.h"
#include "sales/frmsales.h"
#include "sales/frmselectsalesspeakfor.h"
#include "screenfixture.h"
#include "dialogdriver.h"
#include "testdb.h"

#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using documents::DocumentForm;
using documents::DocumentLines;
using sales::TFrmSales;

namespace {

// The date open() logs in with. The order and advance rows the tests seed are dated 2030-01-10, a
// few days before it, and init() opens the months of the same year.
const QDate kToday(2030, 1, 15);

// One document line as a test writes it. It stays an aggregate so that tests can use brace lists
// such as {"A1", 5, 10, "SD0001", 11}. orderItm holds the EstItm of the order line (11 for the
// line order() seeds), not its Itm (1), and 0 means the line has no order link.
struct Line {
    QString item;
    double quantity, price;
    QString order = {};  // 订购单号
    int orderItm = 0;    // 订购项次
};

}  // namespace

// QtTest runs init() and cleanup() around each test function and again around each row of a
// data-driven one, so a row starts from the seeded master data and not from what the row before it
// stored. The fixture supplies the database, the recorded messages, the user and the directory the
// tests work with.
class TstFrmSales : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registeredScreen();
    void saveRefusals_data();
    void saveRefusals();
    void addChangeDelete();
    void changedElsewhereReloads();
    void arQuantity_data();
    void arQuantity();
    void lineArithmetic_data();
    void lineArithmetic();
    void moneyPanel();
    void orderQuantities();
    void orderChangedAfterPicking();
    void priceOfOrderLinesStaysOnQuantity();
    void printFindsTheShippedTemplate();
    void exportThenImportLosesOnlyTheOrderLinks();
    void assemblyNumberWithoutItsScreen();
    void enterChains();
    void customerBox_data();
    void customerBox();
    void stockReminders_data();
    void stockReminders();
    void pickedOrderLinesRaiseTheOrder();
    void f2KeepsOnePickerOpen();
    void picture();
    // Audit and cancel-audit.
    void auditAndCancelAudit();
    void auditRefusals();
    void receivedAtAuditWritesOffTheAdvance_data();
    void receivedAtAuditWritesOffTheAdvance();
    void autoCheckAfterSave_data();
    void autoCheckAfterSave();

private:
    std::unique_ptr<TFrmSales> open(const FormRights &rights = FormRights::all());
    void enterNew(TFrmSales &w, const QList<Line> &lines);
    void setLines(TFrmSales &w, const QList<Line> &lines);
    QString saveNew(TFrmSales &w, const QList<Line> &lines);
    void order(const QString &no, double quantity, double delivered);
    double delivered(const QString &order, int estItm);
    // "Itm|ItemNo|EstItm|SalesQuantity|ARQuantity|SalesSpeakforNo|SalesSpeakforItm" per stored line.
    QStringList detail(const QString &no);
    int count(const QString &sql) { return t->db().scalar(sql).toInt(); }
};

// A failure here makes QtTest skip the test functions, which need the directory for the program
// path, the ini file and the exported CSV.
void TstFrmSales::initTestCase() { QVERIFY(dir.isValid()); }

void TstFrmSales::init()
{
    // Many checks count or read whole tables without a Where clause, so they hold only while no
    // delivery is left over from an earlier test.
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
    // E09 has left (离职) and exists for the refusal of a person no longer employed. E01 and E02 are
    // the two employed ones the deliveries use.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D1', 'E02', '李四', '在职'), ('D1', 'E09', '王五', '离职')");
    // One supplier, one active customer and one disabled customer. The tax of 0 is what
    // customerBox() expects back from partnerTax() for KH01, against 13 for the customer it adds
    // itself.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, "
           "CustomerTax) Values ('GY01', '华东五金', 'HDWJ', '厂商', '正常', 0), "
           "('KH01', '零售客户', 'LSKH', '客户', '正常', 0), ('KH09', '停用客户', 'TYKH', '客户', '停用', 0)");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType, SEQ) Values ('普通发票', 1)");
    // The balance starts at 0, so the audit tests can compare it directly with the amount booked,
    // 10 or 30.
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('银行', 0)");
    test::seedExec(d, "Insert Into SalesCarTypeTable (SalesCarType) Values ('沪A-1')");
    // A1 has a second unit while A2 has one only, and their first units differ (个 and 块), which is
    // why a delivery with both shows no quantity total. A9 is disabled and serves the refusal of
    // an inactive item.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
           "EnabledFlag) Values ('A1', '螺丝', '个', '盒', 12, '否', '否', '正常'), "
           "('A2', '木板', '块', '', 1, '否', '否', '正常'), ('A9', '旧件', '个', '', 1, '否', '否', '停用')");
    test::openAllMonths(d, 2030);
    // Creates the user open() logs in. Its number is T01, which tests rely on when they seed
    // SalesSetTable and when they read SalesWorkUser.
    addUser();
    login().ExePath = dir.path() + "/";
    // The directory lasts for the whole run, so settings written to this file by one test would
    // otherwise be met by the next.
    QFile::remove(dir.filePath("kelvojxc.ini"));
}

void TstFrmSales::cleanup()
{
    // Both hooks are set through static or free functions and outlive the test that installed
    // them. They are cleared here and not at the end of the test because a failed check returns
    // from the test early, while cleanup() still runs.
    DocumentLines::setFileAsker({});
    // The hook of the print test captures a local counter by reference, so it must be gone before
    // anything else can print.
    report::setReportOutputHook({});
    closeDatabase();
}

std::unique_ptr<TFrmSales> TstFrmSales::open(const FormRights &rights)
{
    // The login state has to be in place before the screen is built. Tests that want other options
    // change login() after open(), since open() itself sets SalesStockinTax to false.
    LoginState &l = test::logInFor(*user, "FrmSales", rights, kToday, dir.path());
    l.SalesStockinTax = false;
    return test::showScreen<TFrmSales>();
}

// Replaces all lines of the grid. The cells are written directly instead of through commitCell(),
// the path the tests use for typed input, so amounts and totals have to be worked out explicitly
// at the end.
void TstFrmSales::setLines(TFrmSales &w, const QList<Line> &lines)
{
    w.AGrid->clearRows();
    w.AGrid->ensureRows(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        w.AGrid->setText(i, 1, lines[i].item);
        // A row with a blank item gets 块 and a discount of 100 too. The gap case of saveRefusals()
        // therefore has a row whose item is blank but whose other cells are not.
        w.AGrid->setText(i, 9, lines[i].item == "A1" ? "个" : "块");
        w.AGrid->setNumber(i, 10, lines[i].quantity);
        w.AGrid->setNumber(i, 11, lines[i].price);
        // The discount is the percentage that is charged: 100 is the full price, and 90 turns 2 ×
        // 10 into 18.
        w.AGrid->setNumber(i, 12, 100);
        w.AGrid->setNumber(i, 13, 0);
        w.AGrid->setText(i, TFrmSales::column(LineRole::SourceNo), lines[i].order);
        // An orderItm of 0 becomes blank text instead of "0", and a line saved that way has a null
        // SalesSpeakforItm, which detail() prints as "-".
        w.AGrid->setText(i, TFrmSales::column(LineRole::SourceLine),
                         lines[i].orderItm ? QString::number(lines[i].orderItm) : "");
    }
    // The line amounts come first because linesChanged() adds them up into the totals shown on the
    // form.
    w.lines()->recalcAll();
    w.linesChanged(0);
}

// Starts a new delivery with a valid header, so that a test only has to spoil or add the one thing
// it is about. Nothing is saved yet.
void TstFrmSales::enterNew(TFrmSales &w, const QList<Line> &lines)
{
    w.AddButtonClick();
    // A failed check in a helper returns from the helper only. The test is marked as failed but
    // goes on, so later failures in the same test may just follow from this one.
    QVERIFY(w.inEntry());
    w.DBEditEh1->setRecord("KH01", "零售客户");
    w.DBEditEh2->setRecord("E01", "张三");
    // The numbers of the boxes do not follow the order of the header: DBEditEh4 is the department
    // and DBEditEh3 the warehouse.
    w.DBEditEh4->setRecord("D1", "业务部");
    w.DBEditEh3->setRecord("W1", "总仓");
    setLines(w, lines);
}

// Enters and saves a delivery in one go and returns its number, or an empty string if the save was
// refused. Callers that depend on the stored delivery check for the empty string, and the reason
// of a refusal is left in msgs.
QString TstFrmSales::saveNew(TFrmSales &w, const QList<Line> &lines)
{
    enterNew(w, lines);
    if (!w.save())
        return {};
    return w.currentNumber();
}

// Seeds an audited order of KH01 with a single line of A1 at price 10. The parameter delivered is
// the quantity already delivered and hides the method of the same name in here.
void TstFrmSales::order(const QString &no, double quantity, double delivered)
{
    auto &d = t->db();
    test::seedExec(d, "Insert Into SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCheckStatus, "
           "SalesSpeakforCustomerNo, SalesSpeakforNote) Values (:n, '2030-01-10', '已审核', 'KH01', '')",
           {{"n", no}});
    // Itm is 1 but EstItm is 11 on purpose of telling them apart: a link stored or looked up by
    // the wrong one of the two would miss the line.
    test::seedExec(d, "Insert Into SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, SalesSpeakforQuantity, "
           "ItemUnitPrice, Discount, Rate, SalesSpeakforSalesQuantity, EstItm) "
           "Values (:n, 1, 'A1', '个', :q, 10, 100, 0, :r, 11)",
           {{"n", no}, {"q", quantity}, {"r", delivered}});
}

// Reads the delivered quantity kept on the order line, found by EstItm as the delivery's link is.
// A null result comes back as 0.
double TstFrmSales::delivered(const QString &order, int estItm)
{
    return t->db()
        .scalar("Select SalesSpeakforSalesQuantity From SalesSpeakforDetailTable Where SalesSpeakforNo = :n And "
                "EstItm = :e",
                {{"n", order}, {"e", estItm}})
        .toDouble();
}

// Turns the stored lines into short strings that one QCOMPARE can check in full. A first line of 2
// A1 without an order reads "1|A1|1|2|2||-": the order number is empty and the null order line
// shows as "-", which keeps it apart from a stored 0.
QStringList TstFrmSales::detail(const QString &no)
{
    // Sorting by Itm gives the lines in document order. EstItm may run differently after a change,
    // so it cannot stand in for the position.
    QSqlQuery q = t->db().exec("Select Itm, ItemNo, EstItm, SalesQuantity, ARQuantity, SalesSpeakforNo, "
                               "SalesSpeakforItm From SalesDetailTable Where SalesNo = :n Order By Itm",
                               {{"n", no}});
    QStringList out;
    while (q.next())
        out << QString("%1|%2|%3|%4|%5|%6|%7")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString())
                   .arg(q.value(2).toInt())
                   .arg(q.value(3).toDouble())
                   .arg(q.value(4).toDouble())
                   .arg(q.value(5).toString())
                   .arg(q.value(6).isNull() ? QString("-") : q.value(6).toString());
    return out;
}

void TstFrmSales::registeredScreen()
{
    // The lookup uses the name in lower case, while the object name checked below is FrmSales.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmsales");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmSales"));
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmSales"));
    QCOMPARE(w->windowTitle(), QString("销售出库单"));
    QCOMPARE(w->PrintButton->text(), QString("列印"));
    QCOMPARE(w->Label12->text(), QString("0/0"));
    // This caption, before a delivery is loaded, has an ASCII colon. The one shown after a load
    // has a full-width colon, as the later tests expect, so the two texts must not be merged into
    // one constant.
    QCOMPARE(w->Label19->text(), QString("审核状态:未审核"));
    QCOMPARE(w->AGrid->columnCount(), 26);
    QStringList titles;
    // Fixes the order of the columns from 16 on. Other tests use plain numbers for some of them,
    // such as column 16 for the order number in the focus of a refused save.
    for (int c = 16; c < 26; ++c)
        titles << w->AGrid->column(c).title;
    QCOMPARE(titles, QStringList({"订购单号", "订购项次", "客户订单", "项次", "对帐数量", "对帐单号", "返利", "拆组",
                                  "拆组单号", "备注信息"}));
    w->AddButtonClick();
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    QCOMPARE(w->ComboBox1->findText("普通发票") >= 0, true);
    QCOMPARE(w->edt_SalesCarType->findText("沪A-1") >= 0, true);
    QCOMPARE(w->edt_SalesWorkUser->text(), QString("测试员"));
    // The editable columns during an entry; 拆组单号 never.
    QVERIFY(w->AGrid->isColumnEditable(TFrmSales::column(LineRole::Rebate)));
    QVERIFY(w->AGrid->isColumnEditable(TFrmSales::column(LineRole::CustomerOrder)));
    QVERIFY(!w->AGrid->isColumnEditable(TFrmSales::column(LineRole::AssemblyNo)));
    QVERIFY(!w->AGrid->isColumnEditable(TFrmSales::column(LineRole::SourceNo)));
    // Lines of an order keep item and unit; lines on a statement their prices too.
    w->AGrid->ensureRows(2);
    // Row 0 becomes a line of an order and row 1 a line on a statement. isColumnEditable() above
    // answers for a whole column, mayEdit() for the single cell, depending on such links.
    w->AGrid->setText(0, 1, "A1");
    w->AGrid->setText(0, TFrmSales::column(LineRole::SourceNo), "SD1");
    w->AGrid->setText(1, 1, "A2");
    w->AGrid->setText(1, TFrmSales::column(LineRole::StatementNo), "XD1");
    QVERIFY(!w->lines()->mayEdit(0, 1));
    QVERIFY(!w->lines()->mayEdit(0, 9));
    QVERIFY(w->lines()->mayEdit(0, 10));
    QVERIFY(w->lines()->mayEdit(0, 11));
    // On the statement line everything that makes up the amount is locked: item, unit, quantity,
    // price, discount and rate. The note does not touch the amount and stays open.
    for (int c : {1, 9, 10, 11, 12, 13})
        QVERIFY(!w->lines()->mayEdit(1, c));
    QVERIFY(w->lines()->mayEdit(1, TFrmSales::column(LineRole::Note)));
}

// The refusals of 保存, before anything is written: message and focus.
void TstFrmSales::saveRefusals_data()
{
    // Each row names one fault that saveRefusals() builds into an otherwise valid delivery. An
    // empty message marks the one case that has to be saved, and an empty focus means the focus is
    // not checked.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("focus");    // object name, or "AGrid r,c"
    QTest::newRow("no customer") << "none" << "客户资料录入有误或当前客户已停用。" << "DBEditEh1";
    QTest::newRow("a supplier") << "supplier" << "客户资料录入有误或当前客户已停用。" << "DBEditEh1";
    QTest::newRow("disabled customer") << "disabled" << "客户资料录入有误或当前客户已停用。" << "DBEditEh1";
    QTest::newRow("person left") << "person" << "经办人资料录入有误或当前经办人已离职。" << "DBEditEh2";
    QTest::newRow("no warehouse") << "warehouse" << "仓库资料录入有误，请您重新录入。" << "DBEditEh3";
    QTest::newRow("received, no account") << "account" << "收款帐号不可为空。" << "ComboBox3";
    QTest::newRow("received 0") << "zero" << "收款金额录入有误，请您重新录入。" << "DBNumberEditEh3";
    // The limit is 25 − 5 = 20. This case receives 20.01 and is refused, the next one exactly 20
    // and is saved, so the pair pins the comparison to "greater than".
    QTest::newRow("received above total - discount")
        << "above" << "收款金额不可大于本单总额减优惠金额，请您重新录入。" << "DBNumberEditEh3";
    QTest::newRow("received equal to total - discount") << "equal" << "" << "";
    // The amount received is the valid 20 here, so the statement number on the second line is the
    // only reason left for a refusal.
    QTest::newRow("received with a statement line")
        << "statement" << "当前单据已产生过对帐单，无法在审核时收取帐款。" << "";
    QTest::newRow("inactive item") << "inactive" << "编号为【A9】的商品资料录入有误，可能是已被停用。" << "AGrid 1,1";
    QTest::newRow("item deleted meanwhile")
        << "deleted" << "编号为【A2】的商品资料不存在，可能已被删除，请您重新录入。" << "AGrid 1,1";
    // The message carries the item number of the faulty row, which is blank here, hence the empty
    // brackets. Row 1 is the gap, counted from 0.
    QTest::newRow("empty row between lines") << "gap" << "编号为【】的商品资料录入有误，可能是已被停用。"
                                             << "AGrid 1,1";
    // The message counts lines from 1 while the focus counts rows from 0, so both point at the
    // first line.
    QTest::newRow("order required") << "must" << "第【1】项商品未指定销售订单号！" << "AGrid 0,16";
}

void TstFrmSales::saveRefusals()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto w = open();
    // Set after open() and in the login state alone. Unlike the options of other tests it is not
    // written to the database with storeLoginOptions(), and the save refuses all the same.
    if (fault == "must")
        login().MustSalesSpeakfor = true;
    enterNew(*w, {{"A1", 2, 10}, {"A2", 1, 5}});  // total 25
    w->setNumber("DBNumberEditEh5", 5);          // receives at most 20
    // Cleared so that the count of one message at the end covers the save and nothing from the
    // entry before it.
    msgs->clear();
    if (fault == "none")
        w->DBEditEh1->clearRecord();
    else if (fault == "supplier")
        w->DBEditEh1->setRecord("GY01", "华东五金");
    else if (fault == "disabled")
        w->DBEditEh1->setRecord("KH09", "停用客户");
    else if (fault == "person")
        w->DBEditEh2->setRecord("E09", "王五");
    else if (fault == "warehouse")
        w->DBEditEh3->clearRecord();
    else if (fault == "account") {
        // Entering an amount ticks the pay-at-audit box by itself, as the check before the save
        // shows. Only the account is then missing.
        w->setNumber("DBNumberEditEh3", 5);
        w->ComboBox3->setCurrentIndex(-1);
    } else if (fault == "zero") {
        // The reverse case: the box is ticked by hand and the account chosen, while the amount
        // stays 0.
        w->CheckBox1->setChecked(true);
        w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
    } else if (fault == "above" || fault == "equal" || fault == "statement") {
        w->setNumber("DBNumberEditEh3", fault == "above" ? 20.01 : 20);
        w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
        if (fault == "statement")
            w->AGrid->setText(1, TFrmSales::column(LineRole::StatementNo), "XD0001");
    } else if (fault == "inactive")
        w->AGrid->setText(1, 1, "A9");
    else if (fault == "deleted")
        test::seedExec(t->db(), "Delete From ItemTable Where ItemNo = 'A2'");
    else if (fault == "gap") {
        // The total is still 25 with the gap, because the blank row adds 0 × 0, so no check on the
        // money can get in the way.
        setLines(*w, {{"A1", 2, 10}, {"", 0, 0}, {"A2", 1, 5}});
    }
    // Checks the setup before the save. The box is ticked in the cases that touch the payment and
    // unticked in the rest, so a refusal cannot come from a payment left on by accident.
    QCOMPARE(w->CheckBox1->isChecked(), fault == "zero" || fault == "above" || fault == "equal" ||
                                            fault == "account" || fault == "statement");
    // Taken after the fault is built in. Comparing the full rows, not just their number, also
    // shows a write that was made and only partly taken back.
    const QStringList before = test::tablesRows(t->db(), {"SalesMasterTable", "SalesDetailTable"});
    const bool saved = w->save();
    QCOMPARE(saved, message.isEmpty());
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), saved ? 1 : 0);
    if (saved) {
        QVERIFY(msgs->messages.isEmpty());
        // The amount accepted at the limit is stored as entered, 20 of a total of 25 with a
        // discount of 5.
        QCOMPARE(t->db().scalar("Select SalesPaymentPrice From SalesMasterTable").toDouble(), 20.0);
        return;
    }
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(w->inEntry());
    QCOMPARE(test::tablesRows(t->db(), {"SalesMasterTable", "SalesDetailTable"}), before);
    if (focus.startsWith("AGrid")) {
        // Cuts off "AGrid " with its blank, so "AGrid 0,16" leaves "0,16": row 0, column 16.
        const QStringList rc = focus.mid(6).split(',');
        QCOMPARE(w->AGrid->currentLine(), rc[0].toInt());
        QCOMPARE(w->AGrid->currentColumn(), rc[1].toInt());
    } else if (!focus.isEmpty()) {
        QWidget *target = w->findChild<QWidget *>(focus);
        QVERIFY(target);
        // Asks the form for its focus child, which Qt keeps even while the window is not active,
        // as may be the case offscreen. A composite box can pass the focus on to an editor inside
        // it, so a descendant of the expected widget counts as well.
        QWidget *f = w->focusWidget();
        QVERIFY2(f == target || target->isAncestorOf(f), qPrintable(f ? f->objectName() : QString("none")));
    }
    QCOMPARE(msgs->messages.size(), 1);
}

// Add, change and delete with the stored rows: the header's fields, line
// ids kept by a change (a new line gets the highest + 1), the lines gone
// with the delete.
void TstFrmSales::addChangeDelete()
{
    auto w = open();
    enterNew(*w, {{"A1", 2, 10}, {"A2", 1, 5}, {"A1", 1, 10}});
    w->edt_SalesCarType->setCurrentIndex(w->edt_SalesCarType->findText("沪A-1"));
    w->edt_SalesSHPerson->setRecord("E02", "李四");
    w->edt_SalesDHPerson->setRecord("E01", "张三");
    // The quote and the percent sign would break or alter a statement the text was pasted into, so
    // getting them back unchanged shows they were handled as data.
    w->Edit5->setText("摘要'%");
    // Marks the first line for the rebate total. Only its amount of 2 × 10 shows up there, which
    // is the 20.00 expected below out of a total of 35.
    w->AGrid->setText(0, TFrmSales::column(LineRole::Rebate), "Y");
    w->AGrid->setText(0, TFrmSales::column(LineRole::CustomerOrder), "PO-7");
    w->linesChanged(0);
    QCOMPARE(w->DBNumberEditEh7->text(), QString("20.00"));
    QVERIFY(w->save());
    const QString no = w->currentNumber();
    QVERIFY(no.startsWith("XC"));
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit1->text(), no);
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    // For new lines Itm and EstItm run alike from 1. Item A1 appears twice and stays two lines, so
    // lines are not merged by item.
    QCOMPARE(detail(no), QStringList({"1|A1|1|2|2||-", "2|A2|2|1|1||-", "3|A1|3|1|1||-"}));
    {
        QSqlQuery q = t->db().exec("Select SalesStatus, SalesCustomerNo, SalesPerson, SalesDept, SalesWarehouseNo, "
                                   "SalesCarType, SalesSHPerson, SalesDHPerson, SalesSummary, SalesTotalQuantity, "
                                   "SalesTotalPrice, SalesTotalFLPrice, SalesWorkUser From SalesMasterTable");
        QVERIFY(q.next());
        QStringList got;
        for (int i = 0; i < 13; ++i)
            got << q.value(i).toString();
        // The totals are 2 + 1 + 1 = 4 for the quantity, 20 + 5 + 10 = 35 for the price and 20 for
        // the rebate line. The values stand in the order of the select list, so a field added
        // there has to be added here and in the loop limit.
        QCOMPARE(got, QStringList({"未审核", "KH01", "E01", "D1", "W1", "沪A-1", "E02", "E01", "摘要'%", "4", "35",
                                   "20", "T01"}));
        QCOMPARE(t->db().scalar("Select SalesFLPrice From SalesDetailTable Where Itm = 1").toString(), QString("Y"));
        QCOMPARE(t->db().scalar("Select CustomerOrderNo From SalesDetailTable Where Itm = 1").toString(),
                 QString("PO-7"));
    }
    // The loaded delivery shows the stored header again.
    QCOMPARE(w->edt_SalesSHPerson->text(), QString("李四"));
    QCOMPARE(w->edt_SalesCarType->currentText(), QString("沪A-1"));
    QCOMPARE(w->AGrid->text(2, TFrmSales::column(LineRole::EstimateLine)), QString("3"));

    // A change: the first line removed, a line added at the end.
    w->EditButtonClick();
    QVERIFY(w->inEntry());
    QCOMPARE(w->Label12->text(), QString("修改状态"));
    // deleteRow() works on the current line, so the cursor is put on the first one before it is
    // called.
    w->AGrid->moveToCell(0, 1);
    w->lines()->deleteRow();
    // Two lines are left at rows 0 and 1, and the new one goes to row 2. The row has to exist
    // before its cells are set.
    w->AGrid->ensureRows(3);
    w->AGrid->setText(2, 1, "A2");
    w->AGrid->setText(2, 9, "块");
    w->AGrid->setNumber(2, 10, 4);
    w->AGrid->setNumber(2, 11, 5);
    w->AGrid->setNumber(2, 12, 100);
    w->lines()->recalcAll();
    msgs->clear();
    QVERIFY(w->save());
    QVERIFY(msgs->messages.isEmpty());
    // Itm is numbered again from 1, while the kept lines hold on to EstItm 2 and 3. The new line
    // gets 3 + 1 = 4, and the 1 of the removed line is not given out again, so a reference to it
    // cannot end up on another line.
    QCOMPARE(detail(no), QStringList({"1|A2|2|1|1||-", "2|A1|3|1|1||-", "3|A2|4|4|4||-"}));

    // 删除 asks, then the delivery and its lines are gone.
    msgs->answer(false);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要进行删除作业吗？"));
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), 1);
    // The refusal set above held for one question only. This second click is asked again and goes
    // through without a prepared answer.
    w->DeleteButtonClick();
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From SalesDetailTable"), 0);
    QCOMPARE(w->Label12->text(), QString("0/0"));

    // An audited delivery is neither changed nor deleted.
    const QString no2 = saveNew(*w, {{"A1", 1, 10}});
    // The status is written by SQL instead of by an audit, so this part depends on the status
    // alone and not on stock or receivables.
    test::seedExec(t->db(), "Update SalesMasterTable Set SalesStatus = '已审核'");
    // The form still shows the delivery as it was saved. It has to load it again to know the new
    // status.
    w->reopenOn(no2);
    msgs->clear();
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被审核，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已审核，您无法进行删除作业。"));
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), 1);
}

// A delivery changed by another workstation since it was shown: the change
// and the delete are refused and the stored delivery is shown.
void TstFrmSales::changedElsewhereReloads()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", 2, 10}});
    QVERIFY(!no.isEmpty());
    w->EditButtonClick();
    // The 7 is the change that has to be lost: after the refused save the stored line still has
    // its quantity of 2.
    w->AGrid->setNumber(0, 10, 7);
    // Stands in for the other workstation. It changes the header row between the start of the
    // change and the save, which is enough even though the line edited here was not touched.
    test::seedExec(t->db(), "Update SalesMasterTable Set SalesNote = 'elsewhere'");
    msgs->clear();
    QVERIFY(!w->save());
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // The refused change ends the entry, unlike a refusal for faulty input, which leaves it open.
    // What the user typed no longer fits the stored delivery.
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("elsewhere"));
    QCOMPARE(detail(no), QStringList({"1|A1|1|2|2||-"}));

    // The refused save has loaded the current delivery, so a second outside change is needed for
    // the delete to meet an outdated one.
    test::seedExec(t->db(), "Update SalesMasterTable Set SalesNote = 'again'");
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), 1);
    QCOMPARE(w->Edit4->text(), QString("again"));
}

// ARQuantity as stored: KeepARZhang × 审核时收款 × add / change. Line 1 of
// a changed delivery is on a statement (ARNo "XD1", ARQuantity 1.5).
void TstFrmSales::arQuantity_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("received");
    QTest::addColumn<bool>("change");
    // The lines have the quantities 2 and 3, so "2|3" means the full quantity is on account and
    // "0|0" that none is.
    QTest::addColumn<QString>("expected");  // ARQuantity of line 1, line 2
    QTest::newRow("no KeepARZhang, add") << false << false << false << "2|3";
    QTest::newRow("no KeepARZhang, received, add") << false << true << false << "2|3";
    QTest::newRow("KeepARZhang, received, add") << true << true << false << "2|3";
    QTest::newRow("KeepARZhang, add") << true << false << false << "0|0";
    QTest::newRow("no KeepARZhang, change") << false << false << true << "2|3";
    QTest::newRow("KeepARZhang, received, change") << true << true << true << "2|3";
    QTest::newRow("KeepARZhang, change") << true << false << true << "1.5|0";
}

void TstFrmSales::arQuantity()
{
    QFETCH(bool, keep);
    QFETCH(bool, received);
    QFETCH(bool, change);
    QFETCH(QString, expected);
    auto w = open();
    login().KeepARZhang = keep;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enterNew(*w, {{"A1", 2, 10}, {"A2", 3, 5}});
    // In the change cases the first save goes without a payment. The amount is entered only during
    // the change, so that the change itself has to move the stored quantities.
    if (received && !change) {
        w->setNumber("DBNumberEditEh3", 10);
        w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
    }
    QVERIFY(w->save());
    const QString no = w->currentNumber();
    if (change) {
        // Only without a payment: a delivery with a line on a statement refuses to receive money
        // at audit, as the statement case of saveRefusals() shows, so both together could not be
        // saved.
        if (!received)
            test::seedExec(t->db(), "Update SalesDetailTable Set ARNo = 'XD1', ARQuantity = 1.5 Where Itm = 1");
        // Loads the statement number just written into the grid and picks up the current state of
        // the row, so the change is not refused as changed elsewhere.
        w->reopenOn(no);
        w->EditButtonClick();
        if (received) {
            w->setNumber("DBNumberEditEh3", 10);
            w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
        }
        QVERIFY(w->save());
    }
    QSqlQuery q = t->db().exec("Select ARQuantity From SalesDetailTable Where SalesNo = :n Order By Itm", {{"n", no}});
    QStringList got;
    while (q.next())
        got << QString::number(q.value(0).toDouble());
    QCOMPARE(got.join('|'), expected);
}

// Tax and amount of a line, prices with and without tax; 去零头.
void TstFrmSales::lineArithmetic_data()
{
    QTest::addColumn<bool>("taxIncluded");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("amount");
    // 2 × 113 = 226 already contains the tax: 226 × 13 / 113 = 26, and the amount stays 226.
    QTest::newRow("prices include tax") << true << "26.00" << "226.00";
    // 226 is the net value here: 226 × 0.13 = 29.38 is added on top, which makes 255.38.
    QTest::newRow("tax on top") << false << "29.38" << "255.38";
}

void TstFrmSales::lineArithmetic()
{
    QFETCH(bool, taxIncluded);
    QFETCH(QString, tax);
    QFETCH(QString, amount);
    auto w = open();
    // Must come after open(), which sets this option to false and would undo it.
    login().SalesStockinTax = taxIncluded;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enterNew(*w, {{"A1", 2, 113}});
    // setLines() has left a rate of 0, so the line is worked out again with 13 before its tax can
    // be checked.
    w->AGrid->setNumber(0, 13, 13);
    w->lines()->recalcRow(0);
    w->linesChanged(0);
    QCOMPARE(w->AGrid->text(0, 14), tax);
    QCOMPARE(w->AGrid->text(0, 15), amount);
    QCOMPARE(w->DBNumberEditEh4->text(), tax);
    QCOMPARE(w->DBNumberEditEh2->text(), amount);
    QCOMPARE(w->DBNumberEditEh6->text().remove(',').toDouble(), amount.toDouble() - tax.toDouble());
}

// 去零头, 全收 and the pay-at-audit box; with AutoPayment the amount
// received follows the total.
void TstFrmSales::moneyPanel()
{
    // Stored before the form opens and for T01, the user open() logs in. AutoPayment is what fills
    // in the account and the amount without any entry in the test.
    test::seedExec(t->db(), "Insert Into SalesSetTable (UserNo, AutoPayment, DefaultAccountName, DefaultRowCount, AutoStock) "
                 "Values ('T01', 1, '银行', 1, 0)");
    auto w = open();
    enterNew(*w, {{"A1", 1, 1234.56}});
    QVERIFY(w->CheckBox1->isChecked());
    QCOMPARE(w->ComboBox3->currentText(), QString("银行"));
    QCOMPARE(w->DBNumberEditEh3->text(), QString("1,234.56"));
    // Takes the fraction of the total as the discount: 1,234.56 leaves 0.56.
    w->SpeedButton2->click();
    QCOMPARE(w->DBNumberEditEh5->text(), QString("0.56"));
    QCOMPARE(w->DBNumberEditEh3->text(), QString("1,234.56"));  // not recomputed by 去零头
    // Sets the amount received to what is left to pay, 1,234.56 − 0.56 = 1,234.00.
    w->SpeedButton1->click();
    QCOMPARE(w->DBNumberEditEh3->text(), QString("1,234.00"));
    // The quantity moves the amount received along with the total.
    w->AGrid->setNumber(0, 10, 2);
    w->lines()->recalcRow(0);
    w->linesChanged(0);
    // 2 × 1,234.56 = 2,469.12 less the discount of 0.56. The discount itself is not worked out
    // again for the new total.
    QCOMPARE(w->DBNumberEditEh3->text(), QString("2,468.56"));
    // Unticking the box drops account and amount; 0 unticks it.
    w->CheckBox1->click();
    QVERIFY(!w->CheckBox1->isChecked());
    // An index of -1 is no account at all, the same state the account case of saveRefusals() sets
    // by hand.
    QCOMPARE(w->ComboBox3->currentIndex(), -1);
    QCOMPARE(w->number("DBNumberEditEh3"), 0.0);
    // Typing an amount works on the box in the other direction: 5 ticks it and 0 unticks it, so
    // box and amount cannot contradict each other.
    w->DBNumberEditEh3->setText("5");
    QVERIFY(w->CheckBox1->isChecked());
    w->DBNumberEditEh3->setText("0");
    QVERIFY(!w->CheckBox1->isChecked());
    // A delivery saved with nothing received loads unticked.
    w->setNumber("DBNumberEditEh5", 0);
    QVERIFY(w->save());
    QVERIFY(!w->CheckBox1->isChecked());
}

// Delivered quantities of the order line: 5 delivered by a new delivery,
// changed to 8 of 10 (passes DontSalesSpeakforQuantity), 12 refused, the
// delete gives all back.
void TstFrmSales::orderQuantities()
{
    // An order of 10 with nothing delivered, so the delivered quantity read back is the delivery's
    // own share.
    order("SD0001", 10, 0);
    auto w = open();
    login().DontSalesSpeakforQuantity = true;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enterNew(*w, {{"A1", 5, 10, "SD0001", 11}});
    // 选单 would note the version of the order here. The lines are entered directly in this test, so
    // the version is supplied by hand for the save to compare.
    w->setProperty(sales::kOrderRowVersionsProperty,
                   QVariantMap{{"SD0001", currentRowVersion(t->db(), "SalesSpeakforMasterTable", "SalesSpeakforNo",
                                                            "SD0001")}});
    QVERIFY(w->save());
    const QString no = w->currentNumber();
    QCOMPARE(delivered("SD0001", 11), 5.0);
    QCOMPARE(detail(no), QStringList({"1|A1|1|5|5|SD0001|11"}));
    // The order's row version moved on.
    QVERIFY(w->property(sales::kOrderRowVersionsProperty).toMap().isEmpty());

    w->EditButtonClick();
    // The order line already counts the 5 of this same delivery. They must be left out of the
    // comparison: 8 is within 10, while 5 + 8 = 13 would be refused.
    w->AGrid->setNumber(0, 10, 8);
    w->lines()->recalcRow(0);
    QVERIFY(w->save());
    QCOMPARE(delivered("SD0001", 11), 8.0);

    w->EditButtonClick();
    // Above the ordered 10 even after the delivery's own 8 are taken out, so this one has to be
    // refused, with the cursor on the quantity and the stored 8 unchanged.
    w->AGrid->setNumber(0, 10, 12);
    msgs->clear();
    QVERIFY(!w->save());
    QCOMPARE(msgs->last(), QString("第【1】项商品出库数量不可大于订购数量！"));
    QCOMPARE(w->AGrid->currentColumn(), 10);
    QVERIFY(w->inEntry());
    QCOMPARE(delivered("SD0001", 11), 8.0);
    QCOMPARE(detail(no), QStringList({"1|A1|1|8|8|SD0001|11"}));
    // The refused save leaves the entry open with the 12 in the grid. It is dropped before the
    // stored delivery is loaded for the delete.
    w->CancelButtonClick();

    w->reopenOn(no);
    w->DeleteButtonClick();
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), 0);
    // The whole 8 goes back to the order, not just the 5 of the first save.
    QCOMPARE(delivered("SD0001", 11), 0.0);
}

// The order was changed after 选单 took its lines: the save is refused
// and nothing is written.
void TstFrmSales::orderChangedAfterPicking()
{
    order("SD0001", 10, 0);
    auto w = open();
    enterNew(*w, {{"A1", 5, 10, "SD0001", 11}});
    // Read before the update that follows, so the form holds a version that is out of date by the
    // time it saves.
    w->setProperty(sales::kOrderRowVersionsProperty,
                   QVariantMap{{"SD0001", currentRowVersion(t->db(), "SalesSpeakforMasterTable", "SalesSpeakforNo",
                                                            "SD0001")}});
    // A changed note is enough for the refusal. Neither the quantity nor the price of the order
    // line has moved.
    test::seedExec(t->db(), "Update SalesSpeakforMasterTable Set SalesSpeakforNote = 'changed'");
    msgs->clear();
    QVERIFY(!w->save());
    QCOMPARE(msgs->last(), QString("由于您所选中的订单已被其它用户更改，本单无法进行保存！"));
    QVERIFY(w->inEntry());
    QCOMPARE(count("Select Count(*) From SalesMasterTable"), 0);
    QCOMPARE(delivered("SD0001", 11), 0.0);
}

// Under the price policy a typed quantity asks for the price again, but
// not on a line drawn from an order.
void TstFrmSales::priceOfOrderLinesStaysOnQuantity()
{
    auto w = open();
    login().SalesUnitPrice = true;
    // Two equal lines that differ only in the order link. No order SD0001 is seeded, so the link
    // on the line is what counts, and nothing is saved in this test.
    enterNew(*w, {{"A1", 5, 12.34, "SD0001", 11}, {"A1", 5, 12.34}});
    // commitCell() takes the path of typed input, which asks for the price. Setting the number
    // directly, as setLines() does, would not test it.
    QVERIFY(w->AGrid->commitCell(0, 10, "3"));
    QVERIFY(w->AGrid->commitCell(1, 10, "3"));
    QCOMPARE(w->AGrid->number(0, 11).value_or(0), 12.34);
    // The expected price comes from the same function, called with the new quantity of 3, so the
    // test does not repeat the price rules themselves.
    QCOMPARE(w->AGrid->number(1, 11).value_or(-1), GetSalesUnitPrice(t->db(), "KH01", "A1", "个", 3, kToday, SalesPriceOptions::fromLogin(login())));
    // Makes the comparison above meaningful: if the price found were also 12.34, an untouched line
    // would pass as well.
    QVERIFY(w->AGrid->number(1, 11).value_or(-1) != 12.34);
}

// 列印 on a new database: the report manager of the group "销售单" finds the
// shipped template; with SalesItemInOut the assembly view RSales1.
void TstFrmSales::printFindsTheShippedTemplate()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", 2, 10}});
    QVERIFY(!no.isEmpty());
    int printed = 0;
    // Counts the outputs in place of a look at a printer. It refers to the local counter, so
    // cleanup() has to remove it.
    report::setReportOutputHook([&printed](report::ReportAction, report::ReportEngine *, report::TFrmReportDesigner *,
                                           const report::PrinterSettings &) {
        ++printed;
        return true;
    });
    for (const bool assembly : {false, true}) {
        login().SalesItemInOut = assembly;
        test::DialogDriver driver;
        QStringList got;
        // Installed before the print command, since the command does not return while its dialog
        // is open. Seven values are noted: the six settings of the report and the number of
        // templates found.
        driver.onDialog([&got](QDialog *d) {
            auto *m = qobject_cast<report::TFrmReportSelect *>(d);
            if (m) {
                got << m->ReportType << QString::number(m->EditFlag) << m->TableName << m->AppFieldName << m->AppNo
                    << m->SortField << QString::number(m->ListBox1->count());
                if (m->ListBox1->count() > 0) {
                    // The template has to be the current one before the button is pressed, because
                    // a new database gives no earlier choice to fall back on.
                    m->ListBox1->setCurrentRow(0);
                    m->SpeedButton1Click();
                }
            }
            d->reject();
        });
        w->PrintButton->trigger();
        QVERIFY(driver.done());
        // The assembly view lists the parts below each line, so its sort order has RItm as a third
        // key. Number field and group are the same in both passes.
        QCOMPARE(got.mid(0, 6), assembly ? QStringList({"销售单", "1", "RSales1", "SalesNo", no, "SalesNo,Itm,RItm"})
                                         : QStringList({"销售单", "1", "RSales", "SalesNo", no, "SalesNo,Itm"}));
        // If the expected dialog did not appear, value(6) gives an empty string, which reads as 0
        // and fails here instead of reaching past the end of the list.
        QVERIFY(got.value(6).toInt() > 0);
    }
    // One output for each of the two passes.
    QCOMPARE(printed, 2);
}

// Lines exported and imported into a new delivery: all kept but the order
// links; the totals are the column sums.
void TstFrmSales::exportThenImportLosesOnlyTheOrderLinks()
{
    auto w = open();
    // The order link is only text in the grid here. The delivery is cancelled and not saved, so no
    // order has to exist.
    enterNew(*w, {{"A1", 2, 10, "SD0001", 11}, {"A2", 3, 5}});
    // A discount other than the usual 100 shows that the column really travels through the file.
    // It makes the total 18 + 15 = 33.
    w->AGrid->setNumber(0, 12, 90);
    // The comma is also a separator in the file, so the note comes back whole only if it is quoted
    // on export and read accordingly.
    w->AGrid->setText(1, TFrmSales::column(LineRole::Note), "备注,有逗号");
    w->lines()->recalcAll();
    w->linesChanged(0);
    const QString file = dir.filePath("lines.csv");
    // Answers the file question for the export and for the import alike, so both use the same
    // file. The name is captured by value because the asker is kept outside this function.
    DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    w->lines()->exportLines();
    QVERIFY(QFile::exists(file));
    // Cancelling and starting a new delivery removes the entered lines, so what is checked
    // afterwards can only come from the file.
    w->CancelButtonClick();
    w->AddButtonClick();
    msgs->clear();
    w->lines()->importLines();
    QCOMPARE(msgs->last(), QString("导入时请注意核对价格是否有误，确定要将外部数据导入到表格明细中吗？"));
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(w->AGrid->number(0, 12).value_or(0), 90.0);
    QCOMPARE(w->AGrid->text(0, TFrmSales::column(LineRole::SourceNo)), QString());
    QCOMPARE(w->AGrid->text(0, TFrmSales::column(LineRole::SourceLine)), QString());
    QCOMPARE(w->AGrid->text(1, TFrmSales::column(LineRole::Note)), QString("备注,有逗号"));
    QCOMPARE(w->DBNumberEditEh1->text(), QString());  // lines of two units: no quantity total
    QCOMPARE(w->DBNumberEditEh2->text(), QString("33.00"));
}

// 拆组单号 opens the assembly document by double-click; without that
// screen (or the right to use it) nothing happens.
void TstFrmSales::assemblyNumberWithoutItsScreen()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", 2, 10}});
    // Written by SQL, since the column is not editable in the grid. Without a Where it marks the
    // one stored line.
    test::seedExec(t->db(), "Update SalesDetailTable Set SalesItemInOutNo = 'CZ0001'");
    w->reopenOn(no);
    QCOMPARE(w->AGrid->text(0, TFrmSales::column(LineRole::AssemblyNo)), QString("CZ0001"));
    msgs->clear();
    // The signal is emitted directly, which spares the test from working out where the cell lies
    // on the screen.
    emit w->AGrid->cellDoubleClicked(0, TFrmSales::column(LineRole::AssemblyNo));
    QVERIFY(msgs->messages.isEmpty());
    QVERIFY(!w->inEntry());
}

// Enter moves along the header, the money panel and the delivery fields;
// the header's last editor enters the grid.
void TstFrmSales::enterChains()
{
    auto w = open();
    w->AddButtonClick();
    QApplication::setActiveWindow(w.get());
    // Each list is one path in the order Return follows. The lists are separate: the step from the
    // last field of one to the next list is not tested, apart from the header's step into the
    // grid.
    const QList<QStringList> chains = {
        {"edt_SalesAddress", "edt_SalesContact", "edt_SalesPhone", "edt_SalesFax", "DBEditEh3", "ComboBox1", "Edit2",
         "edt_EndDate", "Edit3", "Edit5", "Edit4"},
        {"ComboBox2", "DBNumberEditEh5", "ComboBox3", "DBNumberEditEh3"},
        {"edt_SalesCarType", "edt_SalesSHPerson", "edt_SalesDHPerson"},
    };
    for (const QStringList &chain : chains) {
        w->field(chain.first())->setFocus();
        // The focus is set once, on the first field. Each Return must carry it one further, and
        // the last field gets none here because it has no successor in its list.
        for (int i = 0; i + 1 < chain.size(); ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(w->field(chain[i]), &press);
            QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), chain[i + 1]);
        }
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->Edit4, &press);
    // Edit4 ends the header, and Return there goes to the item column of the first line, where the
    // entry of goods begins.
    QCOMPARE(w->AGrid->currentLine(), 0);
    QCOMPARE(w->AGrid->currentColumn(), 1);
}

// The customer box: number or mnemonic, an exact number among several,
// the match list; suppliers and disabled customers are not found. A found
// customer shows its balances, none zeroes them.
void TstFrmSales::customerBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("matchListRow");  // -1: no match list expected; -2: expected and cancelled
    QTest::addColumn<QString>("number");
    // The mnemonic is stored as LSKH and typed in lower case, so the search must ignore case.
    QTest::newRow("one by mnemonic") << "lskh" << -1 << "KH01";
    // KH01 is also the beginning of KH011, so two customers match. The exact number wins without a
    // question.
    QTest::newRow("several, one exact number") << "KH01" << -1 << "KH01";
    // KH0 matches KH01 and KH011 but is equal to neither, so the list opens. Row 1, counted from
    // 0, is KH011.
    QTest::newRow("several, match list") << "KH0" << 1 << "KH011";
    QTest::newRow("several, match list cancelled") << "KH0" << -2 << "";
    QTest::newRow("supplier only") << "GY01" << -1 << "";
    QTest::newRow("disabled customer") << "KH09" << -1 << "";
    // Taken as a wildcard, the sign would match several customers and open the list. No list and
    // no customer means it was searched for as a plain character.
    QTest::newRow("LIKE wildcard typed") << "%" << -1 << "";
}

void TstFrmSales::customerBox()
{
    QFETCH(QString, typed);
    QFETCH(int, matchListRow);
    QFETCH(QString, number);
    auto &d = t->db();
    // This customer is a supplier as well, which must not exclude it, unlike GY01, which is a
    // supplier only. Its tax of 13 shows that partnerTax() follows the customer chosen.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, "
           "CustomerTax) Values ('KH011', '零售客户二', 'LSKE', '客户/厂商', '正常', 13)");
    // Two different advances, 200 and 7, so the balance shown also tells whose it is.
    test::seedExec(d, "Insert Into AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptPrice) Values "
           "('XS0001', '2030-01-10', 'KH01', '预收款', 200), ('XS0002', '2030-01-10', 'KH011', '预收款', 7)");
    test::seedExec(d, "Insert Into CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerAcceptPrice, CustomerAcceptOkPrice, "
           "CustomerAcceptNoPrice) Values ('KH01', 'XC0', 100, 40, 60)");
    auto w = open();
    w->AddButtonClick();
    // Both balances start at 1, so a zero found later was written by the lookup and was not just
    // the initial state.
    w->setNumber("edt_YSK", 1);
    w->setNumber("edt_ISK", 1);
    test::DialogDriver driver;
    if (matchListRow >= 0)
        driver.onDialog([matchListRow](QDialog *dlg) {
            auto *list = qobject_cast<ui::TMatchList *>(dlg);
            QVERIFY(list);
            // Two rows, although three customer numbers start with KH0: the disabled KH09 is left
            // out of the list too.
            QCOMPARE(list->DBGridEh1->model()->rowCount(), 2);
            list->DBGridEh1->setFocus();
            list->CurrentRow = -1;
            list->DBGridEh1->setCurrentRow(matchListRow);
            list->SelectButtonClick();
        });
    else if (matchListRow == -2)
        driver.reject();
    // The box is entered, filled and left as a user would do it, so that leaving it triggers the
    // search.
    w->DBEditEh1->enter();
    w->DBEditEh1->setText(typed);
    w->DBEditEh1->leave();
    QVERIFY(driver.done());
    QCOMPARE(w->DBEditEh1->Hint(), number);
    QCOMPARE(w->edt_YSK->text(), number == "KH01" ? QString("200.00") : number.isEmpty() ? "0.00" : "7.00");
    // Only KH01 has an open receivable, 60 of 100 still to be paid. KH011 shows 0.00 although it
    // has an advance.
    QCOMPARE(w->edt_ISK->text(), number == "KH01" ? QString("60.00") : QString("0.00"));
    QCOMPARE(w->partnerTax(), number == "KH011" ? 13.0 : 0.0);
}

// Stock reminders of item entry: on without a settings row (and with
// AutoStock), off with a row without it; an assembled line per part.
void TstFrmSales::stockReminders_data()
{
    QTest::addColumn<QString>("settings");  // "": no row; "0" / "1": AutoStock
    QTest::newRow("no settings row") << "";
    QTest::newRow("AutoStock") << "1";
    QTest::newRow("AutoStock off") << "0";
}

void TstFrmSales::stockReminders()
{
    QFETCH(QString, settings);
    auto &d = t->db();
    if (!settings.isEmpty())
        test::seedExec(d, "Insert Into SalesSetTable (UserNo, AutoStock, DefaultRowCount) Values ('T01', :a, 1)",
               {{"a", settings.toInt()}});
    // A3 is a third part for the assembly, S1 is a service without stock, and K1 is an assembled
    // item made of parts.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
           "EnabledFlag) Values ('A3', '铁钉', '个', '', 1, '否', '否', '正常'), "
           "('S1', '安装', '次', '', 1, '是', '否', '正常'), ('K1', '工具箱', '套', '', 1, '否', '是', '正常')");
    // A1 has 0.5 and A3 has 0, both less than 1, while A2 has 5. S1 and K1 get no row: the service
    // has to stay silent, and the assembly is judged by its parts.
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 0.5), "
           "('W1', 'A2', 5), ('W1', 'A3', 0)");
    test::seedExec(d, "Insert Into ItemInOutMasterTable (ItemInOutNo, ItemInOutUnit) Values ('K1', '套')");
    test::seedExec(d, "Insert Into ItemInOutDetailTable (ItemInOutNo, Itm, ItemNo, ItemUnit, ItemInOutQuantity) Values "
           "('K1', 1, 'A1', '个', 1), ('K1', 2, 'A2', '块', 1), ('K1', 3, 'A3', '个', 1)");
    auto w = open();
    // No lines, but a header with the warehouse W1, the one the stocks are seeded for.
    enterNew(*w, {});
    const bool on = settings != "0";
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
        // Each item goes to a row of its own, so row 0 is A1 and row 1 is A2 for the quantity
        // checks after the loop.
        QVERIFY(w->AGrid->commitCell(row, 1, c.item));
        QStringList shown;
        for (const auto &m : std::as_const(msgs->messages))
            shown << m.text;
        // For K1 the two missing parts give one message each, in the order of the parts. A2 lies
        // between them and has enough, so it is passed over.
        QCOMPARE(shown, on ? c.warnings : QStringList());
        QCOMPARE(w->AGrid->text(row, TFrmSales::column(LineRole::Assembled)),
                 QString(QLatin1String(c.item) == "K1" ? "Y" : "N"));
        // Entering an item sets a quantity of 1, with or without the reminders.
        QCOMPARE(w->AGrid->number(row, 10).value_or(0), 1.0);
        ++row;
    }
    // The quantity typed reminds again (the test is against 1, not the quantity).
    msgs->clear();
    // 9 is more than the 5 in stock, yet nothing is shown, because 5 is at least 1.
    QVERIFY(w->AGrid->commitCell(1, 10, "9"));
    QVERIFY(msgs->messages.isEmpty());
    // 0.2 would be covered by the 0.5 in stock, yet the reminder comes, because 0.5 is below 1.
    QVERIFY(w->AGrid->commitCell(0, 10, "0.2"));
    QCOMPARE(msgs->messages.size(), on ? 1 : 0);
}

// 选单: the picked order lines come in with the order link, the order's
// version is kept, the save raises the delivered quantity.
void TstFrmSales::pickedOrderLinesRaiseTheOrder()
{
    // 10 ordered and 4 delivered, so 6 are still open.
    order("SD0001", 10, 4);
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh1->setRecord("KH01", "零售客户");
    test::DialogDriver driver;
    // Installed before the command is triggered, since the picker holds the call until it is
    // closed. selectLines() takes the ticked lines over.
    driver.onDialog([](QDialog *d) {
        auto *p = qobject_cast<sales::TFrmSelectSalesSpeakfor *>(d);
        QVERIFY(p);
        p->setAllTicks(true);
        p->selectLines();
    });
    QVERIFY(w->SelectButton->isEnabled());
    w->SelectButton->trigger();
    QVERIFY(driver.done());
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    // The line comes in with the open quantity, 10 − 4 = 6, and not with the 10 ordered.
    QCOMPARE(w->AGrid->number(0, 10).value_or(0), 6.0);
    QCOMPARE(w->AGrid->text(0, TFrmSales::column(LineRole::SourceNo)), QString("SD0001"));
    // The link carries the EstItm 11 of the order line, not its Itm 1.
    QCOMPARE(w->AGrid->text(0, TFrmSales::column(LineRole::SourceLine)), QString("11"));
    QCOMPARE(w->orderVersions().keys(), QStringList({"SD0001"}));
    QCOMPARE(w->DBNumberEditEh2->text(), QString("60.00"));
    w->DBEditEh2->setRecord("E01", "张三");
    w->DBEditEh3->setRecord("W1", "总仓");
    QVERIFY(w->save());
    // The 6 are added to the 4 delivered before. The order's version is dropped after the save,
    // because the save itself has changed the order.
    QCOMPARE(delivered("SD0001", 11), 10.0);
    QVERIFY(w->orderVersions().isEmpty());
}

// F2 on the form leaves the item picker open and brings the same one back.
void TstFrmSales::f2KeepsOnePickerOpen()
{
    auto w = open();
    QApplication::setActiveWindow(w.get());
    w->AddButtonClick();
    w->Edit4->setFocus();
    QTest::keyClick(w->Edit4, Qt::Key_F2);
    QDialog *picker = w->lines()->modelessPicker();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    // The picker must not be modal, or the form behind it could not take the second F2.
    QVERIFY(!picker->isModal());
    QTest::keyClick(w->Edit4, Qt::Key_F2);
    // Compares the pointers: the second F2 has to bring back the same dialog and not open another
    // one beside it.
    QCOMPARE(w->lines()->modelessPicker(), picker);
    w->CancelButtonClick();
    picker->close();
    // The form lets go of the picker some time after the close, so the check runs the event loop
    // until it has. The local pointer must not be used from here on.
    QTRY_VERIFY(!w->lines()->modelessPicker());
}

void TstFrmSales::picture()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", 2, 10}, {"A2", 3, 5}, {"A1", 1, 10}});
    QVERIFY(!no.isEmpty());
    w->resize(1280, 720);
    // Lets the new size reach the layout, otherwise the picture and the widths below could still
    // be those of the old size.
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    QVERIFY(!img.isNull());
    // The picture is written only where the variable names a folder. The database kind is part of
    // the file name, so runs on SQLite and PostgreSQL do not overwrite each other.
    const QString folder = qEnvironmentVariable("KELVO_PICTURE_DIR");
    if (!folder.isEmpty())
        QVERIFY(img.save(folder + "/frmsales_" + (t->db().isSqlite() ? "sqlite" : "pg") + ".png"));
    // A visible toolbar button narrower than its size hint would cut off its caption. The message
    // names the button, and actions without a widget are passed over.
    for (QAction *a : w->BarManager->actions())
        if (QWidget *b = w->BarManager->widgetForAction(a))
            QVERIFY2(b->sizeHint().width() <= b->width() || !b->isVisible(), qPrintable(a->text()));
}

// ---------------------------------------------------------------- audit

// One audit and cancel-audit through the form: stock, receivable and
// status, the commands following the status; a receivable settled by the
// receipt made at audit refuses the cancel-audit.
void TstFrmSales::auditAndCancelAudit()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", 2, 10}, {"A2", 3, 5}});
    QVERIFY(w->CheckButton->isEnabled());
    QVERIFY(!w->CancelCheckButton->isEnabled());
    msgs->clear();
    w->CheckButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("已审核"));
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(w->CancelCheckButton->isEnabled());
    // No stock is seeded, so delivering 2 takes it to -2. The audit allows this as long as
    // ZeroStock is not set, which auditRefusals() covers.
    QCOMPARE(t->db().scalar("Select StocksQuantity From StocksTable Where ItemNo = 'A1' And WarehouseNo = 'W1'")
                 .toDouble(),
             -2.0);
    // One movement for each of the two lines.
    QCOMPARE(count("Select Count(*) From ItemMoveTable Where RelationNo = '" + no + "'"), 2);
    // The full amount is open, 2 × 10 + 3 × 5 = 35, since nothing was received at audit.
    QCOMPARE(t->db().scalar("Select CustomerAcceptNoPrice From CustomerAcceptTable Where CustomerAcceptNo = :n",
                            {{"n", no}})
                 .toDouble(),
             35.0);

    // Cancel asks first; Cancel changes nothing.
    msgs->answer(false);
    w->CancelCheckButton->trigger();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("已审核"));
    // Cleared so that the count after the click shows the question alone. This time it is
    // accepted, as no refusal is prepared.
    msgs->clear();
    w->CancelCheckButton->trigger();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("未审核"));
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    QCOMPARE(t->db().scalar("Select StocksQuantity From StocksTable Where ItemNo = 'A1' And WarehouseNo = 'W1'")
                 .toDouble(),
             0.0);
    // The movements and the receivable are removed, not offset by opposite entries, so both tables
    // are empty again.
    QCOMPARE(count("Select Count(*) From ItemMoveTable"), 0);
    QCOMPARE(count("Select Count(*) From CustomerAcceptTable"), 0);

    // Received at audit: the receipt settles the receivable, which then
    // refuses the cancel-audit.
    w->EditButtonClick();
    // Only 10 of the 35 are received. A part payment is already enough to refuse the cancel-audit
    // below.
    w->setNumber("DBNumberEditEh3", 10);
    w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
    QVERIFY(w->save());
    msgs->clear();
    w->CheckButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(t->db().scalar("Select AccountBalance From AccountTable Where AccountName = '银行'").toDouble(), 10.0);
    msgs->clear();
    w->CancelCheckButton->trigger();
    QCOMPARE(msgs->last(), QString("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("已审核"));
}

void TstFrmSales::auditRefusals()
{
    auto w = open();
    const QString no = saveNew(*w, {{"A1", 2, 10}});
    // During an entry.
    w->EditButtonClick();
    msgs->clear();
    // The handlers are called directly in this test. Triggering the toolbar action would do
    // nothing while it is disabled, and the refusals inside the handler would not be reached.
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("单据处在新增或修改的状态，您无法进行审核作业。"));
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据处在新增或修改的状态，您无法进行反审作业。"));
    w->CancelButtonClick();
    // Not audited: no cancel-audit.
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));
    // Changed elsewhere: the error, the stored delivery shown.
    test::seedExec(t->db(), "Update SalesMasterTable Set SalesNote = 'elsewhere'");
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(w->Edit4->text(), QString("elsewhere"));
    // The refused audit has changed nothing, but the form now holds the current delivery, so the
    // same click goes through next.
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("未审核"));
    // Audited twice.
    w->CheckButtonClick();
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("已审核"));
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被审核过，您无法再进行审核作业"));
    // A stock shortage under ZeroStock selects the line.
    login().ZeroStock = true;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    // The order of the lines matters: A2, which will have enough stock, comes first, so the
    // selected row 1 shows that the line at fault was found and not just the first one.
    const QString no2 = saveNew(*w, {{"A2", 1, 5}, {"A1", 1, 10}});
    // A2 has 5 for the 1 needed. A1 gets no stock and stands at -2 from the delivery audited
    // above, so it is the one that falls short.
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A2', 5)");
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("编号为[A1]的商品库存不足，本单无法审核"));
    QCOMPARE(w->AGrid->currentLine(), 1);
    QCOMPARE(w->AGrid->currentColumn(), 1);
    // Looks for the second delivery by its number, since the first one is audited and stays so.
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable Where SalesNo = :n", {{"n", no2}}).toString(),
             QString("未审核"));
    Q_UNUSED(no);
}

// Received at audit from an order with an open advance: the question
// before the transaction; OK writes the advance off, Cancel books cash.
void TstFrmSales::receivedAtAuditWritesOffTheAdvance_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("write off") << true;
    QTest::newRow("cash") << false;
}

void TstFrmSales::receivedAtAuditWritesOffTheAdvance()
{
    QFETCH(bool, agree);
    order("SD0001", 10, 0);
    // The advance of 500 is tied to the order through AcceptOtherNo. It is inserted as a receipt
    // only and does not touch the account, whose balance stays at 0.
    test::seedExec(t->db(), "Insert Into AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptOtherNo, "
                 "AcceptPaymentName, AcceptPrice, AcceptTotPrice) Values ('XS0001', '2030-01-10', 'KH01', '预收款', "
                 "'SD0001', '银行', 500, 500)");
    auto w = open();
    enterNew(*w, {{"A1", 3, 10, "SD0001", 11}});
    w->setProperty(sales::kOrderRowVersionsProperty,
                   QVariantMap{{"SD0001", currentRowVersion(t->db(), "SalesSpeakforMasterTable", "SalesSpeakforNo",
                                                            "SD0001")}});
    // The full 3 × 10 = 30 is received at audit, well within the advance of 500.
    w->setNumber("DBNumberEditEh3", 30);
    w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("银行"));
    QVERIFY(w->save());
    msgs->clear();
    // Prepares the answer to the one question the audit asks. Either answer lets the audit go on,
    // it only decides where the 30 come from.
    msgs->answer(agree);
    w->CheckButton->trigger();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("编号为【SD0001】的销售单有预收款，是否将本单同预收款冲销?"));
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(), QString("已审核"));
    // Without a write-off there is no row to add up, and the null sum reads as 0.
    QCOMPARE(t->db().scalar("Select Sum(CXPrice) From AcceptCXTable Where YFNo = 'XS0001'").toDouble(),
             agree ? 30.0 : 0.0);
    // The account moves only if cash is booked. A write-off uses money received earlier, so the
    // balance stays 0.
    QCOMPARE(t->db().scalar("Select AccountBalance From AccountTable Where AccountName = '银行'").toDouble(),
             agree ? 0.0 : 30.0);
}

// With AutoCheck the saved delivery is audited, for a user with CheckFlag.
void TstFrmSales::autoCheckAfterSave_data()
{
    QTest::addColumn<bool>("checkFlag");
    QTest::newRow("CheckFlag") << true;
    QTest::newRow("no CheckFlag") << false;
}

void TstFrmSales::autoCheckAfterSave()
{
    QFETCH(bool, checkFlag);
    test::seedExec(t->db(), "Insert Into SalesSetTable (UserNo, AutoCheck, DefaultRowCount) Values ('T01', 1, 1)");
    FormRights r = FormRights::all();
    // The right is set before the screen opens, because open() hands the rights to the login.
    r.check = checkFlag;
    auto w = open(r);
    QVERIFY(!saveNew(*w, {{"A1", 2, 10}}).isEmpty());
    // The delivery is saved in both cases. Without the right only the audit is left out, and the
    // save is not refused.
    QCOMPARE(t->db().scalar("Select SalesStatus From SalesMasterTable").toString(),
             checkFlag ? QString("已审核") : QString("未审核"));
}

KELVO_TEST_MAIN(TstFrmSales)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmsales.moc"
