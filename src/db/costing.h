#pragma once
// The costing procedures of the stock ledger: unit conversion, the average
// and latest incoming cost of an item in a warehouse, the cost price that
// documents propose, and the three cost procedures that fill the ledger's
// cost and balance columns. All run on the caller's connection inside the
// caller's transaction and never begin or commit.
//
// Ledger order, within one warehouse and item: ItemMoveDate, ItemMoveWorkDate
// (entry time), ItemMovePostNo (the posting that wrote the row: rows of one
// date and entry second stand in the order they were posted, whatever their
// document numbers), RelationNo (document; the order among rows of one
// posting, and among rows written before postings were numbered, which
// carry 0), Itm (line position), and an incoming row before an outgoing one
// of the same line. Text is compared byte by byte
// with ASCII letters folded to lower case, every other character as it is,
// on both engines and whatever the collation and character classes of a
// PostgreSQL database (LedgerKey and ledgerOrderSql give the same order). The balance columns of a row hold the balance after that row
// in this order.
//
// ComputeTable.ComputeDate is the earliest entry time from which ledger
// costs are stale. Rows dated before that day are current; the procedures
// recompute from that day on and then set ComputeDate to NothingStale.
// An item may be stale on its own besides (ItemCostStale, StaleItem): one
// whose costs could not be recomputed is left so, and stops only the
// postings that move it.
//
// The cost row follows the ledger: StockinUnitPriceTable.AreaUnitPrice of a
// pair is the moving average at the end of its ledger (what GetAverPrice
// reports), NearInUnitPrice the unit cost of its latest receipt; 0 and 0
// when the pair has no ledger row. AreaStocksQuantity and AreaStocksPrice
// hold the rest of that moving average's state (the quantity and the value
// on hand) where the writer knew it, NULL where not, and AreaStocksOwed,
// below zero, the rows that owe its shortfall with what each one's pieces
// went at (owedText): a posting under the monthly average, whose ledger
// balances are the month's, carries the moving average on from them and
// its own rows (see CostRow::state); one dated back into a month carries it
// on from the state kept at that month's start (keepMonthStates). Under the
// moving average a posting whose goods cover a shortfall prices what was
// owed by the cost row's entries (StalePair::before); one dated back, a
// cancel or a receiving pair whose rows start below zero by the state kept
// at that month's start (keepMonthStates).
//
// Quantities are exact at the ten decimals a stored quantity keeps: every
// running quantity (a balance, what is owed, what came in) is taken at ten
// decimals after each step, and a quantity is nothing only where it is
// nothing at the tenth decimal (quantityAtTenPlaces, quantityIsNothing,
// quantitySign in base/monthsystem.h). The smallest stored quantity,
// 0.0000000001, is goods everywhere: on hand, owed, received, at a month's
// start, in the stock a posting checks.

#include "base/money.h"
#include "db/database.h"
#include "db/sql.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo::db::proc {

// ComputeDate when every ledger row is current.
inline const QString &NothingStale()
{
    static const QString s = QStringLiteral("9999-12-31 23:59:59");
    return s;
}

// An item whose ledger costs are stale on its own (ItemCostStale), every
// warehouse of it from `from` (an entry time) on: left so where its costs
// could not be recomputed. A posting of another item neither recomputes
// it nor reads it; a posting that moves it recomputes it from there, and
// so does the refresh (without a scope), which removes the row once it
// could. The firm-wide ComputeDate reaches every item besides.
struct StaleItem {
    QString itemNo;
    QString from;
};
// Every item stale on its own.
QList<StaleItem> itemsStaleOnTheirOwn(Database &db);

// ---- Unit conversion -------------------------------------------------------

struct MainUnit {
    double Qty = 0;
    double UnitPrice = 0;
};

// The units of an item as ItemTable keeps them: ItemUnitRelation main
// units make one secondary unit.
struct ItemUnits {
    QString mainUnit;
    QString secondUnit;
    double relation = 1;
};

// Converts a quantity and a unit price given in `unit` into the item's main
// unit. nullopt when the unit is neither of the item's units (or the
// relation is not positive).
std::optional<MainUnit> toMainUnit(const ItemUnits &units, const QString &unit, double quantity, double unitPrice);

// A unit price given per fromUnit, per toUnit: the secondary unit is worth
// `relation` main units (2.00 a bottle is 48.00 a case of 24). A unit that
// is none of the item's leaves the price as it is.
double convertUnitPrice(const ItemUnits &units, double price, const QString &fromUnit, const QString &toUnit);

// GetMainUnit: the same for an item looked up in ItemTable; nullopt when the
// item does not exist or the unit is not one of its units.
std::optional<MainUnit> GetMainUnit(Database &db, const QString &itemNo, const QString &unit, double quantity,
                                    double unitPrice);

// ---- Ledger order ----------------------------------------------------------

// Where a row stands in the ledger of its pair.
struct LedgerKey {
    QString date;        // ItemMoveDate, "yyyy-MM-dd"
    QString workTime;    // ItemMoveWorkDate, "yyyy-MM-dd HH:mm:ss"
    qint64 postNo = 0;   // ItemMovePostNo
    QString relationNo;  // RelationNo
    int itm = 0;
    bool out = false;    // MoveType 出库
};
// <0, 0 or >0 as a stands before, with or after b in the ledger order.
int compareLedgerKeys(const LedgerKey &a, const LedgerKey &b);
// The same for the first four parts only (date, entry time, posting,
// document): a position.
int compareLedgerPositions(const LedgerKey &a, const LedgerKey &b);
// ORDER BY terms of the ledger order (columns of ItemMoveTable, optionally
// qualified by `alias`).
QString ledgerOrderSql(const Database &db, bool descending, const QString &alias = {});

