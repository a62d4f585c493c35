#pragma once
// TFrmStockin "采购入库单" (form "FrmStockin"): purchase receipts on the
// document form frame. The frame keeps the list, the commands and the line
// grid AGrid; this screen adds the receipt's header (the supplier, person,
// department and warehouse lookup boxes, the contact fields, invoice and
// payment fields), the supplier's balances 预付款 / 应付款, the presets of a
// new receipt from the user's settings and the payment-field buttons, and
// the receipt's commands: 保存, 保存新增, 删除, 审核, 反审 and 选单 (the
// purchase-order line picker). The checks with their messages and focus
// run here; the writing is the purchase services' (core/purchasesave.h,
// core/purchaseaudit.h), each one transaction.

#include "core/purchasesave.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"

#include <QMap>
#include <QSqlRecord>
#include <optional>

namespace kelvo::documents {
struct SourcePick;
}

namespace kelvo::purchase {

class TFrmStockin : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmStockin(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The receipt's configuration of the frame and of its line grid.
    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static QString tipText();

    // Header and bottom editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (supplier)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    ui::TLookupBox *DBEditEh3 = nullptr;  // 仓    库
    QDateEdit *DateTimePicker1 = nullptr, *edt_EndDate = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr;
    QLineEdit *edt_StockinAddress = nullptr, *edt_StockinContact = nullptr, *edt_StockinPhone = nullptr,
              *edt_StockinFax = nullptr, *edt_StockinWorkUser = nullptr;
    QComboBox *Combobox1 = nullptr, *Combobox2 = nullptr, *Combobox3 = nullptr;
    QLineEdit *edt_YSK = nullptr, *edt_ISK = nullptr;  // 预付款, 应付款
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr, *DBNumberEditEh4 = nullptr;  // totals
    QLineEdit *DBNumberEditEh5 = nullptr, *DBNumberEditEh3 = nullptr;  // 优惠金额, 付款金额
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;     // 全付, 去零头
    QCheckBox *CheckBox1 = nullptr;                                    // 审核时付款

    // The supplier's open prepayment and payable into 预付款 / 应付款;
    // without rows they stay as they are.
    void showBalances(const QString &supplierNo);

    // --- payment fields ---
    // (付款金额 not 0 ticks 审核时付款, 0 unticks it; unticked by the user: no
    // account, nothing paid: documents::wireMoneyPanel.)
    void PaymentPriceExit();           // leaving 付款金额 empty sets 0
    void SpeedButton1Click();          // 全付
    void SpeedButton2Click();          // 去零头

    // --- 选单 ---
    // Opens the purchase-order line picker for the supplier of the box;
    // true when lines were taken over.
    bool pickOrderLines();
    // Replaces the supplier fields and all lines by the order's picked
    // lines (the picker's apply hook).
    bool applyOrderPick(const documents::SourcePick &pick);
    // The row version of each purchase order lines were picked from
    // ("0x…"), checked when a new receipt is saved.
    QMap<QString, QString> OrderEditFlags;

    // The receipt as the form holds it, for the services.
    std::optional<PurchaseHeader> header();

    void ClearDocument() override;

protected:
    void LoadDocument() override;
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;
    // The commands' own steps: the supplier's checks and the lines, the
    // prepayment question of an audit, a cancel-audit refused while paid.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    void stored() override { OrderEditFlags.clear(); }
    Write prepareAudit(const QString &number) override;
    bool refuseCancelAudit(const QString &number) override;
    void showAudited(const QString &number) override;

private:
    void setUpLookups();
    void choosePartner(const QSqlRecord &partner);
    bool checkHeader(bool isNew);
    // The grid's lines, checked; nullopt after a refusal (message shown, cursor placed).
    std::optional<QList<PurchaseLine>> readLines(bool isNew);

    documents::PickChain m_picks;        // a record chosen in a picker moves the focus on
    bool m_statusOnly = false;           // the list is read again after an audit: status and version only

    QSqlRecord m_foundPartner;  // the row the supplier box's last lookup chose
    QString m_personDept;       // the department of the person box's last lookup
};

}  // namespace kelvo::purchase
