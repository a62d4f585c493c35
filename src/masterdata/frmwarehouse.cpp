/*
 * Sets up the warehouse list as a configuration of the shared list window: warehouseListConfig
 * fills the table, search, text and editor settings, TFrmWarehouse passes them to its base, and
 * registerFrmWarehouse gives the screen registry a factory for the window.
 */
#include "masterdata/frmwarehouse.h"

#include "masterdata/frmeditwarehouse.h"
#include "masterdata/registermasterdata.h"
#include "platform/screenregistry.h"

namespace kelvo::masterdata {

MasterListConfig warehouseListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmWarehouse");
    c.caption = QStringLiteral("仓库基本资料维护");
    c.table = QStringLiteral("WarehouseTable");
    c.keyField = QStringLiteral("WarehouseNo");
    c.openSql = QStringLiteral("Select * From WarehouseTable Order by WarehouseNo");
    c.orderBy = QStringLiteral("WarehouseNo");
    c.searchFields = {{QStringLiteral("仓库编号"), QStringLiteral("WarehouseNo")},
                      {QStringLiteral("仓库名称"), QStringLiteral("WarehouseName")},
                      {QStringLiteral("管理员编号"), QStringLiteral("WarehouseStorer")},
                      {QStringLiteral("仓库位置"), QStringLiteral("WarehouseArea")},
                      {QStringLiteral("备注信息"), QStringLiteral("WarehouseNote")}};
    // Counts from zero in searchFields, so 1 preselects WarehouseName.
    c.defaultSearchIndex = 1;
    c.titleSort = true;
    c.reportName = QStringLiteral("仓库资料表");
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的仓库资料，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的记录，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("确定要删除当前仓库资料吗？");
    // With this set, a delete goes through the usage check and deleteMasterRow instead of the
    // plain deleteListRow.
    c.master = masters::Master::Warehouse;
    c.references = {{QStringLiteral("WarehouseStorer"), masters::Master::Employee}};
    // The list window deletes the editor itself once exec returns.
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditWarehouse(l); };
    return c;
}

TFrmWarehouse::TFrmWarehouse(QWidget *parent, db::Database *db) : TFrmMasterList(warehouseListConfig(), parent, db) {}

void registerFrmWarehouse(ui::ScreenRegistry &screens)
{
    // The factory passes no database, so the window falls back to the application's own.
    screens.add({QStringLiteral("FrmWarehouse"), QStringLiteral("TFrmWarehouse"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmWarehouse(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmwarehouse.cpp"
