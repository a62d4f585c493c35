// KELVO_DB_TEST
// The purchase receipt on the document form frame, offscreen: saving (the
// refusals of a new receipt and of a change, picking from orders, a save
// that fails, a user revoked meanwhile, a receipt changed elsewhere),
// deleting, audit (paid in cash, a prepayment written off, a stock
// shortage) and cancel-audit, the payment fields, and dates and headers
// typed as clerks type them.

#include "stockinfixture.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stockintest;

class TstFrmStockinSave : public StockinFormTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCases(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }
    void newReceiptRefusals_data();
    void newReceiptRefusals();
    void changeRefusals_data();
    void changeRefusals();
    void pickSaveChangeDelete();
    void failedSaveKeepsTheEntry();
    void revokedUserSavesNothingFromTheOpenForm();
    void changedElsewhereReloads();
    void auditPaidInCash();
    void auditWritesOffThePrepayment();
    void stockShortageSelectsTheLine();
    void paymentFields();
    void pickedLookupMovesOn();
    void unknownPersonKeepsTheFocus();
    void pickedPicture();
    void saveAndNewWithAutoPrintAndAutoCheck();
    void deleteRefusals_data();
    void deleteRefusals();
    void cancelAuditRefusals_data();
    void cancelAuditRefusals();
    void typedDateStored_data();
    void typedDateStored();
    void headerFilledByTab();
    void textTypedIntoTheDate_data();
    void textTypedIntoTheDate();
};

void TstFrmStockinSave::newReceiptRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");  // the focused widget, or "grid r,c"
    QTest::newRow("no supplier") << "supplier ''" << "厂商资料不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("a customer, no supplier") << "supplier KH01" << "厂商资料不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("disabled supplier") << "supplier GY09" << "厂商资料不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("person left") << "person E09" << "经办人资料录入有误，请您重新录入或选择。" << "DBEditEh2";
    QTest::newRow("no warehouse") << "warehouse ''" << "仓库资料录入有误，请您重新录入或选择。" << "DBEditEh3";
    QTest::newRow("discount above total") << "free 30.01" << "优惠金额不可大于本单总额！" << "DBNumberEditEh5";
    QTest::newRow("discount beyond money") << "free -1e20" << "优惠金额不是有效的金额或超出可记录的范围，请您重新录入。"
                                           << "DBNumberEditEh5";
    QTest::newRow("paid without account") << "paid 10 ''" << "付款帐号不可为空。" << "Combobox3";
    QTest::newRow("paid nothing") << "paid 0 现金帐户" << "付款金额录入有误，请您重新录入。" << "DBNumberEditEh3";
    QTest::newRow("paid above payable") << "paid 30.01 现金帐户"
                                        << "付款金额不可大于应付金额[应付金额=本单总额-优惠金额]，请您重新录入。"
                                        << "DBNumberEditEh3";
    QTest::newRow("paid on a statement") << "paid 30 现金帐户; statement"
                                         << "当前单据已产生过对帐单，无法在审核时收取帐款。" << "";
    QTest::newRow("only empty rows") << "no lines" << "编号为【】的商品资料录入有误，可能是已被停用。" << "grid 0,1";
    QTest::newRow("empty row between lines") << "gap" << "编号为【】的商品资料录入有误，可能是已被停用。"
                                             << "grid 1,1";
    // An item that is not (or no longer) there is not called stopped.
    QTest::newRow("unknown item") << "item 0 ZZ" << "编号为【ZZ】的商品资料不存在，可能已被删除，请您重新录入。"
                                  << "grid 0,1";
    QTest::newRow("quantity no number") << "quantity x" << "第【1】项商品的入库数量录入有误，请您重新录入。"
                                        << "grid 0,10";
    QTest::newRow("must name an order") << "mustspeakfor" << "第【1】项商品未指定采购单号！" << "grid 0,16";
    QTest::newRow("more than the order holds") << "overreceive" << "第【1】项商品入库数量不可大于采购数量！"
                                               << "grid 0,10";
}

