#pragma once
// The monthly cost reference's ledger (monthcostreference.h): its rows as
// read from the ledger, exact figures on whole numbers (quantities in
// hundredths, amounts in ten-thousandths, unit costs as fractions), and
// what it found.

#include "db/database.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace kelvo::test::monthref {

using Wide = __int128;

// What the closing of a month chose: 未税计算 and 结帐时自动调整尾差.
struct Closing {
    bool untaxed = false;
    bool tail = false;
};

// What the reference needs to know beyond the ledger.
struct Settings {
    int unitPlaces = 2;  // decimals of unit costs
    // The months closed so far ("yyyy-MM") with their choices; a month not
    // closed counts its in rows with their tax and adjusts no tail.
    QMap<QString, Closing> closed;
};

inline Wide absWide(Wide v) { return v < 0 ? -v : v; }

// The start of the numbers a value passed on with goods is booked at once
// by: "<twin's number>-…", where a twin passed on again ("C-M-K", C the
// covering document, K the row it corrects) keeps its first and last
// parts ("C-K-…"), as the ledger names it.
inline QString bookedAtOncePrefix(const QString &twin)
{
    const QStringList parts = twin.split(QLatin1Char('-'));
    if (parts.size() < 3)
        return twin + QLatin1Char('-');
    return parts.first() + QLatin1Char('-') + parts.mid(2).join(QLatin1Char('-')) + QLatin1Char('-');
}

// n / d rounded half away from zero (d != 0).
inline Wide roundDiv(Wide n, Wide d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    Wide q = n / d;
    const Wide r = n % d;
    if (2 * absWide(r) >= d)
        q += n < 0 ? -1 : 1;
    return q;
}

inline Wide pow10w(int e)
{
    Wide p = 1;
    while (e-- > 0)
        p *= 10;
    return p;
}

inline QString wideText(Wide v)
{
    if (v == 0)
        return QStringLiteral("0");
    const bool neg = v < 0;
    QString s;
    while (v != 0) {
        const int digit = int(v % 10);
        s.prepend(QChar(u'0' + (digit < 0 ? -digit : digit)));
        v /= 10;
    }
    return neg ? QStringLiteral("-") + s : s;
}

// Ten-thousandths as text with four places.
inline QString money4(Wide units)
{
    const bool neg = units < 0;
    const Wide a = absWide(units);
    QString frac = wideText(a % 10000);
    while (frac.size() < 4)
        frac.prepend(QLatin1Char('0'));
    return (neg ? QStringLiteral("-") : QString()) + wideText(a / 10000) + QLatin1Char('.') + frac;
}

inline QString qty2(qint64 hundredths)
{
    return QString::number(double(hundredths) / 100.0, 'f', 2);
}

// A unit cost as an exact fraction: num / den ten-thousandths of money per
// unit of quantity (den > 0).
struct Cost {
    Wide num = 0;
    Wide den = 1;
    QString text() const { return QString::number(double(num) / double(den) / 10000.0, 'f', 8); }
};

// quantity (hundredths) × cost, in ten-thousandths, as a fraction over
// 100 × den: compares an amount with it without rounding.
inline Wide amountOf(qint64 qty, const Cost &c) { return roundDiv(Wide(qty) * c.num, 100 * c.den); }
// An amount is the quantity × cost rounded to the ten-thousandth, or one
// ten-thousandth beside it (where the month's last 0.0001 went).
inline bool withinOneUnit(qint64 amount, qint64 qty, const Cost &c)
{
    return absWide(Wide(amount) - amountOf(qty, c)) <= 1;
}
// A at `places` decimals, as an integer of 10^-places.
inline Wide rounded(const Cost &c, int places)
{
    return places >= 4 ? roundDiv(c.num * pow10w(places - 4), c.den) : roundDiv(c.num, c.den * pow10w(4 - places));
}
// a < b for two fractions with positive denominators.
inline bool lessThan(const Cost &a, const Cost &b) { return a.num * b.den < b.num * a.den; }

// One ledger row, quantities in hundredths, amounts in ten-thousandths.
struct Row {
    QString date, work, relation, moveCase, wh, item;
    qint64 postNo = 0;
    int itm = 0;
    bool out = false;
    qint64 qIn = 0, aIn = 0, tax = 0, qOut = 0, aOut = 0, balQ = 0, balV = 0;
    double outUnit = 0, balUnit = 0;
    QString month() const { return date.left(7); }
    QString name() const
    {
        return QStringLiteral("%1/%2 %3").arg(relation).arg(itm).arg(moveCase);
    }
};

inline qint64 hundredths(double v) { return qint64(std::llround(v * 100.0)); }
inline qint64 tenThousandths(double v) { return qint64(std::llround(v * 10000.0)); }

