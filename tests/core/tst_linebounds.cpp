// KELVO_DB_TEST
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
// the issue's case and seeded sequences under both methods against a sum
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
#include "monthcostreference.h"
#include <QtTest>
#include <gmpxx.h>
#include <cmath>
#include <functional>
#include <tuple>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

namespace {

using test::addCostItem;
using test::costLine;
using test::postCostDocument;

// Half the smallest stored quantity (ten decimals): a quantity that close
// to 0 is none; anything from 0.0000000001 up, either way, is goods.
constexpr double kNoQty = 0.5e-10;

// Whether an amount the doubles here hold books at least a ten-thousandth:
// half of one rounds away from zero, and the doubles may hold it a hair
// below.
bool booksAUnit(double amount) { return std::fabs(amount) >= 0.00005 - 1e-9; }

// A quantity as a clerk's document holds it, and a running quantity as
// the rule keeps it: the decimal of ten places nearest q (4.0000000002 - 4
// is 0.0000000002, not the double's 2.0000001655e-10).
double atTenPlaces(double q) { return std::round(q * 1e10) / 1e10; }

// A quantity as its shortest decimal (3.0000000001, not 3).
QString qtyText(double q) { return QString::number(q, 'g', QLocale::FloatingPointShortest); }

// A ledger row's cost (out rows) or amount (in rows), to four places.
QString costOf(db::Database &db, const QString &no, const QString &wh, const QString &type)
{
    QSqlQuery q = db.exec("SELECT ItemMoveInPrice, ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n AND "
                          "WarehouseNo = :w AND MoveType = :t",
                          {{"n", no}, {"w", wh}, {"t", type}});
    if (!q.next())
        return "none";
    return Money::of(q.value(type == "入库" ? 0 : 1).toDouble()).toString(2);
}

// The shortfall adjustments of a warehouse and item: "number|amount|note".
QStringList adjustmentsOf(db::Database &db, const QString &wh, const QString &item)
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
QStringList labelledAmounts(db::Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << q.value(0).toString() + "|" + Money::of(q.value(1).toDouble()).toString(2);
    return out;
}

// The passed-on twins: "warehouse/item|number|amount", by number.
QStringList twinsOf(db::Database &db)
{
    return labelledAmounts(db, "SELECT WarehouseNo || '/' || ItemNo || '|' || RelationNo, ItemMoveInPrice FROM ItemMoveTable "
                               "WHERE MoveType = '入库' AND MoveCase = '成本调整' ORDER BY RelationNo");
}

// The balance after a pair's last row: "quantity|value".
QString endOf(db::Database &db, const QString &wh, const QString &item)
{
    QSqlQuery q = db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                          "AND ItemNo = :i ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, ItemMovePostNo DESC, "
                          "RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1",
                          {{"w", wh}, {"i", item}});
    if (!q.next())
        return "none";
    return QString::number(q.value(0).toDouble()) + "|" + Money::of(q.value(1).toDouble()).toString(2);
}

QStringList ledgerText(db::Database &db) { return test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, Itm, MoveType"); }

// Every ledger row's quantities (in, out, balance) to ten places.
QStringList ledgerQuantities(db::Database &db)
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
QStringList differsFromFullRecompute(db::Database &db, int costType)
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
QList<std::tuple<QString, QString, LRow>> ledgerRows(db::Database &db)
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
QString correctedBy(const QString &no)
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
PassingPairs passingPairs(const QList<std::tuple<QString, QString, LRow>> &ledger)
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
bool backRound(const PassingPairs &pp, const QString &twinNo, const QString &on)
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
// or one its covering document stands at.
struct TwinShare {
    QString gone, on;
    double sold = 0, passed = 0;
};
std::optional<TwinShare> twinShareOf(const QList<LRow> &rows, qsizetype w, double amount, const PassingPairs &pp)
{
    const QStringList parts = rows[w].no.split('-');
    if (rows[w].type != "入库" || rows[w].moveCase != "成本调整" || parts.size() < 2 || rows[w].balQ > kNoQty)
        return std::nullopt;
    const QString came = parts.last();
    double gone = 0, on = 0;
    TwinShare share;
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
        if (passing || e.type == "入库" || !e.adjustment()) {
            (passing ? on : gone) += std::min(q, before);
            QString &last = passing ? share.on : share.gone;
            if (last.isEmpty())
                last = e.no;
        }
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
// adjustments included. Beside priced products an assembly's products
// without a price hold the parts' worth less the priced ones', never
// below 0: their twins what a row changes of that (the parts' worth from
// what they left with and the rows before it); with every product priced
// the row stands alone.
QStringList brokenPassingOn(db::Database &db)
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
        if (!pricedValue.contains(doc))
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
            if (const auto share = twin >= 0 && rows[twin].qIn == 0 ? twinShareOf(rows, twin, rows[twin].aIn, pp)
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
        if (received.contains(it.key()) && !pricedValue.contains(it.key()) &&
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
QStringList brokenMovingRules(db::Database &db)
{
    QStringList broken;
    QMap<QString, QList<LRow>> pairs;
    const auto ledger = ledgerRows(db);
    const PassingPairs pp = passingPairs(ledger);
    for (const auto &[pair, month, r] : ledger)
        pairs[pair].append(r);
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
                // balance below zero); else the twin itself.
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
                    const QString against = !gone.isEmpty() ? gone : !wentOn.isEmpty() ? wentOn : r.no;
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
QStringList brokenMonthlyRules(db::Database &db)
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
    broken += brokenPassingOn(db);
    return broken;
}

// ---- Generated sequences -----------------------------------------------------

struct BStep {
    enum Kind { Receive, Deliver, Return, SendBack, Transfer, Assemble, Adjust } kind;
    QString wh, to, item;
    double qty = 0;
    Money amount;
    int day = 1;
    QString text() const
    {
        const QString d = QStringLiteral("d%1 ").arg(day);
        const QString qty = qtyText(this->qty);
        switch (kind) {
        case Receive:
            return d + QStringLiteral("%1 %2 +%3 for %4").arg(wh, item).arg(qty).arg(amount.toString(2));
        case Deliver:
            return d + QStringLiteral("%1 %2 -%3").arg(wh, item).arg(qty);
        case Return:
            return d + QStringLiteral("%1 %2 returned +%3").arg(wh, item).arg(qty);
        case SendBack:
            return d + QStringLiteral("%1 %2 sent back -%3 for %4").arg(wh, item).arg(qty).arg(amount.toString(2));
        case Transfer:
            return d + QStringLiteral("%1->%2 %3 %4").arg(wh, to, item).arg(qty);
        case Assemble:
            return d + QStringLiteral("%1 %2 x%3 into P").arg(wh, item).arg(qty);
        case Adjust:
            return d + QStringLiteral("%1 %2 adjusted by %3").arg(wh, item, amount.toString(2));
        }
        return {};
    }
};

// Two items in three warehouses that start empty, over three months:
// receipts, deliveries beyond the stock, returns both ways (to suppliers at
// refunds other than the goods' cost), transfers (out of empty warehouses
// too), assembly parts (from empty warehouses too), in date order or
// back-dated. The mix: Plain those; Adjustments more returns to suppliers
// and cost adjustments of either sign (on stock, on none, below zero);
// Owing (no adjustments) mostly one warehouse and item, where deliveries,
// goods sent back and sales returns run the stock below zero at many unit
// costs before goods come to cover it.
enum class Mix { Plain, Adjustments, Owing };
QList<BStep> boundsSteps(quint32 seed, Mix mix = Mix::Adjustments)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QStringList whs{"W1", "W2", "W3"}, items{"A", "B"};
    QList<BStep> steps;
    const bool owing = mix == Mix::Owing;
    const int n = owing ? pick(6, 16) : pick(4, 14);
    for (int i = 0; i < n; ++i) {
        BStep s;
        const int k = pick(0, 99);
        if (owing)
            s.kind = k < 30 ? BStep::Receive : k < 58 ? BStep::Deliver : k < 70 ? BStep::Return : k < 92 ? BStep::SendBack
                     : k < 97 ? BStep::Transfer : BStep::Assemble;
        else if (mix == Mix::Adjustments)
            s.kind = k < 32 ? BStep::Receive : k < 58 ? BStep::Deliver : k < 64 ? BStep::Return : k < 74 ? BStep::SendBack
                     : k < 86 ? BStep::Transfer : k < 92 ? BStep::Assemble : BStep::Adjust;
        else
            s.kind = k < 35 ? BStep::Receive : k < 65 ? BStep::Deliver : k < 72 ? BStep::Return : k < 78 ? BStep::SendBack
                     : k < 93 ? BStep::Transfer : BStep::Assemble;
        s.wh = owing && pick(0, 5) > 0 ? whs[0] : whs[pick(0, 2)];
        s.item = owing && pick(0, 5) > 0 ? items[0] : items[pick(0, 1)];
        s.qty = pick(1, 9);
        s.day = pick(1, 84);  // three months, in any order
        if (s.kind == BStep::Receive || s.kind == BStep::SendBack)
            s.amount = Money::fromUnits(std::int64_t(s.qty) * pick(1, 400) * 1000 + pick(0, 9) * 100);
        if (s.kind == BStep::Adjust)  // either sign: on stock, on none, below zero
            s.amount = Money::fromUnits(std::int64_t(pick(1, 3000)) * 1000 * (pick(0, 1) ? 1 : -1));
        if (s.kind == BStep::Transfer) {
            s.to = whs[pick(0, 2)];
            if (s.to == s.wh)
                s.to = whs[(whs.indexOf(s.wh) + 1) % 3];
        }
        steps << s;
    }
    return steps;
}

// Goods that came to a warehouse that held none of them by a transfer
// out of an empty one, covered there later: W3 sends `sent` A to W1, W1
// delivers some (or none) and passes the rest on (to W2, back to W3, or as
// parts of P), in either order, some of it beyond what it holds; now and then W1
// held and sold A before they came, and a few documents of boundsSteps
// of another item stand among them (back-dated ones too). W3's receipt covers
// its shortfall a month or two later, its twin coming to W1 on no stock.
QList<BStep> twinSteps(quint32 seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto step = [](BStep::Kind kind, const QString &wh, double qty, int day) {
        BStep s{};
        s.kind = kind;
        s.wh = wh;
        s.item = "A";
        s.qty = qty;
        s.day = day;
        return s;
    };
    QList<BStep> steps;
    if (pick(0, 2) == 0) {
        const int had = pick(1, 4);
        steps << step(BStep::Receive, "W1", had, pick(1, 4));
        steps.last().amount = Money::fromUnits(std::int64_t(had) * pick(1, 400) * 1000);
        steps << step(BStep::Deliver, "W1", had, pick(5, 8));
    }
    const int sent = pick(2, 9), sold = pick(0, 3) == 0 ? 0 : pick(1, sent - 1), on = pick(1, sent - sold + 1);
    const int came = pick(9, 20);
    steps << step(BStep::Transfer, "W3", sent, came);
    steps.last().to = "W1";
    QList<BStep> after;
    if (sold > 0)
        after << step(BStep::Deliver, "W1", sold, came + pick(0, 8));
    const int where = pick(0, 7);
    after << step(where < 2 ? BStep::Assemble : BStep::Transfer, "W1", on, came + pick(0, 8));
    after.last().to = where == 2 ? "W3" : "W2";
    if (after.size() == 2 && pick(0, 1))
        std::swap(after[0], after[1]);
    steps << after;
    steps << step(BStep::Receive, "W3", sent + pick(0, 2), pick(35, 84));
    steps.last().amount = Money::fromUnits(std::int64_t(steps.last().qty) * pick(1, 400) * 1000 + pick(0, 9) * 100);
    QList<BStep> others = boundsSteps(seed, Mix::Plain);
    for (BStep &o : others)
        o.item = "B";
    for (int i = pick(0, 3); i > 0 && !others.isEmpty(); --i)
        steps.insert(pick(0, int(steps.size())), others[pick(0, int(others.size()) - 1)]);
    return steps;
}

// Whether a twin's value was shared: two rows booked after one twin of a
// pair (numbered "<covering>-<came with>-…").
bool twinShared(db::Database &db)
{
    QSet<QString> seen;
    QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, RelationNo FROM ItemMoveTable WHERE MoveType = '出库' AND MoveCase = "
                          "'成本调整' AND MoveNote LIKE '%成本更正%'");
    bool shared = false;
    while (q.next()) {
        const QString no = q.value(2).toString();
        const QString key = q.value(0).toString() + "/" + q.value(1).toString() + "/" + no.section('-', 0, -2);
        shared = shared || seen.contains(key);
        seen.insert(key);
    }
    q.finish();
    return shared;
}

// Sequences whose quantities have up to `places` decimals (ten, what a
// stored quantity keeps; two, what a clerk enters at the shipped setting),
// down to the smallest of them (0.0000000001, or 0.01): a few of the
// smallest alone, whole pieces and a few of the smallest, whole pieces,
// and out lines of what the pair holds (as generated, in the order of
// generation) give or take one or two of the smallest, so that stocks end
// at a few of the smallest, at nothing and below zero by a few. Mostly
// one warehouse and item, mostly in date order, some documents
// back-dated; receipts and goods sent back at a value of their own (a few
// of the smallest pieces at a cent or more, or at nothing), sales returns,
// transfers (out of empty warehouses too), assembly parts, and at ten
// places cost adjustments of either sign.
QList<BStep> tinySteps(quint32 seed, int places)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const double scale = std::pow(10.0, places), smallest = 1 / scale;
    const auto at = [&](double q) { return std::round(q * scale) / scale; };  // the decimal's own double
    const QStringList whs{"W1", "W2", "W3"}, items{"A", "B"};
    QMap<QString, double> held;  // by warehouse and item, as generated
    QList<BStep> steps;
    const int n = pick(6, 16);
    int day = 1;
    for (int i = 0; i < n; ++i) {
        BStep s;
        const int k = pick(0, 99);
        s.kind = k < 30 ? BStep::Receive : k < 58 ? BStep::Deliver : k < 66 ? BStep::Return : k < 76 ? BStep::SendBack
                 : k < 88 ? BStep::Transfer : k < 94 ? BStep::Assemble : BStep::Adjust;
        if (s.kind == BStep::Adjust && places < 10)
            s.kind = BStep::Deliver;
        s.wh = pick(0, 3) > 0 ? whs[0] : whs[pick(0, 2)];
        s.item = pick(0, 4) > 0 ? items[0] : items[pick(0, 1)];
        const double few = pick(1, 3) / scale;
        const int shape = pick(0, 3);
        s.qty = shape == 0 ? few : shape == 1 ? at(pick(1, 5) + few) : pick(1, 5);
        const bool out = s.kind == BStep::Deliver || s.kind == BStep::SendBack || s.kind == BStep::Transfer ||
                         s.kind == BStep::Assemble;
        const QString pair = s.wh + "/" + s.item;
        if (out && pick(0, 1) == 0) {
            const double all = at(held.value(pair) + pick(-2, 2) * smallest);
            if (all > 0)
                s.qty = all;
        }
        // Three months, mostly in date order.
        s.day = pick(0, 4) == 0 ? pick(1, 84) : (day = std::min(84, day + pick(0, 6)));
        if (s.kind == BStep::Receive || s.kind == BStep::SendBack)
            s.amount = Money::of(std::round(s.qty * pick(1, 400) * 100) / 100 + (s.qty < 1 ? pick(0, 3) * 0.01 : 0));
        if (s.kind == BStep::Adjust)
            s.amount = Money::fromUnits(std::int64_t(pick(1, 3000)) * 100 * (pick(0, 1) ? 1 : -1));
        if (s.kind == BStep::Transfer) {
            s.to = whs[pick(0, 2)];
            if (s.to == s.wh)
                s.to = whs[(whs.indexOf(s.wh) + 1) % 3];
            held[s.to + "/" + s.item] = at(held.value(s.to + "/" + s.item) + s.qty);
        }
        const bool up = s.kind == BStep::Receive || s.kind == BStep::Return;
        if (s.kind != BStep::Adjust)
            held[pair] = at(held.value(pair) + (up ? s.qty : -s.qty));
        steps << s;
    }
    return steps;
}

// A step as BStep::text() prints it ("d38 W2 A +4 for 932.00", "d36
// W2->W3 A 1e-10", ...), so that a printed sequence is a fixed case.
BStep stepOf(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^d(\\d+) (\\w+)(?:->(\\w+))? (\\w+) (returned \\+|sent back -|adjusted by |x|\\+|-)?([-0-9.e]+)"
        "(?: for ([-0-9.]+)| into P)?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        qFatal("not a step: %s", qPrintable(text));
    BStep s;
    s.wh = m.captured(2);
    s.to = m.captured(3);
    s.item = m.captured(4);
    s.day = m.captured(1).toInt();
    const QString how = m.captured(5);
    const double n = m.captured(6).toDouble();
    s.kind = !s.to.isEmpty() ? BStep::Transfer : how == "+" ? BStep::Receive : how == "-" ? BStep::Deliver
             : how == "returned +" ? BStep::Return : how == "sent back -" ? BStep::SendBack : how == "x" ? BStep::Assemble
             : BStep::Adjust;
    if (s.kind == BStep::Adjust)
        s.amount = Money::of(n);
    else
        s.qty = n;
    if (!m.captured(7).isEmpty())
        s.amount = Money::of(m.captured(7).toDouble());
    return s;
}

// Receipts of a fixed case: quantity and amount.
using OwedReceipts = QList<std::pair<int, double>>;

QString dayOf(int day) { return QDate(2026, 3, 1).addDays(day - 1).toString("yyyy-MM-dd"); }

void postStep(db::Database &db, int costType, const BStep &s, int serial, bool zeroStock)
{
    const QString no = QStringLiteral("G%1").arg(serial, 4, 10, QLatin1Char('0'));
    const QString date = dayOf(s.day);
    switch (s.kind) {
    case BStep::Receive:
        if (s.qty > 1 && (s.qty != std::trunc(s.qty) || std::int64_t(s.qty) % 2 == 1)) {
            // Two lines of one pair: the cover's adjustments stand after both.
            const Money first = s.qty == std::trunc(s.qty) ? Money::fromUnits(s.amount.units() / std::int64_t(s.qty))
                                                           : Money::of(s.amount.toDouble() / s.qty);
            postCostDocument(db, costType, no, date, serial,
                    {costLine(MoveKind::PurchaseReceipt, s.wh, s.item, 1, first, 1),
                     costLine(MoveKind::PurchaseReceipt, s.wh, s.item, atTenPlaces(s.qty - 1), s.amount - first, 2)}, zeroStock);
        } else {
            postCostDocument(db, costType, no, date, serial, {costLine(MoveKind::PurchaseReceipt, s.wh, s.item, s.qty, s.amount)}, zeroStock);
        }
        break;
    case BStep::Deliver:
        postCostDocument(db, costType, no, date, serial, {costLine(MoveKind::SalesDelivery, s.wh, s.item, s.qty, Money())}, zeroStock);
        break;
    case BStep::Return:
        // Its quantity as the return's line has it: the ledger row takes it
        // out below zero.
        postCostDocument(db, costType, no, date, serial, {costLine(MoveKind::SalesReturn, s.wh, s.item, s.qty, Money())}, zeroStock);
        break;
    case BStep::SendBack:
        // Its quantity and refund as the return's line has them: the ledger
        // row takes them in below zero.
        postCostDocument(db, costType, no, date, serial, {costLine(MoveKind::PurchaseReturn, s.wh, s.item, s.qty, s.amount)}, zeroStock);
        break;
    case BStep::Adjust:
        postCostDocument(db, costType, no, date, serial, {costLine(MoveKind::CostAdjustment, s.wh, s.item, 0, s.amount)}, zeroStock);
        break;
    case BStep::Transfer:
        postCostDocument(db, costType, no, date, serial,
                {costLine(MoveKind::TransferOut, s.wh, s.item, s.qty, Money()),
                 costLine(MoveKind::TransferIn, s.to, s.item, s.qty, Money())}, zeroStock);
        break;
    case BStep::Assemble:
        postCostDocument(db, costType, no, date, serial,
                {costLine(MoveKind::AssemblyIn, s.wh, "P", 1, Money(), 1),
                 costLine(MoveKind::AssemblyOut, s.wh, s.item, s.qty, Money(), 2)}, zeroStock);
        break;
    }
}


// What each transfer into `wh` brings in a month under the monthly
// average, the month solved as the rule states it with a document not yet
// stored in place (an in row of `qty` worth `amount` at `wh`), exact,
// written apart from the cost code: each warehouse of the item whose start
// (as nothing where it starts below zero and the month brings it goods)
// plus the quantity of its in rows (receipts, goods sent back to the
// supplier, transfers in, ...) is above zero, and that holds goods of its
// own or receives from one that does (or from one priced apart), takes
//   a = (start value + what came in from outside + each transfer in × its
//        sender's a) / (start quantity + quantity in),
// all at once; a transfer from any other warehouse brings what it brought
// as stored (its last known unit cost does not move with the document).
// Goods that went round come back at an average the document itself
// moves. By the transfer's document and line ("RelationNo/Itm"), for
// transfers from the warehouses so solved; empty where the month has no
// single answer.
QHash<QString, double> broughtWith(db::Database &db, const QString &wh, const QString &item, const QString &first,
                                   const QString &next, double qty, double amount)
{
    const auto exactQty = [](double q) { return mpq_class(mpz_class(long(std::llround(q * 1e10))), mpz_class(10000000000L)); };
    const auto exactValue = [](double v) { return mpq_class(mpz_class(long(Money::of(v).units())), mpz_class(Money::kUnitsPerOne)); };
    struct Pool {
        mpq_class q, v;
        mpq_class own;       // its start and what came from outside (less what went back to the supplier)
        bool goods = false;  // the month brings goods: in with a quantity, or back
    };
    struct In {
        QString to, key;
        mpq_class qty, amount;
    };
    QMap<QString, Pool> pools;
    QHash<QString, QString> senderOf;  // a transfer's issue's warehouse by document and line
    QList<In> ins;
    QSqlQuery q = db.exec("SELECT WarehouseNo, RelationNo, Itm, MoveType, MoveCase, ItemMoveInQuantity, ItemMoveInPrice, "
                          "ItemMoveOutQuantity FROM ItemMoveTable WHERE ItemNo = :i AND ItemMoveDate >= :f AND ItemMoveDate < :n",
                          {{"i", item}, {"f", first}, {"n", next}});
    while (q.next()) {
        const QString w = q.value(0).toString(), key = q.value(1).toString() + "/" + q.value(2).toString();
        const bool in = q.value(3).toString() == "入库";
        const double qIn = q.value(5).toDouble(), qOut = q.value(7).toDouble();
        Pool &p = pools[w];
        p.goods = p.goods || (in && qIn > kNoQty) || (!in && qOut < -kNoQty);
        if (in && q.value(4).toString() == "调拨入库") {
            p.q += exactQty(qIn);
            ins.append({w, key, exactQty(qIn), exactValue(q.value(6).toDouble())});
        } else if (in) {
            p.q += exactQty(qIn);
            p.own += exactQty(qIn);
            p.v += exactValue(q.value(6).toDouble());
        } else if (q.value(4).toString() == "调拨出库") {
            senderOf.insert(key, w);
        }
    }
    q.finish();
    pools[wh].q += exactQty(qty);
    pools[wh].own += exactQty(qty);
    pools[wh].v += exactValue(amount);
    if (qty > kNoQty)
        pools[wh].goods = true;
    QStringList solved;
    for (auto it = pools.begin(); it != pools.end(); ++it) {
        QSqlQuery b = db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                              "AND ItemNo = :i AND ItemMoveDate < :f ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, "
                              "ItemMovePostNo DESC, RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1",
                              {{"w", it.key()}, {"i", item}, {"f", first}});
        if (b.next() && !(b.value(0).toDouble() < -kNoQty && it->goods)) {
            it->q += exactQty(b.value(0).toDouble());
            it->own += exactQty(b.value(0).toDouble());
            it->v += exactValue(b.value(1).toDouble());
        }
        b.finish();
        if (it->q > 0)
            solved << it.key();
    }
    // Of those, warehouses that only pass goods round among themselves,
    // none holding goods of its own (its start and what came from outside
    // come to nothing or less) nor receiving from a warehouse that does or
    // that is priced apart, keep their last known unit cost: they are not
    // solved.
    QSet<QString> grounded;
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString &w : std::as_const(solved)) {
            bool g = grounded.contains(w) || pools[w].own > 0;
            for (const In &t : std::as_const(ins))
                g = g || (t.to == w && (!solved.contains(senderOf.value(t.key)) || grounded.contains(senderOf.value(t.key))));
            if (g && !grounded.contains(w)) {
                grounded.insert(w);
                grew = true;
            }
        }
    }
    solved.removeIf([&](const QString &w) { return !grounded.contains(w); });
    // D_w a_w - Σ t a_sender = V_w + what the others' transfers brought,
    // by Gauss–Jordan elimination in rationals.
    const qsizetype m = solved.size();
    std::vector<std::vector<mpq_class>> eq(size_t(m), std::vector<mpq_class>(size_t(m + 1)));
    for (qsizetype r = 0; r < m; ++r) {
        eq[size_t(r)][size_t(r)] = pools[solved[r]].q;
        eq[size_t(r)][size_t(m)] = pools[solved[r]].v;
    }
    for (const In &t : std::as_const(ins)) {
        const qsizetype r = solved.indexOf(t.to), c = solved.indexOf(senderOf.value(t.key));
        if (r < 0)
            continue;
        if (c >= 0)
            eq[size_t(r)][size_t(c)] -= t.qty;
        else
            eq[size_t(r)][size_t(m)] += t.amount;
    }
    for (qsizetype c = 0; c < m; ++c) {
        qsizetype p = c;
        while (p < m && eq[size_t(p)][size_t(c)] == 0)
            ++p;
        if (p == m)
            return {};
        std::swap(eq[size_t(p)], eq[size_t(c)]);
        for (qsizetype r = 0; r < m; ++r)
            if (r != c && eq[size_t(r)][size_t(c)] != 0) {
                const mpq_class f = eq[size_t(r)][size_t(c)] / eq[size_t(c)][size_t(c)];
                for (qsizetype k = c; k <= m; ++k)
                    eq[size_t(r)][size_t(k)] -= f * eq[size_t(c)][size_t(k)];
            }
    }
    QHash<QString, double> brought;
    for (const In &t : std::as_const(ins)) {
        const qsizetype c = solved.indexOf(senderOf.value(t.key));
        if (t.to == wh && c >= 0)
            brought.insert(t.key, mpq_class(t.qty * eq[size_t(c)][size_t(m)] / eq[size_t(c)][size_t(c)]).get_d());
    }
    return brought;
}