namespace {

// Applies a change of the refusal tables to the form.
void applyChange(TFrmStockin &w, const QString &change)
{
    for (const QString &part : change.split("; ")) {
        const QStringList a = part.split(' ');
        const auto arg = [&](int i) { return a.value(i) == "''" ? QString() : a.value(i); };
        if (a[0] == "supplier")
            w.DBEditEh1->setRecord(arg(1), arg(1));
        else if (a[0] == "person")
            w.DBEditEh2->setRecord(arg(1), arg(1));
        else if (a[0] == "warehouse")
            w.DBEditEh3->setRecord(arg(1), arg(1));
        else if (a[0] == "free")
            w.DBNumberEditEh5->setText(a[1]);
        else if (a[0] == "paid") {
            w.DBNumberEditEh3->setText(a[1]);
            w.CheckBox1->setChecked(true);
            w.Combobox3->setCurrentIndex(w.Combobox3->findText(arg(2)));
        } else if (a[0] == "statement") {
            w.AGrid->setText(0, 20, "DZ0001");
        } else if (part == "no lines") {
            w.AGrid->clearRows();
        } else if (a[0] == "gap") {
            w.AGrid->ensureRows(3);
            w.AGrid->clearRow(1);
            w.AGrid->setText(2, 1, "A2");
            w.AGrid->setText(2, 9, "块");
        } else if (a[0] == "item") {
            w.AGrid->setText(a[1].toInt(), 1, a[2]);
        } else if (a[0] == "quantity") {
            w.AGrid->setText(0, 10, a[1]);
        } else if (a[0] == "mustspeakfor") {
            login().MustSpeakfor = true;
        } else if (a[0] == "overreceive") {
            login().DontSpeakforQuantity = true;
            w.AGrid->setText(0, 16, "CG01");
            w.AGrid->setText(0, 17, "11");
        }
    }
}

QString focusOf(TFrmStockin &w)
{
    QWidget *f = w.focusWidget();
    if (f == w.AGrid || (f && w.AGrid->isAncestorOf(f)))
        return QString("grid %1,%2").arg(w.AGrid->currentLine()).arg(w.AGrid->currentColumn());
    return f ? f->objectName() : QString();
}

}  // namespace

void TstFrmStockinSave::newReceiptRefusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    order("CG01", {{"A1", 2, 0}});
    auto w = open();
    fillNew(*w, {{"A1", 3, 10}});  // total 30
    applyChange(*w, change);
    test::storeLoginOptions(t->db());  // an option the change set holds for the save too
    const QStringList before = test::tableRows(t->db(), "SpeakforDetailTable", "EstItm");
    msgs->clear();
    w->SaveButton->trigger();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    if (!focus.isEmpty())
        QCOMPARE(focusOf(*w), focus);
    QVERIFY(w->inEntry());
    QCOMPARE(w->AddMode, 1);
    QCOMPARE(masterRows(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From StockinDetailTable").toInt(), 0);
    QCOMPARE(test::tableRows(t->db(), "SpeakforDetailTable", "EstItm"), before);
    QCOMPARE(t->db().scalar("Select Count(*) From NumberTable Where NumberFlag = 'CR'").toInt(), 0);
}

void TstFrmStockinSave::changeRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no supplier") << "supplier ''" << "厂商资料不存在，您无法进行作业。" << "DBEditEh1";
    QTest::newRow("no warehouse") << "warehouse ''" << "仓库资料录入有误，请您重新录入或选择。" << "DBEditEh3";
    // A change is held to the discount rule and the statement rule as a new receipt is.
    QTest::newRow("discount above total") << "free 20.01" << "优惠金额不可大于本单总额！" << "DBNumberEditEh5";
    QTest::newRow("paid above payable") << "paid 19.76 现金帐户" << "付款金额不可大于[本单总额-优惠金额]，请您重新录入。"
                                        << "DBNumberEditEh3";
    QTest::newRow("paid on a statement") << "paid 10 现金帐户; statement"
                                         << "当前单据已产生过对帐单，无法在审核时收取帐款。" << "";
    QTest::newRow("unknown item") << "item 1 ZZ" << "商品资料录入有误，请您重新录入。" << "grid 1,1";
}

void TstFrmStockinSave::changeRefusals()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    addReceipt("CR0001", kToday, "未审核", 2);  // total 20, discount 0.25
    auto w = open();
    const QString version = currentRowVersion(t->db(), "StockinMasterTable", "StockinNo", "CR0001");
    const QStringList lines = test::tableRows(t->db(), "StockinDetailTable", "Itm");
    w->EditButton->trigger();
    QVERIFY(w->inEntry());
    applyChange(*w, change);
    msgs->clear();
    w->SaveButton->trigger();
    QCOMPARE(msgs->last(), message);
    if (!focus.isEmpty())
        QCOMPARE(focusOf(*w), focus);
    QVERIFY(w->inEntry());
    QCOMPARE(w->AddMode, 0);
    QCOMPARE(currentRowVersion(t->db(), "StockinMasterTable", "StockinNo", "CR0001"), version);
    QCOMPARE(test::tableRows(t->db(), "StockinDetailTable", "Itm"), lines);
}

