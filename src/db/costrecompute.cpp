// The cost procedures: the stale ledger recomputed by method, and the
// average, latest and proposed costs that documents ask for.

#include "db/costmonthly.h"
#include "db/conservation.h"

namespace kelvo::db::proc::cost {

namespace {

std::optional<AverPrice> averPrice(Ledger &ledger, const QString &wh, const QString &item, const QString &fromDay,
                                   CostState *state = nullptr);

// A cost row's moving average and latest incoming cost, as the ledger now
// gives them, with the average's state: walked on from the latest state
// kept at a month start (from the first row where none is), noting those
// of the month starts it passes.
void writeMovingCost(Database &db, const StockPair &p)
{
    const std::optional<MonthStart> from = MonthStates(db).latest({p}, {NothingStale()})[0];
    Ledger ledger(db);
    double qty, unit, value;
    std::vector<LedgerRow> rows;
    ledger.window(p.warehouseNo, p.itemNo, from ? from->month : QString(), rows, qty, unit, value);
    CostRow row;
    if (from || !rows.empty()) {
        MonthWalk walk(p, from, rows);
        const GoneOnStock gone = goneOnStock(db, p.warehouseNo, p.itemNo);
        for (size_t i = 0; i < rows.size(); ++i) {
            walk.reach(rows[i].date);
            stepMoving(walk.state, rows, i, nullptr, walk.ref(i), gone);
        }
        row.area = walk.state.unit;
        row.nearIn = ledger.nearPrice(p.warehouseNo, p.itemNo);
        MonthStart end = walk.named(QString());
        row.state = std::move(end.state);
        row.owed = std::move(end.owed);
        MonthStates(db).keep(walk.pairs, walk.states);
    }
    PairRows(db).writeCostRows({p}, {row});
}

// The transfers each twin this run wrote came by, by the twin's row (its
// number, line and position: a twin keeps its cover's position wherever it
// goes). A twin follows goods, and goods cross a transfer once: a twin that
// would pass on by a transfer it already came by has gone round a ring of
// warehouses, and would go round again with every pass. The item is
// refused, naming the cover and the transfer, before any such row is
// written. Two twins may share a shortened number; the ring is known by
// the path of any of them, never by the number alone.
class TwinWalks {
public:
    explicit TwinWalks(Database &db) : m_db(db) {}

    void follow(const std::vector<Recomputer::PassedOn> &passed)
    {
        for (const Recomputer::PassedOn &p : passed) {
            if (p.moveCase != kTransferOut)
                continue;
            const QString via = p.corrected.toLower();
            QList<QStringList> paths = m_paths.value(keyOf(p.at, p.at.relationNo));
            if (paths.isEmpty())
                paths.append(p.at.relationNo.toLower().split(QLatin1Char('-')).mid(1));
            for (const QStringList &path : std::as_const(paths))
                if (path.contains(via))
                    refuse(p);
            QList<QStringList> &next = m_paths[keyOf(p.at, shortfallNumber(p.at.relationNo, p.corrected))];
            for (QStringList path : std::as_const(paths)) {
                path.append(via);
                if (!next.contains(path))
                    next.append(path);
            }
        }
    }

private:
    static QString keyOf(const LedgerKey &at, const QString &number)
    {
        return number.toLower() + QChar(0x1f) + QString::number(at.itm) + QChar(0x1f) + at.date + QChar(0x1f) +
               at.workTime + QChar(0x1f) + QString::number(at.postNo);
    }

    [[noreturn]] void refuse(const Recomputer::PassedOn &p)
    {
        Prepared q(m_db, QStringLiteral("SELECT WarehouseNo, ItemNo FROM ItemMoveTable WHERE RelationNo = :r AND "
                                        "Itm = :i AND MoveCase = :c"));
        QSqlQuery &r = q.bind("r", p.corrected).bind("i", p.itm).bind("c", kTransferOut).exec();
        QString wh, item;
        if (r.next()) {
            wh = r.value(0).toString();
            item = r.value(1).toString();
        }
        q.finish();
        const QString cover = p.at.relationNo.left(p.at.relationNo.indexOf(QLatin1Char('-')));
        throw CostRefused(QStringLiteral("编号为[%1]的商品在仓库[%2]中，单据【%3】的成本差额随调拨单【%4】转回"
                                         "其已经过的仓库，在各仓库之间循环，无法结平")
                              .arg(item, wh, cover, p.corrected),
                          item, wh, cover);
    }

