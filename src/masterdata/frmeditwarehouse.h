#pragma once
// TFrmEditWarehouse "仓库资料编辑": the editor of one WarehouseTable row on the
// master-data editor frame. The keeper box Edit3 shows the employee's name
// and keeps the number in its Hint; only an employee who is "在职" is
// accepted as keeper, though a former keeper is still shown when a
// warehouse is loaded.

#include "masterdata/masterlist.h"

class QLineEdit;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::masterdata {

class TFrmEditWarehouse : public TFrmMasterEditor {
    Q_OBJECT
public:
    explicit TFrmEditWarehouse(TFrmMasterList *list);

    QLineEdit *Edit1 = nullptr;              // 仓库编号
    QLineEdit *Edit2 = nullptr;              // 仓库名称
    kelvo::ui::TLookupBox *Edit3 = nullptr;  // 仓库管理员
    QLineEdit *Edit4 = nullptr;              // 仓库位置
    QLineEdit *Edit5 = nullptr;              // 说明信息
    QPushButton *&SpeedButton2 = PriorButton;  // "下一条": one row back
    QPushButton *&SpeedButton3 = NextButton;   // "上一条": one row on

protected:
    void clearFields() override;
    void LoadRecord(const QVariantMap &row) override;
    bool checkFields(bool add) override;
    QVariantMap fieldValues() const override;
    QString keyTakenText(const QString &) const override { return QStringLiteral("当前仓库已存在，请您重新录入。"); }
    QWidget *keyField() const override { return Edit1; }
    void afterAdd() override;
    QString addFailure() const override { return QStringLiteral("作业新增过程中发生错误，请您稍候再试。"); }
    QString modifyFailure() const override { return QStringLiteral("作业修改过程中发生错误，请您稍候再试。"); }
    QString modifyDone() const override { return QStringLiteral("资料成功修改！"); }

private:
    void warnAt(const QString &text, QWidget *field);
};

}  // namespace kelvo::masterdata
