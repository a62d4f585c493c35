// KELVO_DB_TEST
// The sales return form: its grid and labels, a new return changed and
// deleted with the rows it leaves (line ids kept and continued), the
// reconciled quantity by KeepARZhang and the refund at audit, the save's
// refusals, 保存新增 after a refused save, the refund panel, the
// question when a delivery's item is returned beyond what it delivered,
// lines drawn from deliveries, and one audit and cancel-audit round.
#include "pictures.h"
#include "documentfixture.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/moneyposting.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "documents/sourcepicker.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "sales/frmsalesbackout.h"
#include "screenfixture.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::sales;
using test::saveShown;
using test::typeInto;

namespace {

// The login date of the screens, so months of 2026 are the ones init() opens. delivery() dates its
// rows one day earlier, 2026-06-09.
const QDate kToday(2026, 6, 10);

// One line for enter() to type. An empty delivery sends it through the item entry as a user would
// type it; a delivery number makes enter() fill the cells directly, as if the line had been drawn
// from that delivery.
struct Line {
    QString item;
    double quantity;
    double price;
    QString delivery = {};
};

}  // namespace

// QtTest calls the private slots as tests and runs init() and cleanup() around each of them, and
// around each data row where a _data function exists, so no test sees the returns of another.
// Helpers belong under plain private, or they would run as tests. Q_OBJECT in a .cpp needs the
// .moc include at the end of the file.
class TstFrmSalesBackout : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registeredScreen();
    void addChangeDelete();
    void arQuantity_data();
    void arQuantity();
    void saveRefusals_data();
    void saveRefusals();
    void saveAndNew();
    void refundPanel();
    void overReturnQuestion_data();
    void overReturnQuestion();
    void deliveryPick();
    void pickMovesOnToThePerson();
    void auditAndCancelAudit();
    void auditShortage();
    void autoPrintAndCheck();
    void picture();

private:
    // The caller owns the screen. Held in a local of the test, it is destroyed when the test
    // function returns, before cleanup() closes the database.
    std::unique_ptr<TFrmSalesBackout> open();
    // 新增 with customer, person, warehouse and the lines typed in.
    void enter(TFrmSalesBackout &w, const QList<Line> &lines);
    void setRefund(TFrmSalesBackout &w, double refund, const QString &account = "现金帐户");
    void delivery(const QString &no, double quantity, const QString &customer = "KH01");
    // What the delivery line picker hands over for every line of a delivery.
    documents::SourcePick pickOf(const QString &no, bool append);
    // The rows of a statement, cells joined by '|', numbers as plain numbers.
    QStringList rows(const QString &sql);

};

// Seeds the master records all tests share. Beside the valid records stand ones that a save must
// refuse, and several expected figures rest on the balances and units given here.
void TstFrmSalesBackout::init()
{
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '销售部')");
    // E01 is the person enter() types. E09 has left (离职) and is there for the refusals of the
    // person.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职'), "
           "('D1', 'E09', '王五', '离职')");
    // KH01 is the customer enter() types. KH02 is customer and supplier in one and counts as a
    // customer; GY01 is a supplier alone and KH09 is disabled, and a save refuses both.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, CustomerTax, "
           "CustomerAddress) Values ('KH01', '零售客户', 'LSKH', '客户', '正常', 0, '北京路2号'), "
           "('KH02', '华南木业', 'HNMY', '客户/厂商', '正常', 0, ''), ('GY01', '华东五金', 'HDWJ', '厂商', '正常', 0, ''), "
           "('KH09', '停用客户', 'TYKH', '客户', '停用', 0, '')");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType) Values ('普通发票')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
    // The opening balance of 100 is what auditAndCancelAudit() reckons from: a refund of 30 leaves
    // 70.
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('现金帐户', 100), ('银行帐户', 500)");
    // A1 and A2 are plain goods, SV is a service (运费) and X9 is disabled, for the refusal by item.
    // A1 also has a second unit, but the tests count it in its main unit 个.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
           "ItemSalesUnit, ItemUnitPrice, EnabledFlag) Values ('A1', '螺丝', 'M4', '个', '盒', 12, '否', '主单位', 3, '正常'), "
           "('A2', '木板', '1m', '块', '', 1, '否', '主单位', 6, '正常'), "
           "('SV', '运费', '', '次', '', 1, '是', '主单位', 0, '正常'), "
           "('X9', '旧货', '', '个', '', 1, '否', '主单位', 0, '停用')");
    // Opens the months of the year kToday lies in; a kToday in another year needs this argument
    // changed with it.
    test::openAllMonths(d, 2026);
    addUser();
}

void TstFrmSalesBackout::cleanup()
{
    closeDatabase();
}

// Logs in before the screen is built, with all rights and the fixed date. Settings a test wants in
// SalesBackoutSetTable are inserted before this call; login options such as KeepARZhang are
// changed after it and then stored, since the login is set up here.
std::unique_ptr<TFrmSalesBackout> TstFrmSalesBackout::open()
{
    test::logInFor(*user, "FrmSalesBackout", FormRights::all(), kToday, dir.path()).CostType = 1;
    return test::showScreen<TFrmSalesBackout>();
}

