#pragma once
// A posting's cost does not depend on how much history its pairs have: it
// reads the months it prices only, starting from the stored balance of the
// row before (the moving average) or from the month's start and the cost
// row's stored moving-average state (the monthly average). Whatever it
// does, the ledger and the cost rows are what a recompute of the whole
// ledger gives: generated documents, current and back-dated, over many
// months of history, under both methods.
#include "core/stockposting.h"
#include "db/backup.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"
#include "costlines.h"
#include "dropsteps.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <cmath>
#include <functional>
#include <random>

namespace kelvo::postinghistorytest {

using namespace kelvo::posting;
namespace proc = kelvo::db::proc;


inline const QStringList kWarehouses{"W1", "W2"};
inline const QStringList kItems{"H1", "H2"};

inline void addHistoryItems(db::Database &db)
{
    for (const QString &no : kItems)
        db.exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, "
                "ItemService) VALUES (:n, :n, '个', '箱', 12, 0, '否')",
                {{"n", no}});
}

// One document of a generated sequence: a receipt, a delivery, goods sent
// back to the supplier, a sales return or a transfer of one item, on a day
// counted from the first of the history, or the cancel of an earlier one
// (the step numbered `target`); "forget" makes every cost row's
// moving-average state unknown (as in a database from before the state was
// kept), "forget month" drops the moving averages kept at the start of the
// month of its day, "forget owing" the rows that owe the states below zero
// (the cost rows keep their states without them, the month starts below
// zero go).
struct HistoryStep {
    enum Kind { Receive, Sell, SendBack, Return, Transfer, Forget, Cancel, ForgetMonth, ForgetOwing } kind = Receive;
    int id = 0;
    int target = -1;
    int day = 0;
    QString wh, to, item;
    int qty = 0;
    Money amount;
    QString text() const
    {
        const QString d = QDate(2024, 1, 1).addDays(day).toString("yyyy-MM-dd");
        switch (kind) {
        case Cancel:
            return QStringLiteral("cancel #%1").arg(target);
        case ForgetMonth:
            return QStringLiteral("forget the states of %1").arg(d.left(7));
        case Receive:
            return QStringLiteral("#%6 %1 %2/%3 +%4 for %5").arg(d, wh, item).arg(qty).arg(amount.toString(2)).arg(id);
        case Sell:
            return QStringLiteral("#%5 %1 %2/%3 -%4").arg(d, wh, item).arg(qty).arg(id);
        case SendBack:
            return QStringLiteral("#%6 %1 %2/%3 sent back -%4 for %5").arg(d, wh, item).arg(qty).arg(amount.toString(2)).arg(id);
        case Return:
            return QStringLiteral("#%5 %1 %2/%3 returned +%4").arg(d, wh, item).arg(qty).arg(id);
        case Transfer:
            return QStringLiteral("#%6 %1 %2->%3 %4 %5").arg(d, wh, to, item).arg(qty).arg(id);
        case Forget:
            return QStringLiteral("forget the states");
        case ForgetOwing:
            return QStringLiteral("forget the owing rows");
        }
        return {};
    }
};

// A step as text() prints it (a failing sequence's steps, taken back as a
// fixed case); without its "#number" it takes `id`.
inline HistoryStep historyStep(const QString &text, int id)
{
    HistoryStep s;
    s.id = id;
    if (text == QStringLiteral("forget the states")) {
        s.kind = HistoryStep::Forget;
        return s;
    }
    if (text == QStringLiteral("forget the owing rows")) {
        s.kind = HistoryStep::ForgetOwing;
        return s;
    }
    static const QRegularExpression cancel(QStringLiteral("^cancel #(\\d+)$"));
    static const QRegularExpression forgetMonth(QStringLiteral("^forget the states of (\\d{4}-\\d{2})$"));
    static const QRegularExpression shape(QStringLiteral(
        "^(?:#(\\d+) )?(\\d{4}-\\d{2}-\\d{2}) (?:(\\w+)->(\\w+) (\\w+) (\\d+)|(\\w+)/(\\w+) (sent back |returned )?([+-])(\\d+)(?: for ([0-9.]+))?)$"));
    const auto dayOf = [](const QString &date) {
        return int(QDate(2024, 1, 1).daysTo(QDate::fromString(date, QStringLiteral("yyyy-MM-dd"))));
    };
    if (const QRegularExpressionMatch m = cancel.match(text); m.hasMatch()) {
        s.kind = HistoryStep::Cancel;
        s.target = m.captured(1).toInt();
        return s;
    }
    if (const QRegularExpressionMatch m = forgetMonth.match(text); m.hasMatch()) {
        s.kind = HistoryStep::ForgetMonth;
        s.day = dayOf(m.captured(1) + QStringLiteral("-01"));
        return s;
    }
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        qFatal("not a history step: %s", qPrintable(text));
    if (!m.captured(1).isEmpty())
        s.id = m.captured(1).toInt();
    s.day = dayOf(m.captured(2));
    if (!m.captured(3).isEmpty()) {
        s.kind = HistoryStep::Transfer;
        s.wh = m.captured(3);
        s.to = m.captured(4);
        s.item = m.captured(5);
        s.qty = m.captured(6).toInt();
        return s;
    }
    s.wh = m.captured(7);
    s.to = kWarehouses[1 - kWarehouses.indexOf(s.wh)];
    s.item = m.captured(8);
    s.qty = m.captured(11).toInt();
    s.amount = Money::parse(m.captured(12)).value_or(Money());
    if (m.captured(9) == QStringLiteral("sent back "))
        s.kind = HistoryStep::SendBack;
    else if (m.captured(9) == QStringLiteral("returned "))
        s.kind = HistoryStep::Return;
    else
        s.kind = m.captured(10) == QStringLiteral("+") ? HistoryStep::Receive : HistoryStep::Sell;
    return s;
}

