#pragma once
// Every out line within what its goods cost, under both averages: no issue,
// transfer or assembly part costs below zero or, a unit, outside the lowest
// and highest unit cost of the goods that entered its item and warehouse;
// where stock went below zero and goods came in later to cover it, the
// difference between what the shortfall was priced at and what covered it
// is a cost-adjustment row (出库 成本调整, no quantity) against the rows that
// took the stock below zero, right after the goods that covered it, never a
// part of a later line of other goods; each owing row's adjustment is what
// covered its own pieces less what they went at (an issue's cost, goods
// sent back to the supplier their own amount), never a share of another
// row's; an empty stock is worth exactly 0.
//
// The hand-worked cases of a firm's year (each under the method its case
// names), and seeded sequences under the moving average (receipts,
// deliveries, returns both ways, transfers out of empty warehouses,
// assembly parts from empty warehouses, back-dated documents, negative
// stock allowed) checked row by row against the rule's own statement from
// the row before (a one-step recompute written apart from the cost code),
// the bounds, and a full recompute of the ledger; sequences that run one
// warehouse below zero by deliveries and goods sent back at unit costs of
// their own, with sales returns among them. A failing sequence is cut
// down to the fewest documents that still fail and printed with its seed.
// The cost of sales of a period (the profit statement, the customers'
// statistics, the gross margin list) counts the adjustments that stand in it against deliveries:
// the case and seeded sequences under both methods against a sum
// read from the ledger row by row.
// KELVO_BOUNDS_SEQUENCES sets the number of sequences; with
// KELVO_BOUNDS_KEEP_GOING=1 the tiny quantities' generator lists every
// failing seed.
#include "core/analyses.h"
#include "core/firmsettings.h"
#include "core/stockledger.h"
#include "core/stockposting.h"
#include "db/sql.h"
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include "costlines.h"
#include "dropsteps.h"
#include "monthcostcompare.h"
#include <QtTest>
#include <gmpxx.h>
#include <cmath>
#include <functional>
#include <tuple>
#include <random>

namespace kelvo::lineboundstest {

using namespace kelvo::posting;
namespace proc = kelvo::db::proc;


using test::addCostItem;
using test::costLine;
using test::postCostDocument;

// Half the smallest stored quantity (ten decimals): a quantity that close
// to 0 is none; anything from 0.0000000001 up, either way, is goods.
constexpr double kNoQty = 0.5e-10;

// Whether an amount the doubles here hold books at least a ten-thousandth:
// half of one rounds away from zero, and the doubles may hold it a hair
// below.
inline bool booksAUnit(double amount) { return std::fabs(amount) >= 0.00005 - 1e-9; }

// A quantity as a clerk's document holds it, and a running quantity as
// the rule keeps it: the decimal of ten places nearest q (4.0000000002 - 4
// is 0.0000000002, not the double's 2.0000001655e-10).
inline double atTenPlaces(double q) { return std::round(q * 1e10) / 1e10; }

// A quantity as its shortest decimal (3.0000000001, not 3).
inline QString qtyText(double q) { return QString::number(q, 'g', QLocale::FloatingPointShortest); }

// A ledger row's cost (out rows) or amount (in rows), to four places.
inline QString costOf(db::Database &db, const QString &no, const QString &wh, const QString &type)
{
    QSqlQuery q = db.exec("SELECT ItemMoveInPrice, ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n AND "
                          "WarehouseNo = :w AND MoveType = :t",
                          {{"n", no}, {"w", wh}, {"t", type}});
    if (!q.next())
        return "none";
    return Money::of(q.value(type == "入库" ? 0 : 1).toDouble()).toString(2);
}

// The shortfall adjustments of a warehouse and item: "number|amount|note".
inline QStringList adjustmentsOf(db::Database &db, const QString &wh, const QString &item)
{
    QStringList out;
    QSqlQuery q = db.exec("SELECT RelationNo, ItemMoveOutPrice, MoveNote, ItemMoveOutQuantity FROM ItemMoveTable WHERE "
                          "WarehouseNo = :w AND ItemNo = :i AND MoveType = '出库' AND MoveCase = '成本调整' ORDER BY "
                          "ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo",
                          {{"w", wh}, {"i", item}});
    while (q.next())
        out << q.value(0).toString() + "|" + Money::of(q.value(1).toDouble()).toString(2) + "|" +
                   q.value(2).toString() + (q.value(3).toDouble() != 0 ? "|with a quantity" : "");
    return out;
}

// A query's rows as "label|amount": its first column, and its second as
// money at two places.
inline QStringList labelledAmounts(db::Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << q.value(0).toString() + "|" + Money::of(q.value(1).toDouble()).toString(2);
    return out;
}

// The passed-on twins: "warehouse/item|number|amount", by number.
inline QStringList twinsOf(db::Database &db)
{
    return labelledAmounts(db, "SELECT WarehouseNo || '/' || ItemNo || '|' || RelationNo, ItemMoveInPrice FROM ItemMoveTable "
                               "WHERE MoveType = '入库' AND MoveCase = '成本调整' ORDER BY RelationNo");
}

// The balance after a pair's last row: "quantity|value".
inline QString endOf(db::Database &db, const QString &wh, const QString &item)
{
    QSqlQuery q = db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                          "AND ItemNo = :i ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, ItemMovePostNo DESC, "
                          "RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1",
                          {{"w", wh}, {"i", item}});
    if (!q.next())
        return "none";
    return QString::number(q.value(0).toDouble()) + "|" + Money::of(q.value(1).toDouble()).toString(2);
}

