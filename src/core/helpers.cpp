#include "core/helpers.h"

#include "core/log.h"
#include "base/money.h"
#include "core/loginstate.h"
#include "core/rights.h"
#include "db/costing.h"
#include "db/database.h"
#include "db/procedures.h"

#include <QLocale>
#include <QMutex>
#include <algorithm>
#include <cmath>
#include <memory>
#include <opencc/opencc.h>

namespace kelvo {

bool HasPermission(db::Database &db, const QString &userNo, const QString &formName)
{
    return ReadFormRights(db, userNo, formName).search;
}

namespace {

// Commas only between groups of three digits of the whole part: "1,234.5",
// "-12,345,678"; "1,5", "1,23,456", ",5" and "1.2,3" are none.
bool thousandsCommasInPlace(const QString &t)
{
    if (!t.contains(QLatin1Char(',')))
        return true;
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    if (point >= 0 && t.indexOf(QLatin1Char(','), point) >= 0)
        return false;
    qsizetype start = 0;
    if (whole.startsWith(QLatin1Char('-')) || whole.startsWith(QLatin1Char('+')))
        start = 1;
    const QStringList groups = whole.mid(start).split(QLatin1Char(','));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &g = groups.at(i);
        const bool digits = std::all_of(g.cbegin(), g.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits || (i == 0 ? (g.isEmpty() || g.size() > 3) : g.size() != 3))
            return false;
    }
    return true;
}

}  // namespace

TypedNumber readTypedNumber(const QString &text, double *value)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        if (value)
            *value = 0.0;
        return TypedNumber::Number;
    }
    if (!thousandsCommasInPlace(t))
        return TypedNumber::Unreadable;
    // Written as people write a number: a sign in front, digits, commas,
    // one point; no exponent ("1e3" is no 1000), no words ("inf").
    bool digit = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (!(c == u',' || c == u'.' || (i == 0 && (c == u'-' || c == u'+'))))
            return TypedNumber::Unreadable;
    }
    t.remove(QLatin1Char(','));
    if (!digit || t.count(QLatin1Char('.')) > 1)
        return TypedNumber::Unreadable;
    // The decimal as it is typed, its first four places exactly; the bound
    // compared on the whole decimal, not on a double near it.
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    qsizetype places = point < 0 ? 0 : t.size() - point - 1;
    while (places > 0 && t.at(point + places) == u'0')
        --places;
    const std::optional<Money> m = Money::parse(places > Money::kPlaces ? t.left(point + 1 + Money::kPlaces) : t);
    if (!m || !m->withinLimit())
        return TypedNumber::BeyondLimit;  // the digits lie beyond (money's range, too)
    if (places > Money::kPlaces && (m->units() == Money::kLimitUnits || m->units() == -Money::kLimitUnits))
        return TypedNumber::BeyondLimit;  // at the bound, and more places after it
    double v = m->toDouble();
    if (places > Money::kPlaces) {
        // More places than an amount keeps (a unit price, a quantity): the
        // double nearest to the whole decimal.
        bool ok = false;
        v = QLocale::c().toDouble(t, &ok);
        if (!ok || !std::isfinite(v))
            return TypedNumber::Unreadable;
    }
    if (value)
        *value = v == 0 ? 0.0 : v;
    return TypedNumber::Number;
}

std::optional<Money> parseTypedAmount(const QString &text)
{
    if (readTypedNumber(text) != TypedNumber::Number)
        return std::nullopt;
    QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    return Money::parseWithinLimit(t.remove(QLatin1Char(',')));
}

std::optional<double> parseTypedNumber(const QString &text)
{
    double v = 0;
    if (readTypedNumber(text, &v) != TypedNumber::Number)
        return std::nullopt;
    return v;
}

QString ZeroDigits(int count) { return count > 0 ? QString(count, QLatin1Char('0')) : QString(); }

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

