// KELVO_DB_TEST
// The document form frame in configurations other than the purchase
// receipt's: the status rule of kinds with a terminated status and of kinds
// without audit, no line grid, two line grids over one detail view, and the
// column widths kept in the settings file between two openings.

#include "core/documentdesc.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "documents/documentform.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "testdb.h"

#include <QtTest>
#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;

namespace {

const QDate kToday(2030, 1, 15);

// A kind described like the receipt, under a form name of its own.
DocumentDescription testKind(bool audited)
{
    DocumentDescription d = *documentDescription(QStringLiteral("FrmStockin"));
    d.formName = QStringLiteral("FrmFrameTest");
    d.rightsKey = QStringLiteral("FrmFrameTest");
    d.caption = QStringLiteral("测试单据");
    if (!audited)
        d.statusColumn.clear();
    return d;
}

DocumentFormConfig testConfig(int grids)
{
    DocumentFormConfig c;
    FieldSpec no;
    no.name = QStringLiteral("Edit1");
    no.caption = QStringLiteral("单号");
    no.kind = FieldKind::FixedText;
    no.column = QStringLiteral("StockinNo");
    FieldSpec note;
    note.name = QStringLiteral("Edit4");
    note.caption = QStringLiteral("备注");
    note.column = QStringLiteral("StockinNote");
    c.header = {no, note};
    c.numberField = QStringLiteral("Edit1");
    c.closedStatuses = {QStringLiteral("已终止")};
    c.editRefusals.insert(QStringLiteral("已终止"), QStringLiteral("当前单据已被终止，您无法进行修改作业。"));
    for (int i = 0; i < grids; ++i) {
        DocumentGridSpec g;
        g.name = i == 0 ? QStringLiteral("AGrid") : QStringLiteral("AGrid2");
        g.lineKind = i == 0 ? 13 : 14;
        g.filterColumn = QStringLiteral("ItemNo");
        g.filterValue = i == 0 ? QStringLiteral("A1") : QStringLiteral("A2");
        g.columns = {QString(), QStringLiteral("ItemNo"), QStringLiteral("ItemName")};
        g.columns.resize(11);
        g.columns[10] = QStringLiteral("ItemQuantity");
        g.lines.hideItems = {{3, false}, {4, false}};
        c.grids << g;
    }
    return c;
}

// The frame's failure handlers, reachable from the test.
class FailureProbe : public DocumentForm {
public:
    using DocumentForm::DocumentForm;
    using DocumentForm::runWrite;
    using DocumentForm::transactionFailed;
    using DocumentForm::warningFailed;
};

// A failure of neither the database nor the postings.
struct OtherFailure : std::runtime_error {
    OtherFailure() : std::runtime_error("其它错误") {}
};

}  // namespace

class TstDocumentForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusRule_data();
    void statusRule();
    void withoutGrids();
    void twoGrids();
    void columnWidthsKeptBetweenOpenings();
    void searchedListWalksInNumberOrder();
    void failuresNotShownGoOnUp_data();
    void failuresNotShownGoOnUp();

private:
    void addDocument(const QString &no, const QString &status, const QStringList &items);
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    QTemporaryDir dir;
    DocumentDescription kind;
};

void TstDocumentForm::init()
{
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    test::seedExec(t->db(), "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemService, EnabledFlag) Values "
                 "('A1', '螺丝', '个', '否', '正常'), ('A2', '木板', '块', '否', '正常')");
    user = std::make_unique<test::TestUser>(t->db(), "T01", "测试员");
    user->grant("FrmFrameTest").logIn(kToday);
    login().ExePath = dir.path() + "/";
    login().QuantityDecimals = 2;
    QFile::remove(dir.filePath("kelvojxc.ini"));
    msgs = std::make_unique<ui::MessageRecorder>();
}

void TstDocumentForm::cleanup()
{
    msgs.reset();
    user.reset();
    t.reset();
}

void TstDocumentForm::addDocument(const QString &no, const QString &status, const QStringList &items)
{
    const test::SeedWrites seed(t->db());
    db::Transaction tx(t->db());
    test::seedExec(t->db(), "Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinNote) "
                 "Values (:A1, '2030-01-15', :A2, :A3)",
                 {{"A1", no}, {"A2", status}, {"A3", "备注" + no}});
    for (int i = 0; i < items.size(); ++i)
        test::seedExec(t->db(), "Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity) "
                     "Values (:A1, :A2, :A3, '个', :A4)",
                     {{"A1", no}, {"A2", i + 1}, {"A3", items[i]}, {"A4", i + 1}});
    tx.commit();
}

