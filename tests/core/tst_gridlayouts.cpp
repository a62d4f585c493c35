// KELVO_DB_TEST
// The rows of a grid layout as its writes leave them: the first layout
// made from the field dictionary (captions, a screen's own caption, types,
// numbers and order), and the width and order stored when a grid's window
// closes, written only where they changed.
#include "core/gridlayouts.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The literals 'FrmTg' and 'G1' in the SQL of this test, and the FrmTg prefix of the dictionary
// rows, must stay equal to these two names.
const QString kForm = QStringLiteral("FrmTg");
const QString kGrid = QStringLiteral("G1");

// Dictionary rows of the test's own fields: a screen's own caption for TgB
// and, written in other letters, for TgC; one of another screen for TgA; one
// of this screen for TgD, which has no row of its own. TgN1 ... TgN250 make
// a grid of more columns than one statement of the seed stores.
void addDictionary(db::Database &db)
{
    // The prefixed row of TgB has the type string while its plain row has float. The seeded layout
    // must show float, so only the caption comes from a screen's own row.
    test::seedExec(db, "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType) VALUES ('TgA', '甲', 'string'), "
            "('TgB', '乙', 'float'), ('TgC', '丙', 'integer'), ('FrmTg.TgB', '本屏乙', 'string'), "
            "('FRMTG.tgc', '本屏丙', 'string'), ('FrmOther.TgA', '别屏甲', 'string'), "
            "('FrmTg.TgD', '只有本屏', 'string')");
    QStringList values;
    for (int i = 1; i <= 250; ++i)
        values << QStringLiteral("('TgN%1', '第%1栏', 'string')").arg(i);
    test::seedExec(db, "INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType) VALUES " + values.join(", "));
}

// The user's rows of the grid, "SEQ|FieldNo|FieldType|FieldChineseName|
// GridWidth|GridVisible|GridORD" by SEQ (NULL as "NULL").
QStringList layoutRows(db::Database &db)
{
    // NULL is written out so that a missing width cannot be taken for an empty or zero one.
    // FieldNo settles the order should two rows share a SEQ.
    QStringList out;
    QSqlQuery q = db.exec("SELECT SEQ, FieldNo, FieldType, FieldChineseName, GridWidth, GridVisible, GridORD "
                          "FROM GridSetTable WHERE UserNo = 'U1' AND FormName = :f AND GridName = :g ORDER BY SEQ, FieldNo",
                          {{"f", kForm}, {"g", kGrid}});
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << (q.value(c).isNull() ? QStringLiteral("NULL") : q.value(c).toString());
        out << cells.join('|');
    }
    return out;
}

// Counts the whole table without a filter, so a row written for a wrong user, form or grid is
// noticed although layoutRows() would not show it.
int gridRowCount(db::Database &db) { return db.scalar("SELECT COUNT(*) FROM GridSetTable").toInt(); }

// "TgA:100" ...: a column as the closing window gives it.
QList<GridLayoutColumn> layoutColumns(const QStringList &given)
{
    // The list order is the grid's column order. "TgB:140" gives the field TgB and the width 140;
    // a text without a colon would give the width 0.
    QList<GridLayoutColumn> out;
    for (const QString &g : given) {
        GridLayoutColumn c;
        c.fieldNo = g.section(':', 0, 0);
        c.width = g.section(':', 1, 1).toInt();
        out << c;
    }
    return out;
}

}  // namespace

