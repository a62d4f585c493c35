// KELVO_DB_TEST
// Items: the type dialog and type delete, automatic item numbers, the item
// list (rights, tree and stopped items, searches, price grid), the item
// delete with its usage probes and stock test, the item editor (checks,
// picture, quick add, row version) and the price-policy editor.

#include "core/appcontext.h"
#include "platform/session.h"
#include "core/masterrows.h"
#include "db/procedures.h"
#include "fixtures.h"
#include "masterdata/frmedititem.h"
#include "masterdata/frmeditprice.h"
#include "masterdata/frmitem.h"
#include "masterdata/frmitemtype.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/reportdata.h"
#include "report/reportengine.h"
#include "report/reporttemplate.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;

namespace {

// The text both editors give when the stored row no longer matches the one they loaded. The price
// editor shows it as it stands; the item editor puts it inside its longer error message, so
// itemChangedMeanwhile fills it in with arg() and priceChangedMeanwhileAndDelete compares it
// directly.
const QString kChanged = QStringLiteral("资料已被其他用户修改，请重新读取。");

// The data init() gives each test. Later tests rely on its counts and its order: the unfiltered
// list has four rows, 010001, 010002, 01010001, 020001, so row 3 is 020001. Adding or reordering
// items here shifts those row numbers and the expected lists.
void fixture(db::Database &d)
{
    // The types are emptied first so that the tree is exactly these four rows: the root 000000,
    // below it 01 and 02, and 0101 below 01. The cycle and sub-type checks need that three-level
    // chain.
    test::seedExec(d, "Delete From ItemTypeTable");
    test::seedExec(d, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values "
           "('000000', '所有商品', ''), ('01', '五金', '000000'), ('0101', '螺丝', '01'), ('02', '电器', '000000')");
    // Each item has a part to play. 010001 buys in its main unit 个 and sells in its secondary unit
    // 盒, which the price editor must follow. 010002 is stopped, and its name contains the other's
    // name 扳手. 01010001 sits in a sub-type of 01. 020001 has a single unit.
    test::seedExec(d, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemQuick, ItemUnit, ItemUnit1, ItemUnitRelation, "
           "ItemStockinUnit, ItemSalesUnit, EnabledFlag) Values "
           "('01', '010001', '扳手', 'BS', '个', '盒', 10, '主单位', '副单位', '正常'), "
           "('01', '010002', '旧扳手', 'JBS', '个', '个', 1, '主单位', '主单位', '停用'), "
           "('0101', '01010001', '螺丝钉', 'LSD', '个', '箱', 100, '副单位', '主单位', '正常'), "
           "('02', '020001', '电钻', 'DZ', '台', '台', 1, '主单位', '主单位', '正常')");
    test::seedExec(d, "Delete From CustomerGradeTable");
    test::seedExec(d, "Insert Into CustomerGradeTable (CustomerGrade) Values ('一般客户'), ('一般厂商'), ('批发')");
    // The partners differ in kind and state: C01 is customer and supplier at once and has the
    // grade 批发, C02 is a customer without a grade, S01 a supplier, S02 a stopped supplier. Lookups
    // and price searches in the tests turn on these differences.
    test::seedExec(d, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerQuick, CustomerType, CustomerGrade, EnabledFlag) "
           "Values ('C01', '甲商行', 'JSH', '客户/厂商', '批发', '正常'), ('C02', '乙公司', 'YGS', '客户', '', '正常'), "
           "('S01', '丙工厂', 'BGC', '厂商', '', '正常'), ('S02', '停供厂', 'TGC', '厂商', '', '停用')");
}

// Reads one field from the top row to the bottom one. Comparing the result with a list therefore
// checks the order of the rows as well as which rows are shown.
QStringList column(ui::DataGrid *g, const QString &field)
{
    QStringList out;
    for (int i = 0; i < g->rowCount(); ++i)
        out << g->value(i, field).toString();
    return out;
}

// Writes a small one-coloured picture and hands the path back, so that a call can stand where a
// file name is needed. The encoding follows the format argument, not the ending of the path.
QString writeImage(const QString &path, const char *format)
{
    QImage img(40, 30, QImage::Format_RGB32);
    // A QImage built from a size has uninitialised pixels, so it is filled before it is saved.
    img.fill(Qt::darkCyan);
    img.save(path, format);
    return path;
}

}  // namespace

// Qt Test runs the private slots as tests and calls init() and cleanup() around each one, for
// data-driven tests around each row. A slot ending in _data supplies the rows for the slot of the
// same name. No test may therefore count on what an earlier test or row stored.
class TstItems : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typeDialog_data();
    void typeDialog();
    void typeDelete_data();
    void typeDelete();
    void autoNumber_data();
    void autoNumber();
    void autoNumberInEditor();

    void rightsOffAndMenuEntry();
    void treeStoppedSearchAndSettings();
    void priceGridHidesPurchaseForShowInPrice();
    void itemDeleteProbes_data();
    void itemDeleteProbes();
    void itemDeleteStock();

    void editorChecks_data();
    void editorChecks();
    void editorAddModifyAndPicture();
    void pictureFiles();
    void quickAddWithoutList();
    void itemChangedMeanwhile();

    void priceEditorPoliciesAndGetPrice();
    void priceChangedMeanwhileAndDelete();
    void shippedTemplates();

private:
    // Declared before user, which is built on this database: members are destroyed in reverse
    // order, so the user goes first. cleanup() keeps the same order by hand.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    // One directory for the whole test run, unlike the database, which is new for each test. Files
    // written here stay until the test object is destroyed unless a test or cleanup() removes
    // them.
    QTemporaryDir dir;
    // With no arguments the user gets full rights on both forms and the three item-type flags.
    // Tests that need less call it again in mid-test, with FormRights{} for no grant at all.
    void logIn(const FormRights &item = FormRights::all(), const FormRights &price = FormRights::all(),
               const QStringList &flags = {"AddItemType", "EditItemType", "DeleteItemType"});
};

// The order matters: the database must exist before it is installed and filled, and logIn()
// creates its user in that database.
void TstItems::init()
{
    t = std::make_unique<test::TestDatabase>();
    // Some forms, such as TFrmItemType in typeDialog, are built without a database argument.
    // Installing the test database as the application's own lets them work on the same data that
    // the checks read through t->db().
    t->installAsAppDb();
    fixture(t->db());
    logIn();
}

void TstItems::cleanup()
{
    user.reset();
    t.reset();
    // The directory outlives the single test, so an ini file left in it could carry a check box or
    // search field into the next one. rightsOffAndMenuEntry expects both at their defaults.
    QFile::remove(dir.filePath("kelvojxc.ini"));
}

