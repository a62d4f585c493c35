// KELVO_DB_TEST
// The data dictionaries: the dictionary screen over BaseProgramTable (add,
// modify, delete, refused values, rights) and the one-column dictionary
// dialog with its twelve configurations.

#include "admin/frmbase.h"
#include "admin/frmpublicfirstfield.h"
#include "core/appcontext.h"
#include "core/loginstate.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "testdb.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::admin::TFrmBase;
using kelvo::admin::TFrmPublicFirstField;

namespace {

// Opens a dictionary by category and name as a user's clicks do.
void openDictionary(TFrmBase &f, const QString &category, const QString &name)
{
    // The handler is called directly once the index is set, because lst1 must hold the names of
    // this category before findItems searches it.
    f.cob_Type->setCurrentIndex(f.cob_Type->findText(category));
    f.cob_TypeChange();
    const QList<QListWidgetItem *> items = f.lst1->findItems(name, Qt::MatchExactly);
    // A missing or doubled name fails the test here, but by default the macro returns only from
    // this helper. The calling test runs on with whichever dictionary was open before.
    QVERIFY2(items.size() == 1, qPrintable(name));
    f.lst1->setCurrentItem(items.first());
    f.lst1Click();
}

// Each row comes back as its columns joined by bars, and an empty note leaves nothing between
// them: 支票 without a note and with order 1 reads "支票||1".
QStringList payments(db::Database &db) { return test::tableRows(db, "PaymentTypeTable", "PaymentType", 0); }

// The enabled state of the five buttons. The tests fill it by position, so the order add, edit,
// del, save, cancel must stay as it is.
struct Bar {
    bool add, edit, del, save, cancel;
};
Bar barOf(const TFrmBase &f)
{
    return {f.AddButton->isEnabled(), f.EditButton->isEnabled(), f.DeleteButton->isEnabled(),
            f.SaveButton->isEnabled(), f.CancelButton->isEnabled()};
}
// QCOMPARE compares two bars through this operator; a plain struct gets none by itself.
bool operator==(const Bar &a, const Bar &b)
{
    return a.add == b.add && a.edit == b.edit && a.del == b.del && a.save == b.save && a.cancel == b.cancel;
}

}  // namespace

// Tests of two forms that write to the same tables. Each test method starts from its own database
// with an empty PaymentTypeTable and a logged-in user, drives the form through its click handlers
// and then reads the table directly, so that what the form shows and what was stored are checked
// apart.
class TestDictionaries : public QObject {
    Q_OBJECT
private:
    // Declared before user because members are destroyed in reverse order: the user, built on this
    // database, has to go first.
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;

    // The caller owns the screen, so it is destroyed at the end of the test method, before
    // cleanup() drops the user and the database.
    std::unique_ptr<TFrmBase> openScreen()
    {
        auto f = std::make_unique<TFrmBase>();
        f->show();
        return f;
    }
    // Add (or modify) through the editors, then save.
    void enter(TFrmBase &f, bool add, const QString &value, const QString &note, const QString &order)
    {
        // A modify works on the grid's current row, so with add false the caller selects that row
        // first.
        if (add)
            f.AddButtonClick();
        else
            f.EditButtonClick();
        // If the form refused to start an edit, the helper returns here and nothing is typed or
        // saved.
        QVERIFY(f.isEditing());
        QVERIFY(f.DBEditEh1->isEnabled());
        f.DBEditEh1->setText(value);
        f.DBEditEh2->setText(note);
        // Free text rather than a choice from the list, which is how orders such as "1a" or an
        // empty one reach the save.
        f.DBComboBoxEh1->setEditText(order);
        f.SaveButtonClick();
    }

private slots:
    // Qt Test runs this before each test method and before each data row, so the six rows of
    // refusedValues do not see each other's entries.
    void init()
    {
        t = std::make_unique<test::TestDatabase>();
        // The forms take no database argument. The test's own database must therefore be the
        // application's before a form is created.
        t->installAsAppDb();
        // The tests compare the whole table with exact lists and expect to start from an empty
        // dictionary, so rows that come with a new database would break them.
        test::seedExec(t->db(), "Delete From PaymentTypeTable");
        user = std::make_unique<test::TestUser>(t->db());
        // One login serves both halves of the class: FrmBase is the right of the dictionary
        // screen, FrmPublicFirstField that of the dialog.
        user->grant("FrmBase").grant("FrmPublicFirstField").logIn();
    }
    void cleanup()
    {
        // The user goes first, as it was built on the database that the next line destroys.
        user.reset();
        t.reset();
    }

