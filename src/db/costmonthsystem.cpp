// The monthly average: one month of an item across its warehouses, the
// twins, the values passed through transfers, the exact system and its
// bounds.

#include "db/costmonthly.h"

namespace kelvo::db::proc::cost {

namespace {

// Whether a twin is the difference of that cover: its number begins with
// the covering document and it stands at the cover's position. One that
// comes back onto the stock of the cover's own side came round whole (a
// twin never goes back round in shares): it is a term of that side's
// average in findTwinTerms whether or not the rows it went round by still
// stand as a chain of bookings (a pass may have left one at nothing, or
// not written one yet). Read at what it holds, it would bring back what an
// earlier solve of the month stored and rounded, and round a ring the
// month's value would shrink a pass at a time and never reach its answer.
bool ofCover(const LedgerRow &twin, const LedgerRow &cover)
{
    LedgerKey at = twin.order;
    at.relationNo = at.relationNo.section(QLatin1Char('-'), 0, 0);
    return compareLedgerPositions(at, cover.order) == 0;
}

}  // namespace

void MonthlySolver::findTwinTerms()
{
    for (Side &s : m_sides) {
        s.twinTerms.clear();
        s.tookBack = false;
    }
    bool anyTwin = false;
    for (const Side &s : m_sides)
        for (size_t k = s.at; k < s.end && !anyTwin; ++k)
            anyTwin = isPassedOnTwin(s.rows[k]);
    if (!anyTwin)
        return;
    for (int j = 0; j < int(m_sides.size()); ++j) {
        const Side &from = m_sides[size_t(j)];
        if (!from.system || quantitySign(from.owedQty) <= 0)
            continue;
        double up = from.inQty;
        for (size_t r = from.at; r < from.end; ++r)
            if (!from.rows[r].in && quantitySign(from.rows[r].outQty) < 0)
                up -= from.rows[r].outQty;
        const double k = std::min(from.owedQty, up);
        if (quantitySign(k) <= 0)
            continue;
        std::optional<size_t> coverRow;
        double cum = 0;
        for (size_t r = from.at; r < from.end && !coverRow; ++r)
            if (from.rows[r].in || quantitySign(from.rows[r].outQty) < 0) {
                cum += from.rows[r].in ? from.rows[r].inQty : -from.rows[r].outQty;
                if (quantitySign(cum - k) >= 0)
                    coverRow = r;
            }
        if (!coverRow)
            continue;
        const MonthOwedStart &owing = startOwed(m_sides[size_t(j)], from.rows[from.at].date.left(7) + QStringLiteral("-01"));
        const CostState &c = owing.state;
        const OwedNames &names = owing.names;
        const std::vector<QString> &cases = owing.cases;
        // The pieces covered, oldest first, and what they went at.
        QHash<QString, std::pair<double, Money>> covered;  // by transfer document
        const bool all = quantitySign(k - from.owedQty) >= 0;
        double left = k;
        for (size_t e = 0; e < c.shortfall.size() && quantitySign(left) > 0; ++e) {
            const CostState::Shortfall &f = c.shortfall[e];
            const bool last = e + 1 == c.shortfall.size();
            const double take = last && all ? left : std::min(f.qty, left);
            left = quantityAtTenPlaces(left - take);
            const bool whole = (last && all) || quantitySign(take - f.qty) >= 0;
            const Money priced = whole ? f.value : f.value.tryShare(take, f.qty, Money::kPlaces).value_or(Money());
            if (f.ref < 0 || size_t(f.ref) >= cases.size() || cases[size_t(f.ref)] != kTransferOut)
                continue;
            auto &[qty, value] = covered[names[size_t(f.ref)].first.toLower()];
            qty += take;
            value = plus(value, priced);
        }
        const LedgerRow &cover = from.rows[*coverRow];
        // Every piece the cover prices went out by a transfer: none left
        // for good, so a twin with nowhere to go stays among the
        // warehouses its goods went round (takeBackGoneRound).
        double byTransfers = 0;
        for (const auto &[qty, value] : std::as_const(covered))
            byTransfers = quantityAtTenPlaces(byTransfers + qty);
        const bool onlyTransfersCovered = quantityIsNothing(k - byTransfers);
        // In the order of their documents: twins that went round by the
        // same transfers are shortened to one number, and each row is the
        // term of one of them, the first the first.
        QStringList coveredNos = covered.keys();
        std::sort(coveredNos.begin(), coveredNos.end());
        // The pieces whose twins come where their pair holds nothing and
        // go on with their goods back to this side by a transfer: come
        // back on its stock, each would be a term of its own average.
        double goingRound = 0;
        for (const QString &coveredNo : std::as_const(coveredNos)) {
            const QString no = shortfallNumber(cover.order.relationNo, coveredNo);
            bool round = false;
            for (int i = 0; i < int(m_sides.size()) && !round; ++i) {
                const Side &to = m_sides[size_t(i)];
                for (size_t r = to.at; i != j && r < to.end && !round; ++r)
                    round = isPassedOnTwin(to.rows[r]) && to.rows[r].order.itm == cover.order.itm &&
                            compareText(to.rows[r].order.relationNo, no) == 0 && goesRoundTo(i, r, j);
            }
            if (round)
                goingRound = quantityAtTenPlaces(goingRound + covered.value(coveredNo).first);
        }
        for (const QString &coveredNo : std::as_const(coveredNos)) {
            const auto it = covered.constFind(coveredNo);
            const QString no = shortfallNumber(cover.order.relationNo, it.key());
            // The twin and, where it comes when its pair holds nothing
            // and goes on whole with its goods by a transfer
            // (roundToTheCover), the twin that transfer makes, and so on
            // round.
            QStringList names{no};
            for (qsizetype n = 0; n < names.size() && names.size() <= qsizetype(m_sides.size()) + 1; ++n)
                for (const Side &m : m_sides)
                    for (const auto &[row, booked] : m.immediate)
                        if (compareText(m.rows[row].order.relationNo, names[n]) == 0 && booked.passes == kTransferOut &&
                            std::count_if(m.immediate.begin(), m.immediate.end(),
                                          [row = row](const auto &b) { return b.first == row; }) == 1)
                            names << shortfallNumber(names[n], booked.no);
            // The one row where that twin came onto stock.
            bool termed = false;
            for (int i = 0; i < int(m_sides.size()) && !termed; ++i) {
                Side &to = m_sides[size_t(i)];
                if (!to.system)
                    continue;
                double running = quantitySign(to.owedQty) > 0 ? -to.owedQty : to.qty;
                for (size_t r = to.at; r < to.end && !termed; ++r) {
                    const LedgerRow &t = to.rows[r];
                    const double before = std::exchange(running, quantityAtTenPlaces(running + (t.in ? t.inQty : -t.outQty)));
                    const bool cameBack = i == j && covered.size() == 1 && quantitySign(before) > 0 && ofCover(t, cover);
                    if (!isPassedOnTwin(t) || t.order.itm != cover.order.itm ||
                        (!cameBack && std::none_of(names.begin(), names.end(),
                                                   [&t](const QString &n) { return compareText(t.order.relationNo, n) == 0; })) ||
                        std::any_of(to.twinTerms.begin(), to.twinTerms.end(), [r](const Side::TwinTerm &w) { return w.row == r; }))
                        continue;
                    const bool booked =
                        to.bookedAtOnce(r);
                    // Come back to the side whose cover it is with goods
                    // that covered what that side owed, where it would be
                    // booked against itself (its goods went nowhere on):
                    // it is a term of that cover (where the month then
                    // has one answer within its bounds: solveMonth).
                    // Come with its pair holding nothing and passed on with
                    // its goods back round to the cover's side, where they
                    // are all the cover has (no goods there would hold it),
                    // and none of the pieces the cover prices left for good
                    // (else it follows the goods to where they left): it is
                    // a term of the side it came to, whose month averaged
                    // its goods.
                    if (i != j || quantitySign(before) > 0 || !m_ownCoverTerms || !takeBackFromImmediate(to, r))
                        if (quantitySign(before) <= 0 || booked)
                            if (i == j || quantitySign(before) > 0 || !m_ownCoverTerms || !onlyTransfersCovered ||
                                compareText(t.order.relationNo, no) != 0 || !takeBackGoneRound(i, r, j, k, goingRound))
                                continue;
                    to.twinTerms.push_back({r, j, it->first, it->second, it.key()});
                    // One that would multiply the month's value round its
                    // ring is booked at once where it can be.
                    if (i != j && !systemDilutes() && bookTwinAtOnce(to, r))
                        to.twinTerms.pop_back();
                    termed = true;
                }
            }
        }
    }
}

bool MonthlySolver::systemDilutes() const
{
    const std::vector<int> places = systemPlaces();
    return places.empty() || dilutes(equations(), places);
}

bool MonthlySolver::dilutes(const std::vector<Equation> &eqs, const std::vector<int> &places) const
{
    // One ten-thousandth entering every warehouse: every average comes out
    // above zero where each is a weighted mean of what entered.
    const std::optional<MonthSystem> system = solvedSystem(eqs, places, [](size_t) { return Money::fromUnits(1); });
    if (!system)
        return false;
    for (size_t i = 0; i < eqs.size(); ++i)
        if (sgn(system->average(i)) <= 0)
            return false;
    return true;
}

bool MonthlySolver::bookTwinAtOnce(Side &s, size_t k)
{
    const LedgerRow &r = s.rows[k];
    std::vector<BookedAdjustment> found = writeOffTargets(s, k, storedAmount(r.inPrice, m_item, s.wh));
    bool self = false;
    for (const BookedAdjustment &b : found) {
        if (b.passes.isEmpty() && compareText(b.no, r.order.relationNo) == 0 && b.itm == r.order.itm) {
            self = true;
            continue;
        }
        // A transfer's issue or an assembly part would carry it on round
        // the ring its goods go: it stays a term.
        if (!b.passes.isEmpty())
            return false;
        for (const LedgerRow &o : s.rows)
            if (!o.in && o.order.itm == b.itm && compareText(o.order.relationNo, b.no) == 0 &&
                passesValueOn(o.moveCase))
                return false;
    }
    // Booked against itself it would leave the item's sum: it stays on the
    // side's balance (keepOwingTwins), where the month ends with goods (or
    // goods owed) to hold it.
    if (self && quantityIsNothing(quantityAt(s, s.end - 1)))
        return false;
    if (self)
        s.unfitTwins.push_back(k);
    const Money amount = s.inAmount[k - s.at];
    s.outsideValue = checkedPlus(s.outsideValue, -amount, m_item, s.wh);
    s.inAmount[k - s.at] = Money();
    for (BookedAdjustment &b : found)
        s.immediate.push_back({k, std::move(b)});
    return true;
}

bool MonthlySolver::takeBackFromImmediate(Side &s, size_t k)
{
    const LedgerRow &r = s.rows[k];
    const auto booked = [k](const auto &b) { return b.first == k; };
    const auto elsewhere = [&](const auto &b) {
        return b.first == k && (compareText(b.second.no, r.order.relationNo) != 0 || b.second.itm != r.order.itm ||
                                !b.second.passes.isEmpty());
    };
    if (std::none_of(s.immediate.begin(), s.immediate.end(), booked) ||
        std::any_of(s.immediate.begin(), s.immediate.end(), elsewhere))
        return false;
    s.immediate.erase(std::remove_if(s.immediate.begin(), s.immediate.end(), booked), s.immediate.end());
    const Money amount = storedAmount(s.rows[k].inPrice, m_item, s.wh);
    s.inAmount[k - s.at] = amount;
    s.outsideValue = checkedPlus(s.outsideValue, amount, m_item, s.wh);
    m_tookBack = s.tookBack = true;
    return true;
}

bool MonthlySolver::goesRoundTo(int i, size_t k, int cover) const
{
    const Side &s = m_sides[size_t(i)];
    const Side &c = m_sides[size_t(cover)];
    std::optional<size_t> on;
    for (const auto &[row, b] : s.immediate) {
        if (row != k)
            continue;
        if (on || b.passes != kTransferOut)
            return false;
        for (size_t m = s.at; m < s.end && !on; ++m)
            if (!s.rows[m].in && s.rows[m].moveCase == kTransferOut &&
                compareText(s.rows[m].order.relationNo, b.no) == 0 && s.rows[m].order.itm == b.itm)
                on = m;
        if (!on)
            return false;
    }
    if (!on)
        return false;
    for (size_t m = 0; m < c.sender.size(); ++m)
        if (c.sender[m] == i && c.senderRow[m] == *on)
            return true;
    return false;
}

bool MonthlySolver::takeBackGoneRound(int i, size_t k, int cover, double covered, double goingRound)
{
    Side &s = m_sides[size_t(i)];
    const Side &c = m_sides[size_t(cover)];
    if (!quantityIsNothing(c.qty + c.inQty - covered) && ownCoverTermDilutes(cover, goingRound))
        return false;
    if (!goesRoundTo(i, k, cover))
        return false;
    s.immediate.erase(std::remove_if(s.immediate.begin(), s.immediate.end(), [k](const auto &b) { return b.first == k; }),
                      s.immediate.end());
    const Money amount = storedAmount(s.rows[k].inPrice, m_item, s.wh);
    s.inAmount[k - s.at] = amount;
    s.outsideValue = checkedPlus(s.outsideValue, amount, m_item, s.wh);
    m_tookBack = s.tookBack = true;
    return true;
}

bool MonthlySolver::ownCoverTermDilutes(int cover, double pieces) const
{
    const Side &c = m_sides[size_t(cover)];
    if (!c.system)
        return true;
    std::vector<Equation> eqs = equations();
    size_t e = 0;
    for (int i = 0; i < cover; ++i)
        e += m_sides[size_t(i)].system ? 1 : 0;
    auto &terms = eqs[e].terms;
    terms.erase(std::remove_if(terms.begin(), terms.end(), [cover](const auto &t) { return t.first == cover; }),
                terms.end());
    terms.push_back({cover, pieces});
    return dilutes(eqs, systemPlaces());
}

bool MonthlySolver::ownCoverTermsHold() const
{
    for (const Side &s : m_sides)
        if (s.tookBack && !s.system)
            return false;
    try {
        checkBounds();
    } catch (const CostRefused &) {
        return false;
    }
    return true;
}

Money MonthlySolver::twinOffOf(const Side &s, size_t k)
{
    for (const auto &[row, b] : s.twinOff)
        if (row == k)
            return b.amount;
    return Money();
}

void MonthlySolver::priceTwins()
{
    for (Side &s : m_sides)
        for (const Side::TwinTerm &w : s.twinTerms)
            if (s.system && m_sides[size_t(w.sender)].system)
                s.inAmount[w.row - s.at] = checkedPlus(
                    checkedPlus(amountAt(m_sides[size_t(w.sender)], w.qty).amount, -w.priced, m_item, s.wh),
                    -twinOffOf(s, w.row), m_item, s.wh);
}

bool MonthlySolver::splitTwins()
{
    bool split = false;
    for (Side &s : m_sides) {
        // Only a side that receives a twin this month has one to split.
        if (std::none_of(s.rows.begin() + qsizetype(s.at), s.rows.begin() + qsizetype(s.end),
                         [](const LedgerRow &r) { return isPassedOnTwin(r); }))
            continue;
        mpq_class qty = exactQuantity(s.qty), value = unitsOf(s.value);
        // A side that starts owing: the month's first goods cover what it
        // owes and leave at its month's cost (settleOwed), so the goods on
        // hand are those beyond it, worth what they brought less that.
        if (quantitySign(s.owedQty) > 0) {
            qty -= exactQuantity(s.owedQty);
            value -= s.system ? mpq_class(s.average * exactQuantity(s.owedQty))
                              : mpq_class(unitsOf(amountAt(s, s.owedQty).amount));
        }
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            if (!r.in && quantitySign(r.outQty) >= 0)
                continue;
            qty += exactQuantity(r.in ? r.inQty : -r.outQty);
            if (r.in)
                value += broughtValue(s, k);
            else
                value -= s.system ? mpq_class(s.average * exactQuantity(r.outQty))
                                  : mpq_class(unitsOf(amountAt(s, r.outQty).amount));
            if (!isPassedOnTwin(r) || sgn(qty) <= 0 || sgn(value) >= 0 ||
                s.bookedAtOnce(k))
                continue;
            mpz_class below = value.get_num() / value.get_den();  // toward zero
            if (below * value.get_den() != value.get_num())
                below -= 1;  // further below
            const Money off = Money::fromUnits(below.get_si());
            const auto same = std::find_if(s.twinOff.begin(), s.twinOff.end(), [k](const auto &b) { return b.first == k; });
            if (same != s.twinOff.end()) {
                same->second.amount = plus(same->second.amount, off);
            } else {
                BookedAdjustment b = notBackTheWayItCame(r, writeOffTarget(s, k));
                if (compareText(b.no, r.order.relationNo) == 0 && b.itm == r.order.itm)
                    if (std::optional<BookedAdjustment> on = splitOnToSystem(s, k))
                        b = std::move(*on);
                b.amount = off;
                s.twinOff.push_back({k, b});
            }
            takeSplitPart(s, k);
            s.inAmount[k - s.at] = minus(s.inAmount[k - s.at], off);
            if (std::none_of(s.twinTerms.begin(), s.twinTerms.end(), [&](const Side::TwinTerm &w) {
                    return w.row == k && s.system && m_sides[size_t(w.sender)].system;
                }))
                s.outsideValue = checkedPlus(s.outsideValue, -off, m_item, s.wh);
            value -= unitsOf(off);
            split = true;
        }
    }
    return split;
}

