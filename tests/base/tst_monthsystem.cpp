// The monthly average's system solved exactly: generated months of three to
// six warehouses that send each other goods, with quantities of up to ten
// decimals and values up to the range of money, against a recompute written
// here (Cramer's rule, every determinant summed over the permutations, in
// whole numbers), to the last place of every amount and unit cost; the
// decimal a stored quantity stands for; and fixed months.
#include "base/monthsystem.h"

#include <QtTest>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

double readDecimal(const std::string &text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

mpz_class powerOfTen(int n)
{
    mpz_class p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n / d to a whole number, half away from zero: |n| / d rounded by adding
// half of d before the floor, the sign put back.
mpz_class referenceRound(const mpq_class &x)
{
    const mpz_class n = abs(x.get_num());
    const mpz_class d = x.get_den();
    const mpz_class q = (2 * n + d) / (2 * d);  // both positive: / is the floor
    return sgn(x) < 0 ? mpz_class(-q) : q;
}

// A decimal quantity: its text, what it is exactly, and the double it is
// stored as.
struct Quantity {
    std::string text;
    mpq_class exact;
    double stored = 0;
};

Quantity quantityOf(const std::string &digits, int places)
{
    // digits: the number's digits, the last `places` of them decimals.
    std::string d = digits;
    while (int(d.size()) <= places)
        d.insert(d.begin(), '0');
    Quantity q;
    q.text = places > 0 ? d.substr(0, d.size() - size_t(places)) + "." + d.substr(d.size() - size_t(places)) : d;
    q.exact = mpq_class(mpz_class(d, 10), powerOfTen(places));
    q.exact.canonicalize();
    q.stored = readDecimal(q.text);
    return q;
}

// A generated month: each side's start and receipts from outside, the
// transfers between sides, and what each side issues.
struct Month {
    struct Receipt {
        int side = 0;
        Quantity qty;
        Money value;
    };
    struct Transfer {
        int from = 0, to = 0;
        Quantity qty;
    };
    struct Issue {
        int side = 0;
        Quantity qty;
    };
    int sides = 0;
    std::vector<Receipt> receipts;  // a start is a receipt too
    std::vector<Transfer> transfers;
    std::vector<Issue> issues;

    QString text() const
    {
        QStringList parts{QStringLiteral("%1 sides").arg(sides)};
        for (const Receipt &r : receipts)
            parts << QStringLiteral("W%1 in %2 for %3 units")
                         .arg(r.side)
                         .arg(QString::fromStdString(r.qty.text))
                         .arg(r.value.units());
        for (const Transfer &t : transfers)
            parts << QStringLiteral("W%1 -> W%2 %3").arg(t.from).arg(t.to).arg(QString::fromStdString(t.qty.text));
        for (const Issue &i : issues)
            parts << QStringLiteral("W%1 out %2").arg(i.side).arg(QString::fromStdString(i.qty.text));
        return parts.join(QStringLiteral("; "));
    }
};

class Generator {
public:
    explicit Generator(quint32 seed) : m_rng(seed) {}

    int below(int n) { return int(m_rng() % quint32(n)); }

    // Up to fifteen significant digits (so that the double reads back as
    // the same decimal), up to ten of them decimals.
    Quantity quantity()
    {
        // Now and then a small whole quantity, so that averages and amounts
        // fall on halves of the last place.
        if (below(4) == 0)
            return quantityOf(std::to_string(std::array{1, 2, 4, 5, 8, 10, 20, 25}[size_t(below(8))]), 0);
        const int places = below(11);
        const int whole = below(std::min(9, 15 - places) + 1);
        std::string digits;
        for (int i = 0; i < whole + places; ++i)
            digits += char('0' + below(10));
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; }))
            digits = "1";
        return quantityOf(digits, places);
    }

    // Anything from a ten-thousandth to a sixteenth of the range of money
    // (a side's start and receipts then add up within it), now and then
    // below zero (a return, a cost adjustment).
    Money value()
    {
        const int digits = 1 + below(18);
        std::uint64_t v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 10 + std::uint64_t(below(10));
        v %= std::uint64_t(Money::kMaxUnits / 16);
        const std::int64_t units = std::int64_t(v);
        return Money::fromUnits(below(10) == 0 ? -units : units);
    }

    Month month()
    {
        Month m;
        m.sides = 3 + below(4);
        // Now and then a side with nothing from outside: it averages what it
        // receives from the others (two such sides that only trade with each
        // other have no single answer).
        for (int s = 0; s < m.sides; ++s) {
            const int receipts = below(8) == 0 ? 0 : 1 + below(3);
            for (int r = 0; r < receipts; ++r)
                m.receipts.push_back({s, quantity(), value()});
        }
        const int transfers = 1 + below(2 * m.sides);
        for (int t = 0; t < transfers; ++t) {
            const int from = below(m.sides);
            const int to = (from + 1 + below(m.sides - 1)) % m.sides;
            m.transfers.push_back({from, to, quantity()});
        }
        // Issues, some of them half of a whole receipt (a half of the
        // last place where the average is the receipt's).
        const int issues = below(2 * m.sides);
        for (int i = 0; i < issues; ++i) {
            const int side = below(m.sides);
            Quantity q = quantity();
            for (const Month::Receipt &r : m.receipts)
                if (r.side == side && r.qty.exact.get_den() == 1 && r.qty.exact.get_num() % 2 == 0 && below(2) == 0)
                    q = quantityOf(mpz_class(r.qty.exact.get_num() / 2).get_str(), 0);
            m.issues.push_back({side, q});
        }
        return m;
    }

