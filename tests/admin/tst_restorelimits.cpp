// KELVO_DB_TEST
// A restore compares every amount of the backup with what money holds
// exactly, as a decimal, however the backup keeps it (SQLite: a REAL, an
// integer or a text; PostgreSQL: the archive's text): an amount inside is
// restored as it was, one outside refuses the restore, naming the table,
// the column and the row by its key, and the database stays as it was. A
// seeded generator draws amounts around the limits (at them, a
// ten-thousandth inside and outside, as REAL, integer and text) across the
// program's amount columns; the verdict is checked against exact decimal
// arithmetic of this test's own on the value the backup holds. Values the
// program never stores (NUL, bytes that are no UTF-8, text in an amount)
// name the row as well. KELVO_LIMITS_SEED picks a seed, KELVO_LIMITS_CASES
// the number of drawn cases.

#include "backuptesting.h"
#include "db/backup.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

#include <cmath>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;

// The largest amount, as a decimal.
const QString kLimit = QStringLiteral("922337203685477.5807");

// ---------------------------------------------------------------- exact decimals (the oracle)

// A non-negative decimal as its whole and fraction digits.
struct Decimal {
    bool negative = false;
    QString whole;     // no leading zeros ("" for 0)
    QString fraction;  // no trailing zeros
};

Decimal normalized(Decimal d)
{
    while (d.whole.startsWith('0'))
        d.whole.remove(0, 1);
    while (d.fraction.endsWith('0'))
        d.fraction.chop(1);
    if (d.whole.isEmpty() && d.fraction.isEmpty())
        d.negative = false;
    return d;
}

// Decimal text with an optional sign, point and exponent.
std::optional<Decimal> decimalOfText(QString t)
{
    static const QRegularExpression form("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$");
    const auto m = form.match(t.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    QString digits = m.captured(2) + m.captured(3);
    int point = int(m.captured(2).size()) + m.captured(4).toInt();
    if (point < 0) {
        digits.prepend(QString(-point, '0'));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QString(point - digits.size(), '0'));
    return normalized({m.captured(1) == "-", digits.left(point), digits.mid(point)});
}

// Digits times a small number, in decimal.
QString timesSmall(const QString &digits, int by)
{
    QString out;
    int carry = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int v = (digits[i].unicode() - '0') * by + carry;
        out.prepend(QChar('0' + v % 10));
        carry = v / 10;
    }
    while (carry) {
        out.prepend(QChar('0' + carry % 10));
        carry /= 10;
    }
    return out;
}

// The exact decimal of a finite double: m * 2^e = m * 5^-e / 10^-e.
Decimal decimalOfDouble(double v)
{
    int e = 0;
    const double f = std::frexp(std::fabs(v), &e);
    qint64 m = qint64(std::ldexp(f, 53));
    e -= 53;
    QString digits = QString::number(m);
    if (e >= 0) {
        for (int i = 0; i < e; ++i)
            digits = timesSmall(digits, 2);
        return normalized({v < 0, digits, {}});
    }
    for (int i = 0; i < -e; ++i)
        digits = timesSmall(digits, 5);
    if (digits.size() < -e)
        digits.prepend(QString(-e - digits.size(), '0'));
    return normalized({v < 0, digits.left(digits.size() + e), digits.right(-e)});
}

// -1, 0, 1 as |a| is below, equal to or above |b|.
int compareMagnitude(const Decimal &a, const Decimal &b)
{
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (a.whole != b.whole)
        return a.whole < b.whole ? -1 : 1;
    const qsizetype n = std::max(a.fraction.size(), b.fraction.size());
    const QString fa = a.fraction.leftJustified(n, '0'), fb = b.fraction.leftJustified(n, '0');
    return fa == fb ? 0 : fa < fb ? -1 : 1;
}

// The stored value as the backup holds it (typeof and value), exactly.
std::optional<Decimal> decimalOfStored(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
        return decimalOfDouble(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
        return decimalOfText(QString::number(v.toLongLong()));
    default:
        return decimalOfText(v.toString());
    }
}

// Money holds it: a number within the limit, at most four places.
bool moneyHolds(const QVariant &stored)
{
    const auto d = decimalOfStored(stored);
    static const Decimal limit = *decimalOfText(kLimit);
    return d && compareMagnitude(*d, limit) <= 0 && (stored.typeId() == QMetaType::Double || d->fraction.size() <= 4);
}

// ---------------------------------------------------------------- the cases

