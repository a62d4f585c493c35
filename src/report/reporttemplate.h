#pragma once
// Report templates: page set-up, bands and the objects placed on them.
// Stored as a small versioned XML document ("KelvoReport"), in ReportTable's
// ReportFileName or in a ".rmf" file beside the program. All measures are
// millimetres; object positions are relative to their band.

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace kelvo::report {

class ReportData;

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter,
};

QString bandTypeName(BandType t);             // "ReportTitle" ...
bool bandTypeFromName(const QString &name, BandType *t);
QString bandTypeCaption(BandType t);          // "报表标题" ... (designer)

// Barcode: one expression drawn as a Code 128 symbol (code set B) filling
// its rectangle, quiet zones included.
enum class ObjectKind { Text, Line, Rect, Picture, ChineseMoney, Barcode };

QString objectKindName(ObjectKind k);
bool objectKindFromName(const QString &name, ObjectKind *k);

// Sides of a frame.
enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

// The most digit cells of an amount in boxes: more than any amount has.
constexpr int kMaxMoneyCells = 20;

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;            // mm, relative to the band's top-left corner
    // Text: literal text with expressions in square brackets, e.g.
    // "合计：[SUM(Amount)]". Picture and ChineseMoney: one expression
    // (a blob field for pictures, a number for the money cell).
    QString text;
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
    double fontSize = 10;   // points
    bool bold = false, italic = false, underline = false;
    int align = 0x1 | 0x80;  // Qt::AlignLeft | Qt::AlignVCenter
    bool wordWrap = false;
    int frame = 0;           // FrameSide bits
    double frameWidth = 0.2; // mm; also the pen of lines and rectangles
    QString format;          // numbers: "0.00", "#,##0.00"; empty: as is
    QByteArray image;        // picture without expression: the image itself
    int moneyCells = 11;     // ChineseMoney: digit cells (last two are 角 and 分), 1 to kMaxMoneyCells

    QFont font() const;
    void setFont(const QFont &f);
    bool operator==(const ReportObject &o) const;
};

struct ReportBand {
    BandType type = BandType::Detail;
    double height = 8;       // mm
    QString expression;      // group bands: the value that starts a new group
    QList<ReportObject> objects;
    bool operator==(const ReportBand &o) const;
};

// Layout a template produces by itself from the data set's fields.
enum class AutoLayout {
    None,      // designed by hand
    List,      // every field a column, numeric columns summed
    Document,  // fields equal on every row above the table, the others as columns
};

class ReportTemplate {
public:
    static constexpr int FormatVersion = 1;

    QString title;  // informational
    QSizeF pageSize{210, 297};  // mm, portrait sides
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginLeft = 15, marginTop = 12, marginRight = 15, marginBottom = 12;
    AutoLayout autoLayout = AutoLayout::None;
    QList<ReportBand> bands;

    // Page in its orientation (mm).
    QSizeF orientedPageSize() const;
    double contentWidth() const;
    double contentHeight() const;

    QByteArray toXml() const;
    // Throws ReportError when the text is not a template of this program.
    static ReportTemplate fromXml(const QByteArray &xml);
    bool operator==(const ReportTemplate &o) const;

    int bandIndex(BandType t, int from = 0) const;
    ReportBand *band(BandType t);

    // The hand-editable template that an automatic layout gives for these
    // data; autoLayout None returns a copy of this template.
    ReportTemplate expanded(const ReportData &data) const;
};

// Bounds of a template, far above any real document or list and low
// enough that laying out a page never keeps the window busy for long: the
// stored text (pictures included), the objects of all bands, the text of
// one object. A template past one of them is refused as it is read
// (fromXml, the stored template, the template file) and before it is
// printed or saved, with the reason in words.
constexpr qint64 kMaxTemplateBytes = 8 * 1024 * 1024;
constexpr int kMaxTemplateObjects = 20000;
constexpr int kMaxObjectTextChars = 100000;

// Throws ReportError when a stored template or template file of that many
// bytes is too large to be read.
void checkTemplateBytes(qint64 bytes);
// Throws ReportError when the template has too many objects or an object
// with too long a text.
void checkTemplateBounds(const ReportTemplate &t);

// Templates shipped with the program.
ReportTemplate makeListTemplate();      // the "pub" source: automatic list
ReportTemplate makeDocumentTemplate();  // the "tbpub" source: automatic document form

class ReportError : public std::exception {
public:
    explicit ReportError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const char *what() const noexcept override { return m_utf8.constData(); }
    QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

}  // namespace kelvo::report