    void showsEveryDictionaryOfTheCatalogue()
    {
        auto f = openScreen();
        QStringList categories;
        for (int i = 0; i < f->cob_Type->count(); ++i)
            categories << f->cob_Type->itemText(i);
        // The expected categories are read from the catalogue itself. Both lists are sorted
        // because the query promises no order; a category listed twice in the combo box would
        // still fail the comparison.
        QStringList expected;
        QSqlQuery q = t->db().exec("Select Distinct BaseProgramType From BaseProgramTable");
        while (q.next())
            expected << q.value(0).toString();
        std::sort(categories.begin(), categories.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(categories, expected);
        // The first category's first dictionary is open.
        QCOMPARE(f->lst1->currentRow(), 0);
        QVERIFY(!f->tableName().isEmpty());
        // Every dictionary of the catalogue opens, with its captions.
        QSqlQuery all = t->db().exec(
            "Select BaseProgramType, BaseProgramName, BaseTableName, BaseFieldName1, BaseFieldName2 From BaseProgramTable");
        // The rows are copied out first, so that no query is still being read while the loop opens
        // dictionaries on the same database.
        QList<QStringList> rows;
        while (all.next())
            rows << QStringList{all.value(0).toString(), all.value(1).toString(), all.value(2).toString(),
                                all.value(3).toString(), all.value(4).toString()};
        ui::MessageRecorder rec;
        for (const QStringList &r : rows) {
            openDictionary(*f, r[0], r[1]);
            // Compared without regard to case, so the catalogue may spell a table's name
            // differently from the screen.
            QCOMPARE(f->tableName().toLower(), r[2].toLower());
            QCOMPARE(f->lbl_FieldName1->text(), r[3]);
            QCOMPARE(f->lbl_FieldName2->text(), r[4]);
            // Column 0 carries the catalogue's caption for the first field. The order column's
            // caption and the width of column 1 are the same for each dictionary.
            QCOMPARE(f->DBGridEh1->column(0).title, r[3]);
            QCOMPARE(f->DBGridEh1->column(2).title, QStringLiteral("排序"));
            QCOMPARE(f->DBGridEh1->column(1).width, 200);
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // A category choice refills the names and keeps the grid.
        const QString shown = f->tableName();
        f->cob_Type->setCurrentIndex(0);
        f->cob_TypeChange();
        // Row -1 means that no name is selected. The dictionary opened last by the loop stays in
        // the grid until a name is clicked.
        QCOMPARE(f->lst1->currentRow(), -1);
        QCOMPARE(f->tableName(), shown);
    }

    void addModifyDeleteWithQuote()
    {
        auto f = openScreen();
        openDictionary(*f, "财务资料", "付款方式资料");
        // The parentheses around Bar{...} are needed: the preprocessor would otherwise take the
        // commas between the braces as separators of macro arguments.
        QCOMPARE(barOf(*f), (Bar{true, false, false, false, false}));  // empty dictionary
        ui::MessageRecorder rec;
        // The outer blanks must be trimmed while the inner one and both kinds of quotes are kept:
        // "  O'Neil 现金 " is stored as "O'Neil 现金".
        enter(*f, true, "  O'Neil 现金 ", "it's \"cash\"", "3");
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(payments(t->db()), QStringList{"O'Neil 现金|it's \"cash\"|3"});
        QVERIFY(!f->isEditing());
        QCOMPARE(barOf(*f), (Bar{true, true, true, false, false}));
        QVERIFY(!f->DBEditEh1->isEnabled());
        QCOMPARE(f->DBEditEh1->text(), QStringLiteral("O'Neil 现金"));

        enter(*f, true, "支票", "", "1");
        // The grid follows the saved row; the order column sorts the list.
        QCOMPARE(f->DBGridEh1->currentValue("PaymentType").toString(), QStringLiteral("支票"));
        QCOMPARE(f->DBGridEh1->value(0, "PaymentType").toString(), QStringLiteral("支票"));

        // Modify the quoted row: a new value, note and order.
        f->DBGridEh1->setCurrentRow(1);
        // Order 3 puts this entry after 支票 with order 1, hence row 1. The editors follow the
        // grid's current row without a further call.
        QCOMPARE(f->DBEditEh1->text(), QStringLiteral("O'Neil 现金"));
        enter(*f, false, "D'Arcy", "x'y", "0");
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // The modify replaced the value itself: O'Neil 现金 is gone, not left beside D'Arcy.
        QCOMPARE(payments(t->db()), (QStringList{"D'Arcy|x'y|0", "支票||1"}));

        // Delete asks first; Cancel keeps the row.
        f->DBGridEh1->setCurrentRow(0);
        // With its new order 0 the entry now sorts ahead of 支票 with order 1, so the row to delete
        // is row 0.
        QCOMPARE(f->DBEditEh1->text(), QStringLiteral("D'Arcy"));
        // The answer is set before the click, because the handler asks and gets its reply within
        // the one call.
        rec.answer(false);
        f->DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("确定要删除当前资料吗？"));
        QCOMPARE(payments(t->db()).size(), 2);
        rec.answer(true);
        f->DeleteButtonClick();
        QCOMPARE(payments(t->db()), QStringList{"支票||1"});
        // Deleting the last entry leaves the editors empty and only Add on.
        rec.answer(true);
        f->DeleteButtonClick();
        QVERIFY(payments(t->db()).isEmpty());
        QCOMPARE(f->DBEditEh1->text(), QString());
        // With no entry left the order editor shows 0 rather than nothing.
        QCOMPARE(f->DBComboBoxEh1->currentText(), QStringLiteral("0"));
        QCOMPARE(barOf(*f), (Bar{true, false, false, false, false}));
    }

    // Duplicates and bad orders expect the same text with the value filled in, so messageAlone is
    // what tells the two refusals apart. False leaves the details unchecked; it does not demand
    // any. A value of three blanks counts as empty.
    void refusedValues_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("message");
        // An order that is no number is refused before the database: the
        // message alone, no second line in another language.
        QTest::addColumn<bool>("messageAlone");
        QTest::newRow("duplicate on add") << true << "现金" << "1" << "资料【现金】已存在！" << false;
        QTest::newRow("duplicate by modify") << false << "现金" << "1" << "资料【现金】已存在！" << false;
        QTest::newRow("order not a number") << true << "汇款" << "1a" << "资料【汇款】已存在！" << true;
        QTest::newRow("order not a number, modify") << false << "汇款" << "abc" << "资料【汇款】已存在！" << true;
        QTest::newRow("order empty") << true << "汇款" << "" << "资料【汇款】已存在！" << true;
        QTest::newRow("empty value") << true << "   " << "1" << "光标所在栏位不可为空，请您重新录入！" << true;
    }
    // Each row tries one refused save, checks that the table is unchanged, then corrects the entry
    // in the same edit and saves again.
    void refusedValues()
    {
        QFETCH(bool, add);
        QFETCH(QString, value);
        QFETCH(QString, order);
        QFETCH(QString, message);
        QFETCH(bool, messageAlone);
        // Both rows are inserted before the dictionary is opened, so that the grid loads them: 现金
        // with order 1 as row 0, 支票 with order 2 as row 1.
        test::seedExec(t->db(), "Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values ('现金', '', 1)");
        test::seedExec(t->db(), "Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values ('支票', '', 2)");
        auto f = openScreen();
        openDictionary(*f, "财务资料", "付款方式资料");
        f->DBGridEh1->setCurrentRow(1);  // "支票", for the modify
        const QStringList before = payments(t->db());
        ui::MessageRecorder rec;
        enter(*f, add, value, "note", order);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        if (messageAlone)
            QVERIFY2(rec.lastDetails().isEmpty(), qPrintable(rec.lastDetails()));
        QCOMPARE(payments(t->db()), before);
        // Still editing: the user can correct the entry.
        QVERIFY(f->isEditing());
        QCOMPARE(barOf(*f), (Bar{false, false, false, true, true}));
        // Only value and order are typed again. The note still stands in its editor from the
        // refused attempt, which is why the stored row reads "电汇|note|7".
        f->DBEditEh1->setText("电汇");
        f->DBComboBoxEh1->setEditText("7");
        f->SaveButtonClick();
        // The count is still one, so the second save raised no message.
        QCOMPARE(rec.messages.size(), 1);
        // Looked up with contains because the number of rows differs: an add leaves three, a
        // modify two.
        QVERIFY(payments(t->db()).contains("电汇|note|7"));
        // Neither the refused save nor the good one may leave a transaction open.
        QVERIFY(!t->db().inTransaction());
    }