// Steps written as text, numbered in turn from 100.
inline QList<HistoryStep> stepsOfText(const QStringList &texts)
{
    QList<HistoryStep> parsed;
    for (const QString &text : texts)
        parsed << historyStep(text, 100 + int(parsed.size()));
    return parsed;
}

// `months` months of history in date order, then as many documents again,
// each either dated back into the history or after everything before it.
// With `returns` goods go back to the supplier (at unit costs of their own,
// below zero too) and sales come back, before the pair's first receipt too.
// With `owing` as well, more goes out than comes in, so that the pairs stand
// below zero at their cost rows and at month starts, owed by rows of both
// kinds, and the rows that owe are forgotten now and then.
inline QList<HistoryStep> historySteps(quint32 seed, int months, bool returns = false, bool owing = false)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QList<HistoryStep> steps;
    int ids = 0;
    const auto document = [&](int day) {
        HistoryStep s;
        const int k = pick(0, 22);
        if (owing)
            s.kind = k < 6    ? HistoryStep::Receive
                     : k < 12 ? HistoryStep::Sell
                     : k < 14 ? HistoryStep::SendBack
                     : k < 15 ? HistoryStep::Return
                     : k < 17 ? HistoryStep::Transfer
                     : k < 19 ? HistoryStep::Cancel
                     : k < 21 ? HistoryStep::ForgetOwing
                     : k < 22 ? HistoryStep::Forget
                              : HistoryStep::ForgetMonth;
        else if (returns)
            s.kind = k < 7    ? HistoryStep::Receive
                     : k < 12 ? HistoryStep::Sell
                     : k < 15 ? HistoryStep::SendBack
                     : k < 17 ? HistoryStep::Return
                     : k < 19 ? HistoryStep::Transfer
                     : k < 21 ? HistoryStep::Cancel
                     : k < 22 ? HistoryStep::Forget
                              : HistoryStep::ForgetMonth;
        else
            s.kind = k < 9    ? HistoryStep::Receive
                     : k < 16 ? HistoryStep::Sell
                     : k < 19 ? HistoryStep::Transfer
                     : k < 21 ? HistoryStep::Cancel
                     : k < 22 ? HistoryStep::Forget
                              : HistoryStep::ForgetMonth;
        s.id = ids++;
        if (s.kind == HistoryStep::Cancel)
            s.target = pick(0, std::max(0, s.id - 1));
        s.day = day;
        s.wh = kWarehouses[pick(0, 1)];
        s.to = kWarehouses[1 - kWarehouses.indexOf(s.wh)];
        s.item = kItems[pick(0, 1)];
        s.qty = pick(1, 12);
        if (s.kind == HistoryStep::Receive || s.kind == HistoryStep::SendBack)
            s.amount = Money::fromUnits(std::int64_t(s.qty) * pick(500, 3000) * 100 + pick(0, 99) * 100);
        return s;
    };
    const int days = months * 30;
    QList<int> history;
    for (int i = 0; i < 2 * months; ++i)
        history << pick(0, days - 1);
    std::sort(history.begin(), history.end());
    for (int d : history)
        steps << document(d);
    int last = history.isEmpty() ? 0 : history.last();
    for (int i = 0; i < 2 * months; ++i) {
        if (pick(0, 1) == 0) {
            steps << document(pick(0, last));
        } else {
            last += pick(0, 3);
            steps << document(last);
        }
    }
    return steps;
}

// The documents a run posted, by step number, while they stand.
using PostedDocuments = QHash<int, std::pair<StockDocument, QList<StockLine>>>;

// A posting refused for its cost, as the program states it: goods on hand
// left worth less than zero by a return to a supplier or a cost adjustment,
// a line or a month's average beyond what its goods cost, an empty stock
// with a value, a month that does not add up. Never an amount beyond the
// range a stock amount is recorded in (±100,000,000,000): the histories
// here (whole pieces, unit costs of 5 to 30) come nowhere near it.
inline bool isCostRefusal(const QString &message)
{
    for (const char *what : {"尚有库存而成本金额小于零", "超出其入库成本的范围", "超出其进货成本的范围",
                             "库存为零而成本金额不为零", "月成本无法结平"})
        if (message.contains(QString::fromUtf8(what)))
            return true;
    return false;
}

// What a posting stores, to ten places (the ledger's rows among them as
// the check against the whole recompute reads them: see ledgerOf).
inline QStringList storedRows(db::Database &db)
{
    return test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "MonthMovingState", "MonthOwedState",
                                 "ComputeTable"},
                            10);
}

// The ledger's rows of what storedRows read: tablesRows(db, {"ItemMoveTable"},
// 10), each table's rows coming sorted and prefixed by its name.
inline QStringList ledgerOf(const QStringList &stored)
{
    QStringList out;
    for (const QString &row : stored)
        if (row.startsWith(QLatin1String("ItemMoveTable:")))
            out << row;
    return out;
}

