// KELVO_DB_TEST
// The invoice entry screen "发票号码补入", offscreen: its conditions and
// refusals, the list with its marks and totals, the two batch dialogs that
// fill the marked rows, the batch write on deliveries and returns with their
// receivables (all of it or nothing), and opening a document by a
// double-click on its number.

#include "pictures.h"
#include "platform/formopener.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "sales/frminputsalesinvoice.h"
#include "screenfixture.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using sales::TFrmInputSalesInvoice;
using sales::TfrmChangeEndDate;
using sales::TfrmChangeInvoiceNo;

namespace {

// The business date for the whole test. The fixture logs in with it and dates each seeded document
// with it, so a date condition left at its default finds them.
const QDate kToday(2030, 1, 15);
using S = TFrmInputSalesInvoice;

// A fresh database with one logged-in user, two customers, one supplier, four deliveries and one
// return. Member order matters: db refers into t, and user is built on db, so t must come first
// and be destroyed after both.
class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};
    QTemporaryDir dir;

    Fixture()
    {
        // Done before a screen is shown, because the tests build the screen without handing it a
        // database.
        t.installAsAppDb();
        user.grant("FrmInputSalesInvoice").logIn(kToday);
        login().ExePath = dir.path() + "/";
        // Two decimals for totals: the seeded 113.004 and 13.001 must come out in the list as
        // 113.00 and 13.00.
        login().TotalPriceDecimals = 2;
        // KH02 is customer and supplier at once and still has to be found in the customer box.
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag) Values "
                "('KH01', '东方商行', 'DFSH', '客户', '正常'), ('KH02', '南方贸易', 'NFMY', '客户/厂商', '正常'), "
                "('GY01', '华东五金', 'HDWJ', '厂商', '正常')");
        // The four deliveries differ in what the default conditions look at: the first two are
        // audited without invoice and are listed, the third is unaudited, the fourth already has
        // an invoice number. Several expected lists depend on exactly this mix.
        delivery("XC203001150001", "2030-01-15", "KH01", "已审核", "", 113.004, 13.001, 5);
        delivery("XC203001150002", "2030-01-15", "KH02", "已审核", "", 226.5, 26.5, 0);
        delivery("XC203001150003", "2030-01-15", "KH02", "未审核", "", 10, 1, 0);
        delivery("XC203001150004", "2030-01-15", "KH01", "已审核", "FP-OLD", 20, 2, 0);
        // The return carries negative totals, and no discount is given for it.
        test::seedExec(db, "Insert Into SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutCustomerNo, "
                "SalesBackoutStatus, SalesBackoutInvoiceNo, SalesBackoutTotalPrice, SalesBackoutTotalTaxPrice) "
                "Values ('ST203001150001', '2030-01-15', 'KH01', '已审核', '', -40, -4)");
        // Deliveries ...0003 and ...0004 get no receivable on purpose; writeDeliveries uses
        // ...0003 to show that a master row can be written without one.
        receivable("KH01", "XC203001150001", 113);
        receivable("KH02", "XC203001150002", 226.5);
        receivable("KH01", "ST203001150001", -40);
    }
    // Leaves SalesEndDate out, so a new delivery has no settlement date and stored() shows NULL
    // for it until a write sets one.
    void delivery(const QString &no, const QString &date, const QString &customer, const QString &status,
                  const QString &invoice, double total, double tax, double free)
    {
        test::seedExec(db, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesStatus, SalesInvoiceNo, "
                "SalesTotalPrice, SalesTotalTaxPrice, SalesFreePrice, SalesOtherNo) "
                "Values (:n, :d, :c, :s, :i, :t, :x, :f, 'R1')",
                {{"n", no}, {"d", date}, {"c", customer}, {"s", status}, {"i", invoice}, {"t", total}, {"x", tax},
                 {"f", free}});
    }
    void receivable(const QString &customer, const QString &no, double amount)
    {
        // No column list, so the values follow the table's own column order and must be changed
        // along with it. The amount goes in three times, with zeros between.
        test::seedExec(db, "Insert Into CustomerAcceptTable Values (:c, '2030-01-15', '销售应收帐款', :n, NULL, :a, 0, :a, 0, :a)",
                {{"c", customer}, {"n", no}, {"a", amount}});
    }
    // A snapshot of the rows of the three tables a write could touch. Taken before and after an
    // action, equal lists mean that nothing was changed or that all of it was rolled back.
    QStringList all()
    {
        return test::tablesRows(db, {"SalesMasterTable", "SalesBackoutMasterTable", "CustomerAcceptTable"});
    }
    // "invoice|settlement date" of a master row and the date of its receivable.
    QString stored(const QString &no)
    {
        // The prefix alone picks the table: XC means a delivery, anything else is looked up as a
        // return.
        const bool delivery = no.startsWith("XC");
        QSqlQuery q = db.exec(delivery ? "Select SalesInvoiceNo, SalesEndDate From SalesMasterTable Where SalesNo = :n"
                                       : "Select SalesBackoutInvoiceNo, SalesBackoutEndDate From SalesBackoutMasterTable "
                                         "Where SalesBackoutNo = :n",
                              {{"n", no}});
        if (!q.next())
            return "none";
        // An invalid result means that there is no receivable row, a null one that the row exists
        // without a date. They come out as "-" and "NULL", so "FP-9|2030-03-01|-" is a document
        // with number and date but no receivable.
        const QVariant r =
            db.scalar("Select CustomerEndDate From CustomerAcceptTable Where CustomerAcceptNo = :n", {{"n", no}});
        const auto text = [](const QVariant &v) { return v.isNull() ? QString("NULL") : v.toString(); };
        // The invoice number does not go through text(), so an empty number and a NULL one both
        // give an empty first part.
        return q.value(0).toString() + "|" + text(q.value(1)) + "|" + (r.isValid() ? text(r) : QString("-"));
    }
};

