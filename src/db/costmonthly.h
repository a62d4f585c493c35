#pragma once
// The monthly average: the states kept at months' starts and the solver
// of an item's months across its warehouses.

#include "db/costrecomputer.h"

#include <algorithm>

namespace kelvo::db::proc::cost {

// ---- The monthly average: one system per item and month -------------------

// The first day of the month of a date ("yyyy-MM-dd").
QString monthStartOf(const QString &date);

QString costRangeText(const QString &item, const QString &wh);
QString unbalancedText(const QString &item, const QString &wh);

// a + b, refused beyond the range of money.
Money checkedPlus(Money a, Money b, const QString &item, const QString &wh);

// A stored amount as money, refused beyond its range (a value of stock
// that once reached the end of the range is not carried on).
Money storedAmount(double stored, const QString &item, const QString &wh);

// ---- The moving average at month starts -----------------------------------

// A pair's moving-average state at the start of a month ("yyyy-MM-01"):
// the walk of every ledger row dated before it (MonthMovingState). The
// ledger's triggers remove a pair's states after the date of every row
// that is written, removed or changed in what the walk reads, whoever
// writes it: a state that is there holds for the ledger as it stands.
struct MonthStart {
    QString month;
    CostState state;
    OwedNames owed;  // the rows state.shortfall's refs name
};

class MonthStates {
public:
    explicit MonthStates(Database &db) : m_db(db) {}

    // For each pair the latest state kept at or before its month ("yyyy-MM-01"
    // or later), nullopt where none is.
    std::vector<std::optional<MonthStart>> latest(const std::vector<StockPair> &pairs,
                                                  const std::vector<QString> &months);

    // Keeps the states given (one at no stock or more only), over any kept
    // for the same month. On PostgreSQL the statement goes with the next one.
    void keep(const QList<StockPair> &pairs, const QList<MonthStart> &states);

private:
    Database &m_db;
};

// ---- The monthly average's shortfall at month starts ----------------------

// The first day of the month after that of a date ("yyyy-MM..."), by its
// digits (no calendar needed).
QString monthAfter(const QString &date);

// What a pair owes at a month's start under the monthly average, as
// owedBefore reads it back from the ledger at that month's first day: the
// state (qty below zero, worth, the entries oldest first, each ref an index
// of names, -1 for pieces whose row is not known), the owing rows
// (document, line) and each one's MoveCase (by the index of names).
struct MonthOwedStart {
    CostState state;
    OwedNames names;
    std::vector<QString> cases;
    // Every entry names its row: it may be kept.
    bool named() const { return cases.size() == names.size() && !owedText(state, names).isEmpty(); }
};

// The monthly average's shortfalls kept at month starts (MonthOwedState):
// a state is kept at the first day of the month after one in which its pair
// has ledger rows, and read for that month only (where the pair has no row
// before a later month, the same state is that month's start too), and only
// where it holds the balance the pair's last row before it stands at. The
// ledger's triggers remove a pair's states after the date of every row that
// is written, removed or changed in its quantities, place or number; the
// procedure rewrites (or removes) the state after every month it prices that
// ends below zero, whose rows' balances it rewrote.
class MonthOwedStates {
public:
    explicit MonthOwedStates(Database &db) : m_db(db) {}

    // The state kept at `month` where it is the balance qty worth `worth`
    // with entries that hold it; nullopt otherwise.
    std::optional<MonthOwedStart> read(const QString &wh, const QString &item, const QString &month, double qty,
                                       Money worth);

    // Keeps each state given at its month (over one kept there before), or
    // removes what is kept there where the state is not given or does not
    // name every owing row. On PostgreSQL the statements go with the next
    // one.
    void keep(const StockPair &p, const QString &month, const std::optional<MonthOwedStart> &m);

private:
    Database &m_db;
};

// The shortfall of a pair under the monthly average carried through a
// month's rows as they are written, so that what the month ends owing is
// known as owedBefore would read it back at the next month's first day,
// without reading the ledger: the pieces owed are the newest that went out
// (issues, transfers out, parts, goods sent back), goods that come up
// cover the oldest first; each owing row's pieces, where the row is not
// the oldest owing, go at the row's change of the ledger's balance (the
// balance of the row before it in ledger order less its own), the oldest
// at the rest of the value below zero. Pieces the month started owing come
// from the entries at its start, asked for only where the month's own
// rows do not make up the shortfall.
class MonthOwedWalk {
public:
    // From the month's start: its quantity and the balance of the last row
    // before it, in ledger order. A walk that is not `owing` (the month
    // ends at or above zero) follows the balance alone.
    MonthOwedWalk(double qty, Money balance, bool owing);

