// KELVO_DB_TEST
// The statement forms (采购对帐单 TFrmAP, 销售对帐单 TFrmAR) and their line
// pickers, driven as a user does: lines picked from a document and its
// return, saved, changed and deleted with the source lines' links checked;
// audited with and without paying (receiving) at audit, the cancel-audit
// refused until the payment is deleted in the money form; the line tax and
// amount of the company's tax option; the picker's rules; 去零头, the hide
// menu and a quantity that is no number.
#include "core/helpers.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "core/statements.h"
#include "db/database.h"
#include "dialogdriver.h"
#include "finance/frmaccept.h"
#include "finance/frmap.h"
#include "finance/frmar.h"
#include "finance/frmdue.h"
#include "finance/statementpicker.h"
#include "fixtures.h"
#include "moneyfixture.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "screenfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::finance;
using posting::Side;
using test::typeInto;

namespace {

// Login date given to logInFor in open() and also the document date written by addSource, so the
// source documents the picker is asked for are dated the same day the user works on.
const QDate kToday(2026, 6, 10);


// The names of one side's tables and columns, as the tests read them.
struct Names {
    QString fwd, ret;                      // CR001 / CT001, XC001 / ST001
    QString fwdMaster, fwdDetail, retMaster, retDetail;
    // For purchases the quantity and amount columns have the same name in the forward and return
    // tables; for sales they differ, as SalesQuantity and SalesBackoutQuantity do. Code that
    // builds SQL therefore has to choose by document kind even where one side would work with
    // either field.
    QString fwdKey, retKey, fwdQty, retQty, fwdAmount, retAmount, fwdStatus, retStatus, fwdPartner, retPartner;
    QString link, linkNo;                  // APQuantity / ARQuantity, APNo / ARNo
    QString master, detail, key;           // APMasterTable, APDetailTable, APNo
    // The ledger row that audit writes for a statement: its table, the column with the statement
    // number, the amount settled and the amount still open. For a net 950 with 300 paid at audit,
    // itemOk reads 300 and itemOpen 650.
    QString item, itemNo, itemOk, itemOpen;
};

// Both sets are filled by position, in the declaration order of Names. As all members are QString,
// a value left out or swapped still compiles and shows up only as SQL against a wrong table or
// column, so a new field must go at the same place in the struct and in both lists.
const Names &names(Side s)
{
    static const Names pay{"CR001", "CT001", "StockinMasterTable", "StockinDetailTable", "BackoutMasterTable",
                           "BackoutDetailTable", "StockinNo", "BackoutNo", "ItemQuantity", "ItemQuantity",
                           "ItemPrice", "ItemPrice", "StockinCheckStatus", "BackoutCheckStatus", "StockinCustomerNo",
                           "BackoutCustomerNo", "APQuantity", "APNo", "APMasterTable", "APDetailTable", "APNo",
                           "CustomerPaymentTable", "CustomerPaymentNo", "CustomerPaymentOkPrice",
                           "CustomerPaymentNoPrice"};
    static const Names rec{"XC001", "ST001", "SalesMasterTable", "SalesDetailTable", "SalesBackoutMasterTable",
                           "SalesBackoutDetailTable", "SalesNo", "SalesBackoutNo", "SalesQuantity",
                           "SalesBackoutQuantity", "SalesPrice", "SalesBackoutPrice", "SalesStatus",
                           "SalesBackoutStatus", "SalesCustomerNo", "SalesBackoutCustomerNo", "ARQuantity", "ARNo",
                           "ARMasterTable", "ARDetailTable", "ARNo", "CustomerAcceptTable", "CustomerAcceptNo",
                           "CustomerAcceptOkPrice", "CustomerAcceptNoPrice"};
    return s == Side::Payable ? pay : rec;
}

}  // namespace

// The test functions run once per data row, mostly one for purchase and one for sales, each
// between init() and cleanup() on a database of its own. The usual order inside a test is open(),
// addSource(), enter(), pick(), then saving and reading the tables back. open() must come before
// the other helpers, since it sets the side whose table names they use.
class TstStatementForms : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pickSaveChangeDelete_data();
    void pickSaveChangeDelete();
    void auditAndCancel_data();
    void auditAndCancel();
    void auditRefusals_data();
    void auditRefusals();
    void lineTaxAndAmount_data();
    void lineTaxAndAmount();
    void pickerRules_data();
    void pickerRules();
    void cutFraction_data();
    void cutFraction();
    void hideMenu_data();
    void hideMenu();
    void quantityNotANumber_data();
    void quantityNotANumber();
    void openedByNumber_data();
    void openedByNumber();
    void pictures();

