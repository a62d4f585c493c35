#pragma once
// Declarations the cost procedures' files share (callers include
// db/costing.h): the ledger's rows and their readers and writer, the
// moving average's steps, what is owed and booked against it, the bounds.

#include "db/costing.h"
#include "db/storedtext.h"
#include "base/money.h"
#include "base/monthsystem.h"
#include "db/pgbinary.h"
#include "db/pgrows.h"
#include "db/pgwire.h"
#include "db/prepared.h"
#include "db/sqlitestatements.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace kelvo::db::proc::cost {

// Unit costs closer than this are the same (and a quantity shown at the
// clerk's places is 0 below half a unit of the last place, less this).
// Quantities are tested at ten decimals only (quantityAtTenPlaces,
// quantityIsNothing, quantitySign in base/monthsystem.h): a stock of the
// smallest stored quantity is goods, never a rounding remainder.
constexpr double kUnitEps = 1e-9;

// Unit costs (not amounts, which compare exactly as money).
bool differs(double a, double b);

// Quantities: whether they differ at ten decimals.
bool quantityDiffers(double a, double b);

// A pair's stock after a change as PostgreSQL writes it: the sum taken at
// ten decimals as quantityAtTenPlaces takes it (whole pieces and the
// fraction apart, both exact below 2^53 ten-thousand-millionths), so what
// binary sums leave over never adds up in the stock a posting checks for
// a shortage. NULL plus a change stays NULL.
const QString &stockSumSql();

// An amount column as money. A stored amount is a whole number of
// ten-thousandths: away from a half its nearest one is the decimal's.
Money amountOf(double stored);

// a + b and a - b, at the end of the range beyond it.
Money plus(Money a, Money b);

Money minus(Money a, Money b);
inline const QString kIn = QStringLiteral("入库");
inline const QString kOut = QStringLiteral("出库");
inline const QString kTransferIn = QStringLiteral("调拨入库");
inline const QString kTransferOut = QStringLiteral("调拨出库");
inline const QString kDelivery = QStringLiteral("销售出库");
inline const QString kAssemblyIn = QStringLiteral("拆组入库");
inline const QString kAssemblyOut = QStringLiteral("拆组出库");
inline const QString kSalesReturn = QStringLiteral("销售退货");

// Text of the ledger order as both engines compare it there: the bytes of
// the UTF-8 text with ASCII letters folded, every other character as it
// is (code point order).
int compareText(const QString &a, const QString &b);

// A text expression as the ledger order compares it, as compareText does:
// SQLite's NOCASE (the column's own), which folds ASCII letters alone;
// PostgreSQL's lower() in the "C" collation, which does the same (a citext
// column folds by the server's character classes, which differ between
// servers and fold letters beyond ASCII too).
QString foldedText(const Database &db, const QString &expr);

// A cost row's moving-average state as its columns hold it: known where
// both AreaStocksQuantity and AreaStocksPrice are set and, below zero,
// the entries kept beside them (AreaStocksOwed) hold it: the quantity and
// the value alone do not tell what each owing row's pieces went at, which
// a later cover needs. Otherwise the state is taken as not known (a
// posting walks the pair's ledger for it), and so is one whose value lies
// beyond the range of a recorded amount (kept as a double, it may not be
// the value that was written).
std::optional<CostState> storedState(bool qtyNull, double qty, bool valueNull, double value, double unit,
                                     const QString &owed, OwedNames &names);

QVariant stateQuantity(const CostRow &r);
QVariant stateValue(const CostRow &r);

// Its entries below zero (AreaStocksOwed), NULL where none or not known.
QString owedOf(const CostRow &r);

QVariant stateOwed(const CostRow &r);

// PostgreSQL array literals, bound as one value: a statement takes any
// number of rows with one text a column. Texts are quoted and escaped;
// numbers keep every digit a double holds.
class ArrayLiteral {
public:
    void text(const QString &v);
    // The shortest text that reads back as the same double (the server's
    // float8 input reads it exactly), written without a QString of its own.
    void number(double v);
    // A row address (tidNumber's number) as the text "(block,offset)".
    void tid(qint64 t);
    void integer(qint64 v);
    void null();
    QString value() const { return m_a.isEmpty() ? QStringLiteral("{}") : m_a + QLatin1Char('}'); }

private:
    void start() { m_a += m_a.isEmpty() ? QLatin1Char('{') : QLatin1Char(','); }
    QString m_a;
};

// A statement of more than fifty pairs or lines takes them as arrays on
// PostgreSQL (one statement, whatever their number); fewer go as a list of
// values, which the server plans at once.
bool asArrays(const Database &db, qsizetype count);