private:
    std::mt19937 m_rng;
};

// The system as the costing builds it, from what is stored: quantities as
// doubles, values as money.
MonthSystem systemOf(const Month &m)
{
    MonthSystem s(size_t(m.sides));
    for (const Month::Receipt &r : m.receipts) {
        s.addQuantity(size_t(r.side), exactQuantity(r.qty.stored));
        s.addValue(size_t(r.side), r.value);
    }
    for (const Month::Transfer &t : m.transfers) {
        s.addQuantity(size_t(t.to), exactQuantity(t.qty.stored));
        s.addReceived(size_t(t.to), size_t(t.from), exactQuantity(t.qty.stored));
    }
    return s;
}

// The determinant as the sum over every permutation of the signed products.
mpz_class determinant(const std::vector<std::vector<mpz_class>> &a)
{
    const size_t n = a.size();
    std::vector<size_t> p(n);
    std::iota(p.begin(), p.end(), size_t(0));
    mpz_class sum = 0;
    do {
        int inversions = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                inversions += p[i] > p[j] ? 1 : 0;
        mpz_class product = 1;
        for (size_t i = 0; i < n && product != 0; ++i)
            product *= a[i][p[i]];
        sum += inversions % 2 ? mpz_class(-product) : product;
    } while (std::next_permutation(p.begin(), p.end()));
    return sum;
}

// The averages by Cramer's rule, from the month's exact decimals: every
// row times 10^10 is whole (quantities have at most ten decimals), which
// changes no quotient of determinants. None without a single answer.
std::optional<std::vector<mpq_class>> referenceAverages(const Month &m)
{
    const size_t n = size_t(m.sides);
    const mpz_class scale = powerOfTen(kQuantityPlaces);
    const auto whole = [&](const mpq_class &q) { return mpz_class(q.get_num() * (scale / q.get_den())); };
    std::vector<std::vector<mpz_class>> a(n, std::vector<mpz_class>(n, 0));
    std::vector<mpz_class> b(n, 0);
    for (const Month::Receipt &r : m.receipts) {
        a[size_t(r.side)][size_t(r.side)] += whole(r.qty.exact);
        b[size_t(r.side)] += mpz_class(static_cast<long>(r.value.units())) * scale;
    }
    for (const Month::Transfer &t : m.transfers) {
        a[size_t(t.to)][size_t(t.to)] += whole(t.qty.exact);
        a[size_t(t.to)][size_t(t.from)] -= whole(t.qty.exact);
    }
    const mpz_class det = determinant(a);
    if (det == 0)
        return std::nullopt;
    std::vector<mpq_class> x(n);
    for (size_t c = 0; c < n; ++c) {
        std::vector<std::vector<mpz_class>> ac = a;
        for (size_t r = 0; r < n; ++r)
            ac[r][c] = b[r];
        x[c] = mpq_class(determinant(ac), det);
        x[c].canonicalize();
    }
    return x;
}

