// The moving average's state keeps every ten-thousandth it is given: after
// any sequence of goods in (at their amounts, returns to the supplier at
// their refunds, values without goods), goods out at what the state says
// they cost, goods coming back, stock below zero and covers of it, the
// value on hand is exactly what came in less what went out, the covers'
// adjustments counted with the rows they correct; and below zero the
// entries that owe the shortfall hold it exactly, quantity and value, each
// owing row's entry what it took. Oracles: a running sum of money kept
// apart from the state, and the state's own statement of its entries.
// KELVO_COSTMOVING_SEED repeats a run; a failure prints its seed, the case
// and its steps.
#include "db/costing.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace proc = kelvo::db::proc;
using proc::costOf;

double drawStepQuantity(QRandomGenerator &gen)
{
    switch (gen.bounded(4)) {
    case 0:
        return double(gen.bounded(1, 50));
    case 1:
        return double(gen.bounded(1, 100000)) / 1e4;
    case 2:
        return quantityAtTenPlaces(double(gen.bounded(1, 1000)) / 1e10);
    default:
        return quantityAtTenPlaces(gen.generateDouble() * 20 + 1e-10);
    }
}

class TestCostMoving : public QObject {
    Q_OBJECT
private slots:
    void valueInIsValueOnHandAndOut()
    {
        bool ok = false;
        quint32 seed = quint32(qEnvironmentVariableIntValue("KELVO_COSTMOVING_SEED", &ok));
        if (!ok)
            seed = QRandomGenerator::global()->generate();
        QRandomGenerator gen(seed);
        for (int c = 0; c < 1000; ++c) {
            proc::CostState s;
            Money in, out;  // the value that came in, and that went out with adjustments
            QStringList steps;
            const int n = int(gen.bounded(1, 25));
            for (int i = 0; i < n; ++i) {
                try {
                    std::vector<proc::CostState::Adjustment> adjusted;
                    const quint32 kind = gen.bounded(10);
                    if (kind < 4) {
                        // Goods in at an amount of their own.
                        const double q = drawStepQuantity(gen);
                        const Money amount = costOf(q, double(gen.bounded(0, 5000000)) / 1e4);
                        adjusted = s.receive(q, amount, i);
                        in = in + amount;
                        steps << QStringLiteral("in %1 at %2").arg(q, 0, 'g', 17).arg(amount.toString(4));
                    } else if (kind == 4 && s.qty >= 1 && s.worth.units() >= 0) {
                        // The firm sets what the goods on hand are worth (never
                        // below zero): a value without goods, either way.
                        const Money amount = Money::fromUnits(qint64(gen.bounded(0, 200000)) -
                                                              std::min<qint64>(s.worth.units(), 100000));
                        adjusted = s.receive(0, amount, i);
                        in = in + amount;
                        steps << QStringLiteral("value %1").arg(amount.toString(4));
                    } else if (kind == 5 && quantitySign(s.qty) > 0) {
                        // Goods back to the supplier at their refund.
                        const double q = std::min(s.qty, drawStepQuantity(gen));
                        const Money refund = costOf(q, double(gen.bounded(0, 5000000)) / 1e4);
                        adjusted = s.receive(-q, -refund, i);
                        in = in - refund;
                        steps << QStringLiteral("back to the supplier %1 at %2")
                                     .arg(q, 0, 'g', 17)
                                     .arg(refund.toString(4));
                    } else if (kind == 6) {
                        // Goods that come back at what the state says.
                        const double q = drawStepQuantity(gen);
                        const Money cost = s.issue(-q, i, &adjusted);
                        out = out + cost;
                        steps << QStringLiteral("came back %1 at %2").arg(q, 0, 'g', 17).arg(cost.toString(4));
                    } else {
                        const double q = drawStepQuantity(gen);
                        const Money cost = s.issue(q, i, &adjusted);
                        out = out + cost;
                        steps << QStringLiteral("out %1 at %2").arg(q, 0, 'g', 17).arg(cost.toString(4));
                    }
                    for (const proc::CostState::Adjustment &a : adjusted) {
                        out = out + a.amount;
                        steps << QStringLiteral("  adjustment %1 against %2").arg(a.amount.toString(4)).arg(a.ref);
                    }
                    const QString where =
                        QStringLiteral("seed %1, case %2: %3").arg(seed).arg(c).arg(steps.join(QStringLiteral("; ")));
                    QVERIFY2(s.worth == in - out,
                             qPrintable(where + QStringLiteral(": worth %1, in - out %2")
                                                    .arg(s.worth.toString(4), (in - out).toString(4))));
                    if (quantitySign(s.qty) < 0) {
                        double owed = 0;
                        Money owedValue;
                        for (const proc::CostState::Shortfall &f : s.shortfall) {
                            QVERIFY2(quantitySign(f.qty) > 0, qPrintable(where));
                            owed = quantityAtTenPlaces(owed + f.qty);
                            owedValue = owedValue + f.value;
                        }
                        QVERIFY2(owed == quantityAtTenPlaces(-s.qty), qPrintable(where));
                        QVERIFY2(owedValue == -s.worth, qPrintable(where));
                    }
                } catch (const std::exception &e) {
                    QFAIL(qPrintable(QStringLiteral("seed %1, case %2: %3: %4")
                                         .arg(seed)
                                         .arg(c)
                                         .arg(steps.join(QStringLiteral("; ")), QString::fromUtf8(e.what()))));
                }
            }
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostMoving)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costmoving.moc"