// 选单 takes an order's open lines; saving raises what the order lines
// received, a change 5 -> 3 raises by 3, deleting gives everything back.
void TstFrmStockinSave::pickSaveChangeDelete()
{
    settingsRow(5, false);
    order("CG01", {{"A1", 10, 4}, {"A2", 5, 0}});
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh1->setRecord("GY01", "华东五金");
    w->DBEditEh3->setRecord("W1", "总仓");
    pickAll(*w);
    QCOMPARE(w->DBEditEh1->Hint(), QString("GY01"));
    QCOMPARE(w->DBEditEh1->text(), QString("华东五金"));
    QCOMPARE(w->edt_StockinAddress->text(), QString("南京路2号"));
    QCOMPARE(w->edt_StockinContact->text(), QString("吴小姐"));
    QCOMPARE(w->Edit3->text(), QString("HT-9"));
    QCOMPARE(w->AGrid->rowCount(), 5);  // DefaultRowCount
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(w->AGrid->number(0, 10), std::optional<double>(6));
    QCOMPARE(w->AGrid->number(0, 15), std::optional<double>(60));
    QCOMPARE(w->AGrid->text(0, 16), QString("CG01"));
    QCOMPARE(w->AGrid->text(0, 17), QString("11"));
    QCOMPARE(w->AGrid->text(1, 17), QString("12"));
    QVERIFY(w->AGrid->text(2, 1).isEmpty());
    QCOMPARE(w->number("DBNumberEditEh2"), 110.0);
    // 个 and 块 do not add up: no quantity total.
    QCOMPARE(w->DBNumberEditEh1->text(), QString());
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->DBEditEh2));
    QCOMPARE(w->OrderEditFlags.value("CG01"), currentRowVersion(t->db(), "SpeakforMasterTable", "SpeakforNo", "CG01"));
    // The person came with the supplier (CustomerPerson off: typed here).
    w->DBEditEh2->setRecord("E01", "张三");

    msgs->clear();
    w->SaveButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QVERIFY(!w->inEntry());
    const QString no = w->Edit1->text();
    QVERIFY(no.startsWith("CR"));
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(w->commandState(), CommandState::Browse);
    QCOMPARE(received("CG01", 11), 10.0);
    QCOMPARE(received("CG01", 12), 5.0);
    QCOMPARE(test::tableRows(t->db(), "StockinDetailTable", "Itm", 2),
             QStringList({no + "|1.00|A1|个|6.00|10.00|100.00|0.00|0.00|60.00|CG01|11.00|1.00|6.00||",
                          no + "|2.00|A2|块|5.00|10.00|100.00|0.00|0.00|50.00|CG01|12.00|2.00|5.00||"}));

    // Change 5 -> 3.
    w->EditButton->trigger();
    w->AGrid->setNumber(1, 10, 3);
    w->lines()->recalcRow(1);
    w->SaveButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(received("CG01", 11), 10.0);
    QCOMPARE(received("CG01", 12), 3.0);
    QCOMPARE(t->db().scalar("Select StockinTotalPrice From StockinMasterTable").toDouble(), 90.0);

    // Delete gives back what the receipt took.
    w->DeleteButton->trigger();
    QCOMPARE(msgs->last(), QString("确定要删除当前单据吗？"));
    QCOMPARE(masterRows(), 0);
    QCOMPARE(received("CG01", 11), 4.0);
    QCOMPARE(received("CG01", 12), 0.0);
    QCOMPARE(w->commandState(), CommandState::Empty);
}

// A database failure inside the save: the reason in the message, the entry kept.
void TstFrmStockinSave::failedSaveKeepsTheEntry()
{
    auto w = open();
    fillNew(*w, {{"A1", 3, 10}});
    w->Edit4->setText("备注");
    test::FailingTrigger fail(t->db(), "StockinDetailTable", "INSERT");
    msgs->clear();
    w->SaveButton->trigger();
    QVERIFY2(msgs->last().startsWith("作业新增过程中发生错误，错误原因为【"), qPrintable(msgs->last()));
    QVERIFY(msgs->last().endsWith("】。"));
    QCOMPARE(msgs->lastCaption(), QString("提示提示"));
    QVERIFY(w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("备注"));
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(masterRows(), 0);
}

