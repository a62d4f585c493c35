#include "db/costing.h"

#include "db/prepared.h"

#include <QHash>
#include <array>
#include <cmath>
#include <vector>

namespace kelvo::db::proc {

namespace {

constexpr double kEps = 1e-9;

double roundTo(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    return std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9)) / scale;
}

bool differs(double a, double b) { return std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(a) + std::fabs(b)); }

const QString kIn = QStringLiteral("入库");

QString ledgerOrderAsc()
{
    return QStringLiteral("ItemMoveDate, ItemMoveWorkDate, MoveType, RelationNo, MoveCase, Itm");
}
QString ledgerOrderDesc()
{
    return QStringLiteral("ItemMoveDate DESC, ItemMoveWorkDate DESC, MoveType DESC, RelationNo DESC, MoveCase DESC, "
                          "Itm DESC");
}

struct LedgerRow {
    QVariant key;
    QString date;
    bool in = false;
    double inQty = 0, inPrice = 0;
    double outQty = 0, outUnit = 0, outPrice = 0;
    double balQty = 0, balUnit = 0, balPrice = 0;
};

// A ledger row from eleven result columns starting at `first`: key, date,
// direction, in quantity and price, out quantity, unit cost and price,
// balance quantity, unit cost and price.
LedgerRow readLedgerRow(const QSqlQuery &q, int first)
{
    LedgerRow r;
    r.key = q.value(first);
    r.date = q.value(first + 1).toString();
    r.in = q.value(first + 2).toString() == kIn;
    r.inQty = q.value(first + 3).toDouble();
    r.inPrice = q.value(first + 4).toDouble();
    r.outQty = q.value(first + 5).toDouble();
    r.outUnit = q.value(first + 6).toDouble();
    r.outPrice = q.value(first + 7).toDouble();
    r.balQty = q.value(first + 8).toDouble();
    r.balUnit = q.value(first + 9).toDouble();
    r.balPrice = q.value(first + 10).toDouble();
    return r;
}

enum class Method { Moving, Monthly, Fixed };

// Prepared statements over the ledger of one warehouse and item, shared by
// the procedures and GetAverPrice.
class Ledger {
public:
    explicit Ledger(Database &db) : m_db(db)
    {
        const bool pg = db.isPostgres();
        const QString key = pg ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid");
        // The rows from `day` on, preceded by those of the last earlier day
        // that has any: the last of them holds the starting balance.
        m_window.prepare(db, QStringLiteral("SELECT ") + key +
                                 QStringLiteral(", ItemMoveDate, MoveType, ItemMoveInQuantity, ItemMoveInPrice, "
                                                "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
                                                "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice "
                                                "FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i "
                                                "AND ItemMoveDate >= COALESCE((SELECT MAX(p.ItemMoveDate) FROM ItemMoveTable p "
                                                "WHERE p.WarehouseNo = :w2 AND p.ItemNo = :i2 AND p.ItemMoveDate < :d), :d2) "
                                                "ORDER BY ") +
                                 ledgerOrderAsc());
        m_near.prepare(db, QStringLiteral("SELECT ItemMoveInUnitPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                                          "AND ItemNo = :i AND MoveType = '入库' AND ItemMoveInQuantity > 0 ORDER BY ") +
                               ledgerOrderDesc() + QStringLiteral(" LIMIT 1"));
    }

    Database &db() { return m_db; }

    // Reads the pair's rows from `day` on into `rows` and the balance after
    // the last earlier row into the start values; returns whether such a
    // row exists.
    bool window(const QString &wh, const QString &item, const QString &day, std::vector<LedgerRow> &rows, double &qty,
                double &unit, double &value)
    {
        rows.clear();
        qty = unit = value = 0;
        bool hadStart = false;
        QSqlQuery &q = m_window.bind("w", wh).bind("i", item).bind("w2", wh).bind("i2", item).bind("d", day).bind("d2", day).exec();
        while (q.next()) {
            LedgerRow r = readLedgerRow(q, 0);
            if (r.date < day) {
                hadStart = true;
                qty = r.balQty;
                unit = r.balUnit;
                value = r.balPrice;
            } else {
                rows.push_back(r);
            }
        }
        m_window.finish();
        return hadStart;
    }

    // Unit cost of the latest receipt of the pair; 0 without one.
    double nearPrice(const QString &wh, const QString &item)
    {
        QSqlQuery &q = m_near.bind("w", wh).bind("i", item).exec();
        const double v = q.next() ? q.value(0).toDouble() : 0.0;
        m_near.finish();
        return v;
    }

private:
    Database &m_db;
    Prepared m_window;
    Prepared m_near;
};

// Writes recomputed cost and balance columns, many rows a statement.
class LedgerWriter {
public:
    static constexpr int kBatch = 50;

