#pragma once
// The monthly cost reference (monthcostreference.h) for one item and month:
// what the warehouses opened with and what came in, the openings below
// zero the month covers, who stands at a fixed cost, the twins that pass
// a value on, the system of averages solved at once, and every cell of
// each warehouse's month held to the figures found.

#include "monthcostrows.h"

namespace kelvo::test::monthref {

// What the whole ledger tells before any item is worked: its rows in
// ledger order, the issuing row of each transfer line and what the
// products of each assembly share.
struct Ledger {
    std::vector<Row> all;
    // The priced product lines of assembly documents.
    QSet<QString> pricedProducts;
    // The issuing row of each transfer line, and what each assembly's parts left with.
    QHash<QString, const Row *> transferIssue;
    QHash<QString, qint64> partsLeft;
    // Per assembly document, what its products without a price share (what
    // the parts left with less what the priced products take, never below
    // 0) and their quantities together.
    QHash<QString, qint64> pricedTaken, unpricedQty, unpricedGot;

    explicit Ledger(db::Database &db)
        : all(readLedger(db))
    {
        std::stable_sort(all.begin(), all.end(), rowBefore);
        QSqlQuery q = db.exec(QStringLiteral("SELECT InOutStocksNo, Itm, ItemUnitPrice, InOutStocksInPrice FROM "
                                             "InOutStocksInTable"));
        while (q.next())
            if (q.value(2).toDouble() != 0 || q.value(3).toDouble() != 0)
                pricedProducts.insert(q.value(0).toString().trimmed() + QLatin1Char('/') +
                                      QString::number(q.value(1).toInt()));
        for (const Row &r : all) {
            if (r.moveCase == QStringLiteral("调拨出库"))
                transferIssue.insert(lineOf(r), &r);
            if (r.moveCase == QStringLiteral("拆组出库"))
                partsLeft[r.relation] += r.aOut;
            if (r.moveCase == QStringLiteral("拆组入库")) {
                if (pricedProducts.contains(lineOf(r))) {
                    pricedTaken[r.relation] += r.aIn;
                } else {
                    unpricedQty[r.relation] += r.qIn;
                    unpricedGot[r.relation] += r.aIn;
                }
            }
        }
    }
    // The rows point into `all`: the ledger stays where it was read.
    Ledger(const Ledger &) = delete;
    Ledger &operator=(const Ledger &) = delete;

    // "<document>/<line>" of a row.
    static QString lineOf(const Row &r) { return r.relation + QLatin1Char('/') + QString::number(r.itm); }
    // The issuing row of a transfer's line (none for any other row).
    const Row *issueOf(const Row *r) const { return transferIssue.value(lineOf(*r)); }
    bool pricedProduct(const Row *r) const { return pricedProducts.contains(lineOf(*r)); }
    // What the products without a price of an assembly share.
    qint64 productShare(const QString &doc) const
    {
        return std::max<qint64>(0, partsLeft.value(doc) - pricedTaken.value(doc));
    }
    // The assemblies whose products without a price did not take their share.
    QStringList productDifferences() const
    {
        QStringList diff;
        for (auto it = unpricedGot.constBegin(); it != unpricedGot.constEnd(); ++it)
            if (it.value() != productShare(it.key()))
                diff << QStringLiteral("%1: products without a price entered at %2 together, its parts left with %3 "
                                       "less %4 for the priced ones")
                            .arg(it.key(), money4(it.value()), money4(partsLeft.value(it.key())),
                                 money4(pricedTaken.value(it.key())));
        return diff;
    }
};

// One item's rows by warehouse and month, in ledger order, and what each
// warehouse carries from month to month.
struct ItemBook {
    QMap<QString, QMap<QString, std::vector<const Row *>>> byWh;
    QMap<QString, QString> firstMonth;
    QHash<QString, qint64> carryQ, carryV;
    QHash<QString, std::optional<Wide>> lastA;

    ItemBook(const Ledger &ledger, const QString &item)
    {
        for (const Row &r : ledger.all) {
            if (r.item != item)
                continue;
            byWh[r.wh][r.month()].push_back(&r);
            if (!firstMonth.contains(r.wh))
                firstMonth.insert(r.wh, r.month());
        }
    }
};

// One warehouse's month as the solve works it.
struct MonthWork {
    QString wh;
    std::vector<const Row *> rows;
    qint64 sq = 0, sp = 0, iq = 0;
    qint64 outsideQty = 0;  // hundredths, rows other than transfers in
    Wide outsideValue = 0;  // millionths
    bool returned = false;  // goods went back to a supplier
    QHash<int, qint64> fromWh;  // transfers in by sender index
    // Twins of covers by warehouses of the system: the pieces they covered
    // by sender index (their value, exact, is a term of the equation).
    QHash<int, qint64> twinFrom;
    Wide twinConstant = 0;  // millionths: what replaces their stored amounts
    // A twin of the warehouse's own cover come back to it on stock (itself
    // or passed on with the goods round), a term of its own equation: its
    // row, and what of it the goods on hand could not take (ten-thousandths,
    // at or below zero), which stays on the balance and enters no average.
    // (ownBooked: what of it is booked at once after it, as the ledger holds.)
    const Row *ownTwin = nullptr;
    qint64 ownQ = 0;
    Wide ownV = 0, ownBooked = 0, kept = 0;
    bool fixed = false, inSystem = false;
    Cost x;
    Wide cost = 0;  // at a fixed cost: A, in 10^-unitPlaces
    // An opening below zero that the month's goods cover: the month is
    // averaged as if it opened at nothing; owedQ pieces worth owedV (below
    // zero) stand apart.
    qint64 owedQ = 0, owedV = 0;
    bool receipts = false;  // outside goods of a positive quantity
};

// What a passing warehouse's last transfer carries: a constant in
// millionths and hundredths of the X of system warehouses.
struct Carried {
    Wide constant = 0;
    QHash<int, Wide> of;
};

// A cost adjustment booked out (against a row that took the stock below
// zero, or at once after a value passed on).
inline bool isAdjustment(const Row *r) { return r->out && r->moveCase == QStringLiteral("成本调整"); }

// Whether a warehouse sends goods on by transfer in the month.
inline bool sendsOn(const MonthWork &wk)
{
    return std::any_of(wk.rows.begin(), wk.rows.end(),
                       [](const Row *r) { return r->out && r->moveCase == QStringLiteral("调拨出库"); });
}

// One warehouse's month as booked, beside the figures it is held to.
struct MonthCell {
    explicit MonthCell(MonthWork &w)
        : wk(w)
    {
    }

    MonthWork &wk;
    size_t self = 0;  // its index among the month's warehouses
    PairMonth pm;
    QString where;
    double aValue = 0;  // A as the ledger shows it
    const Row *tailIssue = nullptr;
    bool tailChosen = false;
    Wide endSlack = 1;
    bool lifted = false;
    qint64 adjusted = 0;  // the shortfall adjustments booked this month
    QMap<QString, Wide> adjustedBy;  // the same by the document they correct

