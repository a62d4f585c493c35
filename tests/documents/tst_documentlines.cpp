// KELVO_DB_TEST
// The line grid of a document configured for the purchase receipt: item
// entry by number, barcode or quick code (match list, stopped items, the
// duplicate rule, quotes), the discount a line keeps, unit change, the price
// policy on quantity entry, locks of linked lines, deleting lines, the line
// file round trip and its refusals, the hide items and ShowInPrice, totals.

#include "core/documentdesc.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "dialogdriver.h"
#include "documents/documentlines.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/datagrid.h"
#include "platform/frmwait.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "testdb.h"
#include "fixtures.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::documents::DocumentLines;
using kelvo::documents::DocumentLinesConfig;

namespace {

// The receipt shows this one text for an unknown item and for a stopped one, and the refused cell
// keeps what was typed, as the rows "unknown" and "stopped item" expect.
const QString kNotFound = "商品编号录入有误或此编号的商品已被停用，请您重新录入。";
// Shown when ExistItem is on and another row holds the item. Unlike the not-found refusal, this
// one leaves the number cell empty.
const QString kDuplicate = "当前商品已存在表格项目中，请您重新录入。";

// The receipt's lines after column 15 and their rules.
DocumentLinesConfig receiptConfig()
{
    using T = ui::LineColumnType;
    DocumentLinesConfig c;
    c.quantityTitle = "入库数量";
    // Columns 1 to 15 come before these, so the six extra ones take 16 to 21: the order link is
    // 16, the statement number 20 and the note 21. The column numbers below and throughout the
    // tests rest on that order, so a column put in between would shift them.
    c.extraColumns = {{"SpeakforNo", "采购单号", T::Text, 0, false, 80},
                      {"SpeakforItm", "采购项次", T::Text, 0, false, 60},
                      {"EstItm", "项次", T::Text, 0, false, 50},
                      {"APQuantity", "对帐数量", T::Number, 2, false, 60},
                      {"APNo", "对帐单号", T::Text, 0, false, 80},
                      {"StockinDetailNote", "备注信息", T::Text, 0, true, 100}};
    // Of the extra columns the note (21) alone is open to entry. Columns 14 and 15, tax and
    // amount, are missing here because they are worked out from quantity, price, discount and
    // rate.
    c.entryColumns = {1, 9, 10, 11, 12, 13, 21};
    // A text in this column marks a line as taken from an order. That locks its item number and
    // unit and keeps its price when the quantity changes.
    c.sourceLinkColumn = 16;
    // A text in this column locks every cell of the line but the note, and makes a delete end in
    // the refusal text below without a question.
    c.statementLinkColumn = 20;
    c.statementDeleteRefusal = "当前明细已对过帐，无法进行删除";
    // Each pair is a column and a flag. The flag turns up as the action's Tag property, and with
    // Tag 1 the column becomes editable again when it is shown during entry. Column 14 has the
    // flag off, so showing it leaves it read-only.
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false},  {8, false},
                   {11, true},  {12, true},  {13, true},  {14, false}, {15, false}, {16, false},
                   {17, false}, {18, false}, {19, false}, {20, false}, {21, true}};
    // Without this entry a caption comes from elsewhere; here the menu item of column 16 reads
    // 采购号码 although the column's own title is 采购单号.
    c.hideCaptions = {{16, "采购号码"}};
    // Columns 16 to 20 tie a line to an order or a statement, and an imported line must not claim
    // such a tie. The note in 21 is left out of the list, so it survives the import.
    c.importClearedColumns = {16, 17, 18, 19, 20};
    return c;
}

// A receipt screen reduced to its header and its grid.
class TestHost : public entry::LineEntryHost {
public:
    ui::LineGrid *lineGrid(int) override { return &grid; }
    QString partnerNo() const override { return partner; }
    QDate documentDate() const override { return date; }
    double defaultDiscount() const override { return discount; }
    double partnerTax() const override { return tax; }
    void linesChanged(int kind) override { changed << kind; }

    // DocumentLines is given pointers to this grid and to the status bar, so a host has to outlive
    // the lines built on it. The tests get that by declaring the host first.
    ui::LineGrid grid;
    QStatusBar tipBar;
    // The seeded price policies are kept under this partner number; with another one the policy
    // prices 48 and 45 would not be found.
    QString partner = "S1";
    // Lies after the policies' StartDate of 2020-01-01, so they are in force for the document.
    QDate date{2030, 1, 15};
    // Both values differ from what they could be confused with: 90 shows that the default discount
    // was really asked for, and a tax of 5 would show up in a receipt line, where the company's
    // rate of 17 is expected.
    double discount = 90, tax = 5;
    QList<int> changed;
};

// Dereferences without a check. init() verifies that the description exists, and a failed init()
// keeps the test function from running.
const DocumentDescription &receipt() { return *documentDescription("FrmStockin"); }

// Both ends are included and empty cells count, so n empty cells give n - 1 bars: columns 1 to 15
// of an empty line read as 14 bars.
QString rowText(const ui::LineGrid &g, int r, int from, int to)
{
    QStringList out;
    for (int c = from; c <= to; ++c)
        out << g.text(r, c);
    return out.join('|');
}

// A receipt line file of `lines` lines as linked lines hold them: order and
// statement links, a tax and an amount that the import works out again.
QByteArray receiptLineFile(DocumentLines &lines, ui::LineGrid &g, int count)
{
    // The grid needs its receipt columns by now. Both callers build a DocumentLines on it first,
    // after which it has 22 columns.
    g.ensureRows(count);
    g.fillQuietly([&] {
        for (int r = 0; r < count; ++r) {
            const int i = r + 1;
            // i % 4 + 1 runs over 1 to 4, so A01 to A04 occur and the stopped A05 does not. Row 0
            // has i = 1 and gets A02.
            g.setText(r, 1, QString("A0%1").arg(i % 4 + 1));
            // Every third name holds a comma, which forces quoting in the file. The names do not
            // match the seeded items, so an import that looked them up again would be noticed.
            g.setText(r, 2, i % 3 ? QString("橙汁") : QString("饼干, 大"));
            g.setText(r, 9, i % 2 ? "个" : "箱");
            g.setText(r, 10, QString("%1.00").arg(i % 9 + 1));
            g.setText(r, 11, QString("%1.50").arg(i % 13));
            g.setText(r, 12, i % 4 ? "100.00" : "90.00");
            g.setText(r, 13, "17.00");
            g.setText(r, 14, "0.01");
            g.setText(r, 15, "1.00");
            // Tax 0.01 and amount 1.00 are wrong on purpose. Row 0 holds 2.00 at 1.50 with
            // discount 100 and 17 %, which makes 0.51 and 3.51, so a value copied from the file
            // stands out.
            g.setText(r, 16, "CD203001150001");
            g.setText(r, 17, QString::number(i));
            g.setText(r, 18, QString::number(i));
            g.setText(r, 19, "1.00");
            g.setText(r, 20, "DZ001");
            // A note on every seventh line alone: row 5 (i = 6) has none, row 6 (i = 7) has one
            // with quotes and a comma. The import test checks just these two rows.
            g.setText(r, 21, i % 7 ? QString() : QString("say \"hi\", %1").arg(i));
        }
    });
    Q_UNUSED(lines);
    return g.toLineFile();
}

// topLevelWidgets() lists hidden windows as well, so an empty result means the wait window is gone
// and not merely out of sight.
QList<QWidget *> waitWindows()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmWait")
            out << w;
    return out;
}

}  // namespace

