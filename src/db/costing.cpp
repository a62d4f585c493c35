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

namespace kelvo::db::proc {

namespace {

// Unit costs closer than this are the same (and a quantity shown at the
// clerk's places is 0 below half a unit of the last place, less this).
// Quantities are tested at ten decimals only (quantityAtTenPlaces,
// quantityIsNothing, quantitySign in base/monthsystem.h): a stock of the
// smallest stored quantity is goods, never a rounding remainder.
constexpr double kUnitEps = 1e-9;

// Unit costs (not amounts, which compare exactly as money).
bool differs(double a, double b) { return std::fabs(a - b) > kUnitEps * std::max(1.0, std::fabs(a) + std::fabs(b)); }

// Quantities: whether they differ at ten decimals.
bool quantityDiffers(double a, double b) { return quantityAtTenPlaces(a) != quantityAtTenPlaces(b); }

// A pair's stock after a change as PostgreSQL writes it: the sum taken at
// ten decimals as quantityAtTenPlaces takes it (whole pieces and the
// fraction apart, both exact below 2^53 ten-thousand-millionths), so what
// binary sums leave over never adds up in the stock a posting checks for
// a shortage. NULL plus a change stays NULL.
const QString &stockSumSql()
{
    static const QString text = [] {
        const QString sum = QStringLiteral("(StocksTable.StocksQuantity + excluded.StocksQuantity)");
        const QString scale = QStringLiteral("CAST(1e10 AS DOUBLE PRECISION)");
        return QStringLiteral("CASE WHEN ABS(%1) < 900719 THEN (TRUNC(%1) * %2 + ROUND((%1 - TRUNC(%1)) * %2)) / %2 + 0 "
                              "ELSE %1 END")
            .arg(sum, scale);
    }();
    return text;
}

// Values of stock gone far below zero can leave the range of money (an
// average over a small remaining quantity): they stay at its end.
Money atEnd(bool negative) { return Money::fromUnits(negative ? -Money::kMaxUnits : Money::kMaxUnits); }

// An amount column as money. A stored amount is a whole number of
// ten-thousandths: away from a half its nearest one is the decimal's.
Money amountOf(double stored)
{
    if (std::fabs(stored) < 1e9) {
        const double scaled = stored * 10000.0;
        const double whole = std::round(scaled);
        if (std::fabs(scaled - whole) < 1e-3)
            return Money::fromUnits(static_cast<std::int64_t>(whole));
    }
    if (const std::optional<Money> m = Money::fromDouble(stored))
        return *m;
    return atEnd(stored < 0);
}

// a + b and a - b, at the end of the range beyond it.
Money plus(Money a, Money b)
{
    const __int128 s = static_cast<__int128>(a.units()) + b.units();
    if (s > Money::kMaxUnits || s < -Money::kMaxUnits)
        return atEnd(s < 0);
    return Money::fromUnits(static_cast<std::int64_t>(s));
}
Money minus(Money a, Money b) { return plus(a, -b); }

const QString kIn = QStringLiteral("入库");
const QString kOut = QStringLiteral("出库");
const QString kTransferIn = QStringLiteral("调拨入库");
const QString kTransferOut = QStringLiteral("调拨出库");
const QString kDelivery = QStringLiteral("销售出库");
const QString kAssemblyIn = QStringLiteral("拆组入库");
const QString kAssemblyOut = QStringLiteral("拆组出库");
const QString kSalesReturn = QStringLiteral("销售退货");

// Text of the ledger order as both engines compare it: the bytes of the
// UTF-8 text with ASCII letters folded (SQLite NOCASE and BINARY on these
// values; citext under the "C" collation on PostgreSQL).
int compareText(const QString &a, const QString &b)
{
    // Code points compare as their UTF-8 bytes do; read off the UTF-16 text
    // without converting it (a lone surrogate stands for U+FFFD, as in the
    // UTF-8 the engines are given).
    const QChar *x = a.constData(), *y = b.constData();
    const qsizetype n = a.size(), m = b.size();
    if (x == y && n == m)
        return 0;  // one shared text (rows of one day share their date)
    const auto next = [](const QChar *s, qsizetype size, qsizetype &i) -> char32_t {
        const char16_t u = s[i++].unicode();
        if (!QChar::isSurrogate(u))
            return u >= u'A' && u <= u'Z' ? char32_t(u + 32) : char32_t(u);
        if (QChar::isHighSurrogate(u) && i < size && QChar::isLowSurrogate(s[i].unicode()))
            return QChar::surrogateToUcs4(u, s[i++].unicode());
        return 0xFFFD;
    };
    // The common start (texts of one day or one document differ late):
    // equal units are equal code points, a pair split at the first
    // difference read from its high half.
    qsizetype i = std::mismatch(x, x + std::min(n, m), y, [](QChar c, QChar d) { return c == d; }).first - x;
    if (i > 0 && x[i - 1].isHighSurrogate())
        --i;
    qsizetype j = i;
    while (i < n && j < m) {
        if (x[i] == y[j] && !x[i].isSurrogate()) {
            ++i;
            ++j;
            continue;
        }
        const char32_t c = next(x, n, i), d = next(y, m, j);
        if (c != d)
            return c < d ? -1 : 1;
    }
    if (i < n)
        return 1;
    return j < m ? -1 : 0;
}

// The columns of the ledger order, as the engine must compare them.
QString orderColumn(const Database &db, const QString &alias, const char *column)
{
    const QString c = alias.isEmpty() ? QLatin1String(column) : alias + QLatin1Char('.') + QLatin1String(column);
    return db.isPostgres() ? c + QStringLiteral(" COLLATE \"C\"") : c;
}

// A null QString is bound as NULL, which no comparison matches; the
// positions bind empty text instead.
QString notNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// A cost row's moving-average state as its columns hold it: known where
// both AreaStocksQuantity and AreaStocksPrice are set and, below zero,
// the entries kept beside them (AreaStocksOwed) hold it: the quantity and
// the value alone do not tell what each owing row's pieces went at, which
// a later cover needs. Otherwise the state is taken as not known (a
// posting walks the pair's ledger for it), and so is one whose value lies
// beyond the range of a recorded amount (kept as a double, it may not be
// the value that was written).
std::optional<CostState> storedState(bool qtyNull, double qty, bool valueNull, double value, double unit,
                                     const QString &owed, OwedNames &names)
{
    names.clear();
    if (qtyNull || valueNull)
        return std::nullopt;
    CostState s = CostState::at(qty, unit, value);
    if (!recordable(s.worth))
        return std::nullopt;
    if (quantitySign(s.qty) < 0 && !readOwed(owed, s, names))
        return std::nullopt;
    return s;
}
QVariant stateQuantity(const CostRow &r) { return r.state ? QVariant(r.state->qty) : QVariant(); }
QVariant stateValue(const CostRow &r) { return r.state ? QVariant(r.state->value()) : QVariant(); }
// Its entries below zero (AreaStocksOwed), NULL where none or not known.
QString owedOf(const CostRow &r) { return r.state ? owedText(*r.state, r.owed) : QString(); }
QVariant stateOwed(const CostRow &r)
{
    const QString t = owedOf(r);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// PostgreSQL array literals, bound as one value: a statement takes any
// number of rows with one text a column. Texts are quoted and escaped;
// numbers keep every digit a double holds.
class ArrayLiteral {
public:
    void text(const QString &v)
    {
        start();
        m_a += QLatin1Char('"');
        for (const QChar c : v) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                m_a += QLatin1Char('\\');
            m_a += c;
        }
        m_a += QLatin1Char('"');
    }
    // The shortest text that reads back as the same double (the server's
    // float8 input reads it exactly), written without a QString of its own.
    void number(double v)
    {
        start();
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        m_a += QLatin1StringView(buf, res.ptr - buf);
    }
    // A row address (tidNumber's number) as the text "(block,offset)".
    void tid(qint64 t)
    {
        start();
        char buf[48];
        char *p = buf;
        *p++ = '"';
        *p++ = '(';
        p = std::to_chars(p, buf + sizeof buf, t >> 16).ptr;
        *p++ = ',';
        p = std::to_chars(p, buf + sizeof buf, t & 0xffff).ptr;
        *p++ = ')';
        *p++ = '"';
        m_a += QLatin1StringView(buf, p - buf);
    }
    void integer(qint64 v)
    {
        start();
        m_a += QString::number(v);
    }
    void null()
    {
        start();
        m_a += QStringLiteral("NULL");
    }
    QString value() const { return m_a.isEmpty() ? QStringLiteral("{}") : m_a + QLatin1Char('}'); }

private:
    void start() { m_a += m_a.isEmpty() ? QLatin1Char('{') : QLatin1Char(','); }
    QString m_a;
};

// A statement of more than fifty pairs or lines takes them as arrays on
// PostgreSQL (one statement, whatever their number); fewer go as a list of
// values, which the server plans at once.
bool asArrays(const Database &db, qsizetype count) { return db.isPostgres() && count > 50; }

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
QString rowColumns(const Database &db)
{
    return (db.isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid")) +
           QStringLiteral(", ItemMoveDate, MoveType, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                          "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                          "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveWorkDate, RelationNo, Itm, MoveCase, "
                          "ItemMovePostNo");
}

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
QString moveCaseText(QByteArrayView bytes)
{
    static const struct Known {
        std::vector<QByteArray> utf8;
        std::vector<QString> text;
        Known()
        {
            for (const char *c : {"采购入库", "销售出库", "采购退货", "销售退货", "其它入库", "其它出库", "调拨入库", "调拨出库",
                                  "盘点出库", "拆组入库", "拆组出库", "成本调整"}) {
                utf8.emplace_back(c);
                text.push_back(QString::fromUtf8(c));
            }
        }
    } known;
    for (size_t i = 0; i < known.utf8.size(); ++i)
        if (bytes == known.utf8[i])
            return known.text[i];
    return bytes.isNull() ? QString() : bytes.isEmpty() ? QStringLiteral("") : storedText(bytes);
}

bool isAsciiText(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// SQLite: the same columns read off the statement's own row (the columns
// of rowColumns from `first` on). The movement type is compared as bytes;
// the movement case takes its shared text (moveCaseText).
// A row read after `previous` (of the same reading) shares its date's
// text where the date is the same.
LedgerRow readLiteRow(const LiteStatement &s, int first, const LedgerRow *previous = nullptr)
{
    static const QByteArray in = kIn.toUtf8(), out = kOut.toUtf8();
    LedgerRow r;
    r.key = s.integer(first);
    const QByteArrayView date = s.utf8(first + 1);
    r.date = previous && !date.isNull() && isAsciiText(date) && previous->date == QLatin1StringView(date)
                 ? previous->date
                 : s.text(first + 1);
    const QByteArrayView type = s.utf8(first + 2);
    r.in = type == in;
    r.inQty = s.real(first + 3);
    r.inUnit = s.real(first + 4);
    r.inPrice = s.real(first + 5);
    r.outQty = s.real(first + 6);
    r.outUnit = s.real(first + 7);
    r.outPrice = s.real(first + 8);
    r.balQty = s.real(first + 9);
    r.balUnit = s.real(first + 10);
    r.balPrice = s.real(first + 11);
    r.order.date = r.date;
    r.order.workTime = s.text(first + 12);
    r.order.relationNo = s.text(first + 13);
    r.order.itm = int(s.integer(first + 14));
    r.order.out = type == out;
    r.moveCase = moveCaseText(s.utf8(first + 15));
    r.order.postNo = s.integer(first + 16);
    return r;
}

// A ledger row's place in the table on PostgreSQL (its ctid) as one
// number, block and offset, as PgBinaryValues::tidArray binds it; the text form
// "(block,offset)" reads the same.
qint64 tidNumber(const QVariant &key)
{
    if (key.typeId() == QMetaType::LongLong)
        return key.toLongLong();
    return pgTidNumber(key.toString().toLatin1());
}

QString tidText(const QVariant &key)
{
    const qint64 t = tidNumber(key);
    char buf[48];
    char *p = buf;
    *p++ = '(';
    p = std::to_chars(p, buf + sizeof buf, t >> 16).ptr;
    *p++ = ',';
    p = std::to_chars(p, buf + sizeof buf, t & 0xffff).ptr;
    *p++ = ')';
    return QString::fromLatin1(buf, p - buf);
}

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

void sortRows(std::vector<LedgerRow> &rows)
{
    const auto before = [](const LedgerRow &a, const LedgerRow &b) { return compareLedgerKeys(a.order, b.order) < 0; };
    // Rows read through the ledger index come in order already.
    if (std::is_sorted(rows.begin(), rows.end(), before))
        return;
    // Others come as a few runs in order (the table's order, the rows a
    // posting rewrote standing apart): the runs are merged two by two,
    // stably, as numbers (a row is large to move), and each row is moved
    // once at the end.
    const size_t n = rows.size();
    std::vector<std::uint32_t> at(n), merged(n);
    std::iota(at.begin(), at.end(), std::uint32_t(0));
    std::vector<size_t> runs{0};
    for (size_t k = 1; k < n; ++k)
        if (before(rows[k], rows[k - 1]))
            runs.push_back(k);
    runs.push_back(n);
    const auto less = [&](std::uint32_t a, std::uint32_t b) { return before(rows[a], rows[b]); };
    while (runs.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const size_t mid = runs[r + 1], end = r + 2 < runs.size() ? runs[r + 2] : mid;
            std::merge(at.begin() + qsizetype(runs[r]), at.begin() + qsizetype(mid), at.begin() + qsizetype(mid),
                       at.begin() + qsizetype(end), merged.begin() + qsizetype(runs[r]), less);
            next.push_back(end);
        }
        at.swap(merged);
        runs = std::move(next);
    }
    std::vector<LedgerRow> sorted;
    sorted.reserve(n);
    for (const std::uint32_t k : at)
        sorted.push_back(std::move(rows[k]));
    rows = std::move(sorted);
}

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

    std::vector<Result> read(const std::vector<Part> &parts)
    {
        const int n = int(parts.size());
        std::vector<Result> out(static_cast<size_t>(n));
        if (n == 0)
            return out;
        if (m_db.isPostgres()) {
            // Every part in one statement: the pairs and positions as arrays;
            // a few parts (a posting's own pairs) through a function whose
            // plan the server keeps, many in binary form on libpq's
            // connection (thousands of rows, each of sixteen columns).
            ArrayLiteral w, i, d, t, s, r;
            for (const Part &p : parts) {
                w.text(p.wh);
                i.text(p.item);
                d.text(notNull(p.from.date));
                t.text(notNull(p.from.workTime));
                s.integer(p.from.postNo);
                r.text(notNull(p.from.relationNo));
            }
            if (asArrays(m_db, n)) {
                // Thousands of rows: in binary form on libpq's connection
                // (what waits to be sent goes first).
                collect(
                    runPgBinary(m_db, arraySql(),
                                PgBinaryValues()
                                    .text(w.value())
                                    .text(i.value())
                                    .text(d.value())
                                    .text(t.value())
                                    .text(s.value())
                                    .text(r.value())),
                    parts, out);
            } else {
                // On libpq's connection: a posting's write that waits goes in
                // the same round trip.
                const std::shared_ptr<const PgRows> rows =
                    m_db.runPg(QStringLiteral("SELECT * FROM kelvo_pair_windows(CAST(:w AS citext[]), CAST(:i AS "
                                              "citext[]), CAST(:d AS citext[]), CAST(:t AS citext[]), CAST(:s AS "
                                              "bigint[]), CAST(:r AS citext[]))"),
                               Params{{QStringLiteral("w"), w.value()},
                                      {QStringLiteral("i"), i.value()},
                                      {QStringLiteral("d"), d.value()},
                                      {QStringLiteral("t"), t.value()},
                                      {QStringLiteral("s"), s.value()},
                                      {QStringLiteral("r"), r.value()}});
                collect(*rows, parts, out);
            }
        } else {
            readLite(parts, out);
        }
        for (Result &r : out)
            sortRows(r.rows);
        return out;
    }

private:
    // SQLite: two statements kept on the connection, run for each pair: its
    // rows from the position on in ledger order, and the last row before.
    void readLite(const std::vector<Part> &parts, std::vector<Result> &out)
    {
        // Their texts (SQLite's alone), made once.
        static const QString where = QStringLiteral(" FROM ItemMoveTable WHERE WarehouseNo = ?1 AND ItemNo = ?2 AND "
                                                    "(ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo) ");
        static const QString rowsSql = QStringLiteral("SELECT ") + rowColumns(m_db) + where +
                                       QStringLiteral(">= (?3, ?4, ?5, ?6) ORDER BY ") + ledgerOrderSql(m_db, false);
        static const QString startSql = QStringLiteral("SELECT ") + rowColumns(m_db) + where +
                                        QStringLiteral("< (?3, ?4, ?5, ?6) ORDER BY ") + ledgerOrderSql(m_db, true) +
                                        QStringLiteral(" LIMIT 1");
        LiteStatement &rows = liteStatement(m_db, rowsSql);
        LiteStatement &start = liteStatement(m_db, startSql);
        for (size_t k = 0; k < parts.size(); ++k) {
            const Part &p = parts[k];
            Result &res = out[k];
            // Room for a month of a busy pair of a posting's few pairs: a
            // row is large to move.
            if (parts.size() <= 8)
                res.rows.reserve(64);
            for (LiteStatement *s : {&rows, &start}) {
                LiteUse use(*s);
                s->bind(1, p.wh).bind(2, p.item);
                s->bind(3, notNull(p.from.date)).bind(4, notNull(p.from.workTime));
                s->bind(5, p.from.postNo).bind(6, notNull(p.from.relationNo));
                while (s->next()) {
                    if (s == &start) {
                        res.hadStart = true;
                        res.start = readLiteRow(*s, 0);
                    } else {
                        res.rows.push_back(readLiteRow(*s, 0, res.rows.empty() ? nullptr : &res.rows.back()));
                    }
                }
            }
        }
    }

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
    static const LedgerRow *place(LedgerRow r, const Part &part, Result &res)
    {
        if (compareLedgerPositions(r.order, part.from) < 0) {
            res.hadStart = true;
            res.start = std::move(r);
            return &res.start;
        }
        res.rows.push_back(std::move(r));
        return &res.rows.back();
    }

    // PostgreSQL: the parts as arrays, each pair's rows and starting row
    // read through the ledger index.
    QString arraySql() const
    {
        QString cols = rowColumns(m_db);
        cols.replace(QStringLiteral("CAST(ctid AS TEXT)"), QStringLiteral("m.ctid"));
        const auto position = [this](const QString &op) {
            return QStringLiteral("(%1, %2, ItemMovePostNo, %3) %4 (p.d COLLATE \"C\", p.t COLLATE \"C\", p.s, "
                                  "p.r COLLATE \"C\")")
                .arg(orderColumn(m_db, {}, "ItemMoveDate"), orderColumn(m_db, {}, "ItemMoveWorkDate"),
                     orderColumn(m_db, {}, "RelationNo"), op);
        };
        return QStringLiteral("SELECT p.n - 1, x.* FROM unnest(CAST($1 AS citext[]), CAST($2 AS citext[]), "
                              "CAST($3 AS citext[]), CAST($4 AS citext[]), CAST($5 AS bigint[]), CAST($6 AS citext[])) "
                              "WITH ORDINALITY AS p(w, i, d, t, s, r, n) CROSS JOIN LATERAL (SELECT %1 FROM ItemMoveTable m "
                              "WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i AND ")
                   .arg(cols) +
               position(QStringLiteral(">=")) +
               QStringLiteral(" UNION ALL SELECT * FROM (SELECT %1 FROM ItemMoveTable m WHERE m.WarehouseNo = p.w "
                              "AND m.ItemNo = p.i AND ")
                   .arg(cols) +
               position(QStringLiteral("<")) + QStringLiteral(" ORDER BY ") + ledgerOrderSql(m_db, true) +
               QStringLiteral(" LIMIT 1) AS s) AS x");
    }

    Database &m_db;
};

// Unit cost of the latest receipt of a pair, by ledger order.
class NearPriceReader {
public:
    explicit NearPriceReader(Database &db)
        : m_near(db.statement(QStringLiteral("SELECT ItemMoveInUnitPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                                             "AND ItemNo = :i AND MoveType = '入库' AND ItemMoveInQuantity > 0 ORDER BY ") +
                              ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1")))
    {
    }
    double read(const QString &wh, const QString &item)
    {
        QSqlQuery &q = m_near.bind("w", wh).bind("i", item).exec();
        const double v = q.next() ? q.value(0).toDouble() : 0.0;
        m_near.finish();
        return v;
    }

    // The same for many pairs, fifty a statement; in the order given.
    static std::vector<double> read(Database &db, const std::vector<StockPair> &pairs)
    {
        std::vector<double> out(pairs.size(), 0.0);
        constexpr int kBatch = 50;
        for (size_t from = 0; from < pairs.size(); from += kBatch) {
            const int n = int(std::min<size_t>(kBatch, pairs.size() - from));
            QString sql;
            for (int i = 0; i < n; ++i) {
                const QString x = QString::number(i);
                if (i)
                    sql += QStringLiteral(" UNION ALL ");
                sql += QStringLiteral("SELECT * FROM (SELECT %1, ItemMoveInUnitPrice FROM ItemMoveTable "
                                      "WHERE WarehouseNo = :w%1 AND ItemNo = :i%1 AND MoveType = '入库' AND "
                                      "ItemMoveInQuantity > 0 ORDER BY ")
                           .arg(x) +
                       ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1) AS n") + x;
            }
            Prepared &stmt = db.statement(sql);
            for (int i = 0; i < n; ++i) {
                stmt.query().bindValue(2 * i, pairs[from + size_t(i)].warehouseNo);
                stmt.query().bindValue(2 * i + 1, pairs[from + size_t(i)].itemNo);
            }
            QSqlQuery &q = stmt.exec();
            while (q.next()) {
                const int part = q.value(0).toInt();
                if (part >= 0 && part < n)
                    out[from + size_t(part)] = q.value(1).toDouble();
            }
            stmt.finish();
        }
        return out;
    }

private:
    Prepared &m_near;
};

// Unit cost of the latest receipt among rows in ledger order; nullopt
// without one.
std::optional<double> lastReceiptUnit(const std::vector<LedgerRow> &rows)
{
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (it->in && it->inQty > 0)
            return it->inUnit;
    return std::nullopt;
}

// What comes back (a negative out row: a sales return, a count surplus)
// while the pair knows no unit cost (0) comes back at the unit cost the
// pair comes to know first: that of the first goods after it that enter
// with a quantity, where those bring a value of their own (a receipt, a
// stock-in, an opening). Where they are a transfer's or an assembly's
// receiving row (another pair's value) or nothing enters after it, it
// comes back at 0; so too where a value without goods comes first: the
// twin of a cover's difference that a transfer or an assembly passed on
// (isPassedOnTwin), or the firm's cost adjustment, which sets what the
// goods that came back are worth (a posting appended to a pair that knows
// a unit cost then finds nothing waiting for one). rows[i] is the row,
// `unit` the unit cost before it;
// nullopt where the rule does not apply. The unit cost to `places`
// decimals.
bool isPassedOnTwin(const LedgerRow &r);
std::optional<double> comeBackUnit(double unit, const std::vector<LedgerRow> &rows, size_t i,
                                   int places = CostState::kUnitPlaces)
{
    const LedgerRow &r = rows[i];
    if (r.in || quantitySign(r.outQty) >= 0 || unit != 0)
        return std::nullopt;
    for (size_t k = i + 1; k < rows.size(); ++k) {
        const LedgerRow &n = rows[k];
        if (isPassedOnTwin(n) || (n.in && quantityIsNothing(n.inQty) && n.moveCase == QStringLiteral("成本调整")))
            return std::nullopt;
        if (!n.in || quantitySign(n.inQty) <= 0)
            continue;
        if (n.moveCase == kTransferIn || n.moveCase == kAssemblyIn)
            return std::nullopt;
        const std::optional<double> u = amountOf(n.inPrice).per(n.inQty, places);
        if (!u || *u == 0)
            return std::nullopt;
        return u;
    }
    return std::nullopt;
}

// An in row that sets the value of the goods on hand rather than bringing
// goods: a return to a supplier (a negative quantity, or none, at the
// refund) or a cost adjustment (no quantity).
bool setsValue(const LedgerRow &r) { return r.in && quantitySign(r.inQty) <= 0; }

// The moving average's state after a row as the procedure leaves it: a
// value that a return or an adjustment leaves on no stock is booked at
// once (a row of its own, which the walks read past), so the empty stock
// is worth 0.
void settleNoStock(CostState &s, const LedgerRow &r)
{
    if (setsValue(r) && quantityIsNothing(s.qty)) {
        s.worth = Money();
    } else if (quantitySign(s.qty) > 0 && s.worth.units() < 0 && isPassedOnTwin(r)) {
        // A difference passed on beyond what the goods on hand are worth:
        // they are worth 0, the rest is booked at once.
        s.worth = Money();
        s.unit = 0;
    }
}

// The moving average of rows in ledger order from a state.
// One row of that walk; amountIn, where given, is what an in row now
// brings in place of its stored amount.
// ref numbers the entry the row owes (int(i) where not given).
void stepMoving(CostState &s, const std::vector<LedgerRow> &rows, size_t i, const Money *amountIn = nullptr,
                std::optional<int> ref = std::nullopt)
{
    const LedgerRow &r = rows[i];
    const int owing = ref.value_or(int(i));
    if (r.in) {
        s.receive(r.inQty, amountIn ? *amountIn : amountOf(r.inPrice), owing);
    } else {
        if (const std::optional<double> u = comeBackUnit(s.unit, rows, i))
            s.unit = *u;
        s.issue(r.outQty, owing);
    }
    settleNoStock(s, r);
}

void walkMoving(CostState &s, const std::vector<LedgerRow> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        stepMoving(s, rows, i);
}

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
                double &unit, double &value)
    {
        WindowReader::Part p{wh, item, {}};
        p.from.date = day;
        auto res = m_reader.read({p});
        rows = std::move(res[0].rows);
        qty = unit = value = 0;
        if (res[0].hadStart) {
            qty = res[0].start.balQty;
            unit = res[0].start.balUnit;
            value = res[0].start.balPrice;
        }
        return res[0].hadStart;
    }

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
    void addCosts(const QList<StockPair> &pairs, const QList<CostRow> &rows)
    {
        if (!m_db.isPostgres()) {
            PairRows(m_db).writeCostRows(pairs, rows);
            return;
        }
        m_costPairs += pairs;
        m_costRows += rows;
    }

    // A shortfall adjustment the cost procedure wrote before goes; one it
    // books now comes (the columns of insertSql, in order: its amount and
    // balance recorded, recordedAmount). Both run after the rewritten rows,
    // at the next flush.
    void remove(const QVariant &key) { m_removed.push_back(key); }
    void insert(QVariantList row)
    {
        const QString wh = row[3].toString(), item = row[4].toString();
        for (const int c : {8, 11})
            recordedAmount(amountOf(row[c].toDouble()), item, wh);
        m_inserted.push_back(std::move(row));
    }

    // A recomputed row of `pair`: its cost and balance recorded
    // (recordedAmount).
    void add(const StockPair &pair, const QVariant &key, double outUnit, Money outPrice, double bq, double bu, Money bp)
    {
        m_pending.push_back({key, outUnit, recordedAmount(outPrice, pair.itemNo, pair.warehouseNo).toDouble(), bq, bu,
                             recordedAmount(bp, pair.itemNo, pair.warehouseNo).toDouble()});
        if (int(m_pending.size()) == m_batch)
            flushRows();
    }

    void flush()
    {
        flushRows();
        writeAdjustments();
    }

private:
    void writeAdjustments()
    {
        if (m_removed.empty() && m_inserted.empty())
            return;
        const QString del = m_db.isPostgres()
                                ? QStringLiteral("DELETE FROM ItemMoveTable WHERE ctid = CAST(:k AS tid)")
                                : QStringLiteral("DELETE FROM ItemMoveTable WHERE rowid = :k");
        for (const QVariant &key : m_removed)
            m_db.exec(del, {{QStringLiteral("k"), m_db.isPostgres() ? QVariant(tidText(key)) : key}});
        m_removed.clear();
        for (const QVariantList &row : m_inserted) {
            Params values;
            for (qsizetype c = 0; c < row.size(); ++c)
                values.append({QStringLiteral("a") + QString::number(c), row[c]});
            m_db.exec(QStringLiteral("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, "
                                     "MoveType, MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, "
                                     "ItemMoveInPrice, ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, "
                                     "ItemMoveStocksQuantity, ItemMoveStocksUnitPrice, ItemMoveStocksPrice, "
                                     "ItemMoveInTaxPrice, ItemMoveWorkDate, ItemMovePostNo) VALUES (:a0, :a1, :a2, :a3, "
                                     ":a4, :a5, :a6, :a7, 0, 0, 0, 0, 0, :a8, :a9, :a10, :a11, 0, :a12, :a13)"),
                      values);
        }
        m_inserted.clear();
    }

public:
    void flushRows()
    {
        if (m_pending.empty()) {
            // Nothing reads what they write before the next statement, which
            // sends them first (or the commit, with them).
            for (const Part &part : takeParts())
                m_db.queuePg(part.sql, valuesOf({part}));
            return;
        }
        if (m_db.isPostgres())
            runArrays();
        else
            runLite();
        m_pending.clear();
    }

private:
    struct Pending {
        QVariant key;
        double ou, op, bq, bu, bp;
    };
    // The numbers of a row by the statement's names for their arrays (the
    // row's address is "k").
    static constexpr std::array<std::pair<const char *, double Pending::*>, 5> kNumbers{
        {{"ou", &Pending::ou}, {"op", &Pending::op}, {"bq", &Pending::bq}, {"bu", &Pending::bu}, {"bp", &Pending::bp}}};

    // The values of the parts, by name.
    static Params valuesOf(const QList<Part> &parts)
    {
        Params values;
        for (const Part &part : parts)
            for (const auto &[name, value] : part.values)
                values.append({QString::fromLatin1(name), value});
        return values;
    }

    // Rows above which a statement goes in binary form (PostgreSQL).
    static constexpr size_t kBinaryRows = 50;

    static constexpr const char *kSet = "UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = v.column2, ItemMoveOutPrice = "
                                        "v.column3, ItemMoveStocksQuantity = v.column4, ItemMoveStocksUnitPrice = "
                                        "v.column5, ItemMoveStocksPrice = v.column6 FROM ";

    // SQLite: two statements kept on the connection, the rows by their
    // rowids: one that rewrites kLiteRows rows at a run, so that the engine
    // sets the statement up once for them (for a row alone that costs more
    // than the rewrite itself), and one for a row, for the rows left over
    // (fewer do not gain by a statement of their own). A row that stands
    // twice in what waits goes one at a time, in order (the last write
    // stands).
    static constexpr size_t kLiteRows = 16;

