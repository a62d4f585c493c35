#pragma once
// TFrmSpeakfor "采购单" (form "FrmSpeakfor"): purchase orders on the document
// form frame. The order has no warehouse and shows no supplier balances; its
// bottom panel keeps the prepayment (预付金额) that the audit books to the
// supplier when an account is chosen. Its line grid adds 需求日期, 到货数量
// (what receipts took), 项次 (the line's lasting id EstItm) and a note; a
// line that has received goods keeps its item and unit and cannot be
// removed. Saving, deleting, the audit and the cancel-audit run through the
// order core (core/orderdoc.h); every question is asked before its
// transaction begins.

#include "documents/orderform.h"
#include "platform/lookupbox.h"

#include <QSqlRecord>
#include <optional>

namespace kelvo::purchase {

class TFrmSpeakfor : public documents::OrderForm {
    Q_OBJECT
public:
    explicit TFrmSpeakfor(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static QString tipText();

    // Header and bottom editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 单    位 (supplier)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人
    ui::TLookupBox *DBEditEh3 = nullptr;  // 部   门
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr;
    QLineEdit *edt_SpeakforContact = nullptr, *edt_SpeakforPhone = nullptr, *edt_SpeakforFax = nullptr,
              *edt_SpeakforWorkUser = nullptr;
    QComboBox *ComBobox1 = nullptr, *Combobox3 = nullptr;  // 付款方式, 付款帐号
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr, *DBNumberEditEh3 = nullptr;  // totals
    QLineEdit *DBNumberEditEh4 = nullptr;  // 预付金额
    QPushButton *SpeedButton1 = nullptr;   // 全付

    void SpeedButton1Click();


protected:
    bool readOrder(bool adding, OrderHeader &h, QList<OrderLine> &lines) override;
    void presetNewDocument() override;
    void totalsRefreshed() override;
    void linesEmptied() override;

private:
    void setUpLookups();
    bool refuseLine(const QString &text, int row);

    QSqlRecord m_foundPartner;
    QString m_personDept;
};

}  // namespace kelvo::purchase
