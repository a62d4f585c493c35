// KELVO_DB_TEST
// The quotation line picker: the business date's list, conditions matched
// literally, ticks of the quotation shown, its refusals, and what select
// writes into a sales order (a small host of the sales-order kind on the
// document form frame): header, lines as quoted, totals, padding.

#include "platform/session.h"
#include "dialogdriver.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "entry/lineentry.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "sales/frmselectquotation.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using documents::DocumentForm;
using documents::FieldKind;
using documents::FieldSpec;
using sales::TFrmSelectQuotation;

namespace {

// The business date of the tests: the fixture logs its user in on it, and quotations written as
// 2030-01-15 fall on it. The expected lines of selectFillsTheOrder spell the same day out as text,
// so a change here has to be made there and in the seeded rows too.
const QDate kToday(2030, 1, 15);

// A sales order as the picker sees it: the header editors it writes, the
// five totals and a 23-column line grid of the sales-order kind.
std::unique_ptr<DocumentForm> salesOrderHost(db::Database &db)
{
    const DocumentDescription *kind = documentDescription("FrmSalesSpeakfor");
    documents::DocumentFormConfig c;
    auto f = [](const char *name, FieldKind kind) {
        FieldSpec s;
        s.name = QString::fromLatin1(name);
        s.caption = s.name;
        s.kind = kind;
        return s;
    };
    FieldSpec payment = f("Combobox1", FieldKind::Combo);
    payment.comboTable = "PaymentTypeTable";
    payment.comboColumn = "PaymentType";
    c.header = {f("DBEditEh1", FieldKind::Lookup), f("DBEditEh2", FieldKind::Lookup), f("Edit3", FieldKind::Text),
                f("edt_SalesSpeakforContact", FieldKind::Text), f("edt_SalesSpeakforPhone", FieldKind::Text),
                f("edt_SalesSpeakforFax", FieldKind::Text), f("Edit5", FieldKind::Text), payment};
    // Of these five fields, 1, 2 and 3 are wired below as the quantity, amount and tax totals. 6
    // and 7 get no role in the configuration, yet selectFillsTheOrder expects values in them after
    // a pick.
    for (const char *n : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh3", "DBNumberEditEh6",
                          "DBNumberEditEh7"})
        c.bottom << f(n, FieldKind::ReadOnlyNumber);
    documents::DocumentGridSpec g;
    g.lineKind = describedKind("FrmSalesSpeakfor").pickerKind;
    using ui::LineColumn;
    using ui::LineColumnType;
    // The order of these columns is part of the tests. They are expected as the last seven of 23,
    // at indexes 16 to 22: the need date at 16, the rebate mark at 20, ItemInOut at 21 and the
    // note at 22. The joined rows in selectFillsTheOrder and the cell (0, 21) in
    // unknownItemHasNoAssemblyMark are read by these positions.
    g.lines.extraColumns = {
        LineColumn{"SalesSpeakforNeedDate", "答交日期", LineColumnType::Date, 0, true, 90},
        LineColumn{"SalesQuantity", "出库数量", LineColumnType::Number, 2, false, 80},
        LineColumn{"EstItm", "项次", LineColumnType::Text, 0, false, 60},
        LineColumn{"CustomerSpeakforNo", "客户订单", LineColumnType::Text, 0, true, 90},
        LineColumn{"SalesSpeakforFLPrice", "返利", LineColumnType::YesNo, 0, true, 50},
        LineColumn{"ItemInOut", "拆组", LineColumnType::Text, 0, false, 50},
        LineColumn{"SalesSpeakforDetailNote", "备注信息", LineColumnType::Text, 0, true, 120},
    };
    c.grids = {g};
    c.partnerField = "DBEditEh1";
    c.quantityTotalField = "DBNumberEditEh1";
    c.amountTotalField = "DBNumberEditEh2";
    c.taxTotalField = "DBNumberEditEh3";
    // The form gets the address of the caller's database, so the database has to outlive it. In
    // the tests the Fixture is declared before the order, and locals are destroyed in reverse
    // order.
    auto w = std::make_unique<DocumentForm>(*kind, c, nullptr, &db);
    w->lookup("DBEditEh1")->setLookup(ui::TLookupBox::sqlLookup(
        "Select CustomerNo, CustomerName From CustomerTable Where CustomerNo = :A1", "CustomerNo", "CustomerName", &db));
    w->lookup("DBEditEh2")->setLookup(ui::TLookupBox::sqlLookup(
        "Select UserNo, UserName From UserTable Where UserNo = :A1", "UserNo", "UserName", &db));
    return w;
}