    static const QString &liteSql(size_t rows)
    {
        static const std::array<QString, 2> texts = [] {
            std::array<QString, 2> t;
            t[0] = QStringLiteral("UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = ?2, ItemMoveOutPrice = ?3, "
                                  "ItemMoveStocksQuantity = ?4, ItemMoveStocksUnitPrice = ?5, ItemMoveStocksPrice = ?6 "
                                  "WHERE rowid = ?1");
            static const char *const columns[] = {"ItemMoveOutUnitPrice", "ItemMoveOutPrice", "ItemMoveStocksQuantity",
                                                  "ItemMoveStocksUnitPrice", "ItemMoveStocksPrice"};
            QString sql = QStringLiteral("UPDATE ItemMoveTable SET ");
            for (size_t c = 0; c < 5; ++c) {
                sql += (c ? QStringLiteral(", ") : QString()) + QLatin1String(columns[c]) + QStringLiteral(" = CASE rowid");
                for (size_t r = 0; r < kLiteRows; ++r)
                    sql += QStringLiteral(" WHEN ?%1 THEN ?%2").arg(6 * r + 1).arg(6 * r + 2 + c);
                sql += QStringLiteral(" END");
            }
            sql += QStringLiteral(" WHERE rowid IN (");
            for (size_t r = 0; r < kLiteRows; ++r)
                sql += (r ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(6 * r + 1);
            t[1] = sql + QLatin1Char(')');
            return t;
        }();
        return texts[rows == 1 ? 0 : 1];
    }

    void runLite()
    {
        std::vector<qint64> keys;
        keys.reserve(m_pending.size());
        for (const Pending &p : m_pending)
            keys.push_back(p.key.toLongLong());
        std::vector<qint64> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        const bool twice = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        for (size_t at = 0; at < m_pending.size();) {
            const size_t n = !twice && m_pending.size() - at >= kLiteRows ? kLiteRows : 1;
            // Looked up once a writer (a long text is long to hash).
            LiteStatement *&kept = m_lite[n == 1 ? 0 : 1];
            if (!kept)
                kept = &liteStatement(m_db, liteSql(n));
            LiteStatement &s = *kept;
            LiteUse use(s);
            for (size_t r = 0; r < n; ++r) {
                const Pending &p = m_pending[at + r];
                const int b = int(6 * r);
                s.bind(b + 1, keys[at + r]).bind(b + 2, p.ou).bind(b + 3, p.op).bind(b + 4, p.bq).bind(b + 5, p.bu);
                s.bind(b + 6, p.bp);
            }
            s.run();
            at += n;
        }
    }

    // PostgreSQL: six arrays, whatever the number of rows, so that the
    // server reads six values instead of six a row. Many rows go in binary
    // form on libpq's connection (the server neither parses nor the program
    // writes thousands of numbers as text); a few keep the statement the
    // connection keeps prepared.
    void runArrays()
    {
        // The waiting parts by the statement's parts: each changes another
        // table than the ledger, so the order in which they run does not
        // matter.
        const QList<Part> waiting = takeParts();
        QString with;
        for (qsizetype i = 0; i < waiting.size(); ++i)
            with += QStringLiteral("%1c%2 AS (%3)")
                        .arg(i ? QStringLiteral(", ") : QStringLiteral("WITH "), QString::number(i), waiting[i].sql);
        if (!with.isEmpty())
            with += QLatin1Char(' ');
        const QString sql =
            with + QLatin1String(kSet) +
            QStringLiteral(
                "unnest(CAST(:k AS tid[]), CAST(:ou AS DOUBLE PRECISION[]), CAST(:op AS DOUBLE PRECISION[]), "
                "CAST(:bq AS DOUBLE PRECISION[]), CAST(:bu AS DOUBLE PRECISION[]), "
                "CAST(:bp AS DOUBLE PRECISION[])) AS v(column1, column2, column3, column4, column5, column6) "
                "WHERE ItemMoveTable.ctid = v.column1");
        if (m_pending.size() > kBinaryRows) {
            std::vector<qint64> keys;
            keys.reserve(m_pending.size());
            for (const Pending &p : m_pending)
                keys.push_back(tidNumber(p.key));
            const Params texts = valuesOf(waiting);
            // The values in the order of the statement's placeholders (the
            // few texts this statement takes, each turned once a thread).
            thread_local QHash<QString, std::pair<QString, QStringList>> turned;
            auto found = turned.constFind(sql);
            if (found == turned.constEnd()) {
                if (turned.size() > 64)
                    turned.clear();
                QStringList names;
                const QString positional = positionalStatement(sql, names);
                found = turned.insert(sql, {positional, names});
            }
            const QString &positional = found->first;
            const QStringList &names = found->second;
            PgBinaryValues values;
            for (const QString &name : names) {
                const auto number = std::find_if(kNumbers.begin(), kNumbers.end(),
                                                 [&](const auto &n) { return name == QLatin1String(n.first); });
                if (name == QLatin1String("k")) {
                    values.tidArray(keys);
                } else if (number != kNumbers.end()) {
                    std::vector<double> column;
                    column.reserve(m_pending.size());
                    for (const Pending &p : m_pending)
                        column.push_back(p.*number->second);
                    values.float8Array(column);
                } else {
                    const auto t =
                        std::find_if(texts.begin(), texts.end(), [&](const auto &v) { return v.first == name; });
                    values.text(t != texts.end() ? t->second.toString() : QString());
                }
            }
            runPgBinary(m_db, positional, values);
            return;
        }
        // Nothing reads the rewritten rows before the next statement, which
        // sends this one first (or the commit, with it).
        Params values = valuesOf(waiting);
        ArrayLiteral k;
        for (const Pending &p : m_pending)
            k.tid(tidNumber(p.key));
        values.append({QStringLiteral("k"), k.value()});
        for (const auto &[name, member] : kNumbers) {
            ArrayLiteral column;
            for (const Pending &p : m_pending)
                column.number(p.*member);
            values.append({QString::fromLatin1(name), column.value()});
        }
        m_db.queuePg(sql, values);
    }

    // The parts that wait, the cost rows as one, and none after.
    QList<Part> takeParts()
    {
        QList<Part> out;
        if (!m_costPairs.isEmpty()) {
            ArrayLiteral ci, cw, ca, cn, cq, cv, co;
            for (qsizetype i = 0; i < m_costPairs.size(); ++i) {
                ci.text(m_costPairs[i].itemNo);
                cw.text(m_costPairs[i].warehouseNo);
                ca.number(m_costRows[i].area);
                if (m_costRows[i].keepNearIn)
                    cn.null();
                else
                    cn.number(m_costRows[i].nearIn);
                if (const auto &st = m_costRows[i].state) {
                    cq.number(st->qty);
                    cv.number(st->value());
                } else {
                    cq.null();
                    cv.null();
                }
                if (const QString o = owedOf(m_costRows[i]); !o.isEmpty())
                    co.text(o);
                else
                    co.null();
            }
            out.append({QStringLiteral("UPDATE StockinUnitPriceTable SET AreaUnitPrice = p.a, NearInUnitPrice = "
                                       "COALESCE(p.near, StockinUnitPriceTable.NearInUnitPrice), AreaStocksQuantity = "
                                       "p.sq, AreaStocksPrice = p.sv, AreaStocksOwed = p.so FROM unnest(CAST(:ci AS "
                                       "citext[]), CAST(:cw AS citext[]), CAST(:ca AS DOUBLE PRECISION[]), CAST(:cn AS "
                                       "DOUBLE PRECISION[]), CAST(:cq AS DOUBLE PRECISION[]), CAST(:cv AS DOUBLE "
                                       "PRECISION[]), CAST(:co AS text[])) AS p(i, w, a, near, sq, sv, so) WHERE "
                                       "StockinUnitPriceTable.ItemNo = p.i AND StockinUnitPriceTable.WarehouseNo = p.w"),
                        {{"ci", ci.value()},
                         {"cw", cw.value()},
                         {"ca", ca.value()},
                         {"cn", cn.value()},
                         {"cq", cq.value()},
                         {"cv", cv.value()},
                         {"co", co.value()}}});
        }
        out += m_parts;
        m_costPairs.clear();
        m_costRows.clear();
        m_parts.clear();
        return out;
    }

    Database &m_db;
    const int m_batch;
    std::array<LiteStatement *, 2> m_lite{};
    std::vector<Pending> m_pending;
    std::vector<QVariant> m_removed;
    std::vector<QVariantList> m_inserted;
    QList<StockPair> m_costPairs;
    QList<CostRow> m_costRows;
    QList<Part> m_parts;
};

const QString kCostAdjust = QStringLiteral("成本调整");

// A row the cost procedure books itself: the difference between what a
// shortfall was priced at and what covered it (出库 成本调整, no quantity,
// the difference as its cost), right after the row of the goods that
// covered it (same document, line, date and entry time), its note naming
// the row that took the stock below zero. Cost adjustments that users post
// are 入库 rows.
bool isShortfallAdjustment(const LedgerRow &r) { return !r.in && r.moveCase == kCostAdjust; }

// What a cover booked against a transfer or an assembly part, at the pair
// the goods went to (passOn): 入库 成本调整 numbered "<covering>-<issue>".
// The walks read it as a value of its own (a cost adjustment); only the
// issuing pair's walk writes or removes it.
bool isPassedOnTwin(const LedgerRow &r)
{
    return r.in && r.moveCase == kCostAdjust && !shortfallCorrectedNumber(r.order.relationNo).isEmpty();
}

// Its document number: that of the goods that covered the shortfall, then
// that of the row it corrects ("CR0005-XC0002"): it stands right after the
// covering document's rows in the ledger order, and a document's own rows
// stay its own.
// A twin that was itself passed on from a receiving pair's row
// ("<covering>-<issue>-<the transfer or assembly that took the goods on>")
// numbers what it books by its covering document and the document it
// came with, so that every number names at most the covering document,
// one document in between and the corrected one.
QString shortfallNumber(const QString &covering, const QString &corrected)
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
        second + 1 < rest.size() && rest.at(second) == QLatin1Char('-'))
        return covering.left(first) + QLatin1Char('-') + rest.mid(second + 1) + QLatin1Char('-') + corrected;
    return covering + QLatin1Char('-') + corrected;
}

QString shortfallNote(const QString &relationNo, int itm)
{
    return relationNo.isEmpty() ? QStringLiteral("欠库成本调整")
                                : QStringLiteral("欠库出库【%1】第%2项的成本调整").arg(relationNo, QString::number(itm));
}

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
    QString passes;
};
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

QString lineBoundText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中的出库成本超出其入库成本的范围").arg(item, wh);
}

QString emptyWorthText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中库存为零而成本金额不为零").arg(item, wh);
}

QString negativeHeldText(const QString &item, const QString &wh, const QString &document)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中经单据【%3】后尚有库存而成本金额小于零").arg(item, wh, document);
}

// A value in ten-thousandths, exact.
mpq_class unitsOf(Money m) { return mpq_class(mpz_class(static_cast<long>(m.units()))); }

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

    void enter(const mpq_class &u)
    {
        if (!any || compareRationals(u, lo()) < 0) {
            m_lo.set(u);
            loD = m_lo.approx();
        }
        if (!any || compareRationals(u, hi()) > 0) {
            m_hi.set(u);
            hiD = m_hi.approx();
        }
        any = true;
    }
    // An amount over its quantity (above zero).
    void enter(Money amount, double qty)
    {
        if (any) {
            const double u = double(amount.units()) / qty;
            const double margin = 1e-9 * (std::fabs(loD) + std::fabs(hiD)) + 1e-6;
            if (u > loD + margin && u < hiD - margin)
                return;
        }
        // A whole quantity of fewer than 2^53 pieces is its own decimal
        // (as exactQuantity reads it): the unit cost is amount / qty.
        if (qty >= 1 && qty < 9007199254740992.0 && qty == std::trunc(qty)) {
            const std::int64_t n = amount.units(), d = static_cast<std::int64_t>(qty);
            if (!any || m_lo.compare(n, d) > 0) {
                m_lo.set(n, d);
                loD = m_lo.approx();
            }
            if (!any || m_hi.compare(n, d) < 0) {
                m_hi.set(n, d);
                hiD = m_hi.approx();
            }
            any = true;
            return;
        }
        if (any && within(amount, qty))
            return;
        enter(unitsOf(amount) / exactQuantity(qty));
    }

private:
    // Whether amount ÷ qty lies within [lo, hi], exactly: a quantity of
    // whole ten-thousandths against bounds of 64-bit parts by 128-bit
    // products (every product stays below 2^127), any other by rationals.
    bool within(Money amount, double qty) const
    {
        const std::optional<Money> q = Money::fromDouble(qty);
        if (q && q->toDouble() == qty && q->units() > 0 && m_lo.small && m_hi.small) {
            // amount / (q / 10000) against n / d: amount × 10000 × d against n × q.
            const auto side = [&](const Bound &b) {
                const __int128 l = static_cast<__int128>(amount.units()) * 10000 * b.den;
                const __int128 r = static_cast<__int128>(b.num) * q->units();
                return l < r ? -1 : l > r ? 1 : 0;
            };
            if (amount.units() > -(std::int64_t(1) << 48) && amount.units() < (std::int64_t(1) << 48))
                return side(m_lo) >= 0 && side(m_hi) <= 0;
        }
        const mpq_class u = unitsOf(amount) / exactQuantity(qty);
        return u >= lo() && u <= hi();
    }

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
    LineBounds(const QString &item, const QString &wh, size_t rows)
        : m_item(item), m_wh(wh), m_slack(static_cast<long>(rows)), m_slackD(double(rows))
    {
    }

    // What the stock held before (an opening). With unitHeld (the moving
    // average) the unit cost the balance carries is an average of goods
    // that entered as much as its value a unit is: the two differ by the
    // rounding of every issue before, and an issue of the last pieces and
    // beyond goes at a mix of the two, so both bound it.
    void opening(double qty, double unit, Money worth, bool had, bool unitHeld = false)
    {
        if (!had)
            return;
        if (quantitySign(qty) > 0) {
            m_range.enter(worth, qty);  // what it holds, a unit
            if (unitHeld && unit > 0)
                enter(mpq_class(unit) * 10000);
        } else if (unit != 0) {
            enter(mpq_class(unit) * 10000);  // the last known unit cost, of goods that entered before
        }
    }
    // The unit cost of goods that enter the pair later, taken now (what
    // comes back while nothing is known: see comeBackUnit).
    void known(double unit) { enter(mpq_class(unit) * 10000); }
    // Goods that came in: a positive quantity at its amount.
    void entered(double qty, Money amount)
    {
        if (quantitySign(qty) > 0)
            m_range.enter(amount, qty);
    }
    // The stock on hand after a return to a supplier or a cost adjustment,
    // worth what the firm set (ten-thousandths a unit).
    void holding(const mpq_class &unit) { enter(unit); }
    // Goods that came in at an exact unit cost (ten-thousandths a unit):
    // a transfer in at what its sender's goods cost, before the amount
    // it carries was rounded (a few of the smallest pieces carry 0.0000
    // or 0.0001 whatever they cost).
    void enteredAt(const mpq_class &unit) { enter(unit); }
    // An out line of a positive quantity and its cost.
    void line(double qty, Money cost) const
    {
        if (quantitySign(qty) <= 0)
            return;
        // Most lines lie well inside their bounds: doubles see that (with
        // a margin far above their rounding), and only a line near a bound
        // is compared exactly.
        const UnitRange &r = m_range;
        const double cd = double(cost.units());
        const double margin = 1e-9 * (std::fabs(cd) + std::fabs(r.hiD * qty) + std::fabs(r.loD * qty)) + 1;
        if (cd >= -m_slackD + margin &&
            (!r.any || (cd >= r.loD * qty - m_slackD + margin && cd <= r.hiD * qty + m_slackD - margin)))
            return;
        const mpq_class c = unitsOf(cost), q = exactQuantity(qty);
        if (c < -m_slack || (r.any && (c < r.lo() * q - m_slack || c > r.hi() * q + m_slack)))
            throw CostRefused(lineBoundText(m_item, m_wh), m_item, m_wh);
    }
    void balance(double qty, Money worth) const
    {
        if (quantityIsNothing(qty) && worth.units() != 0)
            throw CostRefused(emptyWorthText(m_item, m_wh), m_item, m_wh);
    }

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

// The name an owing ledger row is kept by: its document, line and MoveCase.
OwedName owedNameOf(const LedgerRow &r) { return OwedName(r.order.relationNo, r.order.itm, r.moveCase); }

// The rows of a pair before a position (its itm and direction not used),
// newest first: the ledger read backwards from there, a page of 100 rows a
// statement, each row handed to `take` until it returns false or the
// pair's first row was read. outOnly: its out rows of a quantity above 0
// only. The caller asks for the same text nowhere in `take`.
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

// The last out row of a pair before a position that a value left on no
// stock may correct (takesWriteOff), read back: its document and line.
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

// Where a twin that came when its pair held nothing goes: the goods it
// corrects came in by its corrected document's receiving row. forGood:
// the last row after that one that took some of them away for good (an
// issue for good or a return to the supplier, the stock above zero
// before it; an issue before they came in took other goods). Else: the
// last transfer's issue or assembly part after it, which passes the value
// on to where those goods went. rows[i] is the twin, rows[0, i) the rows
// before it read (qtyAt: the pair's quantity at the twin); the ledger
// before them is read back, as far as that receiving row. nullopt where
// no such row stands: its document, line and MoveCase.
std::optional<std::tuple<QString, int, QString>> goodsWentOn(Database &db, const QString &wh, const QString &item,
                                                            const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                            bool forGood)
{
    const QString came = shortfallCorrectedNumber(rows[i].order.relationNo);
    // The quantity after the row looked at, rows taken newest first from
    // the twin's (qtyAt): a row took some of the goods on hand only where
    // the stock before it was above zero.
    double after = qtyAt;
    // 1 the row takes it, -1 the goods came in here (no row after took
    // them), 0 neither.
    const auto verdict = [&](const LedgerRow &r) {
        const double before = quantityBeforeRow(r, after);
        after = before;
        if (receivesTwinsGoods(r, came))
            return -1;
        if (forGood)
            return (takesWriteOff(r) || (r.in && quantitySign(r.inQty) < 0)) && quantitySign(before) > 0 ? 1 : 0;
        return !r.in && quantitySign(r.outQty) > 0 && passesValueOn(r.moveCase) ? 1 : 0;
    };
    for (size_t k = i; k-- > 0;) {
        if (const int v = verdict(rows[k]); v > 0)
            return std::tuple{rows[k].order.relationNo, rows[k].order.itm, rows[k].moveCase};
        else if (v < 0)
            return std::nullopt;
    }
    if (came.isEmpty())
        return std::nullopt;
    std::optional<std::tuple<QString, int, QString>> found;
    rowsBefore(db, wh, item, rows.front().order, false, [&](const LedgerRow &row) {
        const int v = verdict(row);
        if (v > 0)
            found = std::tuple{row.order.relationNo, row.order.itm, row.moveCase};
        return v == 0;
    });
    return found;
}