    bool sameUnit(double stored) const
    {
        return std::fabs(stored - aValue) <= 1e-9 * std::max(1.0, std::fabs(aValue));
    }
    bool endAgrees(qint64 amount, qint64 qty) const
    {
        return absWide(Wide(amount) - amountOf(qty, wk.x)) <= endSlack;
    }
};

// One item's month: all its warehouses at once.
class MonthSolve {
public:
    MonthSolve(const Ledger &ledger, const Settings &s, ItemBook &book, Result &res, const QString &item,
               const QString &month, const QStringList &present)
        : ledger(ledger), s(s), book(book), res(res), diff(res.differences), item(item), month(month),
          untaxed(s.closed.value(month).untaxed), n(int(present.size())), ws(size_t(n)), passTo(size_t(n), -1),
          passIssue(size_t(n), nullptr), tiedTo(size_t(n), -1),
          unitScale(pow10w(4 - std::min(s.unitPlaces, 4)))  // A units → ten-thousandths
    {
        for (int i = 0; i < n; ++i) {
            ws[size_t(i)].wh = present[i];
            index.insert(present[i], i);
        }
    }

    // Works the month out and books every cell (none where the system has
    // no single answer: the month carries nothing on then).
    void run()
    {
        gather();
        coverOpenings();
        chooseSystem();
        fixedCosts();
        findPassing();
        findTwinTerms();
        // Where the system has no single answer, each part of it that has
        // none on its own keeps its last known unit costs, as a ring does,
        // and the rest is solved without it.
        while (!solveTied()) {
            if (!dropSingularParts()) {
                diff << QStringLiteral("%1 %2: the reference's system has no single answer").arg(item, month);
                return;
            }
            fixedCosts();
            findPassing();
            findTwinTerms();
        }
        for (int round = 0; round < 32 && splitOwnTwins(); ++round) {
            findTwinTerms();
            if (!solveTied()) {
                diff << QStringLiteral("%1 %2: the reference's system has no single answer").arg(item, month);
                return;
            }
        }
        for (int i = 0; i < n; ++i)
            if (passTo[size_t(i)] >= 0) {
                ++res.passedOn;
                if (ws[size_t(passTo[size_t(i)])].inSystem)
                    ++res.passedIntoSystem;
            }
        for (int i = 0; i < n; ++i)
            if (tiedTo[size_t(i)] >= 0) {
                ++res.tied;
                if (sendsOn(ws[size_t(i)]))
                    ++res.tiedSending;
            }
        for (MonthWork &wk : ws)
            bookCells(wk);
    }

private:
    const Ledger &ledger;
    const Settings &s;
    ItemBook &book;
    Result &res;
    QStringList &diff;
    const QString item, month;
    const bool untaxed;
    const int n;
    std::vector<MonthWork> ws;
    QHash<QString, int> index;
    // A warehouse sending what it is left with on: to whom, by which issue.
    std::vector<int> passTo;
    std::vector<const Row *> passIssue;
    // A warehouse tied to the system: the one whose X it takes.
    std::vector<int> tiedTo;
    bool counted = false;  // the system counted in res.systems
    const Wide unitScale;

    qint64 valueIn(const Row *r) const { return untaxed ? r->aIn - r->tax : r->aIn; }
    // The index of the warehouse a transfer's issuing row left (none, or
    // no issuing row: -1).
    int senderOf(const Row *issue) const { return issue && index.contains(issue->wh) ? index.value(issue->wh) : -1; }

    // Each warehouse's opening, its rows of the month and what came in:
    // from outside, and by transfer from each warehouse of the item.
    void gather()
    {
        for (MonthWork &wk : ws) {
            wk.rows = book.byWh[wk.wh].value(month);
            wk.sq = book.carryQ.value(wk.wh);
            wk.sp = book.carryV.value(wk.wh);
            // The prefixes whose bookings are counted: a twin passed on
            // again ("C-M-K") books under the same "C-K-…" as the twin
            // "C-K" when both come to one pair, each booking once for the
            // two together.
            QSet<QString> counted;
            for (const Row *r : wk.rows) {
                if (r->out)
                    continue;
                wk.iq += r->qIn;
                if (r->moveCase == QStringLiteral("调拨入库")) {
                    const Row *issue = ledger.issueOf(r);
                    if (!issue) {
                        diff << QStringLiteral("%1/%2 %3: %4 without its issuing row").arg(wk.wh, item, month, r->name());
                        continue;
                    }
                    if (index.contains(issue->wh))
                        wk.fromWh[index.value(issue->wh)] += r->qIn;
                } else {
                    qint64 value = valueIn(r);
                    // A value passed on with the goods: what the goods
                    // on hand could not take (none on no stock) is
                    // booked at once right after it ("<its number>-…").
                    const QString prefix = bookedAtOncePrefix(r->relation).toLower();
                    if (r->qIn == 0 && r->moveCase == QStringLiteral("成本调整") && !counted.contains(prefix)) {
                        counted.insert(prefix);
                        for (const Row *o : wk.rows)
                            if (o->out && o->moveCase == r->moveCase &&
                                o->relation.startsWith(bookedAtOncePrefix(r->relation), Qt::CaseInsensitive))
                                value -= o->aOut;
                    }
                    wk.outsideQty += r->qIn;
                    wk.outsideValue += Wide(value) * 100;
                    if (r->qIn < 0)
                        wk.returned = true;
                }
            }
        }
    }

    // An opening below zero with goods coming in or coming back (a
    // customer's return, a count's surplus): those goods cover it first
    // (see the cells below); the month opens at nothing.
    void coverOpenings()
    {
        for (MonthWork &wk : ws) {
            bool cameIn = false;
            for (const Row *r : wk.rows) {
                // Goods in, or goods that come back (a customer's return).
                cameIn = cameIn || (!r->out && r->qIn > 0) || (r->out && r->qOut < 0);
                wk.receipts = wk.receipts || (!r->out && r->qIn > 0 && r->moveCase != QStringLiteral("调拨入库"));
            }
            if (wk.sq < 0 && cameIn) {
                ++res.coveredOpenings;
                wk.owedQ = -wk.sq;
                wk.owedV = wk.sp;
                wk.sq = 0;
                wk.sp = 0;
            }
        }
    }

    // Who takes part in the system of averages.
    void chooseSystem()
    {
        // Who stands outside the system: a negative opening, or no positive
        // quantity to average.
        for (MonthWork &wk : ws)
            wk.fixed = wk.sq < 0 || wk.sq + wk.iq <= 0;
        // Who has value from outside: an opening, an outside receipt, a
        // transfer from a fixed warehouse, or a transfer from one that has.
        for (MonthWork &wk : ws) {
            if (wk.fixed)
                continue;
            bool source = wk.sq > 0 || wk.outsideQty != 0 || wk.outsideValue != 0;
            for (auto it = wk.fromWh.constBegin(); it != wk.fromWh.constEnd(); ++it)
                source = source || ws[size_t(it.key())].fixed;
            wk.inSystem = source;
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (MonthWork &wk : ws) {
                if (wk.fixed || wk.inSystem)
                    continue;
                for (auto it = wk.fromWh.constBegin(); it != wk.fromWh.constEnd(); ++it)
                    if (ws[size_t(it.key())].inSystem) {
                        wk.inSystem = true;
                        grew = true;
                    }
            }
        }
        // Everything outside the system goes at its last known unit cost.
        for (MonthWork &wk : ws) {
            if (!wk.rows.empty() && wk.sq < 0)
                ++res.negativeOpenings;
            else if (!wk.rows.empty() && wk.fixed)
                ++res.nothingToAverage;
            else if (!wk.fixed && !wk.inSystem)
                ++res.rings;
        }
    }

