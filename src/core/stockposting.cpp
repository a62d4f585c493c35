#include "core/stockposting.h"
#include "core/costitemsleft.h"
#include "core/docwords.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/loginstate.h"
#include "base/money.h"
#include "base/monthsystem.h"
#include "db/itemturns.h"
#include "db/pgrows.h"
#include "db/prepared.h"
#include "db/rowinsert.h"
#include "db/conservation.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvo::posting {

using db::Prepared;
namespace proc = db::proc;

namespace {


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

}  // namespace

// What the posting keeps of an item and of a checked line (members of
// StockPosting::Impl, so not in the file's anonymous namespace).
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
    QString documentNo;
    int rank = 0;
};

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

PostingOptions PostingOptions::fromLogin(const LoginState &l)
{
    PostingOptions o;
    o.costType = l.CostType;
    o.zeroStock = l.ZeroStock;
    o.unitPriceDecimals = l.UnitPriceDecimals;
    o.storedRules = true;
    return o;
}

PostingOptions PostingOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    PostingOptions o;
    o.costType = r.costType;
    o.zeroStock = r.zeroStock;
    o.unitPriceDecimals = r.unitPriceDecimals;
    return o;
}

// What a posting knows of one warehouse and item whose cost row it holds.
struct PairState {
    QString wh, item;
    proc::CostRow cost;     // as it stood when locked
    proc::LedgerTail tail;  // last ledger row before this document
    double stockBefore = 0; // read under fixed cost only
    // This document's rows of the pair.
    bool hasRows = false;
    bool inOrder = true;    // each row after the tail and after the one before it
    proc::LedgerKey from;   // position of the first of them
    proc::LedgerKey last;   // key of the latest
    proc::CostState ledger; // balance after the latest, while appending
    proc::CostState moving; // moving average after the latest (the cost row)
    // `moving` is the exact state a walk of the pair's whole ledger gives
    // (from the ledger's last row under the moving average, from the cost
    // row's stored state under the monthly average); else an estimate.
    bool movingKnown = false;
    // Under the monthly average, the moving average before this document's
    // rows where it is known (the state at the start of a month that the
    // document opens after the pair's last row).
    std::optional<proc::CostState> opening;
    // The rows that `moving`'s (and `opening`'s) shortfall entries owe, by
    // ref: the cost row's, then this document's lines as they come.
    proc::OwedNames owed;
    // The cost row's state is the balance the ledger ends on before this
    // document (its entries named): under the moving average the cost
    // procedure takes it as the state before this document's rows.
    bool costAtTail = false;
    std::optional<double> nearIn;  // unit cost of the latest receipt among them
    bool costWritten = false;      // its cost row written with the document's rows
    // Changes of the stock quantity, in posting order, written when the
    // posting closes (see flushStocks).
    QList<double> stockDeltas;
};

struct StockPosting::Impl {
    db::Database &db;
    PostingOptions opt;
    proc::PairRows pairRows;
    // Ledger rows wait here and are written many a statement; nothing reads
    // them before the closing steps, which write them first.
    static constexpr int kLedgerBatch = 50;
    QList<QVariantList> pendingLedger;
    QHash<QString, ItemInfo> items;
    QHash<QString, double> stockAfter;  // pair -> quantity after this document's last change
    QHash<QString, PairState> pairs;    // pairs held by this document
    QStringList pairOrder;              // in the order they were taken
    QStringList postedDocuments;        // the numbers of the documents posted
    // The value of the posting's items before it wrote any of their rows.
    proc::ConservationBaseline conservedBefore;
    QList<CheckedLine> checked;
    QString staleSince;                 // ComputeDate as read under the pair locks; empty: not read yet
    QList<proc::StaleItem> staleItems;  // the items stale on their own, read with it
    // The posting's number (ItemMovePostNo of its rows), drawn with
    // ComputeDate once the first pairs are held; 0: not drawn yet. Rows of
    // one date and entry second stand in the order of these numbers.
    qint64 postNo = 0;
    int savepointUsers = 0;
    // PostgreSQL: item rows asked for and not read yet (see preload), and
    // the items they were asked for.
    QList<std::shared_ptr<const db::PgRows>> itemRows;
    QStringList itemsAsked;

    Impl(db::Database &d, const PostingOptions &o) : db(d), opt(o), pairRows(d) {}

    // The statements are prepared once per connection (Database::statement)
    // and kept with it: a posting object lives for one document.
    Prepared &use(const char *sql) { return db.statement(QString::fromUtf8(sql)); }
    Prepared &itemStmt()
    {
        return use("SELECT ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemUnitPrice FROM ItemTable "
                   "WHERE ItemNo = :i");
    }
    Prepared &ledgerDeleteStmt() { return use("DELETE FROM ItemMoveTable WHERE RelationNo = :A1"); }
    Prepared &docRowsStmt()
    {
        return use("SELECT WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, RelationNo, Itm, MoveType, "
                   "ItemMoveInQuantity, ItemMoveOutQuantity, MoveCase, ItemMovePostNo FROM ItemMoveTable "
                   "WHERE RelationNo = :n");
    }
    Prepared &costUpdateStmt()
    {
        // A service keeps no ledger: no moving average's state either.
        return use("UPDATE StockinUnitPriceTable SET AreaUnitPrice = :a, NearInUnitPrice = :n, AreaStocksQuantity = "
                   "NULL, AreaStocksPrice = NULL, AreaStocksOwed = NULL WHERE ItemNo = :i AND WarehouseNo = :w");
    }

