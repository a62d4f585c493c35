// The monthly average: a month's amounts and balances written to the rows,
// with the adjustments that settle what was owed.

#include "db/costmonthly.h"

namespace kelvo::db::proc::cost {

void MonthlySolver::priceRows(const QString &month, const MonthChoice *closed)
{
    const size_t n = m_sides.size();
    // Every issue at quantity × a; those that pass their value on keep
    // it, and the transfers' receiving rows take it.
    std::vector<std::vector<Money>> out(n);
    // Each out row's amount and what rounding cut (none for the in rows).
    std::vector<std::vector<std::optional<MonthAmount>>> left(n);
    for (size_t i = 0; i < n; ++i) {
        Side &s = m_sides[i];
        out[i].assign(s.end - s.at, Money());
        left[i].resize(s.end - s.at);
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            if (r.in)
                continue;
            MonthAmount m = amountAt(s, r.outQty);
            out[i][k - s.at] = m.amount;
            left[i][k - s.at].emplace(std::move(m));
        }
    }
    for (Side &s : m_sides)
        keepOwingTwins(s);
    const auto issueOf = [&](const Side &s, size_t k) -> const Money & {
        const Side &from = m_sides[size_t(s.sender[k])];
        return out[size_t(s.sender[k])][s.senderRow[k] - from.at];
    };
    // A side passing its value on: its last transfer takes what is left
    // (settled before its receiver copies it, those it receives from
    // that pass on first).
    std::vector<bool> settled(n, false);
    const std::function<void(size_t)> settle = [&](size_t i) {
        Side &p = m_sides[i];
        if (!p.passRow || settled[i])
            return;
        settled[i] = true;
        Money carried = p.value;
        for (size_t k = p.at; k < p.end; ++k) {
            if (k == *p.passRow)
                continue;
            const int j = p.sender[k - p.at];
            if (p.rows[k].in && j >= 0) {
                settle(size_t(j));
                carried = checkedPlus(carried, issueOf(p, k - p.at), m_item, p.wh);
            } else if (p.rows[k].in) {
                carried = checkedPlus(carried, p.inAmount[k - p.at], m_item, p.wh);
            } else {
                carried = checkedPlus(carried, -out[i][k - p.at], m_item, p.wh);
            }
        }
        out[i][*p.passRow - p.at] = carried;
    };
    for (size_t i = 0; i < n; ++i)
        settle(i);
    for (Side &s : m_sides)
        for (size_t k = 0; k < s.sender.size(); ++k)
            if (s.sender[k] >= 0)
                s.inAmount[k] = issueOf(s, k);
    std::vector<Money> ends(n);
    std::vector<double> endQtys(n);
    // A side whose rounding rest has no issue and no end to take it
    // (it ends at nothing with only transfers or parts out) gives it
    // to its last transfer or part: the value goes with the goods, and
    // the month is priced once more with what the receivers now take.
    // A receiver that ends at nothing the same way gives it on in turn
    // (its rest now holds the one it took): a pass for each warehouse
    // along a chain, the last one giving none.
    const int passes = int(n) + 1;
    for (int pass = 0; pass < passes; ++pass) {
        bool restSent = false;
        // The senders of twins priced in the system first: their receivers
        // take what their covers book against the transfers (a cover
        // spreads what rounding leaves over the rows it covers, so a twin
        // may differ from its term in the last place). Where senders
        // receive twins themselves, theirs come first again; a ring of
        // them is priced in the order of its sides.
        std::vector<size_t> order;
        std::vector<bool> priced(n, false);
        while (order.size() < n) {
            std::optional<size_t> next;
            for (size_t i = 0; i < n && !next; ++i) {
                if (priced[i])
                    continue;
                const auto waits = [&](const Side::TwinTerm &w) {
                    return size_t(w.sender) != i && !priced[size_t(w.sender)];
                };
                if (std::none_of(m_sides[i].twinTerms.begin(), m_sides[i].twinTerms.end(), waits))
                    next = i;
            }
            if (!next)
                for (size_t i = 0; i < n && !next; ++i)
                    if (!priced[i])
                        next = i;
            order.push_back(*next);
            priced[*next] = true;
        }
        std::fill(priced.begin(), priced.end(), false);
        for (const size_t i : order) {
            priceTwinTerms(m_sides[i], priced);
            priced[i] = true;
            priceSide(m_sides[i], out[i], left[i], pass, pass + 1 < passes, closed, restSent, ends[i], endQtys[i]);
            bookOwnTwinTerms(m_sides[i], i, ends[i]);
        }
        if (!restSent)
            break;
        for (Side &s : m_sides)
            for (size_t k = 0; k < s.sender.size(); ++k)
                if (s.sender[k] >= 0)
                    s.inAmount[k] = issueOf(s, k);
    }
    for (size_t i = 0; i < n; ++i)
        checkLines(m_sides[i], out[i], ends[i], endQtys[i], closed);
    // A transfer moves value and creates none: its receiving row holds
    // what its issue left with, to the last place.
    for (const Side &s : m_sides)
        for (size_t k = 0; k < s.sender.size(); ++k)
            if (s.sender[k] >= 0 && s.inAmount[k] != issueOf(s, k))
                throw CostRefused(unbalancedText(m_item, s.wh), m_item, s.wh);
    for (size_t i = 0; i < n; ++i)
        writeRows(m_sides[i], out[i], ends[i], endQtys[i], month, closed);
}

// A twin of a side of the system, from a sender of the system priced
// before it, takes what the sender's cover books against the transfer.
void MonthlySolver::priceTwinTerms(Side &s, const std::vector<bool> &priced)
{
    for (const Side::TwinTerm &w : s.twinTerms) {
        const Side &from = m_sides[size_t(w.sender)];
        if (!s.system || !from.system || !priced[size_t(w.sender)])
            continue;
        Money booked;
        for (const CostState::Adjustment &a : from.adjusted)
            if (a.ref >= 0 && size_t(a.ref) < from.owedNames.size() &&
                compareText(from.owedNames[size_t(a.ref)].first, w.corrected) == 0)
                booked = plus(booked, a.amount);
        s.inAmount[w.row - s.at] = minus(booked, twinOffOf(s, w.row));
    }
}

// Its term was priced before the cover was (the pieces covered at the
// side's average, rounded each), while the cover spreads what rounding
// leaves over the rows it covers: where the two differ in the last place,
// the twin's row takes what the cover booked and the end the difference,
// so that the value the cover moves out of the side comes back whole.
void MonthlySolver::bookOwnTwinTerms(Side &s, size_t self, Money &end)
{
    for (const Side::TwinTerm &w : s.twinTerms) {
        if (size_t(w.sender) != self || !s.system)
            continue;
        Money booked;
        for (const CostState::Adjustment &a : s.adjusted)
            if (a.ref >= 0 && size_t(a.ref) < s.owedNames.size() &&
                compareText(s.owedNames[size_t(a.ref)].first, w.corrected) == 0)
                booked = plus(booked, a.amount);
        const Money term = minus(booked, twinOffOf(s, w.row));
        const Money delta = minus(term, s.inAmount[w.row - s.at]);
        if (delta == Money())
            continue;
        s.inAmount[w.row - s.at] = term;
        end = checkedPlus(end, delta, m_item, s.wh);
    }
}

