#pragma once
// The settings and search-condition dialogs of quotations and sales
// orders, as configurations of the two bases, installed on the forms
// FrmQuotation and FrmSalesSpeakfor (单据设置, 查询).

#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::sales {

// 单据设置
documents::SettingsDialogKind setQuotationKind();      // TfrmSetQuotation "报价单参数设置"
documents::SettingsDialogKind setSalesSpeakforKind();  // TfrmSetSalesSpeakfor "销售订单参数设置"

class TfrmSetQuotation : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetQuotation(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setQuotationKind(), userNo, parent, db) {}
};

// The order's advance and automatic audit share one click rule: a click on
// either while the advance box is clear forgets the account and sets the
// rate to 0.
class TfrmSetSalesSpeakfor : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetSalesSpeakfor(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr);
    void chk_AutoPaymentClick();
};

// 查询
documents::SearchDialogKind quotationSearchKind();      // TFrmQuotationSearchCondition "报价单资料查询"
documents::SearchDialogKind salesSpeakforSearchKind();  // TFrmSalesSpeakforSearchCondition "销售订单查询条件"

class TFrmQuotationSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmQuotationSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(quotationSearchKind(), parent, db) {}
};
class TFrmSalesSpeakforSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmSalesSpeakforSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(salesSpeakforSearchKind(), parent, db) {}
};

// Installs the dialogs on the two forms (done once at start-up; tests may
// call it again).
void installSalesDialogs(ui::ScreenRegistry &screens);

}  // namespace kelvo::sales
