// KELVO_DB_TEST
// Line entry into document grids: what a line of each kind gets from an
// item (units, prices per source, discount, tax rate, tax and amount, the
// kinds' own columns), the target row, duplicates; the multi-select item
// picker (search fields, tree, ticks, 选择, sorting, settings) and the
// barcode dialog (number before barcode, shared barcodes, disabled items,
// continuous scanning, the quantity reaching the price policy).

#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "entry/frmscanbarcode.h"
#include "entry/frmselectitem2.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "masterdata/frmiteminout.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;
using namespace kelvo::entry;

// The item picker's kind of a described document kind, and of the assembly's parts.
int pickerKindOf(const char *form) { return describedKind(QString::fromLatin1(form)).pickerKind; }
// Resolved from the descriptor at run time, so TestHost and the assembly checks follow the
// described kind and not a number fixed here.
int partsKind() { return secondGridKind(describedKind(QStringLiteral("FrmInOutStocks"))); }

namespace {

// A document screen reduced to what the line writers use: a grid of the
// document columns (AGrid; AGrid2 for the assembly's outgoing lines) and a
// header, recording every linesChanged.
class TestHost : public LineEntryHost {
public:
    // Builds both grids with the same 24 columns, so one cell index means the same thing whichever
    // grid a line lands in. Column 0 belongs to the grid, the nine named columns are 1 to 9, and
    // V10 to V23 sit at the index in their name.
    TestHost()
    {
        QList<ui::LineColumn> cols;  // column 0, the row numbers, is the grid's own
        const char *names[] = {"ItemNo",  "ItemName", "ItemSpec", "ItemColor", "ItemLogo", "ItemMaterial",
                               "ItemDefine1", "ItemDefine2", "ItemUnit"};
        for (const char *n : names)
            cols << ui::LineColumn{n, n};
        // Columns 10 to 15 are numeric with two decimals, which is why the expected cells read
        // 1.00 or 91.80. From 16 on the columns hold plain text such as dates and Y/N flags.
        for (int c = 10; c <= 15; ++c)
            cols << ui::LineColumn{QString("V%1").arg(c), QString("V%1").arg(c), ui::LineColumnType::Number, 2};
        for (int c = 16; c <= 23; ++c)
            cols << ui::LineColumn{QString("V%1").arg(c), QString("V%1").arg(c)};
        for (ui::LineGrid *g : {&grid, &grid2}) {
            // The columns have to exist before the rows are made. With a minimum of three, a
            // cleared grid still shows three empty rows, and the row counts and "-,-,-" patterns
            // in the tests build on that.
            g->setColumns(cols);
            g->setMinimumRows(3);
            g->clearRows();
        }
    }
    // Only the parts kind is routed to grid2. Every other kind, an unknown one included, gets the
    // first grid, so a line sent to the wrong place shows up as text in the other grid.
    ui::LineGrid *lineGrid(int kind) override { return kind == partsKind() ? &grid2 : &grid; }
    QString partnerNo() const override { return partner; }
    // The two warehouses hold different stock of A01 (10 at W1, 4 at W2), so a book quantity of 10
    // in a stock count shows that the kind's own warehouse was asked.
    QString warehouseNo(int kind) const override { return kind == partsKind() ? QString("W2") : QString("W1"); }
    QDate documentDate() const override { return date; }
    double defaultDiscount() const override { return discount; }
    double partnerTax() const override { return tax; }
    // Only records the kind. The size of the list tells how many lines were reported, and its
    // contents tell for which kind.
    void linesChanged(int kind) override { changed << kind; }

    // Columns from..to of a row joined by '|'.
    QString row(int r, int from = 1, int to = 23, ui::LineGrid *g = nullptr) const
    {
        const ui::LineGrid *grd = g ? g : &grid;
        QStringList out;
        for (int c = from; c <= to; ++c)
            out << grd->text(r, c);
        return out.join('|');
    }
    // Covers every row, the empty ones too, so a test sees gaps and the length of the grid as well
    // as the item numbers.
    QStringList itemColumn() const
    {
        QStringList out;
        for (int r = 0; r < grid.rowCount(); ++r)
            out << grid.text(r, 1);
        return out;
    }

    ui::LineGrid grid, grid2;
    // S1 is the customer and supplier in the seeded tables. Clearing it, as priceSources does,
    // leaves the price policy without a partner to look up.
    QString partner = "S1";
    // Deliberately different from the business date of 2030-01-20 set in init, so that a need date
    // in column 16 shows which of the two it came from.
    QDate date{2030, 1, 15};
    // Neither value occurs elsewhere in the seed: the customer's stored discount is 80 and the
    // configured tax rates are 17 and 13. A written 90, 80, 5, 17 or 13 therefore names its
    // source.
    double discount = 90, tax = 5;
    QList<int> changed;
};

// Reads the item afresh from the table by its exact number. An unknown number gives a
// default-constructed source and no failure, so a typing error in a test shows up only in the
// compared cells.
ItemLineSource itemSource(db::Database &db, const QString &no)
{
    QSqlQuery q = db.exec("Select * From ItemTable Where ItemNo = :A1", {{"A1", no}});
    return q.next() ? ItemLineSource::fromRecord(q.record()) : ItemLineSource{};
}

// Item numbers in the order of the grid's rows, so comparing the result checks the sorting as well
// as the selection.
QStringList listed(ui::DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->value(r, "ItemNo").toString();
    return out;
}

void pressEnter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }

}  // namespace

// Qt Test calls init and cleanup around every test function and also around every data row. Each
// case thus starts with a new database, a reset login state and an empty message list, and no test
// may count on what an earlier one left behind.
class TstLineEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanKinds();
    void duplicateTexts_data();
    void duplicateTexts();
    void lineOfEachKind_data();
    void lineOfEachKind();
    void targetRow_data();
    void targetRow();
    void duplicates_data();
    void duplicates();
    void priceSources_data();
    void priceSources();
    void keptDiscountAndStockCountDifference();

    void pickerSearchFields_data();
    void pickerSearchFields();
    void pickerTreeAndStoppedItems();
    void pickerTickAllSelectsInListOrder();
    void pickerRefusals();
    void pickerDuplicatesStillClose();
    void pickerSortAndSettings();
    void pickerDetails();
    void billOfMaterialsUsesThePicker();

    void scanNumberBeforeBarcode();
    void scanSharedBarcodeAsks();
    void scanRefusals();
    void scanContinuousOnAndOff();
    void scanStockCountAndDuplicates();

    void renderWindows();

