// KELVO_DB_TEST
// The purchase return form: the refusals of saving, the refund at audit
// with KeepAPZhang, a full return of an audited receipt audited with a
// refund and taken back, the audit and cancel-audit dates, service lines
// and missing stock rows, the over-return question and the stock
// reminders of line entry.
#include "pictures.h"
#include "../sales/documentfixture.h"
#include "core/lineamounts.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/moneyposting.h"
#include "core/purchaseaudit.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmbackout.h"
#include "purchase/frmselectstockin.h"
#include "screenfixture.h"
#include "platform/datagrid.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::purchase;
using test::saveShown;
using test::typeInto;

namespace {

// The business date given to the login in open(). Receipts are dated one day earlier, a cancelled
// audit leaves this date on the return, and changedElsewhereAndLockedMonth locks Month_6 of 2026
// because the date lies in June. A date in another month or year needs that test and the year
// given to openAllMonths changed too.
const QDate kToday(2026, 6, 10);

// One line for enter() to type. An empty receipt leaves the link cell untouched, so the line
// counts as a typed one.
struct Line {
    QString item;
    double quantity;
    double price;
    QString receipt = {};
};

}  // namespace

// QtTest runs init() before and cleanup() after every test function and every data row, so each
// case starts from the same seeded database. That is why many checks can query a table without a
// Where clause. Q_OBJECT stands in a .cpp here, so the moc output has to be included at the end.
class TstFrmBackOut : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registeredScreen();
    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // suffix, which then runs once per row. The column names and types must match its QFETCH
    // lines.
    void saveRefusals_data();
    void saveRefusals();
    void keepAPZhangAndRefund_data();
    void keepAPZhangAndRefund();
    void fullReturnWithRefund();
    void auditAndCancelDates();
    void serviceLineAndMissingStock_data();
    void serviceLineAndMissingStock();
    void overReturnQuestion_data();
    void overReturnQuestion();
    void stockReminders();
    void lineLocks();
    void refundFields();
    void changedElsewhereAndLockedMonth();
    void deleteReturn();
    void listFollowsSavedReturn();
    void autoPrintAndCheck_data();
    void autoPrintAndCheck();
    void picture();

private:
    std::unique_ptr<TFrmBackOut> open();
    // 新增 with supplier, person, warehouse and the lines typed in.
    void enter(TFrmBackOut &w, const QList<Line> &lines, const QString &warehouse = "W1");
    void setRefund(TFrmBackOut &w, double refund, const QString &account = "现金帐户");
    void receipt(const QString &no, const QString &warehouse, double quantity, bool audited = true);
    QStringList postingTables();

};

// Seeds the master data that the tests share. Besides the valid records it holds ones that a
// return has to refuse: the person E09 who has left, the plain customer KH01 and the disabled item
// X9. No stock row is seeded, and the missing-stock cases depend on that.
void TstFrmBackOut::init()
{
    auto &d = openDatabase();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '采购部')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职'), "
           "('D1', 'E09', '王五', '离职')");
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, CustomerTax, "
           "CustomerAddress) Values ('GY01', '华东五金', 'HDWJ', '厂商', '正常', 0, '上海路1号'), "
           "('GY02', '华南木业', 'HNMY', '客户/厂商', '正常', 0, ''), ('KH01', '零售客户', 'LSKH', '客户', '正常', 0, '')");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType) Values ('普通发票')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
    // The opening balance of 100 is the base of the later check: a refund of 20 received from the
    // supplier must bring it to 120.
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('现金帐户', 100)");
    // SV is the one item marked as a service, which the audit and the stock reminders treat
    // differently from goods. X9 is complete apart from its disabled flag, so a refusal can only
    // come from that flag.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, "
           "EnabledFlag) Values ('A1', '螺丝', 'M4', '个', '盒', 12, '否', '正常'), "
           "('A2', '木板', '1m', '块', '', 1, '否', '正常'), ('SV', '运费', '', '次', '', 1, '是', '正常'), "
           "('X9', '旧货', '', '个', '', 1, '否', '停用')");
    // Audits are refused in a locked month, so the whole year is opened here; the locked-month
    // test closes June again by itself.
    test::openAllMonths(d, 2026);
    addUser();
    test::grantAllRights(d, "T01");
}

void TstFrmBackOut::cleanup()
{
    closeDatabase();
}

// Logs in afresh and then shows the form. A test that wants other login options has to set them
// after this call, as keepAPZhangAndRefund does.
std::unique_ptr<TFrmBackOut> TstFrmBackOut::open()
{
    test::logInFor(*user, "FrmBackout", FormRights::all(), kToday, dir.path()).CostType = 1;
    return test::showScreen<TFrmBackOut>();
}

