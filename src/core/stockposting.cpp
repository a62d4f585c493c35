#include "core/stockposting.h"

#include "core/helpers.h"
#include "core/loginstate.h"
#include "db/prepared.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace kelvo::posting {

using db::Prepared;
namespace proc = db::proc;

namespace {

constexpr double kEps = 1e-9;

QString pairKey(const QString &wh, const QString &item) { return wh.toLower() + QChar(0x1f) + item.toLower(); }

bool mayBeService(MoveKind k)
{
    return k == MoveKind::PurchaseReceipt || k == MoveKind::PurchaseReturn || k == MoveKind::SalesDelivery ||
           k == MoveKind::SalesReturn;
}

// Lines whose receipt prices the reference average of the cost row.
bool averagesCost(MoveKind k)
{
    return k == MoveKind::PurchaseReceipt || k == MoveKind::OtherIn || k == MoveKind::TransferIn ||
           k == MoveKind::AssemblyIn;
}

// Signed quantities of the ledger row for the main-unit quantity q.
void splitQuantity(MoveKind k, double q, double &in, double &out)
{
    in = out = 0;
    switch (k) {
    case MoveKind::PurchaseReceipt:
    case MoveKind::OtherIn:
    case MoveKind::TransferIn:
    case MoveKind::AssemblyIn:
        in = q;
        break;
    case MoveKind::PurchaseReturn:
        in = -q;
        break;
    case MoveKind::SalesDelivery:
    case MoveKind::OtherOut:
    case MoveKind::TransferOut:
    case MoveKind::StockCount:
    case MoveKind::AssemblyOut:
        out = q;
        break;
    case MoveKind::SalesReturn:
        out = -q;
        break;
    case MoveKind::CostAdjustment:
        break;
    }
}

QString shortageMessage(const QString &item, MoveKind kind, bool cancel)
{
    QString where;
    if (kind == MoveKind::TransferOut)
        where = QStringLiteral("在调出库中");
    else if (kind == MoveKind::TransferIn)
        where = QStringLiteral("在调入库中");
    return QStringLiteral("编号为[") + item + QStringLiteral("]的商品") + where +
           (cancel ? QStringLiteral("库存不足，本单无法反审") : QStringLiteral("库存不足，本单无法审核"));
}

struct ItemInfo {
    bool found = false;
    proc::ItemUnits units;
    bool service = false;
    double fixedCost = 0;
};

struct CheckedLine {
    QString warehouseNo;
    QString itemNo;
    int itm;
    MoveKind kind;
};

}  // namespace

QString moveTypeOf(MoveKind kind) { return isIncoming(kind) ? QStringLiteral("入库") : QStringLiteral("出库"); }

bool isIncoming(MoveKind kind)
{
    switch (kind) {
    case MoveKind::PurchaseReceipt:
    case MoveKind::PurchaseReturn:
    case MoveKind::OtherIn:
    case MoveKind::TransferIn:
    case MoveKind::AssemblyIn:
    case MoveKind::CostAdjustment:
        return true;
    default:
        return false;
    }
}

QString moveCaseOf(MoveKind kind)
{
    switch (kind) {
    case MoveKind::PurchaseReceipt: return QStringLiteral("采购入库");
    case MoveKind::PurchaseReturn: return QStringLiteral("采购退货");
    case MoveKind::SalesDelivery: return QStringLiteral("销售出库");
    case MoveKind::SalesReturn: return QStringLiteral("销售退货");
    case MoveKind::OtherIn: return QStringLiteral("其它入库");
    case MoveKind::OtherOut: return QStringLiteral("其它出库");
    case MoveKind::TransferIn: return QStringLiteral("调拨入库");
    case MoveKind::TransferOut: return QStringLiteral("调拨出库");
    case MoveKind::StockCount: return QStringLiteral("盘点出库");
    case MoveKind::AssemblyIn: return QStringLiteral("拆组入库");
    case MoveKind::AssemblyOut: return QStringLiteral("拆组出库");
    case MoveKind::CostAdjustment: return QStringLiteral("成本调整");
    }
    return {};
}

