// Pinyin readings and mnemonic codes.

#include "core/hzspell.h"

#include <QtTest>
#include <iconv.h>

namespace { namespace KELVO_TEST_SCOPE {

using kelvo::THzSpell;

namespace {

// The character at a GBK position, through the C library's code page.
QString gbkChar(unsigned code) {
    // The converter is opened on the first call and reused by later ones. Naming the byte order in
    // UTF-16LE keeps a byte-order mark out of the output.
    static iconv_t cd = iconv_open("UTF-16LE", "GBK");
    // GBK puts the lead byte first: 0xD6D0 goes in as D6, D0.
    char in[2] = {char(code >> 8), char(code & 0xFF)};
    char16_t out[2] = {};
    char *ip = in, *op = reinterpret_cast<char *>(out);
    size_t il = 2, ol = sizeof out;
    // Puts the shared converter back to its initial state, so that an earlier failed call can't
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A position without a character gives an empty string, which the caller notices by its
    // length.
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) return {};
    // iconv lowers ol by the bytes it wrote: 4 less 2 left is 2 bytes, one UTF-16 unit.
    return QString::fromUtf16(out, int((sizeof out - ol) / 2));
}

}  // namespace

// Checks whole texts first, then the tables below them: the syllable list, the GBK code of a
// character and the syllable index of a code, where 0 means no reading.
class TstHzSpell : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void component();
    void syllableList();
    void firstLevelFollowsPosition();
    void tableBounds();
};

void TstHzSpell::names_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spell");
    QTest::addColumn<QString>("head");
    QTest::newRow("chinese") << u"中国"_qs << "zhong guo" << "zg";
    // Readings are joined by one blank, and each letter or digit is a reading of its own, with its
    // case kept.
    QTest::newRow("letter digit") << u"A4纸"_qs << "A 4 zhi" << "A4z";
    QTest::newRow("full-width T") << u"Ｔ恤衫"_qs << "T xu shan" << "Txs";
    QTest::newRow("greek and minus") << u"β-胡萝卜素"_qs << "b - hu luo bo su" << "b-hlbs";
    QTest::newRow("circled one") << u"①号"_qs << "1 hao" << "1h";
    // A numeral sign reads as its whole number, but the head takes just the first character of a
    // reading: "10" gives "1", as "ps" gives "p" further down.
    QTest::newRow("small roman ten") << u"ⅹ"_qs << "10" << "1";
    QTest::newRow("roman twelve") << u"Ⅻ"_qs << "12" << "1";
    QTest::newRow("parenthesized twenty") << u"⒇"_qs << "20" << "2";
    QTest::newRow("ascii run") << "330ml" << "3 3 0 m l" << "330ml";
    // Dropped characters leave no blanks behind, neither at the ends nor doubled in the middle.
    QTest::newRow("blank comma underscore") << " ,_ , " << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("full-width brackets") << u"（红）［蓝］"_qs << "( hong ) [ lan ]" << "(h)[l]";
    // The full-width sign is dropped although its ASCII form on the next row is kept; full-width
    // brackets, by contrast, turn into ASCII ones.
    QTest::newRow("full-width bang lost") << u"好！"_qs << "hao" << "h";
    QTest::newRow("ascii bang kept") << u"好!"_qs << "hao !" << "h!";
    QTest::newRow("full-width digits") << u"１２３号"_qs << "1 2 3 hao" << "123h";
    QTest::newRow("full-width small") << u"ａｂ"_qs << "a b" << "ab";
    QTest::newRow("greek cases") << u"Σσ"_qs << "s s" << "ss";
    QTest::newRow("greek words") << u"αΩψ"_qs << "a o ps" << "aop";
    QTest::newRow("multiplication sign") << u"2×3"_qs << "2 3" << "23";
    QTest::newRow("mixed name") << u"联想ThinkPad X1笔记本"_qs << "lian xiang T h i n k P a d X 1 bi ji ben"
                                << "lxThinkPadX1bjb";
    QTest::newRow("slash semicolon tilde") << "a/b;c~d'e" << "a b c d e" << "abcde";
    QTest::newRow("accepted signs") << "\"#$%&()*+-.:<>?@[]^" << "\" # $ % & ( ) * + - . : < > ? @ [ ] ^"
                                    << "\"#$%&()*+-.:<>?@[]^";
    // Each character has one fixed reading, whatever its neighbours: 行长 gives hang zhang and 重
    // gives zhong.
    QTest::newRow("polyphonic") << u"行长重乐"_qs << "hang zhang zhong le" << "hzzl";
    // ü is written v after l and n, except in lue.
    QTest::newRow("u umlaut") << u"绿略女"_qs << "lv lue nv" << "lln";
    QTest::newRow("second level") << u"冫亻"_qs << "bing ren" << "br";
    QTest::newRow("gbk extension") << u"丂丆"_qs << "kao myeon" << "km";
    // The emoji is a surrogate pair, two UTF-16 units, and neither may leave a trace; the Korean
    // syllable is dropped as well.
    QTest::newRow("outside gbk") << u"😀a한"_qs << "a" << "a";
    QTest::newRow("euro sign") << u"€5"_qs << "5" << "5";
}

void TstHzSpell::names() {
    QFETCH(QString, text);
    QFETCH(QString, spell);
    QFETCH(QString, head);
    QCOMPARE(THzSpell::HzSpellOf(text), spell);
    QCOMPARE(THzSpell::PyHeadOf(text), head);
}

