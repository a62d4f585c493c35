// KELVO_DB_TEST
// Warehouses and employees: the warehouse editor (checks, keeper "在职",
// row version), the warehouse delete (stock rows, documents, ledger), the
// department dialog (cycles) and department delete, the employee list's
// department tree, the employee editor and its quick add, and the employee
// delete with every place that names an employee.

#include "core/loginstate.h"
#include "core/masterrows.h"
#include "fixtures.h"
#include "entry/selectpickers.h"
#include "masterdata/frmedituser.h"
#include "masterdata/frmeditwarehouse.h"
#include "masterdata/frmuser.h"
#include "masterdata/frmusertype.h"
#include "masterdata/frmwarehouse.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;
using namespace kelvo::entry;

namespace {

// The text of the row-version check. The warehouse editor gives it in the details of its message,
// the employee editor inside the message itself.
const QString kChanged = QStringLiteral("资料已被其他用户修改，请重新读取。");

// Puts in the rows the tests count on. The tables of departments and warehouses are emptied first,
// so that rows a new database may bring do not disturb the expected lists.
void fixture(db::Database &d)
{
    test::seedExec(d, "Delete From UserTypeTable");
    // Three levels: 000000, below it 01 and 02, and 0101 below 01. The dialog's check for a parent
    // chosen among the department's own descendants needs that depth.
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
           "('000000', '所有员工', ''), ('01', '销售部', '000000'), ('0101', '销售一组', '01'), ('02', '仓储部', '000000')");
    // E02 has left and is the only employee of 0101, so that department tests whether former
    // employees still block a delete.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('01', 'E01', '张三', '在职'), ('0101', 'E02', '李四', '离职'), ('02', 'E03', '王五', '在职')");
    test::seedExec(d, "Delete From WarehouseTable");
    // W02 is kept by E02, who has left. W03 is the warehouse the delete tests use; no stock row or
    // document names it until a test adds one.
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName, WarehouseStorer, WarehouseArea) Values "
           "('W01', '总仓', 'E01', 'A区'), ('W02', '门市仓', 'E02', 'B区'), ('W03', '空仓', 'E03', '')");
}

// Rows from top to bottom, so a comparison covers the order too.
QStringList column(ui::DataGrid *g, const QString &field)
{
    QStringList out;
    for (int i = 0; i < g->rowCount(); ++i)
        out << g->value(i, field).toString();
    return out;
}

// Makes the first row with exactly this value current. When none matches it returns false and
// leaves the current row as it was, so callers check the result before they go on.
bool selectRow(ui::DataGrid *g, const QString &field, const QString &value)
{
    for (int i = 0; i < g->rowCount(); ++i)
        if (g->value(i, field).toString() == value) {
            g->setCurrentRow(i);
            return true;
        }
    return false;
}

// A row naming key in table.column (tables whose own key has no default get one).
void insertReference(db::Database &d, const QString &table, const QString &column, const QString &key)
{
    // Inserting WarehouseStorer = E03, for example, needs a WarehouseNo too and gets REF1. When
    // the column asked for is the key itself, the short form is used, as a column may not be named
    // twice. Table and column go into the text because names cannot be bound.
    static const QHash<QString, QString> ownKey{{"WarehouseTable", "WarehouseNo"}, {"CustomerTable", "CustomerNo"}};
    if (ownKey.contains(table) && ownKey.value(table) != column)
        test::seedExec(d, QString("Insert Into %1 (%2, %3) Values ('REF1', :A1)").arg(table, ownKey.value(table), column),
               {{"A1", key}});
    else
        test::seedExec(d, QString("Insert Into %1 (%2) Values (:A1)").arg(table, column), {{"A1", key}});
}

// An editor whose checks pass just before another workstation adds a row
// of the same number.
template <class Editor>
class Overtaken : public Editor {
public:
    using Editor::Editor;
    // Left empty it does nothing, and the editor behaves like its base class.
    std::function<void()> meanwhile;

protected:
    bool checkFields(bool add) override
    {
        // The base checks come first, and the foreign row goes in only when they have passed. It
        // thus arrives after the search for a duplicate and before the insert, the moment that
        // cannot be hit from outside. The result is handed on unchanged so that the save
        // continues.
        const bool ok = Editor::checkFields(add);
        if (ok && meanwhile)
            meanwhile();
        return ok;
    }
};

}  // namespace

// init() and cleanup() run around each test function and each of its data rows, so each run starts
// from a new database and nothing has to be undone at its end.
class TstStaff : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registeredScreensAndTemplates();

    void warehouseEditorChecks_data();
    void warehouseEditorChecks();
    void warehouseFormerKeeperAndPaging();
    void warehouseChangedMeanwhile();
    void warehouseDelete_data();
    void warehouseDelete();

    void departmentDialog_data();
    void departmentDialog();
    void departmentDelete_data();
    void departmentDelete();
    void departmentTreeListsSubtree();

    void numberTakenMeanwhile_data();
    void numberTakenMeanwhile();

    void employeeEditorChecks_data();
    void employeeEditorChecks();
    void employeeAddAndModify();
    void employeeQuickAdd();
    void employeeDelete_data();
    void employeeDelete();
    void employeeColumnCaptions_data();
    void employeeColumnCaptions();

