#pragma once
// TFrmSales "销售出库单" (form "FrmSales"): sales deliveries on the document
// form frame. The frame keeps the list, the commands and the line grid
// AGrid (26 columns: the item columns, then the order link 订购单号 /
// 订购项次, 客户订单, the line's lasting id 项次, the statement link 对帐数量
// / 对帐单号, the rebate and assembly marks 返利 / 拆组, the assembly
// document 拆组单号 and a note). This screen adds the delivery's header
// (customer, person, department and warehouse lookup boxes, contact,
// invoice and settlement fields), the money panel (审核时收款 with its
// account and amount, 优惠金额 with 去零头, 全收, the delivery car and the
// employees who deliver and check the goods), the customer's balances
// 预收款 / 应收款, the stock reminders of line entry and the delivery's
// commands 保存, 保存新增, 删除, 审核, 反审 and 列印 (the report view RSales1
// with the assembly lines under SalesItemInOut). The checks with their
// messages and focus, and the questions, come first; the writing is the
// sales save's (core/salessave.h) and the sales audit's (core/salesaudit.h),
// one transaction each. A line drawn from a sales order by 选单 keeps its item
// and unit; a line on a sales statement keeps item, unit, quantity and
// prices, and cannot be removed.

#include "core/salessave.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"

#include <QMap>
#include <QSqlRecord>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kelvo::sales {

class TFrmSales : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmSales(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static QString tipText();

    // A column of the delivery's line grid by its role in the kind's role
    // map (-1: none).
    static int column(LineRole role);

    // Header editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (customer)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    ui::TLookupBox *DBEditEh3 = nullptr;  // 仓    库
    QDateEdit *DateTimePicker1 = nullptr, *edt_EndDate = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr;
    QLineEdit *edt_SalesAddress = nullptr, *edt_SalesContact = nullptr, *edt_SalesPhone = nullptr,
              *edt_SalesFax = nullptr;
    QComboBox *ComboBox1 = nullptr;  // 发票类型
    // Money panel.
    QCheckBox *CheckBox1 = nullptr;        // 审核时收款
    QComboBox *ComboBox2 = nullptr;        // 收款方式
    QLineEdit *DBNumberEditEh5 = nullptr;  // 优惠金额
    QPushButton *SpeedButton2 = nullptr;   // 去零头
    QComboBox *ComboBox3 = nullptr;        // 收款帐号
    QLineEdit *DBNumberEditEh3 = nullptr;  // 收款金额
    QPushButton *SpeedButton1 = nullptr;   // 全收
    QLineEdit *edt_SalesWorkUser = nullptr;
    QComboBox *edt_SalesCarType = nullptr;  // 送货车号
    ui::TLookupBox *edt_SalesSHPerson = nullptr, *edt_SalesDHPerson = nullptr;  // 送货人, 点货人
    // Totals strip.
    QLineEdit *edt_YSK = nullptr, *edt_ISK = nullptr;  // 预收款, 应收款
    QLineEdit *DBNumberEditEh1 = nullptr;  // 本单总量
    QLineEdit *DBNumberEditEh4 = nullptr;  // 本单税额
    QLineEdit *DBNumberEditEh6 = nullptr;  // 未税总额
    QLineEdit *DBNumberEditEh2 = nullptr;  // 本单总额
    QLineEdit *DBNumberEditEh7 = nullptr;  // 返利金额

    // The customer's advance receipts and receivables into 预收款 / 应收款;
    // without rows they stay as they are.
    void showBalances(const QString &customerNo);

    // --- money panel ---
    // (审核时收款 and 收款金额 follow each other, an empty 收款金额 or 优惠金额
    // becomes 0: documents::wireMoneyPanel.)
    void SpeedButton1Click();    // 全收
    void SpeedButton2Click();    // 去零头

    // The stock reminder of line `row` (with AutoStock): a warning for the
    // item, or for each short part of an assembled line; true when one was shown.
    bool stockReminder(int row);

    // The delivery as the form holds it, for the save.
    std::optional<SalesHeader> header();
    // The row versions of the sales orders 选单 took lines from ("0x…").
    QMap<QString, QString> orderVersions() const;

    void ClearDocument() override;
    void LoadDocument() override;
    // An entry begins in the customer box (a change too, so that leaving
    // it reads the customer's rate and balances again).
    void LockEditors(bool lock) override;

protected:
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;
    QString reportView() const override;
    QString reportSort() const override;
    // The commands' own steps: the derived totals before the checks, the
    // order versions forgotten after a save, the advance question of an
    // audit.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    void stored() override;
    Write prepareAudit(const QString &number) override;

private:
    void setUpLookups();
    void choosePartner(const QSqlRecord &partner);
    void refreshDerivedTotals();
    double rebateTotal() const;
    double payable() const;  // 本单总额 − 优惠金额
    bool checkHeader();
    std::optional<QList<SalesLine>> readLines(bool isNew);

    documents::PickChain m_picks;
    QSqlRecord m_foundPartner;
    QString m_personDept;
    QString m_otherDept;  // department of the 送货人 / 点货人 lookups (the delivery keeps none)
};

}  // namespace kelvo::sales