inline QStringList ledgerText(db::Database &db) { return test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, Itm, MoveType"); }

// Every ledger row's quantities (in, out, balance) to ten places.
inline QStringList ledgerQuantities(db::Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec("SELECT RelationNo, WarehouseNo, Itm, MoveType, ItemMoveInQuantity, ItemMoveOutQuantity, "
                          "ItemMoveStocksQuantity FROM ItemMoveTable ORDER BY RelationNo, WarehouseNo, Itm, MoveType");
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4 quantities %5 %6 %7")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString())
                   .arg(q.value(4).toDouble(), 0, 'f', 10)
                   .arg(q.value(5).toDouble(), 0, 'f', 10)
                   .arg(q.value(6).toDouble(), 0, 'f', 10);
    return out;
}

// The ledger as recomputing every cost from the beginning leaves it (run
// and rolled back), against the ledger as the postings left it: its
// quantities to the tenth place too.
inline QStringList differsFromFullRecompute(db::Database &db, int costType)
{
    const QStringList posted = ledgerText(db) + ledgerQuantities(db);
    db.begin();
    db.exec("UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
    proc::RunCostProcedure(db, costType);
    const QStringList full = ledgerText(db) + ledgerQuantities(db);
    db.rollback();
    return test::rowChanges(posted, full);
}

// ---- The rule, one row at a time -------------------------------------------

// A ledger row as the check reads it, in ledger order within its pair.
struct LRow {
    QString no, type, moveCase, note;
    double qIn = 0, aIn = 0, qOut = 0, aOut = 0, balQ = 0, balU = 0, balV = 0;
    bool adjustment() const { return type == "出库" && moveCase == "成本调整"; }
};

// Every ledger row in ledger order: its pair ("warehouse/item"), its month
// ("yyyy-MM") and the row.
inline QList<std::tuple<QString, QString, LRow>> ledgerRows(db::Database &db)
{
    QList<std::tuple<QString, QString, LRow>> out;
    QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, RelationNo, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, "
                          "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                          "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveDate FROM ItemMoveTable ORDER BY "
                          "ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo, Itm, MoveType = '出库'");
    while (q.next()) {
        LRow r{q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
        r.qIn = q.value(6).toDouble();
        r.aIn = q.value(7).toDouble();
        r.qOut = q.value(8).toDouble();
        r.aOut = q.value(9).toDouble();
        r.balQ = q.value(10).toDouble();
        r.balU = q.value(11).toDouble();
        r.balV = q.value(12).toDouble();
        out.append({q.value(0).toString() + "/" + q.value(1).toString(), q.value(13).toString().left(7), r});
    }
    q.finish();
    return out;
}

// The document an adjustment row corrects, by its number: "<covering>-
// <corrected>", or, booked after a receiving pair's twin (a value left on
// no stock there), "<covering>-<issue>-<corrected>".
inline QString correctedBy(const QString &no)
{
    const QStringList parts = no.split('-');
    return parts.size() >= 3 ? parts.mid(2).join('-') : no.section('-', 1);
}

// The pairs a transfer's or an assembly's rows stand at: its issuing
// pairs ("调拨出库", "拆组出库") and its receiving pairs, by document; and
// those every document's rows stand at.
struct PassingPairs {
    QHash<QString, QSet<QString>> from, to, any;
    QSet<QString> leftOnHand;  // documents whose receiving rows leave stock above zero
    QSet<QString> leftOwing;   // and those whose receiving rows leave it below zero
};
inline PassingPairs passingPairs(const QList<std::tuple<QString, QString, LRow>> &ledger)
{
    PassingPairs p;
    for (const auto &[pair, month, r] : ledger) {
        p.any[r.no].insert(pair);
        if (r.moveCase == "调拨出库" || r.moveCase == "拆组出库")
            p.from[r.no].insert(pair);
        if (r.moveCase == "调拨入库" || r.moveCase == "拆组入库") {
            p.to[r.no].insert(pair);
            if (r.balQ > kNoQty)
                p.leftOnHand.insert(r.no);
            else if (r.balQ < -kNoQty)
                p.leftOwing.insert(r.no);
        }
    }
    return p;
}

// Whether the goods of twin `twinNo` ("<covering>-…-<came with>"), taken
// on by document `on`, go to a pair the value came from: one the twin's
// document sent them from, or one its covering document stands at.
inline bool backRound(const PassingPairs &pp, const QString &twinNo, const QString &on)
{
    const QStringList parts = twinNo.split('-');
    for (const QString &pair : pp.to.value(on))
        if (pp.from.value(parts.last()).contains(pair) || pp.any.value(parts.first()).contains(pair))
            return true;
    return false;
}

// How a twin (rows[w], 入库 成本调整 "<covering>-<came with>") worth
// `amount` on no stock goes where some of the goods it belongs to went
// on, stated from the stored balances: the rows after the row they came in
// by (its document's transfer or assembly receiving row) that took goods
// on hand (the balance before them above zero; at most what was there)
// count their quantities, those for good (an issue for good, a return to
// the supplier) and those that took them on (a transfer's issue, an
// assembly part); each kind's last such row takes its share: the one for
// good the amount × its quantity over both, to the ten-thousandth, the
// one that took them on the rest (all of it where none went for good, an
// issue before they came notwithstanding). None where none went on, where
// no receiving row stands, or where the row that took them on brings them
// to a pair the value came from: one the twin's document sent them from,
// or one its covering document stands at. Under the monthly average
// (roundTakesNone) a row that took them on back round to such a pair takes
// no share where another row took some of them on elsewhere: what it took
// would come round and be shared again, so in the end it lies with the
// other rows, by what they took.
struct TwinShare {
    QString gone, on;
    double sold = 0, passed = 0;
};
inline std::optional<TwinShare> twinShareOf(const QList<LRow> &rows, qsizetype w, double amount, const PassingPairs &pp,
                                           bool roundTakesNone = false)
{
    const QStringList parts = rows[w].no.split('-');
    if (rows[w].type != "入库" || rows[w].moveCase != "成本调整" || parts.size() < 2 || rows[w].balQ > kNoQty)
        return std::nullopt;
    const QString came = parts.last();
    double gone = 0, on = 0, onRound = 0;
    TwinShare share;
    QString round;  // the last row that took them back round, where roundTakesNone
    bool ended = false;
    for (qsizetype b = w; b-- > 0 && !ended;) {
        const LRow &e = rows[b];
        if (e.type == "入库" && e.qIn > kNoQty && e.no == came && (e.moveCase == "调拨入库" || e.moveCase == "拆组入库")) {
            ended = true;
            continue;
        }
        const double q = e.type == "入库" ? -e.qIn : e.qOut;
        const double before = e.balQ - (e.type == "入库" ? e.qIn : -e.qOut);
        if (q <= kNoQty || before <= kNoQty)
            continue;
        const bool passing = e.moveCase == "调拨出库" || e.moveCase == "拆组出库";
        if (passing && roundTakesNone && backRound(pp, rows[w].no, e.no)) {
            onRound += std::min(q, before);
            if (round.isEmpty())
                round = e.no;
        } else if (passing || e.type == "入库" || !e.adjustment()) {
            (passing ? on : gone) += std::min(q, before);
            QString &last = passing ? share.on : share.gone;
            if (last.isEmpty())
                last = e.no;
        }
    }
    if (share.on.isEmpty() && !round.isEmpty()) {
        // Every row that took them on took them back round.
        share.on = round;
        on = onRound;
    }
    if (!ended || share.on.isEmpty())
        return std::nullopt;
    if (backRound(pp, rows[w].no, share.on))
        return std::nullopt;
    share.sold = Money::of(amount * gone / (gone + on)).toDouble();
    share.passed = amount - share.sold;
    return share;
}

// What a cover books against a transfer's issue or an assembly part goes
// on with the goods: every such row (出库 成本调整 naming a transfer or an
// assembly) has its twin, 入库 成本调整 of the same number and amount, at
// the transfer's receiving pair or the assembly's products (their shares
// adding up to it), a difference of 0 too; no twin stands without its row;
// and each transfer goes out and comes in at the same value, its
// adjustments included. An assembly's products without a price hold the
// parts' worth less the priced ones' (if any), never below 0: their twins what a row changes of that (the parts' worth from
// what they left with and the rows before it); with every product priced
// the row stands alone.
inline QStringList brokenPassingOn(db::Database &db, bool monthly = false)
{
    QStringList broken;
    // The documents that pass goods on, with their receiving pairs.
    QHash<QString, QSet<QString>> receivers;
    QHash<QString, double> sent, received;  // by transfer document
    // An assembly's priced product lines (document/line) and what they
    // take; the products without a price hold what the parts left with
    // less that, never below 0, and each cover changes what they hold only
    // as far as it changes that.
    QSet<QString> pricedLines;
    QHash<QString, double> pricedValue, partsValue;
    QHash<QString, int> unpricedLines;
    QSqlQuery g = db.exec("SELECT InOutStocksNo, Itm, InOutStocksInPrice FROM InOutStocksInTable WHERE ItemUnitPrice <> 0 OR "
                          "InOutStocksInPrice <> 0");
    while (g.next()) {
        pricedLines.insert(g.value(0).toString() + "/" + g.value(1).toString());
        pricedValue[g.value(0).toString()] += g.value(2).toDouble();
    }
    g.finish();
    QSqlQuery d = db.exec("SELECT RelationNo, MoveCase, WarehouseNo, ItemNo, ItemMoveOutPrice, ItemMoveInPrice, Itm FROM "
                          "ItemMoveTable WHERE MoveCase IN ('调拨出库', '调拨入库', '拆组出库', '拆组入库')");
    QSet<QString> passing;
    while (d.next()) {
        const QString no = d.value(0).toString(), moveCase = d.value(1).toString();
        if (moveCase == "调拨出库" || moveCase == "拆组出库")
            passing.insert(no);
        if (moveCase == "拆组出库")
            partsValue[no] += d.value(4).toDouble();
        if (moveCase == "拆组入库" && !pricedLines.contains(no + "/" + d.value(6).toString()))
            ++unpricedLines[no];
        if (moveCase == "调拨入库" || moveCase == "拆组入库")
            receivers[no].insert(d.value(2).toString() + "/" + d.value(3).toString());
        if (moveCase == "调拨出库")
            sent[no] += d.value(4).toDouble();
        if (moveCase == "调拨入库")
            received[no] += d.value(5).toDouble();
    }
    d.finish();
    QMap<QString, double> booked, twins;  // by the adjustment's number
    QMap<QString, QString> bookedAt;       // by the adjustment's number: its position
    QSqlQuery a = db.exec("SELECT RelationNo, MoveType, WarehouseNo, ItemNo, ItemMoveOutPrice, ItemMoveInPrice, "
                          "ItemMoveInQuantity, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo FROM ItemMoveTable WHERE "
                          "MoveCase = '成本调整'");
    while (a.next()) {
        const QString no = a.value(0).toString();
        if (!no.contains('-'))
            continue;  // the firm's own adjustment
        const QString corrected = correctedBy(no);
        if (a.value(1).toString() == "出库") {
            if (passing.contains(corrected)) {
                booked[no] += a.value(4).toDouble();
                bookedAt[no] = QStringLiteral("%1 %2 %3")
                                   .arg(a.value(7).toString(), a.value(8).toString())
                                   .arg(a.value(9).toLongLong(), 12, 10, QLatin1Char('0'));
                sent[corrected] += a.value(4).toDouble();
            }
            continue;
        }
        const QString pair = a.value(2).toString() + "/" + a.value(3).toString();
        twins[no] += a.value(5).toDouble();
        received[corrected] += a.value(5).toDouble();
        if (!passing.contains(corrected))
            broken << "twin " + no + " at " + pair + ": corrects no transfer or assembly";
        else if (!receivers.value(corrected).contains(pair))
            broken << "twin " + no + " at " + pair + ": not a receiving pair of " + corrected;
        if (a.value(6).toDouble() != 0)
            broken << "twin " + no + " at " + pair + ": with a quantity";
    }
    a.finish();
    // What the twins of an assembly with priced products take: a number's
    // rows against the parts change what the parts are worth, from what
    // they left with and the rows before it.
    QMap<QString, double> wanted = booked;
    QStringList alone;
    for (auto it = booked.constBegin(); it != booked.constEnd(); ++it) {
        const QString doc = correctedBy(it.key());
        if (!partsValue.contains(doc))
            continue;
        double before = partsValue.value(doc);
        for (auto e = booked.constBegin(); e != booked.constEnd(); ++e)
            if (correctedBy(e.key()) == doc && bookedAt.value(e.key()) < bookedAt.value(it.key()))
                before += e.value();
        const auto held = [&](double v) { return std::max(0.0, v - pricedValue.value(doc)); };
        wanted[it.key()] = held(before + it.value()) - held(before);
        // With every product priced no product takes any: the row stands alone.
        if (unpricedLines.value(doc) == 0)
            alone << it.key();
    }
    for (const QString &no : std::as_const(alone))
        booked.remove(no);
    QStringList nos = booked.keys() + twins.keys();
    nos.removeDuplicates();
    for (const QString &no : std::as_const(nos))
        if (!booked.contains(no) || !twins.contains(no))
            broken << "adjustment " + no + (booked.contains(no) ? ": no twin at the receiving pairs" : ": a twin without its row");
        else if (Money::of(wanted.value(no)) != Money::of(twins.value(no)))
            broken << QString("adjustment %1: %2 booked against the issue, %3 at the receiving pairs (the rule's %4)")
                          .arg(no, Money::of(booked.value(no)).toString(4), Money::of(twins.value(no)).toString(4),
                               Money::of(wanted.value(no)).toString(4));
    // What a twin books at once where its pair holds too little for it
    // ("<covering>-<came with>-<corrected>") follows the goods it belongs
    // to: where a row of the pair after they came in by the document they
    // came with took some of them away for good (an issue or a return to
    // the supplier, the stock above zero before it), it corrects the last
    // such row before it, never an issue before they came, nor the twin
    // itself.
    // Where some of them went on, it goes as twinShareOf says.
    QHash<QString, QList<LRow>> byPair;
    const auto ledger = ledgerRows(db);
    const PassingPairs pp = passingPairs(ledger);
    for (const auto &[pair, month, r] : ledger)
        byPair[pair].append(r);
    for (auto it = byPair.constBegin(); it != byPair.constEnd(); ++it) {
        const QList<LRow> &rows = it.value();
        for (qsizetype w = 0; w < rows.size(); ++w) {
            const QStringList parts = rows[w].no.split('-');
            if (!rows[w].adjustment() || parts.size() < 3)
                continue;
            qsizetype twin = w;
            while (twin-- > 0) {
                const QStringList t = rows[twin].no.split('-');
                if (rows[twin].type == "入库" && rows[twin].moveCase == "成本调整" && t.size() >= 2 && t.first() == parts[0] &&
                    t.last() == parts[1])
                    break;
            }
            if (const auto share = twin >= 0 && rows[twin].qIn == 0 ? twinShareOf(rows, twin, rows[twin].aIn, pp, monthly)
                                       : std::nullopt) {
                const QString corrected = correctedBy(rows[w].no);
                if (corrected != share->gone && corrected != share->on)
                    broken << QString("adjustment %1 at %2: corrects %3, the twin is shared by %4 and %5")
                                  .arg(rows[w].no, it.key(), corrected, share->gone, share->on);
                else if (std::fabs(rows[w].aOut - (corrected == share->gone ? share->sold : share->passed)) > 0.00015)
                    broken << QString("adjustment %1 at %2: %3, the rule's share %4")
                                  .arg(rows[w].no, it.key())
                                  .arg(rows[w].aOut, 0, 'f', 4)
                                  .arg(corrected == share->gone ? share->sold : share->passed, 0, 'f', 4);
                continue;
            }
            QString took;
            for (qsizetype b = w; b-- > 0;) {
                const LRow &e = rows[b];
                if (e.type == "入库" && e.qIn > kNoQty && e.no == parts[1] &&
                    (e.moveCase == "调拨入库" || e.moveCase == "拆组入库"))
                    break;
                const double before = e.balQ - (e.type == "入库" ? e.qIn : -e.qOut);
                const bool on = e.moveCase == "调拨出库" || e.moveCase == "拆组出库";
                if (((e.type == "出库" && e.qOut > kNoQty && !on) || (e.type == "入库" && e.qIn < -kNoQty)) && before > kNoQty) {
                    took = e.no;
                    break;
                }
            }
            if (!took.isEmpty() && took != correctedBy(rows[w].no))
                broken << QString("adjustment %1 at %2: corrects %3, the last row that took the goods is %4")
                              .arg(rows[w].no, it.key(), correctedBy(rows[w].no), took);
        }
    }
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it)
        if (received.contains(it.key()) && !partsValue.contains(it.key()) &&
            Money::of(it.value()) != Money::of(received.value(it.key())))
            broken << QString("transfer %1 with its adjustments: out %2, in %3")
                          .arg(it.key(), Money::of(it.value()).toString(4), Money::of(received.value(it.key())).toString(4));
    return broken;
}

// Every row of every pair against the rule, stated afresh from the row
// before it (its balance as stored): the moving average's issue at the
// unit cost, the last piece all that is left; what comes back while no
// unit cost is known at that of the first goods after it that enter with a
// quantity and bring their own value (at 0 where those are a transfer's or
// an assembly's, or none come); goods that cover a shortfall
// worth their own cost after it, the difference from what the shortfall
// was priced at in the adjustment rows that follow, which name the rows
// they correct; the line bounds in every row, nothing lifting them (what
// entered: receipts, transfers in, products, goods that came back at what
// they came back at, and what the stock on hand holds a unit after a
// return to a supplier or a cost adjustment, never below zero); a value a
// return or an adjustment leaves on no stock booked at once by the rows
// after its document (a return's against itself, an adjustment's against
// the last goods gone for good, else itself); an empty stock worth 0; a
// transfer out as much as in. What a cover prices: each row that took the
// stock below zero owes its own pieces at what it took below zero (an
// issue what it cost beyond the value on hand, goods sent back their own
// amount beyond it; a value that changes below zero with no piece owed,
// an adjustment's, goes to the oldest), and the goods that come up cover
// the oldest pieces first: each owing document's adjustment is what
// covered its pieces less what they went at, never a share of another
// row's. Every adjustment is checked by the document it corrects. To a
// ten-thousandth, a few where the rule shares a value.
inline QStringList brokenMovingRules(db::Database &db)
{
    QStringList broken;
    QMap<QString, QList<LRow>> pairs;
    const auto ledger = ledgerRows(db);
    const PassingPairs pp = passingPairs(ledger);
    for (const auto &[pair, month, r] : ledger)
        pairs[pair].append(r);
    // A twin whose value nothing else takes goes back to the firm's
    // adjustment it carries: the latest one at the pair its transfer sent
    // the goods from, after that issue and before the twin, that left that
    // pair below zero (by pair and twin number).
    QHash<QString, QString> firmCarried;
    for (qsizetype g = 0; g < ledger.size(); ++g) {
        const auto &[pair, month, t] = ledger[g];
        if (t.type != "入库" || t.moveCase != "成本调整" || !t.no.contains('-'))
            continue;
        const QString item = pair.section('/', 1), came = correctedBy(t.no);
        QString from;
        for (qsizetype b = 0; b < g; ++b) {
            const auto &[p, m, e] = ledger[b];
            if (from.isEmpty() && e.no == came && e.moveCase == "调拨出库" && p.section('/', 1) == item)
                from = p;
            else if (!from.isEmpty() && p == from && e.type == "入库" && e.moveCase == "成本调整" && !e.no.contains('-') &&
                     std::fabs(e.qIn) < kNoQty && e.balQ < -kNoQty)
                firmCarried[pair + "|" + t.no] = e.no;
        }
    }
    const auto off = [](double a, double b, double by) { return std::fabs(a - b) > by + 1e-9; };
    const auto offQty = [](double a, double b) { return std::fabs(a - b) >= kNoQty; };
    const auto sum = [](const QMap<QString, double> &m) {
        double t = 0;
        for (const double v : m)
            t += v;
        return t;
    };
    // Pieces owed by a document, and what they went at.
    struct Owed {
        QString no;
        double qty = 0, value = 0;
        bool passing = false;  // a transfer's issue or an assembly part
    };
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it) {
        const QList<LRow> &rows = it.value();
        double qty = 0, unit = 0, worth = 0;
        double lo = 0, hi = 0;
        bool entered = false;
        QList<Owed> owed;  // oldest first
        // What the adjustment rows after a document must book, by the
        // document they correct, and what they booked.
        QMap<QString, double> owedAdjust, booked;
        bool inCover = false;
        QString coverNo;  // the adjustments stand after all rows of the document that books them
        QStringList expected, seen;  // the numbers the booked rows must carry, and those they carry
        QString lastGone;  // the last out row that took goods away for good
        int sinceStart = 0;
        const auto where = [&](const LRow &r) { return it.key() + " " + r.no + " " + r.moveCase; };
        const auto closeGroup = [&](const QString &at) {
            QStringList nos = owedAdjust.keys() + booked.keys();
            nos.removeDuplicates();
            for (const QString &no : std::as_const(nos))
                if (off(booked.value(no), owedAdjust.value(no), 0.0001 * (sinceStart + 1)))
                    broken << at + QString(": adjustments against %1 %2, the rule's %3")
                                       .arg(no)
                                       .arg(booked.value(no), 0, 'f', 4)
                                       .arg(owedAdjust.value(no), 0, 'f', 4);
            for (const QString &n : std::as_const(expected))
                if (!seen.contains(n))
                    broken << at + ": no row " + n + " (seen " + seen.join(",") + ")";
            if (qty == 0 && off(worth, 0, 0))
                broken << at + QString(": an empty stock worth %1 after its adjustments").arg(worth, 0, 'f', 4);
        };
        for (const LRow &r : rows) {
            ++sinceStart;
            const double slack = 0.0001 * (sinceStart + 1);
            if (r.adjustment()) {
                booked[correctedBy(r.no)] += r.aOut;
                seen << r.no;
                if (!inCover)
                    broken << where(r) + ": an adjustment after no cover";
                if (r.qOut != 0)
                    broken << where(r) + ": an adjustment with a quantity";
                if (!r.note.contains("【") && !r.note.contains("欠库成本调整"))
                    broken << where(r) + ": names no row";
                worth -= r.aOut;
                if (off(r.balV, worth, slack) || offQty(r.balQ, qty))
                    broken << where(r) + QString(": balance %1 worth %2, the rule's %3 worth %4")
                                             .arg(qtyText(r.balQ)).arg(r.balV, 0, 'f', 4).arg(qtyText(qty)).arg(worth, 0, 'f', 4);
                worth = r.balV;
                continue;
            }
            // A twin the cover's goods brought back round stands among
            // the rows the cover books ("<cover>-…"): the rows after it
            // count what it brought.
            const bool sameDocument = inCover && (r.no == coverNo || (r.type == "入库" && r.moveCase == "成本调整" &&
                                                                      r.no.startsWith(coverNo + "-")));
            if (inCover && !sameDocument)
                closeGroup(where(r));
            if (!sameDocument) {
                inCover = false;
                owedAdjust.clear();
                booked.clear();
                expected.clear();
                seen.clear();
            }
            const bool in = r.type == "入库";
            const double up = in ? r.qIn : -r.qOut;  // what the row adds to the quantity
            if (!in && r.qOut < -kNoQty && unit == 0) {
                // What comes back while no unit cost is known: at the unit
                // cost of the first goods after it that enter with a
                // quantity, where those are goods of their own value; it
                // enters at that.
                // A value without goods first (a cover's difference a
                // transfer or an assembly passed on, the firm's cost
                // adjustment setting what they are worth) is as a transfer
                // in.
                const auto twin = [](const LRow &n) { return n.type == "入库" && n.moveCase == "成本调整" && n.qIn <= kNoQty; };
                const auto at = std::find_if(&r + 1, rows.constData() + rows.size(), [&](const LRow &n) {
                    return (n.type == "入库" && n.qIn > kNoQty) || twin(n);
                });
                if (at != rows.constData() + rows.size() && at->moveCase != "调拨入库" && at->moveCase != "拆组入库" &&
                    !twin(*at))
                    unit = at->aIn / at->qIn;
                // At 0 where the first goods after it bring another
                // pair's value, or none come.
                lo = entered ? std::min(lo, unit) : unit;
                hi = entered ? std::max(hi, unit) : unit;
                entered = true;
            }
            // What the stock is worth by the rule: the balance before, less
            // the adjustments of its document not yet booked.
            const double eff = worth - (sameDocument ? sum(owedAdjust) - sum(booked) : 0);
            double cost = 0;
            if (!in) {
                cost = qty > kNoQty && r.qOut >= qty - kNoQty ? eff + (r.qOut - qty) * unit : r.qOut * unit;
                if (off(r.aOut, cost, slack))
                    broken << where(r) + QString(": out %1 costs %2, the rule's %3").arg(r.qOut).arg(r.aOut, 0, 'f', 4).arg(cost, 0, 'f', 4);
                cost = r.aOut;
                // The bounds of an out line of a positive quantity, in
                // every row: nothing lifts them.
                if (r.qOut > kNoQty) {
                    const double u = r.aOut / r.qOut, s = slack / r.qOut;
                    if (u < -s || (entered && (u < lo - s || u > hi + s)))
                        broken << where(r) + QString(": costs %1 a unit, what entered %2 to %3").arg(u).arg(lo).arg(hi);
                    if (r.moveCase != "调拨出库" && r.moveCase != "拆组出库")
                        lastGone = r.no;
                } else if (r.qOut < -kNoQty) {
                    // Goods that came back entered at what they came back
                    // at: their unit cost, which their amount gives to its
                    // rounding (a few of the smallest pieces come back at
                    // 0.0000 whatever they cost).
                    for (const double u : {(r.aOut - 0.00005) / r.qOut, (r.aOut + 0.00005) / r.qOut}) {
                        lo = entered ? std::min(lo, u) : u;
                        hi = entered ? std::max(hi, u) : u;
                        entered = true;
                    }
                }
            } else if (r.qIn > kNoQty) {
                const double u = r.aIn / r.qIn;
                lo = entered ? std::min(lo, u) : u;
                hi = entered ? std::max(hi, u) : u;
                entered = true;
            }
            const double amountUp = in ? r.aIn : -cost;  // what the row adds to the value
            if (qty < -kNoQty && up > kNoQty) {
                // The cover of the oldest pieces owed, each at what it
                // went at.
                double left = std::min(up, -qty);
                while (left > kNoQty && !owed.isEmpty()) {
                    Owed &f = owed.first();
                    const double take = std::min(f.qty, left);
                    const double priced = f.value * take / f.qty;
                    const double covered = amountUp * take / up;
                    owedAdjust[f.no] += covered - priced;
                    inCover = inCover || booksAUnit(covered - priced) || f.passing;
                    // The goods went on: the row stands (its twin with
                    // them), whatever the difference.
                    if (f.passing && !expected.contains(r.no + "-" + f.no))
                        expected << r.no + "-" + f.no;
                    f.qty -= take;
                    f.value -= priced;
                    left -= take;
                    if (f.qty <= kNoQty)
                        owed.removeFirst();
                }
                coverNo = r.no;
            }
            const double after = atTenPlaces(qty + up);
            if (after < -kNoQty) {
                // The value below zero: what was there before (if it was
                // below zero) and what the row adds to it.
                const double belowBefore = qty < -kNoQty ? -eff : 0;
                const double belowAfter = -(eff + amountUp);
                if (up < -kNoQty)
                    owed.append({r.no, std::min(-up, -after), belowAfter - belowBefore,
                                 r.moveCase == "调拨出库" || r.moveCase == "拆组出库"});
                else if (!owed.isEmpty() && up < kNoQty)
                    owed.first().value += belowAfter - belowBefore;  // a value on no quantity
            } else {
                owed.clear();
            }
            // Until its adjustments, a row holds the value before them.
            worth += in ? r.aIn : -r.aOut;
            qty = atTenPlaces(qty + up);
            if (std::fabs(qty) < kNoQty)
                qty = 0;
            if (offQty(r.balQ, qty) || off(r.balV, worth, slack))
                broken << where(r) + QString(": balance %1 worth %2, the rule's %3 worth %4")
                                         .arg(qtyText(r.balQ)).arg(r.balV, 0, 'f', 4).arg(qtyText(qty)).arg(worth, 0, 'f', 4);
            if (in && r.qIn <= kNoQty && qty > -kNoQty) {
                // A return to a supplier or a cost adjustment sets what the
                // goods on hand are worth: on stock, a unit cost that
                // entered (never below zero: refused); on no stock, the
                // value is booked at once, a return's against itself, an
                // adjustment's against the last goods gone (else itself).
                const double held = eff + r.aIn;
                const bool twin = r.moveCase == "成本调整" && r.no.contains('-');
                // What a twin books at once follows its goods: the last
                // row after they came in that took some of them away for
                // good (an issue or a return to the supplier, the stock
                // above zero before it); else the last goods gone for
                // good; else the row that took its goods on (a transfer
                // or a part after they came in), and on with them, back
                // round to a pair the value came from where they are on
                // hand there or covered what it owed (a term of its
                // balance below zero); else the firm's adjustment it
                // carries (firmCarried); else the twin itself.
                QString wentOn, forGood;
                if (twin)
                    for (const LRow *b = &r; b-- != rows.constData();) {
                        if (b->type == "入库" && b->qIn > kNoQty && b->no == correctedBy(r.no) &&
                            (b->moveCase == "调拨入库" || b->moveCase == "拆组入库"))
                            break;
                        const double before = b->balQ - (b->type == "入库" ? b->qIn : -b->qOut);
                        if (((b->type == "出库" && b->qOut > kNoQty && b->moveCase != "调拨出库" && b->moveCase != "拆组出库") ||
                             (b->type == "入库" && b->qIn < -kNoQty)) &&
                            before > kNoQty) {
                            forGood = b->no;
                            break;
                        }
                    }
                if (twin && forGood.isEmpty() && lastGone.isEmpty())
                    for (const LRow *b = &r; b-- != rows.constData();) {
                        if (b->type == "入库" && b->qIn > kNoQty && b->no == correctedBy(r.no) &&
                            (b->moveCase == "调拨入库" || b->moveCase == "拆组入库"))
                            break;
                        if (b->type == "出库" && b->qOut > kNoQty && (b->moveCase == "调拨出库" || b->moveCase == "拆组出库")) {
                            // On with them; back round to where the value
                            // came from only where they are on hand there.
                            if (!backRound(pp, r.no, b->no) || pp.leftOnHand.contains(b->no) ||
                                pp.leftOwing.contains(b->no))
                                wentOn = b->no;
                            break;
                        }
                    }
                // Else, where its goods came while the pair owed goods,
                // the newest row whose owed pieces they covered (the cover
                // at their receiving row booked "<came>-<owing>"): on with
                // a transfer's or a part's goods (back round only where
                // they are on hand or owed there), else against it.
                if (twin && forGood.isEmpty() && lastGone.isEmpty() && wentOn.isEmpty())
                    for (const LRow *b = &r; b-- != rows.constData();) {
                        const QString came = correctedBy(r.no);
                        if (!(b->type == "入库" && b->qIn > kNoQty && b->no == came &&
                              (b->moveCase == "调拨入库" || b->moveCase == "拆组入库")))
                            continue;
                        QString owing;
                        if (b->balQ - b->qIn < -kNoQty)
                            for (const LRow *c = b + 1; c != &r; ++c)
                                if (c->adjustment() && c->no.startsWith(came + "-") && c->no.count('-') == 1)
                                    owing = c->no.section('-', 1);
                        const auto passes = std::any_of(rows.constData(), b, [&](const LRow &o) {
                            return o.no == owing && (o.moveCase == "调拨出库" || o.moveCase == "拆组出库");
                        });
                        if (!owing.isEmpty() && !passes)
                            forGood = owing;
                        else if (!owing.isEmpty() && (!backRound(pp, r.no, owing) || pp.leftOnHand.contains(owing) ||
                                                      pp.leftOwing.contains(owing)))
                            wentOn = owing;
                        break;
                    }
                const QString gone = !forGood.isEmpty() ? forGood : lastGone;
                // Booked after a twin that itself came on from a receiving
                // pair ("<covering>-<issue>-<went on>"): "<covering>-<went on>-<corrected>".
                const QStringList parts = r.no.split('-');
                const QString after = twin && parts.size() == 3 ? parts[0] + "-" + parts[2] : r.no;
                if (qty > 0 && twin && held < 0 && booksAUnit(held)) {
                    // A difference passed on beyond what the goods on hand
                    // are worth: they are worth 0, the rest booked at once.
                    const QString against = !gone.isEmpty()     ? gone
                                            : !wentOn.isEmpty() ? wentOn
                                                                : firmCarried.value(it.key() + "|" + r.no, r.no);
                    owedAdjust[against] += held;
                    inCover = true;
                    coverNo = r.no;
                    expected << after + "-" + against;
                    lo = entered ? std::min(lo, 0.0) : 0.0;
                    hi = entered ? std::max(hi, 0.0) : 0.0;
                    entered = true;
                } else if (qty > 0) {
                    if (held < -slack)
                        broken << where(r) + QString(": leaves %1 on hand worth %2").arg(qty).arg(held, 0, 'f', 4);
                    const double u = held / qty;
                    lo = entered ? std::min(lo, u) : u;
                    hi = entered ? std::max(hi, u) : u;
                    entered = true;
                } else if (const auto share = twin && booksAUnit(held)
                                                  ? twinShareOf(rows, &r - rows.constData(), held, pp)
                                                  : std::nullopt) {
                    // Its goods went on, some perhaps for good: shared.
                    if (!share->gone.isEmpty()) {
                        owedAdjust[share->gone] += share->sold;
                        expected << after + "-" + share->gone;
                    }
                    owedAdjust[share->on] += share->passed;
                    inCover = true;
                    coverNo = r.no;
                    expected << after + "-" + share->on;
                } else if (booksAUnit(held)) {
                    const QString against = r.moveCase == "成本调整" && !gone.isEmpty()     ? gone
                                            : !wentOn.isEmpty()                             ? wentOn
                                            : twin ? firmCarried.value(it.key() + "|" + r.no, r.no)
                                                   : r.no;
                    owedAdjust[against] += held;
                    inCover = true;
                    coverNo = r.no;
                    expected << after + "-" + against;
                }
            }
            // The next row goes from the balance as stored.
            worth = r.balV;
            qty = r.balQ;
            unit = r.balU;
            if (qty == 0 && !inCover && off(worth, 0, 0))
                broken << where(r) + QString(": an empty stock worth %1").arg(worth, 0, 'f', 4);
        }
        if (inCover)
            closeGroup(it.key() + " at the end");
        if (qty == 0 && worth != 0)
            broken << it.key() + QString(": ends empty worth %1").arg(worth, 0, 'f', 4);
    }
    QSqlQuery t = db.exec("SELECT o.RelationNo, o.ItemMoveOutPrice, i.ItemMoveInPrice FROM ItemMoveTable o JOIN "
                          "ItemMoveTable i ON i.RelationNo = o.RelationNo AND i.Itm = o.Itm AND i.MoveCase = '调拨入库' "
                          "WHERE o.MoveCase = '调拨出库'");
    while (t.next())
        if (Money::of(t.value(1).toDouble()) != Money::of(t.value(2).toDouble()))
            broken << "transfer " + t.value(0).toString() + ": out " + t.value(1).toString() + ", in " + t.value(2).toString();
    broken += brokenPassingOn(db);
    return broken;
}

