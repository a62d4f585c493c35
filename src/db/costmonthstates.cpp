// The monthly average's kept states: the moving average's state and what
// is owed at a month's start, and the walks that carry them on.

#include "db/costmonthly.h"

namespace kelvo::db::proc::cost {

// Carries month-start cost states between the database and the walks over a pair's ledger rows.
// MonthStates and MonthOwedStates read and upsert one row per warehouse, item and month, and hand
// a row back only when its amounts and owed entries check out, so callers must cope with an empty
// result. MonthWalk and MonthOwedWalk are fed in ledger order and produce the states to keep: the
// first snapshots a moving state at each month start it passes, the second tracks which issues are
// still owed. Months are zero-padded yyyy-MM-dd text, so comparing them as strings orders them by
// date.
QString monthStartOf(const QString &date) { return date.left(7) + QStringLiteral("-01"); }

namespace {

// Whether a month start's state is kept: one at no stock or more, or one
// below zero whose entries all name their rows.
bool keepsState(const MonthStart &m)
{
    return quantitySign(m.state.qty) >= 0 ? m.state.shortfall.empty() : !owedText(m.state, m.owed).isEmpty();
}

// The month after a month's first day, as its first day.
QString nextMonthStart(const QString &monthStart)
{
    return QDate::fromString(monthStart, QStringLiteral("yyyy-MM-dd")).addMonths(1).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// The result lines up with pairs by index, and months needs an entry for each pair. Only the
// newest row at or before the asked month is looked at: when place turns it down the slot stays
// empty and no older row is tried.
std::vector<std::optional<MonthStart>> MonthStates::latest(const std::vector<StockPair> &pairs,
                                                           const std::vector<QString> &months)
{
    std::vector<std::optional<MonthStart>> out(pairs.size());
    if (pairs.empty())
        return out;
    const auto place = [&](size_t k, const QString &month, double qty, double unit, Money worth,
                           const QString &owed) {
        CostState c;
        c.qty = quantityAtTenPlaces(qty);
        c.unit = unit;
        c.worth = worth;
        // A state below zero only with the entries that hold it, and
        // none beyond the range of a recorded amount (SQLite keeps it
        // as a double); anything else is not trusted.
        OwedNames names;
        if (recordable(c.worth) && (c.qty >= 0 || readOwed(owed, c, names)))
            out[k] = MonthStart{month, c, std::move(names)};
    };
    if (m_db.isPostgres()) {
        ArrayLiteral w, i, m;
        for (size_t k = 0; k < pairs.size(); ++k) {
            w.text(pairs[k].warehouseNo);
            i.text(pairs[k].itemNo);
            m.text(months[k]);
        }
        // One query serves the whole list. Ordinality counts from 1, so n - 1 is the index into
        // pairs, which is needed because rows may come back in another order and a pair with no
        // kept state gives no row. Amounts travel as text so that the worth is parsed as a decimal
        // and not through a double.
        const std::shared_ptr<const PgRows> rows = m_db.runPg(
            QStringLiteral("SELECT p.n - 1, CAST(s.Month AS TEXT), CAST(s.StateQuantity AS TEXT), "
                           "CAST(s.StateUnitPrice AS TEXT), CAST(s.StatePrice AS TEXT), s.StateOwed FROM unnest(CAST(:w AS "
                           "citext[]), CAST(:i AS citext[]), CAST(:m AS citext[])) WITH ORDINALITY AS p(w, i, m, n) "
                           "CROSS JOIN LATERAL (SELECT * FROM MonthMovingState x WHERE x.WarehouseNo = p.w AND "
                           "x.ItemNo = p.i AND x.Month <= p.m ORDER BY x.Month DESC LIMIT 1) AS s"),
            Params{{QStringLiteral("w"), w.value()}, {QStringLiteral("i"), i.value()}, {QStringLiteral("m"), m.value()}});
        for (int r = 0; r < rows->size(); ++r) {
            const qint64 k = rows->value(r, 0).toLongLong();
            const std::optional<Money> worth = Money::parse(rows->value(r, 4).toString());
            if (k < 0 || k >= qint64(pairs.size()) || !worth)
                continue;
            place(size_t(k), rows->value(r, 1).toString(), rows->value(r, 2).toString().toDouble(),
                  rows->value(r, 3).toString().toDouble(), *worth, rows->value(r, 5).toString());
        }
        return out;
    }
    LiteStatement &q = liteStatement(m_db, QStringLiteral("SELECT Month, StateQuantity, StateUnitPrice, StatePrice, "
                                                          "StateOwed FROM MonthMovingState WHERE WarehouseNo = ?1 AND ItemNo = ?2 AND "
                                                          "Month <= ?3 ORDER BY Month DESC LIMIT 1"));
    for (size_t k = 0; k < pairs.size(); ++k) {
        LiteUse use(q);
        q.bind(1, pairs[k].warehouseNo).bind(2, pairs[k].itemNo).bind(3, months[k]);
        if (q.next())
            place(k, q.text(0), q.real(1), q.real(2), amountOf(q.real(3)), q.isNull(4) ? QString() : q.text(4));
    }
    return out;
}

// Writes the states that keepsState accepts; one it turns down writes nothing and leaves a row
// already stored as it is. The two lists go by the same index.
void MonthStates::keep(const QList<StockPair> &pairs, const QList<MonthStart> &states)
{
    // Keeps one index for each pair and month, the later entry replacing the earlier. PostgreSQL
    // refuses an ON CONFLICT DO UPDATE that meets the same row twice in one statement, so
    // duplicates must go before the arrays are built. With entries 0 and 2 for the same pair and
    // month and both keepable, last ends with 1 and 2.
    QHash<QString, qsizetype> last;
    for (qsizetype k = 0; k < pairs.size(); ++k)
        if (keepsState(states[k]))
            last.insert(pairKey(pairs[k].warehouseNo, pairs[k].itemNo) + QChar(0x1f) + states[k].month, k);
    if (last.isEmpty())
        return;
    QList<qsizetype> chosen = last.values();
    // A QHash gives its values in no fixed order; sorting the indexes brings back the order of the
    // input.
    std::sort(chosen.begin(), chosen.end());
    const QString upsert = QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo, Month) DO UPDATE SET StateQuantity = "
                                          "excluded.StateQuantity, StateUnitPrice = excluded.StateUnitPrice, "
                                          "StatePrice = excluded.StatePrice, StateOwed = excluded.StateOwed");
    if (m_db.isPostgres()) {
        // The arrays are unnested side by side, so each turn of the loop must add exactly one
        // element to each of them. That is why an empty owed text adds a null instead of being
        // skipped: otherwise later owed texts would slide onto other pairs.
        ArrayLiteral w, i, m, q, u, v, o;
        for (const qsizetype k : chosen) {
            if (const QString t = owedText(states[k].state, states[k].owed); !t.isEmpty())
                o.text(t);
            else
                o.null();
            w.text(pairs[k].warehouseNo);
            i.text(pairs[k].itemNo);
            m.text(states[k].month);
            q.number(states[k].state.qty);
            u.number(states[k].state.unit);
            v.text(states[k].state.worth.toString(Money::kPlaces));
        }
        m_db.queuePg(QStringLiteral("INSERT INTO MonthMovingState (WarehouseNo, ItemNo, Month, StateQuantity, "
                                    "StateUnitPrice, StatePrice, StateOwed) SELECT * FROM unnest(CAST(:w AS citext[]), "
                                    "CAST(:i AS citext[]), CAST(:m AS citext[]), CAST(:q AS DOUBLE PRECISION[]), CAST(:u "
                                    "AS DOUBLE PRECISION[]), CAST(:v AS numeric[]), CAST(:o AS text[]))") +
                         upsert,
                     Params{{QStringLiteral("w"), w.value()},
                            {QStringLiteral("i"), i.value()},
                            {QStringLiteral("m"), m.value()},
                            {QStringLiteral("q"), q.value()},
                            {QStringLiteral("u"), u.value()},
                            {QStringLiteral("v"), v.value()},
                            {QStringLiteral("o"), o.value()}});
        return;
    }
    LiteStatement &s = liteStatement(m_db, QStringLiteral("INSERT INTO MonthMovingState (WarehouseNo, ItemNo, Month, "
                                                          "StateQuantity, StateUnitPrice, StatePrice, StateOwed) "
                                                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)") +
                                               upsert);
    for (const qsizetype k : chosen) {
        LiteUse use(s);
        s.bind(1, pairs[k].warehouseNo).bind(2, pairs[k].itemNo).bind(3, states[k].month);
        s.bind(4, states[k].state.qty).bind(5, states[k].state.unit).bind(6, states[k].state.worth.toDouble());
        if (const QString t = owedText(states[k].state, states[k].owed); !t.isEmpty())
            s.bind(7, t);
        else
            s.bindNull(7);
        s.run();
    }
}

// Works on the text alone and reads just the year and month digits, so any day of the month gives
// the same answer. For 2024-12-15 the month becomes 13, wraps to 1 and carries the year, giving
// 2025-01-01. The zero padding keeps the result comparable as a string.
QString monthAfter(const QString &date)
{
    int year = QStringView(date).left(4).toInt();
    int month = QStringView(date).mid(5, 2).toInt() + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    return QStringLiteral("%1-%2-01").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

// The caller passes the quantity and worth it has for the month's start, and the kept entries are
// returned only if they were stored for that same quantity and worth. A missing row, a mismatch or
// unreadable entries all give nullopt, so the caller can't tell these apart.
std::optional<MonthOwedStart> MonthOwedStates::read(const QString &wh, const QString &item, const QString &month,
                                                    double qty, Money worth)
{
    Prepared &q = m_db.statement(
        m_db.isPostgres()
            ? QStringLiteral("SELECT CAST(OwedQuantity AS TEXT), CAST(OwedPrice AS TEXT), OwedEntries, OwedCases FROM "
                             "MonthOwedState WHERE WarehouseNo = :w AND ItemNo = :i AND Month = :m")
            : QStringLiteral("SELECT OwedQuantity, OwedPrice, OwedEntries, OwedCases FROM MonthOwedState WHERE "
                             "WarehouseNo = :w AND ItemNo = :i AND Month = :m"));
    QSqlQuery &r = q.bind("w", wh).bind("i", item).bind("m", month).exec();
    if (!r.next()) {
        q.finish();
        return std::nullopt;
    }
    const double keptQty = m_db.isPostgres() ? r.value(0).toString().toDouble() : r.value(0).toDouble();
    const std::optional<Money> keptWorth =
        m_db.isPostgres() ? Money::parse(r.value(1).toString()) : std::optional<Money>(amountOf(r.value(1).toDouble()));
    const QString entries = r.value(2).toString();
    const QByteArray cases = r.value(3).toString().toUtf8();
    q.finish();
    MonthOwedStart m;
    m.state.qty = quantityAtTenPlaces(qty);
    m.state.worth = worth;
    // Both quantities are rounded to ten places before they are compared, so noise in a stored
    // double does not reject a good row, while the worth must match exactly. A start at zero or
    // above owes nothing and is refused whatever the row holds.
    if (quantitySign(m.state.qty) >= 0 || quantityAtTenPlaces(keptQty) != m.state.qty || !keptWorth ||
        *keptWorth != worth || !readOwed(entries, m.state, m.names))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(cases);
    // Cases and names are used by the same index later, in MonthOwedWalk::end, so a list of
    // another length is refused whole.
    if (!doc.isArray() || size_t(doc.array().size()) != m.names.size())
        return std::nullopt;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isString())
            return std::nullopt;
        m.cases.push_back(v.toString());
    }
    return m;
}