// Starts a new return itself, so it can be called on a browsing screen, after a save, or after a
// 新增 the test pressed already. It leaves the screen in entry with lines and totals worked out,
// ready for saveShown() or a save button.
void TstFrmSalesBackout::enter(TFrmSalesBackout &w, const QList<Line> &lines)
{
    w.AddButtonClick();
    // The customer, person and warehouse boxes are filled by typing a number, which passes through
    // their lookup; saveRefusals() later swaps the records behind that lookup.
    for (auto [box, text] : {std::pair{w.DBEditEh1, QString("KH01")}, {w.DBEditEh2, QString("E01")},
                             {w.DBEditEh3, QString("W1")}}) {
        typeInto(box, text);
    }
    for (int r = 0; r < lines.size(); ++r) {
        // Keeps one row more than the lines so far: r = 0 asks for 2 rows, r = 1 for 3. Where
        // DefaultRowCount is 3, two lines therefore leave the grid at 3 rows.
        w.AGrid->ensureRows(r + 2);
        if (lines[r].delivery.isEmpty()) {
            QVERIFY(w.AGrid->commitCell(r, 1, lines[r].item));
        } else {
            // A drawn line: no item entry (a typed duplicate would be refused).
            w.AGrid->setText(r, 1, lines[r].item);
            // setText and setNumber skip the item entry, so the cells it would fill are given by
            // hand: unit, discount 100 and the rebate mark N. Column 16 holds the delivery number
            // and is what makes the line a drawn one.
            w.AGrid->setText(r, 9, "个");
            w.AGrid->setNumber(r, 12, 100);
            w.AGrid->setText(r, 16, lines[r].delivery);
            w.AGrid->setText(r, 20, "N");
        }
        QVERIFY(w.AGrid->commitCell(r, 10, QString::number(lines[r].quantity)));
        QVERIFY(w.AGrid->commitCell(r, 11, QString::number(lines[r].price)));
        // A rate of 0 keeps the amounts plain: with discount 100, 2 at 5 is 10. The totals the
        // tests expect are built on this.
        QVERIFY(w.AGrid->commitCell(r, 13, "0"));
    }
    // Lines are worked out first and the form's totals after them. Tests that write cells directly
    // repeat the linesChanged() call for the same reason.
    w.lines()->recalcAll();
    w.linesChanged(0);
}

// Entering an amount above 0 also ticks CheckBox1, and an amount of 0 clears it, so this helper
// does not touch the tick. findText() gives -1 for a text the box does not hold, which leaves no
// account selected.
void TstFrmSalesBackout::setRefund(TFrmSalesBackout &w, double refund, const QString &account)
{
    w.ComboBox3->setCurrentIndex(w.ComboBox3->findText(account));
    w.DBNumberEditEh3->setText(QString::number(refund));
}

// An audited delivery of `quantity` A1 at 5.00 (only its rows: the
// return reads nothing else of it).
void TstFrmSalesBackout::delivery(const QString &no, double quantity, const QString &customer)
{
    // The rows are inserted by SQL, so the delivery moves no stock and posts no money. Its single
    // line is at discount 100 and rate 0, so a quantity of 10 gives a total of 50.
    auto &d = t->db();
    test::seedExec(d, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, SalesPerson, "
           "SalesWarehouseNo, SalesTotalPrice, SalesPaymentPrice, SalesFreePrice, SalesEndDate, CreateTime, "
           "SalesWorkUser) Values (:n, :d, '已审核', :c, 'E01', 'W1', :t, 0, 0, :d, '2026-06-09 09:00:00', 'T01')",
           {{"n", no}, {"d", SqlDate(kToday.addDays(-1))}, {"c", customer}, {"t", quantity * 5}});
    test::seedExec(d, "Insert Into SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice, Discount, "
           "Rate, TaxPrice, SalesPrice, EstItm, ARQuantity, ARNo) Values (:n, 1, 'A1', '个', :q, 5, 100, 0, 0, :a, 1, "
           "0, '')",
           {{"n", no}, {"q", quantity}, {"a", quantity * 5}});
}

// Lets a test compare a whole result with short literals. The order of rows is that of the
// statement, so one that may give several rows needs its own Order by.
QStringList TstFrmSalesBackout::rows(const QString &sql)
{
    QStringList out;
    QSqlQuery q = t->db().exec(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            bool isNumber = false;
            const double d = v.toDouble(&isNumber);
            // Numeric columns lose their trailing zeros, 24.00 becoming 24, while text columns
            // stay as stored even if they look like numbers. QString::number() keeps six
            // significant digits, so larger or finer figures would come out rounded.
            cells << (isNumber && v.typeId() != QMetaType::QString ? QString::number(d) : v.toString());
        }
        out << cells.join('|');
    }
    return out;
}

// Reads the same views for master and lines that the test database holds and packs them by
// position: value i of a line belongs to field name i. The result goes to applyDeliveryPick(),
// where append decides between adding lines and replacing them.
documents::SourcePick TstFrmSalesBackout::pickOf(const QString &no, bool append)
{
    documents::SourcePick pick;
    QSqlQuery m = t->db().exec("Select * From SalesMasterView Where SalesNo = :n", {{"n", no}});
    // A number that finds no delivery leaves the source record empty and the list of lines empty.
    if (m.next())
        pick.source = m.record();
    QSqlQuery q = t->db().exec("Select * From SalesDetailView Where SalesNo = :n Order by Itm", {{"n", no}});
    // The names come from the record of the query, before the first next(), so they are there even
    // for a delivery without lines.
    for (int i = 0; i < q.record().count(); ++i)
        pick.fields << q.record().fieldName(i);
    while (q.next()) {
        QVariantList values;
        for (int i = 0; i < pick.fields.size(); ++i)
            values << q.value(i);
        pick.lines << values;
    }
    pick.append = append;
    return pick;
}

