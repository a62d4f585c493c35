// KELVO_DB_TEST
// The quotation form offscreen: the form's own shape, save / change / delete
// with the tables checked, a failed save that leaves nothing behind, the
// checks before saving, a change or delete after another workstation's
// change, line prices, discounts and rates, the stock reminder, the rebate
// total, 保存新增, the print question, printing on a new database and the
// item picker that F2 leaves open.

#include "platform/session.h"
#include "core/quotationdoc.h"
#include "core/rowversion.h"
#include "dialogdriver.h"
#include "documentfixture.h"
#include "documents/documentform.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "entry/frmselectitem2.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/frmreportselect.h"
#include "sales/frmquotation.h"
#include "testdb.h"
#include "waits.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSqlQuery>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using documents::CommandState;
using documents::DocumentForm;
using documents::DocumentLines;
using sales::TFrmQuotation;
using test::typeInto;

namespace {

// Every form is opened with this as the login date. The expected number BJ300100001 carries its
// year and month, 30 and 01, so another date would change that literal in the tests below.
const QDate kToday(2030, 1, 15);

}  // namespace

// The tests drive the real form against a real database and read the tables back with plain SQL,
// so a wrong screen and a wrong row are caught separately. Qt Test calls init and cleanup around
// each test function and each data row, so no test may count on rows written by another.
class TstFrmQuotation : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init();
    void cleanup();
    void shapeOfTheForm();
    void addChangeDelete();
    void failedSaveLeavesNothing();
    void saveRefusals_data();
    void saveRefusals();
    void changedElsewhere_data();
    void changedElsewhere();
    void linePrices_data();
    void linePrices();
    void typedDiscountKeptAndLoadedRate();
    void stockReminder_data();
    void stockReminder();
    void rebateTotal();
    void saveAndNewPresets();
    void autoPrint_data();
    void autoPrint();
    void printFindsTheShippedTemplate();
    void pickerLeftOpenWritesOnlyDuringEntry();
    void showInPriceKeepsQuotationPrices();
    void cancelOfAChangeShowsItAsStored();
    void picture();

private:
    // The caller owns the form. Each test keeps it in a local, so it is destroyed before cleanup
    // closes the database under it.
    std::unique_ptr<TFrmQuotation> open(const FormRights &rights = FormRights::all());
    // A new quotation for the customer and salesperson with items (item, quantity).
    void enterNew(TFrmQuotation &w, const QString &customer, const QString &person,
                  const QList<std::pair<QString, double>> &items);
    // Moves onto a cell and off again, so that whatever the form does on leaving a cell has run
    // before the test goes on.
    static void leaveCell(TFrmQuotation &w, int row, int col);
    QStringList storedLines(const QString &number);
    int count(const QString &sql) { return t->db().scalar(sql).toInt(); }
    // Both strings are pasted into the statement as they stand, so text values must bring their
    // own quotes, as in "'E01', '30'". The tests call this before open, so the row exists when the
    // form is built.
    void settingsRow(const QString &columns, const QString &values);
};

void TstFrmQuotation::init()
{
    // The seed rows differ on purpose, and expected results further down are worked out from them.
    // Changing a price, rate, unit or flag here changes literals in several tests.
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '销售部')");
    // E01 is in post and belongs to D1, which is how D1 reaches a saved quotation without being
    // typed. E09 has left and serves the refused salesperson.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D1', 'E09', '王五', '离职')");
    // KH01 has rate 13 and discount 95, KH02 rate 6 and no reduction, so a rate or discount taken
    // from the wrong customer shows up. GY01 is purely a supplier and KH09 is disabled, for the
    // refusals; KH02 is both customer and supplier and must be accepted.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, CustomerTax, "
           "CustomerDiscount, CustomerAddress, CustomerContact, CustomerPhone1, CustomerFax) Values "
           "('KH01', '东方商行', 'DFSH', '客户', '正常', 13, 95, '北京路1号', '刘小姐', '010-1', '010-2'), "
           "('KH02', '南方贸易', 'NFMY', '客户/厂商', '正常', 6, 100, '', '', '', ''), "
           "('GY01', '华东五金', 'HDWJ', '厂商', '正常', 0, 100, '', '', '', ''), "
           "('KH09', '停用客户', 'TYKH', '客户', '停用', 0, 100, '', '', '', '')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    test::seedExec(d, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values ('T1', '五金', '')");
    // A1 has a second unit, 12 个 to one 盒, for the stock sums. B1 is sold in its second unit, so a
    // new line proposes 箱. S1 is a service and X9 a disabled item.
    test::seedExec(d, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemSalesUnit, "
           "ItemService, ItemOutPrice, EnabledFlag) Values "
           "('T1', 'A1', '螺丝', '个', '盒', 12, '主单位', '否', 50, '正常'), "
           "('T1', 'A2', '木板', '块', '', 1, '主单位', '否', 20, '正常'), "
           "('T1', 'B1', '螺母', '个', '箱', 10, '副单位', '否', 8, '正常'), "
           "('T1', 'S1', '安装服务', '次', '', 1, '主单位', '是', 100, '正常'), "
           "('T1', 'X9', '旧货', '个', '', 1, '主单位', '否', 1, '停用')");
    addUser();
}

void TstFrmQuotation::cleanup()
{
    // Both hooks are static and outlive the form. Clearing them keeps a later test from calling a
    // lambda of an earlier one, such as the print hook that holds a reference to a local variable.
    DocumentLines::setFileAsker({});
    report::setReportOutputHook({});
    closeDatabase();
}

