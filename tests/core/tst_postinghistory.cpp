// KELVO_DB_TEST
// A posting's cost does not depend on how much history its pairs have: it
// reads the months it prices only, starting from the stored balance of the
// row before (the moving average) or from the month's start and the cost
// row's stored moving-average state (the monthly average). Whatever it
// does, the ledger and the cost rows are what a recompute of the whole
// ledger gives: generated documents, current and back-dated, over many
// months of history, under both methods.
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"
#include "dropsteps.h"
#include <QtTest>
#include <cmath>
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
// counted from the first of the history; "forget" makes every cost row's
// moving-average state unknown (as in a database from before the state was
// kept).
struct HistoryStep {
    enum Kind { Receive, Sell, SendBack, Return, Transfer, Forget } kind = Receive;
    int day = 0;
    QString wh, to, item;
    int qty = 0;
    Money amount;
    QString text() const
    {
        const QString d = QDate(2024, 1, 1).addDays(day).toString("yyyy-MM-dd");
        switch (kind) {
        case Receive:
            return QStringLiteral("%1 %2/%3 +%4 for %5").arg(d, wh, item).arg(qty).arg(amount.toString(2));
        case Sell:
            return QStringLiteral("%1 %2/%3 -%4").arg(d, wh, item).arg(qty);
        case SendBack:
            return QStringLiteral("%1 %2/%3 sent back -%4 for %5").arg(d, wh, item).arg(qty).arg(amount.toString(2));
        case Return:
            return QStringLiteral("%1 %2/%3 returned +%4").arg(d, wh, item).arg(qty);
        case Transfer:
            return QStringLiteral("%1 %2->%3 %4 %5").arg(d, wh, to, item).arg(qty);
        case Forget:
            return QStringLiteral("forget the states");
        }
        return {};
    }
};

// A step as text() prints it (a failing sequence's steps, taken back as a
// fixed case).
HistoryStep historyStep(const QString &text)
{
    HistoryStep s;
    if (text == QStringLiteral("forget the states")) {
        s.kind = HistoryStep::Forget;
        return s;
    }
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}) (?:(\\w+)->(\\w+) (\\w+) (\\d+)|(\\w+)/(\\w+) (sent back |returned )?([+-])(\\d+)(?: for ([0-9.]+))?)$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        qFatal("not a history step: %s", qPrintable(text));
    s.day = int(QDate(2024, 1, 1).daysTo(QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"))));
    if (!m.captured(2).isEmpty()) {
        s.kind = HistoryStep::Transfer;
        s.wh = m.captured(2);
        s.to = m.captured(3);
        s.item = m.captured(4);
        s.qty = m.captured(5).toInt();
        return s;
    }
    s.wh = m.captured(6);
    s.item = m.captured(7);
    s.qty = m.captured(10).toInt();
    s.amount = Money::parse(m.captured(11)).value_or(Money());
    if (m.captured(8) == QStringLiteral("sent back "))
        s.kind = HistoryStep::SendBack;
    else if (m.captured(8) == QStringLiteral("returned "))
        s.kind = HistoryStep::Return;
    else
        s.kind = m.captured(9) == QStringLiteral("+") ? HistoryStep::Receive : HistoryStep::Sell;
    return s;
}

// `months` months of history in date order, then as many documents again,
// each either dated back into the history or after everything before it.
// With `returns` goods go back to the supplier (at unit costs of their own,
// below zero too) and sales come back, before the pair's first receipt too.
QList<HistoryStep> historySteps(quint32 seed, int months, bool returns = false)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QList<HistoryStep> steps;
    const auto document = [&](int day) {
        HistoryStep s;
        const int k = pick(0, 19);
        if (returns)
            s.kind = k < 7 ? HistoryStep::Receive : k < 12 ? HistoryStep::Sell : k < 15 ? HistoryStep::SendBack
                     : k < 17 ? HistoryStep::Return : k < 19 ? HistoryStep::Transfer : HistoryStep::Forget;
        else
            s.kind = k < 9 ? HistoryStep::Receive : k < 16 ? HistoryStep::Sell : k < 19 ? HistoryStep::Transfer
                                                                                        : HistoryStep::Forget;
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

// The steps, numbered (documents and entry times) from after `serial`.
void runHistorySteps(db::Database &db, int costType, const QList<HistoryStep> &steps, int serial = 0)
{
    PostingOptions o;
    o.costType = costType;
    o.unitPriceDecimals = 2;
    for (const HistoryStep &s : steps) {
        ++serial;
        if (s.kind == HistoryStep::Forget) {
            db.exec("UPDATE StockinUnitPriceTable SET AreaStocksQuantity = NULL, AreaStocksPrice = NULL");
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
        case HistoryStep::Forget:
            break;
        }
        runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, lines); });
    }
}

