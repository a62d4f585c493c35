#pragma once
// Cost adjustments (CB): amounts per item that change the recorded cost
// value of a warehouse's items without moving any quantity. Save, change
// and delete are one transaction each (the number drawn inside it; a change
// or delete claims the document by its row version and status); the audit
// posts each stored line as one ledger row "入库"/"成本调整" of quantity 0
// with the amount as amount in (a missing cost row is added at 0/0/0, stock
// is not touched), the cancel-audit deletes those rows; both then move the
// recompute date back and run the cost procedure of the cost method.

#include "core/stockdocs.h"

namespace kelvo {

struct CostLine {
    int itm = 0;
    QString itemNo, unit;
    Money amount;  // any sign, 0 included
    QString note;
};

// The kind for the goods audit: a line is its amount alone (no quantity,
// no price), read from the stored lines.
struct GoodsAuditKind;
const GoodsAuditKind &costAdjustmentAuditKind();

// The header's warehouseNo, person, dept, otherNo and note are used.
// Each line is kept at the Price decimals (costLinesKept) and the total is
// the exact sum of the kept lines at the TotalPrice decimals.
// A line that cannot be kept throws LineRefused at its amount cell
// ("第【2】项的金额不是有效的数字或超出可记录的范围，请您重新录入。"), a total
// beyond the range of money posting::PostingRefused.
QList<CostLine> costLinesKept(const QList<CostLine> &lines, const StockDocOptions &options);
Money costTotal(const QList<CostLine> &lines, const StockDocOptions &options);

// A new document when header.number is empty; returns its number. The
// decimals are those stored when the options come from the login; the
// lines are stored as costLinesKept keeps them.
QString saveCostAdjustment(db::Database &db, const StockDocHeader &header, const QList<CostLine> &lines,
                           const QString &seen, const StockDocOptions &options);
void deleteCostAdjustment(db::Database &db, const QString &number, const QString &seen);
void auditCostAdjustment(db::Database &db, const QString &number, const QString &seen, const StockDocOptions &options);
void cancelAuditCostAdjustment(db::Database &db, const QString &number, const StockDocOptions &options);

}  // namespace kelvo