    void cancelGoesBackToTheFirstRow()
    {
        test::seedExec(t->db(), "Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values ('现金', '', 1)");
        test::seedExec(t->db(), "Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values ('支票', '', 2)");
        auto f = openScreen();
        openDictionary(*f, "财务资料", "付款方式资料");
        f->DBGridEh1->setCurrentRow(1);
        f->EditButtonClick();
        f->DBEditEh1->setText("something else");
        f->CancelButtonClick();
        QVERIFY(!f->isEditing());
        // The edit was on row 1, 支票, yet after Cancel the editors show 现金, the entry with the
        // lowest order.
        QCOMPARE(f->DBEditEh1->text(), QStringLiteral("现金"));
        QVERIFY(!f->DBEditEh1->isEnabled());
        QCOMPARE(payments(t->db()).size(), 2);
    }

    void searchRightOnlyChangesNothing()
    {
        test::seedExec(t->db(), "Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values ('现金', '', 1)");
        FormRights r;
        r.search = true;
        // Takes the place of the full grant from init() before the screen is opened; only the
        // search flag is set here.
        user->grant("FrmBase", r);
        auto f = openScreen();
        openDictionary(*f, "财务资料", "付款方式资料");
        QCOMPARE(f->DBGridEh1->rowCount(), 1);
        QCOMPARE(barOf(*f), (Bar{false, false, false, false, false}));
        // The handlers are called directly, past the disabled buttons, so they have to refuse the
        // edit themselves.
        f->AddButtonClick();
        f->EditButtonClick();
        QVERIFY(!f->isEditing());
    }