// The texts of one column from top to bottom. The grid keeps one blank row when the list is empty,
// so an empty list gives {""} and not an empty QStringList.
QStringList column(const TFrmInputSalesInvoice &w, int col)
{
    QStringList out;
    for (int row = 0; row < w.AGrid->rowCount(); ++row)
        out << w.AGrid->text(row, col);
    return out;
}

// Queries the audited deliveries of the business date without invoice.
void listToday(TFrmInputSalesInvoice &w)
{
    // Only the date box is ticked here. The rest comes from the state after showing: both dates at
    // the business date, status and invoice boxes ticked. With the document type set to returns
    // beforehand, the same call lists returns.
    w.chk_AppDate->setChecked(true);
    w.BitBtn1Click();
}

}  // namespace

class TstFrmInputSalesInvoice : public QObject {
    Q_OBJECT
private slots:
    // Each test function gets its own recorder, so messages and prepared answers do not carry
    // over. cleanup() drops the old one first; a plain reassignment would build the new recorder
    // while the old one still lived.
    void init() { msgs = std::make_unique<ui::MessageRecorder>(); }
    void cleanup() { msgs.reset(); }
    void registeredScreen();
    void queryRefusals();
    void listAndConditions_data();
    void listAndConditions();
    void marksAndBatchDialogs();
    void writeDeliveries();
    void writeReturn();
    void writeRefusedOrCancelled();
    void failingRowRollsBackAll();
    void doubleClickOpensDocument();
    void pictures();

private:
    std::unique_ptr<ui::MessageRecorder> msgs;
};

