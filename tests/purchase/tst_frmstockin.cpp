// KELVO_DB_TEST
// The purchase receipt on the document form frame, offscreen: command states
// under rights and status, settings and their absence, ShowInPrice, the
// document list (business date, navigation, open by number, the open-by-
// number properties), loading lines and header, the close question, 关联
// rights and printing, the boxes of the header and the keys of line entry.

#include "stockinfixture.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stockintest;

// Each test slot builds the form against a seeded database, drives it through its own buttons,
// editors and properties, and reads the result back from public widgets. Qt Test pairs a slot with
// the slot of the same name ending in _data and runs it once per row, so a new row needs no new
// code, but a new column needs a QFETCH of the same name and type.
class TstFrmStockin : public StockinFormTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCases(); }
    // Qt Test calls init and cleanup around every data row, not just around every slot. The rows
    // of commandStates depend on it: a row that installs dialogs is followed by one that expects
    // 查询 to be off again, so nothing installed may survive from one row to the next.
    void init() { startCase(); }
    void cleanup() { endCase(); }
    void registeredScreen();
    void commandStates_data();
    void commandStates();
    void changeOfAnAuditedReceiptIsRefused();
    void newReceiptPresets_data();
    void newReceiptPresets();
    void showInPriceHidesPrices();
    void emptyBusinessDate();
    void navigation();
    void openByNumberReplacesTheList();
    void openByNumberThroughProperties();
    void loadedReceipt();
    void lineRowsFollowDefaultRowCount_data();
    void lineRowsFollowDefaultRowCount();
    void closeQuestionDuringEntry();
    void openByNumberDuringEntryAsksFirst();
    void relatedNeedsAddRights_data();
    void relatedNeedsAddRights();
    void printHandsTheReportManagerTheReceipt();
    void supplierBox_data();
    void supplierBox();
    void warehouseBoxRefusesUnknown();
    void enterChain();
    void keysOfLineEntry();
    void picture();
    void quantityTotalOfOneUnit_data();
    void quantityTotalOfOneUnit();
};

void TstFrmStockin::registeredScreen()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmstockin");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmStockin"));
    QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
    // The rights and the login come before the form is created, the same order as in
    // openByNumberThroughProperties.
    user->grant("FrmStockin").logIn(kToday);
    // The widget is created without a parent, so nothing else would delete it and the unique_ptr
    // has to own it.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    QVERIFY(qobject_cast<TFrmStockin *>(w.get()));
    QCOMPARE(w->objectName(), QString("FrmStockin"));
    QCOMPARE(w->windowTitle(), QString("采购入库单"));
}

// The enabled column holds the captions of the enabled commands, joined by single spaces in a
// fixed order. The comparison is exact, so a command that must be off is tested by its absence,
// and a caption in another place fails the row as well.
void TstFrmStockin::commandStates_data()
{
    QTest::addColumn<QString>("rights");     // none, search, all
    QTest::addColumn<QString>("status");     // of the receipt of the day; empty: no receipt
    QTest::addColumn<QString>("action");     // "", "add" (entry), "hooks" (dialogs installed)
    QTest::addColumn<QString>("enabled");
    // The four navigation commands are expected together even though the list holds a single
    // receipt: they stay on at both ends of the list, where pressing them changes nothing.
    const QString nav = "第一条 上一条 下一条 最后一条";
    QTest::newRow("no rights row, receipt shown") << "none" << "未审核" << "" << nav;
    QTest::newRow("search only, receipt shown") << "search" << "未审核" << "" << nav;
    // The search right alone does not enable 查询, as the row before shows. It takes the right and
    // an installed search dialog together.
    QTest::newRow("search only, dialogs installed") << "search" << "未审核" << "hooks" << "查询 " + nav;
    QTest::newRow("all, receipt shown") << "all" << "未审核" << ""
                                        << "新增 修改 删除 打印 审核 " + nav;
    // Auditing swaps 审核 for 反审 but leaves 修改 enabled. The refusal comes only when the command is
    // used, which changeOfAnAuditedReceiptIsRefused checks.
    QTest::newRow("all, audited receipt") << "all" << "已审核" << ""
                                          << "新增 修改 删除 打印 反审 " + nav;
    QTest::newRow("all, dialogs installed") << "all" << "未审核" << "hooks"
                                            << "新增 修改 删除 打印 查询 审核 " + nav + " 单据设置";
    // With no receipt shown, everything that needs a current one goes off, navigation included,
    // while 新增 and 打印 remain.
    QTest::newRow("all, empty list") << "all" << "" << "" << "新增 打印";
    QTest::newRow("search only, empty list") << "search" << "" << "" << "";
    // The receipt brings its own source picker (the purchase-order lines).
    QTest::newRow("all, entry") << "all" << "" << "add" << "保存新增 保存 取消 打印 选单";
    // Compared with the row before, only 单据设置 is gained. 选单 is on in both, so installing a picker
    // here does not change the set of commands.
    QTest::newRow("all, entry with a source picker") << "all" << "" << "add+hooks"
                                                     << "保存新增 保存 取消 打印 选单 单据设置";
}