// The member order matters: members are initialised from top to bottom, so the reference is bound
// before the user is created with it, and the temporary folder exists when the constructor body
// uses its path. Destruction runs the other way.
class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};
    QTemporaryDir dir;

    Fixture()
    {
        t.installAsAppDb();
        user.logIn(kToday);
        login().ExePath = dir.path() + "/";
        // Fixes the decimals of the login instead of relying on defaults. The expected cells such
        // as 2.00, 95.00 and 100.00 are compared as text and need the two places.
        login().QuantityDecimals = login().PriceDecimals = login().TotalPriceDecimals = login().UnitPriceDecimals = 2;
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
                "('KH01', '东方商行', '客户', '正常'), ('KH02', '南方贸易', '客户/厂商', '正常'), "
                "('GY01', '华东五金', '厂商', '正常')");
        test::seedExec(db, "Insert Into UserTable (UserNo, UserName, EnabledFlag) Values ('E01', '张三', '在职'), "
                "('E02', '李四', '在职')");
        test::seedExec(db, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1), ('转帐', 2)");
        // A1 and K1 differ in ItemInOut, 否 against 是, which the order's lines are expected to show
        // as N and Y. The tests also quote an item ZZ, which is left out here so that the item
        // table has no row for it.
        test::seedExec(db, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemInOut, EnabledFlag) Values "
                "('A1', '螺丝', '个', '否', '正常'), ('K1', '套件', '套', '是', '正常')");
    }
    // A quotation with lines (item, amount, tax, rebate mark).
    void quotation(const QString &no, const QString &date, const QString &customer, const QString &person,
                   const QList<std::tuple<QString, double, double, QString>> &lines, const QString &otherNo = {})
    {
        // The values are bound, so a number such as BJ'7 reaches the table unchanged. Address,
        // contact, phones and payment type are the same for every quotation; selectFillsTheOrder
        // compares the order's header with them.
        test::seedExec(db, "Insert Into QuotationMasterTable (QuotationNo, QuotationDate, QuotationCustomerNo, QuotationPerson, "
                "QuotationOtherNo, QuotationAddress, QuotationContact, QuotationPhone, QuotationFax, "
                "QuotationPaymentType) Values (:n, :d, :c, :p, :o, '北京路1号', '刘小姐', '010-1', '010-2', '转帐')",
                {{"n", no}, {"d", date}, {"c", customer}, {"p", person}, {"o", otherNo}});
        int i = 0;
        for (const auto &[item, amount, tax, mark] : lines) {
            ++i;
            test::seedExec(db, "Insert Into QuotationDetailTable (QuotationNo, Itm, ItemNo, ItemUnit, QuotationQuantity, "
                    "ItemUnitPrice, Discount, Rate, TaxPrice, QuotationPrice, QuotationFLPrice, QuotationDetailNote) "
                    "Values (:n, :i, :it, '个', :q, 10, 95, 13, :t, :a, :m, :nt)",
                    {{"n", no}, {"i", i}, {"it", item}, {"q", i * 2.0}, {"t", tax}, {"a", amount}, {"m", mark},
                     {"nt", "注" + QString::number(i)}});
        }
    }
    static QStringList sources(TFrmSelectQuotation &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            out << p.DBGridEh1->value(r, "QuotationNo").toString();
        return out;
    }
};

}  // namespace