// Replaces the current user. Grants and flags are given before logIn() runs, and a right that is
// none adds no row, which is a different case from a row with everything switched off. Forms
// already open stay open across the change.
void TstItems::logIn(const FormRights &item, const FormRights &price, const QStringList &flags)
{
    // The old user is released before the new one is made, because both carry the name T01 in the
    // same database.
    user.reset();
    user = std::make_unique<test::TestUser>(t->db(), "T01");
    if (!item.isNone())
        user->grant("FrmItem", item);
    if (!price.isNone())
        user->grant("FrmPrice", price);
    user->allow(flags).logIn();
    // QTemporaryDir::path() has no closing slash, so one is added for code that appends a file
    // name directly. Two decimals for unit prices are the reason the price editor test expects 50
    // to be shown as 50.00.
    login().ExePath = dir.path() + "/";
    login().UnitPriceDecimals = 2;
    login().QuantityDecimals = 2;
}

// ---------------------------------------------------------------- types

void TstItems::typeDialog_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("current");  // Tag 2: the type; Tag 1: the preset parent
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");   // typed into the parent field; "-" leaves it
    QTest::addColumn<QString>("message");  // empty: saved
    // Compared only when the save is accepted. For a refused row typeDialog() returns earlier,
    // having checked instead that the whole table is unchanged.
    QTest::addColumn<QString>("storedParent");
    // Number and parent are both empty here, so they count as equal and that message comes before
    // the one for empty fields. The order of the checks decides which text the user sees.
    QTest::newRow("empty number, no parent") << 1 << "" << "" << "名" << "-" << "类别编号不可同上级类别编号相同！" << "";
    QTest::newRow("number equals preset parent") << 1 << "01" << "01" << "名" << "-" << "类别编号不可同上级类别编号相同！" << "";
    QTest::newRow("empty name") << 1 << "01" << "03" << " " << "-" << "商品类别或类别名称不可为空，请您重新录入。" << "";
    QTest::newRow("duplicate") << 1 << "" << "02" << "重复" << "-" << "编号为【02】的商品类别已存在于类别主档中！" << "";
    QTest::newRow("new under preset") << 1 << "01" << "0102" << "螺母" << "-" << "" << "01";
    // The typed text matches no type, so the field holds no record at all. The preset 01 does not
    // come back: the new type 09 is stored with an empty parent.
    QTest::newRow("unknown parent makes top level") << 1 << "01" << "09" << "杂项" << "nope" << "" << "";
    // 0101 already has 01 as its parent. Putting 01 below 0101 would close a ring, 01 to 0101 and
    // back to 01, and cut both off from the root, so the dialog must look at the types below and
    // not just at the type itself.
    QTest::newRow("parent is own child") << 2 << "01" << "01" << "五金" << "0101" << "上级类别不可为当前类别或其下级类别！" << "000000";
    QTest::newRow("parent is itself") << 2 << "01" << "01" << "五金" << "01" << "类别编号不可同上级类别编号相同！" << "000000";
    QTest::newRow("modify name and parent") << 2 << "0101" << "0101" << "螺丝类" << "02" << "" << "02";
    QTest::newRow("modify empty name") << 2 << "0101" << "0101" << "" << "-" << "类别名称不可为空，请您重新录入。" << "01";
}

// Runs one row through the dialog as a user would and then takes one of two paths: a refusal must
// give the expected message and leave the table as it was, a save must give no message and store
// name and parent.
void TstItems::typeDialog()
{
    QFETCH(int, tag);
    QFETCH(QString, current);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, message);
    QFETCH(QString, storedParent);
    // Collects the message boxes so that a test can read their texts and choose the answers
    // without anybody at the screen. It is created before the form does anything that could raise
    // one.
    ui::MessageRecorder rec;
    const QStringList before = test::tableRows(t->db(), "ItemTypeTable");
    TFrmItemType dlg;
    dlg.Tag = tag;
    if (tag == 1)
        dlg.ParentPreset = current;
    else
        dlg.CurrentTypeNo = current;
    dlg.show();
    // The number is the key of the type, so it can be typed for a new one and is locked for an
    // existing one.
    QCOMPARE(dlg.Edit1->isEnabled(), tag == 1);
    if (tag == 1)
        dlg.Edit1->setText(number);
    dlg.Edit2->setText(name);
    // A lookup field is worked as a user does it: enter, type, leave. Leaving is the step that
    // turns the text into a record, as autoNumberInEditor shows, where a typed 01 becomes 五金. The
    // value "-" skips the field and so keeps the parent the dialog opened with.
    if (parent != "-") {
        dlg.edt_Dept->enter();
        dlg.edt_Dept->setText(parent);
        dlg.edt_Dept->leave();
    }
    dlg.BitBtn1->click();
    if (!message.isEmpty()) {
        QCOMPARE(rec.last(), message);
        QCOMPARE(test::tableRows(t->db(), "ItemTypeTable"), before);
        return;
    }
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    QCOMPARE(t->db().scalar("Select ItemTypeName From ItemTypeTable Where ItemTypeNo=:A1", {{"A1", number}}).toString(), name);
    QCOMPARE(t->db().scalar("Select ItemTypeParent From ItemTypeTable Where ItemTypeNo=:A1", {{"A1", number}}).toString(),
             storedParent);
    if (tag == 1) {
        // The dialog stays open; the same number again is a duplicate.
        QVERIFY(dlg.isVisible());
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QString("编号为【%1】的商品类别已存在于类别主档中！").arg(number));
    }
}

// The rows also fix the order of the checks. Type 01 has a sub-type and items of its own, and must
// be refused for the sub-type; 0101 has no sub-type, so it gets as far as the item check.
void TstItems::typeDelete_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("none selected") << "" << "您没有选中任何商品类别资料，无法进行删除作业。" << false;
    QTest::newRow("has sub-type") << "01" << "当前商品类别下仍有子类别存在，您无法进行删除作业。" << false;
    QTest::newRow("has items") << "0101" << "当前商品类别下仍有商品资料存在，您无法进行删除作业。" << false;
    QTest::newRow("leaf without items") << "03" << "您确定要删除此商品类别资料吗？" << true;
}

void TstItems::typeDelete()
{
    QFETCH(QString, type);
    QFETCH(QString, message);
    QFETCH(bool, deleted);
    // None of the fixture's types can be deleted except by way of the items below them, so a leaf
    // without items is added for the accepted row.
    test::seedExec(t->db(), "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values ('03', '空类', '000000')");
    const int before = t->db().scalar("Select Count(*) From ItemTypeTable").toInt();
    ui::MessageRecorder rec;
    QCOMPARE(deleteItemType(t->db(), type, nullptr), deleted);
    // For the accepted row the last message is the question itself: the recorder confirms unless
    // told otherwise, and a successful delete says nothing more.
    QCOMPARE(rec.last(), message);
    // With type 03 added there are five types, so four must remain after the delete and five after
    // a refusal. The count shows that nothing else went with it.
    QCOMPARE(t->db().scalar("Select Count(*) From ItemTypeTable").toInt(), before - (deleted ? 1 : 0));
    QVERIFY(!deleted || !t->db().scalar("Select 1 From ItemTypeTable Where ItemTypeNo='03'").isValid());
}

