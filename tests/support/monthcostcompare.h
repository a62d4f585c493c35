#pragma once
// The reference of the monthly weighted average (monthcostreference.h)
// against what the program stored: the closed months, the moving costs,
// the twins passed on, and every cell at once (check).

#include "monthcostreference.h"

namespace kelvo::test::monthref {

// The month rows, averages and cost rows of the closed months against the
// reference's figures.
inline QStringList compareClosings(db::Database &db, const Settings &s, const Result &ref)
{
    QStringList diff;
    const double unitDiv = std::pow(10.0, s.unitPlaces);
    struct Stored {
        qint64 sq, sp, iq, ip, oq, op, eq, ep;
    };
    QHash<QString, Stored> rows;  // "yyyy-MM W/I"
    {
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT InOutYear, InOutMonth, WarehouseNo, ItemNo, StartQuantity, StartPrice, CurrentInQuantity, "
            "CurrentInPrice, CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice FROM MonthInOutStocksTable"));
        while (q.next())
            rows.insert(q.value(0).toString() + QLatin1Char('-') + q.value(1).toString() + QLatin1Char(' ') +
                            q.value(2).toString() + QLatin1Char('/') + q.value(3).toString(),
                        {hundredths(q.value(4).toDouble()), tenThousandths(q.value(5).toDouble()),
                         hundredths(q.value(6).toDouble()), tenThousandths(q.value(7).toDouble()),
                         hundredths(q.value(8).toDouble()), tenThousandths(q.value(9).toDouble()),
                         hundredths(q.value(10).toDouble()), tenThousandths(q.value(11).toDouble())});
    }
    QHash<QString, double> averages;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT Year, Month, WarehouseNo, ItemNo, MonthUnitPrice FROM MonthAreaTable"));
        while (q.next())
            averages.insert(q.value(0).toString() + QLatin1Char('-') + q.value(1).toString() + QLatin1Char(' ') +
                                q.value(2).toString() + QLatin1Char('/') + q.value(3).toString(),
                            q.value(4).toDouble());
    }
    QHash<QString, double> costRows;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, MonthAreaUnitPrice FROM StockinUnitPriceTable"));
        while (q.next())
            costRows.insert(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString(), q.value(2).toDouble());
    }
    QSet<QString> expectedRows;
    for (auto p = ref.months.constBegin(); p != ref.months.constEnd(); ++p) {
        QString lastClosed;
        for (auto c = s.closed.constBegin(); c != s.closed.constEnd(); ++c) {
            const QString &month = c.key();
            const auto it = p.value().constFind(month);
            if (it == p.value().constEnd())
                continue;
            const PairMonth &pm = *it;
            const QString key = month + QLatin1Char(' ') + p.key();
            const double a = double(pm.a) / unitDiv;
            if (pm.active) {
                lastClosed = month;
                const auto av = averages.constFind(key);
                if (av == averages.constEnd())
                    diff << QStringLiteral("%1: no month average, reference %2").arg(key).arg(a, 0, 'f', 6);
                else if (std::fabs(*av - a) > 1e-9 * std::max(1.0, std::fabs(a)))
                    diff << QStringLiteral("%1: month average %2, reference %3")
                                .arg(key)
                                .arg(*av, 0, 'f', 6)
                                .arg(a, 0, 'f', 6);
            }
            if (pm.sq == 0 && pm.iq == 0 && pm.oq == 0 && pm.eq == 0)
                continue;
            expectedRows.insert(key);
            const auto r = rows.constFind(key);
            if (r == rows.constEnd()) {
                diff << QStringLiteral("%1: no month row").arg(key);
                continue;
            }
            const QString got = QStringLiteral("%1 %2 | %3 %4 | %5 %6 | %7 %8")
                                    .arg(qty2(r->sq), money4(r->sp), qty2(r->iq), money4(r->ip), qty2(r->oq),
                                         money4(r->op), qty2(r->eq), money4(r->ep));
            const QString want = QStringLiteral("%1 %2 | %3 %4 | %5 %6 | %7 %8")
                                     .arg(qty2(pm.sq), money4(pm.sp), qty2(pm.iq), money4(pm.ip), qty2(pm.oq),
                                          money4(pm.op), qty2(pm.eq), money4(pm.ep));
            if (got != want)
                diff << QStringLiteral("%1: month row %2, reference %3").arg(key, got, want);
        }
        // The cost row holds the average of the last month closed.
        if (!lastClosed.isEmpty()) {
            const double a = double(p.value().value(lastClosed).a) / unitDiv;
            const double stored = costRows.value(p.key());
            if (std::fabs(stored - a) > 1e-9 * std::max(1.0, std::fabs(a)))
                diff << QStringLiteral("%1: cost row's month average %2, reference %3 (%4)")
                            .arg(p.key())
                            .arg(stored, 0, 'f', 6)
                            .arg(a, 0, 'f', 6)
                            .arg(lastClosed);
        }
    }
    for (auto r = rows.constBegin(); r != rows.constEnd(); ++r)
        if (s.closed.contains(r.key().left(7)) && !expectedRows.contains(r.key()))
            diff << QStringLiteral("%1: a month row the reference has none for").arg(r.key());
    return diff;
}

