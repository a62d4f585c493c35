// KELVO_DB_TEST
// The cost adjustment form: +100 on A1 and −30 on A2 in W1, where ten A1
// came in the day before at 5. Saved as "CB…" with its lines and the signed
// total 70, changed under the same number; the save's refusals as a table;
// audited into one ledger row "入库"/"成本调整" of quantity 0 per line with
// no stock change, and cancel-audited back; an audited document neither
// changed nor deleted; a second workstation's audit and cancel-audit met
// by this form's are refused with nothing posted twice; the lines exported
// and imported again alike; pictures of the form.
#include "pictures.h"
#include "core/costadjust.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "screenfixture.h"
#include "stock/frmcost.h"
#include "stock/registerstock.h"
#include "stockfixture.h"
#include "testdb.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stock;

namespace {

const QDate kToday(2026, 6, 10);

struct Line {
    QString item;
    QString amount;
    QString note = {};
};

// What a refusal case breaks in an otherwise good entry.
enum Fault { NoWarehouse, DepartedPerson, EmptyLineBetween, OnlyEmptyLine, ServiceItem, DisabledItem, AmountNoNumber };

const QString kItemRefusal = QStringLiteral("编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。");

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Fault)
namespace { namespace KELVO_TEST_SCOPE {

class TstFrmCost : public QObject, protected test::StockFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addSaveAndChange();
    void saveRefusals_data();
    void saveRefusals();
    void auditAndCancel();
    void twoWorkstations();
    void exportThenImport();
    void pictures();

private:
    std::unique_ptr<TFrmCost> open() { return openStock<TFrmCost>("FrmCost", kToday); }
    // 新增 with warehouse W1, person E01 and the lines typed in.
    void enter(TFrmCost &w, const QList<Line> &lines);
    // The document's lines as stored: Itm, item, unit, amount, note.
    QStringList storedLines(const QString &no)
    {
        return rows("Select Itm, ItemNo, ItemUnit, CostPrice, CostDetailNote From CostDetailTable Where CostNo = :n "
                    "Order By Itm",
                    {{"n", no}});
    }
    QStringList ledger(const QString &no)
    {
        return rows("Select Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, "
                    "ItemMoveInPrice, ItemMoveOutQuantity From ItemMoveTable Where RelationNo = :n Order By Itm",
                    {{"n", no}});
    }
    QStringList stock() { return test::tableRows(t->db(), "StocksTable", "ItemNo"); }
};

void TstFrmCost::init()
{
    setUpStock("('SV', '运费', '', '次', '', 1, '是', 0, '正常'), ");
    test::seedExec(t->db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '盘盈', 'PY')");
    receiveAudited(kToday.addDays(-1), {{1, "A1", "个", 10, 5, {}}}, kToday, 1);
}

void TstFrmCost::cleanup() { tearDownStock(); }

void TstFrmCost::enter(TFrmCost &w, const QList<Line> &lines)
{
    w.AddButtonClick();
    for (auto [box, text] : {std::pair{w.DBEditEh1, QString("W1")}, {w.DBEditEh2, QString("E01")}}) {
        box->setText(text);
        box->leave();
    }
    for (int r = 0; r < lines.size(); ++r) {
        w.AGrid->ensureRows(r + 2);
        if (lines[r].item.isEmpty())
            continue;
        QVERIFY(w.AGrid->commitCell(r, TFrmCost::column(LineRole::Item), lines[r].item));
        QVERIFY(w.AGrid->commitCell(r, TFrmCost::column(LineRole::Amount), lines[r].amount));
        if (!lines[r].note.isEmpty())
            QVERIFY(w.AGrid->commitCell(r, TFrmCost::column(LineRole::Note), lines[r].note));
    }
    w.linesChanged(describedKind("FrmCost").pickerKind);
}

// The screen and its grid without quantity; a new document numbered "CB",
// stored with its lines, the signed total and the header's keys; 导入明细
// only while adding, 查询 only outside an entry; a change keeps the number.
void TstFrmCost::addSaveAndChange()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("frmcost");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmCost"));
    // A search dialog stands in for the real one, in a registry of the
    // test's own with the stock screens: 查询 follows the state.
    ui::ScreenRegistry screens;
    stock::registerStock(screens);
    documents::DocumentForm::installSearchDialog(screens, "FrmCost",
                                                 [](documents::DocumentForm &, QString &, db::Params &) { return false; });
    const ui::ScreenRegistry::Use screensInUse(screens);
    auto w = open();
    QCOMPARE(w->objectName(), QString("FrmCost"));
    QCOMPARE(w->windowTitle(), QString("成本调整单"));
    QCOMPARE(w->AGrid->columnCount(), 12);
    QCOMPARE(w->AGrid->column(9).title, QString("单位"));
    QCOMPARE(w->AGrid->column(10).title, QString("金额"));
    QCOMPARE(w->AGrid->column(11).title, QString("备注信息"));
    QVERIFY(!w->field("DBNumberEditEh1"));
    QCOMPARE(w->fieldLabel("DBNumberEditEh2")->text(), QString("本单总额"));
    QStringList hideItems;
    for (int c = 0; c < 12; ++c)
        if (QAction *a = w->lines()->hideItem(c))
            hideItems << a->text();
    QCOMPARE(hideItems, (QStringList{"隐藏【商品规格】", "隐藏【商品色泽】", "隐藏【商品品牌】", "隐藏【商品材质】",
                                     "隐藏【商品自定义一】", "隐藏【商品自定义二】", "隐藏【备注信息】"}));
    QVERIFY(w->SearchButton->isEnabled());

