// KELVO_DB_TEST
// The monthly weighted average against a recompute written apart from the
// program's cost code (support/monthcostreference.h): seeded sequences of
// documents posted through the stock posting as the screens post them
// (receipts with and without tax, returns both ways, deliveries, transfers
// both ways between three warehouses, assemblies with and without a
// product price, cancel-audits, back-dated documents, negative stock
// allowed and refused, two and four unit-price places, month-end closings
// with and without 未税计算), each followed by a comparison of every cost
// cell of the ledger, the month rows and the averages with the reference.
// A failing sequence is cut down to the fewest documents that still fail
// and printed with its seed.
//
// Beside them: hand-worked figures (the month's rounding rest, a warehouse
// that starts a month below 0, transfers both ways, averages at a half of
// the last place), a posting whose month value would leave the money type
// (refused, naming item and warehouse), and eight workstations posting at
// once (support/workstationsoak.h), all held to the same reference.
//
// KELVO_COST_SEQUENCES sets the number of sequences (default: a count that
// keeps the class within about half a minute of one core on each engine),
// KELVO_COST_SEED where they start, KELVO_COST_SOAK_ROUNDS the rounds of the
// workstations. KELVO_COST_SEND_ALL (a per cent, 0 by default, which leaves
// the sequences as they are) makes that share of the transfers send all
// their warehouse holds when posted: stocks that end a month at nothing
// with only transfers out, and so send their value on, come far more often.
#include "core/stockledger.h"
#include "core/stockposting.h"
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "monthcostcompare.h"
#include "monthcostreturn.h"
#include "testdb.h"
#include "workstationsoak.h"

#include <QtTest>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

enum class Kind { Receipt, SupplierReturn, Delivery, CustomerReturn, Transfer, Assembly, Cancel, Close };

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::Receipt: return "receipt";
    case Kind::SupplierReturn: return "return to supplier";
    case Kind::Delivery: return "delivery";
    case Kind::CustomerReturn: return "customer return";
    case Kind::Transfer: return "transfer";
    case Kind::Assembly: return "assembly";
    case Kind::Cancel: return "cancel-audit";
    case Kind::Close: return "month closing";
    }
    return "?";
}

// One step of a sequence.
struct Step {
    Kind kind = Kind::Receipt;
    QDate date;
    QString wh, to, item;
    double qty = 0;
    double price = 0;
    double tax = 0;
    // Assembly: the product (item, qty, price 0 for none), a second product
    // Q when secondQty is set, and two parts.
    double secondQty = 0, secondPrice = 0;
    QString partWh[2];
    double partQty[2] = {0, 0};
    bool other = false;  // receipt or delivery as an other stock-in or stock-out
    bool sendAll = false;  // transfer: all the warehouse holds when posted, if it holds any
    int target = -1;                 // cancel-audit: the step cancelled
    bool untaxed = false, tail = true;  // closing
};

struct Sequence {
    unsigned seed = 0;
    int unitPlaces = 2;
    bool zeroStock = false;
    std::vector<Step> steps;
};

const QStringList &warehouses()
{
    static const QStringList s{"W1", "W2", "W3"};
    return s;
}

// Parts A and B; P is made of them.
const QStringList &parts()
{
    static const QStringList s{"A", "B"};
    return s;
}

Sequence generate(unsigned seed, int length)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const auto chance = [&](int percent) { return pick(100) < percent; };
    Sequence s;
    s.seed = seed;
    s.unitPlaces = chance(50) ? 2 : 4;
    s.zeroStock = chance(30);
    QDate cur(2026, 3, 1);
    QDate openFrom(2026, 3, 1);  // the first day of the first month not closed
    const auto item = [&] { return chance(15) ? QStringLiteral("P") : parts()[pick(2)]; };
    const auto price = [&] { return double(100 + pick(6000)) / 100.0; };
    // Now and then a quantity with a fraction (weighed goods).
    const auto quantity = [&](int upTo) { return double(1 + pick(upTo)) + (chance(12) ? 0.25 * (1 + pick(3)) : 0.0); };
    for (int i = 0; i < length; ++i) {
        cur = std::min(cur.addDays(pick(8)), QDate(2026, 5, 31));
        // A closing of the first open month once the documents are past it.
        if (cur.month() > openFrom.month() && chance(40)) {
            Step c;
            c.kind = Kind::Close;
            c.date = cur;
            c.untaxed = chance(35);
            c.tail = chance(70);
            s.steps.push_back(c);
            openFrom = openFrom.addMonths(1);
            continue;
        }
        Step st;
        st.date = cur;
        if (chance(20))
            st.date = std::max(openFrom, cur.addDays(-1 - pick(25)));
        st.wh = warehouses()[pick(3)];
        st.item = item();
        const int k = pick(100);
        if (k < 28) {
            st.kind = Kind::Receipt;
            st.other = chance(15);
            st.qty = quantity(20);
            st.price = chance(10) ? 0.0 : price();
            if (chance(40))
                st.tax = std::round(st.qty * st.price * 13.0 / 113.0 * 100.0) / 100.0;
        } else if (k < 33) {
            st.kind = Kind::SupplierReturn;
            st.qty = 1 + pick(5);
            st.price = price();
            if (chance(40))
                st.tax = std::round(st.qty * st.price * 13.0 / 113.0 * 100.0) / 100.0;
        } else if (k < 52) {
            st.kind = Kind::Delivery;
            st.other = chance(15);
            st.qty = quantity(12);
        } else if (k < 57) {
            st.kind = Kind::CustomerReturn;
            st.qty = 1 + pick(4);
        } else if (k < 80) {
            st.kind = Kind::Transfer;
            st.to = warehouses()[(warehouses().indexOf(st.wh) + 1 + pick(2)) % 3];
            st.qty = quantity(10);
            static const int sendAll = qEnvironmentVariableIntValue("KELVO_COST_SEND_ALL");
            if (sendAll > 0)
                st.sendAll = chance(sendAll);
        } else if (k < 92) {
            st.kind = Kind::Assembly;
            st.item = QStringLiteral("P");
            st.qty = 1 + pick(3);
            st.price = chance(50) ? double(1000 + pick(8000)) / 100.0 : 0.0;
            if (chance(30)) {
                st.secondQty = 1 + pick(3);
                st.secondPrice = chance(50) ? double(100 + pick(3000)) / 100.0 : 0.0;
            }
            for (int p = 0; p < 2; ++p) {
                st.partWh[p] = chance(60) ? st.wh : warehouses()[pick(3)];
                st.partQty[p] = 1 + pick(4);
            }
        } else {
            st.kind = Kind::Cancel;
            std::vector<int> documents;
            for (int j = 0; j < int(s.steps.size()); ++j)
                if (s.steps[size_t(j)].kind != Kind::Cancel && s.steps[size_t(j)].kind != Kind::Close &&
                    s.steps[size_t(j)].date >= openFrom)
                    documents.push_back(j);
            if (documents.empty()) {
                --i;
                continue;
            }
            st.target = documents[size_t(pick(int(documents.size())))];
            st.date = cur;
        }
        s.steps.push_back(st);
    }
    return s;
}

QString describe(const Sequence &s, const std::vector<int> &steps)
{
    QStringList out;
    out << QStringLiteral("seed %1, %2 unit-price places, negative stock %3")
               .arg(s.seed)
               .arg(s.unitPlaces)
               .arg(s.zeroStock ? QStringLiteral("refused") : QStringLiteral("allowed"));
    for (int i : steps) {
        const Step &st = s.steps[size_t(i)];
        QString t = QStringLiteral("  #%1 %2 %3").arg(i).arg(st.date.toString("yyyy-MM-dd"), QLatin1String(kindName(st.kind)));
        switch (st.kind) {
        case Kind::Receipt:
        case Kind::SupplierReturn:
            t += QStringLiteral(" %1 %2 × %3 @ %4 tax %5").arg(st.wh, st.item).arg(st.qty).arg(st.price).arg(st.tax);
            if (st.other)
                t += QStringLiteral(" (other stock-in)");
            break;
        case Kind::Delivery:
        case Kind::CustomerReturn:
            t += QStringLiteral(" %1 %2 × %3").arg(st.wh, st.item).arg(st.qty);
            if (st.other)
                t += QStringLiteral(" (other stock-out)");
            break;
        case Kind::Transfer:
            t += QStringLiteral(" %1 → %2 %3 × %4").arg(st.wh, st.to, st.item).arg(st.qty);
            if (st.sendAll)
                t += QStringLiteral(" (or all it holds)");
            break;
        case Kind::Assembly:
            t += QStringLiteral(" P × %1 into %2 %3, A × %4 from %5, B × %6 from %7")
                     .arg(st.qty)
                     .arg(st.wh, st.price != 0 ? QStringLiteral("@ %1").arg(st.price) : QStringLiteral("without a price"))
                     .arg(st.partQty[0])
                     .arg(st.partWh[0])
                     .arg(st.partQty[1])
                     .arg(st.partWh[1]);
            if (st.secondQty > 0)
                t += QStringLiteral(", and Q × %1 %2")
                         .arg(st.secondQty)
                         .arg(st.secondPrice != 0 ? QStringLiteral("@ %1").arg(st.secondPrice)
                                                  : QStringLiteral("without a price"));
            break;
        case Kind::Cancel:
            t += QStringLiteral(" of #%1").arg(st.target);
            break;
        case Kind::Close:
            t += QStringLiteral(" (the first open month)%1%2")
                     .arg(st.untaxed ? QStringLiteral(" 未税计算") : QString(),
                          st.tail ? QStringLiteral(" 调整尾差") : QString());
            break;
        }
        out << t;
    }
    return out.join(QLatin1Char('\n'));
}

QString number(const Step &st, int index)
{
    static const char *prefixes[] = {"CR", "CT", "XC", "ST", "DB", "CZ", "", ""};
    return QStringLiteral("%1%2").arg(QLatin1String(prefixes[int(st.kind)])).arg(index, 4, 10, QLatin1Char('0'));
}

StockLine stockLine(MoveKind kind, int itm, const QString &wh, const QString &item, double qty, double price,
                    double tax = 0)
{
    StockLine l;
    l.kind = kind;
    l.itm = itm;
    l.warehouseNo = wh;
    l.itemNo = item;
    l.unit = QStringLiteral("个");
    l.quantity = qty;
    l.unitPrice = price;
    l.amount = Money::of(qty * price);
    l.tax = Money::of(tax);
    return l;
}