void TstFrmSalesBackout::registeredScreen()
{
    // The registry is asked with the name in lower case, while the class and object names are in
    // mixed case.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmsalesbackout");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmSalesBackout"));
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmSalesBackout"));
    QCOMPARE(w->windowTitle(), QString("销售退货单"));
    QCOMPARE(w->PrintButton->text(), QString("列印"));
    QCOMPARE(w->AGrid->columnCount(), 22);
    const QStringList titles{"数量", "单价", "折扣%", "税率%", "税额", "金额", "销售单号", "项次",
                             "对帐数量", "对帐单号", "返利", "备注信息"};
    // Columns count from 0, so the 22 columns end at 21 and the titles start at column 10: column
    // 10 is titles[0], column 21 is titles[11].
    for (int c = 10; c <= 21; ++c)
        QCOMPARE(w->AGrid->column(c).title, titles[c - 10]);
    // An empty form and a new entry write the label with the fullwidth colon; a stored return has
    // the plain one, 审核状态:未审核. The two literals differ on purpose in the comparisons here and in
    // the other tests.
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    w->AddButtonClick();
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    QCOMPARE(w->Label19->text(), QString("审核状态：未审核"));
    // Drawn lines keep item and unit; statement lines also quantity,
    // price, discount and rate; rebate and note stay open.
    enter(*w, {{"A1", 1, 5}, {"A2", 1, 5}, {"SV", 1, 5}});
    // One cell is enough to change the kind of a line: column 16 makes row 1 a drawn line, column
    // 19 makes row 2 a statement line, and row 0 stays freely typed.
    w->AGrid->setText(1, 16, "XC0001");
    w->AGrid->setText(2, 19, "AR0001");
    const QList<int> cols{1, 9, 10, 11, 12, 13, 14, 16, 17, 20, 21};
    const QList<QString> expected{"11111100011", "00111100011", "00000000011"};
    // Character i of an expected string belongs to cols[i]. For row 1, 00111100011 means item and
    // unit closed, quantity to rate (10 to 13) open, tax, delivery number and its line closed,
    // rebate and note open. A cell counts as open if both the lines object and the grid allow it.
    for (int r = 0; r < 3; ++r) {
        QString got;
        for (int c : cols)
            got += w->lines()->mayEdit(r, c) && w->AGrid->isCellEditable(r, c) ? '1' : '0';
        QCOMPARE(got, expected[r]);
    }
    // A statement line cannot be removed.
    w->AGrid->moveToCell(2, 1);
    msgs->clear();
    w->lines()->deleteRow();
    QCOMPARE(msgs->last(), QString("当前明细已对过帐，无法进行删除！"));
    QCOMPARE(w->AGrid->text(2, 1), QString("SV"));
}

