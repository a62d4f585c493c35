// KELVO_DB_TEST
// The stock count form and the count sheet. A1 comes in pieces (个) and in
// boxes of 12 (盒); W1 holds 24 pieces of A1 and 5 of A2. Book quantities in
// the line's unit (a unit change divides the book quantity and multiplies
// the price), refetched at every save; a duplicate item, an uncounted line
// and a count without lines are refused; one audit and cancel-audit; prices
// hidden under ShowInPrice. The count sheet opens empty and a compound
// query for one warehouse lists that warehouse's items.
#include "pictures.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/matchlist.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/frmallquery.h"
#include "report/frmreportselect.h"
#include "report/reportengine.h"
#include "report/reportpreview.h"
#include "screenfixture.h"
#include "stock/frmcheckstocks.h"
#include "stock/frmfindcheckstocksreport.h"
#include "stockfixture.h"
#include "testdb.h"
#include "waits.h"
#include "platform/datagrid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stock;

namespace {

const QDate kToday(2026, 6, 10);

// The text of a PDF, blanks run together.
QString pdfWords(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(test::kWorkWaitMs))
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    return text;
}

enum Fault { NoLines, DepartedPerson, DisabledItem, UncountedLine };

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Fault)
namespace { namespace KELVO_TEST_SCOPE {

class TstFrmCheckStocks : public QObject, protected test::StockFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bookQuantities();
    void saveRefusals_data();
    void saveRefusals();
    void auditAndCancel();
    void matchListAndWarehouseChange();
    void showInPrice();
    void countSheet();
    void pictures();

private:
    std::unique_ptr<TFrmCheckStocks> open();
    // 新增 with warehouse W1 and person E01.
    void start(TFrmCheckStocks &w);
};

void TstFrmCheckStocks::init()
{
    setUpStock("('B7', '铁钉', '', '个', '', 1, '否', 1, '正常'), ('B8', '铁丝', '', '卷', '', 1, '否', 1, '正常'), ");
    auto &d = t->db();
    test::seedExec(d, "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '盘盈', 'PY')");
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W2', 'B7', 7)");
    // W1's stock came in the day before, at cost prices 2 and 6.
    receiveAudited(kToday.addDays(-1), {{1, "A1", "个", 24, 2, {}}, {2, "A2", "块", 5, 6, {}}}, kToday, 1);
}

void TstFrmCheckStocks::cleanup() { tearDownStock(); }

std::unique_ptr<TFrmCheckStocks> TstFrmCheckStocks::open()
{
    return openStock<TFrmCheckStocks>("FrmCheckStocks", kToday);
}

void TstFrmCheckStocks::start(TFrmCheckStocks &w)
{
    w.AddButtonClick();
    for (auto [box, text] : {std::pair{w.DBEditEh1, QString("W1")}, {w.DBEditEh2, QString("E01")}}) {
        box->setText(text);
        box->leave();
    }
}

// Entry and save: the book quantity of a typed item in its main unit, a
// change to the box divides it (and multiplies the price) and back; a
// duplicate is refused; the difference follows the counted quantity; the
// save stores the book quantity in the box, and a save after stock moved
// stores the new difference.
void TstFrmCheckStocks::bookQuantities()
{
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmCheckStocks"));
    QCOMPARE(w->windowTitle(), QString("库存盘点单维护"));
    QCOMPARE(w->AGrid->columnCount(), 16);
    const QStringList titles{"单位", "库存数量", "盘点数量", "差异数量", "商品单价", "差异金额", "备注信息"};
    for (int c = 9; c <= 15; ++c)
        QCOMPARE(w->AGrid->column(c).title, titles[c - 9]);
    start(*w);
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));

    msgs->clear();
    QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
    QCOMPARE(w->AGrid->text(0, 9), QString("个"));
    QCOMPARE(w->AGrid->text(0, 10), QString("24.00"));
    QCOMPARE(w->AGrid->text(0, 11), QString());
    QCOMPARE(w->AGrid->text(0, 13), QString("2.00"));
    QCOMPARE(w->AGrid->rowCount(), 2);
    QVERIFY(w->AGrid->commitCell(0, 9, "盒"));
    QCOMPARE(w->AGrid->text(0, 10), QString("2.00"));
    QCOMPARE(w->AGrid->text(0, 13), QString("24.00"));
    QVERIFY(w->AGrid->commitCell(0, 9, "个"));
    QCOMPARE(w->AGrid->text(0, 10), QString("24.00"));
    QCOMPARE(w->AGrid->text(0, 13), QString("2.00"));

    w->AGrid->commitCell(1, 1, "A1");
    QCOMPARE(msgs->last(), QString("当前商品已在此盘点单中出现过，您无法重复录入！"));
    QCOMPARE(w->AGrid->text(1, 1), QString());
    QVERIFY(w->AGrid->commitCell(1, 1, "A2"));
    QCOMPARE(w->AGrid->text(1, 10), QString("5.00"));

    QVERIFY(w->AGrid->commitCell(0, 11, "20"));
    w->AGrid->moveToCell(0, 11);
    w->AGrid->moveToCell(1, 11);
    QCOMPARE(w->AGrid->text(0, 12), QString("-4.00"));
    QCOMPARE(w->AGrid->text(0, 14), QString("-8.00"));
    // The lines have two units: no difference total.
    QCOMPARE(w->DBNumberEditEh1->text(), QString());
    QCOMPARE(w->number("DBNumberEditEh2"), -8.0);

    // One box counted of the two on the books.
    QVERIFY(w->AGrid->commitCell(0, 9, "盒"));
    QVERIFY(w->AGrid->commitCell(0, 11, "1"));
    QVERIFY(w->AGrid->commitCell(1, 11, "5"));
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    QVERIFY2(no.startsWith("PD"), qPrintable(no));
    QCOMPARE(w->Label8->text(), QString("单据状态：未审核"));
    const QString lines = "Select Itm, ItemNo, ItemUnit, StocksQuantity, CheckStocksQuantity, DifferenceStocksQuantity, "
                          "ItemUnitPrice, DifferenceStocksPrice From CheckStocksDetailTable Order by Itm";
    QCOMPARE(rows(lines), QStringList({"1|A1|盒|2|1|-1|24|-24", "2|A2|块|5|5|0|6|0"}));
    QCOMPARE(rows("Select CheckStockTotDiffQuantity, CheckStockTotDiffPrice From CheckStocksMasterTable"),
             QStringList{"-1|-24"});

    // Twelve more pieces came in: the next save counts against three boxes.
    test::seedExec(t->db(), "Update StocksTable Set StocksQuantity = 36 Where ItemNo = 'A1'");
    w->EditButtonClick();
    QVERIFY(w->inEntry());
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    QCOMPARE(rows(lines), QStringList({"1|A1|盒|3|1|-2|24|-48", "2|A2|块|5|5|0|6|0"}));
    QCOMPARE(w->AGrid->text(0, 10), QString("3.00"));
    QCOMPARE(w->DBNumberEditEh1->text(), QString());  // 盒 and 块: no difference total shown
}