    const ItemInfo &itemInfo(const QString &itemNo)
    {
        if (!itemRows.isEmpty())
            takeItemRows();
        const QString k = itemNo.toLower();
        auto it = items.constFind(k);
        if (it != items.constEnd())
            return *it;
        ItemInfo info;
        Prepared &item = itemStmt();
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

    bool isService(const StockLine &line)
    {
        return line.kind != MoveKind::CostAdjustment && mayBeService(line.kind) && itemInfo(line.itemNo).service;
    }

    // q and p of a line; refuses when the unit cannot be converted.
    proc::MainUnit convert(const StockLine &line)
    {
        if (line.kind == MoveKind::CostAdjustment)
            return {};
        const ItemInfo &info = itemInfo(line.itemNo);
        std::optional<proc::MainUnit> m;
        if (info.found)
            m = proc::toMainUnit(info.units, line.unit, line.quantity, line.unitPrice);
        if (!m)
            throw UnitConversionFailed(QStringLiteral("编号为[") + line.itemNo + QStringLiteral("]的商品单位【") +
                                       line.unit + QStringLiteral("】无法换算为主单位，本单无法审核"));
        m->UnitPrice = RoundTo(m->UnitPrice, opt.unitPriceDecimals);
        return *m;
    }

    static ItemInfo itemOf(const QVariant &unit, const QVariant &unit1, const QVariant &relation,
                           const QVariant &service, const QVariant &price)
    {
        ItemInfo info;
        info.found = true;
        info.units.mainUnit = unit.toString();
        info.units.secondUnit = unit1.toString();
        info.units.relation = relation.isNull() ? 1.0 : relation.toDouble();
        info.service = service.toString() == QStringLiteral("是");
        info.fixedCost = price.toDouble();
        return info;
    }

    // Reads the item rows of a whole document at once. On PostgreSQL the
    // statements are only queued: they go with the statement that takes
    // the pairs, in its round trip, and their rows are read when an item
    // is first looked at.
    void preload(const QList<StockLine> &lines)
    {
        if (!itemRows.isEmpty())
            takeItemRows();
        QStringList missing;
        QSet<QString> seen;
        for (const StockLine &l : lines) {
            const QString k = l.itemNo.toLower();
            if (!items.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                missing << l.itemNo;
            }
        }
        for (int from = 0; from < missing.size(); from += 100) {
            const int n = std::min<int>(100, int(missing.size()) - from);
            QString sql = QStringLiteral("SELECT ItemNo, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemUnitPrice "
                                         "FROM ItemTable WHERE ItemNo IN (");
            for (int i = 0; i < n; ++i)
                sql += (i ? QStringLiteral(", :i") : QStringLiteral(":i")) + QString::number(i);
            // Locked until the posting commits: the item cannot go meanwhile.
            sql += QLatin1Char(')') + db.forKeyShare();
            if (db.isPostgres()) {
                QVariantList values;
                for (int i = 0; i < n; ++i)
                    values << missing[from + i];
                itemRows << db.queuePgValues(sql, values);
                continue;
            }
            Prepared &stmt = db.statement(sql);
            for (int i = 0; i < n; ++i)
                stmt.query().bindValue(i, missing[from + i]);
            QSqlQuery &q = stmt.exec();
            while (q.next())
                items.insert(q.value(0).toString().toLower(),
                             itemOf(q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)));
            stmt.finish();
        }
        if (!itemRows.isEmpty()) {
            itemsAsked += missing;
            return;
        }
        rememberMissing(missing);
    }

    // Items asked for that do not exist are remembered as such.
    void rememberMissing(const QStringList &asked)
    {
        for (const QString &item : asked)
            if (!items.contains(item.toLower()))
                items.insert(item.toLower(), ItemInfo{});
    }

    // The item rows that preload queued (sent now when nothing took them
    // to the server yet).
    void takeItemRows()
    {
        const QList<std::shared_ptr<const db::PgRows>> rows = std::exchange(itemRows, {});
        const QStringList asked = std::exchange(itemsAsked, {});
        for (const auto &r : rows) {
            if (!r->isReady())
                db.sendPending();
            // A rollback dropped the statement: the items are read again.
            if (!r->isReady())
                return;
        }
        for (const auto &r : rows)
            for (int i = 0; i < r->size(); ++i)
                items.insert(r->value(i, 0).toString().toLower(),
                             itemOf(r->value(i, 1), r->value(i, 2), r->value(i, 3), r->value(i, 4), r->value(i, 5)));
        rememberMissing(asked);
    }

    // The items stale on their own (as read with ComputeDate) that the
    // posting moves.
    QList<proc::StaleItem> ownStaleItems() const
    {
        QList<proc::StaleItem> own;
        if (staleItems.isEmpty())
            return own;
        QSet<QString> moved;
        for (const QString &k : pairOrder)
            if (pairs[k].hasRows)
                moved.insert(pairs[k].item.toLower());
        for (const proc::StaleItem &s : staleItems)
            if (moved.contains(s.itemNo.toLower()))
                own.append(s);
        return own;
    }

