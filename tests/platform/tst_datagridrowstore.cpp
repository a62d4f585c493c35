// KELVO_DB_TEST
// The data grid's compact rows: values kept as given, from a reader and put
// one by one.
#include "datagridcases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::datagridtest;
using kelvo::ui::DataGrid;
using kelvo::ui::GridColumn;

class TestDataGridRowStore : public DataGridCases {
    Q_OBJECT

private slots:
    void initTestCase() { DataGridCases::initTestCase(); }
    void cleanupTestCase() { DataGridCases::cleanupTestCase(); }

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
};

KELVO_TEST_MAIN(TestDataGridRowStore)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_datagridrowstore.moc"
