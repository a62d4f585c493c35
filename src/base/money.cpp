/*
 * Does exact decimal arithmetic on amounts held as a 64-bit count of 10^-4. A double comes in as
 * its shortest decimal, is split into digits and a power of ten, and is then worked on as whole
 * numbers: in 128 bits where the product is known to fit, in WideUInt where it may not. Decimal
 * places are rounded half away from zero. A result outside the range comes back as an empty
 * optional from the functions that return one; the Money functions that return a plain value throw
 * MoneyOutOfRange instead.
 */
#include "base/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

// ---- Decimal digits ------------------------------------------------------

// ±digits × 10^exponent; digits without leading zeros, empty for zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    // Power of ten of the last digit: 12.5 is held as digits 125 with exponent -1.
    int exponent = 0;
    bool isZero() const { return digits.empty(); }
};

// Gives each value a single form, which isZero and the rounding rely on: 00120 × 10^-2 becomes 12
// × 10^-1. Zero loses its sign and exponent, so no negative zero is left.
void normalizeDigits(DecimalDigits &d)
{
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.negative = false;
        d.exponent = 0;
        return;
    }
    d.digits.erase(0, first);
    // Trailing zeros go into the exponent.
    const auto last = d.digits.find_last_not_of('0');
    d.exponent += static_cast<int>(d.digits.size() - 1 - last);
    d.digits.erase(last + 1);
}

// Strict decimal syntax: [+-] digits [. digits] [e [+-] digits], with at
// least one digit before the exponent.
std::optional<DecimalDigits> readDecimalText(std::string_view s)
{
    DecimalDigits d;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        d.negative = s[i] == '-';
        ++i;
    }
    bool anyDigit = false;
    // Digits after the point, taken off the exponent at the end: 12.50e3 reads as 1250 with
    // exponent 3 - 2 = 1, then normalizes to 125 × 10^2.
    int fraction = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            d.digits.push_back(c);
            anyDigit = true;
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point also lands here; the test for left-over characters then refuses the
            // text.
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        bool expDigit = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            expDigit = true;
            // Stops growing at six digits, so a very long exponent cannot overflow; its remaining
            // digits are still read and checked.
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i] - '0');
        }
        if (!expDigit)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Anything left over refuses the whole text, a trailing space as well as the second point of
    // 1.2.3.
    if (i != s.size())
        return std::nullopt;
    d.exponent = static_cast<int>(exponent) - fraction;
    normalizeDigits(d);
    return d;
}

