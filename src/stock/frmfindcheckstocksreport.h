#pragma once
// TFrmFindCheckStocksReport "仓库盘点卡列印" (form "FrmFindCheckStocksReport"):
// the count sheet, the items of the warehouses with their stock from
// ItemCheckStocksReportView, ordered by warehouse, to be printed and
// counted on paper before a stock count is entered. A query-result window
// (querybase/querywindow.h) by configuration: it opens empty (ItemNo = '')
// until the compound query or the quick search fills it; 列印 hands the
// report manager the report type "仓库盘点卡列印" with EditFlag 2. A
// database without a template of that type gets the list template the
// first time the window is shown.

#include "querybase/querywindow.h"

namespace kelvo::stock {

class TFrmFindCheckStocksReport : public query::QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindCheckStocksReport(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The window's configuration of the query-result base.
    static query::QueryMember member();
};

}  // namespace kelvo::stock
