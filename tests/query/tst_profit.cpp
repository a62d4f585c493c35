// KELVO_DB_TEST
// Order fulfilment and profit analyses: the sources carry every column the
// screens and dialogs name, the fulfilment menus, the gross profit's
// presets, dialog and drill-down, and the company profit against the
// month-end closing's row under each cost method.

#include "analysisfixture.h"
#include "platform/formopener.h"
#include "core/rights.h"
#include "core/analyses.h"
#include "base/money.h"
#include "core/stockledger.h"
#include "db/costing.h"
#include "dialogdriver.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "query/linedialogs.h"
#include "query/profit.h"
#include "query/stockqueries.h"
#include "query/stockquerydialogs.h"
#include "core/assemblydoc.h"
#include "core/rowversion.h"
#include "queryfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlRecord>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// Loads the remaining rows before reading, so the list covers the whole result and not just the
// part the grid has fetched. The values come back sorted: callers compare which rows are shown,
// not the order on the screen, and must give their expected list in sorted order.
QStringList column(QueryWindow &f, const QString &field)
{
    f.fetchAll();
    return test::sortedColumn(*f.DBGridEh1, field);
}

// Gets the column names without reading data: the condition 1 = 0 matches no row, but the result
// still carries its record description. The source name goes into the text because SQL cannot bind
// a table or view name, so pass fixed names here. The names are lower-cased, and callers must
// lower-case what they look up.
QStringList fieldsOf(db::Database &db, const QString &source)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(source));
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

// Looks the field up without regard to case, as the screens' spelling may differ from the table's.
// A count above zero is enough, so a field listed twice still passes.
bool hasCaption(db::Database &db, const QString &field)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM DBFieldTable WHERE LOWER(FieldNo) = LOWER(:f)"), {{"f", field}})
               .toInt() > 0;
}

// A purchase order line and a sales order line of 10, with what was
// received (delivered) and its need date.
void orderLine(db::Database &db, const QString &no, double done, const QString &need, const QString &date)
{
    // The same number, dates and done quantity go into a purchase order and a sales order, so one
    // call feeds both fulfilment screens. The rows are written straight into the tables, already
    // audited, and no stock is posted: the open quantity follows from 10 ordered against the done
    // quantity alone.
    test::seedExec(db, "INSERT INTO SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo) "
            "VALUES (:n, :d, '已审核', 'S1')",
            {{"n", no}, {"d", date}});
    test::seedExec(db, "INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, SpeakforStockinQuantity, "
            "SpeakforNeedDate) VALUES (:n, 1, 'A', '个', 10, :q, :d)",
            {{"n", no}, {"q", done}, {"d", need}});
    test::seedExec(db, "INSERT INTO SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCheckStatus, "
            "SalesSpeakforCustomerNo) VALUES (:n, :d, '已审核', 'C1')",
            {{"n", no}, {"d", date}});
    test::seedExec(db, "INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, SalesSpeakforQuantity, "
            "SalesSpeakforSalesQuantity, SalesSpeakforNeedDate) VALUES (:n, 1, 'A', '个', 10, :q, :d)",
            {{"n", no}, {"q", done}, {"d", need}});
}

}  // namespace

// Checks the profit and fulfilment screens from the database up to the grid. The tests that need
// data build their own database fixture as a local, seed or post documents, open the window, run
// its query or dialog and compare the rows shown with figures worked out by hand. What outlives a
// test is process-wide state: the login, the clock override and the read connection factory, so a
// test that changes one of these must not leave it to the next.
class TestProfit : public QObject {
    Q_OBJECT

private slots:
    // With the C locale as default, formatting that goes through QLocale does not depend on the
    // machine the tests run on.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Runs after each data row, not just once per test function. The factory is static on
    // QueryWindow, so one set during a row would otherwise still be there when the next row opens
    // a window on another database.
    void cleanup() { QueryWindow::setReadConnectionFactory({}); }