std::unique_ptr<TFrmQuotation> TstFrmQuotation::open(const FormRights &rights)
{
    // Rights are granted before the login. A test that needs a further restriction calls allow
    // before open for the same reason.
    user->grant("FrmQuotation", rights).logIn(kToday);
    auto &l = login();
    l.ExePath = dir.path() + "/";
    // The folder is shared by the whole run, so an ini file written during an earlier test would
    // otherwise carry over into this one.
    QFile::remove(dir.filePath("kelvojxc.ini"));
    l.QuantityDecimals = 2;
    l.UnitPriceDecimals = 2;
    l.PriceDecimals = 2;
    l.TotalPriceDecimals = 2;
    l.SalesUnitPrice1 = true;  // the price proposed is 参考售价一 (ItemOutPrice)
    // This is the rate lines get unless SalesCustomerTax is on: 100 before tax gives 17 tax and
    // 117 in total.
    l.SalesStockinTaxRate = 17;
    l.ExistItem = true;
    // The form is built after the login options are filled, so its construction sees them. Options
    // a test changes after open are those the form reads later, while lines are entered.
    auto w = std::make_unique<TFrmQuotation>();
    w->resize(1200, 700);
    // The visibility checks depend on this, since a widget in a window that is not shown reports
    // itself invisible whatever its own state.
    w->show();
    return w;
}

void TstFrmQuotation::leaveCell(TFrmQuotation &w, int row, int col)
{
    w.AGrid->moveToCell(row, col);
    // Column 17 is the usual place to go. When 17 is itself the cell to leave, 16 is used, because
    // moving to the same cell would leave nothing.
    w.AGrid->moveToCell(row, col == 17 ? 16 : 17);
}

void TstFrmQuotation::enterNew(TFrmQuotation &w, const QString &customer, const QString &person,
                               const QList<std::pair<QString, double>> &items)
{
    // A failed QVERIFY in this helper returns from the helper alone, and the calling test carries
    // on. The first failure reported is therefore the one to look at.
    w.AddButtonClick();
    // The customer goes in before the items, because new lines can take their discount and tax
    // rate from it.
    typeInto(w.DBEditEh1, customer);
    typeInto(w.DBEditEh2, person);
    for (int i = 0; i < items.size(); ++i) {
        w.AGrid->ensureRows(i + 1);
        QVERIFY(w.AGrid->commitCell(i, 1, items[i].first));
        QVERIFY(w.AGrid->commitCell(i, 10, QString::number(items[i].second)));
        leaveCell(w, i, 10);
    }
}

QStringList TstFrmQuotation::storedLines(const QString &number)
{
    // Gives one string per stored line: number, item, unit, quantity x price, tax/amount, rebate
    // flag. Two A1 at 50 with 17 percent and the rebate ticked read "1 A1 个 2x50 17/117 Y".
    // Numbers come out without trailing zeros, so 3.4 is not 3.40.
    QStringList out;
    QSqlQuery q = t->db().exec("Select Itm, ItemNo, ItemUnit, QuotationQuantity, ItemUnitPrice, TaxPrice, QuotationPrice, "
                               "QuotationFLPrice From QuotationDetailTable Where QuotationNo = :n Order By Itm",
                               {{"n", number}});
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4x%5 %6/%7 %8")
                   .arg(q.value(0).toInt())
                   .arg(q.value(1).toString(), q.value(2).toString())
                   .arg(q.value(3).toDouble())
                   .arg(q.value(4).toDouble())
                   .arg(q.value(5).toDouble())
                   .arg(q.value(6).toDouble())
                   .arg(q.value(7).toString());
    return out;
}

void TstFrmQuotation::settingsRow(const QString &columns, const QString &values)
{
    test::seedExec(t->db(), "Insert Into QuotationSetTable (UserNo, " + columns + ") Values ('T01', " + values + ")");
}

// Caption, toolbar without audit and 选单, 列印, the 18 columns and the hide items.
void TstFrmQuotation::shapeOfTheForm()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("FrmQuotation");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmQuotation"));
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmQuotation"));
    QCOMPARE(w->windowTitle(), QString("报价单"));
    QCOMPARE(w->Label15->text(), QString("报价单"));
    QCOMPARE(w->Label12->text(), QString("0/0"));
    // These must be hidden although the window is shown, which open has seen to.
    QVERIFY(!w->CheckButton->isVisible() && !w->CancelCheckButton->isVisible() && !w->SelectButton->isVisible());
    QCOMPARE(w->PrintButton->text(), QString("列印"));
    QCOMPARE(w->AGrid->columnCount(), 18);
    QCOMPARE(w->AGrid->column(10).title, QString("数量"));
    QCOMPARE(w->AGrid->column(16).title, QString("返利"));
    QCOMPARE(w->AGrid->column(16).type, ui::LineColumnType::YesNo);
    QCOMPARE(w->AGrid->column(17).title, QString("备注信息"));
    QStringList items;
    // From V12 on, the number in an action's name is the index of the grid column it hides: 12
    // discount, 13 rate, 14 tax, 16 rebate, 17 remarks.
    for (QAction *a : w->lines()->action("N9")->menu()->actions())
        items << a->objectName() + "=" + a->text();
    QCOMPARE(items, QStringList({"V3=隐藏【商品规格】", "V4=隐藏【商品色泽】", "V5=隐藏【商品品牌】",
                                 "V6=隐藏【商品材质】", "V7=隐藏【商品自定义一】", "V8=隐藏【商品自定义二】",
                                 "V12=隐藏【折扣】", "V13=隐藏【税率】", "V14=隐藏【税额】", "V16=隐藏【返利】",
                                 "V17=隐藏【备注信息】"}));
    // 查询 and 单据设置 open the quotation's installed dialogs.
    QVERIFY(w->SearchButton->isEnabled());
    QVERIFY(w->SetButton->isEnabled());
    w->AddButtonClick();
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    // These are what the user enters: item number, unit, quantity, price, discount, rate, rebate
    // and remarks. Columns 14 and 15, checked below as locked, hold the tax and amount worked out
    // from them.
    for (int c : {1, 9, 10, 11, 12, 13, 16, 17})
        QVERIFY2(w->AGrid->isColumnEditable(c), qPrintable(QString::number(c)));
    for (int c : {2, 3, 8, 14, 15})
        QVERIFY2(!w->AGrid->isColumnEditable(c), qPrintable(QString::number(c)));
}

