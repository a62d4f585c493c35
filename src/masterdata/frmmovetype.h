#pragma once
// TFrmMoveType "异动方式资料维护" (FrmMoveType): the reasons of the other
// stock-in and stock-out documents, on the master-data list frame without
// search panel, print or pop-up menu. TFrmEditMoveType "异动方式编辑" edits
// one reason: its direction, its name and the document-number prefix of its
// documents.
//
// A reason is keyed by direction and name, so the list saves and deletes
// rows by both (the frame's single key would reach the reason of the same
// name in the other direction). A prefix is empty or two letters, stored
// upper-case, never a fixed document prefix nor one the other direction
// uses. A reason that stock documents name is not deleted.

#include "masterdata/masterlist.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kelvo::masterdata {

MasterListConfig moveTypeListConfig();

class TFrmMoveType : public TFrmMasterList {
    Q_OBJECT
public:
    explicit TFrmMoveType(QWidget *parent = nullptr, db::Database *db = nullptr);

    // Delete by direction and name.
    void DeleteButtonClick();
    // Reads the list again and makes the row of (type, name) current.
    void reloadAt(const QString &type, const QString &name);
};

class TFrmEditMoveType : public TFrmMasterEditor {
    Q_OBJECT
public:
    explicit TFrmEditMoveType(TFrmMasterList *list);

    QComboBox *ComboBox1 = nullptr;  // 异动方式
    QLineEdit *Edit1 = nullptr;      // 异动名称
    QLineEdit *Edit2 = nullptr;      // 异动说明 (prefix)
    QLabel *Label4 = nullptr;        // hint behind the prefix
    QPushButton *&SpeedButton1 = PriorButton;
    QPushButton *&SpeedButton2 = NextButton;

    // OK: the checks, then the row written by direction and name.
    void save();

protected:
    void clearFields() override;
    void LoadRecord(const QVariantMap &row) override;
    bool checkFields(bool add) override;
    QVariantMap fieldValues() const override;

private:
    QString m_prefix;  // checked prefix as stored
};

}  // namespace kelvo::masterdata