QList<StockLine> linesOf(const Step &st)
{
    switch (st.kind) {
    case Kind::Receipt:
        if (st.other)
            return {stockLine(MoveKind::OtherIn, 1, st.wh, st.item, st.qty, st.price)};
        return {stockLine(MoveKind::PurchaseReceipt, 1, st.wh, st.item, st.qty, st.price, st.tax)};
    case Kind::SupplierReturn:
        return {stockLine(MoveKind::PurchaseReturn, 1, st.wh, st.item, st.qty, st.price, st.tax)};
    case Kind::Delivery:
        if (st.other)
            return {stockLine(MoveKind::OtherOut, 1, st.wh, st.item, st.qty, 0)};
        return {stockLine(MoveKind::SalesDelivery, 1, st.wh, st.item, st.qty, 30)};
    case Kind::CustomerReturn:
        return {stockLine(MoveKind::SalesReturn, 1, st.wh, st.item, st.qty, 30)};
    case Kind::Transfer:
        return {stockLine(MoveKind::TransferOut, 1, st.wh, st.item, st.qty, 0),
                stockLine(MoveKind::TransferIn, 1, st.to, st.item, st.qty, 0)};
    case Kind::Assembly: {
        QList<StockLine> lines{stockLine(MoveKind::AssemblyIn, 1, st.wh, st.item, st.qty, st.price)};
        if (st.secondQty > 0)
            lines << stockLine(MoveKind::AssemblyIn, 2, st.wh, QStringLiteral("Q"), st.secondQty, st.secondPrice);
        return lines << stockLine(MoveKind::AssemblyOut, 1, st.partWh[0], parts()[0], st.partQty[0], 0)
                     << stockLine(MoveKind::AssemblyOut, 2, st.partWh[1], parts()[1], st.partQty[1], 0);
    }
    default:
        return {};
    }
}

// The tables a sequence writes, emptied; every month of the year open; the
// firm's options those of the sequence.
void resetLedger(db::Database &db, const Sequence &s)
{
    db::Transaction t(db);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM CompanyTable")).toInt() == 0)
        db.exec(QStringLiteral("INSERT INTO CompanyTable (CostType) VALUES (2)"));
    db.exec(QStringLiteral("UPDATE CompanyTable SET CostType = 2, ZeroStock = :z, Quantity = 2, UnitPrice = :u, "
                           "Price = 2, TotalPrice = 2"),
            {{QStringLiteral("z"), s.zeroStock ? 1 : 0}, {QStringLiteral("u"), s.unitPlaces}});
    for (const char *table : {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "InOutStocksInTable",
                              "MonthInOutStocksTable", "MonthAreaTable", "MonthCostTable", "MonthRateTable",
                              "CurrentAccountDateTable"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :d"), {{QStringLiteral("d"), db::proc::NothingStale()}});
    test::openAllMonths(db, 2026);
    t.commit();
}

struct Outcome {
    QStringList differences;
    test::monthref::Result reference;
    QStringList errors;  // failures that are no refusal
    int posted = 0, refused = 0, skipped = 0, closed = 0;
    // With KELVO_COST_MATCH set, only differences that contain its text
    // count (to follow one kind of difference down to its smallest case).
    bool failed() const
    {
        static const QString match = qEnvironmentVariable("KELVO_COST_MATCH");
        if (match.isEmpty())
            return !differences.isEmpty() || !errors.isEmpty();
        for (const QString &d : differences + errors)
            if (d.contains(match))
                return true;
        return false;
    }
};

// Posts the chosen steps of the sequence and compares the result with the
// reference. Steps whose premise the steps before them no longer give (a
// return to a supplier beyond what the month received there, a cancel-audit
// of a document not posted) are skipped, so that any subset of a sequence
// can be run.
Outcome run(db::Database &db, const Sequence &s, const std::vector<int> &chosen)
{
    Outcome o;
    resetLedger(db, s);
    PostingOptions po;
    po.costType = 2;
    po.zeroStock = s.zeroStock;
    po.unitPriceDecimals = s.unitPlaces;
    std::vector<bool> standing(s.steps.size(), false);
    QHash<int, double> sentAll;  // what a transfer that sent all it held sent
    // Received less returned per warehouse, item and month, of the steps
    // standing, and how many returns: a month whose receipts all went back
    // would leave its average to the moving price, which the reference does
    // not follow.
    QHash<QString, double> net;
    QHash<QString, int> returns;
    const auto monthKey = [](const Step &st) {
        return st.wh + QLatin1Char('/') + st.item + QLatin1Char('/') + st.date.toString("yyyy-MM");
    };
    QDate openFrom(2026, 3, 1);
    test::monthref::Settings settings;
    settings.unitPlaces = s.unitPlaces;
    int second = 0;
    for (int i : chosen) {
        const Step &st = s.steps[size_t(i)];
        ++second;
        if (st.kind == Kind::Close) {
            if (openFrom.month() >= st.date.month()) {
                ++o.skipped;
                continue;
            }
            MonthCloseOptions mo;
            mo.costType = 2;
            mo.adjustTail = st.tail;
            mo.untaxed = st.untaxed;
            mo.unitPriceDecimals = s.unitPlaces;
            db.exec(QStringLiteral("UPDATE LockTable SET Month_%1 = 0 WHERE LockYear = '2026'").arg(openFrom.month()));
            try {
                closeMonth(db, openFrom.year(), openFrom.month(), mo);
                settings.closed.insert(openFrom.toString("yyyy-MM"), {st.untaxed, st.tail});
                openFrom = openFrom.addMonths(1);
                ++o.closed;
            } catch (const PostingRefused &) {
                // Nothing in stock at all: nothing to close.
                db.exec(QStringLiteral("UPDATE LockTable SET Month_%1 = 1 WHERE LockYear = '2026'").arg(openFrom.month()));
                ++o.skipped;
            } catch (const std::exception &e) {
                o.errors << QStringLiteral("#%1 closing: %2").arg(i).arg(QString::fromUtf8(e.what()));
            }
            continue;
        }
        const bool cancel = st.kind == Kind::Cancel;
        const int docIndex = cancel ? st.target : i;
        const Step &d = s.steps[size_t(docIndex)];
        if (cancel ? !standing[size_t(docIndex)] : d.date < openFrom) {
            ++o.skipped;
            continue;
        }
        if (cancel && d.date < openFrom) {
            ++o.skipped;
            continue;
        }
        const QString key = monthKey(d);
        if (!cancel && d.kind == Kind::SupplierReturn && net.value(key) - d.qty < 1) {
            ++o.skipped;
            continue;
        }
        if (cancel && d.kind == Kind::Receipt && returns.value(key) > 0 && net.value(key) - d.qty < 1) {
            ++o.skipped;
            continue;
        }
        StockDocument doc;
        doc.number = number(d, docIndex);
        doc.date = d.date;
        doc.createTime = QDateTime(d.date, QTime(8, 0).addSecs(docIndex));
        Step posted = d;
        if (!cancel && d.sendAll) {
            const double held = db.scalar(QStringLiteral("SELECT StocksQuantity FROM StocksTable WHERE WarehouseNo = :w "
                                                         "AND ItemNo = :i"),
                                          {{QStringLiteral("w"), d.wh}, {QStringLiteral("i"), d.item}})
                                    .toDouble();
            if (held > 0)
                posted.qty = held;
        }
        if (cancel && d.sendAll)
            posted.qty = sentAll.value(docIndex, d.qty);
        const QList<StockLine> lines = linesOf(posted);
        try {
            runDocumentTransaction(db, [&] {
                // The assembly's product lines, as its saving stored them.
                for (const StockLine &l : lines)
                    if (!cancel && l.kind == MoveKind::AssemblyIn)
                        db.exec(QStringLiteral("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, "
                                               "ItemUnitPrice, InOutStocksInQuantity, InOutStocksInPrice) VALUES (:n, "
                                               ":i, :m, '个', :p, :q, :a)"),
                                {{QStringLiteral("n"), doc.number},
                                 {QStringLiteral("i"), l.itm},
                                 {QStringLiteral("m"), l.itemNo},
                                 {QStringLiteral("p"), l.unitPrice},
                                 {QStringLiteral("q"), l.quantity},
                                 {QStringLiteral("a"), l.amount.toDouble()}});
                StockPosting posting(db, po);
                if (cancel)
                    posting.cancelAudit(doc, lines);
                else
                    posting.audit(doc, lines);
            });
            standing[size_t(docIndex)] = !cancel;
            if (!cancel && d.sendAll)
                sentAll.insert(docIndex, posted.qty);
            ++o.posted;
            const double sign = cancel ? -1 : 1;
            if (d.kind == Kind::Receipt)
                net[key] += sign * d.qty;
            if (d.kind == Kind::SupplierReturn) {
                net[key] -= sign * d.qty;
                returns[key] += cancel ? -1 : 1;
            }
        } catch (const StockShortage &) {
            ++o.refused;
        } catch (const PostingRefused &e) {
            // A return to a supplier that leaves the goods on hand worth
            // less than zero is refused (the return itself where the
            // month's goods up to it show it, or a receipt taken back or
            // back-dated below one that stands); any other cost that breaks
            // a bound, or none that fits money: the sequences never ask for
            // one.
            const bool held = e.message().contains(QStringLiteral("尚有库存而成本金额小于零"));
            if (held && (cancel || d.kind != Kind::SupplierReturn
                             ? true
                             : test::monthref::heldBelowZero(db, {d.date, d.wh, d.item, d.qty}, doc, lines.first().amount,
                                                             settings)))
                ++o.refused;
            else
                o.errors << QStringLiteral("#%1 %2 refused: %3").arg(i).arg(QLatin1String(kindName(st.kind)), e.message());
        } catch (const std::exception &e) {
            o.errors << QStringLiteral("#%1 %2: %3").arg(i).arg(QLatin1String(kindName(st.kind)), QString::fromUtf8(e.what()));
        }
    }
    // What every figure that shows costs does first.
    if (db.scalar(QStringLiteral("SELECT MIN(ComputeDate) FROM ComputeTable")).toString() < db::proc::NothingStale())
        runDocumentTransaction(db, [&] {
            db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
            db.lockTableExclusive(QStringLiteral("StocksTable"));
            db::proc::RunCostProcedure(db, 2);
        });
    o.differences = test::monthref::check(db, settings, &o.reference);
    return o;
}

// Cuts a failing sequence down: drops one step at a time while it still
// fails, until no single step can go.
std::vector<int> shrink(db::Database &db, const Sequence &s, std::vector<int> steps, Outcome &last)
{
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (size_t k = steps.size(); k-- > 0;) {
            std::vector<int> fewer;
            for (size_t i = 0; i < steps.size(); ++i)
                if (i != k)
                    fewer.push_back(steps[i]);
            Outcome o = run(db, s, fewer);
            if (o.failed()) {
                steps = fewer;
                last = o;
                dropped = true;
            }
        }
    }
    return steps;
}

// The ledger, a row a line in ledger order per pair: date, document,
// line, direction, quantity, amount (tax), out unit cost, balance.
QString ledgerText(db::Database &db)
{
    std::vector<test::monthref::Row> rows = test::monthref::readLedger(db);
    std::stable_sort(rows.begin(), rows.end(), [](const test::monthref::Row &a, const test::monthref::Row &b) {
        if (a.wh + a.item != b.wh + b.item)
            return a.wh + a.item < b.wh + b.item;
        return test::monthref::rowBefore(a, b);
    });
    QStringList out;
    for (const test::monthref::Row &r : rows)
        out << QStringLiteral("  %1/%2 %3 %4 %5 %6 %7 (tax %8) unit %9 | %10 @ %11 = %12")
                   .arg(r.wh, r.item, r.date, r.name(), r.out ? QStringLiteral("out") : QStringLiteral("in"),
                        test::monthref::qty2(r.out ? r.qOut : r.qIn),
                        test::monthref::money4(r.out ? r.aOut : r.aIn), test::monthref::money4(r.tax))
                   .arg(r.outUnit, 0, 'f', 4)
                   .arg(test::monthref::qty2(r.balQ))
                   .arg(r.balUnit, 0, 'f', 4)
                   .arg(test::monthref::money4(r.balV));
    return out.join(QLatin1Char('\n'));
}

int sequenceCount(int byDefault)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELVO_COST_SEQUENCES", &ok);
    return ok && n > 0 ? n : byDefault;
}

