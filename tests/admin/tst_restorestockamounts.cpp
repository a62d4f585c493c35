// KELVO_DB_TEST
// A restore takes the ledger's stock amounts (in, out and in stock) as the
// cost code records them: within ±100,000,000,000 to the last of four
// places. One beyond refuses the restore naming the table, the column and
// the row, and the database stays as it was; one at the bound comes back
// as it was. Fixed rows at and next to the bound, then drawn ones
// (KELVO_STOCKLIMIT_SEED picks a seed), judged on the digits of the
// decimal alone.

#include "backuptesting.h"
#include "db/backup.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;

const QStringList kStockColumns = {"ItemMoveInPrice", "ItemMoveOutPrice", "ItemMoveStocksPrice"};
const QString kBound = "100000000000";

// Beyond the bound, by the digits: "-100000000000.0001" is, "99999999999.9999" is not.
bool beyondBound(const QString &decimal)
{
    QString t = decimal;
    if (t.startsWith('-'))
        t.remove(0, 1);
    const QStringList parts = t.split('.');
    QString whole = parts[0];
    while (whole.size() > 1 && whole.startsWith('0'))
        whole.remove(0, 1);
    const QString fraction = parts.value(1);
    const bool fractionZero = std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == '0'; });
    return whole.size() > kBound.size() || (whole.size() == kBound.size() && (whole > kBound || !fractionZero));
}

struct StockValue {
    int column;       // of kStockColumns
    QString decimal;  // four places
};

class TestRestoreStockAmounts : public QObject {
    Q_OBJECT

    QString stored(test::TestDatabase &t, const QString &column)
    {
        db::Database &db = t.db();
        if (t.isPostgres())
            return db.scalar(QString("SELECT CAST(%1 AS text) FROM ItemMoveTable").arg(column)).toString();
        return QString::number(db.scalar(QString("SELECT %1 FROM ItemMoveTable").arg(column)).toDouble(), 'f', 4);
    }

    // One ledger row holding the value, backed up, changed, restored.
    void runCase(test::TestDatabase &t, const StockValue &v, const QByteArray &context)
    {
        db::Database &db = t.db();
        const QString column = kStockColumns[v.column];
        test::seedExec(db, "DELETE FROM ItemMoveTable");
        test::seedExec(db, QString("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                                   "MoveCase, %1) VALUES ('2030-01-05', 'CR1', 1, 'W1', 'A1', '入', '采购入库', :v)")
                               .arg(column),
                       {{"v", v.decimal}});
        const QByteArray what = context + ": " + column.toUtf8() + " = " + v.decimal.toUtf8();
        QVERIFY2(stored(t, column) == v.decimal, (what + ", stored " + stored(t, column).toUtf8()).constData());
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("stock.bak");
        backup::backupDatabase(db, file);
        test::seedExec(db, QString("UPDATE ItemMoveTable SET %1 = 1").arg(column));
        const QStringList changed = test::tablesRows(db, {"ItemMoveTable"});
        try {
            backup::restoreDatabase(db, file);
        } catch (const backup::BackupError &e) {
            QVERIFY2(beyondBound(v.decimal), (what + "\nrefused: " + e.message().toUtf8()).constData());
            QVERIFY2(e.reason() == backup::BackupFailure::BadValue, (what + "\n" + e.message().toUtf8()).constData());
            QCOMPARE(e.table(), QString("ItemMoveTable"));
            QCOMPARE(e.column(), column);
            QCOMPARE(e.row(), QString("第 1 行"));
            QVERIFY2(e.message().contains("100,000,000,000"), qPrintable(e.message()));
            QCOMPARE(test::tablesRows(db, {"ItemMoveTable"}), changed);
            return;
        }
        QVERIFY2(!beyondBound(v.decimal), (what + "\nrestored").constData());
        QVERIFY2(stored(t, column) == v.decimal, (what + "\ncame back as " + stored(t, column).toUtf8()).constData());
    }

private slots:
    void stockAmountsAroundTheBound()
    {
        test::TestDatabase t;
        const QList<StockValue> fixed = {
            {0, "100000000000.0000"},  {1, "-100000000000.0000"}, {2, "99999999999.9999"},
            {2, "100000000000.0001"},  {0, "-100000000000.0100"}, {1, "100000000001.0000"},
        };
        for (int i = 0; i < fixed.size(); ++i) {
            runCase(t, fixed[i], QByteArray("fixed row ") + QByteArray::number(i));
            if (QTest::currentTestFailed())
                return;
        }
        bool ok = false;
        uint seed = uint(qEnvironmentVariableIntValue("KELVO_STOCKLIMIT_SEED", &ok));
        if (!ok)
            seed = QRandomGenerator::global()->generate();
        QRandomGenerator gen(seed);
        for (int n = 0; n < (t.isPostgres() ? 2 : 6); ++n) {
            // A few ten-thousandths about the bound, either sign.
            const qint64 units = 1000000000000000LL + qint64(gen.bounded(-3, 4));
            const QString digits = QString::number(units);
            StockValue v{int(gen.bounded(3)), (gen.bounded(2) ? "-" : "") + digits.left(digits.size() - 4) + "." + digits.right(4)};
            runCase(t, v, "seed " + QByteArray::number(seed) + ", case " + QByteArray::number(n));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

KELVO_TEST_MAIN(TestRestoreStockAmounts)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_restorestockamounts.moc"
