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

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <cstdint>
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
    struct Column {
        Cells<quint8> tags;
        Cells<quint32> lo;
        Cells<quint32> hi;  // empty until a cell needs 64 bits
        // Texts.
        QHash<QString, quint32> dict;
        std::vector<QString> texts;
        // Per text: kept only as its UTF-8 bytes (below); its QString is
        // made when it is asked for.
        std::vector<bool> fromBytes;
        QString last;
        quint32 lastIndex = 0;
        bool hasLast = false;
        // Texts a reader gave as UTF-8 bytes, found again by their bytes:
        // an open table of slots over the bytes kept in one pool. (A text
        // put as a QString is found through `dict` only, so a column filled
        // both ways may hold a text twice; both copies read the same.)
        struct Utf8Slot {
            quint32 hash = 0;
            quint32 index1 = 0;  // text index + 1; 0: free
            quint32 offset = 0;  // of the text's length in utf8Pool
        };
        std::vector<Utf8Slot> utf8Slots;
        std::vector<quint32> utf8Offset;  // by text index; ~0 when not in the pool
        QByteArray utf8Pool;
        quint32 utf8Count = 0;
        quint32 lastUtf8Index = 0xFFFFFFFFu;
        quint32 lastUtf8Offset = 0;
        bool pooling = false;
        std::vector<char16_t> pool;
        QList<QVariant> others;
    };

    void put(Column &c, const QVariant &v);
    void putUtf8(Column &c, QByteArrayView text);
    static QByteArrayView utf8Of(const Column &c, quint32 index);
    static QByteArrayView utf8At(const Column &c, quint32 offset);
    static void addUtf8(Column &c, QByteArrayView text, quint32 hash, quint32 index);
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