private:
    // Written by open() alone and read through n(). The `side` that QFETCH declares inside a test
    // is a local that hides this member, so fetching it changes nothing for the helpers until
    // open(side) has run.
    Side side = Side::Payable;
    const Names &n() const { return names(side); }
    std::unique_ptr<StatementForm> open(Side s);
    // A source document of P1 (or `partner`), audited, dated kToday, with
    // lines (quantity, unit price) numbered 1, 2, ...; a return's
    // quantities are stored positive.
    void addSource(const QString &no, bool isReturn, const QList<std::pair<double, double>> &lines,
                   const QString &partner = "P1", double discount = 100, double rate = 0);
    // 新增 for P1 by E01.
    void enter(StatementForm &w, const QString &partner = "P1");
    // 选单: in the picker, 查询, then for each document number its lines
    // ticked (all, or those given by line position) and 选     择; finally
    // 选择关闭 (with nothing more ticked) or 关闭. Messages met go to msgs.
    void pick(StatementForm &w, const QList<std::pair<QString, QList<int>>> &docs);
    // The quantity of one source line already taken onto statements, found by EstItm and returned
    // as text. A return's link is counted positive although its statement line is negative: a line
    // of -2.00 leaves 2 here. Numbers beginning with CT or ST are looked up in the return detail
    // table, the rest in the forward one.
    QString link(const QString &doc, int itm)
    {
        const bool ret = doc == n().ret || doc.startsWith("CT") || doc.startsWith("ST");
        return value(QStringLiteral("Select %1 From %2 Where %3 = :A1 And EstItm = :A2")
                         .arg(n().link, ret ? n().retDetail : n().fwdDetail, ret ? n().retKey : n().fwdKey),
                     {{"A1", doc}, {"A2", itm}});
    }
    // The statement numbers on a source line, each closed by a semicolon in the order they were
    // added, such as "first;second;", or empty when no statement holds the line. Only the number
    // n().ret is looked up among the returns here.
    QString linkNo(const QString &doc, int itm)
    {
        const bool ret = doc == n().ret;
        return value(QStringLiteral("Select %1 From %2 Where %3 = :A1 And EstItm = :A2")
                         .arg(n().linkNo, ret ? n().retDetail : n().fwdDetail, ret ? n().retKey : n().fwdKey),
                     {{"A1", doc}, {"A2", itm}});
    }
    // The raw row version of a master record. The tests compare two readings for being different
    // and read no meaning into the bytes.
    QByteArray version(const QString &table, const QString &key, const QString &no)
    {
        return t->db()
            .scalar(QStringLiteral("Select UserEditFlag From %1 Where %2 = :A1").arg(table, key), {{"A1", no}})
            .toByteArray();
    }
    // The saved detail rows in Itm order, as text with the fields joined by "|": line, item,
    // source number, source line, quantity, tax, amount. A first line of 10 at 10 from CR001 reads
    // 1|I1|CR001|1|10.00|0.00|100.00.
    QStringList lines(const QString &statement)
    {
        const bool pay = side == Side::Payable;
        return test::queryRows(t->db(),
                               QStringLiteral("Select Itm, ItemNo, %1, %2, %3Quantity, %3TaxPrice, %3Price From %4 "
                                              "Where %5 = :A1 Order By Itm")
                                   .arg(pay ? "StockinNo" : "SalesNo", pay ? "StockinItm" : "SalesItm", pay ? "AP" : "AR",
                                        n().detail, n().key),
                               {{"A1", statement}});
    }
    // Reads all grid rows, padding rows included, so an expected list also fixes the row count: a
    // grid of two lines padded to four gives two empty strings at the end.
    QStringList gridColumn(StatementForm &w, int col)
    {
        QStringList out;
        for (int r = 0; r < w.AGrid->rowCount(); ++r)
            out << w.AGrid->text(r, col);
        return out;
    }
};

// QTest calls this before each data row, so no row sees the documents of another. addSource puts
// I1 on odd lines and I2 on even ones, which is why both items are seeded here. pictures() also
// calls it by hand between its two sides.
void TstStatementForms::init()
{
    auto &d = openDatabase();
    test::addMoneyBasics(d);
    test::addItems(d, {test::TestItem("I1", "个", "箱", 12, false, 0, "螺丝"), test::TestItem("I2", "个", "箱", 12, false, 0, "螺母")});
    addUser();
}

void TstStatementForms::cleanup() { closeDatabase(); }

// Logs in with full rights to the one module under test and shows its form. The member `side` is
// set first because n(), addSource() and the query helpers depend on it.
std::unique_ptr<StatementForm> TstStatementForms::open(Side s)
{
    side = s;
    LoginState &l = test::logInFor(*user, s == Side::Payable ? "FrmAP" : "FrmAR", FormRights::all(), kToday, dir.path());
    // Both tax options start as off, meaning tax on top of the price. A test that wants another
    // setting has to change it after open(), as lineTaxAndAmount does, or it is overwritten here.
    l.StockinTax = l.SalesStockinTax = false;
    if (s == Side::Payable)
        return test::showScreen<TFrmAP>();
    return test::showScreen<TFrmAR>();
}

// Writes the document straight into the tables, bypassing the stock and sales forms. Line amounts
// follow quantity x price x discount, plus tax on top: 4 x 25 at 90 % and 13 % gives a net of 90,
// TaxPrice 11.70 and an amount of 101.70. The sign stays positive for returns too; it is the
// statement that turns it.
void TstStatementForms::addSource(const QString &no, bool isReturn, const QList<std::pair<double, double>> &lines,
                                  const QString &partner, double discount, double rate)
{
    const Names &nm = n();
    db::Database &d = t->db();
    // The date column's name comes from the key's by replacing the final "No": StockinNo gives
    // StockinDate, SalesBackoutNo gives SalesBackoutDate. The status is set to audited at once.
    test::seedExec(d, QStringLiteral("Insert Into %1 (%2, %3, %4, %5) Values (:A1, :A2, :A3, '已审核')")
               .arg(isReturn ? nm.retMaster : nm.fwdMaster, isReturn ? nm.retKey : nm.fwdKey,
                    isReturn ? nm.retKey.chopped(2) + "Date" : nm.fwdKey.chopped(2) + "Date",
                    isReturn ? nm.retPartner : nm.fwdPartner, isReturn ? nm.retStatus : nm.fwdStatus),
           {{"A1", no}, {"A2", SqlDate(kToday)}, {"A3", partner}});
    int itm = 0;
    for (const auto &[q, p] : lines) {
        ++itm;
        const double net = q * p * discount / 100;
        // Itm and EstItm both get the running number, so the position in `lines` plus one is the
        // item number that link() and linkNo() expect. The link columns are not filled, as no
        // statement has taken anything yet.
        test::seedExec(d, QStringLiteral("Insert Into %1 (%2, Itm, EstItm, ItemNo, ItemUnit, %3, ItemUnitPrice, Discount, Rate, "
                              "TaxPrice, %4) Values (:A1, :A2, :A2, :A3, '个', :A4, :A5, :A6, :A7, :A8, :A9)")
                   .arg(isReturn ? nm.retDetail : nm.fwdDetail, isReturn ? nm.retKey : nm.fwdKey,
                        isReturn ? nm.retQty : nm.fwdQty, isReturn ? nm.retAmount : nm.fwdAmount),
               {{"A1", no},
                {"A2", itm},
                {"A3", itm % 2 ? QStringLiteral("I1") : QStringLiteral("I2")},
                {"A4", q},
                {"A5", p},
                {"A6", discount},
                {"A7", rate},
                {"A8", net * rate / 100},
                {"A9", net * (1 + rate / 100)}});
    }
}

