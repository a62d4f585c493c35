// KELVO_DB_TEST
// The stock transfer form: the list of the workstation's date, the
// header and line entry priced at the from-warehouse's cost, the save's
// refusals in their order, one audit and cancel-audit with stock, ledger
// and cost rows in both warehouses, ZeroStock refusals naming 调出库 or
// 调入库 on their line, and a transfer changed on another connection.
#include "pictures.h"
#include "core/documentdesc.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "core/rightcheck.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "screenfixture.h"
#include "stock/frmmovestocks.h"
#include "stockfixture.h"
#include "testdb.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stock;

namespace {

const QDate kBusiness(2026, 6, 10);
const QDate kWorkstation(2026, 6, 12);

struct Line {
    QString item;
    double quantity;
    double price;
    QString unit = {};
};

// What a refusal case breaks in an otherwise good transfer.
enum Fault { NoFrom, NoTo, SameWarehouse, SameAndDeparted, DepartedPerson, ServiceItem, DisabledItem, EmptyRowBetween, NoLines };

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Fault)
namespace { namespace KELVO_TEST_SCOPE {

class TstFrmMoveStocks : public QObject, protected test::StockFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void screen();
    void saveRefusals_data();
    void saveRefusals();
    void auditAndCancel();
    void auditedShowsBookedAmounts();
    void zeroStock_data();
    void zeroStock();
    void twoConnections();
    void picture();

private:
    std::unique_ptr<TFrmMoveStocks> open();
    // 新增 from W1 to W2 by E01 with the lines typed in.
    void enter(TFrmMoveStocks &w, const QList<Line> &lines);
    QString storedTransfer(const QDate &date);
};

void TstFrmMoveStocks::init()
{
    setUpStock("('SV', '运费', '', '次', '', 1, '是', 0, '正常'), ");
    TFrmMoveStocks::setWorkstationDate(kWorkstation);
}

void TstFrmMoveStocks::cleanup()
{
    TFrmMoveStocks::setWorkstationDate({});
    tearDownStock();
}

std::unique_ptr<TFrmMoveStocks> TstFrmMoveStocks::open()
{
    return openStock<TFrmMoveStocks>("FrmMoveStocks", kBusiness);
}

void TstFrmMoveStocks::enter(TFrmMoveStocks &w, const QList<Line> &lines)
{
    w.AddButtonClick();
    for (auto [box, text] : {std::pair{w.DBEditEh1, QString("W1")}, {w.DBEditEh2, QString("W2")}, {w.DBEditEh3, QString("E01")}}) {
        box->setText(text);
        box->leave();
    }
    for (int r = 0; r < lines.size(); ++r) {
        w.AGrid->ensureRows(r + 2);
        if (lines[r].item.isEmpty())
            continue;
        QVERIFY(w.AGrid->commitCell(r, 1, lines[r].item));
        if (!lines[r].unit.isEmpty())
            QVERIFY(w.AGrid->commitCell(r, 9, lines[r].unit));
        QVERIFY(w.AGrid->commitCell(r, 10, QString::number(lines[r].quantity)));
        QVERIFY(w.AGrid->commitCell(r, 11, QString::number(lines[r].price)));
    }
    w.lines()->recalcAll();
    w.linesChanged(0);
}

// A transfer of one A1 from W1 to W2 stored through the core.
QString TstFrmMoveStocks::storedTransfer(const QDate &date)
{
    StockDocHeader h;
    h.date = date;
    h.warehouseNo = "W1";
    h.toWarehouseNo = "W2";
    h.person = "E01";
    StockDocLine l;
    l.itm = 1;
    l.itemNo = "A1";
    l.unit = "个";
    l.quantity = 1;
    l.unitPrice = 2;
    StockDocOptions o;
    o.userNo = "T01";
    o.today = kWorkstation;
    // The fixture's transfer, whatever rights the screen's user has.
    QString no;
    const test::SeedWrites seed(t->db());  // the test's own rows, as if inserted
    writeChecked(t->db(), [] {}, [&] { no = saveNewStockDoc(t->db(), describedKind("FrmMoveStocks"), h, {l}, o); });
    return no;
}

// Registered under its form name; the list holds the transfers of the
// workstation's date, not of the business date; a new transfer takes the
// user's presets, the department follows the person, and a line is
// priced at the from-warehouse's cost.
void TstFrmMoveStocks::screen()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmmovestocks");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmMoveStocks"));
    const QString today = storedTransfer(kWorkstation);
    const QString older = storedTransfer(kBusiness);
    test::seedExec(t->db(), "Insert Into MoveSetTable (UserNo, AutoStock, DefaultWarehouse, DefaultWarehouse1, DefaultRowCount) "
                 "Values ('T01', 0, 'W1', 'W2', 2)");
    test::seedExec(t->db(), "Insert Into StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                 "MonthAreaUnitPrice) Values ('A1', 'W1', 2.5, 2.5, 0), ('A1', 'W2', 9, 9, 0)");
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmMoveStocks"));
    QCOMPARE(w->windowTitle(), QString("库存调拨单"));
    QCOMPARE(w->listCount(), 1);
    QCOMPARE(w->currentNumber(), today);
    QCOMPARE(w->DBEditEh1->text(), QString("总仓"));
    QCOMPARE(w->DBEditEh2->text(), QString("门市仓"));
    QCOMPARE(w->fieldLabel("DBEditEh1")->text(), QString("调出仓库"));
    QCOMPARE(w->fieldLabel("DBEditEh2")->text(), QString("调入仓库"));
    QCOMPARE(w->AGrid->columnCount(), 14);
    QVERIFY(!w->SelectButton->isVisible());
    QVERIFY(w->NewItemButton->isVisible() && !w->NewCustomerButton->isVisible() && !w->NewUserButton->isVisible());
    QCOMPARE(w->lines()->action("ScanBarCodeAction")->text(), QString("打描条码"));

    w->AddButtonClick();
    QCOMPARE(w->Label12->text(), QString("新增状态"));
    QCOMPARE(w->DBEditEh1->Hint(), QString("W1"));
    QCOMPARE(w->DBEditEh2->Hint(), QString("W2"));
    QCOMPARE(w->DateTimePicker1->date(), kBusiness);
    w->DBEditEh3->setText("E01");
    w->DBEditEh3->leave();
    QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));
    msgs->clear();
    QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
    QCOMPARE(w->AGrid->text(0, 9), QString("个"));
    QCOMPARE(w->AGrid->number(0, 10).value_or(-1), 1.0);
    QCOMPARE(w->AGrid->number(0, 11).value_or(-1), 2.5);
    QVERIFY(w->AGrid->commitCell(0, 10, "4"));
    w->AGrid->moveToCell(0, 10);
    w->AGrid->moveToCell(0, 13);
    QCOMPARE(w->number("DBNumberEditEh1"), 4.0);
    QCOMPARE(w->number("DBNumberEditEh2"), 10.0);
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));  // AutoStock off
    w->CancelButtonClick();

    // Opened by number from another screen: that transfer alone, whatever its date.
    auto byNumber = std::make_unique<TFrmMoveStocks>();
    byNumber->setProperty("Hint", older);
    byNumber->show();
    QCOMPARE(byNumber->listCount(), 1);
    QCOMPARE(byNumber->currentNumber(), older);
}

