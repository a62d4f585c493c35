#pragma once
// The money document form: payments to suppliers (付款单, TFrmDue) and
// receipts of money from customers (收款单, TFrmAccept) are one form on the
// document frame, set apart only by posting::Side. The frame keeps the
// list, the toolbar, the header fields and the settings; this form adds
// what a money document has instead of goods lines:
// - its own line grid AGrid, one line per open item of the partner (the
//   partner lookup loads the items still open, 本次付款 / 本次收款 = the open
//   amount), with 全部支付, 自动分配 and 删除一行 on the grid's menu, the
//   check of column 9 on leaving it (payments) and the double-click on
//   column 1 that opens the source document by number;
// - the four types (应付款, 预付款, 预付转应付款, 费用冲销 and the receipt's
//   four), the write-off button "冲" with the prepayment picker, the
//   write-off list WriteOffRows ("number|amount");
// - 保存, 保存新增 and 删除: the checks before the transaction with their
//   messages and focus, then the core's one transaction
//   (core/moneydocs.h), which repeats what others may have changed.

#include "core/moneydocs.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"

#include <QSqlRecord>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kelvo::finance {

class MoneyDocumentForm : public documents::DocumentForm {
    Q_OBJECT
public:
    MoneyDocumentForm(posting::Side side, QWidget *parent = nullptr, db::Database *db = nullptr);

    posting::Side side() const { return m_side; }
    static const DocumentDescription &description(posting::Side side);
    // A line column by its role in the kind's line roles.
    int lineColumn(LineRole role) const;
    static documents::DocumentFormConfig formConfig(posting::Side side);

    // Header and bottom editors by component name.
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr;  // number
    ui::TLookupBox *DBEditEh2 = nullptr;  // 单    位 (supplier or customer)
    ui::TLookupBox *DBEditEh1 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    QComboBox *ComboBox4 = nullptr;  // type
    QComboBox *ComboBox2 = nullptr;  // payment method
    QComboBox *ComboBox3 = nullptr;  // account
    QComboBox *ComboBox1 = nullptr;  // invoice type
    QLineEdit *Edit3 = nullptr;  // invoice number
    QLineEdit *DBNumberEditEh2 = nullptr;  // amount
    QPushButton *SpeedButton1 = nullptr;  // 冲
    QLineEdit *Edit2 = nullptr;  // related number
    QLineEdit *Edit5 = nullptr;  // note
    QLineEdit *DBNumberEditEh1 = nullptr;  // lines' total
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;  // 全部支付, 自动分配, 删除一行

    // The prepayments this document writes off, "number|amount" each.
    QStringList WriteOffRows;

    // The type shown, as the core names it.
    MoneyType currentType() const;
    // AutoPayment of the user's settings (on without a settings row).
    bool autoPayment() const;

    // --- line tools ---
    // The partner's open items into the grid (本次 = open amount).
    void loadOpenItems();
    void N1Click();  // 全部支付: column 9 := column 8 everywhere, amount := total
    void N2Click();  // 自动分配: the amount spread from the top
    void N3Click();  // 删除一行 (asks first)
    // The total of column 9 into the total box; with AutoPayment (and, when
    // exceptWriteOff, a type other than the write-off) the amount follows.
    void refreshLineTotal(bool exceptWriteOff);
    // The type box changed (by the user).
    void ComboBox4Change();
    // 冲: the write-off picker for the partner.
    void SpeedButton1Click();
    // Double-click on a line: column 1 opens the source document.
    void AGridDblClickCell(int row, int col);

    void LoadDocument() override;
    void ClearDocument() override;
    void LockEditors(bool lock) override;

protected:
    void presetNewDocument() override;
    // The commands' own steps: the document's checks and its lines and
    // write-offs before the save; a prepayment another document has
    // written off is neither changed nor deleted.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    bool refuseDelete(const QString &number) override;
    // A line refused by the save: told at the line, and the lines' settled
    // and open amounts read anew (another workstation may have settled an
    // item meanwhile), so that the next 保存 compares with what is open now.
    bool ownSaveRefusal(const std::exception &e) override;
    // The line grid's column widths with the window's place.
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool checkBeforeSave();
    void setUpGrid();
    void setUpLookups();
    // After 修改 began: partner and type fixed, column 8 the open amount
    // as if this document were not there.
    void beginModify();
    void rereadOpenAmounts();
    void resetGrid();
    // The consuming document of a prepayment, empty when none.
    QString consumerOf(const QString &prepaymentNo);
    int lineCount() const;  // lines with a number in column 1

    posting::Side m_side;
    documents::PickChain m_picks;
    QString m_personDept;
    QSqlRecord m_foundPartner;
    bool m_widthsLoaded = false;
};

}  // namespace kelvo::finance