void TstDocumentForm::statusRule_data()
{
    QTest::addColumn<bool>("audited");  // the kind has a status column
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("uncheck");
    QTest::addColumn<QString>("editRefusal");
    QTest::addColumn<QString>("label19");
    QTest::newRow("not audited") << true << "未审核" << true << false << "" << "审核状态：未审核";
    QTest::newRow("audited") << true << "已审核" << false << true << "当前单据已审核，您无法进行修改作业。"
                             << "审核状态：已审核";
    QTest::newRow("terminated") << true << "已终止" << false << false << "当前单据已被终止，您无法进行修改作业。"
                                << "审核状态：已终止";
    QTest::newRow("kind without audit") << false << "已审核" << false << false << "" << "";
}

void TstDocumentForm::statusRule()
{
    QFETCH(bool, audited);
    QFETCH(QString, status);
    QFETCH(bool, check);
    QFETCH(bool, uncheck);
    QFETCH(QString, editRefusal);
    QFETCH(QString, label19);
    kind = testKind(audited);
    addDocument("CR0001", status, {"A1"});
    DocumentForm w(kind, testConfig(1));
    w.show();
    QCOMPARE(w.objectName(), QString("FrmFrameTest"));
    QCOMPARE(w.Label15->text(), QString("测试单据"));
    QCOMPARE(w.commandState(), CommandState::Browse);
    QCOMPARE(w.CheckButton->isEnabled(), check);
    QCOMPARE(w.CancelCheckButton->isEnabled(), uncheck);
    QCOMPARE(w.Label19->text(), label19);
    w.EditButtonClick();
    if (editRefusal.isEmpty()) {
        QVERIFY(w.inEntry());
        QVERIFY(msgs->messages.isEmpty());
    } else {
        QVERIFY(!w.inEntry());
        QCOMPARE(msgs->last(), editRefusal);
    }
}

void TstDocumentForm::withoutGrids()
{
    kind = testKind(false);
    addDocument("CR0001", "", {"A1", "A2"});
    addDocument("CR0002", "", {});
    DocumentForm w(kind, testConfig(0));
    w.show();
    QVERIFY(!w.AGrid);
    QVERIFY(!w.lineGrid(2));
    QCOMPARE(w.Label12->text(), QString("1/2"));
    QCOMPARE(w.lineEdit("Edit4")->text(), QString("备注CR0001"));
    w.NextButtonClick();
    QCOMPARE(w.lineEdit("Edit1")->text(), QString("CR0002"));
    w.AddButtonClick();
    QVERIFY(w.inEntry());
    QVERIFY(w.lineEdit("Edit4")->isEnabled());
    QVERIFY(w.lineEdit("Edit4")->text().isEmpty());
    msgs->answer(true);
    QVERIFY(w.close());
}

void TstDocumentForm::twoGrids()
{
    kind = testKind(true);
    addDocument("CR0001", "未审核", {"A1", "A2", "A1", "A1"});
    DocumentForm w(kind, testConfig(2));
    w.show();
    QVERIFY(w.AGrid && w.AGrid2);
    QCOMPARE(w.AGrid->objectName(), QString("AGrid"));
    QCOMPARE(w.AGrid2->objectName(), QString("AGrid2"));
    QCOMPARE(w.lineGrid(13), w.AGrid);
    QCOMPARE(w.lineGrid(14), w.AGrid2);
    QCOMPARE(w.AGrid->usedRows(1), 3);
    QCOMPARE(w.AGrid2->usedRows(1), 1);
    QCOMPARE(w.AGrid->text(1, 10), QString("3.00"));
    QCOMPARE(w.AGrid2->text(0, 2), QString("木板"));
    QCOMPARE(w.AGrid2->text(0, 10), QString("2.00"));
    // Both grids follow the entry.
    w.AddButtonClick();
    QVERIFY(w.lines(0)->inEntry());
    QVERIFY(w.lines(1)->inEntry());
    QCOMPARE(w.AGrid2->rowCount(), 1);
    w.CancelButtonClick();
    QVERIFY(!w.lines(1)->inEntry());
    QCOMPARE(w.AGrid2->usedRows(1), 1);
}