// A new quotation, a change with a line inserted in the middle (the lines
// below are numbered again) and the delete, with the tables checked.
void TstFrmQuotation::addChangeDelete()
{
    auto w = open();
    // A1 is 2 x 50 = 100 plus 17 tax, 117; A2 is 20 plus 3.4, 23.4. KH01's discount of 95 plays no
    // part, since CustomerDiscount is not switched on here.
    enterNew(*w, "KH01", "E01", {{"A1", 2}, {"A2", 1}});
    w->Edit2->setText("30");
    w->Edit4->setText("首单");
    // The cell is not left before the save, yet the rebate total of 117 is expected in the stored
    // master row.
    w->AGrid->commitCell(0, 16, "Y");
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->Edit1->text();
    QCOMPARE(no, QString("BJ300100001"));
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(storedLines(no), QStringList({"1 A1 个 2x50 17/117 Y", "2 A2 块 1x20 3.4/23.4 N"}));
    QSqlQuery m = t->db().exec("Select QuotationCustomerNo, QuotationPerson, QuotationDept, QuotationDay, QuotationNote, "
                               "QuotationTotalQuantity, QuotationTotalPrice, QuotationTotalTaxPrice, "
                               "QuotationTotalFLPrice, QuotationWorkUser From QuotationMasterTable");
    QVERIFY(m.next());
    // The fields are joined into one string: KH01, E01, D1, 30 and 首单. Nothing typed D1; it comes
    // with salesperson E01.
    QCOMPARE(m.value(0).toString() + m.value(1).toString() + m.value(2).toString() + m.value(3).toString() +
                 m.value(4).toString(),
             QString("KH01E01D130首单"));
    QCOMPARE(m.value(5).toDouble(), 3.0);
    // The stored totals follow from the two lines: 117 + 23.4 = 140.4 with tax, 17 + 3.4 = 20.4
    // tax, and a rebate of 117 because the first line alone is ticked.
    QCOMPARE(m.value(6).toDouble(), 140.4);
    QCOMPARE(m.value(7).toDouble(), 20.4);
    QCOMPARE(m.value(8).toDouble(), 117.0);
    QCOMPARE(m.value(9).toString(), QString("T01"));
    m.finish();  // no read left open on this connection
    QCOMPARE(w->DBNumberEditEh4->text(), QString("120.00"));  // 未税总额
    QCOMPARE(w->DBNumberEditEh5->text(), QString("117.00"));

    // A line inserted before the second one.
    w->EditButtonClick();
    QCOMPARE(w->Label12->text(), QString("修改状态"));
    // The new row goes in at the current row, index 1, and pushes A2 down to index 2. After the
    // save A2 must have number 3 instead of 2.
    w->AGrid->moveToCell(1, 1);
    w->lines()->insertRow();
    QVERIFY(w->AGrid->commitCell(1, 1, "S1"));
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QVERIFY(!w->inEntry());
    // No quantity was entered for S1, so the stored 1 is the quantity a new line starts with.
    QCOMPARE(storedLines(no), QStringList({"1 A1 个 2x50 17/117 Y", "2 S1 次 1x100 17/117 N",
                                           "3 A2 块 1x20 3.4/23.4 N"}));

    // The refusal holds for the next question alone. The second delete below is asked again, gets
    // the default consent and goes through.
    msgs->answer(false);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要删除当前报价单吗？"));
    QCOMPARE(count("Select Count(*) From QuotationMasterTable"), 1);
    w->DeleteButtonClick();
    QCOMPARE(count("Select Count(*) From QuotationMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From QuotationDetailTable"), 0);
    QCOMPARE(w->Label12->text(), QString("0/0"));
}