// Every month of every pair under the monthly average against the rule's
// own statement, from the ledger as stored (a recompute written apart from
// the cost code):
//  - the month adds up: the balance before it plus its in rows less its out
//    rows (the booked adjustments too) is the balance after its last row;
//  - a month that ends at no stock ends worth 0;
//  - every out line of a positive quantity costs no less than zero and, a
//    unit, lies within the lowest and highest unit cost that entered its
//    pair: the start's (its value over its quantity, and the unit cost it
//    was carried at), the month's in rows of a positive quantity (their
//    amount over their quantity; a transfer in, whose amount is its
//    sender's cost rounded, anything within that rounding), goods that came back (at what they came
//    back at), and after each return to a supplier or
//    cost adjustment what the stock on hand holds a unit, the month's start
//    and in rows up to there (a start below zero that the month's goods
//    cover counts as nothing; an adjustment that came on no stock, booked
//    at once, adds nothing), never below zero; to half a unit of the
//    unit-price places (the rounding a unit cost is given) and a
//    ten-thousandth a row of the month;
//  - a transfer goes out and comes in at the same amount.
inline QStringList brokenMonthlyRules(db::Database &db)
{
    QStringList broken;
    const QVariant places = db.scalar("SELECT UnitPrice FROM CompanyTable LIMIT 1");
    const double half = 0.5 * std::pow(10.0, -(places.isNull() ? 2 : places.toInt()));
    QMap<QString, QList<std::pair<QString, LRow>>> pairs;  // by pair: month, row
    for (const auto &[pair, month, r] : ledgerRows(db))
        pairs[pair].append({month, r});
    // The unit cost of the pair whose cover booked each adjustment, that
    // month (the unit cost of its month's last row): what covered the
    // pieces a twin of the number revalues.
    QHash<QString, double> coveredAt;
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it)
        for (qsizetype k = 0; k < it.value().size(); ++k) {
            const auto &[month, r] = it.value()[k];
            if (!r.adjustment())
                continue;
            qsizetype last = k;
            while (last + 1 < it.value().size() && it.value()[last + 1].first == month)
                ++last;
            coveredAt.insert(r.no, it.value()[last].second.balU);
        }
    for (auto it = pairs.constBegin(); it != pairs.constEnd(); ++it) {
        const auto &rows = it.value();
        double startQty = 0, startUnit = 0;
        Money startValue;
        bool history = false;
        for (qsizetype from = 0; from < rows.size();) {
            const QString month = rows[from].first;
            qsizetype to = from;
            while (to < rows.size() && rows[to].first == month)
                ++to;
            const QString at = it.key() + " " + month;
            const double slack = 0.0001 * double(to - from + 2);
            // What entered.
            double lo = 0, hi = 0;
            bool any = false;
            const auto enter = [&](double u) {
                lo = any ? std::min(lo, u) : u;
                hi = any ? std::max(hi, u) : u;
                any = true;
            };
            if (startQty > kNoQty)
                enter(startValue.toDouble() / startQty);
            if (history && startUnit != 0)
                enter(startUnit);
            bool cameIn = false;
            for (qsizetype k = from; k < to; ++k)
                cameIn = cameIn || (rows[k].second.type == "入库" && rows[k].second.qIn > kNoQty);
            double cumQty = startQty < -kNoQty && cameIn ? 0 : startQty;
            double cumValue = startQty < -kNoQty && cameIn ? 0 : startValue.toDouble();
            QString setter;
            Money value = startValue;
            double running = startQty;  // the quantity before each row
            for (qsizetype k = from; k < to; ++k) {
                const LRow &r = rows[k].second;
                const double before = std::exchange(running, r.balQ);
                if (r.type == "入库") {
                    value += Money::of(r.aIn);
                    cumQty = atTenPlaces(cumQty + r.qIn);
                    // An adjustment on no stock is booked at once: it
                    // enters nothing. Of a value passed on with the goods
                    // what they could not take is booked at once after it
                    // ("<its number>-…").
                    double enters = r.aIn;
                    if (r.moveCase == "成本调整" && r.no.contains('-'))
                        for (qsizetype n = k + 1; n < to; ++n)
                            if (rows[n].second.type == "出库" && rows[n].second.moveCase == "成本调整" &&
                                rows[n].second.no.startsWith(r.no + "-"))
                                enters -= rows[n].second.aOut;
                    if (!(r.moveCase == "成本调整" && std::fabs(before) < kNoQty))
                        cumValue += enters;
                    if (r.qIn > kNoQty && r.moveCase == "调拨入库") {
                        // A transfer in carries its sender's cost rounded
                        // to the ten-thousandth: its goods cost, a unit,
                        // what lies within that rounding (a few of the
                        // smallest pieces carry 0.0000 whatever they cost).
                        enter((r.aIn - 0.00005) / r.qIn);
                        enter((r.aIn + 0.00005) / r.qIn);
                    } else if (r.qIn > kNoQty) {
                        enter(r.aIn / r.qIn);
                    } else {
                        setter = r.no;
                        // A twin: the pieces it revalues entered at what
                        // covered them, the covering pair's unit cost;
                        // one on no stock or below zero is booked at
                        // once, against the rows that took its goods, and
                        // enters nothing.
                        if (r.moveCase == "成本调整" && coveredAt.contains(r.no) && before >= kNoQty)
                            enter(coveredAt.value(r.no));
                    }
                    if (!setter.isEmpty() && cumQty > kNoQty) {
                        if (cumValue < -slack)
                            broken << at + QString(": %1 leaves %2 on hand worth %3").arg(setter).arg(cumQty).arg(cumValue, 0, 'f', 4);
                        enter(cumValue / cumQty);
                        setter.clear();
                    }
                } else {
                    value -= Money::of(r.aOut);
                    if (r.qOut < -kNoQty) {
                        // Goods that came back, at what they came back
                        // at, to their amount's rounding.
                        enter((r.aOut - 0.00005) / r.qOut);
                        enter((r.aOut + 0.00005) / r.qOut);
                        cumQty = atTenPlaces(cumQty - r.qOut);
                        cumValue -= r.aOut;
                        if (!setter.isEmpty() && cumQty > kNoQty) {
                            if (cumValue < -slack)
                                broken << at + QString(": %1 leaves %2 on hand worth %3").arg(setter).arg(cumQty).arg(cumValue, 0, 'f', 4);
                            enter(cumValue / cumQty);
                            setter.clear();
                        }
                    }
                }
            }
            for (qsizetype k = from; k < to; ++k) {
                const LRow &r = rows[k].second;
                if (r.type != "出库" || r.qOut <= kNoQty)
                    continue;
                const double u = r.aOut / r.qOut, s = slack / r.qOut;
                if (u < -s || (any && (u < lo - half - s || u > hi + half + s)))
                    broken << at + QString(": %1 costs %2 a unit, what entered %3 to %4").arg(r.no).arg(u).arg(lo).arg(hi);
            }
            const LRow &last = rows[to - 1].second;
            if (value != Money::of(last.balV))
                broken << at + QString(": start + in - out = %1, ends at %2").arg(value.toString(4)).arg(last.balV, 0, 'f', 4);
            if (std::fabs(last.balQ) < kNoQty && Money::of(last.balV) != Money())
                broken << at + QString(": ends empty worth %1").arg(last.balV, 0, 'f', 4);
            startQty = last.balQ;
            startValue = Money::of(last.balV);
            startUnit = last.balU;
            history = true;
            from = to;
        }
    }
    QSqlQuery t = db.exec("SELECT o.RelationNo, o.ItemMoveOutPrice, i.ItemMoveInPrice FROM ItemMoveTable o JOIN "
                          "ItemMoveTable i ON i.RelationNo = o.RelationNo AND i.Itm = o.Itm AND i.MoveCase = '调拨入库' "
                          "WHERE o.MoveCase = '调拨出库'");
    while (t.next())
        if (Money::of(t.value(1).toDouble()) != Money::of(t.value(2).toDouble()))
            broken << "transfer " + t.value(0).toString() + ": out " + t.value(1).toString() + ", in " + t.value(2).toString();
    broken += brokenPassingOn(db, true);
    return broken;
}

}  // namespace kelvo::lineboundstest