void TstFrmMoveStocks::saveRefusals_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    const QString item = "编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    const QString same = "调出、调入仓不可相同，请您重新录入。";
    QTest::newRow("no from-warehouse") << NoFrom << QString("调出仓库录入有误，请您重新录入！");
    QTest::newRow("no to-warehouse") << NoTo << QString("调入仓库录入有误，请您重新录入！");
    QTest::newRow("same warehouse") << SameWarehouse << same;
    // The warehouses are compared before the person is looked up.
    QTest::newRow("same warehouse, departed person") << SameAndDeparted << same;
    QTest::newRow("departed person") << DepartedPerson << QString("员工资料录入有误或当前员工已离职，请您重新录入。");
    QTest::newRow("service item") << ServiceItem << item.arg("SV");
    QTest::newRow("disabled item") << DisabledItem << item.arg("X9");
    QTest::newRow("empty row between lines") << EmptyRowBetween << item.arg("");
    QTest::newRow("no lines") << NoLines << item.arg("");
}

void TstFrmMoveStocks::saveRefusals()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    auto w = open();
    QList<Line> lines{{"A1", 1, 2}, {"A2", 1, 3}};
    if (fault == EmptyRowBetween)
        lines = {{"A1", 1, 2}, {"", 0, 0}, {"A2", 1, 3}};
    if (fault == NoLines)
        lines = {};
    enter(*w, lines);
    switch (fault) {
    case NoFrom: w->DBEditEh1->clearRecord(); break;
    case NoTo: w->DBEditEh2->setRecord("W7", "无此仓"); break;
    case SameAndDeparted: w->DBEditEh3->setRecord("E09", "王五"); [[fallthrough]];
    case SameWarehouse: w->DBEditEh2->setRecord("W1", "总仓"); break;
    case DepartedPerson: w->DBEditEh3->setRecord("E09", "王五"); break;
    case ServiceItem:
    case DisabledItem:
        // Typed entry takes no disabled item: it stands in the cell as a picker leaves it.
        w->AGrid->setText(1, 1, fault == ServiceItem ? "SV" : "X9");
        break;
    case EmptyRowBetween:
    case NoLines: break;
    }
    for (bool andNew : {false, true}) {
        msgs->clear();
        if (andNew)
            w->SaveAndNewButtonClick();
        else
            w->SaveButtonClick();
        QCOMPARE(msgs->last(), message);
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(w->inEntry());
        QCOMPARE(w->AddMode, 1);
        if (fault == ServiceItem || fault == DisabledItem || fault == EmptyRowBetween)
            QCOMPARE(w->AGrid->currentLine(), 1);
    }
    QCOMPARE(t->db().scalar("Select Count(*) From MoveMasterTable").toInt(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From MoveDetailTable").toInt(), 0);
}

// One box of A1 (12 pieces at 30 the box, 2.50 a piece) from W1, which
// holds 24 at a cost of 2, into W2, which never held it: stock on both
// sides, the ledger pair with its notes (CostType 3: the issuing row
// carries p and a), the to-warehouse's new cost row. The cancel-audit
// takes stock and ledger back.
void TstFrmMoveStocks::auditAndCancel()
{
    // 24 pieces at 2 received into W1 and audited the day before.
    test::seedExec(t->db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '盘盈', '')");
    receiveAudited(kBusiness.addDays(-1), {{1, "A1", "个", 24, 2, {}}}, kWorkstation, 3);
    auto w = open();
    login().CostType = 3;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enter(*w, {{"A1", 1, 30, "盒"}});
    w->Edit3->setText("补门市");
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    QVERIFY2(no.startsWith("DB"), qPrintable(no));
    QCOMPARE(rows("Select MoveFromWarehouseNo, MoveToWarehouseNo, MovePerson, MoveDept, MoveStatus, MoveTotalQuantity, "
                  "MoveTotalPrice, MoveMasterNote From MoveMasterTable"),
             QStringList{"W1|W2|E01|D1|未审核|1|30|补门市"});
    QCOMPARE(rows("Select Itm, ItemNo, ItemUnit, MoveQuantity, ItemUnitPrice, MovePrice From MoveDetailTable"),
             QStringList{"1|A1|盒|1|30|30"});
    const QStringList before = postings();

    // A locked month refuses the audit.
    test::seedExec(t->db(), "Update LockTable Set Month_6 = 0 Where LockYear = '2026'");
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
    QCOMPARE(postings(), before);
    test::seedExec(t->db(), "Update LockTable Set Month_6 = 1 Where LockYear = '2026'");

    msgs->clear();
    w->CheckButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:已审核"));
    QVERIFY(!w->CheckButton->isEnabled() && w->CancelCheckButton->isEnabled());
    QCOMPARE(rows("Select WarehouseNo, ItemNo, StocksQuantity From StocksTable Order By WarehouseNo"),
             QStringList({"W1|A1|12", "W2|A1|12"}));
    QCOMPARE(rows("Select WarehouseNo, Itm, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, "
                  "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice From ItemMoveTable "
                  "Where RelationNo = :n Order By WarehouseNo",
                  {{"n", no}}),
             QStringList({"W1|1|出库|调拨出库|调出到【门市仓】|0|0|0|12|2.5|30",
                          "W2|1|入库|调拨入库|从【总仓】调入商品|12|2.5|30|0|0|0"}));
    QCOMPARE(rows("Select WarehouseNo, AreaUnitPrice, NearInUnitPrice From StockinUnitPriceTable Order By WarehouseNo"),
             QStringList({"W1|2|2", "W2|2.5|2.5"}));

    // Audited: not audited again, neither changed nor deleted.
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("单据已审核，您无法再次审核当前单据！"));
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("单据已审核您无法进行修改作业！"));
    QVERIFY(!w->inEntry());
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("单据已审核您无法进行修改作业!"));

    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:未审核"));
    // Only W2's stock row, left at 0, and its cost row differ from before
    // the audit; the cost row is what W2's remaining ledger (none) gives.
    QCOMPARE(test::rowChanges(before, postings()).size(), 2);
    QCOMPARE(rows("Select WarehouseNo, StocksQuantity From StocksTable Order By WarehouseNo"),
             QStringList({"W1|24", "W2|0"}));
    QCOMPARE(t->db().scalar("Select Count(*) From ItemMoveTable Where RelationNo = :n", {{"n", no}}).toInt(), 0);
    QCOMPARE(rows("Select WarehouseNo, AreaUnitPrice From StockinUnitPriceTable Order By WarehouseNo"),
             QStringList({"W1|2", "W2|0"}));
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));

    // Deleted once the question is answered; its date is not the
    // workstation's, so the list is empty afterwards.
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("您确定要进行删除作业吗？"));
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From MoveDetailTable").toInt(), 0);
}

