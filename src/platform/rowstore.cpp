/*
 * Keeps table rows column by column in little memory, and sums and sorts them in place. A cell is
 * a one-byte tag and a payload of up to 64 bits, whose upper half is stored only for blocks of
 * rows that need it. The append functions pass each value to put or putUtf8, which choose the tag
 * and end in write; payload and cell take the same way back. Repeated texts share one entry of a
 * column's list, found through a hash table, while texts that hardly repeat go to a character
 * pool. Columns share nothing with each other, but each must hold exactly one cell per row.
 */
#include "platform/rowstore.h"

#include "core/helpers.h"
#include "base/money.h"
#include "db/rowreader.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

namespace kelvo::ui {

namespace {

// Up to this many different texts a column keeps using its list, however seldom they repeat.
constexpr quint32 kTextsBeforePooling = 65536;

// Takes a cell's tag without its null bit. Three tags mean double and two mean string, because
// those values are stored in more than one form.
int metaTypeOf(quint8 base)
{
    switch (base) {
    case 1: return QMetaType::Int;
    case 2: return QMetaType::LongLong;
    case 3: return QMetaType::UInt;
    case 4: return QMetaType::ULongLong;
    case 5:
    case 6:
    case 7: return QMetaType::Double;
    case 8: return QMetaType::Bool;
    case 9:
    case 10: return QMetaType::QString;
    case 11: return QMetaType::QDate;
    case 12: return QMetaType::QTime;
    case 13: return QMetaType::QDateTime;
    default: return QMetaType::UnknownType;
    }
}

// Null first, numbers by value, everything else as text without regard to case.
int compareVariants(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (IsNumericValue(a) && IsNumericValue(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

}  // namespace

// New Column objects also drop the text tables, pools and last-text caches, whose indexes would
// mean nothing for new rows. A negative count gives no columns.
void RowStore::reset(int columns)
{
    m_cols.clear();
    m_cols.resize(static_cast<size_t>(std::max(columns, 0)));
    m_rows = 0;
}

// Only tags and lower halves are reserved; write makes upper halves block by block when a value
// needs them.
void RowStore::reserve(int rows)
{
    if (rows <= m_rows)
        return;
    const auto n = static_cast<size_t>(rows);
    for (Column &c : m_cols) {
        c.tags.reserve(n);
        c.lo.reserve(n);
    }
}

// The zeroed memory matters: index1 == 0 marks a free slot, which is why addText stores the index
// plus one.
RowStore::Slots::Slots(size_t n)
    : m_slots(static_cast<TextSlot *>(std::calloc(n, sizeof(TextSlot)))), m_size(n)
{
    if (!m_slots)
        throw std::bad_alloc();
}

// Gives the copy memory of its own, since both destructors free theirs.
RowStore::Slots::Slots(const Slots &o)
    : Slots(o.m_size)
{
    if (m_size)
        std::memcpy(m_slots, o.m_slots, m_size * sizeof(TextSlot));
}

namespace {

// Frees large slot tables in a thread of its own. Giving back the pages of
// a table of a few megabytes (a grown table once its successor holds all
// its slots, or a column's table when the rows are dropped) takes the
// system milliseconds, which the thread that appends rows must not wait.
class RowStoreSlotFreeing {
public:
    static void free(void *p)
    {
        // Never destroyed: its thread may still be waiting when the
        // program's statics go.
        static RowStoreSlotFreeing *const self = new RowStoreSlotFreeing;
        // Read without the lock: it is set only in the constructor, which the static's
        // initialisation completes before any caller gets here.
        if (!self->m_running) {
            std::free(p);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_waiting.push_back(p);
        }
        self->m_wake.notify_one();
    }

private:
    RowStoreSlotFreeing()
    {
        try {
            // The thread may start at once; the mutex, condition and list it uses are already
            // initialised when the constructor's body runs.
            std::thread([this] { run(); }).detach();
            m_running = true;
        } catch (const std::system_error &) {
            m_running = false;  // freed where they are dropped, as ever
        }
    }
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // The condition is checked before sleeping, so a pointer queued while the thread was
            // busy is not missed.
            m_wake.wait(lock, [this] { return !m_waiting.empty(); });
            std::vector<void *> now;
            // The list is taken over whole and freed without the lock, so that a caller of free()
            // waits at most for a push or a swap.
            now.swap(m_waiting);
            lock.unlock();
            for (void *p : now)
                std::free(p);
            lock.lock();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<void *> m_waiting;
    bool m_running = false;
};

}  // namespace

RowStore::Slots::~Slots()
{
    // A table of 64 Ki slots and more (768 KB) is freed by the thread above.
    if (m_size >= 65536)
        RowStoreSlotFreeing::free(m_slots);
    else
        std::free(m_slots);
}

// Appends when row is the column's length and overwrites when it is smaller; a row beyond the
// length is not allowed. The upper half is dropped when it merely repeats the sign bit of the
// lower: -5 is FFFFFFFF FFFFFFFB and needs only its lower half, while 3000000000 is 00000000
// B2D05E00, whose set top bit would read back as negative, and so needs both.
void RowStore::write(Column &c, qsizetype row, quint8 tag, quint64 p)
{
    const quint32 l = static_cast<quint32>(p), h = static_cast<quint32>(p >> 32);
    const auto r = static_cast<size_t>(row);
    if (r == c.tags.size()) {
        c.tags.push_back(tag);
        c.lo.push_back(l);
    } else {
        c.tags[r] = tag;
        c.lo[r] = l;
    }
    constexpr size_t shift = Cells<quint32>::kShift, block = Cells<quint32>::kBlock;
    const size_t b = r >> shift;
    // Once a block has upper halves payload reads them for all its cells, so even a small value
    // must write its own here.
    if (b < c.hi.size() && !c.hi[b].empty()) {
        c.hi[b][r & (block - 1)] = h;
        return;
    }
    const quint32 ext = (l & 0x80000000u) ? 0xFFFFFFFFu : 0u;
    if (h != ext) {
        // The first cell of its block needing more than 32 bits: the block
        // gets its upper halves.
        if (c.hi.size() <= b)
            c.hi.resize(b + 1);
        std::vector<quint32> &upper = c.hi[b];
        upper.resize(block);
        // The cells already in the block had their upper halves implied by the sign; these are now
        // written out so that their values stay the same.
        const size_t first = b << shift, end = std::min(c.lo.size(), first + block);
        for (size_t i = first; i < end; ++i)
            upper[i - first] = (c.lo[i] & 0x80000000u) ? 0xFFFFFFFFu : 0u;
        upper[r - first] = h;
    }
}

// The inverse of write: without upper halves for the block, the lower half is sign-extended to 64
// bits.
quint64 RowStore::payload(const Column &c, qsizetype row) const
{
    const auto r = static_cast<size_t>(row);
    const size_t b = r >> Cells<quint32>::kShift;
    if (b >= c.hi.size() || c.hi[b].empty())
        return static_cast<quint64>(static_cast<qint64>(static_cast<qint32>(c.lo[r])));
    return (static_cast<quint64>(c.hi[b][r & (Cells<quint32>::kBlock - 1)]) << 32) | c.lo[r];
}

// The index of the text whose slot is `same`, searched in the table and in
// the one it grew from while that is being moved; ~0 when there is none.
template <class Same>
quint32 RowStore::findText(const Column &c, quint32 hash, Same same)
{
    // A slot already moved is in both tables with the same index, so either find is right.
    for (const Slots *table : {&c.textSlots, &c.textOld}) {
        if (table->size() == 0)
            continue;
        // Table sizes are powers of two, so the mask replaces a division. The search ends at a
        // free slot, and there is one because a table is never filled beyond half.
        const size_t mask = table->size() - 1;
        for (size_t at = hash & mask; (*table)[at].index1 != 0; at = (at + 1) & mask) {
            const TextSlot &slot = (*table)[at];
            // Comparing the stored hash first spares most comparisons of the texts themselves.
            if (slot.hash == hash && same(slot))
                return slot.index1 - 1;
        }
    }
    return 0xFFFFFFFFu;
}

// A new text of the list (its QString, or an empty one with the offset of
// its bytes in utf8Pool) and its slot; gives its index. Nothing here grows
// by copying what it holds: the list grows by blocks, and a table that is
// more than half full is followed by one twice as large that takes the old
// one's slots a few with each new text (it has taken them all long before
// it is half full in its turn).
quint32 RowStore::addText(Column &c, quint32 hash, const QString &s, quint32 offset)
{
    const auto index = static_cast<quint32>(c.texts.size());
    c.texts.push_back(s);
    c.fromBytes.push_back(offset == kNoBytes ? 0 : 1);
    if (offset != kNoBytes) {
        // Texts added as QStrings since the last one kept as bytes get the "no bytes" mark, so
        // that the list can be indexed by text.
        c.utf8Offset.resize(index + 1, 0xFFFFFFFFu);
        c.utf8Offset[index] = offset;
    }
    // The first text makes a table of 64 slots; the 33rd, with 33 * 2 > 64, makes one of 128.
    if ((c.textCount + 1) * 2 > c.textSlots.size()) {
        // Whatever is left of an earlier move is finished first, because textOld is about to be
        // replaced.
        moveTextSlots(c, c.textOld.size());
        // The new table is made in textOld and swapped in, so a failed allocation leaves the
        // current table in use.
        c.textOld = Slots(std::max<size_t>(64, c.textSlots.size() * 2));
        c.textOld.swap(c.textSlots);
        c.textMoved = 0;
    }
    const size_t mask = c.textSlots.size() - 1;
    size_t at = hash & mask;
    while (c.textSlots[at].index1 != 0)
        at = (at + 1) & mask;
    c.textSlots[at] = {hash, index + 1, offset};
    ++c.textCount;
    // Four slots per new text are enough: an old table of 64 is emptied after 16 texts, and the
    // new one of 128 grows only 32 texts after it was made.
    moveTextSlots(c, 4);
    // Texts that hardly repeat go to the pool from now on.
    if (c.texts.size() > kTextsBeforePooling && c.texts.size() * 2 > c.tags.size())
        c.pooling = true;
    return index;
}

// A text put as a QString: its index in the column's list, found by its
// characters or added; ~0 for a new text once new texts go to the pool.
quint32 RowStore::textIndex(Column &c, const QString &s)
{
    // Runs of equal cells are answered here without hashing.
    if (c.hasLast && c.last == s)
        return c.lastIndex;
    const auto hash = static_cast<quint32>(qHash(s));
    // Texts kept as bytes are passed over: their entry in texts is an empty QString and would
    // wrongly match an empty text. The same text put in both ways can therefore have two indexes.
    quint32 index = findText(c, hash, [&](const TextSlot &slot) {
        return slot.offset == kNoBytes && c.texts[slot.index1 - 1] == s;
    });
    if (index == 0xFFFFFFFFu) {
        // Leaves before the cache is touched, since a pooled text has no index to remember.
        if (c.pooling)
            return index;
        index = addText(c, hash, s, kNoBytes);
    }
    c.last = s;
    c.lastIndex = index;
    c.hasLast = true;
    return index;
}

// For a text kept as bytes the QString is made anew at each call, as its entry in the list stays
// empty.
QString RowStore::textAt(const Column &c, size_t index)
{
    return c.fromBytes[index] ? QString::fromUtf8(utf8Of(c, static_cast<quint32>(index))) : c.texts[index];
}

// Reads the length put wrote before the characters: one unit below 0x8000, otherwise two, the
// first with its top bit set. A length of 70,000 (0x11170) is stored as 0x8001, 0x1170. The view
// points into the pool and copies nothing.
QStringView RowStore::pooledView(const Column &c, size_t offset)
{
    const char16_t *at = c.pool.at(offset);
    qsizetype len = *at++;
    if (len & 0x8000)
        len = ((len & 0x7FFF) << 16) | *at++;
    return QStringView(at, len);
}

QString RowStore::pooled(const Column &c, quint32 offset) const
{
    return pooledView(c, offset).toString();
}

// Adds one cell at the column's end and leaves m_rows alone; the caller counts the row once all
// columns have their cell. setValue relies on this to encode a value and then take the cell away
// again.
void RowStore::put(Column &c, const QVariant &v)
{
    const qsizetype row = static_cast<qsizetype>(c.tags.size());
    if (!v.isValid()) {
        write(c, row, TInvalid, 0);
        return;
    }
    const int type = v.typeId();
    // Whatever has no compact form is kept as the whole QVariant, with its index in others as
    // payload.
    auto other = [&] {
        write(c, row, TOther, static_cast<quint64>(c.others.size()));
        c.others.push_back(v);
    };
    if (v.isNull()) {
        // A null keeps its type in the tag, so that cell can give back a null of the same type.
        quint8 base = 0;
        switch (type) {
        case QMetaType::Int: base = TInt; break;
        case QMetaType::LongLong: base = TLongLong; break;
        case QMetaType::UInt: base = TUInt; break;
        case QMetaType::ULongLong: base = TULongLong; break;
        case QMetaType::Double: base = TDouble; break;
        case QMetaType::Bool: base = TBool; break;
        case QMetaType::QString: base = TString; break;
        case QMetaType::QDate: base = TDate; break;
        case QMetaType::QTime: base = TTime; break;
        case QMetaType::QDateTime: base = TDateTime; break;
        default: break;
        }
        if (base == 0)
            other();
        else
            write(c, row, static_cast<quint8>(TNull | base), 0);
        return;
    }
    switch (type) {
    case QMetaType::Int:
        // Widened with its sign, so a negative int still fits the lower half alone.
        write(c, row, TInt, static_cast<quint64>(static_cast<qint64>(*static_cast<const int *>(v.constData()))));
        return;
    case QMetaType::LongLong:
        write(c, row, TLongLong, static_cast<quint64>(*static_cast<const qlonglong *>(v.constData())));
        return;
    case QMetaType::UInt:
        write(c, row, TUInt, *static_cast<const uint *>(v.constData()));
        return;
    case QMetaType::ULongLong:
        write(c, row, TULongLong, *static_cast<const qulonglong *>(v.constData()));
        return;
    case QMetaType::Double: {
        const double x = *static_cast<const double *>(v.constData());
        // Minus zero would lose its sign as a scaled integer, and infinities and NaN have no such
        // form; they keep their raw bits.
        if (std::isfinite(x) && !(x == 0 && std::signbit(x))) {
            // Amounts and quantities of few decimals fit in 32 bits, exactly.
            for (const auto &[scale, tag] : {std::pair{100.0, TDouble2}, std::pair{10000.0, TDouble4}}) {
                const double s = std::round(x * scale);
                // The division is the one cell does when reading, so a value passes only if it
                // comes back bit for bit. 12.34 becomes 1234 with two decimals; 1.005 fails there,
                // since 1 is not 1.005, and becomes 10050 with four.
                if (std::fabs(s) < 2147483647.0 && s / scale == x) {
                    write(c, row, tag, static_cast<quint64>(static_cast<qint64>(static_cast<qint32>(s))));
                    return;
                }
            }
        }
        quint64 bits;
        std::memcpy(&bits, &x, sizeof bits);
        write(c, row, TDouble, bits);
        return;
    }
    case QMetaType::Bool:
        write(c, row, TBool, *static_cast<const bool *>(v.constData()) ? 1 : 0);
        return;
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        const quint32 index = textIndex(c, s);
        if (index != 0xFFFFFFFFu) {
            write(c, row, TString, index);
            return;
        }
        const auto len = static_cast<quint32>(s.size());
        // The length goes before the characters, in the form pooledView reads.
        const size_t head = len < 0x8000 ? 1 : 2;
        const size_t offset = c.pool.take(head + len);
        char16_t *at = c.pool.at(offset);
        if (head == 1) {
            *at++ = static_cast<char16_t>(len);
        } else {
            *at++ = static_cast<char16_t>(0x8000 | (len >> 16));
            *at++ = static_cast<char16_t>(len & 0xFFFF);
        }
        if (len)
            std::memcpy(at, s.utf16(), len * sizeof(char16_t));
        write(c, row, TPooled, static_cast<quint64>(offset));
        return;
    }
    case QMetaType::QDate: {
        const QDate d = *static_cast<const QDate *>(v.constData());
        // An invalid date has no day number to come back from, so the variant itself is kept.
        if (d.isValid())
            write(c, row, TDate, static_cast<quint64>(d.toJulianDay()));
        else
            other();
        return;
    }
    case QMetaType::QTime: {
        const QTime t = *static_cast<const QTime *>(v.constData());
        if (t.isValid())
            write(c, row, TTime, static_cast<quint64>(t.msecsSinceStartOfDay()));
        else
            other();
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime &t = *static_cast<const QDateTime *>(v.constData());
        // Only milliseconds are stored and cell reads them as local time. A value in another time
        // specification, or one that does not survive the way there and back, is kept whole.
        if (t.isValid() && t.timeSpec() == Qt::LocalTime &&
            QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch()) == t)
            write(c, row, TDateTime, static_cast<quint64>(t.toMSecsSinceEpoch()));
        else
            other();
        return;
    }
    default:
        other();
        return;
    }
}

// A short list is filled up with invalid values and a long one cut, so every column gets exactly
// one cell.
void RowStore::appendRow(const QVariantList &values)
{
    for (size_t i = 0; i < m_cols.size(); ++i)
        put(m_cols[i], i < static_cast<size_t>(values.size()) ? values[static_cast<qsizetype>(i)] : QVariant());
    ++m_rows;
}

// Reads the query's current record; moving to the next one is the caller's part.
void RowStore::appendFrom(const QSqlQuery &query)
{
    for (size_t i = 0; i < m_cols.size(); ++i)
        put(m_cols[i], query.value(static_cast<int>(i)));
    ++m_rows;
}

void RowStore::appendFrom(const db::RowReader &reader)
{
    QByteArrayView text;
    for (size_t i = 0; i < m_cols.size(); ++i) {
        if (reader.utf8Text(static_cast<int>(i), text))
            putUtf8(m_cols[i], text);
        else
            put(m_cols[i], reader.value(static_cast<int>(i)));
    }
    ++m_rows;
}

// A text cell given as UTF-8: a text seen before is found by its bytes,
// without making a QString of it. A new one is kept as its bytes (its
// QString is made when a cell shows it), or, once the column's texts hardly
// repeat, goes to the character pool through put().
void RowStore::putUtf8(Column &c, QByteArrayView text)
{
    const qsizetype row = static_cast<qsizetype>(c.tags.size());
    // The text found or added last is tried before hashing, which answers runs of equal cells
    // cheaply.
    if (c.lastUtf8Index != 0xFFFFFFFFu) {
        // After a new text only its offset is known; the view is made when first needed.
        if (c.lastUtf8.view.data() == nullptr)
            c.lastUtf8.view = utf8At(c, c.lastUtf8Offset);
        if (c.lastUtf8.view == text) {
            write(c, row, TString, c.lastUtf8Index);
            return;
        }
    }
    const auto hash = static_cast<quint32>(qHash(text));
    QByteArrayView kept;
    // Slots of QString texts are in the same table but are hashed by characters and have no bytes
    // to compare.
    quint32 index = findText(c, hash, [&](const TextSlot &slot) {
        if (slot.offset == kNoBytes)
            return false;
        kept = utf8At(c, slot.offset);
        return kept == text;
    });
    if (index != 0xFFFFFFFFu) {
        c.lastUtf8Index = index;
        c.lastUtf8Offset = c.utf8Offset[index];
        c.lastUtf8.view = kept;
        write(c, row, TString, index);
        return;
    }
    // Only new texts come this far, so a known one keeps using the list even while pooling is on.
    // The size limit, counting the 4 bytes of the length, keeps offsets within 31 bits.
    if (c.pooling || c.utf8Pool.size() + text.size() + 4 >= 0x7FFFFFFF) {
        put(c, QVariant(QString::fromUtf8(text)));
        return;
    }
    // The bytes go to the pool: their length, then the bytes.
    const auto len = static_cast<quint32>(text.size());
    const size_t taken = c.utf8Pool.take(sizeof len + static_cast<size_t>(text.size()));
    char *p = c.utf8Pool.at(taken);
    // Copied rather than assigned, because the offset in a byte pool need not be aligned for a
    // 32-bit number.
    std::memcpy(p, &len, sizeof len);
    if (len)
        std::memcpy(p + sizeof len, text.data(), len);
    const auto offset = static_cast<quint32>(taken);
    index = addText(c, hash, QString(), offset);
    c.lastUtf8Index = index;
    c.lastUtf8Offset = offset;
    c.lastUtf8.view = {};
    write(c, row, TString, index);
}

QByteArrayView RowStore::utf8Of(const Column &c, quint32 index)
{
    // The offset list ends at the last text kept as bytes, so an index beyond it belongs to a
    // QString text, as does a marked one.
    if (index >= c.utf8Offset.size() || c.utf8Offset[index] == 0xFFFFFFFFu)
        return {};
    return utf8At(c, c.utf8Offset[index]);
}

QByteArrayView RowStore::utf8At(const Column &c, quint32 at)
{
    const char *p = c.utf8Pool.at(at);
    quint32 len;
    std::memcpy(&len, p, sizeof len);
    return QByteArrayView(p + sizeof len, len);
}

// Slots of the table that grew moved into the new one; the old table goes
// once all are.
void RowStore::moveTextSlots(Column &c, size_t count)
{
    const size_t mask = c.textSlots.size() - 1;
    // Free slots count as well, which bounds the work of a call by count.
    for (; count > 0 && c.textMoved < c.textOld.size(); --count, ++c.textMoved) {
        const TextSlot &slot = c.textOld[c.textMoved];
        if (slot.index1 == 0)
            continue;
        // The hash is stored in the slot, so no text is read to place it. The old slot is not
        // cleared: findText still walks the old table, and a gap would end its search too early.
        size_t at = slot.hash & mask;
        while (c.textSlots[at].index1 != 0)
            at = (at + 1) & mask;
        c.textSlots[at] = slot;
    }
    if (c.textOld.size() != 0 && c.textMoved == c.textOld.size()) {
        c.textOld = Slots();
        c.textMoved = 0;
    }
}

// Rebuilds the variant put was given, with the same type. The row must exist; value does the
// checking.
QVariant RowStore::cell(const Column &c, qsizetype row) const
{
    const quint8 tag = c.tags[static_cast<size_t>(row)];
    // A null's type is in its tag alone, so its payload is not read.
    if (tag & TNull)
        return QVariant(QMetaType(metaTypeOf(tag & 0x7F)));
    const quint64 p = payload(c, row);
    switch (tag) {
    case TInvalid: return {};
    case TInt: return QVariant(static_cast<int>(static_cast<qint64>(p)));
    case TLongLong: return QVariant(static_cast<qlonglong>(p));
    case TUInt: return QVariant(static_cast<uint>(p));
    case TULongLong: return QVariant(static_cast<qulonglong>(p));
    // The same division put tested, hence exactly the double that was stored.
    case TDouble2: return QVariant(static_cast<double>(static_cast<qint64>(p)) / 100.0);
    case TDouble4: return QVariant(static_cast<double>(static_cast<qint64>(p)) / 10000.0);
    case TDouble: {
        double x;
        std::memcpy(&x, &p, sizeof x);
        return QVariant(x);
    }
    case TBool: return QVariant(p != 0);
    case TString:
        return QVariant(textAt(c, static_cast<size_t>(p)));
    case TPooled: return QVariant(pooled(c, static_cast<quint32>(p)));
    case TDate: return QVariant(QDate::fromJulianDay(static_cast<qint64>(p)));
    case TTime: return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(p)));
    case TDateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p)));
    case TOther: return c.others[static_cast<size_t>(p)];
    default: return {};
    }
}

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    return cell(m_cols[static_cast<size_t>(column)], row);
}

