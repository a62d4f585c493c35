#pragma once
// The search-condition dialogs (查询) of the expense payment, the other
// income and the account transfer, as configurations of the search-dialog
// base, installed on the forms FrmOtherPayment, FrmOtherAccept and
// FrmAccountMove. Each hands back one statement over the form's master view;
// the form reopens its list with it.

#include "documents/searchdialog.h"

namespace kelvo::finance {

documents::SearchDialogKind otherPaymentSearchKind();  // TFrmOtherPaymentSearchCondition "费用支出查询"
documents::SearchDialogKind otherAcceptSearchKind();   // TFrmOtherAcceptSearchCondition "其它收款单查询"
documents::SearchDialogKind accountMoveSearchKind();   // TfrmAccountMoveSearchCondition "帐户调拨单查询"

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

}  // namespace kelvo::finance