    // ComputeDate, read once a document after its pairs are held. When
    // something is stale its row is locked too: the posting recomputes the
    // stale rows and marks them current, and nobody else may meanwhile.
    void readComputeDate()
    {
        if (!staleSince.isEmpty())
            return;
        takeComputeDate(db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")));
        staleItems = proc::itemsStaleOnTheirOwn(db);
    }
    void takeComputeDate(QVariant c)
    {
        staleSince = c.isValid() && !c.isNull() ? c.toString() : proc::NothingStale();
        if (staleSince < proc::NothingStale()) {
            c = db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable") + db.forUpdate());
            staleSince = c.isValid() && !c.isNull() ? c.toString() : proc::NothingStale();
        }
    }

    // Takes the cost rows of the pairs not held yet, then reads their last
    // ledger rows (and stock) as they stand once nobody else may change them.
    void lock(const QList<proc::StockPair> &wanted)
    {
        QList<proc::StockPair> fresh;
        QSet<QString> seen;
        for (const proc::StockPair &p : wanted) {
            const QString k = pairKey(p.warehouseNo, p.itemNo);
            if (!pairs.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                fresh << p;
            }
        }
        if (fresh.isEmpty())
            return;
        // The posting's turn on each item first (db/itemturns.h), then the
        // pairs: a posting of the same item at another warehouse waits
        // here, one of another item goes on.
        QStringList turnItems;
        for (const proc::StockPair &p : std::as_const(fresh))
            turnItems << p.itemNo;
        db::takeItemTurns(db, turnItems);
        // The last ledger rows, and ComputeDate with them when it is not
        // read yet. Under the moving average the cost row's values are not
        // needed (the ledger's last row gives the balance, and a pair
        // without a receipt in this document keeps its latest receipt's
        // cost): the rows are taken and the last rows read at once.
        QVariant computeDate;
        const bool readDate = staleSince.isEmpty();
        QList<proc::CostRow> costs;
        QList<proc::LedgerTail> tails;
        qint64 *number = readDate && postNo == 0 ? &postNo : nullptr;
        if (opt.costType == 1) {
            tails = pairRows.lockWithTails(fresh, readDate ? &computeDate : nullptr, number);
            costs.resize(fresh.size());
            // Below zero the ledger's last row does not tell which rows owe
            // the shortfall, nor what each one's pieces went at: the cost
            // row keeps them (read for those pairs only).
            QList<proc::StockPair> below;
            QList<int> at;
            for (int i = 0; i < fresh.size(); ++i)
                if (tails[i].exists && quantitySign(tails[i].qty) < 0) {
                    below.append(fresh[i]);
                    at.append(i);
                }
            if (!below.isEmpty()) {
                const QList<proc::CostRow> read = pairRows.lockCostRows(below, true);
                for (int k = 0; k < at.size(); ++k)
                    costs[at[k]] = read[k];
            }
        } else {
            costs = pairRows.lockCostRows(fresh, true);
            tails = pairRows.tails(fresh, readDate ? &computeDate : nullptr, number);
        }
        if (readDate) {
            takeComputeDate(computeDate);
            staleItems = pairRows.staleItems();
        }
        // The stock before is read under fixed cost only (its cost row's
        // estimate); the moving average starts from the ledger's last row,
        // the monthly average from the cost row's state (or, where that is
        // not known, the procedure writes the cost row from the ledger).
        const QList<double> stocks =
            opt.costType == 1 || opt.costType == 2 ? QList<double>() : pairRows.stocks(fresh);
        for (int i = 0; i < fresh.size(); ++i) {
            PairState s;
            s.wh = fresh[i].warehouseNo;
            s.item = fresh[i].itemNo;
            s.cost = costs[i];
            s.tail = tails[i];
            s.stockBefore = stocks.isEmpty() ? 0.0 : stocks[i];
            const QString k = pairKey(s.wh, s.item);
            pairs.insert(k, s);
            pairOrder << k;
        }
    }

    void lockLines(const QList<StockLine> &lines)
    {
        QList<proc::StockPair> wanted;
        for (const StockLine &l : lines)
            wanted.append({l.warehouseNo, l.itemNo});
        lock(wanted);
    }

    PairState &pairOf(const QString &wh, const QString &itemNo)
    {
        const QString k = pairKey(wh, itemNo);
        if (!pairs.contains(k))
            lock({{wh, itemNo}});
        return pairs[k];
    }

    // Adds delta to the stock of the pair (creating its row) when the
    // posting closes. Nobody else changes the row while this posting holds
    // the pair, so what is read then is what reading it now would give.
    void addStock(const QString &wh, const QString &itemNo, double delta)
    {
        pairOf(wh, itemNo).stockDeltas.append(delta);
    }

    // Writes the stock changes, a statement for fifty pairs: each pair's
    // first change, then the second of those that have one, and so on, so
    // that each row takes its changes one by one in posting order as the
    // ledger rows record them. The quantities after the last change are kept
    // for the negative-stock test.
    void flushStocks()
    {
        for (int round = 0;; ++round) {
            QList<proc::StockPair> changed;
            QList<double> deltas;
            for (const QString &k : pairOrder) {
                const PairState &ps = pairs[k];
                if (ps.stockDeltas.size() > round) {
                    changed.append({ps.wh, ps.item});
                    deltas.append(ps.stockDeltas[round]);
                }
            }
            if (changed.isEmpty())
                break;
            const QList<double> after = pairRows.addStocks(changed, deltas);
            for (int i = 0; i < changed.size(); ++i)
                stockAfter.insert(pairKey(changed[i].warehouseNo, changed[i].itemNo), after[i]);
        }
        for (const QString &k : pairOrder)
            pairs[k].stockDeltas.clear();
    }

    // A line's quantities and amounts as its ledger row records them before
    // the cost procedure prices it.
    struct LineAmounts {
        double in = 0, out = 0, inUnit = 0, inPrice = 0, tax = 0, outUnit = 0, outPrice = 0;
    };
    LineAmounts lineAmounts(const StockLine &line, double q, double p, const ItemInfo *info) const
    {
        LineAmounts a;
        double &in = a.in, &out = a.out, &inUnit = a.inUnit, &inPrice = a.inPrice, &tax = a.tax, &outUnit = a.outUnit,
               &outPrice = a.outPrice;
        splitQuantity(line.kind, q, in, out);
        switch (line.kind) {
        case MoveKind::PurchaseReceipt:
            inUnit = q != 0 ? line.amount.per(q, opt.unitPriceDecimals).value_or(0.0) : 0;
            inPrice = line.amount.toDouble();
            tax = line.tax.toDouble();
            break;
        case MoveKind::PurchaseReturn:
            inUnit = q != 0 ? line.amount.per(q, opt.unitPriceDecimals).value_or(0.0) : 0;
            inPrice = -line.amount.toDouble();
            tax = -line.tax.toDouble();
            break;
        case MoveKind::OtherIn:
        case MoveKind::TransferIn:
        case MoveKind::AssemblyIn:
            inUnit = p;
            inPrice = line.amount.toDouble();
            break;
        case MoveKind::CostAdjustment:
            inPrice = line.amount.toDouble();
            break;
        default:
            // Out rows carry a cost only under fixed cost; the cost procedure
            // fills them otherwise. The amount takes the sign of the quantity.
            if (opt.costType != 1 && opt.costType != 2) {
                if (line.kind == MoveKind::SalesDelivery || line.kind == MoveKind::SalesReturn) {
                    outUnit = info ? info->fixedCost : 0;
                    outPrice = proc::costOf(out, outUnit).toDouble();
                } else if (line.kind == MoveKind::OtherOut) {
                    outUnit = p;
                    outPrice = proc::costOf(out, p).toDouble();
                } else {
                    outUnit = p;
                    outPrice = std::copysign(std::fabs(line.amount.toDouble()), out);
                }
            }
            break;
        }
        // Amounts are stored as money: four places, half away from zero.
        inPrice = roundMoney(inPrice);
        outPrice = roundMoney(outPrice);
        tax = roundMoney(tax);
        return a;
    }

    // The first row a document appends to a pair: where it stands against
    // the pair's ledger, and the state the pair's costs start from.
    void startPair(PairState &ps, const proc::LedgerKey &key)
    {
        ps.hasRows = true;
        ps.from = key;
        ps.inOrder = !ps.tail.exists || proc::compareLedgerPositions(ps.tail.key, key) < 0;
        if (ps.tail.exists)
            ps.ledger = proc::CostState::at(ps.tail.qty, ps.tail.unit, ps.tail.value);
        ps.movingKnown = opt.costType == 1;
        ps.costAtTail = ps.tail.exists && ps.cost.state &&
                        quantityAtTenPlaces(ps.cost.state->qty) == quantityAtTenPlaces(ps.tail.qty) &&
                        ps.cost.state->worth == ps.ledger.worth;
        if (opt.costType == 1) {
            ps.moving = ps.ledger;
            if (ps.costAtTail && quantitySign(ps.ledger.qty) < 0) {
                // What each owing row's pieces went at, as the cost row
                // keeps it.
                ps.moving.shortfall = ps.cost.state->shortfall;
                ps.owed = ps.cost.owed;
            }
        } else if (opt.costType == 2 && !ps.tail.exists) {
            // Nothing before: the average starts from nothing.
            ps.moving = proc::CostState();
            ps.movingKnown = true;
        } else if (opt.costType == 2 && ps.cost.state &&
                   quantityAtTenPlaces(ps.cost.state->qty) == quantityAtTenPlaces(ps.tail.qty)) {
            // The cost row's state, where it stands at the quantity the
            // ledger ends on (a state the ledger has moved away from is
            // not taken).
            ps.moving = *ps.cost.state;
            ps.owed = ps.cost.owed;
            ps.movingKnown = true;
            ps.opening = ps.moving;
        } else {
            // An estimate from the stock before (fixed cost). Under the
            // monthly average it is not used: the procedure writes such
            // a pair's cost row from its whole ledger.
            ps.moving = proc::CostState::at(ps.stockBefore, ps.cost.area,
                                            proc::costOf(ps.stockBefore, ps.cost.area).toDouble());
        }
    }

    // Builds the ledger row of a line, and its cost and balance columns when
    // the document appends to its pair.
    void insertLedger(const StockDocument &doc, const StockLine &line, double q, double p, const ItemInfo *info,
                      bool track = true)
    {
        const LineAmounts a = lineAmounts(line, q, p, info);
        const double in = a.in, out = a.out, inUnit = a.inUnit, inPrice = a.inPrice, tax = a.tax;
        double outUnit = a.outUnit, outPrice = a.outPrice;
        const QDateTime when = line.workTime.isValid() ? line.workTime : doc.createTime;
        const QString day = doc.date.toString(QStringLiteral("yyyy-MM-dd"));
        const QString workDate = when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                : day + QStringLiteral(" 00:00:00");
        const bool incoming = isIncoming(line.kind);
        if (!track) {
            // The row alone: balances are left to the cost procedure.
            appendLedger({day, doc.number.trimmed(), line.itm, line.warehouseNo, line.itemNo, moveTypeOf(line.kind),
                          moveCaseOf(line.kind), line.note, in, inUnit, inPrice, out, outUnit, outPrice, 0.0, 0.0, 0.0,
                          tax, workDate, doc.postNo});
            return;
        }

        // Where the row stands, and what it does to the pair's balances.
        PairState &ps = pairOf(line.warehouseNo, line.itemNo);
        if (doc.postNo == 0 && postNo == 0)
            postNo = pairRows.nextPostNo();  // pairs held by now
        const qint64 number = doc.postNo != 0 ? doc.postNo : postNo;
        const proc::LedgerKey key{day, workDate, number, doc.number.trimmed(), line.itm, !incoming};
        if (!ps.hasRows) {
            startPair(ps, key);
        } else {
            if (proc::compareLedgerPositions(key, ps.from) < 0)
                ps.from = key;
            if (proc::compareLedgerKeys(ps.last, key) >= 0)
                ps.inOrder = false;
        }
        ps.last = key;
        if (incoming && (quantitySign(in) > 0 || (quantityIsNothing(in) && line.kind == MoveKind::CostAdjustment)))
            firstGoodsIn(ps, key);
        // A transfer's receiving row takes the amount its issuing row leaves
        // with, an assembly's products what its parts leave with: the cost
        // procedure settles both sides.
        if (line.kind == MoveKind::TransferIn || line.kind == MoveKind::TransferOut ||
            line.kind == MoveKind::AssemblyIn || line.kind == MoveKind::AssemblyOut)
            ps.inOrder = false;
        // Goods that cover a shortfall book its difference against the rows
        // that took the stock below zero, rows of their own: the cost
        // procedure writes them.
        if (opt.costType == 1 && quantitySign(ps.ledger.qty) < 0 &&
            (incoming ? quantitySign(in) > 0 : quantitySign(out) < 0))
            ps.inOrder = false;
        // A return to a supplier or a cost adjustment sets what the goods
        // on hand are worth (its bounds, a value it leaves on no stock
        // booked at once): the cost procedure prices it.
        if (opt.costType == 1 && incoming && quantitySign(in) <= 0)
            ps.inOrder = false;
        ps.owed.push_back({doc.number.trimmed(), line.itm, moveCaseOf(line.kind)});
        const int owing = int(ps.owed.size() - 1);
        if (incoming) {
            ps.moving.receive(in, inPrice, owing);
            if (quantitySign(in) > 0)
                ps.nearIn = inUnit;
            if (quantitySign(in) <= 0 && quantityIsNothing(ps.moving.qty))
                ps.moving.worth = Money();  // what it left on no stock is booked
        } else {
            ps.moving.issue(out, owing);
        }
        double balQty = 0, balUnit = 0, balPrice = 0;
        std::optional<Money> outCost;
        Money balWorth;
        if (ps.inOrder && opt.costType == 1) {
            if (incoming) {
                ps.ledger.receive(in, inPrice);
            } else {
                outUnit = ps.ledger.unit;
                outCost = ps.ledger.issue(out);
            }
            balQty = ps.ledger.qty;
            balUnit = ps.ledger.unit;
            balWorth = ps.ledger.worth;
        } else if (ps.inOrder && opt.costType != 2) {
            // Fixed cost: balances at the item's fixed cost; out rows keep
            // the cost written above, else the fixed cost.
            const double f = itemInfo(line.itemNo).fixedCost;
            ps.ledger.qty = quantityAtTenPlaces(ps.ledger.qty + in - out);
            if (!incoming && std::fabs(outUnit) <= kLedgerEps) {
                outUnit = f;
                outCost = proc::costOf(out, f);
            }
            balQty = ps.ledger.qty;
            balUnit = f;
            balWorth = proc::costOf(ps.ledger.qty, f);
        }
        if (ps.inOrder && opt.costType != 2) {
            if (proc::recordable(balWorth) && (!outCost || proc::recordable(*outCost))) {
                if (outCost)
                    outPrice = outCost->toDouble();
                balPrice = balWorth.toDouble();
            } else {
                // Beyond what the cost code records: the row is left to
                // the cost procedure, which refuses it (once the stock is
                // checked: a document short of stock is refused for that).
                ps.inOrder = false;
                if (outCost)
                    outUnit = 0;
                balQty = balUnit = 0;
            }
        }
        appendLedger({day, doc.number.trimmed(), line.itm, line.warehouseNo, line.itemNo, moveTypeOf(line.kind),
                      moveCaseOf(line.kind), line.note, in, inUnit, inPrice, out, outUnit, roundMoney(outPrice), balQty,
                      balUnit, roundMoney(balPrice), tax, workDate, number});
    }

    // What came back while a pair knew no unit cost goes at the unit cost
    // of the first goods that enter after it, unless a cost adjustment
    // comes first (see the cost procedures): goods in or an adjustment (or
    // either taken away) at a position reprice the pair from the first row
    // that came back since the goods in before. A pair appended to that
    // knows a unit cost has nothing waiting for one.
    void firstGoodsIn(PairState &ps, const proc::LedgerKey &at)
    {
        if (!ps.tail.exists || (opt.costType != 1 && opt.costType != 2))
            return;
        if (proc::compareLedgerPositions(ps.tail.key, at) < 0 && ps.tail.unit > 0)
            return;
        const std::optional<proc::LedgerKey> back = proc::comingBackSinceGoods(db, ps.wh, ps.item, at);
        if (!back)
            return;
        if (proc::compareLedgerPositions(*back, ps.from) < 0)
            ps.from = *back;
        ps.inOrder = false;
        if (opt.costType == 2)
            ps.movingKnown = false;
    }

    void appendLedger(const QVariantList &row) { pendingLedger.append(row); }

    // The columns of a ledger row as appendLedger takes them.
    static constexpr const char *kLedgerColumns =
        "ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, MoveNote, ItemMoveInQuantity, "
        "ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
        "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate, "
        "ItemMovePostNo";
    static constexpr int kLedgerWidth = 20;

    static QString ledgerSql(int rows)
    {
        QString sql = QStringLiteral("INSERT INTO ItemMoveTable (") + QString::fromLatin1(kLedgerColumns) +
                      QStringLiteral(") VALUES ");
        for (int r = 0; r < rows; ++r) {
            sql += r ? QStringLiteral(", (") : QStringLiteral("(");
            for (int c = 0; c < kLedgerWidth; ++c)
                sql += (c ? QStringLiteral(", :v") : QStringLiteral(":v")) + QString::number(r * kLedgerWidth + c);
            sql += QLatin1Char(')');
        }
        return sql;
    }

    void flushLedger()
    {
        if (db::insertRowsInProcess(db, QStringLiteral("ItemMoveTable"), QString::fromLatin1(kLedgerColumns),
                                    pendingLedger)) {
            pendingLedger.clear();
            return;
        }
        for (int from = 0; from < pendingLedger.size(); from += kLedgerBatch) {
            const int n = std::min<int>(kLedgerBatch, int(pendingLedger.size()) - from);
            Prepared &stmt = db.statement(ledgerSql(n));
            // By position: a placeholder a column, in column order.
            for (int r = 0; r < n; ++r) {
                const QVariantList &row = pendingLedger[from + r];
                for (int c = 0; c < kLedgerWidth; ++c)
                    stmt.query().bindValue(r * kLedgerWidth + c, row[c]);
            }
            stmt.exec();
        }
        pendingLedger.clear();
    }

    void writeCost(const QString &wh, const QString &itemNo, double area, double nearIn)
    {
        costUpdateStmt().bind("a", area).bind("n", nearIn).bind("i", itemNo).bind("w", wh).exec();
    }

    // The cost row of a pair that the document appended to, as the ledger
    // leaves it.
    proc::CostRow appendedCost(const PairState &ps) const
    {
        proc::CostRow row{ps.moving.unit, ps.nearIn.value_or(ps.cost.nearIn)};
        row.keepNearIn = !ps.nearIn && opt.costType == 1;
        if (ps.movingKnown) {
            row.state = ps.moving;
            row.owed = ps.owed;
        }
        return row;
    }

    // A small document writes its ledger rows and stock changes in one
    // round trip where the engine can (a statement, and one for each
    // further change of a pair), and with nothing stale the cost rows of
    // the pairs it appends to too. When it only appends `appended` is set and nothing is left to
    // recompute; otherwise the pairs it reached before a later row are
    // recomputed by finish. False when it does not apply; nothing is
    // written then.
    bool closeSmall(bool &appended)
    {
        appended = false;
        if (pendingLedger.isEmpty() || pendingLedger.size() > proc::PairRows::kClosingRows)
            return false;
        const bool append = !staleSince.isEmpty() && staleSince >= proc::NothingStale() && opt.costType != 2 &&
                            ownStaleItems().isEmpty();
        QList<proc::StockPair> stockPairs, costPairs;
        QList<QList<double>> deltas;
        QList<proc::CostRow> costRows;
        bool allInOrder = true;
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.stockDeltas.isEmpty()) {
                stockPairs.append({ps.wh, ps.item});
                deltas.append(ps.stockDeltas);
            }
            if (ps.hasRows) {
                allInOrder = allInOrder && ps.inOrder;
                if (ps.inOrder) {
                    costPairs.append({ps.wh, ps.item});
                    costRows.append(appendedCost(ps));
                }
            }
        }
        appended = append && allInOrder;
        if (!append) {
            costPairs.clear();
            costRows.clear();
        }
        // The quantities after are only read by the negative-stock test:
        // without it the statement may wait and go with the commit.
        const std::optional<QList<double>> after = pairRows.closeDocument(
            QString::fromLatin1(kLedgerColumns), pendingLedger, stockPairs, deltas, costPairs, costRows, opt.zeroStock);
        if (!after)
            return false;
        pendingLedger.clear();
        for (const proc::StockPair &p : costPairs)
            pairs[pairKey(p.warehouseNo, p.itemNo)].costWritten = true;
        for (int i = 0; i < stockPairs.size() && i < after->size(); ++i)
            stockAfter.insert(pairKey(stockPairs[i].warehouseNo, stockPairs[i].itemNo), (*after)[i]);
        for (const QString &k : pairOrder)
            pairs[k].stockDeltas.clear();
        return true;
    }

    // Refuses the posting when the first line, in line order, whose pair
    // stands below 0 after it. Exactly 0 passes.
    void checkStock(bool cancel)
    {
        if (!opt.zeroStock)
            return;
        std::stable_sort(checked.begin(), checked.end(),
                         [](const CheckedLine &a, const CheckedLine &b) { return a.rank < b.rank; });
        for (const CheckedLine &c : checked) {
            const double qty = stockAfter.value(pairKey(c.warehouseNo, c.itemNo));
            if (quantitySign(qty) < 0)
                throw StockShortage(shortageMessage(c.itemNo, c.kind, cancel), c.itemNo, c.warehouseNo, c.itm, c.kind,
                                    c.documentNo);
        }
    }

    void finish(bool cancel)
    {
        conservedBefore.read(db, touchedItems(), opt.costType);
        bool appended = false;
        if (closeSmall(appended) && appended) {
            checkStock(cancel);
            if (opt.costType == 1)
                keepOpenedMovingMonths(true);
            checkConserved(cancel);
            reset();
            return;
        }
        flushLedger();
        flushStocks();
        checkStock(cancel);
        readComputeDate();
        // An item this posting moves that is stale on its own is recomputed
        // from there (and the posting refused while it stays broken); the
        // others stale on their own are not tried again here.
        const QList<proc::StaleItem> ownStale = ownStaleItems();
        const bool stale = staleSince < proc::NothingStale() || !ownStale.isEmpty();
        // Pairs appended to under the moving average or fixed cost hold
        // their costs already; the others are recomputed from their own
        // position (all of them when something is stale: their last rows
        // may have been stale too).
        if (opt.costType == 2)
            keepOpenedMonths();
        else if (opt.costType == 1 && !stale)
            keepOpenedMovingMonths(false);
        proc::RecomputeScope scope;
        scope.staleSince = staleSince;
        scope.itemsStale = ownStale;
        scope.callerJudgesItems = true;
        QSet<QString> recomputed;
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.hasRows)
                continue;
            if (stale || !ps.inOrder || opt.costType == 2) {
                // Under the monthly average a pair appended to carries its
                // cost row's moving average on itself, and the procedure
                // writes it with the ledger's rows: it reads the pair from
                // the month it prices only.
                proc::StalePair stalePair{ps.wh, ps.item, ps.from, std::nullopt};
                if (opt.costType == 2 && ps.inOrder && ps.movingKnown && !ps.costWritten)
                    stalePair.keptCost = appendedCost(ps);
                // Appended under the moving average: the state the rows go
                // on from, so that a cover prices what was owed by the cost
                // row's entries instead of reading them back.
                if (opt.costType == 1 && ps.costAtTail && proc::compareLedgerPositions(ps.tail.key, ps.from) < 0)
                    stalePair.before = ps.cost;
                scope.pairs.append(stalePair);
                recomputed.insert(k);
            }
        }
        // Another item whose costs cannot be recomputed (broken before,
        // stale since) is left as it is: it stops only the postings that
        // move it.
        QSet<QString> ownItems;
        QStringList documents;
        for (const QString &k : pairOrder)
            if (pairs[k].hasRows)
                ownItems.insert(pairs[k].item.toLower());
        for (const CheckedLine &c : std::as_const(checked))
            documents << c.documentNo;
        documents += postedDocuments;
        QSet<QString> brokenBefore;
        for (const proc::StaleItem &s : std::as_const(staleItems))
            brokenBefore.insert(s.itemNo.toLower());
        try {
            recomputeSettingAside(db, opt.costType, &scope, ownItems, brokenBefore);
        } catch (const proc::CostRefused &e) {
            throw PostingRefused(e.message() + (cancel ? QStringLiteral("，本单无法反审") : QStringLiteral("，本单无法审核")) +
                                 undoHint(e.document(), documents));
        }
        // The cost rows follow the ledger. Under the moving average the
        // procedure wrote those of the pairs it recomputed; under the
        // others those whose receiving rows it changed.
        QSet<QString> written;
        for (const proc::StockPair &p : std::as_const(scope.costsWritten))
            written.insert(pairKey(p.warehouseNo, p.itemNo));
        QList<proc::StockPair> costPairs;
        QList<proc::CostRow> costRows;
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.hasRows || ps.costWritten)
                continue;
            if (written.contains(k))
                continue;
            if (opt.costType == 1 && recomputed.contains(k))
                continue;
            costPairs.append({ps.wh, ps.item});
            // Under the monthly average the ledger's balances are the
            // month's, not the moving average's: it goes on from the cost
            // row's state (the procedure wrote it from the pair's whole
            // ledger where that was not known).
            if (ps.inOrder && (opt.costType != 2 || ps.movingKnown)) {
                costRows.append(appendedCost(ps));
            } else {
                const auto a = proc::GetAverPrice(db, ps.wh, ps.item);
                costRows.append({a ? a->AreaPrice : 0.0, a ? a->NearPrice : 0.0});
            }
        }
        pairRows.writeCostRows(costPairs, costRows);
        checkConserved(cancel);
        reset();
    }

    // The items of the pairs it wrote rows of, each from its first row, or
    // from where the recompute takes them up when they are stale before it
    // (the firm's marker, the item's own): every row from there may change.
    proc::TouchedItems touchedItems() const
    {
        proc::TouchedItems touched;
        QString firmStale = staleSince;
        QList<proc::StaleItem> itemsStale = staleItems;
        if (firmStale.isEmpty()) {
            // Not read under the locks yet: as it stands now.
            firmStale = db.scalar(QStringLiteral("SELECT MIN(ComputeDate) FROM ComputeTable")).toString();
            itemsStale = proc::itemsStaleOnTheirOwn(db);
        }
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.hasRows)
                continue;
            touched.add(ps.item, ps.from.date);
            if (!firmStale.isEmpty() && firmStale < proc::NothingStale())
                touched.add(ps.item, firmStale);
        }
        for (const proc::StaleItem &s : std::as_const(itemsStale))
            if (touched.items().contains(s.itemNo.toLower()))
                touched.add(s.itemNo, s.from);
        return touched;
    }

    // The posting's items, appended to or recomputed: their value is
    // conserved, judged against what it read before it wrote.
    void checkConserved(bool cancel)
    {
        try {
            proc::checkConserved(db, touchedItems(), opt.costType, &conservedBefore);
        } catch (const proc::CostRefused &e) {
            QStringList documents = postedDocuments;
            for (const CheckedLine &c : std::as_const(checked))
                documents << c.documentNo;
            throw PostingRefused(e.message() + (cancel ? QStringLiteral("，本单无法反审") : QStringLiteral("，本单无法审核")) +
                                 undoHint(e.document(), documents));
        }
    }

    // Month-start states gathered pair by pair, kept in one go.
    struct MonthStatesToKeep {
        QList<proc::StockPair> pairs;
        QStringList months;
        QList<proc::CostState> states;
        QList<proc::OwedNames> owed;
        void add(const PairState &ps, const QString &month, const proc::CostState &state, const proc::OwedNames &names)
        {
            pairs.append({ps.wh, ps.item});
            months << month;
            states.append(state);
            owed.append(names);
        }
        void write(db::Database &db) const
        {
            if (!pairs.isEmpty())
                proc::keepMonthStates(db, pairs, months, states, owed);
        }
    };

    // Under the monthly average: the moving average at the start of each
    // month the document opens after its pair's last row (all its rows of
    // the pair in a later month than that row) is the cost row's state, kept
    // for a later posting dated back into that month. Written after the
    // document's ledger rows and before the cost procedure, whose changes
    // of earlier rows remove it again.
    void keepOpenedMonths()
    {
        MonthStatesToKeep keep;
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.hasRows || !ps.opening || !ps.tail.exists)
                continue;
            const QString month = ps.from.date.left(7) + QStringLiteral("-01");
            if (month <= ps.tail.key.date)
                continue;
            keep.add(ps, month, *ps.opening, ps.owed);
        }
        keep.write(db);
    }

    // Under the moving average: a pair that stands below zero when a
    // document opens months after its last row (all its rows of the pair
    // in a later month than that row) stands so at the start of each of
    // those months, owed by the rows the cost row names; and a pair the
    // document leaves below zero, having appended to it (`appended`: every
    // pair; else those it appended to in order, which the cost procedure
    // does not walk), stands so at the start of the month after. Each is
    // kept there with its owing rows, so that a later posting dated back
    // into such a month, the cancel of one or a receiving pair's next row
    // takes what each owing row owes from it instead of reading the owing
    // rows back through earlier months (the cost procedure keeps those its
    // walks pass). A pair at no stock or more needs none: the ledger's
    // balance before the month says all.
    void keepOpenedMovingMonths(bool appended)
    {
        MonthStatesToKeep keep;
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.hasRows || !ps.costAtTail || quantitySign(ps.cost.state->qty) >= 0 || ps.cost.owed.empty() ||
                proc::compareLedgerPositions(ps.tail.key, ps.from) >= 0)
                continue;
            const QString last = ps.from.date.left(7) + QStringLiteral("-01");
            QDate month = QDate::fromString(ps.tail.key.date.left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
            for (month = month.addMonths(1); month.isValid(); month = month.addMonths(1)) {
                const QString m = month.toString(QStringLiteral("yyyy-MM-dd"));
                if (m > last)
                    break;
                keep.add(ps, m, *ps.cost.state, ps.cost.owed);
            }
        }
        for (const QString &k : pairOrder) {
            const PairState &ps = pairs[k];
            if (!ps.hasRows || !(appended || ps.inOrder) || quantitySign(ps.moving.qty) >= 0)
                continue;
            keep.add(ps,
                     QDate::fromString(ps.last.date.left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
                         .addMonths(1)
                         .toString(QStringLiteral("yyyy-MM-dd")),
                     ps.moving, ps.owed);
        }
        keep.write(db);
    }

    void reset()
    {
        checked.clear();
        postedDocuments.clear();
        stockAfter.clear();
        pairs.clear();
        pairOrder.clear();
        pendingLedger.clear();
        staleSince.clear();
        staleItems.clear();
        postNo = 0;
        itemRows.clear();
        itemsAsked.clear();
        conservedBefore = {};
    }

    // The posting's own savepoint inside the caller's transaction. The
    // outermost call of a posting opens it; a failure rolls back to it before
    // the exception leaves the posting, so the caller's transaction is usable
    // again (PostgreSQL frees prepared statements only then) and the posting's
    // state is dropped with the rows it held.
    class Savepoint {
    public:
        explicit Savepoint(Impl &d) : m_d(d)
        {
            if (m_d.savepointUsers == 0 && m_d.db.inTransaction()) {
                m_d.db.begin();
                m_owner = true;
            }
            ++m_d.savepointUsers;
        }
        ~Savepoint()
        {
            if (m_done)
                return;
            --m_d.savepointUsers;
            if (m_owner) {
                try {
                    m_d.db.rollback();
                } catch (...) {
                }
            }
            if (m_d.savepointUsers == 0)
                m_d.reset();
        }
        Savepoint(const Savepoint &) = delete;
        Savepoint &operator=(const Savepoint &) = delete;
        void done()
        {
            m_done = true;
            --m_d.savepointUsers;
            if (m_owner)
                m_d.db.commit();
        }

    private:
        Impl &m_d;
        bool m_owner = false;
        bool m_done = false;
    };
};