private:
    std::unique_ptr<test::TestDatabase> t;
    // Declared after the database it was built on, so it is destroyed before it.
    std::unique_ptr<test::TestUser> user;
    void logIn(const FormRights &rights = FormRights::all());
};

// The order matters: the fixture and the user both need the installed database, and the screens
// need a logged-in user.
void TstStaff::init()
{
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    fixture(t->db());
    logIn();
}

void TstStaff::cleanup()
{
    // The user works on the database, so he is released first.
    user.reset();
    t.reset();
}

void TstStaff::logIn(const FormRights &rights)
{
    // The old T01 goes before the new one is made. Assigning directly would build the second while
    // the first still exists.
    user.reset();
    user = std::make_unique<test::TestUser>(t->db(), "T01");
    // With no rights at all, nothing is granted. That gives employeeQuickAdd() a user without an
    // entry for the screen, besides one whose entry lacks the right to add.
    if (!rights.isNone()) {
        user->grant("FrmWarehouse", rights);
        user->grant("FrmUser", rights);
    }
    // The three department functions are allowed separately and do not depend on the rights passed
    // in.
    user->allow({"AddUserType", "EditUserType", "DeleteUserType"}).logIn();
}

void TstStaff::registeredScreensAndTemplates()
{
    for (const char *name : {"FrmWarehouse", "FrmUser"}) {
        // The screens are looked up by name and built through the registry, so a screen that was
        // never registered is noticed here.
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(QString::fromLatin1(name));
        QVERIFY2(info && info->create, name);
        // Built without a parent, so the pointer owns the widget and deletes it at the end of the
        // round.
        std::unique_ptr<QWidget> w(info->create(nullptr));
        QVERIFY(w);
    }
    // The warehouse picker's "编辑" opens the warehouse list; the picker
    // reads its list again once the list has closed.
    TFrmSelectWarehouse picker(nullptr, &t->db());
    picker.show();
    QString opened;
    // Set before the button is triggered, since trigger() does not return until the list window
    // has closed. The timer fires inside that window's event loop.
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        // Without a modal window opened stays empty, and the comparison with the class name fails.
        if (!w)
            return;
        opened = QString::fromLatin1(w->metaObject()->className());
        // Added while the list is open, so W04 can appear in the picker only if the picker reads
        // its rows again afterwards.
        test::seedExec(t->db(), "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W04', '新仓')");
        w->close();
    });
    picker.EditButton->trigger();
    QCOMPARE(opened, QString("kelvo::masterdata::TFrmWarehouse"));
    QVERIFY(column(picker.DBGridEh1, "WarehouseNo").contains("W04"));
    // Each of the two lists must have exactly one report template: none would fail, and so would a
    // second one.
    for (const char *report : {"仓库资料表", "员工资料表"})
        QCOMPARE(t->db().scalar("Select Count(*) From ReportTable Where ReportType=:A1", {{"A1", QString::fromUtf8(report)}}).toInt(), 1);
}

// ---------------------------------------------------------------- warehouses

void TstStaff::warehouseEditorChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keeper");   // typed into the keeper box
    QTest::addColumn<QString>("message");  // empty: saved
    QTest::addColumn<QString>("focus");
    // A single blank counts as empty, as the fields are trimmed before the check.
    QTest::newRow("number") << " " << "新仓" << "E01" << "仓库编号不可为空，请您重新录入。" << "Edit1";
    QTest::newRow("name") << "W09" << " " << "E01" << "仓库名称不可为空，请您重新录入。" << "Edit2";
    QTest::newRow("no keeper") << "W09" << "新仓" << "" << "仓库管理员资料录入有误，请您重新录入。" << "Edit3";
    // E02 exists but has left, and is refused with the same words as a number nobody has.
    QTest::newRow("keeper left") << "W09" << "新仓" << "E02" << "仓库管理员资料录入有误，请您重新录入。" << "Edit3";
    QTest::newRow("unknown keeper") << "W09" << "新仓" << "E99" << "仓库管理员资料录入有误，请您重新录入。" << "Edit3";
    // Trimmed to W01 before the search for a duplicate, so blanks do not get a second W01 in.
    QTest::newRow("exists") << " W01 " << "新仓" << "E01" << "当前仓库已存在，请您重新录入。" << "Edit1";
    // After a save the focus is back on the number, ready for the next warehouse.
    QTest::newRow("saved trimmed") << " W09 " << " 新仓 " << "E03" << "" << "Edit1";
}

