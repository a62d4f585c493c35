// KELVO_DB_TEST
// The purchase order status tool, offscreen: the conditions (bound, each
// switched by its check box), terminating and resuming ticked orders of
// each status, an order cancel-audited at another workstation between the
// list and the run, 全选/全不选 and the empty list.

#include "pictures.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "fixtures.h"
#include "platform/daterange.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmchangespeakforstatus.h"
#include "testdb.h"

#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using purchase::TFrmChangeSpeakforStatus;

namespace {

// Also the date of orders 3 and 4 in init, the latest ones listed.
const QDate kToday(2030, 1, 15);

}  // namespace

// Runs the status tool against four seeded orders. init builds database, orders, login and message
// recorder anew for each function and each data row, so no test sees the changes of another. A
// test opens the tool, reads the list with BitBtn1Click, ticks rows in column 1 and then
// terminates (dxBarButton1Click) or resumes (dxbrbtn3Click). Answers to the tool's questions have
// to be given to msgs before the click. Results are checked twice, in the grid through listed and
// in the table through status.
class TstChangeSpeakforStatus : public QObject {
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
    void rightTakenAwayMeanwhileChangesNothing();
    void tickAllAndEmptyList();
    void picture();

private:
    std::unique_ptr<TFrmChangeSpeakforStatus> open();
    void order(const QString &no, const QString &date, const QString &supplier, const QString &status);
    // The listed lines as "number status".
    QStringList listed(const TFrmChangeSpeakforStatus &w) const;
    // Reads the table and not the grid, so a status changed on the screen alone does not pass.
    QString status(const QString &no)
    {
        return t->db()
            .scalar("Select SpeakforCheckStatus From SpeakforMasterTable Where SpeakforNo = :n", {{"n", no}})
            .toString();
    }
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    // Lives as long as the test object, across all functions, unlike the three pointers above.
    QTemporaryDir dir;
};

void TstChangeSpeakforStatus::init()
{
    QVERIFY(dir.isValid());
    t = std::make_unique<test::TestDatabase>();
    // Has to come before any tool is opened, since open hands the tool no database.
    t->installAsAppDb();
    // GY02 is customer and supplier at once and counts as a supplier for the tool; KH01 is a
    // customer only and does not.
    test::seedExec(t->db(), "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag) "
                 "Values ('GY01', '华东五金', 'HDWJ', '厂商', '正常'), ('GY02', '华南木业', 'HNMY', '客户/厂商', '正常'), "
                 "('KH01', '零售客户', 'LSKH', '客户', '正常')");
    // The three statuses, two suppliers and three dates are spread so that each condition picks a
    // different set. The last digit names the order in the expected lists; 2 and 4 are both
    // audited, so one can be ticked and the other left alone.
    order("CD300100001", "2030-01-10", "GY01", "未审核");
    order("CD300100002", "2030-01-12", "GY01", "已审核");
    order("CD300100003", "2030-01-15", "GY02", "已终止");
    order("CD300100004", "2030-01-15", "GY02", "已审核");
    user = std::make_unique<test::TestUser>(t->db(), "T01", "测试员");
    // The tool opens from the menu for a user with its right; its writes
    // read the right again.
    user->grant("FrmChangeSpeakforStatus").logIn(kToday);
    login().ExePath = dir.path() + "/";
    // From here on the tool's messages are recorded, and its questions are answered by what a test
    // passes to answer().
    msgs = std::make_unique<ui::MessageRecorder>();
}

void TstChangeSpeakforStatus::cleanup()
{
    // The reverse of init: the user was made on the database of t, so t goes last.
    msgs.reset();
    user.reset();
    t.reset();
}

void TstChangeSpeakforStatus::order(const QString &no, const QString &date, const QString &supplier,
                                    const QString &status)
{
    test::seedExec(t->db(), "Insert Into SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo) "
                 "Values (:A1, :A2, :A3, :A4)",
                 {{"A1", no}, {"A2", date}, {"A3", status}, {"A4", supplier}});
}

// Shows the tool without reading the list; a test calls BitBtn1Click for that. The caller owns the
// window, which as a local is gone before cleanup drops the database.
std::unique_ptr<TFrmChangeSpeakforStatus> TstChangeSpeakforStatus::open()
{
    auto w = std::make_unique<TFrmChangeSpeakforStatus>();
    w->resize(900, 500);
    w->show();
    return w;
}