StockPosting::StockPosting(db::Database &db, const PostingOptions &options)
    : d(std::make_unique<Impl>(db, options.asStored(db)))
{
}

StockPosting::~StockPosting() = default;

void StockPosting::audit(const StockDocument &doc, const QList<StockLine> &lines)
{
    Impl::Savepoint sp(*d);
    d->reset();
    d->preload(lines);
    d->lockLines(lines);
    for (const StockLine &line : lines)
        postLine(doc, line);
    d->finish(false);
    sp.done();
}

void StockPosting::lockPairs(const QList<StockLine> &lines)
{
    Impl::Savepoint sp(*d);
    d->preload(lines);
    d->lockLines(lines);
    sp.done();
}

PostedLine StockPosting::postLine(const StockDocument &doc, const StockLine &line)
{
    Impl::Savepoint sp(*d);
    const proc::MainUnit m = d->convert(line);
    PostedLine out;
    out.quantity = m.Qty;
    out.unitPrice = m.UnitPrice;
    const ItemInfo *info = line.kind == MoveKind::CostAdjustment ? nullptr : &d->itemInfo(line.itemNo);
    out.service = d->isService(line);
    d->pairOf(line.warehouseNo, line.itemNo);
    d->postedDocuments << doc.number.trimmed();
    if (!out.service) {
        if (line.kind != MoveKind::CostAdjustment) {
            double in, outQty;
            splitQuantity(line.kind, m.Qty, in, outQty);
            d->addStock(line.warehouseNo, line.itemNo, in - outQty);
            d->checked.append({line.warehouseNo, line.itemNo, line.itm, line.kind, doc.number.trimmed(), line.checkRank});
        }
        d->insertLedger(doc, line, m.Qty, m.UnitPrice, info);
    } else if (averagesCost(line.kind)) {
        // A service keeps no stock and no ledger: its cost row takes the
        // line's own price.
        d->writeCost(line.warehouseNo, line.itemNo, m.UnitPrice, m.UnitPrice);
    }
    sp.done();
    return out;
}

