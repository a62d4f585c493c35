// KELVO_DB_TEST
// The movement ledger screen and its condition dialog. The ledger of the
// fixture, business date 2026-06-10:
//   2026-05-20 CR2605001 W1 A1 in 10     2026-06-02 XC2606001 W1 A1 out 3
//   2026-06-10 RK2606001 W1 A1 in 5      2026-06-05 CR2606002 W2 A1 in 4
//   2026-06-10 CR2606003 W1 A2 in 1      2026-06-03 RK2606009 W'1 A1 in 2
// Drill-down by the number's prefix, with a movement type's own prefix
// before the fixed ones but after "CR", "CT", "XC", "ST"; the period asked
// for an item (OK and Cancel); Tag 1 from a caller; the price columns
// hidden by cost method and ShowInPrice, also after the column settings
// and in export and print; the condition dialog's bound statement; a
// shortfall adjustment's row opens the document it corrects.
#include "pictures.h"
#include "platform/formopener.h"
#include "core/loginstate.h"
#include "db/database.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/frmgridset.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/frmsearchbase.h"
#include "report/frmreportselect.h"
#include "stock/frmfinditemmove.h"
#include "stock/frmfinditemmovecase.h"
#include "stockfixture.h"
#include "waits.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stock;

namespace {

// The login date of the tests. OpenForItem with FindMode 0 lists this one day, and the condition
// dialog starts on June 1 to June 10 because of it, so moving the date changes the expected lists
// throughout.
const QDate kToday(2026, 6, 10);

// Hidden under cost types 2 and 3 as well as under ShowInPrice. The field names must match the
// grid's, since priceColumns looks each one up with columnIndex and fails on -1.
const QStringList kInOutPrices = {"ItemMoveInUnitPrice", "ItemMoveInPrice", "ItemMoveOutUnitPrice", "ItemMoveOutPrice"};
// These stay visible under cost types 2 and 3; ShowInPrice set to true is what hides them,
// together with the four above.
const QStringList kBalancePrices = {"ItemMoveStocksUnitPrice", "ItemMoveStocksPrice", "ItemMoveInTaxPrice"};

// The document screens of the drill-down table; those this test does not
// link get a stand-in that only keeps the properties it is given.
const QStringList kTargets = {"FrmStockin", "FrmBackOut",      "FrmSales",      "FrmSalesBackout", "FrmInStocks",
                              "FrmOutStocks", "FrmCheckStocks", "FrmMoveStocks", "FrmSpeakfor",     "FrmDue",
                              "FrmQuotation", "FrmSalesSpeakfor", "FrmAccept",   "FrmOtherPayment", "FrmOtherAccept",
                              "FrmAccountMove", "FrmCost",      "FrmInOutStocks", "FrmAP",          "FrmAR"};

// Makes a statement comparable as text, whatever numbers its placeholders got: "WarehouseNo =
// :qp3" becomes "WarehouseNo = ?".
QString shape(const db::Sql &s)
{
    QString t = s.text;
    // The pattern takes all digits, so ":qp12" turns into one "?" and leaves no stray "2" behind.
    t.replace(QRegularExpression(QStringLiteral(":qp\\d+")), QStringLiteral("?"));
    return t;
}

// Keeps the order of the parameter list and drops the names. Together with shape() this checks
// which value stands behind which "?", so a swapped warehouse and item would show.
QStringList values(const db::Sql &s)
{
    QStringList v;
    for (const auto &p : s.params)
        v << p.second.toString();
    return v;
}

// Replaces the editor's text as typing does.
void typeInto(QLineEdit *e, const QString &text)
{
    // With everything selected, the first key replaces the old text instead of adding to it.
    e->selectAll();
    // keyClicks with an empty string would send no key and leave the old text standing, so
    // emptying the field takes a Backspace on the selection.
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, text);
}

}  // namespace

// Qt Test runs init and cleanup around each data row, so a row starts with the six movements of
// the fixture and without document windows left by the row before. The members t, user, msgs and
// dir used below come from the fixture base.
class TstFrmFindItemMove : public QObject, protected test::StockFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fromTheMenuTheListIsEmpty();
    void openForItem_data();
    void openForItem();
    void drillDown_data();
    void drillDown();
    void drillDownReusesTheOpenForm();
    void adjustmentOpensWhatItCorrects_data();
    void adjustmentOpensWhatItCorrects();
    void priceColumns_data();
    void priceColumns();
    void conditionStatement_data();
    void conditionStatement();
    void conditionDialogReplacesTheList();
    void sameSecondRowsStandInPostingOrder();
    void footerSumsNoBalance();
    void pictures();

private:
    void addMove(const QString &date, const QString &no, const QString &warehouse, const QString &item, double in,
                 double out);
    std::unique_ptr<TFrmFindItemMove> open();
    static QStringList numbersShown(TFrmFindItemMove &w);
};

void TstFrmFindItemMove::initTestCase()
{
    // Runs once for the whole program. A form that is already registered is skipped, so a linked
    // real screen keeps its own factory and is the one drillDown opens.
    for (const QString &form : kTargets) {
        if (ui::ScreenRegistry::instance().contains(form))
            continue;
        // The factory captures the name by value because it is called long after this loop has
        // ended. A plain QWidget declares no Hint, so setting it creates a dynamic property, which
        // the drill-down tests read back.
        ui::ScreenRegistry::instance().add({form, "T" + form, ui::ScreenKind::MdiChild, [form](QWidget *) -> QWidget * {
                                                auto *w = new QWidget;
                                                w->setObjectName(form);
                                                return w;
                                            }});
    }
}

