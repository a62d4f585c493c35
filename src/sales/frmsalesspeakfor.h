#pragma once
// TFrmSalesSpeakfor "销售订单" (form "FrmSalesSpeakfor"): sales orders on the
// document form frame. The order names the warehouse the goods will leave
// from; its bottom panel keeps the invoice type, the order discount
// (优惠金额) and the advance (预收金额) that the audit books as a receipt
// from the customer when an account is chosen. Its line grid adds 答交日期,
// 出库数量 (what deliveries took), 项次 (the line's lasting id EstItm), the
// customer's order number, the rebate and assembly marks and a note; a line
// that has delivered goods keeps its item and unit, cannot drop below what
// was delivered and cannot be removed. Saving, deleting, the audit and the
// cancel-audit run through the order core (core/orderdoc.h); every question
// is asked before its transaction begins.

#include "documents/orderform.h"
#include "platform/lookupbox.h"

#include <QSqlRecord>

namespace kelvo::sales {

class TFrmSalesSpeakfor : public documents::OrderForm {
    Q_OBJECT
public:
    explicit TFrmSalesSpeakfor(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static QString tipText();

    // Header and bottom editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (customer)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 业务员
    ui::TLookupBox *DBEditEh3 = nullptr;  // 仓    库
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLineEdit *edt_SalesSpeakforContact = nullptr, *edt_SalesSpeakforPhone = nullptr,
              *edt_SalesSpeakforFax = nullptr, *edt_SalesSpeakforWorkUser = nullptr;
    QComboBox *ComboBox2 = nullptr, *Combobox1 = nullptr, *ComboBox3 = nullptr;  // 发票类型, 收款方式, 收款帐号
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr, *DBNumberEditEh3 = nullptr;  // totals
    QLineEdit *DBNumberEditEh4 = nullptr;  // 预收金额
    QLineEdit *DBNumberEditEh5 = nullptr;  // 优惠金额
    QLineEdit *DBNumberEditEh6 = nullptr;  // 未税总额
    QLineEdit *DBNumberEditEh7 = nullptr;  // 返利总额
    QPushButton *SpeedButton1 = nullptr;   // 全收
    QPushButton *SpeedButton2 = nullptr;   // 去零头

    void SpeedButton1Click();
    void SpeedButton2Click();

    void LoadDocument() override;

    // The stock reminder of line `row` (with AutoStock on): a warning per
    // short item or assembly component; true when one was shown.
    bool stockReminder(int row);

protected:
    bool readOrder(bool adding, OrderHeader &h, QList<OrderLine> &lines) override;
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;

private:
    void setUpLookups();
    bool refuseLine(const QString &text, int row, int col = 1);
    void refreshDerivedTotals();
    double rebateTotal() const;
    double payable() const;  // 本单总额 − 优惠金额

    QSqlRecord m_foundPartner;
    QString m_personDept;
};

}  // namespace kelvo::sales
