#pragma once
// Report designer: bands stacked as on the page, objects placed on them by
// mouse (drag to move) or by the property panel (position, size, text with
// expressions, font, alignment, frame, number format). The data tree shows
// the data set "数据来源" with its fields under their captions, the report
// variables and the functions; double-clicking an entry inserts it.

#include "report/reportdata.h"
#include "report/reporttemplate.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo::report {

class TFrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    // save: writes the designed template back (true when saved).
    TFrmReportDesigner(const ReportTemplate &tmpl, const ReportData &data, const QStringList &variables,
                       std::function<QVariant(const QString &)> variableValue,
                       std::function<bool(const ReportTemplate &)> save, QWidget *parent = nullptr);
    ~TFrmReportDesigner() override;

    const ReportTemplate &reportTemplate() const { return m_tmpl; }
    bool isModified() const { return m_modified; }

    // Editing commands (also behind the buttons).
    int addBand(BandType type);  // returns the band index
    // Adds an object to the selected band (the data band when none).
    void addObject(ObjectKind kind, const QString &text = {});
    void insertField(int field);
    void insertVariable(const QString &name);
    void deleteSelected();
    void selectObject(int band, int object);
    void selectBand(int band);
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    // Changes of the selected object.
    void setObjectRect(const QRectF &r);
    void setObjectText(const QString &text);
    void setObjectFont(const QFont &f);
    void setObjectAlignment(int align);
    void setObjectFrame(int frame, double width);
    void moveObjectToBand(int band);
    bool save();          // "保存": the program's save rule
    bool saveAsFile(const QString &path);  // "另存为": a template file, never the table
    void preview();

    QTreeWidget *DataTree = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    // The dialog's parts: the tool bar, the data tree, the properties.
    QToolBar *buildToolBar();
    void buildDataTree();
    QWidget *buildProperties();
    friend class DesignObjectItem;
    void rebuildScene();
    void scheduleRebuild();
    void loadProperties();
    void applyProperties();
    // The template is within the bounds of a template (else says why).
    bool withinBounds();
    void objectMoved(int band, int object, const QPointF &posMm);
    ReportBand *currentBand();
    ReportObject *currentObject();

    ReportTemplate m_tmpl;
    ReportData m_data;
    QStringList m_variables;
    std::function<QVariant(const QString &)> m_variableValue;
    std::function<bool(const ReportTemplate &)> m_save;
    int m_band = -1, m_object = -1;
    bool m_modified = false;
    bool m_loading = false;
    bool m_rebuildPending = false;

    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QComboBox *m_bandType = nullptr;
    // Property panel.
    QLabel *m_selLabel = nullptr;
    QLineEdit *m_text = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QFontComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr, *m_wrap = nullptr;
    QComboBox *m_align = nullptr;
    QCheckBox *m_frame[4] = {};
    QDoubleSpinBox *m_frameWidth = nullptr;
    QLineEdit *m_format = nullptr;
    QSpinBox *m_cells = nullptr;
    QComboBox *m_objectBand = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_bandExpr = nullptr;
    QLabel *m_status = nullptr;
};

}  // namespace kelvo::report
