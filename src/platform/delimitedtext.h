#pragma once
// Fields of delimited text files (CSV and tab-separated text) as the grids
// write them.

#include <QByteArray>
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

// ---- Files chosen for an import (导入明细)

// The bytes of the file, or false with why it cannot be read, in the
// user's words, the file named:
//   "文件【…】不存在，没有导入任何明细。"
//   "【…】是文件夹而不是文件，没有导入任何明细。"
//   "文件【…】无法读取（没有读取此文件的权限），没有导入任何明细。"
bool readImportFile(const QString &fileName, QByteArray &data, QString *error);
// Whether the bytes are text a line file is written in (UTF-8, with or
// without its byte-order mark, no NUL): a picture, a spreadsheet workbook
// or another program's file is not.
bool isImportText(const QByteArray &data);
// "导入的文件不是文本文件……", "导入的文件中没有任何内容……"
QString notImportTextText();
QString emptyImportText();

}  // namespace kelvo::ui
