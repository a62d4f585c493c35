#pragma once
// The money of one document line and the purchase price proposal: one
// formula for every line grid, picker and statement.

#include "base/money.h"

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

// The tax and amount of a line, in money.
using LineAmounts = LineMoney;

// The places an amount is kept to: `decimals` within what money keeps (0 to
// 4). More places than money keeps cannot be stored.
int amountPlaces(int decimals);

// Tax and amount of a line of quantity q, unit price p, discount d (per
// cent, 100 = none) and tax rate r (per cent), each rounded half away from
// zero to amountPlaces(decimals) places. Prices including tax: tax =
// R(q·p·d/100 / (1 + r/100) · r/100), amount = R(q·p·d/100). Otherwise tax =
// R(q·p·d/100 · r/100), amount = R(q·p·d/100 + tax) with the rounded tax.
// None when an input is not finite or a result leaves the range of money;
// lineTaxAndAmount throws MoneyOutOfRange then.
std::optional<LineAmounts> tryLineTaxAndAmount(double q, double p, double d, double r, bool taxIncluded,
                                               int decimals);
LineAmounts lineTaxAndAmount(double q, double p, double d, double r, bool taxIncluded, int decimals);

// Quantity times price, exactly, rounded once half away from zero to
// amountPlaces(decimals) (lineTaxAndAmount without discount and tax): the
// amount of a stock line.
std::optional<Money> tryLineAmount(double q, double p, int decimals);
Money lineAmount(double q, double p, int decimals);

// The amount a document keeps of an amount typed in: rounded half away
// from zero to amountPlaces(decimals) where it enters the core, so that its
// lines, its total and what it books are the amounts it shows. None when
// it lies beyond the bound of amounts (Money::kLimitUnits).
std::optional<Money> keptAmount(Money amount, int decimals);
// Whether a figure (an amount, a quantity, a price), or a line's tax and
// amount, lies within that bound: what the program keeps exactly.
bool keepable(double value);
bool keepable(const LineAmounts &amounts);

// The quantity a line keeps: rounded half away from zero to the firm's
// quantity places, where it enters the core, so that the line's amount is
// that of the quantity its document's total counts.
double keptQuantity(double quantity, int quantityDecimals);
template <class Line>
QList<Line> withKeptQuantities(QList<Line> lines, int quantityDecimals)
{
    for (Line &l : lines)
        l.quantity = keptQuantity(l.quantity, quantityDecimals);
    return lines;
}

// The totals of a document's lines, each held as it is shown: quantity to
// `quantityDecimals`, tax, amount and the rebate amount (lines that
// `isRebate` picks) to amountPlaces(totalDecimals); line tax and amount as
// lineTaxAndAmount gives them. Line is any type with quantity, unitPrice,
// discount and rate. The totals are the exact sums of the rounded lines
// (and of the quantities), rounded once.
struct LinesTotals {
    double quantity = 0;
    Money tax, amount, rebate;
};
struct LineFigures {
    double quantity = 0, unitPrice = 0, discount = 100, rate = 0;
    bool rebate = false;
};
// The totals; a line or a total beyond the bound of amounts is refused
// (recordableSum).
LinesTotals linesTotalsOf(const QList<LineFigures> &lines, bool taxIncluded, int priceDecimals, int quantityDecimals,
                          int totalDecimals);
template <class Line, class IsRebate>
LinesTotals linesTotals(const QList<Line> &lines, bool taxIncluded, int priceDecimals, int quantityDecimals,
                        int totalDecimals, IsRebate isRebate)
{
    QList<LineFigures> figures;
    figures.reserve(lines.size());
    for (const Line &l : lines)
        figures.append({l.quantity, l.unitPrice, l.discount, l.rate, static_cast<bool>(isRebate(l))});
    return linesTotalsOf(figures, taxIncluded, priceDecimals, quantityDecimals, totalDecimals);
}

// A document total beyond what can be booked is refused with
// posting::PostingRefused, naming the total:
// "合计金额超出可记录的范围，请您重新录入。"
QString totalOutOfRangeText(const QString &title);
// The exact sum of the amounts rounded to amountPlaces(decimals); refused
// beyond the bound of amounts.
Money recordableSum(const QList<Money> &amounts, int decimals, const QString &title);
// A quantity total (as roundedExactSum gives it): none or beyond the bound
// of amounts is refused.
double recordableTotal(std::optional<double> total, const QString &title);
// Numbers that cannot be booked: a quantity, price, discount, rate or
// amount that is not finite or lies beyond the bound of amounts
// (Money::kLimitUnits, base/money.h). The saves refuse such a line with LineRefused at the
// cell, naming the line and the column: "第【3】项的数量不是有效的数字或超出
// 可记录的范围，请您重新录入。"
struct LineNumberCell {
    double value = 0;
    int column = 0;
    QString title;  // the column's title in the text
};
QString unrecordableNumberText(int itm, const QString &title);
// A number typed beyond the bound of amounts, named with the bound:
// "第【3】项的金额超出可记录的范围（-100,000,000,000至100,000,000,000），请您重新录入。"
QString beyondLimitNumberText(int itm, const QString &title);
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