// Under ZeroStock a line that leaves either warehouse below 0 refuses the
// audit with the warehouse's word, the cursor on its line, nothing posted.
// Under the moving average a transfer moves at cost: one 盒 (12 pieces)
// typed at 30 leaves W1 at 12 × 2. Audited, the form shows the 24 its
// books and its print hold, line and total; taken back, the 30 typed.
void TstFrmMoveStocks::auditedShowsBookedAmounts()
{
    receiveAudited(kBusiness.addDays(-1), {{1, "A1", "个", 24, 2, {}}}, kWorkstation, 1);
    auto w = open();
    login().CostType = 1;
    test::storeLoginOptions(t->db());
    enter(*w, {{"A1", 1, 30, "盒"}});
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    QCOMPARE(w->AGrid->number(0, 12).value_or(-1), 30.0);
    w->CheckButtonClick();
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(rows("Select BookedPrice, BookedTotalPrice From RMove Where MoveNo = :n", {{"n", no}}),
             QStringList{"24|24"});
    QCOMPARE(w->AGrid->number(0, 12).value_or(-1), 24.0);
    QCOMPARE(w->number("DBNumberEditEh2"), 24.0);
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(w->AGrid->number(0, 12).value_or(-1), 30.0);
    QCOMPARE(w->number("DBNumberEditEh2"), 30.0);
}