// The replaced text or variant stays in the column's list or pool. A RunningSum that has already
// passed this row keeps the old value.
void RowStore::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return;
    Column &c = m_cols[static_cast<size_t>(column)];
    // Put the value at the end, then move its cell to the row.
    put(c, value);
    const quint8 tag = c.tags.back();
    // Must be read before the cell is removed, while its lower half is still there. An upper half
    // may remain in the block, but write replaces it when a row is next appended at that place.
    const quint64 p = payload(c, static_cast<qsizetype>(c.tags.size()) - 1);
    c.tags.pop_back();
    c.lo.pop_back();
    write(c, row, tag, p);
}

// Cells outside the table count as null.
bool RowStore::isNull(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return true;
    const Column &c = m_cols[static_cast<size_t>(column)];
    const quint8 tag = c.tags[static_cast<size_t>(row)];
    if (tag == TOther)
        return c.others[static_cast<size_t>(payload(c, row))].isNull();
    return tag == TInvalid || (tag & TNull);
}

// Goes by the type, not the content: a null int is numeric, while a bool or a text of digits is
// not.
bool RowStore::isNumeric(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return false;
    const Column &c = m_cols[static_cast<size_t>(column)];
    const quint8 tag = c.tags[static_cast<size_t>(row)];
    const quint8 base = tag & 0x7F;
    if (tag == TOther) {
        switch (c.others[static_cast<size_t>(payload(c, row))].typeId()) {
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort: return true;
        default: return false;
        }
    }
    return base >= TInt && base <= TDouble;
}