// The steps, numbered (documents and entry times) from after `serial`.
// With `costRefused` a document refused for its cost (an audit or a
// cancel) that stored nothing is noted there and the run goes on (a
// refused audit posted nothing, a refused cancel leaves its document
// standing); one that stored something throws. Without it every refusal
// throws. `storedNow`, where given, is storedRows(db) as the database holds
// now: what the first step is compared against if refused (else read).
inline void runHistorySteps(db::Database &db, int costType, const QList<HistoryStep> &steps, PostedDocuments &posted,
                     int serial = 0, QStringList *costRefused = nullptr, const QStringList *storedNow = nullptr)
{
    PostingOptions o;
    o.costType = costType;
    o.unitPriceDecimals = 2;
    // Whether the work went through.
    const auto run = [&](const HistoryStep &s, const std::function<void()> &work) {
        if (!costRefused) {
            runDocumentTransaction(db, work);
            return true;
        }
        const QStringList before = storedNow ? *storedNow : storedRows(db);
        try {
            runDocumentTransaction(db, work);
            return true;
        } catch (const PostingRefused &e) {
            if (!isCostRefusal(e.message()))
                throw;
            if (const QStringList changed = test::rowChanges(before, storedRows(db)); !changed.isEmpty())
                throw std::runtime_error(QStringLiteral("%1 refused for its cost (%2), yet stored %3")
                                             .arg(s.text(), e.message(), changed.mid(0, 4).join("; "))
                                             .toStdString());
            *costRefused << s.text() + ": " + e.message();
            return false;
        }
    };
    for (const HistoryStep &s : steps) {
        ++serial;
        // Only the first step starts from the rows given.
        if (&s != steps.constData())
            storedNow = nullptr;
        if (s.kind == HistoryStep::Forget) {
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksQuantity = NULL, AreaStocksPrice = NULL");
            continue;
        }
        if (s.kind == HistoryStep::ForgetOwing) {
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksOwed = NULL");
            db.exec("DELETE FROM MonthMovingState WHERE StateQuantity < 0");
            db.exec("DELETE FROM MonthOwedState");
            continue;
        }
        if (s.kind == HistoryStep::ForgetMonth) {
            db.exec("DELETE FROM MonthMovingState WHERE Month = :m",
                    {{"m", QDate(2024, 1, 1).addDays(s.day).toString("yyyy-MM-01")}});
            db.exec("DELETE FROM MonthOwedState WHERE Month = :m",
                    {{"m", QDate(2024, 1, 1).addDays(s.day).toString("yyyy-MM-01")}});
            continue;
        }
        if (s.kind == HistoryStep::Cancel) {
            const auto it = posted.constFind(s.target);
            if (it == posted.constEnd())
                continue;
            const auto [doc, lines] = *it;
            if (run(s, [&] { StockPosting(db, o).cancelAudit(doc, lines); }))
                posted.remove(s.target);
            continue;
        }
        StockDocument d;
        d.date = QDate(2024, 1, 1).addDays(s.day);
        d.createTime = QDateTime(d.date, QTime(8, 0).addSecs(serial));
        const auto line = [&](MoveKind kind, const QString &wh, int itm) {
            StockLine l;
            l.kind = kind;
            l.itm = itm;
            l.warehouseNo = wh;
            l.itemNo = s.item;
            l.unit = QStringLiteral("个");
            l.quantity = s.qty;
            l.amount = kind == MoveKind::PurchaseReceipt || kind == MoveKind::PurchaseReturn ? s.amount : Money();
            l.unitPrice = l.amount.toDouble() / s.qty;
            return l;
        };
        QList<StockLine> lines;
        switch (s.kind) {
        case HistoryStep::Receive:
            d.number = QStringLiteral("CR%1").arg(serial, 4, 10, QChar('0'));
            lines << line(MoveKind::PurchaseReceipt, s.wh, 1);
            break;
        case HistoryStep::Sell:
            d.number = QStringLiteral("XC%1").arg(serial, 4, 10, QChar('0'));
            lines << line(MoveKind::SalesDelivery, s.wh, 1);
            break;
        case HistoryStep::SendBack:
            d.number = QStringLiteral("CT%1").arg(serial, 4, 10, QChar('0'));
            lines << line(MoveKind::PurchaseReturn, s.wh, 1);
            break;
        case HistoryStep::Return:
            d.number = QStringLiteral("ST%1").arg(serial, 4, 10, QChar('0'));
            lines << line(MoveKind::SalesReturn, s.wh, 1);
            break;
        case HistoryStep::Transfer:
            d.number = QStringLiteral("DB%1").arg(serial, 4, 10, QChar('0'));
            lines << line(MoveKind::TransferOut, s.wh, 1) << line(MoveKind::TransferIn, s.to, 1);
            break;
        default:
            break;
        }
        if (run(s, [&] { StockPosting(db, o).audit(d, lines); }))
            posted.insert(s.id, {d, lines});
    }
}

// The moving average of a pair's whole ledger (its rows dated before
// `before` where given), walked here in ledger order. A value that a return
// to a supplier or a cost adjustment (an in row of no positive quantity)
// leaves on no stock is booked at once by a row of its own: the empty stock
// is worth 0 after it. What comes back while no unit cost is known goes at
// that of the first goods after it that enter with a quantity (dated before
// `before` or not), where they bring a value of their own; else at 0 (so
// too where a cover's difference that a transfer or an assembly passed on,
// 入库 成本调整 "<covering>-<issue>", comes before them).
// Below zero, `owed` (where given) takes the rows that owe the state's
// shortfall entries, oldest first, each with what its pieces went at.
struct OwedEntry {
    double qty = 0;
    Money value;
    QString relationNo;
    int itm = 0;
    bool operator==(const OwedEntry &) const = default;
};
// A pair's ledger rows as the walk below reads them, in ledger order.
struct WalkRow {
    bool in;
    double inQty, inPrice, outQty;
    QString moveCase;
    QString day;  // the row's date, "yyyy-MM-dd"
    QString relationNo;
    int itm;
    bool twin;
    double balance, worth;  // the row's stored balance (ItemMoveStocksQuantity, ItemMoveStocksPrice)
};
using WalkRows = QList<WalkRow>;

