#pragma once
// RowStore: the rows of a query result held column by column in compact
// typed arrays instead of a QVariant list per row. Each cell keeps the type
// and null-ness its QVariant had, so value() gives back what was put in
// (numbers as the same integer or floating type, texts, dates, date-times;
// anything else is kept as the QVariant itself).
//
// A cell costs one type byte and four bytes of value; a floating number
// with more than four decimals, an integer beyond 32 bits or a date-time
// adds four more bytes in the column. Texts are kept once per column in a
// dictionary (a ledger repeats its item numbers, names and units); a column
// whose texts hardly repeat keeps its new texts in one character pool.
//
// Sums and sort keys are worked out on the typed arrays: sum() adds every
// cell that converts to a number, as QVariant::toDouble does; sortedOrder()
// orders rows as the grid always has (null first, numbers by value, texts
// without regard to case) and keeps the given order among equal values.

#include "base/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;

namespace kelvo::db {
class RowReader;
}

namespace kelvo::ui {

class RowStore {
public:
    RowStore() = default;

    // Drops every row and sets the number of columns.
    void reset(int columns);
    int columnCount() const { return static_cast<int>(m_cols.size()); }
    int rowCount() const { return m_rows; }

    // Room for this many rows in all. The cells grow a block at a time
    // without copying, so only the rest of a column is made room for.
    void reserve(int rows);
    void appendRow(const QVariantList &values);
    // Appends the current row of an executed query (its first columnCount() fields).
    void appendFrom(const QSqlQuery &query);
    // The same for the current row of a reader.
    void appendFrom(const db::RowReader &reader);

    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    bool isNull(int row, int column) const;
    // The value's type is a number type (IsNumericValue).
    bool isNumeric(int row, int column) const;

    // The sum of the cells that convert to a number.
    double sum(int column) const;
    // A column's sum taken as its rows come: addToSum() adds the rows that
    // came after those added before, in their order, so that value() is
    // exactly what sum() gives for the rows added. A default one has no row;
    // it holds while the rows added are not changed.
    class RunningSum {
    public:
        int rows() const { return m_rows; }
        double value() const;
        // The sum exactly, where every value added was a number of at most
        // four decimals and the sum lies within money's range.
        std::optional<Money> exact() const;

    private:
        friend class RowStore;
        int m_rows = 0;
        __int128 m_units = 0;  // the exact part, in ten-thousandths
        double m_other = 0;    // the rest, added as doubles
        // Per dictionary text: -1 not looked at, 0 no number, 1 a number.
        std::vector<signed char> m_textState;
        std::vector<double> m_textValue;
    };
    void addToSum(RunningSum &sum, int column) const;
    // `order` (stored row numbers in the order shown) sorted stably by the column.
    void sortOrder(std::vector<int> &order, int column, bool descending) const;

    // Bytes held by the arrays and dictionaries (approximate).
    qint64 bytes() const;

private:
    enum Tag : quint8 {
        TInvalid = 0,
        TInt,
        TLongLong,
        TUInt,
        TULongLong,
        TDouble2,   // value * 100 in 32 bits
        TDouble4,   // value * 10000 in 32 bits
        TDouble,    // the 64-bit pattern
        TBool,
        TString,    // dictionary index
        TPooled,    // offset into the character pool
        TDate,      // Julian day
        TTime,      // milliseconds since midnight
        TDateTime,  // milliseconds since the epoch, local time
        TOther,     // index into the variant list
        TNull = 0x80,  // with the type of the null value (or TOther: its QVariant is kept)
    };
    // A column's cells in blocks of a fixed size: a column that grows
    // takes a new block and never copies what it holds (a copy of a million
    // rows' cells, or room made for them at once, would hold the window's
    // thread for a tenth of a second and more).
    template <class T>
    class Cells {
    public:
        static constexpr size_t kShift = 14;
        static constexpr size_t kBlock = size_t(1) << kShift;
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        size_t capacity() const { return m_blocks.size() * kBlock; }
        void reserve(size_t) {}
        T &operator[](size_t i) { return m_blocks[i >> kShift][i & (kBlock - 1)]; }
        const T &operator[](size_t i) const { return m_blocks[i >> kShift][i & (kBlock - 1)]; }
        T &back() { return (*this)[m_size - 1]; }
        void push_back(T v)
        {
            if ((m_size & (kBlock - 1)) == 0) {
                m_blocks.emplace_back();
                m_blocks.back().reserve(kBlock);
            }
            m_blocks.back().push_back(v);
            ++m_size;
        }
        void pop_back()
        {
            m_blocks.back().pop_back();
            if (m_blocks.back().empty())
                m_blocks.pop_back();
            --m_size;
        }
        void resize(size_t n, T v = T())
        {
            while (m_size > n)
                pop_back();
            while (m_size < n)
                push_back(v);
        }

