#include "base/monthsystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>

namespace kelvo {

namespace {

mpz_class bigTenTo(int n)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n));
    return p;
}

// |n| / d (d > 0) to a whole number, half away from zero, with n's sign.
mpz_class bigRoundedQuotient(const mpz_class &n, const mpz_class &d)
{
    mpz_class q, r;
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    r = abs(r);
    if (2 * r >= d)
        q += sgn(n) < 0 ? -1 : 1;
    return q;
}

}  // namespace

mpq_class exactQuantity(double q)
{
    if (!std::isfinite(q) || q == 0)
        return mpq_class(0);
    // A whole quantity (the usual case) is its own decimal.
    if (q == std::trunc(q) && std::fabs(q) < 9.0e18) {
        mpq_class v;
        mpq_set_si(v.get_mpq_t(), static_cast<long>(q), 1);
        return v;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, q);
    const std::string text(buf, res.ptr);
    // An optional sign, digits with an optional point, an optional exponent.
    std::string digits;
    long exponent = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
            continue;
        }
        digits += text[i];
        if (afterPoint)
            --exponent;
    }
    if (i < text.size())
        exponent += std::stol(text.substr(i + 1));
    // At most ten places and eighteen digits (the usual decimal): digits
    // over a power of ten, in lowest terms.
    if (exponent < 0 && exponent >= -kQuantityPlaces && digits.size() <= 18) {
        unsigned long n = 0, ten = 1;
        for (char c : digits)
            n = n * 10 + static_cast<unsigned long>(c - '0');
        for (long k = 0; k < -exponent; ++k)
            ten *= 10;
        mpq_class v;
        mpq_set_ui(v.get_mpq_t(), n, ten);
        v.canonicalize();
        return negative ? mpq_class(-v) : v;
    }
    mpz_class n(digits, 10);
    if (negative)
        n = -n;
    // n × 10^exponent at ten places.
    const long shift = exponent + kQuantityPlaces;
    if (shift >= 0)
        n *= bigTenTo(static_cast<int>(shift));
    else
        n = bigRoundedQuotient(n, bigTenTo(static_cast<int>(-shift)));
    mpq_class v(n, bigTenTo(kQuantityPlaces));
    v.canonicalize();
    return v;
}

mpz_class roundedHalfAway(const mpq_class &x) { return bigRoundedQuotient(x.get_num(), x.get_den()); }

namespace {

using MonthWide = __int128;

// A double that exactQuantity reads as the whole number it is (the usual
// quantity), into `n`.
bool wholeQuantity(double q, std::int64_t &n)
{
    if (!(q == std::trunc(q) && std::fabs(q) < 9.0e18))
        return false;
    n = static_cast<std::int64_t>(q);
    return true;
}

bool fitsNarrow(const mpq_class &x) { return x.get_num().fits_slong_p() && x.get_den().fits_slong_p(); }

// an/ad × qn/qd (every part below 2^63, ad and qd above 0) to the
// ten-thousandth, half away from zero, in 128-bit whole numbers: the
// amount in units (false where it reaches the end of the range of money)
// and what rounding cut, rest / d.
bool narrowRound(std::int64_t an, std::int64_t ad, std::int64_t qn, std::int64_t qd, std::int64_t &units,
                 MonthWide &rest, MonthWide &d)
{
    // Every part below 2^63: both products fit, and n, d below 2^126.
    const MonthWide n = MonthWide(an) * qn;
    d = MonthWide(ad) * qd;
    const bool small = n <= MonthWide(INT64_MAX) && n >= -MonthWide(INT64_MAX) && d <= MonthWide(INT64_MAX);
    MonthWide whole = small ? MonthWide(std::int64_t(n) / std::int64_t(d)) : n / d;
    rest = small ? MonthWide(std::int64_t(n) % std::int64_t(d)) : n % d;
    if (2 * (rest < 0 ? -rest : rest) >= d) {
        whole += n < 0 ? -1 : 1;
        rest += n < 0 ? d : -d;
    }
    if ((whole < 0 ? -whole : whole) >= MonthWide(Money::kMaxUnits))
        return false;
    units = static_cast<std::int64_t>(whole);
    return true;
}

// The amount and the cut rest / d in lowest terms into `out` (none where
// the amount is out of range); false where the cut does not fit 63 bits.
bool narrowMonthAmount(std::int64_t an, std::int64_t ad, std::int64_t qn, std::int64_t qd,
                       std::optional<MonthAmount> &out)
{
    std::int64_t units = 0;
    MonthWide rest = 0, d = 1;
    if (!narrowRound(an, ad, qn, qd, units, rest, d))
        return true;  // none
    MonthWide a = rest < 0 ? -rest : rest, b = d;
    if (a <= MonthWide(UINT64_MAX) && b <= MonthWide(UINT64_MAX))
        a = std::gcd(std::uint64_t(a), std::uint64_t(b));
    else
        while (b != 0)
            a = std::exchange(b, a % b);
    const MonthWide num = rest / a, den = d / a;
    if (num > MonthWide(INT64_MAX) || num < -MonthWide(INT64_MAX) || den > MonthWide(INT64_MAX))
        return false;
    out.emplace();
    out->amount = Money::fromUnits(units);
    mpq_set_si(out->cut.get_mpq_t(), static_cast<long>(num), static_cast<unsigned long>(den));
    return true;
}

// The usual month (an average and a quantity whose parts fit 63 bits): the
// same amount and cut in 128-bit whole numbers, without most of GMP's
// allocations, into `out`; false where some part does not fit.
bool narrowMonthAmount(const mpq_class &average, const mpq_class &qty, std::optional<MonthAmount> &out)
{
    if (!fitsNarrow(average) || !fitsNarrow(qty))
        return false;
    return narrowMonthAmount(average.get_num().get_si(), average.get_den().get_si(), qty.get_num().get_si(),
                             qty.get_den().get_si(), out);
}

}  // namespace