// A new return of three lines (ids 1 to 3, the rebate total), changed
// (the second line removed, two lines added: ids 4 and 5 after the
// stored 3), then deleted.
void TstFrmSalesBackout::addChangeDelete()
{
    auto w = open();
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 10}, {"SV", 1, 4}});
    // Marks the A2 line for the rebate. Its amount of 10 alone makes up the rebate total; the
    // lines left at N, 10 and 4, stay out of it.
    w->AGrid->setText(1, 20, "Y");
    w->Edit6->setText("质量问题");
    w->Edit5->setText("退回");
    w->linesChanged(0);
    QCOMPARE(w->number("DBNumberEditEh5"), 10.0);
    const QString no = saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    QVERIFY(no.startsWith("ST"));
    QCOMPARE(w->Label19->text(), QString("审核状态:未审核"));
    // The totals add up the three lines: quantity 2 + 1 + 1 = 4 and price 10 + 10 + 4 = 24. No
    // refund was entered, so the payment is 0.
    QCOMPARE(rows("Select SalesBackoutCustomerNo, SalesBackoutPerson, SalesBackoutWarehouse, SalesBackoutStatus, "
                  "SalesBackoutCase, SalesBackoutSummary, SalesBackoutTotalQuantity, SalesBackoutTotalPrice, "
                  "SalesBackoutTotalFLPrice, SalesBackoutPaymentPrice, SalesBackoutWorkUser From "
                  "SalesBackoutMasterTable"),
             QStringList{"KH01|E01|W1|未审核|质量问题|退回|4|24|10|0|T01"});
    QCOMPARE(rows("Select Itm, ItemNo, ItemUnit, SalesBackoutQuantity, SalesBackoutPrice, EstItm, SalesBackoutFlPrice "
                  "From SalesBackoutDetailTable Order by Itm"),
             (QStringList{"1|A1|个|2|10|1|N", "2|A2|块|1|10|2|Y", "3|SV|次|1|4|3|N"}));

    w->EditButtonClick();
    QCOMPARE(w->Label12->text(), QString("单据修改"));
    w->AGrid->moveToCell(1, 1);
    // The answer is set before the call because deleteRow() asks its question and goes on within
    // the same call.
    msgs->answer(true);
    w->lines()->deleteRow();
    QCOMPARE(msgs->last(), QString("确定要删除当前明细吗？"));
    w->AGrid->ensureRows(5);
    QVERIFY(w->AGrid->commitCell(2, 1, "A2"));
    QVERIFY(w->AGrid->commitCell(2, 10, "3"));
    QVERIFY(w->AGrid->commitCell(3, 1, "A1"));
    QVERIFY(w->AGrid->commitCell(3, 10, "1"));
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    QCOMPARE(w->currentNumber(), no);
    // Itm is numbered anew by position, while EstItm stays with its line. After A2 with id 2 is
    // removed, A1 keeps 1 and SV keeps 3; the new lines continue after the highest stored id with
    // 4 and 5, and the freed 2 is not used again, not even for the same item.
    QCOMPARE(rows("Select Itm, ItemNo, EstItm From SalesBackoutDetailTable Order by Itm"),
             (QStringList{"1|A1|1", "2|SV|3", "3|A2|4", "4|A1|5"}));

    // 取消 of a change shows the stored return again, in browse mode.
    enter(*w, {{"A2", 1, 1}});
    const QString second = saveShown(*w);
    QVERIFY(!second.isEmpty());
    w->EditButtonClick();
    w->Edit4->setText("不要");
    w->CancelButtonClick();
    QVERIFY(!w->inEntry());
    QCOMPARE(w->currentNumber(), second);
    QCOMPARE(w->Edit4->text(), QString());
    // In browse mode the full-refund button and the refund tick are locked, so a stored return
    // cannot be changed through them.
    QVERIFY(!w->SpeedButton1->isEnabled());
    QVERIFY(!w->CheckBox1->isEnabled());
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(w->currentNumber(), no);  // the one left of the list
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutMasterTable")), 1);

    // An audited return refuses 修改 and 删除.
    test::seedExec(t->db(), "Update SalesBackoutMasterTable Set SalesBackoutStatus = '已审核'");
    // The status was changed in the table behind the screen, so the return is loaded again before
    // the buttons are tried. The same is done after the status is set back.
    w->reopenOn(no);
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("单据已审核，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("单据已审核，您无法进行删除作业。"));
    test::seedExec(t->db(), "Update SalesBackoutMasterTable Set SalesBackoutStatus = '未审核'");
    w->reopenOn(no);

    // A refused question must leave the four lines of the changed return in place; only the second
    // try, answered with yes, removes master and lines together and empties the list.
    msgs->answer(false);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要进行删除作业吗？"));
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutDetailTable")), 4);
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutMasterTable")), 0);
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutDetailTable")), 0);
    QCOMPARE(w->listCount(), 0);
}

// ARQuantity of a new return by KeepARZhang and 审核时退款 (the line's
// reconciled-quantity cell holds 0).
void TstFrmSalesBackout::arQuantity_data()
{
    QTest::addColumn<bool>("keepAR");
    QTest::addColumn<bool>("refund");
    QTest::addColumn<double>("arQuantity");
    QTest::newRow("keep off, no refund") << false << false << 2.0;
    QTest::newRow("keep off, refund") << false << true << 2.0;
    // The one case that stores 0: with KeepARZhang on and no refund, the quantity remains open for
    // reconciling. In the other three the full quantity of 2 is stored as reconciled, although the
    // cell in the grid holds 0.
    QTest::newRow("keep on, no refund") << true << false << 0.0;
    QTest::newRow("keep on, refund") << true << true << 2.0;
}

void TstFrmSalesBackout::arQuantity()
{
    QFETCH(bool, keepAR);
    QFETCH(bool, refund);
    QFETCH(double, arQuantity);
    auto w = open();
    login().KeepARZhang = keepAR;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enter(*w, {{"A1", 2, 5}});
    if (refund)
        setRefund(*w, 4);
    // The tick was not set by the test; it follows the amount of 4 entered by setRefund() and
    // stays clear without one.
    QCOMPARE(w->CheckBox1->isChecked(), refund);
    const QString no = saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(number("Select ARQuantity From SalesBackoutDetailTable Where SalesBackoutNo = :n", {{"n", no}}),
             arQuantity);
    QCOMPARE(number("Select SalesBackoutPaymentPrice From SalesBackoutMasterTable Where SalesBackoutNo = :n",
                    {{"n", no}}),
             refund ? 4.0 : 0.0);
    QCOMPARE(w->CheckBox1->isChecked(), refund);
}