void TstFrmCheckStocks::saveRefusals_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");  // the cursor's line afterwards (-1: not checked)
    QTest::newRow("no lines") << NoLines << QString("盘点单中没有任何商品明细，请您录入盘点的商品。") << 0;
    QTest::newRow("departed person") << DepartedPerson << QString("经办人员资料录入有误，请您重新录入。") << -1;
    QTest::newRow("disabled item") << DisabledItem
                                   << QString("编号为【X9】的商品资料录入有误或当前商品为服务项目或此商品已被停用。") << 1;
    QTest::newRow("uncounted line") << UncountedLine
                                    << QString("第【2】项商品【A2】的盘点数量不可为空，请您录入盘点数量。") << 1;
}

// Nothing is written and the entry stays; an uncounted line would take
// the item's whole stock out at audit.
void TstFrmCheckStocks::saveRefusals()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, line);
    auto w = open();
    start(*w);
    if (fault != NoLines) {
        QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
        QVERIFY(w->AGrid->commitCell(0, 11, "24"));
        QVERIFY(w->AGrid->commitCell(1, 1, "A2"));
        if (fault != UncountedLine)
            QVERIFY(w->AGrid->commitCell(1, 11, "5"));
    }
    if (fault == DepartedPerson)
        w->DBEditEh2->setRecord("E09", "王五");
    if (fault == DisabledItem)
        w->AGrid->setText(1, 1, "X9");  // as an imported line leaves it
    msgs->clear();
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(w->inEntry());
    if (line >= 0)
        QCOMPARE(w->AGrid->currentLine(), line);
    QCOMPARE(t->db().scalar("Select Count(*) From CheckStocksMasterTable").toInt(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From CheckStocksDetailTable").toInt(), 0);
}

// 20 counted against 24: the audit takes 4 out (ledger out quantity 4);
// an audited count is not changed; the cancel-audit leaves the posting
// tables as they were.
void TstFrmCheckStocks::auditAndCancel()
{
    auto w = open();
    start(*w);
    QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
    QVERIFY(w->AGrid->commitCell(0, 11, "20"));
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    const QStringList before = postings();

    msgs->clear();
    w->CheckButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:已审核"));
    QVERIFY(!w->CheckButton->isEnabled() && w->CancelCheckButton->isEnabled());
    QCOMPARE(rows("Select StocksQuantity From StocksTable Where ItemNo = 'A1'"), QStringList{"20"});
    QCOMPARE(rows("Select WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, ItemMoveOutQuantity From ItemMoveTable "
                  "Where RelationNo = '" + no + "'"),
             QStringList{"W1|A1|出库|盘点出库|盘点库存差异调整|4"});
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("单据已审核过，您无法再次进行审核。"));
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已审核过，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());

    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(w->Label8->text(), QString("单据状态：未审核"));
    QCOMPARE(test::rowChanges(before, postings()), QStringList());

    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("您确定要删除当前单据资料吗？"));
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From CheckStocksDetailTable").toInt(), 0);
}

