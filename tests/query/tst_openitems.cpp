// KELVO_DB_TEST
// The open-item screens: what each lists when it opens, one partner's open
// items through RequeryForKey (settled ones left out), a list refined by its
// condition dialog (settled items and exhausted prepayments too; quotes and
// '%' typed match literally), the document each row opens by its number's
// prefix, the rights of the target form only, and the empty lists.
#include "pictures.h"
#include "core/loginstate.h"
#include "dialogdriver.h"
#include "documentstandins.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"
#include "query/openitems.h"
#include "queryfixture.h"
#include "db/database.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

Q_DECLARE_METATYPE(kelvo::query::SearchBaseConfig)

namespace { namespace KELVO_TEST_SCOPE {


using namespace kelvo;
using namespace kelvo::query;

namespace {

// The login date, and also the date of FK003 and XS003 below. The write-off lists show the
// write-offs of this day when they open, so moving one date without the other empties them.
const QDate kDay(2024, 3, 15);

const QStringList kForms = {"FrmStockin", "FrmBackOut", "FrmAP", "FrmSales", "FrmSalesBackout", "FrmAR",
                            "FrmDue", "FrmAccept", "FrmInStocks", "FrmOutStocks", "FrmSpeakfor"};

}  // namespace

// QtTest runs the private slots as tests, while the helpers above them are plain member functions
// and stay out of the run. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestOpenItems : public test::QueryScreenTest {
    Q_OBJECT

    void payable(const QString &partner, const QString &no, const QString &date, double open)
    {
        // The original price is fixed at 100 and split into a settled and an open part that add up
        // to it: open 30 gives settled 70, and open -20 gives settled 120. One date serves as both
        // document date and settlement date.
        test::seedExec(db(), "INSERT INTO CustomerPaymentTable (CustomerNo, CustomerPaymentNo, CustomerPaymentDate, "
                  "CustomerEndDate, CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice, "
                  "CustomerPaymentSummary) VALUES (:c, :n, :d, :d, 100, 100 - :o, :o, '货款')",
                  {{"c", partner}, {"n", no}, {"d", date}, {"o", open}});
    }
    void receivable(const QString &partner, const QString &no, const QString &date, double open)
    {
        // Mirrors payable() on the customer side, with the same split of 100 into settled and
        // open, so both sides can be checked with the same kinds of rows.
        test::seedExec(db(), "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerAcceptDate, "
                  "CustomerEndDate, CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice, "
                  "CustomerAcceptSummary) VALUES (:c, :n, :d, :d, 100, 100 - :o, :o, '货款')",
                  {{"c", partner}, {"n", no}, {"d", date}, {"o", open}});
    }
    void payment(const QString &no, const QString &type, const QString &date, double amount)
    {
        // The partner is fixed to S01 and the maker to E1. The type decides whether the row counts
        // as a prepayment, as FK001 and FK002 do, or as a payment that can use one up, as FK003
        // does.
        test::seedExec(db(), "INSERT INTO DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DuePrice, DueWorkUserNo) "
                  "VALUES (:n, :d, 'S01', :t, :a, 'E1')",
                  {{"n", no}, {"d", date}, {"t", type}, {"a", amount}});
    }
    void receipt(const QString &no, const QString &type, const QString &date, double amount)
    {
        // The partner is fixed to C01 and the maker to E1, which is why the refined list of C01's
        // advances finds both XS001 and XS002.
        test::seedExec(db(), "INSERT INTO AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptPrice, "
                  "AcceptWorkUser) VALUES (:n, :d, 'C01', :t, :a, 'E1')",
                  {{"n", no}, {"d", date}, {"t", type}, {"a", amount}});
    }