void TstStaff::warehouseEditorChecks()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, keeper);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ui::MessageRecorder rec;
    // A copy of the rows, so that a refused save can be shown to have changed nothing at all, not
    // just to have added no row.
    const QStringList before = test::tableRows(t->db(), "WarehouseTable");
    TFrmWarehouse l(nullptr, &t->db());
    // The window lives on the stack, so closing it must not delete it. The other list windows in
    // these tests switch this off for the same reason.
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    TFrmEditWarehouse ed(&l);
    // Tag 1 opens the editor for adding and Tag 2 for modifying. It is set before show(), as the
    // shown editor is already laid out for its task.
    ed.Tag = 1;
    ed.show();
    // There is no row to page from while adding, so the two paging buttons are hidden.
    QVERIFY(ed.SpeedButton2->isHidden() && ed.SpeedButton3->isHidden());
    ed.activateWindow();
    ed.Edit1->setText(number);
    ed.Edit2->setText(name);
    // enter(), setText() and leave() go through what a user does in a lookup box. The typed number
    // is looked up in leave(), and setting the text alone would not do that.
    ed.Edit3->enter();
    ed.Edit3->setText(keeper);
    ed.Edit3->leave();
    ed.Edit4->setText(" 北区 ");
    ed.BitBtn1->click();
    QVERIFY(ed.focusWidget());
    QCOMPARE(ed.focusWidget()->objectName(), focus);
    if (!message.isEmpty()) {
        QCOMPARE(rec.last(), message);
        QCOMPARE(test::tableRows(t->db(), "WarehouseTable"), before);
        // The refused cases end here. What follows applies to the saved row W09 alone.
        return;
    }
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    QCOMPARE(test::tableRows(t->db(), "WarehouseTable",
                             "WarehouseNo")
                 .size(),
             before.size() + 1);
    QSqlQuery q = t->db().exec("Select WarehouseName, WarehouseStorer, WarehouseArea From WarehouseTable Where WarehouseNo='W09'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("新仓"));
    QCOMPARE(q.value(1).toString(), QString("E03"));
    // Typed as " 北区 ", so the area is trimmed as number and name are.
    QCOMPARE(q.value(2).toString(), QString("北区"));
    // The box shows the name, while the number E03 is what was stored.
    QCOMPARE(ed.Edit3->text(), QString("王五"));
    // The open list shows the new row without being refreshed by hand.
    QVERIFY(column(l.DBGridEh1, "WarehouseNo").contains("W09"));
    // OK again without a new number.
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("当前仓库已存在，请您重新录入。"));
}

void TstStaff::warehouseFormerKeeperAndPaging()
{
    ui::MessageRecorder rec;
    TFrmWarehouse l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // The editor takes the list's current row, so the row is selected before the editor is shown.
    QVERIFY(selectRow(l.DBGridEh1, "WarehouseNo", "W02"));
    TFrmEditWarehouse ed(&l);
    ed.Tag = 2;
    ed.CanEdit = true;
    ed.show();
    // The number identifies the row and cannot be changed while modifying.
    QVERIFY(!ed.Edit1->isEnabled());
    QCOMPARE(ed.SpeedButton2->text(), QString("下一条"));
    QCOMPARE(ed.SpeedButton3->text(), QString("上一条"));
    // A keeper who has left is shown, but the save is refused.
    QCOMPARE(ed.Edit3->text(), QString("李四"));
    // The box shows the name and its Hint holds the number, so both can be checked apart.
    QCOMPARE(ed.Edit3->Hint(), QString("E02"));
    ed.Edit2->setText("门市仓改");
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("仓库管理员资料录入有误，请您重新录入。"));
    // Typing the number of one who has left empties the box.
    ed.Edit3->enter();
    // Entering the box swaps the name for the number. Leaving looks the number up again, and as
    // E02 has left the box ends empty although nothing was typed.
    QCOMPARE(ed.Edit3->text(), QString("E02"));
    ed.Edit3->leave();
    QVERIFY(ed.Edit3->text().isEmpty() && ed.Edit3->Hint().isEmpty());
    ed.Edit3->enter();
    ed.Edit3->setText("E01");
    ed.Edit3->leave();
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("资料成功修改！"));
    // The number chosen in the box is stored, not the name it shows.
    QCOMPARE(t->db().scalar("Select WarehouseStorer From WarehouseTable Where WarehouseNo='W02'").toString(), QString("E01"));
    // "下一条" steps back, "上一条" forward; nothing beyond the ends.
    ed.SpeedButton2->click();
    QCOMPARE(ed.Edit1->text(), QString("W01"));
    ed.SpeedButton2->click();
    QCOMPARE(ed.Edit1->text(), QString("W01"));
    ed.SpeedButton3->click();
    ed.SpeedButton3->click();
    ed.SpeedButton3->click();
    QCOMPARE(ed.Edit1->text(), QString("W03"));
}

void TstStaff::warehouseChangedMeanwhile()
{
    ui::MessageRecorder rec;
    TFrmWarehouse l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // A second connection plays the other workstation, so its change does not pass through the one
    // the editor uses.
    auto other = t->connectAgain();
    TFrmEditWarehouse ed(&l);
    ed.Tag = 2;
    ed.CanEdit = true;
    ed.show();
    QCOMPARE(ed.Edit1->text(), QString("W01"));
    // Comes after the editor has read the row and before it saves, so the row no longer is what
    // the editor read.
    test::seedExec(other, "Update WarehouseTable Set WarehouseName='别处改过' Where WarehouseNo='W01'");
    ed.Edit2->setText("这里改的");
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("作业修改过程中发生错误，请您稍候再试。"));
    QVERIFY2(rec.lastDetails().contains(kChanged), qPrintable(rec.lastDetails()));
    // The refused save has read the row again: the editor shows the other workstation's name, and
    // the text typed here is gone.
    QCOMPARE(ed.Edit2->text(), QString("别处改过"));
    ed.Edit2->setText("这里改的");
    // The editor now holds the current state of the row, so the same change goes through the
    // second time.
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("资料成功修改！"));
    QCOMPARE(t->db().scalar("Select WarehouseName From WarehouseTable Where WarehouseNo='W01'").toString(), QString("这里改的"));
}

