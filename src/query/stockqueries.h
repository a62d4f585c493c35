#pragma once
// The stock queries: the members of the query-result window for
//
//   FrmItemMinStocks         "低于最低库存量查询"  ItemMinStocksView
//   FrmFindItemMaxStocks     "高于最高库存量查询"  ItemMaxStocksView
//   FrmFindStockDay          "仓库库龄资料查询"    FindStockDayView
//   FrmFindInOut             "月份进销存查询"      FindInOutView
//   FrmFindInOutStocksTotal  "库存异动资料汇总"    ComputeMove of a period
//   FrmFindUnitPrice         "价格政策查询"        PriceView
//   FrmFindNearSpeakfor      "最近采购价格查询"    NearSpeakforView
//
// registered with the screen registry when the program starts; the stock
// quantity list (FrmFindStocks) is a window of its own (stock/frmfindstocks.h)
// that takes its view from stockPriceView() (core/stockpricebasis.h).
//
// - The two alarms list every row of their views and carry the tool-bar box
//   "软件启动时自动预警" (StarShow in the form's section of the settings
//   file; the start-up opens them when it is set and the user has the right).
// - Stock age and the monthly table open empty; the price policies on the
//   rows entered on the business date, the recent purchase prices on the
//   orders of the business date ("查看明细" opens the purchase order), the
//   movement totals on the movements of the business date.
// - "条件设置" of the alarms, the stock age and the price policies are
//   check-box condition dialogs (the SearchBaseConfig below).
// - A user who may not see purchase prices (ShowInPrice) sees no cost
//   amounts of the monthly table and the movement totals and no purchase
//   prices of the recent purchase orders.
// - The monthly table and the movement totals show their titles on two
//   lines ("期初" over "数量").

#include "querybase/querywindow.h"

namespace kelvo::query {

// The condition dialogs.
SearchBaseConfig itemMaxCaseConfig();    // TFrmFindQuickItemMaxCase: item, warehouse
SearchBaseConfig stocksDayCaseConfig();  // TFrmFindQuickStocksDayCase: item, name, warehouse
SearchBaseConfig unitPriceCaseConfig();  // TFrmFindQuickUnitPriceCase: seven rows

const QList<QueryMember> &stockQueryMembers();

// Two-line column titles: a caption ending in 数量, 金额 or 单价 after a
// word of its own is broken before that ending; the header grows to two
// lines. Kept up when the columns are laid out again.
QString twoLineTitle(const QString &caption);
void showTwoLineTitles(QueryWindow *form);

// "库存资料查询" of the document forms: the stock quantity list after the
// permission test for FrmFindStocks.
QWidget *openStockQuantities();

}  // namespace kelvo::query