std::optional<MonthAmount> monthAmount(const mpq_class &average, const mpq_class &qty)
{
    std::optional<MonthAmount> out;
    if (narrowMonthAmount(average, qty, out))
        return out;
    const mpq_class exact = average * qty;
    const mpz_class whole = roundedHalfAway(exact);
    if (abs(whole) < mpz_class(static_cast<long>(Money::kMaxUnits)))
        out.emplace(MonthAmount{Money::fromUnits(whole.get_si()), exact - mpq_class(whole)});
    return out;
}

std::optional<MonthAmount> monthAmountOf(const mpq_class &average, double qty)
{
    std::int64_t q = 0;
    std::optional<MonthAmount> out;
    if (fitsNarrow(average) && wholeQuantity(qty, q) &&
        narrowMonthAmount(average.get_num().get_si(), average.get_den().get_si(), q, 1, out))
        return out;
    return monthAmount(average, exactQuantity(qty));
}

std::optional<Money> monthMoneyOf(const mpq_class &average, double qty)
{
    std::int64_t q = 0;
    if (fitsNarrow(average) && wholeQuantity(qty, q)) {
        std::int64_t units = 0;
        MonthWide rest = 0, d = 1;
        if (!narrowRound(average.get_num().get_si(), average.get_den().get_si(), q, 1, units, rest, d))
            return std::nullopt;
        return Money::fromUnits(units);
    }
    const std::optional<MonthAmount> m = monthAmount(average, exactQuantity(qty));
    if (!m)
        return std::nullopt;
    return m->amount;
}

int compareRationals(const mpq_class &x, const mpq_class &y)
{
    if (fitsNarrow(x) && fitsNarrow(y)) {
        const MonthWide a = MonthWide(x.get_num().get_si()) * y.get_den().get_si();
        const MonthWide b = MonthWide(y.get_num().get_si()) * x.get_den().get_si();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    return cmp(x, y);
}

double monthUnitCost(const mpq_class &average, int places)
{
    places = std::max(places, 0);
    const mpq_class scaled = average * mpq_class(bigTenTo(places), bigTenTo(Money::kPlaces));
    // The rounded decimal read back by from_chars: the double nearest it.
    const std::string text = roundedHalfAway(scaled).get_str() + "e-" + std::to_string(places);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

MonthSystem::MonthSystem(std::size_t sides)
    : m_matrix(sides, std::vector<mpq_class>(sides)), m_constants(sides), m_averages(sides)
{
}

void MonthSystem::addQuantity(std::size_t i, const mpq_class &q) { m_matrix[i][i] += q; }

void MonthSystem::addQuantities(std::size_t i, const std::vector<double> &qs)
{
    MonthWide whole = 0;
    mpq_class sum;
    for (double q : qs) {
        std::int64_t n = 0;
        if (wholeQuantity(q, n))
            whole += n;
        else
            sum += exactQuantity(q);
    }
    if (whole != 0) {
        // |whole| below 2^127: its two 64-bit halves.
        const bool negative = whole < 0;
        const unsigned __int128 u = negative ? static_cast<unsigned __int128>(-whole) : static_cast<unsigned __int128>(whole);
        mpz_class z = static_cast<unsigned long>(u >> 64);
        z <<= 64;
        z += static_cast<unsigned long>(u & UINT64_MAX);
        sum += negative ? mpz_class(-z) : z;
    }
    m_matrix[i][i] += sum;
}

void MonthSystem::addReceived(std::size_t i, std::size_t j, const mpq_class &q) { m_matrix[i][j] -= q; }

void MonthSystem::addValue(std::size_t i, Money v) { m_constants[i] += mpz_class(static_cast<long>(v.units())); }

void MonthSystem::tie(std::size_t i, std::size_t j)
{
    m_matrix[i][i] += 1;
    m_matrix[i][j] -= 1;
}

// Gaussian elimination, exact: the first row with a coefficient in the
// column is its pivot (no pivot is better than another when nothing is
// rounded); then back substitution.
bool MonthSystem::solve()
{
    const std::size_t n = size();
    std::vector<std::vector<mpq_class>> a = m_matrix;
    std::vector<mpq_class> b = m_constants;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        while (p < n && sgn(a[p][c]) == 0)
            ++p;
        if (p == n)
            return false;
        if (p != c) {
            std::swap(a[p], a[c]);
            std::swap(b[p], b[c]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            if (sgn(a[r][c]) == 0)
                continue;
            const mpq_class f = a[r][c] / a[c][c];
            for (std::size_t k = c + 1; k < n; ++k)
                if (sgn(a[c][k]) != 0)
                    a[r][k] -= f * a[c][k];
            a[r][c] = 0;
            b[r] -= f * b[c];
        }
    }
    for (std::size_t c = n; c-- > 0;) {
        mpq_class s = b[c];
        for (std::size_t k = c + 1; k < n; ++k)
            if (sgn(a[c][k]) != 0)
                s -= a[c][k] * m_averages[k];
        m_averages[c] = s / a[c][c];
    }
    return true;
}

}  // namespace kelvo
