// Fills a database with a firm of realistic size and times a few daily
// queries on it:
//   bench_filldb --sqlite <file> [options]
//   bench_filldb --pg <host[:port]> <database> <user> [password] [options]
// options: --items N (100000) --partners N (1000) --warehouses N (10)
//          --moves N (1000000) --batch N (rows per transaction, 50000)
// A database whose ItemTable already holds rows is not filled again; only
// the queries are timed. A missing PostgreSQL database is created.

#include "core/defaults.h"
#include "db/database.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

using kelvo::db::Database;

namespace {

struct Options {
    int items = 100000;
    int partners = 1000;
    int warehouses = 10;
    int moves = 1000000;
    int batch = 50000;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: bench_filldb --sqlite <file> [options]\n"
                 "       bench_filldb --pg <host[:port]> <database> <user> [password] [options]\n"
                 "options: --items N --partners N --warehouses N --moves N --batch N\n");
    std::exit(2);
}

// A fixed scramble of the row number: each item turns up in documents of
// every warehouse.
quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x45d9f3bu;
    x ^= x >> 16;
    x *= 0x45d9f3bu;
    x ^= x >> 16;
    return x;
}

QString itemNo(int i) { return QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0')); }
QString warehouseNo(int i) { return QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0')); }
QString partnerNo(int i) { return QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')); }

// Inserts `count` rows, `perStatement` rows per prepared statement and
// `batch` rows per transaction; prints the rate.
void fill(Database &db, const QString &table, const QStringList &columns, int count, int batch,
          const std::function<QVariantList(int)> &row)
{
    const int perStatement = std::max(1, std::min(200, 30000 / int(columns.size())));
    auto prepare = [&](int rows) {
        QStringList tuples;
        for (int r = 0; r < rows; ++r) {
            QStringList marks;
            for (int c = 0; c < columns.size(); ++c)
                marks << QStringLiteral("?");
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        QSqlQuery q(db.qdb());
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(table, columns.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')))))
            throw kelvo::db::DbError(q.lastError().text());
        return q;
    };
    QSqlQuery full = prepare(perStatement);
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    while (done < count) {
        kelvo::db::Transaction t(db);
        const int end = std::min(count, done + batch);
        while (done < end) {
            const int rows = std::min(perStatement, end - done);
            QSqlQuery partial;
            QSqlQuery &q = rows == perStatement ? full : (partial = prepare(rows));
            int pos = 0;
            for (int r = 0; r < rows; ++r)
                for (const QVariant &v : row(done + r))
                    q.bindValue(pos++, v);
            if (!q.exec())
                throw kelvo::db::DbError(q.lastError().text());
            done += rows;
        }
        t.commit();
    }
    const double s = timer.elapsed() / 1000.0;
    std::printf("%-14s %9d rows %8.1f s %10.0f rows/s\n", qPrintable(table), count, s, s > 0 ? count / s : 0.0);
    std::fflush(stdout);
}

void timeQuery(Database &db, const char *label, int runs, const QString &sql,
               const std::function<QVariantList(int)> &params)
{
    QSqlQuery q(db.qdb());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw kelvo::db::DbError(q.lastError().text(), sql);
    QList<double> ms;
    qint64 rows = 0;
    for (int i = 0; i < runs; ++i) {
        const QVariantList p = params(i);
        for (int k = 0; k < p.size(); ++k)
            q.bindValue(k, p.at(k));
        QElapsedTimer t;
        t.start();
        if (!q.exec())
            throw kelvo::db::DbError(q.lastError().text(), sql);
        while (q.next())
            ++rows;
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-32s %5d runs  avg %8.3f ms  median %8.3f ms  p95 %8.3f ms  (%.1f rows/run)\n", label, runs,
                sum / runs, ms.at(runs / 2), ms.at(std::min(runs - 1, runs * 95 / 100)), double(rows) / runs);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        usage();
    Options o;
    auto intOption = [&](const QString &name, int &target) {
        const int i = args.indexOf(name);
        if (i < 0)
            return;
        if (i + 1 >= args.size())
            usage();
        target = args.at(i + 1).toInt();
        args.remove(i, 2);
    };
    intOption(QStringLiteral("--items"), o.items);
    intOption(QStringLiteral("--partners"), o.partners);
    intOption(QStringLiteral("--warehouses"), o.warehouses);
    intOption(QStringLiteral("--moves"), o.moves);
    intOption(QStringLiteral("--batch"), o.batch);
    if (o.items < 1 || o.warehouses < 1 || o.partners < 1 || o.moves < 0 || o.batch < 1)
        usage();

    try {
        std::unique_ptr<Database> db;
        if (args.at(0) == QLatin1String("--sqlite") && args.size() == 2) {
            db = Database::openSqlite(args.at(1));
        } else if (args.at(0) == QLatin1String("--pg") && (args.size() == 4 || args.size() == 5)) {
            kelvo::db::ConnectionSettings s{args.at(1), args.at(2), args.at(3), args.value(4)};
            try {
                db = Database::open(s);
            } catch (const kelvo::db::DbError &) {
                kelvo::db::ConnectionSettings m = s;
                m.database = QStringLiteral("postgres");
                auto maint = Database::open(m);
                static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
                if (!ident.match(s.database).hasMatch())
                    throw kelvo::db::DbError(QStringLiteral("database name must be a plain identifier"));
                maint->exec(QStringLiteral("CREATE DATABASE %1").arg(s.database));
                db = Database::open(s);
            }
        } else {
            usage();
        }

        const QDate start(2025, 1, 1);
        const int days = 730;
        if (kelvo::db::schema::currentVersion(*db) < kelvo::db::schema::latestVersion())
            kelvo::createDatabaseContents(*db, QDate::currentDate());

        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemTable")).toInt() == 0) {
            std::printf("filling: %d items, %d partners, %d warehouses, %d movement rows\n", o.items, o.partners,
                        o.warehouses, o.moves);
            fill(*db, QStringLiteral("WarehouseTable"), {"WarehouseNo", "WarehouseName", "WarehouseStorer"},
                 o.warehouses, o.batch, [](int i) {
                     return QVariantList{warehouseNo(i + 1), QStringLiteral("仓库%1").arg(i + 1), QStringLiteral("Admin")};
                 });
            fill(*db, QStringLiteral("CustomerTable"),
                 {"CustomerTypeNo", "CustomerNo", "CustomerName", "CustomerQuick", "CustomerType", "CustomerGrade",
                  "CustomerDiscount", "CustomerTax", "EnabledFlag"},
                 o.partners, o.batch, [](int i) {
                     const bool supplier = i % 3 == 0;
                     return QVariantList{QStringLiteral("000000"), partnerNo(i + 1),
                                         QStringLiteral("往来单位%1").arg(i + 1), QStringLiteral("WLDW%1").arg(i + 1),
                                         supplier ? QStringLiteral("厂商") : QStringLiteral("客户"),
                                         supplier ? QStringLiteral("一般厂商") : QStringLiteral("一般客户"), 100.0,
                                         13.0, QStringLiteral("正常")};
                 });
            fill(*db, QStringLiteral("ItemTable"),
                 {"ItemTypeNo", "ItemNo", "ItemName", "ItemQuick", "ItemSpec", "ItemUnit", "ItemUnitRelation",
                  "ItemInPrice", "ItemOutPrice", "ItemBarCode", "EnabledFlag", "ItemService", "ItemInOut"},
                 o.items, o.batch, [](int i) {
                     return QVariantList{QStringLiteral("000000"), itemNo(i + 1), QStringLiteral("商品%1").arg(i + 1),
                                         QStringLiteral("SP%1").arg(i + 1), QStringLiteral("规格%1").arg(i % 50),
                                         QStringLiteral("个"), 1.0, 10.0 + i % 90, 15.0 + i % 90,
                                         QStringLiteral("69%1").arg(i + 1, 11, 10, QLatin1Char('0')),
                                         QStringLiteral("正常"), QStringLiteral("否"), QStringLiteral("否")};
                 });
            const int items = o.items, warehouses = o.warehouses;
            fill(*db, QStringLiteral("ItemMoveTable"),
                 {"ItemMoveDate", "RelationNo", "Itm", "WarehouseNo", "ItemNo", "MoveType", "MoveCase", "MoveNote",
                  "ItemMoveInQuantity", "ItemMoveInUnitPrice", "ItemMoveInPrice", "ItemMoveOutQuantity",
                  "ItemMoveOutUnitPrice", "ItemMoveOutPrice", "ItemMoveStocksQuantity", "ItemMoveStocksUnitPrice",
                  "ItemMoveStocksPrice", "ItemMoveInTaxPrice", "ItemMoveWorkDate"},
                 o.moves, o.batch, [=](int i) {
                     // Ten lines a document, documents in date order.
                     const int doc = i / 10;
                     const QDate d = start.addDays(qint64(doc) * days / std::max(1, o.moves / 10));
                     const bool in = doc % 3 != 2;
                     const double qty = 1 + i % 20, price = 10.0 + i % 90;
                     const QString date = d.toString(QStringLiteral("yyyy-MM-dd"));
                     return QVariantList{date,
                                         (in ? QStringLiteral("JH") : QStringLiteral("XC")) +
                                             QStringLiteral("%1").arg(doc, 9, 10, QLatin1Char('0')),
                                         i % 10 + 1, warehouseNo(doc % warehouses + 1),
                                         itemNo(int(mix(quint32(i)) % quint32(items)) + 1),
                                         in ? QStringLiteral("入库") : QStringLiteral("出库"),
                                         in ? QStringLiteral("采购入库") : QStringLiteral("销售出库"),
                                         in ? QStringLiteral("采购入库单") : QStringLiteral("销售出库单"),
                                         in ? qty : 0.0, in ? price : 0.0, in ? qty * price : 0.0,
                                         in ? 0.0 : qty, in ? 0.0 : price, in ? 0.0 : qty * price,
                                         qty, price, qty * price, 0.0, date + QStringLiteral(" 10:00:00")};
                 });
            db->exec(QStringLiteral("ANALYZE"));
        }

        const int items = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemTable")).toInt();
        auto randomItem = [items](int) {
            return QVariantList{itemNo(QRandomGenerator::global()->bounded(std::max(1, items)) + 1)};
        };
        std::printf("\nqueries (%d items):\n", items);
        timeQuery(*db, "item by number", 1000, QStringLiteral("SELECT * FROM ItemTable WHERE ItemNo = ?"),
                  randomItem);
        timeQuery(*db, "stock of an item per warehouse", 200,
                  QStringLiteral("SELECT WarehouseNo, SUM(ItemMoveInQuantity - ItemMoveOutQuantity) FROM ItemMoveTable "
                                 "WHERE ItemNo = ? GROUP BY WarehouseNo"),
                  randomItem);
        timeQuery(*db, "ledger of an item over a month", 200,
                  QStringLiteral("SELECT * FROM ItemMoveTable WHERE ItemNo = ? AND ItemMoveDate BETWEEN ? AND ? "
                                 "ORDER BY ItemMoveDate, RelationNo, Itm"),
                  [&](int i) {
                      const QDate from = start.addMonths(i % 24);
                      return QVariantList{randomItem(i).at(0), from.toString(QStringLiteral("yyyy-MM-dd")),
                                          from.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))};
                  });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_filldb: %s\n", e.what());
        return 1;
    }
    return 0;
}
