// KELVO_DB_TEST
// The purchase receipt on the document form frame, offscreen: command states
// under rights and status, settings and their absence, ShowInPrice, the
// document list (business date, navigation, open by number, the open-by-
// number properties), loading lines and header, the close question, 关联
// rights and printing.

#include "../sales/documentfixture.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "pictures.h"
// The master-data area registers the editors that 新增商品, 新增单位 and
// 新增员工 open by their form names.
#include "masterdata/frmedititem.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/matchlist.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmselectspeakfor.h"
#include "purchase/frmstockin.h"
#include "purchase/registerpurchase.h"
#include "masterdata/registermasterdata.h"
#include "entry/selectpickers.h"
#include "report/frmreportselect.h"
#include "screenfixture.h"
#include "datetyping.h"
#include "dialogdriver.h"
#include "platform/dateentry.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQueryModel>
#include <QToolButton>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using documents::CommandState;
using documents::DocumentForm;
using purchase::TFrmStockin;

namespace {

const QDate kToday(2030, 1, 15);

// The toolbar commands that are enabled, in toolbar order.
QString enabledCommands(const TFrmStockin &w)
{
    QStringList on;
    for (QAction *a : {w.AddButton, w.EditButton, w.DeleteButton, w.SaveAndNewButton, w.SaveButton, w.CancelButton,
                       w.PrintButton, w.SearchButton, w.SelectButton, w.CheckButton, w.CancelCheckButton,
                       w.FirstButton, w.PrevButton, w.NextButton, w.LastButton, w.SetButton})
        if (a->isEnabled())
            on << a->text();
    return on.join(' ');
}

}  // namespace

class TstFrmStockin : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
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
    // Saving, deleting, audit and cancel-audit.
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
    void quantityTotalOfOneUnit_data();
    void quantityTotalOfOneUnit();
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

private:
    // A new receipt of GY01 / E01 / W1 with lines (item, quantity, price) in entry.
    void fillNew(TFrmStockin &w, const QList<std::tuple<QString, double, double>> &lines);
    void order(const QString &no, const QList<std::tuple<QString, double, double>> &lines);
    double received(const QString &order, int estItm);
    int masterRows();
    void pickAll(TFrmStockin &w);
    std::unique_ptr<TFrmStockin> open(const FormRights &rights = FormRights::all());
    void addReceipt(const QString &no, const QDate &date, const QString &status, int lines);
    void settingsRow(int rowCount, bool presets);

    // The screens of each test function: the receipt with its own line
    // picker and the master-data editors, without the receipt's search and
    // settings dialogs (a test installs stand-ins where it needs them).
    struct Screens {
        ui::ScreenRegistry registry;
        ui::ScreenRegistry::Use use{registry};
    };
    std::unique_ptr<Screens> screens;
};

void TstFrmStockin::initTestCase()
{
    QVERIFY(dir.isValid());
    ui::installDateEntryGuard();
}

void TstFrmStockin::init()
{
    screens = std::make_unique<Screens>();
    purchase::registerFrmStockin(screens->registry);
    masterdata::registerMasterdata(screens->registry);
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '采购部'), ('D2', '仓储部')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D2', 'E02', '李四', '在职'), ('D1', 'E09', '王五', '离职')");
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, "
           "CustomerTax, CustomerAddress, CustomerContact, CustomerPhone1, CustomerFax, CustomerPerson) Values "
           "('GY01', '华东五金', 'HDWJ', '厂商', '正常', 13, '上海路1号', '周先生', '021-1', '021-2', 'E02'), "
           "('GY02', '华南木业', 'HNMY', '客户/厂商', '正常', 6, '', '', '', '', ''), "
           "('GY011', '华东五金分厂', 'HDFC', '厂商', '正常', 0, '', '', '', '', ''), "
           "('KH01', '零售客户', 'LSKH', '客户', '正常', 0, '', '', '', '', ''), "
           "('GY09', '停用厂商', 'TYCS', '厂商', '停用', 0, '', '', '', '', '')");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType) Values ('增值税发票'), ('普通发票')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('现金帐户', 0)");
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
           "EnabledFlag) Values ('A1', '螺丝', 'M4', '个', '盒', 12, '否', '正常'), "
           "('A2', '木板', '1m', '块', '', 1, '否', '正常')");
    // The months of 2030 are open for audits.
    test::openAllMonths(d, 2030);
    addUser();
    auto &l = login();
    l.ExePath = dir.path() + "/";
    QFile::remove(dir.filePath("kelvojxc.ini"));
}