// The last row of a pair in ledger order, with the balance after it.
struct LedgerTail {
    bool exists = false;
    LedgerKey key;
    double qty = 0;
    double unit = 0;
    double value = 0;
};

// The first row that came back (a negative out row) after the last goods
// that entered the pair with a quantity (an in row of a positive quantity)
// before the position `at` (its itm and direction not used), read
// backwards from there; nullopt where none came back since. What comes
// back while a pair knows no unit cost goes at the unit cost of the first
// goods after it (see the moving average below): goods in at `at` reprice
// the pair from that row.
std::optional<LedgerKey> comingBackSinceGoods(Database &db, const QString &warehouseNo, const QString &itemNo,
                                              const LedgerKey &at);

// ---- Averages --------------------------------------------------------------

// Moving weighted average, the one rule shared by ComputeMoveArea, the
// average GetAverPrice reports and the reference cost of incoming lines.
// The value on hand is kept exactly (money, four places): every row adds
// its amount in or takes its cost out, so that at every row the value
// received minus the costs issued is the value on hand, and the issue that
// empties the stock takes what is left: an empty stock is worth 0.
//  - the unit cost is the value on hand over the quantity, to kUnitPlaces
//    decimals, set by every row with an amount in while something is on
//    hand (receipts, purchase returns, cost adjustments); a receipt that
//    leaves nothing on hand sets its own unit cost, and so does one that
//    covers a shortfall (below) and leaves goods on hand: they are its own
//    goods, whose value left after the covered pieces' rounded share is no
//    measure of their unit cost where few pieces are left;
//  - an outgoing row (deliveries, other issues, transfers out, counts,
//    assembly parts) leaves at quantity × unit cost, to the ten-thousandth,
//    and leaves the unit cost as it is; the issue of the last piece takes
//    all that is left (and any quantity beyond it at the unit cost).
//    Negative outgoing rows (sales returns, count surpluses) come back at
//    the unit cost. One that comes back while the unit cost is 0 (nothing
//    known) comes back at the unit cost the pair comes to know first: that
//    of the first goods after it that enter with a quantity, where those
//    bring a value of their own (a receipt, a stock-in, an opening), which
//    is then the unit cost; where they are a transfer's or an assembly's
//    receiving row (or a value without goods comes first: a receiving
//    pair's twin of a cover's difference, see below, or the firm's cost
//    adjustment, which sets what they are worth), or nothing enters after
//    it, at 0. So goods that come
//    back before anything entered do not lower the average below what
//    entered; for the line bounds below they are goods that entered at the
//    unit cost they came back at (0 included). The procedures' walks of
//    the ledger look ahead for it and set `unit` before the issue.
//  - the shortfall: what goes out beyond the stock on hand goes at the last
//    known unit cost (0 before anything ever came in) and is owed by the
//    rows that took it (the queue `shortfall`, oldest first). Goods that
//    come in later cover it, oldest first: the covered pieces' value
//    becomes that of the goods that covered them, and the difference
//    between the two is a cost adjustment against the rows that took the
//    stock below zero (adjustments), never a part of the value on hand.
//    So what is on hand after the cover is worth what its own goods cost,
//    and no later line of other goods carries the catch-up.
//  - each piece owed carries what it went at: every entry of the queue
//    holds the value its row took below zero. An issue's entry is its
//    owed pieces at the unit cost it left at; goods sent back to a
//    supplier are owed at their own amount beyond what was on hand (the
//    row's change of the value below zero). A cover prices the covered
//    pieces from the entries they cover, oldest first (a partly covered
//    entry by its share of its value), and each owing row's adjustment
//    is what covered its pieces less what its own pieces went at: an
//    issue never takes a supplier's refund, nor goods sent back an
//    issue's cost. The entries' values add up to the value below zero
//    (-worth) exactly: a value that changes while below zero without a
//    piece owed (a cost adjustment, a value on no quantity) goes to the
//    oldest entry. Only the oldest entry is ever partly covered, so an
//    entry newer than it holds all its row took, which its row's
//    balances show (owedBefore reads them back that way).
//  - what a transfer's issue or an assembly part owed follows the goods:
//    the issuing pair books the cover's difference as for any row (so its
//    own value on hand is what its own goods cost), and the pair the
//    goods went to (the transfer's receiving row's; an assembly's
//    products without a price, shared as they share the parts' value;
//    as they hold what the parts are worth less what the priced products
//    take (if any), never below 0, they take what the cover changes of
//    that, the rest staying against the parts: the parts' worth before it,
//    what they left with and the rows against them before its position,
//    so that they hold what they would had the parts been worth what
//    covered them when they were taken; an assembly whose every product
//    carries a price has none: its products enter at their own prices,
//    not at what the parts cost, so the row stays against the parts as
//    part of what they cost, as it would had the goods been on hand)
//    books the same amount as a value of its own, 入库 成本调整 with no
//    quantity at the cover's position, numbered and named as the issuing
//    pair's row ("<covering>-<transfer or assembly>"), so that a transfer
//    goes out and comes in at the same value, adjustments included. Both
//    rows stand wherever such pieces are covered, a difference of 0 too,
//    so where they stand depends on quantities alone. At the receiving
//    pair the twin acts as any cost adjustment: goods on hand take it,
//    below zero it goes to the oldest entry. On no stock it follows the
//    goods it corrects, booked at once: they came in by the row of the
//    document it came with, and the last row of the pair after that one
//    that took some of them away for good takes it all (an issue for
//    good or a return to the supplier, the stock above zero before it: a
//    row that took it below zero took goods the pair did not hold; the
//    average does not tell which pieces went by which row, so the last
//    of them, as a value on no stock goes to the last issue); an issue
//    before they came in took other goods and never takes it. Where of
//    the goods the pair held after that row some went on (a transfer's
//    issue or an assembly part; each row counting what it took of the
//    stock above zero before it), the twin is shared by the quantities:
//    the last row for good takes the share of what went for good, rounded
//    once half away from zero, and the last row that took goods on the
//    rest (all of it where none went for good, an issue before they came
//    notwithstanding), which its goods carry on as below. Only where they
//    went on to a pair the value came from (one the twin's document sent
//    them from, or one its covering document stands at: a value never
//    goes round to where it came from) does the order below apply to all
//    of it. (Both methods; under the monthly average also where the twin
//    comes with the stock below zero.) Where no
//    such row stands, the pair's last issue for good before the twin
//    takes it; where there is none either, the goods went on: the last
//    transfer's issue or assembly part after the row they came in by
//    takes it, and that row's goods carry it on as a twin of their own,
//    as a cover's row against a transfer or a part does (numbered by the
//    covering document, the document the twin came with and the one that
//    took them on, "<covering>-<issue>-<went on>"; what a twin so passed
//    on books, "<covering>-<went on>-<corrected>"); with no such row, a
//    twin that carries the firm's adjustment posted at the sending pair
//    below zero after the transfer (its value went to the pieces owed) is
//    booked against that adjustment, as one that found nothing on hand
//    (firmAdjustmentCarried); else, or
//    where that row took them back to a pair the value came from (as
//    above), it is booked against the twin itself: the value never comes
//    round into the average it was worked out of (under the monthly
//    average, where the goods came onto goods on hand and go back to the
//    pair whose cover it is while it holds goods, it goes there all the
//    same, a term of that pair's own average, solved with the cover).
//    Only, where
//    it would leave goods on hand worth less than zero, they are worth 0
//    and the rest is booked
//    at once as on no stock (a twin is never refused: no clerk posted it;
//    such a row is numbered after the twin, "<covering>-<issue>-
//    <corrected>"); goods that came back there while
//    nothing was known and are followed by a twin before any goods of
//    their own value come back at 0, as before a transfer's receiving
//    row. The issuing pair's walk writes and removes the twins (passOn);
//    the receiving pair's walk reads them and never removes them, and
//    is recomputed from the cover's position. A twin stands only beside
//    the row that books it: one whose row went while its pair was busy
//    goes when a walk next reads it (its pair is stale from it until
//    then), and two of one number in a pair send the issuing pair's walk
//    over the cover again, which keeps the one it books.
// Amounts are rounded by kelvo::Money, half away from zero.
struct CostState {
    static constexpr int kUnitPlaces = 10;
    double qty = 0;
    double unit = 0;  // the unit cost issues leave at
    Money worth;      // the value on hand
    // The pieces below zero, the row that took each (ref as the caller
    // numbers rows; -1 where not known) and what they went at, oldest
    // first; their quantities add up to -qty and their values to -worth
    // while qty is below zero.
    struct Shortfall {
        double qty = 0;
        int ref = -1;
        Money value;
    };
    std::vector<Shortfall> shortfall;
    // A difference booked against a row that took the stock below zero.
    struct Adjustment {
        int ref = -1;
        Money amount;  // added to that row's cost (may be below zero)
    };
    double value() const { return worth.toDouble(); }
    // The balance a ledger row holds (a negative balance owed by unknown
    // rows, one entry worth all of it).
    static CostState at(double qty, double unit, double value);
    // Returns the adjustments the goods' cover of a shortfall books.
    std::vector<Adjustment> receive(double qtyIn, Money amountIn, int ref = -1);
    std::vector<Adjustment> receive(double qtyIn, double amountIn, int ref = -1);
    // Returns the cost at which the quantity leaves; a negative quantity
    // that covers a shortfall adds its adjustments to `adjusted`.
    Money issue(double qtyOut, int ref = -1, std::vector<Adjustment> *adjusted = nullptr);

private:
    std::vector<Adjustment> cover(double qtyUp, Money amountUp);
    // After a row: what the queue owes is -worth again; owedQty pieces
    // newly owed by ref take the row's change of the value below zero.
    void settle(double owedQty, int ref);
};

