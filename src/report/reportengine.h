#pragma once
// Lays a template out over its data into pages and paints the pages with
// QPainter: on screen (preview), on a printer, into PDF, PNG/JPEG pictures,
// an HTML page and a spreadsheet workbook.
//
// Bands have fixed heights. The report title opens the first page; the page
// header and the column header open every page; group headers and footers
// surround each group of rows with equal group values; the summary follows
// the last row; the page footer closes every page at its bottom.

#include "report/reportdata.h"
#include "report/reportexpr.h"
#include "report/reporttemplate.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QPagedPaintDevice;

namespace kelvo::report {

struct PlacedBand {
    int band = 0;      // index into the expanded template
    double y = 0;      // mm from the top of the printable area
    int row = -1;      // current row for field values
    int aggFrom = 0;   // rows of SUM/COUNT
    int aggTo = 0;
    // A band whose word-wrapped text needs more room grows by `stretch` mm
    // at `edge` (mm from the band's top): what lies below moves down, what
    // reaches across grows (the other cells of a table row).
    double stretch = 0;
    double edge = 0;
    // The object's rectangle in this band, mm from the band's top.
    QRectF placed(const QRectF &rect) const;
};

struct ReportPage {
    QList<PlacedBand> bands;
};

// One text as painted: for find, export and tests.
struct PageText {
    QRectF rect;   // mm on the page
    QString text;
    QVariant value;  // the single value when the text is one expression
    int band = 0;
};

// The font a report text is painted with, on screen, on paper and in PDF.
// A PDF's text layer maps each embedded glyph back to one character, the
// lowest code point the face's character map gives that glyph. Faces that
// give a radical code point (U+2E80-U+2FDF) the glyph of an ideograph, as
// the Noto and Source Han CJK faces do, then read "门" back as "⻔" and
// "页" as "⻚" (and those faces lose digits that follow a letter). Such a
// face is replaced by one whose glyphs read back one to one: WenQuanYi Micro
// Hei, or AR PL UMing for a serif face, when installed; a face without
// Chinese glyphs gets WenQuanYi Micro Hei as its fallback for them.
QStringList reportFontFamilies(const QString &family);
QFont reportFont(const ReportObject &o);

// Code 128 (code set B): the symbol values of text (start B, the characters,
// the check value, stop), empty when text is empty or holds a character
// outside the printable ASCII range; and the widths of its bars and spaces
// in modules, bar first ("211214..." ending with the stop's "2331112").
QList<int> code128Symbols(const QString &text);
QString code128Widths(const QString &text);

class ReportEngine {
public:
    ReportEngine(const ReportTemplate &tmpl, const ReportData &data);

    // Answers report variables (the manager's company values, report maker...).
    void setVariableProvider(std::function<QVariant(const QString &)> provider) { m_variables = std::move(provider); }

    // Lays out the pages; throws ReportError (an expression error, ...).
    void prepare();
    bool isPrepared() const { return m_prepared; }
    int pageCount() const { return int(m_pages.size()); }
    const QList<ReportPage> &pages() const { return m_pages; }
    // The template as printed (automatic layouts expanded).
    const ReportTemplate &layout() const { return m_layout; }
    ReportTemplate &sourceTemplate() { return m_template; }
    const ReportData &data() const { return m_data; }
    QSizeF pageSizeMm() const { return m_layout.orientedPageSize(); }

    // Evaluates a text as the summary band would (every row, last page).
    QString evaluate(const QString &text);
    QVariant evaluateValue(const QString &text);

    // Texts of a page (0-based), evaluated.
    QList<PageText> pageTexts(int page);
    // First page at or after `from` holding the text (case ignored); -1 none.
    int findText(const QString &text, int from = 0);

    // Paints a page with its top-left corner at the painter's origin.
    void paintPage(QPainter &painter, int page);
    QImage pageImage(int page, double dpi);

    // Exports; throw ReportError when the file cannot be written.
    void exportPdf(const QString &path, int dpi = 300);
    // One file per page: "name.png", or "name_2.png" ... for further pages.
    QStringList exportImages(const QString &path, const char *format, double dpi = 150);
    void exportHtml(const QString &path);
    void exportXlsx(const QString &path);
    // Prints every page (the printer set up by the caller).
    void print(QPrinter *printer);

    // Writes pages onto any paged device (PDF writer, printer).
    void paintAll(QPagedPaintDevice *device, bool fullPageDevice);

private:
    void writeXlsx(const QString &path);
    EvalContext context(const PlacedBand &pb, int page) const;
    // The growth a band needs for its word-wrapped texts (stretch and edge).
    void measureStretch(PlacedBand &pb);
    void paintObject(QPainter &p, const ReportObject &o, const QRectF &px, const EvalContext &ctx, double dpm);
    QVariant groupValue(int level, int row);

    ReportTemplate m_template;
    ReportTemplate m_layout;
    ReportData m_data;
    std::function<QVariant(const QString &)> m_variables;
    QList<ReportPage> m_pages;
    TextCache m_texts;
    QList<int> m_groupHeaders, m_groupFooters;  // band indices per level
    bool m_prepared = false;
};

}  // namespace kelvo::report