// Each test builds a TestHost and a DocumentLines on its grid, then acts through the grid.
// commitCell() goes the way of a user's entry, with the rules applied and a refusal returned as
// false; setText() and setNumber() put values straight into cells, which is how the tests place
// links and odd values that entry would not allow. Results are read back from cells, from the
// recorded messages and from the signals.
class TstDocumentLines : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // the database or login settings of the one before.
    void init();
    void cleanup();

    void columnsHeadersAndPopup();
    void itemEntry_data();
    void itemEntry();
    void itemEntryFillsTheLineAndKeepsADiscount();
    void unitChange();
    void priceOnQuantity();
    void typedNumbersRefusedNamingLineAndColumn_data();
    void typedNumbersRefusedNamingLineAndColumn();
    void lockedCellsOfLinkedLines();
    void deletingLines();
    void lineFileRoundTripDropsLinks();
    void lineFileRefusals();
    void importOfThousandsOfLines();
    void importCancelledLeavesTheLines_data();
    void importCancelledLeavesTheLines();
    void hideItemsAndShowInPrice();
    void totalsAndReminders();
    void quantityFinerThanTheFirmKeeps_data();
    void quantityFinerThanTheFirmKeeps();
    void quotationLayoutAndSalesPrice();
    void gridKeys();
    void renderGrid();

private:
    // Valid between init() and cleanup() alone, because the test database is created and dropped
    // there.
    db::Database &db() { return t->db(); }
    // Returns the lines in entry mode; a test that wants browse switches it off itself. Login
    // settings that the lines may read while they are built have to be set before this call.
    std::unique_ptr<DocumentLines> make(TestHost &host)
    {
        auto lines = std::make_unique<DocumentLines>(receipt(), receiptConfig(), host, &host.grid, &host.tipBar, &db());
        lines->setEntry(true);
        return lines;
    }
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<ui::MessageRecorder> msgs;
    // Lives as long as the test object, not per test, so files written here are still there for
    // the next test. That is why init() removes the settings file.
    QTemporaryDir dir;
};

void TstDocumentLines::init()
{
    // Comes first because receipt() dereferences this description unchecked.
    QVERIFY(documentDescription("FrmStockin"));
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    auto &d = db();
    // A02's barcode is A01's number; A05 is stopped; Q'1 has a quote in its number.
    test::seedExec(d, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemSpec, ItemQuick, ItemUnit, ItemUnit1, "
           "ItemUnitRelation, ItemStockinUnit, ItemSalesUnit, ItemBarCode, ItemInPrice, EnabledFlag) Values "
           "('T1', 'A01', '橙汁', '1L', 'CZ', '个', '箱', 12, '副单位', '主单位', '690001', 50, '正常'), "
           "('T1', 'A02', '苹果汁', '1L', 'PGZ', '个', '箱', 12, '主单位', '副单位', 'A01', 6, '正常'), "
           "('T1', 'A03', '葡萄汁', '2L', 'PTZ', '瓶', '', 0, '主单位', '主单位', '777', 7, '正常'), "
           "('T2', 'A04', '饼干', '', 'BG', '包', '', 0, '主单位', '主单位', '', 3, '正常'), "
           "('T2', 'A05', '旧饼干', '', 'JBG', '包', '', 0, '主单位', '主单位', '555', 3, '停用'), "
           "('T2', 'A06', '面包', '', 'MB', '个', '', 0, '主单位', '主单位', '', 4, '正常'), "
           "('T2', 'Q''1', '引号\"品', '', 'Q''Z', '个', '', 0, '主单位', '主单位', '', 2, '正常')");
    // Carries the number that TestHost gives as its partner.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
           "('S1', '甲厂商', '厂商', '正常')");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
    // Two warehouses for A02 and no stock row for A03: the stock reminder is tested with a list
    // and with a plain 0.
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A02', 10), ('W2', 'A02', 4)");
    // A purchase price policy of A01 in 箱 with a break at 2.
    test::seedExec(d, "Insert Into PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate) Values "
           "('S1', '进价', 'A01', '箱', 0, 48, '2020-01-01'), ('S1', '进价', 'A01', '箱', 2, 45, '2020-01-01')");

    LoginState &l = login();
    // The login state is shared by the whole process, so settings such as ExistItem or ShowInPrice
    // from an earlier test have to go before the new values are set.
    l.reset();
    l.ExePath = dir.path() + "/";
    // Column widths are saved here when a hide item is used. Left in place, a column hidden by one
    // test could start out hidden in the next.
    QFile::remove(dir.filePath("kelvojxc.ini"));
    l.CurrentUserNo = "U1";
    l.BusinessDate = QDate(2030, 1, 20);
    // Two places throughout, on which the expected texts such as 1.00 depend. A test that needs
    // another precision sets it before it builds the lines.
    l.QuantityDecimals = 2;
    l.UnitPriceDecimals = 2;
    l.PriceDecimals = 2;
    l.TotalPriceDecimals = 2;
    // Expected as the tax rate of receipt lines, instead of the partner's 5 from TestHost.
    l.StockinTaxRate = 17;
    // The two captions become the titles of columns 7 and 8. The hide item of column 7 keeps its
    // general wording all the same.
    l.ItemDefine1Caption = "产地";
    l.ItemDefine2Caption = "等级";
    // Records messages and answers questions in place of a user. A question gets a yes unless
    // answer(false) was called beforehand, so the tests call that for the cancel cases alone.
    msgs = std::make_unique<ui::MessageRecorder>();
    DocumentLines::setFileAsker({});
}

void TstDocumentLines::cleanup()
{
    // The asker is static and the tests hand it lambdas that capture local variables by reference.
    // Once the test has returned, such a lambda must not be called again.
    DocumentLines::setFileAsker({});
    msgs.reset();
    login().reset();
    // The lines hold a pointer to this database, but they are locals of the test functions and are
    // gone by now.
    t.reset();
}

void TstDocumentLines::columnsHeadersAndPopup()
{
    TestHost host;
    auto lines = make(host);
    const ui::LineGrid &g = host.grid;
    // The line number in column 0, fifteen columns up to the amount and the six extra ones of the
    // receipt.
    QCOMPARE(g.columnCount(), 22);
    QStringList titles;
    // Starts at 1 because column 0 holds the line number and is not among the titles compared.
    for (int c = 1; c < g.columnCount(); ++c)
        titles << g.column(c).title;
    QCOMPARE(titles, (QStringList{"商品编号", "商品名称", "商品规格", "商品色泽", "商品品牌", "商品材质", "产地", "等级",
                                  "单位", "入库数量", "单价", "折扣%", "税率%", "税额", "金额", "采购单号", "采购项次",
                                  "项次", "对帐数量", "对帐单号", "备注信息"}));
    QCOMPARE(lines->popupMenu()->objectName(), QString("PopupMenu1"));
    QStringList captions;
    for (QAction *a : lines->popupMenu()->actions())
        if (!a->isSeparator())
            captions << a->text();
    QCOMPARE(captions, (QStringList{"表格设置", "新增一行", "插入一行", "删除一行", "选择明细", "扫描条码", "导入明细",
                                    "导出明细", "历史价格"}));
    // Column 7 is titled 产地 from the login settings, yet its menu item keeps the general name.
    QCOMPARE(lines->action("V7")->text(), QString("隐藏【商品自定义一】"));
    QCOMPARE(lines->action("V12")->text(), QString("隐藏【折扣】"));
    QCOMPARE(lines->action("V16")->text(), QString("隐藏【采购号码】"));
    QCOMPARE(lines->action("V21")->text(), QString("隐藏【备注信息】"));
    QCOMPARE(lines->action("V21")->property("Tag").toInt(), 1);
    QCOMPARE(lines->action("V14")->property("Tag").toInt(), 0);
    // Browse: the entry commands are off, export and the price history stay on.
    lines->setEntry(false);
    for (const char *name : {"AddRowAction", "InsertRowAction", "DeleteRowAction", "SelectItemAction",
                             "ScanBarCodeAction", "ImportAction"})
        QVERIFY2(!lines->action(name)->isEnabled(), name);
    QVERIFY(lines->action("ExportAction")->isEnabled());
    QVERIFY(lines->action("PriceHistoryAction")->isEnabled());
    // No cell has been entered yet, so the fixed hint is what the reminder shows.
    QCOMPARE(lines->tipText(), DocumentLines::defaultHint());
}

