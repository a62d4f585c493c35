/*
 * Implements the template model of a report: names of bands and objects, comparison, page
 * geometry, the XML form, size limits and layouts built from data. toXml and fromXml mirror each
 * other and share the name tables, so an attribute added to one needs its counterpart in the
 * other. A template with an automatic layout needs no bands of its own; expanded returns a copy
 * with bands made from the data's fields. Lengths are in millimetres and font sizes in points.
 * Input that is malformed or over a limit is reported by throwing ReportError.
 */
#include "report/reporttemplate.h"

#include "report/reportdata.h"
#include "report/reportexpr.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace kelvo::report {

namespace {

// name is the word written to the XML and looked up by fromXml, so changing one makes saved
// templates unreadable; caption plays no part in that lookup.
struct BandName {
    BandType type;
    const char *name;
    const char *caption;
};

const BandName kBandNames[] = {
    {BandType::ReportTitle, "ReportTitle", "报表标题"},
    {BandType::PageHeader, "PageHeader", "页眉"},
    {BandType::ColumnHeader, "ColumnHeader", "栏目标题"},
    {BandType::GroupHeader, "GroupHeader", "分组页眉"},
    {BandType::Detail, "Detail", "数据行"},
    {BandType::GroupFooter, "GroupFooter", "分组页脚"},
    {BandType::Summary, "Summary", "报表合计"},
    {BandType::PageFooter, "PageFooter", "页脚"},
};

// Indexed by the enum's number, so the order must be that of ObjectKind and a new kind needs its
// name at the matching place. These words are also the kind attribute in the XML.
const char *kKindNames[] = {"Text", "Line", "Rect", "Picture", "ChineseMoney", "Barcode"};

QString num(double v) { return QString::number(v, 'g', 10); }

}  // namespace

QString bandTypeName(BandType t)
{
    for (const auto &b : kBandNames)
        if (b.type == t)
            return QLatin1String(b.name);
    return {};
}

// *t is written only on a match; on false the caller's value stands. Matching is case-sensitive.
bool bandTypeFromName(const QString &name, BandType *t)
{
    for (const auto &b : kBandNames)
        if (name == QLatin1String(b.name)) {
            *t = b.type;
            return true;
        }
    return false;
}

QString bandTypeCaption(BandType t)
{
    for (const auto &b : kBandNames)
        if (b.type == t)
            return QString::fromUtf8(b.caption);
    return {};
}

QString objectKindName(ObjectKind k) { return QLatin1String(kKindNames[int(k)]); }

bool objectKindFromName(const QString &name, ObjectKind *k)
{
    for (int i = 0; i < int(std::size(kKindNames)); ++i)
        if (name == QLatin1String(kKindNames[i])) {
            *k = ObjectKind(i);
            return true;
        }
    return false;
}