// Each row: a change of a valid return of total 20 (or of a stored one), and the message.
void TstFrmSalesBackout::saveRefusals_data()
{
    QTest::addColumn<bool>("change");
    // The word picks the branch in saveRefusals() that spoils the return, so a new row needs a
    // branch of the same name. An empty message means that the save must succeed.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("supplier") << false << "supplier" << "往来单位录入有误或当前单位已被停用。";
    QTest::newRow("customer disabled") << false << "disabled" << "往来单位录入有误或当前单位已被停用。";
    QTest::newRow("person left") << false << "person" << "经办人资料录入有误或当前经办人已离职。";
    QTest::newRow("no warehouse") << false << "warehouse" << "仓库资料录入有误，请您重新录入。";
    QTest::newRow("refund without account") << false << "noAccount" << "付款帐号或付款金额录入有误，请您重新录入。";
    QTest::newRow("refund of 0") << false << "zeroRefund" << "付款帐号或付款金额录入有误，请您重新录入。";
    QTest::newRow("refund with a statement line")
        << false << "statement" << "当前单据已产生过对帐单，无法在审核时收取帐款。";
    QTest::newRow("refund over the total") << false << "overRefund" << "退款金额不可大于本单总额，请您重新录入。";
    QTest::newRow("refund on a total of 0") << false << "zeroTotal" << "退款金额不可大于本单总额，请您重新录入。";
    QTest::newRow("item disabled") << false << "item" << "编号为【X9】的商品资料录入有误，可能是已被停用。";
    QTest::newRow("empty line between") << false << "gap" << "编号为【】的商品资料录入有误，可能是已被停用。";
    // The limit is the total itself: 20 of 20 passes, while 20.01 is refused.
    QTest::newRow("refund equal to the total") << false << "fullRefund" << "";
    QTest::newRow("change, refund over the total") << true << "overRefund" << "退款金额不可大于本单总额，请您重新录入。";
    QTest::newRow("change, person left") << true << "person" << "经办人资料录入有误或当前经办人已离职。";
}

void TstFrmSalesBackout::saveRefusals()
{
    QFETCH(bool, change);
    QFETCH(QString, what);
    QFETCH(QString, message);
    auto w = open();
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 10}});  // total 20
    if (change) {
        // For the change rows the valid return is stored first and then opened again, so the
        // refusal is met on the path of a change, with rows in the tables that could be
        // overwritten.
        QVERIFY(!saveShown(*w).isEmpty());
        w->EditButtonClick();
        QVERIFY(w->inEntry());
    }
    // Both tables as they stand before the refused save, empty for a new return. The same text
    // afterwards shows that neither master nor lines were written in part.
    const QString before = test::tableRows(t->db(), "SalesBackoutDetailTable").join('\n') +
                           test::tableRows(t->db(), "SalesBackoutMasterTable").join('\n');
    msgs->clear();
    // setRecord() puts a record into a box without typing. A typed number of a wrong partner is
    // already refused by the box itself, as pickMovesOnToThePerson() shows, and the check of the
    // save would not be reached. In the zeroRefund branch the tick is set directly, since an
    // amount of 0 would clear it.
    if (what == "supplier")
        w->DBEditEh1->setRecord("GY01", "华东五金");
    else if (what == "disabled")
        w->DBEditEh1->setRecord("KH09", "停用客户");
    else if (what == "person")
        w->DBEditEh2->setRecord("E09", "王五");
    else if (what == "warehouse")
        w->DBEditEh3->clearRecord();
    else if (what == "noAccount")
        setRefund(*w, 10, "");
    else if (what == "zeroRefund")
        w->CheckBox1->setChecked(true), w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("现金帐户"));
    else if (what == "statement")
        setRefund(*w, 5), w->AGrid->setText(1, 19, "AR0001");
    else if (what == "overRefund")
        setRefund(*w, 20.01);
    else if (what == "zeroTotal") {
        // With both prices at 0 the total is 0, so a refund of 5 is over it. The refund is entered
        // last, after the totals have been worked out again.
        QVERIFY(w->AGrid->commitCell(0, 11, "0"));
        QVERIFY(w->AGrid->commitCell(1, 11, "0"));
        w->lines()->recalcAll();
        w->linesChanged(0);
        QCOMPARE(w->number("DBNumberEditEh2"), 0.0);
        setRefund(*w, 5);
    } else if (what == "item")
        w->AGrid->setText(1, 1, "X9");
    else if (what == "gap") {
        // Fills the third line and then empties the item of the second, so a blank lies between
        // two used lines. The save does not skip it but reports it with an empty number.
        w->AGrid->ensureRows(4);
        w->AGrid->setText(2, 1, "A1");
        w->AGrid->setText(2, 9, "个");
        w->AGrid->setText(1, 1, "");
    } else if (what == "fullRefund")
        setRefund(*w, 20);
    w->SaveButtonClick();
    if (message.isEmpty()) {
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(number("Select SalesBackoutPaymentPrice From SalesBackoutMasterTable"), 20.0);
        return;
    }
    QCOMPARE(msgs->last(), message);
    // A refused save keeps the screen in entry, so the user can correct the return and save again.
    QVERIFY(w->inEntry());
    QCOMPARE(test::tableRows(t->db(), "SalesBackoutDetailTable").join('\n') +
                 test::tableRows(t->db(), "SalesBackoutMasterTable").join('\n'),
             before);
}

// 保存新增: its own customer message, the entry kept after a refusal;
// after a save an empty new return.
void TstFrmSalesBackout::saveAndNew()
{
    auto w = open();
    enter(*w, {{"A1", 2, 5}});
    w->DBEditEh1->setRecord("GY01", "华东五金");
    w->Edit4->setText("备注一");
    w->SaveAndNewButtonClick();
    QCOMPARE(msgs->last(), QString("客户信息录入有误或当前客户已被停用。"));
    QVERIFY(w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("备注一"));
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(w->number("DBNumberEditEh2"), 10.0);
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutMasterTable")), 0);

    // Correcting the customer is enough for the second try, since the refusal kept the other
    // entries. KH02, a customer and supplier, is accepted.
    w->DBEditEh1->setRecord("KH02", "华南木业");
    w->SaveAndNewButtonClick();
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutMasterTable")), 1);
    QCOMPARE(value("Select SalesBackoutCustomerNo From SalesBackoutMasterTable"), QString("KH02"));
    QVERIFY(w->inEntry());
    QCOMPARE(w->AddMode, 1);
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    QCOMPARE(w->AGrid->text(0, 1), QString());
    QCOMPARE(w->Edit1->text(), QString());
}

