// KELVO_DB_TEST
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

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

namespace {

const QStringList kWarehouses{"W1", "W2"};
const QStringList kItems{"H1", "H2"};

void addHistoryItems(db::Database &db)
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
HistoryStep historyStep(const QString &text, int id)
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

// `months` months of history in date order, then as many documents again,
// each either dated back into the history or after everything before it.
// With `returns` goods go back to the supplier (at unit costs of their own,
// below zero too) and sales come back, before the pair's first receipt too.
// With `owing` as well, more goes out than comes in, so that the pairs stand
// below zero at their cost rows and at month starts, owed by rows of both
// kinds, and the rows that owe are forgotten now and then.
QList<HistoryStep> historySteps(quint32 seed, int months, bool returns = false, bool owing = false)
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
bool isCostRefusal(const QString &message)
{
    for (const char *what : {"尚有库存而成本金额小于零", "超出其入库成本的范围", "超出其进货成本的范围",
                             "库存为零而成本金额不为零", "月成本无法结平"})
        if (message.contains(QString::fromUtf8(what)))
            return true;
    return false;
}

// What a posting stores.
QStringList storedRows(db::Database &db)
{
    return test::tablesRows(db, {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "MonthMovingState", "MonthOwedState",
                                 "ComputeTable"});
}

// The steps, numbered (documents and entry times) from after `serial`.
// With `costRefused` a document refused for its cost (an audit or a
// cancel) that stored nothing is noted there and the run goes on (a
// refused audit posted nothing, a refused cancel leaves its document
// standing); one that stored something throws. Without it every refusal
// throws.
void runHistorySteps(db::Database &db, int costType, const QList<HistoryStep> &steps, PostedDocuments &posted,
                     int serial = 0, QStringList *costRefused = nullptr)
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
        const QStringList before = storedRows(db);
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
};
using WalkRows = QList<WalkRow>;

WalkRows walkRowsOf(db::Database &db, const QString &wh, const QString &item)
{
    QSqlQuery q = db.exec("SELECT MoveType, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity, MoveCase, "
                          "CAST(ItemMoveDate AS TEXT), RelationNo, Itm FROM ItemMoveTable WHERE "
                          "WarehouseNo = :w AND ItemNo = :i ORDER BY " +
                              proc::ledgerOrderSql(db, false),
                          {{"w", wh}, {"i", item}});
    WalkRows rows;
    while (q.next()) {
        const bool in = q.value(0).toString() == QStringLiteral("入库");
        rows.append({in, q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toString(),
                     q.value(5).toString().left(10), q.value(6).toString(), q.value(7).toInt(),
                     in && q.value(4).toString() == QStringLiteral("成本调整") && q.value(6).toString().contains('-')});
    }
    return rows;
}

