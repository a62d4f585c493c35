// Numbers laid out by a display pattern, as the grids' cells and footers
// show them.

#include "platform/datagrid.h"

#include "core/helpers.h"

#include <cmath>

namespace kelvo::ui {

namespace {

// A display pattern read once: how many decimals it shows (at least
// minDec), at least minInt whole digits, thousands grouped or not.
struct NumberPattern {
    bool grouping = false;
    int minInt = 0;
    int decimals = 0;
    int minDec = 0;
};

NumberPattern readPattern(const QString &pattern)
{
    NumberPattern n;
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString decPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    n.grouping = intPart.contains(QLatin1Char(','));
    n.minInt = static_cast<int>(intPart.count(QLatin1Char('0')));
    for (const QChar c : decPart) {
        if (c == QLatin1Char('0')) {
            ++n.decimals;
            n.minDec = n.decimals;
        } else if (c == QLatin1Char('#')) {
            ++n.decimals;
        } else {
            break;
        }
    }
    return n;
}

// The digits of a value already rounded to the pattern's decimals
// ("1234.50", no sign) laid out as the pattern says.
QString layOut(const QString &digits, bool negative, const NumberPattern &n)
{
    QString ip = digits, fp;
    const int p = digits.indexOf(QLatin1Char('.'));
    if (p >= 0) {
        ip = digits.left(p);
        fp = digits.mid(p + 1);
    }
    while (fp.size() > n.minDec && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip == QLatin1String("0") && n.minInt == 0)
        ip.clear();
    while (ip.size() < n.minInt)
        ip.prepend(QLatin1Char('0'));
    if (n.grouping && ip.size() > 3) {
        QString g;
        const int count = static_cast<int>(ip.size());
        for (int i = 0; i < count; ++i) {
            if (i > 0 && (count - i) % 3 == 0)
                g += QLatin1Char(',');
            g += ip[i];
        }
        ip = g;
    }
    QString out = fp.isEmpty() ? ip : ip + QLatin1Char('.') + fp;
    if (negative && !out.isEmpty())
        out.prepend(QLatin1Char('-'));
    return out;
}

}  // namespace

QString formatWithPattern(double value, const QString &pattern)
{
    const NumberPattern n = readPattern(pattern);
    const double rounded = RoundTo(value, n.decimals);
    return layOut(QString::number(std::fabs(rounded), 'f', n.decimals), rounded < 0, n);
}

QString formatWithPattern(Money value, const QString &pattern)
{
    const NumberPattern n = readPattern(pattern);
    if (n.decimals > Money::kPlaces)
        return formatWithPattern(value.toDouble(), pattern);
    Money rounded;
    try {
        rounded = value.rounded(n.decimals);
    } catch (const MoneyOutOfRange &) {
        return formatWithPattern(value.toDouble(), pattern);
    }
    const bool negative = rounded < Money();
    return layOut((negative ? -rounded : rounded).toString(n.decimals), negative, n);
}

}  // namespace kelvo::ui
