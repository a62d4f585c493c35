#pragma once
// Other stock-in (RK) and other stock-out (CK) documents: save, change and
// delete, each one transaction, and the audit and cancel-audit that post
// the stored document through posting::StockPosting (ledger "入库"/"其它入库"
// or "出库"/"其它出库" with the movement type as note, stock, cost rows,
// the recompute date and the cost procedure).
//
// A new document's number starts with the MoveNote of its movement type, or
// "RK" / "CK" when the type has none; it is drawn inside the transaction, so
// a refused or failed save consumes none. A change keeps the number (also
// when the movement type changes) and the time of day of CreateTime. Line
// amounts and totals are recomputed from quantity × price. A change, delete
// or audit claims the document by the row version its screen loaded
// (RowVersionConflict with the command's text when it moved on or was
// audited); a cancel-audit acts on the stored status.

#include "core/stockposting.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct GoodsAuditKind;

enum class StockDocKind { In, Out };

struct StockDocHeader {
    QString number;  // empty: a new document
    QDate date;
    QString warehouseNo, person, dept;
    QString moveType;  // 异动原因: a MoveName of MoveTypeTable ("入库" or "出库")
    QString otherNo, note;
};

struct StockDocLine {
    int itm = 0;
    QString itemNo, unit;
    double quantity = 0, unitPrice = 0;
    QString note;
};

struct StockDocOptions {
    QString userNo;
    QDate today;  // the workstation's date: work and check dates
    int quantityDecimals = 2, priceDecimals = 2, totalDecimals = 2;
    posting::PostingOptions posting;
    static StockDocOptions fromLogin();
};

// The kind's caption-free names (tables, columns) for the goods audit.
const GoodsAuditKind &stockDocAuditKind(StockDocKind kind);

// The prefix of a new document of that movement type.
QString stockDocPrefix(db::Database &db, StockDocKind kind, const QString &moveType);

// Amount of a line (quantity × price at the Price decimals) and the totals.
double stockLineAmount(const StockDocLine &line, const StockDocOptions &options);
struct StockDocTotals {
    double quantity = 0, amount = 0;
};
StockDocTotals stockDocTotals(const QList<StockDocLine> &lines, const StockDocOptions &options);

QString saveNewStockDoc(db::Database &db, StockDocKind kind, const StockDocHeader &header,
                        const QList<StockDocLine> &lines, const StockDocOptions &options);
void saveChangedStockDoc(db::Database &db, StockDocKind kind, const StockDocHeader &header,
                         const QList<StockDocLine> &lines, const QString &seen, const StockDocOptions &options);
void deleteStockDoc(db::Database &db, StockDocKind kind, const QString &number, const QString &seen);

void auditStockDoc(db::Database &db, StockDocKind kind, const QString &number, const QString &seen,
                   const StockDocOptions &options);
void cancelAuditStockDoc(db::Database &db, StockDocKind kind, const QString &number, const StockDocOptions &options);

}  // namespace kelvo