PostingOptions PostingOptions::fromLogin()
{
    PostingOptions o;
    o.costType = login().CostType;
    o.zeroStock = login().ZeroStock;
    o.unitPriceDecimals = login().UnitPriceDecimals;
    return o;
}

struct StockPosting::Impl {
    db::Database &db;
    PostingOptions opt;
    Prepared item, stockAdd, stockInsert, ledgerBatch, ledgerOne, ledgerDelete, costRead, costUpdate, costInsert;
    // Ledger rows wait here and are written many a statement; nothing reads
    // them before the closing steps, which write them first.
    static constexpr int kLedgerBatch = 25;
    QList<QVariantList> pendingLedger;
    QHash<QString, ItemInfo> items;
    QHash<QString, double> stockAfter;  // pair -> quantity after this document's last change
    QHash<QString, std::optional<double>> costArea;  // pair -> AreaUnitPrice of its cost row, nullopt: none
    QList<CheckedLine> checked;
    QList<proc::StockPair> touched;
    QSet<QString> touchedKeys;
    std::unique_ptr<proc::AverPriceReader> aver;

    Impl(db::Database &d, const PostingOptions &o) : db(d), opt(o)
    {
        item.prepare(db, QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemUnitPrice "
                                        "FROM ItemTable WHERE ItemNo = :i"));
        stockAdd.prepare(db, QStringLiteral("UPDATE StocksTable SET StocksQuantity = StocksQuantity + :q "
                                            "WHERE WarehouseNo = :w AND ItemNo = :i RETURNING StocksQuantity"));
        stockInsert.prepare(db, QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) "
                                               "VALUES (:w, :i, :q)"));
        ledgerDelete.prepare(db, QStringLiteral("DELETE FROM ItemMoveTable WHERE RelationNo = :A1"));
        costRead.prepare(db, QStringLiteral("SELECT AreaUnitPrice FROM StockinUnitPriceTable "
                                            "WHERE ItemNo = :i AND WarehouseNo = :w"));
        costUpdate.prepare(db, QStringLiteral("UPDATE StockinUnitPriceTable SET AreaUnitPrice = :a, NearInUnitPrice = :n "
                                              "WHERE ItemNo = :i AND WarehouseNo = :w"));
        costInsert.prepare(db, QStringLiteral("INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, "
                                              "NearInUnitPrice, MonthAreaUnitPrice) VALUES (:i, :w, :a, :n, 0)"));
    }

    const ItemInfo &itemInfo(const QString &itemNo)
    {
        const QString k = itemNo.toLower();
        auto it = items.constFind(k);
        if (it != items.constEnd())
            return *it;
        ItemInfo info;
        QSqlQuery &q = item.bind("i", itemNo).exec();
        if (q.next()) {
            info.found = true;
            info.units.mainUnit = q.value(0).toString();
            info.units.secondUnit = q.value(1).toString();
            info.units.relation = q.value(2).isNull() ? 1.0 : q.value(2).toDouble();
            info.service = q.value(3).toString() == QStringLiteral("是");
            info.fixedCost = q.value(4).toDouble();
        }
        item.finish();
        return *items.insert(k, info);
    }

    // q and p of a line; refuses when the unit cannot be converted.
    proc::MainUnit convert(const StockLine &line, bool cancel)
    {
        if (line.kind == MoveKind::CostAdjustment)
            return {};
        const ItemInfo &info = itemInfo(line.itemNo);
        std::optional<proc::MainUnit> m;
        if (info.found)
            m = proc::toMainUnit(info.units, line.unit, line.quantity, line.unitPrice);
        if (!m)
            throw UnitConversionFailed(QStringLiteral("编号为[") + line.itemNo + QStringLiteral("]的商品单位【") +
                                       line.unit +
                                       (cancel ? QStringLiteral("】无法换算为主单位，本单无法反审")
                                               : QStringLiteral("】无法换算为主单位，本单无法审核")));
        m->UnitPrice = RoundTo(m->UnitPrice, opt.unitPriceDecimals);
        return *m;
    }

    // Reads the item rows of a whole document at once.
    void preload(const QList<StockLine> &lines)
    {
        QStringList missing;
        QSet<QString> seen;
        for (const StockLine &l : lines) {
            const QString k = l.itemNo.toLower();
            if (l.kind != MoveKind::CostAdjustment && !items.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                missing << l.itemNo;
            }
        }
        for (int from = 0; from < missing.size(); from += 100) {
            const int n = std::min<int>(100, int(missing.size()) - from);
            QString sql = QStringLiteral("SELECT ItemNo, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemUnitPrice "
                                         "FROM ItemTable WHERE ItemNo IN (");
            db::Params params;
            for (int i = 0; i < n; ++i) {
                sql += (i ? QStringLiteral(", :i") : QStringLiteral(":i")) + QString::number(i);
                params.append({QStringLiteral("i") + QString::number(i), missing[from + i]});
            }
            QSqlQuery q = db.exec(sql + QLatin1Char(')'), params);
            while (q.next()) {
                ItemInfo info;
                info.found = true;
                info.units.mainUnit = q.value(1).toString();
                info.units.secondUnit = q.value(2).toString();
                info.units.relation = q.value(3).isNull() ? 1.0 : q.value(3).toDouble();
                info.service = q.value(4).toString() == QStringLiteral("是");
                info.fixedCost = q.value(5).toDouble();
                items.insert(q.value(0).toString().toLower(), info);
            }
        }
        // Items that do not exist are remembered as such.
        for (int i = 0; i < missing.size(); ++i)
            if (!items.contains(missing[i].toLower()))
                items.insert(missing[i].toLower(), ItemInfo{});
    }

    // Adds delta to the stock of the pair, creating its row; returns the
    // quantity on hand before the change. The quantity after it is kept for
    // the negative-stock test: the row stays locked by this transaction, so
    // it is what a fresh read would return.
    double addStock(const QString &wh, const QString &itemNo, double delta)
    {
        QSqlQuery &q = stockAdd.bind("q", delta).bind("w", wh).bind("i", itemNo).exec();
        if (q.next()) {
            const double after = q.value(0).toDouble();
            stockAdd.finish();
            stockAfter.insert(pairKey(wh, itemNo), after);
            return after - delta;
        }
        stockAdd.finish();
        stockInsert.bind("w", wh).bind("i", itemNo).bind("q", delta).exec();
        stockAfter.insert(pairKey(wh, itemNo), delta);
        return 0;
    }

    void touch(const QString &wh, const QString &itemNo)
    {
        const QString k = pairKey(wh, itemNo);
        if (!touchedKeys.contains(k)) {
            touchedKeys.insert(k);
            touched.append({wh, itemNo});
        }
    }

    void insertLedger(const StockDocument &doc, const StockLine &line, double q, double p, const ItemInfo *info)
    {
        double in, out;
        splitQuantity(line.kind, q, in, out);
        double inUnit = 0, inPrice = 0, tax = 0, outUnit = 0, outPrice = 0;
        switch (line.kind) {
        case MoveKind::PurchaseReceipt:
            inUnit = q != 0 ? RoundTo(line.amount / q, opt.unitPriceDecimals) : 0;
            inPrice = line.amount;
            tax = line.tax;
            break;
        case MoveKind::PurchaseReturn:
            inUnit = q != 0 ? RoundTo(line.amount / q, opt.unitPriceDecimals) : 0;
            inPrice = -line.amount;
            tax = -line.tax;
            break;
        case MoveKind::OtherIn:
        case MoveKind::TransferIn:
        case MoveKind::AssemblyIn:
            inUnit = p;
            inPrice = line.amount;
            break;
        case MoveKind::CostAdjustment:
            inPrice = line.amount;
            break;
        default:
            // Out rows carry a cost only under fixed cost; the cost procedure
            // fills them otherwise. The amount takes the sign of the quantity.
            if (opt.costType != 1 && opt.costType != 2) {
                if (line.kind == MoveKind::SalesDelivery || line.kind == MoveKind::SalesReturn) {
                    outUnit = info ? info->fixedCost : 0;
                    outPrice = outUnit * out;
                } else if (line.kind == MoveKind::OtherOut) {
                    outUnit = p;
                    outPrice = p * out;
                } else {
                    outUnit = p;
                    outPrice = std::copysign(std::fabs(line.amount), out);
                }
            }
            break;
        }
        const QDateTime when = line.workTime.isValid() ? line.workTime : doc.createTime;
        const QString workDate = when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                : doc.date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        pendingLedger.append(QVariantList{doc.date.toString(QStringLiteral("yyyy-MM-dd")), doc.number.trimmed(), line.itm,
                                          line.warehouseNo, line.itemNo, moveTypeOf(line.kind), moveCaseOf(line.kind),
                                          line.note, in, inUnit, inPrice, out, outUnit, outPrice, 0.0, 0.0, 0.0, tax,
                                          workDate});
        if (pendingLedger.size() == kLedgerBatch)
            flushLedger();
    }

    static QString ledgerSql(int rows)
    {
        QString sql = QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                                     "MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                                     "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                     "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES ");
        for (int r = 0; r < rows; ++r) {
            sql += r ? QStringLiteral(", (") : QStringLiteral("(");
            for (int c = 0; c < 19; ++c)
                sql += (c ? QStringLiteral(", :v") : QStringLiteral(":v")) + QString::number(r * 19 + c);
            sql += QLatin1Char(')');
        }
        return sql;
    }

    void flushLedger()
    {
        if (pendingLedger.isEmpty())
            return;
        const bool full = pendingLedger.size() == kLedgerBatch;
        Prepared &stmt = full ? ledgerBatch : ledgerOne;
        if (!stmt.isPrepared())
            stmt.prepare(db, ledgerSql(full ? kLedgerBatch : 1));
        const int per = full ? kLedgerBatch : 1;
        for (int from = 0; from < pendingLedger.size(); from += per) {
            // By position: nineteen placeholders a row, in column order.
            for (int r = 0; r < per; ++r) {
                const QVariantList &row = pendingLedger[from + r];
                for (int c = 0; c < 19; ++c)
                    stmt.query().bindValue(r * 19 + c, row[c]);
            }
            stmt.exec();
        }
        pendingLedger.clear();
    }

    // The reference cost row. A receipt-type line averages the cost of what
    // is on hand with what comes in, weighted by quantity (what is on hand
    // is the stock before the line; with nothing or less on hand, or for a
    // service, which keeps no stock, the line's own price stands). Every
    // other line only makes sure the row exists.
    void costRow(const StockLine &line, double q, double p, double onHand)
    {
        const QString k = pairKey(line.warehouseNo, line.itemNo);
        auto it = costArea.find(k);
        if (it == costArea.end()) {
            QSqlQuery &r = costRead.bind("i", line.itemNo).bind("w", line.warehouseNo).exec();
            it = costArea.insert(k, r.next() ? std::optional<double>(r.value(0).toDouble()) : std::nullopt);
            costRead.finish();
        }
        if (!averagesCost(line.kind)) {
            if (!it->has_value()) {
                costInsert.bind("i", line.itemNo).bind("w", line.warehouseNo).bind("a", 0.0).bind("n", 0.0).exec();
                *it = 0.0;
            }
            return;
        }
        if (!it->has_value()) {
            costInsert.bind("i", line.itemNo).bind("w", line.warehouseNo).bind("a", p).bind("n", p).exec();
            *it = p;
            return;
        }
        double avg = p;
        if (onHand > kEps && onHand + q > kEps)
            avg = (onHand * **it + q * p) / (onHand + q);
        costUpdate.bind("a", avg).bind("n", p).bind("i", line.itemNo).bind("w", line.warehouseNo).exec();
        *it = avg;
    }

    // Reads the cost rows of a whole document at once (fifty pairs a
    // statement); pairs without a row are remembered as such.
    void preloadCosts(const QList<StockLine> &lines)
    {
        QList<const StockLine *> pairs;
        QSet<QString> seen;
        for (const StockLine &l : lines) {
            const QString k = pairKey(l.warehouseNo, l.itemNo);
            if (!costArea.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                pairs << &l;
            }
        }
        for (int from = 0; from < pairs.size(); from += 50) {
            const int n = std::min<int>(50, int(pairs.size()) - from);
            QString sql = QStringLiteral("SELECT ItemNo, WarehouseNo, AreaUnitPrice FROM StockinUnitPriceTable WHERE ");
            db::Params params;
            for (int i = 0; i < n; ++i) {
                const QString x = QString::number(i);
                sql += (i ? QStringLiteral(" OR ") : QString()) + QStringLiteral("(ItemNo = :i") + x +
                       QStringLiteral(" AND WarehouseNo = :w") + x + QLatin1Char(')');
                params.append({QStringLiteral("i") + x, pairs[from + i]->itemNo});
                params.append({QStringLiteral("w") + x, pairs[from + i]->warehouseNo});
            }
            QSqlQuery q = db.exec(sql, params);
            while (q.next())
                costArea.insert(pairKey(q.value(1).toString(), q.value(0).toString()), q.value(2).toDouble());
            for (int i = 0; i < n; ++i) {
                const QString k = pairKey(pairs[from + i]->warehouseNo, pairs[from + i]->itemNo);
                if (!costArea.contains(k))
                    costArea.insert(k, std::nullopt);
            }
        }
    }

    void finish(const StockDocument &doc, bool cancel)
    {
        flushLedger();
        // Negative stock: the first line, in line order, whose pair stands
        // below 0 stops the posting. Exactly 0 passes.
        if (opt.zeroStock) {
            for (const CheckedLine &c : checked) {
                const double qty = stockAfter.value(pairKey(c.warehouseNo, c.itemNo));
                if (qty < -kEps)
                    throw StockShortage(shortageMessage(c.itemNo, c.kind, cancel), c.itemNo, c.warehouseNo, c.itm);
            }
        }
        // Recompute point: ComputeDate moves back to the entry time when it
        // was later. The row is locked first, so that the costs recomputed
        // below and the date moved forward after them belong together.
        const QString t = doc.createTime.isValid()
                              ? doc.createTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : doc.date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        const QVariant before = db.scalar(db.isPostgres() ? QStringLiteral("SELECT ComputeDate FROM ComputeTable FOR UPDATE")
                                                          : QStringLiteral("SELECT ComputeDate FROM ComputeTable"));
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :t WHERE ComputeDate > :t"),
                {{QStringLiteral("t"), t}});
        proc::RecomputeScope scope;
        scope.staleSince = before.isValid() && !before.isNull() ? before.toString() : proc::NothingStale();
        const QString day = doc.date.toString(QStringLiteral("yyyy-MM-dd"));
        scope.touchedFrom = std::min(day, t.left(10));
        scope.touched = touched;
        proc::RunCostProcedure(db, opt.costType, &scope);
        reset();
    }

    void reset()
    {
        checked.clear();
        touched.clear();
        touchedKeys.clear();
        stockAfter.clear();
        costArea.clear();
        pendingLedger.clear();
    }
};

