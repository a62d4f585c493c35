#pragma once
// The monthly average of one item as exact rationals of unbounded size.
//
// Every warehouse of the item that is averaged in a month (a side) has one
// equation: its average a_i times everything it weighs (its start and every
// quantity it received) less, for each transfer it received from another
// side j, a_j times that quantity, equals its constant (the start's value,
// receipts from outside, transfers at fixed costs), in ten-thousandths:
//
//     a_i × Σ q_i − Σ_j a_j × q_ij = c_i
//
// A side that takes another's average has a_i − a_j = 0 instead (tie).
//
// The system is solved exactly (GMP's rationals), so every average is a
// fraction of whole numbers however many warehouses, decimals and digits a
// month has; an amount is quantity × average, exact, then rounded once to
// the ten-thousandth, half away from zero. Nothing here rounds on the way
// in: a quantity enters as the decimal it stands for (exactQuantity), a
// value as its count of ten-thousandths.

#include "base/money.h"
#include <gmpxx.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo {

// The decimals a stored quantity keeps.
constexpr int kQuantityPlaces = 10;

// A quantity at the ten decimals a stored quantity keeps: the double
// nearest the decimal of ten places nearest q (half away from zero). Every
// running quantity (a sum of stored quantities) is taken at this after
// each step, so what binary sums leave over never adds up and the smallest
// stored quantity, 0.0000000001, stays that: a sum of two quantities below
// about 100,000 pieces is off by far less than half of it, so this gives
// their exact decimal sum. The quantity is counted in whole
// ten-thousand-millionths below 2^53 (exact in a double); from about
// 900,719 pieces up a double holds no tenth decimal and q is kept as it
// is. 0 is +0.
inline double quantityAtTenPlaces(double q)
{
    constexpr double kScale = 1e10;  // 10^kQuantityPlaces, exact in a double
    if (!(std::fabs(q) < 900719.0))
        return q;
    const double whole = double(static_cast<std::int64_t>(q));  // toward zero, exact
    const double fraction = q - whole;                           // exact
    if (fraction == 0)
        return whole + 0.0;  // a whole quantity, the usual one (+0 for -0)
    // Both exact: whole × 10^10 and the sum stay below 2^53.
    const double n = whole * kScale + std::round(fraction * kScale);
    return n == 0 ? 0.0 : n / kScale;
}

// Whether a quantity is nothing: zero at ten decimals (quantityAtTenPlaces
// gives 0 exactly where this holds). Anything from the smallest stored
// quantity up, either way, is goods (or goods owed).
inline bool quantityIsNothing(double q) { return std::fabs(q * 1e10) < 0.5; }

// The same test in a statement: a quantity q is nothing where
// ABS(q) < kNothingBelow (half the smallest stored quantity).
constexpr double kNothingBelow = 0.5e-10;

// -1, 0 or 1 as q is below nothing, nothing or above, at ten decimals.
inline int quantitySign(double q) { return quantityIsNothing(q) ? 0 : q > 0 ? 1 : -1; }

// The decimal a quantity stands for: a quantity is held as a double, the
// nearest binary fraction of a decimal of at most ten places; it is taken
// at its shortest decimal text (the one that reads back as the same
// double) rounded half away from zero to ten places. 0.1 is 1/10, not the
// binary fraction next to it. A value that is not finite counts as 0.
mpq_class exactQuantity(double q);

// x to a whole number, half away from zero.
mpz_class roundedHalfAway(const mpq_class &x);

// An amount of a month: quantity × average in ten-thousandths, rounded once
// half away from zero, and what rounding cut off (the exact product minus
// the amount, in ten-thousandths, within a half either way).
struct MonthAmount {
    Money amount;
    mpq_class cut;
};

// qty × average (ten-thousandths a unit), rounded; none where the amount
// reaches the end of the range of money or beyond.
std::optional<MonthAmount> monthAmount(const mpq_class &average, const mpq_class &qty);

// The same for a stored quantity (as exactQuantity reads it): the usual
// case, a whole quantity and an average whose parts fit 63 bits, without
// GMP's allocations; the amount alone where what rounding cut is not
// needed.
std::optional<MonthAmount> monthAmountOf(const mpq_class &average, double qty);
std::optional<Money> monthMoneyOf(const mpq_class &average, double qty);

// <0, 0 or >0 as x is below, equal to or above y, exactly: the usual
// rationals (every part within 63 bits, as what rounding cuts) by 128-bit
// products, without GMP.
int compareRationals(const mpq_class &x, const mpq_class &y);

// An average (ten-thousandths a unit) as a unit cost of `places` decimals,
// half away from zero, read back as the nearest double.
double monthUnitCost(const mpq_class &average, int places);

// One item's system of a month: sides 0 .. size() - 1.
class MonthSystem {
public:
    explicit MonthSystem(std::size_t sides);

    std::size_t size() const { return m_constants.size(); }
    // Side i weighs its average by q (its start, a row it receives).
    void addQuantity(std::size_t i, const mpq_class &q);
    // The same for stored quantities (as exactQuantity reads each): their
    // exact sum, the whole ones added up without GMP.
    void addQuantities(std::size_t i, const std::vector<double> &qs);
    // Side i received q from side j at j's average (q is also one of i's
    // quantities: add it there too).
    void addReceived(std::size_t i, std::size_t j, const mpq_class &q);
    // Side i's constant grows by v.
    void addValue(std::size_t i, Money v);
    // Side i takes side j's average: its equation is a_i - a_j = 0 (it
    // weighs nothing of its own; call it on an equation left empty).
    // What i sends to others enters their equations at a_j so.
    void tie(std::size_t i, std::size_t j);

    // Solves the system; false when it has no single answer (what came in
    // from outside cancels out, or a ring of sides receives nothing else).
    bool solve();
    // Side i's average in ten-thousandths a unit (after solve).
    const mpq_class &average(std::size_t i) const { return m_averages[i]; }

private:
    std::vector<std::vector<mpq_class>> m_matrix;  // by equation, then side
    std::vector<mpq_class> m_constants;
    std::vector<mpq_class> m_averages;
};

}  // namespace kelvo
