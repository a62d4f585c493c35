// KELVO_DB_TEST
// The sales order status tool, offscreen: the screen and its words, the
// customer condition (customers and 客户/厂商, never a supplier), the
// terminated-only list, terminating and resuming ticked orders of each
// status, an order cancel-audited at another workstation between the list
// and the run, 全选/全不选 and a picture.

#include "pictures.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "sales/frmchangesalesspeakforstatus.h"
#include "testdb.h"

#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using sales::TFrmChangeSalesSpeakforStatus;

namespace {

// The login date of the cases. Orders 3 and 4 are dated on this very day, orders 1 and 2 a few
// days before it.
const QDate kToday(2030, 1, 15);

}  // namespace

// QtTest runs init and cleanup around each test function and each of its data rows, so a case
// starts from the same four orders and may change their status freely. Only the folder is shared
// between the cases. A case opens the tool, fills the grid with BitBtn1Click, ticks rows in column
// 1 and then compares the grid with the stored rows.
class TstChangeSalesSpeakforStatus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registeredScreen();
    void conditions_data();
    void conditions();
    void terminateAndResume_data();
    void terminateAndResume();
    void changedAtAnotherWorkstation();
    void tickAll();
    void picture();

private:
    std::unique_ptr<TFrmChangeSalesSpeakforStatus> open();
    void order(const QString &no, const QString &date, const QString &customer, const QString &status);
    QStringList listed(const TFrmChangeSalesSpeakforStatus &w) const;  // "number-digit status"
    // Reads the stored status from the database and not from the grid, so a case can tell a
    // changed row from a changed display.
    QString status(const QString &no)
    {
        return t->db()
            .scalar("Select SalesSpeakforCheckStatus From SalesSpeakforMasterTable Where SalesSpeakforNo = :n",
                    {{"n", no}})
            .toString();
    }
    // Declared before user, which is built on its database: members are destroyed in reverse
    // order, so the database outlives the user even without cleanup.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    QTemporaryDir dir;
};

void TstChangeSalesSpeakforStatus::init()
{
    QVERIFY(dir.isValid());
    t = std::make_unique<test::TestDatabase>();
    // open() hands the tool no database, so the test database has to be the program's own before a
    // tool is created.
    t->installAsAppDb();
    // One partner of each type: a plain customer, one that is customer and supplier, and a
    // supplier only. The lookup cases depend on the type and on the quick code.
    test::seedExec(t->db(), "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag) "
                 "Values ('KH01', '零售客户', 'LSKH', '客户', '正常'), ('KH02', '华南木业', 'HNMY', '客户/厂商', '正常'), "
                 "('GY01', '华东五金', 'HDWJ', '厂商', '正常')");
    // The last digit identifies an order in the expected lists. Two orders are 已审核, so one can be
    // ticked while the other shows that rows left alone stay as they are.
    order("SD300100001", "2030-01-10", "KH01", "未审核");
    order("SD300100002", "2030-01-12", "KH01", "已审核");
    order("SD300100003", "2030-01-15", "KH02", "已终止");
    order("SD300100004", "2030-01-15", "KH02", "已审核");
    // Partly delivered: terminating it leaves the delivered quantity alone.
    test::seedExec(t->db(), "Insert Into SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, SalesSpeakforQuantity, "
                 "SalesSpeakforSalesQuantity) Values ('SD300100002', 1, 'I1', 10, 4)");
    user = std::make_unique<test::TestUser>(t->db(), "T01", "测试员");
    // The tool opens from the menu for a user with its right; its writes
    // read the right again.
    user->grant("FrmChangeSalesSpeakforStatus").logIn(kToday);
    login().ExePath = dir.path() + "/";
    // Fresh for each case, because terminateAndResume counts the messages from the start.
    msgs = std::make_unique<ui::MessageRecorder>();
}

// The reverse of init: the user was built on the database and has to go before it. The tool is a
// local of the test function and is already gone by now.
void TstChangeSalesSpeakforStatus::cleanup()
{
    msgs.reset();
    user.reset();
    t.reset();
}

void TstChangeSalesSpeakforStatus::order(const QString &no, const QString &date, const QString &customer,
                                         const QString &status)
{
    test::seedExec(t->db(), "Insert Into SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCheckStatus, "
                 "SalesSpeakforCustomerNo) Values (:A1, :A2, :A3, :A4)",
                 {{"A1", no}, {"A2", date}, {"A3", status}, {"A4", customer}});
}

