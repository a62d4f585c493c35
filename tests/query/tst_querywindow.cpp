// KELVO_DB_TEST
// The query-result window over PriceView, StockinMasterView, APMasterView
// and ItemMoveView1: opening with its condition and quick search, rights,
// the user's columns, results in slices, export, counting, view details,
// rows from code and the grid's sums and sort requests.

#include "queryframecases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;
using namespace kelvo::queryframetest;
using test::pick;

class TestQueryWindow : public QueryFrameTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCases(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    void openingConditionAndQuickSearch()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-14", "已审核", "C01", "E01", 20);
        addAP("AP03", "2024-03-15", "未审核", "C02", "E01", 30);
        QueryWindow f(apMember());
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(shape(f.openingStatement()),
                 QStringLiteral("Select * From APMasterView where APDate=? Order by APNo"));
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.statusText(), QStringLiteral("共有2条记录，当前处在第1条！"));
        // A quick search shows rows of every date.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APCustomerNo"));
        f.ComboBox1Change();
        f.ComboBox2->setCurrentText("等于");
        f.Edit1->setText("C01");
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.DBGridEh1->value(1, "APNo").toString(), QStringLiteral("AP02"));
        // A number column: the number editor.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APTotalPrice"));
        f.ComboBox1Change();
        QVERIFY(!f.DBNumberEditEh1->isHidden());
        QVERIFY(f.Edit1->isHidden());
        f.DBNumberEditEh1->setValue(15);
        f.ComboBox2->setCurrentText("大于");
        QTest::keyClick(f.DBNumberEditEh1, Qt::Key_Return);  // Enter searches
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(f.DBGridEh1->value(0, "APNo").toString(), QStringLiteral("AP02"));
        // Nothing found.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APNo"));
        f.ComboBox1Change();
        f.Edit1->setText("_");
        f.SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(f));
        QCOMPARE(f.statusText(), QStringLiteral("没有任何资料！"));
        f.close();
    }

    // 查询 without a field: the result shown is read again (rows saved
    // meanwhile come in), whatever statement it came from.
    void searchWithoutFieldRefreshes()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        QueryWindow f(apMember());
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 1);
        f.Combobox1->setCurrentIndex(-1);
        addAP("AP02", "2024-03-15", "已审核", "C02", "E01", 20);
        addAP("AP03", "2024-03-14", "已审核", "C02", "E01", 30);  // another date: not in the opening
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        QCOMPARE(shape(f.currentStatement()), QStringLiteral("Select * From APMasterView where APDate=? Order by APNo"));
        // After a quick search: that search again.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APCustomerNo"));
        f.ComboBox1Change();
        f.ComboBox2->setCurrentText("等于");
        f.Edit1->setText("C02");
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        addAP("AP04", "2024-03-01", "已审核", "C02", "E01", 40);
        f.Combobox1->setCurrentIndex(-1);
        f.SpeedButton1Click();
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 3);
        f.close();
    }

    void rightsOffAndOn()
    {
        {
            QueryWindow f(apMember());
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(!f.ExportButton->isEnabled());
            QVERIFY(!f.PrintButton->isEnabled());
            QVERIFY(!f.dxBarButton1->isEnabled());
            QVERIFY(f.dxBarButton6->isEnabled());
            QVERIFY(!f.DeleteButton->isVisible());
            f.close();
        }
        FormRights r;
        r.exportData = true;
        user->grant("frmfindap", r);
        QueryWindow f(apMember());
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.ExportButton->isEnabled());
        QVERIFY(!f.PrintButton->isEnabled());
        QVERIFY(!f.dxBarButton1->isEnabled());
        f.close();
    }

    // Once the user's columns are stored, an opening reads them before its
    // rows: the grid's view is reset once, with those columns in their
    // order, widths, captions and visibility, whether the rows come on a
    // read connection or on the shared one, or the statement is refused.
    void openingLaysOutTheUserColumnsOnce_data()
    {
        QTest::addColumn<bool>("readConnection");
        QTest::addColumn<bool>("refused");
        QTest::newRow("shared connection") << false << false;
        QTest::newRow("read connection") << true << false;
        QTest::newRow("refused statement") << true << true;
    }

    void openingLaysOutTheUserColumnsOnce()
    {
        QFETCH(bool, readConnection);
        QFETCH(bool, refused);
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-15", "已审核", "C02", "E01", 20);
        if (readConnection)
            QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryMember m = apMember();
        QStringList fields;
        {
            // The first opening stores them from the result's fields.
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.fetchAll();
            for (const ui::GridColumn &c : f.DBGridEh1->columns())
                fields << c.fieldName;
            f.close();
        }
        QVERIFY(fields.contains("APPerson"));
        QVERIFY(fields.indexOf("APTotalPrice") > 0);
        // The user's layout: the total first, wider and under a caption of
        // its own, the person hidden.
        const QString user = login().CurrentUserNo;
        test::seedExec(db(), "UPDATE GridSetTable SET GridORD = GridORD + 1 WHERE UserNo = :u AND FormName = 'FrmFindAP'", {{"u", user}});
        test::seedExec(db(), "UPDATE GridSetTable SET GridORD = 0, GridWidth = 155, FieldChineseName = '应付总额' "
                  "WHERE UserNo = :u AND FormName = 'FrmFindAP' AND FieldNo = 'APTotalPrice'", {{"u", user}});
        test::seedExec(db(), "UPDATE GridSetTable SET GridVisible = '0' WHERE UserNo = :u AND FormName = 'FrmFindAP' "
                  "AND FieldNo = 'APPerson'", {{"u", user}});
        fields.removeAll("APTotalPrice");
        fields.prepend("APTotalPrice");
        if (refused)
            m.condition = [] { return db::Sql{"NoSuchColumn = 1", {}}; };
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy resets(f.DBGridEh1->model(), &QAbstractItemModel::modelReset);
        f.show();
        QVERIFY(test::waitUntilOpened(f));
        if (!refused)
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rec.has(QStringLiteral("查询资料读取有误。")), refused);
        QCOMPARE(f.DBGridEh1->rowCount(), refused ? 0 : 2);
        QStringList shown;
        for (const ui::GridColumn &c : f.DBGridEh1->columns())
            shown << c.fieldName;
        QCOMPARE(shown, fields);
        const ui::GridColumn total = f.DBGridEh1->column(0);
        QCOMPARE(total.title, QStringLiteral("应付总额"));
        QCOMPARE(total.width, 155);
        QVERIFY(total.footerSum);
        QVERIFY(!f.DBGridEh1->column(f.DBGridEh1->columnIndex("APPerson")).visible);
        QCOMPARE(f.DBGridEh1->view()->horizontalHeader()->count(), fields.size());
        f.close();
    }

    // The first slice of a result takes the rows that come within its
    // time up to a few slices, never more (a smaller first slice where the
    // rows are slow to come); the rest follows in the window's turns.
    void firstSliceTakesAFewSlices_data()
    {
        QTest::addColumn<int>("firstSlice");
        QTest::addColumn<int>("most");
        QTest::newRow("a slice") << 0 << 4;
        QTest::newRow("six rows") << 6 << 6;
        QTest::newRow("more than the result") << 20 << 10;
    }

    void firstSliceTakesAFewSlices()
    {
        QFETCH(int, firstSlice);
        QFETCH(int, most);
        addTenMoves();
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 4;
        QueryWindow::firstSliceRows = firstSlice;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(f.DBGridEh1->rowCount() <= most);
        if (most < 10)
            QVERIFY(!f.isComplete());
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.DBGridEh1->rowCount(), 10);
        QCOMPARE(f.DBGridEh1->value(9, "RelationNo").toString(), QStringLiteral("R9"));
        QCOMPARE(f.statusText(), QStringLiteral("共有10条记录，当前处在第1条！"));
        f.close();
    }

    // A list of a few thousand rows comes whole in its first slice: the
    // window is complete (every row, counted by its rows) when its first
    // show returns, so that it is painted once; that includes a list of
    // exactly the reader's first fetch (its end takes a second one) and
    // of exactly the first slice's rows. One row more than the first slice
    // takes is completed in the window's turns. (The first slice is
    // lengthened here so that the machine's load cannot cut it.)
    void aShortListComesWholeInItsFirstSlice_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("whole");
        QTest::newRow("one row") << 1 << true;
        QTest::newRow("the first fetch") << 100 << true;
        QTest::newRow("one row past it") << 101 << true;
        QTest::newRow("the first slice") << 5000 << true;
        QTest::newRow("one row past the first slice") << 5001 << false;
    }

    void aShortListComesWholeInItsFirstSlice()
    {
        QFETCH(int, rows);
        QFETCH(bool, whole);
        QueryWindow::firstSliceRows = 5000;
        QueryWindow::firstSliceNsecs = qint64(test::kWorkWaitMs) * 1'000'000;
        auto restore = qScopeGuard([] { QueryWindow::firstSliceNsecs = 40'000'000; });
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryMember m = heldMember();
        m.sql = [rows] {
            return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :last) "
                           "SELECT n FROM s ORDER BY n",
                           {{"last", rows}}};
        };
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(f.isComplete(), whole);
        QCOMPARE(f.DBGridEh1->rowCount(), qMin(rows, 5000));
        if (whole) {
            QVERIFY(!f.isCounting());
            QCOMPARE(lentReadConnections(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.DBGridEh1->rowCount(), rows);
        QCOMPARE(f.DBGridEh1->value(rows - 1, "n").toInt(), rows);
        QCOMPARE(f.statusText(), QStringLiteral("共有%1条记录，当前处在第1条！").arg(rows));
        f.close();
    }

    // A list whose end is held back (past its 100th row, by a lock or a
    // gate the test holds) is shown after its first slice without its end,
    // the window going on, and is completed once the rows come.
    void aShortListWhoseEndIsHeldIsCompletedLater()
    {
        constexpr qint64 kGate = 7391;
        HeldGate gate;
        QueryWindow::setReadConnectionFactory([this, &gate](db::Database &) {
            std::unique_ptr<db::Database> d = t->connectAgain();
            if (!t->isPostgres())
                gate.holdAt(*d);
            return d;
        });
        // No count beside the rows.
        std::unique_ptr<SideConnection> countPlace = borrowSideConnection();
        QVERIFY(countPlace);
        if (t->isPostgres())
            test::seedExec(db(), "CREATE FUNCTION held(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                      "PERFORM pg_advisory_lock_shared(" + QString::number(kGate) +
                      "); PERFORM pg_advisory_unlock_shared(" + QString::number(kGate) + "); RETURN n; END $$");
        QueryMember m = heldMember();
        m.sql = [] {
            return db::Sql{"WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 150) "
                           "SELECT CASE WHEN n > 100 THEN held(n) ELSE n END AS n FROM s",
                           {}};
        };
        std::optional<test::AdvisoryLock> lock;
        if (t->isPostgres()) {
            lock.emplace(*t, kGate);
            QVERIFY2(lock->isHeld(), qPrintable(lock->error()));
        }
        ui::MessageRecorder rec;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(!f.isComplete());
        QVERIFY(f.DBGridEh1->rowCount() <= 100);
        eventLoopGoesOn(f);
        QVERIFY(!f.isComplete());
        if (lock)
            lock->release();
        else
            gate.setOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.DBGridEh1->rowCount(), 150);
        for (int r = 0; r < 150; ++r)
            QCOMPARE(f.DBGridEh1->value(r, "n").toInt(), r + 1);
        QCOMPARE(f.statusText(), QStringLiteral("共有150条记录，当前处在第1条！"));
        QVERIFY(lock ? !lock->letGoByItself() : !gate.letGoByItself);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        f.close();
    }

    void searchFieldKept()
    {
        QueryMember m;
        m.formName = "FrmFindPrice";
        m.caption = "价格查询";
        m.tableName = "PriceView";
        m.sortFieldName = "ItemNo";
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QCOMPARE(f.Combobox1->currentIndex(), -1);  // nothing stored
            f.Combobox1->setCurrentIndex(f.Combobox1->findText("数量"));
            f.close();
        }
        QCOMPARE(IniFile(login().ExePath).readString("FrmFindPrice", "SearchFieldNo"), QStringLiteral("数量"));
        {
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QCOMPARE(f.Combobox1->currentText(), QStringLiteral("数量"));
            QVERIFY(!f.DBNumberEditEh1->isHidden());
            f.close();
        }
        IniFile(login().ExePath).writeString("FrmFindPrice", "SearchFieldNo", "旧栏位");
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QCOMPARE(f.Combobox1->currentIndex(), -1);
        f.close();
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("htm added") << "report" << 3 << "report.htm";
        QTest::newRow("htm kept") << "a.htm" << 3 << "a.htm";
        QTest::newRow("case ignored") << "b.XLS" << 1 << "b.XLS";
        QTest::newRow("csv") << "c.txt" << 2 << "c.txt.csv";
        QTest::newRow("rtf") << "d" << 4 << "d.rtf";
        QTest::newRow("txt") << "e" << 5 << "e.txt";
        QTest::newRow("xlsx added") << "f" << 6 << "f.xlsx";
        QTest::newRow("xlsx kept") << "g.XLSX" << 6 << "g.XLSX";
        QTest::newRow("xls is not a workbook's name") << "h.xls" << 6 << "h.xls.xlsx";
    }

    void exportNames()
    {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QCOMPARE(QueryWindow::exportFileName(chosen, filter), written);
    }

    void exportWritesEveryRow()
    {
        for (int i = 0; i < 7; ++i)
            addPrice(QStringLiteral("I%1").arg(i), i, 1, "2024-01-10", "");
        user->grant("FrmFindPrice", FormRights::all());
        QueryMember m;
        m.formName = "FrmFindPrice";
        m.caption = "价格查询";
        m.tableName = "PriceView";
        m.sortFieldName = "ItemNo";
        QueryWindow::sliceSize = 3;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(!f.isComplete());
        QTemporaryDir dir;
        QueryWindow::setSaveFileAsker([&](QWidget *, int *filter) {
            *filter = 2;
            return dir.filePath("price");
        });
        f.ExportButtonClick();
        QFile file(dir.filePath("price.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 8);
        QVERIFY(lines[0].contains("商品编号"));
        f.close();
    }

    void largeResultInSlices()
    {
        addTenMoves();
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 4;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        // The first slice is shown; the rest is still to come.
        QCOMPARE(f.DBGridEh1->rowCount(), 4);
        QVERIFY(!f.isComplete());
        // The shared connection stays free for other screens' writes.
        {
            const test::SeedWrites write(db());  // as another screen's checked write
            db::Transaction tr(db());
            test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W09', '九号')");
            tr.commit();
        }
        // Count and footer sums come from the database.
        QTRY_VERIFY_WITH_TIMEOUT(f.recordCount() == 10 || f.isComplete(), test::kWorkWaitMs);
        QCOMPARE(f.recordCount(), 10);
        const int col = f.DBGridEh1->columnIndex("ItemMoveInQuantity");
        QVERIFY(col >= 0);
        QCOMPARE(f.DBGridEh1->sum("ItemMoveInQuantity"), 55.0);
        // A title click on a partial result runs the statement again in that order.
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        g.waitForFirstRows();
        QVERIFY(!g.isComplete());
        g.DBGridEh1TitleBtnClick("ItemMoveInQuantity", Qt::DescendingOrder);
        QVERIFY(test::waitUntilOpened(g));
        QCOMPARE(g.DBGridEh1->value(0, "ItemMoveInQuantity").toDouble(), 10.0);
        QCOMPARE(g.DBGridEh1->sortField(), QStringLiteral("ItemMoveInQuantity"));
        g.fetchAll();
        QCOMPARE(g.DBGridEh1->rowCount(), 10);
        QCOMPARE(g.DBGridEh1->value(9, "ItemMoveInQuantity").toDouble(), 1.0);
        QCOMPARE(g.statusText(), QStringLiteral("共有10条记录，当前处在第1条！"));
        // Whole result: sorting in place.
        g.DBGridEh1TitleBtnClick("RelationNo", Qt::AscendingOrder);
        QCOMPARE(g.DBGridEh1->value(0, "RelationNo").toString(), QStringLiteral("R0"));
        f.close();
        g.close();
        // Later slices arrive by themselves.
        QueryWindow h(m);
        h.setAttribute(Qt::WA_DeleteOnClose, false);
        h.show();
        QTRY_VERIFY_WITH_TIMEOUT(h.isComplete(), test::kWorkWaitMs);
        QCOMPARE(h.DBGridEh1->rowCount(), 10);
        h.close();
    }

    // The count and the sums run over the statement without its closing
    // order; an order that belongs to the result stays.
    void countWithoutOrdering_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("counted");
        QTest::newRow("closing order") << "Select * From V where A = :qp1 Order by B DESC, C"
                                       << "Select * From V where A = :qp1 ";
        QTest::newRow("lower case, new lines") << "select * from V\norder  by B" << "select * from V\n";
        QTest::newRow("order inside parentheses") << "Select * From (Select * From T Order by A) x"
                                                  << "Select * From (Select * From T Order by A) x";
        QTest::newRow("order in a text") << "Select * From V where N = 'x order by y'"
                                         << "Select * From V where N = 'x order by y'";
        QTest::newRow("a column named like it") << "Select OrderByNo From V" << "Select OrderByNo From V";
        QTest::newRow("limit after it") << "Select * From V Order by A Limit 10" << "Select * From V Order by A Limit 10";
        QTest::newRow("bound value in it") << "Select * From V Order by A = :qp2" << "Select * From V Order by A = :qp2";
        QTest::newRow("order of a union") << "Select A From V Union Select A From W Order by A"
                                          << "Select A From V Union Select A From W ";
    }

    void countWithoutOrdering()
    {
        QFETCH(QString, statement);
        QFETCH(QString, counted);
        QCOMPARE(QueryWindow::withoutOrdering(statement), counted);
    }

    // While rows still come, the window says it is counting (status line and
    // footer) and shows no count or sum of the rows held as if final; the
    // count and sums then given are those of the whole result.
    void countingUntilTheCountIsKnown()
    {
        for (int i = 0; i < 30; ++i)
            addMove(QStringLiteral("2024-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')), QStringLiteral("R%1").arg(i),
                    1, QStringLiteral("I%1").arg(i), i + 1);
        QueryMember m = moveMember();
        QueryWindow::sliceSize = 4;
        QueryWindow::setReadConnectionFactory([this](db::Database &) { return t->connectAgain(); });
        auto withFooter = [](QueryWindow &f) {
            QList<ui::GridColumn> cols = f.DBGridEh1->columns();
            for (ui::GridColumn &c : cols)
                c.footerSum = c.fieldName == QLatin1String("ItemMoveInQuantity");
            f.DBGridEh1->setColumns(cols);
            return f.DBGridEh1->columnIndex("ItemMoveInQuantity");
        };
        const QString final = QStringLiteral("共有30条记录，当前处在第1条！");
        {
            // No place for the count: the window counts with its rows.
            std::unique_ptr<SideConnection> held = borrowSideConnection();
            QVERIFY(held);
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            f.waitForFirstRows();
            const int col = withFooter(f);
            QVERIFY(!f.isComplete());
            QVERIFY(f.isCounting());
            QCOMPARE(f.statusText(), QStringLiteral("已读取4条记录，正在统计记录总数……当前处在第1条！"));
            QCOMPARE(f.DBGridEh1->footerText(col), QStringLiteral("统计中…"));
            QTRY_VERIFY_WITH_TIMEOUT(f.isComplete(), test::kWorkWaitMs);
            QVERIFY(!f.isCounting());
            QCOMPARE(f.statusText(), final);
            QCOMPARE(f.DBGridEh1->sum("ItemMoveInQuantity"), 465.0);
            QCOMPARE(f.DBGridEh1->footerText(col), QStringLiteral("465.00"));
            f.close();
        }
        // With the place free the database's count comes first or with the rows.
        QueryWindow g(m);
        g.setAttribute(Qt::WA_DeleteOnClose, false);
        g.show();
        g.waitForFirstRows();
        const int col = withFooter(g);
        QVERIFY(g.isCounting());
        QTRY_VERIFY_WITH_TIMEOUT(!g.isCounting(), test::kWorkWaitMs);
        QCOMPARE(g.recordCount(), 30);
        QCOMPARE(g.DBGridEh1->sum("ItemMoveInQuantity"), 465.0);
        QCOMPARE(g.DBGridEh1->footerText(col), QStringLiteral("465.00"));
        QTRY_VERIFY_WITH_TIMEOUT(g.isComplete(), test::kWorkWaitMs);
        QCOMPARE(g.statusText(), final);
        QCOMPARE(g.DBGridEh1->sum("ItemMoveInQuantity"), 465.0);
        g.close();
    }

    void viewDetails()
    {
        test::seedExec(db(), "INSERT INTO StockinMasterTable (StockinNo, StockinDate) VALUES ('S1', '2024-03-01')");
        ui::MessageRecorder rec;
        QueryMember m;
        m.formName = "FrmFindStockin";
        m.caption = "进货单查询";
        m.tableName = "StockinMasterView";
        m.sortFieldName = "StockinNo, StockinDate";
        m.detailForm = "FrmStockinNoSuchScreen";
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QVERIFY(f.DeleteButton->isVisible());
        // Without the document form's permission nothing opens.
        QVERIFY(f.DeleteButtonClick());
        QCOMPARE(f.Hint, QStringLiteral("S1"));
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        // With it, and no such screen registered, nothing opens either.
        user->grant("FrmStockinNoSuchScreen", FormRights::all());
        rec.clear();
        QVERIFY(f.DeleteButtonClick());
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!openDocumentByNumber("FrmStockinNoSuchScreen", "S1"));
        // Empty result: the warning, and the command stops.
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("StockinNo"));
        f.ComboBox1Change();
        f.Edit1->setText("none");
        f.SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(f));
        f.Hint.clear();
        QVERIFY(!f.DeleteButtonClick());
        QCOMPARE(rec.last(), QStringLiteral("没有可供查看的记录，您无法查看单据明细。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(f.Hint, QString());
        f.close();
    }

    void rowsFromCodeAndMemberHooks()
    {
        QueryMember m;
        m.formName = "FrmFindCode";
        m.caption = "计算结果";
        m.tableName = "PriceView";
        m.sortFieldName = "ItemNo";
        m.rowsFunction = [](db::Database &, QStringList &fields, QList<QVariantList> &rows) {
            fields = {"ItemNo", "Qty"};
            rows = {{"A", 1.0}, {"B", 2.0}};
        };
        bool hooked = false;
        m.afterShow = [&](QueryWindow *f) { hooked = f->DBGridEh1->rowCount() == 2; };
        m.commands = {{"ChartButton", "图表", {}}};
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(hooked);
        QVERIFY(f.findChild<QAction *>("ChartButton"));
        QCOMPARE(f.statusText(), QStringLiteral("共有2条记录，当前处在第1条！"));
        f.close();
    }

    void gridTakesSlicesSumsAndSortRequests()
    {
        ui::DataGrid g;
        g.setRows({"ItemNo", "Qty"}, {{"A", 1.0}, {"B", 2.0}});
        g.setCurrentRow(1);
        g.appendRows({{"C", 3.0}});
        QCOMPARE(g.rowCount(), 3);
        QCOMPARE(g.currentRow(), 1);
        QCOMPARE(g.sum("Qty"), 6.0);
        g.setFooterSums({{"QTY", 100.0}});
        QCOMPARE(g.sum("qty"), 100.0);
        g.setRows({"ItemNo", "Qty"}, {{"A", 1.0}});
        QCOMPARE(g.sum("Qty"), 1.0);  // a new result drops sums taken elsewhere
        QString asked;
        Qt::SortOrder order = Qt::AscendingOrder;
        g.setSortHandler([&](const QString &f, Qt::SortOrder o) { asked = f, order = o; });
        g.show();
        g.view()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(asked, QStringLiteral("Qty"));
        QCOMPARE(g.sortField(), QString());  // the rows held are not sorted
        g.setSortMarker("Qty", Qt::AscendingOrder);
        g.view()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(order, Qt::DescendingOrder);
    }
};

KELVO_TEST_MAIN(TestQueryWindow)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_querywindow.moc"
