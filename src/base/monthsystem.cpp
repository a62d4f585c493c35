#include "base/monthsystem.h"

#include <charconv>
#include <cmath>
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
    if (q == std::trunc(q) && std::fabs(q) < 9.0e18)
        return mpq_class(mpz_class(static_cast<long>(q)));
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

std::optional<MonthAmount> monthAmount(const mpq_class &average, const mpq_class &qty)
{
    const mpq_class exact = average * qty;
    const mpz_class whole = roundedHalfAway(exact);
    if (abs(whole) >= mpz_class(static_cast<long>(Money::kMaxUnits)))
        return std::nullopt;
    return MonthAmount{Money::fromUnits(whole.get_si()), exact - mpq_class(whole)};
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

void MonthSystem::addReceived(std::size_t i, std::size_t j, const mpq_class &q) { m_matrix[i][j] -= q; }

void MonthSystem::addValue(std::size_t i, Money v) { m_constants[i] += mpz_class(static_cast<long>(v.units())); }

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