// The caller owns the window and must let it go before cleanup drops the database. The fixed size
// keeps the picture the same from run to run.
std::unique_ptr<TFrmChangeSalesSpeakforStatus> TstChangeSalesSpeakforStatus::open()
{
    auto w = std::make_unique<TFrmChangeSalesSpeakforStatus>();
    w->resize(900, 500);
    w->show();
    return w;
}

// One entry per row that has an order number, in grid order: SD300100002 with 已审核 in column 6
// becomes "2 已审核". Rows without a number are passed over, so blank grid rows do not disturb a
// comparison.
QStringList TstChangeSalesSpeakforStatus::listed(const TFrmChangeSalesSpeakforStatus &w) const
{
    QStringList out;
    for (int row = 0; row < w.AGrid->rowCount(); ++row)
        if (!w.AGrid->text(row, 2).isEmpty())
            out << w.AGrid->text(row, 2).right(1) + " " + w.AGrid->text(row, 6);
    return out;
}

void TstChangeSalesSpeakforStatus::registeredScreen()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("FrmChangeSalesSpeakforStatus");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmChangeSalesSpeakforStatus"));
    QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
    // Created without a parent, so the pointer here is the only owner.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    auto *tool = qobject_cast<TFrmChangeSalesSpeakforStatus *>(w.get());
    QVERIFY(tool);
    QCOMPARE(w->objectName(), QString("FrmChangeSalesSpeakforStatus"));
    QCOMPARE(w->windowTitle(), QString("销售订单状态维护"));
    QCOMPARE(tool->config().partnerShowType, 2);
    QCOMPARE(tool->kind().masterTable, QString("SalesSpeakforMasterTable"));
}

// The first column names the branch that conditions() takes, the second holds the result in the
// form listed() gives.
void TstChangeSalesSpeakforStatus::conditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none: every status") << "" << QStringList({"1 未审核", "2 已审核", "3 已终止", "4 已审核"});
    QTest::newRow("number range") << "number" << QStringList({"2 已审核", "3 已终止"});
    // From the 11th to the 15th: order 1 of the 10th drops out, and both orders of the 15th stay
    // because the last day counts.
    QTest::newRow("date range") << "date" << QStringList({"2 已审核", "3 已终止", "4 已审核"});
    QTest::newRow("customer/supplier by quick code") << "customer" << QStringList({"3 已终止", "4 已审核"});
    // As a plain lower bound the text sorts before SD300100001, so orders 1 to 3 pass and the
    // upper bound SD300100003 stops order 4. Read as SQL, the Or would let order 4 in.
    QTest::newRow("a quote in the number is a value") << "quote" << QStringList({"1 未审核", "2 已审核", "3 已终止"});
    QTest::newRow("terminated only") << "terminated" << QStringList({"3 已终止"});
}

void TstChangeSalesSpeakforStatus::conditions()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    auto w = open();
    if (condition == "number" || condition == "quote") {
        w->chk_AppNo->setChecked(true);
        w->edt_AppNo1->setText(condition == "quote" ? "SD' Or '1'='1" : "SD300100002");
        w->edt_AppNo2->setText("SD300100003");
    } else if (condition == "date") {
        w->chk_AppDate->setChecked(true);
        w->edt_AppDate1->setDate(QDate(2030, 1, 11));
        w->edt_AppDate2->setDate(QDate(2030, 1, 15));
    } else if (condition == "customer") {
        w->chk_CustomerNo->setChecked(true);
        w->edt_CustomerNo->setText("HNMY");
        // Leaving the box turns the quick code into the customer: the name is shown and the number
        // is kept in the hint. Without it the box would still hold the bare text HNMY.
        w->edt_CustomerNo->leave();
        QCOMPARE(w->edt_CustomerNo->Hint(), QString("KH02"));
        QCOMPARE(w->edt_CustomerNo->text(), QString("华南木业"));
    } else if (condition == "terminated") {
        w->chk_Show->setChecked(true);
    }
    w->BitBtn1Click();
    QCOMPARE(listed(*w), expected);
    // Row 0 can be read without a check, since each condition in the table finds at least one
    // order.
    QCOMPARE(w->AGrid->text(0, 5).isEmpty(), false);  // the customer's name
}

// Orders 1 to 3 are ticked in both rows. Terminating changes only the audited order 2, resuming
// only the terminated order 3; a ticked order in another status is left as it is.
void TstChangeSalesSpeakforStatus::terminateAndResume_data()
{
    QTest::addColumn<bool>("terminate");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("批次终止") << true << QStringList({"1 未审核", "2 已终止", "3 已终止", "4 已审核"});
    QTest::newRow("批改取消终止") << false << QStringList({"1 未审核", "2 已审核", "3 已审核", "4 已审核"});
}