void TstStaff::warehouseDelete_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    // The quantity is 0 on purpose: the existence of a stock row blocks the delete, whatever it
    // counts.
    QTest::newRow("stock row of quantity 0") << "StocksTable" << "WarehouseNo"
                                             << "当前仓库中仍有商品资料存在,您无法进行删除作业!";
    // One data row for each place that can name a warehouse, taken from the shared list. A place
    // added to that list gets its test without a change here, and the message is built from its
    // label.
    for (const masters::UsageSite &p : masters::masterUsageSites(masters::Master::Warehouse))
        QTest::newRow(qPrintable(p.table + "." + p.column))
            << p.table << p.column << QString("当前仓库资料仍有%1存在,您无法进行删除作业!").arg(p.label);
    // Without a table nothing is inserted, and the delete has to succeed.
    QTest::newRow("nothing names it") << "" << "" << "";
}

void TstStaff::warehouseDelete()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, message);
    auto &d = t->db();
    // Stock rows are written out here because this case needs a quantity of 0 besides the
    // warehouse.
    if (table == "StocksTable")
        test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W03', 'I1', 0)");
    else if (!table.isEmpty())
        insertReference(d, table, column, "W03");
    ui::MessageRecorder rec;
    TFrmWarehouse l(nullptr, &d);
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(selectRow(l.DBGridEh1, "WarehouseNo", "W03"));
    // Runs the whole delete, checks and question included. The recorder stands in for the user,
    // and the delete goes ahead after the question.
    l.DeleteButton->trigger();
    if (!message.isEmpty()) {
        QCOMPARE(rec.last(), message);
        // The refusal must come before anything is deleted, so W03 is still there.
        QVERIFY(d.scalar("Select 1 From WarehouseTable Where WarehouseNo='W03'").isValid());
        return;
    }
    // On success the question is the last message, so no further message follows the delete.
    QCOMPARE(rec.last(), QString("确定要删除当前仓库资料吗？"));
    QVERIFY(!d.scalar("Select 1 From WarehouseTable Where WarehouseNo='W03'").isValid());
    // The local variable named column hides the function, so the function is called through its
    // namespace.
    QCOMPARE(KELVO_TEST_SCOPE::column(l.DBGridEh1, "WarehouseNo"), (QStringList{"W01", "W02"}));
}

// ---------------------------------------------------------------- departments

void TstStaff::departmentDialog_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("current");  // Tag 2: the department; Tag 1: the preset parent
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");   // typed into the parent box; "-" leaves it
    QTest::addColumn<QString>("message");  // empty: saved
    // Compared for saved rows alone. A refused row is checked by comparing the whole table with
    // its state before.
    QTest::addColumn<QString>("storedParent");
    // Number and parent are both empty and therefore equal. The comparison with the parent runs
    // before the check for empty fields, so its message is the one given.
    QTest::newRow("empty number, no parent") << 1 << "" << "" << "名" << "-" << "部门编号不可同上级部门编号相同！" << "";
    QTest::newRow("number equals parent") << 1 << "01" << "01" << "名" << "-" << "部门编号不可同上级部门编号相同！" << "";
    QTest::newRow("empty name") << 1 << "01" << "03" << " " << "-" << "部门编号或部门名称不可为空，请您重新录入。" << "";
    QTest::newRow("duplicate") << 1 << "" << "02" << "重复" << "-" << "编号为【02】部门资料已存在部门档中。" << "";
    // The parent box is not touched, so 01 comes from the preset.
    QTest::newRow("new under preset") << 1 << "01" << "0102" << "销售二组" << "-" << "" << "01";
    // 0101 already lies below 01. Accepting it as parent would close a circle, and neither
    // department could be reached from the root any more.
    QTest::newRow("parent is own child") << 2 << "01" << "01" << "销售部" << "0101" << "上级部门不可为当前部门或其下级部门！" << "000000";
    // The chain is 0101, 01, 000000, so the check has to climb more than one level to find the
    // department itself.
    QTest::newRow("parent is own grandchild") << 2 << "000000" << "000000" << "所有员工" << "0101" << "上级部门不可为当前部门或其下级部门！" << "";
    // A department as its own parent falls under the comparison of the two numbers and gets that
    // message, not the one about sub-departments.
    QTest::newRow("parent is itself") << 2 << "01" << "01" << "销售部" << "01" << "部门编号不可同上级部门编号相同！" << "000000";
    QTest::newRow("modify name and parent") << 2 << "0101" << "0101" << "一组" << "02" << "" << "02";
    QTest::newRow("modify empty name") << 2 << "0101" << "0101" << " " << "-" << "部门名称名称不可为空，请您重新录入。" << "01";
}

