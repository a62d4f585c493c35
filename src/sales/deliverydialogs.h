#pragma once
// The settings and search-condition dialogs of sales deliveries and sales
// returns, as configurations of the two bases, installed on the forms
// FrmSales and FrmSalesBackout (单据设置, 查询).

#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::sales {

// 单据设置
documents::SettingsDialogKind setSalesKind();         // TfrmSetSales "销售出库单设置"
documents::SettingsDialogKind setSalesBackoutKind();  // TfrmSetSalesBackout "销售退货单参数设置"

// Cash sale: ticking it offers the empty account entry, clearing it
// leaves no account chosen; either way the account is to be chosen again.
class TfrmSetSales : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetSales(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr);
    void chk_AutoPaymentClick();
};

// Cash return: clearing it leaves no payment method chosen. An empty
// discount is stored as 100, as the delivery's dialog does.
class TfrmSetSalesBackout : public documents::TFrmSettingsDialog {
    Q_OBJECT
public:
    explicit TfrmSetSalesBackout(const QString &userNo, QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSettingsDialog(setSalesBackoutKind(), userNo, parent, db) {}
};

// 查询
documents::SearchDialogKind salesSearchKind();         // TFrmSalesSearchCondition "销售出库单查询"
documents::SearchDialogKind salesBackoutSearchKind();  // TFrmSalesBackoutSearchCondition "销售退货单查询"

class TFrmSalesSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmSalesSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(salesSearchKind(), parent, db) {}
};

// The return's OK and Cancel are BitBtn3 and BitBtn4.
class TFrmSalesBackoutSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmSalesBackoutSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr);
};

// Installs the dialogs on the two forms (done once at start-up; tests may
// call it again).
void installDeliveryDialogs(ui::ScreenRegistry &screens);

}  // namespace kelvo::sales
