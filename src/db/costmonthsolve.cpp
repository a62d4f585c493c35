// The monthly average: an item's warehouses read together and its months
// solved one after the other.

#include "db/costmonthly.h"

namespace kelvo::db::proc::cost {

MonthlySolver::MonthlySolver(Database &db, const std::function<QSet<QString>(const QList<StockPair> &)> &takeMany,
                             const QSet<QString> &wholeLedger)
    : m_db(db), m_reader(db), m_writer(db), m_takeMany(takeMany), m_wholeLedger(wholeLedger)
{
}

std::vector<bool> MonthlySolver::solveItems(const std::vector<ItemJob> &jobs)
{
    std::vector<bool> done(jobs.size(), false);
    std::vector<QStringList> whs(jobs.size());
    QHash<QString, size_t> byItem;
    for (size_t j = 0; j < jobs.size(); ++j) {
        byItem.insert(jobs[j].item.toLower(), j);
        whs[j] = jobs[j].warehouses;
    }
    readWarehouses(jobs, byItem, whs);
    std::vector<WindowReader::Part> parts;
    std::vector<std::pair<size_t, size_t>> slices(jobs.size(), {0, 0});
    QList<StockPair> all;
    for (size_t j = 0; j < jobs.size(); ++j) {
        QStringList &list = whs[j];
        QSet<QString> seen;
        QStringList unique;
        for (const QString &wh : std::as_const(list))
            if (!seen.contains(wh.toLower())) {
                seen.insert(wh.toLower());
                unique << wh;
            }
        std::sort(unique.begin(), unique.end(), [](const QString &x, const QString &y) { return compareText(x, y) < 0; });
        list = unique;
        for (const QString &wh : std::as_const(list))
            all.append({wh, jobs[j].item});
    }
    const QSet<QString> busy = m_takeMany(all);
    // A pair whose cost row is written walks its moving average from
    // the latest state kept at or before the month (from its first row
    // where none is): it is read from that month on.
    std::vector<StockPair> walked;
    std::vector<QString> walkedMonths;
    std::vector<size_t> walkedParts;
    for (size_t j = 0; j < jobs.size(); ++j) {
        const QStringList &list = whs[j];
        bool free = true;
        for (const QString &wh : list)
            free = free && !busy.contains(pairKey(wh, jobs[j].item));
        if (!free)
            continue;
        done[j] = true;
        slices[j] = {parts.size(), parts.size() + size_t(list.size())};
        for (const QString &wh : std::as_const(list)) {
            WindowReader::Part p{wh, jobs[j].item, {}};
            p.from.date = jobs[j].from;
            if (m_wholeLedger.contains(pairKey(wh, jobs[j].item))) {
                walked.push_back({wh, jobs[j].item});
                walkedMonths.push_back(jobs[j].from);
                walkedParts.push_back(parts.size());
            }
            parts.push_back(p);
        }
    }
    std::vector<std::optional<MonthStart>> starts(parts.size());
    std::vector<bool> costWalk(parts.size(), false);
    const std::vector<std::optional<MonthStart>> found = MonthStates(m_db).latest(walked, walkedMonths);
    for (size_t k = 0; k < walkedParts.size(); ++k) {
        const size_t at = walkedParts[k];
        costWalk[at] = true;
        starts[at] = found[k];
        parts[at].from.date = found[k] ? found[k]->month : QString();
    }
    std::vector<WindowReader::Result> res = m_reader.read(parts);
    for (size_t j = 0; j < jobs.size(); ++j)
        if (done[j])
            solveItem(jobs[j].item, jobs[j].from, parts, res, starts, costWalk, slices[j].first, slices[j].second);
    return done;
}

void MonthlySolver::readWarehouses(const std::vector<ItemJob> &jobs, const QHash<QString, size_t> &byItem,
                                   std::vector<QStringList> &whs)
{
    const size_t batch = m_db.isPostgres() ? jobs.size() : 50;
    for (size_t from = 0; from < jobs.size() || !m_setupRead; from += std::max<size_t>(batch, 1)) {
        const size_t n = std::min(batch, jobs.size() - std::min(from, jobs.size()));
        // SQLite's texts, by the number of items and whether the setup
        // is read with them, made once a thread.
        thread_local QHash<qint64, QString> liteTexts;
        const qint64 textKey = qint64(n) * 2 + (m_setupRead ? 1 : 0);
        const auto known = m_db.isSqlite() ? liteTexts.constFind(textKey) : liteTexts.constEnd();
        const bool made = known != liteTexts.constEnd();
        QString sql = made ? *known
                           : QStringLiteral("SELECT 0, CAST(m.ItemNo AS TEXT), CAST(m.WarehouseNo AS TEXT), CAST(NULL AS "
                                            "INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS "
                                            "INTEGER), CAST(NULL AS INTEGER) FROM ");
        Params params;
        if (made) {
            for (size_t j = from; j < from + n; ++j) {
                params.append({QString(), jobs[j].item});
                params.append({QString(), jobs[j].from});
            }
        } else if (m_db.isPostgres()) {
            ArrayLiteral items, days;
            for (size_t j = from; j < from + n; ++j) {
                items.text(jobs[j].item);
                days.text(jobs[j].from);
            }
            sql += QStringLiteral("unnest(CAST(:items AS citext[]), CAST(:days AS citext[])) AS v(i, d) JOIN "
                                  "StocksTable m ON m.ItemNo = v.i");
            params = {{QStringLiteral("items"), items.value()}, {QStringLiteral("days"), days.value()}};
        } else {
            // Numbered placeholders: the statement is kept on SQLite's
            // own handle.
            QString values;
            for (size_t j = from; j < from + n; ++j) {
                const QString i = QString::number(2 * (j - from) + 1), d = QString::number(2 * (j - from) + 2);
                values += (j > from ? QStringLiteral(" UNION ALL SELECT ?%1, ?%2")
                                    : QStringLiteral("SELECT ?%1 AS i, ?%2 AS d"))
                              .arg(i, d);
                params.append({i, jobs[j].item});
                params.append({d, jobs[j].from});
            }
            if (n == 0)
                values = QStringLiteral("SELECT NULL AS i, NULL AS d WHERE 0 = 1");
            sql += QStringLiteral("(") + values + QStringLiteral(") v JOIN StocksTable m ON m.ItemNo = v.i");
        }
        // Each pair's stock row, where its ledger has a row from the
        // day on (found by the ledger's index, not counted).
        if (!made) {
            sql += QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ItemMoveTable l WHERE l.WarehouseNo = m.WarehouseNo "
                                  "AND l.ItemNo = m.ItemNo AND l.ItemMoveDate >= v.d)");
            if (!m_setupRead)
                sql += QStringLiteral(" UNION ALL SELECT 1, CAST(NULL AS TEXT), CAST(UnitPrice AS TEXT), CAST(NULL AS "
                                      "INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), "
                                      "CAST(NULL AS INTEGER) FROM (SELECT UnitPrice FROM CompanyTable LIMIT 1) c UNION "
                                      "ALL SELECT 2, CAST(Year AS TEXT), CAST(Month AS TEXT), CAST(Untaxed AS INTEGER), "
                                      "CAST(AdjustTail AS INTEGER), CAST(QuantityDecimals AS INTEGER), "
                                      "CAST(PriceDecimals AS INTEGER), CAST(UnitPriceDecimals AS INTEGER) FROM "
                                      "MonthCostTable");
            if (m_db.isSqlite() && n <= 50)
                liteTexts.insert(textKey, sql);
        }
        // A row: its kind, two texts, five numbers.
        const auto take = [&](int kind, const QString &a, const QString &b, const auto &number) {
            switch (kind) {
            case 0: {
                const auto it = byItem.constFind(a.toLower());
                if (it != byItem.constEnd())
                    whs[*it] << b;
                break;
            }
            case 1:
                if (!b.isEmpty())
                    m_unitDecimals = b.toInt();
                break;
            default:
                m_choices.insert(a.trimmed() + QLatin1Char('-') + b.trimmed(),
                                 {number(3) != 0, number(4) != 0, number(5), number(6), number(7)});
                break;
            }
        };
        if (m_db.isSqlite()) {
            LiteStatement &q = liteStatement(m_db, sql);
            LiteUse use(q);
            for (qsizetype k = 0; k < params.size(); ++k)
                q.bind(int(k) + 1, params[k].second.toString());
            while (q.next())
                take(int(q.integer(0)), q.text(1), q.text(2), [&q](int c) { return int(q.integer(c)); });
        } else {
            Prepared &q = m_db.statement(sql);
            for (const auto &[name, value] : params)
                q.query().bindValue(QLatin1Char(':') + name, value);
            QSqlQuery &r = q.exec();
            while (r.next())
                take(r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(),
                     [&r](int c) { return r.value(c).toInt(); });
            q.finish();
        }
        if (!m_setupRead) {
            m_setupRead = true;
            for (auto it = m_choices.constBegin(); it != m_choices.constEnd(); ++it)
                if (it.key() > m_lastClosed)
                    m_lastClosed = it.key();
        }
    }
}