// A failure inside the transaction: no line, no master row, the number
// given back; the form keeps what was typed.
void TstFrmQuotation::failedSaveLeavesNothing()
{
    auto w = open();
    enterNew(*w, "KH01", "E01", {{"A1", 2}});
    {
        // The trigger lives to the end of this block, so the second save further down runs without
        // it.
        test::FailingTrigger fail(t->db(), "QuotationMasterTable", "INSERT");
        w->SaveButtonClick();
        QVERIFY(msgs->last().startsWith("作业新增过程中发生错误，错误原因为【"));
        QVERIFY(msgs->last().contains(fail.message()));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(msgs->lastCaption(), QString("提示提示"));
    }
    // Entry goes on with the typed lines still in the grid, so the user can save again without
    // retyping.
    QVERIFY(w->inEntry());
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(count("Select Count(*) From QuotationMasterTable"), 0);
    QCOMPARE(count("Select Count(*) From QuotationDetailTable"), 0);
    w->SaveButtonClick();
    // The second attempt gets 00001, which shows that the failed one did not use up a number.
    QCOMPARE(w->Edit1->text(), QString("BJ300100001"));
    QVERIFY(!w->inEntry());
    // A failed delete is reported as the other refusals are (提示信息), the
    // quotation kept.
    {
        // The failure is forced on the detail table while the master row is counted afterwards, so
        // a delete that fails half way must leave the master in place.
        test::FailingTrigger fail(t->db(), "QuotationDetailTable", "DELETE");
        msgs->answer(true);
        w->DeleteButtonClick();
        QCOMPARE(msgs->last(), QString("作业删除过程中发生错误，请您稍候再试。"));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(msgs->lastCaption(), QString("提示信息"));
    }
    QCOMPARE(count("Select Count(*) From QuotationMasterTable"), 1);
}

void TstFrmQuotation::saveRefusals_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("focus");
    const QString badCustomer = "往来单位资料录入有误或当前客户已被禁用。";
    QTest::newRow("supplier") << "GY01" << "E01" << QStringList{"A1"} << badCustomer << "DBEditEh1";
    QTest::newRow("disabled customer") << "KH09" << "E01" << QStringList{"A1"} << badCustomer << "DBEditEh1";
    QTest::newRow("salesperson gone") << "KH01" << "E09" << QStringList{"A1"}
                                      << "业务员资料录入有误或当前经办人资料已离职。" << "DBEditEh2";
    // A2 is still enabled when it is entered and is disabled just before the save, so the save has
    // to check the item again instead of relying on the check made at entry.
    QTest::newRow("item disabled meanwhile") << "KH01" << "E01" << QStringList{"A1", "A2"}
                                   << "编号为【A2】的商品资料录入有误，可能是已被停用。" << "AGrid";
    // Rows without an item are not entered at all, so the message has an empty number between the
    // brackets. A quotation with nothing but such rows is refused.
    QTest::newRow("only empty lines") << "KH01" << "E01" << QStringList{"", ""}
                                      << "编号为【】的商品资料录入有误，可能是已被停用。" << "AGrid";
    // An empty row is refused when an item follows it. Rows after the last item, as in "trailing
    // empty rows", are dropped without a message.
    QTest::newRow("empty line between") << "KH01" << "E01" << QStringList{"A1", "", "A2"}
                                         << "编号为【】的商品资料录入有误，可能是已被停用。" << "AGrid";
    QTest::newRow("customer and supplier") << "KH02" << "E01" << QStringList{"A1"} << "" << "";
    QTest::newRow("trailing empty rows") << "KH01" << "E01" << QStringList{"A1", "", ""} << "" << "";
}

void TstFrmQuotation::saveRefusals()
{
    QFETCH(QString, customer);
    QFETCH(QString, person);
    QFETCH(QStringList, items);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto w = open();
    // The test looks at the focus widget after a refusal, and Qt reports one only while a window
    // of the application is active.
    QApplication::setActiveWindow(w.get());
    w->AddButtonClick();
    typeInto(w->DBEditEh1, customer);
    // A refused partner kind is not found by the box: keep its number as if chosen elsewhere.
    if (w->DBEditEh1->Hint().isEmpty())
        w->DBEditEh1->setRecord(customer, customer);
    typeInto(w->DBEditEh2, person);
    if (w->DBEditEh2->Hint().isEmpty())
        w->DBEditEh2->setRecord(person, person);
    w->AGrid->ensureRows(int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].isEmpty())
            QVERIFY(w->AGrid->commitCell(i, 1, items[i]));
    // An item entered while enabled and disabled before the save.
    test::seedExec(t->db(), "Update ItemTable Set EnabledFlag = '停用' Where ItemNo = 'A2' And :m <> ''", {{"m", message}});
    msgs->clear();
    w->SaveButtonClick();
    if (message.isEmpty()) {
        QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
        QVERIFY(!w->inEntry());
        // Both accepted cases hold exactly one item, so one detail row proves that trailing empty
        // rows were not stored.
        QCOMPARE(count("Select Count(*) From QuotationDetailTable"), 1);
        return;
    }
    QCOMPARE(msgs->last(), message);
    QVERIFY(w->inEntry());
    QCOMPARE(count("Select Count(*) From QuotationMasterTable"), 0);
    QWidget *f = QApplication::focusWidget();
    QVERIFY(f);
    if (focus == "AGrid") {
        // The focus may be on the grid or on an editor inside it, so both count. The column
        // checked next is 1, the item number, where the correction has to be made.
        QVERIFY2(f == w->AGrid || w->AGrid->isAncestorOf(f), qPrintable(f->objectName()));
        QCOMPARE(w->AGrid->currentColumn(), 1);
    } else {
        QCOMPARE(f->objectName(), focus);
    }
}

void TstFrmQuotation::changedElsewhere_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("change") << false;
    QTest::newRow("delete") << true;
}