    // The unit cost of each warehouse outside the system.
    void fixedCosts()
    {
        // Its last known unit cost: the previous month's A; for a pair
        // without one (or one of 0, never priced) what the month's own
        // receipts cost a unit, at the unit-price places; else 0.
        for (MonthWork &wk : ws)
            if (!wk.inSystem) {
                wk.fixed = true;
                wk.cost = book.lastA.value(wk.wh).value_or(0);
                if (wk.cost == 0) {
                    Wide value = 0, qty = 0;
                    for (const Row *r : wk.rows)
                        if (!r->out && r->qIn > 0 && r->moveCase != QStringLiteral("调拨入库")) {
                            value += valueIn(r);
                            qty += r->qIn;
                        }
                    if (qty > 0)
                        wk.cost = roundDiv(value * pow10w(s.unitPlaces), qty * 100);
                }
                wk.x = Cost{wk.cost * unitScale, 1};
            }
        takeFixedSenders();
        costFromGoodsBack();
        takeFixedSenders();
    }

    // One that knows no unit cost of its own (none before, no outside
    // goods) goes at that of a warehouse at a fixed cost it received from;
    // again after goods that came back made such a warehouse know one.
    void takeFixedSenders()
    {
        for (bool took = true; took;) {
            took = false;
            for (MonthWork &wk : ws) {
                if (wk.inSystem || wk.cost != 0 || book.lastA.value(wk.wh).value_or(0) != 0 || wk.receipts)
                    continue;
                for (const Row *r : wk.rows) {
                    const Row *issue = !r->out && r->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(r) : nullptr;
                    if (!issue || !index.contains(issue->wh))
                        continue;
                    const MonthWork &from = ws[size_t(index.value(issue->wh))];
                    if (!from.inSystem && from.cost != 0) {
                        wk.cost = from.cost;
                        wk.x = from.x;
                        took = true;
                        break;
                    }
                }
            }
        }
    }

    // One that still knows none and takes goods back in the month goes at
    // the unit cost it comes to know first: that of the first goods after
    // the first that came back, where they bring their own value (not a
    // transfer's or an assembly's receiving row), at the unit-price
    // places; else 0. Not in a closed month: it keeps what it was closed
    // with.
    void costFromGoodsBack()
    {
        for (MonthWork &wk : ws) {
            if (s.closed.contains(month) || wk.inSystem || wk.cost != 0)
                continue;
            const auto back = std::find_if(wk.rows.begin(), wk.rows.end(),
                                           [](const Row *r) { return r->out && r->qOut < 0; });
            if (back == wk.rows.end())
                continue;
            std::vector<const Row *> after(back + 1, wk.rows.end());
            const auto &byMonth = book.byWh[wk.wh];
            for (auto m = byMonth.upperBound(month); m != byMonth.end(); ++m)
                after.insert(after.end(), m->begin(), m->end());
            // A value without goods first (a cover's difference passed
            // on, a cost adjustment) is as a transfer's row.
            const auto first = std::find_if(after.begin(), after.end(), [](const Row *r) {
                return !r->out && (r->qIn > 0 || (r->qIn == 0 && r->moveCase == QStringLiteral("成本调整")));
            });
            if (first == after.end() || (*first)->qIn == 0 || (*first)->moveCase == QStringLiteral("调拨入库") ||
                (*first)->moveCase == QStringLiteral("拆组入库"))
                continue;
            wk.cost = roundDiv(Wide((*first)->aIn) * pow10w(s.unitPlaces), Wide((*first)->qIn) * 100);
            wk.x = Cost{wk.cost * unitScale, 1};
        }
    }

    // A warehouse at a fixed cost that ends the month on no stock, with no
    // issue of a positive quantity but transfers out, sends what it is
    // left with on with its last transfer out: that one carries its
    // opening value, its outside receipts and all it received (from a
    // warehouse of the system t × X of that one, as if sent straight on),
    // less its other issues at its fixed cost. A ring of such warehouses
    // each sending on to the next keeps its values.
    void findPassing()
    {
        std::fill(passTo.begin(), passTo.end(), -1);
        std::fill(passIssue.begin(), passIssue.end(), nullptr);
        for (int i = 0; i < n; ++i) {
            const MonthWork &wk = ws[size_t(i)];
            if (wk.inSystem)
                continue;
            qint64 endQ = wk.sq;
            bool issued = false;
            const Row *last = nullptr;
            for (const Row *r : wk.rows) {
                endQ += r->out ? -r->qOut : r->qIn;
                if (r->out && r->qOut > 0 && r->moveCase == QStringLiteral("调拨出库"))
                    last = r;
                else if (r->out && r->qOut > 0)
                    issued = true;
            }
            if (endQ != 0 || issued || !last)
                continue;
            for (int j = 0; j < n && passTo[size_t(i)] < 0; ++j)
                for (const Row *r : ws[size_t(j)].rows)
                    if (!r->out && r->moveCase == QStringLiteral("调拨入库") && ledger.issueOf(r) == last) {
                        passTo[size_t(i)] = j;
                        passIssue[size_t(i)] = last;
                    }
        }
        std::vector<bool> inRing(size_t(n), false);
        for (int i = 0; i < n; ++i) {
            int j = passTo[size_t(i)];
            for (int k = 0; k < n && j >= 0 && j != i; ++k)
                j = passTo[size_t(j)];
            inRing[size_t(i)] = j == i;
        }
        for (int i = 0; i < n; ++i)
            if (inRing[size_t(i)]) {
                passTo[size_t(i)] = -1;
                passIssue[size_t(i)] = nullptr;
            }
    }

