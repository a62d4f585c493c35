#include "masterdata/frmwarehouse.h"

#include "masterdata/frmeditwarehouse.h"
#include "platform/screenregistry.h"

namespace kelvo::masterdata {

namespace {

static kelvo::ui::ScreenRegistrar registerWarehouseList(
    {QStringLiteral("FrmWarehouse"), QStringLiteral("TFrmWarehouse"), kelvo::ui::ScreenKind::MdiChild,
     [](QWidget *parent) -> QWidget * { return new TFrmWarehouse(parent); }});

}  // namespace

QList<UsageProbe> warehouseUsageProbes()
{
    return {{QStringLiteral("StockinMasterTable"), QStringLiteral("StockinWarehouseNo"), QStringLiteral("采购入库单")},
            {QStringLiteral("BackoutMasterTable"), QStringLiteral("BackoutWarehouseNo"), QStringLiteral("采购退货单")},
            {QStringLiteral("SalesSpeakforMasterTable"), QStringLiteral("SalesSpeakforWarehouseNo"), QStringLiteral("销售订单")},
            {QStringLiteral("SalesMasterTable"), QStringLiteral("SalesWarehouseNo"), QStringLiteral("销售单")},
            {QStringLiteral("SalesBackoutMasterTable"), QStringLiteral("SalesBackoutWarehouse"), QStringLiteral("销售退货单")},
            {QStringLiteral("InStocksMasterTable"), QStringLiteral("InStocksWarehouseNo"), QStringLiteral("其它入库单")},
            {QStringLiteral("OutStocksMasterTable"), QStringLiteral("OutStocksWarehouseNo"), QStringLiteral("其它出库单")},
            {QStringLiteral("MoveMasterTable"), QStringLiteral("MoveFromWarehouseNo"), QStringLiteral("库存调拔单")},
            {QStringLiteral("MoveMasterTable"), QStringLiteral("MoveToWarehouseNo"), QStringLiteral("库存调拔单")},
            {QStringLiteral("CheckStocksMasterTable"), QStringLiteral("CheckStocksWarehouseNo"), QStringLiteral("库存盘点单")},
            {QStringLiteral("InOutStocksMasterTable"), QStringLiteral("InWarehouseNo"), QStringLiteral("商品拆组单")},
            {QStringLiteral("InOutStocksMasterTable"), QStringLiteral("OutWarehouseNo"), QStringLiteral("商品拆组单")},
            {QStringLiteral("CostMasterTable"), QStringLiteral("CostWarehouseNo"), QStringLiteral("成本调整单")},
            {QStringLiteral("ItemMoveTable"), QStringLiteral("WarehouseNo"), QStringLiteral("库存异动记录")}};
}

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
    c.defaultSearchIndex = 1;
    c.titleSort = true;
    c.reportName = QStringLiteral("仓库资料表");
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的仓库资料，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的记录，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("确定要删除当前仓库资料吗？");
    // Stock rows first (whatever their quantity), then the documents and
    // the ledger that name the warehouse.
    c.deleteCheck = [](TFrmMasterList *l) -> QString {
        const QVariant key = l->currentRecord().value(QStringLiteral("WarehouseNo"));
        db::Database &d = l->database();
        if (d.scalar(QStringLiteral("Select Count(*) From StocksTable where (WarehouseNo=:A1)"), {{QStringLiteral("A1"), key}})
                .toInt() > 0)
            return QStringLiteral("当前仓库中仍有商品资料存在,您无法进行删除作业!");
        for (const UsageProbe &p : warehouseUsageProbes()) {
            const QString sql = QStringLiteral("Select Count(*) From ") + d.canonicalTable(p.table) +
                                QStringLiteral(" where (") + d.canonicalColumn(d.canonicalTable(p.table), p.column) +
                                QStringLiteral("=:A1)");
            if (d.scalar(sql, {{QStringLiteral("A1"), key}}).toInt() > 0)
                return QStringLiteral("当前仓库资料仍有") + p.label + QStringLiteral("存在,您无法进行删除作业!");
        }
        return {};
    };
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditWarehouse(l); };
    return c;
}

TFrmWarehouse::TFrmWarehouse(QWidget *parent, db::Database *db) : TFrmMasterList(warehouseListConfig(), parent, db) {}

}  // namespace kelvo::masterdata
