#include "db/statementguard.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

namespace kelvo::db {

namespace {

enum class TokenKind { Word, Name, String, Number, Param, Sign, Semicolon };

struct GuardToken {
    TokenKind kind;
    // Word: upper case; Name and String: what it spells (escapes read);
    // Sign: its character(s).
    QString text;
    // String: a dollar-quoted body or a string (its contents are read
    // again for the functions they would call).
    bool body = false;
    // Param of the layer's (":name"): where it stands in the text, and its
    // length there; the name is `text`.
    qsizetype from = -1;
    qsizetype length = 0;
};

bool pgIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool pgIdentChar(QChar c) { return pgIdentStart(c) || c.isDigit() || c == QLatin1Char('$'); }
bool liteIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool liteIdentChar(QChar c) { return liteIdentStart(c) || c.isDigit() || c == QLatin1Char('$'); }

bool pgSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

bool liteSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\f');
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

void appendCodePoint(QString &out, uint cp)
{
    if (cp == 0 || cp > 0x10FFFF)
        return;
    const char32_t c = cp;
    out += QString::fromUcs4(&c, 1);
}

// The Unicode escapes of a U&'' string or U&"" name: \XXXX, \+XXXXXX and
// the escape character doubled.
QString unicodeUnescaped(const QString &raw, QChar escape)
{
    QString out;
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (raw[i] != escape) {
            out += raw[i];
            continue;
        }
        if (i + 1 < n && raw[i + 1] == escape) {
            out += escape;
            ++i;
            continue;
        }
        const bool six = i + 1 < n && raw[i + 1] == QLatin1Char('+');
        const int digits = six ? 6 : 4;
        const qsizetype from = i + (six ? 2 : 1);
        uint cp = 0;
        bool ok = from + digits <= n;
        for (int k = 0; ok && k < digits; ++k) {
            const int h = hexValue(raw[from + k]);
            ok = h >= 0;
            cp = cp * 16 + uint(h);
        }
        if (!ok)
            continue;  // the server refuses the text
        // A surrogate pair written as two escapes.
        if (cp >= 0xD800 && cp <= 0xDBFF && from + digits + 5 <= n && raw[from + digits] == escape) {
            uint low = 0;
            bool lowOk = true;
            for (int k = 0; lowOk && k < 4; ++k) {
                const int h = hexValue(raw[from + digits + 1 + k]);
                lowOk = h >= 0;
                low = low * 16 + uint(h);
            }
            if (lowOk && low >= 0xDC00 && low <= 0xDFFF) {
                appendCodePoint(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                i = from + digits + 4;
                continue;
            }
        }
        appendCodePoint(out, cp);
        i = from + digits - 1;
    }
    return out;
}

// A character of a placeholder's name, as every way the layer binds
// values reads it (the driver's and its own): a letter or digit of ASCII,
// or an underscore.
bool placeholderChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// PostgreSQL's reader of one text into tokens. With `placeholders` the text
// is sent with values, and ":name" where the layer binds a value is a
// placeholder: outside comments, strings, names and bodies, not right after
// another colon (a cast "::" and what follows it) and not between brackets
// (the server's array subscripts and slices, "a[1:n]", "a[:n]"). Anywhere
// else, and in a text sent without values, a colon is what the server
// reads: a sign of its own, followed by whatever comes after it.
class PgReader {
public:
    explicit PgReader(const QString &sql, bool placeholders = false)
        : m_s(sql), m_n(sql.size()), m_placeholders(placeholders)
    {
    }