// The columns named first are the setting, then come the entry and its outcome. In the expected
// cell, a refused entry shows either the typed text (not found) or nothing (duplicate or cancelled
// list).
void TstDocumentLines::itemEntry_data()
{
    QTest::addColumn<bool>("itemSearch");
    QTest::addColumn<bool>("existItem");
    QTest::addColumn<int>("presetRow");  // a row that holds A01 before; -1: none
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("choose");  // the match list: -1 none comes, -2 cancel, n the row chosen
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("message");

    QTest::newRow("number") << false << false << -1 << 0 << "A04" << -1 << true << "A04" << "";
    QTest::newRow("barcode") << false << false << -1 << 0 << "690001" << -1 << true << "A01" << "";
    // The blanks around the code have to be ignored for CZ to be found.
    QTest::newRow("quick code") << false << false << -1 << 0 << " CZ " << -1 << true << "A01" << "";
    // A01 is the number of one item and the barcode of another, A02. The number wins, so the line
    // gets A01.
    QTest::newRow("number before another's barcode") << false << false << -1 << 0 << "A01" << -1 << true << "A01"
                                                     << "";
    QTest::newRow("like: number before another's barcode") << true << false << -1 << 0 << "A01" << -1 << true
                                                           << "A01" << "";
    // B is part of the quick codes BG and MB, so A04 and A06 are listed and index 1 is A06. The
    // stopped A05 has the code JBG, which also contains B; a third row in the list would mean it
    // had slipped in.
    QTest::newRow("like: several, the second chosen") << true << false << -1 << 0 << "B" << 1 << true << "A06" << "";
    // Cancelling the list is no error: the cell ends up empty and no message comes.
    QTest::newRow("like: several, cancelled") << true << false << -1 << 0 << "B" << -2 << false << "" << "";
    QTest::newRow("like: a stopped item is left out") << true << false << -1 << 0 << "JBG" << -1 << false << "JBG"
                                                      << kNotFound;
    // Taken as a wildcard, % would match every item and bring up the list.
    QTest::newRow("like: % matches itself") << true << false << -1 << 0 << "%" << -1 << false << "%" << kNotFound;
    // 555 is the barcode of the stopped A05, so this row shows that the exact search leaves
    // stopped items out too.
    QTest::newRow("stopped item") << false << false << -1 << 0 << "555" << -1 << false << "555" << kNotFound;
    QTest::newRow("unknown") << false << false << -1 << 0 << "ZZZ" << -1 << false << "ZZZ" << kNotFound;
    QTest::newRow("a quote") << false << false << -1 << 0 << "Q'1" << -1 << true << "Q'1" << "";
    // Part of a number is enough in this mode, and a single match is taken without showing the
    // list.
    QTest::newRow("like: a quote") << true << false << -1 << 0 << "Q'" << -1 << true << "Q'1" << "";
    // Pasted unquoted into the query, this text would make its condition true for every item. As a
    // plain value it matches none.
    QTest::newRow("quote injection") << false << false << -1 << 0 << "' or '1'='1" << -1 << false << "' or '1'='1"
                                     << kNotFound;
    // CZ is typed while row 1 holds A01: the rule compares the item that was found, not the typed
    // text.
    QTest::newRow("ExistItem: other row refused") << false << true << 1 << 0 << "CZ" << -1 << false << "" << kDuplicate;
    // A row is no duplicate of itself, so the item already on it can be entered again, here by its
    // barcode.
    QTest::newRow("ExistItem: same row accepted") << false << true << 0 << 0 << "690001" << -1 << true << "A01" << "";
    QTest::newRow("no ExistItem: other row accepted") << false << false << 1 << 0 << "A01" << -1 << true << "A01"
                                                      << "";
}

void TstDocumentLines::itemEntry()
{
    QFETCH(bool, itemSearch);
    QFETCH(bool, existItem);
    QFETCH(int, presetRow);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(int, choose);
    QFETCH(bool, accepted);
    QFETCH(QString, cell);
    QFETCH(QString, message);

    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    g.ensureRows(3);
    if (presetRow >= 0) {
        // Done before the two settings are changed, so the preset line is entered under the
        // defaults and cannot be refused by the rule under test.
        QVERIFY(g.commitCell(presetRow, 1, "A01"));
        QCOMPARE(g.text(presetRow, 2), QString("橙汁"));
    }
    login().ItemSearch = itemSearch;
    login().ExistItem = existItem;
    // Drops whatever the preset may have left, because the last message is compared below.
    msgs->clear();

    test::DialogDriver driver;
    int listed = 0;
    // The handler has to be registered before commitCell(), since the list is opened and closed
    // inside that call.
    if (choose != -1)
        driver.onDialog([&](QDialog *d) {
            auto *list = qobject_cast<entry::TFrmSelectItem_4 *>(d);
            QVERIFY(list);
            listed = list->DBGridEh1->rowCount();
            if (choose < 0) {
                d->reject();
                return;
            }
            list->DBGridEh1->setCurrentRow(choose);
            list->SelectButtonClick();
        });
    QCOMPARE(g.commitCell(row, 1, typed), accepted);
    // Catches a list that was expected but did not open; without it the handler's own checks would
    // simply not run.
    QVERIFY(driver.done());
    if (choose != -1)
        QCOMPARE(listed, 2);  // A04 (BG) and A06 (MB)
    QCOMPARE(g.text(row, 1), cell);
    // For the accepted rows and the cancelled list the expected text is empty, which means no
    // message at all.
    QCOMPARE(msgs->last(), message);
    if (!message.isEmpty())
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    if (accepted)
        QVERIFY(!g.text(row, 2).isEmpty());  // the item's name came with it
    else if (presetRow != row)
        QCOMPARE(g.text(row, 2), QString());
}

void TstDocumentLines::itemEntryFillsTheLineAndKeepsADiscount()
{
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    QSignalSpy totals(lines.get(), &DocumentLines::totalsChanged);
    QCOMPARE(g.rowCount(), 1);
    QVERIFY(g.commitCell(0, 1, "690001"));
    // Number, texts, the purchase unit (副单位: 箱), quantity 1, ItemInPrice
    // (50 a 个, 600 a 箱 of 12), DefaultDiscount, the company's rate, tax and
    // amount.
    QCOMPARE(rowText(g, 0, 1, 15), QString("A01|橙汁|1L||||||箱|1.00|600.00|90.00|17.00|91.80|631.80"));
    // Entering the last row adds an empty one.
    QCOMPARE(g.rowCount(), 2);
    // The added row is numbered at once, in column 0.
    QCOMPARE(g.text(1, 0), QString("2"));
    QVERIFY(totals.count() >= 1);

    // A discount that is not 0 stays when the item is changed; 0 takes the default.
    g.setNumber(0, 12, 95);
    QVERIFY(g.commitCell(0, 1, "A02"));
    // A02 is bought in its main unit, so the price is the plain 6.00 and not twelve times that.
    QCOMPARE(rowText(g, 0, 9, 12), QString("个|1.00|6.00|95.00"));
    g.setNumber(0, 12, 0);
    QVERIFY(g.commitCell(0, 1, "A01"));
    QCOMPARE(g.text(0, 12), QString("90.00"));
    QCOMPARE(g.rowCount(), 2);  // not the last row: nothing added

    // Taking the item off empties the line.
    QVERIFY(g.commitCell(0, 1, ""));
    QCOMPARE(rowText(g, 0, 1, 15), QString("||||||||||||||"));
}