void TstFrmStockin::commandStates()
{
    QFETCH(QString, rights);
    QFETCH(QString, status);
    QFETCH(QString, action);
    QFETCH(QString, enabled);
    if (!status.isEmpty())
        addReceipt("CR0001", kToday, status, 1);
    // The hooks are installed per form name and before the form is opened. Their bodies do
    // nothing, because only the presence of a dialog matters to the command states.
    if (action.contains("hooks")) {
        DocumentForm::installSearchDialog("FrmStockin", [](DocumentForm &, QString &, db::Params &) { return false; });
        DocumentForm::installSettingsDialog("FrmStockin", [](DocumentForm &) {});
        DocumentForm::installSourcePicker("FrmStockin", [](DocumentForm &) { return false; });
    }
    FormRights r;
    if (rights == "all")
        r = FormRights::all();
    else if (rights == "search")
        r.search = true;
    auto w = open(r);
    if (rights == "none")
        test::seedExec(t->db(), "Delete From SetUserDetailTable Where UserNo = 'T01'");
    // A FormRights value can switch rights off but cannot express a missing rights row. The row is
    // therefore deleted after open, and a second form is built directly under the same login, so
    // that it starts without one.
    if (rights == "none") {
        w = std::make_unique<TFrmStockin>();
        w->show();
    }
    if (action.startsWith("add"))
        w->AddButtonClick();
    QCOMPARE(enabledCommands(*w), enabled);
}

void TstFrmStockin::changeOfAnAuditedReceiptIsRefused()
{
    addReceipt("CR0001", kToday, "已审核", 1);
    auto w = open();
    QCOMPARE(w->commandState(), CommandState::Browse);
    // The command is enabled for an audited receipt, so the check on the status has to sit in the
    // command itself. It must warn and leave the form in Browse, with nothing switched to entry.
    QVERIFY(w->EditButton->isEnabled());
    w->EditButton->trigger();
    QCOMPARE(msgs->last(), QString("当前单据已审核，您无法进行修改作业。"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->commandState(), CommandState::Browse);
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));

    // An unaudited one goes into entry, keeping its lines, without import.
    addReceipt("CR0002", kToday, "未审核", 1);
    // CR0002 was stored after the form had built its list, so it is reached by number, which reads
    // the database again.
    w->OpenByNumber("CR0002");
    w->EditButton->trigger();
    QVERIFY(w->inEntry());
    // AddMode tells the two kinds of entry apart: 0 for changing a stored receipt, 1 for a new
    // one. Here the number box stays locked while the supplier box opens.
    QCOMPARE(w->AddMode, 0);
    QVERIFY(!w->BrowseActive);
    QCOMPARE(w->Label12->text(), QString("单据修改"));
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QVERIFY(w->DBEditEh1->isEnabled());
    QVERIFY(!w->Edit1->isEnabled());
    QVERIFY(!w->lines()->action("ImportAction")->isEnabled());
}

void TstFrmStockin::newReceiptPresets_data()
{
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("presets");
    QTest::addColumn<int>("rowCount");  // stored DefaultRowCount
    QTest::addColumn<int>("rows");      // line rows of a new receipt
    QTest::newRow("no settings row") << false << false << 0 << 1;
    // A stored count of 0 must still give one line, or a new receipt would start with no row to
    // type in.
    QTest::newRow("row count 0 reads 1") << true << false << 0 << 1;
    QTest::newRow("row with presets") << true << true << 6 << 6;
}

void TstFrmStockin::newReceiptPresets()
{
    QFETCH(bool, row);
    QFETCH(bool, presets);
    QFETCH(int, rowCount);
    QFETCH(int, rows);
    if (row)
        settingsRow(rowCount, presets);
    auto w = open();
    w->AddButtonClick();
    QVERIFY(w->inEntry());
    QCOMPARE(w->commandState(), CommandState::Entry);
    QCOMPARE(w->AddMode, 1);
    QCOMPARE(w->Label12->text(), QString("新增单据"));
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    // Column 0 carries the line number, counted from 1, so with 6 rows the last one, at index 5,
    // reads 6. That shows that the blank rows are numbered too.
    QCOMPARE(w->AGrid->rowCount(), rows);
    QCOMPARE(w->AGrid->text(rows - 1, 0), QString::number(rows));
    QCOMPARE(w->DateTimePicker1->date(), kToday);
    QCOMPARE(w->edt_EndDate->date(), kToday);
    QCOMPARE(w->edt_StockinWorkUser->text(), QString("测试员"));
    // The boxes show a name in their text and keep the matching number in Hint. Both are checked
    // throughout these tests, since a right name over a wrong number would look correct on screen.
    QCOMPARE(w->edt_StockinWorkUser->property("Hint").toString(), QString("T01"));
    QCOMPARE(w->Combobox1->count(), 2);
    QCOMPARE(w->Combobox2->itemText(0), QString("现金"));
    // The discount follows the existence of the settings row and not the presets: both rows with
    // settings give 95, and only the case without a row falls back to 100.
    QCOMPARE(w->defaultDiscount(), presets ? 95.0 : (row ? 95.0 : 100.0));
    if (presets) {
        QCOMPARE(w->DBEditEh2->text(), QString("张三"));
        QCOMPARE(w->DBEditEh2->Hint(), QString("E01"));
        QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));
        QCOMPARE(w->DBEditEh4->text(), QString("采购部"));
        QCOMPARE(w->DBEditEh3->text(), QString("门市仓"));
        QCOMPARE(w->DBEditEh3->Hint(), QString("W2"));
        QCOMPARE(w->Combobox2->currentText(), QString("转帐"));
        QVERIFY(w->CheckBox1->isChecked());
        QCOMPARE(w->Combobox3->currentText(), QString("现金帐户"));
    } else {
        for (ui::TLookupBox *b : {w->DBEditEh1, w->DBEditEh2, w->DBEditEh3, w->DBEditEh4}) {
            QVERIFY(b->text().isEmpty());
            QVERIFY(b->Hint().isEmpty());
        }
        // The payment list is filled, as the check of its first item shows, yet nothing is
        // selected. Index -1 keeps a missing choice apart from a choice of the first entry.
        QCOMPARE(w->Combobox2->currentIndex(), -1);
        QVERIFY(!w->CheckBox1->isChecked());
        QCOMPARE(w->DBNumberEditEh3->text(), QString("0.00"));
    }
    // The payment buttons follow the entry.
    QVERIFY(w->SpeedButton1->isEnabled());
    QVERIFY(w->SpeedButton2->isEnabled());
    // No receipt is stored in this test, so cancelling has nothing to return to and ends in Empty
    // with 0/0 instead of Browse.
    w->CancelButtonClick();
    QVERIFY(!w->SpeedButton1->isEnabled());
    QVERIFY(!w->CheckBox1->isEnabled());
    QCOMPARE(w->commandState(), CommandState::Empty);
    QCOMPARE(w->Label12->text(), QString("0/0"));
}