// One side's month in a pass of priceRows: the amounts of its issues (o,
// what rounding cut from each in `left`), its end value and quantity;
// restSent where it gave what rounding left to a transfer or a part.
void MonthlySolver::priceSide(Side &s, std::vector<Money> &o, const std::vector<std::optional<MonthAmount>> &left,
                              int pass, bool restMayGoOn, const MonthChoice *closed, bool &restSent,
                              Money &endValue, double &endQuantity)
{
    Money total = s.value;
    Money issued;
    double qty = s.qty;
    std::optional<size_t> lastIssue, lastNotTransfer;
    for (size_t k = s.at; k < s.end; ++k) {
        const LedgerRow &r = s.rows[k];
        if (r.in) {
            total = checkedPlus(total, s.inAmount[k - s.at], m_item, s.wh);
            qty = quantityAtTenPlaces(qty + r.inQty);
        } else {
            issued = checkedPlus(issued, o[k - s.at], m_item, s.wh);
            qty = quantityAtTenPlaces(qty - r.outQty);
            if (quantitySign(r.outQty) > 0 && !passesValueOn(r.moveCase))
                lastIssue = k - s.at;
            if (quantitySign(r.outQty) > 0 && r.moveCase != kTransferOut)
                lastNotTransfer = k - s.at;
        }
    }
    const double endQty = qty;
    Money end;
    if (s.system) {
        end = spreadRest(s, o, left, total, issued, endQty, restMayGoOn, restSent);
    } else {
        // Priced at its last known unit cost: what is left stays,
        // but a stock that ends at nothing is worth nothing: its
        // month's last issue takes what is left, else its last
        // assembly part (the product then takes it), else its last
        // transfer out (settled above, see findPassing). With
        // nothing out at all no row of the month can take it: it
        // stays on the empty stock.
        end = checkedPlus(total, -issued, m_item, s.wh);
        // What a return to a supplier left on no stock in the month's
        // course is its own, booked at once; what goes below zero after
        // it owes only what it went at (writeOffWithin).
        if (quantitySign(endQty) < 0) {
            const Money left = writeOffWithin(s, o);
            issued = checkedPlus(issued, left, m_item, s.wh);
            end = checkedPlus(end, -left, m_item, s.wh);
        }
        // Where the month set a value (a return to a supplier, a
        // cost adjustment) or started below zero, what is left is
        // booked at once instead (writeOffEnd).
        const std::optional<size_t> taker = lastIssue ? lastIssue : lastNotTransfer;
        if (endQty == 0 && end != Money() && pass == 0 && setsAValue(s) && writeOffEnd(s, end)) {
            issued = checkedPlus(issued, end, m_item, s.wh);
            end = Money();
        } else if (endQty == 0 && end != Money() && taker) {
            o[*taker] = checkedPlus(o[*taker], end, m_item, s.wh);
            issued = checkedPlus(issued, end, m_item, s.wh);
            end = Money();
        } else if (endQty == 0 && end != Money() && pass == 0 && writeOffEnd(s, end)) {
            issued = checkedPlus(issued, end, m_item, s.wh);
            end = Money();
        }
    }
    // start + in = out + end, to the last place, as priced.
    if (checkedPlus(issued, end, m_item, s.wh) != total)
        throw CostRefused(unbalancedText(m_item, s.wh), m_item, s.wh);
    double endQty2 = endQty;
    if (quantitySign(s.owedQty) > 0)
        settleOwed(s, end, endQty2, total);
    // The tail adjustment: a quantity shown as 0 is worth nothing.
    if (closed && closed->adjustTail && lastIssue) {
        const auto shownAsNone = [&](double q) {
            return std::fabs(q) * std::pow(10.0, closed->quantityDecimals) < 0.5 - kUnitEps;
        };
        if (shownAsNone(endQty2) && end.rounded(closed->priceDecimals) != Money()) {
            s.tailTaker = *lastIssue;
            o[*lastIssue] = checkedPlus(o[*lastIssue], end, m_item, s.wh);
            issued = checkedPlus(issued, end, m_item, s.wh);
            end = Money();
        }
    }
    // start + in = out + end, to the last place.
    if (checkedPlus(issued, end, m_item, s.wh) != total)
        throw CostRefused(unbalancedText(m_item, s.wh), m_item, s.wh);
    endValue = checkedPlus(end, keptOf(s), m_item, s.wh);
    endQuantity = endQty2;
}

void MonthlySolver::keepOwingTwins(Side &s)
{
    s.kept.clear();
    for (auto it = s.immediate.begin(); it != s.immediate.end();) {
        const size_t k = it->first;
        const LedgerRow &r = s.rows[k];
        const BookedAdjustment &b = it->second;
        bool owing = isPassedOnTwin(r) && b.passes.isEmpty() && compareText(b.no, r.order.relationNo) == 0 &&
                     b.itm == r.order.itm &&
                     std::count_if(s.immediate.begin(), s.immediate.end(), [k](const auto &e) { return e.first == k; }) == 1;
        // Owing when it comes: the goods that cover what the side owes,
        // or that it holds at the month's end, take it on; not where the
        // month ends at nothing (no goods to hold it). A twin the system
        // could not weigh (unfitTwins) was kept so already.
        const bool unfit = std::find(s.unfitTwins.begin(), s.unfitTwins.end(), k) != s.unfitTwins.end();
        owing = owing && (unfit || (quantitySign(quantityAt(s, k)) < 0 &&
                                    !quantityIsNothing(quantityAt(s, s.end - 1))));
        if (!owing) {
            ++it;
            continue;
        }
        s.kept.push_back({k, b.amount});
        it = s.immediate.erase(it);
    }
    // What of a twin the goods on hand could not take (splitTwins), where
    // it would be booked against the twin itself: it stays on the balance
    // (it stays in twinOff, which the twin's amount in the month leaves
    // out; the rows write no booking of it).
    for (const auto &[k, b] : s.twinOff)
        if (b.passes.isEmpty() && compareText(b.no, s.rows[k].order.relationNo) == 0 && b.itm == s.rows[k].order.itm)
            s.kept.push_back({k, b.amount});
}

Money MonthlySolver::keptOf(const Side &s) const
{
    Money sum;
    for (const auto &[k, amount] : s.kept)
        sum = checkedPlus(sum, amount, m_item, s.wh);
    return sum;
}

