// What the stock owes below zero and what settles it: the adjustments
// booked against the rows that took the stock below zero, the twins of a
// cover's difference, and the owing entries found before a position.

#include "db/costshared.h"

namespace kelvo::db::proc::cost {

bool isShortfallAdjustment(const LedgerRow &r) { return !r.in && r.moveCase == kCostAdjust; }

bool isPassedOnTwin(const LedgerRow &r)
{
    return r.in && r.moveCase == kCostAdjust && !shortfallCorrectedNumber(r.order.relationNo).isEmpty();
}

QString shortfallNumber(const QString &covering, const QString &corrected, bool inOrder)
{
    const auto numberPart = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    };
    qsizetype first = 0;
    while (first < covering.size() && numberPart(covering.at(first)))
        ++first;
    const QString rest = covering.mid(first + 1);
    qsizetype second = 0;
    while (second < rest.size() && numberPart(rest.at(second)))
        ++second;
    if (first > 0 && first < covering.size() && covering.at(first) == QLatin1Char('-') && second > 0 &&
        second + 1 < rest.size() && rest.at(second) == QLatin1Char('-')) {
        const QString came = rest.mid(second + 1);
        const QString no = covering.left(first) + QLatin1Char('-') + came + QLatin1Char('-') + corrected;
        if (!inOrder || compareText(no, covering) > 0)
            return no;
        // Shortened it would stand before the row that books it (the
        // document it came with sorts before the one in between): the
        // one in between keeps that document joined on, so that it still
        // stands right after that row.
        return covering.left(first) + QLatin1Char('-') + rest.left(second) + came + QLatin1Char('-') + corrected;
    }
    return covering + QLatin1Char('-') + corrected;
}

QString shortfallNote(const QString &relationNo, int itm)
{
    return relationNo.isEmpty() ? QStringLiteral("欠库成本调整")
                                : QStringLiteral("欠库出库【%1】第%2项的成本调整").arg(relationNo, QString::number(itm));
}

std::vector<BookedAdjustment> bookedInOrder(const std::vector<CostState::Adjustment> &adjusted,
                                           const std::function<std::pair<QString, int>(int)> &nameOf)
{
    std::vector<BookedAdjustment> out;
    for (const CostState::Adjustment &a : adjusted) {
        const auto [no, itm] = nameOf(a.ref);
        const auto same = std::find_if(out.begin(), out.end(), [&](const BookedAdjustment &b) {
            return compareText(b.no, no) == 0;
        });
        if (same != out.end())
            same->amount = plus(same->amount, a.amount);
        else
            out.push_back({no, itm, a.amount, QString()});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BookedAdjustment &x, const BookedAdjustment &y) { return compareText(x.no, y.no) < 0; });
    return out;
}

bool takesWriteOff(const LedgerRow &r)
{
    return !r.in && quantitySign(r.outQty) > 0 && !passesValueOn(r.moveCase) && !isShortfallAdjustment(r);
}

QString writeOffNote(const LedgerRow &setter, const QString &corrected, int itm)
{
    if (setter.moveCase == kCostAdjust && compareText(corrected, setter.order.relationNo) == 0 && itm == setter.order.itm)
        return QStringLiteral("成本调整【%1】第%2项：无库存，也无已出库的货品承担，金额即时转出")
            .arg(corrected, QString::number(itm));
    if (setter.moveCase == kCostAdjust)
        return QStringLiteral("成本调整【%1】第%2项对已出库【%3】第%4项的成本更正")
            .arg(setter.order.relationNo, QString::number(setter.order.itm), corrected, QString::number(itm));
    return QStringLiteral("单据【%1】第%2项退回后无库存，退款与库存价值之差").arg(corrected, QString::number(itm));
}

QString firmAdjustmentNote(const LedgerRow &setter, const QString &firm, int itm)
{
    return QStringLiteral("成本调整【%1】第%2项：随货品转入的货品价值不足以承担，金额归于成本调整【%3】第%4项")
        .arg(setter.order.relationNo, QString::number(setter.order.itm), firm, QString::number(itm));
}

OwedName owedNameOf(const LedgerRow &r) { return OwedName(r.order.relationNo, r.order.itm, r.moveCase); }