    // Every column a screen or its dialog names is in its source and has
    // a caption.
    void namedColumnsExist_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("NoStockinView") << "NoStockinView"
                                       << QStringList{"SpeakforNo", "SpeakforNeedDate", "ItemQuantity", "NoStockinQuantity"};
        QTest::newRow("NoSalesView") << "NoSalesView"
                                     << QStringList{"SalesSpeakforNo", "ItemNo", "SalesSpeakforDate",
                                                    "SalesSpeakforNeedDate", "SalesSpeakforQuantity",
                                                    "SalesSpeakforNoSalesQuantity"};
        QTest::newRow("SalesSpeakforNoQuantityView")
            << "SalesSpeakforNoQuantityView" << QStringList{"SalesSpeakforNo", "SalesSpeakforDate"};
        QTest::newRow("SalesMasterCostView")
            << "SalesMasterCostView"
            << QStringList{"SalesNo", "SalesDate", "SalesStatus", "SalesCustomerNo", "CustomerName", "SalesPerson",
                           "SalesTotalPrice", "SalesFreePrice", "SalesCostPrice"};
        QTest::newRow("SalesRateView1") << "SalesRateView1" << QStringList{"SalesNo", "Itm", "SalesDate"};
        QTest::newRow("QuotationRateView") << "QuotationRateView" << QStringList{"QuotationNo", "Itm", "QuotationDate"};
        QTest::newRow("QuotationRateView1") << "QuotationRateView1" << QStringList{"QuotationNo", "Itm", "QuotationDate"};
        QTest::newRow("MonthRateTable") << "MonthRateTable" << QStringList{"TotYear", "TotMonth"};
        // The dialogs' columns in the sources they are used on.
        const QList<QPair<QString, QString>> dialogs = {
            {"NoStockinView", "TFrmQuickSpeakforDetailCase"},
            {"NoSalesView", "TFrmFindQuickSalesSpeakforDetailCase"},
            {"SalesRateView1", "TFrmFindQuickSalesDetailCase"},
            {"QuotationRateView1", "TFrmFindQuickQuotationDetailCase"},
        };
        // The columns are taken from the dialogs' own configuration, so a search row added there
        // is checked here without a change to this test. Rows with no column name have nothing to
        // look up in the source and are left out.
        for (const auto &[view, dialog] : dialogs) {
            QStringList cols;
            for (const SearchRow &r : lineDialogConfig(dialog).rows)
                if (!r.column.isEmpty())
                    cols << r.column;
            QTest::newRow(qPrintable(dialog + " on " + view)) << view << cols;
        }
        // This dialog's columns are written out by hand, unlike those of the dialogs above. A
        // search column added to it has to be added to this list too, or it goes unchecked.
        QTest::newRow("TFrmFindQuickSalesSpeakforCase on SalesSpeakforNoQuantityView")
            << "SalesSpeakforNoQuantityView"
            << QStringList{"SalesSpeakforDate", "SalesSpeakforNo", "SalesSpeakforCheckStatus", "SalesSpeakforCustomerNo",
                           "CustomerName", "SalesSpeakforPerson", "SalesSpeakforDept", "SalesSpeakforOtherNo",
                           "SalesSpeakforWorkUser", "SalesSpeakforWarehouseNo"};
    }
    void namedColumnsExist()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, columns);
        test::TestDatabase t;
        // An empty list would pass the loop below without checking anything, for instance when a
        // dialog's configuration gives no columns.
        QVERIFY(!columns.isEmpty());
        const QStringList fields = fieldsOf(t.db(), source);
        for (const QString &c : columns) {
            // fieldsOf returns lower-case names, so the column is lower-cased before the lookup.
            // The caption is checked separately: a column can be present in the source and still
            // have no entry in DBFieldTable.
            QVERIFY2(fields.contains(c.toLower()), qPrintable(source + " lacks " + c));
            QVERIFY2(hasCaption(t.db(), c), qPrintable(c + " has no caption"));
        }
    }

    // The company profit's and the statistics' computed columns have captions.
    void computedColumnsHaveCaptions()
    {
        test::AnalysisFixture f;
        // These columns are computed in the statements and belong to no table or view that could
        // be listed by name, so the statements are run and their result columns read. The fixture
        // has no documents here; the column names do not depend on rows.
        for (const db::Sql &s : {proc::GetCompanyLR("2026-03-01", "2026-03-31", 1),
                                 proc::GetSalesTotalByCustomer({}, "2026-03-01", "2026-03-31"),
                                 proc::GetSalesTotalByUser({}, "2026-03-01", "2026-03-31")}) {
            QSqlQuery q = f.db.exec(s.text, s.params);
            const QSqlRecord r = q.record();
            // A result without columns would skip the loop and pass, so the count is checked
            // first.
            QVERIFY(r.count() > 0);
            for (int i = 0; i < r.count(); ++i)
                QVERIFY2(hasCaption(f.db, r.fieldName(i)), qPrintable(r.fieldName(i)));
        }
    }

    // Ordered 10 and received (delivered) 12, 0, 5; due before, on and
    // after the business date 2026-03-15.
    void fulfilmentMenus_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("purchase");
        QTest::addColumn<QStringList>("sales");
        // Of 10 ordered, O1 has 12 done, O2 and O4 have 0 and O3 has 5. Open means less done than
        // ordered, which leaves out O1 alone. O1 was due on the 10th but is fulfilled, so it is
        // not overdue; O4, due on the 14th with nothing done, is. O2 is due on the 15th itself and
        // so counts as due today, not as overdue.
        QTest::newRow("open") << 0 << QStringList{"O2", "O3", "O4"} << QStringList{"O2", "O3", "O4"};
        QTest::newRow("partly") << 1 << QStringList{"O3"} << QStringList{"O3"};
        QTest::newRow("overdue") << 2 << QStringList{"O4"} << QStringList{"O4"};
        QTest::newRow("over-delivered") << 3 << QStringList{"O1"} << QStringList{"O1"};
        QTest::newRow("due today") << 4 << QStringList{"O2"} << QStringList{"O2"};
    }
    void fulfilmentMenus()
    {
        QFETCH(int, item);
        QFETCH(QStringList, purchase);
        QFETCH(QStringList, sales);
        test::AnalysisFixture f;
        orderLine(f.db, "O1", 12, "2026-03-10", "2026-03-01");
        // O2 has the business date both as its need date and as its order date. The purchase
        // screen opens by need date and the sales screen by order date, so this one order is what
        // both show on opening. The other three have neither date on the 15th.
        orderLine(f.db, "O2", 0, "2026-03-15", "2026-03-15");
        orderLine(f.db, "O3", 5, "2026-03-20", "2026-03-02");
        orderLine(f.db, "O4", 0, "2026-03-14", "2026-03-02");
        const QStringList purchaseWords{"未交货订单", "部分交货订单", "逾期未交货订单", "超交订单查询", "今日应交货订单"};
        const QStringList salesWords{"未出货订单", "部分出货订单", "逾期未出货订单", "超出货订单", "今日应出订单"};
        // The screen opens on O2, then its quick query lists expected.
        auto check = [&](QueryMember m, const QString &key, const QString &word, const QStringList &expected) {
            // The window takes over the member, so a fresh one is passed for each screen. Opening,
            // quick query and closing happen within one call, so the two screens do not overlap.
            QueryWindow w(std::move(m));
            // The window lives on the stack. With delete-on-close left on, close() would have Qt
            // delete an object that was not allocated with new, so the attribute is turned off
            // before the window can be closed. The other tests here do the same for the same
            // reason.
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.show();
            QCOMPARE(column(w, key), QStringList{"O2"});
            // Ties the index to the menu's wording before it is run. If the entries were
            // reordered, this would report the wrong caption instead of a puzzling difference in
            // rows.
            QCOMPARE(w.member().quickQueries[item].caption, word);
            w.runQuickQuery(item);
            QCOMPARE(column(w, key), expected);
            w.close();
        };
        // The purchase screen opens on the lines due on the business date.
        check(noStockinMember(), "SpeakforNo", purchaseWords[item], purchase);
        // QCOMPARE in the lambda returns from the lambda only, so a failure on the purchase screen
        // does not end the test by itself. It is asked for here, before the sales screen is
        // opened.
        if (QTest::currentTestFailed())
            return;
        // The sales screen opens on the orders dated on the business date.
        check(findNoSalesMember(), "SalesSpeakforNo", salesWords[item], sales);
    }

    // From the menu the audited deliveries of the business date; a
    // customer preset wins over a clerk's; the clerk's alone; never an
    // unaudited delivery.
    void grossProfitPresets_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("clerk");
        QTest::addColumn<QStringList>("expected");  // by delivery order: a b c
        // With a for C1 and E1, b for C2 and E1 and c for C1 and E2, the results tell the rules
        // apart. When C1 and E1 are both preset the list is a and c; applying both would give a
        // alone, and applying the clerk would give a and b.
        QTest::newRow("menu") << "" << "" << QStringList{"c"};
        QTest::newRow("customer over clerk") << "C1" << "E1" << QStringList{"a", "c"};
        QTest::newRow("clerk") << "" << "E1" << QStringList{"a", "b"};
        QTest::newRow("clerk E2") << "" << "E2" << QStringList{"c"};
    }
    void grossProfitPresets()
    {
        QFETCH(QString, customer);
        QFETCH(QString, clerk);
        QFETCH(QStringList, expected);
        test::AnalysisFixture f;
        // Received before every delivery: none takes the stock below zero
        // (a shortfall covered in March would stand in March's list).
        f.receipt(QDate(2026, 2, 1), {{"A", 100, 10}});
        QMap<QString, QString> no;
        no["a"] = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 1, 30}});
        no["b"] = f.delivery(QDate(2026, 3, 6), "C2", "E1", {{"A", 2, 30}});
        no["c"] = f.delivery(QDate(2026, 3, 15), "C1", "E2", {{"A", 3, 30}});
        // This delivery matches the menu's date, customer C1 and clerk E1 at once, so it would
        // turn up in those rows if the audit condition were missing. The February one below
        // matches C1 and E1 as well and is kept out by the period alone.
        f.delivery(QDate(2026, 3, 15), "C1", "E1", {{"A", 4, 30}}, 0, false);  // not audited
        f.delivery(QDate(2026, 2, 15), "C1", "E1", {{"A", 5, 30}});             // before the period
        QStringList want;
        for (const QString &k : expected)
            want << no[k];
        // The document numbers are known only after saving, and column() returns them sorted, so
        // the expected numbers are put in the same order.
        want.sort();
        TFrmFindSalesRate w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        // The menu row sets no preset and checks what show() has loaded. In the other rows the
        // presets are assigned after the window is open, and RequeryForKey makes it query again
        // with them.
        if (!customer.isEmpty() || !clerk.isEmpty()) {
            w.PresetDateFrom = "2026-03-01";
            w.PresetDateTo = "2026-03-31";
            w.PresetCustomerNo = customer;
            w.PresetUserNo = clerk;
            w.RequeryForKey();
        }
        QCOMPARE(column(w, "SalesNo"), want);
        w.close();
    }

    // The dialog's terms: audited only, each ticked row narrows.
    void grossProfitDialog_data()
    {
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // The February delivery named old shows which rows limit the period: it is missing from
        // the period row but present with no tick and with the customer tick. The value 华% finds
        // nothing although b's customer name contains 华南, so the percent sign is searched for as a
        // character and not as a wildcard. E9 gives an empty list, not an unfiltered one.
        QTest::newRow("nothing") << "" << "" << QStringList{"a", "b", "c", "old"};
        QTest::newRow("period") << "chk1" << "" << QStringList{"a", "b", "c"};
        QTest::newRow("customer") << "chk2" << "C1" << QStringList{"a", "c", "old"};
        QTest::newRow("name") << "chk_CustomerName" << "华南" << QStringList{"b"};
        QTest::newRow("name with %") << "chk_CustomerName" << "华%" << QStringList{};
        QTest::newRow("clerk") << "chk3" << "E2" << QStringList{"c"};
        QTest::newRow("clerk not at work") << "chk3" << "E9" << QStringList{};
    }
    void grossProfitDialog()
    {
        QFETCH(QString, tick);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        test::AnalysisFixture f;
        // The dialog's default period comes from the system clock and not from the business date
        // of the login. Pinning the clock to 20 March makes the first and last day of the month
        // known, whatever day the tests run. It has to be set before the dialog is created.
        setTodayFunction([] { return QDate(2026, 3, 20); });
        f.receipt(QDate(2026, 1, 1), {{"A", 100, 10}});
        QMap<QString, QString> no;
        no["a"] = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 1, 30}});
        no["b"] = f.delivery(QDate(2026, 3, 6), "C2", "E1", {{"A", 2, 30}});
        no["c"] = f.delivery(QDate(2026, 3, 15), "C1", "E2", {{"A", 3, 30}});
        no["old"] = f.delivery(QDate(2026, 2, 15), "C1", "E1", {{"A", 5, 30}});
        f.delivery(QDate(2026, 3, 15), "C1", "E2", {{"A", 4, 30}}, 0, false);
        QStringList want;
        for (const QString &k : expected)
            want << no[k];
        want.sort();
        TFrmFindSalesRate w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        test::DialogDriver driver;
        // The handler is registered before the click that brings the dialog up, since the click
        // returns after the dialog has been dealt with. The check of done() afterwards matters: if
        // no dialog appeared, the checks inside the handler would not run and could not fail.
        driver.onDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<TfrmFindSalesCostCase *>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("销售毛利分析条件"));
            // This month by the system clock.
            QCOMPARE(dlg->DateTimePicker1->date(), QDate(2026, 3, 1));
            QCOMPARE(dlg->DateTimePicker2->date(), QDate(2026, 3, 31));
            // The clerk box is locked until its row is ticked, which is why the tick is set before
            // a value is entered below.
            QVERIFY(!dlg->DBEditEh2->isEnabled());
            if (!tick.isEmpty())
                dlg->findChild<QCheckBox *>(tick)->setChecked(true);
            if (tick == "chk2")
                dlg->DBEditEh1->setText(value);
            if (tick == "chk_CustomerName")
                dlg->edt_CustomerName->setText(value);
            if (tick == "chk3") {
                dlg->DBEditEh2->setText(value);
                // setText moves no keyboard focus, so what the box does when the user leaves it is
                // called by hand. Without this the value would be typed but not taken through that
                // step.
                dlg->DBEditEh2->leave();
            }
            dlg->BitBtn1Click();
        });
        w.dxBarButton7Click();
        QVERIFY(driver.done());
        QCOMPARE(column(w, "SalesNo"), want);
        // Gives the real clock back, because the override belongs to the process and not to this
        // test's fixture.
        setTodayFunction({});
        QCOMPARE(w.dxBarButton7->text(), QStringLiteral("条件设置"));
        w.close();
    }

    // A row opens the delivery's lines with its returns, open or not.
    void grossProfitDrillDown()
    {
        // The target screen is looked up in the registry by name. A build that does not include it
        // skips the test instead of failing it.
        if (!ui::ScreenRegistry::instance().contains("FrmFindSalesForBackout"))
            QSKIP("the delivery lines screen is not built");
        test::AnalysisFixture f;
        f.user->grant("FrmFindSalesRate").grant("FrmFindSalesForBackout");
        f.receipt(QDate(2026, 3, 1), {{"A", 100, 10}});
        const QString a = f.delivery(QDate(2026, 3, 15), "C1", "E1", {{"A", 1, 30}});
        const QString b = f.delivery(QDate(2026, 3, 15), "C2", "E1", {{"A", 2, 30}});
        TFrmFindSalesRate w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.fetchAll();
        // In the first pass the target screen is not yet open; the second finds the one the first
        // left behind. PresetKey must then change from the first delivery to the second, which
        // shows that an open window is given the new key and not merely raised.
        for (const QString &no : {a, b}) {
            // Both deliveries have the same date, so their order in the grid is not relied on: the
            // row is found by its number and made current, since DrillDown works on the current
            // row.
            for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
                if (w.DBGridEh1->value(r, "SalesNo").toString() == no)
                    w.DBGridEh1->setCurrentRow(r);
            w.DrillDown();
            auto *target = qobject_cast<QueryWindow *>(ui::findForm("FrmFindSalesForBackout"));
            QVERIFY(target);
            QCOMPARE(target->PresetKey, no);
            QCoreApplication::processEvents();
        }
        // The target is closed before the right is taken away, so the refusal below is tested with
        // no lines screen left open from the passes above.
        if (QWidget *target = ui::findForm("FrmFindSalesForBackout"))
            target->close();
        // Without the right nothing opens.
        f.user->grant("FrmFindSalesForBackout", FormRights{});
        ui::MessageRecorder msgs;
        w.DrillDown();
        QCOMPARE(msgs.last(), QStringLiteral("您不具备使用本程式的权限！"));
        w.close();
    }

    // The company profit of a closed month equals the closing's row, under
    // every cost method.
    void companyProfitEqualsClosing_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving") << 1;
        QTest::newRow("monthly") << 2;
        QTest::newRow("fixed") << 3;
    }
    void companyProfitEqualsClosing()
    {
        QFETCH(int, costType);
        test::AnalysisFixture f(QDate(2026, 3, 15), costType);
        // Both items are received in February, so March starts with stock. The delivery on 5 March
        // leaves at A's average of 10 under the moving method, while the receipt at 13 on the 10th
        // enters the month's average. This makes the two average methods give different costs for
        // the same documents.
        f.receipt(QDate(2026, 2, 10), {{"A", 10, 10}, {"B", 10, 4}});
        const QString d = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 5, 30}, {"B", 2, 9}}, 5);
        f.receipt(QDate(2026, 3, 10), {{"A", 10, 13}});
        f.salesReturn(QDate(2026, 3, 20), "C1", "E1", {{"A", 1, 30}}, d);
        f.delivery(QDate(2026, 4, 2), "C2", "E2", {{"A", 1, 50}});  // another month
        // The dates sit on the edges of the period: the 1000 received on 1 April must stay out,
        // and the 12 paid on 31 March must be counted, so the month's last day is included.
        test::seedExec(f.db, "INSERT INTO OtherAcceptTable (OtherAcceptNo, OtherAcceptDate, OtherAcceptTotalPrice) VALUES "
                  "('QS1', '2026-03-15', 30), ('QS2', '2026-04-01', 1000)");
        test::seedExec(f.db, "INSERT INTO OtherPaymentTable (OtherPaymentNo, OtherPaymentDate, OtherPaymentTotalPrice) VALUES "
                  "('QF1', '2026-03-31', 12)");
        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 0 WHERE LockYear = '2026'");
        MonthCloseOptions o;
        o.costType = costType;
        // Writes the MonthRateTable row read next. It comes after all the documents are posted and
        // is given the fixture's cost method, the same one the company profit statement gets
        // below.
        closeMonth(f.db, 2026, 3, o);
        const QStringList closed = test::queryRows(
            f.db, "SELECT TotSalesPrice, TotFreePrice, TotCostPrice, TotAcceptPrice, TotPaymentPrice, TotRatePrice "
                  "FROM MonthRateTable WHERE TotYear = '2026' AND TotMonth = '03'");
        QCOMPARE(closed.size(), 1);
        // S = 150 + 18 - 30, F = 5, I = 30, E = 12.
        QVERIFY2(closed.first().startsWith("138.00|5.00|"), qPrintable(closed.first()));
        QueryWindow w(companyRateMember());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        db::Sql month;
        {
            const db::Sql s = proc::GetCompanyLR("2026-03-01", "2026-03-31", costType);
            month.text = s.text;
            month.params = s.params;
        }
        // The statement is given to the window directly, without the 条件设置 dialog, so period and
        // cost method are exactly those the month was closed with.
        w.openResult(month);
        w.fetchAll();
        QCOMPARE(w.DBGridEh1->rowCount(), 1);
        QStringList shown;
        // The columns are named in the order of the SELECT on MonthRateTable and written with two
        // places, because the joined text is compared with the closing's row as one string.
        for (const char *c :
             {"TotSalesPrice", "TotFreePrice", "TotCostPrice", "TotAcceptPrice", "TotPaymentPrice", "TotRatePrice"})
            shown << QString::number(w.DBGridEh1->value(0, c).toDouble(), 'f', 2);
        QCOMPARE(shown.join('|'), closed.first());
        // No footer on this screen.
        QVERIFY(!w.DBGridEh1->footerVisible());
        w.close();
    }

    // The gross profit of a delivery and its return on the day of the sale,
    // after a receipt dated before them and after the closing. 可乐 kept in
    // 瓶, 24 to the 箱: 10 箱 at 57.60 and 120 瓶 at 2.7333 (5 箱 at 65.60)
    // make 360 瓶 worth 904.00, 2.511111 a bottle. 18 瓶 sold at 5.65
    // (101.70) cost 45.20; 6 瓶 come back (33.90) at 15.07. Under the moving
    // average the lines carry these costs from their audits on; 40 瓶 at
    // 2.60 received later but dated before the sale make it 1008 / 400 =
    // 2.52 a bottle: 45.36 and 15.12. Under the monthly average the lines
    // cost nothing until the closing prices them at the month's average,
    // the same 2.52.
    void salesCostOnTheDayOfSale_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("onTheDay");     // delivery and return: amount, cost, profit
        QTest::addColumn<QStringList>("afterReceipt");
        QTest::addColumn<QStringList>("afterClosing");
        // A return is shown as negative amounts, so its profit is -33.90 - (-15.07) = -18.83. The
        // delivery's is 101.70 - 45.20 = 56.50. The closing changes nothing for the moving
        // average.
        QTest::newRow("moving") << 1 << QStringList{"101.70|45.20|56.50", "-33.90|-15.07|-18.83"}
                                << QStringList{"101.70|45.36|56.34", "-33.90|-15.12|-18.78"}
                                << QStringList{"101.70|45.36|56.34", "-33.90|-15.12|-18.78"};
        // Until the month is closed the cost is zero and the profit equals the whole sales amount.
        // The late receipt therefore changes nothing on the screen, unlike in the moving row.
        QTest::newRow("monthly") << 2 << QStringList{"101.70|0.00|101.70", "-33.90|0.00|-33.90"}
                                 << QStringList{"101.70|0.00|101.70", "-33.90|0.00|-33.90"}
                                 << QStringList{"101.70|45.36|56.34", "-33.90|-15.12|-18.78"};
    }
    void salesCostOnTheDayOfSale()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, onTheDay);
        QFETCH(QStringList, afterReceipt);
        QFETCH(QStringList, afterClosing);
        test::AnalysisFixture f(QDate(2026, 3, 25), costType);
        test::addItems(f.db, {test::TestItem("KL", "瓶", "箱", 24, false, 0, "可乐")});
        // Received by the 箱 and sold by the 瓶, so the cost must be converted to the stock unit: 10
        // × 57.60 = 576.00 for 240 瓶 and 5 × 65.60 = 328.00 for 120 瓶. A cost taken per 箱 would be
        // 24 times too high.
        f.receipt(QDate(2026, 3, 1), {{"KL", 10, 57.60, "箱"}});
        f.receipt(QDate(2026, 3, 2), {{"KL", 5, 65.60, "箱"}});
        const QString xc = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"KL", 18, 5.65, "瓶"}});
        f.salesReturn(QDate(2026, 3, 20), "C1", "E1", {{"KL", 6, 5.65, "瓶"}}, xc);
        // What the gross profit screen shows of the two documents.
        auto shown = [&] {
            // A new window is opened for each call, so the figures are read from the database
            // again and not from rows loaded before the late receipt or the closing.
            TFrmFindSalesRate w;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.show();
            db::Sql s;
            // The order by date is needed: the rows are compared by position, the delivery of the
            // 5th first and the return of the 20th second, and they are not sorted afterwards.
            // bind() returns the placeholder that goes into the text and keeps the value with the
            // statement.
            s.text = QStringLiteral("Select * From SalesMasterCostView where SalesDate BETWEEN %1 AND %2 Order By SalesDate")
                         .arg(s.bind(QStringLiteral("2026-03-01")), s.bind(QStringLiteral("2026-03-31")));
            w.openResult(s);
            w.fetchAll();
            QStringList rows;
            for (int r = 0; r < w.DBGridEh1->rowCount(); ++r) {
                QStringList cells;
                for (const char *c : {"SalesTotalPrice", "SalesCostPrice", "SalesRatePrice"})
                    cells << QString::number(w.DBGridEh1->value(r, c).toDouble(), 'f', 2);
                rows << cells.join('|');
            }
            w.close();
            return rows;
        };
        QCOMPARE(shown(), onTheDay);
        // The lines themselves, which the prints and statements read.
        const QString lineCosts = "SELECT d.SalesCostPrice, b.SalesBackoutCostPrice FROM SalesDetailTable d, "
                                  "SalesBackoutDetailTable b";
        // The screen shows the return's cost as negative, while its line stores it as positive:
        // -15.07 becomes 15.07. Subtracting from 0.0 rather than changing the sign gives a plain
        // zero, not a negative zero, for the monthly row's 0.00.
        const QString returned = QString::number(0.0 - onTheDay[1].section('|', 1, 1).toDouble(), 'f', 2);
        // The query joins the two line tables without a condition. That gives one row because
        // there is exactly one delivery line and one return line; a further document in this test
        // would multiply the rows.
        QCOMPARE(test::queryRows(f.db, lineCosts), QStringList{onTheDay[0].section('|', 1, 1) + "|" + returned});

        f.receipt(QDate(2026, 3, 3), {{"KL", 40, 2.60, "瓶"}});
        QCOMPARE(shown(), afterReceipt);

        test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 0 WHERE LockYear = '2026'");
        MonthCloseOptions o;
        o.costType = costType;
        closeMonth(f.db, 2026, 3, o);
        QCOMPARE(shown(), afterClosing);
        // Sales less returns, 101.70 - 33.90 = 67.80, and their costs, 45.36 - 15.12 = 30.24. The
        // row is the same for both methods, since after the late receipt each reaches 2.52 a
        // bottle.
        QCOMPARE(test::queryRows(f.db, "SELECT TotSalesPrice, TotCostPrice FROM MonthRateTable WHERE TotYear = '2026' "
                                       "AND TotMonth = '03'"),
                 QStringList{"67.80|30.24"});
    }

    // A delivery's cost lines are money as the ledger booked them (four
    // places, sub-cent parts kept) and its cost total on the profit screen is
    // their exact sum: 7 at 23.53 in stock leave as 2, 2 and 3.
    void costLinesAddToTheirTotal_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }
    void costLinesAddToTheirTotal()
    {
        QFETCH(int, costType);
        test::AnalysisFixture f(QDate(2026, 3, 25), costType);
        // 3 × 3.35 + 4 × 3.37 = 10.05 + 13.48 = 23.53 for 7 pieces. The total does not divide
        // evenly by 7, so the deliveries of 2, 2 and 3 cannot have costs in whole cents.
        f.receipt(QDate(2026, 3, 1), {{"A", 3, 3.35, "个"}, {"A", 4, 3.37, "个"}});
        const QString xc = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 2, 5, "个"}, {"A", 2, 5, "个"}, {"A", 3, 5, "个"}});
        if (costType == 2) {
            // The month's average reaches the lines when the month is closed.
            test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 0 WHERE LockYear = '2026'");
            MonthCloseOptions o;
            o.costType = costType;
            closeMonth(f.db, 2026, 3, o);
        }
        // Reads an amount from its text into Money's whole units of a ten-thousandth, so the
        // comparisons below are between integers and need no tolerance.
        auto money = [](const QVariant &v) {
            const std::optional<Money> m = Money::parse(v.toString());
            return m ? *m : Money::fromUnits(-1);
        };
        QList<Money> lines;
        // Puts each line's stored cost beside what the ledger booked for it. Delivery number and
        // line number together pick out the ledger rows; the line number is needed because all
        // three lines carry item A. SUM brings them to one figure per line.
        QSqlQuery q = f.db.exec("SELECT d.SalesCostPrice, (SELECT SUM(l.ItemMoveOutPrice) FROM ItemMoveTable l "
                                "WHERE l.RelationNo = d.SalesNo AND l.Itm = d.Itm AND l.MoveCase = '销售出库') "
                                "FROM SalesDetailTable d WHERE d.SalesNo = :n ORDER BY d.Itm",
                                {{"n", xc}});
        // Shows that the data really reaches below a cent. A hundred units make a cent, so 6.7229
        // is 67229 units and leaves 29. If no line had such a part, costs cut to cents would pass
        // this test too.
        bool subCent = false;
        while (q.next()) {
            const Money line = money(q.value(0));
            QCOMPARE(line, money(q.value(1)));  // as booked
            subCent = subCent || line.units() % 100 != 0;
            lines << line;
        }
        QCOMPARE(lines.size(), 3);
        // Both averages leave with sub-cent parts: the moving average
        // 6.7229, 6.7229, 10.0843; the month's exact average 23.53 / 7 the
        // same (quantity × 3.361428..., to the ten-thousandth).
        QVERIFY(subCent);
        const Money total =
            money(f.db.scalar("SELECT SalesCostPrice FROM SalesMasterCostView WHERE SalesNo = :n", {{"n", xc}}));
        // Rounding shows here if it happens before adding: 6.72 + 6.72 + 10.08 makes 23.52, a cent
        // less than the stock's worth of 23.53. Comparing at four places also catches a total that
        // was rounded after adding.
        QCOMPARE(total.toString(4), Money::sum(lines).toString(4));
    }

    // "条件设置" recomputes stale ledger costs under every cost method; the
    // screen's opening never does.
    void companyProfitRecompute_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("recomputed");
        QTest::newRow("moving") << 1 << true;
        QTest::newRow("monthly") << 2 << true;
        QTest::newRow("fixed") << 3 << true;
    }
    void companyProfitRecompute()
    {
        QFETCH(int, costType);
        QFETCH(bool, recomputed);
        test::AnalysisFixture f(QDate(2026, 3, 15), costType);
        f.receipt(QDate(2026, 3, 1), {{"A", 10, 10}});
        f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 5, 30}});
        auto stale = [&] { return proc::ledgerHasStaleRows(f.db); };
        // Makes the ledger count as stale without touching its costs. ComputeDate is set back to 1
        // March, before the delivery was posted, and ledgerHasStaleRows goes by that mark.
        // Deleting first makes sure that one row is left, whatever the postings wrote.
        test::seedExec(f.db, "DELETE FROM ComputeTable");
        test::seedExec(f.db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        QVERIFY(stale());
        QueryWindow w(companyRateMember());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(stale());  // opening recomputes nothing
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) {
            auto *dlg = qobject_cast<TfrmFindLSCase *>(d);
            QVERIFY(dlg);
            dlg->DateTimePicker1->setDate(QDate(2026, 3, 1));
            dlg->DateTimePicker2->setDate(QDate(2026, 3, 31));
            dlg->BitBtn1Click();
        });
        w.dxBarButton7Click();
        QVERIFY(driver.done());
        // Staleness is asked for again after the dialog. Together with the check after show() it
        // proves that running the query, and not opening the window, did the recompute.
        QCOMPARE(!stale(), recomputed);
        w.fetchAll();
        QCOMPARE(w.DBGridEh1->rowCount(), 1);
        QCOMPARE(w.DBGridEh1->value(0, "TotSalesPrice").toDouble(), 150.0);
        // Nothing stale: nothing recomputed.
        QCOMPARE(proc::refreshLedgerCosts(f.db).recomputed, false);
        w.close();
    }

    // The recompute goes by the cost method the firm's options hold when
    // it runs, not by what the login read, and the statement with it.
    void companyProfitRecomputeReadsTheFirm()
    {
        test::AnalysisFixture f(QDate(2026, 3, 15), 1);
        f.receipt(QDate(2026, 3, 1), {{"A", 10, 10}});
        f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 5, 30}});
        // Used before each part of the test, because a successful refresh clears the stale state
        // and the next one would then have nothing to recompute.
        auto makeStale = [&] {
            test::seedExec(f.db, "DELETE FROM ComputeTable");
            test::seedExec(f.db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        };
        makeStale();
        // The login now says 2 while CompanyTable still holds 1, and the refresh must report 1.
        // The second part turns this round, with 1 in the login and 2 in the table, so a result
        // that merely happened to match one source cannot pass both.
        login().CostType = 2;  // changed elsewhere since the login
        proc::LedgerCostRefresh r = proc::refreshLedgerCosts(f.db);
        QCOMPARE(r.costType, 1);
        QVERIFY(r.recomputed);
        QVERIFY(!proc::ledgerHasStaleRows(f.db));

        makeStale();
        login().CostType = 1;
        test::seedExec(f.db, "UPDATE CompanyTable SET CostType = 2");
        r = proc::refreshLedgerCosts(f.db);
        QCOMPARE(r.costType, 2);
        QVERIFY(r.recomputed);
        QVERIFY(!proc::ledgerHasStaleRows(f.db));
        makeStale();
        QueryWindow w(companyRateMember());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        test::DialogDriver driver;
        // The dialog is accepted with its default dates. The period does not matter here, as the
        // check is on the stale mark and not on the figures.
        driver.onDialog([](QDialog *d) { qobject_cast<TfrmFindLSCase *>(d)->BitBtn1Click(); });
        w.dxBarButton7Click();
        QVERIFY(driver.done());
        QVERIFY(!proc::ledgerHasStaleRows(f.db));  // the query under the monthly average recomputes too
        w.close();
    }

    // Only a user who may open the company profit query recomputes the
    // ledger's costs: another is refused, and nothing is written.
    void companyProfitRecomputeNeedsTheRight()
    {
        test::AnalysisFixture f(QDate(2026, 3, 15), 1);
        f.receipt(QDate(2026, 3, 1), {{"A", 10, 10}});
        f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 5, 30}});
        test::seedExec(f.db, "DELETE FROM ComputeTable");
        test::seedExec(f.db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        // A copy of the ledger rows taken before the refused call. Comparing with it afterwards
        // shows that the refusal came before anything was written to them.
        const QStringList ledger = test::tableRows(f.db, "ItemMoveTable");
        test::TestUser clerk(f.db, "T02");
        // This user may open the gross profit screen but not the company profit query, so the
        // refusal shows that a right to a neighbouring profit screen is not enough. Logging in
        // makes T02 the current user for the calls that follow.
        clerk.grant("FrmFindSalesRate").logIn(QDate(2026, 3, 15));
        QVERIFY_THROWS_EXCEPTION(RightRefused, proc::refreshLedgerCosts(f.db));
        QCOMPARE(test::tableRows(f.db, "ItemMoveTable"), ledger);
        QVERIFY(proc::ledgerHasStaleRows(f.db));
        // The search right alone is sufficient, and it counts for the next call without another
        // login here.
        clerk.grant(proc::companyProfitForm(), FormRights{.search = true});
        QVERIFY(proc::refreshLedgerCosts(f.db).recomputed);
        QVERIFY(!proc::ledgerHasStaleRows(f.db));
    }

    // A recompute that fails stops the query: the message, the statement
    // on show stays, nothing of the recompute is kept.
    void companyProfitRecomputeFails()
    {
        test::AnalysisFixture f(QDate(2026, 3, 15), 1);
        f.receipt(QDate(2026, 3, 1), {{"A", 10, 10}});
        f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 5, 30}});
        test::seedExec(f.db, "DELETE FROM ComputeTable");
        test::seedExec(f.db, "INSERT INTO ComputeTable (ComputeDate) VALUES ('2026-03-01 00:00:00')");
        QueryWindow w(companyRateMember());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        // The statement and the ledger are saved before the failure is set up, so that the checks
        // at the end compare with the state the user had on the screen.
        const db::Sql before = w.currentStatement();
        const QStringList ledger = test::tableRows(f.db, "ItemMoveTable");
        // Makes updates of ComputeTable fail, which the recompute needs to move its mark forward.
        // The recompute thus breaks off through a database error, and the mark must stay where it
        // was: the ledger is still stale at the end.
        test::FailingTrigger fail(f.db, "ComputeTable", "UPDATE");
        ui::MessageRecorder msgs;
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) { qobject_cast<TfrmFindLSCase *>(d)->BitBtn1Click(); });
        w.dxBarButton7Click();
        QVERIFY(driver.done());
        // Exactly one message is expected: the failure is reported once, and the abandoned query
        // adds no second one.
        QCOMPARE(msgs.messages.size(), 1);
        QVERIFY(msgs.last().contains("成本"));
        QCOMPARE(w.currentStatement().text, before.text);
        QCOMPARE(test::tableRows(f.db, "ItemMoveTable"), ledger);
        QVERIFY(proc::ledgerHasStaleRows(f.db));
        w.close();
    }

    // An item whose costs cannot be recomputed (A's receipt worth less than
    // nothing behind the postings' back) stops only itself: the query
    // recomputes every other item (B's delivery back at what its goods
    // cost), says which item it left, and shows the figures.
    void companyProfitRecomputeLeavesABrokenItem()
    {
        test::AnalysisFixture f(QDate(2026, 3, 15), 1);
        f.receipt(QDate(2026, 3, 1), {{"A", 10, 10}, {"B", 10, 20}});
        f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 5, 30}, {"B", 5, 30}});
        // A receipt amount below zero gives A no usable cost. B's delivery is set to 999 so that
        // its repair can be seen: 5 pieces at 20 must come back as 100. Setting the mark to 1
        // March then makes the query recompute both items.
        test::seedExec(f.db, "UPDATE ItemMoveTable SET ItemMoveInPrice = -100 WHERE ItemNo = 'A' AND MoveCase = '采购入库'");
        test::seedExec(f.db, "UPDATE ItemMoveTable SET ItemMoveOutPrice = 999 WHERE ItemNo = 'B' AND MoveCase = '销售出库'");
        test::seedExec(f.db, "UPDATE ComputeTable SET ComputeDate = '2026-03-01 00:00:00'");
        QueryWindow w(companyRateMember());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        ui::MessageRecorder msgs;
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) {
            auto *dlg = qobject_cast<TfrmFindLSCase *>(d);
            dlg->DateTimePicker1->setDate(QDate(2026, 3, 1));
            dlg->DateTimePicker2->setDate(QDate(2026, 3, 31));
            dlg->BitBtn1Click();
        });
        w.dxBarButton7Click();
        QVERIFY(driver.done());
        QCOMPARE(msgs.messages.size(), 1);
        QVERIFY2(msgs.last().startsWith("以下商品的成本未能重新计算") && msgs.last().contains("编号为[A]的商品"),
                 qPrintable(msgs.last()));
        QCOMPARE(msgs.lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(f.db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE ItemNo = 'B' AND MoveCase = '销售出库'")
                     .toDouble(),
                 100.0);
        // The ledger remains stale although B was repaired, because A still has to be recomputed.
        // The later figures are shown all the same: the sales amount of 5 × 30 + 5 × 30 = 300 does
        // not depend on the costs.
        QVERIFY(proc::ledgerHasStaleRows(f.db));
        w.fetchAll();
        QCOMPARE(w.DBGridEh1->rowCount(), 1);
        QCOMPARE(w.DBGridEh1->value(0, "TotSalesPrice").toDouble(), 300.0);
        w.close();
    }

    // A ledger left stale (an assembly's product booked at 50 where its parts
    // left with 60, its delivery at 25, as a posting that could not read a
    // part under its lock leaves it marked stale): every figure that shows
    // costs brings it up to date first, under both average methods: the
    // company profit query, the movement totals, a later delivery's cost and
    // the month-end closing show what the parts left with.
    void staleCostsBroughtUpToDateByEveryFigure_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("figure");
        // Two cost methods and four figures give eight rows. Each figure has its own database,
        // since the first one to run would bring the ledger up to date and leave the others
        // nothing to prove.
        for (const int costType : {1, 2})
            for (const char *figure : {"profit", "movement totals", "delivery", "month end"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(costType == 1 ? "moving" : "monthly", figure)))
                    << costType << QString(figure);
    }
    void staleCostsBroughtUpToDateByEveryFigure()
    {
        QFETCH(int, costType);
        QFETCH(QString, figure);
        test::AnalysisFixture f(QDate(2026, 3, 15), costType);
        test::addItems(f.db, {test::TestItem("P")});
        f.receipt(QDate(2026, 3, 1), {{"A", 10, 10}, {"B", 10, 20}});
        StockDocOptions o;
        o.userNo = "T01";
        o.today = QDate(2026, 3, 3);
        // The assembly is saved and audited directly and not through the fixture, so the cost
        // method has to be passed here as well and must be the one the fixture was set up with.
        o.posting.costType = costType;
        AssemblyHeader h;
        h.date = QDate(2026, 3, 3);
        h.inWarehouseNo = h.outWarehouseNo = "W1";
        h.person = "E1";
        auto stockLine = [](int itm, const QString &item, double qty, double price) {
            StockDocLine l;
            l.itm = itm;
            l.itemNo = item;
            l.unit = "个";
            l.quantity = qty;
            l.unitPrice = price;
            return l;
        };
        // Two P without a price, made of 2 A at 10 and 2 B at 20: 60.
        const QString cz = saveAssembly(f.db, h, {stockLine(1, "P", 2, 0)},
                                        {stockLine(1, "A", 2, 0), stockLine(2, "B", 2, 0)}, {}, o);
        // The audit is given the version of the document as it was just saved. It posts the
        // movements, so the product's ledger row checked below does not exist before it.
        auditAssembly(f.db, cz, currentRowVersion(f.db, "InOutStocksMasterTable", "InOutStocksNo", cz), o);
        const QString xc = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"P", 1, 50}});
        auto amount = [&](const QString &sql, const db::Params &params = {}) {
            return Money::of(f.db.scalar(sql, params).toDouble());
        };
        // Confirms the right starting point before the rows are changed: 2 × 10 + 2 × 20 = 60 for
        // two P, 30 a piece. If this were already wrong, the later checks would say nothing about
        // the recompute.
        QCOMPARE(amount("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = :n AND ItemNo = 'P'", {{"n", cz}}),
                 Money::of(60));
        // The product's rows as the stale posting left them.
        test::seedExec(f.db, "UPDATE ItemMoveTable SET ItemMoveInPrice = 50, ItemMoveInUnitPrice = 25, ItemMoveStocksUnitPrice = 25, "
                  "ItemMoveStocksPrice = 50 WHERE RelationNo = :n AND ItemNo = 'P'",
                  {{"n", cz}});
        test::seedExec(f.db, "UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = 25, ItemMoveOutPrice = 25, ItemMoveStocksUnitPrice = 25, "
                  "ItemMoveStocksPrice = 25 WHERE RelationNo = :n",
                  {{"n", xc}});
        // The mark is set to the assembly's day, so its product row and the later delivery are to
        // be recomputed, while the parts' receipts of 1 March lie before it.
        test::seedExec(f.db, "UPDATE ComputeTable SET ComputeDate = '2026-03-03 00:00:00'");

        if (figure == "profit") {
            QueryWindow w(companyRateMember());
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.show();
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                auto *dlg = qobject_cast<TfrmFindLSCase *>(d);
                QVERIFY(dlg);
                dlg->DateTimePicker1->setDate(QDate(2026, 3, 1));
                dlg->DateTimePicker2->setDate(QDate(2026, 3, 31));
                dlg->BitBtn1Click();
            });
            w.dxBarButton7Click();
            QVERIFY(driver.done());
            w.fetchAll();
            QCOMPARE(w.DBGridEh1->rowCount(), 1);
            // One P left at 30 and sold at 50 gives a profit of 20. With the stale 25 it would be
            // 25, so both figures tell the two apart.
            QCOMPARE(Money::of(w.DBGridEh1->value(0, "TotCostPrice").toDouble()), Money::of(30));
            QCOMPARE(Money::of(w.DBGridEh1->value(0, "TotRatePrice").toDouble()), Money::of(20));
            w.close();
        } else if (figure == "movement totals") {
            // The pointer is used after the loop, so it must point into a list that outlives it,
            // not into a copy made for the loop.
            const QueryMember *m = nullptr;
            for (const QueryMember &x : stockQueryMembers())
                if (x.formName == "FrmFindInOutStocksTotal")
                    m = &x;
            QVERIFY(m);
            QueryWindow w(*m);
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            w.show();
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                auto *c = qobject_cast<TFrmFindInOutStocksTotalCase *>(d);
                QVERIFY(c);
                c->BitBtn1->click();
            });
            w.dxBarButton7->trigger();
            QVERIFY(driver.done());
            w.fetchAll();
            // Collects the three amounts from each row for P, so a second row for the item would
            // lengthen the list and fail the comparison. In 60, out 30 and 30 left; the stale
            // ledger would show 50, 25 and 25.
            QStringList rows;
            for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
                if (w.DBGridEh1->value(r, "ItemNo").toString() == "P")
                    for (const char *c : {"MoveInPrice", "MoveOutPrice", "MoveEndPrice"})
                        rows << Money::of(w.DBGridEh1->value(r, c).toDouble()).toString(2);
            QCOMPARE(rows, (QStringList{"60.00", "30.00", "30.00"}));
            w.close();
        } else if (figure == "delivery") {
            // The second P leaves after the ledger was spoilt. It must cost 30, the other half of
            // 60; taking the stored stock price would give 25.
            const QString later = f.delivery(QDate(2026, 3, 6), "C1", "E1", {{"P", 1, 50}});
            QCOMPARE(amount("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n", {{"n", later}}),
                     Money::of(30));
        } else {
            test::seedExec(f.db, "UPDATE LockTable SET Month_3 = 0 WHERE LockYear = '2026'");
            MonthCloseOptions mo;
            mo.costType = costType;
            closeMonth(f.db, 2026, 3, mo);
            // The closing must bring the corrected cost into two places: the item's row of the
            // month's stock table and the company's cost for the month.
            QCOMPARE(test::queryRows(f.db, "SELECT CurrentInPrice, CurrentOutPrice, EndPrice FROM MonthInOutStocksTable "
                                           "WHERE InOutYear = '2026' AND InOutMonth = '03' AND ItemNo = 'P'"),
                     QStringList{"60.00|30.00|30.00"});
            QCOMPARE(amount("SELECT TotCostPrice FROM MonthRateTable WHERE TotYear = '2026' AND TotMonth = '03'"),
                     Money::of(30));
        }
        // Holds for all four figures: none may just show a corrected number and leave the ledger
        // as it was. The first delivery's own row must have gone from 25 to 30, and nothing may
        // still be marked stale.
        QVERIFY(!proc::ledgerHasStaleRows(f.db));
        QCOMPARE(amount("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n", {{"n", xc}}), Money::of(30));
    }

    void monthlyTableInOrder()
    {
        test::AnalysisFixture f;
        // The months go in out of order and across a year's end. Sorting by month alone would put
        // 2025-12 last, so the expected list proves that the year comes first. The amounts play no
        // part.
        test::seedExec(f.db, "INSERT INTO MonthRateTable (TotYear, TotMonth, TotSalesPrice) VALUES ('2026', '02', 2), "
                  "('2025', '12', 1), ('2026', '01', 3)");
        QueryWindow w(monthRateMember());
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.fetchAll();
        QStringList months;
        for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
            months << w.DBGridEh1->value(r, "TotYear").toString() + "-" + w.DBGridEh1->value(r, "TotMonth").toString();
        QCOMPARE(months, (QStringList{"2025-12", "2026-01", "2026-02"}));
        w.close();
    }

    // Pictures of the screens and the dialog for a look (KELVO_RENDER_DIR).
    void render()
    {
        // Makes pictures for a person to look at and compares nothing, so it is skipped unless a
        // target directory is given.
        const QString dir = qEnvironmentVariable("KELVO_RENDER_DIR");
        if (dir.isEmpty())
            QSKIP("KELVO_RENDER_DIR not set");
        test::AnalysisFixture f(QDate(2026, 3, 15));
        f.receipt(QDate(2026, 3, 1), {{"A", 100, 10}});
        f.delivery(QDate(2026, 3, 15), "C1", "E1", {{"A", 3, 30}}, 5);
        f.delivery(QDate(2026, 3, 15), "C2", "E2", {{"A", 2, 25}});
        QueryWindow c(companyRateMember());
        c.setAttribute(Qt::WA_DeleteOnClose, false);
        c.resize(900, 300);
        c.show();
        c.fetchAll();
        // Lets pending layout and paint events run before the window is grabbed, so that the
        // picture shows the finished screen.
        QCoreApplication::processEvents();
        QVERIFY(c.grab().save(dir + "/companyrate.png"));
        TFrmFindSalesRate r;
        r.setAttribute(Qt::WA_DeleteOnClose, false);
        r.resize(1100, 300);
        r.show();
        r.fetchAll();
        QCoreApplication::processEvents();
        QVERIFY(r.grab().save(dir + "/salesrate.png"));
        TfrmFindSalesCostCase dlg;
        dlg.show();
        QCoreApplication::processEvents();
        QVERIFY(dlg.grab().save(dir + "/salescostcase.png"));
        // The need date is the business date, because the purchase screen opens on the lines due
        // that day. With another date the picture would show an empty grid.
        orderLine(f.db, "O1", 3, "2026-03-15", "2026-03-01");
        QueryWindow n(noStockinMember());
        n.setAttribute(Qt::WA_DeleteOnClose, false);
        n.resize(1100, 300);
        n.show();
        n.fetchAll();
        QCoreApplication::processEvents();
        QVERIFY(n.grab().save(dir + "/nostockin.png"));
        c.close();
        r.close();
        n.close();
    }
};

// The class declares Q_OBJECT in a .cpp, so the code moc generates for it is included below, after
// the class it refers to.
KELVO_TEST_MAIN(TestProfit)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_profit.moc"