    Database &m_db;
    QHash<QString, QList<QStringList>> m_paths;
};

// The monthly average of the queued pairs: each item from the earliest
// month any of its pairs is stale from, all its warehouses at once; then
// the products of assemblies whose parts moved, item by item.
void recomputeMonthly(Database &db, const std::vector<std::pair<StockPair, LedgerKey>> &work,
                      const std::function<QSet<QString>(const QList<StockPair> &)> &takeMany,
                      const QSet<QString> &wholeLedger, const QList<std::pair<StockPair, CostRow>> &kept,
                      const std::function<void(const QString &, const QString &)> &leaveStale,
                      QList<StockPair> &costsWritten, const ConservationBaseline &before)
{
    struct ItemWork {
        QString item;
        QString from;
        QStringList warehouses;
    };
    QHash<QString, ItemWork> items;
    QStringList queue;
    const auto queueItem = [&](const StockPair &p, const QString &date) {
        const QString k = p.itemNo.toLower();
        auto it = items.find(k);
        if (it == items.end()) {
            items.insert(k, {p.itemNo, monthStartOf(date), {p.warehouseNo}});
            queue << k;
            return;
        }
        if (monthStartOf(date) < it->from)
            it->from = monthStartOf(date);
        if (!it->warehouses.contains(p.warehouseNo, Qt::CaseInsensitive))
            it->warehouses << p.warehouseNo;
        if (!queue.contains(k))
            queue << k;
    };
    for (const auto &[pair, from] : work)
        queueItem(pair, from.date);
    MonthlySolver solver(db, takeMany, wholeLedger);
    const auto mayTake = [&](const StockPair &p) { return takeMany({p}).isEmpty(); };
    int decimals = -1;
    TwinWalks walks(db);
    constexpr int kPasses = 64;
    // The items whose covers, passed on with their goods, brought value
    // back to a warehouse of the same item priced in the pass before.
    QSet<QString> goingRound;
    for (int pass = 0; pass < kPasses && !queue.isEmpty(); ++pass) {
        const QStringList now = std::exchange(queue, {});
        goingRound.clear();
        std::vector<MonthlySolver::ItemJob> jobs;
        for (const QString &k : now) {
            const ItemWork w = items.take(k);
            jobs.push_back({w.item, w.from, w.warehouses});
        }
        const std::vector<bool> done = solver.solveItems(jobs);
        for (size_t j = 0; j < jobs.size(); ++j) {
            if (done[j])
                continue;
            leaveStale(jobs[j].item, jobs[j].from + QStringLiteral(" 00:00:00"));
        }
        solver.flush();
        std::vector<FollowUp> follow = receiveAssemblies(db, solver.takeAssemblyOuts(), decimals, mayTake);
        // What covers booked against transfers and parts follows the goods:
        // the receiving pairs (a warehouse of the same item, a product)
        // are priced again from the cover's month.
        // Goods that came back there before the twin while the pair knew
        // no unit cost look ahead to it (comeBackUnit): the moving
        // averages kept at the month starts from there on go.
        const std::vector<Recomputer::PassedOn> passed = solver.takePassedOn();
        walks.follow(passed);
        const size_t passedFrom = follow.size();
        for (FollowUp &f : passOn(db, passed, solver.takeRemovedAdjustments(), mayTake, solver.takeSeenTwins())) {
            if (f.taken)
                Prepared(db, QStringLiteral("DELETE FROM MonthMovingState WHERE WarehouseNo = :w AND ItemNo = :i AND "
                                            "Month > :d"))
                    .bind("w", f.pair.warehouseNo)
                    .bind("i", f.pair.itemNo)
                    .bind("d", f.from.date)
                    .exec();
            follow.push_back(std::move(f));
        }
        for (size_t n = 0; n < follow.size(); ++n) {
            const FollowUp &f = follow[n];
            if (!f.taken) {
                leaveStale(f.pair.itemNo, f.from.date + QStringLiteral(" 00:00:00"));
                continue;
            }
            solver.noteChangedIn(f.pair);
            queueItem(f.pair, f.from.date);
            if (n >= passedFrom && now.contains(f.pair.itemNo.toLower()))
                goingRound.insert(f.pair.itemNo.toLower());
        }
    }
    if (!queue.isEmpty())
        solver.flush();
    for (const QString &k : std::as_const(queue)) {
        // Value still going round an item's warehouses after the last
        // pass: left stale, its rows would stand unjudged (checkConserved
        // judges a ledger only where nothing of it is stale). Its value as
        // the rows now hold it is judged here, against what the window held
        // before the run: the run is refused for an item whose value went
        // off.
        if (goingRound.contains(k)) {
            const std::pair<QString, Money> *known = before.find(k);
            const Money off =
                itemValueBalance(db, items[k].item, known ? known->first : items[k].from, 2).imbalance();
            if (off.units() != 0 && !(known && off == known->second))
                throw CostRefused(QStringLiteral("编号为[%1]的商品的成本随货品在仓库间往复，计算%2遍仍未算定，"
                                                 "各仓库的成本金额不守恒，差%3")
                                      .arg(items[k].item)
                                      .arg(kPasses)
                                      .arg(off.toString(4)),
                                  items[k].item, QString());
        }
        // Assemblies still moving after the last pass (a circle of items
        // assembled from each other): left stale.
        leaveStale(items[k].item, items[k].from + QStringLiteral(" 00:00:00"));
    }
    // The cost rows the caller carried on, with the ledger rows (PostgreSQL:
    // in the same round trip), but for a pair whose receiving rows moved.
    {
        QSet<QString> moved;
        for (const StockPair &p : solver.changedIn())
            moved.insert(pairKey(p.warehouseNo, p.itemNo));
        QList<StockPair> pairs;
        QList<CostRow> rows;
        for (const auto &[pair, row] : kept) {
            if (moved.contains(pairKey(pair.warehouseNo, pair.itemNo)))
                continue;
            pairs.append(pair);
            rows.append(row);
        }
        solver.addCosts(pairs, rows);
        costsWritten += pairs;
    }
    solver.flush();
    // The cost rows follow the ledger's moving average: those of the pairs
    // read whole are written; the others whose receiving rows moved here.
    costsWritten += solver.costsWritten();
    for (const StockPair &p : solver.changedIn()) {
        if (solver.wroteCost(p))
            continue;
        writeMovingCost(db, p);
        costsWritten.append(p);
    }
    solver.writeMonthCosts();
}

// One run of the recompute: the pairs to recompute, each from the position
// from which it is stale, the pairs the caller holds or the run took, and
// the earliest row left stale for later.
class StaleRun {
public:
    StaleRun(Database &db, Method method, const RecomputeScope *scope, const QSet<QString> *aside = nullptr)
        : m_db(db), m_method(method), m_scope(scope), m_setAside(aside)
    {
    }

