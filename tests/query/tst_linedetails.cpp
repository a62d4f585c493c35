// KELVO_DB_TEST
// The line detail screens and their condition dialogs: the columns each
// names exist in its view with a caption, the opening lines of the business
// date, the quick queries, the dialogs' terms (bound, typed quotes and
// wildcards literal), view details, the empty-list messages, the purchase
// price columns of a ShowInPrice user, and the sales lines with returns
// (menu, keyed, condition, the document a row opens).

#include "pictures.h"
#include "core/documentdesc.h"
#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "core/stockdocs.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/daterange.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/formopener.h"
#include "query/frmfindsalesforbackout.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"
#include "query/linedetails.h"
#include "query/linedialogs.h"
#include "itemline.h"
#include "queryfixture.h"
#include "testdb.h"
#include "waits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// Day 1 holds the audited documents with several lines, and day 2 is the day that init() logs in
// on. Other text depends on these two values: the REF-10 and REF-11 numbers made in goodsHeader(),
// the year opened in addDocuments(), and the dates written out as "2026-06-11" in the data rows
// and seeded repayments.
const QDate kDay1(2026, 6, 10);
const QDate kDay2(2026, 6, 11);

// Looks a screen's definition up by its form name. The result is the address of the element inside
// the list that lineDetailMembers() hands out, so it is usable only while that list lives.
const QueryMember *memberOf(const QString &formName)
{
    for (const QueryMember &m : lineDetailMembers())
        if (m.formName == formName)
            return &m;
    // An unknown name gives null, which openScreen() passes on as an empty pointer, so the
    // data-driven tests can fail on a QVERIFY instead of crashing.
    return nullptr;
}

// The screen, shown offscreen, every row read.
std::unique_ptr<QueryWindow> openScreen(const QString &formName)
{
    // The definition alone is enough to build the window, so the tests here go through the same
    // QueryMember data that columnsAndCaptions() and membersAsListed() check.
    const QueryMember *m = memberOf(formName);
    return m ? test::showMember(*m) : nullptr;
}

// Gives one field's values from the top row to the bottom. The order is kept, so comparing the
// result with a list also checks the screen's sorting; tests that don't care about order sort both
// sides first.
QStringList column(QueryWindow &f, const QString &field)
{
    // The grid may hold only part of the result until everything is fetched, and a column read
    // before that could come out short.
    f.fetchAll();
    return test::gridColumn(*f.DBGridEh1, field);
}

using test::pick;

// Lists a view's column names in the order the view declares them, which unionHalvesMatch() relies
// on.
QStringList viewColumns(db::Database &db, const QString &view)
{
    // WHERE 1=0 matches no row, but the result still describes its columns, so this works on an
    // empty database. The view name is put into the text because an identifier cannot be bound as
    // a parameter.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(view));
    QStringList out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        out << db.fieldName(rec.fieldName(i));
    return out;
}

// A ready-made empty document form standing for the real one where the
// program's is not linked into this test: it keeps the number it was given.
class StandInDocument : public QWidget {
public:
    explicit StandInDocument(const QString &name, QWidget *parent) : QWidget(parent)
    {
        setObjectName(name);
        // Closing the window also deletes it, so a test must not use its pointer after
        // doc->close().
        setAttribute(Qt::WA_DeleteOnClose);
    }
};

// Registers a placeholder window under a form name so that view details has something to open. The
// registry is one shared instance, so an entry made by one test is still there for the next one.
void standIn(const QString &formName)
{
    if (ui::ScreenRegistry::instance().contains(formName))
        return;
    ui::ScreenRegistry::instance().add({formName, QStringLiteral("T") + formName, ui::ScreenKind::MdiChild,
                                        [formName](QWidget *parent) -> QWidget * {
                                            // The name is captured by value because this factory
                                            // runs later, when the form is opened and standIn()
                                            // has long returned.
                                            return new StandInDocument(formName, parent);
                                        }});
}

}  // namespace

// Tests the line detail screens against a database that init() opens anew for each test row. A
// test that needs documents calls addDocuments() itself, which fills the number members below; the
// others, such as emptyListMessages(), rely on the lists being empty. The members keep their text
// between tests because QtTest runs every slot on one object, so they mean something only after
// addDocuments() in the same test.
class TestLineDetails : public test::QueryScreenTest {
    Q_OBJECT
    // Numbers of the fixture's documents.
    QString orderA, orderB, receiptA, receiptB, salesA, salesB, returnA, returnB, inA, inB;

    // Reads the current version of a document's master row. The audit calls take it as an
    // argument, so it has to be read after the save that created the row and just before the
    // audit.
    QString version(const QString &table, const QString &key, const QString &no)
    {
        return currentRowVersion(db(), table, key, no);
    }

    // T01 is the operator who saves and audits, and the one init() gives all rights. It is
    // separate from E1, the employee written on the documents themselves.
    GoodsSaveOptions goodsOptions(const QDate &day)
    {
        GoodsSaveOptions o;
        o.userNo = QStringLiteral("T01");
        o.today = day;
        return o;
    }

    // Builds the header shared by receipts, deliveries and returns. Callers change single fields
    // afterwards where a document has to differ, as the second return does with its warehouse.
    GoodsHeader goodsHeader(const QDate &day, const QString &partner)
    {
        GoodsHeader h;
        h.date = day;
        h.customerNo = partner;
        h.userNo = QStringLiteral("E1");
        h.dept = QStringLiteral("D1");
        h.warehouseNo = QStringLiteral("W1");
        h.paymentType = QStringLiteral("现金");
        h.endDate = day.addDays(30);
        // The day of the month makes the number tell the two days apart: 10 June gives REF-10 and
        // 11 June gives REF-11. The "other number" row of dialogTerms() finds exactly one delivery
        // line through REF-11.
        h.otherNo = QStringLiteral("REF-") + day.toString(QStringLiteral("dd"));
        return h;
    }

    // An empty source makes a line entered by hand. Otherwise the same speakforNo field carries
    // the number of the document the line was drawn from: an order number on a receipt, a delivery
    // number on a return.
    GoodsLine goodsLine(int itm, const QString &item, double qty, double price, const QString &source = {})
    {
        GoodsLine l = test::itemLine<GoodsLine>(itm, item, qty, price);
        l.speakforNo = source;
        return l;
    }

