// KELVO_DB_TEST
// The data grid: footers and number patterns, rows read in slices, column
// sums, the painting and the sort (the readers and the setup in
// datagridcases.h).
#include "datagridcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::datagridtest;
using kelvo::ui::DataGrid;
using kelvo::ui::GridColumn;

class TestDataGrid : public DataGridCases {
    Q_OBJECT

private slots:
    void initTestCase() { DataGridCases::initTestCase(); }
    void cleanupTestCase() { DataGridCases::cleanupTestCase(); }

    // A footer without a number pattern shows its sum at two places rounded
    // as the cells and the document forms round (half away from zero of the
    // decimal), not as the binary approximation would: 2.675 is 2.68.
    void footerWithoutPatternRoundsAsCells_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.675") << QVariantList{2.675} << "2.68";
        QTest::newRow("1.005 in pieces") << QVariantList{1.0, 0.005} << "1.01";
        QTest::newRow("-2.675") << QVariantList{-2.675} << "-2.68";
        QTest::newRow("0.10 and 0.20 less 0.30") << QVariantList{0.1, 0.2, -0.3} << "0.00";
    }
    void footerWithoutPatternRoundsAsCells()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, shown);
        ui::DataGrid g;
        QList<QVariantList> rows;
        for (const QVariant &v : values)
            rows << QVariantList{v};
        g.setRows({"Amount"}, rows);
        ui::GridColumn c;
        c.fieldName = "Amount";
        c.footerSum = true;
        g.setColumns({c});
        QCOMPARE(g.footerText(0), shown);
        QCOMPARE(g.footerText(0), ui::formatWithPattern(g.sum("Amount"), "0.00"));
    }

    void numberPatterns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << 1234567.891 << "#,###,###,###,###.00" << "1,234,567.89";
        QTest::newRow("no integer digit") << 0.5 << "#,###,###,###,###.00" << ".50";
        QTest::newRow("zero") << 0.0 << "#,###,###,###,###.00" << ".00";
        QTest::newRow("no decimals") << 1234.4 << "#,###,###,###,###." << "1,234";
        QTest::newRow("negative") << -1234.5 << "#,###,###,###,##0.00" << "-1,234.50";
        QTest::newRow("rounds half up") << 2.675 << "#,##0.00" << "2.68";
    }
    void numberPatterns()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(ui::formatWithPattern(value, pattern), text);
    }

    void opensSortsAndKeepsCurrentRecord()
    {
        DataGrid g;
        const QString sql = QStringLiteral(
            "Select FieldNo, FieldChineseName, FieldLength From DBFieldTable Where FieldNo In (:A1, :A2, :A3, :A4, :A5) "
            "Order by FieldNo");
        const db::Params params{{"A1", "ItemNo"}, {"A2", "Quantity"}, {"A3", "Price"}, {"A4", "UnitPrice"}, {"A5", "BillDate"}};
        g.open(sql, params);
        QCOMPARE(g.fieldNames(), (QStringList{"FieldNo", "FieldChineseName", "FieldLength"}));
        QCOMPARE(g.rowCount(), 5);
        QCOMPARE(g.currentRow(), 0);
        QCOMPARE(g.currentValue("fieldno").toString(), QStringLiteral("BillDate"));
        g.setCurrentRow(2);  // "Price"
        const QString before = g.currentValue("FieldNo").toString();
        g.sortBy("FieldNo", Qt::DescendingOrder);
        QCOMPARE(g.value(0, "FieldNo").toString(), QStringLiteral("UnitPrice"));
        QCOMPARE(g.currentValue("FieldNo").toString(), before);
        // A click on a title sorts ascending, a second click descending.
        const int col = g.columnIndex("FieldNo");
        emit g.view()->horizontalHeader()->sectionClicked(col);
        QCOMPARE(g.value(0, "FieldNo").toString(), QStringLiteral("BillDate"));
        emit g.view()->horizontalHeader()->sectionClicked(col);
        QCOMPARE(g.value(0, "FieldNo").toString(), QStringLiteral("UnitPrice"));
        test::seedExec(t->db(), "Delete From DBFieldTable Where FieldNo = 'BillDate'");
        g.reopen();
        QCOMPARE(g.rowCount(), 4);
        QCOMPARE(g.sortField(), QStringLiteral("FieldNo"));  // the sort stays
        QCOMPARE(g.value(0, "FieldNo").toString(), QStringLiteral("UnitPrice"));
        dictionary("BillDate", "日期", "datetime");
    }

    // A result read in slices: the view never counts more rows than the
    // grid holds, every row is in the view after the last slice, and a row
    // the view has not shown yet can be made current and edited.
    void rowsReadInSlicesReachTheView()
    {
        const QString series = QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                                              "WHERE n < 3000) SELECT n, n * 2 AS d FROM s");
        for (const bool leftEarly : {false, true}) {
            DataGrid g;
            std::unique_ptr<db::RowReader> r = t->db().openReader(series, {}, 100);
            g.loadFields(r->fieldNames());
            bool ended = false;
            g.appendFrom(*r, 10, 1'000'000'000, &ended);
            g.showLoaded();
            QAbstractItemModel *m = g.view()->model();
            QCOMPARE(m->rowCount(), 10);
            // A slice may end early at a row that has not come within its
            // time: the result is left once 210 rows are read, however many
            // slices that took.
            while (!ended && !(leftEarly && g.rowCount() == 210)) {
                g.appendFrom(*r, leftEarly ? qMin(10, 210 - g.rowCount()) : 10, 1'000'000'000, &ended);
                QVERIFY(m->rowCount() <= g.rowCount());
                QVERIFY(m->rowCount() >= 10);
            }
            if (leftEarly) {
                r->close();
                QCOMPARE(g.rowCount(), 210);
                g.setCurrentRow(205);  // not shown yet: shows the rows read
                QCOMPARE(g.currentRow(), 205);
                QCOMPARE(m->rowCount(), 210);
                g.setValue(209, "d", 1);
                QCOMPARE(m->index(209, g.columnIndex("d")).data(Qt::EditRole).toInt(), 1);
            } else {
                QCOMPARE(g.rowCount(), 3000);
                QCOMPARE(m->rowCount(), 3000);
                QCOMPARE(m->index(2999, 0).data(Qt::EditRole).toInt(), 3000);
            }
        }
    }

    // A slice with a time limit ends at a row that has not come (within
    // the time left of the slice) and the next slice goes on from it; a
    // slice without a limit waits for every row.
    void sliceEndsAtARowNotComeYet_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QList<int>>("slices");  // rows of each slice
        QTest::newRow("none missing") << qint64(1'000'000'000) << QList<int>{} << QList<int>{50, 50, 20};
        QTest::newRow("the first not there") << qint64(1'000'000'000) << QList<int>{0} << QList<int>{0, 50, 50, 20};
        QTest::newRow("gaps") << qint64(1'000'000'000) << QList<int>{7, 57, 58} << QList<int>{7, 50, 0, 1, 50, 12};
        QTest::newRow("no time limit") << qint64(0) << QList<int>{7, 57} << QList<int>{50, 50, 20};
    }
    void sliceEndsAtARowNotComeYet()
    {
        QFETCH(qint64, limit);
        QFETCH(QList<int>, gaps);
        QFETCH(QList<int>, slices);
        GappedReader r(120, gaps);
        DataGrid g;
        g.loadFields(r.fieldNames());
        g.showLoaded();
        QList<int> got;
        bool ended = false;
        while (!ended) {
            got << g.appendFrom(r, 50, limit, &ended);
            QVERIFY(got.size() <= slices.size() + 1);
        }
        QCOMPARE(got, slices);
        QCOMPARE(g.rowCount(), 120);
        for (int row : {0, 7, 57, 58, 119})
            QCOMPARE(g.value(row, "n").toInt(), row + 1);
        for (qint64 wait : r.waits)
            QVERIFY(wait >= 0 && wait <= limit);
        if (limit == 0)
            QVERIFY(r.waits.isEmpty());
    }

    // Column sums add the decimals shown, exactly, where they have at most
    // four places; other values are added as doubles.
    void columnSumsExact_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<double>("sum");
        QTest::newRow("three decimals") << QVariantList{10.0, 4.0, 1.005} << 15.005;
        QTest::newRow("tenths") << QVariantList{0.1, 0.2} << 0.3;
        QTest::newRow("beyond 32 bits") << QVariantList{123456789.01, 0.02, -0.03} << 123456789.0;
        QTest::newRow("integers and text") << QVariantList{qint64(3), QString("2.5"), QVariant()} << 5.5;
        QTest::newRow("six decimals") << QVariantList{0.000001, 1.0} << 1.000001;
    }
    void columnSumsExact()
    {
        QFETCH(QVariantList, values);
        QFETCH(double, sum);
        ui::RowStore s;
        s.reset(1);
        for (const QVariant &v : values)
            s.appendRow({v});
        QCOMPARE(s.sum(0), sum);
    }

    // The footer's sums, taken as the rows come, are those of the rows
    // summed at once: a result read in slices (the footer shown between
    // them or only at the end) or whole, then sorted, then cells changed;
    // money of four places (exact), thirds (doubles, added in row order),
    // numbers as text, a column of nulls only, and quantities whose units
    // differ from a late row on.
    void footerSumsAsRowsCome_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("slice");  // rows a slice; 0: read whole
        QTest::addColumn<bool>("shownBetween");
        QTest::addColumn<int>("otherUnit");  // the row of another unit; 0: none
        QTest::newRow("read whole") << 3000 << 0 << false << 0;
        QTest::newRow("slices of 7, footer shown after each") << 700 << 7 << true << 0;
        QTest::newRow("slices of 1000, footer shown at the end") << 3000 << 1000 << false << 0;
        QTest::newRow("slices of 250, another unit late") << 3000 << 250 << true << 2900;
        QTest::newRow("no rows") << 0 << 10 << true << 0;
    }
    void footerSumsAsRowsCome()
    {
        QFETCH(int, rows);
        QFETCH(int, slice);
        QFETCH(bool, shownBetween);
        QFETCH(int, otherUnit);
        const QString sql = QStringLiteral(
            "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < :A1) "
            "SELECT n AS Qty, (n * 37 % 100000 - 40000) / 10000.0 AS Money4, n / 3.0 AS Third, "
            "CAST(n AS TEXT) || '.5' AS NumText, CASE WHEN n < 0 THEN n END AS Blank, "
            "CASE WHEN n = :A2 THEN '箱' ELSE '个' END AS ItemUnit FROM s WHERE n <= :A3 ORDER BY n");
        const db::Params params{{"A1", rows}, {"A2", otherUnit}, {"A3", rows}};
        auto column = [](const QString &field, const QString &type, const QString &pattern) {
            GridColumn c;
            c.fieldName = field;
            c.fieldType = type;
            c.displayFormat = pattern;
            c.footerSum = true;
            return c;
        };
        const QList<GridColumn> cols{column("Qty", "Quantity", "#,##0.00"), column("Money4", "Price", "#,##0.0000"),
                                     column("Third", "", "0.000000000"), column("NumText", "", ""),
                                     column("Blank", "", "0.00")};
        const QStringList fields{"Qty", "Money4", "Third", "NumText", "Blank", "ItemUnit"};
        // Every row of the result as the engine gives it.
        QList<QVariantList> all;
        {
            std::unique_ptr<db::RowReader> r = t->db().openReader(sql, params);
            while (r->next()) {
                QVariantList row;
                for (int c = 0; c < fields.size(); ++c)
                    row << r->value(c);
                all << row;
            }
        }
        QCOMPARE(all.size(), rows);
        // The figures of a grid that sums `held` at once.
        auto figures = [&](DataGrid &g) {
            QStringList out;
            for (int c = 0; c < cols.size(); ++c) {
                const double x = g.sum(cols[c].fieldName);
                out << g.footerText(c) << QString::number(x, 'g', 17);
            }
            return out;
        };
        auto atOnce = [&](const QList<QVariantList> &held) {
            DataGrid ref;
            ref.setColumnsForNextResult(cols);
            ref.setRows(fields, held);
            return figures(ref);
        };

        DataGrid g;
        std::unique_ptr<db::RowReader> r = t->db().openReader(sql, params, 100);
        g.setColumnsForNextResult(cols);
        g.loadFields(r->fieldNames());
        bool ended = false;
        g.appendFrom(*r, slice > 0 ? slice : -1, 0, &ended);
        g.showLoaded();
        while (!ended) {
            if (shownBetween)
                QCOMPARE(figures(g), atOnce(all.mid(0, g.rowCount())));
            g.appendFrom(*r, slice, 0, &ended);
        }
        QCOMPARE(g.rowCount(), rows);
        QCOMPARE(figures(g), atOnce(all));
        if (rows == 0) {
            QCOMPARE(g.footerText(1), QStringLiteral("0.0000"));
            return;
        }
        // The money column to the last place, worked out in whole ten-thousandths.
        qint64 units = 0;
        for (qint64 n = 1; n <= rows; ++n)
            units += n * 37 % 100000 - 40000;
        QCOMPARE(g.footerText(1), ui::formatWithPattern(Money::fromUnits(units).toDouble(), "#,##0.0000"));
        QCOMPARE(g.footerText(0).isEmpty(), otherUnit > 0);
        QCOMPARE(g.footerText(4), QStringLiteral("0.00"));

        // Sorted: the same sums; then cells changed through the sorted view.
        g.sortBy("Third", Qt::DescendingOrder);
        QCOMPARE(figures(g), atOnce(all));
        auto change = [&](int n, const QString &field, const QVariant &v) {
            int shown = -1;
            for (int row = 0; row < g.rowCount() && shown < 0; ++row)
                if (g.value(row, "Qty").toInt() == n)
                    shown = row;
            QVERIFY(shown >= 0);
            g.setValue(shown, field, v);
            all[n - 1][fields.indexOf(field)] = v;
        };
        change(1, "Money4", 1.2345);
        change(rows, "Third", 0.1);
        change(rows / 2, "NumText", QStringLiteral("2.25"));
        change(rows / 2, "Blank", 7);
        QCOMPARE(figures(g), atOnce(all));
        change(rows / 3 + 1, "ItemUnit", QStringLiteral("箱"));
        QCOMPARE(figures(g), atOnce(all));
        QVERIFY(g.footerText(0).isEmpty());
        // Rows appended after the changes.
        const QList<QVariantList> more{all.first(), all.last()};
        g.appendRows(more);
        all << more;
        QCOMPARE(figures(g), atOnce(all));
    }

    // A store of more rows than a block of cells holds, a column widened
    // to 64 bits late and a cell set in an early block, a copy of the
    // store and room asked for: every cell as put, sums and order over all.
    void rowsAcrossBlocksOfCells()
    {
        constexpr int kRows = 40000;
        ui::RowStore s;
        s.reset(2);
        s.reserve(100);
        for (int i = 0; i < kRows; ++i)
            s.appendRow({qint64(i), i == 30000 ? QVariant(qint64(1) << 40) : QVariant(QString::number(i % 7))});
        s.reserve(kRows * 2);
        s.setValue(5, 0, QVariant(qint64(-5)));
        const ui::RowStore copy = s;
        for (const ui::RowStore *store : std::initializer_list<const ui::RowStore *>{&s, &copy}) {
            QCOMPARE(store->rowCount(), kRows);
            for (const int row : {0, 5, 16383, 16384, 29999, 30000, 32768, kRows - 1}) {
                QCOMPARE(store->value(row, 0), QVariant(qint64(row == 5 ? -5 : row)));
                QCOMPARE(store->value(row, 1), row == 30000 ? QVariant(qint64(1) << 40)
                                                            : QVariant(QString::number(row % 7)));
            }
            QCOMPARE(store->sum(0), double(kRows) * (kRows - 1) / 2 - 10);
            std::vector<int> order(kRows);
            for (int i = 0; i < kRows; ++i)
                order[size_t(i)] = i;
            store->sortOrder(order, 0, true);
            QCOMPARE(order.front(), kRows - 1);
            QCOMPARE(order.back(), 5);
        }
    }

    // The grid's scroll bars keep their painting while nothing they show
    // changes: what they paint is what the style paints for a plain scroll
    // bar in the same place, before and after a move and a new range.
    void scrollBarsPaintAsTheStyle()
    {
        // In a window, as a list window holds it.
        QWidget window;
        auto *grid = new DataGrid(&window);
        DataGrid &g = *grid;
        QList<QVariantList> rows;
        for (int i = 0; i < 300; ++i)
            rows << QVariantList{QStringLiteral("I%1").arg(i), 1, i, i * 2.5};
        g.setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"}, rows);
        g.resize(260, 240);
        window.resize(260, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto same = [](QScrollBar *bar) {
            QScrollBar plain(bar->orientation());
            plain.setStyle(bar->style());
            plain.setPalette(bar->palette());
            plain.setRange(bar->minimum(), bar->maximum());
            plain.setPageStep(bar->pageStep());
            plain.setValue(bar->value());
            plain.resize(bar->size());
            plain.setAttribute(Qt::WA_DontShowOnScreen);
            plain.show();
            const QImage mine = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage theirs = plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            return !mine.isNull() && mine == theirs;
        };
        QScrollBar *v = g.view()->verticalScrollBar();
        QScrollBar *h = g.view()->horizontalScrollBar();
        QVERIFY(v->maximum() > 0);
        QVERIFY(h->maximum() > 0);
        QVERIFY(same(v));
        QVERIFY(same(h));
        QVERIFY(same(v));  // the kept painting
        v->setValue(v->maximum() / 2);
        h->setValue(h->maximum());
        QVERIFY(same(v));
        QVERIFY(same(h));
        g.setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"}, rows.mid(0, 40));
        QVERIFY(same(v));
        g.resize(300, 200);
        QVERIFY(same(v));
        QVERIFY(same(h));
    }

    // The column titles paint as the style paints a plain header over the
    // same columns: narrow and wide titles (drawn in strips), the first, the
    // middle and the last, a sort mark, and the empty part after them.
    void titlesPaintAsTheStyle_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("sorted");  // column with the sort mark; -1: none
        QTest::newRow("narrow and wide, empty part after")
            << QList<int>{60, 95, 96, 130, 159, 160, 211} << -1;
        QTest::newRow("wider than the view, sorted") << QList<int>{400, 97, 300, 1000} << 2;
        QTest::newRow("one wide column") << QList<int>{500} << 0;
    }
    void titlesPaintAsTheStyle()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, sorted);
        QWidget window;
        auto *grid = new DataGrid(&window);
        QStringList fields;
        QVariantList row;
        for (int c = 0; c < widths.size(); ++c) {
            fields << QStringLiteral("F%1").arg(c);
            row << c;
        }
        grid->setRows(fields, {row});
        for (int c = 0; c < widths.size(); ++c)
            grid->setColumnWidth(c, widths[c]);
        QHeaderView *mine = grid->view()->horizontalHeader();
        mine->setSortIndicatorShown(sorted >= 0);
        if (sorted >= 0)
            mine->setSortIndicator(sorted, Qt::DescendingOrder);
        window.resize(900, 300);
        grid->resize(900, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QHeaderView plain(Qt::Horizontal);
        plain.setModel(grid->view()->model());
        plain.setSectionsClickable(mine->sectionsClickable());
        plain.setHighlightSections(mine->highlightSections());
        plain.setSortIndicatorShown(mine->isSortIndicatorShown());
        plain.setSortIndicator(mine->sortIndicatorSection(), mine->sortIndicatorOrder());
        for (int c = 0; c < widths.size(); ++c)
            plain.resizeSection(c, mine->sectionSize(c));
        plain.resize(mine->size());
        plain.setAttribute(Qt::WA_DontShowOnScreen);
        plain.show();
        QVERIFY(mine->style() != plain.style());
        const QImage theirs = plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int i = 0; i < 2; ++i) {  // drawn, then from the style's pictures
            const QImage got = mine->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY(!got.isNull());
            QCOMPARE(got, theirs);
        }
    }

    // Painting the grid hands no fill to the paint engine's helper
    // threads (the engine waits for them, and on a busy machine they wait
    // for a processor): with every thread of the global pool held, the
    // grid's paintings still end. A watchdog opens the pool should one of
    // them wait for it, so that the test fails instead of hanging.
    void paintingWaitsForNoHelperThread_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("vertical bar moved") << "vertical";
        QTest::newRow("horizontal bar moved") << "horizontal";
        QTest::newRow("bars after a new range") << "range";
        QTest::newRow("the grid at a new size") << "grid";
        QTest::newRow("column titles drawn anew") << "titles";
    }
    void paintingWaitsForNoHelperThread()
    {
        QFETCH(QString, part);
        QWidget window;
        auto *grid = new DataGrid(&window);
        QList<QVariantList> rows;
        for (int i = 0; i < 3000; ++i)
            rows << QVariantList{QStringLiteral("I%1").arg(i), 1, i, i * 2.5};
        grid->setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"}, rows);
        QTableView *view = grid->view();
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnWidth(c, 400);
        window.resize(900, 700);
        grid->resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *v = view->verticalScrollBar();
        QScrollBar *h = view->horizontalScrollBar();
        QVERIFY(v->height() >= 200);
        QVERIFY(h->width() >= 200);

        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore gate;
        QSemaphore held;
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                held.release();
                gate.acquire();
            });
        held.acquire(threads);
        std::atomic<bool> done{false};
        std::atomic<bool> opened{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 600 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done.load()) {
                opened.store(true);
                gate.release(threads);
            }
        });
        if (part == "vertical") {
            v->setValue(v->maximum() / 3);
            v->grab();
        } else if (part == "horizontal") {
            h->setValue(h->maximum() / 2);
            h->grab();
        } else if (part == "grid") {
            grid->resize(880, 690);
            window.grab();
        } else if (part == "titles") {
            // Titles of sizes the style has no picture of yet.
            QPixmapCache::clear();
            grid->setColumnWidth(0, 150);
            grid->setColumnWidth(1, 97);
            view->horizontalHeader()->grab();
        } else {
            grid->appendRows({{QStringLiteral("J1"), 1, 1, 1.0}});
            v->setValue(v->maximum() / 3);
            h->setValue(h->maximum() / 2);
            v->grab();
            h->grab();
        }
        done.store(true);
        watchdog.join();
        if (!opened.load())
            gate.release(threads);
        pool->waitForDone();
        QVERIFY2(!opened.load(), "a painting waited for the helper threads");
    }

    // A title sort of the compact rows orders them as the grid always has
    // (null first, numbers by value, text without regard to case, equal
    // values in the order shown before): the same rows as a stable sort of
    // the values themselves.
    void sortMatchesReference_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("numbers of mixed types and nulls") << 0 << 3000;
        QTest::newRow("repeating texts, mixed case") << 1 << 3000;
        QTest::newRow("texts that do not repeat (pooled)") << 2 << 70000;
        QTest::newRow("texts and dates in one column") << 3 << 3000;
        QTest::newRow("dates") << 4 << 3000;
    }
    void sortMatchesReference()
    {
        QFETCH(int, kind);
        QFETCH(int, rows);
        QRandomGenerator rnd(kind * 7919 + 1);
        auto cell = [&](int i) -> QVariant {
            const int k = kind == 3 ? (rnd.bounded(2) ? 1 : 4) : kind;
            if (rnd.bounded(20) == 0)
                return QVariant(QMetaType(k == 0 ? QMetaType::Double : k == 4 ? QMetaType::QDate : QMetaType::QString));
            switch (k) {
            case 0: return rnd.bounded(2) ? QVariant(qlonglong(rnd.bounded(50))) : QVariant(rnd.bounded(50) / 4.0);
            case 1: {
                const QString t = QStringLiteral("Item%1").arg(rnd.bounded(60));
                return rnd.bounded(2) ? t.toLower() : t.toUpper();
            }
            case 2: return QStringLiteral("N%1-%2").arg(rows - i).arg(rnd.bounded(1000000));
            default: return QDate(2025, 1, 1).addDays(rnd.bounded(400));
            }
        };
        QList<QVariantList> data;
        for (int i = 0; i < rows; ++i)
            data << QVariantList{cell(i), i};
        DataGrid g;
        g.setRows({"V", "Id"}, data);
        auto cmp = [](const QVariant &a, const QVariant &b) {
            const bool an = a.isNull(), bn = b.isNull();
            if (an || bn)
                return an == bn ? 0 : (an ? -1 : 1);
            if (IsNumericValue(a) && IsNumericValue(b))
                return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        };
        QList<QVariantList> ref = data;
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            std::stable_sort(ref.begin(), ref.end(), [&](const QVariantList &a, const QVariantList &b) {
                const int c = cmp(a[0], b[0]);
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            g.sortBy("V", order);
            for (int i = 0; i < rows; ++i)
                if (g.value(i, "Id") != ref[i][1])
                    QFAIL(qPrintable(QStringLiteral("row %1: %2 where %3").arg(i)
                                         .arg(g.value(i, "V").toString(), ref[i][0].toString())));
        }
        // Sums over every row, whatever the order shown.
        double sum = 0;
        for (const QVariantList &r : data) {
            bool ok = false;
            const double v = r[0].toDouble(&ok);
            if (ok)
                sum += v;
        }
        QVERIFY(qAbs(g.sum("V") - sum) < 1e-6);
    }
};

KELVO_TEST_MAIN(TestDataGrid)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_datagrid.moc"