void TstFrmStockin::showInPriceHidesPrices()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    // The permission works in the hiding sense: granting ShowInPrice takes the prices away.
    user->allow({"ShowInPrice"});
    auto w = open();
    QVERIFY(login().ShowInPrice);
    // By the layout checked in loadedReceipt, column 11 is the price and 15 the amount, so a line
    // of 2.00 at 5.000 would give 10.00 away through either. Quantity, column 10, stays visible.
    // The V actions are checked while their column is hidden.
    for (int col : {11, 14, 15}) {
        QVERIFY2(!w->AGrid->isColumnShown(col), qPrintable(QString::number(col)));
        QVERIFY(w->lines()->action("V" + QString::number(col))->isChecked());
    }
    QVERIFY(w->AGrid->isColumnShown(10));
    for (QWidget *f : {static_cast<QWidget *>(w->DBNumberEditEh2), static_cast<QWidget *>(w->DBNumberEditEh4),
                       static_cast<QWidget *>(w->edt_YSK), static_cast<QWidget *>(w->edt_ISK)}) {
        // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
        // The label must go with the box, or a caption would be left standing next to nothing.
        QVERIFY2(f->isHidden(), qPrintable(f->objectName()));
        QVERIFY(w->fieldLabel(f->objectName())->isHidden());
    }
    QVERIFY(!w->DBNumberEditEh1->isHidden());
}

void TstFrmStockin::emptyBusinessDate()
{
    // The only receipt is dated one day before the business date, so the list must come up empty
    // although the table is not.
    addReceipt("CR0001", kToday.addDays(-1), "未审核", 2);
    auto w = open();
    QCOMPARE(w->commandState(), CommandState::Empty);
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(w->Label12->text(), QString("0/0"));
    QVERIFY(w->Edit1->text().isEmpty());
    QVERIFY(w->DBEditEh1->text().isEmpty());
    QVERIFY(w->LoadedEditFlag.isEmpty());
    // The grid keeps one blank row even with no receipt shown, so code that reads row 0 finds a
    // row there.
    QCOMPARE(w->AGrid->rowCount(), 1);
    QVERIFY(w->AGrid->text(0, 1).isEmpty());
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    QCOMPARE(w->Label15->text(), QString("采购入库单"));
    QVERIFY(!w->DBEditEh1->isEnabled());
}

void TstFrmStockin::navigation()
{
    // The receipts are stored out of order on purpose: the list has to sort them by number. CR0009
    // belongs to the next day and must not be counted, or the labels would read 1/4 instead of
    // 1/3.
    addReceipt("CR0003", kToday, "未审核", 1);
    addReceipt("CR0001", kToday, "已审核", 2);
    addReceipt("CR0002", kToday, "未审核", 3);
    addReceipt("CR0009", kToday.addDays(1), "未审核", 1);
    auto w = open();
    QCOMPARE(w->commandState(), CommandState::Browse);
    struct Step {
        QAction *button;
        QString label, number, status;
    };
    // The steps run on one form, so each expectation depends on the step before and the order
    // matters. They include Next on 3/3 and Prev on 1/3, where the form stays put and does not
    // wrap round.
    const QList<Step> steps = {
        {nullptr, "1/3", "CR0001", "已审核"},     {w->NextButton, "2/3", "CR0002", "未审核"},
        {w->LastButton, "3/3", "CR0003", "未审核"}, {w->NextButton, "3/3", "CR0003", "未审核"},
        {w->PrevButton, "2/3", "CR0002", "未审核"}, {w->FirstButton, "1/3", "CR0001", "已审核"},
        {w->PrevButton, "1/3", "CR0001", "已审核"},
    };
    for (const Step &s : steps) {
        // The first step has no button: it checks what opening the form showed.
        if (s.button)
            s.button->trigger();
        QCOMPARE(w->Label12->text(), s.label);
        QCOMPARE(w->Edit1->text(), s.number);
        QCOMPARE(w->Label19->text(), "审核状态：" + s.status);
        QCOMPARE(w->CheckButton->isEnabled(), s.status != "已审核");
        QCOMPARE(w->CancelCheckButton->isEnabled(), s.status == "已审核");
    }
}