    void run()
    {
        addScope();
        if (m_stale)
            addStale();
        addItemsStale();
        m_before.read(m_db, judgedHere(), costType());
        if (m_method == Method::Monthly)
            solveMonthly();
        followReceivers();
        if (m_method != Method::Moving) {
            // The cost row follows the ledger's moving average also under the
            // other methods (a posting writes those of its own pairs itself).
            for (const StockPair &p : m_received)
                writeMovingCost(m_db, p);
        } else if (m_scope) {
            // A receiving pair's walk wrote its cost row from its whole
            // ledger as it now stands: a posting that appended to the same
            // pair leaves it, or the cost it appended (before the receiving
            // row moved) would stand in its place.
            m_scope->costsWritten += m_received;
        }
        storeStaleFrom();
        // Every item's value is conserved across its warehouses, twins,
        // covers and adjustments following their goods (db/conservation.h
        // states the rule): checked for the items this run touched.
        checkConserved(m_db, judgedHere(), costType(), &m_before);
    }

private:
    struct Work {
        StockPair pair;
        LedgerKey from;
        bool writeCost;
        std::optional<CostRow> before{};  // the state just before `from`, where the posting knows it
    };

    void add(const QString &wh, const QString &item, const LedgerKey &from, bool writeCost)
    {
        m_touched.add(item, from.date);
        const QString k = pairKey(wh, item);
        auto it = m_work.find(k);
        if (it == m_work.end()) {
            m_work.insert(k, {StockPair{wh, item}, from, writeCost});
            m_order << k;
        } else {
            if (compareLedgerPositions(from, it->from) < 0) {
                it->from = from;
                it->before.reset();
            }
            it->writeCost = it->writeCost || writeCost;
        }
    }

    // Where the ledger is stale from, and the pairs whose rows the caller
    // holds (a posting writes their cost rows itself under the other
    // methods).
    void addScope()
    {
        if (m_scope) {
            m_staleSince = m_scope->staleSince;
        } else {
            const QVariant c = m_db.scalar(QStringLiteral("SELECT MIN(ComputeDate) FROM ComputeTable"));
            m_staleSince = c.isValid() && !c.isNull() ? c.toString() : NothingStale();
        }
        m_stale = !m_staleSince.isEmpty() && m_staleSince < NothingStale();
        if (m_scope) {
            for (const StalePair &p : m_scope->pairs) {
                add(p.warehouseNo, p.itemNo, p.from, true);
                if (p.before && m_method == Method::Moving) {
                    Work &w = m_work[pairKey(p.warehouseNo, p.itemNo)];
                    if (compareLedgerPositions(w.from, p.from) == 0)
                        w.before = p.before;
                }
                m_held.insert(pairKey(p.warehouseNo, p.itemNo));
            }
        }
        m_scopePairs = m_held;
    }

    // The pairs with rows from the day the ledger is stale from.
    void addStale()
    {
        LedgerKey from;
        from.date = m_staleSince.left(10);
        QSqlQuery q =
            m_db.exec(QStringLiteral("SELECT DISTINCT WarehouseNo, ItemNo FROM ItemMoveTable WHERE ItemMoveDate >= :d"),
                      {{QStringLiteral("d"), from.date}});
        QList<StockPair> found;
        while (q.next())
            found.append({q.value(0).toString(), q.value(1).toString()});
        q.finish();
        const QSet<QString> busy = busyOf(found, from.date);
        for (const StockPair &p : found) {
            const QString k = pairKey(p.warehouseNo, p.itemNo);
            if (busy.contains(k) || setAside(p)) {
                leaveStale(p.itemNo, m_staleSince.left(10) + QStringLiteral(" 00:00:00"));
                continue;
            }
            m_held.insert(k);
            add(p.warehouseNo, p.itemNo, from, true);
        }
    }

