// KELVO_DB_TEST
// The bill of materials window: opening, type-ahead, unit switch, save,
// reload, delete, refused lines, CSV round trip, the close question, two
// workstations on one bill, rights, hints, printing; and GetNearPrice.

#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "db/procedures.h"
#include "fixtures.h"
#include "entry/selectpickers.h"
#include "masterdata/frmiteminout.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/frmreportselect.h"
#include "report/reportengine.h"
#include "report/reporttemplate.h"
#include "dialogdriver.h"
#include "testdb.h"

#include <QtTest>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;
using namespace kelvo::entry;
using W = TfrmItemInOut;

// Drives the bill of materials window through its own cells, buttons and menu handlers, then
// compares the grid, the recorded message texts and the rows in the database. Each test starts
// from a new database with six seeded items, a logged-in user and reset login settings, so a test
// can change any of these without undoing it. Typical flow is openBill, EditButtonClick, type into
// cells, SaveButtonClick, then a look at detailRows or at a second window. Message boxes are
// answered by the recorder, modal dialogs by a driver that has to be set up before the call that
// opens them.
class TstItemInOut : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registeredScreen();
    void itemWithoutBillOpensEmpty();
    void saveReloadChangeAndDelete();
    void typeAhead_data();
    void typeAhead();
    void severalMatchesOpenTheMatchList();
    void existItemRefusesASecondLine();
    void unitSwitchConvertsThePrice();
    void refusedLines_data();
    void refusedLines();
    void csvRoundTripThroughTheWindow();
    void closeQuestion();
    void twoWorkstationsOnOneBill();
    void rightsOffCommandsOff();
    void hiddenColumnStaysHidden();
    void cellHints();
    void printOpensTheManagerOnTheShippedTemplate();
    void nearPrice();

private:
    // The caller owns the window. Only the two-workstation test passes a database of its own;
    // elsewhere the null default stands and the window works on the database init installed.
    std::unique_ptr<W> openBill(const QString &item, db::Database *db = nullptr);
    // Types into a grid cell as the cell editor commits it.
    static bool type(W &w, int row, int col, const QString &text) { return w.AGrid->commitCell(row, col, text); }
    QStringList detailRows() { return test::tableRows(t->db(), "ItemInOutDetailTable", "ItemInOutNo,Itm", 4); }
    // Declared ahead of the user and the recorder because members are destroyed in reverse order:
    // the user was made on this database and has to go first.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    // Shared by the whole run, unlike the members above, so files one test writes are still there
    // for the next. init removes the settings file for that reason.
    QTemporaryDir dir;
};

// QTemporaryDir creates its folder in the constructor and reports failure only through isValid, so
// it is checked once before a test writes there.
void TstItemInOut::initTestCase() { QVERIFY(dir.isValid()); }

void TstItemInOut::init()
{
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    auto &d = t->db();
    // Rows are chosen for their differences: C1 has two units at 12 to 1, C2 the same unit twice,
    // C3 a relation of 0, S is a service item and X is stopped. The bar codes of C1, C2, C3 and X
    // share the start 6900, which gives the part search several hits and one that must be left
    // out.
    test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemColor, ItemUnit, ItemUnit1, ItemUnitRelation, "
           "ItemBarCode, ItemQuick, ItemService, EnabledFlag) Values "
           "('A', '组合柜', '大', '白', '套', '箱', 10, '', 'ZHG', '否', '正常'), "
           "('C1', '螺丝', 'M4', '银', '个', '盒', 12, '690001', 'LS', '否', '正常'), "
           "('C2', '木板', '1m', '', '块', '块', 1, '690002', 'MB', '否', '正常'), "
           "('C3', '木条', '', '', '根', '', 0, '690003', 'MT', '否', '正常'), "
           "('S', '安装服务', '', '', '次', '', 1, '', 'AZ', '是', '正常'), "
           "('X', '旧螺丝', '', '', '个', '', 1, '690009', 'JLS', '否', '停用')");
    user = std::make_unique<test::TestUser>(d, "T01", "测试员");
    // The business date is fixed away from the computer's own date, so a test can tell which of
    // the two a stored date came from.
    user->grant("frmItemInOut").logIn(QDate(2030, 1, 15));
    auto &l = login();
    l.ExePath = dir.path() + "/";
    QFile::remove(dir.filePath("kelvojxc.ini"));
    // login() returns shared settings that tests overwrite, among them ItemSearch, ExistItem and
    // ShowAppPrice. Without this reset a test's outcome would depend on the one run before it.
    l.QuantityDecimals = 2;
    l.UnitPriceDecimals = 2;
    l.PriceDecimals = 2;
    l.ItemSearch = false;
    l.ExistItem = false;
    l.ShowAppPrice = false;
    msgs = std::make_unique<ui::MessageRecorder>();
}

void TstItemInOut::cleanup()
{
    // Both hooks are static and outlive the windows. The file askers capture locals of a test by
    // reference, so leaving one set would let a later test call into variables that are gone.
    W::setItemSelector({});
    W::setFileAsker({});
    // Reverse order of creation: the user still needs the database, so the database is released
    // last.
    msgs.reset();
    user.reset();
    t.reset();
}

std::unique_ptr<W> TstItemInOut::openBill(const QString &item, db::Database *db)
{
    auto w = std::make_unique<W>(nullptr, db);
    w->resize(900, 560);
    // The window is really shown, which the close test relies on when it checks that a refused
    // close leaves it visible.
    w->show();
    w->OpenByItemNo(item);
    return w;
}

void TstItemInOut::registeredScreen()
{
    // Looked up in capitals although the object name is frmItemInOut: the registry has to find a
    // screen whatever the case of its name.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("FRMITEMINOUT");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TfrmItemInOut"));
    // Created without a parent, so the pointer here is what deletes it.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    auto *f = qobject_cast<W *>(w.get());
    QVERIFY(f);
    QCOMPARE(f->objectName(), QString("frmItemInOut"));
    QCOMPARE(f->windowTitle(), QString("商品拆组资料维护"));
    // The item list calls the entry without this header.
    QVERIFY(QMetaObject::invokeMethod(f, "OpenByItemNo", Q_ARG(QString, "A")));
    QCOMPARE(f->edt_ItemName->text(), QString("组合柜"));
}