void rowsBefore(Database &db, const QString &wh, const QString &item, const LedgerKey &at, bool outOnly,
                const std::function<bool(const LedgerRow &)> &take)
{
    constexpr int kPage = 100;
    Prepared &q = db.statement(QStringLiteral("SELECT ") + rowColumns(db) +
                               QStringLiteral(" FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                                              "ItemMoveDate <= :d ") +
                               (outOnly ? QStringLiteral("AND MoveType = :t AND ItemMoveOutQuantity > 0 ") : QString()) +
                               QStringLiteral("ORDER BY ") + ledgerOrderSql(db, true) +
                               QStringLiteral(" LIMIT 100 OFFSET :o"));
    bool more = true;
    for (int offset = 0; more; offset += kPage) {
        q.bind("w", wh).bind("i", item).bind("d", at.date).bind("o", offset);
        if (outOnly)
            q.bind("t", kOut);
        QSqlQuery &r = q.exec();
        int read = 0;
        while (r.next()) {
            ++read;
            if (!more)
                continue;
            const LedgerRow row = readLedgerRow(r, 0);
            if (compareLedgerPositions(row.order, at) < 0)
                more = take(row);
        }
        q.finish();
        if (read < kPage)
            break;
    }
}

std::optional<std::pair<QString, int>> lastIssueBefore(Database &db, const QString &wh, const QString &item,
                                                       const LedgerKey &from)
{
    std::optional<std::pair<QString, int>> found;
    rowsBefore(db, wh, item, from, true, [&](const LedgerRow &row) {
        if (takesWriteOff(row))
            found = std::pair{row.order.relationNo, row.order.itm};
        return !found;
    });
    return found;
}

namespace {

// Whether r is the row by which the goods a twin corrects came in: the
// twin's corrected document `came` moving them in by transfer or assembly.
bool receivesTwinsGoods(const LedgerRow &r, const QString &came)
{
    return r.in && quantitySign(r.inQty) > 0 && compareText(r.order.relationNo, came) == 0 &&
           (r.moveCase == kTransferIn || r.moveCase == kAssemblyIn);
}

// The pair's quantity before row r, from the quantity after it.
double quantityBeforeRow(const LedgerRow &r, double after)
{
    return quantityAtTenPlaces(after - (r.in ? r.inQty : -r.outQty));
}

// The rows after the receiving row of the goods a twin corrects (the
// twin rows[i], the pair at qtyAt there), newest first, each with the
// pair's quantity before it, as far as the first after which the pair held
// nothing or owed: that row took the last of those goods, the rows after
// it others. Where the receiving row is not found (the twin corrects no
// document that came in here), every row back to the pair's first, newest
// first. `received` tells which.
std::vector<std::pair<LedgerRow, double>> rowsAfterTheTwinsGoods(Database &db, const QString &wh, const QString &item,
                                                                 const std::vector<LedgerRow> &rows, size_t i,
                                                                 double qtyAt, bool &received, bool cut)
{
    const QString came = shortfallCorrectedNumber(rows[i].order.relationNo);
    std::vector<std::pair<LedgerRow, double>> seen;
    double after = qtyAt;
    received = false;
    const auto take = [&](const LedgerRow &r) {
        const double before = quantityBeforeRow(r, after);
        if (receivesTwinsGoods(r, came)) {
            received = true;
            // Their goods went with the first row after them that left
            // the pair at or below zero (none where they came owing).
            size_t keep = seen.size();
            double qty = after;
            if (cut && quantitySign(qty) <= 0)
                keep = 0;
            for (size_t k = seen.size(); cut && k-- > 0 && keep == seen.size();) {
                const LedgerRow &o = seen[k].first;
                qty = quantityAtTenPlaces(qty + (o.in ? o.inQty : -o.outQty));
                if (quantitySign(qty) <= 0)
                    keep = seen.size() - k;
            }
            seen.erase(seen.begin(), seen.begin() + qsizetype(seen.size() - keep));
            return false;
        }
        seen.push_back({r, before});
        after = before;
        return true;
    };
    bool going = true;
    for (size_t k = i; k-- > 0 && going;)
        going = take(rows[k]);
    if (going && !came.isEmpty())
        rowsBefore(db, wh, item, rows.front().order, false, take);
    return seen;
}

}  // namespace

std::optional<std::tuple<QString, int, QString>> goodsWentOn(Database &db, const QString &wh, const QString &item,
                                                            const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                            bool forGood, bool tookThem)
{
    // A row took some of the goods on hand only where the stock before it
    // was above zero; with tookThem, none of the twin's once a row before
    // it left the pair at or below zero after they came.
    bool received = false;
    for (const auto &[r, before] : rowsAfterTheTwinsGoods(db, wh, item, rows, i, qtyAt, received, tookThem)) {
        const bool takes = forGood ? (takesWriteOff(r) || (r.in && quantitySign(r.inQty) < 0)) && quantitySign(before) > 0
                                   : !r.in && quantitySign(r.outQty) > 0 && passesValueOn(r.moveCase) &&
                                         (quantitySign(before) > 0 || !received || !tookThem);
        if (takes)
            return std::tuple{r.order.relationNo, r.order.itm, r.moveCase};
    }
    return std::nullopt;
}

std::optional<std::pair<QString, int>> firmAdjustmentCarried(Database &db, const QString &item, const LedgerRow &twin)
{
    const QString came = shortfallCorrectedNumber(twin.order.relationNo);
    if (came.isEmpty())
        return std::nullopt;
    Prepared &q = db.statement(QStringLiteral(
        "SELECT a.RelationNo, a.Itm, a.ItemMoveDate, a.ItemMoveWorkDate, a.ItemMovePostNo, t.ItemMoveDate, "
        "t.ItemMoveWorkDate, t.ItemMovePostNo, t.Itm FROM ItemMoveTable t JOIN ItemMoveTable a ON a.WarehouseNo = "
        "t.WarehouseNo AND a.ItemNo = t.ItemNo WHERE t.RelationNo = :c AND t.ItemNo = :i AND t.MoveCase = :o AND "
        "a.MoveType = :n AND a.MoveCase = :a AND a.RelationNo NOT LIKE :l AND a.ItemMoveInQuantity = 0 AND "
        "a.ItemMoveStocksQuantity < -0.00000000005 AND a.ItemMoveDate >= t.ItemMoveDate AND a.ItemMoveDate <= :d"));
    QSqlQuery &r = q.bind("c", came)
                       .bind("i", item)
                       .bind("o", kTransferOut)
                       .bind("n", kIn)
                       .bind("a", kCostAdjust)
                       .bind("l", QStringLiteral("%-%"))
                       .bind("d", twin.order.date)
                       .exec();
    std::optional<LedgerKey> latest;
    while (r.next()) {
        LedgerKey a, t;
        a.relationNo = r.value(0).toString();
        a.itm = r.value(1).toInt();
        a.date = r.value(2).toString();
        a.workTime = r.value(3).toString();
        a.postNo = r.value(4).toLongLong();
        t.relationNo = came;
        t.date = r.value(5).toString();
        t.workTime = r.value(6).toString();
        t.postNo = r.value(7).toLongLong();
        t.itm = r.value(8).toInt();
        if (compareLedgerPositions(a, t) > 0 && compareLedgerPositions(a, twin.order) < 0 &&
            (!latest || compareLedgerPositions(a, *latest) > 0))
            latest = a;
    }
    q.finish();
    if (!latest)
        return std::nullopt;
    return std::pair{latest->relationNo, latest->itm};
}

bool goesBackRound(Database &db, const QString &item, const LedgerRow &twin, const QString &wentOn)
{
    const QString came = shortfallCorrectedNumber(twin.order.relationNo);
    Prepared &round = db.statement(QStringLiteral(
        "SELECT 1 FROM ItemMoveTable a JOIN ItemMoveTable b ON a.WarehouseNo = b.WarehouseNo AND a.ItemNo = b.ItemNo "
        "WHERE a.ItemNo = :i AND ((a.RelationNo = :c AND a.MoveCase IN (:o1, :o2)) OR a.RelationNo = :v) AND "
        "b.RelationNo = :n AND b.MoveCase IN (:i1, :i2) LIMIT 1"));
    const bool back = round.bind("i", item)
                          .bind("c", came)
                          .bind("v", twin.order.relationNo.section(QLatin1Char('-'), 0, 0))
                          .bind("o1", kTransferOut)
                          .bind("o2", kAssemblyOut)
                          .bind("n", wentOn)
                          .bind("i1", kTransferIn)
                          .bind("i2", kAssemblyIn)
                          .exec()
                          .next();
    round.finish();
    return back;
}

bool backRoundOnHand(Database &db, const QString &item, const QString &wentOn, bool owedToo)
{
    Prepared &held = db.statement(owedToo ? QStringLiteral(
        "SELECT 1 FROM ItemMoveTable WHERE RelationNo = :n AND ItemNo = :i AND MoveCase IN (:i1, :i2) LIMIT 1") : QStringLiteral(
        "SELECT 1 FROM ItemMoveTable WHERE RelationNo = :n AND ItemNo = :i AND MoveCase IN (:i1, :i2) AND "
        "ItemMoveStocksQuantity > 0.00000000005 LIMIT 1"));
    const bool onHand =
        held.bind("n", wentOn).bind("i", item).bind("i1", kTransferIn).bind("i2", kAssemblyIn).exec().next();
    held.finish();
    return onHand;
}

namespace {

// Whether owing row `owing` (a transfer's issue) sent its goods to the pair
// that document `came` took goods from to bring them here: a value that
// went on by `owing` would follow the goods round to where it is now.
bool sentWhereItCameFrom(Database &db, const QString &item, const QString &owing, const QString &came)
{
    Prepared &ring = db.statement(QStringLiteral(
        "SELECT 1 FROM ItemMoveTable a JOIN ItemMoveTable b ON a.WarehouseNo = b.WarehouseNo AND a.ItemNo = b.ItemNo "
        "WHERE a.ItemNo = :i AND a.RelationNo = :c AND a.MoveCase = :o AND b.RelationNo = :n AND b.MoveCase = :t "
        "LIMIT 1"));
    const bool found = ring.bind("i", item)
                           .bind("c", came)
                           .bind("o", kTransferOut)
                           .bind("n", owing)
                           .bind("t", kTransferIn)
                           .exec()
                           .next();
    ring.finish();
    return found;
}

}  // namespace

std::optional<std::tuple<QString, int, QString>> owingTheTwinsGoodsCovered(Database &db, const QString &wh,
                                                                          const QString &item,
                                                                          const std::vector<LedgerRow> &rows, size_t i,
                                                                          double qtyAt,
                                                                          const std::vector<LedgerKey> *bookedHere,
                                                                          bool notRound)
{
    const QString came = shortfallCorrectedNumber(rows[i].order.relationNo);
    if (came.isEmpty())
        return std::nullopt;
    const QString prefix = came + QLatin1Char('-');
    double after = qtyAt;
    // The owing rows the cover booked against, newest first.
    std::vector<std::pair<QString, int>> owings;
    int ended = 0;  // 1 the goods came below zero, -1 on stock
    const auto owingOf = [&](const LedgerKey &k) -> std::optional<std::pair<QString, int>> {
        if (!k.relationNo.startsWith(prefix, Qt::CaseInsensitive))
            return std::nullopt;
        const QString owing = k.relationNo.mid(prefix.size());
        if (owing.contains(QLatin1Char('-')) || compareText(shortfallCorrectedNumber(k.relationNo), owing) != 0)
            return std::nullopt;
        return std::pair{owing, k.itm};
    };
    // walked: one of rows, whose adjustments the walk that reads them
    // (bookedHere given) removed and booked anew.
    const auto look = [&](const LedgerRow &r, bool walked) {
        const double before = quantityBeforeRow(r, after);
        after = before;
        if (receivesTwinsGoods(r, came)) {
            ended = quantitySign(before) < 0 ? 1 : -1;
            // The covers the walk booked there itself: newer than any
            // read back before its rows.
            if (bookedHere) {
                std::vector<const LedgerKey *> here;
                for (const LedgerKey &k : *bookedHere)
                    if (compareLedgerKeys(k, r.order) > 0 && compareLedgerKeys(k, rows[i].order) < 0 && owingOf(k))
                        here.push_back(&k);
                std::stable_sort(here.begin(), here.end(),
                                 [](const LedgerKey *x, const LedgerKey *y) { return compareLedgerKeys(*x, *y) > 0; });
                std::vector<std::pair<QString, int>> booked;
                for (const LedgerKey *k : here)
                    booked.push_back(*owingOf(*k));
                owings.insert(owings.begin(), booked.begin(), booked.end());
            }
            return false;
        }
        if (isShortfallAdjustment(r) && !(walked && bookedHere))
            if (const auto o = owingOf(r.order))
                owings.push_back(*o);
        return true;
    };
    bool going = true;
    for (size_t k = i; k-- > 0 && going;)
        going = look(rows[k], true);
    if (going)
        rowsBefore(db, wh, item, rows.front().order, false, [&](const LedgerRow &row) { return look(row, false); });
    if (ended <= 0)
        return std::nullopt;
    const auto named = [&](const std::pair<QString, int> &newest) {
        return owingRowOfAdjustment(db, wh, item, newest.first, newest.second);
    };
    // The goods came back by the covering document's own transfer: the
    // value came from one of the rows that cover booked against here.
    const bool backToItsCover =
        compareText(came, rows[i].order.relationNo.section(QLatin1Char('-'), 0, 0)) == 0;
    for (size_t k = 0; k < owings.size(); ++k) {
        const auto found = named(owings[k]);
        if (!found || !notRound)
            return found;
        if (std::get<2>(*found) != kTransferOut ||
            (!backToItsCover && !sentWhereItCameFrom(db, item, std::get<0>(*found), came)))
            return found;
    }
    return std::nullopt;
}

namespace {

// Where the goods of receiving row `in` (the pair at `before`, below zero)
// covered what the pair owed with no cover booked (they came in the month
// the pieces went, or at the value they were owed at): the newest owing
// row they reach, oldest first, with its MoveCase.
std::optional<std::tuple<QString, int, QString>> owingCoveredWithNoCover(Database &db, const QString &wh,
                                                                        const QString &item, const LedgerRow &in,
                                                                        double before)
{
    CostState owing;
    owing.qty = before;
    OwedNames names;
    std::vector<QString> cases;
    owedBefore(db, wh, item, in.order, owing, names, &cases);
    std::optional<std::tuple<QString, int, QString>> newest;
    double left = std::min(in.inQty, -before);
    for (const CostState::Shortfall &f : owing.shortfall) {
        if (quantitySign(left) <= 0)
            break;
        left = quantityAtTenPlaces(left - f.qty);
        if (f.ref >= 0 && size_t(f.ref) < names.size() && size_t(f.ref) < cases.size() && !cases[size_t(f.ref)].isEmpty())
            newest = std::tuple{names[size_t(f.ref)].first, names[size_t(f.ref)].second, cases[size_t(f.ref)]};
    }
    return newest;
}

}  // namespace

std::optional<std::tuple<QString, int, QString>> coveredByGoodsOf(Database &db, const QString &wh, const QString &item,
                                                                 const LedgerRow &in, double before)
{
    const QString &came = in.order.relationNo;
    const QString prefix = came + QLatin1Char('-');
    Prepared &q = db.statement(QStringLiteral("SELECT RelationNo, Itm FROM ItemMoveTable WHERE WarehouseNo = :w AND "
                                              "ItemNo = :i AND ItemMoveDate = :d AND MoveType = :t AND MoveCase = :c ORDER BY ") +
                               ledgerOrderSql(db, true));
    QSqlQuery &r = q.bind("w", wh).bind("i", item).bind("d", in.date).bind("t", kOut).bind("c", kCostAdjust).exec();
    std::optional<std::pair<QString, int>> newest;
    while (r.next() && !newest) {
        const QString no = r.value(0).toString();
        if (!no.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString owing = no.mid(prefix.size());
        if (!owing.contains(QLatin1Char('-')) && compareText(shortfallCorrectedNumber(no), owing) == 0)
            newest = std::pair{owing, r.value(1).toInt()};
    }
    q.finish();
    if (!newest)
        return owingCoveredWithNoCover(db, wh, item, in, before);
    return owingRowOfAdjustment(db, wh, item, newest->first, newest->second);
}

namespace {

// The receiving row of transfer line (no, itm) and its warehouse; none
// unless there is exactly one.
std::optional<std::pair<QString, LedgerRow>> transferInOf(Database &db, const QString &item, const QString &no, int itm)
{
    Prepared &q = db.statement(QStringLiteral("SELECT WarehouseNo, ") + rowColumns(db) +
                               QStringLiteral(" FROM ItemMoveTable WHERE RelationNo = :n AND ItemNo = :i AND "
                                              "Itm = :t AND MoveCase = :c"));
    QSqlQuery &r = q.bind("n", no).bind("i", item).bind("t", itm).bind("c", kTransferIn).exec();
    std::optional<std::pair<QString, LedgerRow>> in;
    int found = 0;
    while (r.next())
        if (++found == 1)
            in = std::pair{r.value(0).toString(), readLedgerRow(r, 1)};
    q.finish();
    if (found != 1)
        return std::nullopt;
    return in;
}

// Whether every owing row the goods of receiving row `in` of pair (wh,
// item) covered (the pair at `before`, below zero, none of them left on
// hand) took them for good, or is a transfer whose goods did the same
// where they came, and so on: the quantities alone decide it, whichever
// of those rows the twin is booked against.
bool everyCoverForGood(Database &db, const QString &wh, const QString &item, const LedgerRow &in, double before,
                       QSet<QString> &seen, const std::function<void()> &flush)
{
    if (quantitySign(in.inQty) <= 0 || quantitySign(before) >= 0 || quantitySign(before + in.inQty) > 0)
        return false;
    if (flush)
        flush();
    CostState owing;
    owing.qty = before;
    OwedNames names;
    std::vector<QString> cases;
    owedBefore(db, wh, item, in.order, owing, names, &cases);
    double left = in.inQty;
    for (const CostState::Shortfall &f : owing.shortfall) {
        if (quantitySign(left) <= 0)
            break;
        left = quantityAtTenPlaces(left - f.qty);
        if (f.ref < 0 || size_t(f.ref) >= names.size() || size_t(f.ref) >= cases.size())
            return false;
        const QString &moveCase = cases[size_t(f.ref)];
        if (moveCase.isEmpty())
            return false;
        if (!passesValueOn(moveCase))
            continue;
        const QString &no = names[size_t(f.ref)].first;
        if (moveCase != kTransferOut || seen.contains(no.toLower()))
            return false;
        seen.insert(no.toLower());
        const std::optional<std::pair<QString, LedgerRow>> came = transferInOf(db, item, no, names[size_t(f.ref)].second);
        if (!came)
            return false;
        const LedgerRow &row = came->second;
        if (!everyCoverForGood(db, came->first, item, row, quantityAtTenPlaces(row.balQty - row.inQty), seen, flush))
            return false;
    }
    return quantitySign(left) <= 0;
}

}  // namespace

std::optional<std::tuple<QString, int, QString>> forGoodAlongCovers(Database &db, const QString &item,
                                                                   std::tuple<QString, int, QString> owing,
                                                                   const std::function<void()> &flush)
{
    QSet<QString> seen;
    while (passesValueOn(std::get<2>(owing))) {
        const auto &[no, itm, moveCase] = owing;
        if (moveCase != kTransferOut || seen.contains(no.toLower()))
            return std::nullopt;
        seen.insert(no.toLower());
        if (flush)
            flush();
        const std::optional<std::pair<QString, LedgerRow>> in = transferInOf(db, item, no, itm);
        if (!in)
            return std::nullopt;
        const LedgerRow &row = in->second;
        const double before = quantityAtTenPlaces(row.balQty - row.inQty);
        if (quantitySign(row.inQty) <= 0 || quantitySign(before) >= 0 || quantitySign(row.balQty) > 0)
            return std::nullopt;
        const auto covered = coveredByGoodsOf(db, in->first, item, row, before);
        if (!covered)
            return std::nullopt;
        owing = *covered;
    }
    return owing;
}

namespace {

// The row that brought a twin's goods (rows[i], the pair at qtyAt): back
// from the twin to the transfer or assembly row of the number it came by,
// with the pair's quantity before and after that row.
struct TwinsReceivingRow {
    LedgerRow row;
    double before = 0, after = 0;
};
std::optional<TwinsReceivingRow> receivingRowOfTwin(Database &db, const QString &wh, const QString &item,
                                                    const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                    const std::function<void()> &flush)
{
    const QString came = shortfallCorrectedNumber(rows[i].order.relationNo);
    std::optional<TwinsReceivingRow> found;
    double after = qtyAt;
    const auto take = [&](const LedgerRow &r) {
        const double before = quantityAtTenPlaces(after - (r.in ? r.inQty : -r.outQty));
        if (&r != &rows[i] && r.in && quantitySign(r.inQty) > 0 && compareText(r.order.relationNo, came) == 0 &&
            (r.moveCase == kTransferIn || r.moveCase == kAssemblyIn))
            found = TwinsReceivingRow{r, before, after};
        after = before;
        return !found;
    };
    for (size_t k = i + 1; k-- > 0 && !found;)
        take(rows[k]);
    if (!found) {
        if (flush)
            flush();
        rowsBefore(db, wh, item, rows.front().order, false, take);
    }
    return found;
}

}  // namespace

std::optional<std::tuple<QString, int, QString>> twinsGoodsGoneForGood(Database &db, const QString &wh,
                                                                      const QString &item,
                                                                      const std::vector<LedgerRow> &rows, size_t i,
                                                                      double qtyAt,
                                                                      const std::vector<LedgerKey> *bookedHere,
                                                                      const std::function<void()> &flush)
{
    if (!isPassedOnTwin(rows[i]))
        return std::nullopt;
    // The row that brought the goods: all of them came while the pair owed
    // and none stayed on hand there.
    const std::optional<TwinsReceivingRow> brought = receivingRowOfTwin(db, wh, item, rows, i, qtyAt, flush);
    if (!brought || quantitySign(brought->before) >= 0 || quantitySign(brought->after) > 0)
        return std::nullopt;
    const std::optional<LedgerRow> received = brought->row;
    const double receivedBefore = brought->before;
    auto covered = owingTheTwinsGoodsCovered(db, wh, item, rows, i, qtyAt, bookedHere);
    if (!covered) {
        if (flush)
            flush();
        covered = coveredByGoodsOf(db, wh, item, *received, receivedBefore);
    }
    if (!covered || !forGoodAlongCovers(db, item, *covered, flush))
        return std::nullopt;
    QSet<QString> seen;
    if (!everyCoverForGood(db, wh, item, *received, receivedBefore, seen, flush))
        return std::nullopt;
    return covered;
}

std::optional<TwinsGoodsForGood> twinsGoodsPartlyForGood(Database &db, const QString &wh, const QString &item,
                                                         const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                         const std::function<void()> &flush)
{
    if (!isPassedOnTwin(rows[i]))
        return std::nullopt;
    const QString came = shortfallCorrectedNumber(rows[i].order.relationNo);
    // The row that brought the goods, while the pair owed.
    const std::optional<TwinsReceivingRow> brought = receivingRowOfTwin(db, wh, item, rows, i, qtyAt, flush);
    if (!brought || quantitySign(brought->before) >= 0)
        return std::nullopt;
    const std::optional<LedgerRow> received = brought->row;
    const double receivedBefore = brought->before;
    if (flush)
        flush();
    // The owing rows its pieces covered, oldest first: those that took
    // them for good, or passed them on to goods that all went for good.
    CostState owing;
    owing.qty = receivedBefore;
    OwedNames names;
    std::vector<QString> cases;
    owedBefore(db, wh, item, received->order, owing, names, &cases);
    TwinsGoodsForGood out;
    out.pieces = received->inQty;
    double left = std::min(received->inQty, -receivedBefore);
    for (const CostState::Shortfall &f : owing.shortfall) {
        if (quantitySign(left) <= 0)
            break;
        const double covered = std::min(left, f.qty);
        left = quantityAtTenPlaces(left - covered);
        if (f.ref < 0 || size_t(f.ref) >= names.size() || size_t(f.ref) >= cases.size())
            continue;
        const QString &moveCase = cases[size_t(f.ref)];
        const QString &no = names[size_t(f.ref)].first;
        const int itm = names[size_t(f.ref)].second;
        if (moveCase.isEmpty() || (passesValueOn(moveCase) && moveCase != kTransferOut))
            continue;
        if (moveCase == kTransferOut) {
            // Along the chain from here: back round to a transfer on it
            // is not for good.
            QSet<QString> along{came.toLower(), no.toLower()};
            const std::optional<std::pair<QString, LedgerRow>> in = transferInOf(db, item, no, itm);
            if (!in || compareText(no, came) == 0)
                continue;
            const LedgerRow &row = in->second;
            if (!everyCoverForGood(db, in->first, item, row, quantityAtTenPlaces(row.balQty - row.inQty), along, flush))
                continue;
        }
        out.forGood = quantityAtTenPlaces(out.forGood + covered);
        out.row = std::tuple{no, itm, moveCase};
    }
    if (quantitySign(out.forGood) <= 0)
        return std::nullopt;
    return out;
}

bool goesRoundThroughOwing(Database &db, const QString &item, const LedgerRow &twin, const QString &wentOn)
{
    // The receiving rows of `wentOn` that came while their pair owed goods.
    Prepared &in = db.statement(QStringLiteral(
        "SELECT WarehouseNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, Itm, ItemMoveInQuantity, "
        "ItemMoveStocksQuantity FROM ItemMoveTable WHERE RelationNo = :n AND ItemNo = :i AND MoveCase IN (:i1, :i2) "
        "AND ItemMoveStocksQuantity - ItemMoveInQuantity < -0.00000000005"));
    QSqlQuery &r = in.bind("n", wentOn).bind("i", item).bind("i1", kTransferIn).bind("i2", kAssemblyIn).exec();
    struct Came {
        QString wh;
        LedgerKey at;
        double qty, before;
    };
    QList<Came> came;
    while (r.next()) {
        Came c;
        c.wh = r.value(0).toString();
        c.at.date = r.value(1).toString();
        c.at.workTime = r.value(2).toString();
        c.at.postNo = r.value(3).toLongLong();
        c.at.relationNo = wentOn;
        c.at.itm = r.value(4).toInt();
        c.qty = r.value(5).toDouble();
        c.before = quantityAtTenPlaces(r.value(6).toDouble() - c.qty);
        came.append(c);
    }
    in.finish();
    // The rows whose owed pieces they covered, oldest first (the ledger
    // before them: the covers of the month being solved are not written
    // yet).
    for (const Came &c : std::as_const(came)) {
        CostState owing;
        owing.qty = c.before;
        OwedNames names;
        std::vector<QString> cases;
        owedBefore(db, c.wh, item, c.at, owing, names, &cases);
        double left = std::min(c.qty, -c.before);
        for (const CostState::Shortfall &f : owing.shortfall) {
            if (quantitySign(left) <= 0)
                break;
            left = quantityAtTenPlaces(left - f.qty);
            if (f.ref >= 0 && size_t(f.ref) < names.size() && size_t(f.ref) < cases.size() &&
                cases[size_t(f.ref)] == kTransferOut && goesBackRound(db, item, twin, names[size_t(f.ref)].first))
                return true;
        }
    }
    return false;
}

std::optional<std::vector<BookedAdjustment>> twinShares(Database &db, const QString &wh, const QString &item,
                                                       const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                       Money amount, bool throughOwing)
{
    const LedgerRow &twin = rows[i];
    const QString came = shortfallCorrectedNumber(twin.order.relationNo);
    if (came.isEmpty() || quantitySign(qtyAt) > 0)
        return std::nullopt;
    mpq_class gone, on;
    std::optional<LedgerRow> forGood, wentOn;
    bool received = false;
    for (const auto &[r, before] : rowsAfterTheTwinsGoods(db, wh, item, rows, i, qtyAt, received, throughOwing)) {
        const double qty = r.in ? -r.inQty : r.outQty;
        if (quantitySign(before) <= 0 || quantitySign(qty) <= 0)
            continue;
        const mpq_class taken = exactQuantity(std::min(qty, before));
        if (takesWriteOff(r) || r.in) {
            gone += taken;
            if (!forGood)
                forGood = r;
        } else if (passesValueOn(r.moveCase)) {
            // Under the monthly average a row that took them back round
            // to where the value came from takes no share: what it took
            // would come round and be shared again, so in the end all of
            // it lies with the other rows, by what they took.
            if (throughOwing && wentOn && goesBackRound(db, item, twin, wentOn->order.relationNo) &&
                !goesBackRound(db, item, twin, r.order.relationNo)) {
                on = 0;
                wentOn.reset();
            }
            if (throughOwing && wentOn && goesBackRound(db, item, twin, r.order.relationNo))
                continue;
            on += taken;
            if (!wentOn)
                wentOn = r;
        }
    }
    if (!received || !wentOn)
        return std::nullopt;
    if (goesBackRound(db, item, twin, wentOn->order.relationNo) ||
        (throughOwing && goesRoundThroughOwing(db, item, twin, wentOn->order.relationNo) &&
         !backRoundOnHand(db, item, wentOn->order.relationNo)))
        return std::nullopt;
    std::vector<BookedAdjustment> out;
    Money passed = amount;
    if (forGood) {
        const Money sold = Money::fromUnits(roundedHalfAway(unitsOf(amount) * gone / (gone + on)).get_si());
        passed = minus(amount, sold);
        const QString &g = forGood->order.relationNo;
        out.push_back({g, forGood->order.itm, sold, writeOffNote(twin, g, forGood->order.itm)});
    }
    const QString &w = wentOn->order.relationNo;
    out.push_back({w, wentOn->order.itm, passed, writeOffNote(twin, w, wentOn->order.itm), wentOn->moveCase});
    return out;
}

std::vector<QString> owedCases(Database &db, const QString &wh, const QString &item, const OwedNames &names)
{
    std::vector<QString> cases;
    cases.reserve(names.size());
    for (const OwedName &n : names) {
        if (!n.moveCase.isEmpty()) {
            cases.push_back(n.moveCase);
            continue;
        }
        cases.push_back(owingRowCase(db, wh, item, n.first, n.second));
    }
    return cases;
}

QString owingRowCase(Database &db, const QString &wh, const QString &item, const QString &no, int itm)
{
    Prepared &q = db.statement(QStringLiteral("SELECT MoveCase FROM ItemMoveTable WHERE RelationNo = :r AND Itm = :t AND "
                                              "WarehouseNo = :w AND ItemNo = :i AND (MoveType = :o OR "
                                              "ItemMoveInQuantity < :below)"));
    QSqlQuery &r =
        q.bind("r", no).bind("t", itm).bind("w", wh).bind("i", item).bind("o", kOut).bind("below", -kNothingBelow).exec();
    const QString moveCase = r.next() ? r.value(0).toString() : QString();
    q.finish();
    return moveCase;
}

std::optional<std::tuple<QString, int, QString>> owingRowOfAdjustment(Database &db, const QString &wh,
                                                                     const QString &item, const QString &owing, int itm)
{
    const QString moveCase = owingRowCase(db, wh, item, owing, itm);
    if (!moveCase.isEmpty())
        return std::tuple{owing, itm, moveCase};
    // The adjustment carries the covering row's line: the owing document's
    // row of the pair is its first out line there (an assembly's part
    // stands after its product's line).
    Prepared &any = db.statement(QStringLiteral("SELECT MoveCase, Itm FROM ItemMoveTable WHERE WarehouseNo = :w AND "
                                                "ItemNo = :i AND RelationNo = :r AND (MoveType = :o OR "
                                                "ItemMoveInQuantity < :below) AND MoveCase <> :a ORDER BY Itm LIMIT 1"));
    QSqlQuery &a = any.bind("w", wh)
                       .bind("i", item)
                       .bind("r", owing)
                       .bind("o", kOut)
                       .bind("below", -kNothingBelow)
                       .bind("a", kCostAdjust)
                       .exec();
    const bool found = a.next();
    const QString anyCase = found ? a.value(0).toString() : QString();
    const int line = found ? a.value(1).toInt() : 0;
    any.finish();
    if (anyCase.isEmpty())
        return std::nullopt;
    return std::tuple{owing, line, anyCase};
}

void owedBefore(Database &db, const QString &wh, const QString &item, const LedgerKey &from, CostState &s,
                OwedNames &names, std::vector<QString> *cases)
{
    double left = -s.qty;
    std::vector<CostState::Shortfall> newestFirst;
    // The balance after the latest entry's row, until the row before it
    // gives the balance before.
    std::optional<Money> waitingAfter;
    const auto wanted = [&] { return quantitySign(left) > 0 || waitingAfter; };
    if (wanted())
        rowsBefore(db, wh, item, from, false, [&](const LedgerRow &row) {
            if (waitingAfter) {
                newestFirst.back().value = minus(amountOf(row.balPrice), *waitingAfter);
                waitingAfter.reset();
            }
            const double down = row.in ? -row.inQty : row.outQty;
            if (quantitySign(left) <= 0 || isShortfallAdjustment(row) || quantitySign(down) <= 0)
                return wanted();
            const double take = std::min(down, left);
            left = quantityAtTenPlaces(left - take);
            names.push_back({row.order.relationNo, row.order.itm});
            if (cases)
                cases->push_back(row.moveCase);
            newestFirst.push_back({take, int(names.size() - 1), Money()});
            if (quantitySign(left) > 0)
                waitingAfter = amountOf(row.balPrice);
            return wanted();
        });
    if (waitingAfter)  // the ledger's first row: nothing before it
        newestFirst.back().value = minus(Money(), *waitingAfter);
    if (quantitySign(left) > 0)
        newestFirst.push_back({left, -1, Money()});
    // The oldest takes the rest.
    Money rest = -s.worth;
    for (size_t k = 0; k + 1 < newestFirst.size(); ++k)
        rest = minus(rest, newestFirst[k].value);
    if (!newestFirst.empty())
        newestFirst.back().value = rest;
    s.shortfall.assign(newestFirst.rbegin(), newestFirst.rend());
}

}  // namespace kelvo::db::proc::cost

namespace kelvo::db::proc {

namespace {
// The characters of a document number: a prefix of letters, then digits.
bool numberCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
const QString kNumberCharacters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}  // namespace

QString shortfallCorrectedNumber(const QString &relationNo)
{
    const QString no = relationNo.trimmed();
    qsizetype end = 0;
    while (end < no.size() && numberCharacter(no.at(end)))
        ++end;
    if (end == 0 || end + 1 >= no.size() || no.at(end) != QLatin1Char('-'))
        return {};
    const QString rest = no.mid(end + 1);
    // Booked after a receiving pair's twin ("<covering>-<issue>"): the
    // corrected one follows the twin's number.
    qsizetype twin = 0;
    while (twin < rest.size() && numberCharacter(rest.at(twin)))
        ++twin;
    if (twin > 0 && twin + 1 < rest.size() && rest.at(twin) == QLatin1Char('-'))
        return rest.mid(twin + 1);
    return rest;
}

QString shortfallCorrectedSql(const QString &column, Sql &s)
{
    // LTRIM by the number's characters leaves "-<corrected>" of an
    // adjustment's number (after a twin's number, "-<issue>-<corrected>",
    // and LTRIM once more leaves "-<corrected>").
    const QString rest = QStringLiteral("LTRIM(TRIM(%1), %2)").arg(column, s.bind(kNumberCharacters));
    const QString after = QStringLiteral("SUBSTR(%1, 2)").arg(rest);
    const QString again = QStringLiteral("LTRIM(%1, %2)").arg(after, s.bind(kNumberCharacters));
    return QStringLiteral("(CASE WHEN LENGTH(%1) < LENGTH(TRIM(%2)) AND SUBSTR(%1, 1, 1) = '-' THEN (CASE WHEN "
                          "LENGTH(%4) > 1 AND LENGTH(%4) < LENGTH(%3) AND SUBSTR(%4, 1, 1) = '-' THEN SUBSTR(%4, 2) "
                          "ELSE %3 END) ELSE '' END)")
        .arg(rest, column, after, again);
}

bool passesValueOn(const QString &moveCase) { return moveCase == cost::kTransferOut || moveCase == cost::kAssemblyOut; }

}  // namespace kelvo::db::proc