QFont ReportObject::font() const
{
    QFont f(fontFamily);
    f.setPointSizeF(fontSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

void ReportObject::setFont(const QFont &f)
{
    fontFamily = f.family();
    // A font sized in pixels reports a point size of -1; 10 pt is taken then, so that font() gets
    // a positive size.
    fontSize = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    bold = f.bold();
    italic = f.italic();
    underline = f.underline();
}

// A field added to ReportObject must be added here too, or objects that differ only in it count as
// equal. The comparisons of bands and templates below follow the same pattern, and the order of
// their lists matters.
bool ReportObject::operator==(const ReportObject &o) const
{
    return kind == o.kind && rect == o.rect && text == o.text && fontFamily == o.fontFamily &&
           fontSize == o.fontSize && bold == o.bold && italic == o.italic && underline == o.underline &&
           align == o.align && wordWrap == o.wordWrap && frame == o.frame && frameWidth == o.frameWidth &&
           format == o.format && image == o.image && moneyCells == o.moneyCells;
}

bool ReportBand::operator==(const ReportBand &o) const
{
    return type == o.type && height == o.height && expression == o.expression && objects == o.objects;
}

// pageSize may be stored either way round, as orientation alone decides: 297 x 210 with portrait
// gives 210 x 297. Code that needs the page as laid out must use this and not pageSize.
QSizeF ReportTemplate::orientedPageSize() const
{
    const double a = std::min(pageSize.width(), pageSize.height());
    const double b = std::max(pageSize.width(), pageSize.height());
    return orientation == QPageLayout::Landscape ? QSizeF(b, a) : QSizeF(a, b);
}

// A page of 210 x 297 with side margins of 15 leaves 180 mm in portrait and 267 in landscape.
double ReportTemplate::contentWidth() const { return orientedPageSize().width() - marginLeft - marginRight; }
double ReportTemplate::contentHeight() const { return orientedPageSize().height() - marginTop - marginBottom; }

bool ReportTemplate::operator==(const ReportTemplate &o) const
{
    return title == o.title && pageSize == o.pageSize && orientation == o.orientation &&
           marginLeft == o.marginLeft && marginTop == o.marginTop && marginRight == o.marginRight &&
           marginBottom == o.marginBottom && autoLayout == o.autoLayout && bands == o.bands;
}

// Starting again at the last hit plus one finds further bands of the same type; -1 ends the
// search.
int ReportTemplate::bandIndex(BandType t, int from) const
{
    for (int i = from; i < bands.size(); ++i)
        if (bands.at(i).type == t)
            return i;
    return -1;
}

// Gives the first band of the type. The pointer leads into the list, so do not keep it across a
// change to bands.
ReportBand *ReportTemplate::band(BandType t)
{
    const int i = bandIndex(t);
    return i < 0 ? nullptr : &bands[i];
}

static const char *autoName(AutoLayout a)
{
    switch (a) {
    case AutoLayout::List:
        return "list";
    case AutoLayout::Document:
        return "document";
    default:
        return "none";
    }
}

QByteArray ReportTemplate::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("KelvoReport"));
    w.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    w.writeAttribute(QStringLiteral("title"), title);
    w.writeAttribute(QStringLiteral("auto"), QLatin1String(autoName(autoLayout)));
    // The attributes that follow still belong to this element, as the writer keeps it open until
    // something else is written.
    w.writeEmptyElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("width"), num(pageSize.width()));
    w.writeAttribute(QStringLiteral("height"), num(pageSize.height()));
    w.writeAttribute(QStringLiteral("orientation"),
                     orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), num(marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(marginTop));
    w.writeAttribute(QStringLiteral("right"), num(marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(marginBottom));
    for (const ReportBand &b : bands) {
        w.writeStartElement(QStringLiteral("Band"));
        w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.expression.isEmpty())
            w.writeAttribute(QStringLiteral("expression"), b.expression);
        for (const ReportObject &o : b.objects) {
            w.writeStartElement(QStringLiteral("Object"));
            w.writeAttribute(QStringLiteral("kind"), objectKindName(o.kind));
            w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
            w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
            w.writeAttribute(QStringLiteral("w"), num(o.rect.width()));
            w.writeAttribute(QStringLiteral("h"), num(o.rect.height()));
            w.writeAttribute(QStringLiteral("font"), o.fontFamily);
            w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
            w.writeAttribute(QStringLiteral("bold"), QString::number(int(o.bold)));
            w.writeAttribute(QStringLiteral("italic"), QString::number(int(o.italic)));
            w.writeAttribute(QStringLiteral("underline"), QString::number(int(o.underline)));
            w.writeAttribute(QStringLiteral("align"), QString::number(o.align));
            w.writeAttribute(QStringLiteral("wrap"), QString::number(int(o.wordWrap)));
            w.writeAttribute(QStringLiteral("frame"), QString::number(o.frame));
            w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
            if (!o.format.isEmpty())
                w.writeAttribute(QStringLiteral("format"), o.format);
            // Left out for the other kinds, which therefore read back with 11 cells.
            if (o.kind == ObjectKind::ChineseMoney)
                w.writeAttribute(QStringLiteral("cells"), QString::number(o.moneyCells));
            w.writeTextElement(QStringLiteral("Text"), o.text);
            // Raw image bytes cannot stand in XML, hence Base64, which adds about a third to their
            // size.
            if (!o.image.isEmpty())
                w.writeTextElement(QStringLiteral("Image"), QString::fromLatin1(o.image.toBase64()));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

QString tooLargeText(qint64 bytes)
{
    return QStringLiteral("报表模板过大（%1 MB），超过了允许的%2 MB，无法使用。")
        .arg(QString::number(double(bytes) / (1024 * 1024), 'f', 1))
        .arg(kMaxTemplateBytes / (1024 * 1024));
}

QString tooManyObjectsText()
{
    return QStringLiteral("报表模板中的对象超过了允许的%1个，无法使用。").arg(kMaxTemplateObjects);
}

QString tooLongText()
{
    return QStringLiteral("报表模板中有一个对象的文字超过了允许的%1个字符，无法使用。").arg(kMaxObjectTextChars);
}

}  // namespace

void checkTemplateBytes(qint64 bytes)
{
    if (bytes > kMaxTemplateBytes)
        throw ReportError(tooLargeText(bytes));
}

// Applies to a template in memory the object limits that fromXml enforces while reading. Objects
// are counted over all bands together, so the limit is for their sum and not for each band;
// reaching it exactly is allowed.
void checkTemplateBounds(const ReportTemplate &t)
{
    qsizetype objects = 0;
    for (const ReportBand &b : t.bands) {
        objects += b.objects.size();
        if (objects > kMaxTemplateObjects)
            throw ReportError(tooManyObjectsText());
        for (const ReportObject &o : b.objects)
            if (o.text.size() > kMaxObjectTextChars || b.expression.size() > kMaxObjectTextChars)
                throw ReportError(tooLongText());
    }
}

// A wrong root, version, band type, object kind or cell count throws, while missing or malformed
// numbers take defaults and unknown elements are skipped. Each branch must leave the reader at the
// end of its element, because readNextStartElement returns false at an end tag and would finish
// the surrounding loop early.
ReportTemplate ReportTemplate::fromXml(const QByteArray &xml)
{
    // Measured first, so an oversized document is refused before any of it is parsed.
    checkTemplateBytes(xml.size());
    QXmlStreamReader r(xml);
    int objects = 0;
    ReportTemplate t;
    // An attribute that is missing or no number gives def: a band with height="abc" becomes 8 mm
    // high.
    auto d = [&](const QXmlStreamAttributes &a, const char *name, double def) {
        bool ok = false;
        const double v = a.value(QLatin1String(name)).toDouble(&ok);
        return ok ? v : def;
    };
    auto i = [&](const QXmlStreamAttributes &a, const char *name, int def) {
        bool ok = false;
        const int v = a.value(QLatin1String(name)).toInt(&ok);
        return ok ? v : def;
    };
    if (!r.readNextStartElement() || r.name() != QLatin1String("KelvoReport"))
        throw ReportError(QStringLiteral("报表模板格式不正确。"));
    {
        const auto a = r.attributes();
        // A missing version becomes 0 and is refused by the lower bound.
        const int version = i(a, "version", 0);
        if (version < 1 || version > FormatVersion)
            throw ReportError(QStringLiteral("不支持的报表模板版本：%1").arg(a.value(QLatin1String("version"))));
        t.title = a.value(QLatin1String("title")).toString();
        const QString au = a.value(QLatin1String("auto")).toString();
        t.autoLayout = au == QLatin1String("list")       ? AutoLayout::List
                       : au == QLatin1String("document") ? AutoLayout::Document
                                                         : AutoLayout::None;
    }
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Page")) {
            const auto a = r.attributes();
            t.pageSize = QSizeF(d(a, "width", 210), d(a, "height", 297));
            t.orientation = a.value(QLatin1String("orientation")) == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                                                 : QPageLayout::Portrait;
            t.marginLeft = d(a, "left", 15);
            t.marginTop = d(a, "top", 12);
            t.marginRight = d(a, "right", 15);
            t.marginBottom = d(a, "bottom", 12);
            // Without this the loop would meet the end tag of Page, stop there and leave the bands
            // after it unread.
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Band")) {
            ReportBand b;
            const auto a = r.attributes();
            if (!bandTypeFromName(a.value(QLatin1String("type")).toString(), &b.type))
                throw ReportError(QStringLiteral("报表模板中有未知的区域：%1").arg(a.value(QLatin1String("type"))));
            b.height = d(a, "height", 8);
            b.expression = a.value(QLatin1String("expression")).toString();
            if (b.expression.size() > kMaxObjectTextChars)
                throw ReportError(tooLongText());
            while (r.readNextStartElement()) {
                if (r.name() != QLatin1String("Object")) {
                    r.skipCurrentElement();
                    continue;
                }
                if (++objects > kMaxTemplateObjects)
                    throw ReportError(tooManyObjectsText());
                ReportObject o;
                const auto oa = r.attributes();
                if (!objectKindFromName(oa.value(QLatin1String("kind")).toString(), &o.kind))
                    throw ReportError(QStringLiteral("报表模板中有未知的对象：%1").arg(oa.value(QLatin1String("kind"))));
                o.rect = QRectF(d(oa, "x", 0), d(oa, "y", 0), d(oa, "w", 20), d(oa, "h", 5));
                if (oa.hasAttribute(QLatin1String("font")))
                    o.fontFamily = oa.value(QLatin1String("font")).toString();
                o.fontSize = d(oa, "size", 10);
                o.bold = i(oa, "bold", 0) != 0;
                o.italic = i(oa, "italic", 0) != 0;
                o.underline = i(oa, "underline", 0) != 0;
                o.align = i(oa, "align", o.align);
                o.wordWrap = i(oa, "wrap", 0) != 0;
                o.frame = i(oa, "frame", 0);
                o.frameWidth = d(oa, "frameWidth", 0.2);
                o.format = oa.value(QLatin1String("format")).toString();
                o.moneyCells = i(oa, "cells", 11);
                // Tested for every kind, not only ChineseMoney. A missing or non-numeric count has
                // become 11 by now, while "0" throws. At most 20 characters of the bad value go
                // into the message.
                if (o.moneyCells < 1 || o.moneyCells > kMaxMoneyCells)
                    throw ReportError(QStringLiteral("报表模板中金额格数应为1至%1：%2")
                                          .arg(kMaxMoneyCells)
                                          .arg(oa.value(QLatin1String("cells")).left(20)));
                while (r.readNextStartElement()) {
                    if (r.name() == QLatin1String("Text")) {
                        o.text = r.readElementText();
                        if (o.text.size() > kMaxObjectTextChars)
                            throw ReportError(tooLongText());
                    }
                    else if (r.name() == QLatin1String("Image"))
                        o.image = QByteArray::fromBase64(r.readElementText().toLatin1());
                    else
                        r.skipCurrentElement();
                }
                b.objects.append(o);
            }
            t.bands.append(b);
        } else {
            r.skipCurrentElement();
        }
    }
    // A syntax error or a cut-off document ends the loops just like a regular end, so this test is
    // what keeps a half-read template from being returned.
    if (r.hasError())
        throw ReportError(QStringLiteral("报表模板格式不正确：") + r.errorString());
    return t;
}