void MonthlySolver::solveItem(const QString &item, const QString &day, const std::vector<WindowReader::Part> &parts,
                              std::vector<WindowReader::Result> &res,
                              const std::vector<std::optional<MonthStart>> &starts, const std::vector<bool> &costWalk,
                              size_t first, size_t last)
{
    m_sides.clear();
    for (size_t i = first; i < last; ++i) {
        Side s;
        s.wh = parts[i].wh;
        s.rows = std::move(res[i].rows);
        s.whole = costWalk[i];
        s.walkFrom = starts[i];
        // Read whole, the rows before the month hold its start.
        while (s.at < s.rows.size() && s.rows[s.at].date < day)
            ++s.at;
        const LedgerRow *start = s.at > 0 ? &s.rows[s.at - 1] : res[i].hadStart ? &res[i].start : nullptr;
        if (start) {
            s.history = true;
            s.qty = quantityAtTenPlaces(start->balQty);
            s.value = storedAmount(start->balPrice, item, s.wh);
            s.unit = start->balUnit;
            s.startDate = start->date;
            s.lastBalance = s.value;
        }
        // The shortfall adjustments the procedure booked: those of the
        // months priced are booked anew, where the cover now falls.
        if (std::any_of(s.rows.begin(), s.rows.end(), isShortfallAdjustment)) {
            std::vector<LedgerRow> kept;
            kept.reserve(s.rows.size());
            size_t at = 0;
            for (size_t k = 0; k < s.rows.size(); ++k) {
                if (!isShortfallAdjustment(s.rows[k])) {
                    kept.push_back(std::move(s.rows[k]));
                    if (k < s.at)
                        ++at;
                } else if (k >= s.at) {
                    m_writer.remove(s.rows[k].key);
                    m_removedAdjustments.push_back(s.rows[k].order);
                }
            }
            s.rows = std::move(kept);
            s.at = at;
        }
        for (size_t k = s.at; k < s.rows.size(); ++k)
            if (isPassedOnTwin(s.rows[k]) && !m_seenTwins.contains(s.rows[k].order.relationNo, Qt::CaseInsensitive))
                m_seenTwins.append(s.rows[k].order.relationNo);
        m_sides.push_back(std::move(s));
    }
    m_item = item;
    for (;;) {
        QString month;
        for (const Side &s : m_sides)
            if (s.at < s.rows.size() && (month.isEmpty() || QStringView(s.rows[s.at].date).left(7) < month))
                month = s.rows[s.at].date.left(7);
        if (month.isEmpty())
            break;
        solveMonth(month);
    }
    // The cost rows of the pairs whose cost rows are written: the moving
    // average of the whole ledger (walked on from the state kept at the
    // start of the month it was read from, else from the first row) and
    // the unit cost of its latest receipt, with the receiving rows as
    // they now stand. The states at the month starts the walk passes
    // are kept, once the ledger's rows are written (flush).
    QList<StockPair> pairs;
    QList<CostRow> rows;
    for (const Side &s : m_sides) {
        if (!s.whole)
            continue;
        MonthWalk walk({s.wh, item}, s.walkFrom, s.rows);
        const GoneOnStock gone = goneOnStock(m_db, s.wh, item, [this] { m_writer.flush(); });
        CostState &c = walk.state;
        std::optional<double> near;
        for (size_t k = 0; k < s.rows.size(); ++k) {
            const LedgerRow &r = s.rows[k];
            walk.reach(r.date);
            const auto changed = r.in ? s.newIn.constFind(qint64(k)) : s.newIn.constEnd();
            const bool moved = changed != s.newIn.constEnd();
            stepMoving(c, s.rows, k, moved ? &changed->first : nullptr, walk.ref(k), gone);
            if (r.in && quantitySign(r.inQty) > 0)
                near = moved ? changed->second : r.inUnit;
        }
        m_states.first += walk.pairs;
        m_states.second += walk.states;
        // Read from a month on, the latest receipt may stand before it.
        if (!near && s.walkFrom)
            near = NearPriceReader(m_db).read(s.wh, item);
        pairs.append({s.wh, item});
        CostRow row{c.unit, near.value_or(0.0)};
        if (!s.rows.empty() || s.walkFrom) {
            MonthStart end = walk.named(QString());
            row.state = std::move(end.state);
            row.owed = std::move(end.owed);
        }
        rows.append(row);
        m_whole.insert(pairKey(s.wh, item));
        m_costsWritten.append({s.wh, item});
    }
    if (!pairs.isEmpty())
        m_writer.addCosts(pairs, rows);
}