// The user's rights taken away at another workstation while the form is
// open: 保存 is refused with the entry kept and nothing stored, as are
// 审核 and 删除 of a stored receipt.
void TstFrmStockinSave::revokedUserSavesNothingFromTheOpenForm()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    auto w = open();
    fillNew(*w, {{"A1", 3, 10}});
    auto other = t->connectAgain();
    test::seedExec(other, "Delete From SetUserDetailTable Where UserNo = :u", {{"u", user->userNo()}});
    test::seedExec(other, "Delete From SetUserTable Where SetUserNo = :u", {{"u", user->userNo()}});
    const QStringList before = test::tablesRows(t->db(), {"StockinMasterTable", "StockinDetailTable"});
    msgs->clear();
    w->SaveButton->trigger();
    QCOMPARE(msgs->last(), QString("您不具备使用本程式的权限！"));
    QVERIFY(w->inEntry());
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    msgs->answer(true);
    w->CancelButton->trigger();
    QVERIFY(!w->inEntry());
    QCOMPARE(w->currentNumber(), QString("CR0001"));
    w->CheckButton->trigger();
    QCOMPARE(msgs->last(), QString("您不具备使用本程式的权限！"));
    msgs->answer(true);
    w->DeleteButton->trigger();
    QCOMPARE(msgs->last(), QString("您不具备使用本程式的权限！"));
    QCOMPARE(test::tablesRows(t->db(), {"StockinMasterTable", "StockinDetailTable"}), before);
}

// Another workstation changed the receipt: the change is refused and the
// form shows the stored receipt in browse.
void TstFrmStockinSave::changedElsewhereReloads()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    auto w = open();
    w->EditButton->trigger();
    w->Edit4->setText("本机");
    auto other = t->connectAgain();
    test::seedExec(other, "Update StockinMasterTable Set StockinNote = '他处' Where StockinNo = 'CR0001'");
    msgs->clear();
    w->SaveButton->trigger();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("他处"));
    QCOMPARE(w->currentNumber(), QString("CR0001"));

    // An audit of a receipt changed meanwhile is refused the same way.
    test::seedExec(other, "Update StockinMasterTable Set StockinNote = '又改' Where StockinNo = 'CR0001'");
    w->CheckButton->trigger();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(w->Edit4->text(), QString("又改"));
    QCOMPARE(t->db().scalar("Select StockinCheckStatus From StockinMasterTable").toString(), QString("未审核"));
}

// Paid at audit in cash: the payable fully shown as settled, one payment,
// the account lowered; the cancel-audit is refused while it is paid.
void TstFrmStockinSave::auditPaidInCash()
{
    auto w = open();
    fillNew(*w, {{"A1", 3, 10}});
    w->DBNumberEditEh3->setText("30");
    QVERIFY(w->CheckBox1->isChecked());
    w->Combobox3->setCurrentIndex(w->Combobox3->findText("现金帐户"));
    msgs->clear();
    w->SaveButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    QVERIFY(w->CheckButton->isEnabled());

    // Refusals before the audit.
    w->EditButton->trigger();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据处在新增或修改的状态，您无法进行审核作业。"));
    w->CancelButton->trigger();

    test::seedExec(t->db(), "Update LockTable Set Month_1 = 0 Where LockYear = '2030'");
    w->CheckButton->trigger();
    QCOMPARE(msgs->last(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    test::seedExec(t->db(), "Update LockTable Set Month_1 = 1 Where LockYear = '2030'");
    msgs->clear();
    w->CheckButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));
    QVERIFY(w->CancelCheckButton->isEnabled());
    QCOMPARE(t->db().scalar("Select AccountBalance From AccountTable").toDouble(), -30.0);
    QCOMPARE(test::tableRows(t->db(), "CustomerPaymentTable", {}, 2),
             QStringList({"GY01|2030-01-15|采购商品应付款|" + no + "|2030-01-15|30.00|0.00|30.00|30.00|0.00"}));
    QCOMPARE(t->db().scalar("Select DueType From DueMasterTable").toString(), QString("应付款"));
    QCOMPARE(t->db().scalar("Select StocksQuantity From StocksTable Where ItemNo = 'A1'").toDouble(), 3.0);

    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被审核，您无法进行审核作业。"));
    msgs->clear();
    w->CancelCheckButton->trigger();
    QCOMPARE(msgs->last(), QString("当前单据已有付款记录，请您删除付款记录后再进行反审！"));
    QCOMPARE(msgs->messages.size(), 1);  // refused before the question
    QCOMPARE(w->currentStatus(), QString("已审核"));

    // An unpaid receipt goes back after the question.
    w->AddButtonClick();
    fillNew(*w, {{"A2", 2, 5}});
    w->SaveButton->trigger();
    w->CheckButton->trigger();
    QCOMPARE(w->currentStatus(), QString("已审核"));
    msgs->clear();
    w->CancelCheckButton->trigger();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(t->db().scalar("Select StocksQuantity From StocksTable Where ItemNo = 'A2'").toDouble(), 0.0);
}

