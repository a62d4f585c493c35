#pragma once
// TFrmJZ "员工借支单" (form "FrmJZ", menu "员工借支单维护"): money lent to an
// employee out of one account. One row on the document frame, no lines:
// employee and department lookup boxes, account, amount, purpose, expected
// repayment date, and the repaid amount 已还金额, which only repayments
// change. 保存 and 删除 run the core's one transaction
// (core/advancedocs.h); a failed save stays in the entry with what was
// typed. The form closes without asking.

#include "documents/documentform.h"
#include "documents/partnerboxes.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kelvo::finance {

class TFrmJZ : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmJZ(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();

    QDateEdit *DateTimePicker1 = nullptr;   // 借支日期
    QLineEdit *Edit1 = nullptr;             // 借支单号
    ui::TLookupBox *DBEditEh1 = nullptr;    // 借支员工
    ui::TLookupBox *DBEditEh2 = nullptr;    // 部    门
    QLineEdit *Edit2 = nullptr;             // 相关号码
    QComboBox *ComboBox1 = nullptr;         // 银行帐号
    QLineEdit *DBNumberEditEh1 = nullptr;   // 借支金额
    QDateEdit *DateTimePicker2 = nullptr;   // 预计还款日
    QLineEdit *Edit3 = nullptr;             // 用途说明
    QLineEdit *Edit4 = nullptr;             // 备注信息
    QLineEdit *DBNumberEditEh2 = nullptr;   // 已还金额

    bool FormCloseQuery() override { return true; }

protected:
    // The commands' own steps: the boxes resolved and the checks before the
    // save; a repaid advance is not deleted.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    bool ownSaveRefusal(const std::exception &e) override;
    bool refuseDelete(const QString &number) override;

private:
    bool checkBeforeSave();

    documents::PickChain m_picks;
    QString m_personDept;
};

}  // namespace kelvo::finance
