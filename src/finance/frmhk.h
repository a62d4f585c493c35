#pragma once
// TFrmHK "员工还款单" (form "FrmHK", menu "员工还款单维护"): an employee pays
// back open advances, in cash ("现金": money into an account) or by expense
// claim ("报销": expense lines, no money). On the document frame with two
// grids of its own:
// - AGrid, the advances repaid: leaving the employee box with an employee
//   found fills it with the employee's open advances, each repaid in full
//   (本次还款 = 未还金额); only 本次还款 is typed into, and 还款金额 is its
//   total; 删除一行 on its menu;
// - AGrid2, the expense lines of a claim (费用类型, 金额, 发票类型, 发票号码,
//   备注信息), whose total must equal 还款金额; 新增一行, 插入一行, 删除一行.
// The mode list switches the claim columns on and off. Defaults of a new
// repayment (mode, account, row counts) come from HKSetView; no screen
// writes them. 保存, 保存新增 and 删除 run through the frame's commands with
// the repayment's service (core/documentservice.h): the core's one
// transaction (core/advancedocs.h) checks each advance again as it stands.
// The repayment prints nothing and closes without asking.

#include "documents/documentform.h"
#include "documents/partnerboxes.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;

namespace kelvo::ui {
class LineGrid;
}

namespace kelvo::finance {

class TFrmHK : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmHK(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();

    QDateEdit *DateTimePicker1 = nullptr;  // 还款日期
    QLineEdit *Edit1 = nullptr;            // 还款单号
    ui::TLookupBox *DBEditEh1 = nullptr;   // 还款员工
    ui::TLookupBox *DBEditEh2 = nullptr;   // 部    门
    QComboBox *edt_HKState = nullptr;      // 还款方式
    QComboBox *edt_HKAccountName = nullptr;
    QLineEdit *edt_HKPrice = nullptr;      // 还款金额 (always read-only)
    QLineEdit *edt_HKOtherNo = nullptr;
    QLineEdit *edt_HKSummary = nullptr;
    QLineEdit *edt_HKMasterNote = nullptr;
    QLineEdit *edt_HKWorkPerson = nullptr;  // 制单人
    QLineEdit *DBNumberEditEh1 = nullptr;   // total of 本次还款
    QLineEdit *DBNumberEditEh2 = nullptr;   // total of the expense amounts
    QMenu *PopupMenu1 = nullptr;            // advances grid
    QAction *MenuItem3 = nullptr;           // 删除一行
    QMenu *PopupMenu2 = nullptr;            // expense grid
    QAction *DetailAddButton = nullptr, *DetailEditButton = nullptr, *DetailDeleteButton = nullptr;

    // Columns of the advances grid and of the expense grid, by their roles
    // in the kind's line roles (repaymentLineRoles, cashLineRoles).
    static inline const int ColAdvanceNo = repaymentLineRoles().column(LineRole::SourceNo);
    static inline const int ColAdvanceDate = repaymentLineRoles().column(LineRole::SourceDate);
    static inline const int ColPurpose = repaymentLineRoles().column(LineRole::Summary);
    static inline const int ColDueDate = repaymentLineRoles().column(LineRole::DueDate);
    static inline const int ColAdvanceAmount = repaymentLineRoles().column(LineRole::SourceTotal);
    static inline const int ColOpen = repaymentLineRoles().column(LineRole::OpenAmount);
    static inline const int ColRepaid = repaymentLineRoles().column(LineRole::Amount);
    static inline const int ColType = cashLineRoles().column(LineRole::CashType);
    static inline const int ColAmount = cashLineRoles().column(LineRole::Amount);
    static inline const int ColInvoiceType = cashLineRoles().column(LineRole::InvoiceType);
    static inline const int ColInvoiceNo = cashLineRoles().column(LineRole::InvoiceNo);
    static inline const int ColNote = cashLineRoles().column(LineRole::Note);

    bool claimMode() const;  // "报销" shown
    // The employee's open advances into AGrid (本次还款 = 未还金额).
    void fillAdvances();
    // The mode list changed: the claim columns on ("报销") or emptied and off.
    void edt_HKStateChange();
    void refreshAdvanceTotal();
    void refreshExpenseTotal();
    void MenuItem3Click();
    void DetailAddButtonClick();
    void DetailEditButtonClick();
    void DetailDeleteButtonClick();

    void LoadDocument() override;
    void ClearDocument() override;
    void LockEditors(bool lock) override;
    bool FormCloseQuery() override { return true; }

protected:
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    bool ownSaveRefusal(const std::exception &e) override;
    bool ownDeleteRefusal(const std::exception &e) override;
    void afterFailedDelete(const QString &number, int row) override;
    void presetNewDocument() override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool checkBeforeSave();
    void setUpGrids();
    void resetAdvances();
    void resetExpenses();
    int rowCountSetting(const QString &column) const;
    void refuseInExpenses(const QString &message, int row, int col);

    documents::PickChain m_picks;
    QString m_personDept;
    bool m_widthsLoaded = false;
};

}  // namespace kelvo::finance
