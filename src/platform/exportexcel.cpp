/*
 * Writes the visible columns and all rows of a grid as a spreadsheet, either as an .xlsx workbook
 * through libxlsxwriter or as XML text built up in one string. Both writers first settle for each
 * column whether it holds dates, then pick a cell's type from its value: numbers are tried first,
 * dates next, text last. Each writer has its own copy of these cell rules, so a change to one has
 * to be weighed for the other. A failure travels up as text with the reason and the file name, and
 * ExportGridToExcel turns it into a message box.
 */
#include "platform/exportexcel.h"

#include "core/helpers.h"

#include "platform/datagrid.h"
#include "platform/messagebox.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <xlsxwriter.h>

namespace kelvo::ui {

namespace {

// Groups 1 to 6 are year to second; a fraction of a second is matched outside the groups and so
// dropped. The pattern checks the shape alone: "2024-13-40" matches, and toLxwDate has to turn it
// down.
const QRegularExpression &isoDateRe()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
    return re;
}

// Fills out from a date, a date-time or a text of the isoDateRe shape. On false, out is left
// untouched and the writers go on to their later cell types.
bool toLxwDate(const QVariant &v, lxw_datetime *out)
{
    QDateTime dt;
    if (v.typeId() == QMetaType::QDate) {
        dt = QDateTime(v.toDate(), QTime(0, 0));
    } else if (v.typeId() == QMetaType::QDateTime) {
        dt = v.toDateTime();
    } else {
        const auto m = isoDateRe().match(v.toString().trimmed());
        if (!m.hasMatch())
            return false;
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Groups without a match are empty and read as 0, so "2024-3-5" becomes midnight of that
        // day. An hour such as 25 fits the pattern and is stopped by isValid.
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!d.isValid() || !t.isValid())
            return false;
        dt = QDateTime(d, t);
    }
    // Spreadsheet dates count from 1900, so an earlier year is refused here.
    if (!dt.isValid() || dt.date().year() < 1900)
        return false;
    out->year = dt.date().year();
    out->month = dt.date().month();
    out->day = dt.date().day();
    out->hour = dt.time().hour();
    out->min = dt.time().minute();
    out->sec = dt.time().second();
    return true;
}

bool columnHoldsDates(const DataGrid *grid, const GridColumn &c)
{
    // A type word settles the matter without a look at the values: a word other than these two
    // means no dates, even if the values look like dates.
    const QString type = c.fieldType.trimmed();
    if (type.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0 ||
        type.compare(QLatin1String("date"), Qt::CaseInsensitive) == 0)
        return true;
    if (!type.isEmpty())
        return false;
    // Stays false when the column has no filled value, so an empty column is not taken for dates.
    bool any = false;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QVariant v = grid->value(r, c.fieldName);
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            continue;
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            any = true;
            continue;
        }
        // One value of another shape decides against the whole column: "2024-01-05", "" and "n/a"
        // give false. A text like "2024-02-30" passes here, and its cell is later written as text
        // because toLxwDate refuses it.
        if (v.typeId() != QMetaType::QString || !isoDateRe().match(v.toString().trimmed()).hasMatch())
            return false;
        any = true;
    }
    return any;
}

}  // namespace

bool TExportExcel::writeWorkbook(const DataGrid *grid, const QString &fileName, QString *error)
{
    // The workbook is written under a temporary name and takes fileName's
    // place when whole, readable by its owner only.
    const FileWriteError failed = writePrivateFileVia(fileName, [&](const QString &temp) {
        return writeWorkbookFile(grid, temp);
    });
    if (failed && error)
        *error = fileWriteReason(failed) + QStringLiteral("：") + fileName;
    return !failed;
}