// A quantity times a unit cost, exact, rounded to the ten-thousandth half
// away from zero.
Money costOf(double qty, double unit);

// A row that owes a state's shortfall entry, named as the adjustment rows
// name it (document number, line), with its MoveCase where the namer knew
// it (empty where not: a cover that asks whether the row passed goods on
// looks it up).
struct OwedName : std::pair<QString, int> {
    using std::pair<QString, int>::pair;
    OwedName(const std::pair<QString, int> &name) : std::pair<QString, int>(name) {}
    OwedName(QString number, int itm, QString moveCase)
        : std::pair<QString, int>(std::move(number), itm), moveCase(std::move(moveCase))
    {
    }
    QString moveCase;
};
// The rows that owe a state's shortfall entries; an entry's ref is its
// index here.
using OwedNames = std::vector<OwedName>;
// The entries of a state below zero as kept beside it (the cost row's
// AreaStocksOwed, a month start's StateOwed): a JSON array, oldest first,
// of ["<quantity>", "<value>", "<document number>", <line>, "<MoveCase>"],
// the quantity as the shortest decimal that reads back as the same double
// (a quantity of up to ten places is that decimal), the value in four
// places, the MoveCase only where the row's name carries it. A null text
// where the state is not below zero, or where an entry's row is not known
// (its ref names no row of `names`, or one without a number): such a
// state is kept without its entries, as not known.
QString owedText(const CostState &s, const OwedNames &names);
// The entries of a state below zero (qty and worth set) read back from
// owedText into s.shortfall, refs 0, 1, ... naming the rows in `names`
// (with their MoveCase where the entry has one: texts kept before it was
// kept have none). False, and s and names as they were, where the text is
// null, does not parse, or its entries do not hold the state exactly
// (positive quantities that add up to -qty, values that add up to
// -worth): a text that is not the state's own is never trusted.
bool readOwed(const QString &text, CostState &s, OwedNames &names);
// The entries' refs renumbered 0, 1, ... and their rows named by nameOf
// (given a ref as the caller numbers rows: document, line and MoveCase; an
// empty number where not known) into `names`.
void nameOwed(CostState &s, OwedNames &names, const std::function<OwedName(int)> &nameOf);

