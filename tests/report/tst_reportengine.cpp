// The report engine without a database: expressions, layout, painting,
// the template format and the export files.

#include "report/reportengine.h"
#include "report/reportpreview.h"
#include "report/reportdesigner.h"
#include "platform/commandguard.h"
#include "platform/messagebox.h"
#include "filelimit.h"
#include "waits.h"

#include <QFileDialog>
#include <QGraphicsView>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QSpinBox>

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include "platform/mdiwindow.h"
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo::report;

namespace {

// Row i, counted from 0, gets the number A001 and up, 甲 or 乙 in turn, and the amount 10.25 * (i +
// 1). Three rows hold 10.25, 20.5 and 30.75, which add up to 61.5. The totals written out in the
// tests rest on this rule, so a changed factor changes them too. From row 1000 on the number has
// five characters and would escape the length test in pagesAndPageTotals().
ReportData sampleData(int rows = 3)
{
    ReportData d;
    // addRow() below gives its values by position, in the order of these calls. A field put in
    // between needs its value at the same place in the row.
    d.addField(QStringLiteral("ItemNo"), QStringLiteral("商品编号"));
    d.addField(QStringLiteral("ItemName"), QStringLiteral("商品名称"));
    d.addField(QStringLiteral("Grp"), QStringLiteral("类别"));
    d.addField(QStringLiteral("Amount"), QStringLiteral("金额"));
    for (int i = 0; i < rows; ++i)
        d.addRow({QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i + 1),
                  i % 2 ? QStringLiteral("乙") : QStringLiteral("甲"), 10.25 * (i + 1)});
    return d;
}

// The rectangle is in millimetres from the top left corner of the band inside the page margins,
// not from the edge of the paper. What is not set here, such as the font, the alignment and the
// object kind, keeps the defaults of ReportObject.
ReportObject text(const QRectF &r, const QString &t, int frame = 0)
{
    ReportObject o;
    o.rect = r;
    o.text = t;
    o.frame = frame;
    return o;
}

// A hand-made delivery note: every band and every object kind.
ReportTemplate deliveryNote()
{
    // The bands end up as 0 title, 1 column header, 2 detail, 3 summary and 4 page footer, and the
    // amount is object 2 of the detail band. The designer tests reach the amount cell by these two
    // indexes, and other tests read the last two texts of a page, so the order of bands and
    // objects matters.
    ReportTemplate t;
    t.title = QStringLiteral("送货单");
    ReportBand title;
    title.type = BandType::ReportTitle;
    title.height = 20;
    ReportObject name = text(QRectF(0, 0, 180, 10), QStringLiteral("[公司名称]送货单"));
    name.fontSize = 16;
    name.bold = true;
    name.align = Qt::AlignCenter;
    title.objects << name;
    ReportObject line;
    line.kind = ObjectKind::Line;
    // The height of 0 makes the line run level across the 180 mm, 12 mm below the top of the band.
    line.rect = QRectF(0, 12, 180, 0);
    line.frameWidth = 0.5;
    title.objects << line;
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.rect = QRectF(150, 13, 30, 6);
    title.objects << rect;
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.rect = QRectF(0, 13, 10, 6);
    QImage logo(20, 12, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The buffer writes straight into pic.image. The PNG has to be saved before pic is appended to
    // the band, because the list takes a copy of the object as it is then.
    QBuffer buf(&pic.image);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    title.objects << pic;
    ReportBand header;
    header.type = BandType::ColumnHeader;
    header.height = 7;
    header.objects << text(QRectF(0, 0, 40, 7), QStringLiteral("编号"), FrameAll) << text(QRectF(40, 0, 80, 7), QStringLiteral("名称"), FrameAll)
                   << text(QRectF(120, 0, 60, 7), QStringLiteral("金额"), FrameAll);
    ReportBand detail;
    detail.type = BandType::Detail;
    detail.height = 7;
    ReportObject amount = text(QRectF(120, 0, 60, 7), QStringLiteral("[Amount]"), FrameAll);
    // The format belongs to the object, so 10.25 * 60 prints as 615.00 here, while the summary
    // text without a format prints its total as 18757.5.
    amount.format = QStringLiteral("#,##0.00");
    amount.align = Qt::AlignRight | Qt::AlignVCenter;
    // The number is looked up by field name and the item name by its caption 商品名称, so a printed
    // row depends on both ways of naming a field.
    detail.objects << text(QRectF(0, 0, 40, 7), QStringLiteral("[ItemNo]"), FrameAll)
                   << text(QRectF(40, 0, 80, 7), QStringLiteral("[商品名称]"), FrameAll) << amount;
    ReportBand summary;
    summary.type = BandType::Summary;
    summary.height = 16;
    ReportObject total = text(QRectF(0, 0, 180, 7), QStringLiteral("合计：[SUM(Amount)] 共[COUNT()]行"));
    summary.objects << total;
    ReportObject money;
    money.kind = ObjectKind::ChineseMoney;
    // The number of cells is not set, so the default of 11 applies and the 66 mm make cells of 6
    // mm. rendersPngWithTextsInPlace() works out its cell positions from this, and
    // templateLimits() looks for cells="11" in the XML.
    money.rect = QRectF(0, 8, 66, 7);
    // A money object holds a bare expression, without the square brackets that mark expressions
    // inside a text object.
    money.text = QStringLiteral("SUM(Amount)");
    summary.objects << money;
    ReportBand footer;
    footer.type = BandType::PageFooter;
    footer.height = 6;
    // SUM in the page footer covers the rows of its own page, while the same SUM in the summary
    // covers the whole report. pagesAndPageTotals() checks the one against the other.
    footer.objects << text(QRectF(0, 0, 180, 6), QStringLiteral("第[PAGE]页 共[PAGECOUNT]页 本页[SUM(Amount)]"));
    t.bands << title << header << detail << summary << footer;
    return t;
}

// This stands in for the program's own values: the engine and the designer call it with a name
// used in a template.
QVariant variables(const QString &name)
{
    if (name == QStringLiteral("公司名称"))
        return QStringLiteral("恒通商贸");
    if (name == QStringLiteral("制表人"))
        return QStringLiteral("张三");
    // An invalid QVariant says that the name is not known here. The row "unknown name is empty"
    // expects such a name to print as nothing and not to raise an error.
    return {};
}

// Ink is a pixel with a grey value under 128. Pure red has the grey value 87 and therefore counts
// as ink too. Both edges of the rectangle are included, and it must lie inside the image, since
// QImage::pixel() gives no defined result outside.
bool regionHasInk(const QImage &img, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

QString pdfText(const QString &path)
{
    QProcess p;
    // With -layout, pdftotext keeps texts that stand side by side on one output line, which the
    // searches for whole rows need. The last argument sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A tool that cannot be started or takes too long gives an empty string. The callers look for
    // texts that must be present, so they fail then instead of passing unnoticed.
    if (!p.waitForFinished(kelvo::test::kWorkWaitMs))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot named without it. As the class is defined in a .cpp file, its moc
// output has to be included at the end of this file.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void expressions_data();
    void expressions();
    void expressionErrors();
    void templateLimits();
    void roundTripKeepsTemplateAndRendering();
    void pagesAndPageTotals();
    void groupsSumTheirRows();
    void rendersPngWithTextsInPlace();
    void rendersPdfWithTextsAndTotals();
    void pdfTextReadsBack_data();
    void pdfTextReadsBack();
    void htmlAndSpreadsheetExports();
    void listLayoutCoversEveryField();
    void listQuantitiesAddUpInOneUnit_data();
    void listQuantitiesAddUpInOneUnit();
    void emptyDataPrintsEmptyReport();
    void previewNavigatesFindsAndExports();
    void previewExportNames_data();
    void previewExportNames();
    void previewExportTakesTheChosenType();
    void designerPlacesObjectsByMouse();
    void designerFitsTheScreen();
    void designerOffersEveryToolItHides();
    void designerSavesWhatIsTyped_data();
    void designerSavesWhatIsTyped();
};

// The expected values come from the three rows of sampleData(). No band is being printed here, so
// a plain field gives the value of the last row (A003, 商品3, 30.75), whereas SUM and COUNT take in
// the three rows.
void TestReportEngine::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field by name") << "[ItemName]" << "商品3";
    QTest::newRow("field by caption") << "[商品编号]" << "A003";
    QTest::newRow("data set prefix") << "[RMDBDataSet1.\"Amount\"]" << "30.75";
    QTest::newRow("caption prefix") << "[数据来源.\"金额\"]" << "30.75";
    QTest::newRow("sum") << "合计[SUM(Amount)]" << "合计61.5";
    // 61.5 * 2 - 3 = 120, and a whole result prints without a decimal point.
    QTest::newRow("sum formatted arithmetic") << "[SUM(Amount) * 2 - 3]" << "120";
    QTest::newRow("count") << "[COUNT()]行" << "3行";
    QTest::newRow("count non-empty") << "[COUNT(ItemNo)]" << "3";
    QTest::newRow("text join") << "[ItemNo + '-' + ItemName]" << "A003-商品3";
    QTest::newRow("variable") << "[公司名称]" << "恒通商贸";
    QTest::newRow("unknown name is empty") << "x[NoSuchThing]y" << "xy";
    QTest::newRow("page") << "第[PAGE]页 共[PAGECOUNT]页" << "第1页 共1页";
    // The amount is spelled digit by digit with two decimals and no units: 61.5 is 61.50 and
    // becomes 陆壹伍零.
    QTest::newRow("ChineseMoney") << "[ChineseMoney(SUM(Amount))]" << "陆壹伍零";
    QTest::newRow("ChineseMoney of text") << "[ChineseMoney('1234.5')]" << "壹贰叁肆伍零";
    QTest::newRow("DGBToBig5") << "[DGBToBig5('汉字报表')]" << "漢字報表";
    // The last row has i = 2 and so the group 甲, a character that is the same in both scripts. The
    // row above covers characters that do change.
    QTest::newRow("DGBToBig5 of a field") << "[DGBToBig5(类别)]" << "甲";
    // A doubled opening bracket stands for one printed bracket, and what follows is then plain
    // text and not looked up as a field.
    QTest::newRow("literal bracket") << "[[备注]" << "[备注]";
    QTest::newRow("comparison") << "[Amount > 30]" << "True";
}

void TestReportEngine::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // evaluate() is called without prepare(), so an expression needs no finished layout. PAGE and
    // PAGECOUNT both give 1 in that state.
    ReportEngine e(makeListTemplate(), sampleData());
    e.setVariableProvider(variables);
    QCOMPARE(e.evaluate(text), expected);
}