void TstFrmStockin::openByNumberReplacesTheList()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    addReceipt("CR0002", kToday, "未审核", 1);
    addReceipt("CR0100", kToday.addDays(-30), "已审核", 2);
    auto w = open();
    QCOMPARE(w->Label12->text(), QString("1/2"));
    QVERIFY(w->OpenByNumber("CR0100"));
    // Opening by number ignores the business date and replaces the day's list: 1/2 becomes 1/1,
    // and Next no longer leads back to the receipts of the day.
    QCOMPARE(w->listCount(), 1);
    QCOMPARE(w->Label12->text(), QString("1/1"));
    QCOMPARE(w->Edit1->text(), QString("CR0100"));
    QCOMPARE(w->DateTimePicker1->date(), kToday.addDays(-30));
    // Row 1 is the second line, so this shows that both lines of the receipt were loaded.
    QCOMPARE(w->AGrid->text(1, 1), QString("A1"));
    // A number with a quote is a value, not a statement.
    QVERIFY(w->OpenByNumber("CR0001' Or '1'='1"));
    // OpenByNumber returned true although nothing was found. Its result tells whether the change
    // of receipt was allowed, not whether the number exists; false comes when the user keeps the
    // entry, as in openByNumberDuringEntryAsksFirst. Put into the statement as text, this input
    // would have matched every receipt.
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(w->commandState(), CommandState::Empty);
}

void TstFrmStockin::openByNumberThroughProperties()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    addReceipt("CR0100", kToday.addDays(-3), "未审核", 1);
    addReceipt("CR0200", kToday.addDays(-4), "未审核", 1);
    // A form just created is given Hint before it is shown.
    user->grant("FrmStockin").logIn(kToday);
    // This test does without the open helper, because Hint has to be set between construction and
    // show. It therefore sets up the login and the path itself.
    login().ExePath = dir.path() + "/";
    auto w = std::make_unique<TFrmStockin>();
    w->setProperty("Hint", "CR0100");
    w->show();
    QCOMPARE(w->Edit1->text(), QString("CR0100"));
    QCOMPARE(w->listCount(), 1);
    // An open form: Tag 1, then Hint.
    w->setProperty("Tag", 1);
    w->setProperty("Hint", "CR0200");
    QCOMPARE(w->Edit1->text(), QString("CR0200"));
    // The form puts Tag back to 0 once it has opened the number, so the caller can set it to 1
    // again for the next one.
    QCOMPARE(w->property("Tag").toInt(), 0);
    // The same number again: only Tag changes.
    w->OpenByNumber("CR0001");
    // Hint still holds CR0200 while the form shows CR0001, so writing the same value again tells
    // the form nothing new. The opening hangs on Tag and need not be finished when setProperty
    // returns, which is why the result is waited for and not read at once.
    w->setProperty("Tag", 1);
    w->setProperty("Hint", "CR0200");
    QTRY_COMPARE_WITH_TIMEOUT(w->Edit1->text(), QString("CR0200"), test::kWorkWaitMs);
}

