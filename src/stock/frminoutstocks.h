#pragma once
// TFrmInOutStocks "商品拆组单" (form "FrmInOutStocks", numbered "CZ"): in one
// document some items (the products) enter the warehouse 入库仓库 and others
// (the parts) leave the warehouse 出库仓库. A stock document screen on the
// document form frame with two line grids: AGrid, the products (picker kind
// 13, priced at the cost of 入库仓库), with its totals 入库总量 and 入库总额
// under it, and AGrid2, the parts (kind 14, priced at the cost of 出库仓库,
// the AutoStock warnings of 出库仓库), with 出库总量 and 出库总额. Each grid
// has its own line menu (PopupMenu1: Ctrl+A/I/D, F2, hide items V<n>;
// PopupMenu2: Ctrl+Alt+A/I/D, Ctrl+F2, hide items X<n>), its own minimum
// row count (DefaultInRowCount, DefaultOutRowCount) and its own CSV import
// and export; 修改 leaves 导入明细 on for the parts only.
//
// The save's checks with their messages and focus run here, before the
// core's transaction (core/assemblydoc.h); the audit posts the stored
// lines and a shortage puts the cursor on its line in the grid of its
// kind. Documents a sales delivery generated (相关号码 "XC…") are audited
// from the start: they can be browsed and printed, never changed, deleted
// or cancel-audited here.

#include "core/assemblydoc.h"
#include "stock/frmstockdoc.h"

#include <QList>
#include <optional>

class QMenu;

namespace kelvo::stock {

class TFrmInOutStocks : public TFrmStockDoc {
    Q_OBJECT
public:
    // An audited document shows the amounts its lines were booked at.
    void LoadDocument() override;
    explicit TFrmInOutStocks(QWidget *parent = nullptr, db::Database *db = nullptr);

    static documents::DocumentFormConfig formConfig();
    static StockScreen screen();
    // The line configuration of the products (first) or the parts grid.
    static documents::DocumentLinesConfig assemblyLinesConfig(bool parts);

    // Besides the base's DBEditEh1 入库仓库, DBEditEh2 经办人, DBEditEh4
    // 部    门, Edit1 拆组单号, Edit2 相关号码, Edit3 备注信息,
    // DateTimePicker1 拆组日期, DBNumberEditEh1/2 入库总量/入库总额 and Label8:
    ui::TLookupBox *DBEditEh3 = nullptr;            // 出库仓库
    QLineEdit *edt_InOutStocksWorkPerson = nullptr;  // 制单人
    QLineEdit *DBNumberEditEh3 = nullptr, *DBNumberEditEh4 = nullptr;  // 出库总量, 出库总额
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;

    // The document as the form holds it, for the core.
    AssemblyHeader assemblyHeader() const;

protected:
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    // The cursor on the short line in the grid of its kind.
    bool refuseShortage(const std::exception &e, const QString &message) override;
    // A document a delivery generated: only its delivery takes it back.
    QString cancelAuditRefusal() const override;
    // The grid's own totals were refreshed already.
    void linesEmptied() override {}

private:
    void setUpLookups();
    bool checkAssemblyHeader();
    // The lines of a grid for a save (trailing empty rows dropped, at least
    // one line): every line an active item that is no service, numbers that
    // are numbers; otherwise the refusal on the cell.
    std::optional<QList<StockDocLine>> readGrid(int index, const QString &itemRefusal);
    void refuseOn(int index, const QString &message, int row, int col);
    // The AutoStock warnings of the parts grid in 出库仓库.
    void warnPartShortage(int row, std::optional<double> quantity);
};

}  // namespace kelvo::stock
