#pragma once
// TFrmSalesBackout "销售退货单" (form "FrmSalesBackout"): sales returns on
// the document form frame. The header is the delivery's (customer, person,
// department and warehouse lookup boxes, contact, invoice and settlement
// fields) with the reason 退货原因; instead of the money received it has
// the refund paid at audit (审核时退款, 退款方式, 退款帐号, 退款金额, 全退).
// The line grid AGrid has 22 columns: the item columns, then 销售单号 (the
// delivery a line was drawn from), 项次 (the line's lasting id), the
// statement link 对帐数量 / 对帐单号, the rebate mark 返利 and a note. A
// line drawn from a delivery keeps its item and unit; a line on a sales
// statement keeps item, unit, quantity and prices, and cannot be removed.
// The checks with their messages and focus run here; the writing is the
// sales save's (core/salessave.h), 审核 and 反审 the return audit's
// (core/salesreturnaudit.h), one transaction each. Returned
// quantities are not limited: a save asks before it stores more of a
// delivery's item than that delivery delivered with its earlier returns.

#include "core/salessave.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "documents/sourcepicker.h"
#include "platform/lookupbox.h"

#include <QSqlRecord>
#include <exception>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kelvo::sales {

class TFrmSalesBackout : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmSalesBackout(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();

    // A column of the return's line grid by its role in the kind's role map
    // (-1: none).
    static int column(LineRole role);

    // Header editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (customer)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    ui::TLookupBox *DBEditEh3 = nullptr;  // 仓    库 (the goods come back into it)
    QDateEdit *DateTimePicker1 = nullptr, *edt_EndDate = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr;
    QLineEdit *Edit6 = nullptr;  // 退货原因
    QLineEdit *edt_SalesBackoutAddress = nullptr, *edt_SalesBackoutContact = nullptr,
              *edt_SalesBackoutPhone = nullptr, *edt_SalesBackoutFax = nullptr,
              *edt_SalesBackoutWorkUser = nullptr;
    QComboBox *ComBobox1 = nullptr;  // 发票类型
    QComboBox *ComboBox2 = nullptr;  // 退款方式
    QComboBox *ComboBox3 = nullptr;  // 退款帐号
    QLineEdit *DBNumberEditEh1 = nullptr;  // 本单总量
    QLineEdit *DBNumberEditEh4 = nullptr;  // 本单税额
    QLineEdit *DBNumberEditEh2 = nullptr;  // 本单总额
    QLineEdit *DBNumberEditEh5 = nullptr;  // 返利总额
    QLineEdit *DBNumberEditEh3 = nullptr;  // 退款金额
    QPushButton *SpeedButton1 = nullptr;   // 全退
    QCheckBox *CheckBox1 = nullptr;        // 审核时退款


    // --- refund panel ---
    // (退款金额 not 0 ticks 审核时退款, 0 unticks it; leaving it empty sets 0:
    // documents::wireMoneyPanel.)
    void CheckBox1Click();     // unticked: no account, no refund
    void SpeedButton1Click();  // 全退

    // 选单's apply hook (the delivery line picker): select replaces header
    // and lines, append adds lines of the same customer. pick.source is a
    // row of the delivery (SalesNo, SalesCustomerNo, ...), pick.lines its
    // ticked lines (ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice,
    // Discount, Rate, TaxPrice, SalesPrice, ...). False after a refusal.
    bool applyDeliveryPick(const documents::SourcePick &pick);

    // The question of a delivery-linked item returned beyond what its
    // delivery delivered (with the earlier returns); empty when none is.
    QString overReturnQuestion() const;

    // The return as the form holds it, for the save.
    std::optional<SalesHeader> header();

    void ClearDocument() override;
    void LoadDocument() override;

protected:
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;
    // The commands' own steps: pending lookups resolved and the rebate
    // total before the checks, the over-return question before the save.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;

private:
    void setUpLookups();
    void refreshRebateTotal();
    bool checkHeader(bool andNew);
    std::optional<QList<SalesLine>> readLines(bool isNew);

    documents::PickChain m_picks;
    QSqlRecord m_foundPartner;
    QString m_personDept;
};

}  // namespace kelvo::sales
