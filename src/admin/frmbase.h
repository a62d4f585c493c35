#pragma once
// TFrmBase "基本资料数据字典": edits every dictionary that BaseProgramTable
// lists (units, item sizes, payment methods, partner grades ...). A
// category choice fills the list of dictionaries; the chosen dictionary's
// rows (value, description, order) show in the grid and in three editors.
//
// Table and column names come from BaseProgramTable and are checked against
// the schema before they reach a statement; every value is bound. Each save
// or delete is one short transaction; a refused value (duplicate, order that
// is no number) leaves the screen in its editing state.

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolBar;

namespace kelvo::ui {
class DataGrid;
}

namespace kelvo::admin {

class TFrmBase : public QWidget {
    Q_OBJECT
public:
    explicit TFrmBase(QWidget *parent = nullptr);
    ~TFrmBase() override;

    // Rights of the row "FrmBase" (read when first shown).
    bool AddFlag = false, EditFlag = false, DeleteFlag = false;

    QToolBar *BarManager = nullptr;
    QAction *AddButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr, *SaveButton = nullptr,
            *CancelButton = nullptr, *CloseButton = nullptr;
    QComboBox *cob_Type = nullptr;
    QListWidget *lst1 = nullptr;
    QLabel *lbl_FieldName1 = nullptr, *lbl_FieldName2 = nullptr;
    QLineEdit *DBEditEh1 = nullptr, *DBEditEh2 = nullptr;
    QComboBox *DBComboBoxEh1 = nullptr;
    kelvo::ui::DataGrid *DBGridEh1 = nullptr;

    // The dictionary shown: table, value column, description column (as
    // the schema spells them); empty before one is opened.
    QString tableName() const { return m_table; }
    QString valueField() const { return m_field1; }
    QString noteField() const { return m_field2; }
    bool isEditing() const { return m_mode != 0; }

    void FormShow();
    void cob_TypeChange();
    void lst1Click();
    void ds1DataChange();
    void AddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    void CloseButtonClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    enum class Bar { Empty, Browse, Editing };
    void fillNames(const QString &category);
    void setBar(Bar state);
    void setEditorsEnabled(bool on);
    void reopen(const QString &selectValue);
    bool m_shown = false;
    int m_mode = 0;  // 0 browse, 1 add, 2 modify
    QString m_table, m_field1, m_field2;
    QString m_dictionary;  // BaseProgramName of the dictionary shown
    QString m_caption1, m_caption2;
};

}  // namespace kelvo::admin
