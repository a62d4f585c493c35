#pragma once
// THzSpell: the pinyin readings of a text without tones (中国 -> "zhong guo")
// and their first letters ("zg"), from constant tables inside the program.
// The mnemonic codes of items and partners are PyHeadOf(name).toUpper().
//
// A text is read character by character through its GBK position: ASCII
// digits, letters and a few signs read as themselves, Chinese characters
// as their one syllable, the enclosed and Roman numerals as their number,
// full-width digits, letters, brackets as their ASCII form, Greek letters
// as their Latin transcription; everything else reads as nothing.

#include <QObject>
#include <QString>

namespace kelvo {

class THzSpell : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString HzText READ HzText WRITE setHzText)
    Q_PROPERTY(QString HzSpell READ HzSpell)
    Q_PROPERTY(QString PyHead READ PyHead)
public:
    using QObject::QObject;

    QString HzText() const { return m_text; }
    void setHzText(const QString &text);
    // Readings separated by single blanks; computed once per text.
    QString HzSpell();
    // First letter of each reading; computed once per text.
    QString PyHead();

    // What PyHead gives for text, without touching the component's state.
    static QString PyHeadOf(const QString &text);
    static QString HzSpellOf(const QString &text);
    // The reading of one character (empty: none).
    static QString readingOf(char32_t ch);

private:
    QString m_text;
    QString m_spell;
    QString m_head;
};

// The syllable list (1-based number -> reading) and the syllable number of a
// Chinese character's GBK position (0 when it has none); for the tests.
QString pinyinSyllable(int number);
int pinyinSyllableCount();
int pinyinIndexOfGbk(unsigned gbkCode);
// GBK code of a character (0: not in GBK or one-byte).
unsigned gbkCodeOf(char32_t ch);

}  // namespace kelvo
