#pragma once
// TFrmEditUser "员工基本资料编辑": the editor of one UserTable row on the
// master-data editor frame. The department box DBEditEh3 shows the
// department's name and keeps its number in its Hint; CheckBox1 ticked
// stores "离职", else "在职".
//
// Opened by the employee list (Tag 1 with the department preset, Tag 2 on
// the list's current row) or, without a list, by a document's "新增员工"
// (quickAddEmployee: Tag 1, no department preset).

#include "masterdata/masterlist.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTabWidget;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::masterdata {

class TFrmEditUser : public TFrmMasterEditor {
    Q_OBJECT
public:
    explicit TFrmEditUser(TFrmMasterList *list);
    // Quick add without an employee list.
    explicit TFrmEditUser(QWidget *parent, db::Database *db = nullptr);

    QString &UserTypeNo = CategoryPreset;  // Tag 1: the department preset

    QPushButton *&SpeedButton1 = PriorButton;  // 上一条
    QPushButton *&SpeedButton2 = NextButton;   // 下一条
    QLineEdit *Edit2 = nullptr;            // 员工编号
    QLineEdit *Edit3 = nullptr;            // 员工姓名
    QCheckBox *CheckBox1 = nullptr;        // 离职状态(选中为离职)
    QTabWidget *cxPageControl1 = nullptr;
    // 基本资料
    kelvo::ui::TLookupBox *DBEditEh3 = nullptr;  // 部门编号
    QComboBox *ComboBox1 = nullptr;        // 员工性别
    QDateEdit *DateTimePicker1 = nullptr;  // 员工生日
    QDateEdit *DateTimePicker2 = nullptr;  // 进厂日期
    QComboBox *ComboBox2 = nullptr;        // 员工职务
    QLineEdit *Edit4 = nullptr, *Edit5 = nullptr;  // 籍贯, 住址
    QLineEdit *edt_UserRate = nullptr;     // 提成比率
    QLineEdit *Edit6 = nullptr, *Edit10 = nullptr;  // 邮政编码, 手机号码
    // 辅助资料
    QLineEdit *Edit8 = nullptr, *Edit9 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr, *Edit13 = nullptr;
    QLineEdit *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr;

protected:
    void clearFields() override;
    void LoadRecord(const QVariantMap &row) override;
    bool checkFields(bool add) override;
    QVariantMap fieldValues() const override;
    QString keyTakenText(const QString &) const override { return QStringLiteral("此员工编号已存在，请您重新录入。"); }
    QWidget *keyField() const override { return Edit2; }
    void afterAdd() override;
    QString addFailure() const override { return QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。"); }
    QString modifyFailure() const override { return QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"); }
    QString modifyDone() const override { return QStringLiteral("作业成功修改！"); }

private:
    void build();
    void PrepareEditor();
    void fillLists();
    void warnAt(const QString &text, QWidget *field, int page = -1);
};

// A document's "新增员工": refused with "您不具备新增员工的权限！" unless the
// login user's rights row for FrmUser has AddFlag; otherwise the editor
// without a list. Returns the numbers of the employees added.
QStringList quickAddEmployee(QWidget *parent, db::Database *db = nullptr);

}  // namespace kelvo::masterdata