// Whether the goods a twin corrects, taken on by document `wentOn`, go
// back to a pair its value came from: one that the twin's document sent
// them from, or one its covering document stands at. A value never goes
// round to where it came from.
bool goesBackRound(Database &db, const LedgerRow &twin, const QString &wentOn)
{
    const QString came = shortfallCorrectedNumber(twin.order.relationNo);
    Prepared &round = db.statement(QStringLiteral(
        "SELECT 1 FROM ItemMoveTable a JOIN ItemMoveTable b ON a.WarehouseNo = b.WarehouseNo AND a.ItemNo = b.ItemNo "
        "WHERE ((a.RelationNo = :c AND a.MoveCase IN (:o1, :o2)) OR a.RelationNo = :v) AND b.RelationNo = :n AND "
        "b.MoveCase IN (:i1, :i2) LIMIT 1"));
    const bool back = round.bind("c", came)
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
std::optional<std::vector<BookedAdjustment>> twinShares(Database &db, const QString &wh, const QString &item,
                                                       const std::vector<LedgerRow> &rows, size_t i, double qtyAt,
                                                       Money amount)
{
    const LedgerRow &twin = rows[i];
    const QString came = shortfallCorrectedNumber(twin.order.relationNo);
    if (came.isEmpty() || quantitySign(qtyAt) > 0)
        return std::nullopt;
    double after = qtyAt;
    mpq_class gone, on;
    std::optional<LedgerRow> forGood, wentOn;
    // -1 the receiving row (the scan ends), 0 go on.
    const auto look = [&](const LedgerRow &r) {
        const double before = quantityBeforeRow(r, after);
        after = before;
        if (receivesTwinsGoods(r, came))
            return -1;
        const double qty = r.in ? -r.inQty : r.outQty;
        if (quantitySign(before) <= 0 || quantitySign(qty) <= 0)
            return 0;
        const mpq_class taken = exactQuantity(std::min(qty, before));
        if (takesWriteOff(r) || r.in) {
            gone += taken;
            if (!forGood)
                forGood = r;
        } else if (passesValueOn(r.moveCase)) {
            on += taken;
            if (!wentOn)
                wentOn = r;
        }
        return 0;
    };
    bool ended = false;
    for (size_t k = i; k-- > 0 && !ended;)
        ended = look(rows[k]) < 0;
    if (!ended)
        rowsBefore(db, wh, item, rows.front().order, false, [&](const LedgerRow &row) {
            ended = look(row) < 0;
            return !ended;
        });
    if (!ended || !wentOn)
        return std::nullopt;
    if (goesBackRound(db, twin, wentOn->order.relationNo))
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

// The MoveCase of each owing row named: the one it is named with, else
// (named before names kept it) that of its out row of that document and
// line in the pair, read back, empty where none stands.
std::vector<QString> owedCases(Database &db, const QString &wh, const QString &item, const OwedNames &names)
{
    std::vector<QString> cases;
    cases.reserve(names.size());
    Prepared *q = nullptr;
    for (const OwedName &n : names) {
        if (!n.moveCase.isEmpty()) {
            cases.push_back(n.moveCase);
            continue;
        }
        if (!q)
            q = &db.statement(QStringLiteral("SELECT MoveCase FROM ItemMoveTable WHERE RelationNo = :r AND Itm = :t "
                                             "AND WarehouseNo = :w AND ItemNo = :i AND MoveType = :o"));
        QSqlQuery &r = q->bind("r", n.first).bind("t", n.second).bind("w", wh).bind("i", item).bind("o", kOut).exec();
        cases.push_back(r.next() ? r.value(0).toString() : QString());
        q->finish();
    }
    return cases;
}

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
                OwedNames &names, std::vector<QString> *cases = nullptr)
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

// The moving average's state kept at the latest month start at or before
// `day` ("yyyy-MM-dd"), below zero with the rows that owe its entries
// (MonthMovingState): its month ("yyyy-MM-01") into `month`. False where
// none is kept (or its entries do not hold it).
bool keptMonthState(Database &db, const StockPair &pair, const QString &day, QString &month, CostState &state,
                    OwedNames &owed);

// Recomputes the cost and balance columns of queued pairs, fifty pairs a
// statement, and the cost rows of those that ask for it.
class Recomputer {
public:
    Recomputer(Database &db, Method method) : m_db(db), m_reader(db), m_writer(db), m_method(method)
    {
        if (method == Method::Fixed)
            m_fixed = &db.statement(QStringLiteral("SELECT ItemUnitPrice FROM ItemTable WHERE ItemNo = :i"));
    }

    // Queues a pair, stale from a position on.
    // before: under the moving average, the state just before `from` with
    // its entries named (a cost row's, all of whose rows stand before it),
    // taken where it is the balance the window starts from.
    void pair(const QString &wh, const QString &item, LedgerKey from, bool writeCost,
              const std::optional<CostRow> &before = std::nullopt)
    {
        if (m_method == Method::Monthly) {
            // A month's average moves with each of its rows: the month is
            // recomputed from its first day.
            from.date = from.date.left(7) + QStringLiteral("-01");
            from.workTime.clear();
            from.postNo = 0;
            from.relationNo.clear();
        }
        m_jobs.push_back({wh, item, from, writeCost, before});
        // PostgreSQL reads the pairs of a document by one statement; SQLite
        // fifty pairs a statement.
        if (int(m_jobs.size()) == (m_db.isPostgres() ? 2000 : WindowReader::kBatch))
            runJobs();
    }

    void finish()
    {
        runJobs();
        if (m_db.isPostgres()) {
            // The sales lines take their costs with the last ledger rows.
            salesCosts(m_deliveryCosts, "SalesDetailTable", "SalesNo", "SalesCostPrice", false, "d");
            salesCosts(m_returnCosts, "SalesBackoutDetailTable", "SalesBackoutNo", "SalesBackoutCostPrice", true, "r");
        }
        m_writer.flush();
    }

    // What the recomputed rows mean beyond their own pair: the amount of
    // every transfer issue seen (its receiving row must take it) and, under
    // the moving average, the new cost of the delivery and return rows
    // whose cost moved (their lines carry it).
    struct OutRow {
        QString relationNo;
        int itm = 0;
        Money amount;
        StockPair pair;  // the issuing pair (transfer and assembly issues)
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
        Money amount;       // added to the issue's cost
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
    static std::vector<OutRow> lastOfEachLine(const std::vector<OutRow> &given)
    {
        std::vector<OutRow> rows;
        QHash<QString, size_t> last;
        for (size_t i = 0; i < given.size(); ++i)
            last.insert(given[i].relationNo.toLower() + QChar(0x1f) + QString::number(given[i].itm), i);
        for (size_t i = 0; i < given.size(); ++i)
            if (last.value(given[i].relationNo.toLower() + QChar(0x1f) + QString::number(given[i].itm)) == i)
                rows.push_back(given[i]);
        return rows;
    }

private:
    struct Job {
        QString wh, item;
        LedgerKey from;
        bool writeCost;
        std::optional<CostRow> before;
    };

    void runJobs()
    {
        if (m_jobs.empty())
            return;
        std::vector<WindowReader::Part> parts;
        for (const Job &j : m_jobs)
            parts.push_back({j.wh, j.item, j.from});
        const std::vector<WindowReader::Result> res = m_reader.read(parts);
        for (size_t i = 0; i < m_jobs.size(); ++i) {
            const Job &j = m_jobs[i];
            const WindowReader::Result &r = res[i];
            m_pair = StockPair{j.wh, j.item};
            const double q0 = r.hadStart ? r.start.balQty : 0.0;
            const double u0 = r.hadStart ? r.start.balUnit : 0.0;
            const double v0 = r.hadStart ? r.start.balPrice : 0.0;
            switch (m_method) {
            case Method::Moving: {
                CostState start = CostState::at(q0, u0, v0);
                OwedNames startNames;
                if (j.before && j.before->state && r.hadStart && quantitySign(start.qty) < 0 &&
                    !differs(j.before->state->qty, start.qty) && j.before->state->worth == start.worth &&
                    !j.before->owed.empty()) {
                    start.shortfall = j.before->state->shortfall;
                    startNames = j.before->owed;
                }
                // Below zero and not the cost row's state: the entries of
                // the state kept at the month's start, walked on to the
                // window (else read back from the ledger in moving()).
                if (quantitySign(start.qty) < 0 && startNames.empty() && r.hadStart)
                    owedFromKeptMonth(j, r, start, startNames);
                OwedNames endNames;
                const CostState s = moving(r.rows, start, j, r.hadStart, startNames, endNames);
                if (j.writeCost)
                    writeCost(j, s, r.rows, !r.hadStart && r.rows.empty(), endNames);
                break;
            }
            case Method::Monthly:
                break;
            case Method::Fixed:
                fixed(r.rows, j.item, q0);
                break;
            }
            if (m_method != Method::Moving && j.writeCost && !r.hadStart) {
                // The window is the whole ledger of the pair: its moving
                // average is known.
                CostState s;
                walkMoving(s, r.rows);
                OwedNames names;
                nameOwed(s, names, [&r](int k) { return owedNameOf(r.rows[size_t(k)]); });
                writeCost(j, s, r.rows, r.rows.empty(), names);
            }
        }
        m_jobs.clear();
        writeCosts();
        if (!m_passedMonths.first.isEmpty())
            keepMonthStates(m_db, std::exchange(m_passedMonths.first, {}), std::exchange(m_passedMonths.second, {}),
                            std::exchange(m_passedStates.first, {}), std::exchange(m_passedStates.second, {}));
    }

    // The cost row of a pair takes the average and the unit cost of its
    // latest receipt: the last one among the rows read when there is one,
    // else read for all such pairs at once; written together.
    // A pair without a ledger row keeps no state (a posting starts such a
    // pair from nothing).
    void writeCost(const Job &j, const CostState &moving, const std::vector<LedgerRow> &rows, bool noLedger,
                   const OwedNames &owed)
    {
        const std::optional<double> near = lastReceiptUnit(rows);
        CostRow row{moving.unit, near.value_or(0.0)};
        if (!noLedger) {
            row.state = moving;
            row.owed = owed;
        }
        m_costs.push_back({StockPair{j.wh, j.item}, row, !near.has_value()});
    }

    void writeCosts()
    {
        if (m_costs.empty())
            return;
        std::vector<StockPair> unknown;
        for (const PendingCost &c : m_costs)
            if (c.readNear)
                unknown.push_back(c.pair);
        const std::vector<double> near = NearPriceReader::read(m_db, unknown);
        QList<StockPair> pairs;
        QList<CostRow> rows;
        size_t k = 0;
        for (PendingCost &c : m_costs) {
            if (c.readNear)
                c.row.nearIn = near[k++];
            pairs.append(c.pair);
            rows.append(c.row);
        }
        m_writer.addCosts(pairs, rows);
        m_costs.clear();
    }

    // PostgreSQL: the costs of sales lines as a part of the ledger writer's
    // next statement, three arrays named after `prefix`.
    void salesCosts(const std::vector<OutRow> &given, const char *table, const char *key, const char *column,
                    bool negate, const char *prefix)
    {
        const std::vector<OutRow> rows = lastOfEachLine(given);
        if (rows.empty())
            return;
        ArrayLiteral nos, itms, costs;
        for (const OutRow &o : rows) {
            nos.text(o.relationNo);
            itms.integer(o.itm);
            costs.number((negate ? -o.amount : o.amount).toDouble());
        }
        const QByteArray p(prefix);
        LedgerWriter::Part part;
        part.sql = QStringLiteral("UPDATE %1 SET %2 = %4.c FROM unnest(CAST(:%4n AS citext[]), CAST(:%4i AS INTEGER[]), "
                                  "CAST(:%4c AS DOUBLE PRECISION[])) AS %4(n, i, c) WHERE %1.%3 = %4.n AND %1.Itm = %4.i")
                       .arg(QLatin1String(table), QLatin1String(column), QLatin1String(key), QLatin1String(p));
        part.values = {{p + 'n', nos.value()}, {p + 'i', itms.value()}, {p + 'c', costs.value()}};
        m_writer.addPart(std::move(part));
    }

    // An out row leaves at outPrice.
    void noteOut(const LedgerRow &r, Money outPrice)
    {
        if (r.moveCase == kTransferOut) {
            m_transferOuts.push_back({r.order.relationNo, r.order.itm, outPrice, m_pair});
        } else if (r.moveCase == kAssemblyOut) {
            m_assemblyOuts.push_back({r.order.relationNo, r.order.itm, outPrice, m_pair});
        } else if (m_method == Method::Moving && amountOf(r.outPrice) != outPrice) {
            if (r.moveCase == kDelivery)
                m_deliveryCosts.push_back({r.order.relationNo, r.order.itm, outPrice});
            else if (r.moveCase == kSalesReturn)
                m_returnCosts.push_back({r.order.relationNo, r.order.itm, outPrice});
        }
    }

    // Amounts are money and compare exactly; unit costs and quantities are
    // kept as they come.
    void store(const LedgerRow &r, double outUnit, Money outPrice, double bq, double bu, Money bp)
    {
        if (!r.in)
            noteOut(r, outPrice);
        if (!differs(r.outUnit, outUnit) && amountOf(r.outPrice) == outPrice && !quantityDiffers(r.balQty, bq) &&
            !differs(r.balUnit, bu) && amountOf(r.balPrice) == bp)
            return;
        m_writer.add(m_pair, r.key, outUnit, outPrice, bq, bu, bp);
    }

    // The rows a document's position books, each a row of its own after
    // its last row there: the row's balance before them, each one's after
    // it.
    void book(const LedgerRow &r, const CostState &s, const std::vector<BookedAdjustment> &booked, Money &before)
    {
        Money bal = before;
        for (const BookedAdjustment &a : booked) {
            bal = minus(bal, a.amount);
            m_writer.insert({r.date, shortfallNumber(r.order.relationNo, a.no), r.order.itm, m_pair.warehouseNo,
                             m_pair.itemNo, kOut, kCostAdjust, a.note.isEmpty() ? shortfallNote(a.no, a.itm) : a.note,
                             a.amount.toDouble(), s.qty, s.unit, bal.toDouble(), r.order.workTime, r.order.postNo});
        }
        before = bal;
    }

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
    bool owedFromKeptMonth(const Job &j, const WindowReader::Result &r, CostState &start, OwedNames &startNames)
    {
        QString month;
        CostState s;
        OwedNames keptNames;
        if (!keptMonthState(m_db, StockPair{j.wh, j.item}, j.from.date, month, s, keptNames))
            return false;
        // The month's rows before the window, then the window's: what comes
        // back while nothing is known looks ahead for its unit cost.
        std::vector<LedgerRow> walked;
        if (r.start.date >= month) {
            if (month != j.from.date.left(7) + QStringLiteral("-01"))
                return false;  // rows of an earlier month stand between
            walked = monthRowsBefore(j.wh, j.item, month, j.from);
        }
        const size_t before = walked.size();
        if (before)
            walked.insert(walked.end(), r.rows.begin(), r.rows.end());
        for (size_t i = 0; i < before; ++i)
            stepMoving(s, walked, i, nullptr, int(keptNames.size() + i));
        if (quantitySign(s.qty) >= 0 || quantityAtTenPlaces(s.qty) != start.qty || s.worth != start.worth)
            return false;
        OwedNames names;
        nameOwed(s, names, [&](int ref) {
            const size_t k = size_t(ref);
            return k < keptNames.size() ? keptNames[k] : owedNameOf(walked[k - keptNames.size()]);
        });
        if (std::any_of(names.begin(), names.end(), [](const auto &n) { return n.first.isEmpty(); }))
            return false;
        start.shortfall = std::move(s.shortfall);
        startNames = std::move(names);
        return true;
    }

    // The rows of a pair from a month's first day up to a position (not
    // included), in ledger order.
    std::vector<LedgerRow> monthRowsBefore(const QString &wh, const QString &item, const QString &month,
                                           const LedgerKey &from)
    {
        Prepared &q = m_db.statement(QStringLiteral("SELECT ") + rowColumns(m_db) +
                                     QStringLiteral(" FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                                                    "ItemMoveDate >= :m AND ItemMoveDate <= :d ORDER BY ") +
                                     ledgerOrderSql(m_db, false));
        QSqlQuery &r = q.bind("w", wh).bind("i", item).bind("m", month).bind("d", from.date).exec();
        std::vector<LedgerRow> rows;
        while (r.next()) {
            LedgerRow row = readLedgerRow(r, 0);
            if (compareLedgerPositions(row.order, from) < 0)
                rows.push_back(std::move(row));
        }
        q.finish();
        sortRows(rows);
        return rows;
    }

    // startNames: the rows the start's entries name, where it holds them
    // (else they are read back from the ledger where a cover needs them);
    // endNames: those the returned state's entries name.
    CostState moving(const std::vector<LedgerRow> &rows, const CostState &start, const Job &j, bool hadStart,
                     const OwedNames &startNames, OwedNames &endNames)
    {
        CostState s = start;
        LineBounds bounds(j.item, j.wh, rows.size() + 2);
        bounds.opening(s.qty, s.unit, s.worth, hadStart, true);
        // The rows that owe what the window starts below zero with, named
        // after the window's rows (refs from rows.size() on).
        OwedNames names;
        std::vector<QString> cases;
        if (quantitySign(s.qty) < 0 && !startNames.empty()) {
            names = startNames;
            for (CostState::Shortfall &f : s.shortfall)
                if (f.ref >= 0)
                    f.ref += int(rows.size());
            // A cover asks which of them passed goods on (those named
            // without their MoveCase are read back); without one the
            // cases they are named with go on with them.
            if (std::any_of(rows.begin(), rows.end(), [](const LedgerRow &r) {
                    return r.in ? quantitySign(r.inQty) > 0 : quantitySign(r.outQty) < 0;
                }))
                cases = owedCases(m_db, j.wh, j.item, names);
            else
                for (const OwedName &n : names)
                    cases.push_back(n.moveCase);
        } else if (quantitySign(s.qty) < 0) {
            const bool covered = std::any_of(rows.begin(), rows.end(), [](const LedgerRow &r) {
                return r.in ? quantitySign(r.inQty) > 0 : quantitySign(r.outQty) < 0;
            });
            // No kept state held them (owedFromKeptMonth): read back where
            // a cover prices by them, or where the cost row keeps them (a
            // state below zero is kept with its entries).
            if (covered || j.writeCost) {
                owedBefore(m_db, j.wh, j.item, j.from, s, names, &cases);
                for (CostState::Shortfall &f : s.shortfall)
                    if (f.ref >= 0)
                        f.ref += int(rows.size());
            }
        }
        const auto nameOf = [&](int ref) -> std::pair<QString, int> {
            const size_t k = size_t(ref);
            if (ref >= 0 && k < rows.size())
                return {rows[k].order.relationNo, rows[k].order.itm};
            if (ref >= 0 && k - rows.size() < names.size())
                return names[k - rows.size()];
            return {QString(), 0};
        };
        const auto caseOf = [&](int ref) -> QString {
            const size_t k = size_t(ref);
            if (ref >= 0 && k < rows.size())
                return rows[k].moveCase;
            if (ref >= 0 && k - rows.size() < cases.size())
                return cases[k - rows.size()];
            return QString();
        };
        const auto owedName = [&](int ref) {
            const auto [no, itm] = nameOf(ref);
            return OwedName(no, itm, caseOf(ref));
        };
        // What a position books (a cover's adjustments, a value left on no
        // stock) waits for the last row of the position: it stands after
        // all its rows.
        std::vector<CostState::Adjustment> pending;
        std::vector<BookedAdjustment> writtenOff;
        // The owing rows that pass goods on whose pieces the position
        // covered (a difference of 0 too: their receiving pairs book it, so
        // that where such a row stands depends on quantities alone).
        std::vector<int> coveredPassing;
        Money pendingTotal;
        const LedgerRow *coverRow = nullptr;
        const auto bookPending = [&] {
            if (coverRow && (!pending.empty() || !writtenOff.empty() || !coveredPassing.empty())) {
                Money before = plus(s.worth, pendingTotal);
                std::vector<BookedAdjustment> booked = bookedInOrder(pending, nameOf);
                // A transfer's or a part's covered pieces book their row
                // (and its twin) even where what covered them is what they
                // went at: the pair of rows stands wherever the cover does.
                for (const int ref : coveredPassing) {
                    const auto [no, itm] = nameOf(ref);
                    if (std::none_of(booked.begin(), booked.end(),
                                     [&](const BookedAdjustment &b) { return compareText(b.no, no) == 0; }))
                        booked.push_back({no, itm, Money(), QString()});
                }
                for (const BookedAdjustment &w : writtenOff) {
                    const auto same = std::find_if(booked.begin(), booked.end(), [&](const BookedAdjustment &b) {
                        return compareText(b.no, w.no) == 0;
                    });
                    if (same != booked.end())
                        same->amount = plus(same->amount, w.amount);
                    else
                        booked.push_back(w);
                }
                std::stable_sort(booked.begin(), booked.end(), [](const BookedAdjustment &x, const BookedAdjustment &y) {
                    return compareText(x.no, y.no) < 0;
                });
                book(*coverRow, s, booked, before);
                // The pieces a transfer or a part owed went on with the
                // goods: their receiving pair takes the same difference.
                std::vector<PassedOn> passed;
                for (const CostState::Adjustment &a : pending) {
                    const QString moveCase = caseOf(a.ref);
                    if (!passesValueOn(moveCase))
                        continue;
                    const auto [no, itm] = nameOf(a.ref);
                    const auto same = std::find_if(passed.begin(), passed.end(), [&](const PassedOn &p) {
                        return compareText(p.corrected, no) == 0;
                    });
                    if (same != passed.end())
                        same->amount = plus(same->amount, a.amount);
                    else
                        passed.push_back({coverRow->order, no, itm, moveCase, a.amount});
                }
                // So do the goods a twin booked at once went on with.
                for (const BookedAdjustment &w : writtenOff)
                    if (!w.passes.isEmpty())
                        passed.push_back({coverRow->order, w.no, w.itm, w.passes, w.amount});
                for (const int ref : coveredPassing) {
                    const auto [no, itm] = nameOf(ref);
                    if (std::none_of(passed.begin(), passed.end(),
                                     [&](const PassedOn &p) { return compareText(p.corrected, no) == 0; }))
                        passed.push_back({coverRow->order, no, itm, caseOf(ref), Money()});
                }
                for (PassedOn &p : passed)
                    m_passedOn.push_back(std::move(p));
            }
            pending.clear();
            writtenOff.clear();
            coveredPassing.clear();
            pendingTotal = Money();
            coverRow = nullptr;
        };
        // The month starts the walk passes after the window's start
        // (those the window's changes may have removed), and that of the
        // month after its last row (where the pair's next rows go on
        // from): one below zero is kept with its entries, so that a later
        // posting dated into that month, the cancel of one or a receiving
        // pair's next row goes on from it (see owedFromKeptMonth). One at
        // no stock or more needs none: the ledger's balance before the
        // month says all there is.
        const QString *passed = &j.from.date;  // the date walked last
        // Up to the month of `upTo` ("yyyy-MM-dd").
        const auto keepPassed = [&](const QString &upTo) {
            CostState at = s;
            OwedNames owed;
            nameOwed(at, owed, owedName);
            const QString last = upTo.left(7) + QStringLiteral("-01");
            QDate month = QDate::fromString(passed->left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
            for (month = month.addMonths(1); month.isValid(); month = month.addMonths(1)) {
                const QString m = month.toString(QStringLiteral("yyyy-MM-dd"));
                if (m > last)
                    break;
                m_passedMonths.first.append(m_pair);
                m_passedMonths.second.append(m);
                m_passedStates.first.append(at);
                m_passedStates.second.append(owed);
            }
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            const LedgerRow &r = rows[i];
            if (isShortfallAdjustment(r)) {
                // Booked anew below, where the cover now falls.
                m_writer.remove(r.key);
                m_removedAdjustments.push_back(r.order);
                continue;
            }
            if (quantitySign(s.qty) < 0 && !passed->isEmpty() &&
                QStringView(r.date).left(7) != QStringView(*passed).left(7))
                keepPassed(r.date);
            passed = &r.date;
            if (coverRow && compareLedgerPositions(r.order, coverRow->order) != 0)
                bookPending();
            std::vector<CostState::Adjustment> adjusted;
            double outUnit = r.outUnit;
            Money outPrice = amountOf(r.outPrice);
            // The pieces owed by rows that pass goods on, before the row.
            std::vector<std::pair<int, double>> passingOwed;
            if (quantitySign(s.qty) < 0 && (r.in ? quantitySign(r.inQty) > 0 : quantitySign(r.outQty) < 0))
                for (const CostState::Shortfall &f : s.shortfall)
                    if (f.ref >= 0 && passesValueOn(caseOf(f.ref)))
                        passingOwed.push_back({f.ref, f.qty});
            if (r.in) {
                const Money amount = amountOf(r.inPrice);
                adjusted = s.receive(r.inQty, amount, int(i));
                bounds.entered(r.inQty, amount);
            } else {
                if (quantitySign(r.outQty) < 0 && s.unit == 0) {
                    // Goods that come back while nothing is known enter at
                    // what they come back at (0 where nothing of its own
                    // value enters after them).
                    s.unit = comeBackUnit(s.unit, rows, i).value_or(0.0);
                    bounds.known(s.unit);
                }
                outUnit = s.unit;
                outPrice = s.issue(r.outQty, int(i), &adjusted);
                bounds.line(r.outQty, outPrice);
                bounds.entered(-r.outQty, -outPrice);  // goods that came back, at what they came back at
            }
            for (const CostState::Adjustment &a : adjusted) {
                pending.push_back(a);
                pendingTotal = plus(pendingTotal, a.amount);
            }
            for (const auto &[ref, owedQty] : passingOwed) {
                const auto still = std::find_if(s.shortfall.begin(), s.shortfall.end(),
                                                [ref = ref](const CostState::Shortfall &f) { return f.ref == ref; });
                if ((still == s.shortfall.end() || quantitySign(still->qty - owedQty) < 0) &&
                    std::find(coveredPassing.begin(), coveredPassing.end(), ref) == coveredPassing.end())
                    coveredPassing.push_back(ref);
            }
            if (isPassedOnTwin(r) && !m_seenTwins.contains(r.order.relationNo, Qt::CaseInsensitive))
                m_seenTwins.append(r.order.relationNo);
            if (setsValue(r)) {
                if (quantitySign(s.qty) > 0 && s.worth.units() < 0 && isPassedOnTwin(r)) {
                    // A difference passed on that the goods on hand cannot
                    // take: they are worth 0, the rest is booked at once
                    // against the goods already gone (as on no stock).
                    for (BookedAdjustment &b : writeOff(r, i, rows, j, s.worth, s.qty))
                        writtenOff.push_back(std::move(b));
                    pendingTotal = plus(pendingTotal, s.worth);
                    s.worth = Money();
                    s.unit = 0;
                    bounds.holding(mpq_class(0));
                } else if (quantitySign(s.qty) > 0) {
                    // The firm set what the goods on hand are worth: a
                    // unit cost that entered, never below zero.
                    if (s.worth.units() < 0)
                        throw CostRefused(negativeHeldText(j.item, j.wh, r.order.relationNo), j.item, j.wh);
                    bounds.holding(unitsOf(s.worth) / exactQuantity(s.qty));
                } else if (quantitySign(s.qty) >= 0 && s.worth.units() != 0) {
                    // No value on no stock: it is booked at once.
                    for (BookedAdjustment &b : writeOff(r, i, rows, j, s.worth, s.qty))
                        writtenOff.push_back(std::move(b));
                    pendingTotal = plus(pendingTotal, s.worth);
                    s.worth = Money();
                }
            }
            if ((!pending.empty() || !writtenOff.empty() || !coveredPassing.empty()) && !coverRow)
                coverRow = &r;
            store(r, outUnit, outPrice, s.qty, s.unit, plus(s.worth, pendingTotal));
            bounds.balance(s.qty, s.worth);
        }
        bookPending();
        if (quantitySign(s.qty) < 0 && !passed->isEmpty())
            keepPassed(QDate::fromString(passed->left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"))
                           .addMonths(1)
                           .toString(QStringLiteral("yyyy-MM-dd")));
        nameOwed(s, endNames, owedName);  // its entries' refs now index endNames
        return s;
    }

    // Where a value left on no stock by row i goes: a return's against the
    // return itself (the refund's difference from the goods' value is its
    // own); a cost adjustment's against the pair's last out row before it
    // that took goods away for good (it corrects what they cost), else
    // against the adjustment itself; a twin's on no stock where its goods
    // went on as twinShares says, else on with them where they went on,
    // never back round to a pair its value came from (goesBackRound).
    std::vector<BookedAdjustment> writeOff(const LedgerRow &r, size_t i, const std::vector<LedgerRow> &rows,
                                           const Job &j, Money amount, double qtyAt)
    {
        std::optional<std::pair<QString, int>> target;
        if (isPassedOnTwin(r))
            if (auto shared = twinShares(m_db, j.wh, j.item, rows, i, qtyAt, amount))
                return std::move(*shared);
        if (r.moveCase == kCostAdjust) {
            if (isPassedOnTwin(r))
                if (const auto on = goodsWentOn(m_db, j.wh, j.item, rows, i, qtyAt, true))
                    target = std::pair{std::get<0>(*on), std::get<1>(*on)};
            for (size_t k = i; k-- > 0 && !target;)
                if (takesWriteOff(rows[k]))
                    target = std::pair{rows[k].order.relationNo, rows[k].order.itm};
            if (!target)
                target = lastIssueBefore(m_db, j.wh, j.item, rows.front().order);
            if (!target && isPassedOnTwin(r))
                if (const auto on = goodsWentOn(m_db, j.wh, j.item, rows, i, qtyAt, false);
                    on && !goesBackRound(m_db, r, std::get<0>(*on))) {
                    const auto &[no, itm, moveCase] = *on;
                    return {{no, itm, amount, writeOffNote(r, no, itm), moveCase}};
                }
        }
        if (!target)
            target = std::pair{r.order.relationNo, r.order.itm};
        return {{target->first, target->second, amount, writeOffNote(r, target->first, target->second)}};
    }

    void fixed(const std::vector<LedgerRow> &rows, const QString &item, double qty)
    {
        if (rows.empty())
            return;
        QSqlQuery &q = m_fixed->bind("i", item).exec();
        const double f = q.next() ? q.value(0).toDouble() : 0.0;
        m_fixed->finish();
        for (const LedgerRow &r : rows) {
            if (r.in) {
                qty = quantityAtTenPlaces(qty + r.inQty);
                store(r, r.outUnit, amountOf(r.outPrice), qty, f, costOf(qty, f));
            } else {
                qty = quantityAtTenPlaces(qty - r.outQty);
                if (std::fabs(r.outUnit) > kUnitEps)
                    store(r, r.outUnit, amountOf(r.outPrice), qty, f, costOf(qty, f));
                else
                    store(r, f, costOf(r.outQty, f), qty, f, costOf(qty, f));
            }
        }
    }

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
    StockPair m_pair;  // the pair being recomputed
    // The month starts the moving walks passed below zero, kept with the
    // jobs' cost rows.
    std::pair<QList<StockPair>, QStringList> m_passedMonths;
    std::pair<QList<CostState>, QList<OwedNames>> m_passedStates;
};

QString pairKey(const QString &wh, const QString &item) { return wh.toLower() + QChar(0x1f) + item.toLower(); }

// Under the moving average the delivery and return lines carry the cost
// of their ledger rows (a return's row leaves with a negative amount; its
// line carries the cost taken back). On SQLite one statement kept on the
// connection runs for each line in turn (a line named twice takes its last
// cost); PostgreSQL writes them with the ledger rows (Recomputer::finish).
void writeSalesCosts(Database &db, const Recomputer &r)
{
    const auto write = [&db](const std::vector<Recomputer::OutRow> &given, const QString &table, const QString &key,
                             const QString &column, bool negate) {
        LiteStatement &s =
            liteStatement(db, QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3 = ?2 AND Itm = ?3").arg(table, column, key));
        for (const Recomputer::OutRow &o : given) {
            LiteUse use(s);
            s.bind(1, (negate ? -o.amount : o.amount).toDouble()).bind(2, o.relationNo).bind(3, o.itm);
            s.run();
        }
    };
    write(r.deliveryCosts(), QStringLiteral("SalesDetailTable"), QStringLiteral("SalesNo"), QStringLiteral("SalesCostPrice"),
          false);
    write(r.returnCosts(), QStringLiteral("SalesBackoutDetailTable"), QStringLiteral("SalesBackoutNo"),
          QStringLiteral("SalesBackoutCostPrice"), true);
}

int unitPriceDecimals(Database &db)
{
    const QVariant d = db.scalar(QStringLiteral("SELECT UnitPrice FROM CompanyTable LIMIT 1"));
    return d.isValid() && !d.isNull() ? d.toInt() : 2;
}

// A pair whose receiving row of a transfer differs from its issue, stale
// from that row on; taken: the row was set (the pair may be changed).
struct FollowUp {
    StockPair pair;
    LedgerKey from;
    bool taken = true;
};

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

// A transfer moves value and creates none: its receiving row takes the
// amount its issuing row left with. Sets the receiving rows of the issues
// given whose amount differs, where mayChange allows it, and returns their
// pairs, each stale from its receiving row.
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
                             const QStringList &seen = {})
{
    std::vector<FollowUp> out;
    if (wanted.empty() && removed.empty() && seen.isEmpty())
        return out;
    struct Twin {
        StockPair pair;
        LedgerKey at;  // relationNo the twin's number
        Money amount;
        QString note;
        bool keep = false;
        QVariant key;  // the row (standing twins)
    };
    // The twins that stand for the rows removed.
    std::vector<Twin> standing;
    {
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
            booked.insert(shortfallNumber(p.at.relationNo, p.corrected).toLower());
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
    }
    // The twins the walks book now.
    std::vector<Twin> now;
    {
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
            t.at.relationNo = shortfallNumber(p.at.relationNo, p.corrected);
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
            if (!priced.isEmpty()) {
                // The products without a price hold what the parts are
                // worth less what the priced ones take, never below 0
                // (receiveAssemblies): a cover changes what they hold only
                // as far as it changes that, as if the parts had been worth
                // what covered them when they were taken. The parts' worth
                // before this cover: what they left with, and the rows
                // booked against them before its position (and those of its
                // position passed on before it here).
                if (!partsOf) {
                    partsOf.emplace(db, QStringLiteral("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :r "
                                                       "AND MoveCase = :c"));
                    coversOf.emplace(db, QStringLiteral("SELECT RelationNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, "
                                                        "ItemMoveOutPrice, WarehouseNo, ItemNo FROM ItemMoveTable WHERE "
                                                        "MoveType = :t AND MoveCase = :c AND RelationNo LIKE :l"));
                }
                Money before;
                QSqlQuery &q = partsOf->bind("r", p.corrected).bind("c", kAssemblyOut).exec();
                while (q.next())
                    before = plus(before, amountOf(q.value(0).toDouble()));
                partsOf->finish();
                // The rows against the parts after it in pairs this pass did
                // not book: what their twins take depends on this one.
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
                    const int place = compareLedgerPositions(at, p.at);
                    if (place < 0) {
                        before = plus(before, amountOf(c.value(4).toDouble()));
                    } else if (place > 0 && std::none_of(wanted.begin(), wanted.end(), [&](const Recomputer::PassedOn &o) {
                                   return compareText(o.corrected, p.corrected) == 0 &&
                                          compareLedgerPositions(o.at, at) == 0;
                               })) {
                        at.relationNo = at.relationNo.left(at.relationNo.indexOf(QLatin1Char('-')));
                        later.push_back({StockPair{c.value(5).toString(), c.value(6).toString()}, at});
                    }
                }
                coversOf->finish();
                for (const Recomputer::PassedOn *o = wanted.data(); o != &p; ++o)
                    if (compareText(o->corrected, p.corrected) == 0 && compareLedgerPositions(o->at, p.at) == 0)
                        before = plus(before, o->amount);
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
    }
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
    return out;
}

// ---- The monthly average: one system per item and month -------------------

// The first day of the month of a date ("yyyy-MM-dd").
QString monthStartOf(const QString &date) { return date.left(7) + QStringLiteral("-01"); }

QString costRangeText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中的成本金额超出可记录的范围").arg(item, wh);
}

QString unbalancedText(const QString &item, const QString &wh)
{
    return QStringLiteral("编号为[%1]的商品在仓库[%2]中的月成本无法结平").arg(item, wh);
}

// a + b, refused beyond the range of money.
Money checkedPlus(Money a, Money b, const QString &item, const QString &wh)
{
    const __int128 s = static_cast<__int128>(a.units()) + b.units();
    if (s > Money::kMaxUnits || s < -Money::kMaxUnits)
        throw CostRefused(costRangeText(item, wh), item, wh);
    return Money::fromUnits(static_cast<std::int64_t>(s));
}

// A stored amount as money, refused beyond its range (a value of stock
// that once reached the end of the range is not carried on).
Money storedAmount(double stored, const QString &item, const QString &wh)
{
    const Money m = amountOf(stored);
    if (m.units() == Money::kMaxUnits || m.units() == -Money::kMaxUnits)
        throw CostRefused(costRangeText(item, wh), item, wh);
    return m;
}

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

// Whether a month start's state is kept: one at no stock or more, or one
// below zero whose entries all name their rows.
bool keepsState(const MonthStart &m)
{
    return quantitySign(m.state.qty) >= 0 ? m.state.shortfall.empty() : !owedText(m.state, m.owed).isEmpty();
}

// The month after a month's first day, as its first day.
QString nextMonthStart(const QString &monthStart)
{
    return QDate::fromString(monthStart, QStringLiteral("yyyy-MM-dd")).addMonths(1).toString(QStringLiteral("yyyy-MM-dd"));
}

class MonthStates {
public:
    explicit MonthStates(Database &db) : m_db(db) {}

    // For each pair the latest state kept at or before its month ("yyyy-MM-01"
    // or later), nullopt where none is.
    std::vector<std::optional<MonthStart>> latest(const std::vector<StockPair> &pairs, const std::vector<QString> &months)
    {
        std::vector<std::optional<MonthStart>> out(pairs.size());
        if (pairs.empty())
            return out;
        const auto place = [&](size_t k, const QString &month, double qty, double unit, Money worth,
                               const QString &owed) {
            CostState c;
            c.qty = quantityAtTenPlaces(qty);
            c.unit = unit;
            c.worth = worth;
            // A state below zero only with the entries that hold it, and
            // none beyond the range of a recorded amount (SQLite keeps it
            // as a double); anything else is not trusted.
            OwedNames names;
            if (recordable(c.worth) && (c.qty >= 0 || readOwed(owed, c, names)))
                out[k] = MonthStart{month, c, std::move(names)};
        };
        if (m_db.isPostgres()) {
            ArrayLiteral w, i, m;
            for (size_t k = 0; k < pairs.size(); ++k) {
                w.text(pairs[k].warehouseNo);
                i.text(pairs[k].itemNo);
                m.text(months[k]);
            }
            const std::shared_ptr<const PgRows> rows = m_db.runPg(
                QStringLiteral("SELECT p.n - 1, CAST(s.Month AS TEXT), CAST(s.StateQuantity AS TEXT), "
                               "CAST(s.StateUnitPrice AS TEXT), CAST(s.StatePrice AS TEXT), s.StateOwed FROM unnest(CAST(:w AS "
                               "citext[]), CAST(:i AS citext[]), CAST(:m AS citext[])) WITH ORDINALITY AS p(w, i, m, n) "
                               "CROSS JOIN LATERAL (SELECT * FROM MonthMovingState x WHERE x.WarehouseNo = p.w AND "
                               "x.ItemNo = p.i AND x.Month <= p.m ORDER BY x.Month DESC LIMIT 1) AS s"),
                Params{{QStringLiteral("w"), w.value()}, {QStringLiteral("i"), i.value()}, {QStringLiteral("m"), m.value()}});
            for (int r = 0; r < rows->size(); ++r) {
                const qint64 k = rows->value(r, 0).toLongLong();
                const std::optional<Money> worth = Money::parse(rows->value(r, 4).toString());
                if (k < 0 || k >= qint64(pairs.size()) || !worth)
                    continue;
                place(size_t(k), rows->value(r, 1).toString(), rows->value(r, 2).toString().toDouble(),
                      rows->value(r, 3).toString().toDouble(), *worth, rows->value(r, 5).toString());
            }
            return out;
        }
        LiteStatement &q = liteStatement(m_db, QStringLiteral("SELECT Month, StateQuantity, StateUnitPrice, StatePrice, "
                                                              "StateOwed FROM MonthMovingState WHERE WarehouseNo = ?1 AND ItemNo = ?2 AND "
                                                              "Month <= ?3 ORDER BY Month DESC LIMIT 1"));
        for (size_t k = 0; k < pairs.size(); ++k) {
            LiteUse use(q);
            q.bind(1, pairs[k].warehouseNo).bind(2, pairs[k].itemNo).bind(3, months[k]);
            if (q.next())
                place(k, q.text(0), q.real(1), q.real(2), amountOf(q.real(3)), q.isNull(4) ? QString() : q.text(4));
        }
        return out;
    }

    // Keeps the states given (one at no stock or more only), over any kept
    // for the same month. On PostgreSQL the statement goes with the next one.
    void keep(const QList<StockPair> &pairs, const QList<MonthStart> &states)
    {
        QHash<QString, qsizetype> last;
        for (qsizetype k = 0; k < pairs.size(); ++k)
            if (keepsState(states[k]))
                last.insert(pairKey(pairs[k].warehouseNo, pairs[k].itemNo) + QChar(0x1f) + states[k].month, k);
        if (last.isEmpty())
            return;
        QList<qsizetype> chosen = last.values();
        std::sort(chosen.begin(), chosen.end());
        const QString upsert = QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo, Month) DO UPDATE SET StateQuantity = "
                                              "excluded.StateQuantity, StateUnitPrice = excluded.StateUnitPrice, "
                                              "StatePrice = excluded.StatePrice, StateOwed = excluded.StateOwed");
        if (m_db.isPostgres()) {
            ArrayLiteral w, i, m, q, u, v, o;
            for (const qsizetype k : chosen) {
                if (const QString t = owedText(states[k].state, states[k].owed); !t.isEmpty())
                    o.text(t);
                else
                    o.null();
                w.text(pairs[k].warehouseNo);
                i.text(pairs[k].itemNo);
                m.text(states[k].month);
                q.number(states[k].state.qty);
                u.number(states[k].state.unit);
                v.text(states[k].state.worth.toString(Money::kPlaces));
            }
            m_db.queuePg(QStringLiteral("INSERT INTO MonthMovingState (WarehouseNo, ItemNo, Month, StateQuantity, "
                                        "StateUnitPrice, StatePrice, StateOwed) SELECT * FROM unnest(CAST(:w AS citext[]), "
                                        "CAST(:i AS citext[]), CAST(:m AS citext[]), CAST(:q AS DOUBLE PRECISION[]), CAST(:u "
                                        "AS DOUBLE PRECISION[]), CAST(:v AS numeric[]), CAST(:o AS text[]))") +
                             upsert,
                         Params{{QStringLiteral("w"), w.value()},
                                {QStringLiteral("i"), i.value()},
                                {QStringLiteral("m"), m.value()},
                                {QStringLiteral("q"), q.value()},
                                {QStringLiteral("u"), u.value()},
                                {QStringLiteral("v"), v.value()},
                                {QStringLiteral("o"), o.value()}});
            return;
        }
        LiteStatement &s = liteStatement(m_db, QStringLiteral("INSERT INTO MonthMovingState (WarehouseNo, ItemNo, Month, "
                                                              "StateQuantity, StateUnitPrice, StatePrice, StateOwed) "
                                                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)") +
                                                   upsert);
        for (const qsizetype k : chosen) {
            LiteUse use(s);
            s.bind(1, pairs[k].warehouseNo).bind(2, pairs[k].itemNo).bind(3, states[k].month);
            s.bind(4, states[k].state.qty).bind(5, states[k].state.unit).bind(6, states[k].state.worth.toDouble());
            if (const QString t = owedText(states[k].state, states[k].owed); !t.isEmpty())
                s.bind(7, t);
            else
                s.bindNull(7);
            s.run();
        }
    }

private:
    Database &m_db;
};

// ---- The monthly average's shortfall at month starts ----------------------

// The first day of the month after that of a date ("yyyy-MM..."), by its
// digits (no calendar needed).
QString monthAfter(const QString &date)
{
    int year = QStringView(date).left(4).toInt();
    int month = QStringView(date).mid(5, 2).toInt() + 1;
    if (month > 12) {
        month = 1;
        ++year;
    }
    return QStringLiteral("%1-%2-01").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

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
    std::optional<MonthOwedStart> read(const QString &wh, const QString &item, const QString &month, double qty, Money worth)
    {
        Prepared &q = m_db.statement(
            m_db.isPostgres()
                ? QStringLiteral("SELECT CAST(OwedQuantity AS TEXT), CAST(OwedPrice AS TEXT), OwedEntries, OwedCases FROM "
                                 "MonthOwedState WHERE WarehouseNo = :w AND ItemNo = :i AND Month = :m")
                : QStringLiteral("SELECT OwedQuantity, OwedPrice, OwedEntries, OwedCases FROM MonthOwedState WHERE "
                                 "WarehouseNo = :w AND ItemNo = :i AND Month = :m"));
        QSqlQuery &r = q.bind("w", wh).bind("i", item).bind("m", month).exec();
        if (!r.next()) {
            q.finish();
            return std::nullopt;
        }
        const double keptQty = m_db.isPostgres() ? r.value(0).toString().toDouble() : r.value(0).toDouble();
        const std::optional<Money> keptWorth =
            m_db.isPostgres() ? Money::parse(r.value(1).toString()) : std::optional<Money>(amountOf(r.value(1).toDouble()));
        const QString entries = r.value(2).toString();
        const QByteArray cases = r.value(3).toString().toUtf8();
        q.finish();
        MonthOwedStart m;
        m.state.qty = quantityAtTenPlaces(qty);
        m.state.worth = worth;
        if (quantitySign(m.state.qty) >= 0 || quantityAtTenPlaces(keptQty) != m.state.qty || !keptWorth ||
            *keptWorth != worth || !readOwed(entries, m.state, m.names))
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(cases);
        if (!doc.isArray() || size_t(doc.array().size()) != m.names.size())
            return std::nullopt;
        for (const QJsonValue &v : doc.array()) {
            if (!v.isString())
                return std::nullopt;
            m.cases.push_back(v.toString());
        }
        return m;
    }

    // Keeps each state given at its month (over one kept there before), or
    // removes what is kept there where the state is not given or does not
    // name every owing row. On PostgreSQL the statements go with the next
    // one.
    void keep(const StockPair &p, const QString &month, const std::optional<MonthOwedStart> &m)
    {
        if (!m || !m->named()) {
            const QString sql =
                QStringLiteral("DELETE FROM MonthOwedState WHERE WarehouseNo = :w AND ItemNo = :i AND Month = :m");
            const Params params{{QStringLiteral("w"), p.warehouseNo}, {QStringLiteral("i"), p.itemNo}, {QStringLiteral("m"), month}};
            if (m_db.isPostgres()) {
                m_db.queuePg(sql, params);
            } else {
                Prepared &d = m_db.statement(sql);
                d.bind("w", p.warehouseNo).bind("i", p.itemNo).bind("m", month).exec();
                d.finish();
            }
            return;
        }
        QJsonArray cases;
        for (const CostState::Shortfall &f : m->state.shortfall)
            cases.append(m->cases[size_t(f.ref)]);
        const QString casesText = QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact));
        const QString upsert = QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo, Month) DO UPDATE SET OwedQuantity = "
                                              "excluded.OwedQuantity, OwedPrice = excluded.OwedPrice, OwedEntries = "
                                              "excluded.OwedEntries, OwedCases = excluded.OwedCases");
        if (m_db.isPostgres()) {
            m_db.queuePg(QStringLiteral("INSERT INTO MonthOwedState (WarehouseNo, ItemNo, Month, OwedQuantity, OwedPrice, "
                                        "OwedEntries, OwedCases) VALUES (CAST(:w AS citext), CAST(:i AS citext), CAST(:m "
                                        "AS citext), CAST(:q AS DOUBLE PRECISION), CAST(:v AS numeric), CAST(:o AS text), "
                                        "CAST(:c AS text))") +
                             upsert,
                         Params{{QStringLiteral("w"), p.warehouseNo},
                                {QStringLiteral("i"), p.itemNo},
                                {QStringLiteral("m"), month},
                                {QStringLiteral("q"), QString::number(m->state.qty, 'g', QLocale::FloatingPointShortest)},
                                {QStringLiteral("v"), m->state.worth.toString(Money::kPlaces)},
                                {QStringLiteral("o"), owedText(m->state, m->names)},
                                {QStringLiteral("c"), casesText}});
            return;
        }
        Prepared &u = m_db.statement(QStringLiteral("INSERT INTO MonthOwedState (WarehouseNo, ItemNo, Month, OwedQuantity, "
                                                    "OwedPrice, OwedEntries, OwedCases) VALUES (:w, :i, :m, :q, :v, :o, :c)") +
                                     upsert);
        u.bind("w", p.warehouseNo)
            .bind("i", p.itemNo)
            .bind("m", month)
            .bind("q", m->state.qty)
            .bind("v", m->state.worth.toDouble())
            .bind("o", owedText(m->state, m->names))
            .bind("c", casesText)
            .exec();
        u.finish();
    }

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
    MonthOwedWalk(double qty, Money balance, bool owing)
        : m_owing(owing), m_qty(quantityAtTenPlaces(qty)), m_balance(balance),
          m_startLeft(quantitySign(m_qty) < 0 ? -m_qty : 0.0)
    {
    }

    // A row of the pair as written, with its balance. (A cost adjustment
    // booked against an owing row takes no quantity: it owes nothing.)
    void row(const LedgerRow &r, Money balance)
    {
        if (m_owing) {
            const double down = r.in ? -r.inQty : r.outQty;
            const double after = quantityAtTenPlaces(m_qty - down);
            if (quantitySign(down) > 0 && quantitySign(after) < 0) {
                m_own.push_back({quantityAtTenPlaces(std::min(down, -after)), r.order.relationNo, r.order.itm, r.moveCase,
                                 minus(m_balance, balance)});
            } else if (quantitySign(down) < 0) {
                double up = -down;
                const double fromStart = std::min(m_startLeft, up);
                m_startLeft = quantityAtTenPlaces(m_startLeft - fromStart);
                up = quantityAtTenPlaces(up - fromStart);
                while (quantitySign(up) > 0 && !m_own.empty()) {
                    Entry &e = m_own.front();
                    if (quantitySign(e.qty - up) > 0) {
                        e.qty = quantityAtTenPlaces(e.qty - up);
                        break;
                    }
                    up = quantityAtTenPlaces(up - e.qty);
                    m_own.erase(m_own.begin());
                }
            }
            m_qty = after;
            if (quantitySign(m_qty) >= 0) {
                m_own.clear();
                m_startLeft = 0;
            }
        }
        m_balance = balance;
    }
    // The rows of no quantity booked after a row: the balance of the one
    // last in ledger order.
    void booked(Money balance) { m_balance = balance; }
    Money balance() const { return m_balance; }

    // What the pair owes after the month's rows where they end at qty worth
    // `worth` below zero; nullopt where the rows written do not end there.
    // `start` gives the entries the month started with.
    std::optional<MonthOwedStart> end(double qty, Money worth, const std::function<const MonthOwedStart &()> &start) const
    {
        if (!m_owing || quantitySign(m_qty) >= 0 || quantityAtTenPlaces(qty) != m_qty || worth != m_balance)
            return std::nullopt;
        MonthOwedStart out;
        out.state.qty = m_qty;
        out.state.worth = worth;
        std::vector<CostState::Shortfall> &entries = out.state.shortfall;
        if (quantitySign(m_startLeft) > 0) {
            // The newest of the pieces owed at the start.
            const MonthOwedStart &s = start();
            double left = m_startLeft;
            size_t first = s.state.shortfall.size();
            while (first > 0 && quantitySign(left) > 0)
                left = quantityAtTenPlaces(left - s.state.shortfall[--first].qty);
            if (quantitySign(left) > 0)
                return std::nullopt;
            for (size_t e = first; e < s.state.shortfall.size(); ++e) {
                CostState::Shortfall f = s.state.shortfall[e];
                if (e == first)
                    f.qty = quantityAtTenPlaces(f.qty + left);
                if (f.ref >= 0 && size_t(f.ref) < s.names.size()) {
                    out.names.push_back(s.names[size_t(f.ref)]);
                    out.cases.push_back(size_t(f.ref) < s.cases.size() ? s.cases[size_t(f.ref)] : QString());
                    f.ref = int(out.names.size() - 1);
                } else {
                    f.ref = -1;
                }
                entries.push_back(f);
            }
        }
        for (const Entry &e : m_own) {
            out.names.push_back({e.relationNo, e.itm});
            out.cases.push_back(e.moveCase);
            entries.push_back({e.qty, int(out.names.size() - 1), e.value});
        }
        if (entries.empty())
            return std::nullopt;
        // The oldest takes the rest.
        Money rest = -worth;
        for (size_t e = 1; e < entries.size(); ++e)
            rest = minus(rest, entries[e].value);
        entries.front().value = rest;
        return out;
    }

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
                    OwedNames &owed)
{
    std::optional<MonthStart> m = MonthStates(db).latest({pair}, {day})[0];
    if (!m)
        return false;
    month = m->month;
    state = std::move(m->state);
    owed = std::move(m->owed);
    return true;
}

