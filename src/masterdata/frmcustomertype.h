#pragma once
// TFrmCustomerType "单位类别维护": adds (Tag 1) or modifies (Tag 2) one row of
// CustomerTypeTable; the partner list opens it from its tree commands and
// deletes types itself (deleteCustomerType).
//
// A type's number is typed by the user and never changes; the parent is held
// in edt_CustomerType's Hint (its text shows the parent's name). A parent inside the
// type's own subtree is refused, so the tree never gets a cycle.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::masterdata {

class TFrmCustomerType : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCustomerType(QWidget *parent = nullptr, db::Database *db = nullptr);

    int Tag = 1;              // 1 new, 2 modify CurrentTypeNo
    QString CurrentTypeNo;    // Tag 2: the type to modify
    QString ParentPreset;     // Tag 1: the selected type, or empty

    QLineEdit *Edit1 = nullptr;            // 类别编号
    QLineEdit *Edit2 = nullptr;            // 类别名称
    kelvo::ui::TLookupBox *edt_CustomerType = nullptr;  // 上级类别
    QPushButton *BitBtn1 = nullptr;        // 确定
    QPushButton *BitBtn2 = nullptr;        // 取消

    void FormShow();
    void BitBtn1Click();

    // True when candidate is typeNo itself or a type below it.
    static bool isInSubtree(db::Database &db, const QString &typeNo, const QString &candidate);

signals:
    // After each save, with the type's number.
    void saved(const QString &typeNo);

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// The partner list's delete of a type: the checks in order, the question, one
// transaction. Returns true when the type was deleted.
bool deleteCustomerType(db::Database &db, const QString &typeNo, QWidget *parent);

}  // namespace kelvo::masterdata
