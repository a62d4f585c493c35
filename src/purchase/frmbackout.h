#pragma once
// TFrmBackOut "采购退货单" (form "FrmBackOut"): purchase returns on the
// document form frame. Like the receipt it has the supplier, person,
// department and warehouse lookup boxes and the contact fields; instead of
// the payment fields it has the refund booked at audit (审核时退款, 退款方式,
// 退款帐号, 退款金额, 全退) and the reason 退货原因. Lines are typed in or
// drawn whole from audited receipts with TFrmSelectStockin (选单); a drawn
// line keeps only its receipt's number, so returned quantities are not
// limited: a save asks before it stores more than a receipt received.
// Saving, deleting, the audit and the cancel-audit run through the
// purchase services of the core, each as one transaction.

#include "core/purchasesave.h"
#include "documents/documentform.h"
#include "documents/sourcepicker.h"
#include "platform/lookupbox.h"

#include <QSqlRecord>
#include <optional>

namespace kelvo::purchase {

class TFrmBackOut : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmBackOut(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();

    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (supplier)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    ui::TLookupBox *DBEditEh3 = nullptr;  // 仓    库 (the goods leave it)
    QDateEdit *DateTimePicker1 = nullptr, *edt_EndDate = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr;
    QLineEdit *Edit6 = nullptr;  // 退货原因
    QLineEdit *edt_BackoutAddress = nullptr, *edt_BackoutContact = nullptr, *edt_BackoutPhone = nullptr,
              *edt_BackoutFax = nullptr, *edt_BackoutWorkUser = nullptr;
    QComboBox *Combobox1 = nullptr, *Combobox2 = nullptr, *Combobox3 = nullptr;
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr, *DBNumberEditEh4 = nullptr;  // totals
    QLineEdit *DBNumberEditEh3 = nullptr;  // 退款金额
    QPushButton *SpeedButton1 = nullptr;   // 全退
    QCheckBox *CheckBox1 = nullptr;        // 审核时退款

    // --- refund fields ---
    void RefundChanged();   // 退款金额 changed: not 0 ticks 审核时退款, 0 unticks it
    void CheckBox1Click();  // unticked by the user: no account, no refund
    void SpeedButton1Click();  // 全退

    // --- 选单 ---
    // Opens the receipt line picker for the supplier of the box.
    void pickReceiptLines();
    // The picker's apply hook: select replaces header and lines, append adds lines.
    bool applyReceiptPick(const documents::SourcePick &pick);

    // The stock the reminders compare with: the item's stock in the return's
    // warehouse in the line's unit; nullopt for a service item.
    std::optional<double> stockFor(const QString &itemNo, const QString &unit) const;
    // Whether the stock reminders of line entry are on (on without a settings row).
    bool autoStock() const;
    static QString stockReminder();

    // The question of a receipt-linked line beyond what its receipt
    // received with earlier returns; empty when none is.
    QString overReturnQuestion() const;

    void ClearDocument() override;

protected:
    void LoadDocument() override;
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;
    // The commands' own steps: pending lookups resolved, the over-return
    // question before the save, a cancel-audit refused while refunded; a
    // return that is gone leaves the last of the list shown.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    bool refuseCancelAudit(const QString &number) override;
    void showStored(const QString &number) override;
    void showAfterDelete(const QString &number, int) override { showStored(number); }

private:
    void setUpLookups();
    bool checkHeader(bool isNew);
    std::optional<QList<PurchaseLine>> readLines(bool isNew);
    std::optional<PurchaseHeader> header();
    void setRefund(double value);

    QSqlRecord m_foundPartner;
    QString m_personDept;
};

}  // namespace kelvo::purchase
