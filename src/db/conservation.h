#pragma once
// An item's value is conserved across its warehouses. For every item, over
// all its warehouses: the value that entered from outside (receipts,
// openings, other stock-ins, returns to the supplier at their refund,
// assembly products, the firm's cost adjustments, goods that came back from
// a customer or a count at their cost) equals the value on hand plus what
// left for good (deliveries, other issues, counts, assembly parts consumed,
// and the adjustments booked against them or against a return to the
// supplier or the firm's adjustment that found nothing on hand). Value
// that moves between warehouses of the item (a transfer's issue and its
// receiving row, a cover's difference against a transfer's issue and its
// twin at the receiving warehouse, a twin passed on with the goods) nets to
// nothing. A twin, a cover and an adjustment follow the goods they price to
// wherever those goods are now and are booked against a row that took
// goods away for good, never against a twin: an adjustment booked against
// anything else leaves the sum short, and the check refuses it.
//
// checkConserved is the one door: every cost recompute and every posting
// that appends its costs itself pass it at their end, inside the
// transaction, for the items they touched; a posting that breaks it is
// refused (CostRefused, naming the item, the figures and the document after
// which its value went off), nothing stored, and the refusal is logged
// ("kelvo.cost") with the same figures. A recompute that breaks it for an
// item leaves that item stale (posting::recomputeSettingAside) and goes on
// with the others.

#include "base/money.h"
#include "db/database.h"

#include <QHash>
#include <QString>

namespace kelvo::db::proc {

// The value of one item across its warehouses, over its ledger from the
// first day of a month on: the balance of each warehouse before that day
// (its last row's), what entered from outside and what left for good since,
// and the balance after each warehouse's last row (under the monthly
// average, costType 2, what came in without its tax in a month closed so).
struct ItemValueBalance {
    Money start, entered, forGood, end;
    bool holds() const;
    Money imbalance() const;  // start + entered - end - forGood
};
ItemValueBalance itemValueBalance(Database &db, const QString &itemNo, const QString &fromDay, int costType);

// The items a recompute or a posting touched, each with the earliest day
// ("yyyy-MM-dd") from which its rows changed.
class TouchedItems {
public:
    void add(const QString &itemNo, const QString &day);
    bool isEmpty() const { return m_from.isEmpty(); }
    const QHash<QString, std::pair<QString, QString>> &items() const { return m_from; }

private:
    QHash<QString, std::pair<QString, QString>> m_from;  // by item folded: item, day
};

// The imbalance of each item over the rows a posting or a recompute may
// change (from the first day of the month of its day under the monthly
// average, from its day under the moving average), read before it writes
// any of them.
class ConservationBaseline {
public:
    // Reads the items not read yet.
    void read(Database &db, const TouchedItems &items, int costType);
    // The window's first day and the imbalance read for an item (folded),
    // null where it was not read.
    const std::pair<QString, Money> *find(const QString &itemFolded) const;

private:
    QHash<QString, std::pair<QString, Money>> m_before;
};

// Refuses (CostRefused) the first item whose value is not conserved over
// the rows the run may have changed (the window `before` read, else the
// item's own from its day), where nothing of the ledger is stale (a ledger
// left stale for the next refresh is checked when that refresh has run).
// What the run changed is judged: an item whose window held the same
// imbalance before it (rows written behind the ledger, figures of an older
// version) passes, so an old imbalance never stops a clerk. Nothing under
// the fixed cost, whose balances are valued at the item's fixed cost. The
// reading is exact for every amount the program records (each within
// ±100,000,000,000.0000, read back to the last place on both engines, the
// sums in Money); an item whose rows hold an amount beyond that bound
// (written only where a test lifts the range: the procedures refuse it
// first) is not judged, as no such reading is exact.
void checkConserved(Database &db, const TouchedItems &items, int costType,
                    const ConservationBaseline *before = nullptr);

// The check is on; while one stands it is as `on` says (a test that
// measures what a sequence writes without it).
class ConservationChecked {
public:
    explicit ConservationChecked(bool on = true);
    ~ConservationChecked();
    ConservationChecked(const ConservationChecked &) = delete;
    ConservationChecked &operator=(const ConservationChecked &) = delete;

private:
    bool m_was;
};

}  // namespace kelvo::db::proc