// A unit cost of `places` decimals as the reference writes it out.
double referenceUnitCost(const mpq_class &average, int places)
{
    const mpz_class u = referenceRound(average * mpq_class(powerOfTen(places), powerOfTen(Money::kPlaces)));
    const std::string digits = mpz_class(abs(u)).get_str();
    const Quantity q = quantityOf(digits, places);
    return sgn(u) < 0 ? -q.stored : q.stored;
}

// What is wrong with the month's solve, or nothing.
QString whatIsWrong(const Month &m)
{
    MonthSystem s = systemOf(m);
    const bool solved = s.solve();
    const std::optional<std::vector<mpq_class>> x = referenceAverages(m);
    if (solved != x.has_value())
        return solved ? QStringLiteral("solved a system with no single answer")
                      : QStringLiteral("found no single answer where there is one");
    if (!x)
        return {};
    // Every amount of a side: its issues, what it sends, its end.
    std::vector<std::vector<mpq_class>> amounts(size_t(m.sides));
    std::vector<mpq_class> ends(size_t(m.sides));
    for (const Month::Receipt &r : m.receipts)
        ends[size_t(r.side)] += r.qty.exact;
    for (const Month::Transfer &t : m.transfers) {
        amounts[size_t(t.from)].push_back(t.qty.exact);
        ends[size_t(t.to)] += t.qty.exact;
        ends[size_t(t.from)] -= t.qty.exact;
    }
    for (const Month::Issue &i : m.issues) {
        amounts[size_t(i.side)].push_back(i.qty.exact);
        ends[size_t(i.side)] -= i.qty.exact;
    }
    for (int i = 0; i < m.sides; ++i) {
        const mpq_class &a = (*x)[size_t(i)];
        if (s.average(size_t(i)) != a)
            return QStringLiteral("W%1 averages %2, not %3")
                .arg(i)
                .arg(QString::fromStdString(s.average(size_t(i)).get_str()), QString::fromStdString(a.get_str()));
        amounts[size_t(i)].push_back(ends[size_t(i)]);
        for (const mpq_class &q : amounts[size_t(i)]) {
            const mpq_class exact = q * a;
            const mpz_class r = referenceRound(exact);
            const bool fits = abs(r) < mpz_class(static_cast<long>(Money::kMaxUnits));
            const std::optional<MonthAmount> got = monthAmount(s.average(size_t(i)), q);
            if (got.has_value() != fits)
                return QStringLiteral("W%1: %2 × its average %3").arg(i).arg(
                    QString::fromStdString(q.get_str()), fits ? "refused within the range" : "taken beyond the range");
            if (!fits)
                continue;
            if (mpz_class(static_cast<long>(got->amount.units())) != r || got->cut != exact - mpq_class(r))
                return QStringLiteral("W%1: %2 × its average is %3 units, cut %4; exactly %5")
                    .arg(i)
                    .arg(QString::fromStdString(q.get_str()))
                    .arg(got->amount.units())
                    .arg(QString::fromStdString(got->cut.get_str()), QString::fromStdString(exact.get_str()));
        }
        for (int places : {0, 2, 4, 6}) {
            const double unit = monthUnitCost(s.average(size_t(i)), places);
            if (unit != referenceUnitCost(a, places))
                return QStringLiteral("W%1: unit cost %2 at %3 places, not %4")
                    .arg(i)
                    .arg(unit, 0, 'g', 17)
                    .arg(places)
                    .arg(referenceUnitCost(a, places), 0, 'g', 17);
        }
    }
    return {};
}