    // A twin of a cover by a warehouse of the system, come where goods are
    // on hand in a warehouse of the system: it is worth the pieces of its
    // document the cover took at the sender's X, less what they went at
    // (less what of it is booked at once after it). That figure is made
    // from X exact and rounded once where it is booked, so it enters the
    // receiver's equation as a term of the sender's X, not at the amount
    // its row holds.
    void findTwinTerms()
    {
        // The twin's number (lower case): its sender and the pieces it prices.
        QHash<QString, std::pair<int, Owing>> twins;
        for (int f = 0; f < n; ++f) {
            const MonthWork &from = ws[size_t(f)];
            if (!from.inSystem || from.owedQ == 0)
                continue;
            QHash<QString, Owing> byDocument;
            for (const Owing &o : coveredPieces(from)) {
                Owing &d = byDocument[o.no.toLower()];
                d.q += o.q;
                d.v += o.v;
            }
            for (const Row *o : from.rows) {
                const qsizetype dash = o->relation.indexOf(QLatin1Char('-'));
                if (isAdjustment(o) && o->relation.count(QLatin1Char('-')) == 1 &&
                    byDocument.contains(o->relation.mid(dash + 1).toLower()))
                    twins.insert(o->relation.toLower(), {f, byDocument.value(o->relation.mid(dash + 1).toLower())});
            }
        }
        for (MonthWork &wk : ws) {
            wk.twinFrom.clear();
            wk.twinConstant = 0;
            wk.ownTwin = nullptr;
            if (!wk.inSystem || twins.isEmpty())
                continue;
            const int self = int(&wk - ws.data());
            qint64 q = wk.sq - wk.owedQ;  // the real opening
            for (const Row *r : wk.rows) {
                const qint64 before = q;
                q += r->out ? -r->qOut : r->qIn;
                if (r->out || r->qIn != 0 || r->moveCase != QStringLiteral("成本调整") || before <= 0)
                    continue;
                // A twin passed on with its goods ("C-K-M", M the transfer
                // that took them on) that came round to the warehouse whose
                // cover C it is is that cover's own twin: its value is made
                // from the same X as the cover's, a term of the same
                // equation (not a value from outside at what its row holds,
                // which the program wrote from the X it found). Read so
                // where the cover has that one twin: twins of one cover
                // that went round by the same transfers share the numbers
                // of what is booked at once after them ("C-M-…"), which
                // then tell no twin's part apart.
                QString no = r->relation.toLower();
                while (!twins.contains(no) && no.count(QLatin1Char('-')) > 1)
                    no.truncate(no.lastIndexOf(QLatin1Char('-')));
                const auto ownCount = std::count_if(twins.constBegin(), twins.constEnd(),
                                                    [self](const auto &t) { return t.first == self; });
                if (!twins.contains(no) ||
                    (no != r->relation.toLower() && (twins.value(no).first != self || ownCount != 1)))
                    continue;
                const auto &[f, pieces] = *twins.constFind(no);
                if (!ws[size_t(f)].inSystem)
                    continue;
                // Its amount (counted from outside in gather) gives way to
                // the term: the pieces at X less what they went at.
                wk.twinConstant -= (Wide(valueIn(r)) + pieces.v) * 100;
                wk.twinFrom[f] += pieces.q;
                if (f == self && !wk.ownTwin) {
                    wk.ownTwin = r;
                    wk.ownQ = pieces.q;
                    wk.ownV = pieces.v;
                    wk.ownBooked = 0;
                    for (const Row *o : wk.rows)
                        if (isAdjustment(o) &&
                            o->relation.startsWith(bookedAtOncePrefix(r->relation), Qt::CaseInsensitive))
                            wk.ownBooked += o->aOut;
                    wk.twinConstant -= wk.kept * 100;
                }
            }
        }
    }

    // A twin of a warehouse's own cover after which the goods that came up
    // to it (the opening, less what covered an opening below zero at X,
    // the month's in rows and goods that came back, up to the twin) stand
    // on a quantity above zero worth less than zero: they are worth 0 and
    // the rest, to the ten-thousandth further below, stays on the
    // warehouse's balance (no row took those goods away, none holds the
    // value); its term leaves it out and the month is solved again. True
    // when one was split anew.
    bool splitOwnTwins()
    {
        bool split = false;
        for (MonthWork &wk : ws) {
            if (!wk.inSystem || !wk.ownTwin)
                continue;
            const Wide d = wk.x.den;
            Wide q = wk.sq;
            Wide v = Wide(wk.sp) * 100 * d;  // in 1 / (100 d) ten-thousandths
            q -= wk.owedQ;
            v -= Wide(wk.owedQ) * wk.x.num;
            for (const Row *r : wk.rows) {
                if (r->out && r->qOut >= 0)
                    continue;
                q += r->out ? -r->qOut : r->qIn;
                const int sender = senderOf(r->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(r) : nullptr);
                if (r->out)
                    v -= Wide(r->qOut) * wk.x.num;
                else if (r == wk.ownTwin)
                    v += Wide(wk.ownQ) * wk.x.num - (wk.ownV + wk.ownBooked + wk.kept) * 100 * d;
                else if (sender >= 0 && (ws[size_t(sender)].inSystem || tiedTo[size_t(sender)] >= 0))
                    v += Wide(r->qIn) * ws[size_t(sender)].x.num;
                else
                    v += Wide(valueIn(r)) * 100 * d;
                if (r != wk.ownTwin)
                    continue;
                if (q > 0 && v < 0) {
                    Wide off = v / (100 * d);
                    if (off * 100 * d != v)
                        off -= 1;
                    wk.kept += off;
                    split = true;
                }
                break;
            }
        }
        return split;
    }

    // Who takes X of the system, before it is solved: one at a fixed cost
    // that still knows none (none before, no outside goods) and received
    // goods from a warehouse of the system is tied to the first of those
    // it received from: its X is that one's, and what it sends enters its
    // receivers at that X, an unknown of the same system. One that still
    // knows none after that is tied to the first it received from of those
    // tied in the rounds before (the order of the warehouses does not
    // count). Where the system has no single answer with those that send
    // goods on tied, such ones are tied to none (they stay at 0), nor any
    // to them, and it is solved without them. False where it has no
    // single answer even so.
    bool solveTied()
    {
        const bool tiedSenders = tieUp(true);
        bool solved = solveSystem();
        if (!solved && tiedSenders) {
            tieUp(false);
            solved = solveSystem();
        }
        return solved;
    }

    // Ties up those that know no cost (`senders`: those that send goods on
    // too); whether one that sends goods on was tied.
    bool tieUp(bool senders)
    {
        std::fill(tiedTo.begin(), tiedTo.end(), -1);
        const auto knowsNone = [&](int i) {
            const MonthWork &wk = ws[size_t(i)];
            return !wk.inSystem && tiedTo[size_t(i)] < 0 && wk.cost == 0 && book.lastA.value(wk.wh).value_or(0) == 0 &&
                   !wk.receipts;
        };
        bool sender = false;
        for (int i = 0; i < n; ++i) {
            if (!knowsNone(i) || (!senders && sendsOn(ws[size_t(i)])))
                continue;
            for (const Row *r : ws[size_t(i)].rows) {
                const Row *issue = !r->out && r->moveCase == QStringLiteral("调拨入库") && r->qIn > 0 ? ledger.issueOf(r) : nullptr;
                if (issue && index.contains(issue->wh) && ws[size_t(index.value(issue->wh))].inSystem) {
                    tiedTo[size_t(i)] = index.value(issue->wh);
                    sender = sender || sendsOn(ws[size_t(i)]);
                    break;
                }
            }
        }
        for (bool grew = senders; grew;) {
            grew = false;
            const std::vector<int> before = tiedTo;
            for (int i = 0; i < n; ++i) {
                if (!knowsNone(i))
                    continue;
                for (const Row *r : ws[size_t(i)].rows) {
                    const Row *issue = !r->out && r->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(r) : nullptr;
                    if (issue && index.contains(issue->wh) && before[size_t(index.value(issue->wh))] >= 0) {
                        tiedTo[size_t(i)] = index.value(issue->wh);
                        sender = sender || sendsOn(ws[size_t(i)]);
                        grew = true;
                        break;
                    }
                }
            }
        }
        return sender;
    }

    // The warehouse of the system whose X a tied one takes.
    int root(int i) const
    {
        while (!ws[size_t(i)].inSystem)
            i = tiedTo[size_t(i)];
        return i;
    }