std::optional<BookedAdjustment> MonthlySolver::splitOnToSystem(const Side &s, size_t k)
{
    const LedgerRow &r = s.rows[k];
    const auto on = goodsWentOn(m_db, s.wh, m_item, s.rows, k, quantityAt(s, k), false);
    if (!on || std::get<2>(*on) != kTransferOut)
        return std::nullopt;
    const auto &[no, itm, moveCase] = *on;
    if (splitPartAt(no, shortfallNumber(r.order.relationNo, no)).first < 0)
        return std::nullopt;
    return BookedAdjustment{no, itm, Money(), writeOffNote(r, no, itm), moveCase};
}

std::pair<int, std::optional<size_t>> MonthlySolver::splitPartAt(const QString &transfer, const QString &part) const
{
    // The warehouse the transfer's receiving row stands at (it may be
    // dated before the rows read).
    Prepared &q = m_db.statement(QStringLiteral("SELECT WarehouseNo FROM ItemMoveTable WHERE RelationNo = :r AND ItemNo = :i "
                                                "AND MoveCase = :c"));
    QSqlQuery &found = q.bind("r", transfer).bind("i", m_item).bind("c", kTransferIn).exec();
    const QString wh = found.next() ? found.value(0).toString() : QString();
    q.finish();
    for (int i = 0; i < int(m_sides.size()) && !wh.isEmpty(); ++i) {
        const Side &t = m_sides[size_t(i)];
        if (!t.system || compareText(t.wh, wh) != 0)
            continue;
        for (size_t m = t.at; m < t.end; ++m)
            if (t.rows[m].in && t.rows[m].moveCase == kCostAdjust && compareText(t.rows[m].order.relationNo, part) == 0)
                return {i, m};
        return {i, std::nullopt};
    }
    return {-1, std::nullopt};
}