// Another workstation changed the quotation after it was shown: the change
// or delete is refused and the form shows the other one's data.
void TstFrmQuotation::changedElsewhere()
{
    QFETCH(bool, remove);
    auto w = open();
    enterNew(*w, "KH01", "E01", {{"A1", 2}});
    w->SaveButtonClick();
    const QString no = w->Edit1->text();
    // A second connection plays the other workstation, so its save goes past the form, which still
    // holds the row version it read before.
    auto other = t->connectAgain();
    QuotationHeader h;
    h.number = no;
    h.date = kToday;
    h.customerNo = "KH02";
    h.person = "E01";
    // The save is given the version current at this moment, so it succeeds and leaves the form's
    // own version out of date. The line is 5 x 20 with discount 100 and rate 0, which is stored as
    // tax 0 and amount 100.
    saveChangedQuotation(*other, h, {QuotationLine{"A2", "块", 5, 20, 100, 0, "N", {}}},
                         currentRowVersion(*other, "QuotationMasterTable", "QuotationNo", no),
                         QuotationSaveOptions::fromLogin(login()));
    const QString conflict = "当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！";
    msgs->clear();
    if (remove) {
        w->DeleteButtonClick();
        // A single message means the version was checked before the user was asked to confirm the
        // delete.
        QCOMPARE(msgs->messages.size(), 1);  // no question before the refusal
    } else {
        w->EditButtonClick();
        w->AGrid->commitCell(0, 10, "9");
        w->SaveButtonClick();
    }
    QCOMPARE(msgs->last(), conflict);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH02"));
    QCOMPARE(w->AGrid->text(0, 1), QString("A2"));
    // The other one's line is there untouched: the 9 typed in the form did not reach the table,
    // and neither did the delete.
    QCOMPARE(storedLines(no), QStringList({"1 A2 块 5x20 0/100 N"}));
}

void TstFrmQuotation::linePrices_data()
{
    QTest::addColumn<bool>("taxIncluded");
    QTest::addColumn<bool>("customerDiscount");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("amount");
    // 2 x 50 = 100 is the price before tax, so 17 percent adds 17 and the amount is 117.
    QTest::newRow("excluding tax") << false << false << "100.00" << "17.00" << "117.00";
    // Here the 100 already contains the tax: 100 x 17 / 117 = 14.53, and the amount stays 100.
    QTest::newRow("including tax") << true << false << "100.00" << "14.53" << "100.00";
    // KH01's discount of 95 turns 100 into 95; 17 percent of that is 16.15, and together they make
    // 111.15.
    QTest::newRow("customer discount") << false << true << "95.00" << "16.15" << "111.15";
}

// q 2, p 50, r 17: tax and amount by SalesStockinTax; the customer's discount under CustomerDiscount.
void TstFrmQuotation::linePrices()
{
    QFETCH(bool, taxIncluded);
    QFETCH(bool, customerDiscount);
    QFETCH(QString, discount);
    QFETCH(QString, tax);
    QFETCH(QString, amount);
    auto w = open();
    // This is set after open, which works because the line calculation reads the option when the
    // item and quantity are entered.
    login().SalesStockinTax = taxIncluded;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    login().CustomerDiscount = customerDiscount;
    enterNew(*w, "KH01", "E01", {{"A1", 2}});
    QCOMPARE(w->AGrid->text(0, 9), QString("个"));
    QCOMPARE(w->AGrid->text(0, 11), QString("50.00"));
    QCOMPARE(w->AGrid->text(0, 12), discount);
    QCOMPARE(w->AGrid->text(0, 13), QString("17.00"));
    QCOMPARE(w->AGrid->text(0, 14), tax);
    QCOMPARE(w->AGrid->text(0, 15), amount);
    QCOMPARE(w->DBNumberEditEh2->text(), amount);
    // The sales unit of an item sold in its second unit.
    QVERIFY(w->AGrid->commitCell(1, 1, "B1"));
    QCOMPARE(w->AGrid->text(1, 9), QString("箱"));
}

// A discount typed on a line stays when its item is replaced; a loaded
// quotation's lines take its own customer's rate under SalesCustomerTax.
void TstFrmQuotation::typedDiscountKeptAndLoadedRate()
{
    auto w = open();
    // With this on, the rate comes from the customer: 6 for KH02 instead of the general 17.
    login().SalesCustomerTax = true;
    enterNew(*w, "KH02", "E01", {{"A1", 1}});
    QCOMPARE(w->AGrid->text(0, 13), QString("6.00"));
    QVERIFY(w->AGrid->commitCell(0, 12, "80"));
    QVERIFY(w->AGrid->commitCell(0, 1, "A2"));
    // A2 would bring a discount of 100 with it, so 80.00 shows that the typed value was kept.
    QCOMPARE(w->AGrid->text(0, 12), QString("80.00"));
    w->SaveButtonClick();
    const QString no = w->Edit1->text();
    // Another customer chosen in a new quotation, then given up.
    w->AddButtonClick();
    typeInto(w->DBEditEh1, "KH01");
    // The rate of 13 is now held by the form. After the cancel and reload below it must be gone,
    // or the new line of KH02's quotation would get 13 instead of 6.
    QCOMPARE(w->partnerTax(), 13.0);
    w->CancelButtonClick();
    QVERIFY(w->OpenByNumber(no));
    w->EditButtonClick();
    w->AGrid->ensureRows(2);
    QVERIFY(w->AGrid->commitCell(1, 1, "A1"));
    // The three possible sources give different values, so 6.00 is unmistakable: 17 is the general
    // rate, 13 that of the abandoned customer, 6 that of the loaded one.
    QCOMPARE(w->AGrid->text(1, 13), QString("6.00"));
}