// In the system: what rounding to the ten-thousandth leaves goes, a unit
// at a time, to the issues that pass no value on and the end balance,
// those that rounding cut most first. Returns the end value.
Money MonthlySolver::spreadRest(Side &s, std::vector<Money> &o, const std::vector<std::optional<MonthAmount>> &left,
                                Money total, Money &issued, double endQty, bool restMayGoOn, bool &restSent)
{
    Money end;
    MonthAmount e{};
    if (endQty != 0)
        e = amountAt(s, endQty);
    end = e.amount;
    const Money rest = checkedPlus(checkedPlus(total, -issued, m_item, s.wh), -end, m_item, s.wh);
    // What rounding left, row (-1 the end).
    std::vector<std::pair<const MonthAmount *, long>> takers;
    takers.reserve(s.end - s.at + 1);
    if (quantitySign(endQty) > 0)
        takers.push_back({&e, -1});
    for (size_t k = s.end; k-- > s.at;) {
        const LedgerRow &r = s.rows[k];
        if (!r.in && quantitySign(r.outQty) > 0 && !passesValueOn(r.moveCase))
            takers.push_back({&*left[k - s.at], long(k - s.at)});
    }
    std::int64_t units = rest.units();
    if (units != 0 && takers.empty() && quantityIsNothing(endQty) && restMayGoOn) {
        for (size_t k = s.end; k-- > s.at;) {
            const LedgerRow &r = s.rows[k];
            if (!r.in && quantitySign(r.outQty) > 0 && passesValueOn(r.moveCase)) {
                o[k - s.at] = checkedPlus(o[k - s.at], rest, m_item, s.wh);
                issued = checkedPlus(issued, rest, m_item, s.wh);
                units = 0;
                restSent = true;
                break;
            }
        }
    }
    if (units != 0 && !takers.empty()) {
        const std::int64_t each = units / std::int64_t(takers.size());
        units -= each * std::int64_t(takers.size());
        const int step = units >= 0 ? 1 : -1;
        // The |units| that take a unit more: those rounding cut
        // most (least, for a unit less), the latest first among
        // equals (the order listed); what rounding cut compared
        // exactly. Only which they are counts (every give has
        // the sign of the rest): they are found, not sorted.
        const size_t more = size_t(std::llabs(units));
        std::vector<bool> takesMore(takers.size(), more >= takers.size());
        if (more > 0 && more < takers.size()) {
            std::vector<size_t> order(takers.size());
            std::iota(order.begin(), order.end(), size_t(0));
            std::nth_element(order.begin(), order.begin() + qsizetype(more) - 1, order.end(),
                             [&](size_t x, size_t y) {
                                 const int c = compareRationals(takers[x].first->cut, takers[y].first->cut);
                                 if (c != 0)
                                     return step > 0 ? c > 0 : c < 0;
                                 return x < y;
                             });
            for (size_t t = 0; t < more; ++t)
                takesMore[order[t]] = true;
        }
        for (size_t t = 0; t < takers.size(); ++t) {
            const std::int64_t give = each + (takesMore[t] ? step : 0);
            if (give == 0)
                continue;
            const Money g = Money::fromUnits(give);
            if (takers[t].second < 0) {
                end = checkedPlus(end, g, m_item, s.wh);
            } else {
                o[size_t(takers[t].second)] = checkedPlus(o[size_t(takers[t].second)], g, m_item, s.wh);
                issued = checkedPlus(issued, g, m_item, s.wh);
            }
        }
    } else {
        end = checkedPlus(end, Money::fromUnits(units), m_item, s.wh);
    }
    return end;
}

double MonthlySolver::quantityAt(const Side &s, size_t k)
{
    double qty = quantitySign(s.owedQty) > 0 ? -s.owedQty : s.qty;
    for (size_t e = s.at; e <= k && e < s.end; ++e)
        qty = quantityAtTenPlaces(qty + (s.rows[e].in ? s.rows[e].inQty : -s.rows[e].outQty));
    return qty;
}

BookedAdjustment MonthlySolver::writeOffTarget(const Side &s, size_t setter)
{
    const LedgerRow &r = s.rows[setter];
    std::optional<std::pair<QString, int>> target;
    if (r.moveCase == kCostAdjust) {
        if (isPassedOnTwin(r))
            if (const auto on = goodsWentOn(m_db, s.wh, m_item, s.rows, setter, quantityAt(s, setter), true))
                target = std::pair{std::get<0>(*on), std::get<1>(*on)};
        for (size_t k = setter; k-- > 0 && !target;)
            if (takesWriteOff(s.rows[k]))
                target = std::pair{s.rows[k].order.relationNo, s.rows[k].order.itm};
        if (!target)
            target = lastIssueBefore(m_db, s.wh, m_item, s.rows.front().order);
        if (!target && isPassedOnTwin(r))
            if (const auto on = goodsWentOn(m_db, s.wh, m_item, s.rows, setter, quantityAt(s, setter), false);
                on && (!goesBackRound(m_db, m_item, r, std::get<0>(*on)) ||
                       (quantityIsNothing(quantityAt(s, setter)) && backRoundOnHand(m_db, m_item, std::get<0>(*on))))) {
                const auto &[no, itm, moveCase] = *on;
                return {no, itm, Money(), writeOffNote(r, no, itm), moveCase};
            }
        if (!target && isPassedOnTwin(r))
            if (const auto owing = coveredByTwinsGoods(s, setter)) {
                const auto &[no, itm, moveCase] = *owing;
                if (!passesValueOn(moveCase))
                    target = std::pair{no, itm};
                else if (!goesBackRound(m_db, m_item, r, no) || backRoundOnHand(m_db, m_item, no))
                    return {no, itm, Money(), writeOffNote(r, no, itm), moveCase};
            }
        if (!target && isPassedOnTwin(r))
            if (const auto firm = firmAdjustmentCarried(m_db, m_item, r))
                return {firm->first, firm->second, Money(), firmAdjustmentNote(r, firm->first, firm->second)};
        // Goods that covered a transfer whose goods covered, along the
        // chain, a row that took them for good: the twin goes on with that
        // transfer, where the twin it makes is booked so in its turn (it
        // comes on stock there, but its goods are not).
        if (!target)
            if (auto gone = goneForGood(s, setter, Money()))
                return *gone;
    }
    if (!target)
        target = std::pair{r.order.relationNo, r.order.itm};
    return {target->first, target->second, Money(), writeOffNote(r, target->first, target->second)};
}