void TstFrmStockin::cleanup()
{
    closeDatabase();
    screens.reset();
}

std::unique_ptr<TFrmStockin> TstFrmStockin::open(const FormRights &rights)
{
    test::logInFor(*user, "FrmStockin", rights, kToday, dir.path(), {2, 3, 2, 2});
    return test::showScreen<TFrmStockin>();
}

void TstFrmStockin::addReceipt(const QString &no, const QDate &date, const QString &status, int lines)
{
    auto &d = t->db();
    test::seedExec(d, "Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinCustomerNo, "
           "StockinUserNo, StockinDept, StockinWarehouseNo, StockinInvoiceType, StockinPaymentType, "
           "StockinAddress, StockinNote, StockinTotalQuantity, StockinTotalPrice, StockinTotalTaxPrice, "
           "StockinPaymentPrice, StockinFreePrice, StockinEndDate, StockinWorkUser) Values "
           "(:A1, :A2, :A3, 'GY01', 'E01', 'D1', 'W1', '增值税发票', '转帐', '上海路1号', :A4, :A5, :A6, 1.5, 0, 0.25, "
           ":A2, 'T01')",
           {{"A1", no}, {"A2", date.toString("yyyy-MM-dd")}, {"A3", status}, {"A4", "备注" + no},
            {"A5", 2.0 * lines}, {"A6", 10.0 * lines}});
    for (int i = 1; i <= lines; ++i)
        test::seedExec(d, "Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
               "Discount, Rate, TaxPrice, ItemPrice, SpeakforNo, SpeakforItm, EstItm, APQuantity, APNo, "
               "StockinDetailNote) Values (:A1, :A2, 'A1', '个', 2, 5, 100, 0, 0, 10, :A3, :A4, :A2, 0, '', :A5)",
               {{"A1", no}, {"A2", i}, {"A3", i == 1 ? QStringLiteral("CG0001") : QString()},
                {"A4", i == 1 ? QVariant(3) : QVariant()}, {"A5", "行" + QString::number(i)}});
}

void TstFrmStockin::settingsRow(int rowCount, bool presets)
{
    test::seedExec(t->db(), "Insert Into StockinSetTable (UserNo, AutoCustomerAddress, AutoCheck, AutoPayment, "
                 "DefaultAccountName, PaymentType, AutoPerson, DefaultDiscount, DefaultWarehouse, DefaultRowCount, "
                 "AutoPrint) Values ('T01', :A1, 0, :A1, :A2, :A3, :A4, 95, :A5, :A6, 0)",
                 {{"A1", presets ? 1 : 0},
                  {"A2", presets ? "现金帐户" : ""},
                  {"A3", presets ? "转帐" : ""},
                  {"A4", presets ? "E01" : ""},
                  {"A5", presets ? "W2" : ""},
                  {"A6", rowCount}});
}

void TstFrmStockin::registeredScreen()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmstockin");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmStockin"));
    QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
    user->grant("FrmStockin").logIn(kToday);
    std::unique_ptr<QWidget> w(info->create(nullptr));
    QVERIFY(qobject_cast<TFrmStockin *>(w.get()));
    QCOMPARE(w->objectName(), QString("FrmStockin"));
    QCOMPARE(w->windowTitle(), QString("采购入库单"));
}