// Leaves the form in entry with an unsaved return. It presses the add button itself, so it can be
// called again after a save to enter a further return. With an empty list it fills only the
// header.
void TstFrmBackOut::enter(TFrmBackOut &w, const QList<Line> &lines, const QString &warehouse)
{
    w.AddButtonClick();
    for (auto [box, text] : {std::pair{w.DBEditEh1, QString("GY01")}, {w.DBEditEh2, QString("E01")},
                             {w.DBEditEh3, warehouse}}) {
        typeInto(box, text);
    }
    // Cell columns used here: 1 item, 10 quantity, 11 price, 13 tax rate, 16 receipt number. The
    // rate is typed as 0 so that a line's amount is plainly quantity times price, which the
    // expected totals rely on.
    for (int r = 0; r < lines.size(); ++r) {
        // Keeps one row more than the current line needs, so row 0 asks for two rows.
        w.AGrid->ensureRows(r + 2);
        // commitCell takes the same path as typing and reports whether the entry was accepted. A
        // QVERIFY that fails in a helper marks the test as failed but returns from the helper
        // only.
        QVERIFY(w.AGrid->commitCell(r, 1, lines[r].item));
        QVERIFY(w.AGrid->commitCell(r, 10, QString::number(lines[r].quantity)));
        QVERIFY(w.AGrid->commitCell(r, 11, QString::number(lines[r].price)));
        QVERIFY(w.AGrid->commitCell(r, 13, "0"));
        if (!lines[r].receipt.isEmpty())
            w.AGrid->setText(r, 16, lines[r].receipt);
    }
    // The receipt number is written with setText and not as a typed entry, so the amounts and the
    // form's totals are brought up to date explicitly once all lines are in.
    w.lines()->recalcAll();
    w.linesChanged(0);
}

// Enters an account and an amount and then calls RefundChanged(), because setting the texts from
// code is not a user's edit. An account that is not in the list makes findText return -1, which
// leaves the box without a selection.
void TstFrmBackOut::setRefund(TFrmBackOut &w, double refund, const QString &account)
{
    w.Combobox3->setCurrentIndex(w.Combobox3->findText(account));
    w.DBNumberEditEh3->setText(QString::number(refund));
    w.RefundChanged();
}

// An audited receipt of `quantity` A1 at 5.00 (through the receipt's audit).
void TstFrmBackOut::receipt(const QString &no, const QString &warehouse, double quantity, bool audited)
{
    // The receipt is stored as not audited and then put through auditStockin, so that its stock,
    // ledger, cost and payable rows come from the real posting code and not from seeds that could
    // drift away from it.
    auto &d = t->db();
    test::seedExec(d, "Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinCustomerNo, "
           "StockinUserNo, StockinWarehouseNo, StockinAddress, StockinContact, StockinOtherNo, StockinTotalPrice, "
           "StockinPaymentPrice, StockinFreePrice, StockinEndDate, CreateTime, StockinWorkUser) Values (:n, :d, '未审核', "
           "'GY01', 'E01', :w, '上海路1号', '周先生', :o, :t, 0, 0, :d, '2026-06-09 09:00:00', 'T01')",
           {{"n", no}, {"d", SqlDate(kToday.addDays(-1))}, {"w", warehouse}, {"o", "OT-" + no}, {"t", quantity * 5}});
    // One line, number 1, with the amount quantity times 5: a receipt of 10 is worth 50. Nothing
    // of it is on a statement yet, hence APQuantity 0.
    test::seedExec(d, "Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, Discount, "
           "Rate, TaxPrice, ItemPrice, SpeakforNo, EstItm, APQuantity, APNo) Values (:n, 1, 'A1', '个', :q, 5, 100, 0, "
           "0, :a, '', 1, 0, '')",
           {{"n", no}, {"q", quantity}, {"a", quantity * 5}});
    // The audit takes the row version of the document it is about to change, so the version is
    // read only after the master row has been inserted.
    if (audited)
        auditStockin(d, no, currentRowVersion(d, "StockinMasterTable", "StockinNo", no), std::nullopt,
                     PurchaseAuditOptions::fromLogin(login()));
}

// A snapshot of the stock, ledger, cost, payable, payment and account tables. fullReturnWithRefund
// takes it before the audit and again after the cancel-audit, and compares the two as a whole.
QStringList TstFrmBackOut::postingTables()
{
    return test::tablesRows(t->db(), {"StocksTable", "ItemMoveTable", "StockinUnitPriceTable", "CustomerPaymentTable",
                                      "DueMasterTable", "DueDetailTable", "AccountTable", "MoneyMoveTable"},
                            4);
}

void TstFrmBackOut::registeredScreen()
{
    // Three spellings are in use: the registry is asked for "frmbackout", the rights row is
    // "FrmBackout" and the object name is "FrmBackOut". Changing one of them does not change the
    // others.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmbackout");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmBackOut"));
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmBackOut"));
    QCOMPARE(w->windowTitle(), QString("采购退货单"));
    QCOMPARE(w->Label15->text(), QString("退货单"));
    QVERIFY(w->AddButton->isEnabled());  // the rights row "FrmBackout" is found
    // The other tests address cells by column number, so the count and the titles below pin the
    // numbering: 10 is the quantity, 16 the receipt number, 19 the statement number and 20 the
    // note.
    QCOMPARE(w->AGrid->columnCount(), 21);
    const QStringList titles{"退货数量", "单价", "折扣%", "税率%", "税额", "退货金额", "入库单号", "项次",
                             "对帐数量", "对帐单号", "备注信息"};
    for (int c = 10; c <= 20; ++c)
        QCOMPARE(w->AGrid->column(c).title, titles[c - 10]);
}

