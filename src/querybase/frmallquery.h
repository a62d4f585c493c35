#pragma once
// TFrmAllQuery "多条件查询": the compound-query builder of the query windows.
// The user collects conditions (column, operator word, value, join word)
// in AGrid, keeps them as named sets in ConditionTable (per table) and runs
// them: SQL is then "Select * From <table> where <terms> Order by <sort>",
// every value bound. Set by the caller before exec(): TableName and
// SortFieldName; read after OK: SQL.

#include "platform/numberbox.h"
#include "querybase/findgobal.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolBar;

namespace kelvo::query {

class TFrmAllQuery : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAllQuery(QWidget *parent = nullptr, db::Database *db = nullptr);
    ~TFrmAllQuery() override;

    QString TableName;
    QString SortFieldName;
    // The form whose right the saved sets' writes need (the query window's).
    QString RightsForm;
    db::Sql SQL;

    QTableWidget *AGrid = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N3 = nullptr, *N1 = nullptr;
    QComboBox *Combobox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    ui::NumberBox *DBNumberEditEh1 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QToolBar *BarManager = nullptr;
    QAction *dxBarButton9 = nullptr, *dxBarButton7 = nullptr, *dxBarButton8 = nullptr, *CloseButton = nullptr;

    void FormShow();
    void ComboBox1Change();
    void SpeedButton1Click();
    void N3Click();
    void N1Click();
    void dxBarButton7Click();
    void dxBarButton8Click();
    void ComboBox4Change();
    void dxBarButton9Click();

    // The grid's data rows, six cells each (number, caption, operator word,
    // value, join word, column); the single empty row counts as none.
    QList<QStringList> conditionRows() const;
    // The value of the visible editor as it is stored.
    QString editorValue() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    void resetGrid();
    void setRow(int row, const QStringList &cells);
    void showEditorFor(const QString &typeWord);
    void loadSetNames();
    db::Database *m_db = nullptr;
    std::unique_ptr<TFindGobal> m_find;
    bool m_shown = false;
};

}  // namespace kelvo::query
