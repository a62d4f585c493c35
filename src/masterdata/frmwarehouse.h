#pragma once
// TFrmWarehouse "仓库基本资料维护" (FrmWarehouse): the warehouse list on the
// master-data list frame, with TFrmEditWarehouse as its editor.
//
// A warehouse is deleted only while nothing names it: no stock row (whatever
// its quantity), no document master and no movement-ledger row.

#include "masterdata/masterlist.h"

namespace kelvo::masterdata {

// The warehouse list's configuration.
MasterListConfig warehouseListConfig();

class TFrmWarehouse : public TFrmMasterList {
    Q_OBJECT
public:
    explicit TFrmWarehouse(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::masterdata
