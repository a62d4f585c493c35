// KELVO_DB_TEST
// The rights editor and the password dialog: add, copy-add with grid
// layouts, modify (rows of forms on no page kept, password kept unless
// typed), delete and its refusals; inversion of flags in the grids; a login
// after a password change. With KELVO_SHOTS set, pictures of the screens.
#include "admin/frmchangepassword.h"
#include "admin/frmpurview.h"
#include "app/frmlogin.h"
#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/password.h"
#include "db/procedures.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using admin::TFrmPurview;

namespace {

// Puts a person into UserTable alone. He has no row in SetUserTable, so the editor's list does not
// show him until a test gives him rights. The state decides whether the editor takes him: init
// creates E09 with 离职, and the refusals test sees his number treated as no employee at all.
void addEmployee(db::Database &db, const QString &no, const QString &name, const QString &state = QStringLiteral("在职"))
{
    test::seedExec(db, QStringLiteral("INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES ('000000', :n, :m, :s)"),
            {{"n", no}, {"m", name}, {"s", state}});
}

// The user's rights row for a form as eleven digits ("" without a row).
QString flagsOf(db::Database &db, const QString &user, const QString &form)
{
    // The order of the columns fixes what each digit means: digit 0 is AddFlag, digit 1 EditFlag,
    // digit 3 SearchFlag, digit 7 PrintFlag. A row with the search right alone reads 00010000000.
    // The flag grids follow the same order from column 3 on, so digit n stands in column n + 3 and
    // the search flag in column 6.
    QSqlQuery q = db.exec(QStringLiteral("SELECT AddFlag, EditFlag, DeleteFlag, SearchFlag, SetFlag, GridSetFlag, "
                                         "ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag "
                                         "FROM SetUserDetailTable WHERE UserNo = :u AND FormName = :f"),
                          {{"u", user}, {"f", form}});
    // One row is read. A second row for the same user and form would go unnoticed here, so the
    // tests count the rows separately.
    if (!q.next())
        return {};
    QString out;
    // A NULL flag converts to 0 and reads like a flag that is off.
    for (int i = 0; i < 11; ++i)
        out += QString::number(q.value(i).toInt());
    return out;
}

int count(db::Database &db, const QString &sql, const db::Params &p = {}) { return db.scalar(sql, p).toInt(); }

QString storedPassword(db::Database &db, const QString &user)
{
    // What comes back is the stored form, not what was typed; compare it with verifyPassword. A
    // test compares two stored strings directly where the password must not have been written
    // anew.
    return db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = :u", {{"u", user}}).toString();
}

// Finds a form by its code in column 1, ignoring case. Cells without an item are passed over,
// since QTableWidget returns null for a cell that was never filled.
int rowOf(QTableWidget *grid, const QString &form)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1) && grid->item(r, 1)->text().compare(form, Qt::CaseInsensitive) == 0)
            return r;
    // -1 is also the row that flagGridDblClickCell takes for the header, so check the result
    // before handing it on as a row.
    return -1;
}

// A cell without an item and a cell with empty text both read as the empty string, so callers need
// no null check.
QString cell(QTableWidget *grid, int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); }

void chooseEmployee(TFrmPurview &f, const QString &no)
{
    // Works in two steps, as the box is used by hand: the number goes in, then the box is left.
    // After that the box shows the person's name, 张三 for E01, while its Hint holds the number once
    // a user is loaded or saved.
    f.edt_UserNo->setText(no);
    f.edt_UserNo->leave();
}

// Types into the password box as a person does.
void typePassword(TFrmPurview &f, const QString &text)
{
    // The box is emptied first because key clicks insert into the text already there. The password
    // goes in as key events since a modify keeps the stored password unless one was typed.
    f.edt_UserPassword->clear();
    QTest::keyClicks(f.edt_UserPassword, text);
}

}  // namespace

// Qt Test runs init and cleanup around each test function and each of its data rows, so every case
// starts from a new database with the administrator logged in, two employees in service and one
// who left. Tests about lesser users create their own TestUser and log him in over the
// administrator. Most tests work the same way: take the rows of the rights tables, drive the form
// through its button methods, then compare the recorded message and the tables.
class TestPurview : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // Built on the database of t and declared after it. Members are destroyed in reverse order, so
    // the user goes first even when cleanup has not run.
    std::unique_ptr<test::TestUser> admin;
    // One folder serves all tests of the run; init enters it into the login again each time, after
    // the login was reset.
    QTemporaryDir exeDir;

    // Valid between init and cleanup only, as t is empty outside them.
    db::Database &db() { return t->db(); }