void TstFrmStockin::loadedReceipt()
{
    addReceipt("CR0001", kToday, "已审核", 2);
    // The supplier's balances: a prepayment of 300 with 120 written off, payables 500 with 200 settled.
    auto &d = t->db();
    test::seedExec(d, "Insert Into DueMasterTable (DueNo, DueCustomerNo, DueType, DuePrice) Values ('FK01', 'GY01', '预付款', 300)");
    // The write-off finds its prepayment through YFNo, which names FK01; FKNo carries the number
    // of another document.
    test::seedExec(d, "Insert Into CXTable (FKNo, YFNo, CXPrice) Values ('FK02', 'FK01', 120)");
    test::seedExec(d, "Insert Into CustomerPaymentTable (CustomerNo, CustomerPaymentNo, CustomerPaymentPrice, "
           "CustomerPaymentOkPrice) Values ('GY01', 'CR0001', 500, 200), ('GY02', 'CR0009', 70, 0)");
    auto w = open();
    QCOMPARE(w->edt_YSK->text(), QString("180.00"));
    // Only the supplier of the receipt counts: with the 70 of GY02 added by mistake, this would
    // read 370.00.
    QCOMPARE(w->edt_ISK->text(), QString("300.00"));
    QCOMPARE(w->Edit1->text(), QString("CR0001"));
    QCOMPARE(w->DBEditEh1->text(), QString("华东五金"));
    QCOMPARE(w->DBEditEh1->Hint(), QString("GY01"));
    QCOMPARE(w->DBEditEh2->text(), QString("张三"));
    QCOMPARE(w->DBEditEh2->Hint(), QString("E01"));
    QCOMPARE(w->DBEditEh4->text(), QString("采购部"));
    QCOMPARE(w->DBEditEh3->text(), QString("总仓"));
    QCOMPARE(w->DBEditEh3->Hint(), QString("W1"));
    QCOMPARE(w->edt_StockinAddress->text(), QString("上海路1号"));
    QCOMPARE(w->Edit4->text(), QString("备注CR0001"));
    QCOMPARE(w->Combobox1->currentText(), QString("增值税发票"));
    QCOMPARE(w->Combobox2->currentText(), QString("转帐"));
    // The totals run over both lines. The first line, checked further down, brings 2.00 pieces and
    // an amount of 10.00, half of the 4.00 and 20.00 expected here.
    QCOMPARE(w->DBNumberEditEh1->text(), QString("4.00"));
    QCOMPARE(w->DBNumberEditEh2->text(), QString("20.00"));
    QCOMPARE(w->DBNumberEditEh4->text(), QString("1.50"));
    QCOMPARE(w->DBNumberEditEh5->text(), QString("0.25"));
    QCOMPARE(w->edt_StockinWorkUser->text(), QString("测试员"));
    QCOMPARE(w->edt_StockinWorkUser->property("Hint").toString(), QString("T01"));
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));
    QVERIFY(w->LoadedEditFlag.startsWith("0x"));
    // The row version differs from run to run, so it is compared with the value now in the
    // database. The form must hold exactly the version it loaded.
    QCOMPARE(w->LoadedEditFlag, currentRowVersion(t->db(), "StockinMasterTable", "StockinNo", "CR0001"));
    // The supplier's tax rate comes with the receipt.
    QCOMPARE(w->partnerTax(), 13.0);
    QCOMPARE(w->partnerNo(), QString("GY01"));
    QCOMPARE(w->warehouseNo(describedKind("FrmStockin").pickerKind), QString("W1"));
    QCOMPARE(w->lineGrid(describedKind("FrmStockin").pickerKind), w->AGrid);
    // Lines, by column.
    const QStringList first = {"1", "A1", "螺丝", "M4", "", "", "", "", "", "个", "2.00", "5.000", "100.00", "0.00",
                               "0.00", "10.00", "CG0001", "3", "1", "0.00", "", "行1"};
    // The position in the list is the column number: 9 is the unit, 10 the quantity, 11 the price,
    // 15 the amount, 16 and 17 the source order and its line.
    for (int c = 0; c < first.size(); ++c)
        QCOMPARE(w->AGrid->text(0, c), first[c]);
    // The second line has no source order, and both columns must then be blank. A 0 in column 17
    // would look like a line number.
    QVERIFY(w->AGrid->text(1, 16).isEmpty());
    QVERIFY(w->AGrid->text(1, 17).isEmpty());
    QCOMPARE(w->AGrid->text(1, 21), QString("行2"));
    // Browse: nothing may be typed.
    QVERIFY(!w->inEntry());
    QVERIFY(!w->AGrid->isCellEditable(0, 1));
    QVERIFY(!w->DBEditEh1->isEnabled());
}

// The grid gets the larger of the two counts: 5 lines over a setting of 2 give 5 rows, 2 lines
// under a setting of 6 give 6. A receipt must never lose lines to the setting.
void TstFrmStockin::lineRowsFollowDefaultRowCount_data()
{
    QTest::addColumn<int>("defaultRows");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    QTest::newRow("more lines than the setting") << 2 << 5 << 5;
    QTest::newRow("fewer lines than the setting") << 6 << 2 << 6;
    QTest::newRow("equal") << 3 << 3 << 3;
}

void TstFrmStockin::lineRowsFollowDefaultRowCount()
{
    QFETCH(int, defaultRows);
    QFETCH(int, lines);
    QFETCH(int, rows);
    settingsRow(defaultRows, false);
    addReceipt("CR0001", kToday, "未审核", lines);
    addReceipt("CR0002", kToday, "未审核", 1);
    auto w = open();
    QCOMPARE(w->AGrid->rowCount(), rows);
    // usedRows separates filled rows from blank ones: with a setting of 6 and 2 lines the grid has
    // 6 rows, of which 2 are used.
    QCOMPARE(w->AGrid->usedRows(1), lines);
    for (int r = 0; r < rows; ++r)
        QCOMPARE(w->AGrid->text(r, 0), QString::number(r + 1));
    // The next receipt clears the rows of the first.
    w->NextButton->trigger();
    // CR0002 has one line, so the grid must also shrink: in the first case from 5 rows back to 2,
    // with a single one used. Rows left over from CR0001 would show up in either count.
    QCOMPARE(w->AGrid->rowCount(), defaultRows);
    QCOMPARE(w->AGrid->usedRows(1), 1);
}