private:
    // Usable only between init and cleanup, since the database is created and dropped there.
    db::Database &db() { return t->db(); }
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<ui::MessageRecorder> msgs;
    // Lives as long as the test object, unlike the database. The settings file inside it would
    // survive from one test to the next, so init deletes it.
    QTemporaryDir dir;
};

// When initTestCase fails, Qt Test runs none of the test functions, so the others can rely on the
// folder without checking it again.
void TstLineEntry::initTestCase() { QVERIFY(dir.isValid()); }

void TstLineEntry::init()
{
    t = std::make_unique<test::TestDatabase>();
    // Code that takes the application's database and not one passed as an argument, such as the
    // dialogs built only from a host and a kind, has to see this same database.
    t->installAsAppDb();
    auto &d = db();
    // Gives each column of ItemTableView that has no field description yet a row with the column
    // name as its caption. Columns already described are skipped, so their real captions, such as
    // those of the search fields, stay.
    for (const QString &c : d.columns("ItemTableView"))
        if (!d.scalar("Select 1 From DBFieldTable Where FieldNo=:A1", {{"A1", c}}).isValid())
            test::seedExec(d, "Insert Into DBFieldTable (FieldNo, FieldChineseName, FieldType) Values (:A1, :A1, 'string')",
                   {{"A1", c}});
    // T1A lies below T1, so listing T1 has to bring in A03 of the subtype, while T2 stands on its
    // own.
    test::seedExec(d, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values "
           "('T1', '饮料', ''), ('T1A', '果汁', 'T1'), ('T2', '食品', '')");
    // A02's barcode is A01's number and A01's second barcode A02's number;
    // A03 and A04 share a barcode; A05 is stopped.
    test::seedExec(d, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemSpec, ItemQuick, ItemUnit, ItemUnit1, "
           "ItemUnitRelation, ItemStockinUnit, ItemSalesUnit, ItemBarCode, ItemBarCode1, ItemInPrice, ItemOutPrice, "
           "ItemUnitPrice, ItemInOut, EnabledFlag) Values "
           "('T1', 'A01', '橙汁', '1L', 'CZ', '个', '箱', 12, '副单位', '主单位', '690001', 'A02', 50, 10, 3.5, '是', '正常'), "
           "('T1', 'A02', '苹果汁', '1L', 'PGZ', '个', '箱', 12, '主单位', '副单位', 'A01', '', 6, 8, 2, '否', '正常'), "
           "('T1A', 'A03', '葡萄汁 100%', '2L', 'PTZ', '瓶', '', 0, '主单位', '主单位', '777', '', 7, 9, 4, '否', '正常'), "
           "('T2', 'A04', '饼干', '', 'BG', '包', '', 0, '主单位', '主单位', '', '777', 3, 5, 1, '否', '正常'), "
           "('T2', 'A05', '旧饼干', '', 'JBG', '包', '', 0, '主单位', '主单位', '555', '', 3, 5, 1, '否', '停用'), "
           "('T2', 'A06', '面包', '', 'MB', '个', '', 0, '主单位', '主单位', '', '', 4, 6, 2, '否', '正常')");
    // The discount of 80 differs from the host's 90. Only the case with CustomerDiscount switched
    // on expects to see it.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, CustomerDiscount, EnabledFlag) Values "
           "('S1', '甲厂商', '客户/厂商', 80, '正常')");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A01', 10), ('W2', 'A01', 4)");
    // Price policies with a quantity break at 2 (purchase and sales), and a partner's own item number.
    test::seedExec(d, "Insert Into PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate, CustomerItemNo) "
           "Values ('S1', '进价', 'A01', '箱', 0, 48, '2020-01-01', 'S-100%'), "
           "('S1', '进价', 'A01', '箱', 2, 45, '2020-01-01', ''), "
           "('S1', '售价', 'A01', '个', 0, 12, '2020-01-01', ''), "
           "('S1', '售价', 'A01', '个', 2, 11, '2020-01-01', ''), "
           "('S1', '售价', 'A04', '包', 0, 5, '2020-01-01', 'S-1000')");

    // The logged-in user exists: a grid's first layout is stored for him
    // only then.
    test::grantAllRights(d, "U1");
    // The login state is one shared object, so it is reset first and then only the options these
    // tests need are set. Options not named here, among them ExistItem and StockinUnitPrice, keep
    // their reset value until a test switches them on.
    LoginState &l = login();
    l.reset();
    // The settings file is looked up below this path, and the tests open it through the same value
    // to check what a dialog saved.
    l.ExePath = dir.path() + "/";
    // Without this, the check boxes and search field saved by one dialog test would become the
    // starting state of the next.
    QFile::remove(dir.filePath("kelvojxc.ini"));
    l.CurrentUserNo = "U1";
    // Need dates on order lines come from here: the expected cells show 2030-01-20, not the
    // document's 2030-01-15.
    l.BusinessDate = QDate(2030, 1, 20);
    l.QuantityDecimals = 2;
    l.UnitPriceDecimals = 2;
    l.PriceDecimals = 2;
    l.TotalPriceDecimals = 2;
    l.StockinTaxRate = 17;
    // Sales prices contain their tax while purchase prices have it added, so the two groups of
    // kinds compute tax and amount differently from the same discount.
    l.SalesStockinTax = true;
    l.SalesStockinTaxRate = 13;
    l.SalesUnitPrice1 = true;  // the sales price: ItemOutPrice
    l.CostType = 3;            // the cost price: the item's fixed cost
    // Collects the messages, so that tests can compare their texts and no message box waits for a
    // click.
    msgs = std::make_unique<ui::MessageRecorder>();
}

// Takes things down in the reverse order of init, so the database goes last, after the messages
// and the login state.
void TstLineEntry::cleanup()
{
    msgs.reset();
    login().reset();
    t.reset();
}

// ---------------------------------------------------------------- line entry

void TstLineEntry::scanKinds()
{
    const QStringList names{"Speakfor", "Stockin",  "Backout",  "Quotation",  "SalesSpeakfor", "Sales",
                            "SalesBackout", "InStocks", "OutStocks", "MoveStocks", "CheckStocks"};
    // The kind is the position in this list counted from 1, so the order of the names matters:
    // "Speakfor" is 1 and "CheckStocks" is 11.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(lineKindOfScanKind(names[i]), i + 1);
    // The names are case-sensitive, and the assembly and the bill of materials have no scanner
    // kind. 0 stands for all of these, and the barcode dialog then adds no line.
    for (const char *other : {"stockin", "Cost", "ItemInOut", "", "InOutStocks"})
        QCOMPARE(lineKindOfScanKind(other), 0);
}