struct LedgerRow {
    QVariant key;
    LedgerKey order;
    QString date;
    bool in = false;
    double inQty = 0, inUnit = 0, inPrice = 0;
    double outQty = 0, outUnit = 0, outPrice = 0;
    double balQty = 0, balUnit = 0, balPrice = 0;
    QString moveCase;
};

// The columns readLedgerRow reads, after any leading ones.
QString rowColumns(const Database &db);

// A row of a query (QSqlQuery, PgRows::Row).
template <class Row> LedgerRow readLedgerRow(const Row &q, int first)
{
    LedgerRow r;
    r.key = q.value(first);
    r.date = q.value(first + 1).toString();
    const QString type = q.value(first + 2).toString();
    r.in = type == kIn;
    r.inQty = q.value(first + 3).toDouble();
    r.inUnit = q.value(first + 4).toDouble();
    r.inPrice = q.value(first + 5).toDouble();
    r.outQty = q.value(first + 6).toDouble();
    r.outUnit = q.value(first + 7).toDouble();
    r.outPrice = q.value(first + 8).toDouble();
    r.balQty = q.value(first + 9).toDouble();
    r.balUnit = q.value(first + 10).toDouble();
    r.balPrice = q.value(first + 11).toDouble();
    r.order.date = r.date;
    r.order.workTime = q.value(first + 12).toString();
    r.order.relationNo = q.value(first + 13).toString();
    r.order.itm = q.value(first + 14).toInt();
    r.order.out = type == kOut;
    r.moveCase = q.value(first + 15).toString();
    r.order.postNo = q.value(first + 16).toLongLong();
    return r;
}

// The movement cases the postings write, each kept as one shared text;
// any other value is read as it is.
QString moveCaseText(QByteArrayView bytes);

bool isAsciiText(QByteArrayView bytes);

// SQLite: the same columns read off the statement's own row (the columns
// of rowColumns from `first` on). The movement type is compared as bytes;
// the movement case takes its shared text (moveCaseText).
// A row read after `previous` (of the same reading) shares its date's
// text where the date is the same.
LedgerRow readLiteRow(const LiteStatement &s, int first, const LedgerRow *previous = nullptr);

// A ledger row's place in the table on PostgreSQL (its ctid) as one
// number, block and offset, as PgBinaryValues::tidArray binds it; the text form
// "(block,offset)" reads the same.
qint64 tidNumber(const QVariant &key);

QString tidText(const QVariant &key);

// PostgreSQL: the columns of rowColumns from `first` on, read off a result
// in binary form (PgBinaryRows) or off the text of one (PgRows) without a
// QVariant a cell; the row's place (its ctid, or the text of one) as
// tidNumber gives it. The movement case takes its shared text
// (moveCaseText); a row read after `previous` (of the same reading) shares
// its date's text where the date is the same.
template <class Rows> LedgerRow readPgRow(const Rows &q, int row, int first, const LedgerRow *previous = nullptr)
{
    static const QByteArray in = kIn.toUtf8(), out = kOut.toUtf8();
    LedgerRow r;
    r.key = QVariant(q.tid(row, first));
    const QByteArrayView date = q.utf8(row, first + 1);
    r.date = previous && !date.isNull() && isAsciiText(date) && previous->date == QLatin1StringView(date)
                 ? previous->date
                 : q.text(row, first + 1);
    const QByteArrayView type = q.utf8(row, first + 2);
    r.in = type == in;
    r.inQty = q.real(row, first + 3);
    r.inUnit = q.real(row, first + 4);
    r.inPrice = q.real(row, first + 5);
    r.outQty = q.real(row, first + 6);
    r.outUnit = q.real(row, first + 7);
    r.outPrice = q.real(row, first + 8);
    r.balQty = q.real(row, first + 9);
    r.balUnit = q.real(row, first + 10);
    r.balPrice = q.real(row, first + 11);
    r.order.date = r.date;
    r.order.workTime = q.text(row, first + 12);
    r.order.relationNo = q.text(row, first + 13);
    r.order.itm = int(q.integer(row, first + 14));
    r.order.out = type == out;
    r.moveCase = moveCaseText(q.utf8(row, first + 15));
    r.order.postNo = q.integer(row, first + 16);
    return r;
}

void sortRows(std::vector<LedgerRow> &rows);

// The ledger of many pairs: for each pair its rows from a position on (or
// all of them) and the last row before it, which holds the starting
// balance. On PostgreSQL one statement reads every pair; on SQLite two
// statements kept on the connection run for each pair. kBatch is the
// number of pairs other statements of this file take at a time.
class WindowReader {
public:
    static constexpr int kBatch = 50;

    struct Part {
        QString wh, item;
        LedgerKey from;  // its position used; an empty date reads every row
    };
    struct Result {
        bool hadStart = false;
        LedgerRow start;
        std::vector<LedgerRow> rows;  // in ledger order
    };

