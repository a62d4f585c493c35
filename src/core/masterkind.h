#pragma once
// The kinds of master rows that documents and other master rows name.
// The document kinds list the ones each of them names (documentdesc.h); the
// master row services guard them (masterrows.h).

namespace kelvo::masters {

enum class Master {
    Item,              // ItemTable.ItemNo
    Partner,           // CustomerTable.CustomerNo
    Warehouse,         // WarehouseTable.WarehouseNo
    Employee,          // UserTable.UserNo
    Account,           // AccountTable.AccountName
    MoveType,          // MoveTypeTable (MoveType, MoveName)
    ItemCategory,      // ItemTypeTable.ItemTypeNo
    PartnerCategory,   // CustomerTypeTable.CustomerTypeNo
    EmployeeCategory,  // UserTypeTable.UserTypeNo (the departments)
};

}  // namespace kelvo::masters