// The presets of AutoPayment, the tick following the amount, 全退 and
// unticking; a stored return without a refund shows the box clear.
void TstFrmSalesBackout::refundPanel()
{
    // The settings belong to the login user T01 and are in place before the screen opens. The
    // values differ from what the other tests use, so presets can be told apart from typed
    // entries.
    test::seedExec(t->db(), "Insert Into SalesBackoutSetTable (UserNo, AutoPayment, DefaultAccountName, PaymentType, "
                 "DefaultWarehouse, DefaultRowCount) Values ('T01', 1, '银行帐户', '转帐', 'W2', 3)");
    auto w = open();
    w->AddButtonClick();
    QCOMPARE(w->ComboBox2->currentText(), QString("转帐"));
    QCOMPARE(w->ComboBox3->currentText(), QString("银行帐户"));
    QCOMPARE(w->DBEditEh3->Hint(), QString("W2"));
    QVERIFY(w->CheckBox1->isChecked());  // ticked while the amount is 0
    QCOMPARE(w->AGrid->rowCount(), 3);
    // enter() presses 新增 once more and then types the lines; the proposed refund grows with them
    // to 10 + 10 = 20.
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 10}});
    QCOMPARE(w->number("DBNumberEditEh3"), 20.0);  // AutoPayment follows the total
    QVERIFY(w->CheckBox1->isChecked());
    // setChecked() emits no clicked signal in Qt, so the click handler is called by hand. It is
    // the handler that clears account and amount.
    w->CheckBox1->setChecked(false);
    w->CheckBox1Click();
    QCOMPARE(w->ComboBox3->currentIndex(), -1);
    QCOMPARE(w->number("DBNumberEditEh3"), 0.0);
    w->SpeedButton1Click();  // 全退
    QCOMPARE(w->number("DBNumberEditEh3"), 20.0);
    QVERIFY(w->CheckBox1->isChecked());
    // Takes the refund back through the amount, so the return is saved without one. The cleared
    // tick after the save shows that a loaded return goes by its stored payment and not by
    // AutoPayment.
    w->DBNumberEditEh3->setText("0");
    QVERIFY(!w->CheckBox1->isChecked());
    QVERIFY(!saveShown(*w).isEmpty());
    QVERIFY(!w->CheckBox1->isChecked());
    QCOMPARE(w->Edit1->text(), w->currentNumber());
    // The loaded return keeps DefaultRowCount rows.
    QCOMPARE(w->AGrid->rowCount(), 3);
}

// Lines of a delivery of 10: returned before (another return), now, and
// the answer to the question.
void TstFrmSalesBackout::overReturnQuestion_data()
{
    // The question comes when the returned quantities of a delivery's item, from other returns and
    // from all lines of this one, add up to more than 10. Exactly 10 is not asked about, 4 + 7 =
    // 11 and 6 + 6 = 12 are.
    QTest::addColumn<double>("earlier");
    QTest::addColumn<QList<double>>("now");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    // The answer must be true though nothing is asked, because the test reads this column as
    // whether the return ends up saved.
    QTest::newRow("all of it") << 0.0 << QList<double>{10} << false << true;
    QTest::newRow("beyond, OK") << 0.0 << QList<double>{15} << true << true;
    QTest::newRow("beyond, Cancel") << 0.0 << QList<double>{15} << true << false;
    QTest::newRow("with an earlier return") << 4.0 << QList<double>{7} << true << true;
    QTest::newRow("two lines") << 0.0 << QList<double>{6, 6} << true << true;
}

void TstFrmSalesBackout::overReturnQuestion()
{
    QFETCH(double, earlier);
    QFETCH(QList<double>, now);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    delivery("XC0001", 10);
    auto w = open();
    if (earlier > 0) {
        // The earlier return is saved but not audited, and it counts against the delivery all the
        // same. Its 4 are within the 10, so this save brings no question.
        enter(*w, {{"A1", earlier, 5, "XC0001"}});
        QVERIFY(!saveShown(*w).isEmpty());
    }
    QList<Line> lines;
    for (double q : now)
        lines << Line{"A1", q, 5, "XC0001"};
    enter(*w, lines);
    // Counted after the earlier return is stored, so the expectation below is one more than 0 or
    // one more than 1.
    const int stored = int(number("Select COUNT(*) From SalesBackoutMasterTable"));
    msgs->clear();
    msgs->answer(answer);
    w->SaveButtonClick();
    const QString question = "第【1】项商品退货数量已超过出库单【XC0001】的出库数量，确定要保存吗？";
    QCOMPARE(msgs->has(question), asked);
    QCOMPARE(int(number("Select COUNT(*) From SalesBackoutMasterTable")), stored + (answer ? 1 : 0));
    QCOMPARE(w->inEntry(), !answer);
    // The delivery is neither changed nor needed beyond its quantity.
    QCOMPARE(number("Select SalesQuantity From SalesDetailTable"), 10.0);
}

