#pragma once
// Preview window of a prepared report: zoom, page navigation, find, page
// set-up, print and export (PDF, PNG, JPEG, HTML, spreadsheet).

#include "report/reportengine.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QPrinter;

namespace kelvo::report {

// Section Printer of the settings file, as every preview and printout reads it.
struct PrinterSettings {
    bool showPrintDialog = false;  // set: print WITHOUT the printer dialog
    QString defaultPrint;          // printer name; empty: the current printer
    static PrinterSettings load();  // from login().ExePath's settings file
};

// Sets up a printer by the settings and, unless they say otherwise, asks
// the user in the printer dialog. False when the user cancelled.
bool setupPrinter(QPrinter &printer, const PrinterSettings &settings, QWidget *parent);

class TFrmReportPreview : public QDialog {
    Q_OBJECT
public:
    TFrmReportPreview(ReportEngine &engine, const PrinterSettings &settings, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }  // 0-based
    void showPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double percent);
    // Searches from the page after the current one (from the first page when
    // nothing was found yet); true when found.
    bool find(const QString &text);
    // Exports by the file's suffix: .pdf .png .jpg/.jpeg .htm/.html .xlsx.
    void exportTo(const QString &path);
    // The file types the export offers, as save-dialog filters.
    static const QStringList &exportFilters();
    // The name to export to: the typed name, with the suffix of the chosen
    // filter added when the name has none the export can write.
    static QString exportFileName(const QString &typed, const QString &selectedFilter);
    void printReport();
    void pageSetup();

    QComboBox *ZoomBox = nullptr;
    QSpinBox *PageEdit = nullptr;
    QLabel *PageLabel = nullptr;
    QLineEdit *FindEdit = nullptr;
    QLabel *StatusLabel = nullptr;

private:
    void render();
    ReportEngine &m_engine;
    PrinterSettings m_settings;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageView = nullptr;
    int m_page = 0;
    double m_zoom = 100;
    int m_lastFound = -1;
};

}  // namespace kelvo::report