void TestReportEngine::expressionErrors()
{
    ReportEngine e(makeListTemplate(), sampleData());
    // A value that is no number fails in ChineseMoney with the conversion error.
    try {
        // The field gives 商品3, the value of the last row. The error has to quote that value, so
        // that the user can find the wrong entry.
        e.evaluate(QStringLiteral("[ChineseMoney(ItemName)]"));
        QFAIL("no error");
    } catch (const ReportError &err) {
        QVERIFY(err.message().contains(QStringLiteral("商品3")));
    }
    // The closing parenthesis is missing: a malformed expression must throw and not print as
    // empty, as an unknown name does.
    QVERIFY_THROWS_EXCEPTION(ReportError, e.evaluate(QStringLiteral("[SUM(Amount]")));
    QCOMPARE(formatValue(18757.5, QStringLiteral("#,##0.00")), QStringLiteral("18,757.50"));
    // In binary the sum is slightly more than 0.3. The default format must hide that rest and not
    // print a long row of digits.
    QCOMPARE(formatValue(0.1 + 0.2), QStringLiteral("0.3"));
    // A # after the point is a digit shown only when it is no trailing zero.
    QCOMPARE(formatValue(2.5, QStringLiteral("#,##0.00##")), QStringLiteral("2.50"));
    QCOMPARE(formatValue(2.47731, QStringLiteral("#,##0.00##")), QStringLiteral("2.4773"));
    // With no fixed digit after the point, the point itself disappears together with the zeros.
    QCOMPARE(formatValue(1234.0, QStringLiteral("#,##0.##")), QStringLiteral("1,234"));
    QCOMPARE(formatValue(95.5, QStringLiteral("0.##")), QStringLiteral("95.5"));
    QCOMPARE(formatValue(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
    QVERIFY_THROWS_EXCEPTION(ReportError, e.evaluate(QStringLiteral("[NoSuchFunction(1)]")));
    QVERIFY_THROWS_EXCEPTION(ReportError, ReportTemplate::fromXml("<other/>"));
    // A template with a version the reader does not know is refused as a whole, even though its
    // root element is the right one.
    QVERIFY_THROWS_EXCEPTION(ReportError, ReportTemplate::fromXml("<KelvoReport version=\"99\"/>"));
}

// A template is a file anybody can hand over: what it asks of the engine is
// bounded, and past a bound it gets the template error, never a crash or a
// print that does not end.
void TestReportEngine::templateLimits()
{
    ReportEngine e(makeListTemplate(), sampleData());
    // Nested as deep as a person writes: evaluated.
    QCOMPARE(e.evaluate("[" + QString(30, '(') + "1+2" + QString(30, ')') + "]").toDouble(), 3.0);
    // The count of signs is even, so they cancel out and 2 is left. An odd number here would give
    // -2.
    QCOMPARE(e.evaluate("[" + QString(30, '-') + "2]").toDouble(), 2.0);
    QStringList terms(300, QStringLiteral("1"));
    QCOMPARE(e.evaluate("[" + terms.join('+') + "]").toDouble(), 300.0);
    // Brackets, signs or terms by the ten thousand: refused.
    const QStringList tooDeep{"[" + QString(20000, '(') + "1" + QString(20000, ')') + "]",
                              "[" + QString(20000, '-') + "1]", "[" + QStringList(20000, "1").join('+') + "]",
                              "[SUM(" + QString(20000, '(') + "Amount" + QString(20000, ')') + ")]"};
    for (const QString &expr : tooDeep) {
        try {
            e.evaluate(expr);
            QFAIL("no error");
        } catch (const ReportError &err) {
            // The message must stay short although the expression has tens of thousands of
            // characters, so it cannot simply quote the whole expression to the user.
            QVERIFY2(err.message().size() < 200, qPrintable(err.message().left(300)));
        }
    }

    // An amount in boxes with two thousand million cells: the template is refused.
    ReportTemplate t = deliveryNote();
    const QByteArray xml = t.toXml();
    // The loop below replaces this very text. If the attribute were written differently, replace()
    // would change nothing and the template would be read without an error, so its presence is
    // checked first.
    QVERIFY(xml.contains("cells=\"11\""));
    // The values lie on both sides of the allowed range: far too many, none, a negative number,
    // and 21, which is one more than the 20 accepted further down.
    for (const char *cells : {"2000000000", "0", "-5", "21"}) {
        QByteArray bad = xml;
        bad.replace("cells=\"11\"", QByteArray("cells=\"") + cells + "\"");
        try {
            ReportTemplate::fromXml(bad);
            QFAIL(cells);
        } catch (const ReportError &err) {
            QVERIFY(err.message().contains(QStringLiteral("金额格数")));
        }
    }
    QByteArray most = xml;
    most.replace("cells=\"11\"", "cells=\"20\"");
    // Comparing the XML written again shows that 20 cells are kept as they are and not silently
    // cut to a smaller number.
    QCOMPARE(ReportTemplate::fromXml(most).toXml(), most);

    // Objects and texts: as many and as long as the bounds allow is read;
    // one more is refused as read and before a template made in memory is
    // laid out.
    ReportTemplate many = deliveryNote();
    // This refers to the band inside the template, so the appends below change the template
    // itself. It is used for the last time before the loop that copies the template.
    ReportBand &detail = *many.band(BandType::Detail);
    // A copy and not a reference: appending to the same list may move its elements.
    const ReportObject one = detail.objects.first();
    int others = 0;
    for (const ReportBand &b : many.bands)
        others += b.objects.size();
    // The objects already there count towards the limit. deliveryNote() has 13 (4 + 3 + 3 + 2 +
    // 1), so the limit less 13 copies bring the template to exactly the highest number allowed.
    detail.objects.append(QList<ReportObject>(kMaxTemplateObjects - others, one));
    QCOMPARE(ReportTemplate::fromXml(many.toXml()).bands.size(), many.bands.size());
    // This one object takes the template over the limit. It is added after the check above, which
    // needs the template to be still within it.
    detail.objects.append(one);
    ReportTemplate longText = deliveryNote();
    longText.band(BandType::Detail)->objects.first().text = QString(kMaxObjectTextChars, QLatin1Char('x'));
    QCOMPARE(ReportTemplate::fromXml(longText.toXml()).band(BandType::Detail)->objects.first().text.size(),
             kMaxObjectTextChars);
    longText.band(BandType::Detail)->objects.first().text += QLatin1Char('x');
    for (const ReportTemplate &tooMuch : {many, longText}) {
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportTemplate::fromXml(tooMuch.toXml()));
        // Building the engine with such a template must not throw; prepare() is the call that
        // refuses it.
        ReportEngine refused(tooMuch, sampleData());
        QVERIFY_THROWS_EXCEPTION(ReportError, refused.prepare());
    }
    QByteArray large = deliveryNote().toXml();
    // Blanks after the root element are well-formed XML, so the size is the one thing wrong with
    // this input. The message is checked to make sure it was the size that led to the error.
    large.append(QByteArray(kMaxTemplateBytes, ' '));
    try {
        ReportTemplate::fromXml(large);
        QFAIL("no error");
    } catch (const ReportError &err) {
        QVERIFY2(err.message().contains(QStringLiteral("报表模板过大")), qPrintable(err.message()));
    }
}

void TestReportEngine::roundTripKeepsTemplateAndRendering()
{
    const ReportTemplate t = deliveryNote();
    const QByteArray xml = t.toXml();
    const ReportTemplate back = ReportTemplate::fromXml(xml);
    QVERIFY(back == t);
    // Writing the template that was read must give the same bytes, so opening and saving a
    // template without a change leaves the file as it was.
    QCOMPARE(back.toXml(), xml);

    // Both engines get the same rows and the same variables, so a difference between the two
    // pictures could come from the template alone.
    ReportEngine a(t, sampleData()), b(back, sampleData());
    a.setVariableProvider(variables);
    b.setVariableProvider(variables);
    QCOMPARE(a.pageImage(0, 60), b.pageImage(0, 60));
}

void TestReportEngine::pagesAndPageTotals()
{
    ReportEngine e(deliveryNote(), sampleData(100));
    e.setVariableProvider(variables);
    // The layout comes first: the number of pages and the texts read below belong to it.
    e.prepare();
    QVERIFY(e.pageCount() >= 3);
    // Every page ends with its footer; the page totals add up to the report total.
    double pageSum = 0;
    int rowsSeen = 0;
    for (int p = 0; p < e.pageCount(); ++p) {
        const QList<PageText> texts = e.pageTexts(p);
        QVERIFY(!texts.isEmpty());
        // The footer is the last thing placed on a page, and as its text is one object it comes
        // last in the list.
        const QString footer = texts.last().text;
        QVERIFY2(footer.startsWith(QStringLiteral("第%1页 共%2页 本页").arg(p + 1).arg(e.pageCount())), qPrintable(footer));
        // What follows 本页 is the page's own sum. A text that is no number would count as 0 and
        // show up as a wrong total below.
        pageSum += footer.section(QStringLiteral("本页"), 1).toDouble();
        for (const PageText &t : texts)
            if (t.text.startsWith(QLatin1Char('A')) && t.text.size() == 4)
                ++rowsSeen;
        // Nothing is placed below the footer, nothing overlaps the bottom margin.
        for (const PageText &t : texts)
            QVERIFY(t.rect.bottom() <= e.layout().orientedPageSize().height() - e.layout().marginBottom + 0.01);
    }
    QCOMPARE(rowsSeen, 100);
    QCOMPARE(pageSum, e.evaluateValue(QStringLiteral("[SUM(Amount)]")).toDouble());
    // 10.25 * (1 + 2 + ... + 100) = 10.25 * 5050 = 51762.5. Outside a page footer the sum covers
    // the whole report, also after the layout.
    QCOMPARE(e.evaluate(QStringLiteral("[SUM(Amount)]")), QStringLiteral("51762.5"));
    // The column header repeats on every page.
    QVERIFY(e.pageTexts(1).at(0).text == QStringLiteral("编号"));
}

// The rows come ordered by Grp. COUNT() in the group header already has to know the rows that
// follow it, and SUM in the group footer covers its own group: 1.5 + 2 = 3.5, then 4, then 8 + 16
// = 24.
void TestReportEngine::groupsSumTheirRows()
{
    ReportData d;
    d.addField(QStringLiteral("Grp"));
    d.addField(QStringLiteral("Amount"));
    for (const auto &r : {qMakePair(QStringLiteral("甲"), 1.5), qMakePair(QStringLiteral("甲"), 2.0), qMakePair(QStringLiteral("乙"), 4.0),
                          qMakePair(QStringLiteral("丙"), 8.0), qMakePair(QStringLiteral("丙"), 16.0)})
        d.addRow({r.first, r.second});
    ReportTemplate t;
    ReportBand gh, detail, gf;
    gh.type = BandType::GroupHeader;
    // The group expression is a bare name here and stands in brackets in the footer below. Both
    // spellings must name the same group.
    gh.expression = QStringLiteral("Grp");
    gh.objects << text(QRectF(0, 0, 50, 6), QStringLiteral("组[Grp] [COUNT()]行"));
    detail.type = BandType::Detail;
    detail.objects << text(QRectF(0, 0, 50, 6), QStringLiteral("[Amount]"));
    gf.type = BandType::GroupFooter;
    gf.expression = QStringLiteral("[Grp]");
    gf.objects << text(QRectF(0, 0, 50, 6), QStringLiteral("小计[SUM(Amount)]"));
    t.bands << gh << detail << gf;
    ReportEngine e(t, d);
    e.prepare();
    QStringList texts;
    for (const PageText &p : e.pageTexts(0))
        texts << p.text;
    // The full list in printing order is compared, so a header, row or subtotal in the wrong place
    // fails as well as a wrong sum.
    QCOMPARE(texts, QStringList({"组甲 2行", "1.5", "2", "小计3.5", "组乙 1行", "4", "小计4", "组丙 2行", "8", "16", "小计24"}));
}

void TestReportEngine::rendersPngWithTextsInPlace()
{
    QTemporaryDir dir;
    ReportEngine e(deliveryNote(), sampleData());
    e.setVariableProvider(variables);
    // No prepare() is needed before an export. The names of the files written are taken from the
    // result, one for a report of one page.
    const QStringList files = e.exportImages(dir.filePath(QStringLiteral("note.png")), "PNG", 100);
    QCOMPARE(files.size(), 1);
    QImage img(files.first());
    QVERIFY(!img.isNull());
    // The image is made with 100 dots per inch and an inch has 25.4 mm, which makes about 3.94
    // pixels per millimetre. The number here must match the one passed to exportImages().
    const double dpm = 100 / 25.4;
    auto mm = [&](double x, double y, double w, double h) {
        return QRect(int(x * dpm), int(y * dpm), int(w * dpm), int(h * dpm));
    };
    const ReportTemplate &l = e.layout();
    // Title text at the top, the logo picture in red, the margin left blank.
    QVERIFY(regionHasInk(img, mm(l.marginLeft + 40, l.marginTop, 100, 10)));
    // The logo covers 0 to 10 mm across and 13 to 19 mm down in the title band, so 5 and 16 mm is
    // its middle, clear of blurred edges.
    const QPoint logo = mm(l.marginLeft + 5, l.marginTop + 16, 1, 1).topLeft();
    QCOMPARE(QColor(img.pixel(logo)).red(), 255);
    // The strip ends 1 mm short of the margin, so that rounding to whole pixels does not touch the
    // frames that start right at it. The paper has to be taller than 290 mm, as regionHasInk()
    // checks no bounds.
    QVERIFY(!regionHasInk(img, mm(0, 0, l.marginLeft - 1, 290)));
    // The money cell shows 陆壹伍零 in its last four cells, the first ones empty.
    const QList<PageText> texts = e.pageTexts(0);
    // The money object is the last of the summary band and one footer text follows it, which makes
    // it the last text but one.
    QCOMPARE(texts.at(texts.size() - 2).text, QStringLiteral("陆壹伍零"));
    const double cells = 66.0 / 11;
    const double top = texts.at(texts.size() - 2).rect.top();
    // Cell 10 is the last of the eleven and holds 零, cell 0 is empty. Staying 1 mm inside at the
    // sides and 1.5 mm below the top keeps the cell borders out of the measured area, as they
    // would count as ink.
    QVERIFY(regionHasInk(img, mm(l.marginLeft + 10 * cells + 1, top + 1.5, cells - 2, 4)));
    QVERIFY(!regionHasInk(img, mm(l.marginLeft + 1, top + 1.5, cells - 2, 4)));
    // A JPEG page as well.
    QVERIFY(!QImage(e.exportImages(dir.filePath(QStringLiteral("note.jpg")), "JPEG", 50).first()).isNull());
}

void TestReportEngine::rendersPdfWithTextsAndTotals()
{
    QTemporaryDir dir;
    ReportEngine e(deliveryNote(), sampleData(60));
    e.setVariableProvider(variables);
    const QString path = dir.filePath(QStringLiteral("note.pdf"));
    e.exportPdf(path, 150);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("恒通商贸送货单")), qPrintable(text.left(500)));
    // The blank after the number matters: without it 商品10 to 商品19 would match as well.
    QVERIFY(text.contains(QStringLiteral("商品1 ")));
    QVERIFY(text.contains(QStringLiteral("商品60")));
    QVERIFY(text.contains(QStringLiteral("615.00")));  // 10.25 * 60 with its format
    // The amount of row 40, 10.25 * 40, from the middle of the list.
    QVERIFY(text.contains(QStringLiteral("410.00")));
    // 10.25 * (1 + 2 + ... + 60) = 10.25 * 1830 = 18757.5.
    QVERIFY2(text.contains(QStringLiteral("合计：18757.5 共60行")), qPrintable(text.right(300)));
    // The digits of 18757.50 stand in separate cells, and pdftotext shows the gaps between them as
    // blanks.
    QVERIFY(text.contains(QStringLiteral("壹 捌 柒 伍 柒 伍 零")));  // the money cells
    QVERIFY(text.contains(QStringLiteral("第2页 共")));
    QVERIFY(text.contains(QStringLiteral("本页")));
    // pdftotext ends a page with a form feed, so their number is the number of pages in the file.
    QCOMPARE(text.count(QLatin1Char('\f')), e.pageCount());
}

