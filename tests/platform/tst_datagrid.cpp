// KELVO_DB_TEST
// The data grid, its settings in GridSetTable, window geometry in the
// settings file, the column-settings dialog, the .xlsx export and the
// progress window (its bar and 取消).
#include "core/appcontext.h"
#include "core/gridlayouts.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "platform/datagrid.h"
#include "platform/exportexcel.h"
#include "platform/frmgridset.h"
#include "platform/frmwait.h"
#include "platform/gridsettings.h"
#include "platform/messagebox.h"
#include "platform/rowstore.h"
#include "db/rowreader.h"
#include "core/helpers.h"
#include "base/money.h"
#include "filelimit.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QPushButton>
#include <QProgressBar>
#include <numeric>
#include <atomic>
#include <chrono>
#include <thread>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::ui::DataGrid;
using kelvo::ui::GridColumn;

namespace {

// Rows 1..n of one column, of which the rows after `gaps` have not come
// yet the first time they are waited for.
class GappedReader final : public db::RowReader {
public:
    GappedReader(int rows, QList<int> gaps) : m_rows(rows), m_gaps(std::move(gaps)) { m_fields << "n"; }
    bool next() override
    {
        if (!m_open)
            return false;
        if (m_at == m_rows) {
            m_open = false;
            return false;
        }
        ++m_at;
        ++m_rowsRead;
        return true;
    }
    bool waitRow(qint64 nsecs) override
    {
        waits << nsecs;
        return !m_gaps.removeOne(m_at);
    }
    QVariant value(int column) const override { return column == 0 ? QVariant(m_at) : QVariant(); }
    bool isNull(int column) const override { return column != 0; }
    void close() override { m_open = false; }
    QList<qint64> waits;

private:
    int m_rows;
    int m_at = 0;
    QList<int> m_gaps;
};

// A reader of the one row last given to it, with its texts as UTF-8 bytes
// as a server's reader gives them.
class OneRowReader final : public db::RowReader {
public:
    explicit OneRowReader(int columns)
    {
        for (int c = 0; c < columns; ++c)
            m_fields << QStringLiteral("c%1").arg(c);
    }
    void setRow(const QVariantList &row)
    {
        m_row = row;
        m_utf8.clear();
        for (const QVariant &v : row)
            m_utf8 << (isText(v) ? v.toString().toUtf8() : QByteArray());
    }
    bool next() override { return true; }
    QVariant value(int column) const override { return m_row.value(column); }
    bool isNull(int column) const override { return m_row.value(column).isNull(); }
    bool utf8Text(int column, QByteArrayView &text) const override
    {
        if (!isText(m_row.value(column)))
            return false;
        text = m_utf8[column];
        return true;
    }
    void close() override { m_open = false; }

private:
    static bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString && !v.isNull(); }
    QVariantList m_row;
    QList<QByteArray> m_utf8;
};

// Reads one member of an .xlsx (zip) file.
QString unzipMember(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    if (!p.waitForFinished(test::kWorkWaitMs))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Cell {
    QString type;   // t attribute: "s" shared string, "" number
    QString style;  // s attribute
    QString value;  // <v> text, or the shared string it points at
};

// Cells of sheet1 by reference ("A1" ...).
QHash<QString, Cell> readSheet(const QString &file)
{
    QStringList shared;
    {
        QXmlStreamReader x(unzipMember(file, QStringLiteral("xl/sharedStrings.xml")));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                cur += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                inSi = false;
                shared << cur;
            }
        }
    }
    QHash<QString, Cell> cells;
    QXmlStreamReader x(unzipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            cell = Cell{x.attributes().value(QLatin1String("t")).toString(),
                        x.attributes().value(QLatin1String("s")).toString(), QString()};
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            cell.value = x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
            if (cell.type == QLatin1String("s"))
                cell.value = shared.value(cell.value.toInt());
            cells.insert(ref, cell);
        }
    }
    return cells;
}

}  // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;  // stores his own layouts
    QTemporaryDir dir;

    void dictionary(const QString &field, const QString &caption, const QString &type)
    {
        test::seedExec(t->db(), QStringLiteral("Delete From DBFieldTable Where FieldNo = :A1"), {{"A1", field}});
        test::seedExec(t->db(), QStringLiteral("Insert Into DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) "
                                    "Values (:A1, :A2, :A3, 20)"),
                     {{"A1", field}, {"A2", caption}, {"A3", type}});
    }
    int storedRows(const QString &form, const QString &grid = QStringLiteral("DBGridEh1"))
    {
        return t->db()
            .scalar(QStringLiteral("Select Count(*) From GridSetTable Where UserNo=:A1 And FormName=:A2 And GridName=:A3"),
                    {{"A1", login().CurrentUserNo}, {"A2", form}, {"A3", grid}})
            .toInt();
    }
    // A grid over the same three fields as a query result would give.
    static void fill(DataGrid &g)
    {
        g.setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"},
                  {{"B2", 1, 2.5, 10.0}, {"A1", 1, 1.0, 4.0}, {"c3", 1, QVariant(), 1.005}});
    }