    QList<GuardToken> read()
    {
        QList<GuardToken> out;
        while (true) {
            skipSpaceAndComments();
            if (m_i >= m_n)
                break;
            const QChar c = m_s[m_i];
            const QChar next = at(m_i + 1);
            if (c == QLatin1Char(';')) {
                out.append({TokenKind::Semicolon, QStringLiteral(";")});
                ++m_i;
            } else if ((c == QLatin1Char('U') || c == QLatin1Char('u')) && next == QLatin1Char('&') &&
                       (at(m_i + 2) == QLatin1Char('\'') || at(m_i + 2) == QLatin1Char('"'))) {
                const bool name = at(m_i + 2) == QLatin1Char('"');
                m_i += 2;
                const QString raw = name ? quotedName() : standardString();
                const QChar escape = uescape();
                out.append({name ? TokenKind::Name : TokenKind::String, unicodeUnescaped(raw, escape)});
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && next == QLatin1Char('\'')) {
                ++m_i;
                out.append({TokenKind::String, escapeString()});
            } else if ((c == QLatin1Char('B') || c == QLatin1Char('b') || c == QLatin1Char('X') ||
                        c == QLatin1Char('x') || c == QLatin1Char('N') || c == QLatin1Char('n')) &&
                       next == QLatin1Char('\'')) {
                ++m_i;
                out.append({TokenKind::String, standardString()});
            } else if (c == QLatin1Char('\'')) {
                out.append({TokenKind::String, standardString()});
            } else if (c == QLatin1Char('"')) {
                out.append({TokenKind::Name, quotedName()});
            } else if (pgIdentStart(c)) {
                const qsizetype from = m_i;
                while (m_i < m_n && pgIdentChar(m_s[m_i]))
                    ++m_i;
                out.append({TokenKind::Word, m_s.mid(from, m_i - from).toUpper()});
            } else if (c == QLatin1Char('$')) {
                dollar(out);
            } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
                number();
                out.append({TokenKind::Number, QString()});
            } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
                out.append({TokenKind::Sign, QStringLiteral("::")});
                m_i += 2;
            } else if (c == QLatin1Char(':') && m_placeholders && m_brackets == 0 && placeholderChar(next) &&
                       (m_i == 0 || m_s[m_i - 1] != QLatin1Char(':'))) {
                // A placeholder of the layer's (bound before the server
                // reads the text).
                const qsizetype from = m_i++;
                while (m_i < m_n && placeholderChar(m_s[m_i]))
                    ++m_i;
                GuardToken t{TokenKind::Param, m_s.mid(from + 1, m_i - from - 1)};
                t.from = from;
                t.length = m_i - from;
                out.append(t);
            } else {
                if (c == QLatin1Char('['))
                    ++m_brackets;
                else if (c == QLatin1Char(']') && m_brackets > 0)
                    --m_brackets;
                out.append({TokenKind::Sign, QString(c)});
                ++m_i;
            }
        }
        return out;
    }

private:
    QChar at(qsizetype i) const { return i < m_n ? m_s[i] : QChar(); }