double RoundTo(double value, int decimals)
{
    // The decimal the user sees (the double's shortest one) rounded half
    // away from zero, so 2.675 and 234881.295 round up whatever their
    // binary approximations are; any magnitude, any number of places.
    return roundHalfAway(value, decimals);
}

QString DisplayPattern(int decimals) { return QStringLiteral("#,###,###,###,##0.") + ZeroDigits(decimals); }

QString GridDisplayPattern(int decimals) { return QStringLiteral("#,###,###,###,###.") + ZeroDigits(decimals); }

QString FormatNumber(double value, int decimals, bool leadingZero)
{
    if (decimals < 0)
        decimals = 0;
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QString s = c.toString(RoundTo(value, decimals), 'f', decimals);
    if (!leadingZero) {
        if (s.startsWith(QLatin1String("0.")))
            s = s.mid(1);
        else if (s.startsWith(QLatin1String("-0.")))
            s = QLatin1Char('-') + s.mid(2);
        else if (s == QLatin1String("0"))
            s.clear();
    }
    return s;
}

QString ToHexLiteral(const QByteArray &bytes) { return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper()); }

QString ToHexLiteral(qint64 rowVersion)
{
    QByteArray b(8, '\0');
    for (int i = 7; i >= 0; --i) {
        b[i] = static_cast<char>(rowVersion & 0xFF);
        rowVersion >>= 8;
    }
    return ToHexLiteral(b);
}

std::optional<DateRange> DateRangeFor(const QString &word, const QDate &today)
{
    auto day = [](const QDate &d) { return QDateTime(d, QTime(0, 0)); };
    auto endOf = [](const QDate &d) { return QDateTime(d, QTime(23, 59, 59, 999)); };
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    if (word == QStringLiteral("今天"))
        return DateRange{day(today), day(today)};
    if (word == QStringLiteral("昨天"))
        return DateRange{day(today.addDays(-1)), day(today.addDays(-1))};
    if (word == QStringLiteral("前天"))
        return DateRange{day(today.addDays(-2)), day(today.addDays(-2))};
    if (word == QStringLiteral("本周"))
        return DateRange{day(monday), endOf(monday.addDays(6))};
    if (word == QStringLiteral("上周"))
        return DateRange{day(monday.addDays(-7)), endOf(monday.addDays(-1))};
    if (word == QStringLiteral("本月")) {
        const QDate first(today.year(), today.month(), 1);
        return DateRange{day(first), endOf(first.addMonths(1).addDays(-1))};
    }
    if (word == QStringLiteral("上月")) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return DateRange{day(first), endOf(first.addMonths(1).addDays(-1))};
    }
    if (word == QStringLiteral("今年"))
        return DateRange{day(QDate(today.year(), 1, 1)), endOf(QDate(today.year(), 12, 31))};
    if (word == QStringLiteral("去年"))
        return DateRange{day(QDate(today.year() - 1, 1, 1)), endOf(QDate(today.year() - 1, 12, 31))};
    static const int recent[] = {10, 20, 30, 60, 90, 120};
    for (int n : recent)
        if (word == QStringLiteral("最近%1天").arg(n))
            return DateRange{day(today.addDays(-n)), day(today)};
    return std::nullopt;
}

QString GetShortDateFormat() { return QStringLiteral("yyyy-MM-dd"); }

void SetShortDateFormat(const QString &) {}

double GetCustomerDiscount(db::Database &db, const QString &customerNo)
{
    QSqlQuery q = db.exec(QStringLiteral("Select CustomerDiscount From CustomerTable Where CustomerNo=:X1"),
                          {{QStringLiteral("X1"), customerNo}});
    return q.next() ? q.value(0).toDouble() : 100.0;
}

