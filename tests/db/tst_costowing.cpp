// KELVO_DB_TEST
// The number of a shortfall adjustment names the document it corrects,
// and every reader finds the same one: the program's reading
// (shortfallCorrectedNumber) and the same reading as the engines run it
// (shortfallCorrectedSql, which the profit figures use) agree on every
// number the ledger may hold: documents' own numbers, "<covering>-
// <corrected>", "<covering>-<issue>-<corrected>", and numbers of no such
// form (signs other than letters and digits, Chinese, dashes at either end
// or twice). Where the number is one the cost code made (shortfallNumber
// of two document numbers), the corrected document is the one it was made
// for. Oracles: the server running the SQL reading over the ledger's
// column, and the rule's own statement. KELVO_COSTOWING_SEED repeats a run;
// a failure prints its seed and number.
#include "db/costshared.h"
#include "db/database.h"
#include "db/sql.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace proc = kelvo::db::proc;

quint32 owingSeed()
{
    bool ok = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("KELVO_COSTOWING_SEED", &ok));
    return ok ? seed : QRandomGenerator::global()->generate();
}

// A document number: letters of both cases and digits.
QString drawNumber(QRandomGenerator &gen)
{
    static const QString chars = QStringLiteral("ABCDXYZabcxyz0123456789");
    QString t;
    const int n = int(gen.bounded(1, 14));
    for (int i = 0; i < n; ++i)
        t += chars[int(gen.bounded(int(chars.size())))];
    return t;
}

// A text as the ledger's RelationNo may hold one, of each form.
QString drawRelation(QRandomGenerator &gen)
{
    static const QStringList odd = {QStringLiteral("-"),  QStringLiteral("_"), QStringLiteral(" "),
                                    QStringLiteral("仓"), QStringLiteral("."), QStringLiteral("--")};
    switch (gen.bounded(6)) {
    case 0:
        return drawNumber(gen);
    case 1:
        return drawNumber(gen) + QLatin1Char('-') + drawNumber(gen);
    case 2:
        return drawNumber(gen) + QLatin1Char('-') + drawNumber(gen) + QLatin1Char('-') + drawNumber(gen);
    default: {
        // Pieces of numbers and signs in any order.
        QString t;
        const int n = int(gen.bounded(1, 6));
        for (int i = 0; i < n; ++i)
            t += gen.bounded(2) ? drawNumber(gen) : odd[int(gen.bounded(int(odd.size())))];
        return t;
    }
    }
}

class TestCostOwing : public QObject {
    Q_OBJECT
private slots:
    void everyReaderFindsTheSameCorrectedDocument()
    {
        test::TestDatabase t;
        const quint32 seed = owingSeed();
        QRandomGenerator gen(seed);
        QStringList numbers = {QStringLiteral("CR2603000002-XC2603000001"),
                               QStringLiteral("XS2603001"),
                               QStringLiteral("CG1-DB2-XS3"),
                               QStringLiteral("-XS1"),
                               QStringLiteral("CG1-"),
                               QStringLiteral("CG1--XS1"),
                               QStringLiteral("CG1-DB2-XS3-XS4"),
                               QStringLiteral("仓1-XS2")};
        for (int i = 0; i < 400; ++i)
            numbers << drawRelation(gen);
        {
            db::Transaction tx(t.db());
            for (qsizetype i = 0; i < numbers.size(); ++i)
                t->exec(QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, "
                                       "MoveType, MoveCase, ItemMoveWorkDate) VALUES ('2026-03-01', :r, :i, 'W1', 'A', "
                                       "'出库', '成本调整', '2026-03-01 08:00:00')"),
                        {{QStringLiteral("r"), numbers[i]}, {QStringLiteral("i"), int(i)}});
            tx.commit();
        }
        db::Sql s;
        const QString corrected = proc::shortfallCorrectedSql(QStringLiteral("RelationNo"), s);
        const QList<QVariantList> rows =
            db::table(t.db(), QStringLiteral("SELECT Itm, ") + corrected + QStringLiteral(" FROM ItemMoveTable"),
                      s.params)
                .rows;
        QCOMPARE(rows.size(), numbers.size());
        for (const QVariantList &row : rows) {
            const QString &number = numbers[row[0].toInt()];
            const QString engine = row[1].toString();
            QVERIFY2(engine == proc::shortfallCorrectedNumber(number),
                     qPrintable(QStringLiteral("seed %1: \"%2\": the engine reads \"%3\", the program \"%4\"")
                                    .arg(seed)
                                    .arg(number, engine, proc::shortfallCorrectedNumber(number))));
        }
    }

    void aNumberMadeNamesWhatItCorrects()
    {
        const quint32 seed = owingSeed();
        QRandomGenerator gen(seed);
        for (int i = 0; i < 1000; ++i) {
            const QString covering = drawNumber(gen), issue = drawNumber(gen), corrected = drawNumber(gen);
            const QString where = QStringLiteral("seed %1: %2, %3, %4").arg(seed).arg(covering, issue, corrected);
            // A document's own number corrects nothing.
            QVERIFY2(proc::shortfallCorrectedNumber(corrected).isEmpty(), qPrintable(where));
            QVERIFY2(proc::shortfallCorrectedNumber(proc::cost::shortfallNumber(covering, corrected)) == corrected,
                     qPrintable(where));
            QVERIFY2(proc::shortfallCorrectedNumber(covering + QLatin1Char('-') + issue + QLatin1Char('-') +
                                                    corrected) == corrected,
                     qPrintable(where));
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostOwing)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costowing.moc"
