// Exact money: the Money type, RoundTo, line amounts and totals, checked
// against decimal references computed here in integers.
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "base/money.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <charconv>
#include <limits>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The double nearest to a decimal written out, whatever the locale.
double readDecimal(const QByteArray &text)
{
    // v starts at 0 and keeps that value if the text does not parse. The callers build plain
    // digits with an optional minus sign, a form from_chars accepts; a leading plus sign would not
    // be read.
    double v = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), v);
    return v;
}

// round(a / b) half away from zero, b > 0.
qint64 referenceRound(qint64 a, qint64 b)
{
    // The rounding works on the magnitude and puts the sign back last, so -2.5 goes to -3 just as
    // 2.5 goes to 3. Integer division alone cuts towards zero and would treat a half differently.
    const qint64 m = a < 0 ? -a : a;
    // Adding half of b before dividing is done on doubled numbers, so an odd b loses nothing. For
    // 5 / 2: (10 + 2) / 4 = 3. The value 2 * m + b must fit 64 bits; the largest caller passes
    // about 1.7e16.
    const qint64 q = (2 * m + b) / (2 * b);
    return a < 0 ? -q : q;
}

// A stand-alone line for linesTotals, which reads the figures by these member names, while the
// rebate flag reaches it through a callback. The tests fill it by position, so reordering the
// members would silently change their data. The default discount of 100 means the full price.
struct MoneyTestLine {
    double quantity = 0, unitPrice = 0, discount = 100, rate = 0;
    bool rebate = false;
};

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// for the slot of the same name, which then runs once a row. Renaming one of a pair without the
// other cuts the link.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // Many of these values end in a half that a double cannot hold: 2.675 is stored slightly below
    // itself, so rounding the stored binary value would give 2.67. The expected results follow the
    // decimal as written.
    void roundTo_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("rounded");
        QTest::newRow("15 x 16396.60 at 95.5%") << 234881.295 << 2 << 234881.30;
        QTest::newRow("262207.665") << 262207.665 << 2 << 262207.67;
        QTest::newRow("513670.755") << 513670.755 << 2 << 513670.76;
        QTest::newRow("13% of 1099218465.50") << 142898400.515 << 2 << 142898400.52;
        QTest::newRow("2.675") << 2.675 << 2 << 2.68;
        QTest::newRow("-2.675") << -2.675 << 2 << -2.68;
        QTest::newRow("1.005") << 1.005 << 2 << 1.01;
        QTest::newRow("0.5 to whole") << 0.5 << 0 << 1.0;
        QTest::newRow("-0.5 to whole") << -0.5 << 0 << -1.0;
        QTest::newRow("just below half") << 0.4999 << 0 << 0.0;
        QTest::newRow("carry through nines") << 9.995 << 2 << 10.0;
        QTest::newRow("tiny negative is zero") << -0.001 << 2 << 0.0;
        QTest::newRow("six places") << 1.2345675 << 6 << 1.234568;
        // Negative places count as zero, so 2.5 gives 3. Rounding to tens instead would give 0.
        QTest::newRow("negative places as none") << 2.5 << -1 << 3.0;
        // From here on the values exceed what Money can hold, about 9.2e14, so RoundTo must cope
        // without it. Doubles near 1.2e17 lie 16 apart, which is why the next literal already
        // equals its expected result.
        QTest::newRow("beyond money, whole") << 1e20 << 2 << 1e20;
        QTest::newRow("beyond money, rounded") << 123456789012345678.5 << 0 << 123456789012345680.0;
        QTest::newRow("huge") << 1e300 << 2 << 1e300;
    }
    void roundTo()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(double, rounded);
        QCOMPARE(RoundTo(value, places), rounded);
        // A comparison cannot tell -0.0 from 0.0, so the sign bit is tested on its own. The check
        // uses a fixed value and repeats with each row.
        QVERIFY(!std::signbit(RoundTo(-0.001, 2)));
    }

    // RoundTo hands infinity and NaN back as they came, unlike Money::fromDouble, which gives no
    // value for them.
    void roundToKeepsNonFinite()
    {
        QVERIFY(std::isinf(RoundTo(std::numeric_limits<double>::infinity(), 2)));
        QVERIFY(std::isnan(RoundTo(std::numeric_limits<double>::quiet_NaN(), 2)));
    }

    void lineMoneyRefusesWhatItCannotHold_data()
    {
        QTest::addColumn<double>("q");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("r");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("infinite quantity") << inf << 1.0 << 13.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0 << 13.0;
        QTest::newRow("1e308 quantity") << 1e308 << 1.0 << 13.0;
        // 1e8 × 1e7 is 1e15, above the largest amount of 922337203685477.5807.
        QTest::newRow("product beyond the range") << 1e8 << 1e7 << 13.0;
        // Here the product, 1e14, still fits. A tax of 1,000,000 % on top of it is 1e18 and does
        // not, whereas the tax contained in a price that includes it stays just below 1e14.
        QTest::newRow("tax beyond the range") << 1e7 << 1e7 << 1e6;
        QTest::newRow("rate of -100") << 1.0 << 1.0 << -100.0;
    }
    void lineMoneyRefusesWhatItCannotHold()
    {
        QFETCH(double, q);
        QFETCH(double, p);
        QFETCH(double, r);
        // One refusal of the two is enough, because some rows fail in one tax mode only. A rate of
        // -100 makes the divisor 100 + rate of the tax-included formula zero, while tax added on
        // top would simply be -1.
        QVERIFY(!exactLineMoney(q, p, 100, r, false, 2) || !exactLineMoney(q, p, 100, r, true, 2));
        // Quantities that are not finite or are absurdly large fail whatever the tax mode, so for
        // them the second mode is required to refuse as well. NaN is caught by the isfinite test,
        // since NaN > 1e100 is false.
        if (!std::isfinite(q) || q > 1e100)
            QVERIFY(!exactLineMoney(q, p, 100, r, true, 2));
    }

    // Random lines against amounts computed here in integers of
    // ten-millionths: quantities and prices with cents, discounts with one
    // decimal, 13 % and 17 %.
    void generatedLinesMatchTheDecimalReference()
    {
        // The fixed seed makes each run produce the same 400 lines, so a failure can be repeated.
        QRandomGenerator rng(20260101);
        QList<MoneyTestLine> lines;
        // Index 0 collects the lines with tax on top, index 1 those with tax included. The sums
        // take the already rounded cents, because the totals are compared with sums of rounded
        // lines.
        qint64 taxCentsSum[2] = {0, 0}, amountCentsSum[2] = {0, 0};
        for (int i = 0; i < 400; ++i) {
            // About one quantity in eight is negative, which exercises rounding away from zero on
            // both sides. The ranges here keep g at or below 1e15 in size, so the products in the
            // reference stay within 64 bits.
            const qint64 Q = rng.bounded(1, 100000) * (rng.bounded(8) == 0 ? -1 : 1);  // hundredths
            const qint64 P = rng.bounded(1, 10000000);                                 // cents
            const qint64 D = rng.bounded(500, 1001);                                   // tenths of a per cent
            const qint64 R = rng.bounded(2) ? 13 : 17;
            const MoneyTestLine line{Q / 100.0, P / 100.0, D / 10.0, double(R), i % 5 == 0};
            lines.append(line);
            // gross = Q·P·D / 10^7 (hundredths × cents × tenths / 100).
            const qint64 g = Q * P * D;
            for (int included = 0; included < 2; ++included) {
                qint64 taxCents, amountCents;
                if (included) {
                    // With tax included the gross is the amount. Dividing by 10^5 instead of 10^7
                    // leaves cents: 15 × 16396.60 at 95.5 % gives g = 2348812950000, which is
                    // 23488129.5 cents and rounds to 234881.30.
                    amountCents = referenceRound(g, 100000);
                    // The tax inside the price is gross × R / (100 + R), taken from the unrounded
                    // g. Starting from amountCents would round twice.
                    taxCents = referenceRound(g * R, 100000 * (100 + R));
                } else {
                    // Tax on top is rounded to the cent first and then added to the unrounded
                    // gross. For 15 × 16396.60 at 95.5 % and 13 %: the tax is 3053456.835, so
                    // 3053457 cents, and 23488129.5 + 3053457 rounds to 26541587 cents, or
                    // 265415.87.
                    taxCents = referenceRound(g * R, 10000000);
                    amountCents = referenceRound(g + taxCents * 100000, 100000);
                }
                const LineAmounts a =
                    lineTaxAndAmount(line.quantity, line.unitPrice, line.discount, line.rate, included, 2);
                // Money counts ten-thousandths, so one cent is 100 units.
                QCOMPARE(a.tax, Money::fromUnits(taxCents * 100));
                QCOMPARE(a.amount, Money::fromUnits(amountCents * 100));
                taxCentsSum[included] += taxCents;
                amountCentsSum[included] += amountCents;
            }
        }
        for (int included = 0; included < 2; ++included) {
            // Lines marked as rebate still count in the tax and the amount, which is why the
            // reference sums leave none of them out.
            const LinesTotals t =
                linesTotals(lines, included, 2, 2, 2, [](const MoneyTestLine &l) { return l.rebate; });
            QCOMPARE(t.tax, Money::fromUnits(taxCentsSum[included] * 100));
            QCOMPARE(t.amount, Money::fromUnits(amountCentsSum[included] * 100));
        }
    }

    // An amount as a double is the double nearest to its decimal, whatever
    // its size: checked against the C library's reading of the decimal
    // written out in full, over amounts of every magnitude up to the end of
    // the range (those next to 2^53 ten-thousandths among them).
    void toDoubleIsTheNearestDouble()
    {
        // Setting the environment variable tries other random amounts. The failure message prints
        // the seed so that the run can be repeated.
        const quint64 seed = qEnvironmentVariableIsSet("KELVO_MONEY_SEED")
                                 ? qEnvironmentVariable("KELVO_MONEY_SEED").toULongLong()
                                 : 20261216;
        QRandomGenerator rng(seed);
        // Writes the units as a decimal with four places using integers alone, so the reference
        // has no rounding of its own. The padding matters: 5 units must become 0.0005, not 0.5.
        const auto decimalOf = [](qint64 units) {
            const quint64 m = units < 0 ? quint64(-units) : quint64(units);
            return QByteArray(units < 0 ? "-" : "") + QByteArray::number(m / 10000) + '.' +
                   QByteArray::number(m % 10000).rightJustified(4, '0');
        };
        // Above 2^53 a double no longer holds every integer, so converting the units to double and
        // then dividing by 10000 can round twice and miss the nearest double. The cases at and
        // beside 2^53, of both signs, sit on that edge.
        QList<qint64> cases{0, 1, -1, 5, 9999, 10000, 123456789, (qint64(1) << 53) - 1, qint64(1) << 53,
                            (qint64(1) << 53) + 1, -(qint64(1) << 53) - 1, Money::kMaxUnits, -Money::kMaxUnits};
        for (int i = 0; i < 20000; ++i) {
            // Drawing the bit length first spreads the amounts over all magnitudes; plain 64-bit
            // numbers would nearly all be huge. The shift is at least 1, so the result fits a
            // signed number and is not negative.
            const int bits = rng.bounded(1, 64);
            qint64 u = qint64(rng.generate64() >> (64 - bits));
            if (u > Money::kMaxUnits)
                u = Money::kMaxUnits;
            if (rng.bounded(2))
                u = -u;
            cases << u;
        }
        for (const qint64 u : std::as_const(cases)) {
            const QByteArray text = decimalOf(u);
            const double expected = readDecimal(text);
            // The comparison is exact on purpose. QCOMPARE allows doubles a small relative
            // difference and would let a result one step off the nearest double pass.
            if (Money::fromUnits(u).toDouble() != expected)
                QFAIL(qPrintable(QStringLiteral("seed %1: %2 gave %3, the nearest double is %4")
                                     .arg(seed)
                                     .arg(QString::fromLatin1(text))
                                     .arg(Money::fromUnits(u).toDouble(), 0, 'g', 17)
                                     .arg(expected, 0, 'g', 17)));
        }
    }

    // An amount a unit (value / quantity) to `places`, for every size of
    // amount and whole or decimal quantity: the quotient rounded half away
    // from zero, worked here in integers, and as a double the nearest one
    // to that decimal.
    void perIsTheRoundedQuotient()
    {
        QRandomGenerator rng(20261217);
        for (int i = 0; i < 20000; ++i) {
            const int bits = rng.bounded(1, 50);
            qint64 units = qint64(rng.generate64() >> (64 - bits));
            if (rng.bounded(2))
                units = -units;
            // A quantity in hundredths, mostly whole.
            qint64 hundredths = qint64(rng.bounded(1, 2000000)) * (rng.bounded(4) ? 100 : 1);
            if (rng.bounded(5) == 0)
                hundredths = -hundredths;
            // Between 0 and 10 places, so both sides of the four places Money stores are covered.
            const int places = rng.bounded(0, 11);
            // units × 10^(places - 4) × 100 / hundredths, half away from zero.
            __int128 a = __int128(units < 0 ? -units : units) * 100;
            // 128 bits are needed because the numerator can pass 5e22: nearly 2^49 units × 100 ×
            // 10^6 at ten places.
            __int128 b = hundredths < 0 ? -hundredths : hundredths;
            // Scaling up either the numerator or the divisor keeps the division in integers; at
            // exactly four places neither loop runs. For 10 / 12 to ten places: 100000 × 100 ×
            // 10^6 / 1200 gives 8333333333, read as 0.8333333333.
            for (int k = 0; k < places - 4; ++k)
                a *= 10;
            for (int k = 0; k < 4 - places; ++k)
                b *= 10;
            __int128 q = a / b;
            // The remainder decides the rounding: twice the remainder reaching the divisor means a
            // half or more. Both numbers are magnitudes here, so adding one moves away from zero.
            if (2 * (a % b) >= b)
                ++q;
            // The sign is negative when exactly one operand is, and is dropped when the quotient
            // rounds to zero.
            const bool negative = (units < 0) != (hundredths < 0) && q != 0;
            // Padding to places + 1 digits guarantees a digit before the point: 25 at four places
            // becomes 00025 and then 0.0025.
            QByteArray digits = QByteArray::number(qulonglong(q)).rightJustified(places + 1, '0');
            if (places > 0)
                digits.insert(digits.size() - places, '.');
            const double expected = readDecimal((negative ? "-" : "") + digits);
            const std::optional<double> got = Money::fromUnits(units).per(hundredths / 100.0, places);
            // The empty result is tested first because reading it would be undefined. The values
            // must then match exactly, as in the nearest-double test.
            if (!got || *got != expected)
                QFAIL(qPrintable(QStringLiteral("%1 / %2 to %3 places gave %4, expected %5")
                                     .arg(Money::fromUnits(units).toString(4))
                                     .arg(hundredths / 100.0, 0, 'g', 17)
                                     .arg(places)
                                     .arg(got ? *got : qQNaN(), 0, 'g', 17)
                                     .arg(expected, 0, 'g', 17)));
        }
    }

    void totalsAreSumsOfRoundedLines()
    {
        // Three lines of 0.335 each: 0.34 × 3 = 1.02 (not 1.005 rounded).
        const QList<MoneyTestLine> lines{{1, 0.335, 100, 0, true}, {1, 0.335, 100, 0, false}, {1, 0.335, 100, 0, true}};
        const LinesTotals t = linesTotals(lines, false, 2, 2, 2, [](const MoneyTestLine &l) { return l.rebate; });
        QCOMPARE(t.amount, Money::parse(u"1.02"));
        // Two of the three lines are marked as rebate, 2 × 0.34, and their 0.68 is also contained
        // in the 1.02.
        QCOMPARE(t.rebate, Money::parse(u"0.68"));
        QCOMPARE(t.quantity, 3.0);
        // Quantities are summed exactly: 0.1 + 0.2 is 0.3 at any places.
        const QList<MoneyTestLine> small{{0.1, 1, 100, 0, false}, {0.2, 1, 100, 0, false}};
        QCOMPARE(linesTotals(small, false, 2, 4, 2, [](const MoneyTestLine &) { return false; }).quantity, 0.3);
    }

    // Units are ten-thousandths, so 1234.5 is 12345000. Rows marked invalid carry a units value of
    // 0 that is not looked at.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("units");
        QTest::newRow("decimal") << "1234.5" << true << qint64(12345000);
        QTest::newRow("negative, no leading digit") << "-.25" << true << qint64(-2500);
        QTest::newRow("plus sign") << "+7" << true << qint64(70000);
        QTest::newRow("exponent") << "1.5e3" << true << qint64(15000000);
        QTest::newRow("fifth place rounds away") << "0.00005" << true << qint64(1);
        QTest::newRow("fifth place rounds away, negative") << "-0.00005" << true << qint64(-1);
        // This is 0.49999 of a unit, so it rounds to zero; cutting the text to five places and
        // rounding up from there would be wrong.
        QTest::newRow("below half a unit") << "0.000049999" << true << qint64(0);
        QTest::newRow("largest") << "922337203685477.5807" << true << qint64(INT64_MAX);
        QTest::newRow("one unit beyond") << "922337203685477.5808" << false << qint64(0);
        QTest::newRow("far beyond") << "1e30" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("comma") << "1,5" << false << qint64(0);
        QTest::newRow("word") << "inf" << false << qint64(0);
        QTest::newRow("exponent without digits") << "1e" << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, units);
        const auto m = Money::parse(text);
        QCOMPARE(m.has_value(), valid);
        // The units are read only when a value is expected, since reading an empty optional is
        // undefined.
        if (valid)
            QCOMPARE(m->units(), units);
    }

    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("units");
        QTest::newRow("0.1") << 0.1 << true << qint64(1000);
        QTest::newRow("16396.6") << 16396.6 << true << qint64(163966000);
        // The double lies slightly below 2.675, yet the amount is exactly 26750 units: conversion
        // goes to the nearest ten-thousandth.
        QTest::newRow("2.675") << 2.675 << true << qint64(26750);
        QTest::newRow("five places") << 1.00005 << true << qint64(10001);
        QTest::newRow("-0.0") << -0.0 << true << qint64(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << qint64(0);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
        QTest::newRow("1e308") << 1e308 << false << qint64(0);
        QTest::newRow("-1e15") << -1e15 << false << qint64(0);
    }
    void fromDouble()
    {
        QFETCH(double, value);
        QFETCH(bool, valid);
        QFETCH(qint64, units);
        const auto m = Money::fromDouble(value);
        QCOMPARE(m.has_value(), valid);
        // Money::of has the same range as fromDouble but throws where that returns no value.
        if (valid)
            QCOMPARE(m->units(), units);
        else
            QVERIFY_THROWS_EXCEPTION(MoneyOutOfRange, Money::of(value));
    }

    void arithmetic()
    {
        const Money a = Money::of(0.1), b = Money::of(0.2);
        QCOMPARE((a + b).units(), qint64(3000));
        QCOMPARE(a + b, Money::of(0.3));
        QCOMPARE((a - b).toString(2), QStringLiteral("-0.10"));
        QCOMPARE((-a).units(), qint64(-1000));
        QVERIFY(a < b);
        QVERIFY(b >= a);
        QCOMPARE(Money::of(1234.5).toString(0), QStringLiteral("1235"));
        QCOMPARE(Money::of(-1234.5).toString(0), QStringLiteral("-1235"));
        // An amount that rounds to zero prints without a minus sign.
        QCOMPARE(Money::of(-0.004).toString(2), QStringLiteral("0.00"));
        QCOMPARE(Money::of(3.14159).toString(4), QStringLiteral("3.1416"));
        QCOMPARE(Money::of(2.675).rounded(2), Money::of(2.68));
        QCOMPARE(Money::of(16396.6).toDouble(), 16396.6);
        QCOMPARE(Money::sum({Money::of(0.1), Money::of(0.2), Money::of(-0.3)}), Money());
        // Ten times 0.1 is exactly 1.
        Money s;
        // The same loop in doubles ends at 0.9999999999999999.
        for (int i = 0; i < 10; ++i)
            s += a;
        QCOMPARE(s, Money::of(1));
    }

    void overflowIsDetected()
    {
        const Money top = Money::fromUnits(Money::kMaxUnits);
        QVERIFY_THROWS_EXCEPTION(MoneyOutOfRange, top + Money::fromUnits(1));
        // The range is symmetric: -top is a valid amount, and one unit below it is refused.
        QVERIFY_THROWS_EXCEPTION(MoneyOutOfRange, (-top) - Money::fromUnits(1));
        QVERIFY_THROWS_EXCEPTION(MoneyOutOfRange, Money::sum({top, top}));
        // Rounding can overflow too: 922337203685477.5807 would go up to 922337203685478, which is
        // past the largest amount.
        QVERIFY_THROWS_EXCEPTION(MoneyOutOfRange, top.rounded(0));
        QVERIFY_THROWS_EXCEPTION(MoneyOutOfRange, top.times(2, 2));
        // tryTimes reports overflow with an empty result, where times throws.
        QVERIFY(!top.tryTimes(1.5, 4));
        QVERIFY(!Money::of(1).tryTimes(std::numeric_limits<double>::infinity(), 2));
        QVERIFY(!Money::of(1).tryTimes(1e300, 2));
        // Parts that leave the range are fine when the total does not.
        QCOMPARE(Money::sum({top, top, -top}), top);
        QCOMPARE(top.times(1, 4), top);
        QVERIFY(Money::maxDouble() > 9.2e14);
    }

    void times_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("product");
        QTest::newRow("15 x 16396.60 at 95.5%") << 245949.0 << 0.955 << 2 << 234881.30;
        QTest::newRow("13%") << 1099218465.50 << 0.13 << 2 << 142898400.52;
        QTest::newRow("negative half") << -2.675 << 1.0 << 2 << -2.68;
        // The factor is a double close to a third, and the product is rounded once, to 33.3333.
        QTest::newRow("by a third, four places") << 100.0 << 1.0 / 3 << 4 << 33.3333;
        QTest::newRow("tiny factor") << 1.0 << 1e-200 << 2 << 0.0;
        QTest::newRow("whole") << 0.5 << 1.0 << 0 << 1.0;
    }
    void times()
    {
        QFETCH(double, amount);
        QFETCH(double, factor);
        QFETCH(int, places);
        QFETCH(double, product);
        QCOMPARE(Money::of(amount).times(factor, places).toDouble(), product);
    }

    void split_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<int>("places");
        QTest::addColumn<QList<double>>("shares");
        // Each share is first cut to whole cents, 33.33, and the cent left over goes to the first
        // of the equal remainders.
        QTest::newRow("thirds") << 100.0 << QList<double>{1, 1, 1} << 2 << QList<double>{33.34, 33.33, 33.33};
        // The exact shares are 1, 2.5 and 6.5. Cut down they make 9, and the missing 1 goes to the
        // earlier of the two tied remainders.
        QTest::newRow("largest remainder") << 10.0 << QList<double>{0.1, 0.25, 0.65} << 0
                                           << QList<double>{1, 3, 6};
        QTest::newRow("negative total") << -0.05 << QList<double>{1, 1} << 2 << QList<double>{-0.03, -0.02};
        QTest::newRow("zero weight") << 7.0 << QList<double>{0, 3, 4} << 2 << QList<double>{0, 3, 4};
        // In cents the exact shares are about 9997.47, 0.004 and 1.52. Cut down they make 9998 of
        // 9999, and the third has the largest remainder, so it gets 2 cents.
        QTest::newRow("weights by quantity and price") << 99.99 << QList<double>{3 * 16396.6, 2 * 0.01, 7.5} << 2
                                                       << QList<double>{99.97, 0.0, 0.02};
    }
    void split()
    {
        QFETCH(double, total);
        QFETCH(QList<double>, weights);
        QFETCH(int, places);
        QFETCH(QList<double>, shares);
        const auto s = Money::split(Money::of(total), weights, places);
        QVERIFY(s.has_value());
        QList<double> got;
        for (const Money &m : *s)
            got.append(m.toDouble());
        QCOMPARE(got, shares);
        QCOMPARE(Money::sum(*s), Money::of(total));
    }

    void splitAddsUpForRandomWeights()
    {
        QRandomGenerator rng(7);
        for (int round = 0; round < 50; ++round) {
            // The total is a whole number of cents, because split refuses a total finer than the
            // places asked for.
            const Money total = Money::fromUnits(qint64(rng.bounded(1, 100000000)) * 100);
            QList<double> weights;
            for (int i = 0, n = rng.bounded(1, 30); i < n; ++i)
                weights.append(rng.bounded(0, 100000) / 7.0);
            // The random weights may all be zero, which split refuses; this last one keeps the sum
            // positive.
            weights.append(1);
            const auto s = Money::split(total, weights, 2);
            QVERIFY(s.has_value());
            QCOMPARE(Money::sum(*s), total);
            // Rounding to cents must change nothing, so no share hides a fraction that only
            // cancels out in the sum.
            for (const Money &m : *s)
                QCOMPARE(m.rounded(2), m);
        }
    }

    // A share of an amount (value × part / whole) and an amount a unit
    // (value / quantity), exactly, rounded half away from zero: the cases
    // next to a half, and none for a zero or infinite divisor.
    void shareAndPer_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("part");
        QTest::addColumn<double>("whole");
        QTest::addColumn<QString>("share");  // to four places; empty: none
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("per");    // amount / whole to `places`
        QTest::newRow("a twelfth") << "10" << 1.0 << 12.0 << "0.8333" << 10 << "0.8333333333";
        QTest::newRow("a half up") << "0.0003" << 1.0 << 2.0 << "0.0002" << 4 << "0.0002";
        QTest::newRow("a half away, negative") << "-0.0003" << 1.0 << 2.0 << "-0.0002" << 4 << "-0.0002";
        // The share is 1.0001 × 3 / 6 = 0.50005, a half at the fifth place, so it becomes 0.5001.
        // The amount a unit is 0.16668…, or 0.17 to two places.
        QTest::newRow("a third of a tenth") << "1.0001" << 3.0 << 6.0 << "0.5001" << 2 << "0.17";
        QTest::newRow("decimal quantities") << "100" << 0.1 << 0.3 << "33.3333" << 6 << "333.333333";
        QTest::newRow("just above ten million, a half cent") << "10000000.005" << 1.0 << 1.0 << "10000000.0050" << 2
                                                             << "10000000.01";
        // The part may exceed the whole; the share is then larger than the amount itself.
        QTest::newRow("beyond the stock") << "10" << 3.0 << 2.0 << "15.0000" << 4 << "5.0000";
        QTest::newRow("no quantity") << "10" << 1.0 << 0.0 << "" << 4 << "";
        QTest::newRow("an infinite quantity") << "10" << 1.0 << std::numeric_limits<double>::infinity() << "" << 4
                                              << "";
    }
    void shareAndPer()
    {
        QFETCH(QString, amount);
        QFETCH(double, part);
        QFETCH(double, whole);
        QFETCH(QString, share);
        QFETCH(int, places);
        QFETCH(QString, per);
        // The amount is read without a check, so each row must hold a text that Money::parse
        // accepts.
        const Money m = *Money::parse(amount);
        const auto s = m.tryShare(part, whole, 4);
        QCOMPARE(s ? s->toString(4) : QString(), share);
        const auto p = m.per(whole, places);
        QCOMPARE(p ? QString::number(*p, 'f', places) : QString(), per);
    }

    // Half-cent amounts just above ten million divided by 1 to the cent
    // round half away from zero, as the decimal numbers do: integers of
    // ten-thousandths are the reference.
    void perRoundsTheDecimalNumber()
    {
        for (qint64 k = 0; k < 20000; ++k) {
            const qint64 units = 100000000000LL + k * 100 + 50;  // 10,000,000.0050 + k cents
            const std::optional<double> p = Money::fromUnits(units).per(1, 2);
            QVERIFY(p);
            // Each amount ends in half a cent, 50 units, so rounding away from zero adds exactly
            // 50: 10000000.0050 becomes 10000000.01. Most half cents have no exact double, so
            // dividing in doubles could fall on the wrong side.
            QCOMPARE(Money::of(*p).units(), units + 50);
            // The negated amount goes through tryShare with part and whole both 1, which checks
            // the same rounding there and on the negative side.
            const std::optional<Money> s = Money::fromUnits(-units).tryShare(1, 1, 2);
            QVERIFY(s);
            QCOMPARE(s->units(), -(units + 50));
        }
    }

    void splitRefuses_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("weights");
        QTest::newRow("no weights") << 1.0 << QList<double>{};
        QTest::newRow("all zero") << 1.0 << QList<double>{0, 0};
        // The weights add up to a positive 1, but a single negative weight is enough for a
        // refusal.
        QTest::newRow("negative weight") << 1.0 << QList<double>{2, -1};
        QTest::newRow("infinite weight") << 1.0 << QList<double>{std::numeric_limits<double>::infinity()};
        // Shares in whole cents could not add up to 1.001, so there is no result rather than a
        // rounded total.
        QTest::newRow("total finer than the places") << 1.001 << QList<double>{1, 1};
    }
    void splitRefuses()
    {
        QFETCH(double, total);
        QFETCH(QList<double>, weights);
        QVERIFY(!Money::split(Money::of(total), weights, 2));
    }
};

KELVO_TEST_GUILESS_MAIN(TestMoney)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_money.moc"
