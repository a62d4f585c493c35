/*
 * Computes and checks the money of document lines and proposes purchase prices. Line amounts all
 * come from tryLineTaxAndAmount; the other amount functions wrap it, either passing on an empty
 * result or throwing. The refuse functions check one line and throw LineRefused with the line and
 * column, so that the cell can be found, while the totals throw PostingRefused with the name of
 * the total. linesTotalsOf expects lines that have passed such checks, rounds each line first and
 * then adds up the rounded figures.
 */
#include "core/lineamounts.h"

#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/documentdesc.h"
#include "base/money.h"
#include "core/purchasesave.h"
#include "db/database.h"
#include "db/costing.h"
#include "db/procedures.h"

#include <QSqlQuery>
#include <algorithm>

namespace kelvo {

// Clamped at both ends: -1 gives 0, and 6 gives 4, the most places money keeps.
int amountPlaces(int decimals) { return std::clamp(decimals, 0, Money::kPlaces); }

std::optional<LineAmounts> tryLineTaxAndAmount(double q, double p, double d, double r, bool taxIncluded,
                                               int decimals)
{
    return exactLineMoney(q, p, d, r, taxIncluded, amountPlaces(decimals));
}

LineAmounts lineTaxAndAmount(double q, double p, double d, double r, bool taxIncluded, int decimals)
{
    if (const auto a = tryLineTaxAndAmount(q, p, d, r, taxIncluded, decimals))
        return *a;
    throw MoneyOutOfRange(QStringLiteral("金额超出可记录的范围"));
}

std::optional<Money> tryLineAmount(double q, double p, int decimals)
{
    // Discount 100 and rate 0 leave quantity times price, with no tax to split off: 3 at 1.25
    // gives 3.75.
    if (const auto a = tryLineTaxAndAmount(q, p, 100, 0, true, decimals))
        return a->amount;
    return std::nullopt;
}

Money lineAmount(double q, double p, int decimals) { return lineTaxAndAmount(q, p, 100, 0, true, decimals).amount; }

std::optional<Money> keptAmount(Money amount, int decimals)
{
    try {
        // Rounded before the bound is tested, because rounding away from zero can itself carry an
        // amount past the bound. An overflow while rounding counts as not keepable too.
        const Money kept = amount.rounded(amountPlaces(decimals));
        if (!kept.withinLimit())
            return std::nullopt;
        return kept;
    } catch (const MoneyOutOfRange &) {
        return std::nullopt;
    }
}

bool keepable(double value)
{
    // Quantities and prices are held to the same bound as money, so one test serves all the cells
    // of a line.
    const std::optional<Money> m = Money::fromDouble(value);
    return m && m->withinLimit();
}

bool keepable(const LineAmounts &a) { return a.amount.withinLimit() && a.tax.withinLimit(); }

double keptQuantity(double quantity, int quantityDecimals)
{
    // Negative places count as 0. There is no upper clamp as in amountPlaces, since a quantity is
    // a double and not Money.
    return roundHalfAway(quantity, std::max(0, quantityDecimals));
}

PurchasePriceOptions PurchasePriceOptions::fromLogin(const LoginState &l)
{
    PurchasePriceOptions o;
    o.StockinUnitPrice = l.StockinUnitPrice;
    o.StockinUnitPrice2 = l.StockinUnitPrice2;
    o.UnitPriceDecimals = l.UnitPriceDecimals;
    return o;
}

double GetPurchaseUnitPrice(db::Database &db, const QString &supplierNo, const QString &itemNo, const QString &unit,
                            double quantity, const QDate &date, const PurchasePriceOptions &options)
{
    // Every price is proposed per the line's unit: a policy's price is kept
    // per its own unit, the reference price per the main unit.
    double price = 0;
    // The first switch that is set decides alone. A policy or a latest purchase without a price
    // leaves 0 and does not fall through to the next source.
    if (options.StockinUnitPrice) {
        if (const auto p = db::proc::GetPolicyPrice(db, supplierNo, itemNo, date, quantity, false))
            price = db::proc::UnitPriceIn(db, itemNo, p->unitPrice, p->unit, unit);
    } else if (options.StockinUnitPrice2) {
        price = db::proc::GetNearStockinPrice(db, itemNo, unit, supplierNo).value_or(0.0);
    } else {
        QSqlQuery q = db.exec(QStringLiteral("Select ItemInPrice, ItemUnit, ItemUnit1, ItemUnitRelation From ItemTable "
                                             "Where ItemNo = :A1"),
                              {{QStringLiteral("A1"), itemNo}});
        if (q.next()) {  // no row: 0
            // The column order of the SELECT matters here: values 1 to 3 are the units and their
            // relation, value 0 the price per main unit.
            const db::proc::ItemUnits units{q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()};
            price = db::proc::convertUnitPrice(units, q.value(0).toDouble(), units.mainUnit, unit);
        }
    }
    // Rounded once, after the conversion to the line's unit, so that no rounding error is
    // multiplied by the unit relation.
    return RoundTo(price, options.UnitPriceDecimals);
}

QString unrecordableNumberText(int itm, const QString &title)
{
    // The title is put in last, so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("第【%1】项的%2不是有效的数字或超出可记录的范围，请您重新录入。").arg(itm).arg(title);
}

QString beyondLimitNumberText(int itm, const QString &title)
{
    // %3 stands twice and both places get the same text, the lower and the upper end of the bound.
    // Title and bound go in with one call, so neither is searched for placeholders.
    return QStringLiteral("第【%1】项的%2超出可记录的范围（-%3至%3），请您重新录入。").arg(itm).arg(title, Money::limitText());
}

void refuseUnrecordableNumbers(int itm, std::initializer_list<LineNumberCell> cells)
{
    // The cells are tested in the order given, and the first bad one is the one reported.
    for (const LineNumberCell &c : cells)
        if (!keepable(c.value))
            throw LineRefused(unrecordableNumberText(itm, c.title), itm, c.column);
}

QString negativeQuantityText(int itm)
{
    return QStringLiteral("第【%1】项商品的数量不可小于零，请您重新录入。").arg(itm);
}

QString discountRangeText(int itm)
{
    return QStringLiteral("第【%1】项商品的折扣必须介于0和100之间，请您重新录入。").arg(itm);
}

QString taxRateRangeText(int itm)
{
    return QStringLiteral("第【%1】项商品的税率必须介于0和100之间，请您重新录入。").arg(itm);
}

void refuseNegativeQuantity(int itm, double q, int column)
{
    // A quantity that is NaN passes this comparison, so refuseUnrecordableNumbers has to run first
    // where that can occur.
    if (q < 0)
        throw LineRefused(negativeQuantityText(itm), itm, column);
}

void refuseUnrecordableGoodsLine(int itm, double q, double p, double d, double r, bool taxIncluded, int decimals,
                                 bool positiveQuantity)
{
    const LineRoles roles = goodsLineRoles();
    // Must come before the range checks below: NaN compares false with both 0 and 100 and would
    // slip through them.
    refuseUnrecordableNumbers(itm, {{q, roles.column(LineRole::Quantity), QStringLiteral("数量")},
                                    {p, roles.column(LineRole::UnitPrice), QStringLiteral("单价")},
                                    {d, roles.column(LineRole::Discount), QStringLiteral("折扣")},
                                    {r, roles.column(LineRole::TaxRate), QStringLiteral("税率")}});
    if (positiveQuantity)
        refuseNegativeQuantity(itm, q, roles.column(LineRole::Quantity));
    // Both ends are allowed: 0 makes the line free of charge, 100 means no discount.
    if (d < 0 || d > 100)
        throw LineRefused(discountRangeText(itm), itm, roles.column(LineRole::Discount));
    if (r < 0 || r > 100)
        throw LineRefused(taxRateRangeText(itm), itm, roles.column(LineRole::TaxRate));
    // Inputs that pass one by one can still give too large a product: 1,000,000,000 at
    // 1,000,000,000 is beyond the bound, and the refusal then points at the amount cell.
    const auto a = tryLineTaxAndAmount(q, p, d, r, taxIncluded, decimals);
    if (!a || !keepable(*a))
        throw LineRefused(unrecordableNumberText(itm, QStringLiteral("金额")), itm, roles.column(LineRole::Amount));
}

void refuseUnrecordableStockLine(int itm, double q, double p, int decimals, int quantityColumn, int priceColumn,
                                 int amountColumn)
{
    refuseUnrecordableNumbers(itm, {{q, quantityColumn, QStringLiteral("数量")}, {p, priceColumn, QStringLiteral("单价")}});
    const auto a = tryLineAmount(q, p, decimals);
    // Tax needs no test here, as a stock line is computed with rate 0. Negative quantities are let
    // through.
    if (!a || !a->withinLimit())
        throw LineRefused(unrecordableNumberText(itm, QStringLiteral("金额")), itm, amountColumn);
}

QString totalOutOfRangeText(const QString &title)
{
    return QStringLiteral("%1超出可记录的范围，请您重新录入。").arg(title);
}

Money recordableSum(const QList<Money> &amounts, int decimals, const QString &title)
{
    try {
        // Added up exactly and rounded once at the end. An overflow in the sum or the rounding
        // drops out of the catch to the same refusal as a total beyond the bound.
        const Money total = Money::sum(amounts).rounded(amountPlaces(decimals));
        if (total.withinLimit())
            return total;
    } catch (const MoneyOutOfRange &) {
    }
    throw posting::PostingRefused(totalOutOfRangeText(title));
}

double recordableTotal(std::optional<double> total, const QString &title)
{
    // An empty total is tested first, since it must not be dereferenced.
    if (!total || !keepable(*total))
        throw posting::PostingRefused(totalOutOfRangeText(title));
    return *total;
}

LinesTotals linesTotalsOf(const QList<LineFigures> &lines, bool taxIncluded, int priceDecimals, int quantityDecimals,
                          int totalDecimals)
{
    QList<double> quantities;
    QList<Money> tax, amount, rebate;
    quantities.reserve(lines.size());
    tax.reserve(lines.size());
    amount.reserve(lines.size());
    for (const LineFigures &l : lines) {
        // The saves refuse a line that cannot be booked before they add up.
        const auto m = tryLineTaxAndAmount(l.quantity, l.unitPrice, l.discount, l.rate, taxIncluded, priceDecimals);
        if (!m || !keepable(*m))
            throw posting::PostingRefused(totalOutOfRangeText(QStringLiteral("合计金额")));
        quantities.append(l.quantity);
        tax.append(m->tax);
        amount.append(m->amount);
        // A rebate line counts in the amount as well; the rebate total is a part of it and not an
        // addition.
        if (l.rebate)
            rebate.append(m->amount);
    }
    LinesTotals t;
    // Quantities are summed as they come in and rounded as a total, so lines should already hold
    // kept quantities if the total is to match them.
    t.quantity = recordableTotal(roundedExactSum(quantities, quantityDecimals), QStringLiteral("合计数量"));
    t.tax = recordableSum(tax, totalDecimals, QStringLiteral("合计税额"));
    t.amount = recordableSum(amount, totalDecimals, QStringLiteral("合计金额"));
    t.rebate = recordableSum(rebate, totalDecimals, QStringLiteral("返利合计"));
    return t;
}

}  // namespace kelvo