void TstDocumentLines::unitChange()
{
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    QVERIFY(g.commitCell(0, 1, "A02"));
    QCOMPARE(g.choices(0, 9), (QStringList{"个", "箱"}));
    QCOMPARE(g.text(0, 11), QString("6.00"));
    QVERIFY(g.commitCell(0, 9, "箱"));
    // One 箱 holds 12 个, so the price goes from 6.00 to 12 x 6.00 = 72.00.
    QCOMPARE(g.text(0, 11), QString("72.00"));
    QCOMPARE(g.text(0, 10), QString("1.00"));  // the quantity is not converted
    QVERIFY(g.commitCell(0, 9, "个"));
    QCOMPARE(g.text(0, 11), QString("6.00"));
    QVERIFY(msgs->messages.isEmpty());

    // An item without a unit relation refuses the change and keeps the unit.
    QVERIFY(g.commitCell(1, 1, "A03"));
    QCOMPARE(g.choices(1, 9), QStringList{"瓶"});
    // The list of choices does not offer this unit, but it can still be typed, so the entry itself
    // has to refuse it.
    QVERIFY(!g.commitCell(1, 9, "箱"));
    QCOMPARE(g.text(1, 9), QString("瓶"));
    QCOMPARE(msgs->last(), QString("产品资料有误，请检查产品主档！"));
    // No item: no units.
    QCOMPARE(g.choices(2, 9), QStringList());
}

void TstDocumentLines::priceOnQuantity()
{
    // Switches the price policy on. Without it the line would start at 600.00, the item's own
    // price for a 箱.
    login().StockinUnitPrice = true;
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    QVERIFY(g.commitCell(0, 1, "A01"));
    // Quantity 1 lies below the break at 2, so the policy row for quantity 0 applies.
    QCOMPARE(g.text(0, 11), QString("48.00"));
    // The policy for the typed quantity: the break at 2.
    QVERIFY(g.commitCell(0, 10, "3"));
    QCOMPARE(g.text(0, 11), QString("45.00"));
    QVERIFY(g.commitCell(0, 10, "1"));
    QCOMPARE(g.text(0, 11), QString("48.00"));
    // Thousands separators are accepted.
    QVERIFY(g.commitCell(0, 10, "1,000"));
    QCOMPARE(g.text(0, 10), QString("1000.00"));
    QCOMPARE(g.text(0, 11), QString("45.00"));
    // Text that is no number is refused.
    QVERIFY(!g.commitCell(0, 10, "abc"));
    QCOMPARE(g.text(0, 10), QString("1000.00"));
    QVERIFY(!msgs->last().isEmpty());
    // A line from a purchase order keeps the order's price.
    g.setNumber(0, 11, 40);
    g.setText(0, 16, "CD203001150001");
    QVERIFY(g.commitCell(0, 10, "1"));
    QCOMPARE(g.text(0, 11), QString("40.00"));
    // Without the price policy the quantity changes no price.
    login().StockinUnitPrice = false;
    // The order link is taken off so that the switch alone can be what keeps the price. With the
    // policy on, quantity 5 would bring 45.00.
    g.setText(0, 16, QString());
    QVERIFY(g.commitCell(0, 10, "5"));
    QCOMPARE(g.text(0, 11), QString("40.00"));
}

// Entries that a lenient number parser might let through. A comma has to separate groups of three,
// as in the accepted 1,000.
void TstDocumentLines::typedNumbersRefusedNamingLineAndColumn_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::newRow("comma as decimal point, quantity") << 10 << "1,5";
    QTest::newRow("beyond money, quantity") << 10 << "1e308";
    QTest::newRow("group of two, price") << 11 << "1,23,456";
    QTest::newRow("infinite discount") << 12 << "inf";
}

void TstDocumentLines::typedNumbersRefusedNamingLineAndColumn()
{
    QFETCH(int, col);
    QFETCH(QString, typed);
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    g.ensureRows(2);
    // The fault is put on row 1, not row 0, to show that the message counts lines from 1 and names
    // the right one.
    QVERIFY(g.commitCell(1, 1, "A01"));
    QVERIFY(g.commitCell(1, 10, "2"));
    // A refused entry must leave the cell as it was, with neither the typed text nor a zero in it.
    const QString before = g.text(1, col);
    QVERIFY(!g.commitCell(1, col, typed));
    QCOMPARE(g.text(1, col), before);
    QVERIFY2(msgs->last().contains(QString("第【2】项商品的%1").arg(g.column(col).title)), qPrintable(msgs->last()));
}

void TstDocumentLines::lockedCellsOfLinkedLines()
{
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    g.ensureRows(3);
    g.setText(0, 16, "CD203001150001");  // from a purchase order
    g.setText(1, 20, "DZ001");           // on a statement
    struct Case {
        int row;
        QList<int> open, shut;
    };
    // An order link shuts the item number and the unit and leaves quantity, price, discount, rate
    // and note open. A statement link shuts all but the note. The third row has no link and shows
    // the full set of entry columns.
    const QList<Case> cases = {
        {0, {10, 11, 12, 13, 21}, {1, 9, 2, 14, 15, 16, 20}},
        {1, {21}, {1, 9, 10, 11, 12, 13, 14, 15}},
        {2, {1, 9, 10, 11, 12, 13, 21}, {2, 3, 8, 14, 15, 16, 17, 18, 19, 20}},
    };
    for (const Case &c : cases) {
        for (int col : c.open)
            QVERIFY2(g.isCellEditable(c.row, col), qPrintable(QString("row %1 col %2").arg(c.row).arg(col)));
        for (int col : c.shut)
            QVERIFY2(!g.isCellEditable(c.row, col), qPrintable(QString("row %1 col %2").arg(c.row).arg(col)));
        // Each link is reported for its own row alone, so the two checks must not answer for each
        // other.
        QCOMPARE(lines->isSourceLinked(c.row), c.row == 0);
        QCOMPARE(lines->isStatementLinked(c.row), c.row == 1);
    }
    // Browse wins over the row's own state: the unlinked row 2 was open a moment ago and is shut
    // in every column.
    lines->setEntry(false);
    for (int col = 1; col < g.columnCount(); ++col)
        QVERIFY(!g.isCellEditable(2, col));
}

void TstDocumentLines::deletingLines()
{
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    QSignalSpy emptied(lines.get(), &DocumentLines::linesEmptied);
    QSignalSpy totals(lines.get(), &DocumentLines::totalsChanged);

    // The only line is emptied, the form hears of it.
    QVERIFY(g.commitCell(0, 1, "A01"));
    // Entering the item added an empty row. It is removed so that the item's line really is the
    // only one.
    g.removeTrailingRows(1);
    QCOMPARE(g.rowCount(), 1);
    // deleteRow() works on the current row, so the tests move there before each call.
    g.moveToCell(0, 1);
    totals.clear();
    lines->deleteRow();
    QCOMPARE(msgs->last(), QString("确定要删除当前明细吗？"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Question);
    QCOMPARE(g.rowCount(), 1);
    // Columns 1 to 21 are compared, link and note columns included: nothing of the line may stay
    // behind in a row that is kept.
    QCOMPARE(rowText(g, 0, 1, 21), QString("||||||||||||||||||||"));
    QCOMPARE(emptied.count(), 1);
    QCOMPARE(totals.count(), 1);

    // Cancel keeps the line; a statement-linked line is refused unasked.
    QVERIFY(g.commitCell(0, 1, "A01"));
    QVERIFY(g.commitCell(1, 1, "A02"));
    QCOMPARE(g.rowCount(), 3);
    g.moveToCell(0, 1);
    msgs->clear();
    // Holds for the question that deleteRow() is about to ask.
    msgs->answer(false);
    lines->deleteRow();
    QCOMPARE(g.rowCount(), 3);
    g.setText(1, 20, "DZ001");
    g.moveToCell(1, 1);
    msgs->clear();
    lines->deleteRow();
    // Exactly one message, the refusal itself: the question must not come first.
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QString("当前明细已对过帐，无法进行删除"));
    QCOMPARE(g.rowCount(), 3);

    // One of several: the rows below move up and are renumbered.
    g.moveToCell(0, 1);
    totals.clear();
    lines->deleteRow();
    QCOMPARE(g.rowCount(), 2);
    QCOMPARE(g.text(0, 1), QString("A02"));
    QCOMPARE(g.text(1, 0), QString("2"));
    QVERIFY(totals.count() >= 1);
    // Still 1 from the first part. The signal belongs to emptying the sole line, not to every
    // delete.
    QCOMPARE(emptied.count(), 1);

    // Browse: nothing is deleted.
    lines->setEntry(false);
    lines->deleteRow();
    QCOMPARE(g.rowCount(), 2);
}

