#pragma once
// TFrmCustomer "往来单位基本资料维护" (FrmCustomer): customers and suppliers on
// the master-data list frame. The partner-type tree on the left
// (TFrmCustomerType for its new and modify commands), the partners of the
// selected type and the types below it, and the current partner's balances
// (proc::GetPaymeytAcceptPrice) in the grid below, read again on every row
// move. Users with ShowInPrice never see partners of kind "厂商".
//
// A partner is not deleted while any row still names it: documents, open
// payables and receivables (opening ones too), statements, expense and
// income documents, items and price policies.

#include "masterdata/masterlist.h"

namespace kelvo::masterdata {

// The partner list's configuration (also for the partner editor's quick add).
MasterListConfig customerListConfig();

class TFrmCustomer : public TFrmMasterList {
    Q_OBJECT
public:
    explicit TFrmCustomer(QWidget *parent = nullptr, db::Database *db = nullptr);

    kelvo::ui::DataGrid *&dbgrdh1 = DetailGrid;

    void DeptAddButtonClick();
    void DeptEditButtonClick();
    void DeptDeleteButtonClick();

private:
    void reloadTree(const QString &select);
};

}  // namespace kelvo::masterdata
