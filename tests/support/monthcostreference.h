#pragma once
// A recompute of the monthly weighted average written apart from the
// program's cost code: it reads the ledger as the postings left it and
// works out, per item and month, what every cost cell should hold, with
// exact rational arithmetic, then lists every cell that differs.
//
// The rules it follows:
//  - Each warehouse w of an item has its month average
//        X_w = (opening value + outside receipts + Σ transfers in × X_sender)
//              / (opening quantity + quantity in)
//    for all warehouses of the item at once. The warehouses of an item form
//    a small linear system, solved here by Cramer's rule on 128-bit
//    integers (quantities in hundredths, values in millionths), so X is an
//    exact fraction.
//  - A warehouse that starts the month below 0, or whose opening plus its
//    quantity in is not positive, does not take part: its issues leave at
//    its last known unit cost: the previous month's average; for a pair
//    without one, or whose one is 0 (goods issued before they were ever
//    priced), the unit cost of the month's own receipts; that of a
//    warehouse so priced it received goods from (one that came to know
//    its cost by goods that came back too); X of the first warehouse of
//    the system it received goods from, or else of the first warehouse
//    that took one so (nearest the system first) it received goods from;
//    else 0. Taking X so, it is an unknown of the system tied to that
//    warehouse (X_w = X_sender): what it sends enters its receivers'
//    equations at that X, solved at once. Where that system has no single
//    answer, such a warehouse that sends goods on takes none (0) and none
//    takes its cost. A set of warehouses that only passes goods among
//    itself, with nothing from outside (no opening quantity, no outside
//    receipt, no transfer from a warehouse outside the set), keeps its
//    last known unit costs the same way. Such a warehouse whose month ends on no stock at all sends what
//    is left with its last issue (see the tail below), or without one with
//    its last assembly part, or without either with its last transfer out:
//    that transfer then carries the warehouse's opening value, its outside
//    receipts and everything it received, less its other issues at its
//    fixed cost; what it received from a warehouse of the system counts as
//    t × X of that warehouse (as if sent straight on), so the receiving
//    warehouse's equation takes those terms, through a chain of such
//    warehouses in turn. A ring of them, each sending on to the next, and
//    one with nothing out at all keep the value: a value on no quantity.
//  - A, the unit cost shown, is X rounded half away from zero to the
//    unit-price places. Every issue costs its quantity × X to the
//    ten-thousandth (give or take the last 0.0001 that makes the month add
//    up); every balance is worth its quantity × X the same way, except the
//    month's last balance of a warehouse at a fixed cost: that one holds
//    what is left (opening + in - out), as does each of its balances below
//    zero (what the month's rows left up to it).
//  - A month closed with 结帐时自动调整尾差 whose end quantity is 0 while
//    its end value shows (at two places) ends worth 0: the value goes out
//    with the month's last issue (the last out row of a positive quantity
//    that is no transfer and no assembly part), when it has one; so does
//    any value a warehouse at a fixed cost is left with on no stock,
//    closed or not.
//  - A transfer's receiving row takes exactly what its issue left with; an
//    assembly's product without a price takes exactly what its parts left
//    with (never below 0).
//  - opening + in = out + end for every warehouse, item and month; the
//    month rows of a closed month and its averages are these figures; a
//    month closed "without tax" counts its in rows without their tax.
//  - An opening below 0 that the month's goods cover: they cover the
//    oldest pieces owed first, at X, and each document that owes is booked
//    what covered its own pieces less what they went at. The pieces owed
//    are the last that went down before the month; each row's at what it
//    took below zero (its own change of the balance), the oldest row's at
//    the rest of the opening's value; a partly covered row by its share.
//  - What a cover books against a transfer's issue or an assembly part
//    goes on with the goods: the receiving pair has a row 入库 成本调整 of
//    the same number and amount, no quantity, a value of its own in its
//    month; what of it that pair's goods cannot take, or all of it where
//    they went on, is booked at once right after it ("<its number>-…")
//    and enters nothing.
//  - A line lies within the unit costs of what entered its warehouse: its
//    opening, the month's in rows at their amounts, a transfer in from a
//    warehouse of the system at that one's X (its amount gives X only to
//    the ten-thousandth).
//  - Bounds: an average of the system lies between the lowest and the
//    highest unit cost that enters it (openings, outside receipts, fixed
//    costs of the warehouses it receives from; what a warehouse sending its
//    value on carries, as the unit costs it is made of), checked where no
//    goods went back to a supplier in the month, no warehouse opens with a
//    value on no quantity, and no warehouse sending its value on into the
//    system opened below 0 or issued anything else.
//  - The system is solved exactly (Cramer's rule on whole numbers), so an
//    average on a half of the last place is told from one a hair beside it.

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