void MonthlySolver::leaveOutSplitParts()
{
    for (const Side &s : m_sides)
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            if (!isPassedOnTwin(r) ||
                s.bookedAtOnce(k))
                continue;
            for (Side &t : m_sides) {
                if (&t == &s || !t.system)
                    continue;
                for (size_t m = t.at; m < t.end; ++m) {
                    const LedgerRow &p = t.rows[m];
                    if (!p.in || p.moveCase != kCostAdjust || p.order.itm != r.order.itm)
                        continue;
                    const QString via = p.order.relationNo.section(QLatin1Char('-'), -1);
                    if (compareText(shortfallNumber(r.order.relationNo, via), p.order.relationNo) != 0 ||
                        t.bookedAtOnce(m) ||
                        std::any_of(t.twinTerms.begin(), t.twinTerms.end(), [m](const Side::TwinTerm &w) { return w.row == m; }))
                        continue;
                    const auto [i, at] = splitPartAt(via, p.order.relationNo);
                    if (i < 0 || !at || &m_sides[size_t(i)] != &t || *at != m)
                        continue;
                    Money &brought = t.inAmount[m - t.at];
                    t.outsideValue = checkedPlus(t.outsideValue, -brought, m_item, t.wh);
                    brought = Money();
                }
            }
        }
}