// The source order's prepayment of 100 offered before the audit; paid 150:
// 100 written off, 50 in cash.
void TstFrmStockinSave::auditWritesOffThePrepayment()
{
    order("CG01", {{"A2", 20, 0}});
    test::seedExec(t->db(), "Insert Into DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DueOtherNo, DuePrice, "
                 "DueTotPrice) Values ('FK0001', '2030-01-05', 'GY01', '预付款', 'CG01', 100, 100)");
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh1->setRecord("GY01", "华东五金");
    pickAll(*w);
    w->DBEditEh2->setRecord("E01", "张三");
    w->DBEditEh3->setRecord("W1", "总仓");
    QCOMPARE(w->number("DBNumberEditEh2"), 200.0);
    w->DBNumberEditEh3->setText("150");
    w->Combobox3->setCurrentIndex(w->Combobox3->findText("现金帐户"));
    msgs->clear();
    w->SaveButton->trigger();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    w->CheckButton->trigger();
    QCOMPARE(msgs->messages.value(0).text, QString("编号为【CG01】的采购单有预付款，是否将本单同预付款冲销?"));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(test::tableRows(t->db(), "CXTable").size(), 1);
    QCOMPARE(t->db().scalar("Select CXPrice From CXTable Where YFNo = 'FK0001'").toDouble(), 100.0);
    QCOMPARE(t->db().scalar("Select DuePrice From DueMasterTable Where DueType = '预付转应付款'").toDouble(), 100.0);
    QCOMPARE(t->db().scalar("Select DuePrice From DueMasterTable Where DueType = '应付款'").toDouble(), 50.0);
    QCOMPARE(t->db().scalar("Select AccountBalance From AccountTable").toDouble(), -50.0);
}

// With ZeroStock a receipt that would leave stock negative is refused and
// its line's item cell is selected.
void TstFrmStockinSave::stockShortageSelectsTheLine()
{
    auto w = open();
    login().ZeroStock = true;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    fillNew(*w, {{"A2", 1, 5}, {"A1", -4, 10}});
    w->SaveButton->trigger();
    msgs->clear();
    w->CheckButton->trigger();
    QCOMPARE(msgs->last(), QString("编号为[A1]的商品库存不足，本单无法审核！"));
    QCOMPARE(w->AGrid->currentLine(), 1);
    QCOMPARE(w->AGrid->currentColumn(), 1);
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(t->db().scalar("Select Count(*) From ItemMoveTable").toInt(), 0);
}

void TstFrmStockinSave::paymentFields()
{
    auto w = open();
    w->AddButtonClick();
    // 全付: the total less the discount, ticked.
    w->setNumber("DBNumberEditEh2", 110);
    w->DBNumberEditEh5->setText("10");
    w->SpeedButton1->click();
    QCOMPARE(w->number("DBNumberEditEh3"), 100.0);
    QVERIFY(w->CheckBox1->isChecked());
    // 0 unticks, not 0 ticks.
    w->DBNumberEditEh3->setText("0");
    QVERIFY(!w->CheckBox1->isChecked());
    w->DBNumberEditEh3->setText("5");
    QVERIFY(w->CheckBox1->isChecked());
    // Unticked by the user: no account, nothing paid.
    w->Combobox3->setCurrentIndex(w->Combobox3->findText("现金帐户"));
    w->CheckBox1->click();
    QVERIFY(!w->CheckBox1->isChecked());
    QCOMPARE(w->Combobox3->currentText(), QString());
    QCOMPARE(w->DBNumberEditEh3->text(), QString("0.00"));
    // Left empty: 0.
    w->DBNumberEditEh3->clear();
    w->PaymentPriceExit();
    QCOMPARE(w->DBNumberEditEh3->text(), QString("0.00"));
    // 去零头: the fraction of the total becomes the discount.
    w->setNumber("DBNumberEditEh2", 1234.56);
    w->SpeedButton2->click();
    QCOMPARE(w->number("DBNumberEditEh5"), 0.56);
    // 全付 without a total does nothing.
    w->setNumber("DBNumberEditEh2", 0);
    w->DBNumberEditEh3->setText("0");
    w->SpeedButton1->click();
    QVERIFY(!w->CheckBox1->isChecked());
}

// After a lookup picker's OK the focus moves on to the next box.
void TstFrmStockinSave::pickedLookupMovesOn()
{
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh3->setFocus();
    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        auto *p = qobject_cast<entry::TFrmSelectWarehouse *>(d);
        QVERIFY(p);
        p->WarehouseNo = "W2";
        p->accept();
    });
    w->DBEditEh3->runPicker();
    QVERIFY(driver.done());
    QCOMPARE(w->DBEditEh3->Hint(), QString("W2"));
    QCOMPARE(w->DBEditEh3->text(), QString("门市仓"));
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->edt_StockinAddress));
}