// ---------------------------------------------------------------- numbers

void TstItems::autoNumber_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("items");  // "type:number"
    QTest::addColumn<QString>("proposal");   // empty: refused
    QStringList many;
    // Builds X1:X10001 to X1:X10041, the number padded to four digits. The highest is 0041, so the
    // next proposal is X10042.
    for (int i = 1; i <= 41; ++i)
        many << QString("X1:X1%1").arg(i, 4, 10, QChar('0'));
    QTest::newRow("41 items") << "X1" << many << "X10042";
    QTest::newRow("no items") << "X1" << QStringList{} << "X10001";
    // A number counts when it is the type followed by exactly four digits. 110001 starts with 1
    // too, but five digits follow, so it belongs to sub-type 11. What counts is 10001 to 10003,
    // which gives 10004.
    QTest::newRow("sub-type 11 not counted") << "1"
                                             << QStringList{"1:10001", "1:10002", "1:10003", "11:110001", "11:110002"}
                                             << "10004";
    // After the A comes B0001, which is not four digits, so the item is passed over and type A
    // starts at A0001.
    QTest::newRow("sub-type AB0001") << "A" << QStringList{"AB:AB0001"} << "A0001";
    // None of the three has four digits after X1: letters in the first, five digits in the second,
    // one digit in the third. Numbering therefore starts at 0001.
    QTest::newRow("other shapes ignored") << "X1" << QStringList{"X1:X1ABCD", "X1:X100001", "X1:X12"} << "X10001";
    // The proposal follows the highest number and does not go back to fill gaps. After 9999 there
    // is no four-digit number left, so it is refused although 0001 to 9998 are free.
    QTest::newRow("9999 used up") << "X1" << QStringList{"X1:X19999"} << "";
    // A number is free in the whole table, not only in its type.
    QTest::newRow("held by another type") << "X1" << QStringList{"X1:X10001", "Y9:X10002", "Y9:X1ZZZZ"} << "X10003";
}

// Calls ProposeItemNo() on its own, without the editor. An empty result and the error text go
// together: a proposal must leave the error empty, a refusal must fill it.
void TstItems::autoNumber()
{
    QFETCH(QString, type);
    QFETCH(QStringList, items);
    QFETCH(QString, proposal);
    // Each entry is split at the colon: X1:X10007 becomes type X1 and number X10007. Type and
    // number are separate so that a row can place a number in a type it does not begin with.
    for (const QString &i : items)
        test::seedExec(t->db(), "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName) Values (:A1, :A2, 'x')",
                     {{"A1", i.section(':', 0, 0)}, {"A2", i.section(':', 1)}});
    QString error;
    QCOMPARE(ProposeItemNo(t->db(), type, &error), proposal);
    QCOMPARE(error, proposal.isEmpty() ? QString("获取商品编码时出现错误，请检查商品编码是否有误！") : QString());
}

void TstItems::autoNumberInEditor()
{
    ui::MessageRecorder rec;
    TFrmEditItem ed(nullptr, &t->db());
    ed.Tag = 1;
    ed.show();
    // The type is still empty, and without it there is no prefix to number from, so the button
    // must refuse instead of proposing a bare 0001.
    ed.btn2->click();
    QCOMPARE(rec.last(), QString("商品类别为空，无法自动获取编码！"));
    ed.Edit1->enter();
    ed.Edit1->setText("01");
    ed.Edit1->leave();
    QCOMPARE(ed.Edit1->text(), QString("五金"));
    ed.btn2->click();
    // Type 01 holds 010001 and 010002, and the stopped 010002 counts as well, since its number is
    // taken. 01010001 has six digits after 01 and is left out, so the next number is 010003.
    QCOMPARE(ed.Edit3->text(), QString("010003"));
    test::seedExec(t->db(), "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName) Values ('01', '019999', 'x')");
    ed.btn2->click();
    QCOMPARE(rec.last(), QString("获取商品编码时出现错误，请检查商品编码是否有误！"));
    QCOMPARE(ed.Edit3->text(), QString("010003"));  // left as it was
}

// ---------------------------------------------------------------- list

void TstItems::rightsOffAndMenuEntry()
{
    // Replaces the full rights from init() with none before the list is built, so the list opens
    // under the restricted user.
    logIn(FormRights{}, FormRights{}, {});
    TFrmItem l(nullptr, &t->db());
    // The list lives on the stack. With this attribute set, closing it would make Qt delete an
    // object that was not allocated with new, so each test that builds a list this way switches it
    // off.
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    for (QAction *a : {l.AddButton, l.EditButton, l.DeleteButton, l.ExportButton, l.PrintButton, l.dxBarButton1,
                       l.dxBarButton6, l.AddMenu, l.DeleteMenu, l.N4, l.N5, l.N6, l.DeptAddButton, l.DeptEditButton,
                       l.DeptDeleteButton, l.N1})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(l.DetailPanel->isHidden());  // no FrmPrice row: no price grid
    QCOMPARE(l.windowTitle(), QString("商品基本资料维护"));
    QCOMPARE(l.DBGridEh1->rowCount(), 4);  // all items, stopped ones too
    QCOMPARE(l.ComboBox1->currentText(), QString("速记编码"));
    // The box is ticked although the stopped item is showing: its filter first takes effect when a
    // tree node is selected or a search is run, as treeStoppedSearchAndSettings shows.
    QVERIFY(l.CheckBox1->isChecked());

    // The menu entry's form name opens this list.
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("FrmItem");
    QVERIFY(info);
    QCOMPARE(info->className, QString("TFrmItem"));
    // The widget is created without a parent, so nothing else would delete it; the unique_ptr
    // takes it over.
    std::unique_ptr<QWidget> w(info->create(nullptr));
    QVERIFY(qobject_cast<TFrmItem *>(w.get()));

    logIn();
    TFrmItem all(nullptr, &t->db());
    all.setAttribute(Qt::WA_DeleteOnClose, false);
    all.show();
    QVERIFY(all.AddButton->isEnabled() && all.N4->isEnabled() && all.N5->isEnabled() && all.N6->isEnabled());
    QVERIFY(all.dxBarButton6->isEnabled() && all.DeptAddButton->isEnabled());
    QVERIFY(!all.DetailPanel->isHidden());
}