    explicit LedgerWriter(Database &db) : m_db(db) {}

    void add(const QVariant &key, double outUnit, double outPrice, double bq, double bu, double bp)
    {
        m_pending.push_back({key, outUnit, outPrice, bq, bu, bp});
        if (int(m_pending.size()) == kBatch)
            flush();
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        const int n = int(m_pending.size());
        Prepared &stmt = n == kBatch ? m_full : m_one;
        if (n == kBatch || n == 1) {
            if (!stmt.isPrepared())
                stmt.prepare(m_db, sql(n));
            run(stmt, 0, n);
        } else {
            // A short last batch: one row a statement.
            if (!m_one.isPrepared())
                m_one.prepare(m_db, sql(1));
            for (int i = 0; i < n; ++i)
                run(m_one, i, 1);
        }
        m_pending.clear();
    }

private:
    struct Pending {
        QVariant key;
        double ou, op, bq, bu, bp;
    };

    QString sql(int rows) const
    {
        const bool pg = m_db.isPostgres();
        QString values;
        for (int i = 0; i < rows; ++i) {
            if (i)
                values += QLatin1Char(',');
            values += QStringLiteral("(%1, CAST(:ou%2 AS DOUBLE PRECISION), CAST(:op%2 AS DOUBLE PRECISION), "
                                     "CAST(:bq%2 AS DOUBLE PRECISION), CAST(:bu%2 AS DOUBLE PRECISION), "
                                     "CAST(:bp%2 AS DOUBLE PRECISION))")
                          .arg(pg ? QStringLiteral("CAST(:k%1 AS tid)").arg(i) : QStringLiteral("CAST(:k%1 AS INTEGER)").arg(i))
                          .arg(i);
        }
        return QStringLiteral("UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = v.column2, ItemMoveOutPrice = v.column3, "
                              "ItemMoveStocksQuantity = v.column4, ItemMoveStocksUnitPrice = v.column5, "
                              "ItemMoveStocksPrice = v.column6 FROM (VALUES ") +
               values + QStringLiteral(") AS v WHERE ItemMoveTable.") +
               (pg ? QStringLiteral("ctid") : QStringLiteral("rowid")) + QStringLiteral(" = v.column1");
    }

    void run(Prepared &stmt, int from, int count)
    {
        // By position: six placeholders a row, in the order they stand.
        QSqlQuery &q = stmt.query();
        for (int i = 0; i < count; ++i) {
            const Pending &p = m_pending[size_t(from + i)];
            q.bindValue(i * 6, p.key);
            q.bindValue(i * 6 + 1, p.ou);
            q.bindValue(i * 6 + 2, p.op);
            q.bindValue(i * 6 + 3, p.bq);
            q.bindValue(i * 6 + 4, p.bu);
            q.bindValue(i * 6 + 5, p.bp);
        }
        stmt.exec();
    }