// Each movement has line number 1 and unit price 2, so the amount is twice the quantity: 5 in
// gives an in amount of 10. The balance quantity and amount are 0 and the type is the same for
// issues too; tests that depend on these update the rows afterwards.
void TstFrmFindItemMove::addMove(const QString &date, const QString &no, const QString &warehouse, const QString &item,
                                 double in, double out)
{
    test::seedExec(t->db(), "Insert Into ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                 "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, "
                 "ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice, "
                 "ItemMoveInTaxPrice) Values (:d, :n, 1, :w, :i, '进货', :in, 2, :inp, :out, 2, :outp, 0, 2, 0, 0.5)",
                 {{"d", date}, {"n", no}, {"w", warehouse}, {"i", item}, {"in", in}, {"inp", in * 2}, {"out", out},
                  {"outp", out * 2}});
}

void TstFrmFindItemMove::init()
{
    // Must come first: it sets up the database that t->db() hands out on the next line.
    setUpStock("");
    auto &d = t->db();
    // The doubled quote is SQL's way of writing one, so the warehouse number stored is W'1. It
    // exists to show that a quote in a number is matched as a plain character.
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W''1', '引号仓')");
    addMove("2026-05-20", "CR2605001", "W1", "A1", 10, 0);
    addMove("2026-06-02", "XC2606001", "W1", "A1", 0, 3);
    addMove("2026-06-10", "RK2606001", "W1", "A1", 5, 0);
    addMove("2026-06-05", "CR2606002", "W2", "A1", 4, 0);
    addMove("2026-06-10", "CR2606003", "W1", "A2", 1, 0);
    addMove("2026-06-03", "RK2606009", "W'1", "A1", 2, 0);
}

void TstFrmFindItemMove::cleanup()
{
    // A check that fails returns from the test at once and may leave document windows open. They
    // would be found by the next row's findForm and fail its "nothing else opened" checks. The
    // inner loop repeats because several windows may carry one name.
    for (const QString &form : kTargets + QStringList{"FrmFindItemMove"})
        while (QWidget *w = ui::findForm(form))
            delete w;
    tearDownStock();
}

std::unique_ptr<TFrmFindItemMove> TstFrmFindItemMove::open()
{
    // The rights given here are for the ledger itself; the document forms need user->grant in the
    // test. The login is done before the screen is built, so the screen finds date and cost type
    // in place.
    LoginState &l = test::logInFor(*user, "FrmFindItemMove", FormRights::all(), kToday, dir.path());
    // Cost type 1 keeps all price columns visible. Tests that need another type log in themselves
    // instead of calling open().
    l.CostType = 1;
    return test::showScreen<TFrmFindItemMove>();
}

// Returns the numbers in grid order, so comparing with a literal list checks the sorting as well
// as the selection. fetchAll comes first so that rowCount covers the whole result.
QStringList TstFrmFindItemMove::numbersShown(TFrmFindItemMove &w)
{
    w.fetchAll();
    QStringList n;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
        n << w.DBGridEh1->value(r, "RelationNo").toString();
    return n;
}

// Registered under its form name; opened from the menu it lists nothing
// until a condition is set, and the toolbar is the ledger's.
void TstFrmFindItemMove::fromTheMenuTheListIsEmpty()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("FrmFindItemMove");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmFindItemMove"));
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmFindItemMove"));
    QCOMPARE(w->windowTitle(), QString("库存异动查询"));
    QCOMPARE(numbersShown(*w), QStringList());
    QStringList bar;
    // Hidden actions and separators are left out, so the list is what the user sees, from left to
    // right. A reordered button fails the comparison as much as a missing one.
    for (QAction *a : w->BarManager->actions())
        if (a->isVisible() && !a->isSeparator())
            bar << a->text();
    QCOMPARE(bar, QStringList({"查看明细", "条件设置", "复合查询", "栏位设置", "列印", "导出", "退出"}));
    QVERIFY(!w->openDocument());  // an empty list opens nothing, silently
    QVERIFY(msgs->messages.isEmpty());
    // 查询 without a 查询字段 on the empty opening list says how to fill it.
    w->Combobox1->setCurrentIndex(-1);
    // The message belongs to the opening state. Once a condition has run, the same click reads the
    // list again without a word, as conditionDialogReplacesTheList checks.
    w->SpeedButton1Click();
    QCOMPARE(msgs->messages.size(), 1);
    QVERIFY2(msgs->last().contains("查询字段") && msgs->last().contains("条件设置"), qPrintable(msgs->last()));
    QCOMPARE(numbersShown(*w), QStringList());
}

// The stock query's call: Tag 1, FindMode 1, warehouse and item, OpenForItem.
void TstFrmFindItemMove::openForItem_data()
{
    QTest::addColumn<bool>("shownFirst");  // false: the stock query's order, OpenForItem before the show
    QTest::addColumn<int>("findMode");
    QTest::addColumn<QString>("answer");  // the date dialog: "ok" (June 1 to 9), "cancel", "" (not asked)
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("again");  // after XC2606002 (June 8) and RK2606002 (June 10) came
    // From June 1 to 9 only XC2606001 (June 2) of W1 and A1 qualifies: CR2605001 is of May 20 and
    // RK2606001 of June 10. Of the two rows added later, XC2606002 (June 8) falls inside and
    // RK2606002 (June 10) outside.
    const QStringList period{"XC2606001"}, periodAgain{"XC2606001", "XC2606002"};
    QTest::newRow("period given") << true << 1 << "ok" << period << periodAgain;
    QTest::newRow("period given before the window shows") << false << 1 << "ok" << period << periodAgain;
    // Cancel does not call the listing off: it drops the period and keeps warehouse and item, so
    // the May row appears too. In the second list XC2606002 stands before RK2606001 by its date,
    // although it was inserted last.
    QTest::newRow("period cancelled: every date")
        << true << 1 << "cancel" << QStringList{"CR2605001", "XC2606001", "RK2606001"}
        << QStringList{"CR2605001", "XC2606001", "XC2606002", "RK2606001", "RK2606002"};
    // With FindMode 0 the warehouse and item set on the form do not narrow the list, hence
    // CR2606003 of item A2. In the second list RK2606002 stands before it because item sorts ahead
    // of number.
    QTest::newRow("no preset: the business date") << true << 0 << "" << QStringList{"RK2606001", "CR2606003"}
                                                  << QStringList{"RK2606001", "RK2606002", "CR2606003"};
}