    // A row of the pair as written, with its balance. (A cost adjustment
    // booked against an owing row takes no quantity: it owes nothing.)
    void row(const LedgerRow &r, Money balance);
    // The rows of no quantity booked after a row: the balance of the one
    // last in ledger order.
    void booked(Money balance) { m_balance = balance; }
    Money balance() const { return m_balance; }

    // What the pair owes after the month's rows where they end at qty worth
    // `worth` below zero; nullopt where the rows written do not end there.
    // `start` gives the entries the month started with.
    std::optional<MonthOwedStart> end(double qty, Money worth,
                                      const std::function<const MonthOwedStart &()> &start) const;

private:
    struct Entry {
        double qty = 0;
        QString relationNo;
        int itm = 0;
        QString moveCase;
        Money value;  // the row's change of the balance
    };
    bool m_owing = false;
    double m_qty = 0;
    Money m_balance;
    double m_startLeft = 0;  // pieces owed at the start still owed
    std::vector<Entry> m_own;  // the month's own owing rows, oldest first
};

bool keptMonthState(Database &db, const StockPair &pair, const QString &day, QString &month, CostState &state,
                    OwedNames &owed);

// A walk of the moving average over a pair's rows in ledger order that
// notes its state at each month start it passes after the one it started
// from (every month up to that of its last row).
// The entries of the state below zero are numbered: those it started with
// first (named as kept), then each row's as its index in `rows` after
// them (ref()), so that a state noted below zero names its owing rows.
class MonthWalk {
public:
    MonthWalk(const StockPair &pair, const std::optional<MonthStart> &from, const std::vector<LedgerRow> &rows);
    // The ref of rows[k]'s entry.
    int ref(size_t k) const { return int(m_startNames.size() + k); }
    // The state with its entries named.
    MonthStart named(const QString &month) const;
    // Before the row of that date is walked.
    void reach(const QString &date);

    CostState state;
    QList<StockPair> pairs;
    QList<MonthStart> states;

private:
    StockPair m_pair;
    const std::vector<LedgerRow> &m_rows;
    OwedNames m_startNames;
    QString m_month;
};

// The warehouses of one item, recomputed month by month as one system.
class MonthlySolver {
public:
    // wholeLedger: the pairs (pairKey) whose cost rows the solve writes
    // from their whole ledger (a posting's own pairs).
    // takeMany takes the pairs given that it can at once and returns
    // those another posting holds (by pairKey).
    MonthlySolver(Database &db, const std::function<QSet<QString>(const QList<StockPair> &)> &takeMany,
                  const QSet<QString> &wholeLedger);

    struct ItemJob {
        QString item;
        QString from;  // the first day of the first month to price
        QStringList warehouses;  // known to take part
    };

    // Recomputes each item in every warehouse that has rows from its month
    // on, the warehouses of many items read by one statement and their
    // rows by another. An item one of whose warehouses another posting
    // holds is not recomputed (false at its place): it is left stale from
    // that month.
    std::vector<bool> solveItems(const std::vector<ItemJob> &jobs);

private:
    // The warehouses of the items with rows from each one's first day, by
    // one statement for fifty items (on PostgreSQL all at once); the first
    // also reads the firm's unit-price places and the closed months'
    // choices.
    void readWarehouses(const std::vector<ItemJob> &jobs, const QHash<QString, size_t> &byItem,
                        std::vector<QStringList> &whs);

    // One item from its rows as read (parts [first, last) of the reading).
    void solveItem(const QString &item, const QString &day, const std::vector<WindowReader::Part> &parts,
                   std::vector<WindowReader::Result> &res, const std::vector<std::optional<MonthStart>> &starts,
                   const std::vector<bool> &costWalk, size_t first, size_t last);

public:
    // The pairs whose cost rows the solve wrote from their whole ledger.
    const QList<StockPair> &costsWritten() const { return m_costsWritten; }
    bool wroteCost(const StockPair &p) const { return m_whole.contains(pairKey(p.warehouseNo, p.itemNo)); }

    // Writes what waits (before the rows are read again), then the month
    // states the walks noted: after the ledger rows they follow, whose
    // changes remove the states after them.
    void flush();

    // Cost rows written with what waits.
    void addCosts(const QList<StockPair> &pairs, const QList<CostRow> &rows);

    std::vector<Recomputer::OutRow> takeAssemblyOuts() { return std::exchange(m_assemblyOuts, {}); }
    // What covers booked against transfers' issues and assembly parts (the
    // goods' receiving pairs book it too: passOn), and the shortfall
    // adjustments removed, since taken.
    std::vector<Recomputer::PassedOn> takePassedOn() { return std::exchange(m_passedOn, {}); }
    std::vector<LedgerKey> takeRemovedAdjustments() { return std::exchange(m_removedAdjustments, {}); }
    // The numbers of the twins in the months priced, since taken (passOn
    // looks at whether their rows still stand).
    QStringList takeSeenTwins() { return std::exchange(m_seenTwins, {}); }

