// The range of unit costs that entered a pair, which bounds its lines, is
// the lowest and the highest unit cost that entered, exactly, whichever
// way the range compares an entry (by doubles well inside it, by 64-bit
// fractions and 128-bit products at a bound of a whole quantity or of
// whole ten-thousandths, by rationals otherwise). Oracle: the rule's own
// statement, each entry's unit cost as an exact rational (its amount in
// ten-thousandths over the decimal its quantity stands for) and the least
// and greatest of them. Seeded sequences of entries of every size: whole
// and fractional quantities down to the smallest stored one, amounts up
// to the largest recorded one, entries just inside, at and just beyond
// the bounds so far, exact unit costs entered as they are.
// KELVO_COSTBOUNDS_SEED repeats a run; a failure prints its seed, the
// case and its entries.
#include "db/costshared.h"

#include <QRandomGenerator>
#include <QtTest>
#include <gmpxx.h>
#include <cmath>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace proc = kelvo::db::proc;
namespace cost = kelvo::db::proc::cost;

// One entry: an amount over a quantity, or an exact unit cost.
struct Entry {
    Money amount;
    double qty = 0;
    bool exact = false;
    mpq_class unit;

    mpq_class unitCost() const
    {
        return exact ? unit : mpq_class(mpz_class(static_cast<long>(amount.units()))) / exactQuantity(qty);
    }
    QString text() const
    {
        return exact ? QString::fromStdString(unit.get_str())
                     : QStringLiteral("%1 / %2").arg(amount.toString(4)).arg(qty, 0, 'g', 17);
    }
};

double drawQuantity(QRandomGenerator &gen)
{
    switch (gen.bounded(5)) {
    case 0:
        return double(gen.bounded(1, 1000));
    case 1:
        return double(qint64(gen.bounded(Q_INT64_C(1), Q_INT64_C(10000000000))));
    case 2:  // ten-thousandths
        return double(gen.bounded(1, 100000000)) / 1e4;
    case 3:  // ten decimals, down to the smallest stored quantity
        return quantityAtTenPlaces(double(qint64(gen.bounded(Q_INT64_C(1), Q_INT64_C(100000000000)))) / 1e10);
    default:
        return quantityAtTenPlaces(gen.generateDouble() * std::pow(10.0, double(gen.bounded(-3, 7))) + 1e-10);
    }
}

Money drawAmount(QRandomGenerator &gen)
{
    const qint64 top = qint64(std::pow(10.0, double(gen.bounded(0, 16))));
    const qint64 u = std::min<qint64>(qint64(gen.bounded(quint64(top) + 1)), proc::kRecordedUnits);
    return Money::fromUnits(gen.bounded(6) == 0 ? -u : u);
}

class TestCostBounds : public QObject {
    Q_OBJECT
private slots:
    void rangeIsTheLeastAndGreatestUnitCost()
    {
        bool ok = false;
        quint32 seed = quint32(qEnvironmentVariableIntValue("KELVO_COSTBOUNDS_SEED", &ok));
        if (!ok)
            seed = QRandomGenerator::global()->generate();
        QRandomGenerator gen(seed);
        for (int c = 0; c < 400; ++c) {
            cost::UnitRange range;
            QList<Entry> entries;
            mpq_class lo, hi;
            const int n = int(gen.bounded(1, 30));
            for (int i = 0; i < n; ++i) {
                Entry e;
                const quint32 kind = entries.isEmpty() ? 0 : gen.bounded(6);
                if (kind == 5) {
                    e.exact = true;
                    e.unit = mpq_class(mpz_class(static_cast<long>(gen.bounded(1, 1000000))),
                                       mpz_class(static_cast<long>(gen.bounded(1, 997))));
                } else if (kind >= 3) {
                    // Just inside, at or just beyond a bound so far.
                    e.qty = drawQuantity(gen);
                    const mpq_class bound = gen.bounded(2) ? lo : hi;
                    const mpq_class at = bound * exactQuantity(e.qty);
                    const mpz_class whole = at.get_num() / at.get_den();
                    e.amount = Money::fromUnits(std::clamp<qint64>(whole.get_si() + qint64(gen.bounded(3)) - 1,
                                                                   -proc::kRecordedUnits, proc::kRecordedUnits));
                } else {
                    e.qty = drawQuantity(gen);
                    e.amount = drawAmount(gen);
                }
                if (e.exact)
                    range.enter(e.unit);  // what UnitRange::enter(mpq) takes
                else
                    range.enter(e.amount, e.qty);
                const mpq_class u = e.unitCost();
                if (entries.isEmpty() || u < lo)
                    lo = u;
                if (entries.isEmpty() || u > hi)
                    hi = u;
                entries << e;
                if (range.lo() != lo || range.hi() != hi) {
                    QStringList seen;
                    for (const Entry &x : std::as_const(entries))
                        seen << x.text();
                    QFAIL(qPrintable(QStringLiteral("seed %1, case %2: after %3 the range is [%4, %5], not [%6, %7]")
                                         .arg(seed)
                                         .arg(c)
                                         .arg(seen.join(QStringLiteral("; ")))
                                         .arg(QString::fromStdString(range.lo().get_str()),
                                              QString::fromStdString(range.hi().get_str()),
                                              QString::fromStdString(lo.get_str()),
                                              QString::fromStdString(hi.get_str()))));
                }
                QVERIFY(range.any);
            }
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostBounds)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costbounds.moc"