void MonthlySolver::flush()
{
    m_writer.flush();
    if (!m_states.first.isEmpty())
        MonthStates(m_db).keep(std::exchange(m_states.first, {}), std::exchange(m_states.second, {}));
    MonthOwedStates owed(m_db);
    for (const auto &[pair, month, state] : std::exchange(m_owedKept, {}))
        owed.keep(pair, month, state);
}

void MonthlySolver::addCosts(const QList<StockPair> &pairs, const QList<CostRow> &rows)
{
    if (!pairs.isEmpty())
        m_writer.addCosts(pairs, rows);
}

void MonthlySolver::noteChangedIn(const StockPair &p)
{
    const QString k = pairKey(p.warehouseNo, p.itemNo);
    if (!m_changedKeys.contains(k)) {
        m_changedKeys.insert(k);
        m_changedIn.append(p);
    }
}

void MonthlySolver::writeMonthCosts()
{
    if (m_closedPairs.isEmpty())
        return;
    PairRows(m_db).writeMonthCosts(m_closedPairs, m_closedAverages);
    Prepared &u = m_db.statement(QStringLiteral("UPDATE MonthAreaTable SET MonthUnitPrice = :a WHERE Year = :y AND "
                                                "Month = :m AND WarehouseNo = :w AND ItemNo = :i"));
    for (qsizetype i = 0; i < m_closedPairs.size(); ++i) {
        u.bind("a", m_closedAverages[i])
            .bind("y", m_lastClosed.left(4))
            .bind("m", m_lastClosed.mid(5, 2))
            .bind("w", m_closedPairs[i].warehouseNo)
            .bind("i", m_closedPairs[i].itemNo)
            .exec();
        u.finish();
    }
}

