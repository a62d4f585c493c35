// The bounds of what the cost procedures record: the range of a recorded
// amount and the bounds each line's amounts keep.

#include "db/costmonthly.h"

namespace kelvo::db::proc::cost {

namespace {

QString lineBoundText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中的出库成本超出其入库成本的范围").arg(item, wh);
}

QString emptyWorthText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中库存为零而成本金额不为零").arg(item, wh);
}

}  // namespace

QString negativeHeldText(const QString &item, const QString &wh, const QString &document)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中经单据【%3】后尚有库存而成本金额小于零").arg(item, wh, document);
}

mpq_class unitsOf(Money m) { return mpq_class(mpz_class(static_cast<long>(m.units()))); }

void UnitRange::enter(const mpq_class &u)
{
    if (!any || compareRationals(u, lo()) < 0) {
        m_lo.set(u);
        loD = m_lo.approx();
    }
    if (!any || compareRationals(u, hi()) > 0) {
        m_hi.set(u);
        hiD = m_hi.approx();
    }
    any = true;
}

void UnitRange::enter(Money amount, double qty)
{
    if (any) {
        const double u = double(amount.units()) / qty;
        const double margin = 1e-9 * (std::fabs(loD) + std::fabs(hiD)) + 1e-6;
        if (u > loD + margin && u < hiD - margin)
            return;
    }
    // A whole quantity of fewer than 2^53 pieces is its own decimal
    // (as exactQuantity reads it): the unit cost is amount / qty.
    if (qty >= 1 && qty < 9007199254740992.0 && qty == std::trunc(qty)) {
        const std::int64_t n = amount.units(), d = static_cast<std::int64_t>(qty);
        if (!any || m_lo.compare(n, d) > 0) {
            m_lo.set(n, d);
            loD = m_lo.approx();
        }
        if (!any || m_hi.compare(n, d) < 0) {
            m_hi.set(n, d);
            hiD = m_hi.approx();
        }
        any = true;
        return;
    }
    if (any && within(amount, qty))
        return;
    enter(unitsOf(amount) / exactQuantity(qty));
}

bool UnitRange::within(Money amount, double qty) const
{
    const std::optional<Money> q = Money::fromDouble(qty);
    if (q && q->toDouble() == qty && q->units() > 0 && m_lo.small && m_hi.small) {
        // amount / (q / 10000) against n / d: amount × 10000 × d against n × q.
        const auto side = [&](const Bound &b) {
            const __int128 l = static_cast<__int128>(amount.units()) * 10000 * b.den;
            const __int128 r = static_cast<__int128>(b.num) * q->units();
            return l < r ? -1 : l > r ? 1 : 0;
        };
        if (amount.units() > -(std::int64_t(1) << 48) && amount.units() < (std::int64_t(1) << 48))
            return side(m_lo) >= 0 && side(m_hi) <= 0;
    }
    const mpq_class u = unitsOf(amount) / exactQuantity(qty);
    return u >= lo() && u <= hi();
}

LineBounds::LineBounds(const QString &item, const QString &wh, size_t rows)
    : m_item(item), m_wh(wh), m_slack(static_cast<long>(rows)), m_slackD(double(rows))
{
}

void LineBounds::opening(double qty, double unit, Money worth, bool had, bool unitHeld)
{
    if (!had)
        return;
    if (quantitySign(qty) > 0) {
        m_range.enter(worth, qty);  // what it holds, a unit
        if (unitHeld && unit > 0)
            enter(mpq_class(unit) * 10000);
    } else if (unit != 0) {
        enter(mpq_class(unit) * 10000);  // the last known unit cost, of goods that entered before
    }
}

void LineBounds::entered(double qty, Money amount)
{
    if (quantitySign(qty) > 0)
        m_range.enter(amount, qty);
}

void LineBounds::line(double qty, Money cost) const
{
    if (quantitySign(qty) <= 0)
        return;
    // Most lines lie well inside their bounds: doubles see that (with
    // a margin far above their rounding), and only a line near a bound
    // is compared exactly.
    const UnitRange &r = m_range;
    const double cd = double(cost.units());
    const double margin = 1e-9 * (std::fabs(cd) + std::fabs(r.hiD * qty) + std::fabs(r.loD * qty)) + 1;
    if (cd >= -m_slackD + margin &&
        (!r.any || (cd >= r.loD * qty - m_slackD + margin && cd <= r.hiD * qty + m_slackD - margin)))
        return;
    const mpq_class c = unitsOf(cost), q = exactQuantity(qty);
    if (c < -m_slack || (r.any && (c < r.lo() * q - m_slack || c > r.hi() * q + m_slack)))
        throw CostRefused(lineBoundText(m_item, m_wh), m_item, m_wh);
}

void LineBounds::balance(double qty, Money worth) const
{
    if (quantityIsNothing(qty) && worth.units() != 0)
        throw CostRefused(emptyWorthText(m_item, m_wh), m_item, m_wh);
}

QString costRangeText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中的成本金额超出可记录的范围").arg(item, wh);
}

QString unbalancedText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中的月成本无法结平").arg(item, wh);
}

Money checkedPlus(Money a, Money b, const QString &item, const QString &wh)
{
    const __int128 s = static_cast<__int128>(a.units()) + b.units();
    if (s > Money::kMaxUnits || s < -Money::kMaxUnits)
        throw CostRefused(costRangeText(item, wh), item, wh);
    return Money::fromUnits(static_cast<std::int64_t>(s));
}

Money storedAmount(double stored, const QString &item, const QString &wh)
{
    const Money m = amountOf(stored);
    if (m.units() == Money::kMaxUnits || m.units() == -Money::kMaxUnits)
        throw CostRefused(costRangeText(item, wh), item, wh);
    return m;
}

namespace {

// The bound recordedAmount refuses beyond (a RecordedRangeLifted widens it).
std::int64_t recordedUnits = kRecordedUnits;

}  // namespace

}  // namespace kelvo::db::proc::cost

namespace kelvo::db::proc {

bool recordable(Money amount)
{
    return amount.units() <= cost::recordedUnits && amount.units() >= -cost::recordedUnits;
}

Money recordedAmount(Money amount, const QString &itemNo, const QString &warehouseNo)
{
    if (!recordable(amount))
        throw CostRefused(cost::costRangeText(itemNo, warehouseNo), itemNo, warehouseNo);
    return amount;
}

RecordedRangeLifted::RecordedRangeLifted() : m_was(std::exchange(cost::recordedUnits, Money::kMaxUnits)) {}

RecordedRangeLifted::~RecordedRangeLifted() { cost::recordedUnits = m_was; }

}  // namespace kelvo::db::proc