// The first two rows take the family from ReportObject itself, so they follow the default if it
// changes. The row "not installed" makes Qt pick another font, and the text must still read back.
void TestReportEngine::pdfTextReadsBack_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::newRow("template default") << ReportObject().fontFamily << false;
    QTest::newRow("default bold") << ReportObject().fontFamily << true;
    QTest::newRow("Noto Serif CJK") << QStringLiteral("Noto Serif CJK SC") << false;
    QTest::newRow("Noto Sans CJK TC") << QStringLiteral("Noto Sans CJK TC") << false;
    QTest::newRow("not installed") << QStringLiteral("宋体") << false;
    QTest::newRow("Latin face") << QStringLiteral("DejaVu Sans") << false;
}

// Every character the report prints comes back from the PDF's text layer:
// ideographs that share a glyph with a radical (门 ⻔, 页 ⻚, 行 ⾏, 金 ⾦,
// 入 ⼊), digits after letters, amounts.
void TestReportEngine::pdfTextReadsBack()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    ReportData d;
    d.addField(QStringLiteral("ItemNo"), QStringLiteral("商品编号"));
    d.addField(QStringLiteral("Warehouse"), QStringLiteral("仓库"));
    d.addField(QStringLiteral("Amount"), QStringLiteral("金额"));
    d.addRow({QStringLiteral("A50"), QStringLiteral("门市仓"), 150.0});
    d.addRow({QStringLiteral("B7x"), QStringLiteral("总仓"), 1234.5});
    ReportTemplate t;
    ReportBand detail;
    detail.type = BandType::Detail;
    detail.height = 8;
    ReportObject line = text(QRectF(0, 0, 180, 8), QStringLiteral("[ItemNo] [Amount] [Warehouse] 入库出库 行 金额"));
    // The format applies to the number inside the mixed text: 150 prints as 150.00 next to an item
    // number that stays as it is. The footer has no format and prints its sum as 1384.5.
    line.format = QStringLiteral("0.00");
    ReportBand footer;
    footer.type = BandType::PageFooter;
    footer.height = 8;
    ReportObject page = text(QRectF(0, 0, 180, 8), QStringLiteral("第[PAGE]页 共[PAGECOUNT]页 合计：[SUM(Amount)]"));
    // Both objects have to get their font before they are appended to the bands, because the lists
    // keep copies.
    for (ReportObject *o : {&line, &page}) {
        o->fontFamily = family;
        o->bold = bold;
    }
    detail.objects << line;
    footer.objects << page;
    t.bands << detail << footer;
    ReportEngine e(t, d);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    e.exportPdf(path, 150);
    const QString back = pdfText(path);
    // Whole lines are compared and not single characters, so a wrong order or a blank lost between
    // letters and digits is noticed too.
    for (const QString &want : {QStringLiteral("A50 150.00 门市仓 入库出库 行 金额"),
                                QStringLiteral("B7x 1234.50 总仓 入库出库 行 金额"),
                                QStringLiteral("第1页 共1页 合计：1384.5")})
        QVERIFY2(back.contains(want), qPrintable(QStringLiteral("%1 missing in:\n%2").arg(want, back)));
}

