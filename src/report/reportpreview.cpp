/*
 * Shows a report page by page in a dialog and starts printing and export from it. The engine
 * supplies the page images, the search and the files; the dialog keeps the current page, the zoom
 * and the last search hit. Navigation, a successful search and page set-up end in showPage, which
 * clamps the page, syncs the page box and calls render; a zoom change calls render directly. The
 * engine is held by reference and must outlive the dialog.
 */
#include "report/reportpreview.h"
#include "platform/commandguard.h"
#include "report/printdialogs.h"

#include "core/inifile.h"
#include "platform/session.h"
#include "platform/messagebox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include "platform/numberbox.h"

#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvo::report {

PrinterSettings PrinterSettings::load()
{
    const IniFile ini(login().ExePath);
    PrinterSettings s;
    // False is the fallback, so without this setting setupPrinter shows the dialog.
    s.showPrintDialog = ini.readBool(QStringLiteral("Printer"), QStringLiteral("ShowPrintDialog"), false);
    s.defaultPrint = ini.readString(QStringLiteral("Printer"), QStringLiteral("DefaultPrint"));
    return s;
}

// The configured name is applied first because the validity test has to judge that printer. With
// showPrintDialog true and a valid printer the result is true at once; otherwise the user's answer
// decides.
bool setupPrinter(QPrinter &printer, const PrinterSettings &settings, QWidget *parent)
{
    if (!settings.defaultPrint.isEmpty())
        printer.setPrinterName(settings.defaultPrint);
    // A default printer that is no longer installed: ask rather than print nowhere.
    if (!settings.showPrintDialog || !printer.isValid()) {
        TFrmPrint dlg(printer, parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
    }
    return true;
}

// Signals are connected only after the widgets are filled, so setting them up triggers no handler.
// The closing showPage(0) writes to the page box, label and view and needs them all in place.
TFrmReportPreview::TFrmReportPreview(ReportEngine &engine, const PrinterSettings &settings, QWidget *parent)
    : QDialog(parent), m_engine(engine), m_settings(settings)
{
    setObjectName(QStringLiteral("FrmReportPreview"));
    setWindowTitle(QStringLiteral("报表预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 700);
    if (!m_engine.isPrepared())
        m_engine.prepare();

    auto *bar = new QHBoxLayout;
    // Buttons stand in the bar in the order of these calls. Auto-default is off because a QDialog
    // would otherwise let Enter in the find box press one of them.
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    ZoomBox = new QComboBox(this);
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    for (int z : {50, 75, 100, 125, 150, 200})
        ZoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    // Negative data mark the two fit modes; render tests for exactly -1 and -2, and setZoom takes
    // them like a percentage.
    ZoomBox->addItem(QStringLiteral("页宽"), -1);
    ZoomBox->addItem(QStringLiteral("整页"), -2);
    ZoomBox->setCurrentIndex(2);
    bar->addWidget(ZoomBox);
    auto *first = button("FirstButton", QStringLiteral("首页"));
    auto *prior = button("PriorButton", QStringLiteral("上页"));
    PageEdit = new ui::CountBox(QStringLiteral("页码"), this);
    PageEdit->setObjectName(QStringLiteral("PageEdit"));
    PageEdit->setRange(1, std::max(1, m_engine.pageCount()));
    bar->addWidget(PageEdit);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    bar->addWidget(PageLabel);
    auto *next = button("NextButton", QStringLiteral("下页"));
    auto *last = button("LastButton", QStringLiteral("末页"));
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setMaximumWidth(120);
    bar->addWidget(FindEdit);
    auto *findB = button("FindButton", QStringLiteral("查找"));
    auto *setup = button("PageSetupButton", QStringLiteral("页面设置"));
    auto *print = button("PrintButton", QStringLiteral("打印"));
    auto *exportB = button("ExportButton", QStringLiteral("导出"));
    auto *close = button("CloseButton", QStringLiteral("退出"));
    bar->addStretch();

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("PageView"));
    // The scroll area takes ownership of the label but by default does not resize it, so render
    // sets its size.
    m_scroll->setWidget(m_pageView);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(m_scroll, 1);
    lay->addWidget(StatusLabel);

    // activated fires only on a user's choice, so setZoom can set the index without being called
    // again.
    connect(ZoomBox, &QComboBox::activated, this, [this](int i) { setZoom(ZoomBox->itemData(i).toDouble()); });
    connect(first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(prior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(last, &QPushButton::clicked, this, [this] { showPage(m_engine.pageCount() - 1); });
    connect(PageEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_page)
            showPage(v - 1);
    });
    connect(findB, &QPushButton::clicked, this, [this] { find(FindEdit->text()); });
    ui::onEnter(FindEdit, this, [this] { find(FindEdit->text()); });
    connect(setup, &QPushButton::clicked, this, &TFrmReportPreview::pageSetup);
    connect(print, &QPushButton::clicked, this, &TFrmReportPreview::printReport);
    connect(exportB, &QPushButton::clicked, this, [this] {
        QString filter = exportFilters().first();
        const QString typed = QFileDialog::getSaveFileName(this, QStringLiteral("导出报表"), QString(),
                                                           exportFilters().join(QStringLiteral(";;")), &filter);
        if (typed.isEmpty())
            return;
        try {
            exportTo(exportFileName(typed, filter));
        } catch (const ReportError &e) {
            ui::msgError(e.message(), this);
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    showPage(0);
}

void TFrmReportPreview::showPage(int page)
{
    // The prior and next buttons pass m_page - 1 and m_page + 1 unchecked and rely on this clamp.
    // With 5 pages, 5 becomes 4 and -1 becomes 0; with none, the inner max keeps the upper bound
    // at 0.
    m_page = std::clamp(page, 0, std::max(0, m_engine.pageCount() - 1));
    // setRange may clamp the value and setValue may change it; either could emit valueChanged and
    // re-enter showPage.
    PageEdit->blockSignals(true);
    PageEdit->setRange(1, std::max(1, m_engine.pageCount()));
    PageEdit->setValue(m_page + 1);
    PageEdit->blockSignals(false);
    PageLabel->setText(QStringLiteral("/ %1").arg(m_engine.pageCount()));
    render();
}

void TFrmReportPreview::setZoom(double percent)
{
    m_zoom = percent;
    for (int i = 0; i < ZoomBox->count(); ++i)
        if (ZoomBox->itemData(i).toDouble() == percent)
            ZoomBox->setCurrentIndex(i);
    render();
}

void TFrmReportPreview::render()
{
    const QSizeF mm = m_engine.pageSizeMm();
    double dpi = 96.0 * m_zoom / 100.0;
    const QSize view = m_scroll->viewport()->size();
    // Both fit modes leave 20 pixels free. A viewport 880 wide and a page of 210 mm give 860 /
    // 8.27, about 104 dpi; for the whole page the smaller of the width and height results wins.
    // The floor of 20 dpi keeps the value positive in a tiny window.
    if (m_zoom == -1)  // page width
        dpi = std::max(20.0, (view.width() - 20) / (mm.width() / 25.4));
    else if (m_zoom == -2)  // whole page
        dpi = std::max(20.0, std::min((view.width() - 20) / (mm.width() / 25.4), (view.height() - 20) / (mm.height() / 25.4)));
    const QImage img = m_engine.pageImage(m_page, dpi);
    m_pageView->setPixmap(QPixmap::fromImage(img));
    m_pageView->resize(img.size());
}

// After a hit the search goes on from the page behind the current one, so repeated calls step
// through the matching pages, and it wraps once to the first page. A miss sets m_lastFound to -1,
// so the next search starts at the first page and needs no second pass.
bool TFrmReportPreview::find(const QString &text)
{
    if (text.isEmpty())
        return false;
    int p = m_engine.findText(text, m_lastFound >= 0 ? m_page + 1 : 0);
    if (p < 0 && m_lastFound >= 0)
        p = m_engine.findText(text, 0);
    m_lastFound = p;
    if (p < 0) {
        StatusLabel->setText(QStringLiteral("没有找到“%1”").arg(text));
        return false;
    }
    StatusLabel->setText(QStringLiteral("“%1”在第%2页").arg(text).arg(p + 1));
    showPage(p);
    return true;
}

namespace {
// Each of these needs a branch in exportTo. jpeg and html are accepted when typed, although the
// filters offer only jpg and htm.
const QStringList kExportSuffixes{QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg"),
                                  QStringLiteral("jpeg"), QStringLiteral("htm"), QStringLiteral("html"),
                                  QStringLiteral("xlsx")};
}  // namespace

const QStringList &TFrmReportPreview::exportFilters()
{
    static const QStringList filters{QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("PNG 图片 (*.png)"),
                                     QStringLiteral("JPEG 图片 (*.jpg)"), QStringLiteral("网页文件 (*.htm)"),
                                     QStringLiteral("Excel 文件 (*.xlsx)")};
    return filters;
}

// With the PDF filter "report" becomes "report.pdf" and "report.v2" becomes "report.v2.pdf", since
// v2 is no export suffix. "report.PNG" stays as typed: a known suffix, in either case, wins over
// the filter.
QString TFrmReportPreview::exportFileName(const QString &typed, const QString &selectedFilter)
{
    if (kExportSuffixes.contains(QFileInfo(typed).suffix(), Qt::CaseInsensitive))
        return typed;
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QString suffix = pattern.match(selectedFilter).captured(1);
    if (suffix.isEmpty())
        return typed;
    return typed + QLatin1Char('.') + suffix;
}

// Throws ReportError for an unknown suffix, so callers must catch it as the export button does.
// The status line changes only after the engine call has returned without an exception.
void TFrmReportPreview::exportTo(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        m_engine.exportPdf(path);
    else if (suffix == QLatin1String("png"))
        m_engine.exportImages(path, "PNG");
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        m_engine.exportImages(path, "JPEG");
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        m_engine.exportHtml(path);
    else if (suffix == QLatin1String("xlsx"))
        m_engine.exportXlsx(path);
    else
        throw ReportError(QStringLiteral("不支持的导出文件类型：") + suffix);
    StatusLabel->setText(QStringLiteral("已导出到 %1").arg(path));
}

void TFrmReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!setupPrinter(printer, m_settings, this))
        return;
    try {
        m_engine.print(&printer);
    } catch (const ReportError &e) {
        ui::msgError(e.message(), this);
    }
}

void TFrmReportPreview::pageSetup()
{
    if (!editPageSetup(m_engine.sourceTemplate(), this))
        return;
    // The set-up belongs to the engine's source template, so the pages must be prepared again
    // before one is shown. Their number may have changed; showPage then clamps m_page and renews
    // the range.
    m_engine.prepare();
    showPage(m_page);
}

}  // namespace kelvo::report

#include "moc_reportpreview.cpp"