void TstFrmStockinSave::unknownPersonKeepsTheFocus()
{
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh2->enter();
    w->DBEditEh2->setText("E77");
    w->DBEditEh2->leave();
    QVERIFY(w->DBEditEh2->text().isEmpty());
    QVERIFY(msgs->messages.isEmpty());
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->DBEditEh2));
}

void TstFrmStockinSave::pickedPicture()
{
    settingsRow(6, false);
    order("CG01", {{"A1", 10, 4}, {"A2", 5, 0}});
    auto w = open();
    w->resize(1280, 720);
    w->AddButtonClick();
    w->DBEditEh1->setRecord("GY01", "华东五金");
    pickAll(*w);
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("KELVO_PICTURE_DIR");
    const QImage img = w->grab().toImage();
    QVERIFY(!img.isNull());
    if (!dir.isEmpty())
        QVERIFY(img.save(dir + "/frmstockin_picked_" + (t->db().isSqlite() ? "sqlite" : "pg") + ".png"));
}

// AutoPrint asks after a new receipt (Cancel: no printing), AutoCheck
// audits it; 保存新增 then starts the next receipt.
void TstFrmStockinSave::saveAndNewWithAutoPrintAndAutoCheck()
{
    settingsRow(3, false);
    test::seedExec(t->db(), "Update StockinSetTable Set AutoPrint = 1, AutoCheck = 1 Where UserNo = 'T01'");
    auto w = open();
    fillNew(*w, {{"A1", 2, 10}});
    msgs->clear();
    msgs->answer(false);
    w->SaveAndNewButton->trigger();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("单据成功新增，是否立即将单据打印出来？"));
    QCOMPARE(t->db().scalar("Select StockinCheckStatus From StockinMasterTable").toString(), QString("已审核"));
    QVERIFY(w->inEntry());
    QCOMPARE(w->AddMode, 1);
    QVERIFY(w->Edit1->text().isEmpty());
    QVERIFY(w->AGrid->text(0, 1).isEmpty());
    QCOMPARE(w->AGrid->rowCount(), 3);
}

void TstFrmStockinSave::deleteRefusals_data()
{
    QTest::addColumn<QString>("receipt");  // none, audited, statement, changed, cancel
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::newRow("empty list") << "none" << "没有可供删除的单据，您无法进行删除作业。" << int(ui::MsgIcon::Warning);
    QTest::newRow("audited") << "audited" << "当前单据已审核，您无法进行删除作业。" << int(ui::MsgIcon::Warning);
    QTest::newRow("on a statement") << "statement" << "当前单据已产生过对帐单，无法进行删除作业！"
                                    << int(ui::MsgIcon::Warning);
    QTest::newRow("changed elsewhere") << "changed"
                                       << "当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"
                                       << int(ui::MsgIcon::Error);
    QTest::newRow("question answered Cancel") << "cancel" << "确定要删除当前单据吗？" << int(ui::MsgIcon::Question);
}

void TstFrmStockinSave::deleteRefusals()
{
    QFETCH(QString, receipt);
    QFETCH(QString, message);
    QFETCH(int, icon);
    if (receipt != "none")
        addReceipt("CR0001", kToday, receipt == "audited" ? "已审核" : "未审核", 2);
    if (receipt == "statement")
        test::seedExec(t->db(), "Update StockinDetailTable Set APNo = 'DZ01', APQuantity = 2 Where Itm = 2");
    auto w = open();
    if (receipt == "changed")
        test::seedExec(t->connectAgain(), "Update StockinMasterTable Set StockinNote = '他处' Where StockinNo = 'CR0001'");
    const QStringList before = test::tableRows(t->db(), "StockinDetailTable", "Itm");
    msgs->clear();
    msgs->answer(false);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), message);
    QCOMPARE(int(msgs->lastIcon()), icon);
    QCOMPARE(test::tableRows(t->db(), "StockinDetailTable", "Itm"), before);
    QCOMPARE(masterRows(), receipt == "none" ? 0 : 1);
    if (receipt == "changed")
        QCOMPARE(w->Edit4->text(), QString("他处"));
}