void MonthlySolver::takeSplitPart(const Side &s, size_t k)
{
    const auto booked = std::find_if(s.twinOff.begin(), s.twinOff.end(), [k](const auto &b) { return b.first == k; });
    if (booked == s.twinOff.end() || booked->second.passes != kTransferOut)
        return;
    const auto [i, m] = splitPartAt(booked->second.no, shortfallNumber(s.rows[k].order.relationNo, booked->second.no));
    if (i < 0 || !m)
        return;
    Side &t = m_sides[size_t(i)];
    if (&t == &s || t.bookedAtOnce(*m) ||
        std::any_of(t.twinTerms.begin(), t.twinTerms.end(), [m = *m](const Side::TwinTerm &w) { return w.row == m; }))
        return;
    Money &brought = t.inAmount[*m - t.at];
    t.outsideValue = checkedPlus(t.outsideValue, minus(booked->second.amount, brought), m_item, t.wh);
    brought = booked->second.amount;
}

void MonthlySolver::findPassing()
{
    const int n = int(m_sides.size());
    for (Side &s : m_sides) {
        s.passRow.reset();
        s.passTo = -1;
    }
    for (int i = 0; i < n; ++i) {
        Side &s = m_sides[size_t(i)];
        // A side that starts the month owing (priced as if at nothing, its
        // shortfall apart) does not end at nothing: the month's goods cover
        // what it owes first, and what its last transfer takes is no rest.
        if (s.system || quantitySign(s.owedQty) > 0)
            continue;
        double qty = s.qty;
        bool other = false;
        std::optional<size_t> last;
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            if (r.in) {
                qty = quantityAtTenPlaces(qty + r.inQty);
                continue;
            }
            qty = quantityAtTenPlaces(qty - r.outQty);
            if (quantitySign(r.outQty) > 0 && r.moveCase == kTransferOut)
                last = k;
            else if (quantitySign(r.outQty) > 0)
                other = true;
        }
        if (qty != 0 || other || !last || setsAValue(s))
            continue;
        for (int j = 0; j < n && s.passTo < 0; ++j) {
            const Side &to = m_sides[size_t(j)];
            for (size_t k = 0; k < to.sender.size(); ++k)
                if (to.sender[k] == i && to.senderRow[k] == *last) {
                    s.passRow = last;
                    s.passTo = j;
                    break;
                }
        }
    }
    // A ring of sides each passing on to the next: none of them passes.
    std::vector<bool> ring(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        int j = m_sides[size_t(i)].passTo;
        for (int steps = 0; j >= 0 && j != i && steps < n; ++steps)
            j = m_sides[size_t(j)].passRow ? m_sides[size_t(j)].passTo : -1;
        ring[size_t(i)] = j == i;
    }
    for (int i = 0; i < n; ++i)
        if (ring[size_t(i)]) {
            m_sides[size_t(i)].passRow.reset();
            m_sides[size_t(i)].passTo = -1;
        }
}

