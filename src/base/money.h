#pragma once
// Money held exactly: a 64-bit count of ten-thousandths (four decimal
// places), so that sums and roundings of amounts are those of the decimal
// numbers the user sees, not of their binary approximations.
//
// A double enters through its shortest decimal (the one that reads back as
// the same double): 0.1 is 0.1000 and 16396.6 is 16396.6000. Products with
// quantities, prices, discounts and rates are computed exactly and rounded
// once, half away from zero. Nothing wraps: a value outside the range, or a
// number that is not finite, gives no value (the functions returning
// std::optional) or throws MoneyOutOfRange (the operators).

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kelvo {

class MoneyOutOfRange : public std::runtime_error {
public:
    explicit MoneyOutOfRange(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class Money {
public:
    static constexpr int kPlaces = 4;
    static constexpr std::int64_t kUnitsPerOne = 10000;
    // The largest amount, in units: the negative range is the same.
    static constexpr std::int64_t kMaxUnits = INT64_MAX;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units)
    {
        Money m;
        m.m_units = units < -kMaxUnits ? -kMaxUnits : units;
        return m;
    }
    // Decimal text: an optional sign, digits with an optional point and an
    // optional exponent ("1234.5", "-.25", "1e3"); no thousands separators,
    // no spaces. More than four decimals are rounded half away from zero.
    // None when the text is no number or out of range.
    static std::optional<Money> parse(QStringView text);
    // The shortest decimal of the double, rounded to four places; none when
    // it is not finite or out of range.
    static std::optional<Money> fromDouble(double value);
    // The same, throwing MoneyOutOfRange.
    static Money of(double value);

    // Whether the double, taken as fromDouble takes it, fits.
    static bool fits(double value) { return fromDouble(value).has_value(); }
    // The largest amount as a double (about 9.2e14).
    static double maxDouble();

    // The bound of every amount the program keeps (a typed amount, a line's
    // amount, a document's total, a stock amount the cost code records):
    // ±100,000,000,000.0000, the negative bound the same. An amount crosses
    // to the database as a double on SQLite (a REAL column) and as the
    // double's shortest decimal on PostgreSQL, and a double holds every
    // decimal of four places exactly only below 2^39 (about 5.5e11, where
    // its spacing is 2^-14): a round bound well below that, so that what is
    // read back is what was typed, to the last place, on both engines, and
    // sums of a few such amounts stay exact too. Money itself reaches much
    // further, for the sums of reports and balances.
    static constexpr std::int64_t kLimitUnits = std::int64_t(100'000'000'000) * kUnitsPerOne;
    bool withinLimit() const { return m_units <= kLimitUnits && m_units >= -kLimitUnits; }
    // The bound as a double (1e11), and as the messages name it:
    // "100,000,000,000".
    static double limitDouble() { return static_cast<double>(kLimitUnits / kUnitsPerOne); }
    static QString limitText();
    // The decimal text (as parse reads it) within the bound; none when it is
    // no number or lies beyond.
    static std::optional<Money> parseWithinLimit(QStringView text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const;
    // Rounded half away from zero to `places` (0 to 4): "-1234.50".
    QString toString(int places = 2) const;
    // Rounded half away from zero to `places` (0 to 4); throws
    // MoneyOutOfRange when rounding up leaves the range.
    Money rounded(int places) const;

    // This amount times a factor (a quantity, a price, a per cent divided by
    // 100 by the caller) taken at its shortest decimal, the exact product
    // rounded half away from zero to `places` (0 to 4). tryTimes gives none
    // where times throws: a factor not finite, a product out of range.
    std::optional<Money> tryTimes(double factor, int places) const;
    Money times(double factor, int places) const;

    Money operator-() const { return fromUnits(-m_units); }
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }
    friend constexpr auto operator<=>(Money a, Money b) = default;

    // The exact sum; throws MoneyOutOfRange when it leaves the range.
    static Money sum(const QList<Money> &amounts);

    // The total split into shares proportional to the weights, each a
    // multiple of 10^-places, adding up to the total exactly: every share
    // gets the whole steps of its exact part, and the steps left over go
    // one each to the shares with the largest remainders (the earlier one
    // of equal remainders). None when a weight is negative or not finite,
    // all weights are 0, or the total is no multiple of 10^-places.
    static std::optional<QList<Money>> split(Money total, const QList<double> &weights, int places);

    // This amount times part / whole, both taken at their shortest
    // decimals, the exact quotient rounded half away from zero to `places`
    // (0 to 4): the share of a stock's value that part of its quantity
    // carries. None when whole is 0, a factor is not finite or the result
    // leaves the range.
    std::optional<Money> tryShare(double part, double whole, int places) const;
    // This amount divided by a quantity taken at its shortest decimal, the
    // exact quotient rounded half away from zero to `places` (any number of
    // places), read back as the nearest double: a unit cost. None when the
    // divisor is 0 or not finite.
    std::optional<double> per(double divisor, int places) const;

private:
    std::int64_t m_units = 0;
};

// The double's shortest decimal rounded half away from zero to `places`
// (any number of places, any magnitude), read back as the nearest double:
// 2.675 gives 2.68, 234881.295 gives 234881.3. A value that is not finite
// comes back unchanged; a zero comes back as +0.
double roundHalfAway(double value, int places);

// roundHalfAway(value, 4), the amount money keeps of a double: the value as
// stored in an amount column. Quick for amounts below 1e9 that are not on a
// half unit; the same result as roundHalfAway always.
double roundMoney(double value);

// The tax and amount of a document line, computed exactly from the shortest
// decimals of quantity q, price p, discount d (per cent) and tax rate r (per
// cent), each rounded once half away from zero to `places` (0 to 4). Prices
// including tax: tax = R(q·p·d/100 · r/(100 + r)), amount = R(q·p·d/100).
// Otherwise tax = R(q·p·d/100 · r/100), amount = R(q·p·d/100 + tax). None
// when an input is not finite or a result leaves the range of Money.
struct LineMoney {
    Money tax, amount;
};
std::optional<LineMoney> exactLineMoney(double q, double p, double d, double r, bool taxIncluded, int places);

// The exact sum of the doubles' shortest decimals rounded half away from
// zero to `places`; none when a value is not finite.
std::optional<double> roundedExactSum(const QList<double> &values, int places);

}  // namespace kelvo