    // The items stale on their own that the run takes on: those the posting
    // moves, or every one without a scope. Each pair of the item with rows
    // from the day it is stale from, that the run can take at once; what
    // the run leaves of such an item stays the item's own.
    void addItemsStale()
    {
        const QList<StaleItem> items = m_scope ? m_scope->itemsStale : itemsStaleOnTheirOwn(m_db);
        for (const StaleItem &s : items) {
            m_ownStale.insert(s.itemNo.toLower(), s);
            const QString at = s.from.left(10) + QStringLiteral(" 00:00:00");
            if (setAside({QString(), s.itemNo})) {
                leaveStale(s.itemNo, at);
                continue;
            }
            LedgerKey from;
            from.date = s.from.left(10);
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT DISTINCT WarehouseNo, ItemNo FROM ItemMoveTable WHERE "
                                                   "ItemNo = :i AND ItemMoveDate >= :d"),
                                    {{QStringLiteral("i"), s.itemNo}, {QStringLiteral("d"), from.date}});
            QList<StockPair> found;
            while (q.next())
                found.append({q.value(0).toString(), q.value(1).toString()});
            q.finish();
            const QSet<QString> busy = takeMany(found);
            for (const StockPair &p : std::as_const(found)) {
                const QString k = pairKey(p.warehouseNo, p.itemNo);
                if (busy.contains(k)) {
                    leaveStale(p.itemNo, at);
                    continue;
                }
                m_held.insert(k);
                add(p.warehouseNo, p.itemNo, from, true);
            }
        }
    }

    // A row left stale for later, from `at` on: the item's own where it is
    // set aside or was stale on its own, else the firm's (ComputeDate).
    void leaveStale(const QString &item, const QString &at)
    {
        const QString k = item.toLower();
        if (!setAside({QString(), item}) && !m_ownStale.contains(k)) {
            if (m_leftStale.isEmpty() || at < m_leftStale)
                m_leftStale = at;
            return;
        }
        auto it = m_itemsLeft.find(k);
        if (it == m_itemsLeft.end())
            m_itemsLeft.insert(k, {item, at});
        else if (at < it->from)
            it->from = at;
    }

    // A posting recomputes the stale pairs it can take at once, never
    // waiting: a pair another posting holds may change until that one
    // commits, and what this one would write there from its reading
    // could overwrite it. Such a pair stays stale for the next posting
    // or refresh. (Without a scope the caller holds the whole ledger;
    // on SQLite the write transaction holds the whole database.)
    // Returns those of `found` that another posting holds.
    QSet<QString> busyOf(const QList<StockPair> &found, const QString &day)
    {
        QSet<QString> taken;
        if (m_scope && m_db.isPostgres()) {
            QSqlQuery t =
                m_db.exec(QStringLiteral("SELECT c.WarehouseNo, c.ItemNo FROM StockinUnitPriceTable c WHERE EXISTS "
                                         "(SELECT 1 FROM ItemMoveTable m WHERE m.WarehouseNo = c.WarehouseNo AND "
                                         "m.ItemNo = c.ItemNo AND m.ItemMoveDate >= :d) FOR UPDATE OF c SKIP LOCKED"),
                          {{QStringLiteral("d"), day}});
            while (t.next())
                taken.insert(pairKey(t.value(0).toString(), t.value(1).toString()));
            t.finish();
        }
        // A pair whose cost row was not taken is busy when it has one: a
        // pair without one (rows a rebuild wrote) is nobody's.
        QSet<QString> busy;
        if (m_scope && m_db.isPostgres()) {
            bool someNotTaken = false;
            for (const StockPair &p : found) {
                const QString k = pairKey(p.warehouseNo, p.itemNo);
                someNotTaken = someNotTaken || (!m_held.contains(k) && !taken.contains(k));
            }
            if (someNotTaken) {
                QSqlQuery e =
                    m_db.exec(QStringLiteral("SELECT c.WarehouseNo, c.ItemNo FROM StockinUnitPriceTable c WHERE "
                                             "EXISTS (SELECT 1 FROM ItemMoveTable m WHERE m.WarehouseNo = "
                                             "c.WarehouseNo AND m.ItemNo = c.ItemNo AND m.ItemMoveDate >= :d)"),
                              {{QStringLiteral("d"), day}});
                while (e.next()) {
                    const QString k = pairKey(e.value(0).toString(), e.value(1).toString());
                    if (!m_held.contains(k) && !taken.contains(k))
                        busy.insert(k);
                }
                e.finish();
            }
        }
        return busy;
    }