void MonthlySolver::addTransfersIn(const Side &s, PassThrough &v) const
{
    for (size_t k = 0; k < s.sender.size(); ++k) {
        const int j = s.sender[k];
        if (j < 0)
            continue;
        const Side &from = m_sides[size_t(j)];
        const double q = from.rows[s.senderRow[k]].outQty;
        if (from.system) {
            v.terms.push_back({j, q});
        } else if (from.passRow == s.senderRow[k]) {
            const PassThrough w = passThrough(j);
            v.constant = checkedPlus(v.constant, w.constant, m_item, s.wh);
            v.terms.insert(v.terms.end(), w.terms.begin(), w.terms.end());
        } else if (from.tie >= 0) {
            v.terms.push_back({j, q});
        } else {
            v.constant = checkedPlus(v.constant, amountAt(from, q).amount, m_item, s.wh);
        }
    }
}

MonthlySolver::PassThrough MonthlySolver::passThrough(int i) const
{
    const Side &p = m_sides[size_t(i)];
    PassThrough v{p.outsideValue, {}};
    addTransfersIn(p, v);
    for (size_t k = p.at; k < p.end; ++k)
        if (!p.rows[k].in && k != *p.passRow) {
            if (p.tie >= 0)
                v.terms.push_back({i, -p.rows[k].outQty});  // at its own average, the system's
            else
                v.constant = checkedPlus(v.constant, -amountAt(p, p.rows[k].outQty).amount, m_item, p.wh);
        }
    return v;
}