// Hand-worked cases: the steps of case `which`.
Sequence handCase(int which)
{
    const auto step = [](Kind k, const QString &date, const QString &wh, double qty, double price = 0,
                         const QString &to = {}) {
        Step st;
        st.kind = k;
        st.date = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        st.wh = wh;
        st.to = to;
        st.item = QStringLiteral("A");
        st.qty = qty;
        st.price = price;
        return st;
    };
    const auto close = [&](const QString &date) { return step(Kind::Close, date, {}, 0); };
    Sequence s;
    s.seed = 0;
    switch (which) {
    case 0:  // one rounding rest, never on the last small issue
        s.steps = {step(Kind::Receipt, "2026-03-02", "W1", 1000, 1.075), step(Kind::Delivery, "2026-03-10", "W1", 998),
                   step(Kind::Delivery, "2026-03-20", "W1", 1), close("2026-04-01")};
        break;
    case 1:  // a warehouse below 0 at the month's start issues at its last cost
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 20, 10),
                   step(Kind::Receipt, "2026-03-02", "W2", 20, 10),
                   step(Kind::Delivery, "2026-03-10", "W2", 35),
                   close("2026-04-01"),
                   step(Kind::Receipt, "2026-04-01", "W1", 2, 22),
                   step(Kind::Transfer, "2026-04-05", "W1", 16, 0, "W2"),
                   step(Kind::Transfer, "2026-04-06", "W2", 2, 0, "W1"),
                   close("2026-05-01")};
        break;
    case 4:  // goods never priced issued before they came in
        s.steps = {step(Kind::Delivery, "2026-03-28", "W1", 2), step(Kind::Receipt, "2026-04-08", "W1", 5, 53.60),
                   step(Kind::Receipt, "2026-04-18", "W1", 1, 57.24), step(Kind::Delivery, "2026-04-23", "W1", 4),
                   step(Kind::Receipt, "2026-05-01", "W1", 10, 56.36)};
        break;
    case 3:  // the same whose exact averages stand at a half of the last place
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10), step(Kind::Receipt, "2026-03-01", "W2", 10, 17.77),
                   step(Kind::Transfer, "2026-03-05", "W1", 1, 0, "W2"),
                   step(Kind::Transfer, "2026-03-06", "W2", 3, 0, "W1"), close("2026-04-01")};
        break;
    case 5:  // a warehouse below 0 sends all it has left on: the value goes with it
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10),  step(Kind::Receipt, "2026-03-02", "W2", 10, 20),
                   step(Kind::Delivery, "2026-03-10", "W1", 15),     close("2026-04-01"),
                   step(Kind::Receipt, "2026-04-01", "W1", 20, 12),  step(Kind::Transfer, "2026-04-05", "W1", 15, 0, "W2"),
                   close("2026-05-01")};
        break;
    case 6:  // the same, having received from a warehouse of the system
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10),
                   step(Kind::Receipt, "2026-03-02", "W2", 10, 20),
                   step(Kind::Receipt, "2026-03-03", "W3", 10, 30),
                   step(Kind::Delivery, "2026-03-10", "W1", 15),
                   close("2026-04-01"),
                   step(Kind::Receipt, "2026-04-01", "W1", 20, 12),
                   step(Kind::Transfer, "2026-04-03", "W3", 5, 0, "W1"),
                   step(Kind::Transfer, "2026-04-10", "W1", 20, 0, "W2"),
                   step(Kind::Transfer, "2026-04-15", "W2", 5, 0, "W3"),
                   close("2026-05-01")};
        break;
    case 7:  // a warehouse below 0 that ends on nothing with nothing out
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10), step(Kind::Delivery, "2026-03-10", "W1", 15),
                   close("2026-04-01"), step(Kind::Receipt, "2026-04-01", "W1", 5, 12), close("2026-05-01")};
        break;
    case 8:  // two warehouses below 0, one sending all on to the other, that one on into the system
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10),
                   step(Kind::Receipt, "2026-03-02", "W2", 10, 20),
                   step(Kind::Receipt, "2026-03-03", "W3", 10, 30),
                   step(Kind::Delivery, "2026-03-10", "W1", 15),
                   step(Kind::Delivery, "2026-03-11", "W2", 13),
                   close("2026-04-01"),
                   step(Kind::Receipt, "2026-04-01", "W1", 20, 12),
                   step(Kind::Transfer, "2026-04-05", "W1", 15, 0, "W2"),
                   step(Kind::Transfer, "2026-04-06", "W2", 12, 0, "W3"),
                   close("2026-05-01")};
        break;
    case 9:  // two warehouses below 0 that end on nothing, each last sending to the other
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10),
                   step(Kind::Receipt, "2026-03-02", "W2", 10, 20),
                   step(Kind::Delivery, "2026-03-10", "W1", 15),
                   step(Kind::Delivery, "2026-03-11", "W2", 13),
                   close("2026-04-01"),
                   step(Kind::Receipt, "2026-04-01", "W1", 8, 12),
                   step(Kind::Transfer, "2026-04-02", "W1", 3, 0, "W2"),
                   step(Kind::Transfer, "2026-04-03", "W2", 2, 0, "W1"),
                   step(Kind::Transfer, "2026-04-04", "W1", 2, 0, "W2"),
                   close("2026-05-01")};
        break;
    case 10:  // goods sent round and back, then more sent back to the supplier than all are worth
        s.steps = {step(Kind::Transfer, "2026-03-01", "W3", 3, 0, "W1"), step(Kind::Receipt, "2026-03-05", "W3", 13, 3.15),
                   step(Kind::Transfer, "2026-03-05", "W1", 5, 0, "W3"),
                   step(Kind::SupplierReturn, "2026-03-05", "W3", 2, 21.61)};
        break;
    case 11: {  // goods sent on and back round to their sender, which covers what it owes with them
        Step assembly = step(Kind::Assembly, "2026-03-18", "W2", 2);
        assembly.item = QStringLiteral("P");
        assembly.partWh[0] = assembly.partWh[1] = QStringLiteral("W2");
        assembly.partQty[0] = assembly.partQty[1] = 4;
        s.steps = {step(Kind::Transfer, "2026-03-03", "W2", 6.75, 0, "W1"), assembly,
                   step(Kind::Transfer, "2026-03-25", "W1", 4.75, 0, "W2"), step(Kind::Transfer, "2026-04-11", "W1", 6, 0, "W2"),
                   step(Kind::Receipt, "2026-04-29", "W2", 19, 52.1)};
        break;
    }
    case 12: {  // a ring without outside value beside a warehouse that receives on its own
        const auto assembly = [&](const QString &date, double price, const QString &partB, double qtyA) {
            Step a = step(Kind::Assembly, date, "W2", 2, price);
            a.item = QStringLiteral("P");
            a.partWh[0] = QStringLiteral("W2");
            a.partWh[1] = partB;
            a.partQty[0] = qtyA;
            a.partQty[1] = 1;
            return a;
        };
        Step back = step(Kind::CustomerReturn, "2026-04-12", "W1", 4);
        back.item = QStringLiteral("P");
        Step out = step(Kind::Transfer, "2026-03-20", "W1", 2, 0, "W3");
        out.item = QStringLiteral("P");
        Step round = step(Kind::Transfer, "2026-04-17", "W3", 2, 0, "W1");
        round.item = QStringLiteral("P");
        s.steps = {out, assembly("2026-03-27", 20.32, "W2", 4), assembly("2026-04-04", 23.38, "W3", 2), back, round,
                   close("2026-04-01"), close("2026-05-01")};
        break;
    }
    case 14:  // a warehouse below 0 covers goods it sent: their new value follows them
        s.steps = {step(Kind::Transfer, "2026-03-01", "W1", 7, 0, "W2"), step(Kind::Delivery, "2026-03-20", "W2", 3),
                   close("2026-04-01"), step(Kind::Receipt, "2026-04-04", "W1", 15, 15.27),
                   step(Kind::Transfer, "2026-04-15", "W2", 1, 0, "W1"), close("2026-05-01")};
        break;
    case 15:  // a cover's twin whose goods went on partly back to the cover and partly elsewhere
        s.steps = {step(Kind::Receipt, "2026-03-04", "W1", 5, 10.79), step(Kind::Transfer, "2026-03-17", "W2", 10, 0, "W1"),
                   step(Kind::Transfer, "2026-03-22", "W1", 10, 0, "W3"), step(Kind::Transfer, "2026-04-01", "W1", 10, 0, "W2")};
        break;
    case 16:  // a cover's twin whose goods went on to a pair that covered with them and still holds them
        s.steps = {step(Kind::Transfer, "2026-03-13", "W1", 10.5, 0, "W2"), step(Kind::Transfer, "2026-03-20", "W3", 2, 0, "W2"),
                   step(Kind::Receipt, "2026-03-29", "W2", 4, 43.59), step(Kind::Transfer, "2026-04-09", "W2", 16.5, 0, "W3"),
                   step(Kind::Transfer, "2026-04-22", "W2", 7, 0, "W1")};
        break;
    case 17: {  // a cover's twin whose goods covered parts owed, the rest back round to the cover
        Step assembly = step(Kind::Assembly, "2026-03-06", "W3", 2, 46.86);
        assembly.item = QStringLiteral("P");
        assembly.partWh[0] = assembly.partWh[1] = QStringLiteral("W3");
        assembly.partQty[0] = 4;
        assembly.partQty[1] = 3;
        assembly.secondQty = 2;
        s.steps = {step(Kind::Delivery, "2026-03-03", "W3", 7), step(Kind::Delivery, "2026-03-04", "W3", 1),
                   step(Kind::Receipt, "2026-03-01", "W3", 8, 35.79), assembly,
                   step(Kind::Transfer, "2026-03-27", "W2", 7, 0, "W3"), step(Kind::Transfer, "2026-04-10", "W3", 3, 0, "W2")};
        break;
    }
    case 18:  // goods that came back before any cost was known, sent on, priced by a later receipt
        s.steps = {step(Kind::CustomerReturn, "2026-03-02", "W1", 2), step(Kind::Transfer, "2026-03-16", "W1", 2, 0, "W2"),
                   step(Kind::Receipt, "2026-04-02", "W1", 17.5, 14.79)};
        break;
    case 19: {  // a rounding rest passed on along a chain of warehouses that end at nothing
        Step assembly = step(Kind::Assembly, "2026-03-14", "W1", 1, 36.48);
        assembly.item = QStringLiteral("P");
        assembly.partWh[0] = QStringLiteral("W1");
        assembly.partWh[1] = QStringLiteral("W2");
        assembly.partQty[0] = 1;
        assembly.partQty[1] = 2;
        s.steps = {step(Kind::Receipt, "2026-03-04", "W2", 10, 18.47), step(Kind::Transfer, "2026-03-07", "W3", 5, 0, "W1"),
                   assembly, step(Kind::Transfer, "2026-03-16", "W1", 4, 0, "W2"),
                   step(Kind::Receipt, "2026-03-22", "W2", 5, 43.48), step(Kind::Transfer, "2026-03-26", "W2", 19, 0, "W3"),
                   close("2026-04-01")};
        break;
    }
    case 20: {  // two twins of one cover come to a product's pair, one of them by way of a transfer back
        const auto assembly = [&](const QString &date, const QString &wh, double qtyA, const QString &whB) {
            Step a = step(Kind::Assembly, date, wh, 3);
            a.item = QStringLiteral("P");
            a.partWh[0] = QStringLiteral("W2");
            a.partWh[1] = whB;
            a.partQty[0] = qtyA;
            a.partQty[1] = 1;
            return a;
        };
        Step second = assembly("2026-03-03", "W3", 2, "W3");
        second.secondQty = 1;
        Step delivery = step(Kind::Delivery, "2026-04-10", "W2", 9);
        delivery.item = QStringLiteral("P");
        s.steps = {assembly("2026-03-05", "W2", 1, "W1"), second, step(Kind::Transfer, "2026-03-03", "W2", 1, 0, "W1"),
                   step(Kind::Receipt, "2026-04-02", "W2", 3, 60.87), delivery,
                   step(Kind::Transfer, "2026-04-18", "W1", 1, 0, "W2")};
        break;
    }
    case 13:  // goods that came back, then a back-dated return to the supplier above their worth
        s.steps = {step(Kind::CustomerReturn, "2026-03-07", "W2", 3), step(Kind::Receipt, "2026-03-25", "W2", 11, 13.92),
                   step(Kind::SupplierReturn, "2026-03-20", "W2", 2, 56.76)};
        break;
    case 21:  // goods that came back, a back-dated receipt, then a return to the supplier beyond their average
        s.steps = {step(Kind::CustomerReturn, "2026-03-06", "W2", 1), step(Kind::Receipt, "2026-03-01", "W2", 11, 15.95),
                   step(Kind::SupplierReturn, "2026-03-29", "W2", 5, 36.51)};
        break;
    case 22: {  // the twin of a cover comes round to the cover's own warehouse, its goods there worth less than zero
        Step other = step(Kind::Receipt, "2026-04-12", "W2", 6, 5.16);
        other.other = true;
        s.steps = {step(Kind::Delivery, "2026-03-02", "W2", 2),
                   step(Kind::Delivery, "2026-03-07", "W3", 1),
                   step(Kind::Receipt, "2026-03-17", "W2", 12, 13.13),
                   step(Kind::Delivery, "2026-03-22", "W2", 8),
                   step(Kind::Transfer, "2026-03-25", "W2", 4.75, 0, "W3"),
                   step(Kind::Transfer, "2026-03-31", "W3", 8, 0, "W2"),
                   step(Kind::Transfer, "2026-04-12", "W2", 5.25, 0, "W3"),
                   other};
        break;
    }
    case 23:  // a return beyond what covers left, a cover's twin on goods gone for good
        s.steps = {step(Kind::Transfer, "2026-03-10", "W1", 6, 0, "W2"), step(Kind::Transfer, "2026-03-17", "W2", 6, 0, "W1"),
                   step(Kind::Delivery, "2026-03-03", "W2", 8), step(Kind::Receipt, "2026-04-04", "W2", 14, 7.36),
                   step(Kind::SupplierReturn, "2026-04-17", "W2", 4, 36.15)};
        break;
    default:  // transfers both ways in one month: one system of two warehouses
        s.steps = {step(Kind::Receipt, "2026-03-01", "W1", 10, 10), step(Kind::Receipt, "2026-03-01", "W2", 10, 20),
                   step(Kind::Transfer, "2026-03-05", "W1", 5, 0, "W2"),
                   step(Kind::Transfer, "2026-03-06", "W2", 3, 0, "W1"), close("2026-04-01")};
        break;
    }
    return s;
}