// Every test, and every data row, starts from a new Fixture, so the quotations of one do not show
// in another. Where just the list and its ticks are looked at, the picker stands alone; where
// selecting is tested, an apply function or pickInto() receives the lines.
class TestSelectQuotation : public QObject {
    Q_OBJECT
private slots:
    // The business date's quotations, whatever their customer; the window's words.
    void businessDateList()
    {
        Fixture f;
        // BJ2 is a day early and must be missing; BJ3 belongs to another customer and must be
        // there. The list is compared unsorted, so the order BJ1, BJ3 is checked as well.
        f.quotation("BJ1", "2030-01-15", "KH01", "E01", {{"A1", 10, 1.3, "N"}});
        f.quotation("BJ2", "2030-01-14", "KH01", "E01", {{"A1", 10, 1.3, "N"}});
        f.quotation("BJ3", "2030-01-15", "KH02", "E02", {{"A1", 10, 1.3, "N"}});
        TFrmSelectQuotation p(nullptr, &f.db);
        p.show();
        QCOMPARE(p.windowTitle(), QString("报价单资料选择"));
        QCOMPARE(p.dxBarButton1->text(), QString("选    择"));
        QCOMPARE(p.dxbrbtn1->text() + p.dxbrbtn2->text(), QString("表头设置表身设置"));
        QVERIFY(!p.AppendButton);
        QCOMPARE(Fixture::sources(p), QStringList({"BJ1", "BJ3"}));
        for (const char *e : {"edt_QuotationNo", "edt_QuotationOtherNo", "edt_QuotationCustomerNo"})
            QVERIFY(!p.editor(e)->isEnabled());
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // As a wildcard, % would find all four quotations of conditions(); taken literally it
        // finds the one number that contains it.
        QTest::newRow("number with %") << "chk_QuotationNo" << "edt_QuotationNo" << "%" << QStringList{"BJ%9"};
        // With _ standing for any character, J_ would match all four numbers, since each has a
        // character after its J.
        QTest::newRow("number with _") << "chk_QuotationNo" << "edt_QuotationNo" << "J_" << QStringList{"BJ_8"};
        QTest::newRow("number with '") << "chk_QuotationNo" << "edt_QuotationNo" << "'" << QStringList{"BJ'7"};
        // BJX6 is dated 2030-01-10 and is still expected: once a condition is ticked without the
        // dates, the business date no longer limits the list.
        QTest::newRow("number part") << "chk_QuotationNo" << "edt_QuotationNo" << "BJ"
                                     << QStringList{"BJ%9", "BJ'7", "BJ_8", "BJX6"};
        QTest::newRow("other number") << "chk_QuotationOtherNo" << "edt_QuotationOtherNo" << "P_1"
                                      << QStringList{"BJ_8"};
        QTest::newRow("customer") << "chk_QuotationCustomerNo" << "edt_QuotationCustomerNo" << "KH02"
                                  << QStringList{"BJX6"};
        QTest::newRow("person") << "chk_QuotationPerson" << "edt_QuotationPerson" << "E02" << QStringList{"BJ'7"};
        // The dates row names no editor and leaves the period as the picker opened it. BJX6, five
        // days earlier, drops out.
        QTest::newRow("dates") << "chk_DD" << "" << "" << QStringList{"BJ%9", "BJ'7", "BJ_8"};
    }

    void conditions()
    {
        QFETCH(QString, check);
        QFETCH(QString, editor);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Fixture f;
        f.quotation("BJ%9", "2030-01-15", "KH01", "E01", {{"A1", 1, 0, "N"}}, "PX1");
        f.quotation("BJ_8", "2030-01-15", "KH01", "E01", {{"A1", 1, 0, "N"}}, "P_1");
        f.quotation("BJ'7", "2030-01-15", "KH01", "E02", {{"A1", 1, 0, "N"}});
        f.quotation("BJX6", "2030-01-10", "KH02", "E01", {{"A1", 1, 0, "N"}});
        TFrmSelectQuotation p(nullptr, &f.db);
        p.show();
        p.checkBox(check)->setChecked(true);
        if (auto *box = qobject_cast<ui::TLookupBox *>(p.editor(editor))) {
            box->setText(text);
            box->leave();
        } else if (auto *e = qobject_cast<QLineEdit *>(p.editor(editor))) {
            e->setText(text);
        }
        p.query();
        QStringList got = Fixture::sources(p);
        got.sort();
        found.sort();
        QCOMPARE(got, found);
    }

    // Ticks belong to the quotation shown; 全选/全不选 keeps its state.
    void ticks()
    {
        Fixture f;
        f.quotation("BJ1", "2030-01-15", "KH01", "E01", {{"A1", 10, 1.3, "N"}, {"K1", 20, 2.6, "Y"}});
        f.quotation("BJ2", "2030-01-15", "KH01", "E01", {{"A1", 5, 0.65, "N"}});
        TFrmSelectQuotation p(nullptr, &f.db);
        p.show();
        QCOMPARE(p.lineCount(), 2);
        p.CheckBox1->click();
        QVERIFY(p.isTicked(0) && p.isTicked(1));
        p.DBGridEh1->setCurrentRow(1);
        QCOMPARE(p.lineCount(), 1);
        QVERIFY(!p.isTicked(0));
        // The box stays checked over BJ2 although its line is not ticked, so its state says
        // nothing about the lines; isTicked() has to be asked.
        QVERIFY(p.CheckBox1->isChecked());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("quotations");  // 0 none, 1 one without lines, 2 one with a line
        QTest::addColumn<QString>("message");
        QTest::newRow("no quotation") << 0 << "没有可供选择的报价单资料。";
        QTest::newRow("no lines") << 1 << "没有可供选择的报价单明细资料。";
        QTest::newRow("nothing ticked") << 2 << "没有选择报价单明细，您无法进行选择作业。";
    }

