/*
 * Keeps an ini file in memory as an ordered list of sections, each an ordered list of key and
 * value pairs. The constructors settle the path and call reload, which fills m_sections; the read
 * methods answer from that list without touching the disk. The write methods change the list and
 * then call save, which writes the whole file again from it. Names are compared without regard to
 * case throughout, while the spelling first met is the one stored and saved.
 */
#include "core/inifile.h"
#include "core/helpers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace kelvo {

IniFile::IniFile(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    m_path = dir.filePath(fileName);
    // An exact match wins; the folder is searched just when there is none. If the search finds
    // nothing either, m_path keeps the given name and the first save creates the file.
    if (!QFile::exists(m_path)) {
        const QStringList names = dir.entryList(QDir::Files);
        for (const QString &n : names) {
            if (n.compare(fileName, Qt::CaseInsensitive) == 0) {
                m_path = dir.filePath(n);
                break;
            }
        }
    }
    reload();
}

// Takes the path as it is, without the search for another case. The value of the bool is ignored;
// it just sets this constructor apart from the one taking a folder.
IniFile::IniFile(const QString &path, bool) : m_path(path) { reload(); }

void IniFile::reload()
{
    // Cleared before the file is opened, so a file that cannot be read leaves no sections and the
    // reads give their defaults.
    m_sections.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray data = f.readAll();
    // The byte order mark is no part of the text: the first line must begin with "[" to count as a
    // header.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.mid(3);
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    Section *current = nullptr;
    for (QString line : lines) {
        // Trimming also removes the carriage return that a CRLF file leaves after the split at
        // line feeds.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A header that appears twice leads back to the same section, so its entries are
            // merged. The pointer is set anew at each header, because an append to m_sections may
            // move the sections.
            current = &sectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=", with an empty key, or ahead of the first header.
        if (eq <= 0 || !current)
            continue;
        // The first "=" divides the line: "a=b=c" gives key "a" and value "b=c".
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool replaced = false;
        // For a repeated key the last value wins, in the place of the first.
        for (auto &e : current->entries) {
            if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
                e.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->entries.append({key, value});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// Finds the section or appends an empty one. The reference holds until m_sections next grows, so
// use it before adding another section.
IniFile::Section &IniFile::sectionFor(const QString &name)
{
    for (Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    m_sections.append({name, {}});
    return m_sections.last();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = findSection(section))
        for (const auto &e : s->entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0)
                return e.second;
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // A missing key reads as empty text, which does not convert and so gives def. "0x1F" gives 31,
    // "12abc" gives def.
    const QString v = readString(section, key);
    // Windows reads hexadecimal written as 0x..., and decimal otherwise.
    int n = v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? v.mid(2).toInt(&ok, 16) : v.toInt(&ok);
    return ok ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    bool ok = false;
    // Decimal only, unlike readInteger: "-1" is true, while "0x1" and "true" give def.
    const int n = readString(section, key).toInt(&ok);
    return ok ? n != 0 : def;
}

// Tells a key with an empty value from a missing one, which readString with its default def
// cannot.
bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const auto &e : s->entries)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

bool IniFile::hasSection(const QString &section) const { return findSection(section) != nullptr; }

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const auto &e : s->entries)
            out << e.first;
    return out;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // One line a key: a line break (or any control character) in a value
    // would start keys or sections of its own.
    if (hasControlCharacters(section) || hasControlCharacters(key) || hasControlCharacters(value) ||
        section.contains(QLatin1Char(']')) || key.contains(QLatin1Char('=')))
        return false;
    // Reached after the checks, so a refused write neither adds a section nor changes a value.
    Section &s = sectionFor(section);
    bool found = false;
    for (auto &e : s.entries) {
        if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
            e.second = value;
            found = true;
            break;
        }
    }
    if (!found)
        s.entries.append({key, value});
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    for (Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (int i = 0; i < s.entries.size(); ++i) {
            if (s.entries[i].first.compare(key, Qt::CaseInsensitive) == 0) {
                s.entries.removeAt(i);
                // Returns straight after the removal, so the loop does not go on over shifted
                // indexes. A section left empty stays, and its header is still written.
                return save();
            }
        }
    }
    // Nothing to delete counts as success, and the file is not written.
    return true;
}

bool IniFile::save() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const auto &e : s.entries)
            text += e.first + QLatin1Char('=') + e.second + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failure keeps
    // the old settings. commit also reports an earlier write error, hence the one result returned
    // here.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}

}  // namespace kelvo
