#pragma once
// The report manager "报表管理器": lists the templates of a report group and
// previews, prints, designs, adds, renames and deletes them. Every printout
// of the program goes through it.
//
//   TFrmReportSelect dlg(this);
//   dlg.ReportType = "销售单";
//   dlg.EditFlag = 1;                 // data from a report view ...
//   dlg.TableName = "RSales"; dlg.AppFieldName = "SalesNo";
//   dlg.AppNo = number; dlg.SortField = "SalesNo,Itm";
//   // ... or EditFlag = 2 and MasterQuery = the list's model
//   dlg.exec();

#include "platform/basedialog.h"
#include "report/reportdata.h"
#include "report/reportpreview.h"
#include "report/reporttemplate.h"

#include <QDialog>
#include <functional>

class QAbstractItemModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace kelvo::report {

class ReportEngine;
class TFrmReportDesigner;

enum class ReportAction { Preview, Print, Design };

// Replaces the preview window, the printout and the designer's modal run
// (tests; a batch printout). Return true when the action was handled.
using ReportOutputHook =
    std::function<bool(ReportAction action, ReportEngine *engine, TFrmReportDesigner *designer, const PrinterSettings &settings)>;
void setReportOutputHook(ReportOutputHook hook);

class TFrmReportSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReportSelect(QWidget *parent = nullptr);

    // Set by the caller before exec().
    QString ReportType;
    int EditFlag = 1;  // 1: rows of TableName; otherwise MasterQuery
    QString TableName, AppFieldName, AppNo, SortField;
    QAbstractItemModel *MasterQuery = nullptr;

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton6 = nullptr, *SpeedButton7 = nullptr;

    void FormShow();
    void SpeedButton1Click();  // preview
    void SpeedButton2Click();  // print
    void SpeedButton3Click();  // design
    void SpeedButton4Click();  // add
    void SpeedButton6Click();  // delete
    void SpeedButton7Click();  // rename

    // The pieces the commands share.
    ReportData prepareData();
    // The template of a name as preview and print load it ("#" names from
    // the file beside the program).
    ReportTemplate loadTemplate(const QString &name);
    // The copy kept in ReportTable (design opens this one, also for "#").
    QByteArray loadStoredTemplate(const QString &name);
    // Report variables the templates may use.
    QVariant reportValue(const QString &name);
    static QStringList reportVariables();
    // The designer's plain save: true when written.
    bool saveDesignedReport(const QString &name, const ReportTemplate &tmpl);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString selectedName() const;
    void output(ReportAction action);
    bool m_shown = false;
    QHash<QString, QVariant> m_company;
    bool m_companyLoaded = false;
};

// "新增报表".
class TfrmCreateReport : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmCreateReport(QWidget *parent = nullptr);
    QString ReportType;
    QString ReportName;        // the trimmed name, after OK
    bool TemplateMode = false; // "套表模式" ticked, after OK
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
};

// "报表重命名".
class TFrmRenameReport : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmRenameReport(QWidget *parent = nullptr);
    QString ReportType;
    QString ReportName;  // the trimmed new name, after OK
    QLineEdit *Edit1 = nullptr;
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
};

}  // namespace kelvo::report
