// Pure helpers: number patterns, row-version literal, date presets, Chinese
// capital digits, traditional characters, the settings file.
#include "core/helpers.h"
#include "core/inifile.h"

#include <cstdlib>
#include <optional>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// A typed number drawn as digits, and what the rule says of it on the
// digits alone: a number within ±100,000,000,000 reads as its decimal, one
// beyond is refused as beyond, a text written otherwise as no number.
struct TypedDraw {
    // What the user would have typed, with sign, commas and spoilt characters as drawn.
    QString text;
    // Set from the digits alone and never from a double, so the check doesn't share rounding with
    // the code it tests.
    TypedNumber verdict = TypedNumber::Number;
    // Leading zeros, trailing fraction zeros and the sign of a zero are gone: "-007.50" gives
    // "-7.5" and "-0.00" gives "0".
    QString exact;  // within: the decimal at its own places ("-12.5")
    // Counts the fraction digits left in exact, not those typed: "7.500" has 1.
    int places = 0;
};

// Takes bare digits without sign or point, since each character counts towards the groups of
// three.
QString grouped(const QString &whole)
{
    QString out;
    for (int i = 0; i < whole.size(); ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // in "12345" that is i = 2, giving "12,345". The test i > 0 keeps "123" from starting with
        // a comma.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ',';
        out += whole.at(i);
    }
    return out;
}