// Carries no bands; expanded lays them out from the fields of the data at hand.
ReportTemplate makeListTemplate()
{
    ReportTemplate t;
    t.title = QStringLiteral("pub");
    t.autoLayout = AutoLayout::List;
    return t;
}

ReportTemplate makeDocumentTemplate()
{
    ReportTemplate t;
    t.title = QStringLiteral("tbpub");
    t.autoLayout = AutoLayout::Document;
    return t;
}

// ---------------------------------------------------------------------------
// Automatic layouts

namespace {

// Rough width of a text in mm at a font size (CJK characters count double).
double textWidthMm(const QString &s, double pt)
{
    double units = 0;
    for (const QChar c : s)
        units += c.unicode() > 0x2e80 ? 1.0 : 0.55;
    // One point is 0.3528 mm, and 2 mm are padding. At 9 pt "Amount" has 6 x 0.55 = 3.3 units and
    // gives about 12.5 mm; "公司名称" has 4 units and gives about 14.7.
    return units * pt * 0.3528 + 2;
}

// Decides whether a column may get a total. Being numeric is not enough: at least one row must
// hold a floating-point value, so a field with only whole-number values gets none, and neither
// does any field when there are no rows.
bool summable(const ReportData &data, int f)
{
    if (!data.isNumeric(f))
        return false;
    for (int r = 0; r < data.rowCount(); ++r) {
        const QVariant v = data.value(r, f);
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return true;
    }
    return false;
}

// A quantity: quantities of different units (箱, 瓶, 个) add up to no
// figure a reader can use.
bool quantityField(const ReportData &data, int f)
{
    const QString caption = data.caption(f);
    return data.fieldName(f).contains(QLatin1String("quantity"), Qt::CaseInsensitive) ||
           caption.contains(QStringLiteral("数量")) || caption.contains(QStringLiteral("总量"));
}

// The field that holds each row's unit, -1 when the data have none.
int unitField(const ReportData &data)
{
    // The names of all fields are tried before any caption. The pattern is anchored at both ends,
    // so Unit and ItemUnit match but UnitPrice does not.
    static const QRegularExpression unit(QStringLiteral("^(item)?unit$"), QRegularExpression::CaseInsensitiveOption);
    for (int f = 0; f < data.fieldCount(); ++f)
        if (unit.match(data.fieldName(f)).hasMatch())
            return f;
    for (int f = 0; f < data.fieldCount(); ++f)
        if (data.caption(f) == QStringLiteral("单位"))
            return f;
    return -1;
}

// Anchored only at the start: UnitPrice, ItemName and Amount2 match, TotalAmount does not. In a
// document such fields become table columns even when their value is the same in every row.
bool lineLikeName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral("^(r?itm|estitm|item|quantity|unitprice|price|discount|tax|amount|unit|spec)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

ReportObject textObject(const QRectF &r, const QString &text, double size, int align, int frame = 0, bool bold = false)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = r;
    o.text = text;
    o.fontSize = size;
    o.align = align;
    o.frame = frame;
    o.bold = bold;
    return o;
}

// Amount gives [Amount]; a name with other characters is quoted and its quotes doubled, so 单价
// gives ["单价"] and a"b gives ["a""b"]. The brackets are part of the result, and callers that put
// it inside a function strip them with mid(1).chopped(1).
QString fieldRef(const ReportData &data, int f)
{
    const QString n = data.fieldName(f);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(n).hasMatch())
        return QLatin1Char('[') + n + QLatin1Char(']');
    return QStringLiteral("[\"") + QString(n).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\"]");
}