// Each row: a change of a valid new return (or of a stored one), and the message.
void TstFrmBackOut::saveRefusals_data()
{
    // False means the mistake is made while entering a new return, true while changing a stored
    // one. The two paths word the same refusal differently, for example for the warehouse, so each
    // needs rows of its own.
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("new, customer not a supplier") << false << "supplier" << "供应厂商资料录入有误请您重新录入。";
    QTest::newRow("new, person left") << false << "person" << "经办人资料录入有误，请您重新录入。";
    QTest::newRow("new, no warehouse") << false << "warehouse" << "库别资料录入有误，请您重新录入。";
    QTest::newRow("new, refund without account") << false << "noAccount" << "付款帐号及付款金额录入不合法，请您重新录入。";
    QTest::newRow("new, refund of 0") << false << "zeroRefund" << "付款帐号及付款金额录入不合法，请您重新录入。";
    // The total is 20 and this case enters 20.01, while "fullRefund" enters exactly 20 and is
    // saved. Together they fix the limit: a refund may equal the total but not pass it.
    QTest::newRow("new, refund over the total") << false << "overRefund" << "付款金额不可大于本单总额。";
    QTest::newRow("new, refund with a statement line")
        << false << "statement" << "当前单据已产生过对帐单，无法在审核时收取帐款。";
    QTest::newRow("new, item disabled") << false << "item" << "编号为【X9】的商品资料录入有误，可能是已被停用。";
    // An empty message means that the save must succeed.
    QTest::newRow("new, refund equal to the total") << false << "fullRefund" << "";
    QTest::newRow("change, customer not a supplier") << true << "supplier" << "厂商资料录入不合法，请您重新录入。";
    QTest::newRow("change, person left") << true << "person" << "经办人资料录入不合法，请您重新录入。";
    QTest::newRow("change, no warehouse") << true << "warehouse" << "仓库资料录入不合法，请您重新录入。";
    QTest::newRow("change, refund without account") << true << "noAccount" << "付款信息录入不合法，请您重新录入。";
    QTest::newRow("change, refund over the total") << true << "overRefund" << "付款金额不可大于本单总额。";
    QTest::newRow("change, item disabled") << true << "item" << "商品资料不存在或已停用，请您重新录入。";
    // A sign slip never turns the return into a receipt; a discount stays
    // within 0 to 100.
    QTest::newRow("new, negative quantity") << false << "negative" << negativeQuantityText(2);
    // The argument 2 is the line number as the user counts it; the test spoils grid row 1.
    QTest::newRow("new, discount -50") << false << "discount-50" << discountRangeText(2);
    QTest::newRow("change, discount 150") << true << "discount150" << discountRangeText(2);
}

void TstFrmBackOut::saveRefusals()
{
    QFETCH(bool, change);
    QFETCH(QString, what);
    QFETCH(QString, message);
    auto w = open();
    // 2 x 5 + 1 x 10 = 20. The line cases spoil the second line and leave the first one valid, so
    // the check has to go beyond the first line.
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 10}});  // total 20
    if (change) {
        QVERIFY(!saveShown(*w).isEmpty());
        w->EditButtonClick();
        QVERIFY(w->inEntry());
    }
    // Empty for a new return, the stored lines for a change. The comparison at the end shows that
    // a refused save has written no lines.
    const QString before = test::tableRows(t->db(), "BackoutDetailTable").join('\n');
    msgs->clear();
    // The wrong values are set directly on the boxes and cells and not typed, so that it is the
    // check made by the save which has to find them.
    if (what == "supplier")
        w->DBEditEh1->setRecord("KH01", "零售客户");
    else if (what == "person")
        w->DBEditEh2->setRecord("E09", "王五");
    else if (what == "warehouse")
        w->DBEditEh3->clearRecord();
    else if (what == "noAccount")
        setRefund(*w, 10, "");
    else if (what == "zeroRefund")
        w->CheckBox1->setChecked(true), w->Combobox3->setCurrentIndex(w->Combobox3->findText("现金帐户"));
    else if (what == "overRefund")
        setRefund(*w, 20.01);
    else if (what == "statement")
        setRefund(*w, 5), w->AGrid->setText(1, 19, "AP0001");
    else if (what == "item")
        w->AGrid->setText(1, 1, "X9");
    else if (what == "fullRefund")
        setRefund(*w, 20);
    else if (what.startsWith("negative") || what.startsWith("discount")) {
        // Refused where typed, the cell as it was; a line that gets there
        // anyway (a file of lines) is refused by the save.
        const int col = what == "negative" ? 10 : 12;
        const QString typed = what == "negative" ? "-2" : what == "discount-50" ? "-50" : "150";
        // Kept so that the refused entry can be compared with what the cell showed before it.
        const QString shown = w->AGrid->text(1, col);
        w->AGrid->commitCell(1, col, typed);
        QCOMPARE(msgs->last(), message);
        QCOMPARE(w->AGrid->text(1, col), shown);
        msgs->clear();
        w->AGrid->setText(1, col, typed);
    }
    w->SaveButtonClick();
    if (message.isEmpty()) {
        QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
        QCOMPARE(number("Select BackoutPaymentPrice From BackoutMasterTable"), 20.0);
        return;
    }
    QCOMPARE(msgs->last(), message);
    // A refused save leaves the form in entry, so the user can correct the return without typing
    // it again.
    QVERIFY(w->inEntry());
    QCOMPARE(test::tableRows(t->db(), "BackoutDetailTable").join('\n'), before);
}