// One stored figure: "DOC WH 入库|出库 COLUMN" of a ledger row, "avg
// YYYY-MM WH ITEM" of MonthAreaTable or "month YYYY-MM WH ITEM COLUMN" of
// MonthInOutStocksTable.
double storedFigure(db::Database &db, const QString &what)
{
    const QStringList w = what.split(QLatin1Char(' '));
    static const QStringList ledgerColumns{"ItemMoveInPrice", "ItemMoveOutPrice", "ItemMoveOutUnitPrice",
                                           "ItemMoveStocksQuantity", "ItemMoveStocksPrice", "ItemMoveStocksUnitPrice"};
    static const QStringList monthColumns{"StartQuantity", "StartPrice", "CurrentInPrice", "CurrentOutPrice",
                                          "EndQuantity", "EndPrice"};
    if (w[0] == QStringLiteral("avg"))
        return db.scalar(QStringLiteral("SELECT MonthUnitPrice FROM MonthAreaTable WHERE Year = :y AND Month = :m AND "
                                        "WarehouseNo = :w AND ItemNo = :i"),
                         {{QStringLiteral("y"), w[1].left(4)},
                          {QStringLiteral("m"), w[1].mid(5)},
                          {QStringLiteral("w"), w[2]},
                          {QStringLiteral("i"), w[3]}})
            .toDouble();
    if (w[0] == QStringLiteral("month") && monthColumns.contains(w[4]))
        return db.scalar(QStringLiteral("SELECT %1 FROM MonthInOutStocksTable WHERE InOutYear = :y AND InOutMonth = :m "
                                        "AND WarehouseNo = :w AND ItemNo = :i")
                             .arg(w[4]),
                         {{QStringLiteral("y"), w[1].left(4)},
                          {QStringLiteral("m"), w[1].mid(5)},
                          {QStringLiteral("w"), w[2]},
                          {QStringLiteral("i"), w[3]}})
            .toDouble();
    if (!ledgerColumns.contains(w[3]))
        return std::nan("");
    return db.scalar(QStringLiteral("SELECT %1 FROM ItemMoveTable WHERE RelationNo = :r AND WarehouseNo = :w AND "
                                    "MoveType = :t")
                         .arg(w[3]),
                     {{QStringLiteral("r"), w[0]}, {QStringLiteral("w"), w[1]}, {QStringLiteral("t"), w[2]}})
        .toDouble();
}

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    Fixture()
    {
        test::grantAllRights(db, "U1");
        for (const QString &w : warehouses())
            test::addWarehouse(db, w, w);
        test::addItems(db, {test::TestItem("A"), test::TestItem("B"), test::TestItem("P"), test::TestItem("Q")});
        test::openAllMonths(db, 2026);
    }
};

}  // namespace

