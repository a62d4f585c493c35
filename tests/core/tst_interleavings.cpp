// KELVO_DB_TEST
// Eight workstations posting generated documents over shared items in an
// order the test chooses from its seed, then the refresh every figure that
// shows costs runs first: the ledger's cost and balance columns equal what
// the full recompute gives for the same documents, whatever the order.
//
// On SQLite one workstation writes at a time: a round is one order of the
// documents, driven from this thread. On PostgreSQL a workstation is a
// thread with a connection of its own; the test starts a few postings one
// after the other, each left open at its commit or waiting for a lock
// another one holds (as the server shows), and lets them commit one at a
// time in an order drawn from the seed. So postings overlap as they do
// between workstations, and which of them waits for which is the test's
// choice, not the machine's.
//
// KELVO_INTERLEAVING_ROUNDS sets the rounds of a method (by default 3 on
// SQLite, 1 on PostgreSQL),
// KELVO_INTERLEAVING_DOCUMENTS the documents of a workstation (6), and
// KELVO_INTERLEAVING_SEED the first round's seed (1). A round that fails
// prints its seed, its order and the documents of each workstation.
#include "core/stockposting.h"
#include "db/conservation.h"
#include "db/costing.h"
#include "db/database.h"
#include "testdb.h"
#include "waits.h"
#include "workstationsoak.h"

#include <QtTest>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

int setting(const char *name, int fallback)
{
    return qEnvironmentVariableIsSet(name) ? std::max(1, qEnvironmentVariableIntValue(name)) : fallback;
}

// A document as a workstation posts it: its lines and the price of each
// assembly product (0: it takes what its parts leave with).
struct GeneratedDocument {
    StockDocument doc;
    QList<StockLine> lines;
    struct Product {
        int itm = 0;
        QString item;
        double price = 0;
        Money amount;
    };
    QList<Product> products;

    QString text() const
    {
        QString s = doc.number + QLatin1Char(' ') + doc.createTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                    QStringLiteral(":");
        for (const StockLine &l : lines)
            s += QStringLiteral(" [%1 %2 %3 %4 @ %5]")
                     .arg(moveCaseOf(l.kind), l.warehouseNo, l.itemNo)
                     .arg(l.quantity)
                     .arg(l.unitPrice, 0, 'f', 2);
        return s;
    }
};

StockLine lineOf(MoveKind kind, const QString &wh, const QString &item, double qty, double price, int itm)
{
    return test::soak::line(kind, wh, item, qty, price, itm);
}

// Documents of one workstation: receipts, deliveries, transfers both ways
// and assemblies (products priced or not, parts from either warehouse),
// dated back and forth over a month's end, with little stock to begin
// with, so that parts go below zero and later receipts cover them.
QList<GeneratedDocument> generateDocuments(unsigned seed, int station, int count)
{
    std::mt19937 rng(seed * 104729u + unsigned(station) * 7u + 3u);
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QStringList &whs = test::soak::warehouses();
    const QStringList &parts = test::soak::parts();
    const QStringList &products = test::soak::products();
    QList<GeneratedDocument> out;
    for (int k = 0; k < count; ++k) {
        GeneratedDocument g;
        const int kind = pick(10);
        static const char *prefixes[] = {"CR", "XC", "DB", "CZ"};
        const int prefix = kind < 3 ? 0 : kind < 5 ? 1 : kind < 7 ? 2 : 3;
        g.doc = test::soak::document(QStringLiteral("%1%2N%3").arg(QLatin1String(prefixes[prefix])).arg(station).arg(k),
                                     QDate(2026, 3, 28).addDays(pick(7)), pick(7200));
        const QString w = whs[pick(2)];
        const QString other = whs[w == whs[0] ? 1 : 0];
        switch (prefix) {
        case 0:
            for (int i = 1; i <= 1 + pick(2); ++i)
                g.lines << lineOf(MoveKind::PurchaseReceipt, whs[pick(2)], pick(4) ? parts[pick(3)] : products[pick(2)],
                                  1 + pick(6), 5 + pick(30) + pick(100) / 100.0, i);
            break;
        case 1:
            for (int i = 1; i <= 1 + pick(2); ++i)
                g.lines << lineOf(MoveKind::SalesDelivery, whs[pick(2)], pick(2) ? parts[pick(3)] : products[pick(2)],
                                  1 + pick(4), 60, i);
            break;
        case 2: {
            const QString item = pick(3) ? parts[pick(3)] : products[pick(2)];
            const double q = 1 + pick(5);
            g.lines << lineOf(MoveKind::TransferOut, w, item, q, 0, 1) << lineOf(MoveKind::TransferIn, other, item, q, 0, 1);
            break;
        }
        default: {
            const int productCount = 1 + pick(2);
            for (int i = 1; i <= productCount; ++i) {
                const bool priced = pick(3) == 0;
                const double q = 1 + pick(3);
                const double price = priced ? 20 + pick(40) + pick(100) / 100.0 : 0.0;
                const StockLine l = lineOf(MoveKind::AssemblyIn, w, products[i - 1], q, price, i);
                g.lines << l;
                g.products.append({i, l.itemNo, price, l.amount});
            }
            const int partCount = 2 + pick(2);
            for (int i = 1; i <= partCount; ++i)
                g.lines << lineOf(MoveKind::AssemblyOut, pick(3) ? w : other, parts[i - 1], 1 + pick(4), 0, i);
            break;
        }
        }
        out.append(g);
    }
    return out;
}

PostingOptions optionsOf(int costType)
{
    PostingOptions o;
    o.costType = costType;
    o.unitPriceDecimals = 2;
    return o;
}