struct AverPrice {
    double AreaPrice = 0;  // moving average unit cost of what the ledger holds
    double NearPrice = 0;  // unit cost of the latest receipt
};

// GetAverPrice: the average and latest incoming unit cost of the item in the
// warehouse as the ledger stands inside the caller's transaction, by the
// moving-average rule above over the whole ledger of the pair. nullopt when
// the pair has no ledger row.
std::optional<AverPrice> GetAverPrice(Database &db, const QString &warehouseNo, const QString &itemNo);
// The same when every row dated before fromDate ("yyyy-MM-dd") still holds
// current balances: starts from the last of them.
std::optional<AverPrice> GetAverPriceFrom(Database &db, const QString &warehouseNo, const QString &itemNo,
                                          const QString &fromDate);
// GetAverPriceFrom with its statements prepared once, for a posting that
// asks for many pairs.
class AverPriceReader {
public:
    explicit AverPriceReader(Database &db);
    ~AverPriceReader();
    std::optional<AverPrice> read(const QString &warehouseNo, const QString &itemNo, const QString &fromDate);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// GetCostPrice: the unit cost of the item in that warehouse, per `unit`
// (a secondary unit costs ItemUnitRelation main units; any other unit is
// taken as the main unit), by cost method: 1 the moving average
// (AreaUnitPrice), 2 the monthly average (MonthAreaUnitPrice, or the moving
// average before the first month is closed), any other value the item's
// fixed cost (ItemTable.ItemUnitPrice). An empty warehouse averages the
// item's warehouses weighted by their stock. 0 when nothing is known.
double GetCostPrice(Database &db, const QString &warehouseNo, const QString &itemNo, const QString &unit,
                    int costType);

// ---- Cost procedures -------------------------------------------------------

struct StockPair {
    QString warehouseNo;
    QString itemNo;
};

// The canonical order in which postings take the rows of their pairs:
// warehouse, then item, as the ledger order compares text. Two postings
// that lock in this order never wait for each other in a circle.
bool pairBefore(const StockPair &a, const StockPair &b);

// The cost row of a pair as a posting holds it.
struct CostRow {
    double area = 0;    // AreaUnitPrice
    double nearIn = 0;  // NearInUnitPrice
    bool keepNearIn = false;  // written: NearInUnitPrice stays as it is
    // The moving average's whole state at the end of the pair's ledger
    // (its unit is `area`), as a walk of the whole ledger leaves it: read
    // where AreaStocksQuantity and AreaStocksPrice are set; written as
    // given, NULL when not given (a writer that does not know it must not
    // leave an older state beside a new unit cost). A pair without a
    // ledger row keeps none: a posting starts it from nothing. Below zero
    // its shortfall entries are kept beside it (AreaStocksOwed), their
    // refs naming the rows of `owed`: read where they are kept and hold
    // the state (readOwed), else the state is taken as not known; written
    // where every entry's row is named (owedText), else without them.
    std::optional<CostState> state{};
    OwedNames owed{};
};

// What a posting reads and locks of its pairs, fifty pairs a statement,
// with statements prepared once per batch size (so nothing is prepared
// anew while a transaction may be failing).
class PairRows {
public:
    explicit PairRows(Database &db);
    ~PairRows();
    PairRows(const PairRows &) = delete;
    PairRows &operator=(const PairRows &) = delete;