// A walk of the moving average over a pair's rows in ledger order that
// notes its state at each month start it passes after the one it started
// from (every month up to that of its last row).
// The entries of the state below zero are numbered: those it started with
// first (named as kept), then each row's as its index in `rows` after
// them (ref()), so that a state noted below zero names its owing rows.
class MonthWalk {
public:
    MonthWalk(const StockPair &pair, const std::optional<MonthStart> &from, const std::vector<LedgerRow> &rows)
        : m_pair(pair), m_rows(rows)
    {
        if (from) {
            state = from->state;
            m_month = from->month;
            m_startNames = from->owed;
        }
    }
    // The ref of rows[k]'s entry.
    int ref(size_t k) const { return int(m_startNames.size() + k); }
    // The state with its entries named.
    MonthStart named(const QString &month) const
    {
        MonthStart m{month, state, {}};
        nameOwed(m.state, m.owed, [this](int r) {
            const size_t k = size_t(r);
            if (k < m_startNames.size())
                return m_startNames[k];
            return k - m_startNames.size() < m_rows.size() ? owedNameOf(m_rows[k - m_startNames.size()]) : OwedName();
        });
        return m;
    }
    // Before the row of that date is walked.
    void reach(const QString &date)
    {
        const QString month = monthStartOf(date);
        if (m_month.isEmpty()) {
            m_month = month;  // nothing before the first row
            return;
        }
        while (m_month < month) {
            m_month = nextMonthStart(m_month);
            const MonthStart m = named(m_month);
            if (keepsState(m)) {
                pairs.append(m_pair);
                states.append(m);
            }
        }
    }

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
                  const QSet<QString> &wholeLedger)
        : m_db(db), m_reader(db), m_writer(db), m_takeMany(takeMany), m_wholeLedger(wholeLedger)
    {
    }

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
    std::vector<bool> solveItems(const std::vector<ItemJob> &jobs)
    {
        std::vector<bool> done(jobs.size(), false);
        std::vector<QStringList> whs(jobs.size());
        QHash<QString, size_t> byItem;
        for (size_t j = 0; j < jobs.size(); ++j) {
            byItem.insert(jobs[j].item.toLower(), j);
            whs[j] = jobs[j].warehouses;
        }
        readWarehouses(jobs, byItem, whs);
        std::vector<WindowReader::Part> parts;
        std::vector<std::pair<size_t, size_t>> slices(jobs.size(), {0, 0});
        QList<StockPair> all;
        for (size_t j = 0; j < jobs.size(); ++j) {
            QStringList &list = whs[j];
            QSet<QString> seen;
            QStringList unique;
            for (const QString &wh : std::as_const(list))
                if (!seen.contains(wh.toLower())) {
                    seen.insert(wh.toLower());
                    unique << wh;
                }
            std::sort(unique.begin(), unique.end(), [](const QString &x, const QString &y) { return compareText(x, y) < 0; });
            list = unique;
            for (const QString &wh : std::as_const(list))
                all.append({wh, jobs[j].item});
        }
        const QSet<QString> busy = m_takeMany(all);
        // A pair whose cost row is written walks its moving average from
        // the latest state kept at or before the month (from its first row
        // where none is): it is read from that month on.
        std::vector<StockPair> walked;
        std::vector<QString> walkedMonths;
        std::vector<size_t> walkedParts;
        for (size_t j = 0; j < jobs.size(); ++j) {
            const QStringList &list = whs[j];
            bool free = true;
            for (const QString &wh : list)
                free = free && !busy.contains(pairKey(wh, jobs[j].item));
            if (!free)
                continue;
            done[j] = true;
            slices[j] = {parts.size(), parts.size() + size_t(list.size())};
            for (const QString &wh : std::as_const(list)) {
                WindowReader::Part p{wh, jobs[j].item, {}};
                p.from.date = jobs[j].from;
                if (m_wholeLedger.contains(pairKey(wh, jobs[j].item))) {
                    walked.push_back({wh, jobs[j].item});
                    walkedMonths.push_back(jobs[j].from);
                    walkedParts.push_back(parts.size());
                }
                parts.push_back(p);
            }
        }
        std::vector<std::optional<MonthStart>> starts(parts.size());
        std::vector<bool> costWalk(parts.size(), false);
        const std::vector<std::optional<MonthStart>> found = MonthStates(m_db).latest(walked, walkedMonths);
        for (size_t k = 0; k < walkedParts.size(); ++k) {
            const size_t at = walkedParts[k];
            costWalk[at] = true;
            starts[at] = found[k];
            parts[at].from.date = found[k] ? found[k]->month : QString();
        }
        std::vector<WindowReader::Result> res = m_reader.read(parts);
        for (size_t j = 0; j < jobs.size(); ++j)
            if (done[j])
                solveItem(jobs[j].item, jobs[j].from, parts, res, starts, costWalk, slices[j].first, slices[j].second);
        return done;
    }

private:
    // The warehouses of the items with rows from each one's first day, by
    // one statement for fifty items (on PostgreSQL all at once); the first
    // also reads the firm's unit-price places and the closed months'
    // choices.
    void readWarehouses(const std::vector<ItemJob> &jobs, const QHash<QString, size_t> &byItem,
                        std::vector<QStringList> &whs)
    {
        const size_t batch = m_db.isPostgres() ? jobs.size() : 50;
        for (size_t from = 0; from < jobs.size() || !m_setupRead; from += std::max<size_t>(batch, 1)) {
            const size_t n = std::min(batch, jobs.size() - std::min(from, jobs.size()));
            // SQLite's texts, by the number of items and whether the setup
            // is read with them, made once a thread.
            thread_local QHash<qint64, QString> liteTexts;
            const qint64 textKey = qint64(n) * 2 + (m_setupRead ? 1 : 0);
            const auto known = m_db.isSqlite() ? liteTexts.constFind(textKey) : liteTexts.constEnd();
            const bool made = known != liteTexts.constEnd();
            QString sql = made ? *known
                               : QStringLiteral("SELECT 0, CAST(m.ItemNo AS TEXT), CAST(m.WarehouseNo AS TEXT), CAST(NULL AS "
                                                "INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS "
                                                "INTEGER), CAST(NULL AS INTEGER) FROM ");
            Params params;
            if (made) {
                for (size_t j = from; j < from + n; ++j) {
                    params.append({QString(), jobs[j].item});
                    params.append({QString(), jobs[j].from});
                }
            } else if (m_db.isPostgres()) {
                ArrayLiteral items, days;
                for (size_t j = from; j < from + n; ++j) {
                    items.text(jobs[j].item);
                    days.text(jobs[j].from);
                }
                sql += QStringLiteral("unnest(CAST(:items AS citext[]), CAST(:days AS citext[])) AS v(i, d) JOIN "
                                      "StocksTable m ON m.ItemNo = v.i");
                params = {{QStringLiteral("items"), items.value()}, {QStringLiteral("days"), days.value()}};
            } else {
                // Numbered placeholders: the statement is kept on SQLite's
                // own handle.
                QString values;
                for (size_t j = from; j < from + n; ++j) {
                    const QString i = QString::number(2 * (j - from) + 1), d = QString::number(2 * (j - from) + 2);
                    values += (j > from ? QStringLiteral(" UNION ALL SELECT ?%1, ?%2")
                                        : QStringLiteral("SELECT ?%1 AS i, ?%2 AS d"))
                                  .arg(i, d);
                    params.append({i, jobs[j].item});
                    params.append({d, jobs[j].from});
                }
                if (n == 0)
                    values = QStringLiteral("SELECT NULL AS i, NULL AS d WHERE 0 = 1");
                sql += QStringLiteral("(") + values + QStringLiteral(") v JOIN StocksTable m ON m.ItemNo = v.i");
            }
            // Each pair's stock row, where its ledger has a row from the
            // day on (found by the ledger's index, not counted).
            if (!made) {
                sql += QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ItemMoveTable l WHERE l.WarehouseNo = m.WarehouseNo "
                                      "AND l.ItemNo = m.ItemNo AND l.ItemMoveDate >= v.d)");
                if (!m_setupRead)
                    sql += QStringLiteral(" UNION ALL SELECT 1, CAST(NULL AS TEXT), CAST(UnitPrice AS TEXT), CAST(NULL AS "
                                          "INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), "
                                          "CAST(NULL AS INTEGER) FROM (SELECT UnitPrice FROM CompanyTable LIMIT 1) c UNION "
                                          "ALL SELECT 2, CAST(Year AS TEXT), CAST(Month AS TEXT), CAST(Untaxed AS INTEGER), "
                                          "CAST(AdjustTail AS INTEGER), CAST(QuantityDecimals AS INTEGER), "
                                          "CAST(PriceDecimals AS INTEGER), CAST(UnitPriceDecimals AS INTEGER) FROM "
                                          "MonthCostTable");
                if (m_db.isSqlite() && n <= 50)
                    liteTexts.insert(textKey, sql);
            }
            // A row: its kind, two texts, five numbers.
            const auto take = [&](int kind, const QString &a, const QString &b, const auto &number) {
                switch (kind) {
                case 0: {
                    const auto it = byItem.constFind(a.toLower());
                    if (it != byItem.constEnd())
                        whs[*it] << b;
                    break;
                }
                case 1:
                    if (!b.isEmpty())
                        m_unitDecimals = b.toInt();
                    break;
                default:
                    m_choices.insert(a.trimmed() + QLatin1Char('-') + b.trimmed(),
                                     {number(3) != 0, number(4) != 0, number(5), number(6), number(7)});
                    break;
                }
            };
            if (m_db.isSqlite()) {
                LiteStatement &q = liteStatement(m_db, sql);
                LiteUse use(q);
                for (qsizetype k = 0; k < params.size(); ++k)
                    q.bind(int(k) + 1, params[k].second.toString());
                while (q.next())
                    take(int(q.integer(0)), q.text(1), q.text(2), [&q](int c) { return int(q.integer(c)); });
            } else {
                Prepared &q = m_db.statement(sql);
                for (const auto &[name, value] : params)
                    q.query().bindValue(QLatin1Char(':') + name, value);
                QSqlQuery &r = q.exec();
                while (r.next())
                    take(r.value(0).toInt(), r.value(1).toString(), r.value(2).toString(),
                         [&r](int c) { return r.value(c).toInt(); });
                q.finish();
            }
            if (!m_setupRead) {
                m_setupRead = true;
                for (auto it = m_choices.constBegin(); it != m_choices.constEnd(); ++it)
                    if (it.key() > m_lastClosed)
                        m_lastClosed = it.key();
            }
        }
    }

    // One item from its rows as read (parts [first, last) of the reading).
    void solveItem(const QString &item, const QString &day, const std::vector<WindowReader::Part> &parts,
                   std::vector<WindowReader::Result> &res, const std::vector<std::optional<MonthStart>> &starts,
                   const std::vector<bool> &costWalk, size_t first, size_t last)
    {
        m_sides.clear();
        for (size_t i = first; i < last; ++i) {
            Side s;
            s.wh = parts[i].wh;
            s.rows = std::move(res[i].rows);
            s.whole = costWalk[i];
            s.walkFrom = starts[i];
            // Read whole, the rows before the month hold its start.
            while (s.at < s.rows.size() && s.rows[s.at].date < day)
                ++s.at;
            const LedgerRow *start = s.at > 0 ? &s.rows[s.at - 1] : res[i].hadStart ? &res[i].start : nullptr;
            if (start) {
                s.history = true;
                s.qty = quantityAtTenPlaces(start->balQty);
                s.value = storedAmount(start->balPrice, item, s.wh);
                s.unit = start->balUnit;
                s.startDate = start->date;
                s.lastBalance = s.value;
            }
            // The shortfall adjustments the procedure booked: those of the
            // months priced are booked anew, where the cover now falls.
            if (std::any_of(s.rows.begin(), s.rows.end(), isShortfallAdjustment)) {
                std::vector<LedgerRow> kept;
                kept.reserve(s.rows.size());
                size_t at = 0;
                for (size_t k = 0; k < s.rows.size(); ++k) {
                    if (!isShortfallAdjustment(s.rows[k])) {
                        kept.push_back(std::move(s.rows[k]));
                        if (k < s.at)
                            ++at;
                    } else if (k >= s.at) {
                        m_writer.remove(s.rows[k].key);
                        m_removedAdjustments.push_back(s.rows[k].order);
                    }
                }
                s.rows = std::move(kept);
                s.at = at;
            }
            for (size_t k = s.at; k < s.rows.size(); ++k)
                if (isPassedOnTwin(s.rows[k]) && !m_seenTwins.contains(s.rows[k].order.relationNo, Qt::CaseInsensitive))
                    m_seenTwins.append(s.rows[k].order.relationNo);
            m_sides.push_back(std::move(s));
        }
        m_item = item;
        for (;;) {
            QString month;
            for (const Side &s : m_sides)
                if (s.at < s.rows.size() && (month.isEmpty() || QStringView(s.rows[s.at].date).left(7) < month))
                    month = s.rows[s.at].date.left(7);
            if (month.isEmpty())
                break;
            solveMonth(month);
        }
        // The cost rows of the pairs whose cost rows are written: the moving
        // average of the whole ledger (walked on from the state kept at the
        // start of the month it was read from, else from the first row) and
        // the unit cost of its latest receipt, with the receiving rows as
        // they now stand. The states at the month starts the walk passes
        // are kept, once the ledger's rows are written (flush).
        QList<StockPair> pairs;
        QList<CostRow> rows;
        for (const Side &s : m_sides) {
            if (!s.whole)
                continue;
            MonthWalk walk({s.wh, item}, s.walkFrom, s.rows);
            CostState &c = walk.state;
            std::optional<double> near;
            for (size_t k = 0; k < s.rows.size(); ++k) {
                const LedgerRow &r = s.rows[k];
                walk.reach(r.date);
                const auto changed = r.in ? s.newIn.constFind(qint64(k)) : s.newIn.constEnd();
                const bool moved = changed != s.newIn.constEnd();
                stepMoving(c, s.rows, k, moved ? &changed->first : nullptr, walk.ref(k));
                if (r.in && quantitySign(r.inQty) > 0)
                    near = moved ? changed->second : r.inUnit;
            }
            m_states.first += walk.pairs;
            m_states.second += walk.states;
            // Read from a month on, the latest receipt may stand before it.
            if (!near && s.walkFrom)
                near = NearPriceReader(m_db).read(s.wh, item);
            pairs.append({s.wh, item});
            CostRow row{c.unit, near.value_or(0.0)};
            if (!s.rows.empty() || s.walkFrom) {
                MonthStart end = walk.named(QString());
                row.state = std::move(end.state);
                row.owed = std::move(end.owed);
            }
            rows.append(row);
            m_whole.insert(pairKey(s.wh, item));
            m_costsWritten.append({s.wh, item});
        }
        if (!pairs.isEmpty())
            m_writer.addCosts(pairs, rows);
    }