// The ledger order within a pair: date, entry time, posting, document
// (letters folded), line, an in row before an out row.
inline bool rowBefore(const Row &a, const Row &b)
{
    if (a.date != b.date)
        return a.date < b.date;
    if (a.work != b.work)
        return a.work < b.work;
    if (a.postNo != b.postNo)
        return a.postNo < b.postNo;
    const QByteArray ra = a.relation.toLower().toUtf8(), rb = b.relation.toLower().toUtf8();
    if (ra != rb)
        return ra < rb;
    if (a.itm != b.itm)
        return a.itm < b.itm;
    return !a.out && b.out;
}

inline std::vector<Row> readLedger(db::Database &db)
{
    std::vector<Row> rows;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
        "MoveCase, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveInTaxPrice, ItemMoveOutQuantity, ItemMoveOutPrice, "
        "ItemMoveOutUnitPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable"));
    while (q.next()) {
        Row r;
        r.date = q.value(0).toDate().isValid() ? q.value(0).toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                               : q.value(0).toString().left(10);
        const QDateTime wt = q.value(1).toDateTime();
        r.work = wt.isValid() ? wt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : q.value(1).toString();
        r.postNo = q.value(2).toLongLong();
        r.relation = q.value(3).toString().trimmed();
        r.itm = q.value(4).toInt();
        r.wh = q.value(5).toString();
        r.item = q.value(6).toString();
        r.out = q.value(7).toString() == QStringLiteral("出库");
        r.moveCase = q.value(8).toString();
        r.qIn = hundredths(q.value(9).toDouble());
        r.aIn = tenThousandths(q.value(10).toDouble());
        r.tax = tenThousandths(q.value(11).toDouble());
        r.qOut = hundredths(q.value(12).toDouble());
        r.aOut = tenThousandths(q.value(13).toDouble());
        r.outUnit = q.value(14).toDouble();
        r.balQ = hundredths(q.value(15).toDouble());
        r.balUnit = q.value(16).toDouble();
        r.balV = tenThousandths(q.value(17).toDouble());
        rows.push_back(r);
    }
    return rows;
}

// The determinant of a small square matrix, by expansion along the first row.
inline Wide determinant(const std::vector<std::vector<Wide>> &m)
{
    const size_t n = m.size();
    if (n == 0)
        return 1;
    if (n == 1)
        return m[0][0];
    if (n == 2)
        return m[0][0] * m[1][1] - m[0][1] * m[1][0];
    Wide det = 0;
    for (size_t c = 0; c < n; ++c) {
        if (m[0][c] == 0)
            continue;
        std::vector<std::vector<Wide>> minor;
        for (size_t r = 1; r < n; ++r) {
            std::vector<Wide> line;
            for (size_t k = 0; k < n; ++k)
                if (k != c)
                    line.push_back(m[r][k]);
            minor.push_back(line);
        }
        const Wide term = m[0][c] * determinant(minor);
        det += (c % 2 == 0) ? term : -term;
    }
    return det;
}

// What the reference found for one warehouse, item and month.
struct PairMonth {
    bool active = false;  // rows in the month or stock at its start
    bool fixed = false;   // not in the system: issues at the last known cost
    Cost x;               // the exact average (or the fixed cost)
    Wide a = 0;           // A in 10^-unitPlaces
    qint64 sq = 0, iq = 0, oq = 0, eq = 0;  // hundredths
    qint64 sp = 0, ip = 0, op = 0, ep = 0;  // ten-thousandths, as the ledger holds them
    int rows = 0;
};

struct Result {
    QStringList differences;
    // What the ledger exercised: warehouse-months at a fixed cost for a
    // negative opening or nothing to average, in a ring without outside
    // value, and systems of two or more warehouses solved together.
    int negativeOpenings = 0, nothingToAverage = 0, rings = 0, systems = 0;
    // Openings below zero covered by the month's goods (the difference
    // booked against the rows that took the stock below zero).
    int coveredOpenings = 0;
    // Averages with a term from another warehouse of the system that stand
    // exactly on a half of the last unit-price place.
    int coupledHalves = 0;
    // Warehouses at a fixed cost that sent what they were left with on
    // with their last transfer, and how many of those into the system.
    int passedOn = 0, passedIntoSystem = 0;
    // Warehouses at a fixed cost tied to the system (taking X of a
    // warehouse of it), and of those the ones that sent goods on.
    int tied = 0, tiedSending = 0;
    int movingCompared = 0;  // cost rows compared with the ledger's moving average
    // pair "W/I" → month → figures
    QHash<QString, QMap<QString, PairMonth>> months;
};

inline QString nextMonth(const QString &ym)
{
    return QDate::fromString(ym + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
        .addMonths(1)
        .toString(QStringLiteral("yyyy-MM"));
}

}  // namespace kelvo::test::monthref