void TstFrmStockin::closeQuestionDuringEntry()
{
    auto w = open();
    // Browse: no question.
    QVERIFY(w->FormCloseQuery());
    QVERIFY(msgs->messages.isEmpty());
    w->AddButtonClick();
    w->Edit4->setText("未保存的备注");
    // The answer is set before the call because the question is asked and answered inside close
    // itself.
    msgs->answer(false);
    QVERIFY(!w->close());
    QCOMPARE(msgs->last(), DocumentForm::closeQuestion());
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Question);
    QVERIFY(w->isVisible());
    QVERIFY(w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("未保存的备注"));
    msgs->answer(true);
    QVERIFY(w->close());
    // An accepted close also ends the entry. The count of two messages below shows one question
    // for each attempt and none for the earlier check in Browse.
    QVERIFY(!w->inEntry());
    QCOMPARE(msgs->messages.size(), 2);
}

void TstFrmStockin::openByNumberDuringEntryAsksFirst()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    addReceipt("CR0100", kToday.addDays(-1), "未审核", 2);
    auto w = open();
    w->AddButtonClick();
    w->Edit4->setText("录入中");
    msgs->answer(false);
    QVERIFY(!w->OpenByNumber("CR0100"));
    QCOMPARE(msgs->last(), DocumentForm::closeQuestion());
    QVERIFY(w->inEntry());
    QCOMPARE(w->Label12->text(), QString("新增单据"));
    QCOMPARE(w->Edit4->text(), QString("录入中"));
    // A refused open must leave the list alone as well as the typed text: it still holds the one
    // receipt of the day.
    QCOMPARE(w->listCount(), 1);
    // Through the properties the same question comes.
    msgs->answer(false);
    w->setProperty("Tag", 1);
    w->setProperty("Hint", "CR0100");
    QVERIFY(w->inEntry());
    // Exactly one further question came through the two properties. Setting Tag alone asks nothing
    // the user would have to answer twice.
    QCOMPARE(msgs->messages.size(), 2);
    msgs->answer(true);
    QVERIFY(w->OpenByNumber("CR0100"));
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit1->text(), QString("CR0100"));
    QCOMPARE(w->Label12->text(), QString("1/1"));
}

void TstFrmStockin::relatedNeedsAddRights_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("editor");
    // The form column names the screen whose rights decide, which is that of the record to be
    // created. Full rights on the receipt do not help.
    QTest::newRow("item") << "NewItemButton" << "FrmItem" << "您不具备新增商品的权限！" << "FrmEditItem";
    QTest::newRow("partner") << "NewCustomerButton" << "FrmCustomer" << "您不具备新增客户的权限！"
                             << "FrmEditCustomer";
    QTest::newRow("employee") << "NewUserButton" << "FrmUser" << "您不具备新增员工的权限！" << "FrmEditUser";
}

void TstFrmStockin::relatedNeedsAddRights()
{
    QFETCH(QString, command);
    QFETCH(QString, form);
    QFETCH(QString, refusal);
    QFETCH(QString, editor);
    auto w = open();
    QAction *a = w->RelatedMenu->findChild<QAction *>(command);
    QVERIFY(a);
    QCOMPARE(w->dxBarSubItem2->text(), QString("关联"));
    // No row, and a row without AddFlag.
    a->trigger();
    QCOMPARE(msgs->last(), refusal);
    FormRights r = FormRights::all();
    r.add = false;
    user->grant(form, r);
    // The messages are cleared between the attempts, otherwise last would still return the refusal
    // of the first one and the second check could not fail.
    msgs->clear();
    a->trigger();
    QCOMPARE(msgs->last(), refusal);
    // With AddFlag the editor comes in new-record mode.
    user->grant(form, FormRights::all());
    msgs->clear();
    test::DialogDriver driver;
    QString seen;
    // The handler is installed before the command is triggered, because the editor is handled
    // while trigger is running. It notes the name and rejects the dialog, so no record is created.
    driver.onDialog([&seen](QDialog *d) {
        seen = d->objectName();
        d->reject();
    });
    a->trigger();
    QVERIFY(driver.done());
    QVERIFY(msgs->messages.isEmpty());
    QCOMPARE(seen.toLower(), editor.toLower());
}

void TstFrmStockin::printHandsTheReportManagerTheReceipt()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    addReceipt("CR0002", kToday, "未审核", 1);
    auto w = open();
    // Moving to the second receipt first makes the check meaningful: the number handed over must
    // be that of the receipt on screen, not of the first in the list.
    w->NextButton->trigger();
    test::DialogDriver driver;
    QStringList got;
    driver.onDialog([&got](QDialog *d) {
        // If another dialog came up, got would stay empty and the comparison below would fail,
        // while the dialog is still closed.
        auto *m = qobject_cast<report::TFrmReportSelect *>(d);
        if (m)
            got << m->ReportType << QString::number(m->EditFlag) << m->TableName << m->AppFieldName << m->AppNo
                << m->SortField;
        d->reject();
    });
    QVERIFY(w->PrintButton->isEnabled());
    w->PrintButton->trigger();
    QVERIFY(driver.done());
    QCOMPARE(got, QStringList({"采购入库单", "1", "RStockin", "StockinNo", "CR0002", "StockinNo,Itm"}));

    // Without PrintFlag the command is off.
    FormRights r = FormRights::all();
    r.print = false;
    auto w2 = open(r);
    QVERIFY(!w2->PrintButton->isEnabled());
}

