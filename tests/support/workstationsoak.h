#pragma once
// Workstations posting at once over shared pairs (a thread and a connection
// each): receipts, deliveries, transfers between two warehouses and
// assemblies whose products carry a price or take what their parts leave
// with, dated over a few days around a month's end in random order, so that
// most postings reach back into rows other workstations are posting after.
// What a run leaves is checked against what the cost procedure gives when it
// recomputes the whole ledger:
//  - every cell of the ledger's cost and balance columns, to the
//    ten-thousandth (after stale costs the postings left were brought up to
//    date, as every figure that shows costs does first);
//  - under the moving average, every row's balance value is the previous
//    row's plus its amount in less its amount out.
// Used by the stock posting tests (a few runs) and bench_assemblysoak (many).

#include "base/money.h"
#include "costlines.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"
#include "testdb.h"

#include <QDate>
#include <QMutex>
#include <QSqlQuery>
#include <QThread>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kelvo::test {

struct SoakRun {
    int costType = 1;
    unsigned seed = 1;
    int stations = 8;
    int documents = 10;  // per workstation
    bool refuseShortage = false;
};

struct SoakOutcome {
    QStringList errors;           // failures other than refusals
    int posted = 0;
    int refused = 0;              // shortages (ZeroStock)
    int retried = 0;              // documents run again after a deadlock
    bool leftStale = false;       // the postings left costs marked stale
    QStringList identity;         // rows whose balance value is not previous + in - out
    QStringList differences;      // cells a full recompute changes
};

namespace soak {

inline const QStringList &parts() { static const QStringList s{"I1", "I2", "I3"}; return s; }
inline const QStringList &products() { static const QStringList s{"P1", "P2"}; return s; }
inline const QStringList &warehouses() { static const QStringList s{"W1", "W2"}; return s; }

inline posting::StockLine line(posting::MoveKind kind, const QString &wh, const QString &item, double qty, double price,
                               int itm)
{
    return pricedLine(kind, wh, item, qty, price, itm);
}

inline posting::StockDocument document(const QString &no, const QDate &date, int second)
{
    posting::StockDocument d;
    d.number = no;
    d.date = date;
    d.createTime = QDateTime(date, QTime(8, 0).addSecs(second));
    return d;
}

inline posting::PostingOptions options(const SoakRun &run)
{
    posting::PostingOptions o;
    o.costType = run.costType;
    o.zeroStock = run.refuseShortage;
    o.unitPriceDecimals = 2;
    return o;
}

// The ledger's cost and balance columns, row by row, keyed by document,
// warehouse, item, line and direction.
inline QList<QPair<QString, std::vector<double>>> costCells(db::Database &db)
{
    QList<QPair<QString, std::vector<double>>> rows;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT RelationNo, WarehouseNo, ItemNo, Itm, MoveType, ItemMoveInPrice, ItemMoveOutUnitPrice, "
        "ItemMoveOutPrice, ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice FROM ItemMoveTable "
        "ORDER BY RelationNo, WarehouseNo, ItemNo, Itm, MoveType"));
    while (q.next()) {
        const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                                .arg(q.value(3).toInt())
                                .arg(q.value(4).toString());
        std::vector<double> v;
        for (int c = 5; c <= 10; ++c)
            v.push_back(q.value(c).toDouble());
        rows.append({key, v});
    }
    return rows;
}

inline const char *cellName(int c)
{
    static const char *names[] = {"in", "out unit", "out", "balance qty", "balance unit", "balance value"};
    return names[c];
}

// Cells that differ by more than half a ten-thousandth (unit costs: by more
// than a millionth of their size).
inline QStringList compareCells(const QList<QPair<QString, std::vector<double>>> &a,
                                const QList<QPair<QString, std::vector<double>>> &b)
{
    QStringList out;
    if (a.size() != b.size())
        return {QStringLiteral("%1 rows against %2").arg(a.size()).arg(b.size())};
    for (qsizetype i = 0; i < a.size(); ++i)
        for (size_t c = 0; c < a[i].second.size(); ++c) {
            const double x = a[i].second[c], y = b[i].second[c];
            const bool unit = c == 1 || c == 4;
            const double tol = unit ? 1e-6 * std::max(1.0, std::fabs(y)) : 0.00005;
            if (std::fabs(x - y) > tol)
                out << QStringLiteral("%1 %2: %3, recomputed %4")
                           .arg(a[i].first, QLatin1String(cellName(int(c))))
                           .arg(x, 0, 'f', 4)
                           .arg(y, 0, 'f', 4);
        }
    return out;
}

