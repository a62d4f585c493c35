// Build-time generator of the pinyin tables of THzSpell.
//
// Usage: kelvo_pinyingen <Unihan_Readings.txt.bz2> <output.cpp>
//
// It walks every two-byte GBK code (first byte 0x81..0xFE, second byte
// 0x40..0xFE), asks the C library's GBK converter for the character, and
// writes two tables:
//   - kPyIndex[126 * 191]: the syllable number (1..526, 0 = none) of each
//     Chinese character by its GBK position;
//   - kPyGbk[]: (code point, GBK code) pairs sorted by code point, for every
//     character GBK holds, so the program can find the GBK position of a
//     character of Unicode text.
// Readings come from the Unihan database (kMandarin first, then kHanyuPinyin,
// kXHC1983, kTGHZ2013), without tones. The first-level GB2312 characters
// (B0A1..D7F9) are ordered by their reading, so their reading is chosen among
// the candidates to agree with that order. A character with no Mandarin
// reading gets "uu".

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const kSyllables[] = {
#include "../pinyin_syllables.inc"
};
constexpr int kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);

constexpr int kRows = 126, kCols = 191;

// Readings fixed by the program's own rules for characters with several.
struct Fixed {
    unsigned gbk;
    const char *reading;
};
const Fixed kFixed[] = {
    {0xD0D0, "hang"},  // 行
    {0xB3A4, "zhang"}, // 长
    {0xD6D8, "zhong"}, // 重
    {0xC0D6, "le"},    // 乐
    {0xD6D0, "zhong"}, // 中
    {0xC2CC, "lv"},    // 绿
    {0xC2D4, "lue"},   // 略
    {0xC5AE, "nv"},    // 女
    {0x8143, "myeon"}, // 丆
    {0xB0A1, "a"},     // 啊
    {0xD7F9, "zuo"},   // 座
    {0xB2B7, "bo"},    // 卜 (萝卜)
};
// GBK characters without a reading.
const unsigned kNoReading[] = {0x83C0, 0xAD9F, 0xFD9C, 0xFD9D, 0xFD9E, 0xFD9F, 0xFDA0};

int syllableNumber(const std::string &s) {
    auto it = std::lower_bound(std::begin(kSyllables), std::end(kSyllables), s,
                               [](const char *a, const std::string &b) { return std::strcmp(a, b.c_str()) < 0; });
    if (it != std::end(kSyllables) && s == *it) return int(it - std::begin(kSyllables)) + 1;
    return 0;
}

// Decodes UTF-8 into code points.
std::vector<char32_t> utf8(const std::string &s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else { cp = c & 0x07; n = 4; }
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// A Unihan reading with tone marks -> the toneless spelling of the
// syllable list ("ü" as v in lv, nv; lüe and nüe as lue and nue).
std::string toneless(const std::string &reading) {
    std::string r;
    for (char32_t cp : utf8(reading)) {
        if (cp < 0x80) { if (cp >= 'a' && cp <= 'z') r += char(cp); else if (cp >= 'A' && cp <= 'Z') r += char(cp - 'A' + 'a'); continue; }
        if (cp >= 0x300 && cp <= 0x36F) continue;  // combining marks
        switch (cp) {
        case 0xE0: case 0xE1: case 0x101: case 0x1CE: r += 'a'; break;
        case 0xE8: case 0xE9: case 0x113: case 0x11B: case 0xEA: case 0x1EBF: case 0x1EC1: r += 'e'; break;
        case 0xEC: case 0xED: case 0x12B: case 0x1D0: r += 'i'; break;
        case 0xF2: case 0xF3: case 0x14D: case 0x1D2: r += 'o'; break;
        case 0xF9: case 0xFA: case 0x16B: case 0x1D4: r += 'u'; break;
        case 0xFC: case 0x1D6: case 0x1D8: case 0x1DA: case 0x1DC: r += 'v'; break;
        case 0x144: case 0x148: case 0x1F9: r += 'n'; break;
        case 0x1E3F: r += 'm'; break;
        default: return {};
        }
    }
    if (r == "lve") r = "lue";
    if (r == "nve") r = "nue";
    return r;
}

// Order of GB2312's first level: ü sorts right after u ("lu" < "lv" < "luan").
bool gbLess(const std::string &a, const std::string &b) {
    std::string ka = a, kb = b;
    std::replace(ka.begin(), ka.end(), 'v', 'u');
    std::replace(kb.begin(), kb.end(), 'v', 'u');
    if (ka != kb) return ka < kb;
    return a < b;
}

struct Readings {
    std::vector<std::string> ordered;  // kMandarin first, then the others, no repeats
    void add(const std::string &r) {
        if (r.empty() || !syllableNumber(r)) return;
        if (std::find(ordered.begin(), ordered.end(), r) == ordered.end()) ordered.push_back(r);
    }
};

std::map<char32_t, Readings> readUnihan(const std::string &bz2) {
    std::string cmd = "bzcat '" + bz2 + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) { std::perror("bzcat"); std::exit(1); }
    std::map<char32_t, std::map<std::string, std::vector<std::string>>> raw;
    char buf[8192];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (line.empty() || line[0] != 'U') continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        auto t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) continue;
        std::string field = line.substr(t1 + 1, t2 - t1 - 1);
        if (field != "kMandarin" && field != "kHanyuPinyin" && field != "kXHC1983" && field != "kTGHZ2013") continue;
        char32_t cp = char32_t(std::stoul(line.substr(2, t1 - 2), nullptr, 16));
        std::istringstream in(line.substr(t2 + 1));
        std::string tok;
        while (in >> tok) {
            auto colon = tok.find(':');
            std::string list = colon == std::string::npos ? tok : tok.substr(colon + 1);
            std::string one;
            std::istringstream ls(list);
            while (std::getline(ls, one, ',')) raw[cp][field].push_back(toneless(one));
        }
    }
    pclose(p);
    std::map<char32_t, Readings> out;
    for (auto &[cp, fields] : raw) {
        Readings r;
        for (const char *f : {"kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013"})
            for (auto &s : fields[f]) r.add(s);
        out[cp] = r;
    }
    return out;
}