void TstFrmQuotation::stockReminder_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<bool>("warns");
    // A1: 10 + 14 个 in two warehouses = 2 盒.
    QTest::newRow("above the total") << "A1" << "个" << "25" << true;
    // Asking for exactly what is in stock gives no warning; the quantity has to exceed the total.
    QTest::newRow("the total") << "A1" << "个" << "24" << false;
    // The quantity is compared in the main unit: 3 盒 are 36 个, above the 24 in stock, while 2 盒
    // are just 24.
    QTest::newRow("second unit above") << "A1" << "盒" << "3" << true;
    QTest::newRow("second unit within") << "A1" << "盒" << "2" << false;
    // A2 has no stock row whatever, and that counts as zero.
    QTest::newRow("no stock at all") << "A2" << "块" << "2" << true;
    // A service has no stock to run out of, so even 100 must not warn.
    QTest::newRow("service") << "S1" << "次" << "100" << false;
}

void TstFrmQuotation::stockReminder()
{
    QFETCH(QString, item);
    QFETCH(QString, unit);
    QFETCH(QString, quantity);
    QFETCH(bool, warns);
    settingsRow("AutoStock", "1");
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 10), ('W2', 'A1', 14)");
    auto w = open();
    w->AddButtonClick();
    typeInto(w->DBEditEh1, "KH01");
    QVERIFY(w->AGrid->commitCell(0, 1, item));
    // The unit is set after the item, which would otherwise overwrite it, and before the quantity,
    // whose entry sets off the check.
    w->AGrid->setText(0, 9, unit);
    msgs->clear();
    QVERIFY(w->AGrid->commitCell(0, 10, quantity));
    QCOMPARE(msgs->has("当前商品总库存不足!"), warns);
    // Accepted all the same.
    QCOMPARE(w->AGrid->number(0, 10).value_or(-1), quantity.toDouble());
}

// 返利总额 follows the ticks, a deleted line and imported lines.
void TstFrmQuotation::rebateTotal()
{
    auto w = open();
    // The lines come to 117, 23.4 and 117. Nothing is ticked yet, so the rebate total starts at 0.
    enterNew(*w, "KH01", "E01", {{"A1", 2}, {"A2", 1}, {"S1", 1}});
    QCOMPARE(w->DBNumberEditEh5->text(), QString("0.00"));
    w->AGrid->commitCell(0, 16, "Y");
    leaveCell(*w, 0, 16);
    w->AGrid->commitCell(2, 16, "Y");
    leaveCell(*w, 2, 16);
    QCOMPARE(w->DBNumberEditEh5->text(), QString("234.00"));
    w->AGrid->moveToCell(0, 1);
    w->lines()->deleteRow();
    QCOMPARE(msgs->last(), QString("确定要删除当前商品明细吗？"));
    // With A1 gone, S1 is the one ticked line left, 117. The other totals are A2 and S1 together:
    // 23.4 + 117 = 140.40 with tax and 20 + 100 = 120.00 without.
    QCOMPARE(w->DBNumberEditEh5->text(), QString("117.00"));
    QCOMPARE(w->DBNumberEditEh2->text(), QString("140.40"));
    QCOMPARE(w->DBNumberEditEh4->text(), QString("120.00"));

    const QString file = dir.filePath("lines.csv");
    QString error;
    QVERIFY2(w->AGrid->exportLineFile(file, &error), qPrintable(error));
    w->CancelButtonClick();
    w->AddButtonClick();
    // The asker hands back the file just exported, so the import takes in the two remaining lines
    // without a file dialog. The path is captured by value, since the asker stays set until
    // cleanup.
    DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    w->lines()->importLines();
    QCOMPARE(w->AGrid->text(1, 1), QString("S1"));
    // A2 and S1 have units of their own: no quantity total.
    QCOMPARE(w->DBNumberEditEh1->text(), QString());
    QCOMPARE(w->DBNumberEditEh2->text(), QString("140.40"));
    // The rebate tick of S1 has to survive the export and import for this total to come out at 117
    // again.
    QCOMPARE(w->DBNumberEditEh5->text(), QString("117.00"));

    // The only line deleted: all five totals 0.
    w->CancelButtonClick();
    enterNew(*w, "KH01", "E01", {{"A1", 1}});
    w->AGrid->commitCell(0, 16, "Y");
    leaveCell(*w, 0, 16);
    w->AGrid->moveToCell(0, 1);
    w->lines()->deleteRow();
    for (QLineEdit *e : {w->DBNumberEditEh1, w->DBNumberEditEh2, w->DBNumberEditEh3, w->DBNumberEditEh4,
                         w->DBNumberEditEh5})
        QCOMPARE(e->text().toDouble(), 0.0);
}

