#pragma once
// TFrmFindItemMove "库存异动查询" (form "FrmFindItemMove"): the movement
// ledger through ItemMoveView1, a query-result window
// (querybase/querywindow.h) by configuration, sorted by warehouse, item,
// date, entry time, movement type and number.
//
// - From the menu it opens empty; "条件设置" (TfrmFindItemMoveCase), the
//   compound query and the quick search fill it.
// - The stock query shows one warehouse and item: it sets Tag 1, FindMode 1,
//   WarehouseNo and ItemNo and calls OpenForItem, which asks for a period
//   ("日期条件"; Cancel lists every date) and lists that item's movements.
//   Without FindMode 1, OpenForItem lists the business date's movements.
// - Tag 1 set by anyone runs the current condition again and drops Tag to 0.
// - "查看明细" and a double click open the row's document by its number:
//   "CR", "CT", "XC", "ST"; then "RK" or an in movement type's prefix
//   (FrmInStocks); "CK" or an out one's (FrmOutStocks); then "PD", "DB",
//   "CD", "FK", "SB", "SD", "XS", "QF", "QS", "MM", "CB", "CZ", "RD", "XD".
//   Other numbers open nothing. The document form's right is tested first.
// - The footer sums the movements; the balance columns (结存数量, 结存单价,
//   结存金额) are running figures and have none.
// - Prices: under a cost method other than the moving average (CostType not 1)
//   the in and out unit prices and amounts are hidden; a user who may not
//   see purchase prices (ShowInPrice) also never sees the balance's unit
//   price and amount or the tax. The columns stay hidden after "栏位设置"
//   and are left out of the quick-search fields, the export and both
//   printouts.

#include "querybase/querywindow.h"

namespace kelvo::stock {

class TFrmFindItemMove : public query::QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindItemMove(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The window's configuration of the query-result base.
    static query::QueryMember member();

    // 1: the movements of WarehouseNo and ItemNo over a period asked for.
    int FindMode = 0;
    QString WarehouseNo, ItemNo;

    // Tag 1, the condition by FindMode, then the activation query.
    void OpenForItem();
    // The activation: with Tag 1 the current condition is run again and
    // Tag goes back to 0.
    void activateForm();
    // "查看明细": opens the current row's document; false when nothing opened.
    // A shortfall adjustment's row ("CR2604001-XC2603001": the covering
    // document's number, '-', the corrected one's) opens the document it
    // corrects.
    bool openDocument();
    // "条件设置".
    void conditionDialog();
    // The price columns hidden for the login's CostType and ShowInPrice
    // (the member's hiddenColumns).
    static QStringList hiddenPriceFields();

    // The form that opens a ledger row's number (empty: none).
    static QString targetForm(db::Database &db, const QString &relationNo);

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    // The warehouse and item, with the period the date dialog gives (none
    // when it is cancelled).
    void askPeriodCondition();
    bool m_conditionSet = false;  // OpenForItem has chosen the condition
    bool m_shownOnce = false;
    bool m_openingForItem = false;  // the date dialog of OpenForItem is up
};

}  // namespace kelvo::stock