std::optional<std::tuple<QString, int, QString>> MonthlySolver::coveredByTwinsGoods(const Side &s, size_t twin)
{
    if (auto owing = owingTheTwinsGoodsCovered(m_db, s.wh, m_item, s.rows, twin, quantityAt(s, twin)))
        return owing;
    // The rows read for the solve hold no cover's adjustment (the solve
    // writes them): where the twin's goods came below zero, the adjustments
    // their cover booked are read from the ledger as this pass wrote it.
    const QString came = shortfallCorrectedNumber(s.rows[twin].order.relationNo);
    if (came.isEmpty())
        return std::nullopt;
    m_writer.flush();
    // The rows from the twin back to the one that brought its goods (read
    // back from the ledger before the rows of the solve).
    std::optional<LedgerRow> received;
    double receivedBefore = 0;  // the pair's quantity before it
    bool ended = false;
    double after = quantityAt(s, twin);
    const auto take = [&](const LedgerRow &r) {
        const double before = quantityAtTenPlaces(after - (r.in ? r.inQty : -r.outQty));
        if (&r != &s.rows[twin] && r.in && quantitySign(r.inQty) > 0 && compareText(r.order.relationNo, came) == 0 &&
            (r.moveCase == kTransferIn || r.moveCase == kAssemblyIn)) {
            if (quantitySign(before) < 0) {
                received = r;
                receivedBefore = before;
            }
            ended = true;
        }
        after = before;
        return !ended;
    };
    for (size_t k = twin + 1; k-- > 0 && !ended;)
        take(s.rows[k]);
    if (!ended)
        rowsBefore(m_db, s.wh, m_item, s.rows.front().order, false, take);
    if (!received)
        return std::nullopt;
    return cost::coveredByGoodsOf(m_db, s.wh, m_item, *received, receivedBefore);
}

std::optional<BookedAdjustment> MonthlySolver::goneForGood(const Side &s, size_t twin, Money amount)
{
    const LedgerRow &r = s.rows[twin];
    const auto owing = twinsGoodsGoneForGood(m_db, s.wh, m_item, s.rows, twin, quantityAt(s, twin), nullptr,
                                             [this] { m_writer.flush(); });  // the covers this pass booked
    if (!owing)
        return std::nullopt;
    const auto &[no, itm, moveCase] = *owing;
    if (!passesValueOn(moveCase))
        return BookedAdjustment{no, itm, amount, writeOffNote(r, no, itm)};
    return BookedAdjustment{no, itm, amount, writeOffNote(r, no, itm), moveCase};
}

std::optional<BookedAdjustment> MonthlySolver::roundToTheCover(const Side &s, size_t twin)
{
    const LedgerRow &r = s.rows[twin];
    const double qty = quantityAt(s, twin);
    if (!isPassedOnTwin(r) || quantitySign(qty) > 0 || goodsWentOn(m_db, s.wh, m_item, s.rows, twin, qty, true))
        return std::nullopt;
    const auto on = goodsWentOn(m_db, s.wh, m_item, s.rows, twin, qty, false, true);
    if (!on || std::get<2>(*on) != kTransferOut || !goesBackRound(m_db, m_item, r, std::get<0>(*on)))
        return std::nullopt;
    const auto &[no, itm, moveCase] = *on;
    return BookedAdjustment{no, itm, Money(), writeOffNote(r, no, itm), moveCase};
}

bool MonthlySolver::goodsCameOwing(const Side &s, size_t twin)
{
    const QString came = shortfallCorrectedNumber(s.rows[twin].order.relationNo);
    if (came.isEmpty())
        return false;
    std::optional<bool> owing;
    double after = quantityAt(s, twin);
    const auto take = [&](const LedgerRow &r) {
        const double before = quantityAtTenPlaces(after - (r.in ? r.inQty : -r.outQty));
        if (&r != &s.rows[twin] && r.in && quantitySign(r.inQty) > 0 && compareText(r.order.relationNo, came) == 0 &&
            (r.moveCase == kTransferIn || r.moveCase == kAssemblyIn))
            owing = quantitySign(before) < 0 && quantitySign(after) <= 0;
        after = before;
        return !owing;
    };
    for (size_t k = twin + 1; k-- > 0 && !owing;)
        take(s.rows[k]);
    if (!owing) {
        m_writer.flush();
        rowsBefore(m_db, s.wh, m_item, s.rows.front().order, false, take);
    }
    return owing.value_or(false);
}

BookedAdjustment MonthlySolver::notBackTheWayItCame(const LedgerRow &twin, BookedAdjustment b)
{
    // A twin passed on before is named "<cover>-<what it came by>-<what it
    // corrects>": booked against what it came by, it would walk round the
    // same two transfers again and again. It stays where it is.
    const QStringList parts = twin.order.relationNo.split(QLatin1Char('-'));
    if (b.passes.isEmpty() || parts.size() < 3 || compareText(parts[parts.size() - 2], b.no) != 0)
        return b;
    return {twin.order.relationNo, twin.order.itm, b.amount,
            writeOffNote(twin, twin.order.relationNo, twin.order.itm)};
}

std::vector<BookedAdjustment> MonthlySolver::writeOffTargets(const Side &s, size_t setter, Money amount)
{
    std::vector<BookedAdjustment> found = writeOffTargetsFound(s, setter, amount);
    for (BookedAdjustment &b : found)
        b = notBackTheWayItCame(s.rows[setter], std::move(b));
    return found;
}

std::vector<BookedAdjustment> MonthlySolver::writeOffTargetsFound(const Side &s, size_t setter, Money amount)
{
    // What follows reads the ledger of other warehouses too (where the
    // goods went on, what they covered there: their balances), as this
    // pass has priced it so far: what waits is written first.
    m_writer.flush();
    // A twin whose goods all covered what the pair owed, where the row
    // they covered took its pieces away for good, is booked against that
    // row, not passed on with later goods (which would take it round a
    // ring of transfers again and again).
    if (isPassedOnTwin(s.rows[setter]) && quantitySign(quantityAt(s, setter)) <= 0 && goodsCameOwing(s, setter))
        if (const auto owing = coveredByTwinsGoods(s, setter); owing && !passesValueOn(std::get<2>(*owing))) {
            const auto &[no, itm, moveCase] = *owing;
            return {{no, itm, amount, writeOffNote(s.rows[setter], no, itm)}};
        }
    // Goods that went on partly back round to where the value came from
    // and partly elsewhere: the value goes with the others (twinShares).
    if (isPassedOnTwin(s.rows[setter]))
        if (auto shared = twinShares(m_db, s.wh, m_item, s.rows, setter, quantityAt(s, setter), amount, true)) {
            // In the ledger's order of their numbers: the last holds
            // the month's end.
            std::sort(shared->begin(), shared->end(), [](const BookedAdjustment &x, const BookedAdjustment &y) {
                return compareText(x.no, y.no) < 0;
            });
            return std::move(*shared);
        }
    if (auto round = roundToTheCover(s, setter)) {
        // Goods that came owing and covered what the pair owed, the rest
        // going back round: the rows they covered take it all (what went
        // round would come back to the same goods and be shared again).
        if (const auto owing = coveredByTwinsGoods(s, setter)) {
            const auto &[no, itm, moveCase] = *owing;
            if (!passesValueOn(moveCase))
                return {{no, itm, amount, writeOffNote(s.rows[setter], no, itm)}};
            if (!goesBackRound(m_db, m_item, s.rows[setter], no))
                return {{no, itm, amount, writeOffNote(s.rows[setter], no, itm), moveCase}};
        }
        round->amount = amount;
        return {*round};
    }
    BookedAdjustment b = writeOffTarget(s, setter);
    b.amount = amount;
    return {b};
}

