// KELVO_DB_TEST
// The other stock-in and stock-out forms: numbering by movement type with
// 保存 and 保存新增 (a changed type keeps the number), the save's refusals
// in each kind's order, one audit and cancel-audit per form with the
// posting tables back as they were, a shortage refused on its line, the
// stock-out's warnings under AutoStock, and ShowInPrice (price, amount and
// total amount never shown, and left out of an export).
#include "pictures.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "screenfixture.h"
#include "stock/frminstocks.h"
#include "stock/frmoutstocks.h"
#include "stockfixture.h"
#include "testdb.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stock;

namespace {

const QDate kToday(2026, 6, 10);

struct Line {
    QString item;
    double quantity;
    double price;
};

// What a refusal case breaks in an otherwise good entry.
enum Fault { NoWarehouse, NoMoveType, DepartedPerson, DepartedAndNoType, ServiceItem, DisabledItem, EmptyRowBetween };

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Fault)
namespace { namespace KELVO_TEST_SCOPE {

class TstFrmStockDocs : public QObject, protected test::StockFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void screens();
    void numbering_data();
    void numbering();
    void saveRefusals_data();
    void saveRefusals();
    void auditAndCancel_data();
    void auditAndCancel();
    void shortageOnItsLine();
    void autoStockWarnings();
    void showInPrice_data();
    void showInPrice();
    void pictures();

private:
    std::unique_ptr<TFrmStockDoc> open(bool out);
    // 新增 with warehouse W1, person E01, the movement type and the lines typed in.
    void enter(TFrmStockDoc &w, const QString &type, const QList<Line> &lines);
};

void TstFrmStockDocs::init()
{
    setUpStock("('SV', '运费', '', '次', '', 1, '是', 0, '正常'), ");
    test::seedExec(t->db(), "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '盘盈', 'PY'), "
                 "('入库', '赠品', ''), ('出库', '报损', 'BS'), ('出库', '领用', '')");
}

void TstFrmStockDocs::cleanup() { tearDownStock(); }

std::unique_ptr<TFrmStockDoc> TstFrmStockDocs::open(bool out)
{
    if (out)
        return openStock<TFrmOutStocks>("FrmOutStocks", kToday);
    return openStock<TFrmInStocks>("FrmInStocks", kToday);
}

void TstFrmStockDocs::enter(TFrmStockDoc &w, const QString &type, const QList<Line> &lines)
{
    w.AddButtonClick();
    for (auto [box, text] : {std::pair{w.DBEditEh1, QString("W1")}, {w.DBEditEh2, QString("E01")}}) {
        box->setText(text);
        box->leave();
    }
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText(type));
    for (int r = 0; r < lines.size(); ++r) {
        w.AGrid->ensureRows(r + 2);
        if (lines[r].item.isEmpty())
            continue;
        QVERIFY(w.AGrid->commitCell(r, 1, lines[r].item));
        QVERIFY(w.AGrid->commitCell(r, 10, QString::number(lines[r].quantity)));
        QVERIFY(w.AGrid->commitCell(r, 11, QString::number(lines[r].price)));
    }
    w.lines()->recalcAll();
    w.linesChanged(0);
}

