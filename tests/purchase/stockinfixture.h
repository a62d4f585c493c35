/*
 * Seeds a fresh database for each purchase receipt test and drives the receipt form against it. A
 * derived test class calls startCases once, then startCase and endCase around each function;
 * startCase has to come first, because open, addReceipt, settingsRow and order work on the
 * database and user it sets up. Receipts and orders are inserted as rows, past the form, while
 * fillNew and pickAll go through the form itself. received and masterRows read the tables back.
 * The seeded numbers (GY01, E01, W1, A1) recur in the helpers, so they have to be changed
 * together.
 */
#pragma once
// What the tests of the purchase receipt screen share: the database of
// each test function (suppliers, staff, warehouses, items, open months),
// the receipt opened under rights, receipts, orders and settings rows
// written beside it, and a new receipt typed into the form.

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

namespace kelvo::stockintest {

using documents::CommandState;
using documents::DocumentForm;
using purchase::TFrmStockin;

// The business date open logs in with. startCase opens the months of 2030, so a date in another
// year needs that year opened too; order dates its orders 2030-01-10, five days earlier.
inline const QDate kToday(2030, 1, 15);

// The toolbar commands that are enabled, in toolbar order.
inline QString enabledCommands(const TFrmStockin &w)
{
    // Goes by isEnabled alone, so a hidden but enabled command is listed too. The result is empty
    // when nothing is enabled.
    QStringList on;
    for (QAction *a : {w.AddButton, w.EditButton, w.DeleteButton, w.SaveAndNewButton, w.SaveButton, w.CancelButton,
                       w.PrintButton, w.SearchButton, w.SelectButton, w.CheckButton, w.CancelCheckButton,
                       w.FirstButton, w.PrevButton, w.NextButton, w.LastButton, w.SetButton})
        if (a->isEnabled())
            on << a->text();
    return on.join(' ');
}

// Has no Q_OBJECT, so QtTest does not run these methods by itself: the derived class declares the
// slots and calls them.
class StockinFormTest : public QObject, protected test::DocumentFixture {
protected:
    // Called by the test classes' initTestCase, init and cleanup.
    void startCases();
    void startCase();
    void endCase();

    // A new receipt of GY01 / E01 / W1 with lines (item, quantity, price) in entry.
    void fillNew(TFrmStockin &w, const QList<std::tuple<QString, double, double>> &lines);
    // An audited order of GY01 with lines (item, ordered quantity, quantity already received). The
    // third value is not a price as in fillNew; the price is 10 in every line.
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
        // Declared before use, which refers to it: members are destroyed in reverse order, so the
        // registry outlives its Use.
        ui::ScreenRegistry registry;
        ui::ScreenRegistry::Use use{registry};
    };
    std::unique_ptr<Screens> screens;
};

inline void StockinFormTest::startCases()
{
    // QVERIFY returns from this function only; the calling initTestCase goes on with its next
    // statement.
    QVERIFY(dir.isValid());
    ui::installDateEntryGuard();
}

inline void StockinFormTest::startCase()
{
    // Made before anything is registered or opened. Without endCase in between, the new Screens
    // would be built while the old one still exists.
    screens = std::make_unique<Screens>();
    purchase::registerFrmStockin(screens->registry);
    masterdata::registerMasterdata(screens->registry);
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '采购部'), ('D2', '仓储部')");
    // E09 has left (离职), beside two active employees. E01 belongs to D1, the pair addReceipt
    // stores.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D2', 'E02', '李四', '在职'), ('D1', 'E09', '王五', '离职')");
    // One supplier per case: GY01 has every contact field filled, GY02 is customer and supplier at
    // once, GY011 shares the beginning of its number and name with GY01, KH01 is a customer only,
    // GY09 is disabled. The tax values 13, 6 and 0 tell them apart as well.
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
    // A1 has a second unit, 盒 of 12 个; A2 has none and the relation 1.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
           "EnabledFlag) Values ('A1', '螺丝', 'M4', '个', '盒', 12, '否', '正常'), "
           "('A2', '木板', '1m', '块', '', 1, '否', '正常')");
    // The months of 2030 are open for audits.
    test::openAllMonths(d, 2030);
    addUser();
    auto &l = login();
    l.ExePath = dir.path() + "/";
    // The directory is shared by the functions of a class, so an ini file written by one would
    // carry over into the next. Where there is none, remove just returns false.
    QFile::remove(dir.filePath("kelvojxc.ini"));
}

inline void StockinFormTest::endCase()
{
    // The reverse of startCase: the database goes first, the registry it was opened under last.
    closeDatabase();
    screens.reset();
}

inline std::unique_ptr<TFrmStockin> StockinFormTest::open(const FormRights &rights)
{
    // The login comes before the form is built, so the form starts under the given rights. A test
    // may call open again with other rights. Needs the user from startCase.
    test::logInFor(*user, "FrmStockin", rights, kToday, dir.path(), {2, 3, 2, 2});
    return test::showScreen<TFrmStockin>();
}