void TstFrmMoveStocks::zeroStock_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("message");
    // A1 is plenty in W1; A2 (line 2) has 1 in W1.
    QTest::newRow("from-warehouse short") << "('W1', 'A1', 10), ('W1', 'A2', 1)"
                                          << "编号为[A2]的商品在调出库中库存不足，本单无法审核";
    // W2 was already 5 below 0 for A2 and stays below after receiving 3.
    QTest::newRow("to-warehouse still negative") << "('W1', 'A1', 10), ('W1', 'A2', 3), ('W2', 'A2', -5)"
                                                 << "编号为[A2]的商品在调入库中库存不足，本单无法审核";
}

void TstFrmMoveStocks::zeroStock()
{
    QFETCH(QString, stock);
    QFETCH(QString, message);
    auto w = open();
    login().ZeroStock = true;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    msgs->clear();
    enter(*w, {{"A1", 1, 0}, {"A2", 3, 0}});
    // Without settings AutoStock is on: W1 holds nothing yet, entry warns and goes on.
    QVERIFY(msgs->has("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!"));
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values " + stock);
    const QStringList before = postings();
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QCOMPARE(w->AGrid->currentLine(), 1);
    QCOMPARE(test::rowChanges(before, postings()), QStringList());
    QCOMPARE(t->db().scalar("Select MoveStatus From MoveMasterTable").toString(), QString("未审核"));
}

// Another workstation changes the transfer this form shows: the change,
// the audit and the delete of this form are each refused with the reload,
// which shows the other's change.
void TstFrmMoveStocks::twoConnections()
{
    auto w = open();
    enter(*w, {{"A1", 2, 3}});
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    auto other = t->connectAgain();
    const auto changeElsewhere = [&](const QString &note) {
        test::seedExec(other, "Update MoveMasterTable Set MoveMasterNote = :n Where MoveNo = :no", {{"n", note}, {"no", no}});
    };

    w->EditButtonClick();
    QVERIFY(w->inEntry());
    w->Edit3->setText("本机");
    changeElsewhere("他处");
    msgs->clear();
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QVERIFY(!w->inEntry());
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(w->Edit3->text(), QString("他处"));

    changeElsewhere("又改");
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(w->Edit3->text(), QString("又改"));
    QCOMPARE(t->db().scalar("Select MoveStatus From MoveMasterTable").toString(), QString("未审核"));
    QCOMPARE(t->db().scalar("Select Count(*) From ItemMoveTable").toInt(), 0);

    changeElsewhere("再改");
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(w->Edit3->text(), QString("再改"));
    QCOMPARE(t->db().scalar("Select Count(*) From MoveMasterTable").toInt(), 1);

    // Loaded again, this form's audit goes through.
    msgs->clear();
    w->CheckButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(t->db().scalar("Select MoveStatus From MoveMasterTable").toString(), QString("已审核"));
}

// The form during an entry, for a person to look at.
void TstFrmMoveStocks::picture()
{
    auto w = open();
    enter(*w, {{"A1", 2, 5}, {"A2", 1, 6.5}});
    w->Edit2->setText("XG-001");
    w->Edit3->setText("补门市货");
    QVERIFY(w->grab().save(test::picturePath("move25-transfer.png")));
    w->AGrid->moveToCell(0, 13);
    QVERIFY(w->grab().save(test::picturePath("move25-transfer-right.png")));
    w->CancelButtonClick();
}

KELVO_TEST_MAIN(TstFrmMoveStocks)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmmovestocks.moc"