    // Takes the pairs it can at once, never waiting, and returns those
    // another posting holds; a pair without a cost row (rows a rebuild
    // wrote) is nobody's.
    QSet<QString> takeMany(const QList<StockPair> &pairs)
    {
        QSet<QString> busy;
        // An item set aside is left as if another posting held it.
        for (const StockPair &p : pairs)
            if (setAside(p))
                busy.insert(pairKey(p.warehouseNo, p.itemNo));
        if (!m_scope || m_db.isSqlite())
            return busy;
        ArrayLiteral w, i;
        QSet<QString> wanted;
        for (const StockPair &p : pairs) {
            const QString k = pairKey(p.warehouseNo, p.itemNo);
            if (m_held.contains(k) || wanted.contains(k) || busy.contains(k))
                continue;
            wanted.insert(k);
            w.text(p.warehouseNo);
            i.text(p.itemNo);
        }
        if (wanted.isEmpty())
            return busy;
        const auto read = [&](const QString &lock) {
            Prepared &q =
                m_db.statement(QStringLiteral("SELECT c.WarehouseNo, c.ItemNo FROM StockinUnitPriceTable c JOIN "
                                              "unnest(CAST(:w AS citext[]), CAST(:i AS citext[])) AS v(w, i) ON "
                                              "c.WarehouseNo = v.w AND c.ItemNo = v.i") +
                               lock);
            QSqlQuery &r = q.bind("w", w.value()).bind("i", i.value()).exec();
            QSet<QString> found;
            while (r.next())
                found.insert(pairKey(r.value(0).toString(), r.value(1).toString()));
            q.finish();
            return found;
        };
        const QSet<QString> taken = read(QStringLiteral(" FOR UPDATE OF c SKIP LOCKED"));
        m_held += taken;
        if (taken.size() < wanted.size()) {
            const QSet<QString> owned = read(QString());
            for (const QString &k : std::as_const(wanted)) {
                if (taken.contains(k))
                    continue;
                if (owned.contains(k))
                    busy.insert(k);
                else
                    m_held.insert(k);
            }
        }
        return busy;
    }

    // Transfers carry value from pair to pair: the receiving pairs of the
    // issues whose amount moved are recomputed in a further pass, until no
    // receiving row changes (a pass more than any real chain needs ends it).
    // A posting changes a receiving pair it does not hold only when it can
    // take that pair at once: it never waits for another workstation's
    // pair (two postings reaching into each other's pairs would wait in a
    // circle). A pair it cannot take is left for later: the ledger is stale
    // from that receiving row on, and the next posting or refresh settles it.
    void solveMonthly()
    {
        std::vector<std::pair<StockPair, LedgerKey>> items;
        for (const QString &k : std::as_const(m_order))
            items.push_back({m_work[k].pair, m_work[k].from});
        // A posting's own pairs: their cost rows are written from their
        // whole ledger by the same pass, except those whose posting carries
        // the moving average on from the cost row's state (read from the
        // month they are priced from only).
        QSet<QString> wholeLedger;
        if (m_scope && !m_scope->repriceOnly)
            for (const StalePair &p : m_scope->pairs)
                if (!p.keptCost)
                    wholeLedger.insert(pairKey(p.warehouseNo, p.itemNo));
        QList<std::pair<StockPair, CostRow>> kept;
        if (m_scope && !m_scope->repriceOnly)
            for (const StalePair &p : m_scope->pairs)
                if (p.keptCost)
                    kept.append({StockPair{p.warehouseNo, p.itemNo}, *p.keptCost});
        QList<StockPair> written;
        recomputeMonthly(
            m_db, items, [this](const QList<StockPair> &pairs) { return takeMany(pairs); }, wholeLedger, kept,
            [this](const QString &item, const QString &at) { leaveStale(item, at); }, written, m_before);
        if (m_scope)
            m_scope->costsWritten += written;
        // The products of assemblies it reached, from the earliest day it
        // priced.
        if (!items.empty()) {
            QString first = items.front().second.date;
            for (const auto &[p, from] : items)
                first = std::min(first, from.date);
            for (const StockPair &p : std::as_const(written))
                m_touched.add(p.itemNo, first);
        }
        m_work.clear();
    }

    // The pairs of the work, in their order, from their rows on.
    void recomputeWork(Recomputer &r)
    {
        for (const QString &k : std::as_const(m_order)) {
            const Work &w = m_work[k];
            r.pair(w.pair.warehouseNo, w.pair.itemNo, w.from, w.writeCost, w.before);
        }
        r.finish();
        if (m_db.isSqlite())
            writeSalesCosts(m_db, r);
    }

    // Whether the run may change the pair: it holds it or takes it at once.
    bool mayChange(const StockPair &pair)
    {
        const QString k = pairKey(pair.warehouseNo, pair.itemNo);
        if (setAside(pair))
            return false;
        if (!m_scope || m_held.contains(k))
            return true;
        if (!m_take)
            m_take.emplace(
                m_db, QStringLiteral("SELECT 1 FROM StockinUnitPriceTable WHERE ItemNo = :i AND WarehouseNo = :w") +
                          (m_db.isPostgres() ? QStringLiteral(" FOR UPDATE SKIP LOCKED") : QString()));
        QSqlQuery &q = m_take->bind("i", pair.itemNo).bind("w", pair.warehouseNo).exec();
        const bool taken = q.next();
        m_take->finish();
        if (taken)
            m_held.insert(k);
        return taken;
    }

    // The work recomputed and its receiving pairs queued, pass after pass.
    void followReceivers()
    {
        constexpr int kPasses = 64;
        for (int pass = 0; !m_work.isEmpty() && pass < kPasses; ++pass)
            onePass();
        if (!m_work.isEmpty()) {
            // Receiving rows still moving after the last pass (value going round
            // a circle of transfers within a month, each pass rounding it): the
            // rows they changed are recomputed once more, so that every balance
            // follows the amounts that stand, and the rest is left as it is.
            Recomputer r(m_db, m_method);
            recomputeWork(r);
        }
    }

