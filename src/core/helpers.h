#pragma once
// Common helpers every screen calls: the permission test, number patterns,
// the row-version literal, date-range presets, the partner's discount, the
// proposed sales price and the two text conversions of report templates.

#include "base/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct LoginState;

// May the user open the form? Reads SearchFlag of the user's row (form
// names compare without regard to case); no row means no.
bool HasPermission(db::Database &db, const QString &userNo, const QString &formName);

// A number typed into a box or cell: an empty text counts as 0; a sign in
// front, digits and one point, commas taken only as thousands separators
// between groups of three digits of the whole part ("1,234.5"; "1,5" is no
// number); a number beyond the bound of amounts (Money::kLimitUnits) gives
// none, as does any other text (an exponent, "1e3", included). The text is
// read as the decimal it is (Money::parse), to the double nearest to it:
// within the bound that double gives back the typed decimal.
std::optional<double> parseTypedNumber(const QString &text);
// The same, telling a number beyond the bound from no number.
enum class TypedNumber { Number, BeyondLimit, Unreadable };
TypedNumber readTypedNumber(const QString &text, double *value = nullptr);
// A typed amount straight as money (more than four places rounded half
// away from zero); none where parseTypedNumber gives none.
std::optional<Money> parseTypedAmount(const QString &text);

// Does the text hold a control character (a line break, tab, NUL, ...) or a
// Unicode line or paragraph separator?
bool hasControlCharacters(const QString &text);

QString ZeroDigits(int count);
// "0." + zeros: the rounding pattern. RoundTo rounds the value's shortest
// decimal half away from zero, exactly (roundHalfAway, base/money.h).
double RoundTo(double value, int decimals);
// Display patterns of the decimal places.
QString DisplayPattern(int decimals);        // "#,###,###,###,##0." + zeros
QString GridDisplayPattern(int decimals);    // "#,###,###,###,###." + zeros
// Formats a value with thousands separators and the given decimals.
QString FormatNumber(double value, int decimals, bool leadingZero = true);

// "0x" followed by two upper-case hexadecimal digits per byte. A row
// version held as an integer is written as its eight big-endian bytes.
QString ToHexLiteral(const QByteArray &bytes);
QString ToHexLiteral(qint64 rowVersion);

// The fifteen period words of the query dialogs; nullopt for any other word.
struct DateRange {
    QDateTime start;
    QDateTime end;
};
std::optional<DateRange> DateRangeFor(const QString &word, const QDate &today);

// The program keeps its own date format; the computer's setting is left alone.
QString GetShortDateFormat();
void SetShortDateFormat(const QString &format);

double GetCustomerDiscount(db::Database &db, const QString &customerNo);

// Sales price source switches, in the order the proposal tests them.
struct SalesPriceOptions {
    bool SalesUnitPrice = false, SalesUnitPrice2 = false, SalesUnitPrice1 = false, SalesUnitPrice12 = false,
         SalesUnitPrice13 = false, SalesUnitPrice14 = false, SalesUnitPrice15 = false, SalesUnitPrice16 = false,
         SalesUnitPrice3 = false;
    int UnitPriceDecimals = 2;
    static SalesPriceOptions fromLogin(const LoginState &login);
};
double GetSalesUnitPrice(db::Database &db, const QString &customerNo, const QString &itemNo, const QString &unit,
                         double quantity, const QDate &date, const SalesPriceOptions &options);

QString ToChineseCapitalDigits(double value);
// An amount in words as written on a cheque or an invoice, to the fen
// (rounded half away from zero): 101.7 gives "壹佰零壹元柒角整", 10.05
// "壹拾元零伍分", 0 "零元整"; a negative amount begins with "负".
QString ToChineseMoneyWords(double value);
QString ToTraditionalChinese(const QString &text);

// A value that holds a number (integer or floating point, not text).
bool IsNumericValue(const QVariant &v);

// A text value to bind into a text column: an empty text is stored as ''
// (a null QString would be bound as NULL).
inline QString SqlText(const QString &s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// Date as the program writes it in statements and documents.
inline QString SqlDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// "2011年05月06日".
QString ChineseDate(const QDate &d);

}  // namespace kelvo