    void catalogueNamesAreChecked()
    {
        // A catalogue row naming no table of the schema opens nothing.
        test::seedExec(t->db(), "Insert Into BaseProgramTable (BaseProgramType, BaseProgramName, BaseTableName, BaseField1, "
                     "BaseField2, BaseFieldName1, BaseFieldName2, SEQ) Values ('财务资料', '坏的', "
                     "'PaymentTypeTable; Drop Table UserTable', 'PaymentType', 'PaymentTypeNote', 'a', 'b', 9)");
        auto f = openScreen();
        openDictionary(*f, "财务资料", "付款方式资料");
        const QString shown = f->tableName();
        // Created after the good dictionary is open, so the single message counted below belongs
        // to the bad row.
        ui::MessageRecorder rec;
        openDictionary(*f, "财务资料", "坏的");
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(f->tableName(), shown);
        // The table name carries a second statement; UserTable still being there shows that it was
        // not run.
        QVERIFY(t->db().hasTable("UserTable"));
    }

    // ---------------------------------------------------------------- dialog

    void configurationsOpen()
    {
        QCOMPARE(admin::publicFirstFieldConfigs().size(), 12);
        ui::MessageRecorder rec;
        for (const auto &c : admin::publicFirstFieldConfigs()) {
            TFrmPublicFirstField dlg;
            // Title, table and length are set before show(), and the checks below expect them to
            // have taken effect by then.
            dlg.Title = c.title;
            dlg.TableName = c.tableName;
            dlg.MaxLength = c.maxLength;
            dlg.show();
            QVERIFY2(rec.messages.isEmpty(), qPrintable(c.tableName + ": " + rec.last()));
            QCOMPARE(dlg.windowTitle(), c.title + "维护");
            QCOMPARE(dlg.Label1->text(), c.title);
            QCOMPARE(dlg.DBGridEh1->column(0).title, c.title);
            QCOMPARE(dlg.Edit1->maxLength(), c.maxLength);
            // The dialog edits the table's first column, whatever its name; case is ignored.
            QCOMPARE(dlg.valueField().toLower(), t->db().columns(c.tableName).first().toLower());
        }
    }