    // The issues of `outs` read from a held pair (heldWhenRead), or those of
    // the documents read from a pair not held.
    static std::vector<Recomputer::OutRow> outsOf(const std::vector<Recomputer::OutRow> &outs,
                                                  const QSet<QString> &readUnheld, bool heldWhenRead)
    {
        std::vector<Recomputer::OutRow> chosen;
        for (const Recomputer::OutRow &o : outs)
            if (readUnheld.contains(o.relationNo) != heldWhenRead)
                chosen.push_back(o);
        return chosen;
    }

    // An issue is ground to change a receiving row only when its pair was
    // held while the pass read it: another pair's holder may commit new
    // issues between that read and the receiving row's. An issue read from
    // a pair not held is compared only, and where a receiving row differs,
    // the pairs that issue for its document are taken and read again by the
    // next pass (or, when one of them is busy, the receiving row is left
    // stale). A posting reads only pairs it holds (a stale one too, above),
    // so this is a net. Without a scope the caller holds the whole ledger;
    // on SQLite the write transaction holds the whole database.
    void onePass()
    {
        const bool readAllHeld = !m_scope || m_db.isSqlite();
        const QSet<QString> readHeld = m_held;
        Recomputer r(m_db, m_method);
        recomputeWork(r);
        const QHash<QString, Work> passWork = std::exchange(m_work, {});
        m_order.clear();
        const auto mayChangePair = [this](const StockPair &pair) { return mayChange(pair); };
        // The documents with an issue read from a pair not held then.
        QSet<QString> readUnheld;
        for (const auto *outs : {&r.transferOuts(), &r.assemblyOuts()})
            for (const Recomputer::OutRow &o : *outs)
                if (!readAllHeld && !readHeld.contains(pairKey(o.pair.warehouseNo, o.pair.itemNo)))
                    readUnheld.insert(o.relationNo);
        std::vector<FollowUp> next =
            receiveTransfers(m_db, outsOf(r.transferOuts(), readUnheld, true), m_decimals, mayChangePair);
        for (FollowUp &f :
             receiveAssemblies(m_db, outsOf(r.assemblyOuts(), readUnheld, true), m_decimals, mayChangePair))
            next.push_back(std::move(f));
        for (FollowUp &f : passOn(m_db, r.passedOn(), r.removedAdjustments(), mayChangePair, r.seenTwins()))
            next.push_back(std::move(f));
        if (!readUnheld.isEmpty())
            readAgainWhereDiffering(r, readUnheld, passWork, next);
        for (const FollowUp &f : next) {
            if (!f.taken) {
                leaveStale(f.pair.itemNo, f.from.date + QStringLiteral(" 00:00:00"));
                continue;
            }
            const QString k = pairKey(f.pair.warehouseNo, f.pair.itemNo);
            if (!m_scopePairs.contains(k) && !m_receivedKeys.contains(k)) {
                m_receivedKeys.insert(k);
                m_received.append(f.pair);
            }
            add(f.pair.warehouseNo, f.pair.itemNo, f.from, true);
        }
    }

    // The receiving rows that issues read from a pair not held would
    // change: the issuing pairs of their documents are read again by the
    // next pass where they can be taken, else the row is left stale.
    void readAgainWhereDiffering(const Recomputer &r, const QSet<QString> &readUnheld,
                                 const QHash<QString, Work> &passWork, std::vector<FollowUp> &next)
    {
        const auto compareOnly = [](const StockPair &) { return false; };
        std::vector<FollowUp> differ =
            receiveTransfers(m_db, outsOf(r.transferOuts(), readUnheld, false), m_decimals, compareOnly);
        for (FollowUp &f :
             receiveAssemblies(m_db, outsOf(r.assemblyOuts(), readUnheld, false), m_decimals, compareOnly))
            differ.push_back(std::move(f));
        QSet<QString> readAgain;
        for (const FollowUp &f : differ) {
            const QString &document = f.from.relationNo;
            if (readAgain.contains(document))
                continue;
            QList<StockPair> issuing;
            for (const auto *outs : {&r.transferOuts(), &r.assemblyOuts()})
                for (const Recomputer::OutRow &o : *outs)
                    if (o.relationNo == document)
                        issuing.append(o.pair);
            bool taken = true;
            for (const StockPair &p : issuing)
                taken = mayChange(p) && taken;
            if (!taken) {
                next.push_back({f.pair, f.from, false});
                continue;
            }
            readAgain.insert(document);
            for (const StockPair &p : issuing) {
                const auto w = passWork.constFind(pairKey(p.warehouseNo, p.itemNo));
                if (w != passWork.constEnd())
                    add(p.warehouseNo, p.itemNo, w->from, false);
            }
        }
    }

    int costType() const { return m_method == Method::Moving ? 1 : m_method == Method::Monthly ? 2 : 0; }

    // The items whose value this run judges: those it touched, less those
    // of a caller that judges its own.
    TouchedItems judgedHere() const
    {
        if (!m_scope || !m_scope->callerJudgesItems)
            return m_touched;
        QSet<QString> callers;
        for (const StalePair &p : m_scope->pairs)
            callers.insert(p.itemNo.toLower());
        TouchedItems judged;
        for (auto it = m_touched.items().constBegin(); it != m_touched.items().constEnd(); ++it)
            if (!callers.contains(it.key()))
                judged.add(it.value().first, it.value().second);
        return judged;
    }