    enter(*w, {{"A1", "100", "补差"}, {"A2", "-30"}});
    QVERIFY(!w->SearchButton->isEnabled());
    QVERIFY(w->lines()->action("ImportAction")->isEnabled());
    // The item and its main unit only: no quantity is written.
    QCOMPARE(w->AGrid->text(0, 9), QString("个"));
    QCOMPARE(w->AGrid->text(1, 9), QString("块"));
    QCOMPARE(w->AGrid->text(1, 10), QString("-30.00"));
    QCOMPARE(w->number("DBNumberEditEh2"), 70.0);
    QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));  // the person's department
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QVERIFY(!w->inEntry());
    const QString no = w->currentNumber();
    QVERIFY2(no.startsWith("CB") && no.size() > 2, qPrintable(no));
    QCOMPARE(w->Edit1->text(), no);
    QCOMPARE(w->Label8->text(), QString("审核状态:未审核"));
    QVERIFY(w->SearchButton->isEnabled());
    QCOMPARE(storedLines(no), (QStringList{"1|A1|个|100|补差", "2|A2|块|-30|"}));
    QCOMPARE(rows("Select CostDate, CostStatus, CostWarehouseNo, CostPerson, CostDept, CostTotalPrice, CostWorkPerson "
                  "From CostMasterTable"),
             QStringList{"2026-06-10|未审核|W1|E01|D1|70|T01"});

    // A change: 导入明细 off, the same number, the lines and total anew.
    w->EditButtonClick();
    QVERIFY(w->inEntry());
    QVERIFY(!w->lines()->action("ImportAction")->isEnabled());
    QVERIFY(!w->SearchButton->isEnabled());
    QVERIFY(w->AGrid->commitCell(1, 10, "-45.5"));
    w->Edit3->setText("复核后");
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(rows("Select CostNo, CostTotalPrice, CostMasterNote From CostMasterTable"),
             QStringList{no + "|54.5|复核后"});
    QCOMPARE(storedLines(no), (QStringList{"1|A1|个|100|补差", "2|A2|块|-45.5|"}));
    QCOMPARE(w->number("DBNumberEditEh2"), 54.5);
}