// Posts a document in the connection's open transaction.
void postDocument(db::Database &db, const GeneratedDocument &g, int costType)
{
    for (const GeneratedDocument::Product &p : g.products)
        db.exec(QStringLiteral("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, "
                               "InOutStocksInQuantity, InOutStocksInPrice) VALUES (:n, :i, :m, '个', :p, 0, :a)"),
                {{QStringLiteral("n"), g.doc.number},
                 {QStringLiteral("i"), p.itm},
                 {QStringLiteral("m"), p.item},
                 {QStringLiteral("p"), p.price},
                 {QStringLiteral("a"), p.amount.toDouble()}});
    StockPosting(db, optionsOf(costType)).audit(g.doc, g.lines);
}

// A posting may be refused for want of stock or a bound its lines keep:
// the documents are generated blind to those. One refused because the
// item's value would not be conserved is the program's own fault.
bool breaksConservation(const PostingRefused &e)
{
    return QString::fromUtf8(e.what()).contains(QStringLiteral("不守恒"));
}

// The opening stock: a few of the pairs hold goods, the others start at
// nothing.
void postOpenings(db::Database &db, unsigned seed, int costType)
{
    std::mt19937 rng(seed * 31u + 11u);
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    int n = 0;
    for (const QString &w : test::soak::warehouses())
        for (const QStringList *items : {&test::soak::parts(), &test::soak::products()})
            for (const QString &i : *items) {
                ++n;
                if (pick(3) == 0)
                    continue;
                GeneratedDocument g;
                g.doc = test::soak::document(QStringLiteral("OPEN%1").arg(n), QDate(2026, 3, 1), 0);
                g.lines << lineOf(MoveKind::PurchaseReceipt, w, i, 1 + pick(8), 8 + pick(20) + pick(100) / 100.0, 1);
                runDocumentTransaction(db, [&] { postDocument(db, g, costType); });
            }
}

// One workstation's thread on PostgreSQL: it posts its next document when
// told to and then waits, the transaction open, until it may commit.
class Station {
public:
    enum class State { Idle, Posting, AtCommit };

