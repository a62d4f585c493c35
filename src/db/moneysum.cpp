/*
 * Adds up amounts for SQLite as whole ten-thousandths instead of doubles, so rounding errors do
 * not pile up from row to row. Registration ties a step and a final callback to one connection, so
 * every connection that uses the function needs it. The step turns a row's value into units and
 * adds them to a state SQLite keeps per group; the final callback turns that state into a double,
 * NULL or an error.
 */
#include "db/moneysum.h"

#include "base/money.h"

#include <cmath>
#include <cstdint>
#include <sqlite3.h>

namespace kelvo::db {

namespace {

// SQLite hands this out as zeroed memory and no constructor runs, so all zero bytes must remain a
// valid empty state.
struct MoneySumState {
    __int128 units = 0;
    bool any = false;
    bool failed = false;
};

constexpr __int128 kSumLimit = Money::kMaxUnits;

// The value in ten-thousandths as the program wrote it. Below 1e9 a double
// near a multiple of 0.0001 is that multiple (the product's error is far
// below half a unit); everything else goes through its shortest decimal.
bool unitsOf(double value, std::int64_t &units)
{
    if (!std::isfinite(value))
        return false;
    if (std::fabs(value) < 1e9) {
        const double scaled = value * 10000.0;
        const double whole = std::nearbyint(scaled);
        // 0.12345 scales to about 1234.5, half a unit from a whole number, so it is left to
        // Money::fromDouble.
        if (std::fabs(scaled - whole) < 0.01) {
            units = static_cast<std::int64_t>(whole);
            return true;
        }
    }
    const std::optional<Money> m = Money::fromDouble(value);
    if (!m)
        return false;
    units = m->units();
    return true;
}

void moneySumStep(sqlite3_context *context, int, sqlite3_value **args)
{
    auto *s = static_cast<MoneySumState *>(sqlite3_aggregate_context(context, sizeof(MoneySumState)));
    if (!s || s->failed || sqlite3_value_type(args[0]) == SQLITE_NULL)
        return;
    std::int64_t units = 0;
    if (sqlite3_value_type(args[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 whole = sqlite3_value_int64(args[0]);
        // Checked before the multiplication, which could otherwise overflow 64 bits.
        if (whole > Money::kMaxUnits / Money::kUnitsPerOne || whole < -Money::kMaxUnits / Money::kUnitsPerOne) {
            s->failed = true;
            return;
        }
        units = whole * Money::kUnitsPerOne;
    } else if (!unitsOf(sqlite3_value_double(args[0]), units)) {
        s->failed = true;
        return;
    }
    s->units += units;
    s->any = true;
    // Tested after every row and never reset: a running sum that leaves the range fails the group
    // even if later rows would bring it back.
    if (s->units > kSumLimit || s->units < -kSumLimit)
        s->failed = true;
}

void moneySumFinal(sqlite3_context *context)
{
    // Size 0 allocates nothing, so a group without rows yields a null pointer here and ends as
    // NULL.
    auto *s = static_cast<MoneySumState *>(sqlite3_aggregate_context(context, 0));
    if (!s || !s->any) {
        // A bad value before any good one leaves any false, and must not pass for an empty group.
        if (s && s->failed)
            sqlite3_result_error(context, "kelvo_msum: a value money cannot hold", -1);
        else
            sqlite3_result_null(context);
        return;
    }
    if (s->failed) {
        sqlite3_result_error(context, "kelvo_msum: a value money cannot hold", -1);
        return;
    }
    const auto units = static_cast<std::int64_t>(s->units);
    // Both numbers exact as doubles: one rounding, to the nearest double.
    if (units < (std::int64_t(1) << 53) && units > -(std::int64_t(1) << 53))
        sqlite3_result_double(context, double(units) / double(Money::kUnitsPerOne));
    else
        sqlite3_result_double(context, Money::fromUnits(units).toDouble());
}

}  // namespace

bool registerMoneySum(sqlite3 *connection)
{
    if (!connection)
        return false;
    return sqlite3_create_function_v2(connection, "kelvo_msum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      nullptr, moneySumStep, moneySumFinal, nullptr) == SQLITE_OK;
}

}  // namespace kelvo::db
