// KELVO_DB_TEST
// The lookup pickers, tree pickers and match lists: results on OK, nothing
// on Cancel, the partner kinds, searches with quotes and LIKE wildcards.

#include "core/appcontext.h"
#include "platform/session.h"
#include "entry/selectpickers.h"
#include "stock/findstocksdialogs.h"
#include "core/inifile.h"
#include "platform/lookupbox.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/categorytree.h"
#include "platform/userdefineclass.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::entry;
using kelvo::stock::TFrmSelectPrice;
using kelvo::stock::TfrmSearchItemCase;
using kelvo::stock::TfrmShowPic;

namespace {

// Every column of the views the pickers show gets a field-dictionary row.
void fillFieldDictionary(db::Database &d)
{
    // The probe before the insert is needed because the views can share a column name: a name met
    // in an earlier view, or one the database already holds, gets no second row. The column name
    // itself serves as caption, so captions are not empty.
    for (const char *view : {"CustomerTableView", "ItemTableView", "UserTableView", "WarehouseView"})
        for (const QString &c : d.columns(view))
            if (!d.scalar("Select 1 From DBFieldTable Where FieldNo=:A1", {{"A1", c}}).isValid())
                test::seedExec(d, "Insert Into DBFieldTable (FieldNo, FieldChineseName, FieldType) Values (:A1, :A1, 'string')",
                       {{"A1", c}});
}

// Reads the grid from top to bottom, so comparing the result with a list checks the order of the
// rows as well as their content. A null value becomes an empty string.
QStringList column(kelvo::ui::DataGrid *g, const QString &field)
{
    QStringList out;
    for (int i = 0; i < g->rowCount(); ++i)
        out << g->value(i, field).toString();
    return out;
}

// Runs exec() and acts on the dialog once it is shown.
template <typename Dlg, typename Fn>
int execWith(Dlg &dlg, Fn fn)
{
    // The zero timer fires inside the event loop that exec() starts, when the dialog is already
    // up. With dlg as context the call is dropped if the dialog dies first. fn is captured by
    // reference, which holds because exec() keeps this frame alive. fn has to close the dialog, as
    // exec() returns only then.
    QTimer::singleShot(0, &dlg, [&] { fn(); });
    return dlg.exec();
}

}  // namespace

// The functions run in the order of their declaration and share one database and one settings
// folder. A function that adds rows others would count has to remove them again, as
// warehousePicker() does with W3.
class TstPickers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void partnerKinds_data();
    void partnerKinds();
    void partnerOkCancelAndSearch();
    void itemPicker();
    void userPicker();
    void warehousePicker();
    void wildcardsMatchThemselves_data();
    void wildcardsMatchThemselves();
    void everySearchFieldSearches_data();
    void everySearchFieldSearches();
    void treePickers();
    void deptPickerReturnsWholeKey();
    void matchLists();
    void searchItemCase();
    void selectPrice();
    void showPicture();

private:
    // Built in initTestCase() and dropped in cleanupTestCase(), so it lives as long as the tests
    // run and not as long as this object.
    std::unique_ptr<test::TestDatabase> t;
    // Serves as the program folder, so the settings that selectPrice() writes land here and vanish
    // with the object.
    QTemporaryDir dir;
};

