#pragma once
// What the line bounds tests share beside the rules: the generated sequences,
// their steps posted, the refusals and the cost of sales read back, and the
// database every hand-worked case starts from.
#include "lineboundsrules.h"

namespace kelvo::lineboundstest {

using namespace kelvo::posting;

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
inline QList<BStep> boundsSteps(quint32 seed, Mix mix = Mix::Adjustments)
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
inline QList<BStep> twinSteps(quint32 seed)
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
inline bool twinShared(db::Database &db)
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
inline QList<BStep> tinySteps(quint32 seed, int places)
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
inline BStep stepOf(const QString &text)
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

inline QString dayOf(int day) { return QDate(2026, 3, 1).addDays(day - 1).toString("yyyy-MM-dd"); }

inline void postStep(db::Database &db, int costType, const BStep &s, int serial, bool zeroStock)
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
inline QHash<QString, double> broughtWith(db::Database &db, const QString &wh, const QString &item, const QString &first,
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
inline bool leavesHeldBelowZero(db::Database &db, int costType, const BStep &s, int serial)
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
    // with the document too. A cost adjustment that came when nothing was
    // on hand (with the document in place) is booked at once and enters
    // no average.
    const QHash<QString, double> brought = broughtWith(db, s.wh, s.item, first, next, qtyIn, amountIn);
    QSqlQuery q = db.exec("SELECT ItemMoveDate, ItemMoveWorkDate, ItemMoveInQuantity, ItemMoveInPrice, "
                          "ItemMoveOutQuantity, ItemMoveOutPrice, MoveType, MoveCase, RelationNo, Itm, "
                          "ItemMoveStocksQuantity FROM ItemMoveTable WHERE "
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
        const bool rowBefore = d < day || (d == day && t <= at);
        if (!back && q.value(7).toString() == "成本调整" && std::fabs(q.value(2).toDouble()) < kNoQty &&
            std::fabs(q.value(10).toDouble() + (rowBefore ? 0 : qtyIn)) < kNoQty)
            continue;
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
inline bool heldRefusal(db::Database &db, int costType, const BStep &s, int serial, const QString &message)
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

inline bool rangeRefusal(const QString &message) { return message.contains(QStringLiteral("成本金额超出可记录的范围")); }

// Every amount and balance of the ledger beyond that range, as stored.
inline QStringList beyondRecorded(db::Database &db)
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
inline void addSalesMaster(db::Database &db, const QString &no, const QString &date, bool isReturn, const QString &item, double qty)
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
inline Money salesCostOracle(db::Database &db, const QString &from, const QString &to)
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
inline QStringList salesCostDiffers(db::Database &db, int costType)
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


// What the ledger breaks under its method: the whole recompute and the
// rule's own statement row by row.
inline QStringList brokenRules(db::Database &db, int costType)
{
    QStringList why = differsFromFullRecompute(db, costType);
    why += costType == 1 ? brokenMovingRules(db) : brokenMonthlyRules(db);
    return why;
}

// Printed steps posted in turn under the monthly average: the first
// refusal ("step: message"), empty when none is refused.
inline QString refusalOf(db::Database &db, const QStringList &steps)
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

}  // namespace kelvo::lineboundstest