class TestCostReference : public QObject {
    Q_OBJECT
private slots:
    // The postings are called as the audits call them, inside the audit's
    // own right check, which these tests leave out.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    // Seeded sequences against the reference; the first failing one is cut
    // down and printed.
    void generatedSequences()
    {
        Fixture f;
        const int count = sequenceCount(f.t.isPostgres() ? 300 : 2000);
        const unsigned base = unsigned(qEnvironmentVariableIntValue("KELVO_COST_SEED")) + 1;
        int posted = 0, refused = 0, closed = 0, negative = 0, nothing = 0, rings = 0, systems = 0, moving = 0,
            halves = 0, passed = 0, passedIn = 0, tied = 0, tiedSending = 0;
        // KELVO_COST_KEEP_GOING=1: every failing seed is listed by its first
        // difference, without cutting it down.
        const bool keepGoing = qEnvironmentVariableIntValue("KELVO_COST_KEEP_GOING") != 0;
        int failures = 0;
        for (int k = 0; k < count; ++k) {
            const unsigned seed = base + unsigned(k);
            const Sequence s = generate(seed, 6 + int(seed % 11));
            std::vector<int> all(s.steps.size());
            for (size_t i = 0; i < all.size(); ++i)
                all[i] = int(i);
            Outcome o = run(f.db, s, all);
            posted += o.posted;
            refused += o.refused;
            closed += o.closed;
            negative += o.reference.negativeOpenings;
            nothing += o.reference.nothingToAverage;
            rings += o.reference.rings;
            systems += o.reference.systems;
            halves += o.reference.coupledHalves;
            passed += o.reference.passedOn;
            passedIn += o.reference.passedIntoSystem;
            tied += o.reference.tied;
            tiedSending += o.reference.tiedSending;
            moving += o.reference.movingCompared;
            if (o.failed() && keepGoing) {
                ++failures;
                qInfo().noquote() << QStringLiteral("seed %1: %2").arg(seed).arg((o.errors + o.differences).first());
                continue;
            }
            if (o.failed()) {
                const std::vector<int> smallest = shrink(f.db, s, all, o);
                o = run(f.db, s, smallest);  // the ledger of the smallest case, to show
                QFAIL(qPrintable(QStringLiteral("%1\n%2\nThe ledger:\n%3")
                                     .arg(describe(s, smallest), (o.errors + o.differences).mid(0, 12).join('\n'),
                                          ledgerText(f.db))));
            }
        }
        qInfo() << count << "sequences," << posted << "postings," << refused << "refused," << closed << "months closed,"
                << systems << "systems of several warehouses," << halves
                << "averages on a half with a term from another warehouse," << passed
                << "stocks priced apart that sent their value on (" << passedIn << "into the system)," << tied
                << "stocks priced apart at the system's average (" << tiedSending << "sending goods on)," << negative
                << "negative openings," << nothing
                << "months without a quantity to average," << rings << "rings without outside value," << moving
                << "cost rows held to the moving average";
        QCOMPARE(failures, 0);
    }

