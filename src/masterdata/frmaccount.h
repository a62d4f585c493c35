#pragma once
// TFrmAccount "帐号余额资料维护" (FrmAccount): the cash boxes and bank
// accounts with their balances, on the master-data list frame; print
// "帐号余额表". TFrmEditAccount creates an account with its opening balance
// and changes its descriptive fields.
//
// A delete is refused while a document or a journal row other than the
// account's opening row names the account; the opening row goes with it, so
// the balance of every account stays its opening plus its journal.

#include "masterdata/masterlist.h"

namespace kelvo::masterdata {

MasterListConfig accountListConfig();

class TFrmAccount : public TFrmMasterList {
    Q_OBJECT
public:
    explicit TFrmAccount(QWidget *parent = nullptr, db::Database *db = nullptr);

    QAction *&dxBarButton4 = PrintButton;  // "列印"
    kelvo::ui::DataGrid *&dbGridEh1 = DBGridEh1;
};

}  // namespace kelvo::masterdata