void TstPickers::initTestCase()
{
    // Has to come before any picker is built: the pickers here get no database argument and work
    // on the one installed for the application.
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    // The path ends in a slash. selectPrice() opens its IniFile with this same string, so dialog
    // and check have to see the same value.
    login().ExePath = dir.path() + "/";
    auto &d = t->db();
    fillFieldDictionary(d);
    // Covers both ways a root is stored: A has an empty parent, B has NULL. A1 lies below A, so
    // treePickers() has a nested key to look for.
    test::seedExec(d, "Insert Into CustomerTypeTable (CustomerTypeNo, CustomerTypeName, CustomerTypeParent) Values "
           "('A', '批发', ''), ('A1', '华东批发', 'A'), ('B', '零售', NULL)");
    // C03 is customer and supplier at once, C04 and C05 are stopped. C06 and C07 differ in
    // "50%_off" against "50 off": a search for 50% that took the sign as a wildcard would find
    // both. The doubled quote is SQL for a single one.
    test::seedExec(d, "Insert Into CustomerTable (CustomerTypeNo, CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
           "('A', 'C01', '甲客户', '客户', '正常'), ('A1', 'C02', '乙厂商', '厂商', '正常'), "
           "('B', 'C03', '丙两用', '客户/厂商', '正常'), ('B', 'C04', '丁停用客户', '客户', '停用'), "
           "('B', 'C05', '戊停用厂商', '厂商', '停用'), ('A', 'C06', 'O''Brien 50%_off', '客户', '正常'), "
           "('A', 'C07', 'O''Brien 50 off', '客户', '正常')");
    // The key T1(a) contains brackets on purpose, so that a picker which cut a key at a bracket
    // would be noticed.
    test::seedExec(d, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values "
           "('T1', '饮料', ''), ('T1(a)', '果汁', 'T1'), ('T2', '食品', '')");
    // I02 is the one stopped item. I03 and I04 form a pair for the percent sign (100% against
    // 1000), I05 and I06 a pair for the underscore (a_b against axb).
    test::seedExec(d, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, EnabledFlag) Values "
           "('T1', 'I01', '橙汁', '正常'), ('T1', 'I02', '苹果汁', '停用'), ('T2', 'I03', '饼干 100%', '正常'), "
           "('T2', 'I04', '饼干 1000', '正常'), ('T2', 'I05', 'a_b', '正常'), ('T2', 'I06', 'axb', '正常')");
    // D1(x) again has brackets in its key. The department tree adds the name in brackets as well,
    // which deptPickerReturnsWholeKey() relies on.
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
           "('D1', '销售部', ''), ('D1(x)', '一组', 'D1'), ('D2', '仓储部', '')");
    // E02 has left, so the employee picker has a row to leave out.
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
           "('D1', 'E01', '张三', '在职'), ('D1', 'E02', '李四', '离职'), ('D2', 'E03', '王五', '在职')");
    // W2 goes in before W1, so the order W1, W2 expected later comes from sorting and not from the
    // order of insertion.
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W2', '门市仓'), ('W1', '总仓')");
    // The logged-in user is one of the employees the pickers show (E01).
    test::logInUser(d, "E01");
}

void TstPickers::cleanupTestCase() { t.reset(); }

void TstPickers::partnerKinds_data()
{
    // The expected numbers follow the partner type first and the partner number second: C06 and
    // C07 of type A stand before C02 of type A1, and C03 of type B comes last. C03 appears under
    // each kind because it is both, while the stopped C04 and C05 appear under none.
    QTest::addColumn<int>("showType");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("suppliers") << 1 << QStringList{"C02", "C03"};
    QTest::newRow("customers") << 2 << QStringList{"C01", "C06", "C07", "C03"};
    QTest::newRow("all enabled") << 3 << QStringList{"C01", "C06", "C07", "C02", "C03"};
}

void TstPickers::partnerKinds()
{
    QFETCH(int, showType);
    QFETCH(QStringList, numbers);
    TFrmSelectCustomer dlg;
    // Set before exec(), since the list is compared as soon as the dialog is shown.
    dlg.ShowType = showType;
    execWith(dlg, [&] {
        QCOMPARE(column(dlg.DBGridEh1, "CustomerNo"), numbers);
        QCOMPARE(dlg.ComboBox1->count(), 12);
        QCOMPARE(dlg.ComboBox1->currentText(), QString("单位名称"));
        // Entry 0 lists the kind again whatever the keyword.
        dlg.ComboBox1->setCurrentIndex(0);
        // No partner contains this text. An unchanged list therefore shows that the keyword was
        // ignored and not that it happened to match.
        dlg.Edit1->setText("zzz");
        dlg.SpeedButton1Click();
        QCOMPARE(column(dlg.DBGridEh1, "CustomerNo"), numbers);
        dlg.reject();
    });
}

