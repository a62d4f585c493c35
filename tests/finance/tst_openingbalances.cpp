// KELVO_DB_TEST
// Opening payables and receivables through their two screens: the list
// "应收/应付初始" over CustomerPaymentAcceptView and the editor
// "应收/应付资料修改", with the opening items checked in their tables after
// each step.

#include "pictures.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/moneydocs.h"
#include "dialogdriver.h"
#include "finance/frmcustomerpaymentaccept.h"
#include "finance/frmeditcustomerpaymentaccept.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "screenfixture.h"
#include "testdb.h"

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using finance::TFrmCustomerPaymentAccept;
using finance::TFrmEditCustomerPaymentAccept;

namespace {

// Differs on purpose from the 2025-06-01 that book() uses, so the date in a table row tells
// whether the editor wrote it or it is still the booked one.
const QDate kBusinessDate(2026, 6, 10);

// The grid's rows as "CustomerNo|CustomerName|payable|receivable".
QStringList listRows(ui::DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(g->value(r, "CustomerNo").toString(), g->value(r, "CustomerName").toString())
                   .arg(g->value(r, "CustomerPaymentPrice").toDouble(), 0, 'f', 2)
                   .arg(g->value(r, "CustomerAcceptPrice").toDouble(), 0, 'f', 2);
    return out;
}

// Gives the first row with this partner number, or -1 when the list has none.
int rowOf(ui::DataGrid *g, const QString &customerNo)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, "CustomerNo").toString() == customerNo)
            return r;
    return -1;
}

}  // namespace