void TstDocumentLines::lineFileRoundTripDropsLinks()
{
    const QString file = dir.filePath("lines.csv");
    // Export and import get the same path, so the import below reads what the export wrote.
    DocumentLines::setFileAsker([&](QWidget *, bool) { return file; });

    TestHost a;
    auto from = make(a);
    ui::LineGrid &g = a.grid;
    msgs->clear();
    // The grid has one row, but without an item, and that counts as nothing to export. No file may
    // be created either.
    from->exportLines();
    QCOMPARE(msgs->last(), QString("没有可供转出的明细！"));
    QVERIFY(!QFile::exists(file));

    QVERIFY(g.commitCell(0, 1, "A01"));
    QVERIFY(g.commitCell(1, 1, "Q'1"));
    g.setText(0, 16, "CD203001150001");
    g.setText(0, 17, "2");
    g.setText(0, 18, "1");
    g.setText(0, 19, "1.00");
    g.setText(0, 20, "DZ001");
    g.setText(0, 21, "say \"hi\", twice");
    g.setText(1, 21, "a,b");
    // Writes the cell without the work that follows an entry, so tax and amount are brought up to
    // date by recalcRow() below.
    g.setNumber(1, 10, 1234.5);
    from->recalcRow(1);
    from->setEntry(false);  // export works in browse too
    msgs->clear();
    from->exportLines();
    QVERIFY(msgs->messages.isEmpty());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The header line begins with the title of column 0, which is empty and is written as a pair
    // of quotes.
    QVERIFY(text.contains("\"\",商品编号,商品名称,"));
    // Empty cells are written as quoted empty fields, here the five from column 4 to 8, so that
    // each line keeps its number of fields.
    QVERIFY(text.contains("1,A01,橙汁,1L,\"\",\"\",\"\",\"\",\"\",箱,1.00,"));
    // A field with a comma or a quote is enclosed in quotes and each quote inside is doubled.
    QVERIFY(text.contains(",\"say \"\"hi\"\", twice\"\r\n"));
    QVERIFY(text.contains("2,Q'1,\"引号\"\"品\","));

    TestHost b;
    auto to = make(b);
    QSignalSpy totals(to.get(), &DocumentLines::totalsChanged);
    msgs->clear();
    to->importLines();
    QCOMPARE(msgs->last(), QString("导入时请注意核对价格是否有误，确定要将外部数据导入到表格明细中吗？"));
    // The empty last row of the exporting grid travels through the file as well.
    QCOMPARE(b.grid.rowCount(), g.rowCount());
    for (int r = 0; r < g.rowCount(); ++r) {
        QCOMPARE(rowText(b.grid, r, 0, 15), rowText(g, r, 0, 15));
        // Row 0 went into the file with all five links set, so they are dropped on import and not
        // on export.
        QCOMPARE(rowText(b.grid, r, 16, 20), QString("||||"));  // no order or statement links
        QCOMPARE(b.grid.text(r, 21), g.text(r, 21));
    }
    // One signal for the whole import, not one per line.
    QCOMPARE(totals.count(), 1);
    // 1 of A01 and 1234.5 of Q'1.
    QCOMPARE(to->totals().quantity, 1235.5);
    QCOMPARE(to->totals().amount, from->totals().amount);

    // Import is an entry command: nothing happens in browse.
    to->setEntry(false);
    msgs->clear();
    to->importLines();
    QVERIFY(msgs->messages.isEmpty());
}

void TstDocumentLines::lineFileRefusals()
{
    const QString file = dir.filePath("bad.csv");
    DocumentLines::setFileAsker([&](QWidget *, bool) { return file; });
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    QVERIFY(g.commitCell(0, 1, "A01"));
    // The whole grid as bytes: comparing them after each refusal covers every cell at once.
    const QByteArray before = g.toLineFile();
    auto write = [&](const QByteArray &data) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    };

    write(QByteArray());
    lines->importLines();
    QCOMPARE(msgs->last(), QString("导入的文件中没有任何内容，没有导入任何明细。"));
    QCOMPARE(g.toLineFile(), before);

    // A file of another kind (a picture), a file that is not there and a
    // folder (unreadable to root as well): the user's words, the path named.
    write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    lines->importLines();
    QVERIFY2(msgs->last().startsWith("导入的文件不是可读取的文本文件"), qPrintable(msgs->last()));
    QCOMPARE(g.toLineFile(), before);
    QVERIFY(QFile::remove(file));
    lines->importLines();
    QCOMPARE(msgs->last(), QString("文件【%1】不存在，没有导入任何明细。").arg(QDir::toNativeSeparators(file)));
    QCOMPARE(g.toLineFile(), before);
    QVERIFY(QDir(dir.path()).mkdir("bad.csv"));
    lines->importLines();
    QCOMPARE(msgs->last(), QString("【%1】是文件夹而不是文件，没有导入任何明细。").arg(QDir::toNativeSeparators(file)));
    QCOMPARE(g.toLineFile(), before);
    // The folder has the name of the test file and must go before write() can create the file
    // again.
    QVERIFY(QDir(dir.path()).rmdir("bad.csv"));

    // A good line, then one with a field too few: nothing is imported.
    QByteArray data = g.toLineFile();
    data += "3,A02,苹果汁,\"\",\"\"\r\n";
    write(data);
    lines->importLines();
    QVERIFY2(msgs->last().contains("第4行"), qPrintable(msgs->last()));
    QCOMPARE(g.toLineFile(), before);

    // Cancel of the question or the file dialog changes nothing either.
    msgs->clear();
    msgs->answer(false);
    lines->importLines();
    QCOMPARE(msgs->messages.size(), 1);
    // An empty path stands for a file dialog that was cancelled.
    DocumentLines::setFileAsker([](QWidget *, bool) { return QString(); });
    lines->importLines();
    QCOMPARE(g.toLineFile(), before);
}