// The month with one part less, where one is left to take away (k counts
// sides beyond three, receipts, transfers, then issues). A side goes with
// everything that names it.
std::optional<Month> without(const Month &m, size_t k)
{
    Month fewer = m;
    const size_t spare = size_t(std::max(m.sides - 3, 0));
    if (k < spare) {
        const int side = m.sides - 1 - int(k);
        const auto renumber = [side](int &s) { s -= s > side ? 1 : 0; };
        std::erase_if(fewer.receipts, [side](const Month::Receipt &r) { return r.side == side; });
        std::erase_if(fewer.transfers, [side](const Month::Transfer &t) { return t.from == side || t.to == side; });
        std::erase_if(fewer.issues, [side](const Month::Issue &i) { return i.side == side; });
        for (Month::Receipt &r : fewer.receipts)
            renumber(r.side);
        for (Month::Transfer &t : fewer.transfers) {
            renumber(t.from);
            renumber(t.to);
        }
        for (Month::Issue &i : fewer.issues)
            renumber(i.side);
        --fewer.sides;
        return fewer;
    }
    k -= spare;
    if (k < fewer.receipts.size()) {
        fewer.receipts.erase(fewer.receipts.begin() + qsizetype(k));
        return fewer;
    }
    k -= fewer.receipts.size();
    if (k < fewer.transfers.size()) {
        fewer.transfers.erase(fewer.transfers.begin() + qsizetype(k));
        return fewer;
    }
    k -= fewer.transfers.size();
    if (k < fewer.issues.size()) {
        fewer.issues.erase(fewer.issues.begin() + qsizetype(k));
        return fewer;
    }
    return std::nullopt;
}

class TestMonthSystem : public QObject {
    Q_OBJECT

private slots:
    // A stored quantity is the decimal it was written as: its shortest
    // decimal text to ten places, half away from zero; a sum of doubles a
    // binary hair off its decimal comes back to it.
    void quantityIsItsDecimal_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("exactly");
        QTest::newRow("whole") << 7.0 << "7";
        QTest::newRow("below zero") << -12.5 << "-25/2";
        QTest::newRow("a tenth") << 0.1 << "1/10";
        QTest::newRow("seven decimals") << 3.1234567 << "31234567/10000000";
        QTest::newRow("ten decimals") << 12345.0123456789 << "123450123456789/10000000000";
        QTest::newRow("the last place") << 1e-10 << "1/10000000000";
        QTest::newRow("half of the last place") << 5e-11 << "1/10000000000";
        QTest::newRow("half below zero") << -5e-11 << "-1/10000000000";
        QTest::newRow("less than half") << 4e-11 << "0";
        QTest::newRow("a sum a hair off") << 0.1 + 0.2 << "3/10";
        QTest::newRow("large and whole") << 123456789012345.0 << "123456789012345";
        QTest::newRow("beyond 64 bits") << 1e20 << "100000000000000000000";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void quantityIsItsDecimal()
    {
        QFETCH(double, stored);
        QFETCH(QString, exactly);
        QCOMPARE(QString::fromStdString(exactQuantity(stored).get_str()), exactly);
    }

    // Every decimal of up to fifteen digits, ten of them after the point,
    // comes back exactly from its double; below 10,000 also from the
    // doubles a step either side of it (what a sum of quantities leaves),
    // a step there being far below the last place.
    void generatedQuantitiesAreTheirDecimals()
    {
        Generator g(20261216);
        for (int i = 0; i < 20000; ++i) {
            const Quantity q = g.quantity();
            QList<double> stored{q.stored};
            if (q.stored < 1e4)
                stored << std::nextafter(q.stored, 0.0) << std::nextafter(q.stored, 1e300);
            for (double d : stored)
                if (exactQuantity(d) != q.exact || exactQuantity(-d) != -q.exact)
                    QFAIL(qPrintable(QStringLiteral("%1 (stored as %2) read as %3")
                                         .arg(QString::fromStdString(q.text))
                                         .arg(d, 0, 'g', 17)
                                         .arg(QString::fromStdString(exactQuantity(d).get_str()))));
        }
    }

