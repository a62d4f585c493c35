#pragma once
// The recompute of pairs row by row (moving average, fixed price), and
// the value its rows pass on to the pairs that received the goods.

#include "db/costshared.h"

namespace kelvo::db::proc::cost {

// Recomputes the cost and balance columns of queued pairs, fifty pairs a
// statement, and the cost rows of those that ask for it.
class Recomputer {
public:
    Recomputer(Database &db, Method method);

    // Queues a pair, stale from a position on.
    // before: under the moving average, the state just before `from` with
    // its entries named (a cost row's, all of whose rows stand before it),
    // taken where it is the balance the window starts from.
    void pair(const QString &wh, const QString &item, LedgerKey from, bool writeCost,
              const std::optional<CostRow> &before = std::nullopt);

    void finish();

    // What the recomputed rows mean beyond their own pair: the amount of
    // every transfer issue seen (its receiving row must take it) and, under
    // the moving average, the new cost of the delivery and return rows
    // whose cost moved (their lines carry it).
    struct OutRow {
        QString relationNo;
        int itm = 0;
        Money amount;
        StockPair pair{};  // the issuing pair (transfer and assembly issues)
    };
    const std::vector<OutRow> &transferOuts() const { return m_transferOuts; }
    const std::vector<OutRow> &assemblyOuts() const { return m_assemblyOuts; }
    const std::vector<OutRow> &deliveryCosts() const { return m_deliveryCosts; }
    const std::vector<OutRow> &returnCosts() const { return m_returnCosts; }
    // What a cover booked against a transfer's issue or an assembly part
    // (both methods): the goods carry the difference on, so their
    // receiving pair books it too (passOn). `at` is the covering row.
    struct PassedOn {
        LedgerKey at;
        QString corrected;  // the transfer's or the assembly's document
        int itm = 0;        // its first line the cover corrected
        QString moveCase;   // 调拨出库 or 拆组出库
        Money amount;       // added to the cost
        bool inOrder = false;  // numbered as the moving average numbers it (shortfallNumber)
    };
    const std::vector<PassedOn> &passedOn() const { return m_passedOn; }
    // The shortfall adjustments the walks removed (and booked anew where
    // the cover still falls): their receiving twins are looked at again.
    const std::vector<LedgerKey> &removedAdjustments() const { return m_removedAdjustments; }
    // The numbers of the twins the moving walks read (the receiving pairs'
    // 入库 成本调整 rows of a cover), once each: passOn looks at whether the
    // rows that book them still stand.
    const QStringList &seenTwins() const { return m_seenTwins; }

    // The lines to write: a line named twice takes its last cost, as if
    // written in turn (keyed as the columns compare, citext on PostgreSQL).
    static std::vector<OutRow> lastOfEachLine(const std::vector<OutRow> &given);

private:
    struct Job {
        QString wh, item;
        LedgerKey from;
        bool writeCost;
        std::optional<CostRow> before;
    };

    void runJobs();

    // The cost row of a pair takes the average and the unit cost of its
    // latest receipt: the last one among the rows read when there is one,
    // else read for all such pairs at once; written together.
    // A pair without a ledger row keeps no state (a posting starts such a
    // pair from nothing).
    void writeCost(const Job &j, const CostState &moving, const std::vector<LedgerRow> &rows, bool noLedger,
                   const OwedNames &owed);

    void writeCosts();

    // PostgreSQL: the costs of sales lines as a part of the ledger writer's
    // next statement, three arrays named after `prefix`.
    void salesCosts(const std::vector<OutRow> &given, const char *table, const char *key, const char *column,
                    bool negate, const char *prefix);

    // An out row leaves at outPrice.
    void noteOut(const LedgerRow &r, Money outPrice);

    // Amounts are money and compare exactly; unit costs and quantities are
    // kept as they come.
    void store(const LedgerRow &r, double outUnit, Money outPrice, double bq, double bu, Money bp);

    // Where a window starts below zero, what each owing row still owes is
    // taken from kept state, never read back through earlier months: the
    // rows that owe may stand long before, and a pair that stays below
    // zero long would read ever more of its history. The walk that names
    // them starts from the moving average kept at the start of the
    // window's month (MonthMovingState, its entries included), or at a
    // later month start no later than the window where the row before the
    // window is older than that (no row stands between), and goes over
    // the rows of the window's month before the window: a posting reads
    // the months it prices. It must come to the balance the window starts
    // from. Where no such state is kept (none written yet, removed by the
    // ledger's triggers, entries that do not hold it) or the walk comes to
    // another balance, the entries are not taken here and the owing rows
    // are read back from the ledger (owedBefore) as before. Returns
    // whether they were taken (into start.shortfall, named by startNames).
    bool owedFromKeptMonth(const Job &j, const WindowReader::Result &r, CostState &start, OwedNames &startNames);

    // The rows of a pair from a month's first day up to a position (not
    // included), in ledger order.
    std::vector<LedgerRow> monthRowsBefore(const QString &wh, const QString &item, const QString &month,
                                           const LedgerKey &from);

    // startNames: the rows the start's entries name, where it holds them
    // (else they are read back from the ledger where a cover needs them);
    // endNames: those the returned state's entries name.
    CostState moving(const std::vector<LedgerRow> &rows, const CostState &start, const Job &j, bool hadStart,
                     const OwedNames &startNames, OwedNames &endNames);
    struct MovingWalk;