// The walk of a pair's rows dated before `before` ("yyyy-MM-dd"), from
// rows read once (`cache`, by pair, where given) or read here.
std::optional<proc::CostState> wholeWalk(db::Database &db, const QString &wh, const QString &item,
                                         const QString &before = "9999-12-31", QList<OwedEntry> *owed = nullptr,
                                         QHash<QString, WalkRows> *cache = nullptr, QStringList *owedCases = nullptr)
{
    WalkRows read;
    const QString pair = wh + QLatin1Char('/') + item;
    if (cache && !cache->contains(pair))
        cache->insert(pair, walkRowsOf(db, wh, item));
    if (!cache)
        read = walkRowsOf(db, wh, item);
    const WalkRows &rows = cache ? (*cache)[pair] : read;
    bool any = false;
    proc::CostState s;
    for (qsizetype i = 0; i < rows.size() && rows[i].day < before; ++i) {
        const WalkRow &r = rows[i];
        any = true;
        if (r.in) {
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
std::optional<QList<OwedEntry>> keptEntries(const QString &text, QStringList *cases = nullptr)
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

QString entriesText(const QList<OwedEntry> &entries)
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
QList<OwingRow> owingRows(db::Database &db, const QString &wh, const QString &item)
{
    QSqlQuery q = db.exec("SELECT MoveType, MoveCase, ItemMoveInQuantity, ItemMoveOutQuantity, ItemMoveStocksQuantity, "
                          "ItemMoveStocksPrice, RelationNo, Itm, CAST(ItemMoveDate AS TEXT) FROM ItemMoveTable WHERE "
                          "WarehouseNo = :w AND ItemNo = :i ORDER BY " +
                              proc::ledgerOrderSql(db, false),
                          {{"w", wh}, {"i", item}});
    QList<OwingRow> rows;
    while (q.next()) {
        const bool in = q.value(0).toString() == QStringLiteral("入库");
        rows.append({q.value(8).toString(), in ? -q.value(2).toDouble() : q.value(3).toDouble(),
                     !in && q.value(1).toString() == QStringLiteral("成本调整"), q.value(1).toString(),
                     q.value(4).toDouble(), Money::of(q.value(5).toDouble()), q.value(6).toString(), q.value(7).toInt()});
    }
    q.finish();
    return rows;
}
std::optional<MonthlyOwed> monthlyOwedAt(const QList<OwingRow> &all, const QString &month)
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
QStringList differsFromWholeRecompute(db::Database &db, int costType, BelowZeroKept *seen = nullptr)
{
    QStringList out;
    const QStringList ledger = test::tablesRows(db, {"ItemMoveTable"}, 10);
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
        if (!pairRows.contains(pair))
            pairRows.insert(pair, owingRows(db, r[0].toString(), r[1].toString()));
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
QString historyFailure(db::Database &db, int costType, const QList<HistoryStep> &steps, bool checkOften,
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
        for (qsizetype from = 0; from < steps.size(); from += checkOften ? 1 : steps.size()) {
            runHistorySteps(db, costType, steps.mid(from, checkOften ? 1 : steps.size()), posted, int(from), refused);
            if (failedAfter)
                *failedAfter = checkOften ? from : steps.size() - 1;
            if (const QStringList d = differsFromWholeRecompute(db, costType, seen); !d.isEmpty())
                return d.mid(0, 6).join("; ");
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A one-line document of W1/H1.
std::pair<StockDocument, QList<StockLine>> oneLine(const QString &no, const QDate &date, MoveKind kind, double qty,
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
void appendOne(db::Database &db, int costType, const QString &no, const QDate &date, MoveKind kind, double qty,
               Money amount)
{
    const auto [d, lines] = oneLine(no, date, kind, qty, amount);
    PostingOptions o;
    o.costType = costType;
    runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
}

// The history items and a first quarter of H1 in W1: 10 in at 10 in
// January, 4 out in February, 6 in at 15 in March (12 left worth 150).
void firstQuarter(db::Database &db, int costType)
{
    addHistoryItems(db);
    appendOne(db, costType, "CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
    appendOne(db, costType, "XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 4, Money());
    appendOne(db, costType, "CR2", QDate(2024, 3, 10), MoveKind::PurchaseReceipt, 6, Money::of(90));
}

// Changes ledger rows as no program does: behind the ledger's triggers too.
void changeBehindTheLedger(db::Database &db, const QString &sql)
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

double areaUnitPrice(db::Database &db)
{
    return db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' AND ItemNo = 'H1'")
        .toDouble();
}

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(QList<KELVO_TEST_SCOPE::HistoryStep>)
Q_DECLARE_METATYPE(QList<KELVO_TEST_SCOPE::OwedEntry>)
namespace { namespace KELVO_TEST_SCOPE {

class TestPostingHistory : public QObject {
    Q_OBJECT

private slots:
    // Generated sequences: months of history in date order, then documents
    // current and back-dated in turn (transfers between the two warehouses,
    // cancels of earlier documents, stock below zero, the cost rows' states
    // and the moving averages kept at month starts forgotten now and then);
    // after every step the ledger and the cost rows are what a recompute of
    // the whole ledger gives, and every moving average kept at a month start
    // is the walk of the rows before it.
    // KELVO_HISTORY_SEQUENCES sets how many a method (5 by default, 3 below
    // zero),
    // KELVO_HISTORY_MONTHS the months of history (13).
    // With returns: goods sent back to the supplier and sales returns too,
    // below zero as well, so that the rows that owe a shortfall went at
    // unit costs of their own (each owing row's value read back from the
    // ledger must be what the whole walk gives it). A document refused for
    // its cost (goods sent back that would leave stock on hand worth less
    // than zero, or any other cost the program refuses to record) passes
    // only where it stored nothing; the comparison goes on after it.
    // Below zero: more goes out than comes in, so that postings go on from
    // states below zero kept at the cost rows and at month starts with the
    // rows that owe them (each entry checked against the walk's), and from
    // states whose owing rows were forgotten (read from the ledger then).
    void generatedHistoryEqualsWholeRecompute_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("returns");
        QTest::addColumn<bool>("owing");
        QTest::addColumn<quint32>("firstSeed");
        QTest::newRow("moving average") << 1 << false << false << 7700u;
        QTest::newRow("monthly average") << 2 << false << false << 7700u;
        QTest::newRow("moving average, with returns") << 1 << true << false << 7800u;
        QTest::newRow("monthly average, with returns") << 2 << true << false << 7800u;
        QTest::newRow("moving average, below zero") << 1 << true << true << 7900u;
        QTest::newRow("monthly average, below zero") << 2 << true << true << 7900u;
    }
    void generatedHistoryEqualsWholeRecompute()
    {
        QFETCH(int, costType);
        QFETCH(bool, returns);
        QFETCH(bool, owing);
        QFETCH(quint32, firstSeed);
        const int count = qEnvironmentVariableIntValue("KELVO_HISTORY_SEQUENCES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_HISTORY_SEQUENCES")
                              : owing ? 3 : 5;
        const int months = qEnvironmentVariableIntValue("KELVO_HISTORY_MONTHS") > 0
                               ? qEnvironmentVariableIntValue("KELVO_HISTORY_MONTHS")
                               : 13;
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        QStringList costRefused;  // of the sequences as generated
        qsizetype failedAfter = 0;  // the step after which the last failure was found
        QStringList ignored;
        BelowZeroKept seen;
        const auto failure = [&](const QList<HistoryStep> &steps, bool checkOften, QStringList *refused,
                                 BelowZeroKept *kept = nullptr) {
            return historyFailure(db, costType, steps, checkOften, refused ? refused : &ignored, &failedAfter, kept);
        };
        int documents = 0;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = firstSeed + quint32(i);
            QList<HistoryStep> steps = historySteps(seed, months, returns, owing);
            documents += int(steps.size());
            QString why = failure(steps, true, &costRefused, &seen);
            if (why.isEmpty())
                continue;
            // The smallest sequence that still fails (checked at its end):
            // drop steps while it does. A failure found between steps: the
            // steps up to it, checked after each while they are dropped.
            const qsizetype at = failedAfter;
            if (failure(steps, false, nullptr).isEmpty()) {
                steps = steps.mid(0, at + 1);
                test::dropWhileFailing(steps, why, [&](const QList<HistoryStep> &fewer) { return failure(fewer, true, nullptr); });
                why += " (found between steps)";
            } else {
                test::dropWhileFailing(steps, why, [&](const QList<HistoryStep> &fewer) { return failure(fewer, false, nullptr); });
            }
            QFAIL(qPrintable(QStringLiteral("cost type %1, seed %2: %3 after %4")
                                 .arg(costType)
                                 .arg(seed)
                                 .arg(why, test::stepsText(steps))));
        }
        qInfo() << count << "sequences of" << documents << "steps," << costRefused.size() << "refused for their cost:"
                << costRefused.mid(0, 3) << "; states below zero kept with their owing rows:" << seen.costRows
                << "cost rows," << seen.monthStarts << "month starts;" << seen.monthlyStarts
                << "monthly average's month starts";
        // The frame reaches what it is for: states below zero kept with the
        // rows that owe them, which the postings after go on from.
        if (owing) {
            QVERIFY(seen.costRows > 0);
            if (costType == 2) {
                QVERIFY(seen.monthStarts > 0);
                QVERIFY(seen.monthlyStarts > 0);
            }
        }
        // The sequences are posted, not refused: a refusal for the cost is
        // the exception.
        QVERIFY2(costRefused.size() * 10 < documents, qPrintable(costRefused.join("; ")));
    }

    // Sequences the generator once found, kept as fixed cases: every
    // posting accepted, checked after each step, the ledger, the cost rows
    // and the kept states what the whole recompute gives (goods that come
    // back while a pair knows no unit cost go at the unit cost it comes to
    // know first).
    //  - moving average: goods taken below zero by a transfer whose last
    //    pieces go beyond the stock, back-dated receipts and issues before
    //    it;
    //  - monthly average: a month that starts below zero and takes back
    //    just what it owes by a sales return, with no receipt: the return
    //    covers the owed pieces (as goods coming in do) and the empty
    //    stock is worth 0.
    void knownSequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("moving average, a transfer beyond the stock")
            << 1
            << QStringList{"2024-01-09 W1/H2 +2 for 32.92", "2024-01-09 W1/H2 +3 for 77.80", "2024-01-25 W1/H2 -3",
                           "2024-04-01 W1/H2 +2 for 29.06", "2024-04-25 W1/H2 +10 for 284.44",
                           "2024-05-13 W1/H2 +2 for 17.42", "2024-06-06 W1/H2 +12 for 99.59", "2024-12-24 W1/H2 -9",
                           "2024-12-31 W1/H2 -4", "2025-01-22 W1->W2 H2 10", "2025-01-25 W1/H2 -6",
                           "2024-01-24 W1/H2 +8 for 51.67", "2024-10-03 W1/H2 -5", "2025-01-31 W1->W2 H2 12"};
        // Sales come back to W2 before anything entered it, the first goods
        // after them a transfer's: they come back at 0, goods that entered
        // at 0, and the issue after the transfer is within what entered.
        const QStringList backBeforeTransfer{"2024-01-10 W1/H1 +8 for 190.96", "2024-05-01 W1->W2 H1 8",
                                             "2024-12-17 W2/H1 -3", "2024-04-14 W2/H1 returned +8"};
        QTest::newRow("moving average, sales come back before a transfer") << 1 << backBeforeTransfer;
        QTest::newRow("monthly average, sales come back before a transfer") << 2 << backBeforeTransfer;
        // Sales come back to W1 after a transfer in at 0 (W2 knew nothing),
        // before W1's first receipt: they come back at its unit cost, and
        // the receipt posted after them reprices them.
        QTest::newRow("monthly average, sales come back after a transfer at 0")
            << 2
            << QStringList{"2024-01-09 W2/H1 -8", "2024-01-25 W2->W1 H2 3", "2024-03-31 W1/H2 returned +11",
                           "2024-04-14 W1/H2 +10 for 145.14"};
        // Sales come back to W2 in January before anything entered it and
        // leave by a transfer: they and the transfer go at the unit cost of
        // June's receipt, W1's average takes it.
        QTest::newRow("monthly average, sales come back and pass on by a transfer")
            << 2 << QStringList{"2024-01-04 W2/H1 returned +5", "2024-01-22 W2->W1 H1 8", "2024-06-07 W2/H1 +9 for 47.59"};
        QTest::newRow("monthly average, a sales return covers what was owed")
            << 2
            << QStringList{"2024-01-18 W2/H2 -12", "2024-02-02 W2/H2 +6 for 71.67", "2024-04-14 W2/H2 +6 for 120.29",
                           "2024-06-15 W2/H2 returned +3", "2024-02-24 W2->W1 H2 3"};
        // Sales come back in February, seven months before the pair's first
        // receipt: they go at its unit cost, and so does every moving
        // average kept at the month starts between (the cancel of a
        // document never posted changes nothing).
        const QStringList backLongBefore{"#3 2024-02-05 W2/H2 returned +1", "cancel #0",
                                         "#16 2024-09-13 W2/H2 +2 for 14.40"};
        QTest::newRow("moving average, sales come back months before the first receipt") << 1 << backLongBefore;
        // W2 (empty) sends 4 to W1 at 0, W1 takes 2 back from a customer
        // (no unit cost known), W2's receipt in March covers the transfer's
        // pieces: the difference goes on to W1, before W1's first receipt,
        // so the return comes back at 0 (another pair's value came first),
        // appended postings and the whole recompute alike.
        const QStringList passedOnAfterReturn{"2024-01-16 W2->W1 H1 4", "2024-01-25 W1/H1 returned +2", "2024-03-21 W2/H1 +8 for 205.32",
                                              "2024-11-02 W1/H1 +8 for 100.03"};
        QTest::newRow("moving average, a cover's difference passed on after a return") << 1 << passedOnAfterReturn;
        // The same with the receipt at W1 first and the cover back-dated
        // before it, and a transfer on from W1 to W2 and back.
        const QStringList passedOnBackDated{"2024-01-16 W2->W1 H1 4", "2024-01-25 W1/H1 returned +2", "2024-11-02 W1/H1 +8 for 100.03",
                                            "2024-12-02 W1->W2 H1 9", "2024-03-21 W2/H1 +8 for 205.32", "2024-12-09 W2/H1 -3"};
        QTest::newRow("moving average, a cover's difference passed on, back-dated") << 1 << passedOnBackDated;
        // The covering receipt cancelled, or the transfer: the pair of
        // rows goes at both ends.
        const QStringList passedOnCoverCancelled{"#1 2024-01-16 W2->W1 H1 4", "#2 2024-03-21 W2/H1 +8 for 205.32", "#3 2024-04-02 W1/H1 -3",
                                                 "cancel #2"};
        QTest::newRow("moving average, a cover's difference passed on, the cover cancelled") << 1 << passedOnCoverCancelled;
        const QStringList passedOnTransferCancelled{"#1 2024-01-16 W2->W1 H1 4", "#2 2024-03-21 W2/H1 +8 for 205.32", "#3 2024-04-02 W1/H1 -3",
                                                    "cancel #1"};
        QTest::newRow("moving average, a cover's difference passed on, the transfer cancelled") << 1 << passedOnTransferCancelled;
        // Round a circle: W1 (empty) sends 1 to W2, W2 sends 10 back (its 1
        // and what came back to it, 6 beyond its stock), which covers W1's
        // piece: the difference goes to W2 and, when W2's receipts cover
        // its 6, theirs to W1 (found by a generated sequence).
        const QStringList passedOnRoundACircle{"2024-01-05 W1->W2 H2 1", "2024-01-10 W2/H2 returned +3", "2024-02-08 W2->W1 H2 10",
                                               "2024-02-12 W2/H2 +5 for 59.77", "2024-02-19 W2/H2 +6 for 73.39"};
        QTest::newRow("moving average, differences passed on round a circle") << 1 << passedOnRoundACircle;
        QTest::newRow("monthly average, sales come back months before the first receipt") << 2 << backLongBefore;
        // Under the monthly average the same differences follow the goods:
        // the twin enters the receiving warehouse's month as a value of its
        // own; round the circle it comes when W2's goods went on to W1 (W2
        // stands below zero), so it is booked at once against W2's last
        // issue.
        QTest::newRow("monthly average, a cover's difference passed on after a return") << 2 << passedOnAfterReturn;
        QTest::newRow("monthly average, a cover's difference passed on, back-dated") << 2 << passedOnBackDated;
        QTest::newRow("monthly average, a cover's difference passed on, the cover cancelled") << 2 << passedOnCoverCancelled;
        QTest::newRow("monthly average, a cover's difference passed on, the transfer cancelled")
            << 2 << passedOnTransferCancelled;
        QTest::newRow("monthly average, differences passed on round a circle") << 2 << passedOnRoundACircle;
    }
    void knownSequences()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, steps);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        QList<HistoryStep> parsed;
        for (const QString &text : steps)
            parsed << historyStep(text, 100 + int(parsed.size()));
        QCOMPARE(historyFailure(db, costType, parsed, true), QString());
    }

    // A posting that appends reads nothing of the months before the one it
    // prices: an amount of January changed behind the program's back does
    // not reach the cost row of a posting in April (the moving average goes
    // on from the ledger's last row, the monthly average's cost row from
    // its stored state), where a walk of the whole ledger would see it.
    void appendingReadsNoEarlierMonth_data()
    {
        test::costMethodRows();
    }
    void appendingReadsNoEarlierMonth()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        firstQuarter(db, costType);
        // 6 left at 10 (60) and 6 at 15 (90): 12.50.
        QCOMPARE(proc::GetAverPrice(db, "W1", "H1")->AreaPrice, 12.5);
        db.exec("UPDATE ItemMoveTable SET ItemMoveInPrice = 400 WHERE RelationNo = 'CR1'");
        appendOne(db, costType, "CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 4, Money::of(70));
        // (150 + 70) / 16 = 13.75; the whole ledger now says (240 + 90 + 70) / 16.
        QCOMPARE(db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' AND ItemNo = 'H1'")
                     .toDouble(),
                 13.75);
        QCOMPARE(proc::GetAverPrice(db, "W1", "H1")->AreaPrice, 25.0);
    }

    // Fixed histories under the monthly average, checked as the generated
    // ones are: a receipt dated back before a transfer changes what the
    // transfer brings to the receiving warehouse, whose moving averages
    // kept at the later month starts no longer hold. Where the receiving
    // warehouse sent what it had left back to the supplier at a refund
    // other than its value, the value left on no stock is booked at once:
    // the moving average kept after it is worth nothing at no stock.
    void fixedHistoriesEqualWholeRecompute_data()
    {
        QTest::addColumn<QList<HistoryStep>>("steps");
        const auto step = [](HistoryStep::Kind kind, int day, const QString &wh, int qty, int amount = 0) {
            HistoryStep s;
            s.kind = kind;
            s.day = day;
            s.wh = wh;
            s.to = wh == "W1" ? "W2" : "W1";
            s.item = "H1";
            s.qty = qty;
            s.amount = Money::of(amount);
            return s;
        };
        QList<HistoryStep> steps{step(HistoryStep::Receive, 5, "W1", 10, 100), step(HistoryStep::Transfer, 40, "W1", 5),
                                 step(HistoryStep::Sell, 70, "W2", 1), step(HistoryStep::Sell, 100, "W2", 1),
                                 step(HistoryStep::Receive, 130, "W2", 2, 50), step(HistoryStep::Receive, 8, "W1", 10, 300)};
        for (int i = 0; i < steps.size(); ++i)
            steps[i].id = i;
        QTest::newRow("receipt before a transfer") << steps;
        HistoryStep cancel;
        cancel.kind = HistoryStep::Cancel;
        cancel.id = int(steps.size());
        cancel.target = 0;
        QTest::newRow("cancel before a transfer") << (QList<HistoryStep>(steps.mid(0, 5)) << cancel);
        QList<HistoryStep> sentBack{step(HistoryStep::Receive, 5, "W1", 10, 100), step(HistoryStep::Transfer, 40, "W1", 5),
                                    step(HistoryStep::Sell, 45, "W2", 3), step(HistoryStep::SendBack, 50, "W2", 2, 30),
                                    step(HistoryStep::Sell, 70, "W2", 1), step(HistoryStep::Receive, 130, "W2", 2, 50),
                                    step(HistoryStep::Receive, 8, "W1", 10, 300)};
        for (int i = 0; i < sentBack.size(); ++i)
            sentBack[i].id = i;
        QTest::newRow("receipt before a transfer, the rest sent back") << sentBack;
    }
    void fixedHistoriesEqualWholeRecompute()
    {
        QFETCH(QList<HistoryStep>, steps);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        PostedDocuments posted;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            runHistorySteps(db, 2, steps.mid(i, 1), posted, int(i));
            const QStringList d = differsFromWholeRecompute(db, 2);
            QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("after step %1: ").arg(i) + d.join("; ")));
        }
        QVERIFY(db.scalar("SELECT COUNT(*) FROM MonthMovingState WHERE WarehouseNo = 'W2'").toInt() > 0);
    }

    // One door: whatever writes the ledger, a row written, removed or
    // changed in what the moving average reads removes the states of its
    // pair after its date, and nothing else does. Generated changes of
    // every kind, made by statements of their own (as a writer the cost
    // code does not know would make them), each over a ledger whose states
    // are all kept; after each, every state left is the walk of the rows
    // before its month, and a change the walk does not read (a balance, a
    // note, an adjustment row of no quantity) leaves every state there.
    // The monthly average's shortfalls kept at month starts go with the
    // states, change for change.
    // KELVO_HISTORY_CHANGES sets how many (60 by default).
    void everyLedgerChangeRemovesTheStatesAfterIt()
    {
        const int count = qEnvironmentVariableIntValue("KELVO_HISTORY_CHANGES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_HISTORY_CHANGES")
                              : 60;
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        for (int m = 0; m < 8; ++m) {
            const QDate day(2024, 1 + m, 10);
            appendOne(db, 2, QStringLiteral("CR%1").arg(m), day, MoveKind::PurchaseReceipt, 10, Money::of(100 + 7 * m));
            appendOne(db, 2, QStringLiteral("XC%1").arg(m), day.addDays(5), MoveKind::SalesDelivery, 6, Money());
        }
        const QStringList months{"2024-02-01", "2024-03-01", "2024-04-01", "2024-05-01",
                                 "2024-06-01", "2024-07-01", "2024-08-01", "2024-09-01"};
        // Every state of the pair, as a walk of its rows gives it.
        const auto keepAll = [&] {
            db.exec("DELETE FROM MonthMovingState");
            for (const QString &wh : {QStringLiteral("W1"), QStringLiteral("W2")})
                for (const QString &month : months) {
                    const proc::CostState w = wholeWalk(db, wh, "H1", month).value_or(proc::CostState());
                    if (w.qty >= 0)
                        proc::keepMonthStates(db, {{wh, "H1"}}, {month}, {w});
                }
            return db.scalar("SELECT COUNT(*) FROM MonthMovingState").toInt();
        };
        const auto wrongStates = [&] {
            QStringList out;
            QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, CAST(Month AS TEXT), StateQuantity, StatePrice "
                                  "FROM MonthMovingState");
            QList<QVariantList> rows;
            while (q.next())
                rows.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
            q.finish();
            for (const QVariantList &r : rows) {
                const proc::CostState w =
                    wholeWalk(db, r[0].toString(), r[1].toString(), r[2].toString()).value_or(proc::CostState());
                if (r[3].toDouble() != w.qty || Money::of(r[4].toDouble()) != w.worth)
                    out << r[0].toString() + "/" + r[2].toString();
            }
            return out;
        };
        const QStringList walkColumns{"ItemMoveDate", "ItemMoveInQuantity", "ItemMoveInPrice", "ItemMoveOutQuantity",
                                      "MoveType",     "WarehouseNo",        "ItemMoveWorkDate", "ItemMovePostNo"};
        const QStringList otherColumns{"ItemMoveStocksPrice", "ItemMoveOutPrice", "MoveNote"};
        for (int i = 0; i < count; ++i) {
            const quint32 seed = 9100u + quint32(i);
            std::mt19937 rng(seed);
            const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            db.begin();
            const int kept = keepAll();
            // The monthly average's shortfalls kept beside them go with
            // them (the same triggers): one at each month a state is kept.
            db.exec("DELETE FROM MonthOwedState");
            db.exec("INSERT INTO MonthOwedState (WarehouseNo, ItemNo, Month, OwedQuantity, OwedPrice) SELECT "
                    "WarehouseNo, ItemNo, Month, -1, -1 FROM MonthMovingState");
            const auto keys = [&db](const char *table) {
                QStringList out;
                QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, CAST(Month AS TEXT) FROM %1")
                                          .arg(QLatin1String(table)));
                while (q.next())
                    out << q.value(0).toString() + "/" + q.value(1).toString() + "/" + q.value(2).toString();
                q.finish();
                out.sort();
                return out;
            };
            const QString date = QDate(2024, 1, 1).addDays(pick(0, 250)).toString("yyyy-MM-dd");
            const QString wh = pick(0, 1) ? "W1" : "W2";
            // A row of the ledger, by its place among all.
            QSqlQuery any = db.exec("SELECT RelationNo, MoveType FROM ItemMoveTable ORDER BY " +
                                    proc::ledgerOrderSql(db, false));
            QList<std::pair<QString, QString>> all;
            while (any.next())
                all.append({any.value(0).toString(), any.value(1).toString()});
            any.finish();
            const auto [relation, type] = all[pick(0, int(all.size()) - 1)];
            const db::Params row{{"r", relation}, {"t", type}};
            QString change;
            bool moves = true;
            switch (pick(0, 5)) {
            case 0:
                change = QStringLiteral("a receipt of %1 on %2").arg(wh, date);
                db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                        "MoveCase, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, "
                        "'NEW', 1, :w, 'H1', '入库', '其他入库', 3, 45, :t, 0)",
                        {{"d", date}, {"w", wh}, {"t", date + " 10:00:00"}});
                break;
            case 1:
                change = QStringLiteral("an issue of %1 on %2").arg(wh, date);
                db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                        "MoveCase, ItemMoveOutQuantity, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, 'NEW', 1, :w, "
                        "'H1', '出库', '其他出库', 2, :t, 0)",
                        {{"d", date}, {"w", wh}, {"t", date + " 10:00:00"}});
                break;
            case 2:
                change = QStringLiteral("%1 removed").arg(relation);
                db.exec("DELETE FROM ItemMoveTable WHERE RelationNo = :r AND MoveType = :t", row);
                break;
            case 3: {
                const QString column = walkColumns[pick(0, int(walkColumns.size()) - 1)];
                change = QStringLiteral("%1 of %2 changed").arg(column, relation);
                const QHash<QString, QString> to{{"ItemMoveDate", date},
                                                 {"ItemMoveInQuantity", "ItemMoveInQuantity + 1"},
                                                 {"ItemMoveInPrice", "ItemMoveInPrice + 13"},
                                                 {"ItemMoveOutQuantity", "ItemMoveOutQuantity + 1"},
                                                 {"MoveType", "CASE WHEN MoveType = '入库' THEN '出库' ELSE '入库' END"},
                                                 {"WarehouseNo", "CASE WHEN WarehouseNo = 'W1' THEN 'W2' ELSE 'W1' END"},
                                                 {"ItemMoveWorkDate", "'2023-12-31 23:00:00'"},
                                                 {"ItemMovePostNo", "ItemMovePostNo + 1000"}};
                const QString value = to.value(column);
                if (column == "ItemMoveDate")
                    db.exec("UPDATE ItemMoveTable SET ItemMoveDate = :d WHERE RelationNo = :r AND MoveType = :t",
                            {{"d", date}, {"r", relation}, {"t", type}});
                else
                    db.exec("UPDATE ItemMoveTable SET " + column + " = " + value +
                                " WHERE RelationNo = :r AND MoveType = :t",
                            row);
                break;
            }
            case 4: {
                const QString column = otherColumns[pick(0, int(otherColumns.size()) - 1)];
                change = QStringLiteral("%1 of %2 changed").arg(column, relation);
                db.exec("UPDATE ItemMoveTable SET " + column + " = " +
                            (column == "MoveNote" ? QStringLiteral("'x'") : column + " + 1") +
                            " WHERE RelationNo = :r AND MoveType = :t",
                        row);
                moves = false;
                break;
            }
            default:
                change = QStringLiteral("an adjustment row of %1 on %2").arg(wh, date);
                db.exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                        "MoveCase, ItemMoveOutPrice, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, 'CR1-XC1', 1, :w, "
                        "'H1', '出库', '成本调整', 5, :t, 0)",
                        {{"d", date}, {"w", wh}, {"t", date + " 10:00:00"}});
                moves = false;
                break;
            }
            const QStringList wrong = wrongStates();
            const int left = db.scalar("SELECT COUNT(*) FROM MonthMovingState").toInt();
            const QStringList movingLeft = keys("MonthMovingState"), owedLeft = keys("MonthOwedState");
            db.rollback();
            QVERIFY2(owedLeft == movingLeft, qPrintable(QStringLiteral("seed %1, %2: shortfalls kept at %3, states at %4")
                                                            .arg(seed)
                                                            .arg(change, owedLeft.join(", "), movingLeft.join(", "))));
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("seed %1, %2: states that no longer hold: %3")
                                                     .arg(seed)
                                                     .arg(change, wrong.join(", "))));
            if (!moves)
                QVERIFY2(left == kept, qPrintable(QStringLiteral("seed %1, %2: %3 of %4 states removed")
                                                      .arg(seed)
                                                      .arg(change)
                                                      .arg(kept - left)
                                                      .arg(kept)));
        }
    }

    // A restore brings back the moving averages kept at month starts as the
    // backup held them, or none: whichever, every state there holds for the
    // restored ledger, and a posting dated back after it costs what a walk
    // of the whole ledger gives. The states below zero (W2/H1, 3 owed by a
    // delivery and 1 by goods sent back) come back with the rows that owe
    // them, on the cost row and at the month starts; so do the monthly
    // average's shortfalls kept at month starts, or none.
    void restoreLeavesStatesThatHold()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        addHistoryItems(db);
        const auto post = [&](const QString &no, const QDate &date, MoveKind kind, double qty, Money amount,
                              const QString &wh = "W1") {
            const test::SeedWrites seedWrites(db);
            auto [d, lines] = oneLine(no, date, kind, qty, amount);
            lines[0].warehouseNo = wh;
            PostingOptions o;
            o.costType = 2;
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
        };
        post("CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
        post("XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 4, Money());
        post("CR2", QDate(2024, 3, 10), MoveKind::PurchaseReceipt, 6, Money::of(90));
        post("CR5", QDate(2024, 1, 12), MoveKind::PurchaseReceipt, 2, Money::of(20), "W2");
        post("XC5", QDate(2024, 2, 12), MoveKind::SalesDelivery, 5, Money(), "W2");
        post("CT5", QDate(2024, 3, 12), MoveKind::PurchaseReturn, 1, Money::of(13), "W2");
        post("CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 4, Money::of(70));
        post("XC6", QDate(2024, 4, 12), MoveKind::SalesDelivery, 1, Money(), "W2");
        const int kept = db.scalar("SELECT COUNT(*) FROM MonthMovingState").toInt();
        QVERIFY(kept >= 3);
        const QString owedAtApril = R"([["3","30.0000","XC5",1,"销售出库"],["1","13.0000","CT5",1,"采购退货"]])";
        const QString owedNow =
            R"([["3","30.0000","XC5",1,"销售出库"],["1","13.0000","CT5",1,"采购退货"],["1","10.0000","XC6",1,"销售出库"]])";
        const auto owed = [&db] {
            return std::pair{db.scalar("SELECT StateOwed FROM MonthMovingState WHERE WarehouseNo = 'W2' AND Month = "
                                       "'2024-04-01'")
                                 .toString(),
                             db.scalar("SELECT AreaStocksOwed FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2'")
                                 .toString()};
        };
        QCOMPARE(owed(), std::pair(owedAtApril, owedNow));
        // Under the monthly average W2 starts March, April and May below
        // zero: what it owes there is kept too.
        const QStringList monthlyOwed = test::tablesRows(db, {"MonthOwedState"});
        QCOMPARE(db.scalar("SELECT OwedEntries FROM MonthOwedState WHERE WarehouseNo = 'W2' AND Month = '2024-05-01'")
                     .toString(),
                 QString(R"([["3","30.0000","XC5",1],["1","13.0000","CT5",1],["1","10.0000","XC6",1]])"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM MonthOwedState WHERE WarehouseNo = 'W2'").toInt(), 3);
        QTemporaryDir dir;
        const QString file = db::backup::backupFileName(dir.path());
        db::backup::backupDatabase(db, file);
        // Later work moves the states: a receipt dated back into January.
        post("CR4", QDate(2024, 1, 20), MoveKind::PurchaseReceipt, 5, Money::of(200));
        post("CR6", QDate(2024, 1, 20), MoveKind::PurchaseReceipt, 5, Money::of(200), "W2");
        QCOMPARE(owed(), std::pair(QString(), QString()));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM MonthOwedState").toInt(), 0);
        db::backup::restoreDatabase(db, file);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'CR4'").toInt() == 0);
        if (db.scalar("SELECT COUNT(*) FROM MonthMovingState WHERE WarehouseNo = 'W2'").toInt() > 0)
            QCOMPARE(owed(), std::pair(owedAtApril, owedNow));
        else
            QCOMPARE(owed().second, owedNow);
        if (db.scalar("SELECT COUNT(*) FROM MonthOwedState").toInt() > 0)
            QCOMPARE(test::tablesRows(db, {"MonthOwedState"}), monthlyOwed);
        {
            const test::SeedWrites seedWrites(db);
            QCOMPARE(differsFromWholeRecompute(db, 2), QStringList());
        }
        post("XC2", QDate(2024, 3, 20), MoveKind::SalesDelivery, 2, Money());
        const test::SeedWrites seedWrites(db);
        QCOMPARE(differsFromWholeRecompute(db, 2), QStringList());
        QCOMPARE(areaUnitPrice(db), Money::of(195).per(14, proc::CostState::kUnitPlaces).value());
    }

    // A posting dated back into March, and its cancel, read nothing of the
    // months before March: an amount of January changed behind the
    // program's back does not reach the cost row (walked on from the moving
    // average kept at the start of March), where a walk of the whole
    // ledger would see it.
    void backDatedReadsNoEarlierMonth_data()
    {
        test::costMethodRows();
    }
    void backDatedReadsNoEarlierMonth()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        firstQuarter(db, costType);
        appendOne(db, costType, "CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 4, Money::of(70));
        QCOMPARE(areaUnitPrice(db), 13.75);  // (60 + 90 + 70) / 16
        changeBehindTheLedger(db, "UPDATE ItemMoveTable SET ItemMoveInPrice = 400 WHERE RelationNo = 'CR1'");
        PostingOptions o;
        o.costType = costType;
        // 2 of the 12 at 12.50 in March: (125 + 70) / 14; the whole ledger
        // now says (330 - 55 + 70) / 14 with January at 400.
        const auto [d, lines] = oneLine("XC2", QDate(2024, 3, 20), MoveKind::SalesDelivery, 2, Money());
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
        QCOMPARE(areaUnitPrice(db), Money::of(195).per(14, proc::CostState::kUnitPlaces).value());
        QVERIFY(proc::GetAverPrice(db, "W1", "H1")->AreaPrice != areaUnitPrice(db));
        runDocumentTransaction(db, [&] { StockPosting(db, o).cancelAudit(d, lines); });
        QCOMPARE(areaUnitPrice(db), 13.75);
        QCOMPARE(proc::GetAverPrice(db, "W1", "H1")->AreaPrice, 25.0);
    }

    // A pair below zero at its state reads no earlier history either: W1/H1
    // takes 10 in at 10 in January, delivers 14 in February (4 owed at 10)
    // and sends 2 back for 30 in March (2 owed at 15): -6 worth -70, the
    // cost row keeping both owing rows with what their pieces went at.
    // Changed behind the program's back after that: January's amount (the
    // monthly average's cost row would see it by a walk of the whole
    // ledger) and the balance after the delivery (the moving average would
    // see it by reading the owing rows back: the delivery's pieces then
    // 50). One piece in at 12 in April covers one of the delivery's pieces
    // from the kept entries: +2 against it, -5 left owed worth -60. Under
    // the monthly average a receipt dated back to April 5 (one piece at 15,
    // +5) goes on from the state kept at April's start, -70 with its
    // entries: -4 worth -50; its cancel leaves -60 again. Under the moving
    // average the receipt of April 10 kept that state too (it opened April
    // below zero), and the same receipt dated back and its cancel go on
    // from it: +5 and +2 against the delivery, where the owing rows read
    // back would say +2.50 and -0.50. A window partway through April goes
    // on from April's start over April's rows before it: after a delivery
    // of 2 on April 20 (at 12), one piece in at 16 on April 15 books +6
    // against the delivery of February (+2.67 read back), and the delivery
    // of April 20 now goes at 16; so too when the pair is walked again as
    // the receiving pair of a transfer whose amount moved. Entries that do
    // not hold the state (or do not parse) are not trusted: the posting
    // reads the ledger as it would without them, a receipt dated back into
    // April too.
    // The monthly average's month covers what the month starts owing by
    // the entries kept at April's start too (MonthOwedState), never by the
    // ledger's balances of the months before: April's piece at 12 covers
    // one of the delivery's pieces at 10 (+2, where the changed balance
    // would say 12.50 and -0.50); the receipt dated back makes April's
    // average 13.50 and the cover of two pieces +7, its cancel +2 again;
    // a transfer in from W2 (goods bought at 11) at April's end makes the
    // average 11.50 and the cover, completed by the transfer, +3.
    void belowZeroReadsNoEarlierHistory_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QString>("entries");  // what replaces the cost row's entries before April; empty: kept
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving average" : "monthly average";
            QTest::addRow("%s, entries kept", method) << costType << QString();
            QTest::addRow("%s, entries that do not add up", method) << costType << R"([["4","40.0000","XC1",1]])";
            QTest::addRow("%s, entries that do not parse", method) << costType << R"([["4","40.0000","XC1",1],)";
        }
    }
    void belowZeroReadsNoEarlierHistory()
    {
        QFETCH(int, costType);
        QFETCH(QString, entries);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        appendOne(db, costType, "CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
        appendOne(db, costType, "XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 14, Money());
        appendOne(db, costType, "CT1", QDate(2024, 3, 10), MoveKind::PurchaseReturn, 2, Money::of(30));
        const auto state = [&db] {
            QSqlQuery q = db.exec("SELECT AreaStocksQuantity, AreaStocksPrice, AreaStocksOwed FROM StockinUnitPriceTable "
                                  "WHERE WarehouseNo = 'W1' AND ItemNo = 'H1'");
            q.next();
            const QString text = QStringLiteral("%1 worth %2").arg(q.value(0).toDouble()).arg(Money::of(q.value(1).toDouble()).toString(2));
            return std::pair{text, keptEntries(q.value(2).toString()).value_or(QList<OwedEntry>())};
        };
        const QList<OwedEntry> owedInMarch{{4, Money::of(40), "XC1", 1}, {2, Money::of(30), "CT1", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-6 worth -70.00"), owedInMarch));
        QCOMPARE(differsFromWholeRecompute(db, costType), QStringList());
        changeBehindTheLedger(db, "UPDATE ItemMoveTable SET ItemMoveInPrice = 400 WHERE RelationNo = 'CR1'");
        changeBehindTheLedger(db, "UPDATE ItemMoveTable SET ItemMoveStocksPrice = -50 WHERE RelationNo = 'XC1'");
        if (!entries.isEmpty()) {
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksOwed = :e", {{"e", entries}});
            db.exec("DELETE FROM MonthMovingState");
            db.exec("UPDATE MonthOwedState SET OwedEntries = :e", {{"e", entries}});
        }
        if (costType == 2)
            QCOMPARE(db.scalar("SELECT OwedQuantity FROM MonthOwedState WHERE WarehouseNo = 'W1' AND Month = '2024-04-01'")
                         .toDouble(),
                     -6.0);
        appendOne(db, costType, "CR3", QDate(2024, 4, 10), MoveKind::PurchaseReceipt, 1, Money::of(12));
        const QVariant adjusted = db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = 'CR3-XC1'");
        PostingOptions o;
        o.costType = costType;
        const auto [d, lines] = oneLine("CR4", QDate(2024, 4, 5), MoveKind::PurchaseReceipt, 1, Money::of(15));
        const auto adjustment = [&db](const QString &relationNo) {
            return Money::of(db.scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :r",
                                       {{"r", relationNo}})
                                 .toDouble());
        };
        if (!entries.isEmpty()) {
            // Read from the ledger: the delivery's pieces at 50 there
            // (12 - 12.50); under the monthly average the cost row's state
            // is the whole walk with January at 400.
            QCOMPARE(Money::of(adjusted.toDouble()), Money::of(-0.5));
            if (costType == 2) {
                QCOMPARE(state().first, QStringLiteral("-5 worth -150.00"));
                return;
            }
            // Nothing kept at April's start either: dated back into April,
            // the owing rows are read back (15 - 12.50).
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
            QCOMPARE(adjustment("CR4-XC1"), Money::of(2.5));
            QCOMPARE(adjustment("CR3-XC1"), Money::of(-0.5));
            return;
        }
        QCOMPARE(Money::of(adjusted.toDouble()), Money::of(2));
        const QList<OwedEntry> owedInApril{{3, Money::of(30), "XC1", 1}, {2, Money::of(30), "CT1", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-5 worth -60.00"), owedInApril));
        // A walk of the whole ledger as it now stands says otherwise.
        QVERIFY(wholeWalk(db, "W1", "H1")->worth != Money::of(-60));
        QCOMPARE(db.scalar("SELECT StateQuantity FROM MonthMovingState WHERE WarehouseNo = 'W1' AND ItemNo = 'H1' "
                           "AND Month = '2024-04-01'")
                     .toDouble(),
                 -6.0);
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
        const QList<OwedEntry> owedAfterBoth{{2, Money::of(20), "XC1", 1}, {2, Money::of(30), "CT1", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-4 worth -50.00"), owedAfterBoth));
        if (costType == 1) {
            QCOMPARE(adjustment("CR4-XC1"), Money::of(5));
            QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        } else {
            QCOMPARE(adjustment("CR3-XC1"), Money::of(7));
        }
        runDocumentTransaction(db, [&] { StockPosting(db, o).cancelAudit(d, lines); });
        QCOMPARE(state(), std::pair(QStringLiteral("-5 worth -60.00"), owedInApril));
        QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        if (costType == 2) {
            // W2 receives 5 at 11 early in April and sends one to W1 at its
            // end: W1's April goes on from the state kept at its start again.
            auto [r2, receipt] = oneLine("CR5", QDate(2024, 4, 2), MoveKind::PurchaseReceipt, 5, Money::of(55));
            receipt[0].warehouseNo = "W2";
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(r2, receipt); });
            QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
            auto [moved, transfer] = oneLine("DB1", QDate(2024, 4, 20), MoveKind::TransferOut, 1, Money());
            transfer[0].warehouseNo = "W2";
            transfer << transfer[0];
            transfer[1].kind = MoveKind::TransferIn;
            transfer[1].warehouseNo = "W1";
            runDocumentTransaction(db, [&] { StockPosting(db, o).audit(moved, transfer); });
            QCOMPARE(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'CR3-XC1'").toInt(), 0);
            QCOMPARE(adjustment("DB1-XC1"), Money::of(3));
            return;
        }
        appendOne(db, costType, "XC2", QDate(2024, 4, 20), MoveKind::SalesDelivery, 2, Money());
        const auto [partway, partwayLines] = oneLine("CR5", QDate(2024, 4, 15), MoveKind::PurchaseReceipt, 1, Money::of(16));
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(partway, partwayLines); });
        QCOMPARE(adjustment("CR5-XC1"), Money::of(6));
        QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        const QList<OwedEntry> owedPartway{
            {2, Money::of(20), "XC1", 1}, {2, Money::of(30), "CT1", 1}, {2, Money::of(32), "XC2", 1}};
        QCOMPARE(state(), std::pair(QStringLiteral("-6 worth -82.00"), owedPartway));
        // A receiving pair walked again: W2 receives 2 at 20 on March 20
        // and sends W1 one piece on April 3 (at 20: +10 against the
        // delivery). A receipt of W2 dated back to March 15 (2 at 40) moves
        // the transfer to 30, and W1 is walked again from its receiving
        // row: +20 (17.50 read back).
        const auto [w2Receipt, w2ReceiptLines] = oneLine("CR6", QDate(2024, 3, 20), MoveKind::PurchaseReceipt, 2, Money::of(40));
        auto [w2Earlier, w2EarlierLines] = oneLine("CR7", QDate(2024, 3, 15), MoveKind::PurchaseReceipt, 2, Money::of(80));
        auto [transfer, transferLines] = oneLine("DB1", QDate(2024, 4, 3), MoveKind::TransferOut, 1, Money());
        w2EarlierLines[0].warehouseNo = transferLines[0].warehouseNo = "W2";
        transferLines << transferLines[0];
        transferLines[1].kind = MoveKind::TransferIn;
        transferLines[1].warehouseNo = "W1";
        QList<StockLine> w2Lines = w2ReceiptLines;
        w2Lines[0].warehouseNo = "W2";
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(w2Receipt, w2Lines); });
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(transfer, transferLines); });
        QCOMPARE(adjustment("DB1-XC1"), Money::of(10));
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(w2Earlier, w2EarlierLines); });
        QCOMPARE(db.scalar("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE RelationNo = 'DB1' AND WarehouseNo = 'W1'")
                     .toDouble(),
                 30.0);
        QCOMPARE(adjustment("DB1-XC1"), Money::of(20));
        QCOMPARE(adjustment("CR3-XC1"), Money::of(2));
        QCOMPARE(adjustment("CR5-XC1"), Money::of(6));
    }

    // The entries kept beside a state below zero read back as they were:
    // document numbers of any characters, quantities of ten places, values
    // at the end of the range of money, each owing row's MoveCase where its
    // name carries one (and none where it does not: a text kept before the
    // cases were is read as it was); a text that does not hold the state
    // is never taken.
    void owedTextRoundTrip_data()
    {
        QTest::addColumn<QList<OwedEntry>>("entries");
        QTest::addColumn<QStringList>("cases");
        const Money nearLimit = Money::fromUnits(Money::kMaxUnits - 1);
        QTest::newRow("one entry") << QList<OwedEntry>{{4, Money::of(40), "XC1", 1}} << QStringList{QString()};
        QTest::newRow("odd document numbers")
            << QList<OwedEntry>{{1, Money::of(3), QStringLiteral("a\"b\\c,d]"), 2},
                                {2, Money::of(-7.5), QStringLiteral("单据【一】\n\t"), 3},
                                {0.5, Money::fromUnits(1), QStringLiteral("CR0005-XC0002"), 2147483647}}
            << QStringList{"调拨出库", "a\"b\\c,d]", QString()};
        QTest::newRow("ten places") << QList<OwedEntry>{{0.0000000123, Money::fromUnits(1), "A", 1},
                                                        {1234567.1234567891, Money::of(0.3333), "B", 1},
                                                        {0.1 + 0.2, Money::of(1), "C", 1}}
                                    << QStringList{QString(), QString(), QString()};
        QTest::newRow("near the limit of money")
            << QList<OwedEntry>{{1, nearLimit, "A", 1}, {1, -nearLimit, "B", 1}, {3, Money::fromUnits(-1), "C", 1}}
            << QStringList{"销售出库", "采购退货", "拆组出库"};
    }
    void owedTextRoundTrip()
    {
        QFETCH(QList<OwedEntry>, entries);
        QFETCH(QStringList, cases);
        proc::CostState s;
        proc::OwedNames names;
        double qty = 0;
        Money value;
        for (const OwedEntry &e : entries) {
            names.push_back({e.relationNo, e.itm, cases.value(qsizetype(names.size()))});
            s.shortfall.push_back({e.qty, int(names.size() - 1), e.value});
            qty += e.qty;
            value = value + e.value;
        }
        s.qty = -qty;
        s.worth = -value;
        const QString text = proc::owedText(s, names);
        QVERIFY(!text.isEmpty());
        QStringList keptCases;
        QCOMPARE(keptEntries(text, &keptCases).value_or(QList<OwedEntry>()), entries);
        QCOMPARE(keptCases, cases);
        const auto readBack = [&](const QString &t, double q, Money w,
                                  QStringList *readCases = nullptr) -> std::optional<QList<OwedEntry>> {
            proc::CostState r;
            r.qty = q;
            r.worth = w;
            proc::OwedNames n;
            if (!proc::readOwed(t, r, n))
                return std::nullopt;
            QList<OwedEntry> out;
            for (const proc::CostState::Shortfall &f : r.shortfall) {
                out.append({f.qty, f.value, n[size_t(f.ref)].first, n[size_t(f.ref)].second});
                if (readCases)
                    readCases->append(n[size_t(f.ref)].moveCase);
            }
            return out;
        };
        QStringList readCases;
        QCOMPARE(readBack(text, s.qty, s.worth, &readCases).value_or(QList<OwedEntry>()), entries);
        QCOMPARE(readCases, cases);
        {
            // The same entries as a text kept without cases: read as they
            // are, no case known.
            QJsonArray old;
            for (const OwedEntry &e : entries)
                old.append(QJsonArray{QString::number(e.qty, 'g', QLocale::FloatingPointShortest), e.value.toString(4),
                                      e.relationNo, e.itm});
            QStringList none;
            QCOMPARE(readBack(QString::fromUtf8(QJsonDocument(old).toJson(QJsonDocument::Compact)), s.qty, s.worth, &none)
                         .value_or(QList<OwedEntry>()),
                     entries);
            QCOMPARE(none, QStringList(QList<QString>(entries.size())));
        }
        {
            // Through the database as well: the cost row's state and the
            // state kept at a month start.
            test::TestDatabase t;
            db::Database &db = t.db();
            addHistoryItems(db);
            proc::CostRow row{10, 10};
            row.state = s;
            row.owed = names;
            db.begin();
            proc::PairRows rows(db);
            rows.lockCostRows({{"W1", "H1"}}, false);
            rows.writeCostRows({{"W1", "H1"}}, {row});
            proc::keepMonthStates(db, {{"W1", "H1"}}, {"2024-03-01"}, {s}, {names});
            const proc::CostRow read = rows.lockCostRows({{"W1", "H1"}}, true).value(0);
            QVERIFY(read.state);
            QCOMPARE(proc::owedText(*read.state, read.owed), text);
            QCOMPARE(db.scalar("SELECT StateOwed FROM MonthMovingState").toString(), text);
            db.rollback();
        }
        // Not the state's own: another quantity or value, a cut text, an
        // entry of another shape, no entries, a state not below zero.
        QVERIFY(!readBack(text, s.qty - 1, s.worth));
        QVERIFY(!readBack(text, s.qty, s.worth - Money::fromUnits(1)));
        QVERIFY(!readBack(text.chopped(1), s.qty, s.worth));
        QVERIFY(!readBack(QString(text).replace(QStringLiteral("\",\""), QStringLiteral("\",1,\"")), s.qty, s.worth));
        QVERIFY(!readBack(QStringLiteral("[]"), s.qty, s.worth));
        // A last element that is no MoveCase: a number, an empty text, one
        // element more.
        for (const QJsonArray &tail : {QJsonArray{1}, QJsonArray{QString()}, QJsonArray{"X", "Y"}}) {
            QJsonArray all = QJsonDocument::fromJson(text.toUtf8()).array();
            QJsonArray last = all.last().toArray();
            while (last.size() > 4)
                last.removeLast();
            for (const QJsonValue &v : tail)
                last.append(v);
            all.replace(all.size() - 1, last);
            QVERIFY(!readBack(QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)), s.qty, s.worth));
        }
        QVERIFY(!readBack(QString(), s.qty, s.worth));
        QVERIFY(!readBack(text, 0, Money()));
        // An entry whose row is not known is not written: the state is kept
        // without its entries.
        s.shortfall.front().ref = -1;
        QCOMPARE(proc::owedText(s, names), QString());
        s.shortfall.front().ref = 0;
        names.front().first.clear();
        QCOMPARE(proc::owedText(s, names), QString());
    }
};

KELVO_TEST_GUILESS_MAIN(TestPostingHistory)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_postinghistory.moc"
