#pragma once
// TfrmAccountMove "帐户调拨单" (form "frmAccountMove", menu "帐户调拨单维护"):
// an amount moved from one account into another, on the document frame
// without lines. The out account is kept in AccountMoveIn, the in account
// in AccountMoveOut. 保存 and 删除 check first with their messages and
// focus, then run the core's one transaction (core/cashdocs.h); 取消 and
// closing ask nothing.

#include "core/cashdocs.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kelvo::finance {

class TfrmAccountMove : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TfrmAccountMove(QWidget *parent = nullptr, db::Database *db = nullptr);
    static documents::DocumentFormConfig formConfig();

    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr;            // number
    ui::TLookupBox *DBEditEh1 = nullptr;   // 经办人
    ui::TLookupBox *DBEditEh2 = nullptr;   // 部    门
    QLineEdit *Edit2 = nullptr;            // 相关号码
    QComboBox *ComboBox1 = nullptr;        // 调出帐号 (AccountMoveIn)
    QComboBox *ComboBox2 = nullptr;        // 调入帐号 (AccountMoveOut)
    QLineEdit *DBNumberEditEh1 = nullptr;  // 调拨金额
    QLineEdit *Edit4 = nullptr;            // 摘    要
    QLineEdit *Edit5 = nullptr;            // 备注信息

    void ClearDocument() override;
    bool FormCloseQuery() override;

protected:
    // The commands' own steps: the boxes resolved and the checks before the
    // save, a refused posting reported as the failed work.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    bool ownSaveRefusal(const std::exception &e) override;

private:
    bool checkBeforeSave();
    documents::PickChain m_picks;
    QString m_personDept;
};

}  // namespace kelvo::finance
