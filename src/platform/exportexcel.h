#pragma once
// TExportExcel: writes the visible columns (in the order shown) and all rows
// of a data grid into a new .xlsx workbook: a title row, then one row per
// record. Numbers are written as numbers (general format), dates as dates
// (format "yyyy-m-d"), everything else as text (format "@", so codes keep
// their leading zeros); an empty value leaves the cell empty.
//
// A column holds dates when its field-dictionary type word is "datetime" or
// "date", when its values are date values, or, for a column without a type
// word, when every value in it is a "yyyy-MM-dd[ HH:mm[:ss]]" text (the way
// the database keeps dates).

#include <QString>

namespace kelvo::ui {

class DataGrid;

class TExportExcel {
public:
    // Writes the workbook; shows the failure's text (warning icon) when the
    // file cannot be written. True on success.
    bool ExportGridToExcel(DataGrid *grid, const QString &fileName);

    // The writer itself, without messages.
    static bool writeWorkbook(const DataGrid *grid, const QString &fileName, QString *error = nullptr);
    // The same sheet as an XML spreadsheet (the format spreadsheet programs
    // open from an .xls file), with the same cell types.
    static bool writeXmlSpreadsheet(const DataGrid *grid, const QString &fileName, QString *error = nullptr);

private:
    // Writes the workbook to that very file; the reason when it fails.
    static QString writeWorkbookFile(const DataGrid *grid, const QString &fileName);
};

}  // namespace kelvo::ui
