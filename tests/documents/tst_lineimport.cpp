// KELVO_DB_TEST
// 导入明细 on every document kind whose lines can tie to another document
// (an order, a receipt or delivery, a statement, an assembly document): a
// line file exported from linked lines comes in as plain new lines, and the
// saved document links to nothing.

#include "core/loginstate.h"
#include "documents/documentform.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "purchase/frmbackout.h"
#include "purchase/frmspeakfor.h"
#include "purchase/frmstockin.h"
#include "sales/frmsales.h"
#include "sales/frmsalesbackout.h"
#include "sales/frmsalesspeakfor.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The business date of the login. It lies in 2026, the year whose months init opens, so changing
// its year means changing the openAllMonths call too.
const QDate kToday(2026, 6, 10);

// Everything the one test body needs to know of a document kind. The body names no form class,
// table or link column itself, so a further kind is a further entry in kinds().
struct Kind {
    QString formName;
    // Returns a new form on each call. The caller takes ownership; the test puts it straight into
    // a unique_ptr.
    std::function<documents::DocumentForm *()> make;
    // Lookup boxes of the header: object name, number, name.
    QList<std::tuple<QString, QString, QString>> header;
    // The link cells an export of linked lines carries: field, text.
    QList<std::pair<QString, QString>> links;
    // Detail table and its document number column. Both are spliced into the SQL text rather than
    // bound, so they have to be plain identifiers.
    QString detail, key;
    // True for a stored line that still links to something.
    QString linkedLine;
};

// Built anew on each call: once to name the rows, then once per row to fetch the entry by that
// name.
QMap<QString, Kind> kinds()
{
    // Builds the header, where dept names the box that takes the department. Empty gives warehouse
    // W1 in box 3 and no department, "DBEditEh3" puts department D1 there instead of a warehouse,
    // and "DBEditEh4" gives W1 in box 3 and D1 in box 4. The numbers are those init seeds.
    const auto party = [](const QString &dept) {
        QList<std::tuple<QString, QString, QString>> h{{"DBEditEh1", "KH01", "甲公司"}, {"DBEditEh2", "E01", "张三"}};
        h.append(dept == "DBEditEh3" ? std::tuple<QString, QString, QString>{"DBEditEh3", "D1", "业务部"}
                                     : std::tuple<QString, QString, QString>{"DBEditEh3", "W1", "总仓"});
        if (dept == "DBEditEh4")
            h.append({"DBEditEh4", "D1", "业务部"});
        return h;
    };
    QMap<QString, Kind> k;
    // EstItm is exported as 7, so a value carried over by the import differs from the Itm of a
    // single first line and counts as linked. COALESCE makes null count like empty or zero; a null
    // EstItm compares as null and does not count by itself.
    k["receipt"] = {"FrmStockin",
                    [] { return new purchase::TFrmStockin; },
                    party({}),
                    {{"SpeakforNo", "CD2606000001"}, {"SpeakforItm", "1"}, {"EstItm", "7"}, {"APQuantity", "2"},
                     {"APNo", "AP-FAKE;"}},
                    "StockinDetailTable",
                    "StockinNo",
                    "COALESCE(SpeakforNo, '') <> '' OR COALESCE(SpeakforItm, 0) <> 0 OR EstItm <> Itm OR "
                    "COALESCE(APQuantity, 0) <> 0 OR COALESCE(APNo, '') <> ''"};
    k["purchase return"] = {"FrmBackOut",
                            [] { return new purchase::TFrmBackOut; },
                            party({}),
                            {{"StockinNo", "CR2606000001"}, {"EstItm", "7"}, {"APQuantity", "2"}, {"APNo", "AP-FAKE;"}},
                            "BackoutDetailTable",
                            "BackoutNo",
                            "COALESCE(StockinNo, '') <> '' OR EstItm <> Itm OR COALESCE(APQuantity, 0) <> 0 OR "
                            "COALESCE(APNo, '') <> ''"};
    // An order line has no source number here. What would tie it is a quantity already taken, 2 in
    // the file, and a foreign EstItm.
    k["purchase order"] = {"FrmSpeakfor",
                           [] { return new purchase::TFrmSpeakfor; },
                           party("DBEditEh3"),
                           {{"SpeakforStockinQuantity", "2"}, {"EstItm", "7"}},
                           "SpeakforDetailTable",
                           "SpeakforNo",
                           "COALESCE(SpeakforStockinQuantity, 0) <> 0 OR EstItm <> Itm"};
    // The kind with the most link cells: the order number and item, the statement quantity and
    // number, and SalesItemInOutNo. Each cell listed has its own term in the condition, so one
    // left filled is enough to fail the row.
    k["delivery"] = {"FrmSales",
                     [] { return new sales::TFrmSales; },
                     party("DBEditEh4"),
                     {{"SalesSpeakforNo", "SD2606000001"}, {"SalesSpeakforItm", "1"}, {"EstItm", "7"},
                      {"ARQuantity", "2"}, {"ARNo", "AR-FAKE;"}, {"SalesItemInOutNo", "CZ2606000001"}},
                     "SalesDetailTable",
                     "SalesNo",
                     "COALESCE(SalesSpeakforNo, '') <> '' OR COALESCE(SalesSpeakforItm, 0) <> 0 OR EstItm <> Itm OR "
                     "COALESCE(ARQuantity, 0) <> 0 OR COALESCE(ARNo, '') <> '' OR COALESCE(SalesItemInOutNo, '') <> ''"};
    k["sales return"] = {"FrmSalesBackout",
                         [] { return new sales::TFrmSalesBackout; },
                         party({}),
                         {{"SalesNo", "XC2606000001"}, {"EstItm", "7"}, {"ARQuantity", "2"}, {"ARNo", "AR-FAKE;"}},
                         "SalesBackoutDetailTable",
                         "SalesBackoutNo",
                         "COALESCE(SalesNo, '') <> '' OR EstItm <> Itm OR COALESCE(ARQuantity, 0) <> 0 OR "
                         "COALESCE(ARNo, '') <> ''"};
    k["sales order"] = {"FrmSalesSpeakfor",
                        [] { return new sales::TFrmSalesSpeakfor; },
                        party("DBEditEh4"),
                        {{"SalesSpeakforSalesQuantity", "2"}, {"EstItm", "7"}},
                        "SalesSpeakforDetailTable",
                        "SalesSpeakforNo",
                        "COALESCE(SalesSpeakforSalesQuantity, 0) <> 0 OR EstItm <> Itm"};
    return k;
}

}  // namespace