    // Documents with three lines on the first day and one on the second
    // (the business date), saved and audited through the core.
    void addDocuments()
    {
        // W1 is the usual warehouse. Only the second return and the second stock-in use W2, so a
        // search for W2 among deliveries and returns gives 0 deliveries and 1 return.
        test::addWarehouse(db(), QStringLiteral("W1"), QStringLiteral("主仓"));
        test::addWarehouse(db(), QStringLiteral("W2"), QStringLiteral("分仓"));
        test::addPartner(db(), QStringLiteral("S1"), QStringLiteral("华北五金"), QStringLiteral("厂商"));
        test::addPartner(db(), QStringLiteral("C1"), QStringLiteral("华东商贸"), QStringLiteral("客户"));
        // The names of B and C contain an underscore and a single quote on purpose. The dialog
        // tests type these characters and expect them to be matched as plain text.
        test::addItems(db(), {{QStringLiteral("A"), QStringLiteral("个"), QStringLiteral("箱"), 12, false, 5, QStringLiteral("螺丝")},
                              {QStringLiteral("B"), QStringLiteral("个"), QStringLiteral("箱"), 12, false, 3, QStringLiteral("螺母_大")},
                              {QStringLiteral("C"), QStringLiteral("个"), QStringLiteral("箱"), 12, false, 2, QStringLiteral("垫片'圆")}});
        // The name matters as well as the number: the person editors replace E1 with 张三 when they
        // are left, and repaymentDialogs() compares that text.
        test::seedExec(db(), "INSERT INTO UserTable (UserNo, UserName, EnabledFlag) VALUES ('E1', '张三', '在职')");
        // Two types belong to 入库 and one to 出库, so dialogTerms() can tell whether a dialog lists
        // only the types of its own direction.
        test::seedExec(db(), "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', 'PY'), "
                  "('入库', '赠品', 'ZP'), ('出库', '报损', 'BS')");
        // Every document below is dated in this year, so it has to change together with kDay1 and
        // kDay2.
        test::openAllMonths(db(), 2026);

        // Purchase orders: three lines on day 1, one on day 2.
        OrderSaveOptions oo;
        // The same options serve both orders, with day 1 as today. The second order lands on day 2
        // through oh.date, which is the date the opening list goes by.
        oo.userNo = QStringLiteral("T01");
        oo.today = kDay1;
        OrderHeader oh;
        oh.date = kDay1;
        oh.customerNo = QStringLiteral("S1");
        oh.userNo = QStringLiteral("E1");
        oh.dept = QStringLiteral("D1");
        auto orderLine = [](int itm, const QString &item, double q) {
            return test::itemLine<OrderLine>(itm, item, q, 10);
        };
        // The quantities 10, 5 and 2 are what the received quantities are compared with later, so
        // changing one of them changes which order lines count as fully received.
        orderA = saveNewOrder(db(), describedKind("FrmSpeakfor"), oh,
                              {orderLine(1, "A", 10), orderLine(2, "B", 5), orderLine(3, "C", 2)}, oo);
        auditOrder(db(), describedKind("FrmSpeakfor"), orderA, version("SpeakforMasterTable", "SpeakforNo", orderA), "T01", kDay1);
        oh.date = kDay2;
        // This order has nothing received against it, so its line stays among the orders not yet
        // received.
        orderB = saveNewOrder(db(), describedKind("FrmSpeakfor"), oh, {orderLine(1, "A", 4)}, oo);

        // Receipts: three lines by hand on day 1 (audited), one drawn from
        // the order's first line on day 2.
        PurchaseAuditOptions pa;
        pa.userNo = QStringLiteral("T01");
        pa.today = kDay1;
        // No line names an order, which is what the quick query for receipts made by hand selects
        // on. The audit that follows gives this receipt the other status from receiptB.
        receiptA = saveNewStockin(db(), goodsHeader(kDay1, "S1"),
                                  {goodsLine(1, "A", 1, 8), goodsLine(2, "B", 2, 8), goodsLine(3, "C", 3, 8)}, {},
                                  goodsOptions(kDay1));
        auditStockin(db(), receiptA, version("StockinMasterTable", "StockinNo", receiptA), std::nullopt, pa);
        GoodsLine drawn = goodsLine(1, "A", 10, 10, orderA);
        // The link to an order line goes by its EstItm value and not by the visible line number,
        // so it is read back from the saved row instead of being assumed to be 1.
        drawn.speakforItm = db().scalar("SELECT EstItm FROM SpeakforDetailTable WHERE SpeakforNo=:n AND Itm=1",
                                        {{"n", orderA}})
                                .toInt();
        receiptB = saveNewStockin(db(), goodsHeader(kDay2, "S1"), {drawn}, {}, goodsOptions(kDay2));
        // An order line received beyond its quantity (the order changed after the receipt).
        test::seedExec(db(), "UPDATE SpeakforDetailTable SET SpeakforStockinQuantity=5 WHERE SpeakforNo=:n AND Itm=3",
                  {{"n", orderA}});

        // Deliveries: three lines on day 1 (audited), one on day 2; returns
        // on day 2: one of the first delivery (audited), one by hand.
        salesA = saveNewSales(db(), goodsHeader(kDay1, "C1"),
                              {goodsLine(1, "A", 1, 20), goodsLine(2, "B", 2, 20), goodsLine(3, "C", 3, 20)}, {},
                              goodsOptions(kDay1));
        SalesAuditOptions sa;
        sa.userNo = QStringLiteral("T01");
        sa.today = kDay1;
        sa.businessDate = kDay1;
        auditSales(db(), salesA, version("SalesMasterTable", "SalesNo", salesA), false, sa);
        // Left unaudited on purpose: the quick query for unaudited deliveries must find it, and
        // the keyed search in salesWithReturns() must not.
        salesB = saveNewSales(db(), goodsHeader(kDay2, "C1"), {goodsLine(1, "B", 4, 20)}, {}, goodsOptions(kDay2));
        // The last argument of goodsLine() names the first delivery as the source, so this return
        // is the only one that shows a SalesNo.
        returnA = saveNewSalesBackout(db(), goodsHeader(kDay2, "C1"), {goodsLine(1, "A", 1, 20, salesA)},
                                      goodsOptions(kDay2));
        SalesReturnAuditOptions ra;
        ra.userNo = QStringLiteral("T01");
        ra.today = kDay2;
        auditSalesBackout(db(), returnA, version("SalesBackoutMasterTable", "SalesBackoutNo", returnA), ra);
        // A fresh header for the second return, which differs in its warehouse and in having no
        // source delivery. Both differences are searched for by later tests.
        GoodsHeader rh = goodsHeader(kDay2, "C1");
        rh.warehouseNo = QStringLiteral("W2");
        returnB = saveNewSalesBackout(db(), rh, {goodsLine(1, "C", 1, 20)}, goodsOptions(kDay2));

        // Other stock-in: a surplus on day 1 (audited, W1), a gift on day 2 (W2).
        StockDocOptions so;
        so.userNo = QStringLiteral("T01");
        so.today = kDay1;
        StockDocHeader sh;
        sh.date = kDay1;
        sh.warehouseNo = QStringLiteral("W1");
        sh.person = QStringLiteral("E1");
        sh.moveType = QStringLiteral("盘盈");
        auto stockLine = [](int itm, const QString &item, double q) {
            return test::itemLine<StockDocLine>(itm, item, q, 1);
        };
        // The header is used again below for the second document, so this save and its audit have
        // to come before the date, warehouse and type are changed.
        inA = saveNewStockDoc(db(), describedKind("FrmInStocks"), sh, {stockLine(1, "A", 1), stockLine(2, "B", 1), stockLine(3, "C", 1)},
                              so);
        auditStockDoc(db(), describedKind("FrmInStocks"), inA, version("InStocksMasterTable", "InStocksNo", inA), so);
        sh.date = kDay2;
        sh.warehouseNo = QStringLiteral("W2");
        sh.moveType = QStringLiteral("赠品");
        inB = saveNewStockDoc(db(), describedKind("FrmInStocks"), sh, {stockLine(1, "A", 2)}, so);
    }

private slots:
    // With the C locale as default, numbers and dates turned into text do not depend on the
    // settings of the machine. It must be set before the QLocale objects that use it are created,
    // hence once before all tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Runs before each test function and before each of its data rows. The database comes first
    // because the login and the rights are stored against it or depend on it; the screens are
    // opened by the tests only after this.
    void init()
    {
        openDatabase();
        logIn(kDay2);
        test::grantAllRights(db(), "T01");
        QueryWindow::setReadConnectionFactory({});
        // Fixes the calendar day to the same day as the login, so the queries for today's
        // documents find day 2 whenever the tests are run. A test that logs in on day 1 changes
        // the business date only; this day stays as it is.
        setTodayFunction([] { return kDay2; });
    }
    // QtTest calls this after a failed test too. Both functions are process-wide settings, so they
    // are cleared here instead of at the end of each test, where an early return from a failed
    // check would skip it.
    void cleanup()
    {
        QueryWindow::setReadConnectionFactory({});
        setTodayFunction({});
        closeDatabase();
    }

    // ---------------------------------------------------------- columns