    // Returns null when the form is not registered or the created widget is not a QueryWindow, so
    // a caller can check the pointer before using it. The caller owns the window.
    std::unique_ptr<QueryWindow> open(const QString &form)
    {
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(form);
        if (!info)
            return nullptr;
        std::unique_ptr<QueryWindow> w(qobject_cast<QueryWindow *>(info->create(nullptr)));
        if (w) {
            // The unique_ptr owns the window. With delete-on-close left on, closing it would
            // delete it once and the pointer would delete it a second time.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->show();
            w->fetchAll();
        }
        return w;
    }
    static QStringList column(QueryWindow &w, const QString &field)
    {
        // The list may have been queried again since open(), so the remaining rows are fetched
        // before reading. The values come back sorted, which means expected lists must be written
        // in sorted order and say nothing about the order on screen.
        w.fetchAll();
        return test::sortedColumn(*w.DBGridEh1, field);
    }
    static bool select(QueryWindow &w, const QString &field, const QString &value)
    {
        // Matches the whole value, not a part of it, and returns false when no row has it. Callers
        // verify the result, since the click that follows acts on the current row.
        return test::selectRow(*w.DBGridEh1, field, [&](const QString &v) { return v == value; });
    }

private slots:
    void initTestCase()
    {
        // The C locale keeps number and date texts the same on machines with different regional
        // settings.
        QLocale::setDefault(QLocale::c());
        test::registerDocumentStandIns(kForms);
    }
    void init()
    {
        openDatabase();
        QueryWindow::setReadConnectionFactory({});
        QStringList forms = kForms;
        // The query screens' own names are taken from the member list, so a screen added there is
        // included in the login without a change here.
        for (const QueryMember &m : openItemMembers())
            forms << m.formName;
        logIn(kDay, forms);

        test::addPartner(db(), "S01", "甲供应商", "厂商");
        test::addPartner(db(), "S02", "乙供应商", "厂商");
        test::addPartner(db(), "C01", "甲客户", "客户");
        test::addPartner(db(), "C02", "乙客户", "客户");
        // E1 is the maker on the seeded payments and receipts. The dialog tests that search by
        // maker look this user up when the field is left, so the row has to exist.
        test::seedExec(db(), "INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES ('', 'E1', '张三', '在职')");
        payable("S01", "CR001", "2024-03-01", 100);
        // A negative open amount, as a return leaves it. It must stay in the opening lists, so
        // their condition is that something is open, not that the amount is above zero.
        payable("S01", "CT001", "2024-03-02", -20);
        payable("S01", "RD001", "2024-03-03", 0);
        // A number of zeros without a letter prefix stands for an opening balance. It is listed
        // like other open items but leads to no document.
        payable("S01", "00000000000", "2024-01-01", 30);
        payable("S02", "CR002", "2024-03-04", 50);
        // Settled, so it is missing from the opening lists, and it carries a quote and a percent
        // sign so that the dialog test can look for both as plain characters.
        payable("S02", "CR'%9", "2024-03-05", 0);
        receivable("C01", "XC001", "2024-03-01", 200);
        receivable("C01", "ST001", "2024-03-02", -10);
        receivable("C01", "XD001", "2024-03-03", 0);
        receivable("C01", "00000000000", "2024-01-01", 40);
        receivable("C02", "XC002", "2024-03-04", 70);
        // Prepayments: FK001 untouched, FK002 used up by payment FK003 today.
        payment("FK001", "预付款", "2024-03-01", 100);
        payment("FK002", "预付款", "2024-03-02", 80);
        payment("FK003", "应付款", "2024-03-15", 80);
        // FKNo names the consuming payment and YFNo the prepayment it uses. The 80 written off
        // equals the price of FK002, so its balance is 0 and it drops out of the balance list,
        // while FK001 keeps its 100.
        test::seedExec(db(), "INSERT INTO CXTable (FKNo, YFNo, CXPrice) VALUES ('FK003', 'FK002', 80)");
        // Advances: XS001 untouched, XS002 used up by receipt XS003 today.
        receipt("XS001", "预收款", "2024-03-01", 300);
        receipt("XS002", "预收款", "2024-03-02", 50);
        receipt("XS003", "预收转应收", "2024-03-15", 50);
        // The same link on the receipt side: XS003 takes the whole 50 of XS002, which leaves XS001
        // as the one advance with a balance.
        test::seedExec(db(), "INSERT INTO AcceptCXTable (FKNo, YFNo, CXPrice) VALUES ('XS003', 'XS002', 50)");
    }
    void cleanup()
    {
        // Windows still open hold results from the database, so they go before it is closed.
        test::closeAllWindows();
        closeDatabase();
        // The business date is static and outlives a test function. Without this reset the dates
        // set by ageingFromTheBusinessDate would shift the day counts of a later test.
        db::Database::setBusinessDate({});
    }