// Both screens registered; the grid's columns, the labels, 关联 with
// only 新增商品 on Ctrl+W, no 选单; the department follows the person.
void TstFrmStockDocs::screens()
{
    for (bool out : {false, true}) {
        const QString name = out ? "FrmOutStocks" : "FrmInStocks";
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(name.toLower());
        QVERIFY(info);
        QCOMPARE(info->className, out ? QString("TFrmOutStocks") : QString("TFrmInStocks"));
        auto w = open(out);
        QCOMPARE(w->objectName(), name);
        QCOMPARE(w->windowTitle(), out ? QString("其它出库单") : QString("其它入库单"));
        QCOMPARE(w->AGrid->columnCount(), 14);
        const QStringList titles{"单位", "数量", "单价", out ? "出库金额" : "金额", "备注信息"};
        for (int c = 9; c <= 13; ++c)
            QCOMPARE(w->AGrid->column(c).title, titles[c - 9]);
        QCOMPARE(w->fieldLabel("DateTimePicker1")->text(), out ? QString("出库日期") : QString("入库日期"));
        QVERIFY(!w->SelectButton->isVisible());
        QVERIFY(w->NewItemButton->isVisible() && !w->NewCustomerButton->isVisible() && !w->NewUserButton->isVisible());
        QCOMPARE(w->NewItemButton->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
        QCOMPARE(w->Label8->text(), QString("审核状态:未审核"));
        QCOMPARE(w->ComboBox1->count(), 2);

        w->AddButtonClick();
        QCOMPARE(w->Label12->text(), QString("单据新增"));
        w->DBEditEh2->setText("E01");
        w->DBEditEh2->leave();
        QCOMPARE(w->DBEditEh4->Hint(), QString("D1"));
        // Entry: item by number, main unit, quantity 1, the amount and the totals.
        QVERIFY(w->AGrid->commitCell(0, 1, "A1"));
        QCOMPARE(w->AGrid->text(0, 9), QString("个"));
        QCOMPARE(w->AGrid->number(0, 10).value_or(-1), 1.0);
        QVERIFY(w->AGrid->commitCell(0, 10, "3"));
        QVERIFY(w->AGrid->commitCell(0, 11, "2.5"));
        w->AGrid->moveToCell(0, 11);
        w->AGrid->moveToCell(0, 13);
        QCOMPARE(w->AGrid->text(0, 12), QString("7.50"));
        QCOMPARE(w->number("DBNumberEditEh1"), 3.0);
        QCOMPARE(w->number("DBNumberEditEh2"), 7.5);
        w->CancelButtonClick();
    }
}

// 保存 and 保存新增 number alike: the movement type's MoveNote, else RK /
// CK; a change of the type keeps the number.
void TstFrmStockDocs::numbering_data()
{
    QTest::addColumn<bool>("out");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("andNew");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("in, own prefix, 保存") << false << "盘盈" << false << "PY";
    QTest::newRow("in, own prefix, 保存新增") << false << "盘盈" << true << "PY";
    QTest::newRow("in, empty MoveNote, 保存") << false << "赠品" << false << "RK";
    QTest::newRow("in, empty MoveNote, 保存新增") << false << "赠品" << true << "RK";
    QTest::newRow("out, own prefix, 保存") << true << "报损" << false << "BS";
    QTest::newRow("out, empty MoveNote, 保存") << true << "领用" << false << "CK";
    QTest::newRow("out, empty MoveNote, 保存新增") << true << "领用" << true << "CK";
}

void TstFrmStockDocs::numbering()
{
    QFETCH(bool, out);
    QFETCH(QString, type);
    QFETCH(bool, andNew);
    QFETCH(QString, prefix);
    const QString master = out ? "OutStocksMasterTable" : "InStocksMasterTable";
    const QString key = out ? "OutStocksNo" : "InStocksNo";
    auto w = open(out);
    enter(*w, type, {{"A1", 2, 5}});
    if (andNew)
        w->SaveAndNewButtonClick();
    else
        w->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    const QStringList stored = rows(QString("Select %1 From %2").arg(key, master));
    QCOMPARE(stored.size(), 1);
    const QString no = stored.first();
    QVERIFY2(no.startsWith(prefix) && no.size() > prefix.size(), qPrintable(no));
    if (andNew) {
        // A new document is under way, cleared.
        QVERIFY(w->inEntry());
        QCOMPARE(w->AddMode, 1);
        QVERIFY(w->Edit1->text().isEmpty());
        return;
    }
    QCOMPARE(w->currentNumber(), no);
    QCOMPARE(w->Edit1->text(), no);
    // Another movement type with another prefix and the next day: the
    // number and CreateTime's time of day stay.
    auto createTime = [&] {
        return t->db()
            .scalar(QString("Select CreateTime From %1 Where %2 = :n").arg(master, key), {{"n", no}})
            .toString()
            .replace('T', ' ')
            .left(19);
    };
    const QString created = createTime();
    QCOMPARE(created.left(10), QString("2026-06-10"));
    w->EditButtonClick();
    QVERIFY(w->inEntry());
    w->DateTimePicker1->setDate(kToday.addDays(1));
    w->ComboBox1->setCurrentIndex(w->ComboBox1->findText(out ? (type == "报损" ? "领用" : "报损")
                                                             : (type == "盘盈" ? "赠品" : "盘盈")));
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    QCOMPARE(rows(QString("Select %1 From %2").arg(key, master)), QStringList{no});
    QCOMPARE(createTime(), "2026-06-11" + created.mid(10));
    QCOMPARE(rows(QString("Select %1 From %2").arg(out ? "OutStocksType" : "InStocksType", master)),
             QStringList{w->ComboBox1->currentText()});
}

void TstFrmStockDocs::saveRefusals_data()
{
    QTest::addColumn<bool>("out");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    const QString item = "编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    for (bool out : {false, true}) {
        const char *k = out ? "out: " : "in: ";
        const QString noType = out ? "异动原因不可为空，请您重新录入。" : "您必需选择合法的异动原因。";
        QTest::addRow("%sno warehouse", k) << out << NoWarehouse << QString("仓库资料录入有误，请您重新录入。");
        QTest::addRow("%sno movement type", k) << out << NoMoveType << noType;
        QTest::addRow("%sdeparted person", k) << out << DepartedPerson << QString("经办人资料录入有误或当前经办人已离职。");
        // The two kinds check person and movement type in opposite order.
        QTest::addRow("%sdeparted person, no type", k)
            << out << DepartedAndNoType << (out ? QString("经办人资料录入有误或当前经办人已离职。") : noType);
        QTest::addRow("%sservice item", k) << out << ServiceItem << item.arg("SV");
        QTest::addRow("%sdisabled item", k) << out << DisabledItem << item.arg("X9");
        QTest::addRow("%sempty row between lines", k) << out << EmptyRowBetween << item.arg("");
    }
}

