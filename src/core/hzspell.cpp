/*
 * Turns text into pinyin readings or their first letters. HzSpellOf and PyHeadOf both walk the
 * text with forEachReading, which hands one code point at a time to readingOf. ASCII is answered
 * there; other characters go through gbkCodeOf to a GBK code, and twoByteReading picks the reading
 * by lead byte: rows A2, A3 and A6 by rule, the others through kPyIndex into kSyllables. A
 * THzSpell object adds a text and two cached results, which setHzText clears together.
 */
#include "core/hzspell.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kelvo {

namespace pinyin {
// Generated at build time (kelvo_pinyingen).
extern const std::uint16_t kPyIndex[126 * 191];
extern const std::uint16_t kPyGbk[][2];
extern const int kPyGbkCount;
}  // namespace pinyin

namespace {

const char *const kSyllables[] = {
#include "core/pinyin_syllables.inc"
};
constexpr int kSyllableCount = int(std::size(kSyllables));
// kPyIndex holds 1-based positions in this list, so a list of another length must stop the build.
static_assert(kSyllableCount == 526, "526 readings");

// Enclosed and Roman numerals of the GBK row A2, by second byte A1..FE.
const char *numberReading(unsigned s) {
    static const char *const n[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                                    "15", "16", "17", "18", "19", "20"};
    // Each run starts again at "1": 0xC7 lies in the run from 0xC5, so it gives n[2], "3". Gaps
    // such as 0xE3 fall through to "".
    auto run = [&](unsigned from, unsigned to) -> const char * {
        return (s >= from && s <= to) ? n[s - from] : nullptr;
    };
    for (auto [from, to] : {std::pair{0xA1u, 0xAAu}, {0xB1u, 0xC4u}, {0xC5u, 0xD8u}, {0xD9u, 0xE2u},
                            {0xE5u, 0xEEu}, {0xF1u, 0xFCu}})
        if (const char *r = run(from, to)) return r;
    return "";
}

const char *const kGreek[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};

bool acceptedAscii(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
    case '"': case '!': case '#': case '$': case '%': case '&': case '(': case ')': case '*': case '+':
    case '-': case '.': case ':': case '<': case '>': case '?': case '@': case '[': case ']': case '^':
        return true;
    default:
        return false;
    }
}

QString twoByteReading(unsigned f, unsigned s) {
    if (s < 0x40) return {};
    if (f == 0xA2) return (s >= 0xA1 && s <= 0xFE) ? QString::fromLatin1(numberReading(s)) : QString();
    if (f == 0xA3) {
        // Row A3 mirrors ASCII at an offset of 0x80: 0xC1 - 0x80 = 0x41, "A".
        if (s == 0xA8 || s == 0xA9 || (s >= 0xB0 && s <= 0xB9) || (s >= 0xC1 && s <= 0xDB) || s == 0xDD ||
            (s >= 0xE1 && s <= 0xFA))
            return QString(QChar(char16_t(s - 0x80)));
        return {};
    }
    if (f == 0xA6) {
        // Capitals start at 0xA1 and small letters at 0xC1, 24 each, so both cases share one
        // table.
        if (s >= 0xA1 && s <= 0xB8) return QString::fromLatin1(kGreek[s - 0xA1]);
        if (s >= 0xC1 && s <= 0xD8) return QString::fromLatin1(kGreek[s - 0xC1]);
        return {};
    }
    if (s > 0xFE) return {};
    int n = pinyinIndexOfGbk((f << 8) | s);
    // Number 0 means no syllable and must not reach the n - 1 index.
    return n ? QString::fromLatin1(kSyllables[n - 1]) : QString();
}

template <typename Fn>
void forEachReading(const QString &text, Fn fn) {
    for (auto it = text.cbegin(); it != text.cend();) {
        char32_t ch = it->unicode();
        // A surrogate pair is consumed as one character, so its halves are not looked up
        // separately. The next position is tested against the end before it is read.
        if (it->isHighSurrogate() && std::next(it) != text.cend() && std::next(it)->isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(*it, *std::next(it));
            ++it;
        }
        ++it;
        QString r = THzSpell::readingOf(ch);
        if (!r.isEmpty()) fn(r);
    }
}

}  // namespace

QString pinyinSyllable(int number) {
    return number >= 1 && number <= kSyllableCount ? QString::fromLatin1(kSyllables[number - 1]) : QString();
}
int pinyinSyllableCount() { return kSyllableCount; }

int pinyinIndexOfGbk(unsigned code) {
    unsigned f = code >> 8, s = code & 0xFF;
    if (f < 0x81 || f > 0xFE || s < 0x40 || s > 0xFE) return 0;
    // Rows of 191 cells, one per second byte 0x40 to 0xFE: 0xD6D0 is cell 85 * 191 + 144 = 16379.
    return pinyin::kPyIndex[(f - 0x81) * 191 + (s - 0x40)];
}

unsigned gbkCodeOf(char32_t ch) {
    if (ch < 0x80 || ch > 0xFFFF) return 0;
    const auto *begin = pinyin::kPyGbk, *end = pinyin::kPyGbk + pinyin::kPyGbkCount;
    // The binary search needs kPyGbk sorted by its first column, the Unicode value.
    const auto *it = std::lower_bound(begin, end, ch, [](const std::uint16_t(&e)[2], char32_t c) { return e[0] < c; });
    return (it != end && (*it)[0] == ch) ? (*it)[1] : 0;
}

QString THzSpell::readingOf(char32_t ch) {
    if (ch < 0x80) return acceptedAscii(ch) ? QString(QChar(char16_t(ch))) : QString();
    // A character outside GBK has no reading.
    unsigned code = gbkCodeOf(ch);
    if (!code) return {};
    return twoByteReading(code >> 8, code & 0xFF);
}

QString THzSpell::HzSpellOf(const QString &text) {
    QString out;
    forEachReading(text, [&](const QString &r) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += r;
    });
    return out;
}

QString THzSpell::PyHeadOf(const QString &text) {
    QString out;
    // front() needs a non-empty reading, which forEachReading ensures. "10" gives "1", "th" gives
    // "t".
    forEachReading(text, [&](const QString &r) { out += r.front(); });
    return out;
}

void THzSpell::setHzText(const QString &text) {
    m_text = text;
    // Both caches belong to the old text; a stale one would be returned as it is.
    m_spell.clear();
    m_head.clear();
}

QString THzSpell::HzSpell() {
    // An empty cache stands for "not computed yet".
    if (m_spell.isEmpty()) m_spell = HzSpellOf(m_text);
    return m_spell;
}

QString THzSpell::PyHead() {
    if (m_head.isEmpty()) m_head = PyHeadOf(m_text);
    return m_head;
}

}  // namespace kelvo

#include "moc_hzspell.cpp"
