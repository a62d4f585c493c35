#include "platform/delimitedtext.h"

#include <QRegularExpression>

namespace kelvo::ui {

QString delimitedField(const QString &s, QChar sep)
{
    if (s.contains(sep) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r')) || s != s.trimmed()) {
        QString q = s;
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
    if (startsLikeFormula(s) && !isPlainNumber(s))
        return QLatin1Char('\'') + s;
    // A text that already begins with an apostrophe keeps it when read back.
    if (s.startsWith(QLatin1Char('\'')) && startsLikeFormula(s.mid(1)) && !isPlainNumber(s.mid(1)))
        return QLatin1Char('\'') + s;
    return s;
}

QString fromSpreadsheetText(const QString &s)
{
    if (s.startsWith(QLatin1Char('\'')) && startsLikeFormula(s.mid(1)) && !isPlainNumber(s.mid(1)))
        return s.mid(1);
    return s;
}

}  // namespace kelvo::ui