    // Whether the pair's item is set aside: left as it is, and stale.
    bool setAside(const StockPair &p) const { return m_setAside && m_setAside->contains(p.itemNo.toLower()); }

    // The day the ledger is stale from now.
    void storeStaleFrom()
    {
        if (!m_leftStale.isEmpty() && m_stale)  // all before it is current now
            m_db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s"), {{QStringLiteral("s"), m_leftStale}});
        else if (!m_leftStale.isEmpty())
            m_db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s WHERE ComputeDate > :t"),
                      {{QStringLiteral("s"), m_leftStale}, {QStringLiteral("t"), m_leftStale}});
        else if (!m_scope || m_stale)
            m_db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s"),
                      {{QStringLiteral("s"), NothingStale()}});
        // The items left stale on their own, from the earlier of where they
        // were and where the run left them; those taken on and recomputed
        // whole are current (unless another run has since left them
        // earlier).
        for (const StaleItem &left : std::as_const(m_itemsLeft))
            m_db.exec(QStringLiteral("INSERT INTO ItemCostStale (ItemNo, StaleFrom) VALUES (:i, :f) ON CONFLICT "
                                     "(ItemNo) DO UPDATE SET StaleFrom = CASE WHEN excluded.StaleFrom < "
                                     "ItemCostStale.StaleFrom THEN excluded.StaleFrom ELSE ItemCostStale.StaleFrom END"),
                      {{QStringLiteral("i"), left.itemNo}, {QStringLiteral("f"), left.from}});
        for (auto it = m_ownStale.cbegin(); it != m_ownStale.cend(); ++it)
            if (!m_itemsLeft.contains(it.key()))
                m_db.exec(QStringLiteral("DELETE FROM ItemCostStale WHERE ItemNo = :i AND StaleFrom >= :f"),
                          {{QStringLiteral("i"), it->itemNo}, {QStringLiteral("f"), it->from}});
    }

    Database &m_db;
    const Method m_method;
    const RecomputeScope *m_scope;
    const QSet<QString> *m_setAside;
    QString m_staleSince;
    bool m_stale = false;
    // Pairs to recompute and the position from which each is stale.
    QHash<QString, Work> m_work;
    QStringList m_order;  // first-seen order, so that cost rows are written in a fixed order
    TouchedItems m_touched;  // whose value is checked at the end
    ConservationBaseline m_before;  // their imbalance before the run wrote
    QSet<QString> m_held;
    QSet<QString> m_scopePairs;
    // The earliest row left stale for later (a receiving row or a pair
    // another posting holds).
    QString m_leftStale;
    // The items stale on their own that the run took on, and those it
    // leaves so (by item folded).
    QHash<QString, StaleItem> m_ownStale;
    QHash<QString, StaleItem> m_itemsLeft;
    QList<StockPair> m_received;  // pairs recomputed for a transfer only, whose cost rows are written below
    QSet<QString> m_receivedKeys;
    int m_decimals = -1;
    std::optional<Prepared> m_take;
};

}  // namespace

void recompute(Database &db, Method method, const RecomputeScope *scope, const QSet<QString> *setAside)
{
    StaleRun(db, method, scope, setAside).run();
}

namespace {

std::optional<AverPrice> averPrice(Ledger &ledger, const QString &wh, const QString &item, const QString &fromDay,
                                   CostState *state)
{
    double qty, unit, value;
    std::vector<LedgerRow> rows;
    const bool hadStart = ledger.window(wh, item, fromDay, rows, qty, unit, value);
    if (!hadStart && rows.empty())
        return std::nullopt;
    CostState s = CostState::at(qty, unit, value);
    walkMoving(s, rows, goneOnStock(ledger.db(), wh, item));
    if (state)
        *state = s;
    AverPrice out;
    out.AreaPrice = s.unit;
    out.NearPrice = ledger.nearPrice(wh, item);
    return out;
}

}  // namespace

}  // namespace kelvo::db::proc::cost

namespace kelvo::db::proc {

std::optional<MainUnit> toMainUnit(const ItemUnits &units, const QString &unit, double quantity, double unitPrice)
{
    if (unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0)
        return MainUnit{quantity, unitPrice};
    if (unit.compare(units.secondUnit, Qt::CaseInsensitive) == 0 && units.relation > 0)
        return MainUnit{quantity * units.relation, unitPrice / units.relation};
    return std::nullopt;
}

double convertUnitPrice(const ItemUnits &units, double price, const QString &fromUnit, const QString &toUnit)
{
    // Main units in one of `unit`.
    auto mainUnits = [&units](const QString &unit) -> std::optional<double> {
        if (unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0)
            return 1.0;
        if (!units.secondUnit.isEmpty() && unit.compare(units.secondUnit, Qt::CaseInsensitive) == 0 &&
            units.relation > 0)
            return units.relation;
        return std::nullopt;
    };
    const auto from = mainUnits(fromUnit), to = mainUnits(toUnit);
    if (!from || !to)
        return price;
    return price / *from * *to;
}

std::optional<MainUnit> GetMainUnit(Database &db, const QString &itemNo, const QString &unit, double quantity,
                                    double unitPrice)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation FROM ItemTable WHERE ItemNo = :i"),
                          {{QStringLiteral("i"), itemNo}});
    if (!q.next())
        return std::nullopt;
    ItemUnits u{q.value(0).toString(), q.value(1).toString(), q.value(2).isNull() ? 1.0 : q.value(2).toDouble()};
    return toMainUnit(u, unit, quantity, unitPrice);
}