// Builds the screen through the registry, from its registered name, instead of by its type as the
// other tests do, then checks the state in which it first appears.
void TstFrmInputSalesInvoice::registeredScreen()
{
    Fixture f;
    // The key is written in lower case although the object name checked below is in mixed case;
    // the lookup has to succeed all the same.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frminputsalesinvoice");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmInputSalesInvoice"));
    QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
    // Created without a parent, so the unique_ptr is the only owner. It is declared after the
    // fixture and therefore goes before the database does.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    auto *s = qobject_cast<TFrmInputSalesInvoice *>(w.get());
    QVERIFY(s);
    QCOMPARE(w->objectName(), QString("FrmInputSalesInvoice"));
    QCOMPARE(w->windowTitle(), QString("发票号码补入"));
    // The conditions as FormShow leaves them, whatever they held before.
    s->chk_AppNo->setChecked(true);
    s->edt_AppNo1->setText("X");
    w->show();
    QVERIFY(!s->chk_AppNo->isChecked() && !s->chk_AppDate->isChecked() && !s->chk_CustomerNo->isChecked());
    QVERIFY(s->chk_Show->isChecked() && s->chk_Invoice->isChecked());
    QVERIFY(!s->edt_AppNo1->isEnabled() && !s->edt_AppNo2->isEnabled() && !s->edt_AppDate1->isEnabled() &&
            !s->edt_AppDate2->isEnabled() && !s->edt_CustomerNo->isEnabled());
    QVERIFY(s->edt_AppNo1->text().isEmpty());
    QCOMPARE(s->edt_AppDate1->date(), kToday);
    QCOMPARE(s->edt_AppDate2->date(), kToday);
    QCOMPARE(s->edt_AppType->currentIndex(), 0);
    QCOMPARE(s->edt_AppType->itemText(1), QString("销售退货单"));
    // The single row is the blank one of an empty list.
    QCOMPARE(s->AGrid->rowCount(), 1);
    QCOMPARE(s->DBNumberEditEh2->text(), QString("0.00"));
    QCOMPARE(s->DBNumberEditEh3->text(), QString("0.00"));
    QStringList titles;
    // Column 0 is left out, so the eleven titles belong to columns 1 to 11. A column moved or
    // added shows up here before the column constants mislead the other tests.
    for (int c = 1; c < s->AGrid->columnCount(); ++c)
        titles << s->AGrid->column(c).title;
    QCOMPARE(titles, QStringList({"选中", "单据编号", "单据日期", "客户编号", "客户名称", "总税额", "总金额", "优惠金额",
                                  "发票号码", "结帐日期", "相关号码"}));
    // Only the mark is typed into.
    for (int c = 2; c < s->AGrid->columnCount(); ++c)
        QVERIFY(!s->AGrid->isCellEditable(0, c));
    QVERIFY(s->AGrid->isCellEditable(0, S::ColMark));
    // Ticking a condition must enable its input box, the reverse of the disabled state checked
    // above.
    s->chk_CustomerNo->setChecked(true);
    QVERIFY(s->edt_CustomerNo->isEnabled());
}

