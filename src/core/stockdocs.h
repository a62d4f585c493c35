#pragma once
// Other stock-in (RK), other stock-out (CK) and transfer (DB) documents:
// save, change and delete, each one transaction, and the audit and
// cancel-audit that post the stored document through posting::StockPosting
// (ledger "入库"/"其它入库" or "出库"/"其它出库" with the movement type as
// note; a transfer line "调拨入库" into the to-warehouse and "调拨出库" out of
// the from-warehouse; stock, cost rows, the recompute date and the cost
// procedure).
//
// A new document's number starts with the MoveNote of its movement type, or
// "RK" / "CK" when the type has none (a transfer's is always "DB"); it is drawn inside the transaction, so
// a refused or failed save consumes none. A change keeps the number (also
// when the movement type changes) and the time of day of CreateTime. Line
// amounts and totals are recomputed from quantity × price. A change, delete
// or audit claims the document by the row version its screen loaded
// (RowVersionConflict with the command's text when it moved on or was
// audited); a cancel-audit acts on the stored status.

#include "base/money.h"
#include "core/stockposting.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

struct DocumentDescription;
struct LoginState;
struct GoodsAuditKind;

struct StockDocHeader {
    QString number;  // empty: a new document
    QDate date;
    QString warehouseNo;    // a transfer's from-warehouse
    QString toWarehouseNo;  // a transfer's to-warehouse
    QString person, dept;
    QString moveType;  // 异动原因: a MoveName of MoveTypeTable ("入库" or "出库"); none for transfers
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
    // Set by fromLogin(): the decimals and the posting options are read from
    // the stored company options inside the transaction (core/firmrules.h).
    bool storedRules = false;
    static StockDocOptions fromLogin(const LoginState &login);
    StockDocOptions asStored(db::Database &db) const;
};

// The functions below take the description of a stock document kind (one
// with DocumentDescription::stockMove): its tables, columns and what its
// saves and audit do are read off it.

// The kind's caption-free names (tables, columns) for the goods audit.
const GoodsAuditKind &stockDocAuditKind(const DocumentDescription &kind);

// The prefix of a new document of that movement type.
QString stockDocPrefix(db::Database &db, const DocumentDescription &kind, const QString &moveType);

// Amount of a line (quantity × price at the Price decimals) and the totals.
Money stockLineAmount(const StockDocLine &line, const StockDocOptions &options);
struct StockDocTotals {
    double quantity = 0;
    Money amount;
};
StockDocTotals stockDocTotals(const QList<StockDocLine> &lines, const StockDocOptions &options);

QString saveNewStockDoc(db::Database &db, const DocumentDescription &kind, const StockDocHeader &header,
                        const QList<StockDocLine> &lines, const StockDocOptions &options);
void saveChangedStockDoc(db::Database &db, const DocumentDescription &kind, const StockDocHeader &header,
                         const QList<StockDocLine> &lines, const QString &seen, const StockDocOptions &options);
void deleteStockDoc(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen);

// ---- Stock counts (PD) ----
// A count line: the counted quantity in the line's unit; the book quantity,
// the difference (counted − book) and its amount are worked out by the save
// from the warehouse's stock at that moment.
struct StockCountLine {
    int itm = 0;
    QString itemNo, unit;
    double counted = 0, unitPrice = 0;
    QString note;
    // Filled by the save (and by bookQuantities).
    double book = 0, difference = 0;
    Money amount;
};
// The book quantity of each line's item in the warehouse, in the line's
// unit (0 without a stock row), with difference and amount recomputed; the
// stock is read for 500 items a statement.
void bookQuantities(db::Database &db, const QString &warehouseNo, QList<StockCountLine> &lines,
                    const StockDocOptions &options);
// Saves a count (header.number empty: a new one, numbered "PD"), with the
// book quantities read inside the transaction; the lines come back with
// what was stored. The header's moveType and toWarehouseNo are not used.
QString saveStockCount(db::Database &db, const StockDocHeader &header, QList<StockCountLine> &lines,
                       const QString &seen, const StockDocOptions &options);
// Deletes, audits and cancel-audits a count with the count's description: the
// audit adds each stored difference to the stock (ledger "出库"/"盘点出库"
// of the negated difference, note "盘点库存差异调整"); a line whose
// difference is 0 writes no ledger row.

// The stock lines the audit of the stored document `c` posts.
struct ClaimedDocument;
QList<posting::StockLine> stockDocStockLines(db::Database &db, const DocumentDescription &kind, const ClaimedDocument &c);

void auditStockDoc(db::Database &db, const DocumentDescription &kind, const QString &number, const QString &seen,
                   const StockDocOptions &options);
void cancelAuditStockDoc(db::Database &db, const DocumentDescription &kind, const QString &number, const StockDocOptions &options);

}  // namespace kelvo