void TstItems::treeStoppedSearchAndSettings()
{
    // The one policy with a partner's own item number. The number holds % and _, which SQL LIKE
    // reads as wildcards, and a search for that part of it must still find the item.
    test::seedExec(t->db(), "Insert Into PriceTable (ItemNo, PriceType, ItemUnit, UnitPrice, CustomerItemNo, StartDate) Values "
                 "('020001', '售价', '台', 5, 'AB-50%_1', '2030-01-01 00:00:00')");
    {
        TFrmItem l(nullptr, &t->db());
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        QVERIFY(l.TreeView1->selectKey("000000"));
        QCOMPARE(column(l.DBGridEh1, "ItemNo"), (QStringList{"010001", "01010001", "020001"}));  // stopped hidden
        l.CheckBox1->setChecked(false);
        // A node also shows the items of the types below it: 01 has two items itself and gets
        // 01010001 from 0101. With the box cleared the stopped 010002 is among them.
        QVERIFY(l.TreeView1->selectKey("01"));
        QCOMPARE(column(l.DBGridEh1, "ItemNo"), (QStringList{"010001", "010002", "01010001"}));
        QVERIFY(l.TreeView1->selectKey("0101"));
        QCOMPARE(column(l.DBGridEh1, "ItemNo"), (QStringList{"01010001"}));
        // A search covers every type; 对方货号 looks in the price policies.
        l.ComboBox1->setCurrentIndex(14);
        l.Edit1->setText("50%_");
        l.SpeedButton1->click();
        QCOMPARE(column(l.DBGridEh1, "ItemNo"), (QStringList{"020001"}));
        l.Edit1->setText("50%x");
        l.SpeedButton1->click();
        QCOMPARE(l.StatusPanel->text(), QString("没有任何资料！"));
        // Index 5 is the item name, as the last check of this test confirms. 旧扳手 contains 扳手 too,
        // so only the ticked box keeps the stopped 010002 out. The tree still stands on 0101, yet
        // 010001 is found.
        l.ComboBox1->setCurrentIndex(5);
        l.Edit1->setText("扳手");
        l.CheckBox1->setChecked(true);
        l.SpeedButton1->click();
        QCOMPARE(column(l.DBGridEh1, "ItemNo"), (QStringList{"010001"}));
        // The box is ticked by default, so it is cleared before closing; otherwise the second list
        // could not show that the setting was stored. The inner block ends the first list before
        // the second one is built.
        l.CheckBox1->setChecked(false);
        l.close();
    }
    // The check box and the search field come back.
    TFrmItem again(nullptr, &t->db());
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    QVERIFY(!again.CheckBox1->isChecked());
    QCOMPARE(again.ComboBox1->currentText(), QString("商品名称"));
}

void TstItems::priceGridHidesPurchaseForShowInPrice()
{
    // 010001 gets a purchase and a sales price, 020001 a sales price. One item shows whether
    // purchase rows are hidden, the other whether the price grid follows the item list.
    test::seedExec(t->db(), "Insert Into PriceTable (ItemNo, PriceType, ItemUnit, UnitPrice, StartDate, PriceWorkDate) Values "
                 "('010001', '进价', '个', 3, '2030-01-01 00:00:00', '2030-01-01'), "
                 "('010001', '售价', '个', 5, '2030-01-01 00:00:00', '2030-01-02'), "
                 "('020001', '售价', '台', 9, '2030-01-01 00:00:00', '2030-01-02')");
    {
        TFrmItem l(nullptr, &t->db());
        l.setAttribute(Qt::WA_DeleteOnClose, false);
        l.show();
        QCOMPARE(column(l.dbgrdh1, "PriceType"), (QStringList{"进价", "售价"}));  // follows the first item
        l.DBGridEh1->setCurrentRow(3);
        QCOMPARE(column(l.dbgrdh1, "UnitPrice"), (QStringList{"9"}));
        // A negative index means that the grid has no such column, so the internal field is not
        // offered to the user in either grid.
        QVERIFY(l.dbgrdh1->columnIndex("UserEditFlag") < 0);
        QVERIFY(l.DBGridEh1->columnIndex("UserEditFlag") < 0);
    }
    // Holding this flag takes something away: the purchase rows disappear and the sales rows stay.
    // The price editor obeys the same flag and refuses to save a purchase policy.
    logIn(FormRights::all(), FormRights::all(), {"ShowInPrice"});
    TFrmItem l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QCOMPARE(column(l.dbgrdh1, "PriceType"), (QStringList{"售价"}));
}

// The rows come from the same list of usage sites that the program provides, so a site added there
// gets its own test row without any change here. Rows are named after the table to show which
// probe failed.
void TstItems::itemDeleteProbes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("label");
    for (const masters::UsageSite &p : masters::masterUsageSites(masters::Master::Item))
        QTest::newRow(qPrintable(p.table)) << p.table << p.column << p.label;
}

void TstItems::itemDeleteProbes()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, label);
    // The data rows follow the list, so a site dropped from it would just mean one test row fewer.
    // The fixed count makes such a change fail until somebody confirms it here.
    QCOMPARE(masters::masterUsageSites(masters::Master::Item).size(), 17);
    // Table and column names cannot be bound as SQL parameters, so they are put into the text. One
    // row with nothing but the item number must be enough to block the delete.
    test::seedExec(t->db(), QString("Insert Into %1 (%2) Values ('010001')").arg(table, column));
    ui::MessageRecorder rec;
    TFrmItem l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("当前商品资料仍存在于%1,您无法进行删除作业!").arg(label));
    QVERIFY(t->db().scalar("Select 1 From ItemTable Where ItemNo='010001'").isValid());
}

void TstItems::itemDeleteStock()
{
    auto &d = t->db();
    // Any quantity other than zero blocks the delete, a negative one as well: 010001 has 0 in W1
    // and -1 in W2 and is refused. 020001 has a stock row with 0, which does not count as use.
    test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', '010001', 0), ('W2', '010001', -1), "
           "('W1', '020001', 0)");
    // These rows do not block a delete either. They belong to the item and must go with it, as the
    // counts at the end check.
    test::seedExec(d, "Insert Into StockinUnitPriceTable (ItemNo) Values ('010001'), ('020001')");
    ui::MessageRecorder rec;
    TFrmItem l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("当前商品资料仍有交易资料存在,您无法进行删除作业!"));
    l.DBGridEh1->setCurrentRow(3);
    QCOMPARE(l.DBGridEh1->currentValue("ItemNo").toString(), QString("020001"));
    // The answer holds for the next question only. The first attempt is cancelled and keeps all
    // four rows; the second, with no answer set, is confirmed and removes the item.
    rec.answer(false);
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("您确定要删除此条记录吗？"));
    QCOMPARE(l.DBGridEh1->rowCount(), 4);
    l.DeleteButton->trigger();
    QCOMPARE(l.DBGridEh1->rowCount(), 3);
    QVERIFY(!d.scalar("Select 1 From ItemTable Where ItemNo='020001'").isValid());
    QCOMPARE(d.scalar("Select Count(*) From StocksTable Where ItemNo='020001'").toInt(), 0);
    QCOMPARE(d.scalar("Select Count(*) From StockinUnitPriceTable Where ItemNo='020001'").toInt(), 0);
    // Both stock rows of the other item must still be there, which shows that the clearing up is
    // limited to the deleted number.
    QCOMPARE(d.scalar("Select Count(*) From StocksTable Where ItemNo='010001'").toInt(), 2);
}