QStringList TstChangeSpeakforStatus::listed(const TFrmChangeSpeakforStatus &w) const
{
    QStringList out;
    // Order CD300100002 becomes "2 已审核": the last digit of column 2 and the status in column 6.
    // Rows without a number are skipped, because an empty list still keeps one blank line.
    for (int row = 0; row < w.AGrid->rowCount(); ++row)
        if (!w.AGrid->text(row, 2).isEmpty())
            out << w.AGrid->text(row, 2).right(1) + " " + w.AGrid->text(row, 6);
    return out;
}

void TstChangeSpeakforStatus::registeredScreen()
{
    // Looked up in lower case, while the class name below is in mixed case.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmchangespeakforstatus");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmChangeSpeakforStatus"));
    QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
    // Created without a parent, so the pointer is its sole owner.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    auto *tool = qobject_cast<TFrmChangeSpeakforStatus *>(w.get());
    QVERIFY(tool);
    QCOMPARE(w->objectName(), QString("FrmChangeSpeakforStatus"));
    QCOMPARE(w->windowTitle(), QString("采购单状态维护"));
    w->show();
    // Conditions off with their editors, dates on the business date, one empty line.
    QVERIFY(!tool->chk_AppNo->isChecked() && !tool->edt_AppNo1->isEnabled() && !tool->edt_AppDate2->isEnabled() &&
            !tool->edt_CustomerNo->isEnabled());
    QCOMPARE(tool->edt_AppDate1->date(), kToday);
    QCOMPARE(tool->AGrid->rowCount(), 1);
    QStringList titles;
    // Starts at 1, leaving column 0 out. The order fixes the indexes used throughout: 1 tick, 2
    // number, 3 date, 5 supplier name, 6 status.
    for (int c = 1; c < tool->AGrid->columnCount(); ++c)
        titles << tool->AGrid->column(c).title;
    QCOMPARE(titles, QStringList({"选中", "单据编号", "单据日期", "往来单位", "单位名称", "单据状态"}));
    tool->chk_AppNo->setChecked(true);
    QVERIFY(tool->edt_AppNo1->isEnabled() && tool->edt_AppNo2->isEnabled());
}

void TstChangeSpeakforStatus::conditions_data()
{
    // A key that conditions() turns into check boxes and editor values; a new key needs a branch
    // there, or the row runs without any condition.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none: every status") << ""
                                        << QStringList({"1 未审核", "2 已审核", "3 已终止", "4 已审核"});
    QTest::newRow("number range, both ends") << "number" << QStringList({"2 已审核", "3 已终止"});
    // From the 11th to the 15th: the order of the 10th drops out, both orders of the 15th stay, so
    // the end date is included.
    QTest::newRow("date range") << "date" << QStringList({"2 已审核", "3 已终止", "4 已审核"});
    QTest::newRow("supplier") << "supplier" << QStringList({"3 已终止", "4 已审核"});
    // The range runs from the text CD' Or '1'='1 to CD300100003. As a plain value it sorts before
    // CD3..., so orders 1 to 3 lie inside and 4 lies above the upper end. Taken as part of the
    // statement, the condition would not give this list.
    QTest::newRow("a quote in the number is a value") << "quote"
                                                       << QStringList({"1 未审核", "2 已审核", "3 已终止"});
    QTest::newRow("terminated only") << "terminated" << QStringList({"3 已终止"});
    // Refused naming both dates; nothing listed.
    QTest::newRow("date range ending before it starts") << "reversed" << QStringList{};
}