    void skipSpaceAndComments()
    {
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            if (pgSpace(c)) {
                ++m_i;
            } else if (c == QLatin1Char('-') && at(m_i + 1) == QLatin1Char('-')) {
                // Ends at a line feed or a carriage return.
                while (m_i < m_n && m_s[m_i] != QLatin1Char('\n') && m_s[m_i] != QLatin1Char('\r'))
                    ++m_i;
            } else if (c == QLatin1Char('/') && at(m_i + 1) == QLatin1Char('*')) {
                int depth = 1;
                m_i += 2;
                while (m_i < m_n && depth > 0) {
                    if (m_s[m_i] == QLatin1Char('/') && at(m_i + 1) == QLatin1Char('*')) {
                        ++depth;
                        m_i += 2;
                    } else if (m_s[m_i] == QLatin1Char('*') && at(m_i + 1) == QLatin1Char('/')) {
                        --depth;
                        m_i += 2;
                    } else {
                        ++m_i;
                    }
                }
            } else {
                return;
            }
        }
    }

    // '...' with '' for a quote; m_i at the opening quote.
    QString standardString() { return doubledQuotes(QLatin1Char('\''), true); }

    // Text between quotes `q` with a doubled quote for a quote; m_i at the
    // opening quote. A string (`continues`) goes on after white space
    // holding a line end and another quote: 'a' <line end> 'b' is one.
    QString doubledQuotes(QChar q, bool continues)
    {
        QString out;
        ++m_i;
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            if (c == q) {
                if (at(m_i + 1) == q) {
                    out += c;
                    m_i += 2;
                    continue;
                }
                ++m_i;
                if (continues && continued())
                    continue;
                return out;
            }
            out += c;
            ++m_i;
        }
        return out;
    }

    // After a string's closing quote: white space holding a line end and
    // another quote continue it. m_i is left after that quote when so.
    bool continued()
    {
        qsizetype j = m_i;
        bool lineEnd = false;
        while (j < m_n && pgSpace(m_s[j])) {
            if (m_s[j] == QLatin1Char('\n') || m_s[j] == QLatin1Char('\r'))
                lineEnd = true;
            ++j;
        }
        if (lineEnd && j < m_n && m_s[j] == QLatin1Char('\'')) {
            m_i = j + 1;
            return true;
        }
        return false;
    }

    // E'...': backslash escapes as well; m_i at the opening quote.
    QString escapeString()
    {
        QString out;
        ++m_i;
        while (m_i < m_n) {
            const QChar c = m_s[m_i];
            if (c == QLatin1Char('\\') && m_i + 1 < m_n) {
                const QChar e = m_s[m_i + 1];
                m_i += 2;
                switch (e.unicode()) {
                case 'b': out += QLatin1Char('\b'); break;
                case 'f': out += QLatin1Char('\f'); break;
                case 'n': out += QLatin1Char('\n'); break;
                case 'r': out += QLatin1Char('\r'); break;
                case 't': out += QLatin1Char('\t'); break;
                case 'x': {
                    uint v = 0;
                    for (int k = 0; k < 2 && m_i < m_n && hexValue(m_s[m_i]) >= 0; ++k)
                        v = v * 16 + uint(hexValue(m_s[m_i++]));
                    appendCodePoint(out, v);
                    break;
                }
                case 'u':
                case 'U': {
                    const int digits = e == QLatin1Char('u') ? 4 : 8;
                    uint v = 0;
                    for (int k = 0; k < digits && m_i < m_n && hexValue(m_s[m_i]) >= 0; ++k)
                        v = v * 16 + uint(hexValue(m_s[m_i++]));
                    appendCodePoint(out, v);
                    break;
                }
                default:
                    if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                        uint v = uint(e.unicode() - '0');
                        for (int k = 0; k < 2 && m_i < m_n && m_s[m_i] >= QLatin1Char('0') && m_s[m_i] <= QLatin1Char('7'); ++k)
                            v = v * 8 + uint(m_s[m_i++].unicode() - '0');
                        appendCodePoint(out, v);
                    } else {
                        out += e;
                    }
                }
                continue;
            }
            if (c == QLatin1Char('\'')) {
                if (at(m_i + 1) == QLatin1Char('\'')) {
                    out += c;
                    m_i += 2;
                    continue;
                }
                ++m_i;
                if (continued()) {
                    // The continuation is an E string too.
                    --m_i;
                    QString more = escapeString();
                    out += more;
                }
                return out;
            }
            out += c;
            ++m_i;
        }
        return out;
    }

    // "..." with "" for a quote; m_i at the opening quote.
    QString quotedName() { return doubledQuotes(QLatin1Char('"'), false); }

    // UESCAPE 'c' after a U& string or name: its escape character.
    QChar uescape()
    {
        const qsizetype keep = m_i;
        skipSpaceAndComments();
        if (m_i + 7 <= m_n && m_s.mid(m_i, 7).compare(QLatin1String("UESCAPE"), Qt::CaseInsensitive) == 0 &&
            !pgIdentChar(at(m_i + 7))) {
            m_i += 7;
            skipSpaceAndComments();
            if (at(m_i) == QLatin1Char('\'')) {
                const QString e = standardString();
                if (e.size() == 1)
                    return e[0];
                return QLatin1Char('\\');
            }
        }
        m_i = keep;
        return QLatin1Char('\\');
    }

    void dollar(QList<GuardToken> &out)
    {
        // $1: a parameter.
        if (at(m_i + 1).isDigit()) {
            ++m_i;
            while (m_i < m_n && m_s[m_i].isDigit())
                ++m_i;
            out.append({TokenKind::Param, QString()});
            return;
        }
        // $tag$ ... $tag$ (the tag may be empty).
        qsizetype j = m_i + 1;
        if (j < m_n && pgIdentStart(m_s[j])) {
            ++j;
            while (j < m_n && (pgIdentStart(m_s[j]) || m_s[j].isDigit()))
                ++j;
        }
        if (j < m_n && m_s[j] == QLatin1Char('$')) {
            const QString tag = m_s.mid(m_i, j - m_i + 1);
            const qsizetype end = m_s.indexOf(tag, j + 1);
            const qsizetype stop = end < 0 ? m_n : end;
            out.append({TokenKind::String, m_s.mid(j + 1, stop - j - 1), true});
            m_i = end < 0 ? m_n : end + tag.size();
            return;
        }
        out.append({TokenKind::Sign, QStringLiteral("$")});
        ++m_i;
    }

    void number()
    {
        while (m_i < m_n && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.') || m_s[m_i] == QLatin1Char('_')))
            ++m_i;
        if (m_i < m_n && (m_s[m_i] == QLatin1Char('e') || m_s[m_i] == QLatin1Char('E'))) {
            qsizetype j = m_i + 1;
            if (j < m_n && (m_s[j] == QLatin1Char('+') || m_s[j] == QLatin1Char('-')))
                ++j;
            if (j < m_n && m_s[j].isDigit()) {
                m_i = j;
                while (m_i < m_n && m_s[m_i].isDigit())
                    ++m_i;
            }
        }
    }

    const QString &m_s;
    const qsizetype m_n;
    const bool m_placeholders;
    qsizetype m_i = 0;
    int m_brackets = 0;  // '[' not yet closed
};

