#pragma once
// "系统信息设置": the firm's particulars and the system options of the one
// row of CompanyTable, read when the dialog opens (so options saved at
// another workstation meanwhile are not undone) and copied into the login
// state after a save (another cost method prices the whole ledger again
// first, under the progress window; see firm::writeCompanyOptions); and
// the rebuild of every mnemonic code of items and
// partners. Saving and the rebuild both need EditFlag on "FrmCompany".

#include "platform/basedialog.h"
#include "platform/numberbox.h"

#include <QList>
#include <QPair>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace kelvo::db {
class Database;
}

namespace kelvo::admin {

class TFrmCompany : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmCompany(QWidget *parent = nullptr, db::Database *db = nullptr);

    QTabWidget *cxPageControl1 = nullptr;
    // "公司信息"
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr;
    // "系统设置"
    QCheckBox *chk_ZeroStock = nullptr, *chk_StockinTax = nullptr, *chk_SalesStockinTax = nullptr;
    ui::NumberBox *edt_StockinTaxRate = nullptr, *edt_SalesStockinTaxRate = nullptr;
    QCheckBox *chk_StockinCustomerTax = nullptr, *chk_SalesCustomerTax = nullptr;
    QComboBox *cob_AppType = nullptr, *cob_CostType = nullptr;
    QCheckBox *chk_KeepApZhang = nullptr, *chk_KeepARZhang = nullptr, *chk_Item = nullptr, *chk_ExistItem = nullptr,
              *chk_DefinePrice = nullptr;
    // "小数及价格设置"
    ui::CountBox *edt_Quantity = nullptr, *edt_UnitPrice = nullptr, *edt_Price = nullptr, *edt_TotalPrice = nullptr;
    QRadioButton *rb_StockinUnitPrice = nullptr, *rb_StockinUnitPrice1 = nullptr, *rb_StockinUnitPrice2 = nullptr;
    QRadioButton *rb_SalesUnitPrice = nullptr, *rb_SalesUnitPrice1 = nullptr, *rb_SalesUnitPrice2 = nullptr,
                 *rb_SalesUnitPrice12 = nullptr, *rb_SalesUnitPrice13 = nullptr, *rb_SalesUnitPrice14 = nullptr,
                 *rb_SalesUnitPrice15 = nullptr, *rb_SalesUnitPrice16 = nullptr, *rb_SalesUnitPrice3 = nullptr;
    QCheckBox *chk_CustomerDiscount = nullptr, *chk_CustomerPerson = nullptr, *chk_MustSpeakfor = nullptr,
              *chk_DontSpeakforQuantity = nullptr, *chk_MustSalesSpeakfor = nullptr,
              *chk_DontSalesSpeakforQuantity = nullptr, *chk_SalesItemInOut = nullptr;
    // "其它设置"
    QPushButton *btn1 = nullptr;  // "更新商品主档速记编码"
    QPushButton *btn2 = nullptr;  // "更新客户主档速记编码"

    bool CanEdit = false;

    void FormCreate();
    void FormShow();
    void BitBtn1Click();
    void btn1Click();
    void btn2Click();

    // The text columns and their edits; the bit columns and their boxes.
    QList<QPair<QString, QLineEdit *>> textFields() const;
    QList<QPair<QString, QAbstractButton *>> bitFields() const;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The pages of the tab control, one each.
    void buildCompanyPage();
    void buildSettingsPage();
    void buildPricesPage();
    void buildOtherPage();
    db::Database &database() const;
    // Items (true) or partners: their mnemonic codes made again.
    void rebuildCodes(bool items, const QString &question, const QString &empty, const QString &done);

    db::Database *m_db = nullptr;
    bool m_shown = false;
    int m_shownCostType = 0;  // the cost method as the dialog read it
};

}  // namespace kelvo::admin