    Database &m_db;
    std::vector<Pending> m_pending;
    Prepared m_full;
    Prepared m_one;
};

class Recomputer {
public:
    Recomputer(Database &db, Method method) : m_ledger(db), m_writer(db), m_method(method)
    {
        if (method == Method::Fixed)
            m_fixed.prepare(db, QStringLiteral("SELECT ItemUnitPrice FROM ItemTable WHERE ItemNo = :i"));
        if (method == Method::Monthly) {
            const QVariant d = db.scalar(QStringLiteral("SELECT UnitPrice FROM CompanyTable LIMIT 1"));
            m_unitDecimals = d.isValid() && !d.isNull() ? d.toInt() : 2;
        }
    }

    // Queues a pair, stale from fromDay; the ledger of fifty pairs is read
    // by one statement.
    void pair(const QString &wh, const QString &item, const QString &fromDay)
    {
        QString day = fromDay.left(10);
        if (m_method == Method::Monthly)
            day = day.left(7) + QStringLiteral("-01");
        m_jobs.push_back({wh, item, day});
        if (int(m_jobs.size()) == kWindowBatch)
            runJobs();
    }

    void finish()
    {
        runJobs();
        m_writer.flush();
    }

private:
    static constexpr int kWindowBatch = 50;

    struct Job {
        QString wh, item, day;
    };

    // The window query of Ledger for n pairs at once, one part a pair,
    // ordered by part and ledger order.
    QString windowSql(int n)
    {
        const QString key = m_ledger.db().isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid");
        QString sql;
        for (int i = 0; i < n; ++i) {
            if (i)
                sql += QStringLiteral(" UNION ALL ");
            sql += QStringLiteral("SELECT %1, %2, ItemMoveDate, MoveType, ItemMoveInQuantity, ItemMoveInPrice, "
                                  "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                  "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveWorkDate, RelationNo, MoveCase, Itm "
                                  "FROM ItemMoveTable WHERE WarehouseNo = :w%1 AND ItemNo = :i%1 "
                                  "AND ItemMoveDate >= COALESCE((SELECT MAX(p.ItemMoveDate) FROM ItemMoveTable p "
                                  "WHERE p.WarehouseNo = :v%1 AND p.ItemNo = :j%1 AND p.ItemMoveDate < :d%1), :e%1)")
                       .arg(i)
                       .arg(key);
        }
        return sql + QStringLiteral(" ORDER BY 1, 3, 13, 4, 14, 15, 16");
    }

    void runJobs()
    {
        const int n = int(m_jobs.size());
        if (n == 0)
            return;
        Prepared once;
        Prepared &stmt = n == kWindowBatch ? m_window : once;
        if (!stmt.isPrepared())
            stmt.prepare(m_ledger.db(), windowSql(n));
        // By position: six placeholders a part, in the order they stand.
        QSqlQuery &q = stmt.query();
        for (int i = 0; i < n; ++i) {
            const Job &j = m_jobs[size_t(i)];
            q.bindValue(i * 6, j.wh);
            q.bindValue(i * 6 + 1, j.item);
            q.bindValue(i * 6 + 2, j.wh);
            q.bindValue(i * 6 + 3, j.item);
            q.bindValue(i * 6 + 4, j.day);
            q.bindValue(i * 6 + 5, j.day);
        }
        stmt.exec();
        std::vector<std::vector<LedgerRow>> rows(static_cast<size_t>(n));
        std::vector<std::array<double, 3>> start(static_cast<size_t>(n), std::array<double, 3>{0.0, 0.0, 0.0});
        while (q.next()) {
            const int part = q.value(0).toInt();
            if (part < 0 || part >= n)
                continue;
            LedgerRow r = readLedgerRow(q, 1);
            if (r.date < m_jobs[size_t(part)].day)
                start[size_t(part)] = {r.balQty, r.balUnit, r.balPrice};
            else
                rows[size_t(part)].push_back(r);
        }
        stmt.finish();
        for (int i = 0; i < n; ++i) {
            if (rows[size_t(i)].empty())
                continue;
            const auto &st = start[size_t(i)];
            switch (m_method) {
            case Method::Moving:
                moving(rows[size_t(i)], st[0], st[1]);
                break;
            case Method::Monthly:
                monthly(rows[size_t(i)], st[0], st[1], st[2]);
                break;
            case Method::Fixed:
                fixed(rows[size_t(i)], m_jobs[size_t(i)].item, st[0]);
                break;
            }
        }
        m_jobs.clear();
    }