    Station(const test::TestDatabase &t, int costType) : m_costType(costType)
    {
        m_thread = std::thread([this, &t] { run(t); });
        std::unique_lock l(m_mutex);
        m_cv.wait(l, [&] { return m_ready; });
    }
    ~Station()
    {
        {
            std::lock_guard l(m_mutex);
            m_quit = true;
            m_mayCommit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    QVariant pid() const { return m_pid; }
    State state()
    {
        std::lock_guard l(m_mutex);
        return m_state;
    }
    void post(const GeneratedDocument *g)
    {
        {
            std::lock_guard l(m_mutex);
            m_document = g;
            m_mayCommit = false;
            m_state = State::Posting;
        }
        m_cv.notify_all();
    }
    void allowCommit()
    {
        {
            std::lock_guard l(m_mutex);
            m_mayCommit = true;
        }
        m_cv.notify_all();
    }
    QStringList takeErrors()
    {
        std::lock_guard l(m_mutex);
        return std::exchange(m_errors, {});
    }
private:
    void run(const test::TestDatabase &t)
    {
        std::unique_ptr<db::Database> db;
        try {
            db = t.connectAgain();
            m_pid = db->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        } catch (const std::exception &e) {
            m_errors << QString::fromUtf8(e.what());
        }
        {
            std::lock_guard l(m_mutex);
            m_ready = true;
        }
        m_cv.notify_all();
        for (;;) {
            const GeneratedDocument *g = nullptr;
            {
                std::unique_lock l(m_mutex);
                m_cv.wait(l, [&] { return m_quit || m_document; });
                if (m_quit)
                    return;
                g = std::exchange(m_document, nullptr);
            }
            try {
                if (!db)
                    throw db::DbError("no connection");
                runDocumentTransaction(*db, [&] {
                    postDocument(*db, *g, m_costType);
                    std::unique_lock l(m_mutex);
                    m_state = State::AtCommit;
                    m_cv.notify_all();
                    m_cv.wait(l, [&] { return m_mayCommit; });
                });
            } catch (const PostingRefused &e) {
                if (breaksConservation(e)) {
                    std::lock_guard l(m_mutex);
                    m_errors << g->doc.number + QStringLiteral(": ") + QString::fromUtf8(e.what());
                }
            } catch (const std::exception &e) {
                std::lock_guard l(m_mutex);
                m_errors << g->doc.number + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
            {
                std::lock_guard l(m_mutex);
                m_state = State::Idle;
            }
            m_cv.notify_all();
        }
    }

    int m_costType;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_ready = false, m_quit = false, m_mayCommit = false;
    const GeneratedDocument *m_document = nullptr;
    State m_state = State::Idle;
    QVariant m_pid;
    QStringList m_errors;
};

class TestInterleavings : public QObject {
    Q_OBJECT

    struct Round {
        unsigned seed = 1;
        int costType = 1;
        QList<QList<GeneratedDocument>> stations;
        QStringList order;  // what the driver did, step by step
        QStringList errors;
        QString report() const
        {
            QString s = QStringLiteral("seed %1, cost method %2\norder: %3\n").arg(seed).arg(costType).arg(order.join(' '));
            for (int st = 0; st < stations.size(); ++st) {
                s += QStringLiteral("workstation %1:\n").arg(st);
                for (const GeneratedDocument &g : stations[st])
                    s += QStringLiteral("  ") + g.text() + QLatin1Char('\n');
            }
            return s;
        }
    };

    // SQLite: one document at a time, the workstation drawn from the seed.
    static QList<const GeneratedDocument *> drawOrder(const Round &round)
    {
        std::mt19937 rng(round.seed * 65537u + 5u);
        QList<int> next(round.stations.size(), 0);
        QList<const GeneratedDocument *> order;
        for (;;) {
            QList<int> open;
            for (int st = 0; st < round.stations.size(); ++st)
                if (next[st] < round.stations[st].size())
                    open << st;
            if (open.isEmpty())
                return order;
            const int st = open[std::uniform_int_distribution<int>(0, int(open.size()) - 1)(rng)];
            order << &round.stations[st][next[st]++];
        }
    }

    // Posts the documents in this order, each on the connection of its
    // workstation (the number's digit after the kind).
    static QStringList postOneByOne(const test::TestDatabase &t, db::Database &db, const Round &round,
                                    const QList<const GeneratedDocument *> &order)
    {
        std::vector<std::unique_ptr<db::Database>> connections;
        for (int st = 0; st < round.stations.size(); ++st)
            connections.push_back(t.connectAgain());
        prepareRound(db, round);
        QStringList errors;
        for (const GeneratedDocument *g : order) {
            db::Database &on = *connections[size_t(g->doc.number.mid(2, 1).toInt())];
            try {
                runDocumentTransaction(on, [&] { postDocument(on, *g, round.costType); });
            } catch (const PostingRefused &e) {
                if (breaksConservation(e))
                    errors << g->doc.number + QStringLiteral(": ") + QString::fromUtf8(e.what());
            } catch (const std::exception &e) {
                errors << g->doc.number + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
        return errors;
    }

    static void prepareRound(db::Database &db, const Round &round)
    {
        test::prepareSoak(db);
        db.exec(QStringLiteral("DELETE FROM InOutStocksInTable"));
        postOpenings(db, round.seed, round.costType);
    }

    // What the postings left, once refreshed, against the full recompute:
    // the cells that differ (and, under the moving average, the rows whose
    // balance value is not the previous one's plus in less out).
    static QStringList check(db::Database &db, int costType)
    {
        // A refresh or a recompute that refuses (an item whose value the
        // rows would not conserve) is a problem of the round like any other.
        try {
            return checkRefreshed(db, costType);
        } catch (const db::DbError &e) {
            return {QStringLiteral("refused: ") + QString::fromUtf8(e.what())};
        }
    }

    static QStringList checkRefreshed(db::Database &db, int costType)
    {
        // The refresh every figure that shows costs runs first.
        if (db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString() < proc::NothingStale())
            runDocumentTransaction(db, [&] {
                db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
                db.lockTableExclusive(QStringLiteral("StocksTable"));
                proc::RunCostProcedure(db, costType);
            });
        QStringList problems = costType == 1 ? test::soak::identityBreaks(db) : QStringList();
        // Every pair's cost row holds the moving average its ledger ends on.
        {
            QList<proc::StockPair> pairs;
            QList<double> stored;
            QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, AreaUnitPrice FROM StockinUnitPriceTable"));
            while (q.next()) {
                pairs.append({q.value(0).toString(), q.value(1).toString()});
                stored.append(q.value(2).toDouble());
            }
            q.finish();
            for (qsizetype i = 0; i < pairs.size(); ++i) {
                const auto a = proc::GetAverPrice(db, pairs[i].warehouseNo, pairs[i].itemNo);
                const double walked = a ? a->AreaPrice : 0.0;
                if (std::fabs(walked - stored[i]) > 1e-6 * std::max(1.0, std::fabs(walked)))
                    problems << QStringLiteral("cost row %1/%2: %3, its ledger's moving average %4")
                                    .arg(pairs[i].warehouseNo, pairs[i].itemNo)
                                    .arg(stored[i], 0, 'f', 6)
                                    .arg(walked, 0, 'f', 6);
            }
        }
        const auto posted = test::soak::costCells(db);
        runDocumentTransaction(db, [&] {
            db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'"));
            proc::RunCostProcedure(db, costType);
        });
        return problems + test::soak::compareCells(posted, test::soak::costCells(db));
    }

    // The shortest order left of a failing one, documents taken away while
    // it still fails (chunks first, then one by one).
    static QList<const GeneratedDocument *> shrink(const test::TestDatabase &t, db::Database &db, const Round &round,
                                                   QList<const GeneratedDocument *> order, QStringList &problems)
    {
        for (qsizetype chunk = std::max<qsizetype>(1, order.size() / 4); chunk >= 1; chunk /= 2) {
            for (qsizetype at = 0; at < order.size();) {
                QList<const GeneratedDocument *> fewer = order;
                fewer.remove(at, std::min(chunk, fewer.size() - at));
                QStringList found = postOneByOne(t, db, round, fewer);
                found += check(db, round.costType);
                if (!found.isEmpty()) {
                    order = fewer;
                    problems = found;
                } else {
                    at += chunk;
                }
            }
            if (chunk == 1)
                break;
        }
        return order;
    }

    // Whether the station's posting has come to its commit or stopped, or
    // waits for a lock on the server.
    static bool settled(db::Database &observer, Station &s)
    {
        if (s.state() != Station::State::Posting)
            return true;
        observer.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        return observer
                   .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :p AND wait_event_type = 'Lock'"),
                           {{QStringLiteral("p"), s.pid()}})
                   .toInt() > 0 &&
               s.state() == Station::State::Posting;
    }

    // Asks again every millisecond, at most kWorkWaitMs (a net for a hang).
    template <class Condition>
    static bool pollUntil(const Condition &done)
    {
        const QDeadlineTimer deadline(test::kWorkWaitMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static bool waitSettled(db::Database &observer, Station &s)
    {
        return pollUntil([&] { return settled(observer, s); });
    }

    // PostgreSQL: groups of up to three postings open at once, committed one
    // at a time.
    static void driveOverlapping(const test::TestDatabase &t, db::Database &observer, Round &round)
    {
        std::vector<std::unique_ptr<Station>> stations;
        for (int st = 0; st < round.stations.size(); ++st)
            stations.push_back(std::make_unique<Station>(t, round.costType));
        std::mt19937 rng(round.seed * 65537u + 5u);
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        QList<int> next(round.stations.size(), 0);
        for (;;) {
            QList<int> open;
            for (int st = 0; st < round.stations.size(); ++st)
                if (next[st] < round.stations[st].size())
                    open << st;
            if (open.isEmpty())
                break;
            QList<int> group;
            const int size = std::min<int>(int(open.size()), 1 + pick(3));
            while (group.size() < size)
                group << open.takeAt(pick(int(open.size())));
            QStringList step;
            for (int st : group) {
                const GeneratedDocument &g = round.stations[st][next[st]++];
                step << g.doc.number;
                stations[size_t(st)]->post(&g);
                if (!waitSettled(observer, *stations[size_t(st)])) {
                    round.errors << g.doc.number + QStringLiteral(": neither at its commit nor waiting for a lock");
                    return;
                }
            }
            round.order << QLatin1Char('(') + step.join(' ') + QLatin1Char(')');
            // Commit one at a time, the first at its commit in group order.
            for (;;) {
                QList<int> left;
                for (int st : group)
                    if (stations[size_t(st)]->state() != Station::State::Idle)
                        left << st;
                if (left.isEmpty())
                    break;
                int committing = -1;
                for (int st : left)
                    if (stations[size_t(st)]->state() == Station::State::AtCommit && committing < 0)
                        committing = st;
                if (committing < 0) {
                    // Every one waits: the server ends the circle.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                stations[size_t(committing)]->allowCommit();
                if (!pollUntil([&] { return stations[size_t(committing)]->state() != Station::State::AtCommit; })) {
                    round.errors << QStringLiteral("a commit did not end");
                    return;
                }
                for (int st : left)
                    if (st != committing && !waitSettled(observer, *stations[size_t(st)])) {
                        round.errors << QStringLiteral("a posting neither at its commit nor waiting for a lock");
                        return;
                    }
            }
        }
        for (auto &s : stations)
            round.errors += s->takeErrors();
    }

private slots:
    // The postings are called as the audits call them, inside the audit's
    // own right check, which this test leaves out.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    // An assembly of W1 makes P1 (no price) and P2 (priced at 30.00) from
    // two I1 that W1 does not hold (priced at 0, owed) and one I2 (10.00):
    // the parts are worth less than P2, so P1 holds nothing. A receipt of
    // two I1 at 15.00 in the next month covers the owed ones: P1 takes what
    // that changes of the parts' worth beyond P2's 30.00. A receipt of I2 dated before the
    // assembly reprices its I2 at 13.75, and with it what the cover passes
    // on to P1: 13.75 + 30.00 - 30.00 = 13.75, in whichever order the
    // documents are posted, each on a workstation of its own.
    void assemblyTwinFollowsWhatItsPartsAreWorth_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }
    void assemblyTwinFollowsWhatItsPartsAreWorth()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        QList<GeneratedDocument> docs(3);
        docs[0].doc = test::soak::document(QStringLiteral("CZ0N1"), QDate(2026, 3, 10), 0);
        docs[0].lines << lineOf(MoveKind::AssemblyIn, "W1", "P1", 3, 0, 1) << lineOf(MoveKind::AssemblyIn, "W1", "P2", 1, 30, 2)
                      << lineOf(MoveKind::AssemblyOut, "W1", "I1", 2, 0, 1) << lineOf(MoveKind::AssemblyOut, "W1", "I2", 1, 0, 2);
        docs[0].products = {{1, "P1", 0, Money()}, {2, "P2", 30, Money::of(30)}};
        docs[1].doc = test::soak::document(QStringLiteral("CR1N1"), QDate(2026, 4, 20), 0);
        docs[1].lines << lineOf(MoveKind::PurchaseReceipt, "W1", "I1", 2, 15, 1);
        docs[2].doc = test::soak::document(QStringLiteral("CR2N1"), QDate(2026, 3, 5), 0);
        docs[2].lines << lineOf(MoveKind::PurchaseReceipt, "W1", "I2", 3, 20, 1);
        GeneratedDocument opening;
        opening.doc = test::soak::document(QStringLiteral("OPEN1"), QDate(2026, 3, 1), 0);
        opening.lines << lineOf(MoveKind::PurchaseReceipt, "W1", "I2", 5, 10, 1);
        QList<int> order{0, 1, 2};
        do {
            const QString name = QStringLiteral("%1 %2 %3").arg(order[0]).arg(order[1]).arg(order[2]);
            test::prepareSoak(db);
            db.exec(QStringLiteral("DELETE FROM InOutStocksInTable"));
            runDocumentTransaction(db, [&] { postDocument(db, opening, costType); });
            for (int i : order) {
                std::unique_ptr<db::Database> station = t.connectAgain();
                runDocumentTransaction(*station, [&] { postDocument(*station, docs[i], costType); });
            }
            const QString stale = db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString();
            QVERIFY2(stale == proc::NothingStale(), qPrintable(name + QStringLiteral(": stale from ") + stale));
            const QVariant twin = db.scalar(QStringLiteral("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE WarehouseNo = 'W1' "
                                                           "AND ItemNo = 'P1' AND RelationNo = 'CR1N1-CZ0N1'"));
            QVERIFY2(Money::of(twin.toDouble()) == Money::of(13.75), qPrintable(name + QStringLiteral(": ") + twin.toString()));
            const QStringList problems = check(db, costType);
            QVERIFY2(problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + problems.mid(0, 8).join('\n')));
        } while (std::next_permutation(order.begin(), order.end()));
    }

    // Goods sent to and fro while the sender owes them (moving average).
    // W1 holds 5 I3 worth 134.00, W2 2 worth 51.44 (25.72 each). 03-29 an
    // assembly at W1 takes 4 (W1: 1 worth 26.80); 03-30 assemblies at W2
    // take 2 and then 1 more than it holds (CZ0003's part owes one at
    // 25.72); 03-31 W2 sends W1 2 it does not hold (DB0005, at 25.72:
    // W2 -3 worth -77.16, W1 3 worth 78.24); 04-03 W1 sends all 3 back
    // (DB0004, 78.24, 26.08 each), which covers what W2 owes: CZ0003's
    // part +0.36 and DB0005 +0.72. That 0.72 follows DB0005's goods to W1,
    // which has sent them on with DB0004 and holds nothing; there those
    // goods covered what W2 owed, of which DB0005 itself goes round the
    // same circle: the 0.72 belongs to CZ0003's part. So the part cost
    // 25.72 + 0.36 + 0.72 = 26.80 (the unit cost of the goods that covered
    // it), both warehouses end at nothing worth 0.00, and what entered
    // (185.44) left with the parts: 107.20 + 51.44 + 26.80. The 0.72 had
    // been booked against its own twin at W1 (lost), or the back-dated
    // transfer refused.
    void twinOfGoodsSentBackFollowsWhatTheyCovered_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("the transfer back first") << QList<int>{3, 2, 0, 1, 4};
        QTest::newRow("by date") << QList<int>{0, 1, 2, 4, 3};
        QTest::newRow("the sending back last") << QList<int>{0, 3, 2, 1, 4};
    }
    void twinOfGoodsSentBackFollowsWhatTheyCovered()
    {
        QFETCH(QList<int>, order);
        test::TestDatabase t;
        db::Database &db = t.db();
        proc::ConservationChecked checked;
        test::prepareSoak(db);
        db.exec(QStringLiteral("DELETE FROM InOutStocksInTable"));
        const auto assembly = [](const char *no, int day, int second, const char *wh, double price, const char *partWh,
                                 double qty) {
            GeneratedDocument g;
            g.doc = test::soak::document(QString::fromLatin1(no), QDate(2026, 3, day), second);
            g.lines << lineOf(MoveKind::AssemblyIn, QString::fromLatin1(wh), "P1", 1, price, 1)
                    << lineOf(MoveKind::AssemblyOut, QString::fromLatin1(partWh), "I3", qty, 0, 1);
            g.products = {{1, "P1", price, Money::of(price)}};
            return g;
        };
        const auto transfer = [](const char *no, int month, int day, int second, const char *from, const char *to,
                                 double qty) {
            GeneratedDocument g;
            g.doc = test::soak::document(QString::fromLatin1(no), QDate(2026, month, day), second);
            g.lines << lineOf(MoveKind::TransferOut, QString::fromLatin1(from), "I3", qty, 0, 1)
                    << lineOf(MoveKind::TransferIn, QString::fromLatin1(to), "I3", qty, 0, 1);
            return g;
        };
        const QList<GeneratedDocument> docs{assembly("CZ0001", 29, 1000, "W1", 21.17, "W1", 4),
                                            assembly("CZ0002", 30, 2000, "W2", 58.98, "W2", 2),
                                            assembly("CZ0003", 30, 3000, "W1", 40.65, "W2", 1),
                                            transfer("DB0004", 4, 3, 100, "W1", "W2", 3),
                                            transfer("DB0005", 3, 31, 500, "W2", "W1", 2)};
        GeneratedDocument opening;
        opening.doc = test::soak::document(QStringLiteral("OPEN1"), QDate(2026, 3, 1), 0);
        opening.lines << lineOf(MoveKind::PurchaseReceipt, "W1", "I3", 5, 26.8, 1)
                      << lineOf(MoveKind::PurchaseReceipt, "W2", "I3", 2, 25.72, 2);
        runDocumentTransaction(db, [&] { postDocument(db, opening, 1); });
        for (int i : order) {
            std::unique_ptr<db::Database> station = t.connectAgain();
            runDocumentTransaction(*station, [&] { postDocument(*station, docs[i], 1); });
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString(), proc::NothingStale());
        const auto money = [&](const QString &sql) { return Money::of(db.scalar(sql).toDouble()); };
        QCOMPARE(money(QStringLiteral("SELECT SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE WarehouseNo = 'W2' AND "
                                      "ItemNo = 'I3' AND (RelationNo = 'CZ0003' OR RelationNo LIKE '%-CZ0003')")),
                 Money::of(26.8));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM StocksTable WHERE ItemNo = 'I3' AND "
                                          "ABS(StocksQuantity) > 0.00000000005")).toInt(), 0);
        const proc::ItemValueBalance b = proc::itemValueBalance(db, QStringLiteral("I3"), QStringLiteral("2026-03-01"), 1);
        QCOMPARE(b.entered, Money::of(185.44));
        QCOMPARE(b.forGood, Money::of(185.44));
        QCOMPARE(b.end, Money());
        const QStringList problems = check(db, 1);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    }