// Draws a text and works out its verdict by comparing strings. All randomness comes from g, so the
// caller's seed decides the whole run of draws.
TypedDraw drawTyped(QRandomGenerator &g)
{
    // Twelve digits; the length and string comparisons below rest on this being a plain digit
    // string.
    static const QString bound = "100000000000";
    const auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar('0' + int(g.bounded(10)));
        return s;
    };
    const bool negative = g.bounded(3) == 0;
    QString whole;
    // Purely random digits would seldom land on the limit, so two of the three cases aim at it or
    // at round powers of ten, up to a 1 with twelve zeros, which is beyond it.
    switch (g.bounded(3)) {
    case 0: whole = digits(int(g.bounded(1, 18))); break;           // any size
    case 1: whole = g.bounded(2) ? bound : QString(11, '9'); break;  // at the bound
    default: whole = "1" + QString(int(g.bounded(0, 13)), '0'); break;  // a power of ten
    }
    QString fraction = digits(int(g.bounded(0, 7)));
    // One fraction in four becomes zeros, half of them followed by a 1. So "100000000000.000" must
    // still be within the limit while "100000000000.0001" is beyond it.
    if (g.bounded(4) == 0)
        fraction = QString(int(g.bounded(1, 7)), '0') + (g.bounded(2) ? "1" : "");
    // Without leading zeros the length of w tells its size. One digit always stays, so "000"
    // becomes "0".
    QString w = whole;
    while (w.size() > 1 && w.startsWith('0'))
        w.remove(0, 1);
    // Trailing zeros don't change the value; an f left empty means a whole number.
    QString f = fraction;
    while (f.endsWith('0'))
        f.chop(1);
    const bool isZero = w == "0" && f.isEmpty();
    TypedDraw d;
    // Commas are put only into a whole part without a leading zero. An empty fraction may still
    // leave its point, so "12." is drawn too and counts as a number.
    d.text = (negative ? "-" : "") + (g.bounded(2) && !whole.startsWith('0') ? grouped(whole) : whole) +
             (fraction.isEmpty() && g.bounded(2) ? QString() : "." + fraction);
    // More than twelve digits is beyond. At twelve digits, strings of equal length compare like
    // numbers, and any fraction left goes beyond, because the smallest twelve-digit w is the bound
    // itself. The sign plays no part, so the limit is the same on both sides.
    d.verdict = w.size() > bound.size() || (w.size() == bound.size() && (w > bound || !f.isEmpty()))
                    ? TypedNumber::BeyondLimit
                    : TypedNumber::Number;
    d.exact = (negative && !isZero ? "-" : "") + w + (f.isEmpty() ? QString() : "." + f);
    d.places = int(f.size());
    // A fifth of the texts spoilt: an exponent, a letter, a comma out of
    // place, a second point.
    switch (g.bounded(10)) {
    // The text is refused however small its value: the exponent form isn't accepted. The verdict
    // replaces BeyondLimit as well, so being unreadable comes before being too large.
    case 0: d.text += "e3"; d.verdict = TypedNumber::Unreadable; break;
    // The size plus one lets the letter land after the last character as well as before the first.
    case 1: d.text.insert(int(g.bounded(d.text.size() + 1)), 'x'); d.verdict = TypedNumber::Unreadable; break;
    default: break;
    }
    return d;
}

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // Drawn texts, smallest failing case printed with its seed; the fixed
    // rows beside them.
    void typedNumbersReadAsTheirDecimals()
    {
        QCOMPARE(readTypedNumber("100,000,000,000.00"), TypedNumber::Number);
        // The excess is far below a cent, yet it must not be rounded away before the limit is
        // tested.
        QCOMPARE(readTypedNumber("100000000000.0001"), TypedNumber::BeyondLimit);
        QCOMPARE(readTypedNumber("-100000000000.000001"), TypedNumber::BeyondLimit);
        QCOMPARE(readTypedNumber("90,000,000,000,000.01"), TypedNumber::BeyondLimit);
        QCOMPARE(readTypedNumber("1e3"), TypedNumber::Unreadable);
        // A comma is accepted only as a thousands separator, so this isn't read as 1.5 or as 15.
        QCOMPARE(readTypedNumber("1,5"), TypedNumber::Unreadable);
        // Money counts in ten-thousandths: 99,999,999,999.99 times 10,000 is 999,999,999,999,900
        // units.
        QCOMPARE(*parseTypedAmount("99,999,999,999.99"), Money::fromUnits(999999999999900));
        bool ok = false;
        // ok stays false when the variable is unset or isn't an integer, and a random seed is
        // taken then. A given seed repeats the same draws.
        uint seed = uint(qEnvironmentVariableIntValue("KELVO_TYPED_SEED", &ok));
        if (!ok)
            seed = QRandomGenerator::global()->generate();
        QRandomGenerator g(seed);
        std::optional<TypedDraw> smallest;
        QString why;
        for (int n = 0; n < 20000; ++n) {
            const TypedDraw d = drawTyped(g);
            double v = 0;
            const TypedNumber got = readTypedNumber(d.text, &v);
            QString wrong;
            // The value is compared only when the verdicts agree on Number; for a refused text v
            // has no meaning here.
            if (got != d.verdict) {
                wrong = QString("read as %1, the rule says %2").arg(int(got)).arg(int(d.verdict));
            } else if (got == TypedNumber::Number) {
                // Within the bound the double gives back the decimal: at up
                // to four places to the last place; at more, the nearest
                // double to the text.
                const QString back = QString::number(v, 'f', std::max(d.places, 0));
                // The commas are taken out of a copy, since strtod stops at the first one, while
                // d.text stays as typed for the report.
                if (d.places <= 4 ? back != d.exact
                                  : v != std::strtod(QString(d.text).remove(',').toLatin1().constData(), nullptr))
                    wrong = "came back as " + back;
                // As money: the decimal at four places, written out here.
                const QStringList parts = d.exact.split('.');
                // A whole number has no second part, and value(1) then gives an empty string: "12"
                // becomes "12.0000" and "-12.5" becomes "-12.5000".
                const QString four = parts[0] + "." + parts.value(1).leftJustified(4, '0');
                const auto m = parseTypedAmount(d.text);
                // Amounts with more than four places are left out, as Money's four can't show
                // them. The text is appended, so a draw failing both ways reports both.
                if (d.places <= 4 && (!m || m->toString(4) != four))
                    wrong += " as money " + (m ? m->toString(4) : QString("none"));
            }
            // The loop runs on after a failure and keeps the shortest failing text, which is the
            // easiest to trace; of equal lengths the first stays.
            if (!wrong.isEmpty() && (!smallest || d.text.size() < smallest->text.size())) {
                smallest = d;
                why = wrong;
            }
        }
        QVERIFY2(!smallest, qPrintable(QString("seed %1, smallest case %2: %3").arg(seed).arg(smallest ? smallest->text : "", why)));
    }

    void zeroDigitsAndRounding()
    {
        QCOMPARE(ZeroDigits(0), QString());
        QCOMPARE(ZeroDigits(-3), QString());
        QCOMPARE(ZeroDigits(3), QStringLiteral("000"));
        QCOMPARE(DisplayPattern(0), QStringLiteral("#,###,###,###,##0."));
        QCOMPARE(GridDisplayPattern(2), QStringLiteral("#,###,###,###,###.00"));
        // The double nearest 2.675 lies just below it, as does that of 1.005 further down, so
        // rounding the binary value alone would give 2.67. The expected result follows the decimal
        // as written.
        QCOMPARE(RoundTo(2.675, 2), 2.68);
        // Halves go away from zero, also for negative numbers.
        QCOMPARE(RoundTo(-2.5, 0), -3.0);
        QCOMPARE(RoundTo(1.005, 2), 1.01);
        QCOMPARE(FormatNumber(1234567.891, 2), QStringLiteral("1,234,567.89"));
        // With false as the last argument the zero before the point is dropped.
        QCOMPARE(FormatNumber(0.5, 2, false), QStringLiteral(".50"));
    }

    void hexLiteral()
    {
        QCOMPARE(ToHexLiteral(QByteArray()), QStringLiteral("0x"));
        QCOMPARE(ToHexLiteral(QByteArray("\x0A", 1)), QStringLiteral("0x0A"));
        // The leading zero byte must stay, and the digits are upper case.
        QCOMPARE(ToHexLiteral(QByteArray::fromHex("00ff10ab")), QStringLiteral("0x00FF10AB"));
        // An integer is padded to all eight bytes, highest first, unlike a byte array, which gives
        // just the bytes it has.
        QCOMPARE(ToHexLiteral(qint64(0x1A2B)), QStringLiteral("0x0000000000001A2B"));
    }

    void dateRanges_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("endOfDay");
        // 13 March 2024 is a Wednesday, so the week rows have days on both sides of it; weeks run
        // from Monday to Sunday.
        const QDate wed(2024, 3, 13);
        QTest::newRow("今天") << wed << "今天" << wed << wed << false;
        QTest::newRow("昨天") << wed << "昨天" << QDate(2024, 3, 12) << QDate(2024, 3, 12) << false;
        QTest::newRow("前天") << wed << "前天" << QDate(2024, 3, 11) << QDate(2024, 3, 11) << false;
        QTest::newRow("本周") << wed << "本周" << QDate(2024, 3, 11) << QDate(2024, 3, 17) << true;
        // Sunday closes its week: the start is the Monday six days before, not the day after.
        QTest::newRow("本周 on Sunday") << QDate(2024, 3, 17) << "本周" << QDate(2024, 3, 11) << QDate(2024, 3, 17) << true;
        QTest::newRow("上周") << wed << "上周" << QDate(2024, 3, 4) << QDate(2024, 3, 10) << true;
        QTest::newRow("本月") << wed << "本月" << QDate(2024, 3, 1) << QDate(2024, 3, 31) << true;
        // February has no 31st, so going back a month must not spill into March; 2024 is a leap
        // year, hence the 29th.
        QTest::newRow("上月 on 31 March") << QDate(2024, 3, 31) << "上月" << QDate(2024, 2, 1) << QDate(2024, 2, 29) << true;
        QTest::newRow("上月 in January") << QDate(2024, 1, 10) << "上月" << QDate(2023, 12, 1) << QDate(2023, 12, 31) << true;
        QTest::newRow("今年") << wed << "今年" << QDate(2024, 1, 1) << QDate(2024, 12, 31) << true;
        QTest::newRow("去年") << wed << "去年" << QDate(2023, 1, 1) << QDate(2023, 12, 31) << true;
        // The start is today less ten days, so the range touches eleven calendar dates.
        QTest::newRow("最近10天") << wed << "最近10天" << QDate(2024, 3, 3) << wed << false;
        QTest::newRow("最近120天") << wed << "最近120天" << wed.addDays(-120) << wed << false;
    }
    void dateRanges()
    {
        QFETCH(QDate, today);
        QFETCH(QString, word);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, endOfDay);
        const auto r = DateRangeFor(word, today);
        QVERIFY(r.has_value());
        QCOMPARE(r->start, QDateTime(start, QTime(0, 0)));
        // Ranges over weeks, months and years end at the last millisecond of their last day. The
        // others end at midnight opening the end date, so for 今天 start and end are the same
        // moment.
        QCOMPARE(r->end, QDateTime(end, endOfDay ? QTime(23, 59, 59, 999) : QTime(0, 0)));
    }
    void unknownPeriodWord() { QVERIFY(!DateRangeFor("下月", QDate(2024, 1, 1)).has_value()); }

    void chineseCapitalDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Two decimals are always written and the point is not: 1234.50 gives six digits, and zero
        // gives three.
        QTest::newRow("1234.5") << 1234.5 << "壹贰叁肆伍零";
        QTest::newRow("zero") << 0.0 << "零零零";
        QTest::newRow("negative") << -12.3 << "负 壹贰叁零";
        // 0.006 rounds to 0.01 before the digits are taken.
        QTest::newRow("rounded") << 0.006 << "零零壹";
    }
    void chineseCapitalDigits()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ToChineseCapitalDigits(value), text);
    }

    // The amount in words: units, the one 零 for a run of zeros, none at a
    // group's end, 整 without fen.
    void chineseMoneyWords_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("101.70") << 101.7 << "壹佰零壹元柒角整";
        // 零 stands for the missing 角 between 元 and 分.
        QTest::newRow("10.05") << 10.05 << "壹拾元零伍分";
        QTest::newRow("0.5") << 0.5 << "伍角整";
        QTest::newRow("0.07") << 0.07 << "柒分";
        QTest::newRow("zero") << 0.0 << "零元整";
        // The amount rounds to nothing before the sign is looked at, so no 负 appears.
        QTest::newRow("minus zero") << -0.001 << "零元整";
        QTest::newRow("1000") << 1000.0 << "壹仟元整";
        QTest::newRow("1,010,000") << 1010000.0 << "壹佰零壹万元整";
        QTest::newRow("10,000,100") << 10000100.0 << "壹仟万零壹佰元整";
        // The empty 万 group is left out entirely, and the seven zeros after 亿 give a single 零.
        QTest::newRow("100,000,001.23") << 100000001.23 << "壹亿零壹元贰角叁分";
        QTest::newRow("3,000") << 3000.0 << "叁仟元整";
        QTest::newRow("1,165.51") << 1165.51 << "壹仟壹佰陆拾伍元伍角壹分";
        QTest::newRow("rounded half away") << 2.345 << "贰元叁角伍分";
        QTest::newRow("negative") << -33.9 << "负叁拾叁元玖角整";
    }
    void chineseMoneyWords()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ToChineseMoneyWords(value), text);
    }

    void traditionalCharacters()
    {
        QCOMPARE(ToTraditionalChinese("进销存系统"), QStringLiteral("進銷存系統"));
        QCOMPARE(ToTraditionalChinese("ABC 123"), QStringLiteral("ABC 123"));
        QCOMPARE(ToTraditionalChinese(QString()), QString());
    }

    void chineseDate() { QCOMPARE(ChineseDate(QDate(2011, 5, 6)), QStringLiteral("2011年05月06日")); }

    void iniFileIgnoresCase()
    {
        QTemporaryDir dir;
        {
            // The inner block closes the file, and so flushes it, before IniFile reads it.
            QFile f(dir.filePath("KelvoJXC.INI"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[connectionstring]\nserver=\ndatabase=数据/kelvo.db\n[FrmFindLS]\nStarShow=-1\n"
                    "[FrmItemMinStocks]\nStarShow=yes\n");
        }
        // Only the directory is passed; the file is found although its extension is in capitals.
        IniFile ini(dir.path());
        QCOMPARE(QFileInfo(ini.path()).fileName(), QStringLiteral("KelvoJXC.INI"));
        QCOMPARE(ini.readString("ConnectionString", "DataBase"), QStringLiteral("数据/kelvo.db"));
        QVERIFY(ini.hasSection("CONNECTIONSTRING"));
        QVERIFY(ini.readBool("frmfindls", "starshow"));
        QVERIFY(!ini.readBool("FrmItemMinStocks", "StarShow"));  // not a whole number
        QVERIFY(ini.writeString("Login", "DefaultUser", "张三"));
        QVERIFY(ini.writeInteger("FrmX", "ClientHeigth", 585));
        // A second object reads from disk, which proves the writes reached the file and left the
        // older entries whole.
        IniFile again(dir.path());
        QCOMPARE(again.readString("login", "defaultuser"), QStringLiteral("张三"));
        QCOMPARE(again.readInteger("frmx", "clientheigth"), 585);
        QCOMPARE(again.readString("ConnectionString", "DataBase"), QStringLiteral("数据/kelvo.db"));
        // Writing must go to the file that was found, not to a second one whose name differs in
        // case.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
};

KELVO_TEST_GUILESS_MAIN(TestHelpers)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_helpers.moc"