// ---------------------------------------------------------------- editor

void TstItems::editorChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("unit1");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("message");
    // The object name of the field that must have the focus after the refusal, so that the user
    // can correct the entry at once.
    QTest::addColumn<QString>("focus");
    QTest::newRow("type") << "" << "X1" << "名" << "个" << "个" << "1" << "商品类别不可为空！" << "Edit1";
    // A single space counts as empty, here as for the name and the secondary unit below. Each row
    // breaks one rule and fills the other fields validly, so the message can come from that rule
    // alone.
    QTest::newRow("number") << "01" << " " << "名" << "个" << "个" << "1" << "商品编号不可为空，请您重新录入。" << "Edit3";
    QTest::newRow("name") << "01" << "X1" << " " << "个" << "个" << "1" << "商品名称不可为空，请您重新录入。" << "Edit4";
    QTest::newRow("main unit") << "01" << "X1" << "名" << "" << "个" << "1" << "主单位不可为空！" << "ComboBox2";
    QTest::newRow("secondary unit") << "01" << "X1" << "名" << "个" << " " << "1" << "副单位不可为空！" << "ComboBox8";
    QTest::newRow("relation 0") << "01" << "X1" << "名" << "个" << "盒" << "0" << "换算关系不可小于或等于零！" << "edt_UnitRelation";
    QTest::newRow("relation -2") << "01" << "X1" << "名" << "个" << "盒" << "-2" << "换算关系不可小于或等于零！" << "edt_UnitRelation";
    // The blanks around the number are removed before the search for duplicates. Compared as
    // typed, " 010001 " would look like a new number.
    QTest::newRow("duplicate") << "01" << " 010001 " << "名" << "个" << "个" << "1"
                               << "当前商品编号已存在，商品编号不可重复，请您重新录入。" << "Edit3";
}

void TstItems::editorChecks()
{
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, unit1);
    QFETCH(QString, relation);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ui::MessageRecorder rec;
    const QStringList before = test::tableRows(t->db(), "ItemTable");
    TFrmEditItem ed(nullptr, &t->db());
    ed.Tag = 1;
    ed.ItemTypeNo = type;
    ed.show();
    ed.activateWindow();
    // The field shows the name of the type and keeps its number in Hint(), so the preset is
    // checked there and not in the text.
    QCOMPARE(ed.Edit1->Hint(), type);
    ed.Edit3->setText(number);
    ed.Edit4->setText(name);
    ed.ComboBox2->setEditText(unit);
    ed.ComboBox8->setEditText(unit1);
    ed.edt_UnitRelation->setText(relation);
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), message);
    // When no window is active, as can happen on a machine without a real desktop, focusWidget()
    // is null. The expected name is then compared with itself and the focus check is passed over.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : focus, focus);
    QCOMPARE(test::tableRows(t->db(), "ItemTable"), before);
}

void TstItems::editorAddModifyAndPicture()
{
    // Set for this test and switched off at its end, because logIn() does not touch it itself. It
    // decides what ends up in ItemDefine1 below.
    login().DefinePrice = true;
    ui::MessageRecorder rec;
    TFrmItem l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(l.TreeView1->selectKey("02"));
    const QString png = writeImage(dir.filePath("p.png"), "PNG");
    bool ran = false;
    // The add action opens a modal dialog and returns when that is closed. The timer fires inside
    // the dialog's event loop, so the lambda can work the dialog and must close it. A failed
    // QVERIFY only leaves the lambda; ran tells the outer function that the dialog was reached.
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditItem *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QVERIFY(ed->SpeedButton1->isHidden() && ed->PriorButton->isHidden());
        QCOMPARE(ed->Edit1->text(), QString("电器"));
        // The blanks must go: the item is read back below as 020002. The bar code is treated
        // differently, as " 690 " is stored with its blanks.
        ed->Edit3->setText(" 020002 ");
        ed->Edit4->setText("电风扇");
        ed->Edit4Exit();
        QCOMPARE(ed->edt_Quick->text(), QString("DFS"));
        ed->ComboBox2->setEditText("台");
        ed->ComboBox2Exit();  // empty secondary unit: copied, relation 1
        QCOMPARE(ed->ComboBox8->currentText(), QString("台"));
        ed->DBEdit2->setText("12.5");
        // With DefinePrice on, ItemDefine1 is expected to hold the sales price 12.5 and not this
        // text.
        ed->Edit7->setText("自己的");
        ed->Edit10->setText(" 690 ");
        ed->Edit5->enter();
        ed->Edit5->setText("S02");  // a stopped supplier is not held
        ed->Edit5->leave();
        // An empty Hint() means that the field holds no record, whatever text is in it. The field
        // takes an active supplier, and the stored value is later S01, the key, while the field
        // shows the name.
        QVERIFY(ed->Edit5->Hint().isEmpty());
        ed->Edit5->enter();
        ed->Edit5->setText("C02");  // a customer only is not held
        ed->Edit5->leave();
        QVERIFY(ed->Edit5->Hint().isEmpty());
        ed->Edit5->enter();
        ed->Edit5->setText("S01");
        ed->Edit5->leave();
        QCOMPARE(ed->Edit5->text(), QString("丙工厂"));
        QVERIFY(ed->insertPicture(png));
        ed->BitBtn1->click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // Ready for the next item: number, code and picture emptied, the rest kept.
        QVERIFY(ed->Edit3->text().isEmpty() && ed->edt_Quick->text().isEmpty() && ed->picture().isEmpty());
        QCOMPARE(ed->Edit4->text(), QString("电风扇"));
        ed->BitBtn2->click();
    });
    l.AddButton->trigger();
    QVERIFY(ran);
    auto &d = t->db();
    QSqlQuery q = d.exec("Select ItemTypeNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemOutPrice, ItemDefine1, "
                         "ItemBarCode, ItemPrimaryCustomer, ItemWorkUser, ItemWorkDate, EnabledFlag, ItemPicture "
                         "From ItemTable Where ItemNo='020002'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("02"));
    QCOMPARE(q.value(2).toString(), q.value(3).toString());
    QCOMPARE(q.value(4).toDouble(), 1.0);
    QCOMPARE(q.value(5).toDouble(), 12.5);
    QCOMPARE(q.value(6).toString(), QString("12.5"));  // DefinePrice: the shown sales price
    QCOMPARE(q.value(7).toString(), QString(" 690 "));
    QCOMPARE(q.value(8).toString(), QString("S01"));
    QCOMPARE(q.value(9).toString(), QString("T01"));
    // The expected date is a constant, so the work date has to come from the test's set-up and not
    // from the clock of the machine.
    QCOMPARE(q.value(10).toString(), QString("2030-01-15"));
    QCOMPARE(q.value(11).toString(), QString("正常"));
    const QByteArray stored = q.value(12).toByteArray();
    // The values have been copied out, so the query is closed before further statements use the
    // same connection.
    q.finish();
    QVERIFY(stored.startsWith("\xFF\xD8"));  // re-encoded as JPEG
    QCOMPARE(l.DBGridEh1->value(l.DBGridEh1->rowCount() - 1, "ItemNo").toString(), QString("020002"));

    // Modify: the picture is read back and kept; a stop flag is written.
    l.DBGridEh1->setCurrentRow(l.DBGridEh1->rowCount() - 1);
    // Cleared again because each of the three timers uses the same flag; left at true it would
    // hide a dialog that did not open.
    ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditItem *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QVERIFY(!ed->Edit3->isEnabled() && !ed->btn2->isEnabled());
        QCOMPARE(ed->picture(), stored);
        QCOMPARE(ed->Edit5->Hint(), QString("S01"));
        ed->CheckBox1->setChecked(true);
        ed->Edit4->setText("电风扇二代");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("商品资料成功修改！"));
        ed->BitBtn2->click();
    });
    l.EditButton->trigger();
    QVERIFY(ran);
    QCOMPARE(d.scalar("Select EnabledFlag From ItemTable Where ItemNo='020002'").toString(), QString("停用"));
    QCOMPARE(d.scalar("Select ItemPicture From ItemTable Where ItemNo='020002'").toByteArray(), stored);
    QCOMPARE(l.DBGridEh1->currentValue("ItemName").toString(), QString("电风扇二代"));

    // A failure inside the save's transaction leaves nothing and quotes the reason.
    const QStringList before = test::tableRows(d, "ItemTable", "ItemNo");
    // Makes updates of ItemTable fail while inserts still work. The new item is inserted first and
    // its picture written by an update, so the failure comes with the row already in the table,
    // and the rollback has to take it out again.
    test::FailingTrigger fail(d, "ItemTable", "UPDATE");
    ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditItem *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        ed->Edit3->setText("020003");
        ed->Edit4->setText("新品");
        ed->ComboBox2->setEditText("台");
        ed->ComboBox8->setEditText("台");
        ed->BitBtn1->click();  // the picture's update fails
        ed->BitBtn2->click();
    });
    l.AddButton->trigger();
    QVERIFY(ran);
    // The frame of the message is compared exactly, but the reason just has to contain the
    // trigger's text, since the database driver may add words of its own.
    QVERIFY2(rec.last().startsWith("作业新增过程中发生错误，错误原因为【") && rec.last().endsWith("】。") &&
                 rec.last().contains(fail.message()),
             qPrintable(rec.last()));
    QCOMPARE(test::tableRows(d, "ItemTable", "ItemNo"), before);
    login().DefinePrice = false;
}