// The partner has to be entered before pick(): the form refuses to open the picker without one, as
// the end of pickerRules checks. Both values go through typeInto so the form reacts as it does to
// a user.
void TstStatementForms::enter(StatementForm &w, const QString &partner)
{
    w.AddButtonClick();
    typeInto(w.DBEditEh1, partner);
    typeInto(w.DBEditEh2, "E01");
}

// The handler is installed before SelectButton is triggered because the picker opens and is
// finished within that trigger; done() then confirms that a dialog was really met. A failed
// QVERIFY in here returns from the lambda or this helper only, not from the test that called it.
void TstStatementForms::pick(StatementForm &w, const QList<std::pair<QString, QList<int>>> &docs)
{
    test::DialogDriver driver;
    driver.onDialog([&](QDialog *dlg) {
        auto *p = qobject_cast<StatementPicker *>(dlg);
        QVERIFY(p);
        p->query();
        for (const auto &[doc, which] : docs) {
            // Stays -1 when the query did not list the document, and the check below then fails
            // with its number as the message instead of ticking lines of some other document.
            int row = -1;
            for (int r = 0; r < p->DBGridEh1->rowCount(); ++r)
                if (p->DBGridEh1->value(r, p->kind().sourceKey).toString() == doc)
                    row = r;
            QVERIFY2(row >= 0, qPrintable(doc));
            p->DBGridEh1->setCurrentRow(row);
            // An empty list means all lines of the document. Given positions count from 0 in the
            // picker's line list, so 1 is the second line, unlike the item numbers, which start at
            // 1.
            if (which.isEmpty())
                p->setAllTicks(true);
            for (int i : which)
                p->setTicked(i, true);
            p->selectButton()->trigger();
        }
        // Ticks survive a selection, so without this the last document's lines would be offered a
        // second time by the closing button and draw the warning that they are already on the
        // statement.
        p->setAllTicks(false);
        p->selectCloseButton()->trigger();
        // Covers the case where the closing button leaves the picker open; the trigger that opened
        // it could not finish while it is showing.
        if (p->isVisible())
            p->reject();
    });
    w.SelectButton->trigger();
    QVERIFY(driver.done());
}

// ---------------------------------------------------------------- save, change, delete

void TstStatementForms::pickSaveChangeDelete_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("purchase") << Side::Payable;
    QTest::newRow("sales") << Side::Receivable;
}

