#pragma once
// The money of one document line and the purchase price proposal: one
// formula for every line grid, picker and statement.

#include <QDate>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

struct LineAmounts {
    double tax = 0;
    double amount = 0;
};

// Tax and amount of a line of quantity q, unit price p, discount d (per
// cent, 100 = none) and tax rate r (per cent), each rounded half away from
// zero to `decimals` places. Prices including tax: tax = R(q·p·d/100 /
// (1 + r/100) · r/100), amount = R(q·p·d/100). Otherwise tax =
// R(q·p·d/100 · r/100), amount = R(q·p·d/100 + tax) with the rounded tax.
LineAmounts lineTaxAndAmount(double q, double p, double d, double r, bool taxIncluded, int decimals);

// Quantity times price, exactly, rounded once half away from zero to
// `decimals` (lineTaxAndAmount without discount and tax): the amount of a
// stock line.
double lineAmount(double q, double p, int decimals);

// The totals of a document's lines, each held as it is shown: quantity to
// `quantityDecimals`, tax, amount and the rebate amount (lines that
// `isRebate` picks) to `totalDecimals`; line tax and amount as
// lineTaxAndAmount gives them. Line is any type with quantity, unitPrice,
// discount and rate. The totals are the exact sums of the rounded lines
// (and of the quantities), rounded once.
struct LinesTotals {
    double quantity = 0, tax = 0, amount = 0, rebate = 0;
};
struct LineFigures {
    double quantity = 0, unitPrice = 0, discount = 100, rate = 0;
    bool rebate = false;
};
// The exact totals; none when a line or total leaves the range of money
// (base/money.h) or more places are asked than it keeps.
std::optional<LinesTotals> exactLinesTotals(const QList<LineFigures> &lines, bool taxIncluded, int priceDecimals,
                                            int quantityDecimals, int totalDecimals);
double roundTotal(double value, int decimals);  // RoundTo, for the template below
template <class Line, class IsRebate>
LinesTotals linesTotals(const QList<Line> &lines, bool taxIncluded, int priceDecimals, int quantityDecimals,
                        int totalDecimals, IsRebate isRebate)
{
    QList<LineFigures> figures;
    figures.reserve(lines.size());
    for (const Line &l : lines)
        figures.append({l.quantity, l.unitPrice, l.discount, l.rate, static_cast<bool>(isRebate(l))});
    if (const auto exact = exactLinesTotals(figures, taxIncluded, priceDecimals, quantityDecimals, totalDecimals))
        return *exact;
    // Beyond money's range or places: summed in doubles, as shown.
    LinesTotals t;
    for (const Line &l : lines) {
        const LineAmounts a = lineTaxAndAmount(l.quantity, l.unitPrice, l.discount, l.rate, taxIncluded, priceDecimals);
        t.quantity += l.quantity;
        t.tax += a.tax;
        t.amount += a.amount;
        if (isRebate(l))
            t.rebate += a.amount;
    }
    t.quantity = roundTotal(t.quantity, quantityDecimals);
    t.tax = roundTotal(t.tax, totalDecimals);
    t.amount = roundTotal(t.amount, totalDecimals);
    t.rebate = roundTotal(t.rebate, totalDecimals);
    return t;
}

// Numbers that cannot be booked: a quantity, price, discount, rate or
// amount that is not finite or lies beyond the range of money
// (base/money.h). The saves refuse such a line with LineRefused at the
// cell, naming the line and the column: "第【3】项的数量不是有效的数字或超出
// 可记录的范围，请您重新录入。"
struct LineNumberCell {
    double value = 0;
    int column = 0;
    QString title;  // the column's title in the text
};
QString unrecordableNumberText(int itm, const QString &title);
void refuseUnrecordableNumbers(int itm, std::initializer_list<LineNumberCell> cells);
// A goods line (the goods grid's columns): quantity, unit price, discount
// and tax rate, then its tax and amount as lineTaxAndAmount computes them.
// A discount or a tax rate outside 0 to 100 per cent is refused, and so is
// a quantity below 0 when `positiveQuantity` (a document whose direction
// the lines keep: returns and deliveries).
void refuseUnrecordableGoodsLine(int itm, double q, double p, double d, double r, bool taxIncluded, int decimals,
                                 bool positiveQuantity = false);
// "第【3】项商品的数量不可小于零，请您重新录入。" and the texts of a discount
// or a tax rate outside 0 to 100.
QString negativeQuantityText(int itm);
QString discountRangeText(int itm);
QString taxRateRangeText(int itm);
// A quantity below 0 is refused at `column` of line `itm`.
void refuseNegativeQuantity(int itm, double q, int column);
// A stock line (the stock grid's columns, quantity `quantityColumn`, price
// `priceColumn` and amount `amountColumn`): quantity, unit price and q × p.
void refuseUnrecordableStockLine(int itm, double q, double p, int decimals, int quantityColumn = 10,
                                 int priceColumn = 11, int amountColumn = 12);

// Purchase price source switches (company options), in the order tested.
struct PurchasePriceOptions {
    bool StockinUnitPrice = false;   // price policy (GetPrice, purchase side)
    bool StockinUnitPrice2 = false;  // latest purchase price (GetNearStockinPrice)
    int UnitPriceDecimals = 2;
    static PurchasePriceOptions fromLogin(const LoginState &login);
};

// The proposed purchase unit price of a line, rounded to UnitPriceDecimals:
// the price policy for the quantity when StockinUnitPrice is set, else the
// latest purchase price in that unit from that supplier when
// StockinUnitPrice2 is set, else the item's ItemInPrice; 0 when the source
// has nothing.
double GetPurchaseUnitPrice(db::Database &db, const QString &supplierNo, const QString &itemNo, const QString &unit,
                            double quantity, const QDate &date, const PurchasePriceOptions &options);

}  // namespace kelvo