QString TExportExcel::writeWorkbookFile(const DataGrid *grid, const QString &fileName)
{
    // A named variable, so that the pointer handed to the library stays valid for the whole
    // function.
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook_options options = {};
    // The sheet stays in memory until workbook_close instead of going to disk row by row.
    options.constant_memory = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb)
        return QStringLiteral("无法建立文件");
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // Formats belong to the workbook and are freed with it.
    lxw_format *textFmt = workbook_add_format(wb);
    format_set_num_format_index(textFmt, 49);  // "@": text
    lxw_format *dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "yyyy-m-d");

    // Sheet column i shows grid column cols[i], and dateCol[i] goes with it; the row loop relies
    // on both lists having the same length and order.
    const QList<int> cols = grid->visualColumns(true);
    QList<bool> dateCol;
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn c = grid->column(cols[i]);
        dateCol << columnHoldsDates(grid, c);
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(i), c.title.toUtf8().constData(), nullptr);
        // The library takes widths in characters, counted here as 7 units of grid width each: 140
        // gives 20. The lower bound of 20 units keeps a very narrow column at about 2.9
        // characters.
        worksheet_set_column(ws, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), std::max(c.width, 20) / 7.0,
                             nullptr);
    }
    for (int r = 0; r < grid->rowCount(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int i = 0; i < cols.size(); ++i) {
            const auto col = static_cast<lxw_col_t>(i);
            const QVariant v = grid->value(r, grid->column(cols[i]).fieldName);
            if (v.isNull())
                continue;
            lxw_datetime dt = {};
            // The order of the tests matters. A number stays a number even in a date column; a
            // date-like text outside a date column does not reach toLxwDate and stays text; a date
            // that toLxwDate refuses, say the QDate 1850-01-01, drops to the last branch and is
            // written as that text.
            if (IsNumericValue(v)) {
                worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
            } else if ((dateCol[i] || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) &&
                       toLxwDate(v, &dt)) {
                worksheet_write_datetime(ws, row, col, &dt, dateFmt);
            } else if (v.typeId() == QMetaType::Bool) {
                worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
            } else if (v.typeId() == QMetaType::QByteArray) {
                continue;
            } else {
                const QString s = v.toString();
                if (s.isEmpty())
                    continue;
                worksheet_write_string(ws, row, col, s.toUtf8().constData(), textFmt);
            }
        }
    }
    // Here the file is really written, and the workbook is freed whether or not that works; wb
    // must not be used afterwards.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(rc));
    return {};
}

// Builds the whole document in memory and hands it over in one write, so nothing reaches the disk
// before the last cell is done.
bool TExportExcel::writeXmlSpreadsheet(const DataGrid *grid, const QString &fileName, QString *error)
{
    const QList<int> cols = grid->visualColumns(true);
    QList<bool> dateCol;
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                          "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                          "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Styles>"
                          "<Style ss:ID=\"d\"><NumberFormat ss:Format=\"yyyy-m-d\"/></Style>"
                          "<Style ss:ID=\"t\"><NumberFormat ss:Format=\"@\"/></Style></Styles>\n"
                          "<Worksheet ss:Name=\"Sheet1\"><Table>\n<Row>");
    for (int c : cols) {
        const GridColumn col = grid->column(c);
        dateCol << columnHoldsDates(grid, col);
        out += QStringLiteral("<Cell><Data ss:Type=\"String\">") + col.title.toHtmlEscaped() +
               QStringLiteral("</Data></Cell>");
    }
    out += QStringLiteral("</Row>\n");
    for (int r = 0; r < grid->rowCount(); ++r) {
        out += QStringLiteral("<Row>");
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = grid->value(r, grid->column(cols[i]).fieldName);
            lxw_datetime dt = {};
            if (v.isNull() || v.typeId() == QMetaType::QByteArray ||
                (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
                // An empty cell still needs its element: cells carry no column number and are
                // placed by counting, so leaving one out would shift the rest of the row to the
                // left.
                out += QStringLiteral("<Cell/>");
            } else if (IsNumericValue(v)) {
                // 17 significant digits bring back the same double when read; 0.1 is written as
                // 0.10000000000000001.
                out += QStringLiteral("<Cell><Data ss:Type=\"Number\">") + QString::number(v.toDouble(), 'g', 17) +
                       QStringLiteral("</Data></Cell>");
            } else if ((dateCol[i] || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) &&
                       toLxwDate(v, &dt)) {
                // The parts are padded with zeros to the ISO form: 2024-3-5 7:08 becomes
                // 2024-03-05T07:08:00.000. The seconds are a double in lxw_datetime, hence the
                // cast.
                out += QStringLiteral("<Cell ss:StyleID=\"d\"><Data ss:Type=\"DateTime\">%1-%2-%3T%4:%5:%6.000</Data></Cell>")
                           .arg(dt.year, 4, 10, QLatin1Char('0'))
                           .arg(dt.month, 2, 10, QLatin1Char('0'))
                           .arg(dt.day, 2, 10, QLatin1Char('0'))
                           .arg(dt.hour, 2, 10, QLatin1Char('0'))
                           .arg(dt.min, 2, 10, QLatin1Char('0'))
                           .arg(static_cast<int>(dt.sec), 2, 10, QLatin1Char('0'));
            } else {
                out += QStringLiteral("<Cell ss:StyleID=\"t\"><Data ss:Type=\"String\">") + v.toString().toHtmlEscaped() +
                       QStringLiteral("</Data></Cell>");
            }
        }
        out += QStringLiteral("</Row>\n");
    }
    out += QStringLiteral("</Table></Worksheet>\n</Workbook>\n");
    if (const FileWriteError failed = writePrivateFile(fileName, out.toUtf8())) {
        if (error)
            *error = fileWriteReason(failed) + QStringLiteral("：") + fileName;
        return false;
    }
    return true;
}

bool TExportExcel::ExportGridToExcel(DataGrid *grid, const QString &fileName)
{
    QString err;
    if (!writeWorkbook(grid, fileName, &err)) {
        msgWarning(err);
        return false;
    }
    return true;
}

}  // namespace kelvo::ui