    // The pairs whose in rows changed (their cost rows follow the ledger).
    void noteChangedIn(const StockPair &p);
    const QList<StockPair> &changedIn() const { return m_changedIn; }

    // The averages of the last closed month, for the cost rows and the
    // month's average rows.
    void writeMonthCosts();

private:
    struct Side {
        QString wh;
        std::vector<LedgerRow> rows;
        size_t at = 0;  // the first row of the month being priced
        // The balance before it: quantity, value, unit cost.
        double qty = 0;
        Money value;
        double unit = 0;
        bool history = false;  // a row before the month
        bool whole = false;    // its cost row is written (walked from walkFrom, else its first row)
        std::optional<MonthStart> walkFrom;  // the moving average's state where its rows start
        QHash<qint64, std::pair<Money, double>> newIn;  // receiving rows rewritten: amount, unit cost
        // The month being priced.
        size_t end = 0;
        double inQty = 0;             // every in row
        double outsideQty = 0;        // start + in rows not from a transfer
        Money outsideValue;           // their value with the start's
        double receiptQty = 0;        // in rows from outside of a positive quantity
        Money receiptValue;
        bool system = false;
        int index = -1;               // in the system
        long double a = 0;            // the average (for its bounds; the amounts take `average`)
        mpq_class average;            // in the system: the exact average, ten-thousandths a unit
        double unitCost = 0;          // A
        std::vector<Money> inAmount;  // by row of the month: what an in row brings (untaxed where so closed)
        std::vector<int> sender;      // by row: the side whose issue a transfer in takes, or -1
        std::vector<size_t> senderRow;
        // Priced apart, ending the month at nothing with only transfers
        // out: its last transfer out (row passRow) takes what is left, to
        // side passTo.
        std::optional<size_t> passRow;
        int passTo = -1;
        // A side that starts the month below zero and receives goods in it:
        // the month is priced as if it started at nothing (qty and value 0
        // above), the shortfall it started with (owedQty pieces worth
        // owedWorth, below zero) apart. The month's goods cover it first,
        // at the month's average; the difference is booked against the
        // rows that took the stock below zero (adjusted, rows of their own
        // after coverRow).
        double owedQty = 0;
        Money owedWorth;
        std::vector<CostState::Adjustment> adjusted;
        OwedNames owedNames;
        std::optional<size_t> coverRow;
        // The issue that took the end value by the closing's tail
        // adjustment (a value set by the closing's choice, not a cost).
        std::optional<size_t> tailTaker;
        // A value the month would leave on no stock, booked at once after
        // the rows of writeOffRow's position (writeOffEnd).
        std::optional<size_t> writeOffRow;
        std::vector<BookedAdjustment> writtenOff;
        // Written off in the month's course (writeOffWithin): the rows
        // after writeOffRow's position no longer hold it.
        bool writtenOffWithin = false;
        // What the cover (after coverRow) and a value left on no stock by a
        // start below zero (after writeOffRow) booked against transfers'
        // issues and assembly parts: their goods' receiving pairs take it
        // (the covering position is set when the rows are written).
        std::vector<Recomputer::PassedOn> coverPassed, writeOffPassed;
        // The twins of the month this side receives from a side of the
        // system whose cover of a transfer's pieces books them: each is
        // worth the covered pieces (qty) at the sender's average less what
        // they went at (priced), a term of its equation without a weight.
        struct TwinTerm {
            size_t row = 0;
            int sender = -1;
            double qty = 0;
            Money priced;
            QString corrected;  // the transfer's document
        };
        std::vector<TwinTerm> twinTerms;
        bool tookBack = false;  // one of them taken back from what is booked at once
        // What of a twin the goods on hand cannot take (it would leave them
        // worth less than zero): booked at once after its position, as a
        // value on no stock is; by row.
        std::vector<std::pair<size_t, BookedAdjustment>> twinOff;
        // Cost adjustments booked at once (no stock when they came): row,
        // what is booked.
        std::vector<std::pair<size_t, BookedAdjustment>> immediate;
        bool bookedAtOnce(size_t row) const
        {
            return std::any_of(immediate.begin(), immediate.end(), [row](const auto &b) { return b.first == row; });
        }
        // What of a twin would be booked against the twin itself (a value
        // no row took away and no goods hold): row, amount; it stays on
        // the side's balance instead (keepOwingTwins).
        std::vector<std::pair<size_t, Money>> kept;
        // The twins booked at once that did not fit its equation as terms
        // (bookTwinAtOnce), where they would be booked against themselves:
        // kept so too, whatever the side holds.
        std::vector<size_t> unfitTwins;
        // Priced apart while it knows no unit cost and takes goods back:
        // those goods enter it at what they come back at (the unit cost it
        // comes to know later, else 0).
        std::optional<double> aheadUnit;
        // Priced apart at the average of the system in the month: the side
        // it is tied to (tieToSystem), of the system or tied itself; -1
        // where none. Its average is then that side's (average, unitCost).
        int tie = -1;
        // The balance the month starts from (before a start below zero is
        // set apart), the date of its last row before the month (empty
        // without one: a state below zero is kept at the first day of the
        // month after it), the balance of that row as written (the last in
        // ledger order), and what it owes there (startOwed): read once, the
        // kept state before the first month priced in this pass, carried on
        // by the walk of each month priced after.
        double startQty = 0;
        Money startValue;
        QString startDate;  // the date of its last row before the month
        Money lastBalance;
        std::optional<MonthOwedStart> owedStart;
        bool priced = false;  // a month of its rows priced in this pass
    };

