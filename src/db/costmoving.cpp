// The moving average: its state (CostState) row by row, the unit cost of
// what comes back, and the recompute of pairs under the moving average
// and the fixed price.

#include "db/costmonthly.h"

namespace kelvo::db::proc::cost {

namespace {

// Unit cost of the latest receipt among rows in ledger order; nullopt
// without one.
std::optional<double> lastReceiptUnit(const std::vector<LedgerRow> &rows)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (it->in && it->inQty > 0)
            return it->inUnit;
    return std::nullopt;
}

}  // namespace

std::optional<double> comeBackUnit(double unit, const std::vector<LedgerRow> &rows, size_t i,
                                   int places)
{
    const LedgerRow &r = rows[i];
    if (r.in || quantitySign(r.outQty) >= 0 || unit != 0)
        return std::nullopt;
    for (size_t k = i + 1; k < rows.size(); ++k) {
        const LedgerRow &n = rows[k];
        if (isPassedOnTwin(n) || (n.in && quantityIsNothing(n.inQty) && n.moveCase == QStringLiteral("成本调整")))
            return std::nullopt;
        if (!n.in || quantitySign(n.inQty) <= 0)
            continue;
        if (n.moveCase == kTransferIn || n.moveCase == kAssemblyIn)
            return std::nullopt;
        const std::optional<double> u = amountOf(n.inPrice).per(n.inQty, places);
        if (!u || *u == 0)
            return std::nullopt;
        return u;
    }
    return std::nullopt;
}

bool setsValue(const LedgerRow &r)
{
    // A transfer of no goods brings none and sets nothing: the value its
    // issue took (none) is all it carries.
    return r.in && quantitySign(r.inQty) <= 0 && !(r.moveCase == kTransferIn && quantityIsNothing(r.inQty));
}

namespace {

// The moving average's state after a row as the procedure leaves it: a
// value that a return or an adjustment leaves on no stock is booked at
// once (a row of its own, which the walks read past), so the empty stock
// is worth 0.
void settleNoStock(CostState &s, const LedgerRow &r)
{
    if (setsValue(r) && quantityIsNothing(s.qty)) {
        s.worth = Money();
    } else if (quantitySign(s.qty) > 0 && s.worth.units() < 0 && isPassedOnTwin(r)) {
        // A difference passed on beyond what the goods on hand are worth:
        // they are worth 0, the rest is booked at once.
        s.worth = Money();
        s.unit = 0;
    }
}

}  // namespace

void stepMoving(CostState &s, const std::vector<LedgerRow> &rows, size_t i, const Money *amountIn,
                std::optional<int> ref, const GoneOnStock &gone)
{
    const LedgerRow &r = rows[i];
    const int owing = ref.value_or(int(i));
    if (r.in) {
        const Money amount = amountIn ? *amountIn : amountOf(r.inPrice);
        // Booked at once where its goods went for good: the goods on hand
        // keep what they are worth. Where only some did, their share is
        // booked and the rest enters.
        const Money booked = gone && isPassedOnTwin(r) && quantitySign(s.qty) > 0 && amount.units() != 0
                                 ? gone(rows, i, s.qty, amount)
                                 : Money();
        if (booked.units() != 0 && booked == amount)
            return;
        s.receive(r.inQty, minus(amount, booked), owing);
    } else {
        if (const std::optional<double> u = comeBackUnit(s.unit, rows, i))
            s.unit = *u;
        s.issue(r.outQty, owing);
    }
    settleNoStock(s, r);
}

void walkMoving(CostState &s, const std::vector<LedgerRow> &rows, const GoneOnStock &gone)
{
    for (size_t i = 0; i < rows.size(); ++i)
        stepMoving(s, rows, i, nullptr, std::nullopt, gone);
}

namespace {

// A twin (rows[i], `amount`) come to a pair holding qtyAt whose goods went
// only partly for good: the share of those pieces (by pieces, at the
// twin's amount a piece, rounded half away from zero) booked at once
// against the row that took them; the rest enters the pair's average with
// the goods still held. nullopt where none went for good.
std::optional<BookedAdjustment> forGoodShareOfTwin(Database &db, const QString &wh, const QString &item,
                                                   const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                   Money amount, const std::function<void()> &flush)
{
    const auto part = twinsGoodsPartlyForGood(db, wh, item, rows, i, qtyAt, flush);
    if (!part || quantitySign(part->pieces - part->forGood) <= 0)
        return std::nullopt;
    const mpz_class share =
        roundedHalfAway(unitsOf(amount) * exactQuantity(part->forGood) / exactQuantity(part->pieces));
    if (share == 0)
        return std::nullopt;
    const auto &[no, itm, moveCase] = part->row;
    BookedAdjustment b{no, itm, Money::fromUnits(share.get_si()), writeOffNote(rows[i], no, itm)};
    if (passesValueOn(moveCase))
        b.passes = moveCase;
    return b;
}

}  // namespace

std::optional<BookedAdjustment> twinGoneOnStock(Database &db, const QString &wh, const QString &item,
                                                const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                Money amount, const std::vector<LedgerKey> *bookedHere,
                                                const std::function<void()> &flush)
{
    const LedgerRow &r = rows[i];
    if (!isPassedOnTwin(r) || quantitySign(qtyAt) <= 0 || amount.units() == 0)
        return std::nullopt;
    const auto gone = twinsGoodsGoneForGood(db, wh, item, rows, i, qtyAt, bookedHere, flush);
    if (!gone)
        return forGoodShareOfTwin(db, wh, item, rows, i, qtyAt, amount, flush);
    const auto &[no, itm, moveCase] = *gone;
    BookedAdjustment b{no, itm, amount, writeOffNote(r, no, itm)};
    if (passesValueOn(moveCase))
        b.passes = moveCase;
    return b;
}