void TstFrmStockinSave::cancelAuditRefusals_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("not audited") << "未审核" << "当前单据未被审核，您无法进行反审作业。";
    QTest::newRow("in entry") << "entry" << "当前单据处在新增或修改的状态，您无法进行反审作业。";
    QTest::newRow("month locked") << "locked" << "当前月份帐务已被锁定，您无法进行反审作业。";
    QTest::newRow("on a statement") << "statement" << "当前单据已产生过对帐单，无法进行反审作业！";
    QTest::newRow("question answered Cancel") << "cancel" << "反审后相关帐务将会被取消，您确定要反审核当前单据吗？";
}

void TstFrmStockinSave::cancelAuditRefusals()
{
    QFETCH(QString, state);
    QFETCH(QString, message);
    addReceipt("CR0001", kToday, state == "未审核" ? "未审核" : "已审核", 1);
    if (state == "statement")
        test::seedExec(t->db(), "Update StockinDetailTable Set APQuantity = 2, APNo = 'RD0001;'");
    auto w = open();
    if (state == "entry")
        w->AddButtonClick();
    if (state == "locked")
        test::seedExec(t->db(), "Update LockTable Set Month_1 = 0 Where LockYear = '2030'");
    msgs->clear();
    msgs->answer(false);
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), message);
    QCOMPARE(t->db().scalar("Select StockinCheckStatus From StockinMasterTable").toString(),
             QString(state == "未审核" ? "未审核" : "已审核"));
}

// The receipt's date typed in the ways people type it, the day before the
// business date and a date that does not exist: the date the box shows is
// the date stored, and the number is of its month.
void TstFrmStockinSave::typedDateStored_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stops");  // the refusal stops the click on 保存
    QList<test::DateTyping> ways = test::shortDateTypings(kToday);
    ways.append({"2030-12-05 after Home", kToday, "{home}2030-12-05", QDate(2030, 12, 5), {}, {}, false});
    // Wherever the click left the cursor, ended by Tab or by a click on
    // 保存 at once: a date refused as 保存 is clicked saves nothing.
    for (const char *ending : {"tab", "ok"})
        ways += test::placedDateTypings(kToday, QString::fromLatin1(ending));
    ways.append({"half a date, 保存 at once", kToday, "{ctrla}2026-12-0{ok}", kToday,
                 ui::impossibleDateText("2026-12-00"), "ok", true});
    for (const test::DateTyping &w : std::as_const(ways))
        QTest::newRow(qPrintable(w.name)) << w.start << w.keys << w.shown << w.message << w.stopsEnding;
}

void TstFrmStockinSave::typedDateStored()
{
    QFETCH(QDate, start);
    QFETCH(QString, keys);
    QFETCH(QDate, shown);
    QFETCH(QString, message);
    QFETCH(bool, stops);
    auto w = open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    fillNew(*w, {{"A1", 3, 10}});
    // The box that has the focus shows its number, as when it was entered.
    if (auto *box = qobject_cast<ui::TLookupBox *>(QApplication::focusWidget()))
        box->enter();
    QCOMPARE(w->DateTimePicker1->date(), start);
    msgs->clear();
    test::typeIntoDateBox(w->DateTimePicker1, keys);
    QCOMPARE(msgs->messages.size(), message.isEmpty() ? 0 : 1);
    QCOMPARE(msgs->last(), message);
    QCOMPARE(w->DateTimePicker1->date(), shown);
    if (stops) {
        // 保存 did not run: nothing stored, the receipt still being
        // entered, the date box with the focus.
        QVERIFY(w->inEntry());
        QCOMPARE(masterRows(), 0);
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f == w->DateTimePicker1 || f->parentWidget() == w->DateTimePicker1);
        return;
    }
    msgs->clear();
    if (!keys.endsWith("{ok}"))
        w->SaveButton->trigger();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    QVERIFY2(no.startsWith("CR" + shown.toString("yyMM")), qPrintable(no));
    QCOMPARE(value("Select StockinDate From StockinMasterTable Where StockinNo = :A1", {{"A1", no}}).left(10),
             shown.toString("yyyy-MM-dd"));
}