std::vector<Recomputer::PassedOn> MonthlySolver::passedOf(const std::vector<CostState::Shortfall> &owed,
                                                          const std::vector<CostState::Shortfall> &after,
                                                          std::vector<CostState::Adjustment> &adjusted,
                                                          const OwedNames &names,
                                                          const std::vector<QString> &cases)
{
    const auto caseOf = [&](int ref) {
        return ref >= 0 && size_t(ref) < cases.size() && size_t(ref) < names.size() ? cases[size_t(ref)] : QString();
    };
    for (const CostState::Shortfall &f : owed) {
        if (!passesValueOn(caseOf(f.ref)))
            continue;
        const auto still = std::find_if(after.begin(), after.end(),
                                        [&](const CostState::Shortfall &g) { return g.ref == f.ref; });
        const bool covered = still == after.end() || quantitySign(still->qty - f.qty) < 0;
        if (covered && std::none_of(adjusted.begin(), adjusted.end(),
                                    [&](const CostState::Adjustment &a) { return a.ref == f.ref; }))
            adjusted.push_back({f.ref, Money()});
    }
    std::vector<Recomputer::PassedOn> out;
    for (const CostState::Adjustment &a : adjusted) {
        const QString moveCase = caseOf(a.ref);
        if (!passesValueOn(moveCase))
            continue;
        const QString &no = names[size_t(a.ref)].first;
        const auto same = std::find_if(out.begin(), out.end(), [&no](const Recomputer::PassedOn &p) {
            return compareText(p.corrected, no) == 0;
        });
        if (same != out.end())
            same->amount = plus(same->amount, a.amount);
        else
            out.push_back({LedgerKey(), no, names[size_t(a.ref)].second, moveCase, a.amount});
    }
    return out;
}

bool MonthlySolver::writeOffEnd(Side &s, Money amount)
{
    s.writtenOff.clear();
    s.writeOffPassed.clear();
    s.writeOffRow.reset();
    std::optional<size_t> setter;
    for (size_t k = s.at; k < s.end; ++k)
        if (setsValue(s.rows[k]))
            setter = k;
    if (setter) {
        s.writtenOff = writeOffTargets(s, *setter, amount);
        s.writeOffRow = *setter;
        return true;
    }
    if (quantitySign(s.qty) >= 0 || s.end == s.at)
        return false;
    const MonthOwedStart &owing = startOwed(s, s.rows[s.at].date.left(7) + QStringLiteral("-01"));
    CostState c = owing.state;
    const OwedNames names = owing.names;
    const std::vector<QString> cases = owing.cases;
    const std::vector<CostState::Shortfall> owed = c.shortfall;
    std::vector<CostState::Adjustment> adjusted = c.receive(-s.qty, checkedPlus(-s.value, amount, m_item, s.wh));
    s.writeOffPassed = passedOf(owed, c.shortfall, adjusted, names, cases);
    const auto nameOf = [&](int ref) -> std::pair<QString, int> {
        if (ref >= 0 && size_t(ref) < names.size())
            return names[size_t(ref)];
        return {QString(), 0};
    };
    s.writtenOff = bookedInOrder(adjusted, nameOf);
    s.writeOffRow = s.end - 1;
    return !s.writtenOff.empty();
}

Money MonthlySolver::writeOffWithin(Side &s, const std::vector<Money> &o)
{
    s.writtenOff.clear();
    s.writeOffPassed.clear();
    s.writeOffRow.reset();
    s.writtenOffWithin = false;
    if (quantitySign(s.owedQty) > 0)
        return Money();
    double qty = s.qty;
    Money value = s.value;
    std::optional<size_t> at;
    Money left;
    for (size_t k = s.at; k < s.end; ++k) {
        const LedgerRow &r = s.rows[k];
        qty = quantityAtTenPlaces(qty + (r.in ? r.inQty : -r.outQty));
        value = checkedPlus(value, r.in ? s.inAmount[k - s.at] : -o[k - s.at], m_item, s.wh);
        if (r.in && quantitySign(r.inQty) < 0 && quantityIsNothing(qty)) {
            at = k;
            left = value;
        }
    }
    if (!at || left == Money())
        return Money();
    s.writtenOff = writeOffTargets(s, *at, left);
    s.writeOffRow = *at;
    s.writtenOffWithin = true;
    return left;
}

const MonthOwedStart &MonthlySolver::startOwed(Side &s, const QString &monthStart)
{
    if (s.owedStart)
        return *s.owedStart;
    if (!s.priced && !s.startDate.isEmpty()) {
        s.owedStart = MonthOwedStates(m_db).read(s.wh, m_item, monthAfter(s.startDate), s.startQty, s.startValue);
        if (s.owedStart)
            return *s.owedStart;
    }
    MonthOwedStart m;
    m.state.qty = quantityAtTenPlaces(s.startQty);
    m.state.worth = s.startValue;
    LedgerKey from;
    from.date = monthStart;
    m_writer.flush();  // the balances of the months before, as this pass wrote them
    owedBefore(m_db, s.wh, m_item, from, m.state, m.names, &m.cases);
    if (!s.startDate.isEmpty() && m.named())
        m_owedKept.push_back({{s.wh, m_item}, monthAfter(s.startDate), m});
    s.owedStart = std::move(m);
    return *s.owedStart;
}

void MonthlySolver::settleOwed(Side &s, Money &end, double &endQty, Money &total)
{
    // What comes up: the in rows and what comes back (sales returns,
    // count surpluses).
    double up = s.inQty;
    for (size_t r = s.at; r < s.end; ++r)
        if (!s.rows[r].in && quantitySign(s.rows[r].outQty) < 0)
            up = quantityAtTenPlaces(up - s.rows[r].outQty);
    const double k = std::min(s.owedQty, up);
    const MonthOwedStart &owing = startOwed(s, s.rows[s.at].date.left(7) + QStringLiteral("-01"));
    CostState c = owing.state;
    s.owedNames = owing.names;
    const std::vector<QString> cases = owing.cases;
    const std::vector<CostState::Shortfall> owed = c.shortfall;
    Money covered;
    if (quantityIsNothing(endQty - s.owedQty) && quantitySign(k - s.owedQty) >= 0)
        covered = end;  // the month ends at nothing: the cover takes all that is left
    else if (quantitySign(k) > 0)
        covered = amountAt(s, k).amount;
    s.adjusted = c.receive(k, covered);
    s.coverPassed = passedOf(owed, c.shortfall, s.adjusted, s.owedNames, cases);
    Money adjustedTotal;
    for (const CostState::Adjustment &a : s.adjusted)
        adjustedTotal = checkedPlus(adjustedTotal, a.amount, m_item, s.wh);
    double cum = 0;
    for (size_t r = s.at; r < s.end && !s.coverRow; ++r)
        if (s.rows[r].in || quantitySign(s.rows[r].outQty) < 0) {
            cum = quantityAtTenPlaces(cum + (s.rows[r].in ? s.rows[r].inQty : -s.rows[r].outQty));
            if (quantitySign(cum - k) >= 0)
                s.coverRow = r;
        }
    end = checkedPlus(checkedPlus(end, s.owedWorth, m_item, s.wh), -adjustedTotal, m_item, s.wh);
    endQty = quantityAtTenPlaces(endQty - s.owedQty);
    total = checkedPlus(checkedPlus(total, s.owedWorth, m_item, s.wh), -adjustedTotal, m_item, s.wh);
}