// Follows the link quantity of the first source line through its whole life: 10 after the first
// save, 4 after the change, 10 with a second statement added, 9 after changing the first again,
// and 6 once the first is deleted. Each step starts from what the one before it stored, so the
// steps can't be reordered.
void TstStatementForms::pickSaveChangeDelete()
{
    QFETCH(Side, side);
    auto w = open(side);
    const Names &nm = n();
    addSource(nm.fwd, false, {{10, 10}, {5, 20}});
    addSource(nm.ret, true, {{2, 10}});
    // Taken before any statement exists. Saving writes links into the source lines, and the
    // sources' own row versions have to change with them, so that a workstation holding the older
    // copy can tell.
    const QByteArray fwdBefore = version(nm.fwdMaster, nm.fwdKey, nm.fwd);
    const QByteArray retBefore = version(nm.retMaster, nm.retKey, nm.ret);

    enter(*w);
    pick(*w, {{nm.fwd, {}}, {nm.ret, {}}});
    // The return's stored 2 enters the statement as -2, which makes the totals below 100 + 100 -
    // 20 = 180 for the amount and 10 + 5 - 2 = 13 for the quantity.
    QCOMPARE(gridColumn(*w, w->quantityColumn()), (QStringList{"10.00", "5.00", "-2.00"}));
    QCOMPARE(gridColumn(*w, w->amountColumn()), (QStringList{"100.00", "100.00", "-20.00"}));
    QCOMPARE(w->DBNumberEditEh2->text(), QStringLiteral("180.00"));
    QCOMPARE(w->DBNumberEditEh1->text(), QStringLiteral("13.00"));

    // Saved: the lines, the links and the sources' row versions.
    const QString no = test::saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    QVERIFY(no.startsWith(side == Side::Payable ? "RD" : "XD"));
    QCOMPARE(lines(no), (QStringList{QStringLiteral("1|I1|%1|1|10.00|0.00|100.00").arg(nm.fwd),
                                     QStringLiteral("2|I2|%1|2|5.00|0.00|100.00").arg(nm.fwd),
                                     QStringLiteral("3|I1|%1|1|-2.00|0.00|-20.00").arg(nm.ret)}));
    // The total's column takes its prefix from the first two letters of the key, APNo giving
    // APTotalPrice and ARNo giving ARTotalPrice. No Where is needed, as just one statement exists
    // at this point.
    QCOMPARE(value(QStringLiteral("Select %1TotalPrice From %2").arg(nm.key.left(2), nm.master)).toDouble(), 180.0);
    QCOMPARE(link(nm.fwd, 1).toDouble(), 10.0);
    QCOMPARE(link(nm.ret, 1).toDouble(), 2.0);
    QCOMPARE(linkNo(nm.fwd, 1), no + ";");
    QVERIFY(version(nm.fwdMaster, nm.fwdKey, nm.fwd) != fwdBefore);
    QVERIFY(version(nm.retMaster, nm.retKey, nm.ret) != retBefore);

    // Changed: the first line down to 4, the return line taken off.
    w->EditButtonClick();
    QVERIFY(w->inEntry());
    // Goes through the same commit as a typed cell, so the amount must follow at once: 4 x 10 =
    // 40.
    QVERIFY(w->AGrid->commitCell(0, w->quantityColumn(), "4"));
    QCOMPARE(w->AGrid->text(0, w->amountColumn()), QStringLiteral("40.00"));
    // Deleting acts on the current row, so the grid is moved to the return line first. The answer
    // to the confirmation is also set beforehand, because the question comes up inside the
    // trigger.
    w->AGrid->moveToCell(2, 1);
    msgs->answer(true);
    w->DeleteRowAction->trigger();
    QCOMPARE(w->DBNumberEditEh2->text(), QStringLiteral("140.00"));
    QCOMPARE(test::saveShown(*w), no);
    QCOMPARE(lines(no), (QStringList{QStringLiteral("1|I1|%1|1|4.00|0.00|40.00").arg(nm.fwd),
                                     QStringLiteral("2|I2|%1|2|5.00|0.00|100.00").arg(nm.fwd)}));
    QCOMPARE(link(nm.fwd, 1).toDouble(), 4.0);
    // Taking the line off and saving releases the source completely: the quantity returns to 0 and
    // the statement's number disappears from the return line.
    QCOMPARE(link(nm.ret, 1).toDouble(), 0.0);
    QCOMPARE(linkNo(nm.ret, 1), QString());

    // A second statement takes the 6 left of the first line: both numbers on it.
    enter(*w);
    pick(*w, {{nm.fwd, {}}});
    // All lines were ticked, yet only one row arrives: the first line has 10 - 4 = 6 left, while
    // the second is already taken in full with its 5. The column of quantities already on
    // statements shows the 4 held by the first statement.
    QCOMPARE(gridColumn(*w, w->quantityColumn()), (QStringList{"6.00"}));
    QCOMPARE(gridColumn(*w, w->okColumn()), (QStringList{"4.00"}));
    const QString second = test::saveShown(*w);
    QVERIFY2(!second.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(link(nm.fwd, 1).toDouble(), 10.0);
    QCOMPARE(linkNo(nm.fwd, 1), no + ";" + second + ";");

    // Changing the first again: its number leaves the line and comes back
    // once, the second's stays.
    QVERIFY(w->OpenByNumber(no));
    w->EditButtonClick();
    // Saving a changed statement first takes back its old 4 and then adds the new 3, so the link
    // goes from 10 to 9. The number is treated likewise, which is why it ends up behind the second
    // statement's.
    QVERIFY(w->AGrid->commitCell(0, w->quantityColumn(), "3"));
    QCOMPARE(test::saveShown(*w), no);
    QCOMPARE(link(nm.fwd, 1).toDouble(), 9.0);
    QCOMPARE(linkNo(nm.fwd, 1), second + ";" + no + ";");

    // Deleting the first gives its quantities back and keeps the second's number.
    msgs->answer(true);
    w->DeleteButtonClick();
    QCOMPARE(number(QStringLiteral("Select Count(*) From %1 Where %2 = :A1").arg(nm.master, nm.key), {{"A1", no}}), 0.0);
    QVERIFY(lines(no).isEmpty());
    // 9 less the deleted statement's 3 leaves the second statement's 6. The source's second line
    // was held by the deleted statement alone and falls to 0.
    QCOMPARE(link(nm.fwd, 1).toDouble(), 6.0);
    QCOMPARE(link(nm.fwd, 2).toDouble(), 0.0);
    QCOMPARE(linkNo(nm.fwd, 1), second + ";");
}

// ---------------------------------------------------------------- audit

void TstStatementForms::auditAndCancel_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<bool>("payAtAudit");
    QTest::newRow("purchase") << Side::Payable << false;
    QTest::newRow("purchase, paid at audit") << Side::Payable << true;
    QTest::newRow("sales") << Side::Receivable << false;
    QTest::newRow("sales, received at audit") << Side::Receivable << true;
}