void TstLineEntry::duplicateTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("scanner");
    QTest::addColumn<QString>("text");
    // The endings differ in wording (选取 or 选择) and in the width of the exclamation mark, and the
    // comparison is exact, so these strings must not be made uniform. Only a delivery has separate
    // texts for picker and scanner in these rows.
    const QString h = "商品【A01】已存在单据明细中";
    QTest::newRow("order") << 1 << false << h + "，此商品选取将被忽略!";
    QTest::newRow("receipt") << 2 << true << h + "，此商品选取将被忽略!";
    QTest::newRow("return") << 3 << false << h + "，此商品选择将被忽略！";
    QTest::newRow("delivery picker") << 6 << false << h + "，此商品选择将被忽略！";
    QTest::newRow("delivery scanner") << 6 << true << h + "！";
    QTest::newRow("sales return scanner") << 7 << true << h + "，此商品选择将被忽略！";
    QTest::newRow("stock count") << 11 << true << h + "，此商品选择将被忽略!";
    QTest::newRow("bill") << 15 << false << h + "，此商品选择将被忽略!";
}

void TstLineEntry::duplicateTexts()
{
    QFETCH(int, kind);
    QFETCH(bool, scanner);
    QFETCH(QString, text);
    QCOMPARE(duplicateItemMessage(kind, "A01", scanner), text);
}

void TstLineEntry::lineOfEachKind_data()
{
    // A01: purchase unit 箱 (12 个), sales unit 个; ItemInPrice 50 and
    // ItemOutPrice 10 a 个 (600 and 120 a 箱), fixed cost 3.5, assembled
    // (ItemInOut 是); 10 in stock at W1.
    // The host: discount 90, partner tax 5. Purchase prices exclude tax
    // (17%), sales prices include it (13%). Columns 9 to 16, 21 and 23.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<int>("entryColumn");
    // One 箱 costs 12 x 50 = 600. Less the discount, 600 x 90% = 540, and tax comes on top: 540 x
    // 17% = 91.80, which makes an amount of 631.80.
    const QString purchase = "箱|1.00|600.00|90.00|17.00|91.80|631.80";
    // Here the price contains the tax, so the amount is simply 10 x 90% = 9.00 and the tax is
    // taken out of it: 9 - 9 / 1.13 = 1.0354, rounded to 1.04.
    const QString sales = "个|1.00|10.00|90.00|13.00|1.04|9.00";
    // Stock kinds have no discount or tax. Column 11 is the fixed cost of 3.50 and column 12
    // already the amount, 1 x 3.50, so columns 12 to 15 mean something else here than on purchase
    // and sales lines.
    const QString stock = "个|1.00|3.50|3.50||||";
    QTest::newRow("1 purchase order") << 1 << purchase + "|2030-01-20||" << 10;
    QTest::newRow("2 receipt") << 2 << purchase + "|||" << 10;
    QTest::newRow("3 purchase return") << 3 << purchase + "|||" << 10;
    QTest::newRow("4 quotation") << 4 << sales + "|||" << 10;
    QTest::newRow("5 sales order") << 5 << sales + "|2030-01-20|Y|" << 10;
    QTest::newRow("6 delivery") << 6 << sales + "|||Y" << 10;
    QTest::newRow("7 sales return") << 7 << sales + "|||" << 10;
    QTest::newRow("8 stock-in") << 8 << stock + "||" << 10;
    QTest::newRow("9 stock-out") << 9 << stock + "||" << 10;
    QTest::newRow("10 transfer") << 10 << stock + "||" << 10;
    // Column 10 is the stock on hand, 10 at W1, and the counted quantity in column 11 stays empty
    // for the user. That is why the cursor goes to column 11 and not to 10.
    QTest::newRow("11 stock count") << 11 << "个|10.00|||3.50|||||" << 11;
    // A cost adjustment gets the unit and nothing else; not even the quantity of 1 passed in is
    // written.
    QTest::newRow("12 cost adjustment") << 12 << "个|||||||||" << 10;
    QTest::newRow("13 assembly in") << 13 << stock + "||" << 10;
    // A part's price starts at 0.00 and does not take the fixed cost of 3.50 that the stock kinds
    // use.
    QTest::newRow("15 bill of materials") << 15 << "个|1.00|0.00|0.00||||||" << 10;
}

void TstLineEntry::lineOfEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, cells);
    QFETCH(int, entryColumn);
    TestHost h;
    // Scanner off and a quantity of 1 is what a line from the picker looks like. A01 is bought by
    // the 箱 and sold by the 个, so column 9 also shows whether the kind took the right unit.
    QCOMPARE(appendItemLine(db(), h, kind, itemSource(db(), "A01"), 1, false), LineAppend::Added);
    QCOMPARE(h.row(0, 1, 8), QString("A01|橙汁|1L|||||"));
    // Columns 17 to 20 and 22 are left out of the comparison; a change there would go unnoticed by
    // this test.
    QCOMPARE(h.row(0, 9, 16) + "|" + h.grid.text(0, 21) + "|" + h.grid.text(0, 23), cells);
    QCOMPARE(h.grid.currentLine(), 0);
    QCOMPARE(h.grid.currentColumn(), entryColumn);
    QCOMPARE(h.changed, QList<int>{kind});
    // Every kind in the table writes to the first grid only; the second one has to stay empty.
    QCOMPARE(h.grid2.text(0, 1), QString());
}

void TstLineEntry::targetRow_data()
{
    // The grid before (item numbers of its rows, '-' empty), the current
    // row, and the item numbers after two appends.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("after");
    // The search for a free row starts at the current row and goes down, and the second append
    // starts from the line the first one wrote. In the last case A02 takes row 0, X in row 1 is
    // passed over and A06 lands in row 2.
    QTest::newRow("empty grid") << "-,-,-" << 0 << "A02,A06,-";
    QTest::newRow("below a filled row") << "X,-,-" << 0 << "X,A02,A06";
    QTest::newRow("grows at the end") << "X,Y,Z" << 1 << "X,Y,Z,A02,A06";
    QTest::newRow("empty rows above the cursor stay") << "-,X,-" << 1 << "-,X,A02,A06";
    QTest::newRow("skips filled rows below") << "-,X,-,Y" << 0 << "A02,X,A06,Y";
}