// Each test runs against its own database, made in init() and dropped in cleanup(). A test books
// its partners, logs in with the rights it needs, opens the list with showList() and lets a
// DialogDriver answer the editor. It then compares three things: the messages recorded, the rows
// of the two opening tables, and the list as shown.
class TestOpeningBalances : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // Built on the database of `t`, so it has to go before `t` does. The declaration order gives
    // that on destruction, and cleanup() does it explicitly.
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> messages;

    // Valid between init() and cleanup(), while `t` is set.
    db::Database &db() { return t->db(); }

    // Has to run before the screen is created, since the tests expect the command's state and the
    // number of decimals to follow from this login. The rights are given under the form name
    // "FrmCustomerPaymentAccept".
    void logIn(const FormRights &rights, int totalDecimals = 2)
    {
        test::Decimals d;
        d.total = totalDecimals;
        test::logInFor(*user, "FrmCustomerPaymentAccept", rights, kBusinessDate, t->folder(), d);
    }

    // Opening amounts booked as at a workstation whose user may (whatever
    // the user of the screen under test may).
    void book(const QString &partner, double payable, double receivable)
    {
        // Kept so that the booking leaves no trace in the session: the working user is switched to
        // K0 for the one call below and then put back.
        const db::Database::WorkingUser screenUser = db().workingUser();
        test::writeAllRights(db(), "K0");
        db().setWorkingUser({"K0", screenUser.businessDate});
        // The date is passed explicitly and is independent of the working user's business date,
        // which K0 takes over from the screen's user.
        setOpeningBalances(db(), partner, Money::of(payable), Money::of(receivable), QDate(2025, 6, 1));
        db().setWorkingUser(screenUser);
    }

    // C1 with an opening payable of 300 and a receivable of 20, C2 with a
    // receivable of 80, C3 with neither, all booked a year earlier.
    void addPartners()
    {
        // C3 is never booked, so it has no row in either table, and C2's payable of 0 leaves none
        // either. The starting tables therefore hold three rows: a receivable each for C1 and C2,
        // and a payable for C1.
        test::addPartner(db(), "C1", "华东五金", "厂商");
        test::addPartner(db(), "C2", "华西百货", "客户");
        test::addPartner(db(), "C3", "南方贸易", "客户/厂商");
        book("C1", 300, 20);
        book("C2", 0, 80);
    }

    // Both opening tables, every column but the partner's settled state in
    // one line a row.
    QStringList openingRows()
    {
        // The leading letter marks the source table, and sorting on it and then on the partner
        // puts receivables ('A') ahead of payables ('P'). Expected lists must follow that order:
        // A|C1, A|C2, P|C1. The two tables spell their total column differently, CustomerTotPrice
        // and CustomerTotalPrice.
        return test::queryRows(db(),
                               "SELECT 'P', CustomerNo, CustomerPaymentDate, CustomerPaymentSummary, CustomerPaymentNo, "
                               "CustomerEndDate, CustomerTotPrice, CustomerFreePrice, CustomerPaymentPrice, "
                               "CustomerPaymentOkPrice, CustomerPaymentNoPrice FROM CustomerPaymentTable "
                               "UNION ALL "
                               "SELECT 'A', CustomerNo, CustomerAcceptDate, CustomerAcceptSummary, CustomerAcceptNo, "
                               "CustomerEndDate, CustomerTotalPrice, CustomerFreePrice, CustomerAcceptPrice, "
                               "CustomerAcceptOkPrice, CustomerAcceptNoPrice FROM CustomerAcceptTable "
                               "ORDER BY 1, 2");
    }

    // All rows are fetched at once because listRows() and rowOf() walk the grid by its row count.
    std::unique_ptr<TFrmCustomerPaymentAccept> showList()
    {
        auto w = test::showScreen<TFrmCustomerPaymentAccept>();
        w->fetchAll();
        return w;
    }

    // The editor answered: the amounts typed, OK pressed. What the editor
    // showed is kept in `shown`; a dialog left open after OK is cancelled
    // and `stayedOpen` set.
    struct EditorAnswer {
        // Six entries: partner number, partner name, payable, receivable, "read-only" or
        // "editable" for the first two fields together, and the object name of the focused widget.
        QStringList shown;
        bool stayedOpen = false;
        QString title;
    };
    // The returned handler holds `a` by reference and the texts by value, so the EditorAnswer must
    // outlive the dialog. The tests declare it before the driver for that reason.
    test::DialogDriver::Handler typeAmounts(EditorAnswer &a, const QString &payable, const QString &receivable)
    {
        return [&a, payable, receivable](QDialog *d) {
            a.title = d->windowTitle();
            // The fields are found by object name, so renaming a widget in the editor means
            // changing it here too.
            auto *e1 = d->findChild<QLineEdit *>("Edit1");
            auto *e2 = d->findChild<QLineEdit *>("Edit2");
            auto *p = d->findChild<QDoubleSpinBox *>("DBNumberEditEh1");
            auto *r = d->findChild<QDoubleSpinBox *>("DBNumberEditEh2");
            // Read before anything is typed, so it records how the dialog opened, including where
            // the focus was put.
            a.shown = {e1->text(), e2->text(), QString::number(p->value(), 'f', 2), QString::number(r->value(), 'f', 2),
                       e1->isReadOnly() && e2->isReadOnly() ? "read-only" : "editable",
                       d->focusWidget() ? d->focusWidget()->objectName() : QString()};
            // Typed over the selected amount, as a user does.
            for (auto [box, typed] : {std::pair{p, payable}, std::pair{r, receivable}}) {
                // Without the selection the keys would be inserted into the existing text, for
                // example "120" into "300.00", instead of replacing it.
                box->selectAll();
                QTest::keyClicks(box, typed);
            }
            // click() runs the OK handler before it returns, so the visibility checked next
            // already tells whether the change was accepted.
            d->findChild<QPushButton *>("BitBtn1")->click();
            if (d->isVisible()) {
                a.stayedOpen = true;
                d->reject();
            }
        };
    }

