// KELVO_DB_TEST
// The business history FrmFindLS: the business date's documents on opening,
// the kind filter on the rows held (and on a new period's), the date dialog
// (Cancel changes nothing), the document a row opens by its number (movement
// types' prefixes first, "BJ" and "SB" the quotation, "JZ", "HK" and other
// numbers nothing), the StarShow box and the start-up.
#include "pictures.h"
#include "app/startup.h"
#include "core/assemblydoc.h"
#include "core/businesshistory.h"
#include "core/cashdocs.h"
#include "core/documentdesc.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "core/inifile.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "documentstandins.h"
#include "fixtures.h"
#include "dialogdriver.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "query/frmfindls.h"
#include "querybase/frmsearchbase.h"
#include "queryfixture.h"
#include "testdb.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QToolBar>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// The business date init() logs in on; of the documents it adds, those dated this day are the ones
// a newly opened window lists.
const QDate kDay(2024, 3, 15);

const QStringList kForms = {"FrmSpeakfor", "FrmStockin", "FrmBackOut", "FrmDue", "FrmQuotation", "FrmSalesSpeakfor",
                            "FrmSales", "FrmSalesBackout", "FrmAccept", "FrmInStocks", "FrmOutStocks",
                            "FrmCheckStocks", "FrmMoveStocks", "FrmCost", "FrmInOutStocks", "FrmOtherPayment",
                            "FrmOtherAccept", "FrmAccountMove", "FrmAP", "FrmAR", "FrmJZ", "FrmHK"};

// Finds a kind by its Chinese type text. An unknown text stops the test program at qFatal, so
// callers need not check the result.
const HistoryKind &kindOf(const QString &type)
{
    for (const HistoryKind &k : historyKinds())
        if (k.type == type)
            return k;
    qFatal("no kind");
}

}  // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row, so each
// starts from a fresh database holding the same five documents. The tests build the window on the
// stack, which means it is gone before cleanup() closes the database.
class TestBusinessHistory : public test::QueryScreenTest {
    Q_OBJECT