GoneOnStock goneOnStock(Database &db, const QString &wh, const QString &item, const std::function<void()> &flush)
{
    return [&db, wh, item, flush](const std::vector<LedgerRow> &rows, size_t i, double qtyAt, Money amount) {
        const auto b = twinGoneOnStock(db, wh, item, rows, i, qtyAt, amount, nullptr, flush);
        return b ? b->amount : Money();
    };
}

Recomputer::Recomputer(Database &db, Method method) : m_db(db), m_reader(db), m_writer(db), m_method(method)
{
    if (method == Method::Fixed)
        m_fixed = &db.statement(QStringLiteral("SELECT ItemUnitPrice FROM ItemTable WHERE ItemNo = :i"));
}

void Recomputer::pair(const QString &wh, const QString &item, LedgerKey from, bool writeCost,
                      const std::optional<CostRow> &before)
{
    if (m_method == Method::Monthly) {
        // A month's average moves with each of its rows: the month is
        // recomputed from its first day.
        from.date = from.date.left(7) + QStringLiteral("-01");
        from.workTime.clear();
        from.postNo = 0;
        from.relationNo.clear();
    }
    m_jobs.push_back({wh, item, from, writeCost, before});
    // PostgreSQL reads the pairs of a document by one statement; SQLite
    // fifty pairs a statement.
    if (int(m_jobs.size()) == (m_db.isPostgres() ? 2000 : WindowReader::kBatch))
        runJobs();
}

void Recomputer::finish()
{
    runJobs();
    if (m_db.isPostgres()) {
        // The sales lines take their costs with the last ledger rows.
        salesCosts(m_deliveryCosts, "SalesDetailTable", "SalesNo", "SalesCostPrice", false, "d");
        salesCosts(m_returnCosts, "SalesBackoutDetailTable", "SalesBackoutNo", "SalesBackoutCostPrice", true, "r");
    }
    m_writer.flush();
}

std::vector<Recomputer::OutRow> Recomputer::lastOfEachLine(const std::vector<OutRow> &given)
{
    std::vector<OutRow> rows;
    QHash<QString, size_t> last;
    for (size_t i = 0; i < given.size(); ++i)
        last.insert(given[i].relationNo.toLower() + QChar(0x1f) + QString::number(given[i].itm), i);
    for (size_t i = 0; i < given.size(); ++i)
        if (last.value(given[i].relationNo.toLower() + QChar(0x1f) + QString::number(given[i].itm)) == i)
            rows.push_back(given[i]);
    return rows;
}

void Recomputer::runJobs()
{
    if (m_jobs.empty())
        return;
    std::vector<WindowReader::Part> parts;
    for (const Job &j : m_jobs)
        parts.push_back({j.wh, j.item, j.from});
    const std::vector<WindowReader::Result> res = m_reader.read(parts);
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        const Job &j = m_jobs[i];
        const WindowReader::Result &r = res[i];
        m_pair = StockPair{j.wh, j.item};
        const double q0 = r.hadStart ? r.start.balQty : 0.0;
        const double u0 = r.hadStart ? r.start.balUnit : 0.0;
        const double v0 = r.hadStart ? r.start.balPrice : 0.0;
        switch (m_method) {
        case Method::Moving: {
            CostState start = CostState::at(q0, u0, v0);
            OwedNames startNames;
            if (j.before && j.before->state && r.hadStart && quantitySign(start.qty) < 0 &&
                !differs(j.before->state->qty, start.qty) && j.before->state->worth == start.worth &&
                !j.before->owed.empty()) {
                start.shortfall = j.before->state->shortfall;
                startNames = j.before->owed;
            }
            // Below zero and not the cost row's state: the entries of
            // the state kept at the month's start, walked on to the
            // window (else read back from the ledger in moving()).
            if (quantitySign(start.qty) < 0 && startNames.empty() && r.hadStart)
                owedFromKeptMonth(j, r, start, startNames);
            OwedNames endNames;
            const CostState s = moving(r.rows, start, j, r.hadStart, startNames, endNames);
            if (j.writeCost)
                writeCost(j, s, r.rows, !r.hadStart && r.rows.empty(), endNames);
            break;
        }
        case Method::Monthly:
            break;
        case Method::Fixed:
            fixed(r.rows, j.item, q0);
            break;
        }
        if (m_method != Method::Moving && j.writeCost && !r.hadStart) {
            // The window is the whole ledger of the pair: its moving
            // average is known.
            CostState s;
            walkMoving(s, r.rows, goneOnStock(m_db, j.wh, j.item, [this] { m_writer.flush(); }));
            OwedNames names;
            nameOwed(s, names, [&r](int k) { return owedNameOf(r.rows[size_t(k)]); });
            writeCost(j, s, r.rows, r.rows.empty(), names);
        }
    }
    m_jobs.clear();
    writeCosts();
    if (!m_passedMonths.first.isEmpty())
        keepMonthStates(m_db, std::exchange(m_passedMonths.first, {}), std::exchange(m_passedMonths.second, {}),
                        std::exchange(m_passedStates.first, {}), std::exchange(m_passedStates.second, {}));
}

void Recomputer::writeCost(const Job &j, const CostState &moving, const std::vector<LedgerRow> &rows, bool noLedger,
                           const OwedNames &owed)
{
    const std::optional<double> near = lastReceiptUnit(rows);
    CostRow row{moving.unit, near.value_or(0.0)};
    if (!noLedger) {
        row.state = moving;
        row.owed = owed;
    }
    m_costs.push_back({StockPair{j.wh, j.item}, row, !near.has_value()});
}

void Recomputer::writeCosts()
{
    if (m_costs.empty())
        return;
    std::vector<StockPair> unknown;
    for (const PendingCost &c : m_costs)
        if (c.readNear)
            unknown.push_back(c.pair);
    const std::vector<double> near = NearPriceReader::read(m_db, unknown);
    QList<StockPair> pairs;
    QList<CostRow> rows;
    size_t k = 0;
    for (PendingCost &c : m_costs) {
        if (c.readNear)
            c.row.nearIn = near[k++];
        pairs.append(c.pair);
        rows.append(c.row);
    }
    m_writer.addCosts(pairs, rows);
    m_costs.clear();
}