// SQLite's reader.
QList<GuardToken> liteTokens(const QString &s)
{
    QList<GuardToken> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? s[k] : QChar(); };
    auto quoted = [&](QChar close, bool doubled) {
        QString v;
        ++i;
        while (i < n) {
            if (s[i] == close) {
                if (doubled && at(i + 1) == close) {
                    v += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            v += s[i++];
        }
        return v;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = at(i + 1);
        if (liteSpace(c)) {
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(';')) {
            out.append({TokenKind::Semicolon, QStringLiteral(";")});
            ++i;
        } else if ((c == QLatin1Char('X') || c == QLatin1Char('x')) && next == QLatin1Char('\'')) {
            ++i;
            out.append({TokenKind::String, quoted(QLatin1Char('\''), true)});
        } else if (c == QLatin1Char('\'')) {
            out.append({TokenKind::String, quoted(QLatin1Char('\''), true)});
        } else if (c == QLatin1Char('"')) {
            out.append({TokenKind::Name, quoted(QLatin1Char('"'), true)});
        } else if (c == QLatin1Char('`')) {
            out.append({TokenKind::Name, quoted(QLatin1Char('`'), true)});
        } else if (c == QLatin1Char('[')) {
            out.append({TokenKind::Name, quoted(QLatin1Char(']'), false)});
        } else if (liteIdentStart(c)) {
            const qsizetype from = i;
            while (i < n && liteIdentChar(s[i]))
                ++i;
            out.append({TokenKind::Word, s.mid(from, i - from).toUpper()});
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('.') || s[i] == QLatin1Char('_') ||
                             ((s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) &&
                              (s[i - 1] == QLatin1Char('e') || s[i - 1] == QLatin1Char('E')))))
                ++i;
            out.append({TokenKind::Number, QString()});
        } else if (c == QLatin1Char('?')) {
            ++i;
            while (i < n && s[i].isDigit())
                ++i;
            out.append({TokenKind::Param, QString()});
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && liteIdentChar(next)) {
            ++i;
            while (i < n && (liteIdentChar(s[i]) || (s[i] == QLatin1Char(':') && at(i + 1) == QLatin1Char(':'))))
                i += s[i] == QLatin1Char(':') ? 2 : 1;
            out.append({TokenKind::Param, QString()});
        } else {
            out.append({TokenKind::Sign, QString(c)});
            ++i;
        }
    }
    return out;
}

bool isWord(const GuardToken &t, const char *w) { return t.kind == TokenKind::Word && t.text == QLatin1String(w); }

// The name a token stands for when it names something (a bare word or a
// quoted name), upper case; empty for other tokens.
QString nameOf(const GuardToken &t)
{
    if (t.kind == TokenKind::Word)
        return t.text;
    if (t.kind == TokenKind::Name)
        return t.text.toUpper();
    return {};
}

using Statement = QList<GuardToken>;