    explicit WindowReader(Database &db) : m_db(db) {}

    std::vector<Result> read(const std::vector<Part> &parts);

private:
    // SQLite: two statements kept on the connection, run for each pair: its
    // rows from the position on in ledger order, and the last row before.
    void readLite(const std::vector<Part> &parts, std::vector<Result> &out);

    template <class Rows> void collect(const Rows &rows, const std::vector<Part> &parts, std::vector<Result> &out)
    {
        const LedgerRow *previous = nullptr;
        for (int k = 0; k < rowCount(rows); ++k) {
            const qint64 part = rows.integer(k, 0);
            if (part < 0 || part >= qint64(parts.size()))
                continue;
            previous = place(readPgRow(rows, k, 1, previous), parts[size_t(part)], out[size_t(part)]);
        }
    }
    static int rowCount(const PgRows &rows) { return rows.size(); }
    static int rowCount(const PgBinaryRows &rows) { return rows.rows(); }

    // A row before the part's position is its starting row. Returns where
    // the row now stands.
    static const LedgerRow *place(LedgerRow r, const Part &part, Result &res);

    // PostgreSQL: the parts as arrays, each pair's rows and starting row
    // read through the ledger index.
    QString arraySql() const;

    Database &m_db;
};

// Unit cost of the latest receipt of a pair, by ledger order.
class NearPriceReader {
public:
    explicit NearPriceReader(Database &db);
    double read(const QString &wh, const QString &item);

    // The same for many pairs, fifty a statement; in the order given.
    static std::vector<double> read(Database &db, const std::vector<StockPair> &pairs);

private:
    Prepared &m_near;
};

std::optional<double> comeBackUnit(double unit, const std::vector<LedgerRow> &rows, size_t i,
                                   int places = CostState::kUnitPlaces);

// An in row that sets the value of the goods on hand rather than bringing
// goods: a return to a supplier (a negative quantity, or none, at the
// refund) or a cost adjustment (no quantity).
bool setsValue(const LedgerRow &r);

// What of twin rows[i], come to a pair that holds qtyAt (above zero) at
// `amount`, was booked at once (twinGoneOnStock; all of it, a share, or
// nothing): the walk's caller asks the ledger.
using GoneOnStock = std::function<Money(const std::vector<LedgerRow> &rows, size_t i, double qtyAt, Money amount)>;

// The moving average of rows in ledger order from a state.
// One row of that walk; amountIn, where given, is what an in row now
// brings in place of its stored amount.
// ref numbers the entry the row owes (int(i) where not given).
// gone, where given, names the twins that enter no average: what they
// carry was booked at once against the rows that took their goods for
// good (goneOnStock).
void stepMoving(CostState &s, const std::vector<LedgerRow> &rows, size_t i, const Money *amountIn = nullptr,
                std::optional<int> ref = std::nullopt, const GoneOnStock &gone = {});

void walkMoving(CostState &s, const std::vector<LedgerRow> &rows, const GoneOnStock &gone = {});
enum class Method { Moving, Monthly, Fixed };

// The ledger of one warehouse and item, for GetAverPrice.
class Ledger {
public:
    explicit Ledger(Database &db) : m_db(db), m_reader(db), m_near(db) {}

    Database &db() { return m_db; }

    // Reads the pair's rows from `day` on into `rows` and the balance after
    // the last earlier row into the start values; returns whether such a
    // row exists.
    bool window(const QString &wh, const QString &item, const QString &day, std::vector<LedgerRow> &rows, double &qty,
                double &unit, double &value);

    double nearPrice(const QString &wh, const QString &item) { return m_near.read(wh, item); }

private:
    Database &m_db;
    WindowReader m_reader;
    NearPriceReader m_near;
};

// Writes recomputed cost and balance columns, many rows a statement. On
// PostgreSQL the changes of other tables that go with them (the cost rows
// of the recomputed pairs, the costs of sales lines) wait for the next
// statement of ledger rows and are parts of it (fewer round trips while
// the pairs are held); flush writes whatever waits.
class LedgerWriter {
public:
    explicit LedgerWriter(Database &db) : m_db(db), m_batch(db.isPostgres() ? 1000 : 500) {}

    // A change of another table (PostgreSQL): its statement, with values
    // bound by name, names that no other part uses.
    struct Part {
        QString sql;
        QList<std::pair<QByteArray, QString>> values;
    };
    void addPart(Part part) { m_parts.append(std::move(part)); }

    // Cost rows of pairs (PostgreSQL: written with the next ledger rows, all
    // that wait by one part).
    void addCosts(const QList<StockPair> &pairs, const QList<CostRow> &rows);