inline WalkRows walkRowsOf(db::Database &db, const QString &wh, const QString &item)
{
    QSqlQuery q = db.exec("SELECT MoveType, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity, MoveCase, "
                          "CAST(ItemMoveDate AS TEXT), RelationNo, Itm, ItemMoveStocksQuantity, ItemMoveStocksPrice "
                          "FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i ORDER BY " +
                              proc::ledgerOrderSql(db, false),
                          {{"w", wh}, {"i", item}});
    WalkRows rows;
    while (q.next()) {
        const bool in = q.value(0).toString() == QStringLiteral("入库");
        rows.append({in, q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toString(),
                     q.value(5).toString().left(10), q.value(6).toString(), q.value(7).toInt(),
                     in && q.value(4).toString() == QStringLiteral("成本调整") && q.value(6).toString().contains('-'),
                     q.value(8).toDouble(), q.value(9).toDouble()});
    }
    return rows;
}

// A pair's walk by quantities alone up to the row by which transfer `no`
// brought goods: that row's place (-1 where none came) and the state just
// before it.
inline std::pair<qsizetype, proc::CostState> beforeTransferCame(const WalkRows &rows, const QString &no)
{
    proc::CostState s;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const WalkRow &r = rows[i];
        if (r.in && r.inQty > 0 && r.moveCase == QStringLiteral("调拨入库") &&
            r.relationNo.compare(no, Qt::CaseInsensitive) == 0)
            return {i, s};
        if (r.in)
            s.receive(r.inQty, Money(), int(i));
        else
            s.issue(r.outQty, int(i));
    }
    return {-1, s};
}

// A pair's rows from the cache, read once (a copy: the cache grows while
// the walks go on).
inline WalkRows cachedWalkRows(db::Database &db, const QString &wh, const QString &item, QHash<QString, WalkRows> &cache)
{
    const QString pair = wh + QLatin1Char('/') + item;
    if (!cache.contains(pair))
        cache.insert(pair, walkRowsOf(db, wh, item));
    return cache[pair];
}

// Whether the goods transfer `no` brought to a pair went for good: all of
// them came while the pair owed (none left on hand), and every owing row
// they covered took goods away for good, or is a transfer whose goods did
// the same where they came, and so on. Quantities alone decide it.
inline bool transferGoneForGood(db::Database &db, const QString &wh, const QString &item, const QString &no,
                                QHash<QString, WalkRows> &cache, QStringList seen = {})
{
    if (seen.contains(no, Qt::CaseInsensitive))
        return false;
    seen << no;
    const WalkRows rows = cachedWalkRows(db, wh, item, cache);
    const auto [at, s] = beforeTransferCame(rows, no);
    if (at < 0)
        return false;
    const WalkRow &r = rows[at];
    if (s.qty > -1e-9 || s.qty + r.inQty > 1e-9)
        return false;
    // Every owing row its pieces covered (oldest first) took them for good,
    // or passed them on to goods that went for good.
    double left = r.inQty;
    for (const proc::CostState::Shortfall &f : s.shortfall) {
        if (left < 1e-9)
            break;
        left -= f.qty;
        if (f.ref < 0)
            return false;
        const WalkRow &owing = rows[f.ref];
        if (owing.moveCase == QStringLiteral("调拨出库") &&
            !transferGoneForGood(db, kWarehouses[1 - kWarehouses.indexOf(wh)], item, owing.relationNo, cache, seen))
            return false;
    }
    return true;
}

// Of the goods transfer `no` brought to a pair: how many pieces covered an
// owing row (oldest first) that took them for good or passed them on to
// goods that all went for good (transferGoneForGood), and how many came.
inline std::pair<double, double> transferPiecesForGood(db::Database &db, const QString &wh, const QString &item,
                                                       const QString &no, QHash<QString, WalkRows> &cache)
{
    const WalkRows rows = cachedWalkRows(db, wh, item, cache);
    const auto [at, s] = beforeTransferCame(rows, no);
    if (at < 0)
        return {0, 0};
    const WalkRow &r = rows[at];
    double left = std::max(0.0, std::min(r.inQty, -s.qty));
    double forGood = 0;
    for (const proc::CostState::Shortfall &f : s.shortfall) {
        if (left < 1e-9)
            break;
        const double covered = std::min(left, f.qty);
        left -= covered;
        if (f.ref < 0)
            continue;
        const WalkRow &owing = rows[f.ref];
        if (owing.moveCase == QStringLiteral("调拨出库") &&
            !transferGoneForGood(db, kWarehouses[1 - kWarehouses.indexOf(wh)], item, owing.relationNo, cache, {no}))
            continue;
        forGood += covered;
    }
    return {forGood, r.inQty};
}