    // Creates the cost rows (StockinUnitPriceTable) the pairs lack, with
    // zero costs, without failing when another connection creates one at
    // the same moment, and locks them until the transaction ends, in the
    // order of pairBefore (the pairs are sorted first): one statement for
    // fifty pairs that creates or locks each row in turn. The cost row is
    // the lock of its pair: every posting holds it before it changes the
    // pair's stock, ledger or cost. Returns the rows, in the order given,
    // as read after they are held (one statement more), or zeros when read
    // is false.
    QList<CostRow> lockCostRows(const QList<StockPair> &pairs, bool read = true);
    // lockCostRows(pairs, false) followed by tails(pairs, computeDate): the
    // last ledger rows as they stand once the pairs are held. PostgreSQL
    // does both in one call (kelvo_take_pairs), which takes the pairs that
    // are free all at once, waits for a busy one holding none of the others,
    // and reads each pair once all are held.
    QList<LedgerTail> lockWithTails(const QList<StockPair> &pairs, QVariant *computeDate = nullptr,
                                    qint64 *postNo = nullptr);
    // The items stale on their own, read by the same statement as
    // ComputeDate by the last call of tails() or lockWithTails() that read
    // it.
    const QList<StaleItem> &staleItems() const;
    // The last ledger row of each pair, in the order given. With
    // computeDate, ComputeTable.ComputeDate is read by the same statement
    // (an invalid value when the table has no row). With postNo, the
    // posting's number (ItemMovePostNo of the rows it writes) is drawn by
    // the same statement (0 when it could not be: nextPostNo then draws it),
    // after the pairs are held: it is larger than that of every row the
    // pairs hold.
    QList<LedgerTail> tails(const QList<StockPair> &pairs, QVariant *computeDate = nullptr, qint64 *postNo = nullptr);
    // A posting's number by a statement of its own.
    qint64 nextPostNo();
    // StocksQuantity of each pair (0 without a stock row), in the order given.
    QList<double> stocks(const QList<StockPair> &pairs);
    // Writes AreaUnitPrice and NearInUnitPrice of the pairs' cost rows.
    void writeCostRows(const QList<StockPair> &pairs, const QList<CostRow> &rows);
    // Writes MonthAreaUnitPrice of the pairs' cost rows (the month average).
    void writeMonthCosts(const QList<StockPair> &pairs, const QList<double> &averages);
    // Adds each delta to StocksQuantity of its pair (each pair once),
    // creating the rows that are missing with the delta; returns the
    // quantities after, in the order given.
    QList<double> addStocks(const QList<StockPair> &pairs, const QList<double> &deltas);
    // A small document that appends to its pairs, closed in one round trip
    // on PostgreSQL: one statement inserts its ledger rows (`ledgerColumns`
    // of ItemMoveTable, a list of values each), adds each pair's first
    // change to its stock as addStocks does and writes the cost rows as
    // writeCostRows does; a pair's further changes follow, a statement for
    // the second changes, one for the third and so on, so that each stock
    // row takes them one by one in posting order. Returns the stock
    // quantities after, in the order given; nullopt, with nothing written,
    // where it does not apply (SQLite, more than kClosingRows ledger rows,
    // no stock change): the caller then writes each part by itself.
    // Without needQuantities the list is empty and the statements are
    // queued (Database::queuePg): they go with the next statement or the
    // COMMIT, whichever comes first, and a failure is thrown there.
    static constexpr int kClosingRows = 8;
    std::optional<QList<double>> closeDocument(const QString &ledgerColumns, const QList<QVariantList> &ledgerRows,
                                               const QList<StockPair> &stockPairs, const QList<QList<double>> &deltas,
                                               const QList<StockPair> &costPairs, const QList<CostRow> &costRows,
                                               bool needQuantities = true);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A pair whose rows are stale from a position on: every row at or after
// (date, workTime, postNo, relationNo) of `from` (itm and direction are not
// used).
struct StalePair {
    QString warehouseNo;
    QString itemNo;
    LedgerKey from;
    // Under the monthly average: the cost row as the caller carried the
    // moving average on from its stored state (its rows all come after the
    // pair's last), which the procedure writes with the ledger rows (from
    // the whole ledger where the solve changed a receiving row of the pair)
    // and lists in costsWritten; the pair is read from the month it prices
    // only. Without it (a back-dated row, a cancel, a transfer) the cost
    // row is walked on from the moving average kept at the latest month
    // start at or before that month (keepMonthStates; from the pair's first
    // row where none is kept), and the pair is read from there.
    std::optional<CostRow> keptCost{};
    // Under the moving average: the state just before `from`, as the
    // caller's cost row holds it (every row of the pair stands before
    // `from`), with the rows that owe its shortfall. Where it is the
    // balance the pair's ledger stands at there, a cover prices what was
    // owed by it instead of reading the owing rows back from the ledger.
    std::optional<CostRow> before{};
};

// What a posting knows of the stale rows: ComputeDate as it stood when the
// posting read it (staleSince; every pair is stale from that day) and the
// pairs the posting itself changed, each stale from its own position.
// Without a scope the procedures read ComputeDate and recompute every pair
// that has rows from that day on. With a scope and something stale they
// recompute those of them the posting holds or can take at once (never
// waiting); a pair another posting holds stays stale from that day, and
// ComputeDate with it.
//
// ComputeTable is written only when something was stale (always without a
// scope), so postings on different pairs do not wait for each other there.
// ComputeMoveArea writes the cost row of every pair it recomputes that the
// scope names (every pair it recomputes without a scope) and of every pair
// whose receiving rows it changed, listing the latter in costsWritten: a
// posting holds the rows of its own pairs, never those of other pairs. ComputeMoveMonth
// writes the cost rows of the pairs the scope names (as their keptCost
// gives them, else walked on from the latest month start whose moving
// average is kept, or from their first row; not for a scope that only
// reprices) and of every pair whose
// receiving rows it changed, and lists them in costsWritten. ComputeMoveGD
// writes the cost rows of the pairs it recomputes from the first row of
// their ledger when there is no scope; a posting under fixed cost keeps its
// cost rows itself.
struct RecomputeScope {
    QString staleSince;  // entry time or date; NothingStale() when all was current
    QList<StalePair> pairs;
    // Filled by the procedure: the pairs whose cost rows it wrote (under
    // the monthly average, those whose receiving rows it changed), which
    // the posting then leaves as they are.
    mutable QList<StockPair> costsWritten;
    // The pairs are repriced only (a closing): their cost rows are left to
    // the postings that keep them.
    bool repriceOnly = false;
    // The items the caller moves that are stale on their own (as it read
    // them, itemsStaleOnTheirOwn): recomputed from there, each pair it can
    // take at once; a pair it cannot take leaves its item stale on its own.
    // Without a scope every such item is read and recomputed.
    QList<StaleItem> itemsStale{};
    // The caller wrote the pairs' rows before the run and judges their
    // items' value itself (db/conservation.h), against what it read before
    // it wrote them: the run judges only the other items it touched.
    bool callerJudgesItems = false;
};

// The moving average's state of pairs at the start of a month
// ("yyyy-MM-01"), each the walk of every ledger row of its pair dated
// before that day: kept (MonthMovingState) so that a posting under the
// monthly average dated back into that month, or the cancel of one, walks
// its cost row's moving average on from there instead of from the pair's
// first row. A state below zero is kept with its entries, their refs
// naming the rows of owed[k] (owedText); one whose entries do not all name
// their rows is not kept. Under the moving average the states below zero
// are kept (at the month starts its walks pass, those a posting opens and
// the one after a pair's last row) so that a window that starts below
// zero takes what each row owes from the state at its month's start,
// walked on over that month's rows, instead of reading the owing rows
// back through earlier months. Every ledger row written,
// removed or changed in what the walk reads removes its pair's states
// after the row's date (the ledger's triggers, whoever writes it): a state
// that is kept holds for the ledger as it stands.
void keepMonthStates(Database &db, const QList<StockPair> &pairs, const QStringList &months,
                     const QList<CostState> &states, const QList<OwedNames> &owed = {});

// A cost that cannot be recorded, refused before anything is stored: an
// amount beyond the range of money or beyond what the cost code records
// (kRecordedUnits), a line or a monthly average outside
// the unit costs that entered its warehouse, a value on no stock, or goods
// on hand left worth less than zero by a return to a supplier or a cost
// adjustment (the message names that document too). The message names the
// item and the warehouse; a posting adds what it could not do.
// document(): the document after which the bound broke where the message
// names one (goods sent back to a supplier, a cost adjustment), else empty.
class CostRefused : public DbError {
public:
    CostRefused(const QString &message, const QString &itemNo, const QString &warehouseNo,
                const QString &document = {})
        : DbError(message), m_itemNo(itemNo), m_warehouseNo(warehouseNo), m_document(document)
    {
    }
    QString itemNo() const { return m_itemNo; }
    QString warehouseNo() const { return m_warehouseNo; }
    QString document() const { return m_document; }

private:
    QString m_itemNo, m_warehouseNo, m_document;
};

// The range of a stock amount the cost code records: every amount it
// writes (a ledger row's cost and balance, a cost adjustment, a twin, what
// a transfer's or an assembly's receiving row takes in) lies within
// ±100,000,000,000.0000 (kRecordedUnits ten-thousandths). An amount crosses
// to the database as a double on both engines (SQLite's REAL columns;
// PostgreSQL's numeric columns are bound and read as doubles), and a
// double keeps every decimal of four places exactly only below 2^39
// (about 5.5 × 10^11, where its spacing is 2^-14, under half a
// ten-thousandth): a round bound well below that, so that what is read
// back is what was written, to the last place, on both engines, and sums
// of a few such amounts stay exact too. Money reaches much further (other
// figures rely on its range); the cost code records no more than this.
// Beyond it the posting is refused (CostRefused, the same message as an
// amount beyond the range of money), nothing stored. recordedAmount is the
// door: every row the procedures write or book passes it on its way to
// the ledger (the ledger writer's rows and adjustments, a receiving row's
// amount, a twin), and a posting that appends a row with its costs
// leaves one beyond the range to the procedure (which refuses it after
// the stock check, so a document short of stock is refused for that).
// The amounts clerks type (a receipt's, a return's refund, an
// adjustment's) are the documents' own and are not bounded here; a
// balance or a cost they make that lies beyond is refused like any other.
// The moving average a pair's cost row and a month start keep beside the
// ledger (under the monthly average not a figure of the ledger's) is
// written as it is, and read back as not known where its value lies
// beyond the range: the reader then walks the ledger for it.
constexpr std::int64_t kRecordedUnits = Money::kLimitUnits;
// Whether the amount lies within ±kRecordedUnits ten-thousandths.
bool recordable(Money amount);
// The amount as it is recorded; CostRefused (naming the item and the
// warehouse) where it is not recordable.
Money recordedAmount(Money amount, const QString &itemNo, const QString &warehouseNo);
// While one lives the bound is the range of money's own, as before there
// was one: a test that asks what the rule itself would store beyond the
// bound (the program never lifts it).
class RecordedRangeLifted {
public:
    RecordedRangeLifted();
    ~RecordedRangeLifted();
    RecordedRangeLifted(const RecordedRangeLifted &) = delete;
    RecordedRangeLifted &operator=(const RecordedRangeLifted &) = delete;

private:
    std::int64_t m_was;
};

// What every procedure also keeps in step with the rows it recomputes:
//  - a transfer moves value and creates none: the receiving row (调拨入库)
//    takes the amount its issuing row (调拨出库, same document and line)
//    leaves with, its unit cost that amount a unit (to the unit-price
//    decimals), and the receiving pair is recomputed from there, along a
//    chain of transfers. A posting changes a receiving pair it does not
//    hold only when it can take that pair's cost row at once; otherwise it
//    leaves the ledger stale from that receiving row (ComputeDate) for the
//    next posting or refresh, and never waits for another posting's pair;
//  - an assembly's product without a price takes what its parts leave with
//    (less what its priced products take): its row is written only from
//    part issues read while their pairs were held (the parts this pass did
//    not recompute are taken at once first, never waited for); when a part
//    or the product is busy, the ledger is left stale from the product's
//    row, as for a transfer;
//  - under the moving average the delivery and sales-return lines carry the
//    cost of their ledger rows (SalesCostPrice, SalesBackoutCostPrice);
//  - every out line within what its goods cost: no issue, transfer or
//    assembly part costs below zero or, a unit, outside the lowest and
//    highest unit cost of the goods that entered its item and warehouse
//    (receipts, openings, transfers in, assembly products, goods that came
//    back from a customer or a count at the unit cost they came back at,
//    and, after a return to a supplier or a cost adjustment that leaves
//    stock on hand,
//    the unit cost that stock holds after it, its value over its quantity:
//    the firm set that value, by the refund it took or by hand). A return
//    or an adjustment that leaves stock on hand worth less than zero is
//    refused (CostRefused, naming item, warehouse and document). Where stock
//    went below zero and goods arrive later to cover it, the difference
//    between what the shortfall was priced at and what covered it is booked
//    against the rows that took the stock below zero: a row of its own,
//    出库 成本调整 with no quantity and the difference as its cost, in the
//    month the covering goods arrive, right after the covering document's
//    rows of the pair (RelationNo "<covering>-<corrected>", its note naming
//    the corrected document and line). It is never a part of a later line
//    of other goods, nor of a transfer's or a part's amount. The procedures
//    book these rows anew whenever they recompute the rows they follow.
//    Where the corrected row is a transfer's issue or an assembly part,
//    the goods' receiving pair books the same amount as a value of its
//    own, under both methods (see CostState, and the monthly average
//    below).
//  - no value on no quantity, ever: where a return to a supplier or a cost
//    adjustment leaves a value on a zero quantity (all sent back at a
//    refund other than their value; an adjustment of a pair that holds
//    nothing), that value is booked at once as a row of the same kind
//    (出库 成本调整, no quantity, RelationNo "<this document>-<corrected>",
//    right after this document's rows of the pair, its note naming the
//    corrected document and line): a return's against the return itself
//    (the refund's difference from the goods' value is its own); an
//    adjustment's against the pair's last out row before it that took
//    goods away for good (a delivery, other issue, count; not a transfer
//    or an assembly part), as it corrects what goods already gone cost,
//    and, where the pair never issued any, against the adjustment itself
//    (its amount written off at once: an adjustment of an item never held
//    is posted, and changes no stock's value). Where stock is below zero
//    when an adjustment comes, the adjustment stays in the value owed
//    until the cover. So an empty stock is worth exactly 0.
//  A line or a balance that breaks a bound is refused (CostRefused),
//  nothing stored; nothing lifts a bound, in any month.
// Moving weighted average (CostType 1): each row's out cost by CostState,
// balances after each row.
void ComputeMoveArea(Database &db, const RecomputeScope *scope = nullptr);
// Monthly weighted average (CostType 2), one system per item and month.
// The warehouses of an item that take part in a month are priced
// together: a warehouse's exact average a is (start value + value in from
// outside + the transfers it receives, each at its sender's a) / (start
// quantity + quantity in), for all of them at once, solved exactly in
// rationals of any size (base/monthsystem.h: every quantity the decimal it
// stands for, every value in ten-thousandths). Every in row from outside counts at its amount
// (receipts, returns to suppliers, assembly products, cost adjustments;
// less its tax in a month closed without tax).
//  - A warehouse that starts the month below zero and receives goods in it
//    (or gets goods back: a customer's return, a count's surplus) is
//    averaged as if it started at nothing: the month's goods cover what
//    it owed first, oldest first, at the month's average, and the
//    difference from what the owed pieces were priced at is booked against
//    the rows that took the stock below zero (see the line bounds below),
//    after the row that completes the cover. Each owing row's pieces go
//    at what that row took below zero, as CostState keeps them: the pieces
//    owed are the newest that went out, each at its row's change of the
//    ledger's balance, the oldest at the rest of the start value (as
//    owedBefore reads them back), so that an issue never takes the amount
//    of goods sent back to a supplier nor those goods an issue's cost.
//    They are not read back from the ledger's earlier months: every month
//    priced that ends below zero keeps what it ends owing (named rows,
//    values and MoveCases) for the next month's start (MonthOwedState,
//    carried through the month's rows as they are written), and a month
//    that starts below zero takes its entries from there, where they hold
//    the balance of the pair's last row before it; only where none are
//    kept, or they do not hold, is the ledger read back (as far as the
//    oldest owing row). A month that starts and ends at or above zero
//    reads and keeps nothing of it.
//  - A cost adjustment that comes when the warehouse holds nothing (its
//    quantity before it, in ledger order, 0) enters no average: it is
//    booked at once, as under the moving average (see the line bounds).
//  - What a cover books against a transfer's issue or an assembly part
//    follows the goods as under the moving average (CostState): the
//    receiving pair books the same amount, 入库 成本调整 with no quantity
//    at the cover's position, in the covering month. There it is a value
//    of its own, as a cost adjustment: where the sender is priced in the
//    same system that month, it enters the receiver's equation as a
//    transfer without a weight, the covered pieces × the sender's a less
//    what they went at (so that sender and receiver are solved together
//    where goods also go the other way), and the row holds what the
//    sender books; else it is a constant of the receiver's month. One
//    that comes when the receiving warehouse holds nothing or less (the
//    goods went on) enters no average and is booked at once against the
//    warehouse's last issue, as a cost adjustment on no stock (or, with
//    no goods gone for good before it, on with the goods as under the
//    moving average); where it
//    would leave the month's start and goods in up to it worth less than
//    zero on a quantity above zero, they are worth 0 and the rest is
//    booked at once the same way (such a twin is never refused). The
//    receiving pairs, a warehouse of the same item or an assembly's
//    product, are priced again from the covering month.
//  - One that starts below zero and receives nothing and takes
//    nothing back, or whose start plus everything in is not a positive
//    quantity, does not take its average from the system: its issues and
//    transfers out go at its last known unit cost (the unit cost of its
//    balance before the month, which is the previous month's A; without an
//    earlier row, or where that was 0, the unit cost of the month's
//    receipts from outside, else that of what it received from another
//    warehouse so priced; where it knows none and takes goods back in the
//    month, the unit cost it comes to know first, as under the moving
//    average, to the unit-price places, unless the month is closed (it
//    keeps what it was closed with), and then those it sent goods to that
//    know none take it too; else the average of the first warehouse of
//    the system that sent it goods, or else that of the first warehouse
//    so priced apart that took one so and sent it goods (the nearest to
//    the system first), else 0).
//    One that takes the system's average so is an unknown of the month's
//    system tied to its sender: a = the sender's a (along a chain, a of
//    the first warehouse of the system), one exact solve for all. What it
//    sends on enters its receivers' equations at that a, and its amounts
//    are quantity × a, rounded once, A being a to the unit-price places,
//    as in the system. The month is no longer solved again pass by pass
//    with what such a warehouse sends at the cost it took, until that
//    stopped changing: the tie can always be stated (what it takes is an
//    average of the same system), and the passes only came near this
//    answer, at a cost rounded to the unit-price places (by 0.5 % a pass
//    where nearly all a warehouse held came back round to it, never
//    settling in the 32 passes allowed). Where the month's
//    system has no single answer with such warehouses that send goods on
//    (as where their sender weighs nothing but what they send back and
//    has a value of its own), those are tied to none (they stay at 0) and
//    none to them, and the system is solved without them: the passes fell
//    back to the same where they did not settle.
//    Warehouses that only pass stock round among themselves, with nothing
//    from outside, keep their last known unit cost the same way.
//  - A, the unit cost stored and shown, is a rounded to the unit-price
//    places (the month's closing choice, else the company's).
//  - Amounts are quantity × a, exact, rounded once to the ten-thousandth,
//    half away from zero.
//    A transfer's issue leaves at that and its receiving row takes exactly
//    that; an assembly part too. The few ten-thousandths by which the
//    month would not add up go, one each, to the month's other issues of a
//    positive quantity and its end balance (those nearest to the next
//    ten-thousandth first), so that start + in = out + end to the last
//    place and no row carries the month's rest; a warehouse that ends at
//    nothing with only transfers or parts out gives them to its last one
//    (the receiver takes it), so its empty stock is worth 0. A warehouse priced at its
//    last known unit cost keeps what is left in its end balance; when it
//    ends at no stock, its month's last issue (not a transfer's or a part)
//    takes it, else its last assembly part; with only transfers out its
//    last transfer (see above). With nothing out that can take it, the
//    value is booked at once as the moving average books it: left by the
//    month's last return to a supplier or cost adjustment, against the
//    return itself or the adjusted pair's last out row before it that took
//    goods away for good (else the adjustment itself); left by a start
//    below zero, against the rows that took the stock below zero, as a
//    cover's difference (the goods that came up cover what was owed at
//    their own value). No month ends with a value on no stock.
//  - With the closing's tail adjustment, an end quantity shown as 0 ends
//    worth 0: its value goes out with the month's last issue.
// Every row's balance is at unit cost A, worth its quantity × a (the
// month's last row the end; a warehouse that started below zero holds the
// owed pieces at what they were priced at until the cover; a warehouse
// priced apart, below zero, what the month's rows left up to it, start +
// in - out, so that a row that takes it further below zero changes the
// balance by what that row took: goods sent back to a supplier their own
// amount, which no other owing row then takes). The results
// are checked before they are written, for every month, in exact
// rationals (each figure with only the rounding it was given: a stored
// amount to the ten-thousandth, a line's amount a ten-thousandth for each
// row of its month): every a between the lowest and highest unit cost
// that entered the system (starts, receipts from outside, transfers from
// warehouses priced apart at what they brought, and what the stock on
// hand holds a unit after a return to a supplier or a cost adjustment:
// the month's start and in rows up to there, taken where stock is on
// hand, refused where that is worth less than zero); every out line of
// every month within the unit costs that entered its warehouse (a
// warehouse priced apart: its last known unit cost, as rounded, among
// them), an empty end worth 0, start + in = out + end; every amount within
// the range of money. CostRefused when one fails.
void ComputeMoveMonth(Database &db, const RecomputeScope *scope = nullptr);
// The document a shortfall adjustment corrects, from the adjustment's
// RelationNo "<covering>-<corrected>" ("CR2603000002-XC2603000001"): a
// document number is letters and digits, so the covering number ends at
// the first character that is neither and the corrected one follows its
// '-'. A row booked after a receiving pair's twin (a value it left on no
// stock) is numbered after the twin, "<covering>-<issue>-<corrected>":
// the corrected one follows the second '-'. Empty for a number of any
// other form (a document's own number).
QString shortfallCorrectedNumber(const QString &relationNo);
// The same as an SQL expression over `column` (a text column of the
// ledger), the same on both engines; its value is bound into s.
QString shortfallCorrectedSql(const QString &column, Sql &s);
// Whether an out row of this MoveCase hands its value to another pair's
// row (transfer issues, assembly parts).
bool passesValueOn(const QString &moveCase);
// What the closing of a month decided for its costs (MonthCostTable, one
// row per month closed under the monthly average): the value in without
// its tax, the tail adjustment and the decimals. The cost procedure prices
// a closed month by it; a month without a row goes by the defaults here
// and the firm's unit-price places.
struct MonthChoice {
    bool untaxed = false;     // an in row counts ItemMoveInPrice - ItemMoveInTaxPrice
    bool adjustTail = false;  // a month ending on a quantity shown as 0 ends worth 0
    int quantityDecimals = 2;
    int priceDecimals = 2;  // amounts
    int unitPriceDecimals = 2;
};
// The choices of the closed months by "yyyy-MM".
QHash<QString, MonthChoice> monthChoices(Database &db);
// Fixed cost (any other CostType): out rows keep the cost their posting
// wrote under fixed cost; rows posted without one (under another method)
// cost the item's fixed cost ItemTable.ItemUnitPrice; balances are valued
// at the fixed cost.
void ComputeMoveGD(Database &db, const RecomputeScope *scope = nullptr);
// The procedure of the cost method: 1 ComputeMoveArea, 2 ComputeMoveMonth,
// any other value ComputeMoveGD.
void RunCostProcedure(Database &db, int costType, const RecomputeScope *scope = nullptr);
// The same with the items of `setAside` (item numbers in lower case) left
// as they are: their rows are not recomputed, nor reached by what other
// items' rows pass on (a product's receiving rows), and the ledger stays
// stale from where they are stale (ComputeDate), as for a pair another
// posting holds. An item whose costs cannot be recomputed (CostRefused)
// is so left by the caller, which runs the procedure again without it.
void RunCostProcedure(Database &db, int costType, const RecomputeScope *scope, const QSet<QString> &setAside);

}  // namespace kelvo::db::proc