void TstFrmStockin::commandStates_data()
{
    QTest::addColumn<QString>("rights");     // none, search, all
    QTest::addColumn<QString>("status");     // of the receipt of the day; empty: no receipt
    QTest::addColumn<QString>("action");     // "", "add" (entry), "hooks" (dialogs installed)
    QTest::addColumn<QString>("enabled");
    const QString nav = "第一条 上一条 下一条 最后一条";
    QTest::newRow("no rights row, receipt shown") << "none" << "未审核" << "" << nav;
    QTest::newRow("search only, receipt shown") << "search" << "未审核" << "" << nav;
    QTest::newRow("search only, dialogs installed") << "search" << "未审核" << "hooks" << "查询 " + nav;
    QTest::newRow("all, receipt shown") << "all" << "未审核" << ""
                                        << "新增 修改 删除 打印 审核 " + nav;
    QTest::newRow("all, audited receipt") << "all" << "已审核" << ""
                                          << "新增 修改 删除 打印 反审 " + nav;
    QTest::newRow("all, dialogs installed") << "all" << "未审核" << "hooks"
                                            << "新增 修改 删除 打印 查询 审核 " + nav + " 单据设置";
    QTest::newRow("all, empty list") << "all" << "" << "" << "新增 打印";
    QTest::newRow("search only, empty list") << "search" << "" << "" << "";
    // The receipt brings its own source picker (the purchase-order lines).
    QTest::newRow("all, entry") << "all" << "" << "add" << "保存新增 保存 取消 打印 选单";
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
    QVERIFY(w->EditButton->isEnabled());
    w->EditButton->trigger();
    QCOMPARE(msgs->last(), QString("当前单据已审核，您无法进行修改作业。"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->commandState(), CommandState::Browse);
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));

    // An unaudited one goes into entry, keeping its lines, without import.
    addReceipt("CR0002", kToday, "未审核", 1);
    w->OpenByNumber("CR0002");
    w->EditButton->trigger();
    QVERIFY(w->inEntry());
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
    QCOMPARE(w->AGrid->rowCount(), rows);
    QCOMPARE(w->AGrid->text(rows - 1, 0), QString::number(rows));
    QCOMPARE(w->DateTimePicker1->date(), kToday);
    QCOMPARE(w->edt_EndDate->date(), kToday);
    QCOMPARE(w->edt_StockinWorkUser->text(), QString("测试员"));
    QCOMPARE(w->edt_StockinWorkUser->property("Hint").toString(), QString("T01"));
    QCOMPARE(w->Combobox1->count(), 2);
    QCOMPARE(w->Combobox2->itemText(0), QString("现金"));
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
        QCOMPARE(w->Combobox2->currentIndex(), -1);
        QVERIFY(!w->CheckBox1->isChecked());
        QCOMPARE(w->DBNumberEditEh3->text(), QString("0.00"));
    }
    // The payment buttons follow the entry.
    QVERIFY(w->SpeedButton1->isEnabled());
    QVERIFY(w->SpeedButton2->isEnabled());
    w->CancelButtonClick();
    QVERIFY(!w->SpeedButton1->isEnabled());
    QVERIFY(!w->CheckBox1->isEnabled());
    QCOMPARE(w->commandState(), CommandState::Empty);
    QCOMPARE(w->Label12->text(), QString("0/0"));
}

void TstFrmStockin::showInPriceHidesPrices()
{
    addReceipt("CR0001", kToday, "未审核", 1);
    user->allow({"ShowInPrice"});
    auto w = open();
    QVERIFY(login().ShowInPrice);
    for (int col : {11, 14, 15}) {
        QVERIFY2(!w->AGrid->isColumnShown(col), qPrintable(QString::number(col)));
        QVERIFY(w->lines()->action("V" + QString::number(col))->isChecked());
    }
    QVERIFY(w->AGrid->isColumnShown(10));
    for (QWidget *f : {static_cast<QWidget *>(w->DBNumberEditEh2), static_cast<QWidget *>(w->DBNumberEditEh4),
                       static_cast<QWidget *>(w->edt_YSK), static_cast<QWidget *>(w->edt_ISK)}) {
        QVERIFY2(f->isHidden(), qPrintable(f->objectName()));
        QVERIFY(w->fieldLabel(f->objectName())->isHidden());
    }
    QVERIFY(!w->DBNumberEditEh1->isHidden());
}

void TstFrmStockin::emptyBusinessDate()
{
    addReceipt("CR0001", kToday.addDays(-1), "未审核", 2);
    auto w = open();
    QCOMPARE(w->commandState(), CommandState::Empty);
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(w->Label12->text(), QString("0/0"));
    QVERIFY(w->Edit1->text().isEmpty());
    QVERIFY(w->DBEditEh1->text().isEmpty());
    QVERIFY(w->LoadedEditFlag.isEmpty());
    QCOMPARE(w->AGrid->rowCount(), 1);
    QVERIFY(w->AGrid->text(0, 1).isEmpty());
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    QCOMPARE(w->Label15->text(), QString("采购入库单"));
    QVERIFY(!w->DBEditEh1->isEnabled());
}

