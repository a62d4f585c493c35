#pragma once
// TFrmPublicFirstField: the modal dialog that edits the value column (the
// first column) of one dictionary table chosen by its caller:
//
//   TFrmPublicFirstField dlg(parent);
//   dlg.Title = QStringLiteral("付款方式资料");
//   dlg.TableName = QStringLiteral("PaymentTypeTable");
//   dlg.MaxLength = 20;
//   dlg.exec();
//
// or, with the permission test and one of the program's configurations,
// runPublicFirstField(parent, "PaymentTypeTable"). The table name is checked
// against the schema; values are bound; each save or delete is one short
// transaction.

#include <QDialog>
#include <QList>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;

namespace kelvo::ui {
class DataGrid;
}

namespace kelvo::admin {

class TFrmPublicFirstField : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPublicFirstField(QWidget *parent = nullptr);
    ~TFrmPublicFirstField() override;

    // Set by the caller before the dialog is shown.
    QString Title;
    QString TableName;
    int MaxLength = 20;

    // Rights of the row "FrmPublicFirstField" (read when shown).
    bool AddFlag = false, EditFlag = false, DeleteFlag = false, ExportFlag = false;
    int Mode = 0;  // 0 none, 1 add, 2 modify

    QToolBar *BarManager = nullptr;
    QAction *AddButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr, *SaveButton = nullptr,
            *CancelButton = nullptr, *ExportButton = nullptr, *CloseButton = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    kelvo::ui::DataGrid *DBGridEh1 = nullptr;

    // The value column of the table (as the schema spells it).
    QString valueField() const { return m_field; }

    void FormShow();
    void DataSource1DataChange();
    void AddButtonClick();
    void EditButtonClick();
    void SaveButtonClick();
    void DeleteButtonClick();
    void CancelButtonClick();
    void ExportButtonClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setBrowse(bool browse);
    void reopen(const QString &selectValue);
    bool m_shown = false;
    QString m_table, m_field;
};

// The program's dictionaries for this dialog: title, table, longest value.
struct PublicFirstFieldConfig {
    QString title;
    QString tableName;
    int maxLength;
};
const QList<PublicFirstFieldConfig> &publicFirstFieldConfigs();

// Permission test for "FrmPublicFirstField" (refusal: "您不具备使用本程式的权限！"),
// then the dialog for the configuration of tableName. False when refused or
// when the table has no configuration.
bool runPublicFirstField(QWidget *parent, const QString &tableName);

}  // namespace kelvo::admin