// Amounts used throughout: 100 x 10 = 1000, less a discount of 50, leaves 950 to settle; account A
// starts at 1000. Paying 300 at audit leaves 650 open and moves the account to 700 for a purchase,
// or to 1300 for a sale.
void TstStatementForms::auditAndCancel()
{
    QFETCH(Side, side);
    QFETCH(bool, payAtAudit);
    auto w = open(side);
    const Names &nm = n();
    const bool pay = side == Side::Payable;
    user->grant(pay ? "FrmDue" : "FrmAccept", FormRights::all());
    addSource(nm.fwd, false, {{100, 10}});

    enter(*w);
    pick(*w, {{nm.fwd, {}}});
    w->setNumber("DBNumberEditEh5", 50);
    if (payAtAudit) {
        w->Combobox3->setCurrentIndex(w->Combobox3->findText("A"));
        w->DBNumberEditEh3->setText("300");
        // Setting text from code does not make a QLineEdit emit editingFinished, so it is emitted
        // by hand; the form must then have ticked the payment box by itself.
        emit w->DBNumberEditEh3->editingFinished();
        QVERIFY(w->CheckBox1->isChecked());
    }
    const QString no = test::saveShown(*w);
    QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
    // Auditing and cancelling concern the ledger and the money, not the quantities, so the source
    // links are noted here and must read the same after both.
    const QStringList linksBefore{link(nm.fwd, 1), linkNo(nm.fwd, 1)};

    w->CheckButtonClick();
    QCOMPARE(w->currentStatus(), QStringLiteral("已审核"));
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(w->CancelCheckButton->isEnabled());
    const double settled = payAtAudit ? 300 : 0;
    QCOMPARE(number(QStringLiteral("Select %1 From %2 Where %3 = :A1").arg(nm.itemOk, nm.item, nm.itemNo), {{"A1", no}}),
             settled);
    QCOMPARE(number(QStringLiteral("Select %1 From %2 Where %3 = :A1").arg(nm.itemOpen, nm.item, nm.itemNo), {{"A1", no}}),
             950 - settled);
    QCOMPARE(number("Select AccountBalance From AccountTable Where AccountName = 'A'"),
             payAtAudit ? (pay ? 700.0 : 1300.0) : 1000.0);
    const QString moneyMaster = pay ? "DueMasterTable" : "AcceptMasterTable";
    const QString moneyKey = pay ? "DueNo" : "AcceptNo";
    // Max over an empty table yields one null row, which reads as an empty string; that is how the
    // branch without payment verifies that no money document was made.
    const QString payment = value(QStringLiteral("Select Max(%1) From %2").arg(moneyKey, moneyMaster));
    if (payAtAudit) {
        QVERIFY(payment.startsWith(pay ? "FK" : "XS"));
        QCOMPARE(test::queryRows(t->db(),
                                 "Select MoneyMoveType, MoneyMoveCase, MoneyMoveAppNo, MoneyMoveOtherNo, MoneyMovePrice "
                                 "From MoneyMoveTable"),
                 (QStringList{QStringLiteral("%1|%2|%3|%4|300.00")
                                  .arg(pay ? "减" : "增", pay ? "采购付款" : "客户收款", payment, no)}));
        // The payment's detail keeps the amount that was open before this payment, 950, and not
        // the 650 left after it.
        QCOMPARE(number(QStringLiteral("Select %1NoPrice From %2 Where %3 = :A1")
                            .arg(pay ? "Due" : "Accept", pay ? "DueDetailTable" : "AcceptDetailTable", moneyKey),
                        {{"A1", payment}}),
                 950.0);
    } else {
        QVERIFY(payment.isEmpty());
    }
    QCOMPARE((QStringList{link(nm.fwd, 1), linkNo(nm.fwd, 1)}), linksBefore);

    // 反审: refused while the payment stands; its deletion in the money form lets it pass.
    msgs->clear();
    if (payAtAudit) {
        w->CancelCheckButtonClick();
        QCOMPARE(msgs->last(), pay ? QStringLiteral("当前单据已有付款记录，请您删除付款记录后再进行反审！")
                                   : QStringLiteral("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
        QCOMPARE(w->currentStatus(), QStringLiteral("已审核"));
        // The base class pointer lets the payment and the receipt form be driven by the same
        // lines. The deletion is done there, as a user would, because it has to undo the settled
        // amount in the ledger too; the check below expects it back at 0.
        std::unique_ptr<MoneyDocumentForm> money;
        if (pay)
            money = test::showScreen<TFrmDue>();
        else
            money = test::showScreen<TFrmAccept>();
        QVERIFY(money->OpenByNumber(payment));
        QCOMPARE(money->currentNumber(), payment);
        msgs->answer(true);
        money->DeleteButtonClick();
        QCOMPARE(number(QStringLiteral("Select Count(*) From %1").arg(moneyMaster)), 0.0);
        QCOMPARE(number(QStringLiteral("Select %1 From %2 Where %3 = :A1").arg(nm.itemOk, nm.item, nm.itemNo), {{"A1", no}}),
                 0.0);
    }
    // With the payment gone, or never made, only the confirmation stands between the button and
    // the cancel. As the question is also the last message afterwards, no refusal followed it.
    msgs->answer(true);
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QStringLiteral("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QStringLiteral("未审核"));
    QCOMPARE(number(QStringLiteral("Select Count(*) From %1").arg(nm.item)), 0.0);
    QCOMPARE(number("Select AccountBalance From AccountTable Where AccountName = 'A'"), 1000.0);
    QCOMPARE((QStringList{link(nm.fwd, 1), linkNo(nm.fwd, 1)}), linksBefore);
}

void TstStatementForms::auditRefusals_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("purchase") << Side::Payable;
    QTest::newRow("sales") << Side::Receivable;
}

// 审核 of a statement another workstation audited since this form loaded
// it: the row-version text, and the statement shown again as stored,
// posted once. 审核 of a statement whose source is no longer audited: the
// refusal on that line, nothing posted.
void TstStatementForms::auditRefusals()
{
    QFETCH(Side, side);
    auto w = open(side);
    const Names &nm = n();
    addSource(nm.fwd, false, {{100, 10}});
    addSource(nm.ret, true, {{5, 10}});
    enter(*w);
    pick(*w, {{nm.fwd, {}}});
    const QString first = test::saveShown(*w);
    QVERIFY2(!first.isEmpty(), qPrintable(msgs->last()));

    // A second connection plays the other workstation. It audits with the row version it reads
    // now, which succeeds and changes that version, while the form still shows the statement as
    // unaudited and holds the version it loaded.
    auto other = t->connectAgain();
    auditStatement(*other, side, first, currentRowVersion(*other, nm.master, nm.key, first), StatementOptions::fromLogin(login()));
    QCOMPARE(w->currentStatus(), QStringLiteral("未审核"));
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QStringLiteral("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(w->currentStatus(), QStringLiteral("已审核"));
    QVERIFY(!w->CheckButton->isEnabled());
    QVERIFY(w->CancelCheckButton->isEnabled());
    QCOMPARE(number(QStringLiteral("Select Count(*) From %1 Where %2 = :A1").arg(nm.item, nm.itemNo), {{"A1", first}}),
             1.0);

    // A second statement on the return, whose return is then taken back
    // as a cancel-audit before the statements guarded their lines left it.
    enter(*w);
    pick(*w, {{nm.ret, {}}});
    const QString second = test::saveShown(*w);
    QVERIFY2(!second.isEmpty(), qPrintable(msgs->last()));
    // The status is changed by SQL so that the statement and its link stay in place; the
    // statement's own row version is untouched, and the refusal therefore comes from the check of
    // the source line. The cursor must land on that line, row 0.
    test::seedExec(t->db(), QStringLiteral("Update %1 Set %2 = '未审核' Where %3 = :A1").arg(nm.retMaster, nm.retStatus, nm.retKey),
                 {{"A1", nm.ret}});
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), side == Side::Payable
                               ? QStringLiteral("没有找到编号为【CT001】、项次为【1】的单据，可能已被反审或删除。")
                               : QStringLiteral("没有找到编号为【ST001】、项次为【1】的销售退货单，可能已被反审或删除。"));
    QCOMPARE(w->currentStatus(), QStringLiteral("未审核"));
    QCOMPARE(w->AGrid->currentLine(), 0);
    QCOMPARE(number(QStringLiteral("Select Count(*) From %1 Where %2 = :A1").arg(nm.item, nm.itemNo), {{"A1", second}}),
             0.0);
}

// ---------------------------------------------------------------- tax and amount

void TstStatementForms::lineTaxAndAmount_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<bool>("taxIncluded");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("amount");
    // With the tax in the price the amount stays and the tax is taken out of it: 117 / 1.17 x 0.17
    // = 17.00, and for the return 90 / 1.13 x 0.13 = 10.35. With tax on top it is added: 117 x
    // 0.17 = 19.89, giving 136.89, and 90 x 0.13 = 11.70, giving 101.70. Return values carry a
    // minus.
    for (Side s : {Side::Payable, Side::Receivable}) {
        const char *name = s == Side::Payable ? "purchase" : "sales";
        QTest::addRow("%s, 10 x 11.7 at 17 %%, tax in the price", name) << s << false << true << "17.00" << "117.00";
        QTest::addRow("%s, 10 x 11.7 at 17 %%, tax on top", name) << s << false << false << "19.89" << "136.89";
        QTest::addRow("%s, return 4 x 25 at 90 %%, 13 %%, tax in the price", name) << s << true << true << "-10.35" << "-90.00";
        QTest::addRow("%s, return 4 x 25 at 90 %%, 13 %%, tax on top", name) << s << true << false << "-11.70" << "-101.70";
    }
}