void TstFrmCost::saveRefusals_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");  // the line the cursor goes to; -1: a header box
    QTest::newRow("no warehouse") << NoWarehouse << "仓库资料录入有误，请您重新录入。" << -1;
    QTest::newRow("departed person") << DepartedPerson << "经办人资料录入有误或当前经办人已离职。" << -1;
    QTest::newRow("empty line between") << EmptyLineBetween << kItemRefusal.arg("") << 1;
    QTest::newRow("only an empty line") << OnlyEmptyLine << kItemRefusal.arg("") << 0;
    QTest::newRow("service item") << ServiceItem << kItemRefusal.arg("SV") << 1;
    QTest::newRow("disabled item") << DisabledItem << kItemRefusal.arg("X9") << 1;
    QTest::newRow("imported amount no number") << AmountNoNumber << "第【2】项商品的金额录入有误，请您重新录入。" << 1;
}

void TstFrmCost::saveRefusals()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, line);
    auto w = open();
    QList<Line> lines{{"A1", "100"}, {"A2", "-30"}};
    if (fault == EmptyLineBetween)
        lines = {{"A1", "100"}, {"", ""}, {"A2", "-30"}};
    if (fault == OnlyEmptyLine)
        lines = {};
    enter(*w, lines);
    switch (fault) {
    case NoWarehouse: w->DBEditEh1->clearRecord(); break;
    case DepartedPerson: w->DBEditEh2->setRecord("E09", "王五"); break;
    // Typed entry takes neither: they stand in the cell as an import leaves them.
    case ServiceItem: w->AGrid->setText(1, 1, "SV"); break;
    case DisabledItem: w->AGrid->setText(1, 1, "X9"); break;
    case AmountNoNumber: w->AGrid->setText(1, 10, "三十"); break;
    default: break;
    }
    // Trailing empty lines are dropped without a word.
    w->AGrid->ensureRows(w->AGrid->rowCount() + 2);
    w->AGrid->moveToCell(0, 2);
    msgs->clear();
    w->SaveButtonClick();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(w->inEntry());
    if (line >= 0)
        QCOMPARE(w->AGrid->currentLine(), line);
    QCOMPARE(t->db().scalar("Select Count(*) From CostMasterTable").toInt(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From CostDetailTable").toInt(), 0);
}

// 审核 posts one amount-only ledger row per line and adds the missing cost
// row of A2; the stock stays. An audited document is neither changed nor
// deleted; 反审 asks, and takes the ledger rows away.
void TstFrmCost::auditAndCancel()
{
    auto w = open();
    enter(*w, {{"A1", "100"}, {"A2", "-30"}});
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    const QStringList stockBefore = stock();
    const QStringList ledgerBefore = test::tableRows(t->db(), "ItemMoveTable");

    auto lockJune = [this](bool locked) {
        test::seedExec(t->db(), "Update LockTable Set Month_6 = :m Where LockYear = :y", {{"m", locked ? 0 : 1}, {"y", "2026"}});
    };
    lockJune(true);
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
    QCOMPARE(ledger(no), QStringList());
    lockJune(false);

    msgs->clear();
    w->CheckButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:已审核"));
    QVERIFY(!w->CheckButton->isEnabled() && w->CancelCheckButton->isEnabled());
    QCOMPARE(ledger(no), (QStringList{"1|W1|A1|入库|成本调整|成本调整|0|100|0", "2|W1|A2|入库|成本调整|成本调整|0|-30|0"}));
    QCOMPARE(stock(), stockBefore);
    QCOMPARE(rows("Select ItemNo From StockinUnitPriceTable Where WarehouseNo = 'W1' Order By ItemNo"),
             (QStringList{"A1", "A2"}));

    msgs->clear();
    w->EditButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被审核，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已审核，您无法进行删除作业。"));
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(storedLines(no).size(), 2);

    // The question answered Cancel leaves it audited.
    msgs->clear();
    msgs->answer(false);
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(ledger(no).size(), 2);
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:未审核"));
    QCOMPARE(test::rowChanges(ledgerBefore, test::tableRows(t->db(), "ItemMoveTable")), QStringList());
    QCOMPARE(stock(), stockBefore);
    QCOMPARE(rows("Select CostStatus, CostCheckPerson From CostMasterTable"), QStringList{"未审核|T01"});
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));

    // Not audited any more, it is deleted once the question is answered.
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要删除当前单据吗？"));
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(t->db().scalar("Select Count(*) From CostDetailTable").toInt(), 0);
}

