/*
 * Describes the settings and search dialogs of the assembly document and the cost adjustment as
 * lists of editors and conditions, from which the base dialogs build their widgets. The dialog
 * classes pass these kinds to their bases, and installAssemblyDialogs attaches the classes to the
 * two forms. Only the cost search changes a widget after it is built, finding it by the object
 * name in its condition list.
 */
#include "stock/assemblydialogs.h"

#include "documents/dialogmembers.h"
#include "platform/lookupbox.h"

namespace kelvo::stock {

using namespace documents;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

SettingsDialogKind setInOutStocksKind()
{
    // This document has two warehouses and two grids, so each warehouse and row count below passes
    // its own setting names; with the helpers' defaults the pairs would share one setting. The
    // trailing true on chk_AutoStock makes the reminder on by default.
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmInOutStocks"), QStringLiteral("frmSetInOutStocks"),
                                        QStringLiteral("拆组单参数设置"),
                                        QStringLiteral("拆组单参数设置错误，请您稍候再试！"));
    // The warehouses and the row counts side by side, products (in) on the
    // left and parts (out) on the right; the handler below them.
    k.editors = {
        autoCheckCheck(QStringLiteral("存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)")),
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒"), QStringLiteral("AutoStock"),
                      true),
        autoPrintCheck(),
        settingsWarehouse(QStringLiteral("edt_DefaultInWarehouseNo"), QStringLiteral("默认入库仓库"),
                          QStringLiteral("DefaultInWarehouse"), QStringLiteral("DefaultInWarehouseName")),
        settingsWarehouse(QStringLiteral("edt_DefaultOutWarehouseNo"), QStringLiteral("默认出库仓库"),
                          QStringLiteral("DefaultOutWarehouse"), QStringLiteral("DefaultOutWarehouseName")),
        settingsRowCount(QStringLiteral("cob_DefaultInRowCount"), QStringLiteral("入库表格行数"),
                         QStringLiteral("DefaultInRowCount")),
        settingsRowCount(QStringLiteral("cob_DefaultOutRowCount"), QStringLiteral("出库表格行数"),
                         QStringLiteral("DefaultOutRowCount")),
        defaultPersonLookup(),
    };
    return k;
}

SettingsDialogKind setCostKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmCost"), QStringLiteral("frmSetCost"),
                                        QStringLiteral("成本调整单设置"),
                                        QStringLiteral("成本调整单参数设置错误，请您稍候再试！"));
    // One warehouse and one grid are enough here, so the setting names are left to the helpers'
    // defaults.
    k.editors = {
        autoCheckCheck(),
        autoPrintCheck(),
        defaultPersonLookup(),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouseNo"), QStringLiteral("默认仓库")),
        settingsRowCount(QStringLiteral("cob_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

// ---------------------------------------------------------------- search

namespace {
// No typed text is trimmed in these dialogs (a warehouse number is, by its
// lookup).
constexpr auto assemblyCond = &searchCondition;
}  // namespace

SearchDialogKind inOutStocksSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmInOutStocks"), QStringLiteral("frmSearchInOutStocksCondition"),
                                    QStringLiteral("商品拆组单查询"));
    // Assigned after searchKind has returned, so it replaces whatever result name that helper set.
    k.resultName = QStringLiteral("SearchSQL");
    // The tick box names mix the spellings InOut and Inout. Object names are case-sensitive in Qt,
    // so a look-up must copy them exactly. The numbers in the input names give no order either:
    // DBEditEh3 is the incoming warehouse and DBEditEh1 the outgoing one.
    k.conditions = {
        searchDates("单据日期", "InOutStocksDate"),
        assemblyCond(T::Status, "chk_InOutStocksStatus", "审核状态", "ComboBox1", "InOutStocksStatus"),
        assemblyCond(T::Like, "chk_InoutStocksNo", "拆组单号", "Edit1", "InOutStocksNo"),
        assemblyCond(T::Person, "chk_InoutStocksPerson", "经办人", "DBEditEh2", "InOutStocksPerson"),
        assemblyCond(T::Warehouse, "chk_InOutStocksWarehouseNo", "入库仓库", "DBEditEh3", "InWarehouseNo"),
        assemblyCond(T::Warehouse, "chk_InOutStocksOutWarehouseNo", "出库仓库", "DBEditEh1", "OutWarehouseNo"),
        assemblyCond(T::Like, "chk_InOutStocksOtherNo", "相关号码", "Edit6", "InOutStocksOtherNo"),
    };
    return k;
}

SearchDialogKind costSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmCost"), QStringLiteral("frmCostSearchCondition"),
                                    QStringLiteral("成本调整单查询"));
    k.resultName = QStringLiteral("SearchSQL");
    // The assembly search above leaves this at the helper's value, so the two dialogs may open
    // with different dates.
    k.datesToday = true;
    // The constructor of TfrmCostSearchCondition looks up edt_Warehouse by this name.
    k.conditions = {
        searchDates("单据日期", "CostDate"),
        assemblyCond(T::Like, "chk_CostNo", "调整单号", "edt_APP1", "CostNo"),
        assemblyCond(T::Warehouse, "chk_WarehouseNo", "仓    库", "edt_Warehouse", "CostWarehouseNo"),
        assemblyCond(T::Person, "chk_Person", "经办人", "edt_Person", "CostPerson"),
    };
    return k;
}

// The base builds the condition widgets from the kind first; only then is there a warehouse box to
// adjust.
TfrmCostSearchCondition::TfrmCostSearchCondition(QWidget *parent, db::Database *db)
    : TFrmSearchDialog(costSearchKind(), parent, db)
{
    // Replaces the not-found message set up with the box, for this dialog alone; the assembly
    // search keeps its own. The look-up result is used directly, so the name has to match the
    // condition list.
    lookupBox(QStringLiteral("edt_Warehouse"))->setNotFoundWarning(QString());
}

// ---------------------------------------------------------------- installation

void installAssemblyDialogs(ui::ScreenRegistry &screens)
{
    // The form names are repeated here as literals and must equal those in the kind functions. The
    // cost search has to be installed by its class, because the quiet warehouse box comes from
    // that class's constructor and not from its kind.
    installSettings<TfrmSetInOutStocks>(screens, QStringLiteral("FrmInOutStocks"));
    installSettings<TfrmSetCost>(screens, QStringLiteral("FrmCost"));
    installSearch<TfrmSearchInOutStocksCondition>(screens, QStringLiteral("FrmInOutStocks"));
    installSearch<TfrmCostSearchCondition>(screens, QStringLiteral("FrmCost"));
}

}  // namespace kelvo::stock

#include "moc_assemblydialogs.cpp"