void TstFrmFindItemMove::openForItem()
{
    QFETCH(bool, shownFirst);
    QFETCH(int, findMode);
    QFETCH(QString, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, again);
    std::unique_ptr<TFrmFindItemMove> w;
    if (shownFirst) {
        w = open();
    } else {
        // Logs in as open() does but only constructs the window, so that OpenForItem runs while it
        // is still hidden.
        test::logInFor(*user, "FrmFindItemMove", FormRights::all(), kToday, dir.path()).CostType = 1;
        w = std::make_unique<TFrmFindItemMove>();
    }
    // The answers are queued before OpenForItem is called, because the date dialog comes up and is
    // answered inside that call.
    test::DialogDriver driver;
    if (answer == "ok")
        driver.onDialog([](QDialog *d) {
            auto *dlg = qobject_cast<query::TfrmFindLSCase *>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QString("日期条件"));
            dlg->DateTimePicker1->setDate(QDate(2026, 6, 1));
            dlg->DateTimePicker2->setDate(QDate(2026, 6, 9));
            dlg->BitBtn1->click();
        });
    else if (answer == "cancel")
        driver.reject();
    // Tag, FindMode, warehouse and item have to be set before OpenForItem, which reads them. It
    // also takes the Tag back to 0, as checked further down; a Tag left at 1 would ask for one
    // more run.
    w->setProperty("Tag", 1);
    w->FindMode = findMode;
    w->WarehouseNo = "W1";
    w->ItemNo = "A1";
    w->OpenForItem();
    if (!shownFirst) {
        w->resize(1100, 680);
        w->show();  // asks nothing more, lists the same rows
    }
    QVERIFY(driver.done());
    QCOMPARE(numbersShown(*w), shown);
    QCOMPARE(w->property("Tag").toInt(), 0);

    // Tag 1 from a caller runs the same condition again, and only that.
    addMove("2026-06-08", "XC2606002", "W1", "A1", 0, 1);
    addMove("2026-06-10", "RK2606002", "W1", "A1", 1, 0);
    // The request is served later, from the event loop, so the test polls until the Tag is back at
    // 0. The rows were added before it was set, so the new run has to find them.
    w->setProperty("Tag", 1);
    QTRY_COMPARE_WITH_TIMEOUT(w->property("Tag").toInt(), 0, test::kWorkWaitMs);
    QVERIFY(driver.done());  // no second date dialog
    QCOMPARE(numbersShown(*w), again);
}

void TstFrmFindItemMove::drillDown_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("inNote");   // a stock-in movement type with this prefix
    QTest::addColumn<QString>("outNote");  // a stock-out movement type with this prefix
    QTest::addColumn<QString>("target");   // the form the rule chooses (empty: none)
    QTest::addColumn<bool>("right");       // the user may use the target
    QTest::newRow("CR") << "CR2606001" << "" << "" << "FrmStockin" << true;
    // The same number as in the row above, now with an out-type that claims "CR" as well. The
    // target must stay FrmStockin; if the movement types were asked first it would be
    // FrmOutStocks.
    QTest::newRow("CR before an out-type's CR") << "CR2606001" << "" << "CR" << "FrmStockin" << true;
    QTest::newRow("CT") << "CT2606001" << "" << "" << "FrmBackOut" << true;
    QTest::newRow("XC") << "XC2606001" << "" << "" << "FrmSales" << true;
    QTest::newRow("ST before an in-type's ST") << "ST2606001" << "ST" << "" << "FrmSalesBackout" << true;
    QTest::newRow("RK") << "RK2606001" << "" << "" << "FrmInStocks" << true;
    // Compare with the plain PD row below: without the movement type the number goes to
    // FrmCheckStocks, with it to FrmInStocks. This pins the movement types ahead of the later
    // fixed prefixes.
    QTest::newRow("in-type's prefix beats PD") << "PD2606001" << "PD" << "" << "FrmInStocks" << true;
    QTest::newRow("out-type's prefix") << "BF2606001" << "" << "BF" << "FrmOutStocks" << true;
    QTest::newRow("CK") << "CK2606001" << "" << "" << "FrmOutStocks" << true;
    QTest::newRow("PD") << "PD2606001" << "" << "" << "FrmCheckStocks" << true;
    QTest::newRow("DB") << "DB2606001" << "" << "" << "FrmMoveStocks" << true;
    QTest::newRow("CB") << "CB2606001" << "" << "" << "FrmCost" << true;
    QTest::newRow("CZ") << "CZ2606001" << "" << "" << "FrmInOutStocks" << true;
    QTest::newRow("SB: the quotation") << "SB2606001" << "" << "" << "FrmQuotation" << true;
    QTest::newRow("XD") << "XD2606001" << "" << "" << "FrmAR" << true;
    // An empty target with the right given means that nothing opens and that no message about
    // missing rights appears either.
    QTest::newRow("BJ opens nothing") << "BJ2606001" << "" << "" << "" << true;
    QTest::newRow("an advance opens nothing") << "JZ2606001" << "" << "" << "" << true;
    QTest::newRow("opening balance") << "0000000001" << "" << "" << "" << true;
    // The target is still named, because the prefix rule does not look at rights; the refusal
    // comes when the form is to be opened.
    QTest::newRow("no right") << "CR2606001" << "" << "" << "FrmStockin" << false;
    QTest::newRow("no right for the in-type's form") << "PD2606001" << "PD" << "" << "FrmInStocks" << false;
}