void TstHzSpell::component() {
    THzSpell sp;
    sp.setHzText(u"中国"_qs);
    QCOMPARE(sp.HzSpell(), u"zhong guo"_qs);
    // Asking again without a new text must give the same answer.
    QCOMPARE(sp.HzSpell(), u"zhong guo"_qs);
    QCOMPARE(sp.PyHead(), u"zg"_qs);
    // A new text must replace both results, the spelling and the head, which were already worked
    // out for the old one.
    sp.setHzText(u"仓库"_qs);
    QCOMPARE(sp.HzSpell(), u"cang ku"_qs);
    QCOMPARE(sp.PyHead(), u"ck"_qs);
    QCOMPARE(sp.property("HzText").toString(), u"仓库"_qs);
    // PyHeadOf leaves the component's text and caches alone.
    QCOMPARE(THzSpell::PyHeadOf(u"商品"_qs), u"sp"_qs);
    QCOMPARE(sp.PyHead(), u"ck"_qs);
}

void TstHzSpell::syllableList() {
    using namespace kelvo;
    QCOMPARE(pinyinSyllableCount(), 526);
    // Indexes start at 1, which leaves 0 free for "no reading".
    QCOMPARE(pinyinSyllable(1), u"a"_qs);
    QCOMPARE(pinyinSyllable(526), u"zuo"_qs);
    // Strictly ascending order also rules out a syllable listed twice.
    for (int i = 2; i <= 526; ++i) QVERIFY2(pinyinSyllable(i - 1) < pinyinSyllable(i), qPrintable(pinyinSyllable(i)));
}

// GB2312's first level is ordered by reading, so the initial of each of its
// 3755 characters follows from its position; 行 and 长 are read as hang and
// zhang although they stand among xing and chang.
void TstHzSpell::firstLevelFollowsPosition() {
    // Each entry is the first code of its initial, and a range runs up to the next entry: 0xB0C4
    // is still 'a', 0xB0C5 already 'b'. No reading starts with i, u or v. The list must stay
    // ascending for the lookup below.
    const QList<QPair<unsigned, char>> starts = {
        {0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'}, {0xB7A2, 'f'},
        {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'}, {0xC0AC, 'l'}, {0xC2E8, 'm'},
        {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'}, {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'},
        {0xCBFA, 't'}, {0xCDDA, 'w'}, {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'}};
    int checked = 0;
    for (unsigned f = 0xB0; f <= 0xD7; ++f)
        for (unsigned s = 0xA1; s <= 0xFE; ++s) {
            unsigned code = (f << 8) | s;
            // The last row ends at 0xD7F9. Forty rows of 94 are 3760 positions, less these five
            // makes the 3755 counted at the end.
            if (code > 0xD7F9) continue;
            QString ch = gbkChar(code);
            QVERIFY2(ch.size() == 1, qPrintable(QString::number(code, 16)));
            // The way back from Unicode must give the same code, as the reading is looked up by
            // it.
            QCOMPARE(kelvo::gbkCodeOf(ch.at(0).unicode()), code);
            char expected = 0;
            // Later matches overwrite earlier ones, so the last start not above the code wins.
            for (auto &st : starts)
                if (code >= st.first) expected = st.second;
            // These exceptions must come after the lookup, which gives 'x' for this code and 'c'
            // for the next.
            if (code == 0xD0D0) expected = 'h';
            if (code == 0xB3A4) expected = 'z';
            QString head = THzSpell::PyHeadOf(ch);
            QVERIFY2(head == QString(QChar(expected)),
                     qPrintable(QString("%1 %2 -> %3").arg(QString::number(code, 16), ch, head)));
            ++checked;
        }
    // Guards against loop bounds that skip characters and so pass without testing them.
    QCOMPARE(checked, 3755);
}

void TstHzSpell::tableBounds() {
    using kelvo::pinyinIndexOfGbk;
    // 0x7F is no valid second byte in GBK, so under every lead byte it must give 0 and not a
    // neighbour's reading.
    for (unsigned f = 0x81; f <= 0xFE; ++f) QCOMPARE(pinyinIndexOfGbk((f << 8) | 0x7F), 0);
    for (unsigned s = 0x40; s <= 0xFE; ++s) QCOMPARE(pinyinIndexOfGbk(0xFE00 | s), 0);
    // The five positions between the end of the first level and the start of the second hold no
    // character.
    for (unsigned code = 0xD7FA; code <= 0xD7FE; ++code) QCOMPARE(pinyinIndexOfGbk(code), 0);
    for (unsigned code : {0x83C0u, 0xAD9Fu, 0xFD9Cu, 0xFDA0u}) QCOMPARE(pinyinIndexOfGbk(code), 0);
    // Second level: every character has a reading.
    for (unsigned f = 0xD8; f <= 0xF7; ++f)
        for (unsigned s = 0xA1; s <= 0xFE; ++s) QVERIFY2(pinyinIndexOfGbk((f << 8) | s) > 0, qPrintable(QString::number((f << 8) | s, 16)));
    // Characters that sound alike share one index, since the table points into the syllable list.
    QCOMPARE(pinyinIndexOfGbk(0xD6D0), pinyinIndexOfGbk(0xD6D8));  // 中 and 重: zhong
    QCOMPARE(kelvo::pinyinSyllable(pinyinIndexOfGbk(0xD6D0)), u"zhong"_qs);
}

KELVO_TEST_GUILESS_MAIN(TstHzSpell)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_hzspell.moc"