void TstFrmStockin::navigation()
{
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
    const QList<Step> steps = {
        {nullptr, "1/3", "CR0001", "已审核"},     {w->NextButton, "2/3", "CR0002", "未审核"},
        {w->LastButton, "3/3", "CR0003", "未审核"}, {w->NextButton, "3/3", "CR0003", "未审核"},
        {w->PrevButton, "2/3", "CR0002", "未审核"}, {w->FirstButton, "1/3", "CR0001", "已审核"},
        {w->PrevButton, "1/3", "CR0001", "已审核"},
    };
    for (const Step &s : steps) {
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
    QCOMPARE(w->listCount(), 1);
    QCOMPARE(w->Label12->text(), QString("1/1"));
    QCOMPARE(w->Edit1->text(), QString("CR0100"));
    QCOMPARE(w->DateTimePicker1->date(), kToday.addDays(-30));
    QCOMPARE(w->AGrid->text(1, 1), QString("A1"));
    // A number with a quote is a value, not a statement.
    QVERIFY(w->OpenByNumber("CR0001' Or '1'='1"));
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
    QCOMPARE(w->property("Tag").toInt(), 0);
    // The same number again: only Tag changes.
    w->OpenByNumber("CR0001");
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
    test::seedExec(d, "Insert Into CXTable (FKNo, YFNo, CXPrice) Values ('FK02', 'FK01', 120)");
    test::seedExec(d, "Insert Into CustomerPaymentTable (CustomerNo, CustomerPaymentNo, CustomerPaymentPrice, "
           "CustomerPaymentOkPrice) Values ('GY01', 'CR0001', 500, 200), ('GY02', 'CR0009', 70, 0)");
    auto w = open();
    QCOMPARE(w->edt_YSK->text(), QString("180.00"));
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
    QCOMPARE(w->DBNumberEditEh1->text(), QString("4.00"));
    QCOMPARE(w->DBNumberEditEh2->text(), QString("20.00"));
    QCOMPARE(w->DBNumberEditEh4->text(), QString("1.50"));
    QCOMPARE(w->DBNumberEditEh5->text(), QString("0.25"));
    QCOMPARE(w->edt_StockinWorkUser->text(), QString("测试员"));
    QCOMPARE(w->edt_StockinWorkUser->property("Hint").toString(), QString("T01"));
    QCOMPARE(w->Label19->text(), QString("审核状态：已审核"));
    QVERIFY(w->LoadedEditFlag.startsWith("0x"));
    QCOMPARE(w->LoadedEditFlag, currentRowVersion(t->db(), "StockinMasterTable", "StockinNo", "CR0001"));
    // The supplier's tax rate comes with the receipt.
    QCOMPARE(w->partnerTax(), 13.0);
    QCOMPARE(w->partnerNo(), QString("GY01"));
    QCOMPARE(w->warehouseNo(describedKind("FrmStockin").pickerKind), QString("W1"));
    QCOMPARE(w->lineGrid(describedKind("FrmStockin").pickerKind), w->AGrid);
    // Lines, by column.
    const QStringList first = {"1", "A1", "螺丝", "M4", "", "", "", "", "", "个", "2.00", "5.000", "100.00", "0.00",
                               "0.00", "10.00", "CG0001", "3", "1", "0.00", "", "行1"};
    for (int c = 0; c < first.size(); ++c)
        QCOMPARE(w->AGrid->text(0, c), first[c]);
    QVERIFY(w->AGrid->text(1, 16).isEmpty());
    QVERIFY(w->AGrid->text(1, 17).isEmpty());
    QCOMPARE(w->AGrid->text(1, 21), QString("行2"));
    // Browse: nothing may be typed.
    QVERIFY(!w->inEntry());
    QVERIFY(!w->AGrid->isCellEditable(0, 1));
    QVERIFY(!w->DBEditEh1->isEnabled());
}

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
    QCOMPARE(w->AGrid->usedRows(1), lines);
    for (int r = 0; r < rows; ++r)
        QCOMPARE(w->AGrid->text(r, 0), QString::number(r + 1));
    // The next receipt clears the rows of the first.
    w->NextButton->trigger();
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
    msgs->answer(false);
    QVERIFY(!w->close());
    QCOMPARE(msgs->last(), DocumentForm::closeQuestion());
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Question);
    QVERIFY(w->isVisible());
    QVERIFY(w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("未保存的备注"));
    msgs->answer(true);
    QVERIFY(w->close());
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
    QCOMPARE(w->listCount(), 1);
    // Through the properties the same question comes.
    msgs->answer(false);
    w->setProperty("Tag", 1);
    w->setProperty("Hint", "CR0100");
    QVERIFY(w->inEntry());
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
    msgs->clear();
    a->trigger();
    QCOMPARE(msgs->last(), refusal);
    // With AddFlag the editor comes in new-record mode.
    user->grant(form, FormRights::all());
    msgs->clear();
    test::DialogDriver driver;
    QString seen;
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
    w->NextButton->trigger();
    test::DialogDriver driver;
    QStringList got;
    driver.onDialog([&got](QDialog *d) {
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
    QTest::newRow("several, one exact number") << "GY01" << -1 << "GY01" << "华东五金";
    QTest::newRow("several, match list") << "GY0" << 1 << "GY011" << "华东五金分厂";
    QTest::newRow("several, match list cancelled") << "GY0" << -2 << "" << "";
    QTest::newRow("customer only") << "KH01" << -1 << "" << "";
    QTest::newRow("stopped supplier") << "GY09" << -1 << "" << "";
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
    w->setPartnerTax(99);
    test::DialogDriver driver;
    if (matchListRow >= 0)
        driver.onDialog([matchListRow](QDialog *d) {
            auto *list = qobject_cast<ui::TMatchList *>(d);
            QVERIFY(list);
            QCOMPARE(list->DBGridEh1->model()->rowCount(), 3);
            list->DBGridEh1->setFocus();
            list->CurrentRow = -1;
            list->DBGridEh1->setCurrentRow(matchListRow);
            list->SelectButtonClick();
        });
    else if (matchListRow == -2)
        driver.reject();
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
    QApplication::setActiveWindow(w.get());
    const QStringList chain = {"edt_StockinAddress", "edt_StockinContact", "edt_StockinPhone", "edt_StockinFax",
                               "DBEditEh3", "Combobox1", "Edit2", "edt_EndDate", "Edit3", "Edit5", "Edit4"};
    w->edt_StockinAddress->setFocus();
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget *from = w->field(chain[i]);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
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
    QApplication::processEvents();
    const QString file = qEnvironmentVariable("KELVO_PICTURE_DIR");
    const QImage img = w->grab().toImage();
    QVERIFY(!img.isNull());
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
    for (int i = 0; i < units.size(); ++i)
        w->AGrid->setText(i, 9, units[i]);
    w->linesChanged(0);
    if (qEnvironmentVariableIsSet("KELVO_SHOTS")) {
        w->resize(1280, 720);
        w->grab().save(test::picturePath(QStringLiteral("stockin-quantity-%1.png").arg(units.size())));
    }
    auto shows = [&] { return total < 0 ? w->DBNumberEditEh1->text().isEmpty() : w->number("DBNumberEditEh1") == total; };
    QVERIFY2(shows(), qPrintable(w->DBNumberEditEh1->text()));
    QCOMPARE(w->number("DBNumberEditEh2"), units.size() == 1 ? 30.0 : 60.0);
    msgs->clear();
    w->SaveButton->trigger();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    w->reopenOn(w->currentNumber());
    QVERIFY2(shows(), qPrintable(w->DBNumberEditEh1->text()));
    QCOMPARE(w->number("DBNumberEditEh2"), units.size() == 1 ? 30.0 : 60.0);
}

// ---------------------------------------------------------------- saving

void TstFrmStockin::fillNew(TFrmStockin &w, const QList<std::tuple<QString, double, double>> &lines)
{
    w.AddButtonClick();
    w.DBEditEh1->setRecord("GY01", "华东五金");
    w.DBEditEh2->setRecord("E01", "张三");
    w.DBEditEh3->setRecord("W1", "总仓");
    int row = 0;
    for (const auto &[item, q, p] : lines) {
        w.AGrid->ensureRows(row + 1);
        w.AGrid->setText(row, 1, item);
        w.AGrid->setText(row, 9, item == "A1" ? "个" : "块");
        w.AGrid->setNumber(row, 10, q);
        w.AGrid->setNumber(row, 11, p);
        w.AGrid->setNumber(row, 12, 100);
        w.AGrid->setNumber(row, 13, 0);
        w.lines()->recalcRow(row);
        ++row;
    }
    w.linesChanged(0);
}

void TstFrmStockin::order(const QString &no, const QList<std::tuple<QString, double, double>> &lines)
{
    auto &d = t->db();
    test::seedExec(d, "Insert Into SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo, "
           "SpeakforOtherNo, SpeakforAddress, SpeakforContact, SpeakforNote) "
           "Values (:n, '2030-01-10', '已审核', 'GY01', 'HT-9', '南京路2号', '吴小姐', '')",
           {{"n", no}});
    int i = 0;
    for (const auto &[item, q, r] : lines) {
        ++i;
        test::seedExec(d, "Insert Into SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
               "Discount, Rate, SpeakforStockinQuantity, EstItm) Values (:n, :i, :it, :u, :q, 10, 100, 0, :r, :e)",
               {{"n", no}, {"i", i}, {"it", item}, {"u", item == "A1" ? "个" : "块"}, {"q", q}, {"r", r},
                {"e", i + 10}});
    }
}

double TstFrmStockin::received(const QString &order, int estItm)
{
    return t->db()
        .scalar("Select SpeakforStockinQuantity From SpeakforDetailTable Where SpeakforNo = :n And EstItm = :e",
                {{"n", order}, {"e", estItm}})
        .toDouble();
}

int TstFrmStockin::masterRows() { return t->db().scalar("Select Count(*) From StockinMasterTable").toInt(); }

// 选单 with every line of the first order ticked.
void TstFrmStockin::pickAll(TFrmStockin &w)
{
    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        auto *p = qobject_cast<purchase::TFrmSelectSpeakfor *>(d);
        QVERIFY(p);
        QCOMPARE(p->SupplierNo, QString("GY01"));
        p->setAllTicks(true);
        p->selectLines();
    });
    QVERIFY(w.SelectButton->isEnabled());
    w.SelectButton->trigger();
    QVERIFY(driver.done());
}