void TstFrmBackOut::keepAPZhangAndRefund_data()
{
    // With KeepAPZhang on and no refund, the line is saved with APQuantity 0 and the audit makes
    // no open item. In the other three cases the full quantity of 2 is marked and an open item
    // exists, since a refund needs one to settle.
    QTest::addColumn<bool>("keepAP");
    QTest::addColumn<bool>("refund");
    QTest::addColumn<double>("apQuantity");
    QTest::addColumn<bool>("openItem");
    QTest::newRow("keep off, no refund") << false << false << 2.0 << true;
    QTest::newRow("keep off, refund") << false << true << 2.0 << true;
    QTest::newRow("keep on, no refund") << true << false << 0.0 << false;
    QTest::newRow("keep on, refund") << true << true << 2.0 << true;
}

void TstFrmBackOut::keepAPZhangAndRefund()
{
    QFETCH(bool, keepAP);
    QFETCH(bool, refund);
    QFETCH(double, apQuantity);
    QFETCH(bool, openItem);
    receipt("CR0001", "W1", 5);
    auto w = open();
    // Set after open(), because open() logs in again.
    login().KeepAPZhang = keepAP;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enter(*w, {{"A1", 2, 5}});
    // 4 is less than the return's total of 10, so the refund is a partial one.
    if (refund)
        setRefund(*w, 4);
    const QString no = saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    // Checked before the audit: the quantity is already decided by the save.
    QCOMPARE(number("Select APQuantity From BackoutDetailTable Where BackoutNo = :n", {{"n", no}}), apQuantity);
    w->CheckButtonClick();
    QCOMPARE(value("Select BackoutCheckStatus From BackoutMasterTable Where BackoutNo = :n", {{"n", no}}),
             QString("已审核"));
    // scalar() gives an invalid value when no row matches, so this compares whether the open item
    // exists and not what it contains.
    QCOMPARE(t->db().scalar("Select 1 From CustomerPaymentTable Where CustomerPaymentNo = :n", {{"n", no}}).isValid(),
             openItem);
}

