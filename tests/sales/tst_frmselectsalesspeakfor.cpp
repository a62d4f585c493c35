// KELVO_DB_TEST
// The delivery's sales-order line picker: only audited orders with open
// quantity and their open lines (at the open quantity), the business
// date's list or the preset customer's of any date, conditions matched
// literally, its refusals, and what 选择 writes into a delivery (a small
// host of the delivery kind on the document form frame): lines with tax
// and amount for the open quantity, order links, header, totals, padding,
// and the order's row version kept on the form. The return's delivery-line
// picker: audited deliveries and every line as delivered, its conditions
// and refusals, 选择 (closes) against 追加 (stays open), and the return
// form's 选单.

#include "pictures.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "dialogdriver.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "entry/lineentry.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "sales/frmsalesbackout.h"
#include "sales/frmselectsales.h"
#include "sales/frmselectsalesspeakfor.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using documents::DocumentForm;
using documents::FieldKind;
using documents::FieldSpec;
using sales::TFrmSelectSales;
using sales::TFrmSelectSalesSpeakfor;

namespace {

// The fixture logs in with this business date, so documents seeded on 2030-01-15 are in the
// pickers' opening lists and those of 2030-01-14 are not. The seeds spell the date out as text, so
// a change here has to be carried into them as well.
const QDate kToday(2030, 1, 15);

// A delivery as the picker sees it: the header editors it writes, the
// totals and the 26-column line grid of the delivery kind.
std::unique_ptr<DocumentForm> deliveryHost(db::Database &db)
{
    const DocumentDescription &kind = documents::requiredDescription("FrmSales");
    documents::DocumentFormConfig c;
    // Builds a header or total field with its name doubling as its caption. The parameter kind
    // hides the outer kind, which is the document description and not a field kind.
    auto f = [](const char *name, FieldKind kind) {
        FieldSpec s;
        s.name = QString::fromLatin1(name);
        s.caption = s.name;
        s.kind = kind;
        return s;
    };
    FieldSpec invoice = f("ComboBox1", FieldKind::Combo);
    // The choices come from the table the fixture seeds. The order's 增值税发票 and 转帐 are among the
    // seeded rows, and the fill test later reads both back as the current texts of these combos.
    invoice.comboTable = "InvoiceTypeTable";
    invoice.comboColumn = "InvoiceType";
    FieldSpec payment = f("ComboBox2", FieldKind::Combo);
    payment.comboTable = "PaymentTypeTable";
    payment.comboColumn = "PaymentType";
    c.header = {f("DBEditEh1", FieldKind::Lookup),    f("DBEditEh2", FieldKind::Lookup),
                f("DBEditEh3", FieldKind::Lookup),    f("edt_SalesAddress", FieldKind::Text),
                f("edt_SalesContact", FieldKind::Text), f("edt_SalesPhone", FieldKind::Text),
                f("edt_SalesFax", FieldKind::Text),   f("Edit3", FieldKind::Text),
                f("Edit4", FieldKind::Text),          f("Edit5", FieldKind::Text),
                invoice,                              payment};
    // This number takes the order's allowance, the 5 that order() seeds as SalesSpeakforFreePrice.
    // The read-only numbers added next show totals: Eh1 quantity, Eh2 amount, Eh4 tax, Eh6 untaxed
    // amount and Eh7 rebate amount.
    c.bottom << f("DBNumberEditEh5", FieldKind::CalcNumber);
    for (const char *n : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh4", "DBNumberEditEh6",
                          "DBNumberEditEh7"})
        c.bottom << f(n, FieldKind::ReadOnlyNumber);
    using ui::LineColumn;
    using ui::LineColumnType;
    documents::DocumentLinesConfig lines;
    // These ten columns end the 26-column grid, so they sit at indexes 16 to 25: the order number
    // at 16, the order item at 17, the rebate mark at 22 and the note at 25. The tests read cells
    // by index, so inserting or moving a column here shifts what they compare.
    lines.extraColumns = {
        LineColumn{"SalesSpeakforNo", "订购单号", LineColumnType::Text, 0, false, 64},
        LineColumn{"SalesSpeakforItm", "订购项次", LineColumnType::Text, 0, false, 64},
        LineColumn{"CustomerOrderNo", "客户订单", LineColumnType::Text, 0, true, 64},
        LineColumn{"EstItm", "项次", LineColumnType::Text, 0, false, 64},
        LineColumn{"ARQuantity", "对帐数量", LineColumnType::Number, 2, false, 64},
        LineColumn{"ARNo", "对帐单号", LineColumnType::Text, 0, false, 64},
        LineColumn{"SalesFlPrice", "返利", LineColumnType::YesNo, 0, true, 64},
        LineColumn{"SalesItemInOut", "拆组", LineColumnType::YesNo, 0, true, 64},
        LineColumn{"SalesItemInOutNo", "拆组单号", LineColumnType::Text, 0, false, 64},
        LineColumn{"SalesDetailNote", "备注信息", LineColumnType::Text, 0, true, 64},
    };
    c.grids = {documents::itemGrid(describedKind("FrmSales").pickerKind, lines, {})};
    // Tells the form frame which editors hold the partner and the warehouse and which numbers
    // receive the three totals. The names must match those given in the header and bottom lists
    // above.
    c.partnerField = "DBEditEh1";
    c.warehouseField = "DBEditEh3";
    c.quantityTotalField = "DBNumberEditEh1";
    c.amountTotalField = "DBNumberEditEh2";
    c.taxTotalField = "DBNumberEditEh4";
    auto w = std::make_unique<DocumentForm>(kind, c, nullptr, &db);
    // Resolves a typed number to its record: after setText("KH01") and leave(), Hint() holds the
    // number that is then handed to the picker as the preset customer.
    w->lookup("DBEditEh1")->setLookup(ui::TLookupBox::sqlLookup(
        "Select CustomerNo, CustomerName From CustomerTable Where CustomerNo = :A1", "CustomerNo", "CustomerName", &db));
    w->lookup("DBEditEh2")->setLookup(ui::TLookupBox::sqlLookup(
        "Select UserNo, UserName From UserTable Where UserNo = :A1", "UserNo", "UserName", &db));
    return w;
}