std::optional<AverPrice> GetAverPrice(Database &db, const QString &warehouseNo, const QString &itemNo)
{
    return GetAverPriceFrom(db, warehouseNo, itemNo, QStringLiteral("0000-00-00"));
}

std::optional<AverPrice> GetAverPriceFrom(Database &db, const QString &warehouseNo, const QString &itemNo,
                                          const QString &fromDate)
{
    AverPriceReader reader(db);
    return reader.read(warehouseNo, itemNo, fromDate);
}

struct AverPriceReader::Impl {
    explicit Impl(Database &db) : ledger(db) {}
    cost::Ledger ledger;
};

AverPriceReader::AverPriceReader(Database &db) : d(std::make_unique<Impl>(db)) {}

AverPriceReader::~AverPriceReader() = default;

std::optional<AverPrice> AverPriceReader::read(const QString &warehouseNo, const QString &itemNo,
                                               const QString &fromDate)
{
    return cost::averPrice(d->ledger, warehouseNo, itemNo, fromDate.left(10));
}

double GetCostPrice(Database &db, const QString &warehouseNo, const QString &itemNo, const QString &unit,
                    int costType)
{
    QSqlQuery item = db.exec(
        QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice FROM ItemTable WHERE ItemNo = :i"),
        {{QStringLiteral("i"), itemNo}});
    if (!item.next())
        return 0;
    double factor = 1;
    const QString mainUnit = item.value(0).toString();
    const QString secondUnit = item.value(1).toString();
    if (unit.compare(mainUnit, Qt::CaseInsensitive) != 0 && unit.compare(secondUnit, Qt::CaseInsensitive) == 0 &&
        item.value(2).toDouble() > 0)
        factor = item.value(2).toDouble();
    if (costType != 1 && costType != 2)
        return item.value(3).toDouble() * factor;

    const QString price = costType == 1 ? QStringLiteral("p.AreaUnitPrice")
                                        : QStringLiteral("CASE WHEN p.MonthAreaUnitPrice <> 0 THEN p.MonthAreaUnitPrice "
                                                         "ELSE p.AreaUnitPrice END");
    QVariant v;
    if (!warehouseNo.trimmed().isEmpty()) {
        v = db.scalar(QStringLiteral("SELECT ") + price +
                          QStringLiteral(" FROM StockinUnitPriceTable p WHERE p.ItemNo = :i AND p.WarehouseNo = :w"),
                      {{QStringLiteral("i"), itemNo}, {QStringLiteral("w"), warehouseNo}});
    } else {
        v = db.scalar(QStringLiteral("SELECT SUM(") + price + QStringLiteral(" * s.StocksQuantity) / SUM(s.StocksQuantity) "
                                                               "FROM StockinUnitPriceTable p JOIN StocksTable s "
                                                               "ON s.ItemNo = p.ItemNo AND s.WarehouseNo = p.WarehouseNo "
                                                               "WHERE p.ItemNo = :i AND s.StocksQuantity > 0"),
                      {{QStringLiteral("i"), itemNo}});
        if (!v.isValid() || v.isNull())
            v = db.scalar(QStringLiteral("SELECT AVG(") + price +
                              QStringLiteral(") FROM StockinUnitPriceTable p WHERE p.ItemNo = :i AND p.AreaUnitPrice <> 0"),
                          {{QStringLiteral("i"), itemNo}});
    }
    return (v.isValid() && !v.isNull() ? v.toDouble() : 0.0) * factor;
}

QList<StaleItem> itemsStaleOnTheirOwn(Database &db)
{
    QList<StaleItem> items;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemNo, StaleFrom FROM ItemCostStale ORDER BY StaleFrom, ItemNo"));
    while (q.next())
        items.append({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    return items;
}

void ComputeMoveGD(Database &db, const RecomputeScope *scope) { cost::recompute(db, cost::Method::Fixed, scope); }

void RunCostProcedure(Database &db, int costType, const RecomputeScope *scope)
{
    if (costType == 1)
        ComputeMoveArea(db, scope);
    else if (costType == 2)
        ComputeMoveMonth(db, scope);
    else
        ComputeMoveGD(db, scope);
}

void RunCostProcedure(Database &db, int costType, const RecomputeScope *scope, const QSet<QString> &setAside)
{
    if (setAside.isEmpty()) {
        RunCostProcedure(db, costType, scope);
        return;
    }
    const cost::Method method =
        costType == 1 ? cost::Method::Moving : costType == 2 ? cost::Method::Monthly : cost::Method::Fixed;
    cost::recompute(db, method, scope, &setAside);
}

}  // namespace kelvo::db::proc
