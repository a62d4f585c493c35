#pragma once
// TFrmUser "员工基本资料维护" (FrmUser): the employees on the master-data list
// frame, with the department tree on the left (TFrmUserType for its new and
// modify commands, deleteUserType for its delete) and TFrmEditUser as the
// editor. Selecting a department lists its employees and those of every
// department below it; the keyword search looks through all employees.
//
// An employee is deleted only while nothing names them: the documents'
// person columns, the login table, warehouse keepers and partner
// salespersons (the core's delete rules, masters::Master::Employee).

#include "masterdata/masterlist.h"

namespace kelvo::masterdata {

// The employee list's configuration (also for the editor's quick add).
MasterListConfig employeeListConfig();

class TFrmUser : public TFrmMasterList {
    Q_OBJECT
public:
    explicit TFrmUser(QWidget *parent = nullptr, db::Database *db = nullptr);

    void DeptAddButtonClick();
    void DeptEditButtonClick();
    void DeptDeleteButtonClick();

private:
    void reloadTree(const QString &select);
};

}  // namespace kelvo::masterdata