SalesPriceOptions SalesPriceOptions::fromLogin(const LoginState &l)
{
    SalesPriceOptions o;
    o.SalesUnitPrice = l.SalesUnitPrice;
    o.SalesUnitPrice2 = l.SalesUnitPrice2;
    o.SalesUnitPrice1 = l.SalesUnitPrice1;
    o.SalesUnitPrice12 = l.SalesUnitPrice12;
    o.SalesUnitPrice13 = l.SalesUnitPrice13;
    o.SalesUnitPrice14 = l.SalesUnitPrice14;
    o.SalesUnitPrice15 = l.SalesUnitPrice15;
    o.SalesUnitPrice16 = l.SalesUnitPrice16;
    o.SalesUnitPrice3 = l.SalesUnitPrice3;
    o.UnitPriceDecimals = l.UnitPriceDecimals;
    return o;
}

double GetSalesUnitPrice(db::Database &db, const QString &customerNo, const QString &itemNo, const QString &unit,
                         double quantity, const QDate &date, const SalesPriceOptions &o)
{
    QString word;
    if (o.SalesUnitPrice3) {
        QSqlQuery q = db.exec(QStringLiteral("Select CustomerSource From CustomerTable where CustomerNo = :A1"),
                              {{QStringLiteral("A1"), customerNo}});
        if (q.next())
            word = q.value(0).toString();
    } else {
        // Each later switch that is set overrides the earlier ones.
        const std::pair<bool, const char *> order[] = {
            {o.SalesUnitPrice, "价格政策"},     {o.SalesUnitPrice2, "最近售价"},   {o.SalesUnitPrice1, "参考售价一"},
            {o.SalesUnitPrice12, "参考售价二"}, {o.SalesUnitPrice13, "参考售价三"}, {o.SalesUnitPrice14, "参考售价四"},
            {o.SalesUnitPrice15, "参考售价五"}, {o.SalesUnitPrice16, "参考售价六"},
        };
        for (const auto &s : order)
            if (s.first)
                word = QString::fromUtf8(s.second);
    }

    // Every price is proposed per the line's unit: a policy's price is kept
    // per its own unit, the reference prices per the main unit.
    double price = 0;
    if (word == QStringLiteral("最近售价")) {
        if (auto p = db::proc::GetNearSalesPrice(db, itemNo, unit, customerNo))
            price = *p;
    } else if (word == QStringLiteral("价格政策")) {
        if (const auto p = db::proc::GetPolicyPrice(db, customerNo, itemNo, date, quantity, true))
            price = db::proc::UnitPriceIn(db, itemNo, p->unitPrice, p->unit, unit);
    } else {
        static const char *const words[] = {"参考售价一", "参考售价二", "参考售价三",
                                            "参考售价四", "参考售价五", "参考售价六"};
        static const char *const columns[] = {"ItemOutPrice",  "ItemOutPrice2", "ItemOutPrice3",
                                              "ItemOutPrice4", "ItemOutPrice5", "ItemOutPrice6"};
        int column = -1;
        for (int i = 0; i < 6; ++i)
            if (word == QString::fromUtf8(words[i]))
                column = i;
        if (column >= 0) {
            QSqlQuery q = db.exec(QStringLiteral("Select ItemOutPrice,ItemOutPrice2,ItemOutPrice3,ItemOutPrice4,"
                                                 "ItemOutPrice5,ItemOutPrice6,ItemUnit,ItemUnit1,ItemUnitRelation "
                                                 "From ItemTable Where ItemNo = :C1"),
                                  {{QStringLiteral("C1"), itemNo}});
            if (q.next()) {
                const db::proc::ItemUnits units{q.value(QStringLiteral("ItemUnit")).toString(),
                                                q.value(QStringLiteral("ItemUnit1")).toString(),
                                                q.value(QStringLiteral("ItemUnitRelation")).toDouble()};
                price = db::proc::convertUnitPrice(units, q.value(QLatin1String(columns[column])).toDouble(),
                                                   units.mainUnit, unit);
            }
        }
    }
    return RoundTo(price, o.UnitPriceDecimals);
}