    // The tax of a pair's in rows of a month, by row number.
    QHash<qint64, Money> inTaxes(const QString &wh, const QString &month);

    qint64 rowNumber(const QVariant &key) const { return m_db.isPostgres() ? tidNumber(key) : key.toLongLong(); }

    // The unit cost a side goes at when the system does not price it: the
    // unit cost of its balance before the month (the previous month's A);
    // without an earlier row, or where that was 0 (nothing known then),
    // that of the month's receipts from outside, else 0.
    double lastKnownUnit(const Side &s, int places) const;

    // A side priced apart that knows no unit cost of its own (no earlier
    // row, nothing from outside) goes at the unit cost of the goods it
    // received from another side priced apart: what entered it.
    void takeSendersUnits();

    // Whether a return to a supplier or a cost adjustment set a value in
    // the side's month: what it leaves on no stock is booked against it,
    // never passed on with a transfer.
    bool setsAValue(const Side &s) const;

    // A side priced apart that knows no unit cost of its own (no earlier
    // row, nothing from outside, nothing from a side priced apart) and
    // receives goods from the system takes the average of the first of
    // their senders: what entered it. It is tied to that side (tie), an
    // unknown of the month's system with a = the sender's a, so that what
    // it sends on enters its receivers' equations at that average and one
    // solve gives both. One that still knows none and receives goods from
    // a side so tied is tied to the first of those, the nearest to the
    // system first (in rounds: each round ties to the sides tied in the
    // rounds before it, so the order of the sides does not count). Without
    // senders (where the month's system has no single answer with them),
    // one that sends goods on is tied to none (it stays at its unit cost,
    // 0) and none to such a side. Whether a side that sends goods on was
    // tied.
    bool tieToSystem(bool senders);

    // A side priced apart that still knows no unit cost and takes goods
    // back in the month goes at the unit cost it comes to know first (see
    // comeBackUnit: the first goods after the first that came back), to
    // the unit-price places as a receipt's unit cost is taken. A closed
    // month keeps what it was closed with: it looks at no later month.
    void takeComingBackUnits(int places, bool closed);

    // qty × the side's average, to the ten-thousandth, half away from zero,
    // and what rounding cut off (exact minus rounded, in ten-thousandths; 0
    // for a side priced apart, at its unit cost). In the system, and tied
    // to it, the amount is the exact quantity times the exact average,
    // rounded once.
    MonthAmount amountAt(const Side &s, double qty) const;

    // The amount alone (a balance's worth).
    Money worthAt(const Side &s, double qty) const;

    // qty at the unit cost of a side priced apart.
    Money worthApart(const Side &s, double qty) const;

    void solveMonth(const QString &month);
    // Its steps.
    QHash<QString, std::pair<int, size_t>> monthIssues(const QString &month);
    void startSide(Side &s);
    void readInAmounts(Side &s, const QString &month, const MonthChoice *closed,
                       const QHash<QString, std::pair<int, size_t>> &issues);
    void groundSides(int places);
    void solveSides(int places, const MonthChoice *closed);
    void priceSystem(int places);
    void splitTwinsOff(int places);

    // The twins of the month that sides of the system receive from a side
    // of the system that covers the transfer's pieces in the month (see
    // Side::twinTerms): their value depends on the sender's average, so
    // they enter the receiver's equation as a transfer without a weight,
    // not at what the ledger holds (sender and receiver are priced
    // together, each one's average in the other's equation where goods
    // also go the other way). A twin that comes back round, on stock, to
    // the side whose cover it is, is a term of that side's own equation:
    // a × q = … + (covered pieces × a - what they went at). So is one
    // that comes back to it with goods that covered what it owed (it
    // holds nothing or owes after them) and would be booked against
    // itself, lost: where the month then has one answer within its
    // bounds (solveMonth solves it again without, where not). The pieces
    // each owing transfer owed and what they went at are read back as
    // settleOwed reads them.
    void findTwinTerms();