void TstFrmFindItemMove::drillDown()
{
    QFETCH(QString, number);
    QFETCH(QString, inNote);
    QFETCH(QString, outNote);
    QFETCH(QString, target);
    QFETCH(bool, right);
    auto &d = t->db();
    // Leaves the row under test as the only one, so it is the current row when the action runs. It
    // is dated on the business date, which is what OpenForItem lists without a preset.
    test::seedExec(d, "Delete From ItemMoveTable");
    addMove("2026-06-10", number, "W1", "A1", 1, 0);
    if (!inNote.isEmpty())
        test::seedExec(d, "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '借入', :n)", {{"n", inNote}});
    if (!outNote.isEmpty())
        test::seedExec(d, "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('出库', '借出', :n)", {{"n", outNote}});
    test::DialogDriver driver;  // a dialog of a document form would be rejected and counted
    auto w = open();
    // Every other document form may be used; the target only with the right.
    for (const QString &form : kTargets)
        if (form != target || right)
            user->grant(form);
    // No FindMode or item is set, so no date dialog comes up; one that did would be counted by the
    // driver and fail the last check.
    w->OpenForItem();
    QCOMPARE(numbersShown(*w), QStringList{number});
    // Asks for the rule's answer apart from opening anything. It must hold in the rows without the
    // right too, which separates a wrong choice of form from a refusal.
    QCOMPARE(TFrmFindItemMove::targetForm(d, number), target);

    // Despite its name this action opens the document of the current row; nothing is deleted.
    w->DeleteButton->trigger();
    QCoreApplication::processEvents();
    // Goes through all document forms, not just the target, so a second window opened by mistake
    // is caught. With an empty target the first branch is never taken and every form must be
    // absent.
    for (const QString &form : kTargets) {
        QWidget *opened = ui::findForm(form);
        if (form == target && right) {
            QVERIFY2(opened, qPrintable(form));
            // Hint is how the ledger hands the document number to the form it opens.
            QCOMPARE(opened->property("Hint").toString(), number);
        } else {
            QVERIFY2(!opened, qPrintable(form));
        }
    }
    if (right) {
        QVERIFY2(!msgs->has("您不具备使用本程式的权限！"), qPrintable(msgs->last()));
    } else {
        QCOMPARE(msgs->last(), QString("您不具备使用本程式的权限！"));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    }
    // No answers were queued, so a single dialog raised on the way is enough to fail here.
    QCOMPARE(driver.unexpected(), 0);
}

// A second row of the same kind goes to the form already open: Tag 1 and
// the new number; a double click does what "查看明细" does.
void TstFrmFindItemMove::drillDownReusesTheOpenForm()
{
    auto w = open();
    for (const QString &form : kTargets)
        user->grant(form);
    w->FindMode = 1;
    w->WarehouseNo = "W1";
    w->ItemNo = "A1";
    test::DialogDriver driver;
    // Cancelling the period lists all dates, which brings CR2605001 of May 20 in as row 0, the
    // first document to open.
    driver.reject();
    w->OpenForItem();
    QCOMPARE(numbersShown(*w), QStringList({"CR2605001", "XC2606001", "RK2606001"}));
    w->DBGridEh1->setCurrentRow(0);
    QVERIFY(w->openDocument());
    QWidget *first = ui::findForm("FrmStockin");
    QVERIFY(first);
    // Another number with the prefix CR, so it leads to the form that is already open. It has to
    // be in the ledger before the Tag asks for the list again.
    addMove("2026-06-10", "CR2606777", "W1", "A1", 1, 0);
    w->setProperty("Tag", 1);
    QTRY_COMPARE_WITH_TIMEOUT(numbersShown(*w).size(), 4, test::kWorkWaitMs);
    // The row is looked up by number because the new movement shares its date with RK2606001, and
    // its place among them is not the point here.
    w->DBGridEh1->setCurrentRow(numbersShown(*w).indexOf("CR2606777"));
    QCOMPARE(w->DBGridEh1->currentValue("RelationNo").toString(), QString("CR2606777"));
    emit w->DBGridEh1->rowDoubleClicked(w->DBGridEh1->currentRow());
    QCoreApplication::processEvents();
    // Comparing the pointers shows that the window was reused; a second FrmStockin could carry the
    // right Hint and still be wrong.
    QCOMPARE(ui::findForm("FrmStockin"), first);
    QCOMPARE(first->property("Hint").toString(), QString("CR2606777"));
    QVERIFY(driver.done());
}