void TstItems::pictureFiles()
{
    ui::MessageRecorder rec;
    TFrmEditItem ed(nullptr, &t->db());
    ed.show();
    const QString jpg = writeImage(dir.filePath("a.jpg"), "JPEG");
    QFile f(jpg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(ed.insertPicture(jpg));
    // Encoding a JPEG again would lose quality with each save, so the bytes must match the file
    // exactly. Other formats are converted, as the PNG in editorAddModifyAndPicture is.
    QCOMPARE(ed.picture(), bytes);  // a JPEG file is kept as read
    QFile bad(dir.filePath("bad.jpg"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    // Closing writes the buffered text to the disk before the editor reads the file. The name ends
    // in .jpg, so the refusal has to come from the content.
    bad.close();
    QVERIFY(!ed.insertPicture(bad.fileName()));
    QVERIFY(rec.last().startsWith("无法读取图片文件"));
    QCOMPARE(ed.picture(), bytes);  // unchanged
    QVERIFY(ed.savePictureAs(dir.filePath("out.jpg")));
    QFile out(dir.filePath("out.jpg"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), bytes);
    ed.clearPicture();
    QVERIFY(ed.picture().isEmpty());
    // With no picture there is nothing to save: the call reports false and must not leave an empty
    // file behind.
    QVERIFY(!ed.savePictureAs(dir.filePath("none.jpg")));
    QVERIFY(!QFile::exists(dir.filePath("none.jpg")));
}

void TstItems::quickAddWithoutList()
{
    ui::MessageRecorder rec;
    TFrmEditItem ed(nullptr, &t->db());
    QStringList added;
    // There is no list to refresh here, so this signal is how a caller learns which items were
    // added. It comes once for each successful save and carries the item number.
    connect(&ed, &TFrmMasterEditor::rowAdded, &ed, [&](const QVariant &k) { added << k.toString(); });
    ed.Tag = 1;
    ed.show();
    QVERIFY(ed.PriorButton->isHidden() && ed.NextButton->isHidden());
    QVERIFY(ed.Edit1->text().isEmpty());
    ed.Edit1->enter();
    ed.Edit1->setText("02");
    ed.Edit1->leave();
    ed.Edit3->setText("Q1");
    ed.Edit4->setText("快速新增");
    ed.ComboBox2->setEditText("个");
    ed.ComboBox8->setEditText("个");
    ed.BitBtn1->click();
    // After the first save the number is emptied while type, name and units stay, so a new number
    // is all the second item needs.
    ed.Edit3->setText("Q2");
    ed.BitBtn1->click();
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    QCOMPARE(added, (QStringList{"Q1", "Q2"}));
    QCOMPARE(t->db().scalar("Select ItemName From ItemTable Where ItemNo='Q2'").toString(), QString("快速新增"));
}

void TstItems::itemChangedMeanwhile()
{
    ui::MessageRecorder rec;
    TFrmItem l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // A second connection plays the other workstation. Its changes reach the table without the
    // open editor knowing of them.
    auto other = t->connectAgain();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditItem *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QCOMPARE(ed->Edit3->text(), QString("010001"));
        // Changes the row after the editor has loaded it, so the first save must be refused. That
        // refusal reloads the row and with it the current version, which is why the same edit goes
        // through the second time.
        test::seedExec(other, "Update ItemTable Set ItemName='别处改过' Where ItemNo='010001'");
        ed->Edit4->setText("这里改的");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("作业修改过程中发生错误，错误原因为【%1】。").arg(kChanged));
        // Reloaded: the other workstation's change shows; a second save goes through.
        QCOMPARE(ed->Edit4->text(), QString("别处改过"));
        ed->Edit4->setText("这里改的");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("商品资料成功修改！"));
        // Deleted meanwhile: refused, and the row leaves the list.
        ed->NextButton->click();
        // Next moves along the rows of the list behind the editor. The stopped 010002 is there
        // because no tree node has been selected and so no filter applies.
        QCOMPARE(ed->Edit3->text(), QString("010002"));
        QVERIFY(ed->CheckBox1->isChecked());  // 停用
        QVERIFY(!ed->chk_ItemService->isChecked());
        test::seedExec(other, "Delete From ItemTable Where ItemNo='010002'");
        ed->BitBtn1->click();
        // A deleted row gives the same message as a changed one: in both cases the version the
        // editor loaded is no longer in the table.
        QCOMPARE(rec.last(), QString("作业修改过程中发生错误，错误原因为【%1】。").arg(kChanged));
        ed->BitBtn2->click();
    });
    l.EditButton->trigger();
    QVERIFY(ran);
    QCOMPARE(t->db().scalar("Select ItemName From ItemTable Where ItemNo='010001'").toString(), QString("这里改的"));
    QCOMPARE(column(l.DBGridEh1, "ItemNo"), (QStringList{"010001", "01010001", "020001"}));
}