inline void StockinFormTest::addReceipt(const QString &no, const QDate &date, const QString &status, int lines)
{
    auto &d = t->db();
    // Writes the receipt's own rows and no others; these statements leave an order's received
    // quantity as it is. The totals follow from the lines of 2 pieces at 5: with lines = 3 the
    // quantity is 6 and the price 30. The tax total 1.5 and the 0.25 stay the same for any number
    // of lines. :A2 serves as both receipt date and end date.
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

inline void StockinFormTest::settingsRow(int rowCount, bool presets)
{
    // The row belongs to T01, the same user addReceipt names. presets switches the address and
    // payment options together (:A1 twice) and fills the defaults; the discount 95 is stored
    // either way. The preset warehouse is W2, so it can be told from the W1 of fillNew.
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

inline void StockinFormTest::fillNew(TFrmStockin &w, const QList<std::tuple<QString, double, double>> &lines)
{
    w.AddButtonClick();
    // Numbers and names repeat the rows seeded by startCase.
    w.DBEditEh1->setRecord("GY01", "华东五金");
    w.DBEditEh2->setRecord("E01", "张三");
    w.DBEditEh3->setRecord("W1", "总仓");
    int row = 0;
    for (const auto &[item, q, p] : lines) {
        // Rows count from 0, so writing row 2 needs 3 rows to exist.
        w.AGrid->ensureRows(row + 1);
        w.AGrid->setText(row, 1, item);
        // The item's own unit from ItemTable. Every item but A1 gets 块, so a newly seeded item
        // with another unit needs its own case here.
        w.AGrid->setText(row, 9, item == "A1" ? "个" : "块");
        w.AGrid->setNumber(row, 10, q);
        w.AGrid->setNumber(row, 11, p);
        w.AGrid->setNumber(row, 12, 100);
        w.AGrid->setNumber(row, 13, 0);
        // Runs once the row's cells are all set, so it calculates from the complete line.
        w.lines()->recalcRow(row);
        ++row;
    }
    // Told once, after the last row, instead of after each line.
    w.linesChanged(0);
}

inline void StockinFormTest::order(const QString &no, const QList<std::tuple<QString, double, double>> &lines)
{
    auto &d = t->db();
    // Address and contact differ from those of GY01 in CustomerTable (南京路2号 against 上海路1号), so a
    // test can see which of the two the receipt took.
    test::seedExec(d, "Insert Into SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo, "
           "SpeakforOtherNo, SpeakforAddress, SpeakforContact, SpeakforNote) "
           "Values (:n, '2030-01-10', '已审核', 'GY01', 'HT-9', '南京路2号', '吴小姐', '')",
           {{"n", no}});
    int i = 0;
    // Itm counts from 1 and EstItm is Itm + 10, so the two cannot be mistaken for each other: the
    // second line has Itm 2 and EstItm 12. A line {"A1", 10, 4} is 10 ordered with 4 received.
    for (const auto &[item, q, r] : lines) {
        ++i;
        test::seedExec(d, "Insert Into SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
               "Discount, Rate, SpeakforStockinQuantity, EstItm) Values (:n, :i, :it, :u, :q, 10, 100, 0, :r, :e)",
               {{"n", no}, {"i", i}, {"it", item}, {"u", item == "A1" ? "个" : "块"}, {"q", q}, {"r", r},
                {"e", i + 10}});
    }
}

inline double StockinFormTest::received(const QString &order, int estItm)
{
    // Finds the line by EstItm, not by its line number: 11 is the first line written by order. A
    // null result reads as 0.
    return t->db()
        .scalar("Select SpeakforStockinQuantity From SpeakforDetailTable Where SpeakforNo = :n And EstItm = :e",
                {{"n", order}, {"e", estItm}})
        .toDouble();
}

inline int StockinFormTest::masterRows() { return t->db().scalar("Select Count(*) From StockinMasterTable").toInt(); }

// 选单 with every line of the first order ticked.
inline void StockinFormTest::pickAll(TFrmStockin &w)
{
    test::DialogDriver driver;
    // Set up before the trigger below, because the dialog comes up during it. The supplier check
    // means the form must already hold GY01, as after fillNew. A failed check in here leaves only
    // the handler.
    driver.onDialog([](QDialog *d) {
        auto *p = qobject_cast<purchase::TFrmSelectSpeakfor *>(d);
        QVERIFY(p);
        QCOMPARE(p->SupplierNo, QString("GY01"));
        p->setAllTicks(true);
        p->selectLines();
    });
    // A disabled action ignores trigger(), so without this check the failure would only show as a
    // dialog that did not come.
    QVERIFY(w.SelectButton->isEnabled());
    w.SelectButton->trigger();
    QVERIFY(driver.done());
}

}  // namespace kelvo::stockintest