void TstChangeSpeakforStatus::conditions()
{
    QFETCH(QString, condition);
    auto w = open();
    if (condition == "number" || condition == "quote") {
        w->chk_AppNo->setChecked(true);
        w->edt_AppNo1->setText(condition == "quote" ? "CD' Or '1'='1" : "CD300100002");
        w->edt_AppNo2->setText("CD300100003");
    } else if (condition == "date" || condition == "reversed") {
        w->chk_AppDate->setChecked(true);
        // "date" gives 11 to 15, "reversed" gives 15 to 11 with the same two days.
        w->edt_AppDate1->setDate(QDate(2030, 1, condition == "date" ? 11 : 15));
        w->edt_AppDate2->setDate(QDate(2030, 1, condition == "date" ? 15 : 11));
    } else if (condition == "supplier") {
        w->chk_CustomerNo->setChecked(true);
        // The quick code is typed; leave() resolves it, after which Hint holds the number and the
        // text shows the name.
        w->edt_CustomerNo->setText("HNMY");
        w->edt_CustomerNo->leave();
        QCOMPARE(w->edt_CustomerNo->Hint(), QString("GY02"));
        QCOMPARE(w->edt_CustomerNo->text(), QString("华南木业"));
    } else if (condition == "terminated") {
        w->chk_Show->setChecked(true);
    }
    // A condition switched off is not applied, whatever its editors hold.
    if (condition.isEmpty()) {
        // No order number lies between X and Y, so the list would be empty if the range were
        // applied.
        w->edt_AppNo1->setText("X");
        w->edt_AppNo2->setText("Y");
    }
    msgs->clear();
    w->BitBtn1Click();
    // A successful read says nothing, so last() is empty unless the dates are reversed. The
    // clear() above keeps earlier messages out.
    QCOMPARE(msgs->last(), condition == "reversed" ? ui::periodEndsBeforeItStartsText("2030-01-15", "2030-01-11") : QString());
    QFETCH(QStringList, expected);
    QCOMPARE(listed(*w), expected);
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(w->AGrid->text(row, 1), QString("N"));
    if (!expected.isEmpty()) {
        // Ten characters, as in 2030-01-10: the date without a time.
        QCOMPARE(w->AGrid->text(0, 3).size(), 10);
        QVERIFY(!w->AGrid->text(0, 5).isEmpty());
    }
}

// Ticks on an unaudited, an audited and a terminated order: only the one
// with the status being changed moves.
void TstChangeSpeakforStatus::terminateAndResume_data()
{
    QTest::addColumn<bool>("terminate");
    QTest::addColumn<QStringList>("expected");
    // Orders 1, 2 and 3 get ticked. Terminating moves 2 alone: 1 is unaudited, 3 already
    // terminated, and 4 is audited but not ticked. Resuming moves 3 alone, back to 已审核.
    QTest::newRow("批次终止") << true << QStringList({"1 未审核", "2 已终止", "3 已终止", "4 已审核"});
    QTest::newRow("批改取消终止") << false << QStringList({"1 未审核", "2 已审核", "3 已审核", "4 已审核"});
}

void TstChangeSpeakforStatus::terminateAndResume()
{
    QFETCH(bool, terminate);
    QFETCH(QStringList, expected);
    auto w = open();
    w->BitBtn1Click();
    for (int row : {0, 1, 2})
        QVERIFY(w->AGrid->commitCell(row, 1, "Y"));
    // Given before the click, because the question is asked and answered within it.
    msgs->answer(true);
    if (terminate)
        w->dxBarButton1Click();
    else
        w->dxbrbtn3Click();
    QCOMPARE(listed(*w), expected);
    // The question first, then the result; no further message for the ticked orders that were
    // passed over.
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->messages[0].text, terminate ? QString("确定要终止选中的采购单吗？") : QString("确定要取消终止选中的采购单吗？"));
    QCOMPARE(msgs->last(), terminate ? QString("选中的采购单已成功终止！") : QString("选中的采购单已成功取消终止！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    QStringList stored;
    for (const QString n : {"1", "2", "3", "4"})
        stored << n + " " + status("CD30010000" + n);
    QCOMPARE(stored, expected);
    // The ticks stay; a second run changes nothing and still succeeds.
    QCOMPARE(w->AGrid->text(1, 1), QString("Y"));
    // Whole rows, so a change in any column would show, not just one in the status.
    const QStringList before = test::tableRows(t->db(), "SpeakforMasterTable", "SpeakforNo");
    msgs->answer(true);
    terminate ? w->dxBarButton1Click() : w->dxbrbtn3Click();
    QCOMPARE(test::tableRows(t->db(), "SpeakforMasterTable", "SpeakforNo"), before);
    // Cancel at the question: nothing happens.
    msgs->clear();
    msgs->answer(false);
    // The opposite command on purpose: orders 2 and 3 are ticked and now share the status it would
    // change, so an ignored refusal would show in the table. Repeating the first command would
    // prove nothing.
    terminate ? w->dxbrbtn3Click() : w->dxBarButton1Click();
    // Just the question; no result is reported after a refusal.
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(test::tableRows(t->db(), "SpeakforMasterTable", "SpeakforNo"), before);
}

// Listed as audited, cancel-audited at another workstation before the run:
// nothing changes, the user is told and the list is read again.
void TstChangeSpeakforStatus::changedAtAnotherWorkstation()
{
    auto w = open();
    w->BitBtn1Click();
    // Rows 1 and 3 are orders 2 and 4. Only order 2 gets changed elsewhere, so order 4 shows
    // whether the run stops as a whole.
    w->AGrid->commitCell(1, 1, "Y");
    w->AGrid->commitCell(3, 1, "Y");
    // A connection of its own with its own user. The change comes after the list was read, so the
    // grid still shows order 2 as audited.
    auto other = t->connectAgain();
    test::otherWorkstationUser(*other, "T02");
    cancelAuditOrder(*other, describedKind("FrmSpeakfor"), "CD300100002", false);
    msgs->answer(true);
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("单据已被其他用户修改，请重新读取。"));
    QCOMPARE(status("CD300100002"), QString("未审核"));
    // Order 4 was ticked and still audited, yet it stays: one changed order holds back the whole
    // run.
    QCOMPARE(status("CD300100004"), QString("已审核"));
    QCOMPARE(listed(*w), QStringList({"1 未审核", "2 未审核", "3 已终止", "4 已审核"}));
    // The tick is gone because the rows were read anew; after a successful run the ticks stay.
    QCOMPARE(w->AGrid->text(3, 1), QString("N"));
}