// Whether a return to a supplier or a cost adjustment, posted, would leave
// the goods on hand worth less than zero, read from the ledger as it stands
// (the rule in its own words). Under the moving average: the balance after
// the rows before its place, less what goes back at the refund, or plus the
// adjustment. Under the monthly average: the balance before its month
// (nothing where that was below zero and the month brings goods), the
// month's in rows up to its place and itself (a transfer in at what it
// brings with the document in place), taken where stock is first on hand
// from it on.
bool leavesHeldBelowZero(db::Database &db, int costType, const BStep &s, int serial)
{
    const QString day = dayOf(s.day);
    const QString at = QDateTime(QDate::fromString(day, "yyyy-MM-dd"), QTime(8, 0).addSecs(serial)).toString("yyyy-MM-dd HH:mm:ss");
    const double qtyIn = s.kind == BStep::SendBack ? -s.qty : 0;
    const double amountIn = s.kind == BStep::SendBack ? -s.amount.toDouble() : s.amount.toDouble();
    const auto balanceBefore = [&](const QString &where, const db::Params &p) -> std::pair<double, double> {
        QSqlQuery q = db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                              "AND ItemNo = :i AND " + where + " ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, "
                              "ItemMovePostNo DESC, RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1", p);
        return q.next() ? std::pair{q.value(0).toDouble(), q.value(1).toDouble()} : std::pair{0.0, 0.0};
    };
    // Goods that came back while nothing was known and wait for the first
    // goods after them come back at 0 where a cost adjustment comes first:
    // where the document is one, from the first of them on the pair is
    // worth what it was before it (and what went back to a supplier), at
    // the month's start too.
    struct Waiting {
        std::optional<QString> since;  // date and entry time of the first of them
        double value = 0, atStart = 0;
        bool beforeStart = false;
    };
    const auto waiting = [&]() {
        Waiting out;
        if (s.kind != BStep::Adjust)
            return out;
        QSqlQuery w = db.exec("SELECT MoveType, MoveCase, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity, "
                              "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveDate, ItemMoveWorkDate FROM "
                              "ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND (ItemMoveDate < :d OR (ItemMoveDate = "
                              ":d AND ItemMoveWorkDate <= :t)) ORDER BY ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, "
                              "RelationNo, Itm, MoveType = '出库'",
                              {{"w", s.wh}, {"i", s.item}, {"d", day}, {"t", at}});
        double unitBefore = 0, valueBefore = 0;
        bool started = false;
        const QString monthStart = day.left(7) + "-01";
        while (w.next()) {
            if (!started && w.value(7).toString() >= monthStart) {
                started = true;
                out.beforeStart = out.since.has_value();
                out.atStart = out.value;
            }
            const bool in = w.value(0).toString() == "入库";
            const double qIn = w.value(2).toDouble(), qOut = w.value(4).toDouble();
            if (in && (qIn > kNoQty || (qIn > -kNoQty && w.value(1).toString() == "成本调整"))) {
                out.since.reset();
            } else if (in && out.since) {
                out.value += w.value(3).toDouble();
            } else if (!in && qOut < -kNoQty && unitBefore == 0 && !out.since) {
                out.since = w.value(7).toString() + " " + w.value(8).toString();
                out.value = valueBefore;
            }
            unitBefore = w.value(5).toDouble();
            valueBefore = w.value(6).toDouble();
        }
        w.finish();
        if (!started) {
            out.beforeStart = out.since.has_value();
            out.atStart = out.value;
        }
        out.beforeStart = out.beforeStart && out.since.has_value();
        return out;
    };
    if (costType == 1) {
        auto [qty, value] = balanceBefore("(ItemMoveDate < :d OR (ItemMoveDate = :d AND ItemMoveWorkDate <= :t))",
                                          {{"w", s.wh}, {"i", s.item}, {"d", day}, {"t", at}});
        if (const Waiting w = waiting(); w.since)
            value = w.value;
        return qty + qtyIn > kNoQty && value + amountIn < -0.00005;
    }
    const QString first = day.left(7) + "-01";
    const QString next = QDate::fromString(first, "yyyy-MM-dd").addMonths(1).toString("yyyy-MM-dd");
    auto [qty, value] = balanceBefore("ItemMoveDate < :f", {{"w", s.wh}, {"i", s.item}, {"f", first}});
    // In rows, and goods that came back (negative out rows): these at the
    // month's average, which the document moves (its start and in rows
    // with the document, where they hold a quantity; else as stored). A
    // transfer in at what it brings with the document in the month
    // (broughtWith): where goods went round, its sender's average moves
    // with the document too.
    const QHash<QString, double> brought = broughtWith(db, s.wh, s.item, first, next, qtyIn, amountIn);
    QSqlQuery q = db.exec("SELECT ItemMoveDate, ItemMoveWorkDate, ItemMoveInQuantity, ItemMoveInPrice, "
                          "ItemMoveOutQuantity, ItemMoveOutPrice, MoveType, MoveCase, RelationNo, Itm FROM ItemMoveTable WHERE "
                          "WarehouseNo = :w AND "
                          "ItemNo = :i AND (MoveType = '入库' OR ItemMoveOutQuantity < 0) AND ItemMoveDate >= :f AND "
                          "ItemMoveDate < :n ORDER BY ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo",
                          {{"w", s.wh}, {"i", s.item}, {"f", first}, {"n", next}});
    struct Up {
        bool before, back;
        double qty, amount;
        bool waits = false;  // came back at 0 once the adjustment stands
        QString when, moveCase;  // date and entry time; MoveCase
    };
    const Waiting wait = waiting();
    if (wait.beforeStart)
        value = wait.atStart;
    QList<Up> ups;
    bool cameIn = false;
    while (q.next()) {
        const QString d = q.value(0).toString(), t = q.value(1).toString();
        const bool back = q.value(6).toString() != "入库";
        const QString key = q.value(8).toString() + "/" + q.value(9).toString();
        ups.append({d < day || (d == day && t <= at), back, back ? -q.value(4).toDouble() : q.value(2).toDouble(),
                    back ? -q.value(5).toDouble() : brought.contains(key) ? brought.value(key) : q.value(3).toDouble(),
                    back && wait.since && d + " " + t >= *wait.since, d + " " + t, q.value(7).toString()});
        cameIn = cameIn || (back || q.value(2).toDouble() > kNoQty);
    }
    q.finish();
    // In a month whose goods are priced apart and knew no unit cost before
    // it (none in with a quantity), what came back waits for the first
    // goods after it: from the first that came back before the adjustment
    // on, with no other adjustment between, they come back at 0.
    if (s.kind == BStep::Adjust && !std::any_of(ups.begin(), ups.end(), [](const Up &u) { return !u.back && u.qty > kNoQty; })) {
        QSqlQuery b = db.exec("SELECT ItemMoveStocksUnitPrice FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                              "ItemMoveDate < :f ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, ItemMovePostNo DESC, "
                              "RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1",
                              {{"w", s.wh}, {"i", s.item}, {"f", first}});
        const bool known = b.next() && b.value(0).toDouble() != 0;
        b.finish();
        qsizetype from = -1;
        for (qsizetype k = 0; !known && k < ups.size() && ups[k].before; ++k)
            if (ups[k].back && from < 0)
                from = k;
            else if (!ups[k].back && from >= 0 && ups[k].qty > -kNoQty)
                from = -1;  // another adjustment first
        for (qsizetype k = std::max<qsizetype>(from, 0); from >= 0 && k < ups.size() && ups[k].before; ++k)
            ups[k].waits = ups[k].waits || ups[k].back;
    }
    if (qty < -kNoQty && cameIn)
        qty = value = 0;
    double poolQ = qty + qtyIn, poolV = value + amountIn;
    for (const Up &u : ups)
        if (!u.back)
            poolQ += u.qty, poolV += u.amount;
    // Priced apart with the document in place (start and in not a positive
    // quantity), the goods that came back come back at the month's unit
    // cost, whatever they were stored at before: that of the balance
    // before the month where it is not 0, else that of the month's
    // receipts from outside (their value over their quantity, to the
    // unit-price places); where that is 0 too, nothing is known and they
    // come back at the unit cost the pair comes to know first after the
    // first of them: that of the first goods after it that bring a value
    // of their own (a receipt), 0 where a value without goods (a cost
    // adjustment, this document among them) or goods from a transfer or an
    // assembly come first, or nothing comes.
    std::optional<double> apartUnit;
    const auto firstBack = std::find_if(ups.begin(), ups.end(), [](const Up &u) { return u.back; });
    if (poolQ <= kNoQty && firstBack != ups.end()) {
        const QVariant places = db.scalar("SELECT UnitPrice FROM CompanyTable LIMIT 1");
        const double scale = std::pow(10.0, places.isNull() ? 2 : places.toInt());
        QSqlQuery b = db.exec("SELECT ItemMoveStocksUnitPrice FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                              "ItemMoveDate < :f ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, ItemMovePostNo DESC, "
                              "RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1",
                              {{"w", s.wh}, {"i", s.item}, {"f", first}});
        const double unitBefore = b.next() ? b.value(0).toDouble() : 0.0;
        b.finish();
        double receiptQty = 0, receiptValue = 0;
        for (const Up &u : ups)
            if (!u.back && u.qty > kNoQty && u.moveCase != "调拨入库")
                receiptQty += u.qty, receiptValue += u.amount;
        apartUnit = unitBefore != 0 ? unitBefore : receiptQty > kNoQty ? std::round(receiptValue / receiptQty * scale) / scale : 0.0;
        if (*apartUnit == 0) {
            QSqlQuery n = db.exec("SELECT MoveCase, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveDate || ' ' || ItemMoveWorkDate "
                                  "FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND MoveType = '入库' AND "
                                  "ItemMoveDate || ' ' || ItemMoveWorkDate > :b ORDER BY ItemMoveDate, ItemMoveWorkDate, "
                                  "ItemMovePostNo, RelationNo, Itm",
                                  {{"w", s.wh}, {"i", s.item}, {"b", firstBack->when}});
            while (n.next()) {
                const QString moveCase = n.value(0).toString();
                const double q = n.value(1).toDouble();
                if (s.kind == BStep::Adjust && day + " " + at > firstBack->when && day + " " + at < n.value(3).toString())
                    break;  // this document, a value without goods, first
                if (std::fabs(q) < kNoQty && moveCase == "成本调整")
                    break;
                if (q <= kNoQty)
                    continue;
                if (moveCase != "调拨入库" && moveCase != "拆组入库")
                    apartUnit = std::round(n.value(2).toDouble() / q * scale) / scale;
                break;
            }
            n.finish();
        }
    }
    const auto worth = [&](const Up &u) {
        return u.back && poolQ > kNoQty ? u.qty * poolV / poolQ : u.waits ? 0.0 : u.back && apartUnit ? u.qty * *apartUnit : u.amount;
    };
    for (const Up &u : ups)
        if (u.before)
            qty += u.qty, value += worth(u);
    qty += qtyIn;
    value += amountIn;
    for (const Up &u : ups) {
        if (qty > kNoQty)
            break;
        if (!u.before)
            qty += u.qty, value += worth(u);
    }
    return qty > kNoQty && value < -0.00005;
}

