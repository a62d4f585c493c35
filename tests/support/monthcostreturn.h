#pragma once
// The judge of a refused return to a supplier under the monthly average
// (tst_costreference): whether the goods on hand after it would be worth
// less than zero, read from the ledger as it stands with the independent
// reference (monthcostreference.h) for what transfers bring.

#include "core/stockposting.h"
#include "monthcostreference.h"

namespace kelvo::test::monthref {

// The goods a return to a supplier sends back: the day, pair and quantity.
struct ReturnedGoods {
    QDate date;
    QString wh, item;
    double qty = 0;
};

// What each transfer into the return's pair brings in the return's month
// once the return stands, by the transfer's document and line: its
// quantity at its sender's average as the independent recompute solves the
// month with the return's row in the ledger (run and rolled back). Goods
// that went round come back at an average the return itself changes.
inline QHash<QString, double> transfersWithReturn(db::Database &db, const ReturnedGoods &d,
                                                  const posting::StockDocument &doc, Money refund,
                                                  const Settings &settings)
{
    QHash<QString, double> brought;
    const QString month = d.date.toString("yyyy-MM");
    db.begin();
    db.exec(QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo, Itm, "
                           "WarehouseNo, ItemNo, MoveType, MoveCase, ItemMoveInQuantity, ItemMoveInPrice) VALUES (:d, :t, "
                           "999999999, :n, 1, :w, :i, '入库', '采购退货', :q, :a)"),
            {{"d", d.date.toString("yyyy-MM-dd")}, {"t", doc.createTime.toString("yyyy-MM-dd HH:mm:ss")}, {"n", doc.number},
             {"w", d.wh}, {"i", d.item}, {"q", -d.qty}, {"a", -refund.toDouble()}});
    const Result ref = recompute(db, settings);
    QSqlQuery q = db.exec(QStringLiteral("SELECT i.RelationNo, i.Itm, i.ItemMoveInQuantity, o.WarehouseNo FROM ItemMoveTable i "
                                         "JOIN ItemMoveTable o ON o.RelationNo = i.RelationNo AND o.Itm = i.Itm AND "
                                         "o.MoveCase = '调拨出库' WHERE i.WarehouseNo = :w AND i.ItemNo = :i AND i.MoveCase = "
                                         "'调拨入库' AND i.ItemMoveDate >= :f AND i.ItemMoveDate < :n"),
                          {{"w", d.wh}, {"i", d.item}, {"f", month + "-01"},
                           {"n", d.date.addMonths(1).toString("yyyy-MM") + "-01"}});
    while (q.next()) {
        const Cost x = ref.months.value(q.value(3).toString() + QLatin1Char('/') + d.item).value(month).x;
        brought.insert(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString(),
                       q.value(2).toDouble() * double(x.num) / double(x.den) / 10000.0);
    }
    q.finish();
    // Goods that came back to the pair come back at its month average,
    // which the return changes as it changes what transfers bring.
    const auto pair = ref.months.constFind(d.wh + QLatin1Char('/') + d.item);
    const bool known = pair != ref.months.constEnd() && pair->contains(month);
    const Cost own = known ? pair->value(month).x : Cost{};
    QSqlQuery back = db.exec(QStringLiteral("SELECT RelationNo, Itm, ItemMoveOutQuantity FROM ItemMoveTable WHERE "
                                            "WarehouseNo = :w AND ItemNo = :i AND MoveType = '出库' AND "
                                            "ItemMoveOutQuantity < 0 AND ItemMoveDate >= :f AND ItemMoveDate < :n"),
                             {{"w", d.wh}, {"i", d.item}, {"f", month + "-01"},
                              {"n", d.date.addMonths(1).toString("yyyy-MM") + "-01"}});
    while (known && back.next())
            brought.insert(back.value(0).toString() + QLatin1Char('/') + back.value(1).toString(),
                           -back.value(2).toDouble() * double(own.num) / double(own.den) / 10000.0);
    back.finish();
    db.rollback();
    return brought;
}