    private:
        std::vector<std::vector<T>> m_blocks;
        size_t m_size = 0;
    };
    // A list that grows in blocks, each as long as all before it: what it
    // holds never moves, so a growing list costs no copy of its texts.
    template <class T>
    class Grown {
    public:
        static constexpr size_t kFirst = 64;
        size_t size() const { return m_size; }
        size_t capacity() const { return m_blocks.empty() ? 0 : kFirst << (m_blocks.size() - 1); }
        T &operator[](size_t i)
        {
            const size_t b = blockOf(i);
            return m_blocks[b][i - startOf(b)];
        }
        const T &operator[](size_t i) const
        {
            const size_t b = blockOf(i);
            return m_blocks[b][i - startOf(b)];
        }
        void push_back(T v)
        {
            if (m_size == capacity()) {
                m_blocks.emplace_back();
                m_blocks.back().reserve(m_blocks.size() == 1 ? kFirst : m_size);
            }
            m_blocks.back().push_back(std::move(v));
            ++m_size;
        }
        void resize(size_t n, const T &v)
        {
            while (m_size < n)
                push_back(v);
        }

    private:
        static size_t blockOf(size_t i) { return i < kFirst ? 0 : static_cast<size_t>(std::bit_width(i / kFirst)); }
        static size_t startOf(size_t b) { return b == 0 ? 0 : kFirst << (b - 1); }
        std::vector<std::vector<T>> m_blocks;
        size_t m_size = 0;
    };
    // Texts one after another in chunks (a text never spans two): a full
    // chunk is followed by a new one, twice as long up to a limit, and no
    // text is copied again. A new chunk is not cleared: its memory is taken
    // as it is written. Offsets count the elements taken, as if the chunks
    // were one array.
    template <class T>
    class Chunks {
    public:
        static constexpr size_t kFirst = 2048;
        static constexpr size_t kMost = size_t(1) << 18;
        Chunks() = default;
        Chunks(const Chunks &o)
            : m_starts(o.m_starts), m_used(o.m_used)
        {
            for (size_t i = 0; i < o.m_chunks.size(); ++i) {
                const size_t used = i + 1 < o.m_chunks.size() ? o.m_starts[i + 1] - o.m_starts[i] : o.m_used;
                m_chunks.push_back({std::make_unique_for_overwrite<T[]>(o.m_chunks[i].size), o.m_chunks[i].size});
                std::copy_n(o.m_chunks[i].data.get(), used, m_chunks.back().data.get());
            }
        }
        Chunks(Chunks &&) noexcept = default;
        Chunks &operator=(Chunks o) noexcept
        {
            std::swap(m_chunks, o.m_chunks);
            std::swap(m_starts, o.m_starts);
            std::swap(m_used, o.m_used);
            return *this;
        }
        size_t size() const { return m_starts.empty() ? 0 : m_starts.back() + m_used; }
        size_t capacity() const
        {
            size_t n = 0;
            for (const Chunk &c : m_chunks)
                n += c.size;
            return n;
        }
        // Room for n elements side by side; gives their offset.
        size_t take(size_t n)
        {
            if (m_chunks.empty() || m_used + n > m_chunks.back().size) {
                const size_t start = size();
                const size_t len = std::max(m_chunks.empty() ? kFirst : std::min(m_chunks.back().size * 2, kMost), n);
                m_chunks.push_back({std::make_unique_for_overwrite<T[]>(len), len});
                m_starts.push_back(start);
                m_used = 0;
            }
            const size_t at = m_starts.back() + m_used;
            m_used += n;
            return at;
        }
        T *at(size_t offset) { return const_cast<T *>(std::as_const(*this).at(offset)); }
        const T *at(size_t offset) const
        {
            if (offset >= m_starts.back())
                return m_chunks.back().data.get() + (offset - m_starts.back());
            const size_t c = static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) -
                                                 m_starts.begin()) -
                             1;
            return m_chunks[c].data.get() + (offset - m_starts[c]);
        }