// Without a state, or with one whose entries are not all usable by named(), the month's row is
// deleted, so that read does not find entries left from an earlier run.
void MonthOwedStates::keep(const StockPair &p, const QString &month, const std::optional<MonthOwedStart> &m)
{
    if (!m || !m->named()) {
        const QString sql =
            QStringLiteral("DELETE FROM MonthOwedState WHERE WarehouseNo = :w AND ItemNo = :i AND Month = :m");
        const Params params{{QStringLiteral("w"), p.warehouseNo}, {QStringLiteral("i"), p.itemNo}, {QStringLiteral("m"), month}};
        if (m_db.isPostgres()) {
            m_db.queuePg(sql, params);
        } else {
            Prepared &d = m_db.statement(sql);
            d.bind("w", p.warehouseNo).bind("i", p.itemNo).bind("m", month).exec();
            d.finish();
        }
        return;
    }
    QJsonArray cases;
    // Each entry's ref picks its case, so the array follows the order of the shortfall and not
    // that of m->cases: refs 2 and 0 write cases[2] and then cases[0]. The refs must lie within
    // m->cases, as nothing checks them here.
    for (const CostState::Shortfall &f : m->state.shortfall)
        cases.append(m->cases[size_t(f.ref)]);
    const QString casesText = QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    const QString upsert = QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo, Month) DO UPDATE SET OwedQuantity = "
                                          "excluded.OwedQuantity, OwedPrice = excluded.OwedPrice, OwedEntries = "
                                          "excluded.OwedEntries, OwedCases = excluded.OwedCases");
    if (m_db.isPostgres()) {
        // The quantity goes as the shortest text that reads back as the same double and the worth
        // as decimal text, because read later compares both with the caller's figures.
        m_db.queuePg(QStringLiteral("INSERT INTO MonthOwedState (WarehouseNo, ItemNo, Month, OwedQuantity, OwedPrice, "
                                    "OwedEntries, OwedCases) VALUES (CAST(:w AS citext), CAST(:i AS citext), CAST(:m "
                                    "AS citext), CAST(:q AS DOUBLE PRECISION), CAST(:v AS numeric), CAST(:o AS text), "
                                    "CAST(:c AS text))") +
                         upsert,
                     Params{{QStringLiteral("w"), p.warehouseNo},
                            {QStringLiteral("i"), p.itemNo},
                            {QStringLiteral("m"), month},
                            {QStringLiteral("q"), QString::number(m->state.qty, 'g', QLocale::FloatingPointShortest)},
                            {QStringLiteral("v"), m->state.worth.toString(Money::kPlaces)},
                            {QStringLiteral("o"), owedText(m->state, m->names)},
                            {QStringLiteral("c"), casesText}});
        return;
    }
    Prepared &u = m_db.statement(QStringLiteral("INSERT INTO MonthOwedState (WarehouseNo, ItemNo, Month, OwedQuantity, "
                                                "OwedPrice, OwedEntries, OwedCases) VALUES (:w, :i, :m, :q, :v, :o, :c)") +
                                 upsert);
    u.bind("w", p.warehouseNo)
        .bind("i", p.itemNo)
        .bind("m", month)
        .bind("q", m->state.qty)
        .bind("v", m->state.worth.toDouble())
        .bind("o", owedText(m->state, m->names))
        .bind("c", casesText)
        .exec();
    u.finish();
}

