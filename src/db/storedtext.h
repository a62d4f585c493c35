#pragma once
// Text read from the database's UTF-8 bytes exactly as stored.
//
// QString::fromUtf8 drops a byte-order mark at the start of the bytes, so a
// value that begins with one (pasted from a file, say) would lose it on its
// way out of the database and, written back, in the database too.

#include <QByteArrayView>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <utility>

namespace kelvo::db {

inline QString storedText(const char *bytes, qsizetype size)
{
    if (size >= 3 && uchar(bytes[0]) == 0xef && uchar(bytes[1]) == 0xbb && uchar(bytes[2]) == 0xbf) {
        QStringDecoder keepMark(QStringConverter::Utf8,
                                QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        return keepMark.decode(QByteArrayView(bytes, size));
    }
    return QString::fromUtf8(bytes, size);
}

inline QString storedText(QByteArrayView bytes) { return storedText(bytes.data(), bytes.size()); }

// The same on the way in: SQLite takes a U+FEFF at the start of text bound
// in UTF-16 (as the Qt driver binds every text) for a byte-order mark and
// drops it, so a value that begins with one would be written, or compared,
// without it. Given with a second one in front, the engine drops that one
// and the value keeps its own.
inline bool startsWithMark(const QString &s) { return !s.isEmpty() && s.front() == QChar(0xFEFF); }
inline QString withMarkKept(const QString &s) { return QChar(0xFEFF) + s; }
// A value to bind to SQLite: a text that begins with the mark, so that it
// keeps it; nothing else.
inline bool needsMarkKept(const QVariant &v) { return v.typeId() == QMetaType::QString && startsWithMark(v.toString()); }
inline QVariant markKept(const QVariant &v) { return needsMarkKept(v) ? QVariant(withMarkKept(v.toString())) : v; }

// While it lives, the texts bound to an SQLite query that begin with the
// mark are bound so that they keep it; the values given come back after
// (a statement run again without binding anew runs with them).
class LeadingMarksKept {
public:
    LeadingMarksKept(QSqlQuery &query, bool sqlite) : m_query(query)
    {
        if (!sqlite)
            return;
        const QVariantList values = query.boundValues();
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (needsMarkKept(values[i])) {
                m_given.append({int(i), values[i]});
                query.bindValue(int(i), markKept(values[i]));
            }
        }
    }
    ~LeadingMarksKept()
    {
        for (const auto &[at, value] : std::as_const(m_given))
            m_query.bindValue(at, value);
    }
    LeadingMarksKept(const LeadingMarksKept &) = delete;
    LeadingMarksKept &operator=(const LeadingMarksKept &) = delete;

private:
    QSqlQuery &m_query;
    QList<std::pair<int, QVariant>> m_given;
};

}  // namespace kelvo::db
