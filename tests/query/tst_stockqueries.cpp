// KELVO_DB_TEST
// The stock queries: every column the screens and their dialogs name is in
// their views and in the field dictionary; each screen opens on both
// engines; the stock list's view by price basis and cost method, its
// "价格来源", "对方货号", "条件查询" with zero stock, the price columns of
// a ShowInPrice user (grid, column settings, quick search, export and
// print), the drill-down to the movement ledger and the picture; the
// alarms' StarShow round trip and the start-up's right test; the movement
// totals and their dialog; the recent purchase prices' dialog.

#include "pictures.h"
#include "platform/formopener.h"
#include "app/startup.h"
#include "core/documentdesc.h"
#include "core/appcontext.h"
#include "core/computemove.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "stock/findstocksdialogs.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/findgobal.h"
#include "querybase/querywindow.h"
#include "query/stockqueries.h"
#include "core/stockpricebasis.h"
#include "db/database.h"
#include "query/stockquerydialogs.h"
#include "report/frmreportselect.h"
#include "stock/frmfinditemmove.h"
#include "stock/frmfindstocks.h"
#include "queryfixture.h"
#include "stockmoves.h"
#include "testdb.h"
#include "waits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// The day of every movement posted by post() and of the log-in. Expected rows such as "movements
// of the day" and the stock ages count from it.
const QDate kDay(2026, 6, 1);

// Makes statements comparable: bound names such as ":qp12" carry a number that may vary, and each
// becomes "?". The pattern takes all digits at once, so ":qp12" does not leave a stray "2". The
// bound values are not in the result and have to be checked through params.
QString shape(const db::Sql &s)
{
    QString t = s.text;
    t.replace(QRegularExpression(QStringLiteral(":qp\\d+")), QStringLiteral("?"));
    return t;
}

// "W1|A" for every row of the grid.
QStringList gridPairs(QueryWindow &f)
{
    // Unlike a sorted list, the pairs keep the order of the grid, so comparing them also checks
    // the statement's sorting. A source without a warehouse column gives an empty first half, as
    // in "|A" for the price policies.
    f.fetchAll();
    QStringList out;
    for (int r = 0; r < f.DBGridEh1->rowCount(); ++r)
        out << f.DBGridEh1->value(r, "WarehouseNo").toString() + "|" + f.DBGridEh1->value(r, "ItemNo").toString();
    return out;
}

// True only if the grid's own column entry and the table view agree that the column is shown. A
// field the grid does not have counts as not shown, so callers that expect a visible column also
// notice a missing one.
bool columnShown(QueryWindow &f, const QString &field)
{
    const int i = f.DBGridEh1->columnIndex(field);
    return i >= 0 && f.DBGridEh1->column(i).visible && !f.DBGridEh1->view()->isColumnHidden(i);
}

// For windows owned by the test, on the stack or in a unique_ptr: closing them must not delete
// them a second time. To be called before close().
template <class W>
void keepAfterClose(W &w)
{
    w.setAttribute(Qt::WA_DeleteOnClose, false);
}

}  // namespace

// init() builds the same small stock in a new database before every data row and cleanup() closes
// it, so figures such as 5 of A and 7 of C hold in each test. Tests steer the screens through
// login(), the ini file and the rights granted to user; those have to be set before the window is
// opened or the action is triggered.
class TestStockQueries : public test::QueryScreenTest {
    Q_OBJECT

    void post(const DocumentDescription &kind, const QString &warehouse, const QString &item, double q, double p)
    {
        // The date is fixed to kDay, so no movement can fall outside the day the screens open on.
        test::postStockMove(db(), kind, warehouse, item, kDay, q, p);
    }

    // Writes the price basis where the stock list reads it. It has to run before stocksForm(),
    // since the window picks its view while opening.
    void setStocksBasis(int stocks) { IniFile(login().ExePath).writeInteger("UnitPrice", "Stocks", stocks); }

    // Returns the stock list already shown and fully loaded. The caller owns it through the
    // unique_ptr, and close() alone does not destroy it.
    std::unique_ptr<stock::TFrmFindStocks> stocksForm()
    {
        auto f = std::make_unique<stock::TFrmFindStocks>();
        keepAfterClose(*f);
        f->resize(1100, 600);
        f->show();
        f->fetchAll();
        return f;
    }

private slots:
    // Pins the default locale, so text formatted through it does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Stock on 2026-06-01: W1 A 5 @ 2, W1 B 0 (4 in, 4 out), W2 C 7 @ 3.
    // Item types T1 > T2; A is T1, B T2, C T3. Price policies carry the
    // partners' item numbers "X-1" (A) and "50%" (C).
    void init()
    {
        // The steps depend on one another: warehouses, items and their types come first, then the
        // months of 2026 are opened, then the movements are posted, and last the user logs in.
        openDatabase();
        test::addWarehouse(db(), "W1", "主仓");
        test::addWarehouse(db(), "W2", "门市");
        test::addItems(db(), {{"A", "个", "箱", 12, false, 2.5, "扳手"},
                              {"B", "个", "箱", 12, false, 1, "螺丝"},
                              {"C", "个", "箱", 12, false, 3, "垫片"}});
        test::seedExec(db(), "INSERT INTO ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) VALUES "
                  "('T1', '五金', ''), ('T2', '紧固件', 'T1'), ('T3', '其它', '')");
        // The minimum of 10 is set against the 5 pieces posted below, so A is the one row of the
        // lower alarm. C gets a maximum of 5 against its 7 pieces and is the one row of the upper
        // alarm. B gets neither limit.
        test::seedExec(db(), "UPDATE ItemTable SET ItemTypeNo = 'T1', ItemMinStock = 10 WHERE ItemNo = 'A'");
        test::seedExec(db(), "UPDATE ItemTable SET ItemTypeNo = 'T2' WHERE ItemNo = 'B'");
        test::seedExec(db(), "UPDATE ItemTable SET ItemTypeNo = 'T3', ItemMaxStock = 5 WHERE ItemNo = 'C'");
        test::addEmployee(db(), "E1", "张三");
        test::seedExec(db(), "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', ''), "
                  "('出库', '领用', '')");
        // Both policies start on the business date but were entered on different days, A on 1 June
        // and C on 1 May. The screen that opens on the policies entered today must therefore go by
        // PriceWorkDate and show A alone.
        test::seedExec(db(), "INSERT INTO PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate, "
                  "CustomerItemNo, PriceWorkDate, PriceWorkUser) VALUES "
                  "('S01', '进价', 'A', '个', 0, 2, '2026-06-01', 'X-1', '2026-06-01', 'T01'), "
                  "('S01', '进价', 'C', '个', 0, 3, '2026-06-01', '50%', '2026-05-01', 'T01')");
        // Opens the months before anything is posted into them; the movements fall in June.
        test::openAllMonths(db(), 2026);
        post(describedKind("FrmInStocks"), "W1", "A", 5, 2);
        // 4 in and 4 out leave a row for B with quantity 0. The stock list hides it at first,
        // while "条件查询" has to show it.
        post(describedKind("FrmInStocks"), "W1", "B", 4, 1);
        post(describedKind("FrmOutStocks"), "W1", "B", 4, 0);
        post(describedKind("FrmInStocks"), "W2", "C", 7, 3);
        // The user starts with the right for the stock list only. Tests grant further rights
        // themselves, and drillDownToLedger() relies on the ledger's right being absent at first.
        user = std::make_unique<test::TestUser>(db(), "T01");
        user->grant("FrmFindStocks", FormRights::all());
        user->logIn(kDay);
        // Set after the log-in as the common starting value. Tests that need another cost method
        // overwrite it before they open the window.
        login().CostType = 1;
    }
    void cleanup()
    {
        // The hook is static and would otherwise outlive the test that set it.
        QueryWindow::setSaveFileAsker({});
        // The ledger is opened by the stock list and not owned by the test. One left over would be
        // found by the next findForm() and would still be tied to the database that is closed
        // below. topLevelWidgets() returns a copy, so deleting inside the loop does not disturb
        // it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "FrmFindItemMove")
                delete w;
        closeDatabase();
        // The business date is static state of the class, not of the open database, so closing the
        // database does not reset it.
        db::Database::setBusinessDate({});
    }