void TestReportEngine::htmlAndSpreadsheetExports()
{
    QTemporaryDir dir;
    ReportEngine e(deliveryNote(), sampleData());
    e.setVariableProvider(variables);
    const QString html = dir.filePath(QStringLiteral("note.htm"));
    e.exportHtml(html);
    QFile h(html);
    QVERIFY(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    QVERIFY(page.contains(QStringLiteral("恒通商贸送货单")));
    QVERIFY(page.contains(QStringLiteral("合计：61.5 共3行")));
    // The logo is embedded in the page as a data address, so the HTML file can be passed on
    // without a picture beside it.
    QVERIFY(page.contains(QStringLiteral("data:image/png;base64,")));

    const QString xlsx = dir.filePath(QStringLiteral("note.xlsx"));
    e.exportXlsx(xlsx);
    QFile x(xlsx);
    QVERIFY(x.open(QIODevice::ReadOnly));
    // A workbook is a ZIP archive, and those begin with the letters PK.
    QVERIFY(x.read(2) == "PK");
    // Unpacks one part of the workbook to standard output. A missing tool or part gives an empty
    // string, which the checks for texts that must be present report.
    auto part = [&](const char *name) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QLatin1String(name)});
        unzip.waitForFinished(kelvo::test::kWorkWaitMs);
        return QString::fromUtf8(unzip.readAllStandardOutput());
    };
    // Texts as strings, the amounts as numbers; one header, no page footer.
    const QString strings = part("xl/sharedStrings.xml"), sheet = part("xl/worksheets/sheet1.xml");
    QVERIFY2(strings.contains(QStringLiteral("恒通商贸送货单")), qPrintable(strings.left(300)));
    QVERIFY(strings.contains(QStringLiteral("合计：61.5 共3行")));
    QVERIFY(!strings.contains(QStringLiteral("第1页")));
    // The angle brackets make the match cover a whole cell, so a longer text that contains 编号 does
    // not count.
    QCOMPARE(strings.count(QStringLiteral(">编号<")), 1);
    QVERIFY(strings.contains(QStringLiteral(">30.75<")));  // a formatted amount keeps its format as text
    QVERIFY(sheet.contains(QStringLiteral("<sheetData>")));
    // A folder that does not exist must reach the caller as a ReportError and not pass silently.
    QVERIFY_THROWS_EXCEPTION(ReportError, e.exportHtml(dir.filePath(QStringLiteral("no/such/dir/x.htm"))));

    // An export that fails half-way (the disk is full past a few bytes)
    // keeps the older file of that name; one written is its owner's alone.
    for (const QString &name : {QStringLiteral("older.pdf"), QStringLiteral("older.htm"), QStringLiteral("older.xlsx")}) {
        const QString file = dir.filePath(name);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("the older export");
        }
        // The same export runs twice, first against the size limit and then without it.
        auto exportIt = [&] {
            if (name.endsWith("pdf"))
                e.exportPdf(file, 72);
            else if (name.endsWith("htm"))
                e.exportHtml(file);
            else
                e.exportXlsx(file);
        };
        {
            const kelvo::test::FileSizeLimit full(256);
            bool failed = false;
            try {
                exportIt();
            } catch (const ReportError &) {
                failed = true;
            }
            QVERIFY2(failed, qPrintable(name));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the older export"));
        f.close();
        exportIt();
        // Qt reports the rights of the owner and those of the current user separately. The test
        // owns the file, so both pairs appear, and there must be none for the group or for others.
        QCOMPARE(QFileInfo(file).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
}

void TestReportEngine::listLayoutCoversEveryField()
{
    ReportData d = sampleData(5);
    // makeListTemplate() is given no data, so the columns printed must come from the fields of the
    // data handed to the engine.
    ReportEngine e(makeListTemplate(), d);
    e.setVariableProvider(variables);
    e.prepare();
    QStringList texts;
    for (const PageText &t : e.pageTexts(0))
        texts << t.text;
    for (const char *caption : {"商品编号", "商品名称", "类别", "金额"})
        QVERIFY2(texts.contains(QString::fromUtf8(caption)), qPrintable(texts.join(',')));
    QVERIFY(texts.contains(QStringLiteral("商品5")));
    // 10.25 * (1 + 2 + 3 + 4 + 5) = 153.75.
    QVERIFY(texts.contains(QStringLiteral("153.75")));  // the amount column is summed
    QVERIFY(texts.contains(QStringLiteral("合计")));
    QVERIFY(texts.contains(QStringLiteral("恒通商贸")));

    // The document form: fields equal on every row go above the table.
    ReportData doc;
    doc.addField(QStringLiteral("SalesNo"), QStringLiteral("单号"));
    doc.addField(QStringLiteral("CustomerName"), QStringLiteral("客户"));
    doc.addField(QStringLiteral("ItemName"), QStringLiteral("商品"));
    doc.addField(QStringLiteral("Amount"), QStringLiteral("金额"));
    // The number and the customer are the same on both rows and therefore print once as caption
    // and value. The item differs and stays in the table.
    doc.addRow({QStringLiteral("XC2601001"), QStringLiteral("大华"), QStringLiteral("螺丝"), 12.5});
    doc.addRow({QStringLiteral("XC2601001"), QStringLiteral("大华"), QStringLiteral("螺母"), 7.5});
    ReportEngine de(makeDocumentTemplate(), doc);
    de.prepare();
    QStringList dt;
    for (const PageText &t : de.pageTexts(0))
        dt << t.text;
    QVERIFY2(dt.contains(QStringLiteral("单号：XC2601001")), qPrintable(dt.join(',')));
    QVERIFY(dt.contains(QStringLiteral("客户：大华")));
    QVERIFY(dt.contains(QStringLiteral("螺母")));
    QVERIFY(dt.contains(QStringLiteral("20")));
    // 12.5 + 7.5 = 20, spelled as 20.00 digit by digit: 贰零零零.
    QVERIFY(dt.contains(QStringLiteral("大写金额：贰零零零")));
}

// A printed list adds quantities up only when its rows have one unit (a
// list without units adds up none); amounts always.
void TestReportEngine::listQuantitiesAddUpInOneUnit_data()
{
    QTest::addColumn<QStringList>("units");  // empty: no unit field
    QTest::addColumn<QString>("quantityTotal");  // empty: none printed
    QTest::newRow("one unit") << QStringList{"个", "个", "个"} << "10.5";
    QTest::newRow("three units") << QStringList{"箱", "瓶", "个"} << "";
    QTest::newRow("no unit field") << QStringList{} << "";
}

// The quantities 2.5 + 3 + 5 make 10.5 and the amounts 100.25 * (1 + 2 + 3) make 601.5. Neither
// total equals a value of a single row, so finding it in the texts means that it was added up.
void TestReportEngine::listQuantitiesAddUpInOneUnit()
{
    QFETCH(QStringList, units);
    QFETCH(QString, quantityTotal);
    ReportData d;
    d.addField(QStringLiteral("ItemNo"), QStringLiteral("商品编号"));
    d.addField(QStringLiteral("ItemQuantity"), QStringLiteral("数量"));
    if (!units.isEmpty())
        d.addField(QStringLiteral("ItemUnit"), QStringLiteral("单位"));
    d.addField(QStringLiteral("ItemPrice"), QStringLiteral("金额"));
    const double quantities[] = {2.5, 3.0, 5.0};
    for (int i = 0; i < 3; ++i) {
        QVector<QVariant> row{QStringLiteral("A%1").arg(i), quantities[i]};
        // The unit goes between quantity and price, just as its field was declared above, and is
        // left out together with that field.
        if (!units.isEmpty())
            row << units[i];
        row << 100.25 * (i + 1);
        d.addRow(row);
    }
    ReportEngine e(makeListTemplate(), d);
    e.setVariableProvider(variables);
    e.prepare();
    QStringList texts;
    for (const PageText &t : e.pageTexts(0))
        texts << t.text;
    QVERIFY2(texts.contains(QStringLiteral("601.5")), qPrintable(texts.join(',')));  // the amounts
    // Both spellings are looked for, so that a total printed with two decimals is not overlooked.
    for (const char *never : {"10.5", "10.50"})
        if (quantityTotal.isEmpty())
            QVERIFY2(!texts.contains(QString::fromLatin1(never)), qPrintable(texts.join(',')));
    if (!quantityTotal.isEmpty())
        QVERIFY2(texts.contains(quantityTotal), qPrintable(texts.join(',')));
}

void TestReportEngine::emptyDataPrintsEmptyReport()
{
    ReportData d = sampleData(0);
    ReportEngine e(deliveryNote(), d);
    e.setVariableProvider(variables);
    e.prepare();
    QCOMPARE(e.pageCount(), 1);
    QStringList texts;
    for (const PageText &t : e.pageTexts(0))
        texts << t.text;
    // With no rows the sum is 0 and not an empty text, and the summary is still printed.
    QVERIFY(texts.contains(QStringLiteral("合计：0 共0行")));
    // Zero is spelled as 0.00, which gives three digits.
    QVERIFY(texts.contains(QStringLiteral("零零零")));
    QVERIFY(!e.pageImage(0, 40).isNull());
}

void TestReportEngine::previewNavigatesFindsAndExports()
{
    ReportEngine e(deliveryNote(), sampleData(100));
    e.setVariableProvider(variables);
    // The engine is declared before the preview, so it outlives the window that works with it.
    TFrmReportPreview w(e, PrinterSettings());
    w.show();
    QVERIFY(e.pageCount() >= 3);
    QCOMPARE(w.currentPage(), 0);
    w.findChild<QPushButton *>("NextButton")->click();
    QCOMPARE(w.currentPage(), 1);
    w.findChild<QPushButton *>("LastButton")->click();
    QCOMPARE(w.currentPage(), e.pageCount() - 1);
    w.findChild<QPushButton *>("PriorButton")->click();
    QCOMPARE(w.currentPage(), e.pageCount() - 2);
    // The page box counts from 1 as the user does, while currentPage() counts from 0. This also
    // takes the preview back to the start before the search.
    w.findChild<QSpinBox *>("PageEdit")->setValue(1);
    QCOMPARE(w.currentPage(), 0);
    // Find goes to the page holding the text, and on to the next one.
    const int last = e.pageCount() - 1;
    w.findChild<QLineEdit *>("FindEdit")->setText(QStringLiteral("A100"));
    // A100 is the number of the last row, so the search has to go on from the first page to the
    // last.
    w.findChild<QPushButton *>("FindButton")->click();
    QCOMPARE(w.currentPage(), last);
    QVERIFY(!w.find(QStringLiteral("没有这段文字")));
    // A search without a result leaves the page shown as it was.
    QCOMPARE(w.currentPage(), last);
    w.setZoom(200);
    const QSize big = w.findChild<QLabel *>("PageView")->size();
    w.setZoom(50);
    // From 50 to 200 percent the page becomes four times as wide. Asking for more than three times
    // leaves room for rounding.
    QVERIFY(w.findChild<QLabel *>("PageView")->width() * 3 < big.width());
    QTemporaryDir dir;
    for (const char *name : {"a.pdf", "a.png", "a.jpg", "a.htm", "a.xlsx"}) {
        // The suffix of the name decides the format. The two names further down show that a suffix
        // outside the supported ones throws.
        w.exportTo(dir.filePath(QLatin1String(name)));
        QVERIFY2(QFileInfo(dir.filePath(QLatin1String(name))).size() > 0, name);
    }
    QVERIFY_THROWS_EXCEPTION(ReportError, w.exportTo(dir.filePath(QStringLiteral("a.doc"))));
    // ".xls" would name a workbook in another format: not written.
    QVERIFY_THROWS_EXCEPTION(ReportError, w.exportTo(dir.filePath(QStringLiteral("a.xls"))));
}

// A supported suffix is kept in upper or lower case, even if another type is chosen. Anything else
// after a dot counts as part of the name and the chosen type is added, so 2024.05 becomes
// 2024.05.pdf. A dot in the folder name does not count. The filter numbers rest on the order of
// exportFilters().
void TestReportEngine::previewExportNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");  // index into exportFilters()
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix, pdf") << "/x/报表" << 0 << "/x/报表.pdf";
    QTest::newRow("no suffix, png") << "/x/a" << 1 << "/x/a.png";
    QTest::newRow("no suffix, jpg") << "/x/a" << 2 << "/x/a.jpg";
    QTest::newRow("no suffix, htm") << "/x/a" << 3 << "/x/a.htm";
    QTest::newRow("no suffix, xlsx") << "/x/a" << 4 << "/x/a.xlsx";
    QTest::newRow("own suffix kept") << "/x/a.PDF" << 4 << "/x/a.PDF";
    QTest::newRow("other known suffix kept") << "/x/a.jpeg" << 0 << "/x/a.jpeg";
    QTest::newRow("unknown suffix") << "/x/2024.05" << 0 << "/x/2024.05.pdf";
    QTest::newRow("xls is not a workbook name") << "/x/a.xls" << 4 << "/x/a.xls.xlsx";
    QTest::newRow("dotted folder") << "/x.y/a" << 1 << "/x.y/a.png";
}