void TstStaff::departmentDialog()
{
    QFETCH(int, tag);
    QFETCH(QString, current);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, message);
    QFETCH(QString, storedParent);
    ui::MessageRecorder rec;
    const QStringList before = test::tableRows(t->db(), "UserTypeTable");
    TFrmUserType dlg(nullptr, &t->db());
    // The meaning of the data column current depends on the tag: the preset parent when adding,
    // the department to change when modifying. Both are set before show().
    dlg.Tag = tag;
    if (tag == 1)
        dlg.ParentPreset = current;
    else
        dlg.CurrentDeptNo = current;
    dlg.show();
    if (tag == 1)
        dlg.Edit1->setText(number);
    // When adding this repeats what was typed. When modifying nothing was typed, so it shows that
    // the dialog filled in the number of the current department.
    QCOMPARE(dlg.Edit1->text(), number);
    dlg.Edit2->setText(name);
    // With "-" the box is never entered, so the preset or stored parent stays as the dialog loaded
    // it.
    if (parent != "-") {
        dlg.edt_Dept->enter();
        dlg.edt_Dept->setText(parent);
        dlg.edt_Dept->leave();
    }
    dlg.BitBtn1->click();
    if (!message.isEmpty()) {
        QCOMPARE(rec.last(), message);
        QCOMPARE(test::tableRows(t->db(), "UserTypeTable"), before);
        return;
    }
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    // Parent and name are read back from the table by the number, as the boxes would only show
    // what was typed.
    QCOMPARE(t->db().scalar("Select UserTypeParent From UserTypeTable Where UserTypeNo=:A1", {{"A1", number}}).toString(),
             storedParent);
    QCOMPARE(t->db().scalar("Select UserTypeName From UserTypeTable Where UserTypeNo=:A1", {{"A1", number}}).toString(), name);
}

void TstStaff::departmentDelete_data()
{
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("message");
    QTest::newRow("none selected") << "" << "没有选中可供删除的部门资料，请您稍候再试。";
    // 01 has the employee E01 as well, so this also fixes the order: sub-departments are checked
    // before employees.
    QTest::newRow("has a sub-department") << "01" << "此部门资料仍有下级部门存在，无法进行删除作业。";
    // E02 is the only employee there and has left, yet his row still names the department.
    QTest::newRow("only a former employee") << "0101" << "此部门里仍有员工资料存在，您无法进行删除作业。";
    // On success the question is the last message. The test adds 03 itself, without employees or
    // sub-departments.
    QTest::newRow("empty department") << "03" << "您确定要进行删除作业吗？";
}

void TstStaff::departmentDelete()
{
    QFETCH(QString, dept);
    QFETCH(QString, message);
    test::seedExec(t->db(), "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values ('03', '后勤', '000000')");
    ui::MessageRecorder rec;
    // Called directly, without the employee list. The result tells whether a department was
    // deleted.
    const bool deleted = deleteUserType(t->db(), dept, nullptr);
    QCOMPARE(rec.last(), message);
    QCOMPARE(deleted, dept == "03");
    // The condition covers both parts before the question mark: no row is expected when no
    // department was given or when it was deleted, otherwise one.
    QCOMPARE(t->db().scalar("Select Count(*) From UserTypeTable Where UserTypeNo=:A1", {{"A1", dept}}).toInt(),
             dept.isEmpty() || deleted ? 0 : 1);
}

void TstStaff::departmentTreeListsSubtree()
{
    ui::MessageRecorder rec;
    TFrmUser l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // The list starts with everyone, including E02, who has left, and T01, the test user.
    QCOMPARE(column(l.DBGridEh1, "UserNo"), (QStringList{"E01", "E02", "E03", "T01"}));
    // The buttons follow the three department functions that logIn() allows.
    QVERIFY(l.DeptAddButton->isEnabled() && l.DeptEditButton->isEnabled() && l.DeptDeleteButton->isEnabled());
    QVERIFY(l.TreeView1->selectKey("01"));
    // Selecting 01 also lists E02, who belongs to 0101 below it. Selecting 0101 leaves out E01 of
    // the department above.
    QCOMPARE(column(l.DBGridEh1, "UserNo"), (QStringList{"E01", "E02"}));
    QVERIFY(l.TreeView1->selectKey("0101"));
    QCOMPARE(column(l.DBGridEh1, "UserNo"), (QStringList{"E02"}));
    // The keyword search looks through every employee.
    l.Edit1->setText(" 王 ");
    l.SpeedButton1->click();
    // E03 belongs to 02 while 0101 is still selected, so the search is not limited to the selected
    // department. The blanks around the keyword are trimmed.
    QCOMPARE(column(l.DBGridEh1, "UserNo"), (QStringList{"E03"}));
}

// ---------------------------------------------------------------- employees

// A number another workstation takes after the editor's checks (in
// another case) is refused with the screen's words, not the database's;
// the typed number stays selected for a new one.
void TstStaff::numberTakenMeanwhile_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("otherRow");  // the other workstation's insert
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The other row is in lower case while the editor types W09. The two count as the same number,
    // so a comparison that minds the case would miss the clash.
    QTest::newRow("warehouse") << "WarehouseTable"
                               << "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('w09', '别处')"
                               << "当前仓库已存在，请您重新录入。" << "Edit1";
    QTest::newRow("employee") << "UserTable"
                              << "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) "
                                 "Values ('01', 'e09', '别处', '在职')"
                              << "此员工编号已存在，请您重新录入。" << "Edit2";
}