// The header filled as a clerk fills it: a click in the date box to the
// right of its text, the date, Tab, and each field's text then Tab: every
// text lands in its own box, both dates are the ones typed.
void TstFrmStockinSave::headerFilledByTab()
{
    auto w = open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->AddButtonClick();
    msgs->clear();
    test::typeIntoDateBox(w->DateTimePicker1, "{click:right}20261205{tab}");
    const QList<std::pair<QString, QString>> fields{
        {"DBEditEh1", "GY01"},          {"DBEditEh2", "E01"},       {"DBEditEh4", ""},
        {"edt_StockinAddress", "NJ Road 2"}, {"edt_StockinContact", "Wu"}, {"edt_StockinPhone", "021-3"},
        {"edt_StockinFax", "021-4"},     {"DBEditEh3", "W1"},        {"Combobox1", ""},
        {"Edit2", "FP-9"},              {"edt_EndDate", "20300201"}, {"Edit3", "HT-1"},
    };
    for (const auto &[name, text] : fields) {
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        const QString at = f->objectName().isEmpty() && f->parentWidget() ? f->parentWidget()->objectName()
                                                                           : f->objectName();
        QVERIFY2(at == name, qPrintable(QString("the focus is in %1, not %2").arg(at, name)));
        if (!text.isEmpty())
            QTest::keyClicks(f, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->DateTimePicker1->date(), QDate(2026, 12, 5));
    QCOMPARE(w->DBEditEh1->Hint(), QString("GY01"));
    QCOMPARE(w->DBEditEh2->Hint(), QString("E01"));
    QCOMPARE(w->DBEditEh3->Hint(), QString("W1"));
    for (const auto &[name, text] : fields)
        if (auto *e = w->findChild<QLineEdit *>(name); e && !qobject_cast<ui::TLookupBox *>(e) && !text.isEmpty())
            QCOMPARE(e->text(), text);
    QCOMPARE(w->findChild<QDateEdit *>("edt_EndDate")->date(), QDate(2030, 2, 1));
    if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
        w->resize(1280, 720);
        w->grab().save(test::picturePath(QStringLiteral("stockin-header-by-tab.png")));
    }
}

// The focus in the date box by mistake (Shift+Tab from the supplier) and
// text meant for another field typed there: every letter is refused
// naming it and the box keeps its date; digits left over are no year, so
// 保存 is refused and stores nothing. The date then typed whole is the
// one stored, and the receipt's number is drawn from it.
void TstFrmStockinSave::textTypedIntoTheDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");  // at the keys, then at 保存
    QTest::newRow("S01") << "S01" << QStringList{ui::notADateCharText("S"), ui::shortYearText("01")};
    QTest::newRow("x5") << "x5" << QStringList{ui::notADateCharText("x"), ui::shortYearText("5")};
    QTest::newRow("abc") << "abc"
                         << QStringList{ui::notADateCharText("a"), ui::notADateCharText("b"), ui::notADateCharText("c")};
    QTest::newRow("13") << "13" << QStringList{ui::shortYearText("13")};
    QTest::newRow("2030-1S") << "2030-1S" << QStringList{ui::notADateCharText("S")};
}

void TstFrmStockinSave::textTypedIntoTheDate()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    auto w = open();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    fillNew(*w, {{"A1", 3, 10}});
    if (auto *box = qobject_cast<ui::TLookupBox *>(QApplication::focusWidget()))
        box->enter();
    QDateEdit *date = w->DateTimePicker1;
    QWidget *after = date->nextInFocusChain();
    while (after == date || date->isAncestorOf(after) || !after->isVisible() || !after->isEnabled() ||
           !(after->focusPolicy() & Qt::TabFocus))
        after = after->nextInFocusChain();
    after->setFocus(Qt::TabFocusReason);
    msgs->clear();
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *f = QApplication::focusWidget();
    QVERIFY(f == date || date->isAncestorOf(f));
    QTest::keyClicks(f, typed);
    QCOMPARE(date->date(), kToday);
    test::typeIntoDateBox(date, "{ok}");
    QStringList said;
    for (const ui::MessageRecord &m : std::as_const(msgs->messages))
        said << m.text;
    QCOMPARE(said, messages);
    QCOMPARE(date->date(), kToday);
    if (messages.last().contains("四位")) {
        QVERIFY(w->inEntry());
        QCOMPARE(masterRows(), 0);
        if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
            w->resize(1280, 720);
            w->grab().save(test::picturePath(QString("stockin-date-%1.png").arg(QTest::currentDataTag())));
        }
        msgs->clear();
        test::typeIntoDateBox(date, "{ctrla}2030-12-05{ok}");
        QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    }
    // Stored with the date shown, numbered by it.
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QDate stored = messages.last().contains("四位") ? QDate(2030, 12, 5) : kToday;
    const QString no = w->currentNumber();
    QVERIFY2(no.startsWith("CR" + stored.toString("yyMM")), qPrintable(no));
    QCOMPARE(value("Select StockinDate From StockinMasterTable Where StockinNo = :A1", {{"A1", no}}).left(10),
             stored.toString("yyyy-MM-dd"));
    QCOMPARE(masterRows(), 1);
}

KELVO_TEST_MAIN(TstFrmStockinSave)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmstockinsave.moc"