void Recomputer::salesCosts(const std::vector<OutRow> &given, const char *table, const char *key, const char *column,
                            bool negate, const char *prefix)
{
    const std::vector<OutRow> rows = lastOfEachLine(given);
    if (rows.empty())
        return;
    ArrayLiteral nos, itms, costs;
    for (const OutRow &o : rows) {
        nos.text(o.relationNo);
        itms.integer(o.itm);
        costs.number((negate ? -o.amount : o.amount).toDouble());
    }
    const QByteArray p(prefix);
    LedgerWriter::Part part;
    part.sql = QStringLiteral("UPDATE %1 SET %2 = %4.c FROM unnest(CAST(:%4n AS citext[]), CAST(:%4i AS INTEGER[]), "
                              "CAST(:%4c AS DOUBLE PRECISION[])) AS %4(n, i, c) WHERE %1.%3 = %4.n AND %1.Itm = %4.i")
                   .arg(QLatin1String(table), QLatin1String(column), QLatin1String(key), QLatin1String(p));
    part.values = {{p + 'n', nos.value()}, {p + 'i', itms.value()}, {p + 'c', costs.value()}};
    m_writer.addPart(std::move(part));
}

void Recomputer::noteOut(const LedgerRow &r, Money outPrice)
{
    if (r.moveCase == kTransferOut) {
        m_transferOuts.push_back({r.order.relationNo, r.order.itm, outPrice, m_pair});
    } else if (r.moveCase == kAssemblyOut) {
        m_assemblyOuts.push_back({r.order.relationNo, r.order.itm, outPrice, m_pair});
    } else if (m_method == Method::Moving && amountOf(r.outPrice) != outPrice) {
        if (r.moveCase == kDelivery)
            m_deliveryCosts.push_back({r.order.relationNo, r.order.itm, outPrice});
        else if (r.moveCase == kSalesReturn)
            m_returnCosts.push_back({r.order.relationNo, r.order.itm, outPrice});
    }
}

void Recomputer::store(const LedgerRow &r, double outUnit, Money outPrice, double bq, double bu, Money bp)
{
    if (!r.in)
        noteOut(r, outPrice);
    if (!differs(r.outUnit, outUnit) && amountOf(r.outPrice) == outPrice && !quantityDiffers(r.balQty, bq) &&
        !differs(r.balUnit, bu) && amountOf(r.balPrice) == bp)
        return;
    m_writer.add(m_pair, r.key, outUnit, outPrice, bq, bu, bp);
}

bool Recomputer::owedFromKeptMonth(const Job &j, const WindowReader::Result &r, CostState &start, OwedNames &startNames)
{
    QString month;
    CostState s;
    OwedNames keptNames;
    if (!keptMonthState(m_db, StockPair{j.wh, j.item}, j.from.date, month, s, keptNames))
        return false;
    // The month's rows before the window, then the window's: what comes
    // back while nothing is known looks ahead for its unit cost.
    std::vector<LedgerRow> walked;
    if (r.start.date >= month) {
        if (month != j.from.date.left(7) + QStringLiteral("-01"))
            return false;  // rows of an earlier month stand between
        walked = monthRowsBefore(j.wh, j.item, month, j.from);
    }
    const size_t before = walked.size();
    if (before)
        walked.insert(walked.end(), r.rows.begin(), r.rows.end());
    const GoneOnStock gone = goneOnStock(m_db, j.wh, j.item, [this] { m_writer.flush(); });
    for (size_t i = 0; i < before; ++i)
        stepMoving(s, walked, i, nullptr, int(keptNames.size() + i), gone);
    if (quantitySign(s.qty) >= 0 || quantityAtTenPlaces(s.qty) != start.qty || s.worth != start.worth)
        return false;
    OwedNames names;
    nameOwed(s, names, [&](int ref) {
        const size_t k = size_t(ref);
        return k < keptNames.size() ? keptNames[k] : owedNameOf(walked[k - keptNames.size()]);
    });
    if (std::any_of(names.begin(), names.end(), [](const auto &n) { return n.first.isEmpty(); }))
        return false;
    start.shortfall = std::move(s.shortfall);
    startNames = std::move(names);
    return true;
}