// A shortfall adjustment's row carries the covering document's number, '-',
// and the corrected one's: a double click on it (with the mouse, as a
// clerk does) opens the document it corrects.
void TstFrmFindItemMove::adjustmentOpensWhatItCorrects_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("hint");
    // The part before the '-' starts with CR and would lead to FrmStockin. The expected form and
    // Hint come from the part after it: XC2606001, so FrmSales.
    QTest::newRow("against a delivery") << "CR2606004-XC2606001" << "FrmSales" << "XC2606001";
    QTest::newRow("against another issue") << "RK2606001-CK2606002" << "FrmOutStocks" << "CK2606002";
    // Both numbers are longer here, so the split has to follow the '-' and not a fixed length.
    QTest::newRow("numbered per day") << "CR260610001-XC260603002" << "FrmSales" << "XC260603002";
}

void TstFrmFindItemMove::adjustmentOpensWhatItCorrects()
{
    QFETCH(QString, number);
    QFETCH(QString, target);
    QFETCH(QString, hint);
    // An adjustment moves no goods: its quantity is 0 and the row carries only an amount, here
    // -7.5. The note repeats the corrected number, which makes it long enough to test the column
    // width.
    test::seedExec(t->db(), "Insert Into ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                            "MoveCase, MoveNote, ItemMoveOutQuantity, ItemMoveOutPrice) Values ('2026-06-10', :n, 1, "
                            "'W1', 'A1', '出库', '成本调整', :note, 0, -7.5)",
                   {{"n", number}, {"note", "欠库出库【" + hint + "】第1项的成本调整"}});
    auto w = open();
    for (const QString &form : kTargets)
        user->grant(form);
    w->FindMode = 1;
    w->WarehouseNo = "W1";
    w->ItemNo = "A1";
    test::DialogDriver driver;
    driver.reject();
    w->OpenForItem();
    // indexOf gives -1 when the row is not listed; the check below stops the test before that
    // reaches the model index.
    const int row = numbersShown(*w).indexOf(number);
    QVERIFY(row >= 0);
    QTableView *view = w->DBGridEh1->view();
    const QModelIndex cell = view->model()->index(row, 0);
    // The click goes to a point in the viewport, so the cell must be scrolled into view first;
    // otherwise the point could lie outside the visible area and hit nothing.
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    // A real double click begins with a single one. The row must be current afterwards, which the
    // RelationNo check below confirms.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QCOMPARE(w->DBGridEh1->currentValue("RelationNo").toString(), number);
    // The number and the note name both documents and are read whole.
    for (const QString field : {"RelationNo", "MoveNote"}) {
        const int c = w->DBGridEh1->columnIndex(field);
        QVERIFY(c >= 0);
        const QString text = w->DBGridEh1->currentValue(field).toString();
        // The column must be at least as wide as the text in the view's own font plus 4 pixels, or
        // the number would be cut off on screen.
        QVERIFY2(view->columnWidth(c) >= view->fontMetrics().horizontalAdvance(text) + 4,
                 qPrintable(field + ": " + QString::number(view->columnWidth(c))));
    }
    QVERIFY(w->grab().save(test::picturePath("ledger-" + hint + ".png")));
    QWidget *opened = ui::findForm(target);
    QVERIFY2(opened, qPrintable(target));
    QCOMPARE(opened->property("Hint").toString(), hint);
    // Also rules out the covering document's form, for example FrmStockin for CR2606004-XC2606001.
    for (const QString &form : kTargets)
        if (form != target)
            QVERIFY2(!ui::findForm(form), qPrintable(form));
    QVERIFY(driver.done());
}

void TstFrmFindItemMove::priceColumns_data()
{
    QTest::addColumn<int>("costType");
    QTest::addColumn<bool>("showInPrice");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("moving average") << 1 << false << QStringList();
    // Under types 2 and 3 only the prices of the single movements disappear; the three balance
    // columns stay.
    QTest::newRow("monthly average") << 2 << false << kInOutPrices;
    QTest::newRow("fixed cost") << 3 << false << kInOutPrices;
    // ShowInPrice set to true hides the prices, seven columns in all, even under cost type 1,
    // which by itself hides none.
    QTest::newRow("moving average, no purchase prices") << 1 << true << kInOutPrices + kBalancePrices;
    QTest::newRow("monthly average, no purchase prices") << 2 << true << kInOutPrices + kBalancePrices;
}