// m_startLeft is the part of the opening debt not yet covered, held as a positive number: a start
// of -5 gives 5, a start at zero or above gives 0. With owing false, row only follows the balance
// and end returns nothing.
MonthOwedWalk::MonthOwedWalk(double qty, Money balance, bool owing)
    : m_owing(owing), m_qty(quantityAtTenPlaces(qty)), m_balance(balance),
                             m_startLeft(quantitySign(m_qty) < 0 ? -m_qty : 0.0)
{
}

// Takes the rows in ledger order, each with the balance as it stands after that row. A negative
// issue counts as goods coming in, and a negative receipt as goods going out.
void MonthOwedWalk::row(const LedgerRow &r, Money balance)
{
    if (m_owing) {
        const double down = r.in ? -r.inQty : r.outQty;
        const double after = quantityAtTenPlaces(m_qty - down);
        if (quantitySign(down) > 0 && quantitySign(after) < 0) {
            // Only the part of the issue below zero is owed: 4 out of a stock of 1 leaves -3 and
            // owes min(4, 3) = 3, while 4 out at -2 leaves -6 and owes all 4. The value is the
            // whole row's drop in balance even when part came from stock. Such an entry is the
            // oldest one owed, and end works out the oldest entry's value afresh.
            m_own.push_back({quantityAtTenPlaces(std::min(down, -after)), r.order.relationNo, r.order.itm, r.moveCase,
                             minus(m_balance, balance)});
        } else if (quantitySign(down) < 0) {
            double up = -down;
            // Goods coming in cover the oldest debt first: what was owed at the start, then this
            // month's own entries from the front. With 3 left from the start and own entries of 2
            // and 4, 6 coming in clears the 3 and the 2 and leaves 3 of the last. A partly covered
            // entry keeps its full value here, which end puts right because it is then the oldest.
            const double fromStart = std::min(m_startLeft, up);
            m_startLeft = quantityAtTenPlaces(m_startLeft - fromStart);
            up = quantityAtTenPlaces(up - fromStart);
            while (quantitySign(up) > 0 && !m_own.empty()) {
                Entry &e = m_own.front();
                if (quantitySign(e.qty - up) > 0) {
                    e.qty = quantityAtTenPlaces(e.qty - up);
                    break;
                }
                up = quantityAtTenPlaces(up - e.qty);
                m_own.erase(m_own.begin());
            }
        }
        m_qty = after;
        // At zero or above nothing is owed, so rounding remnants are dropped. Entries left here
        // would otherwise be counted as owed when the stock next falls below zero.
        if (quantitySign(m_qty) >= 0) {
            m_own.clear();
            m_startLeft = 0;
        }
    }
    // Followed for every row, also one that moves value without quantity, so that the next issue's
    // entry holds only its own drop.
    m_balance = balance;
}