// `amount` times part/whole (quantities at ten places), rounded half away
// from zero, in whole ten-thousandths.
inline Money shareOf(Money amount, double part, double whole)
{
    const __int128 p = std::llround(part * 1e10), w = std::llround(whole * 1e10);
    const __int128 n = __int128(amount.units()) * p;
    __int128 q = n / w;
    const __int128 r = n % w;
    if (2 * (r < 0 ? -r : r) >= w)
        q += n < 0 ? -1 : 1;
    return Money::fromUnits(qint64(q));
}

// The walk of a pair's rows dated before `before` ("yyyy-MM-dd"), from
// rows read once (`cache`, by pair, where given) or read here.
inline std::optional<proc::CostState> wholeWalk(db::Database &db, const QString &wh, const QString &item,
                                         const QString &before = "9999-12-31", QList<OwedEntry> *owed = nullptr,
                                         QHash<QString, WalkRows> *cache = nullptr, QStringList *owedCases = nullptr)
{
    WalkRows read;
    const QString pair = wh + QLatin1Char('/') + item;
    if (cache && !cache->contains(pair))
        cache->insert(pair, walkRowsOf(db, wh, item));
    if (!cache)
        read = walkRowsOf(db, wh, item);
    const WalkRows rows = cache ? (*cache)[pair] : read;  // a copy: the cache may grow below
    QHash<QString, WalkRows> readHere;
    QHash<QString, WalkRows> &cacheOrRead = cache ? *cache : readHere;
    bool any = false;
    proc::CostState s;
    for (qsizetype i = 0; i < rows.size() && rows[i].day < before; ++i) {
        const WalkRow &r = rows[i];
        any = true;
        if (r.in) {
            // A difference passed on to goods that went for good (the
            // transfer that brought them covered what the pair owed) is
            // booked at once against the row that took them: the goods on
            // hand keep what they are worth.
            if (r.twin && s.qty > 1e-9 &&
                transferGoneForGood(db, wh, item, r.relationNo.section(QLatin1Char('-'), -1), cacheOrRead))
                continue;
            // Where only some of them went for good, their share (by
            // pieces) was booked so; the rest enters with the goods held.
            const auto [forGood, pieces] =
                r.twin && s.qty > 1e-9
                    ? transferPiecesForGood(db, wh, item, r.relationNo.section(QLatin1Char('-'), -1), cacheOrRead)
                    : std::pair{0.0, 0.0};
            if (forGood > 1e-9 && pieces - forGood > 1e-9)
                s.receive(r.inQty, Money::of(r.inPrice) - shareOf(Money::of(r.inPrice), forGood, pieces), int(i));
            else
                s.receive(r.inQty, r.inPrice, int(i));
            if (r.inQty <= 0 && std::fabs(s.qty) < 1e-9)
                s.worth = Money();
            // A difference passed on beyond what the goods on hand are
            // worth: they are worth 0 (the rest is booked at once).
            if (r.twin && s.qty > 1e-9 && s.worth < Money()) {
                s.worth = Money();
                s.unit = 0;
            }
            continue;
        }
        if (r.outQty < 0 && s.unit == 0) {
            const auto next = std::find_if(rows.begin() + i + 1, rows.end(),
                                           [](const WalkRow &n) { return (n.in && n.inQty > 0) || n.twin; });
            if (next != rows.end() && !next->twin && next->moveCase != QStringLiteral("调拨入库") &&
                next->moveCase != QStringLiteral("拆组入库") && next->inPrice != 0)
                s.unit = Money::of(next->inPrice).per(next->inQty, proc::CostState::kUnitPlaces).value_or(0.0);
        }
        s.issue(r.outQty, int(i));
    }
    if (owed) {
        owed->clear();
        for (const proc::CostState::Shortfall &f : s.shortfall)
            owed->append({f.qty, f.value, f.ref >= 0 ? rows[f.ref].relationNo : QString(), f.ref >= 0 ? rows[f.ref].itm : 0});
    }
    if (owedCases) {
        owedCases->clear();
        for (const proc::CostState::Shortfall &f : s.shortfall)
            owedCases->append(f.ref >= 0 ? rows[f.ref].moveCase : QString());
    }
    return any ? std::optional<proc::CostState>(s) : std::nullopt;
}

// The shortfall entries kept beside a state (a JSON array of [quantity,
// value, document, line], the numbers as text, each with the owing row's
// MoveCase after them or without it), read here apart from the program;
// nullopt where the text is not of that form. `cases` takes each entry's
// MoveCase, empty where it has none.
inline std::optional<QList<OwedEntry>> keptEntries(const QString &text, QStringList *cases = nullptr)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    QList<OwedEntry> out;
    QStringList kept;
    for (const QJsonValue &v : doc.array()) {
        const QJsonArray e = v.toArray();
        const std::optional<Money> value = Money::parse(e[1].toString());
        if ((e.size() != 4 && (e.size() != 5 || !e[4].isString())) || !value)
            return std::nullopt;
        out.append({e[0].toString().toDouble(), *value, e[2].toString(), e[3].toInt()});
        kept.append(e.size() == 5 ? e[4].toString() : QString());
    }
    if (cases)
        *cases = kept;
    return out;
}

inline QString entriesText(const QList<OwedEntry> &entries)
{
    QStringList out;
    for (const OwedEntry &e : entries)
        out << QStringLiteral("%1 %2 of %3/%4").arg(e.qty, 0, 'g', 17).arg(e.value.toString(4), e.relationNo).arg(e.itm);
    return "[" + out.join(", ") + "]";
}

// How many states below zero a check found kept with their entries: the
// moving average's on cost rows and at month starts, the monthly
// average's at month starts.
struct BelowZeroKept {
    int costRows = 0;
    int monthStarts = 0;
    int monthlyStarts = 0;
};

