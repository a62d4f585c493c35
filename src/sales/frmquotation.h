#pragma once
// TFrmQuotation "报价单" (form "FrmQuotation"): sales quotations on the
// document form frame. A quotation has no status, audit, warehouse or
// payment and posts nothing: the header names the customer, salesperson,
// department, contacts and the validity in days; the bottom panel shows five
// totals (未税总额 and the rebate total 返利总额 of the lines marked "Y"
// among them). Its line grid prices items for the customer (sales unit,
// GetSalesUnitPrice, the customer's discount, the customer's or the company
// tax rate), warns when the total stock of all warehouses is short
// (AutoStock) and offers the item picker on F2 without waiting for it.
// Saving, changing and deleting run through the quotation core
// (core/quotationdoc.h), each one transaction; every check and question
// comes before it.

#include "core/quotationdoc.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "platform/lookupbox.h"

#include <QSqlRecord>
#include <optional>

namespace kelvo::sales {

class TFrmQuotation : public documents::DocumentForm {
    Q_OBJECT
public:
    explicit TFrmQuotation(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static QString tipText();

    // Header and bottom editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (customer)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 业务员
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部   门
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLineEdit *edt_QuotationAddress = nullptr, *edt_QuotationContact = nullptr, *edt_QuotationPhone = nullptr,
              *edt_QuotationFax = nullptr, *edt_QuotationWorkUser = nullptr;
    QComboBox *ComboBox1 = nullptr;  // 结款方式
    // 本单总量, 本单总额, 本单税额, 未税总额, 返利总额
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr, *DBNumberEditEh3 = nullptr,
              *DBNumberEditEh4 = nullptr, *DBNumberEditEh5 = nullptr;

    // 删除 only under the user's right to delete quotations.
    void DeleteButtonClick() override;

    // The quotation as the form holds it.
    QuotationHeader header() const;
    // The rebate total: Σ amounts of the line rows marked "Y".
    double rebateTotal() const;

    // The stock reminder of a quantity typed into `row` (AutoStock): true
    // when it warned.
    bool stockReminder(int row, double quantity);

protected:
    void LoadDocument() override;
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;
    // The quotation's checks and lines before its save.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;

private:
    void setUpLookups();
    std::optional<ui::TLookupBox::Record> findCustomer(const QString &typed);
    void choosePartner(const QSqlRecord &partner);
    bool refuse(const QString &text, QWidget *focus);
    bool refuseLine(const QString &text, int row);

    documents::PickChain m_picks;  // the picker focus chain of the header boxes
    QSqlRecord m_foundPartner;           // the row the customer box's last lookup chose
    QString m_personDept;                // the department of the salesperson box's last lookup
};

}  // namespace kelvo::sales