// 选单: select takes customer, warehouse and lines (padded to
// DefaultRowCount, the refund proposed under AutoPayment); append adds
// lines of the same customer and refuses another customer's delivery.
void TstFrmSalesBackout::deliveryPick()
{
    test::seedExec(t->db(), "Insert Into SalesBackoutSetTable (UserNo, AutoPayment, DefaultAccountName, DefaultRowCount) "
                 "Values ('T01', 1, '现金帐户', 4)");
    delivery("XC0001", 10);
    delivery("XC0002", 3, "KH02");
    auto w = open();
    w->AddButtonClick();
    QVERIFY(w->applyDeliveryPick(pickOf("XC0001", false)));
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH01"));
    QCOMPARE(w->DBEditEh1->text(), QString("零售客户"));
    QCOMPARE(w->DBEditEh3->Hint(), QString("W1"));
    // The delivery has one line; the other three rows are padding up to DefaultRowCount.
    QCOMPARE(w->AGrid->rowCount(), 4);
    QCOMPARE(w->AGrid->text(0, 1), QString("A1"));
    QCOMPARE(w->AGrid->text(0, 2), QString("螺丝"));
    QCOMPARE(w->AGrid->number(0, 10).value_or(0), 10.0);
    QCOMPARE(w->AGrid->text(0, 16), QString("XC0001"));
    QCOMPARE(w->number("DBNumberEditEh2"), 50.0);
    QCOMPARE(w->number("DBNumberEditEh3"), 50.0);
    QVERIFY(w->CheckBox1->isChecked());

    msgs->clear();
    // The refused append returns false and leaves the grid as it was, with its one used line.
    QVERIFY(!w->applyDeliveryPick(pickOf("XC0002", true)));
    QCOMPARE(msgs->last(), QString("退货客户同单据上客户不相符，无法选择本单！"));
    QCOMPARE(w->AGrid->usedRows(1), 1);
    // The same delivery may be appended again: its line of 50 is added as a second one, the total
    // becomes 100 and the proposed refund follows.
    QVERIFY(w->applyDeliveryPick(pickOf("XC0001", true)));
    QCOMPARE(w->AGrid->usedRows(1), 2);
    QCOMPARE(w->number("DBNumberEditEh2"), 100.0);
    QCOMPARE(w->number("DBNumberEditEh3"), 100.0);
    // Select replaces the lines.
    QVERIFY(w->applyDeliveryPick(pickOf("XC0002", false)));
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH02"));
    QCOMPARE(w->AGrid->usedRows(1), 1);
    QCOMPARE(w->number("DBNumberEditEh2"), 15.0);
}

// After 选单 the cursor is in the person box and the customer box shows the
// customer's name; a person's number typed over the customer afterwards is
// refused and the customer stays.
void TstFrmSalesBackout::pickMovesOnToThePerson()
{
    delivery("XC0001", 10);
    auto w = open();
    w->AddButtonClick();
    w->DBEditEh1->setFocus();  // 选单 starts in the customer box
    w->DBEditEh1->enter();
    QVERIFY(w->applyDeliveryPick(pickOf("XC0001", false)));
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->DBEditEh2));
    QCOMPARE(w->DBEditEh1->text(), QString("零售客户"));
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH01"));

    msgs->clear();
    w->DBEditEh1->enter();
    // Inside the box the number is shown for editing; once it is left, the name is shown. Hint()
    // holds the number in both states, which is why the checks compare it.
    QCOMPARE(w->DBEditEh1->text(), QString("KH01"));
    // E01 is a valid person, but the customer box looks among customers. The refusal keeps KH01
    // and puts the cursor back into the customer box.
    typeInto(w->DBEditEh1, "E01");
    QCOMPARE(msgs->last(), QString("往来单位录入有误或当前单位已被停用。"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH01"));
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w->DBEditEh1));
    // Another customer's number is taken as ever.
    typeInto(w->DBEditEh1, "KH02");
    QCOMPARE(w->DBEditEh1->Hint(), QString("KH02"));
    QCOMPARE(w->DBEditEh1->text(), QString("华南木业"));
    // The refusal of E01 is still the single message, so KH02 was taken without one.
    QCOMPARE(msgs->messages.size(), 1);
}