// An amount column of the program and how a row of its table is made.
struct AmountColumn {
    QString table, key, column;
};
const QList<AmountColumn> kColumns = {
    {"AccountTable", "AccountName", "AccountBalance"},
    {"CustomerTable", "CustomerNo", "CustomerGivePrice"},
};

enum class Form { Real, Integer, Text };

struct Value {
    int column;  // of kColumns
    QString key;
    QVariant bound;  // as it is written into the database
    QString shown;   // for a failure message
};

// A decimal steps ten-thousandths away from the limit (outward when
// positive).
QString nearLimit(int steps, bool negative)
{
    const QString digits = QString::number(qulonglong(std::numeric_limits<qint64>::max()) + qulonglong(qint64(steps)));
    return (negative ? "-" : "") + digits.left(digits.size() - 4) + "." + digits.right(4);
}

Value drawValue(QRandomGenerator &gen, int column, const QString &key)
{
    const bool negative = gen.bounded(2) == 1;
    const Form form = Form(gen.bounded(3));
    const int steps = int(gen.bounded(-2, 3));  // -2 .. 2 ten-thousandths about the limit
    Value v{column, key, {}, {}};
    const QString text = nearLimit(steps, negative);
    switch (form) {
    case Form::Real:
        v.bound = text.toDouble();
        v.shown = "REAL " + text;
        break;
    case Form::Integer: {
        // The whole numbers next to the limit: 922337203685477 inside, one more outside.
        const qint64 whole = 922337203685477LL + (steps > 0 ? 1 : 0) - (steps < -1 ? 1 : 0);
        v.bound = negative ? -whole : whole;
        v.shown = "integer " + QString::number(v.bound.toLongLong());
        break;
    }
    case Form::Text:
        v.bound = text;
        v.shown = "text " + text;
        break;
    }
    return v;
}

class TestRestoreLimits : public QObject {
    Q_OBJECT

