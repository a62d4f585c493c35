// KELVO_DB_TEST
// An item's value is conserved across its warehouses, whatever the order
// of the postings: for every item, what entered from outside (receipts less
// refunds of goods sent back to the supplier, priced assembly products; an
// unpriced product what its parts left with) equals the value on hand in all
// warehouses plus what left for good (deliveries less goods that came back,
// parts consumed, and the adjustments booked against those rows or against
// a return to the supplier). Transfers, a cover's difference against a
// transfer's issue and its twin where the goods went move value between the
// warehouses of the item and count nothing; a value booked against any other
// row (a twin) is value lost. The test reads what entered from its own
// documents and classifies the ledger's rows by the documents it numbered
// itself (an adjustment by the document it names last), apart from the cost
// code.
//
// Seeded sequences under both methods: transfer circles and chains that run
// warehouses below zero, transfers of all a warehouse holds, warehouses
// emptied and refilled, assemblies priced and unpriced, returns to the
// supplier and from customers, cancel-audits of issues and receipts,
// back-dated documents; after every posting the balance above, and at the
// end the ledger against a recompute of the whole ledger; sequences they
// found as fixed cases. A failure prints its seed and the fewest documents
// that still fail (KELVO_CONSERVE_DUMP names a file that takes the ledger
// of each failing run).
// KELVO_CONSERVE_SEQUENCES sets the number of sequences of each method,
// KELVO_CONSERVE_SEED the first seed; with KELVO_CONSERVE_KEEP_GOING=1
// every failing seed is listed.
#include "core/stockposting.h"
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include "costlines.h"
#include "dropsteps.h"
#include <QtTest>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

using test::addCostItem;
using test::costLine;

// ---- Documents -------------------------------------------------------------

struct Step {
    enum Kind { Receive, Deliver, Return, SendBack, Transfer, Assemble, Cancel } kind = Receive;
    int id = 0;  // the document's serial: its number and entry time
    QString wh, to, item;
    double qty = 0;
    Money amount;      // receipts, refunds; a priced product's amount
    int day = 1;       // from 2026-03-01
    int cancels = 0;   // Cancel: the id of the document it takes back
    QString number() const
    {
        static const char *prefix[] = {"CR", "XC", "ST", "CT", "DB", "CZ", "--"};
        return QStringLiteral("%1%2").arg(QLatin1String(prefix[kind])).arg(id, 4, 10, QLatin1Char('0'));
    }
    QString text() const
    {
        const QString d = QStringLiteral("#%1 d%2 ").arg(id).arg(day);
        const QString q = QString::number(qty, 'g', QLocale::FloatingPointShortest);
        switch (kind) {
        case Receive:
            return d + QStringLiteral("%1 %2 +%3 for %4").arg(wh, item, q, amount.toString(2));
        case Deliver:
            return d + QStringLiteral("%1 %2 -%3").arg(wh, item, q);
        case Return:
            return d + QStringLiteral("%1 %2 returned +%3").arg(wh, item, q);
        case SendBack:
            return d + QStringLiteral("%1 %2 sent back -%3 for %4").arg(wh, item, q, amount.toString(2));
        case Transfer:
            return d + QStringLiteral("%1->%2 %3 %4").arg(wh, to, item, q);
        case Assemble:
            return d + QStringLiteral("%1 %2 x%3 into P%4").arg(wh, item, q,
                                                                amount.units() ? QStringLiteral(" for ") + amount.toString(2)
                                                                               : QString());
        case Cancel:
            return QStringLiteral("#%1 cancel #%2").arg(id).arg(cancels);
        }
        return {};
    }
    QString date() const { return QDate(2026, 3, 1).addDays(day - 1).toString("yyyy-MM-dd"); }
    QList<StockLine> lines() const
    {
        switch (kind) {
        case Receive:
            return {costLine(MoveKind::PurchaseReceipt, wh, item, qty, amount)};
        case Deliver:
            return {costLine(MoveKind::SalesDelivery, wh, item, qty, Money())};
        case Return:
            return {costLine(MoveKind::SalesReturn, wh, item, qty, Money())};
        case SendBack:
            return {costLine(MoveKind::PurchaseReturn, wh, item, qty, amount)};
        case Transfer:
            return {costLine(MoveKind::TransferOut, wh, item, qty, Money()), costLine(MoveKind::TransferIn, to, item, qty, Money())};
        case Assemble:
            return {costLine(MoveKind::AssemblyIn, wh, "P", 1, amount, 1), costLine(MoveKind::AssemblyOut, wh, item, qty, Money(), 2)};
        case Cancel:
            break;
        }
        return {};
    }
};

// A step as Step::text() prints it ("#12 d33 W1->W2 A 3", "#4 d14 W3 A +4
// for 149.24", "#5 cancel #1"), so that a printed sequence is a fixed case.
Step stepOf(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^#(\\d+) (?:cancel #(\\d+)|d(\\d+) (\\w+)(?:->(\\w+))? (\\w+) (returned \\+|sent back -|x|\\+|-)?([0-9.]+)"
        "(?: into P)?(?: for ([0-9.]+))?)$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        qFatal("not a step: %s", qPrintable(text));
    Step s;
    s.id = m.captured(1).toInt();
    if (!m.captured(2).isEmpty()) {
        s.kind = Step::Cancel;
        s.cancels = m.captured(2).toInt();
        return s;
    }
    s.day = m.captured(3).toInt();
    s.wh = m.captured(4);
    s.to = m.captured(5);
    s.item = m.captured(6);
    const QString how = m.captured(7);
    s.qty = m.captured(8).toDouble();
    s.kind = !s.to.isEmpty() ? Step::Transfer : how == "+" ? Step::Receive : how == "-" ? Step::Deliver
             : how == "returned +" ? Step::Return : how == "sent back -" ? Step::SendBack : Step::Assemble;
    if (!m.captured(9).isEmpty())
        s.amount = Money::of(m.captured(9).toDouble());
    return s;
}

StockDocument documentOf(const Step &s)
{
    StockDocument d;
    d.number = s.number();
    d.date = QDate::fromString(s.date(), "yyyy-MM-dd");
    d.createTime = QDateTime(d.date, QTime(8, 0).addSecs(s.id));
    return d;
}

PostingOptions optionsOf(int costType)
{
    PostingOptions o;
    o.costType = costType;
    o.unitPriceDecimals = 4;
    return o;
}