char32_t gbkToUnicode(iconv_t cd, unsigned code) {
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char32_t outCp = 0;
    char *ip = in, *op = reinterpret_cast<char *>(&outCp);
    size_t il = 2, ol = sizeof outCp;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != 0) return 0;
    return outCp;
}

bool isIdeograph(char32_t cp) {
    return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: kelvo_pinyingen Unihan_Readings.txt.bz2 output.cpp\n";
        return 2;
    }
    auto unihan = readUnihan(argv[1]);
    iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (cd == iconv_t(-1)) { std::perror("iconv_open GBK"); return 1; }

    std::vector<std::pair<char32_t, unsigned>> toGbk;
    std::vector<uint16_t> index(kRows * kCols, 0);
    std::map<unsigned, char32_t> chinese;  // gbk -> code point
    for (unsigned f = 0x81; f <= 0xFE; ++f)
        for (unsigned s = 0x40; s <= 0xFE; ++s) {
            if (s == 0x7F) continue;
            unsigned code = (f << 8) | s;
            char32_t cp = gbkToUnicode(cd, code);
            if (!cp || cp > 0xFFFF) continue;
            if (cp >= 0xE000 && cp <= 0xF8FF) continue;  // user-defined areas
            toGbk.emplace_back(cp, code);
            bool symbolRow = f >= 0xA1 && f <= 0xA9;
            if (!symbolRow && f != 0xFE && isIdeograph(cp)) chinese[code] = cp;
        }
    iconv_close(cd);

    auto fixedOf = [](unsigned code) -> const char * {
        for (auto &x : kFixed)
            if (x.gbk == code) return x.reading;
        return nullptr;
    };
    auto put = [&](unsigned code, const std::string &r) {
        index[((code >> 8) - 0x81) * kCols + ((code & 0xFF) - 0x40)] = uint16_t(syllableNumber(r));
    };

    // First level of GB2312: candidates that keep the order.
    std::vector<unsigned> level1;
    for (auto &[code, cp] : chinese)
        if (code >= 0xB0A1 && code <= 0xD7F9 && (code & 0xFF) >= 0xA1) level1.push_back(code);
    size_t n = level1.size();
    std::vector<std::vector<std::string>> cand(n);
    for (size_t i = 0; i < n; ++i) {
        if (const char *fx = fixedOf(level1[i])) { cand[i] = {fx}; continue; }
        cand[i] = unihan[chinese[level1[i]]].ordered;
        if (cand[i].empty()) cand[i] = {"uu"};
    }
    // The longest chain of characters whose readings keep the order (one
    // candidate per character) fixes the blocks; the others take a reading
    // between their neighbours in the chain, or their first reading.
    std::vector<std::string> bySort(std::begin(kSyllables), std::end(kSyllables));
    std::sort(bySort.begin(), bySort.end(), gbLess);
    auto rankOf = [&](const std::string &r) {
        return int(std::lower_bound(bySort.begin(), bySort.end(), r, gbLess) - bySort.begin());
    };
    struct Item { size_t pos; int rank; };
    std::vector<Item> items;
    for (size_t i = 0; i < n; ++i) {
        if (fixedOf(level1[i]))
            continue;  // a fixed reading may stand outside its block
        std::vector<int> ranks;
        for (auto &c : cand[i]) ranks.push_back(rankOf(c));
        std::sort(ranks.rbegin(), ranks.rend());
        for (int r : ranks) items.push_back({i, r});
    }
    std::vector<int> tailRank, tailItem, prevItem(items.size(), -1);
    for (size_t k = 0; k < items.size(); ++k) {
        auto it = std::upper_bound(tailRank.begin(), tailRank.end(), items[k].rank);
        size_t at = size_t(it - tailRank.begin());
        prevItem[k] = at ? tailItem[at - 1] : -1;
        if (at == tailRank.size()) { tailRank.push_back(items[k].rank); tailItem.push_back(int(k)); }
        else { tailRank[at] = items[k].rank; tailItem[at] = int(k); }
    }
    std::vector<int> chainRank(n, -1);
    for (int k = tailItem.empty() ? -1 : tailItem.back(); k >= 0; k = prevItem[k]) chainRank[items[k].pos] = items[k].rank;
    std::vector<int> lo(n), hiR(n);
    for (size_t i = 0, last = 0; i < n; ++i) { if (chainRank[i] >= 0) last = size_t(chainRank[i]); lo[i] = int(last); }
    for (size_t i = n, next = bySort.size() - 1; i-- > 0;) { if (chainRank[i] >= 0) next = size_t(chainRank[i]); hiR[i] = int(next); }
    int disorder = 0;
    for (size_t i = 0; i < n; ++i) {
        std::string chosen;
        if (chainRank[i] >= 0) chosen = bySort[size_t(chainRank[i])];
        else {
            for (auto &c : cand[i])
                if (rankOf(c) >= lo[i] && rankOf(c) <= hiR[i]) { chosen = c; break; }
            if (chosen.empty()) {
                chosen = cand[i].front();
                if (!fixedOf(level1[i])) ++disorder;
            }
        }
        put(level1[i], chosen);
    }

    int set = 0, uu = 0;
    for (auto &[code, cp] : chinese) {
        bool isLevel1 = code >= 0xB0A1 && code <= 0xD7F9 && (code & 0xFF) >= 0xA1;
        if (std::find(std::begin(kNoReading), std::end(kNoReading), code) != std::end(kNoReading)) continue;
        if (!isLevel1) {
            std::string r;
            if (const char *fx = fixedOf(code)) r = fx;
            else if (!unihan[cp].ordered.empty()) r = unihan[cp].ordered.front();
            else { r = "uu"; ++uu; }
            put(code, r);
        }
        ++set;
    }
    std::sort(toGbk.begin(), toGbk.end());
    toGbk.erase(std::unique(toGbk.begin(), toGbk.end(),
                            [](auto &a, auto &b) { return a.first == b.first; }),
                toGbk.end());

    std::ofstream out(argv[2]);
    out << "// Generated by kelvo_pinyingen from the Unihan readings and the GBK code page. Do not edit.\n"
           "#include <cstdint>\n\nnamespace kelvo::pinyin {\n\n";
    out << "extern const std::uint16_t kPyIndex[" << kRows * kCols << "] = {";
    for (size_t i = 0; i < index.size(); ++i) out << (i % 24 ? "" : "\n") << index[i] << ',';
    out << "\n};\n\n";
    out << "extern const std::uint16_t kPyGbk[][2] = {";
    for (size_t i = 0; i < toGbk.size(); ++i)
        out << (i % 8 ? " " : "\n") << "{0x" << std::hex << unsigned(toGbk[i].first) << ",0x" << toGbk[i].second
            << std::dec << "},";
    out << "\n};\n\nextern const int kPyGbkCount = " << toGbk.size() << ";\n\n}\n";
    if (!out) { std::cerr << "cannot write " << argv[2] << "\n"; return 1; }
    std::cout << "pinyin tables: " << set << " characters with a reading (" << uu << " uu), " << disorder
              << " first-level characters out of order, " << toGbk.size() << " GBK characters\n";
    (void)kSyllableCount;
    return 0;
}