// The statements of a text. A SQLite trigger's body (BEGIN ... END) holds
// statements of its own, and a CASE inside it ends with END too.
QList<Statement> splitStatements(const QList<GuardToken> &tokens, bool sqlite)
{
    QList<Statement> out;
    Statement current;
    int body = 0, cases = 0;
    bool trigger = false;
    for (const GuardToken &t : tokens) {
        if (t.kind == TokenKind::Semicolon && body == 0) {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
            trigger = false;
            cases = 0;
            continue;
        }
        current.append(t);
        if (!sqlite || t.kind != TokenKind::Word)
            continue;
        if (!trigger) {
            // CREATE [TEMP | TEMPORARY] TRIGGER
            const qsizetype k = current.size();
            if (t.text == QLatin1String("TRIGGER") && k >= 2 &&
                (isWord(current[0], "CREATE") &&
                 (k == 2 || (k == 3 && (isWord(current[1], "TEMP") || isWord(current[1], "TEMPORARY"))))))
                trigger = true;
        } else if (t.text == QLatin1String("BEGIN") && body == 0) {
            body = 1;
        } else if (body > 0 && t.text == QLatin1String("CASE")) {
            ++cases;
        } else if (body > 0 && t.text == QLatin1String("END")) {
            if (cases > 0)
                --cases;
            else
                body = 0;
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// The settings that guard writes and transactions, and those that change
// how the server reads a text or finds a name: the layer's alone.
const QSet<QString> &guardedSettings()
{
    static const QSet<QString> names{
        QStringLiteral("TRANSACTION_READ_ONLY"),        QStringLiteral("DEFAULT_TRANSACTION_READ_ONLY"),
        QStringLiteral("TRANSACTION_ISOLATION"),        QStringLiteral("DEFAULT_TRANSACTION_ISOLATION"),
        QStringLiteral("TRANSACTION_DEFERRABLE"),       QStringLiteral("DEFAULT_TRANSACTION_DEFERRABLE"),
        QStringLiteral("SESSION_AUTHORIZATION"),        QStringLiteral("STANDARD_CONFORMING_STRINGS"),
        QStringLiteral("BACKSLASH_QUOTE"),              QStringLiteral("ESCAPE_STRING_WARNING"),
        QStringLiteral("SEARCH_PATH"),                  QStringLiteral("CLIENT_ENCODING")};
    return names;
}

// What lasts past a rollback, or runs a text as a statement.
QString lastingName(const QString &lower)
{
    static const QSet<QString> exact{QStringLiteral("setval"),        QStringLiteral("pg_logical_emit_message"),
                                     QStringLiteral("lowrite"),       QStringLiteral("query_to_xml"),
                                     QStringLiteral("query_to_xmlschema"), QStringLiteral("query_to_xml_and_xmlschema"),
                                     QStringLiteral("ts_stat"),       QStringLiteral("ts_rewrite")};
    if (exact.contains(lower) || lower.startsWith(QLatin1String("lo_")) ||
        lower.startsWith(QLatin1String("dblink")) || lower.startsWith(QLatin1String("pg_file_")))
        return lower;
    return {};
}

// What a connection that acts for a user may not call, whatever its
// transaction checked: a lock that outlives the transaction, another
// session stopped or ended, and the large objects (by name wherever they
// stand, and every lo_ function called).
QString userRefusedName(const QString &lower, bool called)
{
    static const QSet<QString> sessionCalls{
        QStringLiteral("pg_advisory_lock"),        QStringLiteral("pg_advisory_lock_shared"),
        QStringLiteral("pg_try_advisory_lock"),    QStringLiteral("pg_try_advisory_lock_shared"),
        QStringLiteral("pg_advisory_unlock"),      QStringLiteral("pg_advisory_unlock_shared"),
        QStringLiteral("pg_advisory_unlock_all"),  QStringLiteral("pg_terminate_backend"),
        QStringLiteral("pg_cancel_backend")};
    static const QSet<QString> largeObjects{
        QStringLiteral("lo_close"),    QStringLiteral("lo_creat"),      QStringLiteral("lo_create"),
        QStringLiteral("lo_export"),   QStringLiteral("lo_from_bytea"), QStringLiteral("lo_get"),
        QStringLiteral("lo_import"),   QStringLiteral("lo_lseek"),      QStringLiteral("lo_lseek64"),
        QStringLiteral("lo_open"),     QStringLiteral("lo_put"),        QStringLiteral("lo_tell"),
        QStringLiteral("lo_tell64"),   QStringLiteral("lo_truncate"),   QStringLiteral("lo_truncate64"),
        QStringLiteral("lo_unlink"),   QStringLiteral("loread"),        QStringLiteral("lowrite")};
    if (largeObjects.contains(lower) || (called && (sessionCalls.contains(lower) || lower.startsWith(QLatin1String("lo_")))))
        return lower;
    return {};
}

struct CallsFound {
    QString lasting;
    QString userRefused;
    bool drawsNumber = false;
};

// The functions a text calls (a name followed by its parenthesis),
// strings' and bodies' contents read again as statements.
void findCalls(const QList<GuardToken> &tokens, CallsFound &found, int depth)
{
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const GuardToken &t = tokens[k];
        if (t.kind == TokenKind::String && depth < 4 && !t.text.isEmpty()) {
            findCalls(PgReader(t.text).read(), found, depth + 1);
            continue;
        }
        if (t.kind != TokenKind::Word && t.kind != TokenKind::Name)
            continue;
        const QString lower = t.text.toLower();
        const bool called = k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::Sign &&
                            tokens[k + 1].text == QLatin1String("(");
        if (found.userRefused.isEmpty())
            found.userRefused = userRefusedName(lower, called);
        if (!called)
            continue;
        if (lower == QLatin1String("nextval"))
            found.drawsNumber = true;
        if (found.lasting.isEmpty())
            found.lasting = lastingName(lower);
    }
}

QString judgeOne(const Statement &all, bool sqlite, StatementVerdict &v);

// set_config(name, value, local): the name written out, and none of the
// layer's.
QString setConfigRefusal(const Statement &s)
{
    for (qsizetype k = 0; k + 1 < s.size(); ++k) {
        if (nameOf(s[k]) != QLatin1String("SET_CONFIG") || s[k + 1].text != QLatin1String("(") ||
            s[k + 1].kind != TokenKind::Sign)
            continue;
        if (k + 3 >= s.size() || s[k + 2].kind != TokenKind::String || s[k + 3].text != QLatin1String(","))
            return QStringLiteral("set_config of a setting not written out");
        const QString name = s[k + 2].text.trimmed().toUpper();
        if (guardedSettings().contains(name))
            return QStringLiteral("set_config of %1 is the database layer's own").arg(name.toLower());
    }
    return {};
}

// What CREATE or ALTER makes that is code a later statement could run
// (CREATE FUNCTION and the like), upper case; empty for anything else.
QString codeMade(const Statement &s)
{
    auto word = [&](qsizetype k) { return k < s.size() && s[k].kind == TokenKind::Word ? s[k].text : QString(); };
    if (word(0) != QLatin1String("CREATE") && word(0) != QLatin1String("ALTER"))
        return {};
    static const QSet<QString> code{QStringLiteral("FUNCTION"),  QStringLiteral("PROCEDURE"),
                                    QStringLiteral("ROUTINE"),   QStringLiteral("TRIGGER"),
                                    QStringLiteral("RULE"),      QStringLiteral("AGGREGATE"),
                                    QStringLiteral("OPERATOR"),  QStringLiteral("CAST"),
                                    QStringLiteral("LANGUAGE"),  QStringLiteral("TRANSFORM"),
                                    QStringLiteral("EVENT"),     QStringLiteral("CONSTRAINT")};
    qsizetype k = 1;
    while (word(k) == QLatin1String("OR") || word(k) == QLatin1String("REPLACE") ||
           word(k) == QLatin1String("TRUSTED") || word(k) == QLatin1String("PROCEDURAL"))
        ++k;
    return code.contains(word(k)) ? word(k) : QString();
}

// A statement that names functions without calling them: the definition of
// code (its body runs later, when called), DROP, COMMENT, GRANT, REVOKE. A
// CREATE TABLE ... AS or an ALTER TABLE's default calls what it names.
bool definesCode(const Statement &s)
{
    if (s.isEmpty() || s.first().kind != TokenKind::Word)
        return false;
    static const QSet<QString> naming{QStringLiteral("DROP"), QStringLiteral("COMMENT"), QStringLiteral("GRANT"),
                                      QStringLiteral("REVOKE")};
    return naming.contains(s.first().text) || !codeMade(s).isEmpty();
}

QString judgeOne(const Statement &all, bool sqlite, StatementVerdict &v)
{
    // (SELECT ...): the statement begins inside.
    qsizetype from = 0;
    while (from < all.size() && all[from].kind == TokenKind::Sign && all[from].text == QLatin1String("("))
        ++from;
    const Statement s = all.mid(from);
    auto word = [&](qsizetype k) { return k < s.size() && s[k].kind == TokenKind::Word ? s[k].text : QString(); };
    const QString first = word(0);
    if (first == QLatin1String("EXPLAIN")) {
        // What EXPLAIN reads (PostgreSQL's ANALYZE runs it; SQLite's
        // EXPLAIN of a PRAGMA runs it too) is judged as itself.
        qsizetype k = 1;
        if (sqlite) {
            if (word(1) == QLatin1String("QUERY") && word(2) == QLatin1String("PLAN"))
                k = 3;
        } else if (k < s.size() && s[k].kind == TokenKind::Sign && s[k].text == QLatin1String("(")) {
            int depth = 0;
            for (; k < s.size(); ++k) {
                if (s[k].kind == TokenKind::Sign && s[k].text == QLatin1String("("))
                    ++depth;
                else if (s[k].kind == TokenKind::Sign && s[k].text == QLatin1String(")") && --depth == 0) {
                    ++k;
                    break;
                }
            }
        } else {
            while (word(k) == QLatin1String("ANALYZE") || word(k) == QLatin1String("ANALYSE") ||
                   word(k) == QLatin1String("VERBOSE"))
                ++k;
        }
        const QString inner = judgeOne(s.mid(k), sqlite, v);
        return inner.isEmpty() ? QString() : QStringLiteral("EXPLAIN of a refused statement: ") + inner;
    }
    static const QSet<QString> control{QStringLiteral("BEGIN"),     QStringLiteral("START"),
                                       QStringLiteral("COMMIT"),    QStringLiteral("END"),
                                       QStringLiteral("ROLLBACK"),  QStringLiteral("ABORT"),
                                       QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
                                       QStringLiteral("ATTACH"),    QStringLiteral("DETACH"),
                                       QStringLiteral("DISCARD"),
                                       QStringLiteral("VACUUM"),    QStringLiteral("CHECKPOINT"),
                                       QStringLiteral("LOAD")};
    if (control.contains(first))
        return first + QStringLiteral(" is the database layer's own");
    if (!sqlite && first == QLatin1String("COPY")) {
        // COPY ... TO STDOUT / FROM STDIN hands the connection over to a
        // copy that a plain statement's caller never ends.
        for (qsizetype k = 1; k < s.size(); ++k)
            if (isWord(s[k], "STDOUT") || isWord(s[k], "STDIN"))
                return QStringLiteral("COPY to or from the client is the database layer's own");
    }
    if (!sqlite && (first == QLatin1String("PREPARE") || first == QLatin1String("EXECUTE") ||
                    first == QLatin1String("DEALLOCATE")))
        return first + QStringLiteral(" is the database layer's own (statements are kept by the layer)");
    if (!sqlite && (first == QLatin1String("SET") || first == QLatin1String("RESET"))) {
        // The settings that guard writes and transactions, those that
        // change how a text is read or a name found, and all at once
        // (RESET ALL), are the layer's; an ordinary setting (a lock's
        // wait, the server's own role checks) is not.
        const QString second = nameOf(s.value(1));
        if (second == QLatin1String("SESSION") &&
            (word(2) == QLatin1String("CHARACTERISTICS") || word(2) == QLatin1String("AUTHORIZATION")))
            return first + QStringLiteral(" SESSION %1 is the database layer's own").arg(word(2).toLower());
        const int at = second == QLatin1String("LOCAL") || second == QLatin1String("SESSION") ? 2 : 1;
        const QString name = nameOf(s.value(at));
        static const QSet<QString> statementForms{QStringLiteral("TRANSACTION"), QStringLiteral("CONSTRAINTS"),
                                                  QStringLiteral("SCHEMA"),      QStringLiteral("NAMES"),
                                                  QStringLiteral("ALL")};
        if (name.isEmpty() || guardedSettings().contains(name) || statementForms.contains(name))
            return first + QStringLiteral(" %1 is the database layer's own").arg(name.toLower());
    }
    if (sqlite && first == QLatin1String("PRAGMA")) {
        // PRAGMA [schema.]name [= value | (argument)]
        int at = 1;
        if (s.value(2).text == QLatin1String(".") && s.value(2).kind == TokenKind::Sign)
            at = 3;
        const QString name = nameOf(s.value(at));
        const QString after = s.value(at + 1).kind == TokenKind::Sign ? s.value(at + 1).text : QString();
        static const QSet<QString> reading{
            QStringLiteral("TABLE_INFO"),       QStringLiteral("TABLE_XINFO"),   QStringLiteral("INDEX_LIST"),
            QStringLiteral("INDEX_INFO"),       QStringLiteral("INDEX_XINFO"),   QStringLiteral("FOREIGN_KEY_LIST"),
            QStringLiteral("FOREIGN_KEY_CHECK"), QStringLiteral("INTEGRITY_CHECK"), QStringLiteral("QUICK_CHECK"),
            // moves the log into the file: no change of the data
            QStringLiteral("WAL_CHECKPOINT")};
        if (after == QLatin1String("=") || (after == QLatin1String("(") && !reading.contains(name)))
            return QStringLiteral("PRAGMA %1 is the database layer's own").arg(name.toLower());
    }
    if (!sqlite) {
        // A definition names the function (CREATE FUNCTION set_config(...)
        // of a trap, DROP FUNCTION ...), it does not call it.
        if (!definesCode(s))
            if (const QString why = setConfigRefusal(s); !why.isEmpty())
                return why;
        // UPDATE pg_settings is set_config by the view's rule.
        for (qsizetype k = 0; k + 1 < s.size(); ++k) {
            if (!isWord(s[k], "UPDATE"))
                continue;
            qsizetype at = k + 1;
            if (isWord(s.value(at), "ONLY"))
                ++at;
            if (s.value(at + 1).kind == TokenKind::Sign && s.value(at + 1).text == QLatin1String("."))
                at += 2;
            if (nameOf(s.value(at)) == QLatin1String("PG_SETTINGS"))
                return QStringLiteral("UPDATE of pg_settings is the database layer's own");
        }
        if (first == QLatin1String("DO") || first == QLatin1String("CALL")) {
            v.serverCode = first;
        } else if (const QString made = codeMade(s); !made.isEmpty()) {
            // Code a later statement of the transaction could run.
            v.serverCode = first + QLatin1Char(' ') + made;
        }
    }
    return {};
}

// KELVO_STATEMENT_LOG names a file that every text read here is added
// to, once a process (a line each: the engine, a tab, the text with its
// backslashes, line feeds and carriage returns written as \\, \n, \r): the
// texts a run of the program or of its tests sends, for the test that
// keeps all of them accepted.
void noteText(const QString &sql, bool sqlite)
{
    static const QString path = qEnvironmentVariable("KELVO_STATEMENT_LOG");
    if (path.isEmpty())
        return;
    QString line = sql;
    line.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(((sqlite ? QStringLiteral("sqlite\t") : QStringLiteral("pg\t")) + line + QLatin1Char('\n')).toUtf8());
}

}  // namespace

StatementVerdict judgeStatement(const QString &sql, bool sqlite, Sending sending)
{
    StatementVerdict v;
    const QList<GuardToken> tokens = sqlite                          ? liteTokens(sql)
                                     : sending == Sending::Driver    ? PgReader(driverBoundText(sql)).read()
                                                                     : PgReader(sql, sending == Sending::Placeholders).read();
    const QList<Statement> statements = splitStatements(tokens, sqlite);
    if (statements.size() > 1) {
        v.control = QStringLiteral("more than one statement in one text");
        return v;
    }
    if (statements.isEmpty())
        return v;
    v.control = judgeOne(statements.first(), sqlite, v);
    if (!sqlite) {
        CallsFound calls;
        findCalls(statements.first(), calls, 0);
        v.lasting = calls.lasting;
        // A definition names what its body calls, it does not call it (the
        // body is code of the server's: see serverCode).
        if (!definesCode(statements.first()))
            v.userRefused = calls.userRefused;
        v.drawsNumber = calls.drawsNumber;
    }
    return v;
}

StatementVerdict statementVerdict(const QString &sql, bool sqlite, Sending sending)
{
    // The program's texts are a few thousand; a text made anew each time
    // (a name or a count written in) would grow the store without end, so
    // it stops taking new texts at a bound and reads those afresh.
    constexpr qsizetype kMostKept = 20000;
    static QMutex mutex;
    // SQLite reads its placeholders alike every way.
    if (sqlite)
        sending = Sending::Plain;
    static QHash<QString, StatementVerdict> kept[4];
    QHash<QString, StatementVerdict> &store = kept[sqlite ? 3 : int(sending)];
    {
        QMutexLocker lock(&mutex);
        const auto it = store.constFind(sql);
        if (it != store.constEnd())
            return *it;
    }
    StatementVerdict v = judgeStatement(sql, sqlite, sending);
    QMutexLocker lock(&mutex);
    if (store.size() < kMostKept && !store.contains(sql)) {
        const bool noted = !sqlite && (kept[0].contains(sql) || kept[1].contains(sql) || kept[2].contains(sql));
        store.insert(sql, v);
        if (!noted)
            noteText(sql, sqlite);
    }
    return v;
}

QString controlStatementRefusal(const QString &sql, bool sqlite) { return statementVerdict(sql, sqlite).control; }

QString lastingChangeCalled(const QString &sql, bool sqlite) { return statementVerdict(sql, sqlite).lasting; }

QString driverMarkedText(const QString &sql)
{
    // Outside what the driver takes for quotes.
    QString marked;
    marked.reserve(sql.size());
    QChar closing;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
            marked += c;
            ++i;
        } else if (c == QLatin1Char(':') && (i == 0 || sql[i - 1] != QLatin1Char(':')) && i + 1 < n &&
                   placeholderChar(sql[i + 1])) {
            qsizetype j = i + 2;
            while (j < n && placeholderChar(sql[j]))
                ++j;
            marked += QLatin1Char('?');
            i = j;
        } else {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
                closing = c;
            marked += c;
            ++i;
        }
    }
    return marked;
}

QString driverBoundText(const QString &sql)
{
    // Every question mark outside single quotes (each ' turns them on or
    // off), those of the text among them, becomes $1, $2, ...
    const QString marked = driverMarkedText(sql);
    QString out;
    out.reserve(marked.size() + 16);
    bool quoted = false;
    int count = 0;
    for (const QChar c : marked) {
        if (c == QLatin1Char('?') && !quoted) {
            out += QLatin1Char('$') + QString::number(++count);
            continue;
        }
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        out += c;
    }
    return out;
}

QList<Placeholder> pgPlaceholders(const QString &sql)
{
    QList<Placeholder> out;
    for (const GuardToken &t : PgReader(sql, true).read())
        if (t.kind == TokenKind::Param && t.from >= 0)
            out.append({t.from, t.length, t.text});
    return out;
}

}  // namespace kelvo::db
