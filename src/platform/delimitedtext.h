#pragma once
// Fields of delimited text files (CSV and tab-separated text) as the grids
// write them.

#include <QChar>
#include <QString>

namespace kelvo::ui {

// A field of a line separated by `sep`: quoted (with inner quotes doubled)
// when it holds the separator, a quote or a line break, or begins or ends
// with white space, so that reading it back gives the same text.
QString delimitedField(const QString &s, QChar sep);
inline QString csvField(const QString &s) { return delimitedField(s, QLatin1Char(',')); }

// A text that a spreadsheet program would take for a formula (it begins
// with =, +, -, @, a tab or a carriage return, and is no plain number such
// as -12.50) gets a leading apostrophe, so the program shows it as text.
QString spreadsheetText(const QString &s);
// The text that spreadsheetText was given.
QString fromSpreadsheetText(const QString &s);

}  // namespace kelvo::ui