void TstFrmStockDocs::saveRefusals()
{
    QFETCH(bool, out);
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    auto w = open(out);
    QList<Line> lines{{"A1", 1, 2}, {"A2", 1, 3}};
    if (fault == EmptyRowBetween)
        lines = {{"A1", 1, 2}, {"", 0, 0}, {"A2", 1, 3}};
    enter(*w, out ? "报损" : "盘盈", lines);
    switch (fault) {
    case NoWarehouse: w->DBEditEh1->clearRecord(); break;
    case NoMoveType: w->ComboBox1->setCurrentIndex(-1); break;
    case DepartedAndNoType: w->ComboBox1->setCurrentIndex(-1); [[fallthrough]];
    case DepartedPerson: w->DBEditEh2->setRecord("E09", "王五"); break;
    case ServiceItem:
    case DisabledItem: {
        // Typed entry takes no disabled item: it stands in the cell as a picker leaves it.
        const QString no = fault == ServiceItem ? "SV" : "X9";
        w->AGrid->setText(1, 1, no);
        break;
    }
    case EmptyRowBetween: break;
    }
    msgs->clear();
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(w->inEntry());
    QCOMPARE(t->db().scalar(out ? "Select Count(*) From OutStocksMasterTable" : "Select Count(*) From InStocksMasterTable")
                 .toInt(),
             0);
    // 保存新增 refused alike keeps the entry.
    msgs->clear();
    w->SaveAndNewButtonClick();
    QCOMPARE(msgs->last(), message);
    QVERIFY(w->inEntry());
}

// One audit and cancel-audit per form: stock, ledger and cost rows, the
// status and its label; after the cancel-audit the posting tables are as
// before the audit. Refused in a locked month and after a change at
// another workstation.
void TstFrmStockDocs::auditAndCancel_data()
{
    QTest::addColumn<bool>("out");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("ledger");
    QTest::newRow("in") << false << "W1|A1|12" << "2026-06-10|1|W1|A1|入库|其它入库|盘盈|2|10|0";
    QTest::newRow("out") << true << "W1|A1|8" << "2026-06-10|1|W1|A1|出库|其它出库|报损|0|0|2";
}