// Hidden when shown, still hidden after "栏位设置" ticks every column, left
// out of the quick-search fields, the export and the report data.
void TstFrmFindItemMove::priceColumns()
{
    QFETCH(int, costType);
    QFETCH(bool, showInPrice);
    QFETCH(QStringList, hidden);
    // Does not use open(), which fixes cost type 1. Both settings are in place before the screen
    // is created, since the columns are checked as soon as it is shown.
    LoginState &l = test::logInFor(*user, "FrmFindItemMove", FormRights::all(), kToday, dir.path());
    l.CostType = costType;
    l.ShowInPrice = showInPrice;
    auto w = test::showScreen<TFrmFindItemMove>();
    w->OpenForItem();
    QCOMPARE(numbersShown(*w).size(), 2);

    const QStringList prices = kInOutPrices + kBalancePrices;
    // The two quantity columns are never in the hidden list and so prove that not everything is
    // hidden. A failing check returns from the lambda only; the test is marked as failed but runs
    // on.
    auto check = [&](const char *when) {
        for (const QString &f : prices + QStringList{"ItemMoveInQuantity", "ItemMoveStocksQuantity"}) {
            const int c = w->DBGridEh1->columnIndex(f);
            QVERIFY2(c >= 0, qPrintable(f));
            QVERIFY2(w->DBGridEh1->column(c).visible == !hidden.contains(f), qPrintable(f + " " + when));
        }
    };
    check("when shown");

    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        auto *g = qobject_cast<ui::TFrmGridSet *>(d);
        QVERIFY(g);
        QVERIFY(g->AGrid->rowCount() > 0);
        // Ticks the hidden price columns as well, wherever the dialog lists them. The settings
        // must not bring back what the login forbids.
        for (int r = 0; r < g->AGrid->rowCount(); ++r)
            g->AGrid->item(r, 0)->setCheckState(Qt::Checked);
        g->BitBtn1->click();
    });
    w->dxBarButton1->trigger();
    QVERIFY(driver.done());
    check("after 栏位设置");

    for (int i = 0; i < w->Combobox1->count(); ++i)
        QVERIFY2(!hidden.contains(w->Combobox1->itemData(i).toString()), qPrintable(w->Combobox1->itemText(i)));
    // Without this an empty field list would pass the loop above.
    QVERIFY(w->Combobox1->findData("ItemMoveInQuantity") >= 0);

    // Export: the title row holds the shown columns only.
    QStringList titlesShown, titlesHidden;
    // The export and the report know a column by its title, not its field name, so the expected
    // fields are translated first.
    for (const QString &f : prices) {
        const QString title = w->DBGridEh1->column(w->DBGridEh1->columnIndex(f)).title;
        (hidden.contains(f) ? titlesHidden : titlesShown) << title;
    }
    // The file is opened under the name returned, not the one passed in. Format 2 gives text that
    // is read below as comma-separated.
    const QString file = w->exportToFile(dir.filePath("ledger"), 2);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Removing the quotes and splitting at commas is enough as long as no column title contains a
    // comma itself.
    const QStringList head = QString::fromUtf8(csv.readLine()).trimmed().remove('"').split(',');
    for (const QString &title : titlesShown)
        QVERIFY2(head.contains(title), qPrintable(title));
    for (const QString &title : titlesHidden)
        QVERIFY2(!head.contains(title), qPrintable(title));

    // Print: the report manager gets the rows without the hidden columns.
    QStringList reportColumns;
    // Starts at -1, so a handler that never ran cannot be taken for a report with rows.
    int reportRows = -1;
    // The model is read inside the handler, while the dialog is open. Rejecting it afterwards ends
    // the action without printing.
    driver.onDialog([&](QDialog *d) {
        auto *r = qobject_cast<report::TFrmReportSelect *>(d);
        QVERIFY(r && r->MasterQuery);
        reportRows = r->MasterQuery->rowCount();
        for (int c = 0; c < r->MasterQuery->columnCount(); ++c)
            reportColumns << r->MasterQuery->headerData(c, Qt::Horizontal).toString();
        d->reject();
    });
    w->PrintButton->trigger();
    QVERIFY(driver.done());
    QCOMPARE(reportRows, 2);
    // The settings dialog has ticked all columns by now, so just the forbidden ones may be
    // missing: under cost type 2 the report has four columns fewer than the grid.
    QCOMPARE(reportColumns.size(), w->DBGridEh1->columnCount() - hidden.size());
    for (const QString &title : titlesShown)
        QVERIFY2(reportColumns.contains(title), qPrintable(title));
    for (const QString &title : titlesHidden)
        QVERIFY2(!reportColumns.contains(title), qPrintable(title));
}

void TstFrmFindItemMove::conditionStatement_data()
{
    QTest::addColumn<QString>("presetWarehouse");
    QTest::addColumn<QString>("presetItem");
    // An empty text cannot mean "not touched", because emptying the field is a case of its own.
    QTest::addColumn<QString>("typedWarehouse");  // "-": not touched
    QTest::addColumn<QString>("typedItem");
    QTest::addColumn<QString>("terms");           // the terms after the period
    QTest::addColumn<QStringList>("bound");       // after the two dates
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("message");
    const QString both = " And (WarehouseNo = ?) And (ItemNo = ?)";
    QTest::newRow("warehouse and item of the ledger")
        << "W1" << "A1" << "-" << "-" << both << QStringList{"W1", "A1"} << QStringList{"XC2606001", "RK2606001"} << "";
    // Neither term is added, so the period alone selects: all warehouses and items from June 1 to
    // 10, without CR2605001 of May 20.
    QTest::newRow("nothing given") << "" << "" << "-" << "-" << "" << QStringList()
                                   << QStringList{"XC2606001", "RK2606001", "CR2606003", "CR2606002", "RK2606009"}
                                   << "";
    QTest::newRow("item only") << "" << "A2" << "-" << "-" << " And (ItemNo = ?)" << QStringList{"A2"}
                               << QStringList{"CR2606003"} << "";
    // Emptying the field removes the preset: the W1 term is gone and A1 is found in W2 and W'1
    // too.
    QTest::newRow("warehouse emptied by the user") << "W1" << "A1" << "" << "-" << " And (ItemNo = ?)"
                                                   << QStringList{"A1"}
                                                   << QStringList{"XC2606001", "RK2606001", "CR2606002", "RK2606009"}
                                                   << "";
    QTest::newRow("a quote typed is a character") << "W1" << "" << "W'1" << "-" << " And (WarehouseNo = ?)"
                                                  << QStringList{"W'1"} << QStringList{"RK2606009"} << "";
    // The text matches no item, so the user is warned, no item term is added and the text appears
    // nowhere in the statement or its values. The list is that of the period alone.
    QTest::newRow("a quote that names nothing") << "" << "" << "-" << "A1' Or '1'='1" << "" << QStringList()
                                                << QStringList{"XC2606001", "RK2606001", "CR2606003", "CR2606002",
                                                               "RK2606009"}
                                                << "商品资料录入有误，请您重新录入。";
    // A preset that does not exist is dropped without a message, unlike the same mistake typed by
    // the user in the next row.
    QTest::newRow("unknown preset warehouse") << "W9" << "A1" << "-" << "-" << " And (ItemNo = ?)"
                                              << QStringList{"A1"}
                                              << QStringList{"XC2606001", "RK2606001", "CR2606002", "RK2606009"}
                                              << "";
    QTest::newRow("unknown warehouse typed") << "" << "A2" << "W7" << "-" << " And (ItemNo = ?)" << QStringList{"A2"}
                                             << QStringList{"CR2606003"} << "仓库资料录入有误，请您重新录入。";
}