private slots:
    void initTestCase()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(t->db(), QStringLiteral("U1"));
        user->logIn();
        login().QuantityDecimals = 2;
        login().UnitPriceDecimals = 3;
        login().PriceDecimals = 2;
        login().TotalPriceDecimals = 2;
        login().ExePath = dir.path() + QLatin1Char('/');
        dictionary("ItemNo", "商品编号", "string");
        dictionary("Quantity", "数量", "Quantity");
        dictionary("Price", "金额", "Price");
        dictionary("UnitPrice", "单价", "UnitPrice");
        dictionary("BillDate", "日期", "datetime");
    }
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

    void cleanupTestCase()
    {
        user.reset();
        closeAppDb();
        t.reset();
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

    void firstBuildSeedsRowsFromDictionary()
    {
        DataGrid g;
        fill(g);
        QVERIFY(ui::BuildGridColumns("FrmSeed", &g));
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
        QCOMPARE(g.footerText(1), QStringLiteral("3.50"));
        QCOMPARE(g.footerText(2), QStringLiteral("15.01"));
        QCOMPARE(g.displayText(2, 2), QStringLiteral("1.01"));
        QCOMPARE(g.displayText(2, 1), QString());  // a null quantity stays empty
    }

    void fieldWithoutDictionaryRowStopsFirstBuild()
    {
        ui::MessageRecorder rec;
        DataGrid g;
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
        const QString form = QStringLiteral("FrmOther%1").arg(++run);
        test::writeAllRights(t->db(), "Admin");
        const QStringList before = test::tableRows(t->db(), "GridSetTable");
        const db::Database::WorkingUser u1 = appDb().workingUser();
        login().CurrentUserNo = loggedIn;
        appDb().setWorkingUser({acting, u1.businessDate});
        ui::MessageRecorder rec;
        DataGrid g;
        fill(g);
        const int columns = g.columnCount();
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
        test::seedExec(t->db(), "UPDATE GridSetTable SET GridVisible = '0' WHERE FormName = 'FrmNext' AND FieldNo = 'Quantity'");
        const QList<ui::GridColumn> stored = ui::StoredGridColumns("FrmNext", "DBGridEh1");
        QCOMPARE(stored.size(), 3);
        DataGrid g;
        QSignalSpy resets(g.model(), &QAbstractItemModel::modelReset);
        QSignalSpy columns(&g, &DataGrid::columnsChanged);
        g.setColumnsForNextResult(stored);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(g.columnCount(), 0);
        if (load == "set") {
            g.setColumns({stored.first()});
            resets.clear();
            fill(g);
            QCOMPARE(resets.count(), 1);
            QCOMPARE(g.columnCount(), 1);
            return;
        }
        if (load == "slices") {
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
            g.setRows({"ItemNo", "UserEditFlag", "Quantity", "Price"}, {});
        }
        QCOMPARE(resets.count(), 1);
        QCOMPARE(columns.count(), 1);
        QCOMPARE(g.columnCount(), 3);
        QCOMPARE(g.column(0).fieldName, QStringLiteral("Price"));
        QCOMPARE(g.column(1).fieldName, QStringLiteral("ItemNo"));
        QCOMPARE(g.column(1).width, 155);
        QVERIFY(!g.column(2).visible);
        QCOMPARE(g.view()->model()->columnCount(), 3);
        // They stay the grid's own for the results after it.
        resets.clear();
        fill(g);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(g.column(0).fieldName, QStringLiteral("Price"));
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

    void settingsDialogHidesAtOnceAndRenamesOnRebuild()
    {
        DataGrid g;
        fill(g);
        QVERIFY(ui::BuildGridColumns("FrmDlg", &g));
        {
            ui::TFrmGridSet dlg(nullptr);
            dlg.FormName = "FrmDlg";
            dlg.GridName = g.gridName();
            dlg.loadRows();
            QCOMPARE(dlg.AGrid->rowCount(), 3);
            QCOMPARE(dlg.AGrid->item(1, 3)->text(), QStringLiteral("Quantity"));
            QCOMPARE(dlg.AGrid->item(1, 0)->text(), QStringLiteral("Y"));
            dlg.AGrid->item(1, 0)->setCheckState(Qt::Unchecked);
            QCOMPARE(dlg.AGrid->item(1, 0)->text(), QStringLiteral("N"));
            dlg.AGrid->item(0, 1)->setText(QStringLiteral("货号 'A'"));  // a quote neither breaks nor extends the update
            dlg.AGrid->item(0, 2)->setData(Qt::EditRole, 80);
            dlg.BitBtn1->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        ui::ApplyGridSettings("FrmDlg", &g);
        QVERIFY(!g.column(g.columnIndex("Quantity")).visible);
        QCOMPARE(g.column(0).width, 80);
        QCOMPARE(g.column(0).title, QStringLiteral("商品编号"));  // caption waits for the next build
        QVERIFY(ui::BuildGridColumns("FrmDlg", &g));
        QCOMPARE(g.column(0).title, QStringLiteral("货号 'A'"));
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
        ui::LoadFormBoundsAndGrid(&form, &grid);
        QCOMPARE(form.pos(), QPoint(249, 140));
        QCOMPARE(form.size(), QSize(933, 585));
        QCOMPARE(grid.columnWidth(3), 100);

        form.move(10, 20);
        form.resize(640, 480);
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
        again.setObjectName("frmgeo");
        QTableWidget g(2, 4);
        ui::LoadFormBoundsAndGrid(&again, &g);
        QCOMPARE(again.size(), QSize(640, 480));
        QCOMPARE(g.columnWidth(2), 77);

        grid2.setColumnWidth(1, 61);
        ui::SaveFormBoundsAndGrids(&form, &grid, &grid2);
        ini.reload();
        QCOMPARE(ini.readInteger("FrmGeo", "AGrid2Col1"), 61);
        QCOMPARE(ini.readInteger("FrmGeo", "AGridCol2"), 77);
        ini.writeString("FrmGeo", "Top", "abc");
        QWidget third;
        third.setObjectName("FrmGeo");
        ui::LoadFormBounds(&third);
        QCOMPARE(third.pos().y(), 140);  // a non-numeric key gives its default
    }

    void xlsxHasVisibleColumnsInOrderWithTypes()
    {
        DataGrid g;
        g.setRows({"ItemNo", "Secret", "Quantity", "BillDate", "Note", "Count"},
                  {{"00123", "x", 12.5, "2024-03-15", QVariant(QMetaType(QMetaType::QString)), 7},
                   {"A-9", "y", -1.25, "2024-12-01 10:30:00", "备注", 0}});
        QList<GridColumn> cols;
        for (const QString &f : g.fieldNames()) {
            GridColumn c;
            c.fieldName = f;
            c.title = f + QStringLiteral("标题");
            cols << c;
        }
        cols[1].visible = false;
        g.setColumns(cols);
        g.moveColumn(g.columnIndex("Note"), 0);
        g.setCurrentRow(1);
        const QString file = dir.filePath("out.xlsx");
        QVERIFY(ui::TExportExcel().ExportGridToExcel(&g, file));
        QCOMPARE(g.currentRow(), 1);
        const auto cells = readSheet(file);
        // Titles: visible columns in the order shown, closed up.
        QCOMPARE(cells.value("A1").value, QStringLiteral("Note标题"));
        QCOMPARE(cells.value("B1").value, QStringLiteral("ItemNo标题"));
        QCOMPARE(cells.value("C1").value, QStringLiteral("Quantity标题"));
        QCOMPARE(cells.value("D1").value, QStringLiteral("BillDate标题"));
        QCOMPARE(cells.value("E1").value, QStringLiteral("Count标题"));
        QVERIFY(!cells.contains("F1"));
        // Text keeps its leading zeros; numbers are numbers; dates are date serials.
        QCOMPARE(cells.value("B2").type, QStringLiteral("s"));
        QCOMPARE(cells.value("B2").value, QStringLiteral("00123"));
        QCOMPARE(cells.value("C2").type, QString());
        QCOMPARE(cells.value("C2").value.toDouble(), 12.5);
        QCOMPARE(cells.value("C3").value.toDouble(), -1.25);
        QCOMPARE(cells.value("E2").value.toDouble(), 7.0);
        QCOMPARE(cells.value("D2").type, QString());
        QCOMPARE(cells.value("D2").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15))));
        QVERIFY(std::abs(cells.value("D3").value.toDouble() -
                         (QDate(1899, 12, 30).daysTo(QDate(2024, 12, 1)) + 10.5 / 24)) < 1e-6);
        QVERIFY(!cells.contains("A2"));  // null: empty cell
        QCOMPARE(cells.value("A3").value, QStringLiteral("备注"));
        const QString styles = unzipMember(file, "xl/styles.xml");
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-m-d\"")));
        QVERIFY(styles.contains(QStringLiteral("numFmtId=\"49\"")));  // "@", the text format
        QVERIFY(cells.value("D2").style != cells.value("C2").style);

        // An empty result gives the title row only.
        DataGrid empty;
        empty.setRows({"ItemNo", "Quantity"}, {});
        const QString file2 = dir.filePath("empty.xlsx");
        QVERIFY(empty.exportTo(file2, DataGrid::ExportFormat::Xlsx));
        const auto cells2 = readSheet(file2);
        QCOMPARE(cells2.size(), 2);
        QCOMPARE(cells2.value("A1").value, QStringLiteral("ItemNo"));

        // A file that cannot be written is reported.
        ui::MessageRecorder rec;
        QVERIFY(!ui::TExportExcel().ExportGridToExcel(&g, dir.filePath("no/such/dir/x.xlsx")));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    }

    void textExports()
    {
        DataGrid g;
        g.setRows({"A", "B"}, {{"x,1", 2}, {"<y>", 3}});
        const QString csv = dir.filePath("g.csv");
        QVERIFY(g.exportTo(csv, DataGrid::ExportFormat::Csv));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromUtf8("\xEF\xBB\xBF" "A,B\r\n\"x,1\",2\r\n<y>,3\r\n"));
        const QString htm = dir.filePath("g.htm");
        QVERIFY(g.exportTo(htm, DataGrid::ExportFormat::Html));
        QFile h(htm);
        QVERIFY(h.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(h.readAll()).contains("<td>&lt;y&gt;</td>"));

        // .xls: an XML spreadsheet with the same cell types as the .xlsx export.
        DataGrid x;
        x.setRows({"ItemNo", "Quantity", "BillDate"}, {{"00123", 12.5, "2024-03-15"}, {"<&>", QVariant(), "2024-03-16"}});
        const QString xls = dir.filePath("g.xls");
        QVERIFY(x.exportTo(xls, DataGrid::ExportFormat::Xls));
        QFile xf(xls);
        QVERIFY(xf.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(xf.readAll());
        QVERIFY(xml.contains("<Cell ss:StyleID=\"t\"><Data ss:Type=\"String\">00123</Data></Cell>"));
        QVERIFY(xml.contains("<Cell><Data ss:Type=\"Number\">12.5</Data></Cell>"));
        QVERIFY(xml.contains("<Data ss:Type=\"DateTime\">2024-03-15T00:00:00.000</Data>"));
        QVERIFY(xml.contains("&lt;&amp;&gt;"));
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            r.readNext();
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
    }

    // A cell that a spreadsheet would run as a formula is written as text;
    // separators, quotes and line breaks inside values stay inside their
    // cell in both delimited exports; numbers (also negative ones) stay
    // numbers. Read back by a reader of quoted delimited text.
    void delimitedExportsKeepCellsAndRunNothing()
    {
        const QStringList texts{"=HYPERLINK(\"http://x.example\",\"点击\")", "+1+2", "-2+3", "@SUM(A1)",
                                "\tTab", "a\tb", "line1\nline2", "say \"hi\", ok", "'=kept"};
        QList<QVariantList> rows;
        for (const QString &t : texts)
            rows << QVariantList{t, -12.5};
        DataGrid g;
        g.setRows({"PartnerName", "Amount"}, rows);
        const auto readBack = [](const QString &file, QChar sep) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return QList<QStringList>();
            QString text = QString::fromUtf8(f.readAll());
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            QList<QStringList> lines;
            QStringList fields;
            QString field;
            bool quoted = false;
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (quoted) {
                    if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"')
                        field += '"', ++i;
                    else if (c == '"')
                        quoted = false;
                    else
                        field += c;
                } else if (c == '"') {
                    quoted = true;
                } else if (c == sep) {
                    fields << field, field.clear();
                } else if (c == '\r') {
                } else if (c == '\n') {
                    fields << field, field.clear();
                    lines << fields, fields.clear();
                } else {
                    field += c;
                }
            }
            return lines;
        };
        for (const auto &[format, sep] : {std::pair{DataGrid::ExportFormat::Csv, QChar(',')},
                                          std::pair{DataGrid::ExportFormat::Text, QChar('\t')}}) {
            const QString file = dir.filePath(format == DataGrid::ExportFormat::Csv ? "f.csv" : "f.txt");
            QVERIFY(g.exportTo(file, format));
            const QList<QStringList> lines = readBack(file, sep);
            QCOMPARE(lines.size(), texts.size() + 1);
            QCOMPARE(lines.at(0), (QStringList{"PartnerName", "Amount"}));
            for (int i = 0; i < texts.size(); ++i) {
                QCOMPARE(lines.at(i + 1).size(), 2);
                const QString cell = lines.at(i + 1).at(0);
                const QString t = texts.at(i);
                const bool formula = QStringLiteral("=+-@\t").contains(t.front()) ||
                                     (t.startsWith('\'') && QStringLiteral("=+-@").contains(t.at(1)));
                QCOMPARE(cell, formula ? QStringLiteral("'") + t : t);
                QCOMPARE(lines.at(i + 1).at(1), g.displayText(i, 1));
                QVERIFY(lines.at(i + 1).at(1).startsWith('-'));
            }
        }
    }

    // An export that fails (here: the disk is full past a few bytes) says
    // why and keeps the older file of that name whole; a file written is
    // its owner's alone.
    void failedExportKeepsTheOlderFile()
    {
        DataGrid g;
        QList<QVariantList> rows;
        for (int i = 0; i < 200; ++i)
            rows << QVariantList{QStringLiteral("客户%1").arg(i), i * 1.5};
        g.setRows({"CustomerName", "Amount"}, rows);
        for (const DataGrid::ExportFormat format :
             {DataGrid::ExportFormat::Csv, DataGrid::ExportFormat::Xlsx, DataGrid::ExportFormat::Xls}) {
            const QString file = dir.filePath("older." + DataGrid::exportSuffix(format));
            {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("the older export");
            }
            {
                const test::FileSizeLimit full(512);
                QVERIFY(!g.exportTo(file, format));
            }
            QCOMPARE(g.errorString().left(6), QStringLiteral("磁盘空间不足"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("the older export"));
            QVERIFY(g.exportTo(file, format));
            QCOMPARE(QFileInfo(file).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadUser | QFileDevice::WriteUser);
        }
        QCOMPARE(QDir(dir.path()).entryList({".older*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Each type a list window offers writes the format its suffix names;
    // the XML spreadsheet keeps the .xls name and is not offered.
    void offeredExportTypesWriteTheirOwnFormat()
    {
        DataGrid g;
        g.setRows({"ItemNo", "Quantity"}, {{"门市仓", 12.5}});
        struct Expect {
            const char *suffix;
            QByteArray head;  // the file's first bytes
        };
        const QList<Expect> expected{{"xlsx", "PK"},
                                     {"csv", "\xEF\xBB\xBF" "ItemNo,Quantity"},
                                     {"htm", "<html"},
                                     {"rtf", "{\\rtf1"},
                                     {"txt", "\xEF\xBB\xBF" "ItemNo\tQuantity"}};
        const auto &types = DataGrid::exportTypes();
        QCOMPARE(types.size(), expected.size());
        for (int i = 0; i < types.size(); ++i) {
            const auto &t = types.at(i);
            QCOMPARE(t.suffix, QString::fromLatin1(expected[i].suffix));
            QCOMPARE(DataGrid::exportSuffix(t.format), t.suffix);
            QVERIFY2(t.filter.endsWith(QStringLiteral("(*.%1)").arg(t.suffix)), qPrintable(t.filter));
            const QString file = dir.filePath("offered." + t.suffix);
            QVERIFY2(g.exportTo(file, t.format), qPrintable(g.errorString()));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.readAll().startsWith(expected[i].head), expected[i].suffix);
        }
        QVERIFY(unzipMember(dir.filePath("offered.xlsx"), "xl/sharedStrings.xml").contains(QStringLiteral("门市仓")));
        QCOMPARE(DataGrid::exportSuffix(DataGrid::ExportFormat::Xls), QStringLiteral("xls"));
        QVERIFY(g.exportTo(dir.filePath("offered.xls"), DataGrid::ExportFormat::Xls));
        QFile xls(dir.filePath("offered.xls"));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        QVERIFY(xls.readAll().startsWith("<?xml"));
    }


    // The compact rows give back every value as it was put in: type,
    // null-ness and value (the grid's text, sums and exports read them).
    void rowStoreKeepsValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("int") << QVariant(-42);
        QTest::newRow("long long beyond 32 bits") << QVariant(qlonglong(-5000000000LL));
        QTest::newRow("unsigned beyond 31 bits") << QVariant(uint(3000000000u));
        QTest::newRow("unsigned 64") << QVariant(qulonglong(18000000000000000000ULL));
        QTest::newRow("amount") << QVariant(1234.56);
        QTest::newRow("price of four decimals") << QVariant(-3.7125);
        QTest::newRow("many decimals") << QVariant(0.1 + 0.2);
        QTest::newRow("large number") << QVariant(7.5e12);
        QTest::newRow("negative zero") << QVariant(-0.0);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("text") << QVariant(QStringLiteral("商品A"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("date") << QVariant(QDate(2026, 2, 28));
        QTest::newRow("time") << QVariant(QTime(23, 59, 58, 7));
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2025, 7, 1), QTime(8, 30, 1)));
        QTest::newRow("utc date-time") << QVariant(QDateTime(QDate(2025, 7, 1), QTime(8, 30), Qt::UTC));
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2));
        QTest::newRow("null number") << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("null date") << QVariant(QMetaType(QMetaType::QDate));
        QTest::newRow("null bytes") << QVariant(QMetaType(QMetaType::QByteArray));
    }
    void rowStoreKeepsValues()
    {
        QFETCH(QVariant, value);
        ui::RowStore s;
        s.reset(2);
        // Among others of other kinds, before and after, and typed over.
        s.appendRow({1.5, QStringLiteral("x")});
        s.appendRow({value, value});
        s.appendRow({qlonglong(1) << 40, QStringLiteral("y")});
        for (int c = 0; c < 2; ++c) {
            const QVariant got = s.value(1, c);
            QCOMPARE(got.typeId(), value.typeId());
            QCOMPARE(got.isNull(), value.isNull());
            QCOMPARE(got, value);
        }
        QCOMPARE(s.value(0, 0), QVariant(1.5));
        QCOMPARE(s.value(2, 0), QVariant(qlonglong(1) << 40));
        s.setValue(0, 1, value);
        QCOMPARE(s.value(0, 1), value);
        QCOMPARE(s.value(2, 1), QVariant(QStringLiteral("y")));
        s.setValue(1, 0, 2.25);
        QCOMPARE(s.value(1, 0), QVariant(2.25));
    }

    // Rows taken from a reader (texts as the bytes the server sent, where
    // the reader gives them so) hold the same values as the reader's own
    // value(): repeating, alternating and Chinese texts, empty text beside
    // NULL, numbers, a column of texts that do not repeat (past the point
    // where new texts go to the pool), and one of 20,000 texts that come
    // again after the table finding them has grown and is still being
    // moved into its successor.
    void rowStoreFromReaderKeepsValues()
    {
        test::TestDatabase t;
        const int n = 70000;
        const QString series = QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
                                              "WHERE n < %1) ")
                                   .arg(n);
        const QString text = t.isPostgres() ? QStringLiteral("CAST(%1 AS TEXT)") : QStringLiteral("%1");
        const QString sql =
            series + "SELECT " + text.arg("CASE WHEN n % 3 = 0 THEN '仓库' || (n % 7) ELSE 'Item' || (n % 5) END") +
            " AS t, " + text.arg("CASE WHEN n % 4 = 0 THEN NULL WHEN n % 4 = 1 THEN '' ELSE '甲乙' END") + " AS e, " +
            text.arg("'N' || n") + " AS u, n * 0.25 AS q, " + text.arg("CAST(n % 9 AS TEXT)") + " AS d, " +
            text.arg("'R' || (n % 20000)") + " AS r FROM s";
        for (const int slice : {500, 0}) {
            std::unique_ptr<db::RowReader> r = t->openReader(sql, {}, slice);
            ui::RowStore s;
            s.reset(r->columnCount());
            QList<QVariantList> expected;
            while (r->next()) {
                QVariantList row;
                for (int c = 0; c < r->columnCount(); ++c)
                    row << r->value(c);
                expected << row;
                s.appendFrom(*r);
            }
            QCOMPARE(s.rowCount(), n);
            // A copy holds the same texts, and takes more of them.
            ui::RowStore copy = s;
            const QVariantList more{QStringLiteral("Item1"), QString(), QStringLiteral("N1"), 0.5, QString(),
                                    QStringLiteral("R7")};
            copy.appendRow(more);
            for (const int i : {0, 1, 19999, 20000, 65536, n - 1})
                for (int c = 0; c < 6; ++c)
                    QCOMPARE(copy.value(i, c), s.value(i, c));
            for (int c = 0; c < 6; ++c)
                QCOMPARE(copy.value(n, c), more[c]);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 6; ++c) {
                    const QVariant got = s.value(i, c);
                    const QVariant &want = expected[i][c];
                    if (got.typeId() != want.typeId() || got.isNull() != want.isNull() || got != want)
                        QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                             .arg(i)
                                             .arg(c)
                                             .arg(got.toString(), want.toString())));
                }
            // Sums and sorts come out as those of the same values put in one by one.
            ui::RowStore ref;
            ref.reset(r->columnCount());
            for (const QVariantList &row : expected)
                ref.appendRow(row);
            for (int c = 0; c < 6; ++c) {
                QCOMPARE(s.sum(c), ref.sum(c));
                for (const bool descending : {false, true}) {
                    std::vector<int> got(static_cast<size_t>(n)), want(static_cast<size_t>(n));
                    std::iota(got.begin(), got.end(), 0);
                    std::iota(want.begin(), want.end(), 0);
                    s.sortOrder(got, c, descending);
                    ref.sortOrder(want, c, descending);
                    QVERIFY2(got == want, qPrintable(QStringLiteral("column %1").arg(c)));
                }
            }
            // An edited cell with a text the column already holds, and with a new one.
            s.setValue(5, 0, QStringLiteral("Item1"));
            s.setValue(6, 0, QStringLiteral("新的"));
            QCOMPARE(s.value(5, 0), QVariant(QStringLiteral("Item1")));
            QCOMPARE(s.value(6, 0), QVariant(QStringLiteral("新的")));
            QCOMPARE(s.value(7, 0), expected[7][0]);
        }
    }

    // Texts put one by one (appendRow, setValue), alone or between rows of
    // a reader, past the points where a column's list of texts and the
    // table finding them grow, with cells changed to a new text and back
    // while a grown table is still being moved into its successor: every
    // value as put, a text put again shares the one kept first, texts seen
    // before cost nothing more, and sums and sorts are those of the values.
    void rowStoreTextsPutOneByOne_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("readerEvery");  // 0: no row from the reader
        QTest::newRow("few texts") << 3000 << 40 << 0;
        QTest::newRow("texts past many growths") << 40000 << 15000 << 0;
        QTest::newRow("every third row from a reader") << 40000 << 15000 << 3;
        QTest::newRow("reader rows, cells changed") << 40000 << 15000 << 1;
        QTest::newRow("reader rows, the grown table still moving at the end") << 20000 << 20000 << 1;
        QTest::newRow("texts that do not repeat (pooled), half from a reader") << 90000 << 90000 << 2;
    }
    void rowStoreTextsPutOneByOne()
    {
        QFETCH(int, rows);
        QFETCH(int, distinct);
        QFETCH(int, readerEvery);
        // Column 0: a null every 11th row, an empty text every 13th, else
        // one of `distinct` texts, upper case the first time round and
        // lower case the next; column 1: a number as text; column 2: the row,
        // as bytes every seventh row (kept as the value itself).
        auto make = [&](int i) -> QVariantList {
            QVariant text;
            if (i % 11 == 5)
                text = QVariant(QMetaType(QMetaType::QString));
            else if (i % 13 == 7)
                text = QStringLiteral("");
            else
                text = QStringLiteral("%1%2").arg((i / distinct) % 2 ? QStringLiteral("item") : QStringLiteral("ITEM"))
                           .arg(i % distinct);
            const QVariant last = i % 7 == 3 ? QVariant(QByteArray::number(i)) : QVariant(i);
            return {text, QString::number((i % 97) * 0.25), last};
        };
        auto fromReader = [&](int i) { return readerEvery > 0 && i % readerEvery == 0; };
        // A text of column 0 that was put as a QString: the QString first
        // put, and its row (before kListed, the column still keeps new
        // texts in its list rather than in the pool).
        constexpr int kListed = 60000;
        QHash<QString, std::pair<QString, int>> first;
        std::vector<bool> asQString;
        auto putAsQString = [&](const QVariant &v, int i) {
            if (v.typeId() == QMetaType::QString && !v.isNull() && !first.contains(v.toString()))
                first.insert(v.toString(), {v.toString(), i});
        };
        ui::RowStore s;
        s.reset(3);
        OneRowReader reader(3);
        QList<QVariantList> expected;
        auto append = [&](int i, bool plain) {
            QVariantList row = make(i);
            if (plain)
                row[2] = i;
            if (fromReader(i)) {
                reader.setRow(row);
                s.appendFrom(reader);
            } else {
                s.appendRow(row);
                putAsQString(row[0], i);
            }
            expected << row;
            asQString.push_back(!fromReader(i));
        };
        for (int i = 0; i < rows; ++i) {
            append(i, false);
            if (i >= 600 && i % 251 != 0)
                continue;
            // A cell changed to a new text, then (two times in three) back
            // to the text it had, given as a copy of its own.
            QCOMPARE(s.value(i, 0), expected[i][0]);
            const int j = (i * 7) % (i + 1);
            const QVariant old = expected[j][0];
            const QVariant changed = QStringLiteral("新%1").arg(i);
            s.setValue(j, 0, changed);
            putAsQString(changed, i);
            QCOMPARE(s.value(j, 0), changed);
            if (i % 3 == 0) {
                expected[j][0] = changed;
            } else {
                const QString was = old.toString();
                const QVariant again = old.isNull() ? old : QVariant(QString(was.constData(), was.size()));
                s.setValue(j, 0, again);
                putAsQString(again, i);
                QCOMPARE(s.value(j, 0), old);
                QCOMPARE(s.value(j, 0).isNull(), old.isNull());
            }
            asQString[size_t(j)] = true;
        }
        // Rows whose texts the columns hold already, as they came before:
        // no byte more while they fit in the cells' last block.
        const int again = std::min(rows, 2000);
        QVERIFY(rows % 16384 + again < 16384);
        const qint64 bytes = s.bytes();
        for (int i = 0; i < again; ++i)
            append(i, true);
        QCOMPARE(s.bytes(), bytes);
        const int n = static_cast<int>(expected.size());
        QCOMPARE(s.rowCount(), n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const QVariant got = s.value(i, c);
                const QVariant &want = expected[i][c];
                if (got.typeId() != want.typeId() || got.isNull() != want.isNull() || got != want)
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3 instead of %4")
                                         .arg(i)
                                         .arg(c)
                                         .arg(got.toString(), want.toString())));
            }
        // Shared: the text of a cell put as a QString is the QString first put.
        for (int i = 0; i < n; ++i) {
            const QVariant v = s.value(i, 0);
            if (!asQString[size_t(i)] || v.isNull())
                continue;
            const auto it = first.constFind(v.toString());
            QVERIFY(it != first.cend());
            if (it->second < kListed && v.toString().constData() != it->first.constData())
                QFAIL(qPrintable(QStringLiteral("row %1: %2 not shared").arg(i).arg(v.toString())));
        }
        auto cmp = [](const QVariant &a, const QVariant &b) {
            const bool an = a.isNull(), bn = b.isNull();
            if (an || bn)
                return an == bn ? 0 : (an ? -1 : 1);
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        };
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (const QVariantList &row : expected) {
                bool ok = false;
                const double x = row[c].toDouble(&ok);
                if (ok)
                    sum += x;
            }
            QCOMPARE(s.sum(c), sum);
            for (const bool descending : {false, true}) {
                std::vector<int> got(static_cast<size_t>(n)), want(static_cast<size_t>(n));
                std::iota(got.begin(), got.end(), 0);
                std::iota(want.begin(), want.end(), 0);
                s.sortOrder(got, c, descending);
                std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
                    const int k = cmp(expected[a][c], expected[b][c]);
                    return descending ? k > 0 : k < 0;
                });
                QVERIFY2(got == want, qPrintable(QStringLiteral("column %1").arg(c)));
            }
        }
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

    void progressWindow()
    {
        ui::TfrmWait w;
        w.showNow();
        QVERIFY(w.isVisible());
        // Drawn before the work starts, not only mapped.
        QVERIFY(w.windowHandle() && w.windowHandle()->isExposed());
        QCOMPARE(w.Label1->text(), QStringLiteral("作业处理中，敬请稍候......."));
        QVERIFY(w.panelCaption()->isHidden());
        QVERIFY(!w.close());  // the user cannot close it
        QVERIFY(w.isVisible());
        {
            ui::WaitWindow wait(nullptr, QStringLiteral("正在执行备份，请稍候..."));
            QVERIFY(wait.window()->isVisible());
            QCOMPARE(wait.window()->panelCaption()->text(), QStringLiteral("正在执行备份，请稍候..."));
            QVERIFY(!wait.window()->panelCaption()->isHidden());
        }
        QVERIFY(!QApplication::topLevelWidgets().contains(nullptr));
    }

    void progressWindowThatCanBeCancelled()
    {
        {
            // Without asking for it there is no 取消, and steps never stop.
            ui::WaitWindow plain(nullptr, QStringLiteral("正在计算，请稍候..."));
            QVERIFY(plain.window()->CancelButton->isHidden());
            QVERIFY(plain.window()->Progress->isHidden());
            QVERIFY(plain.window()->setProgress(3, 10));
            QVERIFY(plain.window()->Progress->isVisible());
            QCOMPARE(plain.window()->Progress->value(), 300);
            plain.window()->CancelButton->click();
            QVERIFY(plain.window()->setProgress(4, 10));
            QVERIFY(!plain.window()->cancelled());
        }
        {
            ui::WaitWindow wait(nullptr, QStringLiteral("正在导入明细，请稍候..."), true);
            ui::TfrmWait *w = wait.window();
            QCOMPARE(w->windowModality(), Qt::ApplicationModal);
            QVERIFY(w->CancelButton->isVisible());
            QVERIFY(w->CancelButton->isEnabled());
            QCOMPARE(w->CancelButton->text(), QStringLiteral("取消"));
            QVERIFY(w->Progress->isHidden());  // until the first step
            // The hook sees every step, the window at hand, before the clicks.
            QList<qint64> seen;
            ui::TfrmWait::setProgressHook([&](ui::TfrmWait *hw, qint64 done, qint64 total) {
                QCOMPARE(hw, w);
                seen << done << total;
                if (done == 5)
                    hw->CancelButton->click();
            });
            QVERIFY(w->setProgress(0, 10));
            QVERIFY(w->setProgress(4, 10));
            QVERIFY(!w->setProgress(5, 10));  // 取消 clicked at step 5
            QVERIFY(w->cancelled());
            QVERIFY(!w->setProgress(6, 10));
            ui::TfrmWait::setProgressHook({});
            QCOMPARE(seen, (QList<qint64>{0, 10, 4, 10, 5, 10, 6, 10}));
            QCOMPARE(w->Progress->value(), 600);
            QVERIFY(w->Progress->isVisible());
        }

        // Past the point of no return the button stays, disabled, and a
        // click on it asks nothing (a window of another work: the one
        // stopped above has ended).
        ui::WaitWindow late(nullptr, QString(), true);
        late.window()->setCancellable(false);
        QVERIFY(late.window()->CancelButton->isVisible());
        QVERIFY(!late.window()->CancelButton->isEnabled());
        late.window()->CancelButton->click();
        QVERIFY(late.window()->setProgress(1, 2));
        QVERIFY(!late.window()->cancelled());
        // Totals beyond an int are shown in proportion.
        QVERIFY(late.window()->setProgress(qint64(3) << 40, qint64(4) << 40));
        QCOMPARE(late.window()->Progress->value(), 750);
    }
};

KELVO_TEST_MAIN(TestDataGrid)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_datagrid.moc"