// What a pair owes under the monthly average at the first day of `month`,
// read from its ledger rows dated before it as they stand, by the rule
// alone: the pieces owed are the newest that went out (an out row of a
// positive quantity that is not a cost adjustment, an in row of a negative
// one), as many as the last row's balance is below zero, the oldest of
// them in part; each owing row but the oldest owes its row's change of the
// balance (the balance of the row before it, 0 for the first, less its
// own), the oldest the rest of the value below zero. With each owing row's
// MoveCase. nullopt where the balance is not below zero.
struct MonthlyOwed {
    double qty = 0;
    Money worth;
    QList<OwedEntry> entries;
    QStringList cases;
};
// A pair's ledger rows in ledger order, as the rule reads them.
struct OwingRow {
    QString date;
    double down;  // pieces it took away
    bool adjustment;
    QString moveCase;
    double balance;
    Money worth;
    QString relationNo;
    int itm;
};
// A pair's rows as monthlyOwedAt reads them, in ledger order, from the
// rows the walk read (one read of the pair's ledger for both): a row's
// date to the day orders it against a month's first day as its whole
// text does.
inline QList<OwingRow> owingRows(const WalkRows &walk)
{
    QList<OwingRow> rows;
    for (const WalkRow &r : walk)
        rows.append({r.day, r.in ? -r.inQty : r.outQty, !r.in && r.moveCase == QStringLiteral("成本调整"), r.moveCase,
                     r.balance, Money::of(r.worth), r.relationNo, r.itm});
    return rows;
}
inline std::optional<MonthlyOwed> monthlyOwedAt(const QList<OwingRow> &all, const QString &month)
{
    QList<OwingRow> rows;
    for (const OwingRow &r : all)
        if (r.date < month)
            rows.append(r);
    if (rows.isEmpty() || std::round(rows.last().balance * 1e10) >= 0)
        return std::nullopt;
    MonthlyOwed out;
    out.qty = rows.last().balance;
    out.worth = rows.last().worth;
    qint64 left = -qint64(std::llround(out.qty * 1e10));  // in ten-billionths of a piece
    for (qsizetype k = rows.size(); k-- > 0 && left > 0;) {
        const OwingRow &r = rows[k];
        const qint64 down = std::llround(r.down * 1e10);
        if (r.adjustment || down <= 0)
            continue;
        const qint64 take = std::min(down, left);
        left -= take;
        const Money change = (k > 0 ? rows[k - 1].worth : Money()) - r.worth;
        out.entries.prepend({double(take) / 1e10, change, r.relationNo, r.itm});
        out.cases.prepend(r.moveCase);
    }
    if (left > 0)
        return std::nullopt;  // owed by rows not known: nothing to keep
    Money rest = -out.worth;
    for (qsizetype e = 1; e < out.entries.size(); ++e)
        rest = rest - out.entries[e].value;
    out.entries.first().value = rest;
    return out;
}