// A refusal for goods on hand left worth less than zero, as the rule has
// it: of the document posted where it names that one.
bool heldRefusal(db::Database &db, int costType, const BStep &s, int serial, const QString &message)
{
    if (!message.contains(QStringLiteral("尚有库存而成本金额小于零")))
        return false;
    // A difference passed on with the goods is never refused: what the
    // goods on hand cannot take is booked at once.
    static const QRegularExpression twin(QStringLiteral("【[A-Za-z0-9]+-[A-Za-z0-9-]+】"));
    if (twin.match(message).hasMatch())
        return false;
    const QString no = QStringLiteral("G%1").arg(serial, 4, 10, QLatin1Char('0'));
    if (!message.contains(QStringLiteral("【") + no + QStringLiteral("】")))
        return true;
    return (s.kind == BStep::SendBack || s.kind == BStep::Adjust) && leavesHeldBelowZero(db, costType, s, serial);
}

// The range of a stock amount the cost code records, as the rule states
// it: ±100,000,000,000 (a double keeps every four-place decimal exactly
// below it).
constexpr double kRecordedBound = 100000000000.0;

bool rangeRefusal(const QString &message) { return message.contains(QStringLiteral("成本金额超出可记录的范围")); }

// Every amount and balance of the ledger beyond that range, as stored.
QStringList beyondRecorded(db::Database &db)
{
    QStringList beyond;
    QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, RelationNo, MoveCase, ItemMoveInPrice, ItemMoveOutPrice, "
                          "ItemMoveStocksPrice FROM ItemMoveTable");
    while (q.next())
        for (int c = 4; c < 7; ++c)
            if (std::fabs(q.value(c).toDouble()) > kRecordedBound)
                beyond << QStringLiteral("%1/%2 %3 %4 records %5 beyond the range")
                              .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString())
                              .arg(q.value(c).toDouble(), 0, 'f', 4);
    return beyond;
}

// ---- The cost of sales ---------------------------------------------------------

// The master row and the line the profit figures read for a posted
// delivery or return of one line: audited, of customer P1, dated as
// posted; the line carries the cost of its ledger row.
void addSalesMaster(db::Database &db, const QString &no, const QString &date, bool isReturn, const QString &item, double qty)
{
    if (isReturn) {
        db.exec("INSERT INTO SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutStatus, "
                "SalesBackoutCustomerNo, SalesBackoutWarehouse, SalesBackoutTotalPrice) VALUES (:n, :d, '已审核', 'P1', "
                "'W1', 0)",
                {{"n", no}, {"d", date}});
        db.exec("INSERT INTO SalesBackoutDetailTable (SalesBackoutNo, Itm, ItemNo, ItemUnit, SalesBackoutQuantity) "
                "VALUES (:n, 1, :i, '个', :q)",
                {{"n", no}, {"i", item}, {"q", qty}});
    } else {
        db.exec("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, SalesWarehouseNo, "
                "SalesTotalPrice, SalesFreePrice) VALUES (:n, :d, '已审核', 'P1', 'W1', 0, 0)",
                {{"n", no}, {"d", date}});
        db.exec("INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity) VALUES (:n, 1, :i, '个', :q)",
                {{"n", no}, {"i", item}, {"q", qty}});
    }
}

// The cost of sales of a period read from the ledger row by row, apart
// from the statements: the out cost of the rows of the audited deliveries
// and returns dated in the period, and of the shortfall adjustments (出库
// 成本调整) whose rows stand in the period and correct an audited delivery
// (their number: the covering document's, '-', the corrected one's; after
// a receiving pair's twin, the twin's number, '-', the corrected one's).
Money salesCostOracle(db::Database &db, const QString &from, const QString &to)
{
    QHash<QString, QString> deliveries, returns;
    for (const auto &[table, key, date, status, into] :
         {std::tuple{"SalesMasterTable", "SalesNo", "SalesDate", "SalesStatus", &deliveries},
          std::tuple{"SalesBackoutMasterTable", "SalesBackoutNo", "SalesBackoutDate", "SalesBackoutStatus", &returns}}) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4").arg(key, date, status, table));
        while (q.next())
            if (q.value(2).toString() == "已审核")
                into->insert(q.value(0).toString(), q.value(1).toString());
    }
    const auto within = [&](const QString &day) { return day >= from && day <= to; };
    Money cost;
    QSqlQuery q = db.exec("SELECT RelationNo, MoveType, MoveCase, ItemMoveDate, ItemMoveOutPrice FROM ItemMoveTable");
    while (q.next()) {
        const QString no = q.value(0).toString(), type = q.value(1).toString(), moveCase = q.value(2).toString();
        const Money out = Money::of(q.value(4).toDouble());
        if (moveCase == "销售出库" && deliveries.contains(no) && within(deliveries[no]))
            cost += out;
        else if (moveCase == "销售退货" && returns.contains(no) && within(returns[no]))
            cost += out;
        else if (type == "出库" && moveCase == "成本调整" && within(q.value(3).toString().left(10))) {
            static const QRegularExpression shape(QStringLiteral("^[A-Za-z]*[0-9]+-(?:[A-Za-z]*[0-9]+-)?(.+)$"));
            const QRegularExpressionMatch m = shape.match(no);
            if (m.hasMatch() && deliveries.contains(m.captured(1)))
                cost += out;
        }
    }
    return cost;
}

// The profit statement's cost of sales, the customers' statistics' total
// cost and the gross margin list's (its lines' costs taken from the
// ledger first) against the oracle, for each month from March to May and
// the three together: "period: statement x, by customer y, margin list
// w, ledger z" for each that differs.
QStringList salesCostDiffers(db::Database &db, int costType)
{
    for (const bool isReturn : {false, true})
        for (const QString &no : db::column(db, isReturn ? "SELECT SalesBackoutNo FROM SalesBackoutMasterTable"
                                                         : "SELECT SalesNo FROM SalesMasterTable"))
            costSalesLinesFromLedger(db, no, isReturn);
    QStringList out;
    const QList<std::pair<QString, QString>> periods{{"2026-03-01", "2026-03-31"},
                                                     {"2026-04-01", "2026-04-30"},
                                                     {"2026-05-01", "2026-05-31"},
                                                     {"2026-03-01", "2026-05-31"}};
    for (const auto &[from, to] : periods) {
        const Money want = salesCostOracle(db, from, to);
        const Money got = kelvo::proc::companyProfit(db, from, to, costType).cost;
        const db::Sql byCustomer = kelvo::proc::GetSalesTotalByCustomer(QString(), from, to);
        Money customers;
        QSqlQuery q = db.exec(byCustomer.text, byCustomer.params);
        while (q.next())
            customers += Money::of(q.value(QStringLiteral("SCostPrice")).toDouble());
        const Money margins = Money::of(
            db.scalar("SELECT COALESCE(SUM(SalesCostPrice), 0) FROM SalesMasterCostView WHERE SalesStatus = '已审核' "
                      "AND SalesDate BETWEEN :f AND :t",
                      {{"f", from}, {"t", to}})
                .toDouble());
        if (got != want || customers != want || margins != want)
            out << QStringLiteral("%1..%2: statement %3, by customer %4, margin list %5, ledger %6")
                       .arg(from, to, got.toString(2), customers.toString(2), margins.toString(2), want.toString(2));
    }
    return out;
}

}  // namespace

// What the ledger breaks under its method: the whole recompute and the
// rule's own statement row by row.
QStringList brokenRules(db::Database &db, int costType)
{
    QStringList why = differsFromFullRecompute(db, costType);
    why += costType == 1 ? brokenMovingRules(db) : brokenMonthlyRules(db);
    return why;
}

// Printed steps posted in turn under the monthly average: the first
// refusal ("step: message"), empty when none is refused.
QString refusalOf(db::Database &db, const QStringList &steps)
{
    for (int i = 0; i < steps.size(); ++i) {
        try {
            postStep(db, 2, stepOf(steps[i]), i + 1, false);
        } catch (const PostingRefused &e) {
            return steps[i] + ": " + e.message();
        }
    }
    return {};
}

class TestLineBounds : public QObject {
    Q_OBJECT