std::vector<MonthlySolver::Equation> MonthlySolver::equations() const
{
    std::vector<Equation> eqs;
    for (const Side &s : m_sides) {
        if (!s.system)
            continue;
        Equation e;
        e.quantities.push_back(s.qty);
        for (size_t k = s.at; k < s.end; ++k)
            if (s.rows[k].in)
                e.quantities.push_back(s.rows[k].inQty);
        PassThrough in{s.outsideValue, {}};
        addTransfersIn(s, in);
        e.constant = in.constant;
        e.terms = std::move(in.terms);
        for (const Side::TwinTerm &w : s.twinTerms) {
            if (!m_sides[size_t(w.sender)].system)
                continue;
            // Its stored amount (in the value from outside) less what
            // is booked at once of it gives way to the term.
            e.constant = checkedPlus(e.constant, -storedAmount(s.rows[w.row].inPrice, m_item, s.wh), m_item, s.wh);
            e.constant = checkedPlus(e.constant, -twinOffOf(s, w.row), m_item, s.wh);
            e.constant = checkedPlus(e.constant, -w.priced, m_item, s.wh);
            e.terms.push_back({w.sender, w.qty});
        }
        eqs.push_back(std::move(e));
    }
    return eqs;
}

std::vector<int> MonthlySolver::systemPlaces() const
{
    std::vector<int> places(m_sides.size(), -1);
    int m = 0;
    for (size_t i = 0; i < m_sides.size(); ++i)
        if (m_sides[i].system)
            places[i] = m++;
    if (m == 0)
        return {};
    for (size_t i = 0; i < m_sides.size(); ++i)
        if (m_sides[i].tie >= 0)
            places[i] = m++;
    return places;
}