// What differs from a recompute of the whole ledger (run and rolled back):
// the ledger's rows, and each cost row's moving average (the unit cost, the
// latest receipt's, and the state where it is known, below zero with the
// rows that owe it) against a walk of the pair's whole ledger, all
// exactly.
// `ledgerNow`, where given, is the ledger's rows as the database holds them
// now (ledgerOf(storedRows(db))), else read here.
inline QStringList differsFromWholeRecompute(db::Database &db, int costType, BelowZeroKept *seen = nullptr,
                                             const QStringList *ledgerNow = nullptr)
{
    QStringList out;
    const QStringList ledger = ledgerNow ? *ledgerNow : test::tablesRows(db, {"ItemMoveTable"}, 10);
    QSqlQuery c = db.exec("SELECT WarehouseNo, ItemNo, AreaUnitPrice, NearInUnitPrice, AreaStocksQuantity, "
                          "AreaStocksPrice, AreaStocksOwed FROM StockinUnitPriceTable");
    struct Row {
        QString wh, item;
        double area, near;
        QVariant qty, value, owed;
    };
    QList<Row> rows;
    while (c.next())
        rows.append({c.value(0).toString(), c.value(1).toString(), c.value(2).toDouble(), c.value(3).toDouble(),
                     c.value(4), c.value(5), c.value(6)});
    c.finish();
    // The entries kept beside a state: none at no stock or more; below
    // zero (where kept) those of the walk, each with its owing row's own
    // MoveCase where it keeps one.
    const auto wrongEntries = [&](const QString &where, const QVariant &text, const QList<OwedEntry> &walked,
                                  const QStringList &walkedCases, double qty, bool required) -> bool {
        if (qty >= 0 || (text.isNull() && !required)) {
            if (!text.isNull())
                out << QStringLiteral("%1 keeps entries %2 at %3").arg(where, text.toString()).arg(qty);
            return false;
        }
        QStringList cases;
        const std::optional<QList<OwedEntry>> kept = text.isNull() ? std::nullopt : keptEntries(text.toString(), &cases);
        bool casesHold = kept.has_value();
        for (qsizetype e = 0; casesHold && e < cases.size(); ++e)
            casesHold = cases[e].isEmpty() || cases[e] == walkedCases.value(e);
        if (kept && *kept == walked && casesHold)
            return true;
        out << QStringLiteral("%1 below zero keeps %2, the walk owes %3")
                   .arg(where, text.isNull() ? QStringLiteral("no entries") : text.toString(), entriesText(walked));
        return false;
    };
    QHash<QString, WalkRows> walkRows;  // by pair, read once
    for (const Row &r : rows) {
        const auto a = proc::GetAverPrice(db, r.wh, r.item);
        QList<OwedEntry> owed;
        QStringList owedCases;
        const auto walk = wholeWalk(db, r.wh, r.item, "9999-12-31", &owed, &walkRows, &owedCases);
        const QString pair = r.wh + "/" + r.item;
        if (r.area != (a ? a->AreaPrice : 0.0))
            out << QStringLiteral("%1 AreaUnitPrice %2, whole ledger %3")
                       .arg(pair)
                       .arg(r.area, 0, 'g', 17)
                       .arg(a ? a->AreaPrice : 0.0, 0, 'g', 17);
        if (r.near != (a ? a->NearPrice : 0.0))
            out << QStringLiteral("%1 NearInUnitPrice %2, whole ledger %3").arg(pair).arg(r.near).arg(a ? a->NearPrice : 0.0);
        if (r.qty.isNull() != r.value.isNull())
            out << pair + " state half known";
        if (r.qty.isNull())
            continue;
        const double q = walk ? walk->qty : 0.0;
        const Money v = walk ? walk->worth : Money();
        if (r.qty.toDouble() != q || Money::of(r.value.toDouble()) != v)
            out << QStringLiteral("%1 state %2 worth %3, whole ledger %4 worth %5")
                       .arg(pair)
                       .arg(r.qty.toDouble(), 0, 'g', 17)
                       .arg(Money::of(r.value.toDouble()).toString(4))
                       .arg(q, 0, 'g', 17)
                       .arg(v.toString(4));
        else if (wrongEntries(pair, r.owed, owed, owedCases, q, false) && seen)
            ++seen->costRows;
    }
    // Every moving average kept at a month start is the walk of the rows
    // dated before it, one below zero with the rows that owe it.
    QSqlQuery m = db.exec("SELECT WarehouseNo, ItemNo, CAST(Month AS TEXT), StateQuantity, StateUnitPrice, StatePrice, "
                          "StateOwed FROM MonthMovingState");
    QList<QVariantList> states;
    while (m.next())
        states.append({m.value(0), m.value(1), m.value(2), m.value(3), m.value(4), m.value(5), m.value(6)});
    m.finish();
    for (const QVariantList &r : states) {
        QList<OwedEntry> owed;
        QStringList owedCases;
        const auto walk = wholeWalk(db, r[0].toString(), r[1].toString(), r[2].toString(), &owed, &walkRows, &owedCases);
        const proc::CostState w = walk.value_or(proc::CostState());
        const QString where = QStringLiteral("%1/%2 at %3").arg(r[0].toString(), r[1].toString(), r[2].toString());
        if (r[3].toDouble() == w.qty && wrongEntries(where, r[6], owed, owedCases, w.qty, true) && seen)
            ++seen->monthStarts;
        if (r[3].toDouble() != w.qty || r[4].toDouble() != w.unit || Money::of(r[5].toDouble()) != w.worth)
            out << QStringLiteral("%1/%2 at %3 kept %4 at %5 worth %6, the rows before %7 at %8 worth %9")
                       .arg(r[0].toString(), r[1].toString(), r[2].toString())
                       .arg(r[3].toDouble(), 0, 'g', 17)
                       .arg(r[4].toDouble(), 0, 'g', 17)
                       .arg(Money::of(r[5].toDouble()).toString(4))
                       .arg(w.qty, 0, 'g', 17)
                       .arg(w.unit, 0, 'g', 17)
                       .arg(w.worth.toString(4));
    }
    // Every shortfall kept at a month start under the monthly average is
    // what the ledger's rows before it owe, with each owing row's MoveCase;
    // the moving average keeps none.
    QSqlQuery o = db.exec("SELECT WarehouseNo, ItemNo, CAST(Month AS TEXT), OwedQuantity, OwedPrice, OwedEntries, "
                          "OwedCases FROM MonthOwedState");
    QList<QVariantList> owedStates;
    while (o.next())
        owedStates.append({o.value(0), o.value(1), o.value(2), o.value(3), o.value(4), o.value(5), o.value(6)});
    o.finish();
    QHash<QString, QList<OwingRow>> pairRows;  // by pair, read once
    for (const QVariantList &r : owedStates) {
        const QString where = QStringLiteral("%1/%2 owing at %3").arg(r[0].toString(), r[1].toString(), r[2].toString());
        if (costType != 2) {
            out << where + " kept under the moving average";
            continue;
        }
        const QString pair = r[0].toString() + "/" + r[1].toString();
        if (!walkRows.contains(pair))
            walkRows.insert(pair, walkRowsOf(db, r[0].toString(), r[1].toString()));
        if (!pairRows.contains(pair))
            pairRows.insert(pair, owingRows(walkRows[pair]));
        const std::optional<MonthlyOwed> ledger = monthlyOwedAt(pairRows[pair], r[2].toString());
        const std::optional<QList<OwedEntry>> kept = keptEntries(r[5].toString());
        QStringList cases;
        for (const QJsonValue &v : QJsonDocument::fromJson(r[6].toString().toUtf8()).array())
            cases << v.toString();
        if (!ledger || r[3].toDouble() != ledger->qty || Money::of(r[4].toDouble()) != ledger->worth || !kept ||
            *kept != ledger->entries || cases != ledger->cases) {
            out << QStringLiteral("%1 keeps %2 worth %3 owed by %4 %5, the ledger %6")
                       .arg(where)
                       .arg(r[3].toDouble(), 0, 'g', 17)
                       .arg(Money::of(r[4].toDouble()).toString(4), r[5].toString(), r[6].toString(),
                            ledger ? QStringLiteral("%1 worth %2 owed by %3 %4")
                                         .arg(ledger->qty, 0, 'g', 17)
                                         .arg(ledger->worth.toString(4), entriesText(ledger->entries),
                                              ledger->cases.join(","))
                                   : QStringLiteral("owes nothing it can name"));
        } else if (seen) {
            ++seen->monthlyStarts;
        }
    }
    db.begin();
    db.exec("UPDATE ComputeTable SET ComputeDate = '2000-01-01 00:00:00'");
    proc::RunCostProcedure(db, costType);
    const QStringList wholeLedger = test::tablesRows(db, {"ItemMoveTable"}, 10);
    db.rollback();
    out += test::rowChanges(ledger, wholeLedger);
    return out;
}