    // ---------------------------------------------------------- columns

    // The columns the screens, their conditions and their dialogs name are
    // in their sources; every column a grid can show has its caption.
    void namedColumnsExist()
    {
        // Maps each view or table to the columns that conditions name in text. The compiler cannot
        // check such names; a wrong one would only show as an SQL error when that condition is
        // used.
        const QHash<QString, QStringList> named = {
            {"FindStocksView1", {"WarehouseNo", "ItemNo", "StocksQuantity", "ItemUnitPrice", "ItemPrice", "ItemTypeNo"}},
            {"ItemMinStocksView", {"ItemNo", "WarehouseNo"}},
            {"ItemMaxStocksView", {"ItemNo", "WarehouseNo"}},
            {"FindStockDayView", {"ItemNo", "ItemName", "WarehouseNo", "ItemInMaxDay"}},
            {"FindInOutView", {"InOutYear", "InOutMonth", "WarehouseNo", "ItemNo"}},
            {"PriceView",
             {"StartDate", "ObjectNo", "ObjectName", "ItemNo", "ItemName", "PriceWorkUser", "CustomerItemNo",
              "PriceWorkDate"}},
            {"NearSpeakforView", {"SpeakforNo", "SpeakforDate", "SpeakforCustomerNo", "ItemNo"}},
            {"ItemMoveView1", {"ItemMoveDate", "WarehouseNo", "ItemNo", "ItemMoveWorkDate", "MoveType", "RelationNo"}},
            {"PriceTable", {"ItemNo", "CustomerItemNo"}},
        };
        for (auto it = named.begin(); it != named.end(); ++it)
            for (const QString &c : it.value())
                QVERIFY2(db().hasColumn(it.key(), c), qPrintable(it.key() + "." + c));

        // The stock list is not among stockQueryMembers() and is added by hand, so that it goes
        // through the same checks.
        QList<QueryMember> members = stockQueryMembers();
        members << stock::TFrmFindStocks::member();
        // Starts with the six stock views, since the stock list's description can name only one of
        // them although the window switches between them.
        QStringList views;
        for (int i = 1; i <= 6; ++i)
            views << QStringLiteral("FindStocksView%1").arg(i);
        for (const QueryMember &m : members) {
            // A member without a view gets its rows from a calculation; its columns are checked in
            // hiddenPriceColumnsAreColumns() against proc::computeMoveFields().
            if (m.tableName.isEmpty())
                continue;
            views << m.tableName;
            // The sort list and the dialog's rows name columns of the view.
            checkedSortList(db(), m.tableName, m.sortFieldName);
            // Not every screen has the common search dialog; where it exists, each of its rows
            // must name a real column.
            if (m.searchDialog)
                for (const SearchRow &r : m.searchDialog->rows)
                    QVERIFY2(db().hasColumn(m.tableName, r.column), qPrintable(m.formName + ": " + r.column));
        }
        for (const QString &v : views) {
            // The six stock views offer the same columns.
            if (v.startsWith("FindStocksView"))
                QCOMPARE(db().columns(v), db().columns("FindStocksView1"));
            // Exactly one entry is demanded, so a caption defined twice fails as well as a missing
            // one. The message names view and column.
            for (const QString &c : db().columns(v))
                QVERIFY2(db().scalar("SELECT COUNT(*) FROM DBFieldTable WHERE FieldNo = :f", {{"f", c}}).toInt() == 1,
                         qPrintable(v + "." + c));
        }
    }

