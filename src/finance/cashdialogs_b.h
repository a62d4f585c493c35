#pragma once
// The search-condition dialogs of the employee advance (TFrmJZSearchCondition
// "员工借支单查询") and the employee repayment (TfrmHKSearchCondition
// "员工还款单查询"), as configurations of the search-dialog base, installed on
// the forms FrmJZ and FrmHK (查询). Their statements carry no ordering.

#include "documents/searchdialog.h"

namespace kelvo::finance {

documents::SearchDialogKind jzSearchKind();
documents::SearchDialogKind hkSearchKind();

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

// Installs the two dialogs (done once at start-up; tests may call it again).
void installAdvanceDialogs();

}  // namespace kelvo::finance