void TstItemInOut::itemWithoutBillOpensEmpty()
{
    auto w = openBill("A");
    // The state numbers used throughout: 1 is browsing with no stored bill, 2 is browsing a stored
    // bill, 3 is editing. Delete and print need state 2, which is why they are off below.
    QCOMPARE(w->ButtonState(), 1);
    QVERIFY(w->BrowseFlag());
    // An empty bill still shows 15 numbered lines. Tests count on free rows being there to type
    // into without adding any.
    QCOMPARE(w->AGrid->rowCount(), 15);
    QCOMPARE(w->AGrid->text(14, 0), QString("15"));
    QCOMPARE(w->DateTimePicker1->date(), QDate(2030, 1, 15));
    QCOMPARE(w->edt_ItemInOutWorkUser->text(), QString("测试员"));
    // The box shows the user's name and carries the user number in its Hint property. The number
    // is what ends up in the bill, as the save test shows.
    QCOMPARE(w->edt_ItemInOutWorkUser->property("Hint").toString(), QString("T01"));
    QCOMPARE(w->edt_ItemNo->text(), QString("A"));
    QCOMPARE(w->edt_ItemSpec->text(), QString("大"));
    QCOMPARE(w->edt_ItemUnit->count(), 2);
    QCOMPARE(w->edt_ItemUnit->currentText(), QString("套"));
    // An empty version means no stored bill was read. Saving relies on it to tell a first save
    // from a change, so two first saves of one item can be told apart from each other.
    QCOMPARE(w->LoadedVersion(), QString());
    QVERIFY(w->EditButton->isEnabled());
    QVERIFY(!w->DeleteButton->isEnabled() && !w->PrintButton->isEnabled());
    QVERIFY(!w->SaveButton->isEnabled() && !w->CancelButton->isEnabled());
    QVERIFY(!w->edt_ItemUnit->isEnabled() && !w->DateTimePicker1->isEnabled());
    // Export reads the grid and stays available while browsing; import and added lines change the
    // grid and need editing.
    QVERIFY(!w->AddLineMenu->isEnabled() && !w->ImportMenu->isEnabled() && w->ExportMenu->isEnabled());
    QCOMPARE(w->TipLabel->text(), W::defaultHint());

    w->EditButtonClick();
    QCOMPARE(w->ButtonState(), 3);
    QVERIFY(!w->BrowseFlag());
    // The item number stays locked even while editing, since it is the key the bill is stored
    // under. In the grid the name and the amount stay locked too, because both are filled in by
    // the window.
    QVERIFY(w->edt_ItemUnit->isEnabled() && w->edt_ItemUnitPrice->isEnabled() && !w->edt_ItemNo->isEnabled());
    QVERIFY(w->AGrid->isCellEditable(0, W::ColItemNo) && !w->AGrid->isCellEditable(0, W::ColItemName));
    QVERIFY(w->AGrid->isCellEditable(0, W::ColNote) && !w->AGrid->isCellEditable(0, W::ColAmount));

    // Pictures are taken only when the variable names a folder. This comes after the checks, so
    // the extra typing cannot affect them.
    const QString shot = qEnvironmentVariable("KELVO_SHOT_DIR");
    if (!shot.isEmpty()) {
        type(*w, 0, W::ColItemNo, "C1");
        type(*w, 1, W::ColItemNo, "MB");
        type(*w, 0, W::ColQuantity, "4");
        type(*w, 0, W::ColUnitPrice, "0.35");
        w->AGrid->moveToCell(0, W::ColUnitPrice);
        w->AGrid->moveToCell(0, W::ColItemNo);
        w->AGrid->moveToCell(0, W::ColUnit);
        w->AGrid->scrollTo(w->AGrid->model()->index(0, 0));
        w->grab().save(shot + "/iteminout.png");
    }
}