public:
    // The pairs whose cost rows the solve wrote from their whole ledger.
    const QList<StockPair> &costsWritten() const { return m_costsWritten; }
    bool wroteCost(const StockPair &p) const { return m_whole.contains(pairKey(p.warehouseNo, p.itemNo)); }

    // Writes what waits (before the rows are read again), then the month
    // states the walks noted: after the ledger rows they follow, whose
    // changes remove the states after them.
    void flush()
    {
        m_writer.flush();
        if (!m_states.first.isEmpty())
            MonthStates(m_db).keep(std::exchange(m_states.first, {}), std::exchange(m_states.second, {}));
        MonthOwedStates owed(m_db);
        for (const auto &[pair, month, state] : std::exchange(m_owedKept, {}))
            owed.keep(pair, month, state);
    }

    // Cost rows written with what waits.
    void addCosts(const QList<StockPair> &pairs, const QList<CostRow> &rows)
    {
        if (!pairs.isEmpty())
            m_writer.addCosts(pairs, rows);
    }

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
    void noteChangedIn(const StockPair &p)
    {
        const QString k = pairKey(p.warehouseNo, p.itemNo);
        if (!m_changedKeys.contains(k)) {
            m_changedKeys.insert(k);
            m_changedIn.append(p);
        }
    }
    const QList<StockPair> &changedIn() const { return m_changedIn; }

    // The averages of the last closed month, for the cost rows and the
    // month's average rows.
    void writeMonthCosts()
    {
        if (m_closedPairs.isEmpty())
            return;
        PairRows(m_db).writeMonthCosts(m_closedPairs, m_closedAverages);
        Prepared &u = m_db.statement(QStringLiteral("UPDATE MonthAreaTable SET MonthUnitPrice = :a WHERE Year = :y AND "
                                                    "Month = :m AND WarehouseNo = :w AND ItemNo = :i"));
        for (qsizetype i = 0; i < m_closedPairs.size(); ++i) {
            u.bind("a", m_closedAverages[i])
                .bind("y", m_lastClosed.left(4))
                .bind("m", m_lastClosed.mid(5, 2))
                .bind("w", m_closedPairs[i].warehouseNo)
                .bind("i", m_closedPairs[i].itemNo)
                .exec();
            u.finish();
        }
    }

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
        // What of a twin the goods on hand cannot take (it would leave them
        // worth less than zero): booked at once after its position, as a
        // value on no stock is; by row.
        std::vector<std::pair<size_t, BookedAdjustment>> twinOff;
        // Cost adjustments booked at once (no stock when they came): row,
        // what is booked.
        std::vector<std::pair<size_t, BookedAdjustment>> immediate;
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
    QHash<qint64, Money> inTaxes(const QString &wh, const QString &month)
    {
        const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        Prepared &q = m_db.statement(
            QStringLiteral("SELECT ") +
            (m_db.isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid")) +
            QStringLiteral(", ItemMoveInTaxPrice FROM ItemMoveTable WHERE WarehouseNo = :w AND ItemNo = :i AND "
                           "ItemMoveDate >= :f AND ItemMoveDate < :t AND MoveType = :in AND ItemMoveInTaxPrice <> 0"));
        QSqlQuery &r = q.bind("w", wh)
                           .bind("i", m_item)
                           .bind("f", first.toString(QStringLiteral("yyyy-MM-dd")))
                           .bind("t", first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")))
                           .bind("in", kIn)
                           .exec();
        QHash<qint64, Money> taxes;
        while (r.next())
            taxes.insert(rowNumber(r.value(0)), amountOf(r.value(1).toDouble()));
        q.finish();
        return taxes;
    }

    qint64 rowNumber(const QVariant &key) const { return m_db.isPostgres() ? tidNumber(key) : key.toLongLong(); }

    // The unit cost a side goes at when the system does not price it: the
    // unit cost of its balance before the month (the previous month's A);
    // without an earlier row, or where that was 0 (nothing known then),
    // that of the month's receipts from outside, else 0.
    double lastKnownUnit(const Side &s, int places) const
    {
        if (s.history && s.unit != 0)
            return s.unit;
        if (quantitySign(s.receiptQty) > 0)
            return s.receiptValue.per(s.receiptQty, places).value_or(0.0);
        return 0.0;
    }

    // A side priced apart that knows no unit cost of its own (no earlier
    // row, nothing from outside) goes at the unit cost of the goods it
    // received from another side priced apart: what entered it.
    void takeSendersUnits()
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (Side &s : m_sides) {
                if (s.system || s.unitCost != 0 || (s.history && s.unit != 0) || quantitySign(s.receiptQty) > 0)
                    continue;
                for (size_t k = 0; k < s.sender.size(); ++k) {
                    const int j = s.sender[k];
                    if (j < 0)
                        continue;
                    const Side &from = m_sides[size_t(j)];
                    if (!from.system && from.unitCost != 0) {
                        s.unitCost = from.unitCost;
                        s.a = s.unitCost;
                        changed = true;
                        break;
                    }
                }
            }
        }
    }

    // Whether a return to a supplier or a cost adjustment set a value in
    // the side's month: what it leaves on no stock is booked against it,
    // never passed on with a transfer.
    bool setsAValue(const Side &s) const
    {
        for (size_t k = s.at; k < s.end; ++k)
            if (setsValue(s.rows[k]))
                return true;
        return false;
    }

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
    bool tieToSystem(bool senders)
    {
        for (Side &s : m_sides)
            if (s.tie >= 0) {
                s.tie = -1;
                s.unitCost = 0;
                s.a = 0;
            }
        const auto sends = [](const Side &s) {
            for (size_t k = s.at; k < s.end; ++k)
                if (!s.rows[k].in && s.rows[k].moveCase == kTransferOut)
                    return true;
            return false;
        };
        const auto knowsNone = [](const Side &s) {
            return !s.system && s.tie < 0 && s.unitCost == 0 && !(s.history && s.unit != 0) &&
                   quantitySign(s.receiptQty) <= 0;
        };
        bool sender = false;
        for (Side &s : m_sides) {
            if (!knowsNone(s) || (!senders && sends(s)))
                continue;
            for (size_t k = 0; k < s.sender.size(); ++k) {
                const int j = s.sender[k];
                if (j >= 0 && m_sides[size_t(j)].system && quantitySign(s.rows[s.at + k].inQty) > 0) {
                    s.tie = j;
                    sender = sender || sends(s);
                    break;
                }
            }
        }
        for (bool tied = senders; tied;) {
            tied = false;
            std::vector<bool> before;
            before.reserve(m_sides.size());
            for (const Side &s : m_sides)
                before.push_back(s.tie >= 0);
            for (Side &s : m_sides) {
                if (!knowsNone(s))
                    continue;
                for (size_t k = 0; k < s.sender.size(); ++k) {
                    const int j = s.sender[k];
                    if (j >= 0 && before[size_t(j)]) {
                        s.tie = j;
                        sender = sender || sends(s);
                        tied = true;
                        break;
                    }
                }
            }
        }
        return sender;
    }

    // A side priced apart that still knows no unit cost and takes goods
    // back in the month goes at the unit cost it comes to know first (see
    // comeBackUnit: the first goods after the first that came back), to
    // the unit-price places as a receipt's unit cost is taken. A closed
    // month keeps what it was closed with: it looks at no later month.
    void takeComingBackUnits(int places, bool closed)
    {
        for (Side &s : m_sides) {
            s.aheadUnit.reset();
            if (closed || s.system || s.unitCost != 0)
                continue;
            for (size_t k = s.at; k < s.end; ++k) {
                if (s.rows[k].in || quantitySign(s.rows[k].outQty) >= 0)
                    continue;
                const std::optional<double> u = comeBackUnit(0.0, s.rows, k, places);
                s.unitCost = u.value_or(0.0);
                s.a = s.unitCost;
                s.aheadUnit = s.unitCost;
                break;
            }
        }
    }

    // qty × the side's average, to the ten-thousandth, half away from zero,
    // and what rounding cut off (exact minus rounded, in ten-thousandths; 0
    // for a side priced apart, at its unit cost). In the system, and tied
    // to it, the amount is the exact quantity times the exact average,
    // rounded once.
    MonthAmount amountAt(const Side &s, double qty) const
    {
        if (s.system || s.tie >= 0) {
            std::optional<MonthAmount> m = monthAmountOf(s.average, qty);
            if (!m)
                throw CostRefused(costRangeText(m_item, s.wh), m_item, s.wh);
            return std::move(*m);
        }
        return {worthApart(s, qty), mpq_class(0)};
    }

    // The amount alone (a balance's worth).
    Money worthAt(const Side &s, double qty) const
    {
        if (s.system || s.tie >= 0) {
            const std::optional<Money> m = monthMoneyOf(s.average, qty);
            if (!m)
                throw CostRefused(costRangeText(m_item, s.wh), m_item, s.wh);
            return *m;
        }
        return worthApart(s, qty);
    }

    // qty at the unit cost of a side priced apart.
    Money worthApart(const Side &s, double qty) const
    {
        const std::optional<Money> m = costOf(qty, s.unitCost);
        if (!m || m->units() == Money::kMaxUnits || m->units() == -Money::kMaxUnits)
            throw CostRefused(costRangeText(m_item, s.wh), m_item, s.wh);
        return *m;
    }

    void solveMonth(const QString &month)
    {
        const auto found = m_choices.constFind(month);
        const MonthChoice *closed = found != m_choices.constEnd() ? &*found : nullptr;
        const int places = closed ? closed->unitPriceDecimals : m_unitDecimals;
        const int n = int(m_sides.size());
        // The issues of transfers by document and line.
        QHash<QString, std::pair<int, size_t>> issues;
        for (int i = 0; i < n; ++i) {
            Side &s = m_sides[size_t(i)];
            s.end = s.at;
            while (s.end < s.rows.size() && QStringView(s.rows[s.end].date).left(7) == month)
                ++s.end;
            for (size_t k = s.at; k < s.end; ++k)
                if (!s.rows[k].in && s.rows[k].moveCase == kTransferOut)
                    issues.insert(s.rows[k].order.relationNo.toLower() + QChar(0x1f) +
                                      QString::number(s.rows[k].order.itm),
                                  {i, k});
        }
        for (int i = 0; i < n; ++i) {
            Side &s = m_sides[size_t(i)];
            s.startQty = s.qty;
            s.startValue = s.value;
            s.owedQty = 0;
            s.owedWorth = Money();
            s.adjusted.clear();
            s.coverPassed.clear();
            s.writeOffPassed.clear();
            s.owedNames.clear();
            s.coverRow.reset();
            s.tailTaker.reset();
            s.writeOffRow.reset();
            s.writtenOff.clear();
            // Goods that came in, or came back (a sales return, a count's
            // surplus): they cover what the side owed at its start.
            double cameIn = 0;
            for (size_t k = s.at; k < s.end; ++k)
                if (s.rows[k].in ? quantitySign(s.rows[k].inQty) > 0 : quantitySign(s.rows[k].outQty) < 0)
                    cameIn = quantityAtTenPlaces(cameIn + (s.rows[k].in ? s.rows[k].inQty : -s.rows[k].outQty));
            if (quantitySign(s.qty) < 0 && quantitySign(cameIn) > 0) {
                s.owedQty = -s.qty;
                s.owedWorth = s.value;
                s.qty = 0;
                s.value = Money();
            }
        }
        for (int i = 0; i < n; ++i) {
            Side &s = m_sides[size_t(i)];
            const QHash<qint64, Money> taxes =
                closed && closed->untaxed && s.end > s.at ? inTaxes(s.wh, month) : QHash<qint64, Money>();
            const size_t count = s.end - s.at;
            s.inAmount.assign(count, Money());
            s.sender.assign(count, -1);
            s.senderRow.assign(count, 0);
            s.inQty = 0;
            s.outsideQty = s.qty;
            s.outsideValue = s.value;
            s.receiptQty = 0;
            s.receiptValue = Money();
            // A cost adjustment that comes when nothing is on hand is
            // booked at once, as under the moving average (writeOffTarget):
            // it enters no average.
            s.immediate.clear();
            s.twinOff.clear();
            s.tie = -1;
            double running = quantitySign(s.owedQty) > 0 ? -s.owedQty : s.qty;
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                // So is what a cover passed on with a transfer or a part
                // that comes when the goods have gone on (nothing or less
                // on hand): it enters no average, and no average it came
                // from depends on it.
                const bool none = quantityIsNothing(running) || (isPassedOnTwin(r) && quantitySign(running) < 0);
                if (r.in && r.moveCase == kCostAdjust && quantityIsNothing(r.inQty) && none &&
                    amountOf(r.inPrice) != Money()) {
                    for (BookedAdjustment &b : writeOffTargets(s, k, storedAmount(r.inPrice, m_item, s.wh)))
                        s.immediate.push_back({k, std::move(b)});
                }
                running = quantityAtTenPlaces(running + (r.in ? r.inQty : -r.outQty));
            }
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                if (!r.in)
                    continue;
                s.inQty = quantityAtTenPlaces(s.inQty + r.inQty);
                if (std::any_of(s.immediate.begin(), s.immediate.end(), [k](const auto &b) { return b.first == k; }))
                    continue;
                if (r.moveCase == kTransferIn) {
                    const auto it = issues.constFind(r.order.relationNo.toLower() + QChar(0x1f) +
                                                     QString::number(r.order.itm));
                    if (it != issues.constEnd()) {
                        s.sender[k - s.at] = it->first;
                        s.senderRow[k - s.at] = it->second;
                        continue;
                    }
                }
                Money amount = storedAmount(r.inPrice, m_item, s.wh);
                if (!taxes.isEmpty())
                    amount = amount - taxes.value(rowNumber(r.key));
                s.inAmount[k - s.at] = amount;
                s.outsideQty = quantityAtTenPlaces(s.outsideQty + r.inQty);
                s.outsideValue = checkedPlus(s.outsideValue, amount, m_item, s.wh);
                if (quantitySign(r.inQty) > 0) {
                    s.receiptQty = quantityAtTenPlaces(s.receiptQty + r.inQty);
                    s.receiptValue = checkedPlus(s.receiptValue, amount, m_item, s.wh);
                }
            }
            // A warehouse that starts below zero, or has no positive
            // quantity to average, goes at its last known unit cost.
            s.system = s.end > s.at && quantitySign(s.qty) >= 0 && quantitySign(s.qty + s.inQty) > 0;
        }
        // Warehouses that receive nothing from outside, directly or through
        // the transfers they receive, keep their last known unit cost.
        std::vector<bool> grounded(size_t(n), false);
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 0; i < n; ++i) {
                Side &s = m_sides[size_t(i)];
                if (!s.system || grounded[size_t(i)])
                    continue;
                bool g = quantitySign(s.outsideQty) > 0;
                for (size_t k = 0; k < s.sender.size() && !g; ++k) {
                    const int j = s.sender[k];
                    g = j >= 0 && (!m_sides[size_t(j)].system || grounded[size_t(j)]);
                }
                if (g) {
                    grounded[size_t(i)] = true;
                    changed = true;
                }
            }
        }
        for (int i = 0; i < n; ++i)
            if (m_sides[size_t(i)].system && !grounded[size_t(i)])
                m_sides[size_t(i)].system = false;
        for (Side &s : m_sides)
            if (!s.system) {
                s.unitCost = lastKnownUnit(s, places);
                s.a = s.unitCost;
            }
        // Goods that came back make a side priced apart know a unit cost
        // (takeComingBackUnits): those it sent goods to take it then.
        takeSendersUnits();
        takeComingBackUnits(places, closed != nullptr);
        takeSendersUnits();
        const bool tiedSenders = tieToSystem(true);
        findPassing();
        findTwinTerms();
        // Where a side tied to the system sends goods on and the system
        // has no single answer with it (its goods are all its sender
        // weighs, or what it sends back weighs it down to nothing), such
        // sides are tied to none and the month is solved without them.
        bool solved = solveSystem();
        if (!solved && tiedSenders) {
            tieToSystem(false);
            solved = solveSystem();
        }
        if (!solved) {
            // No single answer (what came in from outside cancels out):
            // every warehouse keeps its last known unit cost.
            for (Side &s : m_sides)
                if (s.system) {
                    s.system = false;
                    s.unitCost = lastKnownUnit(s, places);
                    s.a = s.unitCost;
                }
            tieToSystem(true);  // no side of the system: none is tied
            takeSendersUnits();
            takeComingBackUnits(places, closed != nullptr);
            takeSendersUnits();
            findPassing();
        }
        // A of a side in the system, or tied to it: its exact average to
        // the unit-price places, half away from zero. A twin priced in the
        // system: the covered pieces at the sender's average less what
        // they went at (priceRows takes what the sender books where it is
        // priced first).
        const auto priceSystem = [&] {
            for (Side &s : m_sides)
                if (s.system || s.tie >= 0)
                    s.unitCost = monthUnitCost(s.average, places);
            priceTwins();
        };
        // A twin that would leave the goods on hand worth less than zero:
        // they are worth 0, the rest is booked at once (never refused: no
        // clerk posted it); the month is solved again with what it left.
        const auto splitTwinsOff = [&] {
            for (int round = 0; round < 8 && splitTwins(); ++round) {
                if (!solveSystem())
                    break;
                priceSystem();
            }
        };
        priceSystem();
        splitTwinsOff();
        checkBounds();
        priceRows(month, closed);
    }

    // The twins of the month that sides of the system receive from a side
    // of the system that covers the transfer's pieces in the month (see
    // Side::twinTerms): their value depends on the sender's average, so
    // they enter the receiver's equation as a transfer without a weight,
    // not at what the ledger holds (sender and receiver are priced
    // together, each one's average in the other's equation where goods
    // also go the other way). The pieces each owing transfer owed and
    // what they went at are read back as settleOwed reads them.
    void findTwinTerms()
    {
        for (Side &s : m_sides)
            s.twinTerms.clear();
        bool anyTwin = false;
        for (const Side &s : m_sides)
            for (size_t k = s.at; k < s.end && !anyTwin; ++k)
                anyTwin = isPassedOnTwin(s.rows[k]);
        if (!anyTwin)
            return;
        for (int j = 0; j < int(m_sides.size()); ++j) {
            const Side &from = m_sides[size_t(j)];
            if (!from.system || quantitySign(from.owedQty) <= 0)
                continue;
            double up = from.inQty;
            for (size_t r = from.at; r < from.end; ++r)
                if (!from.rows[r].in && quantitySign(from.rows[r].outQty) < 0)
                    up -= from.rows[r].outQty;
            const double k = std::min(from.owedQty, up);
            if (quantitySign(k) <= 0)
                continue;
            std::optional<size_t> coverRow;
            double cum = 0;
            for (size_t r = from.at; r < from.end && !coverRow; ++r)
                if (from.rows[r].in || quantitySign(from.rows[r].outQty) < 0) {
                    cum += from.rows[r].in ? from.rows[r].inQty : -from.rows[r].outQty;
                    if (quantitySign(cum - k) >= 0)
                        coverRow = r;
                }
            if (!coverRow)
                continue;
            const MonthOwedStart &owing = startOwed(m_sides[size_t(j)], from.rows[from.at].date.left(7) + QStringLiteral("-01"));
            const CostState &c = owing.state;
            const OwedNames &names = owing.names;
            const std::vector<QString> &cases = owing.cases;
            // The pieces covered, oldest first, and what they went at.
            QHash<QString, std::pair<double, Money>> covered;  // by transfer document
            const bool all = quantitySign(k - from.owedQty) >= 0;
            double left = k;
            for (size_t e = 0; e < c.shortfall.size() && quantitySign(left) > 0; ++e) {
                const CostState::Shortfall &f = c.shortfall[e];
                const bool last = e + 1 == c.shortfall.size();
                const double take = last && all ? left : std::min(f.qty, left);
                left = quantityAtTenPlaces(left - take);
                const bool whole = (last && all) || quantitySign(take - f.qty) >= 0;
                const Money priced = whole ? f.value : f.value.tryShare(take, f.qty, Money::kPlaces).value_or(Money());
                if (f.ref < 0 || size_t(f.ref) >= cases.size() || cases[size_t(f.ref)] != kTransferOut)
                    continue;
                auto &[qty, value] = covered[names[size_t(f.ref)].first.toLower()];
                qty += take;
                value = plus(value, priced);
            }
            const LedgerRow &cover = from.rows[*coverRow];
            for (auto it = covered.constBegin(); it != covered.constEnd(); ++it) {
                const QString no = shortfallNumber(cover.order.relationNo, it.key());
                for (int i = 0; i < int(m_sides.size()); ++i) {
                    Side &to = m_sides[size_t(i)];
                    if (i == j || !to.system)
                        continue;
                    double running = quantitySign(to.owedQty) > 0 ? -to.owedQty : to.qty;
                    for (size_t r = to.at; r < to.end; ++r) {
                        const LedgerRow &t = to.rows[r];
                        const double before = std::exchange(running, quantityAtTenPlaces(running + (t.in ? t.inQty : -t.outQty)));
                        if (!isPassedOnTwin(t) || t.order.itm != cover.order.itm || quantitySign(before) <= 0 ||
                            compareText(t.order.relationNo, no) != 0 ||
                            std::any_of(to.immediate.begin(), to.immediate.end(), [r](const auto &b) { return b.first == r; }))
                            continue;
                        to.twinTerms.push_back({r, j, it->first, it->second, it.key()});
                    }
                }
            }
        }
    }

    // What of the twin at row k is booked at once (0 where nothing).
    static Money twinOffOf(const Side &s, size_t k)
    {
        for (const auto &[row, b] : s.twinOff)
            if (row == k)
                return b.amount;
        return Money();
    }

    // The twins priced in the system: the covered pieces at the sender's
    // average less what they went at, less what is booked at once of them
    // (priceRows takes what the sender books where it is priced first).
    void priceTwins()
    {
        for (Side &s : m_sides)
            for (const Side::TwinTerm &w : s.twinTerms)
                if (s.system && m_sides[size_t(w.sender)].system)
                    s.inAmount[w.row - s.at] = checkedPlus(
                        checkedPlus(amountAt(m_sides[size_t(w.sender)], w.qty).amount, -w.priced, m_item, s.wh),
                        -twinOffOf(s, w.row), m_item, s.wh);
    }

    // The twins after which the month's start and in rows up to there
    // (as heldAfterSetting counts them) are worth less than zero on a
    // quantity above zero: what is below zero, to the ten-thousandth
    // further below, is booked at once against the pair's last issue
    // (writeOffTarget) and the twin brings the rest. True when one was
    // split anew.
    bool splitTwins()
    {
        bool split = false;
        for (Side &s : m_sides) {
            // Only a side that receives a twin this month has one to split.
            if (std::none_of(s.rows.begin() + qsizetype(s.at), s.rows.begin() + qsizetype(s.end),
                             [](const LedgerRow &r) { return isPassedOnTwin(r); }))
                continue;
            mpq_class qty = exactQuantity(s.qty), value = unitsOf(s.value);
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                if (!r.in && quantitySign(r.outQty) >= 0)
                    continue;
                qty += exactQuantity(r.in ? r.inQty : -r.outQty);
                if (r.in)
                    value += broughtValue(s, k);
                else
                    value -= s.system ? mpq_class(s.average * exactQuantity(r.outQty))
                                      : mpq_class(unitsOf(amountAt(s, r.outQty).amount));
                if (!isPassedOnTwin(r) || sgn(qty) <= 0 || sgn(value) >= 0 ||
                    std::any_of(s.immediate.begin(), s.immediate.end(), [k](const auto &b) { return b.first == k; }))
                    continue;
                mpz_class below = value.get_num() / value.get_den();  // toward zero
                if (below * value.get_den() != value.get_num())
                    below -= 1;  // further below
                const Money off = Money::fromUnits(below.get_si());
                const auto same = std::find_if(s.twinOff.begin(), s.twinOff.end(), [k](const auto &b) { return b.first == k; });
                if (same != s.twinOff.end()) {
                    same->second.amount = plus(same->second.amount, off);
                } else {
                    BookedAdjustment b = writeOffTarget(s, k);
                    b.amount = off;
                    s.twinOff.push_back({k, b});
                }
                s.inAmount[k - s.at] = minus(s.inAmount[k - s.at], off);
                if (std::none_of(s.twinTerms.begin(), s.twinTerms.end(), [&](const Side::TwinTerm &w) {
                        return w.row == k && s.system && m_sides[size_t(w.sender)].system;
                    }))
                    s.outsideValue = checkedPlus(s.outsideValue, -off, m_item, s.wh);
                value -= unitsOf(off);
                split = true;
            }
        }
        return split;
    }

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
    void findPassing()
    {
        const int n = int(m_sides.size());
        for (Side &s : m_sides) {
            s.passRow.reset();
            s.passTo = -1;
        }
        for (int i = 0; i < n; ++i) {
            Side &s = m_sides[size_t(i)];
            if (s.system)
                continue;
            double qty = s.qty;
            bool other = false;
            std::optional<size_t> last;
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                if (r.in) {
                    qty = quantityAtTenPlaces(qty + r.inQty);
                    continue;
                }
                qty = quantityAtTenPlaces(qty - r.outQty);
                if (quantitySign(r.outQty) > 0 && r.moveCase == kTransferOut)
                    last = k;
                else if (quantitySign(r.outQty) > 0)
                    other = true;
            }
            if (qty != 0 || other || !last || setsAValue(s))
                continue;
            for (int j = 0; j < n && s.passTo < 0; ++j) {
                const Side &to = m_sides[size_t(j)];
                for (size_t k = 0; k < to.sender.size(); ++k)
                    if (to.sender[k] == i && to.senderRow[k] == *last) {
                        s.passRow = last;
                        s.passTo = j;
                        break;
                    }
            }
        }
        // A ring of sides each passing on to the next: none of them passes.
        std::vector<bool> ring(size_t(n), false);
        for (int i = 0; i < n; ++i) {
            int j = m_sides[size_t(i)].passTo;
            for (int steps = 0; j >= 0 && j != i && steps < n; ++steps)
                j = m_sides[size_t(j)].passRow ? m_sides[size_t(j)].passTo : -1;
            ring[size_t(i)] = j == i;
        }
        for (int i = 0; i < n; ++i)
            if (ring[size_t(i)]) {
                m_sides[size_t(i)].passRow.reset();
                m_sides[size_t(i)].passTo = -1;
            }
    }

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
    void addTransfersIn(const Side &s, PassThrough &v) const
    {
        for (size_t k = 0; k < s.sender.size(); ++k) {
            const int j = s.sender[k];
            if (j < 0)
                continue;
            const Side &from = m_sides[size_t(j)];
            const double q = from.rows[s.senderRow[k]].outQty;
            if (from.system) {
                v.terms.push_back({j, q});
            } else if (from.passRow == s.senderRow[k]) {
                const PassThrough w = passThrough(j);
                v.constant = checkedPlus(v.constant, w.constant, m_item, s.wh);
                v.terms.insert(v.terms.end(), w.terms.begin(), w.terms.end());
            } else if (from.tie >= 0) {
                v.terms.push_back({j, q});
            } else {
                v.constant = checkedPlus(v.constant, amountAt(from, q).amount, m_item, s.wh);
            }
        }
    }

    PassThrough passThrough(int i) const
    {
        const Side &p = m_sides[size_t(i)];
        PassThrough v{p.outsideValue, {}};
        addTransfersIn(p, v);
        for (size_t k = p.at; k < p.end; ++k)
            if (!p.rows[k].in && k != *p.passRow) {
                if (p.tie >= 0)
                    v.terms.push_back({i, -p.rows[k].outQty});  // at its own average, the system's
                else
                    v.constant = checkedPlus(v.constant, -amountAt(p, p.rows[k].outQty).amount, m_item, p.wh);
            }
        return v;
    }

    std::vector<Equation> equations() const
    {
        std::vector<Equation> eqs;
        for (const Side &s : m_sides) {
            if (!s.system)
                continue;
            Equation e;
            e.quantities.push_back(s.qty);
            for (size_t k = s.at; k < s.end; ++k)
                if (s.rows[k].in)
                    e.quantities.push_back(s.rows[k].inQty);
            PassThrough in{s.outsideValue, {}};
            addTransfersIn(s, in);
            e.constant = in.constant;
            e.terms = std::move(in.terms);
            for (const Side::TwinTerm &w : s.twinTerms) {
                if (!m_sides[size_t(w.sender)].system)
                    continue;
                // Its stored amount (in the value from outside) less what
                // is booked at once of it gives way to the term.
                e.constant = checkedPlus(e.constant, -storedAmount(s.rows[w.row].inPrice, m_item, s.wh), m_item, s.wh);
                e.constant = checkedPlus(e.constant, -twinOffOf(s, w.row), m_item, s.wh);
                e.constant = checkedPlus(e.constant, -w.priced, m_item, s.wh);
                e.terms.push_back({w.sender, w.qty});
            }
            eqs.push_back(std::move(e));
        }
        return eqs;
    }

    // The averages of the sides in the system, exact (base/monthsystem.h):
    // every quantity taken as the decimal it stands for, every value in
    // ten-thousandths; the sides tied to it (tieToSystem) as unknowns of
    // their own, each equal to the side it is tied to. False when the
    // system has no single answer.
    bool solveSystem()
    {
        int m = 0;
        for (Side &s : m_sides)
            s.index = s.system ? m++ : -1;
        if (m == 0)
            return true;
        const std::vector<Equation> eqs = equations();
        for (Side &s : m_sides)
            if (s.tie >= 0)
                s.index = m++;
        MonthSystem system{size_t(m)};
        for (size_t i = 0; i < eqs.size(); ++i) {
            system.addQuantities(i, eqs[i].quantities);
            for (const auto &[j, q] : eqs[i].terms)
                system.addReceived(i, size_t(m_sides[size_t(j)].index), exactQuantity(q));
            system.addValue(i, eqs[i].constant);
        }
        for (const Side &s : m_sides)
            if (s.tie >= 0)
                system.tie(size_t(s.index), size_t(m_sides[size_t(s.tie)].index));
        if (!system.solve())
            return false;
        for (Side &s : m_sides) {
            if (!s.system && s.tie < 0)
                continue;
            s.average = system.average(size_t(s.index));
            s.a = static_cast<long double>(s.average.get_d()) / 10000.0L;
        }
        return true;
    }

    // What the stock on hand of a side holds a unit after each return to a
    // supplier or cost adjustment of the month, in ten-thousandths: the
    // month's start and its in rows up to there, each at its value
    // (valueOf, ten-thousandths; goods that came back, a negative out row,
    // at what they came back at), taken at the first such row from the
    // return or adjustment on that leaves stock on hand (a return of more
    // than was there waits for the goods that follow). Refused where that
    // stock is worth less than zero.
    std::vector<mpq_class> heldAfterSetting(const Side &s, const std::function<mpq_class(size_t)> &valueOf) const
    {
        std::vector<mpq_class> out;
        if (!setsAValue(s))
            return out;
        mpq_class qty = exactQuantity(s.qty), value = unitsOf(s.value);
        const LedgerRow *setter = nullptr;
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            if (!r.in && quantitySign(r.outQty) >= 0)
                continue;
            qty += exactQuantity(r.in ? r.inQty : -r.outQty);
            value += valueOf(k);
            if (setsValue(r))
                setter = &r;
            if (setter && sgn(qty) > 0) {
                // A twin is never refused: what the goods on hand could not
                // take was booked at once (splitTwins), to the rounding.
                if (sgn(value) < 0 && isPassedOnTwin(*setter)) {
                    out.push_back(mpq_class(0));
                    setter = nullptr;
                    continue;
                }
                if (sgn(value) < 0)
                    throw CostRefused(negativeHeldText(m_item, s.wh, setter->order.relationNo), m_item, s.wh);
                out.push_back(value / qty);
                setter = nullptr;
            }
        }
        return out;
    }

    // What an in row of side s that a transfer brings is worth, in
    // ten-thousandths, as the system prices it: from a side of the system,
    // or tied to it, its quantity × that side's exact average, from a side
    // passing its value on what that carries, from any other its issue's
    // amount.
    mpq_class broughtValue(const Side &s, size_t k) const
    {
        const int j = s.sender[k - s.at];
        // A twin priced in the system: its term, exact.
        for (const Side::TwinTerm &w : s.twinTerms)
            if (w.row == k && s.system && m_sides[size_t(w.sender)].system)
                return m_sides[size_t(w.sender)].average * exactQuantity(w.qty) - unitsOf(w.priced) -
                       unitsOf(twinOffOf(s, k));
        if (j < 0)
            return unitsOf(s.inAmount[k - s.at]);
        const Side &from = m_sides[size_t(j)];
        const double q = from.rows[s.senderRow[k - s.at]].outQty;
        if (from.system)
            return from.average * exactQuantity(q);
        if (from.passRow == s.senderRow[k - s.at]) {
            const PassThrough w = passThrough(j);
            mpq_class v = unitsOf(w.constant);
            for (const auto &[i, qi] : w.terms)
                v += m_sides[size_t(i)].average * exactQuantity(qi);
            return v;
        }
        if (from.tie >= 0)
            return from.average * exactQuantity(q);
        return unitsOf(amountAt(from, q).amount);
    }

    // Every average of the system lies between the lowest and highest unit
    // cost that entered it (starts, receipts from outside, transfers from
    // warehouses priced apart at what they brought, and what the stock on
    // hand holds after a return to a supplier or a cost adjustment),
    // compared exactly: each figure as rounded when it was stored or
    // priced, the averages as solved.
    void checkBounds() const
    {
        UnitRange range;
        const auto enter = [&](const mpq_class &unit) { range.enter(unit); };
        const auto enterAmount = [&](Money amount, double qty) { range.enter(amount, qty); };
        const auto enterHeld = [&](const Side &p) {
            const auto valueOf = [&](size_t k) {
                const LedgerRow &r = p.rows[k];
                if (r.in)
                    return broughtValue(p, k);
                return p.system ? mpq_class(-p.average * exactQuantity(r.outQty))
                                : mpq_class(-unitsOf(amountAt(p, r.outQty).amount));
            };
            for (const mpq_class &u : heldAfterSetting(p, valueOf))
                enter(u);
        };
        // What a side priced apart passes on with its last transfer enters
        // as the unit costs it is made of (its start, its receipts, goods
        // that came back at its unit cost, what it received at fixed costs
        // or passed on; what came from the system, or from a side tied to
        // it, is the system's own, and so are goods that came back to a
        // side tied to it, at the system's average).
        const std::function<void(int)> enterPassed = [&](int i) {
            const Side &p = m_sides[size_t(i)];
            if (quantitySign(p.qty) > 0)
                enterAmount(p.value, p.qty);
            enterHeld(p);
            for (size_t k = p.at; k < p.end; ++k) {
                const LedgerRow &r = p.rows[k];
                // Goods that came back (a sales return, a count's surplus)
                // entered at the unit cost they came back at.
                if (!r.in && quantitySign(r.outQty) < 0 && p.tie < 0)
                    enter(mpq_class(p.unitCost) * 10000);
                if (!r.in || quantitySign(r.inQty) <= 0)
                    continue;
                const int j = p.sender[k - p.at];
                if (j < 0) {
                    enterAmount(p.inAmount[k - p.at], r.inQty);
                    continue;
                }
                const Side &from = m_sides[size_t(j)];
                if (from.system || (from.tie >= 0 && from.passRow != p.senderRow[k - p.at]))
                    continue;
                if (from.passRow == p.senderRow[k - p.at])
                    enterPassed(j);
                else
                    enter(broughtValue(p, k) / exactQuantity(r.inQty));
            }
        };
        for (const Side &s : m_sides) {
            if (!s.system)
                continue;
            if (quantitySign(s.qty) > 0)
                enterAmount(s.value, s.qty);
            enterHeld(s);
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                if (!r.in || quantitySign(r.inQty) <= 0)
                    continue;
                const int j = s.sender[k - s.at];
                if (j >= 0) {
                    // Goods from a side tied to the system are the
                    // system's own, as from the system.
                    const Side &from = m_sides[size_t(j)];
                    if (!from.system && from.passRow == s.senderRow[k - s.at])
                        enterPassed(j);
                    else if (!from.system && from.tie < 0)
                        enter(broughtValue(s, k) / exactQuantity(r.inQty));
                    continue;
                }
                enterAmount(s.inAmount[k - s.at], r.inQty);
            }
        }
        if (!range.any)
            return;
        for (const Side &s : m_sides)
            if (s.system && (s.average < range.lo() || s.average > range.hi()))
                throw CostRefused(
                    QStringLiteral("编号为[%1]的商品在仓库[%2]中的月加权平均成本超出其进货成本的范围").arg(m_item, s.wh),
                    m_item, s.wh);
    }

    // The month's amounts and balances of every side, written where they
    // differ from the ledger; the sides then stand at the month's end.
    void priceRows(const QString &month, const MonthChoice *closed)
    {
        const size_t n = m_sides.size();
        // Every issue at quantity × a; those that pass their value on keep
        // it, and the transfers' receiving rows take it.
        std::vector<std::vector<Money>> out(n);
        // Each out row's amount and what rounding cut (none for the in rows).
        std::vector<std::vector<std::optional<MonthAmount>>> left(n);
        for (size_t i = 0; i < n; ++i) {
            Side &s = m_sides[i];
            out[i].assign(s.end - s.at, Money());
            left[i].resize(s.end - s.at);
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                if (r.in)
                    continue;
                MonthAmount m = amountAt(s, r.outQty);
                out[i][k - s.at] = m.amount;
                left[i][k - s.at].emplace(std::move(m));
            }
        }
        const auto issueOf = [&](const Side &s, size_t k) -> const Money & {
            const Side &from = m_sides[size_t(s.sender[k])];
            return out[size_t(s.sender[k])][s.senderRow[k] - from.at];
        };
        // A side passing its value on: its last transfer takes what is left
        // (settled before its receiver copies it, those it receives from
        // that pass on first).
        std::vector<bool> settled(n, false);
        const std::function<void(size_t)> settle = [&](size_t i) {
            Side &p = m_sides[i];
            if (!p.passRow || settled[i])
                return;
            settled[i] = true;
            Money carried = p.value;
            for (size_t k = p.at; k < p.end; ++k) {
                if (k == *p.passRow)
                    continue;
                const int j = p.sender[k - p.at];
                if (p.rows[k].in && j >= 0) {
                    settle(size_t(j));
                    carried = checkedPlus(carried, issueOf(p, k - p.at), m_item, p.wh);
                } else if (p.rows[k].in) {
                    carried = checkedPlus(carried, p.inAmount[k - p.at], m_item, p.wh);
                } else {
                    carried = checkedPlus(carried, -out[i][k - p.at], m_item, p.wh);
                }
            }
            out[i][*p.passRow - p.at] = carried;
        };
        for (size_t i = 0; i < n; ++i)
            settle(i);
        for (Side &s : m_sides)
            for (size_t k = 0; k < s.sender.size(); ++k)
                if (s.sender[k] >= 0)
                    s.inAmount[k] = issueOf(s, k);
        std::vector<Money> ends(n);
        std::vector<double> endQtys(n);
        // A side whose rounding rest has no issue and no end to take it
        // (it ends at nothing with only transfers or parts out) gives it
        // to its last transfer or part: the value goes with the goods, and
        // the month is priced once more with what the receivers now take.
        for (int pass = 0; pass < 2; ++pass) {
        bool restSent = false;
        // The senders of twins priced in the system first: their receivers
        // take what their covers book against the transfers.
        std::vector<size_t> order;
        for (size_t i = 0; i < n; ++i)
            if (m_sides[i].twinTerms.empty())
                order.push_back(i);
        for (size_t i = 0; i < n; ++i)
            if (!m_sides[i].twinTerms.empty())
                order.push_back(i);
        std::vector<bool> priced(n, false);
        for (const size_t i : order) {
            Side &s = m_sides[i];
            for (const Side::TwinTerm &w : s.twinTerms) {
                const Side &from = m_sides[size_t(w.sender)];
                if (!s.system || !from.system || !priced[size_t(w.sender)])
                    continue;
                Money booked;
                for (const CostState::Adjustment &a : from.adjusted)
                    if (a.ref >= 0 && size_t(a.ref) < from.owedNames.size() &&
                        compareText(from.owedNames[size_t(a.ref)].first, w.corrected) == 0)
                        booked = plus(booked, a.amount);
                s.inAmount[w.row - s.at] = minus(booked, twinOffOf(s, w.row));
            }
            priced[i] = true;
            std::vector<Money> &o = out[i];
            Money total = s.value;
            Money issued;
            double qty = s.qty;
            std::optional<size_t> lastIssue, lastNotTransfer;
            for (size_t k = s.at; k < s.end; ++k) {
                const LedgerRow &r = s.rows[k];
                if (r.in) {
                    total = checkedPlus(total, s.inAmount[k - s.at], m_item, s.wh);
                    qty = quantityAtTenPlaces(qty + r.inQty);
                } else {
                    issued = checkedPlus(issued, o[k - s.at], m_item, s.wh);
                    qty = quantityAtTenPlaces(qty - r.outQty);
                    if (quantitySign(r.outQty) > 0 && !passesValueOn(r.moveCase))
                        lastIssue = k - s.at;
                    if (quantitySign(r.outQty) > 0 && r.moveCase != kTransferOut)
                        lastNotTransfer = k - s.at;
                }
            }
            const double endQty = qty;
            Money end;
            if (s.system) {
                // What rounding to the ten-thousandth leaves goes, a unit
                // at a time, to the issues that pass no value on and the
                // end balance, those that rounding cut most first.
                MonthAmount e{};
                if (endQty != 0)
                    e = amountAt(s, endQty);
                end = e.amount;
                const Money rest = checkedPlus(checkedPlus(total, -issued, m_item, s.wh), -end, m_item, s.wh);
                // What rounding left, row (-1 the end).
                std::vector<std::pair<const MonthAmount *, long>> takers;
                takers.reserve(s.end - s.at + 1);
                if (quantitySign(endQty) > 0)
                    takers.push_back({&e, -1});
                for (size_t k = s.end; k-- > s.at;) {
                    const LedgerRow &r = s.rows[k];
                    if (!r.in && quantitySign(r.outQty) > 0 && !passesValueOn(r.moveCase))
                        takers.push_back({&*left[i][k - s.at], long(k - s.at)});
                }
                std::int64_t units = rest.units();
                if (units != 0 && takers.empty() && quantityIsNothing(endQty) && pass == 0) {
                    for (size_t k = s.end; k-- > s.at;) {
                        const LedgerRow &r = s.rows[k];
                        if (!r.in && quantitySign(r.outQty) > 0 && passesValueOn(r.moveCase)) {
                            o[k - s.at] = checkedPlus(o[k - s.at], rest, m_item, s.wh);
                            issued = checkedPlus(issued, rest, m_item, s.wh);
                            units = 0;
                            restSent = true;
                            break;
                        }
                    }
                }
                if (units != 0 && !takers.empty()) {
                    const std::int64_t each = units / std::int64_t(takers.size());
                    units -= each * std::int64_t(takers.size());
                    const int step = units >= 0 ? 1 : -1;
                    // The |units| that take a unit more: those rounding cut
                    // most (least, for a unit less), the latest first among
                    // equals (the order listed); what rounding cut compared
                    // exactly. Only which they are counts (every give has
                    // the sign of the rest): they are found, not sorted.
                    const size_t more = size_t(std::llabs(units));
                    std::vector<bool> takesMore(takers.size(), more >= takers.size());
                    if (more > 0 && more < takers.size()) {
                        std::vector<size_t> order(takers.size());
                        std::iota(order.begin(), order.end(), size_t(0));
                        std::nth_element(order.begin(), order.begin() + qsizetype(more) - 1, order.end(),
                                         [&](size_t x, size_t y) {
                                             const int c = compareRationals(takers[x].first->cut, takers[y].first->cut);
                                             if (c != 0)
                                                 return step > 0 ? c > 0 : c < 0;
                                             return x < y;
                                         });
                        for (size_t t = 0; t < more; ++t)
                            takesMore[order[t]] = true;
                    }
                    for (size_t t = 0; t < takers.size(); ++t) {
                        const std::int64_t give = each + (takesMore[t] ? step : 0);
                        if (give == 0)
                            continue;
                        const Money g = Money::fromUnits(give);
                        if (takers[t].second < 0) {
                            end = checkedPlus(end, g, m_item, s.wh);
                        } else {
                            o[size_t(takers[t].second)] = checkedPlus(o[size_t(takers[t].second)], g, m_item, s.wh);
                            issued = checkedPlus(issued, g, m_item, s.wh);
                        }
                    }
                } else {
                    end = checkedPlus(end, Money::fromUnits(units), m_item, s.wh);
                }
            } else {
                // Priced at its last known unit cost: what is left stays,
                // but a stock that ends at nothing is worth nothing: its
                // month's last issue takes what is left, else its last
                // assembly part (the product then takes it), else its last
                // transfer out (settled above, see findPassing). With
                // nothing out at all no row of the month can take it: it
                // stays on the empty stock.
                end = checkedPlus(total, -issued, m_item, s.wh);
                // Where the month set a value (a return to a supplier, a
                // cost adjustment) or started below zero, what is left is
                // booked at once instead (writeOffEnd).
                const std::optional<size_t> taker = lastIssue ? lastIssue : lastNotTransfer;
                if (endQty == 0 && end != Money() && pass == 0 && setsAValue(s) && writeOffEnd(s, end)) {
                    issued = checkedPlus(issued, end, m_item, s.wh);
                    end = Money();
                } else if (endQty == 0 && end != Money() && taker) {
                    o[*taker] = checkedPlus(o[*taker], end, m_item, s.wh);
                    issued = checkedPlus(issued, end, m_item, s.wh);
                    end = Money();
                } else if (endQty == 0 && end != Money() && pass == 0 && writeOffEnd(s, end)) {
                    issued = checkedPlus(issued, end, m_item, s.wh);
                    end = Money();
                }
            }
            // start + in = out + end, to the last place, as priced.
            if (checkedPlus(issued, end, m_item, s.wh) != total)
                throw CostRefused(unbalancedText(m_item, s.wh), m_item, s.wh);
            double endQty2 = endQty;
            if (quantitySign(s.owedQty) > 0)
                settleOwed(s, end, endQty2, total);
            // The tail adjustment: a quantity shown as 0 is worth nothing.
            if (closed && closed->adjustTail && lastIssue) {
                const auto shownAsNone = [&](double q) {
                    return std::fabs(q) * std::pow(10.0, closed->quantityDecimals) < 0.5 - kUnitEps;
                };
                if (shownAsNone(endQty2) && end.rounded(closed->priceDecimals) != Money()) {
                    s.tailTaker = *lastIssue;
                    o[*lastIssue] = checkedPlus(o[*lastIssue], end, m_item, s.wh);
                    issued = checkedPlus(issued, end, m_item, s.wh);
                    end = Money();
                }
            }
            // start + in = out + end, to the last place.
            if (checkedPlus(issued, end, m_item, s.wh) != total)
                throw CostRefused(unbalancedText(m_item, s.wh), m_item, s.wh);
            ends[i] = end;
            endQtys[i] = endQty2;
        }
        if (!restSent)
            break;
        for (Side &s : m_sides)
            for (size_t k = 0; k < s.sender.size(); ++k)
                if (s.sender[k] >= 0)
                    s.inAmount[k] = issueOf(s, k);
        }
        for (size_t i = 0; i < n; ++i)
            checkLines(m_sides[i], out[i], ends[i], endQtys[i], closed);
        // A transfer moves value and creates none: its receiving row holds
        // what its issue left with, to the last place.
        for (const Side &s : m_sides)
            for (size_t k = 0; k < s.sender.size(); ++k)
                if (s.sender[k] >= 0 && s.inAmount[k] != issueOf(s, k))
                    throw CostRefused(unbalancedText(m_item, s.wh), m_item, s.wh);
        for (size_t i = 0; i < n; ++i)
            writeRows(m_sides[i], out[i], ends[i], endQtys[i], month, closed);
    }

    // A side's quantity after row k of its month.
    static double quantityAt(const Side &s, size_t k)
    {
        double qty = quantitySign(s.owedQty) > 0 ? -s.owedQty : s.qty;
        for (size_t e = s.at; e <= k && e < s.end; ++e)
            qty = quantityAtTenPlaces(qty + (s.rows[e].in ? s.rows[e].inQty : -s.rows[e].outQty));
        return qty;
    }

    // What a value that the return or adjustment at row `setter` leaves on
    // no stock is booked against (its amount left to the caller): a
    // return's against the return itself; an adjustment's against the
    // pair's last out row before it that took goods away for good, else the
    // adjustment itself; a twin's, with none, on with its goods where they
    // went on, never back round to a pair its value came from.
    BookedAdjustment writeOffTarget(const Side &s, size_t setter)
    {
        const LedgerRow &r = s.rows[setter];
        std::optional<std::pair<QString, int>> target;
        if (r.moveCase == kCostAdjust) {
            if (isPassedOnTwin(r))
                if (const auto on = goodsWentOn(m_db, s.wh, m_item, s.rows, setter, quantityAt(s, setter), true))
                    target = std::pair{std::get<0>(*on), std::get<1>(*on)};
            for (size_t k = setter; k-- > 0 && !target;)
                if (takesWriteOff(s.rows[k]))
                    target = std::pair{s.rows[k].order.relationNo, s.rows[k].order.itm};
            if (!target)
                target = lastIssueBefore(m_db, s.wh, m_item, s.rows.front().order);
            if (!target && isPassedOnTwin(r))
                if (const auto on = goodsWentOn(m_db, s.wh, m_item, s.rows, setter, quantityAt(s, setter), false);
                    on && !goesBackRound(m_db, r, std::get<0>(*on))) {
                    const auto &[no, itm, moveCase] = *on;
                    return {no, itm, Money(), writeOffNote(r, no, itm), moveCase};
                }
        }
        if (!target)
            target = std::pair{r.order.relationNo, r.order.itm};
        return {target->first, target->second, Money(), writeOffNote(r, target->first, target->second)};
    }

    // The rows that book the amount a twin or another row that sets a
    // value leaves on no stock at row `setter`: writeOffTarget's, or a
    // twin's where its goods went on as twinShares says.
    std::vector<BookedAdjustment> writeOffTargets(const Side &s, size_t setter, Money amount)
    {
        if (isPassedOnTwin(s.rows[setter]))
            if (auto shared = twinShares(m_db, s.wh, m_item, s.rows, setter, quantityAt(s, setter), amount)) {
                // In the ledger's order of their numbers: the last holds
                // the month's end.
                std::sort(shared->begin(), shared->end(), [](const BookedAdjustment &x, const BookedAdjustment &y) {
                    return compareText(x.no, y.no) < 0;
                });
                return std::move(*shared);
            }
        BookedAdjustment b = writeOffTarget(s, setter);
        b.amount = amount;
        return {b};
    }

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
                                                      const std::vector<QString> &cases)
    {
        const auto caseOf = [&](int ref) {
            return ref >= 0 && size_t(ref) < cases.size() && size_t(ref) < names.size() ? cases[size_t(ref)] : QString();
        };
        for (const CostState::Shortfall &f : owed) {
            if (!passesValueOn(caseOf(f.ref)))
                continue;
            const auto still = std::find_if(after.begin(), after.end(),
                                            [&](const CostState::Shortfall &g) { return g.ref == f.ref; });
            const bool covered = still == after.end() || quantitySign(still->qty - f.qty) < 0;
            if (covered && std::none_of(adjusted.begin(), adjusted.end(),
                                        [&](const CostState::Adjustment &a) { return a.ref == f.ref; }))
                adjusted.push_back({f.ref, Money()});
        }
        std::vector<Recomputer::PassedOn> out;
        for (const CostState::Adjustment &a : adjusted) {
            const QString moveCase = caseOf(a.ref);
            if (!passesValueOn(moveCase))
                continue;
            const QString &no = names[size_t(a.ref)].first;
            const auto same = std::find_if(out.begin(), out.end(), [&no](const Recomputer::PassedOn &p) {
                return compareText(p.corrected, no) == 0;
            });
            if (same != out.end())
                same->amount = plus(same->amount, a.amount);
            else
                out.push_back({LedgerKey(), no, names[size_t(a.ref)].second, moveCase, a.amount});
        }
        return out;
    }

    // A side priced apart whose month ends at no stock with a value that no
    // issue of the month takes: the value is booked at once, a row of its
    // own (出库 成本调整, no quantity). Left by a return to a supplier (the
    // month's last return or cost adjustment): against the return itself;
    // by a cost adjustment: against the pair's last out row before it that
    // took goods away for good (else the adjustment itself); by a start
    // below zero: against the rows that took the stock below zero, as a
    // cover's difference is. False when none of these applies.
    bool writeOffEnd(Side &s, Money amount)
    {
        s.writtenOff.clear();
        s.writeOffPassed.clear();
        s.writeOffRow.reset();
        std::optional<size_t> setter;
        for (size_t k = s.at; k < s.end; ++k)
            if (setsValue(s.rows[k]))
                setter = k;
        if (setter) {
            s.writtenOff = writeOffTargets(s, *setter, amount);
            s.writeOffRow = *setter;
            return true;
        }
        if (quantitySign(s.qty) >= 0 || s.end == s.at)
            return false;
        const MonthOwedStart &owing = startOwed(s, s.rows[s.at].date.left(7) + QStringLiteral("-01"));
        CostState c = owing.state;
        const OwedNames names = owing.names;
        const std::vector<QString> cases = owing.cases;
        const std::vector<CostState::Shortfall> owed = c.shortfall;
        std::vector<CostState::Adjustment> adjusted = c.receive(-s.qty, checkedPlus(-s.value, amount, m_item, s.wh));
        s.writeOffPassed = passedOf(owed, c.shortfall, adjusted, names, cases);
        const auto nameOf = [&](int ref) -> std::pair<QString, int> {
            if (ref >= 0 && size_t(ref) < names.size())
                return names[size_t(ref)];
            return {QString(), 0};
        };
        s.writtenOff = bookedInOrder(adjusted, nameOf);
        s.writeOffRow = s.end - 1;
        return !s.writtenOff.empty();
    }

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
    const MonthOwedStart &startOwed(Side &s, const QString &monthStart)
    {
        if (s.owedStart)
            return *s.owedStart;
        if (!s.priced && !s.startDate.isEmpty()) {
            s.owedStart = MonthOwedStates(m_db).read(s.wh, m_item, monthAfter(s.startDate), s.startQty, s.startValue);
            if (s.owedStart)
                return *s.owedStart;
        }
        MonthOwedStart m;
        m.state.qty = quantityAtTenPlaces(s.startQty);
        m.state.worth = s.startValue;
        LedgerKey from;
        from.date = monthStart;
        m_writer.flush();  // the balances of the months before, as this pass wrote them
        owedBefore(m_db, s.wh, m_item, from, m.state, m.names, &m.cases);
        if (!s.startDate.isEmpty() && m.named())
            m_owedKept.push_back({{s.wh, m_item}, monthAfter(s.startDate), m});
        s.owedStart = std::move(m);
        return *s.owedStart;
    }

    // A side that started the month below zero: the month's goods cover
    // the pieces it owed first, oldest first, at the month's average; the
    // difference between that and what each owing row's pieces were priced
    // at is booked against that row (named and valued by reading back),
    // after the in row that completes the cover. end and endQty,
    // priced as if the month started at nothing, become the real end;
    // total takes the start and the adjustments (start + in = out +
    // adjustments + end).
    void settleOwed(Side &s, Money &end, double &endQty, Money &total)
    {
        // What comes up: the in rows and what comes back (sales returns,
        // count surpluses).
        double up = s.inQty;
        for (size_t r = s.at; r < s.end; ++r)
            if (!s.rows[r].in && quantitySign(s.rows[r].outQty) < 0)
                up = quantityAtTenPlaces(up - s.rows[r].outQty);
        const double k = std::min(s.owedQty, up);
        const MonthOwedStart &owing = startOwed(s, s.rows[s.at].date.left(7) + QStringLiteral("-01"));
        CostState c = owing.state;
        s.owedNames = owing.names;
        const std::vector<QString> cases = owing.cases;
        const std::vector<CostState::Shortfall> owed = c.shortfall;
        Money covered;
        if (quantityIsNothing(endQty - s.owedQty) && quantitySign(k - s.owedQty) >= 0)
            covered = end;  // the month ends at nothing: the cover takes all that is left
        else if (quantitySign(k) > 0)
            covered = amountAt(s, k).amount;
        s.adjusted = c.receive(k, covered);
        s.coverPassed = passedOf(owed, c.shortfall, s.adjusted, s.owedNames, cases);
        Money adjustedTotal;
        for (const CostState::Adjustment &a : s.adjusted)
            adjustedTotal = checkedPlus(adjustedTotal, a.amount, m_item, s.wh);
        double cum = 0;
        for (size_t r = s.at; r < s.end && !s.coverRow; ++r)
            if (s.rows[r].in || quantitySign(s.rows[r].outQty) < 0) {
                cum = quantityAtTenPlaces(cum + (s.rows[r].in ? s.rows[r].inQty : -s.rows[r].outQty));
                if (quantitySign(cum - k) >= 0)
                    s.coverRow = r;
            }
        end = checkedPlus(checkedPlus(end, s.owedWorth, m_item, s.wh), -adjustedTotal, m_item, s.wh);
        endQty = quantityAtTenPlaces(endQty - s.owedQty);
        total = checkedPlus(checkedPlus(total, s.owedWorth, m_item, s.wh), -adjustedTotal, m_item, s.wh);
    }

    // Every out line of the month within what the goods that entered its
    // side cost (its opening, the month's in rows, transfers in at what
    // they brought), and an empty end worth exactly 0.
    void checkLines(const Side &s, const std::vector<Money> &o, Money end, double endQty,
                    const MonthChoice *closed) const
    {
        LineBounds b(m_item, s.wh, s.end - s.at + 2);
        const double startQty = quantitySign(s.owedQty) > 0 ? -s.owedQty : s.qty;
        const Money startValue = quantitySign(s.owedQty) > 0 ? s.owedWorth : s.value;
        b.opening(startQty, s.history ? s.unit : 0.0, startValue, s.history || startValue != Money());
        if (s.aheadUnit)
            b.known(*s.aheadUnit);
        for (size_t k = s.at; k < s.end; ++k) {
            const int j = s.sender[k - s.at];
            if (s.rows[k].in && s.system && j >= 0 && quantitySign(s.rows[k].inQty) > 0) {
                // A transfer in enters at the unit cost its equation took:
                // its sender's average, exact (what the sender priced apart
                // passes on, as it brought it).
                const Side &from = m_sides[size_t(j)];
                if (from.system || (from.tie >= 0 && from.passRow != s.senderRow[k - s.at]))
                    b.enteredAt(from.average);
                else if (from.passRow == s.senderRow[k - s.at])
                    b.enteredAt(broughtValue(s, k) / exactQuantity(s.rows[k].inQty));
                else
                    b.entered(s.rows[k].inQty, s.inAmount[k - s.at]);
            } else if (s.rows[k].in)
                b.entered(s.rows[k].inQty, s.inAmount[k - s.at]);
            else
                b.entered(-s.rows[k].outQty, -o[k - s.at]);  // goods that came back, at what they came back at
        }
        // The pieces a twin of the system revalues entered at what covered
        // them: the sender's average.
        for (const Side::TwinTerm &w : s.twinTerms)
            if (s.system && m_sides[size_t(w.sender)].system)
                b.enteredAt(m_sides[size_t(w.sender)].average);
        const auto valueOf = [&](size_t k) {
            return s.rows[k].in ? unitsOf(s.inAmount[k - s.at]) : mpq_class(-unitsOf(o[k - s.at]));
        };
        for (const mpq_class &u : heldAfterSetting(s, valueOf))
            b.holding(u);
        // A side priced apart goes at its last known unit cost: a unit cost
        // of goods that entered, as rounded to the unit-price places; one
        // tied to the system at the system's average, exact, at which its
        // goods from there entered.
        if (!s.system && s.unitCost != 0)
            b.holding(mpq_class(s.unitCost) * 10000);
        if (s.tie >= 0)
            b.enteredAt(s.average);
        for (size_t k = s.at; k < s.end; ++k)
            if (!s.rows[k].in && s.tailTaker != k - s.at)
                b.line(s.rows[k].outQty, o[k - s.at]);
        // A closing's tail adjustment sets an end shown as 0 to 0 by hand.
        if (!(closed && closed->adjustTail))
            b.balance(endQty, end);
    }

    // The rows of a side's month as they now stand: each balance at unit
    // cost A, worth its quantity × a (0 at 0, and 0 for a quantity shown
    // as 0 when the month's end was adjusted to 0); the last one the end.
    void writeRows(Side &s, const std::vector<Money> &o, Money end, double endQty, const QString &month,
                   const MonthChoice *closed)
    {
        double qty = s.qty;
        const StockPair pair{s.wh, m_item};
        const bool tailAdjusted = closed && closed->adjustTail && end == Money() &&
                                  std::fabs(endQty) * std::pow(10.0, closed->quantityDecimals) < 0.5 - kUnitEps;
        const auto shownAsNone = [&](double q) {
            return tailAdjusted && std::fabs(q) * std::pow(10.0, closed->quantityDecimals) < 0.5 - kUnitEps;
        };
        const auto worth = [&](double q) { return q == 0 || shownAsNone(q) ? Money() : worthAt(s, q); };
        // A side that started below zero: its balances hold the shortfall
        // it started with until the cover, then what the adjustments left.
        Money shift = s.owedWorth;
        const auto shown = [&](double q) { return quantityAtTenPlaces(q - s.owedQty); };
        // A side priced apart keeps what its rows leave, not its quantity
        // at A: below zero a balance is what the month's rows left up to
        // it (start + in - out), so that each row that takes the stock
        // further below zero changes it by what that row took (goods sent
        // back to a supplier their own amount, not their quantity at A) and
        // what is owed is read back at what each owing row took.
        Money apartLeft = s.value;
        const auto held = [&](double q) {
            const Money w = !s.system && quantitySign(shown(q)) < 0 && !shownAsNone(q) ? apartLeft : worth(q);
            return quantitySign(s.owedQty) > 0 ? checkedPlus(w, shift, m_item, s.wh) : w;
        };
        // The adjustments stand after the last row of the covering
        // document's position.
        std::optional<size_t> bookAt;
        if (s.coverRow && !s.adjusted.empty()) {
            bookAt = *s.coverRow;
            while (*bookAt + 1 < s.end &&
                   compareLedgerPositions(s.rows[*bookAt + 1].order, s.rows[*s.coverRow].order) == 0)
                ++*bookAt;
        }
        // A value left on no stock is booked after the last row of its
        // position, each row of it holding the balance after it.
        std::optional<size_t> writeOffAt;
        if (s.writeOffRow && !s.writtenOff.empty()) {
            writeOffAt = *s.writeOffRow;
            while (*writeOffAt + 1 < s.end &&
                   compareLedgerPositions(s.rows[*writeOffAt + 1].order, s.rows[*s.writeOffRow].order) == 0)
                ++*writeOffAt;
        }
        // Adjustments booked at once stand after the last row of their
        // position too.
        std::vector<std::pair<size_t, BookedAdjustment>> immediate = s.immediate;
        immediate.insert(immediate.end(), s.twinOff.begin(), s.twinOff.end());
        std::vector<std::pair<size_t, const BookedAdjustment *>> immediateAt;
        for (const auto &[row, booked] : immediate) {
            size_t at = row;
            while (at + 1 < s.end && compareLedgerPositions(s.rows[at + 1].order, s.rows[row].order) == 0)
                ++at;
            immediateAt.push_back({at, &booked});
        }
        const auto immediateAfter = [&](size_t k) {
            return std::any_of(immediateAt.begin(), immediateAt.end(), [k](const auto &b) { return b.first == k; });
        };
        // What the side owes at the month's end, walked through the rows
        // as written; the rows booked after a row stand in the ledger's
        // order of their numbers.
        MonthOwedWalk owedWalk(s.startQty, s.lastBalance, quantitySign(endQty) < 0);
        std::optional<std::tuple<QString, int, Money>> lastBooked;
        const auto noteBooked = [&](const QString &relationNo, int itm, Money balance) {
            if (!lastBooked || compareText(relationNo, std::get<0>(*lastBooked)) > 0 ||
                (compareText(relationNo, std::get<0>(*lastBooked)) == 0 && itm >= std::get<1>(*lastBooked)))
                lastBooked = std::tuple{relationNo, itm, balance};
        };
        for (size_t k = s.at; k < s.end; ++k) {
            const LedgerRow &r = s.rows[k];
            const bool last = k + 1 == s.end && bookAt != k && writeOffAt != k && !immediateAfter(k);
            lastBooked.reset();
            if (r.in) {
                // Untaxed, a row keeps its amount with tax.
                const Money in = s.inAmount[k - s.at];
                qty = quantityAtTenPlaces(qty + r.inQty);
                apartLeft = checkedPlus(apartLeft, in, m_item, s.wh);
                const Money bal = last ? end : held(qty);
                if (s.sender[k - s.at] >= 0 && in != amountOf(r.inPrice)) {
                    const double unit =
                        !quantityIsNothing(r.inQty) ? in.per(r.inQty, places(closed)).value_or(0.0) : 0.0;
                    Prepared &w = m_db.statement(
                        QStringLiteral("UPDATE ItemMoveTable SET ItemMoveInPrice = :p, ItemMoveInUnitPrice = :u, "
                                       "ItemMoveStocksQuantity = :q, ItemMoveStocksUnitPrice = :c, ItemMoveStocksPrice = "
                                       ":v WHERE ") +
                        (m_db.isPostgres() ? QStringLiteral("ctid = CAST(:k AS tid)")
                                           : QStringLiteral("rowid = CAST(:k AS INTEGER)")));
                    w.bind("p", recordedAmount(in, m_item, s.wh).toDouble())
                        .bind("u", unit)
                        .bind("q", shown(qty))
                        .bind("c", s.unitCost)
                        .bind("v", recordedAmount(bal, m_item, s.wh).toDouble())
                        .bind("k", m_db.isPostgres() ? QVariant(tidText(r.key)) : r.key)
                        .exec();
                    w.finish();
                    s.newIn.insert(qint64(k), {in, unit});
                    noteChangedIn(pair);
                } else {
                    store(pair, r, r.outUnit, amountOf(r.outPrice), shown(qty), s.unitCost, bal);
                }
                owedWalk.row(r, bal);
            } else {
                const Money cost = o[k - s.at];
                qty = quantityAtTenPlaces(qty - r.outQty);
                apartLeft = checkedPlus(apartLeft, -cost, m_item, s.wh);
                const Money bal = last ? end : held(qty);
                store(pair, r, s.unitCost, cost, shown(qty), s.unitCost, bal);
                owedWalk.row(r, bal);
                if (r.moveCase == kAssemblyOut)
                    m_assemblyOuts.push_back({r.order.relationNo, r.order.itm, cost, pair});
            }
            for (size_t a = 0; a < immediateAt.size(); ++a) {
                if (immediateAt[a].first != k)
                    continue;
                const BookedAdjustment &adj = *immediateAt[a].second;
                const LedgerRow &c = s.rows[immediate[a].first];
                bool later = bookAt == k || writeOffAt == k;
                for (size_t b = a + 1; b < immediateAt.size(); ++b)
                    later = later || immediateAt[b].first == k;
                const Money bal = k + 1 == s.end && !later ? end : held(qty);
                noteBooked(shortfallNumber(c.order.relationNo, adj.no), c.order.itm, bal);
                m_writer.insert({c.date, shortfallNumber(c.order.relationNo, adj.no), c.order.itm, s.wh, m_item, kOut,
                                 kCostAdjust, adj.note, adj.amount.toDouble(), shown(qty), s.unitCost,
                                 bal.toDouble(), c.order.workTime,
                                 c.order.postNo});
                // A twin's value the goods took on goes with them.
                if (!adj.passes.isEmpty())
                    m_passedOn.push_back({c.order, adj.no, adj.itm, adj.passes, adj.amount});
            }
            if (writeOffAt == k) {
                const LedgerRow &c = s.rows[*s.writeOffRow];
                for (Recomputer::PassedOn p : s.writeOffPassed) {
                    p.at = c.order;
                    m_passedOn.push_back(std::move(p));
                }
                for (const BookedAdjustment &adj : s.writtenOff)
                    if (!adj.passes.isEmpty())
                        m_passedOn.push_back({c.order, adj.no, adj.itm, adj.passes, adj.amount});
                for (size_t a = 0; a < s.writtenOff.size(); ++a) {
                    const BookedAdjustment &adj = s.writtenOff[a];
                    const bool veryLast = k + 1 == s.end && a + 1 == s.writtenOff.size();
                    noteBooked(shortfallNumber(c.order.relationNo, adj.no), c.order.itm, veryLast ? end : held(qty));
                    m_writer.insert({c.date, shortfallNumber(c.order.relationNo, adj.no), c.order.itm, s.wh, m_item,
                                     kOut, kCostAdjust, adj.note.isEmpty() ? shortfallNote(adj.no, adj.itm) : adj.note,
                                     adj.amount.toDouble(), shown(qty), s.unitCost,
                                     (veryLast ? end : held(qty)).toDouble(), c.order.workTime, c.order.postNo});
                }
            }
            if (bookAt == k) {
                {
                    const LedgerRow &c = s.rows[*s.coverRow];
                    for (Recomputer::PassedOn p : s.coverPassed) {
                        p.at = c.order;
                        m_passedOn.push_back(std::move(p));
                    }
                    Money bal2 = held(qty);
                    const auto nameOf = [&](int ref) -> std::pair<QString, int> {
                        if (ref >= 0 && size_t(ref) < s.owedNames.size())
                            return s.owedNames[size_t(ref)];
                        return {QString(), 0};
                    };
                    const std::vector<BookedAdjustment> booked = bookedInOrder(s.adjusted, nameOf);
                    for (size_t a = 0; a < booked.size(); ++a) {
                        const BookedAdjustment &adj = booked[a];
                        shift = checkedPlus(shift, -adj.amount, m_item, s.wh);
                        bal2 = checkedPlus(bal2, -adj.amount, m_item, s.wh);
                        const bool veryLast = k + 1 == s.end && a + 1 == booked.size();
                        noteBooked(shortfallNumber(c.order.relationNo, adj.no), c.order.itm, veryLast ? end : bal2);
                        m_writer.insert({c.date, shortfallNumber(c.order.relationNo, adj.no), c.order.itm, s.wh, m_item,
                                         kOut, kCostAdjust, shortfallNote(adj.no, adj.itm), adj.amount.toDouble(),
                                         shown(qty), s.unitCost, (veryLast ? end : bal2).toDouble(), c.order.workTime,
                                         c.order.postNo});
                    }
                }
            }
            if (lastBooked)
                owedWalk.booked(std::get<2>(*lastBooked));
        }
        const bool hadRows = s.end > s.at;
        if (hadRows) {
            // What the month ends owing is what the next month starts
            // owing: kept (or what was kept there removed) at the next
            // flush, after the rows.
            std::optional<MonthOwedStart> owedEnd;
            if (quantitySign(endQty) < 0) {
                owedEnd = owedWalk.end(endQty, end, [&]() -> const MonthOwedStart & {
                    return startOwed(s, month + QStringLiteral("-01"));
                });
                m_owedKept.push_back({pair, monthAfter(month), owedEnd});
            }
            s.owedStart = std::move(owedEnd);
            s.priced = true;
            s.startDate = s.rows[s.end - 1].date;
            s.lastBalance = owedWalk.balance();
        }
        if (hadRows && month == m_lastClosed) {
            m_closedPairs.append(pair);
            m_closedAverages.append(s.unitCost);
        }
        s.at = s.end;
        s.qty = endQty;
        s.value = end;
        if (hadRows) {
            s.unit = s.unitCost;
            s.history = true;
        }
    }

    int places(const MonthChoice *closed) const { return closed ? closed->unitPriceDecimals : m_unitDecimals; }

    void store(const StockPair &pair, const LedgerRow &r, double outUnit, Money outPrice, double bq, double bu, Money bp)
    {
        if (!differs(r.outUnit, outUnit) && amountOf(r.outPrice) == outPrice && !quantityDiffers(r.balQty, bq) &&
            !differs(r.balUnit, bu) && amountOf(r.balPrice) == bp)
            return;
        m_writer.add(pair, r.key, outUnit, outPrice, bq, bu, bp);
    }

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
    QSet<QString> m_changedKeys;
    QList<StockPair> m_changedIn;
    QList<StockPair> m_closedPairs;
    QList<double> m_closedAverages;
    std::pair<QList<StockPair>, QList<MonthStart>> m_states;  // kept at the next flush
    // The monthly average's shortfalls at month starts, kept (or removed
    // where not given) at the next flush.
    std::vector<std::tuple<StockPair, QString, std::optional<MonthOwedStart>>> m_owedKept;
};

