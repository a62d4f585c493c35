#pragma once
// The search-condition dialogs (查询) of the cash documents, as
// configurations of the search-dialog base: the expense payment, the other
// income and the account transfer, installed on the forms FrmOtherPayment,
// FrmOtherAccept and FrmAccountMove, and the employee advance
// (TFrmJZSearchCondition "员工借支单查询") and repayment
// (TfrmHKSearchCondition "员工还款单查询"), installed on FrmJZ and FrmHK.
// Each hands back one statement over the form's master view; the form
// reopens its list with it. The advance and repayment statements carry no
// ordering.

#include "documents/searchdialog.h"

namespace kelvo::ui {
class ScreenRegistry;
}  // namespace kelvo::ui

namespace kelvo::finance {

documents::SearchDialogKind otherPaymentSearchKind();  // TFrmOtherPaymentSearchCondition "费用支出查询"
documents::SearchDialogKind otherAcceptSearchKind();   // TFrmOtherAcceptSearchCondition "其它收款单查询"
documents::SearchDialogKind accountMoveSearchKind();   // TfrmAccountMoveSearchCondition "帐户调拨单查询"
documents::SearchDialogKind jzSearchKind();            // TFrmJZSearchCondition "员工借支单查询"
documents::SearchDialogKind hkSearchKind();            // TfrmHKSearchCondition "员工还款单查询"

class TFrmOtherPaymentSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmOtherPaymentSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(otherPaymentSearchKind(), parent, db) {}
};

class TFrmOtherAcceptSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmOtherAcceptSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(otherAcceptSearchKind(), parent, db) {}
};

class TfrmAccountMoveSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TfrmAccountMoveSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(accountMoveSearchKind(), parent, db) {}
};

class TFrmJZSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TFrmJZSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmSearchDialog(jzSearchKind(), parent, db) {}
};

// The account and mode lists open without a selection.
class TfrmHKSearchCondition : public documents::TFrmSearchDialog {
    Q_OBJECT
public:
    explicit TfrmHKSearchCondition(QWidget *parent = nullptr, db::Database *db = nullptr);
};

// Installs the five dialogs (done once at start-up; tests may call it again).
void installCashDialogs(ui::ScreenRegistry &screens);

}  // namespace kelvo::finance