// The moving average of a pair's whole ledger, walked here in ledger order.
std::optional<proc::CostState> wholeWalk(db::Database &db, const QString &wh, const QString &item)
{
    QSqlQuery q = db.exec("SELECT MoveType, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity, MoveCase FROM "
                          "ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i ORDER BY " +
                              proc::ledgerOrderSql(db, false),
                          {{"w", wh}, {"i", item}});
    struct Row {
        bool in;
        double inQty, inPrice, outQty;
        QString moveCase;
    };
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0).toString() == QStringLiteral("入库"), q.value(1).toDouble(), q.value(2).toDouble(),
                     q.value(3).toDouble(), q.value(4).toString()});
    if (rows.isEmpty())
        return std::nullopt;
    proc::CostState s;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        if (r.in) {
            s.receive(r.inQty, r.inPrice);
            continue;
        }
        if (r.outQty < 0 && s.unit == 0) {
            // What comes back while no unit cost is known goes at that of
            // the first goods after it that enter with a quantity, where
            // they bring a value of their own.
            const auto next = std::find_if(rows.begin() + i + 1, rows.end(), [](const Row &n) { return n.in && n.inQty > 0; });
            if (next != rows.end() && next->moveCase != QStringLiteral("调拨入库") &&
                next->moveCase != QStringLiteral("拆组入库") && next->inPrice != 0)
                s.unit = Money::of(next->inPrice).per(next->inQty, proc::CostState::kUnitPlaces).value_or(0.0);
        }
        s.issue(r.outQty);
    }
    return s;
}

// What differs from a recompute of the whole ledger (run and rolled back):
// the ledger's rows, and each cost row's moving average (the unit cost, the
// latest receipt's, and the state where it is known) against a walk of the
// pair's whole ledger, all exactly.
QStringList differsFromWholeRecompute(db::Database &db, int costType)
{
    QStringList out;
    const QStringList ledger = test::tablesRows(db, {"ItemMoveTable"}, 10);
    QSqlQuery c = db.exec("SELECT WarehouseNo, ItemNo, AreaUnitPrice, NearInUnitPrice, AreaStocksQuantity, "
                          "AreaStocksPrice FROM StockinUnitPriceTable");
    struct Row {
        QString wh, item;
        double area, near;
        QVariant qty, value;
    };
    QList<Row> rows;
    while (c.next())
        rows.append({c.value(0).toString(), c.value(1).toString(), c.value(2).toDouble(), c.value(3).toDouble(),
                     c.value(4), c.value(5)});
    c.finish();
    for (const Row &r : rows) {
        const auto a = proc::GetAverPrice(db, r.wh, r.item);
        const auto walk = wholeWalk(db, r.wh, r.item);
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
    }
    db.begin();
    db.exec("UPDATE ComputeTable SET ComputeDate = '2000-01-01 00:00:00'");
    proc::RunCostProcedure(db, costType);
    const QStringList wholeLedger = test::tablesRows(db, {"ItemMoveTable"}, 10);
    db.rollback();
    out += test::rowChanges(ledger, wholeLedger);
    return out;
}