    void openingLists_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("rows");
        // CR001 at 100, CR002 at 50, CT001 at -20 and the opening balance at 30 are open. RD001
        // and CR'%9 are at 0 and stay out.
        const QStringList payables{"00000000000", "CR001", "CR002", "CT001"};
        const QStringList receivables{"00000000000", "ST001", "XC001", "XC002"};
        QTest::newRow("payables") << "FrmFindCustomerPayment" << "应付帐款资料查询" << "条件设置"
                                  << "CustomerPaymentNo" << payables;
        QTest::newRow("receivables") << "FrmFindCustomerAccept" << "应收帐款资料查询" << "条件设置"
                                     << "CustomerAcceptNo" << receivables;
        QTest::newRow("payables ageing") << "FrmFindCustomerPaymentDay" << "应付帐款帐龄查询" << "快速查询"
                                         << "CustomerPaymentNo" << payables;
        QTest::newRow("receivables ageing") << "FrmFindCustomerAcceptDay" << "应收帐款帐龄查询" << "条件设置"
                                            << "CustomerAcceptNo" << receivables;
        QTest::newRow("prepayments") << "FrmFindDueCX" << "预付款余额查询" << "快速查询" << "DueNo"
                                     << QStringList{"FK001"};
        // The list shows write-offs rather than documents. Its one row is found through YFNo, the
        // prepayment that was used, and it is there because FK003 carries the login date.
        QTest::newRow("prepayment write-offs of today") << "FrmFindDueCXProcess" << "预付款冲帐过程查询" << "条件设置"
                                                        << "YFNo" << QStringList{"FK002"};
        QTest::newRow("advances") << "FrmFindAcceptCX" << "预收帐款余额查询" << "条件设置" << "AcceptNo"
                                  << QStringList{"XS001"};
        QTest::newRow("advance write-offs of today") << "FrmFindAcceptCXProcess" << "预收款冲帐过程查询" << "条件设置"
                                                     << "YFNo" << QStringList{"XS002"};
    }
    void openingLists()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QStringList, rows);
        auto w = open(form);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(column(*w, field), rows);
        QCOMPARE(w->dxBarButton7->text(), button);
        QVERIFY(w->dxBarButton7->isVisible());
        // The two advance lists hide the button for the document, yet their rows still open one:
        // other tests call its handler directly or send a double click.
        const bool detailShown = form != "FrmFindAcceptCX" && form != "FrmFindAcceptCXProcess";
        QCOMPARE(w->DeleteButton->isVisible(), detailShown);
    }

    // One partner's open items, the way the totals screens open the lists.
    void keyedForOnePartner_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("supplier S01") << "FrmFindCustomerPayment" << "S01" << "CustomerPaymentNo"
                                      << QStringList{"00000000000", "CR001", "CT001"};
        QTest::newRow("supplier S02, its settled item left out") << "FrmFindCustomerPayment" << "S02"
                                                                 << "CustomerPaymentNo" << QStringList{"CR002"};
        QTest::newRow("customer C01") << "FrmFindCustomerAccept" << "C01" << "CustomerAcceptNo"
                                      << QStringList{"00000000000", "ST001", "XC001"};
        // No partner has this key, so the right answer is an empty list. A key pasted unescaped
        // into the statement would end the string at the quote and make the statement fail.
        QTest::newRow("a quote in the key") << "FrmFindCustomerAccept" << "C0'1" << "CustomerAcceptNo"
                                            << QStringList{};
    }
    void keyedForOnePartner()
    {
        QFETCH(QString, form);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QStringList, rows);
        auto w = open(form);
        QVERIFY(w);
        // RequeryForKey takes no argument and gets the partner from PresetKey, so the key has to
        // be set first.
        w->PresetKey = key;
        w->RequeryForKey();
        QCOMPARE(column(*w, field), rows);
        QCOMPARE(w->property("Tag").toInt(), 0);
        // Activating the window again asks nothing more of the database.
        test::seedExec(db(), "DELETE FROM CustomerPaymentTable");
        test::seedExec(db(), "DELETE FROM CustomerAcceptTable");
        QApplication::setActiveWindow(w.get());
        // The tables are empty by now. Had activating the window run the query again, the list
        // would be empty too, so unchanged rows show that it did not.
        QCOMPARE(column(*w, field), rows);
    }

    // The dialog's statement replaces the list's: settled items too.
    void refinedListShowsSettledItems_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("payables of S01") << "FrmFindCustomerPayment" << "chk_Customer" << "S01" << "CustomerPaymentNo"
                                         << QStringList{"00000000000", "CR001", "CT001", "RD001"};
        QTest::newRow("quote and percent literally") << "FrmFindCustomerPayment" << "chk_AppNo" << "'%"
                                                     << "CustomerPaymentNo" << QStringList{"CR'%9"};
        // With the underscore taken as a wildcard, R_0 would match R00 in CR001 and CR002 and RD0
        // in RD001. Taken literally it matches no number, hence the empty list.
        QTest::newRow("underscore literally") << "FrmFindCustomerPayment" << "chk_AppNo" << "R_0"
                                              << "CustomerPaymentNo" << QStringList{};
        QTest::newRow("receivables of C01") << "FrmFindCustomerAccept" << "chk_Customer" << "C01" << "CustomerAcceptNo"
                                            << QStringList{"00000000000", "ST001", "XC001", "XD001"};
        // FK003 has the same maker but is not a prepayment, so it stays out. FK002 has no balance
        // left and still appears, because the refined statement does not ask for one.
        QTest::newRow("prepayments by their maker") << "FrmFindDueCX" << "chk_WorkPerson" << "E1" << "DueNo"
                                                    << QStringList{"FK001", "FK002"};
        QTest::newRow("prepayment write-offs by the payment") << "FrmFindDueCXProcess" << "chk_Summary" << "FK003"
                                                              << "YFNo" << QStringList{"FK002"};
        QTest::newRow("advances of C01") << "FrmFindAcceptCX" << "chk_Customer" << "C01" << "AcceptNo"
                                         << QStringList{"XS001", "XS002"};
        QTest::newRow("advance write-offs by their maker") << "FrmFindAcceptCXProcess" << "chk_WorkPerson" << "E1"
                                                           << "YFNo" << QStringList{"XS002"};
    }
    void refinedListShowsSettledItems()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QStringList, rows);
        // Move today's write-offs off the opening day: the dialog still finds them.
        test::seedExec(db(), "UPDATE DueMasterTable SET DueDate = '2024-03-10' WHERE DueNo = 'FK003'");
        test::seedExec(db(), "UPDATE AcceptMasterTable SET AcceptDate = '2024-03-10' WHERE AcceptNo = 'XS003'");
        auto w = open(form);
        QVERIFY(w);
        test::DialogDriver driver;
        // The handler is set before the button is triggered, since it has to be in place when the
        // dialog comes up. A QVERIFY that fails in here leaves just this lambda, not the test
        // function, which goes on after the trigger.
        driver.onDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<TFrmSearchBase *>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), form == "FrmFindAcceptCX" ? QStringLiteral("查询条件") : QStringLiteral("条件设置"));
            QCheckBox *c = dlg->box(box);
            // isVisibleTo asks whether the box would show once the dialog does, so the check holds
            // whether or not the dialog is on screen at that moment. It catches a condition that
            // exists but is hidden for this list.
            QVERIFY(c && c->isVisibleTo(dlg));
            c->setChecked(true);
            // Each check box has an edit field with the same ending: mid(4) cuts off chk_, so
            // chk_Customer leads to edt_Customer.
            QLineEdit *e = dlg->findChild<QLineEdit *>(QStringLiteral("edt_") + box.mid(4));
            QVERIFY(e);
            e->setText(value);
            // Setting the text from code does not leave the field, so the lookup that follows
            // leaving it is called by hand. It must succeed for E1 before the dialog is confirmed.
            if (box == "chk_WorkPerson")
                QVERIFY(dlg->lookupExit(e));
            dlg->btn1Click();
        });
        w->dxBarButton7->trigger();
        // Confirms that a dialog came up and was handled. Without it, a button that opens nothing
        // would show just as a puzzling difference in the rows.
        QVERIFY(driver.done());
        QCOMPARE(column(*w, field), rows);
    }

    // The dialogs' rows: caption and column, top to bottom.
    void dialogRows_data()
    {
        // A custom type can be a column of test data only when it is declared as a metatype, which
        // is done at the top of the file, outside the namespaces as the macro requires.
        QTest::addColumn<SearchBaseConfig>("config");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("payables") << paymentDayCase()
                                  << QStringList{"结帐日期=CustomerEndDate", "来源单号=CustomerPaymentNo",
                                                 "往来单位=VardonNo", "单位名称=VardonName",
                                                 "摘    要=CustomerPaymentSummary"};
        QTest::newRow("receivables") << acceptDayCase()
                                     << QStringList{"结帐日期=CustomerEndDate", "来源单号=CustomerAcceptNo",
                                                    "往来单位=CustomerNo", "单位名称=CustomerName",
                                                    "摘    要=CustomerAcceptSummary"};
        QTest::newRow("prepayments") << dueCXCase()
                                     << QStringList{"单据日期=DueDate", "单据编号=DueNo", "往来单位=DueCustomerNo",
                                                    "单位名称=VardonName", "经办人=DuePerson", "部    门=DueDept",
                                                    "相关号码=DueOtherNo", "制单人=DueWorkUserNo"};
        QTest::newRow("prepayment write-offs")
            << dueCXProcessCase()
            << QStringList{"单据日期=DueDate", "付款单号=YFNo", "往来单位=DueCustomerNo", "单位名称=VardonName",
                           "经办人=DuePerson", "部    门=DueDept", "相关号码=DueOtherNo", "冲销单号=FKNo"};
        QTest::newRow("advance write-offs")
            << acceptCXProcessCase()
            << QStringList{"单据日期=AcceptDate", "付款单号=YFNo", "往来单位=AcceptCustomerNo", "单位名称=CustomerName",
                           "经办人=AcceptPerson", "部    门=AcceptDept", "相关号码=AcceptOtherNo", "冲销单号=FkNo",
                           "制单人=AcceptWorkUser"};
    }
    void dialogRows()
    {
        QFETCH(SearchBaseConfig, config);
        QFETCH(QStringList, rows);
        TFrmSearchBase dlg(config);
        QStringList seen;
        // A row's caption is the text of its check box, and the column it searches is in the tool
        // tip. The loop follows the order of the configuration, so a swapped pair of rows fails
        // the comparison as well.
        for (const SearchRow &r : config.rows)
            seen << dlg.box(r.box)->text() + "=" + dlg.box(r.box)->toolTip();
        QCOMPARE(seen, rows);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("条件设置"));
    }

    // The document of each row, by the number's prefix.
    void eachPrefixOpensItsForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("opened");
        QTest::newRow("receipt") << "FrmFindCustomerPayment" << "CustomerPaymentNo" << "CR001" << "FrmStockin";
        QTest::newRow("purchase return") << "FrmFindCustomerPayment" << "CustomerPaymentNo" << "CT001" << "FrmBackOut";
        // An empty form name means that nothing may open. The click must also stay silent, as the
        // test checks for messages before it looks at documents.
        QTest::newRow("opening payable") << "FrmFindCustomerPayment" << "CustomerPaymentNo" << "00000000000" << "";
        QTest::newRow("ageing: receipt") << "FrmFindCustomerPaymentDay" << "CustomerPaymentNo" << "CR002"
                                         << "FrmStockin";
        QTest::newRow("delivery") << "FrmFindCustomerAccept" << "CustomerAcceptNo" << "XC001" << "FrmSales";
        QTest::newRow("sales return") << "FrmFindCustomerAccept" << "CustomerAcceptNo" << "ST001" << "FrmSalesBackout";
        QTest::newRow("opening receivable") << "FrmFindCustomerAccept" << "CustomerAcceptNo" << "00000000000" << "";
        QTest::newRow("ageing: sales return") << "FrmFindCustomerAcceptDay" << "CustomerAcceptNo" << "ST001"
                                              << "FrmSalesBackout";
        QTest::newRow("prepayment") << "FrmFindDueCX" << "DueNo" << "FK001" << "FrmDue";
        QTest::newRow("the payment that wrote off") << "FrmFindDueCXProcess" << "YFNo" << "FK002" << "FrmDue";
        QTest::newRow("advance") << "FrmFindAcceptCX" << "AcceptNo" << "XS001" << "FrmAccept";
        QTest::newRow("the receipt that wrote off") << "FrmFindAcceptCXProcess" << "YFNo" << "XS002" << "FrmAccept";
    }
    void eachPrefixOpensItsForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, number);
        QFETCH(QString, opened);
        ui::MessageRecorder rec;
        auto w = open(form);
        QVERIFY(w);
        // For the write-off lists the row is picked by the prepayment or advance, although the
        // document that opens is the one that consumed it.
        QVERIFY(select(*w, field, number));
        w->DeleteButtonClick();
        QVERIFY(rec.messages.isEmpty());
        QString expected;
        // Example: the row with YFNo FK002 must give FrmDue=FK003, because FK003 used it up. In
        // the other lists the number opened is the number selected.
        if (!opened.isEmpty()) {
            // The write-off lists open the consuming document.
            const QString shown = form == "FrmFindDueCXProcess"      ? "FK003"
                                  : form == "FrmFindAcceptCXProcess" ? "XS003"
                                                                     : number;
            expected = opened + "=" + shown;
        }
        QCOMPARE(test::openedDocuments(kForms), expected.isEmpty() ? QStringList() : QStringList{expected});
        // A double click does the same.
        test::closeDocuments(kForms);
        if (opened.isEmpty())
            return;
        // The documents were closed just before. Otherwise the one opened by the click would still
        // be counted, and a double click that does nothing would pass.
        emit w->DBGridEh1->rowDoubleClicked(w->DBGridEh1->currentRow());
        QCOMPARE(test::openedDocuments(kForms), QStringList{expected});
    }

    // Only the target form's right counts (a purchase return opens without
    // the right for purchase receipts).
    void rightsByTarget()
    {
        // Empty rights for this one form take the place of what the login gave it. The query
        // screen and FrmBackOut keep theirs.
        user->grant("FrmStockin", FormRights{});
        ui::MessageRecorder rec;
        auto w = open("FrmFindCustomerPayment");
        QVERIFY(select(*w, "CustomerPaymentNo", "CT001"));
        w->DeleteButtonClick();
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(test::openedDocuments(kForms), QStringList{"FrmBackOut=CT001"});
        QVERIFY(select(*w, "CustomerPaymentNo", "CR001"));
        w->DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        // The refusal has to come before the form is created, so no FrmStockin may exist
        // afterwards, not even a hidden one.
        QVERIFY(!ui::findForm("FrmStockin"));
    }

    void emptyLists_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("payables: nothing") << "FrmFindCustomerPayment" << "";
        QTest::newRow("receivables ageing: nothing") << "FrmFindCustomerAcceptDay" << "";
        QTest::newRow("prepayments") << "FrmFindDueCX" << "没有可供查看的记录，您无法查看单据明细。";
        QTest::newRow("advances") << "FrmFindAcceptCX" << "没有可供查看的单据！";
        QTest::newRow("advance write-offs") << "FrmFindAcceptCXProcess" << "没有可供查看的记录，您无法查看单据明细。";
    }
    void emptyLists()
    {
        QFETCH(QString, form);
        QFETCH(QString, message);
        // The tables are emptied before the window opens, because the list is read on opening.
        for (const char *table : {"CustomerPaymentTable", "CustomerAcceptTable", "DueMasterTable", "AcceptMasterTable",
                                  "CXTable", "AcceptCXTable"})
            test::seedExec(db(), QStringLiteral("DELETE FROM ") + QLatin1String(table));
        ui::MessageRecorder rec;
        auto w = open(form);
        // On an empty list the handler reports false. Whether it also shows a message, and which
        // one, differs from screen to screen, and an empty text in the data means that none may
        // appear.
        QVERIFY(!w->DeleteButtonClick());
        QCOMPARE(rec.messages.isEmpty() ? QString() : rec.last(), message);
        QCOMPARE(test::openedDocuments(kForms), QStringList());
    }

    // The ageing views count the days from today's date to the settlement
    // date (the document's date when it has none) and put the open amount
    // into one band, on both engines alike.
    void ageingBands_data()
    {
        // Negative values lie before the settlement date. The rows sit on both sides of each
        // limit: 30, 60 and 90 days still belong to the lower band, and 31, 61 and 91 start the
        // next.
        QTest::addColumn<int>("overdue");  // days after the settlement date
        QTest::addColumn<bool>("endDate");
        QTest::addColumn<QString>("band");
        QTest::newRow("due in five days") << -5 << true << "NoOverPrice";
        QTest::newRow("due today") << 0 << true << "NoOverPrice";
        QTest::newRow("1 day") << 1 << true << "Over30Price";
        QTest::newRow("30 days") << 30 << true << "Over30Price";
        QTest::newRow("31 days") << 31 << true << "Over60Price";
        QTest::newRow("60 days") << 60 << true << "Over60Price";
        QTest::newRow("61 days") << 61 << true << "Over90Price";
        QTest::newRow("90 days") << 90 << true << "Over90Price";
        QTest::newRow("91 days") << 91 << true << "OverMorePrice";
        QTest::newRow("no settlement date: from the document's date") << 45 << false << "Over60Price";
    }
    void ageingBands()
    {
        QFETCH(int, overdue);
        QFETCH(bool, endDate);
        QFETCH(QString, band);
        // The sign is turned round to get a date: 31 days overdue means a settlement date 31 days
        // before today, and -5 means one five days ahead.
        const QString due = QDate::currentDate().addDays(-overdue).toString("yyyy-MM-dd");
        const QString end = endDate ? due : QString("");
        // With a settlement date, the document date is a fixed one far from it, so a view counting
        // from the wrong column gives a wrong number. Without one, the document date alone carries
        // the 45 days.
        const QString docDate = endDate ? QString("2024-01-01") : due;
        // Price 9, settled 2 and open 7 are three different amounts, so a band showing 7 proves
        // that the open amount was taken and not one of the others.
        test::seedExec(db(), "INSERT INTO CustomerPaymentTable (CustomerNo, CustomerPaymentNo, CustomerPaymentDate, CustomerEndDate, "
                  "CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice) VALUES ('S01', 'AG1', :d, :e, 9, 2, 7)",
                  {{"d", docDate}, {"e", end}});
        test::seedExec(db(), "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerAcceptDate, CustomerEndDate, "
                  "CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice) VALUES ('C01', 'AG1', :d, :e, 9, 2, 7)",
                  {{"d", docDate}, {"e", end}});
        const QStringList bands{"NoOverPrice", "Over30Price", "Over60Price", "Over90Price", "OverMorePrice"};
        for (const auto &[view, key] : {std::pair{"FindCustomerPaymentDayView", "CustomerPaymentNo"},
                                        std::pair{"FindCustomerAcceptDayView", "CustomerAcceptNo"}}) {
            // OverDays is column 0 and the bands follow in the order of the list, which is why
            // band b is read from column 1 + b below.
            QSqlQuery q = db().exec(QString("SELECT OverDays, %1 FROM %2 WHERE %3 = 'AG1'")
                                        .arg(bands.join(", "), QLatin1String(view), QLatin1String(key)));
            QVERIFY2(q.next(), view);
            QCOMPARE(q.value(0).toInt(), overdue);
            // The amount must be in one band and the others must read 0. For 31 days that is 7 in
            // Over60Price and 0 in the remaining four.
            for (int b = 0; b < bands.size(); ++b)
                QCOMPARE(q.value(1 + b).toDouble(), bands[b] == band ? 7.0 : 0.0);
            // One item gives one row. A second row from a join in the view would count the open
            // amount twice in a total.
            QVERIFY(!q.next());
        }
    }

    // Overdue days count from the business date, not the computer's; a
    // change of it holds from the next statement; without one, today.
    void ageingFromTheBusinessDate()
    {
        const QDate today = QDate::currentDate();
        const QString due = today.addDays(-5).toString("yyyy-MM-dd");
        test::seedExec(db(), "INSERT INTO CustomerPaymentTable (CustomerNo, CustomerPaymentNo, CustomerPaymentDate, CustomerEndDate, "
                  "CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice) VALUES ('S01', 'AG1', :d, :d, 9, 2, 7)",
                  {{"d", due}});
        test::seedExec(db(), "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerAcceptDate, CustomerEndDate, "
                  "CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice) VALUES ('C01', 'AG1', :d, :d, 9, 2, 7)",
                  {{"d", due}});
        // Runs a new statement on each call, over the connection that is already open, so it sees
        // the business date as it stands at that moment.
        auto overDays = [this](const char *view, const char *key) {
            return db().scalar(QString("SELECT OverDays FROM %1 WHERE %2 = 'AG1'").arg(QLatin1String(view), QLatin1String(key)))
                .toInt();
        };
        struct Case {
            QDate business;
            int days;
        };
        // The item was due 5 days ago. A business date 17 days ahead gives 17 + 5 = 22, and one 30
        // days back gives 5 - 30 = -25. The null date comes last, so it also shows that clearing a
        // date set earlier returns to today's count of 5.
        for (const Case &c : {Case{today.addDays(17), 22}, Case{today.addDays(-30), -25}, Case{QDate(), 5}}) {
            db::Database::setBusinessDate(c.business);
            QCOMPARE(db::Database::businessDate(), c.business);
            QCOMPARE(overDays("FindCustomerPaymentDayView", "CustomerPaymentNo"), c.days);
            QCOMPARE(overDays("FindCustomerAcceptDayView", "CustomerAcceptNo"), c.days);
        }
    }

    // Compares nothing: it saves pictures of one list and one dialog for looking at. It fails only
    // when a window does not come up.
    void picture()
    {
        auto w = open("FrmFindCustomerPayment");
        w->resize(1100, 420);
        // Waits until the window is really on screen, so that the picture is taken after it has
        // been laid out at its new size.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->grab().save(test::picturePath("openitems.png"));
        TFrmSearchBase dlg(acceptCXProcessCase());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.grab().save(test::picturePath("acceptcxprocesscase.png"));
    }
};

// Stands inside the namespace, where the name TestOpenItems can be found. The moc output is
// included after it, because a class with Q_OBJECT that is defined in a .cpp file needs its
// generated code in the same file.
KELVO_TEST_MAIN(TestOpenItems)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_openitems.moc"