    // A shortfall adjustment the cost procedure wrote before goes; one it
    // books now comes (the columns of insertSql, in order: its amount and
    // balance recorded, recordedAmount). Both run after the rewritten rows,
    // at the next flush.
    void remove(const QVariant &key) { m_removed.push_back(key); }
    void insert(QVariantList row);

    // A recomputed row of `pair`: its cost and balance recorded
    // (recordedAmount).
    void add(const StockPair &pair, const QVariant &key, double outUnit, Money outPrice, double bq, double bu,
             Money bp);

    void flush();

private:
    void writeAdjustments();

public:
    void flushRows();

private:
    struct Pending {
        qint64 at;  // the row's address: its rowid, or its ctid as tidNumber gives it
        double ou, op, bq, bu, bp;
    };
    // The numbers of a row by the statement's names for their arrays (the
    // row's address is "k").
    static constexpr std::array<std::pair<const char *, double Pending::*>, 5> kNumbers{
        {{"ou", &Pending::ou}, {"op", &Pending::op}, {"bq", &Pending::bq}, {"bu", &Pending::bu}, {"bp", &Pending::bp}}};

    // The values of the parts, by name.
    static Params valuesOf(const QList<Part> &parts);

    // Rows above which a statement goes in binary form (PostgreSQL).
    static constexpr size_t kBinaryRows = 50;

    static constexpr const char *kSet = "UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = v.column2, ItemMoveOutPrice = "
                                        "v.column3, ItemMoveStocksQuantity = v.column4, ItemMoveStocksUnitPrice = "
                                        "v.column5, ItemMoveStocksPrice = v.column6 FROM ";

    // SQLite: two statements kept on the connection, the rows by their
    // rowids: one that rewrites kLiteRows rows at a run, so that the engine
    // sets the statement up once for them (for a row alone that costs more
    // than the rewrite itself), and one for a row, for the rows left over
    // (fewer do not gain by a statement of their own).
    static constexpr size_t kLiteRows = 16;

    static const QString &liteSql(size_t rows);

    void runLite();

    // PostgreSQL: six arrays, whatever the number of rows, so that the
    // server reads six values instead of six a row. Many rows go in binary
    // form on libpq's connection (the server neither parses nor the program
    // writes thousands of numbers as text); a few keep the statement the
    // connection keeps prepared.
    void runArrays();

    // The parts that wait, the cost rows as one, and none after.
    QList<Part> takeParts();

    Database &m_db;
    const int m_batch;
    std::array<LiteStatement *, 2> m_lite{};
    std::vector<Pending> m_pending;
    // Where a row stands now on PostgreSQL, by an address it was read at:
    // an UPDATE writes a new version of the row elsewhere and the old
    // address reaches nothing. The statements that rewrite rows return
    // where each went, and a row written again after a flush is sent to
    // where it is (and so is a shortfall adjustment removed after it was
    // rewritten).
    qint64 placeOf(qint64 address);
    void readMoves();
    // A queued statement's answer and the addresses it was sent.
    struct Unread {
        std::shared_ptr<const PgRows> rows;
        std::vector<qint64> sent;
    };
    void noteMoves(const Unread &u);

    // Where each row of m_pending stands, by its address: a row written
    // again before it is sent keeps its last write alone, in its place
    // (one UPDATE ... FROM would set it from any one of its writes).
    QHash<qint64, size_t> m_pendingAt;
    // The rows sent (PostgreSQL), by the address they were sent to: where
    // they are now, 0 while the answer of a queued statement is not read
    // (m_unread). The addresses hold within the transaction that wrote
    // them (no other reuses the place of a version it has not yet seen
    // end); m_movedMark, a mark of that transaction, tells whether it still
    // runs.
    QHash<qint64, qint64> m_movedTo;
    std::vector<Unread> m_unread;
    QString m_movedMark;
    std::vector<QVariant> m_removed;
    std::vector<QVariantList> m_inserted;
    QList<StockPair> m_costPairs;
    QList<CostRow> m_costRows;
    QList<Part> m_parts;
};

inline const QString kCostAdjust = QStringLiteral("成本调整");

// A row the cost procedure books itself: the difference between what a
// shortfall was priced at and what covered it (出库 成本调整, no quantity,
// the difference as its cost), right after the row of the goods that
// covered it (same document, line, date and entry time), its note naming
// the row that took the stock below zero. Cost adjustments that users post
// are 入库 rows.
bool isShortfallAdjustment(const LedgerRow &r);

// What a cover booked against a transfer or an assembly part, at the pair
// the goods went to (passOn): 入库 成本调整 numbered "<covering>-<issue>".
// The walks read it as a value of its own (a cost adjustment); only the
// issuing pair's walk writes or removes it.
bool isPassedOnTwin(const LedgerRow &r);