    // What warehouse i, passing its value on, carries with its last
    // transfer.
    Carried carried(int i) const
    {
        const MonthWork &wk = ws[size_t(i)];
        Carried c;
        c.constant = Wide(wk.sp) * 100 + wk.outsideValue;
        for (const Row *r : wk.rows) {
            if (r->out) {
                if (r != passIssue[size_t(i)] && tiedTo[size_t(i)] >= 0)
                    c.of[root(i)] -= r->qOut;
                else if (r != passIssue[size_t(i)])
                    c.constant -= Wide(r->qOut) * wk.x.num;
                continue;
            }
            const Row *issue = r->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(r) : nullptr;
            if (!issue || !index.contains(issue->wh))
                continue;
            const int f = index.value(issue->wh);
            if (ws[size_t(f)].inSystem) {
                c.of[f] += r->qIn;
            } else if (passIssue[size_t(f)] == issue) {
                const Carried w = carried(f);
                c.constant += w.constant;
                for (auto it = w.of.constBegin(); it != w.of.constEnd(); ++it)
                    c.of[it.key()] += it.value();
            } else if (tiedTo[size_t(f)] >= 0) {
                c.of[root(f)] += r->qIn;
            } else {
                c.constant += Wide(r->qIn) * ws[size_t(f)].x.num;
            }
        }
        return c;
    }

    // The system: D_i X_i - Σ t_ji X_j = opening + outside + Σ t_ki c_k
    // + what warehouses passing their value on carry in, X of a tied
    // warehouse that of the warehouse of the system it is tied to. False
    // where it has no single answer.
    bool solveSystem()
    {
        std::vector<int> sys;
        for (int i = 0; i < n; ++i)
            if (ws[size_t(i)].inSystem)
                sys.push_back(i);
        if (sys.empty())
            return true;
        const size_t m = sys.size();
        if (m > 1 && !counted)
            ++res.systems;
        counted = true;
        std::vector<std::vector<Wide>> mat(m, std::vector<Wide>(m, 0));
        std::vector<Wide> rhs(m, 0);
        buildSystem(sys, mat, rhs);
        const Wide det = determinant(mat);
        if (det == 0)
            return false;
        for (size_t c = 0; c < m; ++c) {
            std::vector<std::vector<Wide>> mc = mat;
            for (size_t r = 0; r < m; ++r)
                mc[r][c] = rhs[r];
            Cost x{determinant(mc), det};
            if (x.den < 0) {
                x.num = -x.num;
                x.den = -x.den;
            }
            ws[size_t(sys[c])].x = x;
            bool coupled = false;
            for (size_t r = 0; r < m; ++r)
                coupled = coupled || (r != c && mat[c][r] != 0);
            const Wide twice = 2 * x.num * pow10w(s.unitPlaces), over = x.den * 10000;
            if (coupled && twice % over == 0 && (twice / over) % 2 != 0)
                ++res.coupledHalves;
        }
        for (int i = 0; i < n; ++i)
            if (tiedTo[size_t(i)] >= 0) {
                ws[size_t(i)].x = ws[size_t(root(i))].x;
                ws[size_t(i)].cost = rounded(ws[size_t(i)].x, s.unitPlaces);
            }
        checkSystemBounds(sys);
        return true;
    }