    // Figures worked by hand, beside the reference's own verdict.
    void handWorked_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("unitPlaces");
        QTest::addColumn<QStringList>("figures");  // "what=value", to the ten-thousandth
        // 1,000 pieces for 1,075.00: A 1.08 at two places; 998 pieces cost
        // 998 × 1.075, the last piece out 1.075 and the piece left 1.075.
        QTest::newRow("no rest on the last issue")
            << 0 << 2
            << QStringList{"XC0001 W1 出库 ItemMoveOutPrice=1072.85", "XC0001 W1 出库 ItemMoveOutUnitPrice=1.08",
                           "XC0002 W1 出库 ItemMoveOutPrice=1.075", "XC0002 W1 出库 ItemMoveStocksPrice=1.075",
                           "avg 2026-03 W1 A=1.08", "month 2026-03 W1 A CurrentOutPrice=1073.925",
                           "month 2026-03 W1 A EndPrice=1.075"};
        // March: W2 received 20 at 10 and issued 35: it starts April at -15
        // worth -150. In April the 16 it receives from W1 cover the 15 it
        // owes first, so its month is averaged as if it opened at nothing:
        // X2 = X1, and W1: 24 X1 = 200 + 44 + 2 X2, X1 = 244 / 22. The 15
        // owed pieces, priced at 150, are covered for 15 X1 = 166.3636: the
        // March delivery takes the difference, 16.3636, as an adjustment
        // after the transfer's receiving row. W2 ends at -1 worth -X1.
        QTest::newRow("negative opening covered by a transfer")
            << 1 << 2
            << QStringList{"avg 2026-03 W2 A=10",
                           "month 2026-03 W2 A EndPrice=-150",
                           "DB0006 W2 出库 ItemMoveOutPrice=22.1818",
                           "DB0006 W1 入库 ItemMoveInPrice=22.1818",
                           "avg 2026-04 W1 A=11.09",
                           "DB0005 W1 出库 ItemMoveOutPrice=177.4545",
                           "DB0005 W2 入库 ItemMoveInPrice=177.4545",
                           "DB0005-XC0002 W2 出库 ItemMoveOutPrice=16.3636",
                           "avg 2026-04 W2 A=11.09",
                           "month 2026-04 W2 A EndQuantity=-1",
                           "month 2026-04 W2 A EndPrice=-11.0909",
                           "month 2026-04 W1 A EndPrice=88.7273"};
        // 13 X1 = 100 + 3 X2 and 15 X2 = 200 + 5 X1: X1 = 35/3, X2 = 155/9.
        QTest::newRow("transfers both ways")
            << 2 << 2
            << QStringList{"avg 2026-03 W1 A=11.67", "avg 2026-03 W2 A=17.22", "DB0002 W1 出库 ItemMoveOutPrice=58.3333",
                           "DB0002 W2 入库 ItemMoveInPrice=58.3333", "DB0003 W2 出库 ItemMoveOutPrice=51.6667",
                           "DB0003 W1 入库 ItemMoveInPrice=51.6667"};
        // 13 X1 = 100 + 3 X2 and 11 X2 = 177.70 + X1: X1 = 11.665, X2 = 17.215
        // exactly, A half away from zero.
        QTest::newRow("transfers both ways, averages at a half")
            << 3 << 2
            << QStringList{"avg 2026-03 W1 A=11.67", "avg 2026-03 W2 A=17.22", "DB0002 W1 出库 ItemMoveOutUnitPrice=11.67",
                           "DB0002 W2 入库 ItemMoveInPrice=11.665", "DB0003 W2 出库 ItemMoveOutPrice=51.645",
                           "DB0003 W2 出库 ItemMoveOutUnitPrice=17.22"};
        // March: 2 issued before anything came in (at 0). April: W1 starts
        // at -2; its receipts (325.24 for 6, X = 54.2067) cover the 2 first:
        // the March delivery takes 108.4133 as an adjustment after the
        // first receipt, and the 4 issued in April cost 4 X = 216.8267,
        // leaving nothing on the empty stock. May: A is the receipt's 56.36.
        QTest::newRow("issued before priced")
            << 4 << 2
            << QStringList{"XC0003 W1 出库 ItemMoveOutUnitPrice=54.21", "XC0003 W1 出库 ItemMoveOutPrice=216.8267",
                           "XC0003 W1 出库 ItemMoveStocksPrice=0",      "CR0001-XC0000 W1 出库 ItemMoveOutPrice=108.4133",
                           "CR0004 W1 入库 ItemMoveStocksPrice=563.6",  "CR0004 W1 入库 ItemMoveStocksUnitPrice=56.36"};
        // W1 ends March at -5 worth -50 (A 10). In April its receipt of 20
        // at 12 covers the 5 it owes first (an adjustment of 5 × 12 - 50 =
        // 10 against the March delivery), and the 15 it then has go to W2
        // at 12: 180. W2: (200 + 180) / 25 = 15.20. Nothing stays on W1.
        QTest::newRow("sent on below zero")
            << 5 << 2
            << QStringList{"DB0005 W1 出库 ItemMoveOutPrice=180", "DB0005 W2 入库 ItemMoveInPrice=180",
                           "CR0004-XC0002 W1 出库 ItemMoveOutPrice=10",  "avg 2026-04 W1 A=12",
                           "avg 2026-04 W2 A=15.2",               "month 2026-04 W1 A EndQuantity=0",
                           "month 2026-04 W1 A EndPrice=0",       "month 2026-04 W2 A EndPrice=380"};
        // As above, W1 also receiving 5 from W3, and W2 sending 5 to W3:
        // 25 X1 = 240 + 5 X3, 30 X2 = 200 + 20 X1, 15 X3 = 300 + 5 X2, so
        // X3 = 25.4884, X1 = 14.6977, X2 = 16.4651; W1's 5 owed pieces are
        // covered for what its empty end leaves, 73.4884: 23.4884 against
        // the March delivery.
        QTest::newRow("sent on below zero, received from the system")
            << 6 << 2
            << QStringList{"DB0006 W1 入库 ItemMoveInPrice=127.4419", "DB0007 W1 出库 ItemMoveOutPrice=293.9535",
                           "DB0007 W2 入库 ItemMoveInPrice=293.9535", "DB0008 W3 入库 ItemMoveInPrice=82.3256",
                           "CR0005-XC0003 W1 出库 ItemMoveOutPrice=23.4884", "avg 2026-04 W2 A=16.47",
                           "avg 2026-04 W3 A=25.49",                  "month 2026-04 W1 A EndPrice=0",
                           "month 2026-04 W2 A EndPrice=411.6279",    "month 2026-04 W3 A EndPrice=254.8837"};
        // A chain: W1 (-5 worth -50) receives 20 at 12 and sends the 15 it
        // then has to W2 (-3 worth -60) at 12; those cover W2's 3 first
        // (36 - 60 = -24 against W2's March delivery), and the 12 left go
        // on to W3 at 12: (300 + 144) / 22 = 20.1818.
        QTest::newRow("sent on below zero, twice")
            << 8 << 2
            << QStringList{"DB0007 W1 出库 ItemMoveOutPrice=180", "DB0007 W2 入库 ItemMoveInPrice=180",
                           "CR0006-XC0003 W1 出库 ItemMoveOutPrice=10",  "DB0007-XC0004 W2 出库 ItemMoveOutPrice=-24",
                           "DB0008 W2 出库 ItemMoveOutPrice=144", "DB0008 W3 入库 ItemMoveInPrice=144",
                           "avg 2026-04 W3 A=20.18",             "month 2026-04 W1 A EndPrice=0",
                           "month 2026-04 W2 A EndPrice=0",      "month 2026-04 W3 A EndPrice=444"};
        // W1 (-5 at 10) and W2 (-3 at 20) both end April on nothing, each
        // last sending to the other. W1's receipt (8 at 12) and W2's
        // transfer in cover what each owes: X1 = (96 + 2 X2) / 10 and X2 =
        // X1, so both 12; the adjustments 60 - 50 = 10 and 36 - 60 = -24,
        // and both stocks end empty, worth 0.
        QTest::newRow("sent on below zero, both covered")
            << 9 << 2
            << QStringList{"DB0006 W1 出库 ItemMoveOutPrice=36", "DB0007 W2 出库 ItemMoveOutPrice=24",
                           "DB0008 W1 出库 ItemMoveOutPrice=24", "CR0005-XC0002 W1 出库 ItemMoveOutPrice=10",
                           "DB0006-XC0003 W2 出库 ItemMoveOutPrice=-24", "month 2026-04 W1 A EndPrice=0",
                           "month 2026-04 W2 A EndPrice=0"};
        // Below 0 and ending on nothing with nothing out: the receipt covers
        // what was owed (-50 for 5, covered for 60): the March delivery
        // takes 10, and the empty stock is worth 0.
        QTest::newRow("below zero, nothing out")
            << 7 << 2
            << QStringList{"CR0003 W1 入库 ItemMoveStocksPrice=10", "CR0003-XC0001 W1 出库 ItemMoveOutPrice=10",
                           "month 2026-04 W1 A EndQuantity=0", "month 2026-04 W1 A EndPrice=0"};
        // W2 (empty) sends 6.75 to W1 and 4 as parts of P, and W1 sends
        // 4.75 back: W2 ends March at -6 worth 0. In April W1 sends its 2
        // and 4 more back (at 0, nothing known), and W2's 6 + 19 at 52.10
        // make its average 989.90 / 25 = 39.596: the 6 owed go at
        // 237.576, 158.384 against the parts (to P) and 79.192 against the
        // transfer to W1, whose twin finds W1 below zero with its goods
        // gone back to W2, where the value came from. It goes on with them
        // (against W1's April transfer) and comes to W2, the cover's own
        // side, on nothing on hand (-6 + 6): the pieces W1's April transfer
        // brought covered what W2 owed, the parts last, so it goes on to
        // P: P 2 worth 158.384 + 79.192 = 237.576, W2 19 worth 752.324;
        // 989.90, all that entered. (It had been booked against itself at
        // W1: P 2 worth 158.384, 79.192 lost. It is no term of W2's own
        // average, 25a = 989.90 + 2a: it comes on nothing on hand, and the
        // 19 received later are not its goods.)
        QTest::newRow("a twin whose goods went back round to where its value came from")
            << 11 << 2
            << QStringList{"DB0003-CZ0001 W2 出库 ItemMoveOutPrice=158.384", "DB0003-DB0000 W2 出库 ItemMoveOutPrice=79.192",
                           "DB0003-DB0000 W1 入库 ItemMoveInPrice=79.192", "DB0003-CZ0001 W2 入库 ItemMoveInPrice=158.384",
                           "CR0004 W2 入库 ItemMoveStocksUnitPrice=39.6", "CR0004 W2 入库 ItemMoveStocksPrice=752.324",
                           "DB0003-DB0000-DB0003 W2 入库 ItemMoveInPrice=79.192",
                           "DB0003-DB0003-CZ0001 W2 入库 ItemMoveInPrice=79.192",
                           "DB0003-DB0003-CZ0001 W2 入库 ItemMoveStocksPrice=237.576"};
        // P: W1 sends 2 it never had to W3 in March (both priced at
        // nothing); in April a customer brings 4 back to W1 and W3 sends
        // its 2 back: W1 and W3 share an average with no value from
        // outside (no single answer), priced apart at their last unit
        // cost, 0. W2 shares no goods with them: it opens April at 2 worth
        // 40.64 (its March assembly, 2 @ 20.32) and its April assembly
        // brings 2 @ 23.38 = 46.76: A = 87.40 / 4 = 21.85. (The ring had
        // priced every warehouse of the item apart: W2 at 20.32, its 4
        // worth 87.40 at 20.32 a piece.)
        QTest::newRow("a ring without outside value beside a warehouse of its own")
            << 12 << 4
            << QStringList{"avg 2026-04 W2 P=21.85", "CZ0002 W2 入库 ItemMoveStocksUnitPrice=21.85",
                           "CZ0002 W2 入库 ItemMoveStocksPrice=87.40", "month 2026-04 W2 P EndPrice=87.40"};
        // W1 sends 7 it never had to W2 (at 0), which delivers 3. In April
        // W1's receipt (15 @ 15.27 = 229.05) covers the 7 it owes, and W2
        // sends 1 back. The cover books 7 X1 - 0 against the transfer, and
        // its twin follows the goods to W2, whose 4 pieces take it:
        // 16 X1 = 229.05 + X2 and 4 X2 = 7 X1, so X1 = 229.05 / 14.25 =
        // 16.07368421 and X2 = 7 X1 / 4 = 28.12894737 (A 28.1289, the
        // piece sent back 28.1289). The twin's row holds 7 X1 = 112.5158
        // rounded, and 112.5158 / 4 = 28.12895 would make A 28.1290: the
        // average is made from X1 exact and rounded once. W2 ends on 3
        // worth 112.5158 - 28.1289 = 84.3869.
        QTest::newRow("a twin priced by its sender's exact average")
            << 14 << 4
            << QStringList{"avg 2026-04 W1 A=16.0737", "avg 2026-04 W2 A=28.1289",
                           "CR0003-DB0000 W2 入库 ItemMoveInPrice=112.5158", "DB0004 W2 出库 ItemMoveOutPrice=28.1289",
                           "DB0004 W2 出库 ItemMoveOutUnitPrice=28.1289", "month 2026-04 W2 A EndPrice=84.3869"};
        // W2 sends 10 it never had to W1 (at 0), which holds 5 for 53.95:
        // X1 = 53.95 / 15 = 3.596667; W1 sends 10 on to W3 (35.9667). In
        // April W1 sends its 5 and 5 more to W2 (10 × 3.596667, 35.9666
        // from the 17.9833 on hand), which covers the 10 it owed: the cover
        // books 35.9666 against the March transfer, and its twin follows
        // those goods at W1. Of them, the April transfer took some back to
        // W2, where the value came from: that share would come round and
        // be shared again, so it all goes with the March transfer to W3,
        // which holds them: 35.9667 + 35.9666 = 71.9333 on 10. W1 ends at
        // -5 worth -17.9833, W2 on nothing: 53.95, all that entered. (It
        // had gone back to W2 and been booked against itself there, lost.)
        QTest::newRow("a twin whose goods went partly back round and partly on")
            << 15 << 2
            << QStringList{"DB0002 W1 出库 ItemMoveOutPrice=35.9667", "DB0003 W2 入库 ItemMoveInPrice=35.9666",
                           "DB0003-DB0001 W2 出库 ItemMoveOutPrice=35.9666", "DB0003-DB0001 W2 出库 ItemMoveStocksPrice=0",
                           "DB0003-DB0001-DB0002 W3 入库 ItemMoveInPrice=35.9666",
                           "DB0003-DB0001-DB0002 W3 入库 ItemMoveStocksPrice=71.9333",
                           "DB0003 W1 出库 ItemMoveStocksPrice=-17.9833"};
        // March: W1 and W3 send 10.5 and 2 they never had to W2 (at 0),
        // which receives 4 for 174.36. In April W2 sends all 16.5 to W3
        // (174.36), where 2 cover what W3 owed: 16.5 X3 = 174.36 + 2 X3 +
        // 73.9709 (its own cover's twin comes round with the goods as a
        // term; the twin below comes on goods on hand), X3 = 248.3309 /
        // 14.5 = 17.126269, the cover 34.2525. W2, at nothing, sends 7 to
        // W1 at 10.5673 (73.9709), which cover 7 of the 10.5 W1 owed: its
        // twin follows those goods at W2 on to W3 with the April transfer,
        // though 2 of them covered what W3 owed for goods sent to W2: the
        // 14.5 W3 holds take it. W1 -3.5 worth 0, W2 -7 worth -73.9709, W3
        // 248.3309: 174.36. (It had been booked against itself at W2, lost.)
        QTest::newRow("a twin whose goods covered what their next pair owed and stay there")
            << 16 << 4
            << QStringList{"DB0004 W1 入库 ItemMoveInPrice=73.9709", "DB0004-DB0000 W1 出库 ItemMoveStocksPrice=0",
                           "DB0003-DB0001 W3 出库 ItemMoveOutPrice=34.2525",
                           "DB0004-DB0000-DB0003 W2 出库 ItemMoveStocksPrice=-73.9709",
                           "DB0004-DB0000-DB0003 W3 入库 ItemMoveInPrice=73.9709",
                           "DB0004-DB0000-DB0003 W3 入库 ItemMoveStocksPrice=248.3309"};
        // March: W3's 8 for 286.32 and 7 W2 never had (at 0): X3 =
        // 286.32 / 15 = 19.088; it issues 8 and 4 as parts of P (76.352),
        // and the 7 came while it owed those 4: it ends on 3 worth 57.264.
        // In April it sends them to W2, which covers 3 of the 7 it owed for
        // them: 57.264 against its March transfer, whose twin follows its
        // goods at W3. Of them, 4 covered the parts and 3 went back round
        // to W2: that share would come back to the same goods and be
        // shared again, so the parts take it all, 57.264 (on to Q, the
        // product without a price: 133.616 less P's 93.72 = 39.896). Item
        // A: 286.32 = 133.616 + 19.088 + 76.352 + 57.264; W2 ends at -4
        // worth 0, W3 on nothing. (It had been booked against itself at
        // W2, lost.)
        QTest::newRow("a twin whose goods covered parts owed, the rest back round")
            << 17 << 2
            << QStringList{"DB0005 W2 入库 ItemMoveInPrice=57.264", "DB0005-DB0004 W2 出库 ItemMoveStocksPrice=0",
                           "DB0005-DB0004-CZ0003 W3 出库 ItemMoveOutPrice=57.264",
                           "DB0005-DB0004-CZ0003 W3 出库 ItemMoveStocksPrice=0",
                           "DB0005-DB0004-CZ0003 W3 入库 ItemMoveInPrice=39.896"};
        // W1 takes 2 back from a customer before it knows any cost and
        // sends them to W2; its April receipt (14.79) is the first unit
        // cost it comes to know: the 2 came back at 29.58 and W2's March
        // average is 14.79, the unit cost they entered at, exactly (it had
        // been refused as beyond the range, 14.79 read as a binary
        // fraction a hair below it).
        QTest::newRow("goods that came back at a cost known later, sent on")
            << 18 << 4
            << QStringList{"ST0000 W1 出库 ItemMoveOutPrice=-29.58", "DB0001 W1 出库 ItemMoveOutPrice=29.58",
                           "DB0001 W2 入库 ItemMoveInPrice=29.58", "DB0001 W2 入库 ItemMoveStocksUnitPrice=14.79"};
        // March, one system: W2 receives 184.70 and 217.40 and 4 from W1,
        // W1 the 5 W3 sent it before it had any, W3 the 19 W2 sends on:
        // X = 402.10 / 15 = 26.806667 everywhere (A 26.81). W3's 5 go at
        // 134.0333; W1 passes 1 on as a part (26.8067) and 4 to W2
        // (107.2267), 0.0001 more than it received: it ends at nothing
        // with only those out, so its last transfer takes the rest,
        // 107.2266. W2 then ends at nothing the same way, its 19 going at
        // 509.3267 for 509.3266 received: its transfer takes that rest on
        // to W3, 509.3266, where 14 stay worth 375.2933. 402.10 = 375.2933
        // + 26.8067. (W2 had been left worth -0.0001 on no stock: the rest
        // went one warehouse along, not two, and the transfer was refused.)
        QTest::newRow("a rest passed on along a chain")
            << 19 << 2
            << QStringList{"DB0001 W3 出库 ItemMoveOutPrice=134.0333", "DB0001 W1 入库 ItemMoveInPrice=134.0333",
                           "CZ0002 W1 出库 ItemMoveOutPrice=26.8067", "DB0003 W1 出库 ItemMoveOutPrice=107.2266",
                           "DB0003 W2 入库 ItemMoveInPrice=107.2266", "DB0005 W2 出库 ItemMoveOutPrice=509.3266",
                           "DB0005 W2 出库 ItemMoveStocksPrice=0", "DB0005 W3 入库 ItemMoveStocksPrice=375.2933",
                           "avg 2026-03 W3 A=26.81", "month 2026-03 W1 A EndPrice=0",
                           "month 2026-03 W2 A EndPrice=0", "month 2026-03 W3 A EndPrice=375.2933"};
        // March: W2 gives A as parts of P to W2 (1) and W3 (2, with Q)
        // and sends 1 to W1, all before it had any: it opens April at -4
        // worth 0. In April its receipt (182.61 for 3) and the 1 back from
        // W1 (worth 0) cover the 4 at 182.61 / 4 = 45.6525: the covers
        // book 45.6525 against CZ0000's part, 91.305 against CZ0001's and
        // 45.6525 against the transfer to W1. That one's twin comes to W1
        // on no stock (its piece went back to W2), goes on to W2, again
        // on no stock (the piece covered CZ0000's part), and on to P at
        // W2 beside CZ0000's own twin: two twins of 45.6525 on P, which
        // has delivered 9 of its 3 (at 0, the parts' worth), each booked
        // against the delivery. P at W2: 0 + 91.305 - 91.305 on 3, X 0,
        // ending at -6 worth 0. Item A: 182.61 = 45.6525 + 91.305 +
        // 45.6525 gone with the parts; item P: 45.6525 + 45.6525 +
        // 68.4788 (W3's share of CZ0001, 3 of P and 1 of Q) = 91.305
        // against the delivery + 68.4788 on hand. (The reference had taken
        // the two bookings off each twin, P's average at -30.435.)
        QTest::newRow("two twins of one cover booked at one product")
            << 20 << 2
            << QStringList{"DB0005-CZ0000 W2 出库 ItemMoveOutPrice=45.6525", "DB0005-CZ0001 W2 出库 ItemMoveOutPrice=91.305",
                           "DB0005-DB0002 W2 出库 ItemMoveOutPrice=45.6525", "DB0005-DB0002 W1 入库 ItemMoveInPrice=45.6525",
                           "DB0005-DB0005-CZ0000 W2 入库 ItemMoveInPrice=45.6525", "XC0004 W2 出库 ItemMoveOutPrice=0",
                           "XC0004 W2 出库 ItemMoveStocksPrice=0"};
        // March, one system: W2 receives 12 at 13.13 and W3's 8, W3 W2's
        // 4.75: X = 13.13 at both. W3 goes below zero by the 8 it sends
        // back: it opens April at -4.25 worth -55.8025, all owed by DB0005.
        // April: W2 sends all it holds, 5.25 (68.9325), back to W3 and then
        // takes in 6 at 5.16: X2 = (68.9325 + 30.96) / 11.25 = 8.879333,
        // DB0006 carries 46.6165. Its 5.25 cover W3's 4.25 at X3; the
        // difference, 4.25 X3 - 55.8025, is booked against DB0005, whose
        // goods went to W2 and came back by DB0006: its twin follows them
        // (DB0006-DB0005 at W2, on no stock, on with DB0006) back to W3, a
        // term of W3's own equation: 5.25 X3 = 46.6165 + 4.25 X3 - 55.8025,
        // X3 = -9.186. The goods that came up to the twin (5.25 less the
        // 4.25 that covered, at X3, with the twin) are then the 1 piece
        // W3 holds worth -9.186 (-55.8025 + 46.6165, whatever X3): it is
        // worth 0 and the -9.186 is booked at once against W3's delivery
        // XC0001 (DB0006-DB0006-XC0001), the term without it: X3 = 0, the
        // cover books 4.25 × 0 - 55.8025 = -55.8025 against DB0005 and the
        // twin brings the same back. W3 ends on 1 piece worth 0, W2 on 6 ×
        // 8.879333 = 53.276. 157.56 + 30.96 in = 11 × 13.13 delivered -
        // 9.186 booked + 53.276. (W3's average had been 39.04: the goods'
        // walk to the twin left out the 4.25 that covered, and booked
        // 5.25 × -9.186 off; the reference had taken the twin passed on at
        // what its row holds, an average of the program's own making.)
        QTest::newRow("a cover's twin round to its own warehouse, worth less than zero there")
            << 22 << 2
            << QStringList{"DB0005 W3 出库 ItemMoveOutUnitPrice=13.13", "DB0005 W3 出库 ItemMoveStocksPrice=-55.8025",
                           "DB0006 W2 出库 ItemMoveOutPrice=46.6165", "DB0006 W2 出库 ItemMoveOutUnitPrice=8.88",
                           "DB0006-DB0005 W3 出库 ItemMoveOutPrice=-55.8025",
                           "DB0006-DB0005 W2 入库 ItemMoveInPrice=-55.8025",
                           "DB0006-DB0005-DB0006 W3 入库 ItemMoveInPrice=-55.8025",
                           "DB0006-DB0006-XC0001 W3 出库 ItemMoveOutPrice=-9.186",
                           "DB0006-DB0006-XC0001 W3 出库 ItemMoveStocksPrice=0",
                           "CR0007 W2 入库 ItemMoveStocksPrice=53.276"};
        QTest::newRow("transfers both ways, four places")
            << 2 << 4 << QStringList{"avg 2026-03 W1 A=11.6667", "avg 2026-03 W2 A=17.2222"};
    }
    void handWorked()
    {
        QFETCH(int, which);
        QFETCH(int, unitPlaces);
        QFETCH(QStringList, figures);
        Fixture f;
        Sequence s = handCase(which);
        s.unitPlaces = unitPlaces;
        std::vector<int> all(s.steps.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        const Outcome o = run(f.db, s, all);
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
        QCOMPARE(o.refused + o.skipped, 0);
        QStringList wrong;
        for (const QString &figure : figures) {
            const QString what = figure.section(QLatin1Char('='), 0, 0);
            const double want = figure.section(QLatin1Char('='), 1).toDouble();
            const double got = storedFigure(f.db, what);
            if (!(std::fabs(got - want) <= 0.00011))
                wrong << QStringLiteral("%1: %2, by hand %3").arg(what).arg(got, 0, 'f', 4).arg(want, 0, 'f', 4);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.join('\n')));
    }

    // W3 (empty) sends 3 to W1 and receives 13 at 3.15 (40.95); W1 sends
    // 5 back, and W3 sends 2 back to the supplier at 21.61 (43.22): the
    // 11 pieces the firm holds would be worth -2.27, W3's 13 on hand less
    // than zero at the month's one average of both (W1's goods are W3's
    // own): the return is refused, and judged so with what the transfer
    // brings once the return stands, not what it brought before.
    void returnBeyondGoodsThatWentRound()
    {
        Fixture f;
        const Sequence s = handCase(10);
        const std::vector<int> all{0, 1, 2, 3};
        const Outcome o = run(f.db, s, all);
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
        QCOMPARE(o.refused, 1);
        QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.join('\n')));
    }

    // "at the first unit cost": W2 takes 3 back from a customer on 7
    // March and receives 11 at 13.92
    // (153.12) on the 25th: the 3 came back at the first unit cost W2 comes
    // to know, 153.12 / 11 = 13.92, 41.76 together. A return of 2 to the
    // supplier at 56.76 (113.52) dated the 20th leaves the 1 piece on hand
    // then worth 41.76 - 113.52 = -71.76: refused (goods that came back
    // are goods on hand, as goods received are).
    // "at the month's average": W2 takes 1 back from a customer on 6 March and receives 11 at 15.95
    // (175.45) back-dated to the 1st: the piece comes back at the month's
    // average, 175.45 / 11 = 15.95. A return of 5 to the supplier at 36.51
    // (182.55) on the 29th changes that average: 7 X = 175.45 + X -
    // 182.55, X = -7.10 / 6 = -1.1833, the 7 pieces on hand worth -8.2833:
    // refused. (Judged with the piece at the 15.95 it came back at before
    // the return, 175.45 + 15.95 - 182.55 = 8.85 on 7, it had looked
    // allowed, and the refusal a fault.)
    void returnBeyondGoodsThatCameBack_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<double>("cameBackAt");  // the piece's stored out price of its coming back
        QTest::newRow("at the first unit cost") << 13 << -41.76;
        QTest::newRow("at the month's average") << 21 << -15.95;
    }
    void returnBeyondGoodsThatCameBack()
    {
        QFETCH(int, which);
        QFETCH(double, cameBackAt);
        Fixture f;
        const Sequence s = handCase(which);
        const Outcome o = run(f.db, s, {0, 1, 2});
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
        QCOMPARE(o.refused, 1);
        QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.join('\n')));
        QCOMPARE(storedFigure(f.db, QStringLiteral("ST0000 W2 出库 ItemMoveOutPrice")), cameBackAt);
    }

    // March, nothing priced: W1 sends 6 it never had to W2 (DB0000), W2
    // sends them back (DB0001) and, dated before both, delivers 8
    // (XC0002): W2 opens April at -8 worth 0, DB0001 owing the 6 that went
    // down last, XC0002 the 2 before them. April: W2 receives 14 for
    // 103.04 (7.36, the month's average under the monthly method, the
    // receipt's unit cost under the moving one) and covers the 8: 44.16
    // against DB0001 and 14.72 against XC0002. DB0001's goods covered what
    // W1 owed for DB0000, whose goods covered 6 of the 8 XC0002 delivered
    // at W2: the twin goes W1 → W2 (CR0003-DB0001-DB0000, 44.16) and is
    // booked there at once against XC0002 (CR0003-DB0000-XC0002; under the
    // moving average CR0003-DB0001DB0000-XC0002), which
    // carries 58.88 = 8 × 7.36. W2 holds 6 worth 103.04 - 58.88 = 44.16
    // (all that entered, nothing on W1). A return of 4 at 36.15 (144.60)
    // leaves 2 worth 44.16 - 144.60 = -100.44 (counted from the month's
    // start at nothing, 103.04 - 144.60 = -41.56 on 10): refused, under
    // both methods, and the reference judges it so. (It had counted the
    // twin's 44.16 as on hand at W2 without what is booked at once after
    // it, 103.04 + 44.16 - 144.60 = 2.60, and took the refusal for a fault;
    // seed 302333 with KELVO_COST_SEND_ALL=40.)
    void returnBeyondWhatCoversLeft_data() { test::costMethodRows(); }
    void returnBeyondWhatCoversLeft()
    {
        QFETCH(int, costType);
        Fixture f;
        const Sequence s = handCase(23);
        if (costType == 2) {
            const Outcome o = run(f.db, s, {0, 1, 2, 3, 4});
            QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
            QCOMPARE(o.refused, 1);
            QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.join('\n')));
        } else {
            resetLedger(f.db, s);
            f.db.exec(QStringLiteral("UPDATE CompanyTable SET CostType = 1"));
            PostingOptions po;
            po.costType = 1;
            po.unitPriceDecimals = s.unitPlaces;
            QString refusal;
            for (int i = 0; i < int(s.steps.size()); ++i) {
                StockDocument doc;
                doc.number = number(s.steps[size_t(i)], i);
                doc.date = s.steps[size_t(i)].date;
                doc.createTime = QDateTime(doc.date, QTime(8, 0).addSecs(i));
                try {
                    runDocumentTransaction(f.db, [&] { StockPosting(f.db, po).audit(doc, linesOf(s.steps[size_t(i)])); });
                } catch (const PostingRefused &e) {
                    refusal += doc.number + QLatin1Char(' ') + e.message();
                }
            }
            QVERIFY2(refusal.startsWith(QStringLiteral("CT0004 ")) && refusal.contains(QStringLiteral("尚有库存而成本金额小于零")),
                     qPrintable(refusal));
        }
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'CT0004'")).toInt(), 0);
        QVERIFY(db::proc::itemValueBalance(f.db, QStringLiteral("A"), QStringLiteral("2026-03-01"), costType).holds());
        const auto wrong = [&](const QStringList &figures) {
            QStringList out;
            for (const QString &figure : figures) {
                const double want = figure.section(QLatin1Char('='), 1).toDouble();
                const double got = storedFigure(f.db, figure.section(QLatin1Char('='), 0, 0));
                if (!(std::fabs(got - want) <= 0.00011))
                    out << QStringLiteral("%1: %2").arg(figure).arg(got, 0, 'f', 4);
            }
            return out.join(QLatin1Char('\n'));
        };
        QCOMPARE(wrong({"CR0003-DB0001 W2 出库 ItemMoveOutPrice=44.16", "CR0003-XC0002 W2 出库 ItemMoveOutPrice=14.72",
                        "CR0003-DB0001 W1 入库 ItemMoveInPrice=44.16", "CR0003-DB0001-DB0000 W1 出库 ItemMoveOutPrice=44.16",
                        "CR0003-DB0001-DB0000 W2 入库 ItemMoveInPrice=44.16"}),
                 QString());
        // The twin is booked at once against the delivery its goods covered,
        // under either method (the moving average names the row by the
        // transfers its walk went through).
        QCOMPARE(wrong({costType == 1 ? "CR0003-DB0001DB0000-XC0002 W2 出库 ItemMoveOutPrice=44.16"
                                      : "CR0003-DB0000-XC0002 W2 出库 ItemMoveOutPrice=44.16"}),
                 QString());
        QSqlQuery held = f.db.exec(QStringLiteral("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE "
                                                  "WarehouseNo = 'W2' AND ItemNo = 'A' ORDER BY ItemMoveDate DESC, "
                                                  "ItemMoveWorkDate DESC, ItemMovePostNo DESC, RelationNo DESC, Itm DESC, "
                                                  "MoveType = '出库' DESC LIMIT 1"));
        QVERIFY(held.next());
        QCOMPARE(held.value(0).toDouble(), 6.0);
        QCOMPARE(Money::of(held.value(1).toDouble()), Money::of(44.16));
    }

    // A posting after which a value of the month would lie beyond what the
    // cost code records (±100,000,000,000: one piece worth 60,000,000,000
    // joins another) is refused with a message that names the item and
    // the warehouse; nothing of it is stored, and what was stored before
    // stays as the reference has it.
    void valueBeyondMoney_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a second receipt") << int(Kind::Receipt);
        QTest::newRow("a transfer onto it") << int(Kind::Transfer);
    }
    void valueBeyondMoney()
    {
        QFETCH(int, kind);
        Fixture f;
        test::addItems(f.db, {test::TestItem("BIG")});
        Sequence s;
        Step first;
        first.kind = Kind::Receipt;
        first.date = QDate(2026, 3, 2);
        first.wh = QStringLiteral("W1");
        first.item = QStringLiteral("BIG");
        first.qty = 1;
        first.price = 60000000000.0;
        s.steps.push_back(first);
        if (Kind(kind) == Kind::Transfer) {
            // W2 holds one as well and passes it on to W1.
            Step other = first;
            other.wh = QStringLiteral("W2");
            s.steps.push_back(other);
        }
        std::vector<int> all(s.steps.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        const Outcome before = run(f.db, s, all);
        QVERIFY2(before.errors.isEmpty(), qPrintable(before.errors.join('\n')));
        QCOMPARE(before.refused, 0);
        const QStringList ledger = test::tableRows(f.db, QStringLiteral("ItemMoveTable"));
        const QStringList stock = test::tableRows(f.db, QStringLiteral("StocksTable"));
        StockDocument doc;
        doc.number = QStringLiteral("XX9999");
        doc.date = QDate(2026, 3, 5);
        doc.createTime = QDateTime(doc.date, QTime(9, 0));
        QList<StockLine> lines;
        if (Kind(kind) == Kind::Transfer)
            lines = {stockLine(MoveKind::TransferOut, 1, QStringLiteral("W2"), QStringLiteral("BIG"), 1, 0),
                     stockLine(MoveKind::TransferIn, 1, QStringLiteral("W1"), QStringLiteral("BIG"), 1, 0)};
        else
            lines = {stockLine(MoveKind::PurchaseReceipt, 1, QStringLiteral("W1"), QStringLiteral("BIG"), 1,
                               60000000000.0)};
        PostingOptions po;
        po.costType = 2;
        po.unitPriceDecimals = 2;
        QString message;
        try {
            runDocumentTransaction(f.db, [&] { StockPosting(f.db, po).audit(doc, lines); });
        } catch (const PostingRefused &e) {
            message = e.message();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("not refused as a posting: %1").arg(QString::fromUtf8(e.what()))));
        }
        QVERIFY2(message.contains(QStringLiteral("BIG")) && message.contains(QStringLiteral("W1")),
                 qPrintable(QStringLiteral("message: ") + message));
        QCOMPARE(test::tableRows(f.db, QStringLiteral("ItemMoveTable")), ledger);
        QCOMPARE(test::tableRows(f.db, QStringLiteral("StocksTable")), stock);
        test::monthref::Settings settings;
        settings.unitPlaces = 2;
        const QStringList differences = test::monthref::check(f.db, settings);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    }

    // Eight workstations posting receipts, deliveries, transfers both ways
    // and assemblies at once under the monthly average, over a month's end:
    // what they leave (once stale costs are brought up to date, and equal to
    // a full recompute) is what the reference gives.
    void workstations_data()
    {
        QTest::addColumn<bool>("refuseShortage");
        QTest::newRow("negative stock allowed") << false;
        QTest::newRow("negative stock refused") << true;
    }
    void workstations()
    {
        QFETCH(bool, refuseShortage);
        test::TestDatabase t;
        t->exec(QStringLiteral("UPDATE CompanyTable SET CostType = 2, UnitPrice = 2"));
        // KELVO_COST_SOAK_ROUNDS runs more rounds (two by default).
        const unsigned rounds = unsigned(std::max(1, qEnvironmentVariableIsSet("KELVO_COST_SOAK_ROUNDS")
                                                         ? qEnvironmentVariableIntValue("KELVO_COST_SOAK_ROUNDS")
                                                         : 2));
        for (unsigned seed = 1; seed <= rounds; ++seed) {
            test::SoakRun run;
            run.costType = 2;
            run.seed = seed;
            run.stations = 8;
            run.documents = 6;
            run.refuseShortage = refuseShortage;
            const test::SoakOutcome o = test::runSoak(t, t.db(), run);
            QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join("; ")));
            QVERIFY(o.posted > 0);
            QVERIFY2(o.differences.isEmpty(), qPrintable(o.differences.mid(0, 10).join("\n")));
            test::monthref::Settings settings;
            settings.unitPlaces = 2;
            const QStringList differences = test::monthref::check(t.db(), settings);
            QVERIFY2(differences.isEmpty(),
                     qPrintable(QStringLiteral("seed %1:\n").arg(seed) + differences.mid(0, 12).join("\n")));
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestCostReference)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_costreference.moc"