void TstFrmFindItemMove::conditionStatement()
{
    QFETCH(QString, presetWarehouse);
    QFETCH(QString, presetItem);
    QFETCH(QString, typedWarehouse);
    QFETCH(QString, typedItem);
    QFETCH(QString, terms);
    QFETCH(QStringList, bound);
    QFETCH(QStringList, found);
    QFETCH(QString, message);
    test::logInFor(*user, "FrmFindItemMove", FormRights::all(), kToday, dir.path());
    // Shown with show() instead of exec(), so the test goes on and can work the fields directly.
    // The presets are set before that, because the fields are already filled when the dialog
    // appears.
    TfrmFindItemMoveCase dlg;
    dlg.WarehouseNo = presetWarehouse;
    dlg.ItemNo = presetItem;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("条件查询"));
    QCOMPARE(dlg.DateTimePicker1->date(), QDate(2026, 6, 1));
    QCOMPARE(dlg.DateTimePicker2->date(), kToday);
    if (presetWarehouse == "W1") {
        QCOMPARE(dlg.edt_WarehouseNo->text(), QString("总仓"));
        // The field shows the name at rest and the number while it is edited; leaving it unchanged
        // must find the same warehouse again.
        dlg.lookupEnter(dlg.edt_WarehouseNo);
        QCOMPARE(dlg.edt_WarehouseNo->text(), QString("W1"));  // the number, for editing
        QVERIFY(dlg.lookupExit(dlg.edt_WarehouseNo));
        QCOMPARE(dlg.edt_WarehouseNo->text(), QString("总仓"));
    }
    for (auto [e, typed] : {std::pair{dlg.edt_WarehouseNo, typedWarehouse}, std::pair{dlg.edt_ItemNo, typedItem}}) {
        if (typed == "-")
            continue;
        dlg.lookupEnter(e);
        typeInto(e, typed);
        // The number found earlier must not outlive the text it belonged to, or a changed field
        // could still search for the old warehouse. lookupExit then looks the new text up.
        QCOMPARE(TfrmFindItemMoveCase::keptNumber(e), QString());  // typing drops the number found
        dlg.lookupExit(e);
    }
    if (message.isEmpty()) {
        QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    } else {
        QCOMPARE(msgs->last(), message);
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    }
    // OK is accepted even after a warning: the field that could not be resolved simply adds no
    // term.
    dlg.BitBtn1->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(shape(dlg.SQL), "Select * From ItemMoveView1 Where (ItemMoveDate Between ? And ?)" + terms +
                                 " Order by WarehouseNo,ItemNo,ItemMoveDate,ItemMoveWorkDate,ItemMovePostNo,"
                                 "MoveType,RelationNo");
    // The two dates come first, then warehouse and item in the order of the terms. With both given
    // the values are 2026-06-01, 2026-06-10, W1, A1.
    QCOMPARE(values(dlg.SQL), QStringList({"2026-06-01", "2026-06-10"}) + bound);
    QStringList numbers;
    // Running the statement as the dialog built it shows that the text and the bound values fit
    // the view, which the comparisons above cannot.
    QSqlQuery q = t->db().exec(dlg.SQL.text, dlg.SQL.params);
    while (q.next())
        numbers << db::val(q, "RelationNo").toString();
    // The order of warehouses "W'1" and "W1" is the collation's.
    numbers.sort();
    found.sort();
    QCOMPARE(numbers, found);
}

// "条件设置" starts on the ledger's warehouse and item; OK replaces the
// list, Cancel keeps it.
void TstFrmFindItemMove::conditionDialogReplacesTheList()
{
    auto w = open();
    w->WarehouseNo = "W1";
    w->ItemNo = "A1";
    test::DialogDriver driver;
    // The two answers are used in the order queued: the first trigger gets OK with the start moved
    // to May 1, the second gets Cancel.
    driver.onDialog([](QDialog *d) {
        auto *dlg = qobject_cast<TfrmFindItemMoveCase *>(d);
        QVERIFY(dlg);
        QCOMPARE(dlg->edt_WarehouseNo->text(), QString("总仓"));
        QCOMPARE(dlg->edt_ItemNo->text(), QString("螺丝"));
        dlg->DateTimePicker1->setDate(QDate(2026, 5, 1));
        dlg->BitBtn1->click();
    });
    driver.reject();
    w->dxBarButton7->trigger();
    // The list may still be loading when the trigger returns, so its rows are read after this
    // wait.
    QVERIFY(test::waitUntilOpened(*w));
    QCOMPARE(numbersShown(*w), QStringList({"CR2605001", "XC2606001", "RK2606001"}));
    w->dxBarButton7->trigger();
    QVERIFY(driver.done());
    QCOMPARE(numbersShown(*w), QStringList({"CR2605001", "XC2606001", "RK2606001"}));
    // 查询 without a 查询字段 runs the shown statement again, as the stock
    // query does: the same list, read anew.
    addMove("2026-06-10", "RK2606002", "W1", "A1", 1, 0);
    // No field is chosen, so the click has no search of its own to run. RK2606002 was added just
    // before and appears only if the database is read again.
    w->Combobox1->setCurrentIndex(-1);
    msgs->clear();
    w->SpeedButton1Click();
    QVERIFY(test::waitUntilOpened(*w));
    QVERIFY(msgs->messages.isEmpty());
    QCOMPARE(numbersShown(*w), QStringList({"CR2605001", "XC2606001", "RK2606001", "RK2606002"}));
}