void StockPosting::finishAudit(const StockDocument &)
{
    Impl::Savepoint sp(*d);
    d->finish(false);
    sp.done();
}

void StockPosting::cancelAudit(const StockDocument &doc, const QList<StockLine> &lines)
{
    cancelAudit(QList<DocumentLines>{DocumentLines{doc, lines}});
}

void StockPosting::audit(const QList<DocumentLines> &documents)
{
    Impl::Savepoint sp(*d);
    d->reset();
    QList<StockLine> all;
    for (const DocumentLines &dl : documents)
        all += dl.lines;
    d->preload(all);
    d->lockLines(all);
    for (const DocumentLines &dl : documents)
        for (const StockLine &line : dl.lines)
            postLine(dl.doc, line);
    d->finish(false);
    sp.done();
}

void StockPosting::writeLedger(const QList<DocumentLines> &documents)
{
    Impl::Savepoint sp(*d);
    d->reset();
    QList<StockLine> all;
    for (const DocumentLines &dl : documents)
        all += dl.lines;
    d->preload(all);
    for (const DocumentLines &dl : documents) {
        for (const StockLine &line : dl.lines) {
            if (d->isService(line))
                continue;
            proc::MainUnit m;
            try {
                m = d->convert(line);
            } catch (const UnitConversionFailed &) {
                // The item's units changed after the audit: the row keeps
                // its place with quantity and price 0.
            }
            const ItemInfo *info = line.kind == MoveKind::CostAdjustment ? nullptr : &d->itemInfo(line.itemNo);
            d->insertLedger(dl.doc, line, m.Qty, m.UnitPrice, info, false);
        }
    }
    d->flushLedger();
    d->reset();
    sp.done();
}