// Rows whose balance value is not the previous row's (0 before the first)
// plus the amount in less the amount out, to the ten-thousandth.
inline QStringList identityBreaks(db::Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT WarehouseNo, ItemNo, RelationNo, Itm, ItemMoveInPrice, ItemMoveOutPrice, "
                                         "ItemMoveStocksPrice, MoveCase FROM ItemMoveTable ORDER BY WarehouseNo, ItemNo, ") +
                          db::proc::ledgerOrderSql(db, false));
    QString pair;
    Money value;
    while (q.next()) {
        const QString p = q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        if (p != pair) {
            pair = p;
            value = Money();
        }
        const Money expected = value + Money::of(q.value(4).toDouble()) - Money::of(q.value(5).toDouble());
        const Money stored = Money::of(q.value(6).toDouble());
        if (stored != expected)
            out << QStringLiteral("%1 %2/%3 (%4): %5, previous + in - out %6")
                       .arg(p, q.value(2).toString())
                       .arg(q.value(3).toInt())
                       .arg(q.value(7).toString(), stored.toString(4), expected.toString(4));
        value = stored;
    }
    return out;
}

}  // namespace soak

// Items, warehouses' opening stock and an empty ledger: what every run
// starts from (the tables a run writes are emptied).
inline void prepareSoak(db::Database &db)
{
    db::Transaction t(db);
    for (const char *table : {"ItemMoveTable", "StocksTable", "StockinUnitPriceTable", "InOutStocksInTable"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :d"), {{QStringLiteral("d"), db::proc::NothingStale()}});
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ItemTable WHERE ItemNo = 'P1'")).toInt() == 0)
        for (const QStringList *items : {&soak::parts(), &soak::products()})
            for (const QString &i : *items)
                db.exec(QStringLiteral("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, "
                                       "ItemUnitPrice, ItemService) VALUES (:n, :n, '个', '箱', 12, 0, '否')"),
                        {{QStringLiteral("n"), i}});
    t.commit();
}

// One run: the opening receipts, then `stations` workstations posting
// `documents` documents each at once; stale costs brought up to date; the
// ledger compared with a full recompute of it. `db` is a connection to
// the database of `t` that no workstation uses.
inline SoakOutcome runSoak(const TestDatabase &t, db::Database &db, const SoakRun &run)
{
    using posting::MoveKind;
    SoakOutcome outcome;
    prepareSoak(db);
    int opening = 0;
    for (const QString &w : soak::warehouses())
        for (const QStringList *items : {&soak::parts(), &soak::products()})
            for (const QString &i : *items) {
                posting::runDocumentTransaction(db, [&] {
                    posting::StockPosting(db, soak::options(run))
                        .audit(soak::document(QStringLiteral("OPEN%1").arg(++opening), QDate(2026, 3, 1), 0),
                               {soak::line(MoveKind::PurchaseReceipt, w, i, 40, 10 + opening % 7, 1)});
                });
            }
    QMutex mutex;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int st = 0; st < run.stations; ++st) {
        threads.emplace_back(QThread::create([&, st] {
            std::unique_ptr<db::Database> mine;
            try {
                mine = t.connectAgain();
            } catch (const std::exception &e) {
                QMutexLocker l(&mutex);
                outcome.errors << QString::fromUtf8(e.what());
                return;
            }
            std::mt19937 rng(run.seed * 7919u + unsigned(st));
            auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
            for (int k = 0; k < run.documents; ++k) {
                const int kind = pick(4);
                static const char *prefixes[] = {"CR", "XC", "DB", "CZ"};
                const QString no = QStringLiteral("%1%2-%3").arg(QLatin1String(prefixes[kind])).arg(st).arg(k);
                // Around a month's end, so that the monthly average has two months.
                const QDate date = QDate(2026, 3, 29).addDays(pick(6));
                const posting::StockDocument d = soak::document(no, date, pick(3600));
                QList<posting::StockLine> lines;
                struct Product {
                    int itm;
                    QString item;
                    double price;
                    Money amount;
                };
                QList<Product> given;
                const QString w = soak::warehouses()[pick(2)];
                const QString other = w == QStringLiteral("W1") ? QStringLiteral("W2") : QStringLiteral("W1");
                switch (kind) {
                case 0:
                    for (int i = 1; i <= 1 + pick(2); ++i)
                        lines << soak::line(MoveKind::PurchaseReceipt, soak::warehouses()[pick(2)],
                                            (pick(3) ? soak::parts() : soak::products())[pick(2)], 1 + pick(9),
                                            5 + pick(20) + pick(100) / 100.0, i);
                    break;
                case 1:
                    for (int i = 1; i <= 1 + pick(2); ++i)
                        lines << soak::line(MoveKind::SalesDelivery, soak::warehouses()[pick(2)],
                                            (pick(2) ? soak::parts() : soak::products())[pick(2)], 1 + pick(5), 40, i);
                    break;
                case 2: {
                    const QString item = (pick(3) ? soak::parts() : soak::products())[pick(3) % 2];
                    const double q = 1 + pick(5);
                    lines << soak::line(MoveKind::TransferOut, w, item, q, 0, 1)
                          << soak::line(MoveKind::TransferIn, other, item, q, 0, 1);
                    break;
                }
                default: {
                    // One or two products, each priced or not; two or three parts.
                    const int productCount = 1 + pick(2);
                    for (int i = 1; i <= productCount; ++i) {
                        const bool priced = pick(2) == 0;
                        const double q = 1 + pick(3);
                        const double price = priced ? 20 + pick(40) + pick(100) / 100.0 : 0.0;
                        posting::StockLine l =
                            soak::line(MoveKind::AssemblyIn, w, soak::products()[i - 1], q, price, i);
                        lines << l;
                        given.append({i, l.itemNo, price, l.amount});
                    }
                    const int partCount = 2 + pick(2);
                    for (int i = 1; i <= partCount; ++i)
                        lines << soak::line(MoveKind::AssemblyOut, pick(2) ? w : other, soak::parts()[i - 1],
                                            1 + pick(3), 0, i);
                    break;
                }
                }
                try {
                    const int again = posting::runDocumentTransaction(*mine, [&] {
                        for (const Product &p : given)
                            mine->exec(QStringLiteral("INSERT INTO InOutStocksInTable (InOutStocksNo, Itm, ItemNo, "
                                                      "ItemUnit, ItemUnitPrice, InOutStocksInQuantity, InOutStocksInPrice) "
                                                      "VALUES (:n, :i, :m, '个', :p, 0, :a)"),
                                       {{QStringLiteral("n"), no},
                                        {QStringLiteral("i"), p.itm},
                                        {QStringLiteral("m"), p.item},
                                        {QStringLiteral("p"), p.price},
                                        {QStringLiteral("a"), p.amount.toDouble()}});
                        posting::StockPosting(*mine, soak::options(run)).audit(d, lines);
                    });
                    QMutexLocker l(&mutex);
                    ++outcome.posted;
                    outcome.retried += again;
                } catch (const posting::PostingRefused &) {
                    QMutexLocker l(&mutex);
                    ++outcome.refused;
                } catch (const std::exception &e) {
                    QMutexLocker l(&mutex);
                    outcome.errors << no + QStringLiteral(": ") + QString::fromUtf8(e.what());
                }
            }
        }));
    }
    for (auto &th : threads)
        th->start();
    for (auto &th : threads)
        th->wait();
    // What every figure that shows costs does first.
    outcome.leftStale = db.scalar(QStringLiteral("SELECT ComputeDate FROM ComputeTable")).toString() <
                        db::proc::NothingStale();
    if (outcome.leftStale)
        posting::runDocumentTransaction(db, [&] {
            db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
            db.lockTableExclusive(QStringLiteral("StocksTable"));
            db::proc::RunCostProcedure(db, run.costType);
        });
    if (run.costType == 1)
        outcome.identity = soak::identityBreaks(db);
    const auto posted = soak::costCells(db);
    posting::runDocumentTransaction(db, [&] {
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'"));
        db::proc::RunCostProcedure(db, run.costType);
    });
    outcome.differences = soak::compareCells(posted, soak::costCells(db));
    return outcome;
}

}  // namespace kelvo::test