    private:
        struct Chunk {
            std::unique_ptr<T[]> data;
            size_t size = 0;
        };
        std::vector<Chunk> m_chunks;
        std::vector<size_t> m_starts;
        size_t m_used = 0;
    };
    // A column's texts found again by their hash: an open table of slots.
    // A text a reader gave as UTF-8 bytes is kept as those bytes in one pool
    // and found by them; a text put as a QString is found by its characters.
    struct TextSlot {
        quint32 hash = 0;
        quint32 index1 = 0;  // text index + 1; 0: free
        quint32 offset = 0;  // of the text's length in utf8Pool; kNoBytes for a QString
    };
    static constexpr quint32 kNoBytes = 0xFFFFFFFFu;
    // A table of slots whose memory is taken zeroed from the system, so that
    // a large new table is not cleared all at once; a large one is given
    // back by a thread of its own (see rowstore.cpp).
    class Slots {
    public:
        Slots() = default;
        explicit Slots(size_t n);
        Slots(const Slots &o);
        Slots(Slots &&o) noexcept { swap(o); }
        Slots &operator=(Slots o) noexcept
        {
            swap(o);
            return *this;
        }
        ~Slots();
        void swap(Slots &o) noexcept
        {
            std::swap(m_slots, o.m_slots);
            std::swap(m_size, o.m_size);
        }
        size_t size() const { return m_size; }
        TextSlot &operator[](size_t i) { return m_slots[i]; }
        const TextSlot &operator[](size_t i) const { return m_slots[i]; }

    private:
        TextSlot *m_slots = nullptr;
        size_t m_size = 0;
    };
    struct Column {
        Cells<quint8> tags;
        Cells<quint32> lo;
        // Upper halves by block of cells; a block without them has only
        // cells that fit in 32 bits (their upper half is the sign of lo).
        std::vector<std::vector<quint32>> hi;
        // Texts.
        Grown<QString> texts;
        // Per text: kept only as its UTF-8 bytes (below); its QString is
        // made when it is asked for.
        Grown<quint8> fromBytes;
        QString last;
        quint32 lastIndex = 0;
        bool hasLast = false;
        // Every text of the list has a slot, whichever way it came (a text
        // put as a QString is not found by bytes, nor one kept as bytes by a
        // QString, so a column filled both ways may hold a text twice; both
        // copies read the same). A table that has grown is moved into its
        // successor a few slots with every new text, and both are searched
        // meanwhile.
        Slots textSlots;
        Slots textOld;
        size_t textMoved = 0;
        quint32 textCount = 0;
        Grown<quint32> utf8Offset;  // by text index; ~0 when not in the pool
        Chunks<char> utf8Pool;
        quint32 lastUtf8Index = 0xFFFFFFFFu;
        quint32 lastUtf8Offset = 0;
        // The bytes of that text where they lie (not carried into a copy,
        // whose bytes lie elsewhere).
        struct LastBytes {
            LastBytes() = default;
            LastBytes(const LastBytes &) {}
            LastBytes &operator=(const LastBytes &)
            {
                view = {};
                return *this;
            }
            QByteArrayView view;
        } lastUtf8;
        bool pooling = false;
        Chunks<char16_t> pool;
        Grown<QVariant> others;
    };

    void put(Column &c, const QVariant &v);
    void putUtf8(Column &c, QByteArrayView text);
    static QByteArrayView utf8Of(const Column &c, quint32 index);
    static QByteArrayView utf8At(const Column &c, quint32 offset);
    template <class Same>
    static quint32 findText(const Column &c, quint32 hash, Same same);
    static quint32 addText(Column &c, quint32 hash, const QString &s, quint32 offset);
    static void moveTextSlots(Column &c, size_t count);
    static QStringView pooledView(const Column &c, size_t offset);
    void write(Column &c, qsizetype row, quint8 tag, quint64 payload);
    quint64 payload(const Column &c, qsizetype row) const;
    quint32 textIndex(Column &c, const QString &s);
    static QString textAt(const Column &c, size_t index);
    QString pooled(const Column &c, quint32 offset) const;
    QVariant cell(const Column &c, qsizetype row) const;

    std::vector<Column> m_cols;
    int m_rows = 0;
};

}  // namespace kelvo::ui