class TestGridLayouts : public QObject {
    Q_OBJECT

private slots:
    void seedStoresTheDictionarysColumns_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("missing");  // what the seed names; no rows then
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("captions, types, own captions") << QStringList{"TgA", "TgB", "TgC"} << QString()
                                                       << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|2",
                                                                      "3|TgC|integer|本屏丙|100|1|3"};
        // UserEditFlag gets no row but uses up its number: TgA is 1, the flag would be 2, and TgC
        // stays 3 in both SEQ and GridORD.
        QTest::newRow("the row version column keeps its number")
            << QStringList{"TgA", "UserEditFlag", "TgC"} << QString()
            << QStringList{"1|TgA|string|甲|100|1|1", "3|TgC|integer|本屏丙|100|1|3"};
        QTest::newRow("the row version column in other letters, first")
            << QStringList{"usereditflag", "TgB"} << QString() << QStringList{"2|TgB|float|本屏乙|100|1|2"};
        // The dictionary is searched without regard to letter case, but the row keeps the spelling
        // the caller gave.
        QTest::newRow("fields in other letters")
            << QStringList{"tga", "TGB", "tgC"} << QString()
            << QStringList{"1|tga|string|甲|100|1|1", "2|TGB|float|本屏乙|100|1|2", "3|tgC|integer|本屏丙|100|1|3"};
        QTest::newRow("a field twice: a row each")
            << QStringList{"TgA", "TgB", "tga"} << QString()
            << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|2", "3|tga|string|甲|100|1|3"};
        // It is all or nothing: TgA and TgB are known, yet neither is stored when a field between
        // them is missing.
        QTest::newRow("a missing field stores nothing") << QStringList{"TgA", "NoSuchTg", "TgB"} << "NoSuchTg" << QStringList();
        // Only NoSuch1 is returned, though NoSuch2 is missing too; the row version column in
        // between is not reported.
        QTest::newRow("the first missing field is named")
            << QStringList{"TgA", "NoSuch1", "UserEditFlag", "NoSuch2"} << "NoSuch1" << QStringList();
        // TgD is in the dictionary only as FrmTg.TgD. That row can replace a caption but cannot
        // stand in for the field's plain row, so TgD counts as missing.
        QTest::newRow("a screen's own row is not the field's") << QStringList{"TgA", "TgD"} << "TgD" << QStringList();
        // Nothing is left to store once the row version column is skipped. That is no error: the
        // returned name is empty.
        QTest::newRow("no column") << QStringList{"UserEditFlag"} << QString() << QStringList();
        QStringList many;
        QStringList manyRows;
        for (int i = 1; i <= 250; ++i) {
            many << QStringLiteral("TgN%1").arg(i);
            // arg() replaces every %1 in the text, so the one number serves as SEQ, field, caption
            // and order.
            manyRows << QStringLiteral("%1|TgN%1|string|第%1栏|100|1|%1").arg(i);
        }
        QTest::newRow("more columns than one statement stores") << many << QString() << manyRows;
        // The unknown field comes as number 251, after more columns than one statement stores, so
        // none of the earlier ones may be left in the table.
        QStringList manyThenMissing = many;
        manyThenMissing << "NoSuchTg";
        QTest::newRow("the last of many missing") << manyThenMissing << "NoSuchTg" << QStringList();
    }
    void seedStoresTheDictionarysColumns()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, missing);
        QFETCH(QStringList, rows);
        test::TestDatabase t;
        db::Database &db = t.db();
        addDictionary(db);
        test::TestUser u1(db, "U1", "张三");
        db.setWorkingUser({"U1", QDate(2026, 6, 10)});
        // The return value is the name of the missing field, or an empty string when all were
        // found.
        QCOMPARE(seedGridLayout(db, "U1", kForm, kGrid, fields), missing);
        QCOMPARE(layoutRows(db), rows);
        QCOMPARE(gridRowCount(db), rows.size());
    }

    void storeOrderWritesWhatChanged_data()
    {
        QTest::addColumn<QStringList>("before");  // statements after the seed of TgA, TgB, TgC
        QTest::addColumn<QStringList>("columns");  // "field:width" in the grid's order
        QTest::addColumn<QStringList>("rows");
        // Counts rows, not statements: one statement that changes two rows counts as 2.
        QTest::addColumn<int>("updated");  // rows the statements updated
        const QStringList seeded{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|2", "3|TgC|integer|本屏丙|100|1|3"};
        QTest::newRow("nothing changed") << QStringList() << QStringList{"TgA:100", "TgB:100", "TgC:100"} << seeded << 0;
        QTest::newRow("one width") << QStringList() << QStringList{"TgA:100", "TgB:140", "TgC:100"}
                                   << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|140|1|2",
                                                  "3|TgC|integer|本屏丙|100|1|3"}
                                   << 1;
        // TgB moves to position 1 and TgA to 2, which makes two updates. TgC keeps both width and
        // position and is not written.
        QTest::newRow("two columns swapped") << QStringList() << QStringList{"TgB:100", "TgA:100", "TgC:100"}
                                             << QStringList{"1|TgA|string|甲|100|1|2", "2|TgB|float|本屏乙|100|1|1",
                                                            "3|TgC|integer|本屏丙|100|1|3"}
                                             << 2;
        // TgC changes both width and position but counts once, so both values are written in a
        // single update; the other two rows only move down.
        QTest::newRow("the last column first") << QStringList() << QStringList{"TgC:90", "TgA:100", "TgB:100"}
                                               << QStringList{"1|TgA|string|甲|100|1|2", "2|TgB|float|本屏乙|100|1|3",
                                                              "3|TgC|integer|本屏丙|90|1|1"}
                                               << 3;
        // TgA stands at positions 1 and 4. Only the last counts, giving width 60 and order 4 with
        // one update, not one for each mention.
        QTest::newRow("a field twice: the last wins")
            << QStringList() << QStringList{"TgA:100", "TgB:100", "TgC:100", "TgA:60"}
            << QStringList{"1|TgA|string|甲|60|1|4", "2|TgB|float|本屏乙|100|1|2", "3|TgC|integer|本屏丙|100|1|3"} << 1;
        // The stored TgA already has width 100 and order 3, just as its last mention says, so the
        // earlier 50 must not cause a write. TgC is not given and keeps its own 3.
        QTest::newRow("a field twice: the last as stored")
            << QStringList{"UPDATE GridSetTable SET GridORD = 3 WHERE FieldNo = 'TgA'"}
            << QStringList{"TgA:50", "TgB:100", "TgA:100"}
            << QStringList{"1|TgA|string|甲|100|1|3", "2|TgB|float|本屏乙|100|1|2", "3|TgC|integer|本屏丙|100|1|3"} << 0;
        // The unknown field is not inserted but still takes position 2, so TgB becomes 3 and TgC
        // 4.
        QTest::newRow("an unknown field left out")
            << QStringList() << QStringList{"TgA:100", "NoSuchTg:30", "TgB:100", "TgC:100"}
            << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|3", "3|TgC|integer|本屏丙|100|1|4"} << 2;
        // TgA is not given and keeps order 1, while TgB and TgC are numbered from 1 again. Two
        // rows then share an order, which the store accepts.
        QTest::newRow("a stored field not given") << QStringList() << QStringList{"TgB:100", "TgC:100"}
                                                  << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|1",
                                                                 "3|TgC|integer|本屏丙|100|1|2"}
                                                  << 2;
        // Fields match in any letter case and the stored spelling stays; only TgB's width differs,
        // hence one update.
        QTest::newRow("fields in other letters") << QStringList() << QStringList{"tga:100", "TGB:120", "tgc:100"}
                                                 << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|120|1|2",
                                                                "3|TgC|integer|本屏丙|100|1|3"}
                                                 << 1;
        // A second row for TgB, in small letters and hidden, with its width left open as %1.
        const QString secondTgB = "INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldType, "
                                  "FieldChineseName, GridWidth, GridVisible, GridORD) VALUES ('U1', 'FrmTg', 'G1', 4, "
                                  "'tgb', 'float', '乙', %1, '0', 2)";
        // The width 80 differs from the given 100. The update goes by field, so the first row is
        // written again although it already matched: two rows. The second one stays hidden.
        QTest::newRow("two rows of a field, one differs")
            << QStringList{secondTgB.arg(80)} << QStringList{"TgA:100", "TgB:100", "TgC:100"}
            << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|2", "3|TgC|integer|本屏丙|100|1|3",
                           "4|tgb|float|乙|100|0|2"}
            << 2;
        QTest::newRow("two rows of a field, both as given")
            << QStringList{secondTgB.arg(100)} << QStringList{"TgA:100", "TgB:100", "TgC:100"}
            << QStringList{"1|TgA|string|甲|100|1|1", "2|TgB|float|本屏乙|100|1|2", "3|TgC|integer|本屏丙|100|1|3",
                           "4|tgb|float|乙|100|0|2"}
            << 0;
        // NULL counts as different from any given value, so the row is written once and gets back
        // width 100 and order 3.
        QTest::newRow("no width stored")
            << QStringList{"UPDATE GridSetTable SET GridWidth = NULL, GridORD = NULL WHERE FieldNo = 'TgC'"}
            << QStringList{"TgA:100", "TgB:100", "TgC:100"} << seeded << 1;
        // Storing only updates: without rows for the grid it inserts none.
        QTest::newRow("no rows of the grid")
            << QStringList{"DELETE FROM GridSetTable"} << QStringList{"TgA:100", "TgB:120"} << QStringList() << 0;
        QTest::newRow("no column given") << QStringList() << QStringList() << seeded << 0;
    }
    void storeOrderWritesWhatChanged()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        QFETCH(int, updated);
        test::TestDatabase t;
        db::Database &db = t.db();
        addDictionary(db);
        test::TestUser u1(db, "U1", "张三");
        db.setWorkingUser({"U1", QDate(2026, 6, 10)});
        QCOMPARE(seedGridLayout(db, "U1", kForm, kGrid, {"TgA", "TgB", "TgC"}), QString());
        // These statements have to run before the next insert: some name no user or grid, or
        // delete the whole table, and would otherwise hit the rows that must stay.
        for (const QString &sql : before)
            test::seedExec(db, sql);
        // Another user's rows and another grid's of the same fields stay.
        test::seedExec(db, "INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, GridWidth, GridORD) VALUES "
                "('U2', 'FrmTg', 'G1', 1, 'TgA', 77, 5), ('U1', 'FrmTg', 'G2', 1, 'TgA', 77, 5)");
        const QStringList others =
            test::queryRows(db, "SELECT UserNo, GridName, FieldNo, GridWidth, GridORD FROM GridSetTable "
                                "WHERE UserNo <> 'U1' OR GridName <> 'G1' ORDER BY UserNo, GridName");
        // Used as a counter, not to fail: no case comes near 1000 updated rows. It is made after
        // the seed and the preparing statements, so only the updates of storeGridOrder() are
        // counted.
        test::FailingTrigger updates(db, "GridSetTable", "UPDATE", 1000);
        storeGridOrder(db, "U1", kForm, kGrid, layoutColumns(columns));
        QCOMPARE(layoutRows(db), rows);
        QCOMPARE(updates.count(), updated);
        // The same query as before the store. These rows hold TgA with width 77 and order 5, so an
        // update that forgot the user or the grid would change them.
        QCOMPARE(test::queryRows(db, "SELECT UserNo, GridName, FieldNo, GridWidth, GridORD FROM GridSetTable "
                                     "WHERE UserNo <> 'U1' OR GridName <> 'G1' ORDER BY UserNo, GridName"),
                 others);
    }
};

KELVO_TEST_GUILESS_MAIN(TestGridLayouts)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_gridlayouts.moc"
