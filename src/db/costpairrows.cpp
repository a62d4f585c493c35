// The rows a posting holds: its pairs locked in one order, their ledger
// tails, stocks and cost rows.

#include "db/costrecomputer.h"

namespace kelvo::db::proc {

// The state behind PairRows is just the connection and the stale items read last; the rest are
// static builders of SQL text and binders. The connection is held by reference, so it must outlive
// the PairRows object. The builders and binders work as pairs: a text lays out its placeholders in
// one order, and its binder fills them by position in that same order.
struct PairRows::Impl {
    explicit Impl(Database &d) : db(d) {}
    Database &db;
    // The items stale on their own, as read with ComputeDate last.
    QList<StaleItem> staleItems;

    // PostgreSQL: the rows of the items stale on their own (part -2: the
    // item where the ledger date stands, the entry time where its
    // direction does), read by the statement that reads ComputeDate.
    static QString staleItemRows()
    {
        QString sql = QStringLiteral(" UNION ALL SELECT -2, NULL, ItemNo, StaleFrom");
        // Columns 4 to 16 are thirteen NULLs. With the four columns before them and the 0 after
        // them the row has 18 columns, the width UNION ALL needs to match the other branches. The
        // 0 lands in column 17, where the row of part -1 carries the posting's number.
        for (int c = 4; c < 17; ++c)
            sql += QStringLiteral(", NULL");
        return sql + QStringLiteral(", 0 FROM ItemCostStale");
    }
    template <typename Row>
    void takeStaleItem(const Row &q)
    {
        staleItems.append({q.value(2).toString(), q.value(3).toString()});
    }

    // The statement of n pairs, prepared once per connection; its text,
    // which `sql` makes for n, made once a thread for each `name`, n and
    // engine.
    Prepared &statement(const char *name, int n, const std::function<QString(int)> &sql)
    {
        thread_local QHash<QString, QString> texts;
        // The texts are shared by every PairRows of the thread, whatever its connection, so the
        // engine is part of the key: "tails" for 3 pairs on PostgreSQL becomes "tailsp3". Whatever
        // else changes the text `sql` makes has to show in `name`, or the text of another variant
        // would be returned.
        const QString key = QLatin1String(name) + QLatin1Char(db.isPostgres() ? 'p' : 's') + QString::number(n);
        auto it = texts.constFind(key);
        if (it == texts.constEnd()) {
            // Bounds the memory of the thread. Only texts are dropped here, and they can be made
            // again; `it` is set anew by the insert below, so clearing the table does not leave it
            // dangling.
            if (texts.size() > 512)
                texts.clear();
            it = texts.insert(key, sql(n));
        }
        const QString text = *it;
        return db.statement(text);
    }

    // "(ItemNo = :i0 AND WarehouseNo = :w0) OR ..." for n pairs.
    static QString anyPair(int n, const QString &alias = {})
    {
        const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
        QString sql;
        // For n = 2 this gives "(ItemNo = :i0 AND WarehouseNo = :w0) OR (ItemNo = :i1 AND
        // WarehouseNo = :w1)". For n = 0 it gives an empty text, which cannot follow WHERE; the
        // loops that use it run only while pairs are left, so n is at least 1 there.
        for (int i = 0; i < n; ++i)
            sql += QStringLiteral("%1(%2ItemNo = :i%3 AND %2WarehouseNo = :w%3)")
                       .arg(i ? QStringLiteral(" OR ") : QString(), a)
                       .arg(i);
        return sql;
    }

    // Binds item and warehouse of pairs [from, from + n) by position.
    static void bindPairs(Prepared &p, const QList<StockPair> &pairs, int from, int n)
    {
        // Item first, warehouse second, two positions a pair: with from = 10, pairs[11] goes to
        // positions 2 and 3. It fits only statements whose placeholders stand in that order and
        // have nothing between the pairs; the others bind by hand.
        for (int i = 0; i < n; ++i) {
            p.query().bindValue(2 * i, pairs[from + i].itemNo);
            p.query().bindValue(2 * i + 1, pairs[from + i].warehouseNo);
        }
    }

    // Warehouse first, item second, the reverse of the order in which bindPairs binds them. Rows
    // read back are matched to the pairs asked for by this key, so both sides must pass the two in
    // the same order or the look-up misses.
    static QString key(const QString &wh, const QString &item) { return cost::pairKey(wh, item); }