    // What of the twin at row k is booked at once (0 where nothing).
    static Money twinOffOf(const Side &s, size_t k);
    // Where row k of side s is booked at once against itself alone
    // (readInAmounts), it enters the side's month at its stored amount
    // instead (a twin that becomes a term of its equation): whether so.
    bool takeBackFromImmediate(Side &s, size_t k);
    // The twin at row k of side i, come when its pair held nothing and
    // booked at once to go on with the transfer that took its goods back
    // round to side `cover` whose cover it is, where they are all that
    // side receives (they cover `covered` pieces it owed, and no goods
    // there would hold the twin when it came back): it enters side i's
    // month at its stored amount instead, a term of its equation. Whether
    // so.
    //
    // So is one where the cover's side holds goods beyond those it covered
    // with, where the month's system would not dilute with the twins that
    // go round so (`goingRound` pieces) come back on its stock as terms of
    // its own average (ownCoverTermDilutes): each such term adds value
    // without goods to the side whose average it takes, and round a ring
    // of transfers the month's value would be multiplied. Its side's month
    // averaged the goods it corrects: there it is a weighted share.
    bool takeBackGoneRound(int i, size_t k, int cover, double covered, double goingRound);
    // Whether the twin at row k of side i is booked at once against a
    // transfer alone that took its goods to side `cover`.
    bool goesRoundTo(int i, size_t k, int cover) const;
    // Whether the month's system, as its terms stand, still dilutes
    // (systemDilutes) where side `cover` takes twins of `pieces` come back
    // on its stock as terms of its own average (in place of any it takes
    // now).
    bool ownCoverTermDilutes(int cover, double pieces) const;
    // Whether the month's system, as its terms stand, spreads every value
    // over goods rather than multiplying it round a ring: with every side
    // given the same value from outside, every average comes out above
    // zero (so the averages of the sides' values, weighed by what each
    // takes from the others, shrink round every ring). A twin's term
    // weighs none of its pieces on its side: where they are more than the
    // side weighs beside the goods it takes from the system, its value
    // would come back round larger each time.
    bool systemDilutes() const;
    // A twin whose term would not let the system dilute is booked at once
    // where writeOffTargets books it: against a row that took its goods
    // away for good; against itself, it stays on the side's balance
    // (Side::unfitTwins) where the month ends with goods or goods owed.
    // False (it stays a term) where a transfer's issue or a part would
    // carry it on round the ring, or the side ends at nothing.
    bool bookTwinAtOnce(Side &s, size_t k);
    // Whether the twins taken back so are terms of a system solved within
    // its bounds.
    bool ownCoverTermsHold() const;

    // The twins priced in the system: the covered pieces at the sender's
    // average less what they went at, less what is booked at once of them
    // (priceRows takes what the sender books where it is priced first).
    void priceTwins();

    // The twins after which the month's start and in rows up to there
    // (as heldAfterSetting counts them) are worth less than zero on a
    // quantity above zero: what is below zero, to the ten-thousandth
    // further below, is booked at once against the pair's last issue
    // (writeOffTarget) and the twin brings the rest. True when one was
    // split anew.
    bool splitTwins();
    // Where the part of the twin at row k that the goods on hand cannot
    // take would be booked against the twin itself while the goods it
    // corrects went on by a transfer to a side of the month's system: that
    // transfer, so that the part follows the goods there.
    std::optional<BookedAdjustment> splitOnToSystem(const Side &s, size_t k);
    // The side of the system that transfer `transfer` brought goods to,
    // and its row of the month that takes the part passed on (`part`);
    // -1 where no side of the system received them.
    std::pair<int, std::optional<size_t>> splitPartAt(const QString &transfer, const QString &part) const;
    // The part of the twin at row k of side s booked at once against a
    // transfer: the receiving side's row of it takes the same amount in
    // the month's system, so that both are solved together.
    void takeSplitPart(const Side &s, size_t k);
    // Such a part, as a row of its receiving side of the system, enters
    // the month at nothing until a split of this solve gives it its amount
    // (takeSplitPart): what an earlier solve booked is no input of this
    // one, so that a month solved again with nothing changed writes the
    // same figures (read at its stored amount, the part would move the
    // averages, and with them the split that the next solve stores).
    void leaveOutSplitParts();