// A receipt of 10 audited, all 10 returned and audited with a refund: the
// stock is back where it started, the ledger sums to zero, the cost rows
// stay; the cancel-audit is refused until the refund's payment is removed
// and then gives every posting table its rows from before the audit.
void TstFrmBackOut::fullReturnWithRefund()
{
    // The form is opened first here, so the login is in place before receipt() builds its audit
    // options from it.
    auto w = open();
    receipt("CR0001", "W1", 10);
    // The reference costs (the moving average's state follows the ledger).
    const auto costRows = [&] {
        return test::queryRows(t->db(), "SELECT ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, MonthAreaUnitPrice "
                                        "FROM StockinUnitPriceTable ORDER BY ItemNo, WarehouseNo");
    };
    // Taken after the receipt's audit and before the return's, so the later comparison shows the
    // effect of the return alone.
    const QStringList costs = costRows();
    w->AddButtonClick();
    {
        // The picker lives in a block of its own and is destroyed at its end, before the form is
        // used further. As it goes first, it also leaves its parent's list of children and is not
        // deleted a second time.
        TFrmSelectStockin picker("GY01", w.get(), &t->db());
        // The picker knows nothing of the return form. It hands its picks to this callback, and
        // applyReceiptPick turns them into lines.
        picker.setApply([&w](const documents::SourcePick &p) { return w->applyReceiptPick(p); });
        picker.show();
        QCOMPARE(picker.DBGridEh1->rowCount(), 1);
        picker.setAllTicks(true);
        picker.selectLines();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }
    QCOMPARE(w->AGrid->text(0, 16), QString("CR0001"));
    QCOMPARE(w->number("DBNumberEditEh2"), 50.0);
    // The person is the only header box typed in this test. leave() stands for moving out of the
    // box, which setText alone does not do.
    w->DBEditEh2->setText("E01");
    w->DBEditEh2->leave();
    // 20 of the total of 50 is refunded at audit, so a settled and an open part can be told apart
    // below.
    setRefund(*w, 20);
    const QString no = saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    // Taken after the save and before the audit. It holds the receipt's postings, and the
    // cancel-audit must lead back to exactly this state.
    const QStringList beforeAudit = postingTables();

    w->CheckButtonClick();
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(number("Select StocksQuantity From StocksTable Where WarehouseNo = 'W1' And ItemNo = 'A1'"), 0.0);
    // The return is written to the ledger as a negative incoming quantity: 10 - 10 = 0.
    QCOMPARE(number("Select SUM(ItemMoveInQuantity) From ItemMoveTable Where ItemNo = 'A1'"), 0.0);
    QCOMPARE(costRows(), costs);
    // A return lowers what is owed to the supplier, so both parts are negative: -20 settled and
    // -30 still open, together the -50 of the whole return.
    QCOMPARE(number("Select CustomerPaymentOkPrice From CustomerPaymentTable Where CustomerPaymentNo = :n", {{"n", no}}),
             -20.0);
    QCOMPARE(number("Select CustomerPaymentNoPrice From CustomerPaymentTable Where CustomerPaymentNo = :n", {{"n", no}}),
             -30.0);
    QCOMPARE(number("Select AccountBalance From AccountTable"), 120.0);
    // The move is of the decreasing type with the amount -20. Taking away a negative amount raises
    // the balance, which is how 100 became 120.
    QCOMPARE(value("Select MoneyMoveType From MoneyMoveTable"), QString("减"));
    QCOMPARE(number("Select MoneyMovePrice From MoneyMoveTable"), -20.0);

    // Refused while the refund settles the open item.
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已有付款记录，请您删除付款记录后再进行反审！"));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    // The payment has a number of its own and refers to the return through DueOtherNo.
    const QString payment = value("Select DueNo From DueMasterTable Where DueOtherNo = :n", {{"n", no}});
    {
        const test::SeedWrites seed(t->db());  // the payment goes, as its screen's delete takes it
        // The payment is removed through the posting code, so the open item and the account
        // balance are put back along with it. Deleting only the payment row would leave them
        // behind and the final comparison would fail.
        posting::runDocumentTransaction(
            t->db(), [&] { posting::MoneyPosting(t->db()).removeDocument(posting::Side::Payable, payment); });
    }
    msgs->answer(true);
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(postingTables(), beforeAudit);
}

// The two dates have different sources: the audit records the computer's current date, while the
// cancel-audit writes the business date of the login.
void TstFrmBackOut::auditAndCancelDates()
{
    receipt("CR0001", "W1", 5);
    auto w = open();
    enter(*w, {{"A1", 1, 5}});
    const QString no = saveShown(*w);
    QVERIFY(!no.isEmpty());
    w->CheckButtonClick();
    const QString sql = "Select BackoutCheckDate From BackoutMasterTable Where BackoutNo = :n";
    // The first ten characters are the date part, so a time stored behind it does not matter.
    QCOMPARE(value(sql, {{"n", no}}).left(10), SqlDate(QDate::currentDate()));
    msgs->answer(false);
    w->CancelCheckButtonClick();  // Cancel on the question: nothing happens
    QCOMPARE(w->currentStatus(), QString("已审核"));
    msgs->answer(true);
    w->CancelCheckButtonClick();
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(value(sql, {{"n", no}}).left(10), SqlDate(kToday));
}

void TstFrmBackOut::serviceLineAndMissingStock_data()
{
    // The column "stock" is the quantity expected after the audit, with an invalid value for no
    // stock row at all. Without ZeroStock the audit creates the missing row and lets it go
    // negative: 0 - 3 = -3. With ZeroStock on it refuses goods, but still lets the service line
    // pass.
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("zeroStock");
    QTest::addColumn<bool>("audited");
    QTest::addColumn<QVariant>("stock");  // invalid: no stock row
    QTest::newRow("service line") << "SV" << true << true << QVariant();
    QTest::newRow("missing stock row") << "A2" << false << true << QVariant(-3.0);
    QTest::newRow("missing stock row, ZeroStock") << "A2" << true << false << QVariant();
}

void TstFrmBackOut::serviceLineAndMissingStock()
{
    QFETCH(QString, item);
    QFETCH(bool, zeroStock);
    QFETCH(bool, audited);
    QFETCH(QVariant, stock);
    auto w = open();
    login().ZeroStock = zeroStock;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enter(*w, {{item, 3, 5}});
    const QString no = saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(w->currentStatus(), QString(audited ? "已审核" : "未审核"));
    // No Where clause is needed: no stock is seeded and the return has one line, so at most one
    // row can exist.
    const QVariant stored = t->db().scalar("Select StocksQuantity From StocksTable");
    QCOMPARE(stored.isValid(), stock.isValid());
    if (stock.isValid())
        QCOMPARE(stored.toDouble(), stock.toDouble());
    // A refused audit must leave no trace, so the ledger is checked as well as the message.
    if (!audited) {
        QCOMPARE(msgs->last(), QString("编号为[A2]的商品库存不足，本单无法审核"));
        QCOMPARE(test::tableRows(t->db(), "ItemMoveTable"), QStringList{});
    } else {
        // A service moves no stock and has no ledger row, but a cost row.
        QCOMPARE(int(number("Select COUNT(*) From ItemMoveTable")), item == "SV" ? 0 : 1);
        QCOMPARE(int(number("Select COUNT(*) From StockinUnitPriceTable Where ItemNo = :i", {{"i", item}})), 1);
    }
}