    // The price columns hidden from a ShowInPrice user are columns of the
    // screens' sources (a misspelt one would stay visible); others see all.
    void hiddenPriceColumnsAreColumns_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("stock list") << "FrmFindStocks" << QStringList{"ItemUnitPrice", "ItemPrice"};
        QTest::newRow("monthly table") << "FrmFindInOut"
                                       << QStringList{"StartPrice", "CurrentInPrice", "CurrentOutPrice", "EndPrice"};
        QTest::newRow("movement totals")
            << "FrmFindInOutStocksTotal" << QStringList{"MoveStartPrice", "MoveInPrice", "MoveOutPrice", "MoveEndPrice"};
        QTest::newRow("recent purchase prices") << "FrmFindNearSpeakfor"
                                                << QStringList{"ItemUnitPrice", "TaxPrice", "ItemPrice"};
    }
    void hiddenPriceColumnsAreColumns()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, hidden);
        // Starts with the stock list and replaces it when another member has the wanted name. A
        // misspelt form name would leave the stock list in place, and the comparison of formName
        // below catches that.
        QueryMember m = stock::TFrmFindStocks::member();
        for (const QueryMember &x : stockQueryMembers())
            if (x.formName == form)
                m = x;
        QCOMPARE(m.formName, form);
        // hiddenColumns is called anew each time and reads login() at that moment, so the same
        // member gives an empty list first and the price columns after the flag changes.
        QVERIFY(m.hiddenColumns);
        login().ShowInPrice = false;
        QVERIFY(m.hiddenColumns().isEmpty());
        login().ShowInPrice = true;
        QCOMPARE(m.hiddenColumns(), hidden);
        // A calculated screen has no view to ask, so its field names come from the calculation
        // itself.
        const QStringList columns = m.tableName.isEmpty() ? proc::computeMoveFields() : db().columns(m.tableName);
        for (const QString &c : hidden)
            QVERIFY2(columns.contains(c, Qt::CaseInsensitive), qPrintable(c));
    }

    // Every screen is registered under its form name and opens without an
    // error on this engine.
    void everyScreenOpens()
    {
        QStringList forms = {"FrmFindStocks"};
        for (const QueryMember &m : stockQueryMembers())
            forms << m.formName;
        // One stock list and seven other members. The count must be changed when a screen is added
        // or removed; it keeps the loop from passing with screens missing.
        QCOMPARE(forms.size(), 8);
        for (const QString &form : forms) {
            // The right is granted for each form before it opens, so a refusal cannot be mistaken
            // for an SQL error.
            user->grant(form, FormRights::all());
            // Collects the messages a window raises while opening and loading. The test demands
            // that there are none and prints the last one with its details otherwise.
            ui::MessageRecorder rec;
            QVERIFY2(ui::ScreenRegistry::instance().contains(form), qPrintable(form));
            // Created through the registry, as the menus would do, and without a parent, so the
            // unique_ptr is the only owner.
            std::unique_ptr<QWidget> w(ui::ScreenRegistry::instance().find(form)->create(nullptr));
            auto *f = qobject_cast<QueryWindow *>(w.get());
            QVERIFY(f);
            keepAfterClose(*f);
            f->show();
            f->fetchAll();
            QVERIFY2(rec.messages.isEmpty(), qPrintable(form + ": " + rec.last() + " " + rec.lastDetails()));
            f->close();
        }
    }

    // What each screen opens on (business date 2026-06-01).
    void openingRows_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("below minimum: A 5 < 10") << "FrmItemMinStocks" << QStringList{"W1|A"};
        QTest::newRow("above maximum: C 7 > 5") << "FrmFindItemMaxStocks" << QStringList{"W2|C"};
        // Stock age and the monthly table show nothing until a condition is given; the empty list
        // is the intended opening.
        QTest::newRow("stock age opens empty") << "FrmFindStockDay" << QStringList{};
        QTest::newRow("monthly table opens empty") << "FrmFindInOut" << QStringList{};
        // Only A's policy was entered on the business date. The first half of the pair is empty
        // because policies have no warehouse.
        QTest::newRow("policies entered today") << "FrmFindUnitPrice" << QStringList{"|A"};
        // B is listed although its stock is 0: what counts here is that it moved on that day.
        QTest::newRow("movements of the day") << "FrmFindInOutStocksTotal" << QStringList{"W1|A", "W1|B", "W2|C"};
    }
    void openingRows()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, pairs);
        for (const QueryMember &m : stockQueryMembers())
            if (m.formName == form) {
                QueryWindow f(m);
                keepAfterClose(f);
                f.show();
                QCOMPARE(gridPairs(f), pairs);
                f.close();
                // Leaves after the first match, so QFAIL is reached only when no member has the
                // name and a typing error in the data cannot pass unnoticed.
                return;
            }
        QFAIL("no such member");
    }

    // Stock age: the condition dialog offers item, name and warehouse; the
    // age counts the days since the last receipt.
    void stockAgeByCondition()
    {
        const QueryMember *m = nullptr;
        for (const QueryMember &x : stockQueryMembers())
            if (x.formName == "FrmFindStockDay")
                m = &x;
        QVERIFY(m);
        QueryWindow f(*m);
        keepAfterClose(f);
        f.show();
        test::DialogDriver driver;
        // Besides the three fields that must be offered, two of the common dialog's other rows are
        // checked to be hidden for this screen.
        driver.onDialog([](QDialog *d) {
            auto *s = qobject_cast<TFrmSearchBase *>(d);
            QVERIFY(s);
            QVERIFY(!s->chk_ItemNo->isHidden() && !s->chk_ItemName->isHidden() && !s->chk_WarehouseNo->isHidden());
            QVERIFY(s->chk_DD->isHidden() && s->chk_Customer->isHidden());
            s->chk_WarehouseNo->setChecked(true);
            s->edt_WarehouseNo->setText("W2");
            // Setting the text does not look the warehouse up. lookupExit() does what leaving the
            // field would do, and its result confirms that W2 was found.
            QVERIFY(s->lookupExit(s->edt_WarehouseNo));
            s->btn1Click();
        });
        f.dxBarButton7->trigger();
        QVERIFY(driver.done());
        QCOMPARE(gridPairs(f), QStringList{"W2|C"});
        // This test sets no business date on the database, so the age runs to the real current
        // day. Run on 11 June 2026 it would be 10, and 9 to 11 would be accepted.
        const int age = f.DBGridEh1->value(0, "ItemInMaxDay").toInt();
        // Counted by the database's clock, which may stand in another time zone.
        QVERIFY2(qAbs(age - int(kDay.daysTo(QDate::currentDate()))) <= 1, qPrintable(QString::number(age)));
        f.close();
    }

    // The stock age counts from the business date, not the computer's; a
    // change of it holds from the next statement.
    void stockAgeFromTheBusinessDate()
    {
        // Asks the view again on each call, so a changed business date has to take effect without
        // reopening anything.
        auto age = [this] {
            return db().scalar("SELECT ItemInMaxDay FROM FindStockDayView WHERE WarehouseNo = 'W2' AND ItemNo = 'C'").toInt();
        };
        struct Case {
            QDate business;
            int days;
        };
        // The dates go forward, back and forward again. A value kept from the first query would
        // give 40 where 0 is expected.
        for (const Case &c : {Case{kDay.addDays(40), 40}, Case{kDay, 0}, Case{kDay.addDays(400), 400}}) {
            db::Database::setBusinessDate(c.business);
            QCOMPARE(age(), c.days);
        }
    }

    // ---------------------------------------------------------- stock list

    void viewByBasisAndCostType_data()
    {
        QTest::addColumn<int>("stocks");
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("view");
        // The cost method matters for basis 1 only: method 1 leads to view 1, method 2 to view 5,
        // and any other number tried here to view 6. A basis outside 0 to 3 is treated like 0, so
        // both -1 and 4 give view 3, whatever the method.
        QTest::newRow("平均单价") << 0 << 1 << "FindStocksView3";
        QTest::newRow("成本单价, moving average") << 1 << 1 << "FindStocksView1";
        QTest::newRow("成本单价, monthly average") << 1 << 2 << "FindStocksView5";
        QTest::newRow("成本单价, fixed cost") << 1 << 3 << "FindStocksView6";
        QTest::newRow("成本单价, no method") << 1 << 0 << "FindStocksView6";
        QTest::newRow("成本单价, unknown method") << 1 << 7 << "FindStocksView6";
        QTest::newRow("最近进价") << 2 << 2 << "FindStocksView2";
        QTest::newRow("参考成本价") << 3 << 3 << "FindStocksView4";
        QTest::newRow("below the range") << -1 << 1 << "FindStocksView3";
        QTest::newRow("above the range") << 4 << 2 << "FindStocksView3";
    }
    void viewByBasisAndCostType()
    {
        QFETCH(int, stocks);
        QFETCH(int, costType);
        QFETCH(QString, view);
        // The choice is checked twice: directly as a function of two numbers, then through the
        // settings from which the window takes them.
        QCOMPARE(stockPriceView(stocks, costType), view);
        // The window opens on that view.
        setStocksBasis(stocks);
        // Both settings have to be in place before stocksForm() creates the window, as the view is
        // chosen during opening.
        login().CostType = costType;
        auto f = stocksForm();
        QCOMPARE(f->TableName, view);
        // The condition on the quantity keeps B with its 0 pieces out of the opening list,
        // whichever view is used.
        QCOMPARE(shape(f->currentStatement()),
                 QStringLiteral("Select * From %1 where StocksQuantity <> 0 Order by WarehouseNo").arg(view));
        QCOMPARE(gridPairs(*f), (QStringList{"W1|A", "W2|C"}));
        f->close();
    }

    // "价格来源" stores the basis and switches the view for the next query;
    // the rows shown stay. Cancel changes nothing.
    void priceSource()
    {
        // Method 2 makes the effect of the later choice visible: with no basis stored the window
        // opens on view 3, and basis 1 then leads to view 5.
        login().CostType = 2;
        auto f = stocksForm();
        QCOMPARE(f->TableName, QStringLiteral("FindStocksView3"));
        QVERIFY(f->PriceButton);
        QCOMPARE(f->PriceButton->text(), QStringLiteral("价格来源"));
        // Kept to prove later that choosing a basis does not rerun the query: TableName changes
        // while the current statement stays the same.
        const db::Sql shown = f->currentStatement();
        ui::MessageRecorder rec;
        // Makes a handler for a given entry. The inner lambda captures the index by value because
        // it runs after choose() has returned.
        auto choose = [](int index) {
            return [index](QDialog *d) {
                auto *p = qobject_cast<stock::TFrmSelectPrice *>(d);
                QVERIFY(p);
                QCOMPARE(p->PriceKey, QStringLiteral("Stocks"));
                p->setItemIndex(index);
                p->BitBtn1->click();
            };
        };
        // Confirming the basis that is already set must give the same view and the same message as
        // choosing it for the first time.
        for (int round = 0; round < 2; ++round) {  // "成本单价" chosen, then confirmed again
            test::DialogDriver driver;
            driver.onDialog(choose(1));
            f->PriceButton->trigger();
            QVERIFY(driver.done());
            QCOMPARE(f->TableName, QStringLiteral("FindStocksView5"));
            QCOMPARE(rec.last(), QStringLiteral("单价取值成功设置，重新设置条件过滤，即可依照设置价格取值！"));
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Information);
            QCOMPARE(f->currentStatement().text, shown.text);
        }
        // Read back from the settings, not from the window, to show that the choice was stored.
        QCOMPARE(stockPriceBasis(login().ExePath), 1);
        // Cancel: no message, the basis stays.
        rec.clear();
        {
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                // Another entry is selected before the dialog is cancelled, so the test would
                // notice a basis stored on selection and not on OK.
                qobject_cast<stock::TFrmSelectPrice *>(d)->setItemIndex(2);
                d->reject();
            });
            f->PriceButton->trigger();
            QVERIFY(driver.done());
        }
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(f->TableName, QStringLiteral("FindStocksView5"));
        QCOMPARE(stockPriceBasis(login().ExePath), 1);
        // The next quick search reads the new view.
        f->Combobox1->setCurrentIndex(f->Combobox1->findData("ItemNo"));
        // The handlers are called in the order of a user's steps: the field is chosen, the input
        // prepared for it, the text entered and the search started.
        f->ComboBox1Change();
        f->Edit1->setText("A");
        f->SpeedButton1Click();
        QVERIFY(f->currentStatement().text.contains("FindStocksView5"));
        f->close();
    }

    // "对方货号": the items whose price policies carry the text; '%' and a
    // quote are only characters.
    void customerItemNumber_data()
    {
        // The policies carry "X-1" and "50%". "x-" finds the first, so case is ignored and a part
        // is enough. "%" finds only the number that contains the sign, and "_" finds nothing; as
        // wildcards both would find more. Empty input gives the opening list back.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("part") << "x-" << QStringList{"W1|A"};
        QTest::newRow("percent") << "%" << QStringList{"W2|C"};
        QTest::newRow("underscore") << "_" << QStringList{};
        QTest::newRow("quote") << "'" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{"W1|A", "W2|C"};
    }
    void customerItemNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, pairs);
        auto f = stocksForm();
        // Found by its caption, since that is what the user sees; the data behind it tells the
        // search which field is meant.
        const int i = f->Combobox1->findText("对方货号");
        QVERIFY(i >= 0);
        QCOMPARE(f->Combobox1->itemData(i).toString(), QStringLiteral("CustomerItemNo"));
        f->Combobox1->setCurrentIndex(i);
        f->ComboBox1Change();
        QVERIFY(!f->Edit1->isHidden());
        f->Edit1->setText(typed);
        ui::MessageRecorder rec;
        // Enter in the text field starts the search, so this path is tested and not the button's
        // handler.
        QTest::keyClick(f->Edit1, Qt::Key_Return);
        // Put into the statement as it is, the typed quote would break the SQL and raise an error
        // message.
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(gridPairs(*f), pairs);
        f->close();
    }

    // "条件查询" lists every row of the view that matches, zero stock
    // included, by warehouse and item; an item type takes its subtypes.
    void conditionIncludesZeroStock_data()
    {
        // An empty string in either column means that the condition is left unticked.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("nothing ticked") << "" << "" << QStringList{"W1|A", "W1|B", "W2|C"};
        // T2 has T1 as its parent, so T1 brings A and also B, which is filed under T2. C belongs
        // to T3 and stays out.
        QTest::newRow("type with subtype") << "T1" << "" << QStringList{"W1|A", "W1|B"};
        QTest::newRow("subtype") << "T2" << "" << QStringList{"W1|B"};
        QTest::newRow("warehouse") << "" << "W2" << QStringList{"W2|C"};
    }
    void conditionIncludesZeroStock()
    {
        QFETCH(QString, type);
        QFETCH(QString, warehouse);
        QFETCH(QStringList, pairs);
        auto f = stocksForm();
        // The opening list without B is the contrast to the result below, where B appears with its
        // stock of 0.
        QCOMPARE(gridPairs(*f), (QStringList{"W1|A", "W2|C"}));
        QVERIFY(f->dxBarButton8);
        QCOMPARE(f->dxBarButton8->objectName(), QStringLiteral("dxBarButton8"));
        QCOMPARE(f->dxBarButton8->text(), QStringLiteral("条件查询"));
        test::DialogDriver driver;
        driver.onDialog([&](QDialog *d) {
            auto *c = qobject_cast<stock::TfrmSearchItemCase *>(d);
            QVERIFY(c);
            if (!type.isEmpty()) {
                c->chk_ItemType->setChecked(true);
                // Sets the record of the box directly, without typing and looking it up; the
                // lookup is not what this test is about.
                c->edt_Dept->setRecord(type, type);
            }
            if (!warehouse.isEmpty()) {
                c->chk_WarehouseNo->setChecked(true);
                c->edt_Warehouse->setRecord(warehouse, warehouse);
            }
            c->BitBtn1->click();
        });
        f->dxBarButton8->trigger();
        QVERIFY(driver.done());
        QCOMPARE(gridPairs(*f), pairs);
        // Here the item is a second sort key, unlike in the opening statement, which sorts by
        // warehouse only.
        QVERIFY(f->currentStatement().text.endsWith("Order by WarehouseNo,ItemNo"));
        f->close();
    }

    // A user who may not see purchase prices sees neither the unit price
    // nor the amount: not at first, not after "栏位设置", not among the
    // quick-search fields, not in the export nor in the printout.
    void pricesHiddenForShowInPrice_data()
    {
        QTest::addColumn<bool>("showInPrice");
        QTest::newRow("ShowInPrice") << true;
        QTest::newRow("may see prices") << false;
    }
    void pricesHiddenForShowInPrice()
    {
        QFETCH(bool, showInPrice);
        // True means that the purchase prices are withheld, which is why the checks below compare
        // with the negated flag. It is set before the window opens, as the columns are built then.
        login().ShowInPrice = showInPrice;
        auto f = stocksForm();
        const QStringList prices = {"ItemUnitPrice", "ItemPrice"};
        for (const QString &p : prices) {
            QCOMPARE(columnShown(*f, p), !showInPrice);
            // findData() returns -1 for a field that is not offered. Being able to search by a
            // hidden price would give it away through the rows found.
            QCOMPARE(f->Combobox1->findData(p) >= 0, !showInPrice);
        }
        // A counter-check: the quantity has to stay visible for both kinds of user, so hiding too
        // much fails as well.
        QVERIFY(columnShown(*f, "StocksQuantity"));
        {
            test::DialogDriver driver;
            // The column settings are confirmed unchanged. Applying them sets the columns again,
            // and the prices must not come back through that.
            driver.accept();
            f->dxBarButton1->trigger();
            QVERIFY(driver.done());
        }
        for (const QString &p : prices)
            QCOMPARE(columnShown(*f, p), !showInPrice);
        // Export: the title row.
        const QString file = exeDir.filePath("stocks.csv");
        // The call returns the path it wrote, so comparing it with the one passed in also checks
        // that the export took place.
        QCOMPARE(f->exportToFile(file, 2), file);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // One line is enough, since the titles come first. The quantity title is checked before
        // the prices, so an empty or unreadable line cannot look like hidden prices.
        const QString titles = QString::fromUtf8(in.readLine());
        QVERIFY(titles.contains("库存数量"));
        QCOMPARE(titles.contains("单价"), !showInPrice);
        QCOMPARE(titles.contains("金额"), !showInPrice);
        // Print: the rows handed to the report manager.
        QStringList handed;
        {
            test::DialogDriver driver;
            // Looks at the model the report dialog was given and then cancels, so nothing is
            // printed.
            driver.onDialog([&](QDialog *d) {
                auto *r = qobject_cast<report::TFrmReportSelect *>(d);
                QVERIFY(r && r->MasterQuery);
                for (int c = 0; c < r->MasterQuery->columnCount(); ++c)
                    handed << r->MasterQuery->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                d->reject();
            });
            f->PrintButton->trigger();
            QVERIFY(driver.done());
        }
        // With no columns handed over, the check for hidden prices would pass without having
        // tested anything.
        QVERIFY(!handed.isEmpty());
        // The header may give the caption or the field name, so both spellings are looked for.
        const bool pricesHanded = handed.contains("单价") || handed.contains("ItemUnitPrice") ||
                                  handed.contains("金额") || handed.contains("ItemPrice");
        QCOMPARE(pricesHanded, !showInPrice);
        f->close();
    }

    // "查看明细" and a double click show the ledger of the row's warehouse
    // and item (the open ledger is reused); without the ledger's right the
    // refusal; on an empty list nothing.
    void drillDownToLedger()
    {
        auto f = stocksForm();
        ui::MessageRecorder rec;
        // On this screen the action called DeleteButton opens the ledger; it deletes nothing.
        QVERIFY(f->DeleteButton->isVisible());
        f->DBGridEh1->setCurrentRow(0);
        // Without the right the call returns false after the message, and no ledger window may
        // have been created.
        QVERIFY(!f->openLedger());
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(!ui::findForm("FrmFindItemMove"));

        // The right is tested at each call, so granting it now is enough and the stock list need
        // not be reopened.
        user->grant("FrmFindItemMove", FormRights::all());
        rec.clear();
        {
            test::DialogDriver driver;
            driver.reject();  // the period: every date
            f->DeleteButton->trigger();
            QVERIFY(driver.done());
        }
        auto *ledger = qobject_cast<stock::TFrmFindItemMove *>(ui::findForm("FrmFindItemMove"));
        QVERIFY(ledger);
        QCOMPARE(ledger->FindMode, 1);
        QCOMPARE(gridPairs(*ledger), (QStringList{"W1|A"}));
        // Another row while the ledger is open: the same window, the new pair.
        f->DBGridEh1->setCurrentRow(1);
        {
            // The period dialog comes again for the second row, although the ledger is already
            // open.
            test::DialogDriver driver;
            driver.reject();
            // The signal is emitted by hand for row 1, which has also been made the current row,
            // so both ways of naming the row agree.
            emit f->DBGridEh1->rowDoubleClicked(1);
            QVERIFY(driver.done());
        }
        // The same pointer as before shows that the open window was reused and only its rows were
        // replaced.
        QCOMPARE(ui::findForm("FrmFindItemMove"), ledger);
        QCOMPARE(gridPairs(*ledger), (QStringList{"W2|C"}));
        QVERIFY(rec.messages.isEmpty());
        ledger->close();

        // An empty list: nothing, no message.
        f->Combobox1->setCurrentIndex(f->Combobox1->findData("ItemNo"));
        f->ComboBox1Change();
        f->Edit1->setText("none");
        f->SpeedButton1Click();
        // The result of the search may arrive later than the call returns. Testing before it is
        // open could still see the old rows and open a ledger for them.
        QVERIFY(test::waitUntilOpened(*f));
        QVERIFY(!f->openLedger());
        QVERIFY(rec.messages.isEmpty());
        f->close();
    }

    // "库存资料查询" of the document forms: the stock list after the
    // permission test for FrmFindStocks.
    void stockQuantitiesFromDocuments()
    {
        ui::MessageRecorder rec;
        // Takes away the right that init() granted, so the refusal can be seen first.
        test::seedExec(db(), "DELETE FROM SetUserDetailTable");
        QVERIFY(!openStockQuantities());
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        user->grant("FrmFindStocks", FormRights::all());
        // The call returns the window on success and null on refusal, which the negated check
        // above relies on.
        QWidget *w = openStockQuantities();
        QVERIFY(qobject_cast<stock::TFrmFindStocks *>(w));
        QCOMPARE(openStockQuantities(), w);  // at most once
        w->close();
    }

    // "查看产品图片" (Ctrl+P): the picture window for the row's item; nothing
    // on an empty list.
    void picture()
    {
        auto f = stocksForm();
        QCOMPARE(f->N4->text(), QStringLiteral("查看产品图片"));
        QCOMPARE(f->N4->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        // Row 1 is W2 with item C, so the expected number differs from that of the first row and a
        // fixed first row would be noticed.
        f->DBGridEh1->setCurrentRow(1);
        QString shown;
        {
            test::DialogDriver driver;
            driver.onDialog([&](QDialog *d) {
                auto *p = qobject_cast<stock::TfrmShowPic *>(d);
                QVERIFY(p);
                // The number is only copied here and compared after the dialog has closed, because
                // a failed check inside the handler would leave the dialog open.
                shown = p->ItemNo;
                d->accept();
            });
            f->N4->trigger();
            QVERIFY(driver.done());
        }
        QCOMPARE(shown, QStringLiteral("C"));
        f->Combobox1->setCurrentIndex(f->Combobox1->findData("ItemNo"));
        f->ComboBox1Change();
        f->Edit1->setText("none");
        f->SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(*f));
        // No handler is registered with this driver, so done() holds only as long as no dialog
        // appears.
        test::DialogDriver driver;
        f->N4Click();
        QVERIFY(driver.done());  // no window came
        f->close();
    }

    // ---------------------------------------------------------- alarms

    // The box "软件启动时自动预警" keeps StarShow in the form's section; the
    // start-up opens the alarm only for a user with its right.
    void starShowRoundTrip_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("pairs");
        QTest::newRow("below minimum") << "FrmItemMinStocks" << QStringList{"W1|A"};
        QTest::newRow("above maximum") << "FrmFindItemMaxStocks" << QStringList{"W2|C"};
    }
    void starShowRoundTrip()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, pairs);
        const QueryMember *m = nullptr;
        for (const QueryMember &x : stockQueryMembers())
            if (x.formName == form)
                m = &x;
        QVERIFY(m);
        // The settings as the start-up reads them, from the file.
        auto ini = [] { return IniFile(login().ExePath); };
        {
            QueryWindow f(*m);
            keepAfterClose(f);
            f.show();
            QCOMPARE(gridPairs(f), pairs);
            QVERIFY(f.StarShowBox);
            QCOMPARE(f.StarShowBox->text(), QStringLiteral("软件启动时自动预警"));
            // Nothing is stored yet, so the alarm is off until the user asks for it.
            QVERIFY(!f.StarShowBox->isChecked());
            f.StarShowBox->setChecked(true);
            f.close();
        }
        // The first window no longer exists at this point, so the value must have reached the
        // file.
        QVERIFY(ini().readBool(form, "StarShow"));
        // No right for the form: not opened at start-up.
        QVERIFY(!app::startupForms(ini(), [](const QString &n) { return HasPermission(n); }).contains(form));
        // The same stored setting gives no form before this grant and exactly one after it, so the
        // right alone makes the difference.
        user->grant(form, FormRights::all());
        QCOMPARE(app::startupForms(ini(), [](const QString &n) { return HasPermission(n); }), QStringList{form});
        {
            // A second window has to take the state of its box from the file.
            QueryWindow f(*m);
            keepAfterClose(f);
            f.show();
            QVERIFY(f.StarShowBox->isChecked());
            f.StarShowBox->setChecked(false);
            f.close();
        }
        // The default passed in is true, so a false result proves that the key was written as off
        // and not merely removed.
        QVERIFY(!ini().readBool(form, "StarShow", true));
        // The right is still granted here, so the empty list comes from the setting.
        QVERIFY(app::startupForms(ini(), [](const QString &n) { return HasPermission(n); }).isEmpty());
    }

    // The tool bars of the two alarms, left to right.
    void alarmToolBars_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("captions");
        // The two bars hold the same captions but differ in the order of the first two.
        QTest::newRow("below minimum") << "FrmItemMinStocks"
                                       << QStringList{"条件设置", "复合查询", "栏位设置", "列印", "导出",
                                                      "软件启动时自动预警", "退出"};
        QTest::newRow("above maximum") << "FrmFindItemMaxStocks"
                                       << QStringList{"复合查询", "条件设置", "栏位设置", "列印", "导出",
                                                      "软件启动时自动预警", "退出"};
    }
    void alarmToolBars()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, captions);
        for (const QueryMember &m : stockQueryMembers())
            if (m.formName == form) {
                QueryWindow f(m);
                keepAfterClose(f);
                f.show();
                QStringList shown;
                // Reads the bar as the user sees it: hidden actions and separators are passed
                // over.
                for (QAction *a : f.BarManager->actions()) {
                    if (!a->isVisible() || a->isSeparator())
                        continue;
                    // The check box sits in the bar as a widget and carries its caption itself, so
                    // the text is taken from the box and not from its action.
                    QWidget *w = f.BarManager->widgetForAction(a);
                    if (auto *box = qobject_cast<QCheckBox *>(w))
                        shown << box->text();
                    else
                        shown << a->text();
                }
                QCOMPARE(shown, captions);
                f.close();
                return;
            }
        QFAIL("no such member");
    }

    // ---------------------------------------------------------- movement totals

    void movementTotals()
    {
        const QueryMember *m = nullptr;
        for (const QueryMember &x : stockQueryMembers())
            if (x.formName == "FrmFindInOutStocksTotal")
                m = &x;
        QVERIFY(m);
        user->grant("FrmFindInOutStocksTotal", FormRights::all());
        QueryWindow f(*m);
        keepAfterClose(f);
        f.resize(1100, 500);
        f.show();
        // The business date's movements (every posting of the fixture).
        QCOMPARE(gridPairs(f), (QStringList{"W1|A", "W1|B", "W2|C"}));
        QVERIFY(f.Panel3->isHidden());
        // The usual condition button is hidden here; the dialog hangs on dxBarButton7, which
        // therefore bears the caption "条件设置".
        QVERIFY(!f.dxBarButton6->isVisible());
        QCOMPARE(f.dxBarButton7->text(), QStringLiteral("条件设置"));
        // Two-line titles.
        const int i = f.DBGridEh1->columnIndex("MoveStartQuantity");
        QVERIFY(i >= 0);
        // The title is broken in front of its last word, "数量".
        QCOMPARE(f.DBGridEh1->column(i).title, QStringLiteral("期初\n数量"));
        // A title that consists only of such a word has nothing to put on the first line and stays
        // as it is.
        QCOMPARE(twoLineTitle("单价"), QStringLiteral("单价"));
        QCOMPARE(twoLineTitle("本期入库金额"), QStringLiteral("本期入库\n金额"));

        ui::MessageRecorder rec;
        // Nothing ticked: the whole range, every warehouse and item.
        QStringList values;
        {
            test::DialogDriver driver;
            driver.onDialog([&](QDialog *d) {
                auto *c = qobject_cast<TFrmFindInOutStocksTotalCase *>(d);
                QVERIFY(c);
                QCOMPARE(c->windowTitle(), QStringLiteral("条件设置"));
                // The period box says "本月", but without the tick for the date it has no effect, as
                // the values read below show.
                QCOMPARE(c->Combobox1->currentText(), QStringLiteral("本月"));
                QVERIFY(!c->DateTimePicker1->isEnabled() && !c->edt_ItemNo->isEnabled());
                // The dialog works out its result when OK is pressed, so the four values are read
                // after the click and not before.
                c->BitBtn1->click();
                values = {c->DateFrom, c->DateTo, c->WarehouseNo, c->ItemNo};
            });
            f.dxBarButton7->trigger();
            QVERIFY(driver.done());
        }
        // Unticked conditions become the widest date range and empty strings, so the calculation
        // always receives a complete set of values.
        QCOMPARE(values, (QStringList{"1900-01-01", "9999-12-31", "", ""}));
        QCOMPARE(gridPairs(f), (QStringList{"W1|A", "W1|B", "W2|C"}));
        // An unknown item is refused; a known one narrows the list.
        {
            test::DialogDriver driver;
            driver.onDialog([&](QDialog *d) {
                auto *c = qobject_cast<TFrmFindInOutStocksTotalCase *>(d);
                // The tick comes first because the item field is locked without it.
                c->chk_ItemNo->setChecked(true);
                c->edt_ItemNo->setText("ZZ");
                // Leaving the field triggers the lookup; an unknown number brings the message and
                // empties the field, so it cannot be used by mistake.
                c->edt_ItemNo->leave();
                QCOMPARE(rec.last(), QStringLiteral("商品资料录入有误，请您重新录入。"));
                QVERIFY(c->edt_ItemNo->text().isEmpty());
                // A small "c" finds item C, and the box then shows the item's name in place of the
                // number.
                c->edt_ItemNo->setText("c");
                c->edt_ItemNo->leave();
                QCOMPARE(c->edt_ItemNo->text(), QStringLiteral("垫片"));
                c->chk_DD->setChecked(true);
                // A period of one day is enough, as all movements were posted on it.
                c->DateTimePicker1->setDate(kDay);
                c->DateTimePicker2->setDate(kDay);
                c->BitBtn1->click();
            });
            f.dxBarButton7->trigger();
            QVERIFY(driver.done());
        }
        QCOMPARE(gridPairs(f), (QStringList{"W2|C"}));
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->value(0, "MoveInQuantity").toDouble(), 7.0);
        // This column holds an amount, not a unit price: 7 pieces at 3 make 21.
        QCOMPARE(f.DBGridEh1->value(0, "MoveEndPrice").toDouble(), 21.0);
        // Cancel keeps the rows.
        {
            test::DialogDriver driver;
            // Cancelling must leave the condition for item C in force, so the list still has its
            // single row.
            driver.reject();
            f.dxBarButton7->trigger();
            QVERIFY(driver.done());
        }
        QCOMPARE(gridPairs(f), (QStringList{"W2|C"}));
        f.close();
    }

    // ---------------------------------------------------------- recent purchase prices

    // The partner box finds a partner in use by number or quick code and
    // empties itself silently otherwise; the statement is bound.
    void nearSpeakforDialog()
    {
        // The second partner is out of use and has the quick code "JC", which is also the end of
        // the first one's "WJC". Typing "JC" must find neither: not S02, which is disabled, and
        // not S01, whose code matches only in part.
        test::seedExec(db(), "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag) "
                  "VALUES ('S01', '五金厂', 'WJC', '厂商', '正常'), ('S02', '旧厂', 'JC', '厂商', '停用')");
        ui::MessageRecorder rec;
        // The dialog is never shown; the test calls its handlers directly and reads the result.
        TFrmFindNearSpeakforCase dlg;
        dlg.chk_Customer->setChecked(true);
        dlg.edt_Customer->setText("JC");
        dlg.edt_Customer->leave();
        QVERIFY(dlg.edt_Customer->text().isEmpty());
        // The box shows the partner's name as text and keeps the number in Hint. Both have to be
        // emptied, or a stale number could still enter the statement.
        QVERIFY(dlg.edt_Customer->Hint().isEmpty());
        // Small letters match the quick code as well.
        dlg.edt_Customer->setText("wjc");
        dlg.edt_Customer->leave();
        QCOMPARE(dlg.edt_Customer->text(), QStringLiteral("五金厂"));
        QCOMPARE(dlg.edt_Customer->Hint(), QStringLiteral("S01"));
        // Up to here the wrong partner was cleared without a word, whereas the item box below
        // reports a wrong number.
        QVERIFY(rec.messages.isEmpty());
        dlg.chk_ItemNo->setChecked(true);
        // The quote is taken as part of the number, so the lookup reports an unknown item and no
        // SQL error.
        dlg.edt_ItemNo->setText("'A");
        dlg.edt_ItemNo->leave();
        QCOMPARE(rec.last(), QStringLiteral("商品资料录入有误，请您重新录入。"));
        // OK with a number typed and not looked up yet: looked up, refused,
        // and the dialog stays.
        dlg.edt_ItemNo->setText("ZZ");
        // Clears the earlier message, which has the same text, so that the next check can only be
        // met by a new one.
        rec.clear();
        dlg.BitBtn1Click();
        QCOMPARE(rec.last(), QStringLiteral("商品资料录入有误，请您重新录入。"));
        // With a refused item no statement may be left behind that a caller could run.
        QVERIFY(dlg.SQL.isEmpty());
        QVERIFY(dlg.result() != QDialog::Accepted);
        // Typed without leave(): OK itself has to look the number up before it builds the
        // statement.
        dlg.edt_ItemNo->setText("A");
        dlg.BitBtn1Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Each ticked row adds one condition, partner before item, and the parameters follow in
        // the same order.
        QCOMPARE(shape(dlg.SQL), QStringLiteral("Select * From NearSpeakforView Where (1=1) And (SpeakforCustomerNo = ?) "
                                                "And (ItemNo = ?) Order by ItemNo,SpeakforNo"));
        QCOMPARE(dlg.SQL.params.size(), 2);
        // The number from Hint is bound, not the name that the box displays.
        QCOMPARE(dlg.SQL.params[0].second.toString(), QStringLiteral("S01"));
        QCOMPARE(dlg.SQL.params[1].second.toString(), QStringLiteral("A"));
        // Running the statement shows that the database accepts it, which comparing the text
        // cannot show.
        db().exec(dlg.SQL.text, dlg.SQL.params);
    }

    // "查看明细" of the recent purchase prices hands the row's order number
    // to the purchase order form; an empty list gives the base's message.
    void nearSpeakforOpensTheOrder()
    {
        // The registry lives as long as the process, so the form is added only if it is not there
        // yet. A plain widget is enough, as the test only looks at what is handed to it; the
        // object name is what findForm() goes by.
        if (!ui::ScreenRegistry::instance().contains("FrmSpeakfor"))
            ui::ScreenRegistry::instance().add({"FrmSpeakfor", "TFrmSpeakfor", ui::ScreenKind::MdiChild,
                                                [](QWidget *) -> QWidget * {
                                                    auto *w = new QWidget;
                                                    w->setObjectName("FrmSpeakfor");
                                                    return w;
                                                }});
        // One order falls on the business date and one on the day before, so the opening list must
        // have a single row.
        test::seedExec(db(), "INSERT INTO SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCustomerNo) VALUES "
                  "('CD2606010001', '2026-06-01', 'S01'), ('CD2605310001', '2026-05-31', 'S01')");
        test::seedExec(db(), "INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice) "
                  "VALUES ('CD2606010001', 1, 'A', '个', 2, 2.5), ('CD2605310001', 1, 'C', '个', 1, 3)");
        user->grant("FrmSpeakfor", FormRights::all());
        const QueryMember *m = nullptr;
        for (const QueryMember &x : stockQueryMembers())
            if (x.formName == "FrmFindNearSpeakfor")
                m = &x;
        QVERIFY(m);
        QueryWindow f(*m);
        keepAfterClose(f);
        f.show();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 1);  // the orders of the business date
        QVERIFY(f.DeleteButton->isVisible());
        ui::MessageRecorder rec;
        f.DeleteButton->trigger();
        QWidget *order = ui::findForm("FrmSpeakfor");
        QVERIFY(order);
        // The order number travels to the form as the dynamic property "Hint", from which the form
        // can pick its document.
        QCOMPARE(order->property("Hint").toString(), QStringLiteral("CD2606010001"));
        // The test deletes the widget itself, so no later findForm() comes across it.
        delete order;
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("SpeakforNo"));
        f.ComboBox1Change();
        f.Edit1->setText("none");
        f.SpeedButton1Click();
        // The message for an empty list can only be expected once the new, empty result has
        // arrived.
        QVERIFY(test::waitUntilOpened(f));
        f.DeleteButton->trigger();
        QCOMPARE(rec.last(), QStringLiteral("没有可供查看的记录，您无法查看单据明细。"));
        f.close();
    }

    // ---------------------------------------------------------- pictures

    void renderScreens()
    {
        user->grant("FrmFindInOutStocksTotal", FormRights::all());
        {
            auto f = stocksForm();
            QVERIFY(f->grab().save(test::picturePath("kelvo_findstocks.png")));
            f->close();
        }
        // Pictures are taken of two typical members only; the others have their opening checked in
        // everyScreenOpens().
        for (const QueryMember &m : stockQueryMembers())
            if (m.formName == "FrmFindInOutStocksTotal" || m.formName == "FrmItemMinStocks") {
                QueryWindow f(m);
                keepAfterClose(f);
                f.resize(1100, 500);
                f.show();
                f.fetchAll();
                QVERIFY(f.grab().save(test::picturePath("kelvo_" + m.formName.toLower() + ".png")));
                f.close();
            }
        // The dialogs are shown without being run modally, so grab() can be called straight away
        // and close() ends them.
        TFrmFindInOutStocksTotalCase dlg;
        dlg.show();
        QVERIFY(dlg.grab().save(test::picturePath("kelvo_findinoutstockstotalcase.png")));
        dlg.close();
        TFrmFindNearSpeakforCase near;
        near.show();
        QVERIFY(near.grab().save(test::picturePath("kelvo_findnearspeakforcase.png")));
        near.close();
        // The common search dialog with the settings of the price screen. Its table name is set by
        // hand before it is shown, because no query window opens it here.
        TFrmSearchBase prices(unitPriceCaseConfig());
        prices.TableName = "PriceView";
        prices.show();
        QVERIFY(prices.grab().save(test::picturePath("kelvo_findquickunitpricecase.png")));
        prices.close();
    }
};

// The generated moc code is included below because the class with Q_OBJECT is declared in this
// source file.
KELVO_TEST_MAIN(TestStockQueries)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockqueries.moc"