void TstFrmInputSalesInvoice::queryRefusals()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    // The status and invoice boxes are no condition.
    w->BitBtn1Click();
    // Both of those boxes are ticked after showing, yet the query is refused: they only narrow a
    // list that number, date or customer has asked for.
    QCOMPARE(msgs->last(), QString("没有选中查询条件！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // A list stays when the next query finds nothing; then it is emptied.
    listToday(*w);
    QCOMPARE(w->AGrid->rowCount(), 2);
    // Cleared so that the count below covers the second query alone.
    msgs->clear();
    w->edt_AppDate1->setDate(kToday.addDays(1));
    w->edt_AppDate2->setDate(kToday.addDays(1));
    w->BitBtn1Click();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("没有符合条件的资料！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // One blank row: the two documents of the first query are gone, and the totals have gone back
    // to zero with them.
    QCOMPARE(column(*w, S::ColNo), QStringList({""}));
    QCOMPARE(w->DBNumberEditEh2->text(), QString("0.00"));
    // A customer condition with an empty box matches nothing.
    w->chk_AppDate->setChecked(false);
    w->chk_CustomerNo->setChecked(true);
    w->BitBtn1Click();
    QCOMPARE(msgs->last(), QString("没有符合条件的资料！"));
}

// Each row names a condition, which listAndConditions() turns into screen input, and the document
// numbers expected in list order.
void TstFrmInputSalesInvoice::listAndConditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("date") << "date" << QStringList{"XC203001150001", "XC203001150002"};
    // The range runs from ...0002 to ...0009 and so spans three deliveries, but ...0003 is
    // unaudited and ...0004 has an invoice, which leaves one.
    QTest::newRow("number range") << "number" << QStringList{"XC203001150002"};
    // Both ends of the range hold the same odd text. No document number equals it, so the list
    // must stay empty; the quotes must not become part of the statement.
    QTest::newRow("a quote is a value") << "quote" << QStringList{""};
    // KH02 also has the unaudited ...0003, which the status box keeps out.
    QTest::newRow("customer by quick code") << "customer" << QStringList{"XC203001150002"};
    QTest::newRow("unaudited and invoiced too")
        << "everything" << QStringList{"XC203001150001", "XC203001150002", "XC203001150003", "XC203001150004"};
    QTest::newRow("returns") << "returns" << QStringList{"ST203001150001"};
}

void TstFrmInputSalesInvoice::listAndConditions()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    if (condition == "number" || condition == "quote") {
        w->chk_AppNo->setChecked(true);
        // Texts, compared as texts: a quote is one more character.
        w->edt_AppNo1->setText(condition == "quote" ? "XC' Or '1'='1" : "XC203001150002");
        w->edt_AppNo2->setText(condition == "quote" ? "XC' Or '1'='1" : "XC203001150009");
    } else if (condition == "customer") {
        w->chk_CustomerNo->setChecked(true);
        w->edt_CustomerNo->setText("NFMY");
        // The test calls leave() itself because no focus moves here. It turns the quick code into
        // the customer: the number lands in Hint, the name in the visible text.
        w->edt_CustomerNo->leave();
        QCOMPARE(w->edt_CustomerNo->Hint(), QString("KH02"));
        QCOMPARE(w->edt_CustomerNo->text(), QString("南方贸易"));
    } else {
        w->chk_AppDate->setChecked(true);
        if (condition == "everything")
            w->chk_Show->setChecked(false), w->chk_Invoice->setChecked(false);
        if (condition == "returns")
            w->edt_AppType->setCurrentIndex(1);
    }
    w->BitBtn1Click();
    QCOMPARE(column(*w, S::ColNo), expected);
    // An empty list has only its blank row, so there are no marks or totals to check.
    if (expected.first().isEmpty())
        return;
    QVERIFY(!msgs->has("没有符合条件的资料！"));
    // A query marks the rows it lists, and the select-all box shows the same.
    QCOMPARE(column(*w, S::ColMark), QStringList(expected.size(), "Y"));
    QVERIFY(w->CheckBox4->isChecked());
    if (condition == "date") {
        // Totals with the total decimals; the sums of what the columns show.
        QCOMPARE(column(*w, S::ColTotalTax), QStringList({"13.00", "26.50"}));
        QCOMPARE(column(*w, S::ColTotal), QStringList({"113.00", "226.50"}));
        QCOMPARE(column(*w, S::ColDiscount), QStringList({"5.00", "0.00"}));
        // Traced: 13.001 shows as 13.00 and with 26.50 gives 39.50; 113.004 shows as 113.00 and
        // with 226.50 gives 339.50. The discount of 5.00 is not taken off the total.
        QCOMPARE(w->DBNumberEditEh3->text(), QString("39.50"));
        QCOMPARE(w->DBNumberEditEh2->text(), QString("339.50"));
        QCOMPARE(w->AGrid->text(0, S::ColDate), QString("2030-01-15"));
        QCOMPARE(w->AGrid->text(0, S::ColCustomerName), QString("东方商行"));
        QCOMPARE(w->AGrid->text(0, S::ColOtherNo), QString("R1"));
    }
    if (condition == "returns") {
        QCOMPARE(w->AGrid->text(0, S::ColDiscount), QString("0.00"));
        // The sign of a return is kept in the total.
        QCOMPARE(w->DBNumberEditEh2->text(), QString("-40.00"));
    }
}