// Lines of a receipt of 10: returned before (another return), now, and
// the answer to the question.
void TstFrmBackOut::overReturnQuestion_data()
{
    // The question depends on the sum over earlier returns and all lines of this one, compared
    // with the 10 received: 10 is not asked, 15 is, and so are 4 + 7 = 11 and 6 + 6 = 12, although
    // no single line passes 10 in the last two.
    QTest::addColumn<double>("earlier");
    QTest::addColumn<QList<double>>("now");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::newRow("all of it") << 0.0 << QList<double>{10} << false << true;
    QTest::newRow("beyond, OK") << 0.0 << QList<double>{15} << true << true;
    QTest::newRow("beyond, Cancel") << 0.0 << QList<double>{15} << true << false;
    QTest::newRow("with an earlier return") << 4.0 << QList<double>{7} << true << true;
    QTest::newRow("appended twice") << 0.0 << QList<double>{6, 6} << true << true;
}

void TstFrmBackOut::overReturnQuestion()
{
    QFETCH(double, earlier);
    QFETCH(QList<double>, now);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    receipt("CR0001", "W1", 10);
    auto w = open();
    // The earlier return is only saved and not audited, and its 4 still count towards the limit.
    if (earlier > 0) {
        enter(*w, {{"A1", earlier, 5, "CR0001"}});
        QVERIFY(!saveShown(*w).isEmpty());
    }
    QList<Line> lines;
    for (double q : now)
        lines << Line{"A1", q, 5, "CR0001"};
    // Fills the header only; the lines are written cell by cell below.
    enter(*w, {});
    for (int r = 0; r < lines.size(); ++r) {
        // Drawn lines: no item entry (a typed duplicate would be refused).
        w->AGrid->ensureRows(r + 2);
        w->AGrid->setText(r, 1, "A1");
        // Writing the cells directly skips what item entry would do, so the unit and the discount
        // of 100 are set by hand.
        w->AGrid->setText(r, 9, "个");
        w->AGrid->setNumber(r, 10, lines[r].quantity);
        w->AGrid->setNumber(r, 11, 5);
        w->AGrid->setNumber(r, 12, 100);
        w->AGrid->setText(r, 16, "CR0001");
    }
    w->lines()->recalcAll();
    w->linesChanged(0);
    // Counted beforehand because the row with an earlier return already has one document stored.
    const int stored = int(number("Select COUNT(*) From BackoutMasterTable"));
    msgs->clear();
    msgs->answer(answer);
    w->SaveButtonClick();
    const QString question = "第【1】项商品退货数量已超过入库单【CR0001】的入库数量，确定要保存吗？";
    QCOMPARE(msgs->has(question), asked);
    // Refusing the question stores nothing and keeps the form in entry; agreeing, or not being
    // asked, adds one return.
    QCOMPARE(int(number("Select COUNT(*) From BackoutMasterTable")), stored + (answer ? 1 : 0));
    QCOMPARE(w->inEntry(), !answer);
    // The receipt is neither read for its quantity at audit nor written.
    QCOMPARE(number("Select ItemQuantity From StockinDetailTable"), 10.0);
}

// AutoStock (on without a settings row): item entry warns below 1 in
// stock, quantity entry above the stock; a service never; nothing refused.
void TstFrmBackOut::stockReminders()
{
    // 0.5 lies below the limit of 1 for item entry. 2 lies above it and serves as the limit for
    // the quantity steps.
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 0.5), "
                 "('W1', 'A2', 2)");
    auto w = open();
    enter(*w, {});
    const QString reminder = TFrmBackOut::stockReminder();
    struct Step {
        int row, col;
        QString typed;
        bool warns;
    };
    // The order matters, because a quantity step needs the item typed in the same row before.
    // Against a stock of 2 the quantity 3 warns and 2 does not, so the warning starts above the
    // stock and not at it. SV has no stock row and stays silent even at 50.
    const QList<Step> steps{{0, 1, "A1", true}, {1, 1, "A2", false}, {1, 10, "3", true}, {1, 10, "2", false},
                            {2, 1, "SV", false}, {2, 10, "50", false}};
    for (const Step &s : steps) {
        msgs->clear();
        w->AGrid->ensureRows(s.row + 2);
        // The entry is accepted even when the reminder appears, and the last check of the loop
        // makes sure that the cell was not cleared.
        QVERIFY(w->AGrid->commitCell(s.row, s.col, s.typed));
        QCOMPARE(msgs->has(reminder), s.warns);
        QCOMPARE(w->AGrid->text(s.row, s.col).isEmpty(), false);
    }
    // A settings row with AutoStock 0 turns the reminders off.
    test::seedExec(t->db(), "Insert Into BackoutSetTable (UserNo, AutoStock, DefaultRowCount) Values ('T01', 0, 1)");
    // The form is already open, so it has to read the settings again. The 30 typed next is far
    // above the stock of 2 and would otherwise warn.
    w->readSettings();
    msgs->clear();
    QVERIFY(w->AGrid->commitCell(1, 10, "30"));
    QVERIFY(!msgs->has(reminder));
}