// ---------------------------------------------------------------- price policies

void TstItems::priceEditorPoliciesAndGetPrice()
{
    ui::MessageRecorder rec;
    TFrmItem l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();  // on 010001: 个 / 盒, sales unit 副单位
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TfrmEditPrice *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QCOMPARE(ed->edt_ItemNo->text(), QString("010001"));
        QCOMPARE(ed->cbb_ItemUnit->count(), 2);
        // A supplier: a purchase policy in the purchase unit (主单位).
        ed->edt_ObjectNo->enter();
        ed->edt_ObjectNo->setText("S01");
        ed->edt_ObjectNo->leave();
        // The kind of partner chooses the policy. A supplier such as S01 sets purchase price,
        // supplier grade and purchase unit; C01, which is both, is treated as a customer and gets
        // sales price, customer grade and sales unit.
        QCOMPARE(ed->cbb_PriceType->currentText(), QString("进价"));
        QCOMPARE(ed->cbb_CustomerGrade->currentText(), QString("一般厂商"));
        QCOMPARE(ed->cbb_ItemUnit->currentText(), QString("个"));
        // A customer/supplier partner typed by part of its code: a sales policy in the sales unit.
        ed->edt_ObjectNo->enter();
        ed->edt_ObjectNo->setText("jsh");
        ed->edt_ObjectNo->leave();
        // The lower-case jsh finds C01 by its quick code JSH, so case does not matter, and the key
        // is held once the field is left.
        QCOMPARE(ed->edt_ObjectNo->Hint(), QString("C01"));
        QCOMPARE(ed->cbb_PriceType->currentText(), QString("售价"));
        QCOMPARE(ed->cbb_CustomerGrade->currentText(), QString("一般客户"));
        QCOMPARE(ed->cbb_ItemUnit->currentText(), QString("盒"));
        // Refusals in order.
        ed->edt_UnitPrice->setText("0");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("单价不可小于或等于零！"));
        ed->edt_UnitPrice->setText("80");
        ed->edt_Qty->setText("0");
        ed->edt_StartDate->setDate(QDate(2030, 2, 1));
        ed->edt_EndDate->setDate(QDate(2030, 2, 28));
        // This button saves and keeps the dialog open while btn1 saves and closes, so one dialog
        // creates both policies. The attempt with price 0 stored nothing, which is why the grid
        // has two rows afterwards.
        ed->BitBtn1->click();  // 保存新增: stays open
        QVERIFY(ed->isVisible());
        // A policy for every partner: neither partner nor grade.
        ed->edt_ObjectNo->clearRecord();
        ed->btn3->click();
        ed->cbb_ItemUnit->setCurrentIndex(0);
        ed->edt_UnitPrice->setText("7");
        ed->setEndDateEmpty();
        ed->btn1->click();  // 保存: closes
    });
    l.N4->trigger();
    QVERIFY(ran);
    QCOMPARE(l.dbgrdh1->rowCount(), 2);
    auto &d = t->db();
    // An empty end date is stored as Null, meaning without end. Of the two policies just saved,
    // the general one alone has it.
    QCOMPARE(d.scalar("Select Count(*) From PriceTable Where ItemNo='010001' And EndDate Is Null").toInt(), 1);
    QCOMPARE(d.scalar("Select StartDate From PriceTable Where ItemUnit='盒'").toString(), QString("2030-02-01 00:00:00"));
    // The partner's own policy on its first and last day, the general one outside.
    auto price = [&](const QString &partner, const QDate &day) {
        // Asks for the price in the unit 盒. No match comes back as -1, which cannot be mistaken
        // for a price, since the editor refuses zero and below.
        return db::proc::GetPrice_1(d, partner, "010001", "盒", day, 1, true).value_or(-1);
    };
    QCOMPARE(price("C01", QDate(2030, 2, 1)), 80.0);
    QCOMPARE(price("C01", QDate(2030, 2, 28)), 80.0);
    // The partner's policy ended the day before, and the general one is in 个, so nothing fits the
    // unit 盒. GetPrice() in the next line names no unit and does find the general price 7.
    QCOMPARE(price("C01", QDate(2030, 3, 1)), -1.0);
    QCOMPARE(db::proc::GetPrice(d, "C02", "010001", QDate(2030, 3, 1), 1, true).value_or(-1), 7.0);
    QCOMPARE(db::proc::GetPrice(d, "C01", "010001", QDate(2030, 2, 1), 1, true).value_or(-1), 80.0);
    // A grade policy comes before the general one.
    test::seedExec(d, "Insert Into PriceTable (ItemNo, PriceType, CustomerGrade, ItemUnit, UnitPrice, StartDate) Values "
           "('010001', '售价', '批发', '个', 6, '2030-01-01 00:00:00')");
    // C01 has the grade 批发 and its own policy has expired, so the grade price 6 comes before the
    // general 7. C02 has no grade and stays at 7. The order is partner, then grade, then general.
    QCOMPARE(db::proc::GetPrice(d, "C01", "010001", QDate(2030, 3, 1), 1, true).value_or(-1), 6.0);
    QCOMPARE(db::proc::GetPrice(d, "C02", "010001", QDate(2030, 3, 1), 1, true).value_or(-1), 7.0);

    // ShowInPrice: purchase policies are refused.
    logIn(FormRights::all(), FormRights::all(), {"ShowInPrice"});
    TfrmEditPrice ed(nullptr, &d);
    ed.Tag = 1;
    ed.ItemRow = l.currentRecord();
    ed.show();
    ed.cbb_PriceType->setCurrentIndex(ed.cbb_PriceType->findText("进价"));
    ed.cbb_ItemUnit->setCurrentIndex(0);
    ed.edt_UnitPrice->setText("3");
    // Counted before the refused save, so that the final count covers both attempts: the purchase
    // policy must add nothing and the sales policy exactly one row.
    const int before = d.scalar("Select Count(*) From PriceTable").toInt();
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("您不具备维护进价的权限！"));
    ed.cbb_PriceType->setCurrentIndex(ed.cbb_PriceType->findText("售价"));
    ed.BitBtn1->click();
    QCOMPARE(d.scalar("Select Count(*) From PriceTable").toInt(), before + 1);
}

