#pragma once
// TFrmCheckStocks "库存盘点单维护" (form "FrmCheckStocks"): the stock count,
// one warehouse's counted quantities beside its book quantities, on the
// document form frame. The line grid AGrid keeps the item in columns 1 to
// 9, then 10 库存数量 (book quantity, in the line's unit), 11 盘点数量
// (counted), 12 差异数量 (counted − book), 13 商品单价, 14 差异金额 and 15
// 备注信息; under it 差异总量 and 差异总额.
//
// Book quantities are never typed: a typed item is looked for first among
// the warehouse's stock rows (StocksView1) and then among the active items
// (book quantity 0); several matches open the match list. FetchBookQuantity
// reads them again for every line from the warehouse's stock (also after a
// change of warehouse, on request), and every save does so inside its
// transaction (core/stockdocs.h). A line whose counted quantity was never
// entered is refused at save, naming the line, and so is a count without
// lines: stored as 0 it would take the item's whole stock out at audit.
// A user under ShowInPrice never sees unit price, difference amount or
// their total, and 导出明细 leaves them out of the file.
//
// Header, presets, 删除 and 反审 are the stock document screen's
// (TFrmStockDoc, configured by screen()); lines, save and 审核 are its own.

#include "stock/frmstockdoc.h"

namespace kelvo::stock {

class TFrmCheckStocks : public TFrmStockDoc {
    Q_OBJECT
public:
    explicit TFrmCheckStocks(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static documents::DocumentLinesConfig linesConfig();
    static StockScreen screen();

    // A column of the count's line grid by its role in the kind's role map
    // (-1: none).
    static int column(LineRole role);

    // Besides the base's DateTimePicker1 盘点日期, Edit1 盘点单号, DBEditEh1
    // 仓库, DBEditEh2 经办人, DBEditEh4 部门, Edit2 备注信息, DBNumberEditEh1
    // 差异总量, DBNumberEditEh2 差异总额 and Label8 (audit state):
    QLineEdit *edt_CountWorkPerson = nullptr;  // 制单人

    // Validates the warehouse and the lines' items and reads every line's
    // book quantity again, with difference, amount and totals. False (after
    // its message, when there is one) when the count cannot be fetched.
    bool FetchBookQuantity();


    void ClearDocument() override;
    void LoadDocument() override;

protected:
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    void showAudited(const QString &number) override;
    void totalsRefreshed() override;
    // The difference and amount of the lines; the difference means something
    // only when the lines have one unit.
    documents::DocumentTotals differenceTotal() const;
    void showEvent(QShowEvent *e) override;

private:
    void setUpLookups();
    void setUpGrid();
    void fixHeaders();
    void applyPriceRight();
    void hideItemClicked(int col, bool hide);
    void exportLines();
    // Item entry in column 1: the warehouse's stock rows first, then the items.
    ui::LineGrid::EditResult itemEntry(int row, const QString &typed);
    ui::LineGrid::EditResult unitChange(int row, const QString &chosen, const QString &before);
    void showReminder(int row, int col);
    void setTip(const QString &text);
    void warehouseResolved(bool found, bool picked);
    // The lines with an item, for the core; nullopt after a refusal.
    std::optional<QList<StockCountLine>> readLines(bool requireCounted);
    void showLines(const QList<StockCountLine> &lines, const QList<int> &rows);
};

}  // namespace kelvo::stock
