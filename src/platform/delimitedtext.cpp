/*
 * Prepares cell texts for a delimited file and reads such a file back in. delimitedField does the
 * quoting, while spreadsheetText puts an apostrophe before texts a spreadsheet would take for a
 * formula and fromSpreadsheetText takes it off, both by the same two tests. readImportFile
 * delivers raw bytes, and isImportText judges separately whether they are text.
 */
#include "platform/delimitedtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kelvo::ui {

QString delimitedField(const QString &s, QChar sep)
{
    // Blanks at either end also call for quotes, so that a reader that trims bare fields keeps
    // them.
    if (s.contains(sep) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r')) || s != s.trimmed()) {
        QString q = s;
        // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return s;
}

namespace {

bool startsLikeFormula(const QString &s)
{
    if (s.isEmpty())
        return false;
    const QChar c = s.front();
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
           c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// Tells signed numbers from formulas: -1,234.50 and +12% pass, -1+2 does not. The pattern also
// matches an empty text, on which back() is not allowed, so callers test startsLikeFormula first.
bool isPlainNumber(const QString &s)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d{1,3}(,\\d{3})+|\\d*)(\\.\\d+)?%?$"));
    if (s == QLatin1String("-") || s == QLatin1String("+"))
        return true;  // a sign alone is no formula either
    return number.match(s).hasMatch() && s.back() != QLatin1Char('-') && s.back() != QLatin1Char('+');
}

}  // namespace

QString spreadsheetText(const QString &s)
{
    // =A1 becomes '=A1, while -5 stays as it is and remains a number in the spreadsheet.
    if (startsLikeFormula(s) && !isPlainNumber(s))
        return QLatin1Char('\'') + s;
    // A text that already begins with an apostrophe keeps it when read back.
    if (s.startsWith(QLatin1Char('\'')) && startsLikeFormula(s.mid(1)) && !isPlainNumber(s.mid(1)))
        return QLatin1Char('\'') + s;
    return s;
}

QString fromSpreadsheetText(const QString &s)
{
    // Only an apostrophe before a formula-like text is removed: '=A1 gives =A1, but 'abc and '-5
    // keep theirs.
    if (s.startsWith(QLatin1Char('\'')) && startsLikeFormula(s.mid(1)) && !isPlainNumber(s.mid(1)))
        return s.mid(1);
    return s;
}

// Use data only after true: a read that breaks off can leave part of the file in it. An empty file
// succeeds with empty data, and error may be null.
bool readImportFile(const QString &fileName, QByteArray &data, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(fileName);
    const QFileInfo info(fileName);
    if (!info.exists())
        return fail(QStringLiteral("文件【%1】不存在，没有导入任何明细。").arg(shown));
    if (info.isDir())
        return fail(QStringLiteral("【%1】是文件夹而不是文件，没有导入任何明细。").arg(shown));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        const QString reason = f.error() == QFileDevice::PermissionsError || !info.isReadable()
                                   ? QStringLiteral("没有读取此文件的权限")
                                   : QStringLiteral("文件无法打开");
        return fail(QStringLiteral("文件【%1】无法读取（%2），没有导入任何明细。").arg(shown, reason));
    }
    data = f.readAll();
    // readAll() returns whatever it got without reporting failure, so the error state is what
    // tells a broken read from a complete one.
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("文件【%1】无法读取（读取过程中发生错误），没有导入任何明细。").arg(shown));
    return true;
}

bool isImportText(const QByteArray &data)
{
    // A zero byte is valid UTF-8, so the decoder below would let it through.
    if (data.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded only to set the decoder's error state, which hasError() reads afterwards.
    const QString text = utf8.decode(data);
    Q_UNUSED(text);
    return !utf8.hasError();
}

QString notImportTextText()
{
    return QStringLiteral("导入的文件不是可读取的文本文件（应为“导出明细”存成的UTF-8逗号分隔文本文件*.csv），"
                          "没有导入任何明细。");
}

QString emptyImportText() { return QStringLiteral("导入的文件中没有任何内容，没有导入任何明细。"); }

}  // namespace kelvo::ui