std::vector<LedgerRow> Recomputer::monthRowsBefore(const QString &wh, const QString &item, const QString &month,
                                                   const LedgerKey &from)
{
    Prepared &q = m_db.statement(QStringLiteral("SELECT ") + rowColumns(m_db) +
                                 QStringLiteral(" FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                                                "ItemMoveDate >= :m AND ItemMoveDate <= :d ORDER BY ") +
                                 ledgerOrderSql(m_db, false));
    QSqlQuery &r = q.bind("w", wh).bind("i", item).bind("m", month).bind("d", from.date).exec();
    std::vector<LedgerRow> rows;
    while (r.next()) {
        LedgerRow row = readLedgerRow(r, 0);
        if (compareLedgerPositions(row.order, from) < 0)
            rows.push_back(std::move(row));
    }
    q.finish();
    sortRows(rows);
    return rows;
}

// One walk of a pair's rows under the moving average (moving()): the
// state, the bounds its lines keep, the rows that owe what it starts below
// zero with, and what the position being walked books, which waits for
// the position's last row.
struct Recomputer::MovingWalk {
    MovingWalk(Recomputer &recomputer, const std::vector<LedgerRow> &walked, const CostState &start, const Job &job,
               bool hadStart)
        : rc(recomputer), rows(walked), j(job), s(start), bounds(j.item, j.wh, rows.size() + 2)
    {
        bounds.opening(s.qty, s.unit, s.worth, hadStart, true);
    }

    // The rows that owe what the window starts below zero with, named
    // after the window's rows (refs from rows.size() on).
    void nameStartOwed(const OwedNames &startNames)
    {
        if (quantitySign(s.qty) < 0 && !startNames.empty()) {
            names = startNames;
            for (CostState::Shortfall &f : s.shortfall)
                if (f.ref >= 0)
                    f.ref += int(rows.size());
            // A cover asks which of them passed goods on (those named
            // without their MoveCase are read back); without one the
            // cases they are named with go on with them.
            if (std::any_of(rows.begin(), rows.end(), [](const LedgerRow &r) {
                    return r.in ? quantitySign(r.inQty) > 0 : quantitySign(r.outQty) < 0;
                }))
                cases = owedCases(rc.m_db, j.wh, j.item, names);
            else
                for (const OwedName &n : names)
                    cases.push_back(n.moveCase);
        } else if (quantitySign(s.qty) < 0) {
            const bool covered = std::any_of(rows.begin(), rows.end(), [](const LedgerRow &r) {
                return r.in ? quantitySign(r.inQty) > 0 : quantitySign(r.outQty) < 0;
            });
            // No kept state held them (owedFromKeptMonth): read back where
            // a cover prices by them, or where the cost row keeps them (a
            // state below zero is kept with its entries).
            if (covered || j.writeCost) {
                owedBefore(rc.m_db, j.wh, j.item, j.from, s, names, &cases);
                for (CostState::Shortfall &f : s.shortfall)
                    if (f.ref >= 0)
                        f.ref += int(rows.size());
            }
        }
    }

    std::pair<QString, int> nameOf(int ref) const
    {
        const size_t k = size_t(ref);
        if (ref >= 0 && k < rows.size())
            return {rows[k].order.relationNo, rows[k].order.itm};
        if (ref >= 0 && k - rows.size() < names.size())
            return names[k - rows.size()];
        return {QString(), 0};
    }
    QString caseOf(int ref) const
    {
        const size_t k = size_t(ref);
        if (ref >= 0 && k < rows.size())
            return rows[k].moveCase;
        if (ref >= 0 && k - rows.size() < cases.size())
            return cases[k - rows.size()];
        return QString();
    }
    OwedName owedName(int ref) const
    {
        const auto [no, itm] = nameOf(ref);
        return OwedName(no, itm, caseOf(ref));
    }

    // What the position walked books, after its last row.
    void bookPending()
    {
        if (coverRow && (!pending.empty() || !writtenOff.empty() || !coveredPassing.empty())) {
            std::vector<BookedAdjustment> booked = bookedInOrder(pending, [this](int ref) { return nameOf(ref); });
            // A transfer's or a part's covered pieces book their row
            // (and its twin) even where what covered them is what they
            // went at: the pair of rows stands wherever the cover does.
            for (const int ref : coveredPassing) {
                const auto [no, itm] = nameOf(ref);
                if (std::none_of(booked.begin(), booked.end(),
                                 [&](const BookedAdjustment &b) { return compareText(b.no, no) == 0; }))
                    booked.push_back({no, itm, Money(), QString()});
            }
            for (const BookedAdjustment &w : writtenOff) {
                const auto same = std::find_if(booked.begin(), booked.end(), [&](const BookedAdjustment &b) {
                    return compareText(b.no, w.no) == 0;
                });
                if (same != booked.end())
                    same->amount = plus(same->amount, w.amount);
                else
                    booked.push_back(w);
            }
            std::stable_sort(booked.begin(), booked.end(), [](const BookedAdjustment &x, const BookedAdjustment &y) {
                return compareText(x.no, y.no) < 0;
            });
            for (BookedAdjustment &b : booked) {
                LedgerKey at = coverRow->order;
                at.relationNo = shortfallNumber(coverRow->order.relationNo, b.no, true);
                at.out = true;
                waitingTotal = plus(waitingTotal, b.amount);
                waiting.push_back({coverRow, at, std::move(b)});
            }
            // The pieces a transfer or a part owed went on with the
            // goods: their receiving pair takes the same difference.
            std::vector<PassedOn> passed;
            for (const CostState::Adjustment &a : pending) {
                const QString moveCase = caseOf(a.ref);
                if (!passesValueOn(moveCase))
                    continue;
                const auto [no, itm] = nameOf(a.ref);
                const auto same = std::find_if(passed.begin(), passed.end(), [&](const PassedOn &p) {
                    return compareText(p.corrected, no) == 0;
                });
                if (same != passed.end())
                    same->amount = plus(same->amount, a.amount);
                else
                    passed.push_back({coverRow->order, no, itm, moveCase, a.amount});
            }
            // So do the goods a twin booked at once went on with.
            for (const BookedAdjustment &w : writtenOff)
                if (!w.passes.isEmpty())
                    passed.push_back({coverRow->order, w.no, w.itm, w.passes, w.amount});
            for (const int ref : coveredPassing) {
                const auto [no, itm] = nameOf(ref);
                if (std::none_of(passed.begin(), passed.end(),
                                 [&](const PassedOn &p) { return compareText(p.corrected, no) == 0; }))
                    passed.push_back({coverRow->order, no, itm, caseOf(ref), Money()});
            }
            for (PassedOn &p : passed) {
                p.inOrder = true;
                rc.m_passedOn.push_back(std::move(p));
            }
        }
        pending.clear();
        writtenOff.clear();
        coveredPassing.clear();
        pendingTotal = Money();
        coverRow = nullptr;
    }

    // The booked rows that stand before `next` in the ledger (all of them
    // without one) are written, each with the balance after it. A row a
    // position books waits for the walk to pass its place: a twin the
    // cover's goods brought back round stands among them (its number
    // begins with the covering document's), and the rows after it count
    // what it brought.
    void writeWaiting(const LedgerRow *next)
    {
        std::stable_sort(waiting.begin(), waiting.end(), [](const Waiting &x, const Waiting &y) {
            return compareLedgerKeys(x.at, y.at) < 0;
        });
        Money bal = plus(s.worth, plus(pendingTotal, waitingTotal));
        size_t k = 0;
        for (; k < waiting.size() && (!next || compareLedgerKeys(waiting[k].at, next->order) < 0); ++k) {
            const Waiting &w = waiting[k];
            const BookedAdjustment &a = w.booked;
            bal = minus(bal, a.amount);
            waitingTotal = minus(waitingTotal, a.amount);
            rc.m_bookedThisPair.push_back(w.at);
            rc.m_writer.insert({w.row->date, w.at.relationNo, w.at.itm, rc.m_pair.warehouseNo, rc.m_pair.itemNo, kOut,
                                kCostAdjust, a.note.isEmpty() ? shortfallNote(a.no, a.itm) : a.note, a.amount.toDouble(),
                                s.qty, s.unit, bal.toDouble(), w.at.workTime, w.at.postNo});
        }
        waiting.erase(waiting.begin(), waiting.begin() + std::ptrdiff_t(k));
    }

    // The month starts the walk passes after the window's start
    // (those the window's changes may have removed), and that of the
    // month after its last row (where the pair's next rows go on
    // from): one below zero is kept with its entries, so that a later
    // posting dated into that month, the cancel of one or a receiving
    // pair's next row goes on from it (see owedFromKeptMonth). One at
    // no stock or more needs none: the ledger's balance before the
    // month says all there is.
    // Up to the month of `upTo` ("yyyy-MM-dd").
    void keepPassed(const QString &upTo)
    {
        CostState at = s;
        OwedNames owed;
        nameOwed(at, owed, [this](int ref) { return owedName(ref); });
        const QString last = upTo.left(7) + QStringLiteral("-01");
        QDate month = QDate::fromString(lastDate->left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        for (month = month.addMonths(1); month.isValid(); month = month.addMonths(1)) {
            const QString m = month.toString(QStringLiteral("yyyy-MM-dd"));
            if (m > last)
                break;
            rc.m_passedMonths.first.append(rc.m_pair);
            rc.m_passedMonths.second.append(m);
            rc.m_passedStates.first.append(at);
            rc.m_passedStates.second.append(owed);
        }
    }

    // Row i.
    void step(size_t i)
    {
        const LedgerRow &r = rows[i];
        if (isShortfallAdjustment(r)) {
            // Booked anew below, where the cover now falls.
            rc.m_writer.remove(r.key);
            rc.m_removedAdjustments.push_back(r.order);
            return;
        }
        if (quantitySign(s.qty) < 0 && !lastDate->isEmpty() &&
            QStringView(r.date).left(7) != QStringView(*lastDate).left(7))
            keepPassed(r.date);
        lastDate = &r.date;
        if (coverRow && compareLedgerPositions(r.order, coverRow->order) != 0)
            bookPending();
        if (!waiting.empty())
            writeWaiting(&r);
        std::vector<CostState::Adjustment> adjusted;
        double outUnit = r.outUnit;
        Money outPrice = amountOf(r.outPrice);
        // The pieces owed by rows that pass goods on, before the row.
        std::vector<std::pair<int, double>> passingOwed;
        if (quantitySign(s.qty) < 0 && (r.in ? quantitySign(r.inQty) > 0 : quantitySign(r.outQty) < 0))
            for (const CostState::Shortfall &f : s.shortfall)
                if (f.ref >= 0 && passesValueOn(caseOf(f.ref)))
                    passingOwed.push_back({f.ref, f.qty});
        // A twin whose goods went for good, none on hand anywhere, is
        // booked at once against the row that took them (or passed on
        // with the transfer that did), whatever the pair holds: on stock
        // it enters no average (on no stock setValue books it).
        std::optional<BookedAdjustment> gone;
        if (r.in)
            gone = twinGoneOnStock(rc.m_db, j.wh, j.item, rows, i, s.qty, amountOf(r.inPrice), &rc.m_bookedThisPair,
                                   [this] { rc.m_writer.flush(); });
        // Where only some of its goods went for good, their share is
        // booked and the rest enters with the goods still held.
        const Money booked = gone ? gone->amount : Money();
        const bool split = gone && booked != amountOf(r.inPrice);
        if (gone) {
            pendingTotal = plus(pendingTotal, booked);
            writtenOff.push_back(std::move(*gone));
        }
        if (r.in && (!gone || split)) {
            const Money amount = minus(amountOf(r.inPrice), booked);
            adjusted = s.receive(r.inQty, amount, int(i));
            bounds.entered(r.inQty, amount);
        } else if (!r.in) {
            if (quantitySign(r.outQty) < 0 && s.unit == 0) {
                // Goods that come back while nothing is known enter at
                // what they come back at (0 where nothing of its own
                // value enters after them).
                s.unit = comeBackUnit(s.unit, rows, i).value_or(0.0);
                bounds.known(s.unit);
            }
            outUnit = s.unit;
            outPrice = s.issue(r.outQty, int(i), &adjusted);
            bounds.line(r.outQty, outPrice);
            bounds.entered(-r.outQty, -outPrice);  // goods that came back, at what they came back at
        }
        for (const CostState::Adjustment &a : adjusted) {
            pending.push_back(a);
            pendingTotal = plus(pendingTotal, a.amount);
        }
        for (const auto &[ref, owedQty] : passingOwed) {
            const auto still = std::find_if(s.shortfall.begin(), s.shortfall.end(),
                                            [ref = ref](const CostState::Shortfall &f) { return f.ref == ref; });
            if ((still == s.shortfall.end() || quantitySign(still->qty - owedQty) < 0) &&
                std::find(coveredPassing.begin(), coveredPassing.end(), ref) == coveredPassing.end())
                coveredPassing.push_back(ref);
        }
        if (isPassedOnTwin(r) && !rc.m_seenTwins.contains(r.order.relationNo, Qt::CaseInsensitive))
            rc.m_seenTwins.append(r.order.relationNo);
        if (setsValue(r) && (!gone || split))
            setValue(r, i);
        if ((!pending.empty() || !writtenOff.empty() || !coveredPassing.empty()) && !coverRow)
            coverRow = &r;
        rc.store(r, outUnit, outPrice, s.qty, s.unit, plus(s.worth, plus(pendingTotal, waitingTotal)));
        bounds.balance(s.qty, s.worth);
    }

    // Row i (setsValue) has set what the goods on hand are worth.
    void setValue(const LedgerRow &r, size_t i)
    {
        if (quantitySign(s.qty) > 0 && s.worth.units() < 0 && isPassedOnTwin(r)) {
            // A difference passed on that the goods on hand cannot
            // take: they are worth 0, the rest is booked at once
            // against the goods already gone (as on no stock).
            for (BookedAdjustment &b : rc.writeOff(r, i, rows, j, s.worth, s.qty))
                writtenOff.push_back(std::move(b));
            pendingTotal = plus(pendingTotal, s.worth);
            s.worth = Money();
            s.unit = 0;
            bounds.holding(mpq_class(0));
        } else if (quantitySign(s.qty) > 0) {
            // The firm set what the goods on hand are worth: a
            // unit cost that entered, never below zero.
            if (s.worth.units() < 0)
                throw CostRefused(negativeHeldText(j.item, j.wh, r.order.relationNo), j.item, j.wh,
                                  r.order.relationNo);
            bounds.holding(unitsOf(s.worth) / exactQuantity(s.qty));
        } else if (quantitySign(s.qty) >= 0 && s.worth.units() != 0) {
            // No value on no stock: it is booked at once.
            for (BookedAdjustment &b : rc.writeOff(r, i, rows, j, s.worth, s.qty))
                writtenOff.push_back(std::move(b));
            pendingTotal = plus(pendingTotal, s.worth);
            s.worth = Money();
        }
    }

    Recomputer &rc;
    const std::vector<LedgerRow> &rows;
    const Job &j;
    CostState s;
    LineBounds bounds;
    OwedNames names;
    std::vector<QString> cases;
    // What a position books (a cover's adjustments, a value left on no
    // stock) waits for the last row of the position: it stands after
    // all its rows.
    std::vector<CostState::Adjustment> pending;
    std::vector<BookedAdjustment> writtenOff;
    // The owing rows that pass goods on whose pieces the position
    // covered (a difference of 0 too: their receiving pairs book it, so
    // that where such a row stands depends on quantities alone).
    std::vector<int> coveredPassing;
    Money pendingTotal;
    const LedgerRow *coverRow = nullptr;
    // Rows booked and not yet written (writeWaiting): the row that booked
    // each, its place and what it books; what they book together.
    struct Waiting {
        const LedgerRow *row;
        LedgerKey at;
        BookedAdjustment booked;
    };
    std::vector<Waiting> waiting;
    Money waitingTotal;
    const QString *lastDate = &j.from.date;  // the date walked last
};

CostState Recomputer::moving(const std::vector<LedgerRow> &rows, const CostState &start, const Job &j, bool hadStart,
                             const OwedNames &startNames, OwedNames &endNames)
{
    m_bookedThisPair.clear();
    MovingWalk w(*this, rows, start, j, hadStart);
    w.nameStartOwed(startNames);
    for (size_t i = 0; i < rows.size(); ++i)
        w.step(i);
    w.bookPending();
    w.writeWaiting(nullptr);
    if (quantitySign(w.s.qty) < 0 && !w.lastDate->isEmpty())
        w.keepPassed(QDate::fromString(w.lastDate->left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
                         .addMonths(1)
                         .toString(QStringLiteral("yyyy-MM-dd")));
    nameOwed(w.s, endNames, [&w](int ref) { return w.owedName(ref); });  // its entries' refs now index endNames
    return w.s;
}

std::vector<BookedAdjustment> Recomputer::writeOff(const LedgerRow &r, size_t i, const std::vector<LedgerRow> &rows,
                                                   const Job &j, Money amount, double qtyAt)
{
    std::optional<std::pair<QString, int>> target;
    if (isPassedOnTwin(r))
        if (auto shared = twinShares(m_db, j.wh, j.item, rows, i, qtyAt, amount))
            return std::move(*shared);
    if (r.moveCase == kCostAdjust) {
        if (isPassedOnTwin(r))
            if (const auto on = goodsWentOn(m_db, j.wh, j.item, rows, i, qtyAt, true))
                target = std::pair{std::get<0>(*on), std::get<1>(*on)};
        for (size_t k = i; k-- > 0 && !target;)
            if (takesWriteOff(rows[k]))
                target = std::pair{rows[k].order.relationNo, rows[k].order.itm};
        if (!target)
            target = lastIssueBefore(m_db, j.wh, j.item, rows.front().order);
        if (!target && isPassedOnTwin(r))
            if (const auto on = goodsWentOn(m_db, j.wh, j.item, rows, i, qtyAt, false);
                on && (!goesBackRound(m_db, j.item, r, std::get<0>(*on)) || backRoundOnHand(m_db, j.item, std::get<0>(*on), true))) {
                const auto &[no, itm, moveCase] = *on;
                return {{no, itm, amount, writeOffNote(r, no, itm), moveCase}};
            }
        if (!target && isPassedOnTwin(r))
            if (const auto owing = owingTheTwinsGoodsCovered(m_db, j.wh, j.item, rows, i, qtyAt, &m_bookedThisPair, true)) {
                const auto &[no, itm, moveCase] = *owing;
                if (!passesValueOn(moveCase))
                    target = std::pair{no, itm};
                else if (!goesBackRound(m_db, j.item, r, no) || backRoundOnHand(m_db, j.item, no, true))
                    return {{no, itm, amount, writeOffNote(r, no, itm), moveCase}};
            }
        if (!target && isPassedOnTwin(r))
            if (const auto firm = firmAdjustmentCarried(m_db, j.item, r))
                return {{firm->first, firm->second, amount, firmAdjustmentNote(r, firm->first, firm->second)}};
        // Goods on hand nowhere that covered a transfer whose goods
        // covered, along the chain of covers, a row that took them for
        // good: the twin goes on with that transfer, back round too.
        if (!target)
            if (const auto gone = twinsGoodsGoneForGood(m_db, j.wh, j.item, rows, i, qtyAt, &m_bookedThisPair,
                                                        [this] { m_writer.flush(); })) {
                const auto &[no, itm, moveCase] = *gone;
                if (!passesValueOn(moveCase))
                    target = std::pair{no, itm};
                else
                    return {{no, itm, amount, writeOffNote(r, no, itm), moveCase}};
            }
    }
    if (!target)
        target = std::pair{r.order.relationNo, r.order.itm};
    return {{target->first, target->second, amount, writeOffNote(r, target->first, target->second)}};
}

void Recomputer::fixed(const std::vector<LedgerRow> &rows, const QString &item, double qty)
{
    if (rows.empty())
        return;
    QSqlQuery &q = m_fixed->bind("i", item).exec();
    const double f = q.next() ? q.value(0).toDouble() : 0.0;
    m_fixed->finish();
    for (const LedgerRow &r : rows) {
        if (r.in) {
            qty = quantityAtTenPlaces(qty + r.inQty);
            store(r, r.outUnit, amountOf(r.outPrice), qty, f, costOf(qty, f));
        } else {
            qty = quantityAtTenPlaces(qty - r.outQty);
            if (std::fabs(r.outUnit) > kUnitEps)
                store(r, r.outUnit, amountOf(r.outPrice), qty, f, costOf(qty, f));
            else
                store(r, f, costOf(r.outQty, f), qty, f, costOf(qty, f));
        }
    }
}

QString pairKey(const QString &wh, const QString &item) { return wh.toLower() + QChar(0x1f) + item.toLower(); }

void writeSalesCosts(Database &db, const Recomputer &r)
{
    const auto write = [&db](const std::vector<Recomputer::OutRow> &given, const QString &table, const QString &key,
                             const QString &column, bool negate) {
        LiteStatement &s =
            liteStatement(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3 = ?2 AND Itm = ?3").arg(table, column, key));
        for (const Recomputer::OutRow &o : given) {
            LiteUse use(s);
            s.bind(1, (negate ? -o.amount : o.amount).toDouble()).bind(2, o.relationNo).bind(3, o.itm);
            s.run();
        }
    };
    write(r.deliveryCosts(), QStringLiteral("SalesDetailTable"), QStringLiteral("SalesNo"), QStringLiteral("SalesCostPrice"),
          false);
    write(r.returnCosts(), QStringLiteral("SalesBackoutDetailTable"), QStringLiteral("SalesBackoutNo"),
          QStringLiteral("SalesBackoutCostPrice"), true);
}

int unitPriceDecimals(Database &db)
{
    const QVariant d = db.scalar(QStringLiteral("SELECT UnitPrice FROM CompanyTable LIMIT 1"));
    return d.isValid() && !d.isNull() ? d.toInt() : 2;
}

}  // namespace kelvo::db::proc::cost

namespace kelvo::db::proc {

CostState CostState::at(double qty, double unit, double value)
{
    CostState s;
    s.qty = quantityAtTenPlaces(qty);
    s.unit = unit;
    s.worth = cost::amountOf(value);
    if (s.qty < 0)
        s.shortfall.push_back({-s.qty, -1, -s.worth});
    return s;
}

QString owedText(const CostState &s, const OwedNames &names)
{
    if (quantitySign(s.qty) >= 0 || s.shortfall.empty())
        return QString();
    QJsonArray entries;
    for (const CostState::Shortfall &f : s.shortfall) {
        if (f.ref < 0 || size_t(f.ref) >= names.size() || names[size_t(f.ref)].first.isEmpty())
            return QString();
        const OwedName &name = names[size_t(f.ref)];
        QJsonArray entry{QString::number(f.qty, 'g', QLocale::FloatingPointShortest), f.value.toString(Money::kPlaces),
                         name.first, name.second};
        if (!name.moveCase.isEmpty())
            entry.append(name.moveCase);
        entries.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

bool readOwed(const QString &text, CostState &s, OwedNames &names)
{
    if (text.isEmpty() || quantitySign(s.qty) >= 0)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        return false;
    std::vector<CostState::Shortfall> entries;
    OwedNames named;
    double qty = 0;
    Money value;
    for (const QJsonValue &v : doc.array()) {
        const QJsonArray e = v.toArray();
        if ((e.size() != 4 && e.size() != 5) || !e[0].isString() || !e[1].isString() || !e[2].isString() ||
            !e[3].isDouble() || (e.size() == 5 && (!e[4].isString() || e[4].toString().isEmpty())))
            return false;
        bool ok = false;
        const double q = e[0].toString().toDouble(&ok);
        const std::optional<Money> m = Money::parse(e[1].toString());
        const double line = e[3].toDouble();
        if (!ok || !std::isfinite(q) || quantitySign(q) <= 0 || !m || e[2].toString().isEmpty() || line != std::floor(line) ||
            std::fabs(line) > 2147483647.0)
            return false;
        qty = quantityAtTenPlaces(qty + q);
        value = cost::plus(value, *m);
        named.push_back({e[2].toString(), int(line), e.size() == 5 ? e[4].toString() : QString()});
        entries.push_back({q, int(named.size() - 1), *m});
    }
    if (quantityAtTenPlaces(qty) != quantityAtTenPlaces(-s.qty) || value != -s.worth)
        return false;
    s.shortfall = std::move(entries);
    names = std::move(named);
    return true;
}

void nameOwed(CostState &s, OwedNames &names, const std::function<OwedName(int)> &nameOf)
{
    names.clear();
    for (CostState::Shortfall &f : s.shortfall) {
        names.push_back(f.ref >= 0 ? nameOf(f.ref) : OwedName());
        f.ref = int(names.size() - 1);
    }
}

void CostState::settle(double owedQty, int ref)
{
    if (quantitySign(qty) >= 0) {
        shortfall.clear();
        return;
    }
    // What the entries do not hold yet: the new pieces' value, else a
    // change of the value below zero that goes to the oldest entry.
    Money rest = -worth;
    for (const Shortfall &f : shortfall)
        rest = cost::minus(rest, f.value);
    // The pieces that go below zero are the last of the row.
    const double below = std::min(owedQty, -qty);
    if (quantitySign(below) > 0)
        shortfall.push_back({below, ref, rest});
    else if (!shortfall.empty())
        shortfall.front().value = cost::plus(shortfall.front().value, rest);
    else
        shortfall.push_back({-qty, -1, rest});
}

std::vector<CostState::Adjustment> CostState::cover(double qtyUp, Money amountUp)
{
    // qty is below zero: the first pieces of what comes up cover the
    // oldest pieces owed. What they were priced at is what their entries
    // hold (a partly covered entry its share), what covers them their
    // share of amountUp; each owing row takes the difference for its own
    // pieces, the last piece covered all of the covering amount left.
    std::vector<Adjustment> out;
    const double owed = -qty;
    const double k = std::min(qtyUp, owed);
    if (quantitySign(k) <= 0)
        return out;
    const Money covered =
        quantitySign(k - qtyUp) >= 0 ? amountUp : amountUp.tryShare(k, qtyUp, Money::kPlaces).value_or(Money());
    const bool all = quantitySign(k - owed) >= 0;
    double left = k;
    Money coveredLeft = covered;
    Money difference;
    while (quantitySign(left) > 0 && !shortfall.empty()) {
        Shortfall &f = shortfall.front();
        const bool last = shortfall.size() == 1;
        // The last entry takes what is left to cover when the cover is
        // whole (quantities that add up only to a rounding).
        const double take = last && all ? left : std::min(f.qty, left);
        left = quantityAtTenPlaces(left - take);
        const bool whole = (last && all) || quantitySign(take - f.qty) >= 0;
        const Money priced = whole ? f.value : f.value.tryShare(take, f.qty, Money::kPlaces).value_or(Money());
        const Money by =
            quantitySign(left) <= 0 ? coveredLeft : covered.tryShare(take, k, Money::kPlaces).value_or(Money());
        coveredLeft = cost::minus(coveredLeft, by);
        const Money share = cost::minus(by, priced);
        difference = cost::plus(difference, share);
        if (share.units() != 0) {
            if (!out.empty() && out.back().ref == f.ref)
                out.back().amount = cost::plus(out.back().amount, share);
            else
                out.push_back({f.ref, share});
        }
        if (whole) {
            shortfall.erase(shortfall.begin());
        } else {
            f.qty = quantityAtTenPlaces(f.qty - take);
            f.value = cost::minus(f.value, priced);
        }
    }
    if (coveredLeft.units() != 0) {
        // Pieces no entry holds (a queue that adds up only to a rounding).
        out.push_back({-1, coveredLeft});
        difference = cost::plus(difference, coveredLeft);
    }
    worth = cost::minus(worth, difference);
    return out;
}

std::vector<CostState::Adjustment> CostState::receive(double qtyIn, Money amountIn, int ref)
{
    std::vector<Adjustment> adjusted;
    const bool covers = quantitySign(qty) < 0 && quantitySign(qtyIn) > 0;
    if (covers)
        adjusted = cover(qtyIn, amountIn);
    worth = cost::plus(worth, amountIn);
    qty = quantityAtTenPlaces(qty + qtyIn);
    // Goods left on hand by a cover are the covering goods' own: they keep
    // their unit cost. What is left of their amount once the covered
    // pieces' share is rounded is no measure of it where few pieces are
    // left (a piece of 0.0000000001 is worth 0.0000 or 0.0001 whatever it
    // cost).
    if (covers && quantitySign(qty) > 0)
        unit = amountIn.per(qtyIn, kUnitPlaces).value_or(unit);
    else if (quantitySign(qty) > 0)
        unit = worth.per(qty, kUnitPlaces).value_or(unit);
    else if (quantitySign(qtyIn) > 0)
        unit = amountIn.per(qtyIn, kUnitPlaces).value_or(unit);
    settle(quantitySign(qtyIn) < 0 ? -qtyIn : 0.0, ref);  // goods sent back below zero are owed like an issue
    return adjusted;
}

std::vector<CostState::Adjustment> CostState::receive(double qtyIn, double amountIn, int ref)
{
    return receive(qtyIn, cost::amountOf(amountIn), ref);
}

Money CostState::issue(double qtyOut, int ref, std::vector<Adjustment> *adjusted)
{
    // The last piece takes all that is left, and anything beyond it the
    // unit cost.
    const Money cost = quantitySign(qty) > 0 && quantitySign(qtyOut - qty) >= 0
                           ? cost::plus(worth, costOf(quantityAtTenPlaces(qtyOut - qty), unit))
                           : costOf(qtyOut, unit);
    if (quantitySign(qtyOut) < 0 && quantitySign(qty) < 0) {
        // What comes back covers a shortfall as goods coming in do.
        std::vector<Adjustment> a = cover(-qtyOut, -cost);
        if (adjusted)
            adjusted->insert(adjusted->end(), a.begin(), a.end());
    }
    worth = cost::minus(worth, cost);
    qty = quantityAtTenPlaces(qty - qtyOut);
    settle(quantitySign(qtyOut) > 0 ? qtyOut : 0.0, ref);  // the pieces beyond what was on hand
    return cost;
}

Money costOf(double qty, double unit)
{
    // A quantity of whole ten-thousandths (the usual case) is money times
    // the unit cost, in 128 bits; any other the exact product of both.
    if (const std::optional<Money> q = Money::fromDouble(qty); q && q->toDouble() == qty) {
        if (const std::optional<Money> m = q->tryTimes(unit, Money::kPlaces))
            return *m;
    } else if (const std::optional<LineMoney> m = exactLineMoney(qty, unit, 100, 0, true, Money::kPlaces)) {
        return m->amount;
    }
    return cost::amountOf(qty * unit);
}

}  // namespace kelvo::db::proc
