// KELVO_DB_TEST
// The lookup box protocol, the category tree over a category table and the
// dictionary drop-down lists.

#include "core/appcontext.h"
#include "core/loginstate.h"
#include "platform/categorytree.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/userdefineclass.h"
#include "testdb.h"
#include "fixtures.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::ui::TLookupBox;

// These tests run the lookup box, the category trees and the combo filling against a small seeded
// database. Qt Test calls init and cleanup around each test function, and around each data row of
// keptRecordComesBack, so the seed rows are what every expectation builds on. The box tests mostly
// call enter, change the text and call leave by hand, while focusRunsTheProtocol gets the same
// steps from real focus changes. They check text and Hint separately, because the text switches
// between number and name while Hint holds the number of the accepted record.
class TstLookupBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void foundShowsNameAndKeepsNumber();
    void notFoundEmptiesSilentlyOrWarns();
    void keptRecordComesBack_data();
    void keptRecordComesBack();
    void editClearsHint();
    void focusRunsTheProtocol();
    void pickerNumberIsLookedUp();
    void treeKeepsKeysWithParenthesis();
    void categoryTreeSelectsDeepKey();
    void fillComboFromTable();

private:
    std::unique_ptr<test::TestDatabase> t;
};

void TstLookupBox::init()
{
    t = std::make_unique<test::TestDatabase>();
    // Must come before any box or tree is used: none of them is handed a connection, so they
    // depend on the installed database.
    t->installAsAppDb();
    auto &d = t->db();
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('01', '总仓'), ('02', '门市仓')");
    // Roots are stored in two ways, with an empty parent (01) and a NULL parent (02), and both
    // must load as roots. Keys 01(A) and 01(A)1 contain parentheses, which also surround the name
    // in a node's text.
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
           "('01', '销售部', ''), ('02', '采购部', NULL), ('01(A)', '一组', '01'), ('01(A)1', '一组甲', '01(A)'), "
           "('0101', '二组', '01')");
}

void TstLookupBox::cleanup() { t.reset(); }

// The parent owns the returned box, so callers must not delete it. The typed number is bound to
// :A1; the last two arguments name the number column and the column shown.
static TLookupBox *warehouseBox(QWidget *parent)
{
    auto *box = new TLookupBox(parent);
    box->setObjectName("edt_Warehouse");
    box->setLookup(TLookupBox::sqlLookup("Select * From WarehouseTable Where WarehouseNo=:A1", "WarehouseNo",
                                         "WarehouseName"));
    return box;
}

void TstLookupBox::foundShowsNameAndKeepsNumber()
{
    QWidget w;
    TLookupBox *box = warehouseBox(&w);
    box->enter();
    QVERIFY(box->ellipsisAction()->isVisible());
    // The surrounding blanks must not defeat the lookup: " 02 " ends as Hint "02". Setting the
    // text also drops the Hint until leave has found a row.
    box->setText(" 02 ");
    QVERIFY(box->Hint().isEmpty());
    box->leave();
    QCOMPARE(box->text(), QString("门市仓"));
    QCOMPARE(box->Hint(), QString("02"));
    QCOMPARE(box->property("Hint").toString(), QString("02"));
    QVERIFY(!box->ellipsisAction()->isVisible());
    // Entering again shows the number; leaving unchanged keeps the record.
    box->enter();
    QCOMPARE(box->text(), QString("02"));
    QCOMPARE(box->Hint(), QString("02"));
    box->leave();
    QCOMPARE(box->text(), QString("门市仓"));
    QCOMPARE(box->Hint(), QString("02"));
}

void TstLookupBox::notFoundEmptiesSilentlyOrWarns()
{
    ui::MessageRecorder rec;
    QWidget w;
    TLookupBox *box = warehouseBox(&w);
    // Starting from a held record shows that a miss clears both text and Hint, not just that an
    // empty box stays empty.
    box->setRecord("01", "总仓");
    box->enter();
    // Pasted into the SQL this text would match every warehouse; bound as a value it matches none.
    box->setText("09' or '1'='1");
    box->leave();
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->Hint().isEmpty());
    QVERIFY(rec.messages.isEmpty());

    box->setNotFoundWarning("仓库资料录入有误，请您重新录入。");
    box->setText("99");
    box->leave();
    QCOMPARE(rec.last(), QString("仓库资料录入有误，请您重新录入。"));
    QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    QVERIFY(box->text().isEmpty());
    QVERIFY(box->Hint().isEmpty());

    // A disabled box is not looked up.
    box->setText("99");
    box->setEnabled(false);
    // The warning from the previous miss is still recorded, so it is cleared before checking that
    // the disabled box adds none.
    rec.clear();
    box->leave();
    QCOMPARE(box->text(), QString("99"));
    QVERIFY(rec.messages.isEmpty());
}