// Its document number: that of the goods that covered the shortfall, then
// that of the row it corrects ("CR0005-XC0002"): it stands right after the
// covering document's rows in the ledger order, and a document's own rows
// stay its own.
// A twin that was itself passed on from a receiving pair's row
// ("<covering>-<issue>-<the transfer or assembly that took the goods on>")
// numbers what it books by its covering document and the document it
// came with, so that every number names at most the covering document,
// one document in between and the corrected one. inOrder (the moving
// average, whose balances run row by row): where that number would sort
// before the row that books it, the one in between is the twin's own one
// in between with the document it came with joined on
// ("CR0005-DB0009DB0004-XC0002" after "CR0005-DB0009-DB0004").
QString shortfallNumber(const QString &covering, const QString &corrected, bool inOrder = false);

QString shortfallNote(const QString &relationNo, int itm);

// The adjustments one cover books, a row for each document they correct
// (its lines' together, the note naming the first), in the order their
// numbers stand in the ledger, so that each row's balance is the one after
// it.
struct BookedAdjustment {
    QString no;
    int itm = 0;
    Money amount;
    QString note;  // empty: the shortfall's
    // The MoveCase of the corrected row where it passes its value on (a
    // transfer's issue, an assembly part): its goods' receiving pair takes
    // the same amount (passOn).
    QString passes{};
};

std::vector<BookedAdjustment> bookedInOrder(const std::vector<CostState::Adjustment> &adjusted,
                                           const std::function<std::pair<QString, int>(int)> &nameOf);

QString negativeHeldText(const QString &item, const QString &wh, const QString &document);

// A value in ten-thousandths, exact.
mpq_class unitsOf(Money m);

// The lowest and highest unit cost that entered (ten-thousandths a unit),
// exact, with their doubles beside them: a unit cost well inside the two
// is seen by doubles (with a margin far above their rounding), one at a
// bound is compared exactly. A bound is kept as a fraction of two 64-bit
// integers where it is one (an amount over a whole quantity, the usual
// entry, or a rational whose parts fit), so that an entry at or beyond a
// bound is compared by 128-bit products and no rational is made; the
// rational of such a bound is made only when a caller asks for it.
struct UnitRange {
    bool any = false;
    double loD = 0, hiD = 0;

    const mpq_class &lo() const { return m_lo.exact(); }
    const mpq_class &hi() const { return m_hi.exact(); }

    void enter(const mpq_class &u);
    // An amount over its quantity (above zero).
    void enter(Money amount, double qty);

private:
    // Whether amount ÷ qty lies within [lo, hi], exactly: a quantity of
    // whole ten-thousandths against bounds of 64-bit parts by 128-bit
    // products (every product stays below 2^127), any other by rationals.
    bool within(Money amount, double qty) const;

    // A bound: num / den (den above zero) where `small`, its rational made
    // once asked for; else the rational alone.
    struct Bound {
        bool small = false;
        std::int64_t num = 0, den = 1;
        mutable bool made = false;
        mutable mpq_class q;

        void set(std::int64_t n, std::int64_t d)
        {
            small = true;
            num = n;
            den = d;
            made = false;
        }
        void set(const mpq_class &u)
        {
            q = u;
            made = true;
            small = u.get_num().fits_slong_p() && u.get_den().fits_slong_p();
            if (small) {
                num = u.get_num().get_si();
                den = u.get_den().get_si();
            }
        }
        const mpq_class &exact() const
        {
            if (!made) {
                mpq_set_si(q.get_mpq_t(), static_cast<long>(num), static_cast<unsigned long>(den));
                q.canonicalize();
                made = true;
            }
            return q;
        }
        double approx() const { return small && !made ? double(num) / double(den) : q.get_d(); }
        // <0, 0 or >0 as this bound stands below, at or above n / d (d
        // above zero).
        int compare(std::int64_t n, std::int64_t d) const
        {
            if (!small) {
                mpq_class u;
                mpq_set_si(u.get_mpq_t(), static_cast<long>(n), static_cast<unsigned long>(d));
                u.canonicalize();
                return compareRationals(exact(), u);
            }
            const __int128 l = static_cast<__int128>(num) * d, r = static_cast<__int128>(n) * den;
            return l < r ? -1 : l > r ? 1 : 0;
        }
    };
    Bound m_lo, m_hi;
};