std::optional<MonthSystem> MonthlySolver::solvedSystem(const std::vector<Equation> &eqs, const std::vector<int> &places,
                                                       const std::function<Money(size_t)> &value) const
{
    MonthSystem system{size_t(*std::max_element(places.begin(), places.end()) + 1)};
    for (size_t i = 0; i < eqs.size(); ++i) {
        system.addQuantities(i, eqs[i].quantities);
        for (const auto &[j, q] : eqs[i].terms)
            system.addReceived(i, size_t(places[size_t(j)]), exactQuantity(q));
        system.addValue(i, value(i));
    }
    for (size_t i = 0; i < m_sides.size(); ++i)
        if (m_sides[i].tie >= 0)
            system.tie(size_t(places[i]), size_t(places[size_t(m_sides[i].tie)]));
    if (!system.solve())
        return std::nullopt;
    return system;
}

bool MonthlySolver::solveSystem()
{
    const std::vector<int> places = systemPlaces();
    for (size_t i = 0; i < m_sides.size(); ++i)
        m_sides[i].index = places.empty() ? -1 : places[i];
    if (places.empty())
        return true;
    const std::vector<Equation> eqs = equations();
    const std::optional<MonthSystem> system =
        solvedSystem(eqs, places, [&eqs](size_t i) { return eqs[i].constant; });
    if (!system)
        return false;
    for (Side &s : m_sides) {
        if (!s.system && s.tie < 0)
            continue;
        s.average = system->average(size_t(s.index));
        s.a = static_cast<long double>(s.average.get_d()) / 10000.0L;
    }
    return true;
}

std::vector<mpq_class> MonthlySolver::heldAfterSetting(const Side &s,
                                                       const std::function<mpq_class(size_t)> &valueOf) const
{
    std::vector<mpq_class> out;
    if (!setsAValue(s))
        return out;
    mpq_class qty = exactQuantity(s.qty), value = unitsOf(s.value);
    const LedgerRow *setter = nullptr;
    for (size_t k = s.at; k < s.end; ++k) {
        const LedgerRow &r = s.rows[k];
        if (!r.in && quantitySign(r.outQty) >= 0)
            continue;
        qty += exactQuantity(r.in ? r.inQty : -r.outQty);
        value += valueOf(k);
        if (setsValue(r))
            setter = &r;
        if (setter && sgn(qty) > 0) {
            // A twin is never refused: what the goods on hand could not
            // take was booked at once (splitTwins), to the rounding.
            if (sgn(value) < 0 && isPassedOnTwin(*setter)) {
                out.push_back(mpq_class(0));
                setter = nullptr;
                continue;
            }
            if (sgn(value) < 0)
                throw CostRefused(negativeHeldText(m_item, s.wh, setter->order.relationNo), m_item, s.wh,
                                  setter->order.relationNo);
            out.push_back(value / qty);
            setter = nullptr;
        }
    }
    return out;
}