// Follows one bill through its whole life in a single window. Each step starts from what the step
// before it left, so the order of the blocks matters.
void TstItemInOut::saveReloadChangeAndDelete()
{
    auto w = openBill("A");
    w->EditButtonClick();
    w->edt_ItemUnit->setCurrentText("箱");
    w->edt_ItemUnitPrice->setValue(88.5);
    w->edt_ItemInOutMasterNote->setText("首版");
    QVERIFY(type(*w, 0, W::ColItemNo, "690001"));  // bar code
    QCOMPARE(w->AGrid->text(0, W::ColItemNo), QString("C1"));
    QCOMPARE(w->AGrid->text(0, W::ColItemName), QString("螺丝"));
    QCOMPARE(w->AGrid->text(0, W::ColItemColor), QString("银"));
    QCOMPARE(w->AGrid->text(0, W::ColUnit), QString("个"));
    // A newly chosen item starts with quantity 1 and price 0, taken as the expected values for
    // lines below where neither is typed.
    QCOMPARE(w->AGrid->text(0, W::ColQuantity), QString("1.00"));
    QCOMPARE(w->AGrid->text(0, W::ColUnitPrice), QString("0.00"));
    QVERIFY(type(*w, 0, W::ColQuantity, "3"));
    // More places than prices keep are refused, not rounded.
    msgs->clear();
    QVERIFY(!type(*w, 0, W::ColUnitPrice, "2.345"));
    QCOMPARE(msgs->last(), QString("单价录入有误：最多只可录入2位小数，请您重新录入！"));
    QCOMPARE(w->AGrid->text(0, W::ColUnitPrice), QString("0.00"));
    QVERIFY(type(*w, 0, W::ColUnitPrice, "2.35"));
    QCOMPARE(w->AGrid->text(0, W::ColAmount), QString("7.05"));  // 3 x 2.35
    QVERIFY(type(*w, 1, W::ColItemNo, "mb"));  // quick code, case ignored
    QVERIFY(type(*w, 1, W::ColNote, "备注,带逗号"));
    // A typed amount does not survive: amounts are recomputed at save.
    w->AGrid->setText(1, W::ColAmount, "999");
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->ButtonState(), 2);
    QVERIFY(w->BrowseFlag());
    QCOMPARE(detailRows(), (QStringList{"A|1.0000|C1|个|3.0000|2.3500|7.0500|", "A|2.0000|C2|块|1.0000|0.0000|0.0000|备注,带逗号"}));
    QCOMPARE(test::tableRows(t->db(), "ItemInOutMasterTable", "ItemInOutNo", 2).size(), 1);
    QSqlQuery m = t->db().exec("Select * From ItemInOutMasterTable");
    QVERIFY(m.next());
    // Only the first ten characters are compared, which leaves out any time part the column may
    // carry.
    QCOMPARE(m.value("ItemInOutDate").toString().left(10), QString("2030-01-15"));
    QCOMPARE(m.value("ItemInOutUnit").toString(), QString("箱"));
    QCOMPARE(m.value("ItemInOutMasterUniPrice").toDouble(), 88.5);
    QCOMPARE(m.value("ItemInOutMasterNote").toString(), QString("首版"));
    QCOMPARE(m.value("ItemInOutWorkUser").toString(), QString("T01"));
    // The work date follows the computer's calendar while the bill date above follows the business
    // date; swapping the two would fail here.
    QCOMPARE(m.value("ItemInOutWorkDate").toString().left(10), QDate::currentDate().toString("yyyy-MM-dd"));
    m.finish();  // no statement left open across the next save
    // After the save the same window already holds the stored version, so it can change or delete
    // the bill without being opened again.
    QVERIFY(!w->LoadedVersion().isEmpty());
    QCOMPARE(w->AGrid->rowCount(), 15);

    // Another window reads the bill as it was saved.
    auto w2 = openBill("A");
    QCOMPARE(w2->ButtonState(), 2);
    QVERIFY(w2->DeleteButton->isEnabled() && w2->PrintButton->isEnabled());
    QCOMPARE(w2->edt_ItemUnit->currentText(), QString("箱"));
    QCOMPARE(w2->edt_ItemUnitPrice->value(), 88.5);
    QCOMPARE(w2->AGrid->text(0, W::ColItemNo), QString("C1"));
    QCOMPARE(w2->AGrid->text(0, W::ColUnitPrice), QString("2.35"));
    QCOMPARE(w2->AGrid->text(1, W::ColNote), QString("备注,带逗号"));
    QCOMPARE(w2->AGrid->text(1, W::ColAmount), QString("0.00"));
    QCOMPARE(w2->AGrid->text(2, W::ColItemNo), QString());
    QCOMPARE(w2->edt_ItemInOutWorkUser->text(), QString("测试员"));
    w2.reset();

    // Changing it on a later business day keeps the first date; a row
    // inserted at the top renumbers the lines.
    login().BusinessDate = QDate(2030, 3, 1);
    w->EditButtonClick();
    // The new line goes in above the current cell's row, so the cursor has to be on the first row
    // before InsertLineClick.
    w->AGrid->moveToCell(0, W::ColItemNo);
    w->InsertLineClick();
    QVERIFY(type(*w, 0, W::ColItemNo, "C3"));
    msgs->clear();
    w->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(w->ButtonState(), 2);
    QCOMPARE(detailRows(),
             (QStringList{"A|1.0000|C3|根|1.0000|0.0000|0.0000|", "A|2.0000|C1|个|3.0000|2.3500|7.0500|",
                          "A|3.0000|C2|块|1.0000|0.0000|0.0000|备注,带逗号"}));
    QCOMPARE(t->db().scalar("Select ItemInOutDate From ItemInOutMasterTable").toString().left(10), QString("2030-01-15"));

    // "删除" asks; Cancel keeps everything.
    msgs->answer(false);
    w->DeleteButtonClick();
    QCOMPARE(msgs->last(), QString("确定要删除当前资料吗？"));
    QCOMPARE(detailRows().size(), 3);
    w->DeleteButtonClick();  // OK
    QCOMPARE(w->ButtonState(), 1);
    QVERIFY(detailRows().isEmpty());
    // Lines and header have to go together; a header left behind would open as a stored bill in
    // state 2.
    QVERIFY(test::tableRows(t->db(), "ItemInOutMasterTable").isEmpty());
    QCOMPARE(w->AGrid->text(0, W::ColItemNo), QString());
    QCOMPARE(w->LoadedVersion(), QString());
}

void TstItemInOut::typeAhead_data()
{
    QTest::addColumn<bool>("likeSearch");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("item");  // empty: refused
    QTest::newRow("number") << false << "C2" << "C2";
    QTest::newRow("blanks trimmed") << false << "  c2 " << "C2";
    QTest::newRow("bar code") << false << "690002" << "C2";
    QTest::newRow("quick code") << false << "mt" << "C3";
    // With ItemSearch off a typed text has to equal a number, bar code or quick code; a part of a
    // bar code finds nothing.
    QTest::newRow("part refused without search") << false << "6900" << "";
    QTest::newRow("stopped item") << false << "X" << "";
    QTest::newRow("stopped by bar code") << false << "690009" << "";
    QTest::newRow("quote") << false << "C1'" << "";
    QTest::newRow("like: part") << true << "9000" << "";  // several: match list, cancelled below
    QTest::newRow("like: one") << true << "0003" << "C3";
    // As a pattern 69%3 would find 690003, and C_ in the next row would find C1, C2 and C3. Both
    // must be taken as plain text, which no item contains.
    QTest::newRow("like: percent is no wildcard") << true << "69%3" << "";
    QTest::newRow("like: underscore is no wildcard") << true << "C_" << "";
}