void TstStatementForms::lineTaxAndAmount()
{
    QFETCH(Side, side);
    QFETCH(bool, isReturn);
    QFETCH(bool, taxIncluded);
    QFETCH(QString, tax);
    QFETCH(QString, amount);
    auto w = open(side);
    // Set after open(), which turns both options off, and before the lines are picked. Setting
    // both at once lets the same row data serve either side.
    login().StockinTax = login().SalesStockinTax = taxIncluded;
    const QString doc = isReturn ? n().ret : n().fwd;
    if (isReturn)
        addSource(doc, true, {{4, 25}}, "P1", 90, 13);
    else
        addSource(doc, false, {{10, 11.7}}, "P1", 100, 17);
    enter(*w);
    pick(*w, {{doc, {}}});
    QCOMPARE(w->AGrid->text(0, w->quantityColumn()), isReturn ? QStringLiteral("-4.00") : QStringLiteral("10.00"));
    QCOMPARE(w->AGrid->text(0, w->okColumn()), QStringLiteral("0.00"));
    QCOMPARE(w->AGrid->text(0, w->taxColumn()), tax);
    QCOMPARE(w->AGrid->text(0, w->amountColumn()), amount);
    QCOMPARE(w->DBNumberEditEh4->text(), tax);
    QCOMPARE(w->DBNumberEditEh2->text(), amount);
    // On the sales form this column holds a single space for a return line and nothing for a
    // forward one. The two look alike on screen, so the comparison is exact.
    if (side == Side::Receivable)
        QCOMPARE(w->AGrid->text(0, 18), isReturn ? QStringLiteral(" ") : QString());
    // Typing the quantity again gives the same line.
    QVERIFY(w->AGrid->commitCell(0, w->quantityColumn(), isReturn ? "-2" : "5"));
    // Back to the picked quantity by way of another one, so the line is really calculated again;
    // typing and picking must arrive at the same tax and amount.
    QVERIFY(w->AGrid->commitCell(0, w->quantityColumn(), isReturn ? "-4" : "10"));
    QCOMPARE(w->AGrid->text(0, w->taxColumn()), tax);
    QCOMPARE(w->AGrid->text(0, w->amountColumn()), amount);
}

// ---------------------------------------------------------------- picker

void TstStatementForms::pickerRules_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("purchase") << Side::Payable;
    QTest::newRow("sales") << Side::Receivable;
}

