#include "db/costing.h"

#include "db/prepared.h"

#include <QHash>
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

enum class Method { Moving, Monthly, Fixed };

// Prepared statements over the ledger of one warehouse and item, shared by
// the procedures and GetAverPrice.
class Ledger {
public:
    explicit Ledger(Database &db) : m_db(db)
    {
        const bool pg = db.isPostgres();
        const QString key = pg ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid");
        m_start.prepare(db, QStringLiteral("SELECT ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice "
                                           "FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i "
                                           "AND ItemMoveDate < :d ORDER BY ") +
                                ledgerOrderDesc() + QStringLiteral(" LIMIT 1"));
        m_rows.prepare(db, QStringLiteral("SELECT ") + key +
                               QStringLiteral(", ItemMoveDate, MoveType, ItemMoveInQuantity, ItemMoveInPrice, "
                                              "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
                                              "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice "
                                              "FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i "
                                              "AND ItemMoveDate >= :d ORDER BY ") +
                               ledgerOrderAsc());
        m_near.prepare(db, QStringLiteral("SELECT ItemMoveInUnitPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                                          "AND ItemNo = :i AND MoveType = '入库' AND ItemMoveInQuantity > 0 ORDER BY ") +
                               ledgerOrderDesc() + QStringLiteral(" LIMIT 1"));
    }

    // Unit cost of the latest receipt of the pair; 0 without one.
    double nearPrice(const QString &wh, const QString &item)
    {
        QSqlQuery &q = m_near.bind("w", wh).bind("i", item).exec();
        const double v = q.next() ? q.value(0).toDouble() : 0.0;
        m_near.finish();
        return v;
    }

    Database &db() { return m_db; }

    // The balance after the last row dated before `day`; false without one.
    bool startBefore(const QString &wh, const QString &item, const QString &day, double &qty, double &unit,
                     double &value)
    {
        QSqlQuery &q = m_start.bind("w", wh).bind("i", item).bind("d", day).exec();
        const bool found = q.next();
        if (found) {
            qty = q.value(0).toDouble();
            unit = q.value(1).toDouble();
            value = q.value(2).toDouble();
        } else {
            qty = unit = value = 0;
        }
        m_start.finish();
        return found;
    }

    std::vector<LedgerRow> rowsFrom(const QString &wh, const QString &item, const QString &day)
    {
        std::vector<LedgerRow> out;
        QSqlQuery &q = m_rows.bind("w", wh).bind("i", item).bind("d", day).exec();
        while (q.next()) {
            LedgerRow r;
            r.key = q.value(0);
            r.date = q.value(1).toString();
            r.in = q.value(2).toString() == kIn;
            r.inQty = q.value(3).toDouble();
            r.inPrice = q.value(4).toDouble();
            r.outQty = q.value(5).toDouble();
            r.outUnit = q.value(6).toDouble();
            r.outPrice = q.value(7).toDouble();
            r.balQty = q.value(8).toDouble();
            r.balUnit = q.value(9).toDouble();
            r.balPrice = q.value(10).toDouble();
            out.push_back(r);
        }
        m_rows.finish();
        return out;
    }

private:
    Database &m_db;
    Prepared m_start;
    Prepared m_rows;
    Prepared m_near;
};

class Recomputer {
public:
    Recomputer(Database &db, Method method) : m_ledger(db), m_method(method)
    {
        const bool pg = db.isPostgres();
        m_update.prepare(db, QStringLiteral("UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = :ou, ItemMoveOutPrice = :op, "
                                            "ItemMoveStocksQuantity = :bq, ItemMoveStocksUnitPrice = :bu, "
                                            "ItemMoveStocksPrice = :bp WHERE ") +
                                 (pg ? QStringLiteral("ctid = CAST(:k AS tid)") : QStringLiteral("rowid = :k")));
        if (method == Method::Fixed)
            m_fixed.prepare(db, QStringLiteral("SELECT ItemUnitPrice FROM ItemTable WHERE ItemNo = :i"));
        if (method == Method::Monthly) {
            const QVariant d = db.scalar(QStringLiteral("SELECT UnitPrice FROM CompanyTable LIMIT 1"));
            m_unitDecimals = d.isValid() && !d.isNull() ? d.toInt() : 2;
        }
    }

    void pair(const QString &wh, const QString &item, const QString &fromDay)
    {
        QString day = fromDay.left(10);
        if (m_method == Method::Monthly)
            day = day.left(7) + QStringLiteral("-01");
        std::vector<LedgerRow> rows = m_ledger.rowsFrom(wh, item, day);
        if (rows.empty())
            return;
        double qty, unit, value;
        m_ledger.startBefore(wh, item, day, qty, unit, value);
        switch (m_method) {
        case Method::Moving:
            moving(rows, qty, unit);
            break;
        case Method::Monthly:
            monthly(rows, qty, unit, value);
            break;
        case Method::Fixed:
            fixed(rows, item, qty);
            break;
        }
    }

private:
    void store(const LedgerRow &r, double outUnit, double outPrice, double bq, double bu, double bp)
    {
        if (!differs(r.outUnit, outUnit) && !differs(r.outPrice, outPrice) && !differs(r.balQty, bq) &&
            !differs(r.balUnit, bu) && !differs(r.balPrice, bp))
            return;
        m_update.bind("ou", outUnit).bind("op", outPrice).bind("bq", bq).bind("bu", bu).bind("bp", bp).bind("k", r.key);
        m_update.exec();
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
    Method m_method;
    Prepared m_update;
    Prepared m_fixed;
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
    }
    db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s"), {{QStringLiteral("s"), NothingStale()}});
}

std::optional<AverPrice> averPrice(Ledger &ledger, const QString &wh, const QString &item, const QString &fromDay)
{
    CostState s;
    double value;
    const bool hadStart = ledger.startBefore(wh, item, fromDay, s.qty, s.unit, value);
    const std::vector<LedgerRow> rows = ledger.rowsFrom(wh, item, fromDay);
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
