// KELVO_DB_TEST
// The data grid's settings in GridSetTable, window geometry in the settings
// file and the column-settings dialog.
#include "datagridcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::datagridtest;
using kelvo::ui::DataGrid;
using kelvo::ui::GridColumn;

// Takes a grid's column layout through its round trip: built from the dictionary, stored as rows
// of GridSetTable, changed by moving, resizing or the dialog, and read back into a grid.
// BuildGridColumns is the common entry; it needs a grid that already has its fields, so the cases
// call fill or setRows before it. Cases keep out of each other's way through the form name their
// rows are stored under, and a new case needs a name of its own. The last case does the same round
// trip for window bounds and column widths, with the settings file in place of the table.
class TestDataGridSettings : public DataGridCases {
    Q_OBJECT

private slots:
    // Qt Test finds initTestCase and cleanupTestCase by name among the slots, so both are declared
    // as slots here and pass the work on to the fixture.
    void initTestCase() { DataGridCases::initTestCase(); }
    void cleanupTestCase() { DataGridCases::cleanupTestCase(); }

    void firstBuildSeedsRowsFromDictionary()
    {
        DataGrid g;
        fill(g);
        QVERIFY(ui::BuildGridColumns("FrmSeed", &g));
        // The select order fixes the order of the parts joined below:
        // "Quantity|3|3|100|1|Quantity|数量" is field, SEQ, GridORD, width, visible, type and
        // caption.
        QSqlQuery q = t->db().exec(
            "Select FieldNo, SEQ, GridORD, GridWidth, GridVisible, FieldType, FieldChineseName From GridSetTable "
            "Where UserNo='U1' And FormName='FrmSeed' And GridName='DBGridEh1' Order by SEQ");
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                q.value(4).toString(), q.value(5).toString(), q.value(6).toString()}
                        .join('|');
        // The row-version field is skipped but keeps its number.
        QCOMPARE(rows, (QStringList{"ItemNo|1|1|100|1|string|商品编号", "Quantity|3|3|100|1|Quantity|数量",
                                    "Price|4|4|100|1|Price|金额"}));
        QCOMPARE(g.columnCount(), 3);
        QCOMPARE(g.column(0).title, QStringLiteral("商品编号"));
        QCOMPARE(g.column(1).displayFormat, QStringLiteral("#,###,###,###,###.00"));
        QVERIFY(g.column(1).footerSum);
        QVERIFY(!g.column(0).footerSum);
        QVERIFY(g.footerVisible());
        // Footer and cell calls count the built columns, not the stored numbers: Quantity is
        // column 1 here although its SEQ is 3.
        QCOMPARE(g.footerText(1), QStringLiteral("3.50"));
        QCOMPARE(g.footerText(2), QStringLiteral("15.01"));
        QCOMPARE(g.displayText(2, 2), QStringLiteral("1.01"));
        QCOMPARE(g.displayText(2, 1), QString());  // a null quantity stays empty
    }

    void fieldWithoutDictionaryRowStopsFirstBuild()
    {
        ui::MessageRecorder rec;
        DataGrid g;
        // ItemNo has a dictionary row and stands before the field without one, so the zero stored
        // rows below show that a stopped build leaves no partial layout.
        g.setRows({"ItemNo", "Nowhere"}, {{"A", 1}});
        QVERIFY(!ui::BuildGridColumns("FrmMissing", &g));
        QCOMPARE(rec.last(), QStringLiteral("栏位[Nowhere]没有建立对应关系表！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QCOMPARE(storedRows("FrmMissing"), 0);
        QCOMPARE(g.column(1).title, QStringLiteral("Nowhere"));  // columns as they were
    }

    // A first build for a number other than the user the program's
    // connection works for, or on a connection that works for nobody,
    // stores nothing anywhere: the screen says why and goes on with the
    // grid's columns as they were; a build as the logged-in user afterwards
    // stores his layout.
    void firstBuildForAnotherUserStoresNothing_data()
    {
        QTest::addColumn<QString>("loggedIn");  // login().CurrentUserNo
        QTest::addColumn<QString>("acting");    // the user the connection works for
        QTest::addColumn<QString>("reason");
        QTest::newRow("Admin's number") << "Admin" << "U1" << ownLayoutOnlyText();
        QTest::newRow("nobody's number") << "NOBODY" << "U1" << ownLayoutOnlyText();
        QTest::newRow("working for nobody") << "U1" << "" << noLoggedInUserText();
    }
    void firstBuildForAnotherUserStoresNothing()
    {
        QFETCH(QString, loggedIn);
        QFETCH(QString, acting);
        QFETCH(QString, reason);
        static int run = 0;
        // A new name for each data row (FrmOther1, FrmOther2, FrmOther3), because the build at the
        // end stores a layout, and the next data row must again be a first build.
        const QString form = QStringLiteral("FrmOther%1").arg(++run);
        test::writeAllRights(t->db(), "Admin");
        // The whole table is compared, not just this form's rows, so a row stored under another
        // user's number would show up too.
        const QStringList before = test::tableRows(t->db(), "GridSetTable");
        const db::Database::WorkingUser u1 = appDb().workingUser();
        login().CurrentUserNo = loggedIn;
        appDb().setWorkingUser({acting, u1.businessDate});
        ui::MessageRecorder rec;
        DataGrid g;
        fill(g);
        const int columns = g.columnCount();
        // The result is kept and checked later: a failing QVERIFY returns from the function at
        // once, which would leave the wrong user logged in for the cases that follow.
        const bool built = ui::BuildGridColumns(form, &g);
        // Put back as the fixture logged U1 in.
        login().CurrentUserNo = user->userNo();
        appDb().setWorkingUser(u1);
        QVERIFY(!built);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("表格格式设置有误！"));
        QCOMPARE(rec.lastDetails(), reason);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QCOMPARE(test::tableRows(t->db(), "GridSetTable"), before);
        QCOMPARE(g.columnCount(), columns);  // columns as they were
        QCOMPARE(g.column(0).title, QStringLiteral("ItemNo"));
        // The same grid and form as in the refused build, so the user is what makes the
        // difference.
        QVERIFY(ui::BuildGridColumns(form, &g));
        QCOMPARE(storedRows(form), 3);
        QCOMPARE(g.column(0).title, QStringLiteral("商品编号"));
    }

    void movedAndResizedColumnsComeBack()
    {
        {
            DataGrid g;
            fill(g);
            QVERIFY(ui::BuildGridColumns("FrmMove", &g));
            // Columns are looked up by field name because a move shifts the positions: with Price
            // at 0, ItemNo is at 1 when its width is set.
            g.moveColumn(g.columnIndex("Price"), 0);
            g.setColumnWidth(g.columnIndex("ItemNo"), 155);
            ui::SaveGridSettings("U1", "FrmMove", &g);
        }
        DataGrid g2;
        fill(g2);
        QVERIFY(ui::BuildGridColumns("FrmMove", &g2));
        QCOMPARE(g2.column(0).fieldName, QStringLiteral("Price"));
        QCOMPARE(g2.column(1).fieldName, QStringLiteral("ItemNo"));
        QCOMPARE(g2.column(1).width, 155);
        // Saving without stored rows stores nothing.
        DataGrid g3;
        fill(g3);
        ui::SaveGridSettings("U1", "FrmNever", &g3);
        QCOMPARE(storedRows("FrmNever"), 0);
    }

    // The user's columns given before a result are laid out with its rows:
    // one reset of the view, whichever way the rows come, with the stored
    // order, widths, captions and visibility; columns set meanwhile win.
    void columnsForTheNextResultComeWithItsRows_data()
    {
        QTest::addColumn<QString>("load");
        QTest::newRow("rows in slices") << "slices";
        QTest::newRow("rows given") << "rows";
        QTest::newRow("no rows") << "none";
        QTest::newRow("columns set meanwhile") << "set";
    }
    void columnsForTheNextResultComeWithItsRows()
    {
        QFETCH(QString, load);
        {
            DataGrid g;
            fill(g);
            QVERIFY(ui::BuildGridColumns("FrmNext", &g));
            g.moveColumn(g.columnIndex("Price"), 0);
            g.setColumnWidth(g.columnIndex("ItemNo"), 155);
            ui::SaveGridSettings("U1", "FrmNext", &g);
        }
        // Visibility is set straight in the table, after the save and before the layout is read,
        // so the columns handed over below carry a hidden Quantity.
        test::seedExec(t->db(), "UPDATE GridSetTable SET GridVisible = '0' WHERE FormName = 'FrmNext' AND FieldNo = 'Quantity'");
        const QList<ui::GridColumn> stored = ui::StoredGridColumns("FrmNext", "DBGridEh1");
        QCOMPARE(stored.size(), 3);
        DataGrid g;
        // The spies are attached before the columns are handed over, so a reset made too early
        // would be counted.
        QSignalSpy resets(g.model(), &QAbstractItemModel::modelReset);
        QSignalSpy columns(&g, &DataGrid::columnsChanged);
        g.setColumnsForNextResult(stored);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(g.columnCount(), 0);
        if (load == "set") {
            // Columns set directly replace those waiting: one column remains after the fill, not
            // three. The spy is cleared first so that only the resets of the fill are counted.
            g.setColumns({stored.first()});
            resets.clear();
            fill(g);
            QCOMPARE(resets.count(), 1);
            QCOMPARE(g.columnCount(), 1);
            return;
        }
        if (load == "slices") {
            // A single row read with room for more, so the reader must report its end in the first
            // slice. The names given to loadFields follow the order of the select.
            std::unique_ptr<db::RowReader> r = t->db().openReader(
                "Select 'A1' AS ItemNo, 1 AS UserEditFlag, 2.5 AS Quantity, 10.0 AS Price", {}, 100);
            g.loadFields({"ItemNo", "UserEditFlag", "Quantity", "Price"});
            bool ended = false;
            g.appendFrom(*r, 10, 0, &ended);
            QVERIFY(ended);
            g.showLoaded();
        } else if (load == "rows") {
            fill(g);
        } else {
            // A result without rows still counts as the next result and takes up the waiting
            // columns.
            g.setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"}, {});
        }
        QCOMPARE(resets.count(), 1);
        QCOMPARE(columns.count(), 1);
        QCOMPARE(g.columnCount(), 3);
        QCOMPARE(g.column(0).fieldName, QStringLiteral("Price"));
        QCOMPARE(g.column(1).fieldName, QStringLiteral("ItemNo"));
        QCOMPARE(g.column(1).width, 155);
        // Column 2 is Quantity, since moving Price to the front leaves ItemNo and Quantity after
        // it. A hidden column stays in the count of three, in the grid and in the view's model.
        QVERIFY(!g.column(2).visible);
        QCOMPARE(g.view()->model()->columnCount(), 3);
        // They stay the grid's own for the results after it.
        resets.clear();
        fill(g);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(g.column(0).fieldName, QStringLiteral("Price"));
    }

    void settingsDialogHidesAtOnceAndRenamesOnRebuild()
    {
        DataGrid g;
        fill(g);
        QVERIFY(ui::BuildGridColumns("FrmDlg", &g));
        {
            ui::TFrmGridSet dlg(nullptr);
            // Form and grid name are the key of the stored rows, so both are set before loadRows.
            dlg.FormName = "FrmDlg";
            dlg.GridName = g.gridName();
            dlg.loadRows();
            QCOMPARE(dlg.AGrid->rowCount(), 3);
            // In the dialog's table, column 0 is the visible mark, 1 the caption, 2 the width and
            // 3 the field name. Row 1 is Quantity, the second stored field.
            QCOMPARE(dlg.AGrid->item(1, 3)->text(), QStringLiteral("Quantity"));
            QCOMPARE(dlg.AGrid->item(1, 0)->text(), QStringLiteral("Y"));
            dlg.AGrid->item(1, 0)->setCheckState(Qt::Unchecked);
            QCOMPARE(dlg.AGrid->item(1, 0)->text(), QStringLiteral("N"));
            dlg.AGrid->item(0, 1)->setText(QStringLiteral("货号 'A'"));  // a quote neither breaks nor extends the update
            dlg.AGrid->item(0, 2)->setData(Qt::EditRole, 80);
            dlg.BitBtn1->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // Applying brings visibility and width to the live grid without a rebuild; the caption is
        // left to BuildGridColumns.
        ui::ApplyGridSettings("FrmDlg", &g);
        QVERIFY(!g.column(g.columnIndex("Quantity")).visible);
        QCOMPARE(g.column(0).width, 80);
        QCOMPARE(g.column(0).title, QStringLiteral("商品编号"));  // caption waits for the next build
        QVERIFY(ui::BuildGridColumns("FrmDlg", &g));
        QCOMPARE(g.column(0).title, QStringLiteral("货号 'A'"));
        // Still three rows: neither the dialog's save nor the second build added any.
        QCOMPARE(t->db().scalar("Select Count(*) From GridSetTable Where FormName='FrmDlg'").toInt(), 3);
    }

    void windowGeometryKeys()
    {
        QWidget form;
        form.setObjectName("FrmGeo");
        QTableWidget grid(2, 4);
        grid.setObjectName("AGrid");
        QTableWidget grid2(2, 3);
        grid2.setObjectName("AGrid2");
        // No bounds have been saved under FrmGeo yet, so these are the defaults: position 249,140,
        // size 933 by 585 and column width 100.
        ui::LoadFormBoundsAndGrid(&form, &grid);
        QCOMPARE(form.pos(), QPoint(249, 140));
        QCOMPARE(form.size(), QSize(933, 585));
        QCOMPARE(grid.columnWidth(3), 100);

        form.move(10, 20);
        form.resize(640, 480);
        // Column 0 is resized as well to show that its width is not stored: Col2 is written with
        // 77, while Col0 must be absent.
        grid.setColumnWidth(0, 33);
        grid.setColumnWidth(2, 77);
        ui::SaveFormBoundsAndGrid(&form, &grid);
        IniFile ini(login().ExePath);
        QCOMPARE(ini.readInteger("FrmGeo", "Top"), 20);
        QCOMPARE(ini.readInteger("FrmGeo", "Left"), 10);
        QCOMPARE(ini.readInteger("FrmGeo", "ClientWidth"), 640);
        QCOMPARE(ini.readInteger("FrmGeo", "ClientHeigth"), 480);
        QCOMPARE(ini.readInteger("FrmGeo", "Col2"), 77);
        QVERIFY(!ini.hasKey("FrmGeo", "Col0"));

        QWidget again;
        // The lower-case name finds what was saved under FrmGeo, so the case of a form's name does
        // not matter when loading.
        again.setObjectName("frmgeo");
        QTableWidget g(2, 4);
        // This grid has no object name and still gets its width, because with a single grid the
        // keys are plain Col2. With two grids the object name goes in front, as in AGridCol2 and
        // AGrid2Col1 below.
        ui::LoadFormBoundsAndGrid(&again, &g);
        QCOMPARE(again.size(), QSize(640, 480));
        QCOMPARE(g.columnWidth(2), 77);

        grid2.setColumnWidth(1, 61);
        ui::SaveFormBoundsAndGrids(&form, &grid, &grid2);
        // The file was read before the second save, so it is read again to see the new keys.
        ini.reload();
        QCOMPARE(ini.readInteger("FrmGeo", "AGrid2Col1"), 61);
        QCOMPARE(ini.readInteger("FrmGeo", "AGridCol2"), 77);
        ini.writeString("FrmGeo", "Top", "abc");
        QWidget third;
        third.setObjectName("FrmGeo");
        ui::LoadFormBounds(&third);
        QCOMPARE(third.pos().y(), 140);  // a non-numeric key gives its default
    }
};

KELVO_TEST_MAIN(TestDataGridSettings)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_datagridsettings.moc"