// One seeded order line. The open quantity is ordered minus delivered, so {"A1", 10, 4} leaves 6.
// The two marks are stored as the letters Y or N and default to N.
struct OrderLine {
    QString item;
    double ordered, delivered;
    QString rebate = "N", inOut = "N";
};

// Database, logged-in user and master data for one test. Each test builds its own, so documents
// seeded by one test or data row do not show up in the lists of another.
class Fixture {
public:
    // The order of these members matters: db refers into t, and user is built from db. Members are
    // constructed in the order declared and destroyed in reverse, so t has to stay first.
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};
    QTemporaryDir dir;

    Fixture()
    {
        t.installAsAppDb();
        // Rights are granted for the two document forms alone; the pickers are opened in the tests
        // without a grant of their own.
        user.grant("FrmSales").grant("FrmSalesBackout").logIn(kToday);
        // Paths built from ExePath end up in the temporary directory, which is deleted with the
        // fixture. The slash is added because QTemporaryDir::path() returns the path without one.
        login().ExePath = dir.path() + "/";
        // The expected texts depend on these two decimals: a quantity reads 6.00, a price 113.00
        // and a tax amount 88.14.
        login().QuantityDecimals = login().PriceDecimals = login().TotalPriceDecimals = login().UnitPriceDecimals = 2;
        // KH02 is customer and supplier at once, and the tests use it as a preset and as an
        // order's customer, so the combined type has to be accepted wherever a customer is looked
        // up.
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
                "('KH01', '东方商行', '客户', '正常'), ('KH02', '南方贸易', '客户/厂商', '正常')");
        test::seedExec(db, "Insert Into UserTable (UserNo, UserName, EnabledFlag) Values ('E01', '张三', '在职'), "
                "('E02', '李四', '在职')");
        test::seedExec(db, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
        test::seedExec(db, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
        test::seedExec(db, "Insert Into InvoiceTypeTable (InvoiceType) Values ('普通发票'), ('增值税发票')");
        test::seedExec(db, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemInOut, EnabledFlag) Values "
                "('A1', '螺丝', '个', '否', '正常'), ('A2', '螺母', '个', '否', '正常'), "
                "('K1', '套件', '套', '是', '正常')");
    }
    // An order with lines (price 113, discount 100, rate 13).
    void order(const QString &no, const QString &date, const QString &customer, const QList<OrderLine> &lines,
               const QString &status = "已审核", const QString &otherNo = {}, const QString &person = "E01")
    {
        // Warehouse, contact data, note, invoice type, payment type and the allowance of 5 are the
        // same for each order. selectFillsTheDelivery expects exactly these values in the
        // delivery's header, so both places change together.
        test::seedExec(db, "Insert Into SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCustomerNo, "
                "SalesSpeakforPerson, SalesSpeakforWarehouseNo, SalesSpeakforPlace, SalesSpeakforContact, "
                "SalesSpeakforPhone, SalesSpeakforFax, SalesSpeakforNote, SalesSpeakforInvoiceType, "
                "SalesSpeakforPaymentType, SalesSpeakforOtherNo, SalesSpeakforFreePrice, SalesSpeakforCheckStatus) "
                "Values (:n, :d, :c, :p, 'W2', '北京路1号', '刘小姐', '010-1', '010-2', '加急', '增值税发票', '转帐', "
                ":o, 5, :s)",
                {{"n", no}, {"d", date}, {"c", customer}, {"p", person}, {"o", otherNo}, {"s", status}});
        int i = 0;
        for (const OrderLine &l : lines) {
            ++i;
            test::seedExec(db, "Insert Into SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, "
                    "SalesSpeakforQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesSpeakforPrice, "
                    "SalesSpeakforSalesQuantity, EstItm, CustomerOrderNo, SalesSpeakforFLPrice, "
                    "SalesSpeakforItemInOut, SalesSpeakforDetailNote) "
                    "Values (:n, :i, :it, '个', :q, 113, 100, 13, 0, 0, :dq, :e, :co, :fl, :io, :nt)",
                    {{"n", no}, {"i", i}, {"it", l.item}, {"q", l.ordered}, {"dq", l.delivered}, {"e", i + 10},
                     {"co", "PO-" + QString::number(i)}, {"fl", l.rebate}, {"io", l.inOut},
                     {"nt", "注" + QString::number(i)}});
        }
    }
    // A delivery with lines (quantity, amount, rebate mark).
    void delivery(const QString &no, const QString &date, const QString &customer,
                  const QList<std::tuple<QString, double, QString>> &lines, const QString &status = "已审核",
                  const QString &invoice = {}, const QString &otherNo = {})
    {
        // Each delivery leaves warehouse W1 with person E01, whereas orders use W2. The condition
        // tests build on this: filtering deliveries by W2 must find none, and filtering by E01
        // must find all of them.
        test::seedExec(db, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, SalesPerson, "
                "SalesWarehouseNo, SalesAddress, SalesContact, SalesPhone, SalesFax, SalesInvoiceNo, SalesOtherNo) "
                "Values (:n, :d, :s, :c, 'E01', 'W1', '南京路2号', '王先生', '021-1', '021-2', :i, :o)",
                {{"n", no}, {"d", date}, {"s", status}, {"c", customer}, {"i", invoice}, {"o", otherNo}});
        int i = 0;
        for (const auto &[item, quantity, mark] : lines) {
            ++i;
            // Tax and amount are stored for a price of 113 with 13 % tax included: 6 pieces give 6
            // × 13 = 78 tax and 6 × 113 = 678 amount. The return picker hands over these stored
            // figures, so deliverySelectAndAppend compares with them directly.
            test::seedExec(db, "Insert Into SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice, "
                    "Discount, Rate, TaxPrice, SalesPrice, SalesCostPrice, SalesSpeakforNo, EstItm, ARQuantity, "
                    "SalesFLPrice, SalesDetailNote) Values (:n, :i, :it, '个', :q, 113, 100, 13, :t, :a, 0, '', :i, 0, "
                    ":m, '')",
                    {{"n", no}, {"i", i}, {"it", item}, {"q", quantity}, {"t", quantity * 13}, {"a", quantity * 113},
                     {"m", mark}});
        }
    }
    // Reads the numbers in the order the upper grid shows them. Tests that compare the result
    // unsorted therefore check the sequence of the list too.
    static QStringList deliveries(TFrmSelectSales &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            out << p.DBGridEh1->value(r, "SalesNo").toString();
        return out;
    }
    // Gives the lower grid's lines as item=quantity, for example A1=6. The quantity goes through a
    // double, so the number of decimals the grid displays has no influence on the text.
    static QStringList deliveryLines(TFrmSelectSales &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh2->rowCount(); ++r)
            out << p.DBGridEh2->value(r, "ItemNo").toString() + "=" +
                       QString::number(p.DBGridEh2->value(r, "SalesQuantity").toDouble());
        return out;
    }
    // Reads the order's current UserEditFlag and writes it in the same hexadecimal form the picker
    // keeps, so the two can be compared as strings.
    QString version(const QString &no)
    {
        return ToHexLiteral(db.scalar("Select UserEditFlag From SalesSpeakforMasterTable Where SalesSpeakforNo = :n",
                                      {{"n", no}})
                                .toLongLong());
    }
    static QStringList sources(TFrmSelectSalesSpeakfor &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            out << p.DBGridEh1->value(r, "SalesSpeakforNo").toString();
        return out;
    }
    // Like deliveryLines, but with the open quantity in place of the full ordered one: 10 ordered
    // and 4 delivered gives A1=6.
    static QStringList lines(TFrmSelectSalesSpeakfor &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh2->rowCount(); ++r)
            out << p.DBGridEh2->value(r, "ItemNo").toString() + "=" +
                       QString::number(p.DBGridEh2->value(r, "NoSalesSpeakforQuantity").toDouble());
        return out;
    }
};

}  // namespace