// Gives the debt at the month's end, oldest entry first, but only if the walk arrived at the
// quantity and worth the caller has. The start callback runs only when some of the opening debt is
// still uncovered, so a caller can put off loading it until then.
std::optional<MonthOwedStart> MonthOwedWalk::end(double qty, Money worth,
                                                 const std::function<const MonthOwedStart &()> &start) const
{
    if (!m_owing || quantitySign(m_qty) >= 0 || quantityAtTenPlaces(qty) != m_qty || worth != m_balance)
        return std::nullopt;
    MonthOwedStart out;
    out.state.qty = m_qty;
    out.state.worth = worth;
    std::vector<CostState::Shortfall> &entries = out.state.shortfall;
    if (quantitySign(m_startLeft) > 0) {
        // The newest of the pieces owed at the start.
        const MonthOwedStart &s = start();
        double left = m_startLeft;
        size_t first = s.state.shortfall.size();
        // Since the oldest pieces were covered first, those left are the newest, counted back from
        // the end. With pieces 5, 3, 4 and 6 left: 6 - 4 = 2, 2 - 3 = -1, so first is 1 and left
        // is -1.
        while (first > 0 && quantitySign(left) > 0)
            left = quantityAtTenPlaces(left - s.state.shortfall[--first].qty);
        // The start's pieces add up to less than is still owed, so they cannot explain the debt.
        if (quantitySign(left) > 0)
            return std::nullopt;
        for (size_t e = first; e < s.state.shortfall.size(); ++e) {
            CostState::Shortfall f = s.state.shortfall[e];
            // left is zero or negative here, so adding it cuts the oldest piece to its uncovered
            // part: 3 - 1 = 2 in the same example, and 2 + 4 makes the 6.
            if (e == first)
                f.qty = quantityAtTenPlaces(f.qty + left);
            // Names and cases are copied only for surviving pieces, so each ref is renumbered to
            // its new place. A ref that names nothing becomes -1, and a missing case becomes an
            // empty text to keep both lists the same length.
            if (f.ref >= 0 && size_t(f.ref) < s.names.size()) {
                out.names.push_back(s.names[size_t(f.ref)]);
                out.cases.push_back(size_t(f.ref) < s.cases.size() ? s.cases[size_t(f.ref)] : QString());
                f.ref = int(out.names.size() - 1);
            } else {
                f.ref = -1;
            }
            entries.push_back(f);
        }
    }
    for (const Entry &e : m_own) {
        out.names.push_back({e.relationNo, e.itm});
        out.cases.push_back(e.moveCase);
        entries.push_back({e.qty, int(out.names.size() - 1), e.value});
    }
    if (entries.empty())
        return std::nullopt;
    // The oldest takes the rest.
    Money rest = -worth;
    // Makes the entries' values add up to exactly -worth. At a worth of -100 with later entries of
    // 30 and 20, the oldest gets 50, whatever it held before. It so absorbs partial cover, an
    // issue partly from stock and value changes without quantity.
    for (size_t e = 1; e < entries.size(); ++e)
        rest = minus(rest, entries[e].value);
    entries.front().value = rest;
    return out;
}