// Under ItemSearch a text that several stock rows of the warehouse match
// opens the match list, and so does one that several items match when the
// warehouse has none of them (Cancel empties the cell); one item without
// stock there has book quantity 0. A changed warehouse, once confirmed,
// fetches the book quantities of its stock.
void TstFrmCheckStocks::matchListAndWarehouseChange()
{
    auto w = open();
    login().ItemSearch = true;
    start(*w);
    {
        test::DialogDriver driver;
        driver.onDialog([](QDialog *dlg) {
            auto *list = qobject_cast<ui::TMatchList *>(dlg);
            QVERIFY(list);
            QCOMPARE(list->DBGridEh1->model()->rowCount(), 2);  // A1 and A2 in W1
            list->DBGridEh1->setFocus();
            list->DBGridEh1->setCurrentRow(1);
            list->SelectButtonClick();
        });
        QVERIFY(w->AGrid->commitCell(0, 1, "A"));
        QVERIFY(driver.done());
    }
    QCOMPARE(w->AGrid->text(0, 1), QString("A2"));
    QCOMPARE(w->AGrid->text(0, 10), QString("5.00"));
    {
        test::DialogDriver driver;
        driver.reject();
        w->AGrid->commitCell(1, 1, "B");  // B7 and B8, neither in W1
        QVERIFY(driver.done());
    }
    QCOMPARE(w->AGrid->text(1, 1), QString());
    QVERIFY(w->AGrid->commitCell(1, 1, "B8"));
    QCOMPARE(w->AGrid->text(1, 10), QString("0.00"));
    QVERIFY(w->AGrid->commitCell(2, 1, "B7"));
    QCOMPARE(w->AGrid->text(2, 10), QString("0.00"));

    // W2 holds 7 of B7 and none of A2.
    msgs->clear();
    w->DBEditEh1->setText("W2");
    w->DBEditEh1->leave();
    QCOMPARE(msgs->last(), QString("如果仓库变更，必需重新获取库存数量，您确定要重新获取数量吗？"));
    QCOMPARE(w->AGrid->text(0, 10), QString("0.00"));
    QCOMPARE(w->AGrid->text(2, 10), QString("7.00"));
    // Declined, nothing is fetched.
    w->DBEditEh1->setText("W1");
    msgs->answer(false);
    w->DBEditEh1->leave();
    QCOMPARE(w->AGrid->text(2, 10), QString("7.00"));
}

// Unit price, difference amount and their total stay hidden under ShowInPrice.
void TstFrmCheckStocks::showInPrice()
{
    user->allow({"ShowInPrice"});
    auto w = open();
    QVERIFY(login().ShowInPrice);
    for (int c : {13, 14}) {
        QVERIFY(!w->AGrid->isColumnShown(c));
        w->lines()->hideItem(c)->trigger();  // "show" it
        QVERIFY(!w->AGrid->isColumnShown(c));
        QVERIFY(w->lines()->hideItem(c)->isChecked());
    }
    QVERIFY(w->AGrid->isColumnShown(12));
    QVERIFY(!w->DBNumberEditEh2->isVisible());
    QVERIFY(w->DBNumberEditEh1->isVisible());

    // Nor in an export of the lines.
    start(*w);
    QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
    QVERIFY(w->AGrid->commitCell(0, 11, "20"));
    w->AGrid->moveToCell(0, 11);
    w->AGrid->moveToCell(1, 1);
    const QString file = dir.filePath("count-lines.csv");
    documents::DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    w->lines()->action("ExportAction")->trigger();
    documents::DocumentLines::setFileAsker({});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList cells = QString::fromUtf8(f.readAll()).split("\r\n").value(1).split(',');
    QCOMPARE(cells.size(), 16);
    QCOMPARE(cells.mid(10, 5), QStringList({"24.00", "20.00", "-4.00", "\"\"", "\"\""}));
    QCOMPARE(w->AGrid->text(0, 13), QString("2.00"));  // kept on screen
}