std::optional<AverPrice> averPrice(Ledger &ledger, const QString &wh, const QString &item, const QString &fromDay,
                                   CostState *state = nullptr);

// A cost row's moving average and latest incoming cost, as the ledger now
// gives them, with the average's state: walked on from the latest state
// kept at a month start (from the first row where none is), noting those
// of the month starts it passes.
void writeMovingCost(Database &db, const StockPair &p)
{
    const std::optional<MonthStart> from = MonthStates(db).latest({p}, {NothingStale()})[0];
    Ledger ledger(db);
    double qty, unit, value;
    std::vector<LedgerRow> rows;
    ledger.window(p.warehouseNo, p.itemNo, from ? from->month : QString(), rows, qty, unit, value);
    CostRow row;
    if (from || !rows.empty()) {
        MonthWalk walk(p, from, rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            walk.reach(rows[i].date);
            stepMoving(walk.state, rows, i, nullptr, walk.ref(i));
        }
        row.area = walk.state.unit;
        row.nearIn = ledger.nearPrice(p.warehouseNo, p.itemNo);
        MonthStart end = walk.named(QString());
        row.state = std::move(end.state);
        row.owed = std::move(end.owed);
        MonthStates(db).keep(walk.pairs, walk.states);
    }
    PairRows(db).writeCostRows({p}, {row});
}