// 保存新增 after a change starts a new quotation with the settings' presets.
void TstFrmQuotation::saveAndNewPresets()
{
    settingsRow("AutoPerson, QuotationDay, PaymentType, QuotationPaymentCondition, DefaultRowCount, "
                "AutoCustomerAddress",
                "'E01', '30', '转帐', '月结', 3, 1");
    auto w = open();
    // This first quotation has KH01 and E01 typed in. The number must be empty after 保存新增, while
    // E01 has to come back from the settings.
    enterNew(*w, "KH01", "E01", {{"A1", 1}});
    w->SaveButtonClick();
    w->EditButtonClick();
    w->SaveAndNewButtonClick();
    QVERIFY(w->inEntry());
    QCOMPARE(w->AddMode, 1);
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    QCOMPARE(w->Edit1->text(), QString());
    QCOMPARE(w->DBEditEh2->Hint(), QString("E01"));
    QCOMPARE(w->DBEditEh2->text(), QString("张三"));
    // The department is not among the presets; it follows from E01, who belongs to D1.
    QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));
    QCOMPARE(w->Edit2->text(), QString("30"));
    QCOMPARE(w->ComboBox1->currentText(), QString("转帐"));
    QCOMPARE(w->Edit3->text(), QString("月结"));
    QCOMPARE(w->AGrid->rowCount(), 3);
    // AutoCustomerAddress: the chosen customer fills the empty address and the contacts.
    typeInto(w->DBEditEh1, "KH01");
    // The four fields are joined in order: 北京路1号, 刘小姐, 010-1 and 010-2, as seeded for KH01.
    QCOMPARE(w->edt_QuotationAddress->text() + w->edt_QuotationContact->text() + w->edt_QuotationPhone->text() +
                 w->edt_QuotationFax->text(),
             QString("北京路1号刘小姐010-1010-2"));
}

void TstFrmQuotation::autoPrint_data()
{
    QTest::addColumn<bool>("autoPrint");
    QTest::addColumn<bool>("printFlag");
    QTest::addColumn<bool>("asks");
    QTest::newRow("on, may print") << true << true << true;
    // The setting alone is not enough: without the print right the question must not appear.
    QTest::newRow("on, no print right") << true << false << false;
    QTest::newRow("off") << false << true << false;
}

void TstFrmQuotation::autoPrint()
{
    QFETCH(bool, autoPrint);
    QFETCH(bool, printFlag);
    QFETCH(bool, asks);
    settingsRow("AutoPrint", autoPrint ? "1" : "0");
    FormRights r = FormRights::all();
    r.print = printFlag;
    auto w = open(r);
    enterNew(*w, "KH01", "E01", {{"A1", 1}});
    // The default answer is consent, which would go on to printing, so the question is turned down
    // in advance.
    msgs->answer(false);  // no print now
    w->SaveButtonClick();
    QVERIFY(!w->inEntry());
    QCOMPARE(msgs->has("单据成功新增，是否立即将单据打印出来？"), asks);
    // Never after a change.
    w->EditButtonClick();
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY(!msgs->has("单据成功新增，是否立即将单据打印出来？"));
}

// 列印 on a new database: the report manager of the group "销售报价单" finds
// the shipped template and prints the shown quotation.
void TstFrmQuotation::printFindsTheShippedTemplate()
{
    auto w = open();
    enterNew(*w, "KH01", "E01", {{"A1", 2}, {"A2", 1}});
    w->SaveButtonClick();
    int printed = -1;
    // The hook stands in for the real output, so no printer is needed. Returning true reports
    // success, and printed keeps -1 if output is never reached.
    report::setReportOutputHook([&printed](report::ReportAction, report::ReportEngine *, report::TFrmReportDesigner *,
                                           const report::PrinterSettings &) {
        printed = 1;
        return true;
    });
    test::DialogDriver driver;
    QStringList got;
    // The print button opens a dialog that waits for the user, so the handler has to be in place
    // before the trigger. It records what the form passed to the report manager and prints with
    // the first template.
    driver.onDialog([&got](QDialog *d) {
        auto *m = qobject_cast<report::TFrmReportSelect *>(d);
        if (m) {
            got << m->ReportType << m->TableName << m->AppFieldName << m->AppNo << m->SortField
                << QString::number(m->ListBox1->count());
            if (m->ListBox1->count() > 0) {
                m->ListBox1->setCurrentRow(0);
                m->SpeedButton1Click();
            }
        }
        // Whatever dialog comes up is closed here, even an unexpected one, or the test would hang
        // in it.
        d->reject();
    });
    w->PrintButton->trigger();
    QVERIFY(driver.done());
    // The first five entries tie the form to its report: group, table, key field, number shown and
    // sort order. The sixth is the count of templates found, which need only be above zero.
    QCOMPARE(got.mid(0, 5), QStringList({"销售报价单", "RQuotation", "QuotationNo", "BJ300100001", "QuotationNo,Itm"}));
    QVERIFY(got.value(5).toInt() > 0);
    QCOMPARE(printed, 1);
}