    void store(const LedgerRow &r, double outUnit, double outPrice, double bq, double bu, double bp)
    {
        if (!differs(r.outUnit, outUnit) && !differs(r.outPrice, outPrice) && !differs(r.balQty, bq) &&
            !differs(r.balUnit, bu) && !differs(r.balPrice, bp))
            return;
        m_writer.add(r.key, outUnit, outPrice, bq, bu, bp);
    }

    void moving(const std::vector<LedgerRow> &rows, double qty, double unit)
    {
        CostState s{qty, unit};
        for (const LedgerRow &r : rows) {
            if (r.in) {
                s.receive(r.inQty, r.inPrice);
                store(r, r.outUnit, r.outPrice, s.qty, s.unit, s.value());
            } else {
                const double u = s.issue(r.outQty);
                store(r, u, r.outQty * u, s.qty, s.unit, s.value());
            }
        }
    }

    void monthly(const std::vector<LedgerRow> &rows, double qty, double unit, double value)
    {
        size_t i = 0;
        while (i < rows.size()) {
            const QString month = rows[i].date.left(7);
            size_t end = i;
            double inQty = 0, inValue = 0, receiptQty = 0, receiptValue = 0;
            while (end < rows.size() && rows[end].date.left(7) == month) {
                if (rows[end].in) {
                    inQty += rows[end].inQty;
                    inValue += rows[end].inPrice;
                    if (rows[end].inQty > kEps) {
                        receiptQty += rows[end].inQty;
                        receiptValue += rows[end].inPrice;
                    }
                }
                ++end;
            }
            double a;
            if (qty + inQty > kEps)
                a = roundTo((value + inValue) / (qty + inQty), m_unitDecimals);
            else if (receiptQty > kEps)
                a = roundTo(receiptValue / receiptQty, m_unitDecimals);
            else
                a = unit;
            for (size_t k = i; k < end; ++k) {
                const LedgerRow &r = rows[k];
                if (r.in) {
                    qty += r.inQty;
                    store(r, r.outUnit, r.outPrice, qty, a, qty * a);
                } else {
                    qty -= r.outQty;
                    store(r, a, r.outQty * a, qty, a, qty * a);
                }
            }
            unit = a;
            value = qty * a;
            i = end;
        }
    }

    void fixed(const std::vector<LedgerRow> &rows, const QString &item, double qty)
    {
        QSqlQuery &q = m_fixed.bind("i", item).exec();
        const double f = q.next() ? q.value(0).toDouble() : 0.0;
        m_fixed.finish();
        for (const LedgerRow &r : rows) {
            if (r.in) {
                qty += r.inQty;
                store(r, r.outUnit, r.outPrice, qty, f, qty * f);
            } else {
                qty -= r.outQty;
                if (std::fabs(r.outUnit) > kEps)
                    store(r, r.outUnit, r.outPrice, qty, f, qty * f);
                else
                    store(r, f, r.outQty * f, qty, f, qty * f);
            }
        }
    }