void TstChangeSalesSpeakforStatus::terminateAndResume()
{
    QFETCH(bool, terminate);
    QFETCH(QStringList, expected);
    auto w = open();
    w->BitBtn1Click();
    // Row 3 stays unticked on purpose: order 4 is audited too and would be terminated if the ticks
    // were ignored.
    for (int row : {0, 1, 2})
        QVERIFY(w->AGrid->commitCell(row, 1, "Y"));
    // Taken before the run and compared after it, so a change to the ordered 10 or the delivered 4
    // would show.
    const QStringList lines = test::tableRows(t->db(), "SalesSpeakforDetailTable", "SalesSpeakforNo, Itm");
    msgs->answer(true);
    terminate ? w->dxBarButton1Click() : w->dxbrbtn3Click();
    QCOMPARE(listed(*w), expected);
    // Exactly the question and the success message: the ticked orders that do not fit the action
    // cause no message of their own.
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->messages[0].text,
             terminate ? QString("确定要终止选中的销售订单吗？") : QString("确定要取消终止选中的销售订单吗？"));
    QCOMPARE(msgs->last(), terminate ? QString("选中的销售订单已成功终止！") : QString("选中的销售订单已成功取消终止！"));
    QStringList stored;
    // Builds the same "digit status" strings from the database, so one expected list serves for
    // both the grid and the stored rows.
    for (const QString n : {"1", "2", "3", "4"})
        stored << n + " " + status("SD30010000" + n);
    QCOMPARE(stored, expected);
    QCOMPARE(test::tableRows(t->db(), "SalesSpeakforDetailTable", "SalesSpeakforNo, Itm"), lines);
    // Nothing listed: the empty-list message.
    w->ClearGrid();
    // Emptied first, so that the last message can only come from the run on the empty grid.
    msgs->clear();
    terminate ? w->dxBarButton1Click() : w->dxbrbtn3Click();
    QCOMPARE(msgs->last(), terminate ? QString("没有可供终止的单据！") : QString("没有可供取消终止的单据！"));
}

// Listed as audited, cancel-audited at another workstation before the run:
// nothing changes, the user is told and the list is read again.
void TstChangeSalesSpeakforStatus::changedAtAnotherWorkstation()
{
    auto w = open();
    w->BitBtn1Click();
    // Rows 1 and 3 are orders 2 and 4, both audited when the list was read.
    w->AGrid->commitCell(1, 1, "Y");
    w->AGrid->commitCell(3, 1, "Y");
    auto other = t->connectAgain();
    test::otherWorkstationUser(*other, "T02");
    // Goes through the second connection, so the open tool still shows order 2 as audited and
    // works from an outdated list.
    cancelAuditOrder(*other, describedKind("FrmSalesSpeakfor"), "SD300100002", false);
    msgs->answer(true);
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("单据已被其他用户修改，请重新读取。"));
    QCOMPARE(status("SD300100002"), QString("未审核"));
    // Order 4 could have been terminated by itself, but one outdated order stops the whole run.
    QCOMPARE(status("SD300100004"), QString("已审核"));
    QCOMPARE(listed(*w), QStringList({"1 未审核", "2 未审核", "3 已终止", "4 已审核"}));
}

void TstChangeSalesSpeakforStatus::tickAll()
{
    auto w = open();
    w->BitBtn1Click();
    auto ticks = [&] {
        QStringList out;
        for (int row = 0; row < w->AGrid->rowCount(); ++row)
            out << w->AGrid->text(row, 1);
        return out;
    };
    w->CheckBox1->click();
    QCOMPARE(ticks(), QStringList({"Y", "Y", "Y", "Y"}));
    w->CheckBox1->click();
    // Unticking writes N and does not empty the cell.
    QCOMPARE(ticks(), QStringList({"N", "N", "N", "N"}));
    // A supplier is no customer here.
    w->chk_CustomerNo->setChecked(true);
    w->edt_CustomerNo->setText("GY01");
    w->edt_CustomerNo->leave();
    // An empty hint means that no partner was accepted, although GY01 exists in the table.
    QCOMPARE(w->edt_CustomerNo->Hint(), QString());
}

void TstChangeSalesSpeakforStatus::picture()
{
    auto w = open();
    w->BitBtn1Click();
    // Puts a ticked row beside unticked ones in the picture.
    w->AGrid->commitCell(1, 1, "Y");
    QVERIFY(w->grab().save(test::picturePath("kelvo_changesalesspeakforstatus.png")));
}

KELVO_TEST_MAIN(TstChangeSalesSpeakforStatus)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_changesalesspeakforstatus.moc"