void TstFrmStockin::newReceiptRefusals_data()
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

void TstFrmStockin::newReceiptRefusals()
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

void TstFrmStockin::changeRefusals_data()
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

void TstFrmStockin::changeRefusals()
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
void TstFrmStockin::pickSaveChangeDelete()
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
void TstFrmStockin::failedSaveKeepsTheEntry()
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
void TstFrmStockin::revokedUserSavesNothingFromTheOpenForm()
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
void TstFrmStockin::changedElsewhereReloads()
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
void TstFrmStockin::auditPaidInCash()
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
void TstFrmStockin::auditWritesOffThePrepayment()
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
void TstFrmStockin::stockShortageSelectsTheLine()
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

void TstFrmStockin::paymentFields()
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
void TstFrmStockin::pickedLookupMovesOn()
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

void TstFrmStockin::unknownPersonKeepsTheFocus()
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

void TstFrmStockin::pickedPicture()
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
void TstFrmStockin::saveAndNewWithAutoPrintAndAutoCheck()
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

void TstFrmStockin::deleteRefusals_data()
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

void TstFrmStockin::deleteRefusals()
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

void TstFrmStockin::cancelAuditRefusals_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("not audited") << "未审核" << "当前单据未被审核，您无法进行反审作业。";
    QTest::newRow("in entry") << "entry" << "当前单据处在新增或修改的状态，您无法进行反审作业。";
    QTest::newRow("month locked") << "locked" << "当前月份帐务已被锁定，您无法进行反审作业。";
    QTest::newRow("on a statement") << "statement" << "当前单据已产生过对帐单，无法进行反审作业！";
    QTest::newRow("question answered Cancel") << "cancel" << "反审后相关帐务将会被取消，您确定要反审核当前单据吗？";
}

void TstFrmStockin::cancelAuditRefusals()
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
void TstFrmStockin::typedDateStored_data()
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

void TstFrmStockin::typedDateStored()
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
void TstFrmStockin::headerFilledByTab()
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
void TstFrmStockin::textTypedIntoTheDate_data()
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

void TstFrmStockin::textTypedIntoTheDate()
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

KELVO_TEST_MAIN(TstFrmStockin)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmstockin.moc"