void TstStatementForms::pickerRules()
{
    QFETCH(Side, side);
    // Read with names(side) and not n(), since open() has not yet set the member the latter
    // depends on.
    const Names &nm = names(side);
    const QString closed = side == Side::Payable ? "CR009" : "XC009";
    // The user's settings row is written before the form is made, so that its grid comes up with 4
    // rows, still empty, and keeps that length when fewer lines are picked.
    test::seedExec(t->db(), QStringLiteral("Insert Into %1 (UserNo, DefaultRowCount) Values ('T01', 4)")
                     .arg(side == Side::Payable ? "APSetTable" : "ARSetTable"));
    auto w = open(side);
    addSource(nm.fwd, false, {{10, 10}, {5, 20}});
    addSource(nm.ret, true, {{2, 10}});
    addSource(closed, false, {{3, 10}});
    // Audited and dated like the others but belonging to P2: it must be missing from the list
    // because of its partner alone.
    addSource(side == Side::Payable ? "CR008" : "XC008", false, {{3, 10}}, "P2");
    // Everything of the closed document is on statements already.
    test::seedExec(t->db(), QStringLiteral("Update %1 Set %2 = 3 Where %3 = :A1").arg(nm.fwdDetail, nm.link, nm.fwdKey),
                 {{"A1", closed}});
    enter(*w);
    QCOMPARE(w->AGrid->rowCount(), 4);

    test::DialogDriver driver;
    QStringList listed;
    // Starts at a value the final comparison with 0 rejects, so a handler that stopped early can't
    // pass for one that found the ticks cleared.
    int ticksAfterMove = -1;
    driver.onDialog([&](QDialog *dlg) {
        auto *p = qobject_cast<StatementPicker *>(dlg);
        QVERIFY(p);
        QVERIFY(p->DBGridEh1->isEmpty());  // nothing listed before 查询
        auto *partner = p->findChild<ui::TLookupBox *>("edt_Customer");
        QCOMPARE(partner->text(), QStringLiteral("甲公司"));
        QVERIFY(!partner->isEnabled());
        p->query();
        for (int r = 0; r < p->DBGridEh1->rowCount(); ++r)
            listed << p->DBGridEh1->value(r, p->kind().sourceKey).toString();
        int fwdRow = listed.indexOf(nm.fwd);
        p->DBGridEh1->setCurrentRow(fwdRow);
        QCOMPARE(p->lineCount(), 2);
        // The second line is taken first on purpose: the statement keeps the order of picking, not
        // that of the source, and its source line column later reads 2, 1.
        p->setTicked(1, true);
        p->selectButton()->trigger();  // the second line
        p->setTicked(0, true);
        msgs->clear();
        p->selectButton()->trigger();  // the first; the second again: skipped with the warning
        QCOMPARE(msgs->messages.size(), 1);
        QCOMPARE(msgs->last(), QStringLiteral("单号为【%1】，项次为【2】的单据已存在单据明细中，选择将被忽略。").arg(nm.fwd));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(p->isVisible());
        // Moving to another document drops the ticks.
        p->DBGridEh1->setCurrentRow(listed.indexOf(nm.ret));
        p->DBGridEh1->setCurrentRow(fwdRow);
        ticksAfterMove = int(p->isTicked(0)) + int(p->isTicked(1));
        p->reject();
    });
    w->SelectButton->trigger();
    QVERIFY(driver.done());
    listed.sort();
    QStringList expected{nm.fwd, nm.ret};
    expected.sort();
    QCOMPARE(listed, expected);
    QCOMPARE(ticksAfterMove, 0);
    // Column 17 is empty in the padding rows, whereas the running number in column 0 goes on to 4.
    // The total of 200 is 5 x 20 + 10 x 10, so the ignored repeat added nothing.
    QCOMPARE(gridColumn(*w, 17), (QStringList{"2", "1", "", ""}));  // padded to DefaultRowCount
    QCOMPARE(gridColumn(*w, 0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(w->DBNumberEditEh2->text(), QStringLiteral("200.00"));

    // 选单 without a partner.
    w->CancelButtonClick();
    w->AddButtonClick();
    msgs->clear();
    w->SelectButton->trigger();
    QCOMPARE(msgs->last(), side == Side::Payable ? QStringLiteral("必需先指定往来单位资料！")
                                                 : QStringLiteral("必需先指定客户资料！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
}

// ---------------------------------------------------------------- panel, menu, cells

void TstStatementForms::cutFraction_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("paid");
    // The fraction is cut towards zero and keeps the sign of the total: 1234.56 gives up 0.56 and
    // leaves 1,234.00, and -12.34 gives up -0.34 and leaves -12.00, not -13.
    QTest::newRow("purchase, 1234.56") << Side::Payable << 1234.56 << "0.56" << "1,234.00";
    QTest::newRow("purchase, -12.34") << Side::Payable << -12.34 << "-0.34" << "-12.00";
    QTest::newRow("sales, 1234.56") << Side::Receivable << 1234.56 << "0.56" << "1,234.00";
    QTest::newRow("sales, -12.34") << Side::Receivable << -12.34 << "-0.34" << "-12.00";
}

void TstStatementForms::cutFraction()
{
    QFETCH(Side, side);
    QFETCH(double, total);
    QFETCH(QString, discount);
    QFETCH(QString, paid);
    auto w = open(side);
    enter(*w);
    // The total is put into its field directly, without lines, so that fractions and negative
    // totals can be tried without building documents for them.
    w->setNumber("DBNumberEditEh2", total);
    w->SpeedButton2->click();
    QCOMPARE(w->DBNumberEditEh5->text(), discount);
    // 全付 / 全收: what is left after the discount, the tick following.
    w->SpeedButton1->click();
    QCOMPARE(w->DBNumberEditEh3->text(), paid);
    QVERIFY(w->CheckBox1->isChecked());
    // Clearing the tick undoes the payment as a whole: the amount returns to 0.00 and the account
    // choice is emptied.
    w->CheckBox1->click();
    QCOMPARE(w->DBNumberEditEh3->text(), QStringLiteral("0.00"));
    QCOMPARE(w->Combobox3->currentIndex(), -1);
}

void TstStatementForms::hideMenu_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("items");
    QTest::addColumn<QList<int>>("editableWhenShown");
    // The expected number of entries in the hide menu, then the columns that may be typed in once
    // shown during entry. The test probes 12, the note and the tax column; a probed column that is
    // not in the list must stay read-only.
    QTest::newRow("purchase") << Side::Payable << 15 << QList<int>{12, 13, 22};
    QTest::newRow("sales") << Side::Receivable << 17 << QList<int>{11, 12, 22};
}

void TstStatementForms::hideMenu()
{
    QFETCH(Side, side);
    QFETCH(int, items);
    QFETCH(QList<int>, editableWhenShown);
    auto w = open(side);
    QCOMPARE(w->N9->actions().size(), items);
    const int note = w->noteColumn();
    // Runs while browsing, before enter(): showing a column again must not make it editable then.
    // Each column is left hidden so that the second loop starts from that state.
    for (int col : {12, note}) {
        // Hidden: width 0 in the settings file, read-only; shown while browsing: read-only.
        w->hideColumn(col, true);
        QVERIFY(!w->AGrid->isColumnShown(col));
        QVERIFY(w->hideItem(col)->isChecked());
        w->hideColumn(col, false);
        QVERIFY(!w->AGrid->isColumnEditable(col));
        w->hideColumn(col, true);
    }
    enter(*w);
    QVERIFY(w->AGrid->isColumnEditable(w->quantityColumn()));
    for (int col : {12, note, w->taxColumn()}) {
        // A column without an entry in the hide menu has no action here and is passed over, as
        // hiding and showing don't apply to it.
        if (!w->hideItem(col))
            continue;
        w->hideColumn(col, false);
        QCOMPARE(w->AGrid->isColumnEditable(col), editableWhenShown.contains(col));
    }
    w->CancelButtonClick();
    QVERIFY(!w->AGrid->isColumnEditable(w->quantityColumn()));
    QVERIFY(!w->AGrid->isColumnEditable(12));
}

void TstStatementForms::quantityNotANumber_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("purchase") << Side::Payable;
    QTest::newRow("sales") << Side::Receivable;
}

void TstStatementForms::quantityNotANumber()
{
    QFETCH(Side, side);
    auto w = open(side);
    addSource(n().fwd, false, {{10, 10}});
    enter(*w);
    pick(*w, {{n().fwd, {}}});
    msgs->clear();
    // The commit is refused with a message that names the line, counted from 1. The second half
    // puts the text into the cell without a commit, so that saving has to find it by itself and
    // leave neither a statement nor a link behind.
    QVERIFY(!w->AGrid->commitCell(0, w->quantityColumn(), "十"));
    QCOMPARE(msgs->last(), QStringLiteral("第【1】项商品的本次数量录入有误，请您重新录入。"));
    // The refused text is not saved as 0.
    w->AGrid->setText(0, w->quantityColumn(), "十");
    msgs->clear();
    QVERIFY(test::saveShown(*w).isEmpty());
    QCOMPARE(msgs->last(), QStringLiteral("第【1】项商品的本次数量录入有误，请您重新录入。"));
    QCOMPARE(number(QStringLiteral("Select Count(*) From %1").arg(n().master)), 0.0);
    QCOMPARE(link(n().fwd, 1).toDouble(), 0.0);
}

void TstStatementForms::openedByNumber_data()
{
    QTest::addColumn<Side>("side");
    QTest::newRow("purchase") << Side::Payable;
    QTest::newRow("sales") << Side::Receivable;
}

void TstStatementForms::openedByNumber()
{
    QFETCH(Side, side);
    auto w = open(side);
    addSource(n().fwd, false, {{10, 10}});
    enter(*w);
    pick(*w, {{n().fwd, {}}});
    const QString no = test::saveShown(*w);
    QVERIFY(!no.isEmpty());
    // The saving form is gone before the next is made, so what the new one shows can come only
    // from the database.
    w.reset();
    // As the drill-down of other screens opens it: Hint on a form just made.
    auto again = side == Side::Payable ? std::unique_ptr<StatementForm>(std::make_unique<TFrmAP>())
                                       : std::unique_ptr<StatementForm>(std::make_unique<TFrmAR>());
    // The number has to be in place before show(), which is when the form looks for it. The list
    // then holds that one statement, already loaded with its lines.
    again->setProperty("Hint", no);
    again->show();
    QCOMPARE(again->listCount(), 1);
    QCOMPARE(again->Edit1->text(), no);
    QCOMPARE(again->Label19->text(), QStringLiteral("审核状态：未审核"));
    QVERIFY(!again->CheckBox1->isChecked());
    QCOMPARE(again->AGrid->text(0, 16), n().fwd);
}

void TstStatementForms::pictures()
{
    const QString shots = qEnvironmentVariable("KELVO_SHOTS");
    // Makes the screenshots only when a folder is named; in an ordinary run the test is reported
    // as skipped.
    if (shots.isEmpty())
        QSKIP("KELVO_SHOTS names the folder of the pictures");
    for (Side s : {Side::Payable, Side::Receivable}) {
        auto w = open(s);
        const Names &nm = n();
        addSource(nm.fwd, false, {{10, 11.7}, {5, 20}}, "P1", 100, 17);
        addSource(nm.ret, true, {{2, 10}}, "P1", 100, 17);
        enter(*w);
        test::DialogDriver driver;
        driver.onDialog([&](QDialog *dlg) {
            auto *p = qobject_cast<StatementPicker *>(dlg);
            p->resize(900, 560);
            p->query();
            p->setAllTicks(true);
            p->grab().save(QStringLiteral("%1/picker-%2.png").arg(shots, s == Side::Payable ? "ap" : "ar"));
            p->selectButton()->trigger();
            // The second document is ticked after the first has been taken over, because moving to
            // another row drops the ticks. The closing button then takes these lines and ends the
            // dialog in one step.
            p->DBGridEh1->setCurrentRow(1);
            p->setAllTicks(true);
            p->selectCloseButton()->trigger();
        });
        w->SelectButton->trigger();
        QVERIFY(driver.done());
        const char *side = s == Side::Payable ? "ap" : "ar";
        w->grab().save(QStringLiteral("%1/form-%2.png").arg(shots, side));
        w->AGrid->moveToCell(0, w->AGrid->columnCount() - 1);
        w->grab().save(QStringLiteral("%1/form-%2-right.png").arg(shots, side));
        // The form goes before the database it works on is closed. init() then opens a fresh one
        // for the other side, and after the last side leaves one open for cleanup() to close.
        w.reset();
        closeDatabase();
        init();
    }
}

KELVO_TEST_MAIN(TstStatementForms)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_statementforms.moc"
