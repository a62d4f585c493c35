/*
 * Lays a report out into pages of placed bands, then paints those pages or writes them to a file.
 * prepare expands the template against the data, works out the group levels and fills m_pages; the
 * painting and export paths run it first when m_prepared is not yet set. A placed band holds only
 * its position, stretch and row range, so the output code rebuilds an EvalContext for it and
 * evaluates its objects again through m_texts. Positions are in millimetres from the band's corner
 * until an output path adds the margins and the band's y; paintPage also scales them to device
 * dots.
 */
#include "report/reportengine.h"
#include <QGuiApplication>
#include <QImage>
#include <QFontMetricsF>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QTextStream>
#include <algorithm>
#include <map>
#include <set>
#include <xlsxwriter.h>
#include <functional>

#include "base/privatefile.h"
#include "platform/messagebox.h"

namespace kelvo::report {

namespace {

// The two faces used as replacements. Each is looked up by this exact family name, so a machine
// that lacks one simply never gets it as a substitute.
const QString kSansFace = QStringLiteral("WenQuanYi Micro Hei");
const QString kSerifFace = QStringLiteral("AR PL UMing CN");

// True when the face gives a radical code point the glyph of its ideograph.
bool mapsRadicalsOntoIdeographs(const QString &family)
{
    // The face itself (no fallback): a Latin face has none of these glyphs.
    const QRawFont raw = QRawFont::fromFont(QFont(family));
    // A request for a face that is not installed can come back as another face. Comparing the
    // names keeps that other face's glyphs from being taken for this one's.
    if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0)
        return false;
    // ⻔/门, ⻚/页, ⾏/行, ⾦/金, ⼊/入
    static const char32_t pairs[][2] = {
        {0x2ED4, 0x95E8}, {0x2EDA, 0x9875}, {0x2F8F, 0x884C}, {0x2FA6, 0x91D1}, {0x2F0A, 0x5165}};
    // One matching pair is enough to condemn the face, so the loop stops at the first hit.
    for (const auto &pr : pairs) {
        const quint32 radical = raw.glyphIndexesForString(QString::fromUcs4(&pr[0], 1)).value(0);
        const quint32 ideograph = raw.glyphIndexesForString(QString::fromUcs4(&pr[1], 1)).value(0);
        // Glyph index 0 means that the face lacks the character. Without this test a face lacking
        // both characters of a pair would compare 0 with 0 and count as a match.
        if (radical != 0 && radical == ideograph)
            return true;
    }
    return false;
}

// Guesses from the name alone which replacement suits a face. A name with "sans" in it is refused
// even when it also contains "serif", so "Sans Serif" is not taken for a serif face.
bool looksSerif(const QString &family)
{
    for (const char *w : {"serif", "ming", "song", "宋", "明"})
        if (family.contains(QString::fromUtf8(w), Qt::CaseInsensitive) &&
            !family.contains(QLatin1String("sans"), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

// Gives the list of families to try for a requested face, the preferred one first. The replacement
// leads when the request is empty, not installed, or maps radicals onto ideographs; otherwise the
// requested face leads and the replacement only fills its gaps.
QStringList reportFontFamilies(const QString &family)
{
    // The lock is held through the whole lookup, so the shared cache is never read while another
    // thread inserts. An answer stays cached for the life of the process, and fonts installed
    // later do not change it.
    static QMutex mutex;
    static QHash<QString, QStringList> cache;
    QMutexLocker lock(&mutex);
    const auto hit = cache.constFind(family);
    if (hit != cache.constEnd())
        return *hit;
    const bool haveSans = QFontDatabase::hasFamily(kSansFace);
    const bool haveSerif = QFontDatabase::hasFamily(kSerifFace);
    // A serif request falls back to the sans face when the serif one is missing. The result is
    // empty when no suitable replacement is installed, and then the requested family is passed
    // through as it is.
    const QString good = looksSerif(family) && haveSerif ? kSerifFace : haveSans ? kSansFace : QString();
    QStringList out;
    if (!good.isEmpty() && (family.isEmpty() || !QFontDatabase::hasFamily(family) || mapsRadicalsOntoIdeographs(family))) {
        out << good;
        if (!family.isEmpty() && family != good)
            out << family;  // for characters the replacement lacks
    } else {
        // Reached with an empty good as well, so the list always has one entry, even if that entry
        // is an empty name.
        out << family;
        if (!good.isEmpty() && family != good)
            out << good;  // Chinese characters of a Latin face
    }
    cache.insert(family, out);
    return out;
}

// The font used both for measuring in measureStretch and for drawing in paintObject. The two must
// agree, or wrapped text would need a different height from the one reserved for it.
QFont reportFont(const ReportObject &o)
{
    QFont f = o.font();
    f.setFamilies(reportFontFamilies(o.fontFamily));
    return f;
}

// Nothing is laid out here; prepare does that on first use.
ReportEngine::ReportEngine(const ReportTemplate &tmpl, const ReportData &data) : m_template(tmpl), m_data(data) {}

// Shifts or grows an object of a stretched band. With edge 10 and stretch 4, an object from 12 to
// 15 moves to 16 to 19, one from 5 to 10 grows to end at 14, and one from 2 to 6 stays as it is.
QRectF PlacedBand::placed(const QRectF &rect) const
{
    if (stretch <= 0)
        return rect;
    // Tolerance for edges that are meant to coincide but differ by rounding. Without it an object
    // placed exactly at the edge could be grown instead of moved.
    constexpr double eps = 1e-6;
    if (rect.top() >= edge - eps)
        return rect.translated(0, stretch);
    if (rect.bottom() >= edge - eps)
        return rect.adjusted(0, 0, 0, stretch);
    return rect;
}

// Finds how much taller a band must be for its word-wrapped texts. The text that lacks the most
// room decides: its shortfall becomes the stretch and its bottom the edge, below which
// PlacedBand::placed moves the other objects down.
void ReportEngine::measureStretch(PlacedBand &pb)
{
    pb.stretch = 0;
    pb.edge = 0;
    const ReportBand &band = m_layout.bands.at(pb.band);
    bool any = false;
    for (const ReportObject &o : band.objects)
        any = any || (o.wordWrap && o.kind == ObjectKind::Text);
    // Fonts are measured only where they can be painted (a program without
    // a GUI lays reports out for their values alone).
    if (!any || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Text laid out at 300 dpi, as the PDF prints it.
    constexpr double dpm = 300 / 25.4;
    // A single pixel is enough, as the image only lends its resolution to the font metrics. It is
    // built once and shared by later calls.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpm * 1000));
        img.setDotsPerMeterY(qRound(dpm * 1000));
        return img;
    }();
    // The number of finished pages is the index of the page being filled, so a text that shows the
    // page number is measured with the number it would have there.
    const EvalContext ctx = context(pb, int(m_pages.size()));
    for (const ReportObject &o : band.objects) {
        if (!o.wordWrap || o.kind != ObjectKind::Text)
            continue;
        const ReportText &rt = m_texts.get(o.text);
        const QString text = rt.isSingleExpression() ? formatValue(rt.value(ctx), o.format) : rt.evaluate(ctx, o.format);
        if (text.isEmpty())
            continue;
        const QFontMetricsF fm(reportFont(o), &device);
        // The 1.0 mm is the 0.5 mm that paintObject leaves free on each side. Changing one without
        // the other makes the lines break at different places than measured.
        const double width = (o.rect.width() - 1.0) * dpm;  // less the padding the painter keeps
        const QRectF need = fm.boundingRect(QRectF(0, 0, width, 1e7), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
        // What the text needs beyond the object's own height, with 0.8 mm to spare. Text 9.2 mm
        // high in an object of 5 mm gives 9.2 + 0.8 - 5 = 5 mm; text that fits gives zero or less
        // and leaves the stretch alone.
        const double extra = need.height() / dpm + 0.8 - o.rect.height();
        if (extra > pb.stretch) {
            pb.stretch = extra;
            pb.edge = o.rect.bottom();
        }
    }
}

// Lets a group expression be written with or without its brackets, so "[x]" and "x" name the same
// group. groupValue puts the brackets back before evaluating.
static QString stripBrackets(QString e)
{
    e = e.trimmed();
    if (e.startsWith(QLatin1Char('[')) && e.endsWith(QLatin1Char(']')))
        e = e.mid(1, e.size() - 2);
    return e;
}

// The value of a group level at one row, as formatted text, so two rows belong together when their
// values print alike. Header and footer of a level share the expression, and either one supplies
// it. An empty expression gives an invalid value for every row; such values compare equal, so that
// level never changes between rows.
QVariant ReportEngine::groupValue(int level, int row)
{
    const int bi = m_groupHeaders.at(level) >= 0 ? m_groupHeaders.at(level) : m_groupFooters.at(level);
    const QString expr = stripBrackets(m_layout.bands.at(bi).expression);
    if (expr.isEmpty())
        return {};
    EvalContext ctx;
    ctx.data = &m_data;
    ctx.row = row;
    // Aggregates inside a group expression see just this one row.
    ctx.aggFrom = row;
    ctx.aggTo = row + 1;
    ctx.variable = m_variables;
    return formatValue(m_texts.get(QLatin1Char('[') + expr + QLatin1Char(']')).value(ctx));
}

// Builds the pages: bounds check, expansion, group levels, then one pass over the rows that places
// bands from top to bottom. Row ranges are half open, from aggFrom up to but not including aggTo.
// A report without rows uses row -1 and still gets a page with its title, headers, summary and
// footer, as far as the template has them.
void ReportEngine::prepare()
{
    m_pages.clear();
    checkTemplateBounds(m_template);
    m_layout = m_template.expanded(m_data);
    m_groupHeaders.clear();
    m_groupFooters.clear();
    // Group levels: one per distinct expression, outermost first.
    QStringList levels;
    for (int i = 0; i < m_layout.bands.size(); ++i) {
        const ReportBand &b = m_layout.bands.at(i);
        if (b.type != BandType::GroupHeader && b.type != BandType::GroupFooter)
            continue;
        // Brackets and letter case are dropped from the key, so a header on "[Dept]" and a footer
        // on "dept" become one level.
        const QString key = stripBrackets(b.expression).toLower();
        int level = int(levels.indexOf(key));
        // A new level starts for an unknown expression, or when the level already has a band of
        // this type. Headers A and B followed by footers B and A make two levels: A is 0, B is 1,
        // and each footer fills the free slot of its header.
        if (level < 0 || (b.type == BandType::GroupHeader ? m_groupHeaders.at(level) : m_groupFooters.at(level)) >= 0) {
            levels.append(key);
            m_groupHeaders.append(-1);
            m_groupFooters.append(-1);
            level = int(levels.size()) - 1;
        }
        (b.type == BandType::GroupHeader ? m_groupHeaders : m_groupFooters)[level] = i;
    }
    const int nLevels = int(levels.size());

    const double H = m_layout.contentHeight();
    const int titleIdx = m_layout.bandIndex(BandType::ReportTitle);
    const int pageHeaderIdx = m_layout.bandIndex(BandType::PageHeader);
    const int colHeaderIdx = m_layout.bandIndex(BandType::ColumnHeader);
    const int detailIdx = m_layout.bandIndex(BandType::Detail);
    const int summaryIdx = m_layout.bandIndex(BandType::Summary);
    const int footerIdx = m_layout.bandIndex(BandType::PageFooter);
    const double footerH = footerIdx >= 0 ? m_layout.bands.at(footerIdx).height : 0;
    // The lowest y that bands of the body may reach. The footer's height is set aside from the
    // start, so with a content height of 250 and a footer of 15 the body ends at 235.
    const double bottom = H - footerH;
    const int rows = m_data.rowCount();

    ReportPage page;
    double y = 0;
    bool body = false;         // the page holds more than its headers
    // The first row of the current page and the last row placed so far; closePage turns them into
    // the footer's aggregate range.
    int pageFirstRow = 0, lastRow = -1;

    auto placedBand = [&](int band, int row, int from, int to) {
        PlacedBand pb;
        pb.band = band;
        pb.row = row;
        pb.aggFrom = from;
        pb.aggTo = to;
        measureStretch(pb);
        return pb;
    };
    // Puts a band at the current y and moves y past it, stretch included. It does not check for
    // room; place does that.
    auto add = [&](int band, int row, int from, int to) {
        PlacedBand pb = placedBand(band, row, from, to);
        pb.y = y;
        page.bands.append(pb);
        y += m_layout.bands.at(band).height + pb.stretch;
    };
    // Starts an empty page with its headers, and with the title on the first page only. The row
    // can equal the row count when only closing bands are left, so the headers are given the last
    // row instead. Their aggregates cover all the rows.
    auto openPage = [&](int row) {
        page = ReportPage();
        y = 0;
        body = false;
        pageFirstRow = std::max(0, std::min(row, rows));
        if (m_pages.isEmpty() && titleIdx >= 0)
            add(titleIdx, rows ? 0 : -1, 0, rows);
        if (pageHeaderIdx >= 0)
            add(pageHeaderIdx, rows ? std::min(row, rows - 1) : -1, 0, rows);
        if (colHeaderIdx >= 0)
            add(colHeaderIdx, rows ? std::min(row, rows - 1) : -1, 0, rows);
    };
    // The footer goes to the foot of the page however full the page is. Its aggregates cover the
    // page's own rows: a page that shows rows 20 to 39 gets the range 20 to 40. The std::max keeps
    // the range empty, not reversed, on a page without new rows, as when only the summary was
    // carried over.
    auto closePage = [&]() {
        if (footerIdx >= 0) {
            const double keep = y;
            y = bottom;
            add(footerIdx, lastRow >= 0 ? lastRow : (rows ? 0 : -1), pageFirstRow, std::max(pageFirstRow, lastRow + 1));
            y = keep;
        }
        m_pages.append(page);
    };
    // Adds a body band, breaking the page first when it does not fit: with y at 228, a band of 8
    // and bottom at 235, it goes to a new page. nextRow is the first row that belongs to that
    // page.
    auto place = [&](int band, int row, int from, int to, int nextRow) {
        const double h = m_layout.bands.at(band).height + placedBand(band, row, from, to).stretch;
        // A band is broken off only if the page already has body content. A band taller than a
        // page is therefore placed straight after the headers, not pushed on from one empty page
        // to the next.
        if (body && y + h > bottom + 1e-6) {
            closePage();
            openPage(nextRow);
        }
        // The band is measured again here, because after a page break its page number, and so its
        // text, may differ from what was measured above.
        add(band, row, from, to);
        body = true;
    };

    openPage(0);
    if (detailIdx >= 0 || nLevels > 0) {
        QList<int> groupStart(nLevels, 0);
        // Returns nLevels when no group changes. Row 0 and the end of the data count as a change
        // of the outermost level, which opens or closes all the groups.
        auto changedAt = [&](int r) {  // outermost level whose value changes at row r
            if (r <= 0 || r >= rows)
                return 0;
            for (int l = 0; l < nLevels; ++l)
                if (groupValue(l, r) != groupValue(l, r - 1))
                    return l;
            return nLevels;
        };
        // The first row opens all the levels; later rows open those from the level that changed
        // inwards.
        int startLevel = rows > 0 ? 0 : nLevels;
        for (int r = 0; r < rows; ++r) {
            for (int l = startLevel; l < nLevels; ++l) {
                groupStart[l] = r;
                if (m_groupHeaders.at(l) >= 0) {
                    // A header is placed before its rows, so its range is found by looking ahead.
                    // The group of level l ends where that level or one outside it changes: an
                    // inner group also ends when only the outer value differs.
                    int end = r + 1;
                    while (end < rows && changedAt(end) > l)
                        ++end;
                    place(m_groupHeaders.at(l), r, r, end, r);
                }
            }
            if (detailIdx >= 0)
                place(detailIdx, r, r, r + 1, r);
            // Set only after the detail band is placed. That call may close the page, whose footer
            // must not yet count row r, as the row goes to the next page.
            lastRow = r;
            // After the last row this is 0, so all the open groups get their footers.
            const int next = r + 1 < rows ? changedAt(r + 1) : 0;
            // Footers run from the innermost level out. With two levels and a change of the outer
            // one, next is 0: footer 1 comes, then footer 0, and the next row opens headers 0 and
            // 1 again. When nothing changed, next is nLevels and the loop does not run.
            for (int l = nLevels - 1; l >= next; --l)
                if (m_groupFooters.at(l) >= 0)
                    place(m_groupFooters.at(l), r, groupStart.at(l), r + 1, r + 1);
            startLevel = next;
        }
    }
    if (summaryIdx >= 0)
        place(summaryIdx, rows ? rows - 1 : -1, 0, rows, rows);
    // The page in progress is stored only here, so even a report without rows ends up with one
    // page.
    closePage();
    m_prepared = true;
}

// Turns a placed band into what an expression needs to see. The page index counts from 0, the page
// number in expressions from 1.
EvalContext ReportEngine::context(const PlacedBand &pb, int page) const
{
    EvalContext ctx;
    ctx.data = &m_data;
    ctx.row = pb.row;
    ctx.aggFrom = pb.aggFrom;
    ctx.aggTo = pb.aggTo;
    ctx.page = page + 1;
    ctx.pageCount = pageCount();
    ctx.variable = m_variables;
    return ctx;
}

QString ReportEngine::evaluate(const QString &text) { return formatValue(evaluateValue(text)); }

// Evaluates a text as if it stood at the end of the report: on the last row, with aggregates over
// all the rows, on the last page. Without data the row is -1 and the range is empty.
QVariant ReportEngine::evaluateValue(const QString &text)
{
    if (!m_prepared)
        prepare();
    PlacedBand pb;
    pb.row = m_data.rowCount() - 1;
    pb.aggFrom = 0;
    pb.aggTo = m_data.rowCount();
    return m_texts.get(text).value(context(pb, pageCount() - 1));
}

// The texts of one page with their values and their places on the paper in millimetres, margins
// included. It applies PlacedBand::placed as the painter does, so the rectangles match the painted
// ones. A page out of range gives an empty list.
QList<PageText> ReportEngine::pageTexts(int page)
{
    if (!m_prepared)
        prepare();
    QList<PageText> out;
    if (page < 0 || page >= m_pages.size())
        return out;
    for (const PlacedBand &pb : m_pages.at(page).bands) {
        const EvalContext ctx = context(pb, page);
        for (const ReportObject &o : m_layout.bands.at(pb.band).objects) {
            if (o.kind != ObjectKind::Text && o.kind != ObjectKind::ChineseMoney)
                continue;
            PageText t;
            t.rect = pb.placed(o.rect).translated(m_layout.marginLeft, m_layout.marginTop + pb.y);
            t.band = pb.band;
            if (o.kind == ObjectKind::ChineseMoney) {
                // A money object may hold a bare expression; brackets are added so that it is
                // evaluated and not taken as literal text.
                const QString expr = o.text.contains(QLatin1Char('[')) ? o.text : QLatin1Char('[') + o.text + QLatin1Char(']');
                t.text = ChineseMoney(m_texts.get(expr).value(ctx));
                t.value = t.text;
            } else {
                const ReportText &rt = m_texts.get(o.text);
                // The value keeps its type for a single expression, and the text is formatted from
                // it. Text mixed with expressions has no single value, so its string serves for
                // both.
                t.value = rt.value(ctx, o.format);
                t.text = rt.isSingleExpression() ? formatValue(t.value, o.format) : t.value.toString();
            }
            out.append(t);
        }
    }
    return out;
}

// Gives the first page, from the given one on and including it, that holds the text in any letter
// case, or -1. A caller looking for the next page must pass the page after the last hit.
int ReportEngine::findText(const QString &text, int from)
{
    if (text.isEmpty())
        return -1;
    for (int p = std::max(0, from); p < pageCount(); ++p)
        for (const PageText &t : pageTexts(p))
            if (t.text.contains(text, Qt::CaseInsensitive))
                return p;
    return -1;
}

namespace {
// Bar and space widths of the 107 Code 128 symbols (103 start A, 104 start
// B, 105 start C, 106 stop).
const char *const kCode128[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
}  // namespace

// Encodes with start symbol B, whose values are the character code less 32. A character outside 32
// to 127 gives an empty list, so nothing is encoded in part.
QList<int> code128Symbols(const QString &text)
{
    if (text.isEmpty())
        return {};
    QList<int> out{104};
    int check = 104;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 32 || c > 127)
            return {};
        const int v = c - 32;
        out << v;
        check += v * (i + 1);
    }
    // The check symbol weights each value by its position, counted from 1. For "AB" the values are
    // 33 and 34: 104 + 33 * 1 + 34 * 2 = 205, and 205 % 103 = 102, so the list is 104, 33, 34,
    // 102, 106.
    out << check % 103 << 106;
    return out;
}

// Joins the widths of the symbols, bar first. Each symbol but the stop has six widths, so in the
// joined string the even places are always bars. Text that cannot be encoded gives an empty
// string.
QString code128Widths(const QString &text)
{
    QString w;
    for (int s : code128Symbols(text))
        w += QLatin1String(kCode128[s]);
    return w;
}

// Draws one object into r, which is in device dots; dpm is the number of dots per millimetre.
// Lines, rectangles and money boxes return early because their own strokes are their border, while
// the other kinds go on to the frame at the end.
void ReportEngine::paintObject(QPainter &p, const ReportObject &o, const QRectF &r, const EvalContext &ctx, double dpm)
{
    const double penW = std::max(0.0, o.frameWidth) * dpm;
    QPen pen(Qt::black);
    // Qt draws a pen of width 0 one dot wide, so a line or rectangle with no frame width still
    // shows. The frame at the end is left out in that case.
    pen.setWidthF(penW);
    switch (o.kind) {
    case ObjectKind::Line:
        p.setPen(pen);
        p.drawLine(r.topLeft(), r.bottomRight());
        return;
    case ObjectKind::Rect:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    case ObjectKind::Picture: {
        QImage img;
        // An expression takes precedence over the stored image. When its value is not a byte array
        // nothing is drawn, and the stored image does not step in.
        if (!o.text.trimmed().isEmpty()) {
            const QVariant v = m_texts.get(o.text.contains(QLatin1Char('[')) ? o.text : QLatin1Char('[') + o.text + QLatin1Char(']')).value(ctx);
            if (v.typeId() == QMetaType::QByteArray)
                img.loadFromData(v.toByteArray());
        } else if (!o.image.isEmpty()) {
            img.loadFromData(o.image);
        }
        if (!img.isNull()) {
            QSizeF s = img.size();
            // Fits the picture inside the object and then centres it: an image of 40 by 20 in a
            // box of 30 by 30 becomes 30 by 15, with 7.5 left free above and below.
            s.scale(r.size(), Qt::KeepAspectRatio);
            const QRectF target(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
            p.drawImage(target, img);
        }
        break;
    }
    case ObjectKind::ChineseMoney: {
        const QString expr = o.text.contains(QLatin1Char('[')) ? o.text : QLatin1Char('[') + o.text + QLatin1Char(']');
        QString digits = ChineseMoney(m_texts.get(expr).value(ctx));
        bool negative = false;
        // The sign is taken off before the digits are counted, so that it does not shift them; it
        // is drawn separately in the cell before the first digit.
        if (digits.startsWith(QStringLiteral("负"))) {
            negative = true;
            digits = digits.mid(1).trimmed();
        }
        // At least one cell, as the width is divided by this number.
        const int n = std::clamp(o.moneyCells, 1, kMaxMoneyCells);
        if (digits.size() > n)
            digits = digits.right(n);
        const double cw = r.width() / n;
        p.setPen(pen);
        p.setFont(reportFont(o));
        for (int i = 0; i < n; ++i) {
            const QRectF cell(r.x() + i * cw, r.y(), cw, r.height());
            p.drawRect(cell);
            // Index of the digit for this cell, with the digits pushed to the right. Ten cells and
            // seven digits give d = i - 3: cell 3 takes the first digit, cell 2 has d = -1 and
            // takes the sign, and cells 0 and 1 stay empty.
            const int d = i - (n - int(digits.size()));
            QString s;
            if (d >= 0)
                s = digits.at(d);
            else if (negative && d == -1)
                s = QStringLiteral("负");
            if (!s.isEmpty())
                p.drawText(cell, Qt::AlignCenter, s);
        }
        return;
    }
    case ObjectKind::Barcode: {
        const ReportText &rt = m_texts.get(o.text);
        const QString code = (rt.isSingleExpression() ? formatValue(rt.value(ctx), o.format) : rt.evaluate(ctx, o.format)).trimmed();
        const QString widths = code128Widths(code);
        // Without a code to draw, the object still gets its frame.
        if (widths.isEmpty())
            break;
        int modules = 20;  // quiet zones of ten modules each side
        for (QChar c : widths)
            modules += c.digitValue();
        // The code fills the width of the object exactly. "AB" has 57 modules plus 20 of quiet
        // zone, so in a box 77 dots wide each module is one dot.
        const double m = r.width() / modules;
        double x = r.x() + 10 * m;
        // An outline would make the bars wider and the spaces narrower.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int i = 0; i < widths.size(); ++i) {
            const double w = widths.at(i).digitValue() * m;
            if (i % 2 == 0)
                p.drawRect(QRectF(x, r.y(), w, r.height()));
            x += w;
        }
        // The brush would otherwise stay set for the objects painted after this one.
        p.setBrush(Qt::NoBrush);
        break;
    }
    case ObjectKind::Text: {
        const ReportText &rt = m_texts.get(o.text);
        // A single expression keeps its type until formatValue applies the object's format; mixed
        // text is put together by evaluate.
        const QString text = rt.isSingleExpression() ? formatValue(rt.value(ctx), o.format) : rt.evaluate(ctx, o.format);
        if (!text.isEmpty()) {
            p.setFont(reportFont(o));
            p.setPen(Qt::black);
            // The side padding that measureStretch takes off the width when it wraps the text.
            const double pad = 0.5 * dpm;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            p.drawText(inner, o.align | (o.wordWrap ? Qt::TextWordWrap : 0), text);
        }
        break;
    }
    }
    if (o.frame && penW > 0) {
        p.setPen(pen);
        if (o.frame & FrameLeft)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & FrameTop)
            p.drawLine(r.topLeft(), r.topRight());
        if (o.frame & FrameRight)
            p.drawLine(r.topRight(), r.bottomRight());
        if (o.frame & FrameBottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// Paints one page on whatever device the painter is open on; a page out of range paints nothing.
// The painter's state is restored afterwards, so callers can go on with their own settings.
void ReportEngine::paintPage(QPainter &p, int page)
{
    if (!m_prepared)
        prepare();
    if (page < 0 || page >= m_pages.size())
        return;
    // Millimetres are scaled by the device's own resolution, about 11.81 dots each at 300 dpi, so
    // screen images, PDF and printer share this code.
    const double dpm = p.device()->logicalDpiX() / 25.4;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PlacedBand &pb : m_pages.at(page).bands) {
        const EvalContext ctx = context(pb, page);
        const double bx = m_layout.marginLeft, by = m_layout.marginTop + pb.y;
        for (const ReportObject &o : m_layout.bands.at(pb.band).objects) {
            const QRectF at = pb.placed(o.rect);
            const QRectF r((bx + at.x()) * dpm, (by + at.y()) * dpm, at.width() * dpm, at.height() * dpm);
            paintObject(p, o, r, ctx, dpm);
        }
    }
    p.restore();
}

// Renders a page to an image of the paper's size: 210 mm at 96 dpi becomes 210 / 25.4 * 96,
// rounded to 794 pixels.
QImage ReportEngine::pageImage(int page, double dpi)
{
    if (!m_prepared)
        prepare();
    const QSizeF mm = pageSizeMm();
    QImage img(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi), QImage::Format_RGB32);
    // paintPage reads the scale from the image, so the resolution must be set before painting or
    // the content would not fit the pixel size.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has undefined content, so the paper has to be painted first.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page);
    return img;
}

// Sends all the pages to a paged device, as used by both the PDF export and the printer. Throws
// ReportError when the device cannot be opened.
void ReportEngine::paintAll(QPagedPaintDevice *device, bool fullPageDevice)
{
    if (!m_prepared)
        prepare();
    Q_UNUSED(fullPageDevice);
    const QSizeF mm = m_layout.orientedPageSize();
    // The size is already turned for landscape, so the layout stays portrait; asking for landscape
    // as well would turn it twice. The margins are zero because paintPage adds the template's own.
    QPageLayout layout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    // The layout has to be set before the painter begins, since beginning starts the first page.
    device->setPageLayout(layout);
    QPainter p;
    if (!p.begin(device))
        throw ReportError(QStringLiteral("无法开始输出报表。"));
    for (int i = 0; i < pageCount(); ++i) {
        // begin has already opened the first page; a call before it would leave a blank sheet in
        // front.
        if (i > 0)
            device->newPage();
        paintPage(p, i);
    }
    p.end();
}

namespace {

// A file the engine exports is written under a temporary name beside path,
// its owner's alone, and takes path's place only when whole: a failed
// export leaves the older file of that name as it was.
void writeExport(const QString &path, const std::function<void(const QString &file)> &write)
{
    const FileWriteError failed = writePrivateFileVia(path, [&](const QString &temp) -> QString {
        // An error in the writer is handed back as a message instead of leaving through
        // writePrivateFileVia. An empty string means success, and a failure is thrown again below
        // with the path and the reason.
        try {
            write(temp);
            return {};
        } catch (const ReportError &e) {
            return e.message();
        }
    });
    if (failed)
        throw ReportError(QStringLiteral("无法写入文件：") + path + QStringLiteral("（") + ui::fileWriteReason(failed) +
                          QStringLiteral("）"));
}

}  // namespace

void ReportEngine::exportPdf(const QString &path, int dpi)
{
    if (!m_prepared)
        prepare();
    writeExport(path, [&](const QString &file) {
        {
            // The writer lives in its own block: its destructor runs, and lets go of the file,
            // before the file is read back.
            QPdfWriter w(file);
            w.setResolution(dpi);
            w.setCreator(QStringLiteral("Kelvo"));
            w.setTitle(m_layout.title);
            paintAll(&w, true);
        }
        // The writer does not say when the disk took only part of it: a
        // whole file ends with its end-of-file mark.
        QFile f(file);
        // The mark has five bytes, so the last eight leave room for line ends after it. The size
        // test comes before the seek, which would otherwise go to a negative position in a short
        // file.
        const qint64 size = f.size();
        if (!f.open(QIODevice::ReadOnly) || size < 8 || !f.seek(size - 8) || !f.read(8).contains("%%EOF"))
            throw ReportError(QStringLiteral("无法写入文件：") + path);
    });
}

// Writes one image per page and returns the names. The first page takes the path itself and the
// others add their number: three pages to "r.png" give "r.png", "r_2.png" and "r_3.png". Each file
// is replaced on its own, so pages written before a failure stay.
QStringList ReportEngine::exportImages(const QString &path, const char *format, double dpi)
{
    if (!m_prepared)
        prepare();
    QStringList files;
    const QFileInfo fi(path);
    for (int i = 0; i < pageCount(); ++i) {
        const QString file = i == 0 ? path
                                    : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('_') +
                                          QString::number(i + 1) + QLatin1Char('.') + fi.suffix();
        writeExport(file, [&](const QString &temp) {
            if (!pageImage(i, dpi).save(temp, format))
                throw ReportError(QStringLiteral("无法写入文件：") + file);
        });
        files.append(file);
    }
    return files;
}

// Line breaks are replaced after escaping; the other way round the inserted tags would be escaped
// too and show up as text.
static QString htmlEscape(const QString &s) { return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); }

// Writes each page as a box of the paper's size, with one SVG layer for lines and rectangles and
// positioned elements for the rest. The document is built in memory first, so an error in an
// expression is thrown before the file is touched.
void ReportEngine::exportHtml(const QString &path)
{
    if (!m_prepared)
        prepare();
    QString out;
    QTextStream s(&out);
    const QSizeF mm = pageSizeMm();
    // Two decimals and always a decimal point, whatever the locale, as CSS and SVG need.
    auto n = [](double v) { return QString::number(v, 'f', 2); };
    s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << htmlEscape(m_layout.title) << "</title>\n"
      << "<style>body{background:#eee}.page{position:relative;background:#fff;margin:8mm auto;width:" << n(mm.width())
      << "mm;height:" << n(mm.height()) << "mm;overflow:hidden}"
      << ".o{position:absolute;box-sizing:border-box;overflow:hidden;display:flex;padding:0 0.5mm;border:0 solid #000}"
      << "svg{position:absolute;left:0;top:0}</style></head><body>\n";
    for (int pg = 0; pg < pageCount(); ++pg) {
        s << "<div class=\"page\">\n<svg width=\"" << n(mm.width()) << "mm\" height=\"" << n(mm.height())
          << "mm\" viewBox=\"0 0 " << n(mm.width()) << ' ' << n(mm.height()) << "\">";
        // Other objects are collected apart while the page's svg element is still open in s, and
        // follow once it is closed. Shapes therefore lie beneath text and pictures, whatever their
        // order in the band.
        QString objects;
        QTextStream os(&objects);
        for (const PlacedBand &pb : m_pages.at(pg).bands) {
            const EvalContext ctx = context(pb, pg);
            for (const ReportObject &o : m_layout.bands.at(pb.band).objects) {
                const QRectF r = pb.placed(o.rect).translated(m_layout.marginLeft, m_layout.marginTop + pb.y);
                // At least 0.1 mm, so that a stroke of width 0 does not vanish in the browser.
                const QString sw = n(std::max(0.1, o.frameWidth));
                if (o.kind == ObjectKind::Line) {
                    s << "<line x1=\"" << n(r.left()) << "\" y1=\"" << n(r.top()) << "\" x2=\"" << n(r.right())
                      << "\" y2=\"" << n(r.bottom()) << "\" stroke=\"black\" stroke-width=\"" << sw << "\"/>";
                    continue;
                }
                if (o.kind == ObjectKind::Rect) {
                    s << "<rect x=\"" << n(r.left()) << "\" y=\"" << n(r.top()) << "\" width=\"" << n(r.width())
                      << "\" height=\"" << n(r.height()) << "\" fill=\"none\" stroke=\"black\" stroke-width=\"" << sw << "\"/>";
                    continue;
                }
                const QString box = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                                        .arg(n(r.left()), n(r.top()), n(r.width()), n(r.height()));
                if (o.kind == ObjectKind::Picture) {
                    QByteArray bytes = o.image;
                    if (!o.text.trimmed().isEmpty()) {
                        const QVariant v = m_texts.get(o.text.contains(QLatin1Char('[')) ? o.text : QLatin1Char('[') + o.text + QLatin1Char(']')).value(ctx);
                        bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
                    }
                    // The picture is decoded and written again as PNG, because the data address
                    // names that type while the source bytes may be in another image format. Bytes
                    // that do not decode leave the picture out.
                    QImage img;
                    if (!bytes.isEmpty() && img.loadFromData(bytes)) {
                        QByteArray png;
                        QBuffer buf(&png);
                        buf.open(QIODevice::WriteOnly);
                        img.save(&buf, "PNG");
                        os << "<img style=\"position:absolute;object-fit:contain;" << box << "\" src=\"data:image/png;base64,"
                           << QString::fromLatin1(png.toBase64()) << "\">\n";
                    }
                    continue;
                }
                QString text;
                QString style = box;
                if (o.kind == ObjectKind::ChineseMoney) {
                    const QString expr = o.text.contains(QLatin1Char('[')) ? o.text : QLatin1Char('[') + o.text + QLatin1Char(']');
                    text = ChineseMoney(m_texts.get(expr).value(ctx));
                    // The amount is one bordered box with its text to the right, not split into
                    // cells as on paper.
                    style += QStringLiteral("border-width:%1mm;justify-content:flex-end;").arg(sw);
                } else {
                    const ReportText &rt = m_texts.get(o.text);
                    text = rt.isSingleExpression() ? formatValue(rt.value(ctx), o.format) : rt.evaluate(ctx, o.format);
                    style += QStringLiteral("border-width:%1mm %2mm %3mm %4mm;")
                                 .arg((o.frame & FrameTop) ? sw : QStringLiteral("0"), (o.frame & FrameRight) ? sw : QStringLiteral("0"),
                                      (o.frame & FrameBottom) ? sw : QStringLiteral("0"), (o.frame & FrameLeft) ? sw : QStringLiteral("0"));
                    // The align value holds Qt's alignment flags. The low four bits are
                    // horizontal, 0x2 right and 0x4 centre; the mask 0xe0 below picks the vertical
                    // ones, 0x20 top and 0x40 bottom. Centred text is 0x84: h is 0x4, and v is
                    // 0x80, which falls to the centre case.
                    const int h = o.align & 0xf;
                    style += h == 0x2 ? QStringLiteral("justify-content:flex-end;")
                                      : (h == 0x4 ? QStringLiteral("justify-content:center;") : QString());
                    const int v = o.align & 0xe0;
                    style += v == 0x20 ? QStringLiteral("align-items:flex-start;")
                                       : (v == 0x40 ? QStringLiteral("align-items:flex-end;") : QStringLiteral("align-items:center;"));
                    // A browser wraps by default, so text without word wrap has to forbid it.
                    if (!o.wordWrap)
                        style += QStringLiteral("white-space:nowrap;");
                }
                style += QStringLiteral("font-family:'%1';font-size:%2pt;").arg(o.fontFamily, n(o.fontSize));
                if (o.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (o.italic)
                    style += QStringLiteral("font-style:italic;");
                if (o.underline)
                    style += QStringLiteral("text-decoration:underline;");
                os << "<div class=\"o\" style=\"" << style << "\">" << htmlEscape(text) << "</div>\n";
            }
        }
        // Flushed before objects is read, so that nothing is left behind in the stream.
        os.flush();
        s << "</svg>\n" << objects << "</div>\n";
    }
    s << "</body></html>\n";
    s.flush();
    if (const FileWriteError failed = writePrivateFile(path, out.toUtf8()))
        throw ReportError(QStringLiteral("无法写入文件：") + path + QStringLiteral("（") + ui::fileWriteReason(failed) +
                          QStringLiteral("）"));
}

// writeXlsx opens its file by name, so it is simply given the temporary one.
void ReportEngine::exportXlsx(const QString &path)
{
    writeExport(path, [&](const QString &file) { writeXlsx(file); });
}

// Turns the layout into a grid: the left edges of texts become columns, and texts of a band that
// share a top edge become a row. Rows run on through all the pages.
void ReportEngine::writeXlsx(const QString &path)
{
    if (!m_prepared)
        prepare();
    // Columns: the distinct left edges of every text on the layout.
    std::set<long> edges;
    // Edges are kept in tenths of a millimetre, so positions that differ only slightly share a
    // column: 11.96 and 12.04 both give 120. The set also sorts them, which the binary search
    // below relies on.
    for (const ReportBand &b : m_layout.bands)
        for (const ReportObject &o : b.objects)
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::ChineseMoney)
                edges.insert(std::lround(o.rect.x() * 10));
    const std::vector<long> cols(edges.begin(), edges.end());
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        throw ReportError(QStringLiteral("无法写入文件：") + path);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    // A column reaches to the next edge, the last one to the end of the content. Two millimetres
    // count as one character: edges at 10 and 50 mm give a width of 20, and narrow gaps get at
    // least 4.
    for (size_t c = 0; c < cols.size(); ++c) {
        const double right = c + 1 < cols.size() ? cols[c + 1] / 10.0 : m_layout.contentWidth();
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, (right - cols[c] / 10.0) / 2.0), nullptr);
    }
    lxw_row_t row = 0;
    for (int pg = 0; pg < pageCount(); ++pg) {
        for (const PlacedBand &pb : m_pages.at(pg).bands) {
            const ReportBand &band = m_layout.bands.at(pb.band);
            // A sheet is one long page: headers once, no page footers.
            if (band.type == BandType::PageFooter)
                continue;
            if (pg > 0 && (band.type == BandType::PageHeader || band.type == BandType::ColumnHeader))
                continue;
            const EvalContext ctx = context(pb, pg);
            // Texts of the band by their top edge in tenths of a millimetre; the map gives them
            // from top to bottom. A band without texts adds no row.
            std::map<long, QList<const ReportObject *>> lines;
            for (const ReportObject &o : band.objects)
                if (o.kind == ObjectKind::Text || o.kind == ObjectKind::ChineseMoney)
                    lines[std::lround(o.rect.y() * 10)].append(&o);
            for (const auto &line : lines) {
                for (const ReportObject *o : line.second) {
                    // Always an exact hit, since the same rounding of the same objects filled the
                    // columns.
                    const auto it = std::lower_bound(cols.begin(), cols.end(), std::lround(o->rect.x() * 10));
                    const lxw_col_t col = lxw_col_t(it - cols.begin());
                    const ReportText &rt = m_texts.get(o->kind == ObjectKind::ChineseMoney && !o->text.contains(QLatin1Char('['))
                                                           ? QLatin1Char('[') + o->text + QLatin1Char(']')
                                                           : o->text);
                    QVariant v = rt.value(ctx, o->format);
                    if (o->kind == ObjectKind::ChineseMoney)
                        v = ChineseMoney(v);
                    lxw_format *fmt = o->bold ? bold : nullptr;
                    const int t = v.typeId();
                    // Only a lone numeric expression without a format becomes a number cell that
                    // the sheet can calculate with. A formatted value is written as text, so that
                    // it looks as it does in the report.
                    if (rt.isSingleExpression() && o->format.isEmpty() &&
                        (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float))
                        worksheet_write_number(ws, row, col, v.toDouble(), fmt);
                    else {
                        const QString text = rt.isSingleExpression() ? formatValue(v, o->format) : v.toString();
                        if (!text.isEmpty())
                            worksheet_write_string(ws, row, col, text.toUtf8().constData(), fmt);
                    }
                }
                ++row;
            }
        }
    }
    // Closing is what writes the workbook to disk, so errors in writing show up here.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("无法写入文件：") + path);
}

// Full page mode puts the origin at the paper's edge, not at the printable area. paintPage counts
// its margins from there, so the output would otherwise be shifted.
void ReportEngine::print(QPrinter *printer)
{
    printer->setFullPage(true);
    printer->setDocName(m_layout.title);
    paintAll(printer, true);
}

}  // namespace kelvo::report