double RowStore::sum(int column) const
{
    RunningSum s;
    addToSum(s, column);
    return s.value();
}

// Continues where the same RunningSum stopped, so after more rows are appended only those are
// added. A RunningSum belongs to one column, because its text cache is indexed by that column's
// texts.
void RowStore::addToSum(RunningSum &sum, int column) const
{
    if (column < 0 || column >= columnCount() || sum.m_rows >= m_rows)
        return;
    const Column &c = m_cols[static_cast<size_t>(column)];
    double s = sum.m_other;
    // Whole numbers and numbers of up to four decimals are added exactly,
    // in ten-thousandths, so that 10 + 4 + 1.005 is 15.005 (and shows as
    // 15.01), not the 15.004999… of adding their binary approximations.
    __int128 units = sum.m_units;
    for (qsizetype r = sum.m_rows; r < m_rows; ++r) {
        const quint8 tag = c.tags[static_cast<size_t>(r)];
        if (tag == TInvalid || (tag & TNull))
            continue;
        const quint64 p = payload(c, r);
        switch (tag) {
        case TInt:
        // In units 10 is 100,000, 4 is 40,000 and 1.005 is 10,050; together 150,050, which is
        // 15.005.
        case TLongLong: units += static_cast<__int128>(static_cast<qint64>(p)) * Money::kUnitsPerOne; break;
        case TUInt:
        case TULongLong: units += static_cast<__int128>(p) * Money::kUnitsPerOne; break;
        // Hundredths to ten-thousandths: 12.34 is stored as 1234 and adds 123,400.
        case TDouble2: units += static_cast<__int128>(static_cast<qint64>(p)) * 100; break;
        case TDouble4: units += static_cast<qint64>(p); break;
        case TDouble: {
            double x;
            std::memcpy(&x, &p, sizeof x);
            const std::optional<Money> m = Money::fromDouble(x);
            // Added exactly only if Money gives back the very same double; any other value goes to
            // the floating-point part.
            if (m && m->toDouble() == x)
                units += m->units();
            else
                s += x;
            break;
        }
        case TBool: s += p ? 1.0 : 0.0; break;
        case TString: {
            const auto i = static_cast<size_t>(p);
            // Each text of the list is converted once, however many cells share it: -1 means not
            // tried yet, 0 not a number, 1 a number. The list may have grown since the last call,
            // so the cache grows with it.
            if (i >= sum.m_textState.size()) {
                sum.m_textState.resize(c.texts.size(), -1);
                sum.m_textValue.resize(c.texts.size(), 0.0);
            }
            if (sum.m_textState[i] < 0) {
                bool ok = false;
                sum.m_textValue[i] = QVariant(textAt(c, i)).toDouble(&ok);
                sum.m_textState[i] = ok ? 1 : 0;
            }
            if (sum.m_textState[i] > 0)
                s += sum.m_textValue[i];
            break;
        }
        // Pooled texts, dates, times and whole variants are converted cell by cell, and count only
        // if the conversion succeeds.
        default: {
            bool ok = false;
            const double x = cell(c, r).toDouble(&ok);
            if (ok)
                s += x;
            break;
        }
        }
    }
    sum.m_other = s;
    sum.m_units = units;
    sum.m_rows = m_rows;
}