// A box that keeps its record: an unknown number typed over the record is
// refused and the record comes back; an empty box is emptied as ever.
void TstLookupBox::keptRecordComesBack_data()
{
    // Column names and types must match the QFETCH calls in keptRecordComesBack.
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");  // after the leave
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("refused");
    QTest::newRow("unknown over a record") << true << "E01" << "01" << "01" << true;
    QTest::newRow("known over a record") << true << "02" << "门市仓" << "02" << false;
    // Refusal needs a record to go back to: with none held, the same E01 just empties the box
    // without a message.
    QTest::newRow("unknown into an empty box") << false << "E01" << "" << "" << false;
    QTest::newRow("emptied") << true << "" << "" << "" << false;
}

void TstLookupBox::keptRecordComesBack()
{
    QFETCH(bool, held);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(bool, refused);
    ui::MessageRecorder rec;
    QWidget w;
    TLookupBox *box = warehouseBox(&w);
    box->setKeepsRecord("往来单位录入有误或当前单位已被停用。");
    if (held)
        box->setRecord("01", "总仓");
    box->enter();
    box->setText(typed);
    box->leave();
    QCOMPARE(box->text(), text);  // a refused box is back in the entry: the number shows
    QCOMPARE(box->Hint(), hint);
    QCOMPARE(rec.messages.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(rec.last(), QString("往来单位录入有误或当前单位已被停用。"));
        // Left again without a change: the record is shown.
        box->leave();
        // The refusal left "01" in the entry with its Hint intact, so this leave turns the number
        // back into the name.
        QCOMPARE(box->text(), QString("总仓"));
        QCOMPARE(box->Hint(), QString("01"));
    }
}

void TstLookupBox::editClearsHint()
{
    QWidget w;
    TLookupBox *box = warehouseBox(&w);
    box->setRecord("01", "总仓");
    box->enter();
    QCOMPARE(box->Hint(), QString("01"));
    // Hint stands for the looked-up record, so it may not survive a change to the text.
    box->insert("X");
    QVERIFY(box->Hint().isEmpty());
    box->setRecord("01", "总仓");
    box->setText("01");  // even the same number typed again must be looked up again
    QVERIFY(box->Hint().isEmpty());
}

void TstLookupBox::focusRunsTheProtocol()
{
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    TLookupBox *box = warehouseBox(&w);
    auto *other = new QLineEdit(&w);
    lay->addWidget(box);
    lay->addWidget(other);
    box->setRecord("01", "总仓");
    // The other field takes the focus first, so that showing the window does not already start the
    // entry in the box.
    other->setFocus();
    w.show();
    QApplication::setActiveWindow(&w);
    // Focus is only given within the active window, hence the wait here and the polling
    // QTRY_VERIFY checks below.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(box->text(), QString("总仓"));
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), QString("01"));
    QVERIFY(box->ellipsisAction()->isVisible());
    box->setText("02");
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(box->text(), QString("门市仓"));
    QCOMPARE(box->Hint(), QString("02"));
    QVERIFY(!box->ellipsisAction()->isVisible());
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), QString("02"));
}

void TstLookupBox::pickerNumberIsLookedUp()
{
    QWidget w;
    TLookupBox *box = warehouseBox(&w);
    int calls = 0;
    QString answer = "01";
    // The picker captures by reference, so changing answer later changes what the next run
    // returns.
    box->setPicker([&] {
        ++calls;
        return answer;
    });
    box->enter();
    // The picked number is looked up at once: the name appears without a call to leave.
    box->ellipsisAction()->trigger();
    QCOMPARE(calls, 1);
    QCOMPARE(box->text(), QString("总仓"));
    QCOMPARE(box->Hint(), QString("01"));
    // Cancel leaves the box as it was.
    answer.clear();
    box->runPicker();
    QCOMPARE(box->text(), QString("总仓"));
    QCOMPARE(box->Hint(), QString("01"));
}