// Rows of one date and one entry second stand in the order they were
// posted, whatever their numbers and movement types, in the window's own
// list and in the condition dialog's statement; so the running balance
// reads in order.
void TstFrmFindItemMove::sameSecondRowsStandInPostingOrder()
{
    auto &d = t->db();
    // The last figure is the posting number. The order posted, CK, XC, DB, RK, differs from the
    // order inserted, from the order by number (CK, DB, RK, XC) and from a grouping by movement
    // type, so none of these can pass for it.
    const QList<std::tuple<QString, double, double, int>> rows = {
        {"DB2606001", 4, 0, 3}, {"XC2606005", 0, 2, 2}, {"RK2606007", 1, 0, 4}, {"CK2606001", 0, 1, 1}};
    for (const auto &[no, in, out, post] : rows) {
        addMove("2026-06-10", no, "W1", "A1", in, out);
        test::seedExec(d, "Update ItemMoveTable Set ItemMoveWorkDate = '2026-06-10 09:30:00', ItemMovePostNo = :p, "
               "MoveType = :t Where RelationNo = :n",
               {{"p", post}, {"t", in > 0 ? QString("入库") : QString("出库")}, {"n", no}});
    }
    const QStringList posted{"CK2606001", "XC2606005", "DB2606001", "RK2606007"};
    // The fixture has other rows on June 10, which share neither the entry second nor these
    // numbers. They are taken out; the rest keep their order.
    const auto ofThatSecond = [&](QStringList numbers) {
        numbers.removeIf([&](const QString &n) { return !posted.contains(n); });
        return numbers;
    };

    auto w = open();
    w->FindMode = 0;
    w->WarehouseNo = "W1";
    w->ItemNo = "A1";
    w->OpenForItem();
    QCOMPARE(ofThatSecond(numbersShown(*w)), posted);
    QVERIFY(w->grab().save(test::picturePath("kelvo_FrmFindItemMove_posting_order.png")));

    // The dialog builds its own statement, so the order is checked there separately from the
    // window's list.
    TfrmFindItemMoveCase dlg;
    dlg.WarehouseNo = "W1";
    dlg.ItemNo = "A1";
    dlg.show();
    dlg.BitBtn1->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QStringList numbers;
    QSqlQuery q = d.exec(dlg.SQL.text, dlg.SQL.params);
    while (q.next())
        numbers << db::val(q, "RelationNo").toString();
    QCOMPARE(ofThatSecond(numbers), posted);
}

// The screen with an item's movements and the condition dialog, for a
// person to look at.
// The footer adds up what came in and went out; the balance after each row
// is a running figure, so its columns have no sum, also after "栏位设置".
void TstFrmFindItemMove::footerSumsNoBalance()
{
    // addMove stores a balance of 0. With 7 and 14 in each row a footer that did add them up would
    // show a figure.
    test::seedExec(t->db(), "UPDATE ItemMoveTable SET ItemMoveStocksQuantity = 7, ItemMoveStocksPrice = 14");
    auto w = open();
    w->OpenForItem();
    QCOMPARE(numbersShown(*w).size(), 2);
    auto footer = [&](const QString &field) { return w->DBGridEh1->footerText(w->DBGridEh1->columnIndex(field)); };
    auto check = [&](const char *when) {
        // The two rows of the business date came in at 5 and 1 pieces for 2 each: 10 + 2 = 12.00.
        // A footer that is empty throughout would fail here.
        QCOMPARE(footer("ItemMoveInPrice"), QStringLiteral("12.00"));
        for (const QString &f : QStringList{"ItemMoveStocksQuantity", "ItemMoveStocksUnitPrice", "ItemMoveStocksPrice"}) {
            QVERIFY2(w->DBGridEh1->columnIndex(f) >= 0, qPrintable(f));
            QVERIFY2(footer(f).isEmpty(), qPrintable(f + " " + when + ": " + footer(f)));
        }
    };
    check("when shown");
    test::DialogDriver driver;
    driver.onDialog([](QDialog *d) {
        auto *g = qobject_cast<ui::TFrmGridSet *>(d);
        QVERIFY(g);
        // Confirms the settings unchanged; applying them must not give the balance columns a sum.
        g->BitBtn1->click();
    });
    w->dxBarButton1->trigger();
    QVERIFY(driver.done());
    check("after 栏位设置");
}

void TstFrmFindItemMove::pictures()
{
    auto w = open();
    w->FindMode = 1;
    w->WarehouseNo = "W1";
    w->ItemNo = "A1";
    test::DialogDriver driver;
    // Cancels the period, so the picture shows the movements of A1 in W1 on all dates.
    driver.reject();
    w->OpenForItem();
    QVERIFY(w->grab().save(test::picturePath("find27-ledger.png")));
    TfrmFindItemMoveCase dlg;
    dlg.WarehouseNo = "W1";
    dlg.ItemNo = "A1";
    dlg.show();
    // The check is that the file could be written; what the picture shows is compared with
    // nothing.
    QVERIFY(dlg.grab().save(test::picturePath("find27-case.png")));
}

KELVO_TEST_MAIN(TstFrmFindItemMove)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmfinditemmove.moc"