void TstPickers::partnerOkCancelAndSearch()
{
    // Collects the messages the dialogs give, so that the last one can be compared. It has to
    // exist before the first dialog acts.
    ui::MessageRecorder rec;
    {
        TFrmSelectCustomer dlg;
        dlg.ShowType = 2;
        const int r = execWith(dlg, [&] {
            // The blanks around the keyword must be trimmed: the name 丙两用 contains none, so the
            // raw text would find nothing.
            dlg.Edit1->setText("  丙 ");
            dlg.SpeedButton1Click();
            QCOMPARE(column(dlg.DBGridEh1, "CustomerNo"), QStringList{"C03"});
            QCOMPARE(dlg.StatusBar1->currentMessage(), QString("共查询到1笔记录。"));
            // Goes through the toolbar action, found by its object name, so the connection from
            // the button to the handler is tested too. Other places call SelectButtonClick()
            // directly.
            dlg.findChild<QAction *>("SelectButton")->trigger();
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(dlg.CustomerNo, QString("C03"));
        QCOMPARE(dlg.CustomerName, QString("丙两用"));
    }
    {
        // A new dialog, so that the empty results below cannot be confused with a choice left from
        // the first one.
        TFrmSelectCustomer dlg;
        dlg.ShowType = 1;
        const int r = execWith(dlg, [&] {
            dlg.Edit1->setText("甲");  // a customer: not among suppliers
            dlg.SpeedButton1Click();
            // C01 has this character in its name but is a customer, so the kind still limits the
            // list when a keyword is given.
            QCOMPARE(dlg.StatusBar1->currentMessage(), QString("没有可供查询的记录。"));
            // OK on an empty list gives a message and leaves the dialog open, so the user can
            // change the keyword. The results stay empty until a row is really taken.
            dlg.SelectButtonClick();
            QCOMPARE(rec.last(), QString("没有可供选择的客户资料！"));
            QVERIFY(dlg.isVisible());
            dlg.findChild<QAction *>("CloseButton")->trigger();
        });
        QCOMPARE(r, int(QDialog::Rejected));
        QVERIFY(dlg.CustomerNo.isEmpty());
        QVERIFY(dlg.CustomerName.isEmpty());
    }
}

void TstPickers::itemPicker()
{
    // Shared by both item pickers of this function, as rec.last() reads the newest message
    // whichever dialog gave it.
    ui::MessageRecorder rec;
    TFrmSelectItem dlg;
    // The first list includes stopped items; a search only enabled ones.
    QCOMPARE(column(dlg.DBGridEh1, "ItemNo"), (QStringList{"I01", "I02", "I03", "I04", "I05", "I06"}));
    // The list above and these entries are read before exec(): the item picker is filled when it
    // is built.
    QCOMPARE(dlg.ComboBox1->count(), 17);
    QCOMPARE(dlg.ComboBox1->currentText(), QString("商品名称"));
    const int r = execWith(dlg, [&] {
        // Matches 橙汁 and 苹果汁 by name, but I02 is stopped, so I01 alone remains.
        dlg.Edit1->setText("汁");
        dlg.SpeedButton1Click();
        QCOMPARE(column(dlg.DBGridEh1, "ItemNo"), QStringList{"I01"});
        QCOMPARE(dlg.StatusBar1->currentMessage(), QString("共有1条记录，当前处在第1条！"));
        dlg.ComboBox1->setCurrentIndex(1);  // 商品类别名称 through the view
        // The word is the name of type T2, which has the four items I03 to I06, all of them
        // enabled.
        dlg.Edit1->setText("食品");
        dlg.SpeedButton1Click();
        QCOMPARE(dlg.DBGridEh1->rowCount(), 4);
        // Row 1 of the four is I04. The row is made current before the signal, as a real double
        // click would do, and the signal then ends the dialog like OK.
        dlg.DBGridEh1->setCurrentRow(1);
        emit dlg.DBGridEh1->rowDoubleClicked(1);
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(dlg.ItemNo, QString("I04"));
    QCOMPARE(dlg.ItemName, QString("饼干 1000"));

    TFrmSelectItem empty;
    execWith(empty, [&] {
        empty.Edit1->setText("不存在");
        // No name contains this text, so OK meets an empty list: a message, the dialog still open,
        // and an empty ItemNo after reject().
        empty.SpeedButton1Click();
        empty.SelectButtonClick();
        QCOMPARE(rec.last(), QString("没有可供选择的商品资料，请您重新设置条件。"));
        empty.reject();
    });
    QVERIFY(empty.ItemNo.isEmpty());
}

void TstPickers::userPicker()
{
    TFrmSelectUser dlg;
    // The list is there before exec() and leaves out E02, who has left. E01, the logged-in user,
    // is listed like anyone else.
    QCOMPARE(column(dlg.DBGridEh1, "UserNo"), (QStringList{"E01", "E03"}));
    QCOMPARE(dlg.StatusBar1->currentMessage(), QString("当前共有2条记录。"));
    const int r = execWith(dlg, [&] {
        dlg.ComboBox1->setCurrentIndex(1);
        // Part of the department name 仓储部 is enough. Search entry 1 looks at the department, and
        // E03 is the one employee of D2 still there.
        dlg.Edit1->setText("仓储");
        dlg.SpeedButton1Click();
        QCOMPARE(column(dlg.DBGridEh1, "UserNo"), QStringList{"E03"});
        dlg.SelectButtonClick();
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(dlg.UserNo, QString("E03"));
    QCOMPARE(dlg.UserName, QString("王五"));

    TFrmSelectUser cancel;
    // Closing the window by its frame has to count as Cancel, just as reject() does.
    QCOMPARE(execWith(cancel, [&] { cancel.close(); }), int(QDialog::Rejected));
    QVERIFY(cancel.UserNo.isEmpty());
}

void TstPickers::warehousePicker()
{
    TFrmSelectWarehouse dlg;
    // This picker has no search box, so the pointer is null and must not be used.
    // everySearchFieldSearches() leaves the picker out for the same reason.
    QVERIFY(!dlg.ComboBox1);
    QCOMPARE(column(dlg.DBGridEh1, "WarehouseNo"), (QStringList{"W1", "W2"}));
    QCOMPARE(dlg.StatusBar1->currentMessage(), QString("当前共有2笔仓库资料。"));
    const int r = execWith(dlg, [&] {
        // Row 0 is W1, so W2 in the result proves that the chosen row was read and not the first
        // one.
        dlg.DBGridEh1->setCurrentRow(1);
        dlg.SelectButtonClick();
    });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(dlg.WarehouseNo, QString("W2"));
    QCOMPARE(dlg.WarehouseName, QString("门市仓"));

    // The list is read again after the warehouse list window was used.
    test::seedExec(t->db(), "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W3', '新仓')");
    TFrmSelectWarehouse again;
    again.reloadList();
    QCOMPARE(again.DBGridEh1->rowCount(), 3);
    QCOMPARE(execWith(again, [&] { again.reject(); }), int(QDialog::Rejected));
    QVERIFY(again.WarehouseNo.isEmpty());
    // The database is shared by the whole class, so W3 goes and the later functions find the two
    // seeded warehouses again.
    test::seedExec(t->db(), "Delete From WarehouseTable Where WarehouseNo='W3'");
}

void TstPickers::wildcardsMatchThemselves_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("partners");
    QTest::addColumn<QStringList>("items");
    // Both partners carry the quote. It has to reach the database as part of a value; pasted into
    // the statement it would end the string early.
    QTest::newRow("quote") << "O'Brien" << QStringList{"C06", "C07"} << QStringList{};
    // Taken as a wildcard, the sign would also let C07 with "50 off" through.
    QTest::newRow("percent") << "50%" << QStringList{"C06"} << QStringList{};
    // As wildcards these two would match any name of at least one character. As plain text they
    // occur in "50%_off" alone.
    QTest::newRow("underscore") << "%_" << QStringList{"C06"} << QStringList{};
    // I04 is named 饼干 1000 and would be found too if the percent sign stood for any text.
    QTest::newRow("item percent") << "100%" << QStringList{} << QStringList{"I03"};
    // The underscore as a wildcard would match axb of I06 as well.
    QTest::newRow("item underscore") << "a_b" << QStringList{} << QStringList{"I05"};
    // A single backslash once C++ has read it. No name contains one, so the search has to end with
    // an empty list and without an error.
    QTest::newRow("backslash") << "\\" << QStringList{} << QStringList{};
    // Matched as text this finds nothing. As part of the statement it would make the condition
    // true and list rows.
    QTest::newRow("injection") << "' or '1'='1" << QStringList{} << QStringList{};
}

void TstPickers::wildcardsMatchThemselves()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, partners);
    QFETCH(QStringList, items);
    TFrmSelectCustomer c;
    c.ShowType = 3;
    execWith(c, [&] {
        c.Edit1->setText(keyword);
        c.SpeedButton1Click();
        QCOMPARE(column(c.DBGridEh1, "CustomerNo"), partners);
        c.reject();
    });
    // Needs no exec(): the item picker's list exists once it is built, and its search works while
    // the dialog is hidden. Both searches use the box's preset entry, the name column.
    TFrmSelectItem i;
    i.Edit1->setText(keyword);
    i.SpeedButton1Click();
    QCOMPARE(column(i.DBGridEh1, "ItemNo"), items);
}

void TstPickers::everySearchFieldSearches_data()
{
    QTest::addColumn<QString>("picker");
    // The texts are the object names of the dialogs, which the test compares after building one.
    QTest::newRow("partners") << "FrmSelectCustomer";
    QTest::newRow("items") << "FrmSelectItem";
    QTest::newRow("employees") << "FrmSelectUser";
}

// Each entry of "查询栏位" names a column the picker's view has, of a type
// LIKE works on, on both engines: a search by it runs without an error.
void TstPickers::everySearchFieldSearches()
{
    QFETCH(QString, picker);
    // The base class holds the search box, the keyword and the search itself, so one loop serves
    // the three pickers.
    std::unique_ptr<TFrmSelectList> dlg;
    if (picker == "FrmSelectCustomer")
        dlg = std::make_unique<TFrmSelectCustomer>();
    else if (picker == "FrmSelectItem")
        dlg = std::make_unique<TFrmSelectItem>();
    else
        dlg = std::make_unique<TFrmSelectUser>();
    // A name that matches neither branch above ends in the employee picker. This comparison
    // catches such a mistyped data row.
    QCOMPARE(dlg->objectName(), picker);
    // One box entry for each search field, so the loop over the box below leaves no field out.
    QCOMPARE(dlg->ComboBox1->count(), dlg->kind().searchFields.size());
    ui::MessageRecorder rec;
    for (int i = 0; i < dlg->ComboBox1->count(); ++i) {
        dlg->ComboBox1->setCurrentIndex(i);
        // Whether rows are found does not matter here. A keyword that is not empty is needed so
        // that a condition on the column is really run.
        dlg->Edit1->setText("1");
        dlg->SpeedButton1Click();
        // A failed query shows up as a recorded message. The entry's caption is put in front, so
        // the output tells which field failed.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(dlg->ComboBox1->currentText() + ": " + rec.last()));
    }
}

void TstPickers::treePickers()
{
    ui::MessageRecorder rec;
    {
        TfrmSelectItemType dlg;
        const int r = execWith(dlg, [&] {
            // T1 and T2 are the roots. T1(a) is not counted because it hangs below T1.
            QCOMPARE(dlg.DBTreeView1->topLevelItemCount(), 2);
            QCOMPARE(dlg.DBTreeView1->topLevelItem(0)->text(0), QString("饮料"));
            // OK without a selected node gives a message and keeps the dialog open, so the steps
            // that follow work on the same dialog.
            dlg.SelectButtonClick();
            QCOMPARE(rec.last(), QString("没有选中任何类别！"));
            dlg.DBTreeView1->setCurrentItem(dlg.DBTreeView1->topLevelItem(0));
            // Selecting a node opens it.
            QTreeWidgetItem *child = dlg.DBTreeView1->topLevelItem(0)->child(0);
            QCOMPARE(child->text(0), QString("果汁"));
            dlg.DBTreeView1->setCurrentItem(child);
            dlg.SelectButtonClick();
        });
        QCOMPARE(r, int(QDialog::Accepted));
        // The result is the key of the node and not the text it shows, brackets included.
        QCOMPARE(dlg.ItemTypeNo, QString("T1(a)"));
    }
    {
        TfrmSelectCustomerType dlg;
        const int r = execWith(dlg, [&] {
            // A node is selected and the dialog then closed: the selection alone must not fill the
            // result.
            dlg.DBTreeView1->selectKey("A1");
            dlg.findChild<QAction *>("CloseButton")->trigger();
        });
        QCOMPARE(r, int(QDialog::Rejected));
        QVERIFY(dlg.CustomerTypeNo.isEmpty());
    }
    {
        TfrmSelectCustomerType dlg;
        execWith(dlg, [&] {
            // A1 lies below A, which nobody has opened here. selectKey() still has to reach it and
            // report success.
            QVERIFY(dlg.DBTreeView1->selectKey("A1"));
            dlg.SelectButtonClick();
        });
        QCOMPARE(dlg.CustomerTypeNo, QString("A1"));
    }
}

void TstPickers::deptPickerReturnsWholeKey()
{
    ui::MessageRecorder rec;
    TfrmSelectDept dlg;
    const int r = execWith(dlg, [&] {
        QCOMPARE(dlg.SelectButton->text(), QString("选    择"));
        QCOMPARE(dlg.TreeView1->topLevelItemCount(), 2);
        dlg.SelectButtonClick();
        QCOMPARE(rec.last(), QString("没有可供选择的资料！"));
        // D2 stands at index 0 and D1 at index 1, so the roots are not in ascending order of their
        // keys.
        QTreeWidgetItem *sales = dlg.TreeView1->topLevelItem(1);
        QCOMPARE(sales->text(0), QString("D1(销售部)"));
        sales->setExpanded(true);
        QCOMPARE(sales->childCount(), 1);
        QCOMPARE(sales->child(0)->text(0), QString("D1(x)(一组)"));
        dlg.TreeView1->setCurrentItem(sales->child(0));
        dlg.SelectButtonClick();
    });
    QCOMPARE(r, int(QDialog::Accepted));
    // The node shows D1(x)(一组). Cutting that text at the first bracket would give D1, a different
    // department that exists, so the mistake would pass unnoticed without this check.
    QCOMPARE(dlg.UserTypeNo, QString("D1(x)"));

    TfrmSelectDept cancel;
    QCOMPARE(execWith(cancel, [&] {
                 // A selected node followed by Cancel must leave the result empty, as in the other
                 // pickers.
                 cancel.TreeView1->setCurrentItem(cancel.TreeView1->topLevelItem(0));
                 cancel.reject();
             }),
             int(QDialog::Rejected));
    QVERIFY(cancel.UserTypeNo.isEmpty());
}

void TstPickers::matchLists()
{
    // A model the caller keeps (a scrollable query of the shared connection).
    QSqlQuery scroll(t->db().qdb());
    scroll.prepare("Select * From CustomerTable Where CustomerName like :A1 Order by CustomerNo");
    // Bound as a value, so the quote needs no doubling. The pattern finds C06 and C07, which the
    // sort puts in rows 0 and 1.
    scroll.bindValue(":A1", "%O'Brien%");
    QVERIFY(scroll.exec());
    QSqlQueryModel partners;
    // The model takes the query over by move, so scroll must not be used after this.
    // QSqlQueryModel needs a query that can step backwards and refuses a forward-only one.
    partners.setQuery(std::move(scroll));
    {
        TfrmSelectCustomer1 dlg;
        // The dialog gets a pointer to the caller's model. The model is declared outside the
        // blocks because both dialogs use it and it has to outlive them.
        dlg.setSourceQuery(&partners);
        QCOMPARE(dlg.DBGridEh1->columnCount(), 4);
        QCOMPARE(dlg.DBGridEh1->column(1).title, QString("客户/厂商名称"));
        const int r = execWith(dlg, [&] {
            dlg.DBGridEh1->setCurrentRow(1);
            // Return on the dialog acts as OK on the current row.
            QTest::keyClick(&dlg, Qt::Key_Return);
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(dlg.CurrentRow, 1);
        // CurrentRow counts rows of the caller's model, so the caller reads the record there: row
        // 1 is C07.
        QCOMPARE(partners.record(dlg.CurrentRow).value("CustomerNo").toString(), QString("C07"));
    }
    {
        TfrmSelectCustomer1 dlg;
        dlg.setSourceQuery(&partners);
        QCOMPARE(execWith(dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }), int(QDialog::Rejected));
        // Cancel leaves -1, which cannot be mistaken for row 0.
        QCOMPARE(dlg.CurrentRow, -1);
    }
    // An executed query whose rows the list takes over.
    QSqlQuery items = t->db().exec("Select * From ItemTable Where ItemName like :A1 Order by ItemNo", {{"A1", "饼干%"}});
    TFrmSelectItem_4 dlg;
    dlg.setSourceQuery(items);
    QCOMPARE(dlg.DBGridEh1->columnCount(), 6);
    // The pattern matches I03 and I04, whose names start with 饼干. The first row is current without
    // any action, which the OK below relies on.
    QCOMPARE(dlg.StatusBar1->currentMessage(), QString("共有2条记录，当前处在第1条！"));
    const int r = execWith(dlg, [&] { dlg.findChild<QAction *>("SelectButton")->trigger(); });
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(dlg.CurrentRow, 0);
    // Read after the dialog has closed: the rows it took over stay available through value() as
    // long as the dialog object lives.
    QCOMPARE(dlg.value("ItemNo").toString(), QString("I03"));
}

void TstPickers::searchItemCase()
{
    ui::MessageRecorder rec;
    TfrmSearchItemCase dlg;
    // The three boxes start disabled, each waiting for its own check box.
    QVERIFY(!dlg.edt_Dept->isEnabled() && !dlg.edt_Warehouse->isEnabled() && !dlg.DBEditEh5->isEnabled());
    dlg.chk_WarehouseNo->setChecked(true);
    dlg.edt_Warehouse->setText("W9");
    // leave() stands for the focus leaving the box, the moment a typed number is looked up. W9
    // does not exist, so the box is emptied and a message given.
    dlg.edt_Warehouse->leave();
    QCOMPARE(rec.last(), QString("仓库资料录入有误，请您重新录入。"));
    QVERIFY(dlg.edt_Warehouse->text().isEmpty());
    dlg.edt_Warehouse->setText("W1");
    dlg.edt_Warehouse->leave();
    // A number that is found gives way to the name in the box. The number is kept as well, as
    // WarehouseNo below returns W1.
    QCOMPARE(dlg.edt_Warehouse->text(), QString("总仓"));
    // A stopped item is found too.
    dlg.chk_ItemNo->setChecked(true);
    // The box then shows the name 苹果汁, and its Hint keeps the number I02.
    dlg.DBEditEh5->setText("I02");
    dlg.DBEditEh5->leave();
    QCOMPARE(dlg.DBEditEh5->Hint(), QString("I02"));
    // The item-type box clears an unknown number silently.
    dlg.chk_ItemType->setChecked(true);
    // Drops the warehouse message, so the empty list below speaks for the item-type box alone.
    rec.clear();
    dlg.edt_Dept->setText("T9");
    dlg.edt_Dept->leave();
    QVERIFY(rec.messages.isEmpty());
    QVERIFY(dlg.edt_Dept->text().isEmpty());
    // Unticking keeps the content but gives no result.
    dlg.chk_ItemNo->setChecked(false);
    QCOMPARE(dlg.DBEditEh5->text(), QString("苹果汁"));
    QCOMPARE(execWith(dlg, [&] { dlg.BitBtn1->click(); }), int(QDialog::Accepted));
    // Three outcomes in one run: the warehouse is ticked and filled and gives its number, the item
    // is filled but no longer ticked, and the item type is ticked but its box was emptied.
    QCOMPARE(dlg.WarehouseNo, QString("W1"));
    QVERIFY(dlg.ItemNo.isEmpty());
    QVERIFY(dlg.ItemTypeNo.isEmpty());
}

void TstPickers::selectPrice()
{
    {
        TFrmSelectPrice dlg;
        // Names the setting under UnitPrice that the choice is kept in. It is set before exec(),
        // because the shown dialog already has the stored choice selected.
        dlg.PriceKey = "Stocks";
        QCOMPARE(execWith(dlg, [&] {
                     QCOMPARE(dlg.ItemIndex(), 0);
                     // A choice different from the preset 0, so that Cancel has something to
                     // discard.
                     dlg.setItemIndex(2);
                     dlg.BitBtn2->click();
                 }),
                 int(QDialog::Rejected));
        // Asks for the key and not for a value: a stored 0 would look the same as no setting when
        // read with a default of 0.
        QVERIFY(!IniFile(login().ExePath).hasKey("UnitPrice", "Stocks"));
    }
    {
        TFrmSelectPrice dlg;
        dlg.PriceKey = "Stocks";
        execWith(dlg, [&] {
            dlg.setItemIndex(3);
            dlg.BitBtn1->click();
        });
        // The default -1 is no valid choice, so 3 can come from the file alone.
        QCOMPARE(IniFile(login().ExePath).readInteger("UnitPrice", "Stocks", -1), 3);
    }
    TFrmSelectPrice dlg;
    dlg.PriceKey = "Stocks";
    execWith(dlg, [&] {
        // A new dialog with the same key starts with the stored choice.
        QCOMPARE(dlg.ItemIndex(), 3);
        dlg.reject();
    });
}

void TstPickers::showPicture()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Writing JPG depends on an image plugin of Qt. Where it is missing save() returns false, and
    // PNG, which Qt writes itself, takes its place.
    if (!img.save(&buf, "JPG"))
        img.save(&buf, "PNG");
    // The picture is bound as a value, since its bytes could not stand in the statement text.
    test::seedExec(t->db(), "Update ItemTable Set ItemPicture=:A1 Where ItemNo='I01'", {{"A1", bytes}});
    TfrmShowPic with;
    with.ItemNo = "I01";
    execWith(with, [&] { with.BitBtn1->click(); });
    // Checked after the dialog has closed: the picture was loaded while it was open and stays with
    // the object. The pixmap shows that the bytes were decoded too.
    QVERIFY(with.hasPicture());
    QVERIFY(!with.edt_ItemPic->pixmap().isNull());
    TfrmShowPic without;
    // I03 never got a picture, so the window has to open without one and report that.
    without.ItemNo = "I03";
    execWith(without, [&] { without.reject(); });
    QVERIFY(!without.hasPicture());
}

KELVO_TEST_MAIN(TstPickers)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_pickers.moc"