mpq_class MonthlySolver::broughtValue(const Side &s, size_t k) const
{
    const int j = s.sender[k - s.at];
    // A twin priced in the system: its term, exact.
    for (const Side::TwinTerm &w : s.twinTerms)
        if (w.row == k && s.system && m_sides[size_t(w.sender)].system)
            return m_sides[size_t(w.sender)].average * exactQuantity(w.qty) - unitsOf(w.priced) -
                   unitsOf(twinOffOf(s, k));
    if (j < 0)
        return unitsOf(s.inAmount[k - s.at]);
    const Side &from = m_sides[size_t(j)];
    const double q = from.rows[s.senderRow[k - s.at]].outQty;
    if (from.system)
        return from.average * exactQuantity(q);
    if (from.passRow == s.senderRow[k - s.at]) {
        const PassThrough w = passThrough(j);
        mpq_class v = unitsOf(w.constant);
        for (const auto &[i, qi] : w.terms)
            v += m_sides[size_t(i)].average * exactQuantity(qi);
        return v;
    }
    if (from.tie >= 0)
        return from.average * exactQuantity(q);
    return unitsOf(amountAt(from, q).amount);
}

void MonthlySolver::checkBounds() const
{
    UnitRange range;
    const auto enter = [&](const mpq_class &unit) { range.enter(unit); };
    const auto enterAmount = [&](Money amount, double qty) { range.enter(amount, qty); };
    const auto enterHeld = [&](const Side &p) {
        const auto valueOf = [&](size_t k) {
            const LedgerRow &r = p.rows[k];
            if (r.in)
                return broughtValue(p, k);
            return p.system ? mpq_class(-p.average * exactQuantity(r.outQty))
                            : mpq_class(-unitsOf(amountAt(p, r.outQty).amount));
        };
        for (const mpq_class &u : heldAfterSetting(p, valueOf))
            enter(u);
    };
    // What a side priced apart passes on with its last transfer enters
    // as the unit costs it is made of (its start, its receipts, goods
    // that came back at its unit cost, what it received at fixed costs
    // or passed on; what came from the system, or from a side tied to
    // it, is the system's own, and so are goods that came back to a
    // side tied to it, at the system's average).
    const std::function<void(int)> enterPassed = [&](int i) {
        const Side &p = m_sides[size_t(i)];
        if (quantitySign(p.qty) > 0)
            enterAmount(p.value, p.qty);
        enterHeld(p);
        for (size_t k = p.at; k < p.end; ++k) {
            const LedgerRow &r = p.rows[k];
            // Goods that came back (a sales return, a count's surplus)
            // entered at the unit cost they came back at.
            if (!r.in && quantitySign(r.outQty) < 0 && p.tie < 0)
                enter(unitsOf(amountOf(p.unitCost)));  // A, exact
            if (!r.in || quantitySign(r.inQty) <= 0)
                continue;
            const int j = p.sender[k - p.at];
            if (j < 0) {
                enterAmount(p.inAmount[k - p.at], r.inQty);
                continue;
            }
            const Side &from = m_sides[size_t(j)];
            if (from.system || (from.tie >= 0 && from.passRow != p.senderRow[k - p.at]))
                continue;
            if (from.passRow == p.senderRow[k - p.at])
                enterPassed(j);
            else
                enter(broughtValue(p, k) / exactQuantity(r.inQty));
        }
    };
    for (const Side &s : m_sides) {
        if (!s.system)
            continue;
        if (quantitySign(s.qty) > 0)
            enterAmount(s.value, s.qty);
        enterHeld(s);
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            if (!r.in || quantitySign(r.inQty) <= 0)
                continue;
            const int j = s.sender[k - s.at];
            if (j >= 0) {
                // Goods from a side tied to the system are the
                // system's own, as from the system.
                const Side &from = m_sides[size_t(j)];
                if (!from.system && from.passRow == s.senderRow[k - s.at])
                    enterPassed(j);
                else if (!from.system && from.tie < 0)
                    enter(broughtValue(s, k) / exactQuantity(r.inQty));
                continue;
            }
            enterAmount(s.inAmount[k - s.at], r.inQty);
        }
    }
    if (!range.any)
        return;
    for (const Side &s : m_sides)
        if (s.system && (s.average < range.lo() || s.average > range.hi()))
            throw CostRefused(
                QStringLiteral("编号为[%1]的商品在仓库[%2]中的月加权平均成本超出其进货成本的范围").arg(m_item, s.wh),
                m_item, s.wh);
}

}  // namespace kelvo::db::proc::cost