    // The setup of every case: a database of the items A, B, C and P, its
    // writes seeded.
    struct CostCase {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed{db};
        CostCase()
        {
            for (const char *i : {"A", "B", "C", "P"})
                addCostItem(db, i);
        }
    };

private slots:
    // W3 (empty) issues 6 A on 03-16 and receives 3 A at 30 on 03-31; in
    // April it receives 5 A at 5 and issues 2. Under the monthly average
    // March's 6 cost 30 each (180) and W3 ends March at -3 worth -90; April's
    // 5 at 5 cover the 3 owed first: the March issue takes 3 × 5 - 90 =
    // -75, and the April issue of 2 costs 10.00, 5 a piece. Under the moving
    // average the issue of 6 goes at 0 (nothing known); the 3 at 30 cover
    // 3 of it (+90 against it), April's first 3 at 5 the rest (+15), and
    // the April issue costs 10.00. Posted in date order, or the receipts
    // first with the issue of 6 back-dated (negative stock refused: the
    // stock never goes below 0 when posted): the same figures.
    void shortfallCoveredLater_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("receiptsFirst");
        QTest::addColumn<QString>("march");
        QTest::addColumn<QStringList>("adjustments");
        const QStringList monthly{"CR2-XC1|-75.00|欠库出库【XC1】第1项的成本调整"};
        const QStringList moving{"CR1-XC1|90.00|欠库出库【XC1】第1项的成本调整",
                                 "CR2-XC1|15.00|欠库出库【XC1】第1项的成本调整"};
        QTest::newRow("monthly average") << 2 << false << "180.00" << monthly;
        QTest::newRow("monthly average, the issue back-dated") << 2 << true << "180.00" << monthly;
        QTest::newRow("moving average") << 1 << false << "0.00" << moving;
        QTest::newRow("moving average, the issue back-dated") << 1 << true << "0.00" << moving;
    }
    void shortfallCoveredLater()
    {
        QFETCH(int, costType);
        QFETCH(bool, receiptsFirst);
        QFETCH(QString, march);
        QFETCH(QStringList, adjustments);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto issue = [&] {
            postCostDocument(db, costType, "XC1", "2026-03-16", 1, {costLine(MoveKind::SalesDelivery, "W3", "A", 6, Money())},
                    receiptsFirst);
        };
        if (!receiptsFirst)
            issue();
        postCostDocument(db, costType, "CR1", "2026-03-31", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 3, Money::of(90))}, receiptsFirst);
        postCostDocument(db, costType, "CR2", "2026-04-15", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 5, Money::of(25))}, receiptsFirst);
        if (receiptsFirst)
            issue();
        postCostDocument(db, costType, "XC2", "2026-04-21", 4, {costLine(MoveKind::SalesDelivery, "W3", "A", 2, Money())},
                receiptsFirst);
        QCOMPARE(costOf(db, "XC1", "W3", "出库"), march);
        QCOMPARE(costOf(db, "XC2", "W3", "出库"), QStringLiteral("10.00"));
        QCOMPARE(adjustmentsOf(db, "W3", "A"), adjustments);
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The same, the last line a transfer W3 → W1, where W1 holds 20 A at 10
    // from March: the transfer goes out and comes in at 10.00 for 2 (goods
    // bought at 5), and W1 then holds 22 worth 210.00.
    void shortfallThenTransfer_data()
    {
        test::costMethodRows();
    }
    void shortfallThenTransfer()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR0", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 20, Money::of(200))});
        postCostDocument(db, costType, "XC1", "2026-03-16", 2, {costLine(MoveKind::SalesDelivery, "W3", "A", 6, Money())});
        postCostDocument(db, costType, "CR1", "2026-03-31", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 3, Money::of(90))});
        postCostDocument(db, costType, "CR2", "2026-04-15", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 5, Money::of(25))});
        postCostDocument(db, costType, "DB1", "2026-04-21", 5,
                {costLine(MoveKind::TransferOut, "W3", "A", 2, Money()), costLine(MoveKind::TransferIn, "W1", "A", 2, Money())});
        QCOMPARE(costOf(db, "DB1", "W3", "出库"), QStringLiteral("10.00"));
        QCOMPARE(costOf(db, "DB1", "W1", "入库"), QStringLiteral("10.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("22|210.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A transfer or an assembly part that takes an empty warehouse below
    // zero: W3 (empty) sends 4 A to W1 on 03-10 (at 0, nothing known), or
    // an assembly there takes them as parts of one P; W3 receives 4 A at
    // 10 on 04-05. The cover books 40.00 against the transfer (or the
    // assembly) at W3, which then holds nothing worth 0, and the goods
    // carry it on: W1's A (or W3's P) books the same 40.00 as a value of
    // its own at 04-05, so that W1's issue of 2 A on 04-20 costs 20.00 (the
    // P 40.00) and the transfer goes out and comes in at 40.00 with its
    // adjustments. Posted in date order, or the receipt first and the
    // transfer back-dated (the recompute of W3 books both rows). Under the
    // moving average W3's state below zero is kept with the row it owes
    // and its MoveCase; one kept without the case (as kept before the
    // cases were) is read back from the ledger.
    void shortfallPassedOn_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("assembly");
        QTest::addColumn<bool>("backDated");
        QTest::addColumn<bool>("casesKept");
        for (const int costType : {1, 2})
            for (const bool assembly : {false, true})
                for (const bool backDated : {false, true})
                    QTest::addRow("%s, %s%s", costType == 1 ? "moving average" : "monthly average",
                                  assembly ? "an assembly part" : "a transfer", backDated ? ", back-dated" : "")
                        << costType << assembly << backDated << true;
        for (const bool assembly : {false, true})
            QTest::addRow("moving average, %s, kept without its case", assembly ? "an assembly part" : "a transfer")
                << 1 << assembly << false << false;
    }
    void shortfallPassedOn()
    {
        QFETCH(int, costType);
        QFETCH(bool, assembly);
        QFETCH(bool, backDated);
        QFETCH(bool, casesKept);
        const CostCase setup;
        db::Database &db = setup.db;
        const QString doc = assembly ? "CZ1" : "DB1";
        const QString receiver = assembly ? "W3/P" : "W1/A";
        const auto passOn = [&] {
            if (assembly)
                postCostDocument(db, costType, doc, "2026-03-10", 1,
                        {costLine(MoveKind::AssemblyIn, "W3", "P", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W3", "A", 4, Money(), 2)});
            else
                postCostDocument(db, costType, doc, "2026-03-10", 1,
                        {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        };
        if (!backDated)
            passOn();
        if (!casesKept) {
            const QString owedCase = QStringLiteral(",\"%1\"").arg(assembly ? "拆组出库" : "调拨出库");
            QVERIFY(db.scalar("SELECT AreaStocksOwed FROM StockinUnitPriceTable WHERE WarehouseNo = 'W3' AND ItemNo = 'A'")
                        .toString()
                        .contains(owedCase));
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksOwed = REPLACE(AreaStocksOwed, :c, '')", {{"c", owedCase}});
            db.exec("UPDATE MonthMovingState SET StateOwed = REPLACE(StateOwed, :c, '')", {{"c", owedCase}});
        }
        postCostDocument(db, costType, "CR1", "2026-04-05", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        if (backDated)
            passOn();
        postCostDocument(db, costType, "XC1", "2026-04-20", 3,
                {costLine(MoveKind::SalesDelivery, receiver.section('/', 0, 0), receiver.section('/', 1), assembly ? 1 : 2, Money())});
        QCOMPARE(costOf(db, doc, "W3", "出库"), QStringLiteral("0.00"));
        QCOMPARE(adjustmentsOf(db, "W3", "A"),
                 QStringList{QStringLiteral("CR1-%1|40.00|欠库出库【%1】第%2项的成本调整").arg(doc, assembly ? "2" : "1")});
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        // The twin at the receiving pair, at the cover's date.
        QSqlQuery q = db.exec("SELECT WarehouseNo || '/' || ItemNo, ItemMoveDate, ItemMoveInQuantity, ItemMoveInPrice, "
                              "MoveNote FROM ItemMoveTable WHERE MoveType = '入库' AND MoveCase = '成本调整'");
        QStringList twins;
        while (q.next())
            twins << q.value(0).toString() + "|" + q.value(1).toString() + "|" + QString::number(q.value(2).toDouble()) + "|" +
                         Money::of(q.value(3).toDouble()).toString(2) + "|" +
                         QString::number(q.value(4).toString().contains(doc) && q.value(4).toString().contains("CR1"));
        q.finish();
        QCOMPARE(twins, QStringList{receiver + "|2026-04-05|0|40.00|1"});
        QCOMPARE(costOf(db, "XC1", receiver.section('/', 0, 0), "出库"), QString(assembly ? "40.00" : "20.00"));
        QCOMPARE(endOf(db, receiver.section('/', 0, 0), receiver.section('/', 1)),
                 QString(assembly ? "0|0.00" : "2|20.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The twin on no stock: W3 (empty) sends 4 A to W1 on 03-10 (at 0), W1
    // delivers all 4 on 03-20 (at 0), W3 receives 4 at 10 on 04-05. W1 holds
    // nothing when the 40.00 comes: it is booked at once against W1's last
    // issue, the delivery, numbered after the twin ("CR1-DB1-XC1"), and the
    // cost of sales counts it in April (the 4 pieces cost 40.00 in all).
    // Both methods.
    void passedOnToNoStock_data() { test::costMethodRows(); }
    void passedOnToNoStock()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "DB1", "2026-03-10", 1,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "XC1", "2026-03-20", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 4, Money())});
        addSalesMaster(db, "XC1", "2026-03-20", false, "A", 4);
        postCostDocument(db, costType, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|40.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{"CR1-DB1-XC1|40.00|成本调整【CR1-DB1】第1项对已出库【XC1】第1项的成本更正"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        const QStringList got{kelvo::proc::companyProfit(db, "2026-03-01", "2026-03-31", costType).cost.toString(2),
                              kelvo::proc::companyProfit(db, "2026-04-01", "2026-04-30", costType).cost.toString(2)};
        QCOMPARE(got, (QStringList{"0.00", "40.00"}));
        QCOMPARE(salesCostDiffers(db, costType), QStringList());
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A difference passed on beyond what the goods on hand are worth: W3
    // knows 10 a piece (1 in and out in March), sends 4 A it does not hold
    // to W1 on 03-10 (at 10: 40.00), W1 delivers 3 (30.00), and W3's 4 at
    // 1 on 04-05 cover the transfer's pieces: -36.00 at W3 and at W1,
    // whose 1 piece worth 10.00 cannot take it. The piece is worth 0, the
    // rest, -26.00, is booked at once against W1's delivery; the receipt is
    // posted, not refused. Both methods (under the monthly average W3's
    // March prices the transfer at 10 as well, and W1 ends March with 1
    // worth 10.00).
    void passedOnBeyondTheGoods_data() { test::costMethodRows(); }
    void passedOnBeyondTheGoods()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR0", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "XC0", "2026-03-02", 2, {costLine(MoveKind::SalesDelivery, "W3", "A", 1, Money())});
        postCostDocument(db, costType, "DB1", "2026-03-10", 3,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "XC1", "2026-03-20", 4, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 5, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(4))});
        QCOMPARE(costOf(db, "DB1", "W1", "入库"), QStringLiteral("40.00"));
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|-36.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{"CR1-DB1-XC1|-26.00|成本调整【CR1-DB1】第1项对已出库【XC1】第1项的成本更正"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("1|0.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // Under the monthly average the sender and the receiver of a twin may
    // be priced together in the covering month. W2 (empty) sends 3 A to
    // W1 on 03-09 (at 0), W1 receives 7 for 178.22 on 03-21 (10 worth
    // 178.22), sends 9 back to W2 on 04-08, which covers W2's 3, and W3
    // (empty) sends W2 7 at 0 on 04-19. The twin of 3 × a(W2) enters W1's
    // April as a transfer without a weight: a(W1) = (178.22 + 3 a(W2)) / 10
    // and a(W2) = 9 a(W1) / 16, so a(W1) = 21.44 and a(W2) = 12.06 in one
    // solve: the cover books 36.18 at W2 and at W1, W1's 9 go at 192.96,
    // W1 ends 1 worth 21.44 and W2 13 worth 156.78. Posted in date order,
    // or the transfer back to W2 last.
    void passedOnWithinItsSystem_data()
    {
        QTest::addColumn<bool>("backDated");
        QTest::addRow("in date order") << false;
        QTest::addRow("the cover back-dated") << true;
    }
    void passedOnWithinItsSystem()
    {
        QFETCH(bool, backDated);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "DB1", "2026-03-09", 1,
                {costLine(MoveKind::TransferOut, "W2", "A", 3, Money()), costLine(MoveKind::TransferIn, "W1", "A", 3, Money())});
        postCostDocument(db, 2, "CR1", "2026-03-21", 2, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 7, Money::of(178.22))});
        const auto cover = [&] {
            postCostDocument(db, 2, "DB2", "2026-04-08", 3,
                    {costLine(MoveKind::TransferOut, "W1", "A", 9, Money()), costLine(MoveKind::TransferIn, "W2", "A", 9, Money())});
        };
        if (!backDated)
            cover();
        postCostDocument(db, 2, "DB3", "2026-04-19", 4,
                {costLine(MoveKind::TransferOut, "W3", "A", 7, Money()), costLine(MoveKind::TransferIn, "W2", "A", 7, Money())});
        if (backDated)
            cover();
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"DB2-DB1|36.18|欠库出库【DB1】第1项的成本调整"});
        const QStringList twins = labelledAmounts(db, "SELECT WarehouseNo || '|' || RelationNo || '|' || ItemMoveDate, "
                                                      "ItemMoveInPrice FROM ItemMoveTable WHERE MoveType = '入库' AND "
                                                      "MoveCase = '成本调整'");
        QCOMPARE(twins, QStringList{"W1|DB2-DB1|2026-04-08|36.18"});
        QCOMPARE(costOf(db, "DB2", "W1", "出库"), QStringLiteral("192.96"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("1|21.44"));
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("13|156.78"));
        QCOMPARE(brokenRules(db, 2).join("; "), QString());
    }

    // The value goes round within the covering month: W2 (empty) sends 99
    // A to W1 on 03-09 (at 0), W1 receives 1 at 10 on 03-21 (100 worth
    // 10.00) and sends 99 back to W2 on 04-08, which covers W2's 99. With
    // the twin in W1's equation, a(W1) = (10 + 99 a(W2)) / 100 and a(W2) =
    // a(W1): both are 10 at once, the cover books 990.00 at W2 and at W1,
    // W1's 99 go at 990.00 and W1 ends 1 worth 10.00, W2 0 worth 0 (taken
    // as a constant, the twin would creep towards 990.00 by a hundredth of
    // the gap a pass, and the month would be left stale).
    void passedOnRoundTheMonth()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "DB1", "2026-03-09", 1,
                {costLine(MoveKind::TransferOut, "W2", "A", 99, Money()), costLine(MoveKind::TransferIn, "W1", "A", 99, Money())});
        postCostDocument(db, 2, "CR1", "2026-03-21", 2, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, 2, "DB2", "2026-04-08", 3,
                {costLine(MoveKind::TransferOut, "W1", "A", 99, Money()), costLine(MoveKind::TransferIn, "W2", "A", 99, Money())});
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"DB2-DB1|990.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(costOf(db, "DB2", "W1", "出库"), QStringLiteral("990.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("1|10.00"));
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT ComputeDate FROM ComputeTable").toString().left(4), QStringLiteral("9999"));
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
        QCOMPARE(brokenRules(db, 2).join("; "), QString());
    }

    // Under the monthly average a twin that comes when the goods went on
    // (the receiving warehouse holds nothing or less) enters no average and
    // is booked at once against the warehouse's last issue: W2 (empty)
    // sends 3 A to W1 on 03-09 (at 0), W1 delivers 5 on 03-20 (2 beyond
    // its stock), W2 receives 3 at 10 on 04-05: 30.00 at W2 against the
    // transfer, at W1 the twin and "CR1-DB1-XC1" 30.00 right after it; W1
    // stays at -2 worth 0.
    void passedOnAfterTheGoodsWentOn()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "DB1", "2026-03-09", 1,
                {costLine(MoveKind::TransferOut, "W2", "A", 3, Money()), costLine(MoveKind::TransferIn, "W1", "A", 3, Money())});
        postCostDocument(db, 2, "XC1", "2026-03-20", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 5, Money())});
        postCostDocument(db, 2, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 3, Money::of(30))});
        QCOMPARE(adjustmentsOf(db, "W2", "A"), QStringList{"CR1-DB1|30.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{"CR1-DB1-XC1|30.00|成本调整【CR1-DB1】第1项对已出库【XC1】第1项的成本更正"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("-2|0.00"));
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, 2).join("; "), QString());
    }

    // A twin that comes when its pair holds nothing and issued no goods
    // for good goes on with the goods: W3 (empty) sends 4 A to W1 on 03-10
    // (at 0), W1 sends them on to W2 on 03-15 (or takes them as parts of
    // one P), W3 receives 4 at 10 on 04-05. The cover books 40.00 at W3
    // and its twin at W1, where nothing is on hand: W1 books the 40.00 at
    // once against the row that took the goods on ("CR1-DB1-DB2"), and
    // their pair books the same as a twin of its own, so that W2's issue
    // of 2 A on 04-20 costs 20.00 (the P 40.00). Both methods.
    void passedOnAgain_data() { test::costMethodRowsWith("assembly", "by a transfer", "as assembly parts"); }
    void passedOnAgain()
    {
        QFETCH(int, costType);
        QFETCH(bool, assembly);
        const CostCase setup;
        db::Database &db = setup.db;
        const QString on = assembly ? "CZ1" : "DB2";
        const QString receiver = assembly ? "W1/P" : "W2/A";
        const QString wh = receiver.section('/', 0, 0), item = receiver.section('/', 1);
        postCostDocument(db, costType, "DB1", "2026-03-10", 1,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        if (assembly)
            postCostDocument(db, costType, on, "2026-03-15", 2,
                    {costLine(MoveKind::AssemblyIn, "W1", "P", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W1", "A", 4, Money(), 2)});
        else
            postCostDocument(db, costType, on, "2026-03-15", 2,
                    {costLine(MoveKind::TransferOut, "W1", "A", 4, Money()), costLine(MoveKind::TransferIn, "W2", "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        postCostDocument(db, costType, "XC1", "2026-04-20", 4, {costLine(MoveKind::SalesDelivery, wh, item, assembly ? 1 : 2, Money())});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|40.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{QStringLiteral("CR1-DB1-%1|40.00|成本调整【CR1-DB1】第1项对已出库【%1】第%2项的成本更正")
                                 .arg(on, assembly ? "2" : "1")});
        const QStringList twins = twinsOf(db);
        QCOMPARE(twins, (QStringList{"W1/A|CR1-DB1|40.00", receiver + "|CR1-DB1-" + on + "|40.00"}));
        QCOMPARE(costOf(db, "XC1", wh, "出库"), QString(assembly ? "40.00" : "20.00"));
        QCOMPARE(endOf(db, wh, item), QString(assembly ? "0|0.00" : "2|20.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // Along a chain: W3 (empty) sends 4 A to W1 on 03-10, W1 sends them on
    // to W2 on 03-15 and W2 to W4 on 03-20; W3's 4 at 10 on 04-05. Each
    // pair on the way holds nothing: W1 books the 40.00 against DB2, W2
    // against DB3 (numbered by the covering document and the transfer it
    // came with, "CR1-DB2-DB3"), and W4 holds the 4 worth 40.00. Both
    // methods.
    void passedOnAlongAChain_data() { test::costMethodRows(); }
    void passedOnAlongAChain()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const QStringList whs{"W3", "W1", "W2", "W4"};
        for (int i = 0; i < 3; ++i)
            postCostDocument(db, costType, QStringLiteral("DB%1").arg(i + 1), QStringLiteral("2026-03-%1").arg(10 + 5 * i), i + 1,
                    {costLine(MoveKind::TransferOut, whs[i], "A", 4, Money()), costLine(MoveKind::TransferIn, whs[i + 1], "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        const QStringList rows = labelledAmounts(db, "SELECT WarehouseNo || '|' || MoveType || '|' || RelationNo, "
                                                     "ItemMoveInPrice + ItemMoveOutPrice FROM ItemMoveTable WHERE "
                                                     "MoveCase = '成本调整' ORDER BY WarehouseNo, RelationNo, MoveType");
        QCOMPARE(rows, (QStringList{"W1|入库|CR1-DB1|40.00", "W1|出库|CR1-DB1-DB2|40.00", "W2|入库|CR1-DB1-DB2|40.00",
                                    "W2|出库|CR1-DB2-DB3|40.00", "W3|出库|CR1-DB1|40.00", "W4|入库|CR1-DB2-DB3|40.00"}));
        QCOMPARE(endOf(db, "W4", "A"), QStringLiteral("4|40.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // A twin that comes when its pair holds nothing follows the goods it
    // belongs to: the last row after they came in that took some of them
    // away for good takes it, never an issue before they came, and a
    // return to the supplier takes it as an issue would. W3 (empty) sends
    // 4 A to W1 on 03-10 (at 0) and receives 4 at 10 on 04-05 (40.00
    // against the transfer, its twin at W1, where nothing is on hand):
    // - W1 sends the 4 back to the supplier (CT1): the return takes it,
    //   not the twin itself;
    // - the same after W1 held 1 A at 10 and delivered it (XC0) before
    //   the 4 came: still the return, not XC0;
    // (Goods partly sold and partly sent on: twinSharedWhereItsGoodsWent.)
    // Both methods.
    void twinFollowsItsGoods_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("took");
        for (const int costType : {1, 2})
            for (const char *took : {"sent back", "sent back after an issue before they came"})
                QTest::addRow("%s, %s", costType == 1 ? "moving average" : "monthly average", took) << costType << QString(took);
    }
    void twinFollowsItsGoods()
    {
        QFETCH(int, costType);
        QFETCH(QString, took);
        const CostCase setup;
        db::Database &db = setup.db;
        if (took == "sent back after an issue before they came") {
            postCostDocument(db, costType, "CR0", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
            postCostDocument(db, costType, "XC0", "2026-03-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        }
        postCostDocument(db, costType, "DB1", "2026-03-10", 3,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "CT1", "2026-03-15", 5, {costLine(MoveKind::PurchaseReturn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 6, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-DB1|40.00|欠库出库【DB1】第1项的成本调整"});
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 QStringList{QStringLiteral("CR1-DB1-CT1|40.00|成本调整【CR1-DB1】第1项对已出库【CT1】第1项的成本更正")});
        QCOMPARE(twinsOf(db), QStringList{"W1/A|CR1-DB1|40.00"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // A twin that comes when its pair holds nothing, where the goods it
    // belongs to went partly for good and partly on, is shared by the
    // quantities: the sale takes its share (rounded once, half away from
    // zero), the row that took the goods on the rest, which its goods
    // carry on as a twin of their own. W3 (empty) sends `sent` A to W1 on
    // 03-10 (at 0); W1 delivers `sold` (XC1, 03-12) and passes the rest
    // on (03-15): to W2 (DB2), as parts of one P (CZ1), or back to W3
    // (DB2), where the value would go round to where it came from: the
    // sale then takes it all. W3 receives `sent` for `cover` on 04-05.
    // Where W1 sold none of them but sold 1 A of its own before they came
    // (XC0), all goes on with them, not to that sale (W2's 4 A then worth
    // 40.00, under the monthly average 48.00: DB2 left at W1's March
    // average, 10.00 for 5). Both methods.
    void twinSharedWhereItsGoodsWent_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("sold");
        QTest::addColumn<QString>("on");  // W2, W3 or parts
        QTest::addColumn<int>("cover");
        QTest::addColumn<QStringList>("booked");  // W1/A's rows: number|amount
        QTest::addColumn<QString>("receiver");    // where the rest went: pair|twin|end
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, 2 sold, 2 sent on", method)
                << costType << 4 << 2 << "W2" << 40 << QStringList{"CR1-DB1-DB2|20.0000", "CR1-DB1-XC1|20.0000"}
                << "W2/A|CR1-DB1-DB2 20.0000|2|20.00";
            QTest::addRow("%s, 1 sold, 2 sent on, a third each", method)
                << costType << 3 << 1 << "W2" << 10 << QStringList{"CR1-DB1-DB2|6.6667", "CR1-DB1-XC1|3.3333"}
                << "W2/A|CR1-DB1-DB2 6.6667|2|6.67";
            QTest::addRow("%s, 1 sold, 3 taken as parts", method)
                << costType << 4 << 1 << "parts" << 40 << QStringList{"CR1-DB1-CZ1|30.0000", "CR1-DB1-XC1|10.0000"}
                << "W1/P|CR1-DB1-CZ1 30.0000|1|30.00";
            QTest::addRow("%s, 2 sold, 2 sent back to where they came from", method)
                << costType << 4 << 2 << "W3" << 40 << QStringList{"CR1-DB1-XC1|20.0000"} << QString();
            QTest::addRow("%s, all sent on after a sale before they came", method)
                << costType << 4 << 0 << "W2" << 40 << QStringList{"CR1-DB1-DB2|40.0000"}
                << QString("W2/A|CR1-DB1-DB2 40.0000|4|%1").arg(costType == 1 ? "40.00" : "48.00");
        }
    }
    void twinSharedWhereItsGoodsWent()
    {
        QFETCH(int, costType);
        QFETCH(int, sent);
        QFETCH(int, sold);
        QFETCH(QString, on);
        QFETCH(int, cover);
        QFETCH(QStringList, booked);
        QFETCH(QString, receiver);
        const CostCase setup;
        db::Database &db = setup.db;
        const int rest = sent - sold;
        if (sold == 0) {
            postCostDocument(db, costType, "CR0", "2026-03-01", 5, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
            postCostDocument(db, costType, "XC0", "2026-03-02", 6, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        }
        postCostDocument(db, costType, "DB1", "2026-03-10", 1,
                {costLine(MoveKind::TransferOut, "W3", "A", sent, Money()), costLine(MoveKind::TransferIn, "W1", "A", sent, Money())});
        if (sold > 0)
            postCostDocument(db, costType, "XC1", "2026-03-12", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", sold, Money())});
        if (on == "parts")
            postCostDocument(db, costType, "CZ1", "2026-03-15", 3,
                    {costLine(MoveKind::AssemblyIn, "W1", "P", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W1", "A", rest, Money(), 2)});
        else
            postCostDocument(db, costType, "DB2", "2026-03-15", 3,
                    {costLine(MoveKind::TransferOut, "W1", "A", rest, Money()), costLine(MoveKind::TransferIn, on, "A", rest, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", sent, Money::of(cover))});
        // A pair's rows 成本调整 of one direction: "number|amount" (four places).
        const auto adjusted = [&db](const QString &wh, const QString &item, const QString &type) {
            QStringList out;
            QSqlQuery q = db.exec("SELECT RelationNo, ItemMoveInPrice + ItemMoveOutPrice FROM ItemMoveTable WHERE "
                                  "WarehouseNo = :w AND ItemNo = :i AND MoveType = :t AND MoveCase = '成本调整' ORDER BY "
                                  "RelationNo",
                                  {{"w", wh}, {"i", item}, {"t", type}});
            while (q.next())
                out << q.value(0).toString() + "|" + Money::of(q.value(1).toDouble()).toString(4);
            return out;
        };
        QCOMPARE(adjusted("W1", "A", "出库"), booked);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        if (!receiver.isEmpty()) {
            const QStringList r = receiver.split('|');
            const QString wh = r[0].section('/', 0, 0), item = r[0].section('/', 1);
            QCOMPARE(adjusted(wh, item, "入库").join(' ').replace('|', ' '), r[1]);
            QCOMPARE(endOf(db, wh, item), r[2] + "|" + r[3]);
        }
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
        QCOMPARE(differsFromFullRecompute(db, costType), QStringList());
    }

    // Generated goods that came on no stock and went partly for good and
    // partly on (twinSteps), under both methods: every sequence against
    // the rule row by row (brokenMovingRules, brokenMonthlyRules, which
    // state the twin's shares apart in twinShareOf) and the full
    // recompute; a failure prints its seed and fewest documents.
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences.
    void generatedTwinsWhereGoodsWent()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 8;
        // KELVO_BOUNDS_FIRST sets the first seed (to run one seed again).
        const quint32 first = qEnvironmentVariableIsSet("KELVO_BOUNDS_FIRST") ? quint32(qEnvironmentVariableIntValue("KELVO_BOUNDS_FIRST"))
                                                                              : 16001u;
        m_twinsShared = 0;
        for (const int costType : {1, 2}) {
            const auto failure = [&](const QList<BStep> &steps) {
                return costType == 1 ? movingFailure(steps, false, nullptr) : monthlyFailure(steps, false, nullptr, nullptr);
            };
            for (int i = 0; i < count; ++i) {
                const quint32 seed = first + quint32(i);
                QList<BStep> steps = twinSteps(seed);
                QString why = failure(steps);
                if (why.isEmpty())
                    continue;
                test::dropWhileFailing(steps, why, failure);
                QFAIL(qPrintable(QStringLiteral("seed %1, %2 average: %3 after %4")
                                     .arg(seed)
                                     .arg(costType == 1 ? "moving" : "monthly")
                                     .arg(why, test::stepsText(steps))));
            }
        }
        qInfo() << count << "sequences under each method," << m_twinsShared << "shared a twin's value";
        QVERIFY2(m_twinsShared >= count / 2, qPrintable(QStringLiteral("%1 of %2 shared a twin's value").arg(m_twinsShared).arg(2 * count)));
    }

    // The parts of an assembly with priced products, covered later: W3
    // (empty) takes 4 A as parts of one P priced 30.00 and one C on 03-10
    // (the parts at 0, nothing known: C enters at 0, never below), and 4 A
    // at 10 cover them on 04-05 (40.00 against the assembly). C without a
    // price holds what the parts are worth less P's 30.00, as if they had
    // been worth 40.00 when taken: its twin is 10.00, and C's delivery on
    // 04-20 costs 10.00. With C priced too (5.00) no product takes the
    // parts' value: the 40.00 stays against the parts, as their cost
    // would had they been on hand, and C costs its 5.00. Both methods.
    void coverOfPartsWithPricedProducts_data()
    {
        test::costMethodRowsWith("allPriced", "one product priced", "every product priced");
    }
    void coverOfPartsWithPricedProducts()
    {
        QFETCH(int, costType);
        QFETCH(bool, allPriced);
        const CostCase setup;
        db::Database &db = setup.db;
        const Money c = allPriced ? Money::of(5) : Money();
        for (const auto &[itm, item, amount] : {std::tuple{1, "P", Money::of(30)}, std::tuple{2, "C", c}})
            db.exec("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, "
                    "InOutStocksInQuantity, InOutStocksInPrice) VALUES ('CZ1', :i, :m, '个', :p, 1, :p)",
                    {{"i", itm}, {"m", item}, {"p", amount.toDouble()}});
        postCostDocument(db, costType, "CZ1", "2026-03-10", 1,
                {costLine(MoveKind::AssemblyIn, "W3", "P", 1, Money::of(30), 1), costLine(MoveKind::AssemblyIn, "W3", "C", 1, c, 2),
                 costLine(MoveKind::AssemblyOut, "W3", "A", 4, Money(), 3)});
        postCostDocument(db, costType, "CR1", "2026-04-05", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 4, Money::of(40))});
        postCostDocument(db, costType, "XC1", "2026-04-20", 3, {costLine(MoveKind::SalesDelivery, "W3", "C", 1, Money())});
        QCOMPARE(adjustmentsOf(db, "W3", "A"), QStringList{"CR1-CZ1|40.00|欠库出库【CZ1】第3项的成本调整"});
        const QStringList twins = twinsOf(db);
        QCOMPARE(twins, allPriced ? QStringList() : QStringList{"W3/C|CR1-CZ1|10.00"});
        QCOMPARE(costOf(db, "XC1", "W3", "出库"), QString(allPriced ? "5.00" : "10.00"));
        QCOMPARE(endOf(db, "W3", "P"), QStringLiteral("1|30.00"));
        QCOMPARE(endOf(db, "W3", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // The same with parts from two warehouses covered in turn: one P
    // priced 30.00 and one C from 2 A of W3 and 2 B of W4 (both empty) on
    // 03-10; 2 A at 10 cover W3's on 04-05, 2 B at 10 W4's on 05-05. The
    // parts are worth 20.00 after April's cover (C holds 0: P takes
    // 30.00) and 40.00 after May's: C's twins are 0.00 and 10.00, and C
    // ends worth 10.00, posted in date order or with April's receipt
    // posted last (May's twin then depends on a row booked after it).
    void coversOfPartsInTurn_data() { test::costMethodRowsWith("aprilLast", "", "April's receipt posted last"); }
    void coversOfPartsInTurn()
    {
        QFETCH(int, costType);
        QFETCH(bool, aprilLast);
        const CostCase setup;
        db::Database &db = setup.db;
        db.exec("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, InOutStocksInQuantity, "
                "InOutStocksInPrice) VALUES ('CZ1', 1, 'P', '个', 30, 1, 30), ('CZ1', 2, 'C', '个', 0, 1, 0)");
        postCostDocument(db, costType, "CZ1", "2026-03-10", 1,
                {costLine(MoveKind::AssemblyIn, "W3", "P", 1, Money::of(30), 1), costLine(MoveKind::AssemblyIn, "W3", "C", 1, Money(), 2),
                 costLine(MoveKind::AssemblyOut, "W3", "A", 2, Money(), 3), costLine(MoveKind::AssemblyOut, "W4", "B", 2, Money(), 4)});
        const auto april = [&] {
            postCostDocument(db, costType, "CR1", "2026-04-05", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 2, Money::of(20))});
        };
        if (!aprilLast)
            april();
        postCostDocument(db, costType, "CR2", "2026-05-05", 3, {costLine(MoveKind::PurchaseReceipt, "W4", "B", 2, Money::of(20))});
        if (aprilLast)
            april();
        const QStringList twins = twinsOf(db);
        QCOMPARE(twins, (QStringList{"W3/C|CR1-CZ1|0.00", "W3/C|CR2-CZ1|10.00"}));
        QCOMPARE(endOf(db, "W3", "C"), QStringLiteral("1|10.00"));
        QCOMPARE(brokenRules(db, costType).join("; "), QString());
    }

    // Goods that come back before anything entered the pair: W2 takes back
    // 9 A from a customer (nothing known of A there), then receives 8 at
    // 77.64 (9.705 a piece) and issues 5 on 04-20. The 9 come back at the
    // unit cost W2 comes to know first, 9.705 (-87.35), so that the 17 are
    // worth 164.985 and the issue of 5 costs 48.53, within what entered;
    // at 0 they would lower the average to 4.57. Under the monthly
    // average, in one month the same; across two (the receipt in April)
    // March prices the return apart at the receipt's unit cost to the
    // unit-price places, 9.71 (-87.39), and April's average is 165.03 / 17
    // (the issue 48.54). Posted in date order or the return back-dated.
    void comesBackBeforeAnythingEntered_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("receiptDay");
        QTest::addColumn<bool>("returnLast");
        QTest::addColumn<QStringList>("figures");  // the return, the issue, the end
        const QStringList same{"-87.35", "48.53", "12|116.46"};
        for (const int costType : {1, 2})
            for (const char *day : {"2026-03-02", "2026-04-09"})
                for (const bool last : {false, true})
                    QTest::addRow("%s, receipt %s%s", costType == 1 ? "moving average" : "monthly average", day,
                                  last ? ", the return back-dated" : "")
                        << costType << QString::fromLatin1(day) << last
                        << (costType == 2 && QByteArray(day) == "2026-04-09" ? QStringList{"-87.39", "48.54", "12|116.49"}
                                                                              : same);
    }
    void comesBackBeforeAnythingEntered()
    {
        QFETCH(int, costType);
        QFETCH(QString, receiptDay);
        QFETCH(bool, returnLast);
        QFETCH(QStringList, figures);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto comeBack = [&] {
            postCostDocument(db, costType, "ST1", "2026-03-01", 1, {costLine(MoveKind::SalesReturn, "W2", "A", 9, Money())});
        };
        if (!returnLast)
            comeBack();
        postCostDocument(db, costType, "CR1", receiptDay, 2, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 8, Money::of(77.64))});
        if (returnLast)
            comeBack();
        postCostDocument(db, costType, "XC1", "2026-04-20", 3, {costLine(MoveKind::SalesDelivery, "W2", "A", 5, Money())});
        QCOMPARE((QStringList{costOf(db, "ST1", "W2", "出库"), costOf(db, "XC1", "W2", "出库"), endOf(db, "W2", "A")}),
                 figures);
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // W3 never received B; it issues 8 B on 03-27 (at 0, nothing known). In
    // April it receives 2 at 10, 3 at 11, 3 at 12 and 4 at 13 (141.00) and
    // an assembly takes 4 B as parts. Monthly: April's average 11.75
    // covers the 8 owed (+94 against the March issue after the receipt
    // that completes the cover, the 3 at 12) and the 4 parts leave at
    // 47.00, the product C worth that. Moving: each receipt covers in turn
    // (+20, +33, +36), and the parts take the last receipt's 4 at 13:
    // 52.00.
    void partsAfterAShortfall_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QStringList>("adjustments");
        QTest::newRow("monthly average") << 2 << "47.00" << QStringList{"CR3-XC1|94.00|欠库出库【XC1】第1项的成本调整"};
        QTest::newRow("moving average") << 1 << "52.00"
                                        << QStringList{"CR1-XC1|20.00|欠库出库【XC1】第1项的成本调整",
                                                       "CR2-XC1|33.00|欠库出库【XC1】第1项的成本调整",
                                                       "CR3-XC1|36.00|欠库出库【XC1】第1项的成本调整"};
    }
    void partsAfterAShortfall()
    {
        QFETCH(int, costType);
        QFETCH(QString, parts);
        QFETCH(QStringList, adjustments);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "XC1", "2026-03-27", 1, {costLine(MoveKind::SalesDelivery, "W3", "B", 8, Money())});
        int serial = 2;
        const QList<std::pair<int, double>> receipts{{2, 20}, {3, 33}, {3, 36}, {4, 52}};
        for (int i = 0; i < receipts.size(); ++i)
            postCostDocument(db, costType, QStringLiteral("CR%1").arg(i + 1), QStringLiteral("2026-04-%1").arg(2 + 2 * i, 2, 10, QLatin1Char('0')),
                    serial++, {costLine(MoveKind::PurchaseReceipt, "W3", "B", receipts[i].first, Money::of(receipts[i].second))});
        postCostDocument(db, costType, "CZ1", "2026-04-20", serial,
                {costLine(MoveKind::AssemblyIn, "W3", "C", 1, Money(), 1), costLine(MoveKind::AssemblyOut, "W3", "B", 4, Money(), 2)});
        QCOMPARE(costOf(db, "XC1", "W3", "出库"), QStringLiteral("0.00"));
        QCOMPARE(costOf(db, "CZ1", "W3", "出库"), parts);
        QCOMPARE(costOf(db, "CZ1", "W3", "入库"), parts);
        QCOMPARE(adjustmentsOf(db, "W3", "B"), adjustments);
        QCOMPARE(endOf(db, "W3", "B"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // 1 A in at 10 and 6 out in March (the 5 beyond at 10: 50), 4 in at 20
    // in April, 3 in at 20 in May, 2 out in June. April's 4 cover 4 of the
    // 5 owed (+40 against March's issue), May's first the last (+10), and
    // June's 2 cost 40.00, 20 a piece, under both methods.
    void shortfallCoveredOverMonths_data()
    {
        test::costMethodRows();
    }
    void shortfallCoveredOverMonths()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "XC1", "2026-03-10", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 6, Money())});
        postCostDocument(db, costType, "CR2", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 4, Money::of(80))});
        postCostDocument(db, costType, "CR3", "2026-05-05", 4, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 3, Money::of(60))});
        postCostDocument(db, costType, "XC2", "2026-06-10", 5, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("60.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList({"CR2-XC1|40.00|欠库出库【XC1】第1项的成本调整",
                                                            "CR3-XC1|10.00|欠库出库【XC1】第1项的成本调整"}));
        QCOMPARE(costOf(db, "XC2", "W1", "出库"), QStringLiteral("40.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Under the monthly average a warehouse that ends the month at nothing
    // with only transfers out: 1 in at 10 and 2 at 10.01 (a = 10.0066…),
    // three transfers of 1 out, 10.0067 each by themselves: the month's rest
    // goes with the last of them (the receiver takes it), and the empty
    // stock is worth exactly 0.
    void emptyAfterTransfersOnly()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 1, Money::of(10))});
        postCostDocument(db, 2, "CR2", "2026-03-02", 2, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 2, Money::of(20.02))});
        for (int i = 1; i <= 3; ++i)
            postCostDocument(db, 2, QStringLiteral("DB%1").arg(i), "2026-03-10", 2 + i,
                    {costLine(MoveKind::TransferOut, "W2", "A", 1, Money()), costLine(MoveKind::TransferIn, "W1", "A", 1, Money())});
        QCOMPARE(endOf(db, "W2", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = 'W2' AND RelationNo = 'DB3'").toDouble(), 0.0);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("3|30.02"));
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
    }

    // Returns to suppliers and cost adjustments, under both methods: the
    // firm sets what the goods on hand are worth, and no value stays on no
    // stock. W1/A, in March unless said:
    //  - 3 in at 10, all 3 sent back for 36: the return's own difference,
    //    -6.00, booked against it; the empty stock worth 0;
    //  - 2 in at 10, both delivered, in April +5 by hand: booked against
    //    the delivery (the cost of goods already gone);
    //  - +5 by hand on a pair never held nor issued: nothing can carry it,
    //    booked against the adjustment itself (the audit of such an
    //    adjustment must pass);
    //  - 4 in at 10, 2 sent back for 10, 2 delivered: what is left holds
    //    15 a piece (the refund the firm took), and the delivery at 30.00
    //    is within what the goods cost;
    //  - 3 in at 10, 1 sent back for 40: the 2 left would be worth -10:
    //    refused, nothing stored.
    void valuesSetByTheFirm_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("adjustments");  // or the refusal
        QTest::addColumn<QString>("lastOut");          // XC1's cost
        for (const int costType : {1, 2}) {
            const char *m = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s: all sent back above their value", m)
                << costType << "all back" << QStringList{"CT1-CT1|-6.00|单据【CT1】第1项退回后无库存，退款与库存价值之差"}
                << "none";
            QTest::addRow("%s: adjusted after the stock was sold out", m)
                << costType << "sold out" << QStringList{"CB1-XC1|5.00|成本调整【CB1】第1项对已出库【XC1】第1项的成本更正"}
                << "20.00";
            QTest::addRow("%s: adjusted, never held", m)
                << costType << "never held" << QStringList{"CB1-CB1|5.00|成本调整【CB1】第1项：无库存，也无已出库的货品承担，金额即时转出"}
                << "none";
            QTest::addRow("%s: what is left after a return", m) << costType << "left" << QStringList{} << "30.00";
            QTest::addRow("%s: a return that leaves stock worth less than zero", m)
                << costType << "below zero"
                << QStringList{"编号为[A]的商品在仓库[W1]中经单据【CT1】后尚有库存而成本金额小于零，本单无法审核"} << "none";
        }
    }
    void valuesSetByTheFirm()
    {
        QFETCH(int, costType);
        QFETCH(QString, kind);
        QFETCH(QStringList, adjustments);
        QFETCH(QString, lastOut);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto receive = [&](int qty, double amount) {
            postCostDocument(db, costType, "CR1", "2026-03-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", qty, Money::of(amount))});
        };
        const auto sendBack = [&](int qty, double refund) {
            postCostDocument(db, costType, "CT1", "2026-03-05", 2, {costLine(MoveKind::PurchaseReturn, "W1", "A", qty, Money::of(refund))});
        };
        const auto deliver = [&](int qty) {
            postCostDocument(db, costType, "XC1", "2026-03-10", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", qty, Money())});
        };
        const auto adjust = [&](double amount) {
            postCostDocument(db, costType, "CB1", "2026-04-02", 4, {costLine(MoveKind::CostAdjustment, "W1", "A", 0, Money::of(amount))});
        };
        if (kind == "all back") {
            receive(3, 30);
            sendBack(3, 36);
        } else if (kind == "sold out") {
            receive(2, 20);
            deliver(2);
            adjust(5);
        } else if (kind == "never held") {
            adjust(5);
        } else if (kind == "left") {
            receive(4, 40);
            sendBack(2, 10);
            deliver(2);
        } else {
            receive(3, 30);
            const QStringList before = test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"});
            try {
                sendBack(1, 40);
                QFAIL("posted");
            } catch (const PostingRefused &e) {
                QCOMPARE(QStringList{e.message()}, adjustments);
            }
            QCOMPARE(test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"}), before);
            return;
        }
        QCOMPARE(adjustmentsOf(db, "W1", "A"), adjustments);
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), lastOut);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Under the monthly average a warehouse that starts a month below zero
    // and ends it at nothing with no issue to take what is left: W1 buys 3
    // A for 10.00 in February and delivers 5 (a = 3.3333…, A 3.33: the 2
    // beyond the stock priced at 6.6667, W1 ends February at -2 worth
    // -6.6667); in March 2 come back from a customer at A, 6.66. The goods
    // that came back cover what was owed at their own value: the
    // -0.0067 left is booked against the February delivery, and the empty
    // stock is worth 0 (it no longer enters April as a value without a
    // quantity).
    void owedCoveredWithNothingOut()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, 2, "CR1", "2026-02-02", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 3, Money::of(10))});
        postCostDocument(db, 2, "XC1", "2026-02-10", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 5, Money())});
        postCostDocument(db, 2, "XT1", "2026-03-10", 3, {costLine(MoveKind::SalesReturn, "W1", "A", 2, Money())});
        QCOMPARE(costOf(db, "XT1", "W1", "出库"), QStringLiteral("-6.66"));
        QCOMPARE(db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = 'XT1-XC1'").toDouble(), -0.0067);
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT ItemMoveStocksPrice FROM ItemMoveTable WHERE RelationNo = 'XT1-XC1'").toDouble(), 0.0);
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
        QCOMPARE(brokenMonthlyRules(db), QStringList());
    }

    // A month that starts at 0.0000000005 pieces, under both methods: W1
    // receives 1 A for 10.00 in February and sends 0.9999999995 back to
    // the supplier for 5.00, which leaves 0.0000000005 on hand worth 5.00
    // (goods, not a value on no stock to book at once); in March 1 for
    // 20.00 comes in and an issue of all 1.0000000005 takes both values,
    // 25.00; the stock ends at nothing worth 0, and nothing is adjusted.
    void monthStartsAtTheSmallestQuantity_data() { test::costMethodRows(); }
    void monthStartsAtTheSmallestQuantity()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "CT1", "2026-02-10", 2,
                         {costLine(MoveKind::PurchaseReturn, "W1", "A", 0.9999999995, Money::of(5))});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("5e-10|5.00"));
        postCostDocument(db, costType, "CR2", "2026-03-05", 3, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(20))});
        postCostDocument(db, costType, "XC1", "2026-03-20", 4,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000005, Money())});
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("25.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList());
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A receipt of 0.0000000001 after the stock went below zero by as
    // much, under both methods: W1 holds 1 A at 10 and issues 1.0000000001
    // in February (10.00, the stock 0.0000000001 below zero worth 0); in
    // March 0.0000000001 comes in for 0.01. It covers the piece owed: the
    // issue is booked +0.01 (what covered its piece less the nothing it
    // went at), and the stock ends at nothing worth 0.
    void smallestQuantityCoversAShortfall_data() { test::costMethodRows(); }
    void smallestQuantityCoversAShortfall()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::of(10))});
        postCostDocument(db, costType, "XC1", "2026-02-10", 2,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000001, Money())});
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("10.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("-1e-10|0.00"));
        postCostDocument(db, costType, "CR2", "2026-03-05", 3,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 0.0000000001, Money::of(0.01))});
        QCOMPARE(adjustmentsOf(db, "W1", "A"), QStringList{"CR2-XC1|0.01|欠库出库【XC1】第1项的成本调整"});
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Where negative stock is refused, an issue that would leave the stock
    // 0.0000000001 below zero is refused, nothing stored; the same issue of
    // all there is passes, and the stock ends at nothing.
    void stockShortByTheSmallestQuantity_data() { test::costMethodRows(); }
    void stockShortByTheSmallestQuantity()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1.0000000002, Money::of(10))}, true);
        const QStringList before = ledgerText(db);
        QVERIFY_THROWS_EXCEPTION(StockShortage,
                                 postCostDocument(db, costType, "XC1", "2026-02-10", 2,
                                                  {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000003, Money())}, true));
        QCOMPARE(ledgerText(db), before);
        postCostDocument(db, costType, "XC1", "2026-02-10", 2,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 1.0000000002, Money())}, true);
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("10.00"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = 'W1' AND ItemNo = 'A'").toDouble(), 0.0);
    }

    // The stock a posting checks is the decimal sum of what moved, to the
    // tenth place: five receipts of weighed goods (76,711.93 + 70,426.36 +
    // 15,762.77 + 78,239.96 + 63,198.37, whose sum in binary falls
    // 0.0000000000582 short of 304,339.39) and a sale of all 304,339.39,
    // negative stock refused: the sale passes and the stock is 0.
    void weighedGoodsSoldOut_data() { test::costMethodRows(); }
    void weighedGoodsSoldOut()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const QList<double> weighed{76711.93, 70426.36, 15762.77, 78239.96, 63198.37};
        for (int i = 0; i < weighed.size(); ++i)
            postCostDocument(db, costType, QStringLiteral("CR%1").arg(i + 1), "2026-02-01", i + 1,
                             {costLine(MoveKind::PurchaseReceipt, "W1", "A", weighed[i], Money::of(weighed[i]))}, true);
        postCostDocument(db, costType, "XC1", "2026-02-10", 9,
                         {costLine(MoveKind::SalesDelivery, "W1", "A", 304339.39, Money())}, true);
        QCOMPARE(costOf(db, "XC1", "W1", "出库"), QStringLiteral("304339.39"));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(db.scalar("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = 'W1' AND ItemNo = 'A'").toDouble(), 0.0);
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The range of a stock amount the cost code records, ±100,000,000,000
    // (a double keeps every four-place decimal below it), with whole
    // pieces: W1 receives 2 A for 59,999,999,999.9999 and 2 for
    // 40,000,000,000.0000 and holds 4 worth 99,999,999,999.9999, stored and
    // read back to the last place; 3 go out at 74,999,999,999.9999 and 1
    // stays worth 25,000,000,000.0000. A receipt of 1 more for 0.0002
    // before them, which takes the balance to 100,000,000,000.0001, and the
    // transfer of the last one to W2, which holds 1 worth
    // 75,000,000,000.0001, are refused naming the item and the warehouse,
    // nothing stored.
    void amountsWithinTheRecordedRange_data() { test::costMethodRows(); }
    void amountsWithinTheRecordedRange()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto amount = [&](const char *column, const QString &no, const QString &wh, const QString &type) {
            return Money::of(db.scalar(QStringLiteral("SELECT %1 FROM ItemMoveTable WHERE RelationNo = :n AND WarehouseNo = :w "
                                                      "AND MoveType = :t")
                                           .arg(QLatin1String(column)),
                                       {{"n", no}, {"w", wh}, {"t", type}})
                                 .toDouble())
                .toString(4);
        };
        const auto refused = [&](const QString &no, const QString &date, int serial, const QList<StockLine> &lines,
                                 const QString &wh) {
            const QStringList before = test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"});
            QString message;
            try {
                postCostDocument(db, costType, no, date, serial, lines);
            } catch (const PostingRefused &e) {
                message = e.message();
            }
            QCOMPARE(message, QStringLiteral("编号为[A]的商品在仓库[%1]中的成本金额超出可记录的范围，本单无法审核").arg(wh));
            QCOMPARE(test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable"}), before);
        };
        postCostDocument(db, costType, "CR1", "2026-02-01", 1,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::fromUnits(599'999'999'999'999))});
        postCostDocument(db, costType, "CR2", "2026-02-02", 2,
                         {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::fromUnits(400'000'000'000'000))});
        postCostDocument(db, costType, "CR4", "2026-02-01", 3,
                         {costLine(MoveKind::PurchaseReceipt, "W2", "A", 1, Money::fromUnits(750'000'000'000'001))});
        QCOMPARE(amount("ItemMoveStocksPrice", "CR2", "W1", "入库"), QStringLiteral("99999999999.9999"));
        QCOMPARE(amount("ItemMoveInPrice", "CR1", "W1", "入库"), QStringLiteral("59999999999.9999"));
        refused("CR3", "2026-02-03", 4, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 1, Money::fromUnits(2))}, "W1");
        postCostDocument(db, costType, "XC1", "2026-02-04", 5, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        QCOMPARE(amount("ItemMoveOutPrice", "XC1", "W1", "出库"), QStringLiteral("74999999999.9999"));
        QCOMPARE(amount("ItemMoveStocksPrice", "XC1", "W1", "出库"), QStringLiteral("25000000000.0000"));
        refused("DB1", "2026-02-05", 6,
                {costLine(MoveKind::TransferOut, "W1", "A", 1, Money()), costLine(MoveKind::TransferIn, "W2", "A", 1, Money())},
                "W2");
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // A firm that changes its cost method has the whole ledger priced
    // again by the new method when it saves the option, and every month a
    // later posting prices goes by the method now in force, with no cover,
    // twin or cost the other method wrote left in it: W3 (empty) sends 4 A
    // to W1 (empty) on 03-10 and receives 2 at 10 and 2 at 15 in April. The
    // moving average covers the transfer's pieces twice (20.00 and 30.00,
    // each with its twin at W1), the monthly average once at April's 12.50
    // a piece (50.00 and its twin). Right after the change the covers are
    // the new method's and the ledger is what a recompute of the whole
    // ledger by the new method gives; so it is after a receipt back-dated
    // to April's first day prices April again (March, all at 0, is the same
    // by either method).
    void costMethodChanged_data() { test::costMethodRows(); }
    void costMethodChanged()
    {
        QFETCH(int, costType);
        const int now = 3 - costType;
        const CostCase setup;
        db::Database &db = setup.db;
        db.exec("UPDATE CompanyTable SET CostType = :c", {{"c", costType}});
        postCostDocument(db, costType, "DB1", "2026-03-10", 2,
                {costLine(MoveKind::TransferOut, "W3", "A", 4, Money()), costLine(MoveKind::TransferIn, "W1", "A", 4, Money())});
        postCostDocument(db, costType, "CR1", "2026-04-05", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 2, Money::of(20))});
        postCostDocument(db, costType, "CR2", "2026-04-25", 4, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 2, Money::of(30))});
        const QStringList covers = costType == 1 ? QStringList{"CR1-DB1|20.00|欠库出库【DB1】第1项的成本调整",
                                                               "CR2-DB1|30.00|欠库出库【DB1】第1项的成本调整"}
                                                 : QStringList{"CR2-DB1|50.00|欠库出库【DB1】第1项的成本调整"};
        QCOMPARE(adjustmentsOf(db, "W3", "A"), covers);
        test::TestUser boss(db, "B1", "老板");
        boss.grant("FrmCompany").logIn(QDate(2026, 6, 10));
        firm::writeCompanyOptions(db, db.actingUser(), {{"CostType", now}});
        QCOMPARE(db.scalar("SELECT CostType FROM CompanyTable").toInt(), now);
        const QStringList recovered = now == 1 ? QStringList{"CR1-DB1|20.00|欠库出库【DB1】第1项的成本调整",
                                                             "CR2-DB1|30.00|欠库出库【DB1】第1项的成本调整"}
                                               : QStringList{"CR2-DB1|50.00|欠库出库【DB1】第1项的成本调整"};
        QCOMPARE(adjustmentsOf(db, "W3", "A"), recovered);
        QCOMPARE(brokenRules(db, now), QStringList());
        postCostDocument(db, now, "CR3", "2026-04-01", 5, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 1, Money::of(8))});
        const QStringList broken = brokenRules(db, now);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join('\n')));
        postCostDocument(db, now, "XC1", "2026-05-20", 6, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        QCOMPARE(brokenRules(db, now), QStringList());
    }

