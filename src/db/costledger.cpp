// The stock ledger as the cost procedures read and write it: its rows as
// the engines store and order them, the windows of many pairs read at
// once, and the writer of recomputed cost and balance columns.

#include "db/costshared.h"

namespace kelvo::db::proc::cost {

// The tolerance grows with the size of the values: for 300 and 200 it is 500 times kUnitEps. Where
// the two magnitudes add up to less than 1 it stays at kUnitEps itself, so that tiny values near
// zero are not told apart by rounding noise.
bool differs(double a, double b) { return std::fabs(a - b) > kUnitEps * std::max(1.0, std::fabs(a) + std::fabs(b)); }

// Unlike differs there is no tolerance here: both sides go through the same rounding and are then
// compared exactly, so two quantities that round alike count as the same.
bool quantityDiffers(double a, double b) { return quantityAtTenPlaces(a) != quantityAtTenPlaces(b); }

// An SQL expression for an upsert on StocksTable: the quantity held plus the one coming in
// (excluded), cut back to ten decimals so that binary noise does not pile up over many additions.
// The text is built once and shared.
const QString &stockSumSql()
{
    static const QString text = [] {
        const QString sum = QStringLiteral("(StocksTable.StocksQuantity + excluded.StocksQuantity)");
        const QString scale = QStringLiteral("CAST(1e10 AS DOUBLE PRECISION)");
        // Whole part and fraction are scaled apart, so that only the fraction is rounded: 0.1 +
        // 0.2 gives 0 + ROUND(3000000000.0000004), divided by 1e10, which is 0.3. Under 900719 the
        // scaled number stays below 2^53, where a double still holds whole numbers exactly; larger
        // sums are left as they are. The + 0 turns a negative zero into plain zero.
        return QStringLiteral("CASE WHEN ABS(%1) < 900719 THEN (TRUNC(%1) * %2 + ROUND((%1 - TRUNC(%1)) * %2)) / %2 + 0 "
                              "ELSE %1 END")
            .arg(sum, scale);
    }();
    return text;
}

namespace {

// Values of stock gone far below zero can leave the range of money (an
// average over a small remaining quantity): they stay at its end.
Money atEnd(bool negative) { return Money::fromUnits(negative ? -Money::kMaxUnits : Money::kMaxUnits); }

}  // namespace

// Turns a stored double into Money without failing: the quick way for values that sit on a whole
// unit, then Money::fromDouble, and where that gives nothing, the end of the range on the value's
// side of zero.
Money amountOf(double stored)
{
    // A unit is a ten-thousandth: 12.34 scales to about 123400 and is taken as 123400 units. A
    // value such as 1.00005 scales to about 10000.5, too far from a whole unit, and is left for
    // fromDouble to decide.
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

// Adds and holds the sum within the range of Money rather than letting it wrap. Once a sum has
// been held at an end, the order of additions matters: the maximum plus 1 minus 1 is not the
// maximum again.
Money plus(Money a, Money b)
{
    // The sum is formed in 128 bits because two 64-bit amounts could overflow before the range
    // check sees them.
    const __int128 s = static_cast<__int128>(a.units()) + b.units();
    if (s > Money::kMaxUnits || s < -Money::kMaxUnits)
        return atEnd(s < 0);
    return Money::fromUnits(static_cast<std::int64_t>(s));
}

// Goes through plus, so a difference is held at the ends of the range in the same way.
Money minus(Money a, Money b) { return plus(a, -b); }

// Three-way comparison with A to Z folded to lower case and nothing else folded: "Ab" equals "aB",
// and a text sorts before a longer one that begins with it. Plain UTF-16 order would not do, since
// U+1F600 begins with the unit D83D and would come before U+FF21, although its code point is
// larger.
int compareText(const QString &a, const QString &b)
{
    // Code points compare as their UTF-8 bytes do; read off the UTF-16 text
    // without converting it (a lone surrogate stands for U+FFFD, as in the
    // UTF-8 the engines are given).
    const QChar *x = a.constData(), *y = b.constData();
    const qsizetype n = a.size(), m = b.size();
    if (x == y && n == m)
        return 0;  // one shared text (rows of one day share their date)
    // Reads one code point at i and moves i past it, by two units for a surrogate pair and by one
    // otherwise, with capitals folded on the way. The caller must make sure that i is still inside
    // the text.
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
    // The unit before the difference is the same in both texts, so one step back serves both. D83D
    // DE00 and D83D DE01 differ in their second unit alone, and read from there both would look
    // like lone surrogates.
    if (i > 0 && x[i - 1].isHighSurrogate())
        --i;
    qsizetype j = i;
    while (i < n && j < m) {
        // Reached again after letters that differ only in case, such as "a" against "A": equal
        // units are passed without decoding until the next difference. Surrogates go the long way
        // so that a pair is read whole.
        if (x[i] == y[j] && !x[i].isSurrogate()) {
            ++i;
            ++j;
            continue;
        }
        const char32_t c = next(x, n, i), d = next(y, m, j);
        if (c != d)
            return c < d ? -1 : 1;
    }
    // No difference was found up to the end of one text, so whichever has units left comes later.
    if (i < n)
        return 1;
    return j < m ? -1 : 0;
}

// The cast to text leaves the column's own type behind, and lower under the "C" collation folds
// ASCII letters alone, which matches compareText. On SQLite the expression goes back unchanged.
// The argument is pasted into the statement, so it must be SQL and not a value.
QString foldedText(const Database &db, const QString &expr)
{
    return db.isPostgres() ? QStringLiteral("lower(CAST(%1 AS text) COLLATE \"C\")").arg(expr) : expr;
}

namespace {

// The columns of the ledger order, as the engine must compare them. The
// dates and entry times, which the program writes in digits and signs,
// compare alike however letters fold (PostgreSQL: in the "C" collation,
// as the ledger index holds them). Document numbers are typed as users
// like: they compare as foldedText gives them, ASCII letters folded and
// every other character as it is, on both engines.
QString orderColumn(const Database &db, const QString &alias, const char *column)
{
    const QString c = alias.isEmpty() ? QLatin1String(column) : alias + QLatin1Char('.') + QLatin1String(column);
    // The document number is the one column that goes through foldedText. Both sides of a
    // comparison have to be treated alike, which is why arraySql folds its parameter for this
    // column too.
    if (qstrcmp(column, "RelationNo") == 0)
        return foldedText(db, c);
    // A collation can be put on text columns only, so the numeric parts of the order,
    // ItemMovePostNo and Itm, are written by the callers and not passed through here.
    return db.isPostgres() ? c + QStringLiteral(" COLLATE \"C\"") : c;
}

// A null QString is bound as NULL, which no comparison matches; the
// positions bind empty text instead.
QString notNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

}  // namespace

// Rebuilds a pair's state from its stored columns, or gives nullopt when it cannot be relied on:
// quantity or value is NULL, the worth is not recordable, or the owed text of a negative quantity
// cannot be read.
std::optional<CostState> storedState(bool qtyNull, double qty, bool valueNull, double value, double unit,
                                     const QString &owed, OwedNames &names)
{
    // Cleared before the early returns, so that a caller who reuses the same names for many pairs
    // does not find those of the previous pair.
    names.clear();
    if (qtyNull || valueNull)
        return std::nullopt;
    CostState s = CostState::at(qty, unit, value);
    if (!recordable(s.worth))
        return std::nullopt;
    // The owed text matters below zero only; for a quantity of zero or more it is not looked at,
    // whatever it holds.
    if (quantitySign(s.qty) < 0 && !readOwed(owed, s, names))
        return std::nullopt;
    return s;
}

// Without a state an invalid QVariant goes out, which is bound as NULL. storedState reads a NULL
// quantity or value back as no state, so the two directions agree.
QVariant stateQuantity(const CostRow &r) { return r.state ? QVariant(r.state->qty) : QVariant(); }

QVariant stateValue(const CostRow &r) { return r.state ? QVariant(r.state->value()) : QVariant(); }

QString owedOf(const CostRow &r) { return r.state ? owedText(*r.state, r.owed) : QString(); }

// Empty text is written as NULL, so that a pair with no state and one with nothing owed store the
// same thing.
QVariant stateOwed(const CostRow &r)
{
    const QString t = owedOf(r);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Each text is quoted even where it need not be: unquoted, a comma or brace would break the array,
// the word NULL would become a null, and empty text could not be written. Quotes and backslashes
// inside get a backslash, so a"b goes in as "a\"b".
void ArrayLiteral::text(const QString &v)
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

// to_chars without a precision writes the shortest digits that read back as the same double,
// whatever the locale, so the value reaches the server unchanged. Its longest output fits well
// within 32 characters.
void ArrayLiteral::number(double v)
{
    start();
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    m_a += QLatin1StringView(buf, res.ptr - buf);
}

// A row address is packed into one number, the block above the low 16 bits and the line within the
// block in them: 327683 is 5 * 65536 + 3 and is written "(5,3)". The quotes are needed because the
// comma would otherwise split the element in two.
void ArrayLiteral::tid(qint64 t)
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

void ArrayLiteral::integer(qint64 v)
{
    start();
    m_a += QString::number(v);
}

// Left unquoted on purpose, since "NULL" in quotes would be a text of four letters.
void ArrayLiteral::null()
{
    start();
    m_a += QStringLiteral("NULL");
}

// Exactly 50 still takes the ordinary way; the array form starts at 51.
bool asArrays(const Database &db, qsizetype count) { return db.isPostgres() && count > 50; }

// The order of these seventeen columns is a contract: readLiteRow fetches them by number, from the
// key at 0 to ItemMovePostNo at 16. arraySql also searches for the ctid cast by its exact
// spelling, so a change here has to be carried to both.
QString rowColumns(const Database &db)
{
    return (db.isPostgres() ? QStringLiteral("CAST(ctid AS TEXT)") : QStringLiteral("rowid")) +
           QStringLiteral(", ItemMoveDate, MoveType, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                          "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                          "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveWorkDate, RelationNo, Itm, MoveCase, "
                          "ItemMovePostNo");
}

// Ledger rows repeat a handful of movement kinds, so known ones are matched as raw bytes and
// answered with a shared QString, which saves decoding and allocating a text for each row. Other
// bytes are converted by storedText.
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
    // Null and empty are kept apart: null bytes give a null QString, empty bytes a text that is
    // empty but not null.
    return bytes.isNull() ? QString() : bytes.isEmpty() ? QStringLiteral("") : storedText(bytes);
}

// Guards comparisons that read bytes as Latin-1. UTF-8 and Latin-1 agree below 0x80 only: the two
// bytes C3 A9 are one letter in UTF-8 but would be compared as two. Empty input counts as ASCII.
bool isAsciiText(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Reads one row from the columns of rowColumns, the first of them at index first. The previous row
// may be null; it serves only to share its date and is not kept.
LedgerRow readLiteRow(const LiteStatement &s, int first, const LedgerRow *previous)
{
    static const QByteArray in = kIn.toUtf8(), out = kOut.toUtf8();
    LedgerRow r;
    r.key = s.integer(first);
    const QByteArrayView date = s.utf8(first + 1);
    // Rows of one day follow each other, so an equal date is taken over from the previous row.
    // That saves an allocation, and as both rows then point at the same characters, compareText
    // can answer from its pointer check.
    r.date = previous && !date.isNull() && isAsciiText(date) && previous->date == QLatin1StringView(date)
                 ? previous->date
                 : s.text(first + 1);
    const QByteArrayView type = s.utf8(first + 2);
    // The two directions are tested separately, here and for order.out: a movement type that is
    // neither leaves both false, so one may not be taken as the opposite of the other.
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

// Keys arrive in two forms, as a number already packed or as the server's text such as "(5,3)".
// This brings both to the packed form that the writer uses for its lookups.
qint64 tidNumber(const QVariant &key)
{
    if (key.typeId() == QMetaType::LongLong)
        return key.toLongLong();
    return pgTidNumber(key.toString().toLatin1());
}

// The way back from tidNumber: 327683 becomes "(5,3)". No quotes here, since the text is bound as
// a single value and not placed in an array.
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

// Puts rows into the order of compareLedgerKeys; rows with equal keys keep the order in which they
// were read. An empty or already sorted list returns after a single pass.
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
    // Row numbers are sorted in place of the rows. They are 32 bits wide, which limits a window to
    // fewer than 2^32 rows.
    std::vector<std::uint32_t> at(n), merged(n);
    std::iota(at.begin(), at.end(), std::uint32_t(0));
    // Holds the start of each run and, at the end, the row count. Keys 1 4 6 2 3 give runs 0, 3,
    // 5, and one merge turns the row numbers into 0 3 4 1 2.
    std::vector<size_t> runs{0};
    for (size_t k = 1; k < n; ++k)
        if (before(rows[k], rows[k - 1]))
            runs.push_back(k);
    runs.push_back(n);
    const auto less = [&](std::uint32_t a, std::uint32_t b) { return before(rows[a], rows[b]); };
    while (runs.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            // With an odd number of runs the last has no partner: mid and end coincide and the
            // merge just copies it. Runs 0, 3, 5, 9 become 0, 5, 9 after the first pass. The copy
            // is needed because the two buffers change places afterwards.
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

// Answers the parts by position: result k belongs to part k and holds the pair's rows from the
// part's position on, in ledger order, plus the last row before it, if there is one, as start with
// hadStart set.
std::vector<WindowReader::Result> WindowReader::read(const std::vector<Part> &parts)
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
        // Each part adds one element to all six arrays, so the arrays stay equally long and
        // element k of each describes part k.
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
    // The PostgreSQL statement joins its two halves with UNION ALL and promises no order. The
    // SQLite rows are read with an ORDER BY and normally leave at the sorted check.
    for (Result &r : out)
        sortRows(r.rows);
    return out;
}

// Runs two statements for each part: the rows from the position on, and one row before it.
void WindowReader::readLite(const std::vector<Part> &parts, std::vector<Result> &out)
{
    // Their texts (SQLite's alone), made once.
    static const QString where = QStringLiteral(" FROM ItemMoveTable WHERE WarehouseNo = ?1 AND ItemNo = ?2 AND "
                                                "(ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo) ");
    // Row values compare column by column from the left. Line number and direction are not part of
    // the position, so the lines of a document that stands exactly at it land in the window
    // together and are not split from each other.
    static const QString rowsSql = QStringLiteral("SELECT ") + rowColumns(m_db) + where +
                                   QStringLiteral(">= (?3, ?4, ?5, ?6) ORDER BY ") + ledgerOrderSql(m_db, false);
    // The order is reversed here, so that LIMIT 1 picks the row nearest before the position, whose
    // balance is the one the window starts from.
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
                    // The previous row is only read while the new one is built, before push_back
                    // can move the vector, so the pointer to back() holds long enough.
                    res.rows.push_back(readLiteRow(*s, 0, res.rows.empty() ? nullptr : &res.rows.back()));
                }
            }
        }
    }
}

