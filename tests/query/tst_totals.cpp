// KELVO_DB_TEST
// The totals by item, partner, clerk, delivery person, expense and income
// type: their statements on both engines (every column a total or its
// dialog names), the opening rows and their order, the clerks'
// commission, the condition dialogs (nothing ticked, a date range, typed
// quotes and wildcards), the pie of the rows held and the open items of a
// partner.

#include "core/cashdocs.h"
#include "core/salessave.h"
#include "fixtures.h"
#include "itemline.h"
#include "dialogdriver.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "querybase/frmsearchbase.h"
#include "query/piechart.h"
#include "query/totals.h"
#include "query/totalsdialogs.h"
#include "testdb.h"
#include "waits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QToolBar>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The two cash documents with lines, by their descriptions.
const DocumentDescription &expenseKind() { return describedKind(QStringLiteral("FrmOtherPayment")); }
const DocumentDescription &incomeKind() { return describedKind(QStringLiteral("FrmOtherAccept")); }

using namespace kelvo::query;

namespace {

// The business day and the day before it. init logs the user in on kDay and makes it today's date.
// Both fall in mid-January, so the current month runs from 2030-01-01 to 2030-01-31 and the
// previous one begins in the year before.
const QDate kDay(2030, 1, 15);
const QDate kDayBefore(2030, 1, 14);

// Turns a grid value into the text the expected rows are written in: a null becomes NULL, a number
// gets two places (0.25 stays 0.25, 40 becomes 40.00), and a string stays as it is.
QString cell(const QVariant &v)
{
    // The null test comes first because a null rate must stay different from a rate of 0: the
    // clerk tests expect NULL for E9 but 0.00 for E2.
    if (v.isNull())
        return QStringLiteral("NULL");
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A string that reads as a number keeps its own spelling, since the type is checked as well as
    // the conversion. A remainder such as -1e-13 counts as zero, so no minus sign gets into the
    // text.
    if (ok && v.typeId() != QMetaType::QString)
        return QString::number(qFuzzyIsNull(d) ? 0.0 : d, 'f', 2);
    return v.toString();
}

// The rows of the window's grid, the chosen columns joined by '|'.
QStringList gridRows(QueryWindow &w, const QStringList &columns)
{
    // All rows are loaded before they are counted, so the comparison covers the whole result and
    // not just a first portion of it.
    w.fetchAll();
    QStringList out;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r) {
        QStringList cells;
        for (const QString &c : columns)
            cells << cell(w.DBGridEh1->value(r, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The visible tool-bar captions, left to right.
QStringList toolbar(QueryWindow &w)
{
    // Hidden actions and separators are left out, so a test can compare the full list of captions.
    // A button that is missing, extra or out of place makes it differ.
    QStringList out;
    for (QAction *a : w.BarManager->actions())
        if (a->isVisible() && !a->isSeparator())
            out << a->text();
    return out;
}

}  // namespace

// Qt Test calls init before and cleanup after every test function, and again for each data row, so
// each row starts on a new database holding the basic records from init. A test adds its
// documents, then opens a total, then answers its dialog through a DialogDriver and compares the
// grid as text. The _data functions run before init and must not touch the database.
class TestTotals : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // Built on the database in t, so it is created after it and released before it. The order of
    // the two declarations gives the same order when the object is destroyed.
    std::unique_ptr<test::TestUser> user;
    QTemporaryDir exeDir;

    // Usable between init and cleanup, since t is empty outside them.
    db::Database &db() { return t->db(); }

    // The rate is a QVariant so that a null can be stored: an employee with an empty rate is a
    // case of its own in the commission tests.
    void addEmployee(const QString &no, const QString &name, const QVariant &rate)
    {
        test::seedExec(db(), "INSERT INTO UserTable (UserNo, UserName, UserRate) VALUES (:n, :m, :r)",
                  {{"n", no}, {"m", name}, {"r", rate}});
    }

    using Line = test::DocLine;
    // Saves a delivery through saveNewSales and returns the string it gives back. The clerk on the
    // document is person, while T01 is the user who saves it. The save's today is set to the
    // document's date, so a document of the day before is saved as if on that day.
    QString delivery(const QDate &date, const QString &customer, const QString &person, const QString &shPerson,
                     const QList<Line> &lines)
    {
        SalesHeader h;
        h.date = date;
        h.customerNo = customer;
        h.userNo = person;
        h.shPerson = shPerson;
        h.warehouseNo = "W1";
        const QList<SalesLine> sl = test::goodsLines(lines);
        SalesSaveOptions o;
        o.userNo = "T01";
        o.today = date;
        return saveNewSales(db(), h, sl, {}, o);
    }

    // Saves a cash document with one line per pair of type and amount. It serves income as well
    // when the caller passes incomeKind(). The account it names is the one added in init.
    void expense(const QDate &date, const QString &person, const QList<QPair<QString, double>> &lines,
                 const DocumentDescription &kind = expenseKind())
    {
        CashDocument d;
        d.date = date;
        d.person = person;
        d.accountName = "现金";
        QList<CashLine> cl;
        for (const auto &l : lines) {
            CashLine c;
            c.type = l.first;
            c.amount = Money::of(l.second);
            cl << c;
        }
        CashSaveOptions o;
        o.userNo = "T01";
        o.workDate = date;
        saveCashDocument(db(), kind, d, cl, {}, o);
    }

    // Writes a payable or a receivable row straight into its table, which lets a test choose any
    // date and any settled amount. The open remainder is worked out here: a total of 100 with 40
    // settled leaves 60.
    void openItem(const QString &table, const QString &partner, const QString &no, const QString &date, double total,
                  double ok)
    {
        // Both tables build most column names from a common prefix, such as CustomerPaymentNo and
        // CustomerAcceptNo. The total column does not follow that pattern and is chosen apart:
        // CustomerTotPrice for payables, CustomerTotalPrice for receivables. Any table name other
        // than CustomerPaymentTable is treated as receivables.
        const bool pay = table == QLatin1String("CustomerPaymentTable");
        const QString pre = pay ? QStringLiteral("CustomerPayment") : QStringLiteral("CustomerAccept");
        test::seedExec(db(), QStringLiteral("INSERT INTO %1 (CustomerNo, %2No, %2Date, %3, CustomerFreePrice, %2Price, %2OkPrice, "
                                 "%2NoPrice) VALUES (:c, :n, :d, :t, 0, :t, :o, :r)")
                      .arg(table, pre, pay ? QStringLiteral("CustomerTotPrice") : QStringLiteral("CustomerTotalPrice")),
                  {{"c", partner}, {"n", no}, {"d", date}, {"t", total}, {"o", ok}, {"r", total - ok}});
    }

    // The business day: XC1 C2 600 (clerk E2 with an empty rate, delivered
    // by E9 who has no employee row), XC2 C1 300 (clerk E1 at 5%, delivered
    // by E2), XC3 C1 5 (clerk E9, delivered by E1); the day before: XC4 C1
    // 1000 (clerk and delivery E1).
    // E9's row goes by hand afterwards, as in data older than the check
    // that keeps an employee whom a document names.
    void fillSales()
    {
        // E9 exists while the deliveries that name it are saved, and is deleted after the last of
        // them. If the row stayed, the totals would show the name 赵六 where the tests expect NULL.
        addEmployee("E9", "赵六", {});
        // The amounts are quantity times price: 10 x 10 + 5 x 100 = 600, then 30 x 10 = 300, 1 x 5
        // = 5 and 1 x 1000 = 1000. The expected rows below are sums of these, so a change here has
        // to be carried through to them.
        delivery(kDay, "C2", "E2", "E9", {{"A", 10, 10}, {"B", 5, 100}});
        delivery(kDay, "C1", "E1", "E2", {{"A", 30, 10}});
        delivery(kDay, "C1", "E9", "E1", {{"B", 1, 5}});
        delivery(kDayBefore, "C1", "E1", "E1", {{"B", 1, 1000}});
        test::seedExec(db(), "DELETE FROM UserTable WHERE UserNo = 'E9'");
    }

    // Shows the total and loads its opening rows. Records have to be written before this call if
    // they are to appear in those rows. The caller owns the window, and it closes with the
    // pointer.
    std::unique_ptr<TFrmFindTotal> open(const QString &form)
    {
        auto w = std::make_unique<TFrmFindTotal>(form);
        w->show();
        w->fetchAll();
        return w;
    }

private slots:
    // The C locale keeps number and date texts the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The login, the application database and today's date are shared by the whole process, so
    // each is set anew here and does not depend on the test that ran before.
    void init()
    {
        login().reset();
        login().ExePath = exeDir.path() + "/";
        t = std::make_unique<test::TestDatabase>();
        // The windows are given a form name and no database, so they have to find this one as the
        // application's.
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(db(), "T01");
        // The forms' rows in one transaction.
        test::seeded(db(), [&] {
            for (const TotalDefinition &d : totalDefinitions())
                user->grant(d.formName);
            // These are the two lists that openPartnerItems opens. They are not totals, so the
            // loop above does not reach them.
            user->grant("FrmFindCustomerPayment").grant("FrmFindCustomerAccept");
        });
        test::grantAllRights(db(), "T01");
        user->logIn(kDay);
        // A fixed today keeps the opening rows and the dates preset in the dialogs from moving
        // with the clock.
        setTodayFunction([] { return kDay; });
        QueryWindow::setReadConnectionFactory({});

        test::addWarehouse(db(), "W1", "主仓");
        test::addItems(db(), {{"A", "个", "箱", 12, false, 0, "甲品"}, {"B", "个", "箱", 12, false, 0, "乙品"}});
        test::addPartner(db(), "C1", "华东商贸", "客户");
        test::addPartner(db(), "C2", "华南商贸", "客户");
        // The three supplier names tell a literal search from a careless one. A % taken as a
        // wildcard would match all three instead of V1 alone, and the quote of V2 would end a
        // string pasted into the statement. V3 has neither character.
        test::addPartner(db(), "V1", "甲%厂", "厂商");
        test::addPartner(db(), "V2", "甲'乙厂", "厂商");
        test::addPartner(db(), "V3", "甲乙厂", "厂商");
        test::addAccount(db(), "现金", 100000);
        addEmployee("E1", "张三", 5);
        // A null of type double: E2 has an employee row but an empty rate. The totals show that as
        // rate 0.00 and commission 0.00, unlike E9, whose missing row gives NULL in both.
        addEmployee("E2", "李四", QVariant(QMetaType(QMetaType::Double)));
    }

    // The hooks shared by the process are cleared so that they do not outlast the test, and the
    // user goes before the database it was built on.
    void cleanup()
    {
        QueryWindow::setReadConnectionFactory({});
        setTodayFunction({});
        user.reset();
        t.reset();
    }

    // ---------------------------------------------------------- statements

    void everyTotal_data()
    {
        // The rows come from the definitions themselves, so a total added there is tested without
        // a change here.
        QTest::addColumn<QString>("form");
        for (const TotalDefinition &d : totalDefinitions())
            QTest::newRow(qPrintable(d.formName)) << d.formName;
    }
    // Each total's opening statement and its statement under its dialog with
    // every condition ticked run on the engine, and every column shown has
    // its caption.
    void everyTotal()
    {
        QFETCH(QString, form);
        const TotalDefinition *def = totalDefinition(form);
        QVERIFY(def);
        const QueryMember *m = totalMember(form);
        QVERIFY(m);
        QCOMPARE(m->sqlFlag, QStringLiteral("2"));

        // The opening statement is run directly first, without a window. Its record gives the
        // column list that is used twice: for the captions here and for the grid's fields at the
        // end.
        const db::Sql opening = totalOpeningStatement(*def);
        QSqlQuery q = db().exec(opening.text, opening.params);
        const QSqlRecord rec = q.record();
        QVERIFY(rec.count() > 0);
        for (int i = 0; i < rec.count(); ++i) {
            // The name reported by the engine goes through fieldName before it is looked up,
            // because the caption is found by an exact FieldNo.
            const QString field = db().fieldName(rec.fieldName(i));
            const QVariant caption =
                db().scalar("SELECT FieldChineseName FROM DBFieldTable WHERE FieldNo = :f", {{"f", field}});
            QVERIFY2(!caption.toString().isEmpty(), qPrintable(form + ": no caption for " + field));
        }

        // The condition button with every condition of its dialog ticked.
        auto w = open(form);
        test::DialogDriver driver;
        // The handler is in place before the button is triggered, because the dialog is answered
        // while trigger runs. Two kinds of dialog can come: the common search dialog, and the
        // totals' own dialogs with a BitBtn1.
        driver.onDialog([](QDialog *d) {
            if (auto *s = qobject_cast<TFrmSearchBase *>(d)) {
                for (const QString &n : TFrmSearchBase::boxNames())
                    if (s->box(n)->isVisibleTo(s))
                        s->box(n)->setChecked(true);
                s->btn1Click();
                return;
            }
            for (QCheckBox *c : d->findChildren<QCheckBox *>())
                c->setChecked(true);
            // Only line edits placed directly on the dialog get the text. Date edits and editable
            // combo boxes contain a line edit of their own, and an x written there would spoil
            // their value.
            for (QLineEdit *e : d->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
                e->setText("x");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        ui::MessageRecorder messages;
        w->dxBarButton7->trigger();
        QVERIFY(driver.done());
        QVERIFY2(messages.messages.isEmpty(), qPrintable(form + ": " + messages.last() + " " + messages.lastDetails()));
        QStringList fields;
        for (int i = 0; i < rec.count(); ++i)
            fields << db().fieldName(rec.fieldName(i));
        // Conditions may change the rows but not the columns: the grid must show the same fields
        // in the same order as the opening statement.
        QCOMPARE(w->DBGridEh1->fieldNames(), fields);
    }

    // ---------------------------------------------------------- rows

    void openingRows_data()
    {
        // The expected rows cover the business day alone, so the 1000 of the day before is in none
        // of them. The order counts too: items go by number, customers and persons from the
        // largest amount down.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rows");
        // Item A adds up from two deliveries: 10 + 30 pieces and 100 + 300 in money. Item B has 5
        // + 1 pieces and 500 + 5.
        QTest::newRow("items by number") << "FrmFindSalesTotal"
                                         << QStringList{"ItemNo", "ItemName", "TotSalesQuantity", "xTotSalesPrice"}
                                         << QStringList{"A|甲品|40.00|400.00", "B|乙品|6.00|505.00"};
        QTest::newRow("customers largest first")
            << "FrmFindSalesTotalByCustomer" << QStringList{"SalesCustomerNo", "CustomerName", "xTotSalesPrice"}
            << QStringList{"C2|华南商贸|600.00", "C1|华东商贸|305.00"};
        // Rate 5: 5% of the amount; an empty rate: 0 and 0; no employee row: empty.
        QTest::newRow("clerks with commission")
            << "FrmFindSalesTotalByUser"
            << QStringList{"SalesPerson", "UserName", "xTotSalesPrice", "UserRate", "SalesPersonRate"}
            << QStringList{"E2|李四|600.00|0.00|0.00", "E1|张三|300.00|5.00|15.00", "E9|NULL|5.00|NULL|NULL"};
        // The same deliveries grouped by the person who delivered them, so the amounts move: E9
        // has the 600 and E1 the 5, of which 5% is 0.25.
        QTest::newRow("delivery persons with commission")
            << "FrmFindSalesTotalBySHPerson"
            << QStringList{"SalesSHPerson", "SalesSHPersonName", "xTotSalesPrice", "UserRate", "SalesPersonRate"}
            << QStringList{"E9|NULL|600.00|NULL|NULL", "E2|李四|300.00|0.00|0.00", "E1|张三|5.00|5.00|0.25"};
        // fillSales saves deliveries and nothing else, so this total opens without rows.
        QTest::newRow("other day empty") << "FrmFindStockinTotal" << QStringList{"ItemNo"} << QStringList{};
    }
    void openingRows()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        fillSales();
        auto w = open(form);
        QCOMPARE(gridRows(*w, columns), rows);
        QCOMPARE(w->windowTitle(), totalMember(form)->caption);
    }

    // The payables and receivables totals list every open item, whatever
    // the business date.
    void openItemsAllDays()
    {
        // The dates run from 2027 up to the business day, so a filter on the day would lose rows.
        // For V2 the two payables add up to 150 in total, 40 settled and 60 + 50 = 110 open.
        openItem("CustomerPaymentTable", "V2", "CR1", "2029-05-01", 100, 40);
        openItem("CustomerPaymentTable", "V2", "CR2", "2030-01-15", 50, 0);
        openItem("CustomerPaymentTable", "V1", "CR3", "2028-01-01", 30, 0);
        openItem("CustomerAcceptTable", "C1", "XC9", "2027-01-01", 70, 20);
        auto pay = open("FrmFindPaymentTotal");
        QCOMPARE(gridRows(*pay, {"VardonNo", "VardonName", "TotCustomerPayemntPrice", "TotCustomerPaymentOkPrice",
                                 "TotCustomerPaymentNoPrice"}),
                 (QStringList{"V1|甲%厂|30.00|0.00|30.00", "V2|甲'乙厂|150.00|40.00|110.00"}));
        auto acc = open("FrmFindAcceptTotal");
        QCOMPARE(gridRows(*acc, {"CustomerNo", "TotCustomerAcceptNoPrice"}), QStringList{"C1|50.00"});
    }

    // ---------------------------------------------------------- conditions

    void conditions_data()
    {
        QTest::addColumn<QString>("form");
        // An empty text confirms the dialog as it opens, "date" limits it to the day before,
        // "name" is followed directly by the text to search for, and "partner " by a partner
        // number.
        QTest::addColumn<QString>("tick");  // what the dialog gets
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rows");
        // Confirming with nothing ticked also drops the limit to the business day that the opening
        // rows have. C1 therefore rises from 305 to 300 + 5 + 1000 = 1305, and E1 below to 1300
        // with a commission of 65.
        QTest::newRow("nothing ticked: whole view")
            << "FrmFindSalesTotalByCustomer" << "" << QStringList{"SalesCustomerNo", "xTotSalesPrice"}
            << QStringList{"C1|1305.00", "C2|600.00"};
        QTest::newRow("nothing ticked: commission")
            << "FrmFindSalesTotalByUser" << "" << QStringList{"SalesPerson", "xTotSalesPrice", "SalesPersonRate"}
            << QStringList{"E1|1300.00|65.00", "E2|600.00|0.00", "E9|5.00|NULL"};
        QTest::newRow("day before") << "FrmFindSalesTotal" << "date" << QStringList{"ItemNo", "xTotSalesPrice"}
                                    << QStringList{"B|1000.00"};
        // Neither customer has a quote in its name, so the right answer is no rows.
        QTest::newRow("customer name quote") << "FrmFindSalesTotal" << "name'" << QStringList{"ItemNo"} << QStringList{};
        QTest::newRow("expenses nothing ticked")
            << "FrmFindOtherPaymentTotal" << "" << QStringList{"MoneyType", "TotOtherPaymentPrice"}
            << QStringList{"办公费|30.00", "差旅费|200.00"};
        QTest::newRow("expenses day before")
            << "FrmFindOtherPaymentTotal" << "date" << QStringList{"MoneyType", "TotOtherPaymentPrice"}
            << QStringList{"差旅费|50.00"};
        // There is income of 7 on the day before and 3 on the business day, so a result of 7 shows
        // that the range was applied to the income's own date.
        QTest::newRow("income day before on the income date")
            << "FrmFindOtherAcceptTotal" << "date" << QStringList{"OtherAcceptMoneyType", "TotOtherAcceptPrice"}
            << QStringList{"利息|7.00"};
        // 差旅费 appears once per employee here, 150 and 50, where the total by type alone has one
        // row of 200.
        QTest::newRow("expenses by employee")
            << "FrmFindOtherPaymentTotalByUser" << "" << QStringList{"OtherPaymentPerson", "MoneyType", "TotOtherPaymentPrice"}
            << QStringList{"E1|办公费|30.00", "E1|差旅费|150.00", "E2|差旅费|50.00"};
        QTest::newRow("payables: percent literal") << "FrmFindPaymentTotal" << "name%" << QStringList{"VardonNo"}
                                                   << QStringList{"V1"};
        QTest::newRow("payables: quote literal") << "FrmFindPaymentTotal" << "name'" << QStringList{"VardonNo"}
                                                 << QStringList{"V2"};
        QTest::newRow("payables: partner") << "FrmFindPaymentTotal" << "partner V3" << QStringList{"VardonNo"}
                                           << QStringList{"V3"};
        QTest::newRow("payables: date") << "FrmFindPaymentTotal" << "date" << QStringList{"VardonNo", "TotCustomerPaymentNoPrice"}
                                        << QStringList{"V2|20.00"};
        QTest::newRow("receivables: date")
            << "FrmFindAcceptTotal" << "date" << QStringList{"CustomerNo", "TotCustomerAcceptNoPrice"}
            << QStringList{"C2|9.00"};
    }
    // Every data row runs on the same records, which hold entries both inside and outside the day
    // before. A date condition that is ignored therefore changes the result.
    void conditions()
    {
        QFETCH(QString, form);
        QFETCH(QString, tick);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        fillSales();
        expense(kDay, "E1", {{"办公费", 30}, {"差旅费", 150}});
        expense(kDayBefore, "E2", {{"差旅费", 50}});
        expense(kDayBefore, "E1", {{"利息", 7}}, incomeKind());
        expense(kDay, "E1", {{"利息", 3}}, incomeKind());
        openItem("CustomerPaymentTable", "V1", "CR1", "2029-05-01", 10, 0);
        openItem("CustomerPaymentTable", "V2", "CR2", "2030-01-14", 20, 0);
        openItem("CustomerPaymentTable", "V3", "CR3", "2030-01-15", 30, 0);
        openItem("CustomerAcceptTable", "C1", "XC8", "2029-01-01", 5, 0);
        openItem("CustomerAcceptTable", "C2", "XC9", "2030-01-14", 9, 0);
        auto w = open(form);
        test::DialogDriver driver;
        driver.onDialog([tick](QDialog *d) {
            // The total decides which dialog opens, and the handler recognises it by its type. The
            // receivables and expense dialogs react to "date" alone: a data row giving them
            // another word would confirm them with nothing ticked.
            if (auto *s = qobject_cast<TFrmSearchBase *>(d)) {
                if (tick == "date") {
                    s->chk_DD->setChecked(true);
                    s->DateTimePicker1->setDate(kDayBefore);
                    s->DateTimePicker2->setDate(kDayBefore);
                } else if (tick.startsWith("name")) {
                    s->chk_CustomerName->setChecked(true);
                    // mid(4) drops the word "name", so "name%" types a single percent sign. In the
                    // same way mid(8) further down turns "partner V3" into V3.
                    s->edt_CustomerName->setText(tick.mid(4));
                }
                s->btn1Click();
            } else if (auto *p = qobject_cast<TFrmFindPaymentTotalCase *>(d)) {
                if (tick == "date") {
                    p->chk_DD->setChecked(true);
                    p->DateTimePicker1->setDate(kDayBefore);
                    p->DateTimePicker2->setDate(kDayBefore);
                } else if (tick.startsWith("name")) {
                    p->chk_CustomerName->setChecked(true);
                    p->edt_CustomerName->setText(tick.mid(4));
                } else if (tick.startsWith("partner ")) {
                    p->chk_CustomerNo->setChecked(true);
                    p->DBEditEh1->setText(tick.mid(8));
                }
                p->BitBtn1->click();
            } else if (auto *a = qobject_cast<TFrmFindAcceptTotalCase *>(d)) {
                if (tick == "date") {
                    a->chk_DD->setChecked(true);
                    a->DateTimePicker1->setDate(kDayBefore);
                    a->DateTimePicker2->setDate(kDayBefore);
                }
                a->BitBtn1->click();
            } else if (auto *o = qobject_cast<TFrmFindOtherPaymentTotalCase *>(d)) {
                if (tick == "date") {
                    o->chk1->setChecked(true);
                    o->DateTimePicker1->setDate(kDayBefore);
                    o->DateTimePicker2->setDate(kDayBefore);
                }
                o->BitBtn1->click();
            } else {
                // An unexpected dialog is cancelled, so that trigger can return.
                d->reject();
            }
        });
        w->dxBarButton7->trigger();
        QVERIFY(driver.done());
        QCOMPARE(gridRows(*w, columns), rows);
    }

    // Cancel changes nothing.
    void conditionCancelled()
    {
        fillSales();
        auto w = open("FrmFindSalesTotal");
        // These are the rows of the business day, with B at 505. Had the cancelled dialog still
        // run its statement with nothing ticked, B would show 505 + 1000 = 1505.
        const QStringList before = gridRows(*w, {"ItemNo", "xTotSalesPrice"});
        test::DialogDriver driver;
        driver.reject();
        w->dxBarButton7->trigger();
        QVERIFY(driver.done());
        QCOMPARE(gridRows(*w, {"ItemNo", "xTotSalesPrice"}), before);
    }

    // The dialogs of their own: what they show, and the date column of the
    // expense and income dialog by its Hint.
    void ownDialogs()
    {
        // The dialogs are built and shown directly, without a total behind them, and their button
        // handlers are called as functions. What they produce is read from SQLCondition.
        TFrmFindAcceptTotalCase a;
        a.show();
        QCOMPARE(a.windowTitle(), QStringLiteral("应收帐款资料汇总条件"));
        QCOMPARE(a.Combobox1->currentText(), QStringLiteral("本月"));
        QCOMPARE(a.DateTimePicker1->date(), QDate(2030, 1, 1));
        QCOMPARE(a.DateTimePicker2->date(), QDate(2030, 1, 31));
        QVERIFY(!a.DateTimePicker1->isEnabled() && !a.Combobox1->isEnabled() && !a.DBEditEh1->isEnabled());
        a.chk_DD->setChecked(true);
        QVERIFY(a.DateTimePicker1->isEnabled() && a.Combobox1->isEnabled());
        // Picking a period refills the dates. From January 2030 the previous month starts on
        // 2029-12-01, which also tests the step across the year.
        a.Combobox1->setCurrentText(QStringLiteral("上月"));
        QCOMPARE(a.DateTimePicker1->date(), QDate(2029, 12, 1));
        a.BitBtn1Click();
        // One "between" means that the ticked date range went into the condition, and went in
        // once.
        QCOMPARE(a.SQLCondition.text.count("between"), 1);

        TFrmFindPaymentTotalCase p;
        p.show();
        QCOMPARE(p.windowTitle(), QStringLiteral("条件设置"));
        QCOMPARE(p.DateTimePicker1->date(), kDay);
        QVERIFY(!p.DBEditEh1->isEnabled());
        p.BitBtn1Click();
        // With nothing ticked the condition is empty, which is how a total comes to show its whole
        // view.
        QVERIFY(p.SQLCondition.text.isEmpty());

        for (const QString &hint : {QStringLiteral("1"), QStringLiteral("2")}) {
            TFrmFindOtherPaymentTotalCase o;
            // Hint is set before the dialog is shown and chooses the date column: 1 for the
            // expense date, 2 for the income date.
            o.Hint = hint;
            o.show();
            QCOMPARE(o.DateTimePicker1->date(), QDate(2030, 1, 1));
            QVERIFY(!o.DateTimePicker1->isEnabled());
            o.chk1->setChecked(true);
            o.BitBtn1Click();
            QVERIFY(o.SQLCondition.text.contains(hint == "1" ? "OtherPaymentDate" : "OtherAcceptDate"));
        }
    }

    // ---------------------------------------------------------- tool bar and pie

    void toolbars()
    {
        // One total of each kind is opened: with a pie, without one, and with the open items of a
        // partner. Each has its own set of buttons.
        auto pie = open("FrmFindSalesTotalByUser");
        QCOMPARE(toolbar(*pie), (QStringList{"查询条件", "栏位设置", "图表", "列印", "导出", "退出"}));
        QVERIFY(!pie->Panel3->isVisible());
        auto plain = open("FrmFindSalesTotalBySHPerson");
        QCOMPARE(toolbar(*plain), (QStringList{"快速查询", "栏位设置", "列印", "导出", "退出"}));
        QVERIFY(!plain->chart());
        auto items = open("FrmFindPaymentTotal");
        QCOMPARE(toolbar(*items), (QStringList{"查看明细", "条件设置", "栏位设置", "列印", "导出", "退出"}));
        // A definition has a pie when it names a value column. Adding or removing a pie in the
        // definitions means changing the 13 below.
        int charts = 0;
        for (const TotalDefinition &d : totalDefinitions())
            charts += d.pie.valueColumn.isEmpty() ? 0 : 1;
        QCOMPARE(charts, 13);
    }

    // The pie has one slice per row, in the order of the rows, with their
    // labels and values; toggling twice shows the grid again.
    void pieSlicesAreTheRows()
    {
        fillSales();
        auto w = open("FrmFindSalesTotalByCustomer");
        QVERIFY(!pieChartShown(w.get()));
        w->ChartButton->trigger();
        QVERIFY(pieChartShown(w.get()));
        // The slices follow the grid, so the customer with the largest amount comes first. Its
        // mark is its share of the sum: 600 / (600 + 305) = 66.3%.
        QueryPieChart *c = w->chart();
        QCOMPARE(c->sliceCount(), w->DBGridEh1->rowCount());
        QCOMPARE(c->sliceCount(), 2);
        QCOMPARE(c->sliceLabel(0), QStringLiteral("华南商贸"));
        QCOMPARE(c->sliceValue(0), 600.0);
        QCOMPARE(c->sliceLabel(1), QStringLiteral("华东商贸"));
        QCOMPARE(c->sliceValue(1), 305.0);
        QCOMPARE(c->sliceMark(0), QStringLiteral("华南商贸 66.3%"));
        QCOMPARE(c->Series1->count(), 2);
        QCOMPARE(c->dbcht1->chart()->title(), QStringLiteral("销售出库单资料图表(依客户)"));
        w->ChartButton->trigger();
        QVERIFY(!pieChartShown(w.get()));
        QCOMPARE(gridRows(*w, {"SalesCustomerNo"}), (QStringList{"C2", "C1"}));
    }

    // A new result while the pie shows draws the pie again from it.
    void requeryWhilePieShows()
    {
        fillSales();
        auto w = open("FrmFindSalesTotalByUser");
        w->ChartButton->trigger();
        // The business day has three clerks, hence three slices. The day before has E1 alone with
        // 1000, so after the new query a single slice must hold 100%.
        QCOMPARE(w->chart()->sliceCount(), 3);
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) {
            auto *s = qobject_cast<TFrmSearchBase *>(d);
            s->chk_DD->setChecked(true);
            s->DateTimePicker1->setDate(kDayBefore);
            s->DateTimePicker2->setDate(kDayBefore);
            s->btn1Click();
        });
        w->dxBarButton7->trigger();
        QVERIFY(driver.done());
        // The new result may arrive after trigger has returned, so the test waits for it before
        // looking at the slices.
        QVERIFY(test::waitUntilOpened(*w));
        QVERIFY(pieChartShown(w.get()));
        QCOMPARE(w->chart()->sliceCount(), 1);
        QCOMPARE(w->chart()->sliceLabel(0), QStringLiteral("张三"));
        QCOMPARE(w->chart()->sliceValue(0), 1000.0);
        QCOMPARE(w->chart()->sliceMark(0), QStringLiteral("张三 100.0%"));
    }

    // An empty day: an empty grid and an empty pie.
    void emptyPie()
    {
        // No documents are written, so there is no sum from which a share could be taken, and the
        // chart still has to open.
        auto w = open("FrmFindSpeakforTotal");
        QCOMPARE(w->DBGridEh1->rowCount(), 0);
        w->ChartButton->trigger();
        QCOMPARE(w->chart()->sliceCount(), 0);
    }

    // ---------------------------------------------------------- open items

    void openItemsOfPartner()
    {
        openItem("CustomerPaymentTable", "V1", "CR1", "2029-05-01", 10, 0);
        openItem("CustomerPaymentTable", "V2", "CR2", "2030-01-14", 20, 0);
        auto w = open("FrmFindPaymentTotal");
        ui::MessageRecorder messages;

        // Without the right: the refusal, nothing opens.
        user->grant("FrmFindCustomerPayment", FormRights{});
        QVERIFY(!w->openPartnerItems());
        QCOMPARE(messages.last(), QStringLiteral("您不具备使用本程式的权限！"));
        // The right is given back before the next steps, which need the list to open.
        user->grant("FrmFindCustomerPayment");

        // The list registers itself by name and may not be linked into this program. The refusal
        // above does not need it and has been tested by then.
        if (!ui::ScreenRegistry::instance().contains("FrmFindCustomerPayment"))
            QSKIP("the open-item list is not in this build");
        // The suppliers are listed by number, so row 1 is V2 and row 0 is V1. The current row
        // decides whose items are opened.
        w->DBGridEh1->setCurrentRow(1);
        auto *list = qobject_cast<QueryWindow *>(w->openPartnerItems());
        QVERIFY(list);
        QCOMPARE(list->PresetKey, QStringLiteral("V2"));
        list->fetchAll();
        QCOMPARE(list->DBGridEh1->rowCount(), 1);
        // Already open on V2: the first row's supplier.
        w->DBGridEh1->setCurrentRow(0);
        // The second call must return the same window with its key moved on to V1, not open
        // another list beside it.
        QCOMPARE(w->openPartnerItems(), static_cast<QWidget *>(list));
        QCOMPARE(list->PresetKey, QStringLiteral("V1"));
        list->fetchAll();
        QCOMPARE(list->DBGridEh1->rowCount(), 1);
        if (list->DBGridEh1->hasField("VardonNo"))
            QCOMPARE(list->DBGridEh1->value(0, "VardonNo").toString(), QStringLiteral("V1"));
        list->close();
    }

    // View details on an empty total does nothing.
    void openItemsOfEmptyTotal()
    {
        // Nothing was written, so there is no current row to take a partner from.
        auto w = open("FrmFindAcceptTotal");
        ui::MessageRecorder messages;
        QVERIFY(!w->openPartnerItems());
        // The button runs the total's command only (no message of the base's).
        w->DeleteButton->trigger();
        QVERIFY(messages.messages.isEmpty());
    }

    // ---------------------------------------------------------- picture

    void render()
    {
        // Makes pictures for a person to look at and compares nothing, so it is skipped unless a
        // folder is given.
        if (!qEnvironmentVariableIsSet("KELVO_TOTALS_PNG"))
            QSKIP("set KELVO_TOTALS_PNG to a folder to render the screens");
        const QString dir = qEnvironmentVariable("KELVO_TOTALS_PNG");
        fillSales();
        auto w = open("FrmFindSalesTotalByUser");
        w->resize(933, 585);
        w->grab().save(dir + "/totals_grid.png");
        w->ChartButton->trigger();
        w->grab().save(dir + "/totals_pie.png");
        TFrmFindAcceptTotalCase a;
        a.show();
        a.grab().save(dir + "/totals_accept_case.png");
        TFrmFindPaymentTotalCase p;
        p.show();
        p.grab().save(dir + "/totals_payment_case.png");
        TFrmFindOtherPaymentTotalCase o;
        o.show();
        o.grab().save(dir + "/totals_other_case.png");
        // The common search dialog is built by hand here, so its view and mode are set before it
        // is shown, with no total to do so.
        TFrmSearchBase s(quickSpeakforTotalDialog());
        s.TableName = "SpeakforView";
        s.WhereOnly = 1;
        s.show();
        s.grab().save(dir + "/totals_speakfor_case.png");
    }
};

KELVO_TEST_MAIN(TestTotals)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_totals.moc"