// Two items in three warehouses that start empty, over three months, in
// runs: a circle or chain of transfers (each of what its sender holds,
// all of it, or more), a warehouse emptied by a delivery and refilled,
// receipts, deliveries beyond the stock, returns both ways, assemblies
// priced or not, cancel-audits of documents already posted; a fifth of the
// documents back-dated.
QList<Step> generate(quint32 seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QStringList whs{"W1", "W2", "W3"};
    QHash<QString, double> held;  // as generated, by warehouse and item
    QList<Step> steps;
    int day = 1;
    const auto next = [&](Step::Kind kind, const QString &wh, const QString &item, double qty) -> Step & {
        Step s;
        s.kind = kind;
        s.id = int(steps.size()) + 1;
        s.wh = wh;
        s.item = item;
        s.qty = qty;
        day = std::min(84, day + pick(0, 5));
        s.day = pick(0, 4) == 0 ? pick(1, 84) : day;
        const double sign = kind == Step::Receive || kind == Step::Return ? 1 : kind == Step::Transfer || kind == Step::Cancel ? 0 : -1;
        held[wh + item] += sign * qty;
        steps << s;
        return steps.last();
    };
    const auto moveAll = [&](const QString &from, const QString &to, const QString &item, int extra) {
        const double q = std::max(1.0, held.value(from + item)) + extra;
        Step &t = next(Step::Transfer, from, item, q);
        t.to = to;
        held[from + item] -= q;
        held[to + item] += q;
    };
    const int runs = pick(3, 7);
    for (int run = 0; run < runs; ++run) {
        const QString item = pick(0, 3) ? QStringLiteral("A") : QStringLiteral("B");
        const QString wh = whs[pick(0, 2)];
        switch (pick(0, 6)) {
        case 0: {  // a circle of transfers
            const int start = pick(0, 2);
            for (int k = 0; k < 3; ++k)
                moveAll(whs[(start + k) % 3], whs[(start + k + 1) % 3], item, pick(-1, 2));
            break;
        }
        case 1:  // a chain out of a warehouse
            moveAll(wh, whs[(whs.indexOf(wh) + 1) % 3], item, pick(0, 3));
            moveAll(whs[(whs.indexOf(wh) + 1) % 3], whs[(whs.indexOf(wh) + 2) % 3], item, pick(-1, 1));
            break;
        case 2: {  // emptied and refilled
            next(Step::Deliver, wh, item, std::max(1.0, held.value(wh + item)) + pick(0, 2));
            const int q = pick(1, 6);
            next(Step::Receive, wh, item, q).amount = Money::fromUnits(std::int64_t(q) * pick(1, 400) * 1000 + pick(0, 9) * 100);
            break;
        }
        case 3: {  // assembly, priced or not
            Step &a = next(Step::Assemble, wh, item, pick(1, 4));
            if (pick(0, 1))
                a.amount = Money::fromUnits(std::int64_t(pick(1, 900)) * 1000);
            break;
        }
        case 4: {  // returns both ways
            if (pick(0, 1)) {
                next(Step::Return, wh, item, pick(1, 3));
            } else {
                const int q = pick(1, 3);
                next(Step::SendBack, wh, item, q).amount = Money::fromUnits(std::int64_t(q) * pick(1, 400) * 1000);
            }
            break;
        }
        case 5: {  // a cancel-audit of an issue or a receipt already there
            QList<int> ids;
            for (const Step &s : std::as_const(steps))
                if (s.kind != Step::Cancel)
                    ids << s.id;
            if (!ids.isEmpty())
                next(Step::Cancel, {}, {}, 0).cancels = ids[pick(0, int(ids.size()) - 1)];
            break;
        }
        default:
            break;
        }
        // Receipts and deliveries around the run.
        for (int k = pick(1, 3); k > 0; --k) {
            const QString w = whs[pick(0, 2)];
            const int q = pick(1, 9);
            if (pick(0, 2))
                next(Step::Receive, w, item, q).amount = Money::fromUnits(std::int64_t(q) * pick(1, 400) * 1000 + pick(0, 9) * 100);
            else
                next(Step::Deliver, w, item, q);
        }
    }
    return steps;
}

// ---- The balance, from the test's own documents ----------------------------

// The document a booked adjustment names last ("CR0005-DB0002-XC0003":
// XC0003).
QString namedLast(const QString &relationNo) { return relationNo.section(QLatin1Char('-'), -1); }

// What breaks the balance of any item: "item: entered …, on hand …, left
// for good …, moved to the product …".
QStringList unbalanced(db::Database &db, const QList<Step> &posted)
{
    QSet<QString> priced, unpriced;
    QHash<QString, Money> entered;
    for (const Step &s : posted) {
        if (s.kind == Step::Receive)
            entered[s.item] += s.amount;
        if (s.kind == Step::SendBack)
            entered[s.item] -= s.amount;
        if (s.kind == Step::Assemble && s.amount.units() != 0) {
            entered["P"] += s.amount;
            priced << s.number();
        } else if (s.kind == Step::Assemble) {
            unpriced << s.number();
        }
    }
    QHash<QString, Money> onHand, forGood, moved;
    QSqlQuery q = db.exec("SELECT WarehouseNo, ItemNo, RelationNo, MoveType, MoveCase, ItemMoveInPrice, ItemMoveOutPrice, "
                          "ItemMoveStocksPrice FROM ItemMoveTable ORDER BY WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, "
                          "ItemMovePostNo, RelationNo, Itm, MoveType = '出库'");
    QHash<QString, Money> last;
    while (q.next()) {
        const QString item = q.value(1).toString(), no = q.value(2).toString();
        const bool in = q.value(3).toString() == "入库";
        const Money costOut = Money::of(q.value(6).toDouble());
        last[q.value(0).toString() + "/" + item] = Money::of(q.value(7).toDouble());
        // The document the row is of or is booked against.
        const QString doc = no.contains('-') ? namedLast(no) : no;
        const QString kind = doc.left(2);
        // In rows count by the documents (entered above); a twin moves value
        // between warehouses, or brings a product what its part's cover
        // booked against the part (counted there).
        if (in)
            continue;
        if (kind == "XC" || kind == "ST" || kind == "CT" || (kind == "CZ" && priced.contains(doc)))
            forGood[item] += costOut;
        else if (kind == "CZ" && unpriced.contains(doc))
            moved[item] += costOut;
    }
    q.finish();
    for (auto it = last.constBegin(); it != last.constEnd(); ++it)
        onHand[it.key().section('/', 1)] += it.value();
    Money toProduct;
    for (const Money &m : std::as_const(moved))
        toProduct += m;
    entered["P"] += toProduct;
    QStringList broken;
    QSet<QString> items;
    for (const auto *h : {&entered, &onHand, &forGood})
        for (auto it = h->constBegin(); it != h->constEnd(); ++it)
            items.insert(it.key());
    for (const QString &item : std::as_const(items))
        if (entered.value(item) != onHand.value(item) + forGood.value(item) + moved.value(item))
            broken << QStringLiteral("%1: entered %2, on hand %3, left for good %4, to the product %5")
                          .arg(item, entered.value(item).toString(4), onHand.value(item).toString(4),
                               forGood.value(item).toString(4), moved.value(item).toString(4));
    return broken;
}

QStringList ledgerText(db::Database &db)
{
    return test::tableRows(db, "ItemMoveTable", "RelationNo, WarehouseNo, ItemNo, Itm, MoveType");
}