// What a sequence posted from an empty ledger breaks: a posting refused,
// or (after every eighth step where checkOften, else at the end) a ledger
// or a cost row that differs from the whole recompute.
QString historyFailure(db::Database &db, int costType, const QList<HistoryStep> &steps, bool checkOften)
{
    db.exec("DELETE FROM ItemMoveTable");
    db.exec("DELETE FROM StocksTable");
    db.exec("DELETE FROM StockinUnitPriceTable");
    db.exec("UPDATE ComputeTable SET ComputeDate = '9999-12-31 23:59:59'");
    try {
        for (qsizetype from = 0; from < steps.size(); from += checkOften ? 8 : steps.size()) {
            runHistorySteps(db, costType, steps.mid(from, checkOften ? 8 : steps.size()), int(from));
            if (const QStringList d = differsFromWholeRecompute(db, costType); !d.isEmpty())
                return d.mid(0, 6).join("; ");
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A posting dated after the whole history, one a pair, under the method.
void appendOne(db::Database &db, int costType, const QString &no, const QDate &date, MoveKind kind, double qty,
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
    PostingOptions o;
    o.costType = costType;
    runDocumentTransaction(db, [&] { StockPosting(db, o).audit(d, {l}); });
}

}  // namespace

class TestPostingHistory : public QObject {
    Q_OBJECT

private slots:
    // Generated sequences: months of history in date order, then documents
    // current and back-dated in turn (transfers between the two warehouses,
    // stock below zero, the cost rows' states forgotten now and then);
    // after every eighth document and at the end the ledger and the cost
    // rows are what a recompute of the whole ledger gives.
    // KELVO_HISTORY_SEQUENCES sets how many a method (8 by default),
    // KELVO_HISTORY_MONTHS the months of history (13).
    // With returns: goods sent back to the supplier and sales returns too,
    // below zero as well, so that the rows that owe a shortfall went at
    // unit costs of their own (each owing row's value read back from the
    // ledger must be what the whole walk gives it).
    void generatedHistoryEqualsWholeRecompute_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("returns");
        QTest::addColumn<quint32>("firstSeed");
        QTest::newRow("moving average") << 1 << false << 7720u;
        QTest::newRow("monthly average") << 2 << false << 7700u;
        QTest::newRow("moving average, with returns") << 1 << true << 7800u;
        QTest::newRow("monthly average, with returns") << 2 << true << 7804u;
    }
    void generatedHistoryEqualsWholeRecompute()
    {
        QFETCH(int, costType);
        QFETCH(bool, returns);
        QFETCH(quint32, firstSeed);
        const int count = qEnvironmentVariableIntValue("KELVO_HISTORY_SEQUENCES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_HISTORY_SEQUENCES")
                              : 8;
        const int months = qEnvironmentVariableIntValue("KELVO_HISTORY_MONTHS") > 0
                               ? qEnvironmentVariableIntValue("KELVO_HISTORY_MONTHS")
                               : 13;
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        const auto failure = [&](const QList<HistoryStep> &steps, bool checkOften) {
            return historyFailure(db, costType, steps, checkOften);
        };
        for (int i = 0; i < count; ++i) {
            const quint32 seed = firstSeed + quint32(i);
            QList<HistoryStep> steps = historySteps(seed, months, returns);
            QString why = failure(steps, true);
            if (why.isEmpty())
                continue;
            // The smallest sequence that still fails (checked at its end):
            // drop steps while it does.
            if (failure(steps, false).isEmpty())
                why += " (found between steps)";
            else
                test::dropWhileFailing(steps, why, [&](const QList<HistoryStep> &fewer) { return failure(fewer, false); });
            QStringList texts;
            for (const HistoryStep &s : steps)
                texts << s.text();
            QFAIL(qPrintable(QStringLiteral("cost type %1, seed %2: %3 after %4")
                                 .arg(costType)
                                 .arg(seed)
                                 .arg(why, texts.join(", "))));
        }
    }

    // Sequences the generator once found, kept as fixed cases: every
    // posting accepted, and the ledger and the cost rows what the whole
    // recompute gives (goods that come back while a pair knows no unit
    // cost go at the unit cost it comes to know first).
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
            parsed << historyStep(text);
        QCOMPARE(historyFailure(db, costType, parsed, false), QString());
    }

    // A posting that appends reads nothing of the months before the one it
    // prices: an amount of January changed behind the program's back does
    // not reach the cost row of a posting in April (the moving average goes
    // on from the ledger's last row, the monthly average's cost row from
    // its stored state), where a walk of the whole ledger would see it.
    void appendingReadsNoEarlierMonth_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }
    void appendingReadsNoEarlierMonth()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seedWrites(db);
        addHistoryItems(db);
        appendOne(db, costType, "CR1", QDate(2024, 1, 10), MoveKind::PurchaseReceipt, 10, Money::of(100));
        appendOne(db, costType, "XC1", QDate(2024, 2, 10), MoveKind::SalesDelivery, 4, Money());
        appendOne(db, costType, "CR2", QDate(2024, 3, 10), MoveKind::PurchaseReceipt, 6, Money::of(90));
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
};

KELVO_TEST_GUILESS_MAIN(TestPostingHistory)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_postinghistory.moc"