    // The warehouses of the parts of the system (linked by a term of one
    // in the equation of another) that have no single answer on their own
    // leave it, at a fixed cost; false where there is none.
    bool dropSingularParts()
    {
        std::vector<int> sys;
        for (int i = 0; i < n; ++i)
            if (ws[size_t(i)].inSystem)
                sys.push_back(i);
        const size_t m = sys.size();
        std::vector<std::vector<Wide>> mat(m, std::vector<Wide>(m, 0));
        std::vector<Wide> rhs(m, 0);
        buildSystem(sys, mat, rhs);
        std::vector<size_t> part(m);
        for (size_t i = 0; i < m; ++i)
            part[i] = i;
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t r = 0; r < m; ++r)
                for (size_t c = 0; c < m; ++c)
                    if ((mat[r][c] != 0 || mat[c][r] != 0) && part[r] != part[c]) {
                        const size_t low = std::min(part[r], part[c]);
                        part[r] = part[c] = low;
                        joined = true;
                    }
        }
        bool dropped = false;
        for (size_t p = 0; p < m; ++p) {
            std::vector<size_t> members;
            for (size_t i = 0; i < m; ++i)
                if (part[i] == p)
                    members.push_back(i);
            std::vector<std::vector<Wide>> sub(members.size(), std::vector<Wide>(members.size(), 0));
            for (size_t r = 0; r < members.size(); ++r)
                for (size_t c = 0; c < members.size(); ++c)
                    sub[r][c] = mat[members[r]][members[c]];
            if (members.empty() || determinant(sub) != 0)
                continue;
            for (size_t i : members)
                ws[size_t(sys[i])].inSystem = false;
            dropped = true;
        }
        return dropped;
    }

    // The system's equations, a row for each of its warehouses `sys`.
    void buildSystem(const std::vector<int> &sys, std::vector<std::vector<Wide>> &mat, std::vector<Wide> &rhs) const
    {
        const size_t m = sys.size();
        const auto column = [&](int i) { return size_t(std::find(sys.begin(), sys.end(), i) - sys.begin()); };
        for (size_t r = 0; r < m; ++r) {
            const MonthWork &wk = ws[size_t(sys[r])];
            mat[r][r] = wk.sq + wk.iq;
            rhs[r] = Wide(wk.sp) * 100 + wk.outsideValue + wk.twinConstant;
            for (const Row *t : wk.rows) {
                const Row *issue = !t->out && t->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(t) : nullptr;
                if (!issue || !index.contains(issue->wh))
                    continue;
                const int f = index.value(issue->wh);
                const MonthWork &from = ws[size_t(f)];
                if (from.inSystem) {
                    mat[r][column(f)] -= t->qIn;
                } else if (passIssue[size_t(f)] == issue) {
                    const Carried c = carried(f);
                    rhs[r] += c.constant;
                    for (auto it = c.of.constBegin(); it != c.of.constEnd(); ++it)
                        mat[r][column(it.key())] -= it.value();
                } else if (tiedTo[size_t(f)] >= 0) {
                    mat[r][column(root(f))] -= t->qIn;
                } else {
                    // Hundredths × ten-thousandths a unit: millionths.
                    rhs[r] += Wide(t->qIn) * from.x.num;
                }
            }
            for (auto it = wk.twinFrom.constBegin(); it != wk.twinFrom.constEnd(); ++it)
                mat[r][column(it.key())] -= it.value();
        }
    }

    // Bounds: each average between the lowest and highest unit cost
    // entering the system (where nothing went back). Not promised where
    // goods went back to a supplier, or where a warehouse opens with a
    // value on no quantity (what goods issued before they were priced left
    // behind on a stock that had nothing to issue it with): both move an
    // average anywhere.
    void checkSystemBounds(const std::vector<int> &sys)
    {
        bool returns = false;
        std::vector<Cost> entering;
        for (int i : sys) {
            const MonthWork &wk = ws[size_t(i)];
            returns = returns || wk.returned || (wk.sq == 0 && wk.sp != 0);
            // A value of its own with no quantity (what a cover passed on
            // with a transfer or a part) moves an average anywhere too.
            for (const Row *r : wk.rows)
                returns = returns || (!r->out && r->qIn == 0 && r->aIn != 0);
            if (wk.sq > 0)
                entering.push_back(Cost{Wide(wk.sp) * 100, wk.sq});
            for (const Row *r : wk.rows) {
                if (!r->out && r->moveCase != QStringLiteral("调拨入库") && r->qIn > 0)
                    entering.push_back(Cost{Wide(valueIn(r)) * 100, r->qIn});
                const Row *issue = !r->out && r->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(r) : nullptr;
                if (!issue || !index.contains(issue->wh) || ws[size_t(index.value(issue->wh))].inSystem)
                    continue;
                const int f = index.value(issue->wh);
                // Goods from a tied warehouse are the system's own.
                if (passIssue[size_t(f)] == issue)
                    enterCarried(f, entering, returns);
                else if (tiedTo[size_t(f)] < 0)
                    entering.push_back(ws[size_t(f)].x);
            }
        }
        if (!returns && !entering.empty()) {
            Cost lo = entering[0], hi = entering[0];
            for (const Cost &c : entering) {
                if (lessThan(c, lo))
                    lo = c;
                if (lessThan(hi, c))
                    hi = c;
            }
            for (int i : sys)
                if (lessThan(ws[size_t(i)].x, lo) || lessThan(hi, ws[size_t(i)].x))
                    diff << QStringLiteral("%1/%2 %3: the reference's average %4 outside [%5, %6]")
                                .arg(ws[size_t(i)].wh, item, month, ws[size_t(i)].x.text(), lo.text(), hi.text());
        }
    }

    // What a passing warehouse carries in enters as what it is made of,
    // where it opened at 0 or above (no value on no quantity), everything
    // came into it with a positive quantity and nothing else left it;
    // otherwise the bound is not promised either (`returns`).
    void enterCarried(int i, std::vector<Cost> &entering, bool &returns) const
    {
        const MonthWork &p = ws[size_t(i)];
        if (p.sq < 0 || (p.sq == 0 && p.sp != 0)) {
            returns = true;
            return;
        }
        if (p.sq > 0)
            entering.push_back(Cost{Wide(p.sp) * 100, p.sq});
        for (const Row *r : p.rows) {
            if (r->out) {
                returns = returns || r != passIssue[size_t(i)];
                continue;
            }
            if (r->qIn <= 0) {
                returns = true;
                continue;
            }
            if (r->moveCase != QStringLiteral("调拨入库")) {
                entering.push_back(Cost{Wide(valueIn(r)) * 100, r->qIn});
                continue;
            }
            const Row *issue = ledger.issueOf(r);
            if (!issue || !index.contains(issue->wh))
                continue;
            const int f = index.value(issue->wh);
            if (ws[size_t(f)].inSystem)
                continue;
            // Goods from a tied warehouse are the system's own.
            if (passIssue[size_t(f)] == issue)
                enterCarried(f, entering, returns);
            else if (tiedTo[size_t(f)] < 0)
                entering.push_back(ws[size_t(f)].x);
        }
    }

    // The cells of a warehouse's month.
    void bookCells(MonthWork &wk)
    {
        MonthCell cell(wk);
        cell.self = size_t(&wk - ws.data());
        PairMonth &pm = cell.pm;
        pm.fixed = !wk.inSystem;
        pm.x = wk.x;
        pm.a = pm.fixed ? wk.cost : rounded(wk.x, s.unitPlaces);
        // The real opening (an opening below zero the month covers stands
        // apart from wk.sq and wk.sp).
        pm.sq = wk.sq - wk.owedQ;
        pm.sp = wk.sp + wk.owedV;
        pm.iq = wk.iq;
        pm.rows = int(wk.rows.size());
        pm.active = !wk.rows.empty() || wk.sq != 0;
        cell.where = QStringLiteral("%1/%2 %3").arg(wk.wh, item, month);
        cell.aValue = double(pm.a) / double(pow10w(s.unitPlaces));
        cell.tailChosen = s.closed.value(month).tail;
        cell.tailIssue = tailIssueOf(cell);
        cell.endSlack = endSlackOf(wk);
        checkLineBounds(cell);
        walkRows(cell);
        checkEnd(cell);
        if (wk.owedQ != 0)
            checkCover(cell);
        if (pm.eq == 0 && pm.ep != 0 && !cell.lifted && !cell.tailChosen)
            diff << QStringLiteral("%1: an empty stock worth %2").arg(cell.where, money4(pm.ep));
        book.carryQ[wk.wh] = pm.eq;
        book.carryV[wk.wh] = pm.ep;
        book.lastA[wk.wh] = pm.a;
        res.months[wk.wh + QLatin1Char('/') + item].insert(month, pm);
    }

    // The tail: a month that ends on no stock and still shows a value (at
    // two places, by the closing's choice; any value at all for a
    // warehouse at a fixed cost) hands it to its last issue.
    const Row *tailIssueOf(const MonthCell &cell) const
    {
        const MonthWork &wk = cell.wk;
        const PairMonth &pm = cell.pm;
        if (!cell.tailChosen && !pm.fixed)
            return nullptr;
        // The closing's tail looks at the real end; a warehouse at a fixed
        // cost at the month as averaged.
        const bool real = cell.tailChosen && !pm.fixed;
        qint64 end = real ? pm.sp : wk.sp, endQ = real ? pm.sq : wk.sq;
        const Row *plain = nullptr, *part = nullptr;
        for (const Row *r : wk.rows) {
            if (!real && isAdjustment(r))
                continue;
            end += r->out ? -r->aOut : valueIn(r);
            endQ += r->out ? -r->qOut : r->qIn;
            if (r->out && r->qOut > 0 && r->moveCase == QStringLiteral("拆组出库"))
                part = r;
            else if (r->out && r->qOut > 0 && r->moveCase != QStringLiteral("调拨出库"))
                plain = r;
        }
        // A stock at a fixed cost without a plain issue hands it to its
        // last assembly part (the product takes it on), else to its last
        // transfer out (passIssue, above).
        const Row *tailIssue = plain ? plain : (pm.fixed ? (part ? part : passIssue[cell.self]) : nullptr);
        if (endQ != 0)
            tailIssue = nullptr;
        // Whether the end value, before the tail went, shows at two places.
        if (tailIssue)
            end += tailIssue->aOut - qint64(amountOf(tailIssue->qOut, wk.x));
        const bool shows = cell.tailChosen && tailIssue == plain && std::llabs(end) >= 50;
        if (!shows && !(pm.fixed && end != 0))
            tailIssue = nullptr;
        return tailIssue;
    }

    // The month's rest: what the rounded amounts leave over (the transfers
    // in came at their senders' rounded amounts). The end value may take
    // more than one 0.0001 of it when the month has too few issues to take
    // it one each.
    Wide endSlackOf(const MonthWork &wk) const
    {
        if (wk.fixed)
            return 1;
        Wide rest = wk.sp;
        qint64 endQ = wk.sq;
        for (const Row *r : wk.rows) {
            rest += r->out ? -amountOf(r->qOut, wk.x) : Wide(valueIn(r));
            if (isAdjustment(r) && r->relation.count(QLatin1Char('-')) > 1)
                rest -= r->aOut;  // booked at once after a value passed on
            endQ += r->out ? -r->qOut : r->qIn;
        }
        rest -= amountOf(endQ, wk.x) + wk.kept;
        return std::max<Wide>(1, absWide(rest));
    }

    // The bounds of every line: no issue below zero nor, a unit, outside
    // the unit costs of what entered the warehouse (its opening or last
    // known cost, the month's in rows), where no goods went back to a
    // supplier, nothing came in on no quantity and no value stood on no
    // stock.
    void checkLineBounds(MonthCell &cell) const
    {
        const MonthWork &wk = cell.wk;
        const PairMonth &pm = cell.pm;
        bool lifted = (pm.sq == 0 && pm.sp != 0);
        std::vector<Cost> entered;
        if (pm.sq > 0)
            entered.push_back(Cost{Wide(pm.sp) * 100, pm.sq});
        else if (book.lastA.value(wk.wh).value_or(0) != 0)
            entered.push_back(Cost{*book.lastA.value(wk.wh) * unitScale, 1});
        for (const Cost &c : entered)
            lifted = lifted || c.num < 0;
        // So does one from a warehouse tied to the system, and into one (at
        // the X both take).
        const auto atX = [&](int w) { return !ws[size_t(w)].fixed || tiedTo[size_t(w)] >= 0; };
        for (const Row *r : wk.rows) {
            if (r->out)
                continue;
            const qint64 value = valueIn(r);
            // A transfer in from a warehouse of the system entered at that
            // warehouse's X, which its amount gives only to the
            // ten-thousandth (a hundredth of a piece carries X / 100
            // rounded).
            const int sender = senderOf(r->moveCase == QStringLiteral("调拨入库") ? ledger.issueOf(r) : nullptr);
            if (r->qIn > 0 && atX(int(cell.self)) && sender >= 0 && atX(sender))
                entered.push_back(ws[size_t(sender)].x);
            else if (r->qIn > 0 && value >= 0)
                entered.push_back(Cost{Wide(value) * 100, r->qIn});
            else if (r->qIn != 0 || value != 0)
                lifted = true;
        }
        cell.lifted = lifted;
        if (lifted || entered.empty())
            return;
        Cost lo = entered[0], hi = entered[0];
        for (const Cost &c : entered) {
            if (lessThan(c, lo))
                lo = c;
            if (lessThan(hi, c))
                hi = c;
        }
        for (const Row *r : wk.rows) {
            if (!r->out || r->qOut <= 0)
                continue;
            // The line's unit cost against the range, give or take a
            // ten-thousandth a row of the month on its amount.
            const Cost unit{Wide(r->aOut) * 100, r->qOut};
            const Wide slack = Wide(wk.rows.size() + 2) * 100;  // millionths over hundredths
            const Cost loSlack{lo.num * r->qOut - slack * lo.den, lo.den * r->qOut};
            const Cost hiSlack{hi.num * r->qOut + slack * hi.den, hi.den * r->qOut};
            if (r->aOut < 0 || lessThan(unit, loSlack) || lessThan(hiSlack, unit))
                diff << QStringLiteral("%1: %2 out %3 costs %4, outside what entered (%5 to %6 a unit)")
                            .arg(cell.where, r->name(), qty2(r->qOut), money4(r->aOut), lo.text(), hi.text());
        }
    }

    // Each row of the month in turn: the issues at X, the balances, the
    // adjustments booked, the receiving rows at what their issues left.
    void walkRows(MonthCell &cell)
    {
        const MonthWork &wk = cell.wk;
        PairMonth &pm = cell.pm;
        const QString &where = cell.where;
        qint64 q = pm.sq;
        Wide kept = 0;  // what an own twin left on the balance, from it on
        for (const Row *r : wk.rows) {
            const bool lastRow = r == wk.rows.back();
            if (r == wk.ownTwin)
                kept = wk.kept;
            if (isAdjustment(r) && r->relation.count(QLatin1Char('-')) > 1) {
                // Booked at once after a value passed on with the goods
                // (counted with it above).
                pm.op += r->aOut;
                continue;
            }
            if (isAdjustment(r)) {
                // Booked against a row that took the stock below zero.
                cell.adjusted += r->aOut;
                cell.adjustedBy[r->relation.mid(r->relation.indexOf(QLatin1Char('-')) + 1)] += r->aOut;
                pm.op += r->aOut;
                if (r->qOut != 0 || r->balQ != q)
                    diff << QStringLiteral("%1: %2 adjustment with quantity %3, balance %4, reference %5")
                                .arg(where, r->name(), qty2(r->qOut), qty2(r->balQ), qty2(q));
                continue;
            }
            if (r->out) {
                q -= r->qOut;
                pm.oq += r->qOut;
                pm.op += r->aOut;
                if (r != cell.tailIssue)
                    checkIssue(cell, r);
            } else {
                q += r->qIn;
                pm.ip += valueIn(r);
                checkReceipt(cell, r);
            }
            if (r->balQ != q)
                diff << QStringLiteral("%1: %2 balance quantity %3, reference %4")
                            .arg(where, r->name(), qty2(r->balQ), qty2(q));
            if (!cell.sameUnit(r->balUnit))
                diff << QStringLiteral("%1: %2 balance unit cost %3, reference A %4")
                            .arg(where, r->name(), QString::number(r->balUnit, 'f', 6),
                                 QString::number(cell.aValue, 'f', 6));
            if ((pm.fixed && lastRow) || wk.owedQ != 0) {
                // What is left: opening + in = out + end, below (a covered
                // opening: its end, below).
            } else if (pm.fixed && r->balQ < 0) {
                // Below zero, what the month's rows left up to it (a row of
                // no quantity aside: what is booked at once after it is not
                // yet counted).
                if ((r->qIn != 0 || r->qOut != 0) && r->balV != pm.sp + pm.ip - pm.op)
                    diff << QStringLiteral("%1: %2 balance value %3 below zero, reference %4 (opening + in - out)")
                                .arg(where, r->name(), money4(r->balV), money4(pm.sp + pm.ip - pm.op));
            } else if (lastRow ? !cell.endAgrees(qint64(r->balV - kept), r->balQ)
                               : !withinOneUnit(qint64(r->balV - kept), r->balQ, wk.x)) {
                diff << QStringLiteral("%1: %2 balance value %3, reference %4 (%5 × %6)")
                            .arg(where, r->name(), money4(r->balV), money4(amountOf(r->balQ, wk.x)), qty2(r->balQ),
                                 wk.x.text());
            }
        }
    }

    // An issue other than the tail's: its quantity × X and A.
    void checkIssue(const MonthCell &cell, const Row *r)
    {
        const Cost &x = cell.wk.x;
        if (!withinOneUnit(r->aOut, r->qOut, x))
            diff << QStringLiteral("%1: %2 out %3 costs %4, reference %5 (%6 × %7)")
                        .arg(cell.where, r->name(), qty2(r->qOut), money4(r->aOut), money4(amountOf(r->qOut, x)),
                             qty2(r->qOut), x.text());
        if (!cell.sameUnit(r->outUnit))
            diff << QStringLiteral("%1: %2 out unit cost %3, reference A %4")
                        .arg(cell.where, r->name(), QString::number(r->outUnit, 'f', 6),
                             QString::number(cell.aValue, 'f', 6));
    }

    // A transfer's receiving row takes what its issue left with; an
    // assembly's product without a price its share of what the parts left
    // with, by quantity, give or take the last 0.0001.
    void checkReceipt(const MonthCell &cell, const Row *r)
    {
        if (r->moveCase == QStringLiteral("调拨入库")) {
            const Row *issue = ledger.issueOf(r);
            if (issue && issue->aOut != r->aIn)
                diff << QStringLiteral("%1: %2 received %3, its issue left with %4")
                            .arg(cell.where, r->name(), money4(r->aIn), money4(issue->aOut));
        } else if (r->moveCase == QStringLiteral("拆组入库") && !ledger.pricedProduct(r)) {
            const Wide share = ledger.productShare(r->relation);
            const Wide all = ledger.unpricedQty.value(r->relation);
            if (all > 0 && absWide(Wide(r->aIn) * all - share * r->qIn) > all)
                diff << QStringLiteral("%1: %2 product without a price entered at %3, its share of %4 is %5")
                            .arg(cell.where, r->name(), money4(r->aIn), money4(share),
                                 money4(roundDiv(share * r->qIn, all)));
        }
    }

    // The month's end: opening + in = out + end, the end at X, nothing left
    // after the tail went.
    void checkEnd(MonthCell &cell)
    {
        const MonthWork &wk = cell.wk;
        PairMonth &pm = cell.pm;
        const QString &where = cell.where;
        pm.eq = pm.sq + wk.iq - pm.oq;
        pm.ep = wk.rows.empty() ? pm.sp : wk.rows.back()->balV;
        if (cell.tailIssue && pm.ep != 0)
            diff << QStringLiteral("%1: end value %2 on no stock after the tail adjustment (%3 took %4)")
                        .arg(where, money4(pm.ep), cell.tailIssue->name(), money4(cell.tailIssue->aOut));
        if (pm.sp + pm.ip != pm.op + pm.ep)
            diff << QStringLiteral("%1: opening %2 + in %3 = %4, out %5 + end %6 = %7")
                        .arg(where, money4(pm.sp), money4(pm.ip), money4(pm.sp + pm.ip), money4(pm.op), money4(pm.ep),
                             money4(pm.op + pm.ep));
        if (!pm.fixed && wk.owedQ == 0 && !cell.endAgrees(qint64(pm.ep - wk.kept), pm.eq))
            diff << QStringLiteral("%1: end value %2, reference %3 (%4 × %5)")
                        .arg(where, money4(pm.ep), money4(amountOf(pm.eq, wk.x)), qty2(pm.eq), wk.x.text());
        if (wk.owedQ == 0 && cell.adjusted != 0)
            diff << QStringLiteral("%1: adjustments of %2 with no opening below zero covered")
                        .arg(where, money4(cell.adjusted));
    }

    // A piece owed at the opening: the document that took it below zero
    // and what it went at.
    struct Owing {
        QString no;
        qint64 q = 0;
        Wide v = 0;
    };

    // The pieces an opening below zero owes, newest first: the rows that
    // owe are the last that went down before the month (read backwards),
    // each newer than the oldest at its own change of the balance, the
    // oldest at the rest of the opening's value below zero.
    std::vector<Owing> owedPieces(const MonthWork &wk)
    {
        std::vector<const Row *> before;
        for (auto m = book.byWh[wk.wh].constBegin(); m != book.byWh[wk.wh].constEnd() && m.key() < month; ++m)
            before.insert(before.end(), m.value().begin(), m.value().end());
        std::vector<Owing> newest;
        qint64 left = wk.owedQ;
        for (size_t i = before.size(); i-- > 0 && left > 0;) {
            const Row *r = before[i];
            const qint64 down = r->out ? r->qOut : -r->qIn;
            if (isAdjustment(r) || down <= 0)
                continue;
            const qint64 take = std::min(down, left);
            left -= take;
            newest.push_back({r->relation, take, left > 0 ? Wide(i > 0 ? before[i - 1]->balV : 0) - r->balV : 0});
        }
        if (left > 0)
            newest.push_back({QString(), left, 0});
        Wide rest = -Wide(wk.owedV);
        for (size_t i = 0; i + 1 < newest.size(); ++i)
            rest -= newest[i].v;
        if (!newest.empty())
            newest.back().v = rest;
        return newest;
    }

    // How many of the pieces an opening below zero owes the month's goods
    // cover: those in rows and those that come back, at most all.
    static qint64 coveredQuantity(const MonthWork &wk)
    {
        qint64 up = wk.iq;
        for (const Row *r : wk.rows)
            if (r->out && r->qOut < 0)
                up -= r->qOut;
        return std::min(wk.owedQ, up);
    }

    // The pieces the month's goods cover, oldest first: each piece owed
    // as far as it is covered (q) and what that part went at (v).
    std::vector<Owing> coveredPieces(const MonthWork &wk)
    {
        const std::vector<Owing> newest = owedPieces(wk);
        std::vector<Owing> covered;
        qint64 toCover = coveredQuantity(wk);
        for (auto o = newest.rbegin(); o != newest.rend() && toCover > 0; ++o) {
            const qint64 take = std::min(o->q, toCover);
            toCover -= take;
            covered.push_back({o->no, take, take == o->q ? o->v : roundDiv(o->v * take, o->q)});
        }
        return covered;
    }

    // An opening below zero the month's goods cover: they cover the oldest
    // pieces owed first, at the month's average; the difference from what
    // they were priced at is booked against the rows that took them.
    void checkCover(const MonthCell &cell)
    {
        const MonthWork &wk = cell.wk;
        const PairMonth &pm = cell.pm;
        const QString &where = cell.where;
        const qint64 k = coveredQuantity(wk);
        // The month's goods cover the oldest first, at X.
        const Wide coveredAll = k > 0 ? amountOf(k, wk.x) : 0;
        Wide priced = 0, coveredLeft = coveredAll;
        QMap<QString, Wide> wantBy;
        qint64 toCover = k;
        for (const Owing &o : coveredPieces(wk)) {
            toCover -= o.q;
            const Wide c = toCover == 0 ? coveredLeft : roundDiv(coveredAll * o.q, k);
            coveredLeft -= c;
            priced += o.v;
            wantBy[o.no] += c - o.v;
        }
        const Wide want = k > 0 ? coveredAll - priced : 0;
        if (absWide(Wide(cell.adjusted) - want) > cell.endSlack + 1)
            diff << QStringLiteral("%1: adjustments %2 for %3 owed pieces worth %4, reference %5")
                        .arg(where, money4(cell.adjusted), qty2(wk.owedQ), money4(wk.owedV), money4(qint64(want)));
        QStringList nos = wantBy.keys() + cell.adjustedBy.keys();
        nos.removeDuplicates();
        for (const QString &no : nos)
            if (absWide(cell.adjustedBy.value(no) - wantBy.value(no)) > cell.endSlack + 1)
                diff << QStringLiteral("%1: adjustments against %2 %3, reference %4 (what covered its pieces less "
                                       "what they went at)")
                            .arg(where, no, money4(qint64(cell.adjustedBy.value(no))), money4(qint64(wantBy.value(no))));
        if (!pm.fixed && !cell.endAgrees(qint64(pm.ep - wk.owedV + cell.adjusted - wk.kept), pm.eq + wk.owedQ))
            diff << QStringLiteral("%1: end value %2, reference %3 after the cover")
                        .arg(where, money4(pm.ep),
                             money4(qint64(amountOf(pm.eq + wk.owedQ, wk.x) + wk.owedV - cell.adjusted)));
    }
};

}  // namespace kelvo::test::monthref