void MonthlySolver::checkLines(const Side &s, const std::vector<Money> &o, Money end, double endQty,
                               const MonthChoice *closed) const
{
    LineBounds b(m_item, s.wh, s.end - s.at + 2);
    const double startQty = quantitySign(s.owedQty) > 0 ? -s.owedQty : s.qty;
    const Money startValue = quantitySign(s.owedQty) > 0 ? s.owedWorth : s.value;
    b.opening(startQty, s.history ? s.unit : 0.0, startValue, s.history || startValue != Money());
    if (s.aheadUnit)
        b.known(*s.aheadUnit);
    for (size_t k = s.at; k < s.end; ++k) {
        const int j = s.sender[k - s.at];
        if (s.rows[k].in && s.system && j >= 0 && quantitySign(s.rows[k].inQty) > 0) {
            // A transfer in enters at the unit cost its equation took:
            // its sender's average, exact (what the sender priced apart
            // passes on, as it brought it).
            const Side &from = m_sides[size_t(j)];
            if (from.system || (from.tie >= 0 && from.passRow != s.senderRow[k - s.at]))
                b.enteredAt(from.average);
            else if (from.passRow == s.senderRow[k - s.at])
                b.enteredAt(broughtValue(s, k) / exactQuantity(s.rows[k].inQty));
            else
                b.entered(s.rows[k].inQty, s.inAmount[k - s.at]);
        } else if (s.rows[k].in)
            b.entered(s.rows[k].inQty, s.inAmount[k - s.at]);
        else
            b.entered(-s.rows[k].outQty, -o[k - s.at]);  // goods that came back, at what they came back at
    }
    // The pieces a twin of the system revalues entered at what covered
    // them: the sender's average.
    for (const Side::TwinTerm &w : s.twinTerms)
        if (s.system && m_sides[size_t(w.sender)].system)
            b.enteredAt(m_sides[size_t(w.sender)].average);
    // What the stock holds after a return or an adjustment counts a
    // transfer in at what its equation took (as above), not at its
    // amount rounded to the ten-thousandth: on a few of the smallest
    // pieces left on hand that rounding is worth far more than a
    // ten-thousandth a piece, while the lines go at the exact average.
    const auto valueOf = [&](size_t k) {
        if (!s.rows[k].in)
            return mpq_class(-unitsOf(o[k - s.at]));
        if (s.system && s.sender[k - s.at] >= 0 && quantitySign(s.rows[k].inQty) > 0)
            return broughtValue(s, k);
        return unitsOf(s.inAmount[k - s.at]);
    };
    for (const mpq_class &u : heldAfterSetting(s, valueOf))
        b.holding(u);
    // A side priced apart goes at its last known unit cost: a unit cost
    // of goods that entered, as rounded to the unit-price places; one
    // tied to the system at the system's average, exact, at which its
    // goods from there entered.
    if (!s.system && s.unitCost != 0)
        b.holding(unitsOf(amountOf(s.unitCost)));  // A, exact
    if (s.tie >= 0)
        b.enteredAt(s.average);
    for (size_t k = s.at; k < s.end; ++k)
        if (!s.rows[k].in && s.tailTaker != k - s.at)
            b.line(s.rows[k].outQty, o[k - s.at]);
    // A closing's tail adjustment sets an end shown as 0 to 0 by hand.
    if (!(closed && closed->adjustTail))
        b.balance(endQty, end);
}

// One side's month written to its rows (writeRows): the balances they
// show, with the adjustments the month books after them.
struct MonthlySolver::RowWriter {
    RowWriter(MonthlySolver &solver, Side &side, const std::vector<Money> &issues, Money endValue, double endQuantity,
              const MonthChoice *choice)
        : ms(solver), s(side), o(issues), end(endValue), endQty(endQuantity), closed(choice), pair{s.wh, ms.m_item},
          tailAdjusted(closed && closed->adjustTail && end == Money() &&
                       std::fabs(endQty) * std::pow(10.0, closed->quantityDecimals) < 0.5 - kUnitEps),
          qty(s.qty), shift(s.owedWorth), apartLeft(s.value),
          owedWalk(s.startQty, s.lastBalance, quantitySign(endQty) < 0)
    {
        coveredEnd = endBeforeCover();
        // The adjustments stand after the last row of the covering
        // document's position.
        if (s.coverRow && !s.adjusted.empty()) {
            bookAt = *s.coverRow;
            while (*bookAt + 1 < s.end &&
                   compareLedgerPositions(s.rows[*bookAt + 1].order, s.rows[*s.coverRow].order) == 0)
                ++*bookAt;
        }
        // A value left on no stock is booked after the last row of its
        // position, each row of it holding the balance after it.
        if (s.writeOffRow && !s.writtenOff.empty()) {
            writeOffAt = *s.writeOffRow;
            while (*writeOffAt + 1 < s.end &&
                   compareLedgerPositions(s.rows[*writeOffAt + 1].order, s.rows[*s.writeOffRow].order) == 0)
                ++*writeOffAt;
        }
        // Adjustments booked at once stand after the last row of their
        // position too.
        immediate = s.immediate;
        for (const auto &off : s.twinOff)
            if (std::none_of(s.kept.begin(), s.kept.end(), [&off](const auto &k) { return k.first == off.first; }))
                immediate.push_back(off);
        for (const auto &[row, booked] : immediate) {
            size_t at = row;
            while (at + 1 < s.end && compareLedgerPositions(s.rows[at + 1].order, s.rows[row].order) == 0)
                ++at;
            immediateAt.push_back({at, &booked});
        }
    }