class TestSelectSalesSpeakfor : public QObject {
    Q_OBJECT
private slots:
    // Only audited orders with quantity still open (NoExport), of the
    // business date; only their open lines, at the open quantity.
    void openQuantityFilter()
    {
        Fixture f;
        // The three lines leave 10 - 4 = 6, 5 - 5 = 0 and 3 - 0 = 3 open. The middle one must be
        // missing from the lower grid although its order is listed.
        f.order("SO1", "2030-01-15", "KH01", {{"A1", 10, 4}, {"A2", 5, 5}, {"K1", 3, 0}});
        f.order("SO2", "2030-01-15", "KH01", {{"A1", 10, 10}});                 // fully delivered
        f.order("SO3", "2030-01-15", "KH01", {{"A1", 10, 0}}, "未审核");         // not audited
        f.order("SO4", "2030-01-14", "KH01", {{"A1", 10, 0}});                  // another day
        // Open quantity is judged line by line and not on the order's sum. The lines leave 8 - 9 =
        // -1 and 2 - 1.5 = 0.5, together -0.5, yet the order has to be listed, with the 0.5 line
        // alone.
        f.order("SO5", "2030-01-15", "KH02", {{"A2", 8, 9}, {"A1", 2, 1.5}});   // over-delivered line
        TFrmSelectSalesSpeakfor p({}, nullptr, &f.db);
        p.show();
        QCOMPARE(p.windowTitle(), QString("销售订单资料选择"));
        QCOMPARE(p.dxBarButton1->text(), QString("选    择"));
        QCOMPARE(p.dxbrbtn1->text() + p.dxbrbtn2->text(), QString("表头设置表身设置"));
        // Orders are only picked as a replacement, so this picker has no 追加 button. The delivery
        // picker has one, which deliveryList checks.
        QVERIFY(!p.AppendButton);
        QCOMPARE(Fixture::sources(p), QStringList({"SO1", "SO5"}));
        QCOMPARE(Fixture::lines(p), QStringList({"A1=6", "K1=3"}));
        // Moving to another order reloads the lower grid; the lines shown belong to the current
        // order only.
        p.DBGridEh1->setCurrentRow(1);
        QCOMPARE(Fixture::lines(p), QStringList({"A1=0.5"}));
        QVERIFY(!p.checkBox("chk_SalesSpeakforCustomerNo")->isChecked());
    }

    // A preset customer: its orders of any date, the customer box ticked and resolved.
    void presetCustomer()
    {
        Fixture f;
        f.order("SO1", "2030-01-15", "KH01", {{"A1", 10, 0}});
        // Dated six weeks before the business date, this order would be absent from the opening
        // list without a preset customer.
        f.order("SO2", "2029-12-01", "KH02", {{"A1", 10, 0}});
        f.order("SO3", "2030-01-15", "KH02", {{"A1", 10, 0}});
        TFrmSelectSalesSpeakfor p("KH02", nullptr, &f.db);
        QCOMPARE(p.PresetCustomerNo, QString("KH02"));
        p.show();
        QCOMPARE(Fixture::sources(p), QStringList({"SO2", "SO3"}));
        QVERIFY(p.checkBox("chk_SalesSpeakforCustomerNo")->isChecked());
        // Hint() holds the customer's number whatever the box displays, so code that needs the key
        // reads it and not text(), which can be the name.
        QCOMPARE(p.partnerBox()->Hint(), QString("KH02"));
        QCOMPARE(p.partnerBox()->text(), QString("KH02"));  // focused: the number shown
    }