    Ledger m_ledger;
    LedgerWriter m_writer;
    Method m_method;
    Prepared m_fixed;
    Prepared m_window;
    std::vector<Job> m_jobs;
    int m_unitDecimals = 2;
};

void recompute(Database &db, Method method, const RecomputeScope *scope)
{
    // Pairs to recompute and the day from which each is stale.
    QHash<QString, std::pair<StockPair, QString>> work;
    auto add = [&work](const QString &wh, const QString &item, const QString &day) {
        const QString k = wh.toLower() + QChar(0x1f) + item.toLower();
        auto it = work.find(k);
        if (it == work.end())
            work.insert(k, {StockPair{wh, item}, day});
        else if (day < it->second)
            it->second = day;
    };

    QString staleSince;
    if (scope) {
        staleSince = scope->staleSince;
    } else {
        const QVariant c = db.scalar(QStringLiteral("SELECT MIN(ComputeDate) FROM ComputeTable"));
        staleSince = c.isValid() && !c.isNull() ? c.toString() : NothingStale();
    }
    if (!staleSince.isEmpty() && staleSince < NothingStale()) {
        const QString day = staleSince.left(10);
        QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT WarehouseNo, ItemNo FROM ItemMoveTable WHERE ItemMoveDate >= :d"),
                              {{QStringLiteral("d"), day}});
        while (q.next())
            add(q.value(0).toString(), q.value(1).toString(), day);
    }
    if (scope) {
        for (const StockPair &p : scope->touched)
            add(p.warehouseNo, p.itemNo, scope->touchedFrom.left(10));
    }
    if (!work.isEmpty()) {
        Recomputer r(db, method);
        for (auto it = work.cbegin(); it != work.cend(); ++it)
            r.pair(it->first.warehouseNo, it->first.itemNo, it->second);
        r.finish();
    }
    db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s"), {{QStringLiteral("s"), NothingStale()}});
}

std::optional<AverPrice> averPrice(Ledger &ledger, const QString &wh, const QString &item, const QString &fromDay)
{
    CostState s;
    double value;
    std::vector<LedgerRow> rows;
    const bool hadStart = ledger.window(wh, item, fromDay, rows, s.qty, s.unit, value);
    if (!hadStart && rows.empty())
        return std::nullopt;
    for (const LedgerRow &r : rows) {
        if (r.in)
            s.receive(r.inQty, r.inPrice);
        else
            s.issue(r.outQty);
    }
    AverPrice out;
    out.AreaPrice = s.unit;
    out.NearPrice = ledger.nearPrice(wh, item);
    return out;
}

}  // namespace

void CostState::receive(double qtyIn, double amountIn)
{
    if (qtyIn > kEps) {
        if (qty > kEps)
            unit = (qty * unit + amountIn) / (qty + qtyIn);
        else
            unit = amountIn / qtyIn;
        qty += qtyIn;
    } else if (qtyIn < -kEps) {
        const double after = qty + qtyIn;
        if (qty > kEps && after > kEps)
            unit = (qty * unit + amountIn) / after;
        qty = after;
    } else if (qty > kEps) {
        unit = (qty * unit + amountIn) / qty;
    }
}

double CostState::issue(double qtyOut)
{
    qty -= qtyOut;
    return unit;
}

std::optional<MainUnit> toMainUnit(const ItemUnits &units, const QString &unit, double quantity, double unitPrice)
{
    if (unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0)
        return MainUnit{quantity, unitPrice};
    if (unit.compare(units.secondUnit, Qt::CaseInsensitive) == 0 && units.relation > 0)
        return MainUnit{quantity * units.relation, unitPrice / units.relation};
    return std::nullopt;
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
    Ledger ledger;
};

AverPriceReader::AverPriceReader(Database &db) : d(std::make_unique<Impl>(db)) {}
AverPriceReader::~AverPriceReader() = default;

std::optional<AverPrice> AverPriceReader::read(const QString &warehouseNo, const QString &itemNo,
                                               const QString &fromDate)
{
    return averPrice(d->ledger, warehouseNo, itemNo, fromDate.left(10));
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

void ComputeMoveArea(Database &db, const RecomputeScope *scope) { recompute(db, Method::Moving, scope); }
void ComputeMoveMonth(Database &db, const RecomputeScope *scope) { recompute(db, Method::Monthly, scope); }
void ComputeMoveGD(Database &db, const RecomputeScope *scope) { recompute(db, Method::Fixed, scope); }

void RunCostProcedure(Database &db, int costType, const RecomputeScope *scope)
{
    if (costType == 1)
        ComputeMoveArea(db, scope);
    else if (costType == 2)
        ComputeMoveMonth(db, scope);
    else
        ComputeMoveGD(db, scope);
}

}  // namespace kelvo::db::proc