void TstLineEntry::targetRow()
{
    QFETCH(QString, before);
    QFETCH(int, current);
    QFETCH(QString, after);
    TestHost h;
    const QStringList b = before.split(',');
    // The host starts with three rows and the last case needs four, so the grid has to grow before
    // its cells are set.
    h.grid.ensureRows(b.size());
    for (int r = 0; r < b.size(); ++r)
        h.grid.setText(r, 1, b[r] == "-" ? QString() : b[r]);
    h.grid.moveToCell(current, 1);
    for (const char *no : {"A02", "A06"})
        QCOMPARE(appendItemLine(db(), h, pickerKindOf("FrmStockin"), itemSource(db(), no), 1, false), LineAppend::Added);
    // Puts '-' into each empty field of the joined list so it can be compared with the table:
    // "A02,A06," becomes "A02,A06,-".
    QCOMPARE(h.itemColumn().join(',').replace(QRegularExpression("(^|,)(?=,|$)"), "\\1-"), after);
    QCOMPARE(h.changed.size(), 2);
    // The row numbers follow the rows.
    for (int r = 0; r < h.grid.rowCount(); ++r)
        QCOMPARE(h.grid.text(r, 0), QString::number(r + 1));
}

void TstLineEntry::duplicates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("existItem");
    QTest::addColumn<bool>("refused");
    QTest::newRow("receipt, ExistItem off") << 2 << false << false;
    QTest::newRow("receipt, ExistItem on") << 2 << true << true;
    QTest::newRow("delivery, ExistItem on") << 6 << true << true;
    // A stock count may hold an item only once, because a second line would compare another
    // counted quantity with the same stock. ExistItem has no say in it.
    QTest::newRow("stock count always") << 11 << false << true;
    QTest::newRow("bill, ExistItem off") << 15 << false << false;
}

void TstLineEntry::duplicates()
{
    QFETCH(int, kind);
    QFETCH(bool, existItem);
    QFETCH(bool, refused);
    login().ExistItem = existItem;
    TestHost h;
    // The first line always goes in. The lower-case copy takes row 1, so the repeated A01 either
    // lands in row 2 or leaves that row empty.
    QCOMPARE(appendItemLine(db(), h, kind, itemSource(db(), "A01"), 1, false), LineAppend::Added);
    const QString first = h.row(0, 0, 23);
    const int rows = h.grid.rowCount();
    // The same number in another case is another item's text: not a duplicate.
    ItemLineSource lower = itemSource(db(), "A01");
    lower.ItemNo = "a01";
    QCOMPARE(appendItemLine(db(), h, kind, lower, 1, false), LineAppend::Added);
    QCOMPARE(appendItemLine(db(), h, kind, itemSource(db(), "A01"), 1, true),
             refused ? LineAppend::Duplicate : LineAppend::Added);
    QCOMPARE(h.grid.text(2, 1), refused ? QString() : QString("A01"));
    QCOMPARE(h.row(0, 0, 23), first);
    // Three appends fit into the three starting rows, so the count stays the same in both
    // outcomes, and a refusal must not add a row either.
    QCOMPARE(h.grid.rowCount(), rows);
    // A refused line is not reported: two changes when the repeat is turned away, three when it is
    // accepted.
    QCOMPARE(h.changed.size(), refused ? 2 : 3);
}

void TstLineEntry::priceSources_data()
{
    // The option switched on, the kind, the quantity and whether it is the
    // scanner's (which passes its quantity to the price policy); the unit
    // price, discount and tax rate written.
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("scanner");
    QTest::addColumn<QString>("cells");
    QTest::newRow("purchase: ItemInPrice, per 箱") << "" << 2 << 2.5 << true << "600.00|90.00|17.00";
    // The policy has 48 from quantity 0 and 45 from quantity 2. A quantity of 1 gets 48.00, a
    // scanned 2.5 is past the break and gets 45.00, and with sales a scanned 2 exactly meets the
    // break and gets 11.00.
    QTest::newRow("purchase policy, picker quantity 1") << "StockinUnitPrice" << 2 << 1.0 << false << "48.00|90.00|17.00";
    QTest::newRow("purchase policy, scanned 2.5") << "StockinUnitPrice" << 1 << 2.5 << true << "45.00|90.00|17.00";
    // With the policy switched on and no supplier the price is 0.00; it does not fall back to the
    // item's own 600.00.
    QTest::newRow("purchase policy, no supplier") << "StockinUnitPrice,NoPartner" << 2 << 1.0 << false
                                                  << "0.00|90.00|17.00";
    QTest::newRow("supplier's tax rate") << "StockinCustomerTax" << 3 << 1.0 << false << "600.00|90.00|5.00";
    QTest::newRow("sales policy, scanned 2") << "SalesUnitPrice" << 6 << 2.0 << true << "11.00|90.00|13.00";
    QTest::newRow("sales policy, picker") << "SalesUnitPrice" << 4 << 1.0 << false << "12.00|90.00|13.00";
    // The two options work independently of the price: it stays 10.00 while the discount comes
    // from the customer's record (80) and the tax rate from the host (5).
    QTest::newRow("customer discount and tax") << "CustomerDiscount,SalesCustomerTax" << 7 << 1.0 << false
                                               << "10.00|80.00|5.00";
}

void TstLineEntry::priceSources()
{
    QFETCH(QString, option);
    QFETCH(int, kind);
    QFETCH(double, quantity);
    QFETCH(bool, scanner);
    QFETCH(QString, cells);
    LoginState &l = login();
    TestHost h;
    for (const QString &o : option.split(',', Qt::SkipEmptyParts)) {
        // init switches SalesUnitPrice1 on, so the sales policy case also turns that off and
        // leaves a single price source. "NoPartner" is no login option; it empties the host's
        // partner.
        if (o == "StockinUnitPrice")
            l.StockinUnitPrice = true;
        else if (o == "StockinCustomerTax")
            l.StockinCustomerTax = true;
        else if (o == "SalesUnitPrice")
            l.SalesUnitPrice = true, l.SalesUnitPrice1 = false;
        else if (o == "CustomerDiscount")
            l.CustomerDiscount = true;
        else if (o == "SalesCustomerTax")
            l.SalesCustomerTax = true;
        else if (o == "NoPartner")
            h.partner.clear();
    }
    QCOMPARE(appendItemLine(db(), h, kind, itemSource(db(), "A01"), quantity, scanner), LineAppend::Added);
    QCOMPARE(h.row(0, 10, 13), h.grid.formatNumber(10, quantity) + "|" + cells);
    // Checks the stored number beside its text, so a quantity such as 2.5 is known to be kept as a
    // value and not just displayed.
    QCOMPARE(h.grid.number(0, 10).value(), quantity);
}

