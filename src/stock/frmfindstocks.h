#pragma once
// TFrmFindStocks "库存数量查询" (form "FrmFindStocks"): the stock of every
// warehouse and item, valued by the price basis chosen under "价格来源"
// (core/stockpricebasis.h: the settings file's UnitPrice/Stocks and the
// company's cost method), a query-result window (querybase/querywindow.h).
//
// - Opens on the stock that is not zero, by warehouse.
// - "条件查询" (TfrmSearchItemCase): an item type with its subtypes, a
//   warehouse, an item; every row of the view that matches, zero stock
//   included, by warehouse and item.
// - The quick search offers "对方货号" as well: the items whose price
//   policies carry a partner's item number containing the text.
// - "价格来源" (TFrmSelectPrice) stores the basis; the next condition, quick
//   search or compound query reads the view it names ("单价取值成功设置，
//   重新设置条件过滤，即可依照设置价格取值！"); the rows shown stay.
// - "查看明细" and a double click show the movement ledger (FrmFindItemMove)
//   of the row's warehouse and item, asking for the period; the open ledger
//   is reused. Without the right for the ledger: "您不具备使用本程式的权限！".
// - "查看产品图片" (Ctrl+P, the grid's pop-up menu): the row's item picture.
// - A user who may not see purchase prices (ShowInPrice) never sees the unit
//   price and amount (hidden also after "栏位设置", and left out of the
//   quick search, the printouts and the export).

#include "querybase/querywindow.h"

class QAction;
class QMenu;

namespace kelvo::stock {

class TFrmFindStocks : public query::QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindStocks(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The window's configuration of the query-result base.
    static query::QueryMember member();
    // The view for the basis in the settings file and the login's cost method.
    static QString currentView();

    // "条件查询" (the base's condition button, named here dxBarButton8) and
    // "价格来源".
    QAction *dxBarButton8 = nullptr;
    QAction *PriceButton = nullptr;  // object name dxBarButton7
    QMenu *PopupMenu1 = nullptr;
    QAction *N4 = nullptr;  // "查看产品图片"

    // "价格来源"; true when a basis was chosen.
    bool dxBarButton7Click();
    // The ledger of the current row's warehouse and item; false when
    // nothing opened.
    bool openLedger();
    // "查看产品图片".
    void N4Click();

protected:
    void showEvent(QShowEvent *e) override;
};

}  // namespace kelvo::stock