    // Rounding to a whole number goes half away from zero, on both sides of
    // zero and beyond any fixed width.
    void roundsHalfAwayFromZero_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("a half") << "1/2" << "1";
        QTest::newRow("minus a half") << "-1/2" << "-1";
        QTest::newRow("two and a half") << "5/2" << "3";
        QTest::newRow("minus two and a half") << "-5/2" << "-3";
        QTest::newRow("below a half") << "7/3" << "2";
        QTest::newRow("minus, below a half") << "-7/3" << "-2";
        QTest::newRow("above a half") << "8/3" << "3";
        QTest::newRow("a hair below a half") << "49999999999999999999999999999/100000000000000000000000000000" << "0";
        QTest::newRow("wide, on a half") << "1000000000000000000000000000001/2" << "500000000000000000000000000001";
        QTest::newRow("zero") << "0" << "0";
    }
    void roundsHalfAwayFromZero()
    {
        QFETCH(QString, x);
        QFETCH(QString, rounded);
        mpq_class v(x.toStdString(), 10);
        v.canonicalize();
        QCOMPARE(QString::fromStdString(roundedHalfAway(v).get_str()), rounded);
    }

    // Two warehouses that send each other goods, one quantity not whole at
    // a millionth: 5.1234567 a1 = v1 + 2 a2 and 8 a2 = v2 + a1. With the
    // values 100,000 times as large the averages are 261,621.28412877...
    // and 170,202.66051609...: the piece sent at a1 costs 261,621.2841
    // and the two sent at a2 340,405.3210, not a ten-thousandth more.
    void coupledMonthToTheLastPlace_data()
    {
        QTest::addColumn<qint64>("factor");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("unit1");
        QTest::addColumn<QString>("unit2");
        QTest::newRow("as bought") << qint64(1) << "2.6162" << "3.4041" << "2.62" << "1.70";
        QTest::newRow("100,000 times the values") << qint64(100000) << "261621.2841" << "340405.3210" << "261621.28"
                                                  << "170202.66";
    }
    void coupledMonthToTheLastPlace()
    {
        QFETCH(qint64, factor);
        QFETCH(QString, one);
        QFETCH(QString, two);
        QFETCH(QString, unit1);
        QFETCH(QString, unit2);
        MonthSystem s(2);
        s.addQuantity(0, exactQuantity(3.1234567));
        s.addValue(0, Money::fromUnits(10 * 10000 * factor));
        s.addQuantity(1, exactQuantity(7));
        s.addValue(1, Money::fromUnits(11 * 10000 * factor));
        s.addQuantity(1, exactQuantity(1));
        s.addReceived(1, 0, exactQuantity(1));
        s.addQuantity(0, exactQuantity(2));
        s.addReceived(0, 1, exactQuantity(2));
        QVERIFY(s.solve());
        QVERIFY(s.average(0) == mpq_class(mpz_class(1275000000000L) * static_cast<long>(factor), 48734567));
        QCOMPARE(monthAmount(s.average(0), exactQuantity(1))->amount.toString(4), one);
        QCOMPARE(monthAmount(s.average(1), exactQuantity(2))->amount.toString(4), two);
        QCOMPARE(QString::number(monthUnitCost(s.average(0), 2), 'f', 2), unit1);
        QCOMPARE(QString::number(monthUnitCost(s.average(1), 2), 'f', 2), unit2);
        // What the rounding cut: the exact amount less the rounded one.
        const MonthAmount a = *monthAmount(s.average(0), exactQuantity(1));
        QVERIFY(a.cut == s.average(0) - mpq_class(mpz_class(static_cast<long>(a.amount.units()))));
    }

    // Two warehouses that only send each other goods have no single
    // average; an amount at the end of the range of money is refused.
    void noSingleAnswerAndTheRange()
    {
        MonthSystem ring(2);
        ring.addQuantity(0, 3);
        ring.addReceived(0, 1, 3);
        ring.addQuantity(1, 3);
        ring.addReceived(1, 0, 3);
        QVERIFY(!ring.solve());
        MonthSystem one(1);
        one.addQuantity(0, 1);
        one.addValue(0, Money::fromUnits(Money::kMaxUnits - 1));
        QVERIFY(one.solve());
        QCOMPARE(monthAmount(one.average(0), 1)->amount.units(), Money::kMaxUnits - 1);
        QVERIFY(!monthAmount(one.average(0), 2).has_value());
        QVERIFY(!monthAmount(one.average(0), -2).has_value());
    }

    // A side tied to another takes its average, and what it sends enters
    // its receivers' equations at it, in one solve. Goods that go round
    // back to their sender are its own: side 0 buys 0.02 for 6.78 and
    // takes 4 back from side 1, tied to it, so 4.02 a = 6.78 + 4 a, a =
    // 339. Along a chain (side 2 tied to side 1, tied to side 0) into
    // another side: side 3 holds 1 at 10 and takes 2 from side 2, (10 + 2
    // × 25) / 3 = 20. A side that weighs only what its tied side sends
    // back and has a value of its own has no answer.
    void tiedSides()
    {
        MonthSystem round(2);
        round.addQuantity(0, exactQuantity(0.02));
        round.addValue(0, Money::of(6.78));
        round.addQuantity(0, exactQuantity(4));
        round.addReceived(0, 1, exactQuantity(4));
        round.tie(1, 0);
        QVERIFY(round.solve());
        QVERIFY(round.average(0) == 3390000);
        QVERIFY(round.average(1) == 3390000);
        MonthSystem chain(4);
        chain.addQuantity(0, 4);
        chain.addValue(0, Money::of(100));
        chain.tie(1, 0);
        chain.tie(2, 1);
        chain.addQuantity(3, 1);
        chain.addValue(3, Money::of(10));
        chain.addQuantity(3, 2);
        chain.addReceived(3, 2, 2);
        QVERIFY(chain.solve());
        QVERIFY(chain.average(2) == 250000);
        QVERIFY(chain.average(3) == 200000);
        MonthSystem none(2);
        none.addQuantity(0, 3);
        none.addReceived(0, 1, 3);
        none.addValue(0, Money::of(5));
        none.tie(1, 0);
        QVERIFY(!none.solve());
    }

    // An amount of a stored quantity (what the costing takes, a whole
    // quantity and an average whose parts fit 63 bits without GMP) is the
    // exact product rounded once, half away from zero, with what rounding
    // cut, whatever the sizes: generated averages from a ten-thousandth to
    // beyond 64 bits and quantities whole (to 2^63 and beyond), decimal,
    // zero and below zero, against the exact product here; the amount
    // alone the same. A failure names its seed and case.
    void storedQuantityAmounts()
    {
        const int count = qEnvironmentVariableIntValue("KELVO_MONTH_SYSTEMS") > 0
                              ? 20 * qEnvironmentVariableIntValue("KELVO_MONTH_SYSTEMS")
                              : 20000;
        std::mt19937_64 rng(20261216);
        const auto bits = [&](int n) {
            return n <= 0 ? std::uint64_t(0) : n >= 64 ? rng() : rng() & ((std::uint64_t(1) << n) - 1);
        };
        Generator g(777);
        for (int i = 0; i < count; ++i) {
            // The average: a fraction of parts up to 63 bits, now and then wider.
            mpz_class num = mpz_class(static_cast<unsigned long>(bits(1 + int(rng() % 63))));
            mpz_class den = mpz_class(static_cast<unsigned long>(bits(1 + int(rng() % 63)))) + 1;
            if (rng() % 8 == 0)
                num = num * mpz_class(static_cast<unsigned long>(bits(40))) + 1;
            if (rng() % 2)
                num = -num;
            mpq_class average(num, den);
            average.canonicalize();
            // The quantity, and exactly what it stands for.
            double stored = 0;
            mpq_class exact;
            switch (rng() % 5) {
            case 0: {
                const Quantity q = g.quantity();
                stored = q.stored;
                exact = q.exact;
                break;
            }
            case 1:
                stored = 0;
                break;
            default:
                // Whole: up to 2^63 and beyond (a double is a whole number
                // there), the large ones read at their shortest decimal as
                // every stored quantity is (quantityIsItsDecimal).
                stored = std::ldexp(double(bits(53)), int(rng() % 14));
                if (rng() % 3 == 0)
                    stored = double(bits(1 + int(rng() % 20)));
                exact = stored < 9.0e18 ? mpq_class(stored) : exactQuantity(stored);
                break;
            }
            if (rng() % 2) {
                stored = -stored;
                exact = -exact;
            }
            const mpq_class product = average * exact;
            const mpz_class r = referenceRound(product);
            const bool fits = abs(r) < mpz_class(static_cast<long>(Money::kMaxUnits));
            const std::optional<MonthAmount> got = monthAmountOf(average, stored);
            const std::optional<Money> alone = monthMoneyOf(average, stored);
            const QString what = QStringLiteral("case %1: %2 × %3")
                                     .arg(i)
                                     .arg(stored, 0, 'g', 17)
                                     .arg(QString::fromStdString(average.get_str()));
            if (got.has_value() != fits || alone.has_value() != fits)
                QFAIL(qPrintable(what + (fits ? " refused within the range" : " taken beyond the range")));
            if (!fits)
                continue;
            if (mpz_class(static_cast<long>(got->amount.units())) != r || got->cut != product - mpq_class(r) ||
                alone->units() != got->amount.units())
                QFAIL(qPrintable(what + QStringLiteral(" is %1 units (alone %2), cut %3; exactly %4")
                                            .arg(got->amount.units())
                                            .arg(alone->units())
                                            .arg(QString::fromStdString(got->cut.get_str()),
                                                 QString::fromStdString(product.get_str()))));
        }
    }

    // Rationals compare as GMP compares them, within 63 bits and beyond,
    // on both sides of zero and equal ones.
    void rationalsCompareExactly()
    {
        std::mt19937_64 rng(99);
        const auto part = [&](bool positive) {
            const int bits = 1 + int(rng() % 70);
            mpz_class v = 0;
            for (int b = 0; b < bits; b += 32)
                v = v * (mpz_class(1) << 32) + mpz_class(static_cast<unsigned long>(rng() & 0xffffffffu));
            v >>= std::max(0, ((bits + 31) / 32) * 32 - bits);
            if (positive)
                v += 1;
            else if (rng() % 2)
                v = -v;
            return v;
        };
        for (int i = 0; i < 20000; ++i) {
            mpq_class x(part(false), part(true)), y(part(false), part(true));
            x.canonicalize();
            y.canonicalize();
            if (rng() % 8 == 0)
                y = x;
            const int c = cmp(x, y), got = compareRationals(x, y);
            if ((got > 0) - (got < 0) != (c > 0) - (c < 0))
                QFAIL(qPrintable(QStringLiteral("case %1: %2 against %3 gives %4")
                                     .arg(i)
                                     .arg(QString::fromStdString(x.get_str()), QString::fromStdString(y.get_str()))
                                     .arg(got)));
        }
    }

    // Quantities added at once are their exact sum: whole ones beyond 64
    // bits together, decimals, both signs.
    void quantitiesAddUpExactly()
    {
        std::mt19937_64 rng(4711);
        Generator g(4712);
        for (int i = 0; i < 2000; ++i) {
            std::vector<double> qs;
            mpq_class sum;
            const int n = 1 + int(rng() % 6);
            for (int k = 0; k < n; ++k) {
                double q = 0;
                mpq_class e;
                if (rng() % 2) {
                    const Quantity d = g.quantity();
                    q = d.stored;
                    e = d.exact;
                } else {
                    q = std::ldexp(double(rng() >> 11), int(rng() % 10));  // whole, to 2^62
                    e = mpq_class(q);
                }
                if (rng() % 3 == 0) {
                    q = -q;
                    e = -e;
                }
                qs.push_back(q);
                sum += e;
            }
            MonthSystem s(1);
            s.addQuantities(0, qs);
            s.addValue(0, Money::fromUnits(123456789));
            if (sgn(sum) == 0) {
                QVERIFY(!s.solve());
                continue;
            }
            QVERIFY(s.solve());
            if (s.average(0) != mpq_class(123456789) / sum)
                QFAIL(qPrintable(QStringLiteral("case %1: the sum of %2 quantities is not %3")
                                     .arg(i)
                                     .arg(n)
                                     .arg(QString::fromStdString(sum.get_str()))));
        }
    }

    // A running quantity at ten decimals, step by step, is the decimal sum
    // of the stored quantities it adds, and is nothing only where that sum
    // is: generated runs of quantities of up to ten decimals (the smallest,
    // a few of it, whole pieces with a few of it, any of ten places up to
    // 10,000 pieces), both signs, against their sum counted in whole
    // ten-thousand-millionths. A failure prints its seed and the run.
    void runningQuantitiesAtTenPlaces()
    {
        const int count = qEnvironmentVariableIntValue("KELVO_MONTH_SYSTEMS") > 0
                              ? 20 * qEnvironmentVariableIntValue("KELVO_MONTH_SYSTEMS")
                              : 20000;
        for (int i = 0; i < count; ++i) {
            const quint64 seed = 8101u + quint64(i);
            std::mt19937_64 rng(seed);
            const auto pick = [&rng](std::int64_t lo, std::int64_t hi) {
                return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
            };
            constexpr std::int64_t kPiece = 10000000000;  // ten-thousand-millionths a piece
            std::int64_t sum = 0;
            double running = 0;
            QStringList run;
            const int n = int(pick(1, 12));
            for (int k = 0; k < n; ++k) {
                const int shape = int(pick(0, 3));
                std::int64_t units = shape == 0   ? pick(1, 3)
                                     : shape == 1 ? pick(1, 9) * kPiece + pick(1, 3)
                                     : shape == 2 ? pick(1, 99) * kPiece / 100
                                                  : pick(1, 10000 * kPiece);
                // Now and then what takes the sum back to nothing or to a
                // few of the smallest either way.
                if (k > 0 && pick(0, 2) == 0)
                    units = -sum + pick(-2, 2);
                else if (pick(0, 1) == 0)
                    units = -units;
                if (units == 0)
                    units = 1;
                const double stored = double(units) / double(kPiece);  // the double nearest the decimal
                sum += units;
                running = quantityAtTenPlaces(running + stored);
                run << QString::number(stored, 'g', 17);
                const double want = double(sum) / double(kPiece);
                const int sign = (sum > 0) - (sum < 0);
                if (running != want || quantitySign(running) != sign || quantityIsNothing(running) != (sum == 0) ||
                    (std::fabs(running) < kNothingBelow) != (sum == 0))
                    QFAIL(qPrintable(QStringLiteral("seed %1: after %2 the running quantity is %3, the sum %4")
                                         .arg(seed)
                                         .arg(run.join(QStringLiteral(" + ")))
                                         .arg(running, 0, 'g', 17)
                                         .arg(want, 0, 'g', 17)));
            }
        }
        // "Nothing" is what the quantity at ten decimals makes 0, around the
        // half of the smallest quantity too.
        std::mt19937_64 rng(8100);
        for (int i = 0; i < 100000; ++i) {
            const double q = std::ldexp(double(rng() >> 11), -53) * 2e-10 * ((rng() & 1) ? 1 : -1);
            for (const double v : {q, std::nextafter(5e-11, 0.0), 5e-11, std::nextafter(5e-11, 1.0), -5e-11, 1 + q})
                if (quantityIsNothing(v) != (quantityAtTenPlaces(v) == 0) ||
                    quantitySign(v) != (quantityAtTenPlaces(v) > 0) - (quantityAtTenPlaces(v) < 0))
                    QFAIL(qPrintable(QStringLiteral("%1: nothing %2, at ten places %3")
                                         .arg(v, 0, 'g', 17)
                                         .arg(quantityIsNothing(v))
                                         .arg(quantityAtTenPlaces(v), 0, 'g', 17)));
        }
        // Beyond what a double holds at ten decimals a quantity stays as it is.
        QCOMPARE(quantityAtTenPlaces(1e15 + 0.125), 1e15 + 0.125);
        QCOMPARE(quantityAtTenPlaces(-0.00000000004), 0.0);
        QVERIFY(!std::signbit(quantityAtTenPlaces(-0.00000000004)));
        QCOMPARE(quantityAtTenPlaces(0.00000000006), 0.0000000001);
        QCOMPARE(quantitySign(-0.0000000001), -1);
    }

    // Generated months of three to six warehouses: every average, every
    // amount (issues, transfers, the end) and every unit cost equal to the
    // reference to the last place. KELVO_MONTH_SYSTEMS sets how many (1,000
    // by default); a failure names its seed and the smallest month that
    // still fails.
    void generatedMonthsAreExact()
    {
        const int count = qEnvironmentVariableIntValue("KELVO_MONTH_SYSTEMS") > 0
                              ? qEnvironmentVariableIntValue("KELVO_MONTH_SYSTEMS")
                              : 1000;
        int singular = 0;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = 4409u + quint32(i);
            Month m = Generator(seed).month();
            QString why = whatIsWrong(m);
            if (!referenceAverages(m))
                ++singular;
            if (why.isEmpty())
                continue;
            for (bool smaller = true; smaller;) {
                smaller = false;
                for (size_t k = 0; std::optional<Month> fewer = without(m, k); ++k) {
                    const QString w = whatIsWrong(*fewer);
                    if (!w.isEmpty()) {
                        m = *fewer;
                        why = w;
                        smaller = true;
                        break;
                    }
                }
            }
            QFAIL(qPrintable(QStringLiteral("seed %1: %2 in %3").arg(seed).arg(why, m.text())));
        }
        // The generator reaches months without a single answer too.
        QVERIFY(singular > 0);
        QVERIFY(singular < count / 2);
    }
};

KELVO_TEST_GUILESS_MAIN(TestMonthSystem)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_monthsystem.moc"