    bool shownAsNone(double q) const
    {
        return tailAdjusted && std::fabs(q) * std::pow(10.0, closed->quantityDecimals) < 0.5 - kUnitEps;
    }
    Money worth(double q) const { return q == 0 || shownAsNone(q) ? Money() : ms.worthAt(s, q); }
    // A side that started below zero: its balances hold the shortfall
    // it started with until the cover (`shift`), then what the
    // adjustments left.
    double shown(double q) const { return quantityAtTenPlaces(q - s.owedQty); }
    // A side priced apart keeps what its rows leave, not its quantity
    // at A: below zero a balance is what the month's rows left up to
    // it (start + in - out, `apartLeft`), so that each row that takes the
    // stock further below zero changes it by what that row took (goods
    // sent back to a supplier their own amount, not their quantity at A)
    // and what is owed is read back at what each owing row took.
    // A side that started below zero and holds the goods the month ends
    // with before the cover takes what it owed holds what the month
    // priced them at (`coveredEnd`): quantity at A with the rounding's
    // rest, so that the cover leaves what entered less what left.
    Money held(double q) const
    {
        const Money w = !s.system && quantitySign(shown(q)) < 0 && !shownAsNone(q) ? apartLeft
                        : coveredEnd && !quantityDiffers(q, coveredEnd->first) ? coveredEnd->second
                                                                               : worth(q);
        const Money h = quantitySign(s.owedQty) > 0 ? checkedPlus(w, shift, ms.m_item, s.wh) : w;
        return checkedPlus(h, keptShift, ms.m_item, s.wh);
    }
    // What the month ends with before the cover, where the end is the
    // cover's: the month's end less what it owed plus what the cover
    // booked.
    std::optional<std::pair<double, Money>> endBeforeCover() const
    {
        if (quantitySign(s.owedQty) <= 0 || !(s.system || s.tie >= 0) || s.tailTaker || tailAdjusted)
            return std::nullopt;
        Money v = checkedPlus(checkedPlus(end, -ms.keptOf(s), ms.m_item, s.wh), -s.owedWorth, ms.m_item, s.wh);
        for (const CostState::Adjustment &a : s.adjusted)
            v = checkedPlus(v, a.amount, ms.m_item, s.wh);
        return std::pair{quantityAtTenPlaces(endQty + s.owedQty), v};
    }
    bool immediateAfter(size_t k) const
    {
        return std::any_of(immediateAt.begin(), immediateAt.end(), [k](const auto &b) { return b.first == k; });
    }
    // The rows booked after a row stand in the ledger's order of their
    // numbers: the last of them holds the balance the owing walk takes.
    void noteBooked(const QString &relationNo, int itm, Money balance)
    {
        if (!lastBooked || compareText(relationNo, std::get<0>(*lastBooked)) > 0 ||
            (compareText(relationNo, std::get<0>(*lastBooked)) == 0 && itm >= std::get<1>(*lastBooked)))
            lastBooked = std::tuple{relationNo, itm, balance};
    }

    // Whether row k holds the month's end: the last row, with nothing
    // booked after it, or one that stands at the same place in the ledger
    // as every row after it (twins under one number), which the ledger's
    // order does not tell apart from the last.
    bool endsTheSide(size_t k) const
    {
        for (size_t e = k; e < s.end; ++e)
            if (bookAt == e || writeOffAt == e || (immediateAfter(e) && !bookedBefore(e, k)) ||
                (e > k && compareLedgerKeys(s.rows[e].order, s.rows[k].order) != 0))
                return false;
        return true;
    }
    // Whether every adjustment booked at once after row e stands before
    // row k in the ledger's order (a twin's shortened number may sort
    // before a row of the same position that its twin follows).
    bool bookedBefore(size_t e, size_t k) const
    {
        for (size_t a = 0; a < immediateAt.size(); ++a)
            if (immediateAt[a].first == e &&
                (compareLedgerPositions(s.rows[e].order, s.rows[k].order) != 0 ||
                 compareText(shortfallNumber(s.rows[immediate[a].first].order.relationNo, immediateAt[a].second->no),
                             s.rows[k].order.relationNo) >= 0))
                return false;
        return true;
    }
    // Whether a row of row k's position stands after a booking of that
    // number in the ledger's order.
    bool sortsAfterBooked(size_t k, const QString &no) const
    {
        for (size_t e = k + 1; e-- > s.at && compareLedgerPositions(s.rows[e].order, s.rows[k].order) == 0;)
            if (compareText(s.rows[e].order.relationNo, no) > 0)
                return true;
        return false;
    }

    // Row k, and what is booked after it.
    void row(size_t k)
    {
        const LedgerRow &r = s.rows[k];
        const bool last = endsTheSide(k);
        lastBooked.reset();
        for (const auto &[row, amount] : s.kept)
            if (row == k)
                keptShift = checkedPlus(keptShift, amount, ms.m_item, s.wh);
        if (r.in) {
            // Untaxed, a row keeps its amount with tax.
            const Money in = s.inAmount[k - s.at];
            qty = quantityAtTenPlaces(qty + r.inQty);
            apartLeft = checkedPlus(apartLeft, in, ms.m_item, s.wh);
            const Money bal = last ? end : held(qty);
            if (s.sender[k - s.at] >= 0 && in != amountOf(r.inPrice)) {
                const double unit =
                    !quantityIsNothing(r.inQty) ? in.per(r.inQty, ms.places(closed)).value_or(0.0) : 0.0;
                Prepared &w = ms.m_db.statement(
                    QStringLiteral("UPDATE ItemMoveTable SET ItemMoveInPrice = :p, ItemMoveInUnitPrice = :u, "
                                   "ItemMoveStocksQuantity = :q, ItemMoveStocksUnitPrice = :c, ItemMoveStocksPrice = "
                                   ":v WHERE ") +
                    (ms.m_db.isPostgres() ? QStringLiteral("ctid = CAST(:k AS tid)")
                                          : QStringLiteral("rowid = CAST(:k AS INTEGER)")));
                w.bind("p", recordedAmount(in, ms.m_item, s.wh).toDouble())
                    .bind("u", unit)
                    .bind("q", shown(qty))
                    .bind("c", s.unitCost)
                    .bind("v", recordedAmount(bal, ms.m_item, s.wh).toDouble())
                    .bind("k", ms.m_db.isPostgres() ? QVariant(tidText(r.key)) : r.key)
                    .exec();
                w.finish();
                s.newIn.insert(qint64(k), {in, unit});
                ms.noteChangedIn(pair);
            } else {
                ms.store(pair, r, r.outUnit, amountOf(r.outPrice), shown(qty), s.unitCost, bal);
            }
            owedWalk.row(r, bal);
        } else {
            const Money cost = o[k - s.at];
            qty = quantityAtTenPlaces(qty - r.outQty);
            apartLeft = checkedPlus(apartLeft, -cost, ms.m_item, s.wh);
            const Money bal = last ? end : held(qty);
            ms.store(pair, r, s.unitCost, cost, shown(qty), s.unitCost, bal);
            owedWalk.row(r, bal);
            if (r.moveCase == kAssemblyOut)
                ms.m_assemblyOuts.push_back({r.order.relationNo, r.order.itm, cost, pair});
        }
        writeImmediate(k);
        if (writeOffAt == k)
            writeWrittenOff(k);
        if (bookAt == k)
            writeCover(k);
        if (lastBooked)
            owedWalk.booked(std::get<2>(*lastBooked));
    }

