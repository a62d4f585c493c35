#pragma once
// Stock posting: what the audit of a goods document writes into StocksTable,
// ItemMoveTable, StockinUnitPriceTable and ComputeTable, and how its
// cancel-audit takes it back. Every audit and cancel-audit of purchase
// receipts and returns, deliveries and sales returns, other stock-in and
// stock-out documents, transfers, stock counts, assembly documents and cost
// adjustments posts through this one service.
//
// Nothing here begins, commits or rolls back: the caller opens the
// transaction, calls the posting and commits. A refusal throws
// PostingRefused (a db::DbError) with the message to show, and the caller
// rolls everything back.

#include "db/costing.h"
#include "db/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

namespace kelvo::posting {

// A posting that must not go through; message() is the text for the user.
class PostingRefused : public db::DbError {
public:
    using db::DbError::DbError;
};

// Negative stock with the company option ZeroStock on.
class StockShortage : public PostingRefused {
public:
    StockShortage(const QString &message, const QString &itemNo, const QString &warehouseNo, int itm)
        : PostingRefused(message), m_itemNo(itemNo), m_warehouseNo(warehouseNo), m_itm(itm)
    {
    }
    QString itemNo() const { return m_itemNo; }
    QString warehouseNo() const { return m_warehouseNo; }
    int itm() const { return m_itm; }  // the line whose item cell the form selects

private:
    QString m_itemNo;
    QString m_warehouseNo;
    int m_itm;
};

// The line's unit is not one of the item's units (or the item is gone).
class UnitConversionFailed : public PostingRefused {
public:
    using PostingRefused::PostingRefused;
};

// The movement kinds of the ledger. Returns carry the direction of the
// movement they undo with negative quantities; a cost adjustment moves an
// amount with quantity 0.
enum class MoveKind {
    PurchaseReceipt,  // 入库 采购入库 ("CR")
    PurchaseReturn,   // 入库 采购退货 ("CT"), quantity, amount and tax negated
    SalesDelivery,    // 出库 销售出库 ("XC")
    SalesReturn,      // 出库 销售退货 ("ST"), quantity negated
    OtherIn,          // 入库 其它入库
    OtherOut,         // 出库 其它出库
    TransferIn,       // 入库 调拨入库 ("DB"), receiving warehouse
    TransferOut,      // 出库 调拨出库, issuing warehouse
    StockCount,       // 出库 盘点出库 ("PD"), quantity = book minus counted
    AssemblyIn,       // 入库 拆组入库 ("CZ"), product lines
    AssemblyOut,      // 出库 拆组出库, part lines
    CostAdjustment,   // 入库 成本调整 ("CB"), amount only
};

QString moveTypeOf(MoveKind kind);  // "入库" or "出库"
QString moveCaseOf(MoveKind kind);  // "采购入库" ...
bool isIncoming(MoveKind kind);

struct PostingOptions {
    int costType = 1;  // 1 moving average, 2 monthly average, other fixed cost
    bool zeroStock = false;
    int unitPriceDecimals = 2;
    static PostingOptions fromLogin();
};

struct StockDocument {
    QString number;       // RelationNo of the ledger rows
    QDate date;           // document date
    QDateTime createTime;  // CreateTime of the master: entry time of the document
};

struct StockLine {
    MoveKind kind = MoveKind::OtherIn;
    int itm = 0;           // line position
    QString warehouseNo;
    QString itemNo;
    QString unit;          // unit of the line as entered
    double quantity = 0;   // as entered, in `unit`; as on the document (returns positive)
    double unitPrice = 0;  // per `unit`; purchase lines after the discount
    double amount = 0;     // line amount; a cost adjustment's adjustment
    double tax = 0;        // purchase lines
    QString note;          // MoveNote of the ledger row
    QDateTime workTime;    // when set, the row's ItemMoveWorkDate instead of the document's CreateTime
};

// What one line posted, in the item's main unit.
struct PostedLine {
    double quantity = 0;  // q
    double unitPrice = 0; // p, rounded to the unit-price decimals
    bool service = false;
};

class StockPosting {
public:
    explicit StockPosting(db::Database &db, const PostingOptions &options = PostingOptions::fromLogin());
    ~StockPosting();
    StockPosting(const StockPosting &) = delete;
    StockPosting &operator=(const StockPosting &) = delete;

    // Audit, whole document: every line, then the closing steps.
    void audit(const StockDocument &doc, const QList<StockLine> &lines);
    // Audit in steps, for writers that post money between the lines and
    // the closing: postLine for each line in order, then finishAudit.
    PostedLine postLine(const StockDocument &doc, const StockLine &line);
    void finishAudit(const StockDocument &doc);

    // Cancel-audit: deletes the document's ledger rows, takes the stock
    // back, restores the cost rows of incoming lines from the remaining
    // ledger and runs the closing steps with the cancel-audit's messages.
    void cancelAudit(const StockDocument &doc, const QList<StockLine> &lines);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kelvo::posting