// 全选/全不选, a mark taken off by hand, and the two batch dialogs: they
// fill the marked rows of the list only; Cancel and an empty list change
// nothing.
void TstFrmInputSalesInvoice::marksAndBatchDialogs()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    {
        // An empty list: no dialog comes.
        test::DialogDriver driver;
        // No handler is queued on this driver, so seen() must stay empty after both buttons.
        w->dxbrbtn3Click();
        w->dxbrbtn4Click();
        w->CheckBox4->click();
        QVERIFY(driver.done());
        QVERIFY(driver.seen().isEmpty());
    }
    w->chk_AppDate->setChecked(true);
    // Brings in the invoiced ...0004 beside ...0001 and ...0002, to show that a batch number also
    // replaces an existing one. The unaudited ...0003 stays out.
    w->chk_Invoice->setChecked(false);
    w->BitBtn1Click();
    QCOMPARE(column(*w, S::ColInvoiceNo), QStringList({"", "", "FP-OLD"}));
    // The box is ticked after a query, so this click unticks it and takes the mark off each row.
    w->CheckBox4->click();
    QCOMPARE(column(*w, S::ColMark), QStringList({"N", "N", "N"}));
    const QStringList before = f.all();
    {
        // Nothing marked: the number goes nowhere.
        test::DialogDriver driver;
        // The handler is queued before the click that opens the dialog, because the click does not
        // return until the dialog is closed.
        driver.onDialog([](QDialog *d) {
            d->findChild<QLineEdit *>("edt_InvoiceNo")->setText("FP-1");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w->dxbrbtn3Click();
        QVERIFY(driver.done());
    }
    QCOMPARE(column(*w, S::ColInvoiceNo), QStringList({"", "", "FP-OLD"}));
    w->CheckBox4->click();
    QCOMPARE(column(*w, S::ColMark), QStringList({"Y", "Y", "Y"}));
    // Takes the mark off the middle row only; it must stay blank in both columns checked at the
    // end.
    QVERIFY(w->AGrid->commitCell(1, S::ColMark, "N"));
    // Declared outside the block because the handlers fill them by reference and they are compared
    // after the driver is gone.
    QString shownNumber;
    QDate shownDate;
    {
        test::DialogDriver driver;
        driver.onDialog([&](QDialog *d) {
            // A failing QCOMPARE leaves only this handler, not the test function, and skips the
            // click that would close the dialog.
            QCOMPARE(d->windowTitle(), QString("批次更改发票号码"));
            auto *e = d->findChild<QLineEdit *>("edt_InvoiceNo");
            shownNumber = e->text();  // emptied when it shows
            e->setText("FP-2030-01");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        driver.onDialog([&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QString("批次更改结帐日期"));
            auto *e = d->findChild<QDateEdit *>("edt_EndDate");
            shownDate = e->date();  // the business date when it shows
            e->setDate(QDate(2030, 2, 28));
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        // Cancel leaves the list alone.
        driver.onDialog([](QDialog *d) {
            d->findChild<QLineEdit *>("edt_InvoiceNo")->setText("NOT-THIS");
            d->findChild<QPushButton *>("BitBtn2")->click();
        });
        driver.onDialog([](QDialog *d) {
            d->findChild<QDateEdit *>("edt_EndDate")->setDate(QDate(2031, 1, 1));
            d->reject();
        });
        // The clicks follow the order of the queued handlers: number and date accepted, then
        // number and date cancelled.
        w->dxbrbtn3Click();
        w->dxbrbtn4Click();
        w->dxbrbtn3Click();
        w->dxbrbtn4Click();
        QVERIFY(driver.done());
    }
    QCOMPARE(shownNumber, QString());
    QCOMPARE(shownDate, kToday);
    // The cancelled NOT-THIS appears nowhere, FP-OLD has been replaced, and the unmarked middle
    // row is untouched.
    QCOMPARE(column(*w, S::ColInvoiceNo), QStringList({"FP-2030-01", "", "FP-2030-01"}));
    QCOMPARE(column(*w, S::ColEndDate), QStringList({"2030-02-28", "", "2030-02-28"}));
    // The list only: nothing is written yet.
    QCOMPARE(f.all(), before);
}

// Marked deliveries get the number and date, and so do their receivables;
// an unmarked row keeps what the list shows for it out of the database.
void TstFrmInputSalesInvoice::writeDeliveries()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    w->chk_AppDate->setChecked(true);
    // Lets the unaudited ...0003 in; the invoice box stays ticked and keeps ...0004 out.
    w->chk_Show->setChecked(false);
    w->BitBtn1Click();
    QCOMPARE(column(*w, S::ColNo), QStringList({"XC203001150001", "XC203001150002", "XC203001150003"}));
    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        // The cast is unchecked, so the handlers must be queued in the order in which the two
        // buttons are clicked below.
        static_cast<TfrmChangeInvoiceNo *>(d)->edt_InvoiceNo->setText("FP-9");
        static_cast<TfrmChangeInvoiceNo *>(d)->BitBtn1Click();
    });
    driver.onDialog([](QDialog *d) {
        static_cast<TfrmChangeEndDate *>(d)->edt_EndDate->setDate(QDate(2030, 3, 1));
        static_cast<TfrmChangeEndDate *>(d)->BitBtn1Click();
    });
    w->dxbrbtn3Click();
    w->dxbrbtn4Click();
    QVERIFY(driver.done());
    // Unmarked after its number was set: that document stays as it is.
    QVERIFY(w->AGrid->commitCell(1, S::ColMark, "N"));
    // The reply to the coming question has to be set before the write, which asks it.
    msgs->answer(true);
    w->dxBarButton1Click();
    // Two messages: the question, then the success notice.
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->messages[0].text, QString("确定变更选中资料的发票号码和结帐日期吗？"));
    QCOMPARE(msgs->messages[0].icon, ui::MsgIcon::Question);
    QCOMPARE(msgs->last(), QString("发票号码及结帐日期成功变更。"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    QCOMPARE(f.stored("XC203001150001"), QString("FP-9|2030-03-01|2030-03-01"));
    // The list still shows FP-9 for this row, but the mark is read when writing, so number and
    // both dates keep their old values.
    QCOMPARE(f.stored("XC203001150002"), QString("|NULL|NULL"));
    // An unaudited delivery without receivable: its master row only.
    QCOMPARE(f.stored("XC203001150003"), QString("FP-9|2030-03-01|-"));
    QCOMPARE(f.stored("ST203001150001"), QString("|NULL|NULL"));
    // The list is not queried again.
    QCOMPARE(column(*w, S::ColNo).size(), 3);
}

void TstFrmInputSalesInvoice::writeReturn()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    // Set before listToday(), whose query reads the document type.
    w->edt_AppType->setCurrentIndex(1);
    listToday(*w);
    QCOMPARE(column(*w, S::ColNo), QStringList({"ST203001150001"}));
    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("edt_InvoiceNo")->setText("FP-R1");
        d->findChild<QPushButton *>("BitBtn1")->click();
    });
    // Accepted without touching the date, so the business date offered by the dialog is what gets
    // written.
    driver.onDialog([](QDialog *d) { d->findChild<QPushButton *>("BitBtn1")->click(); });
    w->dxbrbtn3Click();
    w->dxbrbtn4Click();
    QVERIFY(driver.done());
    // No answer is prepared here; the recorder's default reply lets the write go on.
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("发票号码及结帐日期成功变更。"));
    QCOMPARE(f.stored("ST203001150001"), QString("FP-R1|2030-01-15|2030-01-15"));
    // The delivery of the same customer and day must not be touched by writing a return.
    QCOMPARE(f.stored("XC203001150001"), QString("|NULL|NULL"));
}