// The count sheet: registered, empty when opened, one warehouse's items
// after a compound query on it; a template to print with.
void TstFrmCheckStocks::countSheet()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(QString("FrmFindCheckStocksReport").toLower());
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmFindCheckStocksReport"));
    test::logInFor(*user, "FrmFindCheckStocksReport", FormRights::all(), kToday, dir.path());
    login().ExePath = dir.path() + "/";
    auto w = test::showScreen<TFrmFindCheckStocksReport>();
    QCOMPARE(w->windowTitle(), QString("仓库盘点卡列印"));
    w->fetchAll();
    QCOMPARE(w->recordCount(), 0);
    QVERIFY(!w->DeleteButton->isVisible());

    query::TFrmAllQuery dlg(w.get());
    dlg.TableName = w->TableName;
    dlg.SortFieldName = w->SortFieldName;
    dlg.show();
    dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData("WarehouseNo"));
    dlg.ComboBox1Change();
    dlg.ComboBox2->setCurrentText("等于");
    dlg.Edit1->setText("W1");
    dlg.SpeedButton1Click();
    dlg.dxBarButton9Click();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    w->openResult(dlg.SQL);
    w->fetchAll();
    QCOMPARE(w->recordCount(), 2);
    QStringList items;
    for (int r = 0; r < w->DBGridEh1->rowCount(); ++r)
        items << w->DBGridEh1->value(r, "WarehouseNo").toString() + "|" + w->DBGridEh1->value(r, "ItemNo").toString();
    items.sort();
    QCOMPARE(items, QStringList({"W1|A1", "W1|A2"}));
    QCOMPARE(t->db().scalar("Select Count(*) From ReportTable Where ReportType = '仓库盘点卡列印'").toInt(), 1);
    QVERIFY(w->grab().save(test::picturePath("count25-sheet.png")));

    // Printed through the report manager: the sheet reads the grid's rows by
    // their field names, whatever the captions the grid shows.
    const QString pdf = dir.filePath("sheet.pdf");
    report::setReportOutputHook([&pdf](report::ReportAction, report::ReportEngine *e, report::TFrmReportDesigner *,
                                       const report::PrinterSettings &) {
        if (e)
            e->exportPdf(pdf);
        return true;
    });
    {
        test::DialogDriver driver;
        driver.onDialog([](QDialog *d) {
            static_cast<report::TFrmReportSelect *>(d)->SpeedButton1Click();
            d->reject();
        });
        w->PrintButtonClick();
        QVERIFY(driver.done());
    }
    report::setReportOutputHook({});
    const QString sheet = pdfWords(pdf);
    QStringList expected{"仓库盘点卡", "仓库：W1 总仓", "本仓共 2 种商品", "螺丝", "M4"};
    for (const QString &item : {QString("A1"), QString("A2")})
        expected << QLocale(QLocale::English).toString(
            t->db().scalar("Select StocksQuantity From StocksTable Where WarehouseNo = 'W1' And ItemNo = :i", {{"i", item}})
                .toDouble(), 'f', 0);
    for (const QString &s : expected)
        QVERIFY2(sheet.contains(s), qPrintable(s + "\n" + sheet));

    // The plain list (常规报表): the window's title, the firm, who printed
    // it, the numbers as the grid shows them.
    test::seedExec(t->db(), "Update CompanyTable Set CompanyName = '恒通商贸有限公司'");
    login().CurrentUserName = "李四";
    const QString list = dir.filePath("list.pdf");
    {
        test::DialogDriver driver;
        driver.onDialog([&list](QDialog *d) {
            static_cast<report::TFrmReportPreview *>(d)->exportTo(list);
            d->reject();
        });
        w->dxbrbtn1Click();
        QVERIFY(driver.done());
    }
    const QString plain = pdfWords(list);
    for (const QString &s : {QString("仓库盘点卡列印"), QString("恒通商贸有限公司"), QString("制表人：李四"), QString("螺丝")})
        QVERIFY2(plain.contains(s), qPrintable(s + "\n" + plain));
}

// The count form during an entry, for a person to look at.
void TstFrmCheckStocks::pictures()
{
    auto w = open();
    w->resize(1700, 600);
    start(*w);
    QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
    QVERIFY(w->AGrid->commitCell(0, 11, "20"));
    w->AGrid->moveToCell(0, 11);
    QVERIFY(w->AGrid->commitCell(1, 1, "A2"));
    QVERIFY(w->AGrid->commitCell(1, 11, "6"));
    w->AGrid->moveToCell(1, 11);
    w->AGrid->moveToCell(2, 1);
    QCOMPARE(w->DBNumberEditEh1->text(), QString());  // two units
    QCOMPARE(w->number("DBNumberEditEh2"), w->AGrid->number(0, 14).value_or(0) + w->AGrid->number(1, 14).value_or(0));
    w->Edit2->setText("六月盘点");
    QVERIFY(w->grab().save(test::picturePath("count25-form.png")));
    w->CancelButtonClick();
}

KELVO_TEST_MAIN(TstFrmCheckStocks)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmcheckstocks.moc"