// The monthly average of the queued pairs: each item from the earliest
// month any of its pairs is stale from, all its warehouses at once; then
// the products of assemblies whose parts moved, item by item.
void recomputeMonthly(Database &db, const std::vector<std::pair<StockPair, LedgerKey>> &work,
                      const std::function<QSet<QString>(const QList<StockPair> &)> &takeMany,
                      const QSet<QString> &wholeLedger, const QList<std::pair<StockPair, CostRow>> &kept,
                      QString &leftStale, QList<StockPair> &costsWritten)
{
    struct ItemWork {
        QString item;
        QString from;
        QStringList warehouses;
    };
    QHash<QString, ItemWork> items;
    QStringList queue;
    const auto queueItem = [&](const StockPair &p, const QString &date) {
        const QString k = p.itemNo.toLower();
        auto it = items.find(k);
        if (it == items.end()) {
            items.insert(k, {p.itemNo, monthStartOf(date), {p.warehouseNo}});
            queue << k;
            return;
        }
        if (monthStartOf(date) < it->from)
            it->from = monthStartOf(date);
        if (!it->warehouses.contains(p.warehouseNo, Qt::CaseInsensitive))
            it->warehouses << p.warehouseNo;
        if (!queue.contains(k))
            queue << k;
    };
    for (const auto &[pair, from] : work)
        queueItem(pair, from.date);
    MonthlySolver solver(db, takeMany, wholeLedger);
    const auto mayTake = [&](const StockPair &p) { return takeMany({p}).isEmpty(); };
    int decimals = -1;
    constexpr int kPasses = 64;
    for (int pass = 0; pass < kPasses && !queue.isEmpty(); ++pass) {
        const QStringList now = std::exchange(queue, {});
        std::vector<MonthlySolver::ItemJob> jobs;
        for (const QString &k : now) {
            const ItemWork w = items.take(k);
            jobs.push_back({w.item, w.from, w.warehouses});
        }
        const std::vector<bool> done = solver.solveItems(jobs);
        for (size_t j = 0; j < jobs.size(); ++j) {
            if (done[j])
                continue;
            const QString at = jobs[j].from + QStringLiteral(" 00:00:00");
            if (leftStale.isEmpty() || at < leftStale)
                leftStale = at;
        }
        solver.flush();
        std::vector<FollowUp> follow = receiveAssemblies(db, solver.takeAssemblyOuts(), decimals, mayTake);
        // What covers booked against transfers and parts follows the goods:
        // the receiving pairs (a warehouse of the same item, a product)
        // are priced again from the cover's month.
        // Goods that came back there before the twin while the pair knew
        // no unit cost look ahead to it (comeBackUnit): the moving
        // averages kept at the month starts from there on go.
        for (FollowUp &f : passOn(db, solver.takePassedOn(), solver.takeRemovedAdjustments(), mayTake, solver.takeSeenTwins())) {
            if (f.taken)
                Prepared(db, QStringLiteral("DELETE FROM MonthMovingState WHERE WarehouseNo = :w AND ItemNo = :i AND "
                                            "Month > :d"))
                    .bind("w", f.pair.warehouseNo)
                    .bind("i", f.pair.itemNo)
                    .bind("d", f.from.date)
                    .exec();
            follow.push_back(std::move(f));
        }
        for (const FollowUp &f : follow) {
            if (!f.taken) {
                const QString at = f.from.date + QStringLiteral(" 00:00:00");
                if (leftStale.isEmpty() || at < leftStale)
                    leftStale = at;
                continue;
            }
            solver.noteChangedIn(f.pair);
            queueItem(f.pair, f.from.date);
        }
    }
    for (const QString &k : std::as_const(queue)) {
        // Assemblies still moving after the last pass (a circle of items
        // assembled from each other): left stale.
        const QString at = items[k].from + QStringLiteral(" 00:00:00");
        if (leftStale.isEmpty() || at < leftStale)
            leftStale = at;
    }
    // The cost rows the caller carried on, with the ledger rows (PostgreSQL:
    // in the same round trip), but for a pair whose receiving rows moved.
    {
        QSet<QString> moved;
        for (const StockPair &p : solver.changedIn())
            moved.insert(pairKey(p.warehouseNo, p.itemNo));
        QList<StockPair> pairs;
        QList<CostRow> rows;
        for (const auto &[pair, row] : kept) {
            if (moved.contains(pairKey(pair.warehouseNo, pair.itemNo)))
                continue;
            pairs.append(pair);
            rows.append(row);
        }
        solver.addCosts(pairs, rows);
        costsWritten += pairs;
    }
    solver.flush();
    // The cost rows follow the ledger's moving average: those of the pairs
    // read whole are written; the others whose receiving rows moved here.
    costsWritten += solver.costsWritten();
    for (const StockPair &p : solver.changedIn()) {
        if (solver.wroteCost(p))
            continue;
        writeMovingCost(db, p);
        costsWritten.append(p);
    }
    solver.writeMonthCosts();
}

void recompute(Database &db, Method method, const RecomputeScope *scope)
{
    struct Work {
        StockPair pair;
        LedgerKey from;
        bool writeCost;
        std::optional<CostRow> before;  // the state just before `from`, where the posting knows it
    };
    // Pairs to recompute and the position from which each is stale.
    QHash<QString, Work> work;
    QStringList order;  // first-seen order, so that cost rows are written in a fixed order
    auto add = [&](const QString &wh, const QString &item, const LedgerKey &from, bool writeCost) {
        const QString k = pairKey(wh, item);
        auto it = work.find(k);
        if (it == work.end()) {
            work.insert(k, {StockPair{wh, item}, from, writeCost});
            order << k;
        } else {
            if (compareLedgerPositions(from, it->from) < 0) {
                it->from = from;
                it->before.reset();
            }
            it->writeCost = it->writeCost || writeCost;
        }
    };

    QString staleSince;
    if (scope) {
        staleSince = scope->staleSince;
    } else {
        const QVariant c = db.scalar(QStringLiteral("SELECT MIN(ComputeDate) FROM ComputeTable"));
        staleSince = c.isValid() && !c.isNull() ? c.toString() : NothingStale();
    }
    const bool stale = !staleSince.isEmpty() && staleSince < NothingStale();
    // The pairs whose rows the caller holds (a posting writes their cost
    // rows itself under the other methods).
    QSet<QString> held;
    if (scope) {
        for (const StalePair &p : scope->pairs) {
            add(p.warehouseNo, p.itemNo, p.from, true);
            if (p.before && method == Method::Moving) {
                Work &w = work[pairKey(p.warehouseNo, p.itemNo)];
                if (compareLedgerPositions(w.from, p.from) == 0)
                    w.before = p.before;
            }
            held.insert(pairKey(p.warehouseNo, p.itemNo));
        }
    }
    const QSet<QString> scopePairs = held;
    // The earliest row left stale for later (a receiving row or a pair
    // another posting holds).
    QString leftStale;
    if (stale) {
        LedgerKey from;
        from.date = staleSince.left(10);
        QSqlQuery q = db.exec(QStringLiteral("SELECT DISTINCT WarehouseNo, ItemNo FROM ItemMoveTable WHERE ItemMoveDate >= :d"),
                              {{QStringLiteral("d"), from.date}});
        QList<StockPair> found;
        while (q.next())
            found.append({q.value(0).toString(), q.value(1).toString()});
        q.finish();
        // A posting recomputes the stale pairs it can take at once, never
        // waiting: a pair another posting holds may change until that one
        // commits, and what this one would write there from its reading
        // could overwrite it. Such a pair stays stale for the next posting
        // or refresh. (Without a scope the caller holds the whole ledger;
        // on SQLite the write transaction holds the whole database.)
        QSet<QString> taken;
        if (scope && db.isPostgres()) {
            QSqlQuery t = db.exec(QStringLiteral("SELECT c.WarehouseNo, c.ItemNo FROM StockinUnitPriceTable c WHERE EXISTS "
                                                 "(SELECT 1 FROM ItemMoveTable m WHERE m.WarehouseNo = c.WarehouseNo AND "
                                                 "m.ItemNo = c.ItemNo AND m.ItemMoveDate >= :d) FOR UPDATE OF c SKIP LOCKED"),
                                  {{QStringLiteral("d"), from.date}});
            while (t.next())
                taken.insert(pairKey(t.value(0).toString(), t.value(1).toString()));
            t.finish();
        }
        // A pair whose cost row was not taken is busy when it has one: a
        // pair without one (rows a rebuild wrote) is nobody's.
        QSet<QString> busy;
        if (scope && db.isPostgres()) {
            bool someNotTaken = false;
            for (const StockPair &p : found) {
                const QString k = pairKey(p.warehouseNo, p.itemNo);
                someNotTaken = someNotTaken || (!held.contains(k) && !taken.contains(k));
            }
            if (someNotTaken) {
                QSqlQuery e = db.exec(QStringLiteral("SELECT c.WarehouseNo, c.ItemNo FROM StockinUnitPriceTable c WHERE "
                                                     "EXISTS (SELECT 1 FROM ItemMoveTable m WHERE m.WarehouseNo = "
                                                     "c.WarehouseNo AND m.ItemNo = c.ItemNo AND m.ItemMoveDate >= :d)"),
                                      {{QStringLiteral("d"), from.date}});
                while (e.next()) {
                    const QString k = pairKey(e.value(0).toString(), e.value(1).toString());
                    if (!held.contains(k) && !taken.contains(k))
                        busy.insert(k);
                }
                e.finish();
            }
        }
        for (const StockPair &p : found) {
            const QString k = pairKey(p.warehouseNo, p.itemNo);
            if (busy.contains(k)) {
                leftStale = staleSince.left(10) + QStringLiteral(" 00:00:00");
                continue;
            }
            held.insert(k);
            add(p.warehouseNo, p.itemNo, from, true);
        }
    }
    // Transfers carry value from pair to pair: the receiving pairs of the
    // issues whose amount moved are recomputed in a further pass, until no
    // receiving row changes (a pass more than any real chain needs ends it).
    // A posting changes a receiving pair it does not hold only when it can
    // take that pair at once: it never waits for another workstation's
    // pair (two postings reaching into each other's pairs would wait in a
    // circle). A pair it cannot take is left for later: the ledger is stale
    // from that receiving row on, and the next posting or refresh settles it.
    if (method == Method::Monthly) {
        // Takes the pairs it can at once, never waiting, and returns those
        // another posting holds; a pair without a cost row (rows a rebuild
        // wrote) is nobody's.
        const auto takeMany = [&](const QList<StockPair> &pairs) {
            QSet<QString> busy;
            if (!scope || db.isSqlite())
                return busy;
            ArrayLiteral w, i;
            QSet<QString> wanted;
            for (const StockPair &p : pairs) {
                const QString k = pairKey(p.warehouseNo, p.itemNo);
                if (held.contains(k) || wanted.contains(k))
                    continue;
                wanted.insert(k);
                w.text(p.warehouseNo);
                i.text(p.itemNo);
            }
            if (wanted.isEmpty())
                return busy;
            const auto read = [&](const QString &lock) {
                Prepared &q = db.statement(QStringLiteral("SELECT c.WarehouseNo, c.ItemNo FROM StockinUnitPriceTable c JOIN "
                                                          "unnest(CAST(:w AS citext[]), CAST(:i AS citext[])) AS v(w, i) ON "
                                                          "c.WarehouseNo = v.w AND c.ItemNo = v.i") +
                                           lock);
                QSqlQuery &r = q.bind("w", w.value()).bind("i", i.value()).exec();
                QSet<QString> found;
                while (r.next())
                    found.insert(pairKey(r.value(0).toString(), r.value(1).toString()));
                q.finish();
                return found;
            };
            const QSet<QString> taken = read(QStringLiteral(" FOR UPDATE OF c SKIP LOCKED"));
            held += taken;
            if (taken.size() < wanted.size()) {
                const QSet<QString> owned = read(QString());
                for (const QString &k : std::as_const(wanted)) {
                    if (taken.contains(k))
                        continue;
                    if (owned.contains(k))
                        busy.insert(k);
                    else
                        held.insert(k);
                }
            }
            return busy;
        };
        std::vector<std::pair<StockPair, LedgerKey>> items;
        for (const QString &k : order)
            items.push_back({work[k].pair, work[k].from});
        // A posting's own pairs: their cost rows are written from their
        // whole ledger by the same pass, except those whose posting carries
        // the moving average on from the cost row's state (read from the
        // month they are priced from only).
        QSet<QString> wholeLedger;
        if (scope && !scope->repriceOnly)
            for (const StalePair &p : scope->pairs)
                if (!p.keptCost)
                    wholeLedger.insert(pairKey(p.warehouseNo, p.itemNo));
        QList<std::pair<StockPair, CostRow>> kept;
        if (scope && !scope->repriceOnly)
            for (const StalePair &p : scope->pairs)
                if (p.keptCost)
                    kept.append({StockPair{p.warehouseNo, p.itemNo}, *p.keptCost});
        QList<StockPair> written;
        recomputeMonthly(db, items, takeMany, wholeLedger, kept, leftStale, written);
        if (scope)
            scope->costsWritten += written;
        work.clear();
    }
    constexpr int kPasses = 64;
    QList<StockPair> received;  // pairs recomputed for a transfer only, whose cost rows are written below
    QSet<QString> receivedKeys;
    int decimals = -1;
    std::optional<Prepared> take;
    // An issue is ground to change a receiving row only when its pair was
    // held while the pass read it: another pair's holder may commit new
    // issues between that read and the receiving row's. An issue read from
    // a pair not held is compared only, and where a receiving row differs,
    // the pairs that issue for its document are taken and read again by the
    // next pass (or, when one of them is busy, the receiving row is left
    // stale). A posting reads only pairs it holds (a stale one too, above),
    // so this is a net. Without a scope the caller holds the whole ledger;
    // on SQLite the write transaction holds the whole database.
    const bool readAllHeld = !scope || db.isSqlite();
    // The pairs of the work, in their order, from their rows on.
    const auto recomputeWork = [&](Recomputer &r) {
        for (const QString &k : order) {
            const Work &w = work[k];
            r.pair(w.pair.warehouseNo, w.pair.itemNo, w.from, w.writeCost, w.before);
        }
        r.finish();
        if (db.isSqlite())
            writeSalesCosts(db, r);
    };
    for (int pass = 0; !work.isEmpty() && pass < kPasses; ++pass) {
        const QSet<QString> readHeld = held;
        Recomputer r(db, method);
        recomputeWork(r);
        const QHash<QString, Work> passWork = std::exchange(work, {});
        order.clear();
        const auto mayChange = [&](const StockPair &pair) {
            const QString k = pairKey(pair.warehouseNo, pair.itemNo);
            if (!scope || held.contains(k))
                return true;
            if (!take)
                take.emplace(db, QStringLiteral("SELECT 1 FROM StockinUnitPriceTable WHERE ItemNo = :i AND WarehouseNo = :w") +
                                     (db.isPostgres() ? QStringLiteral(" FOR UPDATE SKIP LOCKED") : QString()));
            QSqlQuery &q = take->bind("i", pair.itemNo).bind("w", pair.warehouseNo).exec();
            const bool taken = q.next();
            take->finish();
            if (taken)
                held.insert(k);
            return taken;
        };
        // The documents with an issue read from a pair not held then.
        QSet<QString> readUnheld;
        for (const auto *outs : {&r.transferOuts(), &r.assemblyOuts()})
            for (const Recomputer::OutRow &o : *outs)
                if (!readAllHeld && !readHeld.contains(pairKey(o.pair.warehouseNo, o.pair.itemNo)))
                    readUnheld.insert(o.relationNo);
        const auto outsOf = [&](const std::vector<Recomputer::OutRow> &outs, bool heldWhenRead) {
            std::vector<Recomputer::OutRow> chosen;
            for (const Recomputer::OutRow &o : outs)
                if (readUnheld.contains(o.relationNo) != heldWhenRead)
                    chosen.push_back(o);
            return chosen;
        };
        std::vector<FollowUp> next = receiveTransfers(db, outsOf(r.transferOuts(), true), decimals, mayChange);
        for (FollowUp &f : receiveAssemblies(db, outsOf(r.assemblyOuts(), true), decimals, mayChange))
            next.push_back(std::move(f));
        for (FollowUp &f : passOn(db, r.passedOn(), r.removedAdjustments(), mayChange, r.seenTwins()))
            next.push_back(std::move(f));
        if (!readUnheld.isEmpty()) {
            const auto compareOnly = [](const StockPair &) { return false; };
            std::vector<FollowUp> differ = receiveTransfers(db, outsOf(r.transferOuts(), false), decimals, compareOnly);
            for (FollowUp &f : receiveAssemblies(db, outsOf(r.assemblyOuts(), false), decimals, compareOnly))
                differ.push_back(std::move(f));
            QSet<QString> readAgain;
            for (const FollowUp &f : differ) {
                const QString &document = f.from.relationNo;
                if (readAgain.contains(document))
                    continue;
                QList<StockPair> issuing;
                for (const auto *outs : {&r.transferOuts(), &r.assemblyOuts()})
                    for (const Recomputer::OutRow &o : *outs)
                        if (o.relationNo == document)
                            issuing.append(o.pair);
                bool taken = true;
                for (const StockPair &p : issuing)
                    taken = mayChange(p) && taken;
                if (!taken) {
                    next.push_back({f.pair, f.from, false});
                    continue;
                }
                readAgain.insert(document);
                for (const StockPair &p : issuing) {
                    const auto w = passWork.constFind(pairKey(p.warehouseNo, p.itemNo));
                    if (w != passWork.constEnd())
                        add(p.warehouseNo, p.itemNo, w->from, false);
                }
            }
        }
        for (const FollowUp &f : next) {
            if (!f.taken) {
                const QString at = f.from.date + QStringLiteral(" 00:00:00");
                if (leftStale.isEmpty() || at < leftStale)
                    leftStale = at;
                continue;
            }
            const QString k = pairKey(f.pair.warehouseNo, f.pair.itemNo);
            if (!scopePairs.contains(k) && !receivedKeys.contains(k)) {
                receivedKeys.insert(k);
                received.append(f.pair);
            }
            add(f.pair.warehouseNo, f.pair.itemNo, f.from, true);
        }
    }
    if (!work.isEmpty()) {
        // Receiving rows still moving after the last pass (value going round
        // a circle of transfers within a month, each pass rounding it): the
        // rows they changed are recomputed once more, so that every balance
        // follows the amounts that stand, and the rest is left as it is.
        Recomputer r(db, method);
        recomputeWork(r);
    }
    if (method != Method::Moving) {
        // The cost row follows the ledger's moving average also under the
        // other methods (a posting writes those of its own pairs itself).
        for (const StockPair &p : received)
            writeMovingCost(db, p);
    }
    if (!leftStale.isEmpty() && stale)  // all before it is current now
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s"), {{QStringLiteral("s"), leftStale}});
    else if (!leftStale.isEmpty())
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s WHERE ComputeDate > :t"),
                {{QStringLiteral("s"), leftStale}, {QStringLiteral("t"), leftStale}});
    else if (!scope || stale)
        db.exec(QStringLiteral("UPDATE ComputeTable SET ComputeDate = :s"), {{QStringLiteral("s"), NothingStale()}});
}

std::optional<AverPrice> averPrice(Ledger &ledger, const QString &wh, const QString &item, const QString &fromDay,
                                   CostState *state)
{
    double qty, unit, value;
    std::vector<LedgerRow> rows;
    const bool hadStart = ledger.window(wh, item, fromDay, rows, qty, unit, value);
    if (!hadStart && rows.empty())
        return std::nullopt;
    CostState s = CostState::at(qty, unit, value);
    walkMoving(s, rows);
    if (state)
        *state = s;
    AverPrice out;
    out.AreaPrice = s.unit;
    out.NearPrice = ledger.nearPrice(wh, item);
    return out;
}

// The bound recordedAmount refuses beyond (a RecordedRangeLifted widens it).
std::int64_t recordedUnits = kRecordedUnits;

}  // namespace

bool recordable(Money amount) { return amount.units() <= recordedUnits && amount.units() >= -recordedUnits; }

Money recordedAmount(Money amount, const QString &itemNo, const QString &warehouseNo)
{
    if (!recordable(amount))
        throw CostRefused(costRangeText(itemNo, warehouseNo), itemNo, warehouseNo);
    return amount;
}

RecordedRangeLifted::RecordedRangeLifted() : m_was(std::exchange(recordedUnits, Money::kMaxUnits)) {}
RecordedRangeLifted::~RecordedRangeLifted() { recordedUnits = m_was; }

std::optional<LedgerKey> comingBackSinceGoods(Database &db, const QString &warehouseNo, const QString &itemNo,
                                              const LedgerKey &at)
{
    std::optional<LedgerKey> first;
    rowsBefore(db, warehouseNo, itemNo, at, false, [&](const LedgerRow &row) {
        if (row.in && quantitySign(row.inQty) > 0)
            return false;
        if (!row.in && quantitySign(row.outQty) < 0)
            first = row.order;
        return true;
    });
    return first;
}

int compareLedgerPositions(const LedgerKey &a, const LedgerKey &b)
{
    if (int c = compareText(a.date, b.date))
        return c;
    if (int c = compareText(a.workTime, b.workTime))
        return c;
    if (a.postNo != b.postNo)
        return a.postNo < b.postNo ? -1 : 1;
    return compareText(a.relationNo, b.relationNo);
}

int compareLedgerKeys(const LedgerKey &a, const LedgerKey &b)
{
    if (int c = compareLedgerPositions(a, b))
        return c;
    if (a.itm != b.itm)
        return a.itm < b.itm ? -1 : 1;
    if (a.out != b.out)
        return a.out ? 1 : -1;
    return 0;
}

QString ledgerOrderSql(const Database &db, bool descending, const QString &alias)
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return orderColumn(db, alias, "ItemMoveDate") + dir + QStringLiteral(", ") + orderColumn(db, alias, "ItemMoveWorkDate") +
           dir + QStringLiteral(", ") + a + QStringLiteral("ItemMovePostNo") + dir + QStringLiteral(", ") +
           orderColumn(db, alias, "RelationNo") + dir + QStringLiteral(", ") + a +
           QStringLiteral("Itm") + dir + QStringLiteral(", (") + a + QStringLiteral("MoveType = '出库')") + dir;
}

bool pairBefore(const StockPair &a, const StockPair &b)
{
    if (int c = compareText(a.warehouseNo, b.warehouseNo))
        return c < 0;
    return compareText(a.itemNo, b.itemNo) < 0;
}

struct PairRows::Impl {
    explicit Impl(Database &d) : db(d) {}
    Database &db;