// The shortest decimal that reads back as the double (finite only).
DecimalDigits shortestDecimal(double value)
{
    // Callers test for a finite value first: the text of an infinity or a NaN holds no number, and
    // the optional dereferenced below would be empty. The fixed and the exponent form that
    // to_chars chooses between are both read by readDecimalText.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return *readDecimalText(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

// Rounded half away from zero to `places` decimals.
DecimalDigits roundDigits(DecimalDigits d, int places)
{
    // No digit lies beyond the wanted place, so the value is already rounded.
    if (d.isZero() || d.exponent >= -places)
        return d;
    const long long drop = static_cast<long long>(-places) - d.exponent;  // digits to drop, > 0
    // For 2.345 to 2 places, drop is 1 and keep is 3: the digit at index 3 is 5, so 234 goes up to
    // 235. With keep 0 the first digit alone decides, and 0.05 to 1 place becomes 0.1.
    const long long keep = static_cast<long long>(d.digits.size()) - drop;
    DecimalDigits out;
    out.negative = d.negative;
    out.exponent = -places;
    if (keep < 0)
        return DecimalDigits{};  // below a tenth of the last place
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    out.digits = d.digits.substr(0, static_cast<std::size_t>(keep));
    if (up) {
        std::size_t i = out.digits.size();
        // Carries through nines: 9.99 to 1 place keeps 99, which turns into 00 and gets a 1 in
        // front, giving 100 × 10^-1.
        while (i > 0 && out.digits[i - 1] == '9') {
            out.digits[i - 1] = '0';
            --i;
        }
        if (i == 0)
            out.digits.insert(out.digits.begin(), '1');
        else
            ++out.digits[i - 1];
    }
    // Rounding can leave trailing zeros or no digits at all; 0.02 to 1 place ends up empty and
    // must become a plain zero.
    normalizeDigits(out);
    return out;
}

// Goes through text such as 125e-1 because from_chars returns the double nearest to the decimal,
// while multiplying by a power of ten could round twice.
double digitsToDouble(const DecimalDigits &d)
{
    if (d.isZero())
        return 0.0;
    std::string text = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The count of 10^-places in the value (already rounded to `places`);
// none beyond the 64-bit range.
std::optional<std::int64_t> digitsToSteps(const DecimalDigits &d, int places)
{
    if (d.isZero())
        return 0;
    // The zeros to append: 12.5 to 4 places has shift 3 and gives 125000. A negative shift means
    // digits finer than the step, which are refused rather than cut off. The limit of 19 digits in
    // all keeps the loops below well inside 128 bits.
    const long long shift = static_cast<long long>(d.exponent) + places;
    if (shift < 0 || static_cast<long long>(d.digits.size()) + shift > 19)
        return std::nullopt;
    Int128 v = 0;
    for (char c : d.digits)
        v = v * 10 + (c - '0');
    for (long long i = 0; i < shift; ++i)
        v *= 10;
    // Tests the magnitude, so both signs have the same limit.
    if (v > Money::kMaxUnits)
        return std::nullopt;
    return static_cast<std::int64_t>(d.negative ? -v : v);
}

std::optional<Money> moneyFromDigits(const DecimalDigits &d)
{
    // Rounding comes first, so digitsToSteps gets no digits below its step and can fail on range
    // alone.
    const auto units = digitsToSteps(roundDigits(d, Money::kPlaces), Money::kPlaces);
    if (!units)
        return std::nullopt;
    return Money::fromUnits(*units);
}

// Gives 1 for zero or a negative k. The result must fit in 64 bits, so k may be 18 at most.
std::int64_t tenTo(int k)
{
    std::int64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

// Money cannot hold more than kPlaces decimals, and a negative count is taken as whole numbers.
int clampPlaces(int places) { return std::clamp(places, 0, Money::kPlaces); }

// a / b rounded half away from zero (b > 0).
Int128 divideHalfAway(Int128 a, Int128 b)
{
    // Works on the magnitude so that both signs round alike: 25 / 10 gives 3 and -25 / 10 gives
    // -3.
    const bool negative = a < 0;
    const UInt128 m = negative ? static_cast<UInt128>(-a) : static_cast<UInt128>(a);
    UInt128 q = m / static_cast<UInt128>(b);
    const UInt128 r = m % static_cast<UInt128>(b);
    // The same as 2r >= b, written so that nothing is doubled and can overflow.
    if (r >= static_cast<UInt128>(b) - r)
        ++q;
    return negative ? -static_cast<Int128>(q) : static_cast<Int128>(q);
}

// ---- Unsigned integers of any width ----------------------------------------

// Little-endian 32-bit limbs without high zero limbs; for the products of
// several doubles' decimals, which 128 bits do not always hold.
class WideUInt {
public:
    WideUInt() = default;
    // Zero stores no limb at all, the form isZero and compareWide expect.
    explicit WideUInt(std::uint64_t v)
    {
        while (v) {
            m_limbs.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }
    // Takes in one digit at a time: 125 builds up as 1, 12, 125. An empty string gives zero. The
    // characters must all be digits.
    static WideUInt fromDigits(const std::string &digits)
    {
        WideUInt w;
        for (char c : digits) {
            w.mulSmall(10);
            w.addSmall(static_cast<std::uint32_t>(c - '0'));
        }
        return w;
    }
    // Goes nine powers at a time, since 10^9 is the largest power of ten a 32-bit factor holds.
    // Zero or a negative k gives 1, so callers pass the sign of a shift separately.
    static WideUInt pow10(long long k)
    {
        WideUInt w(1);
        for (; k >= 9; k -= 9)
            w.mulSmall(1000000000u);
        for (; k > 0; --k)
            w.mulSmall(10);
        return w;
    }
    bool isZero() const { return m_limbs.empty(); }
    // Counts 32 for each limb below the top one and the used bits of the top one, so 5 gives 3. A
    // high zero limb would make the count too large.
    std::size_t bitCount() const
    {
        if (m_limbs.empty())
            return 0;
        std::size_t n = (m_limbs.size() - 1) * 32;
        for (std::uint32_t top = m_limbs.back(); top; top >>= 1)
            ++n;
        return n;
    }
    // The index must lie within the stored limbs; divideWide runs it from bitCount() - 1 down to
    // 0.
    bool bit(std::size_t i) const { return (m_limbs[i / 32] >> (i % 32)) & 1u; }
    // Ignores limbs above the second, so callers make sure beforehand that the value fits in 64
    // bits.
    std::uint64_t low64() const
    {
        std::uint64_t v = 0;
        if (!m_limbs.empty())
            v = m_limbs[0];
        if (m_limbs.size() > 1)
            v |= static_cast<std::uint64_t>(m_limbs[1]) << 32;
        return v;
    }
    void mulSmall(std::uint32_t m)
    {
        std::uint64_t carry = 0;
        for (auto &limb : m_limbs) {
            // The largest product of two limbs plus a carry still fits in 64 bits.
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * m + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
        // Needed for a factor of zero, which leaves nothing but zero limbs.
        trim();
    }
    void addSmall(std::uint32_t a)
    {
        std::uint64_t carry = a;
        // Ends as soon as the carry is used up, so adding 0 to an empty number does not create a
        // zero limb.
        for (std::size_t i = 0; carry; ++i) {
            if (i == m_limbs.size())
                m_limbs.push_back(0);
            const std::uint64_t v = static_cast<std::uint64_t>(m_limbs[i]) + carry;
            m_limbs[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
    }
    // Doubles the number and puts the given bit at the bottom, as divideWide needs to bring down
    // the next bit of the dividend.
    void shiftLeftOne(bool lowBit)
    {
        std::uint32_t carry = lowBit ? 1u : 0u;
        for (auto &limb : m_limbs) {
            const std::uint32_t next = limb >> 31;
            limb = (limb << 1) | carry;
            carry = next;
        }
        if (carry)
            m_limbs.push_back(carry);
    }
    friend int compareWide(const WideUInt &a, const WideUInt &b)
    {
        // The longer number is the larger one only because high zero limbs are never kept.
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() < b.m_limbs.size() ? -1 : 1;
        for (std::size_t i = a.m_limbs.size(); i-- > 0;)
            if (a.m_limbs[i] != b.m_limbs[i])
                return a.m_limbs[i] < b.m_limbs[i] ? -1 : 1;
        return 0;
    }
    friend WideUInt operator+(const WideUInt &a, const WideUInt &b)
    {
        WideUInt out;
        const std::size_t n = std::max(a.m_limbs.size(), b.m_limbs.size());
        out.m_limbs.resize(n);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t v = carry + (i < a.m_limbs.size() ? a.m_limbs[i] : 0) +
                                    (i < b.m_limbs.size() ? b.m_limbs[i] : 0);
            out.m_limbs[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry)
            out.m_limbs.push_back(static_cast<std::uint32_t>(carry));
        return out;
    }
    // a - b for a >= b.
    friend WideUInt operator-(const WideUInt &a, const WideUInt &b)
    {
        WideUInt out = a;
        // Each limb is subtracted in signed 64 bits; a negative result takes 2^32 from the next
        // limb through borrow.
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < out.m_limbs.size(); ++i) {
            std::int64_t v = static_cast<std::int64_t>(out.m_limbs[i]) - borrow -
                             (i < b.m_limbs.size() ? static_cast<std::int64_t>(b.m_limbs[i]) : 0);
            borrow = v < 0 ? 1 : 0;
            if (v < 0)
                v += std::int64_t(1) << 32;
            out.m_limbs[i] = static_cast<std::uint32_t>(v);
        }
        // The difference may need fewer limbs: 2^32 - 1 has one where 2^32 has two.
        out.trim();
        return out;
    }
    friend WideUInt operator*(const WideUInt &a, const WideUInt &b)
    {
        WideUInt out;
        if (a.isZero() || b.isZero())
            return out;
        // A product never needs more limbs than both factors together; a spare one on top is
        // trimmed.
        out.m_limbs.assign(a.m_limbs.size() + b.m_limbs.size(), 0);
        for (std::size_t i = 0; i < a.m_limbs.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.m_limbs.size(); ++j) {
                // Limb product, earlier content and carry add up to 2^64 - 1 at most, so this
                // cannot overflow.
                const std::uint64_t v =
                    static_cast<std::uint64_t>(a.m_limbs[i]) * b.m_limbs[j] + out.m_limbs[i + j] + carry;
                out.m_limbs[i + j] = static_cast<std::uint32_t>(v);
                carry = v >> 32;
            }
            // Earlier rows have not reached this limb yet, so the carry is stored and not added.
            out.m_limbs[i + b.m_limbs.size()] = static_cast<std::uint32_t>(carry);
        }
        out.trim();
        return out;
    }
    // Quotient and remainder, by binary long division (b not zero).
    friend void divideWide(const WideUInt &a, const WideUInt &b, WideUInt &quotient, WideUInt &remainder)
    {
        // Both outputs are cleared before a and b are read, so neither may be the same object as
        // an input.
        quotient = WideUInt();
        remainder = WideUInt();
        const std::size_t bits = a.bitCount();
        quotient.m_limbs.assign((bits + 31) / 32, 0);
        for (std::size_t i = bits; i-- > 0;) {
            // The remainder is below b before each step, so after doubling one subtraction is
            // enough. For 7 / 2 it runs 1, then 3 less 2, then 3 less 2: quotient 3, remainder 1.
            remainder.shiftLeftOne(a.bit(i));
            if (compareWide(remainder, b) >= 0) {
                remainder = remainder - b;
                quotient.m_limbs[i / 32] |= 1u << (i % 32);
            }
        }
        quotient.trim();
    }

private:
    // Restores the rule that the top limb is not zero, on which isZero, bitCount and compareWide
    // depend.
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }
    std::vector<std::uint32_t> m_limbs;
};

// Keeps the sign beside the magnitude because WideUInt has no negative values.
struct SignedWide {
    bool negative = false;
    WideUInt magnitude;
};

SignedWide addSigned(const SignedWide &a, const SignedWide &b)
{
    if (a.negative == b.negative)
        return {a.negative, a.magnitude + b.magnitude};
    // With opposite signs the smaller magnitude is taken from the larger, as the subtraction
    // requires, and the larger one gives the sign: 3 and -5 make -2. Equal magnitudes give a zero
    // without a sign.
    const int c = compareWide(a.magnitude, b.magnitude);
    if (c == 0)
        return {};
    if (c > 0)
        return {a.negative, a.magnitude - b.magnitude};
    return {b.negative, b.magnitude - a.magnitude};
}

// a × 10^shift ÷ b (b × 10^-shift for a negative shift), rounded half away
// from zero: up when the remainder is at least half the divisor.
WideUInt scaledQuotient(WideUInt a, WideUInt b, long long shift)
{
    // The power of ten goes to whichever side keeps both numbers whole, so nothing is lost before
    // the division. For 1 / 8 with shift 2 it is 100 / 8: quotient 12, remainder 4, which is half
    // of 8, so 13.
    if (shift >= 0)
        a = a * WideUInt::pow10(shift);
    else
        b = b * WideUInt::pow10(-shift);
    WideUInt q, r;
    divideWide(a, b, q, r);
    if (compareWide(r, b - r) >= 0)
        q.addSmall(1);
    return q;
}

// round(±m × 10^exponent / divisor) half away from zero, to `places`, as
// Money; none beyond its range.
std::optional<Money> roundExact(bool negative, const WideUInt &m, long long exponent, const WideUInt &divisor,
                                int places)
{
    if (m.isZero())
        return Money();
    // Adding places to the exponent makes the quotient a count of 10^-places.
    WideUInt q = scaledQuotient(m, divisor, exponent + places);
    // Must come before low64, which would silently drop the higher limbs.
    if (q.bitCount() > 63)
        return std::nullopt;
    // Turns steps into units of 10^-4 in 128 bits, so that the range test sees the full product.
    const Int128 units = static_cast<Int128>(q.low64()) * tenTo(Money::kPlaces - places);
    if (units > Money::kMaxUnits)
        return std::nullopt;
    return Money::fromUnits(static_cast<std::int64_t>(negative ? -units : units));
}

QString outOfRangeText() { return QStringLiteral("金额超出可记录的范围"); }

}  // namespace

// ---- Money -------------------------------------------------------------------

std::optional<Money> Money::parse(QStringView text)
{
    // The syntax is strict: spaces and grouping commas such as in 1,000 give none. Extra decimals
    // are accepted and rounded, so 1.23456 becomes 1.2346.
    const QByteArray latin = text.toLatin1();
    const auto d = readDecimalText(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
    if (!d)
        return std::nullopt;
    return moneyFromDigits(*d);
}

// The shortest decimal decides the rounding, not the binary fraction behind it: 1.00005 ends in a
// 5 and becomes 1.0001.
std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // A whole number (most quantities) is its own shortest decimal.
    if (std::trunc(value) == value && std::fabs(value) <= static_cast<double>(kMaxUnits / 10000))
        return fromUnits(static_cast<std::int64_t>(value) * 10000);
    return moneyFromDigits(shortestDecimal(value));
}

// An infinity or a NaN throws here too, since fromDouble gives none for them.
Money Money::of(double value)
{
    const auto m = fromDouble(value);
    if (!m)
        throw MoneyOutOfRange(outOfRangeText());
    return *m;
}

double Money::maxDouble() { return fromUnits(kMaxUnits).toDouble(); }

QString Money::limitText() { return QStringLiteral("100,000,000,000"); }

std::optional<Money> Money::parseWithinLimit(QStringView text)
{
    // Bad syntax and an amount over the limit both give none; a caller that must tell them apart
    // has to call parse itself.
    const auto m = parse(text);
    if (!m || !m->withinLimit())
        return std::nullopt;
    return m;
}

double Money::toDouble() const
{
    // Both are whole numbers a double holds exactly, and a division of two
    // such is rounded to the nearest double: the decimal's nearest one.
    constexpr std::int64_t kExactInDouble = std::int64_t(1) << 53;
    if (m_units > -kExactInDouble && m_units < kExactInDouble)
        return static_cast<double>(m_units) / 10000.0;
    // From 2^53 units on, the cast to double could itself round before the division does. The
    // digits are converted in one step instead.
    DecimalDigits d;
    d.negative = m_units < 0;
    const std::int64_t magnitude = m_units < 0 ? -m_units : m_units;
    d.digits = std::to_string(magnitude);
    d.exponent = -kPlaces;
    normalizeDigits(d);
    return digitsToDouble(d);
}

Money Money::rounded(int places) const
{
    places = clampPlaces(places);
    // Units per step of the wanted place: to 2 places it is 100, so 1.2350 with 12350 units makes
    // 124 steps, or 1.24.
    const std::int64_t step = tenTo(kPlaces - places);
    // Computed in 128 bits: rounding up next to the end of the range can
    // leave it.
    const Int128 r = divideHalfAway(m_units, step) * step;
    if (r > kMaxUnits || r < -kMaxUnits)
        throw MoneyOutOfRange(outOfRangeText());
    return fromUnits(static_cast<std::int64_t>(r));
}

QString Money::toString(int places) const
{
    places = clampPlaces(places);
    // Can throw close to the end of the range, as rounded does. The sign is taken from the rounded
    // amount, so -0.004 to 2 places shows 0.00.
    const Money r = rounded(places);
    const std::int64_t magnitude = r.m_units < 0 ? -r.m_units : r.m_units;
    QString s = QString::number(magnitude / kUnitsPerOne);
    if (places > 0) {
        // Padded on the left because leading zeros count: 12.05 leaves 500 units, which is 5
        // hundredths and must read 05.
        const std::int64_t fraction = (magnitude % kUnitsPerOne) / tenTo(kPlaces - places);
        s += QLatin1Char('.') + QString::number(fraction).rightJustified(places, QLatin1Char('0'));
    }
    return r.m_units < 0 ? QStringLiteral("-") + s : s;
}

// Works on the shortest decimal of the factor: 12.50 × 0.3 to 2 places is 125000 × 3 with k = -3,
// so 375 steps, or 3.75. None for a factor that is not finite or a result out of range.
std::optional<Money> Money::tryTimes(double factor, int places) const
{
    if (!std::isfinite(factor))
        return std::nullopt;
    places = clampPlaces(places);
    const DecimalDigits f = shortestDecimal(factor);
    if (f.isZero() || m_units == 0)
        return Money();
    // The shortest decimal of a double has at most 17 digits (< 2^57) and
    // |units| < 2^63: the product of the two fits in 128 bits.
    const auto digits = std::stoull(f.digits);
    Int128 product = static_cast<Int128>(m_units) * static_cast<Int128>(digits);
    if (f.negative)
        product = -product;
    // The exact result is product × 10^(exponent - 4); in steps of
    // 10^-places it is product × 10^(exponent - 4 + places).
    const long long k = static_cast<long long>(f.exponent) - kPlaces + places;
    Int128 steps;
    if (k >= 0) {
        steps = product;
        const Int128 limit = static_cast<Int128>(kMaxUnits);
        for (long long i = 0; i < k; ++i) {
            // Tested before each multiplication, so steps cannot overflow 128 bits and a very
            // large exponent ends the loop early.
            if (steps > limit || steps < -limit)
                return std::nullopt;
            steps *= 10;
        }
    } else if (k < -38) {
        steps = 0;  // below 10^-38 of a step
    } else {
        // Reaches 10^38 at most, the largest power of ten that fits in Int128.
        Int128 divisor = 1;
        for (long long i = 0; i < -k; ++i)
            divisor *= 10;
        steps = divideHalfAway(product, divisor);
    }
    // The limit is counted in steps here, so turning steps into units below cannot leave the
    // range.
    const Int128 limit = static_cast<Int128>(kMaxUnits) / tenTo(kPlaces - places);
    if (steps > limit || steps < -limit)
        return std::nullopt;
    return fromUnits(static_cast<std::int64_t>(steps * tenTo(kPlaces - places)));
}

Money Money::times(double factor, int places) const
{
    // A factor that is not finite therefore throws as well.
    const auto m = tryTimes(factor, places);
    if (!m)
        throw MoneyOutOfRange(outOfRangeText());
    return *m;
}

Money Money::operator+(Money other) const
{
    // Widened before adding, because a signed 64-bit overflow would be undefined.
    const Int128 s = static_cast<Int128>(m_units) + other.m_units;
    if (s > kMaxUnits || s < -kMaxUnits)
        throw MoneyOutOfRange(outOfRangeText());
    return fromUnits(static_cast<std::int64_t>(s));
}

Money Money::operator-(Money other) const { return *this + (-other); }

// An empty list gives zero, and the order of the amounts does not matter: large ones of opposite
// sign may cancel out.
Money Money::sum(const QList<Money> &amounts)
{
    // Added in 128 bits, so that only the total has to fit.
    Int128 s = 0;
    for (const Money &m : amounts)
        s += m.m_units;
    if (s > kMaxUnits || s < -kMaxUnits)
        throw MoneyOutOfRange(outOfRangeText());
    return fromUnits(static_cast<std::int64_t>(s));
}

// Gives each weight its whole steps and hands the left-over steps to the largest remainders, so
// the shares add up to the total exactly. 1.00 over three equal weights gives 0.34, 0.33, 0.33.
// The shares come back in the order of the weights.
std::optional<QList<Money>> Money::split(Money total, const QList<double> &weights, int places)
{
    places = clampPlaces(places);
    const std::int64_t step = tenTo(kPlaces - places);
    // A total finer than the step is refused, since shares made of whole steps could not add up to
    // it.
    if (weights.isEmpty() || total.m_units % step != 0)
        return std::nullopt;
    QList<DecimalDigits> decimals;
    // Common power of ten for the weights: 0.5 and 2 have lowest -1 and become 5 and 20.
    int lowest = 0;
    for (double w : weights) {
        if (!std::isfinite(w) || w < 0)
            return std::nullopt;
        decimals.append(shortestDecimal(w));
        if (!decimals.back().isZero())
            lowest = std::min(lowest, decimals.back().exponent);
    }
    // Every weight as a whole number of 10^lowest.
    QList<WideUInt> scaled;
    WideUInt weightSum;
    for (const DecimalDigits &d : decimals) {
        WideUInt w = d.isZero() ? WideUInt() : WideUInt::fromDigits(d.digits) * WideUInt::pow10(d.exponent - lowest);
        weightSum = weightSum + w;
        scaled.append(w);
    }
    // With weights that are all zero there is nothing to divide by.
    if (weightSum.isZero())
        return std::nullopt;
    const bool negative = total.m_units < 0;
    // Splits the magnitude and puts the sign back at the end, so a negative total splits like the
    // positive one.
    const std::uint64_t steps = static_cast<std::uint64_t>(negative ? -total.m_units : total.m_units) / step;
    const WideUInt stepsWide(steps);
    QList<std::uint64_t> shares;
    QList<WideUInt> remainders;
    std::uint64_t given = 0;
    for (const WideUInt &w : scaled) {
        WideUInt q, r;
        // Multiplies before dividing so that nothing is cut off early. The remainders share one
        // divisor and can be compared directly.
        divideWide(stepsWide * w, weightSum, q, r);
        shares.append(q.low64());  // at most `steps`
        remainders.append(r);
        given += q.low64();
    }
    // Positions are sorted instead of the shares, which must stay in the order of the weights.
    QList<int> order(shares.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // A stable sort gives equal remainders their extra step in list order, so the result is
    // repeatable. A zero weight gets none: its remainder is zero, and more shares have a remainder
    // than there are steps left.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compareWide(remainders[a], remainders[b]) > 0; });
    // Fewer steps are left than there are shares.
    for (std::uint64_t left = steps - given, i = 0; left > 0; --left, ++i)
        ++shares[order[static_cast<int>(i)]];
    QList<Money> out;
    for (std::uint64_t s : shares) {
        const std::int64_t units = static_cast<std::int64_t>(s) * step;
        out.append(fromUnits(negative ? -units : units));
    }
    return out;
}

// This amount × part / whole, rounded once: 100 × 1 / 3 to 2 places gives 33.33. A zero whole
// gives none even when part is zero too.
std::optional<Money> Money::tryShare(double part, double whole, int places) const
{
    if (!std::isfinite(part) || !std::isfinite(whole) || whole == 0)
        return std::nullopt;
    places = clampPlaces(places);
    const DecimalDigits p = shortestDecimal(part), w = shortestDecimal(whole);
    if (p.isZero() || m_units == 0)
        return Money();
    // Negative when an odd number of the three values is negative.
    const bool negative = (m_units < 0) != (p.negative != w.negative);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(m_units < 0 ? -m_units : m_units);
    // units × 10^-4 × p × 10^pe / (w × 10^we)
    return roundExact(negative, WideUInt(magnitude) * WideUInt::fromDigits(p.digits),
                      static_cast<long long>(p.exponent) - w.exponent - kPlaces, WideUInt::fromDigits(w.digits), places);
}

// This amount divided by a plain number: 10.00 / 3 to 4 places is 100000 / 3 units, so 3.3333. The
// result is a double, so places has no upper limit here, unlike in the functions that return
// Money.
std::optional<double> Money::per(double divisor, int places) const
{
    if (!std::isfinite(divisor) || divisor == 0)
        return std::nullopt;
    if (places < 0)
        places = 0;
    if (m_units == 0)
        return 0.0;
    const bool negative = (m_units < 0) != (divisor < 0);
    // The divisor as dm × 10^de: a whole one (most quantities) as itself,
    // any other as its shortest decimal.
    std::optional<DecimalDigits> d;
    // Stays 0 when the divisor has more than 18 digits, which sends the work to the WideUInt path
    // below.
    UInt128 dm = 0;
    long long de = 0;
    if (std::trunc(divisor) == divisor && std::fabs(divisor) < 9007199254740992.0) {
        dm = static_cast<std::uint64_t>(std::fabs(divisor));
    } else {
        d = shortestDecimal(divisor);
        if (d->digits.size() <= 18) {
            dm = std::stoull(d->digits);
            de = d->exponent;
        }
    }
    // units × 10^(places - 4 - de) / dm in steps of 10^-places.
    if (const long long shift = places - static_cast<long long>(kPlaces) - de; dm != 0 && shift >= -19 && shift <= 19) {
        // Within 128 bits: |units| < 2^63, dm < 10^18, 10^19 < 2^64.
        UInt128 a = static_cast<std::uint64_t>(m_units < 0 ? -m_units : m_units);
        // The power of ten goes to the amount or to the divisor, depending on its sign, so both
        // stay whole.
        UInt128 b = dm;
        for (long long i = 0; i < shift; ++i)
            a *= 10;
        for (long long i = 0; i < -shift; ++i)
            b *= 10;
        UInt128 q = a / b;
        if (a % b >= b - a % b)
            ++q;
        if (q < (static_cast<UInt128>(1) << 53) && places <= 22) {
            // Two whole numbers a double holds exactly, divided: the
            // decimal's nearest double.
            static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const double v = static_cast<double>(static_cast<std::uint64_t>(q)) / kTens[places];
            // Adding 0.0 turns a negative zero, left when a tiny negative result rounds away, into
            // a plain zero.
            return (negative ? -v : v) + 0.0;
        }
        if (q <= static_cast<UInt128>(UINT64_MAX)) {
            // Too many digits or places for an exact division of two doubles, so the decimal is
            // converted through its text.
            DecimalDigits out;
            out.negative = negative;
            out.digits = std::to_string(static_cast<std::uint64_t>(q));
            out.exponent = -places;
            normalizeDigits(out);
            return digitsToDouble(out) + 0.0;
        }
    }
    // Still empty for a whole divisor, which skipped the decimal form above.
    if (!d)
        d = shortestDecimal(divisor);
    const long long shift = -static_cast<long long>(kPlaces) - d->exponent + places;
    // The general path, for numbers that outgrow 128 bits or the 64-bit quotient; it follows the
    // same rounding rule as the short one.
    WideUInt q = scaledQuotient(WideUInt(static_cast<std::uint64_t>(m_units < 0 ? -m_units : m_units)),
                                WideUInt::fromDigits(d->digits), shift);
    DecimalDigits out;
    out.negative = negative;
    const WideUInt ten(10);
    while (!q.isZero()) {
        WideUInt next, digit;
        divideWide(q, ten, next, digit);
        // Digits come out lowest first, hence the reversal after the loop.
        out.digits.push_back(static_cast<char>('0' + digit.low64()));
        q = next;
    }
    std::reverse(out.digits.begin(), out.digits.end());
    out.exponent = -places;
    normalizeDigits(out);
    return digitsToDouble(out) + 0.0;
}

// ---- Rounding and line amounts ----------------------------------------------

double roundHalfAway(double value, int places)
{
    // Infinities and NaN pass through unchanged, as shortestDecimal cannot take them.
    if (!std::isfinite(value))
        return value;
    if (places < 0)
        places = 0;
    // Rounds the decimal as it reads: 1.005 to 2 places gives 1.01, although the stored double
    // lies slightly below 1.005.
    return digitsToDouble(roundDigits(shortestDecimal(value), places)) + 0.0;
}

double roundMoney(double value)
{
    // A shortcut without digit strings. A NaN fails this comparison and is returned by
    // roundHalfAway.
    if (std::fabs(value) < 1e9) {
        // The product's error is far below the margin: away from a half
        // unit the nearest whole number is that of the shortest decimal.
        const double scaled = value * 10000.0;
        // 1.23456 scales to 12345.6 and is settled here as 1.2346; 1.00005 scales to about
        // 10000.5, too near a half, and takes the exact way.
        const double whole = std::round(scaled);
        if (std::fabs(std::fabs(scaled - whole) - 0.5) > 1e-3)
            return whole / 10000.0 + 0.0;
    }
    return roundHalfAway(value, Money::kPlaces);
}

std::optional<LineMoney> exactLineMoney(double q, double p, double d, double r, bool taxIncluded, int places)
{
    if (!std::isfinite(q) || !std::isfinite(p) || !std::isfinite(d) || !std::isfinite(r))
        return std::nullopt;
    places = clampPlaces(places);
    // Far beyond the range (the double product has a relative error far
    // below this margin): no need to compute exactly.
    if (std::fabs(q) * std::fabs(p) * std::fabs(d) / 100.0 > 1e16)
        return std::nullopt;
    const DecimalDigits dq = shortestDecimal(q), dp = shortestDecimal(p), dd = shortestDecimal(d),
                        dr = shortestDecimal(r);
    auto wide = [](const DecimalDigits &x) { return x.isZero() ? WideUInt() : WideUInt::fromDigits(x.digits); };
    // gross = q·p·d/100 = ±g × 10^grossExp
    const bool grossNegative = (dq.negative ^ dp.negative) ^ dd.negative;
    // The full product without rounding; both branches take the tax from it and not from a rounded
    // amount.
    const WideUInt g = wide(dq) * wide(dp) * wide(dd);
    const long long grossExp = static_cast<long long>(dq.exponent) + dp.exponent + dd.exponent - 2;
    const WideUInt one(1);
    LineMoney out;
    if (taxIncluded) {
        const auto amount = roundExact(grossNegative, g, grossExp, one, places);
        if (!amount)
            return std::nullopt;
        out.amount = *amount;
        // r/(100 + r) with both over 10^low: r = ±rm × 10^(r.exp - low), 100 = 100 × 10^-low.
        const long long low = std::min(0, dr.exponent);
        // Rate and hundred need the same power of ten before they are added: 12.5 has low -1, so
        // 125 and 1000 make 1125.
        SignedWide rate{dr.negative, wide(dr) * WideUInt::pow10(dr.exponent - low)};
        SignedWide hundred{false, WideUInt(100) * WideUInt::pow10(-low)};
        const SignedWide base = addSigned(hundred, rate);
        // A rate of -100 makes the divisor zero and has no result.
        if (base.magnitude.isZero())
            return std::nullopt;
        const bool taxNegative = (grossNegative ^ dr.negative) ^ base.negative;
        // The divisor was scaled up by 10^-low, so the numerator's exponent is raised by the same
        // amount.
        const auto tax = roundExact(taxNegative, g * wide(dr), grossExp + dr.exponent - low, base.magnitude, places);
        if (!tax)
            return std::nullopt;
        out.tax = *tax;
    } else {
        // The 2 taken off the exponent is the division of the rate by 100.
        const auto tax = roundExact(grossNegative != dr.negative, g * wide(dr), grossExp + dr.exponent - 2, one, places);
        if (!tax)
            return std::nullopt;
        out.tax = *tax;
        // gross + tax over 10^low, the lower of the two exponents.
        const long long low = std::min<long long>(grossExp, -places);
        // With both parts counted in 10^low, their whole numbers can be added directly.
        const SignedWide grossPart{grossNegative, g * WideUInt::pow10(grossExp - low)};
        const std::int64_t taxUnits = tax->units();
        // Units become steps of 10^-places, matching the exponent used for taxPart. The division
        // is exact because the tax was rounded to that place.
        const std::uint64_t taxSteps =
            static_cast<std::uint64_t>(taxUnits < 0 ? -taxUnits : taxUnits) / static_cast<std::uint64_t>(tenTo(Money::kPlaces - places));
        const SignedWide taxPart{taxUnits < 0, WideUInt(taxSteps) * WideUInt::pow10(-places - low)};
        // Adds the rounded tax, the same figure that is returned, so that amount and tax belong
        // together.
        const SignedWide sum = addSigned(grossPart, taxPart);
        const auto amount = roundExact(sum.negative, sum.magnitude, low, one, places);
        if (!amount)
            return std::nullopt;
        out.amount = *amount;
    }
    return out;
}

// Adds the decimals exactly and rounds only the total: 1 and 0.005 to 2 places make 1.005 and so
// 1.01. A value that is not finite gives none.
std::optional<double> roundedExactSum(const QList<double> &values, int places)
{
    if (places < 0)
        places = 0;
    QList<DecimalDigits> decimals;
    // Ends as the lowest exponent among the values, or -places if that is lower, so each value is
    // a whole number of 10^low.
    long long low = -places;
    for (double v : values) {
        if (!std::isfinite(v))
            return std::nullopt;
        decimals.append(shortestDecimal(v));
        if (!decimals.back().isZero())
            low = std::min<long long>(low, decimals.back().exponent);
    }
    SignedWide sum;
    for (const DecimalDigits &d : decimals)
        if (!d.isZero())
            sum = addSigned(sum, {d.negative, WideUInt::fromDigits(d.digits) * WideUInt::pow10(d.exponent - low)});
    // Reached by an empty list as well as by values that cancel out.
    if (sum.magnitude.isZero())
        return 0.0;
    // Back to decimal digits, then rounded as RoundTo rounds.
    std::string digits;
    WideUInt rest = sum.magnitude;
    const WideUInt ten(10);
    // Takes off one decimal digit per division, lowest first, so the digits are reversed
    // afterwards.
    while (!rest.isZero()) {
        WideUInt q, r;
        divideWide(rest, ten, q, r);
        digits.push_back(static_cast<char>('0' + r.low64()));
        rest = q;
    }
    std::reverse(digits.begin(), digits.end());
    DecimalDigits d{sum.negative, digits, static_cast<int>(low)};
    // roundDigits expects this form; the sum may end in zeros.
    normalizeDigits(d);
    return digitsToDouble(roundDigits(d, places)) + 0.0;
}

}  // namespace kelvo