    void dialogAddModifyDelete()
    {
        TFrmPublicFirstField dlg;
        dlg.Title = "付款方式资料";
        dlg.TableName = "PaymentTypeTable";
        dlg.MaxLength = 20;
        dlg.show();
        // With an empty table there is nothing to modify or export.
        QVERIFY(!dlg.EditButton->isEnabled());
        QVERIFY(!dlg.ExportButton->isEnabled());
        ui::MessageRecorder rec;
        dlg.AddButtonClick();
        dlg.Edit1->setText(" It's 现金 ");
        dlg.SaveButtonClick();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // The dialog edits the value alone, so a new row gets an empty note and order 0. The
        // blanks around the value are trimmed.
        QCOMPARE(payments(t->db()), QStringList{"It's 现金||0"});
        QCOMPARE(dlg.Edit1->text(), QStringLiteral("It's 现金"));
        QVERIFY(dlg.EditButton->isEnabled());
        // The same value again is refused and the dialog stays in its edit.
        dlg.AddButtonClick();
        dlg.Edit1->setText("It's 现金");
        dlg.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("资料录入不合法可能是资料项目重复，请重新录入。"));
        // Mode is 1 while the add is under way and 0 once it is cancelled.
        QCOMPARE(dlg.Mode, 1);
        dlg.CancelButtonClick();
        QCOMPARE(dlg.Mode, 0);
        // Modify, then delete.
        dlg.EditButtonClick();
        // After the cancel the saved entry is current again, so this edit changes that row instead
        // of adding one.
        dlg.Edit1->setText("O'Brien");
        dlg.SaveButtonClick();
        QCOMPARE(payments(t->db()), QStringList{"O'Brien||0"});
        rec.answer(true);
        dlg.DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("确定要删除当前记录吗？"));
        QVERIFY(payments(t->db()).isEmpty());
        QCOMPARE(dlg.Edit1->text(), QString());
        QVERIFY(!dlg.DeleteButton->isEnabled());
    }

    void dialogNeedsItsRight()
    {
        // The user is already logged in when the right is removed, so the dialog must look at the
        // rights as they stand when it is run.
        test::seedExec(t->db(), "Delete From SetUserDetailTable Where FormName = 'FrmPublicFirstField'");
        ui::MessageRecorder rec;
        // The refusal comes back as false together with a warning, without an edit having been
        // offered.
        QVERIFY(!admin::runPublicFirstField(nullptr, "PaymentTypeTable"));
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    }
};

KELVO_TEST_MAIN(TestDictionaries)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_dictionaries.moc"