void TstStaff::numberTakenMeanwhile()
{
    QFETCH(QString, table);
    QFETCH(QString, otherRow);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ui::MessageRecorder rec;
    // The competing row comes in over its own connection, as from another workstation.
    auto other = t->connectAgain();
    const QStringList before = test::tableRows(t->db(), table);
    const auto meanwhile = [&] {
        test::seedExec(other, otherRow);
    };
    TFrmWarehouse l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFrmMasterEditor> owned;  // goes before the list it may belong to
    if (table == "WarehouseTable") {
        l.show();
        // The typed pointer gives access to this editor's boxes, while owned holds it by its base
        // class for the steps both kinds share.
        auto *ed = new Overtaken<TFrmEditWarehouse>(&l);
        owned.reset(ed);
        // Set before OK is clicked, as it runs from within the checks of that click.
        ed->meanwhile = meanwhile;
        ed->Tag = 1;
        ed->show();
        ed->Edit1->setText("W09");
        ed->Edit2->setText("新仓");
        ed->Edit3->enter();
        ed->Edit3->setText("E01");
        ed->Edit3->leave();
    } else {
        // Works without a list window: the employee editor gets the database directly.
        auto *ed = new Overtaken<TFrmEditUser>(nullptr, &t->db());
        owned.reset(ed);
        ed->meanwhile = meanwhile;
        ed->Tag = 1;
        ed->show();
        ed->Edit2->setText("E09");
        ed->Edit3->setText("赵六");
        ed->DBEditEh3->enter();
        ed->DBEditEh3->setText("01");
        ed->DBEditEh3->leave();
    }
    // The one click runs the checks, lets the foreign row in and then tries the insert, which
    // fails on the number.
    owned->BitBtn1->click();
    QCOMPARE(rec.last(), message);
    // Empty details mean that the database's own error text was not passed on to the user.
    QVERIFY2(rec.lastDetails().isEmpty(), qPrintable(rec.lastDetails()));
    QVERIFY(owned->focusWidget());
    QCOMPARE(owned->focusWidget()->objectName(), focus);
    // Only the other workstation's row came.
    const QStringList after = test::tableRows(t->db(), table);
    QCOMPARE(after.size(), before.size() + 1);
    const bool warehouse = table == "WarehouseTable";
    // Asked for in upper case and found although stored in lower case. The name shows that the
    // other workstation's row was not overwritten.
    QCOMPARE(t->db().scalar(QString("Select %1 From %2 Where %3 = :A1")
                                .arg(warehouse ? "WarehouseName" : "UserName", table, warehouse ? "WarehouseNo" : "UserNo"),
                            {{"A1", warehouse ? "W09" : "E09"}})
                 .toString(),
             QString("别处"));
}

void TstStaff::employeeEditorChecks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dept");  // typed into the department box
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("number") << " " << "赵六" << "01" << "员工编号不可为空，请您重新录入。" << "Edit2";
    QTest::newRow("name") << "E09" << " " << "01" << "员工姓名不可为空，请您重新录入。" << "Edit3";
    QTest::newRow("no department") << "E09" << "赵六" << "" << "员工部门不可为空，请重新录入。" << "DBEditEh3";
    // 99 is not in the table, so leaving the box empties it and the message is the one for a
    // missing department.
    QTest::newRow("unknown department") << "E09" << "赵六" << "99" << "员工部门不可为空，请重新录入。" << "DBEditEh3";
    // Trimmed to E01 before the search for a duplicate.
    QTest::newRow("exists") << " E01 " << "赵六" << "01" << "此员工编号已存在，请您重新录入。" << "Edit2";
}

void TstStaff::employeeEditorChecks()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, dept);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ui::MessageRecorder rec;
    // Compared after the refused save, which may neither add nor change an employee.
    const QStringList before = test::tableRows(t->db(), "UserTable");
    TFrmEditUser ed(nullptr, &t->db());
    ed.Tag = 1;
    ed.show();
    ed.Edit2->setText(number);
    ed.Edit3->setText(name);
    ed.DBEditEh3->enter();
    ed.DBEditEh3->setText(dept);
    ed.DBEditEh3->leave();
    // Turns to the second page before OK. The department box is on the first, so the editor has to
    // turn back before it can put the focus there.
    ed.cxPageControl1->setCurrentIndex(1);
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), message);
    QCOMPARE(test::tableRows(t->db(), "UserTable"), before);
    QVERIFY(ed.focusWidget());
    QCOMPARE(ed.focusWidget()->objectName(), focus);
    if (focus == "DBEditEh3")
        QCOMPARE(ed.cxPageControl1->currentIndex(), 0);
}