// Any day of a month will do, since the month's first day sorts at or before it. month returns the
// month actually found, which may be much earlier, and the outputs stay untouched when the result
// is false.
bool keptMonthState(Database &db, const StockPair &pair, const QString &day, QString &month, CostState &state,
                    OwedNames &owed)
{
    std::optional<MonthStart> m = MonthStates(db).latest({pair}, {day})[0];
    if (!m)
        return false;
    month = m->month;
    state = std::move(m->state);
    owed = std::move(m->owed);
    return true;
}

// Without a kept state the walk begins with a default state and an empty m_month, which reach
// takes as its sign that no row has been seen.
MonthWalk::MonthWalk(const StockPair &pair, const std::optional<MonthStart> &from, const std::vector<LedgerRow> &rows)
    : m_pair(pair), m_rows(rows)
{
    if (from) {
        state = from->state;
        m_month = from->month;
        m_startNames = from->owed;
    }
}

// A ref in the state counts through the start's names first and then through the rows. With 2
// start names, ref 1 is m_startNames[1] and ref 5 is m_rows[3]; a ref beyond both gets an empty
// OwedName.
MonthStart MonthWalk::named(const QString &month) const
{
    MonthStart m{month, state, {}};
    nameOwed(m.state, m.owed, [this](int r) {
        const size_t k = size_t(r);
        if (k < m_startNames.size())
            return m_startNames[k];
        return k - m_startNames.size() < m_rows.size() ? owedNameOf(m_rows[k - m_startNames.size()]) : OwedName();
    });
    return m;
}

