#pragma once
// TFrmMoveStocks "库存调拨单" (form "FrmMoveStocks"): goods moved from one
// warehouse of the firm to another, numbered "DB". A stock document screen
// on the document form frame with two warehouses: the from-warehouse
// DBEditEh1 (its cost prices the lines, its stock the AutoStock warnings)
// and the to-warehouse DBEditEh2; person DBEditEh3 and department
// DBEditEh4. No partner, no 选单, no tax or money panel; 关联 only
// 新增商品 (Ctrl+W). The save's checks with their messages and focus run
// here, before the core's transaction (core/stockdocs.h, by its description); the
// audit posts "调拨出库" out of the from-warehouse and "调拨入库" into the
// to-warehouse.
//
// Unlike the other documents the list shows the transfers of the
// workstation's calendar date, not of the business date: when the form
// opens and whenever it reads the list again after a command.

#include "stock/frmstockdoc.h"

#include <QDate>

namespace kelvo::stock {

class TFrmMoveStocks : public TFrmStockDoc {
    Q_OBJECT
public:
    // An audited document shows the amounts its lines were booked at.
    void LoadDocument() override;
    explicit TFrmMoveStocks(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The transfer's description.
    static const DocumentDescription &described();
    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static StockScreen screen();

    // The workstation's date the list is read for (the system clock; a
    // valid date set here stands in for it, for tests).
    static QDate workstationDate();
    static void setWorkstationDate(const QDate &date);

    // Besides the base's DBEditEh1 调出仓库, DBEditEh2 调入仓库, DBEditEh4
    // 部    门, Edit1 调拨单号, Edit2 相关号码, Edit3 备注信息, DateTimePicker1
    // 调拨日期, the totals and Label8:
    ui::TLookupBox *DBEditEh3 = nullptr;      // 经办人
    QLineEdit *edt_MoveWorkPerson = nullptr;  // 制单人

    // The list of the workstation's date; after a command, that list with
    // the document of `number` shown (the first row when it is gone).
    void openWorkstationDate();
    void reopenOnNumber(const QString &number);

protected:
    void showStored(const QString &number) override { reopenOnNumber(number); }
    void listAfterDelete() override { requeryList(0); }
    void showEvent(QShowEvent *e) override;

private:
    void setUpLookups();

    bool m_listed = false;
};

}  // namespace kelvo::stock