// F2 leaves the item picker open and brings the same one back; after 取消
// a pick from it writes nothing.
void TstFrmQuotation::pickerLeftOpenWritesOnlyDuringEntry()
{
    auto w = open();
    QApplication::setActiveWindow(w.get());
    w->AddButtonClick();
    typeInto(w->DBEditEh1, "KH01");
    w->Edit4->setFocus();
    // The key is pressed in a plain field outside the grid, so F2 has to work from the whole form.
    QTest::keyClick(w->Edit4, Qt::Key_F2);
    auto *picker = qobject_cast<entry::TFrmSelectItem_2 *>(w->lines()->modelessPicker());
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QVERIFY(!picker->isModal());
    w->lines()->selectItemsByKey();
    QCOMPARE(w->lines()->modelessPicker(), picker);
    // The picker fills its list after it has opened, so the test polls until rows arrive before it
    // ticks one.
    QTRY_VERIFY_WITH_TIMEOUT(picker->DBGridEh1->rowCount() > 0, test::kWorkWaitMs);
    // While the quotation is entered it writes.
    picker->setTicked(0, true);
    picker->AddButtonClick();
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(w->AGrid->text(0, 13), QString("17.00"));
    // After a successful pick the picker goes away, though not at once, hence the wait.
    QTRY_VERIFY(!w->lines()->modelessPicker());
    // Left open past 取消: nothing reaches the grid.
    w->lines()->selectItemsByKey();
    picker = qobject_cast<entry::TFrmSelectItem_2 *>(w->lines()->modelessPicker());
    QVERIFY(picker);
    // Row 1 is ticked further down, so at least two rows must have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(picker->DBGridEh1->rowCount() > 1, test::kWorkWaitMs);
    w->CancelButtonClick();
    // Nor into a quotation begun after it.
    w->AddButtonClick();
    // The picker was opened for the entry that was cancelled. A new entry is now running, so a
    // test for "in entry" alone would let this pick through; it has to be tied to the entry it was
    // opened for.
    picker->setTicked(1, true);
    picker->AddButtonClick();
    QCOMPARE(w->AGrid->text(0, 1), QString());
    QVERIFY(msgs->messages.isEmpty() || !msgs->last().contains("A2"));
}

// A user kept from purchase and cost prices still sees every price of the
// quotation and its price history; the price hint leaves out 最近进价 and
// 平均单价.
void TstFrmQuotation::showInPriceKeepsQuotationPrices()
{
    // Despite its name, having this flag set is what keeps the user from purchase and cost prices.
    // It has to be set before open, which logs the user in.
    user->allow({"ShowInPrice"});
    auto w = open();
    QVERIFY(login().ShowInPrice);
    login().ShowAppPrice = false;
    // These are price, tax and amount. They belong to the quotation itself and must stay visible.
    for (int c : {11, 14, 15})
        QVERIFY2(w->AGrid->isColumnShown(c), qPrintable(QString::number(c)));
    QVERIFY(w->DBNumberEditEh2->isVisible() && w->DBNumberEditEh3->isVisible());
    enterNew(*w, "KH01", "E01", {{"A1", 2}});
    // Going to column 10 first makes the next move a real entry into the price column, which is
    // where the hint is expected.
    w->AGrid->moveToCell(0, 10);
    w->AGrid->moveToCell(0, 11);
    QVERIFY2(w->lines()->tipText().contains("最近售价="), qPrintable(w->lines()->tipText()));
    QVERIFY(!w->lines()->tipText().contains("最近进价"));
    QVERIFY(!w->lines()->tipText().contains("平均单价"));
    test::DialogDriver driver;
    QString seen;
    driver.onDialog([&seen](QDialog *d) {
        seen = d->metaObject()->className();
        d->reject();
    });
    w->lines()->showPriceHistory();
    QVERIFY(driver.done());
    QCOMPARE(seen, QString("kelvo::entry::TfrmPriceHostory"));
}

// 取消 during a change shows the quotation being changed, as stored; during
// a new one the first quotation of the list.
void TstFrmQuotation::cancelOfAChangeShowsItAsStored()
{
    auto w = open();
    enterNew(*w, "KH01", "E01", {{"A1", 1}});
    w->SaveButtonClick();
    enterNew(*w, "KH02", "E01", {{"A2", 1}});
    w->SaveButtonClick();
    // The label reads position/count: the quotation just saved is the second of two.
    QCOMPARE(w->Label12->text(), QString("2/2"));
    w->EditButtonClick();
    w->AGrid->commitCell(0, 10, "7");
    w->CancelButton->trigger();
    QCOMPARE(w->Label12->text(), QString("2/2"));
    // The typed 7 is gone and the stored quantity of 1 is shown with two decimals.
    QCOMPARE(w->AGrid->text(0, 10), QString("1.00"));
    w->AddButtonClick();
    w->CancelButton->trigger();
    // Giving up a new quotation goes to the first in the list, KH01's, and not back to the second,
    // which was on screen before.
    QCOMPARE(w->Label12->text(), QString("1/2"));
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH01"));
}

void TstFrmQuotation::picture()
{
    settingsRow("DefaultRowCount", "6");
    auto w = open();
    enterNew(*w, "KH01", "E01", {{"A1", 2}, {"A2", 1}, {"S1", 1}});
    w->AGrid->commitCell(0, 16, "Y");
    w->Edit2->setText("30");
    w->SaveButtonClick();
    w->resize(1280, 720);
    // The resize has to be laid out and painted before the grab, and before the button widths are
    // compared.
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    QVERIFY(!img.isNull());
    // The picture is kept only when this variable names a folder; otherwise the test just checks
    // that the form can be rendered. The suffix keeps the SQLite and PostgreSQL runs from
    // overwriting each other.
    const QString folder = qEnvironmentVariable("KELVO_PICTURE_DIR");
    if (!folder.isEmpty())
        QVERIFY(img.save(folder + "/frmquotation_" + (t->db().isSqlite() ? "sqlite" : "pg") + ".png"));
    for (QAction *a : w->BarManager->actions())
        if (QWidget *b = w->BarManager->widgetForAction(a))
            QVERIFY2(b->sizeHint().width() <= b->width() || !b->isVisible(), qPrintable(a->text()));
}

KELVO_TEST_MAIN(TstFrmQuotation)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmquotation.moc"