    void refusals()
    {
        QFETCH(int, quotations);
        QFETCH(QString, message);
        Fixture f;
        // Both branches spell out the list type because a braced list cannot stand alone as an
        // operand of the conditional operator. The second one gives a quotation header without
        // lines.
        if (quotations > 0)
            f.quotation("BJ1", "2030-01-15", "KH01", "E01",
                        quotations == 2 ? QList<std::tuple<QString, double, double, QString>>{{"A1", 1, 0, "N"}}
                                        : QList<std::tuple<QString, double, double, QString>>{});
        auto order = salesOrderHost(f.db);
        order->show();
        order->AddButtonClick();
        TFrmSelectQuotation p(nullptr, &f.db);
        bool applied = false;
        p.setApply([&](const documents::SourcePick &) { return applied = true; });
        p.show();
        ui::MessageRecorder rec;
        p.selectLines();
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(!applied);
        QVERIFY(p.isVisible());
    }

    // Select replaces the order's customer, contacts, payment and lines
    // with the quotation's as quoted, sets the totals and pads the lines;
    // the same quotation taken again gives the same lines.
    void selectFillsTheOrder()
    {
        Fixture f;
        // Sets five default rows for U1. Two lines are picked, so three empty rows have to be
        // added.
        test::seedExec(f.db, "Insert Into SpeakforSalesSetTable (UserNo, DefaultRowCount) Values ('U1', 5)");
        f.quotation("BJ1", "2030-01-15", "KH02", "E01",
                    {{"A1", 100, 13, "Y"}, {"K1", 50, 6.5, "N"}, {"ZZ", 30, 0, "N"}});
        for (int round = 0; round < 2; ++round) {
            auto order = salesOrderHost(f.db);
            order->show();
            order->AddButtonClick();
            // The person and Edit5 are filled before the pick to show that it leaves them alone:
            // the quotation's person is E01, and E02 has to remain.
            order->lookup("DBEditEh2")->setRecord("E02", "李四");
            order->lineEdit("Edit5")->setText("留着");
            order->AGrid->commitCell(0, 1, "A1");  // replaced by the pick
            TFrmSelectQuotation p(order.get(), &f.db);
            p.setApply([&order](const documents::SourcePick &pick) {
                return TFrmSelectQuotation::applyPick(*order, pick);
            });
            p.show();
            p.setTicked(0, true);
            p.setTicked(1, true);
            p.selectLines();
            QCOMPARE(p.result(), int(QDialog::Accepted));
            QCOMPARE(order->lookup("DBEditEh1")->Hint(), QString("KH02"));
            QCOMPARE(order->lookup("DBEditEh1")->text(), QString("南方贸易"));
            QCOMPARE(order->lineEdit("Edit3")->text(), QString("北京路1号"));
            QCOMPARE(order->lineEdit("edt_SalesSpeakforContact")->text(), QString("刘小姐"));
            QCOMPARE(order->lineEdit("edt_SalesSpeakforPhone")->text(), QString("010-1"));
            QCOMPARE(order->lineEdit("edt_SalesSpeakforFax")->text(), QString("010-2"));
            QCOMPARE(order->combo("Combobox1")->currentText(), QString("转帐"));
            QCOMPARE(order->lookup("DBEditEh2")->Hint(), QString("E02"));  // kept
            QCOMPARE(order->lineEdit("Edit5")->text(), QString("留着"));
            ui::LineGrid *g = order->AGrid;
            QCOMPARE(g->rowCount(), 5);
            QStringList rows;
            for (int r = 0; r < 3; ++r) {
                QStringList cells;
                for (int c = 0; c < g->columnCount(); ++c)
                    cells << g->text(r, c);
                rows << cells.join('|');
            }
            // One string per row over all 23 columns, so a value in a wrong column shows. The item
            // name and the Y or N in column 21 belong to ItemTable; the seeded quotation lines
            // carry neither. The third row is padding: its number followed by 22 separators, that
            // is 22 empty cells.
            QCOMPARE(rows, QStringList({"1|A1|螺丝|||||||个|2.00|10.00|95.00|13.00|13.00|100.00|2030-01-15|0.00|||Y|N|注1",
                                        "2|K1|套件|||||||个|4.00|10.00|95.00|13.00|6.50|50.00|2030-01-15|0.00|||N|Y|注2",
                                        "3" + QString(22, '|')}));
            // Worked from the two ticked lines: quantity 2 + 4 = 6, amount 100 + 50 = 150, tax 13
            // + 6.5 = 19.5. Field 6 is the amount less the tax, 150 - 19.5 = 130.5, and field 7
            // holds 100, the amount of the line marked Y. The unticked ZZ with its 30 enters none
            // of them.
            QCOMPARE(order->number("DBNumberEditEh1"), 6.0);
            QCOMPARE(order->number("DBNumberEditEh2"), 150.0);
            QCOMPARE(order->number("DBNumberEditEh3"), 19.5);
            QCOMPARE(order->number("DBNumberEditEh6"), 130.5);
            QCOMPARE(order->number("DBNumberEditEh7"), 100.0);
        }
        // The quotation is not marked: it is offered again, unchanged.
        QCOMPARE(f.db.scalar("Select Count(*) From QuotationDetailTable Where QuotationNo = 'BJ1'").toInt(), 3);
    }