void TstDocumentForm::columnWidthsKeptBetweenOpenings()
{
    kind = testKind(true);
    addDocument("CR0001", "未审核", {"A1"});
    {
        DocumentForm w(kind, testConfig(1));
        w.show();
        QVERIFY(w.AGrid->isColumnShown(3));
        QAction *v3 = w.lines()->action("V3");
        QVERIFY(v3);
        v3->trigger();
        QVERIFY(!w.AGrid->isColumnShown(3));
        QVERIFY(w.close());
    }
    DocumentForm again(kind, testConfig(1));
    again.show();
    QVERIFY(!again.AGrid->isColumnShown(3));
    QVERIFY(again.lines()->action("V3")->isChecked());
    QVERIFY(again.AGrid->isColumnShown(4));
}

// 第一条, 下一条, 最后一条 and 上一条 walk a searched list (a statement without
// an order of its own, as the search dialogs build it) in document-number
// order on both engines, also after documents of it were changed (a server
// keeps a changed row elsewhere in its table): the same keys reach the
// same documents.
void TstDocumentForm::searchedListWalksInNumberOrder()
{
    kind = testKind(true);
    for (const char *no : {"CR0003", "CR0001", "CR0004", "CR0002"})
        addDocument(no, "未审核", {"A1"});
    DocumentForm w(kind, testConfig(1));
    w.show();
    auto walk = [&] {
        QStringList seen;
        for (QAction *a : {w.FirstButton, w.NextButton, w.NextButton, w.LastButton, w.PrevButton}) {
            if (!a->isEnabled()) {
                seen << a->objectName() + " disabled";
                continue;
            }
            a->trigger();
            seen << w.currentNumber() + "@" + w.Label12->text();
        }
        return seen;
    };
    const QString search = QString("Select * From %1 where (1=1) and (StockinCheckStatus = :S1)").arg(kind.masterView);
    const QStringList expected{"CR0001@1/4", "CR0002@2/4", "CR0003@3/4", "CR0004@4/4", "CR0003@3/4"};
    w.openList(search, {{"S1", "未审核"}});
    QCOMPARE(walk(), expected);
    {
        const test::SeedWrites seed(t->db());
        db::Transaction tx(t->db());
        test::seedExec(t->db(), "Update StockinMasterTable Set StockinNote = '改过' Where StockinNo In ('CR0001', 'CR0003')");
        tx.commit();
    }
    w.openList(search, {{"S1", "未审核"}});
    QCOMPARE(walk(), expected);
    QCOMPARE(w.lineEdit("Edit4")->text(), QString("改过"));
}

// A handler that shows database failures only passes any other failure on:
// out of the write that caught it as that very failure, and called on its
// own (outside any handler) as a plain error instead of ending the program.
void TstDocumentForm::failuresNotShownGoOnUp_data()
{
    QTest::addColumn<bool>("warning");
    QTest::newRow("transaction failed") << false;
    QTest::newRow("warning") << true;
}

void TstDocumentForm::failuresNotShownGoOnUp()
{
    QFETCH(bool, warning);
    kind = testKind(true);
    FailureProbe w(kind, testConfig(1));
    const QString text = QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。");
    const auto handler = warning ? w.warningFailed(text, true) : w.transactionFailed(text, true);

    // A database failure is shown, with the database's text.
    handler(db::DbError(QStringLiteral("锁定超时")));
    QCOMPARE(msgs->messages.size(), 1);
    QVERIFY2(msgs->last().contains(QStringLiteral("【锁定超时】")), qPrintable(msgs->last()));

    // Any other failure, handed over outside a handler: a plain error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, handler(OtherFailure()));
    // Out of a write: the failure itself.
    QVERIFY_THROWS_EXCEPTION(OtherFailure, w.runWrite([] { throw OtherFailure(); }, {{}, {}, handler, {}}));
    QCOMPARE(msgs->messages.size(), 1);
    // A database failure of a write is still shown, and the write reports it.
    QVERIFY(!w.runWrite([] { throw db::DbError(QStringLiteral("连接中断")); }, {{}, {}, handler, {}}));
    QCOMPARE(msgs->messages.size(), 2);
    QVERIFY(msgs->last().contains(QStringLiteral("【连接中断】")));
}

KELVO_TEST_MAIN(TstDocumentForm)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_documentform.moc"