// Recomputes the ledger of `db` and lists every difference.
inline Result recompute(db::Database &db, const Settings &s)
{
    Result res;
    QStringList &diff = res.differences;
    std::vector<Row> all = readLedger(db);
    std::stable_sort(all.begin(), all.end(), rowBefore);

    // The priced product lines of assembly documents.
    QSet<QString> pricedProducts;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT InOutStocksNo, Itm, ItemUnitPrice, InOutStocksInPrice FROM "
                                             "InOutStocksInTable"));
        while (q.next())
            if (q.value(2).toDouble() != 0 || q.value(3).toDouble() != 0)
                pricedProducts.insert(q.value(0).toString().trimmed() + QLatin1Char('/') +
                                      QString::number(q.value(1).toInt()));
    }
    // The issuing row of each transfer line, and what each assembly's parts left with.
    QHash<QString, const Row *> transferIssue;
    QHash<QString, qint64> partsLeft;
    // Per assembly document, what its products without a price share (what
    // the parts left with less what the priced products take, never below
    // 0) and their quantities together.
    QHash<QString, qint64> pricedTaken, unpricedQty, unpricedGot;
    for (const Row &r : all) {
        if (r.moveCase == QStringLiteral("调拨出库"))
            transferIssue.insert(r.relation + QLatin1Char('/') + QString::number(r.itm), &r);
        if (r.moveCase == QStringLiteral("拆组出库"))
            partsLeft[r.relation] += r.aOut;
        if (r.moveCase == QStringLiteral("拆组入库")) {
            if (pricedProducts.contains(r.relation + QLatin1Char('/') + QString::number(r.itm))) {
                pricedTaken[r.relation] += r.aIn;
            } else {
                unpricedQty[r.relation] += r.qIn;
                unpricedGot[r.relation] += r.aIn;
            }
        }
    }
    const auto productShare = [&](const QString &doc) {
        return std::max<qint64>(0, partsLeft.value(doc) - pricedTaken.value(doc));
    };
    for (auto it = unpricedGot.constBegin(); it != unpricedGot.constEnd(); ++it)
        if (it.value() != productShare(it.key()))
            diff << QStringLiteral("%1: products without a price entered at %2 together, its parts left with %3 "
                                   "less %4 for the priced ones")
                        .arg(it.key(), money4(it.value()), money4(partsLeft.value(it.key())),
                             money4(pricedTaken.value(it.key())));

    // Items: parts before the products made of them.
    QStringList items, products;
    for (const Row &r : all) {
        if (r.moveCase == QStringLiteral("拆组入库") && !products.contains(r.item))
            products << r.item;
    }
    for (const Row &r : all)
        if (!items.contains(r.item) && !products.contains(r.item))
            items << r.item;
    std::sort(items.begin(), items.end());
    std::sort(products.begin(), products.end());
    items += products;

    // The months: from the first row's to the last row's or the last closed.
    QString first, last;
    for (const Row &r : all) {
        if (first.isEmpty() || r.month() < first)
            first = r.month();
        if (last.isEmpty() || r.month() > last)
            last = r.month();
    }
    if (first.isEmpty())
        return res;
    if (!s.closed.isEmpty() && s.closed.lastKey() > last)
        last = s.closed.lastKey();
    QStringList months;
    for (QString m = first; m <= last; m = nextMonth(m))
        months << m;

    const Wide unitScale = pow10w(4 - std::min(s.unitPlaces, 4));  // A units → ten-thousandths

    for (const QString &item : items) {
        // The item's rows by warehouse and month, in ledger order.
        QMap<QString, QMap<QString, std::vector<const Row *>>> byWh;
        QMap<QString, QString> firstMonth;
        for (const Row &r : all) {
            if (r.item != item)
                continue;
            byWh[r.wh][r.month()].push_back(&r);
            if (!firstMonth.contains(r.wh))
                firstMonth.insert(r.wh, r.month());
        }
        const QStringList whs = byWh.keys();
        QHash<QString, qint64> carryQ, carryV;
        QHash<QString, std::optional<Wide>> lastA;
        for (const QString &month : months) {
            const bool untaxed = s.closed.value(month).untaxed;
            QStringList present;
            for (const QString &w : whs)
                if (firstMonth.value(w) <= month)
                    present << w;
            if (present.isEmpty())
                continue;
            const int n = int(present.size());
            struct Work {
                QString wh;
                std::vector<const Row *> rows;
                qint64 sq = 0, sp = 0, iq = 0;
                qint64 outsideQty = 0;  // hundredths, rows other than transfers in
                Wide outsideValue = 0;  // millionths
                bool returned = false;  // goods went back to a supplier
                QHash<int, qint64> fromWh;  // transfers in by sender index
                bool fixed = false, inSystem = false;
                Cost x;
                Wide cost = 0;  // at a fixed cost: A, in 10^-unitPlaces
                // An opening below zero that the month's goods cover: the
                // month is averaged as if it opened at nothing; owedQ
                // pieces worth owedV (below zero) stand apart.
                qint64 owedQ = 0, owedV = 0;
                bool receipts = false;  // outside goods of a positive quantity
            };
            std::vector<Work> ws(static_cast<size_t>(n));
            QHash<QString, int> index;
            for (int i = 0; i < n; ++i) {
                ws[size_t(i)].wh = present[i];
                index.insert(present[i], i);
            }
            for (Work &wk : ws) {
                wk.rows = byWh[wk.wh].value(month);
                wk.sq = carryQ.value(wk.wh);
                wk.sp = carryV.value(wk.wh);
                for (const Row *r : wk.rows) {
                    if (r->out)
                        continue;
                    wk.iq += r->qIn;
                    if (r->moveCase == QStringLiteral("调拨入库")) {
                        const Row *issue = transferIssue.value(r->relation + QLatin1Char('/') + QString::number(r->itm));
                        if (!issue) {
                            diff << QStringLiteral("%1/%2 %3: %4 without its issuing row").arg(wk.wh, item, month, r->name());
                            continue;
                        }
                        if (index.contains(issue->wh))
                            wk.fromWh[index.value(issue->wh)] += r->qIn;
                    } else {
                        qint64 value = untaxed ? r->aIn - r->tax : r->aIn;
                        // A value passed on with the goods: what the goods
                        // on hand could not take (none on no stock) is
                        // booked at once right after it ("<its number>-…").
                        if (r->qIn == 0 && r->moveCase == QStringLiteral("成本调整"))
                            for (const Row *o : wk.rows)
                                if (o->out && o->moveCase == r->moveCase &&
                                    o->relation.startsWith(bookedAtOncePrefix(r->relation), Qt::CaseInsensitive))
                                    value -= o->aOut;
                        wk.outsideQty += r->qIn;
                        wk.outsideValue += Wide(value) * 100;
                        if (r->qIn < 0)
                            wk.returned = true;
                    }
                }
            }
            // An opening below zero with goods coming in or coming back (a
            // customer's return, a count's surplus): those goods cover it
            // first (see the cells below); the month opens at nothing.
            for (Work &wk : ws) {
                bool cameIn = false;
                for (const Row *r : wk.rows) {
                    // Goods in, or goods that come back (a customer's return).
                    cameIn = cameIn || (!r->out && r->qIn > 0) || (r->out && r->qOut < 0);
                    wk.receipts = wk.receipts || (!r->out && r->qIn > 0 && r->moveCase != QStringLiteral("调拨入库"));
                }
                if (wk.sq < 0 && cameIn) {
                    ++res.coveredOpenings;
                    wk.owedQ = -wk.sq;
                    wk.owedV = wk.sp;
                    wk.sq = 0;
                    wk.sp = 0;
                }
            }
            // Who stands outside the system: a negative opening, or no positive
            // quantity to average.
            for (Work &wk : ws)
                wk.fixed = wk.sq < 0 || wk.sq + wk.iq <= 0;
            // Who has value from outside: an opening, an outside receipt, a
            // transfer from a fixed warehouse, or a transfer from one that has.
            for (Work &wk : ws) {
                if (wk.fixed)
                    continue;
                bool source = wk.sq > 0 || wk.outsideQty != 0 || wk.outsideValue != 0;
                for (auto it = wk.fromWh.constBegin(); it != wk.fromWh.constEnd(); ++it)
                    source = source || ws[size_t(it.key())].fixed;
                wk.inSystem = source;
            }
            for (bool grew = true; grew;) {
                grew = false;
                for (Work &wk : ws) {
                    if (wk.fixed || wk.inSystem)
                        continue;
                    for (auto it = wk.fromWh.constBegin(); it != wk.fromWh.constEnd(); ++it)
                        if (ws[size_t(it.key())].inSystem) {
                            wk.inSystem = true;
                            grew = true;
                        }
                }
            }
            // Everything outside the system goes at its last known unit cost.
            for (Work &wk : ws) {
                if (!wk.rows.empty() && wk.sq < 0)
                    ++res.negativeOpenings;
                else if (!wk.rows.empty() && wk.fixed)
                    ++res.nothingToAverage;
                else if (!wk.fixed && !wk.inSystem)
                    ++res.rings;
            }
            // Its last known unit cost: the previous month's A; for a pair
            // without one (or one of 0, never priced) what the month's own
            // receipts cost a unit, at the unit-price places; else 0.
            for (Work &wk : ws)
                if (!wk.inSystem) {
                    wk.fixed = true;
                    wk.cost = lastA.value(wk.wh).value_or(0);
                    if (wk.cost == 0) {
                        Wide value = 0, qty = 0;
                        for (const Row *r : wk.rows)
                            if (!r->out && r->qIn > 0 && r->moveCase != QStringLiteral("调拨入库")) {
                                value += untaxed ? r->aIn - r->tax : r->aIn;
                                qty += r->qIn;
                            }
                        if (qty > 0)
                            wk.cost = roundDiv(value * pow10w(s.unitPlaces), qty * 100);
                    }
                    wk.x = Cost{wk.cost * unitScale, 1};
                }
            // One that knows no unit cost of its own (none before, no
            // outside goods) goes at that of a warehouse at a fixed cost it
            // received from; again after goods that came back made such a
            // warehouse know one (below).
            const auto takeFixedSenders = [&] {
                for (bool took = true; took;) {
                    took = false;
                    for (Work &wk : ws) {
                        if (wk.inSystem || wk.cost != 0 || lastA.value(wk.wh).value_or(0) != 0 || wk.receipts)
                            continue;
                        for (const Row *r : wk.rows) {
                            const Row *issue = !r->out && r->moveCase == QStringLiteral("调拨入库")
                                                   ? transferIssue.value(r->relation + QLatin1Char('/') + QString::number(r->itm))
                                                   : nullptr;
                            if (!issue || !index.contains(issue->wh))
                                continue;
                            const Work &from = ws[size_t(index.value(issue->wh))];
                            if (!from.inSystem && from.cost != 0) {
                                wk.cost = from.cost;
                                wk.x = from.x;
                                took = true;
                                break;
                            }
                        }
                    }
                }
            };
            takeFixedSenders();
            // One that still knows none and takes goods back in the month
            // goes at the unit cost it comes to know first: that of the
            // first goods after the first that came back, where they bring
            // their own value (not a transfer's or an assembly's receiving
            // row), at the unit-price places; else 0. Not in a closed
            // month: it keeps what it was closed with.
            for (Work &wk : ws) {
                if (s.closed.contains(month) || wk.inSystem || wk.cost != 0)
                    continue;
                const auto back = std::find_if(wk.rows.begin(), wk.rows.end(),
                                               [](const Row *r) { return r->out && r->qOut < 0; });
                if (back == wk.rows.end())
                    continue;
                std::vector<const Row *> after(back + 1, wk.rows.end());
                const auto &byMonth = byWh[wk.wh];
                for (auto m = byMonth.upperBound(month); m != byMonth.end(); ++m)
                    after.insert(after.end(), m->begin(), m->end());
                // A value without goods first (a cover's difference passed
                // on, a cost adjustment) is as a transfer's row.
                const auto first = std::find_if(after.begin(), after.end(), [](const Row *r) {
                    return !r->out && (r->qIn > 0 || (r->qIn == 0 && r->moveCase == QStringLiteral("成本调整")));
                });
                if (first == after.end() || (*first)->qIn == 0 || (*first)->moveCase == QStringLiteral("调拨入库") ||
                    (*first)->moveCase == QStringLiteral("拆组入库"))
                    continue;
                wk.cost = roundDiv(Wide((*first)->aIn) * pow10w(s.unitPlaces), Wide((*first)->qIn) * 100);
                wk.x = Cost{wk.cost * unitScale, 1};
            }
            takeFixedSenders();
            // A warehouse at a fixed cost that ends the month on no stock,
            // with no issue of a positive quantity but transfers out, sends
            // what it is left with on with its last transfer out: that one
            // carries its opening value, its outside receipts and all it
            // received (from a warehouse of the system t × X of that one, as
            // if sent straight on), less its other issues at its fixed
            // cost. A ring of such warehouses each sending on to the next
            // keeps its values.
            const QString transferIn = QStringLiteral("调拨入库");
            const auto issueOf = [&](const Row *r) -> const Row * {
                return transferIssue.value(r->relation + QLatin1Char('/') + QString::number(r->itm));
            };
            std::vector<int> passTo(size_t(n), -1);
            std::vector<const Row *> passIssue(size_t(n), nullptr);
            for (int i = 0; i < n; ++i) {
                const Work &wk = ws[size_t(i)];
                if (wk.inSystem)
                    continue;
                qint64 endQ = wk.sq;
                bool issued = false;
                const Row *last = nullptr;
                for (const Row *r : wk.rows) {
                    endQ += r->out ? -r->qOut : r->qIn;
                    if (r->out && r->qOut > 0 && r->moveCase == QStringLiteral("调拨出库"))
                        last = r;
                    else if (r->out && r->qOut > 0)
                        issued = true;
                }
                if (endQ != 0 || issued || !last)
                    continue;
                for (int j = 0; j < n && passTo[size_t(i)] < 0; ++j)
                    for (const Row *r : ws[size_t(j)].rows)
                        if (!r->out && r->moveCase == transferIn && issueOf(r) == last) {
                            passTo[size_t(i)] = j;
                            passIssue[size_t(i)] = last;
                        }
            }
            {
                std::vector<bool> inRing(size_t(n), false);
                for (int i = 0; i < n; ++i) {
                    int j = passTo[size_t(i)];
                    for (int k = 0; k < n && j >= 0 && j != i; ++k)
                        j = passTo[size_t(j)];
                    inRing[size_t(i)] = j == i;
                }
                for (int i = 0; i < n; ++i)
                    if (inRing[size_t(i)]) {
                        passTo[size_t(i)] = -1;
                        passIssue[size_t(i)] = nullptr;
                    }
                for (int i = 0; i < n; ++i)
                    if (passTo[size_t(i)] >= 0) {
                        ++res.passedOn;
                        if (ws[size_t(passTo[size_t(i)])].inSystem)
                            ++res.passedIntoSystem;
                    }
            }
            // Who takes X of the system, before it is solved: one at a
            // fixed cost that still knows none (none before, no outside
            // goods) and received goods from a warehouse of the system is
            // tied to the first of those it received from: its X is that
            // one's, and what it sends enters its receivers at that X, an
            // unknown of the same system. One that still knows none after
            // that is tied to the first it received from of those tied in
            // the rounds before (the order of the warehouses does not
            // count). Where the system has no single answer with those
            // that send goods on tied, such ones are tied to none (they
            // stay at 0), nor any to them, and it is solved without them.
            const auto sendsOn = [](const Work &wk) {
                return std::any_of(wk.rows.begin(), wk.rows.end(),
                                   [](const Row *r) { return r->out && r->moveCase == QStringLiteral("调拨出库"); });
            };
            std::vector<int> tiedTo(size_t(n), -1);
            // Whether one that sends goods on was tied.
            const auto tieUp = [&](bool senders) {
                std::fill(tiedTo.begin(), tiedTo.end(), -1);
                const auto knowsNone = [&](int i) {
                    const Work &wk = ws[size_t(i)];
                    return !wk.inSystem && tiedTo[size_t(i)] < 0 && wk.cost == 0 && lastA.value(wk.wh).value_or(0) == 0 &&
                           !wk.receipts;
                };
                bool sender = false;
                for (int i = 0; i < n; ++i) {
                    if (!knowsNone(i) || (!senders && sendsOn(ws[size_t(i)])))
                        continue;
                    for (const Row *r : ws[size_t(i)].rows) {
                        const Row *issue = !r->out && r->moveCase == transferIn && r->qIn > 0 ? issueOf(r) : nullptr;
                        if (issue && index.contains(issue->wh) && ws[size_t(index.value(issue->wh))].inSystem) {
                            tiedTo[size_t(i)] = index.value(issue->wh);
                            sender = sender || sendsOn(ws[size_t(i)]);
                            break;
                        }
                    }
                }
                for (bool grew = senders; grew;) {
                    grew = false;
                    const std::vector<int> before = tiedTo;
                    for (int i = 0; i < n; ++i) {
                        if (!knowsNone(i))
                            continue;
                        for (const Row *r : ws[size_t(i)].rows) {
                            const Row *issue = !r->out && r->moveCase == transferIn ? issueOf(r) : nullptr;
                            if (issue && index.contains(issue->wh) && before[size_t(index.value(issue->wh))] >= 0) {
                                tiedTo[size_t(i)] = index.value(issue->wh);
                                sender = sender || sendsOn(ws[size_t(i)]);
                                grew = true;
                                break;
                            }
                        }
                    }
                }
                return sender;
            };
            // The warehouse of the system whose X a tied one takes.
            const auto root = [&](int i) {
                while (!ws[size_t(i)].inSystem)
                    i = tiedTo[size_t(i)];
                return i;
            };
            // What a passing warehouse's last transfer carries: a constant
            // in millionths and hundredths of the X of system warehouses.
            struct Carried {
                Wide constant = 0;
                QHash<int, Wide> of;
            };
            std::function<Carried(int)> carried = [&](int i) {
                const Work &wk = ws[size_t(i)];
                Carried c;
                c.constant = Wide(wk.sp) * 100 + wk.outsideValue;
                for (const Row *r : wk.rows) {
                    if (r->out) {
                        if (r != passIssue[size_t(i)] && tiedTo[size_t(i)] >= 0)
                            c.of[root(i)] -= r->qOut;
                        else if (r != passIssue[size_t(i)])
                            c.constant -= Wide(r->qOut) * wk.x.num;
                        continue;
                    }
                    const Row *issue = r->moveCase == transferIn ? issueOf(r) : nullptr;
                    if (!issue || !index.contains(issue->wh))
                        continue;
                    const int f = index.value(issue->wh);
                    if (ws[size_t(f)].inSystem) {
                        c.of[f] += r->qIn;
                    } else if (passIssue[size_t(f)] == issue) {
                        const Carried w = carried(f);
                        c.constant += w.constant;
                        for (auto it = w.of.constBegin(); it != w.of.constEnd(); ++it)
                            c.of[it.key()] += it.value();
                    } else if (tiedTo[size_t(f)] >= 0) {
                        c.of[root(f)] += r->qIn;
                    } else {
                        c.constant += Wide(r->qIn) * ws[size_t(f)].x.num;
                    }
                }
                return c;
            };
            // The system: D_i X_i - Σ t_ji X_j = opening + outside + Σ t_ki c_k
            // + what warehouses passing their value on carry in, X of a
            // tied warehouse that of the warehouse of the system it is tied
            // to. False where it has no single answer.
            bool counted = false;
            const auto solveSystem = [&]() -> bool {
                std::vector<int> sys;
                for (int i = 0; i < n; ++i)
                    if (ws[size_t(i)].inSystem)
                        sys.push_back(i);
                if (sys.empty())
                    return true;
                const size_t m = sys.size();
                if (m > 1 && !counted)
                    ++res.systems;
                counted = true;
                std::vector<std::vector<Wide>> mat(m, std::vector<Wide>(m, 0));
                std::vector<Wide> rhs(m, 0);
                for (size_t r = 0; r < m; ++r) {
                    const Work &wk = ws[size_t(sys[r])];
                    mat[r][r] = wk.sq + wk.iq;
                    rhs[r] = Wide(wk.sp) * 100 + wk.outsideValue;
                    const auto column = [&](int i) { return size_t(std::find(sys.begin(), sys.end(), i) - sys.begin()); };
                    for (const Row *t : wk.rows) {
                        const Row *issue = !t->out && t->moveCase == transferIn ? issueOf(t) : nullptr;
                        if (!issue || !index.contains(issue->wh))
                            continue;
                        const int f = index.value(issue->wh);
                        const Work &from = ws[size_t(f)];
                        if (from.inSystem) {
                            mat[r][column(f)] -= t->qIn;
                        } else if (passIssue[size_t(f)] == issue) {
                            const Carried c = carried(f);
                            rhs[r] += c.constant;
                            for (auto it = c.of.constBegin(); it != c.of.constEnd(); ++it)
                                mat[r][column(it.key())] -= it.value();
                        } else if (tiedTo[size_t(f)] >= 0) {
                            mat[r][column(root(f))] -= t->qIn;
                        } else {
                            // Hundredths × ten-thousandths a unit: millionths.
                            rhs[r] += Wide(t->qIn) * from.x.num;
                        }
                    }
                }
                const Wide det = determinant(mat);
                if (det == 0)
                    return false;
                for (size_t c = 0; c < m; ++c) {
                    std::vector<std::vector<Wide>> mc = mat;
                    for (size_t r = 0; r < m; ++r)
                        mc[r][c] = rhs[r];
                    Cost x{determinant(mc), det};
                    if (x.den < 0) {
                        x.num = -x.num;
                        x.den = -x.den;
                    }
                    ws[size_t(sys[c])].x = x;
                    bool coupled = false;
                    for (size_t r = 0; r < m; ++r)
                        coupled = coupled || (r != c && mat[c][r] != 0);
                    const Wide twice = 2 * x.num * pow10w(s.unitPlaces), over = x.den * 10000;
                    if (coupled && twice % over == 0 && (twice / over) % 2 != 0)
                        ++res.coupledHalves;
                }
                for (int i = 0; i < n; ++i)
                    if (tiedTo[size_t(i)] >= 0) {
                        ws[size_t(i)].x = ws[size_t(root(i))].x;
                        ws[size_t(i)].cost = rounded(ws[size_t(i)].x, s.unitPlaces);
                    }
                // Bounds: each average between the lowest and highest unit
                // cost entering the system (where nothing went back).
                // Not promised where goods went back to a supplier, or where
                // a warehouse opens with a value on no quantity (what goods
                // issued before they were priced left behind on a stock that
                // had nothing to issue it with): both move an average
                // anywhere.
                bool returns = false;
                // What a passing warehouse carries in enters as what it is
                // made of, where it opened at 0 or above (no value on no
                // quantity), everything came into it with a positive
                // quantity and nothing else left it; otherwise the bound is
                // not promised either.
                std::vector<Cost> entering;
                std::function<void(int)> enterCarried = [&](int i) {
                    const Work &p = ws[size_t(i)];
                    if (p.sq < 0 || (p.sq == 0 && p.sp != 0)) {
                        returns = true;
                        return;
                    }
                    if (p.sq > 0)
                        entering.push_back(Cost{Wide(p.sp) * 100, p.sq});
                    for (const Row *r : p.rows) {
                        if (r->out) {
                            returns = returns || r != passIssue[size_t(i)];
                            continue;
                        }
                        if (r->qIn <= 0) {
                            returns = true;
                            continue;
                        }
                        if (r->moveCase != transferIn) {
                            entering.push_back(Cost{Wide(untaxed ? r->aIn - r->tax : r->aIn) * 100, r->qIn});
                            continue;
                        }
                        const Row *issue = issueOf(r);
                        if (!issue || !index.contains(issue->wh))
                            continue;
                        const int f = index.value(issue->wh);
                        if (ws[size_t(f)].inSystem)
                            continue;
                        // Goods from a tied warehouse are the system's own.
                        if (passIssue[size_t(f)] == issue)
                            enterCarried(f);
                        else if (tiedTo[size_t(f)] < 0)
                            entering.push_back(ws[size_t(f)].x);
                    }
                };
                for (int i : sys) {
                    const Work &wk = ws[size_t(i)];
                    returns = returns || wk.returned || (wk.sq == 0 && wk.sp != 0);
                    // A value of its own with no quantity (what a cover
                    // passed on with a transfer or a part) moves an
                    // average anywhere too.
                    for (const Row *r : wk.rows)
                        returns = returns || (!r->out && r->qIn == 0 && r->aIn != 0);
                    if (wk.sq > 0)
                        entering.push_back(Cost{Wide(wk.sp) * 100, wk.sq});
                    for (const Row *r : wk.rows) {
                        if (!r->out && r->moveCase != transferIn && r->qIn > 0)
                            entering.push_back(Cost{Wide(untaxed ? r->aIn - r->tax : r->aIn) * 100, r->qIn});
                        const Row *issue = !r->out && r->moveCase == transferIn ? issueOf(r) : nullptr;
                        if (!issue || !index.contains(issue->wh) || ws[size_t(index.value(issue->wh))].inSystem)
                            continue;
                        const int f = index.value(issue->wh);
                        // Goods from a tied warehouse are the system's own.
                        if (passIssue[size_t(f)] == issue)
                            enterCarried(f);
                        else if (tiedTo[size_t(f)] < 0)
                            entering.push_back(ws[size_t(f)].x);
                    }
                }
                if (!returns && !entering.empty()) {
                    Cost lo = entering[0], hi = entering[0];
                    for (const Cost &c : entering) {
                        if (lessThan(c, lo))
                            lo = c;
                        if (lessThan(hi, c))
                            hi = c;
                    }
                    for (int i : sys)
                        if (lessThan(ws[size_t(i)].x, lo) || lessThan(hi, ws[size_t(i)].x))
                            diff << QStringLiteral("%1/%2 %3: the reference's average %4 outside [%5, %6]")
                                        .arg(ws[size_t(i)].wh, item, month, ws[size_t(i)].x.text(), lo.text(), hi.text());
                }
                return true;
            };
            const bool tiedSenders = tieUp(true);
            bool solved = solveSystem();
            if (!solved && tiedSenders) {
                tieUp(false);
                solved = solveSystem();
            }
            if (!solved) {
                diff << QStringLiteral("%1 %2: the reference's system has no single answer").arg(item, month);
                continue;
            }
            for (int i = 0; i < n; ++i)
                if (tiedTo[size_t(i)] >= 0) {
                    ++res.tied;
                    if (sendsOn(ws[size_t(i)]))
                        ++res.tiedSending;
                }

            // The cells of each warehouse's month.
            for (Work &wk : ws) {
                const size_t self = size_t(&wk - ws.data());
                PairMonth pm;
                pm.fixed = !wk.inSystem;
                pm.x = wk.x;
                pm.a = pm.fixed ? wk.cost : rounded(wk.x, s.unitPlaces);
                // The real opening (an opening below zero the month covers
                // stands apart from wk.sq and wk.sp).
                pm.sq = wk.sq - wk.owedQ;
                pm.sp = wk.sp + wk.owedV;
                pm.iq = wk.iq;
                const QString adjustCase = QStringLiteral("成本调整");
                const auto isAdjustment = [&](const Row *r) { return r->out && r->moveCase == adjustCase; };
                pm.rows = int(wk.rows.size());
                pm.active = !wk.rows.empty() || wk.sq != 0;
                const QString where = QStringLiteral("%1/%2 %3").arg(wk.wh, item, month);
                const double aValue = double(pm.a) / double(pow10w(s.unitPlaces));
                const auto sameUnit = [&](double stored) {
                    return std::fabs(stored - aValue) <= 1e-9 * std::max(1.0, std::fabs(aValue));
                };
                // The tail: a month that ends on no stock and still shows a
                // value (at two places, by the closing's choice; any value
                // at all for a warehouse at a fixed cost) hands it to its
                // last issue.
                const Row *tailIssue = nullptr;
                const bool tailChosen = s.closed.value(month).tail;
                if (tailChosen || pm.fixed) {
                    // The closing's tail looks at the real end; a warehouse at
                    // a fixed cost at the month as averaged.
                    const bool real = tailChosen && !pm.fixed;
                    qint64 end = real ? pm.sp : wk.sp, endQ = real ? pm.sq : wk.sq;
                    const Row *plain = nullptr, *part = nullptr;
                    for (const Row *r : wk.rows) {
                        if (!real && isAdjustment(r))
                            continue;
                        end += r->out ? -r->aOut : (untaxed ? r->aIn - r->tax : r->aIn);
                        endQ += r->out ? -r->qOut : r->qIn;
                        if (r->out && r->qOut > 0 && r->moveCase == QStringLiteral("拆组出库"))
                            part = r;
                        else if (r->out && r->qOut > 0 && r->moveCase != QStringLiteral("调拨出库"))
                            plain = r;
                    }
                    // A stock at a fixed cost without a plain issue hands it to
                    // its last assembly part (the product takes it on), else
                    // to its last transfer out (passIssue, above).
                    tailIssue = plain ? plain : (pm.fixed ? (part ? part : passIssue[self]) : nullptr);
                    if (endQ != 0)
                        tailIssue = nullptr;
                    // Whether the end value, before the tail went, shows at
                    // two places.
                    if (tailIssue)
                        end += tailIssue->aOut - qint64(amountOf(tailIssue->qOut, wk.x));
                    const bool shows = tailChosen && tailIssue == plain && std::llabs(end) >= 50;
                    if (!shows && !(pm.fixed && end != 0))
                        tailIssue = nullptr;
                }
                // The month's rest: what the rounded amounts leave over (the
                // transfers in came at their senders' rounded amounts). The
                // end value may take more than one 0.0001 of it when the
                // month has too few issues to take it one each.
                Wide endSlack = 1;
                if (!wk.fixed) {
                    Wide rest = wk.sp;
                    qint64 endQ = wk.sq;
                    for (const Row *r : wk.rows) {
                        rest += r->out ? -amountOf(r->qOut, wk.x) : Wide(untaxed ? r->aIn - r->tax : r->aIn);
                        if (isAdjustment(r) && r->relation.count(QLatin1Char('-')) > 1)
                            rest -= r->aOut;  // booked at once after a value passed on
                        endQ += r->out ? -r->qOut : r->qIn;
                    }
                    rest -= amountOf(endQ, wk.x);
                    endSlack = std::max<Wide>(1, absWide(rest));
                }
                const auto endAgrees = [&](qint64 amount, qint64 qty) {
                    return absWide(Wide(amount) - amountOf(qty, wk.x)) <= endSlack;
                };
                qint64 q = pm.sq;
                qint64 adjusted = 0;  // the shortfall adjustments booked this month
                QMap<QString, Wide> adjustedBy;  // the same by the document they correct
                // The bounds of every line: no issue below zero nor, a unit,
                // outside the unit costs of what entered the warehouse (its
                // opening or last known cost, the month's in rows), where
                // no goods went back to a supplier, nothing came in on no
                // quantity and no value stood on no stock.
                bool lifted = (pm.sq == 0 && pm.sp != 0);
                std::vector<Cost> entered;
                if (pm.sq > 0)
                    entered.push_back(Cost{Wide(pm.sp) * 100, pm.sq});
                else if (lastA.value(wk.wh).value_or(0) != 0)
                    entered.push_back(Cost{*lastA.value(wk.wh) * unitScale, 1});
                for (const Cost &c : entered)
                    lifted = lifted || c.num < 0;
                for (const Row *r : wk.rows) {
                    if (r->out)
                        continue;
                    const qint64 value = untaxed ? r->aIn - r->tax : r->aIn;
                    // A transfer in from a warehouse of the system entered
                    // at that warehouse's X, which its amount gives only to
                    // the ten-thousandth (a hundredth of a piece carries
                    // X / 100 rounded).
                    const Row *issue = r->moveCase == QStringLiteral("调拨入库")
                                           ? transferIssue.value(r->relation + QLatin1Char('/') + QString::number(r->itm))
                                           : nullptr;
                    const int sender = issue && index.contains(issue->wh) ? index.value(issue->wh) : -1;
                    // So does one from a warehouse tied to the system, and
                    // into one (at the X both take).
                    const auto atX = [&](int w) { return !ws[size_t(w)].fixed || tiedTo[size_t(w)] >= 0; };
                    if (r->qIn > 0 && atX(int(self)) && sender >= 0 && atX(sender))
                        entered.push_back(ws[size_t(sender)].x);
                    else if (r->qIn > 0 && value >= 0)
                        entered.push_back(Cost{Wide(value) * 100, r->qIn});
                    else if (r->qIn != 0 || value != 0)
                        lifted = true;
                }
                for (const Row *r : wk.rows) {
                    if (lifted || entered.empty() || !r->out || r->qOut <= 0)
                        continue;
                    // The line's unit cost against the range, give or take a
                    // ten-thousandth a row of the month on its amount.
                    const Cost unit{Wide(r->aOut) * 100, r->qOut};
                    const Wide slack = Wide(wk.rows.size() + 2) * 100;  // millionths over hundredths
                    Cost lo = entered[0], hi = entered[0];
                    for (const Cost &c : entered) {
                        if (lessThan(c, lo))
                            lo = c;
                        if (lessThan(hi, c))
                            hi = c;
                    }
                    const Cost loSlack{lo.num * r->qOut - slack * lo.den, lo.den * r->qOut};
                    const Cost hiSlack{hi.num * r->qOut + slack * hi.den, hi.den * r->qOut};
                    if (r->aOut < 0 || lessThan(unit, loSlack) || lessThan(hiSlack, unit))
                        diff << QStringLiteral("%1: %2 out %3 costs %4, outside what entered (%5 to %6 a unit)")
                                    .arg(where, r->name(), qty2(r->qOut), money4(r->aOut), lo.text(), hi.text());
                }
                for (const Row *r : wk.rows) {
                    const bool lastRow = r == wk.rows.back();
                    if (isAdjustment(r) && r->relation.count(QLatin1Char('-')) > 1) {
                        // Booked at once after a value passed on with the
                        // goods (counted with it above).
                        pm.op += r->aOut;
                        continue;
                    }
                    if (isAdjustment(r)) {
                        // Booked against a row that took the stock below zero.
                        adjusted += r->aOut;
                        adjustedBy[r->relation.mid(r->relation.indexOf(QLatin1Char('-')) + 1)] += r->aOut;
                        pm.op += r->aOut;
                        if (r->qOut != 0 || r->balQ != q)
                            diff << QStringLiteral("%1: %2 adjustment with quantity %3, balance %4, reference %5")
                                        .arg(where, r->name(), qty2(r->qOut), qty2(r->balQ), qty2(q));
                        continue;
                    }
                    if (r->out && r == tailIssue) {
                        q -= r->qOut;
                        pm.oq += r->qOut;
                        pm.op += r->aOut;
                    } else if (r->out) {
                        q -= r->qOut;
                        pm.oq += r->qOut;
                        pm.op += r->aOut;
                        if (!withinOneUnit(r->aOut, r->qOut, wk.x))
                            diff << QStringLiteral("%1: %2 out %3 costs %4, reference %5 (%6 × %7)")
                                        .arg(where, r->name(), qty2(r->qOut), money4(r->aOut),
                                             money4(amountOf(r->qOut, wk.x)), qty2(r->qOut), wk.x.text());
                        if (!sameUnit(r->outUnit))
                            diff << QStringLiteral("%1: %2 out unit cost %3, reference A %4")
                                        .arg(where, r->name(), QString::number(r->outUnit, 'f', 6),
                                             QString::number(aValue, 'f', 6));
                    } else {
                        q += r->qIn;
                        const qint64 value = untaxed ? r->aIn - r->tax : r->aIn;
                        pm.ip += value;
                        if (r->moveCase == QStringLiteral("调拨入库")) {
                            const Row *issue =
                                transferIssue.value(r->relation + QLatin1Char('/') + QString::number(r->itm));
                            if (issue && issue->aOut != r->aIn)
                                diff << QStringLiteral("%1: %2 received %3, its issue left with %4")
                                            .arg(where, r->name(), money4(r->aIn), money4(issue->aOut));
                        } else if (r->moveCase == QStringLiteral("拆组入库") &&
                                   !pricedProducts.contains(r->relation + QLatin1Char('/') + QString::number(r->itm))) {
                            // Its share by quantity, give or take the last 0.0001.
                            const Wide share = productShare(r->relation);
                            const Wide all = unpricedQty.value(r->relation);
                            if (all > 0 && absWide(Wide(r->aIn) * all - share * r->qIn) > all)
                                diff << QStringLiteral("%1: %2 product without a price entered at %3, its share "
                                                       "of %4 is %5")
                                            .arg(where, r->name(), money4(r->aIn), money4(share),
                                                 money4(roundDiv(share * r->qIn, all)));
                        }
                    }
                    if (r->balQ != q)
                        diff << QStringLiteral("%1: %2 balance quantity %3, reference %4")
                                    .arg(where, r->name(), qty2(r->balQ), qty2(q));
                    if (!sameUnit(r->balUnit))
                        diff << QStringLiteral("%1: %2 balance unit cost %3, reference A %4")
                                    .arg(where, r->name(), QString::number(r->balUnit, 'f', 6),
                                         QString::number(aValue, 'f', 6));
                    if ((pm.fixed && lastRow) || wk.owedQ != 0) {
                        // What is left: opening + in = out + end, below (a
                        // covered opening: its end, below).
                    } else if (pm.fixed && r->balQ < 0) {
                        // Below zero, what the month's rows left up to it
                        // (a row of no quantity aside: what is booked at
                        // once after it is not yet counted).
                        if ((r->qIn != 0 || r->qOut != 0) && r->balV != pm.sp + pm.ip - pm.op)
                            diff << QStringLiteral("%1: %2 balance value %3 below zero, reference %4 (opening + in - out)")
                                        .arg(where, r->name(), money4(r->balV), money4(pm.sp + pm.ip - pm.op));
                    } else if (lastRow ? !endAgrees(r->balV, r->balQ) : !withinOneUnit(r->balV, r->balQ, wk.x)) {
                        diff << QStringLiteral("%1: %2 balance value %3, reference %4 (%5 × %6)")
                                    .arg(where, r->name(), money4(r->balV), money4(amountOf(r->balQ, wk.x)),
                                         qty2(r->balQ), wk.x.text());
                    }
                }
                pm.eq = pm.sq + wk.iq - pm.oq;
                pm.ep = wk.rows.empty() ? pm.sp : wk.rows.back()->balV;
                if (tailIssue && pm.ep != 0)
                    diff << QStringLiteral("%1: end value %2 on no stock after the tail adjustment (%3 took %4)")
                                .arg(where, money4(pm.ep), tailIssue->name(), money4(tailIssue->aOut));
                if (pm.sp + pm.ip != pm.op + pm.ep)
                    diff << QStringLiteral("%1: opening %2 + in %3 = %4, out %5 + end %6 = %7")
                                .arg(where, money4(pm.sp), money4(pm.ip), money4(pm.sp + pm.ip), money4(pm.op),
                                     money4(pm.ep), money4(pm.op + pm.ep));
                if (!pm.fixed && wk.owedQ == 0 && !endAgrees(pm.ep, pm.eq))
                    diff << QStringLiteral("%1: end value %2, reference %3 (%4 × %5)")
                                .arg(where, money4(pm.ep), money4(amountOf(pm.eq, wk.x)), qty2(pm.eq), wk.x.text());
                if (wk.owedQ == 0 && adjusted != 0)
                    diff << QStringLiteral("%1: adjustments of %2 with no opening below zero covered")
                                .arg(where, money4(adjusted));
                if (wk.owedQ != 0) {
                    // The goods cover the oldest pieces owed first, at the
                    // month's average; the difference from what they were
                    // priced at is booked against the rows that took them.
                    // What comes up: the in rows and what comes back.
                    qint64 up = wk.iq;
                    for (const Row *r : wk.rows)
                        if (r->out && r->qOut < 0)
                            up -= r->qOut;
                    const qint64 k = std::min(wk.owedQ, up);
                    // Each piece owed went at what its row took below zero:
                    // the rows that owe are the last that went down before
                    // the month (read backwards), each newer than the
                    // oldest at its own change of the balance, the oldest
                    // at the rest of the opening's value below zero.
                    struct Owing {
                        QString no;
                        qint64 q = 0;
                        Wide v = 0;
                    };
                    std::vector<const Row *> before;
                    for (auto m = byWh[wk.wh].constBegin(); m != byWh[wk.wh].constEnd() && m.key() < month; ++m)
                        before.insert(before.end(), m.value().begin(), m.value().end());
                    std::vector<Owing> newest;
                    qint64 left = wk.owedQ;
                    for (size_t i = before.size(); i-- > 0 && left > 0;) {
                        const Row *r = before[i];
                        const qint64 down = r->out ? r->qOut : -r->qIn;
                        if (isAdjustment(r) || down <= 0)
                            continue;
                        const qint64 take = std::min(down, left);
                        left -= take;
                        newest.push_back({r->relation, take, left > 0 ? Wide(i > 0 ? before[i - 1]->balV : 0) - r->balV : 0});
                    }
                    if (left > 0)
                        newest.push_back({QString(), left, 0});
                    Wide rest = -Wide(wk.owedV);
                    for (size_t i = 0; i + 1 < newest.size(); ++i)
                        rest -= newest[i].v;
                    if (!newest.empty())
                        newest.back().v = rest;
                    // The month's goods cover the oldest first, at X.
                    const Wide coveredAll = k > 0 ? amountOf(k, wk.x) : 0;
                    Wide priced = 0, coveredLeft = coveredAll;
                    QMap<QString, Wide> wantBy;
                    qint64 toCover = k;
                    for (auto o = newest.rbegin(); o != newest.rend() && toCover > 0; ++o) {
                        const qint64 take = std::min(o->q, toCover);
                        toCover -= take;
                        const Wide p = take == o->q ? o->v : roundDiv(o->v * take, o->q);
                        const Wide c = toCover == 0 ? coveredLeft : roundDiv(coveredAll * take, k);
                        coveredLeft -= c;
                        priced += p;
                        wantBy[o->no] += c - p;
                    }
                    const Wide want = k > 0 ? coveredAll - priced : 0;
                    if (absWide(Wide(adjusted) - want) > endSlack + 1)
                        diff << QStringLiteral("%1: adjustments %2 for %3 owed pieces worth %4, reference %5")
                                    .arg(where, money4(adjusted), qty2(wk.owedQ), money4(wk.owedV), money4(qint64(want)));
                    QStringList nos = wantBy.keys() + adjustedBy.keys();
                    nos.removeDuplicates();
                    for (const QString &no : nos)
                        if (absWide(adjustedBy.value(no) - wantBy.value(no)) > endSlack + 1)
                            diff << QStringLiteral("%1: adjustments against %2 %3, reference %4 (what covered its "
                                                   "pieces less what they went at)")
                                        .arg(where, no, money4(qint64(adjustedBy.value(no))),
                                             money4(qint64(wantBy.value(no))));
                    if (!pm.fixed && !endAgrees(qint64(pm.ep - wk.owedV + adjusted), pm.eq + wk.owedQ))
                        diff << QStringLiteral("%1: end value %2, reference %3 after the cover")
                                    .arg(where, money4(pm.ep),
                                         money4(qint64(amountOf(pm.eq + wk.owedQ, wk.x) + wk.owedV - adjusted)));
                }
                if (pm.eq == 0 && pm.ep != 0 && !lifted && !tailChosen)
                    diff << QStringLiteral("%1: an empty stock worth %2").arg(where, money4(pm.ep));
                carryQ[wk.wh] = pm.eq;
                carryV[wk.wh] = pm.ep;
                lastA[wk.wh] = pm.a;
                res.months[wk.wh + QLatin1Char('/') + item].insert(month, pm);
            }
        }
    }
    return res;
}

}  // namespace kelvo::test::monthref