    // W2 holds 2 P1 worth 40.00. On 04-02 at 08:00 an assembly at W2 makes
    // 1 P1 (no price) of 1 I1 that W1 does not hold: the part goes at 0.00
    // (owed), so does the product (W2: 3 worth 40.00). At 09:00 a receipt
    // brings W2 1 P1 for 10.00 and W1 1 I1 for 30.00, which covers the
    // part: +30.00 against it, and the product takes 30.00. W2 ends with 4
    // P1 worth 80.00, and its cost row holds their average, 20.00 (it kept
    // the 12.50 the receipt's own line appended before the product moved:
    // 50.00 / 4). Posted in order and with the assembly posted last.
    void costRowOfAPairWhoseProductMoved_data()
    {
        QTest::addColumn<bool>("assemblyLast");
        QTest::newRow("in order") << false;
        QTest::newRow("the assembly last") << true;
    }
    void costRowOfAPairWhoseProductMoved()
    {
        QFETCH(bool, assemblyLast);
        test::TestDatabase t;
        db::Database &db = t.db();
        const proc::ConservationChecked checked;
        test::prepareSoak(db);
        db.exec(QStringLiteral("DELETE FROM InOutStocksInTable"));
        GeneratedDocument opening, assembly, receipt;
        opening.doc = test::soak::document(QStringLiteral("OPEN1"), QDate(2026, 3, 1), 0);
        opening.lines << lineOf(MoveKind::PurchaseReceipt, "W2", "P1", 2, 20, 1);
        assembly.doc = test::soak::document(QStringLiteral("CZ0N1"), QDate(2026, 4, 2), 0);
        assembly.lines << lineOf(MoveKind::AssemblyIn, "W2", "P1", 1, 0, 1) << lineOf(MoveKind::AssemblyOut, "W1", "I1", 1, 0, 1);
        assembly.products = {{1, "P1", 0, Money()}};
        receipt.doc = test::soak::document(QStringLiteral("CR1N1"), QDate(2026, 4, 2), 3600);
        receipt.lines << lineOf(MoveKind::PurchaseReceipt, "W2", "P1", 1, 10, 1)
                      << lineOf(MoveKind::PurchaseReceipt, "W1", "I1", 1, 30, 2);
        QList<const GeneratedDocument *> order{&opening, &assembly, &receipt};
        if (assemblyLast)
            order = {&opening, &receipt, &assembly};
        for (const GeneratedDocument *g : std::as_const(order)) {
            std::unique_ptr<db::Database> station = t.connectAgain();
            runDocumentTransaction(*station, [&] { postDocument(*station, *g, 1); });
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString(), proc::NothingStale());
        const auto money = [&](const QString &sql) { return Money::of(db.scalar(sql).toDouble()); };
        QCOMPARE(money(QStringLiteral("SELECT SUM(ItemMoveInPrice) FROM ItemMoveTable WHERE WarehouseNo = 'W2' AND "
                                      "ItemNo = 'P1' AND (RelationNo = 'CZ0N1' OR RelationNo LIKE '%-CZ0N1')")),
                 Money::of(30));
        const auto walked = proc::GetAverPrice(db, QStringLiteral("W2"), QStringLiteral("P1"));
        QVERIFY(walked);
        QCOMPARE(walked->AreaPrice, 20.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT AreaUnitPrice FROM StockinUnitPriceTable WHERE WarehouseNo = 'W2' AND "
                                          "ItemNo = 'P1'")).toDouble(),
                 20.0);
        const QStringList problems = check(db, 1);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    }

    // W1 receives 3 I3 for 42.63 on 03-28 (with 3 P1), and W2, which
    // holds none, sends it 1 at 0.00 (owed). On 03-31 an assembly at W1
    // takes all 4 as a part (42.63), with an I1 of W2 and I2 of W1, into
    // P1 and P2 without a price. On 04-01 W2 receives 3 I3 for 17.10
    // (5.70 each) on a receipt that brings W1 2 P1 too: +5.70 against
    // the transfer, whose twin comes to W1, which holds nothing; its goods
    // went on as the assembly's part, against which it goes, and on to the
    // products by quantity: P1 3.42, P2 2.28. The receipt's line of P1 at
    // W1, where the assembly made P1, is no pair the I3 value came from
    // (it had been taken for one: the twin was booked against itself,
    // 5.70 lost, and the receipt refused). I3: 59.73 entered = the part
    // 48.33 + W2's 2 worth 11.40. As posted in the round and by date.
    void twinOfGoodsGoneOnAsAPart_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<QList<int>>("order");
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s, the receipt first", method) << costType << QList<int>{0, 1, 2, 3};
            QTest::addRow("%s, by date", method) << costType << QList<int>{3, 2, 1, 0};
        }
    }
    void twinOfGoodsGoneOnAsAPart()
    {
        QFETCH(int, costType);
        QFETCH(QList<int>, order);
        test::TestDatabase t;
        db::Database &db = t.db();
        const proc::ConservationChecked checked;
        test::prepareSoak(db);
        db.exec(QStringLiteral("DELETE FROM InOutStocksInTable"));
        QList<GeneratedDocument> docs(4);
        docs[0].doc = test::soak::document(QStringLiteral("CR0N0"), QDate(2026, 4, 1), 881);
        docs[0].lines << lineOf(MoveKind::PurchaseReceipt, "W1", "P1", 2, 5.22, 1)
                      << lineOf(MoveKind::PurchaseReceipt, "W2", "I3", 3, 5.7, 2);
        docs[1].doc = test::soak::document(QStringLiteral("CZ5N2"), QDate(2026, 3, 31), 1371);
        docs[1].lines << lineOf(MoveKind::AssemblyIn, "W1", "P1", 3, 0, 1) << lineOf(MoveKind::AssemblyIn, "W1", "P2", 2, 0, 2)
                      << lineOf(MoveKind::AssemblyOut, "W2", "I1", 2, 0, 1) << lineOf(MoveKind::AssemblyOut, "W1", "I2", 2, 0, 2)
                      << lineOf(MoveKind::AssemblyOut, "W1", "I3", 4, 0, 3);
        docs[1].products = {{1, "P1", 0, Money()}, {2, "P2", 0, Money()}};
        docs[2].doc = test::soak::document(QStringLiteral("DB5N3"), QDate(2026, 3, 28), 7105);
        docs[2].lines << lineOf(MoveKind::TransferOut, "W2", "I3", 1, 0, 1) << lineOf(MoveKind::TransferIn, "W1", "I3", 1, 0, 1);
        docs[3].doc = test::soak::document(QStringLiteral("CR4N5"), QDate(2026, 3, 28), 4930);
        docs[3].lines << lineOf(MoveKind::PurchaseReceipt, "W1", "I3", 3, 14.21, 1)
                      << lineOf(MoveKind::PurchaseReceipt, "W1", "P1", 3, 9.37, 2);
        for (int i : std::as_const(order)) {
            std::unique_ptr<db::Database> station = t.connectAgain();
            runDocumentTransaction(*station, [&] { postDocument(*station, docs[i], costType); });
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString(), proc::NothingStale());
        const auto money = [&](const QString &sql) { return Money::of(db.scalar(sql).toDouble()); };
        QCOMPARE(money(QStringLiteral("SELECT SUM(ItemMoveOutPrice) FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND "
                                      "ItemNo = 'I3' AND (RelationNo = 'CZ5N2' OR RelationNo LIKE '%-CZ5N2')")),
                 Money::of(48.33));
        QCOMPARE(money(QStringLiteral("SELECT SUM(ItemMoveInPrice) FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND "
                                      "ItemNo = 'P1' AND RelationNo = 'CR0N0-DB5N3-CZ5N2'")),
                 Money::of(3.42));
        QCOMPARE(money(QStringLiteral("SELECT SUM(ItemMoveInPrice) FROM ItemMoveTable WHERE WarehouseNo = 'W1' AND "
                                      "ItemNo = 'P2' AND RelationNo = 'CR0N0-DB5N3-CZ5N2'")),
                 Money::of(2.28));
        const proc::ItemValueBalance b = proc::itemValueBalance(db, QStringLiteral("I3"), QStringLiteral("2026-03-01"), costType);
        QCOMPARE(b.entered, Money::of(59.73));
        QCOMPARE(b.forGood, Money::of(48.33));
        QCOMPARE(b.end, Money::of(11.4));
        const QStringList problems = check(db, costType);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    }

    // An assembly at W2 makes 2 P1 priced at 60.62 and 1 P2 without a
    // price of 3 I1 and 2 I2 that W2 does not hold (owed, at 0.00: P2
    // holds 0.00). One receipt covers both parts, 2 I2 for 67.80 and 3 of
    // its 4 I1 at 30.11 for 90.33: the parts are then worth 158.13, P2
    // 158.13 - 60.62 = 97.51. What each cover's twin passes on to P2 is
    // taken in the order of the receipt's lines, whatever order the walks
    // of the two parts come in: I2 first, 67.80 - 60.62 = 7.18 and then
    // 90.33; I1 first, 90.33 - 60.62 = 29.71 and then 67.80 (the posting
    // and the recompute had taken them in different orders).
    void coversOfOneAssemblyByTheReceiptsLines_data()
    {
        QTest::addColumn<int>("costType");
        QTest::addColumn<bool>("partOneFirst");
        for (const int costType : {1, 2}) {
            const char *method = costType == 1 ? "moving" : "monthly";
            QTest::addRow("%s, I2 on the first line", method) << costType << false;
            QTest::addRow("%s, I1 on the first line", method) << costType << true;
        }
    }
    void coversOfOneAssemblyByTheReceiptsLines()
    {
        QFETCH(int, costType);
        QFETCH(bool, partOneFirst);
        test::TestDatabase t;
        db::Database &db = t.db();
        const proc::ConservationChecked checked;
        test::prepareSoak(db);
        db.exec(QStringLiteral("DELETE FROM InOutStocksInTable"));
        GeneratedDocument assembly, receipt;
        assembly.doc = test::soak::document(QStringLiteral("CZ0N1"), QDate(2026, 3, 31), 4342);
        assembly.lines << lineOf(MoveKind::AssemblyIn, "W2", "P1", 2, 30.31, 1) << lineOf(MoveKind::AssemblyIn, "W2", "P2", 1, 0, 2)
                       << lineOf(MoveKind::AssemblyOut, "W2", "I1", 3, 0, 1) << lineOf(MoveKind::AssemblyOut, "W2", "I2", 2, 0, 2);
        assembly.products = {{1, "P1", 30.31, Money::of(60.62)}, {2, "P2", 0, Money()}};
        receipt.doc = test::soak::document(QStringLiteral("CR1N1"), QDate(2026, 4, 3), 1772);
        const StockLine i1 = lineOf(MoveKind::PurchaseReceipt, "W2", "I1", 4, 30.11, partOneFirst ? 1 : 2);
        const StockLine i2 = lineOf(MoveKind::PurchaseReceipt, "W2", "I2", 2, 33.9, partOneFirst ? 2 : 1);
        receipt.lines << (partOneFirst ? i1 : i2) << (partOneFirst ? i2 : i1);
        for (const GeneratedDocument *g : {&assembly, &receipt}) {
            std::unique_ptr<db::Database> station = t.connectAgain();
            runDocumentTransaction(*station, [&] { postDocument(*station, *g, costType); });
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString(), proc::NothingStale());
        const auto twin = [&](int itm) {
            return Money::of(db.scalar(QStringLiteral("SELECT ItemMoveInPrice FROM ItemMoveTable WHERE WarehouseNo = 'W2' AND "
                                                      "ItemNo = 'P2' AND RelationNo = 'CR1N1-CZ0N1' AND Itm = :i"),
                                       {{QStringLiteral("i"), itm}})
                                 .toDouble());
        };
        QCOMPARE(twin(1), Money::of(partOneFirst ? 29.71 : 7.18));
        QCOMPARE(twin(2), Money::of(partOneFirst ? 67.8 : 90.33));
        const QStringList problems = check(db, costType);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    }

    // A posting of I2 at W1 is left open: another workstation's posting of
    // I1 and I2 at W2 waits for its turn on I2, holding none on I1 (nor its
    // pair) meanwhile, so that a third one's posting of I1 goes on and
    // ends; once the first commits, the waiting one posts, and nothing is
    // left stale.
    void postingsOfOneItemTakeTurns_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }
    void postingsOfOneItemTakeTurns()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("SQLite: a posting's write transaction holds the whole file");
        db::Database &db = t.db();
        test::prepareSoak(db);
        const auto receipt = [](const char *no, const char *wh, const char *item) {
            GeneratedDocument g;
            g.doc = test::soak::document(QString::fromLatin1(no), QDate(2026, 3, 10), 0);
            g.lines << lineOf(MoveKind::PurchaseReceipt, QString::fromLatin1(wh), QString::fromLatin1(item), 2, 12.5, 1);
            return g;
        };
        const GeneratedDocument first = receipt("CR0N1", "W1", "I2"), otherItem = receipt("CR2N1", "W2", "I1");
        GeneratedDocument sameItem = receipt("CR1N1", "W2", "I1");
        sameItem.lines << lineOf(MoveKind::PurchaseReceipt, "W2", "I2", 3, 11, 2);
        std::unique_ptr<db::Database> holder = t.connectAgain();
        db::Transaction open(*holder);
        postDocument(*holder, first, costType);
        // A workstation of its own: its thread connects, tells its server
        // session and posts.
        struct Poster {
            QVariant pid;
            QString error;
            std::thread thread;
        };
        const auto start = [&](Poster &p, const GeneratedDocument &g) {
            std::promise<QVariant> session;
            std::future<QVariant> pid = session.get_future();
            p.thread = std::thread([&p, &g, &t, costType, session = std::move(session)]() mutable {
                std::unique_ptr<db::Database> mine;
                try {
                    mine = t.connectAgain();
                    session.set_value(mine->scalar(QStringLiteral("SELECT pg_backend_pid()")));
                } catch (const std::exception &e) {
                    p.error = QString::fromUtf8(e.what());
                    session.set_value(QVariant());
                    return;
                }
                try {
                    runDocumentTransaction(*mine, [&] { postDocument(*mine, g, costType); });
                } catch (const std::exception &e) {
                    p.error = QString::fromUtf8(e.what());
                }
            });
            p.pid = pid.get();
        };
        Poster waiting, going;
        start(waiting, sameItem);
        if (!test::waitUntilWaitingForLock(db, waiting.pid)) {
            waiting.thread.join();
            QFAIL(qPrintable(QStringLiteral("no wait: ") + waiting.error));
        }
        const QVariant holderPid = holder->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(db.scalar(QStringLiteral("SELECT CAST(:h AS integer) = ANY (pg_blocking_pids(:p))"),
                          {{QStringLiteral("h"), holderPid}, {QStringLiteral("p"), waiting.pid}})
                    .toBool());
        start(going, otherItem);
        going.thread.join();
        QVERIFY2(going.error.isEmpty(), qPrintable(going.error));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ItemMoveTable WHERE RelationNo = 'CR2N1'")).toInt(), 1);
        open.commit();
        waiting.thread.join();
        QVERIFY2(waiting.error.isEmpty(), qPrintable(waiting.error));
        QCOMPARE(db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString(), proc::NothingStale());
        const QStringList problems = check(db, costType);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 8).join('\n')));
    }

    void sameLedgerInAnyOrder_data()
    {
        QTest::addColumn<int>("costType");
        QTest::newRow("moving average") << 1;
        QTest::newRow("monthly average") << 2;
    }

    void sameLedgerInAnyOrder()
    {
        QFETCH(int, costType);
        test::TestDatabase t;
        db::Database &db = t.db();
        db.exec(QStringLiteral("UPDATE CompanyTable SET CostType = :c, UnitPrice = 2"), {{QStringLiteral("c"), costType}});
        // A round on PostgreSQL takes seconds (eight connections, postings
        // waited for one by one), one on SQLite a fraction of one.
        const int rounds = setting("KELVO_INTERLEAVING_ROUNDS", t.isPostgres() ? 1 : 3);
        const int documents = setting("KELVO_INTERLEAVING_DOCUMENTS", 6);
        const unsigned first = unsigned(setting("KELVO_INTERLEAVING_SEED", 1));
        for (unsigned seed = first; seed < first + unsigned(rounds); ++seed) {
            Round round;
            round.seed = seed;
            round.costType = costType;
            for (int st = 0; st < 8; ++st)
                round.stations.append(generateDocuments(seed, st, documents));
            QStringList problems;
            if (t.isPostgres()) {
                prepareRound(db, round);
                driveOverlapping(t, db, round);
                problems = round.errors;
                problems += check(db, costType);
            } else {
                QList<const GeneratedDocument *> order = drawOrder(round);
                problems = postOneByOne(t, db, round, order);
                problems += check(db, costType);
                if (!problems.isEmpty()) {
                    order = shrink(t, db, round, order, problems);
                    QStringList docs;
                    for (const GeneratedDocument *g : order)
                        docs << QStringLiteral("  ") + g->text();
                    round.order = {QStringLiteral("\nsmallest failing order:\n") + docs.join('\n')};
                }
            }
            if (!problems.isEmpty()) {
                const QString text = problems.mid(0, 12).join('\n') + QLatin1Char('\n') + round.report();
                std::fprintf(stderr, "%s\n", qPrintable(text));
                QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(problems.value(0))));
            }
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestInterleavings)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_interleavings.moc"
