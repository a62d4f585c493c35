#pragma once
// Text read from the database's UTF-8 bytes exactly as stored.
//
// QString::fromUtf8 drops a byte-order mark at the start of the bytes, so a
// value that begins with one (pasted from a file, say) would lose it on its
// way out of the database and, written back, in the database too.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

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

}  // namespace kelvo::db