StockPosting::StockPosting(db::Database &db, const PostingOptions &options)
    : d(std::make_unique<Impl>(db, options))
{
}

StockPosting::~StockPosting() = default;

void StockPosting::audit(const StockDocument &doc, const QList<StockLine> &lines)
{
    d->reset();
    d->preload(lines);
    d->preloadCosts(lines);
    for (const StockLine &line : lines)
        postLine(doc, line);
    finishAudit(doc);
}

PostedLine StockPosting::postLine(const StockDocument &doc, const StockLine &line)
{
    const proc::MainUnit m = d->convert(line, false);
    PostedLine out;
    out.quantity = m.Qty;
    out.unitPrice = m.UnitPrice;
    const ItemInfo *info = line.kind == MoveKind::CostAdjustment ? nullptr : &d->itemInfo(line.itemNo);
    out.service = mayBeService(line.kind) && info && info->service;
    double onHand = 0;
    if (!out.service) {
        if (line.kind != MoveKind::CostAdjustment) {
            double in, outQty;
            splitQuantity(line.kind, m.Qty, in, outQty);
            onHand = d->addStock(line.warehouseNo, line.itemNo, in - outQty);
            d->checked.append({line.warehouseNo, line.itemNo, line.itm, line.kind});
        }
        d->insertLedger(doc, line, m.Qty, m.UnitPrice, info);
        d->touch(line.warehouseNo, line.itemNo);
    }
    d->costRow(line, m.Qty, m.UnitPrice, onHand);
    return out;
}