QHash<qint64, Money> MonthlySolver::inTaxes(const QString &wh, const QString &month)
{
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    Prepared &q = m_db.statement(
        QStringLiteral("SELECT ") +
        (m_db.isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid")) +
        QStringLiteral(", ItemMoveInTaxPrice FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                       "ItemMoveDate >= :f AND ItemMoveDate < :t AND MoveType = :in AND ItemMoveInTaxPrice <> 0"));
    QSqlQuery &r = q.bind("w", wh)
                       .bind("i", m_item)
                       .bind("f", first.toString(QStringLiteral("yyyy-MM-dd")))
                       .bind("t", first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")))
                       .bind("in", kIn)
                       .exec();
    QHash<qint64, Money> taxes;
    while (r.next())
        taxes.insert(rowNumber(r.value(0)), amountOf(r.value(1).toDouble()));
    q.finish();
    return taxes;
}

double MonthlySolver::lastKnownUnit(const Side &s, int places) const
{
    if (s.history && s.unit != 0)
        return s.unit;
    if (quantitySign(s.receiptQty) > 0)
        return s.receiptValue.per(s.receiptQty, places).value_or(0.0);
    return 0.0;
}

void MonthlySolver::takeSendersUnits()
{
    for (bool changed = true; changed;) {
        changed = false;
        for (Side &s : m_sides) {
            if (s.system || s.unitCost != 0 || (s.history && s.unit != 0) || quantitySign(s.receiptQty) > 0)
                continue;
            for (size_t k = 0; k < s.sender.size(); ++k) {
                const int j = s.sender[k];
                if (j < 0)
                    continue;
                const Side &from = m_sides[size_t(j)];
                if (!from.system && from.unitCost != 0) {
                    s.unitCost = from.unitCost;
                    s.a = s.unitCost;
                    changed = true;
                    break;
                }
            }
        }
    }
}

bool MonthlySolver::setsAValue(const Side &s) const
{
    for (size_t k = s.at; k < s.end; ++k)
        if (setsValue(s.rows[k]))
            return true;
    return false;
}

bool MonthlySolver::tieToSystem(bool senders)
{
    for (Side &s : m_sides)
        if (s.tie >= 0) {
            s.tie = -1;
            s.unitCost = 0;
            s.a = 0;
        }
    const auto sends = [](const Side &s) {
        for (size_t k = s.at; k < s.end; ++k)
            if (!s.rows[k].in && s.rows[k].moveCase == kTransferOut)
                return true;
        return false;
    };
    const auto knowsNone = [](const Side &s) {
        return !s.system && s.tie < 0 && s.unitCost == 0 && !(s.history && s.unit != 0) &&
               quantitySign(s.receiptQty) <= 0;
    };
    bool sender = false;
    for (Side &s : m_sides) {
        if (!knowsNone(s) || (!senders && sends(s)))
            continue;
        for (size_t k = 0; k < s.sender.size(); ++k) {
            const int j = s.sender[k];
            if (j >= 0 && m_sides[size_t(j)].system && quantitySign(s.rows[s.at + k].inQty) > 0) {
                s.tie = j;
                sender = sender || sends(s);
                break;
            }
        }
    }
    for (bool tied = senders; tied;) {
        tied = false;
        std::vector<bool> before;
        before.reserve(m_sides.size());
        for (const Side &s : m_sides)
            before.push_back(s.tie >= 0);
        for (Side &s : m_sides) {
            if (!knowsNone(s))
                continue;
            for (size_t k = 0; k < s.sender.size(); ++k) {
                const int j = s.sender[k];
                if (j >= 0 && before[size_t(j)]) {
                    s.tie = j;
                    sender = sender || sends(s);
                    tied = true;
                    break;
                }
            }
        }
    }
    return sender;
}

void MonthlySolver::takeComingBackUnits(int places, bool closed)
{
    for (Side &s : m_sides) {
        s.aheadUnit.reset();
        if (closed || s.system || s.unitCost != 0)
            continue;
        for (size_t k = s.at; k < s.end; ++k) {
            if (s.rows[k].in || quantitySign(s.rows[k].outQty) >= 0)
                continue;
            const std::optional<double> u = comeBackUnit(0.0, s.rows, k, places);
            s.unitCost = u.value_or(0.0);
            s.a = s.unitCost;
            s.aheadUnit = s.unitCost;
            break;
        }
    }
}

MonthAmount MonthlySolver::amountAt(const Side &s, double qty) const
{
    if (s.system || s.tie >= 0) {
        std::optional<MonthAmount> m = monthAmountOf(s.average, qty);
        if (!m)
            throw CostRefused(costRangeText(m_item, s.wh), m_item, s.wh);
        return std::move(*m);
    }
    return {worthApart(s, qty), mpq_class(0)};
}

Money MonthlySolver::worthAt(const Side &s, double qty) const
{
    if (s.system || s.tie >= 0) {
        const std::optional<Money> m = monthMoneyOf(s.average, qty);
        if (!m)
            throw CostRefused(costRangeText(m_item, s.wh), m_item, s.wh);
        return *m;
    }
    return worthApart(s, qty);
}

Money MonthlySolver::worthApart(const Side &s, double qty) const
{
    const std::optional<Money> m = costOf(qty, s.unitCost);
    if (!m || m->units() == Money::kMaxUnits || m->units() == -Money::kMaxUnits)
        throw CostRefused(costRangeText(m_item, s.wh), m_item, s.wh);
    return *m;
}

// The month's rows of each side, and the issues of transfers by document
// and line.
QHash<QString, std::pair<int, size_t>> MonthlySolver::monthIssues(const QString &month)
{
    const int n = int(m_sides.size());
    QHash<QString, std::pair<int, size_t>> issues;
    for (int i = 0; i < n; ++i) {
        Side &s = m_sides[size_t(i)];
        s.end = s.at;
        while (s.end < s.rows.size() && QStringView(s.rows[s.end].date).left(7) == month)
            ++s.end;
        for (size_t k = s.at; k < s.end; ++k)
            if (!s.rows[k].in && s.rows[k].moveCase == kTransferOut)
                issues.insert(s.rows[k].order.relationNo.toLower() + QChar(0x1f) +
                                  QString::number(s.rows[k].order.itm),
                              {i, k});
    }
    return issues;
}

// A side's balance at the month's start; one below zero that receives
// goods in the month starts at nothing, what it owed apart.
void MonthlySolver::startSide(Side &s)
{
    s.startQty = s.qty;
    s.startValue = s.value;
    s.owedQty = 0;
    s.owedWorth = Money();
    s.adjusted.clear();
    s.coverPassed.clear();
    s.writeOffPassed.clear();
    s.owedNames.clear();
    s.coverRow.reset();
    s.tailTaker.reset();
    s.writeOffRow.reset();
    s.writtenOffWithin = false;
    s.writtenOff.clear();
    // Goods that came in, or came back (a sales return, a count's
    // surplus): they cover what the side owed at its start.
    double cameIn = 0;
    for (size_t k = s.at; k < s.end; ++k)
        if (s.rows[k].in ? quantitySign(s.rows[k].inQty) > 0 : quantitySign(s.rows[k].outQty) < 0)
            cameIn = quantityAtTenPlaces(cameIn + (s.rows[k].in ? s.rows[k].inQty : -s.rows[k].outQty));
    if (quantitySign(s.qty) < 0 && quantitySign(cameIn) > 0) {
        s.owedQty = -s.qty;
        s.owedWorth = s.value;
        s.qty = 0;
        s.value = Money();
    }
}

// What each in row of a side brings in the month: a transfer's receiving
// row takes its issue's (the sender), the rest their own amounts; and
// whether the side enters the system.
void MonthlySolver::readInAmounts(Side &s, const QString &month, const MonthChoice *closed,
                                  const QHash<QString, std::pair<int, size_t>> &issues)
{
    const QHash<qint64, Money> taxes =
        closed && closed->untaxed && s.end > s.at ? inTaxes(s.wh, month) : QHash<qint64, Money>();
    const size_t count = s.end - s.at;
    s.inAmount.assign(count, Money());
    s.sender.assign(count, -1);
    s.senderRow.assign(count, 0);
    s.inQty = 0;
    s.outsideQty = s.qty;
    s.outsideValue = s.value;
    s.receiptQty = 0;
    s.receiptValue = Money();
    // A cost adjustment that comes when nothing is on hand is
    // booked at once, as under the moving average (writeOffTarget):
    // it enters no average.
    s.immediate.clear();
    s.unfitTwins.clear();
    s.twinOff.clear();
    s.tie = -1;
    double running = quantitySign(s.owedQty) > 0 ? -s.owedQty : s.qty;
    for (size_t k = s.at; k < s.end; ++k) {
        const LedgerRow &r = s.rows[k];
        // So is what a cover passed on with a transfer or a part
        // that comes when the goods have gone on (nothing or less
        // on hand): it enters no average, and no average it came
        // from depends on it.
        // And a twin whose goods went for good, none on hand anywhere
        // (goneForGood), whatever is on hand when it comes.
        const bool none = quantityIsNothing(running) || (isPassedOnTwin(r) && quantitySign(running) < 0);
        if (r.in && r.moveCase == kCostAdjust && quantityIsNothing(r.inQty) && amountOf(r.inPrice) != Money()) {
            const Money amount = storedAmount(r.inPrice, m_item, s.wh);
            if (none) {
                for (BookedAdjustment &b : writeOffTargets(s, k, amount))
                    s.immediate.push_back({k, std::move(b)});
            } else if (auto gone = goneForGood(s, k, amount)) {
                s.immediate.push_back({k, notBackTheWayItCame(r, std::move(*gone))});
            }
        }
        running = quantityAtTenPlaces(running + (r.in ? r.inQty : -r.outQty));
    }
    for (size_t k = s.at; k < s.end; ++k) {
        const LedgerRow &r = s.rows[k];
        if (!r.in)
            continue;
        s.inQty = quantityAtTenPlaces(s.inQty + r.inQty);
        if (s.bookedAtOnce(k))
            continue;
        if (r.moveCase == kTransferIn) {
            const auto it = issues.constFind(r.order.relationNo.toLower() + QChar(0x1f) +
                                             QString::number(r.order.itm));
            if (it != issues.constEnd()) {
                s.sender[k - s.at] = it->first;
                s.senderRow[k - s.at] = it->second;
                continue;
            }
        }
        Money amount = storedAmount(r.inPrice, m_item, s.wh);
        if (!taxes.isEmpty())
            amount = amount - taxes.value(rowNumber(r.key));
        s.inAmount[k - s.at] = amount;
        s.outsideQty = quantityAtTenPlaces(s.outsideQty + r.inQty);
        s.outsideValue = checkedPlus(s.outsideValue, amount, m_item, s.wh);
        if (quantitySign(r.inQty) > 0) {
            s.receiptQty = quantityAtTenPlaces(s.receiptQty + r.inQty);
            s.receiptValue = checkedPlus(s.receiptValue, amount, m_item, s.wh);
        }
    }
    // A warehouse that starts below zero, or has no positive
    // quantity to average, goes at its last known unit cost.
    s.system = s.end > s.at && quantitySign(s.qty) >= 0 && quantitySign(s.qty + s.inQty) > 0;
}

void MonthlySolver::groundSides(int places)
{
    const int n = int(m_sides.size());
    // Warehouses that receive nothing from outside, directly or through
    // the transfers they receive, keep their last known unit cost.
    std::vector<bool> grounded(size_t(n), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            Side &s = m_sides[size_t(i)];
            if (!s.system || grounded[size_t(i)])
                continue;
            bool g = quantitySign(s.outsideQty) > 0;
            for (size_t k = 0; k < s.sender.size() && !g; ++k) {
                const int j = s.sender[k];
                g = j >= 0 && (!m_sides[size_t(j)].system || grounded[size_t(j)]);
            }
            if (g) {
                grounded[size_t(i)] = true;
                changed = true;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (m_sides[size_t(i)].system && !grounded[size_t(i)])
            m_sides[size_t(i)].system = false;
    for (Side &s : m_sides)
        if (!s.system) {
            s.unitCost = lastKnownUnit(s, places);
            s.a = s.unitCost;
        }
}

// The system solved with the sides it takes; where it has no single
// answer, every side keeps its last known unit cost.
void MonthlySolver::solveSides(int places, const MonthChoice *closed)
{
    // Goods that came back make a side priced apart know a unit cost
    // (takeComingBackUnits): those it sent goods to take it then.
    takeSendersUnits();
    takeComingBackUnits(places, closed != nullptr);
    takeSendersUnits();
    const bool tiedSenders = tieToSystem(true);
    findPassing();
    findTwinTerms();
    leaveOutSplitParts();
    // Where a side tied to the system sends goods on and the system
    // has no single answer with it (its goods are all its sender
    // weighs, or what it sends back weighs it down to nothing), such
    // sides are tied to none and the month is solved without them.
    bool solved = solveSystem();
    if (!solved && tiedSenders) {
        tieToSystem(false);
        solved = solveSystem();
    }
    while (!solved && dropUnsolvableParts(places)) {
        takeSendersUnits();
        takeComingBackUnits(places, closed != nullptr);
        takeSendersUnits();
        const bool tied = tieToSystem(true);
        findPassing();
        findTwinTerms();
        leaveOutSplitParts();
        solved = solveSystem();
        if (!solved && tied) {
            tieToSystem(false);
            solved = solveSystem();
        }
    }
    if (!solved) {
        // No single answer (what came in from outside cancels out):
        // every warehouse keeps its last known unit cost.
        for (Side &s : m_sides)
            if (s.system) {
                s.system = false;
                s.unitCost = lastKnownUnit(s, places);
                s.a = s.unitCost;
            }
        tieToSystem(true);  // no side of the system: none is tied
        takeSendersUnits();
        takeComingBackUnits(places, closed != nullptr);
        takeSendersUnits();
        findPassing();
    }
}

bool MonthlySolver::dropUnsolvableParts(int places)
{
    const size_t n = m_sides.size();
    std::vector<size_t> part(n);
    for (size_t i = 0; i < n; ++i)
        part[i] = i;
    const auto root = [&](size_t i) {
        while (part[i] != i)
            i = part[i] = part[part[i]];
        return i;
    };
    const auto join = [&](size_t a, size_t b) { part[root(a)] = root(b); };
    const std::vector<Equation> eqs = equations();
    size_t e = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!m_sides[i].system)
            continue;
        for (const auto &term : eqs[e++].terms)
            join(i, size_t(term.first));
    }
    for (size_t i = 0; i < n; ++i)
        if (m_sides[i].tie >= 0)
            join(i, size_t(m_sides[i].tie));
    std::vector<size_t> roots;
    for (size_t i = 0; i < n; ++i)
        if ((m_sides[i].system || m_sides[i].tie >= 0) &&
            std::find(roots.begin(), roots.end(), root(i)) == roots.end())
            roots.push_back(root(i));
    if (roots.size() < 2)
        return false;
    std::vector<std::pair<bool, int>> kept(n);
    for (size_t i = 0; i < n; ++i)
        kept[i] = {m_sides[i].system, m_sides[i].tie};
    std::vector<size_t> failing;
    for (size_t r : roots) {
        for (size_t i = 0; i < n; ++i) {
            const bool inPart = root(i) == r;
            m_sides[i].system = inPart && kept[i].first;
            m_sides[i].tie = inPart ? kept[i].second : -1;
        }
        if (!solveSystem())
            failing.push_back(r);
    }
    for (size_t i = 0; i < n; ++i)
        std::tie(m_sides[i].system, m_sides[i].tie) = kept[i];
    if (failing.empty() || failing.size() == roots.size())
        return false;
    for (size_t i = 0; i < n; ++i) {
        Side &s = m_sides[i];
        if (std::find(failing.begin(), failing.end(), root(i)) == failing.end() || !s.system)
            continue;
        s.system = false;
        s.unitCost = lastKnownUnit(s, places);
        s.a = s.unitCost;
    }
    return true;
}

// A of a side in the system, or tied to it: its exact average to
// the unit-price places, half away from zero. A twin priced in the
// system: the covered pieces at the sender's average less what
// they went at (priceRows takes what the sender books where it is
// priced first).
void MonthlySolver::priceSystem(int places)
{
    for (Side &s : m_sides)
        if (s.system || s.tie >= 0)
            s.unitCost = monthUnitCost(s.average, places);
    priceTwins();
}

// A twin that would leave the goods on hand worth less than zero:
// they are worth 0, the rest is booked at once (never refused: no
// clerk posted it); the month is solved again with what it left.
void MonthlySolver::splitTwinsOff(int places)
{
    for (int round = 0; round < 32 && splitTwins(); ++round) {
        if (!solveSystem())
            break;
        priceSystem(places);
    }
}

void MonthlySolver::solveMonth(const QString &month)
{
    const auto found = m_choices.constFind(month);
    const MonthChoice *closed = found != m_choices.constEnd() ? &*found : nullptr;
    const int places = closed ? closed->unitPriceDecimals : m_unitDecimals;
    const QHash<QString, std::pair<int, size_t>> issues = monthIssues(month);
    std::vector<std::pair<double, Money>> starts;
    for (const Side &s : m_sides)
        starts.push_back({s.qty, s.value});
    // A twin come back to its own cover is a term of that cover where the
    // month then has one answer within its bounds; else it is solved again
    // with the twin booked at once, as any value on no stock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_ownCoverTerms = attempt == 0;
        m_tookBack = false;
        for (size_t i = 0; i < m_sides.size(); ++i)
            std::tie(m_sides[i].qty, m_sides[i].value) = starts[i];
        for (Side &s : m_sides)
            startSide(s);
        for (Side &s : m_sides)
            readInAmounts(s, month, closed, issues);
        groundSides(places);
        solveSides(places, closed);
        priceSystem(places);
        splitTwinsOff(places);
        if (!m_tookBack || ownCoverTermsHold())
            break;
    }
    checkBounds();
    priceRows(month, closed);
}

}  // namespace kelvo::db::proc::cost