    // Each row ticks one condition and leaves the date condition alone unless it is the one
    // tested. Read as a wildcard, % would match all four orders, and P_ would match PX1 as well as
    // P_1; each must find only the order containing that very character. The quote must neither
    // break the query nor be lost.
    void conditions_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("number with %") << "chk_SalesSpeakforNo" << "edt_SalesSpeakforNo" << "%" << QStringList{"SO%9"};
        QTest::newRow("number with '") << "chk_SalesSpeakforNo" << "edt_SalesSpeakforNo" << "'" << QStringList{"SO'7"};
        QTest::newRow("other number with _") << "chk_SalesSpeakforOtherNo" << "edt_SalesSpeakforOtherNo" << "P_"
                                             << QStringList{"SO_8"};
        QTest::newRow("customer") << "chk_SalesSpeakforCustomerNo" << "edt_SalesSpeakforCustomerNo" << "KH02"
                                  << QStringList{"SOX6"};
        QTest::newRow("person") << "chk_SalesSpeakforPerson" << "edt_SalesSpeakforPerson" << "E02"
                                << QStringList{"SO'7"};
        // All four orders use W2, so this row also shows that a query without the date condition
        // reaches back to SOX6 of 2030-01-10.
        QTest::newRow("warehouse") << "chk_SalesSpeakforWarehouseNo" << "edt_SalesSpeakforWarehouseNo" << "W2"
                                   << QStringList{"SO%9", "SO'7", "SO_8", "SOX6"};
        // The date editors keep their opening values, and the range they give must contain
        // 2030-01-15 but not 2030-01-10.
        QTest::newRow("dates") << "chk_DD" << "" << "" << QStringList{"SO%9", "SO'7", "SO_8"};
    }

    void conditions()
    {
        QFETCH(QString, check);
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Fixture f;
        f.order("SO%9", "2030-01-15", "KH01", {{"A1", 1, 0}}, "已审核", "PX1");
        f.order("SO_8", "2030-01-15", "KH01", {{"A1", 1, 0}}, "已审核", "P_1");
        f.order("SO'7", "2030-01-15", "KH01", {{"A1", 1, 0}}, "已审核", "", "E02");
        f.order("SOX6", "2030-01-10", "KH02", {{"A1", 1, 0}});
        TFrmSelectSalesSpeakfor p({}, nullptr, &f.db);
        p.show();
        p.checkBox(check)->setChecked(true);
        // A lookup box needs leave() after the text is set, since that is what resolves the typed
        // number; a plain editor takes the text as it is. The dates row names no editor and relies
        // on its check box alone.
        if (auto *box = qobject_cast<ui::TLookupBox *>(p.editor(editor))) {
            box->setText(text);
            box->leave();
        } else if (auto *e = qobject_cast<QLineEdit *>(p.editor(editor))) {
            e->setText(text);
        }
        // Ticking a box and filling an editor is not relied on to refresh the list, so the query
        // is run explicitly.
        p.query();
        // Only the set of orders matters here, so both lists are sorted before they are compared.
        QStringList got = Fixture::sources(p);
        got.sort();
        found.sort();
        QCOMPARE(got, found);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("orders");  // 0 none, 1 one whose lines are all delivered, 2 one with an open line
        QTest::addColumn<QString>("message");
        QTest::newRow("no order") << 0 << "没有可供选择的销售订单，无法进行选择作业。";
        QTest::newRow("nothing ticked") << 2 << "没有选择销售订单明细，您无法进行选择作业。";
    }

    void refusals()
    {
        QFETCH(int, orders);
        QFETCH(QString, message);
        Fixture f;
        if (orders == 2)
            f.order("SO1", "2030-01-15", "KH01", {{"A1", 1, 0}});
        TFrmSelectSalesSpeakfor p({}, nullptr, &f.db);
        bool applied = false;
        // The assignment does two things: it records that the form was reached and returns true,
        // meaning accepted. A refusal must come before this call, so applied has to stay false.
        p.setApply([&](const documents::SourcePick &) { return applied = true; });
        p.show();
        ui::MessageRecorder rec;
        // With an order listed but no line ticked, the pick must stop with the second message;
        // ticks are not assumed from the current row.
        p.selectLines();
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(!applied);
        QVERIFY(p.isVisible());
        // The row version belongs to a completed pick, so a refused one must leave it empty.
        QVERIFY(p.OrderRowVersion.isEmpty());
    }

    // 选择 replaces the delivery's lines and header with the order's: the
    // open quantity with tax and amount recomputed for it (prices with tax
    // included or not), the order links, marks and note; totals; padding
    // to the user's row count; the order's version kept on the form.
    void selectFillsTheDelivery_data()
    {
        QTest::addColumn<bool>("taxIncluded");
        QTest::addColumn<QString>("taxAndAmount");  // line 1 (6 × 113 at 13 %)
        QTest::addColumn<QStringList>("totals");     // quantity, amount, tax, untaxed, rebate
        QTest::newRow("tax included") << true << "78.00|678.00"
                                      << QStringList{"9.00", "1017.00", "117.00", "900.00", "678.00"};
        // With tax excluded, 678 is the untaxed amount: the tax is 678 × 0.13 = 88.14 and the
        // amount 766.14. The second line gives 44.07 and 383.07, so the totals are 1149.21, 132.21
        // and 1017. The rebate total takes the amount with tax, 766.14.
        QTest::newRow("tax excluded") << false << "88.14|766.14"
                                      << QStringList{"9.00", "1149.21", "132.21", "1017.00", "766.14"};
    }

    void selectFillsTheDelivery()
    {
        QFETCH(bool, taxIncluded);
        QFETCH(QString, taxAndAmount);
        QFETCH(QStringList, totals);
        Fixture f;
        login().SalesStockinTax = taxIncluded;
        // The four rows asked for here are what the grid must show after the pick, although only
        // two lines are picked. The row is seeded before the form is built and the entry started,
        // so that the setting is there to be read.
        test::seedExec(f.db, "Insert Into SalesSetTable (UserNo, DefaultRowCount, DefaultDiscount) Values ('U1', 4, 100)");
        // The order belongs to KH02 while the delivery is entered for KH01, which makes the
        // replaced customer visible. The fully delivered line in the middle makes the picked lines
        // the first and third, so their order items must be 11 and 13 and not consecutive.
        f.order("SO1", "2030-01-15", "KH02", {{"A1", 10, 4, "Y", "N"}, {"A2", 5, 5}, {"K1", 3, 0, "N", "Y"}});
        auto delivery = deliveryHost(f.db);
        delivery->show();
        delivery->AddButtonClick();
        QVERIFY(delivery->inEntry());
        // E02 differs from the order's person E01, so finding E02 after the pick proves that the
        // person on the delivery was left alone.
        delivery->lookup("DBEditEh2")->setRecord("E02", "李四");
        delivery->lineEdit("Edit5")->setText("留着");
        delivery->lookup("DBEditEh1")->setText("KH01");
        delivery->lookup("DBEditEh1")->leave();
        // Three old rows face two picked lines. Overwriting from the top would leave the third one
        // standing, so the blank third row checked below proves that the old lines are cleared
        // first. Rows are ensured before they are written.
        for (int r = 0; r < 3; ++r) {
            delivery->AGrid->ensureRows(r + 1);
            delivery->AGrid->setText(r, 1, "OLD");  // replaced by the pick
        }
        // The picker is declared after the delivery, so it is destroyed first. Both the form
        // pointer it was given and the reference held by its apply function therefore stay valid
        // for as long as it lives.
        TFrmSelectSalesSpeakfor p(delivery->lookup("DBEditEh1")->Hint(), delivery.get(), &f.db);
        // The result of applyPick goes back to the picker as the answer of the form: true lets it
        // close as accepted, false would keep it open.
        p.setApply([&delivery](const documents::SourcePick &pick) {
            return TFrmSelectSalesSpeakfor::applyPick(*delivery, pick);
        });
        p.show();
        // The customer's list is empty: the order is found by its number.
        QCOMPARE(Fixture::sources(p), QStringList());
        // The preset limits the list to KH01. It has to be unticked, or the search for the number
        // would still exclude this order of KH02.
        p.checkBox("chk_SalesSpeakforCustomerNo")->setChecked(false);
        p.checkBox("chk_SalesSpeakforNo")->setChecked(true);
        qobject_cast<QLineEdit *>(p.editor("edt_SalesSpeakforNo"))->setText("SO1");
        p.query();
        QCOMPARE(Fixture::lines(p), QStringList({"A1=6", "K1=3"}));
        p.setAllTicks(true);
        p.selectLines();
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QCOMPARE(p.OrderRowVersion, f.version("SO1"));
        QVERIFY(p.OrderRowVersion.startsWith("0x"));
        // The form keeps a version for each order it was filled from, under the order's number, so
        // it outlives the picker and can be compared with the order's current version later.
        const QMap<QString, QString> versions = TFrmSelectSalesSpeakfor::orderRowVersions(*delivery);
        QCOMPARE(versions, (QMap<QString, QString>{{"SO1", f.version("SO1")}}));

        // Header: the order's customer (replacing the one typed), warehouse,
        // contacts, other number, note, invoice type, payment, allowance.
        QCOMPARE(delivery->lookup("DBEditEh1")->Hint(), QString("KH02"));
        QCOMPARE(delivery->lookup("DBEditEh1")->text(), QString("南方贸易"));
        QCOMPARE(delivery->lookup("DBEditEh3")->Hint(), QString("W2"));
        QCOMPARE(delivery->lookup("DBEditEh3")->text(), QString("门市仓"));
        QCOMPARE(delivery->lineEdit("edt_SalesAddress")->text(), QString("北京路1号"));
        QCOMPARE(delivery->lineEdit("edt_SalesContact")->text(), QString("刘小姐"));
        QCOMPARE(delivery->lineEdit("edt_SalesPhone")->text(), QString("010-1"));
        QCOMPARE(delivery->lineEdit("edt_SalesFax")->text(), QString("010-2"));
        QCOMPARE(delivery->lineEdit("Edit4")->text(), QString("加急"));
        QCOMPARE(delivery->combo("ComboBox1")->currentText(), QString("增值税发票"));
        QCOMPARE(delivery->combo("ComboBox2")->currentText(), QString("转帐"));
        // This is the order's allowance of 5, read as a number so that the display format does not
        // matter.
        QCOMPARE(delivery->number("DBNumberEditEh5"), 5.0);
        QCOMPARE(delivery->lookup("DBEditEh2")->Hint(), QString("E02"));  // kept
        QCOMPARE(delivery->lineEdit("Edit5")->text(), QString("留着"));

        // Lines.
        ui::LineGrid *g = delivery->AGrid;
        QCOMPARE(g->columnCount(), 26);
        QCOMPARE(g->rowCount(), 4);
        QStringList rows;
        // Joins column 1 and columns 9 to 25 of each row, 18 cells in all. Columns 2 to 8 are left
        // out of the comparison.
        for (int r = 0; r < 3; ++r) {
            QStringList cells;
            for (int c = 1; c < g->columnCount(); ++c)
                if (c < 2 || c > 8)
                    cells << g->text(r, c);
            rows << cells.join('|');
        }
        const QString other = taxIncluded ? "39.00|339.00" : "44.07|383.07";
        // Column 17, the delivery's order item, receives the order line's EstItm, here 11 and 13,
        // and not its Itm; the delivery's own EstItm, 对帐 and 拆组单号 cells stay empty. The third row
        // is padding: 18 empty cells joined give 17 bars.
        QCOMPARE(rows, QStringList({"A1|个|6.00|113.00|100.00|13.00|" + taxAndAmount + "|SO1|11|PO-1||||Y|N||注1",
                                    "K1|个|3.00|113.00|100.00|13.00|" + other + "|SO1|13|PO-3||||N|Y||注3",
                                    QString(17, '|')}));
        // The quantity is compared as text, which also fixes its two decimals. The totals after it
        // are compared as numbers, so their formatting is not tested.
        QCOMPARE(delivery->lineEdit("DBNumberEditEh1")->text(), totals[0]);
        QCOMPARE(delivery->number("DBNumberEditEh2"), totals[1].toDouble());
        QCOMPARE(delivery->number("DBNumberEditEh4"), totals[2].toDouble());
        QCOMPARE(delivery->number("DBNumberEditEh6"), totals[3].toDouble());
        QCOMPARE(delivery->number("DBNumberEditEh7"), totals[4].toDouble());

        // The order is not touched by picking; its version moves on with a change.
        QCOMPARE(f.db.scalar("Select SalesSpeakforSalesQuantity From SalesSpeakforDetailTable "
                             "Where SalesSpeakforNo = 'SO1' And Itm = 1").toDouble(), 4.0);
        // A change to any field of the order's master row must give it a new version, even one as
        // slight as the note. That is how a stale pick can be told from a current one.
        test::seedExec(f.db, "Update SalesSpeakforMasterTable Set SalesSpeakforNote = 'x' Where SalesSpeakforNo = 'SO1'");
        QVERIFY(f.version("SO1") != versions.value("SO1"));
        TFrmSelectSalesSpeakfor::clearOrderRowVersions(*delivery);
        QVERIFY(TFrmSelectSalesSpeakfor::orderRowVersions(*delivery).isEmpty());
    }

    // A second pick replaces lines and the kept version by the second order's.
    void secondPickReplaces()
    {
        Fixture f;
        // The first order brings two lines and the second just one, so lines left over from the
        // first pick would show up as a second used row.
        f.order("SO1", "2030-01-15", "KH01", {{"A1", 10, 0}, {"A2", 2, 0}});
        f.order("SO2", "2030-01-15", "KH01", {{"K1", 1, 0}});
        auto delivery = deliveryHost(f.db);
        delivery->show();
        delivery->AddButtonClick();
        // Each pass needs a picker of its own, because a successful 选择 closes the window. The
        // delivery stays in the same entry throughout.
        for (const char *no : {"SO1", "SO2"}) {
            TFrmSelectSalesSpeakfor p({}, delivery.get(), &f.db);
            p.setApply([&delivery](const documents::SourcePick &pick) {
                return TFrmSelectSalesSpeakfor::applyPick(*delivery, pick);
            });
            p.show();
            // Without a preset customer both orders of the business date are listed, SO1 in row 0
            // and SO2 in row 1. The order is made current before ticking, since the ticks apply to
            // its lines.
            p.DBGridEh1->setCurrentRow(QString(no) == "SO1" ? 0 : 1);
            p.setAllTicks(true);
            p.selectLines();
        }
        QCOMPARE(delivery->AGrid->usedRows(1), 1);
        QCOMPARE(delivery->AGrid->text(0, 1), QString("K1"));
        // Column 16 is the first of the extra columns, the order number.
        QCOMPARE(delivery->AGrid->text(0, 16), QString("SO2"));
        QCOMPARE(TFrmSelectSalesSpeakfor::orderRowVersions(*delivery).keys(), QStringList({"SO2"}));
    }

    // The delivery's 选单 (installed for FrmSales): the picker over the form
    // with its customer preset, only during an entry.
    void installedAsTheDeliverysSelect()
    {
        Fixture f;
        // The two orders are chosen so that only a working preset gives the right list: SO1 is
        // KH01's but from an earlier month, and SO2 is of the business date but another
        // customer's.
        f.order("SO1", "2029-12-20", "KH01", {{"A1", 10, 4}});
        f.order("SO2", "2030-01-15", "KH02", {{"A2", 3, 0}});
        auto delivery = deliveryHost(f.db);
        delivery->show();
        test::DialogDriver driver;
        // Calls the handler directly, so that the check covers the handler's own refusal and does
        // not depend on the button being disabled.
        delivery->SelectButtonClick();  // browse: nothing opens
        QCOMPARE(driver.seen().size(), 0);
        delivery->AddButtonClick();
        delivery->lookup("DBEditEh1")->setText("KH01");
        delivery->lookup("DBEditEh1")->leave();
        QStringList listed;
        // The handler must be in place before the button is triggered. It copies the list into a
        // local variable, because the picker itself may not be used after the dialog has closed,
        // and it ends the dialog by triggering 选择.
        driver.onDialog([&](QDialog *d) {
            auto *p = qobject_cast<TFrmSelectSalesSpeakfor *>(d);
            QVERIFY(p);
            listed = Fixture::sources(*p);
            p->setAllTicks(true);
            p->dxBarButton1->trigger();
        });
        QVERIFY(delivery->SelectButton->isEnabled());
        delivery->SelectButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(listed, QStringList({"SO1"}));
        QCOMPARE(delivery->AGrid->text(0, 1), QString("A1"));
        QCOMPARE(delivery->AGrid->text(0, 10), QString("6.00"));
        QCOMPARE(delivery->number("DBNumberEditEh1"), 6.0);
        QCOMPARE(TFrmSelectSalesSpeakfor::orderRowVersions(*delivery).value("SO1"), f.version("SO1"));
    }

    // ---------------------------------------------------------------- deliveries -> return

    // Audited deliveries of the business date, every line as delivered
    // (also one returned before); another delivery unticks 全选/全不选.
    void deliveryList()
    {
        Fixture f;
        f.delivery("XC1", "2030-01-15", "KH01", {{"A1", 6, "Y"}, {"A2", 2, "N"}});
        f.delivery("XC2", "2030-01-15", "KH02", {{"K1", 1, "N"}});
        f.delivery("XC3", "2030-01-15", "KH01", {{"A1", 1, "N"}}, "未审核");
        f.delivery("XC4", "2030-01-14", "KH01", {{"A1", 1, "N"}});
        // Records a return of the whole 6 pieces of A1 from XC1. The picker must still show A1=6:
        // it lists what was delivered and does not deduct earlier returns, unlike the order picker
        // with its open quantities.
        test::seedExec(f.db, "Insert Into SalesBackoutDetailTable (SalesBackoutNo, Itm, ItemNo, SalesNo, SalesBackoutQuantity) "
                  "Values ('ST1', 1, 'A1', 'XC1', 6)");
        TFrmSelectSales p({}, nullptr, &f.db);
        p.show();
        QCOMPARE(p.windowTitle(), QString("销售单资料选择"));
        QCOMPARE(p.dxBarButton1->text(), QString("选    择"));
        QVERIFY(p.AppendButton);
        QCOMPARE(p.AppendButton->text(), QString("追    加"));
        QCOMPARE(p.dxbrbtn1->text() + p.dxbrbtn2->text(), QString("表头设置表身设置"));
        QCOMPARE(Fixture::deliveries(p), QStringList({"XC1", "XC2"}));
        QCOMPARE(Fixture::deliveryLines(p), QStringList({"A1=6", "A2=2"}));
        // Uses click() so that the box goes through the same signals as a user's click; both lines
        // must end up ticked.
        p.CheckBox1->click();
        QVERIFY(p.isTicked(0) && p.isTicked(1));
        // Ticks are tied to the lines on display. Loading XC2 must clear them, or row 0 would
        // carry the tick of XC1's first line over to K1.
        p.DBGridEh1->setCurrentRow(1);
        QCOMPARE(Fixture::deliveryLines(p), QStringList({"K1=1"}));
        QVERIFY(!p.isTicked(0));
        QVERIFY(!p.CheckBox1->isChecked());
    }

    // A preset customer: its audited deliveries of any date.
    void deliveryPresetCustomer()
    {
        Fixture f;
        // The only delivery that meets both conditions is the old one: XC2 is another customer's,
        // and XC3 has the right customer and day but is not audited.
        f.delivery("XC1", "2029-11-01", "KH02", {{"A1", 1, "N"}});
        f.delivery("XC2", "2030-01-15", "KH01", {{"A1", 1, "N"}});
        f.delivery("XC3", "2030-01-15", "KH02", {{"A1", 1, "N"}}, "未审核");
        TFrmSelectSales p("KH02", nullptr, &f.db);
        p.show();
        QCOMPARE(Fixture::deliveries(p), QStringList({"XC1"}));
        QVERIFY(p.checkBox("chk_SalesCustomerNo")->isChecked());
        QCOMPARE(p.partnerBox()->Hint(), QString("KH02"));
    }

    // The special characters must again match only themselves. As a wildcard, F_ would also find
    // FX1 and F1, and R% would find R1 and R2 besides R%3. The person row expects all four
    // deliveries, including XCX6 of 2030-01-10, since its date condition is off.
    void deliveryConditions_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("number with %") << "chk_SalesNo" << "edt_SalesNo" << "%" << QStringList{"XC%9"};
        QTest::newRow("number with '") << "chk_SalesNo" << "edt_SalesNo" << "'" << QStringList{"XC'7"};
        QTest::newRow("invoice with _") << "chk_SalesInvoiceNo" << "edt_SalesInvoiceNo" << "F_"
                                        << QStringList{"XC_8"};
        QTest::newRow("other number") << "chk_SalesOtherNo" << "edt_SalesOtherNo" << "R%" << QStringList{"XC'7"};
        QTest::newRow("customer") << "chk_SalesCustomerNo" << "edt_SalesCustomerNo" << "KH02" << QStringList{"XCX6"};
        QTest::newRow("person") << "chk_SalesPerson" << "edt_SalesPerson" << "E01"
                                << QStringList{"XC%9", "XC'7", "XC_8", "XCX6"};
        QTest::newRow("warehouse") << "chk_SalesWarehouseNo" << "edt_SalesWarehouseNo" << "W2" << QStringList{};
        QTest::newRow("dates") << "chk_DD" << "" << "" << QStringList{"XC%9", "XC'7", "XC_8"};
    }

    void deliveryConditions()
    {
        QFETCH(QString, check);
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Fixture f;
        f.delivery("XC%9", "2030-01-15", "KH01", {{"A1", 1, "N"}}, "已审核", "FX1", "R1");
        f.delivery("XC_8", "2030-01-15", "KH01", {{"A1", 1, "N"}}, "已审核", "F_1", "R2");
        f.delivery("XC'7", "2030-01-15", "KH01", {{"A1", 1, "N"}}, "已审核", "F1", "R%3");
        f.delivery("XCX6", "2030-01-10", "KH02", {{"A1", 1, "N"}});
        TFrmSelectSales p({}, nullptr, &f.db);
        p.show();
        p.checkBox(check)->setChecked(true);
        // Works like the order conditions: a lookup box is left to resolve its number, any other
        // editor just takes the text.
        if (auto *box = qobject_cast<ui::TLookupBox *>(p.editor(editor))) {
            box->setText(text);
            ui::MessageRecorder rec;  // an unknown warehouse is refused with a message
            box->leave();
        } else if (auto *e = qobject_cast<QLineEdit *>(p.editor(editor))) {
            e->setText(text);
        }
        p.query();
        QStringList got = Fixture::deliveries(p);
        got.sort();
        found.sort();
        QCOMPARE(got, found);
    }

    void deliveryRefusals_data()
    {
        QTest::addColumn<int>("deliveries");  // 0 none, 1 one without lines, 2 one with a line
        QTest::addColumn<QString>("message");
        QTest::newRow("no delivery") << 0 << "没有可供选择的单据。";
        QTest::newRow("no lines") << 1 << "没有可供选择的单据明细。";
        QTest::newRow("nothing ticked") << 2 << "没有选择销售出库单明细，您无法进行选择作业。";
    }

    void deliveryRefusals()
    {
        QFETCH(int, deliveries);
        QFETCH(QString, message);
        Fixture f;
        // The list type is written out in both branches because a conditional expression cannot
        // take bare braces. An empty list seeds a master row without lines, which gives a
        // different refusal from having no delivery at all.
        if (deliveries > 0)
            f.delivery("XC1", "2030-01-15", "KH01",
                       deliveries == 2 ? QList<std::tuple<QString, double, QString>>{{"A1", 1, "N"}}
                                       : QList<std::tuple<QString, double, QString>>{});
        TFrmSelectSales p({}, nullptr, &f.db);
        bool applied = false;
        p.setApply([&](const documents::SourcePick &) { return applied = true; });
        p.show();
        // Both buttons must refuse with the same text. A new recorder in each pass makes sure that
        // last() is the message of that pass and not one remaining from the pass before.
        for (bool append : {false, true}) {
            ui::MessageRecorder rec;
            if (append)
                p.appendLines();
            else
                p.selectLines();
            QCOMPARE(rec.last(), message);
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        }
        QVERIFY(!applied);
        QVERIFY(p.isVisible());
    }

    // 追加 hands the ticked lines over as an append and stays open with the
    // ticks cleared; 选择 hands them over as a replacement and closes. A
    // refusal of the form keeps the window open.
    void deliverySelectAndAppend()
    {
        Fixture f;
        f.delivery("XC1", "2030-01-15", "KH01", {{"A1", 6, "Y"}, {"A2", 2, "N"}});
        TFrmSelectSales p({}, nullptr, &f.db);
        QList<documents::SourcePick> picks;
        bool refuse = true;
        p.setApply([&](const documents::SourcePick &pick) {
            // The pick is stored before it is answered, so the refused attempt counts too:
            // picks[0] is the refused append, picks[1] the accepted one and picks[2] the
            // replacement.
            picks << pick;
            return !refuse;
        });
        p.show();
        p.setTicked(1, true);
        p.appendLines();  // refused by the form
        QVERIFY(p.isVisible());
        // A refusal must keep the tick, so the user can try again without selecting the lines
        // anew; the same call repeated below then succeeds and clears it.
        QVERIFY(p.isTicked(1));
        refuse = false;
        p.appendLines();
        QVERIFY(p.isVisible());
        QVERIFY(!p.isTicked(1));
        p.setTicked(0, true);
        p.selectLines();
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QVERIFY(!p.isVisible());
        QCOMPARE(picks.size(), 3);
        QCOMPARE(picks[1].append, true);
        // The pick carries the delivery's master row as source and only the ticked lines. Just row
        // 1 was ticked, so its single line is A2, numbered from 0 within the pick and not by its
        // place in the grid.
        QCOMPARE(picks[1].source.value("SalesNo").toString(), QString("XC1"));
        QCOMPARE(picks[1].source.value("SalesCustomerNo").toString(), QString("KH01"));
        QCOMPARE(picks[1].lines.size(), 1);
        QCOMPARE(picks[1].line(0, "ItemNo").toString(), QString("A2"));
        QCOMPARE(picks[2].append, false);
        // The figures are the stored ones of the delivery line, 6 × 113 = 678 and 6 × 13 = 78. The
        // pick passes them on unchanged; adapting them would be up to the receiving form.
        QCOMPARE(picks[2].line(0, "SalesQuantity").toDouble(), 6.0);
        QCOMPARE(picks[2].line(0, "SalesPrice").toDouble(), 678.0);
        QCOMPARE(picks[2].line(0, "TaxPrice").toDouble(), 78.0);
        QCOMPARE(picks[2].line(0, "SalesFLPrice").toString(), QString("Y"));
    }

    // The return's 选单 (installed for FrmSalesBackout): the picker over the
    // form with its customer preset; 选择 fills the return.
    void installedAsTheReturnsSelect()
    {
        Fixture f;
        // XC1 has the entered customer but an earlier date, XC2 the business date but another
        // customer, so the expected list of XC1 alone depends on the preset being passed on.
        f.delivery("XC1", "2029-12-20", "KH01", {{"A1", 6, "N"}});
        f.delivery("XC2", "2030-01-15", "KH02", {{"A2", 3, "N"}});
        sales::TFrmSalesBackout w(nullptr, &f.db);
        w.resize(1100, 680);
        w.show();
        w.AddButtonClick();
        QVERIFY(w.inEntry());
        // The customer has to be resolved by leave() before the button is triggered, because the
        // picker is preset with the number the box holds at that moment.
        w.DBEditEh1->setText("KH01");
        w.DBEditEh1->leave();
        QCOMPARE(w.DBEditEh1->Hint(), QString("KH01"));
        test::DialogDriver driver;
        QStringList listed;
        driver.onDialog([&](QDialog *d) {
            auto *p = qobject_cast<TFrmSelectSales *>(d);
            QVERIFY(p);
            listed = Fixture::deliveries(*p);
            p->setAllTicks(true);
            p->dxBarButton1->trigger();
        });
        QVERIFY(w.SelectButton->isEnabled());
        w.SelectButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(listed, QStringList({"XC1"}));
        QCOMPARE(w.AGrid->text(0, 1), QString("A1"));
        // Column 10 holds the quantity here as in the delivery grid. number() returns an optional,
        // so an empty cell would differ from a cell holding 0.
        QCOMPARE(w.AGrid->number(0, 10), std::optional<double>(6.0));
        // The column is found by its role and not by a fixed index, so this check survives a
        // change in the return grid's column order.
        QCOMPARE(w.AGrid->text(0, sales::TFrmSalesBackout::column(LineRole::SourceNo)), QString("XC1"));
    }

    // Saves a picture of each picker to be looked at. The test itself only checks that the files
    // could be written, not what they show. One line is ticked in the order picker so that its
    // picture includes a tick.
    void picture()
    {
        Fixture f;
        f.order("SO1", "2030-01-15", "KH01", {{"A1", 10, 4, "Y", "N"}, {"K1", 3, 0}});
        TFrmSelectSalesSpeakfor p({}, nullptr, &f.db);
        p.resize(1000, 600);
        p.show();
        p.setTicked(0, true);
        QVERIFY(p.grab().save(test::picturePath("kelvo_selectsalesspeakfor.png")));
        f.delivery("XC1", "2030-01-15", "KH01", {{"A1", 6, "Y"}, {"A2", 2, "N"}});
        TFrmSelectSales d({}, nullptr, &f.db);
        d.resize(1000, 600);
        d.show();
        QVERIFY(d.grab().save(test::picturePath("kelvo_selectsales.png")));
    }
};

KELVO_TEST_MAIN(TestSelectSalesSpeakfor)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmselectsalesspeakfor.moc"
