// Value that follows the goods: the receiving rows of transfers and
// assemblies take what their issues cost, and what is booked against an
// issue follows to the pair that received its goods.

#include "db/costrecomputer.h"

namespace kelvo::db::proc::cost {

namespace {

// The amounts the issuing rows left with, by document and line, and the
// documents in the order they first come.
void issuedByDocument(const std::vector<Recomputer::OutRow> &outs, QHash<QString, QHash<int, Money>> &issued,
                      QStringList &documents)
{
    for (const Recomputer::OutRow &o : outs) {
        if (!issued.contains(o.relationNo))
            documents << o.relationNo;
        issued[o.relationNo].insert(o.itm, o.amount);
    }
}

// The receiving rows of transfers and assemblies, read by document and
// written back by their row key.
class ReceivingRows {
public:
    struct Row {
        QVariant key;
        StockPair pair;
        LedgerKey at;
        double qty;    // the row's quantity
        Money amount;  // its stored amount
        QString moveCase;
    };

    // ordered: the rows in line order (else as the ledger gives them).
    ReceivingRows(Database &db, bool ordered)
        : m_db(db),
          m_read(db, QStringLiteral("SELECT %1, WarehouseNo, ItemNo, Itm, ItemMoveInQuantity, ItemMoveInPrice, "
                                    "ItemMoveDate, ItemMoveWorkDate, RelationNo, ItemMovePostNo FROM ItemMoveTable "
                                    "WHERE RelationNo = :r AND MoveCase = :c%2")
                         .arg(db.isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid"),
                              ordered ? QStringLiteral(" ORDER BY Itm") : QString())),
          m_write(db, QStringLiteral("UPDATE ItemMoveTable SET ItemMoveInPrice = :p, ItemMoveInUnitPrice = :u WHERE %1")
                          .arg(db.isPostgres() ? QStringLiteral("ctid = CAST(:k AS tid) AND ") + identity()
                                               : QStringLiteral("rowid = CAST(:k AS INTEGER)")))
    {
    }

    std::vector<Row> of(const QString &document, const QString &moveCase)
    {
        std::vector<Row> rows;
        QSqlQuery &q = m_read.bind("r", document).bind("c", moveCase).exec();
        while (q.next()) {
            Row rc;
            rc.key = q.value(0);
            rc.pair = {q.value(1).toString(), q.value(2).toString()};
            rc.at.date = q.value(6).toString();
            rc.at.workTime = q.value(7).toString();
            rc.at.relationNo = q.value(8).toString();
            rc.at.postNo = q.value(9).toLongLong();
            rc.at.itm = q.value(3).toInt();
            rc.qty = q.value(4).toDouble();
            rc.amount = amountOf(q.value(5).toDouble());
            rc.moveCase = moveCase;
            rows.push_back(rc);
        }
        m_read.finish();
        return rows;
    }

    // The row takes `amount` (and its unit price) where mayChange allows;
    // its pair follows either way, stale from the row.
    void take(const Row &rc, Money amount, int &decimals, const std::function<bool(const StockPair &)> &mayChange,
              std::vector<FollowUp> &out)
    {
        if (!mayChange(rc.pair)) {
            out.push_back({rc.pair, rc.at, false});
            return;
        }
        recordedAmount(amount, rc.pair.itemNo, rc.pair.warehouseNo);
        if (decimals < 0)
            decimals = unitPriceDecimals(m_db);
        const double unit = !quantityIsNothing(rc.qty) ? amount.per(rc.qty, decimals).value_or(0.0) : 0.0;
        m_write.bind("p", amount.toDouble()).bind("u", unit).bind("k", rc.key);
        if (m_db.isPostgres())
            bindIdentity(m_write, rc);
        m_write.exec();
        if (m_db.isPostgres() && m_write.rowsAffected() == 0) {
            // The row was read before its pair was taken, and another
            // posting that held the pair rewrote it and committed since
            // (its balance columns, when it recomputed the pair): the
            // version read is gone, and its place may hold another row by
            // now. The pair is held now, so the row as it stands is the
            // one to write.
            Prepared &again = m_db.statement(
                QStringLiteral("UPDATE ItemMoveTable SET ItemMoveInPrice = :p, ItemMoveInUnitPrice = :u WHERE ctid = "
                               "(SELECT ctid FROM ItemMoveTable WHERE ") +
                identity() + QStringLiteral(" LIMIT 1)"));
            again.bind("p", amount.toDouble()).bind("u", unit);
            bindIdentity(again, rc);
            again.exec();
        }
        out.push_back({rc.pair, rc.at, true});
    }

private:
    // What names a receiving row whatever its place in the table: its
    // document, movement case, line, pair and posting.
    static QString identity()
    {
        return QStringLiteral("RelationNo = :r AND MoveCase = :c AND Itm = :i AND WarehouseNo = :w AND ItemNo = :m AND "
                              "ItemMovePostNo = :n");
    }
    static void bindIdentity(Prepared &p, const Row &rc)
    {
        p.bind("r", rc.at.relationNo)
            .bind("c", rc.moveCase)
            .bind("i", rc.at.itm)
            .bind("w", rc.pair.warehouseNo)
            .bind("m", rc.pair.itemNo)
            .bind("n", rc.at.postNo);
    }