void TstFrmStockDocs::auditAndCancel()
{
    QFETCH(bool, out);
    QFETCH(QString, stock);
    QFETCH(QString, ledger);
    // Ten pieces received and audited the day before.
    receiveAudited(kToday.addDays(-1), {{1, "A1", "个", 10, 2, {}}}, kToday, 1);
    auto w = open(out);
    enter(*w, out ? "报损" : "盘盈", {{"A1", 2, 5}});
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    const QString no = w->currentNumber();
    const QStringList before = postings();

    // Not during an entry.
    w->EditButtonClick();
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据处于新增或修改的状态，您无法进行审核作业。"));
    w->CancelButtonClick();

    // A locked month refuses; so does a document changed at another
    // workstation since it was loaded (then shown again as stored).
    auto lockJune = [this](bool locked) {
        test::seedExec(t->db(), "Update LockTable Set Month_6 = :m Where LockYear = :y", {{"m", locked ? 0 : 1}, {"y", "2026"}});
    };
    lockJune(true);
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前月份帐务已被锁定，您无法进行审核作业。"));
    lockJune(false);
    test::seedExec(t->db(), out ? "Update OutStocksMasterTable Set OutStocksMasterNote = '另一台' Where OutStocksNo = :n"
                     : "Update InStocksMasterTable Set InStocksMasterNote = '另一台' Where InStocksNo = :n",
                 {{"n", no}});
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据已被其它用户所更改，本次审核无效，系统将为您获取最新的更改数据！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(w->Edit3->text(), QString("另一台"));
    QCOMPARE(test::rowChanges(before, postings()), QStringList());
    QCOMPARE(w->currentStatus(), QString("未审核"));

    msgs->clear();
    w->CheckButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:已审核"));
    QVERIFY(!w->CheckButton->isEnabled() && w->CancelCheckButton->isEnabled());
    QCOMPARE(rows("Select WarehouseNo, ItemNo, StocksQuantity From StocksTable"), QStringList{stock});
    QCOMPARE(rows("Select ItemMoveDate, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, "
                  "ItemMoveInPrice, ItemMoveOutQuantity From ItemMoveTable Where RelationNo = :n",
                  {{"n", no}}),
             QStringList{ledger});
    // An audited document is neither changed nor deleted.
    msgs->clear();
    w->EditButtonClick();
    QCOMPARE(msgs->last(), out ? QString("单据已审核过，无法进行修改作业。") : QString("当前单据已被审核，您无法进行修改作业。"));
    QVERIFY(!w->inEntry());
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(),
             out ? QString("当前单据已被审核过，您无法进行删除作业。") : QString("当前单据已审核，您无法进行删除作业。"));

    lockJune(true);
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前月份帐务已被锁定，您无法进行反审作业。"));
    QCOMPARE(w->currentStatus(), QString("已审核"));
    lockJune(false);
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("反审后相关帐务将会被取消，您确定要反审核当前单据吗？"));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    QCOMPARE(w->Label8->text(), QString("审核状态:未审核"));
    QCOMPARE(test::rowChanges(before, postings()), QStringList());
    msgs->clear();
    w->CancelCheckButtonClick();
    QCOMPARE(msgs->last(), QString("当前单据未被审核，您无法进行反审作业。"));

    // Deleted once the question is answered.
    msgs->clear();
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要删除当前单据吗？"));
    QCOMPARE(w->listCount(), 0);
    QCOMPARE(t->db()
                 .scalar(out ? "Select Count(*) From OutStocksDetailTable Where OutStocksNo = :n"
                             : "Select Count(*) From InStocksDetailTable Where InStocksNo = :n",
                         {{"n", no}})
                 .toInt(),
             0);
}

// Under ZeroStock an issue beyond the stock is refused naming the item,
// the cursor on its line, and nothing is posted.
void TstFrmStockDocs::shortageOnItsLine()
{
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A2', 1)");
    auto w = open(true);
    login().ZeroStock = true;
    test::storeLoginOptions(t->db());  // the saves and audits read them there
    enter(*w, "领用", {{"A1", 1, 0}, {"A2", 3, 0}});
    w->SaveButtonClick();
    QVERIFY2(!w->inEntry(), qPrintable(msgs->last()));
    QCOMPARE(w->currentStatus(), QString("未审核"));
    // A1 is in stock, A2 goes below 0 on line 2.
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 5)");
    const QStringList before = postings();
    msgs->clear();
    w->CheckButtonClick();
    QCOMPARE(msgs->last(), QString("编号为[A2]的商品库存不足，本单无法审核"));
    QCOMPARE(w->AGrid->currentLine(), 1);
    QCOMPARE(test::rowChanges(before, postings()), QStringList());
    QCOMPARE(t->db().scalar("Select OutStocksStatus From OutStocksMasterTable").toString(), QString("未审核"));
}