    // One side's equation: a × (its quantities) - Σ a_j × q_j = constant,
    // the q_j what it received from sides j of the system.
    struct Equation {
        std::vector<double> quantities;  // its start and every in row
        Money constant;                  // its start's value, receipts from outside, transfers at fixed costs
        std::vector<std::pair<int, double>> terms;  // side j, quantity
    };

    // The sides priced apart (not in the system) that end the month at
    // nothing with value on it and no plain issue or assembly part to take
    // it, only transfers out: the last of those takes what is left, so the
    // value goes with the goods and an empty stock is worth nothing. What
    // that transfer carries depends on what entered the side, transfers
    // from warehouses of the system included: its receiver's equation takes
    // it as linear terms (passThrough). A side that passes on to one that
    // passes on in a ring keeps its value, as does one with nothing out at
    // all (no row of the month could hold it): a value on no quantity that
    // enters the next month.
    void findPassing();

    // What a passing side's last transfer carries, as a constant and terms
    // of the averages of the system: its start's value and receipts from
    // outside, what it received (from a side of the system q × its average,
    // as if sent straight on; from one passing on, what that carries; from
    // others their issue's amount), less its other issues at its unit cost.
    struct PassThrough {
        Money constant;
        std::vector<std::pair<int, double>> terms;  // side j of the system, quantity
    };
    // What the transfers into side s bring: from a side of the system its
    // quantity × that side's average, from a side passing its value on
    // what that one carries, from a side tied to the system its quantity
    // × that side's average (the system's), from any other side priced
    // apart the amount at its cost.
    void addTransfersIn(const Side &s, PassThrough &v) const;

    PassThrough passThrough(int i) const;

    std::vector<Equation> equations() const;

    // The averages of the sides in the system, exact (base/monthsystem.h):
    // every quantity taken as the decimal it stands for, every value in
    // ten-thousandths; the sides tied to it (tieToSystem) as unknowns of
    // their own, each equal to the side it is tied to. False when the
    // system has no single answer.
    bool solveSystem();
    // The sides' places among the system's unknowns: the system's sides
    // first, then those tied to one; -1 for the others. Empty where no
    // side is in the system.
    std::vector<int> systemPlaces() const;
    // The system of `eqs`, each side's value from outside `value(i)`,
    // solved; nothing where it has no single answer.
    std::optional<MonthSystem> solvedSystem(const std::vector<Equation> &eqs, const std::vector<int> &places,
                                            const std::function<Money(size_t)> &value) const;
    // Whether `eqs` over `places` solves to averages above zero with a
    // little entering every warehouse.
    bool dilutes(const std::vector<Equation> &eqs, const std::vector<int> &places) const;

    // Where the month's system has no single answer: its parts that share
    // no unknown (no goods, no twin, no tie between them) solved each on
    // its own; the sides of a part without a single answer leave the system
    // at their last known unit cost, so that one part's ring does not price
    // the rest apart. False where no part solves alone or none fails.
    bool dropUnsolvableParts(int places);

    // What the stock on hand of a side holds a unit after each return to a
    // supplier or cost adjustment of the month, in ten-thousandths: the
    // month's start and its in rows up to there, each at its value
    // (valueOf, ten-thousandths; goods that came back, a negative out row,
    // at what they came back at), taken at the first such row from the
    // return or adjustment on that leaves stock on hand (a return of more
    // than was there waits for the goods that follow). Refused where that
    // stock is worth less than zero.
    std::vector<mpq_class> heldAfterSetting(const Side &s, const std::function<mpq_class(size_t)> &valueOf) const;

    // What an in row of side s that a transfer brings is worth, in
    // ten-thousandths, as the system prices it: from a side of the system,
    // or tied to it, its quantity × that side's exact average, from a side
    // passing its value on what that carries, from any other its issue's
    // amount.
    mpq_class broughtValue(const Side &s, size_t k) const;

    // Every average of the system lies between the lowest and highest unit
    // cost that entered it (starts, receipts from outside, transfers from
    // warehouses priced apart at what they brought, and what the stock on
    // hand holds after a return to a supplier or a cost adjustment),
    // compared exactly: each figure as rounded when it was stored or
    // priced, the averages as solved.
    void checkBounds() const;

    // The month's amounts and balances of every side, written where they
    // differ from the ledger; the sides then stand at the month's end.
    void priceRows(const QString &month, const MonthChoice *closed);
    // Its steps.
    void priceTwinTerms(Side &s, const std::vector<bool> &priced);
    // A twin that came round to its own side's cover takes what that cover
    // booked, to the last place; the side's end takes the difference.
    void bookOwnTwinTerms(Side &s, size_t self, Money &end);
    // restMayGoOn: a rest may still be given to a transfer or a part (a
    // pass follows in which its receiver takes it).
    void priceSide(Side &s, std::vector<Money> &o, const std::vector<std::optional<MonthAmount>> &left, int pass,
                   bool restMayGoOn, const MonthChoice *closed, bool &restSent, Money &endValue, double &endQuantity);
    Money spreadRest(Side &s, std::vector<Money> &o, const std::vector<std::optional<MonthAmount>> &left, Money total,
                     Money &issued, double endQty, bool restMayGoOn, bool &restSent);