// Another workstation audits the document this form shows: this form's
// audit is refused and shows it audited, the ledger rows are there once.
// Then the other cancel-audits it: this form's cancel-audit is refused and
// nothing is taken away twice.
void TstFrmCost::twoWorkstations()
{
    auto w = open();
    enter(*w, {{"A1", "100"}, {"A2", "-30"}});
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    auto other = t->connectAgain();
    test::otherWorkstationUser(*other, "T02");
    StockDocOptions o = StockDocOptions::fromLogin(login());
    o.userNo = QStringLiteral("T02");  // the other workstation's user
    auditCostAdjustment(*other, no, currentRowVersion(*other, "CostMasterTable", "CostNo", no), o);

    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(ledger(no).size(), 2);
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QVERIFY(w->CancelCheckButton->isEnabled());

    cancelAuditCostAdjustment(*other, no, o);
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));
    QCOMPARE(ledger(no), QStringList());
    QCOMPARE(t->db().scalar("Select CostStatus From CostMasterTable").toString(), QString("未审核"));

    // A change elsewhere also refuses this form's change of the document;
    // the form stays in the change with what was typed, and 取消 shows the
    // document as stored.
    test::seedExec(other, "Update CostMasterTable Set CostMasterNote = '他处' Where CostNo = :n", {{"n", no}});
    w->EditButtonClick();
    QVERIFY(w->inEntry());
    QVERIFY(w->AGrid->commitCell(0, 10, "80"));
    w->Edit3->setText("本机");
    msgs->clear();
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(storedLines(no), (QStringList{"1|A1|个|100|", "2|A2|块|-30|"}));
    QVERIFY(w->inEntry());
    QCOMPARE(w->AGrid->number(0, 10).value_or(0), 80.0);
    QCOMPARE(w->Edit3->text(), QString("本机"));
    w->CancelButtonClick();
    QVERIFY(!w->inEntry());
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(w->AGrid->number(0, 10).value_or(0), 100.0);
    QCOMPARE(w->Edit3->text(), QString("他处"));
}

// 导出明细 then 导入明细 into a new document gives the same cells.
void TstFrmCost::exportThenImport()
{
    auto w = open();
    enter(*w, {{"A1", "100", "补差, \"甲\""}, {"A2", "-30.25"}});
    QStringList before;
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 11; ++c)
            before << w->AGrid->text(r, c);
    const QString file = dir.filePath("cost-lines.csv");
    documents::DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    w->lines()->action("ExportAction")->trigger();
    w->CancelButtonClick();
    w->AddButtonClick();
    msgs->clear();
    w->lines()->action("ImportAction")->trigger();
    documents::DocumentLines::setFileAsker({});
    QCOMPARE(msgs->last(), QString("确定要将外部数据导入到表格明细中吗？"));
    QStringList after;
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 11; ++c)
            after << w->AGrid->text(r, c);
    QCOMPARE(after, before);
    QCOMPARE(w->number("DBNumberEditEh2"), 69.75);
}

// The form empty, adding with lines and audited, for a person to look at.
void TstFrmCost::pictures()
{
    auto w = open();
    QVERIFY(w->grab().save(test::picturePath("cost26-empty.png")));
    enter(*w, {{"A1", "100", "补差价"}, {"A2", "-30"}});
    w->Edit2->setText("XG-001");
    w->Edit3->setText("月底成本调整");
    QVERIFY(w->grab().save(test::picturePath("cost26-adding.png")));
    w->SaveButtonClick();
    w->CheckButtonClick();
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QVERIFY(w->grab().save(test::picturePath("cost26-audited.png")));
    w->AGrid->horizontalScrollBar()->setValue(w->AGrid->horizontalScrollBar()->maximum());
    QVERIFY(w->grab().save(test::picturePath("cost26-audited-right.png")));
}

KELVO_TEST_MAIN(TstFrmCost)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmcost.moc"