// What a sequence posted from an empty ledger breaks: a posting refused
// (where `refused` is null; else one refused for its cost that stored
// nothing is noted there), or (after every step where checkOften, else at
// the end) a ledger, a cost row or a kept state that differs from the whole
// recompute. `failedAfter` is set to the step after which it was checked
// last.
inline QString historyFailure(db::Database &db, int costType, const QList<HistoryStep> &steps, bool checkOften,
                       QStringList *refused = nullptr, qsizetype *failedAfter = nullptr, BelowZeroKept *seen = nullptr)
{
    db.exec("DELETE FROM ItemMoveTable");
    db.exec("DELETE FROM StocksTable");
    db.exec("DELETE FROM StockinUnitPriceTable");
    db.exec("DELETE FROM MonthMovingState");
    db.exec("DELETE FROM MonthOwedState");
    db.exec("UPDATE ComputeTable SET ComputeDate = '9999-12-31 23:59:59'");
    PostedDocuments posted;
    try {
        // Checked after every step, the rows are read once a step: the
        // check's ledger, and what the next step is compared against if
        // refused (the check leaves the database as it found it).
        QStringList stored = checkOften && refused ? storedRows(db) : QStringList();
        for (qsizetype from = 0; from < steps.size(); from += checkOften ? 1 : steps.size()) {
            runHistorySteps(db, costType, steps.mid(from, checkOften ? 1 : steps.size()), posted, int(from), refused,
                            checkOften && refused ? &stored : nullptr);
            if (failedAfter)
                *failedAfter = checkOften ? from : steps.size() - 1;
            QStringList ledger;
            if (checkOften && refused) {
                stored = storedRows(db);
                ledger = ledgerOf(stored);
            }
            if (const QStringList d = differsFromWholeRecompute(db, costType, seen, checkOften && refused ? &ledger : nullptr);
                !d.isEmpty())
                return d.mid(0, 6).join("; ");
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A one-line document of W1/H1.
inline std::pair<StockDocument, QList<StockLine>> oneLine(const QString &no, const QDate &date, MoveKind kind, double qty,
                                                   Money amount)
{
    StockDocument d;
    d.number = no;
    d.date = date;
    d.createTime = QDateTime(date, QTime(9, 0));
    StockLine l;
    l.kind = kind;
    l.itm = 1;
    l.warehouseNo = "W1";
    l.itemNo = "H1";
    l.unit = QStringLiteral("个");
    l.quantity = qty;
    l.amount = amount;
    l.unitPrice = amount.toDouble() / qty;
    return {d, {l}};
}

// A posting dated after the whole history, one a pair, under the method.
inline void appendOne(db::Database &db, int costType, const QString &no, const QDate &date, MoveKind kind, double qty,
               Money amount)
{
    const auto [d, lines] = oneLine(no, date, kind, qty, amount);
    PostingOptions o;
    o.costType = costType;
    runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
}

// The history items and a first quarter of H1 in W1: 10 in at 10 in
// January, 4 out in February, 6 in at 15 in March (12 left worth 150).
inline void firstQuarter(db::Database &db, int costType)
{
    addHistoryItems(db);
    appendOne(db, costType, "CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
    appendOne(db, costType, "XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 4, Money());
    appendOne(db, costType, "CR2", QDate(2024, 3, 10), MoveKind::PurchaseReceipt, 6, Money::of(90));
}

// Changes ledger rows as no program does: behind the ledger's triggers too.
inline void changeBehindTheLedger(db::Database &db, const QString &sql)
{
    if (db.isPostgres()) {
        db.exec("ALTER TABLE ItemMoveTable DISABLE TRIGGER USER");
        db.exec(sql);
        db.exec("ALTER TABLE ItemMoveTable ENABLE TRIGGER USER");
        return;
    }
    QList<std::pair<QString, QString>> triggers;
    QSqlQuery q = db.exec("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'ItemMoveTable'");
    while (q.next())
        triggers.append({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    for (const auto &[name, text] : triggers)
        db.exec("DROP TRIGGER " + name);
    db.exec(sql);
    for (const auto &[name, text] : triggers)
        db.exec(text);
}

inline double areaUnitPrice(db::Database &db)
{
    return db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' AND ItemNo = 'H1'")
        .toDouble();
}


}  // namespace kelvo::postinghistorytest
Q_DECLARE_METATYPE(QList<kelvo::postinghistorytest::HistoryStep>)
Q_DECLARE_METATYPE(QList<kelvo::postinghistorytest::OwedEntry>)