void TstItemInOut::typeAhead()
{
    QFETCH(bool, likeSearch);
    QFETCH(QString, typed);
    QFETCH(QString, item);
    login().ItemSearch = likeSearch;
    auto w = openBill("A");
    w->EditButtonClick();
    // The driver stays empty except for the one row that opens the match list. It is set before
    // typing because commitCell does not return while the list is open.
    test::DialogDriver driver;
    if (typed == "9000")
        driver.reject();
    const bool kept = type(*w, 0, W::ColItemNo, typed);
    QCOMPARE(kept, !item.isEmpty());
    // For refused input the expected text is empty, so this also checks that the typed text does
    // not stay in the cell.
    QCOMPARE(w->AGrid->text(0, W::ColItemNo), item);
    if (item.isEmpty()) {
        QCOMPARE(w->AGrid->text(0, W::ColItemName), QString());
        // Cancelling the match list is the user's choice and not an error, so no message is
        // expected for that row.
        if (typed != "9000")
            QCOMPARE(msgs->last(), QString("商品资料录入有误或当前商品已被停用。"));
    } else {
        QVERIFY(!w->AGrid->text(0, W::ColItemName).isEmpty());
    }
    // Fails if the match list was expected but never appeared.
    QVERIFY(driver.done());
}

void TstItemInOut::severalMatchesOpenTheMatchList()
{
    login().ItemSearch = true;
    auto w = openBill("A");
    w->EditButtonClick();
    test::DialogDriver driver;
    // Starts at -1 so that a callback that never ran cannot be mistaken for an empty list. A
    // failed QVERIFY inside the lambda leaves only the lambda, hence the count is carried out and
    // compared in the test itself.
    int rows = -1;
    driver.onDialog([&](QDialog *d) {
        auto *list = qobject_cast<TFrmSelectItem_4 *>(d);
        QVERIFY(list);
        rows = list->DBGridEh1->rowCount();
        // Rows count from 0, so this picks the second match, C2.
        list->DBGridEh1->setCurrentRow(1);
        list->SelectButtonClick();
    });
    QVERIFY(type(*w, 0, W::ColItemNo, "6900"));
    QVERIFY(driver.done());
    QCOMPARE(rows, 3);  // C1, C2, C3; the stopped X is not offered
    QCOMPARE(w->AGrid->text(0, W::ColItemNo), QString("C2"));
}

void TstItemInOut::existItemRefusesASecondLine()
{
    for (const bool exist : {true, false}) {
        login().ExistItem = exist;
        auto w = openBill("A");
        w->EditButtonClick();
        QVERIFY(type(*w, 0, W::ColItemNo, "C1"));
        msgs->clear();
        // The second line is typed as the quick code LS, not as C1: the duplicate check has to
        // compare the item found, not the text typed.
        QCOMPARE(type(*w, 1, W::ColItemNo, "LS"), !exist);
        QCOMPARE(w->AGrid->text(1, W::ColItemNo), exist ? QString() : QString("C1"));
        QCOMPARE(msgs->has("当前记录在明细中已存在，您无法进行新增。"), exist);
        // The item selection writes through AddItemLine, which refuses alike.
        W::setItemSelector([](W *f) { f->AddItemLine("C1"); f->AddItemLine("C2"); });
        w->SelectItemClick();
        // With the check on, the selector's C1 is refused and C2 lands in row 1, two lines in all.
        // With it off, C1 stands in rows 0, 1 and 2 and C2 follows in row 3, four lines in all.
        QCOMPARE(w->AGrid->usedRows(W::ColItemNo), exist ? 2 : 4);
        QCOMPARE(w->AGrid->text(exist ? 1 : 3, W::ColItemNo), QString("C2"));
    }
}

void TstItemInOut::unitSwitchConvertsThePrice()
{
    auto w = openBill("A");
    w->EditButtonClick();
    QVERIFY(type(*w, 0, W::ColItemNo, "C1"));
    QCOMPARE(w->AGrid->choices(0, W::ColUnit), (QStringList{"个", "盒"}));
    // A line without an item offers no units.
    QCOMPARE(w->AGrid->choices(1, W::ColUnit), QStringList());
    QVERIFY(type(*w, 0, W::ColQuantity, "2"));
    QVERIFY(type(*w, 0, W::ColUnitPrice, "0.5"));
    QVERIFY(type(*w, 0, W::ColUnit, "盒"));
    // One box is 12 pieces, so 0.50 a piece becomes 0.50 x 12 = 6.00 a box. The quantity stays 2,
    // which makes the amount 12.00; switching back divides by 12 and gives 0.50 and 1.00 again.
    QCOMPARE(w->AGrid->text(0, W::ColUnitPrice), QString("6.00"));
    QCOMPARE(w->AGrid->text(0, W::ColAmount), QString("12.00"));
    QVERIFY(type(*w, 0, W::ColUnit, "个"));
    QCOMPARE(w->AGrid->text(0, W::ColUnitPrice), QString("0.50"));
    QCOMPARE(w->AGrid->text(0, W::ColAmount), QString("1.00"));

    // A relation of 0 (or an item gone meanwhile) refuses the switch.
    QVERIFY(type(*w, 1, W::ColItemNo, "C3"));
    QVERIFY(type(*w, 1, W::ColUnitPrice, "4"));
    // A refused switch must leave both unit and price alone. Converting with a relation of 0 would
    // wipe out the price or divide by zero.
    QVERIFY(!type(*w, 1, W::ColUnit, "箱"));
    QCOMPARE(msgs->last(), QString("产品资料有误，请检查产品主档！"));
    QCOMPARE(w->AGrid->text(1, W::ColUnit), QString("根"));
    QCOMPARE(w->AGrid->text(1, W::ColUnitPrice), QString("4.00"));
    // The line was filled while C1 existed. That the switch now fails shows the relation is read
    // from the item table at the moment of the switch, not remembered from when the line was
    // typed.
    test::seedExec(t->db(), "Delete From ItemTable Where ItemNo = 'C1'");
    QVERIFY(!type(*w, 0, W::ColUnit, "盒"));
    QCOMPARE(w->AGrid->text(0, W::ColUnit), QString("个"));
}

