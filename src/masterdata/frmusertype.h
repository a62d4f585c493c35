#pragma once
// TFrmUserType "员工部门资料维护": adds (Tag 1) or modifies (Tag 2) one row of
// UserTypeTable; the employee list opens it from its department commands
// and deletes departments itself (deleteUserType).
//
// The parent is held in edt_Dept's Hint (its text shows the parent's name).
// A parent inside the department's own subtree is refused, so the tree
// never gets a cycle.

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

class TFrmUserType : public QDialog {
    Q_OBJECT
public:
    explicit TFrmUserType(QWidget *parent = nullptr, db::Database *db = nullptr);

    int Tag = 1;                // 1 new, 2 modify CurrentDeptNo
    QString CurrentDeptNo;      // Tag 2: the department to modify
    QString ParentPreset;       // Tag 1: the selected department, or empty

    QLineEdit *Edit1 = nullptr;                 // 部门编号
    QLineEdit *Edit2 = nullptr;                 // 部门名称
    kelvo::ui::TLookupBox *edt_Dept = nullptr;  // 上级部门
    QPushButton *BitBtn1 = nullptr;             // 确定
    QPushButton *BitBtn2 = nullptr;             // 取消

    void FormShow();
    void BitBtn1Click();

    // True when candidate is deptNo itself or a department below it.
    static bool isInSubtree(db::Database &db, const QString &deptNo, const QString &candidate);

signals:
    // After each save, with the department's number.
    void saved(const QString &deptNo);

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// The employee list's delete of a department: the checks in order, the
// question, one transaction. Returns true when the department was deleted.
bool deleteUserType(db::Database &db, const QString &deptNo, QWidget *parent);

}  // namespace kelvo::masterdata