// The user's rights taken away at another workstation while the tool is
// open: the run is refused and no order changes.
void TstChangeSpeakforStatus::rightTakenAwayMeanwhileChangesNothing()
{
    auto w = open();
    w->BitBtn1Click();
    w->AGrid->commitCell(1, 1, "Y");
    auto other = t->connectAgain();
    // Takes all rights of T01 after the tool was opened and the list read, so just the check at
    // the time of writing can refuse the run.
    test::seedExec(other, "Delete From SetUserDetailTable Where UserNo = 'T01'");
    msgs->answer(true);
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("您不具备使用本程式的权限！"));
    QCOMPARE(status("CD300100002"), QString("已审核"));
}

void TstChangeSpeakforStatus::tickAllAndEmptyList()
{
    auto w = open();
    msgs->clear();
    // Nothing has been read yet and the grid holds its one blank line. Both commands stop before
    // their question, so no answer is needed and two messages are all there is.
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("没有可供终止的单据！"));
    w->dxbrbtn3Click();
    QCOMPARE(msgs->last(), QString("没有可供取消终止的单据！"));
    QCOMPARE(msgs->messages.size(), 2);

    w->BitBtn1Click();
    // Each click toggles the box: the first ticks all rows, the second clears them. The loops take
    // in every row, so they also show that no blank line is left below the four orders.
    w->CheckBox1->click();
    QStringList ticks;
    for (int row = 0; row < w->AGrid->rowCount(); ++row)
        ticks << w->AGrid->text(row, 1);
    QCOMPARE(ticks, QStringList({"Y", "Y", "Y", "Y"}));
    w->CheckBox1->click();
    ticks.clear();
    for (int row = 0; row < w->AGrid->rowCount(); ++row)
        ticks << w->AGrid->text(row, 1);
    QCOMPARE(ticks, QStringList({"N", "N", "N", "N"}));
    // A customer is no supplier here.
    w->chk_CustomerNo->setChecked(true);
    // KH01 exists but is of type 客户 alone, so leaving the field finds no record and Hint stays
    // empty. GY02, of both types, is found in conditions().
    w->edt_CustomerNo->setText("KH01");
    w->edt_CustomerNo->leave();
    QCOMPARE(w->edt_CustomerNo->Hint(), QString());
}

void TstChangeSpeakforStatus::picture()
{
    auto w = open();
    w->BitBtn1Click();
    // One ticked row among unticked ones, so both states are in the picture. The test checks that
    // the file was saved, not how it looks.
    w->AGrid->commitCell(1, 1, "Y");
    QVERIFY(w->grab().save(test::picturePath("kelvo_changespeakforstatus.png")));
}

KELVO_TEST_MAIN(TstChangeSpeakforStatus)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_changespeakforstatus.moc"