    // PostgreSQL: the pairs as two arrays (:i items, :w warehouses), in
    // the order given; "p(i, w, n)" numbers them from 1.
    static void bindPairArrays(Prepared &p, const QList<StockPair> &pairs)
    {
        // Each pass adds one element to both arrays, so element k of one belongs to element k of
        // the other. unnest puts them side by side by position alone.
        cost::ArrayLiteral items, whs;
        for (const StockPair &pair : pairs) {
            items.text(pair.itemNo);
            whs.text(pair.warehouseNo);
        }
        p.bind("i", items.value()).bind("w", whs.value());
    }
    static QString pairArraysSql(const QString &more = {})
    {
        // `more` holds further arrays and their column names, parted by a bar: "CAST(:q AS DOUBLE
        // PRECISION[])|q" adds the cast to unnest and makes the alias p(i, w, q, n). Both halves
        // must list the same number of entries in the same order, and neither may contain a bar
        // itself. The ordinal n stays last, as WITH ORDINALITY puts it there.
        return QStringLiteral("unnest(CAST(:i AS citext[]), CAST(:w AS citext[])%1) WITH ORDINALITY AS p(i, w%2, n)")
            .arg(more.isEmpty() ? QString() : QStringLiteral(", ") + more.section(QLatin1Char('|'), 0, 0),
                 more.isEmpty() ? QString() : QStringLiteral(", ") + more.section(QLatin1Char('|'), 1, 1));
    }
};

PairRows::PairRows(Database &db) : d(std::make_unique<Impl>(db)) {}

// Defaulted here and not in the class, because unique_ptr can destroy Impl only where the type is
// complete.
PairRows::~PairRows() = default;

// The reference points into this object and its content is replaced by the next lockWithTails or
// tails that is given a computeDate. A call without one leaves the list as it was, so it may be
// older than the tails just read.
const QList<StaleItem> &PairRows::staleItems() const { return d->staleItems; }

// The pairs in the order of pairBefore, each once: a statement may create
// or lock a row only once.
static QList<StockPair> lockOrder(const QList<StockPair> &given)
{
    QList<StockPair> sorted = given;
    // After sorting, equal pairs stand next to each other, so comparing with the last one kept is
    // enough to drop repeats: B, A, B becomes A, B, B and then A, B. Equal means that neither
    // comes before the other under pairBefore, and the first one given is the one kept.
    std::stable_sort(sorted.begin(), sorted.end(), pairBefore);
    QList<StockPair> pairs;
    for (const StockPair &p : sorted)
        if (pairs.isEmpty() || pairBefore(pairs.last(), p))
            pairs.append(p);
    return pairs;
}

// Returns one tail for each given pair, in the given order and with repeats, though the rows are
// locked sorted and once. A pair without a ledger row gets a default LedgerTail, whose `exists`
// was not set here. Both pointers may be null, and what they stand for is then not handed out. On
// PostgreSQL locks, tails, date and number come from one statement; otherwise the work is split
// between lockCostRows and tails.
QList<LedgerTail> PairRows::lockWithTails(const QList<StockPair> &given, QVariant *computeDate, qint64 *postNo)
{
    Database &db = d->db;
    if (!db.isPostgres()) {
        // The rows are taken before the tails are read, so that the tails belong to pairs already
        // held. The costs themselves are not wanted here, hence false.
        lockCostRows(given, false);
        return tails(given, computeDate, postNo);
    }
    const QList<StockPair> pairs = lockOrder(given);
    // An invalid QVariant means that no date has been read yet; the loop below relies on it to
    // keep the first date only. The stale items are emptied with it, since they are read together
    // and would otherwise pile up from call to call.
    if (computeDate) {
        *computeDate = QVariant();
        d->staleItems.clear();
    }
    if (postNo)
        *postNo = 0;
    // Sent on libpq's connection, so that what waits to be sent (the
    // transaction's BEGIN, the posting's savepoint and item look-up) goes
    // in the same round trip.
    cost::ArrayLiteral items, whs;
    for (const StockPair &pair : pairs) {
        items.text(pair.itemNo);
        whs.text(pair.warehouseNo);
    }
    const std::shared_ptr<const PgRows> rows =
        db.runPgValues(QStringLiteral("SELECT * FROM kelvo_take_pairs(CAST(:i AS citext[]), CAST(:w AS citext[]))") +
                           (computeDate ? Impl::staleItemRows() : QString()),
                       {items.value(), whs.value()});
    // The first column tells what a row is: -2 a stale item, -1 the date and the number, 0 and up
    // the ledger row of a pair. The rows may come in any order, as each is placed by that column
    // and not by where it stands.
    QHash<QString, LedgerTail> found;
    for (int at = 0; at < rows->size(); ++at) {
        const PgRows::Row q = rows->row(at);
        const int part = q.value(0).toInt();
        if (part == -2 && computeDate) {
            d->takeStaleItem(q);
            continue;
        }
        if (part == -1) {
            if (computeDate && !computeDate->isValid())
                *computeDate = q.value(2);
            // 0 stands for "no number yet", so the first number that arrives is kept and later
            // ones are passed over.
            if (postNo && *postNo == 0)
                *postNo = q.value(17).toLongLong();
            continue;
        }
        // The part counts from 0 in `pairs`, the sorted list that was sent, not in `given`. For
        // given B, A the row of part 0 belongs to A. That is why the tails go through a map before
        // they are put into the caller's order.
        if (part < 0 || part >= pairs.size())
            continue;
        const cost::LedgerRow r = cost::readLedgerRow(q, 1);
        LedgerTail t;
        t.exists = true;
        t.key = r.order;
        t.qty = r.balQty;
        t.unit = r.balUnit;
        t.value = r.balPrice;
        found.insert(Impl::key(pairs[part].warehouseNo, pairs[part].itemNo), t);
    }
    // The statement brought no number, so one is drawn by a statement of its own, after the pairs
    // have been taken.
    if (postNo && *postNo == 0)
        *postNo = nextPostNo();
    QList<LedgerTail> out;
    for (const StockPair &p : given)
        out.append(found.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

// A cost row read by a statement whose columns from the third on are
// AreaUnitPrice, NearInUnitPrice, AreaStocksQuantity, AreaStocksPrice and
// AreaStocksOwed.
static CostRow readCostRow(const QSqlQuery &q)
{
    CostRow r{q.value(2).toDouble(), q.value(3).toDouble()};
    r.state = cost::storedState(q.value(4).isNull(), q.value(4).toDouble(), q.value(5).isNull(), q.value(5).toDouble(),
                                r.area, q.value(6).toString(), r.owed);
    return r;
}

// Makes sure that every pair has a cost row and holds it, then reads the rows if asked. The result
// follows `given`, repeats included. With `read` false it still has one entry a pair, but they are
// default rows that say nothing about the table, so they must not be used or written back.
QList<CostRow> PairRows::lockCostRows(const QList<StockPair> &given, bool read)
{
    const QList<StockPair> pairs = lockOrder(given);
    if (d->db.isSqlite()) {
        // The write transaction holds the whole database: each row is
        // created when missing and read, one statement kept on the
        // connection for each.
        LiteStatement &lock = liteStatement(
            d->db, QStringLiteral("INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, "
                                  "NearInUnitPrice, MonthAreaUnitPrice) VALUES (?1, ?2, 0, 0, 0) ON CONFLICT (ItemNo, "
                                  "WarehouseNo) DO UPDATE SET AreaUnitPrice = excluded.AreaUnitPrice WHERE 1 = 0"));
        // Runs over the sorted pairs without repeats, while the reading below runs over `given`:
        // there a repeated pair is simply read twice, and the result lines up with the caller's
        // list without a map.
        for (const StockPair &p : pairs) {
            LiteUse use(lock);
            lock.bind(1, p.itemNo).bind(2, p.warehouseNo).run();
        }
        QList<CostRow> out(given.size());
        if (!read)
            return out;
        LiteStatement &row = liteStatement(d->db, QStringLiteral("SELECT AreaUnitPrice, NearInUnitPrice, "
                                                                 "AreaStocksQuantity, AreaStocksPrice, AreaStocksOwed FROM "
                                                                 "StockinUnitPriceTable WHERE ItemNo = ?1 AND WarehouseNo = ?2"));
        for (int i = 0; i < given.size(); ++i) {
            LiteUse use(row);
            if (row.bind(1, given[i].itemNo).bind(2, given[i].warehouseNo).next()) {
                out[i] = CostRow{row.real(0), row.real(1)};
                out[i].state = cost::storedState(row.isNull(2), row.real(2), row.isNull(3), row.real(3), row.real(0),
                                           row.isNull(4) ? QString() : row.text(4), out[i].owed);
            }
        }
        return out;
    }
    QHash<QString, CostRow> found;
    // When asArrays picks the array form, one statement takes the whole list and the batch loop
    // further down is skipped, as its condition tests this flag.
    const bool arrays = cost::asArrays(d->db, pairs.size());
    if (arrays) {
        // One statement for every pair, in the same order (see below).
        Prepared &lock = d->db.statement(
            QStringLiteral("INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                           "MonthAreaUnitPrice) SELECT p.i, p.w, 0, 0, 0 FROM ") +
            Impl::pairArraysSql() +
            QStringLiteral(" ORDER BY p.n ON CONFLICT (ItemNo, WarehouseNo) DO UPDATE SET AreaUnitPrice = "
                           "excluded.AreaUnitPrice WHERE 1 = 0"));
        Impl::bindPairArrays(lock, pairs);
        lock.exec();
        if (read) {
            // The values need a statement of their own after the lock. RETURNING would give only
            // the rows just created, since those the condition 1 = 0 leaves alone are not
            // returned. Under READ COMMITTED, PostgreSQL's default, the new statement also sees
            // what another connection committed while this one waited for the row.
            Prepared &rows = d->db.statement(
                QStringLiteral("SELECT c.WarehouseNo, c.ItemNo, c.AreaUnitPrice, c.NearInUnitPrice, "
                               "c.AreaStocksQuantity, c.AreaStocksPrice, c.AreaStocksOwed FROM ") +
                Impl::pairArraysSql() +
                QStringLiteral(" JOIN StockinUnitPriceTable c ON c.ItemNo = p.i AND c.WarehouseNo = p.w"));
            Impl::bindPairArrays(rows, pairs);
            QSqlQuery &q = rows.exec();
            while (q.next())
                found.insert(Impl::key(q.value(0).toString(), q.value(1).toString()), readCostRow(q));
            rows.finish();
        }
    }
    // The list is sorted as a whole, so batches taken one after another keep the lock order across
    // statements as well as within one. The last batch is usually shorter and then has a text of
    // its own for its n.
    for (int from = 0; from < pairs.size() && !arrays; from += cost::WindowReader::kBatch) {
        const int n = std::min<int>(cost::WindowReader::kBatch, int(pairs.size()) - from);
        // Each row is created, or locked when it exists, in the order of the
        // values: a connection that reaches a row another one holds (or is
        // creating) waits there, having taken only rows before it. The
        // update's condition is never true: the existing rows are locked
        // and left as they are (no new row version).
        Prepared &lock = d->statement("lockCostRows.lock", n, [](int n) {
            QString sql = QStringLiteral("INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, "
                                         "NearInUnitPrice, MonthAreaUnitPrice) VALUES ");
            for (int i = 0; i < n; ++i)
                sql += QStringLiteral("%1(:i%2, :w%2, 0, 0, 0)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
            return sql + QStringLiteral(" ON CONFLICT (ItemNo, WarehouseNo) DO UPDATE SET AreaUnitPrice = "
                                        "excluded.AreaUnitPrice WHERE 1 = 0");
        });
        Impl::bindPairs(lock, pairs, from, n);
        lock.exec();
        if (!read)
            continue;
        Prepared &rows = d->statement("lockCostRows.rows", n, [](int n) {
            return QStringLiteral("SELECT WarehouseNo, ItemNo, AreaUnitPrice, NearInUnitPrice, AreaStocksQuantity, "
                                  "AreaStocksPrice, AreaStocksOwed FROM StockinUnitPriceTable WHERE ") +
                   Impl::anyPair(n);
        });
        Impl::bindPairs(rows, pairs, from, n);
        QSqlQuery &q = rows.exec();
        while (q.next())
            found.insert(Impl::key(q.value(0).toString(), q.value(1).toString()), readCostRow(q));
        rows.finish();
    }
    // Back to the caller's order. A repeated pair gets the same row each time, and a pair that was
    // not read gets a default one.
    QList<CostRow> out;
    for (const StockPair &p : given)
        out.append(found.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

// Adds deltas[i] to the stock of pairs[i], making the row when there is none, and returns the
// quantity after the change in the order of `pairs`. Unlike lockCostRows it neither sorts nor
// drops repeats. The caller must give each pair once, because PostgreSQL refuses an upsert that
// meets the same row twice in one statement, and must give at least as many deltas as pairs.
QList<double> PairRows::addStocks(const QList<StockPair> &pairs, const QList<double> &deltas)
{
    if (d->db.isSqlite()) {
        // Statements kept on the connection, run for each pair: the row is
        // read, then set to the same sum as the upsert below computes (or
        // made with the delta), so the quantity after is known without a
        // result to return.
        LiteStatement &read = liteStatement(
            d->db, QStringLiteral("SELECT rowid, StocksQuantity FROM StocksTable WHERE WarehouseNo = ?1 AND ItemNo = ?2"));
        // Finds the row by the rowid just read, which spares a second search by warehouse and
        // item. The CASE keeps a NULL quantity NULL, whatever sum is bound.
        LiteStatement &add = liteStatement(
            d->db, QStringLiteral("UPDATE StocksTable SET StocksQuantity = CASE WHEN StocksQuantity IS NULL THEN NULL ELSE "
                                  "?1 END WHERE rowid = ?2"));
        LiteStatement &make = liteStatement(
            d->db, QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES (?1, ?2, ?3)"));
        QList<double> out;
        out.reserve(pairs.size());
        for (int i = 0; i < pairs.size(); ++i) {
            bool found = false, wasNull = false;
            qint64 rowid = 0;
            double before = 0;
            {
                LiteUse use(read);
                if (read.bind(1, pairs[i].warehouseNo).bind(2, pairs[i].itemNo).next()) {
                    found = true;
                    rowid = read.integer(0);
                    wasNull = read.isNull(1);
                    before = read.real(1);
                }
            }
            // The sum at ten decimals, as stockSumSql has it.
            const double after = quantityAtTenPlaces(found ? before + deltas[i] : deltas[i]);
            // Stock 5 with delta -2 is set to 3; with no row, delta -2 makes one that holds -2. A
            // quantity below zero is not refused here.
            if (found) {
                LiteUse use(add);
                add.bind(1, after).bind(2, rowid).run();
                // NULL plus a delta stays NULL, read as 0.
                out.append(wasNull ? 0.0 : after);
            } else {
                LiteUse use(make);
                make.bind(1, pairs[i].warehouseNo).bind(2, pairs[i].itemNo).bind(3, after).run();
                out.append(after);
            }
        }
        return out;
    }
    QHash<QString, double> after;
    const bool arrays = cost::asArrays(d->db, pairs.size());
    if (arrays) {
        // One number for each delta, in the order of the pairs, so that the third array of unnest
        // lines up with items and warehouses.
        cost::ArrayLiteral q;
        for (double delta : deltas)
            q.number(delta);
        Prepared &stmt = d->db.statement(
            QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) SELECT p.w, p.i, p.q FROM ") +
            Impl::pairArraysSql(QStringLiteral("CAST(:q AS DOUBLE PRECISION[])|q")) +
            QStringLiteral(" ORDER BY p.n ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") +
            cost::stockSumSql() + QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity"));
        Impl::bindPairArrays(stmt, pairs);
        stmt.bind("q", q.value());
        // The rows are matched by their key and not by position, since PostgreSQL promises no
        // order for what RETURNING gives back.
        QSqlQuery &r = stmt.exec();
        while (r.next())
            after.insert(Impl::key(r.value(0).toString(), r.value(1).toString()), r.value(2).toDouble());
        stmt.finish();
    }
    for (int from = 0; from < pairs.size() && !arrays; from += cost::WindowReader::kBatch) {
        const int n = std::min<int>(cost::WindowReader::kBatch, int(pairs.size()) - from);
        Prepared &stmt = d->statement("addStocks", n, [](int n) {
            QString sql = QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ");
            for (int i = 0; i < n; ++i)
                sql += QStringLiteral("%1(:w%2, :i%2, :q%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
            return sql + QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") +
                   cost::stockSumSql() + QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity");
        });
        // Warehouse, item, quantity, as the VALUES list has them: pair 1 of the batch takes
        // positions 3, 4 and 5. bindPairs cannot be used, as it puts the item first and leaves no
        // place for the quantity.
        for (int i = 0; i < n; ++i) {
            stmt.query().bindValue(3 * i, pairs[from + i].warehouseNo);
            stmt.query().bindValue(3 * i + 1, pairs[from + i].itemNo);
            stmt.query().bindValue(3 * i + 2, deltas[from + i]);
        }
        QSqlQuery &q = stmt.exec();
        while (q.next())
            after.insert(Impl::key(q.value(0).toString(), q.value(1).toString()), q.value(2).toDouble());
        stmt.finish();
    }
    QList<double> out;
    for (const StockPair &p : pairs)
        out.append(after.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

// The text of a small document's closing statement (see closeDocument):
// n ledger rows of `width` columns, k cost rows, m stock pairs.
static QString closingSql(const QString &ledgerColumns, int width, int n, int m, int k)
{
    // The placeholders stand in the order ledger rows, cost rows, stock pairs, and closeDocument
    // binds by position, so a change in the order or number of columns here needs the same change
    // in the list of values there.
    QString sql = QStringLiteral("WITH l AS (INSERT INTO ItemMoveTable (%1) VALUES ").arg(ledgerColumns);
    for (int r = 0; r < n; ++r) {
        sql += r ? QStringLiteral(", (") : QStringLiteral("(");
        // The numbers run on over the rows: with a width of 3 the second row holds :v3, :v4 and
        // :v5.
        for (int c = 0; c < width; ++c)
            sql += (c ? QStringLiteral(", :v") : QStringLiteral(":v")) + QString::number(r * width + c);
        sql += QLatin1Char(')');
    }
    sql += QLatin1Char(')');
    // Without cost pairs the whole part is left out, because a VALUES list may not be empty.
    if (k > 0) {
        QString values;
        // The casts give the columns of the VALUES list their types. Bare parameters there would
        // be taken as text, and the comparison with the keys and the assignment to number columns
        // would go wrong or fail.
        for (int i = 0; i < k; ++i)
            values += QStringLiteral("%1(CAST(:ci%2 AS citext), CAST(:cw%2 AS citext), CAST(:ca%2 AS DOUBLE PRECISION), "
                                     "CAST(:cn%2 AS DOUBLE PRECISION), CAST(:cq%2 AS DOUBLE PRECISION), CAST(:cv%2 AS "
                                     "DOUBLE PRECISION), CAST(:co%2 AS text))")
                          .arg(i ? QStringLiteral(", ") : QString())
                          .arg(i);
        // column1 to column7 are the names PostgreSQL itself gives the columns of a VALUES list. A
        // NULL in column4 means "keep the price that is there", which COALESCE turns into the
        // row's own NearInUnitPrice.
        sql += QStringLiteral(", c AS (UPDATE StockinUnitPriceTable SET AreaUnitPrice = v.column3, NearInUnitPrice = "
                              "COALESCE(v.column4, StockinUnitPriceTable.NearInUnitPrice), AreaStocksQuantity = "
                              "v.column5, AreaStocksPrice = v.column6, AreaStocksOwed = v.column7 FROM (VALUES ") +
               values +
               QStringLiteral(") AS v WHERE StockinUnitPriceTable.ItemNo = v.column1 "
                              "AND StockinUnitPriceTable.WarehouseNo = v.column2)");
    }
    sql += QStringLiteral(" INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ");
    for (int i = 0; i < m; ++i)
        sql += QStringLiteral("%1(:sw%2, :si%2, :sq%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    sql += QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") + cost::stockSumSql() +
           QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity");
    return sql;
}

// Writes the ledger rows, cost rows and stock changes of a small document with as few statements
// as possible. There are three results: nullopt when this way does not apply, with nothing queued,
// so the caller must write the rows by other means; an empty list when the quantities are not
// needed; otherwise the quantity of each stock pair after its last change. costRows[i] belongs to
// costPairs[i], and deltas[i], which needs at least one entry, to stockPairs[i]. Neither list of
// pairs may hold a pair twice.
std::optional<QList<double>>
PairRows::closeDocument(const QString &ledgerColumns, const QList<QVariantList> &ledgerRows,
                        const QList<StockPair> &stockPairs, const QList<QList<double>> &deltas,
                        const QList<StockPair> &costPairs, const QList<CostRow> &costRows, bool needQuantities)
{
    Database &db = d->db;
    if (!db.isPostgres() || ledgerRows.isEmpty() || ledgerRows.size() > kClosingRows || stockPairs.isEmpty() ||
        stockPairs.size() > cost::WindowReader::kBatch || costPairs.size() > cost::WindowReader::kBatch)
        return std::nullopt;
    // The first row sets the width for all. The values are bound as one flat list, so a row of
    // another length would shift everything after it.
    const int width = int(ledgerRows.first().size());
    const int n = int(ledgerRows.size()), m = int(stockPairs.size()), k = int(costPairs.size());
    // The ledger rows and the cost rows are written by the statement's
    // parts, the stock by its main statement, whose rows it returns. Every
    // part changes other rows, so the order in which they run does not
    // matter.
    // The text depends on the shape alone (columns, rows, pairs): made once
    // a shape and thread, so that a posting's statement is not built anew.
    struct Shape {
        QString columns;
        int width, n, m, k;
        QString sql;
    };
    thread_local std::vector<Shape> shapes;
    auto shape = std::find_if(shapes.begin(), shapes.end(), [&](const Shape &x) {
        return x.width == width && x.n == n && x.m == m && x.k == k && x.columns == ledgerColumns;
    });
    // At 64 shapes the oldest one goes. Both erase and push_back can invalidate iterators of a
    // vector, so `shape` is set again after them and not carried over.
    if (shape == shapes.end()) {
        if (shapes.size() >= 64)
            shapes.erase(shapes.begin());
        shapes.push_back({ledgerColumns, width, n, m, k, closingSql(ledgerColumns, width, n, m, k)});
        shape = shapes.end() - 1;
    }
    const QString sql = shape->sql;
    // By position, in the order the placeholders stand.
    QVariantList values;
    // For 2 ledger rows of 20 columns, 1 cost pair and 2 stock pairs that is 40 + 7 + 6 = 53
    // values.
    values.reserve(n * width + 7 * k + 3 * m);
    for (const QVariantList &row : ledgerRows)
        values += row;
    // Seven values a pair, in the order of the placeholders ci, cw, ca, cn, cq, cv, co. A null
    // QVariant for the price near in makes the statement keep the stored one.
    for (int i = 0; i < k; ++i)
        values << costPairs[i].itemNo << costPairs[i].warehouseNo << costRows[i].area
               << (costRows[i].keepNearIn ? QVariant() : QVariant(costRows[i].nearIn))
               << cost::stateQuantity(costRows[i]) << cost::stateValue(costRows[i]) << cost::stateOwed(costRows[i]);
    // One statement may change a stock row only once, so a pair with several changes needs several
    // statements, one a round. With the deltas {5, -2} and {3} the closing statement carries 5 and
    // 3, and one more round carries -2 for the first pair alone.
    int rounds = 1;
    for (int i = 0; i < m; ++i) {
        values << stockPairs[i].warehouseNo << stockPairs[i].itemNo << deltas[i].first();
        rounds = std::max(rounds, int(deltas[i].size()));
    }
    // Nobody reads the quantities: the statements wait for the next one, or
    // go with the COMMIT in one round trip.
    QList<std::shared_ptr<const PgRows>> results;
    // The results are kept only when somebody will read them.
    const auto send = [&](const QString &text, const QVariantList &bound) {
        if (needQuantities)
            results << db.queuePgValues(text, bound);
        else
            db.queuePgValues(text, bound);
    };
    send(sql, values);
    // The second changes of the pairs that have them, then the third...
    for (int round = 1; round < rounds; ++round) {
        QVariantList more;
        for (int i = 0; i < m; ++i)
            if (deltas[i].size() > round)
                more << stockPairs[i].warehouseNo << stockPairs[i].itemNo << deltas[i][round];
        QString add = QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ");
        // Three values make one pair. `more` is never empty here, because `rounds` is the length
        // of the longest list of deltas and so at least that pair has a change in each round.
        for (int i = 0; i < more.size() / 3; ++i)
            add += QStringLiteral("%1(:w%2, :i%2, :q%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        send(add + QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") +
                 cost::stockSumSql() + QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity"),
             more);
    }
    if (!needQuantities)
        return QList<double>();
    // The results can be read only after the queued statements have gone out, so this must stand
    // before the loop over them.
    db.sendPending();
    // Each pair's quantity after its last change.
    QHash<QString, double> after;
    // The results stand in the order of sending, and a later insert replaces an earlier one under
    // the same key. Stock 10 with the changes 5 and -2 comes back as 15 and then as 13, and 13 is
    // what remains.
    for (const auto &rows : results)
        for (int r = 0; r < rows->size(); ++r)
            after.insert(Impl::key(rows->value(r, 0).toString(), rows->value(r, 1).toString()),
                         rows->value(r, 2).toDouble());
    QList<double> out;
    for (const StockPair &p : stockPairs)
        out.append(after.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

// On PostgreSQL a sequence gives each caller another number and does not take it back on rollback,
// so gaps are normal. Elsewhere it is the highest number in the ledger plus one, or 1 for an empty
// ledger. That number is only read, not reserved: a second call before a row with it has been
// inserted gives the same one again.
qint64 PairRows::nextPostNo()
{
    Database &db = d->db;
    const QVariant n = db.scalar(db.isPostgres()
                                     ? QStringLiteral("SELECT nextval('ItemMovePostNoSeq')")
                                     : QStringLiteral("SELECT COALESCE(MAX(ItemMovePostNo), 0) + 1 FROM ItemMoveTable"));
    return n.toLongLong();
}

// Reads the last ledger row of each pair, and on request the date, the stale items and a posting
// number. It locks nothing itself; a caller that goes on to write must hold the pairs already. The
// result has one entry for each pair in the order given, and a pair without ledger rows keeps its
// default tail. There are three ways: arrays for many pairs, kept statements on SQLite, and
// batches joined by UNION ALL for the rest.
QList<LedgerTail> PairRows::tails(const QList<StockPair> &pairs, QVariant *computeDate, qint64 *postNo)
{
    Database &db = d->db;
    QList<LedgerTail> out(pairs.size());
    if (computeDate) {
        *computeDate = QVariant();
        d->staleItems.clear();
    }
    if (postNo)
        *postNo = 0;
    // PostgreSQL draws the posting's number with ComputeDate's row (the
    // pairs are held by now); SQLite reads it by a statement of its own.
    const bool numberWithDate = postNo && computeDate && db.isPostgres();
    // A row as wide as a ledger row with its part number: -1, NULL, the date in column 2, fourteen
    // NULLs and the number in column 17. Where no number is to be drawn with it, column 17 holds
    // 0, which takeNumber leaves as "none yet", so that nextPostNo is asked at the end.
    const auto dateRow = [numberWithDate] {
        QString sql = QStringLiteral("SELECT -1, NULL, ComputeDate");
        for (int c = 3; c < 17; ++c)
            sql += QStringLiteral(", NULL");
        return sql + (numberWithDate ? QStringLiteral(", nextval('ItemMovePostNoSeq')") : QStringLiteral(", 0")) +
               QStringLiteral(" FROM ComputeTable") + Impl::staleItemRows();
    };
    const auto takeNumber = [postNo](const QSqlQuery &q) {
        if (postNo && *postNo == 0)
            *postNo = q.value(17).toLongLong();
    };
    // A pair's last ledger row as its tail.
    const auto tail = [](const cost::LedgerRow &r) {
        LedgerTail t;
        t.exists = true;
        t.key = r.order;
        t.qty = r.balQty;
        t.unit = r.balUnit;
        t.value = r.balPrice;
        return t;
    };
    const auto take = [&out, &tail](const QSqlQuery &q, int at) { out[at] = tail(cost::readLedgerRow(q, 1)); };
    if (cost::asArrays(db, pairs.size())) {
        // Every pair in one statement, each through the ledger index.
        const bool withDate = computeDate != nullptr;
        QString cols = cost::rowColumns(db);
        // WITH ORDINALITY counts from 1, so n - 1 is the index into `pairs`. The LATERAL part
        // picks one row for each pair. A pair without ledger rows drops out of the cross join, and
        // its entry in `out` stays as it was made.
        QString sql = QStringLiteral("SELECT p.n - 1, x.* FROM ") + Impl::pairArraysSql() +
                      QStringLiteral(" CROSS JOIN LATERAL (SELECT %1 FROM ItemMoveTable m WHERE m.ItemNo = p.i AND "
                                     "m.WarehouseNo = p.w ORDER BY ")
                          .arg(cols) +
                      ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1) AS x");
        if (withDate)
            sql += QStringLiteral(" UNION ALL ") + dateRow();
        Prepared &stmt = db.statement(sql);
        Impl::bindPairArrays(stmt, pairs);
        QSqlQuery &q = stmt.exec();
        while (q.next()) {
            const int part = q.value(0).toInt();
            if (part == -2 && withDate) {
                d->takeStaleItem(q);
            } else if (part == -1 && withDate) {
                if (!computeDate->isValid())
                    *computeDate = q.value(2);
                takeNumber(q);
            } else if (part >= 0 && part < pairs.size()) {
                take(q, part);
            }
        }
        stmt.finish();
        // Reached with 0 when no date was asked for, so that the number could not come along, or
        // when ComputeTable has no row to carry it.
        if (postNo && *postNo == 0)
            *postNo = nextPostNo();
        return out;
    }
    // The text for the last row is static: it is built at the first call and serves every later
    // SQLite connection, so it may depend on the engine but not on the single connection.
    if (db.isSqlite()) {
        // Two statements kept on the connection: the last row of each pair
        // through the ledger index, and the date from which costs are stale.
        static const QString lastSql = QStringLiteral("SELECT ") + cost::rowColumns(db) +
                                       QStringLiteral(" FROM ItemMoveTable WHERE ItemNo = ?1 AND WarehouseNo = ?2 ORDER BY ") +
                                       ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1");
        LiteStatement &last = liteStatement(db, lastSql);
        for (int i = 0; i < pairs.size(); ++i) {
            LiteUse use(last);
            if (!last.bind(1, pairs[i].itemNo).bind(2, pairs[i].warehouseNo).next())
                continue;
            out[i] = tail(cost::readLiteRow(last, 0));
        }
        if (computeDate) {
            LiteStatement &date = liteStatement(db, QStringLiteral("SELECT ComputeDate FROM ComputeTable"));
            LiteUse use(date);
            // A row whose date is NULL gives a valid but null QVariant, while a table without a
            // row leaves the invalid one set above. The caller can thus tell the two apart.
            if (date.next())
                *computeDate = date.isNull(0) ? QVariant(QMetaType(QMetaType::QString)) : QVariant(date.text(0));
            LiteStatement &items = liteStatement(db, QStringLiteral("SELECT ItemNo, StaleFrom FROM ItemCostStale"));
            LiteUse useItems(items);
            while (items.next())
                d->staleItems.append({items.text(0), items.text(1)});
        }
        if (postNo) {
            LiteStatement &number =
                liteStatement(db, QStringLiteral("SELECT COALESCE(MAX(ItemMovePostNo), 0) + 1 FROM ItemMoveTable"));
            LiteUse use(number);
            if (number.next())
                *postNo = number.integer(0);
        }
        return out;
    }
    bool dateRead = false;
    // The second condition makes the loop run once even without pairs when the date is wanted; n
    // is then 0 and the statement consists of the date and stale item rows alone. Later batches
    // leave those rows out, as dateRead is set by then.
    for (int from = 0; from < pairs.size() || (computeDate && !dateRead); from += cost::WindowReader::kBatch) {
        const int n = std::min<int>(cost::WindowReader::kBatch, int(pairs.size()) - from);
        const bool withDate = computeDate && !dateRead;
        dateRead = dateRead || withDate;
        // The name is part of the key under which the text is kept, so each of the three variants
        // needs its own. With one name for all, a later batch of the same n could get the text
        // with the date rows.
        const char *name = !withDate ? "tails" : numberWithDate ? "tails.date.number" : "tails.date";
        Prepared &stmt = d->statement(name, n, [&db, withDate, &dateRow](int n) {
            const QString cols = cost::rowColumns(db);
            QString sql;
            // Each pair's query is wrapped in a subselect of its own, since ORDER BY and LIMIT
            // written directly in a branch of UNION ALL would not apply to that branch alone. The
            // literal i comes back as the part number.
            for (int i = 0; i < n; ++i) {
                const QString x = QString::number(i);
                if (i)
                    sql += QStringLiteral(" UNION ALL ");
                sql += QStringLiteral("SELECT * FROM (SELECT %1, %2 FROM ItemMoveTable WHERE ItemNo = :i%1 "
                                      "AND WarehouseNo = :w%1 ORDER BY ")
                           .arg(x, cols) +
                       ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1) AS t") + x;
            }
            if (withDate) {
                // Part -1: the date from which costs are stale, in the place
                // of the ledger date.
                if (n)
                    sql += QStringLiteral(" UNION ALL ");
                sql += dateRow();
            }
            return sql;
        });
        Impl::bindPairs(stmt, pairs, from, n);
        QSqlQuery &q = stmt.exec();
        while (q.next()) {
            const int part = q.value(0).toInt();
            if (part == -2 && withDate) {
                d->takeStaleItem(q);
                continue;
            }
            if (part == -1 && withDate) {
                if (!computeDate->isValid())
                    *computeDate = q.value(2);
                takeNumber(q);
                continue;
            }
            // The part counts within the batch, so the place in the whole list is from + part: in
            // a batch that starts at 100, part 3 belongs to pairs[103].
            if (part < 0 || part >= n)
                continue;
            take(q, from + part);
        }
        stmt.finish();
    }
    if (postNo && *postNo == 0)
        *postNo = nextPostNo();
    return out;
}

// The rows of a VALUES list for n pairs: (:i<k>, :w<k>, extra) with %1 of
// extra standing for k, the keys compared as the columns compare them
// (citext on PostgreSQL).
static QString pairValues(const Database &db, int n, const QString &extra)
{
    const QString key = db.isPostgres() ? QStringLiteral("CAST(:%1%2 AS citext)") : QStringLiteral(":%1%2");
    QString values;
    // Each row starts with the item and then the warehouse, which therefore become column1 and
    // column2, and `extra` follows from column3 on. With `:m%1` as extra, pair 1 on SQLite gives
    // "(:i1, :w1, :m1)".
    for (int i = 0; i < n; ++i)
        values += QStringLiteral("%1(%2, %3, %4)")
                      .arg(i ? QStringLiteral(", ") : QString(), key.arg(QStringLiteral("i")).arg(i),
                           key.arg(QStringLiteral("w")).arg(i), extra.arg(i));
    return values;
}

// Stores rows[i] in the cost row of pairs[i]. It only updates: a pair without a row is passed over
// in silence, so lockCostRows has to create the rows first. Each pair should come once, as an
// UPDATE joined to two source rows for the same target takes just one of them, and which one is
// not defined.
void PairRows::writeCostRows(const QList<StockPair> &pairs, const QList<CostRow> &rows)
{
    Database &db = d->db;
    if (cost::asArrays(db, pairs.size())) {
        cost::ArrayLiteral area, nearIn, stateQty, stateVal, stateOwe;
        // Each pass adds exactly one element to all five arrays, a null where there is no value.
        // Leaving one out would move the values of every later pair to its neighbour.
        for (const CostRow &r : rows) {
            if (const QString o = cost::owedOf(r); !o.isEmpty())
                stateOwe.text(o);
            else
                stateOwe.null();
            area.number(r.area);
            if (r.keepNearIn)
                nearIn.null();
            else
                nearIn.number(r.nearIn);
            // Quantity and value go together: both are numbers or both are NULL, so a row without
            // a state is never stored with half of one.
            if (r.state) {
                stateQty.number(r.state->qty);
                stateVal.number(r.state->value());
            } else {
                stateQty.null();
                stateVal.null();
            }
        }
        Prepared &stmt = db.statement(
            QStringLiteral("UPDATE StockinUnitPriceTable SET AreaUnitPrice = p.a, NearInUnitPrice = "
                           "COALESCE(p.near, StockinUnitPriceTable.NearInUnitPrice), AreaStocksQuantity = p.sq, "
                           "AreaStocksPrice = p.sv, AreaStocksOwed = p.so FROM ") +
            Impl::pairArraysSql(QStringLiteral("CAST(:a AS DOUBLE PRECISION[]), CAST(:near AS DOUBLE PRECISION[]), "
                                               "CAST(:sq AS DOUBLE PRECISION[]), CAST(:sv AS DOUBLE PRECISION[]), "
                                               "CAST(:so AS text[])|a, near, sq, sv, so")) +
            QStringLiteral(" WHERE StockinUnitPriceTable.ItemNo = p.i AND StockinUnitPriceTable.WarehouseNo = p.w"));
        Impl::bindPairArrays(stmt, pairs);
        stmt.bind("a", area.value())
            .bind("near", nearIn.value())
            .bind("sq", stateQty.value())
            .bind("sv", stateVal.value())
            .bind("so", stateOwe.value())
            .exec();
        return;
    }
    if (db.isSqlite()) {
        // One statement kept on the connection, run for each pair.
        LiteStatement &s = liteStatement(
            db, QStringLiteral("UPDATE StockinUnitPriceTable SET AreaUnitPrice = ?1, NearInUnitPrice = "
                               "COALESCE(?2, NearInUnitPrice), AreaStocksQuantity = ?5, AreaStocksPrice = ?6, "
                               "AreaStocksOwed = ?7 WHERE ItemNo = ?3 AND WarehouseNo = ?4"));
        // The parameters are bound by number, so the pair can come last although the statement
        // names it as ?3 and ?4. A NULL in ?2 keeps the stored NearInUnitPrice, as in the array
        // form.
        for (int i = 0; i < pairs.size(); ++i) {
            LiteUse use(s);
            s.bind(1, rows[i].area);
            if (rows[i].keepNearIn)
                s.bindNull(2);
            else
                s.bind(2, rows[i].nearIn);
            if (rows[i].state)
                s.bind(5, rows[i].state->qty).bind(6, rows[i].state->value());
            else
                s.bindNull(5).bindNull(6);
            // An empty text is stored as NULL, the same as the array form does, so that nothing
            // owed looks alike whichever way the row was written.
            if (const QString o = cost::owedOf(rows[i]); !o.isEmpty())
                s.bind(7, o);
            else
                s.bindNull(7);
            s.bind(3, pairs[i].itemNo).bind(4, pairs[i].warehouseNo).run();
        }
        return;
    }
    for (int from = 0; from < pairs.size(); from += cost::WindowReader::kBatch) {
        const int n = std::min<int>(cost::WindowReader::kBatch, int(pairs.size()) - from);
        Prepared &stmt = d->statement("writeCostRows", n, [&db](int n) {
            const QString values = pairValues(db, n,
                                              QStringLiteral("CAST(:a%1 AS DOUBLE PRECISION), CAST(:n%1 AS DOUBLE "
                                                             "PRECISION), CAST(:q%1 AS DOUBLE PRECISION), CAST(:v%1 AS "
                                                             "DOUBLE PRECISION), CAST(:o%1 AS text)"));
            return QStringLiteral("UPDATE StockinUnitPriceTable SET AreaUnitPrice = v.column3, NearInUnitPrice = "
                                  "COALESCE(v.column4, StockinUnitPriceTable.NearInUnitPrice), AreaStocksQuantity = "
                                  "v.column5, AreaStocksPrice = v.column6, AreaStocksOwed = v.column7 FROM (VALUES ") +
                   values +
                   QStringLiteral(") AS v WHERE StockinUnitPriceTable.ItemNo = v.column1 "
                                  "AND StockinUnitPriceTable.WarehouseNo = v.column2");
        });
        // Seven positions a pair, in the order pairValues writes them: item, warehouse, then a, n,
        // q, v and o. Pair 1 of a batch takes positions 7 to 13.
        for (int i = 0; i < n; ++i) {
            stmt.query().bindValue(7 * i, pairs[from + i].itemNo);
            stmt.query().bindValue(7 * i + 1, pairs[from + i].warehouseNo);
            stmt.query().bindValue(7 * i + 2, rows[from + i].area);
            stmt.query().bindValue(7 * i + 3, rows[from + i].keepNearIn ? QVariant() : QVariant(rows[from + i].nearIn));
            stmt.query().bindValue(7 * i + 4, cost::stateQuantity(rows[from + i]));
            stmt.query().bindValue(7 * i + 5, cost::stateValue(rows[from + i]));
            stmt.query().bindValue(7 * i + 6, cost::stateOwed(rows[from + i]));
        }
        stmt.exec();
    }
}

// Sets MonthAreaUnitPrice alone and leaves the running costs of the row untouched. averages[i]
// belongs to pairs[i]. As in writeCostRows, a pair without a cost row is not created. One form of
// statement serves both engines here; only the casts of the keys differ, which pairValues sees to.
void PairRows::writeMonthCosts(const QList<StockPair> &pairs, const QList<double> &averages)
{
    Database &db = d->db;
    for (int from = 0; from < pairs.size(); from += cost::WindowReader::kBatch) {
        const int n = std::min<int>(cost::WindowReader::kBatch, int(pairs.size()) - from);
        Prepared &stmt = d->statement("writeMonthCosts", n, [&db](int n) {
            const QString values = pairValues(db, n, QStringLiteral("CAST(:m%1 AS DOUBLE PRECISION)"));
            return QStringLiteral("UPDATE StockinUnitPriceTable SET MonthAreaUnitPrice = v.column3 FROM (VALUES ") +
                   values +
                   QStringLiteral(") AS v WHERE StockinUnitPriceTable.ItemNo = v.column1 "
                                  "AND StockinUnitPriceTable.WarehouseNo = v.column2");
        });
        for (int i = 0; i < n; ++i) {
            stmt.query().bindValue(3 * i, pairs[from + i].itemNo);
            stmt.query().bindValue(3 * i + 1, pairs[from + i].warehouseNo);
            stmt.query().bindValue(3 * i + 2, averages[from + i]);
        }
        stmt.exec();
    }
}

// Reads the stocks without locking them. A pair without a row and a row whose quantity is NULL
// both come back as 0, so the result does not tell them apart. Repeated pairs do no harm here: the
// condition still finds the row once, and each mention gets its quantity from the map.
QList<double> PairRows::stocks(const QList<StockPair> &pairs)
{
    QHash<QString, double> found;
    for (int from = 0; from < pairs.size(); from += cost::WindowReader::kBatch) {
        const int n = std::min<int>(cost::WindowReader::kBatch, int(pairs.size()) - from);
        Prepared &stmt = d->statement("stocks", n, [](int n) {
            return QStringLiteral("SELECT WarehouseNo, ItemNo, StocksQuantity FROM StocksTable WHERE ") + Impl::anyPair(n);
        });
        Impl::bindPairs(stmt, pairs, from, n);
        QSqlQuery &q = stmt.exec();
        while (q.next())
            found.insert(Impl::key(q.value(0).toString(), q.value(1).toString()), q.value(2).toDouble());
        stmt.finish();
    }
    QList<double> out;
    for (const StockPair &p : pairs)
        out.append(found.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

}  // namespace kelvo::db::proc