private:
    // What the sequences under the moving average reached: those that
    // booked a value left on no stock, and the postings refused for their
    // cost.
    int m_twinsShared = 0;  // sequences that shared a twin's value (twinShared)
    struct Reached {
        int writtenOff = 0, costRefused = 0;
        int smallestHeld = 0;  // sequences with a balance of a few of the smallest quantities, either way
    };

    // Whether step i, refused as beyond the range of a stock amount, is
    // one the rule takes beyond it: the steps that went through before it
    // and then it, posted again with the bound lifted to the range of
    // money, store an amount beyond the range (or it is refused there
    // too: beyond the range of money).
    bool reachesBeyond(int costType, const QList<BStep> &steps, const QList<int> &posted, int i, bool zeroStock)
    {
        const proc::RecordedRangeLifted lifted;
        const CostCase setup;
        for (const int k : posted)
            postStep(setup.db, costType, steps[k], k + 1, zeroStock);
        try {
            postStep(setup.db, costType, steps[i], i + 1, zeroStock);
        } catch (const PostingRefused &e) {
            return rangeRefusal(e.message());
        }
        return !beyondRecorded(setup.db).isEmpty();
    }

    // What a sequence posted under the moving average breaks: a posting
    // refused for anything but its stock, or for its cost where the rule
    // does not refuse it or something was stored; the rule row by row, the
    // full recompute, the cost rows against the ledger's moving average.
    QString movingFailure(const QList<BStep> &steps, bool zeroStock, Reached *reached)
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QStringList refused;
        QList<int> posted;
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList before = ledgerText(db);
            try {
                postStep(db, 1, steps[i], i + 1, zeroStock);
                posted << i;
            } catch (const StockShortage &) {
                // Refused for its stock, as it must be.
            } catch (const PostingRefused &e) {
                // A return or an adjustment that would leave goods on
                // hand worth less than zero is refused, nothing stored
                // (where it names itself, as the ledger shows; else a
                // back-dated document that would leave a later one so);
                // and one the rule takes beyond the range of a stock
                // amount; nothing else is.
                if (rangeRefusal(e.message()) && ledgerText(db) == before &&
                    reachesBeyond(1, steps, posted, i, zeroStock)) {
                    if (reached)
                        ++reached->costRefused;
                } else if (!heldRefusal(db, 1, steps[i], i + 1, e.message()) || ledgerText(db) != before)
                    refused << steps[i].text() + ": " + e.message();
                else if (reached)
                    ++reached->costRefused;
            }
        }
        if (!refused.isEmpty())
            return "refused " + refused.join("; ");
        if (reached && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveNote LIKE '%退回后无库存%' OR MoveNote "
                                 "LIKE '%成本更正%' OR MoveNote LIKE '%即时转出%'")
                               .toInt() > 0)
            ++reached->writtenOff;
        if (reached && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE ItemMoveStocksQuantity <> 0 AND "
                                 "ABS(ItemMoveStocksQuantity) < 0.0000000004")
                               .toInt() > 0)
            ++reached->smallestHeld;
        m_twinsShared += twinShared(db) ? 1 : 0;
        QStringList why = brokenMovingRules(db) + beyondRecorded(db);
        try {
            why += differsFromFullRecompute(db, 1);
        } catch (const std::exception &e) {
            if (db.inTransaction())
                db.rollback();
            why << QStringLiteral("the full recompute refused: ") + QString::fromUtf8(e.what());
        }
        // The cost rows follow the ledger's moving average.
        QSqlQuery c = db.exec("SELECT WarehouseNo, ItemNo, AreaUnitPrice FROM StockinUnitPriceTable");
        QList<std::tuple<QString, QString, double>> rows;
        while (c.next())
            rows.append({c.value(0).toString(), c.value(1).toString(), c.value(2).toDouble()});
        c.finish();
        for (const auto &[wh, item, area] : rows) {
            const auto a = proc::GetAverPrice(db, wh, item);
            const double want = a ? a->AreaPrice : 0.0;
            if (std::fabs(area - want) > 1e-6 * std::max(1.0, std::fabs(want)))
                why << QStringLiteral("%1/%2 cost row %3, the ledger's %4").arg(wh, item).arg(area).arg(want);
        }
        return why.join("; ");
    }

    // What a sequence posted under the monthly average breaks: a posting
    // refused but where a return or an adjustment would leave goods on hand
    // worth less than zero, with nothing stored; every month of every pair
    // against brokenMonthlyRules, the ledger against a full recompute, and
    // where `reference` (quantities of two places at the most), against the
    // independent monthly recompute.
    QString monthlyFailure(const QList<BStep> &steps, bool reference, int *writtenOff, int *costRefused)
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QStringList refused;
        QList<int> posted;
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList before = ledgerText(db);
            try {
                postStep(db, 2, steps[i], i + 1, false);
                posted << i;
            } catch (const PostingRefused &e) {
                if (rangeRefusal(e.message()) && ledgerText(db) == before && reachesBeyond(2, steps, posted, i, false)) {
                    if (costRefused)
                        ++*costRefused;
                } else if (!heldRefusal(db, 2, steps[i], i + 1, e.message()) || ledgerText(db) != before)
                    refused << steps[i].text() + ": " + e.message();
                else if (costRefused)
                    ++*costRefused;
            }
        }
        if (!refused.isEmpty())
            return "refused " + refused.join("; ");
        if (writtenOff && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE MoveNote LIKE '%退回后无库存%' OR MoveNote "
                                    "LIKE '%成本更正%' OR MoveNote LIKE '%即时转出%'")
                                  .toInt() > 0)
            ++*writtenOff;
        m_twinsShared += twinShared(db) ? 1 : 0;
        QStringList why = brokenMonthlyRules(db) + beyondRecorded(db);
        why += differsFromFullRecompute(db, 2);
        // The independent recompute knows no goods sent back to a supplier
        // beyond the stock, nor a value a return leaves on no stock.
        if (reference && db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE (MoveCase = '采购退货' AND "
                                   "ItemMoveStocksQuantity < 0) OR MoveNote LIKE '%退回后无库存%' OR MoveNote LIKE "
                                   "'%成本更正%' OR MoveNote LIKE '%即时转出%'")
                                 .toInt() == 0) {
            test::monthref::Settings settings;
            const QVariant places = db.scalar("SELECT UnitPrice FROM CompanyTable LIMIT 1");
            settings.unitPlaces = places.isNull() ? 2 : places.toInt();  // the firm's unit-price places
            why += test::monthref::check(db, settings);
        }
        return why.join("; ");
    }

    // Generated sequences from seed `first` on, negative stock refused in
    // every other one where `refuseToo`: the first failure, cut down to its
    // fewest documents, with its seed (empty when none fails).
    QString movingSequences(quint32 first, int count, Mix mix, bool refuseToo, Reached &reached)
    {
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            const bool zeroStock = refuseToo && i % 2 == 1;
            QList<BStep> steps = boundsSteps(seed, mix);
            QString why = movingFailure(steps, zeroStock, &reached);
            if (why.isEmpty())
                continue;
            test::dropWhileFailing(steps, why, [&](const QList<BStep> &fewer) { return movingFailure(fewer, zeroStock, nullptr); });
            return QStringLiteral("seed %1%2: %3 after %4")
                .arg(seed)
                .arg(zeroStock ? QStringLiteral(", negative stock refused") : QString())
                .arg(why, test::stepsText(steps));
        }
        return {};
    }