void TstStaff::employeeAddAndModify()
{
    ui::MessageRecorder rec;
    test::seedExec(t->db(), "Delete From UserGradeTable");
    // 经理 goes in first but has the higher SEQ. The box offering 业务员 first therefore shows that the
    // grades are sorted by SEQ.
    test::seedExec(t->db(), "Insert Into UserGradeTable (UserGrade, SEQ) Values ('经理', 2), ('业务员', 1)");
    TFrmUser l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(l.TreeView1->selectKey("0101"));
    {
        TFrmEditUser ed(&l);
        ed.Tag = 1;
        // The department selected in the tree is handed to the new employee, so the editor opens
        // with 0101 filled in.
        ed.UserTypeNo = l.currentCategory();
        ed.show();
        QCOMPARE(ed.DBEditEh3->text(), QString("销售一组"));
        QCOMPARE(ed.DBEditEh3->Hint(), QString("0101"));
        QCOMPARE(ed.ComboBox1->currentText(), QString("男"));
        QCOMPARE(ed.ComboBox2->currentText(), QString("业务员"));
        QCOMPARE(ed.DateTimePicker1->date(), QDate(1980, 1, 1));
        QCOMPARE(ed.DateTimePicker2->date(), QDate(2030, 1, 15));
        // The rate is shown with two decimals, so 2.5 typed below comes back as 2.50 when the row
        // is opened again.
        QCOMPARE(ed.edt_UserRate->text(), QString("0.00"));
        ed.Edit2->setText(" E09 ");
        ed.Edit3->setText(" 赵六 ");
        ed.ComboBox1->setCurrentIndex(1);
        ed.edt_UserRate->setText("2.5");
        ed.Edit8->setText("010-1234");
        ed.Edit11->setText("12345");
        ed.BitBtn1->click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // The editor stays open after adding, and a second OK with the same number is refused.
        ed.BitBtn1->click();
        QCOMPARE(rec.last(), QString("此员工编号已存在，请您重新录入。"));
    }
    // Reads the row itself: typed values arrive trimmed, untouched boxes store their presets, and
    // UserWorkUser names the logged-in T01.
    QSqlQuery q = t->db().exec("Select UserTypeNo, UserName, UserSex, UserBirthDay, UserGrade, UserRate, UserPhone1, UserMSN, "
                               "UserWorkUser, UserWorkDate, EnabledFlag From UserTable Where UserNo='E09'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("0101"));
    QCOMPARE(q.value(1).toString(), QString("赵六"));
    QCOMPARE(q.value(2).toString(), QString("女"));
    QCOMPARE(q.value(3).toString(), QString("1980-01-01"));
    QCOMPARE(q.value(4).toString(), QString("业务员"));
    QCOMPARE(q.value(5).toDouble(), 2.5);
    QCOMPARE(q.value(6).toString(), QString("010-1234"));
    QCOMPARE(q.value(7).toString(), QString("12345"));
    QCOMPARE(q.value(8).toString(), QString("T01"));
    QCOMPARE(q.value(9).toString(), QString("2030-01-15"));
    QCOMPARE(q.value(10).toString(), QString("在职"));
    q.finish();  // no read left open while another connection writes
    QVERIFY(column(l.DBGridEh1, "UserNo").contains("E09"));

    // Modify: marked as left; a department gone meanwhile keeps its number.
    QVERIFY(selectRow(l.DBGridEh1, "UserNo", "E09"));
    // No department 77 exists, which is the state left behind when a department is gone while an
    // employee still names it.
    test::seedExec(t->db(), "Update UserTable Set UserTypeNo='77' Where UserNo='E09'");
    // The row was changed behind the list's back. Without this the editor would start from the old
    // row with 0101.
    l.refreshCurrentByKey("E09");
    TFrmEditUser ed(&l);
    ed.Tag = 2;
    ed.CanEdit = true;
    ed.show();
    QVERIFY(!ed.Edit2->isEnabled());
    // The box has no name to show, but its Hint keeps 77. That is what lets the save below store
    // the number unchanged.
    QVERIFY(ed.DBEditEh3->text().isEmpty());
    QCOMPARE(ed.DBEditEh3->Hint(), QString("77"));
    QCOMPARE(ed.ComboBox1->currentText(), QString("女"));
    QCOMPARE(ed.edt_UserRate->text(), QString("2.50"));
    // The tick means that the employee has left and is stored as 离职.
    ed.CheckBox1->setChecked(true);
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("作业成功修改！"));
    QCOMPARE(t->db().scalar("Select EnabledFlag From UserTable Where UserNo='E09'").toString(), QString("离职"));
    QCOMPARE(t->db().scalar("Select UserTypeNo From UserTable Where UserNo='E09'").toString(), QString("77"));
    // Entering and leaving the box empties it; the save is then refused.
    ed.DBEditEh3->enter();
    ed.DBEditEh3->leave();
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("员工部门不可为空，请重新录入。"));

    // Another workstation changed the row meanwhile.
    auto other = t->connectAgain();
    // Fills number and name without a lookup. A valid department is needed here, otherwise the
    // save would stop at that check and never reach the comparison of row versions.
    ed.DBEditEh3->setRecord("02", "仓储部");
    test::seedExec(other, "Update UserTable Set UserName='别处改过' Where UserNo='E09'");
    ed.BitBtn1->click();
    // The reason stands inside the message here, not in its details as in the warehouse editor.
    QCOMPARE(rec.last(), QString("作业修改过程中发生错误，错误原因为【%1】。").arg(kChanged));
    // The editor has read the row again and shows the other workstation's name.
    QCOMPARE(ed.Edit3->text(), QString("别处改过"));
}