void TstItemInOut::refusedLines_data()
{
    QTest::addColumn<QStringList>("lines");  // item|quantity|price per line, set as an import would
    QTest::addColumn<QString>("message");
    QTest::newRow("service item") << QStringList{"C1|1|1", "S|1|1"}
                                  << "编号为【S】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    QTest::newRow("stopped item") << QStringList{"X|1|1"}
                                  << "编号为【X】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    QTest::newRow("unknown item") << QStringList{"NOPE|1|1"}
                                  << "编号为【NOPE】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    // An empty bill is not saved. The check runs into a line without an item, so the message
    // carries an empty number, the same as for a gap between lines.
    QTest::newRow("no lines") << QStringList{}
                              << "编号为【】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    QTest::newRow("gap between lines") << QStringList{"C1|1|1", "||", "C2|1|1"}
                                       << "编号为【】的商品资料录入有误或当前商品为服务项目或此商品已被停用。";
    QTest::newRow("quantity no number") << QStringList{"C1|1|1", "C2|3x|1"} << "第2行的【数量】不是有效的数字，请检查！";
    QTest::newRow("price no number") << QStringList{"C1|1|abc"} << "第1行的【单价】不是有效的数字，请检查！";
}

void TstItemInOut::refusedLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    // An older bill stays as it was.
    test::seedExec(t->db(), "Insert Into ItemInOutMasterTable (ItemInOutNo, ItemInOutDate, ItemInOutUnit) Values ('A', '2029-01-01', '套')");
    // No column names are given, so the values follow the table's order: bill, line, item, unit,
    // quantity, price, amount, note.
    test::seedExec(t->db(), "Insert Into ItemInOutDetailTable Values ('A', 1, 'C2', '块', 2, 1, 2, '')");
    const QStringList before = test::tablesRows(t->db(), {"ItemInOutMasterTable", "ItemInOutDetailTable"});
    auto w = openBill("A");
    w->EditButtonClick();
    // The stored line has to be emptied out first, otherwise it would mix with the lines under
    // test.
    w->AGrid->clearRows();
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList f = lines[r].split('|');
        // setText writes past the checks that commitCell makes on typed input. Such a line reaches
        // the save unchecked, so the save has to refuse it by itself.
        w->AGrid->setText(r, W::ColItemNo, f[0]);
        w->AGrid->setText(r, W::ColQuantity, f[1]);
        w->AGrid->setText(r, W::ColUnitPrice, f[2]);
    }
    w->SaveButtonClick();
    QCOMPARE(msgs->last(), message);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
    // The window stays in editing, so the user can correct the line rather than start over.
    QCOMPARE(w->ButtonState(), 3);
    // Both tables are compared in full. A save that had removed the old lines, or written the
    // header, before it refused would show here.
    QCOMPARE(test::tablesRows(t->db(), {"ItemInOutMasterTable", "ItemInOutDetailTable"}), before);
}