    // An item that is not in the item table leaves 拆组 empty.
    void unknownItemHasNoAssemblyMark()
    {
        Fixture f;
        f.quotation("BJ1", "2030-01-15", "KH01", "E01", {{"ZZ", 30, 0, "N"}});
        auto order = salesOrderHost(f.db);
        order->show();
        order->AddButtonClick();
        TFrmSelectQuotation p(order.get(), &f.db);
        p.setApply([&order](const documents::SourcePick &pick) { return TFrmSelectQuotation::applyPick(*order, pick); });
        p.show();
        p.setAllTicks(true);
        p.selectLines();
        QCOMPARE(order->AGrid->text(0, 1), QString("ZZ"));
        QCOMPARE(order->AGrid->text(0, 21), QString());
        // No default row count is stored for the user here, so the single line is not padded.
        QCOMPARE(order->AGrid->rowCount(), 1);
    }

    // The sales order's 选单: the picker shown modally over the order.
    void pickIntoTheOrder()
    {
        Fixture f;
        f.quotation("BJ1", "2030-01-15", "KH01", "E01", {{"A1", 100, 13, "Y"}});
        auto order = salesOrderHost(f.db);
        order->show();
        order->AddButtonClick();
        test::DialogDriver driver;
        // The handler is registered first because pickInto() runs the dialog modally and returns
        // after it closes. A failed QVERIFY inside leaves just the lambda, so the checks after
        // pickInto() are what confirm the outcome.
        driver.onDialog([](QDialog *d) {
            auto *p = qobject_cast<TFrmSelectQuotation *>(d);
            QVERIFY(p);
            p->setAllTicks(true);
            p->selectLines();
        });
        QVERIFY(TFrmSelectQuotation::pickInto(*order));
        QVERIFY(driver.done());
        QCOMPARE(order->AGrid->text(0, 1), QString("A1"));
        QCOMPARE(order->lookup("DBEditEh1")->Hint(), QString("KH01"));
    }

    void picture()
    {
        Fixture f;
        f.quotation("BJ300100001", "2030-01-15", "KH01", "E01", {{"A1", 100, 13, "Y"}, {"K1", 50, 6.5, "N"}}, "HT-1");
        f.quotation("BJ300100002", "2030-01-15", "KH02", "E02", {{"A1", 20, 2.6, "N"}});
        TFrmSelectQuotation p(nullptr, &f.db);
        p.resize(1000, 600);
        p.show();
        p.setTicked(0, true);
        QApplication::processEvents();
        const QImage img = p.grab().toImage();
        QVERIFY(!img.isNull());
        // Without KELVO_PICTURE_DIR the test just checks that the picker can be drawn. With it,
        // the file name carries the database kind, so runs on the two databases do not overwrite
        // each other.
        const QString folder = qEnvironmentVariable("KELVO_PICTURE_DIR");
        if (!folder.isEmpty())
            QVERIFY(img.save(folder + "/frmselectquotation_" + (f.db.isSqlite() ? "sqlite" : "pg") + ".png"));
    }
};

KELVO_TEST_MAIN(TestSelectQuotation)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_selectquotation.moc"