constexpr int AlignLeftV = 0x1 | 0x80;
constexpr int AlignRightV = 0x2 | 0x80;
constexpr int AlignCenterV = 0x4 | 0x80;

}  // namespace

// Chooses the columns, measures and fits them, then builds the title, column header, detail,
// summary and page footer. A list puts every non-binary field in the table; a document moves
// fields that do not belong to its lines into the title. The template itself stays unchanged, so a
// switch to landscape exists only in the copy and other data can give another layout.
ReportTemplate ReportTemplate::expanded(const ReportData &data) const
{
    if (autoLayout == AutoLayout::None)
        return *this;
    ReportTemplate t = *this;
    // Marks the copy as done, so expanding it again returns it as it is. Bands the automatic
    // template already had are dropped.
    t.autoLayout = AutoLayout::None;
    t.bands.clear();
    const bool document = autoLayout == AutoLayout::Document;

    // Which fields become columns.
    QList<int> columns, headerFields;
    for (int f = 0; f < data.fieldCount(); ++f) {
        if (data.isBinary(f))
            continue;
        if (!document) {
            columns.append(f);
            continue;
        }
        // Also true with one row or none, as there is nothing to compare; the name alone then
        // decides. With three rows for one customer, the customer goes to the title, while a
        // warehouse that differs becomes a column.
        bool constant = true;
        for (int r = 1; r < data.rowCount() && constant; ++r)
            constant = data.value(r, f) == data.value(0, f);
        const bool line = lineLikeName(data.fieldName(f)) || (data.rowCount() > 1 && !constant);
        (line ? columns : headerFields).append(f);
    }
    // A document in which no field qualified as a column would have an empty table, so its header
    // fields become the columns instead.
    if (columns.isEmpty()) {
        columns = headerFields;
        headerFields.clear();
    }

    // Column widths from captions and values, fitted to the page.
    double fontSize = 9;
    QList<double> widths;
    // Only the first 200 rows are measured, which bounds the work, and a column claims 60 mm at
    // most. A longer value further down has no influence on the width.
    for (int f : columns) {
        double w = textWidthMm(data.caption(f), fontSize);
        for (int r = 0; r < std::min(200, data.rowCount()); ++r)
            w = std::max(w, textWidthMm(formatValue(data.value(r, f)), fontSize));
        widths.append(std::min(w, 60.0));
    }
    double total = 0;
    for (double w : widths)
        total += w;
    // Must come before avail is read, since contentWidth depends on the orientation. With 180 mm
    // available in portrait and 267 in landscape, columns of 200 mm turn the page and then fit.
    if (total > t.contentWidth() && t.orientation == QPageLayout::Portrait)
        t.orientation = QPageLayout::Landscape;
    const double avail = t.contentWidth();
    if (total > avail) {
        // For 300 mm of columns on 267, font and widths shrink by 0.89 and 9 pt becomes about 8.
        // The font stops at 6 pt while the widths go on shrinking, so the table still ends at
        // avail.
        fontSize = std::max(6.0, fontSize * avail / total);
        for (double &w : widths)
            w *= avail / total;
    } else if (total > 0) {
        // A document's table spans the page; a list widens up to half again.
        const double f = document ? avail / total : std::min(1.5, avail / total);
        // Columns of 100 mm on 180 grow by 1.8 in a document but by 1.5 in a list, which then
        // covers 150 mm. The total is zero only without columns, and the condition above avoids
        // dividing by it.
        for (double &w : widths)
            w *= f;
    }

    // 1.6 times the font size: 9 pt gives 5.08 mm, while 8 pt would give about 4.5 and is raised
    // to 5.
    const double rowH = std::max(5.0, fontSize * 0.3528 * 1.6);
    const int cellFrame = document ? FrameAll : 0;

    // Title (and the document's header fields).
    ReportBand title;
    title.type = BandType::ReportTitle;
    double y = 0;
    title.objects.append(textObject(QRectF(0, y, avail, 7), QStringLiteral("[公司名称]"), 12, AlignCenterV, 0, true));
    y += 7;
    ReportObject name = textObject(QRectF(0, y, avail, 9), QStringLiteral("[报表名称]"), 16, AlignCenterV, 0, true);
    name.underline = document;
    title.objects.append(name);
    y += 11;
    if (!headerFields.isEmpty()) {
        const int perLine = 3;
        const double cw = avail / perLine;
        for (int i = 0; i < headerFields.size(); ++i) {
            const int f = headerFields.at(i);
            const QRectF r((i % perLine) * cw, y + (i / perLine) * 6, cw, 6);
            title.objects.append(textObject(r, data.caption(f) + QStringLiteral("：") + fieldRef(data, f), 9, AlignLeftV));
        }
        // Rounds the number of lines up: 4 fields need (4 + 2) / 3 = 2 lines, so y grows from 18
        // by 13 and the title is 31 mm high.
        y += ((headerFields.size() + perLine - 1) / perLine) * 6 + 1;
    }
    title.height = y;
    t.bands.append(title);

    ReportBand colHeader, detail, summary;
    colHeader.type = BandType::ColumnHeader;
    detail.type = BandType::Detail;
    summary.type = BandType::Summary;
    colHeader.height = detail.height = summary.height = rowH;
    double x = 0;
    QList<int> sums;
    const int unit = unitField(data);
    // One pass fills three bands with the same x and width, which keeps caption, value and sum
    // aligned.
    for (int i = 0; i < columns.size(); ++i) {
        const int f = columns.at(i);
        const double w = widths.at(i);
        const bool numeric = data.isNumeric(f);
        const int align = numeric ? AlignRightV : AlignLeftV;
        ReportObject h = textObject(QRectF(x, 0, w, rowH), data.caption(f), fontSize, AlignCenterV,
                                    document ? FrameAll : (FrameTop | FrameBottom), true);
        colHeader.objects.append(h);
        detail.objects.append(textObject(QRectF(x, 0, w, rowH), fieldRef(data, f), fontSize, align, cellFrame));
        QString sumText;
        // The reference goes inside a function call, so its own brackets must go: [Amount] becomes
        // Amount.
        const QString ref = fieldRef(data, f).mid(1).chopped(1);
        if (summable(data, f) && quantityField(data, f)) {
            // Quantities add up only when every row has one unit, and
            // without the units nothing says that they do.
            if (unit >= 0)
                sumText = QStringLiteral("[SUMONEUNIT(") + ref + QStringLiteral(", ") +
                          fieldRef(data, unit).mid(1).chopped(1) + QStringLiteral(")]");
        } else if (summable(data, f)) {
            sumText = QStringLiteral("[SUM(") + ref + QStringLiteral(")]");
            sums.append(f);
        }
        // The label needs a free cell: when the first column has a total of its own, no 合计
        // appears.
        if (sumText.isEmpty() && i == 0)
            sumText = QStringLiteral("合计");
        summary.objects.append(textObject(QRectF(x, 0, w, rowH), sumText, fontSize, sumText == QStringLiteral("合计") ? AlignCenterV : align,
                                          document ? FrameAll : FrameTop, true));
        x += w;
    }
    if (document && !sums.isEmpty()) {
        const QString last = fieldRef(data, sums.last()).mid(1).chopped(1);
        summary.objects.append(textObject(QRectF(0, rowH + 1, avail, rowH), QStringLiteral("大写金额：[ChineseMoney(SUM(") + last + QStringLiteral("))]"),
                                          fontSize, AlignLeftV));
        // The row of sums, a gap of 1 mm, the extra row and 1 mm below it: with rows of 5.08 mm,
        // 12.16 in all.
        summary.height = 2 * rowH + 2;
    }
    t.bands.append(colHeader);
    t.bands.append(detail);
    t.bands.append(summary);

    ReportBand footer;
    footer.type = BandType::PageFooter;
    footer.height = 7;
    footer.objects.append(textObject(QRectF(0, 1, avail / 2, 6), QStringLiteral("制表人：[制表人]"), 9, AlignLeftV));
    footer.objects.append(textObject(QRectF(avail / 2, 1, avail / 2, 6), QStringLiteral("第[PAGE]页 共[PAGECOUNT]页"), 9, AlignRightV));
    t.bands.append(footer);
    return t;
}

}  // namespace kelvo::report