// The cost row's AreaUnitPrice follows the ledger as it stands: the moving
// average over all of a pair's rows in ledger order, in values as the
// ledger holds them (receipts at their amounts, transfers in and assembly
// products at what the monthly average gave them). Worked here with the
// value on hand kept to the ten-thousandth: a row that brings an amount in
// while stock stays on hand sets the unit cost to value / quantity, and an
// issue leaves at quantity × unit cost, the one that empties the stock with
// all that is left. Only pairs whose stock never ran out after their first
// row are compared (what a negative balance is worth is a rule of its own),
// to a millionth of the unit cost.
inline QStringList compareMovingCosts(db::Database &db, int *compared = nullptr)
{
    QStringList diff;
    std::vector<Row> all = readLedger(db);
    std::stable_sort(all.begin(), all.end(), rowBefore);
    struct Moving {
        qint64 q = 0;      // hundredths
        Wide worth = 0;    // ten-thousandths
        // The unit cost as the fraction it was set from: unitNum
        // ten-thousandths over unitDen hundredths of a unit.
        Wide unitNum = 0;
        qint64 unitDen = 1;
        bool ranOut = false;
        bool any = false;
    };
    QMap<QString, Moving> pairs;
    for (size_t i = 0; i < all.size(); ++i) {
        const Row &r = all[i];
        Moving &m = pairs[r.wh + QLatin1Char('/') + r.item];
        if (r.out && r.qOut < 0 && m.unitNum == 0) {
            // What comes back while no unit cost is known goes at that of
            // the first goods of the pair after it, where they bring their
            // own value.
            for (size_t k = i + 1; k < all.size(); ++k) {
                const Row &n = all[k];
                if (n.wh != r.wh || n.item != r.item || n.out)
                    continue;
                // Another pair's value first (what a cover passed on with
                // the goods): at 0.
                if (n.qIn == 0 && n.moveCase == QStringLiteral("成本调整") && n.relation.contains(QLatin1Char('-')))
                    break;
                if (n.qIn <= 0)
                    continue;
                if (n.moveCase != QStringLiteral("调拨入库") && n.moveCase != QStringLiteral("拆组入库")) {
                    m.unitNum = n.aIn;
                    m.unitDen = n.qIn;
                }
                break;
            }
        }
        if (m.any && m.q <= 0)
            m.ranOut = true;
        m.any = true;
        if (!r.out) {
            m.q += r.qIn;
            m.worth += r.aIn;
            // What a cover passed on with the goods that they cannot take
            // leaves them worth 0 (the rest is booked at once).
            if (r.qIn == 0 && m.q > 0 && m.worth < 0 && r.moveCase == QStringLiteral("成本调整") &&
                r.relation.contains(QLatin1Char('-')))
                m.worth = 0;
            if (m.q > 0) {
                m.unitNum = m.worth;
                m.unitDen = m.q;
            }
        } else if (r.qOut > 0 && r.qOut >= m.q && m.q > 0) {
            m.q -= r.qOut;
            m.worth = 0;
        } else {
            m.worth -= roundDiv(Wide(r.qOut) * m.unitNum, m.unitDen);
            m.q -= r.qOut;
        }
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, AreaUnitPrice FROM StockinUnitPriceTable"));
    while (q.next()) {
        const QString key = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        const auto it = pairs.constFind(key);
        if (it == pairs.constEnd() || it->ranOut || it->q <= 0)
            continue;
        const double stored = q.value(2).toDouble();
        const double want = double((long double)(it->unitNum) / 100.0L / (long double)(it->unitDen));
        if (compared)
            ++*compared;
        if (std::fabs(stored - want) > 1e-6 * std::max(1.0, std::fabs(want)))
            diff << QStringLiteral("%1: cost row's moving average %2, the ledger's %3")
                        .arg(key)
                        .arg(stored, 0, 'f', 8)
                        .arg(want, 0, 'f', 8);
    }
    return diff;
}

// What a cover booked against a transfer's issue or an assembly part goes
// on with the goods: each such adjustment (出库 成本调整 numbered
// "<covering>-<transfer or assembly>") has rows 入库 成本调整 of the same
// number and line, no quantity, at the transfer's receiving pair or the
// assembly's products, adding up to it (beside priced products, what
// it changes of the parts' worth less theirs, never below 0); none stands
// without its row.
inline QStringList comparePassedOn(db::Database &db)
{
    QStringList diff;
    QHash<QString, QSet<QString>> receivers;  // by passing document: pairs
    // An assembly's products with a price of their own take none of the
    // parts' value: with every product priced the row stands alone.
    // The products without one hold what the parts left with less what
    // the priced ones take, never below 0: a cover's rows against the
    // parts change what they hold only as far as they change that.
    QSet<QString> priced;  // document/line
    QHash<QString, qint64> pricedTakes, partsLeft;  // by document
    QSqlQuery g = db.exec(QStringLiteral("SELECT InOutStocksNo, Itm, InOutStocksInPrice FROM InOutStocksInTable WHERE "
                                         "ItemUnitPrice <> 0 OR InOutStocksInPrice <> 0"));
    while (g.next()) {
        priced.insert(g.value(0).toString().trimmed().toLower() + QLatin1Char('/') + g.value(1).toString());
        pricedTakes[g.value(0).toString().trimmed().toLower()] += tenThousandths(g.value(2).toDouble());
    }
    g.finish();
    for (const Row &r : readLedger(db)) {
        if (!r.out && r.moveCase == QStringLiteral("拆组入库") &&
            priced.contains(r.relation.toLower() + QLatin1Char('/') + QString::number(r.itm)))
            continue;
        if (!r.out && (r.moveCase == QStringLiteral("调拨入库") || r.moveCase == QStringLiteral("拆组入库")))
            receivers[r.relation.toLower()].insert(r.wh.toLower() + QLatin1Char('/') + r.item.toLower());
        if (r.out && (r.moveCase == QStringLiteral("调拨出库") || r.moveCase == QStringLiteral("拆组出库")))
            receivers[r.relation.toLower()];
        if (r.out && r.moveCase == QStringLiteral("拆组出库"))
            partsLeft[r.relation.toLower()] += r.aOut;
    }
    struct Sides {
        qint64 issuing = 0, receiving = 0;
        bool out = false, in = false;
        Row at;  // an issuing row: where it stands
    };
    QMap<QString, Sides> byNumber;  // by number/line
    for (const Row &r : readLedger(db)) {
        if (r.moveCase != QStringLiteral("成本调整"))
            continue;
        const qsizetype dash = r.relation.indexOf(QLatin1Char('-'));
        if (dash < 0 || r.relation.indexOf(QLatin1Char('-'), dash + 1) >= 0)
            continue;  // the firm's own, or booked after a receiving pair's row
        const QString corrected = r.relation.mid(dash + 1).toLower();
        if (receivers.value(corrected).isEmpty())
            continue;
        const QString key = r.relation.toLower() + QLatin1Char('/') + QString::number(r.itm);
        Sides &sides = byNumber[key];
        if (r.out) {
            sides.issuing += r.aOut;
            sides.out = true;
            sides.at = r;
            continue;
        }
        sides.receiving += r.aIn;
        sides.in = true;
        if (!receivers.value(corrected).contains(r.wh.toLower() + QLatin1Char('/') + r.item.toLower()))
            diff << QStringLiteral("%1 at %2/%3: not a receiving pair of %4").arg(r.relation, r.wh, r.item, corrected);
        if (r.qIn != 0)
            diff << QStringLiteral("%1 at %2/%3: with a quantity").arg(r.relation, r.wh, r.item);
    }
    // An assembly with priced products, by number (its lines together).
    const auto numberOf = [](const QString &key) { return key.section(QLatin1Char('/'), 0, 0); };
    const auto docOf = [](const QString &number) { return number.mid(number.indexOf(QLatin1Char('-')) + 1); };
    QMap<QString, Sides> pricedNumbers;
    for (auto it = byNumber.constBegin(); it != byNumber.constEnd(); ++it) {
        if (!pricedTakes.contains(docOf(numberOf(it.key()))))
            continue;
        Sides &n = pricedNumbers[numberOf(it.key())];
        n.issuing += it->issuing;
        n.receiving += it->receiving;
        n.out = n.out || it->out;
        n.in = n.in || it->in;
        if (it->out)
            n.at = it->at;
    }
    for (auto it = byNumber.constBegin(); it != byNumber.constEnd(); ++it)
        if (!it->out || !it->in)
            diff << QStringLiteral("%1: %2").arg(it.key(), it->out ? QStringLiteral("no row at the receiving pairs")
                                                                   : QStringLiteral("a receiving pair's row without its own"));
        else if (it->issuing != it->receiving && !pricedTakes.contains(docOf(numberOf(it.key()))))
            diff << QStringLiteral("%1: %2 booked against the issue, %3 at the receiving pairs")
                        .arg(it.key(), money4(it->issuing), money4(it->receiving));
    for (auto it = pricedNumbers.constBegin(); it != pricedNumbers.constEnd(); ++it) {
        const QString doc = docOf(it.key());
        qint64 before = partsLeft.value(doc);
        for (auto e = pricedNumbers.constBegin(); e != pricedNumbers.constEnd(); ++e)
            if (docOf(e.key()) == doc && e->out && it->out && rowBefore(e->at, it->at) &&
                (e->at.date != it->at.date || e->at.work != it->at.work || e->at.postNo != it->at.postNo))
                before += e->issuing;
        const auto held = [&](qint64 v) { return std::max<qint64>(0, v - pricedTakes.value(doc)); };
        const qint64 want = held(before + it->issuing) - held(before);
        if (it->out && it->in && want != it->receiving)
            diff << QStringLiteral("%1: %2 booked against the parts, %3 at the products without a price, the rule's %4")
                        .arg(it.key(), money4(it->issuing), money4(it->receiving), money4(want));
    }
    return diff;
}

// Everything: the ledger's cells, what covers passed on, then the closed
// months and the cost rows.
inline QStringList check(db::Database &db, const Settings &s, Result *out = nullptr)
{
    Result r = recompute(db, s);
    r.differences += comparePassedOn(db);
    r.differences += compareClosings(db, s, r);
    r.differences += compareMovingCosts(db, &r.movingCompared);
    if (out)
        *out = r;
    return r.differences;
}

}  // namespace kelvo::test::monthref