    // A side's quantity after row k of its month.
    static double quantityAt(const Side &s, size_t k);

    // What a value that the return or adjustment at row `setter` leaves on
    // no stock is booked against (its amount left to the caller): a
    // return's against the return itself; an adjustment's against the
    // pair's last out row before it that took goods away for good, else the
    // adjustment itself; a twin's, with none, on with its goods where they
    // went on, back round to a pair its value came from only where they
    // are on hand there (backRoundOnHand): a twin is never booked against
    // itself while its goods are on hand somewhere.
    BookedAdjustment writeOffTarget(const Side &s, size_t setter);
    // Where the goods the twin at row `twin` corrects came while the pair
    // owed goods: the owing row their cover booked against (the newest),
    // with its MoveCase (as owingTheTwinsGoodsCovered, the cover's
    // adjustments read from the ledger as this pass wrote it); where they
    // came in the month the owed pieces went (no cover booked), the owing
    // rows they covered (coveredByGoodsOf).
    std::optional<std::tuple<QString, int, QString>> coveredByTwinsGoods(const Side &s, size_t twin);
    // A twin whose goods all came while its pair owed and covered a row
    // that took them away for good, or a transfer whose goods did so along
    // the chain of covers, none on hand anywhere (twinsGoodsGoneForGood,
    // the rule the moving average keeps too): it is booked against that
    // row, or passed on with the transfer, whatever the pair holds when it
    // comes. nullopt for any other.
    std::optional<BookedAdjustment> goneForGood(const Side &s, size_t twin, Money amount);

    // A twin booked at once against itself (readInAmounts) where its side
    // owes goods when it comes and the month does not end at nothing (its
    // goods went round a ring of transfers back to cover what the side
    // owed: no row took them away, none holds them), and the part of a twin that the
    // goods on hand could not take (splitTwins) where it would be booked
    // against the twin itself: booked so, the value would leave the item's
    // sum. It stays on the side's balance instead (Side::kept: no row of
    // its own, each balance from the twin on and the month's end hold it),
    // where the goods that cover what the side owes, or that it holds,
    // take it on as they take the rest of that balance.
    void keepOwingTwins(Side &s);
    // The sum of Side::kept.
    Money keptOf(const Side &s) const;

    // A twin that comes when its pair holds nothing, all of whose goods
    // went on by a transfer back to a pair its value came from (the one
    // that sent the covering goods, or the one whose cover it is): under
    // the monthly average it goes on with them all the same, to the
    // transfer that took them; where the twin it makes there comes on
    // stock in the month of the cover, it is a term of that side's
    // equation (findTwinTerms; of the cover's own side's where it came
    // back to it), so the value going round is solved at once, not walked
    // round again and again. nullopt for any other.
    std::optional<BookedAdjustment> roundToTheCover(const Side &s, size_t twin);

    // The rows that book the amount a twin or another row that sets a
    // value leaves on no stock at row `setter`: writeOffTarget's, or a
    // twin's where its goods went on as twinShares says.
    std::vector<BookedAdjustment> writeOffTargets(const Side &s, size_t setter, Money amount);
    std::vector<BookedAdjustment> writeOffTargetsFound(const Side &s, size_t setter, Money amount);
    // b, or where it would book a twin passed on against the transfer or
    // part its value came by on its way here, the twin against itself.
    static BookedAdjustment notBackTheWayItCame(const LedgerRow &twin, BookedAdjustment b);
    // Whether all the goods the twin at row `twin` corrects came while the
    // pair owed goods (it stays at or below zero after their row).
    bool goodsCameOwing(const Side &s, size_t twin);

    // What a cover booked against the transfers' issues and assembly parts
    // among the owing rows (owed the queue before it, after the queue
    // after it; names and cases of the rows by ref): the goods' receiving
    // pairs take the same (passOn). A transfer's or a part's covered
    // pieces book their row even where what covered them is what they went
    // at (an adjustment of 0 is added for them), so that the row and its
    // twin stand wherever such pieces are covered.
    static std::vector<Recomputer::PassedOn> passedOf(const std::vector<CostState::Shortfall> &owed,
                                                      const std::vector<CostState::Shortfall> &after,
                                                      std::vector<CostState::Adjustment> &adjusted,
                                                      const OwedNames &names,
                                                      const std::vector<QString> &cases);