    // The adjustments booked at once after row k.
    void writeImmediate(size_t k)
    {
        for (size_t a = 0; a < immediateAt.size(); ++a) {
            if (immediateAt[a].first != k)
                continue;
            const BookedAdjustment &adj = *immediateAt[a].second;
            const LedgerRow &c = s.rows[immediate[a].first];
            bool later = bookAt == k || writeOffAt == k || sortsAfterBooked(k, shortfallNumber(c.order.relationNo, adj.no));
            for (size_t b = a + 1; b < immediateAt.size(); ++b)
                later = later || immediateAt[b].first == k;
            const Money bal = k + 1 == s.end && !later ? end : held(qty);
            const QString no = shortfallNumber(c.order.relationNo, adj.no);
            noteBooked(no, c.order.itm, bal);
            ms.m_writer.insert({c.date, no, c.order.itm, s.wh, ms.m_item, kOut,
                                kCostAdjust, adj.note, adj.amount.toDouble(), shown(qty), s.unitCost,
                                bal.toDouble(), c.order.workTime,
                                c.order.postNo});
            // A twin's value the goods took on goes with them.
            if (!adj.passes.isEmpty())
                ms.m_passedOn.push_back({c.order, adj.no, adj.itm, adj.passes, adj.amount});
        }
    }

    // A value left on no stock, booked after row k.
    void writeWrittenOff(size_t k)
    {
        const LedgerRow &c = s.rows[*s.writeOffRow];
        for (Recomputer::PassedOn p : s.writeOffPassed) {
            p.at = c.order;
            ms.m_passedOn.push_back(std::move(p));
        }
        for (const BookedAdjustment &adj : s.writtenOff)
            if (!adj.passes.isEmpty())
                ms.m_passedOn.push_back({c.order, adj.no, adj.itm, adj.passes, adj.amount});
        for (size_t a = 0; a < s.writtenOff.size(); ++a) {
            const BookedAdjustment &adj = s.writtenOff[a];
            const bool veryLast = k + 1 == s.end && a + 1 == s.writtenOff.size();
            if (s.writtenOffWithin)
                apartLeft = checkedPlus(apartLeft, -adj.amount, ms.m_item, s.wh);
            noteBooked(shortfallNumber(c.order.relationNo, adj.no), c.order.itm, veryLast ? end : held(qty));
            ms.m_writer.insert({c.date, shortfallNumber(c.order.relationNo, adj.no), c.order.itm, s.wh, ms.m_item,
                                kOut, kCostAdjust, adj.note.isEmpty() ? shortfallNote(adj.no, adj.itm) : adj.note,
                                adj.amount.toDouble(), shown(qty), s.unitCost,
                                (veryLast ? end : held(qty)).toDouble(), c.order.workTime, c.order.postNo});
        }
    }

    // The cover's adjustments, booked after row k.
    void writeCover(size_t k)
    {
        const LedgerRow &c = s.rows[*s.coverRow];
        for (Recomputer::PassedOn p : s.coverPassed) {
            p.at = c.order;
            ms.m_passedOn.push_back(std::move(p));
        }
        Money bal2 = held(qty);
        const auto nameOf = [&](int ref) -> std::pair<QString, int> {
            if (ref >= 0 && size_t(ref) < s.owedNames.size())
                return s.owedNames[size_t(ref)];
            return {QString(), 0};
        };
        const std::vector<BookedAdjustment> booked = bookedInOrder(s.adjusted, nameOf);
        for (size_t a = 0; a < booked.size(); ++a) {
            const BookedAdjustment &adj = booked[a];
            shift = checkedPlus(shift, -adj.amount, ms.m_item, s.wh);
            bal2 = checkedPlus(bal2, -adj.amount, ms.m_item, s.wh);
            const bool veryLast = k + 1 == s.end && a + 1 == booked.size();
            noteBooked(shortfallNumber(c.order.relationNo, adj.no), c.order.itm, veryLast ? end : bal2);
            ms.m_writer.insert({c.date, shortfallNumber(c.order.relationNo, adj.no), c.order.itm, s.wh, ms.m_item,
                                kOut, kCostAdjust, shortfallNote(adj.no, adj.itm), adj.amount.toDouble(),
                                shown(qty), s.unitCost, (veryLast ? end : bal2).toDouble(), c.order.workTime,
                                c.order.postNo});
        }
    }

    MonthlySolver &ms;
    Side &s;
    const std::vector<Money> &o;
    const Money end;
    const double endQty;
    const MonthChoice *closed;
    const StockPair pair;
    const bool tailAdjusted;
    double qty;
    Money shift;
    Money keptShift;  // the twins kept on the balance so far
    Money apartLeft;
    std::optional<std::pair<double, Money>> coveredEnd;
    // The adjustments stand after the last row of the covering
    // document's position; a value left on no stock after the last row
    // of its position; adjustments booked at once too.
    std::optional<size_t> bookAt;
    std::optional<size_t> writeOffAt;
    std::vector<std::pair<size_t, BookedAdjustment>> immediate;
    std::vector<std::pair<size_t, const BookedAdjustment *>> immediateAt;
    // What the side owes at the month's end, walked through the rows
    // as written.
    MonthOwedWalk owedWalk;
    std::optional<std::tuple<QString, int, Money>> lastBooked;
};

void MonthlySolver::writeRows(Side &s, const std::vector<Money> &o, Money end, double endQty, const QString &month,
                              const MonthChoice *closed)
{
    RowWriter w(*this, s, o, end, endQty, closed);
    for (size_t k = s.at; k < s.end; ++k)
        w.row(k);
    MonthOwedWalk &owedWalk = w.owedWalk;
    const StockPair &pair = w.pair;
    const bool hadRows = s.end > s.at;
    if (hadRows) {
        // What the month ends owing is what the next month starts
        // owing: kept (or what was kept there removed) at the next
        // flush, after the rows.
        std::optional<MonthOwedStart> owedEnd;
        if (quantitySign(endQty) < 0) {
            owedEnd = owedWalk.end(endQty, end, [&]() -> const MonthOwedStart & {
                return startOwed(s, month + QStringLiteral("-01"));
            });
            m_owedKept.push_back({pair, monthAfter(month), owedEnd});
        }
        s.owedStart = std::move(owedEnd);
        s.priced = true;
        s.startDate = s.rows[s.end - 1].date;
        s.lastBalance = owedWalk.balance();
    }
    if (hadRows && month == m_lastClosed) {
        m_closedPairs.append(pair);
        m_closedAverages.append(s.unitCost);
    }
    s.at = s.end;
    s.qty = endQty;
    s.value = end;
    if (hadRows) {
        s.unit = s.unitCost;
        s.history = true;
    }
}

void MonthlySolver::store(const StockPair &pair, const LedgerRow &r, double outUnit, Money outPrice, double bq,
                          double bu, Money bp)
{
    if (!differs(r.outUnit, outUnit) && amountOf(r.outPrice) == outPrice && !quantityDiffers(r.balQty, bq) &&
        !differs(r.balUnit, bu) && amountOf(r.balPrice) == bp)
        return;
    m_writer.add(pair, r.key, outUnit, outPrice, bq, bu, bp);
}

}  // namespace kelvo::db::proc::cost