private slots:
    // Number boxes take the default locale when they are created, so this comes before any screen
    // exists. The typed "1,250.50" relies on a comma for grouping and a point for decimals.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        // The login is global to the process, so what the previous test left in it is cleared
        // before the new database and folder are put in.
        login().reset();
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        login().ExePath = t->folder() + "/";
        user = std::make_unique<test::TestUser>(db(), "U1");
        messages = std::make_unique<ui::MessageRecorder>();
        // This setting is not tied to a window and would carry over from one test to the next, so
        // it is emptied here.
        query::QueryWindow::setReadConnectionFactory({});
    }
    void cleanup()
    {
        // Reverse order of init(): the test user was built on the database and is released before
        // it.
        messages.reset();
        user.reset();
        t.reset();
    }

    void listShowsEveryPartnerWithItsOpenings()
    {
        addPartners();
        logIn(FormRights::all());
        auto w = showList();
        QCOMPARE(w->objectName(), QStringLiteral("FrmCustomerPaymentAccept"));
        QCOMPARE(w->windowTitle(), QStringLiteral("应收/应付初始"));
        QCOMPARE(listRows(w->DBGridEh1), (QStringList{"C1|华东五金|300.00|20.00", "C2|华西百货|0.00|80.00",
                                                      "C3|南方贸易|0.00|0.00"}));
        QVERIFY(w->dxBarButton8->isEnabled());
        // The screen's command, then the base's; no printing, no details.
        QMap<int, QString> shown;  // by the position on the tool bar
        // Keyed by x position, the map yields the commands from left to right, whatever order the
        // actions were added in. Hidden actions and separators are left out. widgetForAction()
        // gives the button that stands for the action on the bar.
        for (QAction *a : w->BarManager->actions())
            if (a->isVisible() && !a->isSeparator())
                shown.insert(w->BarManager->widgetForAction(a)->x(), a->objectName() + ":" + a->text());
        const QStringList commands = shown.values();
        QCOMPARE(commands, (QStringList{"dxBarButton8:应收/应付修改", "dxBarButton6:复合查询", "dxBarButton1:栏位设置",
                                        "ExportButton:导出", "CloseButton:退出"}));
        QVERIFY(messages->messages.isEmpty());
    }

    // Modify on a row: the editor is filled from it, OK writes both items
    // dated on the business date, and the list shows the new amounts on the
    // same partner.
    void modifyWritesBothItems_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("listRow");
        QTest::addColumn<QStringList>("tables");

        // The rows as addPartners() leaves them. Where they reappear in an expected table, they
        // prove that the change did not touch them.
        const QString a1 = "A|C1|2025-06-01|期初应收款|00000000000|2025-06-01|20.00|0.00|20.00|0.00|20.00";
        const QString a2 = "A|C2|2025-06-01|期初应收款|00000000000|2025-06-01|80.00|0.00|80.00|0.00|80.00";
        const QString p1 = "P|C1|2025-06-01|期初应付款|00000000000|2025-06-01|300.00|0.00|300.00|0.00|300.00";
        // Covers a grouped number and a negative one: "1,250.50" is stored as 1250.50 and "-40" as
        // -40.00. Both rows are new and carry the business date, while the three booked rows stay
        // as they were.
        QTest::newRow("both set on a partner without openings")
            << "C3" << false << "1,250.50" << "-40"
            << QStringList{"C3", "南方贸易", "0.00", "0.00", "read-only", "DBNumberEditEh1"}
            << "C3|南方贸易|1250.50|-40.00"
            << QStringList{a1, a2, "A|C3|2026-06-10|期初应收款|00000000000|2026-06-10|-40.00|0.00|-40.00|0.00|-40.00",
                           p1, "P|C3|2026-06-10|期初应付款|00000000000|2026-06-10|1250.50|0.00|1250.50|0.00|1250.50"};
        QTest::newRow("both replaced, by double-click")
            << "C1" << true << "120" << "35"
            << QStringList{"C1", "华东五金", "300.00", "20.00", "read-only", "DBNumberEditEh1"}
            << "C1|华东五金|120.00|35.00"
            << QStringList{"A|C1|2026-06-10|期初应收款|00000000000|2026-06-10|35.00|0.00|35.00|0.00|35.00", a2,
                           "P|C1|2026-06-10|期初应付款|00000000000|2026-06-10|120.00|0.00|120.00|0.00|120.00"};
        // The payable of 0 creates no 'P' row for C2, so p1 remains the sole payable. The
        // receivable goes from 80.00 to 95.50 and its date moves to 2026-06-10.
        QTest::newRow("receivable changed, payable stays 0")
            << "C2" << false << "0" << "95.5"
            << QStringList{"C2", "华西百货", "0.00", "80.00", "read-only", "DBNumberEditEh1"}
            << "C2|华西百货|0.00|95.50"
            << QStringList{a1, "A|C2|2026-06-10|期初应收款|00000000000|2026-06-10|95.50|0.00|95.50|0.00|95.50", p1};
        // Zero means no row rather than a row of 0.00: both C1 rows disappear and a2 is left. The
        // partner itself stays in the list with 0.00 twice.
        QTest::newRow("both 0 removes both rows")
            << "C1" << false << "0" << "0"
            << QStringList{"C1", "华东五金", "300.00", "20.00", "read-only", "DBNumberEditEh1"}
            << "C1|华东五金|0.00|0.00" << QStringList{a2};
    }
    void modifyWritesBothItems()
    {
        QFETCH(QString, partner);
        QFETCH(bool, doubleClick);
        QFETCH(QString, payable);
        QFETCH(QString, receivable);
        addPartners();
        logIn(FormRights::all());
        auto w = showList();
        const int row = rowOf(w->DBGridEh1, partner);
        w->DBGridEh1->setCurrentRow(row);

        EditorAnswer a;
        test::DialogDriver driver;
        // The answer is set up before the command is triggered, because the dialog is opened and
        // finished within that call.
        driver.onDialog(typeAmounts(a, payable, receivable));
        if (doubleClick)
            emit w->DBGridEh1->rowDoubleClicked(row);
        else
            w->dxBarButton8->trigger();
        QVERIFY(driver.done());
        QCOMPARE(a.title, QStringLiteral("应收/应付资料修改"));
        QFETCH(QStringList, shown);
        QCOMPARE(a.shown, shown);
        QVERIFY(!a.stayedOpen);
        QCOMPARE(messages->messages.size(), 0);

        QFETCH(QStringList, tables);
        QCOMPARE(openingRows(), tables);
        QFETCH(QString, listRow);
        // The list is read again after the save, and the partner being edited must still be the
        // current row.
        QCOMPARE(w->DBGridEh1->currentRow(), row);
        QCOMPARE(listRows(w->DBGridEh1).value(row), listRow);
    }

    // Something settled on either opening item locks both amounts of the
    // partner; a failing write rolls back both items. Each time the dialog
    // stays open with a message and nothing is written.
    void refusedOrFailedChangeWritesNothing_data()
    {
        QTest::addColumn<QString>("settle");  // the table settled on, or the table whose insert fails
        QTest::addColumn<bool>("failInsert");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("message");
        // The payable is retyped as 300, its old value, and just the receivable goes from 80 to
        // 50. It is refused all the same, because the settled payable locks both amounts.
        QTest::newRow("payable partly paid, receivable changed")
            << "CustomerPaymentTable" << false << "50" << "初始应付资料已有付款记录您无法进行更改！";
        QTest::newRow("receivable partly received")
            << "CustomerAcceptTable" << false << "50" << "初始应收资料已有付款记录您无法进行更改！";
        // The trigger hits the receivable's insert, so an unchanged payable row, still dated
        // 2025-06-01, shows that the payable's part was rolled back too.
        QTest::newRow("receivable insert fails after the payable's rewrite")
            << "CustomerAcceptTable" << true << "50" << "应收/应付初始过程中发生错误，请您稍候再试！";
    }
    void refusedOrFailedChangeWritesNothing()
    {
        QFETCH(QString, settle);
        QFETCH(bool, failInsert);
        QFETCH(QString, receivable);
        QFETCH(QString, message);
        test::addPartner(db(), "C1", "华东五金", "客户/厂商");
        book("C1", 300, 80);
        // Declared outside the branch so that the trigger stays in place until the end of the
        // test.
        std::unique_ptr<test::FailingTrigger> failing;
        if (failInsert)
            failing = std::make_unique<test::FailingTrigger>(db(), settle, "INSERT");
        else if (settle == "CustomerPaymentTable")
            test::seedExec(db(), "UPDATE CustomerPaymentTable SET CustomerPaymentOkPrice = 100, CustomerPaymentNoPrice = 200");
        else
            test::seedExec(db(), "UPDATE CustomerAcceptTable SET CustomerAcceptOkPrice = 30, CustomerAcceptNoPrice = 50");
        // Taken after the settlement has been seeded, so the later comparison covers the settled
        // and open columns as well.
        const QStringList before = openingRows();
        logIn(FormRights::all());
        auto w = showList();

        EditorAnswer a;
        test::DialogDriver driver;
        driver.onDialog(typeAmounts(a, "300", receivable));
        w->dxBarButton8->trigger();
        QVERIFY(driver.done());
        QVERIFY(a.stayedOpen);
        QCOMPARE(messages->messages.size(), 1);
        QCOMPARE(messages->last(), message);
        QCOMPARE(messages->lastCaption(), QStringLiteral("提示信息"));
        QCOMPARE(messages->lastIcon(), ui::MsgIcon::Warning);
        // A refusal by rule carries no details, whereas a failed write does, so the presence of
        // details must equal failInsert.
        QCOMPARE(!messages->lastDetails().isEmpty(), failInsert);  // the database's reason below a failure
        QCOMPARE(openingRows(), before);
        QCOMPARE(listRows(w->DBGridEh1), QStringList{"C1|华东五金|300.00|80.00"});
    }

    // Without the EditFlag the command is off and a double-click does
    // nothing; an empty list says so.
    void commandRefused_data()
    {
        QTest::addColumn<bool>("editRight");
        QTest::addColumn<bool>("partners");
        QTest::addColumn<QString>("message");
        QTest::newRow("no EditFlag") << false << true << QString();
        // The user has the right here, so the command is enabled and it is the missing row that
        // stops it.
        QTest::newRow("empty list") << true << false << "没有可供修改的记录！";
    }
    void commandRefused()
    {
        QFETCH(bool, editRight);
        QFETCH(bool, partners);
        QFETCH(QString, message);
        if (partners)
            addPartners();
        FormRights r = FormRights::all();
        r.edit = editRight;
        logIn(r);
        const QStringList before = openingRows();
        auto w = showList();
        QCOMPARE(w->dxBarButton8->isEnabled(), editRight);

        test::DialogDriver driver;
        // Triggering a disabled QAction does nothing, so without the right this line is silent.
        // The double-click does not pass through the action's enabled state, and the screen has to
        // refuse it separately.
        w->dxBarButton8->trigger();
        // Row 0 is reported even when the list is empty, so the handler cannot take the row as
        // existing.
        emit w->DBGridEh1->rowDoubleClicked(0);
        QCOMPARE(driver.seen().size(), 0);
        QVERIFY(driver.done());
        QStringList said;
        for (const ui::MessageRecord &m : messages->messages)
            said << m.text;
        // Both ways in are tried, the command and the double-click, so an expected message appears
        // twice.
        const QStringList expected = message.isEmpty() ? QStringList{} : QStringList{message, message};
        QCOMPARE(said, expected);
        QCOMPARE(openingRows(), before);
    }

    // The editor: the decimals of TotalPrice, Enter from the payable to the
    // receivable to OK.
    void editorTakesTotalDecimalsAndEnterMovesOn()
    {
        // Three decimals instead of the default two, so an editor with a fixed number of decimals
        // would fail. With two, the last digit of 12.345 would be lost.
        logIn(FormRights::all(), 3);
        TFrmEditCustomerPaymentAccept d({"C1", "华东五金", 12.345, -1.5});
        d.show();
        QCOMPARE(d.DBNumberEditEh1->decimals(), 3);
        QCOMPARE(d.DBNumberEditEh2->decimals(), 3);
        QCOMPARE(d.DBNumberEditEh1->text(), QStringLiteral("12.345"));
        QCOMPARE(d.focusWidget(), d.DBNumberEditEh1);
        // Return in a dialog normally presses the default button. Here it must move the focus on
        // and leave the dialog open.
        QTest::keyClick(d.DBNumberEditEh1, Qt::Key_Return);
        QCOMPARE(d.focusWidget(), d.DBNumberEditEh2);
        QVERIFY(d.isVisible());
        QTest::keyClick(d.DBNumberEditEh2, Qt::Key_Return);
        QCOMPARE(d.focusWidget(), d.BitBtn1);
        QVERIFY(d.isVisible());  // nothing saved by the Enter chain itself
        // No partner or opening was booked in this test, so a count above 0 could come only from
        // the editor having saved.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM CustomerPaymentTable").toInt(), 0);
    }

    // Checks that both pictures can be written, not what they show. The seven-digit payable lets
    // one see on the picture whether a long amount fits its box.
    void pictures()
    {
        addPartners();
        logIn(FormRights::all());
        auto w = showList();
        QVERIFY(w->grab().save(test::picturePath("kelvo_FrmCustomerPaymentAccept.png")));
        TFrmEditCustomerPaymentAccept d({"C1", "华东五金", 1234567.5, 80});
        d.show();
        QVERIFY(d.grab().save(test::picturePath("kelvo_FrmEditCustomerPaymentAccept.png")));
    }
};

KELVO_TEST_MAIN(TestOpeningBalances)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_openingbalances.moc"