    // Writes the values (each in a row of its own) into the database,
    // backs it up, changes the rows and restores: an outside value refuses
    // naming its table, column and row, the database unchanged; otherwise
    // every value comes back as it was.
    void runCase(test::TestDatabase &t, const QList<Value> &values, const QString &context)
    {
        db::Database &db = t.db();
        for (const AmountColumn &c : kColumns)
            test::seedExec(db, QString("DELETE FROM %1").arg(c.table));
        for (const Value &v : values) {
            const AmountColumn &c = kColumns[v.column];
            test::seedExec(db, QString("INSERT INTO %1 (%2, %3) VALUES (:k, :v)").arg(c.table, c.key, c.column),
                           {{"k", v.key}, {"v", v.bound}});
        }
        // What the backup holds: the stored value, read back as it is.
        QList<QVariant> stored;
        QList<int> outside;
        for (int i = 0; i < values.size(); ++i) {
            const AmountColumn &c = kColumns[values[i].column];
            const QString read = t.isPostgres() ? QString("SELECT CAST(%1 AS text) FROM %2 WHERE %3 = :k")
                                                : QString("SELECT %1 FROM %2 WHERE %3 = :k");
            stored << db.scalar(read.arg(c.column, c.table, c.key), {{"k", values[i].key}});
            if (!moneyHolds(stored.last()))
                outside << i;
        }
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("limits.bak");
        backup::backupDatabase(db, file);
        for (const AmountColumn &c : kColumns)
            test::seedExec(db, QString("UPDATE %1 SET %2 = 1").arg(c.table, c.column));
        const QStringList changed = test::tablesRows(db, {"AccountTable", "CustomerTable"});
        QString describe;
        for (int i = 0; i < values.size(); ++i)
            describe += QString("\n  %1.%2 [%3] %4, stored %5").arg(kColumns[values[i].column].table,
                                                                   kColumns[values[i].column].column, values[i].key,
                                                                   values[i].shown, stored[i].toString());
        const QByteArray what = (context + describe).toUtf8();
        try {
            backup::restoreDatabase(db, file);
        } catch (const backup::BackupError &e) {
            QVERIFY2(!outside.isEmpty(), (what + "\nrefused: " + e.message().toUtf8()).constData());
            QVERIFY2(e.reason() == backup::BackupFailure::BadValue, (what + "\n" + e.message().toUtf8()).constData());
            // It names one of the values outside: its table, column and row.
            const QString named = e.table() + "." + e.column() + " " + e.row();
            QStringList expected;
            for (int i : outside)
                expected << kColumns[values[i].column].table + "." + kColumns[values[i].column].column + " " +
                                kColumns[values[i].column].key + "=" + values[i].key;
            QVERIFY2(expected.contains(named), (what + "\nnamed " + named.toUtf8()).constData());
            QCOMPARE(test::tablesRows(db, {"AccountTable", "CustomerTable"}), changed);
            return;
        }
        QVERIFY2(outside.isEmpty(), (what + "\nrestored, value " + QByteArray::number(outside.value(0)) + " is outside").constData());
        for (int i = 0; i < values.size(); ++i) {
            const AmountColumn &c = kColumns[values[i].column];
            const QString read = t.isPostgres() ? QString("SELECT CAST(%1 AS text) FROM %2 WHERE %3 = :k")
                                                : QString("SELECT %1 FROM %2 WHERE %3 = :k");
            const QVariant back = db.scalar(read.arg(c.column, c.table, c.key), {{"k", values[i].key}});
            QVERIFY2(back.typeId() == stored[i].typeId() && back == stored[i],
                     (what + "\ncame back as " + back.toString().toUtf8()).constData());
        }
    }

private slots:
    // The rows, then drawn ones.
    void amountsAroundTheLimits()
    {
        test::TestDatabase t;
        const bool pg = t.isPostgres();
        QList<QList<Value>> fixed = {
            // Stored as a REAL, 922337203685477.625: 0.0443 above the limit.
            {{0, "现金", 922337203685477.625, "REAL 922337203685477.625"}},
            {{0, "现金", QString("922337203685477.5807"), "text at the limit"},
             {1, "C1", QString("-922337203685477.5807"), "text at the negative limit"}},
            {{1, "C1", QString("922337203685477.5808"), "text a ten-thousandth outside"}},
            {{0, "A", qint64(922337203685477), "integer inside"}, {1, "C2", qint64(-922337203685478), "integer outside"}},
            {{0, "A", 922337203685477.5, "REAL inside"}},
        };
        for (int i = 0; i < fixed.size(); ++i) {
            runCase(t, fixed[i], QString("fixed row %1").arg(i));
            if (QTest::currentTestFailed())
                return;
        }
        bool seedOk = false;
        uint seed = qEnvironmentVariableIntValue("KELVO_LIMITS_SEED", &seedOk);
        if (!seedOk)
            seed = QRandomGenerator::global()->generate();
        const int cases = qEnvironmentVariableIsSet("KELVO_LIMITS_CASES") ? qEnvironmentVariableIntValue("KELVO_LIMITS_CASES")
                                                                         : (pg ? 4 : 12);
        QRandomGenerator gen(seed);
        for (int n = 0; n < cases; ++n) {
            QList<Value> values;
            const int count = int(gen.bounded(1, 4));
            for (int i = 0; i < count; ++i)
                values << drawValue(gen, int(gen.bounded(int(kColumns.size()))), QString("K%1").arg(i));
            runCase(t, values, QString("seed %1, case %2").arg(seed).arg(n));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // What the program never stores, in an SQLite backup (the server's
    // archives: tst_restore), refused naming the table, column and row.
    void valuesTheProgramNeverStoresNameTheRow_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("tampered");  // SQLite's expression of the value put into the backup
        QTest::newRow("NUL in a text") << "AccountNote" << "'ab' || char(0) || 'c'";
        QTest::newRow("bytes that are no UTF-8") << "AccountNote" << "CAST(X'6162FFFE' AS TEXT)";
        QTest::newRow("text in an amount") << "AccountBalance" << "'12x.5'";
    }
    void valuesTheProgramNeverStoresNameTheRow()
    {
        QFETCH(QString, column);
        QFETCH(QString, tampered);
        test::TestDatabase t;
        if (t.isPostgres())
            QSKIP("the server keeps no such value; its archives are tampered with in tst_restore");
        db::Database &db = t.db();
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('正常', 1)");
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance, AccountNote) VALUES ('坏''行', 2, 'x')");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("bad.bak");
        backup::backupDatabase(db, file);
        test::backuptesting::onSqliteFile(
            file, {QString("UPDATE AccountTable SET %1 = %2 WHERE AccountName = '坏''行'").arg(column, tampered).toUtf8()});
        test::seedExec(db, "DELETE FROM AccountTable");
        try {
            backup::restoreDatabase(db, file);
            QFAIL("restored");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::BadValue, qPrintable(e.message()));
            QCOMPARE(e.table(), QStringLiteral("AccountTable"));
            QCOMPARE(e.column(), column);
            QCOMPARE(e.row(), QStringLiteral("AccountName=坏'行"));
        }
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM AccountTable").toInt(), 0);
    }
};

KELVO_TEST_MAIN(TestRestoreLimits)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_restorelimits.moc"