    // Where a value left on no stock by row i goes: a return's against the
    // return itself (the refund's difference from the goods' value is its
    // own); a cost adjustment's against the pair's last out row before it
    // that took goods away for good (it corrects what they cost), else
    // against the adjustment itself; a twin's on no stock where its goods
    // went on as twinShares says, else on with them where they went on,
    // back round to a pair its value came from (goesBackRound) only where
    // they are on hand there or covered what it owed (a term of its
    // balance below zero, or, where they left it at nothing, the rows they
    // covered, never round again by a transfer: owingTheTwinsGoodsCovered).
    std::vector<BookedAdjustment> writeOff(const LedgerRow &r, size_t i, const std::vector<LedgerRow> &rows,
                                           const Job &j, Money amount, double qtyAt);

    void fixed(const std::vector<LedgerRow> &rows, const QString &item, double qty);

    struct PendingCost {
        StockPair pair;
        CostRow row;
        bool readNear;
    };
    Database &m_db;
    WindowReader m_reader;
    LedgerWriter m_writer;
    Method m_method;
    Prepared *m_fixed = nullptr;
    std::vector<PendingCost> m_costs;
    std::vector<Job> m_jobs;
    std::vector<OutRow> m_transferOuts, m_assemblyOuts, m_deliveryCosts, m_returnCosts;
    std::vector<PassedOn> m_passedOn;
    std::vector<LedgerKey> m_removedAdjustments;
    QStringList m_seenTwins;
    // The places of the adjustments the moving walk of the pair being
    // recomputed has written.
    std::vector<LedgerKey> m_bookedThisPair;
    StockPair m_pair;  // the pair being recomputed
    // The month starts the moving walks passed below zero, kept with the
    // jobs' cost rows.
    std::pair<QList<StockPair>, QStringList> m_passedMonths;
    std::pair<QList<CostState>, QList<OwedNames>> m_passedStates;
};

QString pairKey(const QString &wh, const QString &item);

// Under the moving average the delivery and return lines carry the cost
// of their ledger rows (a return's row leaves with a negative amount; its
// line carries the cost taken back). On SQLite one statement kept on the
// connection runs for each line in turn (a line named twice takes its last
// cost); PostgreSQL writes them with the ledger rows (Recomputer::finish).
void writeSalesCosts(Database &db, const Recomputer &r);

int unitPriceDecimals(Database &db);

// A pair whose receiving row of a transfer differs from its issue, stale
// from that row on; taken: the row was set (the pair may be changed).
struct FollowUp {
    StockPair pair;
    LedgerKey from;
    bool taken = true;
};

// A transfer moves value and creates none: its receiving row takes the
// amount its issuing row left with. Sets the receiving rows of the issues
// given whose amount differs, where mayChange allows it, and returns their
// pairs, each stale from its receiving row.
std::vector<FollowUp> receiveTransfers(Database &db, const std::vector<Recomputer::OutRow> &outs, int &decimals,
                                       const std::function<bool(const StockPair &)> &mayChange);

// An assembly's products enter at the amounts their lines give. A product
// line without a price takes the value its parts left with, less what the
// priced products take, shared among the lines without a price by their
// quantities (to the ten-thousandth, the shares adding up exactly), so that
// no value vanishes without a word; never less than 0: when the priced
// products take all the parts left with or more, the others enter at 0
// (a product booked below 0 would issue at a negative cost for as long as
// it is in stock). Sets the receiving rows that differ,
// where mayChange allows it, and returns their pairs, each stale from its
// receiving row.
std::vector<FollowUp> receiveAssemblies(Database &db, const std::vector<Recomputer::OutRow> &outs, int &decimals,
                                        const std::function<bool(const StockPair &)> &mayChange);

// What a cover books against a transfer's issue or an assembly part
// follows the goods (both methods): the receiving pair books the
// same difference as a value of its own, a row 入库 成本调整 with no
// quantity at the covering row's position, numbered as the issuing pair's
// row ("<covering>-<corrected>", the covering row's line), so that a
// transfer goes out and comes in at the same value, its adjustments
// included. A transfer's receiving row's pair takes it; an assembly's
// products without a price take it as they take their parts' value, by
// their quantities, and beside priced products only what it changes of
// what they hold (the parts' worth less the priced products', never
// below 0); with every product priced, the parts' value reaches none
// and the issuing pair's row stands alone. The issuing pair's walk
// removes and books its rows anew (removed, wanted): the twins of the rows
// it removed that it no longer books as they stand go, the new ones come,
// where mayChange allows; each receiving pair whose twin changed follows,
// stale from the covering row's position.
// A twin goes only with the row that books it, and where its pair was
// busy it outlives that row: a later walk of the issuing pair no longer
// books the number, so it never finds it by the rows it removes. So the
// twins the receiving pairs' walks read (seen) are looked at too: one
// whose number no 出库 成本调整 row bears any longer goes (its pair is
// stale from it until then); where a pair holds two of one number (a
// cover booked anew while the old twin still stood), the issuing pairs
// that book it are walked again from there, and their walk keeps the one
// it books and drops the other. A twin is dropped row by row, never all
// rows of its number at once.
std::vector<FollowUp> passOn(Database &db, const std::vector<Recomputer::PassedOn> &wanted,
                             const std::vector<LedgerKey> &removed,
                             const std::function<bool(const StockPair &)> &mayChange,
                             const QStringList &seen = {});

}  // namespace kelvo::db::proc::cost