    void addDocument(const QString &type, const QString &no, const QString &date)
    {
        const HistoryKind &k = kindOf(type);
        // Table and column names cannot be bound as parameters, so they are put into the text from
        // the kind's description; the number and date are bound. Only those two columns are given,
        // so a test that needs an amount must set it itself.
        test::seedExec(db(), QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:n, :d)").arg(k.table, k.number, k.date),
                  {{"n", no}, {"d", date}});
    }
    // Sorted, so the expected lists do not depend on the order the grid shows its rows in.
    QStringList numbers(TFrmFindLS &w) { return test::sortedColumn(*w.DBGridEh1, "LSNo"); }
    // Callers use the result without a check, so the caption must match the button's text exactly;
    // otherwise it is nullptr.
    QAction *button(TFrmFindLS &w, const QString &caption)
    {
        for (QAction *a : w.kindButtons)
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    // When the number is not shown, for instance because the kind filter hides it, this gives
    // false and leaves the current row alone.
    bool selectNumber(TFrmFindLS &w, const QString &no)
    {
        return test::selectRow(*w.DBGridEh1, "LSNo", [&](const QString &v) { return v == no; });
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        // Registered once for the whole run; a name the registry already holds is skipped, so a
        // real screen of that name would be kept.
        test::registerDocumentStandIns(kForms);
    }
    void init()
    {
        // The database comes first, since logIn() builds its user on it.
        openDatabase();
        logIn(kDay, QStringList{"FrmFindLS"} + kForms);
        // Three documents fall on kDay (CD001, XS001, CZ001) and two before it (XS002 on the 1st,
        // XC001 on the 14th). The two XS documents share a kind but not a day, which lets the
        // tests tell the period from the kind filter.
        addDocument("采购单", "CD001", "2024-03-15");
        addDocument("收款单", "XS001", "2024-03-15");
        addDocument("收款单", "XS002", "2024-03-01");
        addDocument("商品拆组单", "CZ001", "2024-03-15");
        addDocument("销售出库单", "XC001", "2024-03-14");
    }
    void cleanup()
    {
        test::closeAllWindows();
        closeDatabase();
    }

    void opensOnTheBusinessDate()
    {
        TFrmFindLS w;
        w.show();
        // XC001 is only one day older and is already left out.
        QCOMPARE(numbers(w), QStringList({"CD001", "CZ001", "XS001"}));
        QCOMPARE(w.windowTitle(), QStringLiteral("经营历程"));
        QCOMPARE(w.DBGridEh1->column(w.DBGridEh1->columnIndex("LSType")).title, QStringLiteral("单据类型"));
        QVERIFY(!w.dxBarButton6->isVisible());
        QCOMPARE(w.dxBarButton7->text(), QStringLiteral("条件设置"));
        // The kind menu: first on the tool bar, nineteen buttons, none down.
        QCOMPARE(w.BarManager->actions().first(), w.dxBarSubItem1);
        QCOMPARE(w.dxBarSubItem1->text(), QStringLiteral("单据类型"));
        // Numbered without a gap from dxBarButton8 to dxBarButton26: 26 - 8 + 1 = 19.
        QCOMPARE(w.kindButtons.size(), 19);
        QCOMPARE(w.kindButtons.first()->objectName(), QStringLiteral("dxBarButton8"));
        QCOMPARE(w.kindButtons.last()->objectName(), QStringLiteral("dxBarButton26"));
        QCOMPARE(w.kindButtons.last()->text(), QStringLiteral("资金调拨单"));
        QVERIFY(!w.kindGroup->checkedAction());
    }

    void kindFilterOnTheRowsHeld()
    {
        TFrmFindLS w;
        w.show();
        button(w, "收款单")->trigger();
        QCOMPARE(numbers(w), QStringList({"XS001"}));
        // The filter hides rows but does not drop them: all three of the day's rows are still held
        // while one is shown.
        QCOMPARE(w.heldRowCount(), 3);
        QCOMPARE(w.statusText(), QStringLiteral("共有1条记录，当前处在第1条！"));
        QCOMPARE(w.kindGroup->checkedAction(), button(w, "收款单"));
        // The assembly button filters but leaves the group's button down.
        QVERIFY(!button(w, "商品拆组单")->isCheckable());
        // trigger() works on an action that is not checkable, so the filter changes while the
        // group goes on showing the receipt button as down.
        button(w, "商品拆组单")->trigger();
        QCOMPARE(numbers(w), QStringList({"CZ001"}));
        QCOMPARE(w.kindGroup->checkedAction(), button(w, "收款单"));
        // The transfer button is one of the group.
        button(w, "资金调拨单")->trigger();
        QCOMPARE(w.kindGroup->checkedAction(), button(w, "资金调拨单"));
        // No transfer was added, so the filter leaves nothing to show and the status line changes
        // to its empty text.
        QCOMPARE(numbers(w), QStringList());
        QCOMPARE(w.statusText(), QStringLiteral("没有任何资料！"));
        button(w, "所有单据")->trigger();
        QCOMPARE(numbers(w), QStringList({"CD001", "CZ001", "XS001"}));
    }

    void newPeriodKeepsTheKind()
    {
        TFrmFindLS w;
        w.show();
        button(w, "收款单")->trigger();
        test::DialogDriver driver;
        // The answer has to be set up before the click, because the dialog is answered while
        // dxBarButton7Click() is still running.
        answerPeriod(driver, QDate(2024, 3, 1), QDate(2024, 3, 14));
        QVERIFY(w.dxBarButton7Click());
        QVERIFY(driver.done());
        // XS002 lies on the first day of the period, and XC001, seen below, on the last: both ends
        // belong to it. The kind chosen before the dialog still applies to the new rows.
        QCOMPARE(numbers(w), QStringList({"XS002"}));
        QCOMPARE(w.heldRowCount(), 2);  // XC001 held, not shown
        button(w, "所有单据")->trigger();
        QCOMPARE(numbers(w), QStringList({"XC001", "XS002"}));
    }

    // The rows a period shows are the statement's rows, value for value and
    // in its order, all of them and those of one kind.
    void periodShowsTheStatementsRows()
    {
        TFrmFindLS w;
        w.show();
        w.setPeriod("2024-01-01", "2024-12-31");
        // The same statement and dates the window is compared with, run directly so that the
        // grid's rows can be checked against it.
        const db::proc::GetLSStatement st = db::proc::GetLSSql("2024-01-01", "2024-12-31");
        // The empty kind stands for no filter and comes first, while no button has been pressed;
        // the second pass filters the window and skips the same rows in the statement.
        for (const QString &kind : {QString(), QStringLiteral("收款单")}) {
            if (!kind.isEmpty())
                button(w, kind)->trigger();
            // Run again for each kind, since the loop below reads the result through to its end.
            QSqlQuery q = w.database().exec(st.text, st.params);
            const QStringList fields = w.DBGridEh1->fieldNames();
            // Counts only rows of the wanted kind, so it is both the grid row to compare with and,
            // at the end, the number of rows expected.
            int row = 0;
            while (q.next()) {
                if (!kind.isEmpty() && q.value("LSType").toString() != kind)
                    continue;
                // Checked before any value is read, so a grid with too few rows fails here and
                // names the kind.
                QVERIFY2(row < w.DBGridEh1->rowCount(), qPrintable(kind));
                for (const QString &f : fields) {
                    const QVariant want = q.value(f);
                    const QVariant got = w.DBGridEh1->value(row, f);
                    // Null is compared on its own, because a null and an empty text would look
                    // equal as strings.
                    QCOMPARE(got.isNull(), want.isNull());
                    bool numeric = false;
                    const double wantNumber = want.toString().toDouble(&numeric);
                    // Numbers are compared as numbers, since the same amount may be written
                    // differently, such as 27 and 27.00. Dates and document numbers like XS001 do
                    // not parse as numbers and are compared as text.
                    if (numeric)
                        QCOMPARE(got.toDouble(), wantNumber);
                    else
                        QCOMPARE(got.toString(), want.toString());
                }
                ++row;
            }
            // Without this, a statement that returned nothing would pass with nothing compared.
            QVERIFY(row > 0);
            QCOMPARE(w.DBGridEh1->rowCount(), row);
        }
        // The receipt filter is still on after the loop: two XS rows are shown while the year's
        // other documents are held too.
        QVERIFY(w.heldRowCount() > w.DBGridEh1->rowCount());
    }

    // A transfer typed at a price above its cost and an assembly without a
    // price, both audited: the history shows what their ledger rows hold, a
    // transfer not audited yet its own total; an expense what its journal
    // row moved. The footer sums the amounts of one kind only.
    void bookedAmountsAndOneKindsFooter()
    {
        test::grantAllRights(db(), "T01");
        test::addWarehouse(db(), "W1", "主仓");
        test::addWarehouse(db(), "W2", "分仓");
        test::addEmployee(db(), "E1", "张三");
        test::addItems(db(), {test::TestItem("A"), test::TestItem("B"), test::TestItem("K")});
        test::addAccount(db(), "现金", 100);
        test::openAllMonths(db(), 2024);
        // The receipt below is saved with the type 盘盈 and the expense line with 交通费, so both types
        // are added first.
        test::seedExec(db(), "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', '')");
        test::seedExec(db(), "INSERT INTO OtherPaymentTypeTable (OtherPaymentType) VALUES ('交通费')");
        StockDocOptions o;
        o.userNo = "T01";
        o.today = kDay;
        o.posting.costType = 1;
        auto line = [](int itm, const QString &item, double q, double p) {
            StockDocLine l;
            l.itm = itm;
            l.itemNo = item;
            l.unit = "个";
            l.quantity = q;
            l.unitPrice = p;
            return l;
        };
        // Called after each save and just before the audit, which needs the version of the row as
        // saved.
        auto version = [&](const QString &table, const QString &key, const QString &no) {
            return currentRowVersion(db(), table, key, no);
        };
        // 10 A worth 75.75 and 10 B at 3.00 on hand in W1.
        StockDocHeader in;
        in.date = QDate(2024, 3, 10);
        in.warehouseNo = "W1";
        in.person = "E1";
        in.moveType = "盘盈";
        const DocumentDescription &inKind = describedKind("FrmInStocks");
        const QString received = saveNewStockDoc(db(), inKind, in, {line(1, "A", 10, 7.5753), line(2, "B", 10, 3)}, o);
        auditStockDoc(db(), inKind, received, version("InStocksMasterTable", "InStocksNo", received), o);
        // 3 A moved at the typed 9.00 (27.00), booked at cost.
        const DocumentDescription &moveKind = describedKind("FrmMoveStocks");
        // Copied from the receipt, so the goods leave W1 where they were received; only the date,
        // the target warehouse and the movement type differ.
        StockDocHeader mv = in;
        mv.date = kDay;
        mv.toWarehouseNo = "W2";
        mv.moveType.clear();
        const QString moved = saveNewStockDoc(db(), moveKind, mv, {line(1, "A", 3, 9)}, o);
        auditStockDoc(db(), moveKind, moved, version("MoveMasterTable", "MoveNo", moved), o);
        // Left without an audit, so it has no booked cost and must show its own 1 x 9.00.
        const QString waiting = saveNewStockDoc(db(), moveKind, mv, {line(1, "A", 1, 9)}, o);
        // K made of 2 B, neither priced.
        AssemblyHeader a;
        a.date = kDay;
        a.inWarehouseNo = "W1";
        a.outWarehouseNo = "W1";
        a.person = "E1";
        // The product list comes first, then the parts. Both have price 0, so the product's value
        // can come only from the parts' cost: 2 B at 3.00 make 6.00.
        const QString made = saveAssembly(db(), a, {line(1, "K", 1, 0)}, {line(1, "B", 2, 0)}, {}, o);
        auditAssembly(db(), made, version("InOutStocksMasterTable", "InOutStocksNo", made), o);
        // An expense of 1.25 out of the cash account.
        CashDocument e;
        e.date = kDay;
        e.person = "E1";
        e.accountName = "现金";
        CashSaveOptions co;
        co.userNo = "T01";
        co.workDate = kDay;
        const QString paid = saveCashDocument(db(), describedKind("FrmOtherPayment"), e,
                                              {CashLine{"交通费", Money::of(1.25), {}, {}, {}}}, {}, co);

        // Sums one column over a document's ledger rows of one movement case, as text with four
        // decimals. The case picks one side, such as the outgoing half of a transfer.
        auto ledger = [&](const QString &no, const QString &column, const QString &moveCase) {
            return test::queryRows(db(), QStringLiteral("SELECT $MSUM(%1) FROM ItemMoveTable WHERE RelationNo = :n AND "
                                                        "MoveCase = :c").arg(column),
                                   {{"n", no}, {"c", moveCase}}, 4).join(' ');
        };
        const QString movedCost = ledger(moved, "ItemMoveOutPrice", "调拨出库");
        const QString madeValue = ledger(made, "ItemMoveInPrice", "拆组入库");
        // 3 of 10 A worth 75.75 cost about 22.73, far from the typed 27.00. The range leaves the
        // exact rounding open; later checks use the ledger's own figure.
        QVERIFY2(Money::parse(movedCost) > Money::of(22) && Money::parse(movedCost) < Money::of(23), qPrintable(movedCost));
        QCOMPARE(madeValue, QStringLiteral("6.0000"));  // the parts' cost
        // The master rows still hold the typed totals, 27.00 here and 0.00 for the assembly, so a
        // window reading those would fail the checks below.
        QCOMPARE(test::queryRows(db(), "SELECT MoveTotalPrice FROM MoveMasterTable WHERE MoveNo = :n", {{"n", moved}}),
                 QStringList{"27.00"});
        QCOMPARE(test::queryRows(db(), "SELECT InTotalPrice FROM InOutStocksMasterTable WHERE InOutStocksNo = :n", {{"n", made}}),
                 QStringList{"0.00"});

        TFrmFindLS w;
        w.show();
        // A missing row gives a text with its number in it, so the failed comparison says which
        // document was not listed. Four decimals match the text ledger() gives.
        auto shown = [&](const QString &no) {
            if (!selectNumber(w, no))
                return QStringLiteral("no row ") + no;
            return Money::of(w.DBGridEh1->currentValue("LSPrice").toDouble()).toString(4);
        };
        QCOMPARE(shown(moved), movedCost);
        QCOMPARE(shown(made), madeValue);
        QCOMPARE(shown(waiting), QStringLiteral("9.0000"));
        QCOMPARE(shown(paid), QStringLiteral("1.2500"));

        // Every kind at once: no sum under the amount; one kind: its sum.
        const int price = w.DBGridEh1->columnIndex("LSPrice");
        // The column stays marked for a sum throughout; what changes with the kind is whether the
        // footer shows any text.
        QVERIFY(w.DBGridEh1->column(price).footerSum);
        QCOMPARE(w.DBGridEh1->footerText(price), QString());
        button(w, "库存调拨单")->trigger();
        QCOMPARE(numbers(w).size(), 2);
        // Two transfers make up the sum: the booked cost of about 22.73 and the unaudited 9.00,
        // together about 31.73.
        QCOMPARE(w.DBGridEh1->footerText(price), (*Money::parse(movedCost) + Money::of(9)).toString(2));
        w.resize(1100, 400);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.grab().save(test::picturePath("frmfindls_booked.png"));
        button(w, "商品拆组单")->trigger();
        // CZ001 from init() is of this kind too but was given no amount, so the sum is the 6.00 of
        // the audited assembly.
        QCOMPARE(w.DBGridEh1->footerText(price), QStringLiteral("6.00"));
        button(w, "所有单据")->trigger();
        QCOMPARE(w.DBGridEh1->footerText(price), QString());
    }

    void cancelChangesNothing()
    {
        TFrmFindLS w;
        w.show();
        button(w, "采购单")->trigger();
        test::DialogDriver driver;
        // A null first date makes answerPeriod() reject the dialog instead of filling it in.
        answerPeriod(driver, QDate(), QDate());
        QVERIFY(!w.dxBarButton7Click());
        QVERIFY(driver.done());
        // The shown rows, the kind and the held rows are checked separately, since a cancelled
        // dialog could upset any one of them while the others still looked right.
        QCOMPARE(numbers(w), QStringList({"CD001"}));
        QCOMPARE(w.kindFilter(), QStringLiteral("采购单"));
        QCOMPARE(w.heldRowCount(), 3);
    }

    // The form of a number, movement types first.
    void targetForms_data()
    {
        QTest::addColumn<QString>("number");
        // An empty form means that the number opens nothing.
        QTest::addColumn<QString>("form");
        QTest::newRow("receipt") << "CR0001" << "FrmStockin";
        QTest::newRow("purchase return") << "CT0001" << "FrmBackOut";
        QTest::newRow("delivery") << "XC0001" << "FrmSales";
        QTest::newRow("sales return") << "ST0001" << "FrmSalesBackout";
        QTest::newRow("other in") << "RK0001" << "FrmInStocks";
        // RT and PD name forms only through the movement types that targetForms() adds; the other
        // prefixes here need no such row.
        QTest::newRow("in type RT") << "RT0001" << "FrmInStocks";
        QTest::newRow("other out") << "CK0001" << "FrmOutStocks";
        QTest::newRow("out type PD before the count") << "PD0001" << "FrmOutStocks";
        QTest::newRow("transfer") << "DB0001" << "FrmMoveStocks";
        QTest::newRow("order") << "CD0001" << "FrmSpeakfor";
        QTest::newRow("payment") << "FK0001" << "FrmDue";
        QTest::newRow("quotation BJ") << "BJ0001" << "FrmQuotation";
        QTest::newRow("quotation SB") << "SB0001" << "FrmQuotation";
        QTest::newRow("sales order") << "SD0001" << "FrmSalesSpeakfor";
        QTest::newRow("receipt of money") << "XS0001" << "FrmAccept";
        QTest::newRow("expense") << "QF0001" << "FrmOtherPayment";
        QTest::newRow("income") << "QS0001" << "FrmOtherAccept";
        QTest::newRow("account transfer") << "MM0001" << "FrmAccountMove";
        QTest::newRow("cost") << "CB0001" << "FrmCost";
        QTest::newRow("assembly") << "CZ0001" << "FrmInOutStocks";
        QTest::newRow("purchase statement") << "RD0001" << "FrmAP";
        QTest::newRow("sales statement") << "XD0001" << "FrmAR";
        QTest::newRow("advance") << "JZ0001" << "";
        QTest::newRow("repayment") << "HK0001" << "";
        QTest::newRow("opening") << "00000000000" << "";
        QTest::newRow("unknown") << "ZZ0001" << "";
    }
    void targetForms()
    {
        QFETCH(QString, number);
        QFETCH(QString, form);
        // MoveNote holds the number prefix and MoveType the direction: RT with 入库 leads to
        // FrmInStocks, PD with 出库 to FrmOutStocks. Added for each data row, because init() has
        // made a new database.
        test::seedExec(db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '退料入库', 'RT'), "
                  "('出库', '盘亏出库', 'PD')");
        // Called on the class, so the mapping is tested without a window or any rights.
        QCOMPARE(TFrmFindLS::targetForm(db(), number), form);
    }

    // View details and a double click open the row's document; refused
    // without the form's right; nothing on an empty list.
    void viewDetails()
    {
        addDocument("报价单", "BJ001", "2024-03-15");
        addDocument("报价单", "SB001", "2024-03-15");
        addDocument("其它入库单", "RT001", "2024-03-15");
        test::seedExec(db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '退料入库', 'RT')");
        // Replaces the right init() granted with a default FormRights, which is what makes opening
        // RT001 fail below.
        user->grant("FrmInStocks", FormRights{});
        // Collects the messages shown from here on, so the test can check both the refusal's text
        // and that the other steps say nothing.
        ui::MessageRecorder rec;
        TFrmFindLS w;
        w.show();
        QVERIFY(selectNumber(w, "BJ001"));
        // Despite its name, this is the action that opens the current row's document.
        w.DeleteButton->trigger();
        QVERIFY(selectNumber(w, "CD001"));
        emit w.DBGridEh1->rowDoubleClicked(w.DBGridEh1->currentRow());
        // BJ001 was opened first but is listed second, because the list follows kForms.
        QCOMPARE(test::openedDocuments(kForms), QStringList({"FrmSpeakfor=CD001", "FrmQuotation=BJ001"}));
        // An open form gets Tag 1 and the new number.
        QVERIFY(selectNumber(w, "SB001"));
        QVERIFY(w.openDocument());
        QCOMPARE(ui::findForm("FrmQuotation")->property("Hint").toString(), QStringLiteral("SB001"));
        QCOMPARE(ui::findForm("FrmQuotation")->property("Tag").toInt(), 1);
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(selectNumber(w, "RT001"));
        QVERIFY(!w.openDocument());
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        // The refusal comes before any window is made, not after.
        QVERIFY(!ui::findForm("FrmInStocks"));
        // An empty list: nothing, no message.
        rec.clear();
        // No transfer exists, so this filter empties the grid and leaves no current document to
        // open.
        button(w, "资金调拨单")->trigger();
        QVERIFY(!w.openDocument());
        QVERIFY(rec.messages.isEmpty());
    }

    void starShowBoxAndStartUp()
    {
        {
            // The block ends the first window before the ini file is read, so what is found there
            // was saved by then.
            TFrmFindLS w;
            w.show();
            QVERIFY(w.CheckBox1);
            QCOMPARE(w.CheckBox1->text(), TFrmFindLS::starShowText());
            QVERIFY(w.CheckBox1->isVisibleTo(&w));
            // openDatabase() removed kelvojxc.ini, which matters because exeDir is shared by all
            // the tests; without it a box ticked in an earlier run of this folder could show up
            // here.
            QVERIFY(!w.CheckBox1->isChecked());
            w.CheckBox1->setChecked(true);
            w.close();
        }
        IniFile ini(login().ExePath);
        // The default passed is false, so true can only come from the saved setting.
        QVERIFY(ini.readBool("FrmFindLS", "StarShow", false));
        auto perm = [](const QString &f) { return HasPermission(f); };
        QCOMPARE(app::startupForms(ini, perm), QStringList({"FrmFindLS"}));
        // Without the right the screen never opens at start-up.
        test::seedExec(db(), "Delete From SetUserDetailTable Where FormName = 'FrmFindLS'");
        // The ini file still asks for the screen; only the right is gone. The same perm is used
        // again, so the right is looked up at each call and not remembered from the login.
        QCOMPARE(app::startupForms(ini, perm), QStringList());
        // The next showing reads the box back.
        TFrmFindLS again;
        // Built directly and not through the start-up list, so the right deleted above does not
        // keep it from showing.
        again.show();
        QVERIFY(again.CheckBox1->isChecked());
    }

    void picture()
    {
        addDocument("报价单", "BJ001", "2024-03-15");
        // addDocument() gives no amounts, so one is set here for the picture to show.
        test::seedExec(db(), "Update SpeakforMasterTable Set SpeakforTotalPrice = 1250.5 Where SpeakforNo = 'CD001'");
        TFrmFindLS w;
        w.resize(1100, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.grab().save(test::picturePath("frmfindls.png"));
        // setChecked() marks the button without emitting triggered, unlike the trigger() used in
        // the other tests; the picture needs only the mark.
        button(w, "收款单")->setChecked(true);
        // popup() returns at once, where exec() would wait for a choice, so the open menu can be
        // grabbed and then hidden.
        w.KindMenu->popup(w.mapToGlobal(QPoint(0, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(w.KindMenu));
        w.KindMenu->grab().save(test::picturePath("frmfindls_kinds.png"));
        w.KindMenu->hide();
    }
};

KELVO_TEST_MAIN(TestBusinessHistory)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_businesshistory.moc"