    // A side priced apart whose month ends at no stock with a value that no
    // issue of the month takes: the value is booked at once, a row of its
    // own (出库 成本调整, no quantity). Left by a return to a supplier (the
    // month's last return or cost adjustment): against the return itself;
    // by a cost adjustment: against the pair's last out row before it that
    // took goods away for good (else the adjustment itself); by a start
    // below zero: against the rows that took the stock below zero, as a
    // cover's difference is. False when none of these applies.
    bool writeOffEnd(Side &s, Money amount);
    // A side priced apart that ends its month below zero: where a return
    // to a supplier left nothing on hand in the month's course (its last
    // such return) and a value with it, that value is the return's own
    // (the refund's difference from what the goods were worth), booked
    // at once as writeOffEnd books it; the goods that go out after it
    // owe what they went at. Returns the value booked (0 where none).
    Money writeOffWithin(Side &s, const std::vector<Money> &o);

    // What a side that starts its month (monthStart, its first day) below
    // zero owes there: the pieces owed, each owing row's at what its
    // pieces went at, as owedBefore reads them back from the ledger (see
    // MonthOwedWalk). The month's rows and the covers read them from what
    // is kept, not from the ledger: before the first month of its rows
    // this pass prices, the state kept at the month after its last row
    // before (MonthOwedStates), where it holds that row's balance; after a
    // month priced, what the walk of that month's rows carried on. Only
    // where neither is known are they read back from the ledger (as far
    // back as the oldest owing row), and kept for the next posting where
    // every owing row is named.
    const MonthOwedStart &startOwed(Side &s, const QString &monthStart);

    // A side that started the month below zero: the month's goods cover
    // the pieces it owed first, oldest first, at the month's average; the
    // difference between that and what each owing row's pieces were priced
    // at is booked against that row (named and valued by reading back),
    // after the in row that completes the cover. end and endQty,
    // priced as if the month started at nothing, become the real end;
    // total takes the start and the adjustments (start + in = out +
    // adjustments + end).
    void settleOwed(Side &s, Money &end, double &endQty, Money &total);

    // Every out line of the month within what the goods that entered its
    // side cost (its opening, the month's in rows, transfers in at what
    // they brought), and an empty end worth exactly 0.
    void checkLines(const Side &s, const std::vector<Money> &o, Money end, double endQty,
                    const MonthChoice *closed) const;

    // The rows of a side's month as they now stand: each balance at unit
    // cost A, worth its quantity × a (0 at 0, and 0 for a quantity shown
    // as 0 when the month's end was adjusted to 0); the last one the end.
    void writeRows(Side &s, const std::vector<Money> &o, Money end, double endQty, const QString &month,
                   const MonthChoice *closed);
    struct RowWriter;

    int places(const MonthChoice *closed) const { return closed ? closed->unitPriceDecimals : m_unitDecimals; }

    void store(const StockPair &pair, const LedgerRow &r, double outUnit, Money outPrice, double bq, double bu,
               Money bp);

    Database &m_db;
    WindowReader m_reader;
    LedgerWriter m_writer;
    std::function<QSet<QString>(const QList<StockPair> &)> m_takeMany;
    QSet<QString> m_wholeLedger;
    QSet<QString> m_whole;
    QList<StockPair> m_costsWritten;
    bool m_setupRead = false;
    int m_unitDecimals = 2;
    QHash<QString, MonthChoice> m_choices;
    QString m_lastClosed;
    QString m_item;
    std::vector<Side> m_sides;
    std::vector<Recomputer::OutRow> m_assemblyOuts;
    std::vector<Recomputer::PassedOn> m_passedOn;
    std::vector<LedgerKey> m_removedAdjustments;
    QStringList m_seenTwins;
    bool m_ownCoverTerms = true;  // findTwinTerms may take a twin back from what is booked at once
    bool m_tookBack = false;      // it took one back in the month being solved
    QSet<QString> m_changedKeys;
    QList<StockPair> m_changedIn;
    QList<StockPair> m_closedPairs;
    QList<double> m_closedAverages;
    std::pair<QList<StockPair>, QList<MonthStart>> m_states;  // kept at the next flush
    // The monthly average's shortfalls at month starts, kept (or removed
    // where not given) at the next flush.
    std::vector<std::tuple<StockPair, QString, std::optional<MonthOwedStart>>> m_owedKept;
};

// The cost procedure of `method` (RunCostProcedure); the items of setAside
// (lower case) left as they are, and stale.
void recompute(Database &db, Method method, const RecomputeScope *scope, const QSet<QString> *setAside = nullptr);

}  // namespace kelvo::db::proc::cost