// Typed lines may change everything; receipt-linked lines keep item and
// unit; statement-linked lines also quantity, price, discount and rate.
void TstFrmBackOut::lineLocks()
{
    auto w = open();
    enter(*w, {{"A1", 1, 5}, {"A2", 1, 5}, {"SV", 1, 5}});
    // Row 0 stays a typed line, row 1 gets a receipt number and row 2 a statement number. Row 2
    // has no receipt link, so its item and unit are locked by the statement alone.
    w->AGrid->setText(1, 16, "CR0001");
    w->AGrid->setText(2, 19, "AP0001");
    // The digits of each expected string follow this order: item, unit, quantity, price, discount,
    // rate, receipt line number, note. The seventh is 0 and the last is 1 in all three rows: the
    // receipt line number is closed to typing and the note stays open.
    const QList<int> cols{1, 9, 10, 11, 12, 13, 17, 20};
    const QList<QString> expected{"11111101", "00111101", "00000001"};
    for (int r = 0; r < 3; ++r) {
        QString got;
        // A cell counts as open only if the line rules and the grid both allow it, so a lock
        // present in just one of them still shows as 0.
        for (int c : cols)
            got += w->lines()->mayEdit(r, c) && w->AGrid->isCellEditable(r, c) ? '1' : '0';
        QCOMPARE(got, expected[r]);
    }
    QCOMPARE(w->PrintButton->text(), QString("列印"));
}

void TstFrmBackOut::refundFields()
{
    // Stored before open(), so the form finds it when it starts; settings changed later need
    // readSettings().
    test::seedExec(t->db(), "Insert Into BackoutSetTable (UserNo, AutoPayment, DefaultAccountName, PaymentType, AutoStock, "
                 "DefaultRowCount) Values ('T01', 1, '现金帐户', '现金', 0, 1)");
    auto w = open();
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 10}});
    QCOMPARE(w->Combobox2->currentText(), QString("现金"));
    QCOMPARE(w->Combobox3->currentText(), QString("现金帐户"));
    QCOMPARE(w->number("DBNumberEditEh3"), 20.0);  // AutoPayment follows the total
    QVERIFY(w->CheckBox1->isChecked());
    // setChecked() changes the box without a user's click, so the click handler is called by hand.
    // Clearing the box also removes the account and the amount.
    w->CheckBox1->setChecked(false);
    w->CheckBox1Click();
    QCOMPARE(w->Combobox3->currentIndex(), -1);
    QCOMPARE(w->number("DBNumberEditEh3"), 0.0);
    // Sets the refund to the whole total and ticks the box again. The box follows the amount both
    // ways, as the 0 entered next shows.
    w->SpeedButton1Click();  // 全退
    QCOMPARE(w->number("DBNumberEditEh3"), 20.0);
    QVERIFY(w->CheckBox1->isChecked());
    w->DBNumberEditEh3->setText("0");
    w->RefundChanged();
    QVERIFY(!w->CheckBox1->isChecked());
    // A stored return without a refund shows the box clear.
    QVERIFY(!saveShown(*w).isEmpty());
    QVERIFY(!w->CheckBox1->isChecked());
    QCOMPARE(w->Edit1->text(), w->currentNumber());
}

// Another workstation changed the return meanwhile: the change, the
// audit and the delete are refused with the error icon and the form shows
// the stored data; a locked month refuses the audit.
void TstFrmBackOut::changedElsewhereAndLockedMonth()
{
    auto w = open();
    enter(*w, {{"A1", 1, 5}});
    const QString no = saveShown(*w);
    QVERIFY(!no.isEmpty());
    // Writes the note straight to the database, so the form's copy of the return is older than the
    // stored row.
    auto elsewhere = [&](const QString &note) {
        test::seedExec(t->db(), "Update BackoutMasterTable Set BackoutNote = :t Where BackoutNo = :n", {{"t", note}, {"n", no}});
    };
    elsewhere("别处一");
    // Opening the return for a change is not refused; the conflict is found by the save.
    // Afterwards the note from the other workstation has replaced the one typed here.
    w->EditButtonClick();
    w->Edit4->setText("本处");
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->Edit4->text(), QString("别处一"));

    // Each refusal loads the stored data again, which brings the form up to date. Every further
    // step therefore needs another change from outside to run into the conflict.
    elsewhere("别处二");
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(value("Select BackoutCheckStatus From BackoutMasterTable"), QString("未审核"));
    QCOMPARE(int(number("Select COUNT(*) From ItemMoveTable")), 0);

    elsewhere("别处三");
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(int(number("Select COUNT(*) From BackoutMasterTable")), 1);

    // The refused delete has just reloaded the return, so the audit is no longer stopped by a
    // conflict and reaches the check of the month.
    test::seedExec(t->db(), "Update LockTable Set Month_6 = 0 Where LockYear = '2026'");
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
}