// The stock-out warns under AutoStock after a typed item without stock and
// after a quantity beyond the stock; the entry goes on. Without it, none.
void TstFrmStockDocs::autoStockWarnings()
{
    const QString warning = "当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!";
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A2', 4)");
    for (bool autoStock : {false, true}) {
        test::seedExec(t->db(), "Delete From OutStocksSetTable");
        test::seedExec(t->db(), "Insert Into OutStocksSetTable (UserNo, AutoStock, DefaultRowCount) Values ('T01', :a, 1)",
                     {{"a", autoStock ? 1 : 0}});
        auto w = open(true);
        w->AddButtonClick();
        w->DBEditEh1->setText("W1");
        w->DBEditEh1->leave();
        msgs->clear();
        QVERIFY(w->AGrid->commitCell(0, 1, "A1"));  // no stock row
        QVERIFY(w->AGrid->commitCell(1, 1, "A2"));  // 4 in stock
        QCOMPARE(msgs->messages.size(), autoStock ? 1 : 0);
        QVERIFY(w->AGrid->commitCell(1, 10, "4"));
        QCOMPARE(msgs->messages.size(), autoStock ? 1 : 0);
        QVERIFY(w->AGrid->commitCell(1, 10, "5"));
        QCOMPARE(msgs->messages.size(), autoStock ? 2 : 0);
        if (autoStock)
            QCOMPARE(msgs->last(), warning);
        QCOMPARE(w->AGrid->text(1, 10), QString("5.00"));
        w->CancelButtonClick();
    }
}

// ShowInPrice: price, amount and total amount hidden and kept hidden, and
// 导出明细 leaves their cells empty; without it they are shown and exported.
void TstFrmStockDocs::showInPrice_data()
{
    QTest::addColumn<bool>("out");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("in, ShowInPrice") << false << true;
    QTest::newRow("out, ShowInPrice") << true << true;
    QTest::newRow("in, prices shown") << false << false;
}

void TstFrmStockDocs::showInPrice()
{
    QFETCH(bool, out);
    QFETCH(bool, hidden);
    if (hidden)
        user->allow({"ShowInPrice"});
    auto w = open(out);
    QCOMPARE(login().ShowInPrice, hidden);
    enter(*w, out ? "报损" : "盘盈", {{"A1", 2, 5}});
    for (int c : {11, 12}) {
        QCOMPARE(w->AGrid->isColumnShown(c), !hidden);
        // The column menu cannot bring them back.
        w->lines()->hideColumn(c, false);
        QCOMPARE(w->AGrid->isColumnShown(c), !hidden);
    }
    QCOMPARE(w->DBNumberEditEh2->isVisible(), !hidden);
    QCOMPARE(w->fieldLabel("DBNumberEditEh2")->isVisible(), !hidden);

    const QString file = dir.filePath(QString("lines-%1.csv").arg(QTest::currentDataTag()).replace(' ', '_'));
    documents::DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    w->lines()->exportLines();
    documents::DocumentLines::setFileAsker({});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList fileLines = QString::fromUtf8(f.readAll()).split("\r\n");
    QVERIFY(fileLines.size() >= 2);
    const QStringList cells = fileLines[1].split(',');
    QCOMPARE(cells.size(), 14);
    QCOMPARE(cells[1], QString("A1"));
    QCOMPARE(cells[10], QString("2.00"));
    QCOMPARE(cells[11], hidden ? QString("\"\"") : QString("5.00"));
    QCOMPARE(cells[12], hidden ? QString("\"\"") : QString("10.00"));
}

// Both forms during an entry, for a person to look at.
void TstFrmStockDocs::pictures()
{
    for (bool out : {false, true}) {
        auto w = open(out);
        enter(*w, out ? "报损" : "盘盈", {{"A1", 2, 5}, {"A2", 1, 6.5}});
        w->Edit2->setText("XG-001");
        w->Edit3->setText("年初盘点");
        QVERIFY(w->grab().save(test::picturePath(QString("stock24-%1.png").arg(out ? "out" : "in"))));
        // The grid's right end: price, amount and note.
        w->AGrid->horizontalScrollBar()->setValue(w->AGrid->horizontalScrollBar()->maximum());
        QVERIFY(w->grab().save(test::picturePath(QString("stock24-%1-right.png").arg(out ? "out" : "in"))));
        w->CancelButtonClick();
    }
}

KELVO_TEST_MAIN(TstFrmStockDocs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_frmstockdocs.moc"