void TstFrmStockin::supplierBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("matchListRow");  // -1: no match list expected; -2: expected and cancelled
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("one by quick code") << "hnmy" << -1 << "GY02" << "华南木业";
    // GY01 also begins the number GY011, so several suppliers match. An exact number wins without
    // the match list.
    QTest::newRow("several, one exact number") << "GY01" << -1 << "GY01" << "华东五金";
    QTest::newRow("several, match list") << "GY0" << 1 << "GY011" << "华东五金分厂";
    QTest::newRow("several, match list cancelled") << "GY0" << -2 << "" << "";
    QTest::newRow("customer only") << "KH01" << -1 << "" << "";
    QTest::newRow("stopped supplier") << "GY09" << -1 << "" << "";
    // Taken as a wildcard, the percent sign would match all suppliers and bring up the list. It
    // has to be searched for as a plain character, and so finds nothing.
    QTest::newRow("LIKE wildcard typed") << "%" << -1 << "" << "";
    QTest::newRow("quote typed") << "GY'01" << -1 << "" << "";
}

void TstFrmStockin::supplierBox()
{
    QFETCH(QString, typed);
    QFETCH(int, matchListRow);
    QFETCH(QString, number);
    QFETCH(QString, name);
    settingsRow(1, true);  // AutoCustomerAddress on
    auto w = open();
    w->AddButtonClick();
    // 99 is a value no lookup here is expected to give, so the 13.0 checked below can only come
    // from the supplier found.
    w->setPartnerTax(99);
    test::DialogDriver driver;
    if (matchListRow >= 0)
        driver.onDialog([matchListRow](QDialog *d) {
            auto *list = qobject_cast<ui::TMatchList *>(d);
            QVERIFY(list);
            QCOMPARE(list->DBGridEh1->model()->rowCount(), 3);
            list->DBGridEh1->setFocus();
            // CurrentRow is reset before the grid row is set, so the selection cannot rest on a
            // row chosen earlier.
            list->CurrentRow = -1;
            list->DBGridEh1->setCurrentRow(matchListRow);
            list->SelectButtonClick();
        });
    else if (matchListRow == -2)
        driver.reject();
    // The lookup runs when the box is left, so each entry is played as enter, text, leave. When
    // nothing is found or the list is cancelled, the typed text goes as well as the number.
    w->DBEditEh1->enter();
    w->DBEditEh1->setText(typed);
    w->DBEditEh1->leave();
    QVERIFY(driver.done());
    QCOMPARE(w->DBEditEh1->Hint(), number);
    QCOMPARE(w->DBEditEh1->text(), name);
    QCOMPARE(w->partnerNo(), number);
    if (number == "GY01") {
        QCOMPARE(w->partnerTax(), 13.0);
        QCOMPARE(w->edt_StockinAddress->text(), QString("上海路1号"));
        QCOMPARE(w->edt_StockinContact->text(), QString("周先生"));
        QCOMPARE(w->edt_StockinFax->text(), QString("021-2"));
        // CustomerPerson is off: the preset person stays.
        QCOMPARE(w->DBEditEh2->Hint(), QString("E01"));
    } else if (number.isEmpty()) {
        QCOMPARE(w->edt_YSK->text(), QString("0.00"));
        QCOMPARE(w->edt_ISK->text(), QString("0.00"));
    }
}

void TstFrmStockin::warehouseBoxRefusesUnknown()
{
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh3->enter();
    w->DBEditEh3->setText("W9");
    w->DBEditEh3->leave();
    QCOMPARE(msgs->last(), QString("仓库资料录入有误，请您重新录入。"));
    // An empty Hint is what tells that no warehouse is chosen; the refused text must not leave a
    // number behind.
    QVERIFY(w->DBEditEh3->Hint().isEmpty());
    w->DBEditEh3->enter();
    w->DBEditEh3->setText("W2");
    w->DBEditEh3->leave();
    QCOMPARE(w->DBEditEh3->text(), QString("门市仓"));
    // The person's department follows when the department is empty; a former employee is not found.
    w->DBEditEh2->enter();
    w->DBEditEh2->setText("E09");
    w->DBEditEh2->leave();
    QVERIFY(w->DBEditEh2->Hint().isEmpty());
    w->DBEditEh2->enter();
    w->DBEditEh2->setText("E02");
    w->DBEditEh2->leave();
    QCOMPARE(w->DBEditEh2->text(), QString("李四"));
    QCOMPARE(w->DBEditEh4->Hint(), QString("D2"));
    QCOMPARE(w->DBEditEh4->text(), QString("仓储部"));
}

void TstFrmStockin::enterChain()
{
    auto w = open();
    w->AddButtonClick();
    // Keyboard focus moves only within an active window, and offscreen nothing activates the form
    // by itself.
    QApplication::setActiveWindow(w.get());
    const QStringList chain = {"edt_StockinAddress", "edt_StockinContact", "edt_StockinPhone", "edt_StockinFax",
                               "DBEditEh3", "Combobox1", "Edit2", "edt_EndDate", "Edit3", "Edit5", "Edit4"};
    w->edt_StockinAddress->setFocus();
    // The loop checks pairs, each field with its successor, and stops one short of the end. The
    // last field, Edit4, has no successor in the list; Return there leads to the first line of the
    // grid, column 1, checked after the loop.
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget *from = w->field(chain[i]);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key at once, so the new focus can be read in the next statement.
        QApplication::sendEvent(from, &press);
        QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), chain[i + 1]);
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->Edit4, &press);
    QCOMPARE(w->AGrid->currentLine(), 0);
    QCOMPARE(w->AGrid->currentColumn(), 1);
}