void TstFrmBackOut::deleteReturn()
{
    auto w = open();
    enter(*w, {{"A1", 1, 5}});
    QVERIFY(!saveShown(*w).isEmpty());
    msgs->answer(false);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要进行删除作业吗？"));
    QCOMPARE(int(number("Select COUNT(*) From BackoutDetailTable")), 1);
    // An audited return cannot be deleted. The order tested is therefore audit, refused delete,
    // cancel-audit, and only then the delete that removes master and lines.
    w->CheckButtonClick();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已审过，您无法进行删除作业。"));
    msgs->answer(true);
    w->CancelCheckButtonClick();
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(int(number("Select COUNT(*) From BackoutMasterTable")), 0);
    QCOMPARE(int(number("Select COUNT(*) From BackoutDetailTable")), 0);
    QCOMPARE(w->listCount(), 0);
}

// After each save the list holds the business date's returns and shows the saved one.
void TstFrmBackOut::listFollowsSavedReturn()
{
    auto w = open();
    QStringList saved;
    for (int i = 0; i < 3; ++i) {
        // The quantities 1, 2 and 3 tell the three returns apart.
        enter(*w, {{"A1", double(i + 1), 5}});
        saved << saveShown(*w);
        QCOMPARE(w->listCount(), i + 1);
        // A new return takes the last place, so its position equals the number saved before it.
        QCOMPARE(w->listPosition(), i);
        QCOMPARE(w->currentNumber(), saved.last());
    }
    // The first return is changed, not the last, to show that saving a change keeps the position
    // and does not jump to the end of the list.
    w->moveTo(0);
    w->EditButtonClick();
    w->AGrid->commitCell(0, 10, "9");
    w->SaveButtonClick();
    QCOMPARE(w->listPosition(), 0);
    QCOMPARE(w->currentNumber(), saved.first());
    // This box shows the total quantity, 9; the amount would be 45.
    QCOMPARE(w->number("DBNumberEditEh1"), 9.0);
}

// AutoPrint asks after a new return only; AutoCheck audits after a new
// return and after a change.
void TstFrmBackOut::autoPrintAndCheck_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("new") << false;
    QTest::newRow("change") << true;
}

void TstFrmBackOut::autoPrintAndCheck()
{
    QFETCH(bool, change);
    // In the change case AutoPrint starts at 0 because the return must first be stored quietly.
    test::seedExec(t->db(), "Insert Into BackoutSetTable (UserNo, AutoPrint, AutoCheck, AutoStock, DefaultRowCount) "
                 "Values ('T01', :p, 1, 0, 1)",
                 {{"p", change ? 0 : 1}});
    auto w = open();
    const QString question = "单据成功新增，是否立即将单据打印出来？";
    if (change) {
        // The first save must leave the return unaudited, so that it can still be changed. Both
        // settings are then switched on for the save under test.
        test::seedExec(t->db(), "Update BackoutSetTable Set AutoCheck = 0");
        w->readSettings();
        enter(*w, {{"A1", 1, 5}});
        QVERIFY(!saveShown(*w).isEmpty());
        test::seedExec(t->db(), "Update BackoutSetTable Set AutoCheck = 1, AutoPrint = 1");
        w->readSettings();
        w->EditButtonClick();
    } else {
        enter(*w, {{"A1", 1, 5}});
    }
    msgs->clear();
    msgs->answer(false);  // the print question: Cancel
    w->SaveButtonClick();
    // Both settings are on at this save in either case, so a missing question after a change comes
    // from the change itself.
    QCOMPARE(msgs->has(question), !change);
    QCOMPARE(w->currentStatus(), QString("已审核"));
}

// Saves an image of a filled form with a receipt-linked line, a typed line, a note and a refund
// equal to the total of 20. Only the writing of the image is checked, not what it shows.
void TstFrmBackOut::picture()
{
    receipt("CR0001", "W1", 10);
    auto w = open();
    enter(*w, {{"A1", 2, 5, "CR0001"}, {"A2", 1, 10}});
    w->Edit6->setText("质量问题");
    setRefund(*w, 20);
    QVERIFY(w->grab().save(test::picturePath("tst_frmbackout.png")));
}

KELVO_TEST_MAIN(TstFrmBackOut)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmbackout.moc"