void TstLookupBox::treeKeepsKeysWithParenthesis()
{
    QTreeWidget tree;
    ui::TUserDefineClass u;
    // Written in lower case although the seed uses UserTypeTable; the table must be found
    // regardless of case.
    u.TableName = "usertypetable";
    u.KeyField = "UserTypeNo";
    u.NameField = "UserTypeName";
    u.ParentField = "UserTypeParent";
    u.LoadTreeRoots(&tree);
    QCOMPARE(tree.topLevelItemCount(), 2);
    // Highest key first; a node with children carries the placeholder.
    QCOMPARE(tree.topLevelItem(0)->text(0), QString("02(采购部)"));
    QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
    QTreeWidgetItem *sales = tree.topLevelItem(1);
    QCOMPARE(sales->text(0), QString("01(销售部)"));
    // The single child is only the placeholder; the two real children replace it when the node is
    // expanded.
    QCOMPARE(sales->childCount(), 1);
    QCOMPARE(sales->child(0)->text(0), ui::TUserDefineClass::rootPlaceholder());

    u.ExpandTreeNode(&tree, sales);
    QCOMPARE(sales->childCount(), 2);
    QTreeWidgetItem *group = sales->child(0);
    QCOMPARE(group->text(0), QString("01(A)(一组)"));
    QCOMPARE(ui::TUserDefineClass::KeyOfNode(group), QString("01(A)"));
    // Reading the key from the text stops at the first parenthesis, so "01(A)(一组)" gives "01", the
    // parent's key. Code that needs the real key must use KeyOfNode.
    QCOMPARE(ui::TUserDefineClass::KeyOfNodeText(group->text(0)), QString("01"));
    QCOMPARE(group->child(0)->text(0), ui::TUserDefineClass::childPlaceholder());
    // The key kept as node data still finds the children.
    u.ExpandTreeNode(&tree, group);
    QCOMPARE(group->childCount(), 1);
    QCOMPARE(ui::TUserDefineClass::KeyOfNode(group->child(0)), QString("01(A)1"));
    QVERIFY(u.HasChildNodes("01(A)"));
    QVERIFY(!u.HasChildNodes("01(A)1"));
    // The quoted text is compared as a plain value, so it is nobody's parent.
    QVERIFY(!u.HasChildNodes("x' or '1'='1"));

    ui::TUserDefineClass bad;
    // A table name cannot be bound like a value, so an unfit one has to be refused with an
    // exception; the check afterwards proves UserTable still exists.
    bad.TableName = "UserTypeTable; Drop Table UserTable";
    bad.KeyField = "UserTypeNo";
    bad.NameField = "UserTypeName";
    bad.ParentField = "UserTypeParent";
    QVERIFY_THROWS_EXCEPTION(std::exception, bad.LoadTreeRoots(&tree));
    QVERIFY(t->db().hasTable("UserTable"));
}

void TstLookupBox::categoryTreeSelectsDeepKey()
{
    ui::TCategoryTree tree;
    tree.setSource("UserTypeTable", "UserTypeNo", "UserTypeName", "UserTypeParent");
    tree.reload();
    QCOMPARE(tree.topLevelItemCount(), 2);
    // Here the lowest key comes first, the reverse of LoadTreeRoots, where 02 is at index 0.
    QCOMPARE(tree.topLevelItem(0)->text(0), QString("01(销售部)"));
    QVERIFY(!tree.hasSelection());
    // Created after reload, so only signals caused by the selection are recorded.
    QSignalSpy spy(&tree, &ui::TCategoryTree::currentKeyChanged);
    // The target lies two levels below its root (01, 01(A), 01(A)1), and the test expands nothing
    // beforehand.
    QVERIFY(tree.selectKey("01(A)1"));
    QCOMPARE(tree.currentKey(), QString("01(A)1"));
    QCOMPARE(spy.last().at(0).toString(), QString("01(A)1"));
    QVERIFY(!tree.selectKey("zz"));
}

void TstLookupBox::fillComboFromTable()
{
    auto &d = t->db();
    test::seedExec(d, "Delete From PaymentTypeTable");
    // SEQ runs against the insertion order: 支票 has SEQ 1 but is inserted second, so finding it at
    // index 0 proves the list is sorted by SEQ.
    test::seedExec(d, "Insert Into PaymentTypeTable (SEQ, PaymentType) Values (2, '现金'), (1, '支票')");
    QComboBox combo;
    combo.setEditable(true);
    // This entry must be gone after filling, which replaces the list instead of appending to it.
    combo.addItem("old");
    ui::TUserDefineClass u;
    u.FillComboFromTable("paymenttypetable", "paymenttype", &combo);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QString("支票"));
    // A combo box normally selects the first item added to an empty list; filling must leave the
    // edit text blank instead.
    QCOMPARE(combo.currentText(), QString());
    test::seedExec(d, "Delete From AccountTable");
    test::seedExec(d, "Insert Into AccountTable (AccountName) Values ('工行')");
    u.FillComboFromTable("AccountTable", "AccountName", &combo);
    QCOMPARE(combo.count(), 1);
    // The field name is checked like the table name, since it too becomes part of the SQL text.
    QVERIFY_THROWS_EXCEPTION(std::exception, u.FillComboFromTable("AccountTable", "AccountName from x--", &combo));
}

KELVO_TEST_MAIN(TstLookupBox)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lookupbox.moc"