void TstFrmStockin::keysOfLineEntry()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    auto w = open();
    QApplication::setActiveWindow(w.get());
    w->Edit4->setFocus();
    // Browse: the keys do nothing.
    QTest::keyClick(w->Edit4, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(w->AGrid->rowCount(), 1);
    w->AddButtonClick();
    // The focus is set again because starting an entry may have moved it, and the keys must be
    // shown to work from a header editor.
    w->Edit4->setFocus();
    QTest::keyClick(w->Edit4, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(w->AGrid->rowCount(), 2);
    QCOMPARE(w->AGrid->text(1, 0), QString("2"));
    // F2 from a header editor opens the item picker of the receipt.
    test::DialogDriver driver;
    QString seen;
    driver.onDialog([&seen](QDialog *dlg) {
        seen = dlg->metaObject()->className();
        dlg->reject();
    });
    QTest::keyClick(w->Edit4, Qt::Key_F2);
    QVERIFY(driver.done());
    QCOMPARE(seen, QString("kelvo::entry::TFrmSelectItem_2"));
}

void TstFrmStockin::picture()
{
    settingsRow(8, false);
    addReceipt("CR0001", kToday, "已审核", 4);
    auto w = open();
    w->resize(1280, 720);
    // Pending layout events have to run first, or the picture and the button widths would show the
    // form before its new size.
    QApplication::processEvents();
    const QString file = qEnvironmentVariable("KELVO_PICTURE_DIR");
    const QImage img = w->grab().toImage();
    QVERIFY(!img.isNull());
    // The picture is written only when a directory is given, but it is grabbed in every run. The
    // database kind in the name keeps the pictures of the two databases apart.
    if (!file.isEmpty())
        QVERIFY(img.save(file + "/frmstockin_" + (t->db().isSqlite() ? "sqlite" : "pg") + ".png"));
    // Every caption fits its button.
    for (QAction *a : w->BarManager->actions())
        if (QWidget *b = w->BarManager->widgetForAction(a))
            QVERIFY2(b->sizeHint().width() <= b->width() || !b->isVisible(), qPrintable(a->text()));
}

// 本单总量 adds the lines up only when they have one unit, in entry and on
// the saved receipt shown again; 本单总额 adds up whatever the units.
void TstFrmStockin::quantityTotalOfOneUnit_data()
{
    QTest::addColumn<QStringList>("units");  // of the lines, each of A1: 3, 2, 1 pieces
    QTest::addColumn<double>("total");  // -1: none shown
    QTest::newRow("one unit") << QStringList{"个", "个", "个"} << 6.0;
    // One line in another unit is enough to leave the quantity blank: 3 个, 2 盒 and 1 个 do not make
    // 6 of anything.
    QTest::newRow("main and second unit") << QStringList{"个", "盒", "个"} << -1.0;
    QTest::newRow("one line") << QStringList{"盒"} << 3.0;
}

void TstFrmStockin::quantityTotalOfOneUnit()
{
    QFETCH(QStringList, units);
    QFETCH(double, total);
    auto w = open();
    QList<std::tuple<QString, double, double>> lines;
    for (int i = 0; i < units.size(); ++i)
        lines.append({"A1", 3 - i, 10});
    fillNew(*w, lines);
    // The units are written after the lines are filled in, so linesChanged is called by hand
    // afterwards to bring the totals up to the final units.
    for (int i = 0; i < units.size(); ++i)
        w->AGrid->setText(i, 9, units[i]);
    w->linesChanged(0);
    if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
        w->resize(1280, 720);
        w->grab().save(test::picturePath(QStringLiteral("stockin-quantity-%1.png").arg(units.size())));
    }
    // A negative total stands for an empty box, which is not the same as 0.00. The lambda reads
    // the box anew at each call and so serves both before saving and after reopening.
    auto shows = [&] { return total < 0 ? w->DBNumberEditEh1->text().isEmpty() : w->number("DBNumberEditEh1") == total; };
    QVERIFY2(shows(), qPrintable(w->DBNumberEditEh1->text()));
    // The amounts are 3, 2 and 1 pieces at 10 each, 30 + 20 + 10 = 60, and 30 for the single line.
    // The mixed units leave this total unchanged.
    QCOMPARE(w->number("DBNumberEditEh2"), units.size() == 1 ? 30.0 : 60.0);
    msgs->clear();
    w->SaveButton->trigger();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    // Reopening loads the saved receipt, so the second round of checks covers the totals worked
    // out from stored lines and not those left over from entry.
    w->reopenOn(w->currentNumber());
    QVERIFY2(shows(), qPrintable(w->DBNumberEditEh1->text()));
    QCOMPARE(w->number("DBNumberEditEh2"), units.size() == 1 ? 30.0 : 60.0);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the meta-object code would be missing at link time.
KELVO_TEST_MAIN(TstFrmStockin)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmstockin.moc"