void TstStaff::employeeQuickAdd()
{
    ui::MessageRecorder rec;
    // Without AddFlag of FrmUser: refused, no editor.
    FormRights noAdd = FormRights::all();
    // Everything is granted except adding, so the refusal hangs on this one right.
    noAdd.add = false;
    logIn(noAdd);
    // A refusal returns an empty list, the same as closing the editor without adding anyone. The
    // message tells the two apart.
    QVERIFY(quickAddEmployee(nullptr, &t->db()).isEmpty());
    QCOMPARE(rec.last(), QString("您不具备新增员工的权限！"));
    // No entry for the screen at all must be refused like an entry without the right to add.
    logIn(FormRights{});
    QVERIFY(quickAddEmployee(nullptr, &t->db()).isEmpty());
    QCOMPARE(rec.last(), QString("您不具备新增员工的权限！"));

    logIn();
    rec.clear();
    bool ran = false;
    // Set before the call, because quickAddEmployee() returns only after its editor has closed.
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditUser *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        // Reached only when the modal window is an employee editor. The check after the call would
        // otherwise miss that the steps below never ran.
        ran = true;
        QVERIFY(ed->SpeedButton1->isHidden() && ed->SpeedButton2->isHidden());
        // No department is preset, as there is no tree to take one from.
        QVERIFY(ed->DBEditEh3->Hint().isEmpty());
        ed->Edit2->setText("Q1");
        ed->Edit3->setText("快速");
        ed->DBEditEh3->setRecord("02", "仓储部");
        ed->BitBtn1->click();
        // Only the number is changed. Name and department stay from Q1, so the second OK passes
        // the checks and Q2 is stored in 02 as well.
        ed->Edit2->setText("Q2");
        ed->BitBtn1->click();
        ed->BitBtn2->click();
    });
    // The numbers come back in the order they were added.
    QCOMPARE(quickAddEmployee(nullptr, &t->db()), (QStringList{"Q1", "Q2"}));
    QVERIFY(ran);
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    QCOMPARE(t->db().scalar("Select UserTypeNo From UserTable Where UserNo='Q2'").toString(), QString("02"));
}

void TstStaff::employeeDelete_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("label");
    // One data row for each place that can name an employee, from the list the message labels come
    // from too.
    for (const masters::UsageSite &p : masters::masterUsageSites(masters::Master::Employee))
        QTest::newRow(qPrintable(p.table + "." + p.column)) << p.table << p.column << p.label;
    QTest::newRow("nothing names them") << "" << "" << "";
}

void TstStaff::employeeDelete()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, label);
    // The fixed count makes a place that is added or lost show up here. The generated data rows
    // alone would simply follow the list.
    QCOMPARE(masters::masterUsageSites(masters::Master::Employee).size(), 25);
    auto &d = t->db();
    // Adds a row that names E03 in the place under test, so that the refusal names exactly this
    // label.
    if (!table.isEmpty())
        insertReference(d, table, column, "E03");
    ui::MessageRecorder rec;
    TFrmUser l(nullptr, &d);
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(selectRow(l.DBGridEh1, "UserNo", "E03"));
    // The keeper of W03 is E03: only that probe may refuse for it.
    if (table != "WarehouseTable")
        test::seedExec(d, "Update WarehouseTable Set WarehouseStorer='E01' Where WarehouseNo='W03'");
    // The last message is either the refusal with the label of the place or, when nothing names
    // E03, the question before the delete.
    l.DeleteButton->trigger();
    if (!table.isEmpty()) {
        QCOMPARE(rec.last(), QString("当前员工资料仍有%1存在,您无法进行删除作业!").arg(label));
        // A refused delete leaves the employee in place.
        QVERIFY(d.scalar("Select 1 From UserTable Where UserNo='E03'").isValid());
        return;
    }
    QCOMPARE(rec.last(), QString("您确定要删除此员工资料吗?"));
    QVERIFY(!d.scalar("Select 1 From UserTable Where UserNo='E03'").isValid());
}

// The employee columns of the employee list and the employee (keeper)
// picker are titled as the employee editor names the fields; the person
// column of the documents keeps its own caption.
void TstStaff::employeeColumnCaptions_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("list, name") << "FrmUser" << "UserName" << "员工姓名";
    QTest::newRow("list, birthday") << "FrmUser" << "UserBirthDay" << "员工生日";
    QTest::newRow("list, native place") << "FrmUser" << "UserPlace" << "员工籍贯";
    QTest::newRow("list, joined") << "FrmUser" << "UserComeDate" << "进厂日期";
    QTest::newRow("picker, name") << "FrmSelectUser" << "UserName" << "员工姓名";
    QTest::newRow("picker, birthday") << "FrmSelectUser" << "UserBirthDay" << "员工生日";
}

void TstStaff::employeeColumnCaptions()
{
    QFETCH(QString, screen);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    ui::MessageRecorder rec;
    std::unique_ptr<QWidget> w;
    ui::DataGrid *grid = nullptr;
    if (screen == QLatin1String("FrmUser")) {
        // Built without arguments, so the screen works on the database installed in init().
        auto *list = new TFrmUser;
        w.reset(list);
        list->show();
        grid = list->DBGridEh1;
    } else {
        auto *picker = new TFrmSelectUser;
        // Not shown: the picker's columns are read straight after it is built, while the list
        // above is shown first.
        w.reset(picker);
        grid = picker->DBGridEh1;
    }
    QString title;
    // Field names are compared without regard to case. When the column is missing the title stays
    // empty and the comparison below fails.
    for (const ui::GridColumn &c : grid->columns())
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            title = c.title;
    QCOMPARE(title, caption);
    QVERIFY(rec.messages.isEmpty());
    // The dictionary still calls this field 经手人, as the documents do. The caption 员工姓名 in list and
    // picker therefore does not come from changing the shared dictionary row.
    QCOMPARE(t->db().scalar("Select FieldChineseName From DBFieldTable Where FieldNo = 'UserName'").toString(),
             QString("经手人"));
}

KELVO_TEST_MAIN(TstStaff)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_staff.moc"