private slots:
    // The order matters. The forms are created without a database argument, so the test's database
    // has to be installed as the program's before any test builds one, and the administrator's
    // rights must be complete before he logs in.
    void init()
    {
        // Drops the login a former test left behind, perhaps that of a clerk with few rights. The
        // path is set afterwards so that the reset cannot take it away.
        login().reset();
        login().ExePath = exeDir.path() + "/";
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        admin = std::make_unique<test::TestUser>(db(), QStringLiteral("Admin"), QStringLiteral("管理员"));
        // The administrator of a new database: every flag of every form.
        test::seedExec(db(), "DELETE FROM SetUserDetailTable WHERE UserNo = 'Admin'");
        // The forms come from ProgramTable, so the administrator's rights stay complete when a
        // form is added there. His former rows are deleted first, which keeps it to one row per
        // form.
        test::seedExec(db(), "INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, "
                  "SetFlag, GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag) "
                  "SELECT 'Admin', FormName, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM ProgramTable");
        // The password admin1 is a fixed point for later tests: the password dialog must accept it
        // as the old one, and refused changes must leave it valid.
        admin->allowAll().setPassword(QStringLiteral("admin1")).logIn();
        addEmployee(db(), "E01", "张三");
        addEmployee(db(), "E02", "李四");
        // The one employee not in service, used to see that the editor gives him no rights.
        addEmployee(db(), "E09", "王五", "离职");
    }
    // Takes down in the reverse order of init: the user while his database still exists, then the
    // program's hold on the database, and the database itself last.
    void cleanup()
    {
        admin.reset();
        closeAppDb();
        t.reset();
    }

    void userPurviewListsEveryFormWithFlagsOffWithoutARow()
    {
        // The form is stored in lower case and the user asked for as e01 below, so the test passes
        // only if both are matched without regard to case.
        test::seedExec(db(), "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag, PrintFlag) VALUES ('E01', 'frmitem', 1, 1)");
        const auto rows = db::proc::GetUserPurview(db(), "e01");
        // One result per row of ProgramTable, although E01 has a rights row for a single form.
        QCOMPARE(rows.size(), count(db(), "SELECT COUNT(*) FROM ProgramTable"));
        int withFlags = 0;
        for (const auto &r : rows) {
            // Counting the flags that are on catches a right that appears beside the two expected
            // ones, 3 for search and 7 for print.
            const int on = int(std::count(r.flags.begin(), r.flags.end(), true));
            if (r.FormName == QLatin1String("FrmItem")) {
                QCOMPARE(r.FormType, QStringLiteral("Base"));
                QCOMPARE(r.FormDESC, QStringLiteral("商品基本资料维护"));
                QVERIFY(r.flags[3] && r.flags[7]);
                QCOMPARE(on, 2);
            }
            // Adds 1 for a form with at least one flag on. The sum is 0 if the lower-case row was
            // not found and above 1 if its flags leaked into other forms.
            withFlags += on > 0;
        }
        QCOMPARE(withFlags, 1);
    }

    // A single click on a user in the list shows his own flags at once
    // (every one "Y" for the administrator, only his row's for E01), and
    // does nothing while a user is being modified.
    void singleClickShowsTheUsersFlags()
    {
        // E01 gets SelfCheck but not AddReport, so the two boxes must differ after his click while
        // both are on for the administrator.
        test::seedExec(db(), "INSERT INTO SetUserTable (SetUserNo, SelfCheck) VALUES ('E01', 1)");
        test::seedExec(db(), "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag) VALUES ('E01', 'FrmItem', 1)");
        TFrmPurview f;
        f.resize(1000, 640);
        f.show();
        // The clicks below go to positions on the screen, so the window has to be shown and laid
        // out first.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto rowOfUser = [&](const QString &no) {
            for (int r = 0; r < f.AGrid->rowCount(); ++r)
                if (cell(f.AGrid, r, 0) == no)
                    return r;
            return -1;
        };
        auto click = [&](const QString &no) {
            const int r = rowOfUser(no);
            QVERIFY(r >= 0);
            // visualRect gives viewport coordinates, and an item view takes its mouse events
            // there. The click is therefore sent to the viewport and not to the grid.
            const QRect rect = f.AGrid->visualRect(f.AGrid->model()->index(r, 0));
            QTest::mouseClick(f.AGrid->viewport(), Qt::LeftButton, {}, rect.center());
        };
        // Gathers the different texts found in the flag columns, from column 3 on, of the rows
        // that name a form. A set of just Y means that every flag is on; one cell that differs
        // adds a second member. Rows without a form code are left out, as they carry no flags.
        auto flags = [&](QTableWidget *g) {
            QSet<QString> seen;
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 3; c < g->columnCount(); ++c)
                    if (!cell(g, r, 1).isEmpty())
                        seen << cell(g, r, c);
            return seen;
        };
        click("Admin");
        QCOMPARE(f.edt_UserNo->Hint(), QStringLiteral("Admin"));
        for (QTableWidget *g : f.flagGrids())
            QCOMPARE(flags(g), QSet<QString>{"Y"});
        QVERIFY(f.chk_SelfCheck->isChecked() && f.chk_AddReport->isChecked());

        click("E01");
        QCOMPARE(f.edt_UserNo->Hint(), QStringLiteral("E01"));
        QVERIFY(f.chk_SelfCheck->isChecked());
        // The box was on for the administrator a moment ago, so this shows that a click replaces
        // the former user's boxes and does not merely add to them.
        QVERIFY(!f.chk_AddReport->isChecked());
        const int item = rowOf(f.BaseGrid, "FrmItem");
        QVERIFY(item >= 0);
        QCOMPARE(cell(f.BaseGrid, item, 6), QStringLiteral("Y"));  // 查询
        QCOMPARE(cell(f.BaseGrid, item, 3), QStringLiteral("N"));  // 新增
        // E01 has no row for any form of this page, and such forms show N, not an empty cell.
        QCOMPARE(flags(f.StocksGrid), QSet<QString>{"N"});

        // While E01 is modified a click elsewhere changes nothing.
        f.EditButtonClick();
        click("Admin");
        QCOMPARE(f.edt_UserNo->Hint(), QStringLiteral("E01"));
        // Had the click loaded the administrator, the set would be Y, as it was after the first
        // click.
        QCOMPARE(flags(f.StocksGrid), QSet<QString>{"N"});
    }

    // The rules differ for a value that is neither Y nor N. A cell and a column header turn
    // everything but Y into Y; the name cell turns everything but N into N. An empty cell thus
    // becomes Y by its own double click but N by one on the form's name.
    void inversionRules_data()
    {
        QTest::addColumn<QString>("where");  // "cell", "header" or "name"
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("cell Y") << "cell" << "Y" << "N";
        QTest::newRow("cell N") << "cell" << "N" << "Y";
        QTest::newRow("cell empty") << "cell" << "" << "Y";
        QTest::newRow("cell other") << "cell" << "x" << "Y";
        QTest::newRow("header Y") << "header" << "Y" << "N";
        QTest::newRow("header N") << "header" << "N" << "Y";
        QTest::newRow("header other") << "header" << "x" << "Y";
        QTest::newRow("name N") << "name" << "N" << "Y";
        QTest::newRow("name Y") << "name" << "Y" << "N";
        QTest::newRow("name empty") << "name" << "" << "N";
        QTest::newRow("name other") << "name" << "x" << "N";
    }
    void inversionRules()
    {
        QFETCH(QString, where);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TFrmPurview f;
        f.show();
        // The grids change only while a user is added or modified. An add also starts with the
        // flags at N, which the check of column 7 below relies on.
        f.AddButtonClick();
        QTableWidget *g = f.SalesGrid;
        QVERIFY(g->rowCount() > 2);
        const int row = 1, col = 6;  // 查询 of the second form
        g->item(row, col)->setText(before);
        // Taken before the double click, since the header is expected to invert this cell as well.
        const QString neighbour = cell(g, 0, col);
        // Row -1 stands for the header, and column 2 is the name of the form.
        if (where == "cell")
            f.flagGridDblClickCell(g, row, col);
        else if (where == "header")
            f.flagGridDblClickCell(g, -1, col);
        else
            f.flagGridDblClickCell(g, row, 2);
        QCOMPARE(cell(g, row, col), after);
        // The header inverts the whole column, the name the whole row, a
        // cell itself alone.
        QCOMPARE(cell(g, 0, col), where == "header" ? TFrmPurview::invertCell(neighbour) : neighbour);
        // Column 7 is another flag of the same row and began at N. Only the double click on the
        // name may reach it and make it Y.
        QCOMPARE(cell(g, row, 7), where == "name" ? QStringLiteral("Y") : QStringLiteral("N"));
        // The number, code and name cells and the header of the name column do nothing.
        const QString name = cell(g, row, 2);
        f.flagGridDblClickCell(g, -1, 2);
        f.flagGridDblClickCell(g, row, 0);
        QCOMPARE(cell(g, row, 2), name);
        QCOMPARE(cell(g, row, col), after);
    }

    // Loads the administrator, whose flags are all Y, and tries the same double clicks first while
    // browsing and then while modifying.
    void headerTwiceRestoresAMixedColumnAndBrowseChangesNothing()
    {
        TFrmPurview f;
        f.show();
        f.loadUser("Admin");
        QTableWidget *g = f.StocksGrid;
        // Browsing: the grids do not change.
        f.flagGridDblClickCell(g, -1, 5);
        f.flagGridDblClickCell(g, 0, 2);
        QCOMPARE(cell(g, 0, 5), QStringLiteral("Y"));
        QCOMPARE(cell(g, 0, 3), QStringLiteral("Y"));
        f.EditButtonClick();
        // Turns the first row's cell from Y to N. A header that set the whole column to one value
        // would pass on a uniform column, but not on this one.
        f.flagGridDblClickCell(g, 0, 5);  // the column now mixed
        QStringList before;
        for (int r = 0; r < g->rowCount(); ++r)
            before << cell(g, r, 5);
        QVERIFY(before.contains("Y") && before.contains("N"));
        f.flagGridDblClickCell(g, -1, 5);
        for (int r = 0; r < g->rowCount(); ++r)
            QCOMPARE(cell(g, r, 5), TFrmPurview::invertCell(before.at(r)));
        // Two inversions give back the start because the column holds only Y and N. Another value
        // would not return: x becomes Y, then N.
        f.flagGridDblClickCell(g, -1, 5);
        for (int r = 0; r < g->rowCount(); ++r)
            QCOMPARE(cell(g, r, 5), before.at(r));
        // Rows are numbered and every second one banded.
        QCOMPARE(cell(g, 0, 0), QStringLiteral("1"));
        // Row index 1 is the second row. Its name cell has the band colour, while the number cell
        // in column 0 keeps no brush.
        QCOMPARE(g->item(1, 2)->background().color(), QColor(0xF0, 0xF0, 0xF0));
        QCOMPARE(g->item(1, 0)->background().style(), Qt::NoBrush);
    }

    // One form goes through the whole life of a rights row, and each part needs the one before.
    // E01, added first, is later the user whose second creation is refused and then the one
    // modified; E02 is made by the copy and deleted at the end. EditMode tells the state: 0 for
    // browsing, 1 for an add or copy-add, 2 for a modify.
    void addCopyAddModifyDelete()
    {
        ui::MessageRecorder rec;
        // The forms of the six types shown on the editor's pages. A saved user gets a row for each
        // of them, with or without a right, so this is the number of rows expected after a save.
        const int pageForms = count(db(), "SELECT COUNT(*) FROM ProgramTable WHERE FormType IN "
                                          "('Base','Speakfor','Sales','Stocks','Finance','System')");
        // Grid layouts of the administrator, one caption with a quote; E02
        // has a layout of his own that a copy replaces.
        test::seedExec(db(), "INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldType, FieldChineseName, "
                  "GridWidth, GridVisible, GridORD) VALUES ('Admin', 'FrmItem', 'DBGridEh1', 1, 'ItemNo', 'string', "
                  "'商品''编号', 120, '1', 1), ('Admin', 'FrmItem', 'DBGridEh1', 2, 'ItemName', 'string', '名称', 80, "
                  "'0', 2), ('E02', 'FrmUser', 'DBGridEh1', 1, 'UserNo', 'string', '旧', 50, '1', 1)");

        TFrmPurview f;
        f.show();
        QVERIFY(f.AddButton->isEnabled() && f.CopyAddButton->isEnabled());
        QVERIFY(!f.SaveButton->isEnabled());
        // Three employees exist besides the administrator, but the list holds users with a rights
        // row.
        QCOMPARE(f.AGrid->rowCount(), 1);
        QCOMPARE(cell(f.AGrid, 0, 0), QStringLiteral("Admin"));

        // Add: E01 with one right, one flag and a password.
        f.AddButtonClick();
        QVERIFY(f.SaveButton->isEnabled() && !f.AddButton->isEnabled());
        chooseEmployee(f, "E01");
        QCOMPARE(f.edt_UserNo->text(), QStringLiteral("张三"));
        typePassword(f, "pw1");
        f.chk_AddReport->setChecked(true);
        // The row is kept for the later steps with other users loaded, which relies on the page
        // listing its forms in the same order each time.
        const int item = rowOf(f.BaseGrid, "FrmItem");
        f.flagGridDblClickCell(f.BaseGrid, item, 6);
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("编号为[E01]员工权限成功新增！"));
        QCOMPARE(f.EditMode, 0);
        // The box is emptied after the save, so a password typed for one user is not there for the
        // next.
        QVERIFY(f.edt_UserPassword->text().isEmpty());
        QCOMPARE(cell(f.AGrid, 1, 1), QStringLiteral("张三"));
        QVERIFY(verifyPassword(storedPassword(db(), "E01"), "pw1"));
        QVERIFY(!storedPassword(db(), "E01").contains("pw1"));
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = 'E01' AND AddReport = 1 AND "
                             "DesignReport = 0"), 1);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'E01'"), pageForms);
        // Column 6 was inverted from N to Y; minus the three leading columns that is digit 3, the
        // search flag.
        QCOMPARE(flagsOf(db(), "E01", "FrmItem"), QStringLiteral("00010000000"));
        // The sum is above 0 for a row with any right. One such row among all of the user's rows
        // means that the others were written with zeros.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'E01' AND (AddFlag + EditFlag + "
                             "DeleteFlag + SearchFlag + SetFlag + GridSetFlag + ExportFlag + PrintFlag + SelectFlag + "
                             "CheckFlag + UnCheckFlag) > 0"), 1);

        // A second user row for one employee is refused, nothing written.
        const QStringList before = test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"});
        f.loadUser("Admin");
        QVERIFY(f.edt_UserPassword->text().isEmpty());  // never loaded
        QVERIFY(f.chk_DesignReport->isChecked());
        f.CopyAddButtonClick();
        // The box for copying grid layouts is offered during a copy-add and hidden again once it
        // is saved.
        QVERIFY(!f.chk_GridSet->isHidden());
        f.chk_GridSet->setChecked(true);
        f.SaveButtonClick();  // still names the source user
        QCOMPARE(rec.last(), QStringLiteral("当前员工已具备使用权限，您无法再次创建用户权限！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        // After the refusal the form stays in the add, so another employee can be chosen without
        // starting over, as the next line does.
        QCOMPARE(f.EditMode, 1);
        chooseEmployee(f, "E01");
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("当前员工已具备使用权限，您无法再次创建用户权限！"));
        // Compared after both refusals: one for the source user himself, one for E01, who got his
        // rights above.
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"}), before);

        // Copy-add onto E02 with the layouts.
        chooseEmployee(f, "E02");
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("编号为[E02]员工权限成功新增！"));
        QVERIFY(f.chk_GridSet->isHidden());
        // The list marks the user the editor shows.
        QCOMPARE(cell(f.AGrid, f.AGrid->currentRow(), 0), QStringLiteral("E02"));
        QCOMPARE(f.edt_UserNo->Hint(), QStringLiteral("E02"));
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = 'E02' AND DesignReport = 1 AND "
                             "AddUserType = 1"), 1);
        // No password was typed for the copy, so E02 starts with an empty one and does not inherit
        // the administrator's.
        QVERIFY(verifyPassword(storedPassword(db(), "E02"), ""));
        QCOMPARE(flagsOf(db(), "E02", "FrmPurview"), QStringLiteral("11111111111"));
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'E02'"), pageForms);
        QStringList e02Layout;
        {
            // Not narrowed to a form, so the layout E02 had before for FrmUser would show up here
            // if the copy had left it in place.
            QSqlQuery q = db().exec("SELECT UserNo, FormName, GridName, SEQ, FieldNo, FieldChineseName, GridWidth, "
                                    "GridVisible, GridORD FROM GridSetTable WHERE UserNo = 'E02' ORDER BY SEQ");
            while (q.next()) {
                QStringList c;
                for (int i = 0; i < 9; ++i)
                    c << q.value(i).toString();
                e02Layout << c.join('|');
            }
        }
        // The caption was seeded as SQL text with a doubled quote and is stored with a single one.
        // It must arrive in the copy in that form.
        QCOMPARE(e02Layout, (QStringList{"E02|FrmItem|DBGridEh1|1|ItemNo|商品'编号|120|1|1",
                                         "E02|FrmItem|DBGridEh1|2|ItemName|名称|80|0|2"}));
        // The source keeps both of his layout rows; the layouts are copied, not moved.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM GridSetTable WHERE UserNo = 'Admin'"), 2);

        // Modify E01: a row of a form on no page stays, the password stays.
        // (The administrator holds it too: nobody changes a user who holds
        // a right he lacks.)
        test::seedExec(db(), "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag, EditFlag) VALUES ('E01', 'FrmRetired', 1, 1), "
                  "('Admin', 'FrmRetired', 1, 1)");
        f.loadUser("E01");
        QCOMPARE(f.edt_UserNo->Hint(), QStringLiteral("E01"));
        QCOMPARE(cell(f.BaseGrid, item, 6), QStringLiteral("Y"));
        f.EditButtonClick();
        // In a modify the user himself is fixed; a different employee needs an add or a copy-add.
        QVERIFY(!f.edt_UserNo->isEnabled());
        QVERIFY(f.edt_UserPassword->isEnabled());
        f.chk_AddReport->setChecked(false);
        f.chk_ShowInPrice->setChecked(true);
        f.flagGridDblClickCell(f.BaseGrid, item, 2);  // the whole row: Y->N, N->Y
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("编号为[E01]员工权限成功修改！"));
        // The former 00010000000 inverted digit by digit: search goes off and the ten others come
        // on.
        QCOMPARE(flagsOf(db(), "E01", "FrmItem"), QStringLiteral("11101111111"));
        // Digits 1 and 3 are edit and search, as seeded. No page shows this form, so a save that
        // rewrote the rights from the grids alone would lose the row.
        QCOMPARE(flagsOf(db(), "E01", "FrmRetired"), QStringLiteral("01010000000"));
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = 'E01' AND AddReport = 0 AND "
                             "ShowInPrice = 1"), 1);
        QVERIFY(verifyPassword(storedPassword(db(), "E01"), "pw1"));
        // The same rights saved again: one row per form, nothing else changes.
        const QStringList once = test::tablesRows(db(), {"SetUserDetailTable"});
        f.EditButtonClick();
        f.SaveButtonClick();
        QCOMPARE(test::tablesRows(db(), {"SetUserDetailTable"}), once);
        // One row more than the pages have forms: the retired form's.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'E01'"), pageForms + 1);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = 'E01'"), 1);

        // Delete E02: rights and layouts go, the employee stays.
        f.loadUser("E02");
        // The answer to the coming question has to be set before the click, since the delete asks
        // for confirmation.
        rec.answer(true);
        f.DeleteButtonClick();
        QVERIFY(rec.has("确定要删除编号为[E02]的员工权限吗？"));
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = 'E02'"), 0);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'E02'"), 0);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM GridSetTable WHERE UserNo = 'E02'"), 0);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM UserTable WHERE UserNo = 'E02'"), 1);
        QCOMPARE(f.AGrid->rowCount(), 2);
        // The deleted user is no longer loaded. The next delete therefore has no target, which is
        // the case checked after it.
        QVERIFY(f.edt_UserNo->Hint().isEmpty());
        // Without a loaded user: nothing to delete.
        rec.clear();
        f.DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您必需选中一个需要删除的用户权限！"));
    }

    // The editor open at a workstation whose keeper lost his rights at the
    // other: 复制新增 of the administrator's rights onto himself is refused,
    // and so is a change or a delete.
    void revokedKeeperGrantsNothingFromTheOpenEditor()
    {
        ui::MessageRecorder rec;
        test::TestUser clerk(db(), QStringLiteral("E05"), QStringLiteral("李会计"));
        clerk.grant("FrmPurview").logIn();
        TFrmPurview f;
        f.show();
        QVERIFY(f.CopyAddButton->isEnabled());
        // A second connection to the same database stands for the other workstation. The editor
        // opened above does not learn of the change, so its buttons still work and the refusal has
        // to come from the save or the delete.
        std::unique_ptr<db::Database> other = t->connectAgain();
        other->setWorkingUser({"Admin", {}});  // the administrator's workstation
        deleteUserRights(*other, "Admin", "E05");
        test::seedExec(db(), "INSERT INTO SetUserTable (SetUserNo) VALUES ('E01')");  // not the last rights row
        // Taken after the rights were removed, so it is the state that the refused actions must
        // leave behind.
        const QStringList before = test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"});

        f.loadUser("Admin");
        f.CopyAddButtonClick();
        chooseEmployee(f, "E05");
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(f.EditMode, 1);
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"}), before);
        // Leaves the editing state first; while a user is being edited another cannot be picked
        // from the list.
        f.CancelButtonClick();

        f.loadUser("Admin");
        f.EditButtonClick();
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        f.CancelButtonClick();
        // With the question answered yes, nothing but the missing right can stop the delete.
        rec.answer(true);
        f.loadUser("Admin");
        f.DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"}), before);
    }

    // A keeper of the rights editor who holds nothing else copies the
    // administrator's rights onto another user: refused, nothing written;
    // the editor's own rights he may give.
    void keeperGrantsOnlyWhatHeHolds()
    {
        ui::MessageRecorder rec;
        test::TestUser keeper(db(), QStringLiteral("K01"), QStringLiteral("人事"));
        keeper.grant("FrmPurview").logIn();
        // Taken after the keeper was created, as his own rows belong to the state to be kept.
        const QStringList before = test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"});
        TFrmPurview f;
        f.show();
        f.loadUser("Admin");
        f.CopyAddButtonClick();
        chooseEmployee(f, "E01");
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您无法授予自己不具备的权限，本次作业无法保存！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        // A refused save leaves the copy-add open, so it has to be cancelled before the keeper
        // tries with his own rights.
        QCOMPARE(f.EditMode, 1);
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"}), before);
        f.CancelButtonClick();
        f.loadUser("K01");
        f.CopyAddButtonClick();
        chooseEmployee(f, "E01");
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("编号为[E01]员工权限成功新增！"));
        // The grant without explicit rights gave the keeper all eleven flags of the editor, and
        // the copy hands on exactly these.
        QCOMPARE(flagsOf(db(), "E01", "FrmPurview"), QStringLiteral("11111111111"));
    }

    // A keeper who holds only the editor's rights changes nothing of a user
    // who holds more (the administrator): neither his password, so that he
    // might log in as him, nor his flags; a user who holds less he changes.
    void keeperChangesNothingOfAUserWhoHoldsMore_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator's password") << "Admin" << "password" << false;
        QTest::newRow("administrator's flag") << "Admin" << "flag" << false;
        QTest::newRow("administrator's form") << "Admin" << "form" << false;
        QTest::newRow("lesser user's password") << "E01" << "password" << true;
        QTest::newRow("lesser user's form") << "E01" << "form" << true;
    }
    void keeperChangesNothingOfAUserWhoHoldsMore()
    {
        QFETCH(QString, user);
        QFETCH(QString, change);
        QFETCH(bool, allowed);
        ui::MessageRecorder rec;
        FormRights openEdit;
        // Search and edit are enough to open the editor and modify a user, so the refusal tested
        // here comes from comparing the rights of the two users and not from a disabled button.
        openEdit.search = openEdit.edit = true;
        test::TestUser keeper(db(), QStringLiteral("U5"), QStringLiteral("人事"));
        keeper.grant("FrmPurview", openEdit).logIn();
        // E01 has a rights row but no flags, which makes him the lesser user.
        test::seedExec(db(), "INSERT INTO SetUserTable (SetUserNo, SetUserPassword) VALUES ('E01', '')");
        TFrmPurview f;
        f.show();
        f.loadUser(user);
        f.EditButtonClick();
        if (change == "password") {
            typePassword(f, "taken1");
        } else if (change == "flag") {
            QVERIFY(f.chk_DesignReport->isChecked());
            // The flag is on and this switches it off: taking a right away from a user who holds
            // more is refused like giving one. click() also has no effect on a disabled box, so it
            // acts as a person's click does.
            f.chk_DesignReport->click();
        } else {
            // The search flag of the editor's own row, by a double click as
            // the editor is used.
            const int r = rowOf(f.SystemGrid, "FrmPurview");
            QVERIFY(r >= 0);
            // Column 6 is the search flag. For the administrator it goes from Y to N; for E01 it
            // goes from N to Y, a right the keeper holds himself and may give.
            f.flagGridDblClickCell(f.SystemGrid, r, 6);
        }
        const QStringList before = test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable"});
        f.SaveButtonClick();
        if (allowed) {
            QCOMPARE(rec.last(), QStringLiteral("编号为[%1]员工权限成功修改！").arg(user));
            // The message alone would not show that anything was written, so an allowed change
            // must also alter the tables.
            QVERIFY(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable"}) != before);
            if (change == "password")
                QVERIFY(verifyPassword(storedPassword(db(), user), "taken1"));
            return;
        }
        QCOMPARE(rec.last(), superiorUserText(user));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(f.EditMode, 2);
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable"}), before);
        // Checked for each refused change, including the one that typed taken1.
        QVERIFY(verifyPassword(storedPassword(db(), "Admin"), "admin1"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy-add, no user") << "copy" << "使用复制新增前必需先选中一个复制员工的权限！";
        QTest::newRow("modify, no user") << "modify" << "使用修改前必需先选中一个需修改员工的权限！";
        QTest::newRow("delete the last user") << "deleteLast" << "系统中至少保留一个用户权限,您无法进行用户权限删除作业！";
        // Another user keeps his rights: what stops it is the rights editor.
        QTest::newRow("delete the last keeper of the rights editor")
            << "deleteLastKeeper" << "系统中至少保留一个可使用系统使用权限设置的用户，您无法进行用户权限删除作业！";
        QTest::newRow("save without employee") << "saveEmpty" << "员工编号不可为空！";
        // Same text as for an empty box: the number of an employee not in service is not accepted,
        // so none counts as chosen.
        QTest::newRow("employee not in service") << "saveRetired" << "员工编号不可为空！";
    }
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        // With a second user present the administrator is no longer the last user, but still the
        // last who may use the editor. That leads to the other refusal.
        if (command == "deleteLastKeeper")
            test::seedExec(db(), "INSERT INTO SetUserTable (SetUserNo) VALUES ('E01')");
        const QStringList before = test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"});
        TFrmPurview f;
        f.show();
        if (command == "copy")
            f.CopyAddButtonClick();
        else if (command == "modify")
            f.EditButtonClick();
        else if (command == "deleteLast") {
            f.loadUser("Admin");  // loaded, and still the only user
            // No answer is prepared, since this refusal comes without a question; the check for a
            // single message below confirms it.
            f.DeleteButtonClick();
        } else if (command == "deleteLastKeeper") {
            f.loadUser("Admin");
            rec.answer(true);
            f.DeleteButtonClick();
            QVERIFY(rec.has("确定要删除编号为[Admin]的员工权限吗？"));
            // Removes the question, so that the count below sees the refusal alone, as in the
            // other cases.
            rec.messages.removeFirst();
        } else {
            f.AddButtonClick();
            if (command == "saveRetired")
                chooseEmployee(f, "E09");
            f.SaveButtonClick();
        }
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable", "GridSetTable"}), before);
    }

    void editorRightsGateTheToolbar()
    {
        test::TestUser clerk(db(), QStringLiteral("C01"), QStringLiteral("文员"));
        FormRights r;
        r.search = r.edit = true;
        clerk.grant("FrmPurview", r).logIn();
        TFrmPurview f;
        f.show();
        // The buttons follow the flags of the form: edit is held, so modify is open; add and
        // delete are missing, which closes add, copy-add and delete.
        QVERIFY(!f.AddButton->isEnabled());
        QVERIFY(!f.CopyAddButton->isEnabled());
        QVERIFY(f.EditButton->isEnabled());
        QVERIFY(!f.DeleteButton->isEnabled());
        // Nothing is being edited yet, so the input boxes are closed even for a user who may edit.
        QVERIFY(!f.edt_UserNo->isEnabled() && !f.edt_UserPassword->isEnabled() && !f.chk_AddReport->isEnabled());
        QVERIFY(f.chk_SelfCheck->isHidden());
        QVERIFY(f.chk_GridSet->isHidden());
    }

    void failedSaveRollsBackAndStaysInEditing()
    {
        ui::MessageRecorder rec;
        TFrmPurview f;
        f.show();
        f.AddButtonClick();
        chooseEmployee(f, "E01");
        const QStringList before = test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable"});
        {
            // Makes the writing of the form rights fail. The trigger lives until the end of this
            // block, so it is gone before the tables are compared.
            test::FailingTrigger fail(db(), "SetUserDetailTable", "INSERT", 5);
            f.SaveButtonClick();
            QCOMPARE(rec.last(), QStringLiteral("员工权限新增过程中发生错误，请稍候再试！"));
            // The user reads a general text; the database's own error goes into the details of the
            // message.
            QVERIFY(rec.lastDetails().contains(fail.message()));
        }
        // SetUserTable is compared as well, though the failure is in the detail table: the user's
        // own row must be undone together with his form rights.
        QCOMPARE(test::tablesRows(db(), {"SetUserTable", "SetUserDetailTable"}), before);
        QCOMPARE(f.EditMode, 1);
        // The input is still there and can be saved again once the cause has gone.
        QVERIFY(f.SaveButton->isEnabled());
    }

    void modifyOfAUserDeletedElsewhereWritesNothing()
    {
        ui::MessageRecorder rec;
        test::seedExec(db(), "INSERT INTO SetUserTable (SetUserNo) VALUES ('E01')");
        TFrmPurview f;
        f.show();
        f.loadUser("E01");
        f.EditButtonClick();
        // The row goes through a second connection while the editor still shows E01 and is in the
        // middle of a modify.
        test::seedExec(t->connectAgain(), "DELETE FROM SetUserTable WHERE SetUserNo = 'E01'");
        f.SaveButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("员工权限修改过程中发生错误，请稍候再试！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        // The save must neither create the user anew nor leave form rights behind that belong to
        // no user.
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = 'E01'"), 0);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'E01'"), 0);
        QCOMPARE(f.EditMode, 2);
    }

    void passwordChangeAndLogin_data()
    {
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong old") << "admin2" << "neu1" << "neu1" << "旧口令录入有误,请您重新录入!";
        QTest::newRow("old in other case") << "ADMIN1" << "neu1" << "neu1" << "旧口令录入有误,请您重新录入!";
        QTest::newRow("confirmation differs") << "admin1" << "neu1" << "neu2" << "两次口令录入不一致,请您重新录入!";
        // The confirmation has blanks around it and is still accepted, as the passwords are
        // compared and stored trimmed.
        QTest::newRow("changed") << "admin1" << "neu1" << " neu1 " << "口令成功修改!";
        QTest::newRow("changed to empty") << "admin1" << "" << "" << "口令成功修改!";
    }
    void passwordChangeAndLogin()
    {
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        // The expected message also tells which rows change the password; all later checks follow
        // from this.
        const bool changed = message == QStringLiteral("口令成功修改!");
        ui::MessageRecorder rec;
        {
            admin::TFrmChangePassword dlg;
            dlg.show();
            QVERIFY(dlg.Edit1->text().isEmpty() && dlg.Edit1->maxLength() == 20);
            QCOMPARE(dlg.Edit2->echoMode(), QLineEdit::Password);
            dlg.Edit1->setText(oldTyped);
            dlg.Edit2->setText(newTyped);
            dlg.Edit3->setText(confirmation);
            dlg.BitBtn1->click();
            QCOMPARE(rec.last(), message);
            // Accepted is 1. A refused change leaves the result at 0, so the dialog was not
            // accepted.
            QCOMPARE(dlg.result(), changed ? int(QDialog::Accepted) : 0);
        }
        const QString stored = storedPassword(db(), "Admin");
        // Exactly one of the two passwords fits afterwards: the new one after a change, admin1
        // after a refusal.
        QCOMPARE(verifyPassword(stored, newTyped.trimmed()), changed);
        QCOMPARE(verifyPassword(stored, "admin1"), !changed);
        // The running session keeps its password as well and has to follow the change, without the
        // blanks.
        if (changed)
            QCOMPARE(login().CurrentUserPassword, newTyped.trimmed());

        // A modify in the editor with the password untouched keeps it.
        {
            TFrmPurview f;
            f.show();
            f.loadUser("Admin");
            f.EditButtonClick();
            f.SaveButtonClick();
            QCOMPARE(rec.last(), QStringLiteral("编号为[Admin]员工权限成功修改！"));
        }
        // Compares the stored strings themselves, so even the same password written again in
        // another stored form would show.
        QCOMPARE(storedPassword(db(), "Admin"), stored);

        // The login takes the current password and refuses the other one.
        const QString current = changed ? newTyped.trimmed() : QStringLiteral("admin1");
        // The password that must fail: the old one after a change, otherwise the new one that was
        // refused.
        const QString other = changed ? QStringLiteral("admin1") : newTyped.trimmed();
        // The wrong password is tried first, so the loop ends with the administrator logged in.
        for (const QString &typed : {other, current}) {
            rec.clear();
            // Emptied before each try. A number found afterwards can come only from this login,
            // and an empty one shows that it was refused.
            login().CurrentUserNo.clear();
            app::TFrmLogin dlg;
            dlg.show();
            dlg.edt_UserNo->setCurrentIndex(dlg.edt_UserNo->findText("管理员"));
            dlg.Edit4->setText(typed);
            dlg.BitBtn1->click();
            if (typed == current) {
                QVERIFY(rec.messages.isEmpty());
                QCOMPARE(login().CurrentUserNo, QStringLiteral("Admin"));
            } else {
                QCOMPARE(rec.last(), QStringLiteral("登陆密码录入有误，请稍新录入！"));
                QVERIFY(login().CurrentUserNo.isEmpty());
            }
        }
    }

    void passwordTypedInModifyIsHashedAndClearingCounts()
    {
        ui::MessageRecorder rec;
        TFrmPurview f;
        f.show();
        f.loadUser("Admin");
        f.EditButtonClick();
        typePassword(f, "zweites");
        f.SaveButtonClick();
        QVERIFY(verifyPassword(storedPassword(db(), "Admin"), "zweites"));
        f.EditButtonClick();
        QTest::keyClicks(f.edt_UserPassword, "x");
        QTest::keyClick(f.edt_UserPassword, Qt::Key_Backspace);  // typed, then cleared
        // The box is empty again but counts as touched. An untouched empty box keeps the stored
        // password; this one sets an empty password, as the save below shows.
        QVERIFY(f.passwordTouched());
        f.SaveButtonClick();
        QVERIFY(verifyPassword(storedPassword(db(), "Admin"), ""));
    }

    void departmentFilter()
    {
        // D11 lies below D1 through its parent column, D2 stands by itself. E01 is put into the
        // lower department and E02 into D2.
        test::seedExec(db(), "INSERT INTO UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) VALUES ('D1', '销售部', ''), "
                  "('D11', '销售一组', 'D1'), ('D2', '仓库', '')");
        test::seedExec(db(), "UPDATE UserTable SET UserTypeNo = 'D11' WHERE UserNo = 'E01'");
        test::seedExec(db(), "UPDATE UserTable SET UserTypeNo = 'D2' WHERE UserNo = 'E02'");
        test::seedExec(db(), "INSERT INTO SetUserTable (SetUserNo) VALUES ('E01')");
        TFrmPurview f;
        f.show();
        // The administrator and E01. E02 has no rights row and so does not appear, whatever his
        // department.
        QCOMPARE(f.AGrid->rowCount(), 2);
        f.edt_Dept->setText("D1");
        f.edt_Dept->leave();
        QCOMPARE(f.edt_Dept->text(), QStringLiteral("销售部"));
        f.SpeedButton1Click();
        // E01 belongs to D11, so filtering by D1 takes in the departments below it.
        QCOMPARE(f.AGrid->rowCount(), 1);
        QCOMPARE(cell(f.AGrid, 0, 0), QStringLiteral("E01"));
        f.edt_Dept->setText("D2");
        f.edt_Dept->leave();
        f.SpeedButton1Click();
        // D2 holds just E02, who has no rights, so nobody matches. The grid still keeps one blank
        // row; a row count of 1 does not by itself mean one user.
        QCOMPARE(f.AGrid->rowCount(), 1);
        QVERIFY(cell(f.AGrid, 0, 0).isEmpty());  // one empty row
    }

    // With KELVO_SHOTS set to a folder: pictures of every page of the
    // editor with a user loaded, of the list after a copy is saved and of
    // the password dialog.
    void pictures()
    {
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        if (shots.isEmpty())
            QSKIP("KELVO_SHOTS not set");
        TFrmPurview f;
        f.resize(1100, 680);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.loadUser("Admin");
        f.CopyAddButtonClick();
        for (int i = 0; i < f.cxPageControl1->count(); ++i) {
            f.cxPageControl1->setCurrentIndex(i);
            // Lets the page just chosen lay itself out and paint before the picture is taken.
            QCoreApplication::processEvents();
            f.grab().save(QDir(shots).filePath(QStringLiteral("purview-%1.png").arg(i + 1)));
        }
        // Saved: the list marks the new user.
        {
            // Records the message of the save in place of a box that would wait for someone to
            // close it.
            ui::MessageRecorder rec;
            chooseEmployee(f, "E01");
            f.SaveButtonClick();
            QCoreApplication::processEvents();
            f.grab().save(QDir(shots).filePath(QStringLiteral("purview-copied.png")));
        }
        admin::TFrmChangePassword dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.grab().save(QDir(shots).filePath("changepassword.png"));
    }
};

KELVO_TEST_MAIN(TestPurview)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_purview.moc"