void TstDocumentLines::importOfThousandsOfLines()
{
    const int count = 3000;
    const QString file = dir.filePath("many.csv");
    DocumentLines::setFileAsker([&](QWidget *, bool) { return file; });
    TestHost a;
    auto from = make(a);
    {
        // The inner block closes the file, so its buffered data is on disk before it is read.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(receiptLineFile(*from, a.grid, count));
    }

    // The lines as the import has always made them: every cell of the file,
    // the link columns emptied, then tax and amount worked out line by line.
    TestHost r;
    auto ref = make(r);
    QString error;
    // Reads the file into the grid alone, without the rules of DocumentLines; clearing the links
    // and recalculating are then done by hand to give the reference.
    QVERIFY2(r.grid.importLineFile(file, &error), qPrintable(error));
    for (int row = 0; row < r.grid.rowCount(); ++row)
        for (int c : ref->importClearedColumns())
            r.grid.setText(row, c, QString());
    ref->recalcAll();
    QCOMPARE(ref->importClearedColumns(), (QList<int>{16, 17, 18, 19, 20}));

    TestHost b;
    auto to = make(b);
    // This line has to vanish: the import replaces the lines and does not add to them, which the
    // row count of exactly 3000 confirms.
    QVERIFY(b.grid.commitCell(0, 1, "A06"));
    QSignalSpy totals(to.get(), &DocumentLines::totalsChanged);
    // The progress window is up while the import runs; 取消 clicked once the
    // lines are being put in place stops nothing any more.
    int steps = 0, lateClicks = 0;
    qint64 last = -1;
    ui::TfrmWait::setProgressHook([&](ui::TfrmWait *w, qint64 done, qint64 total) {
        ++steps;
        QVERIFY(w->isVisible());
        QVERIFY(w->Progress->isVisible());
        QVERIFY(w->CancelButton->isVisible());
        // Progress may stand still but not go back, and it stays within the total.
        QVERIFY(done >= last && done <= total);
        last = done;
        // In this last stage the button is disabled, and Qt ignores click() on a disabled button.
        // The import must therefore run to its end.
        if (!w->isCancellable()) {
            QVERIFY(!w->CancelButton->isEnabled());
            w->CancelButton->click();
            ++lateClicks;
        }
    });
    msgs->clear();
    to->importLines();
    // The hook captures local variables by reference and has to be taken off before they go out of
    // scope, and before any other import.
    ui::TfrmWait::setProgressHook({});
    QCOMPARE(msgs->messages.size(), 1);  // the question alone
    QVERIFY(steps >= 6);
    // Proves that the last stage was seen at all; otherwise the checks inside the hook would have
    // tested nothing.
    QVERIFY(lateClicks >= 1);
    QVERIFY(waitWindows().isEmpty());
    QCOMPARE(totals.count(), 1);

    QCOMPARE(b.grid.rowCount(), count);
    for (int row = 0; row < count; ++row)
        for (int c = 0; c < b.grid.columnCount(); ++c)
            QCOMPARE(b.grid.text(row, c), r.grid.text(row, c));
    QCOMPARE(b.grid.toLineFile(), r.grid.toLineFile());
    // Worked out again: nothing of the file's tax and amount is left.
    QCOMPARE(b.grid.text(0, 16), QString());
    QCOMPARE(b.grid.text(5, 21), QString());
    QCOMPARE(b.grid.text(6, 21), QString("say \"hi\", 7"));
    QVERIFY(b.grid.text(0, 15) != "1.00");
    QCOMPARE(to->totals().amount, ref->totals().amount);
    QCOMPARE(to->totals().quantity, ref->totals().quantity);
    // Guards the comparisons above: two totals that were both zero would be equal as well.
    QVERIFY(to->totals().amount > count);

    // A long file with a fault on its last line: its message, nothing changed.
    const QByteArray before = b.grid.toLineFile();
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("3001,A01,\"\"\r\n");
    }
    steps = 0;
    ui::TfrmWait::setProgressHook([&](ui::TfrmWait *, qint64, qint64) { ++steps; });
    msgs->clear();
    to->importLines();
    ui::TfrmWait::setProgressHook({});
    QVERIFY(steps >= 1);  // it was read with the window up
    QVERIFY2(msgs->last().contains("第3002行有3个栏位，应为22个"), qPrintable(msgs->last()));
    QCOMPARE(b.grid.toLineFile(), before);
    // Unchanged since the first import: a failed one must not report new totals.
    QCOMPARE(totals.count(), 1);
    QVERIFY(waitWindows().isEmpty());
}

void TstDocumentLines::importCancelledLeavesTheLines_data()
{
    // 取消 clicked once progress has reached this share (in percent).
    QTest::addColumn<int>("at");
    QTest::newRow("while the file is read") << 10;
    QTest::newRow("while the lines are made ready") << 60;
}

void TstDocumentLines::importCancelledLeavesTheLines()
{
    QFETCH(int, at);
    const QString file = dir.filePath("many.csv");
    DocumentLines::setFileAsker([&](QWidget *, bool) { return file; });
    TestHost a;
    auto from = make(a);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(receiptLineFile(*from, a.grid, 3000));
    }

    TestHost b;
    auto to = make(b);
    ui::LineGrid &g = b.grid;
    QVERIFY(g.commitCell(0, 1, "A01"));
    QVERIFY(g.commitCell(1, 1, "A06"));
    g.setText(1, 16, "CD203001150009");  // a linked line stays linked
    // A title changed by hand is not part of the lines, yet a cancelled import must leave it alone
    // too.
    g.setColumnTitle(21, "说明");
    g.moveToCell(1, 10);
    const QByteArray before = g.toLineFile();
    const int rows = g.rowCount();
    const auto amount = to->totals().amount;
    QSignalSpy totals(to.get(), &DocumentLines::totalsChanged);

    bool clicked = false;
    qint64 clickedAt = -1, stepsAfter = 0;
    ui::TfrmWait::setProgressHook([&](ui::TfrmWait *w, qint64 done, qint64 total) {
        // Steps after the click are counted, not acted on, to show that the work ended there and
        // did not merely report a cancel later.
        if (clicked) {
            ++stepsAfter;
            return;
        }
        // The same as done / total >= at / 100, written without a division so that nothing is lost
        // to integer rounding.
        if (done * 100 >= total * at) {
            QVERIFY(w->isCancellable());
            w->CancelButton->click();
            clicked = true;
            clickedAt = done * 100 / total;
        }
    });
    msgs->clear();
    to->importLines();
    ui::TfrmWait::setProgressHook({});
    QVERIFY(clicked);
    // Progress moves in jumps, so the click can land later than asked. It still has to fall in the
    // part that can be cancelled.
    QVERIFY2(clickedAt < 75, qPrintable(QString::number(clickedAt)));
    QCOMPARE(stepsAfter, 0);  // the import stopped at the click
    // The question, then the cancel said as such (no error).
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->last(), QStringLiteral("导入已取消，单据明细未作任何改动。"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    QVERIFY(waitWindows().isEmpty());
    QCOMPARE(totals.count(), 0);
    QCOMPARE(g.rowCount(), rows);
    QCOMPARE(g.toLineFile(), before);
    QCOMPARE(g.column(21).title, QString("说明"));
    QVERIFY(to->isSourceLinked(1));
    QCOMPARE(to->totals().amount, amount);
}