// Qt Test runs init and cleanup around every data row, so each kind starts on a database of its
// own and document numbers of one row cannot affect another.
class TstLineImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linkedFileImportsUnlinked_data();
    void linkedFileImportsUnlinked();

private:
    // The user and the recorder are declared after the database and so are destroyed before it;
    // the user is built on a reference to its connection.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    // Shared by all rows, unlike the members above. The line files do not collide because each is
    // named after its form.
    QTemporaryDir dir;
};

// Installs the database as the application's before seeding, then creates the user on it. The
// seeded numbers D1, E01, KH01, W1 and A1 are the ones the headers and the line refer to.
void TstLineImport::init()
{
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    auto &d = t->db();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职')");
    // One partner that is both customer and vendor, since the purchase and the sales kinds all put
    // KH01 in their header.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, EnabledFlag, CustomerTax) "
           "Values ('KH01', '甲公司', 'JGS', '客户/厂商', '正常', 0)");
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
    test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
    test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('现金帐户', 0)");
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
           "EnabledFlag) Values ('A1', '螺丝', '个', '盒', 12, '否', '否', '正常')");
    test::openAllMonths(d, 2026);
    user = std::make_unique<test::TestUser>(d, "T01", "测试员");
    msgs = std::make_unique<ui::MessageRecorder>();
}

// Undoes init in reverse order, so the user is gone before the database it refers to.
void TstLineImport::cleanup()
{
    // The asker is set on the class and not on a form, so it would outlive the row along with the
    // path it captured.
    documents::DocumentLines::setFileAsker({});
    msgs.reset();
    user.reset();
    t.reset();
}

void TstLineImport::linkedFileImportsUnlinked_data()
{
    QTest::addColumn<QString>("kind");
    // keys() returns its list by value, so the loop does not depend on the temporary map. The key
    // serves both as row name and as the value looked up later.
    for (const QString &k : kinds().keys())
        QTest::newRow(qPrintable(k)) << k;
}