void TstItems::priceChangedMeanwhileAndDelete()
{
    auto &d = t->db();
    // Row 0 of the price grid is the policy of C02 in 个, row 1 the general one in 盒. The unit
    // differs so that the later statements can pick out a single policy by it.
    test::seedExec(d, "Insert Into PriceTable (ObjectNo, ItemNo, PriceType, ItemUnit, UnitPrice, StartDate, PriceWorkDate) Values "
           "('C02', '010001', '售价', '个', 5, '2030-01-01 00:00:00', '2030-01-01'), "
           "('', '010001', '售价', '盒', 50, '2030-01-01 00:00:00', '2030-01-02')");
    ui::MessageRecorder rec;
    TFrmItem l(nullptr, &d);
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QCOMPARE(l.dbgrdh1->rowCount(), 2);
    l.dbgrdh1->setCurrentRow(1);
    auto other = t->connectAgain();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TfrmEditPrice *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QCOMPARE(ed->cbb_ItemUnit->currentText(), QString("盒"));
        QCOMPARE(ed->edt_UnitPrice->text(), QString("50.00"));
        QVERIFY(ed->endDateEmpty());
        // Raises the price to 55 while the dialog still holds 50. The save of 60 is refused and 55
        // is shown; typing 60 again then saves on top of the version just read.
        test::seedExec(other, "Update PriceTable Set UnitPrice=55 Where ItemUnit='盒'");
        ed->edt_UnitPrice->setText("60");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), kChanged);
        QCOMPARE(ed->edt_UnitPrice->text(), QString("55.00"));  // read again
        ed->edt_UnitPrice->setText("60");
        ed->btn1->click();
    });
    l.N5->trigger();
    QVERIFY(ran);
    QCOMPARE(d.scalar("Select UnitPrice From PriceTable Where ItemUnit='盒'").toDouble(), 60.0);
    QCOMPARE(l.dbgrdh1->currentValue("UnitPrice").toDouble(), 60.0);  // relocated by ID

    // Without EditFlag the policy opens with both save buttons off.
    logIn(FormRights::all(), FormRights{}, {});
    // Built directly instead of through the list, so the test passes in what the list would: the
    // tag for an existing policy, the lacking edit right and the item's record.
    TfrmEditPrice ro(nullptr, &d);
    ro.Tag = 2;
    ro.CanEdit = false;
    ro.ItemRow = l.currentRecord();
    ro.show();
    QVERIFY(!ro.btn1->isEnabled() && !ro.BitBtn1->isEnabled());

    // Delete by ID: Cancel keeps, OK removes only that policy.
    logIn();
    l.dbgrdh1->setCurrentRow(0);
    rec.answer(false);
    l.N6Click();
    QCOMPARE(rec.last(), QString("确定要删除当前删除资料吗？"));
    QCOMPARE(d.scalar("Select Count(*) From PriceTable").toInt(), 2);
    l.N6Click();
    QCOMPARE(d.scalar("Select Count(*) From PriceTable").toInt(), 1);
    QCOMPARE(l.dbgrdh1->rowCount(), 1);
    // The deleted row 0 was the policy in 个, so the one in 盒 must be left. Both belong to the same
    // item, and a delete by item number would have removed the two together.
    QCOMPARE(d.scalar("Select ItemUnit From PriceTable").toString(), QString("盒"));
}

// The check value for ABC: in set B a character's value is its code less 32, so A, B, C are 33,
// 34, 35. With start value 104 the sum is 104 + 1*33 + 2*34 + 3*35 = 310, and 310 mod 103 is 1.
void TstItems::shippedTemplates()
{
    // Code 128, code set B: start B, the characters, the check value, stop.
    QCOMPARE(report::code128Symbols("ABC"), (QList<int>{104, 33, 34, 35, 1, 106}));
    // Text outside the code set gives an empty result and not a symbol with characters left out,
    // which would scan as something else.
    QVERIFY(report::code128Symbols("条码").isEmpty());
    const QString w = report::code128Widths("ABC");
    QVERIFY(w.startsWith("211214") && w.endsWith("2331112"));
    int modules = 0;
    for (QChar c : w)
        modules += c.digitValue();
    // Every symbol is 11 modules wide except the stop, which has 13. Start, three characters and
    // check value make five, so the total is 55 + 13 = 68.
    QCOMPARE(modules, 11 * 5 + 13);

    auto &d = t->db();
    QCOMPARE(d.scalar("Select Count(*) From ReportTable Where ReportType='商品资料表'").toInt(), 1);
    // The fixture's items have no bar code, so one is set before the template is printed.
    test::seedExec(d, "Update ItemTable Set ItemBarCode='6901234567892' Where ItemNo='010001'");
    const QByteArray xml = d.scalar("Select ReportFileName From ReportTable Where ReportType='商品条码打印'").toByteArray();
    const report::ReportTemplate tmpl = report::ReportTemplate::fromXml(xml);
    QSqlQuery q = d.exec("Select * From ItemTableView Where ItemNo='010001'");
    report::ReportEngine engine(tmpl, report::ReportData::fromQuery(q, &d));
    engine.prepare();
    QCOMPARE(engine.pageCount(), 1);
    bool digits = false;
    for (const auto &pt : engine.pageTexts(0))
        digits = digits || pt.text == "6901234567892";
    QVERIFY(digits);  // the digits under the symbol
    // Across the middle of the symbol: start, 13 characters, check (3 bars
    // each) and the stop's 4 bars.
    const QImage img = engine.pageImage(0, 300);
    // Pixels per millimetre at 300 dots per inch, about 11.81. Positions in the template are
    // measured in millimetres, so the scan line at 34 mm falls on pixel row 401.
    const double px = 300 / 25.4;
    const int y = int((12 + 1 + 13 + 8) * px);
    int bars = 0;
    bool dark = false;
    // Walks one pixel row from 15 mm to 95 mm and counts each change from light to dark as a bar.
    // Half grey is the limit, so softened edges do not add bars.
    for (int x = int(15 * px); x < int(95 * px); ++x) {
        const bool now = qGray(img.pixel(x, y)) < 128;
        if (now && !dark)
            ++bars;
        dark = now;
    }
    // Comes to 49 bars. Code set C would pack the digits in pairs and need fewer symbols, so the
    // count also shows that each digit has its own.
    QCOMPARE(bars, 15 * 3 + 4);
}

// The test class is defined in this source file and uses Q_OBJECT, so the moc file has to be
// included below, after the class. Without it the slots could not be found and the program would
// not link.
KELVO_TEST_MAIN(TstItems)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_items.moc"