// The bounds every out line keeps: it costs no less than zero and, a unit,
// no less than the lowest and no more than the highest unit cost of the
// goods that entered its item and warehouse (receipts, openings, transfers
// in, assembly products, goods that came back at what they came back at,
// and what the stock on hand holds a unit after a return to a supplier or
// a cost adjustment); an empty stock is worth
// exactly 0. Nothing lifts them. Compared exactly (rationals of
// ten-thousandths), a line's amount allowed the rounding of the rows
// before it (a ten-thousandth each).
class LineBounds {
public:
    // rows: the rows whose rounding may have moved a line's amount.
    LineBounds(const QString &item, const QString &wh, size_t rows);

    // What the stock held before (an opening). With unitHeld (the moving
    // average) the unit cost the balance carries is an average of goods
    // that entered as much as its value a unit is: the two differ by the
    // rounding of every issue before, and an issue of the last pieces and
    // beyond goes at a mix of the two, so both bound it.
    void opening(double qty, double unit, Money worth, bool had, bool unitHeld = false);
    // The unit cost of goods that enter the pair later, taken now (what
    // comes back while nothing is known: see comeBackUnit).
    void known(double unit) { enter(mpq_class(unit) * 10000); }
    // Goods that came in: a positive quantity at its amount.
    void entered(double qty, Money amount);
    // The stock on hand after a return to a supplier or a cost adjustment,
    // worth what the firm set (ten-thousandths a unit).
    void holding(const mpq_class &unit) { enter(unit); }
    // Goods that came in at an exact unit cost (ten-thousandths a unit):
    // a transfer in at what its sender's goods cost, before the amount
    // it carries was rounded (a few of the smallest pieces carry 0.0000
    // or 0.0001 whatever they cost).
    void enteredAt(const mpq_class &unit) { enter(unit); }
    // An out line of a positive quantity and its cost.
    void line(double qty, Money cost) const;
    void balance(double qty, Money worth) const;

private:
    void enter(const mpq_class &u) { m_range.enter(u); }
    QString m_item, m_wh;
    mpq_class m_slack;
    double m_slackD = 0;
    UnitRange m_range;
};

// An out row whose cost a value left on no stock may correct: goods gone
// for good (deliveries, other issues, counts), not a transfer or an
// assembly part (their value lives on in the goods they became) nor a row
// the procedure booked.
bool takesWriteOff(const LedgerRow &r);

QString writeOffNote(const LedgerRow &setter, const QString &corrected, int itm);
// The note of what twin `setter` books against the firm's adjustment whose
// value it carries (firmAdjustmentCarried).
QString firmAdjustmentNote(const LedgerRow &setter, const QString &firm, int itm);

// The name an owing ledger row is kept by: its document, line and MoveCase.
OwedName owedNameOf(const LedgerRow &r);

// The rows of a pair before a position (its itm and direction not used),
// newest first: the ledger read backwards from there, a page of 100 rows a
// statement, each row handed to `take` until it returns false or the
// pair's first row was read. outOnly: its out rows of a quantity above 0
// only. The caller asks for the same text nowhere in `take`.
void rowsBefore(Database &db, const QString &wh, const QString &item, const LedgerKey &at, bool outOnly,
                const std::function<bool(const LedgerRow &)> &take);

// The last out row of a pair before a position that a value left on no
// stock may correct (takesWriteOff), read back: its document and line.
std::optional<std::pair<QString, int>> lastIssueBefore(Database &db, const QString &wh, const QString &item,
                                                       const LedgerKey &from);

// Where a twin that came when its pair held nothing goes: the goods it
// corrects came in by its corrected document's receiving row. forGood:
// the last row after that one that took some of them away for good (an
// issue for good or a return to the supplier, the stock above zero
// before it; an issue before they came in took other goods). Else: the
// last transfer's issue or assembly part after it, which passes the value
// on to where those goods went. rows[i] is the twin, rows[0, i) the rows
// before it read (qtyAt: the pair's quantity at the twin); the ledger
// before them is read back, as far as that receiving row. nullopt where
// no such row stands: its document, line and MoveCase. tookThem: only a
// row that took some of them (the stock above zero before it, and not
// below or at zero since they came).
std::optional<std::tuple<QString, int, QString>> goodsWentOn(Database &db, const QString &wh, const QString &item,
                                                            const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                            bool forGood, bool tookThem = false);

// The firm's adjustment whose value a twin carries where nothing else
// takes it: one posted at the pair that sent the twin's goods by its
// corrected document (a transfer), after that issue and before the twin,
// that left the pair below zero (so its value went to the pieces owed),
// the latest such; its number and line. Its value found no goods of that
// pair's own, and those it went on with hold too little for it: it is
// booked against the firm's adjustment, as one that found nothing on hand.
std::optional<std::pair<QString, int>> firmAdjustmentCarried(Database &db, const QString &item, const LedgerRow &twin);