// Whether a return to a supplier, posted, would leave goods on hand worth
// less than zero by the monthly rule, read from the ledger as it stands: the
// pair's balance before the return's month (nothing where it was below zero
// and the month brings goods) and the month's in rows up to the return and
// the return itself (goods that came back with them), taken where stock is
// first on hand from the return on;
// a transfer in at what it brings with the return in the month
// (transfersWithReturn); a value passed on with goods (a cover's twin, an
// in row of no quantity) at what of it stays: less what is booked at once
// right after it ("<its number>-…", as the reference counts it), the part
// whose goods are on hand nowhere or that the goods could not take.
inline bool heldBelowZero(db::Database &db, const ReturnedGoods &d, const posting::StockDocument &doc, Money refund,
                          const Settings &settings)
{
    const QHash<QString, double> brought = transfersWithReturn(db, d, doc, refund, settings);
    const QString first = d.date.toString("yyyy-MM") + QStringLiteral("-01");
    const QString next = d.date.addMonths(1).toString("yyyy-MM") + QStringLiteral("-01");
    const QString at = doc.createTime.toString("yyyy-MM-dd HH:mm:ss"), day = d.date.toString("yyyy-MM-dd");
    double qty = 0, value = 0;
    QSqlQuery b = db.exec(QStringLiteral("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE "
                                         "WarehouseNo = :w AND ItemNo = :i AND ItemMoveDate < :f ORDER BY ItemMoveDate DESC, "
                                         "ItemMoveWorkDate DESC, ItemMovePostNo DESC, RelationNo DESC, Itm DESC, MoveType = '出库' "
                                         "DESC LIMIT 1"),
                          {{"w", d.wh}, {"i", d.item}, {"f", first}});
    if (b.next()) {
        qty = b.value(0).toDouble();
        value = b.value(1).toDouble();
    }
    b.finish();
    struct In {
        bool before;
        double qty, amount;
    };
    QList<In> ins;
    bool cameIn = false;
    // What is booked at once after a value passed on, by number, counted
    // once for the twins that book under the same start.
    QList<std::pair<QString, double>> bookedAtOnce;
    QSqlQuery o = db.exec(QStringLiteral("SELECT RelationNo, ItemMoveOutPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                                         "AND ItemNo = :i AND MoveType = '出库' AND MoveCase = '成本调整' AND "
                                         "ItemMoveDate >= :f AND ItemMoveDate < :n"),
                          {{"w", d.wh}, {"i", d.item}, {"f", first}, {"n", next}});
    while (o.next())
        bookedAtOnce.append({o.value(0).toString().trimmed(), o.value(1).toDouble()});
    o.finish();
    QSet<QString> counted;
    const auto stays = [&](const QString &twin, double amount) {
        const QString prefix = bookedAtOncePrefix(twin).toLower();
        if (counted.contains(prefix))
            return amount;
        counted.insert(prefix);
        for (const auto &[no, booked] : std::as_const(bookedAtOnce))
            if (no.startsWith(prefix, Qt::CaseInsensitive))
                amount -= booked;
        return amount;
    };
    // Goods that came back (an out row of a negative quantity, a
    // customer's return) are on hand as goods received are, at what they
    // came back at.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemMoveDate, ItemMoveWorkDate, CASE WHEN MoveType = '入库' THEN "
                                         "ItemMoveInQuantity ELSE -ItemMoveOutQuantity END, CASE WHEN MoveType = '入库' "
                                         "THEN ItemMoveInPrice ELSE -ItemMoveOutPrice END, RelationNo, Itm, MoveType, "
                                         "MoveCase FROM ItemMoveTable "
                                         "WHERE WarehouseNo = :w AND ItemNo = :i AND (MoveType = '入库' OR "
                                         "ItemMoveOutQuantity < 0) AND ItemMoveDate >= :f AND ItemMoveDate < :n ORDER BY "
                                         "ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo"),
                          {{"w", d.wh}, {"i", d.item}, {"f", first}, {"n", next}});
    while (q.next()) {
        const QString rd = q.value(0).toString(), rw = q.value(1).toString();
        const QString transfer = q.value(4).toString() + QLatin1Char('/') + q.value(5).toString();
        const bool passedOn = q.value(6).toString() == QStringLiteral("入库") &&
                              q.value(7).toString() == QStringLiteral("成本调整") && std::fabs(q.value(2).toDouble()) < 1e-9;
        ins.append({rd < day || (rd == day && rw <= at), q.value(2).toDouble(),
                    brought.contains(transfer) ? brought.value(transfer)
                    : passedOn                 ? stays(q.value(4).toString().trimmed(), q.value(3).toDouble())
                                               : q.value(3).toDouble()});
        cameIn = cameIn || q.value(2).toDouble() > 1e-9;
    }
    q.finish();
    if (qty < -1e-9 && cameIn)
        qty = value = 0;
    for (const In &r : ins)
        if (r.before) {
            qty += r.qty;
            value += r.amount;
        }
    qty -= d.qty;
    value -= refund.toDouble();
    for (const In &r : ins) {
        if (qty > 1e-9)
            break;
        if (!r.before) {
            qty += r.qty;
            value += r.amount;
        }
    }
    return qty > 1e-9 && value < -0.00005;
}

}  // namespace kelvo::test::monthref