void TstLineEntry::keptDiscountAndStockCountDifference()
{
    // Typed item numbers keep a discount that is not 0.
    TestHost h;
    // fillItemLine writes to the row it is given and does not look for a free one, so the typed
    // discount can be prepared in that row first.
    h.grid.setText(0, 12, "80.00");
    LineFill keep;
    keep.keepNonZeroDiscount = true;
    fillItemLine(db(), h, pickerKindOf("FrmStockin"), 0, itemSource(db(), "A01"), keep);
    // The kept discount is also the one calculated with: 600 x 80% = 480, tax 81.60, amount
    // 561.60. A discount of "0" counts as not typed and is replaced by the default 90.
    QCOMPARE(h.row(0, 10, 15), QString("1.00|600.00|80.00|17.00|81.60|561.60"));
    h.grid.setText(1, 12, "0");
    fillItemLine(db(), h, pickerKindOf("FrmStockin"), 1, itemSource(db(), "A01"), keep);
    QCOMPARE(h.grid.text(1, 12), QString("90.00"));
    QVERIFY(h.changed.isEmpty());  // totals are the caller's business

    // A counted 7 against 10 in stock at a cost of 3.5.
    TestHost c;
    QCOMPARE(appendItemLine(db(), c, pickerKindOf("FrmCheckStocks"), itemSource(db(), "A01"), 7, true), LineAppend::Added);
    // A scanned quantity is the count itself, so the line is complete at once: 7 - 10 = -3.00, and
    // -3 x 3.50 = -10.50. The cursor stays in column 1, ready for the next item.
    QCOMPARE(c.row(0, 10, 14), QString("10.00|7.00|-3.00|3.50|-10.50"));
    QCOMPARE(c.grid.currentColumn(), 1);
    // The outgoing lines of an assembly go to the second grid.
    TestHost a;
    QCOMPARE(appendItemLine(db(), a, partsKind(), itemSource(db(), "A02"), 3, false), LineAppend::Added);
    // The parts use the stock layout: main unit 个, quantity 3 at the fixed cost of 2.00, amount
    // 6.00 in column 12.
    QCOMPARE(a.row(0, 1, 12, &a.grid2), QString("A02|苹果汁|1L||||||个|3.00|2.00|6.00"));
    QCOMPARE(a.grid.text(0, 1), QString());
    // An unknown kind is turned away before anything is reported, so the only change recorded is
    // that of the parts line.
    QCOMPARE(appendItemLine(db(), a, 99, itemSource(db(), "A02"), 1, false), LineAppend::UnknownKind);
    QCOMPARE(a.changed, QList<int>{partsKind()});
}

// ---------------------------------------------------------------- the picker

void TstLineEntry::pickerSearchFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("items");
    // The field numbers are positions in the picker's search box. A search covers all types,
    // whatever the tree shows: the picker opens on T1, yet A04 and A06 are found.
    QTest::newRow("type") << 0 << "T1" << QStringList{"A01", "A02", "A03"};
    QTest::newRow("number") << 1 << "06" << QStringList{"A06"};
    // Keywords match anywhere in the field and without regard to case: "gz" finds PGZ.
    QTest::newRow("quick code") << 2 << "gz" << QStringList{"A02"};
    // A03 carries 777 as its first barcode and A04 as its second, so each of the two fields finds
    // only its own item.
    QTest::newRow("barcode") << 3 << "777" << QStringList{"A03"};
    QTest::newRow("second barcode") << 4 << "777" << QStringList{"A04"};
    QTest::newRow("name, % matches itself") << 5 << "100%" << QStringList{"A03"};
    QTest::newRow("spec") << 6 << "2L" << QStringList{"A03"};
    QTest::newRow("partner's number") << 7 << "S-100" << QStringList{"A01", "A04"};
    // Taken as a wildcard, "100%" would also match A04's "S-1000". Only A01's "S-100%" contains
    // the text literally.
    QTest::newRow("partner's number with %") << 7 << "100%" << QStringList{"A01"};
    // A quote in the keyword has to give an empty list and not a broken query.
    QTest::newRow("a quote") << 5 << "O'" << QStringList{};
}

void TstLineEntry::pickerSearchFields()
{
    QFETCH(int, field);
    QFETCH(QString, keyword);
    QFETCH(QStringList, items);
    TestHost h;
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmStockin"));
    dlg.show();
    QCOMPARE(dlg.ComboBox1->count(), 8);
    QCOMPARE(dlg.ComboBox1->currentText(), QString("速记编码"));
    dlg.ComboBox1->setCurrentIndex(field);
    dlg.Edit1->setText(keyword);
    dlg.SpeedButton1Click();
    QCOMPARE(listed(dlg.DBGridEh1), items);
    QCOMPARE(dlg.dxStatusBar1->currentMessage(),
             items.isEmpty() ? QString("没有任何资料！") : QString("共有%1条记录，当前处在第1条！").arg(items.size()));
    dlg.reject();
}

void TstLineEntry::pickerTreeAndStoppedItems()
{
    TestHost h;
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmStockin"));
    dlg.show();
    // The first type is listed with the types below it.
    QCOMPARE(dlg.DBTree->currentKey(), QString("T1"));
    QCOMPARE(listed(dlg.DBGridEh1), (QStringList{"A01", "A02", "A03"}));
    // Selecting another type refills the list by itself; no further call is needed.
    QVERIFY(dlg.DBTree->selectKey("T2"));
    QCOMPARE(listed(dlg.DBGridEh1), (QStringList{"A04", "A06"}));
    dlg.CheckBox1->setChecked(false);
    // The filter for stopped items is applied when the list is read, so the test has the list read
    // again after clearing the box. Only then does A05 appear, as row 1.
    dlg.DBTreeChange();
    QCOMPARE(listed(dlg.DBGridEh1), (QStringList{"A04", "A05", "A06"}));
    // The stopped item may be appended like any other.
    dlg.setTicked(1, true);
    dlg.AddButtonClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(h.grid.text(0, 1), QString("A05"));
}