// Whether the goods a twin of `item` corrects, taken on by document
// `wentOn`, go back to a pair its value came from: one of that item that
// the twin's document sent them from, or one its covering document stands
// at (a line of another item there, or an assembly's product, is no pair
// the value came from). A value never goes round to where it came from.
bool goesBackRound(Database &db, const QString &item, const LedgerRow &twin, const QString &wentOn);

// Whether the goods a twin corrects, taken on by document `wentOn` back to
// a pair its value came from (goesBackRound), are on hand there: the
// receiving rows of `wentOn` leave stock above zero. Their value then
// follows them there, as anywhere they are on hand. With owedToo (the
// moving average) wherever those rows stand: below zero or at nothing the
// goods covered what that pair owes, and the value is a term of its
// balance or goes on to the rows they covered (owingTheTwinsGoodsCovered).
// Without it, where they leave it at nothing, it stays where it is.
bool backRoundOnHand(Database &db, const QString &item, const QString &wentOn, bool owedToo = false);

// Where the goods a twin corrects went where they came while their pair
// owed goods (the stock below zero before their receiving row): to the rows
// whose owed pieces they covered, which the cover at that row booked
// against ("<came>-<owing>"). The last of them (the newest), with its
// MoveCase: a transfer's issue or an assembly part passes the twin on to
// where those goods went, any other row takes it. nullopt where they came
// on stock or the cover booked nothing. rows[i] is the twin, qtyAt the
// pair's quantity at it; the ledger before rows[0] is read back as far as
// the receiving row. bookedHere, where given, holds the places of the
// adjustments the walk that reads rows has written at the pair so far (not
// among rows, nor read back yet): a cover it booked at the receiving row
// counts as one the ledger holds, and those among rows, which that walk
// removed, count for nothing (they were booked before it, by a ledger
// that may since have changed). notRound: a transfer that sent its goods
// to the pair the twin's goods came from, or any transfer where they came
// by the covering document itself (the value came from that cover's own
// rows here), is passed over for the next newest: the value would go
// round to where it is now, and belongs to the other rows those goods
// covered; nullopt where none is left.
std::optional<std::tuple<QString, int, QString>> owingTheTwinsGoodsCovered(Database &db, const QString &wh,
                                                                          const QString &item,
                                                                          const std::vector<LedgerRow> &rows, size_t i,
                                                                          double qtyAt,
                                                                          const std::vector<LedgerKey> *bookedHere = nullptr,
                                                                          bool notRound = false);

// Where the goods of receiving row `in` of pair (wh, item) (the pair at
// `before`, below zero) covered what it owed: the newest owing row, from
// the adjustments their cover booked at that date, else (no cover booked)
// the newest owing row they reach, oldest first; with its MoveCase.
std::optional<std::tuple<QString, int, QString>> coveredByGoodsOf(Database &db, const QString &wh, const QString &item,
                                                                 const LedgerRow &in, double before);

// The row that took away for good the goods that covered owing row
// `owing`: the row itself where it did; where it is a transfer's issue,
// the row the goods it brought covered where they came (each of them, none
// left on hand), and so on along the chain of covers. nullopt where some
// of the goods are on hand at a step, or the chain ends at no row that
// took them for good. `flush`, where given, writes what the caller's walk
// has booked before each step reads the ledger.
std::optional<std::tuple<QString, int, QString>> forGoodAlongCovers(Database &db, const QString &item,
                                                                   std::tuple<QString, int, QString> owing,
                                                                   const std::function<void()> &flush = {});

// A twin (rows[i], the pair at qtyAt) whose goods all came while its pair
// owed (none stayed on hand there) and covered a row that took them away
// for good, or a transfer whose goods did so along the chain of covers
// (forGoodAlongCovers), none on hand anywhere: the row they covered first
// (owingTheTwinsGoodsCovered, going round or not, else coveredByGoodsOf),
// with its MoveCase. The twin is booked against it, or passed on with the
// transfer, whatever the pair holds when it comes: under either method.
// nullopt for any other twin. bookedHere and flush as above.
std::optional<std::tuple<QString, int, QString>> twinsGoodsGoneForGood(Database &db, const QString &wh,
                                                                      const QString &item,
                                                                      const std::vector<LedgerRow> &rows, size_t i,
                                                                      double qtyAt,
                                                                      const std::vector<LedgerKey> *bookedHere = nullptr,
                                                                      const std::function<void()> &flush = {});

// A twin (rows[i], the pair at qtyAt) whose goods came while its pair owed:
// of the pieces its transfer or assembly brought (`pieces`), those that
// covered an owing row that took them away for good, or a transfer whose
// goods all went for good along the chain of covers (everyCoverForGood),
// and the newest such row with its MoveCase. The rest stayed on hand or
// went on. nullopt where none went for good. flush as above.
struct TwinsGoodsForGood {
    double pieces = 0, forGood = 0;
    std::tuple<QString, int, QString> row;
};
std::optional<TwinsGoodsForGood> twinsGoodsPartlyForGood(Database &db, const QString &wh, const QString &item,
                                                         const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                         const std::function<void()> &flush = {});