double RowStore::RunningSum::value() const
{
    if (m_units == 0)
        return m_other;
    // Beyond Money's range the units are divided as a double, which may round.
    const bool fits = m_units <= Money::kMaxUnits && m_units >= -Money::kMaxUnits;
    const double exact = fits ? Money::fromUnits(static_cast<qint64>(m_units)).toDouble()
                              : static_cast<double>(m_units) / static_cast<double>(Money::kUnitsPerOne);
    return m_other == 0 ? exact : m_other + exact;
}

// Gives nothing when the floating-point part is not zero or the units exceed Money's range, so a
// caller must be ready to fall back on value().
std::optional<Money> RowStore::RunningSum::exact() const
{
    if (m_other != 0 || m_units > Money::kMaxUnits || m_units < -Money::kMaxUnits)
        return std::nullopt;
    return Money::fromUnits(static_cast<std::int64_t>(m_units));
}

// Sorts the row numbers in order, which may be only some of the rows, but each must be an existing
// row since it indexes the keys. Equal rows keep their order, so sorting by a minor column first
// and then by a major one sorts by both.
void RowStore::sortOrder(std::vector<int> &order, int column, bool descending) const
{
    if (column < 0 || column >= columnCount() || order.size() < 2)
        return;
    const Column &c = m_cols[static_cast<size_t>(column)];
    // What the column holds: nulls, numbers, texts, anything else.
    bool numbers = false, texts = false, others = false;
    // Looks at all rows, not only those in order, since the keys below are made for all.
    for (qsizetype r = 0; r < m_rows; ++r) {
        const quint8 tag = c.tags[static_cast<size_t>(r)];
        if (tag == TInvalid || (tag & TNull))
            continue;
        if (tag >= TInt && tag <= TDouble)
            numbers = true;
        else if (tag == TString || tag == TPooled)
            texts = true;
        else
            others = true;
    }
    // Descending swaps the arguments instead of reversing the result, which keeps equal rows in
    // their order and puts nulls last.
    auto stable = [&](auto less) {
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
        else
            std::stable_sort(order.begin(), order.end(), less);
    };
    std::vector<quint8> nulls(static_cast<size_t>(m_rows));
    for (qsizetype r = 0; r < m_rows; ++r)
        nulls[static_cast<size_t>(r)] = isNull(static_cast<int>(r), column) ? 1 : 0;
    if (!others && !(numbers && texts)) {
        // One number per row, worked out beforehand, spares making variants in each comparison.
        std::vector<double> key(static_cast<size_t>(m_rows), 0.0);
        if (numbers) {
            for (qsizetype r = 0; r < m_rows; ++r)
                if (!nulls[static_cast<size_t>(r)])
                    key[static_cast<size_t>(r)] = cell(c, r).toDouble();
        } else if (texts) {
            // Ranks of the texts in case-blind order; equal texts share a rank.
            std::vector<QStringView> views;
            std::vector<qsizetype> pooledRow;
            views.reserve(c.texts.size());
            // Given its full size at once: the views point into these strings, which must not move
            // or go before the ranks are made.
            std::vector<QString> made(c.texts.size());
            for (size_t i = 0; i < c.texts.size(); ++i) {
                if (c.fromBytes[i])
                    made[i] = textAt(c, i);
                views.emplace_back(c.fromBytes[i] ? made[i] : c.texts[i]);
            }
            // Pooled texts follow the list's texts in views, in row order; pooledRow remembers
            // whose they are.
            for (qsizetype r = 0; r < m_rows; ++r)
                if (c.tags[static_cast<size_t>(r)] == TPooled) {
                    views.emplace_back(pooledView(c, static_cast<size_t>(payload(c, r))));
                    pooledRow.push_back(r);
                }
            std::vector<quint32> idx(views.size());
            std::iota(idx.begin(), idx.end(), 0u);
            std::sort(idx.begin(), idx.end(), [&](quint32 a, quint32 b) {
                return views[a].compare(views[b], Qt::CaseInsensitive) < 0;
            });
            std::vector<double> rank(views.size(), 0.0);
            double k = 0;
            for (size_t i = 0; i < idx.size(); ++i) {
                // "Abc", "abc" and "b" get the ranks 0, 0 and 1.
                if (i > 0 && views[idx[i - 1]].compare(views[idx[i]], Qt::CaseInsensitive) != 0)
                    ++k;
                rank[idx[i]] = k;
            }
            for (qsizetype r = 0; r < m_rows; ++r)
                if (c.tags[static_cast<size_t>(r)] == TString)
                    key[static_cast<size_t>(r)] = rank[static_cast<size_t>(payload(c, r))];
            for (size_t i = 0; i < pooledRow.size(); ++i)
                key[static_cast<size_t>(pooledRow[i])] = rank[c.texts.size() + i];
        }
        stable([&](int a, int b) {
            const bool an = nulls[static_cast<size_t>(a)], bn = nulls[static_cast<size_t>(b)];
            // A null comes before any value, and two nulls are equal, as a sort's comparison
            // requires.
            if (an || bn)
                return an && !bn;
            return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)];
        });
        return;
    }
    // Mixed kinds: value by value.
    stable([&](int a, int b) { return compareVariants(cell(c, a), cell(c, b)) < 0; });
}

// An estimate: reserved room counts as used, and each list text and whole variant adds a flat
// amount. Texts kept as bytes have empty QStrings, so their content is counted with utf8Pool.
qint64 RowStore::bytes() const
{
    qint64 n = 0;
    for (const Column &c : m_cols) {
        n += static_cast<qint64>(c.tags.capacity() + c.lo.capacity() * 4 + c.pool.capacity() * 2);
        for (const std::vector<quint32> &upper : c.hi)
            n += static_cast<qint64>(upper.capacity() * 4);
        for (size_t i = 0; i < c.texts.size(); ++i)
            n += 64 + c.texts[i].size() * 2;
        n += static_cast<qint64>(c.utf8Pool.capacity() + (c.textSlots.size() + c.textOld.size()) * sizeof(TextSlot) +
                                 c.utf8Offset.capacity() * 4 + c.fromBytes.capacity());
        n += static_cast<qint64>(c.others.size() * 32);
    }
    return n;
}

}  // namespace kelvo::ui