// A return of 100 with a refund of 30, audited: stock back, the receivable
// -100 / -30 settled / -70 open, the receipt -30, the account 30 lower,
// the journal -30. The cancel-audit is refused (before its question) until
// the refund's receipt is removed; then every posting table has its rows
// from before the audit again (the stock and cost rows were there before;
// the cancel-audit leaves rows the audit added).
void TstFrmSalesBackout::auditAndCancelAudit()
{
    // 5 A1 taken in at 4.00 earlier, with the costs worked out.
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 5)");
    test::seedExec(t->db(), "Insert Into StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                 "MonthAreaUnitPrice) Values ('A1', 'W1', 4, 4, 4)");
    // The posting number after the positional columns: 0, a row posted
    // before postings were numbered.
    test::seedExec(t->db(), "Insert Into ItemMoveTable Values ('2026-06-01', 'RK0001', 1, 'W1', 'A1', '入库', '其它入库', '', 5, 4, "
                 "20, 0, 0, 0, 5, 4, 20, 0, '2026-06-01 08:00:00', 0)");
    // The costs of the seeded row are worked out before the snapshot is taken, so they belong to
    // the state the cancel-audit is compared with.
    db::proc::ComputeMoveArea(t->db());
    // The tables an audit or a refund may write: stock and costs, the receivable, the receipt, the
    // account and its journal. They are compared as a whole, so a posting left behind in one of
    // them fails the test.
    const QStringList postings{"StocksTable",      "ItemMoveTable",     "StockinUnitPriceTable",
                               "CustomerAcceptTable", "AcceptMasterTable", "AcceptDetailTable",
                               "AccountTable",     "MoneyMoveTable"};
    auto w = open();
    enter(*w, {{"A1", 10, 10}});
    setRefund(*w, 30);
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("单据处于新增或修改状态，您无法进行审核作业。"));
    const QString no = saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    // Taken after the save and before the audit, so what differs later comes from the audit and
    // its cancelling.
    const QStringList before = test::tablesRows(t->db(), postings, 4);

    w->CheckButtonClick();
    QVERIFY2(w->currentStatus() == "已审核", qPrintable(msgs->last()));
    QCOMPARE(w->Label19->text(), QString("审核状态:已审核"));
    QVERIFY(!w->CheckButton->isEnabled());
    // The seeded 5 plus the returned 10.
    QCOMPARE(number("Select StocksQuantity From StocksTable Where WarehouseNo = 'W1' And ItemNo = 'A1'"), 15.0);
    // A return posts with reversed sign: the receivable is -100, of which the refund settles -30
    // and -70 stays open.
    QCOMPARE(rows("Select CustomerTotalPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice From "
                  "CustomerAcceptTable"),
             QStringList{"-100|-30|-70"});
    QCOMPARE(number("Select AcceptPrice From AcceptMasterTable"), -30.0);
    QCOMPARE(number("Select AccountBalance From AccountTable Where AccountName = '现金帐户'"), 70.0);
    // The refund is booked as a negative amount of the type 增, not as a positive one of another
    // type.
    QCOMPARE(rows("Select MoneyMoveType, MoneyMovePrice From MoneyMoveTable"), QStringList{"增|-30"});

    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
    // The receipt is checked before the user is asked, so a blocked cancel-audit does not show the
    // question first.
    QVERIFY(!msgs->has("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    const QString receipt = value("Select AcceptNo From AcceptMasterTable");
    {
        // The guard lives for this block only, so direct writes end before the cancel-audit runs
        // through the screen.
        const test::SeedWrites seed(t->db());  // the receipt of money goes, as its screen's delete takes it
        posting::runDocumentTransaction(
            t->db(), [&] { posting::MoneyPosting(t->db()).removeDocument(posting::Side::Receivable, receipt); });
    }
    msgs->answer(false);
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    msgs->answer(true);
    w->CancelCheckButtonClick();
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(test::tablesRows(t->db(), postings, 4), before);
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));
}

// With ZeroStock a return into a stock that stays below 0 is refused,
// nothing is posted and the cursor stands on the item of that line.
void TstFrmSalesBackout::auditShortage()
{
    // The return brings 10 into a stock of -20, which leaves -10. Still below 0, so the audit is
    // refused although the quantity rises.
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', -20)");
    auto w = open();
    login().ZeroStock = true;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enter(*w, {{"A2", 1, 10}, {"A1", 10, 10}});
    QVERIFY(!saveShown(*w).isEmpty());
    const QStringList before = test::tablesRows(t->db(), {"StocksTable", "ItemMoveTable", "CustomerAcceptTable"});
    // Puts the cursor on the first line, away from A1 in the second. The checks at the end then
    // show that the refusal itself moved it to row 1, item column.
    w->AGrid->moveToCell(0, 10);
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("编号为[A1]的商品库存不足，本单无法审核"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(test::tablesRows(t->db(), {"StocksTable", "ItemMoveTable", "CustomerAcceptTable"}), before);
    QCOMPARE(w->AGrid->currentLine(), 1);
    QCOMPARE(w->AGrid->currentColumn(), 1);
}

// AutoPrint asks after a new return; AutoCheck audits it.
void TstFrmSalesBackout::autoPrintAndCheck()
{
    test::seedExec(t->db(), "Insert Into SalesBackoutSetTable (UserNo, AutoPrint, AutoCheck, DefaultRowCount) "
                 "Values ('T01', 1, 1, 1)");
    auto w = open();
    enter(*w, {{"A1", 1, 5}});
    msgs->clear();
    // Declining the print does not stop the automatic audit: the return ends audited and the
    // stock, which had no row before, stands at 1.
    msgs->answer(false);  // the print question: Cancel
    w->SaveButtonClick();
    QVERIFY(msgs->has("单据成功新增，是否立即将单据打印出来？"));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(number("Select StocksQuantity From StocksTable Where WarehouseNo = 'W1' And ItemNo = 'A1'"), 1.0);
}

// Saves two pictures of the same return, one in entry and one after the save. The refund of 20
// equals the total of 10 + 10, the highest amount a save accepts.
void TstFrmSalesBackout::picture()
{
    auto w = open();
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 10}});
    w->Edit6->setText("质量问题");
    setRefund(*w, 20);
    QVERIFY(w->grab().save(test::picturePath("tst_frmsalesbackout.png")));
    QVERIFY(!saveShown(*w).isEmpty());
    QVERIFY(w->grab().save(test::picturePath("tst_frmsalesbackout_saved.png")));
}

KELVO_TEST_MAIN(TstFrmSalesBackout)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmsalesbackout.moc"