// Fills a line with links and exports it, cancels that document, imports the file into a second
// one and saves it. The links are checked twice: in the grid after the import and in the detail
// table after the save.
void TstLineImport::linkedFileImportsUnlinked()
{
    QFETCH(QString, kind);
    const Kind k = kinds().value(kind);
    LoginState &l = test::logInFor(*user, k.formName, FormRights::all(), kToday, dir.path());
    // Statements may still take the lines: what they took is the grid's.
    l.KeepAPZhang = l.KeepARZhang = true;
    test::storeLoginOptions(t->db());  // the saves read them there
    std::unique_ptr<documents::DocumentForm> w(k.make());
    w->resize(1100, 680);
    w->show();
    const QString file = dir.filePath(k.formName + ".csv");
    // Ignores its arguments, so export and import are given the same path. The path is captured by
    // value because the asker is kept outside this function.
    documents::DocumentLines::setFileAsker([file](QWidget *, bool) { return file; });
    ui::LineGrid *g = w->AGrid;
    // Run once for the exported and once for the importing document. The form has to be in entry
    // before the header boxes are filled.
    const auto enterHeader = [&] {
        w->AddButtonClick();
        QVERIFY(w->inEntry());
        for (const auto &[box, no, name] : k.header)
            w->lookup(box)->setRecord(no, name);
    };

    // Lines as a linked document holds them, written to a line file.
    enterHeader();
    QVERIFY(g->commitCell(0, 1, "A1"));
    QVERIFY(g->commitCell(0, 10, "2"));
    QVERIFY(g->commitCell(0, 11, "5"));
    QList<int> linkColumns;
    for (const auto &[field, text] : k.links) {
        // Fails on a field the grid lacks, naming it; otherwise a renamed column would leave its
        // link untested.
        const int c = g->columnOf(field);
        QVERIFY2(c > 0, qPrintable(field));
        // The linked documents exist nowhere in the database; only the cell texts matter, as they
        // are what the file carries.
        g->setText(0, c, text);
        linkColumns << c;
    }
    w->lines()->exportLines();
    QVERIFY(QFile::exists(file));
    // The linked document is dropped unsaved, so the import is the only source of the line stored
    // below.
    w->CancelButtonClick();

    // Imported into a new document: the lines without a link.
    enterHeader();
    msgs->clear();
    w->lines()->importLines();
    // The question has to be the last message as well, so a complaint raised after it would fail
    // here.
    QCOMPARE(msgs->last(), QString("导入时请注意核对价格是否有误，确定要将外部数据导入到表格明细中吗？"));
    QCOMPARE(g->text(0, 1), QString("A1"));
    QCOMPARE(g->number(0, 10).value_or(0), 2.0);
    for (int c : linkColumns)
        QVERIFY2(g->text(0, c).isEmpty(), qPrintable(g->column(c).name + ": " + g->text(0, c)));
    QVERIFY(!w->lines()->isSourceLinked(0));
    QVERIFY(!w->lines()->isStatementLinked(0));

    // Saved, it links to nothing.
    msgs->clear();
    w->SaveButtonClick();
    // A refused save leaves the form in entry; the failure then shows the message that refused it.
    QVERIFY2(!w->inEntry(), qPrintable(msgs->messages.isEmpty() ? QString() : msgs->last()));
    const QString no = w->currentNumber();
    auto &d = t->db();
    // Shows that the line was stored at all. Without this the count of zero below would also hold
    // for a document saved without lines.
    QCOMPARE(d.scalar(QString("Select Count(*) From %1 Where %2 = :n").arg(k.detail, k.key), {{"n", no}}).toInt(), 1);
    // The parentheses are needed because the condition is a chain of Or: And binds tighter, and
    // without them lines of other documents would be counted.
    QCOMPARE(d.scalar(QString("Select Count(*) From %1 Where %2 = :n And (%3)").arg(k.detail, k.key, k.linkedLine),
                      {{"n", no}})
                 .toInt(),
             0);
}

KELVO_TEST_MAIN(TstLineImport)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lineimport.moc"