QString ToChineseCapitalDigits(double value)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    QString text = QString::number(RoundTo(value, 2), 'f', 2);
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        text = text.mid(1);
        negative = true;
    }
    QString out;
    for (const QChar c : text)
        if (c.isDigit())
            out += numerals.at(c.digitValue());
    // "-0.00" is zero, not a negative value.
    if (negative && value != 0 && out != QStringLiteral("零零零"))
        out = QStringLiteral("负 ") + out;
    return out;
}

QString ToChineseMoneyWords(double value)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString places = QStringLiteral("仟佰拾");  // of a group of four, before its last digit
    static const QStringList groups{QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿")};
    // The fen as a decimal text: exact within the range of money, else as the double rounds.
    QString digits;
    bool negative = false;
    if (const auto m = Money::fromDouble(value)) {
        const Money cents = m->rounded(2);
        negative = cents.units() < 0;
        const std::int64_t u = cents.units() < 0 ? -cents.units() : cents.units();
        digits = QString::number(u / (Money::kUnitsPerOne / 100));
    } else {
        QString t = QString::number(RoundTo(value, 2), 'f', 2);
        negative = t.startsWith(QLatin1Char('-'));
        digits = t.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    }
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    const int jiao = digits.at(digits.size() - 2).digitValue();
    const int fen = digits.at(digits.size() - 1).digitValue();
    QString whole = digits.left(digits.size() - 2);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    QString out;
    if (whole != QLatin1String("0")) {
        // Groups of four digits from the right: 万, 亿; zeros between
        // figures are read once as 零, zeros at a group's end not at all.
        while (whole.size() % 4 != 0)
            whole.prepend(QLatin1Char('0'));
        const int count = int(whole.size() / 4);
        bool zero = false;
        for (int g = 0; g < count; ++g) {
            const QString four = whole.mid(g * 4, 4);
            if (four == QLatin1String("0000")) {
                zero = !out.isEmpty();
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                const int d = four.at(i).digitValue();
                if (d == 0) {
                    zero = zero || !out.isEmpty();
                    continue;
                }
                if (zero)
                    out += numerals.at(0);
                zero = false;
                out += numerals.at(d);
                if (i < 3)
                    out += places.at(i);
            }
            out += groups.value(count - 1 - g);
        }
        out += QStringLiteral("元");
    }
    if (jiao == 0 && fen == 0)
        out += out.isEmpty() ? QStringLiteral("零元整") : QStringLiteral("整");
    else {
        if (jiao != 0)
            out += numerals.at(jiao) + QStringLiteral("角");
        else if (!out.isEmpty())
            out += numerals.at(0);
        out += fen != 0 ? numerals.at(fen) + QStringLiteral("分") : QStringLiteral("整");
    }
    if (negative && out != QLatin1String("零元整"))
        out.prepend(QStringLiteral("负"));
    return out;
}

QString ToTraditionalChinese(const QString &text)
{
    static QMutex mutex;
    static std::unique_ptr<opencc::SimpleConverter> converter;
    static bool failed = false;
    QMutexLocker lock(&mutex);
    if (!converter && !failed) {
        try {
            converter = std::make_unique<opencc::SimpleConverter>("s2t.json");
        } catch (const std::exception &e) {
            // Text stays simplified for this run; said once in the log.
            failed = true;
            qCWarning(log::lcApp).noquote() << QStringLiteral("traditional Chinese conversion unavailable:")
                                            << QString::fromUtf8(e.what());
        } catch (...) {
            failed = true;
            qCWarning(log::lcApp) << "traditional Chinese conversion unavailable";
        }
    }
    if (!converter)
        return text;
    try {
        return QString::fromStdString(converter->Convert(text.toStdString()));
    } catch (...) {
        return text;
    }
}

bool IsNumericValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString ChineseDate(const QDate &d) { return d.toString(QStringLiteral("yyyy年MM月dd日")); }

}  // namespace kelvo