// Call this before applying a row of that date, because the state as it stands is recorded for
// each month start passed. Going from 2024-01-01 to a row of 2024-04-10 records February, March
// and April with the same state; the month the walk began in is not recorded again.
void MonthWalk::reach(const QString &date)
{
    const QString month = monthStartOf(date);
    if (m_month.isEmpty()) {
        m_month = month;  // nothing before the first row
        return;
    }
    while (m_month < month) {
        m_month = nextMonthStart(m_month);
        const MonthStart m = named(m_month);
        if (keepsState(m)) {
            pairs.append(m_pair);
            states.append(m);
        }
    }
}

}  // namespace kelvo::db::proc::cost

namespace kelvo::db::proc {

// months and states need an entry for each pair, while owed may be shorter: pairs past its end get
// no names.
void keepMonthStates(Database &db, const QList<StockPair> &pairs, const QStringList &months,
                     const QList<CostState> &states, const QList<OwedNames> &owed)
{
    QList<cost::MonthStart> kept;
    for (qsizetype k = 0; k < pairs.size(); ++k)
        kept.append({months[k], states[k], k < owed.size() ? owed[k] : OwedNames()});
    cost::MonthStates(db).keep(pairs, kept);
}

void ComputeMoveArea(Database &db, const RecomputeScope *scope) { cost::recompute(db, cost::Method::Moving, scope); }

void ComputeMoveMonth(Database &db, const RecomputeScope *scope) { cost::recompute(db, cost::Method::Monthly, scope); }

// The key joins year and month as stored, trimmed but not padded: a month stored as 3 gives 2024-3
// and one stored as 03 gives 2024-03, so lookups must use the stored form. If two rows give the
// same key, the one read last stands.
QHash<QString, MonthChoice> monthChoices(Database &db)
{
    QHash<QString, MonthChoice> choices;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Year, Month, Untaxed, AdjustTail, QuantityDecimals, PriceDecimals, "
                                         "UnitPriceDecimals FROM MonthCostTable"));
    while (q.next())
        choices.insert(q.value(0).toString().trimmed() + QLatin1Char('-') + q.value(1).toString().trimmed(),
                       {q.value(2).toInt() != 0, q.value(3).toInt() != 0, q.value(4).toInt(), q.value(5).toInt(),
                        q.value(6).toInt()});
    return choices;
}

}  // namespace kelvo::db::proc