void TstLineEntry::pickerTickAllSelectsInListOrder()
{
    TestHost h;
    h.grid.setText(0, 1, "X");
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmSales"));
    dlg.show();
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.Edit1->setText("A0");
    dlg.SpeedButton1Click();
    // Six items start with A0, but the stopped A05 is left out while CheckBox1 is set, as it is by
    // default here.
    QCOMPARE(dlg.DBGridEh1->rowCount(), 5);
    // Ticks by the tick column as the user clicks it.
    QAbstractItemModel *m = dlg.DBGridEh1->model();
    const int tickCol = dlg.DBGridEh1->columnIndex("Selected");
    QVERIFY(tickCol >= 0);
    QVERIFY(m->flags(m->index(2, tickCol)) & Qt::ItemIsUserCheckable);
    // Goes through the model's check state, the way a click in the cell does, and not through
    // setTicked, so the wiring of the tick column is tested too.
    QVERIFY(m->setData(m->index(2, tickCol), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(m->data(m->index(2, tickCol), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(dlg.tickedCount(), 1);
    // Tick all, untick all, tick all again.
    dlg.CheckBox3->click();
    QCOMPARE(dlg.tickedCount(), 5);
    dlg.CheckBox3->click();
    QCOMPARE(dlg.tickedCount(), 0);
    QCOMPARE(m->data(m->index(2, tickCol), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    dlg.CheckBox3->click();
    // Sorted by number, descending: the lines follow the list.
    dlg.DBGridEh1TitleClick("ItemNo");
    dlg.AddButtonClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(msgs->messages.isEmpty());
    QCOMPARE(h.itemColumn(), (QStringList{"X", "A06", "A04", "A03", "A02", "A01"}));
    // One report for each line added, not a single one for the whole selection.
    QCOMPARE(h.changed, QList<int>(5, pickerKindOf("FrmSales")));
    // A sales delivery line: sales unit, column 23.
    QCOMPARE(h.row(5, 9, 15), QString("个|1.00|10.00|90.00|13.00|1.04|9.00"));
    QCOMPARE(h.grid.text(5, 23), QString("Y"));
    // A02 sold by the 箱 of 12 at 8.00 a 个.
    QCOMPARE(h.row(4, 9, 11), QString("箱|1.00|96.00"));
}

void TstLineEntry::pickerRefusals()
{
    TestHost h;
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmStockin"));
    dlg.show();
    // Nothing ticked: the picker stays open at the end of the list.
    dlg.AddButtonClick();
    QCOMPARE(msgs->last(), QString("没有选择任何商品！"));
    QVERIFY(dlg.isVisible());
    // Listing T1 gives three items, so row 2 is the last one: the search for a tick has run
    // through the list to its end.
    QCOMPARE(dlg.DBGridEh1->currentRow(), 2);
    // An empty list.
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.Edit1->setText("nothing");
    dlg.SpeedButton1Click();
    dlg.AddButtonClick();
    QCOMPARE(msgs->last(), QString("没有可供选择的商品资料！"));
    dlg.CheckBox3->click();  // nothing to tick
    QCOMPARE(dlg.tickedCount(), 0);
    QVERIFY(dlg.isVisible());
    QVERIFY(h.changed.isEmpty());
    // A new list starts unticked.
    dlg.Edit1->setText("A0");
    // Reading a list again drops the ticks and clears the tick-all box, even when the same items
    // come back. Otherwise the next click on the box would untick instead of tick.
    dlg.SpeedButton1Click();
    dlg.CheckBox3->click();
    QCOMPARE(dlg.tickedCount(), 5);
    dlg.SpeedButton1Click();
    QCOMPARE(dlg.tickedCount(), 0);
    QVERIFY(!dlg.CheckBox3->isChecked());
    dlg.reject();
}

void TstLineEntry::pickerDuplicatesStillClose()
{
    login().ExistItem = true;
    TestHost h;
    h.grid.setText(0, 1, "A01");
    h.grid.setText(1, 1, "A02");
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmBackOut"));
    dlg.show();
    // Ticks A01, A02 and A03, of which the first two are in the grid already.
    dlg.CheckBox3->click();
    const QString before = h.row(0, 0, 23) + h.row(1, 0, 23);
    // Enter in the list selects.
    dlg.DBGridEh1->view()->setFocus();
    pressEnter(dlg.DBGridEh1->view());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Each refused item gets its own message, and the one new item is still added below the two
    // old lines. The picker then closes as accepted.
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->messages[0].text, QString("商品【A01】已存在单据明细中，此商品选择将被忽略！"));
    QCOMPARE(msgs->messages[1].text, QString("商品【A02】已存在单据明细中，此商品选择将被忽略！"));
    QCOMPARE(h.row(0, 0, 23) + h.row(1, 0, 23), before);
    QCOMPARE(h.itemColumn(), (QStringList{"A01", "A02", "A03"}));
}

void TstLineEntry::pickerSortAndSettings()
{
    TestHost h;
    {
        TFrmSelectItem_2 dlg(h, pickerKindOf("FrmStockin"));
        dlg.show();
        dlg.DBGridEh1TitleClick("ItemName");
        // A column clicked for the first time sorts in descending order and a second click turns
        // it around. Changing to another column starts with descending again.
        QCOMPARE(dlg.DBGridEh1->sortOrder(), Qt::DescendingOrder);
        dlg.DBGridEh1TitleClick("ItemName");
        QCOMPARE(dlg.DBGridEh1->sortOrder(), Qt::AscendingOrder);
        dlg.DBGridEh1TitleClick("ItemNo");
        QCOMPARE(dlg.DBGridEh1->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(listed(dlg.DBGridEh1), (QStringList{"A03", "A02", "A01"}));
        dlg.CheckBox1->setChecked(false);
        dlg.ComboBox1->setCurrentIndex(5);
        // The settings are kept even though the dialog is closed without choosing anything.
        dlg.CloseButtonClick();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    const IniFile ini(login().ExePath);
    QCOMPARE(ini.readBool("FrmSelectItem_2", "LXCheck", true), false);
    // The search field is saved by its caption and not by its position, so position 5 comes back
    // as 商品名称 and is looked up again when the dialog opens.
    QCOMPARE(ini.readString("FrmSelectItem_2", "SearchFieldNo"), QString("商品名称"));
    TFrmSelectItem_2 again(h, pickerKindOf("FrmStockin"));
    again.show();
    QVERIFY(!again.CheckBox1->isChecked());
    QCOMPARE(again.ComboBox1->currentIndex(), 5);
    QCOMPARE(again.DBGridEh1->rowCount(), 3);
    again.reject();
}

void TstLineEntry::pickerDetails()
{
    TestHost h;
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmStockin"));
    dlg.show();
    QCOMPARE(dlg.DBGridEh1->currentValue("ItemNo").toString(), QString("A01"));
    // One row for each warehouse with stock of the current item, W1 and W2 for A01. DBGridEh3
    // lists its four price policies, purchase and sales together. Both follow the current row, so
    // they are empty for A02.
    QCOMPARE(dlg.DBGridEh2->rowCount(), 2);
    QCOMPARE(dlg.DBGridEh2->value(0, "WarehouseName").toString(), QString("总仓"));
    QCOMPARE(dlg.DBGridEh2->displayText(0, 4), QString("10.00"));
    QVERIFY(!dlg.DBGridEh2->column(0).visible);
    QCOMPARE(dlg.DBGridEh3->rowCount(), 4);
    QCOMPARE(dlg.DBGridEh3->value(0, "CustomerName").toString(), QString("甲厂商"));
    dlg.DBGridEh1->setCurrentRow(1);
    QCOMPARE(dlg.DBGridEh2->rowCount(), 0);
    QCOMPARE(dlg.DBGridEh3->rowCount(), 0);
    QCOMPARE(dlg.dxStatusBar1->currentMessage(), QString("共有3条记录，当前处在第2条！"));
    dlg.reject();
}

void TstLineEntry::billOfMaterialsUsesThePicker()
{
    test::TestUser user(db(), "T01");
    user.grant("frmItemInOut").logIn(QDate(2030, 1, 15));
    // Logging in another user comes after init's settings, so the settings path and the price
    // decimals are set again before the window is created.
    login().ExePath = dir.path() + "/";
    login().PriceDecimals = 2;
    TfrmItemInOut w;
    w.OpenByItemNo("A01");
    w.EditButtonClick();
    test::DialogDriver driver;
    // The handler has to be registered before SelectItemClick, which returns only once the picker
    // is closed. A failing QVERIFY in here leaves just the lambda, so the driver's state is
    // checked again afterwards.
    driver.onDialog([](QDialog *d) {
        auto *picker = qobject_cast<TFrmSelectItem_2 *>(d);
        QVERIFY(picker);
        QCOMPARE(picker->kind(), billOfMaterialsKind());
        // The picker opens on T1, so row 1 is A02.
        picker->setTicked(1, true);
        picker->AddButtonClick();
    });
    w.SelectItemClick();
    QVERIFY(driver.done());
    QCOMPARE(w.AGrid->text(0, TfrmItemInOut::ColItemNo), QString("A02"));
    QCOMPARE(w.AGrid->text(0, TfrmItemInOut::ColUnit), QString("个"));
    QCOMPARE(w.AGrid->number(0, TfrmItemInOut::ColUnitPrice).value(), 0.0);
    QCOMPARE(w.AGrid->number(0, TfrmItemInOut::ColAmount).value(), 0.0);
    QVERIFY(w.isModified());
}

// ---------------------------------------------------------------- the barcode dialog

void TstLineEntry::scanNumberBeforeBarcode()
{
    TestHost h;
    TFrmScanBarCode dlg(h, "Stockin");
    dlg.show();
    QCOMPARE(dlg.edt_Qty->value(), 1.0);
    QVERIFY(dlg.chk_ScanBarCode->isChecked());
    // A code that is one item's number and another's barcode finds the
    // number, whichever item comes first.
    for (const char *code : {"A01", "A02", "690001"}) {
        // "A01" is also A02's barcode and "A02" is also A01's second barcode, so a search by
        // barcode first would swap the two lines. "690001" is nobody's number and is found as
        // A01's barcode.
        dlg.edt_BarCode->setText(code);
        dlg.BitBtn1Click();
    }
    // The third code adds A01 a second time, which is accepted because ExistItem is off.
    QCOMPARE(h.itemColumn().mid(0, 3), (QStringList{"A01", "A02", "A01"}));
    QVERIFY(msgs->messages.isEmpty());
    QCOMPARE(dlg.edt_BarCode->text(), QString());
    QCOMPARE(h.grid.currentColumn(), 1);
    QCOMPARE(h.changed, (QList<int>{2, 2, 2}));
    QVERIFY(dlg.isVisible());
    dlg.reject();
}

void TstLineEntry::scanSharedBarcodeAsks()
{
    TestHost h;
    TFrmScanBarCode dlg(h, "Quotation");
    dlg.show();
    test::DialogDriver driver;
    int offered = 0;
    // Answers are used up in the order they are queued: the first list gets the choice of row 1,
    // which is A04, and the second is cancelled by the reject below.
    driver.onDialog([&](QDialog *d) {
        auto *list = qobject_cast<TFrmSelectItem_4 *>(d);
        QVERIFY(list);
        offered = list->DBGridEh1->rowCount();
        list->DBGridEh1->setCurrentRow(1);
        list->SelectButtonClick();
    });
    driver.reject();
    dlg.edt_BarCode->setText("777");
    dlg.BitBtn1Click();
    QCOMPARE(offered, 2);
    QCOMPARE(h.itemColumn().first(), QString("A04"));
    // Cancel adds nothing.
    dlg.edt_BarCode->setText("777");
    dlg.BitBtn1Click();
    QVERIFY(driver.done());
    QCOMPARE(h.grid.text(1, 1), QString());
    QCOMPARE(h.changed.size(), 1);
    dlg.reject();
}

void TstLineEntry::scanRefusals()
{
    TestHost h;
    {
        TFrmScanBarCode dlg(h, "Stockin");
        dlg.show();
        // "555" and "A05" belong to the stopped item, which the scanner refuses by barcode and by
        // number. The empty code must not match either, although several items have an empty
        // barcode.
        for (const char *code : {"555", "A05", "", "nothing"}) {
            // Cleared for each code, so the message compared is the one this code caused and not
            // one left from the code before.
            msgs->clear();
            dlg.edt_BarCode->setText(code);
            dlg.BitBtn1Click();
            QCOMPARE(msgs->last(), QString("商品档中无此条码存在！"));
            QCOMPARE(dlg.edt_BarCode->text(), QString());
        }
    }
    // A kind string without barcode entry adds nothing and says nothing.
    msgs->clear();
    for (const char *kind : {"Cost", "stockin"}) {
        TFrmScanBarCode dlg(h, kind);
        dlg.show();
        dlg.edt_BarCode->setText("A01");
        dlg.BitBtn1Click();
        // The box is emptied even though nothing is added, so the next scan does not get appended
        // to the old code.
        QCOMPARE(dlg.edt_BarCode->text(), QString());
    }
    QVERIFY(msgs->messages.isEmpty());
    QVERIFY(h.changed.isEmpty());
    QCOMPARE(h.grid.text(0, 1), QString());
}

void TstLineEntry::scanContinuousOnAndOff()
{
    login().StockinUnitPrice = true;
    TestHost h;
    {
        TFrmScanBarCode dlg(h, "Stockin");
        dlg.show();
        // The Enter handling depends on the focus, so the dialog has to be the active window.
        dlg.activateWindow();
        dlg.edt_Qty->setValue(2.5);
        // Continuous: every code with Enter is a line of the box's quantity.
        for (int i = 0; i < 3; ++i) {
            dlg.edt_BarCode->setText("690001");
            pressEnter(dlg.edt_BarCode);
        }
        QCOMPARE(h.itemColumn().mid(0, 3), (QStringList{"A01", "A01", "A01"}));
        // The price policy had the quantity 2.5: the break at 2.
        QCOMPARE(h.row(2, 10, 11), QString("2.50|45.00"));
        QCOMPARE(dlg.edt_Qty->value(), 2.5);
        dlg.chk_ScanBarCode->setChecked(false);
        dlg.edt_BarCode->setText("A06");
        // With continuous scanning off, Enter in the barcode box adds nothing yet. The line is
        // written by Enter in the quantity box, with the quantity typed there.
        pressEnter(dlg.edt_BarCode);
        QCOMPARE(h.changed.size(), 3);
        QCOMPARE(h.grid.text(3, 1), QString());
        // Selects the old 2.50 so that typing replaces it; otherwise the 4 would be added to the
        // digits already there.
        dlg.edt_Qty->selectAll();
        QTest::keyClicks(dlg.edt_Qty, "4");
        pressEnter(dlg.edt_Qty);
        QCOMPARE(h.changed.size(), 4);
        QCOMPARE(h.row(3, 1, 10), QString("A06|面包|||||||个|4.00"));
        dlg.reject();
    }
    // The box's state is kept; the quantity starts at 1 again.
    QCOMPARE(IniFile(login().ExePath).readBool("FrmScanBarCode", "ScanBarCode", true), false);
    TFrmScanBarCode again(h, "Stockin");
    again.show();
    QVERIFY(!again.chk_ScanBarCode->isChecked());
    QCOMPARE(again.edt_Qty->value(), 1.0);
    again.reject();
}

void TstLineEntry::scanStockCountAndDuplicates()
{
    TestHost h;
    TFrmScanBarCode count(h, "CheckStocks");
    count.show();
    count.edt_Qty->setValue(7);
    count.edt_BarCode->setText("A01");
    count.BitBtn1Click();
    QCOMPARE(h.row(0, 9, 14), QString("个|10.00|7.00|-3.00|3.50|-10.50"));
    // A stock count refuses the second scan whatever ExistItem says.
    count.edt_BarCode->setText("690001");
    count.BitBtn1Click();
    QCOMPARE(msgs->last(), QString("商品【A01】已存在单据明细中，此商品选择将被忽略!"));
    QCOMPARE(h.grid.text(1, 1), QString());
    count.reject();

    // Without ExistItem a delivery takes the item twice; with it, refused with the dialog's own words.
    TestHost d;
    TFrmScanBarCode sales(d, "Sales");
    sales.show();
    // The option is changed while the dialog is open and takes effect on the next scan. The first
    // two scans add a line each and the third is refused.
    for (bool exist : {false, false, true}) {
        login().ExistItem = exist;
        sales.edt_BarCode->setText("A01");
        sales.BitBtn1Click();
    }
    QCOMPARE(d.itemColumn().mid(0, 3), (QStringList{"A01", "A01", ""}));
    QCOMPARE(msgs->last(), QString("商品【A01】已存在单据明细中！"));
    QCOMPARE(d.grid.text(0, 23), QString("Y"));
    // A sales order from the scanner gets its need date and assembly flag too.
    TestHost o;
    TFrmScanBarCode order(o, "SalesSpeakfor");
    order.show();
    order.edt_BarCode->setText("A02");
    order.BitBtn1Click();
    // A02 is not an assembled item (ItemInOut 否), so the flag is N where A01 gets Y.
    QCOMPARE(o.grid.text(0, 16) + "|" + o.grid.text(0, 21), QString("2030-01-20|N"));
    // The stock-out leaves the cursor in the quantity column.
    TestHost s;
    TFrmScanBarCode out(s, "OutStocks");
    out.show();
    out.edt_BarCode->setText("A02");
    out.BitBtn1Click();
    // The receipt and stock count scans leave the cursor in column 1; a stock-out differs and
    // stops at the quantity.
    QCOMPARE(s.grid.currentColumn(), 10);
}

void TstLineEntry::renderWindows()
{
    const QString folder = qEnvironmentVariable("KELVO_SHOT_DIR");
    // Skipped unless a folder is named. The pictures are only saved and not compared with
    // anything, so the test fails only when a file cannot be written.
    if (folder.isEmpty())
        QSKIP("KELVO_SHOT_DIR names no folder for the pictures");
    TestHost h;
    TFrmSelectItem_2 dlg(h, pickerKindOf("FrmStockin"));
    dlg.show();
    dlg.setTicked(0, true);
    QVERIFY(dlg.grab().save(folder + "/frmselectitem2.png"));
    dlg.reject();
    TFrmScanBarCode scan(h, "Stockin");
    scan.show();
    scan.edt_BarCode->setText("690001");
    QVERIFY(scan.grab().save(folder + "/frmscanbarcode.png"));
    scan.reject();
}

KELVO_TEST_MAIN(TstLineEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lineentry.moc"