    Database &m_db;
    Prepared m_read;
    Prepared m_write;
};

// What a cover of a part passes on to the products without a price
// depends on what the parts were worth before it (see passOn: they never
// hold less than 0): where the assembly's parts are priced again, the pairs whose
// covers book rows against them are walked again from those rows, so that
// their twins are booked anew from the parts' worth as it now stands.
void followCovers(Database &db, const QString &assembly, const std::function<bool(const StockPair &)> &mayChange,
                  std::vector<FollowUp> &out)
{
    Prepared covers(db, QStringLiteral("SELECT RelationNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, WarehouseNo, "
                                       "ItemNo FROM ItemMoveTable WHERE MoveType = :t AND MoveCase = :c AND RelationNo "
                                       "LIKE :l"));
    std::vector<FollowUp> found;
    QSqlQuery &q = covers.bind("t", kOut).bind("c", kCostAdjust).bind("l", QStringLiteral("%-") + assembly).exec();
    while (q.next()) {
        const QString number = q.value(0).toString();
        if (compareText(shortfallCorrectedNumber(number), assembly) != 0)
            continue;
        FollowUp f;
        f.pair = {q.value(4).toString(), q.value(5).toString()};
        f.from.date = q.value(1).toString();
        f.from.workTime = q.value(2).toString();
        f.from.postNo = q.value(3).toLongLong();
        f.from.relationNo = number.left(number.indexOf(QLatin1Char('-')));
        found.push_back(f);
    }
    covers.finish();
    for (FollowUp &f : found) {
        f.taken = mayChange(f.pair);
        out.push_back(std::move(f));
    }
}

}  // namespace

std::vector<FollowUp> receiveTransfers(Database &db, const std::vector<Recomputer::OutRow> &outs, int &decimals,
                                       const std::function<bool(const StockPair &)> &mayChange)
{
    std::vector<FollowUp> out;
    if (outs.empty())
        return out;
    QHash<QString, QHash<int, Money>> issued;
    QStringList documents;
    issuedByDocument(outs, issued, documents);
    ReceivingRows rows(db, false);
    for (const QString &doc : documents) {
        // The rows whose amount differs from what their issue left with.
        std::vector<std::pair<ReceivingRows::Row, Money>> receipts;
        for (const ReceivingRows::Row &rc : rows.of(doc, kTransferIn)) {
            const auto it = issued[doc].constFind(rc.at.itm);
            if (it != issued[doc].constEnd() && rc.amount != *it)
                receipts.push_back({rc, *it});
        }
        for (const auto &[rc, amount] : receipts)
            rows.take(rc, amount, decimals, mayChange, out);
    }
    return out;
}

std::vector<FollowUp> receiveAssemblies(Database &db, const std::vector<Recomputer::OutRow> &outs, int &decimals,
                                        const std::function<bool(const StockPair &)> &mayChange)
{
    std::vector<FollowUp> out;
    if (outs.empty())
        return out;
    QHash<QString, QHash<int, Money>> issued;
    QStringList documents;
    issuedByDocument(outs, issued, documents);
    Prepared parts(db, QStringLiteral("SELECT Itm, ItemMoveOutPrice, WarehouseNo, ItemNo FROM ItemMoveTable WHERE "
                                      "RelationNo = :r AND MoveCase = :c"));
    Prepared given(db, QStringLiteral("SELECT Itm, ItemUnitPrice, InOutStocksInPrice FROM InOutStocksInTable WHERE "
                                      "InOutStocksNo = :r"));
    ReceivingRows rows(db, true);
    for (const QString &doc : documents) {
        // The product lines that carry a price, with their amounts.
        QHash<int, Money> priced;
        {
            QSqlQuery &q = given.bind("r", doc).exec();
            while (q.next())
                if (q.value(1).toDouble() != 0 || q.value(2).toDouble() != 0)
                    priced.insert(q.value(0).toInt(), amountOf(q.value(2).toDouble()));
            given.finish();
        }
        const std::vector<ReceivingRows::Row> receipts = rows.of(doc, kAssemblyIn);
        std::vector<const ReceivingRows::Row *> unpriced;
        Money pricedValue;
        QList<double> byQuantity;
        for (const ReceivingRows::Row &rc : receipts) {
            const auto it = priced.constFind(rc.at.itm);
            if (it != priced.constEnd()) {
                pricedValue += *it;
            } else {
                unpriced.push_back(&rc);
                byQuantity.append(std::fabs(rc.qty));
            }
        }
        if (unpriced.empty())
            continue;
        // Without quantities the first line takes it all.
        const bool anyQuantity =
            std::any_of(byQuantity.begin(), byQuantity.end(), [](double q) { return quantitySign(q) > 0; });
        if (!anyQuantity)
            byQuantity[0] = 1;
        // What the parts left with: every part row of the document, those
        // just recomputed as the pass found them, the others as stored.
        struct Part {
            StockPair pair;
            Money amount;
            bool fromPass = false;
        };
        QHash<int, Part> amounts;
        const auto readParts = [&] {
            amounts.clear();
            QSqlQuery &q = parts.bind("r", doc).bind("c", kAssemblyOut).exec();
            while (q.next())
                amounts.insert(q.value(0).toInt(),
                               Part{{q.value(2).toString(), q.value(3).toString()}, amountOf(q.value(1).toDouble()), false});
            parts.finish();
            for (auto it = issued[doc].constBegin(); it != issued[doc].constEnd(); ++it) {
                Part &p = amounts[it.key()];
                p.amount = it.value();
                p.fromPass = true;
            }
        };
        const auto sharesNow = [&] {
            Money sum;
            for (const Part &p : std::as_const(amounts))
                sum += p.amount;
            const Money left = std::max(Money(), sum - pricedValue);
            return Money::split(left, byQuantity, Money::kPlaces).value_or(QList<Money>());
        };
        readParts();
        followCovers(db, doc, mayChange, out);
        QList<Money> shares = sharesNow();
        bool differs = false;
        for (size_t i = 0; i < unpriced.size() && qsizetype(i) < shares.size(); ++i)
            differs = differs || unpriced[i]->amount != shares[qsizetype(i)];
        if (!differs)
            continue;
        // A product row is written only from issues read while their pairs
        // were held: an issue stored by another workstation may be changed
        // by it until it commits. The parts this pass did not read under
        // their pair's lock are taken first (never waited for) and read
        // again; when one of them is busy, the products are left stale from
        // their rows for the next posting or refresh.
        bool allHeld = true;
        bool tookAny = false;
        for (const Part &p : std::as_const(amounts)) {
            if (p.fromPass)
                continue;
            allHeld = mayChange(p.pair) && allHeld;
            tookAny = true;
        }
        if (!allHeld) {
            for (size_t i = 0; i < unpriced.size() && qsizetype(i) < shares.size(); ++i)
                if (unpriced[i]->amount != shares[qsizetype(i)])
                    out.push_back({unpriced[i]->pair, unpriced[i]->at, false});
            continue;
        }
        if (tookAny) {
            readParts();
            shares = sharesNow();
        }
        for (size_t i = 0; i < unpriced.size() && qsizetype(i) < shares.size(); ++i)
            if (unpriced[i]->amount != shares[qsizetype(i)])
                rows.take(*unpriced[i], shares[qsizetype(i)], decimals, mayChange, out);
    }
    return out;
}

namespace {

// A twin of a cover's difference, booked to the pair that received the
// goods.
struct Twin {
    StockPair pair;
    LedgerKey at;  // relationNo the twin's number
    Money amount;
    QString note;
    bool keep = false;
    QVariant key;  // the row (standing twins)
};

// The twins that stand for the rows removed, and those of the numbers the
// walks saw that nothing books any longer. A number booked twice in one
// pair has its issuing pairs recomputed (into `out`).
std::vector<Twin> standingTwins(Database &db, const std::vector<Recomputer::PassedOn> &wanted,
                                const std::vector<LedgerKey> &removed,
                                const std::function<bool(const StockPair &)> &mayChange, const QStringList &seen,
                                std::vector<FollowUp> &out)
{
    std::vector<Twin> standing;
    const QString key = db.isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid");
    Prepared find(db, QStringLiteral("SELECT WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, "
                                     "ItemMoveInPrice, Itm, ") +
                          key +
                          QStringLiteral(" FROM ItemMoveTable WHERE RelationNo = :r AND MoveType = :t AND "
                                         "MoveCase = :c"));
    QSet<QString> looked;
    // The twins of a number (of one line where itm is given).
    const auto twinsOf = [&](const QString &number, std::optional<int> itm) {
        std::vector<Twin> found;
        QSqlQuery &q = find.bind("r", number).bind("t", kIn).bind("c", kCostAdjust).exec();
        while (q.next()) {
            if (itm && q.value(6).toInt() != *itm)
                continue;
            Twin t;
            t.pair = {q.value(0).toString(), q.value(1).toString()};
            t.at.date = q.value(2).toString();
            t.at.workTime = q.value(3).toString();
            t.at.postNo = q.value(4).toLongLong();
            t.at.relationNo = number;
            t.at.itm = q.value(6).toInt();
            t.amount = amountOf(q.value(5).toDouble());
            t.key = q.value(7);
            found.push_back(t);
        }
        find.finish();
        return found;
    };
    QSet<QString> seenLines;
    for (const LedgerKey &k : removed) {
        looked.insert(k.relationNo.toLower());
        const QString id = k.relationNo.toLower() + QChar(0x1f) + QString::number(k.itm);
        if (seenLines.contains(id))
            continue;
        seenLines.insert(id);
        for (Twin &t : twinsOf(k.relationNo, k.itm))
            standing.push_back(std::move(t));
    }
    QSet<QString> booked;
    for (const Recomputer::PassedOn &p : wanted)
        booked.insert(shortfallNumber(p.at.relationNo, p.corrected, p.inOrder).toLower());
    std::optional<Prepared> bookers;
    for (const QString &number : seen) {
        if (looked.contains(number.toLower()) || booked.contains(number.toLower()))
            continue;
        looked.insert(number.toLower());
        if (!bookers)
            bookers.emplace(db, QStringLiteral("SELECT WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, "
                                               "ItemMovePostNo FROM ItemMoveTable WHERE RelationNo = :r AND "
                                               "MoveType = :t AND MoveCase = :c"));
        std::vector<FollowUp> issuing;
        QSqlQuery &q = bookers->bind("r", number).bind("t", kOut).bind("c", kCostAdjust).exec();
        while (q.next()) {
            FollowUp f;
            f.pair = {q.value(0).toString(), q.value(1).toString()};
            f.from.date = q.value(2).toString();
            f.from.workTime = q.value(3).toString();
            f.from.postNo = q.value(4).toLongLong();
            f.from.relationNo = number.left(number.indexOf(QLatin1Char('-')));
            issuing.push_back(f);
        }
        bookers->finish();
        std::vector<Twin> twins = twinsOf(number, std::nullopt);
        if (issuing.empty()) {
            // Nothing books it any longer: it goes.
            for (Twin &t : twins)
                standing.push_back(std::move(t));
            continue;
        }
        QSet<QString> pairs;
        bool twice = false;
        for (const Twin &t : twins) {
            const QString k = pairKey(t.pair.warehouseNo, t.pair.itemNo);
            twice = twice || pairs.contains(k);
            pairs.insert(k);
        }
        if (twice)
            for (FollowUp &f : issuing) {
                f.taken = mayChange(f.pair);
                out.push_back(std::move(f));
            }
    }
    return standing;
}

// The twins the walks book now (`standing`: those that stand, which an
// assembly's products are compared with).
std::vector<Twin> twinsBookedNow(Database &db, const std::vector<Recomputer::PassedOn> &wanted,
                                 const std::vector<Twin> &standing,
                                 const std::function<bool(const StockPair &)> &mayChange, std::vector<FollowUp> &out)
{
    std::vector<Twin> now;
    Prepared transferIn(db, QStringLiteral("SELECT WarehouseNo, ItemNo FROM ItemMoveTable WHERE RelationNo = :r AND "
                                           "Itm = :i AND MoveCase = :c"));
    Prepared given(db, QStringLiteral("SELECT Itm, ItemUnitPrice, InOutStocksInPrice FROM InOutStocksInTable WHERE "
                                      "InOutStocksNo = :r"));
    // Made where an assembly with priced products needs them.
    std::optional<Prepared> partsOf, coversOf;
    ReceivingRows products(db, true);
    for (const Recomputer::PassedOn &p : wanted) {
        Twin t;
        t.at = p.at;
        t.at.relationNo = shortfallNumber(p.at.relationNo, p.corrected, p.inOrder);
        t.at.out = false;
        t.note = QStringLiteral("%1【%2】第%3项欠库部分由【%4】补足的成本差额，随货品转入")
                     .arg(p.moveCase, p.corrected, QString::number(p.itm), p.at.relationNo);
        if (p.moveCase == kTransferOut) {
            QSqlQuery &q = transferIn.bind("r", p.corrected).bind("i", p.itm).bind("c", kTransferIn).exec();
            if (q.next()) {
                t.pair = {q.value(0).toString(), q.value(1).toString()};
                t.amount = p.amount;
                now.push_back(t);
            }
            transferIn.finish();
            continue;
        }
        QSet<int> priced;
        Money pricedValue;
        QSqlQuery &g = given.bind("r", p.corrected).exec();
        while (g.next())
            if (g.value(1).toDouble() != 0 || g.value(2).toDouble() != 0) {
                priced.insert(g.value(0).toInt());
                pricedValue = plus(pricedValue, amountOf(g.value(2).toDouble()));
            }
        given.finish();
        std::vector<ReceivingRows::Row> unpriced;
        QList<double> byQuantity;
        for (const ReceivingRows::Row &rc : products.of(p.corrected, kAssemblyIn)) {
            if (priced.contains(rc.at.itm))
                continue;
            unpriced.push_back(rc);
            byQuantity.append(std::fabs(rc.qty));
        }
        if (unpriced.empty())
            continue;
        if (!std::any_of(byQuantity.begin(), byQuantity.end(), [](double q) { return quantitySign(q) > 0; }))
            byQuantity[0] = 1;
        Money amount = p.amount;
        {
            // The products without a price hold what the parts are
            // worth less what the priced ones take (if any), never below 0
            // (receiveAssemblies): a cover changes what they hold only
            // as far as it changes that, as if the parts had been worth
            // what covered them when they were taken; what it takes the
            // parts' worth below that stays against the parts, which took
            // their goods for good. The parts' worth
            // before this cover: what they left with, and the rows
            // booked against them before its position (and those of its
            // position on an earlier line of the covering document).
            if (!partsOf) {
                partsOf.emplace(db, QStringLiteral("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :r "
                                                   "AND MoveCase = :c"));
                coversOf.emplace(db, QStringLiteral("SELECT RelationNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, "
                                                    "ItemMoveOutPrice, WarehouseNo, ItemNo, Itm FROM ItemMoveTable WHERE "
                                                    "MoveType = :t AND MoveCase = :c AND RelationNo LIKE :l"));
            }
            Money before;
            QSqlQuery &q = partsOf->bind("r", p.corrected).bind("c", kAssemblyOut).exec();
            while (q.next())
                before = plus(before, amountOf(q.value(0).toDouble()));
            partsOf->finish();
            // The rows against the parts after it in pairs this pass did
            // not book: what their twins take depends on this one. Covers
            // at its own position (one covering document) come in the
            // order of the covering document's lines, whatever order the
            // walks found them in: one on an earlier line is before it.
            const auto passedHere = [&](const LedgerKey &covering) {
                return std::any_of(wanted.begin(), wanted.end(), [&](const Recomputer::PassedOn &o) {
                    return compareText(o.corrected, p.corrected) == 0 && compareLedgerPositions(o.at, covering) == 0 &&
                           o.at.itm == covering.itm;
                });
            };
            std::vector<std::pair<StockPair, LedgerKey>> later;
            QSqlQuery &c = coversOf->bind("t", kOut).bind("c", kCostAdjust).bind("l", QStringLiteral("%-") + p.corrected).exec();
            while (c.next()) {
                LedgerKey at;
                at.relationNo = c.value(0).toString();
                at.date = c.value(1).toString();
                at.workTime = c.value(2).toString();
                at.postNo = c.value(3).toLongLong();
                if (compareText(shortfallCorrectedNumber(at.relationNo), p.corrected) != 0)
                    continue;
                LedgerKey covering = at;
                covering.relationNo = at.relationNo.left(at.relationNo.indexOf(QLatin1Char('-')));
                covering.itm = c.value(7).toInt();
                const bool earlierLine = compareLedgerPositions(covering, p.at) == 0 && covering.itm < p.at.itm;
                const int place = compareLedgerPositions(at, p.at);
                if (place < 0 || (earlierLine && !passedHere(covering))) {
                    before = plus(before, amountOf(c.value(4).toDouble()));
                } else if (place > 0 && !earlierLine &&
                           std::none_of(wanted.begin(), wanted.end(), [&](const Recomputer::PassedOn &o) {
                               return compareText(o.corrected, p.corrected) == 0 &&
                                      compareLedgerPositions(o.at, at) == 0;
                           })) {
                    at.relationNo = covering.relationNo;
                    later.push_back({StockPair{c.value(5).toString(), c.value(6).toString()}, at});
                }
            }
            coversOf->finish();
            for (const Recomputer::PassedOn &o : wanted)
                if (compareText(o.corrected, p.corrected) == 0 && compareLedgerPositions(o.at, p.at) == 0 &&
                    (o.at.itm < p.at.itm || (o.at.itm == p.at.itm && &o < &p)))
                    before = plus(before, o.amount);
            const auto held = [&](Money v) { return std::max(Money(), minus(v, pricedValue)); };
            amount = minus(held(plus(before, p.amount)), held(before));
            // Where what the products took here changed, those rows'
            // pairs are booked again from them.
            Money stood;
            bool stands = false;
            for (const Twin &o : standing)
                if (compareText(o.at.relationNo, t.at.relationNo) == 0 && o.at.itm == t.at.itm) {
                    stood = plus(stood, o.amount);
                    stands = true;
                }
            if (!stands || stood != amount)
                for (const auto &[pair, from] : later)
                    out.push_back({pair, from, mayChange(pair)});
        }
        const QList<Money> shares = Money::split(amount, byQuantity, Money::kPlaces).value_or(QList<Money>());
        // One row a product pair (a pair named twice takes both shares).
        for (qsizetype i = 0; i < shares.size(); ++i) {
            const ReceivingRows::Row &rc = unpriced[size_t(i)];
            const auto same = std::find_if(now.begin(), now.end(), [&](const Twin &o) {
                return compareText(o.at.relationNo, t.at.relationNo) == 0 && o.at.itm == t.at.itm &&
                       pairKey(o.pair.warehouseNo, o.pair.itemNo) == pairKey(rc.pair.warehouseNo, rc.pair.itemNo);
            });
            if (same != now.end()) {
                same->amount = plus(same->amount, shares[i]);
                continue;
            }
            Twin share = t;
            share.pair = rc.pair;
            share.amount = shares[i];
            now.push_back(share);
        }
    }
    return now;
}

// The standing twins that the new ones do not repeat go, the new ones
// come; each pair changed (or left stale where it cannot be taken) into
// `out`.
void writeTwins(Database &db, std::vector<Twin> &standing, std::vector<Twin> &now,
                const std::function<bool(const StockPair &)> &mayChange, std::vector<FollowUp> &out)
{
    const auto samePlace = [](const Twin &a, const Twin &b) {
        return pairKey(a.pair.warehouseNo, a.pair.itemNo) == pairKey(b.pair.warehouseNo, b.pair.itemNo) &&
               compareText(a.at.relationNo, b.at.relationNo) == 0 && a.at.itm == b.at.itm &&
               compareLedgerPositions(a.at, b.at) == 0;
    };
    // The position a receiving pair is stale from: the covering document's,
    // or what came back before it while the pair knew no unit cost (the
    // twin decides what that comes back at, see comeBackUnit).
    const auto staleFrom = [&db](const Twin &t) {
        LedgerKey from = t.at;
        const qsizetype dash = from.relationNo.indexOf(QLatin1Char('-'));
        if (dash > 0)
            from.relationNo = from.relationNo.left(dash);
        if (const std::optional<LedgerKey> back = comingBackSinceGoods(db, t.pair.warehouseNo, t.pair.itemNo, from))
            if (compareLedgerPositions(*back, from) < 0)
                from = *back;
        return from;
    };
    for (Twin &t : now) {
        const auto kept = std::find_if(standing.begin(), standing.end(), [&](const Twin &o) {
            return !o.keep && samePlace(o, t) && o.amount == t.amount;
        });
        if (kept != standing.end()) {
            kept->keep = true;
            t.keep = true;
        }
    }
    Prepared drop(db, db.isPostgres() ? QStringLiteral("DELETE FROM ItemMoveTable WHERE ctid = CAST(:k AS tid)")
                                      : QStringLiteral("DELETE FROM ItemMoveTable WHERE rowid = :k"));
    for (const Twin &t : standing) {
        if (t.keep)
            continue;
        if (!mayChange(t.pair)) {
            out.push_back({t.pair, staleFrom(t), false});
            continue;
        }
        drop.bind("k", t.key).exec();
        out.push_back({t.pair, staleFrom(t), true});
    }
    Prepared add(db, QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, "
                                    "MoveType, MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, "
                                    "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
                                    "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice, "
                                    "ItemMoveInTaxPrice, ItemMoveWorkDate, ItemMovePostNo) VALUES (:d, :r, :i, :w, :m, "
                                    ":t, :c, :n, 0, 0, :a, 0, 0, 0, 0, 0, 0, 0, :k, :p)"));
    for (const Twin &t : now) {
        if (t.keep)
            continue;
        if (!mayChange(t.pair)) {
            out.push_back({t.pair, staleFrom(t), false});
            continue;
        }
        add.bind("d", t.at.date)
            .bind("r", t.at.relationNo)
            .bind("i", t.at.itm)
            .bind("w", t.pair.warehouseNo)
            .bind("m", t.pair.itemNo)
            .bind("t", kIn)
            .bind("c", kCostAdjust)
            .bind("n", t.note)
            .bind("a", recordedAmount(t.amount, t.pair.itemNo, t.pair.warehouseNo).toDouble())
            .bind("k", t.at.workTime)
            .bind("p", t.at.postNo)
            .exec();
        out.push_back({t.pair, staleFrom(t), true});
    }
}

}  // namespace

std::vector<FollowUp> passOn(Database &db, const std::vector<Recomputer::PassedOn> &wanted,
                             const std::vector<LedgerKey> &removed,
                             const std::function<bool(const StockPair &)> &mayChange,
                             const QStringList &seen)
{
    std::vector<FollowUp> out;
    if (wanted.empty() && removed.empty() && seen.isEmpty())
        return out;
    std::vector<Twin> standing = standingTwins(db, wanted, removed, mayChange, seen, out);
    std::vector<Twin> now = twinsBookedNow(db, wanted, standing, mayChange, out);
    writeTwins(db, standing, now, mayChange, out);
    return out;
}

}  // namespace kelvo::db::proc::cost