    void columnsAndCaptions_data()
    {
        // Builds one row per screen from its own definition: the sort fields, the document number
        // column and the columns of its dialog rows. A screen added to the list is therefore
        // checked without a change here. The rows written by hand below add columns that these
        // three sources do not supply.
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("columns");
        for (const QueryMember &m : lineDetailMembers()) {
            QStringList cols = m.sortFieldName.split(QLatin1Char(','), Qt::SkipEmptyParts);
            cols << m.detailNumberColumn;
            // A member may have no search dialog, in which case only its sort fields and number
            // column are checked.
            if (m.searchDialog)
                for (const SearchRow &r : m.searchDialog->rows)
                    cols << r.column;
            QTest::newRow(qPrintable(m.formName)) << m.tableName << cols;
        }
        // Quick queries, own rows and the price columns.
        QTest::newRow("order quantities") << "SpeakforView"
                                          << QStringList{"ItemQuantity", "SpeakforStockinQuantity", "ItemUnitPrice",
                                                         "TaxPrice", "ItemPrice"};
        QTest::newRow("receipt sources") << "StockinView"
                                         << QStringList{"StockinCheckStatus", "SpeakforNo", "ItemUnitPrice", "TaxPrice",
                                                        "ItemPrice"};
        QTest::newRow("return sources") << "BackoutView"
                                        << QStringList{"BackoutCheckStatus", "StockinNo", "ItemUnitPrice", "TaxPrice",
                                                       "ItemPrice"};
        QTest::newRow("delivery sources") << "SalesView" << QStringList{"SalesStatus", "SalesSpeakforNo"};
        QTest::newRow("sales return sources") << "SalesBackoutView" << QStringList{"SalesBackoutStatus", "SalesNo"};
        QTest::newRow("movement types") << "InStocksView" << QStringList{"InStocksType", "InStocksStatus"};
        QTest::newRow("movement types out") << "OutStocksView" << QStringList{"OutStocksType", "OutStocksStatus"};
        QTest::newRow("to warehouse") << "MoveView" << QStringList{"MoveToWarehouseNo", "MoveStatus"};
        QTest::newRow("count status") << "CheckStocksView" << QStringList{"CheckStocksStatus"};
        QTest::newRow("advance repayments") << "HKDetailView1"
                                            << QStringList{"HKNo", "Itm", "HKDate", "HKAccountName", "HKState",
                                                           "HKPerson", "HKOtherNo", "HKSummary", "JZDate", "JKNo"};
        QTest::newRow("expense claims") << "HKDetailView2"
                                        << QStringList{"HKNo", "Itm", "HKDate", "HKAccountName", "HKState", "HKPerson",
                                                       "HKOtherNo", "HKSummary", "MoneyType", "HKInvoiceNo"};
        // One list for both views, because the screen with deliveries and returns shows them
        // together under common App names. unionHalvesMatch() checks the rest of their columns.
        const QStringList both = {"AppNo", "AppDate", "AppStatus", "CustomerNo", "CustomerName", "WarehouseNo",
                                  "UserNo", "ItemNo", "ItemName"};
        QTest::newRow("deliveries with returns") << "SalesView1" << both;
        QTest::newRow("returns with deliveries") << "SalesBackoutView1" << both;
    }
    // Collects all the bad columns of a view before failing, so one run names every one of them.
    // Missing columns and columns without a caption are kept apart, since the first need a change
    // to the view or the definition and the second a row in DBFieldTable.
    void columnsAndCaptions()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, columns);
        const QStringList have = viewColumns(db(), view);
        QStringList missing, uncaptioned;
        for (QString c : columns) {
            // The sort fields were split at commas only, so a space after a comma is still
            // attached to the name.
            c = c.trimmed();
            if (c.isEmpty())
                continue;
            // Names are compared without regard to case, as the database treats them. The caption
            // is looked up only for a column that exists, so no name is reported twice.
            if (!have.contains(c, Qt::CaseInsensitive))
                missing << c;
            else if (db().scalar("SELECT COUNT(*) FROM DBFieldTable WHERE FieldNo=:f", {{"f", c}}).toInt() == 0)
                uncaptioned << c;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(view + ": " + missing.join(',')));
        QVERIFY2(uncaptioned.isEmpty(), qPrintable(view + " without caption: " + uncaptioned.join(',')));
    }

    // SQL joins the halves of a UNION by position and not by name. Two columns swapped in one view
    // would raise no error if their types agree, but would show values under the wrong heading.
    void unionHalvesMatch()
    {
        // The two views of the lines with returns: the same columns, in the same order.
        QCOMPARE(viewColumns(db(), "SalesBackoutView1"), viewColumns(db(), "SalesView1"));
    }

    // Pins down which screens have which features, so a change to one definition cannot slip
    // through. The expected lists are in the order of lineDetailMembers(), and moving an entry
    // there can fail this test as well.
    void membersAsListed()
    {
        QCOMPARE(lineDetailMembers().size(), 20);
        QStringList withButton, silent, withMenu;
        for (const QueryMember &m : lineDetailMembers()) {
            QCOMPARE(m.defaultCondition, QStringLiteral("2"));
            // Each screen needs some way to be narrowed: the common search dialog or a query
            // function of its own.
            QVERIFY2(m.searchDialog || m.quickQuery, qPrintable(m.formName));
            QVERIFY2(!m.detailForm.isEmpty(), qPrintable(m.formName));
            QVERIFY(m.detailOnDoubleClick);
            if (m.detailButton)
                withButton << m.formName;
            // The message is optional and has three states: not set, set to a text, and set but
            // empty. Only the last one makes a screen silent, so testing for an empty text alone
            // would not be enough.
            if (m.emptyListMessage && m.emptyListMessage->isEmpty())
                silent << m.formName;
            if (!m.quickQueries.isEmpty())
                withMenu << m.formName + ":" + m.quickMenuCaption;
            QVERIFY2(ui::ScreenRegistry::instance().contains(m.formName), qPrintable(m.formName));
        }
        QCOMPARE(withButton, (QStringList{"FrmFindQuotationDetail", "FrmFindHKDetail1", "FrmFindHKDetail2"}));
        QCOMPARE(silent, (QStringList{"FrmFindAPDetail", "FrmFindARDetail"}));
        QCOMPARE(withMenu.size(), 9);
        QVERIFY(withMenu.contains("FrmFindMoveDetail:相关查询"));
        // This screen has a class of its own, so its registration is checked by name.
        QVERIFY(ui::ScreenRegistry::instance().contains("FrmFindSalesForBackout"));
    }

    // ---------------------------------------------------------- opening

    void openingLines_data()
    {
        // The expected counts follow from addDocuments(): three lines for each first document on
        // day 1, one for each second document on day 2. The returns are both dated day 2 with one
        // line each, which makes 2.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("numberColumn");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("rows");
        QTest::newRow("orders day 1") << "FrmFindSpeakforDetail" << "SpeakforNo" << kDay1 << 3;
        QTest::newRow("orders day 2") << "FrmFindSpeakforDetail" << "SpeakforNo" << kDay2 << 1;
        QTest::newRow("receipts day 1") << "FrmFindStockinDetail" << "StockinNo" << kDay1 << 3;
        QTest::newRow("deliveries day 1") << "FrmFindSalesDetail" << "SalesNo" << kDay1 << 3;
        QTest::newRow("deliveries day 2") << "FrmFindSalesDetail" << "SalesNo" << kDay2 << 1;
        QTest::newRow("returns day 2") << "FrmFindSalesBackoutDetail" << "SalesBackoutNo" << kDay2 << 2;
        QTest::newRow("other stock-in day 1") << "FrmFindInStocksDetail" << "InStocksNo" << kDay1 << 3;
        // No statement is saved by addDocuments(), so this row checks that the screen opens on an
        // empty result.
        QTest::newRow("no statements") << "FrmFindAPDetail" << "APNo" << kDay1 << 0;
    }
    void openingLines()
    {
        QFETCH(QString, form);
        QFETCH(QString, numberColumn);
        QFETCH(QDate, day);
        QFETCH(int, rows);
        addDocuments();
        // The business date decides what the screen opens with, so this login has to come before
        // openScreen(). It replaces the day 2 login made by init().
        user->logIn(day);
        auto f = openScreen(form);
        QVERIFY(f);
        const QStringList numbers = column(*f, numberColumn);
        QCOMPARE(numbers.size(), rows);
        // One document's lines, in line order.
        if (rows == 3) {
            QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), 1);
            QCOMPARE(column(*f, "Itm"), (QStringList{"1", "2", "3"}));
        }
        f->close();
    }

    // The list is sorted by source delivery first, and an empty SalesNo comes before any number.
    // So returnB is on top although it was saved after returnA.
    void salesReturnsBySourceDelivery()
    {
        addDocuments();
        auto f = openScreen("FrmFindSalesBackoutDetail");
        // The return without a delivery comes first.
        QCOMPARE(column(*f, "SalesBackoutNo"), (QStringList{returnB, returnA}));
        QCOMPARE(column(*f, "SalesNo"), (QStringList{"", salesA}));
        f->close();
    }

    // ---------------------------------------------------------- quick queries

    void quickQueries_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("numberColumn");
        QTest::addColumn<QStringList>("expected");  // "number:line"
        QTest::newRow("today's orders") << "FrmFindSpeakforDetail" << "今日采购订单" << "SpeakforNo"
                                        << QStringList{"B:1"};
        // Received against ordered: A:1 has 10 of 10 and is left out, A:2 has 0 of 5, A:3 has 5 of
        // 2, and B:1 has 0 of 4. A:3 is expected here, so the query has to look for a difference
        // and not for a smaller quantity.
        QTest::newRow("not fully received, over-received included")
            << "FrmFindSpeakforDetail" << "未到货订单" << "SpeakforNo" << QStringList{"A:2", "A:3", "B:1"};
        QTest::newRow("fully received") << "FrmFindSpeakforDetail" << "已全部到货订单" << "SpeakforNo"
                                        << QStringList{"A:1"};
        QTest::newRow("receipts unaudited") << "FrmFindStockinDetail" << "未审核单据" << "StockinNo"
                                            << QStringList{"B:1"};
        QTest::newRow("receipts audited") << "FrmFindStockinDetail" << "已审核单据" << "StockinNo"
                                          << QStringList{"A:1", "A:2", "A:3"};
        // The second receipt was drawn from an order, so its line is missing here. Both deliveries
        // were entered by hand, so the matching query for deliveries further down returns all four
        // lines.
        QTest::newRow("receipts by hand") << "FrmFindStockinDetail" << "手工生成的入库单据" << "StockinNo"
                                          << QStringList{"A:1", "A:2", "A:3"};
        QTest::newRow("deliveries unaudited") << "FrmFindSalesDetail" << "未审核销售单" << "SalesNo"
                                              << QStringList{"B:1"};
        QTest::newRow("deliveries audited") << "FrmFindSalesDetail" << "已审核销售单" << "SalesNo"
                                            << QStringList{"A:1", "A:2", "A:3"};
        QTest::newRow("deliveries by hand") << "FrmFindSalesDetail" << "手工产生的销售单" << "SalesNo"
                                            << QStringList{"A:1", "A:2", "A:3", "B:1"};
        QTest::newRow("returns by hand") << "FrmFindSalesBackoutDetail" << "手工产生的单据" << "SalesBackoutNo"
                                         << QStringList{"B:1"};
        QTest::newRow("returns audited") << "FrmFindSalesBackoutDetail" << "已审核单据" << "SalesBackoutNo"
                                         << QStringList{"A:1"};
        QTest::newRow("stock-in audited") << "FrmFindInStocksDetail" << "已审核单据" << "InStocksNo"
                                          << QStringList{"A:1", "A:2", "A:3"};
        QTest::newRow("stock-in today") << "FrmFindInStocksDetail" << "今日单据" << "InStocksNo" << QStringList{"B:1"};
    }
    // The screen opens with day 2, yet several rows expect lines of day 1. This shows that a quick
    // query takes the place of the opening condition and does not narrow it.
    void quickQueries()
    {
        QFETCH(QString, form);
        QFETCH(QString, item);
        QFETCH(QString, numberColumn);
        QFETCH(QStringList, expected);
        addDocuments();
        // Maps each form to the real numbers of its first and second document, joined by "|", so
        // the letters of the data rows can be resolved. A new form in the data needs an entry
        // here, or ab[1] below would not exist.
        const QHash<QString, QString> names = {
            {"FrmFindSpeakforDetail", orderA + "|" + orderB}, {"FrmFindStockinDetail", receiptA + "|" + receiptB},
            {"FrmFindSalesDetail", salesA + "|" + salesB},     {"FrmFindSalesBackoutDetail", returnA + "|" + returnB},
            {"FrmFindInStocksDetail", inA + "|" + inB}};
        const QStringList ab = names.value(form).split('|');
        auto f = openScreen(form);
        QVERIFY(f);
        // The query is found by its caption, because runQuickQuery() takes a position and the
        // positions differ from screen to screen.
        int index = -1;
        for (int i = 0; i < f->member().quickQueries.size(); ++i)
            if (f->member().quickQueries[i].caption == item)
                index = i;
        QVERIFY(index >= 0);
        // Where a menu action exists for the query its text must be the caption. Without an action
        // the item is compared with itself, so the check passes.
        QCOMPARE(f->quickQueryActions.value(index) ? f->quickQueryActions[index]->text() : item, item);
        f->runQuickQuery(index);
        const QStringList numbers = column(*f, numberColumn);
        const QStringList lines = column(*f, "Itm");
        QStringList got;
        // Turns each row back into the letter form. A number that is neither document is kept as
        // it is, so a failure shows which stray document was listed.
        for (int i = 0; i < numbers.size(); ++i)
            got << QStringLiteral("%1:%2").arg(numbers[i] == ab[0] ? "A" : numbers[i] == ab[1] ? "B" : numbers[i], lines[i]);
        // In the sort order of the screen again.
        QCOMPARE(got, expected);
        f->close();
    }

    // ---------------------------------------------------------- dialogs

    void dialogTerms_data()
    {
        // An empty box means that nothing is ticked. The counts are lines over both days, since a
        // dialog searches without the business date: 3 + 1 = 4 receipt lines for the number part
        // and the same for deliveries.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("numberColumn");
        QTest::addColumn<int>("rows");
        QTest::newRow("number part") << "TFrmFindQuickStockinDetailCase" << "StockinView" << "chk_AppNo" << "CR"
                                     << "StockinNo" << 4;
        QTest::newRow("quote literal") << "TFrmFindQuickStockinDetailCase" << "StockinView" << "chk_ItemName" << "垫片'"
                                       << "StockinNo" << 1;
        QTest::newRow("underscore literal") << "TFrmFindQuickStockinDetailCase" << "StockinView" << "chk_ItemName"
                                            << "母_" << "StockinNo" << 1;
        // As a wildcard the percent sign would match all four receipt lines. Taken as text it
        // occurs in no number, hence 0.
        QTest::newRow("percent literal") << "TFrmFindQuickStockinDetailCase" << "StockinView" << "chk_AppNo" << "%"
                                         << "StockinNo" << 0;
        QTest::newRow("status") << "TFrmFindQuickStockinDetailCase" << "StockinView" << "chk_Check" << "已审核"
                                << "StockinNo" << 3;
        QTest::newRow("partner") << "TFrmFindQuickSalesDetailCase" << "SalesView" << "chk_Customer" << "C1"
                                 << "SalesNo" << 4;
        // Put into the statement as text, this value would make the condition true for every line
        // and give 4. Bound as a parameter it is just a partner number that does not exist.
        QTest::newRow("partner quote") << "TFrmFindQuickSalesDetailCase" << "SalesView" << "chk_Customer"
                                       << "C1' or '1'='1" << "SalesNo" << 0;
        // On the returns screen chk_Case searches the number of the source delivery. Only returnA
        // has one, so the return made by hand is not found.
        QTest::newRow("sales number on returns") << "TFrmFindQuickSalesBackoutDetailCase" << "SalesBackoutView"
                                                 << "chk_Case" << "XC" << "SalesBackoutNo" << 1;
        QTest::newRow("other number") << "TFrmFindQuickSalesDetailCase" << "SalesView" << "chk_OtherNo" << "REF-11"
                                      << "SalesNo" << 1;
        QTest::newRow("dates") << "TFrmQuickSpeakforDetailCase" << "SpeakforView" << "chk_DD" << "2026-06-11"
                               << "SpeakforNo" << 1;
        QTest::newRow("movement type") << "TFrmFindQuickInStocksDetailCase" << "InStocksView" << "chk_InCase" << "赠品"
                                       << "InStocksNo" << 1;
        // A ticked box with no type chosen must find nothing. Dropping the term instead would
        // return every line.
        QTest::newRow("movement type not chosen") << "TFrmFindQuickInStocksDetailCase" << "InStocksView" << "chk_InCase"
                                                  << "" << "InStocksNo" << 0;
        QTest::newRow("movement type out") << "TFrmFindQuickOutStocksDetailCase" << "OutStocksView" << "chk_InCase"
                                           << "报损" << "OutStocksNo" << 0;
        QTest::newRow("nothing ticked") << "TFrmFindQuickSalesDetailCase" << "SalesView" << "" << "" << "SalesNo" << 4;
    }
    // Runs one dialog without its screen: ticks a box, fills in its editor, accepts, then executes
    // the statement the dialog built and counts the rows.
    void dialogTerms()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, view);
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, numberColumn);
        QFETCH(int, rows);
        addDocuments();
        // Has to exist before the dialog is accepted, so that a message box is recorded for the
        // check below.
        ui::MessageRecorder rec;
        TFrmSearchBase dlg(lineDialogConfig(dialog));
        // Normally the screen sets this when it opens the dialog, which conditionButtons() checks.
        // Here no screen is involved, so the view is given by hand.
        dlg.TableName = view;
        dlg.show();
        if (!box.isEmpty()) {
            auto *chk = dlg.findChild<QCheckBox *>(box);
            QVERIFY(chk);
            QVERIFY(chk->isVisibleTo(&dlg));
            chk->setChecked(true);
            if (box == "chk_DD") {
                // Both ends of the range get the same day, which also shows that the range
                // includes its end dates.
                dlg.DateTimePicker1->setDate(QDate::fromString(value, "yyyy-MM-dd"));
                dlg.DateTimePicker2->setDate(QDate::fromString(value, "yyyy-MM-dd"));
            } else if (box == "chk_Check") {
                dlg.cbb_Check->setCurrentText(value);
            } else if (box == "chk_InCase") {
                auto *list = dlg.findChild<QComboBox *>("cbb_InCase");
                QVERIFY(list->isEnabled());
                // The movement types of the dialog's direction, by name.
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items << list->itemText(i);
                const QStringList want = view.startsWith("In") ? QStringList{"盘盈", "赠品"} : QStringList{"报损"};
                // The first word of the view name gives the direction: InStocksView must offer
                // both 入库 types, OutStocksView the single 出库 type.
                QCOMPARE(items, want);
                QCOMPARE(list->currentIndex(), -1);
                // For an empty value findText() gives -1, so the "not chosen" row leaves the list
                // without a selection.
                list->setCurrentIndex(list->findText(value));
            } else {
                // Relies on the naming of the dialog, where the box chk_ItemName belongs to the
                // editor edt_ItemName.
                const QString editor = QString(box).replace("chk_", "edt_");
                auto *e = dlg.findChild<QLineEdit *>(editor);
                QVERIFY(e);
                e->setText(value);
            }
        }
        dlg.btn1Click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last() + rec.lastDetails()));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The typed value must be in the parameters and not in the statement text. Every string
        // contains the empty string, so for an empty value a character that cannot be expected in
        // the text is looked for instead.
        QVERIFY(!dlg.SQLCondition.text.contains(value.isEmpty() ? QStringLiteral("\x01") : value));
        // This dialog returns only a condition and leaves the sorting to the screen, unlike the
        // repayment dialogs below, whose statement ends with its own order.
        QVERIFY(!dlg.SQLCondition.text.contains("Order by", Qt::CaseInsensitive));
        QCOMPARE(pick(db(), dlg.SQLCondition, numberColumn).size(), rows);
    }

    // Goes through the real button of each screen: the dialog opens, is filled in by the driver,
    // and its result is loaded into the list. Each block uses a different kind of dialog.
    void conditionButtons()
    {
        addDocuments();
        test::seedExec(db(), "INSERT INTO ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) VALUES "
                  "('T1', '五金', ''), ('T11', '螺母类', 'T1'), ('T2', '其它', '')");
        // Type T11 is a child of T1, and T2 stands apart. A search for T1 must therefore find
        // items A and B but not C.
        test::seedExec(db(), "UPDATE ItemTable SET ItemTypeNo='T1' WHERE ItemNo='A'");
        test::seedExec(db(), "UPDATE ItemTable SET ItemTypeNo='T11' WHERE ItemNo='B'");
        test::seedExec(db(), "UPDATE ItemTable SET ItemTypeNo='T2' WHERE ItemNo='C'");
        ui::MessageRecorder rec;
        {
            // The item type with its sub-types, through the screen's button.
            auto f = openScreen("FrmFindStockinDetail");
            QCOMPARE(f->dxBarButton7->text(), QStringLiteral("查询条件"));
            test::DialogDriver driver;
            QString table;
            // The handler is set before the button is clicked, because the click returns only
            // after the dialog has been closed.
            driver.onDialog([&](QDialog *d) {
                auto *dlg = qobject_cast<TFrmSearchBase *>(d);
                QVERIFY(dlg);
                table = dlg->TableName;
                dlg->chk_ItemTypeNo->setChecked(true);
                dlg->edt_ItemTypeNo->setText("T1");
                // Plays the part of the user leaving the field, which is when the typed number is
                // looked up. Setting the text in code does not do that by itself.
                dlg->lookupExit(dlg->edt_ItemTypeNo);
                dlg->btn1Click();
            });
            f->dxBarButton7Click();
            QVERIFY(driver.done());
            QCOMPARE(table, QStringLiteral("StockinView"));
            QStringList items = column(*f, "ItemNo");
            items.sort();
            // Two lines of receiptA (A and B) and the single line of receiptB (A). The line with
            // item C has type T2 and drops out.
            QCOMPARE(items, (QStringList{"A", "A", "B"}));
            // Cancel leaves the list as it is.
            driver.onDialog([](QDialog *d) { d->reject(); });
            f->dxBarButton7Click();
            QVERIFY(driver.done());
            // Still the three lines of the search before, so a rejected dialog neither clears nor
            // reloads the list.
            QCOMPARE(f->recordCount(), 3);
            f->close();
        }
        {
            // The employee editor resolves the number it keeps.
            auto f = openScreen("FrmFindSalesDetail");
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                auto *dlg = qobject_cast<TFrmSearchBase *>(d);
                dlg->chk_Person->setChecked(true);
                dlg->edt_Person->setText("E1");
                dlg->lookupExit(dlg->edt_Person);
                dlg->chk_Case->setChecked(true);  // 订单号码: none of them has one
                // The box is ticked but its editor is empty. All 4 delivery lines are still
                // expected, although none has an order number, so an empty text here must not
                // exclude them.
                dlg->edt_Case->setText("");
                dlg->btn1Click();
            });
            f->dxBarButton7Click();
            QVERIFY(driver.done());
            // recordCount() is read directly here, without the fetchAll() that column() would do,
            // so the test first waits until the new result is open.
            QVERIFY(test::waitUntilOpened(*f));
            QCOMPARE(f->recordCount(), 4);
            f->close();
        }
        {
            // The repayment lines: the dialog's whole statement, in number and line order.
            test::seedExec(db(), "INSERT INTO HKMasterTable (HKNo, HKDate, HKAccountName, HKState, HKPerson) VALUES "
                      "('HK2', '2026-06-11', '现金', '报销', 'E1'), ('HK1', '2026-06-10', '现金', '报销', 'E1')");
            // The lines are inserted out of order on purpose, so the sorted result checked below
            // can only come from the Order by of the statement.
            test::seedExec(db(), "INSERT INTO HKDetailTable2 (HKNo, Itm, MoneyType, HKDetailPrice1, HKInvoiceNo) VALUES "
                      "('HK2', 2, '办公费', 5, 'B'), ('HK1', 1, '差旅费', 10, 'A'), ('HK2', 1, '差旅费', 1, 'C')");
            auto f = openScreen("FrmFindHKDetail2");
            // On opening only HK2 is listed, because HK1 is dated the day before the business
            // date. The dialog then finds both, so its statement replaces the opening one.
            QCOMPARE(f->recordCount(), 2);
            QVERIFY(f->DeleteButton->isVisible());
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                auto *dlg = qobject_cast<TFrmFindQuickHKDetailCase2 *>(d);
                QVERIFY(dlg);
                dlg->chk_MoneyType->setChecked(true);
                // In a list that is not editable setCurrentText() can only choose an existing
                // entry. Part of a name has to be typed here: 费 occurs in the types of all three
                // lines.
                dlg->cob_MoneyType->setEditable(true);
                dlg->cob_MoneyType->setCurrentText("费");
                dlg->BitBtn1Click();
            });
            f->dxBarButton7Click();
            QVERIFY(driver.done());
            QCOMPARE(column(*f, "HKNo"), (QStringList{"HK1", "HK2", "HK2"}));
            QCOMPARE(column(*f, "Itm"), (QStringList{"1", "1", "2"}));
            f->close();
        }
        {
            // Lines with returns: the same terms on both halves.
            TFrmFindSalesForBackout f;
            // The window lives on the stack, so closing it must not delete it as well.
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                auto *dlg = qobject_cast<TfrmFindSalesForBackoutCase *>(d);
                QVERIFY(dlg);
                dlg->chk_ItemNo->setChecked(true);
                // Item C occurs once in the first delivery and once in the return made by hand, so
                // each half of the result contributes one row.
                dlg->edt_ItemNo->setText("C");
                dlg->BitBtn1Click();
            });
            f.dxBarButton8->trigger();
            QVERIFY(driver.done());
            QStringList numbers = column(f, "AppNo");
            numbers.sort();
            QStringList want = {salesA, returnB};
            want.sort();
            QCOMPARE(numbers, want);
            f.close();
        }
        QVERIFY(rec.messages.isEmpty());
    }

    // Checks how the common dialog is adapted for each screen: rows left out, captions changed,
    // entries added.
    void dialogRowsOffered()
    {
        // The receipt lines offer no 退货原因, the receipts of money no 单位名称.
        TFrmSearchBase stockin(lineDialogConfig("TFrmFindQuickStockinDetailCase"));
        // The dialog is not shown in this test, so isVisible() would be false for every box.
        // isVisibleTo() tells whether the box would appear once its dialog is shown.
        QVERIFY(!stockin.chk_Case->isVisibleTo(&stockin));
        QCOMPARE(stockin.windowTitle(), QStringLiteral("查询条件"));
        TFrmSearchBase accept(lineDialogConfig("TFrmFindQuickAcceptDetailCase"));
        QVERIFY(!accept.chk_CustomerName->isVisibleTo(&accept));
        QCOMPARE(accept.chk_Case->text(), QStringLiteral("来源单号"));
        QCOMPARE(accept.chk_Summary->text(), QStringLiteral("发票号码"));
        TFrmSearchBase due(lineDialogConfig("TFrmFindQuickDueDetailCase"));
        QCOMPARE(due.chk_Check->text(), QStringLiteral("付款类型"));
        QCOMPARE(due.cbb_Check->count(), 4);
        QCOMPARE(due.cbb_Check->itemText(1), QStringLiteral("预付款"));
        TFrmSearchBase move(lineDialogConfig("TFrmFindQuickMoveDetailCase"));
        QCOMPARE(move.chk_WarehouseNo->text(), QStringLiteral("调出仓库"));
        QVERIFY(move.findChild<QCheckBox *>("chk_ToWarehouseNo"));
        QCOMPARE(lineDialogConfigs().size(), 16);
    }

    // Follows an extra lookup row through its states: disabled, a wrong number, a valid number,
    // entered again and left. Then it checks that the dialog searches by the number and not by the
    // name on display.
    void toWarehouseLookup()
    {
        addDocuments();
        ui::MessageRecorder rec;
        TFrmSearchBase dlg(lineDialogConfig("TFrmFindQuickMoveDetailCase"));
        dlg.TableName = "MoveView";
        dlg.show();
        auto *chk = dlg.findChild<QCheckBox *>("chk_ToWarehouseNo");
        auto *edit = dlg.findChild<QLineEdit *>("edt_ToWarehouseNo");
        auto *look = edit->findChild<LookupEditor *>();
        QVERIFY(look);
        QVERIFY(!edit->isEnabled());
        chk->setChecked(true);
        QVERIFY(edit->isEnabled());
        edit->setText("W9");
        // leave() reports failure for an unknown warehouse. The message is shown and the field
        // emptied, so the wrong number cannot stay in the condition.
        QVERIFY(!look->leave());
        QCOMPARE(rec.last(), QStringLiteral("仓库资料录入有误，请您重新录入。"));
        QCOMPARE(edit->text(), QString());
        edit->setText("W2");
        // On success the field shows the name, while number() keeps the W2 that was typed. enter()
        // puts the number back for editing, and the leave() after it resolves it once more before
        // the dialog is accepted.
        QVERIFY(look->leave());
        QCOMPARE(edit->text(), QStringLiteral("分仓"));
        QCOMPARE(look->number(), QStringLiteral("W2"));
        look->enter();
        QCOMPARE(edit->text(), QStringLiteral("W2"));
        look->leave();
        dlg.chk_WarehouseNo->setChecked(true);
        dlg.edt_WarehouseNo->setText("W1");
        dlg.lookupExit(dlg.edt_WarehouseNo);
        dlg.btn1Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(dlg.SQLCondition.text.contains("MoveFromWarehouseNo"));
        QVERIFY(dlg.SQLCondition.text.contains("MoveToWarehouseNo"));
        QVariantList values;
        for (const auto &p : dlg.SQLCondition.params)
            values << p.second;
        // The numbers are bound, not 分仓 or the other name on display, and the source warehouse
        // comes before the target in the same order as the terms.
        QCOMPARE(values, (QVariantList{"W1", "W2"}));
        // No transfer was saved, so the count is 0. Running the statement still proves that the
        // database accepts it.
        QCOMPARE(pick(db(), dlg.SQLCondition, "MoveNo").size(), 0);
    }

    // These dialogs build a whole statement including its order, so each block runs dlg.SQL as it
    // stands. A new dialog is made for each block to start with no box ticked.
    void repaymentDialogs()
    {
        addDocuments();
        test::addAccount(db(), "银行", 0);
        test::addAccount(db(), "现金", 0);
        test::seedExec(db(), "INSERT INTO HKMasterTable (HKNo, HKDate, HKAccountName, HKState, HKPerson) VALUES "
                  "('HK1', '2026-06-11', '现金', '报销', 'E1')");
        test::seedExec(db(), "INSERT INTO HKDetailTable2 (HKNo, Itm, MoneyType, HKDetailPrice1, HKInvoiceNo) VALUES "
                  "('HK1', 1, '差旅费', 10, 'A123'), ('HK1', 2, '办公费', 5, '123B'), ('HK1', 3, '差旅费', 1, '9_23')");
        {
            TFrmFindQuickHKDetailCase2 dlg;
            dlg.show();
            QCOMPARE(dlg.windowTitle(), QStringLiteral("查询条件"));
            QCOMPARE(dlg.cob_HKAccountName->count(), 2);
            // The accounts were added with 银行 first. Finding the smaller text on top shows that
            // the list is sorted and not in the order of entry.
            QCOMPARE(dlg.cob_HKAccountName->itemText(0) < dlg.cob_HKAccountName->itemText(1), true);
            QVERIFY(!dlg.edt_HKNo->isEnabled());
            dlg.chk_HKInvoiceNo->setChecked(true);
            dlg.edt_HKInvoiceNo->setText("23");
            dlg.BitBtn1Click();
            QVERIFY(dlg.SQL.text.endsWith("Order by HKNo,Itm"));
            // Ends with the typed text; '_' typed is no wildcard.
            QCOMPARE(pick(db(), dlg.SQL, "HKInvoiceNo"), (QStringList{"A123", "9_23"}));
        }
        {
            TFrmFindQuickHKDetailCase2 dlg;
            dlg.show();
            dlg.chk_HKInvoiceNo->setChecked(true);
            // As a wildcard the underscore would also match the 1 in A123. Only 9_23 really ends
            // with the typed text.
            dlg.edt_HKInvoiceNo->setText("_23");
            dlg.BitBtn1Click();
            QCOMPARE(pick(db(), dlg.SQL, "HKInvoiceNo"), (QStringList{"9_23"}));
        }
        {
            TFrmFindQuickHKDetailCase2 dlg;
            dlg.show();
            dlg.chk_HKPerson->setChecked(true);
            dlg.DBEditEh2->setText("E1");
            dlg.personEditor->leave();
            // The editor now shows the employee's name. The search after it still finds the three
            // lines stored under E1, so the number is what goes into the condition.
            QCOMPARE(dlg.DBEditEh2->text(), QStringLiteral("张三"));
            dlg.chk_HKState->setChecked(true);
            dlg.cob_HKState->setCurrentText("报销");
            dlg.BitBtn1Click();
            QCOMPARE(pick(db(), dlg.SQL, "Itm"), (QStringList{"1", "2", "3"}));
        }
        {
            TFrmFindQuickHKDetailCase1 dlg;
            dlg.show();
            QCOMPARE(dlg.windowTitle(), QStringLiteral("查询设置"));
            dlg.BitBtn1Click();
            QCOMPARE(pick(db(), dlg.SQL, "HKNo"), QStringList{});
            dlg.chk_JZDD->setChecked(true);
            dlg.chk_JZNo->setChecked(true);
            // An unpaired quote would break the statement if it were put into the text. No advance
            // repayment exists, so the empty result means only that the statement ran.
            dlg.edt_JZNo->setText("J'");
            dlg.chk_HKPerson->setChecked(true);
            dlg.DBEditEh2->setText("E9");  // not an employee: emptied
            dlg.personEditor->leave();
            QCOMPARE(dlg.DBEditEh2->text(), QString());
            dlg.BitBtn1Click();
            QCOMPARE(pick(db(), dlg.SQL, "HKNo"), QStringList{});
        }
    }

    // ---------------------------------------------------------- view details

    void viewDetailsOpensDocument()
    {
        addDocuments();
        // With day 1 as business date the list opens with the three lines of the first delivery,
        // so row 2 exists and belongs to salesA.
        user->logIn(kDay1);
        ui::MessageRecorder rec;
        standIn("FrmSales");
        user->grant("FrmSales", FormRights::all());
        auto f = openScreen("FrmFindSalesDetail");
        QVERIFY(!f->DeleteButton->isVisible());  // a double click opens it
        QCOMPARE(f->dxBarButton7->objectName(), QStringLiteral("dxbrbtn3"));
        QCOMPARE(f->dxBarButton7->text(), QStringLiteral("条件设置"));
        f->DBGridEh1->setCurrentRow(2);
        QVERIFY(f->DeleteButtonClick());
        QCOMPARE(f->Hint, salesA);
        QWidget *doc = ui::findForm("FrmSales");
        QVERIFY(doc);
        QCOMPARE(doc->property("Hint").toString(), salesA);
        // Open already: the same window is given the number again.
        f->runQuickQuery(1);  // 未审核销售单
        f->fetchAll();
        f->DBGridEh1->setCurrentRow(0);
        QVERIFY(f->DeleteButtonClick());
        // The same pointer proves that no second window was created.
        QCOMPARE(ui::findForm("FrmSales"), doc);
        QCOMPARE(doc->property("Hint").toString(), salesB);
        QCOMPARE(doc->property("Tag").toInt(), 1);
        QVERIFY(rec.messages.isEmpty());
        doc->close();
        f->close();
    }

    void viewDetailsNumberColumn()
    {
        // The sales return lines sort by the delivery but open the return.
        addDocuments();
        ui::MessageRecorder rec;
        standIn("FrmSalesBackout");
        user->grant("FrmSalesBackout", FormRights::all());
        auto f = openScreen("FrmFindSalesBackoutDetail");
        // Row 1 is returnA, because the return without a delivery is sorted to the top. Its
        // SalesNo is salesA, so opening by the sort column would pass on the wrong number.
        f->DBGridEh1->setCurrentRow(1);
        QVERIFY(f->DeleteButtonClick());
        QCOMPARE(f->Hint, returnA);
        QWidget *doc = ui::findForm("FrmSalesBackout");
        QVERIFY(doc);
        QCOMPARE(doc->property("Hint").toString(), returnA);
        doc->close();
        f->close();
    }

    // Gives each screen the common message unless it is one of the exceptions below. An empty
    // message stands for a screen that says nothing.
    void emptyListMessages_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("message");
        for (const QueryMember &m : lineDetailMembers()) {
            QString msg = QStringLiteral("没有可供查看的单据！");
            if (m.formName == "FrmFindStockinDetail" || m.formName == "FrmFindQuotationDetail")
                msg = QStringLiteral("没有可供查询的单据！");
            if (m.formName == "FrmFindAPDetail" || m.formName == "FrmFindARDetail")
                msg.clear();
            if (m.formName.startsWith("FrmFindHKDetail"))
                msg = QStringLiteral("没有可供查看的记录，您无法查看单据明细。");
            QTest::newRow(qPrintable(m.formName)) << m.formName << msg;
        }
    }
    // addDocuments() is not called, so each list is empty. View details must then return false,
    // and show either one warning or, for the silent screens, no message at all.
    void emptyListMessages()
    {
        QFETCH(QString, form);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        auto f = openScreen(form);
        QCOMPARE(f->recordCount(), 0);
        f->Hint = "none";
        QVERIFY(!f->DeleteButtonClick());
        if (message.isEmpty()) {
            QVERIFY(rec.messages.isEmpty());
        } else {
            QCOMPARE(rec.messages.size(), 1);
            QCOMPARE(rec.last(), message);
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        }
        f->close();
    }

    // ---------------------------------------------------------- prices

    void purchasePricesHidden_data()
    {
        // With ShowInPrice set the purchase prices are hidden, the opposite of what the name
        // suggests. The delivery lines carry selling prices and keep their columns.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("order lines") << "FrmFindSpeakforDetail" << true;
        QTest::newRow("receipt lines") << "FrmFindStockinDetail" << true;
        QTest::newRow("return lines") << "FrmFindBackoutDetail" << true;
        QTest::newRow("delivery lines") << "FrmFindSalesDetail" << false;
    }
    void purchasePricesHidden()
    {
        QFETCH(QString, form);
        QFETCH(bool, hidden);
        addDocuments();
        // The right is given before the login, and the next line makes sure it has reached the
        // login data that is in force when the screen opens.
        user->grant(form, FormRights::all()).allow({"ShowInPrice"}).logIn(kDay1);
        QVERIFY(login().ShowInPrice);
        auto f = openScreen(form);
        // A column that is missing from the grid counts as not shown, the same as one that is
        // there but invisible.
        auto shown = [&](const QString &field) {
            const int i = f->DBGridEh1->columnIndex(field);
            return i >= 0 && f->DBGridEh1->column(i).visible;
        };
        for (const char *c : {"ItemUnitPrice", "TaxPrice"})
            QVERIFY2(shown(c) != hidden, c);
        // After the column settings as well.
        test::DialogDriver driver;
        // Accepting the column settings unchanged applies them to the grid again. The hidden
        // prices must not come back through that.
        driver.onDialog([](QDialog *d) { d->accept(); });
        f->dxBarButton1Click();
        QVERIFY(driver.done());
        for (const char *c : {"ItemUnitPrice", "TaxPrice"})
            QVERIFY2(shown(c) != hidden, c);
        f->close();
    }

    // ---------------------------------------------------------- lines with returns

    void salesWithReturns()
    {
        addDocuments();
        ui::MessageRecorder rec;
        TFrmFindSalesForBackout f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.fetchAll();
        // The business date in every audit state.
        QStringList numbers = column(f, "AppNo");
        numbers.sort();
        QStringList want = {salesB, returnA, returnB};
        want.sort();
        QCOMPARE(numbers, want);
        QVERIFY(!f.Panel3->isVisible());
        QVERIFY(!f.dxBarButton6->isVisible());
        QVERIFY(!f.DeleteButton->isVisible());
        QCOMPARE(f.dxBarButton8->objectName(), QStringLiteral("dxBarButton8"));
        QCOMPARE(f.dxBarButton8->text(), QStringLiteral("条件查询"));
        // Keyed: audited rows of that number only.
        f.PresetKey = salesA;
        f.RequeryForKey();
        f.fetchAll();
        QCOMPARE(column(f, "AppNo"), (QStringList{salesA, salesA, salesA}));
        f.PresetKey = salesB;  // not audited
        f.RequeryForKey();
        QCOMPARE(f.recordCount(), 0);
        // Empty list: the message, nothing opened.
        QVERIFY(!f.DeleteButtonClick());
        QCOMPARE(rec.last(), QStringLiteral("没有可供查看的单据！"));
        // An opener that finds the window open: the key and Tag 1.
        f.PresetKey = salesA;
        // Setting the property is the signal to read PresetKey again. The list is empty at this
        // point, so the 3 rows can only come from that reload.
        f.setProperty("Tag", 1);
        // The reload need not be finished when setProperty() returns, so the count is polled up to
        // the time limit. Tag going back to 0 shows that the request was taken.
        QTRY_COMPARE_WITH_TIMEOUT(f.recordCount(), 3, test::kWorkWaitMs);
        QCOMPARE(f.property("Tag").toInt(), 0);
        f.close();
    }

    void salesWithReturnsKeyedBeforeShow()
    {
        addDocuments();
        // Opens the screen by name through the registry, and the cast checks that the registered
        // form is of the expected class. The key is set on the window only after it has been
        // shown.
        auto *w = ui::showForm("FrmFindSalesForBackout");
        auto *f = qobject_cast<TFrmFindSalesForBackout *>(w);
        QVERIFY(f);
        f->PresetKey = salesA;
        f->RequeryForKey();
        f->fetchAll();
        QCOMPARE(f->recordCount(), 3);
        f->close();
    }

    void salesWithReturnsCondition_data()
    {
        // The counts are lines: four in deliveries (3 + 1) and two in returns. Item A, for
        // example, is in one line of salesA and in returnA, and W2 is only on returnB.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("deliveries");
        QTest::addColumn<int>("returns");
        QTest::newRow("nothing") << "" << "" << 4 << 2;
        QTest::newRow("item") << "chk_ItemNo" << "A" << 1 << 1;
        QTest::newRow("item name quote") << "chk_ItemName" << "垫片'" << 1 << 1;
        QTest::newRow("item name wildcard") << "chk_ItemName" << "%" << 0 << 0;
        QTest::newRow("partner") << "chk_Customer" << "C1" << 4 << 2;
        QTest::newRow("warehouse") << "chk_WarehouseNo" << "W2" << 0 << 1;
        QTest::newRow("employee") << "chk_Person" << "E1" << 4 << 2;
        QTest::newRow("day 2") << "chk_DD" << "2026-06-11" << 1 << 2;
        // Refused naming both dates: nothing is searched (-1).
        QTest::newRow("a period ending before it starts") << "chk_DD" << "2026-06-12|2026-06-11" << -1 << -1;
    }
    void salesWithReturnsCondition()
    {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(int, deliveries);
        QFETCH(int, returns);
        addDocuments();
        TfrmFindSalesForBackoutCase dlg;
        dlg.show();
        // The date fields can be used only after their box is ticked, although a period is already
        // preselected.
        QVERIFY(!dlg.DateTimePicker1->isEnabled());
        QCOMPARE(dlg.Combobox1->currentText(), QStringLiteral("本月"));
        if (box == "chk_DD") {
            dlg.chk_DD->setChecked(true);
            QVERIFY(dlg.DateTimePicker1->isEnabled());
            dlg.DateTimePicker1->setDate(QDate::fromString(value.section('|', 0, 0), "yyyy-MM-dd"));
            // Section -1 is the last part. For a value without "|" the first and last part are the
            // same, so a single date becomes a period of one day.
            dlg.DateTimePicker2->setDate(QDate::fromString(value.section('|', -1), "yyyy-MM-dd"));
        } else if (!box.isEmpty()) {
            dlg.findChild<QCheckBox *>(box)->setChecked(true);
            auto *e = dlg.findChild<QLineEdit *>(QString(box).replace("chk_", "edt_"));
            QVERIFY(e->isEnabled());
            e->setText(value);
            // The lookups keep the number only when the field is left, so this has to happen
            // before the dialog is accepted.
            if (box == "chk_WarehouseNo")
                QVERIFY(dlg.warehouseEditor->leave());
            if (box == "chk_Person")
                dlg.personEditor->leave();
        }
        ui::MessageRecorder rec;
        dlg.BitBtn1Click();
        if (deliveries < 0) {
            QCOMPARE(rec.last(), ui::periodEndsBeforeItStartsText(value.section('|', 0, 0), value.section('|', 1)));
            // The dialog must not be accepted with a reversed period, and there is no condition to
            // run, so the test ends here.
            QVERIFY(dlg.result() != QDialog::Accepted);
            return;
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const db::Sql s = TFrmFindSalesForBackout::conditionStatement(dlg.SQLCondition);
        // The statement repeats the condition for deliveries and for returns, so each bound value
        // is needed twice: one parameter in the dialog becomes two here.
        QCOMPARE(s.params.size(), dlg.SQLCondition.params.size() * 2);
        int d = 0, r = 0;
        // Delivery numbers start with XC, and everything else in the result is counted as a
        // return.
        for (const QString &n : pick(db(), s, "AppNo"))
            (n.startsWith("XC") ? d : r)++;
        QCOMPARE(d, deliveries);
        QCOMPARE(r, returns);
    }

    // Each row opens the form of its own kind, chosen from the document number. The right to that
    // form is checked separately from the right to the list.
    void salesWithReturnsOpensDocument()
    {
        addDocuments();
        ui::MessageRecorder rec;
        standIn("FrmSales");
        standIn("FrmSalesBackout");
        user->grant("FrmSalesBackout", FormRights::all());
        QCOMPARE(TFrmFindSalesForBackout::formOfNumber(salesA), QStringLiteral("FrmSales"));
        QCOMPARE(TFrmFindSalesForBackout::formOfNumber(returnA), QStringLiteral("FrmSalesBackout"));
        TFrmFindSalesForBackout f;
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.fetchAll();
        const QStringList numbers = column(f, "AppNo");
        // A double click on a return row opens the return.
        const int row = static_cast<int>(numbers.indexOf(returnA));
        f.DBGridEh1->setCurrentRow(row);
        // Emitting the signal does not move the current row as a real click would, so the row is
        // set first.
        emit f.DBGridEh1->rowDoubleClicked(row);
        QWidget *doc = ui::findForm("FrmSalesBackout");
        QVERIFY(doc);
        QCOMPARE(doc->property("Hint").toString(), returnA);
        doc->close();
        // A delivery row behind its own right, which the user does not hold.
        user->grant("FrmSales", FormRights{});
        // init() granted all rights, so the one for deliveries was taken away just before. Now the
        // message must appear and no window may be opened.
        f.DBGridEh1->setCurrentRow(static_cast<int>(numbers.indexOf(salesB)));
        f.DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(!ui::findForm("FrmSales"));
        f.close();
    }

    // ---------------------------------------------------------- pictures

    void renderScreens()
    {
        // Pictures to look at (KELVO_RENDER_DIR, else the temporary folder).
        const QString dir = qEnvironmentVariable("KELVO_RENDER_DIR", test::pictureFolder());
        auto png = [&dir](const char *name) { return dir + QStringLiteral("/linedetails_") + QLatin1String(name) + ".png"; };
        addDocuments();
        user->logIn(kDay1);
        auto f = openScreen("FrmFindSpeakforDetail");
        f->grab().save(png("speakfor"));
        // The button or its menu may be absent, and then just this picture is skipped.
        if (f->QuickQueryButton && f->QuickQueryButton->menu()) {
            QMenu *menu = f->QuickQueryButton->menu();
            // popup() returns at once, so the menu can be drawn and hidden again. exec() would
            // wait for a choice and block the test.
            menu->popup(QPoint(0, 0));
            menu->grab().save(png("quickmenu"));
            menu->hide();
        }
        f->close();
        TFrmSearchBase dlg(lineDialogConfig("TFrmFindQuickMoveDetailCase"));
        dlg.TableName = "MoveView";
        dlg.show();
        dlg.grab().save(png("movecase"));
        TfrmFindSalesForBackoutCase sdlg;
        sdlg.show();
        sdlg.grab().save(png("salesbackoutcase"));
        TFrmFindQuickHKDetailCase1 hk;
        hk.show();
        hk.grab().save(png("hkcase1"));
        TFrmFindSalesForBackout s;
        s.setAttribute(Qt::WA_DeleteOnClose, false);
        s.resize(1100, 500);
        s.show();
        s.grab().save(png("salesforbackout"));
        s.close();
        QVERIFY(QFile::exists(png("speakfor")));
    }
};

KELVO_TEST_MAIN(TestLineDetails)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_linedetails.moc"