void StockPosting::finishAudit(const StockDocument &doc) { d->finish(doc, false); }

void StockPosting::cancelAudit(const StockDocument &doc, const QList<StockLine> &lines)
{
    d->reset();
    d->preload(lines);
    // The document's ledger rows go first, so that the averages read below
    // no longer see them.
    d->ledgerDelete.bind("A1", doc.number.trimmed()).exec();

    QList<const StockLine *> restore;
    QSet<QString> restoreKeys;
    for (const StockLine &line : lines) {
        const proc::MainUnit m = d->convert(line, true);
        const ItemInfo *info = line.kind == MoveKind::CostAdjustment ? nullptr : &d->itemInfo(line.itemNo);
        const bool service = mayBeService(line.kind) && info && info->service;
        if (!service) {
            if (line.kind != MoveKind::CostAdjustment) {
                double in, out;
                splitQuantity(line.kind, m.Qty, in, out);
                d->addStock(line.warehouseNo, line.itemNo, out - in);
                d->checked.append({line.warehouseNo, line.itemNo, line.itm, line.kind});
            }
            d->touch(line.warehouseNo, line.itemNo);
        }
        if (averagesCost(line.kind)) {
            const QString k = pairKey(line.warehouseNo, line.itemNo);
            if (!restoreKeys.contains(k)) {
                restoreKeys.insert(k);
                restore.append(&line);
            }
        }
    }

    // Incoming lines give their cost rows back the average and latest
    // receipt cost of what the ledger still holds (0 and 0 when nothing).
    if (!restore.isEmpty()) {
        if (!d->aver)
            d->aver = std::make_unique<proc::AverPriceReader>(d->db);
        QString from = doc.date.toString(QStringLiteral("yyyy-MM-dd"));
        const QVariant c = d->db.scalar(QStringLiteral("SELECT MIN(ComputeDate) FROM ComputeTable"));
        if (c.isValid() && !c.isNull() && c.toString().left(10) < from)
            from = c.toString().left(10);
        for (const StockLine *line : restore) {
            const auto a = d->aver->read(line->warehouseNo, line->itemNo, from);
            d->costUpdate.bind("a", a ? a->AreaPrice : 0.0)
                .bind("n", a ? a->NearPrice : 0.0)
                .bind("i", line->itemNo)
                .bind("w", line->warehouseNo)
                .exec();
        }
    }
    d->finish(doc, true);
}

}  // namespace kelvo::posting
