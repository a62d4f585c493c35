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

namespace kelvo {

LineAmounts lineTaxAndAmount(double q, double p, double d, double r, bool taxIncluded, int decimals)
{
    if (decimals <= Money::kPlaces) {
        if (const auto m = exactLineMoney(q, p, d, r, taxIncluded, decimals))
            return {m->tax.toDouble(), m->amount.toDouble()};
    }
    // More places than money keeps, or a line beyond its range (the saves
    // refuse those): computed in doubles, as shown.
    const double gross = q * p * d / 100.0;
    LineAmounts out;
    if (taxIncluded) {
        out.tax = RoundTo(gross / (1.0 + r / 100.0) * r / 100.0, decimals);
        out.amount = RoundTo(gross, decimals);
    } else {
        out.tax = RoundTo(gross * r / 100.0, decimals);
        out.amount = RoundTo(gross + out.tax, decimals);
    }
    return out;
}

double lineAmount(double q, double p, int decimals) { return lineTaxAndAmount(q, p, 100, 0, true, decimals).amount; }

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
            const db::proc::ItemUnits units{q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()};
            price = db::proc::convertUnitPrice(units, q.value(0).toDouble(), units.mainUnit, unit);
        }
    }
    return RoundTo(price, options.UnitPriceDecimals);
}

QString unrecordableNumberText(int itm, const QString &title)
{
    return QStringLiteral("第【%1】项的%2不是有效的数字或超出可记录的范围，请您重新录入。").arg(itm).arg(title);
}

void refuseUnrecordableNumbers(int itm, std::initializer_list<LineNumberCell> cells)
{
    for (const LineNumberCell &c : cells)
        if (!Money::fits(c.value))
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
    if (q < 0)
        throw LineRefused(negativeQuantityText(itm), itm, column);
}

void refuseUnrecordableGoodsLine(int itm, double q, double p, double d, double r, bool taxIncluded, int decimals,
                                 bool positiveQuantity)
{
    const LineRoles roles = goodsLineRoles();
    refuseUnrecordableNumbers(itm, {{q, roles.column(LineRole::Quantity), QStringLiteral("数量")},
                                    {p, roles.column(LineRole::UnitPrice), QStringLiteral("单价")},
                                    {d, roles.column(LineRole::Discount), QStringLiteral("折扣")},
                                    {r, roles.column(LineRole::TaxRate), QStringLiteral("税率")}});
    if (positiveQuantity)
        refuseNegativeQuantity(itm, q, roles.column(LineRole::Quantity));
    if (d < 0 || d > 100)
        throw LineRefused(discountRangeText(itm), itm, roles.column(LineRole::Discount));
    if (r < 0 || r > 100)
        throw LineRefused(taxRateRangeText(itm), itm, roles.column(LineRole::TaxRate));
    if (!exactLineMoney(q, p, d, r, taxIncluded, decimals))
        throw LineRefused(unrecordableNumberText(itm, QStringLiteral("金额")), itm, roles.column(LineRole::Amount));
}

void refuseUnrecordableStockLine(int itm, double q, double p, int decimals, int quantityColumn, int priceColumn,
                                 int amountColumn)
{
    refuseUnrecordableNumbers(itm, {{q, quantityColumn, QStringLiteral("数量")}, {p, priceColumn, QStringLiteral("单价")}});
    if (!exactLineMoney(q, p, 100, 0, true, decimals))
        throw LineRefused(unrecordableNumberText(itm, QStringLiteral("金额")), itm, amountColumn);
}

double roundTotal(double value, int decimals) { return RoundTo(value, decimals); }

std::optional<LinesTotals> exactLinesTotals(const QList<LineFigures> &lines, bool taxIncluded, int priceDecimals,
                                            int quantityDecimals, int totalDecimals)
{
    if (priceDecimals > Money::kPlaces || totalDecimals > Money::kPlaces)
        return std::nullopt;
    QList<double> quantities;
    QList<Money> tax, amount, rebate;
    for (const LineFigures &l : lines) {
        const auto m = exactLineMoney(l.quantity, l.unitPrice, l.discount, l.rate, taxIncluded, priceDecimals);
        if (!m)
            return std::nullopt;
        quantities.append(l.quantity);
        tax.append(m->tax);
        amount.append(m->amount);
        if (l.rebate)
            rebate.append(m->amount);
    }
    const auto quantity = roundedExactSum(quantities, quantityDecimals);
    if (!quantity)
        return std::nullopt;
    LinesTotals t;
    t.quantity = *quantity;
    try {
        t.tax = Money::sum(tax).rounded(totalDecimals).toDouble();
        t.amount = Money::sum(amount).rounded(totalDecimals).toDouble();
        t.rebate = Money::sum(rebate).rounded(totalDecimals).toDouble();
    } catch (const MoneyOutOfRange &) {
        return std::nullopt;
    }
    return t;
}

}  // namespace kelvo