// Under the moving average, a twin (rows[i], `amount`) that comes to a pair
// holding goods (qtyAt above zero) whose own goods went for good
// (twinsGoodsGoneForGood): what it books at once against the row that took
// them, or passes on with the transfer that did. It enters no average: the
// goods it prices are not those on hand. nullopt for any other row.
// bookedHere and flush as above.
std::optional<BookedAdjustment> twinGoneOnStock(Database &db, const QString &wh, const QString &item,
                                                const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                Money amount, const std::vector<LedgerKey> *bookedHere = nullptr,
                                                const std::function<void()> &flush = {});
// The light walks' question of a pair (stepMoving's gone): twinGoneOnStock
// as the ledger stands.
GoneOnStock goneOnStock(Database &db, const QString &wh, const QString &item, const std::function<void()> &flush = {});

// A twin that came when its pair held nothing, where some of the goods it
// corrects went on: the rows after their receiving row (as goodsWentOn
// reads them) that took goods the pair held (the stock above zero before
// them; a row takes at most what was there), the last one for good and
// the last transfer's issue or assembly part. Where some went for good
// and some on, the twin's value is shared by the quantities each kind
// took: what went for good takes its share (rounded once, half away from
// zero), what went on the rest, which that row's goods carry on as a twin
// of their own. Where all went on, the row that took them on takes it all
// and carries it on, even where the pair issued goods for good before
// they came (those were other goods). Not where none went on, nor where
// they went on to a pair the value came from (one that the twin's
// document sent them from, or one the covering document stands at): a
// value never goes round to where it came from; the whole twin then goes
// as goodsWentOn says. Returns the rows booked, amounts set (the share
// for good first).
// With throughOwing (the monthly average) a value goes round too where the
// goods went on to a pair that owed goods and covered what it owed for a
// transfer back to where the value came from (goesRoundThroughOwing), unless
// that pair still holds goods after them (backRoundOnHand): they take it.
// And a row that took some of the goods back round takes no share where
// another took some on elsewhere: what it took would come round and be
// shared again, so all of it lies with the others, by what they took.
std::optional<std::vector<BookedAdjustment>> twinShares(Database &db, const QString &wh, const QString &item,
                                                       const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                       Money amount, bool throughOwing = false);

// Whether the goods a twin corrects, taken on by document `wentOn`, go
// back to a pair its value came from through what they covered: the
// receiving rows of `wentOn` left their pair at or below zero, and the
// cover booked there went against a transfer whose goods went back to
// such a pair (goesBackRound). Their value would come round again on every
// pass; it goes for good where the ring lets goods out.
bool goesRoundThroughOwing(Database &db, const QString &item, const LedgerRow &twin, const QString &wentOn);

// The MoveCase of each owing row named: the one it is named with, else
// (named before names kept it) that of its out row of that document and
// line in the pair, read back, empty where none stands.
std::vector<QString> owedCases(Database &db, const QString &wh, const QString &item, const OwedNames &names);

// The row of a pair that an adjustment "<cover>-<owing>" at line itm was
// booked against, with its MoveCase: the owing document's row at that line,
// else (the adjustment carries its covering row's line) the document's first
// out row of the pair; nullopt where none stands.
std::optional<std::tuple<QString, int, QString>> owingRowOfAdjustment(Database &db, const QString &wh,
                                                                     const QString &item, const QString &owing, int itm);

// The MoveCase of the row of a pair that may owe goods, by its document and
// line: an out row, or a return to the supplier (an in row of a quantity
// below zero); empty where none stands.
QString owingRowCase(Database &db, const QString &wh, const QString &item, const QString &no, int itm);

// The rows that owe the shortfall a pair stands at before a position
// (s.qty below zero, s.worth the value there), oldest first, named in
// `names` (refs are indexes there): under the rule of CostState the pieces
// still owed are the last ones that went out (or back to a supplier)
// before it, read backwards. Each entry takes what its row took below
// zero as the full walk has it: an entry newer than the oldest was never
// partly covered and its row went from below zero, so it holds the row's
// own change of the value (the balance before it less the balance after
// it); the oldest holds the rest of the value below zero (-worth less the
// others), whatever covers and value changes came since.
// `cases`, where given, takes each named row's MoveCase.
void owedBefore(Database &db, const QString &wh, const QString &item, const LedgerKey &from, CostState &s,
                OwedNames &names, std::vector<QString> *cases = nullptr);

}  // namespace kelvo::db::proc::cost