// The ledger as recomputing every cost from the beginning leaves it (run
// and rolled back), against the ledger as the postings left it.
QStringList differsFromFullRecompute(db::Database &db, int costType)
{
    const QStringList posted = ledgerText(db);
    db.begin();
    db.exec("UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
    try {
        proc::RunCostProcedure(db, costType);
    } catch (const std::exception &e) {
        db.rollback();
        return {QStringLiteral("the full recompute refused: ") + QString::fromUtf8(e.what())};
    }
    const QStringList full = ledgerText(db);
    db.rollback();
    return test::rowChanges(posted, full);
}

// Posts one document by `costType`; a refusal fails the test (the caller
// looks at QTest::currentTestFailed where it goes on).
auto posterOf(db::Database &db, int costType)
{
    return [&db, costType](const QString &no, const QString &date, int serial, const QList<StockLine> &lines) {
        try {
            test::postCostDocument(db, costType, no, date, serial, lines);
        } catch (const PostingRefused &e) {
            QFAIL(qPrintable(no + " refused: " + e.message()));
        }
    };
}

class TestConservation : public QObject {
    Q_OBJECT

    struct CostCase {
        test::TestDatabase t;
        db::Database &db = t.db();
        const test::SeedWrites seed{db};
        const proc::ConservationChecked checked;
        CostCase()
        {
            for (const char *i : {"A", "B", "D", "P"})
                addCostItem(db, i);
        }
    };

    // What a sequence breaks: a posting refused for its value's balance
    // (any other refusal leaves the document out), the balance after a
    // posting, the ledger against the full recompute.
    // With KELVO_CONSERVE_DUMP naming a file, the ledger of a failing
    // sequence is appended to it.
    static void dump(db::Database &db, const QString &why)
    {
        if (!qEnvironmentVariableIsSet("KELVO_CONSERVE_DUMP"))
            return;
        QFile f(qEnvironmentVariable("KELVO_CONSERVE_DUMP"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        f.write((why + "\n").toUtf8());
        for (const QString &r : test::tableRows(db, "ItemMoveTable", "WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, "
                                                                   "ItemMovePostNo, RelationNo, Itm, MoveType"))
            f.write((r + "\n").toUtf8());
    }

    static QString failure(const QList<Step> &steps, int costType)
    {
        const CostCase setup;
        db::Database &db = setup.db;
        QHash<int, Step> posted;  // by id, while audited
        QList<Step> standing;
        for (const Step &s : steps) {
            const bool cancel = s.kind == Step::Cancel;
            if (cancel && !posted.contains(s.cancels))
                continue;
            const Step &doc = cancel ? posted[s.cancels] : s;
            // A priced product as its assembly document holds it.
            if (s.kind == Step::Assemble && s.amount.units() != 0)
                db.exec("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, "
                        "InOutStocksInQuantity, InOutStocksInPrice) VALUES (:n, 1, 'P', '个', :p, 1, :p)",
                        {{"n", s.number()}, {"p", s.amount.toDouble()}});
            try {
                runDocumentTransaction(db, [&] {
                    StockPosting p(db, optionsOf(costType));
                    if (cancel)
                        p.cancelAudit(documentOf(doc), doc.lines());
                    else
                        p.audit(documentOf(doc), doc.lines());
                });
            } catch (const PostingRefused &e) {
                if (e.message().contains(QStringLiteral("不守恒"))) {
                    dump(db, s.text());
                    return s.text() + " refused: " + e.message();
                }
                continue;
            }
            if (cancel)
                posted.remove(s.cancels);
            else
                posted.insert(s.id, s);
            standing = posted.values();
            const QStringList broken = unbalanced(db, standing);
            if (!broken.isEmpty()) {
                dump(db, s.text());
                return QStringLiteral("after %1: %2").arg(s.text(), broken.join("; "));
            }
        }
        return differsFromFullRecompute(db, costType).join("; ");
    }

private slots:
    // W2 holds 20 D at 13 from its opening; W3 receives 2 D at 22.50 on
    // 04-02 and sends W2 3 D on 04-22 (W3 goes to -1); W2 sends W3 all 23
    // D on 05-01 and W3 delivers the 22 it holds on 05-20. Only 305.00
    // ever entered: W3 holds 22 D worth 305.00 before the delivery, which
    // costs 305.00; the cover's difference at W3 against the April
    // transfer follows its goods back to W3 (W2 holds nothing), never
    // booked against its own twin. Both methods, and the full recompute
    // gives the same.
    void twinFollowsItsGoodsBack_data() { test::costMethodRows(); }
    void twinFollowsItsGoodsBack()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto post = posterOf(db, costType);
        post("RK2603000001", "2026-03-01", 1, {costLine(MoveKind::OtherIn, "W2", "D", 20, Money::of(260))});
        post("CR2604000001", "2026-04-02", 2, {costLine(MoveKind::PurchaseReceipt, "W3", "D", 2, Money::of(45))});
        post("DB2604000001", "2026-04-22", 3,
             {costLine(MoveKind::TransferOut, "W3", "D", 3, Money()), costLine(MoveKind::TransferIn, "W2", "D", 3, Money())});
        post("DB2605000001", "2026-05-01", 4,
             {costLine(MoveKind::TransferOut, "W2", "D", 23, Money()), costLine(MoveKind::TransferIn, "W3", "D", 23, Money())});
        const auto heldAtW3 = [&] {
            QSqlQuery q = db.exec("SELECT ItemMoveStocksQuantity, ItemMoveStocksPrice FROM ItemMoveTable WHERE WarehouseNo = "
                                  "'W3' AND ItemNo = 'D' ORDER BY ItemMoveDate DESC, ItemMoveWorkDate DESC, ItemMovePostNo "
                                  "DESC, RelationNo DESC, Itm DESC, MoveType = '出库' DESC LIMIT 1");
            return q.next() ? QString::number(q.value(0).toDouble()) + "|" + Money::of(q.value(1).toDouble()).toString(4)
                            : QString();
        };
        QCOMPARE(heldAtW3(), QStringLiteral("22|305.0000"));
        post("XC2605000001", "2026-05-20", 5, {costLine(MoveKind::SalesDelivery, "W3", "D", 22, Money())});
        const QString sold = Money::of(db.scalar("SELECT SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE RelationNo LIKE "
                                                 "'%XC2605000001'").toDouble()).toString(4);
        QCOMPARE(sold, QStringLiteral("305.0000"));
        QCOMPARE(heldAtW3(), QStringLiteral("0|0.0000"));
        QVERIFY(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo LIKE '%-DB2605000001-DB2604000001'").toInt() == 0);
        QVERIFY(proc::itemValueBalance(db, "D", "2026-03-01", costType).holds());
        QCOMPARE(differsFromFullRecompute(db, costType), QStringList());
    }

    // A twin whose goods are on hand nowhere goes along the chain of covers
    // to the row that took them for good, whatever the warehouse where it
    // arrives holds (seed 15319 of the monthly solve). March: W1 sells 9
    // it does not hold; W2 sends it 9 it does not hold, which cover the
    // sale; W2 buys 7 for 88.6901 and W1 sends W2 2, which cover the last
    // 2 DBG002 owed. Moving average: the sale and both transfers go at
    // 0.00 (nothing known), CRG003 covers 7 of DBG002's at 12.670014,
    // 88.6901 against DBG002, whose twin comes to W1 at nothing and is
    // booked against the sale; W1 ends at -2 worth 0.00. April: W1 buys
    // 6 for 2.8211 (0.470183) and covers the 2 DBG004 owed: 0.9404
    // against DBG004, W1 4 worth 1.8807. Its twin comes to W2, which holds
    // nothing: DBG004's 2 came there owing and covered DBG002's, whose 9
    // came to W1 owing and covered the sale. It was booked there against
    // itself, 0.9404 lost (refused: not conserved); it goes on with DBG002
    // to W1. W1 holds 4 there, CRG005's own: the twin's goods are not
    // among them, so it enters no average and is booked at once against
    // the sale (CRG005-DBG004DBG002-XCG001): W1 stays at 4 worth 1.8807
    // (0.470183 a piece, its cost row and GetAverPrice the same), the sale
    // 88.6901 + 0.9404 = 89.6305 as under the monthly average, and
    // 89.6305 + 1.8807 = 91.5112 = 88.6901 + 2.8211. (The figures fixed
    // here before, the twin in W1's average, 4 worth 2.8211 and the sale
    // 88.6901, were conserved and the same as the recompute, but wrong:
    // the 0.9404 prices goods that left with the sale.) Monthly average:
    // both transfers at 88.6901 / 7 = 12.670014, W1 ends March at -2 worth
    // -25.34; April's cover books 0.9404 - 25.34 = -24.3996 against
    // DBG004, whose twin goes the same way and is booked at W1 against the
    // sale: 114.0301 - 24.3996 = 89.6305, W1 4 worth 1.8807. Its cost row
    // follows the ledger's moving average: the twin enters none there
    // either, 0.470183 (it left W1 at 1.8807 - 24.3996, below zero, worth
    // 0.00 before).
    void twinGoesAlongItsCoversToTheSale_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("rows");  // no, warehouse, type, out cost (in amount)|balance|unit|value
        QTest::addColumn<double>("area");       // W1's moving average (cost row and GetAverPrice)
        QTest::newRow("moving") << 1
                                << QStringList{"CRG003-DBG002", "W2", "出库", "88.6901|-2|12.6700|0.0000",
                                               "CRG003-DBG002-XCG001", "W1", "出库", "88.6901|0|0.0000|0.0000",
                                               "CRG005-DBG004", "W1", "出库", "0.9404|4|0.4702|1.8807",
                                               "CRG005-DBG004", "W2", "入库", "0.9404|0|0.0000|0.9404",
                                               "CRG005-DBG004-DBG002", "W2", "出库", "0.9404|0|0.0000|0.0000",
                                               "CRG005-DBG004-DBG002", "W1", "入库", "0.9404|4|0.4702|2.8211",
                                               "CRG005-DBG004DBG002-XCG001", "W1", "出库", "0.9404|4|0.4702|1.8807"}
                                << 0.470183;
        QTest::newRow("monthly") << 2
                                 << QStringList{"CRG005-DBG004", "W1", "出库", "-24.3996|4|0.4700|1.8807",
                                                "CRG005-DBG004", "W2", "入库", "-24.3996|0|12.6700|0.0000",
                                                "CRG005-DBG004-DBG002", "W2", "出库", "-24.3996|0|12.6700|0.0000",
                                                "CRG005-DBG004-DBG002", "W1", "入库", "-24.3996|4|0.4700|1.8807",
                                                "CRG005-DBG002-XCG001", "W1", "出库", "-24.3996|4|0.4700|1.8807"}
                                 << 0.470183;
    }
    void twinGoesAlongItsCoversToTheSale()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, rows);
        const CostCase setup;
        db::Database &db = setup.db;
        const auto post = posterOf(db, costType);
        const auto transfer = [&](const QString &no, const QString &date, int serial, const QString &from,
                                  const QString &to, double qty) {
            post(no, date, serial,
                 {costLine(MoveKind::TransferOut, from, "A", qty, Money()), costLine(MoveKind::TransferIn, to, "A", qty, Money())});
        };
        post("XCG001", "2026-03-01", 1, {costLine(MoveKind::SalesDelivery, "W1", "A", 9, Money())});
        transfer("DBG002", "2026-03-15", 2, "W2", "W1", 9);
        post("CRG003", "2026-03-22", 3, {costLine(MoveKind::PurchaseReceipt, "W2", "A", 7, Money::of(88.6901))});
        transfer("DBG004", "2026-03-23", 4, "W1", "W2", 2);
        post("CRG005", "2026-04-10", 5, {costLine(MoveKind::PurchaseReceipt, "W1", "A", 6, Money::of(2.8211))});
        const auto row = [&](const QString &no, const QString &wh, const QString &type) {
            QSqlQuery q = db.exec("SELECT ItemMoveInPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                                  "ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable WHERE RelationNo = :n "
                                  "AND WarehouseNo = :w AND MoveType = :t",
                                  {{"n", no}, {"w", wh}, {"t", type}});
            if (!q.next())
                return QStringLiteral("none");
            const auto m = [&](int c) { return Money::of(q.value(c).toDouble()).toString(4); };
            return (type == "入库" ? m(0) : m(1)) + "|" + QString::number(q.value(2).toDouble()) + "|" + m(3) + "|" + m(4);
        };
        for (qsizetype i = 0; i + 3 < rows.size(); i += 4)
            QCOMPARE(row(rows[i], rows[i + 1], rows[i + 2]), rows[i + 3]);
        const QString sold = Money::of(db.scalar("SELECT SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE RelationNo LIKE "
                                                 "'%XCG001' AND WarehouseNo = 'W1'").toDouble()).toString(4);
        QCOMPARE(sold, QStringLiteral("89.6305"));
        QFETCH(double, area);
        const double stored = db.scalar("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W1' AND "
                                        "ItemNo = 'A'").toDouble();
        QCOMPARE(QString::number(stored, 'f', 6), QString::number(area, 'f', 6));
        const auto walked = proc::GetAverPrice(db, "W1", "A");
        QVERIFY(walked);
        QCOMPARE(QString::number(walked->AreaPrice, 'f', 6), QString::number(area, 'f', 6));
        QVERIFY(proc::itemValueBalance(db, "A", "2026-03-01", costType).holds());
        QCOMPARE(differsFromFullRecompute(db, costType), QStringList());
    }

    // Sequences the generator found, as fixed cases: W3
    // empty sends 2 A to W1, W1 sends 3 on to W2 (owed by W2's sales), W2
    // sends 2 back to W3, which cover what W3 owed for its first transfer;
    // a receipt at W2 then covers what W2's transfer to W3 owed: its twin
    // at W3, which holds nothing, follows the goods to where they went (the
    // pieces of the first transfer, now at W1), never booked against itself
    // (seed 9023, moving average). W2 (empty) sends 3 B to W3 in March, W1
    // (empty) 1 B to W2 in April; W1's receipt in May covers what W1 owed:
    // the twin comes to W2 below zero, where that piece covered what W2's
    // transfer owed, and goes on to W3 with it (seed 40001, both methods).
    // The same chain with W3 holding goods of its own (7 B for 36.47 in
    // March) and a transfer W3 -> W1 taken back by a cancel-audit, which
    // prices March to May again in one pass, where the cover of W2's
    // transfer is written by that pass: W1's receipt at 25.70 a piece
    // covers the piece its April transfer took at 0.00, 25.70 against
    // that transfer; its twin comes to W2 (at -2), whose April cover of
    // 0.00 shows that piece covered W2's March transfer to W3, so the twin
    // goes on to W3: W1 holds 3 B worth 77.10, W2 -2 worth 0.00, W3 10 B
    // worth 36.47 + 25.70 = 62.17; 77.10 + 62.17 = 139.27, all that
    // entered (monthly average).
    // Goods that go round to where a cover of theirs came from (monthly
    // average): W3 receives 8 A for 209.61 in March; in April W2 (empty)
    // sends 9 A to W3 at 0.00, W3 sends 25 to W1 at W3's April average
    // 209.61 / 17 = 12.33 (308.25; W3 -8 worth -98.64); in May W1 sends 1
    // back to W2, covering a piece W2's April transfer took at 0.00. The
    // cover's twin comes to W3 with nothing on hand, and all of those
    // goods went on to W1: it goes on to W1, a term of W1's May average,
    // a × 25 = 308.25 + 1 × a, a = 308.25 / 24 = 12.84375: the transfer,
    // the cover and both twins 12.8438; W1 holds 24 A worth 308.25, W2 -8
    // worth 0.00, W3 -8 worth -98.64: 209.61 (seed 30004).
    void knownSequences_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QStringList>("steps");
        const QStringList circle{"#5 d14 W2 A +6 for 168.67", "#6 d17 W2 A +9 for 90.90", "#7 d21 W2 A -12",
                                 "#8 d24 W2 A +3 for 109.24", "#9 d28 W2 A -9", "#11 d28 W3->W1 A 2", "#12 d33 W1->W2 A 3",
                                 "#13 d36 W2->W3 A 2", "#14 d39 W2 A +1 for 31.21"};
        QTest::newRow("moving: a twin whose goods covered what their warehouse owed (seed 9023)") << 1 << circle;
        const QStringList chain{"#4 d49 W1->W2 B 1", "#5 d9 W2->W3 B 3", "#7 d74 W1 B +4 for 102.80"};
        for (const int costType : {1, 2})
            QTest::addRow("%s: a twin that comes below zero where its goods covered what was owed (seed 40001)",
                          costType == 1 ? "moving" : "monthly")
                << costType << chain;
        QTest::newRow("monthly: a twin whose goods covered a transfer, priced again by a cancel-audit (seed 40001)")
            << 2
            << QStringList{"#4 d49 W1->W2 B 1", "#5 d9 W2->W3 B 3", "#6 d12 W3->W1 B 5", "#7 d74 W1 B +4 for 102.80",
                           "#8 d17 W3 B +7 for 36.47", "#9 cancel #6"};
        QTest::newRow("monthly: a twin that goes round to where its cover came from (seed 30004)")
            << 2 << QStringList{"#2 d5 W3 A +8 for 209.61", "#11 d64 W1->W2 A 1", "#12 d35 W2->W3 A 9", "#13 d40 W3->W1 A 25"};
        // W3 (empty) sends 3 A to W1 and W1 2 of them on to W2, at 0;
        // W2 receives 7 for 109.28, W1 1 for 16.28; W1's priced assembly
        // takes 3 as parts (24.42, W1 owes 1 at 8.14), W1's 2 for 51.63
        // cover it (17.675 against the parts); W2 receives 6 for 91.27, W3
        // delivers 3 (W3 owes 6 at 0); W1 sends its 1 (25.815) to W2,
        // which then holds 16 worth 226.365 and sends them all to W3. W3
        // covers its 6 at 226.365 / 16: 42.4435 against the transfer to
        // W1 and 42.4434 against the delivery. The twin at W1 (which
        // holds nothing) goes on with the piece W1 sent W2, and from W2
        // (nothing either) back to W3 with the 16: it stands between the
        // two rows of the cover there, and the row after it counts it.
        // W3 ends with 10 worth 226.365 - 84.8869 + 42.4435 = 183.9216;
        // 268.46 entered = 183.9216 + 24.42 + 17.675 + 42.4434 (seed
        // 20122, moving average).
        const QStringList roundToTheCover{"#1 d5 W3->W1 A 3", "#2 d5 W1->W2 A 2", "#3 d6 W2 A +7 for 109.28",
                                          "#4 d6 W1 A +1 for 16.28", "#5 d8 W1 A x3 into P for 40.30",
                                          "#6 d12 W1 A +2 for 51.63", "#7 d14 W2 A +6 for 91.27", "#8 d17 W3 A -3",
                                          "#9 d23 W1->W2 A 1", "#10 d24 W2->W3 A 16"};
        QTest::newRow("moving: a twin back round among the rows its cover books (seed 20122)") << 1 << roundToTheCover;
        // W3 (empty) sends 5 A to W1 on 03-02 and W2 (empty) 3 to W3 on
        // 03-07, which cover 3 of W3's 5 at 0; W1 delivers 4 at 0, receives
        // 1 for 12.41 (2 worth 12.41) and sends 3 to W2 on 03-28: 12.41 +
        // 1 × 6.205 = 18.615, W1 -1 worth -6.205. They cover W2's 3: 18.615
        // against W2's transfer, whose twin comes to W3 (-2), a term of its
        // balance. W3 sends 3 more to W1 on 05-07 at 0, which cover W1's
        // piece owed at 6.205: -6.205 against W1's transfer, whose twin
        // comes to W2 (empty). Those goods covered what W2's transfer to
        // W3 owed, and went back to W3, which the value came from and
        // which owes: the twin goes on into W3's balance, never booked
        // against itself at W2 (which left 6.205 too much on hand). W1
        // holds 2 worth 0.00, W3 -5 worth 18.615 - 6.205 = 12.41: all that
        // entered (seed 30024, moving average).
        QTest::newRow("moving: a twin whose goods went back round to a warehouse that owes (seed 30024)")
            << 1
            << QStringList{"#2 d7 W2->W3 A 3", "#3 d2 W3->W1 A 5", "#4 d16 W1 A -4", "#5 d18 W1 A +1 for 12.41",
                           "#8 d68 W3->W1 A 3", "#9 d28 W1->W2 A 3"};
        // The same back through a chain: W3 (-5, owing W1 its 3 and 3)
        // receives 5 from W2 (empty) on 04-16, at 0; W1 sends 2 to W2 on
        // 04-22 at 27.041 after its receipt of 8 for 270.41, which cover
        // what W2 owed for its transfers to W3: 27.041 against each. Their
        // twins come to W3, which holds nothing; their goods covered what
        // W3's transfers to W1 owed, and W1 owed when they came: both go
        // on to W1, which ends with 8 worth 270.41, all that entered (one
        // of the twins had been booked against itself at W3: 243.369;
        // seed 20259, moving average).
        QTest::newRow("moving: twins whose goods went back round through a chain (seed 20259)")
            << 1
            << QStringList{"#1 d53 W1->W2 A 2", "#2 d6 W2->W3 A 1", "#3 d39 W3->W1 A 3", "#4 d9 W1 A -4",
                           "#12 d25 W3->W1 A 3", "#14 d47 W2->W3 A 5", "#15 d50 W1 A +8 for 270.41"};
        // A twin whose goods covered a piece owed by a row posted later
        // but dated before: W1's transfer of 21 to W2 (04-03, posted last)
        // takes W1 to -18, and W3's 19 of 04-04 cover it (-43.6032 against
        // it, written by that posting's own walk). W3's receipt of 7 for
        // 50.49 on 04-22 covers its transfers to W1 below the value they
        // went at: the twin of -26.3543 for the 19 comes to W1, which
        // holds 1 worth 0.00; it goes on with the pieces they covered to
        // W2, found among the rows that walk itself booked, never booked
        // against itself. W1 1 worth 0.00, W2 34 worth 520.2916, W3 -16
        // worth -255.9616: 264.33, all that entered (seed 20280, moving).
        QTest::newRow("moving: a twin whose goods covered what a back-dated transfer owed (seed 20280)")
            << 1
            << QStringList{"#1 d5 W3 A +5 for 49.54", "#3 d12 W3->W1 A 7", "#4 d13 W1 A +3 for 90.62",
                           "#5 d15 W1->W2 A 12", "#6 d19 W2->W3 A 10", "#7 d22 W3->W1 A 9", "#9 d22 W3->W1 A 3",
                           "#10 d23 W1->W2 A 11", "#11 d53 W3 A +7 for 50.49", "#12 d27 W1 A +4 for 73.68",
                           "#14 d35 W3->W1 A 19", "#15 d34 W1->W2 A 21"};
        // The same with the cover in a later month: W3's transfer of 7 to
        // W1 (04-11, posted last) takes it to -1; W2's transfer of 1 to W3
        // on 05-05 covers it (-1.93 against it), and W2's receipt of 2 for
        // 8.07 on 05-15 covers what W2's two transfers to W3 owed, -31.405
        // against each. Their twins come to W3,
        // which holds nothing, and go on to W1 with the pieces that
        // covered W3's transfer: W1 7 worth 196.85; deliveries 240.688 -
        // 1.708 + 39.30 = 278.28; 475.13 entered (seed 20342, moving).
        QTest::newRow("moving: twins whose goods covered what a back-dated transfer owed, a month on (seed 20342)")
            << 1
            << QStringList{"#1 d66 W2->W3 A 1", "#2 d25 W3->W1 A 1", "#3 d8 W1->W2 A 1", "#4 d10 W2 A +4 for 150.43",
                           "#5 d76 W2 A +2 for 8.07", "#6 d17 W2 A -8", "#7 d18 W2 A +3 for 88.55",
                           "#9 d23 W3 A +4 for 157.20", "#12 d28 W2 A +2 for 70.88", "#17 d40 W2->W3 A 3",
                           "#18 d42 W3->W1 A 7"};
        // A twin whose goods covered the part of an assembly on another
        // line than the covering row's: W2 (empty) assembles P for 53.70 of
        // 4 A (line 2) at 0; W1 receives 2 for 2.89 and sends 6 to W2 on
        // 03-07: 2.89 + 4 × 1.445 = 8.67, W1 -4 worth -5.78. They cover the
        // parts: 5.78 against them, W2 2 worth 2.89. W3 (empty) sends 3 to
        // W1 on 05-06 at 0, which cover 3 of W1's pieces owed at 1.445:
        // -4.335 against W1's transfer, whose twin takes W2 to 2 worth
        // -1.445: they are worth 0.00 and the -1.445 follows the pieces that
        // covered the parts, against them (never against itself). W1 -1
        // worth -1.445, W2 2 worth 0.00, W3 -3 worth 0.00; the parts
        // 5.78 - 1.445 = 4.335; 2.89 entered = 4.335 - 1.445 (seed 30352,
        // moving average).
        QTest::newRow("moving: a twin whose goods covered an assembly's part on another line (seed 30352)")
            << 1 << QStringList{"#1 d3 W2 A x4 into P for 53.70", "#3 d5 W1 A +2 for 2.89", "#4 d67 W3->W1 A 3",
                                "#5 d7 W1->W2 A 6"};
        // W2 (empty) sends 8 A to W3 on 03-09 at 0.00 and receives 2 from
        // W1 (empty) on 03-12, which cover 2 of the 8 W2 owes; W3 receives
        // 7 for 185.59 (15 worth 185.59) and in April sends 33 to W1 at
        // 185.59 / 15 a piece: 408.298, W3 at -18 worth -222.708. W1's
        // goods cover the 2 it owes for its March transfer at W1's
        // average a: 2a against that transfer. Its twin comes to W2 (at
        // -6), whose goods from W1 covered what its transfer to W3 owed:
        // it goes on to W3 (at -18), whose goods went on to W1: it comes
        // back, on stock, to its own cover, a term of W1's April average:
        // 33a = 408.298 + 2a, a = 408.298 / 31 = 13.1709: the cover and
        // the twins 26.3418, W1 31 worth 408.298; 408.298 - 222.708 =
        // 185.59, all that entered. (It had been booked against itself at
        // W2, 24.7453 at 408.298 / 33 lost.)
        QTest::newRow("monthly: a twin whose goods went round to its own cover (seed 20021)")
            << 2 << QStringList{"#3 d12 W1->W2 A 2", "#4 d14 W3 A +7 for 185.59", "#14 d9 W2->W3 A 8", "#15 d41 W3->W1 A 33"};
        // W1 delivers 4 A on 03-09 at 0.00 (W1 -4); W3 (empty) sends it 3
        // on 03-25, which cover 3 of them. In April W3 sends W1 3 more,
        // W1 sends W2 3, W2 sends W3 5 and W1 receives 8 for 270.41, the
        // only value that enters: every average is a = 270.41 / 8 =
        // 33.80125. W3 covers the 3 it owed for its March transfer at a:
        // 101.4038 against it; the twin comes to W1 (at -1), where those 3
        // covered the delivery: it is booked against the delivery, with
        // the 33.8013 W1's April goods booked against it for its fourth
        // piece. W1 7 worth 236.6087, W2 -2 worth -67.6025, W3 -1 worth
        // -33.8013, the delivery 135.2051: 270.41. (The twin had gone on
        // with W1's April transfer to W2, from there to W3 and back to W1,
        // round and round, a row more each time.)
        QTest::newRow("monthly: a twin whose goods covered a delivery, a ring of transfers after them (seed 20259)")
            << 2
            << QStringList{"#3 d39 W3->W1 A 3",  "#4 d9 W1 A -4",     "#12 d25 W3->W1 A 3",
                           "#13 d42 W1->W2 A 3", "#14 d47 W2->W3 A 5", "#15 d50 W1 A +8 for 270.41"};
        // W3's receipt of 6 for 211.24 on 05-04 covers what W3 owed for
        // its transfers in April; the twins follow the goods W1 -> W2 ->
        // W3 -> W1 and would come round to a transfer they already came by,
        // again with every pass (a row more each lap, 30.1771 lost). The
        // receipt is refused for A, naming it; the ledger stands as the
        // full recompute gives it (seed 30291).
        // W1 holds 1 A worth 26.80, W2 1 worth 25.72. W2's assembly takes
        // 2 (CZ0003's part owes one at 25.72) and W2 sends W3 2 it does
        // not hold (DB0004, at 25.72: W2 -3 worth -77.16); W3 sends them on
        // to W1 (3 worth 78.24), and W1 sends all 3 to W2 (DB0006, 26.08
        // each), which covers what W2 owes: +0.36 against the part, +0.72
        // against DB0004. That 0.72 follows DB0004's goods to W3, on with
        // them to W1 and on again to W2, each of which holds nothing
        // after them; at W2 they covered the part and DB0004 itself, which
        // would send it round the ring again: it is booked against the
        // part. The part cost 51.44 + 0.36 + 0.72 = 52.52, all that
        // entered (26.80 + 25.72); every warehouse ends at nothing worth
        // 0.00. (The difference had gone round the ring until the posting
        // was refused.) Posted in order and with the transfers back-dated.
        QTest::newRow("moving: a cover's difference round a ring of three warehouses")
            << 1
            << QStringList{"#1 d1 W1 A +1 for 26.80", "#2 d1 W2 A +1 for 25.72", "#3 d2 W2 A x2 into P for 60.00",
                           "#4 d3 W2->W3 A 2", "#5 d4 W3->W1 A 2", "#6 d5 W1->W2 A 3"};
        QTest::newRow("moving: a cover's difference round a ring of three warehouses, posted backwards")
            << 1
            << QStringList{"#1 d1 W1 A +1 for 26.80", "#2 d1 W2 A +1 for 25.72", "#3 d2 W2 A x2 into P for 60.00",
                           "#6 d5 W1->W2 A 3", "#5 d4 W3->W1 A 2", "#4 d3 W2->W3 A 2"};
        QTest::newRow("monthly: a twin that would go round a ring of three warehouses (seed 30291)")
            << 2
            << QStringList{"#3 d14 W3->W1 A 2", "#4 d16 W1->W2 A 4", "#5 d9 W2->W3 A 6", "#6 d25 W3 A -5",
                           "#8 d31 W2->W3 A 2", "#9 d34 W3->W1 A 1", "#10 d34 W3 A +6 for 211.24"};
        // W1 (empty) sends W2 2 A on 03-11 and 2 on 03-30 at 0.00 (W1 -4);
        // W2 sends W3 7 on 03-08 at 0.00, 6 on 04-17; W3 receives 2 for
        // 56.01 and sends W1 18 on 04-19, which cover the 4 W1 owes, 2 for
        // each transfer. Both twins go with the goods W2 -> W3 -> W1 and
        // come round, on stock, to their own cover. W2's receipt of 8 for
        // 65.67 covers what W2 owed for its 7 to W3 (24.6263 against it),
        // whose twin goes on from W3 to W1 as well. W1
        // solves 14a = 126.315 + 24.6263, a = 10.781521: the covers are 4a
        // = 43.1261, booked 21.5631 and 21.5630, and the twins bring back
        // the same, W1 14 worth 150.9413; W2 -1 worth -8.2088, W3 -3 worth
        // -21.0525: 121.68, all that entered. The two twins went round by
        // the same transfers and are both numbered DB0017-DB0016-DB0017:
        // each row had taken both terms at 2a = 21.5630, and W1 ended at
        // 150.9412 (0.0001 lost). After W1's receipt of 8 for 214.46, 22a
        // = 365.4013 (seed 20278).
        QTest::newRow("monthly: two twins round a ring under one number, rounded apart (seed 20278)")
            << 2
            << QStringList{"#4 d11 W1->W2 A 2", "#11 d30 W1->W2 A 2", "#12 d8 W2->W3 A 7", "#14 d42 W3 A +2 for 56.01",
                           "#16 d48 W2->W3 A 6", "#17 d50 W3->W1 A 18", "#18 d50 W2 A +8 for 65.67",
                           "#19 d50 W1 A +8 for 214.46"};
        // The same with W3's two transfers to W1 in March (5 and 2, W3 below
        // zero) and W2's 19 to W3 in April covering them: both twins go W1
        // -> W2 -> W3 under one number and are terms of W3's own cover
        // (-33.5521 and -16.7760); each row had taken both, and value
        // appeared. W1 0, W2 -13 worth -345.5183, W3 13 worth 311.0833,
        // the delivery 193.905: 159.47, all that entered (seed 20309).
        QTest::newRow("monthly: two twins round to their own cover under one number (seed 20309)")
            << 2
            << QStringList{"#2 d7 W2->W3 A 1", "#3 d12 W1 A +4 for 129.27", "#5 d19 W3->W1 A 5", "#6 d19 W1->W2 A 6",
                           "#8 d26 W2 A -6", "#11 d30 W3->W1 A 2", "#12 d27 W1->W2 A 5", "#13 d34 W2->W3 A 19",
                           "#16 d43 W2 A +2 for 30.20"};
        // W2 (empty) sends W3 6 A on 03-09 and 2 on 03-31 at 0.00; W1
        // receives 2 from W3 and sends W2 4 (W1 -2, W2 -4); W3 delivers 5 on
        // 03-25 (-1), receives the 2 and sends W1 1 on 04-03, which covers
        // 1 of what W1 owes for its transfer to W2. W2's receipt of 4 for
        // 94.47 on 04-04 covers the 2 it owes for each transfer to W3,
        // 47.235 against each. Their twins come to W3, which holds
        // nothing: those goods went with the delivery or on to W1, where
        // they covered what W1 owed for its transfer to W2, where the
        // value came from: a ring W2 -> W3 -> W1 -> W2 with nothing on
        // hand, whose only way out is the delivery. Both twins are booked
        // against it: 94.47 for good, W1 -1, W2 0 and W3 0 at 0.00. (The
        // 20.2436 and 47.235 that went on to W1 were booked there against
        // themselves, 67.4786 lost, and the receipt was refused; seed
        // 30291.)
        QTest::newRow("monthly: twins whose goods went round a ring that only a delivery leaves (seed 30291)")
            << 2
            << QStringList{"#3 d14 W3->W1 A 2", "#4 d16 W1->W2 A 4", "#5 d9 W2->W3 A 6", "#6 d25 W3 A -5",
                           "#8 d31 W2->W3 A 2", "#9 d34 W3->W1 A 1", "#11 d35 W2 A +4 for 94.47"};
        // W2 receives 6 B for 14.41, W1 6 for 145.26 in March; W1 sends W2
        // 9 on 04-05 (217.89, W1 -3 worth -72.63), W2 sends W3 14 of its
        // 15 (232.30) on 04-09 at 15.4867 (216.8133; W2 keeps 1 worth
        // 15.4867). On 05-22 W3 sends W1 3 at W3's May average a, which
        // cover W1's 3 owed at 72.63: 3a - 72.63 against that transfer,
        // whose twin comes to W2. W2's 1 piece cannot take it all (15.4867
        // + 3a - 72.63 is below zero): the rest is booked against W2's
        // transfer to W3, which took the twin's goods on, and comes to W3
        // in May, solved with W3's own average: the rest r is 15.4867 + 3a
        // - 72.63 to the ten-thousandth further below and 14a = 216.8133 +
        // r, so r = -13.5970 (-13.59695 exact), a = 203.2163 / 14 =
        // 14.51545: the transfer 43.5464, the cover and the twin -29.0836;
        // W1 0, W2 1 worth 0.0001, W3 11 worth 159.6699: 159.67, all that
        // entered. (The rest had been booked against the twin itself at
        // W2, and 10.6834 appeared.)
        QTest::newRow("monthly: the part of a twin its warehouse's goods cannot take, on with the goods (seed 30268)")
            << 2
            << QStringList{"#1 d3 W2 B +6 for 14.41", "#2 d4 W1 B +6 for 145.26", "#10 d83 W3->W1 B 3",
                           "#11 d36 W1->W2 B 9", "#12 d40 W2->W3 B 14"};
        // W2 receives 1 A for 10.00 and delivers it; on 03-04 it sends W1 9
        // it does not hold (at 10.00: W2 -9 worth -90.00) and delivers 9
        // more (-18 worth -180.00). W1 receives 9 for 180.00 (18 worth
        // 270.00) and on 04-06 sends all 18 to W2 at 15.00, which brings W2
        // to exactly nothing: +45.00 against each of the transfer and the
        // delivery. The transfer's twin comes to W1, which holds nothing
        // (its goods went back to W2 by the same transfer): it goes on with
        // them, and W2, at nothing too, books it against its latest
        // delivery, a row that took goods away for good. 190.00 entered, the
        // deliveries 10.00 + 90.00 + 45.00 + 45.00, every warehouse at
        // nothing worth 0.00. In order and posted backwards.
        const QStringList emptied{"#1 d1 W2 A +1 for 10.00", "#2 d2 W2 A -1", "#3 d4 W2->W1 A 9", "#4 d5 W2 A -9",
                                  "#5 d10 W1 A +9 for 180.00", "#6 d37 W1->W2 A 18"};
        QTest::newRow("moving: a twin at a warehouse the goods brought back to nothing") << 1 << emptied;
        QTest::newRow("moving: a twin at a warehouse the goods brought back to nothing, posted backwards")
            << 1 << QStringList(emptied.rbegin(), emptied.rend());
        // W1 sends 1 A it does not hold back to the supplier for 22.00 on
        // 03-02 (W1 -1 worth -22.00); W3 sends W1 a transfer of no goods on
        // 03-06; W1 receives 1 for 11.39 on 03-15 and holds nothing: the
        // refund's difference from what the goods are worth, 11.39 - 22.00
        // = -10.61, is the return's own, booked against it. The transfer
        // brought nothing and sets no value (the difference had been
        // booked against it, value that moves between warehouses, and
        // the receipt was refused). -22.00 + 11.39 = -10.61 entered, all
        // booked against the return; W1 and W3 at nothing worth 0.00.
        for (const int costType : {1, 2})
            QTest::addRow("%s: a transfer of no goods where a return to the supplier left a value (seed 9143)",
                          costType == 1 ? "moving" : "monthly")
                << costType
                << QStringList{"#1 d2 W1 A sent back -1 for 22.00", "#3 d6 W3->W1 A 0", "#9 d15 W1 A +1 for 11.39"};
        // W1 delivers 8 B on 03-03 (W1 -8) and sends W2 1 on 03-08; W2
        // sends W3 7 on 03-15 (W2 -6), W3 sends 5 of them on to W1 the same
        // day (W1 -4) and delivers 9 on 03-19 (W3 -7), all at 0.00. W2's
        // receipt of 7 for 244.35 on 04-13 covers the 6 it owes at
        // 34.9071: 209.4429 against DB0009, whose twin comes to W3. Of
        // those 7 pieces 5 went on to W1 and 2 left with the delivery:
        // 209.4429 × 2 / 7 = 59.8408 against the delivery, 149.6021
        // against DB0010, whose twin comes to W1, where those 5 covered
        // the oldest of the 8 the delivery XC0001 owed: against XC0001.
        // W2 1 worth 34.9071; 34.9071 + 59.8408 + 149.6021 = 244.35, all
        // that entered. A transfer W3 -> W1 of 4 on 03-04 taken back by a
        // cancel-audit prices March and April again in one pass: whether
        // DB0010's goods covered at W1 what went back to W2 (DB0003's
        // piece) was read from W1's balances as they stood before that
        // pass (W1 at 0 after DB0010, so they seemed to), not as it had
        // priced them, and all 209.4429 went against the delivery, where
        // the full recompute shares it (seed 30404).
        QTest::newRow("monthly: a twin's goods gone on, priced again by a cancel-audit (seed 30404)")
            << 2
            << QStringList{"#1 d3 W1 B -8", "#2 d4 W3->W1 B 4", "#3 d8 W1->W2 B 1", "#4 d44 W2 B +7 for 244.35",
                           "#9 d15 W2->W3 B 7", "#10 d15 W3->W1 B 5", "#12 d19 W3 B -9", "#13 cancel #2"};
        // W3 sends W1 2 A it does not hold on 03-01, W1 sends them on to
        // W2 on 03-02, where W3 buys 9 for 195.35 (21.705556): 43.4111
        // against DB0001, whose twin goes on with DB0002 into W2's 2. W1
        // delivers 5 on 03-03 and 7 on 03-06 (posted last, back-dated): W1
        // -12 at 0.00. W3 sends W1 8 on 03-13 (7 worth 151.9389 and one
        // beyond at 21.7056: 173.6445; W3 -1 worth -21.7056): they cover
        // XC0004's 5 (108.5278 against it) and 3 of XC0021's 7 (65.1167);
        // W1's receipt of 9 for 101.72 on 03-15 covers the other 4 (45.2089
        // against XC0021): W1 5 worth 56.5111. W3's receipt of 3 for 102.98
        // on 03-27 covers the piece DB0009 owed: 34.3267 - 21.7056 =
        // 12.6211 against DB0009, whose twin comes to W1 holding 5 of its
        // own: DB0009's last piece covered XC0021, so the twin is booked at
        // once against it (W1 stays 5 worth 56.5111). 195.35 + 101.72 +
        // 102.98 = 400.05 = 108.5278 + 122.9467 (XC0021) + 56.5111 + 43.4111
        // (W2) + 68.6533 (W3). Posted in this order, the delivery of 03-06
        // comes last and W1 is priced again from it: the twin's walk read
        // the covers DB0009 had booked before it (against XC0004 alone),
        // rows that walk had itself removed, and booked the twin against
        // XC0004, where the full recompute books XC0021 (moving average,
        // seed 30437).
        for (const int costType : {1, 2})
            QTest::addRow("%s: a twin on stock booked against what its goods covered, priced again (seed 30437)",
                          costType == 1 ? "moving" : "monthly")
                << costType
                << QStringList{"#1 d1 W3->W1 A 2", "#2 d2 W1->W2 A 2", "#3 d2 W3 A +9 for 195.35", "#4 d3 W1 A -5",
                               "#8 d15 W1 A +9 for 101.72", "#9 d13 W3->W1 A 8", "#13 d27 W3 A +3 for 102.98",
                               "#21 d6 W1 A -7"};
    }
    void knownSequences()
    {
        QFETCH(int, costType);
        QFETCH(QStringList, steps);
        QList<Step> parsed;
        for (const QString &text : std::as_const(steps))
            parsed << stepOf(text);
        QCOMPARE(test::stepsText(parsed), steps.join(", "));
        QCOMPARE(failure(parsed, costType), QString());
    }

    // The receipt of the ring above (seed 30291) was refused for A: the
    // twins at W3 went with W3's transfer to W1 of 04-03, though W3 had
    // gone below zero (the delivery of 03-25) since their goods came, so it
    // took none of them, and so round the ring. They follow only the rows
    // that took their goods now: the receipt posts, A's value holds from
    // March on, the ledger is what a full recompute gives, and no row is
    // written twice.
    void twinRingRefused()
    {
        const CostCase setup;
        db::Database &db = setup.db;
        const QStringList steps{"#3 d14 W3->W1 A 2", "#4 d16 W1->W2 A 4", "#5 d9 W2->W3 A 6", "#6 d25 W3 A -5",
                                "#8 d31 W2->W3 A 2", "#9 d34 W3->W1 A 1", "#10 d34 W3 A +6 for 211.24"};
        for (const QString &text : steps) {
            const Step s = stepOf(text);
            try {
                runDocumentTransaction(db, [&] { StockPosting(db, optionsOf(2)).audit(documentOf(s), s.lines()); });
            } catch (const PostingRefused &e) {
                QFAIL(qPrintable(text + ": " + e.message()));
            }
        }
        QVERIFY(db.scalar("SELECT COUNT(*) FROM ItemMoveTable WHERE RelationNo = 'CR0010'").toInt() > 0);
        QVERIFY(proc::itemValueBalance(db, "A", "2026-03-01", 2).holds());
        QCOMPARE(differsFromFullRecompute(db, 2), QStringList());
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM (SELECT WarehouseNo, RelationNo, Itm, MoveType, MoveCase FROM "
                           "ItemMoveTable GROUP BY WarehouseNo, RelationNo, Itm, MoveType, MoveCase HAVING COUNT(*) > 1) t")
                     .toInt(),
                 0);
    }

    // The check judges what a posting changes. W1 receives 10 A for 100
    // and delivers 4; the delivery's balance is then made 777 behind the
    // ledger (a database from before the rule, say), so March no longer
    // adds up. A receipt of 5 for 60 later in March, or one dated back
    // before the delivery, still posts (the moving average carries on from
    // the balance as it stands, the monthly average solves March again),
    // and March's imbalance is no other than it was. A value the run
    // itself loses is refused, naming the item: the door reads the item's
    // imbalance, a row then changes behind it, and it refuses.
    void oldImbalanceStopsNoPosting_data() { test::costMethodRows(); }
    void oldImbalanceStopsNoPosting()
    {
        QFETCH(int, costType);
        const CostCase setup;
        db::Database &db = setup.db;
        test::postCostDocument(db, costType, "CR2603000001", "2026-03-01", 1,
                               {costLine(MoveKind::PurchaseReceipt, "W1", "A", 10, Money::of(100))});
        test::postCostDocument(db, costType, "XC2603000001", "2026-03-05", 2,
                               {costLine(MoveKind::SalesDelivery, "W1", "A", 4, Money())});
        test::seedExec(db, "UPDATE ItemMoveTable SET ItemMoveStocksPrice = 777 WHERE RelationNo = 'XC2603000001'");
        const Money before = proc::itemValueBalance(db, "A", "2026-03-01", costType).imbalance();
        QCOMPARE(before, Money::of(-717));
        const auto receive = [&](const QString &no, const QString &date, int serial) {
            try {
                test::postCostDocument(db, costType, no, date, serial,
                                       {costLine(MoveKind::PurchaseReceipt, "W1", "A", 5, Money::of(60))});
            } catch (const PostingRefused &e) {
                QFAIL(qPrintable(no + " refused: " + e.message()));
            }
        };
        receive("CR2603000002", "2026-03-20", 3);
        if (QTest::currentTestFailed())
            return;
        if (costType == 1)
            QCOMPARE(proc::itemValueBalance(db, "A", "2026-03-01", costType).imbalance(), before);
        receive("CR2603000003", "2026-03-03", 4);
        if (QTest::currentTestFailed())
            return;

        proc::TouchedItems touched;
        touched.add("A", "2026-03-05");
        db.begin();
        proc::ConservationBaseline baseline;
        baseline.read(db, touched, costType);
        proc::checkConserved(db, touched, costType, &baseline);
        db.exec("UPDATE ItemMoveTable SET ItemMoveOutPrice = ItemMoveOutPrice + 1 WHERE RelationNo = 'XC2603000001'");
        try {
            proc::checkConserved(db, touched, costType, &baseline);
            db.rollback();
            QFAIL("a value lost behind the check passed");
        } catch (const proc::CostRefused &e) {
            db.rollback();
            QVERIFY2(e.message().contains(QStringLiteral("编号为[A]的商品")) && e.message().contains(QStringLiteral("不守恒")),
                     qPrintable(e.message()));
        }
    }

    void generatedSequences_data() { test::costMethodRows(); }
    void generatedSequences()
    {
        QFETCH(int, costType);
        const int count = qEnvironmentVariableIsSet("KELVO_CONSERVE_SEQUENCES")
                              ? qEnvironmentVariableIntValue("KELVO_CONSERVE_SEQUENCES")
                              : 8;
        const quint32 first = qEnvironmentVariableIsSet("KELVO_CONSERVE_SEED")
                                  ? quint32(qEnvironmentVariableIntValue("KELVO_CONSERVE_SEED"))
                                  : 9001u;
        QStringList failed;
        for (int i = 0; i < count; ++i) {
            const quint32 seed = first + quint32(i);
            QList<Step> steps = generate(seed);
            QString why = failure(steps, costType);
            if (why.isEmpty())
                continue;
            test::dropWhileFailing(steps, why, [&](const QList<Step> &fewer) { return failure(fewer, costType); });
            failed << QStringLiteral("seed %1: %2 after %3").arg(seed).arg(why, test::stepsText(steps));
            qWarning("%s", qPrintable(failed.last()));  // the whole text: the summary below is cut short
            if (!qEnvironmentVariableIsSet("KELVO_CONSERVE_KEEP_GOING"))
                break;
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join("\n")));
    }
};

KELVO_TEST_GUILESS_MAIN(TestConservation)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_conservation.moc"