    // The statement of n pairs, prepared once per connection; its text,
    // which `sql` makes for n, made once a thread for each `name`, n and
    // engine.
    Prepared &statement(const char *name, int n, const std::function<QString(int)> &sql)
    {
        thread_local QHash<QString, QString> texts;
        const QString key = QLatin1String(name) + QLatin1Char(db.isPostgres() ? 'p' : 's') + QString::number(n);
        auto it = texts.constFind(key);
        if (it == texts.constEnd()) {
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
        for (int i = 0; i < n; ++i)
            sql += QStringLiteral("%1(%2ItemNo = :i%3 AND %2WarehouseNo = :w%3)")
                       .arg(i ? QStringLiteral(" OR ") : QString(), a)
                       .arg(i);
        return sql;
    }

    // Binds item and warehouse of pairs [from, from + n) by position.
    static void bindPairs(Prepared &p, const QList<StockPair> &pairs, int from, int n)
    {
        for (int i = 0; i < n; ++i) {
            p.query().bindValue(2 * i, pairs[from + i].itemNo);
            p.query().bindValue(2 * i + 1, pairs[from + i].warehouseNo);
        }
    }

    static QString key(const QString &wh, const QString &item) { return pairKey(wh, item); }

    // PostgreSQL: the pairs as two arrays (:i items, :w warehouses), in
    // the order given; "p(i, w, n)" numbers them from 1.
    static void bindPairArrays(Prepared &p, const QList<StockPair> &pairs)
    {
        ArrayLiteral items, whs;
        for (const StockPair &pair : pairs) {
            items.text(pair.itemNo);
            whs.text(pair.warehouseNo);
        }
        p.bind("i", items.value()).bind("w", whs.value());
    }
    static QString pairArraysSql(const QString &more = {})
    {
        return QStringLiteral("unnest(CAST(:i AS citext[]), CAST(:w AS citext[])%1) WITH ORDINALITY AS p(i, w%2, n)")
            .arg(more.isEmpty() ? QString() : QStringLiteral(", ") + more.section(QLatin1Char('|'), 0, 0),
                 more.isEmpty() ? QString() : QStringLiteral(", ") + more.section(QLatin1Char('|'), 1, 1));
    }
};

PairRows::PairRows(Database &db) : d(std::make_unique<Impl>(db)) {}
PairRows::~PairRows() = default;

// The pairs in the order of pairBefore, each once: a statement may create
// or lock a row only once.
static QList<StockPair> lockOrder(const QList<StockPair> &given)
{
    QList<StockPair> sorted = given;
    std::stable_sort(sorted.begin(), sorted.end(), pairBefore);
    QList<StockPair> pairs;
    for (const StockPair &p : sorted)
        if (pairs.isEmpty() || pairBefore(pairs.last(), p))
            pairs.append(p);
    return pairs;
}

QList<LedgerTail> PairRows::lockWithTails(const QList<StockPair> &given, QVariant *computeDate, qint64 *postNo)
{
    Database &db = d->db;
    if (!db.isPostgres()) {
        lockCostRows(given, false);
        return tails(given, computeDate, postNo);
    }
    const QList<StockPair> pairs = lockOrder(given);
    if (computeDate)
        *computeDate = QVariant();
    if (postNo)
        *postNo = 0;
    // Sent on libpq's connection, so that what waits to be sent (the
    // transaction's BEGIN, the posting's savepoint and item look-up) goes
    // in the same round trip.
    ArrayLiteral items, whs;
    for (const StockPair &pair : pairs) {
        items.text(pair.itemNo);
        whs.text(pair.warehouseNo);
    }
    const std::shared_ptr<const PgRows> rows =
        db.runPgValues(QStringLiteral("SELECT * FROM kelvo_take_pairs(CAST(:i AS citext[]), CAST(:w AS citext[]))"),
                       {items.value(), whs.value()});
    QHash<QString, LedgerTail> found;
    for (int at = 0; at < rows->size(); ++at) {
        const PgRows::Row q = rows->row(at);
        const int part = q.value(0).toInt();
        if (part == -1) {
            if (computeDate && !computeDate->isValid())
                *computeDate = q.value(2);
            if (postNo && *postNo == 0)
                *postNo = q.value(17).toLongLong();
            continue;
        }
        if (part < 0 || part >= pairs.size())
            continue;
        const LedgerRow r = readLedgerRow(q, 1);
        LedgerTail t;
        t.exists = true;
        t.key = r.order;
        t.qty = r.balQty;
        t.unit = r.balUnit;
        t.value = r.balPrice;
        found.insert(Impl::key(pairs[part].warehouseNo, pairs[part].itemNo), t);
    }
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
    r.state = storedState(q.value(4).isNull(), q.value(4).toDouble(), q.value(5).isNull(), q.value(5).toDouble(), r.area,
                          q.value(6).toString(), r.owed);
    return r;
}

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
                out[i].state = storedState(row.isNull(2), row.real(2), row.isNull(3), row.real(3), row.real(0),
                                           row.isNull(4) ? QString() : row.text(4), out[i].owed);
            }
        }
        return out;
    }
    QHash<QString, CostRow> found;
    const bool arrays = asArrays(d->db, pairs.size());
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
    for (int from = 0; from < pairs.size() && !arrays; from += WindowReader::kBatch) {
        const int n = std::min<int>(WindowReader::kBatch, int(pairs.size()) - from);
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
    QList<CostRow> out;
    for (const StockPair &p : given)
        out.append(found.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

QList<double> PairRows::addStocks(const QList<StockPair> &pairs, const QList<double> &deltas)
{
    if (d->db.isSqlite()) {
        // Statements kept on the connection, run for each pair: the row is
        // read, then set to the same sum as the upsert below computes (or
        // made with the delta), so the quantity after is known without a
        // result to return.
        LiteStatement &read = liteStatement(
            d->db, QStringLiteral("SELECT rowid, StocksQuantity FROM StocksTable WHERE WarehouseNo = ?1 AND ItemNo = ?2"));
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
    const bool arrays = asArrays(d->db, pairs.size());
    if (arrays) {
        ArrayLiteral q;
        for (double delta : deltas)
            q.number(delta);
        Prepared &stmt = d->db.statement(
            QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) SELECT p.w, p.i, p.q FROM ") +
            Impl::pairArraysSql(QStringLiteral("CAST(:q AS DOUBLE PRECISION[])|q")) +
            QStringLiteral(" ORDER BY p.n ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") +
            stockSumSql() + QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity"));
        Impl::bindPairArrays(stmt, pairs);
        stmt.bind("q", q.value());
        QSqlQuery &r = stmt.exec();
        while (r.next())
            after.insert(Impl::key(r.value(0).toString(), r.value(1).toString()), r.value(2).toDouble());
        stmt.finish();
    }
    for (int from = 0; from < pairs.size() && !arrays; from += WindowReader::kBatch) {
        const int n = std::min<int>(WindowReader::kBatch, int(pairs.size()) - from);
        Prepared &stmt = d->statement("addStocks", n, [](int n) {
            QString sql = QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ");
            for (int i = 0; i < n; ++i)
                sql += QStringLiteral("%1(:w%2, :i%2, :q%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
            return sql + QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") +
                   stockSumSql() + QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity");
        });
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
    QString sql = QStringLiteral("WITH l AS (INSERT INTO ItemMoveTable (%1) VALUES ").arg(ledgerColumns);
    for (int r = 0; r < n; ++r) {
        sql += r ? QStringLiteral(", (") : QStringLiteral("(");
        for (int c = 0; c < width; ++c)
            sql += (c ? QStringLiteral(", :v") : QStringLiteral(":v")) + QString::number(r * width + c);
        sql += QLatin1Char(')');
    }
    sql += QLatin1Char(')');
    if (k > 0) {
        QString values;
        for (int i = 0; i < k; ++i)
            values += QStringLiteral("%1(CAST(:ci%2 AS citext), CAST(:cw%2 AS citext), CAST(:ca%2 AS DOUBLE PRECISION), "
                                     "CAST(:cn%2 AS DOUBLE PRECISION), CAST(:cq%2 AS DOUBLE PRECISION), CAST(:cv%2 AS "
                                     "DOUBLE PRECISION), CAST(:co%2 AS text))")
                          .arg(i ? QStringLiteral(", ") : QString())
                          .arg(i);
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
    sql += QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") + stockSumSql() +
           QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity");
    return sql;
}

std::optional<QList<double>>
PairRows::closeDocument(const QString &ledgerColumns, const QList<QVariantList> &ledgerRows,
                        const QList<StockPair> &stockPairs, const QList<QList<double>> &deltas,
                        const QList<StockPair> &costPairs, const QList<CostRow> &costRows, bool needQuantities)
{
    Database &db = d->db;
    if (!db.isPostgres() || ledgerRows.isEmpty() || ledgerRows.size() > kClosingRows || stockPairs.isEmpty() ||
        stockPairs.size() > WindowReader::kBatch || costPairs.size() > WindowReader::kBatch)
        return std::nullopt;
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
    if (shape == shapes.end()) {
        if (shapes.size() >= 64)
            shapes.erase(shapes.begin());
        shapes.push_back({ledgerColumns, width, n, m, k, closingSql(ledgerColumns, width, n, m, k)});
        shape = shapes.end() - 1;
    }
    const QString sql = shape->sql;
    // By position, in the order the placeholders stand.
    QVariantList values;
    values.reserve(n * width + 7 * k + 3 * m);
    for (const QVariantList &row : ledgerRows)
        values += row;
    for (int i = 0; i < k; ++i)
        values << costPairs[i].itemNo << costPairs[i].warehouseNo << costRows[i].area
               << (costRows[i].keepNearIn ? QVariant() : QVariant(costRows[i].nearIn)) << stateQuantity(costRows[i])
               << stateValue(costRows[i]) << stateOwed(costRows[i]);
    int rounds = 1;
    for (int i = 0; i < m; ++i) {
        values << stockPairs[i].warehouseNo << stockPairs[i].itemNo << deltas[i].first();
        rounds = std::max(rounds, int(deltas[i].size()));
    }
    // Nobody reads the quantities: the statements wait for the next one, or
    // go with the COMMIT in one round trip.
    QList<std::shared_ptr<const PgRows>> results;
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
        for (int i = 0; i < more.size() / 3; ++i)
            add += QStringLiteral("%1(:w%2, :i%2, :q%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        send(add + QStringLiteral(" ON CONFLICT (WarehouseNo, ItemNo) DO UPDATE SET StocksQuantity = ") + stockSumSql() +
                 QStringLiteral(" RETURNING WarehouseNo, ItemNo, StocksQuantity"),
             more);
    }
    if (!needQuantities)
        return QList<double>();
    db.sendPending();
    // Each pair's quantity after its last change.
    QHash<QString, double> after;
    for (const auto &rows : results)
        for (int r = 0; r < rows->size(); ++r)
            after.insert(Impl::key(rows->value(r, 0).toString(), rows->value(r, 1).toString()),
                         rows->value(r, 2).toDouble());
    QList<double> out;
    for (const StockPair &p : stockPairs)
        out.append(after.value(Impl::key(p.warehouseNo, p.itemNo)));
    return out;
}

qint64 PairRows::nextPostNo()
{
    Database &db = d->db;
    const QVariant n = db.scalar(db.isPostgres()
                                     ? QStringLiteral("SELECT nextval('ItemMovePostNoSeq')")
                                     : QStringLiteral("SELECT COALESCE(MAX(ItemMovePostNo), 0) + 1 FROM ItemMoveTable"));
    return n.toLongLong();
}

QList<LedgerTail> PairRows::tails(const QList<StockPair> &pairs, QVariant *computeDate, qint64 *postNo)
{
    Database &db = d->db;
    QList<LedgerTail> out(pairs.size());
    if (computeDate)
        *computeDate = QVariant();
    if (postNo)
        *postNo = 0;
    // PostgreSQL draws the posting's number with ComputeDate's row (the
    // pairs are held by now); SQLite reads it by a statement of its own.
    const bool numberWithDate = postNo && computeDate && db.isPostgres();
    const auto dateRow = [numberWithDate] {
        QString sql = QStringLiteral("SELECT -1, NULL, ComputeDate");
        for (int c = 3; c < 17; ++c)
            sql += QStringLiteral(", NULL");
        return sql + (numberWithDate ? QStringLiteral(", nextval('ItemMovePostNoSeq')") : QStringLiteral(", 0")) +
               QStringLiteral(" FROM ComputeTable");
    };
    const auto takeNumber = [postNo](const QSqlQuery &q) {
        if (postNo && *postNo == 0)
            *postNo = q.value(17).toLongLong();
    };
    // A pair's last ledger row as its tail.
    const auto tail = [](const LedgerRow &r) {
        LedgerTail t;
        t.exists = true;
        t.key = r.order;
        t.qty = r.balQty;
        t.unit = r.balUnit;
        t.value = r.balPrice;
        return t;
    };
    const auto take = [&out, &tail](const QSqlQuery &q, int at) { out[at] = tail(readLedgerRow(q, 1)); };
    if (asArrays(db, pairs.size())) {
        // Every pair in one statement, each through the ledger index.
        const bool withDate = computeDate != nullptr;
        QString cols = rowColumns(db);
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
            if (part == -1 && withDate) {
                if (!computeDate->isValid())
                    *computeDate = q.value(2);
                takeNumber(q);
            } else if (part >= 0 && part < pairs.size()) {
                take(q, part);
            }
        }
        stmt.finish();
        if (postNo && *postNo == 0)
            *postNo = nextPostNo();
        return out;
    }
    if (db.isSqlite()) {
        // Two statements kept on the connection: the last row of each pair
        // through the ledger index, and the date from which costs are stale.
        static const QString lastSql = QStringLiteral("SELECT ") + rowColumns(db) +
                                       QStringLiteral(" FROM ItemMoveTable WHERE ItemNo = ?1 AND WarehouseNo = ?2 ORDER BY ") +
                                       ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1");
        LiteStatement &last = liteStatement(db, lastSql);
        for (int i = 0; i < pairs.size(); ++i) {
            LiteUse use(last);
            if (!last.bind(1, pairs[i].itemNo).bind(2, pairs[i].warehouseNo).next())
                continue;
            out[i] = tail(readLiteRow(last, 0));
        }
        if (computeDate) {
            LiteStatement &date = liteStatement(db, QStringLiteral("SELECT ComputeDate FROM ComputeTable"));
            LiteUse use(date);
            if (date.next())
                *computeDate = date.isNull(0) ? QVariant(QMetaType(QMetaType::QString)) : QVariant(date.text(0));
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
    for (int from = 0; from < pairs.size() || (computeDate && !dateRead); from += WindowReader::kBatch) {
        const int n = std::min<int>(WindowReader::kBatch, int(pairs.size()) - from);
        const bool withDate = computeDate && !dateRead;
        dateRead = dateRead || withDate;
        const char *name = !withDate ? "tails" : numberWithDate ? "tails.date.number" : "tails.date";
        Prepared &stmt = d->statement(name, n, [&db, withDate, &dateRow](int n) {
            const QString cols = rowColumns(db);
            QString sql;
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
            if (part == -1 && withDate) {
                if (!computeDate->isValid())
                    *computeDate = q.value(2);
                takeNumber(q);
                continue;
            }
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
    for (int i = 0; i < n; ++i)
        values += QStringLiteral("%1(%2, %3, %4)")
                      .arg(i ? QStringLiteral(", ") : QString(), key.arg(QStringLiteral("i")).arg(i),
                           key.arg(QStringLiteral("w")).arg(i), extra.arg(i));
    return values;
}

void PairRows::writeCostRows(const QList<StockPair> &pairs, const QList<CostRow> &rows)
{
    Database &db = d->db;
    if (asArrays(db, pairs.size())) {
        ArrayLiteral area, nearIn, stateQty, stateVal, stateOwe;
        for (const CostRow &r : rows) {
            if (const QString o = owedOf(r); !o.isEmpty())
                stateOwe.text(o);
            else
                stateOwe.null();
            area.number(r.area);
            if (r.keepNearIn)
                nearIn.null();
            else
                nearIn.number(r.nearIn);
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
            if (const QString o = owedOf(rows[i]); !o.isEmpty())
                s.bind(7, o);
            else
                s.bindNull(7);
            s.bind(3, pairs[i].itemNo).bind(4, pairs[i].warehouseNo).run();
        }
        return;
    }
    for (int from = 0; from < pairs.size(); from += WindowReader::kBatch) {
        const int n = std::min<int>(WindowReader::kBatch, int(pairs.size()) - from);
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
        for (int i = 0; i < n; ++i) {
            stmt.query().bindValue(7 * i, pairs[from + i].itemNo);
            stmt.query().bindValue(7 * i + 1, pairs[from + i].warehouseNo);
            stmt.query().bindValue(7 * i + 2, rows[from + i].area);
            stmt.query().bindValue(7 * i + 3, rows[from + i].keepNearIn ? QVariant() : QVariant(rows[from + i].nearIn));
            stmt.query().bindValue(7 * i + 4, stateQuantity(rows[from + i]));
            stmt.query().bindValue(7 * i + 5, stateValue(rows[from + i]));
            stmt.query().bindValue(7 * i + 6, stateOwed(rows[from + i]));
        }
        stmt.exec();
    }
}

void PairRows::writeMonthCosts(const QList<StockPair> &pairs, const QList<double> &averages)
{
    Database &db = d->db;
    for (int from = 0; from < pairs.size(); from += WindowReader::kBatch) {
        const int n = std::min<int>(WindowReader::kBatch, int(pairs.size()) - from);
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

QList<double> PairRows::stocks(const QList<StockPair> &pairs)
{
    QHash<QString, double> found;
    for (int from = 0; from < pairs.size(); from += WindowReader::kBatch) {
        const int n = std::min<int>(WindowReader::kBatch, int(pairs.size()) - from);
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

CostState CostState::at(double qty, double unit, double value)
{
    CostState s;
    s.qty = quantityAtTenPlaces(qty);
    s.unit = unit;
    s.worth = amountOf(value);
    if (s.qty < 0)
        s.shortfall.push_back({-s.qty, -1, -s.worth});
    return s;
}

QString owedText(const CostState &s, const OwedNames &names)
{
    if (quantitySign(s.qty) >= 0 || s.shortfall.empty())
        return QString();
    QJsonArray entries;
    for (const CostState::Shortfall &f : s.shortfall) {
        if (f.ref < 0 || size_t(f.ref) >= names.size() || names[size_t(f.ref)].first.isEmpty())
            return QString();
        const OwedName &name = names[size_t(f.ref)];
        QJsonArray entry{QString::number(f.qty, 'g', QLocale::FloatingPointShortest), f.value.toString(Money::kPlaces),
                         name.first, name.second};
        if (!name.moveCase.isEmpty())
            entry.append(name.moveCase);
        entries.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

bool readOwed(const QString &text, CostState &s, OwedNames &names)
{
    if (text.isEmpty() || quantitySign(s.qty) >= 0)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        return false;
    std::vector<CostState::Shortfall> entries;
    OwedNames named;
    double qty = 0;
    Money value;
    for (const QJsonValue &v : doc.array()) {
        const QJsonArray e = v.toArray();
        if ((e.size() != 4 && e.size() != 5) || !e[0].isString() || !e[1].isString() || !e[2].isString() ||
            !e[3].isDouble() || (e.size() == 5 && (!e[4].isString() || e[4].toString().isEmpty())))
            return false;
        bool ok = false;
        const double q = e[0].toString().toDouble(&ok);
        const std::optional<Money> m = Money::parse(e[1].toString());
        const double line = e[3].toDouble();
        if (!ok || !std::isfinite(q) || quantitySign(q) <= 0 || !m || e[2].toString().isEmpty() || line != std::floor(line) ||
            std::fabs(line) > 2147483647.0)
            return false;
        qty = quantityAtTenPlaces(qty + q);
        value = plus(value, *m);
        named.push_back({e[2].toString(), int(line), e.size() == 5 ? e[4].toString() : QString()});
        entries.push_back({q, int(named.size() - 1), *m});
    }
    if (quantityAtTenPlaces(qty) != quantityAtTenPlaces(-s.qty) || value != -s.worth)
        return false;
    s.shortfall = std::move(entries);
    names = std::move(named);
    return true;
}

void nameOwed(CostState &s, OwedNames &names, const std::function<OwedName(int)> &nameOf)
{
    names.clear();
    for (CostState::Shortfall &f : s.shortfall) {
        names.push_back(f.ref >= 0 ? nameOf(f.ref) : OwedName());
        f.ref = int(names.size() - 1);
    }
}

void CostState::settle(double owedQty, int ref)
{
    if (quantitySign(qty) >= 0) {
        shortfall.clear();
        return;
    }
    // What the entries do not hold yet: the new pieces' value, else a
    // change of the value below zero that goes to the oldest entry.
    Money rest = -worth;
    for (const Shortfall &f : shortfall)
        rest = minus(rest, f.value);
    // The pieces that go below zero are the last of the row.
    const double below = std::min(owedQty, -qty);
    if (quantitySign(below) > 0)
        shortfall.push_back({below, ref, rest});
    else if (!shortfall.empty())
        shortfall.front().value = plus(shortfall.front().value, rest);
    else
        shortfall.push_back({-qty, -1, rest});
}

std::vector<CostState::Adjustment> CostState::cover(double qtyUp, Money amountUp)
{
    // qty is below zero: the first pieces of what comes up cover the
    // oldest pieces owed. What they were priced at is what their entries
    // hold (a partly covered entry its share), what covers them their
    // share of amountUp; each owing row takes the difference for its own
    // pieces, the last piece covered all of the covering amount left.
    std::vector<Adjustment> out;
    const double owed = -qty;
    const double k = std::min(qtyUp, owed);
    if (quantitySign(k) <= 0)
        return out;
    const Money covered =
        quantitySign(k - qtyUp) >= 0 ? amountUp : amountUp.tryShare(k, qtyUp, Money::kPlaces).value_or(Money());
    const bool all = quantitySign(k - owed) >= 0;
    double left = k;
    Money coveredLeft = covered;
    Money difference;
    while (quantitySign(left) > 0 && !shortfall.empty()) {
        Shortfall &f = shortfall.front();
        const bool last = shortfall.size() == 1;
        // The last entry takes what is left to cover when the cover is
        // whole (quantities that add up only to a rounding).
        const double take = last && all ? left : std::min(f.qty, left);
        left = quantityAtTenPlaces(left - take);
        const bool whole = (last && all) || quantitySign(take - f.qty) >= 0;
        const Money priced = whole ? f.value : f.value.tryShare(take, f.qty, Money::kPlaces).value_or(Money());
        const Money by =
            quantitySign(left) <= 0 ? coveredLeft : covered.tryShare(take, k, Money::kPlaces).value_or(Money());
        coveredLeft = minus(coveredLeft, by);
        const Money share = minus(by, priced);
        difference = plus(difference, share);
        if (share.units() != 0) {
            if (!out.empty() && out.back().ref == f.ref)
                out.back().amount = plus(out.back().amount, share);
            else
                out.push_back({f.ref, share});
        }
        if (whole) {
            shortfall.erase(shortfall.begin());
        } else {
            f.qty = quantityAtTenPlaces(f.qty - take);
            f.value = minus(f.value, priced);
        }
    }
    if (coveredLeft.units() != 0) {
        // Pieces no entry holds (a queue that adds up only to a rounding).
        out.push_back({-1, coveredLeft});
        difference = plus(difference, coveredLeft);
    }
    worth = minus(worth, difference);
    return out;
}

std::vector<CostState::Adjustment> CostState::receive(double qtyIn, Money amountIn, int ref)
{
    std::vector<Adjustment> adjusted;
    const bool covers = quantitySign(qty) < 0 && quantitySign(qtyIn) > 0;
    if (covers)
        adjusted = cover(qtyIn, amountIn);
    worth = plus(worth, amountIn);
    qty = quantityAtTenPlaces(qty + qtyIn);
    // Goods left on hand by a cover are the covering goods' own: they keep
    // their unit cost. What is left of their amount once the covered
    // pieces' share is rounded is no measure of it where few pieces are
    // left (a piece of 0.0000000001 is worth 0.0000 or 0.0001 whatever it
    // cost).
    if (covers && quantitySign(qty) > 0)
        unit = amountIn.per(qtyIn, kUnitPlaces).value_or(unit);
    else if (quantitySign(qty) > 0)
        unit = worth.per(qty, kUnitPlaces).value_or(unit);
    else if (quantitySign(qtyIn) > 0)
        unit = amountIn.per(qtyIn, kUnitPlaces).value_or(unit);
    settle(quantitySign(qtyIn) < 0 ? -qtyIn : 0.0, ref);  // goods sent back below zero are owed like an issue
    return adjusted;
}

std::vector<CostState::Adjustment> CostState::receive(double qtyIn, double amountIn, int ref)
{
    return receive(qtyIn, amountOf(amountIn), ref);
}

Money CostState::issue(double qtyOut, int ref, std::vector<Adjustment> *adjusted)
{
    // The last piece takes all that is left, and anything beyond it the
    // unit cost.
    const Money cost = quantitySign(qty) > 0 && quantitySign(qtyOut - qty) >= 0
                           ? plus(worth, costOf(quantityAtTenPlaces(qtyOut - qty), unit))
                           : costOf(qtyOut, unit);
    if (quantitySign(qtyOut) < 0 && quantitySign(qty) < 0) {
        // What comes back covers a shortfall as goods coming in do.
        std::vector<Adjustment> a = cover(-qtyOut, -cost);
        if (adjusted)
            adjusted->insert(adjusted->end(), a.begin(), a.end());
    }
    worth = minus(worth, cost);
    qty = quantityAtTenPlaces(qty - qtyOut);
    settle(quantitySign(qtyOut) > 0 ? qtyOut : 0.0, ref);  // the pieces beyond what was on hand
    return cost;
}

Money costOf(double qty, double unit)
{
    // A quantity of whole ten-thousandths (the usual case) is money times
    // the unit cost, in 128 bits; any other the exact product of both.
    if (const std::optional<Money> q = Money::fromDouble(qty); q && q->toDouble() == qty) {
        if (const std::optional<Money> m = q->tryTimes(unit, Money::kPlaces))
            return *m;
    } else if (const std::optional<LineMoney> m = exactLineMoney(qty, unit, 100, 0, true, Money::kPlaces)) {
        return m->amount;
    }
    return amountOf(qty * unit);
}


std::optional<MainUnit> toMainUnit(const ItemUnits &units, const QString &unit, double quantity, double unitPrice)
{
    if (unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0)
        return MainUnit{quantity, unitPrice};
    if (unit.compare(units.secondUnit, Qt::CaseInsensitive) == 0 && units.relation > 0)
        return MainUnit{quantity * units.relation, unitPrice / units.relation};
    return std::nullopt;
}

double convertUnitPrice(const ItemUnits &units, double price, const QString &fromUnit, const QString &toUnit)
{
    // Main units in one of `unit`.
    auto mainUnits = [&units](const QString &unit) -> std::optional<double> {
        if (unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0)
            return 1.0;
        if (!units.secondUnit.isEmpty() && unit.compare(units.secondUnit, Qt::CaseInsensitive) == 0 &&
            units.relation > 0)
            return units.relation;
        return std::nullopt;
    };
    const auto from = mainUnits(fromUnit), to = mainUnits(toUnit);
    if (!from || !to)
        return price;
    return price / *from * *to;
}

std::optional<MainUnit> GetMainUnit(Database &db, const QString &itemNo, const QString &unit, double quantity,
                                    double unitPrice)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation FROM ItemTable WHERE ItemNo = :i"),
                          {{QStringLiteral("i"), itemNo}});
    if (!q.next())
        return std::nullopt;
    ItemUnits u{q.value(0).toString(), q.value(1).toString(), q.value(2).isNull() ? 1.0 : q.value(2).toDouble()};
    return toMainUnit(u, unit, quantity, unitPrice);
}

std::optional<AverPrice> GetAverPrice(Database &db, const QString &warehouseNo, const QString &itemNo)
{
    return GetAverPriceFrom(db, warehouseNo, itemNo, QStringLiteral("0000-00-00"));
}

std::optional<AverPrice> GetAverPriceFrom(Database &db, const QString &warehouseNo, const QString &itemNo,
                                          const QString &fromDate)
{
    AverPriceReader reader(db);
    return reader.read(warehouseNo, itemNo, fromDate);
}

struct AverPriceReader::Impl {
    explicit Impl(Database &db) : ledger(db) {}
    Ledger ledger;
};

AverPriceReader::AverPriceReader(Database &db) : d(std::make_unique<Impl>(db)) {}
AverPriceReader::~AverPriceReader() = default;

std::optional<AverPrice> AverPriceReader::read(const QString &warehouseNo, const QString &itemNo,
                                               const QString &fromDate)
{
    return averPrice(d->ledger, warehouseNo, itemNo, fromDate.left(10));
}

double GetCostPrice(Database &db, const QString &warehouseNo, const QString &itemNo, const QString &unit,
                    int costType)
{
    QSqlQuery item = db.exec(
        QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice FROM ItemTable WHERE ItemNo = :i"),
        {{QStringLiteral("i"), itemNo}});
    if (!item.next())
        return 0;
    double factor = 1;
    const QString mainUnit = item.value(0).toString();
    const QString secondUnit = item.value(1).toString();
    if (unit.compare(mainUnit, Qt::CaseInsensitive) != 0 && unit.compare(secondUnit, Qt::CaseInsensitive) == 0 &&
        item.value(2).toDouble() > 0)
        factor = item.value(2).toDouble();
    if (costType != 1 && costType != 2)
        return item.value(3).toDouble() * factor;

    const QString price = costType == 1 ? QStringLiteral("p.AreaUnitPrice")
                                        : QStringLiteral("CASE WHEN p.MonthAreaUnitPrice <> 0 THEN p.MonthAreaUnitPrice "
                                                         "ELSE p.AreaUnitPrice END");
    QVariant v;
    if (!warehouseNo.trimmed().isEmpty()) {
        v = db.scalar(QStringLiteral("SELECT ") + price +
                          QStringLiteral(" FROM StockinUnitPriceTable p WHERE p.ItemNo = :i AND p.WarehouseNo = :w"),
                      {{QStringLiteral("i"), itemNo}, {QStringLiteral("w"), warehouseNo}});
    } else {
        v = db.scalar(QStringLiteral("SELECT SUM(") + price + QStringLiteral(" * s.StocksQuantity) / SUM(s.StocksQuantity) "
                                                               "FROM StockinUnitPriceTable p JOIN StocksTable s "
                                                               "ON s.ItemNo = p.ItemNo AND s.WarehouseNo = p.WarehouseNo "
                                                               "WHERE p.ItemNo = :i AND s.StocksQuantity > 0"),
                      {{QStringLiteral("i"), itemNo}});
        if (!v.isValid() || v.isNull())
            v = db.scalar(QStringLiteral("SELECT AVG(") + price +
                              QStringLiteral(") FROM StockinUnitPriceTable p WHERE p.ItemNo = :i AND p.AreaUnitPrice <> 0"),
                          {{QStringLiteral("i"), itemNo}});
    }
    return (v.isValid() && !v.isNull() ? v.toDouble() : 0.0) * factor;
}

void keepMonthStates(Database &db, const QList<StockPair> &pairs, const QStringList &months,
                     const QList<CostState> &states, const QList<OwedNames> &owed)
{
    QList<MonthStart> kept;
    for (qsizetype k = 0; k < pairs.size(); ++k)
        kept.append({months[k], states[k], k < owed.size() ? owed[k] : OwedNames()});
    MonthStates(db).keep(pairs, kept);
}

void ComputeMoveArea(Database &db, const RecomputeScope *scope) { recompute(db, Method::Moving, scope); }
void ComputeMoveMonth(Database &db, const RecomputeScope *scope) { recompute(db, Method::Monthly, scope); }

QHash<QString, MonthChoice> monthChoices(Database &db)
{
    QHash<QString, MonthChoice> choices;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Year, Month, Untaxed, AdjustTail, QuantityDecimals, PriceDecimals, "
                                         "UnitPriceDecimals FROM MonthCostTable"));
    while (q.next())
        choices.insert(q.value(0).toString().trimmed() + QLatin1Char('-') + q.value(1).toString().trimmed(),
                       {q.value(2).toInt() != 0, q.value(3).toInt() != 0, q.value(4).toInt(), q.value(5).toInt(),
                        q.value(6).toInt()});
    return choices;
}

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

bool passesValueOn(const QString &moveCase) { return moveCase == kTransferOut || moveCase == kAssemblyOut; }

void ComputeMoveGD(Database &db, const RecomputeScope *scope) { recompute(db, Method::Fixed, scope); }

void RunCostProcedure(Database &db, int costType, const RecomputeScope *scope)
{
    if (costType == 1)
        ComputeMoveArea(db, scope);
    else if (costType == 2)
        ComputeMoveMonth(db, scope);
    else
        ComputeMoveGD(db, scope);
}

}  // namespace kelvo::db::proc