// The array statement returns window rows and start rows without marking which is which, so each
// is sorted out here by the rule the SQL uses: strictly before the position is the start, the rest
// belongs to the window. The pointer returned into rows may dangle as soon as another row is
// placed.
const LedgerRow *WindowReader::place(LedgerRow r, const Part &part, Result &res)
{
    if (compareLedgerPositions(r.order, part.from) < 0) {
        res.hadStart = true;
        res.start = std::move(r);
        return &res.start;
    }
    res.rows.push_back(std::move(r));
    return &res.rows.back();
}

// One statement for many pairs: the six arrays are unrolled into a row p per part, and for each p
// the lateral query finds its window and the single row before it.
QString WindowReader::arraySql() const
{
    QString cols = rowColumns(m_db);
    cols.replace(QStringLiteral("CAST(ctid AS TEXT)"), QStringLiteral("m.ctid"));
    // Used with >= and with <, so the two halves meet without a gap or an overlap. The columns are
    // written just as in ledgerOrderSql, so that the filter and the order agree.
    const auto position = [this](const QString &op) {
        return QStringLiteral("(%1, %2, ItemMovePostNo, %3) %4 (p.d COLLATE \"C\", p.t COLLATE \"C\", p.s, %5)")
            .arg(orderColumn(m_db, {}, "ItemMoveDate"), orderColumn(m_db, {}, "ItemMoveWorkDate"),
                 orderColumn(m_db, {}, "RelationNo"), op, foldedText(m_db, QStringLiteral("p.r")));
    };
    // WITH ORDINALITY counts from 1 while the parts are counted from 0, hence p.n - 1. This number
    // comes first, so the ledger columns are shifted by one.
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

// Finds the unit price of the latest incoming row with a quantity above zero: the ledger order is
// read backwards and cut after one row. The statement is prepared once and bound anew at each
// read.
NearPriceReader::NearPriceReader(Database &db)
    : m_near(db.statement(QStringLiteral("SELECT ItemMoveInUnitPrice FROM ItemMoveTable WHERE WarehouseNo = :w "
                                 "AND ItemNo = :i AND MoveType = '入库' AND ItemMoveInQuantity > 0 ORDER BY ") +
                                 ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1")))
{
}

// Gives 0.0 when the pair has no such row. The value is taken out before finish() lets go of the
// result.
double NearPriceReader::read(const QString &wh, const QString &item)
{
    QSqlQuery &q = m_near.bind("w", wh).bind("i", item).exec();
    const double v = q.next() ? q.value(0).toDouble() : 0.0;
    m_near.finish();
    return v;
}

// The same lookup for many pairs, 50 to a statement; prices come back in the order of the pairs,
// with 0.0 where nothing was found. 120 pairs make batches of 50, 50 and 20, so a long list uses
// at most two statement texts.
std::vector<double> NearPriceReader::read(Database &db, const std::vector<StockPair> &pairs)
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
            // Each lookup is wrapped in a select of its own because ORDER BY and LIMIT would
            // otherwise apply to the whole union. It also returns its number within the batch,
            // since a pair without a match yields no row and results cannot be matched by
            // counting.
            sql += QStringLiteral("SELECT * FROM (SELECT %1, ItemMoveInUnitPrice FROM ItemMoveTable "
                                  "WHERE WarehouseNo = :w%1 AND ItemNo = :i%1 AND MoveType = '入库' AND "
                                  "ItemMoveInQuantity > 0 ORDER BY ")
                       .arg(x) +
                   ledgerOrderSql(db, true) + QStringLiteral(" LIMIT 1) AS n") + x;
        }
        Prepared &stmt = db.statement(sql);
        for (int i = 0; i < n; ++i) {
            // Values are bound by position: the warehouse of lookup i at 2i, its item at 2i + 1,
            // as the placeholders appear in the text.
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

// Reads a single pair from the start of a day. The return value tells whether a row precedes the
// window; if none does, the opening quantity, unit and value are zero.
bool Ledger::window(const QString &wh, const QString &item, const QString &day, std::vector<LedgerRow> &rows,
                    double &qty, double &unit, double &value)
{
    WindowReader::Part p{wh, item, {}};
    // Only the date is set; the missing texts are bound as empty, which sorts before any other
    // text, so the day's own entries fall inside the window.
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

// Pairs and rows must be equally long and in the same order, since takeParts matches them by
// index. On SQLite they are written at once; on PostgreSQL they wait, so that they can travel with
// the next ledger update.
void LedgerWriter::addCosts(const QList<StockPair> &pairs, const QList<CostRow> &rows)
{
    if (!m_db.isPostgres()) {
        PairRows(m_db).writeCostRows(pairs, rows);
        return;
    }
    m_costPairs += pairs;
    m_costRows += rows;
}

// Takes a row of fourteen values in the order of the INSERT in writeAdjustments: 3 is the
// warehouse, 4 the item, 8 the outgoing amount and 11 the balance value. Both amounts go through
// recordedAmount before the row is put aside for the next flush.
void LedgerWriter::insert(QVariantList row)
{
    const QString wh = row[3].toString(), item = row[4].toString();
    for (const int c : {8, 11})
        recordedAmount(amountOf(row[c].toDouble()), item, wh);
    m_inserted.push_back(std::move(row));
}

// Puts new cost and balance values for one ledger row in the queue and flushes when the batch is
// full. Amounts pass through recordedAmount first, so what is queued is what it returned.
void LedgerWriter::add(const StockPair &pair, const QVariant &key, double outUnit, Money outPrice, double bq, double bu,
                       Money bp)
{
    // An UPDATE in PostgreSQL leaves the row at a new ctid, so a key read before an earlier flush
    // may be out of date. It is brought up to date before the lookup below, so that old and new
    // addresses of a row meet in one entry.
    const qint64 address = m_db.isPostgres() ? placeOf(tidNumber(key)) : key.toLongLong();
    Pending p{address, outUnit, recordedAmount(outPrice, pair.itemNo, pair.warehouseNo).toDouble(), bq, bu,
              recordedAmount(bp, pair.itemNo, pair.warehouseNo).toDouble()};
    // A row queued twice keeps its slot and takes the newer values. Two entries for one address in
    // a single UPDATE ... FROM would leave it open which of them is applied.
    if (const auto at = m_pendingAt.constFind(address); at != m_pendingAt.constEnd()) {
        m_pending[*at] = std::move(p);
        return;
    }
    m_pendingAt.insert(address, m_pending.size());
    m_pending.push_back(std::move(p));
    if (int(m_pending.size()) == m_batch)
        flushRows();
}

// Follows a row from the address the caller knows to where it stands now. With moves 10 to 20 and
// 20 to 35, asking for 10 gives 35, and 10 is then noted as leading to 35 directly.
qint64 LedgerWriter::placeOf(qint64 address)
{
    if (m_movedTo.isEmpty())
        return address;
    if (!m_db.transactionMarked(m_movedMark)) {
        // The transaction that moved them is over (or the savepoint that
        // did rolled back): the addresses read since are the rows' own.
        m_movedTo.clear();
        m_unread.clear();
        return address;
    }
    // A row rewritten at each of several flushes moved each time; the
    // address asked for leads straight to the last place from then on.
    const qint64 asked = address;
    // The number of hops is bounded by the size of the map, so the search ends even if addresses
    // were to form a ring.
    for (qsizetype hops = 0; hops <= m_movedTo.size(); ++hops) {
        auto to = m_movedTo.constFind(address);
        // A zero marks a row whose update was queued but whose answer has not been read; it cannot
        // be a real address, as lines in a block count from 1. Reading the answers changes the
        // map, so the entry has to be looked up again.
        if (to != m_movedTo.constEnd() && *to == 0) {
            readMoves();
            to = m_movedTo.constFind(address);
        }
        // No entry means that the row has not moved from here.
        if (to == m_movedTo.constEnd())
            break;
        address = *to;
    }
    if (address != asked)
        m_movedTo.insert(asked, address);
    return address;
}

// Collects the answers of queued updates. What is pending is sent only if one of the answers is
// not there yet, so no round trip is spent when they have all arrived.
void LedgerWriter::readMoves()
{
    if (std::any_of(m_unread.begin(), m_unread.end(), [](const Unread &u) { return !u.rows->isReady(); }))
        m_db.sendPending();
    for (const Unread &u : m_unread)
        noteMoves(u);
    m_unread.clear();
}

void LedgerWriter::noteMoves(const Unread &u)
{
    // The update returns the old address in column 0 and the new one in column 1. Rows still at
    // zero afterwards were not returned, and their entry is dropped so that placeOf leaves them
    // where they are.
    for (int r = 0; r < u.rows->size(); ++r)
        m_movedTo.insert(u.rows->tid(r, 0), u.rows->tid(r, 1));
    // A row its statement did not reach stays where it was.
    for (const qint64 at : u.sent)
        if (const auto to = m_movedTo.constFind(at); to != m_movedTo.constEnd() && *to == 0)
            m_movedTo.remove(at);
}

// Rewritten rows go first: a row that is also to be removed may move in that update, and the
// delete then has to look for it at its new address.
void LedgerWriter::flush()
{
    flushRows();
    writeAdjustments();
}

void LedgerWriter::writeAdjustments()
{
    if (m_removed.empty() && m_inserted.empty())
        return;
    const QString del = m_db.isPostgres()
                            ? QStringLiteral("DELETE FROM ItemMoveTable WHERE ctid = CAST(:k AS tid)")
                            : QStringLiteral("DELETE FROM ItemMoveTable WHERE rowid = :k");
    // On PostgreSQL each key is translated at the moment of deletion, after the updates before it;
    // a rowid on SQLite does not change under these updates and is used as it is.
    for (const QVariant &key : m_removed)
        m_db.exec(del, {{QStringLiteral("k"), m_db.isPostgres() ? QVariant(tidText(placeOf(tidNumber(key)))) : key}});
    m_removed.clear();
    for (const QVariantList &row : m_inserted) {
        Params values;
        for (qsizetype c = 0; c < row.size(); ++c)
            values.append({QStringLiteral("a") + QString::number(c), row[c]});
        // Adjustment rows carry no quantity in or out, only an outgoing amount and the balance
        // after it, which is why the quantities and unit prices of the movement are fixed at zero.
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

// Writes the queued ledger rows. With none queued, cost changes that still wait are sent as
// statements of their own; otherwise runArrays takes them along in the ledger update.
void LedgerWriter::flushRows()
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
    // Cleared together, since m_pendingAt holds positions in m_pending.
    m_pending.clear();
    m_pendingAt.clear();
}

// The values of several parts end up in one list for one statement, so placeholder names must
// differ between parts and from those of the ledger update.
Params LedgerWriter::valuesOf(const QList<Part> &parts)
{
    Params values;
    for (const Part &part : parts)
        for (const auto &[name, value] : part.values)
            values.append({QString::fromLatin1(name), value});
    return values;
}

// Two texts, one for a single row and one for kLiteRows rows at once. Any argument other than 1
// yields the long one, so a caller has to bind exactly kLiteRows rows for it.
const QString &LedgerWriter::liteSql(size_t rows)
{
    static const std::array<QString, 2> texts = [] {
        std::array<QString, 2> t;
        t[0] = QStringLiteral("UPDATE ItemMoveTable SET ItemMoveOutUnitPrice = ?2, ItemMoveOutPrice = ?3, "
                              "ItemMoveStocksQuantity = ?4, ItemMoveStocksUnitPrice = ?5, ItemMoveStocksPrice = ?6 "
                              "WHERE rowid = ?1");
        static const char *const columns[] = {"ItemMoveOutUnitPrice", "ItemMoveOutPrice", "ItemMoveStocksQuantity",
                                              "ItemMoveStocksUnitPrice", "ItemMoveStocksPrice"};
        QString sql = QStringLiteral("UPDATE ItemMoveTable SET ");
        // Row r owns six parameters from 6r + 1: its rowid, then the five values. For r = 1 the
        // rowid is ?7 and the values are ?8 to ?12.
        for (size_t c = 0; c < 5; ++c) {
            sql += (c ? QStringLiteral(", ") : QString()) + QLatin1String(columns[c]) + QStringLiteral(" = CASE rowid");
            for (size_t r = 0; r < kLiteRows; ++r)
                sql += QStringLiteral(" WHEN ?%1 THEN ?%2").arg(6 * r + 1).arg(6 * r + 2 + c);
            sql += QStringLiteral(" END");
        }
        // Without this condition the update would reach the whole table, and rows not named in the
        // CASE would be set to NULL.
        sql += QStringLiteral(" WHERE rowid IN (");
        for (size_t r = 0; r < kLiteRows; ++r)
            sql += (r ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(6 * r + 1);
        t[1] = sql + QLatin1Char(')');
        return t;
    }();
    return texts[rows == 1 ? 0 : 1];
}

// Takes full groups of kLiteRows while enough rows remain and writes the rest one by one:
// kLiteRows + 2 queued rows make one long statement and two short ones.
void LedgerWriter::runLite()
{
    for (size_t at = 0; at < m_pending.size();) {
        const size_t n = m_pending.size() - at >= kLiteRows ? kLiteRows : 1;
        // Looked up once a writer (a long text is long to hash).
        LiteStatement *&kept = m_lite[n == 1 ? 0 : 1];
        if (!kept)
            kept = &liteStatement(m_db, liteSql(n));
        LiteStatement &s = *kept;
        LiteUse use(s);
        for (size_t r = 0; r < n; ++r) {
            const Pending &p = m_pending[at + r];
            const int b = int(6 * r);
            // The order of binding is fixed by both texts in liteSql: address, unit and amount
            // going out, then quantity, unit and value of the balance.
            s.bind(b + 1, p.at).bind(b + 2, p.ou).bind(b + 3, p.op).bind(b + 4, p.bq).bind(b + 5, p.bu);
            s.bind(b + 6, p.bp);
        }
        s.run();
        at += n;
    }
}

// Writes the queued rows with one UPDATE over arrays and keeps track of where each row went. Many
// rows go in binary form and are answered at once; fewer are queued, and their answers are read
// later.
void LedgerWriter::runArrays()
{
    // The waiting parts by the statement's parts: each changes another
    // table than the ledger, so the order in which they run does not
    // matter.
    const QList<Part> waiting = takeParts();
    // Gives WITH c0 AS (...), c1 AS (...) in front of the update. PostgreSQL runs data-changing
    // parts of a WITH to the end even though nothing refers to them.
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
            "WHERE ItemMoveTable.ctid = v.column1 RETURNING v.column1, ItemMoveTable.ctid");
    // The writer's own address is part of the name, so two writers alive at the same time do not
    // take each other's mark for their own. placeOf tests this mark to learn whether the noted
    // moves still hold.
    if (m_movedMark.isEmpty())
        m_movedMark = QStringLiteral("ledger rows moved by writer %1").arg(quintptr(this), 0, 16);
    m_db.markTransaction(m_movedMark);
    if (m_pending.size() > kBinaryRows) {
        std::vector<qint64> keys;
        keys.reserve(m_pending.size());
        for (const Pending &p : m_pending)
            keys.push_back(p.at);
        const Params texts = valuesOf(waiting);
        // The values in the order of the statement's placeholders (the
        // few texts this statement takes, each turned once a thread).
        thread_local QHash<QString, std::pair<QString, QStringList>> turned;
        auto found = turned.constFind(sql);
        if (found == turned.constEnd()) {
            // Keeps the cache small if statement texts should vary more than expected: beyond 64
            // it starts afresh.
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
            // Sorts the placeholders into three kinds: k is the array of addresses, names in
            // kNumbers are columns of doubles taken through a member pointer, and the rest are
            // array texts belonging to the waiting parts.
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
        const PgBinaryRows moved = runPgBinary(m_db, positional, values);
        // The answer is already here, so the moves are noted directly, with no zero marks and
        // nothing added to m_unread.
        for (int r = 0; r < moved.rows(); ++r)
            m_movedTo.insert(moved.tid(r, 0), moved.tid(r, 1));
        return;
    }
    // Nothing reads the rewritten rows before the next statement, which
    // sends this one first (or the commit, with it).
    Params values = valuesOf(waiting);
    ArrayLiteral k;
    for (const Pending &p : m_pending)
        k.tid(p.at);
    values.append({QStringLiteral("k"), k.value()});
    // Every column walks m_pending in the same order as the keys above, so that element n of each
    // array belongs to the same row.
    for (const auto &[name, member] : kNumbers) {
        ArrayLiteral column;
        for (const Pending &p : m_pending)
            column.number(p.*member);
        values.append({QString::fromLatin1(name), column.value()});
    }
    // Where the rows went is read when one of them is written again (the
    // answers already there as they come, so that few wait).
    Unread u{m_db.queuePg(sql, values), {}};
    u.sent.reserve(m_pending.size());
    // Until the answer is read these rows count as moved to an unknown place; the list of sent
    // addresses lets noteMoves clear the marks of rows the update did not reach.
    for (const Pending &p : m_pending) {
        m_movedTo.insert(p.at, 0);
        u.sent.push_back(p.at);
    }
    // From 32 unread answers on, those that have arrived are noted and dropped. The others stay,
    // so nothing here waits for the server.
    if (m_unread.size() >= 32) {
        std::erase_if(m_unread, [this](const Unread &w) {
            if (!w.rows->isReady())
                return false;
            noteMoves(w);
            return true;
        });
    }
    m_unread.push_back(std::move(u));
}

// Hands over what waits beside the ledger rows and empties the lists, so that it is sent once. The
// gathered cost rows become one update, placed before the other parts.
QList<LedgerWriter::Part> LedgerWriter::takeParts()
{
    QList<Part> out;
    if (!m_costPairs.isEmpty()) {
        ArrayLiteral ci, cw, ca, cn, cq, cv, co;
        for (qsizetype i = 0; i < m_costPairs.size(); ++i) {
            ci.text(m_costPairs[i].itemNo);
            cw.text(m_costPairs[i].warehouseNo);
            ca.number(m_costRows[i].area);
            // A null here means leave the stored price alone: COALESCE in the statement falls back
            // to the column's present value.
            if (m_costRows[i].keepNearIn)
                cn.null();
            else
                cn.number(m_costRows[i].nearIn);
            // A pair without a state gets NULL for both quantity and value, which overwrites an
            // older state and is later read back as none.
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

}  // namespace kelvo::db::proc::cost

namespace kelvo::db::proc {

// Looks through the pair's rows before the given key for outgoing rows with a negative quantity,
// and stops at an incoming row with a positive one. The result is overwritten at each match, so it
// is the last match visited, or nullopt if there was none.
std::optional<LedgerKey> comingBackSinceGoods(Database &db, const QString &warehouseNo, const QString &itemNo,
                                              const LedgerKey &at)
{
    std::optional<LedgerKey> first;
    cost::rowsBefore(db, warehouseNo, itemNo, at, false, [&](const cost::LedgerRow &row) {
        if (row.in && quantitySign(row.inQty) > 0)
            return false;
        if (!row.in && quantitySign(row.outQty) < 0)
            first = row.order;
        return true;
    });
    return first;
}

// Orders by date, entry time, posting number and document number, leaving out line and direction:
// lines of one document posted together compare equal. WindowReader::place draws the edge of a
// window by it.
int compareLedgerPositions(const LedgerKey &a, const LedgerKey &b)
{
    if (int c = cost::compareText(a.date, b.date))
        return c;
    if (int c = cost::compareText(a.workTime, b.workTime))
        return c;
    if (a.postNo != b.postNo)
        return a.postNo < b.postNo ? -1 : 1;
    return cost::compareText(a.relationNo, b.relationNo);
}

// The full order within a pair: positions first, then the line number, and on the same line the
// row that is not outgoing before the outgoing one.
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

// The SQL twin of compareLedgerKeys, term by term; false sorts before true, so outgoing rows come
// last on a line here as well. If one is changed the other must follow, or windows would be cut
// and sorted by different rules. Descending reverses each term, which gives the exact opposite
// order.
QString ledgerOrderSql(const Database &db, bool descending, const QString &alias)
{
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return cost::orderColumn(db, alias, "ItemMoveDate") + dir + QStringLiteral(", ") +
           cost::orderColumn(db, alias, "ItemMoveWorkDate") + dir + QStringLiteral(", ") + a +
           QStringLiteral("ItemMovePostNo") + dir + QStringLiteral(", ") + cost::orderColumn(db, alias, "RelationNo") +
           dir + QStringLiteral(", ") + a + QStringLiteral("Itm") + dir + QStringLiteral(", (") + a +
           QStringLiteral("MoveType = '出库')") + dir;
}

// Warehouse first, then item, with ASCII case ignored, so pairs that differ only in case count as
// equal. Equal pairs give false both ways, as a sort needs.
bool pairBefore(const StockPair &a, const StockPair &b)
{
    if (int c = cost::compareText(a.warehouseNo, b.warehouseNo))
        return c < 0;
    return cost::compareText(a.itemNo, b.itemNo) < 0;
}

}  // namespace kelvo::db::proc