void TstFrmInputSalesInvoice::writeRefusedOrCancelled()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    const QStringList before = f.all();
    // An empty list.
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("没有可供更改的资料！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // No marked row.
    listToday(*w);
    w->CheckBox4->click();
    msgs->clear();
    w->dxBarButton1Click();
    // Exactly one message, the refusal: with nothing marked, the question is not asked at all.
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("没有可供更改的资料！"));
    // Cancel at the question.
    w->CheckBox4->click();
    msgs->clear();
    msgs->answer(false);
    w->dxBarButton1Click();
    // The one message is the question itself; no success notice follows a refusal.
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(f.all(), before);
}

// The receivable of the second marked document cannot be written: the
// first document's changes go back too, and the reason is shown.
void TstFrmInputSalesInvoice::failingRowRollsBackAll()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    listToday(*w);
    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        d->findChild<QLineEdit *>("edt_InvoiceNo")->setText("FP-X");
        d->findChild<QPushButton *>("BitBtn1")->click();
    });
    w->dxbrbtn3Click();
    QVERIFY(driver.done());
    // Taken after the batch dialog, which changes the list only, so it is the state the rollback
    // has to restore.
    const QStringList before = f.all();
    // Lets the first update of a receivable through and fails the second, so the error comes when
    // the first document has already been changed inside the transaction.
    test::FailingTrigger fail(f.db, "CustomerAcceptTable", "UPDATE", 2);
    w->dxBarButton1Click();
    QVERIFY2(msgs->last().startsWith("批次变更过程中发生错误，错误原因为【"), qPrintable(msgs->last()));
    QVERIFY2(msgs->last().contains(fail.message()), qPrintable(msgs->last()));
    QVERIFY(msgs->last().endsWith("】。"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    // The failed write must not leave its transaction open, or the repeated write below would
    // start inside it.
    QVERIFY(!f.db.inTransaction());
    // Removed before the repeated write, which would otherwise run into the trigger again.
    fail.remove();
    QCOMPARE(f.all(), before);
    // The list keeps what the user set, so the write can be run again.
    QCOMPARE(column(*w, S::ColInvoiceNo), QStringList({"FP-X", "FP-X"}));
    w->dxBarButton1Click();
    QCOMPARE(msgs->last(), QString("发票号码及结帐日期成功变更。"));
    // No date was entered in the list, so the empty date cell leaves NULL in the delivery and in
    // its receivable.
    QCOMPARE(f.stored("XC203001150002"), QString("FP-X|NULL|NULL"));
}

// Column 2 only: a delivery opens the delivery form and a return the return
// form with the number, under the rights of those forms.
void TstFrmInputSalesInvoice::doubleClickOpensDocument()
{
    Fixture f;
    // A form that is not in the program yet is stood in for here.
    for (const QString form : {"FrmSales", "FrmSalesBackout"})
        if (!ui::ScreenRegistry::instance().contains(form))
            ui::ScreenRegistry::instance().add({form, "T" + form, ui::ScreenKind::MdiChild, [form](QWidget *) {
                                                    auto *w = new QWidget;
                                                    w->setObjectName(form);
                                                    return w;
                                                }});
    // Only the delivery right for now; the return right is held back for the refusal further down.
    f.user.grant("FrmSales");
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    listToday(*w);
    // A double-click on another column must open nothing.
    w->AGridDblClickCell(0, S::ColCustomerNo);
    QVERIFY(!ui::IsFormOpen("FrmSales"));
    w->AGridDblClickCell(1, S::ColNo);
    QWidget *sales = ui::findForm("FrmSales");
    QVERIFY(sales);
    QCOMPARE(sales->property("Hint").toString(), QString("XC203001150002"));
    // Open already: the number goes to the same window.
    w->AGridDblClickCell(0, S::ColNo);
    QCOMPARE(ui::findForm("FrmSales"), sales);
    QCOMPARE(sales->property("Hint").toString(), QString("XC203001150001"));
    sales->close();
    // The return form without its right.
    w->edt_AppType->setCurrentIndex(1);
    // The new type takes effect with this query; after it, row 0 is the return.
    w->BitBtn1Click();
    msgs->clear();
    w->AGridDblClickCell(0, S::ColNo);
    QCOMPARE(msgs->last(), QString("您不具备使用本程式的权限！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(!ui::IsFormOpen("FrmSalesBackout"));
    // The new right counts at the next double-click, without logging in again.
    f.user.grant("FrmSalesBackout");
    w->AGridDblClickCell(0, S::ColNo);
    QWidget *ret = ui::findForm("FrmSalesBackout");
    QVERIFY(ret);
    QCOMPARE(ret->property("Hint").toString(), QString("ST203001150001"));
    ret->close();
}

// Saves pictures of the screen and both dialogs for looking at. Apart from the date offered by the
// date dialog, it checks only that the files could be written.
void TstFrmInputSalesInvoice::pictures()
{
    Fixture f;
    auto w = test::showScreen<TFrmInputSalesInvoice>();
    w->chk_AppDate->setChecked(true);
    w->chk_Invoice->setChecked(false);
    w->BitBtn1Click();
    w->AGrid->commitCell(1, S::ColMark, "N");
    QVERIFY(w->grab().save(test::picturePath("kelvo_inputsalesinvoice.png")));
    // Both dialogs are locals with the screen as parent. Being declared after it, they are
    // destroyed first and take themselves off its list of children, so the screen does not delete
    // them again.
    TfrmChangeInvoiceNo a(w.get());
    a.show();
    // Set after show(), because showing the dialog empties the number box.
    a.edt_InvoiceNo->setText("FP-2030-0001");
    QVERIFY(a.grab().save(test::picturePath("kelvo_changeinvoiceno.png")));
    TfrmChangeEndDate b(w.get());
    b.show();
    QCOMPARE(b.edt_EndDate->date(), kToday);
    QVERIFY(b.grab().save(test::picturePath("kelvo_changeenddate.png")));
}

// The test class with its Q_OBJECT lives in this source file, so the generated moc code is
// included below, after the class is complete.
KELVO_TEST_MAIN(TstFrmInputSalesInvoice)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frminputsalesinvoice.moc"