void TstDocumentLines::hideItemsAndShowInPrice()
{
    {
        TestHost host;
        auto lines = make(host);
        ui::LineGrid &g = host.grid;
        // V3 (stays read-only) and V21 (Tag 1: editable again in entry).
        lines->action("V3")->trigger();
        QVERIFY(lines->action("V3")->isChecked());
        QVERIFY(!g.isColumnShown(3));
        // Hiding a column saves a width of 0 under the document's name.
        QCOMPARE(IniFile(login().ExePath).readString("FrmStockin", "Col3"), QString("0"));
        lines->action("V21")->trigger();
        QVERIFY(!g.isCellEditable(0, 21));
        QCOMPARE(IniFile(login().ExePath).readString("FrmStockin", "Col21"), QString("0"));
        lines->action("V21")->trigger();
        // Showing it again saves 60, although the configuration lists 100 for this column.
        QCOMPARE(IniFile(login().ExePath).readString("FrmStockin", "Col21"), QString("60"));
        QVERIFY(g.isColumnShown(21));
        QVERIFY(g.isCellEditable(0, 21));
        // Shown in browse, a Tag 1 column is read-only until the next entry.
        lines->setEntry(false);
        lines->action("V11")->trigger();
        lines->action("V11")->trigger();
        QVERIFY(g.isColumnShown(11));
        lines->setEntry(true);
        QVERIFY(g.isCellEditable(0, 11));
        // Widths read back from the settings file tick their items.
        g.setColumnWidth(5, 0);
        lines->syncHideItems();
        QVERIFY(lines->action("V5")->isChecked());
        QVERIFY(!lines->action("V4")->isChecked());
    }
    {
        // ShowInPrice: 单价, 税额, 金额 hidden, their items ticked for good,
        // and no price history.
        login().ShowInPrice = true;
        TestHost host;
        auto lines = make(host);
        ui::LineGrid &g = host.grid;
        lines->applyShowInPrice();
        lines->syncHideItems();
        for (int c : {11, 14, 15}) {
            QVERIFY(!g.isColumnShown(c));
            QVERIFY(lines->hideItem(c)->isChecked());
            lines->hideItem(c)->trigger();  // unticking is refused
            QVERIFY(lines->hideItem(c)->isChecked());
            QVERIFY(!g.isColumnShown(c));
        }
        QVERIFY(!g.isCellEditable(0, 11));
        // The discount tells no price and stays visible.
        QVERIFY(g.isColumnShown(12));
        // This 60 was saved when V11 was switched off and on in the block above. A 0 here would
        // mean that the rule had overwritten the user's own setting.
        QCOMPARE(IniFile(login().ExePath).readString("FrmStockin", "Col11"), QString("60"));  // not written
        // With an item on the line the refusal can come from the missing right alone, not from an
        // empty line.
        QVERIFY(g.commitCell(0, 1, "A01"));
        g.moveToCell(0, 1);
        msgs->clear();
        lines->showPriceHistory();
        QCOMPARE(msgs->last(), QString("您没有查询价格的权限！"));
    }
    {
        // Without ShowInPrice an empty line has no price history.
        login().ShowInPrice = false;
        TestHost host;
        auto lines = make(host);
        host.grid.moveToCell(0, 1);
        msgs->clear();
        lines->showPriceHistory();
        QCOMPARE(msgs->last(), QString("没有可供查询历史价格的商品！"));
    }
}

void TstDocumentLines::totalsAndReminders()
{
    // Set before the lines are built, so the column and the checks work with one place.
    login().QuantityDecimals = 1;
    TestHost host;
    // At a discount of 100 the amounts are plain quantity times price.
    host.discount = 100;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    QSignalSpy totals(lines.get(), &DocumentLines::totalsChanged);
    QVERIFY(g.commitCell(0, 1, "A02"));  // 个, 6.00, 17%
    // Two places typed where the firm keeps one: refused, not rounded.
    msgs->clear();
    QVERIFY(!g.commitCell(0, 10, "2.25"));
    QCOMPARE(msgs->last(), QString("入库数量录入有误：最多只可录入1位小数，请您重新录入！"));
    QVERIFY(g.commitCell(0, 10, "2.3"));
    QCOMPARE(g.text(0, 10), QString("2.3"));
    // Tax and amount follow when the row is left.
    g.moveToCell(0, 10);
    totals.clear();
    g.moveToCell(1, 1);
    QCOMPARE(totals.count(), 1);
    QCOMPARE(rowText(g, 0, 14, 15), QString("2.35|16.15"));  // 2.3 x 6 = 13.80; tax 2.35 (2.346)
    QVERIFY(g.commitCell(1, 1, "A03"));                      // 瓶, 7.00
    const documents::DocumentTotals sum = lines->totals();
    // 2.3 of A02 and the 1 that A03 got by default.
    QCOMPARE(sum.quantity, 3.3);
    // A03 adds 7.00 x 17 % = 1.19 of tax and so 8.19 to the amount. The sums are made of the
    // rounded figures of each line.
    QCOMPARE(sum.tax, 2.35 + 1.19);
    QCOMPARE(sum.amount, 16.15 + 8.19);

    // Reminders: the fixed hint, the unit relation, the stock, the prices.
    host.tipBar.show();
    g.moveToCell(0, 2);
    QCOMPARE(lines->tipText(), DocumentLines::defaultHint());
    g.moveToCell(0, 9);
    QCOMPARE(lines->tipText(), QString("主副单位之间的换算关系为【12个=1箱】"));
    g.moveToCell(0, 10);
    QCOMPARE(lines->tipText(), QString("当前库存数量为【W1库=10.0个；W2库=4.0个；】"));
    g.moveToCell(1, 10);
    // A03 has no stock row, and a plain 0 takes the place of the warehouse list.
    QCOMPARE(lines->tipText(), QString("当前库存数量为【0】"));
    g.moveToCell(0, 11);
    QVERIFY2(lines->tipText().startsWith("当前商品价格信息为【最近进价="), qPrintable(lines->tipText()));
    login().ShowAppPrice = true;
    // The reminder is worked out when a cell is entered, so the test leaves the price column and
    // comes back for the new setting to count.
    g.moveToCell(0, 12);
    g.moveToCell(0, 11);
    QCOMPARE(lines->tipText(), DocumentLines::defaultHint());
    // Row 2 has no item, so not even the quantity column has a stock to tell.
    g.moveToCell(2, 10);
    QCOMPARE(lines->tipText(), DocumentLines::defaultHint());
}

void TstDocumentLines::quantityFinerThanTheFirmKeeps_data()
{
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("kept");       // the quantity cell
    QTest::addColumn<QString>("taxAmount");  // 税额|金额 at 100,000 and 13 %
    for (bool imported : {false, true}) {
        const char *how = imported ? "imported" : "typed";
        // At 100,000 a piece an unrounded quantity shows at once: 0.00005 would still make 5.00
        // before tax.
        QTest::addRow("%s 0.00005", how) << imported << "0.00005" << "0.00" << "0.00|0.00";
        // The half is rounded up to 1.01, which makes 101,000 and 13,130 of tax. The unrounded
        // 1.005 would give 113,565.00 in place of 114,130.00.
        QTest::addRow("%s 1.005", how) << imported << "1.005" << "1.01" << "13130.00|114130.00";
        QTest::addRow("%s 2.0049", how) << imported << "2.0049" << "2.00" << "26000.00|226000.00";
    }
}

// A quantity finer than the firm's two quantity places is refused where it
// is typed (the cell keeps what it held) and rounded to them where a file
// brings it: the line's amount is that of the quantity the document's
// total counts.
void TstDocumentLines::quantityFinerThanTheFirmKeeps()
{
    QFETCH(bool, imported);
    QFETCH(QString, quantity);
    QFETCH(QString, kept);
    QFETCH(QString, taxAmount);
    TestHost host;
    host.discount = 100;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    if (imported) {
        // A line file as another program might write it.
        TestHost source;
        auto from = make(source);
        // setText() goes round the entry rules, so the grid can hold a quantity that typing would
        // refuse.
        source.grid.setText(0, 1, "A03");
        source.grid.setText(0, 9, "瓶");
        source.grid.setText(0, 10, quantity);
        source.grid.setText(0, 11, "100000.00");
        source.grid.setText(0, 12, "100.00");
        source.grid.setText(0, 13, "13.00");
        const QString file = dir.filePath("quantity.csv");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(source.grid.toLineFile());
        // Closed by hand because the import reads the file while f is still in scope.
        f.close();
        DocumentLines::setFileAsker([&](QWidget *, bool) { return file; });
        lines->importLines();
        QFile::remove(file);
    } else {
        QVERIFY(g.commitCell(0, 1, "A03"));
        QVERIFY(g.commitCell(0, 11, "100000"));
        QVERIFY(g.commitCell(0, 13, "13"));
        const QString before = g.text(0, 10);
        msgs->clear();
        QVERIFY(!g.commitCell(0, 10, quantity));
        QCOMPARE(msgs->last(), QString("入库数量录入有误：最多只可录入2位小数，请您重新录入！"));
        QCOMPARE(g.text(0, 10), before);
        // The rounded value is then typed, so both ways arrive at the same line and share the
        // checks below.
        QVERIFY(g.commitCell(0, 10, kept));
        g.moveToCell(0, 10);
        // Tax and amount are worked out when the row is left.
        g.moveToCell(1, 1);
    }
    QCOMPARE(g.text(0, 10), kept);
    QCOMPARE(rowText(g, 0, 14, 15), taxAmount);
    QCOMPARE(lines->totals().quantity, kept.toDouble());
    // The part after the bar is the amount.
    QCOMPARE(lines->totals().amount, taxAmount.section('|', 1).toDouble());
}