void TestReportEngine::previewExportNames()
{
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, written);
    QCOMPARE(TFrmReportPreview::exportFileName(typed, TFrmReportPreview::exportFilters().at(filter)), written);
}

// Through the export button and Qt's save dialog: a name typed without a
// suffix is written in the type chosen in the dialog.
void TestReportEngine::previewExportTakesTheChosenType()
{
    ReportEngine e(deliveryNote(), sampleData(3));
    e.setVariableProvider(variables);
    TFrmReportPreview w(e, PrinterSettings());
    w.show();
    QTemporaryDir dir;
    for (const QString &filter : {QStringLiteral("JPEG 图片 (*.jpg)"), QStringLiteral("Excel 文件 (*.xlsx)")}) {
        bool answered = false;
        // The click below runs the dialog and returns when it is closed, so the answer has to be
        // queued beforehand. The timer fires inside the event loop of the dialog. The captured
        // variables are still alive then, because the click has not returned.
        QTimer::singleShot(0, [&] {
            auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!fd)
                return;
            fd->selectNameFilter(filter);
            fd->selectFile(dir.filePath(QStringLiteral("page")));
            answered = true;
            // QFileDialog declares accept() as protected, but QDialog has it public. The call
            // through the base class still runs the dialog's own version.
            static_cast<QDialog *>(fd)->accept();  // as the Save button does
        });
        w.findChild<QPushButton *>("ExportButton")->click();
        QVERIFY(answered);
    }
    QImage jpg(dir.filePath(QStringLiteral("page.jpg")), "JPEG");
    QVERIFY(!jpg.isNull());
    QFile x(dir.filePath(QStringLiteral("page.xlsx")));
    QVERIFY(x.open(QIODevice::ReadOnly));
    QCOMPARE(x.read(2), QByteArray("PK"));
    // The name as typed must not be left behind as a file without a suffix.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("page"))));
    // The workbook was exported last, so the status line names that file.
    QCOMPARE(w.StatusLabel->text(), QStringLiteral("已导出到 %1").arg(dir.filePath(QStringLiteral("page.xlsx"))));
}