private slots:
    // Seeded sequences under the moving average, negative stock allowed
    // and (every other sequence) refused: a document that would leave a
    // stock below 0 is refused as a clerk sees it, and back-dated issues
    // still run the ledger below 0 in the past.
    void generatedMovingSequences()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 24;
        Reached reached;
        const QString failed = movingSequences(4001u, count, Mix::Adjustments, true, reached);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo() << count << "sequences," << reached.writtenOff << "booked a value left on no stock," << reached.costRefused
                << "postings refused for their cost";
        // The sequences reach the cases: values left on no stock booked.
        QVERIFY2(reached.writtenOff >= count / 4,
                 qPrintable(QStringLiteral("%1 of %2 sequences booked a value left on no stock, %3 postings refused for their cost")
                                .arg(reached.writtenOff)
                                .arg(count)
                                .arg(reached.costRefused)));
    }

    // Seeded sequences that run one warehouse's stock below zero by
    // deliveries and by goods sent back to the supplier at unit costs of
    // their own, with sales returns among them, before goods arrive: each
    // adjustment stands against the document whose pieces it covers and is
    // what covered them less what those pieces went at (the rule's
    // statement in brokenMovingRules), the ledger equals the full
    // recompute. Goods sent back that would leave stock on hand worth less
    // than zero are refused, nothing stored. KELVO_BOUNDS_SEQUENCES sets
    // the number.
    void generatedOwingSequences()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 16;
        Reached reached;
        const QString failed = movingSequences(9001u, count, Mix::Owing, false, reached);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo() << count << "sequences," << reached.costRefused << "postings refused for their cost";
    }

    // Each row that owes carries what its own pieces went at, under both
    // methods. W1 (2 A in at 10 and out in February) delivers 3 beyond its
    // stock in March at the last unit cost 10 (30.00) and sends 2 back to
    // the supplier in April at 15 (30.00). In May 5 at 12 cover both: the
    // delivery takes 3 × 12 - 30 = +6.00, the goods sent back 2 × 12 - 30
    // = -6.00 (pooled they would cancel out to nothing). Or May's 4 at 12
    // cover the delivery (+6.00) and 1 of the goods sent back (12 - 15 =
    // -3.00), and June's 3 at 11 the last (11 - 15 = -4.00).
    void eachOwingRowItsOwnValue_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<OwedReceipts>("receipts");
        QTest::addColumn<QStringList>("adjustments");
        QTest::addColumn<QString>("end");
        const QStringList all{"CR2-CT1|-6.00|欠库出库【CT1】第1项的成本调整", "CR2-XC2|6.00|欠库出库【XC2】第1项的成本调整"};
        const QStringList partly{"CR2-CT1|-3.00|欠库出库【CT1】第1项的成本调整", "CR2-XC2|6.00|欠库出库【XC2】第1项的成本调整",
                                 "CR3-CT1|-4.00|欠库出库【CT1】第1项的成本调整"};
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, one receipt covers all", method) << costType << OwedReceipts{{5, 60}} << all << "0|0.00";
            QTest::addRow("%s, the second receipt partly", method)
                << costType << OwedReceipts{{4, 48}, {3, 33}} << partly << "2|22.00";
        }
    }
    void eachOwingRowItsOwnValue()
    {
        QFETCH(int, costType);
        QFETCH(OwedReceipts, receipts);
        QFETCH(QStringList, adjustments);
        QFETCH(QString, end);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::of(20))});
        postCostDocument(db, costType, "XC1", "2026-02-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        postCostDocument(db, costType, "XC2", "2026-03-03", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        postCostDocument(db, costType, "CT1", "2026-04-04", 4, {costLine(MoveKind::PurchaseReturn, "W1", "A", 2, Money::of(30))});
        for (int i = 0; i < receipts.size(); ++i)
            postCostDocument(db, costType, QStringLiteral("CR%1").arg(i + 2), QStringLiteral("2026-%1-05").arg(5 + i, 2, 10, QLatin1Char('0')),
                             5 + i, {costLine(MoveKind::PurchaseReceipt, "W1", "A", receipts[i].first, Money::of(receipts[i].second))});
        QCOMPARE(costOf(db, "XC2", "W1", "出库"), QStringLiteral("30.00"));
        QCOMPARE(endOf(db, "W1", "A"), end);
        QCOMPARE(adjustmentsOf(db, "W1", "A"), adjustments);
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // The same where the goods sent back and a later delivery stand in
    // one month that no goods come into (under the monthly average priced
    // apart, at the last known unit cost 10): W1 delivers 3 in March
    // (30.00), sends 2 back at 15 (30.00) and delivers 1 more (10.00);
    // April's 6 at 12 cover all: +6.00, -6.00 and +2.00.
    void owingRowsOfAMonthPricedApart_data() { test::costMethodRows(); }
    void owingRowsOfAMonthPricedApart()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "CR1", "2026-02-01", 1, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 2, Money::of(20))});
        postCostDocument(db, costType, "XC1", "2026-02-02", 2, {costLine(MoveKind::SalesDelivery, "W1", "A", 2, Money())});
        postCostDocument(db, costType, "XC2", "2026-03-03", 3, {costLine(MoveKind::SalesDelivery, "W1", "A", 3, Money())});
        postCostDocument(db, costType, "CT1", "2026-03-04", 4, {costLine(MoveKind::PurchaseReturn, "W1", "A", 2, Money::of(30))});
        postCostDocument(db, costType, "XC3", "2026-03-20", 5, {costLine(MoveKind::SalesDelivery, "W1", "A", 1, Money())});
        postCostDocument(db, costType, "CR2", "2026-04-05", 6, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 6, Money::of(72))});
        QCOMPARE(costOf(db, "XC3", "W1", "出库"), QStringLiteral("10.00"));
        QCOMPARE(adjustmentsOf(db, "W1", "A"),
                 (QStringList{"CR2-CT1|-6.00|欠库出库【CT1】第1项的成本调整", "CR2-XC2|6.00|欠库出库【XC2】第1项的成本调整",
                              "CR2-XC3|2.00|欠库出库【XC3】第1项的成本调整"}));
        QCOMPARE(endOf(db, "W1", "A"), QStringLiteral("0|0.00"));
        QCOMPARE(brokenRules(db, costType), QStringList());
    }

    // Seeded sequences under the monthly average (the same documents:
    // returns to suppliers at refunds other than the cost, cost
    // adjustments of both signs on stock, on none and below zero,
    // transfers and parts out of empty warehouses, back-dated), negative
    // stock allowed: every month of every pair against brokenMonthlyRules
    // and the ledger against a full recompute. A posting may be refused
    // only where a return or an adjustment would leave goods on hand
    // worth less than zero, with nothing stored.
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences.
    void generatedMonthlySequences()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 24;
        int writtenOff = 0, costRefused = 0;
        const auto failure = [&](const QList<BStep> &steps) { return monthlyFailure(steps, false, &writtenOff, &costRefused); };
        for (int i = 0; i < count; ++i) {
            const quint32 seed = 5001u + quint32(i);
            QList<BStep> steps = boundsSteps(seed);
            QString why = failure(steps);
            if (why.isEmpty())
                continue;
            test::dropWhileFailing(steps, why, failure);
            QFAIL(qPrintable(QStringLiteral("seed %1: %2 after %3").arg(seed).arg(why, test::stepsText(steps))));
        }
        qInfo() << count << "sequences," << writtenOff << "booked a value left on no stock," << costRefused
                << "postings refused for their cost";
        QVERIFY2(writtenOff >= count / 8, qPrintable(QStringLiteral("%1 of %2 sequences booked a value left on no stock, "
                                                                    "%3 postings refused for their cost")
                                                          .arg(writtenOff).arg(count).arg(costRefused)));
    }

    // Quantities of up to ten decimals down to the smallest (tinySteps),
    // at ten places and at the shipped two: stocks that end at a few of the
    // smallest quantities or below zero by them, receipts, returns and
    // issues of them. A quantity is nothing only at nothing to its last
    // decimal: the smallest is goods everywhere. Under the moving average
    // (negative stock allowed and, every other sequence, refused) and the
    // monthly average, each sequence against the rule row by row
    // (brokenMovingRules, brokenMonthlyRules), the full recompute and the
    // cost rows; at two places the monthly average against the independent
    // recompute too (it reads quantities in hundredths).
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences.
    void generatedTinyQuantities_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("ten places") << 10;
        QTest::newRow("two places, as shipped") << 2;
    }
    void generatedTinyQuantities()
    {
        QFETCH(int, places);
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 12;
        // KELVO_BOUNDS_FIRST sets the first seed (to run one seed again).
        const quint32 first = qEnvironmentVariableIsSet("KELVO_BOUNDS_FIRST") ? quint32(qEnvironmentVariableIntValue("KELVO_BOUNDS_FIRST"))
                              : places == 10                                  ? 12001u
                                                                              : 14001u;
        Reached reached;
        // KELVO_BOUNDS_KEEP_GOING=1: every failing seed is listed, cut down.
        const bool keepGoing = qEnvironmentVariableIntValue("KELVO_BOUNDS_KEEP_GOING") != 0;
        QStringList failures;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            const bool zeroStock = i % 2 == 1;
            for (const int costType : {1, 2}) {
                const auto failure = [&](const QList<BStep> &steps) {
                    return costType == 1 ? movingFailure(steps, zeroStock, nullptr)
                                         : monthlyFailure(steps, places == 2, nullptr, nullptr);
                };
                QList<BStep> steps = tinySteps(seed, places);
                QString why = costType == 1 ? movingFailure(steps, zeroStock, &reached) : failure(steps);
                if (why.isEmpty())
                    continue;
                test::dropWhileFailing(steps, why, failure);
                const QString f = QStringLiteral("seed %1, %2%3: %4 after %5")
                                     .arg(seed)
                                     .arg(costType == 1 ? "moving average" : "monthly average")
                                     .arg(costType == 1 && zeroStock ? ", negative stock refused" : "")
                                     .arg(why, test::stepsText(steps));
                if (!keepGoing)
                    QFAIL(qPrintable(f));
                qInfo().noquote() << f;
                failures << f;
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 sequences failed").arg(failures.size())));
        qInfo() << count << "sequences," << reached.smallestHeld << "held a few of the smallest quantities (at ten places),"
                << reached.writtenOff << "booked a value left on no stock";
        if (places == 10)
            QVERIFY2(reached.smallestHeld >= count / 3, qPrintable(QStringLiteral("%1 of %2 sequences held a few of the smallest quantities")
                                                                       .arg(reached.smallestHeld).arg(count)));
    }

    // Sequences the generators found, as they printed them, each under
    // the method and with the checks of its generator (the monthly
    // average's at two places against the independent recompute too).
    void knownTinySequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("reference");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("ten places, monthly: the smallest transfer into a warehouse that issued beyond its stock (seed 12054)")
            << 2 << false
            << QStringList{"d32 W3 A -3", "d36 W2->W3 A 1e-10", "d38 W2 A +4 for 932.00"};
        QTest::newRow("ten places, monthly: the smallest pieces bought dear, a transfer of fewer of them (seed 12133)")
            << 2 << false
            << QStringList{"d2 W1 A +3e-10 for 0.02", "d7 W2 A -3", "d7 W1->W2 A 2e-10"};
        QTest::newRow("ten places, monthly: the smallest transfer, its pieces covered by the sender months later (seed 12626)")
            << 2 << false
            << QStringList{"d82 W1 A +5.0000000003 for 850.00", "d84 W2 A -3", "d6 W1->W2 A 2e-10"};
        QTest::newRow("ten places, monthly: the smallest transfer into a warehouse priced apart (seed 12652)")
            << 2 << false
            << QStringList{"d2 W2->W3 A 5", "d7 W1 A +4.0000000003 for 212.00", "d7 W2 A sent back -2e-10 for 0.02", "d26 W1->W2 A 1e-10"};
        QTest::newRow("ten places, monthly: the smallest pieces come back before anything entered (seed 12401)")
            << 2 << false
            << QStringList{"d8 W1 A returned +3e-10", "d25 W1 A -5.0000000003", "d33 W1 A +2 for 340.00"};
        QTest::newRow("ten places, monthly: the smallest pieces left after goods sent back (seed 12430)")
            << 2 << false
            << QStringList{"d3 W1 A +4.0000000002 for 1152.00", "d5 W1 A sent back -4 for 616.00", "d12 W1 A x2 into P"};
        QTest::newRow("ten places, moving: a cover leaves the smallest quantity on hand (seed 12219)")
            << 1 << false
            << QStringList{"d8 W1 A x3.0000000001 into P", "d14 W1 A +2.0000000002 for 462.00", "d17 W1 A +1 for 209.00", "d23 W1 A -2.0000000002"};
        QTest::newRow("ten places, moving: a cover by the smallest transfer leaves the smallest quantity (seed 12207)")
            << 1 << false
            << QStringList{"d9 W1 A +3e-10 for 0.01", "d23 W3 A -5.0000000002", "d13 W3 A -2e-10", "d5 W2->W3 A 1e-10", "d20 W1->W3 A 2e-10"};
        QTest::newRow("ten places, moving: the smallest pieces left after goods sent back (seed 13165)")
            << 1 << false
            << QStringList{"d4 W1 A +2.0000000002 for 252.00", "d5 W1 A -2.0000000004", "d6 W1 A returned +3", "d9 W1 A sent back -2.9999999997 for 249.00", "d11 W1 A -3.0000000003"};
        // Sales come back before anything entered and the firm sets what
        // they are worth before the first goods: they stay at 0, also
        // where the goods are posted first and the adjustment back-dated.
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s: a cost adjustment before the first goods after a return (seed 12642)", method)
                << costType << false << QStringList{"d3 W1 A returned +4", "d6 W1 A adjusted by 23.02", "d7 W1 A +1 for 233.00"};
            QTest::addRow("%s: the same, the adjustment back-dated", method)
                << costType << false << QStringList{"d3 W1 A returned +4", "d7 W1 A +1 for 233.00", "d6 W1 A adjusted by 23.02"};
        }
        // A negative adjustment dated between them: the goods are worth 0
        // and it is refused.
        QTest::newRow("moving: a negative cost adjustment back-dated before the first goods after a return (seed 12094)")
            << 1 << false << QStringList{"d67 W1 A +2e-10 for 0.01", "d31 W1 A returned +4.0000000003", "d63 W1 A adjusted by -17.71"};
        QTest::newRow("monthly: the same in the month of the return")
            << 2 << false << QStringList{"d67 W1 A +4.0000000001 for 1220.00", "d9 W1 A returned +2", "d17 W1 A adjusted by -16.47"};
        QTest::newRow("monthly: the same after a transfer beyond the stock (seed 13088)")
            << 2 << false << QStringList{"d67 W1 A +4.0000000001 for 1220.00", "d4 W1->W2 A 1.0000000001", "d9 W1 A returned +2", "d17 W1 A adjusted by -16.47"};
        QTest::newRow("monthly: the same a month after the return")
            << 2 << false << QStringList{"d67 W1 A +4.0000000001 for 1220.00", "d9 W1 A returned +2", "d40 W1 A adjusted by -16.47"};
        // A month priced apart (goods sent back beyond what came in) keeps
        // what goods sent back to the supplier brought in their balance:
        // the transfer owes its pieces at what it went at, so April's cover
        // books 273 - 24 against it and its goods' twin is +249.00.
        QTest::newRow("ten places, monthly: goods sent back below zero in a month priced apart, a transfer's pieces covered later (seed 12235)")
            << 2 << false
            << QStringList{"d9 W1->W2 A 4", "d11 W1 A sent back -4 for 1588.00", "d22 W2->W1 A 2e-10", "d23 W1 A +2 for 48.00",
                           "d48 W1 A +1 for 273.00"};
        // Sent back in a month it turns priced apart: the goods that came
        // back while nothing was known go at 0, the adjustment set them
        // worth 8.92, and 2e-10 left worth -9.08 is refused.
        QTest::newRow("ten places, monthly: goods sent back turn the month priced apart after goods came back (seed 12479)")
            << 2 << false
            << QStringList{"d6 W1 A returned +2", "d11 W1 A adjusted by 8.92", "d13 W1 A +1e-10 for 0.00",
                           "d18 W1 A sent back -1.9999999999 for 18.00"};
        QTest::newRow("two places: a hundredth of a piece sent on from a warehouse that sent goods back (seed 14072)")
            << 2 << true
            << QStringList{"d4 W1 A sent back -1 for 163.00", "d16 W1->W2 A 0.01", "d19 W2 A -3.01", "d31 W1 A +5.02 for 1219.86"};
        QTest::newRow("two places: a hundredth of a piece sent on, the receiver issued beyond its stock (seed 14120)")
            << 2 << true
            << QStringList{"d2 W1->W3 A 0.01", "d9 W3 A -2", "d24 W1 A +0.01 for 3.21", "d30 W1 A +4 for 140.00"};
        QTest::newRow("two places: goods sent on and back to the supplier, the receiver knows no cost of its own (seed 14386)")
            << 2 << true
            << QStringList{"d6 W1->W3 A 1.02", "d9 W3 A sent back -1.02 for 28.56", "d28 W3 A -0.02", "d16 W1 A +2.02 for 614.08"};
        // A warehouse priced apart that knows no cost of its own takes the
        // cost of the goods it receives from the system, also where it
        // sends goods on: what it sends enters its receiver's average.
        QTest::newRow("ten places, monthly: goods back, sent on, then goods from the system (seed 13447)")
            << 2 << false
            << QStringList{"d31 W1 A +1 for 388.00", "d5 W2 A sent back -5 for 1995.00", "d10 W2->W3 A 3", "d21 W1->W2 A 3.0000000003"};
        QTest::newRow("two places: goods back, a hundredth sent on, then goods from the system (seed 15455)")
            << 2 << true
            << QStringList{"d6 W1 A +3 for 918.00", "d9 W2->W3 A 0.01", "d14 W2 A sent back -5.02 for 386.54", "d26 W1->W2 A 1.01"};
        QTest::newRow("two places: goods back, goods from the system sent back to it (seed 15826)")
            << 2 << true
            << QStringList{"d1 W1 A +4 for 236.00", "d3 W3 A sent back -1 for 384.00", "d15 W1->W3 A 1", "d18 W3->W1 A 1"};
        QTest::newRow("two places: the goods go round, the sender's average taken in the same solve (seed 14631)")
            << 2 << true
            << QStringList{"d4 W2->W1 A 2", "d21 W2 A +3.02 for 468.10", "d23 W1->W2 A 5", "d26 W1 A sent back -2.03 for 558.25"};
        // Goods go round W3 -> W1 -> W3: with the goods sent back in place
        // W1's average is W3's, 5.02 a = 5 a + 711.54 - 1168.00, and the
        // 5 pieces W3 sent come back in at that (a = -22,823.00): the
        // return is refused, judged with what the transfer brings once it
        // stands (before it, 5 at 177.00).
        QTest::newRow("two places: goods sent back from a warehouse whose goods went round (seed 14829)")
            << 2 << true
            << QStringList{"d1 W3->W1 A 5", "d16 W1 A +4.02 for 711.54", "d18 W1->W3 A 3", "d21 W1 A sent back -4 for 1168.00"};
        // The same round with no goods of their own (W1's only goods from
        // outside go back): both keep their last known unit cost, 0, and
        // the goods sent back at 1,548.00 leave 0.03 on hand worth less
        // than zero: refused (solved, both would go at 387.00).
        QTest::newRow("two places: goods sent back from a round with no goods of its own (seed 14488)")
            << 2 << true << QStringList{"d1 W3->W1 A 4.03", "d27 W1->W3 A 0.03", "d6 W1 A sent back -4 for 1548.00"};
        // Values beyond what the database keeps exactly at four places (a
        // few of the smallest pieces left after goods sent back hold what
        // whole pieces were worth): refused, nothing stored, where the rule
        // reaches beyond the range of a stock amount; else stored exactly.
        QTest::newRow("ten places, monthly: a month beyond the range of a stock amount after goods sent back (seed 12430)")
            << 2 << false
            << QStringList{"d3 W1 A +4.0000000002 for 1152.00", "d5 W1 A sent back -4 for 616.00", "d6 W1->W2 A 3e-10",
                           "d12 W1 A x2 into P", "d17 W1 A -3", "d21 W1 A adjusted by -2.15"};
        QTest::newRow("ten places, monthly: issues and goods sent back beyond the stock, then goods that cover most of them (seed 12963)")
            << 2 << false
            << QStringList{"d3 W1 A -3.0000000001", "d23 W1 A sent back -4 for 200.00", "d81 W1 A +2 for 400.00",
                           "d28 W1 A +4.0000000003 for 1572.00"};
        QTest::newRow("ten places, monthly: the smallest pieces back and bought after goods sent back (seed 12967)")
            << 2 << false
            << QStringList{"d58 W1->W2 A 5", "d11 W1 A -5", "d18 W1 A returned +3", "d22 W1 A -4", "d84 W1 A +2 for 280.00",
                           "d32 W1 A sent back -3 for 555.00", "d37 W1 A +3 for 840.00", "d50 W1 A returned +1e-10",
                           "d53 W1 A +1e-10 for 0.01"};
        QTest::newRow("ten places, monthly: the smallest pieces bought after a transfer and goods sent back (seed 13594)")
            << 2 << false
            << QStringList{"d41 W1 A -1e-10", "d6 W1->W2 A 3.0000000002", "d12 W1 A sent back -2 for 352.00",
                           "d15 W1 A +3e-10 for 0.03", "d17 W1 A +2.0000000001 for 584.00"};
        QTest::newRow("ten places, moving: a sale back after goods sent back and an adjustment (seed 13545)")
            << 1 << false
            << QStringList{"d5 W1 A +5 for 1695.00", "d4 W1 A +1.0000000002 for 177.00", "d8 W1 A returned +2",
                           "d14 W1 A sent back -8.0000000001 for 80.00", "d26 W1 A adjusted by 23.81", "d35 W1 A -2.0000000003",
                           "d39 W1 A returned +1"};
        QTest::newRow("ten places, monthly: goods sent back out of the smallest pieces' worth (seed 12691)")
            << 2 << false << QStringList{"d7 W1->W2 A 2.0000000003", "d25 W1 A +2e-10 for 0.03", "d27 W2 A sent back -2 for 202.00"};
        QTest::newRow("ten places, monthly: goods sent back after goods went round (seed 12903)")
            << 2 << false
            << QStringList{"d2 W1 A returned +2", "d34 W1->W3 A 2", "d9 W3->W1 A 2.0000000002", "d15 W1 A +2.0000000003 for 338.00",
                           "d18 W1 A +2.0000000002 for 570.00", "d21 W1 A sent back -6.0000000005 for 204.00"};
        QTest::newRow("ten places, monthly: goods sent back after the smallest pieces' worth went on (seed 13747)")
            << 2 << false
            << QStringList{"d8 W1 A +2e-10 for 0.01", "d13 W1->W2 A 4", "d23 W2 A +4.0000000001 for 1176.00", "d27 W1->W2 A 5",
                           "d28 W2 A sent back -12.9999999999 for 3757.00"};
        QTest::newRow("two places: the goods go round, nearly all of them back to their sender (seed 14714)")
            << 2 << true
            << QStringList{"d5 W1->W3 A 4", "d8 W3->W1 A 2.02", "d14 W3 A +0.02 for 6.78", "d16 W1 A sent back -4 for 1584.00"};
        // A warehouse priced apart that comes to know its cost by goods
        // that came back: the one it sent goods to takes that cost.
        QTest::newRow("two places: goods sent on by a warehouse whose cost comes from goods that came back (seed 15503)")
            << 2 << true
            << QStringList{"d20 W2 A -1", "d21 W1->W2 A 5.01", "d27 W2 A sent back -5.01 for 1097.19", "d17 W1 A sent back -3.02 for 501.32",
                           "d28 W1 A returned +2", "d67 W1 A +1.02 for 377.40"};
        // The receipt's two lines (1 at 38.4071, 6 for 230.4429) cover the
        // issue's 2 pieces owed at 76.8142: the second covers the last
        // piece owed (38.4071) with its sixth, 38.40715, rounded half away
        // from zero to 38.4072: an adjustment of +0.0001 against the issue.
        QTest::newRow("moving: a cover's share at half a ten-thousandth above what its piece went at (owing seed 9532)")
            << 1 << false << QStringList{"d15 W1 A -5", "d7 W1 A returned +3", "d22 W1 A +7 for 268.85"};
        // A twin whose goods went on only back to the pair its value came
        // from, where they covered what that pair owed, goes back with
        // them as a term of its balance below zero. W1 receives 4 for
        // 1384.00 (346 a piece), its unpriced assembly takes
        // 4.0000000001, it sends 2 to W3 at 346 (692.00) and goes to
        // -2.0000000001; its receipt of 1 for 361.00 covers the
        // assembly's 0.0000000001 and 0.9999999999 of the transfer's
        // pieces: 15.00 against the transfer, a twin of 15.00 at W3 (2
        // worth 707.00); a line of 0.0000000002 at 0 leaves
        // W1's unit cost 0, so its delivery of 3.0000000003 goes at 0 (W1
        // -4.0000000002 worth -346.00). W3 sends its 2 back for 707.00,
        // 353.50 a piece: they cover the transfer's last piece (346): 7.50
        // against it, whose twin comes to W3, which holds nothing; and
        // 1.0000000001 of the delivery's (0): 353.50 against the delivery.
        // The twin's goods went back to W1 and covered what W1 owed: the
        // 7.50 follows them into W1's balance, which ends at
        // -2.0000000001 worth 7.50 (the delivery's pieces still owed at
        // -7.50, which a cover books against the delivery):
        // 1384.00 + 361.00 = 1384.00 (the parts) + 353.50 (the delivery)
        // + 7.50. It had been booked at once against the twin itself at
        // W3 (W1 worth 0.00 at the end): 7.50 that left the stock for no
        // goods.
        QTest::newRow("ten places, moving: a twin whose goods went back to where its value came from (seed 12655)")
            << 1 << false
            << QStringList{"d7 W1 A +4 for 1384.00", "d12 W1 A x4.0000000001 into P", "d18 W1->W3 A 2",
                           "d24 W1 A +1.0000000002 for 361.00", "d31 W1 A -3.0000000003", "d34 W3->W1 A 2"};
        // A twin that comes where its goods no longer are is booked at
        // once against the rows that took them and enters nothing: W1's
        // April holds nothing, so its issue beyond the stock goes at its
        // last known unit cost, 0 (the goods it had came from an empty W3),
        // not at the 23.61 that covered W3's pieces. Both methods.
        for (const int costType : {1, 2})
            QTest::addRow("%s: an issue beyond the stock after a twin on no stock", costType == 1 ? "moving" : "monthly")
                << costType << false
                << QStringList{"d12 W3->W1 A 7", "d15 W1->W2 A 5", "d19 W1 A -2", "d35 W3 A +8 for 188.88", "d59 W1 A -3"};
        // The same with the twin coming below zero: W1 issues 6 it does
        // not hold and 3 more in April, before W3's cover of the 2 it sent
        // comes; they go at 0 (generated monthly sequence, seed 5821).
        QTest::newRow("monthly: an issue beyond the stock before a twin that comes below zero (seed 5821)")
            << 2 << false << QStringList{"d7 W1 A -6", "d18 W3->W1 A 2", "d45 W1 A -3", "d56 W3 A +3 for 78.62"};
        // W1 (empty) sends 2 A to W2 in March, W2 sends 7 back in April
        // (beyond its 2), which cover W1's 2: the cover's twin at W2, below
        // zero, follows its goods, which went back to W1, where its value
        // came from. Under the moving average it is booked against the
        // twin itself; under the monthly average it goes back with them, a
        // term of W1's own average (twinBackToItsOwnCover works it).
        for (const int costType : {1, 2})
            QTest::addRow("%s: a twin whose goods went back to where its value came from (solve seed 11142)",
                          costType == 1 ? "moving" : "monthly")
                << costType << false
                << QStringList{"d29 W1->W2 A 2", "d33 W2->W1 A 7", "d37 W1->W2 A 8", "d42 W2 A +3 for 81.88", "d48 W1->W2 A 1"};
    }
    void knownTinySequences()
    {
        QFETCH(int, costType);
        QFETCH(bool, reference);
        QFETCH(QStringList, steps);
        QList<BStep> parsed;
        for (const QString &text : std::as_const(steps))
            parsed << stepOf(text);
        QCOMPARE(test::stepsText(parsed), steps.join(", "));
        QCOMPARE(costType == 1 ? movingFailure(parsed, false, nullptr) : monthlyFailure(parsed, reference, nullptr, nullptr),
                 QString());
    }

    // The monthly case above by hand. March: W1 (empty) sends 2 A to W2
    // at 0. April: W2 sends 7 back (W2 -5, W1 5), W1 sends 8 (W1 -3, W2
    // 3), W2 buys 3 for 81.88, W1 sends 1 more (W1 -4, W2 7). W1's 2
    // owed are covered at its average a1 (+2 a1 against the March
    // transfer); the twin at W2 goes back to W1 with the 7 and enters
    // there: a1 = (7 a2 + 2 a1) / 7, a2 = (9 a1 + 81.88) / 14, so a2 =
    // 58.4857142857, a1 = 81.88: the 7 go at 409.40, the 8 at 655.04, the
    // cover 163.76; W2 ends with 7 worth 409.40, W1 at -4 worth -327.52,
    // together the 81.88 that entered. (Booked against the twin itself,
    // as before, a1 = a2 = 16.376: W2 ended worth 114.632, W1 -65.504,
    // and the 32.752 of the twin were lost.)
    void twinBackToItsOwnCover()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        const proc::ConservationChecked checked;
        int serial = 0;
        for (const char *text : {"d29 W1->W2 A 2", "d33 W2->W1 A 7", "d37 W1->W2 A 8", "d42 W2 A +3 for 81.88", "d48 W1->W2 A 1"})
            postStep(db, 2, stepOf(QString::fromLatin1(text)), ++serial, false);
        QCOMPARE(costOf(db, "G0002", "W2", "出库"), QString("409.40"));
        QCOMPARE(costOf(db, "G0003", "W1", "出库"), QString("655.04"));
        QCOMPARE(costOf(db, "G0005", "W1", "出库"), QString("81.88"));
        const auto held = [&db](const char *wh) {
            return Money::of(db.scalar("SELECT SUM(ItemMoveInPrice) - SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE "
                                       "WarehouseNo = :w AND ItemNo = 'A'",
                                       {{"w", QString::fromLatin1(wh)}})
                                 .toDouble())
                .toString(2);
        };
        QCOMPARE(held("W2"), QString("409.40"));
        QCOMPARE(held("W1"), QString("-327.52"));
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
    }

    // A warehouse priced apart that knows no cost of its own takes the
    // average of the warehouse of the system that sent it goods, and what
    // it sends back round enters that warehouse at the same average: one
    // unknown, solved at once. W1 sends W3 4 A it never had, W3 sends 2.02
    // back and buys 0.02 at 6.78, W1 sends 4 back to its supplier (W1 is
    // priced apart: it takes in less than nothing in March). All W3 holds
    // but the 0.02 came back round, so its average is 6.78 / 0.02 = 339:
    // the 4 go out and come in at 1356.00, the 2.02 at 684.78. Taken pass
    // by pass, the cost came 0.5 % nearer each time and never settled.
    void goodsRoundTheSystemAtItsExactAverage()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QCOMPARE(refusalOf(db, {"d5 W1->W3 A 4", "d8 W3->W1 A 2.02", "d14 W3 A +0.02 for 6.78",
                                "d16 W1 A sent back -4 for 1584.00"}),
                 QString());
        QCOMPARE(costOf(db, "G0001", "W1", "出库"), QString("1356.00"));
        QCOMPARE(costOf(db, "G0001", "W3", "入库"), QString("1356.00"));
        QCOMPARE(costOf(db, "G0002", "W3", "出库"), QString("684.78"));
        QCOMPARE(costOf(db, "G0002", "W1", "入库"), QString("684.78"));
        QCOMPARE(brokenMonthlyRules(db), QStringList());
    }

    // The warehouses priced apart that take a cost from the system or from
    // one that came to know its cost by goods that came back, against the
    // independent recompute in full: the generators leave out of that
    // comparison every sequence that sends goods back to a supplier beyond
    // the stock, as each of these must to price a warehouse apart that
    // receives from the system. The number of warehouses the recompute
    // tied to the system (and of those that sent goods on) shows it reached
    // the rule.
    void takenCostsEqualTheReference_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("tied");
        QTest::addColumn<int>("sending");
        QTest::newRow("goods from the system sent back to it (seed 15826)")
            << QStringList{"d1 W1 A +4 for 236.00", "d3 W3 A sent back -1 for 384.00", "d15 W1->W3 A 1", "d18 W3->W1 A 1"} << 1 << 1;
        QTest::newRow("the goods go round, the sender's goods too (seed 14631)")
            << QStringList{"d4 W2->W1 A 2", "d21 W2 A +3.02 for 468.10", "d23 W1->W2 A 5", "d26 W1 A sent back -2.03 for 558.25"}
            << 1 << 1;
        QTest::newRow("nearly all the goods back to their sender (seed 14714)")
            << QStringList{"d5 W1->W3 A 4", "d8 W3->W1 A 2.02", "d14 W3 A +0.02 for 6.78", "d16 W1 A sent back -4 for 1584.00"}
            << 1 << 1;
        QTest::newRow("goods sent on, the sender's cost from goods that came back (seed 15503)")
            << QStringList{"d20 W2 A -1", "d21 W1->W2 A 5.01", "d27 W2 A sent back -5.01 for 1097.19", "d17 W1 A sent back -3.02 for 501.32",
                           "d28 W1 A returned +2", "d67 W1 A +1.02 for 377.40"}
            << 0 << 0;
    }
    void takenCostsEqualTheReference()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, tied);
        QFETCH(int, sending);
        const CostCase setup;
        db::Database &db = setup.db;
        QCOMPARE(refusalOf(db, steps), QString());
        const test::monthref::Settings settings;
        test::monthref::Result reference;
        QCOMPARE(test::monthref::check(db, settings, &reference), QStringList());
        QCOMPARE(reference.tied, tied);
        QCOMPARE(reference.tiedSending, sending);
    }

    // The document an adjustment corrects, read from its number alike by
    // the program and by the statements, on both engines: the part after
    // the '-' that ends the covering document's number.
    void correctedNumber_data()
    {
        QTest::addColumn<QString>("relationNo");
        QTest::addColumn<QString>("corrected");
        QTest::newRow("numbered per month") << "CR2604000002-XC2603000001" << "XC2603000001";
        QTest::newRow("numbered per day") << "CR260415001-XC260316001" << "XC260316001";
        QTest::newRow("short numbers") << "CR2-XC1" << "XC1";
        QTest::newRow("lower case") << "cr2-xc1" << "xc1";
        QTest::newRow("a document's own number") << "XC2603000001" << "";
        QTest::newRow("an opening balance") << "0000000001" << "";
        QTest::newRow("no covering number") << "-XC1" << "";
        QTest::newRow("nothing corrected") << "CR2-" << "";
        QTest::newRow("not a number before the '-'") << "CR 2-XC1" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("after a twin") << "CR2-DB1-XC1" << "XC1";
        QTest::newRow("after a twin, numbered per month") << "CR2604000002-DB2603000001-XC2603000003" << "XC2603000003";
        QTest::newRow("a twin against itself") << "CR2-DB1-CR2-DB1" << "CR2-DB1";
        QTest::newRow("a twin, nothing after") << "CR2-DB1-" << "DB1-";
    }
    void correctedNumber()
    {
        QFETCH(QString, relationNo);
        QFETCH(QString, corrected);
        QCOMPARE(proc::shortfallCorrectedNumber(relationNo), corrected);
        test::TestDatabase t;
        db::Sql s;
        const QString n = s.bind(relationNo);
        s.text = QStringLiteral("SELECT ") + proc::shortfallCorrectedSql(n, s);
        QCOMPARE(t.db().scalar(s.text, s.params).toString(), corrected);
    }

    // The cost of sales of a period counts the shortfall adjustments that
    // stand in it against deliveries, so that over all periods it is what
    // the goods cost. The firm's W3: 6 A out on 03-16 (nothing in), 3 in at
    // 30 on 03-31, 5 in at 5 on 04-15, 2 out on 04-21 (115.00 of goods in
    // all). Monthly: March 180.00 (the 6 at March's 30), April 10.00 for the
    // 2 and -75.00 against March's issue: -65.00. Moving: March 0.00 for the
    // 6 and +90.00 against them when the 3 at 30 arrive, April 10.00 for
    // the 2 and +15.00 against March's issue: 25.00.
    void salesCostWithAdjustments_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("costs");  // March, April, the two
        QTest::newRow("monthly average") << 2 << QStringList{"180.00", "-65.00", "115.00"};
        QTest::newRow("moving average") << 1 << QStringList{"90.00", "25.00", "115.00"};
    }
    void salesCostWithAdjustments()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, costs);
        const CostCase setup;
        db::Database &db = setup.db;
        postCostDocument(db, costType, "XC1", "2026-03-16", 1, {costLine(MoveKind::SalesDelivery, "W3", "A", 6, Money())});
        addSalesMaster(db, "XC1", "2026-03-16", false, "A", 6);
        postCostDocument(db, costType, "CR1", "2026-03-31", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 3, Money::of(90))});
        postCostDocument(db, costType, "CR2", "2026-04-15", 3, {costLine(MoveKind::PurchaseReceipt, "W3", "A", 5, Money::of(25))});
        postCostDocument(db, costType, "XC2", "2026-04-21", 4, {costLine(MoveKind::SalesDelivery, "W3", "A", 2, Money())});
        addSalesMaster(db, "XC2", "2026-04-21", false, "A", 2);
        const QStringList got{kelvo::proc::companyProfit(db, "2026-03-01", "2026-03-31", costType).cost.toString(2),
                              kelvo::proc::companyProfit(db, "2026-04-01", "2026-04-30", costType).cost.toString(2),
                              kelvo::proc::companyProfit(db, "2026-03-01", "2026-04-30", costType).cost.toString(2)};
        QCOMPARE(got, costs);
        QCOMPARE(salesCostDiffers(db, costType), QStringList());
    }

    // Seeded sequences under both methods (receipts, deliveries beyond the
    // stock, returns both ways, transfers and parts out of empty
    // warehouses, back-dated documents): for every month and the three
    // together the profit statement's cost of sales (and the customers'
    // statistics) equal the ledger's out cost of the period's deliveries
    // and returns plus the adjustments standing in the period against
    // deliveries, computed row by row in the test; adjustments against
    // transfers, parts or goods sent back count nothing.
    // KELVO_BOUNDS_SEQUENCES sets the number of sequences of each method.
    void generatedSalesCost()
    {
        const int count = qEnvironmentVariableIsSet("KELVO_BOUNDS_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_BOUNDS_SEQUENCES")
                              : 6;
        int costType = 1;
        int adjusted = 0;  // sequences with an adjustment against a delivery
        const auto failure = [&](const QList<BStep> &steps, bool count) -> QString {
            const CostCase setup;
            db::Database &db = setup.db;
            for (int i = 0; i < steps.size(); ++i) {
                try {
                    postStep(db, costType, steps[i], i + 1, false);
                } catch (const PostingRefused &) {
                    continue;  // not posted: no master row either
                }
                if (steps[i].kind == BStep::Deliver || steps[i].kind == BStep::Return)
                    addSalesMaster(db, QStringLiteral("G%1").arg(i + 1, 4, 10, QLatin1Char('0')), dayOf(steps[i].day),
                                   steps[i].kind == BStep::Return, steps[i].item,
                                   steps[i].qty);
            }
            if (count && db.scalar("SELECT COUNT(*) FROM ItemMoveTable l JOIN SalesMasterTable m ON l.RelationNo LIKE "
                                   "'%-' || m.SalesNo WHERE l.MoveCase = '成本调整' AND l.MoveType = '出库'")
                                 .toInt() > 0)
                ++adjusted;
            return salesCostDiffers(db, costType).join("; ");
        };
        for (costType = 1; costType <= 2; ++costType) {
            for (int i = 0; i < count; ++i) {
                const quint32 seed = 7001u + quint32(i);
                QList<BStep> steps = boundsSteps(seed, Mix::Plain);
                QString why = failure(steps, true);
                if (why.isEmpty())
                    continue;
                test::dropWhileFailing(steps, why, [&](const QList<BStep> &fewer) { return failure(fewer, false); });
                QFAIL(qPrintable(QStringLiteral("seed %1, cost method %2: %3 after %4")
                                     .arg(seed)
                                     .arg(costType)
                                     .arg(why, test::stepsText(steps))));
            }
        }
        QVERIFY2(adjusted >= count / 2, qPrintable(QStringLiteral("%1 sequences with adjustments against deliveries").arg(adjusted)));
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineBounds)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_linebounds.moc"