void TstItemInOut::csvRoundTripThroughTheWindow()
{
    auto w = openBill("A");
    // Named without an extension on purpose: the export has to add .csv itself.
    const QString file = dir.filePath("bom");
    W::setFileAsker([&](QWidget *, bool) { return file; });
    w->ExportClick();
    QCOMPARE(msgs->last(), QString("没有可供转出的明细！"));
    QVERIFY(!QFile::exists(file + ".csv"));

    w->EditButtonClick();
    QVERIFY(type(*w, 0, W::ColItemNo, "C1"));
    QVERIFY(type(*w, 0, W::ColQuantity, "2.5"));
    QVERIFY(type(*w, 0, W::ColUnitPrice, "1.2"));
    QVERIFY(type(*w, 1, W::ColItemNo, "C2"));
    // Quotes and a comma inside one field are the characters that break a CSV row unless they are
    // written and read back with proper quoting.
    QVERIFY(type(*w, 1, W::ColNote, "说明 \"甲\", 乙"));
    w->ExportClick();
    QVERIFY(QFile::exists(file + ".csv"));
    // The edits are dropped and nothing was stored, so the window falls back to state 1. From here
    // the lines exist only in the file.
    w->CancelButtonClick();
    QCOMPARE(w->ButtonState(), 1);

    // Imported into the bill of another item, saved: the same lines.
    auto w2 = openBill("C2");
    w2->EditButtonClick();
    W::setFileAsker([&](QWidget *, bool) { return file + ".csv"; });
    // One refusal, then OK for the second ImportClick: the first import must leave the grid empty.
    msgs->answer(false);
    w2->ImportClick();
    QCOMPARE(msgs->last(), QString("导入时请注意核对价格是否有误，确定要将外部数据导入到表格明细中吗？"));
    QCOMPARE(w2->AGrid->text(0, W::ColItemNo), QString());
    w2->ImportClick();
    QCOMPARE(w2->AGrid->rowCount(), 15);
    QCOMPARE(w2->AGrid->text(1, W::ColNote), QString("说明 \"甲\", 乙"));
    w2->SaveButtonClick();
    QCOMPARE(w2->ButtonState(), 2);
    QCOMPARE(detailRows(), (QStringList{"C2|1.0000|C1|个|2.5000|1.2000|3.0000|", "C2|2.0000|C2|块|1.0000|0.0000|0.0000|说明 \"甲\", 乙"}));

    // A file that is not there, a folder, a file of another kind: the
    // user's words, and the lines stay.
    w2->EditButtonClick();
    const QString before = w2->AGrid->text(1, W::ColNote);
    const QString missing = dir.filePath("gone.csv");
    W::setFileAsker([&](QWidget *, bool) { return missing; });
    w2->ImportClick();
    QCOMPARE(msgs->last(), QString("文件【%1】不存在，没有导入任何明细。").arg(QDir::toNativeSeparators(missing)));
    QVERIFY(QDir(dir.path()).mkdir("folder.csv"));
    W::setFileAsker([&](QWidget *, bool) { return dir.filePath("folder.csv"); });
    w2->ImportClick();
    QVERIFY2(msgs->last().endsWith("是文件夹而不是文件，没有导入任何明细。"), qPrintable(msgs->last()));
    {
        // The inner block closes the file, which writes its buffer to disk before the import opens
        // it.
        QFile f(dir.filePath("picture.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is passed because the data contains zero bytes; without it QByteArray would
        // stop at the first one.
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    }
    W::setFileAsker([&](QWidget *, bool) { return dir.filePath("picture.csv"); });
    w2->ImportClick();
    QVERIFY2(msgs->last().startsWith("导入的文件不是可读取的文本文件"), qPrintable(msgs->last()));
    // Checked after the three failed imports together: none of them may clear the grid before it
    // knows that the file can be read.
    QCOMPARE(w2->AGrid->text(1, W::ColNote), before);
    w2->CancelButtonClick();
}

void TstItemInOut::closeQuestion()
{
    const QString q = "尚有未被保存的资料，确定取消更改吗？";
    {
        auto w = openBill("A");
        msgs->clear();
        QVERIFY(w->close());  // browse: nothing asked
        QVERIFY(!msgs->has(q));
    }
    {
        auto w = openBill("A");
        w->EditButtonClick();
        QVERIFY(w->close());  // editing without a change: nothing asked
        QVERIFY(!msgs->has(q));
    }
    auto w = openBill("A");
    w->EditButtonClick();
    QVERIFY(type(*w, 0, W::ColItemNo, "C1"));
    msgs->answer(false);
    QVERIFY(!w->close());
    QCOMPARE(msgs->last(), q);
    QVERIFY(w->isVisible());
    QCOMPARE(w->AGrid->text(0, W::ColItemNo), QString("C1"));
    // Cleared so that the next check proves the question was asked a second time and is not the
    // message left from the refused close.
    msgs->clear();
    QVERIFY(w->close());
    QCOMPARE(msgs->last(), q);
    // Closing with OK throws the edits away; nothing may be written on the way out.
    QVERIFY(test::tableRows(t->db(), "ItemInOutDetailTable").isEmpty());
}

void TstItemInOut::twoWorkstationsOnOneBill()
{
    auto other = t->connectAgain();
    const QString conflict = "当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！";

    // Both create the first bill of the item: the second is refused.
    auto w1 = openBill("A");
    // Both windows are opened before either saves, so both start with an empty version. That is
    // the case where the second save would otherwise overwrite or double the first.
    auto w2 = openBill("A", other.get());
    w1->EditButtonClick();
    w2->EditButtonClick();
    QVERIFY(type(*w1, 0, W::ColItemNo, "C1"));
    QVERIFY(type(*w2, 0, W::ColItemNo, "C2"));
    w1->SaveButtonClick();
    QCOMPARE(w1->ButtonState(), 2);
    w2->SaveButtonClick();
    // The refused window also drops its own input and shows what the other one stored, so its next
    // save starts from the current version.
    QCOMPARE(msgs->last(), conflict);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
    QCOMPARE(w2->ButtonState(), 3);  // still editing, with the bill read again
    QCOMPARE(w2->AGrid->text(0, W::ColItemNo), QString("C1"));
    QCOMPARE(detailRows(), QStringList{"A|1.0000|C1|个|1.0000|0.0000|0.0000|"});

    // Both change the saved bill: the second is refused, then goes through.
    w1->EditButtonClick();
    QVERIFY(type(*w1, 0, W::ColQuantity, "5"));
    QVERIFY(type(*w2, 0, W::ColQuantity, "7"));
    w1->SaveButtonClick();
    msgs->clear();
    w2->SaveButtonClick();
    QCOMPARE(msgs->last(), conflict);
    // w1 stored 5 while w2 still held the earlier version. The refusal replaces the 7 typed at w2
    // by 5, so it has to be typed again before the save that succeeds.
    QCOMPARE(w2->AGrid->text(0, W::ColQuantity), QString("5.00"));
    QCOMPARE(detailRows(), QStringList{"A|1.0000|C1|个|5.0000|0.0000|0.0000|"});
    QVERIFY(type(*w2, 0, W::ColQuantity, "7"));
    msgs->clear();
    w2->SaveButtonClick();
    QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
    QCOMPARE(detailRows(), QStringList{"A|1.0000|C1|个|7.0000|0.0000|0.0000|"});

    // w1 still holds the version before w2's save: its delete is refused.
    msgs->clear();
    w1->DeleteButtonClick();
    QCOMPARE(msgs->last(), conflict);
    QCOMPARE(detailRows().size(), 1);
    QCOMPARE(w1->AGrid->text(0, W::ColQuantity), QString("7.00"));  // read again
    // Deleted at w1 now; w2's change of the gone bill is refused.
    w1->DeleteButtonClick();
    QVERIFY(detailRows().isEmpty());
    w2->EditButtonClick();
    QVERIFY(type(*w2, 0, W::ColQuantity, "9"));
    msgs->clear();
    w2->SaveButtonClick();
    QCOMPARE(msgs->last(), conflict);
    // A save of a deleted bill must not create it anew. Reading it again finds nothing, so the
    // version ends up empty as well.
    QVERIFY(test::tableRows(t->db(), "ItemInOutMasterTable").isEmpty());
    QCOMPARE(w2->LoadedVersion(), QString());
}

void TstItemInOut::rightsOffCommandsOff()
{
    struct Case {
        const char *name;
        bool row, edit, remove, print;
    };
    test::seedExec(t->db(), "Insert Into ItemInOutMasterTable (ItemInOutNo, ItemInOutDate, ItemInOutUnit) Values ('A', '2029-01-01', '套')");
    test::seedExec(t->db(), "Insert Into ItemInOutDetailTable Values ('A', 1, 'C2', '块', 2, 1, 2, '')");
    for (const Case &c : {Case{"no row", false, false, false, false}, Case{"edit only", true, true, false, false},
                          Case{"delete and print", true, false, true, true}}) {
        // Rights are taken away after the login, straight in the table. The window has to look
        // them up when it opens; rights remembered from the login would leave the buttons on.
        test::seedExec(t->db(), "Delete From SetUserDetailTable");
        if (c.row) {
            FormRights r;
            r.edit = c.edit;
            r.remove = c.remove;
            r.print = c.print;
            user->grant("frmItemInOut", r);
        }
        auto w = openBill("A");
        // Even without a rights row the bill opens and can be read; the rights decide about the
        // commands alone.
        QCOMPARE(w->ButtonState(), 2);
        QVERIFY2(w->EditButton->isEnabled() == c.edit, c.name);
        QVERIFY2(w->DeleteButton->isEnabled() == c.remove, c.name);
        QVERIFY2(w->PrintButton->isEnabled() == c.print, c.name);
        w->EditButtonClick();  // a command that is off does nothing
        QCOMPARE(w->ButtonState(), c.edit ? 3 : 2);
    }
}

void TstItemInOut::hiddenColumnStaysHidden()
{
    {
        auto w = openBill("A");
        // Seven columns can be hidden. Their menu actions are found by object name, with the same
        // number as the Col key in the settings file.
        QCOMPARE(w->ColumnItems.size(), 7);
        QAction *spec = w->findChild<QAction *>("HideCol3");
        QAction *note = w->findChild<QAction *>("HideCol13");
        QVERIFY(spec && note);
        QCOMPARE(spec->text(), QString("隐藏【商品规格】"));
        note->trigger();
        QVERIFY(note->isChecked());
        QVERIFY(!w->AGrid->isColumnShown(W::ColNote));
        w->close();
    }
    IniFile ini(dir.path());
    // A hidden column is stored as width 0 and a visible one as its width. The default -1 tells a
    // key that was never written from one that says hidden.
    QCOMPARE(ini.readInteger("frmItemInOut", "Col13", -1), 0);
    auto w = openBill("A");
    QVERIFY(w->findChild<QAction *>("HideCol13")->isChecked());
    QVERIFY(!w->findChild<QAction *>("HideCol3")->isChecked());
    w->EditButtonClick();
    // Editing mode alone does not open a hidden column, so nothing can be typed where the user
    // cannot see it.
    QVERIFY(!w->AGrid->isCellEditable(0, W::ColNote));
    w->findChild<QAction *>("HideCol13")->trigger();  // shown again: editable in edit mode
    QVERIFY(w->AGrid->isCellEditable(0, W::ColNote));
    QCOMPARE(w->AGrid->columnWidth(W::ColNote), 60);
    // The window is still open here, so the width has to be written when the action is triggered
    // and not on closing.
    QCOMPARE(IniFile(dir.path()).readInteger("frmItemInOut", "Col13", -1), 60);
}

void TstItemInOut::cellHints()
{
    auto &d = t->db();
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('01', '总仓'), ('02', '分仓')");
    // In pieces, 24 and 6. After the unit is changed to boxes further down, the hint has to divide
    // by 12 and show 2.00 and 0.50.
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('01', 'C1', 24), ('02', 'C1', 6)");
    test::seedExec(d, "Insert Into StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice) Values ('C1', '01', 0.5), ('C1', '02', 0.5)");
    auto w = openBill("A");
    w->EditButtonClick();
    QVERIFY(type(*w, 0, W::ColItemNo, "C1"));
    w->AGrid->moveToCell(0, W::ColUnit);
    QCOMPARE(w->TipLabel->text(), QString("主副单位之间的换算关系为【12个=1盒】"));
    w->AGrid->moveToCell(0, W::ColQuantity);
    QCOMPARE(w->TipLabel->text(), QString("当前库存数量为【01库=24.00个；02库=6.00个；】"));
    w->AGrid->moveToCell(0, W::ColUnitPrice);
    // No receipts or sales are seeded, so the latest prices are 0.00. The average comes from the
    // stock prices, 0.50 in both warehouses.
    QCOMPARE(w->TipLabel->text(), QString("当前商品价格信息为【最近进价=0.00;最近售价=0.00;平均单价=0.50;】"));
    // Changes the unit without going through the switch. The hint is worked out from the unit in
    // the line when the cursor enters the cell, so moving to the quantity is needed to refresh it.
    w->AGrid->setText(0, W::ColUnit, "盒");
    w->AGrid->moveToCell(0, W::ColQuantity);
    QCOMPARE(w->TipLabel->text(), QString("当前库存数量为【01库=2.00盒;02库=0.50盒;】"));
    w->AGrid->moveToCell(0, W::ColNote);
    QCOMPARE(w->TipLabel->text(), W::defaultHint());
    // Changed while the window is open: the setting is read on entering the cell, and the price
    // hint gives way to the default text.
    login().ShowAppPrice = true;
    w->AGrid->moveToCell(0, W::ColUnitPrice);
    QCOMPARE(w->TipLabel->text(), W::defaultHint());
    // No stock at all.
    QVERIFY(type(*w, 1, W::ColItemNo, "C2"));
    w->AGrid->moveToCell(1, W::ColQuantity);
    QCOMPARE(w->TipLabel->text(), QString("当前库存数量为【0】"));
}

void TstItemInOut::printOpensTheManagerOnTheShippedTemplate()
{
    // The template comes with the new database; the test seeds none itself.
    const QByteArray xml =
        t->db().scalar("Select ReportFileName From ReportTable Where ReportType = '商品拆组单'").toByteArray();
    QVERIFY(!xml.isEmpty());
    const report::ReportTemplate tpl = report::ReportTemplate::fromXml(xml);
    QCOMPARE(tpl.autoLayout, report::AutoLayout::None);
    QVERIFY(tpl.bandIndex(report::BandType::Detail) >= 0);
    for (const QString field : {"ItemInOutNo", "ItemName", "ItemInOutQuantity", "ItemInOutPrice"})
        QVERIFY2(QString::fromUtf8(xml).contains("[" + field + "]"), qPrintable(field));
    // Every field the template names is a column of the print view.
    const QStringList cols = t->db().columns("RItemInOut");
    // Takes the names in square brackets out of the template text. PAGE and PAGECOUNT are skipped
    // because they are not columns of the view; a misspelt field would fail the comparison with
    // the column list.
    QRegularExpression ref("\\[([A-Za-z][A-Za-z0-9]*)\\]");
    for (auto it = ref.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
        const QString f = it.next().captured(1);
        if (f == "PAGE" || f == "PAGECOUNT")
            continue;
        QVERIFY2(cols.contains(f, Qt::CaseInsensitive), qPrintable(f));
    }

    // A stored bill is needed, since the print button is off while there is none.
    test::seedExec(t->db(), "Insert Into ItemInOutMasterTable (ItemInOutNo, ItemInOutDate, ItemInOutUnit, ItemInOutWorkUser) "
                 "Values ('A', '2029-01-01', '套', 'T01')");
    test::seedExec(t->db(), "Insert Into ItemInOutDetailTable Values ('A', 1, 'C1', '个', 4, 0.35, 1.4, ''), "
                 "('A', 2, 'C2', '块', 2, 10, 20, '')");
    auto w = openBill("A");
    // The preview renders the shipped template over the bill's rows.
    QStringList texts;
    // Takes the output in place of a printer and collects the texts of the first page. The engine
    // pointer is tested because the hook can be called without one.
    report::setReportOutputHook([&](report::ReportAction, report::ReportEngine *e, report::TFrmReportDesigner *,
                                    const report::PrinterSettings &) {
        if (e) {
            for (const report::PageText &p : e->pageTexts(0))
                texts << p.text;
            const QString shot = qEnvironmentVariable("KELVO_SHOT_DIR");
            if (!shot.isEmpty())
                e->exportImages(shot + "/iteminout_print.png", "PNG", 80);
        }
        return true;
    });
    // The dialog is modal and PrintButtonClick returns only after it closes, so the checks on it
    // have to be registered beforehand.
    test::DialogDriver driver;
    bool seen = false;
    driver.onDialog([&](QDialog *d) {
        auto *m = qobject_cast<report::TFrmReportSelect *>(d);
        QVERIFY(m);
        QCOMPARE(m->ReportType, QString("商品拆组单"));
        QCOMPARE(m->EditFlag, 1);
        QCOMPARE(m->TableName, QString("RItemInOut"));
        QCOMPARE(m->AppFieldName, QString("ItemInOutNo"));
        QCOMPARE(m->AppNo, QString("A"));
        QCOMPARE(m->SortField, QString("ItemInOutNo,Itm"));
        QVERIFY(m->ListBox1->count() >= 1);
        m->ListBox1->setCurrentRow(0);
        m->SpeedButton1Click();
        // Reached only if every comparison above passed, since a failed one leaves the lambda
        // early. The QVERIFY on seen then fails the test as well.
        seen = true;
        d->reject();
    });
    w->PrintButtonClick();
    // The hook refers to locals of this test and has to be taken off before they go.
    report::setReportOutputHook({});
    QVERIFY(driver.done());
    QVERIFY(seen);
    // Each text has to match a whole piece of the page, not a part of one. The total is 4 x 0.35 +
    // 2 x 10 = 21.40.
    for (const QString text : {"商品拆组单", "商品编号：A", "商品名称：组合柜", "螺丝", "木板", "21.40", "制单人：测试员"})
        QVERIFY2(texts.contains(text), qPrintable(text + " in " + texts.join(" / ")));
}

void TstItemInOut::nearPrice()
{
    auto &d = t->db();
    // I3 is the newest receipt but lacks the audited status of the other two, so its 9.99 must not
    // be picked. I2 is priced by the box, which brings the conversion into play.
    test::seedExec(d, "Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, CreateTime) Values "
           "('I1', '2030-01-02', '已审核', '2030-01-02 08:00:00'), ('I2', '2030-01-05', '已审核', '2030-01-05 08:00:00'), "
           "('I3', '2030-01-09', '', '2030-01-09 08:00:00')");
    test::seedExec(d, "Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice) Values "
           "('I1', 1, 'C1', '个', 10, 0.40), ('I2', 1, 'C1', '盒', 1, 6.00), ('I3', 1, 'C1', '个', 1, 9.99)");
    // Both sales fall on the same day; the creation time has to decide, which makes 0.90 from S2
    // the latest price.
    test::seedExec(d, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesStatus, CreateTime) Values "
           "('S1', '2030-01-03', '已审核', '2030-01-03 08:00:00'), ('S2', '2030-01-03', '已审核', '2030-01-03 09:00:00')");
    test::seedExec(d, "Insert Into SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice) Values "
           "('S1', 1, 'C1', '个', 1, 0.80), ('S2', 1, 'C1', '个', 1, 0.90)");
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('01', 'C1', 30), ('02', 'C1', 10)");
    test::seedExec(d, "Insert Into StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice) Values ('C1', '01', 0.4), ('C1', '02', 0.8)");

    const auto main = db::proc::GetNearPrice(d, "C1", "个");
    QVERIFY(main);
    QCOMPARE(main->InPrice, 0.5);    // latest audited receipt: 6.00 a box of 12
    QCOMPARE(main->OutPrice, 0.9);   // the later of two on one day
    QCOMPARE(main->AreaPrice, 0.5);  // (30 x 0.4 + 10 x 0.8) / 40
    // The item number is given in lower case and must still be found. By the box the prices are 12
    // times those by the piece: 0.50 gives 6.00 and 0.90 gives 10.80.
    const auto box = db::proc::GetNearPrice(d, "c1", "盒");
    QVERIFY(box);
    QCOMPARE(box->InPrice, 6.0);
    QCOMPARE(box->OutPrice, 0.9 * 12);
    QCOMPARE(box->AreaPrice, 6.0);
    // An item without receipts, sales or stock still gives a result with zero prices. No result at
    // all is kept for an unknown item or a unit the item does not have, as checked next.
    const auto none = db::proc::GetNearPrice(d, "C2", "块");
    QVERIFY(none);
    QCOMPARE(none->InPrice + none->OutPrice + none->AreaPrice, 0.0);
    QVERIFY(!db::proc::GetNearPrice(d, "C1", "箱"));
    QVERIFY(!db::proc::GetNearPrice(d, "NOPE", "个"));
    QVERIFY(!db::proc::GetNearPrice(d, "C3", ""));
}

KELVO_TEST_MAIN(TstItemInOut)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_iteminout.moc"