void TstDocumentLines::quotationLayoutAndSalesPrice()
{
    // The quotation: 数量, a rebate check box and a note after column 15,
    // no linked lines, its own messages, no ShowInPrice rules.
    using T = ui::LineColumnType;
    // The two extra columns are 16 and 17 here. No link columns are named, and so no line of this
    // document is ever locked.
    DocumentLinesConfig c;
    c.extraColumns = {{"QuotationFLPrice", "返利", T::YesNo, 0, true, 40},
                      {"QuotationDetailNote", "备注信息", T::Text, 0, true, 100}};
    c.entryColumns = {1, 9, 10, 11, 12, 13, 16, 17};
    c.hideItems = {{12, true}, {13, true}, {14, false}, {16, true}, {17, true}};
    c.priceHistoryNeedsInPrice = false;
    c.showInPriceHidesPrices = false;
    c.itemNotFoundMessage = "商品编号录入不正确，请您重新录入。";
    // The number cell is emptied after a refusal, where the receipt leaves the typed text
    // standing.
    c.itemNotFoundEmpties = true;
    c.deleteQuestion = "确定要删除当前商品明细吗？";
    // Leaving this column reports new totals even if the row stays the same.
    c.totalsOnLeave = {16};
    login().SalesUnitPrice = true;
    // Switched on so that the price column, still shown below, proves that showInPriceHidesPrices
    // is obeyed.
    login().ShowInPrice = true;
    test::seedExec(t->db(), "Insert Into PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate) Values "
                 "('S1', '售价', 'A01', '个', 0, 12, '2020-01-01'), ('S1', '售价', 'A01', '个', 2, 11, '2020-01-01')");
    TestHost host;
    // Built directly, because make() would give the receipt's description and configuration.
    DocumentLines lines(*documentDescription("FrmQuotation"), c, host, &host.grid, &host.tipBar, &db());
    lines.setEntry(true);
    lines.applyShowInPrice();
    ui::LineGrid &g = host.grid;
    QCOMPARE(g.columnCount(), 18);
    // No title was set in the configuration, so this is the default one.
    QCOMPARE(g.column(10).title, QString("数量"));
    QVERIFY(g.isColumnShown(11));
    QCOMPARE(lines.action("V16")->text(), QString("隐藏【返利】"));

    QVERIFY(!g.commitCell(0, 1, "ZZZ"));
    QCOMPARE(msgs->last(), QString("商品编号录入不正确，请您重新录入。"));
    QCOMPARE(g.text(0, 1), QString());  // emptied
    QVERIFY(g.commitCell(0, 1, "A01"));  // the sales unit (主单位): 个
    QCOMPARE(rowText(g, 0, 9, 11), QString("个|1.00|12.00"));
    QVERIFY(g.commitCell(0, 10, "3"));
    // The sales policy has its break at 2, so a quantity of 3 lowers the price from 12 to 11.
    QCOMPARE(g.text(0, 11), QString("11.00"));

    // The rebate mark is a check box; leaving it refreshes the totals.
    QSignalSpy totals(&lines, &DocumentLines::totalsChanged);
    // Goes through the model with the check state role, as a click on the box does; the cell then
    // holds the text Y.
    QVERIFY(g.model()->setData(g.model()->index(0, 16), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(g.text(0, 16), QString("Y"));
    g.moveToCell(0, 16);
    totals.clear();
    // Row 0 is not left, so the signal comes from leaving column 16 and not from the end of a
    // line.
    g.moveToCell(0, 17);
    QCOMPARE(totals.count(), 1);
    // No line is ever locked.
    for (int col : {1, 9, 10, 11, 12, 13, 16, 17})
        QVERIFY(g.isCellEditable(0, col));
    // The line file has 18 fields per line.
    const QStringList first = QString::fromUtf8(g.toLineFile().mid(3)).split("\r\n").first().split(',');
    QCOMPARE(first.size(), 18);
    g.moveToCell(0, 1);
    msgs->clear();
    msgs->answer(false);
    lines.deleteRow();
    QCOMPARE(msgs->last(), QString("确定要删除当前商品明细吗？"));
}

void TstDocumentLines::gridKeys()
{
    TestHost host;
    auto lines = make(host);
    ui::LineGrid &g = host.grid;
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setFocus();
    g.moveToCell(0, 1);
    QTest::keyClick(&g, Qt::Key_A, Qt::ControlModifier);  // 新增一行
    QCOMPARE(g.rowCount(), 2);
    // The new row becomes the current one, so entry goes on there.
    QCOMPARE(g.currentLine(), 1);
    QVERIFY(g.commitCell(1, 1, "A01"));
    QCOMPARE(g.rowCount(), 3);
    QTest::keyClick(&g, Qt::Key_I, Qt::ControlModifier);  // 插入一行 above the current row
    QCOMPARE(g.rowCount(), 4);
    QCOMPARE(g.text(2, 1), QString("A01"));
    // The number of the current row stays the same, so it is now the new empty row, while A01 has
    // moved to row 2.
    QCOMPARE(g.currentLine(), 1);
    msgs->clear();
    QTest::keyClick(&g, Qt::Key_D, Qt::ControlModifier);  // 删除一行, asked first
    QCOMPARE(msgs->last(), QString("确定要删除当前明细吗？"));
    // The deleted row is the one just inserted.
    QCOMPARE(g.rowCount(), 3);
    // In browse the keys do nothing.
    lines->setEntry(false);
    QTest::keyClick(&g, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g.rowCount(), 3);
}

void TstDocumentLines::renderGrid()
{
    // Pictures are made on request alone; without the variable the test is skipped, not failed.
    const QString folder = qEnvironmentVariable("KELVO_SHOT_DIR");
    if (folder.isEmpty())
        QSKIP("KELVO_SHOT_DIR names no folder for the pictures");
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *host = new TestHost;  // its grid and status bar go into the window
    std::unique_ptr<TestHost> owner(host);
    auto lines = make(*host);
    ui::LineGrid &g = host->grid;
    QVERIFY(g.commitCell(0, 1, "A01"));
    QVERIFY(g.commitCell(1, 1, "Q'1"));
    g.setText(0, 16, "CD203001150001");
    g.setText(1, 21, "备注");
    layout->addWidget(&g);
    layout->addWidget(&host->tipBar);
    w.resize(1100, 260);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    g.moveToCell(0, 9);
    QVERIFY(w.grab().save(folder + "/documentlines.png"));
    lines->popupMenu()->popup(w.mapToGlobal(QPoint(200, 80)));
    QVERIFY(QTest::qWaitForWindowExposed(lines->popupMenu()));
    QVERIFY(lines->popupMenu()->grab().save(folder + "/documentlines_popup.png"));
    lines->popupMenu()->hide();
    // Goes first, while the grid and the status bar it points to are still in place.
    lines.reset();
    // addWidget() made the window the parent of both widgets, and a parent deletes its children.
    // They are members of the host and not objects of their own on the heap, so they are taken out
    // again.
    g.setParent(nullptr);
    host->tipBar.setParent(nullptr);
}

KELVO_TEST_MAIN(TstDocumentLines)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_documentlines.moc"