void StockPosting::cancelAudit(const QList<DocumentLines> &documents)
{
    Impl::Savepoint sp(*d);
    d->reset();
    // What each document's audit posted, as its ledger rows hold it: the
    // cancel-audit takes back exactly these quantities, whatever changed in
    // the item master since (a unit relation, a unit). Only the document's
    // own audit and cancel-audit write them, and both claim the document
    // first, so they are read before the pairs are taken.
    struct StoredRow {
        proc::StockPair pair;
        proc::LedgerKey key;
        double in = 0, out = 0;
        QString moveCase;
    };
    QList<QList<StoredRow>> stored;
    QList<StockLine> all;
    QList<proc::StockPair> wanted;
    for (const DocumentLines &dl : documents) {
        all += dl.lines;
        QList<StoredRow> rows;
        Prepared &docRows = d->docRowsStmt();
        QSqlQuery &q = docRows.bind("n", dl.doc.number.trimmed()).exec();
        while (q.next()) {
            StoredRow r;
            r.pair = {q.value(0).toString(), q.value(1).toString()};
            r.key.date = q.value(2).toString();
            r.key.workTime = q.value(3).toString();
            r.key.relationNo = q.value(4).toString();
            r.key.itm = q.value(5).toInt();
            r.key.out = q.value(6).toString() == QStringLiteral("出库");
            r.in = q.value(7).toDouble();
            r.out = q.value(8).toDouble();
            r.moveCase = q.value(9).toString();
            r.key.postNo = q.value(10).toLongLong();
            rows.append(r);
        }
        docRows.finish();
        // In line order, a line's incoming row before its outgoing one.
        std::stable_sort(rows.begin(), rows.end(), [](const StoredRow &a, const StoredRow &b) {
            return a.key.itm != b.key.itm ? a.key.itm < b.key.itm : !a.key.out && b.key.out;
        });
        stored.append(rows);
    }
    for (const StockLine &l : all)
        wanted.append({l.warehouseNo, l.itemNo});
    for (const QList<StoredRow> &rows : stored)
        for (const StoredRow &r : rows)
            wanted.append(r.pair);
    d->preload(all);
    d->lock(wanted);
    // The cancelled rows' items as they stand before their rows go.
    proc::TouchedItems cancelled;
    for (const QList<StoredRow> &rows : stored)
        for (const StoredRow &r : rows)
            cancelled.add(r.pair.itemNo, r.key.date);
    d->conservedBefore.read(d->db, cancelled, d->opt.costType);

    for (int i = 0; i < documents.size(); ++i) {
        const DocumentLines &dl = documents[i];
        const QString number = dl.doc.number.trimmed();
        // The line each row was posted from: its kind and the order of the
        // negative-stock test.
        QHash<QString, const StockLine *> lineOf;
        for (const StockLine &l : dl.lines)
            lineOf.insert(pairKey(l.warehouseNo, l.itemNo) + QChar(0x1f) + QString::number(l.itm) +
                              (isIncoming(l.kind) ? QStringLiteral("+") : QStringLiteral("-")),
                          &l);
        // Where the document's rows stand in each pair's ledger: the pair is
        // recomputed from there once they are gone.
        for (const StoredRow &r : stored[i]) {
            PairState &ps = d->pairOf(r.pair.warehouseNo, r.pair.itemNo);
            if (!ps.hasRows || proc::compareLedgerPositions(r.key, ps.from) < 0)
                ps.from = r.key;
            ps.hasRows = true;
            ps.inOrder = false;
            if (!r.key.out && quantitySign(r.in) >= 0)
                d->firstGoodsIn(ps, r.key);
        }
        d->ledgerDeleteStmt().bind("A1", number).exec();

        for (const StoredRow &r : stored[i]) {
            if (quantityIsNothing(r.in) && quantityIsNothing(r.out))
                continue;  // an amount only (a cost adjustment)
            d->addStock(r.pair.warehouseNo, r.pair.itemNo, r.out - r.in);
            const StockLine *line =
                lineOf.value(pairKey(r.pair.warehouseNo, r.pair.itemNo) + QChar(0x1f) + QString::number(r.key.itm) +
                             (r.key.out ? QStringLiteral("-") : QStringLiteral("+")));
            // A row no line names (the document's lines changed behind
            // the ledger) goes by the kind its movement case names.
            MoveKind kind = r.key.out ? MoveKind::OtherOut : MoveKind::OtherIn;
            if (line)
                kind = line->kind;
            else
                for (int k = int(MoveKind::PurchaseReceipt); k <= int(MoveKind::CostAdjustment); ++k)
                    if (moveCaseOf(MoveKind(k)) == r.moveCase)
                        kind = MoveKind(k);
            d->checked.append({r.pair.warehouseNo, r.pair.itemNo, r.key.itm, kind, number, line ? line->checkRank : 0});
        }
        // Nothing of a service stays in the ledger to price its cost row.
        for (const StockLine &line : dl.lines)
            if (d->isService(line) && averagesCost(line.kind))
                d->writeCost(line.warehouseNo, line.itemNo, 0.0, 0.0);
    }
    d->finish(true);
    sp.done();
}

int runDocumentTransaction(db::Database &db, const std::function<void()> &work, int attempts)
{
    if (db.inTransaction()) {
        work();
        return 0;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            db::Transaction t(db);
            work();
            t.commit();
            return attempt - 1;
        } catch (const db::DbError &e) {
            if (!e.isRetryable() || attempt >= attempts)
                throw;
        }
        // The other transaction usually finishes within a moment; waiting a
        // little, differently on each workstation, keeps the two apart.
        QThread::msleep(1 + QRandomGenerator::global()->bounded(5u * unsigned(attempt)));
    }
}

}  // namespace kelvo::posting