void TestReportEngine::designerPlacesObjectsByMouse()
{
    ReportTemplate saved;
    TFrmReportDesigner d(deliveryNote(), sampleData(), {QStringLiteral("公司名称")}, variables, [&](const ReportTemplate &t) {
        saved = t;
        return true;
    });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The view must have its final size before scene positions are turned into mouse positions.
    QCoreApplication::processEvents();
    auto *view = d.findChild<QGraphicsView *>("DesignView");
    // The amount cell of the data band (band 2, object 2): click selects it, a drag moves it.
    const int band = 2;
    const QRectF r = d.reportTemplate().bands.at(band).objects.at(2).rect;
    QList<QGraphicsItem *> bands;
    // In the scene a band is a rectangle without a parent, and its objects are its children in the
    // order of the template.
    for (QGraphicsItem *it : view->scene()->items())
        if (!it->parentItem() && it->type() == QGraphicsRectItem::Type)
            bands << it;
    // items() returns the stacking order, so the bands are sorted from top to bottom to match
    // their index in the template.
    std::sort(bands.begin(), bands.end(), [](auto *a, auto *b) { return a->scenePos().y() < b->scenePos().y(); });
    QCOMPARE(bands.size(), d.reportTemplate().bands.size());
    // value() gives a null pointer if there is no such child, which the next line reports.
    QGraphicsItem *item = bands.at(band)->childItems().value(2);
    QVERIFY(item);
    const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    // The press alone selects the object, before the mouse is moved or released.
    QCOMPARE(d.selectedBand(), band);
    QCOMPARE(d.selectedObject(), 2);
    QTest::mouseMove(view->viewport(), at - QPoint(40, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at - QPoint(40, 0));
    QCoreApplication::processEvents();
    // The view shows 4 pixels per millimetre, so the cell moves from 120 to 110 mm.
    QCOMPARE(d.reportTemplate().bands.at(band).objects.at(2).rect.x(), r.x() - 10);  // 40 px = 10 mm
    QVERIFY(d.isModified());
    // Font, frame and a new text; then the program's save gets the template.
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setPointSizeF(12);
    f.setBold(true);
    d.setObjectFont(f);
    d.setObjectFrame(FrameBottom, 0.4);
    d.setObjectText(QStringLiteral("[SUM(Amount)]"));
    // save() passes the template to the function given to the constructor. That function returns
    // true, and the designer then counts as unmodified.
    QVERIFY(d.save());
    const ReportObject &o = saved.bands.at(band).objects.at(2);
    QCOMPARE(o.fontFamily, QStringLiteral("Noto Serif CJK SC"));
    QVERIFY(o.bold);
    QCOMPARE(o.frame, int(FrameBottom));
    QCOMPARE(o.text, QStringLiteral("[SUM(Amount)]"));
    QVERIFY(!d.isModified());
}

// A size typed in the designer's property box and 保存 clicked at once:
// the template saved has the size typed, or (more places than the box
// keeps) the box says so and nothing is saved.
// The designer opens on the screen's work area, room left for its frame,
// and shows all of itself: every tool inside the window (the page scrolls
// inside its view).
void TestReportEngine::designerFitsTheScreen()
{
    // This has to be set before the designer is shown, as it affects how the window is placed.
    kelvo::ui::keepWindowsOnScreen();
    TFrmReportDesigner d(deliveryNote(), sampleData(), {QStringLiteral("公司名称")}, variables,
                         [](const ReportTemplate &) { return true; });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    // The frame where the window is framed, else room for a title bar.
    const QRect area = d.screen()->availableGeometry();
    // Without a window manager the frame and the window have the same geometry. 4 pixels at the
    // sides and below and 32 pixels above are then taken as the room a frame would need.
    const QRect outer = d.frameGeometry() != d.geometry() ? d.frameGeometry() : d.geometry().adjusted(-4, -32, 4, 4);
    QVERIFY2(area.contains(outer), qPrintable(QString("%1,%2 %3x%4 on %5x%6").arg(outer.x()).arg(outer.y())
                                                   .arg(outer.width()).arg(outer.height()).arg(area.width()).arg(area.height())));
    QStringList cut;
    for (QWidget *c : d.findChildren<QWidget *>()) {
        // Hidden widgets, windows of their own and widgets without a size take no room in the
        // designer and are passed over.
        if (!c->isVisible() || c->isWindow() || c->width() <= 0 || c->height() <= 0)
            continue;
        bool scrolled = false;
        // The search goes up through the parents as far as the designer. A widget somewhere inside
        // a scroll area may lie outside the window, because the user can scroll to it.
        for (QWidget *p = c->parentWidget(); p && p != &d; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p))
                scrolled = true;
        // The cut widgets are collected first, so that one failure names them together.
        if (!scrolled && !d.rect().contains(QRect(c->mapTo(&d, QPoint()), c->size())))
            cut << c->objectName() + QLatin1Char(' ') + QLatin1String(c->metaObject()->className());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    // With KELVO_SHOTS set to an existing folder, the test also leaves a picture of the window
    // there.
    const QString shots = qEnvironmentVariable("KELVO_SHOTS");
    if (!shots.isEmpty())
        d.grab().save(shots + QStringLiteral("/report-designer.png"));
}

// However narrow the designer is made, every tool of its bar is on the bar
// or in the menu of its » button, and the menu's item runs the tool.
void TestReportEngine::designerOffersEveryToolItHides()
{
    TFrmReportDesigner d(deliveryNote(), sampleData(), {QStringLiteral("公司名称")}, variables,
                         [](const ReportTemplate &) { return true; });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *bar = d.findChild<QToolBar *>("DesignerTools");
    QVERIFY(bar);
    QList<QAction *> tools;
    for (QAction *a : bar->actions())
        if (!a->isSeparator() && !qobject_cast<QWidgetAction *>(a))
            tools << a;
    QVERIFY(tools.size() >= 12);
    // This is the name Qt itself gives to the extension button of a tool bar.
    auto *more = bar->findChild<QToolButton *>("qt_toolbar_ext_button");
    QVERIFY(more);
    int hidden = 0;
    for (int width : {1366, 1024, 792, 640, 480, 320}) {
        d.resize(width, d.height());
        QCoreApplication::processEvents();
        QList<QAction *> offered;
        if (more->isVisible() && more->menu()) {
            // The menu is never opened here, so the signal is sent by hand to have it filled as it
            // would be on opening.
            emit more->menu()->aboutToShow();
            offered = more->menu()->actions();
        }
        for (QAction *a : tools) {
            QWidget *b = bar->widgetForAction(a);
            // A button counts as on the bar if it lies inside it completely. One that is cut off
            // has to be in the menu.
            const bool onBar = b && b->isVisible() && bar->rect().contains(QRect(b->mapTo(bar, QPoint()), b->size()));
            QVERIFY2(onBar || offered.contains(a), qPrintable(QStringLiteral("%1 at %2 px").arg(a->text()).arg(width)));
            if (!onBar)
                ++hidden;
        }
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        if (!shots.isEmpty())
            d.grab().save(shots + QStringLiteral("/report-designer-%1.png").arg(width));
    }
    // If no width had hidden a tool, the loop would have said nothing about the menu.
    QVERIFY(hidden > 0);
    // The menu offers the tool itself: chosen there, 关闭 closes the window.
    d.resize(320, d.height());
    QCoreApplication::processEvents();
    emit more->menu()->aboutToShow();
    QAction *close = d.findChild<QAction *>("CloseButton");
    // The menu holds the same QAction as the bar, so its text, state and effect cannot differ
    // between the two.
    QVERIFY(more->menu()->actions().contains(close));
    close->trigger();
    QVERIFY(!d.isVisible());
}

// The width box keeps one decimal place. 44.25 must be refused and not rounded, and the width
// column has no meaning in rows that do not save. The row "whole" types the 60 mm the cell already
// has, and the save must still take place once.
void TestReportEngine::designerSavesWhatIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<double>("width");
    QTest::newRow("one place") << "44.5" << true << 44.5;
    QTest::newRow("whole") << "60" << true << 60.0;
    QTest::newRow("two places") << "44.25" << false << 0.0;
    QTest::newRow("letters") << "4x" << false << 0.0;
}
void TestReportEngine::designerSavesWhatIsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, saves);
    QFETCH(double, width);
    kelvo::ui::installCommandGuard();
    // The recorder collects the messages, which are checked at the end. It is declared before the
    // designer and so outlives it.
    kelvo::ui::MessageRecorder rec;
    int saved = 0;
    ReportTemplate last;
    TFrmReportDesigner d(deliveryNote(), sampleData(), {QStringLiteral("公司名称")}, variables, [&](const ReportTemplate &t) {
        ++saved;
        last = t;
        return true;
    });
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCoreApplication::processEvents();
    auto *view = d.findChild<QGraphicsView *>("DesignView");
    const int band = 2;
    QList<QGraphicsItem *> bands;
    for (QGraphicsItem *it : view->scene()->items())
        if (!it->parentItem() && it->type() == QGraphicsRectItem::Type)
            bands << it;
    std::sort(bands.begin(), bands.end(), [](auto *a, auto *b) { return a->scenePos().y() < b->scenePos().y(); });
    QGraphicsItem *item = bands.at(band)->childItems().value(2);
    QVERIFY(item);
    const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(d.selectedObject(), 2);
    // The width before typing is kept, because a refused entry must leave the template as it was.
    const double before = d.reportTemplate().bands.at(band).objects.at(2).rect.width();

    auto *box = d.findChild<QDoubleSpinBox *>("WidthEdit");
    QVERIFY(box);
    auto *edit = box->findChild<QLineEdit *>();
    // The click lands near the left end of the line edit, away from the arrows of the spin box.
    // Ctrl+A then selects the old number, so the typed text replaces it and is not added to it.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, typed);
    // By default a QToolButton takes no focus when clicked, so the box is not left and does not
    // take over its text that way. The save itself has to read what was typed.
    QTest::mouseClick(d.findChild<QToolButton *>("SaveButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto *status = d.findChild<QLabel *>("StatusLabel");
    if (saves) {
        QCOMPARE(saved, 1);
        QCOMPARE(last.bands.at(band).objects.at(2).rect.width(), width);
        QCOMPARE(status->text(), QStringLiteral("报表已保存"));
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    } else {
        QCOMPARE(saved, 0);
        QVERIFY(status->text() != QStringLiteral("报表已保存"));
        QCOMPARE(rec.messages.size(), 1);
        // The message begins with 宽, so the user learns which box is meant.
        QVERIFY2(rec.last().startsWith(QStringLiteral("宽录入有误")), qPrintable(rec.last()));
        QCOMPARE(d.reportTemplate().bands.at(band).objects.at(2).rect.width(), before);
        // The focus stays in the box so that the entry can be corrected. Qt gives focus only in an
        // active window, and some platforms do not activate the test's window, so the check is
        // skipped there.
        QVERIFY(box->hasFocus() || !d.isActiveWindow());
    }
}

KELVO_TEST_MAIN(TestReportEngine)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_reportengine.moc"
